#include "zelvo/mip/miplazy_link.h"
#include "zelvo/mipext/mipsocpoa.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/heur/heurmgr.h"
#include "zelvo/mip/mipbbcut.h"
#include "zelvo/mip/mipbbeval.h"
#include "zelvo/mip/mipbbusr.h"
#include "zelvo/mip/mipclone.h"
#include "zelvo/mip/mipcpool.h"
#include "zelvo/mip/mipcutlist.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/miplazy.h"
#include "zelvo/mip/miplclst.h"
#include "zelvo/mip/miplimp.h"
#include "zelvo/mip/mipnode.h"
#include "zelvo/mip/mipnodelog.h"
#include "zelvo/mip/mipparroot.h"
#include "zelvo/mip/mippurge.h"
#include "zelvo/mip/mipslvlp.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/mip/mipzbest.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/query.h"
#include "zelvo/model/solution.h"
#include "zelvo/model/uchange.h"
#include "zelvo/mipext/mipsocp.h"
#include "zelvo/mipext/mipivar.h"
#include "zelvo/mipext/mipivar_prop.h"
#include "zelvo/mipext/mipsocp_conedata.h"
#include "zelvo/mipstruct/mipimpl.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/qp/qcon.h"
#include "zelvo/qp/qpload.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/simplex/advance.h"
#include "zelvo/simplex/stubs.h"


namespace {

constexpr int kConeCut = 28;
constexpr double kRatio = 1e10;
// Hidden barrier switches the continuous-copy solves set.
constexpr int kHiddenQcp3030 = 3030;
constexpr int kHiddenQcp3015 = 3015;

double sense_sign(const QConstr *c) { return c->sense == 'G' ? -1.0 : 1.0; }

// A cone row: squares only, no linear part, right-hand side 0, exactly one
// square whose coefficient has the sign opposite to the sense's (the head).
// *head receives its term's position.
bool cone_row(const QConstr *c, int64_t *head) {
  *head = -1;
  if (c->sense == 'E' || c->lincnt != 0 || c->rhs != 0.0 || c->quadcnt < 2) return false;
  const double s = sense_sign(c);
  for (int64_t k = 0; k < c->quadcnt; ++k) {
    if (c->quadrow[k] != c->quadcol[k]) return false;
    const double v = s * c->quadval[k];
    if (v < 0) {
      if (*head >= 0) return false;
      *head = k;
    } else if (!(v > 0)) {
      return false;
    }
  }
  return *head >= 0;
}

double row_violation(const QConstr *c, const double *x) {
  double act = 0;
  for (int32_t k = 0; k < c->lincnt; ++k) act += c->linval[k] * x[c->linind[k]];
  for (int64_t k = 0; k < c->quadcnt; ++k) act += c->quadval[k] * x[c->quadrow[k]] * x[c->quadcol[k]];
  return sense_sign(c) * (act - c->rhs);
}

int offer(ZLVENV *env, CutList *list, std::vector<int32_t> &ind, std::vector<double> &val, double rhs,
          bool *taken) {
  *taken = false;
  if (ind.empty()) return 0;
  int dup = 0, rejected = 0;
  int32_t pos = -1;
  const int st = mipcpool_addcut(env, list, kConeCut, 0, int32_t(ind.size()), 'L', rhs, kRatio, ind.data(),
                                 val.data(), &dup, &pos, &rejected);
  if (st == 0) *taken = dup == 0 && rejected == 0;
  return st;
}

// The search state's strategy snapshot, else the parameter.
int32_t strategy(ZLVENV *env, const ZLVLP *lp) {
  const MipSearchState *st = lp->mipdata != nullptr ? lp->mipdata->search : nullptr;
  return st != nullptr ? st->miqcpstrat : zlvparams_int_or(env, ZLV_PARAM_MIQCPSTRAT, 0);
}


}  // namespace

bool mipsocpoa_status_stops(int32_t code) { return code == 3 || code == 5; }

bool mipsocpoa_wanted(ZLVENV *env, ZLVLP *lp) {
  if (lp == nullptr || lp->lpdata == nullptr || !ouris_has_qconstraints(lp)) return false;
  // 1 asks for continuous relaxations; 0 starts with the cuts and lets
  // the root loop decide, 2 keeps them. Rows the cuts could not describe
  // never get here: the quadratic-constraint presolve refuses them (5002).
  return strategy(env, lp) != 1;
}

bool mipsocpoa_active(const ZLVLP *lp, const ZLVLP *node) {
  return lp != nullptr && node != nullptr && lp != node && ouris_has_qconstraints(lp) != 0 &&
         ouris_has_qconstraints(node) == 0;
}

double mipsocpoa_max_violation(const ZLVLP *lp, const double *x) {
  const QConstrBlock *b = lp != nullptr ? lp->qcdata : nullptr;
  double worst = 0;
  for (int32_t k = 0; b != nullptr && x != nullptr && k < b->count; ++k)
    worst = std::max(worst, row_violation(b->records[k], x));
  return worst;
}

namespace {

// How far the direction d leaves row c's recession cone, d scaled by
// 1/big: a cone's member norm beyond its head; for another convex row the
// larger of its quadratic part (0 along a recession direction) and the
// growth of its linear part.
// Row c's quadratic part *q and linear part *l at d / big, in the row's
// sense.
void ray_parts(const QConstr *c, const double *d, double big, double *q, double *l) {
  const double s = sense_sign(c);
  *q = 0;
  *l = 0;
  for (int64_t t = 0; t < c->quadcnt; ++t) *q += s * c->quadval[t] * (d[c->quadrow[t]] / big) * (d[c->quadcol[t]] / big);
  for (int32_t t = 0; t < c->lincnt; ++t) *l += s * c->linval[t] * d[c->linind[t]] / big;
}

double ray_row_violation(const QConstr *c, const double *d, double big) {
  const double s = sense_sign(c);
  int64_t h = -1;
  if (cone_row(c, &h)) {
    double sq = 0;
    for (int64_t t = 0; t < c->quadcnt; ++t)
      if (t != h) sq += s * c->quadval[t] * (d[c->quadrow[t]] / big) * (d[c->quadrow[t]] / big);
    return std::sqrt(std::max(0.0, sq)) - std::sqrt(-s * c->quadval[h]) * d[c->quadrow[h]] / big;
  }
  double q = 0, l = 0;
  ray_parts(c, d, big, &q, &l);
  return std::max(q, l);
}

// A legacy lazy-constraint or incumbent callback is installed: the
// acceptance check shows them only the points it completes itself, so the
// cone steps offer no point of their own.
bool legacy_user_checks(const MipWorkerContext *w) {
  return mipbbusr_has(w, MIPCB_SLOT_LAZY) || mipbbusr_has(w, MIPCB_SLOT_INCUMBENT);
}

bool row_in_range(const QConstr *c, int32_t n) {
  for (int64_t t = 0; t < c->quadcnt; ++t)
    if (c->quadrow[t] < 0 || c->quadrow[t] >= n || c->quadcol[t] < 0 || c->quadcol[t] >= n) return false;
  for (int32_t t = 0; t < c->lincnt; ++t)
    if (c->linind[t] < 0 || c->linind[t] >= n) return false;
  return true;
}

double largest_magnitude(const double *d, int32_t n) {
  double big = 0;
  for (int32_t j = 0; j < n; ++j) big = std::max(big, std::fabs(d[j]));
  return big;
}

}  // namespace

double mipsocpoa_ray_violation(const ZLVLP *lp, const double *d) {
  const QConstrBlock *b = lp != nullptr ? lp->qcdata : nullptr;
  if (b == nullptr || d == nullptr || lp->lpdata == nullptr) return 0;
  const int32_t n = lp->lpdata->cols;
  const double big = largest_magnitude(d, n);
  if (!(big > 0)) return 0;
  double worst = 0;
  for (int32_t k = 0; k < b->count; ++k) {
    const QConstr *c = b->records[k];
    if (!row_in_range(c, n)) return 1e75;
    worst = std::max(worst, ray_row_violation(c, d, big));
  }
  return worst;
}

bool mipsocpoa_ray_on_rows(ZLVENV *env, const ZLVLP *lp, const double *d) {
  const QConstrBlock *b = lp != nullptr ? lp->qcdata : nullptr;
  if (b == nullptr || d == nullptr || lp->lpdata == nullptr) return false;
  if (!(largest_magnitude(d, lp->lpdata->cols) > 0)) return false;
  return mipsocpoa_ray_violation(lp, d) <= zlvparams_dbl_or(env, ZLV_PARAM_EPRHS, 1e-6);
}

int mipsocpoa_separate_rows(ZLVENV *env, ZLVLP *lp, CutList *list, const double *x, int32_t mode,
                            int32_t *ncuts, int32_t *nviolated, int ray) {
  if (ncuts != nullptr) *ncuts = 0;
  if (nviolated != nullptr) *nviolated = 0;
  const QConstrBlock *b = lp != nullptr ? lp->qcdata : nullptr;
  if (b == nullptr || x == nullptr || list == nullptr) return 0;
  const double tol = zlvparams_dbl_or(env, ZLV_PARAM_EPRHS, 1e-6);
  const int32_t n = lp->lpdata->cols;
  std::vector<int32_t> ind;
  std::vector<double> val, grad, scaled;
  std::vector<int32_t> mark;
  const double big = ray ? largest_magnitude(x, n) : 1.0;
  if (ray && !(big > 0)) return 0;
  try {
    grad.assign(size_t(n), 0.0);
    mark.assign(size_t(n), 0);
    if (ray) scaled.assign(size_t(n), 0.0);
  } catch (const std::bad_alloc &) {
    return 1001;
  }
  const double *at = x;
  uint64_t work = 0;
  for (int32_t k = 0; k < b->count; ++k) {
    const QConstr *c = b->records[k];
    const double s = sense_sign(c);
    if (ray && !row_in_range(c, n)) return 1200;
    const double v = ray ? ray_row_violation(c, x, big) : row_violation(c, x);
    work += uint64_t(c->quadcnt) * 6 + uint64_t(c->lincnt) * 3;
    const bool violated = v > 0.1 * tol;
    if (!violated && (ray || !(mode >= 2 && v > -1e-6 * std::max(1.0, std::fabs(c->rhs))))) continue;
    if (ray) {
      // A direction d is cut by the tangent at t d, t >= 1 large enough
      // that the quadratic part outgrows the linear part there: the cut
      // then grows by 2 t q(d) + l(d) > 0 along d (at d itself the linear
      // part may keep d inside it). A cone's tangent is the same at every
      // t.
      double q = 0, l = 0;
      ray_parts(c, x, big, &q, &l);
      const double tr = q > 0 && l < 0 ? std::max(1.0, -2 * l / q) : 1.0;
      for (int64_t t = 0; t < c->quadcnt; ++t) {
        scaled[size_t(c->quadrow[t])] = tr * x[c->quadrow[t]] / big;
        scaled[size_t(c->quadcol[t])] = tr * x[c->quadcol[t]] / big;
      }
      at = scaled.data();
    }
    ind.clear();
    val.clear();
    double rhs = 0;
    int64_t h = -1;
    if (cone_row(c, &h)) {
      // sqrt(sum c_m x_m^2) <= sqrt(c_h) x_h: the norm's tangent at x.
      double sq = 0;
      for (int64_t t = 0; t < c->quadcnt; ++t)
        if (t != h) sq += s * c->quadval[t] * at[c->quadrow[t]] * at[c->quadrow[t]];
      const double norm = std::sqrt(sq);
      if (!(norm > 1e-12)) continue;
      for (int64_t t = 0; t < c->quadcnt; ++t) {
        if (t == h) continue;
        const double a = s * c->quadval[t] * at[c->quadrow[t]] / norm;
        if (a != 0.0) ind.push_back(c->quadrow[t]), val.push_back(a);
      }
      ind.push_back(c->quadrow[h]);
      val.push_back(-std::sqrt(-s * c->quadval[h]));
    } else {
      // A convex row f(x) <= b: grad f(x*) x <= b + q(x*), q the signed
      // quadratic part (f(x) >= f(x*) + grad f(x*)(x - x*), and
      // grad q(x*) x* = 2 q(x*)).
      double q = 0;
      auto touch = [&](int32_t j, double a) {
        if (!mark[size_t(j)]) mark[size_t(j)] = 1, ind.push_back(j);
        grad[size_t(j)] += a;
      };
      for (int32_t t = 0; t < c->lincnt; ++t) touch(c->linind[t], s * c->linval[t]);
      for (int64_t t = 0; t < c->quadcnt; ++t) {
        const int32_t r = c->quadrow[t], cc = c->quadcol[t];
        const double a = s * c->quadval[t];
        q += a * at[r] * at[cc];
        touch(r, a * at[cc]);
        touch(cc, a * at[r]);
      }
      rhs = s * c->rhs + q;
      size_t kept = 0;
      for (size_t p = 0; p < ind.size(); ++p) {
        const int32_t j = ind[p];
        const double a = grad[size_t(j)];
        grad[size_t(j)] = 0.0;
        mark[size_t(j)] = 0;
        if (a != 0.0) ind[kept] = j, val.push_back(a), ++kept;
      }
      ind.resize(kept);
    }
    bool taken = false;
    const int st = offer(env, list, ind, val, rhs, &taken);
    if (st != 0) {
      detmt_charge(env, work);
      return st;
    }
    if (taken && ncuts != nullptr) ++*ncuts;
    if (!taken && violated && nviolated != nullptr) ++*nviolated;
  }
  detmt_charge(env, work);
  return 0;
}

