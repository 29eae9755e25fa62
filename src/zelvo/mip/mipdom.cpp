/*
 * Builds a row-wise copy of the constraint matrix in a search state's slots, derives the type and
 * upper bound of the slack columns, and finds and exploits dominated integer columns. mipdom_build
 * fills ten arrays, mipdom_clone passes them on to another state, and mipdom_release drops them
 * and resets the counts. mipdom_find_dominance needs the built rows, since it draws its candidates
 * from a row of each column, and it leaves its lists in st->dominance. mipdom_fix_dominated later
 * walks the list of the branching column and tightens the node LP.
 */
#include "zelvo/mip/mipdom.h"

#include <cmath>
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "zelvo/env/env.h"
#include "zelvo/mip/mipbdchg.h"
#include "zelvo/mip/mipclone.h"
#include "zelvo/mip/mipnode.h"
#include "zelvo/mip/miptmp.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/mip/miputil.h"
#include "zelvo/model/ouris.h"
#include "zelvo/simplex/price.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/model/load.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/sort.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

// The slots of the row-wise data, in the order of the arrays.
constexpr int kSlots[] = {MIPSLOT_PROP_ROWBEG, MIPSLOT_PROP_ROWEND, MIPSLOT_PROP_ROWSTORED, MIPSLOT_PROP_ROWIND,
                          MIPSLOT_PROP_ROWVAL,  MIPSLOT_PROP_ROWAUX, MIPSLOT_PROP_OBJIND,    MIPSLOT_PROP_OBJVAL,
                          MIPSLOT_PROP_SOSBEG,  MIPSLOT_PROP_SOSIND};

// Room for at least one element is requested, so an empty array still gets a pointer and null can
// only mean failure. mipdom_build relies on this when it treats any null among its arrays as 1001.
template <class T>
T *alloc(ZLVENV *env, int64_t n) {
  uint64_t bytes = 0;
  if (n < 0 || !zlvsys_size_sum(&bytes, 1, sizeof(T), n > 0 ? n : 1)) return nullptr;
  return static_cast<T *>(zlvsys_malloc(env->allocator, bytes));
}

// Sorts entries [b, e) by decreasing magnitude, ties in the order the sort
// routine gives.
void by_magnitude(int32_t *cols, double *vals, int64_t b, int64_t e, double *keys, int32_t *perm, int32_t *tc,
                  double *tv, DetClock *clock) {
  const int64_t n = e - b;
  if (n < 2) return;
  for (int64_t k = 0; k < n; ++k) {
    // The sort is ascending, so the negated magnitude puts the largest first: values 2, -5, 3 give
    // keys -2, -5, -3, the permutation 1, 2, 0 and the order -5, 3, 2.
    keys[k] = -std::fabs(vals[b + k]);
    perm[k] = int32_t(k);
  }
  sort_dbl_int_asc(n, keys, perm, clock);
  for (int64_t k = 0; k < n; ++k) {
    tc[k] = cols[b + perm[k]];
    tv[k] = vals[b + perm[k]];
  }
  std::memcpy(cols + b, tc, size_t(n) * sizeof(int32_t));
  std::memcpy(vals + b, tv, size_t(n) * sizeof(double));
}

}  // namespace

