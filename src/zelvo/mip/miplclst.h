// Local cut list of a node: pool positions of the cuts valid in its
// subtree with the node-LP row each occupies, renumbered when rows are
// deleted, and its node-file form (little-endian: count, rows, count,
// positions, 8-byte cut-list identity).
#pragma once

#include <cstdint>

#include "zelvo.h"

struct DetClock;

// Positions into a cut pool's cut list (mipcpool.h); this list keeps only
// the identity of the cut list it refers to.
struct CutIndexList {
  int32_t count;
  int32_t capacity;
  int32_t *positions;
  const void *cutlist;  // the pool's cut list; null until linked
};

struct LocalCutList {
  CutIndexList cuts;
  int32_t *rows;
  int32_t row_capacity;
};

int miplclst_new(ZLVENV *env, int32_t capacity, const void *pool, LocalCutList **out);
void miplclst_free(ZLVENV *env, LocalCutList **list);
void miplclst_clear(LocalCutList *list);
int32_t miplclst_count(const LocalCutList *list);
int miplclst_contains(const LocalCutList *list, int32_t position, DetClock *clock);
int miplclst_add(ZLVENV *env, LocalCutList *list, int32_t position, int32_t row);
int miplclst_copy(ZLVENV *env, LocalCutList *dst, const LocalCutList *src);
// The pool position at index k of the list; 1200 when k is out of range.
int miplclst_getcut(const LocalCutList *list, int32_t k, int32_t *position);
void miplclst_rowscan(const LocalCutList *list, int32_t m, int32_t r0, int *more_rows, int *has_cuts,
                      DetClock *clock);
// Row marks are range-checked against nmarks.
void miplclst_renumber(LocalCutList *list, int32_t *marks, int32_t nmarks, int32_t r0, DetClock *clock);
int64_t miplclst_sersize(const LocalCutList *list);
uint8_t *miplclst_write(const LocalCutList *list, uint8_t *cursor, DetClock *clock);
// Null for count 0; a record that does not fit avail, or a negative or
// mismatched count, gives null and 1003. The list must be relinked.
LocalCutList *miplclst_read(ZLVENV *env, const uint8_t **cursor, int64_t avail, int *status);
void miplclst_relink(LocalCutList *list, const void *pool);
