// The primal simplex method: its work record, kept on a problem between
// runs, and the per-run limits and tolerances copied from the parameters.
//
// Dimensions: m rows, n = the LP data's working structural columns
// (wcols), N = every working column (icols_art: structural, range, slack
// and artificial columns).
#pragma once
#include <cstdint>

#include "zelvo.h"
#include "zelvo/runtime/sparse.h"
#include "zelvo/simplex/bias.h"
#include "zelvo/simplex/perturb.h"
#include "zelvo/simplex/progress.h"

struct DetClock;
struct LpData;
struct TimerRecord;
struct RatioTest;
struct PrimalPartialPricing;
struct PrimalFullPricing;
struct PrimalDevexPricing;
struct PrimalEdgePricing;

// Value of the recompute request.
constexpr int32_t kPrimalNotSet = 2100000000;

// Pricing modes: -1 partial, 0 automatic (partial first), 1 devex, 2 and 3
// steepest edge (3 with a reference framework), 4 full.
struct PrimalSimplexWork {
  int32_t phase;              // 0 before the first phase decision, 1 or 2
  int32_t phase2_only;        // the loop for other drivers stops in phase 1
  int32_t pricing_mode;       // -1 .. 4
  int32_t rejected_count;     // columns marked 33 in the simplex work record
  int32_t recompute_hold;
  int32_t recompute_request;  // kPrimalNotSet: recompute the reduced costs first
  PerturbState perturbation;
  double phase_tol;           // feasibility tolerance of phase decisions
  double base_feas_tol;       // tightened when feasibility is lost in phase 2
  double work_feas_tol;       // phase-1 classification and ratio tests
  double opt_tol;             // phase-2 optimality tolerance
  double phase1_opt_tol;      // phase-1 optimality tolerance (1e-7)
  ProgressState progress;
  double *lower;              // [n] working structural lower bounds
  double *upper;              // [n] working structural upper bounds
  double *rhs;                // [m] working right-hand sides
  SparseVec scratch;          // capacity m
  SparseVec phase1_changes;   // capacity m: phase-1 cost changes of the last pivot
  int32_t phase1_changed;     // basis positions whose phase-1 cost the last pivot changed
  PrimalPartialPricing *partial_pricing;
  PrimalFullPricing *full_pricing;
  PrimalDevexPricing *devex_pricing;
  PrimalEdgePricing *steepest_pricing;
  int32_t candidate_count;    // entering candidates one iteration may try
  int32_t *candidate_list;    // borrowed from the pricing record in use
  RatioTest *ratio;           // made for m rows
  // The column arrays of the record and of its pricing records have room
  // for every artificial column the LP data can take (primopt_column_room):
  // a factorisation repair appends artificials in the middle of a run.
  BiasWeights column_weights; // one weight per working column (room for primopt_column_room)
  int32_t stats_disabled;     // PPRIIND at creation: no work statistics
  int64_t row_samples;
  double row_solve_work;
  double row_entries;
  int64_t ftran_samples;
  double ftran_work;
  int64_t btran_samples;
  double btran_work;
  double btran_extra_work;
  int32_t pricing_memory_failed;  // no automatic switch is tried any more
  int32_t residual_tol_set;   // the optimality tolerance was set from the dual residuals
  // Limits of a run that the shared simplex work record has no room for.
  int32_t list_length;        // candidate-list length of multiple pricing (5 .. 35)
  double obj_limit;           // OBJLLIM (minimise) or -OBJULIM (maximise)
  int32_t entering;           // entering column of the current iteration (-1 none)
  int32_t pivot_row;          // leaving position of the last ratio test (-1 flip)
  int64_t last_feas_check;    // iteration of the last phase-2 feasibility check
  int64_t cleared_at;         // iteration at which rejections were last cleared (-1 none)
  // Residual tolerance retries of the pricing step and the unboundedness
  // check, and whether a factorisation repaired a singular basis.
  int32_t phase2_retries;
  int32_t phase1_retries;
  int32_t repaired;           // singular-basis repairs seen by the refactorisations
  int32_t columns;            // N when the record was made
  int32_t room;               // column room of the record's column arrays
};

