// Bounds of the KKT problem brought in step with those of its QP.
#include "zelvo/model/cache.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/qp/qppreso.h"
#include "zelvo/qp/qpsplx.h"
#include "zelvo/runtime/detmt.h"

namespace {

constexpr double kInf = 1e20;

}  // namespace

// Status 1 (basic) passes through unchanged. A nonbasic status must rest on a finite bound, or be
// 3 when both are infinite; if its own bound is gone, the other is taken: st 0 with l = -1e20 and
// u = 5 gives 2.
int32_t qpsplx_bound_repair(int32_t st, double l, double u) {
  if (st == 1) return st;
  const bool lf = l > -kInf, uf = u < kInf;
  if (!lf && !uf) return 3;
  if (st == 0 && !lf) return 2;
  if (st == 2 && !uf) return 0;
  // A variable that was free and has gained bounds goes to the lower one when both are finite.
  if (st == 3) return lf ? 0 : 2;
  return st;
}

void qpsplx_sync_bounds(ZLVENV *env, ZLVLP *qp) {
  if (qp == nullptr || qp->qpdata == nullptr || qp->qpdata->kkt == nullptr) return;
  ZLVLP *kkt = qp->qpdata->kkt;
  KktLayout *lay = kkt->objscale;
  if (lay == nullptr) return;
  lay->in_sync = 1;
  load_prepare_for_change(env, qp);
  const LpData *d = qp->lpdata;
  LpData *k = kkt->lpdata;
  const bool scaled = ouris_is_scaled(kkt) != 0;
  const int32_t n = d->cols < lay->n ? d->cols : lay->n;
  // Without a QP simplex solution this stays null, and put writes bounds but repairs no status.
  int32_t *st = ouris_has_qp_simplex_solution(kkt) && kkt->solution != nullptr
                    ? kkt->solution->icol
                    : nullptr;
  auto put = [&](int32_t v, double l, double u) {
    if (scaled) {
      const double f = k->act_colscale[v];
      // Infinite bounds skip the factor: 1e20 times 0.5 would be 5e19, which qpsplx_bound_repair
      // takes for finite.
      l = l <= -kInf ? -kInf : l * f;
      u = u >= kInf ? kInf : u * f;
    } else {
      if (l <= -kInf) l = -kInf;
      if (u >= kInf) u = kInf;
    }
    k->lb[v] = l;
    k->ub[v] = u;
    if (st != nullptr) st[v] = qpsplx_bound_repair(st[v], l, u);
  };
  for (int32_t j = 0; j < n; ++j) put(j, d->lb[j], d->ub[j]);
  // Each range column's bounds go to the slack of the row it serves.
  for (int32_t j = d->cols; j < d->wcols; ++j) {
    if (d->matcnt[j] <= 0) continue;
    const int32_t r = d->matind[d->matbeg[j]];
    if (r < 0 || r >= lay->m || d->sense[r] != 'R') continue;
    // Slacks follow the lay->n columns in row order: with lay->n = 10, row 3 has column 13.
    put(lay->n + r, d->lb[j], d->ub[j]);
  }
  detclock_charge(detmt_env_clock(env), 2 * uint64_t(d->wcols) + 1);
  load_invalidate_simplex_work(kkt);
  load_invalidate_simplex_work_aux(kkt);
}
