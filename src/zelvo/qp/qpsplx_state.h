// Working state of the QP simplex on a KKT problem: the state record and
// the ratio-test record, basis-position limits, the QP objective term and
// checks, pricing and the ratio test.
#pragma once
#include <cstdint>

#include "zelvo.h"
#include "zelvo/runtime/dheap.h"
#include "zelvo/runtime/sparse.h"
#include "zelvo/simplex/bias.h"
#include "zelvo/simplex/perturb.h"
#include "zelvo/simplex/progress.h"

struct DetClock;
struct SolutionRecord;

// Settings, scratch and results of the QP ratio test.
struct QpRatioTest {
  const int32_t *colcount;  // column counts of the KKT LP data: pass-2 weights
  double pivot_tol;         // 1e-8
  double harris;            // Harris tolerance, set before each test
  int32_t count;            // candidates collected
  int32_t *positions;       // [KKT rows]
  double *ratios;           // [KKT rows]
  double *magnitudes;       // [KKT rows]
  int32_t block_pos;        // result: blocking position, -1 none
  double step;              // result: step length
  double bound;             // result: pass-1 ratio bound
  double objchange;         // result: objective change of the step
  double maxmag;            // result: largest candidate pivot magnitude
  int32_t leave_status;     // result: 0 lower, 2 upper, 3 free, 1 undecided
};

struct QpSimplexState {
  int32_t phase;             // 1 first phase, 2 second, 0 after a reset
  int32_t refused;           // candidates refused since the marks were cleared
  PerturbState perturb;
  int32_t open_pair;         // primal column whose pair is not complementary, -1
  int32_t last_leave;        // -1
  int64_t singular_count;
  int32_t drop_var;          // -1
  int64_t test_period;       // trunc(W^(2/3)) + 10
  int64_t last_drop_iter;
  int32_t *checkpoint;       // [P] statuses of the primal columns at the last good factor
  double markowitz;          // Markowitz threshold in use
  double feas_tol;           // working feasibility tolerance
  double step_tol_ref;
  double step_tol;
  ProgressState progress;
  ZLVLP *owner;              // the QP problem this KKT problem solves, for callback queries
  double *wlb;               // [W] working lower bounds
  double *wub;               // [W] working upper bounds
  double *wrhs;              // [KKT rows] working right-hand sides
  int64_t spike_nnz;
  double density;            // below 1: heap pricing with key updates; else full scans
  double *keys;              // [P] pricing keys, smaller is better
  int32_t *update_list;      // [P]
  CandidateHeap heap;        // over the keys, scored through the candidate store
  BiasWeights candidates;    // pricing candidate store of the heap, over the P keys
  SparseVec rowvec;          // over the KKT rows
  DenseIndexedVec spike;     // pivot column of the iteration, by basis position
  int32_t cand_count;        // candidates tried for one pivot, from the simplex work record
  int32_t *cand_refused;     // [kQpsMaxCandidates + 1]
  int32_t *cand_pos;         // [kQpsMaxCandidates + 1]
  int32_t chosen_pos;        // -1
  QpRatioTest *rt;
  int32_t restoring;         // entering variable taken from a restoration stack
  int32_t bound_count;       // restoration-stack entries of the other pass
  int32_t cost_count;        // restoration-stack entries of the primal pass
  uint8_t *bound_mark;       // [P]
  uint8_t *cost_mark;        // [P]
  int32_t *stack;            // [P] basis positions
  int32_t partner_pos;       // partner position set by pricing, -1
  int32_t residual_updates;  // tolerance updates from the residual of the point
  int64_t tol_test_iter;     // iteration of the last feasibility test before a shift step
  int32_t sized_primal;      // P, W and the row count the arrays were made for
  int32_t sized_cols;
  int32_t sized_rows;
  void *block;               // the single allocation of the fixed members
};

// The most candidates the size table gives.
constexpr int32_t kQpsMaxCandidates = 35;
// Candidates tried for one pivot by the KKT row count (the size table of
// the main loop, which stores it in the simplex work record).
int32_t qpsplx_candidate_count(int32_t rows);

// Creates the state of a KKT problem when it has none and resets it in
// either case (an existing state has its candidate store initialised
// again in place); the candidate count is the simplex work record's, or
// the size table's without one. 0, 1009 for a problem without a KKT
// layout, 1001.
int qpsplx_state_init(ZLVENV *env, ZLVLP *kkt);
// Releases the state of a KKT problem (nothing without one).
void qpsplx_free_state(ZLVENV *env, ZLVLP *kkt);
// One allocation holding the record and its three arrays of `rows`
// entries; null with *status 1001.
QpRatioTest *qpsutil_ratiotest_new(ZLVENV *env, int32_t rows, int *status);
// The basis position of every KKT variable (-1 when nonbasic) is the
// basis position map of the KKT problem's solution record
// (build_position_map, simplex/build.h). A pass builds it from the head
// when the record has none, and the QP simplex keeps it with every pivot.

