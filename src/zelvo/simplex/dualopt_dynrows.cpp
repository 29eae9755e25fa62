// Dynamic rows of the dual simplex: on LPs with many more rows than
// columns, rows whose logical is basic and comfortably inside its bounds
// are kept out of the working LP (through the disable record) at
// refactorisation time, and rows that are out and become violated come
// back, by score, when the pricing runs short of leaving rows and at
// regular checks after basis updates. Every row is back before the solve
// ends.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/solution.h"
#include "zelvo/model/sparse.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/sort.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/simplex/disable.h"
#include "zelvo/simplex/dualopt.h"
#include "zelvo/simplex/dualopt_core.h"
#include "zelvo/simplex/price.h"
#include "zelvo/simplex/price_core.h"
#include "zelvo/simplex/siftprice.h"

using namespace pricecore;
using namespace dualcore;

struct SiftPricing {
  int32_t state;          // 4 created, 3 idle with every row in, 1 running
  int32_t busy;           // 1 putting rows back, -1 taking rows out
  int32_t phase;          // dual phase at the last check
  int32_t last_size;      // rows of the last activation
  int64_t last_iter;      // iteration of the last activation (-2100000000 none)
  int32_t m;
  int32_t *row_state;     // [m] 1 in, -1 out, 0 kept out by the LP's own list
  int32_t *positions;     // [m] scratch list of basis positions
  double *score;          // [m]
  int32_t own_disabled;
  int32_t out_count;
  int32_t in_count;
  int32_t *row_size;      // [m] structural entries of the row
  int64_t *stamp;         // [m] -1 while violated, else the iteration it became satisfied
  double *smooth;         // [m] smoothed negated slack
  double *activity;       // [m] row activity buffer
  int32_t last_violated;
  int64_t last_check;
  int32_t threshold;      // T
  int32_t target;
  int32_t maximum;
  int32_t step;
  int64_t acting_checks;
  int64_t passes;
  int64_t pass_iter;
  int32_t stat_in, stat_violated, stat_satisfied;
  int32_t act_in, act_violated, act_satisfied;
  int32_t growth;
  int32_t suspended;      // every row put back for a superbasic push
};

