#include "zelvo/qp/qpfactor.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "zelvo/barrier/barinit.h"
#include "zelvo/barrier/barorder.h"
#include "zelvo/barrier/barsymbo.h"
#include "zelvo/barrier/edbsolve.h"
#include "zelvo/barrier/edfactor.h"
#include "zelvo/barrier/barengin.h"
#include "zelvo/barrier/edinit.h"
#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/qp/qppsd.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/error.h"
#include "zelvo/runtime/par.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

template <class T>
T *alloc_n(Allocator *a, int64_t n) {
  uint64_t bytes = 0;
  if (n < 0 || !zlvsys_size_sum(&bytes, 1, sizeof(T), n > 0 ? n : 1)) return nullptr;
  return static_cast<T *>(zlvsys_malloc(a, bytes));
}

bool nonzero(double v) { return v != 0.0 || std::isnan(v); }

const QMatrix *qmat(const ZLVLP *lp) {
  return lp != nullptr && lp->qpdata != nullptr ? lp->qpdata->q : nullptr;
}

// Q(j,j) of the stored matrix (current scaling).
double qdiag(const QMatrix *q, int32_t j) { return q->diag[j]; }

}  // namespace

// ---- Symmetry test and recount ---------------------------------------------------------

int qpfactor_symcheck(ZLVENV *env, const int64_t *beg, const int32_t *cnt, const int32_t *ind,
                      const double *val, int64_t nzcap, int32_t n) {
  if (nzcap <= 0) return 9021;
  if (n <= 0) return 0;
  Allocator *a = env->allocator;
  int32_t *head = alloc_n<int32_t>(a, n);
  int32_t *link = alloc_n<int32_t>(a, n);
  int32_t *cursor = alloc_n<int32_t>(a, n);
  double *dense = alloc_n<double>(a, n);
  auto done = [&](int s) {
    zlvsys_free(a, &head);
    zlvsys_free(a, &link);
    zlvsys_free(a, &cursor);
    zlvsys_free(a, &dense);
    return s;
  };
  if (!head || !link || !cursor || !dense) return done(1001);
  uint64_t work = 4 * uint64_t(n);
  for (int32_t j = 0; j < n; ++j) {
    head[j] = -1;
    dense[j] = 0.0;
  }
  // Every stored row must name a column: anything else has no mirror.
  for (int32_t j = n - 1; j >= 0; --j) {
    if (cnt[j] < 0 || beg[j] < 0 || beg[j] + cnt[j] > nzcap) return done(5012);
    for (int64_t p = beg[j]; p < beg[j] + cnt[j]; ++p)
      if (ind[p] < 0 || ind[p] >= n) return done(5012);
    work += uint64_t(cnt[j]);
    if (cnt[j] == 0) continue;
    const int32_t r = ind[beg[j]];
    link[j] = head[r];
    head[r] = j;
    cursor[j] = 0;
  }
  for (int32_t i = 0; i < n; ++i) {
    const int64_t b = beg[i], e = b + cnt[i];
    for (int64_t p = b; p < e; ++p) dense[ind[p]] = val[p];
    while (head[i] != -1) {
      const int32_t k = head[i];
      head[i] = link[k];
      const double mine = dense[k];
      const double other = val[beg[k] + cursor[k]];
      if (mine != other || std::isnan(mine) || std::isnan(other)) return done(5012);
      dense[k] = 0.0;
      if (++cursor[k] < cnt[k]) {
        const int32_t r = ind[beg[k] + cursor[k]];
        // Rows are sorted: the next entry of k waits in a later row.
        if (r <= i) return done(5012);
        link[k] = head[r];
        head[r] = k;
      }
      ++work;
    }
    for (int64_t p = b; p < e; ++p) {
      if (nonzero(dense[ind[p]])) return done(5012);
      dense[ind[p]] = 0.0;
    }
    work += 2 * uint64_t(e - b) + 1;
  }
  detmt_charge(env, work);
  return done(0);
}

