// Weights, Farkas certificate, objective offset and unbounded ray.
//
// A scaled problem holds A_s = R^-1 A E^-1, b_s = R^-1 b and bounds E l,
// E u on the matrix columns. The certificate comes from the unscaled row
// of B^-1 (advance_binvrow) and its proof is formed with the divisors
// applied on the fly, so the problem's data are never touched; the weights
// are those of the scaled problem.
#include "zelvo/simplex/advance.h"

#include <cmath>
#include <cstring>

#include "zelvo/env/env.h"
#include "zelvo/lu/lu.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/query.h"
#include "zelvo/model/solution.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/simplex/binvert.h"
#include "zelvo/simplex/dualopt.h"
#include "zelvo/simplex/price.h"

namespace {

constexpr double kInf = 1e20;

DetClock *clk(ZLVENV *env) { return detmt_env_clock(env); }

int64_t col_end(const LpData *d, int32_t j) {
  return d->matend != nullptr ? d->matend[j] : d->matbeg[j] + d->matcnt[j];
}

// Offsets ascending from 0 and, with entries, arrays for them whose every
// column index is a working column: a matrix column (below W) or a slack.
int check_rows(const LpData *d, int32_t c, const int64_t *begin, const int32_t *ind,
               const double *val) {
  if (begin[0] < 0) return 1200;
  for (int32_t r = 0; r < c; ++r)
    if (begin[r + 1] < begin[r]) return 1200;
  if (begin[c] > begin[0] && (ind == nullptr || val == nullptr)) return 1004;
  for (int64_t k = begin[0]; k < begin[c]; ++k)
    if (ind[k] < 0 || ind[k] >= d->icols) return 1200;
  return 0;
}

// Basis position of every matrix column, -1 for a nonbasic one.
void position_map(const LpData *d, const int32_t *head, int32_t *map) {
  for (int32_t j = 0; j < d->wcols; ++j) map[j] = -1;
  for (int32_t k = 0; k < d->rows; ++k)
    if (head[k] < d->wcols) map[head[k]] = k;
}

// Rule 2: 1 + |r_B B^-1|^2, r_B the row's entries on basic matrix columns;
// entries on slacks are ignored.
void weights_basic(ZLVENV *env, ZLVLP *lp, int32_t c, const int64_t *begin, const int32_t *ind,
                   const double *val, double *weights, const int32_t *map, double *dv) {
  const LpData *d = lp->lpdata;
  const bool scaled = ouris_is_scaled(lp) != 0;
  const int32_t m = d->rows;
  uint64_t work = 0;
  for (int32_t r = 0; r < c; ++r) {
    for (int64_t k = begin[r]; k < begin[r + 1]; ++k) {
      const int32_t j = ind[k];
      if (j < d->wcols && map[j] >= 0) dv[map[j]] = scaled ? val[k] / d->act_colscale[j] : val[k];
    }
    advance_dense_btran(lp->factor, dv, clk(env));
    double w = 1.0;
    for (int32_t i = 0; i < m; ++i) {
      w += dv[i] * dv[i];
      dv[i] = 0.0;
    }
    weights[r] = w;
    work += uint64_t(begin[r + 1] - begin[r]) + uint64_t(m);
  }
  detmt_charge(env, work);
}

// Rule 3: 2 + (the row's entries on slacks)^2 + |S|^2 + |P - S^T A|^2 over
// the nonbasic columns of the row-wise copy (matrix columns and slacks,
// without fixed ones), with S^T = P_B B^-1. Formed column by column over
// the whole matrix rather than over the rows S touches.
void weights_full(ZLVENV *env, ZLVLP *lp, int32_t c, const int64_t *begin, const int32_t *ind,
                  const double *val, double *weights, double *p, double *dv) {
  const LpData *d = lp->lpdata;
  const bool scaled = ouris_is_scaled(lp) != 0;
  const int32_t m = d->rows;
  const int32_t *head = solution_head(lp->solution);
  const int32_t *stat = solution_colstat(lp->solution);
  // The columns the pricing row is formed over: nonbasic ones, without the
  // fixed columns a valid simplex work record keeps out of the simplex.
  const SimplexWork *sw = lp->simplex;
  const int32_t *mark = sw != nullptr && sw->valid && sw->icol != nullptr ? sw->icol : nullptr;
  uint64_t work = 0;
  for (int32_t r = 0; r < c; ++r) {
    double w = 2.0;
    for (int64_t k = begin[r]; k < begin[r + 1]; ++k) {
      const int32_t j = ind[k];
      if (j < d->wcols)
        p[j] = scaled ? val[k] / d->act_colscale[j] : val[k];
      else
        w += val[k] * val[k];
    }
    for (int32_t i = 0; i < m; ++i) {
      const int32_t h = head[i];
      dv[i] = h < d->wcols ? p[h] : 0.0;
      if (h < d->wcols) p[h] = 0.0;
    }
    advance_dense_btran(lp->factor, dv, clk(env));
    for (int32_t i = 0; i < m; ++i) w += dv[i] * dv[i];
    for (int32_t j = 0; j < d->wcols; ++j) {
      if (stat[j] == 1 || (mark != nullptr && mark[j] == kPriceMarkExcluded)) continue;
      double f = p[j];
      const int64_t e = col_end(d, j);
      for (int64_t k = d->matbeg[j]; k < e; ++k) f -= dv[d->matind[k]] * d->matval[k];
      work += uint64_t(e - d->matbeg[j]);
      w += f * f;
    }
    // Nonbasic slacks: F_j = -S_i * coefficient (P is zero there). The
    // artificial columns are fixed at 0 and, like the fixed matrix
    // columns, not among the copy's columns.
    for (int32_t j = d->wcols; j < d->icols; ++j) {
      if (stat[j] == 1) continue;
      const double f = dv[d->slack_rows[j - d->wcols]] * d->slack_coef[j - d->wcols];
      w += f * f;
    }
    for (int64_t k = begin[r]; k < begin[r + 1]; ++k)
      if (ind[k] < d->wcols) p[ind[k]] = 0.0;
    for (int32_t i = 0; i < m; ++i) dv[i] = 0.0;
    weights[r] = w;
    work += 3 * uint64_t(m) + uint64_t(d->icols) + 2 * uint64_t(begin[r + 1] - begin[r]);
  }
  detmt_charge(env, work);
}

// Farkas steps after the basic position k of the certificate's variable
// is known.
int farkas_at(ZLVENV *env, ZLVLP *lp, double *y, double *proof, int32_t v, int32_t k) {
  int s = advance_factored(env, lp);
  if (s != 0) return s;
  const LpData *d = lp->lpdata;
  const int32_t m = d->rows;
  // The flush may have changed the basis: the variable must still be basic
  // at k.
  if (k >= m || solution_head(lp->solution)[k] != v) return 1265;
  double *tmp = nullptr;
  if (y == nullptr) {
    tmp = static_cast<double *>(zlvsys_malloc(env->allocator, sizeof(double) * size_t(m > 0 ? m : 1)));
    if (tmp == nullptr) return 1001;
    y = tmp;
  }
  s = advance_binvrow(env, lp, k, y);
  if (s == 0) {
    // Oriented so that the variable's violated bound is the one proved
    // out of reach.
    const double l = v < d->wcols ? d->lb[v] : 0.0;
    if (l > solution_basicval(lp->solution)[k])
      for (int32_t i = 0; i < m; ++i) y[i] = -y[i];
    for (int32_t i = 0; i < m; ++i)
      if ((d->sense[i] == 'L' && y[i] > 0.0) || (d->sense[i] == 'G' && y[i] < 0.0)) y[i] = 0.0;
    if (proof != nullptr) {
      const bool scaled = ouris_is_scaled(lp) != 0;
      const double *rs = d->act_rowscale;
      const double *cs = d->act_colscale;
      double pr = 0.0;
      for (int32_t i = 0; i < m; ++i) pr += y[i] * (scaled ? d->rhs[i] * rs[i] : d->rhs[i]);
      bool warned = false;
      uint64_t work = uint64_t(m);
      for (int32_t j = 0; j < d->wcols; ++j) {
        double t = 0.0;
        const int64_t e = col_end(d, j);
        for (int64_t q = d->matbeg[j]; q < e; ++q) {
          const int32_t i = d->matind[q];
          t += y[i] * (scaled ? d->matval[q] * rs[i] * cs[j] : d->matval[q]);
        }
        work += uint64_t(e - d->matbeg[j]);
        if (std::fabs(t) <= 1e-13) continue;
        double lo = d->lb[j], up = d->ub[j];
        if (scaled) {
          if (lo > -kInf) lo /= cs[j];
          if (up < kInf) up /= cs[j];
        }
        if ((t > 0.0 && up >= kInf) || (t < 0.0 && lo <= -kInf)) {
          if (std::fabs(t) > 1e-8 && !warned) {
            message_printf(env, env_warning_channel(env),
                           "Warning in Dual Farkas: possible scaling problem\n");
            warned = true;
          }
          continue;
        }
        pr -= t > 0.0 ? t * up : t * lo;
      }
      detmt_charge(env, work + uint64_t(d->wcols));
      *proof = pr;
    }
  }
  zlvsys_free(env->allocator, &tmp);
  return s;
}

// First basis position of working column v; -1 when v is not basic.
int32_t position_of(const ZLVLP *lp, int32_t v) {
  if (lp->solution == nullptr || solution_head(lp->solution) == nullptr) return -1;
  const int32_t *head = solution_head(lp->solution);
  for (int32_t k = 0; k < lp->lpdata->rows; ++k)
    if (head[k] == v) return k;
  return -1;
}

}  // namespace

