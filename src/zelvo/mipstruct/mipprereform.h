// Reformulations of the mixed-integer presolve that add columns: special
// ordered sets replaced by logarithmically many code binaries with big-M
// rows, and covering knapsack rows replaced by one binary per minimal
// pattern of counts per weight group. Each leaves a record through which
// an original point is crushed into the new columns.
#pragma once
#include <cstdint>

#include "zelvo.h"

struct PresolveState;
struct AuxReductionRecord;

// ---- SOS logarithmic reformulation (mipprereform_sos.cpp) -------------------
// The t-th of the 2^K codes of K bits in which consecutive codes differ in
// one bit (K = 1: 0, 1; K + 1: twice the K codes in reverse order, then
// twice the K codes plus one). 1 <= K <= 15.
int32_t mipprereform_gray_code(int32_t K, int32_t t);

// Replaces sets of at most lim1 (type 1) or lim2 (type 2) members whose
// members' bounds lie within [-c, c] (c1, c2 by type) by K code binaries
// and 4K rows; the sets are dropped from the state. A member beyond c but
// within [-d, d] (d1, d2 by type; negative: none) gets an indicator binary
// that stands for it in the rows, with the indicator constraint "binary at
// 0 forces the member to 0". 0, 1001 or a service's status.
int mipprereform_sos(ZLVENV *env, PresolveState *ps, int32_t lim1, int32_t lim2, double c1,
                     double d1, double c2, double d2);

// Scan of one set (members, weights: its cnt stored members). Kept members
// go to out_members (with weights; null arrays: count only) and their
// bounds as taken to out_lb, out_ub; *type may turn from '2' into '1' (three
// kept members). A member with an indicator (ind_map, per column, -1 none)
// is taken in [0, 1]; with next_ordinal given, a member beyond c within d
// gets the next ordinal (ind_map, ind_list) and a refused set gives its
// ordinals back. Returns the kept count when it exceeds the type number
// (at most 32768 for type 2), else -1.
int32_t mipprereform_sos_scan(const PresolveState *ps, const int32_t *members, const double *weights,
                              int64_t cnt, double c, char *type, int32_t *out_members,
                              double *out_weights, double *out_lb, double *out_ub,
                              double *pair_min, double *pair_max, double d = -1.0, int32_t *ind_map = nullptr,
                              int32_t *ind_list = nullptr, int32_t *next_ordinal = nullptr);
// Where the reformulation appends: the next new column and row, the next
// free row-wise entry slot and the work counted so far.
struct SosBuildCounters {
  int32_t next_col;
  int32_t next_row;
  int64_t free_at;
  uint64_t work;
};
int mipprereform_sos_build(ZLVENV *env, PresolveState *ps, SosBuildCounters *run, int32_t *mem, const double *lbs,
                           double pmax, double pmin, const double *ubs, char type, int32_t n, int32_t K,
                           int32_t *cols, double *vals, const int32_t *ind_map, int32_t *mark, int32_t m0);

// One row of bit i, value v and side a (+1 upper bounds, -1 lower bounds)
// for the n kept members: sum(a x_j) - M z_i <= 0 (v = 1) or
// sum(a x_j) + M z_i <= M (v = 0) over the members whose code (type 1:
// position; type 2: the codes of the adjacent segments) has bit i = v and
// a x bound > 1e-10. Entries go to cols/vals (room for n + 1); returns M
// and the entry count in *len.
double mipprereform_sos_bit_row(int32_t n, const int32_t *members, char type, const double *bound,
                                int32_t a, double cap, int32_t K, int32_t code_col, int32_t i, int32_t v,
                                int32_t *cols, double *vals, int32_t *len, double *rhs);

// Sets the record's code binaries (and indicator binaries) from the member
// values of x (a point over the state's columns, new columns included).
int mipprereform_sos_crush(ZLVENV *env, const AuxReductionRecord *r, double *x, int32_t n);

// ---- Knapsack cover patterns (mipprereform.cpp) ------------------------------
// Enumeration of the patterns of one row.
struct PatternEnum {
  int32_t groups;        // Y
  uint8_t *counts;       // current count per group
  const int32_t *weights;
  const int32_t *sizes;
  int32_t steps;
  int32_t patterns;      // -1 once given up
  int32_t max_patterns;
  uint8_t *store;        // Y bytes per pattern
  int32_t worst_rest;    // largest final remainder (at most 0)
};
// Patterns from group position p on that cover requirement.
void mipprereform_enum_patterns(PatternEnum *e, int32_t requirement, int32_t p);

// Replaces covering rows sum(w_j x_j) >= max w_j over binaries by pattern
// binaries, one row per weight group and a choice row. Works on
// lp->presolve. 0, 1001 or a service's status.
int mipprereform_knapsack_patterns(ZLVENV *env, ZLVLP *lp);

// Sets the record's pattern binaries from the row's column values in x.
int mipprereform_pattern_crush(ZLVENV *env, const AuxReductionRecord *r, double *x, int32_t n);