// Columns the LP data can reach with artificial ones appended: at least N,
// the working structural columns plus one per row slot; -1 past int32.
int32_t primopt_column_room(const LpData *d);

// Parameter values for the primal modules; the fallback without an
// environment or for an unknown parameter.
int32_t primopt_int_param(ZLVENV *env, int id, int32_t fallback);
double primopt_dbl_param(ZLVENV *env, int id, double fallback);

// Creates the record, or resets an existing one (its pricing records are
// freed, its copies kept). 0, 1009 without a problem, 1001.
int poptutil_init_work(ZLVENV *env, ZLVLP *lp);
void poptutil_free_work(ZLVENV *env, ZLVLP *lp);
// Limits and tolerances of a run from the parameters; pricing mode `mode`.
void primopt_setup_limits(ZLVENV *env, ZLVLP *lp, int32_t mode);
// Work record, limits, working copies of the bounds and right-hand sides,
// the pricing record of the mode and the ratio-test set-up for the primal
// clean-up of another driver. 0, 1001, 1009, 1257 for a mode outside -1..4.
int primopt_setup_cleanup(ZLVENV *env, ZLVLP *lp, int32_t mode);
// Its two halves: the work record, limits and working copies (before a
// start basis is installed), then the pricing record and the ratio test.
int primopt_setup_work(ZLVENV *env, ZLVLP *lp, int32_t mode);
int primopt_setup_pricing(ZLVENV *env, ZLVLP *lp, int32_t mode);
// Candidate-list length of multiple pricing for m rows.
int32_t primopt_list_length(int32_t m);

// The run still works with the tolerances of the parameters.
bool primopt_tolerances_unchanged(ZLVENV *env, const PrimalSimplexWork *w);

// ---- Phase values, basic values and refactorisation ---------------------------------------
// 1 when every basic variable lies within t of its bounds.
int32_t poptutil_is_primal_feasible(double t, ZLVLP *lp, DetClock *clock);
// Phase-1 cost and bounds of basis position i (composite phase 1).
void poptutil_set_phase1_row(ZLVLP *lp, int32_t i);
void poptutil_set_phase2_costs(ZLVLP *lp, DetClock *clock);
// Phase decision with tolerance t; after_factor 1 after a refactorisation
// or at the start (feasibility lost then does not tighten the tolerance).
void poptutil_set_phase(double t, ZLVLP *lp, int32_t after_factor, DetClock *clock);
// During a phase-1 pivot, once the basic values moved: position r (-1 for
// a bound flip) takes the phase-1 cost of its new basic variable, and the
// positions in alpha's pattern are classified again; each cost change of
// those beyond 1e-10 goes into `changes` (emptied first, r left out). The
// count of changed positions, r included, is kept in phase1_changed.
void poptutil_phase1_update_costs(ZLVLP *lp, int32_t r, const DenseIndexedVec *alpha, SparseVec *changes,
                                  DetClock *clock);
// After a phase-1 pivot: the sum of infeasibilities as the basis update
// left it, measured again after a refactorisation or when phase-1 costs
// changed; near the end of phase 1 the phase is decided at once.
void poptutil_phase1_after_pivot(ZLVLP *lp, DetClock *clock);
// Switches to phase 2 (phase-2 costs) when every basic value lies within t
// of its bounds; 1 when it did, else 0 (nothing changed).
int32_t poptutil_try_phase2(ZLVLP *lp, int32_t flag, DetClock *clock, double t);
// out[m] := rhs minus the nonbasic columns at their bounds and the primal
// superbasic columns at their listed values.
void poptutil_nonbasic_rhs(ZLVLP *lp, double *out, DetClock *clock);
// Refactorises the basis and recomputes the basic values. 0 or a code.
int primopt_refactor(ZLVENV *env, ZLVLP *lp);
// After a (re)factorisation: basic values from scratch and the costs and
// bounds of every basis position from its basic column.
int poptutil_refresh_basis(ZLVENV *env, ZLVLP *lp);