namespace {

constexpr double kInf = 1e20;

SiftPricing *record(const ZLVLP *lp) { return lp != nullptr && lp->dual != nullptr ? lp->dual->dynrows : nullptr; }

// Row of a slack or range column, -1 for any other column.
int32_t logical_row(const ZLVLP *lp, int32_t j) {
  const LpData *d = lp->lpdata;
  if (j >= d->wcols && j < d->icols) return d->slack_rows[j - d->wcols];
  if (j >= d->cols && j < d->wcols) {
    SparseVec col;
    sparse_get_column(const_cast<ZLVLP *>(lp), j, &col);
    return col.count > 0 ? col.indices[0] : -1;
  }
  return -1;
}

double slack_distance(double x, double l, double u) {
  if (u >= kInf) return x - l;
  if (l <= -kInf) return u - x;
  return std::min(x - l, u - x);
}

double phase_tol(const ZLVLP *lp) {
  const DualSimplexWork *w = lp->dual;
  return w->phase == 1 ? w->tol_phase1 : w->tol_primal;
}

// Row statistics: activities of the rows out, smoothed violations, stamps
// and the three counts.
void statistics(ZLVENV *env, ZLVLP *lp, SiftPricing *r) {
  SolutionRecord *s = lp->solution;
  disable_row_activities(env, lp, r->activity);
  const int64_t it = iterations(lp);
  const int64_t d = it - r->pass_iter;
  const double w = r->passes == 0 ? 1.0 : (d > 0 ? double(d) / double(d + 100) : 0.0);
  const double t = phase_tol(lp);
  const int32_t *head = solution_head(s);
  const double *xb = solution_basicval(s);
  const double *lo = basic_lower(s), *up = basic_upper(s);
  int32_t vin = 0, viol = 0, sat = 0;
  for (int32_t p = 0; p < r->m; ++p) {
    const int32_t row = logical_row(lp, head[p]);
    if (row < 0 || r->row_state[row] == 0) continue;
    const double x = r->row_state[row] == -1 ? r->activity[row] : xb[p];
    const double sd = slack_distance(x, lo[p], up[p]);
    r->smooth[row] = r->smooth[row] * (1.0 - w) - sd * w;
    if (sd < -t) {
      r->stamp[row] = -1;
      ++viol;
      if (r->row_state[row] == 1) ++vin;
    } else {
      if (r->stamp[row] == -1) r->stamp[row] = it;
      if (sd > t) ++sat;
    }
  }
  r->stat_in = vin;
  r->stat_violated = viol;
  r->stat_satisfied = sat;
  r->passes += 1;
  r->pass_iter = it;
  detclock_charge(clock_of(env), 4 * uint64_t(r->m));
}

// Partial quicksort over the candidate lists: the k entries with the
// smallest scores end in front (ties by position, so that the choice is
// deterministic), in no particular order.
void select_smallest(double *score, int32_t *pos, int32_t n, int32_t k) {
  auto less = [&](int32_t a, int32_t b) {
    return score[a] < score[b] || (!(score[b] < score[a]) && pos[a] < pos[b]);
  };
  auto swap = [&](int32_t a, int32_t b) {
    std::swap(score[a], score[b]);
    std::swap(pos[a], pos[b]);
  };
  int32_t lo = 0, hi = n - 1;
  while (lo < hi) {
    // Median of three as the pivot, kept at hi during the partition.
    const int32_t mid = lo + (hi - lo) / 2;
    if (less(mid, lo)) swap(mid, lo);
    if (less(hi, lo)) swap(hi, lo);
    if (less(mid, hi)) swap(mid, hi);
    int32_t store = lo;
    for (int32_t i = lo; i < hi; ++i)
      if (less(i, hi)) swap(i, store++);
    swap(store, hi);
    if (store == k) return;
    if (store < k)
      lo = store + 1;
    else
      hi = store - 1;
  }
}

// Brings back up to limit violated rows, smallest score first. *found
// gets the number of candidates.
int activate(ZLVENV *env, ZLVLP *lp, SiftPricing *r, int32_t limit, int32_t *added, int32_t *found) {
  SolutionRecord *s = lp->solution;
  const int32_t *head = solution_head(s);
  const double *lo = basic_lower(s), *up = basic_upper(s);
  const double t = phase_tol(lp);
  int32_t n = 0;
  for (int32_t p = 0; p < r->m; ++p) {
    const int32_t row = logical_row(lp, head[p]);
    if (row < 0 || r->row_state[row] != -1) continue;
    const double a = r->activity[row];
    double D = a - lo[p];
    if (!(D < -t)) D = up[p] - a;
    if (!(D < -t)) continue;
    const double G = r->smooth[row], E = double(r->row_size[row]);
    double F = 1e75;
    if (r->row_size[row] > 0) F = G > 0.0 ? (G + 1.0) * D / E : D / (1.0 - G) / E;
    r->positions[n] = p;
    r->score[n] = F;
    ++n;
  }
  *found = n;
  *added = 0;
  if (n == 0 || limit <= 0) return 0;
  const int32_t k = std::min(n, limit);
  if (n > k) {
    // The k smallest scores first, then in position order.
    select_smallest(r->score, r->positions, n, k);
    sort_int_asc(k, r->positions, clock_of(env));
  }
  for (int32_t i = 0; i < k; ++i) r->row_state[logical_row(lp, head[r->positions[i]])] = 1;
  r->out_count -= k;
  r->in_count += k;
  r->busy = 1;
  const int st = disable_enable_rows_at_positions(env, lp, k, r->positions, r->activity);
  r->busy = 0;
  r->last_size = k;
  r->last_iter = iterations(lp);
  *added = k;
  detclock_charge(clock_of(env), 3 * uint64_t(r->m));
  return st;
}

// Every row that is out comes back; the number that was out.
int restore_all(ZLVENV *env, ZLVLP *lp, SiftPricing *r, int *status) {
  *status = 0;
  const int32_t *head = solution_head(lp->solution);
  int32_t n = 0;
  for (int32_t p = 0; p < r->m; ++p) {
    const int32_t row = logical_row(lp, head[p]);
    if (row >= 0 && r->row_state[row] == -1) {
      r->positions[n++] = p;
      r->row_state[row] = 1;
    }
  }
  const int32_t was_out = r->out_count;
  r->in_count += n;
  r->out_count -= n;
  if (n > 0) {
    disable_row_activities(env, lp, r->activity);
    r->busy = 1;
    *status = disable_enable_rows_at_positions(env, lp, n, r->positions, r->activity);
    r->busy = 0;
  }
  r->state = 3;
  r->last_iter = -2100000000;
  return was_out;
}

// Takes out up to n rows of the listed positions (in position order),
// largest key (the row's smoothed violation, by position) first when not
// all of them go; equal keys keep position order. k1 and k2 are scratch of
// count entries.
int take_out(ZLVENV *env, ZLVLP *lp, SiftPricing *r, int32_t *list, int32_t count, int32_t n, const double *key,
             double *k1, double *k2) {
  if (n <= 0) return 0;
  const int32_t *head = solution_head(lp->solution);
  if (n < count) {
    for (int32_t i = 0; i < count; ++i) {
      k1[i] = -key[list[i]];
      k2[i] = double(list[i]);
    }
    sort_dblpair_int_asc(count, k1, k2, list, clock_of(env));
    sort_int_asc(n, list, clock_of(env));
  }
  r->busy = -1;
  const int st = disable_rows_at_positions(env, lp, n, list);
  r->busy = 0;
  if (st != 0) return st;
  for (int32_t i = 0; i < n; ++i) r->row_state[logical_row(lp, head[list[i]])] = -1;
  r->out_count += n;
  r->in_count -= n;
  return 0;
}

void free_record(ZLVENV *env, ZLVLP *lp) {
  if (lp == nullptr || lp->dual == nullptr || lp->dual->dynrows == nullptr) return;
  zlvsys_free(alloc_of(env), &lp->dual->dynrows);
}

}  // namespace