void mipdom_sort_row(int64_t count, int32_t *cols, double *vals, const char *ctype, DetClock *clock) {
  if (count <= 0) return;
  int64_t nb = 0;
  uint64_t work = 0;
  for (int64_t k = 0; k < count; ++k) {
    if (ctype != nullptr && ctype[cols[k]] == 'B') {
      std::swap(cols[k], cols[nb]);
      std::swap(vals[k], vals[nb]);
      ++nb;
    }
  }
  int64_t ni = nb;
  for (int64_t k = nb; k < count; ++k) {
    if (ctype != nullptr && ctype[cols[k]] == 'I') {
      std::swap(cols[k], cols[ni]);
      std::swap(vals[k], vals[ni]);
      ++ni;
    }
  }
  work += 4 * uint64_t(2 * count - nb) + 7 * uint64_t(ni);
  // Scratch of the row's length: on the stack for short rows; the sort has
  // no environment, so long rows take it from the heap.
  constexpr int64_t kShort = 64;
  double keys_s[kShort], tv_s[kShort];
  int32_t perm_s[kShort], tc_s[kShort];
  // Only the first ni entries are ever sorted, and each block uses the scratch from its start, so
  // a long row of mostly continuous columns still fits on the stack.
  const int64_t len = ni > 0 ? ni : 1;
  double *keys = keys_s, *tv = tv_s;
  int32_t *perm = perm_s, *tc = tc_s;
  std::unique_ptr<double[]> kd, vd;
  std::unique_ptr<int32_t[]> pd, cd;
  if (len > kShort) {
    kd.reset(new (std::nothrow) double[size_t(len)]);
    vd.reset(new (std::nothrow) double[size_t(len)]);
    pd.reset(new (std::nothrow) int32_t[size_t(len)]);
    cd.reset(new (std::nothrow) int32_t[size_t(len)]);
    if (!kd || !vd || !pd || !cd) return;  // the partition stands; the blocks stay unsorted
    keys = kd.get();
    tv = vd.get();
    perm = pd.get();
    tc = cd.get();
  }
  by_magnitude(cols, vals, 0, nb, keys, perm, tc, tv, clock);
  by_magnitude(cols, vals, nb, ni, keys, perm, tc, tv, clock);
  detclock_charge(clock, work);
}

// The counts go to -1 rather than 0, because 0 is a valid size; mipdom_find_dominance compares
// prop_rows with the LP's row count and does nothing on a mismatch.
void mipdom_release(ZLVENV *env, MipSearchState *st) {
  for (int k : kSlots) mipsoln_release_slot(env, st, k);
  st->prop_rows = st->prop_cols = -1;
  st->prop_nz = st->prop_stored = -1;
  st->objrow_len = 0;
}

