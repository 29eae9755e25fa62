/*
 * Compares the largest and smallest coefficient magnitude of each row and reports issue 1048 when
 * their ratio reaches a limit derived from two tolerances.
 */
#include "zelvo/analysis/zlvcheckwiderange.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "zelvo/analysis/zlvmodelasst.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/model/load.h"

int zlvcheck_wide_range(ZLVENV *env, ZLVLP *lp) {
  CheckFrame frame(env);
  const LpData *d = lp->lpdata;
  const int32_t m = d->rows;
  double epopt = 1e-6, eprhs = 1e-6;
  zlvparams_get_dbl(env, 1014, &epopt);
  zlvparams_get_dbl(env, 1016, &eprhs);
  // With both tolerances at 1e-6 the limit is 1e8, so a row with magnitudes 1e5 and 1e-4 is
  // reported.
  const double R = std::min(epopt, eprhs) * 1e14;
  double *largest = frame.alloc<double>(m);
  double *smallest = frame.alloc<double>(m);
  if (largest == nullptr || smallest == nullptr) return 1001;
  for (int32_t i = 0; i < m; ++i) smallest[i] = DBL_MAX;
  for (int32_t j = 0; j < d->cols; ++j) {
    // A column with practically equal bounds is constant and does not count.
    if (std::fabs(d->ub[j] - d->lb[j]) < 1e-10) continue;
    for (int64_t k = d->matbeg[j]; k < d->matbeg[j] + d->matcnt[j]; ++k) {
      const double a = std::fabs(d->matval[k]);
      if (a < 1e-10) continue;
      const int32_t i = d->matind[k];
      largest[i] = std::max(largest[i], a);
      smallest[i] = std::min(smallest[i], a);
    }
  }
  for (int32_t i = 0; i < m; ++i) {
    // A zero maximum means that no coefficient of the row was counted.
    if (largest[i] == 0.0 || largest[i] / smallest[i] < R) continue;
    const ModelIssueRange data{i, largest[i], smallest[i]};
    const int s = zlvmodelasst_report(env, 1048, &data);
    if (s != 0) return s;
  }
  return 0;
}
