// Outer approximation of the quadratic rows of a mixed-integer search: the
// node problems are linear (or quadratic-objective) relaxations without the
// quadratic rows, which are enforced by linear cuts (type 28, "Cone"):
// tangents of second-order cones and gradient cuts of convex quadratic rows.
// Integral node points that the cuts do not bring onto the rows have the
// node's continuous relaxation (the rows kept) solved by the barrier.
#pragma once
#include <cstdint>

#include "zelvo.h"

struct CutList;
struct CutPool;
struct MipData;
struct MipNode;
struct MipRunContext;
struct MipSearchState;
struct MipWorkerContext;
struct NodeLpOutcome;

// Whether the search of lp should relax its quadratic rows by outer
// approximation: lp has quadratic rows and ZLV_PARAM_MIQCPSTRAT (the search
// state's snapshot when there is one) is not 1.
bool mipsocpoa_wanted(ZLVENV *env, ZLVLP *lp);

// Whether a search on lp runs the outer approximation with node problem
// node: lp has quadratic rows and node has none.
bool mipsocpoa_active(const ZLVLP *lp, const ZLVLP *node);

// Largest violation of lp's quadratic rows at x (activity beyond the
// right-hand side in the row's sense); 0 without quadratic rows.
double mipsocpoa_max_violation(const ZLVLP *lp, const double *x);

// How far the direction d (lp's columns, scaled to a largest magnitude of
// 1) leaves the recession cones of lp's quadratic rows, at most over the
// rows: a cone's member norm beyond its head, another convex row's
// quadratic part or the growth of its linear part, whichever is larger. 0
// for d = 0 or lp without quadratic rows; 1e75 for a row naming a column
// out of range.
double mipsocpoa_ray_violation(const ZLVLP *lp, const double *d);
// True when every quadratic row of lp keeps the direction d within
// ZLV_PARAM_EPRHS (mipsocpoa_ray_violation). False for d = 0, a row
// naming a column out of range, or lp without quadratic rows.
bool mipsocpoa_ray_on_rows(ZLVENV *env, const ZLVLP *lp, const double *d);

// Cuts of lp's quadratic rows at the point x (one value per column of lp),
// offered to list with type 28. mode 1: rows violated beyond the
// feasibility tolerance; mode 2: also rows active at x within 1e-6 (cuts
// supporting the rows at a point on them). With ray set, x is a direction
// along which the LP is unbounded: the rows it leaves (by
// mipsocpoa_ray_violation) are cut by their tangents at a point t x on
// the direction, t >= 1 chosen so that the cut grows along x (1200 for a
// row naming a column out of range). *ncuts (may be null) receives the
// cuts the list took as new, *nviolated (may be null) the violated rows
// that gave none. 1001 out of memory, or the list's status.
int mipsocpoa_separate_rows(ZLVENV *env, ZLVLP *lp, CutList *list, const double *x, int32_t mode,
                            int32_t *ncuts, int32_t *nviolated, int ray = 0);

// Cone cuts at the point x for a search of lp with state: from lp's
// cone-data record when it has one (mipsocpoa_separate_conedata, per-term
// cuts by per_term, or by the state's cone record's flag when per_term is
// negative), else from the state's cone record when it holds one for lp's
// columns (mipsocpoa_separate_cones), else from lp's quadratic rows
// (mipsocpoa_separate_rows: modes 0 and 1 cut violated rows, 2 and 3 also
// rows active at x). Ratio limit 1e10; viol (one per cone or cone-data
// constraint, 1e75 for none yet) may be null. *ncuts, *nnz and *nviolated
// may be null; *nnz stays 0 on the rows path. With ray set, x is a
// direction along which the LP is unbounded: the cone-data separator and
// the rows' separator cut it as they give; the cone record's separator
// takes it as a point (a cone's tangent at a direction holds as at a
// point).
int mipsocpoa_separate(ZLVENV *env, const MipSearchState *state, ZLVLP *lp, CutList *list, const double *x,
                       int32_t mode, double *viol, int32_t *ncuts, int64_t *nnz, int32_t *nviolated,
                       int per_term = -1, int ray = 0);

