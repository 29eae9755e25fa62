// Protected columns: columns presolve must keep in the presolved problem.
#include "zelvo/presolve/preadv.h"

#include "zelvo/env/env.h"
#include "zelvo/env/zlvcheck.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/presolve/preadv_link.h"
#include "zelvo/presolve/presolve_link.h"
#include "zelvo/presolve/presolve_lp.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/presolve/prework.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"

const PreadvLink *preadv_link = nullptr;

// The new list is checked and copied in full before the old one is touched, so every error return
// leaves the earlier protection as it was.
int preadv_copyprotected(ZLVENV *env, ZLVLP *lp, int32_t cnt, const int32_t *indices) {
  int s = cache_sync_lp(env, lp);
  if (s != 0) return s;
  // Tested before the null check, so clearing the list needs no index array.
  if (cnt == 0) {
    load_free_protected(env, lp);
    return 0;
  }
  // A refused list leaves the columns protected before in place.
  if (indices == nullptr) return 1004;
  if (cnt < 0) return 1003;
  // Indices are always range-checked: presolve writes a lock at each of
  // them. Duplicates are harmless and refused only under the data check.
  s = zlvparams_int_or(env, ZLV_PARAM_DATACHECK, 0) != 0
          ? zlvcheck_index_list(env, 'c', lp->lpdata->cols, cnt, indices)
          : zlvcheck_indices(env, 'c', lp->lpdata->cols, cnt, indices);
  if (s != 0) return s;
  Allocator *a = env->allocator;
  ProtectedVars *pv = static_cast<ProtectedVars *>(zlvsys_calloc(a, 1, sizeof(ProtectedVars)));
  int32_t *copy = load_alloc<int32_t>(a, cnt);
  // The two allocations are tested together, and whichever one succeeded is given back.
  if (pv == nullptr || copy == nullptr) {
    if (pv != nullptr) zlvsys_free(a, &pv);
    if (copy != nullptr) zlvsys_free(a, &copy);
    return 1001;
  }
  for (int32_t t = 0; t < cnt; ++t) copy[t] = indices[t];
  pv->count = cnt;
  pv->index = copy;
  load_free_protected(env, lp);
  lp->protected_vars = pv;
  return 0;
}

// The count and surplus are reset first, so an early return never leaves stale values in them. A
// caller can learn the size with space 0: with 5 protected columns, *surplus becomes -5 and the
// result is 1207.
int preadv_getprotected(ZLVENV *env, ZLVLP *lp, int32_t *cnt, int32_t *indices, int32_t space,
                        int32_t *surplus) {
  if (surplus != nullptr) *surplus = 0;
  if (cnt != nullptr) *cnt = 0;
  int s = cache_sync_lp(env, lp);
  if (s != 0) return s;
  if (surplus == nullptr) return 1004;
  const ProtectedVars *pv = lp->protected_vars;
  const int32_t c = pv != nullptr && pv->index != nullptr ? pv->count : 0;
  *surplus = space - c;
  // On 1207 *cnt stays 0 and nothing is copied; the number of columns is space minus *surplus, for
  // example 3 - (-2) = 5.
  if (*surplus < 0) return 1207;
  if (space > 0) {
    if (indices == nullptr || cnt == nullptr) return 1004;
    *cnt = c;
    for (int32_t t = 0; t < c; ++t) indices[t] = pv->index[t];
  }
  return 0;
}

// ---- Presolve entry and queries ----------------------------------------------