int qpfactor_recount(ZLVENV *env, QMatrix *q, int32_t n, int32_t wcols, int32_t colcap) {
  Allocator *a = env->allocator;
  if (colcap < 0) return 1001;
  if (q->qlist == nullptr) q->qlist = alloc_n<int32_t>(a, colcap);
  if (q->qpos == nullptr) q->qpos = alloc_n<int32_t>(a, colcap);
  if (q->qlist == nullptr || q->qpos == nullptr) return 1001;
  uint64_t work = uint64_t(n) + 1;
  int32_t nquad = 0;
  if (q->diagonal) {
    for (int32_t j = 0; j < n; ++j) {
      if (nonzero(q->diag[j])) {
        q->qpos[j] = nquad;
        q->qlist[nquad++] = j;
      } else {
        q->qpos[j] = -1;
      }
    }
    q->nnz = nquad;
    q->offdiag = 0;
  } else {
    int64_t nnz = 0, off = 0;
    bool diagonal = true;
    for (int32_t j = 0; j < n; ++j) {
      if (q->cnt[j] == 0) {
        q->qpos[j] = -1;
        continue;
      }
      q->qpos[j] = nquad;
      q->qlist[nquad++] = j;
      nnz += q->cnt[j];
      const int64_t b = q->beg[j];
      for (int64_t p = b; p < b + q->cnt[j]; ++p) {
        if (!nonzero(q->val[p])) continue;
        if (q->rowind[p] == j)
          q->diag[j] = q->val[p];
        else
          ++off;
      }
      if (q->cnt[j] != 1 || q->rowind[b] != j) diagonal = false;
      work += uint64_t(q->cnt[j]);
    }
    q->nnz = nnz;
    q->offdiag = off;
    if (diagonal) {
      q->diagonal = 1;
      for (int32_t k = 0; k < nquad; ++k) q->diag[q->qlist[k]] = q->val[q->beg[q->qlist[k]]];
      q->nnz = nquad;
    }
  }
  q->nquad = nquad;
  for (int32_t j = n; j < wcols && j < colcap; ++j) {
    q->qpos[j] = -1;
    q->diag[j] = 0.0;
  }
  if (q->diagonal && q->beg != nullptr) {
    zlvsys_free(a, &q->beg);
    zlvsys_free(a, &q->cnt);
    zlvsys_free(a, &q->rowind);
    zlvsys_free(a, &q->val);
    q->nzcap = 0;
  }
  detmt_charge(env, work);
  return 0;
}

// ---- The factor ----------------------------------------------------------------------------

void qpfactor_free(ZLVENV *env, QFactor **slot) {
  if (slot == nullptr || *slot == nullptr) return;
  Allocator *a = env->allocator;
  QFactor *f = *slot;
  if (f->sparse != nullptr) barinit_factor_free(env, &f->sparse);
  zlvsys_free(a, &f->sigcount);
  zlvsys_free(a, &f->ordering);
  zlvsys_free(a, &f->inverse);
  zlvsys_free(a, &f->work);
  zlvsys_free(a, slot);
}

void qpfactor_loadcol(const FactorRequest *req, int32_t k, double *v, DetClock *clock) {
  const QpBlock *qp = static_cast<const QpBlock *>(req->qdata);
  const QMatrix *q = qp->q;
  const QFactor *f = qp->factor;
  const double s = req->aux;
  const int32_t col = q->qlist[f->ordering[k]];
  v[k] = 0.0;
  const int64_t b = q->beg[col], e = b + q->cnt[col];
  for (int64_t p = b; p < e; ++p) {
    const int32_t pos = q->qpos[q->rowind[p]];
    if (pos >= 0) v[f->inverse[pos]] = q->val[p] * s;
  }
  if (clock != nullptr) detclock_charge(clock, uint64_t(e - b) + 1);
}

void qpfactor_getcol(const FactorRequest *req, int32_t k, int32_t *count, const int32_t **pos,
                     double *val, DetClock *clock) {
  edfactor_column(req->factor->engine, k, count, pos, val);
  if (clock != nullptr) detclock_charge(clock, uint64_t(*count) + 1);
}

