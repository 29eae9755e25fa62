// Cone reformulation of a convex quadratically constrained problem for the
// cone barrier, on a private copy: the constraints are first normalised and
// classified (entries that are not convex are refused; with presolve on,
// columns fixed by their bounds are substituted out), then every convex
// quadratic constraint becomes one second-order cone, over the problem's
// own columns where a square has coefficient 1 (or -1 for the head) and
// over new columns tied to them by linear rows otherwise (a positive
// semidefinite part through its factor, a lone negative square or a lone
// negative product as the cone's head); other columns are shifted or
// complemented onto [0, inf), finite bounds and ranged rows become rows,
// free columns stay free in the form of the whole problem (the cone
// iteration carries them) and get a cone of their own in the presolved
// form. Columns that quadratic equalities
// define are aggregated out first. The cone solution is mapped back: x,
// slacks, row duals, reduced costs and the dual vector of each quadratic
// constraint (no duals after a substitution or aggregation, or when none
// are asked for).
#pragma once
#include <cstdint>
#include <vector>

#include "zelvo.h"
#include "zelvo/presolve/preutil_link.h"

struct SolutionRecord;

// Whether the problem holds a quadratic objective (whatever its type says).
bool socppre_has_qobj(const ZLVLP *lp);

// The value s 1/2 x'Qx of the objective's quadratic part at x (s the
// objective sense): the epigraph column's value at that point. 0 without
// a quadratic objective.
double socppre_objective_quadratic(const ZLVLP *lp, const double *x);

// The scale N of the objective's cone on this thread: its rows read
// -t/(2N) + h = N/2 and h - w = N, so that h^2 - w^2 = t whatever N. With
// N near sqrt(t) at the optimum, h is about N and w about 0 instead of
// both about t/2. 1 unless set; a value not above 0 sets 1.
double socppre_objective_scale();
void socppre_set_objective_scale(double scale);

// Whether a quadratic equality of lp keeps a product once the columns its
// presolve will substitute (fixed by their bounds) are taken out: such a
// problem is solved through the aggregation of the columns they define.
bool socppre_has_quadratic_equality(ZLVENV *env, const ZLVLP *lp);
// Solves lp (a continuous problem with quadratic constraints) through its
// cone form; 0 with a solution status stored, an error otherwise, -5002
// (reported) for a constraint that is not convex.
int socppre_solve(ZLVENV *env, ZLVLP *lp);

// Leaves a solution without duals: reduced costs, row duals and the
// constraints' dual vectors (freed).
void socppre_drop_duals(ZLVENV *env, SolutionRecord *s);

// ---- normalised quadratic entries and their classification ----
struct QConstr;
struct PresolveState;
struct DetClock;
struct ReductionRecord;

// Kinds of a normalised entry.
enum : int32_t {
  CONEIN_REDUNDANT = -2,  // 0 <= b, b not below minus the feasibility tolerance
  CONEIN_LINEAR = -1,     // a'x <= b
  CONEIN_FACTORED = 0,    // a product of two different columns: a cone from the factor
  CONEIN_SCALED = 1,      // squares only, scaled copies where needed
  CONEIN_PURE = 2,        // sum x_i^2 - x_h^2 <= 0 on the columns themselves
};

// The quadratic constraints (and the objective's quadratic part, always the
// last entry) of a problem, each written a'x + x'Qx <= b with every term
// once, and what their cone form will add.
struct ConeInput {
  int32_t nentries;
  int32_t nlinear;      // entries of kind redundant or linear
  int64_t conesize;     // sum of the entry sizes
  int32_t objentry;     // -1 without an objective entry
  int32_t newcols;
  int32_t newrows;
  int64_t nzest;        // nonzeros the cone form adds
  double objconst;      // from fixed columns of the objective's part, in its own sense
  int32_t ncols;        // length of the per-column arrays
  double *objadd;       // per column: linear objective terms from fixed columns
  uint64_t *colcount;   // per column: new nonzeros in the column
  int64_t *size;        // per entry: cone members, head included
  int32_t *kind;        // per entry
  QConstr **entries;    // per entry, owned
};

// Builds *out from lp's quadratic constraints and (objhasq) the objective's
// quadratic part; with primal reductions fixed columns are substituted out
// (bounds lb/ub when both given, else the problem's). ps (may be null)
// holds the dual-keeping setting and the no-duals flag. On failure nothing
// is left built and *out is untouched.
int socppre_copyqconstrs(ZLVENV *env, ZLVLP *lp, int objhasq, int32_t nqc, int32_t ncols,
                         ConeInput **out, int primal, const double *lb, const double *ub,
                         PresolveState *ps);