// ---- Utilities and work statistics --------------------------------------------------------
// Phase 1: the sum of bound violations of the basic variables (unscaled
// unless `working`); phase 2: the objective value of the basis.
double poptutil_primal_infeasibility(ZLVLP *lp, int32_t working, int32_t phase, DetClock *clock);
// Feasibility tolerance from the primal residual of the basis (not while
// perturbation or bound shifts are in effect) and optimality tolerance
// from the dual residual; a failed measurement keeps the tolerance.
void poptutil_residual_tol(ZLVENV *env, ZLVLP *lp, double *tol, DetClock *clock);
void poptutil_dual_residual_tol(ZLVENV *env, ZLVLP *lp, double *tol, DetClock *clock);
// Reduced costs of the nonbasic columns from the current duals into dj:
// in full (every structural column, the slacks when the pricing needs
// them; a fixed column moves to the bound its reduced cost asks for), or
// only for the fixed columns (flag 1: zero). Basic entries hold the
// negated phase-1 cost, or 0.
void poptutil_reduced_costs(ZLVLP *lp, double *dj, int32_t flag, DetClock *clock);
void primopt_column_direction(ZLVLP *lp, int32_t j, int32_t *dir, double *value);
void primopt_column_range(ZLVLP *lp, int32_t j, int dir, double *range);
int32_t poptutil_sample_ftran(const ZLVLP *lp);
void poptutil_stats_add_row(ZLVLP *lp, int64_t work, int32_t entries);
void poptutil_stats_add_ftran(ZLVLP *lp, int64_t work);
void poptutil_stats_add_btran(ZLVLP *lp, int64_t primary, int64_t secondary);
// Frees the LP data's disable record (its arrays and the record) and clears
// the slot; nothing without one.
void poptutil_free_disable_record(ZLVENV *env, ZLVLP *lp);

// ---- Automatic pricing ---------------------------------------------------------------------
// Under pricing mode 0: from partial pricing to devex or steepest edge
// (mode 3), and between those two, by the measured work; fall-backs when
// memory is short. 0 or the failing set-up's code.
int poptutil_choose_pricing(ZLVENV *env, ZLVLP *lp);
// The same decision on a refreshed basis: refactorises when there is no
// valid factor or iterations have been done on an updated one, then the
// basic values and the phase. 0 or a code.
int poptutil_refresh_and_choose_pricing(ZLVENV *env, ZLVLP *lp);

// ---- Iteration log -------------------------------------------------------------------------
void primopt_log_line(ZLVENV *env, ZLVLP *lp);
void primopt_log_verbose(ZLVENV *env, ZLVLP *lp);

// ---- Pivot and limits ------------------------------------------------------------------------
// Duals of the basis from its basic costs (one backward solve; nothing
// without a valid factor).
void primopt_duals_from_basic_costs(ZLVENV *env, ZLVLP *lp);
// Duals from the basic costs and the sign-adjusted reduced costs of every
// column (1e37 for basic and excluded ones); the pricing records are told.
void primopt_refresh_reduced_costs(ZLVENV *env, ZLVLP *lp);
// Pivot on the work record's entering column with reduced cost dq in
// direction dir ('I' or 'D'): forward solve, ratio test of the phase,
// basis update. force 0 checks the update's stability first (9003 when
// refused). Unboundedness is stored as status 2. *objchange receives the
// step's objective change. 0, 9003 or a code.
int primopt_pivot_column(ZLVENV *env, ZLVLP *lp, double dq, int32_t force, int dir,
                         double *objchange);
// In phase 1 the row of a leaving variable holds the bounds of the
// composite phase; the basis update needs the variable's own.
void primopt_leaving_row_bounds(ZLVLP *lp, int32_t r);
// 10, 11, 13 and 25 become the problem's status (0 returned); any other
// code is returned unchanged.
int32_t primopt_set_limit_status(ZLVLP *lp, int code);