// Old data is released first, so after a 1001 the state holds no row data. The new arrays stay
// local until the last allocation has succeeded and are put into the slots only at the end, so a
// half-built set is never visible.
int mipdom_build(ZLVENV *env, ZLVLP *lp, MipSearchState *st) {
  mipdom_release(env, st);
  // The propagation set-up's column copy describes the rows it was built
  // from; the next set-up makes a new one.
  mipsoln_set_prop_column_copy(env, st, nullptr, nullptr, nullptr);
  const LpData *d = lp->lpdata;
  const int32_t m = d->rows, n = d->cols;
  DetClock *clock = detmt_env_clock(env);
  int64_t nz = 0, slacks = 0;
  for (int32_t j = 0; j < n; ++j) nz += d->matcnt[j];
  for (int32_t i = 0; i < m; ++i) slacks += d->sense[i] != 'E' ? 1 : 0;
  const int64_t stored = nz + slacks;
  int32_t nobj = 0;
  for (int32_t j = 0; j < n; ++j) nobj += d->obj[j] != 0.0 ? 1 : 0;  // NaN counts as not zero
  const SosData *sets = d->sos;
  const int64_t nmembers = sets != nullptr ? sets->begins[sets->count] : 0;
  auto *rb = alloc<int64_t>(env, int64_t(m) + 1);
  auto *re = alloc<int64_t>(env, m);
  auto *rs = alloc<int64_t>(env, m);
  auto *ri = alloc<int32_t>(env, stored);
  auto *rv = alloc<double>(env, stored);
  auto *norm = alloc<double>(env, m);
  auto *oi = alloc<int32_t>(env, nobj);
  auto *ov = alloc<double>(env, nobj);
  auto *cb = alloc<int64_t>(env, int64_t(n) + 1);
  auto *cs = alloc<int32_t>(env, nmembers);
  void *arrays[] = {rb, re, rs, ri, rv, norm, oi, ov, cb, cs};
  for (void *p : arrays) {
    if (p == nullptr) {
      for (void *q : arrays) zlvsys_free_nonnull(env->allocator, q);
      return 1001;
    }
  }
  // Rows with room for their slack entry behind the structural ones.
  std::fill(re, re + m, 0);
  // re serves three purposes in turn: entry count per row, then write cursor from the row's start,
  // and finally the end of the structural entries once the columns have been scattered.
  for (int32_t j = 0; j < n; ++j)
    for (int64_t p = d->matbeg[j]; p < d->matbeg[j] + d->matcnt[j]; ++p) ++re[d->matind[p]];
  int64_t at = 0;
  // An inequality row gets one extra place. An 'L' row with 3 entries followed by an 'E' row with
  // 2 gives rb = 0, 4, 6; after filling, re = 3, 6 and rs = 4, 6, so re and rs differ just where a
  // slack is stored.
  for (int32_t i = 0; i < m; ++i) {
    rb[i] = at;
    at += re[i] + (d->sense[i] != 'E' ? 1 : 0);
    re[i] = rb[i];
  }
  rb[m] = at;
  for (int32_t j = 0; j < n; ++j) {
    for (int64_t p = d->matbeg[j]; p < d->matbeg[j] + d->matcnt[j]; ++p) {
      const int32_t i = d->matind[p];
      ri[re[i]] = j;
      rv[re[i]++] = d->matval[p];
    }
  }
  uint64_t work = uint64_t(nz);
  for (int32_t i = 0; i < m; ++i) {
    // The sort has to come before the slack is appended: the slack's index n + i lies beyond the
    // column types the sort looks up. The norm below is also taken over the structural entries
    // alone.
    mipdom_sort_row(re[i] - rb[i], ri + rb[i], rv + rb[i], d->ctype, clock);
    double s = 0.0;
    for (int64_t p = rb[i]; p < re[i]; ++p) s += rv[p] * rv[p];
    norm[i] = std::sqrt(s);
    rs[i] = re[i];
    if (d->sense[i] != 'E') {
      ri[rs[i]] = n + i;
      rv[rs[i]++] = d->sense[i] == 'L' ? 1.0 : -1.0;
    }
  }
  // The objective is stored in minimisation form, so a maximisation has its coefficients and its
  // constant negated.
  const double sense = d->objsen < 0 ? -1.0 : 1.0;
  const bool scaled = load_has_scale_factors(lp) != 0 && d->colscale != nullptr;
  int32_t k = 0;
  for (int32_t j = 0; j < n; ++j) {
    if (d->obj[j] == 0.0) continue;
    oi[k] = j;
    ov[k++] = d->obj[j] * sense * (scaled ? d->colscale[j] : 1.0);
  }
  mipdom_sort_row(nobj, oi, ov, d->ctype, clock);
  // The sets containing each column, in set order.
  std::fill(cb, cb + n + 1, 0);
  // Counts go one place to the right so that the running sum turns them into starts. If column 0
  // is in two sets, column 1 in none and column 2 in one, cb becomes 0, 2, 2, 3. Members outside
  // the column range are skipped here and again when filling; the two tests must agree.
  for (int64_t t = 0; t < nmembers; ++t)
    if (sets->members[t] >= 0 && sets->members[t] < n) ++cb[sets->members[t] + 1];
  for (int32_t j = 0; j < n; ++j) cb[j + 1] += cb[j];
  int64_t *fill = alloc<int64_t>(env, int64_t(n) + 1);
  if (fill == nullptr) {
    for (void *q : arrays) zlvsys_free_nonnull(env->allocator, q);
    return 1001;
  }
  // The filling advances its cursors, so it works on a copy and cb keeps the starts.
  std::memcpy(fill, cb, (size_t(n) + 1) * sizeof(int64_t));
  for (int32_t s = 0; sets != nullptr && s < sets->count; ++s)
    for (int64_t t = sets->begins[s]; t < sets->begins[s + 1]; ++t)
      if (sets->members[t] >= 0 && sets->members[t] < n) cs[fill[sets->members[t]]++] = s;
  zlvsys_free(env->allocator, &fill);
  work += uint64_t(n) + uint64_t(m) + uint64_t(nmembers);
  detclock_charge(clock, work);
  // Position a in arrays must match position a in kSlots; mipdom_clone depends on the same order
  // for its byte sizes.
  for (int a = 0; a < 10; ++a) st->slots[kSlots[a]].data = arrays[a];
  st->prop_rows = m;
  st->prop_cols = n;
  st->prop_nz = nz;
  st->prop_stored = stored;
  st->objrow_len = nobj;
  st->obj_constant = d->objoffset * sense;
  return 0;
}

