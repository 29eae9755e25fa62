// The node log of a branch-and-cut search: the progress table printed to
// the results channel (node lines, cut lines, new-incumbent lines and the
// periodic elapsed-time summary), the incumbent solution files, and the
// queue that puts the records of all threads of a parallel search into one
// order fixed by deterministic time. Also the text of one line and of a cut
// line; the line formatters take values already in the user's objective
// sense, everything else takes internal (minimisation) values.
#pragma once

#include <cstdint>

#include "zelvo.h"
#include "zelvo/runtime/zlvlock.h"

struct MipSearchState;
struct MipWorkerContext;
struct MipNode;
struct PHeap64;
struct TimerRecord;
struct MtTeam;

// One entry of the progress table, as far as the line format reads it.
struct MipNodeLogRecord {
  uint64_t tick_stamp;
  int32_t thread;
  double objective;
  double best_integer;
  double best_bound;
  double memory_bytes;
  double file_bytes_packed;
  double file_bytes;
  int64_t iterations;
  int32_t counts_as_node;
  int32_t handle_index;
  int64_t node_id;
  int32_t new_incumbent;
  int32_t heuristic;
  int32_t kind;  // 0 solved, 1 infeasible, 2 cut off, 3 not solved
  int32_t cut_type;
  int32_t cut_count;
  int32_t iinf;
  int32_t has_incumbent;
  int32_t has_solution;
  int64_t nodes_left;
  int32_t lp_status;
  int32_t branch_var;  // -1 none
  int64_t parent_id;   // -1 none
  int64_t depth;
  char direction;      // 'N' none
  double *values;
};

// Cut type and count of 30 counters: the sum of the positive counters;
// type -2 when none is positive, the index of the only positive one, -1
// when several are.
void mipnodelog_reduce_cuts(const int32_t *counters, int32_t *type, int32_t *count);

// Formats one node line into buffer (at least 256 bytes plus the name
// room of the detailed columns, 320 bytes in all), without printing.
void mipnodelog_format(ZLVENV *env, const MipNodeLogRecord *rec, ZLVLP *lp, int64_t node, int64_t iterations,
                       int64_t nodes_left, double objective, double bound, double best_integer, int32_t lp_status,
                       int32_t kind, int64_t iinf, int32_t heuristic, int32_t sense, int32_t cut_type,
                       int64_t cut_count, int32_t new_incumbent, int32_t has_incumbent, int32_t counts_as_node,
                       char *buffer, size_t size);
// Formats the line, prints it to the results channel and flushes the
// results and log channels.
void mipnodelog_formatline(ZLVENV *env, const MipNodeLogRecord *rec, ZLVLP *lp, int64_t node, int64_t iterations,
                           int64_t nodes_left, double objective, double bound, double best_integer,
                           int32_t lp_status, int32_t kind, int64_t iinf, int32_t heuristic, int32_t sense,
                           int32_t cut_type, int64_t cut_count, int32_t new_incumbent, int32_t has_incumbent,
                           int32_t counts_as_node);
// The cut line of one cut type (or -1 for several) and count.
void mipnodelog_format_cutline(int32_t cut_type, int64_t cut_count, char *buffer, size_t size);
void mipnodelog_cutline(ZLVENV *env, int32_t cut_type, int64_t cut_count);
// "Found incumbent of value ... after ... sec. (... ticks)".
void mipnodelog_found_incumbent(ZLVENV *env, double seconds, double ticks, int32_t sense, double value);

// ---- The log --------------------------------------------------------------------

// Smallest (tick, thread) over the threads that can still submit records;
// the team's clocks unless a caller installs its own source.
using MipNodeLogMinTickFn = uint64_t (*)(ZLVENV *env, void *data, uint32_t *thread);

