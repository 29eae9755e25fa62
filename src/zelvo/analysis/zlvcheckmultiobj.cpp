/*
 * Groups the nonzero objective coefficients by decimal exponent and reports an objective whose
 * groups lie apart, whose adjacent groups include one of a single repeated value, or whose signs
 * mix. The tests run in that order and at most one report is made.
 */
#include "zelvo/analysis/zlvcheckmultiobj.h"

#include <cmath>

#include "zelvo/analysis/zlvmultiobj.h"
#include "zelvo/analysis/zlvmodelasst.h"
#include "zelvo/model/load.h"

int zlvcheck_multiobjective(ZLVENV *env, ZLVLP *lp) {
  CheckFrame frame(env);
  // Only a single objective is a candidate for splitting.
  if (zlvmultiobj_is_multiobj_pair(env, lp)) return 0;
  const LpData *d = lp->lpdata;
  constexpr int kLow = -13, kHigh = 20, kGroups = kHigh - kLow + 1;
  int64_t count[kGroups] = {};
  double first[kGroups] = {};
  bool all_equal[kGroups] = {};
  bool positive = false, negative = false;
  for (int32_t j = 0; j < d->cols; ++j) {
    const double c = d->obj[j];
    if (c == 0.0 || !std::isfinite(c)) continue;
    const double e = std::floor(std::log10(std::fabs(c)));
    // Coefficients outside the range count neither for the groups nor for the signs.
    if (e < kLow || e > kHigh) continue;
    const int g = static_cast<int>(e) - kLow;
    if (count[g] == 0) {
      first[g] = c;
      all_equal[g] = true;
    } else if (c != first[g]) {
      all_equal[g] = false;
    }
    ++count[g];
    if (c > 0) positive = true;
    else negative = true;
  }
  int previous = -1, groups = 0;
  bool repeated = false;
  for (int g = 0; g < kGroups; ++g) {
    if (count[g] == 0) continue;
    // One empty decade between two groups is enough: 3 and 500 have exponents 0 and 2, a distance
    // of 2.
    if (previous >= 0 && g - previous >= 2) return zlvmodelasst_report(env, 1062, nullptr);
    previous = g;
    ++groups;
    if (count[g] > 1 && all_equal[g]) repeated = true;
  }
  if (groups >= 2 && repeated) return zlvmodelasst_report(env, 1062, nullptr);
  if (positive && negative) return zlvmodelasst_report(env, 1063, nullptr);
  return 0;
}