int mipdom_clone(ZLVENV *env, MipSearchState *dst, MipSearchState *src, int copy) {
  mipdom_release(env, dst);
  const int64_t m = src->prop_rows, n = src->prop_cols, stored = src->prop_stored;
  if (copy & 1) {
    const int64_t sizes[] = {(m + 1) * 8, m * 8, m * 8, stored * 4, stored * 8, m * 8,
                             int64_t(src->objrow_len) * 4, int64_t(src->objrow_len) * 8, (n + 1) * 8, -1};
    for (int a = 0; a < 10; ++a) {
      const void *from = src->slots[kSlots[a]].data;
      if (from == nullptr) continue;
      int64_t bytes = sizes[a];
      // The length of the set index is not kept in the state; it is the last entry of the column
      // starts, read from the source. That is why the size table holds only a placeholder for it.
      if (a == 9) bytes = static_cast<const int64_t *>(src->slots[MIPSLOT_PROP_SOSBEG].data)[n] * 4;
      void *to = zlvsys_malloc(env->allocator, size_t(bytes > 0 ? bytes : 1));
      if (to == nullptr) {
        // Copies made so far are already in dst's slots, so releasing dst frees them as well.
        mipdom_release(env, dst);
        return 1001;
      }
      if (bytes > 0) std::memcpy(to, from, size_t(bytes));
      dst->slots[kSlots[a]].data = to;
    }
  } else {
    for (int k : kSlots)
      if (src->slots[k].data != nullptr) mipsoln_share_slot(&dst->slots[k], &src->slots[k]);
  }
  dst->prop_rows = src->prop_rows;
  dst->prop_cols = src->prop_cols;
  dst->prop_nz = src->prop_nz;
  dst->prop_stored = src->prop_stored;
  dst->objrow_len = src->objrow_len;
  dst->obj_constant = src->obj_constant;
  return 0;
}

