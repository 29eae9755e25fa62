// Cliques from rows: class rows whose binary part is a clique, knapsack
// forms of the other rows, SOS1 sets and indicator constraints.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mipstruct/mipagg.h"
#include "zelvo/mipstruct/mipcliq.h"
#include "zelvo/mipstruct/mipimpl.h"
#include "zelvo/mipstruct/mipknap.h"
#include "zelvo/model/load.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/sort.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

// Row class by the binary pattern of the row (kinds 0 to 15).
int32_t classify_row(const MipRowView *r, int32_t i) {
  // J counts the nonzero binary coefficients, K the +1 and L the -1 among them. F counts entries
  // on non-binary or out-of-range columns, and a single one of these keeps the row out of classes
  // 0 to 12.
  int32_t J = 0, K = 0, L = 0, F = 0;
  for (int64_t p = r->beg[i]; p < r->end[i]; ++p) {
    const int32_t j = r->ind[p];
    const double a = r->val[p];
    if (j < 0 || j >= r->ncols || r->ctype[j] != 'B') {
      ++F;
      continue;
    }
    if (std::fabs(a) <= 1e-13) continue;
    ++J;
    if (std::fabs(a - 1.0) <= 1e-13) ++K;
    if (std::fabs(a + 1.0) <= 1e-13) ++L;
  }
  const char s = r->sense[i];
  const double rhs = r->rhs[i];
  if (F == 1 && J == 1) return s == 'E' ? 14 : 13;
  if (F > 0) return 15;
  // Tested ahead of the 1 - L form, which a row of only +1 coefficients and right-hand side 1
  // would also meet, so such rows get 0 to 2 and not 3 to 5.
  if (J == K && std::fabs(rhs - 1.0) <= 1e-13) return s == 'G' ? 0 : s == 'E' ? 1 : 2;
  if (J != K + L) return s == 'E' ? 12 : 11;
  // Replacing each -1 column y by 1 - y adds L to the right-hand side and leaves 1. For x1 + x2 -
  // x3 <= 0, K = 2, L = 1 and rhs = 0 = 1 - 1, so x1 + x2 + (1 - x3) <= 1 and the class is 5.
  if (std::fabs(rhs - (1.0 - L)) <= 1e-13) return s == 'G' ? 3 : s == 'E' ? 4 : 5;
  // Here the +1 columns are complemented and the row is negated, which turns its sense round. x1 +
  // x2 + x3 >= 2 has K = 3 and rhs = K - 1, so at most one of the three is zero: class 8, reached
  // through sense 'G'.
  if (std::fabs(rhs - (K - 1.0)) <= 1e-13) return s == 'L' ? 6 : s == 'E' ? 7 : 8;
  return s == 'E' ? 10 : 9;
}

// Items with w > capacity cannot be at one.
void fix_heavy(int32_t k, const int32_t *cols, const double *w, const int32_t *comp, double c, double *lower,
               double *upper) {
  for (int32_t q = 0; q < k; ++q) {
    // The margin of 0.001 keeps an item whose weight only just exceeds the capacity from being
    // fixed by rounding.
    if (!(w[q] > c + 0.001)) continue;
    const int32_t j = cols[q];
    // A plain item at zero means the column sits at its lower bound. A complemented item stands
    // for 1 - x, so keeping it at zero puts the column at its upper bound.
    if (comp[q] == 0)
      upper[j] = lower[j];
    else
      lower[j] = upper[j];
  }
}

}  // namespace

// These are the "at most one" and "exactly one" classes. The covering classes 0, 3 and 6 say "at
// least one", which gives no pairwise conflict, and classes from 9 up go through the knapsack
// forms instead.
int mipcliq_row_class_is_clique(int32_t c) {
  return (c == 1 || c == 2 || c == 4 || c == 5 || c == 7 || c == 8) ? 1 : 0;
}