bool mipsocpoa_should_cut(int32_t k, double *viol, int32_t mode, double v, double tol) {
  const double prev = viol != nullptr ? viol[k] : 1e75;
  if (viol != nullptr) viol[k] = v;
  if (mode >= 3) return true;
  if (mode == 2 && v > -1e8) return true;
  return v > tol && (prev == 1e75 || mode > 0 || v > 10000 || v < 0.5 * prev);
}

double mipsocpoa_clean_cut(const double *x, int32_t *count, int32_t *ind, double *val, int ray, int drop, double *rhs,
                           const double *lb, const double *ub, double tol, double floor, double *dynamism) {
  double big = 0;
  for (int32_t t = 0; t < *count; ++t) big = std::max(big, std::fabs(val[t]));
  const double M = std::max({floor, std::fabs(*rhs), big});
  int32_t kept = 0;
  double act = 0, top = 0, low = 1e300;
  for (int32_t t = 0; t < *count; ++t) {
    const double a = val[t];
    if (drop && std::fabs(a) <= tol * M && std::fabs(a) <= 0.001) {
      // The term leaves with its least activity over the column's bounds
      // moved into the right-hand side, so the cut still holds at every
      // point the bounds allow; without that bound the term stays.
      const double bound = a > 0 ? (lb != nullptr ? lb[ind[t]] : -1e20) : (ub != nullptr ? ub[ind[t]] : 1e20);
      if (a == 0) continue;
      if (std::fabs(bound) < 1e20) {
        *rhs -= a * bound;
        continue;
      }
    }
    ind[kept] = ind[t];
    val[kept] = a;
    ++kept;
    act += a * x[ind[t]];
    top = std::max(top, std::fabs(a));
    low = std::min(low, std::fabs(a));
  }
  *count = kept;
  if (kept == 0 || !(low > 1e-13)) {
    *count = 0;
    *dynamism = 1.0;
  } else {
    *dynamism = top / low;
  }
  if (!ray) act -= *rhs;
  return act / std::max(top, M);
}

void mipsocpoa_rotated_tangent(double xs, double h, double *coef_s, double *coef_y, double *coef_h) {
  h = std::max(h, 1e-8);
  *coef_s = 2 * xs / h;
  *coef_y = -1.0;
  *coef_h = -(xs / h) * (xs / h);
}

int mipsocpoa_separate_conedata(ZLVENV *env, const MipSearchState *state, ZLVLP *lp, CutList *list, const double *x,
                                double ratio, int32_t mode, int per_term, double *viol, int32_t *ncuts, int64_t *nnz,
                                int32_t *nviolated, int ray) {
  if (ncuts != nullptr) *ncuts = 0;
  if (nnz != nullptr) *nnz = 0;
  if (nviolated != nullptr) *nviolated = 0;
  const ConeData *cd = lp != nullptr && lp->qcdata != nullptr ? lp->qcdata->cones : nullptr;
  if (cd == nullptr || x == nullptr || list == nullptr || lp->lpdata == nullptr) return 0;
  const int32_t n = lp->lpdata->cols;
  const MipConeRecord *rec = state != nullptr ? mipsoln_conerec(state) : nullptr;
  const double t = rec != nullptr ? rec->tolerance : zlvparams_dbl_or(env, ZLV_PARAM_EPRHS, 1e-6);
  const double d = rec != nullptr ? rec->drop_threshold : 1e-10;
  if (cd->firstcol < 0 || int64_t(cd->firstcol) + cd->ncols > n) return 1200;
  int st = cache_sync_lp(env, lp);
  if (st != 0) return st;
  // The implication table's per-column switching binaries, for the
  // perspective form of square cuts.
  const auto *impl = state != nullptr && state->glb != nullptr
                         ? static_cast<const ImplicationTable *>(state->slots[MIPSLOT_IMPLICATIONS].data)
                         : nullptr;
  const int32_t *vub = mipimpl_get_data(impl);
  // The added rows, row-wise, read once.
  const int32_t r0 = cd->firstrow, r1 = cd->rowend;
  const bool have_rows = r0 >= 0 && r1 > r0;
  if (have_rows && r1 > lp->lpdata->rows) return 1200;
  std::vector<int64_t> rbeg;
  std::vector<int32_t> rind, ind;
  std::vector<double> rval, val, z, rhs;
  std::vector<char> squared;
  try {
    z.assign(x, x + n);
    squared.assign(size_t(std::max(cd->ncols, 1)), 0);
    if (have_rows) {
      rbeg.assign(size_t(r1 - r0) + 1, 0);
      int64_t nz = 0, surplus = 0;
      st = query_getrows(env, lp, &nz, rbeg.data(), nullptr, nullptr, 0, &surplus, r0, r1 - 1);
      if (st != 0 && st != 1207) return st;
      const int64_t space = -surplus;
      rind.assign(size_t(std::max<int64_t>(space, 1)), 0);
      rval.assign(size_t(std::max<int64_t>(space, 1)), 0.0);
      st = query_getrows(env, lp, &nz, rbeg.data(), rind.data(), rval.data(), space, &surplus, r0, r1 - 1);
      if (st != 0) return st;
      rbeg.back() = nz;
      rhs.assign(size_t(r1 - r0), 0.0);
      for (int32_t i = r0; i < r1; ++i) rhs[size_t(i - r0)] = lp->lpdata->rhs[i];
    }
  } catch (const std::bad_alloc &) {
    return 1001;
  }
  uint64_t work = uint64_t(n);
  auto source = [&](int32_t j) { return mipsocp_conedata_source(cd, j); };
  // Offers one cut after its cleaning; *taken whether the list took it.
  auto offer_clean = [&](const double *point, int drop, double cut_rhs, double floor, bool *taken) -> int {
    *taken = false;
    int32_t cnt = int32_t(ind.size());
    double dyn = 1;
    const double sv = mipsocpoa_clean_cut(point, &cnt, ind.data(), val.data(), ray, drop, &cut_rhs, lp->lpdata->lb,
                                          lp->lpdata->ub, t, floor, &dyn);
    ind.resize(size_t(cnt));
    val.resize(size_t(cnt));
    if (cnt == 0 || !(mode > 1 || sv > 1e-5) || dyn > ratio) return 0;
    const int r = offer(env, list, ind, val, cut_rhs, taken);
    if (r == 0 && *taken) {
      if (ncuts != nullptr) ++*ncuts;
      if (nnz != nullptr) *nnz += cnt;
    }
    return r;
  };
  for (int32_t k = 0; k < cd->ncons; ++k) {
    const int32_t kind = cd->kinds[k];
    bool taken_any = false;
    double v = 0;
    if (kind == 2) {
      const int64_t idx = cd->rows != nullptr ? cd->rows[k] : -1;
      if (idx < 0 || idx >= cd->nkept) continue;
      const int64_t b0 = cd->begin[idx], e0 = cd->begin[idx + 1];
      if (e0 - b0 < 1) continue;
      const int32_t h = cd->members[b0];
      if (h < 0 || h >= n) return 1200;
      double sumsq = 0, H = 0;
      if (!mipsocpoa_member_sumsq(x, n, cd->members + b0 + 1, e0 - b0 - 1, &sumsq, &H)) return 1200;
      work += uint64_t(e0 - b0) * 2;
      const double norm = std::sqrt(sumsq);
      v = norm - x[h];
      if (!mipsocpoa_should_cut(k, viol, mode, v, t)) {
        if (v > t && nviolated != nullptr) ++*nviolated;
        continue;
      }
      const double keep = std::max({1.0, norm, H}) * d;
      ind.clear();
      val.clear();
      double w2 = 0;
      for (int64_t m = b0 + 1; m < e0; ++m) {
        const int32_t c = cd->members[m];
        if (std::fabs(x[c]) < keep) continue;
        ind.push_back(c);
        val.push_back(x[c]);
        w2 += x[c] * x[c];
      }
      if (!ind.empty()) {
        ind.push_back(h);
        val.push_back(-std::sqrt(w2));
        st = offer_clean(x, 0, 0.0, 0.1, &taken_any);
        if (st != 0) return st;
      }
    } else if (kind == 1 || kind == 3) {
      const int32_t row = cd->rows != nullptr ? cd->rows[k] : -1;
      if (!have_rows || row < r0 || row >= r1) continue;
      const int64_t b0 = rbeg[size_t(row - r0)], e0 = rbeg[size_t(row - r0) + 1];
      const int32_t head = kind == 1 && cd->heads != nullptr ? cd->heads[k] : -1;
      const int32_t partner = cd->partners[k];
      double sq = 0, lin = 0, a_const = 0, a_first = e0 > b0 ? rval[size_t(b0)] : -1.0;
      for (int64_t p = b0; p < e0; ++p) {
        const int32_t j = rind[size_t(p)];
        const double a = rval[size_t(p)];
        if (j < 0 || j >= n) return 1200;
        const int32_t s2 = source(j);
        if (s2 >= 0) {
          if (s2 >= n) return 1200;
          sq += a * x[s2] * x[s2];
        } else if (kind == 1 && j == partner) {
          a_const = a;
        } else if (kind == 3) {
          lin += a * x[j];
        }
      }
      work += uint64_t(e0 - b0) * 2;
      const double rrhs = rhs[size_t(row - r0)];
      if (kind == 1) {
        if (head < 0 || head >= n) return 1200;
        // Along a ray the constant does not grow: the ray leaves the cone
        // without it, whose tangent is the ray's cut below.
        v = std::sqrt(std::max(0.0, sq + (ray ? 0.0 : a_const))) - x[head];
      } else {
        // Along a ray only the squares grow without bound.
        v = ray ? sq : sq + lin - rrhs;
      }
      if (!mipsocpoa_should_cut(k, viol, mode, v, t)) {
        if (v > t && nviolated != nullptr) ++*nviolated;
        continue;
      }
      // The point lifted onto the constraint's added columns.
      double hstar = 0;
      for (int64_t p = b0; ray == 0 && p < e0; ++p) {
        const int32_t j = rind[size_t(p)], s2 = source(j);
        if (s2 >= 0) z[size_t(j)] = x[s2] * x[s2];
      }
      if (kind == 1 && ray) {
        // A ray is cut by the tangent of the cone without its constant,
        // which holds every point of the cone: its head goes onto that
        // cone's boundary (the ray's own head value gives a cut that
        // does not hold where the ray is off the cone).
        hstar = a_first < 0 ? std::sqrt(std::max(0.0, -sq / a_first)) : 0.0;
        if (hstar > 1e-10) z[size_t(head)] = hstar;
      } else if (kind == 1) {
        hstar = a_first != 0 ? std::sqrt(std::max(0.0, -(sq + a_const) / a_first)) : 0.0;
        if (hstar > 1e-10) {
          for (int64_t p = b0; p < e0; ++p) {
            const int32_t j = rind[size_t(p)], s2 = source(j);
            if (s2 >= 0) z[size_t(j)] = x[s2] * x[s2] / hstar;
          }
          if (partner >= 0 && partner < n) z[size_t(partner)] = 1 / hstar;
          z[size_t(head)] = hstar;
        }
      }
      // A ray gets the aggregated cut.
      const bool terms = ray == 0 && per_term != 0 && !(kind == 1 && partner >= 0 && e0 - b0 <= 3);
      // Along a ray a separable row is cut at the ray's point t d, with t
      // large enough that the squares outgrow the linear part there (the
      // tangent at any point holds for the convex row; at d itself the
      // linear part may keep the ray inside it).
      double tray = 1;
      if (ray && kind == 3 && sq > 0 && lin < 0) tray = std::max(1.0, -2 * lin / sq);
      if (ray && kind == 3)
        for (int64_t p = b0; p < e0; ++p) {
          const int32_t s2 = source(rind[size_t(p)]);
          if (s2 >= 0) z[size_t(s2)] = tray * x[s2];
        }
      if (terms) {
        for (int64_t p = b0; p < e0; ++p) {
          const int32_t y = rind[size_t(p)], s2 = source(y);
          if (s2 < 0) continue;
          const double xs = x[s2];
          if (!(xs * xs >= 1e-6)) continue;
          const double scale = std::fabs(xs) < 1 ? 1 / std::max(0.01, std::fabs(xs)) : 1.0;
          bool taken = false;
          ind.clear();
          val.clear();
          double cut_rhs = 0;
          if (kind == 3) {
            char &once = squared[size_t(y - cd->firstcol)];
            if (once) continue;
            const double tv = (xs * xs - x[y]) * scale;
            if (!(mode > 1 || tv > t)) continue;
            once = 1;
            // y >= x_s^2 at x*: 2 x* x_s - y <= x*^2. When a binary z
            // switches x_s off (z = 0 forces x_s <= 0 and x_s's lower bound
            // is 0), the perspective form 2 x* x_s - y - x*^2 z <= 0 holds
            // as well and is tighter for fractional z.
            const int32_t z = vub != nullptr && s2 < impl->ncols ? vub[s2] : -1;
            if (z >= 0 && z < n && z != s2 && std::fabs(state->glb[s2]) <= 1e-10 &&
                xs * xs > std::max(1.0, 2 * xs) * 10 * d) {
              ind = {s2, y, z};
              val = {2 * xs, -1.0, -xs * xs};
            } else {
              ind = {s2, y};
              val = {2 * xs, -1.0};
              cut_rhs = xs * xs;
            }
          } else {
            const double tv = (xs * xs - x[y] * hstar) * scale;
            if (!(mode > 1 || tv > t)) continue;
            double cs = 0, cy = 0, ch = 0;
            mipsocpoa_rotated_tangent(xs, hstar, &cs, &cy, &ch);
            ind = {s2, y, head};
            val = {cs, cy, ch};
          }
          st = offer_clean(x, 0, cut_rhs, 0.1, &taken);
          if (st != 0) return st;
          taken_any = taken_any || taken;
        }
        if (kind == 1 && partner >= 0 && partner < n) {
          const double h = std::max(hstar, 1e-8);
          if (mode > 1 || 1 - hstar * x[partner] > t) {
            // y_c x_h >= 1 at h: -y_c - x_h / h^2 <= -2 / h.
            ind = {partner, head};
            val = {-1.0, -1 / (h * h)};
            bool taken = false;
            st = offer_clean(x, 0, -2 / h, 0.1, &taken);
            if (st != 0) return st;
            taken_any = taken_any || taken;
          }
        }
      } else if (kind == 3 || hstar > 1e-10) {
        // Half the gradient of the constraint's quadratic form at the
        // lifted point. (A kind-1 point that cannot be lifted, every
        // member at 0, is on no boundary of the cone, where the form's
        // gradient gives no valid cut.)
        ind.clear();
        val.clear();
        double qsum = 0;
        auto add = [&](int32_t c, double a) {
          for (size_t q = 0; q < ind.size(); ++q)
            if (ind[q] == c) {
              val[q] += a;
              return;
            }
          ind.push_back(c);
          val.push_back(a);
        };
        double a_head = 0;
        for (int64_t p = b0; p < e0; ++p) {
          const int32_t j = rind[size_t(p)];
          const double a = rval[size_t(p)];
          const int32_t s2 = source(j);
          if (s2 >= 0) {
            add(s2, a * z[size_t(s2)]);
            qsum += a * z[size_t(s2)] * z[size_t(s2)];
          } else if (kind == 1) {
            if (j == head) a_head = a;
          } else {
            add(j, 0.5 * a);
          }
        }
        if (kind == 1) add(head, a_head * z[size_t(head)]);
        double cut_rhs = 0.5 * rrhs - a_const + 0.5 * (a_const + qsum);
        if (kind == 1) cut_rhs += 0.5 * a_head * z[size_t(head)] * z[size_t(head)];
        // The cone without its constant, tangent through its apex.
        if (kind == 1 && ray) cut_rhs = 0.5 * rrhs;
        st = offer_clean(x, 1, cut_rhs, 0.001, &taken_any);
        if (st != 0) return st;
      }
      // The lifted values go back to the point's.
      for (int64_t p = b0; p < e0; ++p) {
        const int32_t j = rind[size_t(p)];
        z[size_t(j)] = x[j];
      }
      if (head >= 0) z[size_t(head)] = x[head];
      if (partner >= 0 && partner < n) z[size_t(partner)] = x[partner];
      if (ray && kind == 3)
        for (int64_t p = b0; p < e0; ++p) {
          const int32_t s2 = source(rind[size_t(p)]);
          if (s2 >= 0) z[size_t(s2)] = x[s2];
        }
    } else {
      continue;
    }
    if (v > t && !taken_any && nviolated != nullptr) ++*nviolated;
  }
  detmt_charge(env, work);
  return 0;
}

