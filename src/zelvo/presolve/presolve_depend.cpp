// Linear dependency among the equality rows, found by the factorisation on a
// small work problem after the rows a column singles out are peeled off;
// and the relaxed bounds of a problem: the bounds its rows already imply
// replaced by infinity.
#include <cstdio>
#include <cstring>

#include "zelvo/env/env.h"
#include "zelvo/env/limits.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/lu/faclink.h"
#include "zelvo/model/load.h"
#include "zelvo/presolve/presolve_lp.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/presolve/prework.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/runtime/zlvutility.h"

namespace {

// A bound of this magnitude or more counts as infinite in the tests below, so a column with upper
// bound 1e20 has none to relax.
constexpr double kInf = 1e20;

using prework::clock_of;

using prework::alloc_n;

}  // namespace

// Results come in two numberings. row_map gives each original row its dense index among the rows
// left after peeling, or -1, while flags and residuals are indexed by that dense index and are set
// only once the work problem has loaded. A caller must therefore see status 0 and a positive
// *count before it reads them.
int presolve_find_dependent_rows(ZLVENV *env, int32_t nrows, int32_t orig_ncols, int32_t ncols,
                                 int32_t kind, const int64_t *row_start, const int64_t *row_end,
                                 const int32_t *row_colidx, const int32_t *row_count,
                                 const int32_t *col_count, const int64_t *col_start,
                                 const int32_t *col_rowidx, const int64_t *col_end,
                                 const double *col_value, const double *rhs, const char *sense,
                                 int32_t *count, int32_t *flags, int32_t *row_map,
                                 double *residuals) {
  Allocator *a = env->allocator;
  DetClock *clock = clock_of(env);
  *count = 0;
  int32_t *in = alloc_n<int32_t>(a, nrows);        // row still a candidate
  int32_t *ccount = alloc_n<int32_t>(a, ncols);    // candidate entries per column
  int32_t *stack = alloc_n<int32_t>(a, nrows);
  if (in == nullptr || ccount == nullptr || stack == nullptr) {
    zlvsys_free(a, &in);
    zlvsys_free(a, &ccount);
    zlvsys_free(a, &stack);
    return 1001;
  }
  uint64_t work = 0;
  for (int32_t i = 0; i < nrows; ++i) {
    // Other senses and rows with a negative count never become candidates; an equality row with
    // count 0 does, and no column can peel it.
    in[i] = row_count[i] >= 0 && sense[i] == 'E';
    row_map[i] = -1;
  }
  for (int32_t j = 0; j < ncols; ++j) {
    ccount[j] = 0;
    if (col_count[j] < 0) continue;
    for (int64_t k = col_start[j]; k < col_end[j]; ++k)
      if (in[col_rowidx[k]]) ++ccount[j];
    work += 2 * uint64_t(col_end[j] - col_start[j]);
  }
  // A column with one candidate entry makes its row independent of the
  // others; peeling that row may single out further columns.
  int32_t top = 0;
  // The mark is cleared before the push, so a row enters the stack at most once and nrows slots
  // are enough. If the last row of column j is already waiting on the stack, nothing is found and
  // nothing is pushed.
  auto release_row_of = [&](int32_t j) {
    for (int64_t k = col_start[j]; k < col_end[j]; ++k) {
      const int32_t i = col_rowidx[k];
      if (in[i] == 1) {
        in[i] = 0;
        stack[top++] = i;
        return;
      }
    }
  };
  for (int32_t j = 0; j < ncols; ++j)
    if (col_count[j] >= 0 && ccount[j] == 1) release_row_of(j);
  // Counts fall when a row is popped, not when it is released, so they are exact again only once
  // the stack is empty. Example: row 0 holds x and y, rows 1 and 2 hold y and z. Column x releases
  // row 0, y falls from 3 to 2, and rows 1 and 2 remain with two columns and four entries.
  while (top > 0) {
    const int32_t i = stack[--top];
    for (int64_t k = row_start[i]; k < row_end[i]; ++k) {
      const int32_t j = row_colidx[k];
      if (col_count[j] < 0 || ccount[j] <= 0) continue;
      if (--ccount[j] == 1) release_row_of(j);
    }
    work += 3 * uint64_t(row_end[i] - row_start[i]);
  }
  int32_t m = 0;
  int64_t nz = 0;
  int32_t n = 0;
  for (int32_t i = 0; i < nrows; ++i)
    if (in[i]) row_map[i] = m++;
  // A column whose count fell to 1 has released its row, so a column counted here still has at
  // least two entries. nz sizes ind and val exactly.
  for (int32_t j = 0; j < ncols; ++j)
    if (col_count[j] >= 0 && ccount[j] > 0) {
      ++n;
      nz += ccount[j];
    }
  int status = 0;
  // With no rows or no entries left, *count stays 0 and flags and residuals are not written,
  // though row_map may hold indices of equality rows without entries.
  if (m > 0 && nz > 0) {
    char *name = alloc_n<char>(a, 16);
    double *obj = alloc_n<double>(a, n), *lb = alloc_n<double>(a, n), *ub = alloc_n<double>(a, n);
    double *wrhs = alloc_n<double>(a, m), *val = alloc_n<double>(a, nz);
    char *wsense = alloc_n<char>(a, m);
    int64_t *beg = alloc_n<int64_t>(a, int64_t(n) + 1);
    int32_t *cnt = alloc_n<int32_t>(a, n), *ind = alloc_n<int32_t>(a, nz);
    ZLVLP *work_lp = nullptr;
    if (name == nullptr || obj == nullptr || lb == nullptr || ub == nullptr || wrhs == nullptr ||
        val == nullptr || wsense == nullptr || beg == nullptr || cnt == nullptr || ind == nullptr) {
      status = 1001;
    } else {
      std::memcpy(name, "DEPCHECKLP", 11);
      for (int32_t i = 0; i < nrows; ++i)
        if (row_map[i] >= 0) {
          wrhs[row_map[i]] = rhs[i];
          wsense[row_map[i]] = 'E';
        }
      int32_t c = 0;
      int64_t at = 0;
      for (int32_t j = 0; j < ncols; ++j) {
        if (col_count[j] < 0 || ccount[j] <= 0) continue;
        // Dependency is a matter of the matrix and right-hand sides alone, so the real objective
        // and bounds are not copied.
        obj[c] = 0.0;
        lb[c] = 0.0;
        ub[c] = kInf;
        beg[c] = at;
        for (int64_t k = col_start[j]; k < col_end[j]; ++k) {
          // Peeled rows and rows that were never candidates map to -1, and their entries are left
          // out.
          const int32_t r = row_map[col_rowidx[k]];
          if (r < 0) continue;
          ind[at] = r;
          val[at++] = col_value[k];
        }
        cnt[c] = int32_t(at - beg[c]);
        ++c;
      }
      beg[n] = at;
      work += 3 * uint64_t(at) + uint64_t(n) + uint64_t(m);
      work_lp = load_problem_from_arrays(env, &status, &name, n, m, 1, &obj, &wrhs, &wsense, &beg,
                                         &cnt, &ind, &val, &lb, &ub, nullptr, nullptr, nullptr, n,
                                         m, nz, nullptr);
    }
    // The loader received the addresses of these pointers; whatever they hold afterwards is freed
    // here, whether or not the load succeeded.
    zlvsys_free(a, &name);
    zlvsys_free(a, &obj);
    zlvsys_free(a, &lb);
    zlvsys_free(a, &ub);
    zlvsys_free(a, &wrhs);
    zlvsys_free(a, &val);
    zlvsys_free(a, &wsense);
    zlvsys_free(a, &beg);
    zlvsys_free(a, &cnt);
    zlvsys_free(a, &ind);
    detclock_charge(clock, work);
    work = 0;
    if (status == 0 && work_lp != nullptr) {
      for (int32_t r = 0; r < m; ++r) {
        flags[r] = 0;
        residuals[r] = 0.0;
      }
      if (kind == 6) {
        status = factor_find_dependent_rows(env, work_lp, count, flags, residuals, 1e-8);
      } else {
        uint64_t limit = kDetUnlimited;
        // Only the setting -1 gets a computed limit; other values leave the search unlimited.
        if (zlvparams_int_or(env, ZLV_PARAM_DEPIND, -1) == -1) {
          const uint64_t T = clock->count;
          int64_t live = 0;
          for (int32_t i = 0; i < nrows; ++i) live += row_count[i] > 0 ? row_count[i] : 0;
          const uint64_t size =
              uint64_t(live) + uint64_t(nrows > orig_ncols ? nrows : orig_ncols);
          uint64_t add = 50000 * size;
          // The allowance is the larger of 50000 per unit of size and ten times the work so far.
          // With 300 live entries, 100 rows and 200 original columns, size is 500 and the
          // allowance 25,000,000; a clock at 4,000,000 raises it to 40,000,000, for a limit of
          // 44,000,000.
          if (add < 10 * T) add = 10 * T;
          // A sum that wraps around would give a tiny limit, so it becomes unlimited instead.
          limit = T + add < T ? kDetUnlimited : T + add;
        }
        status = factor_find_dependent_rows_limited(env, work_lp, count, flags, residuals, limit,
                                                    1e-8);
        // Running out of work is not an error: the zero count makes the caller ignore any flags
        // set so far, and presolve goes on with all rows kept.
        if (callback_is_dettime_status(status)) {
          message_printf(env, env_results_channel(env),
                         "Linear dependency checker was stopped due to maximum work limit.\n");
          *count = 0;
          status = 0;
        }
      }
    }
    if (work_lp != nullptr) load_freeprob(env, &work_lp);
  }
  zlvsys_free(a, &in);
  zlvsys_free(a, &ccount);
  zlvsys_free(a, &stack);
  detclock_charge(clock, work);
  return status;
}

