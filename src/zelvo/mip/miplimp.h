// Local implication lists: implications waiting to enter a node LP as
// implied-bound rows, the ones a node LP holds with their rows, the
// node-file form (little-endian: count, positions, values, rows) and the
// reconciliation of two lists when a worker switches nodes.
#pragma once

#include <cstdint>

#include "zelvo.h"

struct MipWorkerContext;
struct MipSearchState;

struct PendingImplicationList {
  int32_t count;
  int32_t capacity;
  int64_t *positions;
  double *values;
};

struct LocalImplicationList {
  int32_t count;
  int32_t capacity;
  int64_t *positions;
  double *values;
  int32_t *rows;
};

int miplimp_pending_new(ZLVENV *env, PendingImplicationList **out);
void miplimp_pending_free(ZLVENV *env, PendingImplicationList **list);
void miplimp_pending_clear(PendingImplicationList *list);
int32_t miplimp_pending_count(const PendingImplicationList *list);
// 0 or 9012 (the list is then empty).
int miplimp_pending_add(ZLVENV *env, PendingImplicationList *list, int64_t position, double value);

int miplimp_new(ZLVENV *env, LocalImplicationList **out);
void miplimp_free(ZLVENV *env, LocalImplicationList **list);
int32_t miplimp_count(const LocalImplicationList *list);
int miplimp_reserve(ZLVENV *env, LocalImplicationList *list, int32_t n);
int miplimp_reserve_all(ZLVENV *env, LocalImplicationList *list, int32_t n);
int miplimp_copy(ZLVENV *env, LocalImplicationList *dst, const LocalImplicationList *src);
int64_t miplimp_sersize(const LocalImplicationList *list);
uint8_t *miplimp_write(const LocalImplicationList *list, uint8_t *cursor);
// Null for count 0; a record that does not fit avail, or a negative count,
// gives null and 1003.
LocalImplicationList *miplimp_read(ZLVENV *env, const uint8_t **cursor, int64_t avail, int *status);
// Frees a worker's implication position map.
void miplimp_free_posmap(ZLVENV *env, void **map);
// Adding pending implications to a node LP as implied-bound rows (sense
// 'L', from the search state's implication table and row-wise copy):
// _local adds pending entries index[0..k-1] and records each added row in
// the worker's local list, the other adds every pending entry and records
// nothing. An entry whose implication was deleted since gives no row;
// indices outside the pending list, or positions outside the table, answer
// error 1200. A failing row addition stops with the rows added so far
// recorded; running out of memory for a row answers 1001.
int miplimp_addrows_local(ZLVENV *env, ZLVLP *problem, MipSearchState *state, ZLVLP *node_lp,
                          MipWorkerContext *ctx, const PendingImplicationList *pending, int32_t k,
                          const int32_t *index);
int miplimp_addrows(ZLVENV *env, ZLVLP *problem, MipSearchState *state, ZLVLP *node_lp, MipWorkerContext *ctx,
                    const PendingImplicationList *pending);
// Compares the worker's current list with target: entries to add (indices
// into target) and LP rows to delete (marks[row] = 1, rows range-checked
// against nmarks). Compare mode (nonzero) keeps a current entry that the
// target weakens by less than 5% of its distance from the implication
// table's bound, and entries the target lacks; it needs the state's table
// (1004 without one or for a position beyond it). 0, 1001, 1003 or 1004.
int miplimp_reconcile(ZLVENV *env, MipSearchState *state, MipWorkerContext *ctx,
                      const LocalImplicationList *target, int32_t *nadd, int32_t *add_index,
                      int32_t *nremoved, int32_t *row_marks, int32_t nmarks, int32_t *position_out,
                      int compare_mode);
// Local implied bounds worth adding at the node: per non-binary column
// with an open node range and per direction, the strongest implication at
// the worker's point (row slacks computed once) counts when the point
// violates its bound by more than 0.01 and its gain over the node bound is
// positive, below 1e6 and below 0.75 of its gain over the global bound
// tightened by the worker's current implied-bound rows. The node bounds are
// the node LP's column bounds. 0 (count 0 without a table, a point or a
// usable node LP), 1001, or 1004 for a missing argument.
int miplimp_count_candidates(ZLVENV *env, ZLVLP *node_lp, const MipSearchState *state, const MipWorkerContext *ctx,
                             int32_t *count);