int32_t siftprice_mode(const ZLVLP *lp) {
  const SiftPricing *r = record(lp);
  return r != nullptr ? r->state : 0;
}

int32_t siftprice_rows_out(const ZLVLP *lp) {
  const SiftPricing *r = lp != nullptr && lp->dual != nullptr ? lp->dual->dynrows : nullptr;
  return r != nullptr ? r->out_count : 0;
}

void dualopt_dynrows_free(ZLVENV *env, ZLVLP *lp) {
  SiftPricing *r = record(lp);
  if (r == nullptr) return;
  // Rows still out leave the disable list first, so that no later
  // activation of the record hides them again.
  siftprice_finish(env, lp);
  free_record(env, lp);
}

namespace {

void select_rows(ZLVENV *env, ZLVLP *lp, SiftPricing *r);

// The parameter's choice: off, on, or by the LP's shape.
bool scheme_wanted(ZLVENV *env, const ZLVLP *lp) {
  const int32_t m = lp->lpdata->rows, n = lp->lpdata->cols;
  const int32_t mode = zlvparams_int_or(env, ZLV_PARAM_DYNAMICROWS, -1);
  if (mode == 0) return false;
  return !(mode == -1 && (m < 256 || 2 * int64_t(n) >= int64_t(m)));
}

}  // namespace