const MipConeRecord *mipsocpoa_record(const MipSearchState *state, const ZLVLP *lp) {
  const MipConeRecord *rec = state != nullptr ? mipsoln_conerec(state) : nullptr;
  if (rec == nullptr || lp == nullptr || lp->lpdata == nullptr || rec->ncols != lp->lpdata->cols) return nullptr;
  const QConstrBlock *b = lp->qcdata;
  return b != nullptr && b->count == rec->ncones ? rec : nullptr;
}

int mipsocpoa_separate(ZLVENV *env, const MipSearchState *state, ZLVLP *lp, CutList *list, const double *x,
                       int32_t mode, double *viol, int32_t *ncuts, int64_t *nnz, int32_t *nviolated, int per_term,
                       int ray) {
  if (nnz != nullptr) *nnz = 0;
  if (mipsocp_has_conedata(lp)) {
    const int pt = per_term >= 0 ? per_term : mipsocp_term_cuts_enabled(mipsoln_conerec(state));
    return mipsocpoa_separate_conedata(env, state, lp, list, x, kRatio, mode, pt, viol, ncuts, nnz, nviolated,
                                       ray != 0 ? 1 : 0);
  }
  // A cone's tangent at a direction holds and cuts it as at a point (the
  // cone is homogeneous): the cone record's separator takes a ray as a
  // point.
  const MipConeRecord *rec = mipsocpoa_record(state, lp);
  if (rec != nullptr) return mipsocpoa_separate_cones(env, rec, list, x, kRatio, mode, viol, ncuts, nnz, nviolated);
  return mipsocpoa_separate_rows(env, lp, list, x, mode >= 2 ? 2 : 1, ncuts, nviolated, ray != 0 ? 1 : 0);
}

int mipsocpoa_barrier_solve(ZLVENV *env, ZLVLP *copy, int32_t *resolved, double tick_limit) {
  if (resolved != nullptr) *resolved = 0;
  if (env == nullptr || copy == nullptr || copy->lpdata == nullptr) return 1004;
  ScopedParams saved(env, {ZLV_PARAM_ADVIND, ZLV_PARAM_PREIND, ZLV_PARAM_REDUCE, ZLV_PARAM_AGGIND, kHiddenQcp3030,
                           kHiddenQcp3015, ZLV_PARAM_BARQCPEPCOMP, ZLV_PARAM_DETTILIM});
  if (tick_limit > 0 && tick_limit < saved.saved_dbl(ZLV_PARAM_DETTILIM, 1e75))
    zlvparams_set_dbl(env, ZLV_PARAM_DETTILIM, tick_limit);
  zlvparams_set_int(env, ZLV_PARAM_ADVIND, 0);
  zlvparams_set_int(env, ZLV_PARAM_PREIND, 1);
  zlvparams_set_int(env, ZLV_PARAM_REDUCE, int32_t(saved.saved_int(ZLV_PARAM_REDUCE, 3)) | 1);
  zlvparams_set_int(env, ZLV_PARAM_AGGIND, 1);
  zlvparams_set_int(env, kHiddenQcp3030, 1);
  zlvparams_set_int(env, kHiddenQcp3015, 3);
  const double eprhs = zlvparams_dbl_or(env, ZLV_PARAM_EPRHS, 1e-6);
  const double comp = saved.saved_dbl(ZLV_PARAM_BARQCPEPCOMP, 1e-7);
  int st = 0;
  for (int pass = 0; pass < 2; ++pass) {
    st = stubs_run_barrier(env, copy, nullptr, 0);
    if (st < 0) st = -st;
    if (st != 0 || pass > 0 || !(comp > 1e-12)) break;
    // A non-optimal end, or a point off its quadratic rows or its rows and
    // bounds beyond the tolerance, is solved once more with a tighter
    // complementarity tolerance.
    bool poor = copy->solstat == 6;
    if (!poor && ouris_has_solution(copy) != 0) {
      double qviol = 0, pviol = 0;
      if (miplazy_link->quality_getdblquality(env, copy, &qviol, 45, nullptr) != 0) qviol = 0;
      if (miplazy_link->quality_getdblquality(env, copy, &pviol, 1, nullptr) != 0) pviol = 0;
      poor = qviol > eprhs || pviol > eprhs;
    }
    if (!poor) break;
    if (resolved != nullptr) *resolved = 1;
    zlvparams_set_dbl(env, ZLV_PARAM_BARQCPEPCOMP, comp <= 1e-11 ? 1e-12 : std::max(comp / 100, 1e-11));
  }
  return st;
}

