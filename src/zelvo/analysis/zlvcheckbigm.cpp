/*
 * Scans a mixed-integer model for binaries whose coefficients are very large, in three passes over
 * one row-wise copy of the matrix. The passes run from the most specific pattern to the most
 * general. The first two mark the rows they report and the later ones skip marked rows, so a row
 * gives at most one report. A nonzero status from a report ends the check at once and is returned.
 */
#include "zelvo/analysis/zlvcheckbigm.h"

#include <algorithm>
#include <cmath>

#include "zelvo/analysis/zlvmodelasst.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"

int zlvcheck_big_m(ZLVENV *env, ZLVLP *lp) {
  CheckFrame frame(env);
  const LpData *d = lp->lpdata;
  const int32_t m = d->rows, n = d->cols;
  int64_t nz = 0;
  for (int32_t j = 0; j < n; ++j) nz += d->matcnt[j];
  if (m == 0 || n == 0 || nz == 0 || !ouris_is_mip(lp) || d->ctype == nullptr) return 0;
  double p = 1e75, eprhs = 0.0;
  zlvparams_get_dbl(env, 2096, &p);
  zlvparams_get_dbl(env, 1016, &eprhs);
  // The parameter can lower the threshold but not raise it above 1000.
  const double T = std::min(p, 1000.0);
  const double tau = std::max(1e-6, eprhs);
  int64_t *beg = nullptr;
  int32_t *ind = nullptr;
  double *val = nullptr;
  int s = frame.rows(lp, &beg, &ind, &val);
  if (s != 0) return s;
  char *marked = frame.alloc<char>(m);
  if (marked == nullptr) return 1001;
  const char *type = d->ctype;
  // Only type 'B' counts; an integer column with bounds 0 and 1 does not.
  auto binary = [&](int32_t j) { return type[j] == 'B'; };

  // Rows a binary switches on and off through a huge coefficient.
  for (int32_t i = 0; i < m; ++i) {
    const int64_t b0 = beg[i], b1 = beg[i + 1];
    const char sense = d->sense[i];
    if (b1 - b0 < 2 || sense == 'E' || sense == 'R') continue;
    bool finite = true, has_binary = false;
    double lo = 0.0, hi = 0.0;
    for (int64_t k = b0; k < b1 && finite; ++k) {
      const int32_t j = ind[k];
      if (!(d->lb[j] > -1e20 && d->ub[j] < 1e20)) finite = false;
      has_binary |= binary(j);
      const double a = val[k];
      // lo and hi bound the row's activity; they need finite bounds on each column, so one
      // infinite bound drops the row.
      lo += a >= 0 ? a * d->lb[j] : a * d->ub[j];
      hi += a >= 0 ? a * d->ub[j] : a * d->lb[j];
    }
    if (!finite || !has_binary) continue;
    // Negative slack means the row can be violated within the bounds. For x - 5000 b <= 0 with x
    // from 0 to 4000, hi is 4000 and slack is -4000; 5000 exceeds both 1000 and 4000, so b is
    // reported.
    const double slack = sense == 'L' ? d->rhs[i] - hi : lo - d->rhs[i];
    if (!(slack < -tau)) continue;
    double best = std::max(T, -slack - 1e-10);
    int32_t column = -1;
    for (int64_t k = b0; k < b1; ++k)
      if (binary(ind[k]) && std::fabs(val[k]) > best) {
        best = std::fabs(val[k]);
        column = ind[k];
      }
    if (column >= 0) {
      const ModelIssueRowColumn data{i, column, best};
      marked[i] = 1;
      if ((s = zlvmodelasst_report(env, 1041, &data)) != 0) return s;
    }
  }
  // Two-entry rows linking a binary to another column with a large ratio.
  for (int32_t i = 0; i < m; ++i) {
    const int64_t b0 = beg[i];
    if (marked[i] || beg[i + 1] - b0 != 2) continue;
    const bool first = binary(ind[b0]), second = binary(ind[b0 + 1]);
    if (first == second) continue;
    const int64_t kb = first ? b0 : b0 + 1, ko = first ? b0 + 1 : b0;
    const double b = std::fabs(val[kb]), o = std::fabs(val[ko]);
    const double ratio = std::max(o / b, b / o);
    if (ratio > T) {
      marked[i] = 1;
      const ModelIssueLink data{i, ind[kb], ind[ko], ratio};
      if ((s = zlvmodelasst_report(env, 1042, &data)) != 0) return s;
    }
  }
  // Rows whose largest binary coefficient dwarfs every other entry.
  for (int32_t i = 0; i < m; ++i) {
    if (marked[i]) continue;
    double B = -1.0, S = -1.0;
    int32_t column = -1;
    bool has_binary = false, has_other = false;
    for (int64_t k = beg[i]; k < beg[i + 1]; ++k) {
      const double a = std::fabs(val[k]);
      if (binary(ind[k])) {
        // A second binary serves as the other entry the ratio needs. With 3000 b1 + 2 b2 and T at
        // 1000, B is 3000, S is 2 and the ratio 1500 is reported.
        if (has_binary) has_other = true;
        has_binary = true;
        if (a > B) {
          // The replaced value competes for the second place.
          if (B >= 0.0) S = std::max(S, B);
          B = a;
          column = ind[k];
        } else {
          S = std::max(S, a);
        }
      } else {
        has_other = true;
        S = std::max(S, a);
      }
    }
    if (!has_binary || !has_other || S < 0.0) continue;
    const double ratio = B / S;
    if (ratio > T) {
      const ModelIssueRowColumn data{i, column, ratio};
      if ((s = zlvmodelasst_report(env, 1040, &data)) != 0) return s;
    }
  }
  return 0;
}
