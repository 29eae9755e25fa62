/*
 * Manages the implied-bound rows a node LP carries, each tied to a position in the implication
 * table. Pending entries are collected first; miplimp_addrows_local turns chosen ones into LP rows
 * and records them, with their row numbers, in the worker's current list localimpl92. When the
 * worker moves to another node, miplimp_reconcile compares that list with the node's target,
 * compacts it, marks the rows that must go and tells which target entries are still to be added.
 * The lists can also be copied and stored in node files, and count_candidates estimates how many
 * new local rows would pay off.
 */
#include "zelvo/mip/mipbb_link.h"
#include "zelvo/mip/mipimpl.h"
#include "zelvo/mip/miplimp.h"
#include "zelvo/runtime/lebytes.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <cstring>
#include <vector>

#include "zelvo/env/env.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/load.h"
#include "zelvo/model/query.h"
#include "zelvo/model/uchange.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

Allocator *A(ZLVENV *env) { return env->allocator; }

// Rounds up to a multiple of 4 and never gives less than 4: 0 becomes 4, 101 becomes 104.
int32_t round4(int64_t n) { return int32_t((n < 1 ? 1 : n) + 3) / 4 * 4; }

// Resizes to n elements without initializing the new ones. On failure *arr keeps its pointer,
// which the caller still has to release.
template <class T>
bool regrow(ZLVENV *env, T **arr, int32_t n) {
  void *p = *arr != nullptr ? zlvsys_realloc(A(env), *arr, sizeof(T) * size_t(n))
                            : zlvsys_malloc(A(env), sizeof(T) * size_t(n));
  if (p == nullptr) return false;
  *arr = static_cast<T *>(p);
  return true;
}

// Reads one value and advances p past it. It has no length to check against, so the caller must
// have verified the record size.
template <class T>
T take(const uint8_t *&p) {
  const T v = lebytes::get<T>(p);
  p += sizeof(T);
  return v;
}

// Position map of the worker: one int per position, -1 between calls.
struct PosMap {
  int32_t size;
  int32_t *map;
};

// Returns the worker's map with at least need slots, creating it on first use. It never shrinks,
// and only the added slots are set to -1, so users must put their own slots back to -1 before they
// leave. Null means that memory ran out or that need exceeds the 32-bit size.
int32_t *posmap(ZLVENV *env, MipWorkerContext *ctx, int64_t need) {
  auto *pm = static_cast<PosMap *>(ctx->impl_posmap);
  if (pm == nullptr) {
    pm = static_cast<PosMap *>(zlvsys_calloc(A(env), 1, sizeof(PosMap)));
    if (pm == nullptr) return nullptr;
    ctx->impl_posmap = pm;
  }
  if (need > INT32_MAX) return nullptr;
  if (pm->size < need) {
    if (!regrow(env, &pm->map, int32_t(need))) return nullptr;
    for (int64_t k = pm->size; k < need; ++k) pm->map[k] = -1;
    // The size is raised only after the new slots hold -1, so the slots below size are always
    // initialized.
    pm->size = int32_t(need);
  }
  return pm->map;
}

}  // namespace

// map points at the worker's pointer; the inner array must go before the holder that refers to it.
void miplimp_free_posmap(ZLVENV *env, void **map) {
  auto *pm = static_cast<PosMap *>(*map);
  if (pm == nullptr) return;
  zlvsys_free(A(env), &pm->map);
  zlvsys_free(A(env), map);
}

int miplimp_pending_new(ZLVENV *env, PendingImplicationList **out) {
  *out = static_cast<PendingImplicationList *>(zlvsys_calloc(A(env), 1, sizeof(PendingImplicationList)));
  return *out != nullptr ? 0 : 1001;
}

void miplimp_pending_free(ZLVENV *env, PendingImplicationList **l) {
  if (l == nullptr || *l == nullptr) return;
  zlvsys_free(A(env), &(*l)->positions);
  zlvsys_free(A(env), &(*l)->values);
  zlvsys_free(A(env), l);
}