int presolve_dependent_rows(ZLVENV *env, ZLVLP *lp, int long_only) {
  PresolveState *ps = lp->presolve;
  // A named local, so the scope lasts until return and covers the row removals below.
  const PresolveRemovalScope removal_scope(ps, PRESOLVE_RM_DEPENDENT_ROW);
  Allocator *a = env->allocator;
  const int32_t m = ps->nrows;
  int32_t *flags = alloc_n<int32_t>(a, m), *map = alloc_n<int32_t>(a, m);
  double *res = alloc_n<double>(a, m);
  if (flags == nullptr || map == nullptr || res == nullptr) {
    zlvsys_free(a, &flags);
    zlvsys_free(a, &map);
    zlvsys_free(a, &res);
    return 1001;
  }
  // The problem data keeps no kind code of its own, so the finder with
  // the work limit is used.
  const int32_t kind = 0;
  int32_t found = 0;
  int status = presolve_find_dependent_rows(
      env, m, ps->orig_ncols, ps->ncols, kind, ps->row_start, ps->row_end, ps->row_colidx,
      ps->row_count, ps->col_count0, ps->col_start, ps->col_rowidx, ps->col_end, ps->col_value,
      ps->rhs, ps->sense, &found, flags, map, res);
  // Without this test the loop could read flags that the finder never filled.
  if (status == 0 && found > 0) {
    DetClock *clock = clock_of(env);
    int64_t live = 0;
    bool long_row = false;
    for (int32_t i = 0; i < m; ++i)
      if (ps->row_count[i] > 0) {
        live += ps->row_count[i];
        long_row = long_row || ps->row_count[i] >= 30;
      }
    // The restriction to long rows holds only if some row has at least 30 entries; otherwise any
    // dependent row may go.
    if (kind == 6 || !long_row) long_only = 0;
    // Three times the average row length, at most 10. With 400 entries in 200 rows D is 6, so
    // under long_only a row needs at least 7 entries to be dropped.
    double D = m > 0 ? 3.0 * double(live) / double(m) : 0.0;
    if (D > 10) D = 10;
    const int32_t own = lp->lpdata->rows;
    for (int32_t i = 0; i < m && status == 0; ++i) {
      const int32_t r = map[i];
      if (r < 0 || flags[r] == 0 || ps->row_count[i] < 0) continue;
      const double e = res[r] < 0 ? -res[r] : res[r];
      // The residual decides in three bands. With a tolerance of 1e-6, above 1e-4 the problem is
      // infeasible, below 1e-6 the row is redundant and may be dropped, and in between it stays.
      if (e > 100 * ps->feas_tol) {
        if (zlvparams_int_or(env, 1043, 1) != 0 && ps->origin == 0 && i < own) {
          char buf[32];
          // Without a stored name the row is called by its one-based index, so i = 4 prints as c5.
          const char *name =
              lp->lpdata->rownames != nullptr && ps->row_names != nullptr && ps->row_names[i] != nullptr
                  ? ps->row_names[i]
                  : (std::snprintf(buf, sizeof buf, "c%lld", (long long)i + 1), buf);
          message_printf(env, env_results_channel(env),
                         "Row '%.255s' is dependent and infeasible.\n", name);
        }
        status = 1117;
        break;
      }
      if (e < ps->feas_tol && (!long_only || double(ps->row_count[i]) > D))
        status = presolve_drop_vector(env, ps, ps->row_start, ps->row_end, ps->row_colidx,
                                      ps->row_count, ps->col_count0, i, 1, 1);
    }
    detclock_charge(clock, uint64_t(m));
  }
  zlvsys_free(a, &flags);
  zlvsys_free(a, &map);
  zlvsys_free(a, &res);
  return status;
}

