// The sifting callback slot, the built-in column selection and the
// exported functions through which a sifting callback reads and changes a
// sifting run.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>
#include <vector>

#include "zelvo.h"
#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/error.h"
#include "zelvo/runtime/zlvutility.h"
#include "zelvo/simplex/zlvsift.h"

// ---- Slot ----------------------------------------------------------------------

int siftcb_set_callback(ZLVENV *, SiftState *s, SiftCallback fn, void *handle) {
  // The slot owns its handle only while the built-in callback is installed, and then deletes it
  // before another takes over. A handle passed in by a caller is never deleted here. The delete
  // must come before the callback field is overwritten, since that field tells who owns the
  // handle.
  if (fn != siftcb_default && s->callback == siftcb_default && s->callback_handle != nullptr) {
    delete static_cast<SiftSelectState *>(s->callback_handle);
    s->callback_handle = nullptr;
  }
  if (fn == nullptr) {
    // A null function selects the built-in callback with a fresh state, so weights gathered in an
    // earlier state are lost.
    auto *rec = new (std::nothrow) SiftSelectState();
    if (rec == nullptr) return 1001;
    s->callback = siftcb_default;
    s->callback_handle = rec;
    return 0;
  }
  s->callback = fn;
  s->callback_handle = handle;
  return 0;
}

void siftcb_get_callback(const SiftState *s, SiftCallback *fn, void **handle) {
  if (fn) *fn = s->callback;
  if (handle) *handle = s->callback_handle;
}

namespace {

ZLVENV *inner_of(const void *handle) {
  if (handle == nullptr) return nullptr;
  auto *e = static_cast<ZLVENV *>(const_cast<void *>(handle));
  // The magic number is compared before the inner pointer is used; a mismatch ends like a null
  // handle, and entry turns both into 1002.
  if (e->magic != ZLVENV_MAGIC) return nullptr;
  return e->inner;
}

int report(ZLVENV *env, int st) {
  // Code 1002 means that there is no usable environment, so nothing is reported for it. A negative
  // status is handed back as its positive value.
  if (st != 0 && st != 1002) error_report(env, &st);
  return st < 0 ? -st : st;
}

// Checks 1, 2 and 4 of the status functions; 0 and the inner environment
// when they pass.
int entry(const void *handle, void *sift, ZLVENV **inner) {
  *inner = inner_of(handle);
  // This comes before every other check because the later ones, and the error reporting, need the
  // inner environment. The exports return 1002 directly for the same reason.
  if (*inner == nullptr) return 1002;
  const SiftState *s = static_cast<const SiftState *>(sift);
  int st = api_check_env_lp(*inner, s != nullptr ? s->full_lp : nullptr);
  // The sifting loop runs on the optimiser's child environment, which the
  // check reads as a callback context; the callback is the caller these
  // functions exist for, so that answer does not refuse them.
  if (st == 1804) st = 0;
  return st;
}

int range_check(ZLVENV *env, const char *routine, const void *out, int begin, int end,
                int64_t upper) {
  // A null output is accepted for an empty range, such as begin 0 and end -1, because nothing
  // would be written.
  if (out == nullptr && begin <= end) return 1004;
  if (!api_check_range(env, routine, begin, end, 0, upper)) return 1200;
  return 0;
}

}  // namespace

int siftcb_default(ZLVENV *env, SiftState *s, int, void *handle) {
  // The callback receives the outer handle, as a user's callback does, so the built-in one has to
  // unwrap it before working.
  ZLVENV *inner = inner_of(env);
  if (inner == nullptr) return 1002;
  return siftcb_select_columns(static_cast<SiftSelectState *>(handle), inner, s);
}

// ---- Queries -------------------------------------------------------------------------

int siftcb_getobjval(ZLVENV *env, SiftState *s, double *objval) {
  if (s == nullptr) return 1004;
  if (s->work_lp == nullptr) return 1217;
  const int st = ZLVgetobjval(env, s->work_lp, objval);
  // The offset is left out in phase 1, where the working objective is not the original one.
  if (st == 0 && s->phase != 1) *objval += s->obj_offset;
  return st;
}

