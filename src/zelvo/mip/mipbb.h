// Branch-and-cut tree search of one driver pass: the phase entry with the
// soft tree-memory limit, the team driver that runs the workers and folds
// their results back into the master search state, the worker loop, node
// processing with dive control, node loading into the node LP and the
// in-tree schedule of special heuristics.
#pragma once

#include <pthread.h>

#include <cstdint>

#include "zelvo.h"
#include "zelvo/mip/mipbbeval.h"
#include "zelvo/runtime/zlvlock.h"

struct MipNode;
struct MipSearchState;
struct MipWorkerContext;
struct MipData;
struct BranchRecord;
struct SosData;
struct KappaStats;
struct MtTeam;

// Dive limits of one call of node processing.
struct MipBcBatch {
  int64_t gather_limit;
  int64_t dive_node_limit;   // -1 none
  int64_t open_node_limit;   // -1 none
  uint64_t tick_budget;      // all ones none
  int64_t dive_count_limit;  // -1 none
  int64_t dive_count_at_test;
  double incumbent_at_start;
  double priority_bound;     // 1e75 none
};

struct MipBcShared;
struct MipBcIdleGate;

// One worker of the team.
struct MipBcMonitor {
  ZLVENV *env;               // master environment
  ZLVLP *user;               // optimised problem
  ZLVLP *lp;                 // searched problem
  MipSearchState *master;
  int *stop_flag;            // shared by all monitors
  int32_t thread;
  int32_t threads;
  ZLVENV *worker_env;
  ZLVLP *node_lp;
  MipData *mipdata;
  MipWorkerContext *worker;
  MipSearchState *search;    // the master's with one thread
  int *abort_flag;
  int own_abort;
  int32_t asynchronous;
  MipNode *held;             // in: node to resume; out: node being processed at the stop
  int *failure_flag;
  int final_status;
  double sync_time;
  double wait_time;
  MipBcShared *shared;       // null with one thread
  MipBcIdleGate *gate;       // null with one thread
  uint64_t final_ticks;      // the worker's tick count when it ended
  int32_t special_taken;     // special flags of the ticket taken at the last synchronisation
  int64_t special_runs;      // special heuristics this worker ran
  MtTeam *team;              // the calling thread's team, whose lock the workers share
  // Node-bound scratch: one block holding a lower- and an upper-bound
  // array, each of max(node LP columns, columns + row slacks) entries;
  // allocated by a worker of a team at its set-up, freed by the driver.
  void *scratch;
  double *node_lb;
  double *node_ub;
};

// The team's shared record: per-worker published figures, the idle count,
// the gather buffer of the node batches and the work totals that size
// them. Changed only under the team lock; the set-up lock is its own.
struct MipBcShared {
  ZlvRwLock setup;           // held for writing by each worker's set-up
  int32_t setup_ready;
  pthread_mutex_t mutex;     // locked by the driver from set-up to the record's release
  int32_t mutex_state;       // 1 initialised, 2 locked
  int status;                // errors found while gathering batches
  int32_t threads;
  MipSearchState *master;
  int64_t *pending;          // per worker: nodes in its store and holder
  double *membytes;          // per worker: bytes its store holds
  MipSearchState **states;   // per worker: its search state
  int64_t *granted;          // per worker: nodes of its dive under a node limit
  int32_t idle;              // workers waiting for work
  int64_t gathered;
  int64_t capacity;
  MipNode **buffer;
  int64_t nodes_done;        // node work of all batches
  int64_t ticks_done;        // ticks of all batches
  uint64_t horizon;          // tick count up to which batches were granted
  int32_t logged_cuts[30];   // the master's cut counts by type the node log last reported
};

// Where workers without work sleep until another worker wakes them.
struct MipBcIdleGate {
  int32_t waiting;
  int32_t threads;
  int32_t wake;
  pthread_mutex_t mutex;
  pthread_cond_t cond;
  uint64_t published;        // the waker's tick count
};

// Phase entry: runs the team under the soft tree-memory limit (hidden
// parameter 2158). resume: the node to resume first (owned by the search;
// a node left there on return is the caller's). 0, a MIP stop status or
// an error.
int mipbb_run(ZLVENV *env, ZLVLP *user, ZLVLP *lp, MipNode **resume);
// The team driver.
int mipbb_branchandcut(ZLVENV *env, ZLVLP *user, ZLVLP *lp, MipNode **resume);
// The body of one worker; its result is in the monitor.
void mipbb_worker(ZLVENV *env, MipBcMonitor *monitor);

int mipbb_stop_requested(const MipBcMonitor *m);
void mipbb_request_stop(MipBcMonitor *m);
void mipbb_flag_failure(MipBcMonitor *m);

