// Loads of Q: from column arrays, from a diagonal, as a copy of another
// problem's Q, and the common installer beneath them.
#pragma once
#include <cstdint>

#include "zelvo.h"

// Replaces Q by the symmetric matrix given column-wise over the structural
// columns (the arrays are only read). Zero values are dropped.
int qpload_copyquad(ZLVENV *env, ZLVLP *lp, const int64_t *beg, const int32_t *cnt,
                    const int32_t *ind, const double *val);
// Replaces Q by the diagonal matrix of the given values.
int qpload_copyqpsep(ZLVENV *env, ZLVLP *lp, const double *diag);
// Gives dst a copy of src's Q; 0 at once when src has none.
int qpload_cloneq(ZLVENV *env, ZLVLP *dst, const ZLVLP *src);
// Sorts each column, tests exact symmetry and installs the arrays (rowind
// and val of nzcap positions). The arrays belong to Q once installed; after
// a failed test they stay the caller's.
int qpload_takeq(ZLVENV *env, ZLVLP *lp, int64_t **beg, int32_t **cnt, int32_t **ind,
                 double **val, int64_t nzcap);
// Installs a caller-allocated diagonal (column-capacity doubles).
int qpload_takesep(ZLVENV *env, ZLVLP *lp, double **diag);
// The installer: takes ownership of whatever it is handed (success or not)
// and clears the caller's pointers. A non-null diagonal selects diagonal form.
int qpload_install(ZLVENV *env, ZLVLP *lp, int64_t **beg, int32_t **cnt, int32_t **ind,
                   double **val, int64_t nzcap, double **diag);
// Frees the Q matrix of the block; the block stays.
void qpload_freeq(ZLVENV *env, ZLVLP *lp);
