// GUB cover generator and the root marking of GUB cover rows.
#include "zelvo/mipstruct/mipcggubcov.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "zelvo/env/env.h"
#include "zelvo/mip/mipdom.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mipstruct/mipcck.h"
#include "zelvo/mipstruct/mipcliq.h"
#include "zelvo/mipstruct/mipimpl.h"
#include "zelvo/mipstruct/mipknap.h"
#include "zelvo/model/load.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/runtime/detmt.h"

namespace {

void charge(DetClock *c, int64_t w) {
  if (c != nullptr && w > 0) detclock_charge(c, uint64_t(w));
}

}  // namespace

int mipcggubcov_generate(ZLVENV *env, MipSearchState *state, SeparationContext *ctx, CutRow *base, const double *x,
                         CutRow *out, double tol, double *violation) {
  if (violation != nullptr) *violation = 0.0;
  if (out == nullptr || base == nullptr || ctx == nullptr) return 1004;
  mipcck_cutrow_clear(out);
  const CliqueTable *table = state != nullptr ? mipcliq_resolve(static_cast<const CliqueTable *>(state->cliques))
                                              : nullptr;
  // Without a clique table there are no groups and so no cut.
  if (table == nullptr || table->count <= 0 || table->occ0 == nullptr) return 0;
  const int32_t nq = table->count;
  int st = mipcck_context_ensure(env, ctx, nq, 0, 2);
  if (st != 0) return st;
  if (ctx->lb == nullptr || ctx->ctype == nullptr) return 0;
  DetClock *clock = env != nullptr ? detmt_env_clock(env) : nullptr;
  int32_t *counter = ctx->gw1, *touched = ctx->gw2;
  int32_t *mark = ctx->iw10;
  double *colw = ctx->dw6;
  if (ctx->gub_state == 0) {
    for (int32_t q = 0; q < ctx->gub_capacity; ++q) counter[q] = 0;
    for (int32_t p = 0; p < ctx->n; ++p) mark[p] = -2;
    charge(clock, ctx->gub_capacity + ctx->n);
    ctx->gub_state = 1;
  }
  int32_t row = -1;
  char dir = 'N';
  mipcck_cutrow_origin_row(base, &row, &dir);
  MipKnapsack knap{0, ctx->iw1, ctx->dw1, ctx->iw5, 0.0};
  mipknap_load_row(env, state, ctx->vub_partner, ctx->ctype, ctx->lb, ctx->ub, base->rhs, ctx->ncols, row,
                   dir == 'N' ? 'L' : dir, base->len, base->idx, base->val, 0, 0, ctx->dz1, &knap);
  const int32_t n = knap.length;
  if (n < 2 || n > 500) return 0;
  double cap = knap.rhs;
  // Items back to their columns with signed coefficients.
  for (int32_t j = 0; j < n; ++j) {
    if (knap.complemented[j] != 0) {
      cap -= knap.weights[j];
      knap.weights[j] = -knap.weights[j];
    }
    mark[knap.columns[j]] = -1;
    colw[knap.columns[j]] = knap.weights[j];
  }
  int32_t ntouched = 0;
  const int32_t tcols = table->ncols;
  auto for_cliques = [&](int32_t col, auto &&fn) {
    if (col < 0 || col >= tcols) return;
    for (int32_t pol = 0; pol < 2; ++pol) {
      const int32_t cnt = pol == 0 ? table->occ_count1[col] : table->occ_count0[col];
      const int32_t *occ = pol == 0 ? table->occ1[col] : table->occ0[col];
      for (int32_t k = 0; k < cnt; ++k) fn(occ[k]);
    }
  };
  for (int32_t j = 0; j < n; ++j)
    for_cliques(knap.columns[j], [&](int32_t q) {
      if (counter[q]++ == 0) touched[ntouched++] = q;
    });
  // Greedy partition into groups, in grouped order: column, sign, weight.
  int32_t *icol = ctx->iw2, *isign = ctx->iw3, *istat = ctx->iw4, *icoef = ctx->iw6;
  double *iw = ctx->dw2, *ival = ctx->dw3;
  int64_t *gstart = ctx->lw1;
  const int32_t gcap = ctx->n - 1;  // groups that the start array can hold
  int32_t ng = 0, pos = 0;
  gstart[0] = 0;
  int32_t prev = 2100000000;
  bool overflow = false;
  for (;;) {
    int32_t best = -1;
    for (int32_t t = 0; t < ntouched;) {
      const int32_t q = touched[t];
      if (counter[q] < 2) {
        touched[t] = touched[--ntouched];
        touched[ntouched] = q;  // kept beyond the list for the reset
        continue;
      }
      if (best < 0 || counter[q] > counter[best]) best = q;
      ++t;
      if (counter[q] == prev) break;
    }
    if (best < 0 || counter[best] < 2) break;
    const int32_t picked = counter[best];
    const int32_t len = table->lengths[best];
    const int32_t *lits = table->literals[best];
    double msmall = 1e300;
    bool usable = false;
    for (int32_t k = 0; k < len && !usable; ++k) {
      const int32_t c = mipcliq_literal_column(lits[k]);
      if (c < 0 || c >= ctx->ncols || mark[c] != -1) continue;
      const double aw = std::fabs(colw[c]);
      if (msmall + aw < cap + 1e-10) usable = true;
      msmall = std::min(msmall, aw);
    }
    charge(clock, len);
    if (!usable) {
      counter[best] = 0;
    } else {
      if (ng >= gcap) {
        overflow = true;
        break;
      }
      for (int32_t k = 0; k < len; ++k) {
        const int32_t c = mipcliq_literal_column(lits[k]);
        if (c < 0 || c >= ctx->ncols || mark[c] != -1) continue;
        icol[pos] = c;
        isign[pos] = lits[k] > 0 ? 1 : -1;
        mark[c] = pos++;
        for_cliques(c, [&](int32_t q) { --counter[q]; });
      }
      gstart[++ng] = pos;
    }
    prev = picked;
  }
  // Counters of every clique met back to 0 (the removed ones sit beyond the
  // list end; a clique is listed once).
  for (int32_t j = 0; j < n; ++j) for_cliques(knap.columns[j], [&](int32_t q) { counter[q] = 0; });
  bool multi = false;
  for (int32_t g = 0; g < ng; ++g) multi = multi || gstart[g + 1] - gstart[g] >= 2;
  for (int32_t j = 0; j < n && !overflow; ++j) {
    const int32_t c = knap.columns[j];
    if (mark[c] != -1) continue;
    if (ng >= gcap) {
      overflow = true;
      break;
    }
    icol[pos] = c;
    isign[pos] = 1;
    mark[c] = pos++;
    gstart[++ng] = pos;
  }
  for (int32_t p = 0; p < pos; ++p) iw[p] = colw[icol[p]];
  for (int32_t j = 0; j < n; ++j) mark[knap.columns[j]] = -2;
  charge(clock, 4 * int64_t(n));
  if (overflow || !multi || ng == n) return 0;
  // Negative literals and the reference (lightest) member of each group.
  for (int32_t p = 0; p < pos; ++p)
    if (isign[p] < 0) {
      iw[p] = -iw[p];
      cap += iw[p];
    }
  for (int32_t g = 0; g < ng; ++g) {
    int64_t lo = gstart[g];
    for (int64_t p = gstart[g] + 1; p < gstart[g + 1]; ++p)
      if (iw[p] < iw[lo]) lo = p;
    const double w0 = iw[lo];
    cap -= w0;
    for (int64_t p = gstart[g]; p < gstart[g + 1]; ++p)
      if (p != lo) iw[p] -= w0;
    iw[lo] = -w0;
    isign[lo] *= 2;
  }
  const double eps = cap >= 1000000.0 ? cap * 1e-12 : 1e-6;
  const double c = cap + eps;
  // Members of each group by weight, decreasing.
  for (int32_t g = 0; g < ng; ++g)
    for (int64_t a = gstart[g]; a < gstart[g + 1]; ++a)
      for (int64_t b = a + 1; b < gstart[g + 1]; ++b)
        if (iw[b] > iw[a]) {
          std::swap(iw[a], iw[b]);
          std::swap(icol[a], icol[b]);
          std::swap(isign[a], isign[b]);
        }
  bool fractional = false;
  for (int32_t g = 0; g < ng; ++g) {
    int64_t ref = -1;
    double sum = 0.0;
    for (int64_t p = gstart[g]; p < gstart[g + 1]; ++p) {
      const double xv = x[icol[p]];
      ival[p] = isign[p] < 0 ? 1.0 - xv : xv;
      if (isign[p] == 2 || isign[p] == -2)
        ref = p;
      else
        sum += ival[p];
    }
    if (ref >= 0) ival[ref] = 1.0 - ival[ref] - sum;
    for (int64_t p = gstart[g]; p < gstart[g + 1]; ++p)
      if (ival[p] > 1e-6 && ival[p] < 0.999999) fractional = true;
  }
  if (!fractional) return 0;
  // Cover with at most one member per group.
  double W = 0.0;
  for (int32_t g = 0; g < ng; ++g) {
    int64_t one = -1;
    for (int64_t p = gstart[g]; p < gstart[g + 1] && one < 0; ++p)
      if (ival[p] > 0.999999) one = p;
    for (int64_t p = gstart[g]; p < gstart[g + 1]; ++p) istat[p] = one < 0 ? 0 : (p == one ? 1 : -1);
    if (one >= 0) W += iw[one];
  }
  while (W < c) {
    int64_t best = -1;
    for (int32_t g = 0; g < ng; ++g) {
      if (istat[gstart[g]] != 0) continue;
      for (int64_t p = gstart[g]; p < gstart[g + 1]; ++p)
        if (best < 0 || ival[p] > ival[best]) best = p;
    }
    if (best < 0) break;
    int32_t g = 0;
    while (gstart[g + 1] <= best) ++g;
    for (int64_t p = gstart[g]; p < gstart[g + 1]; ++p) istat[p] = -1;
    istat[best] = 1;
    W += iw[best];
  }
  while (W < c) {
    int64_t best = -1, bestg = -1;
    for (int32_t g = 0; g < ng; ++g) {
      if (istat[gstart[g]] != -1) continue;
      for (int64_t p = gstart[g] + 1; p < gstart[g + 1]; ++p)
        if (istat[p] == 1 && (best < 0 || ival[p] < ival[best])) {
          best = p;
          bestg = g;
        }
    }
    if (best < 0) break;
    const int64_t f = gstart[bestg];
    istat[f] = 1;
    istat[best] = -1;
    W += iw[f] - iw[best];
  }
  if (W < c) return 0;
  for (;;) {
    int64_t best = -1;
    for (int64_t p = 0; p < pos; ++p)
      if (istat[p] == 1 && iw[p] + c < W && (best < 0 || ival[p] < ival[best])) best = p;
    if (best < 0) break;
    istat[best] = 0;
    W -= iw[best];
  }
  charge(clock, 8 * int64_t(pos));
  // Lifting set-up: cover members by weight, increasing; groups by the
  // values of their members outside the cover, decreasing.
  int32_t *cover = ctx->iw5;   // item positions of the cover members
  int32_t *gof = ctx->iw1;     // group of each item position
  int32_t *gorder = ctx->iw7, *gdone = ctx->iw8;
  double *gsum = ctx->dw4, *P = ctx->dw1, *F = ctx->dw5, *Fm = ctx->dw6;
  int32_t K = 0;
  for (int32_t g = 0; g < ng; ++g) {
    gsum[g] = 0.0;
    gorder[g] = g;
    gdone[g] = 0;
    for (int64_t p = gstart[g]; p < gstart[g + 1]; ++p) {
      gof[p] = g;
      icoef[p] = 0;
      if (istat[p] == 1) {
        cover[K++] = int32_t(p);
        icoef[p] = 1;
      } else {
        gsum[g] += ival[p];
      }
    }
  }
  if (K + 1 > ctx->n) return 0;
  for (int32_t a = 0; a < K; ++a)
    for (int32_t b = a + 1; b < K; ++b)
      if (iw[cover[b]] < iw[cover[a]]) std::swap(cover[a], cover[b]);
  for (int32_t a = 0; a < ng; ++a)
    for (int32_t b = a + 1; b < ng; ++b)
      if (gsum[gorder[b]] > gsum[gorder[a]]) std::swap(gorder[a], gorder[b]);
  // F[v]: a least weight (never above the true one) of the lifted groups
  // reaching a value of at least v; values up to V are told apart, V
  // stands for V and more. Members of negative weight can lift the value
  // beyond K, so V leaves room above K.
  const int32_t V = std::min(2 * K + 1, ctx->n - 1);
  if (V < K) return 0;
  for (int32_t k = 0; k <= V; ++k) F[k] = k <= K ? k * cap : 1e300;
  for (int32_t o = 0; o < ng; ++o) {
    const int32_t g = gorder[o];
    gdone[g] = 1;
    int32_t i = 0;
    P[0] = 0.0;
    for (int32_t k = 0; k < K; ++k)
      if (!gdone[gof[cover[k]]]) {
        P[i + 1] = P[i] + iw[cover[k]];
        ++i;
      }
    for (int32_t k = i + 1; k <= K; ++k) P[k] = k * cap;
    // Lifting coefficient of each member outside the cover: K - 1 less the
    // largest value that fits beside it, from i cover members of groups
    // not lifted yet (P) and t from the lifted groups (F), both read
    // through their suffix minima (a least weight of a value of at least
    // i, or t). A fit at the top of F leaves the value unbounded: no cut.
    for (int32_t k = K - 1; k >= 0; --k) P[k] = std::min(P[k], P[k + 1]);
    Fm[V] = F[V];
    for (int32_t k = V - 1; k >= 0; --k) Fm[k] = std::min(F[k], Fm[k + 1]);
    for (int64_t p = gstart[g]; p < gstart[g + 1]; ++p) {
      if (istat[p] == 1) continue;
      const double d = c - iw[p];
      int32_t best = -1, ii = K;
      for (int32_t t = 0; t <= V; ++t) {
        while (ii >= 0 && P[ii] + Fm[t] > d) --ii;
        if (ii < 0) break;
        if (t == V) return 0;
        best = std::max(best, ii + t);
      }
      icoef[p] = best < 0 ? K - 1 : K - 1 - best;
    }
    // The group joins F with at most one member at one; a member with a
    // coefficient of 0 or less counts at value 0, so that one of negative
    // weight frees its room for the groups lifted later.
    for (int32_t k = 0; k <= V; ++k) Fm[k] = F[k];
    for (int64_t p = gstart[g]; p < gstart[g + 1]; ++p) {
      const int32_t a = std::max(icoef[p], 0);
      for (int32_t v = 0; v <= V; ++v) F[v] = std::min(F[v], iw[p] + Fm[std::max(v - a, 0)]);
    }
    charge(clock, int64_t(V + 1) * (gstart[g + 1] - gstart[g] + 1));
  }
  double v = 1.0 - K;
  for (int64_t p = 0; p < pos; ++p) v += icoef[p] * ival[p];
  if (std::fabs(tol) > v) return 0;
  // Back to the columns.
  double rhs = K - 1;
  for (int32_t g = 0; g < ng; ++g) {
    int64_t ref = -1;
    for (int64_t p = gstart[g]; p < gstart[g + 1]; ++p)
      if (isign[p] == 2 || isign[p] == -2) ref = p;
    if (ref < 0) continue;
    const int32_t r = icoef[ref];
    icoef[ref] = -r;
    rhs -= r;
    for (int64_t p = gstart[g]; p < gstart[g + 1]; ++p)
      if (p != ref) icoef[p] -= r;
  }
  for (int64_t p = 0; p < pos; ++p) {
    double a = icoef[p];
    if (isign[p] < 0) {
      rhs -= a;
      a = -a;
    }
    if (a != 0.0) mipcck_cutrow_add_coef(out, icol[p], a);
  }
  mipcck_cutrow_add_rhs(out, rhs);
  mipcck_cutrow_raise_level(out, base->level + 1);
  const int32_t len0 = out->len;
  const double rhs0 = out->rhs;
  mipcck_cutrow_eliminate_slacks(out, ctx);
  if (mipcck_cutrow_settle_empty(out, ctx)) return 0;
  int dropped = 0;
  mipcck_cutrow_drop_negligible(out, ctx, &dropped, 1e-6);
  if (dropped != 0 || out->len != len0 || out->rhs != rhs0) v = mipcck_cutrow_excess(out, x);
  if (-tol * out->len > v) {
    mipcck_cutrow_clear(out);
    return 0;
  }
  if (violation != nullptr) *violation = v;
  return 0;
}

