// Heuristics that need no LP: the start-of-solve points (all zeros, all
// lower bounds, all upper bounds), the shift heuristic that moves columns
// one at a time to the value that leaves the fewest rows violated, the
// greedy heuristic for set-partitioning problems, the root stage list of
// the node schedule and the callback step at the start of a solve.
#pragma once

#include <pthread.h>

#include <cstdint>

#include "zelvo.h"
#include "zelvo/mip/mipbb_heur_link.h"

struct MipSearchState;
struct MipData;
struct MipRunContext;
struct MipNode;
struct TimerRecord;
struct MtTeam;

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

// Level-order fixing (greedy mode, variant, source 55) on lp with no node,
// lp given what node-level machinery it lacks and its node LP brought back
// to the state's global bounds afterwards; the run context is made over
// runlp. Stages 22 to 27 of the root stage list. 0 or a status.
int beforelpheur_run_dive(ZLVENV *env, ZLVLP *runlp, ZLVLP *lp, MipSearchState *state, int32_t variant);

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

// ---- Before-LP stage queue ------------------------------------------------------------
// Stages wait in a fixed ring in ascending code order, each code at most
// once. Pending entries occupy positions head .. tail-1, each stored at
// position modulo the capacity; positions are pulled back by one capacity
// once head passes twice the capacity.
constexpr int32_t kBeforeLpQueueCap = 31;
constexpr int32_t kBeforeLpStages = 30;

struct BeforeLpStageEntry {
  uint32_t code;
  double value;
};

struct BeforeLpStageQueue {
  MtTeam *lock;         // thread team whose ordered lock guards the queue; null: none
  int32_t in_progress;  // stages taken and not yet finished
  int32_t head;
  int32_t tail;
  int32_t workers;
  int32_t capacity;
  BeforeLpStageEntry ring[kBeforeLpQueueCap];
  int32_t pending[kBeforeLpStages];
};

// An empty queue for the given worker count guarded by team's lock (may be
// null); 1001 when memory runs out.
int beforelpheur_new_queue(ZLVENV *env, BeforeLpStageQueue **out, MtTeam *team, int32_t workers);
void beforelpheur_free_queue(ZLVENV *env, BeforeLpStageQueue **queue);

// Requests stage code with *value (0 when value is null). A pending code
// keeps its first value; codes outside 0..29 are ignored. Returns the lock
// status (0 when the request was handled).
int beforelpheur_enqueue(ZLVENV *env, BeforeLpStageQueue *queue, uint32_t code, const double *value);

// Stage 0, then, with more than one worker on a pure binary problem, stage
// 20 with 0.01 and again with -0.05 (taking effect only when the first was
// taken in between).
int beforelpheur_enqueue_improvers(ZLVENV *env, BeforeLpStageQueue *queue, int pure_binary);

// Removes the head entry under the caller's lock: 1 with *code and *value
// set and the in-progress count raised, 0 when the queue is empty.
int beforelpheur_queue_take(BeforeLpStageQueue *queue, uint32_t *code, double *value);

// ---- Before-LP stage driver -------------------------------------------------------------
// Runs one before-LP stage (0..29; 21, 28, 29 and others run nothing) on
// lp with its search state, preparing the MIP data, linked LP, worker
// context and packing record first and reinstalling the state's bounds
// into the linked LP after the heuristic. *value carries the stage value
// of stages 9, 10, 18, 19 and 20 (may be null). *out is the lock-based
// stage's request for its unlimited rerun. Logs a new incumbent at display
// level 2 and above.
int beforelpheur_run_stage(ZLVENV *env, ZLVLP *orig, ZLVLP *lp, MipSearchState *state, int32_t code, double *value,
                           const TimerRecord *timer, int *out);

// Installs the search state's bounds into the linked LP nodelp.
int beforelpheur_install_bounds(ZLVENV *env, ZLVLP *lp, ZLVLP *nodelp, MipSearchState *state);

// The stage wrappers: the preparation of lp, one heuristic and the
// state's bounds installed into the linked LP again. Each returns the
// heuristic's status, or the bound installation's when the heuristic
// returned 0. orig may be null (then lp).
// Level-order fixing, variant 0..5 (solution tag 55).
int beforelpheur_stage_levelfix(ZLVENV *env, ZLVLP *orig, ZLVLP *lp, MipSearchState *state, int variant);
// Start-point construction and completion of the start kind, over the
// state's node-propagation data (built when missing).
int beforelpheur_stage_startpoint(ZLVENV *env, ZLVLP *orig, ZLVLP *lp, MipSearchState *state, int kind);
// Parallel local search: first-run flag F, effort flag A, start mode 2
// with B; with V nonzero, the target fraction V from the incumbent (none:
// skipped).
int beforelpheur_stage_localsearch(ZLVENV *env, ZLVLP *orig, ZLVLP *lp, MipSearchState *state, int first, int A,
                                   int B, double V);