// Two items conflict when their weights together exceed c. After sorting by weight, the heavy end
// where all pairs conflict gives one clique, and each lighter item then gives a clique with the
// heavy items it conflicts with. Items and w are changed in place while complemented keeps its
// order, so the three arrays no longer match afterwards.
static int mipcliq_knapsack_cliques_unguarded(ZLVENV *env, CliqueTable *table, int32_t k, int32_t *items, double *w,
                             const int32_t *complemented, double c, int64_t literal_limit) {
  if (k <= 0) return 0;
  const double b = c + 0.00001;
  double top1 = -1e300, top2 = -1e300;
  for (int32_t q = 0; q < k; ++q) {
    if (w[q] > top1) {
      top2 = top1;
      top1 = w[q];
    } else if (w[q] > top2) {
      top2 = w[q];
    }
  }
  // If the two heaviest items fit together, so does every pair. This return comes before items and
  // w are touched.
  if (k < 2 || b > top1 + top2) return 0;
  // Column j becomes literal j + 1, or -(j + 1) when complemented. The shift by one gives column 0
  // a sign too. The flags must be read before the sort, which moves only w and items.
  for (int32_t q = 0; q < k; ++q) items[q] = complemented[q] != 0 ? -(items[q] + 1) : items[q] + 1;
  DetClock *clock = detmt_env_clock(env);
  sort_dbl_int_asc(k, w, items, clock);
  // In ascending order the two lightest items of the tail decide for all its pairs. With weights
  // 2, 4, 5, 7 and c = 8, 5 + 7 and 4 + 5 exceed 8 but 2 + 4 does not, so j stops at 1 and the
  // tail is 4, 5, 7.
  int32_t j = k - 1;
  while (j > 0 && w[j - 1] + w[j] > b) --j;
  if (k - j >= 2) {
    // The packing kind is used when even the lightest item of the tail fills the capacity alone,
    // up to the tolerance.
    const int32_t kind = w[j] > c - 0.00001 ? MIPCLIQ_PACKING : MIPCLIQ_KNAPSACK;
    const int s = mipcliq_add_clique(env, table, k - j, items + j, kind, nullptr, nullptr);
    if (s != 0) return s;
  }
  std::vector<int32_t> buf(size_t(k) + 1);
  // As e moves to lighter items, their partners can only start further right, so j never moves
  // back. In the example above, weight 2 skips 4 and 5 and pairs with 7. The limit is tested
  // before each of these cliques, but not before the tail clique.
  for (int32_t e = j - 1; e >= 0 && table->total < literal_limit; --e) {
    while (j < k && w[e] + w[j] < b) ++j;
    // An item that conflicts with nothing ends the loop, since the remaining ones are no heavier.
    if (j >= k) break;
    buf[0] = items[e];
    std::copy(items + j, items + k, buf.begin() + 1);
    const int s = mipcliq_add_clique(env, table, 1 + (k - j), buf.data(), MIPCLIQ_KNAPSACK, nullptr, nullptr);
    if (s != 0) return s;
  }
  detclock_charge(clock, uint64_t(k) * 2);
  return 0;
}

