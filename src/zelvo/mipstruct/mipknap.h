// Knapsack rows: a row rewritten as a.y <= b over binary columns and their
// complements with every coefficient positive (fixed binaries into the
// right-hand side, other columns at their cheapest bound or moved onto a
// partner binary that switches them off), the per-row memo words, and the
// root pass that classifies every row.
#pragma once
#include <cstdint>

#include "zelvo.h"

struct MipSearchState;
struct MipWorkerContext;

// Memo word bits.
inline constexpr uint32_t MIPKNAP_ROW = 0x1;         // the row as stated gives a knapsack
inline constexpr uint32_t MIPKNAP_NEGATED = 0x2;     // the negated row gives one
inline constexpr uint32_t MIPKNAP_ROW_SHORT = 0x10;
inline constexpr uint32_t MIPKNAP_NEGATED_SHORT = 0x20;

// Knapsack output in caller storage (arrays of ncols entries).
struct MipKnapsack {
  int32_t length;      // -1 when the row gives no usable knapsack
  int32_t *columns;
  double *weights;
  int32_t *complemented;
  double rhs;
};

// Relaxes one row (negated when negate) into out; dense: ncols doubles,
// zero on entry and on exit. partner (may be null): per column a binary
// that is zero whenever the column is zero. feastol: the feasibility
// tolerance. new_memo (may be null) receives the memo after strengthening.
void mipknap_relax_row(ZLVENV *env, const int32_t *partner, const char *ctype, const double *lower,
                       const double *upper, int32_t ncols, double rhs, int64_t count, const int32_t *ind,
                       const double *val, int negate, int reject_equal, uint32_t memo, double *dense,
                       MipKnapsack *out, uint32_t *new_memo);
void mipknap_relax_row_nomemo(ZLVENV *env, const int32_t *partner, const char *ctype, const double *lower,
                              const double *upper, int32_t ncols, double rhs, int64_t count, const int32_t *ind,
                              const double *val, int negate, int reject_equal, uint32_t memo, double *dense,
                              MipKnapsack *out);
// The cut generators' loader: relaxes row (entries given), reading the
// memo field of the side (bits 6-8 for sense 'L', else 9-11) of the
// search state's row memo words under its read lock and writing the new
// memo under its write lock. A row outside the memo words uses memo 3 and
// writes nothing.
void mipknap_load_row(ZLVENV *env, MipSearchState *state, const int32_t *partner, const char *ctype,
                      const double *lower, const double *upper, double rhs, int32_t ncols, int32_t row, char sense,
                      int64_t count, const int32_t *ind, const double *val, int negate, int reject_equal,
                      double *dense, MipKnapsack *out);
// Classifies rows into memo words (nrows entries, knapsack bits set, memo
// fields refreshed); short_limit is internal parameter 2083. Scratch of
// ncols entries each; dense zero on entry and on exit. Returns 0.
int mipknap_classify(ZLVENV *env, int32_t nrows, int32_t ncols, const int64_t *beg, const int64_t *end,
                     const int32_t *ind, const double *val, const double *rhs, const char *sense, const char *ctype,
                     const double *lower, const double *upper, const int32_t *partner, int32_t short_limit,
                     uint32_t *memo, int32_t *knapsacks_out, int32_t *short_out, int64_t *short_length_out,
                     int32_t *columns, double *weights, int32_t *complemented, double *dense);
// The same over the search state's rows and bounds into its row memo
// words (allocated when absent). 0 or 1001.
int mipknap_classify_rows(ZLVENV *env, ZLVLP *lp, MipSearchState *state, int32_t *knapsacks_out, int32_t *short_out,
                          int64_t *short_length_out);