// A slack's largest value is the right-hand side minus the row's minimum activity, both in
// less-or-equal form. For x + y >= 1 on binaries the row becomes -x - y <= -1 with minimum
// activity -2, so the slack is at most -1 + 2 = 1 and is typed 'B'. When scratch memory fails, the
// types and bounds stay as they were.
void mipdom_slack_types(ZLVLP *lp, MipSearchState *st, DetClock *clock) {
  const LpData *d = lp->lpdata;
  auto *ext = static_cast<char *>(st->slots[MIPSLOT_CTYPE_EXT].data);
  if (ext == nullptr || st->glb == nullptr || st->gub == nullptr || lp->root_env == nullptr) return;
  const int32_t m = d->rows, n = d->cols;
  if (m <= 0) return;
  // One pass over the matrix gathers every row's minimum activity in
  // less-or-equal form and its integrality.
  Allocator *a = lp->root_env->allocator;
  auto *minact = static_cast<double *>(zlvsys_malloc(a, size_t(m) * sizeof(double)));
  auto *flags = static_cast<uint8_t *>(zlvsys_malloc(a, size_t(m)));  // 1 infinite, 2 not integral, 4 not all binary
  if (minact == nullptr || flags == nullptr) {
    zlvsys_free(a, &minact);
    zlvsys_free(a, &flags);
    return;
  }
  std::fill(minact, minact + m, 0.0);
  std::fill(flags, flags + m, uint8_t(0));
  uint64_t work = 4 * uint64_t(m);
  for (int32_t j = 0; j < n; ++j) {
    const char t = d->ctype != nullptr ? d->ctype[j] : 'C';
    for (int64_t p = d->matbeg[j]; p < d->matbeg[j] + d->matcnt[j]; ++p) {
      const int32_t i = d->matind[p];
      const double c = (d->sense[i] == 'L' ? 1.0 : -1.0) * d->matval[p];
      // The minimum takes the lower bound for a positive coefficient and the upper bound for a
      // negative one. One infinite bound leaves the row without a finite minimum, hence the flag
      // instead of a sum.
      const double bound = c > 0 ? st->glb[j] : st->gub[j];
      if (std::fabs(bound) >= 1e20) flags[i] |= 1;
      else minact[i] += c * bound;
      // Adding 1e-10 before rounding down accepts values just below an integer as well as just
      // above. One continuous column or fractional coefficient is enough to make the slack
      // continuous.
      if (t == 'C' || std::fabs(c - std::floor(c + 1e-10)) > 1e-10) flags[i] |= 2;
      if (t != 'B') flags[i] |= 4;
      work += 3;
    }
  }
  for (int32_t i = 0; i < m; ++i) {
    const int32_t k = n + i;
    const char s = d->sense[i];
    // The slack of an equality, or one already held at zero, is fixed at zero and needs no
    // activity.
    if (s == 'E' || st->gub[k] == 0.0) {
      ext[k] = 'C';
      st->gub[k] = 0.0;
      continue;
    }
    const double b = (s == 'L' ? 1.0 : -1.0) * d->rhs[i];
    double ub = (flags[i] & 1) ? 1e20 : b - minact[i];
    // The slack is integral only if the right-hand side is integral too. The bound may then be
    // rounded down, with 1e-6 added so that 2.9999999 stays 3 and does not drop to 2.
    if (b - std::floor(b + 1e-10) <= 1e-10 && !(flags[i] & 2)) {
      ext[k] = !(flags[i] & 4) && std::fabs(ub - 1) < 1e-6 ? 'B' : 'I';
      ub = std::floor(ub + 1e-6);
    } else {
      ext[k] = 'C';
    }
    st->gub[k] = ub;
  }
  zlvsys_free(a, &minact);
  zlvsys_free(a, &flags);
  detclock_charge(clock, work);
}

int mipdom_init_row_counters(ZLVENV *env, ZLVLP *lp, MipSearchState *st) {
  // The old array goes first, so no stale one survives a failed allocation. A missing LP counts as
  // zero rows and still yields one entry.
  zlvsys_free(env->allocator, &st->rowflags);
  const int32_t m = lp != nullptr && lp->lpdata != nullptr ? std::max(lp->lpdata->rows, 0) : 0;
  st->rowflags = alloc<int32_t>(env, int64_t(m) + 1);
  if (st->rowflags == nullptr) return 1001;
  std::fill(st->rowflags, st->rowflags + m + 1, 2880);
  return 0;
}

void mipdom_free_dominance(ZLVENV *env, MipDominance **dom) {
  if (dom == nullptr || *dom == nullptr) return;
  MipDominance *d = *dom;
  // The counts and the list pointers lie in the same block as the header, so only the lists
  // themselves are freed one by one. The block is zeroed when allocated, so a partly filled table
  // can be released here too.
  for (int32_t j = 0; j < d->columns; ++j) zlvsys_free(env->allocator, &d->lists[j]);
  zlvsys_free(env->allocator, dom);
}

namespace {

// Tests one row of "p dominates k", with a the coefficient of p and ak that of k: moving a unit
// from k to p must not push the row towards violation. Any sense other than 'E', 'L' and 'G'
// fails, so columns meeting such a row form no pair.
bool passes(char sense, double a, double ak, double t) {
  switch (sense) {
    case 'E': return std::fabs(a - ak) < t;
    case 'L': return a < ak + t;
    case 'G': return a > ak - t;
    default: return false;
  }
}

}  // namespace