// Stores v as constraint k's violation in viol (may be null) and decides
// whether it is cut: mode >= 3 always, mode 2 when v > -1e8, otherwise
// when v > tol and (no previous value, mode > 0, v > 10000 or v below half
// the previous value).
bool mipsocpoa_should_cut(int32_t k, double *viol, int32_t mode, double v, double tol);
// Cleans the cut sum val[t] x[ind[t]] <= *rhs (*count terms, compacted in
// place): with drop, coefficients at most tol M and at most 0.001 go, M =
// max(floor, |*rhs|, largest |coefficient|), each with its least activity
// over the bounds lb/ub (may be null) taken out of *rhs so the cut stays
// valid; a term whose bound on that side is infinite stays. Returns the
// activity at x (less *rhs unless ray) over max(largest kept |coefficient|,
// M); *dynamism receives the largest over the smallest kept magnitude
// (count 0 and dynamism 1 when none is left or the smallest is not above
// 1e-13).
double mipsocpoa_clean_cut(const double *x, int32_t *count, int32_t *ind, double *val, int ray, int drop, double *rhs,
                           const double *lb, const double *ub, double tol, double floor, double *dynamism);
// Tangent of the rotated cone y x_h >= x_s^2 at x_s = xs, x_h = h
// (at least 1e-8): coef_s x_s + coef_y y + coef_h x_h <= 0.
void mipsocpoa_rotated_tangent(double xs, double h, double *coef_s, double *coef_y, double *coef_h);
// Cuts from lp's cone-data record at the point x: kept cones by their
// tangent; disaggregated cones (kind 1) and separable rows (kind 3),
// whose added linear rows stand for them, at the point lifted onto the
// added columns (each square column x_s^2, kind 1's columns divided by
// the lifted head h* = sqrt(sum a x_s^2 + constant), its constant column
// 1/h*), by per-term cuts when per_term is set (square tangents, at most
// one per added column a call; rotated-cone tangents and the constant
// column's tangent; none for a kind-1 row with a constant column and at
// most three entries, which gets the aggregated cut) or else one
// aggregated cut, half the gradient of the constraint's quadratic form at
// the lifted point. Decisions by mipsocpoa_should_cut with the state's
// cone record's tolerance (ZLV_PARAM_EPRHS without one); a cut is taken
// when it keeps a coefficient, mode > 1 or its scaled violation exceeds
// 1e-5, and its dynamism is within ratio. Counts as mipsocpoa_separate;
// 1200 for a record naming columns or rows lp does not have.
// With ray set, x is an unbounded direction of the LP, nothing is lifted
// and every cut is aggregated, its activity taken without right-hand side:
// a kept cone gets its tangent at x; a disaggregated cone the tangent of
// the cone without its constant (through the apex, the head set to the
// members' weighted norm); a separable row, whose violation is then the
// squares' sum alone, the tangent at t x, t >= 1 large enough that the
// squares outgrow the row's linear part along x.
int mipsocpoa_separate_conedata(ZLVENV *env, const MipSearchState *state, ZLVLP *lp, CutList *list, const double *x,
                                double ratio, int32_t mode, int per_term, double *viol, int32_t *ncuts, int64_t *nnz,
                                int32_t *nviolated, int ray = 0);
// The cone record of state when it describes lp's columns, else null.
struct MipConeRecord;
const MipConeRecord *mipsocpoa_record(const MipSearchState *state, const ZLVLP *lp);

// The cuts a node's continuous copy holds, added as rows to copy (a
// continuous copy of lp, same columns). First the copy's rows beyond
// lp's (earlier cuts) and, on a copy that holds lp's rows, the cone-data
// record's added rows (the linearisation's) are deleted. Then the live
// cuts of state's first pool (its active list; a deferred worker's staged
// rows after it) and of the worker w's local cut list, of every type but
// 28 ("Cone"), and the implied-bound rows w's implication list holds in
// node (same columns); with all_fixed only cuts of types 15 and 16 and no
// implied-bound rows.
// A null state, w or node adds nothing of its part. 0, 1001, 1004 for a
// node or copy of other columns, 1200 for a row naming a column or node
// row out of range or added rows outside the copy, or the status of a
// query, of the deletion or of the row addition.
int mipsocpoa_copy_cuts(ZLVENV *env, const MipSearchState *state, MipWorkerContext *w, ZLVLP *lp, ZLVLP *node,
                        ZLVLP *copy, int all_fixed);

