// Linear forms of indicator constraints for the LPs of the search: capped
// big-M rows for heuristic working copies, and conflict cuts from mixed
// rows and the implications indicator constraints feed.
#include "zelvo/mipext/mipivar_cuts.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/mipcpool.h"
#include "zelvo/mip/mipdom.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mipext/mipivar.h"
#include "zelvo/mipext/mipivar_impl.h"
#include "zelvo/mipstruct/mipimpl.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/uchange.h"
#include "zelvo/runtime/detmt.h"

namespace {

constexpr double kTiny = 1e-10;

}  // namespace

int mipivar_add_bigm_rows(ZLVENV *env, const IndicatorSet *set, ZLVLP *lp, double cap) {
  if (set == nullptr || lp == nullptr || lp->lpdata == nullptr) return 0;
  int first = 0;
  const LpData *d = lp->lpdata;
  for (int32_t i = 0; i < set->count && first == 0; ++i) {
    const int32_t st = set->state[i], z = set->indcol[i], s = set->lincol[i];
    if (set->bigmrow[i] >= 0 || (st != MIPIVAR_ACTIVE1 && st != MIPIVAR_ACTIVE0)) continue;
    if (z < 0 || z >= d->cols || s < 0 || s >= d->cols) continue;
    const double sc = ouris_is_scaled(lp) && d->colscale != nullptr ? d->colscale[s] : 1.0;
    const double l = d->lb[s] / sc, u = d->ub[s] / sc;
    const double r = set->rhs[i];
    const bool one = st == MIPIVAR_ACTIVE1;
    const char c = set->sense[i];
    auto add = [&](double coef, char sense, double rhs) {
      const int64_t beg = 0;
      const int32_t ind[2] = {z, s};
      const double val[2] = {coef, 1.0};
      return uchange_addrows(env, lp, 0, 1, 2, &rhs, &sense, &beg, ind, val, nullptr, nullptr);
    };
    if (c == 'L' || c == 'E') {
      const double M = std::min(std::fabs(u - r), cap);
      first = one ? add(M, 'L', r + M) : add(-M, 'L', r);
    }
    if (first == 0 && (c == 'G' || c == 'E')) {
      const double M = std::min(std::fabs(r - l), cap);
      first = one ? add(-M, 'G', r - M) : add(M, 'G', r);
    }
  }
  const int sync = cache_sync_lp(env, lp);
  return first != 0 ? first : sync;
}