// Keeps the arrays, so the next round of entries reuses the capacity.
void miplimp_pending_clear(PendingImplicationList *l) {
  if (l != nullptr) l->count = 0;
}
int32_t miplimp_pending_count(const PendingImplicationList *l) { return l != nullptr ? l->count : 0; }

// Appends an entry, growing in steps of about 100: an empty list gets 100 slots, a full one of 100
// gets 200. If growing fails, the whole list is emptied and its earlier entries are lost, because
// the two arrays might otherwise differ in length.
int miplimp_pending_add(ZLVENV *env, PendingImplicationList *l, int64_t pos, double v) {
  if (l->count >= l->capacity) {
    const int32_t c = round4(int64_t(l->count) + 100);
    if (!regrow(env, &l->positions, c) || !regrow(env, &l->values, c)) {
      zlvsys_free(A(env), &l->positions);
      zlvsys_free(A(env), &l->values);
      l->count = l->capacity = 0;
      return 9012;
    }
    l->capacity = c;
  }
  l->positions[l->count] = pos;
  l->values[l->count] = v;
  ++l->count;
  return 0;
}

int miplimp_new(ZLVENV *env, LocalImplicationList **out) {
  *out = static_cast<LocalImplicationList *>(zlvsys_calloc(A(env), 1, sizeof(LocalImplicationList)));
  return *out != nullptr ? 0 : 1001;
}

void miplimp_free(ZLVENV *env, LocalImplicationList **l) {
  if (l == nullptr || *l == nullptr) return;
  zlvsys_free(A(env), &(*l)->positions);
  zlvsys_free(A(env), &(*l)->values);
  zlvsys_free(A(env), &(*l)->rows);
  zlvsys_free(A(env), l);
}

int32_t miplimp_count(const LocalImplicationList *l) { return l != nullptr ? l->count : 0; }

// Makes room for n entries in positions and values only; rows is left to miplimp_reserve_all. Even
// n = 0 allocates four slots. On failure all arrays are freed and the list is empty.
int miplimp_reserve(ZLVENV *env, LocalImplicationList *l, int32_t n) {
  const int32_t want = n > 1 ? n : 1;
  if (l->capacity >= want && l->positions != nullptr) return 0;
  const int32_t c = round4(want);
  if (!regrow(env, &l->positions, c) || !regrow(env, &l->values, c)) {
    zlvsys_free(A(env), &l->positions);
    zlvsys_free(A(env), &l->values);
    zlvsys_free(A(env), &l->rows);
    l->count = l->capacity = 0;
    return 1001;
  }
  l->capacity = c;
  return 0;
}

int miplimp_reserve_all(ZLVENV *env, LocalImplicationList *l, int32_t n) {
  int s = miplimp_reserve(env, l, n);
  // rows is resized on each call, even when miplimp_reserve found enough room, because capacity
  // says nothing about the length of rows.
  if (s == 0 && !regrow(env, &l->rows, l->capacity)) {
    zlvsys_free(A(env), &l->positions);
    zlvsys_free(A(env), &l->values);
    l->count = l->capacity = 0;
    s = 1001;
  }
  return s;
}

// Replaces the contents of dst, which must exist; a null src counts as empty. If memory runs out,
// dst ends up empty rather than with its old entries.
int miplimp_copy(ZLVENV *env, LocalImplicationList *dst, const LocalImplicationList *src) {
  const int32_t n = miplimp_count(src);
  const int s = miplimp_reserve_all(env, dst, n);
  if (s != 0) return s;
  if (n > 0) {
    std::memcpy(dst->positions, src->positions, 8 * size_t(n));
    std::memcpy(dst->values, src->values, 8 * size_t(n));
    std::memcpy(dst->rows, src->rows, 4 * size_t(n));
  }
  dst->count = n;
  return 0;
}

// A 4-byte count plus 8 + 8 + 4 bytes per entry: three entries take 64 bytes, a null list 4.
int64_t miplimp_sersize(const LocalImplicationList *l) { return 4 + 20 * int64_t(miplimp_count(l)); }