// The continuous relaxation of lp (its rows, quadratic rows and objective,
// no column types) with the node's cuts (mipsocpoa_copy_cuts, w the
// node's worker, may be null; all fixed when no non-continuous column is
// free at the node) under the bounds of node (same columns),
// solved by the barrier without crossover
// on a private copy. While a non-continuous column of lp is free at the
// node (bounds more than 1e-10 apart) the solve has a deterministic time
// limit of max(10 T_lp, 2 T_mip, 95.367431640625) ticks, T_lp the ticks of
// state's node LP solves and T_mip those since its search started
// (95.367... without a state). *solstat receives the copy's solution
// status (0 when it has none; a limit end 11, 25 or 13 is kept), x (one
// per column) its point when it has one (fixed columns at their lower
// bound, the columns lp's cone-data record added set from it: a square
// column x_s^2, a disaggregated cone's member column x_m^2 / x_head and
// its constant column 1 / x_head), *objective its objective times
// the objective sense (1e75 without a point). A solve whose point violates
// a row beyond the feasibility tolerance is repeated once with the
// complementarity tolerance a hundredth of its value (*repeated, when
// given, receives 1).
int mipsocpoa_solve_qcp_copy(ZLVENV *env, const MipSearchState *state, MipWorkerContext *w, ZLVLP *lp, ZLVLP *node,
                             double *x, double *objective, int32_t *solstat, int32_t *repeated = nullptr);

// Barrier solve of a continuous copy (no crossover) with the settings of
// relaxation solves: ZLV_PARAM_ADVIND 0, ZLV_PARAM_PREIND 1,
// ZLV_PARAM_REDUCE with primal reductions on, ZLV_PARAM_AGGIND 1, hidden
// 3030 1 and 3015 3, and ZLV_PARAM_DETTILIM lowered to tick_limit when it is
// positive and below it. A non-optimal end (status 6), or a point whose
// largest quadratic-row or primal violation exceeds ZLV_PARAM_EPRHS, is
// solved once more with ZLV_PARAM_BARQCPEPCOMP c a hundredth of c (at
// least 1e-11; 1e-12 when c <= 1e-11; not when c <= 1e-12), and *resolved
// (may be null) receives 1. Every parameter comes back; 1004 without a
// copy, else the barrier's status.
int mipsocpoa_barrier_solve(ZLVENV *env, ZLVLP *copy, int32_t *resolved, double tick_limit);

// The deterministic time limit of that solve under the column bounds
// lb/ub (one per column of lp): 0 (none) when every non-continuous column
// is fixed, else max(10 T_lp, 2 T_mip, 95.367431640625) ticks.
double mipsocpoa_copy_tick_limit(ZLVENV *env, const MipSearchState *state, const ZLVLP *lp, const double *lb,
                                 const double *ub);

// Root start of the outer approximation: the continuous relaxation at the
// bounds of node is solved and cuts supporting the rows at its point (mode
// 2), with x_m - x_h <= 0 and -x_m - x_h <= 0 for every member m of every
// cone, are offered to list (through mipsocpoa_separate, so from the cone
// record when state holds one). *ncuts receives the cuts taken. Nothing is
// offered at the point when the relaxation has none; *infeasible receives
// 1 when it is infeasible (and so is the problem under those bounds).
int mipsocpoa_root_cuts(ZLVENV *env, const MipSearchState *state, ZLVLP *lp, ZLVLP *node, CutList *list,
                        int32_t *ncuts, int32_t *infeasible);

// Whether x satisfies lp's quadratic rows within a hundredth of the
// feasibility tolerance: a cone row sum c_m x_m^2 <= c_h x_h^2 measured as
// sqrt(sum c_m x_m^2) - sqrt(c_h) x_h, any other row by its activity
// beyond the right-hand side. True without quadratic rows.
bool mipsocp_check_point(ZLVENV *env, const ZLVLP *lp, const double *x);