// The block shared by every handle of one log.
struct MipNodeLogData {
  ZlvRwLock lock;
  ZLVENV *env;
  ZLVLP *lp;
  MipSearchState *state;
  int32_t handles;  // handles attached; also the reference count
  int64_t nodes_logged;
  int64_t nodes_left;
  double memory_bytes;
  double file_bytes_packed;
  double file_bytes;
  int64_t iterations;
  int64_t files_written;
  int32_t has_incumbent;
  int32_t header_printed;
  double best_integer;  // 1e75 none
  double best_bound;    // -1e75 none
  int32_t pending_cut_type;
  int32_t pending_cut_count;
  MipNodeLogRecord *slots;
  int64_t *free_slots;
  int64_t free_count;
  int64_t capacity;
  PHeap64 *queue;  // slot indices keyed by tick stamp + thread / handles
  uint64_t last_tick;
  int32_t last_thread;
  int64_t lines_printed;
  MipNodeLogMinTickFn min_tick;  // null: the team of the submitting thread
  void *min_tick_data;
};

// One search state's handle on a log: the creator's has index 0, each
// attached one the next index.
struct MipNodeLog {
  MipNodeLogData *log;
  int32_t index;
};

// A log for lp and state; with previous given its interval state (last
// tick, last thread, lines printed) carries over. 0 or 1001; on failure
// *out stays null.
int mipnodelog_create(ZLVENV *env, ZLVLP *lp, MipSearchState *state, MipNodeLog **out, MipNodeLog *previous);
// A further handle on the log of `of`. 0 or 1001.
int mipnodelog_attach(ZLVENV *env, MipNodeLog **out, MipNodeLog *of);
// Frees the handle; the last handle frees the log with every queued record.
void mipnodelog_release(ZLVENV *env, MipNodeLog **handle);

// Fills rec for a node under way (tick stamp and thread now).
void mipnodelog_node_prepare(ZLVENV *env, MipNodeLogRecord *rec, ZLVLP *lp, MipWorkerContext *worker,
                             const MipNode *node, char direction, double objective, int32_t kind, int32_t iinf,
                             int32_t new_incumbent, int32_t heuristic, int32_t counts_as_node);
// Completes a prepared record and submits it. cut_counters: 30 counters or
// null.
int mipnodelog_node_finish(ZLVENV *env, MipNodeLog *handle, MipSearchState *state, ZLVLP *lp,
                           MipWorkerContext *worker, MipNodeLogRecord *rec, double best_bound, double best_integer,
                           int32_t has_incumbent, const int32_t *cut_counters, int64_t nodes_left,
                           int64_t iterations);
// Builds a record from explicit values and submits it; 0 at once in an
// aborted team.
int mipnodelog_node_ext(ZLVENV *env, MipNodeLog *handle, MipSearchState *state, ZLVLP *lp, MipWorkerContext *worker,
                        const MipNode *node, double objective, double best_bound, double best_integer,
                        char direction, int32_t kind, int32_t has_incumbent, const int32_t *cut_counters,
                        int64_t nodes_left, int64_t iterations, int32_t iinf, int32_t new_incumbent,
                        int32_t heuristic, int32_t counts_as_node);
// Submits a new-incumbent record; 0 at once in an aborted team.
int mipnodelog_incumbent(ZLVENV *env, MipNodeLog *handle, MipSearchState *state, MipWorkerContext *worker,
                         ZLVLP *lp, double value, int64_t extra_open, int64_t iterations, int32_t heuristic);
// Submits a cut summary of the 30 counters to the ordered queue.
int mipnodelog_cuts(ZLVENV *env, MipNodeLog *handle, MipSearchState *state, ZLVLP *lp, MipWorkerContext *worker,
                    const int32_t *cut_counters);

// Prints what one record calls for and writes its incumbent file; the
// caller holds the write lock. Frees the record's values.
int mipnodelog_write(ZLVENV *env, MipNodeLogData *log, MipNodeLogRecord *rec, ZLVLP *lp, MipWorkerContext *worker);
// Writes the queued records no thread can precede any more, then rec
// directly or queued. The caller holds the write lock.
int mipnodelog_queue_det(ZLVENV *env, MipNodeLog *handle, MipNodeLogRecord *rec, MipSearchState *state, ZLVLP *lp,
                         MipWorkerContext *worker);
// Writes the queued records that are ready, under the write lock.
int mipnodelog_flush_ready(ZLVENV *env, MipNodeLog *handle, ZLVLP *lp, MipWorkerContext *worker);
// Writes every queued record in order; only one thread may use the log.
int mipnodelog_flush_all(ZLVENV *env, MipNodeLog *handle, ZLVLP *lp, MipWorkerContext *worker);