int qpfactor_compute(ZLVENV *env, QpBlock *qp, int32_t sense) {
  qpfactor_free(env, &qp->factor);
  Allocator *a = env->allocator;
  const QMatrix *q = qp->q;
  if (q == nullptr || q->diagonal) return 1003;
  const int32_t K = q->nquad;
  QFactor *f = static_cast<QFactor *>(zlvsys_calloc(a, 1, sizeof(QFactor)));
  if (f == nullptr) return 1001;
  qp->factor = f;
  f->order = K;
  f->sigcount = alloc_n<int32_t>(a, K);
  f->ordering = alloc_n<int32_t>(a, K);
  f->inverse = alloc_n<int32_t>(a, K);
  f->work = alloc_n<double>(a, K);
  if (!f->sigcount || !f->ordering || !f->inverse || !f->work) {
    qpfactor_free(env, &qp->factor);
    return 1001;
  }
  int32_t emphasis = 0;
  zlvparams_get_int(env, ZLV_PARAM_MEMORYEMPHASIS, &emphasis);
  if (emphasis != 0) zlvparams_set_int(env, ZLV_PARAM_MEMORYEMPHASIS, 0);
  DetClock *clock = detmt_env_clock(env);
  // As many workers as a parallel run would get.
  int s = barinit_factor_new(env, &f->sparse, K, K, 0, std::max(par_threads_wanted(env), 1));
  if (s == 0 && K > 0) {
    s = barorder_order_q(env, K, q->qlist, q->beg, q->cnt, q->rowind, q->qpos, f->ordering);
  }
  if (s == 0) {
    for (int32_t k = 0; k < K; ++k) f->inverse[f->ordering[k]] = k;
    if (K > 0) {
      QSymbolic sym{q->qlist, q->beg, q->cnt, q->rowind, q->qpos};
      s = barsymbo_report_q(env, f->sparse, K, &sym, f->ordering, f->inverse);
    }
  }
  if (s == 0) {
    std::fill(f->work, f->work + K, 0.0);
    FactorRequest req;
    req.factor = f->sparse;
    req.qdata = qp;
    req.aux = double(sense);
    s = barengin_factor_reset(&req, clock);
  }
  double *tmp = nullptr;
  if (s == 0 && K > 0) {
    tmp = alloc_n<double>(a, K);
    if (tmp == nullptr) s = 1001;
  }
  if (s == 0 && K > 0) {
    for (int32_t k = 0; k < K; ++k) tmp[k] = f->work[f->ordering[k]];
    std::swap(tmp, f->work);
    zlvsys_free(a, &tmp);
    // Significant entries of L·sqrt(D), counted per quadratic column.
    double *buf = alloc_n<double>(a, K);
    if (buf == nullptr) s = 1001;
    std::fill(f->sigcount, f->sigcount + K, 0);
    uint64_t work = 0;
    for (int32_t k = 0; k < K && s == 0; ++k) {
      int32_t count = 0;
      const int32_t *rows = nullptr;
      edfactor_column(f->sparse->engine, k, &count, &rows, buf);
      if (count <= 0) continue;
      const double d = buf[0];
      const double W = d >= 0.0 ? std::sqrt(d) : 0.0;
      if (!(W > 1e-13)) continue;
      f->sigcount[f->ordering[rows[0]]] += 1;
      for (int32_t t = 1; t < count; ++t)
        if (std::fabs(W * buf[t]) > 1e-13) f->sigcount[f->ordering[rows[t]]] += 1;
      work += uint64_t(count) + 1;
    }
    zlvsys_free(a, &buf);
    detmt_charge(env, work);
  }
  if (s == 0) {
    int64_t total = 0;
    for (int32_t k = 0; k < K; ++k) total += f->sigcount[k];
    f->nsig = total;
  }
  if (emphasis != 0) zlvparams_set_int(env, ZLV_PARAM_MEMORYEMPHASIS, emphasis);
  // A factor left by a failed computation would later read as valid.
  if (s != 0) qpfactor_free(env, &qp->factor);
  return s;
}

// ---- Convexity tests ------------------------------------------------------------------------