// Lock-based greedy fixing of the integer columns and a feasibility
// sub-MIP over the fixings (or the problem's own bounds) with the node
// limit; a solution is offered with source 44.
int beforelpheur_stage_locksubmip(ZLVENV *env, ZLVLP *orig, ZLVLP *lp, MipSearchState *state, int64_t nodelim,
                                  int *out);
// The lock-based stage's sub-solve: presolves sub in child (the presolve
// state stays on sub until sub is freed); when presolve leaves no reduced
// problem, x (sub's columns) is the point its records give; otherwise the
// reduced problem is solved only when it has at most half of problem_nz
// nonzeros, under the deterministic limit of 100000 counter units per
// reduced nonzero (clamped to [5e8, 1e10] units), and its point is mapped
// back to x. *have says whether x holds a point. Returns 0 when presolve
// fails or refuses, else the solve's status.
int beforelpheur_locksub_solve(ZLVENV *child, ZLVLP *sub, int64_t problem_nz, double *x, int *have);

// ---- Before-LP entry --------------------------------------------------------------------
// The root phase's completion hook (BeforeLpHook) and the fields of its
// record the entry reads and writes (RootSetupRecord) are the search's, in
// mip/mipbb_heur_link.h.
struct BeforeLpWorkers;

// The hook's state step: writes the workers' start word (1: the root
// set-up has begun and the workers may take stages; -1: leave) and wakes
// them. Nothing without workers.
void beforelpheur_set_go(BeforeLpWorkers *workers, int32_t value);
// The hook's status step: claims the end for the root set-up when no
// worker has, stopping the workers, and returns the status with which a
// worker ended the solve (0 when none or without workers).
int beforelpheur_take_status(BeforeLpWorkers *workers);
// Claims the completion for the root set-up and stops the worker tasks;
// a later claim changes nothing. 0 or the status of the queue lock.
int beforelpheur_root_done(ZLVENV *env, BeforeLpWorkers *workers);
// Hands the workers' solutions to lp's search state (all of them when a
// worker ended the solve, then *root_ended is 1) and frees the workers.
// The completion status, the first worker's error, or 0.
int beforelpheur_join(ZLVENV *env, ZLVLP *lp, int *root_ended, BeforeLpWorkers **workers);
// The work to charge to a counter at own, whose charges are scaled up by
// shift, so that it ends strictly past maxt: (maxt - own + 1) in counter
// units, rounded up to a whole unit of work. 0 when own is past maxt.
uint64_t beforelpheur_ticks_past(uint64_t own, uint64_t maxt, uint32_t shift);
// Starts up to four worker threads on the stage queue (stage 4 first when
// f1 is set), runs the hook on the calling thread beside them and joins
// them. 0 without starting anything when no thread is free; *hook_called
// is 1 once the hook has run.
int32_t beforelpheur_launch_workers(ZLVENV *env, ZLVLP *orig, ZLVLP *lp, const TimerRecord *timer, int f1,
                                    BeforeLpHook hook, void *record, int *root_ended, int *hook_called);

// Runs the sequential before-LP stages (hidden parameter 2149: -1 none, 1
// none, 2 stage 1, 0 or 3 and above stages 1, 6 and 11) on lp when
// heuristics are on and the problem qualifies, then, when the status is 0,
// the hook. *root_ended (may be null) says that the hook was stopped by a
// finished solve. Returns the stage, stop-test or hook status.
int beforelpheur_entry(ZLVENV *env, ZLVLP *orig, ZLVLP *lp, const TimerRecord *timer, int allow_workers,
                       BeforeLpHook hook, void *record, int *root_ended);

// The launcher: the entry's work up to the hook; *hook_called says
// whether it has called the hook itself.
int beforelpheur_run(ZLVENV *env, ZLVLP *orig, ZLVLP *lp, const TimerRecord *timer, int allow_workers,
                     BeforeLpHook hook, void *record, int *root_ended, int *hook_called);