// Kinds, sizes and counts of every entry; binary entries of a typed problem
// may first be convexified (binconv). -5002 after the error line for the
// first entry that is not convex, 1117 for an entry 0 <= b with b below
// minus the feasibility tolerance.
int socppre_classify(ZLVENV *env, ZLVLP *lp, const double *lb, const double *ub, int binconv,
                     ConeInput *ci, PresolveState *ps, int *objcone);
// "objective", or the constraint's name quoted, for messages.
const char *socppre_entryname(const ZLVLP *lp, int32_t k, const ConeInput *ci, char *buf,
                              size_t bufsize);
void socppre_freeinput(ZLVENV *env, ConeInput **ci);
// The rows, columns and nonzeros the cone form of ci adds.
void socppre_input_counts(const ConeInput *ci, int32_t *newrows, int32_t *newcols, int64_t *nzest);
// Whether q's quadratic part is convex and fits one cone: a not-convex
// factor, more than one head (or any head without coneok), or a negative
// unpaired column give 0. colmap and count are zero per-column scratch.
int socppre_isconvex(ZLVENV *env, QConstr *q, int32_t ncols, int32_t *colmap, int64_t *count,
                     int coneok, int *convex);
// With every column of entry k binary, x^2 = x: squares become linear, and
// a product part that is not convex is shifted along its diagonal until it
// is. The old entry is freed when replaced (*changed 1). colmap and count
// are the factor's scratch, pos a per-column array of -1 (so again on
// return).
int socppre_binconvexify(ZLVENV *env, ZLVLP *lp, const double *lb, const double *ub,
                         ConeInput *ci, int32_t k, int isobj, int diagonal, int32_t *colmap,
                         int64_t *count, int32_t *pos, int *changed);

// ---- cones over the columns of a cone form, and their bound presolve ----
// Cones sum of squares of members + constant <= head^2, head >= 0, each
// column in at most one cone.
struct PresolveCones {
  int32_t nentries;    // entries indexed by cone
  int32_t dropped;     // entries that are no cone (any more)
  int32_t ncols;
  int64_t *colbeg;     // per column, plus one: its slice of conelist
  int32_t *colcnt;     // per column: cones it belongs to
  int32_t *conelist;   // cone index, or -(index + 1) for the cone's head
  double *constant;    // per entry
  int32_t *entrymap;   // per entry: its own index for a live cone, -1 otherwise
  int32_t *coneentry;  // live cones, in order
  int32_t nconeentry;
  // Held by a presolve state (all arrays owned then): the objective's entry
  // or -1, each cone's members (head as -(column + 1)) and the first row
  // and column the cone form added.
  int32_t objentry;
  int64_t *memberbeg;  // per entry, plus one
  int32_t *members;
  int64_t nmembers;
  int32_t firstrow, firstcol;
};

// ---- the cone form inside a presolve state ----
// Normalises and classifies the quadratic constraints (and the quadratic
// objective) of a continuous problem for its presolve state: *out gets the
// entries (null when there are none). -5002 (reported) for an entry that is
// not convex (an equality that keeps quadratic terms among them), 1117 for
// an entry 0 <= b (or 0 = b) that fails, 1012 when the cone form would pass
// the dimension limits. lb and ub (both or neither) are bounds of lp's
// columns to plan against in place of lp's own.
int socppre_state_input(ZLVENV *env, ZLVLP *lp, PresolveState *ps, const double *lb,
                        const double *ub, ConeInput **out);
// Writes the cone form of ci into the state's problem (new columns and rows
// after the copied ones, room reserved by the creation from ci's counts),
// keeps the cones in ps->cone_layer, locks every cone column and pushes the
// postsolve records of the entries when duals are kept. Entries not above
// tol in magnitude are dropped.
int socppre_reformulate(ZLVENV *env, PresolveState *ps, ConeInput *ci, double tol);
void socppre_freecones(ZLVENV *env, PresolveCones **pc);
// The cone bound presolve over the state's cones (columns presolve removed
// count no more): bounds of their columns tightened in the state, resolved
// cones dropped (their columns unlocked, counted as quadratic-constraint
// reductions), moved columns queued as changed. With duals kept, records
// 32 to 36 keep the moved bounds of cones down to one column; a cone
// resolved without slack leaves the solution without duals. 0, 1117 or
// 1001.
int socppre_state_conebounds(ZLVENV *env, PresolveState *ps);
// Gives the reduced problem p (columns col_keep[0..n) of the state) one
// quadratic constraint per cone left, sum of the members' squares minus the
// head's at most 0, named after the constraint it came from ("OBJQPART" for
// the objective's cone). The cones take their columns and added head and
// constant columns as socppre_reduced_cone and socppre_cone_cols give them
// (the bounds stay on the columns); the added columns follow p's and the
// state's columns.
int socppre_reduced_qconstrs(ZLVENV *env, const ZLVLP *lp, PresolveState *ps, ZLVLP *p,
                             const int32_t *col_keep, int32_t n);