namespace {

// The added columns of lp's cone-data record at the point x (over lp's
// columns). A square column gets its source's square. A disaggregated
// cone's member columns, read off the cone's added row, stand for
// x_m^2 / x_head and its constant column for 1 / x_head. With the head at
// or below 1e-10 a member column gets 0, the limit on the cone, whose
// members vanish with its head; the constant column, which has no finite
// value there, keeps the point's. 1200 for a record that does not fit lp.
int lift_added_columns(ZLVENV *env, ZLVLP *lp, double *x) {
  const ConeData *cd = lp->qcdata != nullptr ? lp->qcdata->cones : nullptr;
  if (cd == nullptr || cd->ncols <= 0 || cd->sources == nullptr) return 0;
  const int32_t n = lp->lpdata->cols;
  if (cd->firstcol < 0 || int64_t(cd->firstcol) + cd->ncols > n) return 1200;
  for (int32_t c = 0; c < cd->ncols; ++c) {
    const int32_t s = cd->sources[c];
    if (s >= n) return 1200;
    if (s >= 0) x[cd->firstcol + c] = x[s] * x[s];
  }
  if (cd->kinds == nullptr || cd->rows == nullptr || cd->heads == nullptr || cd->partners == nullptr) return 0;
  std::vector<int32_t> ind;
  std::vector<double> val;
  for (int32_t k = 0; k < cd->ncons; ++k) {
    if (cd->kinds[k] != 1) continue;
    const int32_t row = cd->rows[k], head = cd->heads[k], partner = cd->partners[k];
    if (row < cd->firstrow || row >= cd->rowend || row >= lp->lpdata->rows || head < 0 || head >= n ||
        partner >= n)
      return 1200;
    if (ind.empty()) {
      const int st = cache_sync_lp(env, lp);
      if (st != 0) return st;
      try {
        ind.resize(size_t(n));
        val.resize(size_t(n));
      } catch (const std::bad_alloc &) {
        return 1001;
      }
    }
    int64_t nnz = 0, rb = 0, surplus = 0;
    const int st = query_getrows(env, lp, &nnz, &rb, ind.data(), val.data(), int64_t(n), &surplus, row, row);
    if (st != 0) return st;
    const double h = x[head];
    for (int64_t t = 0; t < nnz; ++t) {
      const int32_t j = ind[size_t(t)];
      const int32_t s = mipsocp_conedata_source(cd, j);
      if (s >= 0) x[j] = h > 1e-10 ? x[s] * x[s] / h : 0.0;
    }
    if (partner >= 0 && h > 1e-10) x[partner] = 1 / h;
  }
  return 0;
}

// The square columns of lp's cone-data record as (column, source) pairs:
// added columns standing for x_s^2, not a disaggregated cone's members
// (which stand for x_s^2 / x_head). 1200 for a record that does not fit lp.
int square_columns(ZLVENV *env, ZLVLP *lp, std::vector<std::pair<int32_t, int32_t>> *out) {
  out->clear();
  const ConeData *cd = lp->qcdata != nullptr ? lp->qcdata->cones : nullptr;
  if (cd == nullptr || cd->ncols <= 0 || cd->sources == nullptr) return 0;
  const int32_t n = lp->lpdata->cols;
  if (cd->firstcol < 0 || int64_t(cd->firstcol) + cd->ncols > n) return 1200;
  std::vector<char> member;
  try {
    member.assign(size_t(cd->ncols), 0);
    if (cd->kinds != nullptr && cd->rows != nullptr) {
      std::vector<int32_t> ind;
      std::vector<double> val;
      for (int32_t k = 0; k < cd->ncons; ++k) {
        if (cd->kinds[k] != 1) continue;
        const int32_t row = cd->rows[k];
        if (row < 0 || row >= lp->lpdata->rows) return 1200;
        if (ind.empty()) {
          const int st = cache_sync_lp(env, lp);
          if (st != 0) return st;
          ind.resize(size_t(n));
          val.resize(size_t(n));
        }
        int64_t nnz = 0, rb = 0, surplus = 0;
        const int st = query_getrows(env, lp, &nnz, &rb, ind.data(), val.data(), int64_t(n), &surplus, row, row);
        if (st != 0) return st;
        for (int64_t t = 0; t < nnz; ++t) {
          const int32_t c = ind[size_t(t)] - cd->firstcol;
          if (c >= 0 && c < cd->ncols) member[size_t(c)] = 1;
        }
      }
    }
    for (int32_t c = 0; c < cd->ncols; ++c) {
      const int32_t src = cd->sources[c];
      if (src >= n) return 1200;
      if (src >= 0 && !member[size_t(c)]) out->emplace_back(cd->firstcol + c, src);
    }
  } catch (const std::bad_alloc &) {
    return 1001;
  }
  return 0;
}

// The entries of ties whose column the point x (its square columns
// lifted) puts, beyond the feasibility tolerance, above its upper bound hi
// or into a row of the copy c that it breaks: broken[k] becomes 1 for
// them; *any whether there is one.
int copy_breaks_ties(ZLVENV *env, ZLVLP *c, const std::vector<std::pair<int32_t, int32_t>> &ties,
                     const std::vector<double> &hi, const double *x, std::vector<char> &broken, bool *any) {
  *any = false;
  const double tol = zlvparams_dbl_or(env, ZLV_PARAM_EPRHS, 1e-6);
  for (size_t k = 0; k < ties.size(); ++k) {
    const int32_t t = ties[k].first;
    if (x[t] > hi[size_t(t)] + tol * (1 + std::fabs(hi[size_t(t)]))) broken[k] = 1, *any = true;
  }
  int st = cache_sync_lp(env, c);
  if (st != 0) return st;
  const LpData *d = c->lpdata;
  std::vector<double> act;
  std::vector<char> touched;
  try {
    act.assign(size_t(std::max(d->rows, 1)), 0.0);
    touched.assign(size_t(std::max(d->rows, 1)), 0);
  } catch (const std::bad_alloc &) {
    return 1001;
  }
  for (const auto &q : ties)
    for (int64_t k = d->matbeg[q.first]; k < d->matbeg[q.first] + d->matcnt[q.first]; ++k)
      touched[size_t(d->matind[k])] = 1;
  uint64_t work = 0;
  for (int32_t j = 0; j < d->cols; ++j) {
    work += uint64_t(d->matcnt[j]);
    for (int64_t k = d->matbeg[j]; k < d->matbeg[j] + d->matcnt[j]; ++k)
      if (touched[size_t(d->matind[k])]) act[size_t(d->matind[k])] += d->matval[k] * x[j];
  }
  detmt_charge(env, work);
  for (int32_t i = 0; i < d->rows; ++i) {
    if (!touched[size_t(i)]) continue;
    const double r = d->rhs[i], g = tol * (1 + std::fabs(r)), a = act[size_t(i)];
    bool off = false;
    switch (d->sense[i]) {
      case 'L': off = a > r + g; break;
      case 'G': off = a < r - g; break;
      case 'E': off = std::fabs(a - r) > g; break;
      case 'R': {
        const double w = d->rngval != nullptr ? d->rngval[i] : 0.0;
        off = a < r + std::min(0.0, w) - g || a > r + std::max(0.0, w) + g;
        break;
      }
      default: break;
    }
    touched[size_t(i)] = off ? 2 : 1;
  }
  for (size_t k = 0; k < ties.size(); ++k)
    for (int64_t p = d->matbeg[ties[k].first]; !broken[k] && p < d->matbeg[ties[k].first] + d->matcnt[ties[k].first];
         ++p)
      if (touched[size_t(d->matind[p])] == 2) broken[k] = 1, *any = true;
  return 0;
}

// The continuous companion of node ("nodeqcp") when it describes lp's
// columns, else null.
ZLVLP *companion_of(const ZLVLP *lp, const ZLVLP *node) {
  ZLVLP *c = node != nullptr ? node->nodeqcp : nullptr;
  if (c == nullptr || c->lpdata == nullptr || c->lpdata->cols != lp->lpdata->cols) return nullptr;
  return c;
}

// The companion c brought back to lp's rows less the rows linearising its
// cones (the rows a previous solve added are deleted) under the bounds
// lb/ub: 0, 1004 for a companion with fewer rows, or a change's status.
int companion_at(ZLVENV *env, ZLVLP *lp, ZLVLP *c, const std::vector<double> &lb, const std::vector<double> &ub) {
  int st = cache_sync_lp(env, c);
  if (st != 0) return st;
  const ConeData *cd = lp->qcdata != nullptr ? lp->qcdata->cones : nullptr;
  const int32_t linrows = cd != nullptr && cd->ncols > 0 && cd->rowend > cd->firstrow ? cd->rowend - cd->firstrow : 0;
  const int32_t base = lp->lpdata->rows - linrows;
  const int32_t m = c->lpdata->rows;
  if (base < 0 || m < base) return 1004;
  if (m > base) st = uchange_delrows(env, c, base, m - 1);
  const int32_t n = c->lpdata->cols;
  if (st != 0 || n == 0) return st;
  std::vector<int32_t> ind;
  std::vector<char> lu;
  std::vector<double> bd;
  try {
    ind.resize(size_t(2 * n));
    lu.resize(size_t(2 * n));
    bd.resize(size_t(2 * n));
  } catch (const std::bad_alloc &) {
    return 1001;
  }
  for (int32_t j = 0; j < n; ++j) {
    ind[size_t(2 * j)] = ind[size_t(2 * j + 1)] = j;
    lu[size_t(2 * j)] = 'L';
    lu[size_t(2 * j + 1)] = 'U';
    bd[size_t(2 * j)] = lb[size_t(j)];
    bd[size_t(2 * j + 1)] = ub[size_t(j)];
  }
  return uchange_chgbds(env, c, 2 * n, ind.data(), lu.data(), bd.data());
}

// The continuous relaxation of lp (its rows, quadratic rows and objective,
// no column types) under the bounds lb/ub, solved by the barrier without
// crossover on a private copy; see mipsocpoa_solve_qcp_copy.
int solve_copy_at(ZLVENV *env, const MipSearchState *state, MipWorkerContext *w, ZLVLP *lp, ZLVLP *node,
                  int all_fixed, const std::vector<double> &lb, const std::vector<double> &ub, double tick_limit,
                  double *x, double *objective, int32_t *solstat, int32_t *repeated) {
  const LpData *d = lp->lpdata;
  const int32_t n = d->cols;
  int st = 0;
  // Indicator constraints whose indicator column the bounds fix at its
  // active value bound their linear columns in the copy: without them an
  // optimum of the copy may violate them, and with every integer column
  // fixed no branching could exclude it.
  std::vector<double> lo(lb), hi(ub);
  if (d->indset != nullptr && d->indset->count > 0) {
    st = mipivar_propagate_arrays(env, d->indset, lo.data(), hi.data());
    if (st != 0) return st;
    for (int32_t j = 0; j < n; ++j)
      if (lo[size_t(j)] > hi[size_t(j)]) {
        *solstat = 3;
        return 0;
      }
  }
  // The node LP's continuous companion when it has one (the cuts of an
  // earlier solve deleted, the node's bounds set), else a private copy of
  // lp under those bounds.
  ZLVLP *c = companion_of(lp, node);
  if (c != nullptr) {
    st = companion_at(env, lp, c, lo, hi);
  } else {
    c = load_createprob(env, &st, "qcpcopy");
    if (c == nullptr) return st != 0 ? st : 1001;
    ExactCopyParams exact(env, true);
    st = uchange_copylp(env, c, n, d->rows, d->objsen, d->obj, d->rhs, d->sense, d->matbeg, d->matcnt, d->matind,
                        d->matval, lo.data(), hi.data(), d->rngval, nullptr, nullptr);
    if (st == 0 && ouris_has_qpdata(lp)) st = qpload_cloneq(env, c, lp);
    if (st == 0) st = socpload_cloneqconstrs(env, c, lp, 0);
  }
  if (st == 0) st = mipsocpoa_copy_cuts(env, state, w, lp, node, c, all_fixed);
  if (st == 0) c->lpdata->objoffset = d->objoffset;
  // Square columns t = x_s^2 (source not fixed) that a row of the copy (a
  // cut) or a finite upper bound restricts: the rows that tie t to the
  // problem are gone, so t takes any value those ask for and they bind
  // nothing. While the lifted point (t = x_s^2) breaks such a bound or row
  // (at most twice), the copy is solved again with t >= x_s^2 for the
  // columns concerned.
  std::vector<std::pair<int32_t, int32_t>> ties;
  if (st == 0) st = square_columns(env, lp, &ties);
  if (st == 0 && !ties.empty()) st = cache_sync_lp(env, c);
  if (st == 0)
    ties.erase(std::remove_if(ties.begin(), ties.end(),
                              [&](const std::pair<int32_t, int32_t> &q) {
                                return !(hi[size_t(q.second)] - lo[size_t(q.second)] > 1e-10) ||
                                       (!(hi[size_t(q.first)] < 1e20) && c->lpdata->matcnt[q.first] == 0);
                              }),
               ties.end());
  const int32_t ties0 = c->qcdata != nullptr ? c->qcdata->count : 0;
  std::vector<char> tied, broken;
  try {
    tied.assign(ties.size(), 0);
    broken.assign(ties.size(), 0);
  } catch (const std::bad_alloc &) {
    st = 1001;
  }
  for (int32_t again_any = 0, pass = 0; st == 0; ++pass) {
    int32_t again = 0;
    // The companion is solved as the continuous problem it is (with the
    // presolve and primal reductions the solve asks for, which the solves
    // of node problems skip to keep their duals), then typed back.
    const int32_t type = c->probtype;
    c->probtype = ZLV_PROB_QCP;
    st = mipsocpoa_barrier_solve(env, c, &again, tick_limit);
    c->probtype = type;
    again_any |= again;
    if (st == 0 && repeated != nullptr) *repeated = again_any;
    bool point = false;
    if (st == 0) {
      *solstat = c->solstat;
      point = ouris_has_solution(c) != 0 && n > 0 && solution_getx(env, c, x, 0, n - 1) == 0;
      if (!point) {
        // Infeasible, unbounded and the limit ends are kept; others are 0.
        const int32_t cs = c->solstat;
        *solstat = cs == 3 || cs == 2 || cs == 11 || cs == 25 || cs == 13 ? cs : 0;
      } else {
        double val = 0;
        if (solution_getobjval(env, c, &val) == 0) *objective = d->objsen * val;
      }
    }
    // Fixed columns sit at their bound.
    if (st == 0 && *objective < 1e75)
      for (int32_t j = 0; j < n; ++j)
        if (!(hi[size_t(j)] - lo[size_t(j)] > 1e-10)) x[j] = lo[size_t(j)];
    // The columns the linearisation added take their values at the point
    // (neither the copy nor the companion holds the rows that tie them to
    // it, so their own values for them mean nothing).
    if (st == 0 && point) st = lift_added_columns(env, lp, x);
    if (st != 0 || !point || pass == 2 || ties.empty()) break;
    bool any = false;
    std::fill(broken.begin(), broken.end(), 0);
    st = copy_breaks_ties(env, c, ties, hi, x, broken, &any);
    bool added = false;
    for (size_t k = 0; st == 0 && any && k < ties.size(); ++k) {
      if (!broken[k] || tied[k]) continue;
      if (!added) preutil_free_presolve(env, c);
      const double minus_one = -1.0, one = 1.0;
      st = socpload_addqconstr(env, c, 1, 1, 0.0, 'L', &ties[k].first, &minus_one, &ties[k].second, &ties[k].second,
                               &one, nullptr);
      tied[k] = 1;
      added = true;
    }
    if (st != 0 || !added) break;
    *objective = 1e75;
    *solstat = 0;
  }
  // The companion keeps no presolve state: its presolved problem belongs
  // to the environment of this solve, which a worker's companion outlives.
  if (c != companion_of(lp, node)) {
    load_freeprob(env, &c);
  } else {
    preutil_free_presolve(env, c);
    const int32_t ties1 = c->qcdata != nullptr ? c->qcdata->count : 0;
    if (ties1 > ties0) {
      const int s2 = socpload_delqconstrs(env, c, ties0, ties1 - 1);
      if (st == 0) st = s2;
    }
  }
  return st;
}

// The node's bounds of lp's n columns, with lp's pending changes flushed
// first: 0, 1001 or a query's error.
int node_bounds(ZLVENV *env, ZLVLP *lp, ZLVLP *node, int32_t n, std::vector<double> &lb, std::vector<double> &ub) {
  int st = cache_sync_lp(env, lp);
  if (st != 0) return st;
  try {
    lb.resize(size_t(std::max(n, 1)));
    ub.resize(size_t(std::max(n, 1)));
  } catch (const std::bad_alloc &) {
    return 1001;
  }
  if (n > 0) {
    st = query_getlb(env, node, lb.data(), 0, n - 1);
    if (st == 0) st = query_getub(env, node, ub.data(), 0, n - 1);
  }
  return st;
}

}  // namespace