// Dives from the holder's current child until the dive rules end it, the
// holder and the store are empty, a stop is found or an error occurs.
// 0 (continue), a MIP stop status, or an error.
int mipbb_processnode(MipBcMonitor *m, MipBcBatch *batch, MipChildHolder *holder, BranchRecord **records,
                      int32_t *record_count);
// Turns the node LP into the LP of node: the previous node's bound changes
// are undone against the search state's global bounds, the local cut and
// local implication rows the node does not share are deleted and its own
// added, its basis is moved to the rows' present places, and the node's
// changes that still tighten the global bounds are applied. *crossed (when
// given) is 1 when a change of the node lies outside the global bounds (the
// node is then empty and no bound of it is applied). With node null the
// global bounds are restored and every local row goes. 0 or an error.
int mipbb_loadnode(ZLVENV *env, ZLVLP *lp, MipSearchState *state, ZLVLP *node_lp, MipData *mipdata,
                   const char *ctype, MipNode *node, int *crossed);
// Rewrites a per-row array of old_rows entries after rows were deleted and
// added: entry o moves to row map[o] (-1 gone), the other of new_rows rows
// take the kind's default. Kinds: 0 statuses (int32, basic), 1 row values
// (rhs, negated for 'G' rows), 2 norms (2.0).
void mipbb_remap_rowdata(int kind, void *array, const int32_t *map, int32_t old_rows, int32_t new_rows,
                         const char *sense, const double *rhs);
// Benchmark switch and count: whether node loading moves a stored basis to
// its rows' present places (on by default; off, the statuses stay in the
// packed order and rows past it are basic), and how many loads did.
void mipbb_set_row_remap(bool on);
int64_t mipbb_row_remaps();
// The child holder's node in a slot, taken out.
MipNode *mipbb_holder_take(MipChildHolder *h, int32_t slot);
// Whether a child of that bound leaves under the cutoff: its bound reaches
// the cutoff, or the cutoff is at or below the global lower bound.
bool mipbb_child_pruned(const MipSearchState *state, const MipNode *n, double cutoff);
// Removes every child that mipbb_child_pruned says leaves.
void mipbb_prune_children(ZLVENV *env, MipChildHolder *h, MipSearchState *state, double cutoff);
// Tree bound of the search with a holder: incumbent, store and children.
double mipbb_searchbound(ZLVENV *env, MipSearchState *state, const MipChildHolder *h);
// The stop test of the search with the solution-exists twins of the
// termination statuses. extra: tree bytes in memory. 0, -5 or a MIP
// status.
int mipbb_tree_stop(ZLVENV *env, ZLVLP *lp, MipSearchState *state, double extra);
// The integral LP point x (n columns, objective in minimisation form)
// offered to the search state's incumbent store.
int mipbb_offer_incumbent(ZLVENV *env, ZLVLP *lp, MipSearchState *state, double objective, const double *x,
                          int32_t n);
// The branching of a fractional node by the selection rules: records and
// their count (0 when no candidate is left), and the selection's estimate
// change when asked. The selection reads the worker context through the LP
// it branches on; an LP whose block has none is lent w for the call.
// *discard (may be null) becomes 1 when the branching found the node empty.
int mipbb_select_branching(ZLVENV *env, MipSearchState *state, ZLVLP *node_lp, MipWorkerContext *w,
                           const char *ctype, const SosData *sos, const MipNode *node, BranchRecord **records,
                           int32_t *count, int32_t *nrec, void *runctx = nullptr, double *estimate = nullptr,
                           int32_t *discard = nullptr);
// Advances the worker's two node-numbering counters over nodes it
// processed: the first by the node stride each, the second by one each.
void mipbb_count_processed(MipWorkerContext *w, int64_t nodes);
// The two provenance values a solution found in the tree carries: the
// worker's node-numbering counters, the first at least 0 (a worker i > 0
// starts below the master's count, and a negative first value marks an
// empty record). Both 0 without a worker.
int64_t mipbb_stamp_a(const MipWorkerContext *w);
int64_t mipbb_stamp_b(const MipWorkerContext *w);
// The search on a team of n asynchronous workers, each with its own node
// LP, worker context, search state and node store; they meet the master
// search state under the team lock. 0, a MIP stop status or an error.
int mipbb_team_search(ZLVENV *env, ZLVLP *user, ZLVLP *lp, MipNode **resume, int32_t n);
// Test hook: the start of team worker k (-1: none) fails as if the thread
// team had no thread for it.
void mipbb_team_fail_start(int32_t k);
// After a search that ended without an error or a restart, the legacy
// callbacks' progress context once more; 114 (or its twin) when it asks to
// stop, else status.
int mipbb_final_progress(ZLVENV *env, ZLVLP *user, ZLVLP *lp, int status);
// Merges a worker's search state into the master's: incumbents, pools,
// counters and heuristic statistics, condition statistics (against
// kappa_mark, the worker's at the previous merge, updated), pseudo-costs,
// global bounds, trouble record and node numbering.
// snapshot: the worker's statistics snapshot (the totals at its previous
// merge, updated; null merges no counters); cut_marks: the worker's
// cut-pool type counts at the previous merge (updated).
struct MipStatsSnapshot;
struct MipCutMarks {
  int32_t pool_types[30];
};
int mipbb_merge_worker(MipBcMonitor *m, MipStatsSnapshot *snapshot, KappaStats *kappa_mark = nullptr,
                       MipCutMarks *cut_marks = nullptr);