// Writes the count, then all positions, all values and all rows, and returns the end of the
// record. The buffer must have miplimp_sersize bytes left.
uint8_t *miplimp_write(const LocalImplicationList *l, uint8_t *p) {
  const int32_t n = miplimp_count(l);
  p = lebytes::put(p, uint32_t(n));
  for (int32_t k = 0; k < n; ++k) p = lebytes::put(p, int64_t(l->positions[k]));
  for (int32_t k = 0; k < n; ++k) p = lebytes::put(p, l->values[k]);
  for (int32_t k = 0; k < n; ++k) p = lebytes::put(p, int32_t(l->rows[k]));
  return p;
}

// Null alone isn't a failure: an empty record gives null with status 0 and moves the cursor past
// the count. On errors the cursor stays where it was, so it moves only with status 0.
LocalImplicationList *miplimp_read(ZLVENV *env, const uint8_t **cursor, int64_t avail, int *status) {
  int dummy = 0;
  int &s = status != nullptr ? *status : dummy;
  s = 0;
  const uint8_t *p = *cursor;
  if (avail < 4) {
    s = 1003;
    return nullptr;
  }
  const int32_t n = int32_t(take<uint32_t>(p));
  // A count of 2^31 or more reads as negative. The size is computed in 64 bits, so a huge count
  // can't wrap round and pass; this one check covers all the reads below.
  if (n < 0 || 4 + 20 * int64_t(n) > avail) {
    s = 1003;
    return nullptr;
  }
  if (n == 0) {
    *cursor = p;
    return nullptr;
  }
  LocalImplicationList *l = nullptr;
  if (miplimp_new(env, &l) != 0 || miplimp_reserve_all(env, l, n) != 0) {
    miplimp_free(env, &l);
    s = 1001;
    return nullptr;
  }
  for (int32_t k = 0; k < n; ++k) l->positions[k] = take<int64_t>(p);
  for (int32_t k = 0; k < n; ++k) l->values[k] = take<double>(p);
  for (int32_t k = 0; k < n; ++k) l->rows[k] = take<int32_t>(p);
  l->count = n;
  *cursor = p;
  return l;
}

