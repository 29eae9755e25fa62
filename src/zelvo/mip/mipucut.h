// User cuts of a problem: rows the cut loop may add to node LPs, kept in a
// row table (miplazy.h) of the problem's LP data. Changing them leaves the
// problem's derived data alone.
#pragma once

#include <cstdint>

#include "zelvo.h"

// Appends rows with the checks of the lazy-constraint add (1215 for 'R').
int mipucut_add(ZLVENV *env, ZLVLP *lp, int32_t rows, int64_t nnz, const double *rhs,
                const char *sense, const int64_t *begin, const int32_t *index, const double *value,
                const char *const *names);
// Counts and pointers to the table's own arrays (null outputs skipped).
int mipucut_get(ZLVENV *env, const ZLVLP *lp, int32_t *rows, int64_t *nnz, const double **rhs,
                const char **sense, const int64_t **begin, const int32_t **index,
                const double **value);
int32_t mipucut_count(const ZLVLP *lp);
int32_t mipucut_get_count_checked(ZLVENV *env, ZLVLP *lp);
int mipucut_get_name(ZLVENV *env, ZLVLP *lp, char *buf, int64_t size, int64_t *surplus, int32_t i);
int mipucut_get_names(ZLVENV *env, ZLVLP *lp, char **names, char *store, int64_t size,
                      int64_t *surplus, int32_t begin, int32_t end);
bool mipucut_has_names(const ZLVLP *lp);
void mipucut_free(ZLVENV *env, ZLVLP *lp);
