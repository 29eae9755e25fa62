// Measures of a crossover basis of a KKT problem: position limits, the
// relative primal residual, the 2-norm and the largest infeasibilities.
#include <algorithm>
#include <cmath>

#include "zelvo/env/env.h"
#include "zelvo/model/load.h"
#include "zelvo/model/solution.h"
#include "zelvo/qp/qpcross.h"
#include "zelvo/qp/qppreso.h"
#include "zelvo/qp/qpsplx_state.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/simplex/build.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

// Judges a basis of a KKT problem from the basis head and statuses in its solution record and the
// working bounds in its QP simplex state. Bounds of magnitude 1e20 or more count as infinite.
// mqputil_primal_residual builds the basis position map itself, while the position limits and the
// infeasibilities need one to exist already and otherwise return early. Only the position limits
// are written back to the solution record; the other measures go to the caller.
constexpr double kInf = 1e20;

// When this fails, the limits stay unwritten and mqputil_max_infeas reports 0 for both results, so
// zeros there can also mean that nothing was measured.
bool ready(const ZLVLP *kkt) {
  return kkt != nullptr && kkt->lpdata != nullptr && kkt->solution != nullptr && kkt->qpsimplex != nullptr &&
         qppreso_layout(kkt) != nullptr && solution_head(kkt->solution) != nullptr &&
         build_position_map(kkt) != nullptr;
}

int32_t kind_of(const ZLVLP *kkt, int32_t j) {
  const SimplexWork *w = kkt->simplex;
  return w != nullptr && w->icol != nullptr ? w->icol[j] : 0;
}

bool listed(const IndexValueList *l, int32_t j) {
  if (l->count <= 0 || l->index == nullptr) return false;
  // The map answers directly, but only while it belongs to the current index array; otherwise the
  // list is searched.
  if (l->map != nullptr && l->owner == l->index && j >= 0 && j < l->capacity) return l->map[j] >= 0;
  for (int32_t t = 0; t < l->count; ++t)
    if (l->index[t] == j) return true;
  return false;
}

}  // namespace

void mqputil_position_limits(ZLVLP *kkt, int32_t first, int32_t last, DetClock *clock) {
  if (!ready(kkt)) return;
  first = std::max(first, 0);
  last = std::min(last, kkt->lpdata->rows - 1);
  if (first > last) return;
  const KktLayout *lay = qppreso_layout(kkt);
  const int32_t P = lay->primal, K = lay->rcbase;
  SolutionRecord *sol = kkt->solution;
  const QpSimplexState *s = kkt->qpsimplex;
  const int32_t *head = solution_head(sol), *stat = solution_colstat(sol);
  double *lo = sol->drow[3], *up = sol->drow[4];
  uint64_t work = 0;
  for (int32_t p = first; p <= last; ++p) {
    const int32_t v = head[p];
    double l = v >= 0 ? s->wlb[v] : -kInf, u = v >= 0 ? s->wub[v] : kInf;
    // A primal at its lower bound (status 0) needs a reduced cost in [0, inf), one at its upper
    // bound (status 2) needs (-inf, 0]. Other statuses leave the limits as they were.
    auto sign_of = [&](int32_t k) {
      if (stat[k] == 0) {
        l = 0.0;
        u = kInf;
      } else if (stat[k] == 2) {
        l = -kInf;
        u = 0.0;
      }
    };
    if (v >= 0 && v < P && kind_of(kkt, K + v) == 32) {
      l = -kInf;
      u = kInf;
    } else if (v >= K && v < K + P) {
      const int32_t k = v - K;
      // The open pair is tested first, so its sign applies even when the reduced cost is in the
      // superbasic list.
      if (k == s->open_pair) {
        sign_of(k);
      } else if (s->wlb[k] != s->wub[k]) {
        work += 1;
        if (!listed(&sol->plist, v)) sign_of(k);
      }
    }
    lo[p] = l;
    up[p] = u;
  }
  detclock_charge(clock, work + 3 * uint64_t(last - first + 1));
}

double mqputil_norm2(int64_t count, const double *values, DetClock *clock) {
  if (count <= 0) return 0.0;
  if (clock != nullptr) detclock_charge(clock, uint64_t(count));
  if (count == 1) return std::fabs(values[0]);
  // After each value, scale * sqrt(sum) is the norm so far. For 3 and 4, scale becomes 3 with sum
  // 1, then 4 with sum 9/16 + 1 = 1.5625, giving 4 * 1.25 = 5. The first nonzero value cancels the
  // initial sum, because scale is still 0.
  double scale = 0.0, sum = 1.0;
  for (int64_t i = 0; i < count; ++i) {
    const double a = std::fabs(values[i]);
    if (a == 0.0) continue;
    if (scale < a) {
      sum = sum * (scale / a) * (scale / a) + 1.0;
      scale = a;
    } else {
      sum += (a / scale) * (a / scale);
    }
  }
  return scale * std::sqrt(sum);
}