namespace {

// Stack records of the kinds named, oldest first; 1001 when the array
// cannot be had.
int gather_records(Allocator *a, const PresolveState *ps, const int32_t *kinds, int nk,
                   ReductionRecord ***out, int32_t *count) {
  *out = nullptr;
  *count = 0;
  auto match = [&](int32_t k) {
    for (int t = 0; t < nk; ++t)
      if (kinds[t] == k) return true;
    return false;
  };
  // The first walk only counts, so that the array is allocated at its exact size. No match is a
  // success with a null list and a count of 0.
  int32_t n = 0;
  for (ReductionRecord *r = ps->reduction_top; r != nullptr; r = r->prev) n += match(r->kind);
  if (n == 0) return 0;
  auto **list = static_cast<ReductionRecord **>(zlvsys_malloc(a, sizeof(ReductionRecord *) * size_t(n)));
  if (list == nullptr) return 1001;
  // The stack is walked from its newest record, so the array is filled from its end and list[0]
  // becomes the oldest.
  int32_t at = n;
  for (ReductionRecord *r = ps->reduction_top; r != nullptr; r = r->prev)
    if (match(r->kind)) list[--at] = r;
  *out = list;
  *count = n;
  return 0;
}

// Starts from the column codes and then replays the records oldest first, spreading -5 from the
// columns a record lists to the record's own column. The order matters: if column 4 is -5, a
// record for column 2 listing 4 makes 2 -5, and a later record for column 7 listing 2 then makes 7
// -5. Replayed newest first, column 7 would be missed. The map must have col_capacity entries.
int preadv_build_crush_map_lp(ZLVENV *env, PresolveState *ps, int32_t *map) {
  const int32_t n = ps->orig_ncols_full < ps->ncols ? ps->orig_ncols_full : ps->ncols;
  for (int32_t j = 0; j < n; ++j) {
    const int32_t c = ps->col_code[j];
    map[j] = c == -6 ? -1 : c == -7 ? -2 : c;
  }
  // Columns past the original ones have no counterpart in the problem, so they begin as -5 and the
  // replay carries that on.
  for (int32_t j = n; j < ps->ncols; ++j) map[j] = -5;
  uint64_t work = uint64_t(ps->ncols);
  static const int32_t kinds[] = {11, 13, 14, 15, 19, 21, 27};
  ReductionRecord **list = nullptr;
  int32_t count = 0;
  const int s = gather_records(env->allocator, ps, kinds, 7, &list, &count);
  if (s != 0) return s;
  auto in_range = [&](int32_t c) { return c >= 0 && c < ps->col_capacity; };
  for (int32_t t = 0; t < count; ++t) {
    const ReductionRecord *r = list[t];
    // These two kinds mark their column without looking at any other.
    if (r->kind == 19 || r->kind == 21) {
      if (in_range(r->index)) map[r->index] = -5;
    } else if (r->kind == 15 || r->kind == 27) {
      // In this layout count is not the array length: the end position is stored at indices[count
      // + 2] and the columns begin just after it. With count 4, indices[6] holds the end and the
      // columns run from indices[7] to end - 1.
      const int32_t c = r->count;
      if (r->indices == nullptr || c < 0) continue;
      const int32_t end = r->indices[c + 2];
      for (int32_t k = c + 3; k < end; ++k)
        if (in_range(r->indices[k]) && map[r->indices[k]] == -5) {
          if (in_range(r->index)) map[r->index] = -5;
          break;
        }
    } else if (r->indices != nullptr) {
      // Here count is the end of the array itself, the record's own column is indices[0] and the
      // listed columns start at indices[3].
      for (int32_t k = 3; k < r->count; ++k)
        if (in_range(r->indices[k]) && map[r->indices[k]] == -5) {
          if (in_range(r->indices[0])) map[r->indices[0]] = -5;
          break;
        }
    }
    work += 2 + uint64_t(r->count > 0 ? r->count : 0);
  }
  zlvsys_free(env->allocator, &list);
  detclock_charge(prework::clock_of(env), work);
  return 0;
}

// The counterpart for mixed-integer problems, driven by the auxiliary records, also oldest first.
// It knows a second mark, -8, which starts at a record whose first index is its own column and
// spreads like -5, but gives way to -5.
int preadv_build_crush_map_mip(ZLVENV *env, PresolveState *ps, int32_t *map) {
  const int32_t n = ps->ncols_at_start < ps->ncols ? ps->ncols_at_start : ps->ncols;
  for (int32_t j = 0; j < n; ++j) map[j] = ps->col_code[j];
  for (int32_t j = n; j < ps->ncols; ++j) map[j] = -5;
  uint64_t work = uint64_t(ps->ncols);
  auto match = [](const AuxReductionRecord *r) {
    return r->count > 0 && r->indices != nullptr &&
           (r->indices[0] >= 0 || r->indices[0] == -3 || r->indices[0] == -4);
  };
  // The auxiliary list is linked newest first.
  int32_t count = 0;
  for (AuxReductionRecord *r = ps->aux_reduction_top; r != nullptr; r = r->next) count += match(r);
  if (count == 0) {
    detclock_charge(prework::clock_of(env), work);
    return 0;
  }
  Allocator *a = env->allocator;
  auto **list = static_cast<AuxReductionRecord **>(zlvsys_malloc(a, sizeof(void *) * size_t(count)));
  if (list == nullptr) return 1001;
  int32_t at = count;
  for (AuxReductionRecord *r = ps->aux_reduction_top; r != nullptr; r = r->next)
    if (match(r)) list[--at] = r;
  auto in_range = [&](int32_t c) { return c >= 0 && c < ps->col_capacity; };
  for (int32_t t = 0; t < count; ++t) {
    const AuxReductionRecord *r = list[t];
    const int32_t c = r->column, f0 = r->indices[0];
    if (!in_range(c)) continue;
    // A negative first index (-3 or -4 after the filter) gives -5 at once, and a column already at
    // -5 is never raised to -8 again.
    if (f0 < 0 || map[c] == -5) {
      map[c] = -5;
    } else if (f0 == c) {
      map[c] = -8;
    } else {
      for (int32_t k = 0; k < r->count; ++k) {
        const int32_t f = r->indices[k];
        if (!in_range(f)) continue;
        if (map[f] == -5) {
          map[c] = -5;
          break;
        }
        // No break here, because a later member may still be -5 and must win: members marked -8
        // and then -5 leave the column at -5.
        if (map[f] == -8) map[c] = -8;
      }
    }
    work += 2 + uint64_t(r->count);
  }
  zlvsys_free(a, &list);
  detclock_charge(prework::clock_of(env), work);
  return 0;
}

}  // namespace