int siftprice_setup(ZLVENV *env, ZLVLP *lp) {
  if (lp == nullptr || lp->dual == nullptr || lp->lpdata == nullptr || lp->solution == nullptr) return 1009;
  const LpData *d = lp->lpdata;
  const int32_t m = d->rows;
  if (!scheme_wanted(env, lp)) return 0;
  if (zlvparams_int_or(env, ZLV_PARAM_ADVIND, 1) != 0 &&
      (ouris_has_basis(lp) || ouris_has_basis_arrays(lp) || ouris_has_basis_values(lp)))
    return 0;
  DualSimplexWork *w = lp->dual;
  SiftPricing *r = w->dynrows;
  if (r != nullptr && r->m != m) {
    dualopt_dynrows_free(env, lp);
    r = nullptr;
  }
  if (r == nullptr) {
    const size_t head = (sizeof(SiftPricing) + 15) & ~size_t(15);
    const size_t ints = (sizeof(int32_t) * size_t(m) + 15) & ~size_t(15);
    const size_t dbls = (sizeof(double) * size_t(m) + 15) & ~size_t(15);
    // One block: the header, three int32 rows, three double rows and the
    // stamps, each rounded to 16 bytes.
    uint64_t bytes = 0;
    if (!zlvsys_size_sum(&bytes, 8, sizeof(SiftPricing), 1, sizeof(int32_t), m, sizeof(int32_t), m,
                         sizeof(int32_t), m, sizeof(double), m, sizeof(double), m, sizeof(double), m,
                         sizeof(int64_t), m))
      return 1001;
    char *block = static_cast<char *>(zlvsys_calloc(alloc_of(env), 1, bytes));
    if (block == nullptr) return 1001;
    r = reinterpret_cast<SiftPricing *>(block);
    char *at = block + head;
    r->row_state = reinterpret_cast<int32_t *>(at), at += ints;
    r->positions = reinterpret_cast<int32_t *>(at), at += ints;
    r->row_size = reinterpret_cast<int32_t *>(at), at += ints;
    r->score = reinterpret_cast<double *>(at), at += dbls;
    r->smooth = reinterpret_cast<double *>(at), at += dbls;
    r->activity = reinterpret_cast<double *>(at), at += dbls;
    r->stamp = reinterpret_cast<int64_t *>(at);
    r->m = m;
    r->state = 4;
    w->dynrows = r;
  }
  if (r->state == 4) {
    const int st = disable_build(env, lp);
    if (st != 0) {
      free_record(env, lp);
      return st;
    }
    r->state = 3;
  }
  select_rows(env, lp, r);
  if (zlvparams_int_or(env, ZLV_PARAM_DPRIIND, 0) == 0) w->pricing = 5;
  return 0;
}

int dynrows_suspend(ZLVENV *env, ZLVLP *lp) {
  SiftPricing *r = record(lp);
  if (r == nullptr || r->state != 1) return 0;
  int st = 0;
  restore_all(env, lp, r, &st);
  r->suspended = 1;
  return st;
}

int dynrows_resume(ZLVENV *env, ZLVLP *lp) {
  SiftPricing *r = record(lp);
  if (r == nullptr || r->suspended == 0) return 0;
  r->suspended = 0;
  if (r->state != 3 || !scheme_wanted(env, lp)) return 0;
  select_rows(env, lp, r);
  return 0;
}

namespace {

// Every row in the LP under the scheme, the sizes counted and the limits of
// the subset set; the rows leave at the next refactorisation.
void select_rows(ZLVENV *env, ZLVLP *lp, SiftPricing *r) {
  const LpData *d = lp->lpdata;
  const int32_t m = d->rows, n = d->cols;
  r->passes = 0;
  r->pass_iter = 0;
  r->busy = 0;
  r->suspended = 0;
  for (int32_t i = 0; i < m; ++i) r->row_state[i] = 1;
  int32_t own = 0;
  const int32_t *list = disable_get_list(lp, &own);
  for (int32_t k = 0; k < own; ++k)
    if (list[k] >= 0 && list[k] < m) r->row_state[list[k]] = 0;
  r->own_disabled = own;
  std::memset(r->row_size, 0, sizeof(int32_t) * size_t(m));
  for (int32_t j = 0; j < n; ++j)
    for (int64_t e = d->matbeg[j]; e < d->matbeg[j] + d->matcnt[j]; ++e) r->row_size[d->matind[e]] += 1;
  r->state = 1;
  for (int32_t i = 0; i < m; ++i) {
    r->smooth[i] = 0.0;
    r->stamp[i] = -1;
  }
  r->target = std::max(128, n + 1);
  r->maximum = std::max(256, 2 * n + 2);
  r->step = r->target / 16;
  r->threshold = std::max(16, n / 8);
  r->last_iter = -2100000000;
  r->last_check = iterations(lp);
  r->last_violated = 0;
  r->phase = lp->dual->phase;
  r->growth = 0;
  r->out_count = 0;
  r->in_count = m - own;
  detclock_charge(clock_of(env), 3 * uint64_t(m) + uint64_t(d->cols));
}

}  // namespace

