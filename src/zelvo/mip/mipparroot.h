// Root processing of a pass: the root cut loop, root propagation and
// restarts, the parallel root workers and the hand-over to branch and cut;
// and the root re-solves and the root cut selection that it calls.
#pragma once

#include <cstdint>

#include "zelvo.h"

struct MipSearchState;
struct MipData;
struct MipWorkerContext;
struct NodeLpOutcome;
struct SosData;
struct DetClock;

struct TimerRecord;

// Root processing of a pass after the root LP: root node processing with
// its cut rounds, the switch-off of cut families for the tree and the final
// root LP. 0 when branch and cut is to follow, else a MIP status or an
// error. lp is the working problem; runrec the driver's run record (may be
// null); *restart_flag becomes 1 when a restart was requested. With a
// thread team the sequence runs as one task on a team of the calling
// thread and the team's spare threads; otherwise, or when the team cannot
// start that task, on the calling thread.
int mipparroot_rootcuts(ZLVENV *env, ZLVLP *user, ZLVLP *lp, MipSearchState *state, MipData *md, void *runrec,
                        int cuts_allowed, int restart_allowed, int *restart_flag, TimerRecord *timer);
// The sequence itself; lock is the thread-team handle of the root task
// (null when it runs directly).
int mipparroot_rootloop(ZLVENV *env, void *lock, ZLVLP *user, ZLVLP *lp, MipSearchState *state, MipData *md,
                        void *runrec, int cuts_allowed, int restart_allowed, int *restart_flag, TimerRecord *timer);
// The task wrapper of the sequence on the thread team: data is the task's
// record of arguments and status; returns 0 (the status is the record's).
int mipparroot_rootloop_task(ZLVENV *env, void *data);
// Default number of auxiliary root threads for algorithm alg: the
// parameter when set, else the team's spare threads by the algorithm, never
// more than the team has beside the calling thread.
int32_t mipparroot_auxthreads(ZLVENV *env, ZLVLP *lp, int32_t alg, int concurrent);
// The bound-progress test of zero-half cuts in the tree after the first
// restart: true (switch them off) when b, the bound the last pass proved,
// is within 1e-4 of z0, the first root LP bound of this pass, when the
// latest root bound z1 moved 1e-4 or less from it, or by at most a tenth
// of the way to b.
bool mipparroot_zerohalf_stalled(double b, double z0, double z1);
// The reduction skip mask of the root's symmetry, component and orbital
// steps: hidden 2200, or hidden 1506 with the basic reductions added when
// the problem has a usable Benders partition.
uint64_t mipparroot_reduction_mask(ZLVENV *env, const ZLVLP *lp);
// The node line of a root that is gone (pruned or solved), at display 2 and
// above, through the search's node log; returns the log's status.
int mipparroot_root_gone_line(ZLVENV *env, ZLVLP *lp, MipSearchState *state, MipWorkerContext *w);
// 1 when the status (113, 114) or lp's status says the solve was aborted.
int mipparroot_is_abort(int status, ZLVENV *env, ZLVLP *lp);
// ---- Workers beside the root ------------------------------------------------
struct ParallelRootRecord;
// Starts the feasibility, root-cut and b&c workers that hidden 2138 and
// the threads allow (lock: the thread team whose ordered lock guards the
// exchange; null for the calling thread's). *out is null when none starts.
int mipparroot_start_workers(ZLVENV *env, void *lock, ZLVLP *user, ZLVLP *lp, int cuts_active,
                             ParallelRootRecord **out);
// Takes in what the workers gave, stops them and frees the record; with a
// run record the stop test follows.
int mipparroot_join_workers(ZLVENV *env, ZLVLP *lp, void *runrec, ParallelRootRecord **record);
// Stops the workers and frees the record without taking anything in.
int mipparroot_abort_workers(ZLVENV *env, ZLVLP *lp, void *runrec, ParallelRootRecord **record);
// Clock counts between two of the master's exchanges (0: every call);
// null record accepted.
void mipparroot_set_master_interval(ParallelRootRecord *record, int64_t interval);
// The master's state against the exchange, then its bounds into the node LP.
int mipparroot_sync_master(ZLVENV *env, ZLVLP *lp, MipSearchState *state, void *runrec, ParallelRootRecord *record);
// The exchange at the end of a root cut round. For the master (worker
// null): what the workers handed over so far, their bounds and cuts in,
// the master's incumbent value and bounds out, bounds into the node LP.
// For a root worker's search on its clone (lp, state, and the worker's
// record as worker): the same under the worker's plan, bounds into the
// clone's node LP.
int mipparroot_sync_workers(ZLVENV *env, ZLVLP *lp, MipSearchState *state, void *runrec, ParallelRootRecord *record,
                            void *worker);
