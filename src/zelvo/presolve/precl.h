// Sparse matrix transpose between the two orientations of a matrix.
#pragma once
#include <cstdint>

#include "zelvo.h"

struct DetClock;

// Builds the target orientation (packed, each line's entries in ascending
// order of source line) from n_s source lines held by begin and end
// positions. Target counts, when given, become end - begin except negative
// ones (removed lines); count_copy, when given, receives the counts.
void precl_transpose(int32_t n_s, int32_t n_t, const int64_t *src_begin, const int64_t *src_end,
                     const int32_t *src_index, const double *src_value, int32_t *tgt_counts,
                     int64_t *tgt_begin, int64_t *tgt_end, int32_t *count_copy,
                     int32_t *tgt_index, double *tgt_value, DetClock *clock);

struct CliqueTable;

// Clique presolve of the problem's presolve state: set-packing and
// set-partitioning rows over binary columns become cliques, which are
// extended and whose implied fixings are applied; every clique row is then
// written from its clique. 0, 1001, 1117 (a binary column proved
// infeasible), 1012 (the rebuilt matrix would overflow) or a called
// operation's status.
int precl_presolve(ZLVENV *env, ZLVLP *lp);
// The steps after the table is built: row_clique gives each row's slot (-1
// none), lower and upper are copies of the state's bounds that the
// extension tightens.
int precl_apply_cliques(ZLVENV *env, ZLVLP *lp, CliqueTable *table, int32_t *row_clique,
                        double *lower, double *upper, double ratio);