// Completion of a candidate x (one value per column of lp) found at the
// node LP node. A point on the rows (mipsocp_check_point) is kept:
// *feasible 1, *unchanged 1. Otherwise the continuous relaxation is solved
// with the node's bounds and every binary and integer column within
// ZLV_PARAM_EPINT of an integer fixed there, with the cuts of types 15 and
// 16 (mipsocpoa_copy_cuts, all fixed) and no time limit, and x receives
// its point, the linearisation's added columns refilled at it as in
// mipsocpoa_solve_qcp_copy: optimal gives *feasible 1 and *objective its
// objective, unless that lies below the search's best bound B by more
// than (|B| + 0.01) 1e-4 (*stop 1, *feasible 0); infeasible or
// non-optimal give *feasible 0; any other end *stop 1, and a time,
// deterministic time or abort limit returns 108, 132 or 114.
int mipsocpoa_complete_solution(ZLVENV *env, MipSearchState *state, MipWorkerContext *w, ZLVLP *lp, ZLVLP *node,
                                double *x,
                                double *objective, int32_t *stop, int32_t *feasible, int32_t *unchanged);

// The handler of an integral point of node's LP in a search of lp, with
// the MIP data md (its worker's point w->x and objective), the callback
// context run and the node record noderec (null at a root without one);
// solve_arg goes to the node LP solves, whose objective *lp_obj follows,
// and the counted solves add their iterations to *iterations. *eval enters
// as integral and leaves as the node's outcome; *accepted says whether the
// store took a point the call offered (node-log lines, open_adjust open
// nodes added, for an accepted point on the rows or a relaxation's whose
// stored objective is not below the node's or the relaxation's, and for
// every accepted completion of the LP rounds). Hidden 1017 is 0 for the
// call (with hidden 2136 not negative the LP is then solved and evaluated
// again). A point on the rows (mipsocp_check_point) is offered: a
// rejection gives 5, otherwise the node is evaluated again. Otherwise lazy
// constraints are separated at the point (before the node's basis is
// saved when the pool has no cut lists, after it otherwise), and a point
// they leave on the rows below the cutoff is offered the same way.
// Then the node's continuous relaxation is solved: optimal or infeasible
// (*solved 1), it decides the node: infeasible, cut off, integral (its
// point in w->x, marked off the LP, objective raised, offered: cut off
// when it reached the cutoff, 5 when refused with rows) or fractional
// (kEvalBranch, its point in w->x marked off the LP: the node is branched
// at it). Without such an end, rounds of cuts at
// the LP point (mode 3) follow while the LP stays below the cutoff, each
// LP point completed first by mipsocpoa_complete_solution and a completed
// solution offered, until a round makes no LP iteration or moves no
// non-continuous column; a last LP point on the rows is offered, one off
// them gives 5. Rows of these rounds with basic slacks leave the LP again
// (the LP is solved and evaluated once more when the relaxation was not
// solved). With a pool without cut lists every row the call added leaves,
// the entry basis comes back and the LP is solved again; unless the
// relaxation was solved or the outcome is 5, the result is then -5 (the
// node is to be branched: *eval 5 unless infeasible or cut off) and 0
// for a node without an LP solution. The result is otherwise 0 or an
// error: 1004 for missing arguments or a slot the pool does not have.
// With a legacy lazy-constraint or incumbent callback installed (which
// the acceptance check does not ask) no point or completion is offered: a
// point that would be offered comes back as integral in w->x
// (the relaxation's marked off the LP, kept there through the re-solve of
// a pool without cut lists) for the caller's callbacks and acceptance.
// True for the outcomes of an offered point that end the integral-node
// handler: 3 and 5.
bool mipsocpoa_status_stops(int32_t code);
int mipsocpoa_integral_node(ZLVENV *env, MipSearchState *state, ZLVLP *lp, ZLVLP *node, MipData *md,
                            MipRunContext *run, void *solve_arg, MipNode *noderec, int64_t open_adjust,
                            double *lp_obj, int64_t *iterations, int32_t *accepted, int32_t *eval, int32_t *solved,
                            int32_t slot);

