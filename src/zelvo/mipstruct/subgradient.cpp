// Projected subgradient ascent with a target step, an adaptive step factor
// and deflection of opposing directions.
#include "zelvo/mipstruct/subgradient.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "zelvo/env/env.h"
#include "zelvo/env/limits.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

double dot(int32_t n, const double *a, const double *b) {
  double s = 0.0;
  for (int32_t i = 0; i < n; ++i) s += a[i] * b[i];
  return s;
}

}  // namespace

// The iteration walks on x, while u is overwritten only when the value improves. A stop by
// termination or by the callback therefore still leaves u and *best as a matching pair.
int subgradient_maximize(double target, ZLVENV *env, SubgradientEvalFn eval, void *data, int32_t n, double *u,
                         const char *signs, double *best, double *factor, int32_t max_iterations) {
  double step = factor != nullptr ? *factor : 0.1;
  if (env == nullptr || eval == nullptr || n < 0 || (n > 0 && (u == nullptr || signs == nullptr))) {
    if (factor != nullptr) *factor = 0.1;
    return 1003;
  }
  uint64_t total = 0;
  const int64_t len = std::max<int64_t>(n, 1);
  double *work = nullptr;
  if (zlvsys_size_sum(&total, 4, sizeof(double), len, sizeof(double), len, sizeof(double), len, sizeof(double), len))
    work = static_cast<double *>(zlvsys_malloc(env->allocator, size_t(total)));
  if (work == nullptr) {
    if (factor != nullptr) *factor = 0.1;
    return 1001;
  }
  // Rounding keeps each array on a 16-byte boundary: len 3 gives (24 + 15) / 16 * 2 = 4 doubles.
  const size_t stride = (size_t(len) * sizeof(double) + 15) / 16 * 2;  // doubles per 16-byte-rounded array
  double *x = work, *gbest = work + stride, *g = work + 2 * stride, *d = work + 3 * stride;
  const double tol = zlvparams_dbl_or(env, ZLV_PARAM_EPOPT, 1e-6);
  DetClock *clock = detmt_env_clock(env);
  if (n > 0) std::memcpy(x, u, size_t(n) * sizeof(double));
  if (best != nullptr) *best = -1e75;
  double L = 0.0, bestval = -1e75, wmax = -1e75, wmin = 1e75;
  bool have_dir = false;
  int st = 0;
  uint64_t ops = 0;
  for (int32_t k = 0; k < max_iterations; ++k) {
    if ((st = callback_check_termination_mip(env)) != 0) break;
    if ((st = eval(data, n, x, signs, g, &L, clock)) != 0) break;
    if (L > bestval) {
      bestval = L;
      if (best != nullptr) *best = L;
      if (n > 0) {
        std::memcpy(u, x, size_t(n) * sizeof(double));
        // Kept before the bound handling below zeroes entries of g, so a reset to the best point
        // starts from the raw subgradient.
        std::memcpy(gbest, g, size_t(n) * sizeof(double));
      }
    }
    wmax = std::max(wmax, L);
    wmin = std::min(wmin, L);
    if (k > 0 && k % 20 == 0) {
      // Relative to at least 1, so values near zero do not inflate the spread: a window from 85 to
      // 100 gives 0.15 and halves the step.
      const double rel = std::fabs(wmax - wmin) / std::max(1.0, std::fabs(wmax));
      if (rel > 0.1) {
        step *= 0.5;
        // After the jump back to the best point the stored direction belongs to another point and
        // must not deflect the next one.
        have_dir = false;
        if (n > 0) {
          std::memcpy(x, u, size_t(n) * sizeof(double));
          std::memcpy(g, gbest, size_t(n) * sizeof(double));
        }
        L = bestval;
      } else if (rel < 0.001) {
        step = std::min(1.5 * step, 0.1);
      }
      wmax = -1e75;
      wmin = 1e75;
    }
    // Components that would push a multiplier at its sign bound outwards
    // are dropped.
    bool zeroed = false;
    for (int32_t i = 0; i < n; ++i) {
      if (std::fabs(x[i]) > tol) continue;
      if ((signs[i] == 'P' && g[i] < tol) || (signs[i] == 'N' && g[i] > tol)) {
        zeroed = true;
        g[i] = 0.0;
      }
    }
    if (!zeroed && have_dir) {
      const double m = dot(n, g, d);
      if (m < -tol) {
        // With m = g.d negative, adding f * d turns the product into -0.5 * m, which is positive.
        // For g = (-1, 1) and d = (1, 0), m is -1, f is 1.5 and g becomes (0.5, 1). d.d cannot be
        // zero here, since m would then be zero too.
        const double f = -1.5 * m / dot(n, d, d);
        for (int32_t i = 0; i < n; ++i) g[i] += f * d[i];
      }
    }
    if (n > 0) std::memcpy(d, g, size_t(n) * sizeof(double));
    have_dir = true;
    const double gg = dot(n, g, g);
    double tstep = 0.0;
    // Target 100, value 90, step 0.1 and gg 4 give 10 * 0.1 / 4 = 0.25, below the cap of 10. A
    // value at or above the target gives no positive step, which ends the loop below.
    if (gg >= tol) tstep = std::min(0.1 * std::max(1.0, std::fabs(target)), (target - L) * step / gg);
    ops += 6 * uint64_t(n) + 1;
    if (tstep <= tol) break;
    for (int32_t i = 0; i < n; ++i) {
      double v = x[i] + tstep * g[i];
      // Projection back onto the sign bound keeps every point passed to eval feasible.
      if (signs[i] == 'P' && v < 0.0) v = 0.0;
      else if (signs[i] == 'N' && v > 0.0) v = 0.0;
      x[i] = v;
    }
  }
  detmt_charge(env, ops);
  if (factor != nullptr) *factor = step;
  zlvsys_free(env->allocator, &work);
  return st;
}