// Refills the solution record's position map from the head, in place
// (nothing when the record has no map; build_basis_position_map also
// makes one).
void qpsplx_state_positions(ZLVLP *kkt, DetClock *clock);
// The basis head of the KKT problem from its statuses (every basic
// variable in index order, -1 in positions left over), the position map
// of the solution record, and no open pair; *count (when given) receives
// the number of basic variables. 0, 1009 without statuses, or 1001 when
// the map cannot be allocated.
int qpsplx_rebuild_head(ZLVENV *env, ZLVLP *kkt, QpSimplexState *state, int32_t *count);

// Basis-position limits of positions first..last (inclusive) into the
// solution record's basic lower and upper limits; 3 ticks per position.
void qpsplx_position_limits(ZLVLP *kkt, int32_t first, int32_t last, DetClock *clock);
void qpsplx_primal_limits(ZLVLP *kkt, int32_t first, int32_t last, DetClock *clock);

// ½·x'Qx of the unscaled Q for unscaled x over the columns; 0 without Q.
double qp_xqx(const ZLVLP *lp, const double *x, DetClock *clock);
// 1 when the pass prices reduced costs and brings primal columns in.
int qpsutil_is_primal_pass(const ZLVLP *kkt);
int qpsutil_tolerances_at_default(ZLVENV *env, const ZLVLP *kkt);
// Turns an optimal status (1) into 5 when a basic value violates its
// bound or sign by more than EPRHS, scaled or unscaled, and into 6 (with
// both feasibility flags cleared) when by more than 1000 times EPRHS.
// 1 when it changed the status, else 0.
int qpsutil_check_unscaled_infeas(ZLVENV *env, ZLVLP *kkt);
// The largest of those violations (0 without a basic solution).
double qpsutil_basic_violation(ZLVENV *env, const ZLVLP *kkt);

// The iteration log of the KKT problem's run on the results channel: the
// summary line (iteration count and objective of the solution record,
// after the log header at iteration 1) and the detailed line (count,
// objective, entering variable and the leaving one, or the bound the
// entering variable went to). Neither charges ticks.
void qpsutil_log_summary(ZLVENV *env, ZLVLP *kkt);
void qpsutil_log_detail(ZLVENV *env, ZLVLP *kkt);

// Factorises the KKT basis head with the state's Markowitz threshold and
// recomputes the basic values from the working right-hand sides and the
// nonbasic values. A singular basis is tried once more with the factor in
// extended precision unless hidden parameter 1093 is nonzero. 0, 9002
// (still singular: the caller restores a basis), or an error.
int qpsutil_factor_basis(ZLVENV *env, ZLVLP *kkt);

// Pricing: 1 with *entering >= 0, 0 with *entering = -1 (pass optimal).
int qpsutil_choose_entering(ZLVENV *env, QpSimplexState *st, ZLVLP *kkt, int32_t *entering);
double qpsutil_infeasibility(const ZLVLP *kkt, int32_t var, int32_t pos, int32_t *dir);
void qpsutil_keys_by_position(ZLVENV *env, ZLVLP *kkt, int32_t count, const int32_t *positions);
void qpsutil_keys_by_variable(ZLVENV *env, ZLVLP *kkt, int32_t count, const int32_t *vars);

// Ratio test over a pivot column indexed by basis position (values dense
// over positions, list in indices); 0, 2 (no usable pivot) or 9003.
int qpsutil_ratiotest(ZLVENV *env, QpRatioTest *rt, ZLVLP *kkt, int32_t dir,
                      const DenseIndexedVec *column, int32_t entering, double slope,
                      double freestep);
int32_t qpsutil_ratiotest_collect(int32_t dir, const DenseIndexedVec *column, const ZLVLP *kkt,
                                  int32_t *positions, double *ratios, double *magnitudes,
                                  double *maxmag, DetClock *clock);
int32_t qpsutil_ratiotest_pass2(QpRatioTest *rt, const ZLVLP *kkt, double *bound, int32_t preferred,
                                DetClock *clock, double extra);
int qpsutil_shift_dual(PerturbState *shift, ZLVENV *env, ZLVLP *kkt, int32_t pos, int32_t phase);
// Shifts the violated limit of the basic primal variable at position pos,
// and its working bound, out by max(10 x step tolerance, violation) (mode
// 1: times 1 + 0.2u; mode 2: none above 1000, counted in shift). The
// caller has chosen the position. 1 when a shift was made, else 0.
int qpsplx_shift_pos_bound(PerturbState *shift, ZLVENV *env, ZLVLP *kkt, int32_t pos, int32_t mode);

