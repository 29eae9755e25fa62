// Integer infeasibility of an LP solution: the fractional integer columns,
// violated special ordered sets and indicator constraints, counted or
// collected into the worker context, and the row slacks of a point.
//
// All routines share one fractionality test: a 'B' or 'I' column with
// value v (user units) has f = v - floor(v + t), t = max(2^-51, tolerance),
// and is integral when f <= t; an 'I' column is also integral when
// f <= (|v| + 1) * 2^-51. With the bounds flag set, a fractional column
// outside its current bounds is not counted. With a simplex solution the
// basic columns are examined by basis position (candidate indices are
// basis positions); otherwise every column of the solution record's primal
// values (candidate indices are column indices).
#pragma once

#include <cstdint>

#include "zelvo.h"

struct MipRunContext;
struct MipWorkerContext;
struct SosData;
struct IndicatorSet;

// Fractional columns, violated SOS sets and, when there are none of either,
// violated indicator constraints, at tolerance tol. Without a basis the
// total stored by the last collection in the run context's worker.
void mipbb_count_intinfeas(ZLVENV *env, ZLVLP *lp, const MipRunContext *run, const char *ctype,
                           const SosData *sos, const IndicatorSet *ind, double tol, int bounds,
                           int32_t *count);
// Fills the worker's infeasibility counts and sum and, when it has them,
// its candidate arrays (fractional columns first, then indicator columns),
// at the worker's integrality tolerance.
void mipbb_collect_intinfeas(ZLVENV *env, ZLVLP *lp, MipWorkerContext *w, const char *ctype,
                             const SosData *sos, const IndicatorSet *ind, int bounds);
// Count and sum of min(f, 1 - f) of the fractional columns; with index
// (and value) arrays given, each fractional column's index and f. Returns
// the count.
int32_t mipbb_fractionals(ZLVENV *env, const ZLVLP *lp, const char *ctype, int bounds, int32_t *count,
                          double *sum, double tol, int32_t *index, double *value);
// The same count and sum at the point x (user units, one value per column
// of lp) instead of lp's solution; bound noise is read at lp's bounds.
int32_t mipbb_point_fractionals(ZLVENV *env, const ZLVLP *lp, const char *ctype, const double *x, double tol,
                                int32_t *count, double *sum);
// A new array of the row slacks of x (n values, user units): rhs - Ax for
// 'E', 'G' and 'L' rows, Ax - rhs for ranged rows. The caller frees it with
// zlvsys_free. 0, or 1001 with *out null.
int mip_rowactivity(ZLVENV *env, const ZLVLP *lp, const double *x, double **out);