int siftcb_getdj(ZLVENV *env, SiftState *s, double *dj, int begin, int end) {
  if (s == nullptr) return 1004;
  int st = range_check(env, "ZLVsiftgetdj", dj, begin, end, s->n);
  if (st != 0 || begin > end) return st;
  if (s->work_lp == nullptr) return 1217;
  // One buffer holds the mw duals followed by the working reduced costs, so working column k is
  // found at mw + k.
  const int32_t mw = s->m, nw = s->work_cols;
  std::vector<double> buf;
  try {
    buf.resize(static_cast<size_t>(mw) + size_t(nw));
  } catch (const std::bad_alloc &) {
    return 1001;
  }
  if (mw > 0) st = ZLVgetpi(env, s->work_lp, buf.data(), 0, mw - 1);
  if (st == 0 && nw > 0) st = ZLVgetdj(env, s->work_lp, buf.data() + mw, 0, nw - 1);
  if (st != 0) return st;
  // In phase 1 the original costs count as zero for columns outside the working problem. With cost
  // 5, dual 2 and a single entry 1.5, the reduced cost is 5 - 3 = 2 in phase 2 and -3 in phase 1.
  const double f = s->phase == 1 ? 0.0 : 1.0;
  uint64_t work = 0;
  for (int j = begin; j <= end; ++j) {
    // A negative index means that the column is not in the working problem. Its reduced cost is
    // then priced from the duals and its own entries, while the others are copied.
    const int32_t k = s->work_index[size_t(j)];
    double d;
    if (k >= 0) {
      d = buf[size_t(mw + k)];
    } else {
      d = f * s->obj[size_t(j)];
      for (int32_t q = s->cbeg[size_t(j)]; q < s->cbeg[size_t(j) + 1]; ++q)
        d -= buf[size_t(s->cind[size_t(q)])] * s->cval[size_t(q)];
      work += 3 * uint64_t(s->cbeg[size_t(j) + 1] - s->cbeg[size_t(j)]);
    }
    dj[j - begin] = d;
  }
  detmt_charge(env, work);
  return 0;
}

int siftcb_getx(ZLVENV *env, SiftState *s, double *x, int begin, int end) {
  int st = range_check(env, "ZLVsiftgetx", x, begin, end, s->n);
  if (st != 0 || begin > end) return st;
  if (s->work_lp == nullptr) return 1217;
  std::vector<double> w;
  try {
    w.resize(static_cast<size_t>(s->work_cols));
  } catch (const std::bad_alloc &) {
    return 1001;
  }
  if (s->work_cols > 0) st = ZLVgetx(env, s->work_lp, w.data(), 0, s->work_cols - 1);
  if (st != 0) return st;
  for (int j = begin; j <= end; ++j) {
    double v;
    // Position 1 takes the value from the working solution, 0 the lower bound and 2 the upper
    // bound. Any other position gives zero.
    switch (s->col_position[size_t(j)]) {
      case 1: v = w[size_t(s->work_index[size_t(j)])]; break;
      case 0: v = s->lb[size_t(j)]; break;
      case 2: v = s->ub[size_t(j)]; break;
      default: v = 0.0; break;
    }
    x[j - begin] = v;
  }
  return 0;
}

int siftcb_getslack(ZLVENV *env, SiftState *s, double *slack, int begin, int end) {
  if (s == nullptr) return 1004;
  int st = range_check(env, "ZLVsiftgetslack", slack, begin, end, s->m);
  if (st != 0 || begin > end) return st;
  if (s->work_lp == nullptr) return 1217;
  return ZLVgetslack(env, s->work_lp, slack, begin, end);
}

// ---- Built-in selection ----------------------------------------------------------------

// Partition with the key at position k as pivot until position k splits
// the range: each round either shrinks the range or moves a strictly larger
// (smaller) key into position k, so the next round shrinks it.
void siftcb_select_smallest(int32_t *list, const double *keys, int32_t count, int32_t k, DetClock *clock) {
  // With k at 0 or at count or beyond there is nothing to split. Otherwise the first k places end
  // up holding the k smallest keys in no particular order: keys 5, 1, 4, 2 with k = 2 become 2, 1,
  // 4, 5.
  if (k <= 0 || k >= count) return;
  int32_t lo = 0, hi = count - 1;
  uint64_t steps = 0;
  for (;;) {
    // The pivot is copied as a value, because the swaps below may move the entry it came from.
    const double pivot = keys[list[k]];
    int32_t i = lo, j = hi;
    for (;;) {
      while (i <= hi && keys[list[i]] <= pivot) ++i, ++steps;
      while (j >= lo && keys[list[j]] >= pivot) --j, ++steps;
      if (i >= j) break;
      std::swap(list[i], list[j]);
    }
    // Everything before i is no larger than the pivot and already belongs on the left, so the
    // search goes on from i. The other branch is the mirror image and cuts off the right side.
    if (i < k) {
      std::swap(list[i], list[k]);
      lo = i;
    } else if (j >= k) {
      std::swap(list[j], list[k]);
      hi = j;
    } else {
      break;
    }
  }
  if (clock != nullptr) detclock_charge(clock, 2 * steps);
}