// ---- Phase test and recomputation ---------------------------------------------------
// 1 when the basis is feasible for the method within tol: for the dual
// method the basic reduced costs keep their partners' signs (and, in phase
// 1, the open pair's reduced cost is within tol), for the primal method
// the basic primal variables lie within their working bounds; a nonempty
// restoration stack of the method's side is infeasible.
int qpsplx_feasible(const ZLVLP *kkt, DetClock *clock, double tol);
// Decides the phase after an iteration: phase 2 takes back the shifts the
// first phase needed, phase 1 (after a loss of feasibility the step
// tolerances are tightened) shifts the infeasible basic variables of the
// other side at random; the position limits follow the pass and the
// objective is stored in the solution record.
void qpsplx_phase_test(ZLVENV *env, ZLVLP *kkt, double tol);
// Factorises the basis when there is no factor of it (or, after the first
// iteration, when the factor holds updates), recomputes the basic values,
// decides the phase (step tolerances unchanged), stores the objective and
// refreshes the pricing keys, switching to full scans once the pivot
// columns have become dense. 0, 1256 (singular) or an error.
int qpsplx_recompute(ZLVENV *env, ZLVLP *kkt);
// Basic values of the KKT problem's solution record from the right-hand
// side of the basic system through the current factor, with one step of
// iterative refinement. 0, 1009 without a factor or basis, or 1001.
int qpsplx_solve_basic(ZLVENV *env, ZLVLP *kkt, const double *rhs, DetClock *clock);
// Right-hand side of the basic system: the working right-hand sides less
// the nonbasic variables at their working bounds and the superbasic
// entries at their values.
void qpsplx_basic_rhs(const ZLVLP *kkt, double *out, DetClock *clock);
// Recomputes every pricing key of the current pass and marks the heap
// stale.
void qpsplx_refresh_keys(ZLVLP *kkt, DetClock *clock);
// The QP objective of the current basic solution from the KKT identity of
// a complementary point, with the objective correction, in the objective
// scale of the layout.
double qpsplx_objective(const ZLVLP *kkt, DetClock *clock);

// ---- Perturbations and shifts ---------------------------------------------------------
// Mode 1: fixed amount 1e-6, the record untouched; mode 2: a counted
// perturbation (EPPER at the first, then a tenth of the last, at most
// 1e-6) with its message. Bounds: the working bounds of the basic primal
// variables move outward; costs: the costs behind the basic reduced costs
// move in the direction their partners' bounds ask for.
void qpsplx_perturb_bounds(PerturbState *rec, ZLVENV *env, ZLVLP *kkt, int32_t mode);
void qpsplx_perturb_costs(PerturbState *rec, ZLVENV *env, ZLVLP *kkt, int32_t mode);
// Single-variable forms with the stored amount, uncounted.
void qpsplx_perturb_var_bounds(PerturbState *rec, ZLVENV *env, ZLVLP *kkt, int32_t j);
void qpsplx_perturb_pos_cost(PerturbState *rec, ZLVENV *env, ZLVLP *kkt, int32_t pos);
// Shifts over all basis positions of the violated bounds of basic primal
// variables, or of the costs behind dual-infeasible basic reduced costs,
// by max(10 x step tolerance, violation): mode 1 at random (up to 20 %
// further, uncounted, always made), mode 2 counted (only while shifting is
// on and below the limit; none above 1000).
void qpsplx_shift_bounds(PerturbState *rec, ZLVENV *env, ZLVLP *kkt, int32_t mode);
void qpsplx_shift_costs(PerturbState *rec, ZLVENV *env, ZLVLP *kkt, int32_t mode);
// Take the bounds or costs back from the KKT problem: mode 1 silently,
// mode 2 with the messages, the tolerance change and the record reset.
// Nonbasic variables still at a moved bound or cost are left and listed on
// the restoration stack for pricing.
void qpsplx_restore_bounds(PerturbState *rec, ZLVENV *env, ZLVLP *kkt, int32_t mode);
void qpsplx_restore_costs(PerturbState *rec, ZLVENV *env, ZLVLP *kkt, int32_t mode);
// End of a run: both removals by method and the objective limit reset;
// the basic values are left to the caller.
void qpsplx_remove_perturbations(ZLVENV *env, ZLVLP *kkt);

