// Scaling of a KKT problem: each flagged primal column is scaled so that
// its diagonal Q entry becomes ±1 in its stationarity row, the QP rows by
// their largest entry, and an objective factor balances Q against the
// linear objective.
#include <cmath>

#include "zelvo/model/load.h"
#include "zelvo/qp/qppreso.h"
#include "zelvo/qp/qpscale.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"

// Each step reads results of earlier ones, so their order matters: flagged primal columns, sigma,
// QP rows, the other primal columns, then the factors derived from these. The old arrays go first,
// so a later 1001 leaves the problem without factors.
int qpscale_kkt(ZLVENV *env, ZLVLP *lp) {
  if (lp == nullptr || lp->lpdata == nullptr) return 1009;
  KktLayout *lay = lp->objscale;
  if (lay == nullptr) return 1004;
  load_free_simplex_arrays(env, lp);
  LpData *d = lp->lpdata;
  Allocator *a = env->allocator;
  zlvsys_free(a, &d->rowscale);
  zlvsys_free(a, &d->colscale);
  d->act_rowscale = d->act_colscale = nullptr;
  if (d->rowcap < 0 || d->colcap < 0) return 1001;
  const int32_t m = lay->m, P = lay->primal;
  // Zeroed because the row pass keeps a running maximum here and reads 0 as a row without entries.
  d->rowscale = static_cast<double *>(zlvsys_calloc(a, size_t(d->rowcap > 0 ? d->rowcap : 1), sizeof(double)));
  if (d->rowscale == nullptr) return 1001;
  d->colscale = static_cast<double *>(zlvsys_malloc(a, sizeof(double) * size_t(d->colcap > 0 ? d->colcap : 1)));
  auto *flag = static_cast<uint8_t *>(zlvsys_calloc(a, size_t(P > 0 ? P : 1), 1));
  if (d->colscale == nullptr || flag == nullptr) {
    zlvsys_free(a, &d->rowscale);
    zlvsys_free(a, &d->colscale);
    zlvsys_free(a, &flag);
    return 1001;
  }
  double *r = d->rowscale, *u = d->colscale;
  uint64_t work = 0;
  // Diagonal of each primal column in its stationarity row.
  double R = 1e75;
  for (int32_t k = 0; k < P; ++k) {
    u[k] = 0.0;
    const int64_t b = d->matbeg[k], e = b + d->matcnt[k];
    for (int64_t p = b; p < e; ++p)
      if (d->matind[p] == m + k && std::fabs(d->matval[p]) > 1e-13) {
        flag[k] = 1;
        // Holds the raw magnitude until sigma is known. R keeps the smallest one, or stays 1e75
        // when no column is flagged.
        u[k] = std::fabs(d->matval[p]);
        if (u[k] < R) R = u[k];
        break;
      }
    work += uint64_t(e - b);
  }
  // Objective factor.
  double sigma = 1.0;
  if (R > 0.01) {
    double lo = 1e75, hi = 1.0;
    for (int32_t i = m; i < d->rows; ++i) {
      const double v = std::fabs(d->rhs[i]);
      if (v == 0.0) continue;
      if (v < lo) lo = v;
      if (v > hi) hi = v;
    }
    sigma = std::fmin(std::fmax(1.0, lo) * 1e6, hi);
    // This is the smaller of sigma / 100 and 100 * R: with R = 1, a value of 5000 gives 50 and
    // 50000 gives 100.
    sigma = sigma > 10000 * R ? 100 * R : sigma / 100;
    if (sigma < 2) sigma = 1.0;
  }
  lay->kkt_scale = sigma;
  for (int32_t k = 0; k < P; ++k)
    if (flag[k]) u[k] = std::sqrt(u[k] / sigma);
  // QP rows by their largest entry over the columns of two or more entries.
  for (int32_t k = 0; k < P; ++k) {
    if (d->matcnt[k] < 2) continue;
    const double w = flag[k] ? u[k] : 1.0;
    const int64_t b = d->matbeg[k], e = b + d->matcnt[k];
    for (int64_t p = b; p < e; ++p) {
      const int32_t i = d->matind[p];
      if (i >= m) continue;
      const double v = std::fabs(d->matval[p]);
      // Tests v / w > r[i] without dividing. Unflagged columns count with factor 1, as theirs is
      // computed only later from these rows.
      if (v > w * r[i]) r[i] = v / w;
    }
    work += uint64_t(e - b);
  }
  for (int32_t i = 0; i < m; ++i)
    if (r[i] == 0.0) r[i] = 1.0;
  for (int32_t k = 0; k < P; ++k) {
    if (flag[k]) continue;
    double v = 0.0;
    const int64_t b = d->matbeg[k], e = b + d->matcnt[k];
    for (int64_t p = b; p < e; ++p)
      if (d->matind[p] < m) v = std::fmax(v, std::fabs(d->matval[p]) / r[d->matind[p]]);
    // A column with no nonzero in the QP rows gets 1, which keeps the divisions by u[k] below
    // valid.
    u[k] = v == 0.0 ? 1.0 : v;
    work += uint64_t(e - b);
  }
  // Stationarity rows, row duals and reduced costs.
  for (int32_t k = 0; k < P && m + k < d->rows; ++k) r[m + k] = u[k] * sigma;
  // sigma cancels against the stationarity row, so a transposed QP entry scales exactly like the
  // original one.
  for (int32_t i = 0; i < m && P + i < d->cols; ++i) u[P + i] = r[i] / sigma;
  // The reciprocal of the stationarity row's factor, so a unit coefficient there stays 1.
  for (int32_t k = 0; k < P && P + m + k < d->cols; ++k) u[P + m + k] = 1.0 / (u[k] * sigma);
  // Spare capacity gets neutral factors.
  for (int32_t i = d->rows; i < d->rowcap; ++i) r[i] = 1.0;
  for (int32_t j = d->cols; j < d->colcap; ++j) u[j] = 1.0;
  d->scale_mode = 0;
  zlvsys_free(a, &flag);
  detclock_charge(detmt_env_clock(env), work + 4 * uint64_t(P) + uint64_t(d->rows));
  return 0;
}

void qpscale_kkt_apply_offset(ZLVLP *lp) {
  if (lp == nullptr || lp->objscale == nullptr) return;
  KktLayout *lay = lp->objscale;
  // Records the factor actually divided out, so unapplying still matches after kkt_scale is
  // recomputed.
  lay->obj_scale = lay->kkt_scale;
  lp->lpdata->objoffset /= lay->obj_scale;
}

void qpscale_kkt_unapply_offset(ZLVLP *lp) {
  if (lp == nullptr || lp->objscale == nullptr) return;
  KktLayout *lay = lp->objscale;
  lp->lpdata->objoffset *= lay->obj_scale;
  // Back to 1, so a repeated unapply changes nothing.
  lay->obj_scale = 1.0;
}