// Turns the worker's current list into the part it shares with target t. Removed entries get their
// row marked, and add_index receives the indices of the target entries to add, so it needs room
// for t->count. pos_out, if given, maps each remaining current entry to its target index; in
// compare mode an entry the target doesn't mention carries along whatever the caller had put in
// its slot.
int miplimp_reconcile(ZLVENV *env, MipSearchState *state, MipWorkerContext *ctx, const LocalImplicationList *t,
                      int32_t *nadd, int32_t *add_index, int32_t *nremoved, int32_t *marks, int32_t nmarks,
                      int32_t *pos_out, int compare_mode) {
  *nadd = 0;
  *nremoved = 0;
  // A reference into the context, so that a list created below is stored there directly.
  auto *&a = reinterpret_cast<LocalImplicationList *&>(ctx->localimpl92);
  auto mark = [&](int32_t row) {
    if (row >= 0 && row < nmarks) marks[row] = 1;
  };
  // Without a target nothing may stay: every row is marked and the list emptied, while its arrays
  // are kept.
  if (t == nullptr) {
    for (int32_t i = 0; a != nullptr && i < a->count; ++i) mark(a->rows[i]);
    *nremoved = miplimp_count(a);
    if (a != nullptr) a->count = 0;
    return 0;
  }
  if (a == nullptr && miplimp_new(env, &a) != 0) return 1001;
  if (a->count == 0) {
    for (int32_t i = 0; i < t->count; ++i) add_index[i] = i;
    *nadd = t->count;
    return 0;
  }
  // When both lists agree entry by entry in the same order, no map is needed and nothing changes.
  if (compare_mode == 0 && a->count == t->count) {
    bool same = true;
    for (int32_t i = 0; i < a->count && same; ++i)
      same = a->positions[i] == t->positions[i] && std::fabs(a->values[i] - t->values[i]) <= 1e-10;
    if (same) {
      for (int32_t i = 0; pos_out != nullptr && i < t->count; ++i) pos_out[i] = i;
      return 0;
    }
  }
  // The map must reach the largest position of either list, since both index it directly.
  int64_t need = 0;
  for (int32_t i = 0; i < a->count; ++i) need = std::fmax(double(need), double(a->positions[i] + 1));
  for (int32_t i = 0; i < t->count; ++i) need = std::fmax(double(need), double(t->positions[i] + 1));
  // Current positions index the map unchecked, so a negative one has to be refused first. Negative
  // target positions are harmless: they count as not found and go to add_index.
  for (int32_t i = 0; i < a->count; ++i)
    if (a->positions[i] < 0) return 1003;
  // Compare mode weighs a target entry against the current one by their
  // distances from the table's bound of the implication.
  const auto *table = compare_mode != 0 && state != nullptr
                          ? static_cast<const ImplicationTable *>(state->slots[MIPSLOT_IMPLICATIONS].data)
                          : nullptr;
  if (compare_mode != 0 && (table == nullptr || need > table->count)) return 1004;
  int32_t *map = posmap(env, ctx, need);
  if (map == nullptr) return 1001;
  // From here on map[p] is the index of the current entry at p, as long as nothing has been
  // decided about it; -1 means kept or not in the list, -2 replaced. Every slot set here belongs
  // to a current entry, so the last loop can clear them all.
  for (int32_t i = 0; i < a->count; ++i) map[a->positions[i]] = i;
  for (int32_t i = 0; i < t->count; ++i) {
    const int64_t p = t->positions[i];
    const int32_t c = p >= 0 ? map[p] : -1;
    bool keep = false;
    if (c >= 0 && compare_mode == 0) {
      keep = std::fabs(t->values[i] - a->values[c]) <= 1e-10;
    } else if (c >= 0) {
      const double m = table->bound[p];
      // The current row stays unless the target value lies more than 5 percent closer to the
      // bound. With sense 'L', m = 10 and a current value of 4 the limit is 0.95 * 6 = 5.7: a
      // target of 4.2 is 5.8 away and the old row stays, one of 4.5 is 5.5 away and replaces it.
      keep = table->sense[p] == 'L' ? m - t->values[i] >= 0.95 * (m - a->values[c])
                                    : t->values[i] - m >= 0.95 * (a->values[c] - m);
    }
    if (keep) {
      map[p] = -1;
      if (pos_out != nullptr) pos_out[c] = i;
    } else {
      // In plain mode an entry whose value changed is added here and, as its slot still holds an
      // index, also removed below; that is how a row gets a new value.
      add_index[(*nadd)++] = i;
      if (c >= 0 && compare_mode != 0) map[p] = -2;  // replaced
    }
  }
  // Compacts in place; out never passes i, so no entry is overwritten before it is read. The rows
  // of the kept entries still carry their old numbers.
  int32_t out = 0;
  for (int32_t i = 0; i < a->count; ++i) {
    const int64_t p = a->positions[i];
    // Plain mode removes every entry the target did not keep; compare mode
    // only those it replaced.
    const bool remove = compare_mode == 0 ? map[p] >= 0 : map[p] == -2;
    // Restores the -1 that the next caller of posmap relies on.
    map[p] = -1;
    if (remove) {
      mark(a->rows[i]);
      ++*nremoved;
      continue;
    }
    a->positions[out] = a->positions[i];
    a->values[out] = a->values[i];
    a->rows[out] = a->rows[i];
    if (pos_out != nullptr) pos_out[out] = pos_out[i];
    ++out;
  }
  a->count = out;
  detmt_charge(env, uint64_t(a->count) + uint64_t(t->count));
  return 0;
}