int advance_getweight(ZLVENV *env, ZLVLP *lp, int32_t c, const int64_t *begin,
                      const int32_t *ind, const double *val, double *weights, int32_t rule) {
  if (!ouris_is_problem(lp)) return 1009;
  int s = cache_sync_lp(env, lp);
  if (s != 0) return s;
  if (c == 0) {
    message_printf(env, env_warning_channel(env), "Warning:  No weights computed.\n");
    return 0;
  }
  if (c < 0) return 1003;
  if (rule != 2 && rule != 3) return 1257;
  s = advance_factored(env, lp);
  if (s != 0) return s;
  if (begin == nullptr || weights == nullptr) return 1004;
  const LpData *d = lp->lpdata;
  s = check_rows(d, c, begin, ind, val);
  if (s != 0) return s;
  const int32_t m = d->rows, w = d->wcols;
  uint64_t bytes = 0;
  if (!zlvsys_size_sum(&bytes, 2, sizeof(double), int64_t(m > 0 ? m : 1), sizeof(double),
                       int64_t(w > 0 ? w : 1)))
    return 1001;
  void *block = zlvsys_calloc(env->allocator, 1, size_t(bytes));
  if (block == nullptr) return 1001;
  double *dv = static_cast<double *>(block);
  const size_t dv_bytes = (sizeof(double) * size_t(m > 0 ? m : 1) + 15) / 16 * 16;
  char *rest = static_cast<char *>(block) + dv_bytes;
  if (rule == 2) {
    int32_t *map = reinterpret_cast<int32_t *>(rest);
    position_map(d, solution_head(lp->solution), map);
    weights_basic(env, lp, c, begin, ind, val, weights, map, dv);
  } else {
    weights_full(env, lp, c, begin, ind, val, weights, reinterpret_cast<double *>(rest), dv);
  }
  zlvsys_free(env->allocator, &block);
  return 0;
}