int mipsocpoa_copy_cuts(ZLVENV *env, const MipSearchState *state, MipWorkerContext *w, ZLVLP *lp, ZLVLP *node,
                        ZLVLP *copy, int all_fixed) {
  if (env == nullptr || lp == nullptr || lp->lpdata == nullptr || copy == nullptr || copy->lpdata == nullptr)
    return 1004;
  int sync = cache_sync_lp(env, lp);
  if (sync == 0) sync = cache_sync_lp(env, copy);
  if (sync != 0) return sync;
  const int32_t n = lp->lpdata->cols;
  if (copy->lpdata->cols != n || (node != nullptr && (node->lpdata == nullptr || node->lpdata->cols != n)))
    return 1004;
  // The copy keeps lp's rows less the linearisation's added rows: the
  // true quadratic rows stand for those. Rows beyond lp's (cuts of an
  // earlier call) go first, then the added rows, which need not be lp's
  // last (rows presolve adds after the linearisation follow them).
  {
    const int32_t m = lp->lpdata->rows, have = copy->lpdata->rows;
    int st = have > m ? uchange_delrows(env, copy, m, have - 1) : 0;
    if (st == 0 && have >= m) st = mipsocp_conedata_delrows(env, lp, copy);
    if (st != 0) return st;
  }
  std::vector<int64_t> beg;
  std::vector<int32_t> ind;
  std::vector<double> val, rhs;
  std::string sense;
  // A row over lp's columns into the buffers (false for an index out of
  // range).
  auto push = [&](const int32_t *ri, const double *rv, int64_t cnt, char s, double b) {
    for (int64_t t = 0; t < cnt; ++t)
      if (ri[t] < 0 || ri[t] >= n) return false;
    beg.push_back(int64_t(ind.size()));
    ind.insert(ind.end(), ri, ri + cnt);
    val.insert(val.end(), rv, rv + cnt);
    sense.push_back(s);
    rhs.push_back(b);
    return true;
  };
  auto wanted = [&](int type) { return all_fixed ? type == 15 || type == 16 : type != 28; };
  // A live cut record of a wanted type.
  auto push_record = [&](const CutRecord *r) {
    if (r == nullptr || r->level < 0 || !wanted(r->type)) return true;
    return push(r->indices, r->values, r->nnz, r->sense, r->rhs);
  };
  bool ok = true;
  try {
    // The pool's active cuts (a deferred worker's staged rows after the
    // shared ones).
    CutPool *pool = state != nullptr ? state->cutpool1 : nullptr;
    CutList *common = mipcpool_commonlist(pool);
    const CutIndexList *active = pool == nullptr                 ? nullptr
                                 : mipcpool_activelist(pool) != nullptr ? mipcpool_activelist(pool)
                                                                        : mipcpool_parentactivelist(pool);
    if (common != nullptr && active != nullptr) {
      mipcpool_rdlock(env, common);
      const int32_t len = pool->staged != nullptr ? std::min(pool->staged_active, active->count) : active->count;
      for (int32_t e = 0; ok && e < len; ++e) {
        const int32_t q = active->positions[e];
        if (q >= 0 && q < common->count) ok = push_record(common->rows[q]);
      }
      mipcpool_unlock(common);
      for (int32_t e = 0; ok && pool->staged != nullptr && e < pool->staged->count; ++e)
        ok = push_record(pool->staged->rows[e]);
    }
    // The node's local cuts and, unless every integer column is fixed,
    // its implied-bound rows.
    const auto *local = w != nullptr ? static_cast<const LocalCutList *>(w->localcuts91) : nullptr;
    const CutPool *local_pool = state != nullptr ? state->cutpool2 : nullptr;
    for (int32_t k = 0; ok && local != nullptr && k < local->cuts.count; ++k)
      ok = push_record(mipcpool_poolrow(env, local_pool, &local->cuts, local->cuts.positions[k]));
    const auto *impl = w != nullptr ? static_cast<const LocalImplicationList *>(w->localimpl92) : nullptr;
    if (ok && !all_fixed && node != nullptr && impl != nullptr && impl->rows != nullptr && impl->count > 0) {
      int st = cache_sync_lp(env, node);
      if (st != 0) return st;
      const int32_t m = node->lpdata->rows;
      std::vector<int32_t> ri(size_t(std::max(n, 1)));
      std::vector<double> rv(size_t(std::max(n, 1)));
      for (int32_t k = 0; ok && k < impl->count; ++k) {
        const int32_t i = impl->rows[k];
        if (i < 0 || i >= m) return 1200;
        int64_t nnz = 0, rb = 0, surplus = 0;
        double b = 0;
        char s = 'L';
        st = query_getrows(env, node, &nnz, &rb, ri.data(), rv.data(), int64_t(n), &surplus, i, i);
        if (st == 0) st = query_getrhs(env, node, &b, i, i);
        if (st == 0) st = query_getsense(env, node, &s, i, i);
        if (st != 0) return st;
        if (s == 'R') continue;  // implied-bound rows are one-sided
        ok = push(ri.data(), rv.data(), nnz, s, b);
      }
    }
  } catch (const std::bad_alloc &) {
    return 1001;
  }
  if (!ok) return 1200;
  if (sense.empty()) return 0;
  return uchange_addrows(env, copy, 0, int32_t(sense.size()), int64_t(ind.size()), rhs.data(), sense.data(),
                         beg.data(), ind.data(), val.data(), nullptr, nullptr);
}

double mipsocpoa_copy_tick_limit(ZLVENV *env, const MipSearchState *state, const ZLVLP *lp, const double *lb,
                                 const double *ub) {
  const char *ctype = lp != nullptr && lp->lpdata != nullptr ? lp->lpdata->ctype : nullptr;
  bool free_int = false;
  for (int32_t j = 0; !free_int && ctype != nullptr && j < lp->lpdata->cols; ++j)
    free_int = ctype[j] != 'C' && ub[j] - lb[j] > 1e-10;
  if (!free_int) return 0.0;
  double limit = 95.367431640625;
  if (state != nullptr) {
    const uint64_t now = detmt_env_clock(env)->count, start = state->timing.start_ticks;
    const double t_lp = detmt_count_to_ticks(uint64_t(std::max<int64_t>(state->stats.lp_ticks, 0)));
    const double t_mip = start > 0 && now > start ? detmt_count_to_ticks(now - start) : 0.0;
    limit = std::max({10 * t_lp, 2 * t_mip, limit});
  }
  return limit;
}

int mipsocpoa_solve_qcp_copy(ZLVENV *env, const MipSearchState *state, MipWorkerContext *w, ZLVLP *lp, ZLVLP *node,
                             double *x,
                             double *objective, int32_t *solstat, int32_t *repeated) {
  *objective = 1e75;
  *solstat = 0;
  if (repeated != nullptr) *repeated = 0;
  if (lp == nullptr || lp->lpdata == nullptr || node == nullptr || node->lpdata == nullptr) return 1004;
  const int32_t n = lp->lpdata->cols;
  if (node->lpdata->cols != n) return 1004;
  std::vector<double> lb, ub;
  int st = node_bounds(env, lp, node, n, lb, ub);
  if (st != 0) return st;
  // No limit means every non-continuous column is fixed at the node: the
  // solve then takes only the user and table cuts.
  const double limit = mipsocpoa_copy_tick_limit(env, state, lp, lb.data(), ub.data());
  const int all_fixed = limit > 0 ? 0 : 1;
  return solve_copy_at(env, state, w, lp, node, all_fixed, lb, ub, limit, x, objective, solstat, repeated);
}

bool mipsocp_check_point(ZLVENV *env, const ZLVLP *lp, const double *x) {
  const QConstrBlock *b = lp != nullptr ? lp->qcdata : nullptr;
  if (b == nullptr || x == nullptr) return true;
  const double t = 0.01 * zlvparams_dbl_or(env, ZLV_PARAM_EPRHS, 1e-6);
  uint64_t work = 0;
  bool ok = true;
  for (int32_t k = 0; ok && k < b->count; ++k) {
    const QConstr *c = b->records[k];
    int64_t h = -1;
    if (cone_row(c, &h)) {
      // sqrt(sum c_m x_m^2) - sqrt(c_h) x_h, the cone's own measure.
      const double s = sense_sign(c);
      double sum = 0;
      for (int64_t q = 0; q < c->quadcnt; ++q)
        if (q != h) sum += s * c->quadval[q] * x[c->quadrow[q]] * x[c->quadrow[q]];
      ok = std::sqrt(sum) - std::sqrt(-s * c->quadval[h]) * x[c->quadrow[h]] <= t;
    } else {
      ok = row_violation(c, x) <= t;
    }
    work += uint64_t(c->quadcnt) + uint64_t(c->lincnt) + 1;
  }
  detmt_charge(env, work);
  return ok;
}

int mipsocpoa_complete_solution(ZLVENV *env, MipSearchState *state, MipWorkerContext *w, ZLVLP *lp, ZLVLP *node,
                                double *x,
                                double *objective, int32_t *stop, int32_t *feasible, int32_t *unchanged) {
  *stop = 0;
  *feasible = 1;
  *unchanged = 1;
  if (env == nullptr || lp == nullptr || lp->lpdata == nullptr || node == nullptr || node->lpdata == nullptr ||
      x == nullptr)
    return 1004;
  const int32_t n = lp->lpdata->cols;
  if (node->lpdata->cols != n) return 1004;
  // The rows of the node LP's continuous companion (lp's own without one).
  const ZLVLP *rows = companion_of(lp, node);
  if (mipsocp_check_point(env, rows != nullptr ? rows : lp, x)) return 0;
  *feasible = 0;
  *unchanged = 0;
  *objective = 1e75;
  std::vector<double> lb, ub;
  int st = node_bounds(env, lp, node, n, lb, ub);
  if (st != 0) return st;
  // Binary and integer columns within the integrality tolerance of an
  // integer are fixed there (inside their node bounds).
  const char *ctype = lp->lpdata->ctype;
  const double epint = zlvparams_dbl_or(env, ZLV_PARAM_EPINT, 1e-5);
  for (int32_t j = 0; ctype != nullptr && j < n; ++j) {
    if (ctype[j] != 'B' && ctype[j] != 'I') continue;
    const double r = std::floor(x[j] + 0.5);
    if (std::fabs(x[j] - r) <= epint) lb[size_t(j)] = ub[size_t(j)] = std::min(std::max(r, lb[size_t(j)]), ub[size_t(j)]);
  }
  const double B = state != nullptr && state->tracker != nullptr ? mipzbest_get_bound(state->tracker) : -1e75;
  double obj = 1e75;
  int32_t stat = 0;
  std::vector<double> y;
  try {
    y.assign(size_t(std::max(n, 1)), 0.0);
  } catch (const std::bad_alloc &) {
    return 1001;
  }
  st = solve_copy_at(env, state, w, lp, node, 1, lb, ub, 0.0, y.data(), &obj, &stat, nullptr);
  if (st != 0) return st;
  if (obj < 1e75) std::copy(y.begin(), y.begin() + n, x);
  switch (stat) {
    case 1:
      *feasible = 1;
      *objective = obj;
      // Below the search's best bound by more than its tolerance: a
      // numerical artefact, not a solution.
      if (B > -1e75 && obj < B - (std::fabs(B) + 0.01) * 1e-4) {
        *stop = 1;
        *feasible = 0;
      }
      break;
    case 6: *objective = obj; break;
    case 3: break;
    default:
      // A limit ends the search with its status.
      *stop = 1;
      return stat == 11 ? 108 : stat == 25 ? 132 : stat == 13 ? 114 : 0;
  }
  return 0;
}

int mipsocpoa_root_cuts(ZLVENV *env, const MipSearchState *state, ZLVLP *lp, ZLVLP *node, CutList *list,
                        int32_t *ncuts, int32_t *infeasible) {
  *ncuts = 0;
  *infeasible = 0;
  if (lp == nullptr || lp->qcdata == nullptr || list == nullptr) return 0;
  const QConstrBlock *b = lp->qcdata;
  const MipConeRecord *rec = mipsocpoa_record(state, lp);
  // |sqrt(c_m) x_m| <= sqrt(c_h) x_h for every member of every cone.
  std::vector<int32_t> ind;
  std::vector<double> val;
  if (rec != nullptr) {
    const int st = mipsocp_initial_cuts(env, rec, list, ncuts);
    if (st != 0) return st;
  }
  for (int32_t k = 0; rec == nullptr && k < b->count; ++k) {
    const QConstr *c = b->records[k];
    int64_t h = -1;
    if (!cone_row(c, &h)) continue;
    const double s = sense_sign(c), wh = std::sqrt(-s * c->quadval[h]);
    for (int64_t t = 0; t < c->quadcnt; ++t) {
      if (t == h) continue;
      const double wm = std::sqrt(s * c->quadval[t]);
      for (double sign : {1.0, -1.0}) {
        ind = {c->quadrow[t], c->quadrow[h]};
        val = {sign * wm, -wh};
        bool taken = false;
        const int st = offer(env, list, ind, val, 0.0, &taken);
        if (st != 0) return st;
        if (taken) ++*ncuts;
      }
    }
  }
  std::vector<double> x;
  try {
    x.assign(size_t(std::max(lp->lpdata->cols, 1)), 0.0);
  } catch (const std::bad_alloc &) {
    return 1001;
  }
  double obj = 1e75;
  int32_t stat = 0;
  int st = mipsocpoa_solve_qcp_copy(env, state, nullptr, lp, node, x.data(), &obj, &stat);
  if (st == 0 && stat == 3) *infeasible = 1;
  if (st != 0 || obj >= 1e75) return st;
  int32_t more = 0;
  st = mipsocpoa_separate(env, state, lp, list, x.data(), 2, nullptr, &more, nullptr, nullptr);
  *ncuts += more;
  return st;
}

