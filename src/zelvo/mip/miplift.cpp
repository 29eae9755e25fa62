/*
 * Strengthens 'L' and 'G' rows from implications that bound their slack away from zero under a
 * literal. miplift_probinglift turns allocation exceptions into a status around
 * probinglift_unguarded, which calls miplift_liftrow row by row; that picks a literal or a clique
 * and only records changes in a MipLiftChanges. The matrix therefore stays as it was while rows
 * are scanned, and merge then applies the whole list in one pass. Implications on the slack of a
 * lifted row go stale, so they are dropped or loosened before the merge, and the row-wise data is
 * renewed after it.
 */
#include "zelvo/presolve/predbagg_link.h"
#include "zelvo/mip/mipbb_link.h"
#include "zelvo/mip/mipcliq.h"
#include "zelvo/mip/mipimpl.h"
#include "zelvo/mip/miplift.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/mipclone.h"
#include "zelvo/mip/mipdom.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/model/load.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/simplex/price.h"

namespace {

// Moves the used elements into a new block of cap elements. On failure *p is untouched, so the
// caller still owns a valid old array.
template <class T>
bool regrow(ZLVENV *env, T **p, int64_t used, int64_t cap) {
  T *q = static_cast<T *>(zlvsys_malloc(env->allocator, size_t(cap > 0 ? cap : 1) * sizeof(T)));
  if (q == nullptr) return false;
  if (used > 0) std::memcpy(q, *p, size_t(used) * sizeof(T));
  zlvsys_free(env->allocator, p);
  *p = q;
  return true;
}

void free_changes(ZLVENV *env, MipLiftChanges *c) {
  zlvsys_free(env->allocator, &c->columns);
  zlvsys_free(env->allocator, &c->rows);
  zlvsys_free(env->allocator, &c->amounts);
  zlvsys_free(env->allocator, &c->per_column);
}

// Scratch shared by all rows of one run. Between rows stored and accumulated are all zero and both
// touched lists are empty; zero is the mark for "not seen yet", so every exit from miplift_liftrow
// must restore it. A literal is indexed as u + v * (n + m): with n = 3 and m = 2, column 1 at
// value 0 is literal 1 and at value 1 literal 6.
struct Work {
  std::vector<int32_t> lifted;      // per row
  std::vector<double> stored;       // per literal u + v (n + m)
  std::vector<int64_t> entry;       // implication behind it
  std::vector<int32_t> touched;     // literals
  std::vector<double> accumulated;  // per clique
  std::vector<int32_t> cliques_touched;
};

// Records the lifting of row F in ch, or returns 0 with nothing recorded when no usable
// implication bounds its slack. Slack F has index n + F among the implication variables.
int miplift_liftrow(ZLVENV *env, ZLVLP *lp, MipSearchState *st, int32_t F, Work &w, MipLiftChanges *ch,
                    uint64_t *work) {
  const LpData *d = lp->lpdata;
  const int32_t n = d->cols, m = d->rows;
  const int64_t N = int64_t(n) + m;
  auto *impl = static_cast<ImplicationTable *>(st->slots[MIPSLOT_IMPLICATIONS].data);
  const CliqueTable *ct = mipcliq_resolve(static_cast<const CliqueTable *>(st->cliques));
  // Without occurrence lists for exactly these columns the cliques can't be indexed by column, so
  // the row is lifted by a single literal at most.
  if (ct != nullptr && (ct->occ0 == nullptr || ct->ncols != n)) ct = nullptr;
  int32_t trig = 0, tv = 0, tg = 0;
  char sense = 0;
  double t = 0;
  int64_t best_lit = -1;
  double best = 0;
  for (int64_t e = predbagg_link->mipimpl_find(impl, n + F, 1, &trig, &tv, &tg, &sense, &t); e >= 0;
       e = predbagg_link->mipimpl_next_by_target(impl, e, &trig, &tv, &tg, &sense, &t)) {
    *work += 2;
    // Only a finite lower bound above 1e-4 on this very slack gives a coefficient worth adding.
    if (tg != n + F || sense != 'L' || std::fabs(t) >= 1e75 || t <= 1e-4 || trig < 0 || trig >= N) continue;
    // The slack of an already lifted row has a new meaning, so it can't serve as a trigger any
    // more.
    if (trig >= n && w.lifted[size_t(trig - n)] != 0) continue;
    double value = t;
    // Each clique the literal occurs in raises its rank by a tenth: t = 2 with three cliques ranks
    // as 2.6. The weight serves the choice only; the coefficient is read again from the table
    // entry below.
    if (trig < n && ct != nullptr) value *= 1.0 + 0.1 * double(tv == 1 ? ct->occ_count1[trig] : ct->occ_count0[trig]);
    const int64_t lit = trig + int64_t(tv) * N;
    // Of several implications with the same literal the highest ranked one is kept. Values are
    // positive here, so a literal enters touched just once.
    if (value > w.stored[size_t(lit)]) {
      if (w.stored[size_t(lit)] == 0.0) w.touched.push_back(int32_t(lit));
      w.stored[size_t(lit)] = value;
      w.entry[size_t(lit)] = e;
      if (value > best) {
        best = value;
        best_lit = lit;
      }
    }
  }
  if (best_lit < 0) {
    for (int32_t l : w.touched) w.stored[size_t(l)] = 0.0;
    w.touched.clear();
    return 0;
  }
  // The strongest literal, or the clique whose literals sum to more.
  int32_t chosen_clique = -1;
  // A clique wins only if its sum is strictly larger than the best single literal. Literals ranked
  // 2 and 1.5 in a common clique give 3.5 and beat 2, while a clique holding just the best literal
  // ties with it and loses. Several literals may be lifted together because at most one literal of
  // a clique can be true, so at most one of the added terms is active.
  double choice = best;
  if (ct != nullptr) {
    for (int32_t l : w.touched) {
      const int32_t u = int32_t(l % N), v = int32_t(l / N);
      if (u >= n) continue;
      const int32_t cnt = v == 1 ? ct->occ_count1[u] : ct->occ_count0[u];
      const int32_t *occ = v == 1 ? ct->occ1[u] : ct->occ0[u];
      for (int32_t a = 0; a < cnt; ++a) {
        if (w.accumulated[size_t(occ[a])] == 0.0) w.cliques_touched.push_back(occ[a]);
        w.accumulated[size_t(occ[a])] += w.stored[size_t(l)];
      }
      *work += uint64_t(cnt);
    }
    for (int32_t c : w.cliques_touched) {
      if (w.accumulated[size_t(c)] > choice) {
        choice = w.accumulated[size_t(c)];
        chosen_clique = c;
      }
      w.accumulated[size_t(c)] = 0.0;
    }
    w.cliques_touched.clear();
  }
  std::vector<int64_t> chosen;
  if (chosen_clique < 0) {
    chosen.push_back(best_lit);
  } else {
    for (int32_t q = 0; q < ct->lengths[chosen_clique]; ++q) {
      // A positive clique literal stands for the column at 1, which is the upper half of the
      // literal index.
      const int32_t lit = ct->literals[chosen_clique][q];
      const int32_t u = mipcliq_literal_column(lit);
      chosen.push_back(u + (lit > 0 ? N : 0));
    }
  }
  int s = 0;
  const bool le = d->sense[F] == 'L';
  for (int64_t lit : chosen) {
    // Clique members without an implication on this slack have no table entry to read.
    if (w.stored[size_t(lit)] == 0.0) continue;
    mipbb_link->mipimpl_get_entry(impl, w.entry[size_t(lit)], &trig, &tv, &tg, &sense, &t, nullptr);
    double a = t;
    // The new term must cut off t exactly when the literal is true. For an 'L' row with right-hand
    // side 10 and t = 3, a trigger at 1 adds +3y; a trigger at 0 adds -3y and moves the right-hand
    // side to 7, so y = 0 leaves 7 and y = 1 leaves 10. For a 'G' row both signs flip.
    if ((tv == 0) == le) a = -a;
    const double b = tv == 0 ? a : 0.0;
    if (trig < n) {
      s = miplift_addchange(env, ch, trig, F, a);
      if (s == 0 && b != 0.0) s = miplift_addchange(env, ch, -1, F, b);
    } else {
      const int32_t J = trig - n;
      // A slack is no column of the matrix, so it is replaced by its row: rhs - ax for 'L', ax -
      // rhs otherwise. Its constant part moves to the right-hand side, which is why the same
      // factor k scales both the coefficients and rhs[J].
      const double k = d->sense[J] == 'L' ? -a : a;
      const auto *rb = static_cast<const int64_t *>(st->slots[MIPSLOT_PROP_ROWBEG].data);
      const auto *re = static_cast<const int64_t *>(st->slots[MIPSLOT_PROP_ROWEND].data);
      const auto *ri = static_cast<const int32_t *>(st->slots[MIPSLOT_PROP_ROWIND].data);
      const auto *rv = static_cast<const double *>(st->slots[MIPSLOT_PROP_ROWVAL].data);
      for (int64_t p = rb[J]; p < re[J] && s == 0; ++p) s = miplift_addchange(env, ch, ri[p], F, rv[p] * k);
      const double r = b + d->rhs[J] * k;
      if (s == 0 && std::fabs(r) > 1e-13) s = miplift_addchange(env, ch, -1, F, r);
      *work += uint64_t(re[J] - rb[J]);
    }
    if (s != 0) break;
  }
  // The reset comes before the status check so that a failed row also leaves the scratch clean.
  for (int32_t l : w.touched) w.stored[size_t(l)] = 0.0;
  w.touched.clear();
  if (s != 0) return s;
  // The row is lifted: its slack no longer means what the implications say.
  w.lifted[size_t(F)] = 1;
  st->glb[n + F] = 0.0;
  st->gub[n + F] = 1e75;
  // This drops the implications with the slack as target. Those it triggers stay in the table
  // until probinglift_unguarded loosens them; w.lifted keeps them out of use until then.
  mipbb_link->mipimpl_drop_row_target(impl, F, detmt_env_clock(env));
  return 0;
}

// Applies the recorded changes to the right-hand sides and the column-wise matrix. *delta receives
// the change in structural nonzeros, negative when more entries cancelled than were added.
int merge(ZLVENV *env, ZLVLP *lp, MipLiftChanges *ch, int64_t *delta, uint64_t *work) {
  LpData *d = lp->lpdata;
  const int32_t n = d->cols;
  std::vector<int32_t> order(size_t(ch->count));
  for (int32_t k = 0; k < ch->count; ++k) order[size_t(k)] = k;
  // Sorting by column, then row, puts the right-hand side changes (column -1) first and lines the
  // rest up with the column walk below, which consumes them with the single index k.
  std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
    if (ch->columns[a] != ch->columns[b]) return ch->columns[a] < ch->columns[b];
    return ch->rows[a] < ch->rows[b];
  });
  size_t k = 0;
  while (k < order.size() && ch->columns[order[k]] < 0) ++k;
  // Columns behind the structural ones (range columns) are copied as they
  // are; the reserve behind the last column is kept.
  const int32_t wc = std::max(d->wcols, n);
  int64_t old_nz = 0, all_nz = 0;
  for (int32_t j = 0; j < n; ++j) old_nz += d->matcnt[j];
  for (int32_t j = 0; j < wc; ++j)
    all_nz += j < n || d->matend == nullptr ? int64_t(d->matcnt[j]) : d->matend[j] - d->matbeg[j];
  // An upper bound: each coefficient change creates at most one new entry.
  const int64_t cap = all_nz + int64_t(order.size() - k) + std::max(0, d->reserve_cols);
  auto *ni = static_cast<int32_t *>(zlvsys_malloc(env->allocator, size_t(cap > 0 ? cap : 1) * sizeof(int32_t)));
  auto *nv = static_cast<double *>(zlvsys_malloc(env->allocator, size_t(cap > 0 ? cap : 1) * sizeof(double)));
  if (ni == nullptr || nv == nullptr) {
    zlvsys_free(env->allocator, &ni);
    zlvsys_free(env->allocator, &nv);
    return 1001;
  }
  // The right-hand sides change only once the new arrays exist: a failed
  // allocation leaves every row as it was.
  for (size_t r = 0; r < k; ++r) d->rhs[ch->rows[order[r]]] += ch->amounts[order[r]];
  int64_t at = 0;
  std::vector<std::pair<int32_t, double>> entries;
  for (int32_t j = 0; j < n; ++j) {
    entries.clear();
    // The merge below needs ascending row indices, which the stored column need not have.
    for (int64_t p = d->matbeg[j]; p < d->matbeg[j] + d->matcnt[j]; ++p) entries.push_back({d->matind[p], d->matval[p]});
    std::stable_sort(entries.begin(), entries.end(),
                     [](const std::pair<int32_t, double> &a, const std::pair<int32_t, double> &b) { return a.first < b.first; });
    const int64_t start = at;
    size_t e = 0;
    while (e < entries.size() || (k < order.size() && ch->columns[order[k]] == j)) {
      const bool change_here = k < order.size() && ch->columns[order[k]] == j;
      const int32_t crow = change_here ? ch->rows[order[k]] : -1;
      if (e < entries.size() && (!change_here || entries[e].first < crow)) {
        ni[at] = entries[e].first;
        nv[at++] = entries[e++].second;
        continue;
      }
      // All changes of one coefficient are summed before they meet the old entry. An old 1.0 with
      // changes -0.4 and -0.6 cancels, and the entry is left out instead of being stored as a near
      // zero.
      double sum = 0;
      while (k < order.size() && ch->columns[order[k]] == j && ch->rows[order[k]] == crow) sum += ch->amounts[order[k++]];
      if (e < entries.size() && entries[e].first == crow) {
        const double v = entries[e++].second + sum;
        if (std::fabs(v) > 1e-13) {
          ni[at] = crow;
          nv[at++] = v;
        }
      } else {
        ni[at] = crow;
        nv[at++] = sum;
      }
    }
    // Overwriting the start is possible here because the old entries of column j were copied out,
    // and later columns still find theirs through their own old starts in the old arrays.
    d->matbeg[j] = start;
    d->matcnt[j] = int32_t(at - start);
    if (d->matend != nullptr) d->matend[j] = at;
    *work += uint64_t(at - start) + 2;
  }
  const int64_t structural = at;
  for (int32_t j = n; j < wc; ++j) {
    const int64_t start = at;
    const int64_t end = d->matend != nullptr ? d->matend[j] : d->matbeg[j] + d->matcnt[j];
    for (int64_t p = d->matbeg[j]; p < end; ++p) {
      ni[at] = d->matind[p];
      nv[at++] = d->matval[p];
    }
    d->matbeg[j] = start;
    if (d->matend != nullptr) d->matend[j] = at;
  }
  // Entries that cancelled or merged leave room behind: the arrays shrink
  // to what is kept plus the range columns' reserve. A shrink that fails
  // keeps the larger block, which still serves.
  int64_t kept_cap = cap;
  const int64_t used = at + std::max(0, d->reserve_cols);
  if (used < cap) {
    const size_t len = size_t(used > 0 ? used : 1);
    bool shrunk = false;
    if (auto *p = static_cast<int32_t *>(zlvsys_realloc(env->allocator, ni, len * sizeof(int32_t)))) {
      ni = p;
      shrunk = true;
    }
    if (auto *p = static_cast<double *>(zlvsys_realloc(env->allocator, nv, len * sizeof(double)))) {
      nv = p;
      shrunk = true;
    }
    // nzcap describes both arrays, so it must fall to the smaller size as soon as either of them
    // has shrunk.
    if (shrunk) kept_cap = used;
  }
  zlvsys_free(env->allocator, &d->matind);
  zlvsys_free(env->allocator, &d->matval);
  d->matind = ni;
  d->matval = nv;
  d->nzcap = kept_cap;
  *delta = structural - old_nz;
  return 0;
}