int siftcb_store_method(ZLVENV *, SiftState *s, int32_t m) {
  // The change flag is raised only for a method that really differs, so storing the current one
  // again does not look like a change to the sifting loop.
  if (m != s->method) {
    s->method = m;
    s->changed = 1;
  }
  return 0;
}

int siftcb_drop_list(ZLVENV *env, SiftState *s, int32_t *list, int32_t count) {
  if (count <= 0) return 0;
  const int status = zlvsift_drop_columns(env, s, list, count);
  // The flag and the counter are touched only after success, so a failed drop is not counted.
  if (status != 0) return status;
  s->changed = 1;
  s->cols_dropped += count;
  return 0;
}

int siftcb_add_list(ZLVENV *env, SiftState *s, const int32_t *list, int32_t count) {
  if (count <= 0) return 0;
  const int status = zlvsift_add_columns(env, s, list, count);
  if (status != 0) return status;
  s->changed = 1;
  s->cols_added += count;
  return 0;
}

namespace {

int select_columns(SiftSelectState *st, ZLVENV *env, SiftState *s);

}  // namespace

// A failed allocation of the work arrays gives 1001: no exception leaves
// the callback, which runs under the callback lock.
int siftcb_select_columns(SiftSelectState *st, ZLVENV *env, SiftState *s) {
  try {
    return select_columns(st, env, s);
  } catch (const std::bad_alloc &) {
    return 1001;
  }
}