// The aggregation pairs as a source of knapsacks: each pair's binary row
// over literals; items that cannot be at one are fixed; a pair whose items
// all conflict pairwise leaves the list (its clique says it all), and an
// emptied list is freed.
static int pair_cliques(ZLVENV *env, CliqueTable *table, ZLVLP *lp, MipSearchState *state, double *lower,
                        double *upper, int32_t n, int64_t limit, uint64_t *work) {
  AggPairs *pairs = mipagg_state_pairs(state);
  if (pairs == nullptr || pairs->count <= 0) return 0;
  std::vector<int32_t> ind(size_t(n) + 1), comp(size_t(n) + 1);
  std::vector<double> val(size_t(n) + 1), scatter(size_t(n) + 1, 0.0);
  // Pairs skipped, or not reached because of the limit, keep a zero here and stay on the list.
  std::vector<char> drop(size_t(pairs->count), 0);
  for (int32_t p = 0; p < pairs->count && table->total < limit; ++p) {
    const int32_t A = pairs->rowA[p], B = pairs->rowB[p];
    if (A < 0 || B < 0) continue;
    int32_t k = 0;
    double c = 0.0;
    mipagg_pair_row(env, lp, state, A, B, pairs->mult[p], scatter.data(), &k, &c, ind.data(), val.data());
    *work += uint64_t(k) + 1;
    if (k <= 0) continue;
    mipagg_complement(env, k, &c, val.data(), comp.data());
    // Must run before the cliques are built: that call turns ind into literals and reorders it,
    // while comp stays as it is.
    fix_heavy(k, ind.data(), val.data(), comp.data(), c, lower, upper);
    double smallest = 1e300;
    for (int32_t q = 0; q < k; ++q) smallest = std::min(smallest, val[size_t(q)]);
    const int st = mipcliq_knapsack_cliques(env, table, k, ind.data(), val.data(), comp.data(), c, limit);
    if (st != 0) return st;
    // When the lightest item weighs more than half the capacity, any two exceed it. Weights 3, 4,
    // 5 with c = 5 qualify, as 3 > 2.5.
    if (smallest > c * 0.5 + 0.000001) drop[size_t(p)] = 1;
  }
  int32_t kept = 0;
  for (int32_t p = 0; p < pairs->count; ++p) {
    if (drop[size_t(p)] != 0) continue;
    pairs->rowA[kept] = pairs->rowA[p];
    pairs->rowB[kept] = pairs->rowB[p];
    pairs->mult[kept] = pairs->mult[p];
    ++kept;
  }
  pairs->count = kept;
  if (kept == 0) {
    // The state's own pointer must be cleared along with this local one, or it would be left
    // pointing at freed memory.
    mipagg_free(env, &pairs);
    state->root_agg = nullptr;
  }
  return 0;
}

