// Run statistics of one pass of a mixed-integer solve: root and tree
// progress counts and the exponential averages of tree growth and the
// per-node sample, with the stall test, worker copies and their merge, and
// the list of the records of a problem.
#pragma once

#include <cstdint>

#include "zelvo.h"
#include "zelvo/runtime/zlvlock.h"

struct MipSearchState;

struct MipRunStats {
  ZlvRwLock lock;
  int32_t columns;
  int32_t rows;
  int64_t root_solves;
  int64_t last_node;
  int64_t open_nodes;
  int64_t open_at_merge;
  int64_t node_mark;
  double root_end_seconds;
  double root_lp_seconds;
  double root_end_ticks;
  double root_lp_ticks;
  double first_value;
  double latest_root_value;
  int64_t latest_root_iterations;
  int64_t first_iterations;
  int32_t root_passes;
  int32_t tree_opened;
  int64_t latest_iterations;
  double latest_node_value;
  double best_checked_value;
  int64_t open_at_latest_node;
  int64_t most_open_nodes;
  int32_t checked;
  int32_t stall_flag;
  int64_t stall_tests;
  int64_t consecutive_stalls;
  int32_t last_test_count;
  double last_growth;
  double last_incumbent;
  double last_node_value;
  int64_t last_test_updates;
  double growth;
  double growth_merge_sum;
  double growth_at_merge;
  double growth_merge_weight;
  double growth_decay;
  double sample;
  double sample_merge_sum;
  double sample_at_merge;
  double sample_merge_weight;
  double sample_decay;
  int32_t checked2;
};

struct MipRunStatsSnapshot {
  int64_t root_solves;
  int32_t root_passes;
  int32_t checked;
  int32_t checked2;
};

struct MipRunList {
  int32_t capacity;
  int32_t count;
  MipRunStats **runs;
};

int mipruns_new(ZLVENV *env, MipRunList **out, int32_t capacity);
// Appends a fresh record for a pass to the problem's run list (made with 8
// slots when the problem has none) and makes it the state's statistics
// record; 0, 1001 (the state is then left without one), 1004 for a problem
// without MIP data, or the lock's status.
int mipruns_add(ZLVENV *env, ZLVLP *lp, MipSearchState *state, int32_t columns, int32_t rows);
// Clears the statistics pointer of the search states of the problem and of
// its node problem, then destroys every record of the problem's run list
// and the list.
void mipruns_free(ZLVENV *env, ZLVLP *lp);
int32_t mipruns_count(const MipRunList *list);
// Summary over the records of a list that have a first value: root solves
// and the root-end times summed, the latest root value and iterations of
// the last such record whose tree opened, the first value, iterations,
// root LP times and sizes of the first record. Each out may be null; the
// result is the first value of the last record examined.
double mipruns_summary(const MipRunList *list, double *latest_root, double *first, double *root_end_seconds,
                       double *root_lp_seconds, double *root_end_ticks, double *root_lp_ticks,
                       int64_t *latest_root_iterations, int64_t *first_iterations, int32_t *last_index,
                       int64_t *root_solves, int32_t *columns, int32_t *rows);

int mipstat_copy(ZLVENV *env, const MipRunStats *rec, MipRunStats **out);
void mipstat_free(ZLVENV *env, MipRunStats **rec);
int mipstat_snapshot_new(ZLVENV *env, const MipRunStats *rec, MipRunStatsSnapshot **out);
void mipstat_snapshot_free(ZLVENV *env, MipRunStatsSnapshot **snap);
int32_t mipstat_snapshot_checked(const MipRunStatsSnapshot *snap);
int mipstat_root_solve(ZLVENV *env, MipRunStats *rec, int64_t iterations, int32_t passes, double value);
int mipstat_node_solved(ZLVENV *env, MipRunStats *rec, int64_t iterations, int64_t node, int64_t open,
                        double sample, double value);
// The root LP readings under the read lock: their count, the root passes,
// the latest root iterations and the first and latest root LP objective;
// 0, 0, 0, 1e75 and 1e75 before any reading. Each out may be null.
int mipstat_get_root(ZLVENV *env, MipRunStats *rec, int64_t *solves, int32_t *passes, int64_t *iterations,
                     double *first, double *latest);
// Kind 0: the root relaxation was solved; kind 1: root processing ended.
void mipstat_set_root_time(MipRunStats *rec, int kind, double seconds, double ticks);
int mipstat_solution_checked(ZLVENV *env, MipRunStats *rec, int64_t iterations, double value);
void mipstat_node_add(ZLVENV *env, MipRunStats *rec, const void *node, int kind);
void mipstat_node_done(ZLVENV *env, MipRunStats *rec, const void *node, int kind);
void mipstat_nodes_removed(ZLVENV *env, MipRunStats *rec, int64_t n);
int64_t mipstat_open_nodes(ZLVENV *env, MipRunStats *rec);
// The node mark: a processed-node count stored when the search became
// mostly fixed; 0 while unset or without a record.
int64_t mipstat_read_count(ZLVENV *env, MipRunStats *rec);
void mipstat_set_mark(ZLVENV *env, MipRunStats *rec, int64_t n);
// Solutions checked against the original model (-1 without a record).
int32_t mipstat_checked_count(ZLVENV *env, MipRunStats *rec);
// The tree readings while a node was recorded, zeros before. Each out may
// be null.
int mipstat_get_progress(ZLVENV *env, MipRunStats *rec, int64_t *latest_iterations, int64_t *last_node,
                         int64_t *open_at_latest, int64_t *most_open, int32_t *checked, double *latest_node_value,
                         double *best_checked_value);
double mipstat_growth(ZLVENV *env, MipRunStats *rec);
double mipstat_sample_average(ZLVENV *env, MipRunStats *rec);
void mipstat_set_window(ZLVENV *env, MipRunStats *rec, int64_t n);
// 1 asks the caller to stop the search as stalled.
int mipstat_stall_test(ZLVENV *env, MipRunStats *rec, int32_t count, int64_t updates, double bound,
                       double incumbent);
void mipstat_merge(MipRunStats *master, MipRunStats *worker, MipRunStatsSnapshot *snap, int32_t workers);