namespace {

int select_columns(SiftSelectState *st, ZLVENV *env, SiftState *s) {
  if (st == nullptr) return 1004;
  const int32_t m = s->m, n = s->n;
  // Phase 0 is the preparing call: it sizes the work arrays, sets the first weights and selects
  // nothing. The later phases rely on those arrays and do not grow them.
  if (s->phase == 0) {
    // Rows plus columns beyond the 32-bit capacity cannot be held.
    const int64_t wide = int64_t(m) + int64_t(n);
    if (wide > INT32_MAX) return 1001;
    const int32_t need = int32_t(wide);
    // The arrays only ever grow. When they are replaced, all five get the same length, so one
    // capacity describes them all.
    if (st->capacity < need) {
      st->work_values.assign(static_cast<size_t>(need), 0.0);
      st->reduced_costs.assign(static_cast<size_t>(need), 0.0);
      st->keys.assign(static_cast<size_t>(need), 0.0);
      st->weights.assign(static_cast<size_t>(need), 0.0);
      st->list.assign(static_cast<size_t>(need), 0);
      st->capacity = need;
    }
    // The first weight is the size of the cost, with a floor because the selection divides by it:
    // a cost of -3 gives 3 and a cost of 0 gives 1e-10.
    for (int32_t j = 0; j < n; ++j) st->weights[size_t(j)] = std::max(std::fabs(s->obj[size_t(j)]), 1e-10);
    detmt_charge(env, uint64_t(n));
    st->last_phase = 0;
    return 0;
  }
  const double eo = zlvparams_dbl_or(env, ZLV_PARAM_EPOPT, 1e-6);
  const double ef = zlvparams_dbl_or(env, ZLV_PARAM_EPRHS, 1e-6);
  double tp, tm, sigma;
  if (s->phase == 2) {
    tp = eo, tm = -eo, sigma = s->objsen;
  } else {
    sigma = 1;
    // Once iterations have gone beyond the phase 1 count, both limits become the same tiny
    // positive number, 1e-22 for a tolerance of 1e-6. A reduced cost of exactly 0 is then below
    // tm, so such columns at position 0 or 3 qualify as well. Before that the limits are ±1e-9.
    if (s->iterations > s->phase1_iterations)
      tp = tm = eo * 1e-16;
    else
      tp = eo * 0.001, tm = -eo * 0.001;
  }
  double *rc = st->reduced_costs.data();
  int status = n > 0 ? siftcb_getdj(env, s, rc, 0, n - 1) : 0;
  if (status != 0) return status;
  double *wx = st->work_values.data();
  if (s->work_cols > 0) {
    status = ZLVgetx(env, s->work_lp, wx, 0, s->work_cols - 1);
    if (status != 0) return status;
  }
  std::vector<int> cstat(static_cast<size_t>(s->work_cols), 0);
  int type = 0, dummy = 0;
  ZLVsolninfo(env, s->work_lp, &dummy, &type, &dummy, &dummy);
  // Basis statuses are used only for a solution of type 1 whose basis can be fetched; in other
  // cases the primal values decide which columns may leave.
  const bool have_stat = type == 1 && ZLVgetbase(env, s->work_lp, cstat.data(), nullptr) == 0;
  // When perturbed bounds exist they replace the original ones in the distance tests below, for
  // lower and upper alike.
  const bool pert = s->pert_lb != nullptr;
  const double *lo = pert ? s->pert_lb : s->lb.data();
  const double *up = pert ? s->pert_ub : s->ub.data();
  // K limits how many columns enter in one round and grows with the column count: 50000 columns
  // give 1000.
  const int32_t K = n >= 10000000 ? 20000 : n >= 1000000 ? 10000 : n >= 100000 ? 5000 : n >= 10000 ? 1000 : 500;
  // Columns are considered for leaving only in the first selection after a phase change. Setting
  // last_phase to 0 further down makes the next call count as such a change.
  const bool leaving = s->phase != st->last_phase;
  st->last_phase = s->phase;
  int32_t *list = st->list.data();
  // The list is filled from both ends: entering columns from the front, leaving ones from the
  // back. A column goes to one end at most and the capacity is rows plus columns, so the two parts
  // cannot meet.
  int32_t A = 0, L = 0;
  const int32_t cap = st->capacity;
  for (int32_t j = 0; j < n; ++j) {
    // The factor turns the reduced cost so that a negative value favours increasing the column,
    // for either objective sense.
    const double d = sigma * rc[j];
    const int32_t k = s->work_index[size_t(j)];
    const int32_t pos = s->col_position[size_t(j)];
    if (k < 0) {
      // Position 0 qualifies with a value below tm, position 2 with one above tp, and position 3
      // with either.
      if ((d < tm && (pos == 0 || pos == 3)) || (d > tp && (pos == 2 || pos == 3))) list[A++] = j;
    } else if (leaving && k >= s->protected_cols) {
      bool out = false;
      if (have_stat) {
        // A column leaves only when its reduced cost also argues for staying at the bound it is
        // on; a basic one matches neither status.
        out = (cstat[size_t(k)] == 0 && d > tp) || (cstat[size_t(k)] == 2 && d < tm);
      } else {
        const double x = wx[k];
        out = (x <= lo[j] + ef && d > tp) || (x >= up[j] - ef && d < tm);
      }
      if (out) {
        ++L;
        // With a capacity of 100 the first leaving column goes to place 99 and the next to 98.
        list[cap - L] = j;
      }
    }
  }
  detmt_charge(env, 2 * uint64_t(n));
  int32_t b = s->method;
  if (b == 0 || b == 4 || b == 5) {
    b = 4;
    // With few candidates left, sifting on is not worth a round: for m = 1280 the limit is 12, so
    // 11 or fewer end it here. Nothing is added or dropped, and the stored method changes to the
    // configured one, or to 1 when that is 0.
    if (s->few_cols_method != -1 && A < m / 128 + 2) {
      st->last_phase = 0;
      return siftcb_store_method(env, s, s->few_cols_method == 0 ? 1 : s->few_cols_method);
    }
  }
  double *keys = st->keys.data();
  const double *w = st->weights.data();
  auto len = [s](int32_t j) { return double(s->cbeg[size_t(j) + 1] - s->cbeg[size_t(j)]); };
  if (A > K) {
    // Zero marks a column that is no candidate, which the row scan below skips. Keys left from an
    // earlier round must therefore be cleared first.
    std::fill(keys, keys + n, 0.0);
    status = zlvsift_build_row_index(env, s);
    if (status != 0) return status;
    double smallest = 0;
    for (int32_t t = 0; t < A; ++t) {
      const int32_t j = list[t];
      // Keys are negative and a smaller one is better. A reduced cost of -6 with weight 2 and two
      // entries gives -3 / 3 = -1. Adding 1 to the length keeps an empty column from dividing by
      // zero.
      keys[j] = -std::fabs(rc[j] / w[j]) / (len(j) + 1);
      smallest = std::min(smallest, keys[j]);
    }
    // D lies below every key computed so far. Adding it to a negative key pushes that key under D,
    // so a key less than D identifies a column some row has already chosen. With a smallest key of
    // -1, a key of -0.3 drops to about -1.3.
    const double D = std::min(0.0, smallest) - ef;
    std::vector<double> buf(static_cast<size_t>(m), 0.0);
    if (m > 0) {
      status = s->phase == 2 ? ZLVgetpi(env, s->work_lp, buf.data(), 0, m - 1)
                             : siftcb_getslack(env, s, buf.data(), 0, m - 1);
      if (status != 0) return status;
    }
    uint64_t scanned = 0;
    for (int32_t i = 0; i < m; ++i) {
      bool part;
      if (s->phase == 2) {
        // In phase 2 a row takes part only if its dual is not practically zero.
        part = std::fabs(buf[size_t(i)]) >= 1e-10;
      } else {
        const double si = buf[size_t(i)], bi = s->rhs[size_t(i)];
        switch (s->sense[size_t(i)]) {
          case 'L': part = si >= bi + ef; break;
          case 'E': part = std::fabs(si) >= bi + ef; break;
          case 'G': buf[size_t(i)] = -si; part = -si <= bi - ef; break;
          default: part = true; break;
        }
      }
      if (!part) continue;
      int32_t best = -1;
      bool abandoned = false;
      for (int64_t q = s->row_begin[size_t(i)]; q < s->row_begin[size_t(i) + 1]; ++q) {
        const int32_t j = s->row_cols[size_t(q)];
        if (j >= n || keys[j] == 0.0) continue;
        if (best < 0 || keys[j] < keys[best]) {
          // A column chosen by an earlier row already covers this row too, so the row raises no
          // further one. The effect is to spread the selected columns over different rows.
          if (keys[j] < D) {
            abandoned = true;
            break;
          }
          best = j;
        }
      }
      // The bonus puts the row's best column ahead of all columns that no row chose, even those
      // with a larger reduced cost.
      if (!abandoned && best >= 0) keys[best] += D;
      scanned += uint64_t(s->row_begin[size_t(i) + 1] - s->row_begin[size_t(i)]);
    }
    detmt_charge(env, scanned + uint64_t(m) + uint64_t(A) + uint64_t(n));
    // Only the first K places matter afterwards. The remaining candidates stay outside and can be
    // found again in the next round.
    siftcb_select_smallest(list, keys, A, K, detmt_env_clock(env));
    A = K;
  }
  if (L > 0) {
    // The count is truncated, so 25 candidates give 22, and a single one gives 0 and stays.
    const int32_t L2 = int32_t(0.9 * L);
    int32_t *lv = list + (cap - L);
    for (int32_t t = 0; t < L; ++t) {
      const int32_t j = lv[t];
      keys[j] = -std::fabs(rc[j] / w[j]) / (len(j) + 1);
    }
    siftcb_select_smallest(lv, keys, L, L2, detmt_env_clock(env));
    L = L2;
  }
  // Weight update.
  auto rj = [&](int32_t j) {
    // Phase 1 reduced costs of columns outside the working problem were computed without the cost,
    // so it is added back here.
    return (s->phase == 1 && s->work_index[size_t(j)] < 0) ? rc[j] + s->obj[size_t(j)] : rc[j];
  };
  // The blending factor is the smallest w / (|r| + w) over the entering columns: w = 1 and r = 3
  // give 0.25. It is worked out in full before any weight changes, since both loops use the same
  // array. Without entering columns it stays 1 and the old weights vanish from the blend.
  double beta = 1;
  for (int32_t t = 0; t < A; ++t) {
    const int32_t j = list[t];
    const double r = s->phase == 1 ? rc[j] + s->obj[size_t(j)] : rc[j];
    beta = std::min(beta, w[j] / (std::fabs(r) + w[j]));
  }
  double *wm = st->weights.data();
  for (int32_t j = 0; j < n; ++j) {
    // The new weight mixes the old one with the current reduced cost. For a working column with
    // beta 0.25, weight 2 and reduced cost -4 this is 1.5 + 1 = 2.5.
    double v = (1 - beta) * wm[j];
    if (s->work_index[size_t(j)] >= 0) {
      v += beta * std::fabs(rc[j]);
    } else {
      const double r = rj(j);
      const int32_t pos = s->col_position[size_t(j)];
      if ((r < 0 && (pos == 1 || pos == 2)) || (r >= 0 && (pos == 2 || pos == 3)))
        v -= beta * r;
      else
        v += beta * r;
    }
    // The floor keeps weights positive, also where the signed term pulls them below zero, because
    // the keys of the next selection divide by them.
    wm[j] = std::max(v, 1e-10);
  }
  detmt_charge(env, 2 * uint64_t(n) + uint64_t(A) + uint64_t(L));
  if (L > 0) {
    // Both lists are copied out of the shared work array before being handed on. The drop comes
    // first, and if it fails nothing is added.
    std::vector<int32_t> drop(list + (cap - L), list + cap);
    status = siftcb_drop_list(env, s, drop.data(), L);
    if (status != 0) return status;
  }
  if (A > 0) {
    // In the list's order: ascending when every candidate enters, the
    // selection's order when only the best K do.
    std::vector<int32_t> add(list, list + A);
    status = siftcb_add_list(env, s, add.data(), A);
    if (status != 0) return status;
  }
  return siftcb_store_method(env, s, b);
}

}  // namespace

