// Indicator constraints at the root of the search: the set normalised to
// the column types, the global bounds it implies, and the implications it
// gives the implication table.
#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mipext/mipivar.h"
#include "zelvo/mipext/mipivar_impl.h"
#include "zelvo/mipext/mipivar_prop.h"
#include "zelvo/mipstruct/mipimpl.h"
#include "zelvo/model/load.h"
#include "zelvo/runtime/detmt.h"

namespace {

constexpr double kTiny = 1e-10;

bool skipped(const IndicatorSet *s, int32_t i) {
  return (s->settled != nullptr && s->settled[i] != 0) || s->state[i] == MIPIVAR_REMOVED;
}

// Active value of constraint i's indicator column.
int32_t active_value(const IndicatorSet *s, int32_t i) { return s->state[i] == MIPIVAR_ACTIVE0 ? 0 : 1; }

double tol_of(ZLVENV *env, int id, double dflt) {
  double v = dflt;
  zlvparams_get_dbl(env, id, &v);
  return v;
}

}  // namespace

void mipivar_rowcopy(const LpData *d, int32_t m, int32_t n, std::vector<int64_t> *rbeg_out,
                     std::vector<int32_t> *rcol_out, std::vector<double> *rval_out) {
  std::vector<int64_t> &rbeg = *rbeg_out;
  rbeg.assign(size_t(m) + 1, 0);
  for (int32_t j = 0; j < n; ++j)
    for (int64_t p = d->matbeg[j]; p < d->matbeg[j] + d->matcnt[j]; ++p)
      if (d->matind[p] >= 0 && d->matind[p] < m) ++rbeg[size_t(d->matind[p]) + 1];
  for (int32_t i = 0; i < m; ++i) rbeg[size_t(i) + 1] += rbeg[size_t(i)];
  std::vector<int32_t> &rcol = *rcol_out;
  std::vector<double> &rval = *rval_out;
  rcol.assign(size_t(rbeg[size_t(m)]), 0);
  rval.assign(size_t(rbeg[size_t(m)]), 0.0);
  std::vector<int64_t> at(rbeg.begin(), rbeg.end() - 1);
  for (int32_t j = 0; j < n; ++j)
    for (int64_t p = d->matbeg[j]; p < d->matbeg[j] + d->matcnt[j]; ++p) {
      const int32_t r = d->matind[p];
      if (r < 0 || r >= m) continue;
      rcol[size_t(at[size_t(r)])] = j;
      rval[size_t(at[size_t(r)]++)] = d->matval[p];
    }
}

static int mipivar_search_setup_unguarded(ZLVENV *env, ZLVLP *lp, MipSearchState *state) {
  if (lp == nullptr || lp->lpdata == nullptr || state == nullptr) return 0;
  IndicatorSet *set = lp->lpdata->indset;
  if (set == nullptr || set->count == 0 || state->glb == nullptr || state->gub == nullptr) return 0;
  const LpData *d = lp->lpdata;
  const int32_t n = d->cols;
  const char *ctype = d->ctype;
  const double y = std::max(tol_of(env, ZLV_PARAM_EPINT, 1e-5), 1e-10);
  for (int32_t i = 0; i < set->count; ++i) {
    const int32_t s = set->lincol[i], z = set->indcol[i];
    if (skipped(set, i) || s < 0 || s >= n || ctype == nullptr || ctype[s] == 'C') continue;
    double &r = set->rhs[i];
    const double near = std::round(r);
    if (std::fabs(r - near) <= y) continue;
    // An integer linear column: the condition rounds inward; an equation
    // off the integers never holds, so its indicator column is fixed at
    // the inactive value.
    if (set->sense[i] == 'L') {
      r = std::floor(r + y);
    } else if (set->sense[i] == 'G') {
      r = std::ceil(r - y);
    } else if (z >= 0 && z < n) {
      if (active_value(set, i) == 1) state->gub[z] = std::min(state->gub[z], 0.0);
      else state->glb[z] = std::max(state->glb[z], 1.0);
    }
  }
  detmt_charge(env, 2 * uint64_t(set->count));
  // The node problem holds its own copy of the set.
  ZLVLP *node = lp->presolved;
  if (node != nullptr && node->lpdata != nullptr && node->lpdata->indset != nullptr) {
    IndicatorSet *copy = nullptr;
    const int st = mipivar_copy(env, &copy, set, 0, 0);
    if (st != 0) {
      mipivar_free(env, &copy);
      return st;
    }
    mipivar_free(env, &node->lpdata->indset);
    node->lpdata->indset = copy;
  }
  return mipivar_propagate_arrays(env, set, state->glb, state->gub);
}