// Process-wide counts of the exchanges around the workers, for tests.
struct MipParRootCounts {
  // The event counts include events after the master's last exchange, as
  // many as the worker raises before it sees its stop; the exchange counts
  // end with that exchange.
  int64_t bc_events;         // incumbent events the b&c worker's hook was called with
  int64_t bc_syncs;          // exchanges the hook made
  int64_t bc_points;         // exchanges of the hook with an incumbent better than the last it shared
  int64_t bc_threads;        // the threads of the last b&c worker started
  int64_t master_points;     // master exchanges that improved its incumbent
  int64_t master_bounds;     // master exchanges that raised its best bound
  int64_t master_cut_pulls;  // master exchanges that brought cuts
  int64_t workers_started;   // workers left running by successful starts
  int64_t start_failures;    // worker tasks the thread team did not start
  int64_t feas_relaxations;  // feasibility relaxations of the feasibility worker that found a relaxed point
  int64_t master_late_syncs;  // master exchanges after the root's cut rounds, the join's included
  int64_t root_tasks;         // root sequences run as a task of the thread team
  int64_t root_task_threads;  // the largest thread count of such a task's team
};
void mipparroot_counts(MipParRootCounts *out);
void mipparroot_counts_reset();
// Counts a root sequence run as a team task on a team of the given threads.
void mipparroot_note_root_task(int64_t threads);
// For tests: threads added to the b&c worker's request, so that its task
// asks for more than the team has free (0 restores the rule).
void mipparroot_test_extra_bc_threads(int32_t extra);
// For tests: the root-cut worker of lp's search (lp->presolved its node
// LP) set up as the start sets it up, its task not started;
// mipparroot_abort_workers frees the record. mipparroot_test_cutworker
// names the worker's child environment, its copy of the working problem
// and the copy's node LP and MIP data.
int mipparroot_test_setup_cutworker(ZLVENV *env, ZLVLP *lp, ParallelRootRecord **out);
void mipparroot_test_cutworker(ParallelRootRecord *record, ZLVENV **child, ZLVLP **clone, ZLVLP **node,
                               MipData **md);
// For tests: the root-cut worker's step before its rounds (the purge of a
// pass after the first) on the set-up worker; 0 or its status.
int mipparroot_test_cutworker_purge(ParallelRootRecord *record);
// A copy of lp in env with its generic-callback registration, reductions
// restricted for lazy constraints. Null with *status on failure.
ZLVLP *mipparroot_clone_problem(ZLVENV *env, ZLVLP *lp, int *status);
// The generic callback's global-progress context for state; 0 or its status.
int mipparroot_progress_callback(ZLVENV *env, MipSearchState *state, ZLVLP *lp, MipSearchState *other);
// A clone of state (mask 15) made without charging ticks, stored in *out
// and, when given, in *target.
int mipparroot_clone_searchstate(ZLVENV *env, ZLVLP *lp, MipSearchState *state, MipSearchState **target,
                                 MipSearchState **out);

// 1 when the fixed and aggregated columns found so far (plus extra) justify
// a restart; two work units per column are charged to ticks.
int mipopt_restart_test(ZLVENV *env, ZLVLP *lp, MipSearchState *state, int early, int64_t extra, int symmetry,
                        DetClock *ticks);
// Switches every cut family at its automatic setting off when the model's
// structure (big-M links of binaries to continuous columns) makes them
// useless. 0 or 1001.
int mipparroot_cut_switchoff_test(ZLVENV *env, ZLVLP *lp, ZLVLP *node, MipSearchState *state);

// Branching-variable selection at the root of lp's search for what it
// leaves in the search state (strong-branching fixings, pseudo-costs): the
// root LP solved again, the selection and set branching run on it, the
// branches dropped. w is the search's worker context; runrec unused.
int mipparroot_root_branching(ZLVENV *env, ZLVLP *lp, MipSearchState *state, MipWorkerContext *w, void *runrec);

// Pending root bound changes of the worker into the global bounds, and the
// global bounds into the root LP, re-solved when they tightened it.
int mipparroot_propagate_root(ZLVENV *env, ZLVLP *lp, MipSearchState *state, MipData *md);

// Solves the root node LP and keeps the root statistics of the search.
int mipbb_rootresolve(ZLVENV *env, ZLVLP *lp, ZLVLP *node, MipSearchState *state, MipData *md,
                      MipWorkerContext *worker, void *runctx, NodeLpOutcome *trouble);
// Re-solves and evaluates the root after a heuristic solution; an
// infeasible or cut-off root gives 101 with an incumbent, else 103.
int mipbb_rootheursolve(ZLVENV *env, ZLVLP *lp, ZLVLP *node, MipSearchState *state, MipData *md,
                        MipWorkerContext *worker, const SosData *sos, const void *indicators, void *runctx,
                        NodeLpOutcome *trouble, const char *ctype, int32_t rows, int32_t *outcome,
                        int stop_code, int reinstall);
// Selects the cuts of a root round in slot 0 of the main pool under the
// limits of the selection level (hidden parameter 2124; -1 off).
int mipbb_rootcutselect(ZLVENV *env, ZLVLP *lp, MipSearchState *state, ZLVLP *node, const double *x,
                        const double *saved_x);

// Count, row, nonzero and density limits and the three thresholds of a
// selection level for a search problem of r rows, n columns and nz
// nonzeros whose propagation data holds m rows and q nonzeros.
struct RootCutLimits {
  int32_t count, rows;
  int64_t nonzeros;
  int32_t density;
  double t1, t2, t3;
};
RootCutLimits mipbb_rootcutlimits(int level, int64_t r, int64_t n, int64_t nz, int64_t m, int64_t q);