// Bounds tightened by one source are seen by the sources after it. Class rows are added without
// regard to limit, the knapsack, pair and SOS1 steps stop at it, and the indicator step has its
// own budget.
static int mipcliq_from_rowview_unguarded(ZLVENV *env, CliqueTable *table, const MipRowView *r, const int32_t *row_class,
                         const int32_t *vub, double *lower, double *upper, const MipSosView *sos,
                         const MipIndicatorView *ind, double feastol, int64_t limit, ZLVLP *pairs_lp,
                         MipSearchState *pairs_state) {
  if (table == nullptr || r == nullptr) return 1004;
  const int32_t n = r->ncols;
  std::vector<int32_t> lits, cols(size_t(n) + 1), comp(size_t(n) + 1);
  std::vector<double> w(size_t(n) + 1), dense(size_t(n) + 1, 0.0);
  uint64_t work = 0;
  DetClock *clock = detmt_env_clock(env);
  // Class rows.
  for (int32_t i = 0; i < r->nrows; ++i) {
    const int32_t cls = row_class != nullptr ? row_class[i] : classify_row(r, i);
    if (mipcliq_row_class_is_clique(cls) == 0) continue;
    // Classes 7 and 8 become cliques only after negation, so a +1 entry there yields the
    // complemented literal: x1 + x2 + x3 >= 2 gives three negative literals.
    const double sgn = (cls == 7 || cls == 8) ? -1.0 : 1.0;
    const int32_t kind = (cls == 1 || cls == 4 || cls == 7) ? MIPCLIQ_EXACTLY : MIPCLIQ_PACKING;
    lits.clear();
    bool abandon = false;
    for (int64_t p = r->beg[i]; p < r->end[i] && !abandon; ++p) {
      const int32_t j = r->ind[p];
      if (j < 0 || j >= n) {
        abandon = true;
        break;
      }
      if (sgn * r->val[p] > 0) {
        // A literal already fixed at one drops the whole row, one fixed at zero is left out, and
        // only free ones are collected.
        if (lower[j] > 0.5)
          abandon = true;
        else if (upper[j] > 0.5)
          lits.push_back(j + 1);
      } else {
        if (upper[j] < 0.5)
          abandon = true;
        else if (lower[j] < 0.5)
          lits.push_back(-(j + 1));
      }
    }
    work += uint64_t(r->end[i] - r->beg[i]);
    if (abandon || lits.empty()) continue;
    const int s = mipcliq_add_clique(env, table, int32_t(lits.size()), lits.data(), kind, nullptr, nullptr);
    if (s != 0) return s;
  }
  // Knapsack forms of the other rows.
  MipKnapsack k{0, cols.data(), w.data(), comp.data(), 0.0};
  for (int32_t i = 0; i < r->nrows && table->total < limit; ++i) {
    const int32_t cls = row_class != nullptr ? row_class[i] : classify_row(r, i);
    if (mipcliq_row_class_is_clique(cls) != 0) continue;
    for (int side = 0; side < 2 && table->total < limit; ++side) {
      const char s = r->sense[i];
      if (side == 0 ? !(s == 'L' || s == 'E') : !(s == 'G' || s == 'E')) continue;
      // The knapsack is built afresh for each side, because the clique call below overwrites its
      // columns and weights. An equality row passes through both sides.
      mipknap_relax_row_nomemo(env, vub, r->ctype, lower, upper, n, r->rhs[i], r->end[i] - r->beg[i],
                               r->ind + r->beg[i], r->val + r->beg[i], side, 0, 3, dense.data(), &k);
      work += uint64_t(r->end[i] - r->beg[i]);
      if (k.length <= 0) continue;
      fix_heavy(k.length, k.columns, k.weights, k.complemented, k.rhs, lower, upper);
      const int st = mipcliq_knapsack_cliques(env, table, k.length, k.columns, k.weights, k.complemented, k.rhs, limit);
      if (st != 0) return st;
    }
  }
  // The aggregation pairs.
  if (pairs_lp != nullptr && pairs_state != nullptr && table->total < limit) {
    const int st = pair_cliques(env, table, pairs_lp, pairs_state, lower, upper, n, limit, &work);
    if (st != 0) return st;
  }
  // SOS1 sets.
  for (int32_t q = 0; sos != nullptr && q < sos->count && table->total < limit; ++q) {
    if (sos->type[q] != '1') continue;
    lits.clear();
    for (int64_t p = sos->beg[q]; p < sos->beg[q + 1]; ++p) {
      const int32_t j = sos->ind[p];
      // Any subset of an SOS1 set still allows at most one nonzero, so leaving out non-binary or
      // fixed members keeps the clique valid.
      if (j >= 0 && j < n && r->ctype[j] == 'B' && lower[j] == 0.0 && upper[j] == 1.0) lits.push_back(j + 1);
    }
    work += uint64_t(sos->beg[q + 1] - sos->beg[q]);
    if (lits.size() < 2) continue;
    const int s = mipcliq_add_clique(env, table, int32_t(lits.size()), lits.data(), MIPCLIQ_PACKING, nullptr, nullptr);
    if (s != 0) return s;
  }
  // Indicator constraints on one column: pairs that cannot both be active.
  if (ind != nullptr && ind->count > 0) {
    const int64_t budget = std::max<int64_t>(limit, 100000000);
    std::vector<int32_t> order(size_t(ind->count));
    for (int32_t q = 0; q < ind->count; ++q) order[size_t(q)] = q;
    // Sorting by target column puts all constraints on one column next to each other, so each
    // group is a range from a to e.
    std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) { return ind->target[a] < ind->target[b]; });
    auto literal = [&](int32_t q) { return ind->polarity[q] == 1 ? ind->indicator[q] + 1 : -(ind->indicator[q] + 1); };
    std::vector<int32_t> ub, lb, eq, label;
    label.assign(size_t(ind->count), 0);
    for (size_t a = 0; a < order.size() && table->total < budget;) {
      size_t e = a;
      const int32_t d = ind->target[order[a]];
      while (e < order.size() && ind->target[order[e]] == d) ++e;
      ub.clear();
      lb.clear();
      eq.clear();
      for (size_t p = a; p < e; ++p) {
        const int32_t q = order[p];
        if (ind->polarity[q] != 1 && ind->polarity[q] != -1) continue;
        if (ind->indicator[q] < 0 || ind->indicator[q] >= n) continue;
        const char s = ind->sense[q];
        if (s == 'L' || s == 'E') ub.push_back(q);
        if (s == 'G' || s == 'E') lb.push_back(q);
        if (s == 'E') eq.push_back(q);
      }
      // A conflict needs one constraint from each side, and an equality counts on both. The test
      // is evaluated before a moves to the next group, and a moves before the skip so that the
      // loop advances.
      const bool go = e - a >= 2 && d >= 0 && !ub.empty() && !lb.empty();
      a = e;
      if (!go) continue;
      auto by_rhs = [&](int32_t x, int32_t y) { return ind->rhs[x] < ind->rhs[y]; };
      std::stable_sort(ub.begin(), ub.end(), by_rhs);
      std::stable_sort(lb.begin(), lb.end(), by_rhs);
      std::stable_sort(eq.begin(), eq.end(), by_rhs);
      // Equality runs: equal right-hand sides (within feastol) get labels 0, 1, ...
      double ref = -1e75;
      int32_t next = 0, maxlabel = 0;
      for (int32_t q : eq) {
        // The comparison is with the first value of the run, so a chain of small steps cannot
        // stretch it. Right-hand sides 1, 1, 2, 2 get labels 0, 1, 0, 1, and each label then takes
        // at most one constraint from a run.
        if (ind->rhs[q] <= ref + feastol) {
          label[size_t(q)] = ++next;
        } else {
          ref = ind->rhs[q];
          next = 0;
          label[size_t(q)] = 0;
        }
        maxlabel = std::max(maxlabel, label[size_t(q)]);
      }
      size_t remaining = eq.size();
      for (int32_t lab = 0; lab <= maxlabel && remaining > 1 && table->total < budget; ++lab) {
        lits.clear();
        for (int32_t q : eq)
          if (label[size_t(q)] == lab) lits.push_back(literal(q));
        remaining -= lits.size();
        // A run that reaches one label also holds all smaller ones, so these groups never grow
        // with lab, and the later ones would be too small as well.
        if (lits.size() < 2) break;
        const int s = mipcliq_add_clique(env, table, int32_t(lits.size()), lits.data(), MIPCLIQ_PACKING, nullptr,
                                         nullptr);
        if (s != 0) return s;
      }
      for (int32_t u : ub) {
        if (table->total >= budget) break;
        bool met = false;
        for (size_t g = lb.size(); g-- > 0;) {
          const int32_t q = lb[g];
          // lb is walked from its largest right-hand side down, so the first one that fails rules
          // out the rest. An upper limit of 3 conflicts with a lower limit of 5, but not with one
          // of 2.
          if (!(ind->rhs[u] < ind->rhs[q] - feastol)) break;
          met = true;
          // These two already share an equality clique. The flag met is set before this skip, so
          // the pair still counts as a conflict for the test below.
          if (ind->sense[u] == 'E' && ind->sense[q] == 'E' && label[size_t(u)] == label[size_t(q)]) continue;
          const int32_t pair[2] = {literal(u), literal(q)};
          const int s = mipcliq_add_clique(env, table, 2, pair, MIPCLIQ_PACKING, nullptr, nullptr);
          if (s != 0) return s;
        }
        // If u does not conflict even with the largest lower limit, later entries of ub, with
        // right-hand sides at least as large, cannot either.
        if (!met) break;
      }
    }
  }
  detclock_charge(clock, work);
  // Columns can be fixed after cliques holding them were added, so the table is cleared of fixed
  // columns at the end.
  return mipcliq_remove_fixed(env, table, lower, upper);
}

