// Bound-change lists: entries (column, kind, value) with kind 'L' (new
// lower bound), 'U' (new upper bound) or 'B' (both, a fixing), in user
// units, with their merge and growth rules and the node-file form
// (little-endian: count, indices, kinds, values; 4 + 13 n bytes).
#pragma once

#include <cstdint>

#include "zelvo.h"
#include "zelvo/simplex/strongbr_link.h"  // BoundChangeList

struct DetClock;

BoundChangeList *mipbdchg_new(ZLVENV *env, int *status);
BoundChangeList *mipbdchg_copynew(ZLVENV *env, const BoundChangeList *src, int *status);
void mipbdchg_wrap(BoundChangeList *l, int32_t capacity, int32_t *indices, char *kinds,
                   double *values);
void mipbdchg_initempty(BoundChangeList *l);
void mipbdchg_freearrays(ZLVENV *env, BoundChangeList *l);
void mipbdchg_free(ZLVENV *env, BoundChangeList **l);
void mipbdchg_clear(BoundChangeList *l);
void mipbdchg_arrays(const BoundChangeList *l, int32_t **indices, char **kinds, double **values);
int32_t mipbdchg_capacity(const BoundChangeList *l);
int32_t mipbdchg_count(const BoundChangeList *l);
void mipbdchg_findlu(const BoundChangeList *l, int32_t j, int32_t *lower, int32_t *upper,
                     DetClock *clock);
// 0 or 9012 (memory; the list keeps its count).
int mipbdchg_set(ZLVENV *env, BoundChangeList *l, int32_t j, char kind, char type, double v);
// mipbdchg_set with type 'I' for each of the cnt entries whose column j
// (0 <= j < n) has ctype[j] == only, in order, with the same charges; the
// first failure ends it. With only 0, mipbdchg_set with type ctype[j] for
// every entry.
int mipbdchg_set_typed(ZLVENV *env, BoundChangeList *l, int32_t cnt, const int32_t *idx, const char *kinds,
                       const double *vals, const char *ctype, char only, int32_t n);
int mipbdchg_setfrombounds(ZLVENV *env, BoundChangeList *l, double *lb, double *ub,
                           const char *types, int32_t n);
int mipbdchg_fixzero(ZLVENV *env, BoundChangeList *l, int32_t k, const int32_t *cols);
// 0 or 1001.
int mipbdchg_copy(ZLVENV *env, BoundChangeList *dst, const BoundChangeList *src);
int mipbdchg_reserve(ZLVENV *env, BoundChangeList *l, int32_t n);
void mipbdchg_applybounds(const BoundChangeList *l, double *lb, double *ub, DetClock *clock);
int64_t mipbdchg_sersize(const BoundChangeList *l);
uint8_t *mipbdchg_write(const BoundChangeList *l, uint8_t *cursor);
// Reads one list and advances *cursor; null for count 0 (status 0) or on
// memory failure (status 1001, cursor after the count). avail bounds the
// bytes that may be read: a record that does not fit gives null and 1003.
BoundChangeList *mipbdchg_read(ZLVENV *env, const uint8_t **cursor, int64_t avail, int *status);