namespace {

// The implied-bound row of pending entry (p, v): the two-term row of the
// implication with v as the target's bound when it does not fire, its
// row-slack trigger replaced by the row. 0 with *len the entry count, 1
// when the entry gives no row (deleted since, or over a row outside the
// row-wise copy), 1200 for a position outside the table.
int implication_row(const MipSearchState *st, const ZLVLP *problem, int32_t n, int64_t p, double v,
                    std::vector<int32_t> &ind, std::vector<double> &val, int32_t *len, double *rhs,
                    DetClock *clock) {
  const auto *t = static_cast<const ImplicationTable *>(st->slots[MIPSLOT_IMPLICATIONS].data);
  if (t == nullptr || p < 0 || p >= t->count) return 1200;
  // An infinite bound marks a deleted entry, and only a column can be the bounded target of such a
  // row.
  if (std::fabs(t->bound[p]) >= 1e75 || t->target[p] < 0 || t->target[p] >= n) return 1;
  const int32_t y = t->trigger[p];
  int32_t pair[2];
  double coef[2];
  mipbb_link->mipimpl_cut_from_entry(y, t->trigger_value[p], t->target[p], t->sense[p], pair, coef, v, t->bound[p],
                                     rhs);
  // With a column as trigger the two-term row is already complete.
  if (y >= 0 && y < n) {
    ind.assign(pair, pair + 2);
    val.assign(coef, coef + 2);
    *len = 2;
    return 0;
  }
  const int32_t r = y - n;
  const auto *beg = static_cast<const int64_t *>(st->slots[MIPSLOT_PROP_ROWBEG].data);
  const auto *end = static_cast<const int64_t *>(st->slots[MIPSLOT_PROP_ROWEND].data);
  const auto *rind = static_cast<const int32_t *>(st->slots[MIPSLOT_PROP_ROWIND].data);
  const auto *rval = static_cast<const double *>(st->slots[MIPSLOT_PROP_ROWVAL].data);
  const LpData *d = problem->lpdata;
  // A negative trigger also ends here, before r is used as an index.
  if (y < n || r >= st->prop_rows || r >= d->rows || beg == nullptr || end == nullptr || rind == nullptr ||
      rval == nullptr)
    return 1;
  const int32_t rl = int32_t(end[r] - beg[r]);
  // Room for all terms of the substituted row plus the target's own term.
  ind.resize(size_t(rl) + 1);
  val.resize(size_t(rl) + 1);
  mipbb_link->mipimpl_substitute_row(rl, rind + beg[r], rval + beg[r], d->sense[r], pair, coef, d->rhs[r], len,
                                     ind.data(), val.data(), rhs, clock);
  return 0;
}

// The adding of add_rows; throws std::bad_alloc.
template <class Pick, class Rec>
int add_rows_unguarded(ZLVENV *env, ZLVLP *problem, MipSearchState *state, ZLVLP *node_lp,
                       const PendingImplicationList *pl, int32_t k, Pick pick, Rec rec) {
  const int32_t n = node_lp->lpdata->cols;
  // The substitution reads sense and right-hand side from the problem if there is one, otherwise
  // from the node LP itself.
  const ZLVLP *rows_of = problem != nullptr ? problem : node_lp;
  DetClock *clock = detmt_env_clock(env);
  std::vector<int32_t> ind;
  std::vector<double> val;
  uint64_t work = 0;
  int st = 0;
  for (int32_t i = 0; i < k && st == 0; ++i) {
    const int32_t e = pick(i);
    int32_t len = 0;
    double rhs = 0;
    const int r = implication_row(state, rows_of, n, pl->positions[e], pl->values[e], ind, val, &len, &rhs, clock);
    work += 10;
    // An entry that gives no row is skipped without a report, so fewer than k rows may be added.
    if (r == 1) continue;
    if (r != 0) return r;
    const char sense = 'L';
    const int64_t beg = 0;
    // New rows go to the end, so the row count before the call is the number of the new row.
    const int32_t row = node_lp->lpdata->rows;
    st = uchange_addrows(env, node_lp, 0, 1, len, &rhs, &sense, &beg, ind.data(), val.data(), nullptr, nullptr);
    if (st == 0) st = cache_sync_lp(env, node_lp);
    // Reported only after both the row and the cache update succeeded.
    if (st == 0) rec(e, row);
  }
  detmt_charge(env, work);
  return st;
}

// Adds pending entries pick(0..k-1) as rows of node_lp; each added one is
// reported to rec(entry, row). The row's scratch arrays failing to grow
// answers 1001 (the rows added before stay recorded).
template <class Pick, class Rec>
int add_rows(ZLVENV *env, ZLVLP *problem, MipSearchState *state, ZLVLP *node_lp, const PendingImplicationList *pl,
             int32_t k, Pick pick, Rec rec) {
  try {
    return add_rows_unguarded(env, problem, state, node_lp, pl, k, pick, rec);
  } catch (const std::bad_alloc &) {
    return 1001;
  }
}

}  // namespace

