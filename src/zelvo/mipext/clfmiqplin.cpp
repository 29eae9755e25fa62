// Linearisation classifier of quadratic objectives in mixed-integer search.
#include "zelvo/mipext/clfmiqplin.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "zelvo/env/env.h"
#include "zelvo/mip/mipqprod.h"
#include "zelvo/model/load.h"
#include "zelvo/runtime/detmt.h"

namespace {

// The model tables. The regression is neutral (no support vector carries
// weight: its value is the intercept). The classifier's one weighted
// support vector, at the origin with coefficient -1, and the scales make
// the decision that of the objective's inertia: every feature but the
// share of negative pivots (16) is scaled to nothing, and that share,
// scaled by 1e-11, lies at the origin for a convex objective (sum
// intercept - 1 < 0: the products are kept) and at least 46 away for any
// other of up to 2^31 columns (sum about the intercept > 0: linearised).
constexpr int32_t kRegVectors = 353, kClfVectors = 441;
constexpr double kRegIntercept = 0.12474135614240056, kRegGamma = 0.01;
constexpr double kClfIntercept = 0.1604529126035768, kClfGamma = 1.0 / 22.0;

const double regscale_mean[21] = {};
const double regscale_scale[21] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
const double regsvm_supvec[kRegVectors * 21] = {};
const double regsvm_dual_coef[kRegVectors] = {};
const double clfscale_mean[22] = {};
const double clfscale_scale[22] = {1e300, 1e300, 1e300, 1e300, 1e300, 1e300, 1e300, 1e300,
                                   1e300, 1e300, 1e300, 1e300, 1e300, 1e300, 1e300, 1e300,
                                   1e-11, 1e300, 1e300, 1e300, 1e300, 1e300};
const double clfsvm_supvec[kClfVectors * 22] = {};
const double clfsvm_dual_coef[kClfVectors] = {-1.0};

// Pivot signs of a symmetric indefinite dense K x K matrix (row-major,
// overwritten) by symmetric elimination with 1x1 pivots of the largest
// diagonal and 2x2 pivots on the largest off-diagonal entry when the
// diagonal is small against it (a 2x2 block then has one pivot of each
// sign); pivots of magnitude up to tol count as zero.
void dense_inertia(std::vector<double> &a, size_t K, double tol, int32_t *pos, int32_t *neg, uint64_t *work) {
  std::vector<char> done(K, 0);
  *pos = *neg = 0;
  auto at = [&](size_t i, size_t j) -> double & { return a[i * K + j]; };
  for (size_t left = K; left > 0;) {
    size_t p = K, r = K, s = K;
    double dmax = -1, omax = -1;
    for (size_t i = 0; i < K; ++i) {
      if (done[i]) continue;
      if (std::fabs(at(i, i)) > dmax) dmax = std::fabs(at(i, i)), p = i;
      for (size_t j = i + 1; j < K; ++j)
        if (!done[j] && std::fabs(at(i, j)) > omax) omax = std::fabs(at(i, j)), r = i, s = j;
    }
    *work += K * K / 2;
    if (p == K) break;
    if (dmax >= 0.6404 * omax || r == K) {
      const double d = at(p, p);
      if (d > tol) ++*pos;
      else if (d < -tol) ++*neg;
      done[p] = 1;
      --left;
      if (std::fabs(d) <= tol) continue;
      for (size_t i = 0; i < K; ++i) {
        if (done[i] || at(i, p) == 0.0) continue;
        const double f = at(i, p) / d;
        for (size_t j = 0; j < K; ++j)
          if (!done[j]) at(i, j) -= f * at(p, j);
      }
      continue;
    }
    // 2x2 pivot [[a, b], [b, c]] with |b| above both diagonals: det < 0.
    const double A = at(r, r), B = at(r, s), C = at(s, s), det = A * C - B * B;
    ++*pos, ++*neg;
    done[r] = done[s] = 1;
    left -= 2;
    for (size_t i = 0; i < K; ++i) {
      if (done[i]) continue;
      const double u = at(i, r), v = at(i, s);
      if (u == 0.0 && v == 0.0) continue;
      // [u v] D^-1 with D^-1 = [[C, -B], [-B, A]] / det.
      const double fr = (u * C - v * B) / det, fs = (v * A - u * B) / det;
      for (size_t j = 0; j < K; ++j)
        if (!done[j]) at(i, j) -= fr * at(r, j) + fs * at(s, j);
    }
  }
}

}  // namespace