// Returns 0 without work unless the implication table and the row-wise data match the current
// dimensions, since both are indexed by column and row without further checks.
int probinglift_unguarded(ZLVENV *env, ZLVLP *lp, MipSearchState *st) {
  const LpData *d = lp->lpdata;
  const int32_t n = d->cols, m = d->rows;
  auto *impl = static_cast<ImplicationTable *>(st->slots[MIPSLOT_IMPLICATIONS].data);
  if (impl == nullptr || predbagg_link->mipimpl_count(impl) == 0 || impl->ncols != n || impl->nrows != m ||
      st->slots[MIPSLOT_PROP_ROWBEG].data == nullptr || st->prop_rows != m || st->glb == nullptr)
    return 0;
  const CliqueTable *ct = mipcliq_resolve(static_cast<const CliqueTable *>(st->cliques));
  Work w;
  w.lifted.assign(size_t(m), 0);
  // Two slots per variable, one for each value, over columns and row slacks together.
  w.stored.assign(2 * (size_t(n) + size_t(m)), 0.0);
  w.entry.assign(2 * (size_t(n) + size_t(m)), -1);
  w.accumulated.assign(ct != nullptr ? size_t(ct->count) + 1 : 1, 0.0);
  MipLiftChanges ch{};
  ch.per_column = static_cast<int32_t *>(zlvsys_calloc(env->allocator, size_t(n > 0 ? n : 1), sizeof(int32_t)));
  if (ch.per_column == nullptr) return 1001;
  uint64_t work = 0;
  int s = 0;
  for (int32_t F = 0; F < m && s == 0; ++F)
    if (d->sense[F] == 'L' || d->sense[F] == 'G') s = miplift_liftrow(env, lp, st, F, w, &ch, &work);
  int64_t delta = 0;
  if (s == 0 && ch.count > 0) {
    // Implications triggered by a lifted row's slack no longer hold.
    for (int64_t e = 0; e < impl->count; ++e) {
      const int32_t tr = impl->trigger[e];
      if (tr >= n && tr < n + m && w.lifted[size_t(tr - n)] != 0) {
        // An infinite bound marks an entry as deleted, and has_deleted records that such entries
        // exist.
        impl->bound[e] = impl->sense[e] == 'L' ? -1e75 : 1e75;
        impl->has_deleted = 1;
      }
    }
    s = merge(env, lp, &ch, &delta, &work);
    // The problem's cached row-wise copy describes the old rows.
    if (s == 0) price_rowcopy_free(env, lp);
    if (s == 0) {
      s = mipdom_build(env, lp, st);
      mipsoln_release_gublinks(env, st);
      mipsoln_replace_rowclasses(env, st, nullptr);
    }
    if (s == 0 && zlvparams_int_or(env, ZLV_PARAM_MIPDISPLAY, 2) != 0 && st->info.pass_index == 0 && delta != 0) {
      if (delta > 0)
        message_printf(env, env_results_channel(env), "Probing added %lld nonzeros.\n", static_cast<long long>(delta));
      else
        message_printf(env, env_results_channel(env), "Probing removed %lld nonzeros.\n",
                       static_cast<long long>(-delta));
    }
  }
  if (s == 0) mipbb_link->mipimpl_cleanup(env, impl);
  free_changes(env, &ch);
  // free_changes releases the arrays but leaves count, which is still needed for the charge.
  detclock_charge(detmt_env_clock(env), work + 4 * uint64_t(ch.count));
  return s;
}

}  // namespace