// Each map is built at most once and then kept in the state, so the pointers handed out belong to
// the state and callers must not free them. A map is stored only when complete; after a failure
// the next request builds it anew.
int preadv_presolve_maps(ZLVENV *env, ZLVLP *lp, const int32_t **crush, const int32_t **origin) {
  PresolveState *ps = lp != nullptr ? lp->presolve : nullptr;
  if (ps == nullptr) {
    if (crush != nullptr) *crush = nullptr;
    if (origin != nullptr) *origin = nullptr;
    return 0;
  }
  Allocator *a = env->allocator;
  if (crush != nullptr && ps->crush_map == nullptr) {
    if (ps->col_capacity < 0) return 1001;
    // At least one entry is allocated, so that a non-null pointer means "built" even at capacity
    // 0.
    int32_t *map = load_alloc<int32_t>(a, ps->col_capacity > 0 ? ps->col_capacity : 1);
    if (map == nullptr) return 1001;
    // The builders write only the first ncols entries and those named by records; the rest keep
    // this -5.
    for (int32_t j = 0; j < ps->col_capacity; ++j) map[j] = -5;
    const int s = ouris_is_mip(lp) ? preadv_build_crush_map_mip(env, ps, map)
                                   : preadv_build_crush_map_lp(env, ps, map);
    if (s != 0) {
      zlvsys_free(a, &map);
      return s;
    }
    ps->crush_map = map;
  }
  if (origin != nullptr && ps->uncrush_col_map == nullptr) {
    if (ps->col_capacity < 0) return 1001;
    int32_t *map = load_alloc<int32_t>(a, ps->col_capacity > 0 ? ps->col_capacity : 1);
    if (map == nullptr) return 1001;
    for (int32_t j = 0; j < ps->col_capacity; ++j) map[j] = -1;
    // Inverts the column codes. Codes 2, -6, 0 give origin[2] = 0 and origin[0] = 2, while
    // origin[1] stays -1.
    for (int32_t j = 0; j < ps->ncols; ++j) {
      const int32_t k = ps->col_code[j];
      if (k >= 0 && k < ps->col_capacity) map[k] = j;
    }
    detclock_charge(prework::clock_of(env), uint64_t(ps->col_capacity) + uint64_t(ps->ncols));
    ps->uncrush_col_map = map;
  }
  if (crush != nullptr) *crush = ps->crush_map;
  if (origin != nullptr) *origin = ps->uncrush_col_map;
  return 0;
}