// Process-wide counts of the integral-node handler (calls, points found on
// the rows, continuous relaxations solved and those that decided the node,
// rounds of cuts at LP points, completed solutions offered), read by tests
// and benchmarks; updated atomically.
struct ConeNodeCounters {
  int64_t calls;
  int64_t on_rows;
  int64_t relaxations;
  int64_t decided;
  int64_t lp_rounds;
  int64_t completions;
  int64_t tries;  // node heuristics' try-solution steps after an accepted point
  int64_t purged_after_relaxation;  // rows purged after a solved relaxation
  int64_t handed;  // integral relaxation points handed back to the caller's checks
  double ticks;    // deterministic ticks spent in the handler
};
void mipsocpoa_node_counters(ConeNodeCounters *out);
void mipsocpoa_reset_node_counters();

// The root loop of the outer approximation, run once after the root LP
// (lp the searched problem, node its root LP with the worker w, md the MIP
// data, run the callback context, root the root node for its log lines).
// Round budget R by hidden parameter 2186 (0: 7, 1: 0, 2: 16): up to R
// rounds of cone cuts at the LP point, then the continuous relaxation is
// solved once and every cone is cut at its point, then rounds at the LP
// point again until the cuts stop paying (at most 15 counted rounds). An
// LP unbounded with a basis starts with the continuous relaxation, and its
// rounds cut the LP's ray (advance_getray) while it stays unbounded. Each
// round writes a node-log line with the marker 'N'. *outcome: 1 when the
// approximation is worth keeping, -1 when not; *no_gain -1 when the loop
// did not raise the LP bound, else 0; *objective the root LP objective.
// The record's skip flag is set when the continuous relaxation is not to
// be solved by the root rounds again (an LP above the relaxation, or a
// relaxation without optimum). Parameters it changes are restored.
int mipsocpoa_root_loop(ZLVENV *env, MipSearchState *state, ZLVLP *lp, ZLVLP *node, MipData *md,
                        MipWorkerContext *w, void *run, MipNode *root, NodeLpOutcome *trouble, int32_t model_rows,
                        double *objective, int32_t *outcome, int32_t *no_gain);

// The search of lp gives up the outer approximation after a root loop
// that judged it not worth keeping: the node problem node takes lp's
// quadratic rows, its cone cuts (type 28, with those waiting in slot 0)
// leave and its other cut rows stay, the search state's strategy snapshot
// becomes 1 (continuous relaxations at the nodes, decided), the cone record
// and lp's cone-data record are freed, and the worker w solves its node
// problems as such (barrier unless ZLV_PARAM_SUBALG is set, variable
// selection 1 for the automatic choice and 2 to 4). 1004 for missing
// arguments, for lp without quadratic rows or node with some, or the
// copy's status.
int mipsocpoa_leave(ZLVENV *env, MipSearchState *state, ZLVLP *lp, ZLVLP *node, MipWorkerContext *w);

// The root-cut step of a stalled root cut round: the continuous relaxation
// at the root bounds is solved (*solved 1 when optimal or infeasible); an
// infeasible one gives *outcome 1 (infeasible), an optimum at or above
// cutoff 2 (cut off); an integral optimum below it is offered as a
// solution (*accepted whether the store took it; *outcome becomes 2 when
// the optimum reaches the new cutoff). With separate set, every cone
// is cut at the relaxation's point (mode 2) and the cuts go into node;
// *added receives the rows node gained. *outcome is otherwise left alone.
int mipsocpoa_root_qcp_step(ZLVENV *env, MipSearchState *state, ZLVLP *outer, ZLVLP *lp, ZLVLP *node,
                            MipWorkerContext *w, MipNode *root, double cutoff, int separate, int32_t *accepted,
                            int32_t *outcome, int32_t *solved, int32_t *added);

// Process-wide counts of the root loop (runs, rounds at LP points,
// continuous solves of its phase B, runs ending with outcome 1 and with
// -1), read by tests and benchmarks; updated atomically.
struct ConeRootCounters {
  int64_t runs;
  int64_t rounds;
  int64_t continuous_solves;
  int64_t kept;
  int64_t dropped;
  int64_t ray_rounds;  // rounds that cut a ray of an unbounded root LP
  double ticks;        // deterministic ticks spent in the root loop
};
void mipsocpoa_root_counters(ConeRootCounters *out);
void mipsocpoa_reset_root_counters();