// Formatted text (cut at 1,023 characters) on the results channel.
int mipnodelog_printf(ZLVENV *env, MipNodeLog *handle, const char *format, ...)
    __attribute__((format(printf, 3, 4)));
// The found-incumbent line with the seconds and ticks of timer.
void mipnodelog_found_incumbent(ZLVENV *env, MipNodeLog *handle, const TimerRecord *timer, int32_t sense,
                                double value);
// Marks a stored incumbent; with restart the header is due again and the
// interval rule starts over, without it count > 0 marks the header printed.
void mipnodelog_set_state(MipNodeLog *handle, ZLVLP *lp, int32_t restart, int64_t count);
// Counters and best values of src into dst.
int mipnodelog_copy_progress(ZLVENV *env, MipNodeLog *dst, MipNodeLog *src);
int mipnodelog_reset(ZLVENV *env, MipNodeLog *handle);
// Orders the records of every handle by the clocks of team's threads (the
// team whose lock the workers of a branch-and-cut team share) instead of
// the team of each submitting thread; null restores that. Called while no
// worker submits.
void mipnodelog_set_ordering_team(MipNodeLog *handle, MtTeam *team);
int64_t mipnodelog_files_written(const MipNodeLog *handle);
// The best incumbent value the log has shown (1e75 none).
double mipnodelog_best_integer(const MipNodeLog *handle);

// ---- The driver's names ---------------------------------------------------------
inline int mipnodelog_new(ZLVENV *env, ZLVLP *lp, MipSearchState *state, MipNodeLog **out, MipNodeLog *model) {
  return mipnodelog_create(env, lp, state, out, model);
}
inline void mipnodelog_free(ZLVENV *env, MipNodeLog **handle) { mipnodelog_release(env, handle); }
inline int mipnodelog_copyfigures(ZLVENV *env, MipNodeLog *dst, MipNodeLog *src) {
  return mipnodelog_copy_progress(env, dst, src);
}
inline void mipnodelog_begin_pass(MipNodeLog *handle, ZLVLP *lp, int32_t restart, int64_t pass) {
  mipnodelog_set_state(handle, lp, restart, pass);
}
// The record of a processed node, and its entry once the node is done.
inline void mipnodelog_record(ZLVENV *env, MipNodeLogRecord *rec, ZLVLP *lp, MipWorkerContext *worker,
                              const MipNode *node, char direction, double objective, int32_t kind, int32_t iinf,
                              int32_t new_incumbent, int32_t heuristic, int32_t counts_as_node) {
  mipnodelog_node_prepare(env, rec, lp, worker, node, direction, objective, kind, iinf, new_incumbent, heuristic,
                          counts_as_node);
}
inline int mipnodelog_entry(ZLVENV *env, MipNodeLog *handle, MipSearchState *state, ZLVLP *lp,
                            MipWorkerContext *worker, MipNodeLogRecord *rec, double best_bound, double best_integer,
                            int32_t has_incumbent, const int32_t *cut_counters, int64_t nodes_left,
                            int64_t iterations) {
  return mipnodelog_node_finish(env, handle, state, lp, worker, rec, best_bound, best_integer, has_incumbent,
                                cut_counters, nodes_left, iterations);
}
// Nodes counted so far, carried across passes.
int64_t mipnodelog_get_total(const MipNodeLog *handle);
// Writes the records still queued when branch and cut ends.
int mipnodelog_flush(ZLVENV *env, MipSearchState *state, ZLVLP *lp, MipWorkerContext *worker);
// The line of a new solution: the incumbent record of the state's log with
// the given objective, open-node addend and iteration count.
int mipnodelog_node(ZLVENV *env, MipNodeLog *handle, MipSearchState *state, MipWorkerContext *worker, ZLVLP *lp,
                    const MipNode *node, double objective, int64_t extra_open, int64_t iterations,
                    int32_t heuristic);
// The cut summary of counts found since the caller's baseline.
int mipnodelog_cutrecord(ZLVENV *env, MipSearchState *state, ZLVLP *lp, MipWorkerContext *worker,
                         const int32_t *cut_counters);