namespace {

std::atomic<int64_t> g_node_calls{0}, g_node_on_rows{0}, g_node_solves{0}, g_node_decided{0}, g_node_rounds{0},
    g_node_completions{0}, g_node_tries{0}, g_node_purged{0},
    g_node_handed{0};

void count(std::atomic<int64_t> &c) { c.fetch_add(1, std::memory_order_relaxed); }

// Adds the deterministic clock counts of its scope to sum.
struct TickSpan {
  ZLVENV *env;
  std::atomic<uint64_t> &sum;
  uint64_t start;
  TickSpan(ZLVENV *e, std::atomic<uint64_t> &s) : env(e), sum(s), start(detmt_env_clock(e)->count) {}
  ~TickSpan() {
    const uint64_t now = detmt_env_clock(env)->count;
    if (now > start) sum.fetch_add(now - start, std::memory_order_relaxed);
  }
  TickSpan(const TickSpan &) = delete;
  TickSpan &operator=(const TickSpan &) = delete;
};

std::atomic<uint64_t> g_node_ticks{0}, g_root_ticks{0};

}  // namespace

void mipsocpoa_node_counters(ConeNodeCounters *out) {
  out->calls = g_node_calls.load();
  out->on_rows = g_node_on_rows.load();
  out->relaxations = g_node_solves.load();
  out->decided = g_node_decided.load();
  out->lp_rounds = g_node_rounds.load();
  out->completions = g_node_completions.load();
  out->tries = g_node_tries.load();
  out->purged_after_relaxation = g_node_purged.load();
  out->handed = g_node_handed.load();
  out->ticks = detmt_count_to_ticks(g_node_ticks.load());
}

void mipsocpoa_reset_node_counters() {
  g_node_calls = 0;
  g_node_on_rows = 0;
  g_node_solves = 0;
  g_node_decided = 0;
  g_node_rounds = 0;
  g_node_completions = 0;
  g_node_tries = 0;
  g_node_purged = 0;
  g_node_handed = 0;
  g_node_ticks = 0;
}

int mipsocpoa_integral_node(ZLVENV *env, MipSearchState *state, ZLVLP *lp, ZLVLP *node, MipData *md,
                            MipRunContext *run, void *solve_arg, MipNode *noderec, int64_t open_adjust,
                            double *lp_obj, int64_t *iterations, int32_t *accepted, int32_t *eval, int32_t *solved,
                            int32_t slot) {
  if (accepted != nullptr) *accepted = 0;
  if (solved != nullptr) *solved = 0;
  if (env == nullptr || state == nullptr || lp == nullptr || lp->lpdata == nullptr || node == nullptr ||
      node->lpdata == nullptr || md == nullptr || md->worker == nullptr || lp_obj == nullptr ||
      iterations == nullptr || accepted == nullptr || eval == nullptr || solved == nullptr ||
      state->cutpool1 == nullptr)
    return 1004;
  const TickSpan span(env, g_node_ticks);
  MipWorkerContext *w = md->worker;
  CutPool *pool = state->cutpool1;
  if (w->x == nullptr || slot < 0 || slot >= pool->nslots) return 1004;
  CutList *list = mipcpool_cutlist(pool, slot);
  if (list == nullptr) return 1004;
  const int32_t n = lp->lpdata->cols;
  if (node->lpdata->cols != n || w->ncols < n) return 1004;
  int st = cache_sync_lp(env, node);
  if (st != 0) return st;
  const char *ctype = lp->lpdata->ctype;
  const SosData *sos = lp->lpdata->sos;
  // A pool without cut lists (a separate child's) takes the handler's rows
  // for this node only: they leave again at the end.
  const bool no_lists = mipcpool_isempty(pool);
  const int32_t rows0 = node->lpdata->rows, m0 = rows0;
  ZLVLP *outer = mipincum_root_original(lp);
  const int at_root = noderec == nullptr || noderec->depth == 0 ? 1 : 0;
  int32_t out = *eval;
  bool cone_infeasible = false;
  NodeLpOutcome trouble{0, -1};
  // The acceptance check shows the legacy lazy-constraint and incumbent
  // callbacks only the points it completes: with one of them installed no
  // point is offered here. A point on the rows goes back to the caller as
  // integral (in w->x, the relaxation's marked off the LP), whose
  // lazy-constraint loop, callbacks and acceptance follow; completions
  // still steer the cut rounds but are not offered.
  const bool user_checks = legacy_user_checks(w);
  auto evaluate = [&](int resolve) {
    return mipbb_evalnodelp(env, state, node, w, run, resolve, mipbb_cutoff_locked(env, state), ctype, sos, nullptr,
                            &out);
  };
  // The node LP solved again; *its_out (may be null) receives its
  // iterations, which go to the caller's count when counted.
  auto solve_lp = [&](bool counted, int64_t *its_out) {
    int64_t its = 0, ticks = 0;
    double obj = 1e75;
    int r = mipslvlp_solvenodelp(env, state, node, md, solve_arg, ctype, w->node_alg, &trouble, &its, &ticks, &obj,
                                 w->x);
    if (counted) *iterations += its;
    if (its_out != nullptr) *its_out = its;
    if (r == 0) w->node_obj = *lp_obj = obj;
    return r;
  };
  // Offers the point x (objective obj) through the acceptance check with
  // the node record. An accepted one gets a node-log line by log: 0 none,
  // 1 always (with obj), 2 when the stored objective is not below obj
  // (with that objective). The worker's point and objective come back.
  // *stop: the check's outcome when it ends the handler (3 or 5; the
  // acceptance check reports 5 when it asks for branching), else 0.
  auto offer_point = [&](const double *x, double obj, int32_t *stop, int log) {
    std::vector<double> saved(w->x, w->x + n);
    const double saved_obj = w->node_obj;
    std::copy(x, x + n, w->x);
    w->node_obj = obj;
    int32_t oc = kEvalIntegral;
    int acc = 0;
    int r = mipbb_accept_integral(env, outer, lp, state, w, run, noderec, at_root, &oc, &acc, nullptr, nullptr);
    std::copy(saved.begin(), saved.end(), w->x);
    w->node_obj = saved_obj;
    *stop = r == 0 && mipsocpoa_status_stops(oc) ? oc : 0;
    if (r == 0 && acc != 0) {
      *accepted = 1;
      const double found = mipincum_get_objval(state->incumbent);
      const bool line = log == 1 || (log == 2 && found < 1e75 && found >= obj);
      if (line && state->nodelog != nullptr && noderec != nullptr)
        r = mipnodelog_node(env, state->nodelog, state, w, lp, noderec, log == 2 ? found : obj, open_adjust,
                            state->stats.lp_iterations, 0);
    }
    return r;
  };
  // The slot's cuts into the node LP.
  auto add_cuts = [&]() {
    if (no_lists) return mipcpool_addcutrows(env, node, pool, slot, 0);
    int r = mipcpool_mergeslot(env, pool, slot, 1, &w->cut_readpos, nullptr);
    if (r == 0) r = mipcpool_flushslot(env, node, pool, slot);
    return r;
  };
  // Lazy constraints at the LP point, evaluated without the re-solve.
  auto lazy_step = [&]() {
    int satisfied = 0;
    double obj = w->node_obj;
    int r = miplazy_separate(env, state, ctype, node, md, run, slot, &obj, &satisfied);
    if (r == 0) r = evaluate(0);
    return r;
  };
  // The LP point on the rows: offered; a rejection ends the call with 5,
  // otherwise the node is evaluated again (an accepted point makes it cut
  // off).
  auto offer_lp_point = [&]() {
    count(g_node_on_rows);
    if (user_checks) return 0;
    int32_t stop = 0;
    int r = offer_point(w->x, w->node_obj, &stop, 0);
    if (r != 0) return r;
    if (stop != 0) {
      out = stop;
      return 0;
    }
    return evaluate(0);
  };
  std::vector<int32_t> cstat, rstat;
  std::vector<double> dnorm, pcnorm, prnorm, xq, x0;
  int32_t pnorm_len = 0;
  try {
    xq.assign(size_t(std::max(n, 1)), 0.0);
    x0.assign(size_t(std::max(n, 1)), 0.0);
  } catch (const std::bad_alloc &) {
    return 1001;
  }
  bool have_basis = false;
  // The objective of the relaxation's point handed back in w->x (an
  // integral one with user checks, or a fractional one to branch at), 1e75
  // for none.
  double handed_obj = 1e75;
  // Hidden 1017 is 0 for the call and comes back at its end.
  ScopedParams params(env, {1017});
  // The handler up to its end (the purge of the rows it added and the
  // removal of a node's own rows follow it); *through_rounds is set when
  // the end comes through the copy or the LP rounds.
  auto body = [&](bool *through_rounds) -> int {
    *through_rounds = false;
    int r = 0;
    if (zlvparams_int_or(env, 2136, 0) >= 0 && params.saved_int(1017, 0) != 0) {
      zlvparams_set_int(env, 1017, 0);
      node->solstat = 0;
      r = solve_lp(false, nullptr);
      if (r == 0) r = evaluate(1);
      if (r != 0 || out != kEvalIntegral) return r;
    }
    if (mipsocp_check_point(env, lp, w->x)) {
      // An accepted point whose objective exceeds the node's has the node
      // heuristics' try-solution step run with the node's objective raised
      // to it; a solution that step finds gets a node-log line of its own.
      count(g_node_on_rows);
      if (user_checks) return 0;
      int32_t stop = 0;
      const int32_t before = *accepted;
      *accepted = 0;
      r = offer_point(w->x, w->node_obj, &stop, 2);
      const bool took = *accepted != 0;
      if (before != 0) *accepted = 1;
      if (r != 0) return r;
      if (stop != 0) {
        out = stop;
        return 0;
      }
      const double found = took ? mipincum_get_objval(state->incumbent) : 1e75;
      if (took && found < 1e75 && found > w->node_obj) {
        count(g_node_tries);
        const double saved = w->node_obj;
        w->node_obj = found;
        int success = 0;
        double hobj = 1e75;
        r = heurmgr_try_node_solution(env, state, lp, node, md, run, noderec, &success, &hobj, slot, 0, 6);
        w->node_obj = saved;
        if (r != 0) return r;
        if (success && state->nodelog != nullptr && noderec != nullptr)
          r = mipnodelog_node(env, state->nodelog, state, w, lp, noderec, hobj, open_adjust,
                              state->stats.lp_iterations, 1);
        if (r != 0) return r;
      }
      return evaluate(0);
    }
    if (no_lists) {
      r = lazy_step();
      if (r != 0 || out != kEvalIntegral) return r;
      if (w->node_obj < mipbb_cutoff_locked(env, state) && mipsocp_check_point(env, lp, w->x))
        return offer_lp_point();
    }
    // The basis the node comes back to when its rows leave again.
    const int32_t m = node->lpdata->rows;
    if (ouris_has_basis(node)) {
      try {
        cstat.resize(size_t(std::max(n, 1)));
        rstat.resize(size_t(std::max(m, 1)));
        dnorm.resize(size_t(std::max(m, 1)));
      } catch (const std::bad_alloc &) {
        return 1001;
      }
      r = query_getbase(env, node, cstat.data(), rstat.data());
      if (r != 0) return r;
      have_basis = true;
      int32_t len = 0;
      if (query_getdnorms(env, node, dnorm.data(), nullptr, &len) != 0 || len != m) dnorm.clear();
      if (ouris_has_pnorms(node)) {
        try {
          pcnorm.resize(size_t(std::max(n, 1)));
          prnorm.resize(size_t(std::max(m, 1)));
        } catch (const std::bad_alloc &) {
          return 1001;
        }
        if (query_getpnorms(env, node, pcnorm.data(), prnorm.data(), &pnorm_len) != 0) pnorm_len = 0;
      }
    }
    if (!no_lists) {
      r = lazy_step();
      if (r != 0 || out != kEvalIntegral || !(w->node_obj < mipbb_cutoff_locked(env, state))) return r;
      if (mipsocp_check_point(env, lp, w->x)) return offer_lp_point();
    }
    *through_rounds = true;
    // The continuous relaxation at the node decides when it is solved to
    // optimality or proved infeasible.
    double u = 1e75;
    int32_t qstat = 0;
    r = mipsocpoa_solve_qcp_copy(env, state, w, lp, node, xq.data(), &u, &qstat);
    count(g_node_solves);
    if (r != 0) return r;
    if (qstat == 1 || qstat == 3) {
      *solved = 1;
      count(g_node_decided);
      if (qstat == 3) {
        out = kEvalInfeasible;
        return 0;
      }
      // The relaxation's optimum is the node's point and objective, and
      // the node is evaluated at it: cut off, integral (offered) or
      // fractional (branched at that point).
      w->node_obj = *lp_obj = std::max(w->node_obj, u);
      std::copy(xq.begin(), xq.begin() + n, w->x);
      w->x_off_lp = 1;
      if (!(u < mipbb_cutoff_locked(env, state))) {
        out = kEvalCutoff;
        return 0;
      }
      const double t = w->int_tol > 0 ? w->int_tol : 1e-5;
      bool integral = true;
      for (int32_t j = 0; integral && ctype != nullptr && j < n; ++j)
        if (ctype[j] == 'B' || ctype[j] == 'I')
          integral = std::fabs(xq[size_t(j)] - std::floor(xq[size_t(j)] + 0.5)) <= t;
      if (!integral) {
        out = kEvalBranch;
        handed_obj = w->node_obj;
        return 0;
      }
      if (user_checks) {
        count(g_node_handed);
        out = kEvalIntegral;
        handed_obj = w->node_obj;
        return 0;
      }
      // An integral optimum is offered: a rejection has the node split at
      // it; otherwise it is evaluated again under the new cutoff.
      int32_t stop = 0;
      r = offer_point(xq.data(), u, &stop, 2);
      if (r != 0) return r;
      out = stop != 0 ? stop : u < mipbb_cutoff_locked(env, state) ? kEvalIntegral : kEvalCutoff;
      return 0;
    }
    // Otherwise rounds of cuts at the LP point, each point completed by
    // the relaxation with its integer columns fixed.
    r = solve_lp(false, nullptr);
    if (r == 0) r = evaluate(1);
    if (r != 0) return r;
    while (w->node_obj < mipbb_cutoff_locked(env, state)) {
      std::copy(w->x, w->x + n, x0.begin());
      std::copy(w->x, w->x + n, xq.begin());
      double obj = 1e75;
      int32_t stop = 0, feasible = 0, unchanged = 0;
      r = mipsocpoa_complete_solution(env, state, w, lp, node, xq.data(), &obj, &stop, &feasible, &unchanged);
      if (r != 0) return r;
      if (feasible && unchanged) obj = w->node_obj;
      if (feasible && obj < mipbb_cutoff_locked(env, state) && !user_checks) {
        int32_t stop = 0;
        r = offer_point(xq.data(), obj, &stop, 1);
        count(g_node_completions);
        if (r != 0) return r;
      }
      if (stop) break;
      int32_t ncuts = 0;
      r = mipsocpoa_separate(env, state, lp, list, w->x, 3, nullptr, &ncuts, nullptr, nullptr);
      if (r == 0) r = add_cuts();
      if (r != 0) return r;
      count(g_node_rounds);
      int64_t its = 0;
      r = solve_lp(true, &its);
      if (r != 0) return r;
      if (its == 0) break;
      r = evaluate(1);
      if (r != 0) return r;
      bool moved = false;
      for (int32_t j = 0; !moved && ctype != nullptr && j < n; ++j)
        if (ctype[j] != 'C') moved = std::fabs(w->x[j] - x0[size_t(j)]) > 1e-10;
      if (!moved || out != kEvalIntegral) break;
    }
    r = solve_lp(false, nullptr);
    if (r == 0) r = evaluate(1);
    if (r != 0) return r;
    if (out == kEvalIntegral && w->node_obj < mipbb_cutoff_locked(env, state) && mipsocp_check_point(env, lp, w->x))
      return offer_lp_point();
    if (out == kEvalIntegral) cone_infeasible = true;
    return 0;
  };
  count(g_node_calls);
  bool through_rounds = false;
  st = body(&through_rounds);
  // Rows the handler added whose slacks are basic leave the node LP again
  // (kept in the purged-cut list unless a solved relaxation decided the
  // node). Without a solved relaxation the LP is solved and evaluated once
  // more. After one, the LP is only solved again over the rows left, so
  // the node's later steps find a solution on it (no iterations: only
  // non-binding rows went); the relaxation's point and objective stand.
  if (st == 0 && through_rounds && node->lpdata->rows > rows0) {
    const int32_t before = node->lpdata->rows;
    st = mippurge_purgerows(env, state, node, w, lp->lpdata->rows, rows0, *solved && out != 0 ? 0 : 1,
                            no_lists ? 1 : 0, 0);
    if (st == 0 && *solved && node->lpdata->rows < before) {
      g_node_purged.fetch_add(before - node->lpdata->rows, std::memory_order_relaxed);
      std::copy(w->x, w->x + n, x0.begin());
      const double kept_obj = w->node_obj;
      st = solve_lp(false, nullptr);
      std::copy(x0.begin(), x0.begin() + n, w->x);
      w->node_obj = *lp_obj = kept_obj;
    } else if (st == 0 && !*solved) {
      st = solve_lp(false, nullptr);
      if (st == 0) st = evaluate(1);
      // A point the re-solve moved off the rows is not offered.
      if (st == 0 && out == kEvalIntegral && !mipsocp_check_point(env, lp, w->x)) cone_infeasible = true;
    }
  }
  if (st == 0 && through_rounds && !*solved && out == kEvalIntegral && cone_infeasible) out = 5;
  // Without cut lists the rows this node gained leave with it, and its
  // basis comes back (the LP is solved again, its point in w->x). Unless
  // the relaxation was solved or the node is to be split, the outcome
  // found with those rows no longer describes the LP: the result is then
  // -5 (0 for a node without an LP solution), and the node is branched.
  if (no_lists && node->lpdata->rows > m0) {
    const int r = miplazy_drop_rows_resolve(env, state, ctype, node, md, run, m0,
                                            have_basis ? cstat.data() : nullptr, have_basis ? rstat.data() : nullptr,
                                            have_basis && !dnorm.empty() ? dnorm.data() : nullptr, nullptr,
                                            have_basis && pnorm_len > 0 ? pcnorm.data() : nullptr,
                                            have_basis && pnorm_len > 0 ? prnorm.data() : nullptr, pnorm_len);
    if (st == 0) st = r;
    if (st == 0) *lp_obj = w->node_obj;
    // The relaxation's point handed back survives the LP's re-solve.
    if (st == 0 && *solved && (out == kEvalIntegral || out == kEvalBranch) && handed_obj < 1e75) {
      std::copy(xq.begin(), xq.begin() + n, w->x);
      w->x_off_lp = 1;
      w->node_obj = *lp_obj = std::max(w->node_obj, handed_obj);
    }
    if (st == 0 && !*solved && out != 5) {
      if (out != kEvalNoSolution) st = -5;
      if (out != kEvalInfeasible && out != kEvalCutoff && out != kEvalNoSolution) out = 5;
    }
  }
  *eval = out;
  return st;
}