int siftprice_refactor_step(ZLVENV *env, ZLVLP *lp, int32_t *out) {
  SiftPricing *r = record(lp);
  int st = 0;
  if (r != nullptr && r->state == 1 && r->busy != 1 && lp->rowwise != nullptr &&
      price_rowcopy_is_single_block(lp->rowwise) && r->in_count > r->target) {
    SolutionRecord *s = lp->solution;
    const int32_t *head = solution_head(s);
    const double *xb = solution_basicval(s);
    const double *lo = basic_lower(s), *up = basic_upper(s);
    const double near = 100.0 * zlvparams_dbl_or(env, ZLV_PARAM_EPRHS, 1e-6);
    // Scratch: the comfortable and the nearly-binding positions, the
    // smoothed violation of each listed position's row as the sort key and
    // the two sort-key arrays of take_out.
    Allocator *a = alloc_of(env);
    uint64_t bytes = 0;
    char *block = nullptr;
    if (zlvsys_size_sum(&bytes, 5, sizeof(int32_t), r->m, sizeof(int32_t), r->m, sizeof(double), r->m,
                        sizeof(double), r->m, sizeof(double), r->m))
      block = static_cast<char *>(zlvsys_malloc(a, bytes));
    if (block == nullptr) {
      if (out != nullptr) *out = 0;
      return 1001;
    }
    const size_t ints = (sizeof(int32_t) * size_t(r->m) + 15) & ~size_t(15);
    const size_t dbls = (sizeof(double) * size_t(r->m) + 15) & ~size_t(15);
    int32_t *comfortable = reinterpret_cast<int32_t *>(block);
    int32_t *binding = reinterpret_cast<int32_t *>(block + ints);
    double *key = reinterpret_cast<double *>(block + 2 * ints);
    double *k1 = reinterpret_cast<double *>(block + 2 * ints + dbls);
    double *k2 = reinterpret_cast<double *>(block + 2 * ints + 2 * dbls);
    int32_t nc = 0, nb = 0;
    for (int32_t p = 0; p < r->m; ++p) {
      const int32_t row = logical_row(lp, head[p]);
      if (row < 0 || r->row_state[row] != 1) continue;
      key[p] = r->smooth[row];
      if (slack_distance(xb[p], lo[p], up[p]) < near)
        binding[nb++] = p;
      else
        comfortable[nc++] = p;
    }
    r->last_violated = nb;
    r->last_check = iterations(lp);
    const int32_t n = std::min<int32_t>(nc, r->in_count - r->target);
    st = take_out(env, lp, r, comfortable, nc, n, key, k1, k2);
    if (st == 0 && r->in_count > r->maximum) {
      const int32_t k = r->in_count - r->maximum;
      if (nb - r->threshold > 0)
        st = take_out(env, lp, r, binding, nb, std::min(k, nb - r->threshold), key, k1, k2);
    }
    zlvsys_free(a, &block);
    detclock_charge(clock_of(env), 4 * uint64_t(r->m));
  }
  if (out != nullptr) *out = 0;
  return st;
}

int siftprice_check(ZLVENV *env, ZLVLP *lp) {
  SiftPricing *r = record(lp);
  if (r == nullptr || r->state != 1 || r->busy != 0) return 0;
  SolutionRecord *s = lp->solution;
  const int32_t *head = solution_head(s);
  const double *xb = solution_basicval(s);
  const double *lo = basic_lower(s), *up = basic_upper(s);
  const double t = phase_tol(lp);
  int32_t n = 0;
  for (int32_t p = 0; p < r->m; ++p) {
    const int32_t row = logical_row(lp, head[p]);
    if (row >= 0 && r->row_state[row] == 1 && slack_distance(xb[p], lo[p], up[p]) < -t) ++n;
  }
  detclock_charge(clock_of(env), 2 * uint64_t(r->m));
  const int64_t it = iterations(lp);
  const int64_t d = it - r->last_check;
  // A check that does not act keeps the iteration of the last acting one:
  // recorded on every basis update, d would never reach 10 and no check
  // would act again.
  if (d < 10 || (n >= r->threshold && int64_t(r->last_violated) - d / 16 >= n)) {
    r->last_violated = n;
    return 0;
  }
  r->acting_checks += 1;
  statistics(env, lp, r);
  r->last_violated = r->stat_in;
  r->last_check = it;
  const int32_t v = r->stat_violated;
  if (v < r->target) r->target = std::max(16, r->target - ((r->target - v) / 8 + 1));
  int st = 0;
  if (v > 0 || lp->dual->phase != 2) {
    const int32_t k = r->stat_in < r->threshold ? std::min(r->threshold - r->stat_in, r->step) : r->step;
    int32_t added = 0, found = 0;
    st = activate(env, lp, r, k, &added, &found);
    r->last_violated += added;
  } else {
    restore_all(env, lp, r, &st);
  }
  if (st == 0) {
    r->act_in = r->stat_in;
    r->act_violated = r->stat_violated;
    r->act_satisfied = r->stat_satisfied;
  }
  r->phase = lp->dual->phase;
  return st;
}

