// Strong branching: estimates of the objective values the two children of
// a branch on a fractional basic column reach within a few dual simplex
// iterations, on the calling thread or spread over a team of threads.
//
// The engine works from the problem's optimal basis and leaves the
// problem as the preparatory solve left it: its solution, basis and
// factorisation are never touched by the trial solves, which run on a
// working copy of the problem, and the parameters it changes are restored
// on every exit.
#pragma once
#include <cstdint>

#include "zelvo.h"

struct DetClock;
struct SosData;
struct IndicatorSet;
struct BoundChangeList;

// Mark of an evaluated branch whose solve did not end optimal.
constexpr int32_t kStrongMarkUnsolved = 2147483647;
// Look-ahead value that never stops the pass.
constexpr int32_t kStrongNoLookahead = 2100000000;

// One request of the engine. Per-candidate arrays have `count` entries,
// per-SOS-candidate arrays `sos_count`; the marks of a side are both given
// or both null.
// The parameters a strong-branching run changes (advanced start, dual
// pricing, hidden simplex mode 1017, refactorisation interval, scaling,
// iteration limit, objective limits), read at construction and written
// back at destruction, so every exit leaves them as they were.
struct StrongParamGuard {
  ZLVENV *env;
  int32_t advind = 1, dpriind = 0, mode = 0, reinv = 0, scaind = 0;
  int64_t itlim = 0;
  double objllim = -1e75, objulim = 1e75;
  explicit StrongParamGuard(ZLVENV *e);
  ~StrongParamGuard();
  StrongParamGuard(const StrongParamGuard &) = delete;
  StrongParamGuard &operator=(const StrongParamGuard &) = delete;
  // Sets the objective limits, or puts the saved ones back.
  void limits(double lo, double up) const;
  void restore_limits() const { limits(objllim, objulim); }
};

struct StrongRequest {
  const SosData *sos = nullptr;             // the problem's set table or null
  // Indicator constraints of the problem or null: a candidate that is the
  // indicator column of one is branched to 0 and 1 with the bounds its
  // constraints imply in each child.
  const IndicatorSet *implications = nullptr;
  const char *ctype = nullptr;                // column types or null
  const int32_t *candidates = nullptr;        // structural column indices
  double int_tolerance = 0.0;
  int32_t count = 0;
  double *down = nullptr;                     // estimates (output)
  double *up = nullptr;
  int32_t *down_mark = nullptr;               // marks (input and output) or null
  int32_t *up_mark = nullptr;
  const char *preference = nullptr;           // 'D', 'U', 'B' or other, or null
  const int32_t *sos_sets = nullptr;
  const int64_t *sos_positions = nullptr;
  int32_t sos_count = 0;
  double *left = nullptr;
  double *right = nullptr;
  int32_t *left_mark = nullptr;
  int32_t *right_mark = nullptr;
  int64_t iteration_limit = 0;                // iterations of each trial solve
  uint64_t tick_budget = 0;                   // 0: none
  int32_t lookahead = kStrongNoLookahead;
  int32_t free_limits = 0;                    // objective limits off in each first trial solve
  int32_t pricing = 0;                        // dual pricing of the trials; 0: DPRIIND
  int64_t *iteration_total = nullptr;         // set to 0, then every solve's iterations added
};

// ---- Engine ---------------------------------------------------------------------
// Runs the request on the problem: 0, an error code, or the negation of a
// code already printed (-1201 for a candidate outside 0..n-1).
int strong_evaluate(ZLVENV *env, ZLVLP *lp, const StrongRequest &req);

// Sets the bounds of matrix column j (other indices are ignored) and keeps
// the problem's simplex work in step: its fixed and free column counts,
// the priced nonzeros and the fixed state; with keep_rowcopy the column
// also enters or leaves the row-wise copy when its fixed state changes.
void strong_set_bounds(ZLVLP *lp, int32_t j, int32_t keep_rowcopy, DetClock *clock, double lower,
                       double upper);

// Installs one branch under the stored basis of lp: column j (or -1) gets
// [lower, upper] (as held), then every change of the list (values unscaled,
// multiplied by the column divisors when given) tightens its column, whose
// bounds before are saved in save_lo/save_hi (list order). Each changed
// column's status follows a bound it rested on that became infinite, and
// the column is settled (strong_settle_column). The simplex work's fixed
// count is left 0. True when no column was moved into the right-hand side.
bool strong_install_branch(ZLVENV *env, ZLVLP *lp, int32_t j, const int32_t *posmap,
                           const BoundChangeList *list, double *save_lo, double *save_hi, double lower,
                           double upper, const double *divisors);