// ---- Progress monitor ---------------------------------------------------------------
// 1 when v = sense x objective has passed the reference by more than the
// expected drift, or does after the objective is recomputed; progress is
// then noted.
int qpsplx_progress_test(ProgressState *rec, ZLVLP *kkt, int32_t primal_pass, DetClock *clock);
// Notes progress: the reference follows the current objective and phase.
void qpsplx_progress_reset(ProgressState *rec, ZLVLP *kkt);
// After an iteration: notes progress or, after a stall window without it,
// perturbs (phase 1: the fixed amount; phase 2: a counted perturbation,
// then counted shifts while it does not help). 0 or the error of the
// recomputation after a new perturbation.
int qpsplx_progress_step(ProgressState *rec, ZLVENV *env, ZLVLP *kkt);

// ---- Iteration steps ------------------------------------------------------------------
// After a run that met a singular factorisation (the simplex work
// record's count): the dropped marks (kind 32) of every basic pair are
// cleared and the pair checked against the optimality conditions with the
// working feasibility tolerance, with the lines of display nonzero on the
// warning channel. Violations without a cleared mark, or after an earlier
// attempt (*attempts), make the status 6; cleared marks with violations
// count an attempt, reset the status and return 1 (resume the run).
// Otherwise 0 and the status stands.
int qpsplx_check_dropped(ZLVENV *env, ZLVLP *kkt, int32_t display, int32_t *attempts);
// Feasibility flags by method: the primal method (code 1) takes own as
// primal and other as dual feasibility, any other code the reverse.
void qpsplx_set_feasibility(SolutionRecord *sol, int32_t own, int32_t other);
// Takes every perturbation and shift back when one is in force; with
// result 0 the KKT status and flags are reset and 1 asks the caller to
// resume. Otherwise 0.
int qpsplx_resume_unperturbed(ZLVENV *env, ZLVLP *kkt, int result);
// The entering variable of the next iteration (-1 when none). Without a
// candidate the basis is confirmed on a fresh factor with the refusals
// cleared, a phase-2 basis found infeasible has its tolerance set from the
// residual and its phase decided again, and the status is set: 1 optimal
// in phase 2, 2 when phase 1 ends without a feasible basis. 0 or the
// error of a refactorisation.
int qpsplx_price(ZLVENV *env, ZLVLP *kkt, int32_t *entering);

// ---- Basis change ---------------------------------------------------------------------
// One pivot at position pos (-1: the entering variable flips to the bound
// of newstatus) with the pivot column (B^-1 of the entering column, by
// position; solved again when a checkpoint refactorises first): the
// leaving variable takes newstatus, the pair opens or closes, the limits,
// basic values, pricing keys and objective (updated by *objchange when
// given and small) follow, and the factor is updated. A checkpoint of the
// primal statuses is taken before a pivot that opens a pair once the
// checkpoint interval has passed. The factor's spike and row work vectors
// are cleared on every return. 0, 9003 (retry the iteration), 1003, 1009
// or the error of the factor update.
int qpsutil_basis_change(ZLVENV *env, ZLVLP *kkt, int32_t pos, int32_t newstatus, int32_t entering,
                         const double *objchange, DenseIndexedVec *column);

// One step for the entering variable held in the simplex work record: its
// pivot column, the ratio test and the basis change. 0 after the change
// (or an early stop at the objective limit, or status 2 for an unbounded
// step), 9003 when the pivot is refused, or an error. *estimate receives
// the ratio test's objective change. The forced form takes the step also
// on an unstable pivot.
int qpsplx_trial_step(ZLVENV *env, ZLVLP *kkt, double *estimate);
int qpsplx_forced_step(ZLVENV *env, ZLVLP *kkt, double *estimate);
// The pivot of an iteration: the candidates of the size table tried in
// turn (refused ones marked 33), a second pass with the shift limit
// lifted, the Markowitz threshold raised, a refactorisation on a coin toss
// after one update, a shift step, and as a last resort the best refused
// candidate forced. 0 after a basis change, 9003 to price again, or an
// error; status 2 when no step is bounded (checked on a fresh factor).
int qpsplx_pivot(ZLVENV *env, ZLVLP *kkt, int32_t entering);

// Refactorisation of the QP simplex iterations: a singular basis (after a
// switch to extended precision unless hidden parameter 1093 forbids it)
// goes back to the checkpoint statuses with the working data of the KKT
// problem, no perturbation or restoration, and the first variable that
// entered after the checkpoint dropped (kind 32); its phase is then
// decided again. Otherwise the basic values are recomputed and the pricing
// keys refreshed (full scans once the pivot columns are dense). Its
// factorisations are held: a later invalidation of the KKT factor clears
// only their size. 0, 1256 (still singular) or an error.
int qpsutil_refactor(ZLVENV *env, ZLVLP *kkt);