int siftprice_before_pricing(ZLVENV *env, ZLVLP *lp) {
  SiftPricing *r = record(lp);
  if (r == nullptr) return 0;
  const int32_t phase = lp->dual->phase;
  int st = 0;
  if (phase < r->phase && r->state == 1) restore_all(env, lp, r, &st);
  if (st == 0 && phase != r->phase) {
    if (r->state == 1 && r->busy == 0) st = siftprice_check(env, lp);
    r->phase = phase;
  }
  return st;
}

int siftprice_add_rows(ZLVENV *env, ZLVLP *lp, int32_t *added, int32_t) {
  SiftPricing *r = record(lp);
  if (added != nullptr) *added = 0;
  if (r == nullptr || r->state != 1 || r->out_count == 0) return 0;
  r->acting_checks += 1;
  statistics(env, lp, r);
  const int32_t k = std::max(r->target - r->in_count, r->step);
  int32_t n = 0, found = 0;
  const int st = activate(env, lp, r, k, &n, &found);
  if (st != 0) return st;
  if (r->growth == 0) {
    r->growth = 1;
  } else if (found > k) {
    r->growth = 0;
    r->target = std::min(r->maximum, r->target + k / 2);
  }
  r->act_in = r->stat_in;
  r->act_violated = r->stat_violated;
  r->act_satisfied = r->stat_satisfied;
  if (added != nullptr) *added = n;
  return 0;
}

double siftprice_note_changes(ZLVENV *env, ZLVLP *lp, int32_t count, const int32_t *positions) {
  SiftPricing *r = record(lp);
  if (r == nullptr || lp->dual == nullptr) return 0.0;
  const double t = phase_tol(lp);
  SolutionRecord *s = lp->solution;
  const int32_t *head = solution_head(s);
  const double *xb = solution_basicval(s);
  const double *lo = basic_lower(s), *up = basic_upper(s);
  const int64_t it = iterations(lp);
  for (int32_t k = 0; k < count; ++k) {
    const int32_t p = positions[k];
    if (p < 0 || p >= r->m) continue;
    const int32_t row = logical_row(lp, head[p]);
    if (row < 0) continue;
    if (slack_distance(xb[p], lo[p], up[p]) < -t)
      r->stamp[row] = -1;
    else if (r->stamp[row] == -1)
      r->stamp[row] = it;
  }
  r->passes += 1;
  detclock_charge(clock_of(env), 3 * uint64_t(count > 0 ? count : 0));
  return t;
}

int siftprice_restore_rows(ZLVENV *env, ZLVLP *lp, int32_t *was_out) {
  if (was_out != nullptr) *was_out = 0;
  SiftPricing *r = record(lp);
  if (r == nullptr || r->out_count == 0) return 0;
  int st = 0;
  const int32_t n = restore_all(env, lp, r, &st);
  if (was_out != nullptr) *was_out = n;
  return st;
}

void siftprice_finish(ZLVENV *env, ZLVLP *lp) {
  SiftPricing *r = record(lp);
  if (r == nullptr) return;
  if (r->state == 1) {
    int st = 0;
    restore_all(env, lp, r, &st);
  }
  if (r->state != 4) {
    disable_release(env, lp);
    r->state = 4;
  }
}