// Adds the pending entries named by index and appends them to the worker's current list. All
// indices are checked before the first row is added, so a bad one leaves the LP unchanged.
int miplimp_addrows_local(ZLVENV *env, ZLVLP *problem, MipSearchState *state, ZLVLP *node_lp,
                          MipWorkerContext *ctx, const PendingImplicationList *pending, int32_t k,
                          const int32_t *index) {
  if (k < 0 || (k > 0 && index == nullptr)) return 1003;
  const int32_t n = miplimp_pending_count(pending);
  for (int32_t i = 0; i < k; ++i)
    if (index[i] < 0 || index[i] >= n) return 1200;
  if (k == 0) return 0;
  if (node_lp == nullptr || ctx == nullptr || state == nullptr) return 1003;
  auto *&a = reinterpret_cast<LocalImplicationList *&>(ctx->localimpl92);
  if (a == nullptr && miplimp_new(env, &a) != 0) return 1001;
  // Space is reserved for all k entries in advance, so recording can't fail once a row is in the
  // LP.
  if (miplimp_reserve_all(env, a, a->count + k) != 0) return 1001;
  return add_rows(env, problem, state, node_lp, pending, k, [&](int32_t i) { return index[i]; },
                  [&](int32_t e, int32_t row) {
                    a->positions[a->count] = pending->positions[e];
                    a->values[a->count] = pending->values[e];
                    a->rows[a->count] = row;
                    ++a->count;
                  });
}

// Adds every pending entry but keeps no record in the worker, so miplimp_reconcile will not see
// these rows.
int miplimp_addrows(ZLVENV *env, ZLVLP *problem, MipSearchState *state, ZLVLP *node_lp, MipWorkerContext *,
                    const PendingImplicationList *pending) {
  const int32_t n = miplimp_pending_count(pending);
  if (n == 0) return 0;
  if (node_lp == nullptr || state == nullptr) return 1003;
  return add_rows(env, problem, state, node_lp, pending, n, [](int32_t i) { return i; }, [](int32_t, int32_t) {});
}