namespace {

std::atomic<int64_t> g_root_runs{0}, g_root_rounds{0}, g_root_solves{0}, g_root_kept{0}, g_root_dropped{0},
    g_root_ray_rounds{0};

// The slot's cuts into the node LP; *gained: the rows it gained.
int add_slot_cuts(ZLVENV *env, MipSearchState *state, MipWorkerContext *w, ZLVLP *node, int32_t *gained) {
  const int32_t rows0 = node->lpdata->rows;
  int st = mipcpool_mergeslot(env, state->cutpool1, 0, 0, &w->cut_readpos, nullptr);
  if (st == 0) st = mipcpool_flushslot(env, node, state->cutpool1, 0);
  *gained = node->lpdata->rows - rows0;
  return st;
}

bool integral_point(const char *ctype, const double *x, int32_t n, double tol) {
  for (int32_t j = 0; ctype != nullptr && j < n; ++j)
    if ((ctype[j] == 'B' || ctype[j] == 'I') && std::fabs(x[j] - std::floor(x[j] + 0.5)) > tol) return false;
  return true;
}


}  // namespace

int mipsocpoa_root_loop(ZLVENV *env, MipSearchState *state, ZLVLP *lp, ZLVLP *node, MipData *md,
                        MipWorkerContext *w, void *run, MipNode *root, NodeLpOutcome *trouble, int32_t model_rows,
                        double *objective, int32_t *outcome, int32_t *no_gain) {
  *outcome = 0;
  *no_gain = 0;
  if (env == nullptr || state == nullptr || lp == nullptr || lp->lpdata == nullptr || node == nullptr ||
      node->lpdata == nullptr || w == nullptr || w->x == nullptr || state->cutpool1 == nullptr)
    return 1004;
  const TickSpan span(env, g_root_ticks);
  auto *rec = const_cast<MipConeRecord *>(mipsocpoa_record(state, lp));
  const int32_t n = lp->lpdata->cols;
  if (node->lpdata->cols != n) return 1004;
  // One violation per cone-data constraint when lp has the record, else
  // per cone.
  const ConeData *cd = lp->qcdata != nullptr ? lp->qcdata->cones : nullptr;
  const int32_t ncones = cd != nullptr ? cd->ncons : rec != nullptr ? rec->ncones : lp->qcdata != nullptr ? lp->qcdata->count : 0;
  const double tol = rec != nullptr ? rec->tolerance : zlvparams_dbl_or(env, ZLV_PARAM_EPRHS, 1e-6);
  std::vector<double> viol, xq, dir;
  try {
    viol.assign(size_t(std::max(ncones, 1)), 1e75);
    xq.assign(size_t(std::max(n, 1)), 0.0);
    dir.assign(size_t(std::max(n, 1)), 0.0);
  } catch (const std::bad_alloc &) {
    return 1001;
  }
  // The root loop's settings for its duration.
  ScopedParams params(env, {ZLV_PARAM_EPMRK, ZLV_PARAM_ADVIND, ZLV_PARAM_NUMERICALEMPHASIS});
  zlvparams_set_dbl(env, ZLV_PARAM_EPMRK, 0.1);
  zlvparams_set_int(env, ZLV_PARAM_ADVIND, 1);
  zlvparams_set_int(env, ZLV_PARAM_NUMERICALEMPHASIS, 1);
  const char *ctype = lp->lpdata->ctype;
  const SosData *sos = lp->lpdata->sos;
  CutList *list = mipcpool_cutlist(state->cutpool1, 0);
  const int32_t p2186 = zlvparams_int_or(env, 2186, 0);
  const int64_t R = p2186 == 1 ? 0 : p2186 == 2 ? 16 : 7;
  auto lp_point = [&]() { return ouris_has_solution(node) != 0 && node->solstat != 2; };
  auto lp_unbounded = [&]() { return node->solstat == 2 && ouris_has_basis(node) != 0; };
  const bool started = lp_point();
  // An unbounded root LP starts with the continuous relaxation, and the
  // rounds cut its rays.
  const bool from_ray = !started && lp_unbounded();
  const double L0 = started ? w->node_obj : -1e20;
  *objective = w->node_obj;
  int64_t counter = 0, rounds_a = 0;
  bool ended = false, ran_b = false, unreliable = false, weak = false;
  int32_t qstat = 0;
  int32_t per_term = 0;
  int st = 0;

  auto solve_lp = [&]() {
    int s2 = mipbb_rootresolve(env, lp, node, state, md, w, run, trouble);
    *objective = w->node_obj;
    return s2;
  };
  auto evaluate = [&]() {
    int32_t ev = kEvalBranch;
    int s2 = mipbb_rootlpeval(env, state, node, md, nullptr, 1, ctype, sos, nullptr, &ev);
    return s2 == 101 || s2 == 103 ? 0 : s2;
  };
  // One round at the LP point; ends the loop (with its outcome) when the
  // cuts stop paying.
  auto round = [&]() {
    int s2 = evaluate();
    if (s2 == 0 && state->nodelog != nullptr && root != nullptr) {
      // Below the header the root line came with.
      if (w->display > 1) mipnodelog_set_state(state->nodelog, lp, 0, 1);
      double bound = state->info.global_lower_bound;
      if (state->tracker != nullptr) bound = std::fmax(bound, mipzbest_get_bound(state->tracker));
      const double inc = mipbb_incumbent_objective(state);
      s2 = mipnodelog_node_ext(env, state->nodelog, state, lp, w, root, w->node_obj, bound, inc, 'N', 0,
                               inc < 1e75 ? 1 : 0, nullptr, 1, state->stats.lp_iterations, w->node_ninf, 0, 0, 0);
    }
    if (s2 != 0) return s2;
    if (counter > 14) {
      ended = true;
      return 0;
    }
    // The LP point, or the direction along which the LP is unbounded.
    const double *pt = w->x;
    int ray = 0;
    if (!lp_point()) {
      if (!lp_unbounded() || advance_getray(env, node, dir.data()) != 0) {
        ended = true;
        return 0;
      }
      pt = dir.data();
      ray = 1;
      g_root_ray_rounds.fetch_add(1, std::memory_order_relaxed);
    }
    int32_t ncuts = 0;
    const bool by_record = cd != nullptr || rec != nullptr;
    s2 = mipsocpoa_separate(env, state, lp, list, pt, 1, by_record ? viol.data() : nullptr, &ncuts, nullptr,
                            nullptr, per_term, ray);
    if (s2 != 0) return s2;
    if (ncuts == 0) {
      *outcome = 1;
      ended = true;
      return 0;
    }
    // Violations scaled by the head's value (at least 1).
    bool violated = false;
    if (cd != nullptr) {
      for (int32_t k = 0; k < ncones && !violated; ++k) {
        const double v = viol[size_t(k)];
        if (!(v > 0 && v < 1e75)) continue;
        double s = 0;
        const int32_t kind = cd->kinds[k];
        if (kind == 2 && cd->rows != nullptr && cd->rows[k] >= 0 && cd->rows[k] < cd->nkept) {
          s = pt[cd->members[cd->begin[cd->rows[k]]]];
        } else if (kind == 1 || kind == 3) {
          if (cd->heads != nullptr && cd->heads[k] >= 0 && cd->heads[k] < n) s = pt[cd->heads[k]];
          const int32_t row = cd->rows != nullptr ? cd->rows[k] : -1;
          if (row >= 0 && row < lp->lpdata->rows) s = std::max(s, lp->lpdata->rhs[row]);
        }
        violated = v / std::max(1.0, s) > tol;
      }
    } else if (rec != nullptr) {
      for (int32_t k = 0; k < ncones && !violated; ++k) {
        const double v = viol[size_t(k)];
        if (v > 0 && v < 1e75) violated = v / std::max(1.0, pt[rec->members[rec->conebeg[k]]]) > tol;
      }
    } else {
      violated = (ray ? mipsocpoa_ray_violation(lp, pt) : mipsocpoa_max_violation(lp, pt)) > tol;
    }
    if (!violated) {
      *outcome = 1;
      ended = true;
      return 0;
    }
    int32_t gained = 0;
    s2 = add_slot_cuts(env, state, w, node, &gained);
    if (s2 != 0) return s2;
    if (gained == 0) {
      *outcome = 1;
      ended = true;
      return 0;
    }
    s2 = solve_lp();
    if (s2 != 0) return s2;
    if (ouris_has_solution(node) == 0 && node->solstat != 2) {
      *outcome = -1;
      ended = true;
      return 0;
    }
    ++counter;
    g_root_rounds.fetch_add(1, std::memory_order_relaxed);
    return 0;
  };

  if (started || from_ray) {
    // Phase A: rounds at the LP point within the round budget.
    while (st == 0 && started && !ended && counter < R) {
      st = round();
      ++rounds_a;
    }
    // Phase B: the continuous relaxation, every cone cut at its point.
    if (st == 0 && !ended) {
      ran_b = true;
      double u = 1e75;
      int32_t repeated = 0;
      st = mipsocpoa_solve_qcp_copy(env, state, w, lp, node, xq.data(), &u, &qstat, &repeated);
      g_root_solves.fetch_add(1, std::memory_order_relaxed);
      int32_t gained = 0;
      if (st == 0 && u < 1e75)
        st = mipsocpoa_separate(env, state, lp, list, xq.data(), 2, nullptr, nullptr, nullptr, nullptr, 1);
      if (st == 0) st = add_slot_cuts(env, state, w, node, &gained);
      if (st == 0) st = solve_lp();
      if (st == 0 && rounds_a > 0) {
        st = mippurge_purgecuts(env, state, node, md, nullptr, model_rows, trouble, 1);
        if (st == 0) st = solve_lp();
        counter = 0;
      }
      // With a cone-data record the rounds start afresh with per-term cuts.
      if (cd != nullptr) {
        std::fill(viol.begin(), viol.end(), 1e75);
        per_term = 1;
      }
      if (st == 0 && repeated) {
        unreliable = true;
        counter = -30;
      } else if (st == 0 && lp_point()) {
        // A relaxation without a point (u = 1e75) leaves the approximation
        // too weak: the loop ends, and its status keeps the cuts.
        const double D = w->node_obj - u, scale = 0.1 * (std::fabs(u) + 1);
        if (D > scale) {
          unreliable = true;
          counter = -30;
        } else if (-D > scale || -D > 10000) {
          weak = true;
          ended = true;
        }
      }
    }
    // Phase C: rounds at the LP point until the cuts stop paying.
    while (st == 0 && !ended) st = round();
  }
  if (st != 0) return st;
  st = mippurge_purgecuts(env, state, node, md, nullptr, model_rows, trouble, 0);
  if (st != 0) return st;
  const double L1 = lp_point() ? w->node_obj : 1e75;
  const bool by_record = cd != nullptr || rec != nullptr;
  double largest = by_record ? 0.0 : (lp_point() ? mipsocpoa_max_violation(lp, w->x) : 1e75);
  for (int32_t k = 0; by_record && k < ncones; ++k) largest = std::max(largest, viol[size_t(k)]);
  int32_t skip = 0;
  if (largest < 0.005) *outcome = 1;
  if (unreliable) {
    *outcome = 1;
    skip = 1;
  } else if (weak) {
    *outcome = -1;
  }
  if (qstat != 1) {
    *outcome = 1;
    skip = 1;
  }
  if (*outcome == 0) *outcome = -1;
  if (*outcome == 1) {
    if (!(R > 15 || ran_b))
      *no_gain = -1;
    else if (L0 < 1e75 && L1 < 1e75 && L1 - L0 <= 1e-6 * std::max({std::fabs(L0), std::fabs(L1), 1.0}))
      *no_gain = -1;
  }
  // The flags go to the state's record, which a search whose quadratic
  // rows are not all cones holds without cones.
  if (MipConeRecord *flags = mipsoln_conerec(state); flags != nullptr) {
    if (skip) flags->skip_root_qcp = 1;
    flags->term_cuts = per_term;
  }
  g_root_runs.fetch_add(1, std::memory_order_relaxed);
  (*outcome == 1 ? g_root_kept : g_root_dropped).fetch_add(1, std::memory_order_relaxed);
  return 0;
}