void mipcggubcov_row_has_fitting_pair(double capacity, int32_t count, const int32_t *cols, const double *weights,
                                      double *smallest, int32_t *touched, const CliqueTable *table, int *found,
                                      DetClock *clock) {
  *found = 0;
  if (count > 500 || table == nullptr) return;
  table = mipcliq_resolve(table);
  int32_t nt = 0;
  for (int32_t k = 0; k < count && *found == 0; ++k) {
    const int32_t c = cols[k];
    if (c < 0 || c >= table->ncols || table->occ0 == nullptr) continue;
    const double w = weights[k];
    for (int32_t pol = 0; pol < 2 && *found == 0; ++pol) {
      const int32_t cnt = pol == 0 ? table->occ_count1[c] : table->occ_count0[c];
      const int32_t *occ = pol == 0 ? table->occ1[c] : table->occ0[c];
      for (int32_t i = 0; i < cnt; ++i) {
        const int32_t q = occ[i];
        const double g = smallest[q];
        if (capacity + 1e-10 >= w + g) {
          *found = 1;
          break;
        }
        if (g > w) {
          if (g == 1e75) touched[nt++] = q;
          smallest[q] = w;
        }
      }
      charge(clock, cnt);
    }
  }
  for (int32_t t = 0; t < nt; ++t) smallest[touched[t]] = 1e75;
}