int mipdom_find_dominance(ZLVENV *env, ZLVLP *lp, MipSearchState *st) {
  const LpData *d = lp->lpdata;
  const int32_t n = d->cols, m = d->rows;
  if (n <= 1) return 0;
  mipdom_free_dominance(env, &st->dominance);
  const auto *rb = static_cast<const int64_t *>(st->slots[MIPSLOT_PROP_ROWBEG].data);
  const auto *re = static_cast<const int64_t *>(st->slots[MIPSLOT_PROP_ROWEND].data);
  const auto *ri = static_cast<const int32_t *>(st->slots[MIPSLOT_PROP_ROWIND].data);
  const auto *rv = static_cast<const double *>(st->slots[MIPSLOT_PROP_ROWVAL].data);
  if (rb == nullptr || re == nullptr || ri == nullptr || rv == nullptr || st->prop_rows != m) return 0;
  // Header and the two arrays in one block.
  const size_t head = (sizeof(MipDominance) + 15) & ~size_t(15);
  // Rounding to 16 keeps the pointer array aligned behind the 4-byte counts: 5 columns need 20
  // bytes and take 32.
  const size_t cb = (size_t(n) * sizeof(int32_t) + 15) & ~size_t(15);
  auto *dom = static_cast<MipDominance *>(zlvsys_calloc(env->allocator, 1, head + cb + size_t(n) * sizeof(int32_t *)));
  auto *mark = alloc<int32_t>(env, n);
  auto *D = alloc<double>(env, m > 0 ? m : 1);
  auto *E = alloc<double>(env, m > 0 ? m : 1);
  auto *list = alloc<int32_t>(env, n);
  if (dom == nullptr || mark == nullptr || D == nullptr || E == nullptr || list == nullptr) {
    zlvsys_free(env->allocator, &dom);
    zlvsys_free(env->allocator, &mark);
    zlvsys_free(env->allocator, &D);
    zlvsys_free(env->allocator, &E);
    zlvsys_free(env->allocator, &list);
    return 1001;
  }
  dom->columns = n;
  dom->counts = reinterpret_cast<int32_t *>(reinterpret_cast<char *>(dom) + head);
  dom->lists = reinterpret_cast<int32_t **>(reinterpret_cast<char *>(dom) + head + cb);
  std::fill(mark, mark + n, 0);
  std::fill(D, D + m, 0.0);
  std::fill(E, E + m, 0.0);
  int64_t nz = 0;
  for (int32_t j = 0; j < n; ++j) nz += d->matcnt[j];
  // Work limit for the search. With 1024 columns and 5000 nonzeros it is 10 * (1024 * 10 + 5000) =
  // 152400; once a pair has been found, the loop below may go on to five times that.
  const double u = std::max(1000.0, 10.0 * (double(n) * std::log2(double(n)) + double(nz)));
  const double sigma = d->objsen < 0 ? -1.0 : 1.0;
  double w = 0.0;
  int64_t pairs = 0;
  int status = 0;
  for (int32_t p = 0; p < n; ++p) {
    const char tp = d->ctype != nullptr ? d->ctype[p] : 'C';
    if (tp == 'C') continue;
    if ((pairs == 0 && w > u) || (pairs > 0 && w > 5 * u)) break;
    const int64_t pb = d->matbeg[p], pe = pb + d->matcnt[p];
    w += double(pe - pb);
    // Pivot row: the shortest locking row ('E' rows at half length), else
    // the shortest row of any sense.
    int64_t best = -1, any = -1;
    int64_t best_len = 0, any_len = 0;
    for (int64_t q = pb; q < pe; ++q) {
      const int32_t i = d->matind[q];
      const int64_t len = re[i] - rb[i];
      const char s = d->sense[i];
      // In a locking row a column can pass the test only with a nonzero coefficient of its own:
      // for 'L' and a > 0, ak must be at least about a. Every column p dominates therefore appears
      // in each such row, and scanning the shortest one is enough to find the candidates.
      const bool locking = s == 'E' || (s == 'L' && d->matval[q] > 0) || (s == 'G' && d->matval[q] < 0);
      const int64_t eff = s == 'E' ? len / 2 : len;
      if (locking && (best < 0 || eff < best_len)) {
        best = q;
        best_len = eff;
      }
      if (any < 0 || len < any_len) {
        any = q;
        any_len = len;
      }
    }
    const int64_t piv = best >= 0 ? best : any;
    if (piv < 0) continue;
    const int32_t r0 = d->matind[piv];
    if (re[r0] - rb[r0] > 500) continue;
    const double a = d->matval[piv];
    const double t0 = std::fabs(a) * 1e-8;
    int64_t marked = 0;
    for (int64_t e = rb[r0]; e < re[r0]; ++e) {
      if (passes(d->sense[r0], a, rv[e], t0)) {
        mark[ri[e]] = 1;
        ++marked;
      }
    }
    w += double(re[r0] - rb[r0]);
    int32_t expected = 1;
    // While more than five columns remain, further locking rows thin them out. A column's mark
    // rises only if it passed all earlier rows, so after two extra rows expected is 3 and a column
    // with mark 1 or 2 is out. Stopping early costs time but no correctness, because the full
    // check follows.
    for (int64_t q = pb; q < pe && marked > 5; ++q) {
      if (q == piv) continue;
      const int32_t i = d->matind[q];
      const char s = d->sense[i];
      if (!(s == 'E' || (s == 'L' && d->matval[q] > 0) || (s == 'G' && d->matval[q] < 0))) break;
      marked = 0;
      const double t = std::fabs(d->matval[q]) * 1e-8;
      for (int64_t e = rb[i]; e < re[i]; ++e) {
        if (mark[ri[e]] == expected && passes(s, d->matval[q], rv[e], t)) {
          ++mark[ri[e]];
          ++marked;
        }
      }
      w += double(re[i] - rb[i]);
      ++expected;
    }
    for (int64_t q = pb; q < pe; ++q) D[d->matind[q]] = d->matval[q];
    int32_t nl = 0;
    for (int64_t e = rb[r0]; e < re[r0]; ++e) {
      const int32_t k = ri[e];
      const bool candidate = mark[k] == expected && k != p && d->ctype != nullptr && d->ctype[k] != 'C';
      // Marks were set only on columns of the pivot row, so clearing them in this scan, before any
      // skip, leaves the array zero for the next p.
      mark[k] = 0;
      if (!candidate) continue;
      // p must be strictly cheaper by a relative margin: costs 3 and 2.9999 pass, since 3 -
      // 0.00004 > 2.9999. Equal costs fail, so two identical columns never dominate each other.
      if (!(sigma * d->obj[k] - (std::fabs(d->obj[k]) + 1) * 1e-5 > sigma * d->obj[p])) continue;
      const int64_t kb = d->matbeg[k], ke = kb + d->matcnt[k];
      for (int64_t q = kb; q < ke; ++q) E[d->matind[q]] = d->matval[q];
      bool ok = true;
      // The entries of both columns are checked, as either may have rows the other lacks. Rows
      // with neither are left out on purpose: the tolerance is 0 there and the strict comparison
      // would reject them.
      for (int64_t q = kb; q < ke && ok; ++q) {
        const int32_t i = d->matind[q];
        ok = passes(d->sense[i], D[i], E[i], std::fabs(D[i]) * 1e-8);
      }
      for (int64_t q = pb; q < pe && ok; ++q) {
        const int32_t i = d->matind[q];
        ok = passes(d->sense[i], D[i], E[i], std::fabs(D[i]) * 1e-8);
      }
      // D and E are dense over the rows and must be zero outside the current columns, so only the
      // touched entries are reset.
      for (int64_t q = kb; q < ke; ++q) E[d->matind[q]] = 0.0;
      w += double(ke - kb) + double(pe - pb);
      if (ok) list[nl++] = k;
    }
    for (int64_t q = pb; q < pe; ++q) D[d->matind[q]] = 0.0;
    if (nl > 0) {
      dom->lists[p] = alloc<int32_t>(env, nl);
      if (dom->lists[p] == nullptr) {
        status = 1001;
        break;
      }
      std::memcpy(dom->lists[p], list, size_t(nl) * sizeof(int32_t));
      dom->counts[p] = nl;
      pairs += nl;
    }
  }
  detclock_charge(detmt_env_clock(env), uint64_t(w));
  zlvsys_free(env->allocator, &mark);
  zlvsys_free(env->allocator, &D);
  zlvsys_free(env->allocator, &E);
  zlvsys_free(env->allocator, &list);
  // A table without pairs is not installed, so a non-null st->dominance holds at least one list.
  if (status != 0 || pairs == 0) {
    mipdom_free_dominance(env, &dom);
    return status;
  }
  st->dominance = dom;
  return 0;
}