// ---- Exports -------------------------------------------------------------------------------

namespace {

int value_query(ZLVCENVptr env, void *sift, int which) {
  ZLVENV *inner = nullptr;
  // Every failure gives -1 without a report, which keeps it apart from a phase of 0 or a count of
  // 0.
  if (entry(env, sift, &inner) != 0 || sift == nullptr) return -1;
  const SiftState *s = static_cast<const SiftState *>(sift);
  return which == 0 ? s->phase : which == 1 ? s->m : s->n;
}

using RangeBody = int (*)(ZLVENV *, SiftState *, double *, int, int);

int range_export(ZLVCENVptr env, void *sift, double *out, int begin, int end, const char *routine,
                 bool rows, RangeBody body, bool empty_ok) {
  ZLVENV *inner = nullptr;
  int st = entry(env, sift, &inner);
  if (st == 1002) return st;
  if (st == 0 && sift == nullptr) st = 1004;
  SiftState *s = static_cast<SiftState *>(sift);
  if (st == 0) st = range_check(inner, routine, out, begin, end, rows ? s->m : s->n);
  // Reduced costs and primal values accept an empty range even without a working problem. Duals
  // and slacks pass false and so get 1217 in that case; with a working problem their bodies return
  // 0.
  if (st == 0 && begin > end && empty_ok) return 0;
  if (st == 0) {
    if (s->work_lp == nullptr) st = 1217;
    else st = body(inner, s, out, begin, end);
  }
  return report(inner, st);
}

int getpi_body(ZLVENV *env, SiftState *s, double *pi, int begin, int end) {
  // An empty range ends here and is not passed on to the query.
  if (begin > end) return 0;
  return ZLVgetpi(env, s->work_lp, pi, begin, end);
}
int getslack_body(ZLVENV *env, SiftState *s, double *v, int begin, int end) {
  if (begin > end) return 0;
  return ZLVgetslack(env, s->work_lp, v, begin, end);
}

// The list of an add or drop, checked before anything changes; a copy is
// handed on, so the caller's list is never rewritten.
int column_export(ZLVCENVptr env, void *sift, const int *cols, int cnt, bool add) {
  ZLVENV *inner = nullptr;
  int st = entry(env, sift, &inner);
  if (st == 1002) return st;
  if (st == 0 && sift == nullptr) st = 1004;
  // An empty list succeeds before the pointer is looked at, so a null list with count 0 is no
  // error.
  if (st == 0 && cnt < 1) return 0;
  if (st == 0 && cols == nullptr) st = 1004;
  SiftState *s = static_cast<SiftState *>(sift);
  std::vector<int32_t> copy;
  if (st == 0) {
    if (s->work_lp == nullptr) st = 1217;
  }
  if (st == 0) {
    // The marks catch a column named twice in one list, which the membership test cannot see
    // because nothing is changed until the whole list has passed.
    std::vector<char> seen_col(static_cast<size_t>(s->n), 0), seen_art(static_cast<size_t>(s->m), 0);
    for (int t = 0; t < cnt && st == 0; ++t) {
      const int j = cols[t];
      if (j >= 0 && j < s->n) {
        const bool in = s->work_index[size_t(j)] >= 0;
        // An added column must be absent from the working problem and a dropped one present, so
        // equality of the two flags is the error in both directions.
        if (add == in) st = 1200;
        else if (seen_col[size_t(j)]++) st = 1222;
      } else if (add && j < 0 && -(int64_t(j) + 1) < s->m) {
        // An artificial column of a row: accepted when not already present.
        const int32_t i = -(j + 1);
        // Artificial columns are coded as negative numbers, -1 for row 0 and -4 for row 3. They
        // have no place in work_index, so their presence is found by scanning the working columns.
        // Only an add accepts them; in a drop they give 1200.
        bool present = false;
        for (int32_t k = 0; k < s->work_cols && !present; ++k) present = s->full_index[size_t(k)] == j;
        if (present) st = 1200;
        else if (seen_art[size_t(i)]++) st = 1222;
      } else {
        st = 1200;
      }
    }
    // The copy is made only after every entry has passed, so a rejected list leaves the sifting
    // run as it was.
    if (st == 0) copy.assign(cols, cols + cnt);
  }
  if (st == 0) {
    try {
      st = add ? siftcb_add_list(inner, s, copy.data(), cnt)
               : siftcb_drop_list(inner, s, copy.data(), cnt);
    } catch (const std::bad_alloc &) {
      st = 1001;
    }
  }
  return report(inner, st);
}

}  // namespace