// ---- Pricing step, iteration and loop ----------------------------------------------------
// Entering column (-1 none); with none, the status 1 (phase 2) or 3
// (phase 1) is set once a fresh factor and cleared rejections confirm it.
int primopt_price_column(ZLVENV *env, ZLVLP *lp, int32_t *col);
// One iteration for the priced column q, trying further candidates when
// pivots are refused. 0, 9003 (price again) or a code.
int primopt_iterate(ZLVENV *env, ZLVLP *lp, int32_t q);
// Prices and iterates until an iteration is done or a status is set;
// after 1000 refused iterations in a row it sets status 6 (non-optimal)
// and returns 0, so the restart code never leaves it.
int primopt_loop(ZLVENV *env, ZLVLP *lp);

// ---- Driver ------------------------------------------------------------------------------
// The primal simplex from the problem's start (advanced basis with ADVIND,
// else a crash or the slack basis) under the environment's parameters;
// the solution status, objective, feasibility flags and iteration counts
// are left in the problem's records. 0, 1257 for a pricing mode outside
// -1..4, or an error code. An optimum that violates the tolerances on the
// unscaled model is solved again unscaled while *unscaled_ok is set; a
// re-solve stopped at a limit clears it and runs scaled once more.
int primopt_run(ZLVENV *env, ZLVLP *lp, int64_t iters, int64_t phase1_iters, int64_t third,
                TimerRecord *timer, int32_t pricing, double *markowitz, int32_t *aborted,
                int32_t *unscaled_ok, int32_t extended);
// The complete primal loop that another driver runs as its clean-up after
// primopt_setup_cleanup: limits, objective limit and log as the driver's;
// limit codes become the status; column marks are cleared and the dual
// data refreshed for the caller. 0 or a code.
int primopt_iterate_logged(ZLVENV *env, ZLVLP *lp, TimerRecord *timer, int32_t *aborted);
// Restores the parameter tolerances after an optimal (1) or infeasible (3)
// end reached with loosened ones; 1 when it did (status cleared, *retries
// counted), else 0.
int32_t primopt_reset_tolerances(ZLVENV *env, ZLVLP *lp, int32_t *retries, int code);

// Columns that singular-basis repairs dropped (marked 32), after more
// repairs than the run's level: their marks are cleared and, when their
// reduced costs violate the end reached (status 1 or 3), the run is
// reopened once (1 returned, status 0); a second time the status is 6.
int primopt_check_dropped(ZLVENV *env, ZLVLP *lp, int32_t *reincluded);

// ---- Superbasic clean-up -----------------------------------------------------------------
// Moves every primal superbasic column into the basis or to a bound
// (steps below `floor` refused). 0, a termination status or an error.
int sbclean_primal(ZLVENV *env, ZLVLP *lp, TimerRecord *timer, double floor);
// Takes every dual superbasic basis position out of the basis by a dual
// pivot, or drops its dual value (steps below `floor` refused; dual records
// of its own when the run has none). 0, a termination status or an error.
int sbclean_dual(ZLVENV *env, ZLVLP *lp, TimerRecord *timer, double floor);
// One dual superbasic position r: row of the inverse, dual ratio test in
// direction dir with the step bound and infeasibility, pivot checks and
// the basis update with leaving status `leave`; *step is the ratio test's.
int sbclean_dual_pivot(ZLVENV *env, ZLVLP *lp, int32_t r, int dir, double step_bound, double infeas,
                       double pivtol, double floor, int32_t leave, double *step);
// The same with row r of the inverse already in the dual work's row
// vector when rho_given is not 0 (no backward solve).
int sbclean_dual_pivot_rho(ZLVENV *env, ZLVLP *lp, int32_t r, int dir, double step_bound, double infeas,
                           double pivtol, double floor, int32_t leave, double *step, int32_t rho_given);
