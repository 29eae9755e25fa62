// The automatic choice whether the products of a mixed-integer problem's
// quadratic objective are linearised: 21 features of the problem and its
// objective, a support-vector regression whose value is a 22nd feature,
// and a support-vector classifier over all 22 whose sign decides.
#pragma once
#include <cstdint>

#include "zelvo.h"

// x[i] = (x[i] - mean[i]) / scale[i] for i < k.
void clfpred_scale(int32_t k, double *x, const double *mean, const double *scale);
// intercept + sum over the s support vectors v (k coordinates each,
// row-major) of coef(v) exp(-gamma |x - v|^2).
double clfpred_svr(int32_t k, int32_t s, const double *x, const double *supvec, const double *coef,
                   double intercept, double gamma);
// 1 when the sum of clfpred_svr is strictly positive, else 0.
int32_t clfpred_svc(int32_t k, int32_t s, const double *x, const double *supvec, const double *coef,
                    double intercept, double gamma);

// The features of lp (unscaled, with a quadratic objective) and of its
// presolved form presolved (features 17 to 20; lp itself stands for it
// when presolved is null) into f[0..21], feature 21 the regression's
// value; *shortcut receives 1 when the decision is 1 without the models
// (no columns in either, a diagonal Q, a column growth of exactly 1).
int clfmiqplin_features(ZLVENV *env, const ZLVLP *lp, const ZLVLP *presolved, double f[22], int *shortcut);

// *decision: 1 keep the linearisation of lp's presolve presolved (null:
// lp stands for it), 0 do not. 0, or a status other than 1001 of the
// factorisation (with decision 1); lack of memory gives decision 1 and 0.
int clfmiqplin_predict(ZLVENV *env, const ZLVLP *lp, const ZLVLP *presolved, int32_t *decision);