int mqputil_primal_residual(ZLVENV *env, ZLVLP *kkt, double *result) {
  *result = 0.0;
  if (kkt == nullptr || kkt->lpdata == nullptr || kkt->solution == nullptr || kkt->qpsimplex == nullptr ||
      solution_head(kkt->solution) == nullptr)
    return 1009;
  DetClock *clock = detmt_env_clock(env);
  if (const int st = build_basis_position_map(env, kkt); st != 0) return st;
  const int32_t *pos = build_position_map(kkt);
  const LpData *d = kkt->lpdata;
  const SolutionRecord *sol = kkt->solution;
  const QpSimplexState *s = kkt->qpsimplex;
  const int32_t m = d->rows, W = d->wcols;
  double *r = static_cast<double *>(zlvsys_malloc(env->allocator, size_t(2 * int64_t(m) + 1) * sizeof(double)));
  if (r == nullptr) return 1001;
  for (int32_t i = 0; i < m; ++i) r[i] = s->wrhs[i];
  uint64_t work = uint64_t(m);
  // Subtracts v times column j from the residual.
  auto take = [&](int32_t j, double v) {
    if (v == 0.0 || j < 0 || j >= W) return;
    for (int64_t t = d->matbeg[j]; t < d->matbeg[j] + d->matcnt[j]; ++t) r[d->matind[t]] -= v * d->matval[t];
    work += uint64_t(d->matcnt[j]) + 1;
  };
  const IndexValueList *sb = &sol->plist;
  if (sb->index != nullptr && sb->value != nullptr)
    for (int32_t t = sb->count - 1; t >= 0; --t)
      if (sb->index[t] >= 0 && sb->index[t] < W && sol->icol[sb->index[t]] == 3) take(sb->index[t], sb->value[t]);
  const double *xb = solution_basicval(sol);
  for (int32_t j = 0; j < W; ++j) {
    switch (sol->icol[j]) {
      case 1: {
        const int32_t q = pos[j];
        if (q >= 0) take(j, xb[q]);
        break;
      }
      case 2: take(j, s->wub[j]); break;
      case 0: take(j, s->wlb[j]); break;
      default: break;
    }
  }
  // Dividing only by a norm above 1 keeps a tiny right-hand side from inflating the result: a
  // residual of 0.001 gives 0.00001 against a norm of 100, but stays 0.001 against 0.5.
  const double nr = mqputil_norm2(m, r, clock), nb = mqputil_norm2(m, s->wrhs, clock);
  *result = nb > 1.0 ? nr / nb : nr;
  zlvsys_free(env->allocator, &r);
  detclock_charge(clock, work + uint64_t(W));
  return 0;
}

void mqputil_max_infeas(ZLVENV *env, ZLVLP *kkt, double *primal, double *dual, double tolerance) {
  *primal = *dual = 0.0;
  if (!ready(kkt)) return;
  const KktLayout *lay = qppreso_layout(kkt);
  const int32_t P = lay->primal, K = lay->rcbase;
  const SolutionRecord *sol = kkt->solution;
  const QpSimplexState *s = kkt->qpsimplex;
  const int32_t *head = solution_head(sol), *stat = solution_colstat(sol);
  const double *xb = solution_basicval(sol);
  const int32_t m = kkt->lpdata->rows;
  for (int32_t p = 0; p < m; ++p) {
    const int32_t v = head[p];
    const double x = xb[p];
    if (v >= 0 && v < P) {
      const double lb = s->wlb[v], ub = s->wub[v];
      // The tolerance only filters; the full violation is recorded. With lower bound 0, value -0.3
      // and tolerance 0.1 the result is 0.3, not 0.2.
      if (lb > -kInf && lb - x > tolerance) *primal = std::max(*primal, lb - x);
      else if (ub < kInf && x - ub > tolerance) *primal = std::max(*primal, x - ub);
    } else if (v >= K && v < K + P) {
      const int32_t k = v - K;
      if (s->wlb[k] == s->wub[k]) continue;
      // A reduced cost of -0.02 counts as 0.02 when its primal sits at the lower bound, and not at
      // all when it sits at the upper one.
      if (x < -tolerance && stat[k] == 0) *dual = std::max(*dual, -x);
      else if (x > tolerance && stat[k] == 2) *dual = std::max(*dual, x);
    }
  }
  detclock_charge(detmt_env_clock(env), 2 * uint64_t(m) + 1);
}