int mipdom_fix_dominated(ZLVENV *env, const MipDominance *dom, ZLVLP *lp, ZLVLP *node_lp, const MipNode *node,
                         MipWorkerContext *w, int32_t *infeasible) {
  if (infeasible != nullptr) *infeasible = 0;
  if (lp == nullptr || lp->lpdata == nullptr || node_lp == nullptr || node_lp->lpdata == nullptr || w == nullptr)
    return 0;
  const int32_t n = lp->lpdata->cols;
  double *lo = miptmp_borrow_dbl(env, w, n);
  double *up = miptmp_borrow_dbl_b(env, w, n);
  if (lo == nullptr || up == nullptr) {
    if (lo != nullptr) miptmp_return_dbl(w, &lo, n);
    if (up != nullptr) miptmp_return_dbl_b(w, &up, n);
    return 1001;
  }
  // Infinite values mean "no change". They are passed on below even when this is no down branch,
  // so the worker's list is then set from bounds that change nothing.
  std::fill(lo, lo + n, -1e20);
  std::fill(up, up + n, 1e20);
  int s = 0;
  const int32_t j = node != nullptr ? node->branch_var : -1;
  if (dom != nullptr && node != nullptr && node->kind == 'D' && j >= 0 && j < dom->columns && dom->counts[j] > 0) {
    const LpData *d = lp->lpdata;
    const LpData *nd = node_lp->lpdata;
    const bool scaled = ouris_is_scaled(node_lp) != 0;
    const double eps = w->int_tol;
    uint64_t work = 0;
    bool invalidated = false;
    for (int32_t q = 0; s == 0 && q < dom->counts[j]; ++q) {
      const int32_t k = dom->lists[j][q];
      ++work;
      if (k < 0 || k >= n || k >= nd->cols) continue;
      const double t = std::floor(d->lb[k] + eps);
      const double f = scaled && nd->act_colscale != nullptr ? nd->act_colscale[k] : 1.0;
      const double U = nd->ub[k] / f, L = nd->lb[k] / f;
      // Nothing is done when the node's upper bound is already at t. The second test also skips
      // columns whose lower bound is infinite or huge. With t = 0 and node bounds 0 and 1, the
      // upper bound drops to 0.
      if (!(t < std::floor(eps + U)) || !(std::fabs(t) < 1e6)) continue;
      // A lower bound raised to 1 with t = 0 contradicts the fixing. The loop stops, but columns
      // fixed before it stay fixed and are still recorded.
      if (L > t + 0.5) {
        if (infeasible != nullptr) *infeasible = 1;
        break;
      }
      up[k] = t;
      // The node LP's bound changes in place, as the search's other bound
      // changes do; the pricing row copy is dropped once per call.
      if (!invalidated) price_rowcopy_invalidate(env, node_lp);
      invalidated = true;
      const char lu = 'U';
      miputil_chgbds_lp(env, node_lp, 1, &k, &lu, &t, nullptr);
    }
    detclock_charge(detmt_env_clock(env), work);
  }
  if (s == 0 && lp->lpdata->ctype != nullptr)
    s = mipbdchg_setfrombounds(env, &w->bc94, lo, up, lp->lpdata->ctype, n) != 0 ? 1001 : 0;
  miptmp_return_dbl(w, &lo, n);
  miptmp_return_dbl_b(w, &up, n);
  return s;
}