namespace {

// The verdict of a kept factor: its negative and unresolved pivots.
int factor_verdict(const QFactor *f, int strict) {
  if (f->sparse == nullptr) return 1;
  const SparseFactor *sf = f->sparse;
  if (sf->npivunres != 0) return 0;
  if (!strict) return sf->npivneg <= 0 ? 1 : 0;
  return sf->npivneg <= 0 && !(sf->pivmin < -1e-10) ? 1 : 0;
}

}  // namespace

int qpfactor_diag_convex(const ZLVLP *lp, int strict, DetClock *clock) {
  const QMatrix *q = qmat(lp);
  if (q == nullptr) return 1;
  const double t = strict ? 1e-10 : 1e-6;
  const double s = lp->lpdata->objsen;
  const int32_t n = lp->lpdata->cols;
  if (clock != nullptr) detclock_charge(clock, uint64_t(n) + 1);
  for (int32_t j = 0; j < n; ++j)
    if (s * qdiag(q, j) < -t) return 0;
  if (q->diagonal && ouris_is_qp(lp)) return 1;
  if (lp->qpdata->factor != nullptr) return factor_verdict(lp->qpdata->factor, strict);
  return lp->presolve != nullptr ? 1 : 0;
}

// ---- Certificate of indefiniteness ------------------------------------------------------------

int qpfactor_indefcert(ZLVENV *env, ZLVLP *lp, double *x) {
  const int32_t n = lp->lpdata->cols;
  for (int32_t j = 0; j < n; ++j) x[j] = 0.0;
  QpBlock *qp = lp->qpdata;
  if (qp == nullptr || qp->q == nullptr) return 5014;
  const QMatrix *q = qp->q;
  const double s = lp->lpdata->objsen;
  const double *c = ouris_is_scaled(lp) ? lp->lpdata->act_colscale : nullptr;
  // Values in the user's scaling.
  auto D = [&](int32_t j) { return c != nullptr ? q->diag[j] * c[j] * c[j] : q->diag[j]; };
  auto normalise = [&]() {
    double sum = 0.0;
    for (int32_t j = 0; j < n; ++j) sum += x[j] * x[j];
    const double len = std::sqrt(sum);
    if (len > 0.0)
      for (int32_t j = 0; j < n; ++j) x[j] /= len;
    detmt_charge(env, 2 * uint64_t(n) + 1);
    return 0;
  };
  detmt_charge(env, uint64_t(n) + 1);
  for (int32_t j = 0; j < n; ++j)
    if (s * D(j) < -1e-10) {
      x[j] = 1.0;
      return normalise();
    }
  if (!q->diagonal) {
    uint64_t work = 0;
    for (int32_t j = 0; j < n; ++j) {
      const int64_t b = q->beg[j];
      for (int64_t p = b; p < b + q->cnt[j]; ++p) {
        const int32_t i = q->rowind[p];
        const double v = c != nullptr ? q->val[p] * c[i] * c[j] : q->val[p];
        if (D(j) * D(i) - v * v < -1e-10) {
          if (s * D(j) > 0) {
            x[j] = s * v;
            x[i] = -s * D(j);
          } else if (s * D(i) > 0) {
            x[j] = -s * D(i);
            x[i] = s * v;
          } else {
            x[j] = s * v > 0 ? -1.0 : 1.0;
            x[i] = 1.0;
          }
          detmt_charge(env, work);
          return normalise();
        }
      }
      work += uint64_t(q->cnt[j]) + 1;
    }
    detmt_charge(env, work);
  }
  if (q->diagonal) return 5014;
  if (qp->factor == nullptr) {
    const int st = qpfactor_compute(env, qp, lp->lpdata->objsen);
    if (st != 0) return st;
    if (qp->factor == nullptr) return 5014;
  }
  const QFactor *f = qp->factor;
  const SparseFactor *sf = f->sparse;
  if (sf == nullptr || (!(sf->pivmin < -1e-10) && sf->npivneg == 0 && sf->npivunres == 0))
    return 5014;
  const int32_t K = f->order;
  Allocator *a = env->allocator;
  double *h = alloc_n<double>(a, K);
  if (h == nullptr) return 1001;
  FactorRequest req;
  req.factor = f->sparse;
  req.qdata = qp;
  req.aux = s;
  DetClock *clock = detmt_env_clock(env);
  int32_t best = -1;
  double bestratio = 0.0;
  for (int32_t k = 0; k < K; ++k) {
    const double d = sf->pivots[k];
    if (!(d < 1e-10)) continue;
    // Only the column's own slot is read, and the load sets it first.
    qpfactor_loadcol(&req, k, h, clock);
    const double rho = d / h[k];
    if (rho < 0.0 && (best < 0 || rho < bestratio)) {
      best = k;
      bestratio = rho;
    }
  }
  if (best < 0) {
    zlvsys_free(a, &h);
    return 5014;
  }
  std::fill(h, h + K, 0.0);
  h[best] = 1.0;
  const int st = edbsolve_solve(env, f->sparse, h);
  if (st == 0)
    for (int32_t p = 0; p < K; ++p) x[q->qlist[f->ordering[p]]] = h[p];
  zlvsys_free(a, &h);
  if (st != 0) return st;
  // Back in the user's scaling: a scaled value is c_j times the user's.
  if (c != nullptr)
    for (int32_t j = 0; j < n; ++j) x[j] /= c[j];
  return normalise();
}

