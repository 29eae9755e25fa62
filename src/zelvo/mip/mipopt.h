// The mixed-integer optimiser: the entry that checks the problem and the
// settings and restores what it changed, the driver pass, the root phase
// with its set-up (banner, root node, root LP) and the interpretation of
// the root LP, the stop-or-polish decision and the timing summary.
#pragma once

#include <cstdint>
#include <vector>

#include "zelvo.h"

struct TimerRecord;
struct MipSearchState;
struct MipWorkerContext;

// Body of the MIP optimiser. The MIP outcome is the problem's status.
int mipopt_run(ZLVENV *env, ZLVLP *lp, TimerRecord *caller_timer, TimerRecord *out_timer);

struct MipPassCarry;

// The driver: passes of root processing and branch and cut on the working
// problem (the presolved problem, or the user problem itself), with
// restarts and represolves between them; *working follows the newest
// presolved problem and is null when a represolve left none. shown is the
// caller's display setting (hidden 1043).
int mipopt_optimize(ZLVENV *env, ZLVLP *user, ZLVLP **working, TimerRecord *solve_timer,
                    TimerRecord *bc_timer, double polish_time, double polish_dettime, double epint,
                    int32_t shown);

struct QConstr;
// Whether c is a cone in the search's form: no linear terms, sense 'L',
// right-hand side 0, diagonal terms of coefficient +1 or -1 with exactly one
// -1 (the head).
bool mipopt_qconstr_canonical(const QConstr *c);
// 0 when lp is not of a quadratically constrained type or every quadratic
// row is canonical; otherwise 1031 after "MIQCP constraint not in canonical
// form." on the results channel.
int mipopt_check_canonical(ZLVENV *env, const ZLVLP *lp);

// Root phase of a pass: 0 to continue with root processing, a MIP status
// that ends the pass, or an error. carry (may be null) holds the values of
// earlier passes. With resume set the pass takes up a search whose root was
// processed and whose tree is kept: its structures, root node and root LP
// stay; the pass's settings, incumbents, row store, lazy tables and bounds
// in the node LP are refreshed.
// stashed_display is the caller's hidden 1043 as the driver's quiet display
// stashed it (negative: none); at MIP display 4 and more the root LP solve
// runs with it.
int mipopt_rootphase(ZLVENV *env, ZLVLP *user, ZLVLP *working, TimerRecord *solve_timer,
                     double polish_time, double polish_dettime, double epint, const MipPassCarry *carry,
                     bool resume = false, int32_t stashed_display = -1);

// The root phase's carry of the user problem's incumbents into the
// working search state: 0, 113 when an offer reports an abort, or an error.
// The incumbent store's cutoff from its incumbent and lowered to the user
// cutoff (CUTUP, or minus CUTLO for a maximisation). 0.
int mipopt_sync_objlimit(ZLVENV *env, ZLVLP *lp, MipSearchState *state);
int mipopt_carry_user_incumbents(ZLVENV *env, ZLVLP *user, ZLVLP *working, MipSearchState *state);

bool mipopt_status_is_final(int status);
// The automatic node horizon between restarts for t threads and a working
// problem of the given size: trunc(500 ln(t + 1) / ln 2) + rows mod 40 +
// cols mod 55 - 50.
int64_t mipopt_node_horizon(int32_t threads, int32_t rows, int32_t cols);
// 0, or 9022 after the warning naming the first infeasible column.
int mipopt_report_bound_infeasibility(ZLVENV *env, ZLVLP *lp);
// The status when the stop is final; 0 (status stored on the problem)
// when the solve goes on.
int mipopt_stop_or_polish(ZLVENV *env, ZLVLP *lp, int status, double polish_time, double polish_dettime);
void mipopt_printtimes(ZLVENV *env, ZLVLP *lp, const TimerRecord *solve_timer, const TimerRecord *bc_timer);
// With a positive order type and no priority order on the problem, a
// generated order is installed for the run (*generated 1). 0 or the
// generator's or an allocation's error.
int mipopt_genorder(ZLVENV *env, ZLVLP *lp, int *generated);

// Display parameters silenced for a run: hidden 1043 and the simplex,
// barrier, network and sifting display.
struct MipQuietDisplay {
  int32_t values[5];
  int32_t kept;  // 1 when this run keeps the user's LP displays in the environment
};
void mipopt_quietdisplay(ZLVENV *env, MipQuietDisplay *save);
void mipopt_restoredisplay(ZLVENV *env, const MipQuietDisplay *save);


// ---- Between passes ------------------------------------------------------------

// An implication of the pass: the trigger column at trigger_value implies
// the bound ('L' lower, 'U' upper) on the target column.
struct MipCarriedImplication {
  int32_t trigger, trigger_value, target, source;
  char sense;
  double bound;
};