namespace {

// The counting of miplimp_count_candidates; throws std::bad_alloc.
int32_t count_candidates(ZLVENV *env, ZLVLP *node_lp, const MipSearchState *st, const MipWorkerContext *w) {
  const auto *t = static_cast<const ImplicationTable *>(st->slots[MIPSLOT_IMPLICATIONS].data);
  const LpData *d = node_lp->lpdata;
  const int32_t n = d->cols;
  if (t == nullptr || t->count == 0 || t->ncols != n || n <= 0 || st->glb == nullptr || st->gub == nullptr ||
      w->x == nullptr)
    return 0;
  // The node's local bounds are the node LP's column bounds.
  std::vector<double> llb(static_cast<size_t>(n)), lub(static_cast<size_t>(n));
  if (query_getlb(env, node_lp, llb.data(), 0, n - 1) != 0 || query_getub(env, node_lp, lub.data(), 0, n - 1) != 0)
    return 0;
  const double *x = w->x;
  DetClock *clock = detmt_env_clock(env);
  uint64_t work = 0;
  // Slacks of the model rows the table names, each computed once; the
  // slack slots keep their global bounds.
  const int32_t m = std::max(0, std::min({t->nrows, st->prop_rows, d->rows}));
  std::vector<double> slacks(size_t(m), 0.0);
  std::vector<char> marked(size_t(m), 0);
  for (int64_t e = 0; e < t->count; ++e) {
    if (std::fabs(t->bound[e]) >= 1e75) continue;
    for (int32_t s : {t->trigger[e], t->target[e]})
      if (s >= n && s - n < m) marked[size_t(s - n)] = 1;
  }
  work += 3 * uint64_t(t->count);
  for (int32_t r = 0; r < m; ++r)
    if (marked[size_t(r)] != 0)
      slacks[size_t(r)] = mipbb_link->mipimpl_row_slack(st, r, d->sense[r], x, clock, d->rhs[r]);
  // The table numbers slacks after the columns, so the bound arrays are extended to let n + r
  // index them directly.
  llb.insert(llb.end(), st->glb + n, st->glb + n + m);
  lub.insert(lub.end(), st->gub + n, st->gub + n + m);
  // Global bounds with the implied bounds of the node LP's current rows.
  std::vector<double> glb(st->glb, st->glb + n), gub(st->gub, st->gub + n);
  if (const auto *cur = static_cast<const LocalImplicationList *>(w->localimpl92); cur != nullptr)
    for (int32_t i = 0; i < cur->count; ++i) {
      const int64_t p = cur->positions[i];
      // Positions outside the table are skipped, since the list keeps positions only and the table
      // may have a different length.
      if (p < 0 || p >= t->count) continue;
      const int32_t j = t->target[p];
      if (j < 0 || j >= n) continue;
      (t->sense[p] == 'U' ? gub : glb)[size_t(j)] = cur->values[i];
    }
  work += uint64_t(miplimp_count(static_cast<const LocalImplicationList *>(w->localimpl92)));
  const char *ctype = static_cast<const char *>(st->slots[MIPSLOT_CTYPE].data);
  if (ctype == nullptr) ctype = d->ctype;
  int32_t count = 0;
  for (int32_t j = 0; j < n; ++j) {
    work += 2;
    // Binary columns are left out, as are columns whose local bounds have practically met.
    if ((ctype != nullptr && ctype[j] == 'B') || !(lub[size_t(j)] - llb[size_t(j)] > 1e-10)) continue;
    for (char s : {'L', 'U'}) {
      int64_t e = -1;
      double b = 0.0;
      mipbb_link->mipimpl_best_bound_in(t, j, s, llb.data(), lub.data(), x, m > 0 ? slacks.data() : nullptr, &e, &b, 0,
                                        clock);
      if (e < 0) continue;
      const bool violated = s == 'L' ? x[j] < b - 0.01 : x[j] > b + 0.01;
      const double l = s == 'L' ? b - llb[size_t(j)] : lub[size_t(j)] - b;
      const double g = s == 'L' ? b - glb[size_t(j)] : gub[size_t(j)] - b;
      // The implied bound b must lie much nearer to the local bound than to the global one. For a
      // lower bound b = 8 with global bound 0 and local bound 5, l = 3 is below 0.75 * 8 = 6 and
      // the row counts if x is under 7.99; with a local bound of 0, l = 8 and it doesn't.
      if (violated && l > 0.0 && l < 1e6 && l < 0.75 * g) ++count;
    }
  }
  detclock_charge(clock != nullptr ? clock : detmt_dummy_clock(), work);
  return count;
}

}  // namespace

// Clears *count before any check, so it is 0 on each failure and also when there is no LP, which
// isn't an error.
int miplimp_count_candidates(ZLVENV *env, ZLVLP *node_lp, const MipSearchState *state, const MipWorkerContext *ctx,
                             int32_t *count) {
  if (count != nullptr) *count = 0;
  if (env == nullptr || state == nullptr || ctx == nullptr || count == nullptr) return 1004;
  if (node_lp == nullptr || node_lp->lpdata == nullptr) return 0;
  try {
    *count = count_candidates(env, node_lp, state, ctx);
  } catch (const std::bad_alloc &) {
    return 1001;
  }
  return 0;
}