namespace {

// Curvature x'(sense·Q)x of a unit direction and the largest |Q(i,j)|,
// both in the user's scaling.
void curvature(const ZLVLP *lp, const double *x, double *curv, double *big) {
  const QMatrix *q = lp->qpdata->q;
  const double *c = ouris_is_scaled(lp) ? lp->lpdata->act_colscale : nullptr;
  const int32_t n = lp->lpdata->cols;
  double sum = 0.0, m = 0.0;
  for (int32_t j = 0; j < n; ++j) {
    const double cj = c != nullptr ? c[j] : 1.0;
    for (int64_t p = q->beg[j]; p < q->beg[j] + q->cnt[j]; ++p) {
      const int32_t i = q->rowind[p];
      const double v = q->val[p] * cj * (c != nullptr ? c[i] : 1.0);
      sum += x[i] * v * x[j];
      m = std::max(m, std::fabs(v));
    }
  }
  *curv = double(lp->lpdata->objsen) * sum;
  *big = m;
}

}  // namespace

namespace {

// Makes the factor the convexity tests read; *untested is set when there
// is nothing to test (no quadratic column, or, with skip_fixed, every term
// of Q involves a fixed column). 0 or the factorisation's status.
int factor_for_tests(ZLVENV *env, ZLVLP *lp, bool *untested, bool skip_fixed = true) {
  QpBlock *qp = lp->qpdata;
  *untested = qp == nullptr || qp->q == nullptr || qp->q->nquad == 0 ||
              (skip_fixed && qp_q_allfixed(lp, detmt_env_clock(env)));
  if (*untested || qp->q->diagonal || qp->factor != nullptr) return 0;
  return qpfactor_compute(env, qp, lp->lpdata->objsen < 0 ? -1 : 1);
}

}  // namespace

namespace {

// Whether the certificate's unit direction x shows negative curvature
// beyond the rounding of its evaluation: x'(sense·Q)x, accumulated in
// extended precision over the user-scaled entries, below minus a bound on
// that evaluation's error (a few double roundings per term for the
// scaled entries, plus the extended-precision sum of nnz terms), both
// relative to the sum of the terms' magnitudes. For a semidefinite Q the
// exact value is never negative, so only a negative curvature past that
// bound proves Q indefinite.
bool negative_curvature(ZLVENV *env, const ZLVLP *lp, const double *x) {
  const QMatrix *q = lp->qpdata->q;
  const double *c = ouris_is_scaled(lp) ? lp->lpdata->act_colscale : nullptr;
  const int32_t n = lp->lpdata->cols;
  long double sum = 0.0L, mag = 0.0L;
  for (int32_t j = 0; j < n; ++j) {
    const double cj = c != nullptr ? c[j] : 1.0;
    for (int64_t p = q->beg[j]; p < q->beg[j] + q->cnt[j]; ++p) {
      const int32_t i = q->rowind[p];
      const double v = q->val[p] * cj * (c != nullptr ? c[i] : 1.0);
      const long double term = static_cast<long double>(x[i]) * v * x[j];
      sum += term;
      mag += std::fabs(term);
    }
  }
  detmt_charge(env, uint64_t(q->nnz) + uint64_t(n));
  const long double u = 0x1p-53L, ux = 0x1p-64L;
  const long double bound = (8.0L * u + 2.0L * (static_cast<long double>(q->nnz) + 2.0L) * ux) * mag;
  return double(lp->lpdata->objsen) * sum < -bound;
}

}  // namespace