// Values one pass of the driver hands to the next, after a restart or a
// represolve; the root phase stores them into the new search state.
struct MipPassCarry {
  double progress_threshold;
  double nodestore_memory;
  double bound_at_represolve;
  double bound_at_restart;
  int32_t pass_index;
  int32_t restart_reason;
  int64_t node_horizon;
  int64_t prev_iterations;
  int64_t progress_counter;
  int64_t nodes_left_at_restart;
  int64_t deferred_horizon;
  int64_t nodelog_total;
  int64_t incfile_total;  // incumbent files of earlier passes
  int32_t inc_shown;       // an earlier pass's log showed an incumbent,
  double inc_shown_best;   // the best of them
  int64_t counter_first_restart;
  int64_t prev_nodes;
  int32_t prev_cuts;
  int32_t depth_first;
  int64_t max_node_seq;
  // Branch-and-cut timing record of the last pass.
  int32_t bc_threads;
  double bc_wait, bc_sync, bc_extra;
  int32_t second_restart;   // the second restart followed a counted first one
  int32_t stats_unusable;   // the root statistics no longer describe the search
  // The node-LP configuration kind (0..3) chosen at the last restart, -1
  // none, with its average iterations and its ticks per solve.
  int32_t pricing_kind;
  double pricing_avg, pricing_rate;
  // Cliques beyond the rows (probing pairs, grown ones) the last pass found:
  // sizes, kinds and literals, in the user problem's columns until the
  // represolve maps them onto the new working problem's.
  std::vector<int32_t> clique_sizes, clique_kinds, clique_literals;
  // Implications between columns, mapped the same way.
  std::vector<MipCarriedImplication> implications;
};

// The tuned parameters as the driver found them: set-if-default compares
// with these.
struct MipDriverSnapshot {
  int32_t ints[20];
  int64_t longs[3];
  double dbls[2];
};

void mipopt_driver_snapshot(ZLVENV *env, MipDriverSnapshot *snap);
void mipopt_carry_start(MipPassCarry *carry, int64_t horizon);
// The carry of a search an earlier call left, read back from its search
// state for the passes that continue it. A state whose threshold was never
// set carries horizon and the threshold 0.3.
void mipopt_carry_read(const MipSearchState *state, MipPassCarry *carry, int64_t horizon);
// Stores the carried values into the pass's search state.
void mipopt_carry_apply(ZLVENV *env, MipSearchState *state, const MipPassCarry *carry);
// Whether the driver may presolve again between passes: the working
// problem is the one the user problem's MIP presolve state leads to, with
// primal reductions on and no quadratic data.
bool mipopt_represolve_allowed(ZLVENV *env, const ZLVLP *user, const ZLVLP *working);
// Whether the root cut loop of a pass tests for a represolve: allowed, a
// represolve mode other than 0, and either none done yet or the working
// problem's columns fell below half of those of the previous pass.
bool mipopt_represolve_test_applies(bool allowed, int32_t mode, int done, int32_t cols, int32_t cols_before);
// After a restart (carry->pass_index already counts it): the next pass's
// horizon and counters, and the parameters the next pass runs with;
// *mode is the represolve mode.
void mipopt_restart_tuning(ZLVENV *env, ZLVLP *working, MipSearchState *state, const MipDriverSnapshot *snap,
                           MipPassCarry *carry, int32_t *mode);

// The worker context's settings for one pass after its root LP: the
// variable selection, the reliability and lookahead copies, and the
// automatic strong-branching limits, budget and dual pricing.
void mipopt_tune_worker(ZLVENV *env, ZLVLP *working, MipSearchState *state, const MipDriverSnapshot *snap,
                        MipPassCarry *carry, bool restarts_ok);

inline constexpr int MIPOPT_REPRESOLVE_NEW = 0;      // *working is the new presolved problem
inline constexpr int MIPOPT_REPRESOLVE_KEPT = 1;     // the working problem and its tree stay
inline constexpr int MIPOPT_REPRESOLVE_DECIDED = 2;  // presolve decided; *working may be null
// Presolves the working problem again within the bounds its search proved
// and folds the result into the user problem's presolve state. The pass's
// incumbent and statistics go to the user problem first. shown is the
// caller's display setting (hidden 1043) for the represolve lines.
int mipopt_represolve(ZLVENV *env, ZLVLP *user, ZLVLP **working, MipPassCarry *carry,
                      const MipDriverSnapshot *snap, int32_t shown, int *outcome);
// Before branch and cut of a traditional search (ZLV_PARAM_MIPSEARCH 1)
// that has not started yet: the environment's generator advances one
// step, which becomes its state and initial seed and both seeds of the
// worker's heuristic generator (w may be null).
void mipopt_advance_seed(ZLVENV *env, MipSearchState *state, MipWorkerContext *w);
// The user problem's incumbent value as the cutoff of the new working
// problem's search when its point did not carry over or carried over as a
// worse point.
void mipopt_carry_cutoff(ZLVENV *env, ZLVLP *user, ZLVLP *working);
// Adds the cliques and implications carried from the last pass to the
// pass's tables (when it has them) and empties the carry.
int mipopt_carry_cliques(ZLVENV *env, ZLVLP *working, MipSearchState *state, MipPassCarry *carry);