extern "C" {

int ZLVsiftgetphase(ZLVCENVptr env, void *sift) { return value_query(env, sift, 0); }
int ZLVsiftgetnumrows(ZLVCENVptr env, void *sift) { return value_query(env, sift, 1); }
int ZLVsiftgetnumcols(ZLVCENVptr env, void *sift) { return value_query(env, sift, 2); }

int ZLVsiftgetobjval(ZLVCENVptr env, void *sift, double *objval) {
  ZLVENV *inner = nullptr;
  int st = entry(env, sift, &inner);
  if (st == 1002) return st;
  if (st == 0 && objval == nullptr) st = 1004;
  if (st == 0 && sift == nullptr) st = 1004;
  // A missing working problem is detected inside the called function, which returns 1217, so it
  // needs no check here.
  if (st == 0) st = siftcb_getobjval(inner, static_cast<SiftState *>(sift), objval);
  return report(inner, st);
}

int ZLVsiftgetdj(ZLVCENVptr env, void *sift, double *dj, int begin, int end) {
  return range_export(env, sift, dj, begin, end, "ZLVsiftgetdj", false, siftcb_getdj, true);
}
int ZLVsiftgetx(ZLVCENVptr env, void *sift, double *x, int begin, int end) {
  return range_export(env, sift, x, begin, end, "ZLVsiftgetx", false, siftcb_getx, true);
}
int ZLVsiftgetpi(ZLVCENVptr env, void *sift, double *pi, int begin, int end) {
  return range_export(env, sift, pi, begin, end, "ZLVsiftgetpi", true, getpi_body, false);
}
int ZLVsiftgetslack(ZLVCENVptr env, void *sift, double *slack, int begin, int end) {
  return range_export(env, sift, slack, begin, end, "ZLVsiftgetslack", true, getslack_body, false);
}

int ZLVsiftdelcols(ZLVCENVptr env, void *sift, const int *cols, int cnt) {
  return column_export(env, sift, cols, cnt, false);
}
int ZLVsiftaddcols(ZLVCENVptr env, void *sift, const int *cols, int cnt) {
  return column_export(env, sift, cols, cnt, true);
}

int ZLVsiftsetmethod(ZLVCENVptr env, void *sift, int method) {
  ZLVENV *inner = nullptr;
  int st = entry(env, sift, &inner);
  if (st == 1002) return st;
  if (st == 0 && sift == nullptr) st = 1004;
  // The new method is only recorded in the state. If the built-in selection runs afterwards, it
  // stores its own choice over this one.
  if (st == 0) siftcb_store_method(inner, static_cast<SiftState *>(sift), method);
  return report(inner, st);
}

}  // extern "C"