// Settles column j after its bounds changed: a basic column's basic bounds
// become its bounds; a fixed column (simplex state 2) gets bounds 0 and its
// value b moves into the right-hand side and the objective constant (false
// then when b is nonzero). True otherwise.
bool strong_settle_column(ZLVLP *lp, int32_t j, const int32_t *posmap, DetClock *clock);

// Applies the changes of list to lowers/uppers (kind 'L' raises the lower
// bound, 'U' lowers the upper bound, 'B' both; values multiplied by the
// column divisors when given), saving the bounds before in save_lo/save_hi,
// then restores every bound, last change first. True when some column had
// lower > upper + 1e-10 after the changes. The list's columns must index
// the arrays.
bool strong_changes_infeasible(double *lowers, double *uppers, const double *divisors,
                               const BoundChangeList *list, double *save_lo, double *save_hi,
                               DetClock *clock);
// Extends list by the bound changes that the indicator constraints of set
// imply when binary column `column` takes `value` through its change of
// `kind` ('U' to 0, 'L' to 1), within the list's capacity, then tests the
// list as strong_changes_infeasible does on lowers/uppers (lp's matrix
// columns). scratch: one zeroed int per column of lp, zero again on return.
// Implied changes outside lp's columns are left out.
bool strong_implied_infeasible(const ZLVLP *lp, const IndicatorSet *set, BoundChangeList *list,
                               double *save_lo, double *save_hi, int32_t *scratch, double value,
                               double *lowers, double *uppers, const double *divisors, int32_t column,
                               char kind, DetClock *clock);
// True when column j is the indicator column of a live (state 1 or -1)
// constraint of set.
bool strong_has_implications(const IndicatorSet *set, int32_t j);

// Checks of a status after a solve: a nonzero incoming status is kept;
// else 1263 when the problem was aborted, else the termination poll
// (1266 time limit, 1270 tick limit, 1263 user abort). strong_check_stop
// also raises *stop_mark when the result is nonzero.
void strong_check_solve(int *status, ZLVENV *env, ZLVLP *lp);
void strong_check_stop(int *status, ZLVENV *env, ZLVLP *lp, int32_t *stop_mark);

// ---- Entries --------------------------------------------------------------------
// The engine body of ZLVstrongbranch: down and up estimates of cnt columns.
int strong_strongbranch(ZLVENV *env, ZLVLP *lp, const int32_t *candidates, int32_t count,
                        double *down, double *up, int64_t iteration_limit);
// The branching-variable selection of the MIP search; thread_count above 1
// is capped at the current team's size.
int strong_mip_variables(ZLVENV *env, ZLVLP *lp, const SosData *sos,
                         const IndicatorSet *implications, const char *ctype,
                         const int32_t *candidates, double int_tolerance, int32_t count,
                         double *down, double *up, int32_t *down_mark, int32_t *up_mark,
                         const char *preference, int64_t iteration_limit, uint64_t tick_budget,
                         int32_t pricing, int32_t lookahead, int32_t free_limits,
                         int32_t thread_count, int64_t *iteration_total);
// Left and right estimates of special-ordered-set branches.
int strong_mip_sos(ZLVENV *env, ZLVLP *lp, const SosData *sos,
                   const IndicatorSet *implications, const char *ctype,
                   const int32_t *sos_sets, double int_tolerance, const int64_t *sos_positions,
                   int32_t sos_count, double *left, double *right, int32_t *left_mark,
                   int32_t *right_mark, int64_t iteration_limit, int32_t free_limits,
                   int32_t thread_count);

// ---- Parallel driver ---------------------------------------------------------------
// Spreads the request (its look-ahead is not used) over thread_count
// workers, each on its own child environment and copy of the problem.
int strong_run_parallel(ZLVENV *env, ZLVLP *lp, const StrongRequest &req, int32_t thread_count);
// 1 when threads >= 2 and the current thread team can supply at least a
// second thread, else 0.
int strong_parallel_possible(ZLVENV *env, int32_t threads);

// Start and length of block b of count items cut into t blocks (the first
// count mod t blocks one item longer).
void strong_block(int32_t count, int32_t t, int32_t b, int32_t *start, int32_t *length);

// ---- Optimiser body -------------------------------------------------------------------
// Body of ZLVstrongbranch: at the root environment a region of
// max(1, min(count, the thread limit)) threads under a limit frame (1811
// with a generic callback registered); inside a worker the core in line.
int stubs_strongbranch(ZLVENV *env, ZLVLP *lp, const int32_t *candidates, int32_t count,
                       double *down, double *up, int64_t iteration_limit);
