// Aggregation forest: affine equations x_i = scale_i x_parent + shift_i
// between variables, kept consistent through their representatives.
#pragma once
#include <cstdint>

#include "zelvo.h"
#include "zelvo/presolve/preutil.h"  // AggForest

struct IndexQueue;

int mipdbagg_create(ZLVENV *env, AggForest **forest, int32_t tag, int32_t size,
                    int32_t capacity);
int mipdbagg_reserve(ZLVENV *env, AggForest *forest, int32_t capacity);
int mipdbagg_extend(ZLVENV *env, AggForest *forest, int32_t n);
int mipdbagg_copy(ZLVENV *env, AggForest *dst, const AggForest *src);
int32_t mipdbagg_capacity(const AggForest *forest);
int32_t mipdbagg_count(const AggForest *forest);
void mipdbagg_free(ZLVENV *env, AggForest **forest);
// Representative of variable i: x_i = *factor x_root + *offset (with the
// given starting factor and offset applied), shortening the path.
int32_t mipdbagg_find(ZLVENV *env, AggForest *forest, int32_t i, double *factor, double *offset);
// Records x_j = a x_k + b; may fix or cross bounds of a representative.
void mipdbagg_add_relation(ZLVENV *env, AggForest *forest, const char *ctype, int32_t j,
                           int32_t k, double *lb, double a, double b, double *ub,
                           int64_t *binary_changes, int64_t *other_changes, IndexQueue *queue);
void mipdbagg_merge(ZLVENV *env, AggForest *dst, AggForest *src, const char *ctype, double *lb,
                    double *ub, int64_t *binary_changes, int64_t *other_changes);