static int mipivar_conflict_cuts_unguarded(ZLVENV *env, ZLVLP *lp, const double *x, MipSearchState *state,
                                           int32_t max_cuts,
                          int64_t nz_budget, CutPool *pool, int32_t slot, int32_t *cuts_out, int64_t *nz_out) {
  int32_t cuts = 0;
  int64_t nz = 0;
  auto finish = [&](int st) {
    if (cuts_out != nullptr) *cuts_out = cuts;
    if (nz_out != nullptr) *nz_out = nz;
    return st;
  };
  if (lp == nullptr || lp->lpdata == nullptr || state == nullptr || x == nullptr || pool == nullptr) return finish(0);
  const auto *table = static_cast<const ImplicationTable *>(state->slots[MIPSLOT_IMPLICATIONS].data);
  const LpData *d = lp->lpdata;
  const int32_t n = d->cols, m = d->rows;
  if (table == nullptr || m == 0 || max_cuts <= 0 || nz_budget <= 0 || state->glb == nullptr ||
      state->gub == nullptr || table->ncols < n)
    return finish(0);
  const double *lb = state->glb, *ub = state->gub;
  const char *ctype = d->ctype;
  auto binary = [&](int32_t j) { return ctype != nullptr && ctype[j] == 'B'; };
  const double t = zlvparams_dbl_or(env, ZLV_PARAM_EPRHS, 1e-6);
  uint64_t work = 0;
  // The rows as the search state holds them (binary columns first in every
  // row, the structural entries of row i in [beg[i], end[i])): a side lists
  // its binary literals before it picks implications for the other columns,
  // which must keep the falseness of all of them below 1. Without that
  // copy for these rows, one is made here in the same order.
  const int64_t *beg = static_cast<const int64_t *>(state->slots[MIPSLOT_PROP_ROWBEG].data);
  const int64_t *end = static_cast<const int64_t *>(state->slots[MIPSLOT_PROP_ROWEND].data);
  const int32_t *rc = static_cast<const int32_t *>(state->slots[MIPSLOT_PROP_ROWIND].data);
  const double *rv = static_cast<const double *>(state->slots[MIPSLOT_PROP_ROWVAL].data);
  std::vector<int64_t> rbeg;
  std::vector<int32_t> rcol;
  std::vector<double> rval;
  if (state->prop_rows != m || state->prop_cols != n || beg == nullptr || end == nullptr || rc == nullptr ||
      rv == nullptr) {
    mipivar_rowcopy(d, m, n, &rbeg, &rcol, &rval);
    work += 4 * uint64_t(rbeg[size_t(m)]);
    DetClock *clock = detmt_env_clock(env);
    for (int32_t i = 0; i < m; ++i)
      mipdom_sort_row(rbeg[size_t(i) + 1] - rbeg[size_t(i)], rcol.data() + rbeg[size_t(i)],
                      rval.data() + rbeg[size_t(i)], ctype, clock);
    beg = rbeg.data();
    end = rbeg.data() + 1;
    rc = rcol.data();
    rv = rval.data();
  }
  // Mixed rows hold a non-binary entry and are not exactly one binary and
  // one other entry.
  std::vector<uint8_t> mixed(size_t(m), 0);
  int32_t nmixed = 0;
  for (int32_t i = 0; i < m; ++i) {
    int32_t nb = 0, nn = 0;
    for (int64_t q = beg[i]; q < end[i]; ++q) (binary(rc[q]) ? nb : nn) += 1;
    work += uint64_t(end[i] - beg[i]);
    mixed[size_t(i)] = nn > 0 && !(nb == 1 && nn == 1) ? 1 : 0;
    nmixed += mixed[size_t(i)];
  }
  if (nmixed == 0) return finish(0);
  // Implications bucketed by implied column.
  std::vector<int64_t> ibeg(size_t(table->ncols) + 2), ient(size_t(std::max<int64_t>(table->count, 1)));
  mipimpl_group_by_target(table, ibeg.data(), ient.data(), detmt_env_clock(env));
  // Literals: column and value it is assumed at.
  std::vector<int32_t> lit_col, cut_ind;
  std::vector<int32_t> lit_val;
  std::vector<double> cut_val;
  std::vector<int32_t> seen(size_t(n), 0);
  int st = 0;
  for (int32_t i = 0; i < m && st == 0 && cuts < max_cuts && nz < nz_budget; ++i) {
    if (!mixed[size_t(i)]) continue;
    const char rs = d->sense[i];
    const int32_t flags = state->rowflags != nullptr ? state->rowflags[i] : 0;
    for (int side = 0; side < 2 && st == 0 && cuts < max_cuts; ++side) {
      // side 0: the at-least side a'x >= b; side 1: the at-most side as
      // -a'x >= -b.
      if (side == 0 && !(rs == 'G' || rs == 'E')) continue;
      if (side == 1 && !(rs == 'L' || rs == 'E')) continue;
      if ((side == 0 && (flags & 2) != 0) || (side == 1 && (flags & 1) != 0)) continue;
      const double sg = side == 0 ? 1.0 : -1.0;
      const double b = sg * d->rhs[i];
      double h = 0, F = 0, A = 0;
      bool ok = true;
      lit_col.clear();
      lit_val.clear();
      for (int64_t q = beg[i]; q < end[i] && ok; ++q) {
        const int32_t j = rc[q];
        const double a = sg * rv[q];
        ++work;
        if (ub[j] - lb[j] < kTiny) {
          // A fixed column is no literal but its value still counts in the
          // reachable activity: left out, a share that lifts the row above
          // b would be missed and the cut would remove feasible points.
          A += a * lb[j];
          continue;
        }
        h += std::fabs(a);
        const double bound = a > 0 ? ub[j] : lb[j];
        if (a >= t || a <= -t) {
          if (binary(j)) {
            lit_col.push_back(j);
            lit_val.push_back(a > 0 ? 0 : 1);
            F += a > 0 ? x[j] : 1 - x[j];
            if (a < 0) A += a;
          } else {
            // The implication that bounds j tightest in the side's
            // direction from a literal that keeps F below 1.
            double best = bound;
            int32_t bz = -1, bv = 0;
            for (int64_t e = ibeg[size_t(j)]; e < ibeg[size_t(j) + 1]; ++e) {
              int32_t trig = -1, tv = 0, tgt = -1, src = 0;
              char sn = 0;
              double bd = 0;
              mipimpl_get_entry(table, ient[size_t(e)], &trig, &tv, &tgt, &sn, &bd, &src);
              ++work;
              if (trig < 0 || trig >= n || tgt != j || !binary(trig) || ub[trig] - lb[trig] < kTiny) continue;
              if (a > 0 ? (sn != 'U' || !(bd < best)) : (sn != 'L' || !(bd > best))) continue;
              const bool fits = tv == 0 ? x[trig] < 1 - F : x[trig] > F;
              if (!fits) continue;
              best = bd;
              bz = trig;
              bv = tv;
            }
            if (bz >= 0) {
              lit_col.push_back(bz);
              lit_val.push_back(bv);
              F += bv == 0 ? x[bz] : 1 - x[bz];
            }
            if (std::fabs(best) >= 1e20) ok = false;
            else A += a * best;
          }
        } else {
          if (std::fabs(bound) >= 1e20) ok = false;
          else A += a * bound;
        }
        if (F > 0.99) ok = false;
      }
      if (!ok || lit_col.empty() || !(A <= b - (h + 100) * t)) continue;
      // At least one literal fails: -sum(at 0) + sum(at 1) <= (count at 1) - 1.
      cut_ind.clear();
      cut_val.clear();
      double rhs = -1;
      bool opposite = false;
      for (size_t k = 0; k < lit_col.size(); ++k) {
        const int32_t j = lit_col[k];
        const int32_t mark = lit_val[k] + 1;
        if (seen[size_t(j)] != 0) {
          // A column listed at both values: the literals can never all
          // hold, which proves nothing about the others; the cut over the
          // first occurrences would not be valid.
          opposite = opposite || seen[size_t(j)] != mark;
          continue;
        }
        seen[size_t(j)] = mark;
        cut_ind.push_back(j);
        cut_val.push_back(lit_val[k] == 0 ? -1.0 : 1.0);
        if (lit_val[k] == 1) rhs += 1;
      }
      for (int32_t j : cut_ind) seen[size_t(j)] = 0;
      if (opposite) continue;
      int dup = 0, rejected = 0;
      int32_t pos = -1;
      st = mipcpool_addpoolcut(env, pool, slot, 0, 0, int32_t(cut_ind.size()), 'L', rhs, 1e75, cut_ind.data(),
                               cut_val.data(), &dup, &pos, &rejected);
      if (st == 0 && !dup && !rejected) {
        ++cuts;
        nz += int64_t(cut_ind.size());
      }
    }
  }
  detmt_charge(env, work);
  return finish(st);
}

int mipivar_conflict_cuts(ZLVENV *env, ZLVLP *lp, const double *x, MipSearchState *state, int32_t max_cuts,
                          int64_t nz_budget, CutPool *pool, int32_t slot, int32_t *cuts_out, int64_t *nz_out) {
  try {
    return mipivar_conflict_cuts_unguarded(env, lp, x, state, max_cuts, nz_budget, pool, slot, cuts_out, nz_out);
  } catch (const std::bad_alloc &) {
    return 1001;
  }
}
