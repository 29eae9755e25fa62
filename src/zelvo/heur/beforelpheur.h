// Heuristics that need no LP: the start-of-solve points (all zeros, all
// lower bounds, all upper bounds), the shift heuristic that moves columns
// one at a time to the value that leaves the fewest rows violated, the
// greedy heuristic for set-partitioning problems, the root stage list of
// the node schedule and the callback step at the start of a solve.
#pragma once

#include <pthread.h>

#include <cstdint>

#include "zelvo.h"

struct MipSearchState;
struct MipData;
struct MipRunContext;
struct MipNode;
struct TimerRecord;

// ---- Start of a solve -----------------------------------------------------------
// Tries the zero point (source 40), the lower-bound point (41) and the
// upper-bound point (42) where they are worth trying, then the shift
// heuristic while no incumbent exists and the greedy heuristic with
// ordering 2. Runs only with heuristics on (frequency not -1, effort not 0,
// hidden 2148 nonzero), on a problem without a presolve state, without an
// incumbent and without side conditions. 0 or the first nonzero status of
// a submission, its stop test or a termination request.
int beforelpheur_trivial(ZLVENV *env, ZLVLP *lp, const TimerRecord *timer);

// The shift heuristic: from the bound of smallest magnitude, up to five
// sweeps over the columns move each to the breakpoint that leaves the
// fewest violated rows; a point without violated rows is submitted
// (source 38).
int beforelpheur_shift(ZLVENV *env, ZLVLP *lp, const TimerRecord *timer);

// Adds change times column j's coefficients (those above 1e-13 in size) to
// the row residuals (activity minus right-hand side) and keeps *violated,
// the count of violated rows, current row by row.
void beforelpheur_shift_column(ZLVENV *env, ZLVLP *lp, int32_t j, double *residual, int32_t *violated,
                               double change);

// Offers x as a checked complete point of lp with the source number;
// prints the found-incumbent line at display level 2 and above, runs the
// stop test and the global-progress callback. found and objective may be
// null.
int beforelpheur_submit_point(ZLVENV *env, ZLVLP *lp, MipSearchState *state, const double *x, int source,
                              int *found, double *objective, const TimerRecord *timer);

// The generic callback's global-progress context before the search starts:
// the solutions it posts are completed and offered, then the stop test
// runs. Returns status when it is nonzero, else its own.
int beforelpheur_callback_start(ZLVENV *env, ZLVLP *lp, const TimerRecord *timer, int status);

// ---- Set partitioning -------------------------------------------------------------
// One greedy pass per ordering of orders (1 objective, 2 objective per
// nonzero, 3 most nonzeros first then objective, other values column
// order) over a pure binary problem of equality rows: columns already at
// one, then free columns that overfill no row, until every row is met. A
// complete point below the cutoff is fixed and solved in the node LP with
// source 54 (submit_mode 0) or submitted directly with source 39. found
// and objective (may be null) carry the last submission.
int beforelpheur_greedy_binary(ZLVENV *env, MipSearchState *state, ZLVLP *lp, ZLVLP *nodelp, MipData *mipdata,
                               MipRunContext *run, MipNode *node, int submit_mode, int *found, double *objective,
                               int32_t slot, const TimerRecord *timer, int32_t norders, const int32_t *orders);

// ---- Root stage list ------------------------------------------------------------------
// The thirty stages the node schedule runs once at the root (heuristic
// feature bit 2). After a stage that found a solution: a node-log line
// and the stop test. found and objective are only raised/lowered here.
int beforelpheur_stages(ZLVENV *env, MipSearchState *state, ZLVLP *lp, ZLVLP *nodelp, MipData *mipdata,
                        MipRunContext *run, MipNode *node, int32_t slot, int32_t node_offset, int64_t iter_offset,
                        int *found, double *objective);

// ---- Column groups ----------------------------------------------------------------
// The signature of a column with c nonzeros whose rows have the given
// classes: 1000 << 17 when c >= 1000, else c << 17 with bit (class & 31)
// set for every row class.
uint32_t beforelpheur_group_signature(int64_t c, const int32_t *classes, const int32_t *rows);
// The candidate groups of mip: unfixed binary columns by decreasing
// signature (cols, n entries) and the start of each group (starts,
// *ngroups + 1 entries; both arrays of mip's column count + 1). *ngroups
// is 0 when the problem has fewer than 100 columns, no row classes,
// at most 100 candidates, or not 2 to 99 groups. 0 or 1001.
int beforelpheur_group_plan(ZLVENV *env, ZLVLP *mip, MipSearchState *state, int32_t *cols, int32_t *starts,
                            int32_t *ngroups);
// Code 40: the columns of up to six groups (of 11 to 999 columns) are
// fixed in turn, each to one when propagation allows it and else to
// zero; what is left becomes a root-node sub-MIP (solved only when it has
// at most a fifth of the problem's nonzeros) whose point, or the fixed
// point when nothing is left, goes to the fix-and-solve LP (source 51).
// The node LP is restored.
int beforelpheur_group_submip(ZLVENV *env, MipSearchState *state, ZLVLP *mip, ZLVLP *nodelp, MipData *mipdata,
                              MipRunContext *run, MipNode *node, int *found, double *objective, int32_t slot);
// Dispatcher entry of code 40.
struct HeurCall;
int beforelpheur_code_group(const HeurCall *c, int *found, double *objective);

// ---- Preparation of problems for sub-solves -------------------------------------
// Bits of the flag word of beforelpheur_prepare_problem: what it created.
enum : int32_t {
  BEFORELP_PREP_MIPDATA = 1,   // the MIP data block
  BEFORELP_PREP_STATE = 2,     // the given search state attached to it
  BEFORELP_PREP_NODELP = 4,    // the node LP, with the state's bounds (and big-M rows)
  BEFORELP_PREP_WORKER = 8,    // the worker context
  BEFORELP_PREP_PACKINFO = 16  // the packing record with its column buckets
};

// Gives lp what node-level machinery it lacks (MIP data attached to state,
// node LP, worker context, packing record), using what exists as it is.
// *flags (set to 0 first) names what was created so far, also after a
// failure. 0, 1001 or the failing creation step's status.
int beforelpheur_prepare_problem(ZLVENV *env, ZLVLP *lp, MipSearchState *state, int32_t *flags);

// Takes down exactly what flags names, newest first; the attached search
// state is detached, never freed.
void beforelpheur_release_problem(ZLVENV *env, ZLVLP *lp, MipSearchState *state, int32_t flags);

// ---- Race of the root set-up ------------------------------------------------------
struct MtTeam;
// One participant's view of a race among the tasks of a thread team; the
// caller owns it and everything it points to.
struct RootRaceRecord {
  MtTeam **tasks;          // the team's task array, count entries
  int32_t count;           // participants
  int32_t index;           // this participant's entry in tasks
  int32_t mode;            // 2: plain team abort; else the abort under the team lock
  pthread_mutex_t *mutex;  // shared by all participants, with cond
  pthread_cond_t *cond;
  MtTeam *teamlock;        // object of the team-ordered lock
  int32_t *status;         // shared status value
  int32_t *winner;         // shared winner slot; negative while nobody has won
};

// Stores value in the shared status under the mutex and wakes every waiter;
// the result of the mutex release.
int beforelpheur_race_signal(RootRaceRecord *race, int32_t value);

// Claims the win when nobody has won yet; the winner clears its own task
// entry and aborts the other tasks. 0, or the status of taking the lock.
int beforelpheur_race_finish(ZLVENV *env, RootRaceRecord *race);