// Merges the worker's node statistics record into the master's: what it
// gained since snapshot (updated), under the master record's write lock.
// Nothing on a team of one (the worker's record is the master's) or
// without a snapshot.
struct MipRunStatsSnapshot;
void mipbb_merge_stats(MipBcMonitor *m, MipRunStatsSnapshot *snapshot);
// Exchanges best bounds between the worker's and the master's trackers;
// holder null or the worker's children.
void mipbb_sync_bounds(MipBcMonitor *m, const MipChildHolder *holder);
// Wakes the workers waiting at the idle gate, handing them the caller's
// tick count (team member clock of env).
void mipbb_det_barrier(MipBcIdleGate *gate, ZLVENV *env);
// Frees the shared record with its per-worker arrays (one block starting
// at the pending counts) and its gather buffer; clears the pointer.
void mipbb_free_shared(ZLVENV *env, MipBcShared **shared);
// Adds to the shared idle count; a null record is ignored.
void mipbb_count_add(MipBcShared *shared, int32_t amount);
// Moves every open node of the worker's store into the master's store.
int mipbb_return_nodes(ZLVENV *env, MipSearchState *master, MipSearchState *worker);
// The batch of a worker's next dive: limits sized from the shared work
// totals, nodes gathered from its store and the master's and shared out
// so that every worker gets its deterministic share.
// special: the flags of the worker's ticket; with any set the worker keeps
// only the node it dives into (or the master's best one).
int mipbb_run_batch(ZLVENV *env, MipBcShared *shared, MipBcBatch *batch, MipChildHolder *holder,
                    MipSearchState *worker, int32_t thread, double *tree_bytes, int32_t special = 0);
// ---- In-tree schedule ----
// What one decision of the schedule did.
inline constexpr int MIPSCHED_NONE = 0;     // not due, disabled or special heuristics in flight
inline constexpr int MIPSCHED_MOVED = 1;    // the next check moved
inline constexpr int MIPSCHED_TICKETS = 2;  // special flags handed out with tickets
inline constexpr int MIPSCHED_RESTART = 3;  // a restart was decided: the phase ends with 201
struct MipSchedDecision {
  int outcome;
  int32_t reason;   // restart reason
  int32_t flags;    // special flags handed out
  int32_t tickets;  // their ticket count
};
// Worker-context values that node modes change, kept for their restore.
struct MipNodeModes {
  int64_t rins_freq, hidden2089, hidden2090;
  double backtrack;
  bool applied;
};
// Whether the schedule's check is due at the search state's node count.
bool mipbb_schedule_due(const MipSearchState *s);
// Node state from the node LP's status: 1 (infeasible) for status 3, 2
// (cut off) for status 12; any other status leaves *state as it is.
void mipbb_lpstatus_state(const ZLVLP *node_lp, int32_t *state);
// Summary of a held node: depth, estimate base (at least 0), bound, LP
// objective plus estimate; -1, 0, 0, 0 without a node.
void mipbb_node_summary(const MipNode *node, double out[4]);
// One decision on the master search state M by a worker with context w
// and children holder (null: none) on a team of threads. Called under
// the team lock with no special heuristic in flight.
MipSchedDecision mipbb_schedule_decide(ZLVENV *env, ZLVLP *lp, MipSearchState *M, const MipWorkerContext *w,
                                       const MipChildHolder *holder, int32_t threads);
// A worker that took a ticket at its previous synchronisation gives it
// back; the last one folds the flags into the done flags.
void mipbb_special_release(MipSearchState *M, int32_t *taken);
// Takes a ticket when the master has one left: *taken gets the flags;
// returns the worker's next action (2 for flag 0x10) or -1.
int mipbb_special_take(MipSearchState *M, int32_t *taken);
void mipbb_node_modes_apply(MipWorkerContext *w, int32_t flags, MipNodeModes *saved);
void mipbb_node_modes_restore(MipWorkerContext *w, const MipNodeModes *saved);
// Runs the special heuristic of an action on the worker's records (action
// 2: the feasibility sub-MIP task; 0 for any other).
int mipbb_special_run(MipBcMonitor *m, int action);
// The solution-exists twin of a stop status when the store holds a
// solution (108 -> 107, 132 -> 131, 114 -> 113, 106 -> 105, 112 -> 111,
// 204 -> 203).
int mipbb_stop_twin(const MipSearchState *state, int status);
