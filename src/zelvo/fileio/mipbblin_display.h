// Display of the general constraints in LP-file form: the indicator and
// piecewise-linear listings and the writers of their rows and terms.
#pragma once
#include <cstdint>

#include "zelvo.h"

struct GcIndexList;
struct GcLinExpr;
struct GcLinRow;
struct LpLineBuffer;

int mipbblin_display_indicators(ZLVENV *env, ZLVLP *lp, ZLVCHNL *channel, int32_t begin,
                                int32_t end, const char *pattern);
int mipbblin_display_pwl(ZLVENV *env, ZLVLP *lp, ZLVCHNL *channel, const char *title,
                         int32_t begin, int32_t end, const int32_t *flags, const char *pattern);
int mipbblin_row_write(const GcLinRow *row, ZLVENV *env, ZLVLP *lp, LpLineBuffer *buffer,
                       const char *const *colnames);
int mipbblin_vec_write(const GcLinExpr *form, ZLVENV *env, ZLVLP *lp, LpLineBuffer *buffer,
                       const char *const *colnames);
int mipbblin_ivec_write_names(const GcIndexList *list, ZLVENV *env, ZLVLP *lp,
                              LpLineBuffer *buffer, const char *const *colnames);