struct NameSet;
struct QConstrBlock;
// The cones left over the n reduced columns (the state's column map): a
// cone without a head or column dropped (primal reductions on), one
// without a head but with a constant above 1e4 tol^2 makes the problem
// infeasible (1117); removed columns' squares go into the constants. The
// entry map then gives each cone's position, the membership index refers
// to reduced columns and the constants are by position.
int socppre_compactcones(ZLVENV *env, PresolveState *ps, int32_t n);
// The reduced arrays R (columns col_keep[0..R->n)) in the cone barrier's
// shape, after socppre_compactcones: a head column for a cone without one,
// a member column for a positive constant, bound rows for the bounds of
// cone columns, columns outside the cones shifted or complemented onto
// [0, inf) with a row for a finite upper bound, free columns outside the
// cones left free. The arrays are reallocated once; *out gets one quadratic
// constraint sum members^2 - head^2 <= 0 per cone (null when there is
// none). Shifts (kind 26) go on the stack, bound rows (28) and the cones'
// added columns (37, 38) too when duals are kept.
int socppre_buildreduced(ZLVENV *env, const ZLVLP *lp, PresolveState *ps, SocpReducedArrays *R,
                         const int32_t *col_keep, QConstrBlock **out);
// Records of the shape. Column codes: the presolve column, or -(column + 1)
// for a lower bound or a complemented column; row codes: the reduced row,
// or -(row + 1) for the upper-bound row of a shifted column outside the
// cones. A bound row (kind 28: the row code as payload, the bound in the
// second value for a lower bound, else in the third) and a shift or
// complement by value (kind 26, no payload). 0 or 1001.
int socppre_pushboundrow(ZLVENV *env, PresolveState *ps, int32_t colcode, int32_t rowcode, double value);
int socppre_pushshift(ZLVENV *env, PresolveState *ps, int32_t colcode, double value);
// Undoes the shape on a solution of the reduced problem (qn columns, qm
// rows; any of the arrays may be null): shifted and complemented columns
// take their values, the bound rows' duals return to the columns' reduced
// costs.
void socppre_undo_reduced(const PresolveState *ps, double *x, double *dj, const double *pi,
                          int32_t qn, int32_t qm, DetClock *clk);
// A cone column removed at the value c while its cone lives (records 3 to
// 5 of a continuous state keeping duals): the conversion record (kind 30:
// index j, or -1 - j for the cone's head; payload (cone, c); val0 the
// square c^2, negative for a head) that lets the postsolve give the column
// its part of the cone's dual. Nothing for a column outside the live
// cones. 0 or 1001.
int socppre_push_fixed_member(ZLVENV *env, PresolveState *ps, int32_t j, double c);
// Whether column j is a term of a cone: it holds a cone reference other
// than its cone's head.
bool socppre_cone_term(const PresolveState *ps, int32_t j);
// The cone part of the dual of each column with a conversion record, from
// the reduced problem's solution: B (socppre_replay_size entries, zeroed
// by the caller) gets 2 mu c for a member and -2 mu c for a head, mu the
// multiplier of its cone there (read at the cone's constant or head column
// the shape added, else at the cone's head). Its entries past the state's
// columns hold, per cone, the multiplier that records 34 to 36 give during
// the replay (unknown until then). Returns whether the stack holds a
// conversion record or one of 34 to 36.
bool socppre_fixed_cone_duals(const PresolveState *ps, double *B);
// Length of the array B above.
int64_t socppre_replay_size(const PresolveState *ps);
// Record 34, 35 or 36 met by the replay (newest first), its column at x
// with reduced cost *dj: the part that is the dropped cone's dual leaves
// *dj for B[column], and the cone's multiplier is noted in B for the
// cone's removed columns, whose records 30 the replay meets later.
void socppre_replay_single(const PresolveState *ps, const ReductionRecord *r, double x, double *dj,
                           double *B);