namespace {

int mark_rows(ZLVENV *env, ZLVLP *lp, MipSearchState *state, int32_t *marks) {
  auto *table = mipcliq_resolve(static_cast<CliqueTable *>(state->cliques));
  if (table == nullptr || table->count <= 0) return 0;
  // The generator and the pair test walk the cliques of each column.
  if (table->occ0 == nullptr) {
    const int s = mipcliq_ensure_lists(env, table);
    if (s != 0) return s;
  }
  const LpData *d = lp->lpdata;
  const auto *beg = static_cast<const int64_t *>(state->slots[MIPSLOT_PROP_ROWBEG].data);
  const auto *end = static_cast<const int64_t *>(state->slots[MIPSLOT_PROP_ROWEND].data);
  const auto *ind = static_cast<const int32_t *>(state->slots[MIPSLOT_PROP_ROWIND].data);
  const auto *val = static_cast<const double *>(state->slots[MIPSLOT_PROP_ROWVAL].data);
  const char *types = static_cast<const char *>(state->slots[MIPSLOT_CTYPE].data);
  if (types == nullptr) types = d->ctype;
  if (beg == nullptr || end == nullptr || ind == nullptr || val == nullptr || types == nullptr ||
      state->glb == nullptr)
    return 0;
  if (state->rowflags == nullptr) {
    const int s = mipdom_init_row_counters(env, lp, state);
    if (s != 0) return s;
  }
  const int32_t m = std::min(d->rows, state->prop_rows), n = d->cols;
  // Item columns, complement flags and weights, the zeroed dense row, and
  // per clique the touched list and the smallest weight seen: one block.
  const int64_t nc = int64_t(n) + 1, nq = int64_t(table->count) + 1;
  uint64_t bytes = 0;
  if (!zlvsys_size_sum(&bytes, 2, sizeof(double), 2 * nc + nq, sizeof(int32_t), 2 * nc + nq)) return 1001;
  void *block = zlvsys_calloc(env->allocator, 1, size_t(bytes));
  if (block == nullptr) return 1001;
  double *w = static_cast<double *>(block);
  double *dense = w + nc;
  double *smallest = dense + nc;
  int32_t *cols = reinterpret_cast<int32_t *>(smallest + nq);
  int32_t *comp = cols + nc;
  int32_t *touched = comp + nc;
  for (int64_t q = 0; q < nq; ++q) smallest[q] = 1e75;
  const auto *impl = static_cast<const ImplicationTable *>(state->slots[MIPSLOT_IMPLICATIONS].data);
  const int32_t *partner = mipimpl_get_data(impl);
  DetClock *clock = detmt_env_clock(env);
  for (int32_t r = 0; r < m; ++r) {
    const char s = d->sense[r];
    for (int side = 0; side < 2; ++side) {
      if (side == 0 ? !(s == 'L' || s == 'E') : !(s == 'G' || s == 'E')) continue;
      MipKnapsack k{0, cols, w, comp, 0.0};
      mipknap_load_row(env, state, partner, types, state->glb, state->gub, d->rhs[r], n, r, side == 0 ? 'L' : 'G',
                       end[r] - beg[r], ind + beg[r], val + beg[r], side, 1, dense, &k);
      if (k.length < 2) continue;
      int found = 0;
      mipcggubcov_row_has_fitting_pair(k.rhs, k.length, k.columns, k.weights, smallest, touched, table, &found,
                                       clock);
      if (found != 0) {
        ++*marks;
        state->rowflags[r] |= side == 0 ? 0x4 : 0x8;
      }
    }
  }
  zlvsys_free(env->allocator, &block);
  return 0;
}

}  // namespace

int mipcggubcov_mark_rows(ZLVENV *env, ZLVLP *lp, MipSearchState *state, int32_t *marks) {
  if (marks != nullptr) *marks = 0;
  if (env == nullptr || lp == nullptr || state == nullptr || lp->lpdata == nullptr) return 1004;
  int32_t count = 0;
  int st = 0;
  try {
    st = mark_rows(env, lp, state, &count);
  } catch (const std::bad_alloc &) {
    st = 1001;
  }
  if (marks != nullptr) *marks = count;
  return st;
}
