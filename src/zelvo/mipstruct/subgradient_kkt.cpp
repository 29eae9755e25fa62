// The optimality system of a quadratic program as a linear problem.
#include <algorithm>
#include <cstdint>
#include <new>
#include <vector>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/mipqload.h"
#include "zelvo/mipstruct/subgradient.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/uchange.h"
#include "zelvo/runtime/detmt.h"

namespace {

// Columns are laid out as x, s, y, d, w, and rows as the m primal rows, the n stationarity rows,
// then the m rows linking y and w. For n = 2 and m = 1 that is x in columns 0-1, s in 2, y in 3, d
// in 4-5 and w in 6, with rows 0, 1-2 and 3. The offsets used below all follow from this layout.
ZLVLP *build_kkt_unguarded(ZLVENV *env, ZLVLP *qp, int *status) {
  if (qp == nullptr || qp->lpdata == nullptr) {
    *status = 1009;
    return nullptr;
  }
  // The system is stated in the problem's own terms, never in scaled ones.
  load_prepare_for_change(env, qp);
  const LpData *d = qp->lpdata;
  const int64_t n = d->cols, m = d->rows;
  // The 2n + 3m columns must fit a 32-bit index. The separate limits on n and m come first, so the
  // last test works on small 64-bit values.
  if (n >= (int64_t(1) << 30) || m >= 715827883 || 2 * n > INT32_MAX - 3 * m) {
    *status = 1012;
    return nullptr;
  }
  // Q column-wise over the structural columns.
  const QMatrix *q = qp->qpdata != nullptr ? qp->qpdata->q : nullptr;
  std::vector<std::vector<std::pair<int32_t, double>>> qcol(static_cast<size_t>(n));
  int64_t qnz = 0;
  if (q != nullptr) {
    // Q may cover fewer columns than the problem has; the remaining ones keep an empty list.
    const int32_t lim = int32_t(std::min<int64_t>(n, q->colcap));
    for (int32_t j = 0; j < lim; ++j) {
      if (q->diagonal) {
        if (q->diag[j] != 0.0) qcol[size_t(j)].emplace_back(j, q->diag[j]), ++qnz;
        continue;
      }
      for (int64_t t = q->beg[j]; t < q->beg[j] + q->cnt[j]; ++t) {
        const int32_t k = q->rowind[t];
        if (k < 0 || k >= n) {
          *status = 1003;
          return nullptr;
        }
        qcol[size_t(j)].emplace_back(k, q->val[t]);
        ++qnz;
      }
    }
  }
  int64_t anz = 0;
  for (int32_t j = 0; j < n; ++j) anz += d->matcnt[j];
  if (anz + m >= (int64_t(1) << 62)) {
    *status = 1012;
    return nullptr;
  }
  const double sigma = d->objsen < 0 ? -1.0 : 1.0;
  const int64_t N = 2 * n + 3 * m, M = n + 2 * m;
  // A appears twice, in the x and the y columns. The d columns add n entries, and s, y and w add m
  // each.
  const int64_t nz = 2 * anz + qnz + n + 3 * m;
  std::vector<double> obj(static_cast<size_t>(N), 0.0), lb(static_cast<size_t>(N)), ub(static_cast<size_t>(N));
  std::vector<double> rhs(static_cast<size_t>(M), 0.0);
  std::vector<char> sense(size_t(M), 'E');
  std::vector<int64_t> beg(size_t(N) + 1, 0);
  std::vector<int32_t> cnt(size_t(N), 0), ind;
  std::vector<double> val;
  ind.reserve(size_t(nz) + 1);
  val.reserve(size_t(nz) + 1);
  // Row i's slack coefficient and slack bounds, and its multiplier's.
  std::vector<double> tau(size_t(m), 1.0);
  // The last row group gives y = -w for tau = 1 and y = w for tau = -1. With w non-negative, a 'G'
  // row thus gets y >= 0 and an 'L' row, which keeps the defaults, y <= 0.
  for (int64_t i = 0; i < m; ++i) {
    const char s = d->sense[i];
    const bool ranged = s == 'R' && d->rngval != nullptr;
    const double rv = ranged ? d->rngval[i] : 0.0;
    double sl = 0, su = 1e20, wl = 0, wu = 1e20;
    if (s == 'G') {
      tau[size_t(i)] = -1.0;
    } else if (s == 'E' || (s == 'R' && !ranged)) {
      // An equality fixes its slack at 0 and leaves the multiplier free. An 'R' row without range
      // values is handled the same way.
      su = 0, wl = -1e20;
    } else if (ranged) {
      // a.x - r = b with r in [min(0, rv), max(0, rv)].
      tau[size_t(i)] = -1.0;
      // With right-hand side 10 and rv = -4, r lies in [-4, 0] and a.x in [6, 10].
      sl = std::min(0.0, rv), su = std::max(0.0, rv);
      wl = su < 1e20 ? -1e20 : 0.0;
      wu = sl > -1e20 ? 1e20 : 0.0;
    }
    lb[size_t(n + i)] = sl, ub[size_t(n + i)] = su;
    lb[size_t(n + m + i)] = -1e20, ub[size_t(n + m + i)] = 1e20;
    lb[size_t(2 * n + 2 * m + i)] = wl, ub[size_t(2 * n + 2 * m + i)] = wu;
    rhs[size_t(i)] = d->rhs[i];
  }
  for (int64_t j = 0; j < n; ++j) {
    lb[size_t(j)] = d->lb[j], ub[size_t(j)] = d->ub[j];
    // A reduced cost may be negative only if the column has a finite upper bound, and positive
    // only with a finite lower one. A free column therefore gets d fixed at 0.
    lb[size_t(n + 2 * m + j)] = d->ub[j] < 1e20 ? -1e20 : 0.0;
    ub[size_t(n + 2 * m + j)] = d->lb[j] > -1e20 ? 1e20 : 0.0;
    rhs[size_t(m + j)] = sigma * d->obj[j];
  }
  // Row-wise A for the multiplier columns.
  std::vector<std::vector<std::pair<int32_t, double>>> arow(static_cast<size_t>(m));
  // Columns must be opened in index order and filled before the next is opened, as beg is simply
  // the current length of ind.
  auto column = [&](int64_t c) {
    beg[size_t(c)] = int64_t(ind.size());
    return c;
  };
  auto put = [&](int64_t c, int64_t r, double v) {
    ind.push_back(int32_t(r));
    val.push_back(v);
    ++cnt[size_t(c)];
  };
  for (int64_t j = 0; j < n; ++j) {
    column(j);
    for (int64_t t = d->matbeg[j]; t < d->matbeg[j] + d->matcnt[j]; ++t) {
      const int32_t r = d->matind[t];
      if (r < 0 || r >= m) {
        *status = 1003;
        return nullptr;
      }
      put(j, r, d->matval[t]);
      // Collects A by rows on the way, so the x columns have to be written before the y columns
      // that read arow.
      arow[size_t(r)].emplace_back(int32_t(j), d->matval[t]);
    }
    for (const auto &e : qcol[size_t(j)]) put(j, m + e.first, -sigma * e.second);
  }
  for (int64_t i = 0; i < m; ++i) put(column(n + i), i, tau[size_t(i)]);
  for (int64_t i = 0; i < m; ++i) {
    const int64_t c = column(n + m + i);
    for (const auto &e : arow[size_t(i)]) put(c, m + e.first, e.second);
    put(c, n + m + i, tau[size_t(i)]);
  }
  for (int64_t j = 0; j < n; ++j) put(column(n + 2 * m + j), m + j, 1.0);
  for (int64_t i = 0; i < m; ++i) put(column(2 * n + 2 * m + i), n + m + i, 1.0);
  detmt_charge(env, uint64_t(ind.size()) + uint64_t(N + M));
  // The padding entry belongs to no column, because every cnt is still zero.
  if (ind.empty()) ind.push_back(0), val.push_back(0.0);
  int st = 0;
  ZLVLP *k = load_createprob(env, &st, "kkt");
  if (k == nullptr) {
    *status = st != 0 ? st : 1001;
    return nullptr;
  }
  // The system is made unscaled whatever the scaling setting.
  int scaind = 0;
  zlvparams_get_int(env, ZLV_PARAM_SCAIND, &scaind);
  zlvparams_set_int(env, ZLV_PARAM_SCAIND, -1);
  st = uchange_copylp(env, k, int32_t(N), int32_t(M), d->objsen, obj.data(), rhs.data(), sense.data(), beg.data(),
                      cnt.data(), ind.data(), val.data(), lb.data(), ub.data(), nullptr, nullptr, nullptr);
  // Restored before st is looked at, so a failed load puts the caller's setting back too.
  zlvparams_set_int(env, ZLV_PARAM_SCAIND, scaind);
  if (st != 0) {
    load_freeprob(env, &k);
    *status = st;
    return nullptr;
  }
  k->probtype = ZLV_PROB_LP;
  return k;
}

}  // namespace

ZLVLP *subgradient_build_kkt(ZLVENV *env, ZLVLP *qp, int *status) {
  int dummy = 0;
  if (status == nullptr) status = &dummy;
  *status = 0;
  // The work arrays are standard containers: running out of memory while
  // filling them is reported as 1001, never thrown to the caller.
  try {
    return build_kkt_unguarded(env, qp, status);
  } catch (const std::bad_alloc &) {
    *status = 1001;
    return nullptr;
  }
}

// The new system is built before the old one is freed, so a failed build leaves the record as it
// was. On success the record takes over the new problem.
int subgradient_prepare_kkt(ZLVENV *env, ZLVLP *node) {
  if (node == nullptr || node->indefqp == nullptr || !mipqload_has_data(node)) return 0;
  int st = 0;
  ZLVLP *k = subgradient_build_kkt(env, node->indefqp, &st);
  if (k == nullptr) return st != 0 ? st : 1001;
  LinearisationRecord *r = node->linearisation;
  if (r->kkt != nullptr) load_freeprob(env, &r->kkt);
  r->kkt = k;
  return 0;
}