int preadv_crush_map(ZLVENV *env, ZLVLP *lp, const int32_t **crush) {
  if (crush == nullptr) return 0;
  return preadv_presolve_maps(env, lp, crush, nullptr);
}

// preadv_link must be set before the first call, since it is followed without a test.
int preadv_mip_presolve(ZLVENV *env, ZLVLP *lp, ZLVLP *caller, int32_t mode, double *fraction,
                        int32_t display) {
  const int s = preadv_link->mippreso_presolve_ex(env, lp, caller, mode, fraction, display);
  // The presolved problem links back to the problem it came from.
  ZLVLP *p = s == 0 && lp->presolve != nullptr ? lp->presolve->presolved : nullptr;
  if (p != nullptr) p->self2 = lp;
  return s;
}

// Pending changes are applied and scaling is removed before any driver reads the data. The integer
// test comes before the quadratic one, so a mixed-integer quadratic problem takes the MIP
// presolve, where method is not used.
int preadv_presolve(ZLVENV *env, ZLVLP *lp, int32_t method) {
  if (presolve_link->stubs_is_multiobj(lp)) return 1070;
  const int s = cache_sync_lp(env, lp);
  if (s != 0) return s;
  const int u = load_unscale(env, lp);
  if (u != 0) return u;
  if (ouris_is_mip(lp)) {
    // The fraction 1: the closing symmetry step always runs.
    double fraction = 1.0;
    return preadv_mip_presolve(env, lp, nullptr, 0, &fraction, -1);
  }
  if (ouris_is_qp(lp)) return presolve_qp_entry(env, lp, method);
  return presolve_lp(env, lp, method);
}

void preadv_freepresolve(ZLVENV *env, ZLVLP *lp) {
  if (lp == nullptr || lp->presolve == nullptr) return;
  lp->presolve->updatable = 0;
  preutil_free_presolve(env, lp);
}

int preadv_getredlp(ZLVENV *, ZLVLP *lp, ZLVLP **out) {
  if (out != nullptr) *out = lp != nullptr && lp->presolve != nullptr ? lp->presolve->presolved : nullptr;
  return 0;
}

// Without a state only *prestat is written, as 0, and the arrays stay untouched. The two refusals
// below come before any output is written.
int preadv_getprestat(ZLVENV *env, ZLVLP *lp, int32_t *prestat, int32_t *pcstat,
                      int32_t *prstat, int32_t *ocstat, int32_t *orstat) {
  if (prestat == nullptr && pcstat == nullptr && prstat == nullptr && ocstat == nullptr &&
      orstat == nullptr)
    return 1004;
  PresolveState *ps = lp->presolve;
  if (ps == nullptr) {
    if (prestat != nullptr) *prestat = 0;
    return 0;
  }
  if (ouris_is_qp(lp) && !ouris_is_mip(lp) && ps->mode != 1 && ps->mode != 2) return 1018;
  if (ps->dual_mode == 1) return 1119;
  // 1 means a presolved problem exists, 2 that the state holds none; in the second case the row
  // arrays are not filled.
  if (prestat != nullptr) *prestat = ps->presolved != nullptr ? 1 : 2;
  const LpData *d = lp->lpdata;
  if (pcstat != nullptr || ocstat != nullptr) {
    const int32_t *crush = nullptr;
    const int s = preadv_crush_map(env, lp, &crush);
    if (s != 0) return s;
    // The internal mark -8 is reported as -4; other values go out unchanged.
    if (pcstat != nullptr)
      for (int32_t j = 0; j < d->cols && j < ps->ncols; ++j)
        pcstat[j] = crush[j] == -8 ? -4 : crush[j];
    if (ocstat != nullptr)
      for (int32_t j = 0; j < ps->ncols; ++j) {
        const int32_t k = ps->col_code[j];
        if (k < 0) continue;
        // A presolved column gets -1 when its source is an added column past the problem's own, or
        // when the crush map holds a negative mark for it.
        ocstat[k] = crush[j] < 0 || j >= d->cols ? -1 : j;
      }
  }
  if (ps->presolved != nullptr && (prstat != nullptr || orstat != nullptr)) {
    const int32_t m = d->rows;
    int32_t *copy = load_alloc<int32_t>(env->allocator, m > 0 ? m : 1);
    if (copy == nullptr) return 1001;
    const LpData *q = ps->presolved->lpdata;
    for (int32_t i = 0; i < m; ++i) {
      int32_t c = i < ps->nrows ? ps->row_code[i] : -1;
      // An inequality that became an equality is reported as -3 instead of its presolved row. If
      // row 4 is 'L' with code 1 and presolved row 1 is 'E', prstat[4] is -3 and, as the inverse
      // below skips negatives, orstat[1] stays -1 unless another row maps there.
      if (c >= 0 && c < q->rows && d->sense[i] != 'E' && q->sense[c] == 'E') c = -3;
      copy[i] = c;
    }
    if (prstat != nullptr)
      for (int32_t i = 0; i < m; ++i) prstat[i] = copy[i];
    if (orstat != nullptr) {
      for (int32_t r = 0; r < q->rows; ++r) orstat[r] = -1;
      for (int32_t i = 0; i < m; ++i)
        if (copy[i] >= 0 && copy[i] < q->rows) orstat[copy[i]] = i;
    }
    zlvsys_free(env->allocator, &copy);
  }
  return 0;
}