// Appends one change, doubling the capacity from 1024 on. If only some arrays could grow, capacity
// keeps its old value, which every array still satisfies, so the list stays usable and can be
// freed.
int miplift_addchange(ZLVENV *env, MipLiftChanges *c, int32_t column, int32_t row, double amount) {
  if (c->count >= c->capacity) {
    const int32_t cap = c->capacity == 0 ? 1024 : 2 * c->capacity;
    if (!regrow(env, &c->columns, c->count, cap) || !regrow(env, &c->rows, c->count, cap) ||
        !regrow(env, &c->amounts, c->count, cap))
      return 1001;
    c->capacity = cap;
  }
  c->columns[c->count] = column;
  c->rows[c->count] = row;
  c->amounts[c->count++] = amount;
  if (column >= 0 && c->per_column != nullptr) ++c->per_column[column];
  return 0;
}

// The scratch vectors throw when memory runs out; callers see this as status 1001, like the other
// allocation failures.
int miplift_probinglift(ZLVENV *env, ZLVLP *lp, MipSearchState *st) {
  if (lp == nullptr || lp->lpdata == nullptr || lp->mipdata == nullptr || st == nullptr) return 0;
  try {
    return probinglift_unguarded(env, lp, st);
  } catch (const std::bad_alloc &) {
    return 1001;
  }
}