int presolve_relaxed_bounds(ZLVENV *env, ZLVLP *lp) {
  Allocator *a = env->allocator;
  DetClock *clock = clock_of(env);
  LpData *d = lp->lpdata;
  // The working columns: range columns too, whose contributions the row
  // activities hold; their bounds stay unless a row implies them.
  const int32_t m = d->rows, n = d->wcols > d->cols ? d->wcols : d->cols;
  // The new arrays have room for the full column capacity; entries from n on are set free.
  const int32_t cap = d->colcap > n ? d->colcap : n;
  double *rl = alloc_n<double>(a, cap), *ru = alloc_n<double>(a, cap);
  double *amin = alloc_n<double>(a, m), *amax = alloc_n<double>(a, m);
  int32_t *imin = alloc_n<int32_t>(a, m), *imax = alloc_n<int32_t>(a, m);
  int32_t *order = alloc_n<int32_t>(a, n);
  int32_t maxcnt = 0;
  for (int32_t j = 0; j < n; ++j) maxcnt = d->matcnt[j] > maxcnt ? d->matcnt[j] : maxcnt;
  int32_t *bucket = alloc_n<int32_t>(a, int64_t(maxcnt) + 2);
  // rl and ru are left out because on success they pass to the LP data.
  auto release = [&]() {
    zlvsys_free(a, &amin);
    zlvsys_free(a, &amax);
    zlvsys_free(a, &imin);
    zlvsys_free(a, &imax);
    zlvsys_free(a, &order);
    zlvsys_free(a, &bucket);
  };
  if (rl == nullptr || ru == nullptr || amin == nullptr || amax == nullptr || imin == nullptr ||
      imax == nullptr || order == nullptr || bucket == nullptr) {
    zlvsys_free(a, &rl);
    zlvsys_free(a, &ru);
    release();
    return 1001;
  }
  preutil_problem_activities(lp, d->lb, d->ub, amax, amin, imax, imin, clock);
  for (int32_t j = 0; j < cap; ++j) {
    rl[j] = j < n ? d->lb[j] : -kInf;
    ru[j] = j < n ? d->ub[j] : kInf;
  }
  // Counting sort by column length, shortest first and ties in index order. Lengths 2, 1, 2 give
  // start positions 0 for length 1 and 1 for length 2, hence the order 1, 0, 2. The order matters,
  // since each dropped bound makes later ones harder to imply.
  for (int32_t c = 0; c <= maxcnt + 1; ++c) bucket[c] = 0;
  for (int32_t j = 0; j < n; ++j) ++bucket[d->matcnt[j] + 1];
  for (int32_t c = 1; c <= maxcnt + 1; ++c) bucket[c] += bucket[c - 1];
  for (int32_t j = 0; j < n; ++j) order[bucket[d->matcnt[j]]++] = j;
  uint64_t work = 3 * uint64_t(n);
  for (int32_t t = 0; t < n; ++t) {
    const int32_t j = order[t];
    const double l = d->lb[j], u = d->ub[j];
    const int64_t b = d->matbeg[j], e = b + d->matcnt[j];
    work += 8 + 8 * uint64_t(e - b);
    // Counts of the rows of j grow when one of its bounds goes: the
    // maximum's for a > 0 and an upper bound, and so on.
    auto drop = [&](bool upper) {
      for (int64_t k = b; k < e; ++k) {
        const int32_t i = d->matind[k];
        const bool pos = d->matval[k] > 0;
        // Only the infinity counts change; amin and amax keep the old finite term. That is sound
        // because the tests accept a count of 1 only when the column's own original bound is
        // infinite, and a dropped bound in the same row would then make the count 2.
        if (pos == upper) ++imax[i]; else ++imin[i];
      }
      work += 3 * uint64_t(e - b);
    };
    if (u < kInf) {
      bool implied = false;
      for (int64_t k = b; k < e && !implied; ++k) {
        const int32_t i = d->matind[k];
        const double av = d->matval[k];
        const char s = d->sense[i];
        if ((s == 'L' || s == 'E') && imin[i] <= 1 && av > 1e-10) {
          // amin includes av * l, so adding l back removes the column's own share. For 2x + y <=
          // 10 with x >= 1 and y >= 0, amin is 2, V is 4 and x <= 5 follows, which makes an upper
          // bound of 6 redundant. If the only infinite term is the column's own, amin already
          // lacks it and V stands alone.
          const double V = (d->rhs[i] - amin[i]) / av;
          implied = (imin[i] == 0 && V + l - 1e-8 < u) || (imin[i] == 1 && l <= -kInf && V - 1e-8 < u);
        }
        if (!implied && (s == 'E' || s == 'G') && imax[i] <= 1 && av < -1e-10) {
          // The mirror case: -x + y >= -4 with x >= 0 and y <= 1 has amax 1, so V is 5 and x <= 5.
          const double V = (d->rhs[i] - amax[i]) / av;
          implied = (imax[i] == 0 && V + l - 1e-8 < u) || (imax[i] == 1 && l <= -kInf && V - 1e-8 < u);
        }
      }
      if (implied) {
        ru[j] = kInf;
        drop(true);
      }
    }
    // l and u are still the original bounds. If the upper bound was just dropped, the raised
    // counts stop a row that relied on it from implying the lower one, so the two cannot justify
    // each other.
    if (l > -kInf) {
      bool implied = false;
      for (int64_t k = b; k < e && !implied; ++k) {
        const int32_t i = d->matind[k];
        const double av = d->matval[k];
        const char s = d->sense[i];
        if ((s == 'L' || s == 'E') && imin[i] <= 1 && av < -1e-10) {
          // Here the column's share of amin comes from its upper bound. For -x + y <= -2 with x <=
          // 10 and y >= 0, amin is -10, V is -8, and adding 10 gives x >= 2.
          const double V = (d->rhs[i] - amin[i]) / av;
          implied = (imin[i] == 0 && V + u + 1e-8 > l) || (imin[i] == 1 && u >= kInf && V + 1e-8 > l);
        }
        if (!implied && (s == 'E' || s == 'G') && imax[i] <= 1 && av > 1e-10) {
          const double V = (d->rhs[i] - amax[i]) / av;
          implied = (imax[i] == 0 && V + u + 1e-8 > l) || (imax[i] == 1 && u >= kInf && V + 1e-8 > l);
        }
      }
      if (implied) {
        rl[j] = -kInf;
        drop(false);
      }
    }
  }
  release();
  detclock_charge(clock, work);
  // The pair held before is replaced, not leaked.
  zlvsys_free(a, &d->lb2);
  // The old pair is freed only now, so a failed allocation above leaves it in place. lb and ub
  // themselves are never changed.
  zlvsys_free(a, &d->ub2);
  d->lb2 = rl;
  d->ub2 = ru;
  return 0;
}