// Without a presolved problem the two spaces coincide and j comes back as given, with no range
// check. Only the origin map is requested, so the crush map is not built for this.
int32_t preadv_getorigcolind(ZLVENV *env, ZLVLP *lp, int32_t j, int *status) {
  if (status != nullptr) *status = 0;
  PresolveState *ps = lp->presolve;
  if (ps == nullptr || ps->presolved == nullptr) return j;
  if (j < 0 || j >= ps->col_capacity) return -1;
  const int32_t *origin = nullptr;
  const int s = preadv_presolve_maps(env, lp, nullptr, &origin);
  if (s != 0) {
    if (status != nullptr) *status = s;
    return -1;
  }
  const int32_t o = origin[j];
  if (o == -1) return -1;
  const int32_t n = lp->lpdata->cols;
  // Columns added beyond the problem's n are told apart by sign: with n = 10, origin 7 gives 7 and
  // origin 12 gives 10 - 12 - 1 = -3.
  return o < n ? o : n - o - 1;
}

int32_t preadv_sos_map_get(const ZLVLP *lp, int32_t n) {
  const PresolveState *ps = lp != nullptr ? lp->presolve : nullptr;
  if (ps == nullptr || ps->sos_map == nullptr || n < 0 || n >= ps->num_sos) return -1;
  return ps->sos_map[n];
}

int32_t preadv_sos_pre_to_orig(const ZLVLP *lp, int32_t k) {
  // The inverse of the set map: it follows every set presolve removed or
  // turned into a row, where counting the sets that look as if they
  // survive would not.
  const PresolveState *ps = lp != nullptr ? lp->presolve : nullptr;
  // A negative k is refused because removed sets hold -1 in the map and would otherwise match.
  if (ps == nullptr || ps->sos_map == nullptr || k < 0) return -1;
  for (int32_t n = 0; n < ps->num_sos; ++n)
    if (ps->sos_map[n] == k) return n;
  return -1;
}

int32_t preadv_getorigrowind(ZLVENV *, ZLVLP *lp, int32_t i, int *status) {
  if (status != nullptr) *status = 0;
  PresolveState *ps = lp->presolve;
  if (ps == nullptr || ps->presolved == nullptr) return i;
  // Only presolved rows have an origin; a negative i would match the code
  // of a removed row.
  if (i < 0 || i >= ps->presolved->lpdata->rows) return -1;
  // A linear search, so each call can cost a pass over the rows. It stops at the shorter of the
  // problem's rows and the state's, which keeps row_code within bounds and leaves out rows
  // presolve added.
  for (int32_t r = 0; r < lp->lpdata->rows && r < ps->nrows; ++r)
    if (ps->row_code[r] == i) return r;
  return -1;
}