int advance_dualfarkas(ZLVENV *env, ZLVLP *lp, double *y, double *proof) {
  if (!ouris_is_problem(lp)) return 1009;
  if (lp->solution == nullptr || lp->solution->method != 2 || lp->solstat != 3) return 1265;
  const int32_t v = lp->solution->minus_one;
  const int32_t k = position_of(lp, v);
  if (v < 0 || k < 0) return 1265;
  return farkas_at(env, lp, y, proof, v, k);
}

int advance_farkas_for_mip(ZLVENV *env, ZLVLP *lp, double *y, double *proof, int32_t v) {
  if (!ouris_is_problem(lp)) return 1009;
  const int32_t k = position_of(lp, v);
  if (v < 0 || k < 0) return 1265;
  return farkas_at(env, lp, y, proof, v, k);
}

int advance_getobjoffset(ZLVENV *env, ZLVLP *lp, double *offset) {
  if (!ouris_is_problem(lp)) return 1009;
  int s = cache_sync_lp(env, lp);
  if (s != 0) return s;
  if (offset == nullptr) return 1004;
  *offset = lp->lpdata->objoffset;
  return 0;
}

int advance_getray(ZLVENV *env, ZLVLP *lp, double *z) {
  if (!ouris_is_problem(lp)) return 1009;
  int s = 0;
  const int method = solution_getmethod(env, lp, &s);
  if (s != 0) return s;
  if (lp->solstat != 2) return 1254;
  const LpData *d = lp->lpdata;
  const int32_t n = d->cols, m = d->rows;
  if (z == nullptr) return 1004;
  std::memset(z, 0, sizeof(double) * size_t(n));
  if (method != 1 && method != 2) return 1292;
  if (method == 2) {
    // The dual run leaves the nonbasic part of the direction on its work
    // record and the basic part as the basic values.
    const DualSimplexWork *w = lp->dual;
    const int32_t *head = lp->solution != nullptr ? solution_head(lp->solution) : nullptr;
    const double *xb = lp->solution != nullptr ? solution_basicval(lp->solution) : nullptr;
    if (w == nullptr || w->ray == nullptr || head == nullptr || xb == nullptr) return 1217;
    const bool scaled = ouris_is_scaled(lp) != 0;
    std::memcpy(z, w->ray, sizeof(double) * size_t(n));
    for (int32_t k = 0; k < m; ++k)
      if (head[k] >= 0 && head[k] < n) z[head[k]] = xb[k];
    if (scaled)
      for (int32_t j = 0; j < n; ++j) z[j] /= d->act_colscale[j];
    detmt_charge(env, 2 * uint64_t(n) + uint64_t(m));
    return 0;
  }
  int32_t idiv = -1, jdiv = -1;
  s = query_getijdiv(env, lp, &idiv, &jdiv);
  if (s != 0) return s;
  const int32_t h = lp->solution->minus_one;
  double *y = static_cast<double *>(zlvsys_malloc(env->allocator, sizeof(double) * size_t(m > 0 ? m : 1)));
  if (y == nullptr) return 1001;
  s = h < n ? advance_binvacol(env, lp, h, y, "ZLVbinvacol") : advance_binvcol(env, lp, idiv, y);
  double sign = 1.0, zh = 0.0;
  if (s == 0) {
    const double sense = d->objsen < 0 ? -1.0 : 1.0;
    if (h < n) {
      double dj = 0.0;
      s = solution_getdj(env, lp, &dj, h, h);
      if (sense * dj < 0.0) {
        sign = -1.0;
        zh = 1.0;
      } else {
        zh = -1.0;
      }
    } else if (h < d->wcols) {
      double pi = 0.0;
      s = solution_getpi(env, lp, &pi, idiv, idiv);
      sign = sense * pi > 0.0 ? 1.0 : -1.0;
    } else {
      sign = d->slack_coef[h - d->wcols] > 0.0 ? -1.0 : 1.0;
    }
  }
  if (s == 0) {
    const int32_t *head = solution_head(lp->solution);
    for (int32_t k = 0; k < m; ++k)
      if (head[k] < n) z[head[k]] = sign * y[k];
    if (h < n) z[h] = zh;
    detmt_charge(env, uint64_t(n) + uint64_t(m));
  }
  zlvsys_free(env->allocator, &y);
  return s;
}