int qpfactor_strict_convex(ZLVENV *env, ZLVLP *lp, int *convex, bool skip_fixed) {
  *convex = 1;
  bool untested = false;
  const int st = factor_for_tests(env, lp, &untested, skip_fixed);
  if (st != 0 || untested) return st;
  DetClock *clock = detmt_env_clock(env);
  *convex = qppsd_quicktest(lp, 1, clock);
  if (*convex) return 0;
  // The strict test stands when the diagonal or a 2x2 minor fails, or
  // when the factor counted a negative or an unresolved pivot.
  const QpBlock *qp = lp->qpdata;
  if (qp->q->diagonal || qp->factor == nullptr || qp->factor->sparse == nullptr) return 0;
  const SparseFactor *sf = qp->factor->sparse;
  if (sf->npivunres != 0 || sf->npivneg > 0 || !(sf->pivmin < -1e-10)) return 0;
  if (!qppsd_minortest(lp, 1, clock)) return 0;
  // Only the smallest pivot failed, a negative pivot small against its own
  // diagonal. Cancellation in the elimination of a singular semidefinite
  // Q leaves such pivots (cvxqp3 at n = 10000 shows -1.9e-7 beside
  // entries up to 9.5e4), so the certificate along it decides: Q is
  // refused only when that direction has negative curvature past rounding.
  const int32_t n = lp->lpdata->cols;
  double *x = alloc_n<double>(env->allocator, std::max(n, 1));
  if (x == nullptr) return 1001;
  const int cs = qpfactor_indefcert(env, lp, x);
  if (cs == 0 && !negative_curvature(env, lp, x)) *convex = 1;
  zlvsys_free(env->allocator, &x);
  // No certificate beside a failed test: the test stands.
  return cs == 5014 ? 0 : cs;
}

int qpfactor_convex(ZLVENV *env, ZLVLP *lp, int *convex) {
  *convex = 1;
  bool untested = false;
  const int fst = factor_for_tests(env, lp, &untested);
  if (fst != 0 || untested) return fst;
  DetClock *clock = detmt_env_clock(env);
  if (qppsd_quicktest(lp, 1, clock) && qpfactor_diag_convex(lp, 1, clock)) return 0;
  *convex = 0;
  QpBlock *qp = lp->qpdata;
  const QMatrix *q = qp->q;
  // A diagonal Q has no cancellation: its test stands.
  if (q->diagonal) return 0;
  const int32_t n = lp->lpdata->cols;
  double *x = alloc_n<double>(env->allocator, std::max(n, 1));
  if (x == nullptr) return 1001;
  const int st = qpfactor_indefcert(env, lp, x);
  if (st == 0) {
    double curv = 0.0, big = 0.0;
    curvature(lp, x, &curv, &big);
    detmt_charge(env, uint64_t(q->nnz) + uint64_t(n));
    *convex = curv >= -1e-6 * big ? 1 : 0;
  }
  zlvsys_free(env->allocator, &x);
  // No certificate beside a failed test: the test stands.
  return st == 5014 ? 0 : st;
}

void qpfactor_report_nonconvex(ZLVENV *env) {
  if (const char *fmt = error_format(env, 5002)) message_printf(env, env_error_channel(env), fmt, "objective");
}