// Record 30 of a cone resolved by record 34 to 36: B of its column from
// the cone's multiplier noted there (nothing for other cones).
void socppre_replay_fixed(const PresolveState *ps, const ReductionRecord *r, double *B);
// Dual vectors of lp's quadratic constraints (and of the objective's cone,
// last) from the cone records of the stack: what the rows of each entry's
// cone form carry to the stationarity of the problem's columns, at the
// presolve-space row duals pi and reduced costs dj of the replay, with the
// reduced problem's cone duals for the columns a cone holds and the cone
// parts B the replay left (socppre_fixed_cone_duals; may be null). They
// replace the ones of lp's solution record. pi and dj are in the replay's
// sense.
int socppre_cone_duals(ZLVENV *env, ZLVLP *lp, const double *pi, const double *dj, const double *B);
// Number of dual vectors of quadratic constraints a solution of lp carries.
int32_t socp_numqcon_all(const ZLVLP *lp);
// Postsolve of a quadratically constrained problem whose state holds a cone
// form: the reduced solution mapped back through the stack into lp's
// solution record (primal values, slacks, objective, feasibility flags).
int socppre_uncrush(ZLVENV *env, ZLVLP *lp);

// Tightens the bounds lb/ub from the cones: a cone whose head cannot cover
// its members' least magnitudes makes the problem infeasible (1117); a cone
// down to one column bounds it, one without slack fixes its columns; both
// are dropped (entry map -1). Only columns presolve has not removed count
// (colcount negative, or a folded membership, marks a removed one; null
// colcount: every column is there). Integer columns (types ctype, may be
// null) are rounded. *changed counts the bounds moved; resolved (per
// entry, may be null) gets -4 for a cone resolved as down to one column,
// -3 for one without slack, 0 otherwise. 0 or 1117.
int socppre_conebounds(ZLVENV *env, PresolveCones *pc, const char *ctype, const int32_t *colcount,
                       double *lb, double *ub, int32_t *changed, int32_t *resolved);
// Row activities of column j's rows still counted after its lower bound
// rose from lo to l (raiselb) or its upper bound fell from up to u
// (lowerub); a bound from infinity takes its infinite contribution out.
// The quantity added is first moved towards zero by a few units in the
// last place, so the activity bounds stay valid under rounding.
void socppre_activity_raiselb(PresolveState *ps, int32_t j, DetClock *clock, double lo, double l);
void socppre_activity_lowerub(PresolveState *ps, int32_t j, DetClock *clock, double up, double u);
// A postsolve record of the given kind with one payload entry (index
// payload, value 0).
int socppre_pushconerec(ZLVENV *env, PresolveState *ps, int32_t kind, int32_t payload,
                        int32_t index, double v0, double v1, double v2);
// Column j of the state removed at the value v: its square moves into the
// constant of each cone it belongs to (subtracted for a head), and its
// membership count is negated, which keeps the memberships but marks them
// folded. Nothing for a column in no cone.
void socppre_fold_removed_column(PresolveState *ps, int32_t j, double v);
// A cone's constant counts as zero up to 1e4 tol^2 (tol the feasibility
// tolerance).
double socppre_zero_constant(double tol);
// Cone entry k of the state over the n reduced columns (the state's column
// map): its reduced columns in member order with their head flags, and its
// constant with the squares of the fixed columns presolve removed added
// (subtracted for a head) where the removal did not fold them already.
// 1200 for an entry or member out of range or for a removed cone column
// that is not fixed (it would lose its part of the cone).
struct SocpReducedCone {
  std::vector<int32_t> cols;
  std::vector<int8_t> head;
  int32_t heads = 0;
  double constant = 0.0;
};
int socppre_reduced_cone(const PresolveState *ps, const PresolveCones *pc, int32_t k, int32_t n,
                         SocpReducedCone *out, uint64_t *work);
// What a cone needs in the reduced problem, from whether it keeps a head
// and a member and its constant K (threshold T = socppre_zero_constant of
// the state's tolerance). With primal reductions on, a cone without a head
// is dropped (verdict 1) when it has no member and K <= T, and makes the
// problem infeasible (1117) when K > T. A cone that stays (0) without a
// head gets a head column h >= 0 with the row h <= sqrt(-K) (0 for K >= 0);
// one with K > T a member column w with the row w >= sqrt(K).
struct SocpConeCols {
  int verdict = 0;
  bool newhead = false, newconst = false;
  double headbound = 0.0, constroot = 0.0;
};
SocpConeCols socppre_cone_cols(const PresolveState *ps, bool head, bool member, double K);