void clfpred_scale(int32_t k, double *x, const double *mean, const double *scale) {
  for (int32_t i = 0; i < k; ++i) x[i] = (x[i] - mean[i]) / scale[i];
}

namespace {

double kernel_sum(int32_t k, int32_t s, const double *x, const double *supvec, const double *coef,
                  double intercept, double gamma) {
  double sum = intercept;
  for (int32_t v = 0; v < s; ++v) {
    if (coef[v] == 0.0) continue;
    double d2 = 0;
    for (int32_t i = 0; i < k; ++i) {
      const double t = x[i] - supvec[size_t(v) * size_t(k) + size_t(i)];
      d2 += t * t;
    }
    sum += coef[v] * std::exp(-gamma * d2);
  }
  return sum;
}

}  // namespace

double clfpred_svr(int32_t k, int32_t s, const double *x, const double *supvec, const double *coef,
                   double intercept, double gamma) {
  return kernel_sum(k, s, x, supvec, coef, intercept, gamma);
}

int32_t clfpred_svc(int32_t k, int32_t s, const double *x, const double *supvec, const double *coef,
                    double intercept, double gamma) {
  return kernel_sum(k, s, x, supvec, coef, intercept, gamma) > 0 ? 1 : 0;
}

int clfmiqplin_features(ZLVENV *env, const ZLVLP *lp, const ZLVLP *presolved, double f[22], int *shortcut) {
  for (int i = 0; i < 22; ++i) f[i] = std::numeric_limits<double>::quiet_NaN();
  *shortcut = 1;
  const LpData *d = lp->lpdata;
  const QMatrix *q = lp->qpdata != nullptr ? lp->qpdata->q : nullptr;
  const int32_t n = d->cols, m = d->rows;
  const LpData *pd = presolved != nullptr ? presolved->lpdata : d;
  // Nothing left after presolve: the linearisation presolve chose stays.
  if (pd == nullptr || pd->wcols <= 0 || pd->cols <= 0) return 0;
  if (n <= 0 || q == nullptr) return 0;
  auto type = [&](int32_t j) { return d->ctype != nullptr ? d->ctype[j] : 'C'; };
  const auto nonbin = [](char t) { return t == 'I' || t == 'C'; };
  int64_t T = 0, Bd = 0, Id = 0, Cd = 0, BB = 0, Mx = 0, NN = 0, CC = 0, oB = 0, oN = 0, nbin = 0;
  uint64_t work = uint64_t(n);
  for (int32_t j = 0; j < n; ++j) nbin += type(j) == 'B';
  const int32_t lim = std::min(n, q->colcap);
  for (int32_t j = 0; j < lim; ++j) {
    const char tj = type(j);
    if (tj != 'B' && !nonbin(tj)) continue;
    if (q->diagonal) {
      if (std::fabs(q->diag[j]) < 1e-10) continue;
      (tj == 'B' ? Bd : tj == 'I' ? Id : Cd) += 1;
      continue;
    }
    int64_t off = 0;
    for (int64_t t = q->beg[j]; t < q->beg[j] + q->cnt[j]; ++t) {
      const int32_t i = q->rowind[t];
      if (i < 0 || i >= n) continue;
      const char ti = type(i);
      ++T;
      if (i == j) {
        (tj == 'B' ? Bd : tj == 'I' ? Id : Cd) += 1;
        continue;
      }
      ++off;
      if (tj == 'B' && ti == 'B') ++BB;
      else if ((tj == 'B' && nonbin(ti)) || (nonbin(tj) && ti == 'B')) ++Mx;
      else if (nonbin(tj) && nonbin(ti)) {
        ++NN;
        if (tj == 'C' && ti == 'C') ++CC;
      }
    }
    work += uint64_t(q->cnt[j]);
    if (tj == 'B') oB = std::max(oB, off);
    else oN = std::max(oN, off);
  }
  const double N = n, M = m, nn1 = n < 2 ? 0.0 : double(n) * double(n - 1);
  const bool diag = q->diagonal != 0;
  f[0] = double(nbin) / N;
  f[1] = double(n - nbin) / N;
  f[2] = double(Id + Cd) / N;
  f[3] = diag || n < 2 ? 0.0 : double(BB + NN + Mx) / nn1;
  f[4] = double(Bd + Id + Cd + BB + Mx + NN) / N / N;
  f[5] = double(Bd + BB) / N / N;
  f[6] = double(Id + NN + Cd) / N / N;
  f[7] = double(Cd + CC) / N / N;
  const double G = diag ? 1.0 : (N + double((T - CC - Bd + Id + Cd) / 2)) / N;
  f[8] = G;
  const double R = m < 1 ? 0.0 : (M + 2.0 * double(Mx) + double((BB + NN - CC) / 2)) / M;
  f[9] = diag ? 1.0 : R / G;
  f[10] = diag || n < 2 ? 0.0 : double(oB) / double(n - 1);
  f[11] = diag || n < 2 ? 0.0 : double(oN) / double(n - 1);
  int64_t objn = 0, inz = 0, irows = 0;
  std::vector<char> touched(size_t(m > 0 ? m : 1), 0);
  for (int32_t j = 0; j < n; ++j) {
    const char t = type(j);
    if ((t == 'C' || t == 'I') && std::fabs(d->obj[j]) > 1e-10) ++objn;
    if (t != 'I') continue;
    for (int64_t k = d->matbeg[j]; k < d->matbeg[j] + d->matcnt[j]; ++k) {
      const int32_t r = d->matind[k];
      ++inz;
      if (r >= 0 && r < m && !touched[size_t(r)]) touched[size_t(r)] = 1, ++irows;
    }
    work += uint64_t(d->matcnt[j]);
  }
  f[12] = double(objn) / N;
  f[13] = m < 1 ? 0.0 : double(inz) / (N * M);
  f[14] = m < 1 ? 0.0 : double(irows) / M;
  detmt_charge(env, work);
  if (diag || G == 1.0) return 0;
  *shortcut = 0;
  // Inertia of sense x Q over the columns it touches.
  std::vector<int32_t> pos_of(size_t(n), -1), cols;
  for (int32_t j = 0; j < lim; ++j)
    for (int64_t t = q->beg[j]; t < q->beg[j] + q->cnt[j]; ++t) {
      const int32_t i = q->rowind[t];
      for (const int32_t c : {i, j})
        if (c >= 0 && c < n && pos_of[size_t(c)] < 0) pos_of[size_t(c)] = int32_t(cols.size()), cols.push_back(c);
    }
  int32_t pos = 0, neg = 0;
  const size_t K = cols.size();
  if (K <= 400) {
    const double sense = d->objsen < 0 ? -1.0 : 1.0;
    std::vector<double> a(K * K, 0.0);
    for (int32_t j = 0; j < lim; ++j)
      for (int64_t t = q->beg[j]; t < q->beg[j] + q->cnt[j]; ++t) {
        const int32_t i = q->rowind[t];
        if (i < 0 || i >= n) continue;
        a[size_t(pos_of[size_t(i)]) * K + size_t(pos_of[size_t(j)])] += sense * q->val[t];
      }
    uint64_t w = 0;
    dense_inertia(a, K, 5e-4, &pos, &neg, &w);
    detmt_charge(env, w);
  } else {
    // Beyond a dense factor: the convexity test's verdict as the sign count.
    neg = mipqprod_convex(env, lp) ? 0 : 1;
    pos = int32_t(K) - neg;
  }
  f[15] = double(pos + neg) / N;
  f[16] = double(neg) / N;
  // Sizes of the presolved problem against the problem's.
  const int32_t pn = pd->cols, pm = pd->rows;
  const int64_t nz = pd->matbeg[pn - 1] + pd->matcnt[pn - 1];
  const double PN = pn, PM = pm;
  f[17] = PN / N;
  f[18] = m < 1 ? 0.0 : PM / M;
  f[19] = PM / PN;
  f[20] = pm < 1 ? 0.0 : double(nz) / (PN * PM);
  double reg[21];
  std::copy(f, f + 21, reg);
  clfpred_scale(21, reg, regscale_mean, regscale_scale);
  f[21] = clfpred_svr(21, kRegVectors, reg, regsvm_supvec, regsvm_dual_coef, kRegIntercept, kRegGamma);
  return 0;
}

int clfmiqplin_predict(ZLVENV *env, const ZLVLP *lp, const ZLVLP *presolved, int32_t *decision) {
  *decision = 1;
  double f[22];
  int shortcut = 1;
  const int st = clfmiqplin_features(env, lp, presolved, f, &shortcut);
  if (st != 0 || shortcut) return st == 1001 ? 0 : st;
  clfpred_scale(22, f, clfscale_mean, clfscale_scale);
  *decision = clfpred_svc(22, kClfVectors, f, clfsvm_supvec, clfsvm_dual_coef, kClfIntercept, kClfGamma);
  detmt_charge(env, uint64_t(kRegVectors) * 21 + uint64_t(kClfVectors) * 22);
  return 0;
}