// Gathers the state's rows, classes, SOS sets and indicators into views. A null lp or state is an
// error, whereas a missing table, row array or bound array means there is nothing to do and
// returns 0.
int mipcliq_from_rows(ZLVENV *env, ZLVLP *lp, MipSearchState *st) {
  if (lp == nullptr || st == nullptr || lp->lpdata == nullptr) return 1004;
  auto *table = static_cast<CliqueTable *>(st->cliques);
  const LpData *d = lp->lpdata;
  const MipRowView r = mipimpl_state_rows(lp, st);
  if (table == nullptr || r.beg == nullptr || r.end == nullptr || r.ind == nullptr || r.val == nullptr ||
      r.ctype == nullptr || st->glb == nullptr || st->gub == nullptr)
    return 0;
  const auto *classes = static_cast<const int32_t *>(st->slots[MIPSLOT_ROWCLASS].data);
  const auto *impl = static_cast<const ImplicationTable *>(st->slots[MIPSLOT_IMPLICATIONS].data);
  MipSosView sv{};
  const MipSosView *sos = nullptr;
  if (d->sos != nullptr && d->sos->count > 0) {
    sv.count = d->sos->count;
    sv.type = d->sos->types;
    sv.beg = d->sos->begins;
    sv.ind = d->sos->members;
    sos = &sv;
  }
  MipIndicatorView iv{};
  const MipIndicatorView *inds = nullptr;
  const IndicatorSet *is = d->indset;
  if (is != nullptr && is->count > 0 && is->indcol != nullptr && is->lincol != nullptr && is->state != nullptr) {
    iv.count = is->count;
    iv.indicator = is->indcol;
    iv.polarity = is->state;  // 1 / -1 active at one / zero; other states unused
    iv.target = is->lincol;
    iv.sense = is->sense;
    iv.rhs = is->rhs;
    inds = &iv;
  }
  const double feastol = zlvparams_dbl_or(env, ZLV_PARAM_EPRHS, 1e-6);
  // The state's own bound arrays are passed, so fixings found on the way take effect there
  // directly. Passing lp and st also switches on the aggregation pairs as a source.
  return mipcliq_from_rowview(env, table, &r, classes, mipimpl_get_data(impl), st->glb, st->gub, sos, inds, feastol,
                              mipcliq_literal_limit(env, st), lp, st);
}

// Work vectors that cannot grow report 1001.
int mipcliq_knapsack_cliques(ZLVENV *env, CliqueTable *table, int32_t k, int32_t *items, double *w,
                             const int32_t *complemented, double c, int64_t literal_limit) {
  try {
    return mipcliq_knapsack_cliques_unguarded(env, table, k, items, w, complemented, c, literal_limit);
  } catch (const std::bad_alloc &) {
    return 1001;
  }
}

int mipcliq_from_rowview(ZLVENV *env, CliqueTable *table, const MipRowView *r, const int32_t *row_class,
                         const int32_t *vub, double *lower, double *upper, const MipSosView *sos,
                         const MipIndicatorView *ind, double feastol, int64_t limit, ZLVLP *pairs_lp,
                         MipSearchState *pairs_state) {
  try {
    // Bounds already tightened are not restored when memory runs out. A failure inside the
    // knapsack routine is caught there and arrives as its status, not as an exception.
    return mipcliq_from_rowview_unguarded(env, table, r, row_class, vub, lower, upper, sos, ind, feastol, limit,
                                          pairs_lp, pairs_state);
  } catch (const std::bad_alloc &) {
    return 1001;
  }
}