int mipivar_search_setup(ZLVENV *env, ZLVLP *lp, MipSearchState *state) {
  try {
    return mipivar_search_setup_unguarded(env, lp, state);
  } catch (const std::bad_alloc &) {
    return 1001;
  }
}

static int mipivar_implications_unguarded(ZLVENV *env, ZLVLP *lp, MipSearchState *state, IndicatorSet *set) {
  if (lp == nullptr || lp->lpdata == nullptr || state == nullptr || set == nullptr || set->count == 0) return 0;
  auto *table = static_cast<ImplicationTable *>(state->slots[MIPSLOT_IMPLICATIONS].data);
  if (table == nullptr || state->glb == nullptr || state->gub == nullptr) return 0;
  const LpData *d = lp->lpdata;
  const int32_t n = d->cols, m = d->rows;
  const char *ctype = d->ctype;
  double *lb = state->glb, *ub = state->gub;
  const double y = std::max(1e-5, tol_of(env, ZLV_PARAM_EPINT, 1e-5));
  const double t = std::max(1e-6, tol_of(env, ZLV_PARAM_EPRHS, 1e-6));
  auto type_of = [&](int32_t j) { return ctype != nullptr ? ctype[j] : 'C'; };
  uint64_t work = 0;
  int st = 0;
  // Direct implications of each condition.
  for (int32_t i = 0; i < set->count && st == 0; ++i) {
    const int32_t z = set->indcol[i], s = set->lincol[i];
    if (skipped(set, i) || z < 0 || z >= n || s < 0 || s >= n || type_of(s) == 'B') continue;
    const char c = set->sense[i];
    const int32_t v = active_value(set, i);
    if ((c == 'L' || c == 'E') && ub[s] < 1e10)
      st = mipimpl_add(env, table, lb, ub, z, s, set->rhs[i], type_of(s), 'U', v, 1);
    if (st == 0 && (c == 'E' || c == 'G') && lb[s] > -1e10)
      st = mipimpl_add(env, table, lb, ub, z, s, set->rhs[i], type_of(s), 'L', v, 1);
  }
  if (st != 0) return st;
  // Derived implications through the rows holding each linear column.
  std::vector<int64_t> rbeg;
  std::vector<int32_t> rcol;
  std::vector<double> rval;
  mipivar_rowcopy(d, m, n, &rbeg, &rcol, &rval);
  work += 4 * uint64_t(rbeg[size_t(m)]);
  std::vector<double> best_u(static_cast<size_t>(n)), best_l(static_cast<size_t>(n));
  std::vector<int32_t> lit_u(size_t(n), -1), lit_l(size_t(n), -1);  // literal: 2 z + value
  for (int32_t j = 0; j < n; ++j) {
    best_u[size_t(j)] = ub[j];
    best_l[size_t(j)] = lb[j];
  }
  for (int32_t i = 0; i < set->count; ++i) {
    const int32_t z = set->indcol[i], s = set->lincol[i];
    if (skipped(set, i) || z < 0 || z >= n || s < 0 || s >= n || ub[z] - lb[z] < kTiny) continue;
    const int32_t literal = 2 * z + active_value(set, i);
    const char c = set->sense[i];
    const double r = set->rhs[i];
    const double l0 = lb[s], u0 = ub[s];
    // The condition's bounds on s while the literal holds.
    const bool raises = (c == 'G' || c == 'E') && r > l0 + kTiny;
    const bool lowers = (c == 'L' || c == 'E') && r < u0 - kTiny;
    if (!raises && !lowers) continue;
    if (raises) lb[s] = r;
    if (lowers) ub[s] = r;
    for (int64_t p = d->matbeg[s]; p < d->matbeg[s] + d->matcnt[s]; ++p) {
      const int32_t row = d->matind[p];
      const double as = d->matval[p];
      if (row < 0 || row >= m || std::fabs(as) < 1e-4) continue;
      const char rs = d->sense[row];
      for (int side = 0; side < 2; ++side) {
        // side 0: the at-most side a'x <= b; side 1: the at-least side as
        // -a'x <= -b.
        if (side == 0 && rs != 'L' && rs != 'E') continue;
        if (side == 1 && rs != 'G' && rs != 'E') continue;
        const double sg = side == 0 ? 1.0 : -1.0;
        // The condition tightens this side when it moves s's bound that
        // the side's minimum activity uses.
        if (!(sg * as > 0 ? raises : lowers)) continue;
        const double b = sg * d->rhs[row];
        double act = 0;
        int32_t ninf = 0, inf_col = -1;
        for (int64_t q = rbeg[size_t(row)]; q < rbeg[size_t(row) + 1]; ++q) {
          const int32_t k = rcol[size_t(q)];
          const double a = sg * rval[size_t(q)];
          const double bd = a > 0 ? lb[k] : ub[k];
          if (std::fabs(bd) >= 1e20) {
            ++ninf;
            inf_col = k;
          } else {
            act += a * bd;
          }
        }
        work += 2 * uint64_t(rbeg[size_t(row) + 1] - rbeg[size_t(row)]);
        if (ninf > 1) continue;
        double slack = b - act;
        if (ninf == 0 && slack < -1000 * t) continue;
        if (ninf == 0 && slack < kTiny) slack = 0;
        auto offer = [&](int32_t k, double a, bool upper, double v) {
          if (k == s || k == z) return;
          if (type_of(k) != 'C') v = upper ? std::floor(v + y) : std::ceil(v - y);
          if (upper && (v < best_u[size_t(k)] || std::fabs(v - best_u[size_t(k)]) <= kTiny)) {
            best_u[size_t(k)] = v;
            lit_u[size_t(k)] = literal;
          } else if (!upper && (v > best_l[size_t(k)] || std::fabs(v - best_l[size_t(k)]) <= kTiny)) {
            best_l[size_t(k)] = v;
            lit_l[size_t(k)] = literal;
          }
          (void)a;
        };
        for (int64_t q = rbeg[size_t(row)]; q < rbeg[size_t(row) + 1]; ++q) {
          const int32_t k = rcol[size_t(q)];
          const double a = sg * rval[size_t(q)];
          if (ninf == 0) {
            if (a > t) offer(k, a, true, slack / a + lb[k]);
            else if (a < -t) offer(k, a, false, slack / a + ub[k]);
          } else if (k == inf_col) {
            if (a > t && lb[k] <= -1e20) offer(k, a, true, slack / a);
            else if (a < -t && ub[k] >= 1e20) offer(k, a, false, slack / a);
          }
        }
      }
    }
    lb[s] = l0;
    ub[s] = u0;
  }
  for (int32_t k = 0; k < n && st == 0; ++k) {
    if (type_of(k) == 'B') continue;
    if (lit_u[size_t(k)] >= 0)
      st = mipimpl_add(env, table, lb, ub, lit_u[size_t(k)] / 2, k, best_u[size_t(k)], type_of(k), 'U',
                       lit_u[size_t(k)] % 2, 1);
    if (st == 0 && lit_l[size_t(k)] >= 0)
      st = mipimpl_add(env, table, lb, ub, lit_l[size_t(k)] / 2, k, best_l[size_t(k)], type_of(k), 'L',
                       lit_l[size_t(k)] % 2, 1);
  }
  detmt_charge(env, work + 4 * uint64_t(n));
  return st;
}

int mipivar_implications(ZLVENV *env, ZLVLP *lp, MipSearchState *state, IndicatorSet *set) {
  try {
    return mipivar_implications_unguarded(env, lp, state, set);
  } catch (const std::bad_alloc &) {
    return 1001;
  }
}