void mipsocpoa_root_counters(ConeRootCounters *out) {
  out->runs = g_root_runs.load();
  out->rounds = g_root_rounds.load();
  out->continuous_solves = g_root_solves.load();
  out->kept = g_root_kept.load();
  out->dropped = g_root_dropped.load();
  out->ray_rounds = g_root_ray_rounds.load();
  out->ticks = detmt_count_to_ticks(g_root_ticks.load());
}

void mipsocpoa_reset_root_counters() {
  g_root_runs = 0;
  g_root_rounds = 0;
  g_root_solves = 0;
  g_root_kept = 0;
  g_root_dropped = 0;
  g_root_ray_rounds = 0;
  g_root_ticks = 0;
}

int mipsocpoa_root_qcp_step(ZLVENV *env, MipSearchState *state, ZLVLP *outer, ZLVLP *lp, ZLVLP *node,
                            MipWorkerContext *w, MipNode *root, double cutoff, int separate, int32_t *accepted,
                            int32_t *outcome, int32_t *solved, int32_t *added) {
  *accepted = 0;
  *solved = 0;
  *added = 0;
  if (env == nullptr || state == nullptr || lp == nullptr || lp->lpdata == nullptr || node == nullptr ||
      node->lpdata == nullptr || w == nullptr || w->x == nullptr || state->cutpool1 == nullptr)
    return 1004;
  const int32_t n = lp->lpdata->cols;
  if (node->lpdata->cols != n) return 1004;
  std::vector<double> xq, saved;
  try {
    xq.assign(size_t(std::max(n, 1)), 0.0);
    saved.assign(w->x, w->x + n);
  } catch (const std::bad_alloc &) {
    return 1001;
  }
  double u = 1e75;
  int32_t qstat = 0;
  int st = mipsocpoa_solve_qcp_copy(env, state, w, lp, node, xq.data(), &u, &qstat);
  if (st != 0) return st;
  if (qstat == 1 || qstat == 3) {
    *solved = 1;
    if (qstat == 3) {
      *outcome = kEvalInfeasible;
    } else if (u >= cutoff) {
      *outcome = kEvalCutoff;
    } else if (u < 1e75 && integral_point(lp->lpdata->ctype, xq.data(), n, w->int_tol > 0 ? w->int_tol : 1e-5) &&
               !legacy_user_checks(w)) {
      // The relaxation's optimum is a solution: offered in the worker's
      // place, whose point and objective come back afterwards. (Not with
      // a legacy lazy-constraint or incumbent callback, which the
      // acceptance check asks only about points it completes.)
      const double saved_obj = w->node_obj;
      std::copy(xq.begin(), xq.begin() + n, w->x);
      w->node_obj = u;
      int32_t oc = kEvalIntegral;
      int acc = 0;
      st = mipbb_accept_integral(env, outer, lp, state, w, nullptr, root, 1, &oc, &acc, nullptr, nullptr);
      std::copy(saved.begin(), saved.end(), w->x);
      w->node_obj = saved_obj;
      if (st != 0) return st;
      *accepted = acc != 0;
      // An accepted point whose stored objective is not below the
      // relaxation's gets its node-log line.
      const double found = *accepted ? mipincum_get_objval(state->incumbent) : 1e75;
      if (*accepted && found < 1e75 && found >= u && state->nodelog != nullptr && root != nullptr) {
        st = mipnodelog_node(env, state->nodelog, state, w, lp, root, found, 0, state->stats.lp_iterations, 0);
        if (st != 0) return st;
      }
      // Evaluated again under the new cutoff.
      if (*accepted && u >= mipbb_cutoff_locked(env, state)) *outcome = kEvalCutoff;
    }
  }
  if (separate && u < 1e75) {
    st = mipsocpoa_separate(env, state, lp, mipcpool_cutlist(state->cutpool1, 0), xq.data(), 2, nullptr, nullptr,
                            nullptr, nullptr);
    if (st == 0) st = add_slot_cuts(env, state, w, node, added);
  }
  return st;
}


namespace {

// Deletes from node the rows of the cone cuts (type 28) among the pool's
// active cuts, whose entry p is row model_rows + (local rows) + p, and the
// cone cuts waiting in slot 0; the other rows stay.
int drop_cone_rows(ZLVENV *env, MipSearchState *state, ZLVLP *node, MipWorkerContext *w, int32_t model_rows) {
  CutPool *pool = state->cutpool1;
  if (pool == nullptr) return 0;
  mipcpool_clearslot(env, pool, 0);
  CutPool *owner = pool->active == nullptr && pool->parent != nullptr ? pool->parent : pool;
  CutIndexList *active = owner->active;
  if (active == nullptr || active->count == 0) return 0;
  int st = cache_sync_lp(env, node);
  if (st != 0) return st;
  const int32_t m = node->lpdata->rows;
  const int32_t first = model_rows + miplclst_count(static_cast<LocalCutList *>(w->localcuts91)) +
                        miplimp_count(static_cast<LocalImplicationList *>(w->localimpl92));
  std::vector<int32_t> map, entries;
  try {
    map.assign(size_t(std::max(m, 1)), 0);
    entries.reserve(size_t(active->count));
  } catch (const std::bad_alloc &) {
    return 1001;
  }
  for (int32_t p = 0; p < active->count && first + p < m; ++p) {
    CutRecord *rec = nullptr;
    if (first + p < 0 || mipcpool_activegetcut(active, p, &rec) != 0 || rec == nullptr || rec->type != 28) continue;
    map[size_t(first + p)] = 1;
    entries.push_back(p);
  }
  if (entries.empty()) return 0;
  st = uchange_delsetrows(env, node, map.data());
  if (st != 0) return st;
  mipcpool_addtypecount(owner, 28, -int32_t(entries.size()), 0);
  st = mipcpool_listdeletesorted(active, int32_t(entries.size()), entries.data());
  w->cut_readpos = mipcpool_activelen(active);
  return st;
}

}  // namespace

int mipsocpoa_leave(ZLVENV *env, MipSearchState *state, ZLVLP *lp, ZLVLP *node, MipWorkerContext *w) {
  if (env == nullptr || state == nullptr || lp == nullptr || node == nullptr || w == nullptr || lp == node)
    return 1004;
  if (!ouris_has_qconstraints(lp) || ouris_has_qconstraints(node)) return 1004;
  // The cone cuts leave the node problem, which takes the quadratic rows
  // themselves: every node solve would carry them for nothing.
  int st = drop_cone_rows(env, state, node, w, lp->lpdata->rows);
  if (st == 0) st = socpload_cloneqconstrs(env, node, lp, 0);
  if (st != 0) return st;
  node->probtype = ZLV_PROB_NODEQCP;
  // The node problem is its own continuous relaxation now: its companion
  // goes, and with it the routing of user and lazy rows to it.
  load_free_nodeqcp(env, node);
  // From here on the search relaxes its rows as they are: the snapshot
  // that every later node problem, worker and clone reads.
  state->miqcpstrat = 1;
  state->qrelax_decided = 1;
  mipsoln_set_conerec(env, state, nullptr);
  if (lp->qcdata != nullptr) mipsocp_conedata_free(env, &lp->qcdata->cones);
  // The worker solves the node problems by the barrier, as a search that
  // starts on them does.
  if (zlvparams_int_or(env, ZLV_PARAM_SUBALG, 0) == 0) {
    w->node_alg = 4;
    w->auto_subalg = 0;
  }
  w->auto_pgradient = 0;
  w->auto_dgradient = 0;
  w->recount_infeas = 1;
  const int32_t vs = zlvparams_int_or(env, ZLV_PARAM_VARSEL, 0);
  if (vs == 0 || vs == 2 || vs == 3 || vs == 4) w->var_select = 1;
  return 0;
}
