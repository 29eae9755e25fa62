// Factor drivers, singularity repair and the count lists.
#include "zelvo/lu/faclink.h"
#include "zelvo/lu/simputil.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "zelvo/env/env.h"
#include "zelvo/env/limits.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/model/freezer.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/query.h"
#include "zelvo/lu/zlvel.h"
#include "zelvo/runtime/sort.h"
#include "zelvo/runtime/nameset32.h"
#include "zelvo/model/solution.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/zlvsys.h"

// When set, kernel() calls this instead of the built-in kernel. The hook gets the problem and the
// argument block but not the column count or list. It is a plain pointer, unlike the atomic table
// below, so set it before other threads start to factorise.
int (*factor_a_kernel_hook)(ZLVLP *lp, const FactorKernelArgs *args) = nullptr;

namespace {

// Null until factor_set_simplex_ops registers a table. The release store there pairs with the
// acquire load in sx(), so a thread that sees the pointer also sees the contents of the table
// behind it.
std::atomic<const FactorSimplexOps *> g_simplex_ops{nullptr};

const FactorSimplexOps *sx() { return g_simplex_ops.load(std::memory_order_acquire); }

// Caps the header repairs in factorize_once, and in columns_run the retries for statuses that have
// no handling of their own.
constexpr int kMaxRepairs = 10;
// Bounds at or beyond plus or minus this value count as infinite when a repair chooses the status
// of a dropped column.
constexpr double kInf = 1e20;

// A null env is allowed and gives the default allocator. Memory taken with one env must be
// released with the same env, because the allocator is looked up again at the time of the free.
Allocator *fl_alloc(ZLVENV *env) {
  return env != nullptr && env->allocator != nullptr ? env->allocator : zlvallocator_default;
}

// The dummy clock for a null env lets the callers charge work without a test.
DetClock *fl_clock(ZLVENV *env) { return env != nullptr ? detmt_env_clock(env) : detmt_dummy_clock(); }

// The text goes through "%s", so a percent sign in it is not read as a format.
void warn(ZLVENV *env, const char *text) {
  if (env != nullptr && env_warning_channel(env) != nullptr)
    message_printf(env, env_warning_channel(env), "%s", text);
}

// These statuses end the retry loops at once and reach the caller unchanged; no repair,
// compression or new threshold is tried for them.
bool is_limit_code(int st) { return st == 11 || st == 13 || st == 25 || st == 9023 || st == 9034; }

// Compression retry after an out-of-memory result: once per call, while
// both multipliers are unchanged and the row multiplier is above 1.1.
bool try_compress(ZLVENV *env, LuFactor *f, bool *compressed, double rmul0, double cmul0) {
  // If the kernel has changed a multiplier since the driver call began, the comparison with the
  // starting values fails and the out-of-memory status stands. At a row multiplier of 1.1 or less
  // there is nothing left to shrink to.
  if (*compressed || f->row_file_factor != rmul0 || f->col_file_factor != cmul0 ||
      f->row_file_factor <= 1.1)
    return false;
  warn(env, "Compressing row and column files.\n");
  f->row_file_factor = 1.1;
  f->col_file_factor = 1.1;
  f->files_compressed = 1;
  *compressed = true;
  return true;
}

// Kernel A on the listed variables, read from the problem's data.
template <class Real, class Index>
int run_kernel(ZLVENV *env, LuFactor *head, const LpData *d, int32_t k, const int32_t *list,
               FactorKernelArgs *args) {
  // Copied on each run rather than once, because the kernel or try_compress may have changed the
  // record's multipliers since the last run.
  args->rfilemul = head->row_file_factor;
  args->cfilemul = head->col_file_factor;
  return factor_a_factorize<Real, Index>(env, lu_as<Real, Index>(head), d, k, list, args, fl_clock(env));
}

// Single entry to kernel A for both drivers. lu_visit runs the lambda with the number and index
// types of the record, so the drivers themselves need no templates.
int kernel(ZLVENV *env, LuFactor *head, ZLVLP *lp, int32_t k, const int32_t *list,
           FactorKernelArgs *args) {
  const LpData *d = lp->lpdata;
  if (factor_a_kernel_hook != nullptr) {
    args->rfilemul = head->row_file_factor;
    args->cfilemul = head->col_file_factor;
    return factor_a_kernel_hook(lp, args);
  }
  return lu_visit(head, [&]<class R, class I>() { return run_kernel<R, I>(env, head, d, k, list, args); });
}

// The problem's file multipliers size the kernel's files; the record
// takes them at the start of each driver call, so a value set on the
// problem since the last call (a presolved problem's growth handed back)
// is the one used.
void take_multipliers(const ZLVLP *lp, LuFactor *f) {
  // A growth value of zero or less means that the problem has no wish of its own, and the record
  // keeps the multiplier it has.
  if (lp->lpdata->row_growth > 0.0) f->row_file_factor = lp->lpdata->row_growth;
  if (lp->lpdata->col_growth > 0.0) f->col_file_factor = lp->lpdata->col_growth;
}

// The problem keeps the file multipliers the record grew or compressed
// them to, for the records created after this one.
void keep_multipliers(ZLVLP *lp, const LuFactor *f) {
  lp->lpdata->row_growth = f->row_file_factor;
  lp->lpdata->col_growth = f->col_file_factor;
}

// Runs kernel A on the basis header until it succeeds or nothing more can be changed. Between runs
// it may shrink the files, give up on the dense step, raise the pivot threshold or repair the
// header. The threshold is read and written through markowitz, so a raised value stays with the
// caller. An overflow status is left to factor_factorize.
int factorize_once(ZLVENV *env, ZLVLP *lp, double *markowitz, int32_t repair_mode, double *ratio,
                   double sing_tol) {
  LpData *d = lp->lpdata;
  const int32_t m = d->rows;
  // The record is tied to its row count, so one with another m is not used. lp->factor is read
  // again below because this call may have put a new record there.
  if (lp->factor == nullptr || lp->factor->m != m) {
    int st = lu_ensure_factor(env, lp);
    if (st != 0) return st;
  }
  LuFactor *f = lp->factor;
  Allocator *a = fl_alloc(env);
  take_multipliers(lp, f);
  // try_compress compares against these to see whether the kernel has already resized its files
  // during this call.
  const double rmul0 = f->row_file_factor, cmul0 = f->col_file_factor;
  f->previous_updates = f->updates;
  f->updates = 0;
  if (const FactorSimplexOps *ops = sx(); ops != nullptr) ops->clear_rejected(lp, fl_clock(env));
  // Error estimates accumulated over the updates start again.
  if (lp->simplex != nullptr) {
    lp->simplex->dual_error = 0.0;
    lp->simplex->primal_error = 0.0;
  }
  // The stored updates belong to the old factor and would be wrong on top of a new one, so they
  // are emptied before the kernel runs.
  lu_visit(f, [&]<class R, class I>() {
    if (lu_as<R, I>(f)->eta != nullptr) zlvel_eta_reset(lu_as<R, I>(f)->eta);
  });
  // Ascending header from time to time, so that the factor's positions
  // follow the column order.
  {
    SolutionRecord *sr = lp->solution;
    const int64_t it = sr->lscalar[QUERY_CNT_SIMPLEX];
    // The dual superbasic list is keyed by position, so the header is sorted only while that list
    // is empty. With 1000 rows the sort runs when more than 0.1 * 1000 + 50 = 150 iterations have
    // passed since the last one. A negative parameter turns it off.
    if (zlvparams_int_or(env, 1120, 0) >= 0 && sr->dlist.count == 0 &&
        double(it - f->rebuild_iteration) > 0.1 * double(m) + 50.0) {
      // The iteration mark moves only after a successful sort. Any failure of the sort is reported
      // as out of memory.
      if (factor_sort_basis_header(env, lp, fl_clock(env)) != 0) return 1001;
      f->rebuild_iteration = it;
    }
  }
  // The kernel supplies the done flags (the record's arrays for a basis).
  void *done_block = nullptr;
  FactorKernelArgs args;
  args.markowitz = *markowitz;
  args.sing_tol = sing_tol;
  args.growth_limit = 1e60;
  args.pivot_ratio = ratio;
  // The kernel may leave a block here that holds the done flags. It belongs to this function and
  // is freed after the loop, so row_done and pos_done must not be read after that.
  args.done_block = &done_block;
  const bool display = zlvparams_int_or(env, ZLV_PARAM_SIMDISPLAY, 1) != 0;
  // Threshold changes are noted once the simplex has iterated.
  const bool iterated = lp->solution->lscalar[QUERY_CNT_SIMPLEX] != 0;
  int repairs = 0;
  bool compressed = false, changed = false;
  bool at_kernel = true;  // false when the loop ended in a failed repair
  int st = 0;
  // Each further pass follows exactly one change: smaller files, a new dense threshold, a higher
  // pivot threshold or a repaired header. Every other outcome leaves the loop.
  for (;;) {
    // The kernel reads the header's columns from the problem's data on
    // every call, so a repair's new header and artificials are seen.
    args.markowitz = *markowitz;
    st = kernel(env, f, lp, m, solution_head(lp->solution), &args);
    // Done before the status is looked at, so that growth made by a failed run is not lost for
    // later records.
    keep_multipliers(lp, f);
    // A header outside the numbering is not a singular basis.
    if (st == 0 || st == 1003 || repairs >= kMaxRepairs || is_limit_code(st)) break;
    if (st == 1001) {
      if (try_compress(env, f, &compressed, rmul0, cmul0)) {
        // The compressed values must go back to the problem as well; otherwise take_multipliers
        // would bring the old, larger ones back at the next driver call.
        keep_multipliers(lp, f);
        continue;
      }
      break;
    }
    if (st == ZLV_FACTOR_DENSE_NOMEM) {
      warn(env, "Not enough memory for dense factorization.\n");
      // Nothing in this function sets the threshold back, so the new value stays in the record
      // after the call.
      f->dense_threshold = 10.0;
      continue;
    }
    if (st == ZLV_FACTOR_POOR) {
      // A poor factor asks for stricter pivoting. The threshold climbs from 0.01 to 0.1, 0.2 and
      // so on up to 0.99999. Once the raise returns the same value there is no room left, and the
      // growth limit is set to 0 instead.
      double old = *markowitz;
      *markowitz = factor_raise_markowitz(old);
      if (*markowitz == old) args.growth_limit = 0;
      // Only a visible step counts as a change: 0.01 to 0.1 does, 0.99 to 0.99999 does not. Before
      // the first iteration no change is noted.
      if (iterated && std::fabs(*markowitz - old) > 0.01) changed = true;
      continue;
    }
    // Singular (any other code is treated the same); without done flags
    // (the kernel refused its input) there is nothing to repair from.
    if (args.row_done == nullptr || args.pos_done == nullptr) break;
    SimplexWork *sw = lp->simplex;
    // With qpsimplex present the header is left as it is. The repaired status goes to the caller
    // without a repair or a new kernel run here.
    if (lp->qpsimplex != nullptr) {
      if (sw != nullptr) sw->repair_count += 1;
      st = ZLV_FACTOR_REPAIRED;
      break;
    }
    // Only the first repair of a call adds to the run's count; later repairs in the same loop
    // belong to the same event.
    if (repairs == 0 && repair_mode == 1) {
      // Past the singularity limit of the run the simplex gets the
      // singular code instead of a repaired basis.
      if (sw != nullptr) {
        // The limit is tested before the count goes up. With sing_limit 3, calls that find counts
        // 0, 1 and 2 are repaired, and the one that finds 3 leaves with the singular status.
        const bool spent = sw->repair_count >= sw->sing_limit;
        sw->repair_count += 1;
        if (spent) break;
      }
      double old = *markowitz;
      *markowitz = factor_raise_markowitz(old);
      if (iterated && std::fabs(*markowitz - old) > 0.01) changed = true;
      if (display) warn(env, "Repairing basis singularity.\n");
    }
    // The repair rewrites the header in place from the kernel's done flags, and the next pass
    // factorises the new header. If the repair fails, its own status replaces the singular one.
    int r = factor_repair_singular(env, lp, args.row_done, args.pos_done, repair_mode);
    if (r != 0) {
      st = r;
      at_kernel = false;
      break;
    }
    ++repairs;
  }
  if (at_kernel) detclock_charge(fl_clock(env), uint64_t(repairs));
  // A threshold change marks the dual pricing weights for recomputation.
  if (changed && lp->dual != nullptr) sx()->threshold_changed(lp);
  if (changed && display && env != nullptr && env_warning_channel(env) != nullptr)
    message_printf(env, env_warning_channel(env), "Markowitz threshold set to %g\n", *markowitz);
  zlvsys_free(a, &done_block);
  // Pricing weights read the new factor: the primal work's when there is
  // one, else the dual work's.
  if (st == 0 && lp->simplex != nullptr) lp->simplex->refactor_count += 1;
  // Counted once per successful driver call, however many kernel runs the call needed.
  if (st == 0) factor_count_add();
  // The table is used without a null test, since it is registered whenever a primal or dual work
  // exists.
  if (st == 0 && (lp->primal != nullptr || lp->dual != nullptr))
    sx()->refresh_after_factor(lp, fl_clock(env));
  // This must come after the tests for 0 above: the factor is complete and the weights had to be
  // refreshed. The different status tells the caller that the basis header is no longer the one it
  // passed in.
  if (st == 0 && repairs > 0) st = ZLV_FACTOR_REPAIRED;
  // The cached row of the inverse of U and the spike were computed from the old factor. They are
  // dropped on failure too, because the kernel may have overwritten what they refer to.
  f->u_inverse_row_position = -1;
  lu_visit(f, [&]<class R, class I>() {
    lu_as<R, I>(f)->spike.count = 0;
    lu_as<R, I>(f)->u_inverse_row.count = 0;
  });
  return st;
}

int columns_run(ZLVENV *env, ZLVLP *lp, int32_t k, const int32_t *list, int32_t *pos_out,
                int32_t *row_out, double markowitz, double sing_tol, const int32_t *row_flags,
                double *x, const double *pos_range, double *row_absorb, int32_t *row_remaining);

// Relaxed order is enough, because the count is a plain total and no other data is published
// through it.
std::atomic<uint64_t> g_factor_count{0};

}  // namespace

void factor_set_simplex_ops(const FactorSimplexOps *ops) {
  g_simplex_ops.store(ops, std::memory_order_release);
}

const FactorSimplexOps *factor_simplex_ops() { return sx(); }

// A null lp, or a problem with neither a row-wise copy nor a disable array, needs no work. The
// simplex table must therefore be registered only when one of the two exists.
void factor_rowcopy_invalidate(ZLVENV *env, ZLVLP *lp) {
  if (lp != nullptr && (lp->rowwise != nullptr || (lp->lpdata != nullptr && lp->lpdata->disable != nullptr)))
    sx()->rowcopy_invalidate(env, lp);
}

uint64_t factor_count_total() { return g_factor_count.load(std::memory_order_relaxed); }
[[gnu::noinline]] void factor_count_add() { g_factor_count.fetch_add(1, std::memory_order_relaxed); }

// Moves the threshold one step up: 0.01 gives 0.1, 0.1 gives 0.2, and 0.95 gives 0.99999 rather
// than 1.05. At the cap the input comes back unchanged, which is how factorize_once sees that no
// step is left.
double factor_raise_markowitz(double u) {
  if (u < 0.1) return 0.1;
  double v = u + 0.1;
  return v > 0.99999 ? 0.99999 : v;
}

// Restarts the whole run with 64-bit indices when the 32-bit record overflows. The restart begins
// with the threshold the first run may have raised. An overflow in a record that is not narrow
// cannot be helped this way and is reported as 1001.
int factor_factorize(ZLVENV *env, ZLVLP *lp, double *markowitz, int32_t repair_mode,
                     double *ratio, double sing_tol) {
  if (!ouris_is_problem(lp) || lp->lpdata == nullptr || markowitz == nullptr) return 1009;
  if (lp->solution == nullptr || solution_head(lp->solution) == nullptr) return 1258;
  for (;;) {
    int st = factorize_once(env, lp, markowitz, repair_mode, ratio, sing_tol);
    if (st != ZLV_FACTOR_OVERFLOW) return st;
    if (lp->factor == nullptr || !lp->factor->narrow) return 1001;
    int r = lu_switch_to_64bit(env, lp);
    if (r != 0) return r;
  }
}

// Same as the version with a right-hand side, but without one. pos_out takes k flags and row_out
// takes one flag per row; either may be null.
int factor_factorize_columns(ZLVENV *env, ZLVLP *lp, int32_t k, const int32_t *list,
                             int32_t *pos_out, int32_t *row_out, double markowitz,
                             double sing_tol, const int32_t *row_flags) {
  return factor_factorize_columns_rhs(env, lp, k, list, pos_out, row_out, markowitz, sing_tol,
                                      row_flags, nullptr);
}

// x holds one value per row and is overwritten with the right-hand side as transformed by the
// elimination.
int factor_factorize_columns_rhs(ZLVENV *env, ZLVLP *lp, int32_t k, const int32_t *list,
                                 int32_t *pos_out, int32_t *row_out, double markowitz,
                                 double sing_tol, const int32_t *row_flags, double *x) {
  return columns_run(env, lp, k, list, pos_out, row_out, markowitz, sing_tol, row_flags, x,
                     nullptr, nullptr, nullptr);
}

namespace {

// Factorises k listed columns instead of the basis and never repairs anything. Too few pivots is a
// normal answer here: the singular status becomes the repaired one, and the done flags tell which
// columns and rows were pivoted. The problem must already have a record for its current row count.
int columns_run(ZLVENV *env, ZLVLP *lp, int32_t k, const int32_t *list, int32_t *pos_out,
                int32_t *row_out, double markowitz, double sing_tol, const int32_t *row_flags,
                double *x, const double *pos_range, double *row_absorb, int32_t *row_remaining) {
  if (!ouris_is_problem(lp) || lp->lpdata == nullptr) return 1009;
  LuFactor *f = lp->factor;
  const int32_t m = lp->lpdata->rows;
  if (f == nullptr || f->m != m) return 1258;
  Allocator *a = fl_alloc(env);
  int st = 0;
  // The kernel supplies the done flags: the record's arrays, or for more
  // columns than rows a block left here.
  void *done_block = nullptr;
  FactorKernelArgs args;
  args.markowitz = markowitz;
  args.sing_tol = sing_tol;
  args.column_mode = 1;
  args.row_mask = row_flags;
  args.done_block = &done_block;
  double *x0 = nullptr;
  if (x != nullptr) {
    // The kernel transforms x in place, so a run that has to be repeated needs the untouched
    // values. The extra element keeps the size above zero when there are no rows.
    x0 = static_cast<double *>(zlvsys_malloc(a, sizeof(double) * (size_t(m) + 1)));
    if (x0 == nullptr) return 1001;
    std::memcpy(x0, x, sizeof(double) * size_t(m));
  }
  args.pos_range = pos_range;
  args.row_absorb = row_absorb;
  args.row_remaining = row_remaining;
  take_multipliers(lp, f);
  const double rmul0 = f->row_file_factor, cmul0 = f->col_file_factor;
  bool compressed = false;
  int retries = 0;
  for (;;) {
    if (x != nullptr) {
      // Restores the original right-hand side before every run; otherwise a second run would apply
      // its elimination on top of that of the first.
      std::memcpy(x, x0, sizeof(double) * size_t(m));
      args.rhs_transform = x;
    }
    st = kernel(env, f, lp, k, list, &args);
    keep_multipliers(lp, f);
    if (st == 0 || st == 1003 || is_limit_code(st)) break;
    if (st == ZLV_FACTOR_SINGULAR) {
      st = ZLV_FACTOR_REPAIRED;
      break;
    }
    if (st == 1001) {
      if (try_compress(env, f, &compressed, rmul0, cmul0)) {
        keep_multipliers(lp, f);
        continue;
      }
      break;
    }
    if (st == ZLV_FACTOR_DENSE_NOMEM) {
      warn(env, "Not enough memory for dense factorization.\n");
      f->dense_threshold = 10.0;
      continue;
    }
    // Statuses without a branch above are retried up to ten times; the eleventh one is returned.
    if (++retries > kMaxRepairs) break;
  }
  // The flags may lie inside done_block, so they are copied out before it is freed. On other
  // statuses the output arrays are left untouched.
  if ((st == 0 || st == ZLV_FACTOR_REPAIRED) && args.row_done != nullptr && args.pos_done != nullptr) {
    if (pos_out != nullptr) std::memcpy(pos_out, args.pos_done, sizeof(int32_t) * size_t(k));
    if (row_out != nullptr) std::memcpy(row_out, args.row_done, sizeof(int32_t) * size_t(m));
    detclock_charge(fl_clock(env), 2 * uint64_t(k) + 2 * uint64_t(m));
  }
  zlvsys_free(a, &done_block);
  zlvsys_free(a, &x0);
  return st;
}

}  // namespace

// Gathers by old position: entry i becomes the old entry perm[i]. Values 7, 8, 9 with perm 2, 0, 1
// become 9, 7, 8. Entries are moved as raw 64-bit words, so each element must be eight bytes wide.
// scratch needs room for n words and must not overlap values. The return value is the work already
// charged to the clock.
uint64_t factor_permute_values(int32_t n, void *values, const int32_t *perm, void *scratch,
                               DetClock *clock) {
  if (n <= 0 || values == nullptr) return 0;
  auto *v = static_cast<uint64_t *>(values);
  auto *t = static_cast<uint64_t *>(scratch);
  for (int32_t i = 0; i < n; ++i) t[i] = v[perm[i]];
  std::memcpy(v, t, sizeof(uint64_t) * size_t(n));
  uint64_t work = 2 * uint64_t(n);
  detclock_charge(clock, work);
  return work;
}

// Sorts the basis header ascending and moves everything stored by position with it. The factor
// does not follow, so it has to be rebuilt afterwards; factorize_once calls this just before the
// kernel.
int factor_sort_basis_header(ZLVENV *env, ZLVLP *lp, DetClock *clock) {
  if (!ouris_is_problem(lp) || lp->lpdata == nullptr || lp->solution == nullptr) return 1009;
  SolutionRecord *sr = lp->solution;
  int32_t *head = solution_head(sr);
  const int32_t m = lp->lpdata->rows;
  if (head == nullptr || m <= 1) return 0;
  Allocator *a = fl_alloc(env);
  uint64_t bytes = 0;
  if (!zlvsys_size_sum(&bytes, 2, sizeof(int32_t), int64_t(m) + 1, sizeof(uint64_t),
                       int64_t(m) + 1))
    return 1001;
  char *block = static_cast<char *>(zlvsys_malloc(a, bytes));
  if (block == nullptr) return 1001;
  auto *perm = reinterpret_cast<int32_t *>(block);
  void *scratch = block + ((sizeof(int32_t) * (size_t(m) + 1) + 15) & ~size_t{15});
  for (int32_t i = 0; i < m; ++i) perm[i] = i;
  // The header becomes ascending; perm[i] is the old position of entry i.
  sort_int_int_asc(m, head, perm, clock);
  const FactorSimplexOps *ops = sx();
  // The map goes from column to position. The sort changes no membership, so rewriting the entries
  // of the basic columns is enough.
  if (int32_t *map = ops != nullptr ? ops->position_map(lp) : nullptr; map != nullptr) {
    const int32_t T = lp->lpdata->icols_art;
    for (int32_t i = 0; i < m; ++i)
      if (head[i] >= 0 && head[i] < T) map[head[i]] = i;
    detclock_charge(clock, uint64_t(m));
  }
  // Per-position values follow their columns: the basic values and the
  // basic bounds. The basic costs are computed afresh for the new order
  // unless the solution record's working data are valid, where they move
  // with their columns like the rest.
  double *cb = solution_basiccost(sr);
  // The basic bounds per position are the record's drow[3] and drow[4].
  double *bl = sr->drow[3], *bu = sr->drow[4];
  // All these arrays use the same perm, filled by the sort above; a per-position array left out
  // here would describe the wrong columns afterwards.
  for (double *arr : {solution_basicval(sr), bl, bu})
    if (arr != nullptr) factor_permute_values(m, arr, perm, scratch, clock);
  if (sr->flag2 == 0 && cb != nullptr && bl != nullptr && bu != nullptr) {
    if (lp->dual != nullptr)
      ops->set_basic_costs(lp, lp->lpdata->lb, lp->lpdata->ub, clock);
    else
      simputil_set_basic_costs(lp, lp->lpdata->lb, lp->lpdata->ub, nullptr, clock);
  } else if (cb != nullptr) {
    factor_permute_values(m, cb, perm, scratch, clock);
  }
  // The simplex's per-position records follow too.
  if (lp->dual != nullptr || lp->primal != nullptr) ops->follow_header_sort(lp, perm, scratch, clock);
  zlvsys_free(a, &block);
  return 0;
}

// Runs kernel B in the variant that fits the problem. If 32-bit indices overflow, the problem is
// switched to 64 bits and the kernel runs again; an overflow at 64 bits becomes 1001.
int factor_dispatch(ZLVENV *env, ZLVLP *lp, int32_t *basis_count, int32_t *basis,
                    int32_t *cand2_count, int32_t *cand2, double f, double tol, double *growth,
                    int32_t *rank_out, const double *w_row, const double *w_var, double *markowitz,
                    int32_t whole_problem, uint64_t tick_limit) {
  if (!ouris_is_problem(lp) || lp->lpdata == nullptr) return 1009;
  for (;;) {
    int32_t ext = 0, narrow = 0;
    // Read on every round, so that the second round sees the switch made at the end of the first.
    lu_variant_flags(env, lp, &ext, &narrow);
    int st;
    auto run = [&]<class R, class I>() {
      return factor_b_factorize<R, I>(env, lp, basis_count, basis, cand2_count, cand2, f, tol,
                                      growth, nullptr, rank_out, nullptr, w_row, w_var, markowitz,
                                      whole_problem, 0, tick_limit);
    };
    if (narrow) {
      // ext picks the wider number type and narrow the index type. The lambda's template arguments
      // cannot be deduced from a call without parameters, so they are written out through
      // operator().
      st = ext ? run.template operator()<long double, int32_t>()
               : run.template operator()<double, int32_t>();
    } else {
      st = ext ? run.template operator()<long double, int64_t>()
               : run.template operator()<double, int64_t>();
    }
    if (st != ZLV_FACTOR_OVERFLOW) return st;
    if (!narrow) return 1001;
    int r = lu_switch_to_64bit(env, lp);
    if (r != 0) return r;
  }
}

// Value under which a column entering in a repair is put on the dual superbasic list. Below icols
// it is the reduced cost if positive, else 0. For an artificial column it is minus its coefficient
// times the dual of its row: coefficient 1 and dual 2.5 give -2.5. Missing data or an index out of
// range gives 0.
double factor_repair_column_value(const ZLVLP *lp, int32_t h) {
  const LpData *d = lp->lpdata;
  const SolutionRecord *sr = lp->solution;
  if (d == nullptr || sr == nullptr || h < 0) return 0.0;
  if (h < d->icols) {
    const double *dj = solution_redcost(sr);
    return dj != nullptr && dj[h] > 0.0 ? dj[h] : 0.0;
  }
  if (h >= d->icols_art || d->slack_rows == nullptr) return 0.0;
  const int32_t r = d->slack_rows[h - d->wcols];
  const double *pi = solution_duals(sr);
  if (pi == nullptr || r < 0 || r >= d->rows) return 0.0;
  return -d->slack_coef[h - d->wcols] * pi[r];
}

namespace {

void repair_message(ZLVENV *env, const char *format, const char *name) {
  if (env != nullptr && env_warning_channel(env) != nullptr)
    message_printf(env, env_warning_channel(env), format, name);
}

// 1 plus the sum of the squares of a matrix column's coefficients.
double column_norm2(const LpData *d, int32_t h) {
  double sum = 1.0;
  for (int64_t q = d->matbeg[h]; q < d->matbeg[h] + d->matcnt[h]; ++q) sum += d->matval[q] * d->matval[q];
  return sum;
}

}  // namespace

// Columns below cols are structural, up to wcols range columns, up to icols slacks and up to
// icols_art artificial. The first pass moves the pivoted positions to the front and gives the
// dropped columns a nonbasic status; the second adds one column for each unpivoted row. With
// pos_done 1,0,1,1 and row_done 1,1,0,1, positions 0, 2 and 3 become 0, 1 and 2, and row 2 gets a
// new column at position 3.
int factor_repair_singular(ZLVENV *env, ZLVLP *lp, const int32_t *row_done,
                           const int32_t *pos_done, int32_t repair_mode) {
  if (!ouris_is_problem(lp) || lp->lpdata == nullptr || lp->solution == nullptr) return 1009;
  freezer_invalidate(env, lp, 58);
  LpData *d = lp->lpdata;
  SolutionRecord *s = lp->solution;
  const int32_t m = d->rows;
  int32_t *head = solution_head(s);
  int32_t *stat = solution_colstat(s);
  double *bv = solution_basicval(s);
  DetClock *clock = fl_clock(env);
  Allocator *a = fl_alloc(env);
  auto *F = static_cast<int32_t *>(zlvsys_malloc(a, sizeof(int32_t) * (size_t(m) + 1)));
  if (F == nullptr) return 1001;
  const bool display = zlvparams_int_or(env, ZLV_PARAM_SIMDISPLAY, 1) != 0;
  SimplexWork *sw = lp->simplex;
  // The simplex's records, reached through its registered table (present
  // whenever one of them is).
  const FactorSimplexOps *ops = sx();
  const bool pw = lp->primal != nullptr;
  int32_t *cmarks = sw != nullptr ? sw->icol : nullptr;
  // Marks are kept for the columns before the artificial ones.
  const int32_t nmarks = cmarks != nullptr ? d->icols : 0;
  // Past the fixing threshold the dropped columns are fixed (mark 32) and
  // the rows that get a new unit column are reported.
  const bool fixing = sw != nullptr && sw->repair_count > sw->repair_passes;
  // Bounds the dropped columns are placed against: the primal's working
  // bounds when it runs.
  const double *plb = nullptr, *pub = nullptr;
  if (pw) ops->working_bounds(lp, &plb, &pub);
  const bool working = plb != nullptr && pub != nullptr;
  const double *wlb = working ? plb : d->lb;
  // The working bounds are taken only as a pair; if one is missing, both come from the problem.
  const double *wub = working ? pub : d->ub;
  int32_t ref_count = 0;
  double *ref_weight = pw ? ops->devex_weights(lp, &ref_count) : nullptr;
  // Dual mode keeps the dual superbasic list (keyed by position) with the
  // positions; the dual pricing weights move along when they are in use.
  const bool dual = lp->dual != nullptr;
  const bool dual_mode = repair_mode == 1 && dual;
  double *weights = dual ? ops->dual_weights(lp, m) : nullptr;
  int32_t *marks = dual ? ops->dual_row_marks(lp) : nullptr;
  int64_t added = 0;
  int32_t unrejected = 0;
  char buf[16];
  uint64_t work = 16 * uint64_t(m);
  // Artificial columns are rebuilt: the kept ones get a new column for the
  // same row, the others are gone.
  for (int32_t j = 0; j < m; ++j) {
    int32_t h = head[j];
    // Remembers the row of each artificial column in the header, and -1 for any other column. This
    // has to happen before the artificial columns are dropped, which ends the validity of their
    // slack_rows entries.
    F[j] = (h >= d->icols && h < d->icols_art) ? d->slack_rows[h - d->wcols] : -1;
  }
  simputil_drop_artificials(lp);
  int st = 0;
  int32_t i = 0;
  // i is the next free position and never passes j, so writing to i cannot destroy a position that
  // has not been read yet.
  for (int32_t j = 0; j < m && st == 0; ++j) {
    int32_t h = head[j];
    bool listed = false;
    double listed_value = 0.0;
    if (dual_mode) {
      int32_t at = ops->list_find(&s->dlist, j);
      if (at >= 0) {
        listed = true;
        listed_value = s->dlist.value[at];
        // The entry is taken off under its old key j and set again under i if the position is
        // kept. Position i was itself cleared on its earlier turn, so the two cannot clash.
        ops->list_remove_at(&s->dlist, at);
      }
    }
    if (pos_done[j]) {
      if (F[j] >= 0) {
        h = simputil_add_artificial(lp, F[j]);
        if (h < 0) {
          st = ZLV_FACTOR_SINGULAR;
          break;
        }
        // The new column starts with a cleared status; it is basic.
        if (stat != nullptr) stat[h] = 1;
      }
      head[i] = h;
      if (marks != nullptr) marks[i] = marks[j];
      // A failure here ends the loop through its st test, and the second pass is then skipped.
      if (listed) st = ops->list_set(env, &s->dlist, i, listed_value);
      if (weights != nullptr) weights[i] = weights[j];
      if (bv != nullptr) bv[i] = bv[j];
      ++i;
      continue;
    }
    if (h < d->wcols) {
      if (fixing && pw) {
        if (h < d->cols) {
          if (h < nmarks) cmarks[h] = 32;
          if (display)
            repair_message(env, "Variable '%.255s' fixed because of singularity.\n",
                           nameset_name_or_default(d->colnames, 'x', h, buf));
        } else if (display && d->matcnt[h] > 0) {
          repair_message(env, "Variable 'range %.255s' caused singularity.\n",
                         nameset_name_or_default(d->rownames, 'c', d->matind[d->matbeg[h]], buf));
        }
      }
      // The problem's own bounds decide whether a side is infinite; the working bounds decide
      // where between two finite bounds the column goes.
      const double lb = d->lb[h], ub = d->ub[h];
      const double wl = wlb[h], wu = wub[h];
      const double x = bv != nullptr ? bv[j] : 0.0;
      // Status codes: 0 is nonbasic at the lower bound, 1 basic, 2 at the upper bound, and 3 off
      // the bounds, either free or superbasic.
      int32_t cs = -1;
      // Strictly inside its working bounds the column stays where it is, as
      // a superbasic one; a failed list update sends it to a bound.
      if (pw && repair_mode == 1 && wl < x && x < wu && std::fabs(x) < 1e10 &&
          ops->list_set(env, &s->plist, h, x) == 0) {
        cs = 3;
        ++added;
      } else if (lb <= -kInf && ub >= kInf) {
        cs = 3;
      } else if (ub >= kInf) {
        cs = 0;
      } else if (lb <= -kInf) {
        cs = 2;
      } else if (repair_mode == 1) {
        // Goes to the nearer bound. Between 0 and 10 a value of 4 gives 6 > 4 and the lower bound;
        // a value of 7 gives the upper bound. A tie goes to the upper one.
        cs = (wu - x > x - wl) ? 0 : 2;
      } else {
        // Outside mode 1 the basic value is not consulted, and the bound of smaller size is taken:
        // -1 and 5 give the lower bound, -8 and 5 the upper one.
        cs = std::fabs(wl) > std::fabs(wu) ? 2 : 0;
      }
      if (stat != nullptr) stat[h] = cs;
      if (h < nmarks && cmarks[h] == 32 && ops != nullptr) ops->column_status_changed(lp, h);
      // The column has just become nonbasic, so it joins the row-wise copy of the nonbasic
      // columns; the second pass takes entering columns out again.
      if (lp->rowwise != nullptr) ops->rowcopy_append_column(lp, h, clock);
      if (ref_weight != nullptr && h < ref_count) {
        ref_weight[h] = column_norm2(d, h);
        work += uint64_t(d->matcnt[h]);
      }
      if (pw && cs == 3) ops->list_free_column(lp, h, &work);
    } else if (h < d->icols) {
      // A dropped slack goes to status 0 without a look at its value. An unpivoted artificial
      // column matches neither branch: it was already deleted above and needs no status.
      if (display) warn(env, "Slack removed by singularity.\n");
      if (stat != nullptr) stat[h] = 0;
      if (lp->rowwise != nullptr) ops->rowcopy_append_column(lp, h, clock);
    }
  }
  if (st == 0) {
    // F is reused with a new meaning per row: 1 is pivoted, 0 still needs a column, and a negative
    // value is the complement of a slack for the row. Slack 12 is stored as -13. The complement
    // keeps even column 0 apart from the other two states. The first slack found for a row wins.
    for (int32_t r = 0; r < m; ++r) F[r] = row_done[r] ? 1 : 0;
    for (int32_t h = d->wcols; h < d->icols; ++h) {
      int32_t r = d->slack_rows[h - d->wcols];
      if (r >= 0 && r < m && F[r] == 0) F[r] = ~h;
    }
  }
  const bool rejections = pw && ops->rejected_count(lp) != 0;
  // Continues at the position where the first pass stopped. There are as many unpivoted rows as
  // dropped positions, so the header is full again at the end.
  for (int32_t r = 0; r < m && st == 0; ++r) {
    if (F[r] == 1) continue;
    // The position takes a new column: a mark left from the column that
    // held it before (moved or dropped above) does not carry over.
    if (marks != nullptr) marks[i] = 0;
    if (fixing && dual) {
      if (display)
        repair_message(env, "Dual '%.255s' fixed because of singularity.\n",
                       nameset_name_or_default(d->rownames, 'c', r, buf));
      if (marks != nullptr) marks[i] = 32;
    }
    if (bv != nullptr) bv[i] = 0;
    int32_t h = -1;
    const bool slack = F[r] < 0;
    if (slack) {
      h = ~F[r];
      // A superbasic slack enters with its listed value.
      // (A list holds entries with a position map only from the simplex's
      // list operations.)
      if (stat != nullptr && stat[h] == 3 && ops != nullptr) {
        int32_t at = ops->list_find(&s->plist, h);
        if (at >= 0) {
          if (bv != nullptr) bv[i] = s->plist.value[at];
          ops->list_remove_at(&s->plist, at);
        }
      }
    } else {
      // A range column of the row.
      for (int32_t v = d->cols; v < d->wcols && h < 0; ++v)
        if (d->matcnt[v] > 0 && d->matind[d->matbeg[v]] == r) h = v;
      work += uint64_t(d->wcols - d->cols);
    }
    if (h < 0) {
      // A slack or artificial column of the row, or a new artificial one.
      h = simputil_find_or_add_artificial(env, lp, r, clock);
      if (h < 0) {
        st = ZLV_FACTOR_SINGULAR;  // no room for another artificial column
        break;
      }
    }
    head[i] = h;
    // Set before the weight computation below, which is given stat and must see the entering
    // column as basic.
    if (stat != nullptr) stat[h] = 1;
    // The entering column is basic now: out of the nonbasic row-wise copy,
    // whichever way it was found. A column found by the search for the row
    // is no longer a rejected candidate; the row's own slack keeps its mark.
    if (lp->rowwise != nullptr) ops->rowcopy_remove_column(lp, h, clock);
    if (!slack && rejections && h < nmarks && cmarks[h] == kPriceMarkRejected) {
      cmarks[h] = 0;
      ++unrejected;
    }
    if (dual_mode) {
      const double v = factor_repair_column_value(lp, h);
      // Values that are practically zero, and those of 1e10 or more in size, are not listed.
      if (std::fabs(v) > 1e-6 && std::fabs(v) < 1e10) {
        st = ops->list_set(env, &s->dlist, i, v);
        ++added;
      }
    }
    if (weights != nullptr) {
      // 1 is the starting weight. With pricing mode 3 and a row-wise copy the weight is instead 1
      // plus the squared norm of row r over the nonbasic columns.
      weights[i] = 1.0;
      if (ops->dual_pricing(lp) == 3 && lp->rowwise != nullptr && stat != nullptr)
        weights[i] = 1.0 + ops->row_norm2_nonbasic(lp, stat, r, clock);
    }
    ++i;
  }
  // The rejected-column count keeps only the columns still marked.
  if (unrejected > 0) ops->drop_rejected(lp, unrejected);
  if (st == 0) {
    // The basis has changed, so the reference weights start again, and the map from column to
    // position is rebuilt where one exists.
    if (pw) ops->reset_devex_weights(lp, clock);
    if (s->posmap != nullptr) st = ops->rebuild_position_map(env, lp);
  }
  if (st == 0 && added > 0 && display && env != nullptr && env_warning_channel(env) != nullptr)
    message_printf(env, env_warning_channel(env), "Added to %lld columns superbasic list.\n",
                   static_cast<long long>(added));
  // Errors after the allocation leave the loops by break or through st, not by return, so that F
  // is freed and the work charged on every path.
  zlvsys_free(a, &F);
  detclock_charge(clock, work);
  return st;
}

// Finds equality rows that depend on others by factorising all structural columns with the
// equality rows as mask: a row that gets no pivot is a candidate. x, if given, returns the
// transformed right-hand side. Only with a zero status do the flags mean dependence; before that
// they mark the equality rows.
int factor_find_dependent_rows(ZLVENV *env, ZLVLP *lp, int32_t *count, int32_t *flags, double *x,
                               double tol) {
  if (!ouris_is_problem(lp) || lp->lpdata == nullptr || count == nullptr || flags == nullptr)
    return 1009;
  LpData *d = lp->lpdata;
  const int32_t m = d->rows, n = d->cols;
  *count = 0;
  int32_t eq = 0;
  for (int32_t i = 0; i < m; ++i) {
    flags[i] = d->sense[i] == 'E' ? 1 : 0;
    eq += flags[i];
  }
  if (x != nullptr)
    for (int32_t i = 0; i < m; ++i) x[i] = d->rhs[i];
  if (eq == 0) return 0;
  // The problem's own factor is set aside and a temporary record takes its place. From here to the
  // restore at the end no path may return early.
  LuFactor *saved = lp->factor;
  lp->factor = nullptr;
  Allocator *a = fl_alloc(env);
  int st = lu_ensure_factor(env, lp);
  // One block: column list, per-row pivot flags and remaining counts, the
  // column ranges and the per-row absorbable residual.
  uint64_t bytes = 0;
  char *block = nullptr;
  if (zlvsys_size_sum(&bytes, 4, sizeof(int32_t), int64_t(n) + 1, sizeof(int32_t), 2 * int64_t(m) + 2,
                      sizeof(double), int64_t(n) + 1, sizeof(double), 2 * int64_t(m) + 2))
    block = static_cast<char *>(zlvsys_malloc(a, bytes));
  if (st == 0 && block == nullptr) st = 1001;
  auto up16 = [](size_t b) { return (b + 15) & ~size_t{15}; };
  int32_t *list = reinterpret_cast<int32_t *>(block);
  int32_t *rows = block != nullptr ? reinterpret_cast<int32_t *>(block + up16(sizeof(int32_t) * (size_t(n) + 1))) : nullptr;
  int32_t *remaining = rows != nullptr ? rows + m + 1 : nullptr;
  double *range = block != nullptr ? reinterpret_cast<double *>(reinterpret_cast<char *>(rows) + up16(sizeof(int32_t) * (2 * size_t(m) + 2))) : nullptr;
  double *absorb = range != nullptr ? reinterpret_cast<double *>(reinterpret_cast<char *>(range) + up16(sizeof(double) * (size_t(n) + 1))) : nullptr;
  // The absorb part has room for 2m + 2 values; its second half serves as x when the caller gives
  // none.
  if (st == 0 && x == nullptr) {
    // The filter needs the transformed right-hand side.
    x = absorb + m + 1;
    for (int32_t i = 0; i < m; ++i) x[i] = d->rhs[i];
  }
  if (st == 0) {
    for (int32_t j = 0; j < n; ++j) {
      list[j] = j;
      // The width of the column's bounds tells how far it can move. A fixed column has width 0 and
      // can absorb nothing.
      range[j] = d->ub[j] - d->lb[j];
    }
    st = columns_run(env, lp, n, list, nullptr, rows, 0.01, tol, flags, x, range, absorb,
                     remaining);
  }
  // The repaired status is the normal result when dependent rows exist, so it is turned into
  // success.
  if (st == 0 || st == ZLV_FACTOR_REPAIRED) {
    double eprhs = 1e-6;
    if (env != nullptr) zlvparams_get_dbl(env, ZLV_PARAM_EPRHS, &eprhs);
    int32_t dep = 0;
    for (int32_t i = 0; i < m; ++i) {
      flags[i] = (flags[i] == 1 && rows[i] == 0) ? 1 : 0;
      // A dependent row whose transformed right-hand side is not zero stays
      // independent when a column of its remaining entries can absorb the
      // residual within its bounds.
      if (flags[i] && std::fabs(x[i]) > 100.0 * eprhs &&
          absorb[i] > std::fabs(x[i]) / double(remaining[i] + 1))
        flags[i] = 0;
      dep += flags[i];
    }
    *count = dep;
    detclock_charge(fl_clock(env), 2 * uint64_t(m));
    st = 0;
  }
  // Frees whatever lp->factor points to, so it must run before the saved record is put back.
  lu_free_any(env, lp);
  lp->factor = saved;
  zlvsys_free(a, &block);
  return st;
}

// Runs kernel B on the listed columns and reports for each row whether it received a pivot. The
// list is copied, so the caller's array is not changed. A singular result still has usable flags
// and is returned as repaired; other failures leave pivot_rows untouched.
int factor_find_pivot_rows(ZLVENV *env, ZLVLP *lp, int32_t k, const int32_t *list,
                           const double *w_row, const double *w_var, double *markowitz,
                           double tol, int32_t *pivot_rows, const int32_t *row_mask,
                           uint64_t tick_limit) {
  if (!ouris_is_problem(lp) || lp->lpdata == nullptr || markowitz == nullptr) return 1009;
  if (k < 0 || (k > 0 && list == nullptr) || pivot_rows == nullptr) return 1003;
  const int32_t m = lp->lpdata->rows;
  const int32_t room = k > m ? k : m;
  Allocator *a = fl_alloc(env);
  uint64_t bytes = 0;
  if (!zlvsys_size_sum(&bytes, 2, sizeof(int32_t), int64_t(room) + 1, sizeof(int32_t),
                       int64_t(m) + 1))
    return 1001;
  auto *block = static_cast<int32_t *>(zlvsys_malloc(a, bytes));
  if (block == nullptr) return 1001;
  int32_t *basis = block;
  // The second part starts at a multiple of four integers, which is 16 bytes. For room 5 the six
  // integers are rounded up to offset 8.
  int32_t *flags = block + ((int64_t(room) + 1 + 3) & ~int64_t{3});
  int32_t ext = 0, narrow = 0;
  lu_variant_flags(env, lp, &ext, &narrow);
  int st = 0;
  // At most eleven runs. Count and column list are reset each time, while the threshold is passed
  // by pointer, so a value changed in one run holds for the next. An overflow is handed to the
  // caller rather than solved by a switch to 64-bit indices.
  for (int attempt = 0; attempt <= 10; ++attempt) {
    int32_t count = k;
    if (k > 0) std::memcpy(basis, list, sizeof(int32_t) * size_t(k));
    auto run = [&]<class R, class I>() {
      return factor_b_factorize<R, I>(env, lp, &count, basis, nullptr, nullptr, 1e75, tol,
                                      nullptr, row_mask, nullptr, flags, w_row, w_var, markowitz,
                                      0, 1, tick_limit);
    };
    if (narrow) {
      st = ext ? run.template operator()<long double, int32_t>()
               : run.template operator()<double, int32_t>();
    } else {
      st = ext ? run.template operator()<long double, int64_t>()
               : run.template operator()<double, int64_t>();
    }
    if (st == 0 || st == ZLV_FACTOR_SINGULAR || st == ZLV_FACTOR_OVERFLOW || st == 1001 ||
        st == 1003 || is_limit_code(st) || callback_is_dettime_status(st) ||
        (st >= 10000 && st < 10100))
      break;
  }
  if (st == ZLV_FACTOR_SINGULAR) st = ZLV_FACTOR_REPAIRED;
  if (st == 0 || st == ZLV_FACTOR_REPAIRED) std::memcpy(pivot_rows, flags, sizeof(int32_t) * size_t(m));
  zlvsys_free(a, &block);
  return st;
}

namespace {

// Copies the L columns and the unpivoted rows out of the record into one block, converted to
// double and 64-bit offsets. The sizes are counted first and the arrays filled in a second pass
// with the same tests, so the two passes must stay in step.
template <class Real, class Index>
int masked_view(ZLVENV *env, LuFactorT<Real, Index> *f, const LpData *d, int32_t steps,
                const int32_t *work_var, int32_t nwork, FactorMaskedView *view) {
  const int32_t m = f->m;
  const int64_t cap = static_cast<int64_t>(f->row_file_capacity);
  if (steps < 0 || steps > m) return 1003;
  if (steps > 0 && (f->u_row_position == nullptr || f->u_row_value == nullptr)) return 1003;
  // The L columns lie in the same file as the U rows, so these two arrays serve both copies below.
  const int32_t *P = f->u_row_position;
  const Real *V = f->u_row_value;
  // The stored ranges are checked against the row file before use.
  int64_t nl = 0;
  // A bad L range or pivot row makes the whole call fail. This pass also protects the marking
  // below, which uses row_of_slot as an index.
  for (int32_t t = 0; t < steps; ++t) {
    const int64_t b = static_cast<int64_t>(f->l_col_begin[t]);
    const int64_t e = static_cast<int64_t>(f->l_col_end[t]);
    if (f->row_of_slot[t] < 0 || f->row_of_slot[t] >= m || b < 0 || e < b || e > cap) return 1003;
    nl += e - b;
  }
  Allocator *a = fl_alloc(env);
  // The pivoted rows are marked; their U rows are not part of the view.
  uint64_t bytes = 0;
  int64_t nr = 0;
  // Kept apart from the result block, because the size of that block depends on a count that needs
  // the marks.
  int32_t *mark = static_cast<int32_t *>(zlvsys_malloc(a, sizeof(int32_t) * (size_t(m) + 1)));
  if (mark == nullptr) return 1001;
  for (int32_t i = 0; i < m; ++i) mark[i] = 0;
  for (int32_t t = 0; t < steps; ++t) mark[f->row_of_slot[t]] = 1;
  // False for a pivoted row and also for a row whose stored range does not fit the file. Such rows
  // come out empty in the view instead of causing an error.
  auto row_range = [&](int32_t i, int64_t *b, int64_t *e) {
    *b = static_cast<int64_t>(f->u_row_begin[i]);
    *e = static_cast<int64_t>(f->u_row_end[i]);
    return !mark[i] && *b >= 0 && *b <= *e && *e <= cap;
  };
  // Translates a work column of the kernel to a structural column, or -1 if there is none. With a
  // null work_var every entry is left out, and the rows of the view are empty.
  auto named = [&](int32_t j) -> int32_t {
    if (work_var == nullptr || j < 0 || j >= nwork) return -1;
    const int32_t v = work_var[j];
    return v >= 0 && v < d->cols ? v : -1;
  };
  for (int32_t i = 0; i < m; ++i) {
    int64_t b = 0, e = 0;
    if (!row_range(i, &b, &e)) continue;
    for (int64_t q = b; q < e; ++q) nr += named(P[q]) >= 0;
  }
  if (!zlvsys_size_sum(&bytes, 9, sizeof(int32_t), int64_t(steps) + 1, sizeof(int64_t),
                       int64_t(steps) + 1, sizeof(int32_t), nl + 1, sizeof(double), nl + 1,
                       sizeof(int64_t), int64_t(m) + 1, sizeof(int64_t), int64_t(m) + 1,
                       sizeof(int32_t), nr + 1, sizeof(double), nr + 1, sizeof(double),
                       int64_t(m) + 1)) {
    zlvsys_free(a, &mark);
    return 1001;
  }
  char *block = static_cast<char *>(zlvsys_malloc(a, bytes + 9 * 16));
  if (block == nullptr) {
    zlvsys_free(a, &mark);
    return 1001;
  }
  char *at = block;
  // Hands out the next part of the block and moves on by its size rounded up to 16 bytes, so three
  // 4-byte integers take 16. Each part loses at most 15 bytes, which the 9 * 16 extra bytes of the
  // allocation cover.
  auto take = [&](auto *&ptr, int64_t cnt) {
    using T = std::remove_reference_t<decltype(*ptr)>;
    ptr = reinterpret_cast<T *>(at);
    at += (sizeof(T) * uint64_t(cnt) + 15) & ~uint64_t{15};
  };
  int32_t *prow = nullptr, *lind = nullptr, *rvar = nullptr;
  int64_t *lbeg = nullptr, *rbeg = nullptr, *rend = nullptr;
  double *lval = nullptr, *rval = nullptr, *dropped = nullptr;
  take(prow, int64_t(steps) + 1);
  take(lbeg, int64_t(steps) + 1);
  take(lind, nl + 1);
  take(lval, nl + 1);
  take(rbeg, int64_t(m) + 1);
  take(rend, int64_t(m) + 1);
  take(rvar, nr + 1);
  take(rval, nr + 1);
  take(dropped, int64_t(m) + 1);
  // Zero when the record keeps no such values, so that the comparison in factor_dependency_finish
  // never releases a row because of it.
  for (int32_t i = 0; i < m; ++i) dropped[i] = f->row_range_max != nullptr ? double(f->row_range_max[i]) : 0.0;
  int64_t w = 0;
  for (int32_t t = 0; t < steps; ++t) {
    prow[t] = f->row_of_slot[t];
    lbeg[t] = w;
    for (int64_t q = static_cast<int64_t>(f->l_col_begin[t]);
         q < static_cast<int64_t>(f->l_col_end[t]); ++q) {
      lind[w] = P[q];
      lval[w++] = double(V[q]);
    }
  }
  // The closing offset lets column t be read as lbeg[t] up to lbeg[t + 1], the last one included.
  lbeg[steps] = w;
  w = 0;
  for (int32_t i = 0; i < m; ++i) {
    int64_t b = 0, e = 0;
    // Both offsets are written for every row, so a row without entries has rbeg equal to rend.
    rbeg[i] = w;
    if (row_range(i, &b, &e))
      for (int64_t q = b; q < e; ++q) {
        const int32_t v = named(P[q]);
        if (v < 0) continue;
        rvar[w] = v;
        rval[w++] = double(V[q]);
      }
    rend[i] = w;
  }
  zlvsys_free(a, &mark);
  *view = FactorMaskedView{};
  view->steps = steps;
  view->pivot_row = prow;
  view->lbeg = lbeg;
  view->lind = lind;
  view->lval = lval;
  view->rbeg = rbeg;
  view->rend = rend;
  view->rvar = rvar;
  view->rval = rval;
  view->dropped = dropped;
  // The other pointers of the view lead into this one block, so it is the only thing to free.
  view->owned = block;
  detclock_charge(fl_clock(env), 2 * uint64_t(nl) + 2 * uint64_t(m) + uint64_t(steps));
  return 0;
}

}  // namespace

// The view is emptied before the checks, so a caller may pass it to factor_masked_view_free after
// a failure too. It can be taken only from a valid factor with the problem's current row count.
int factor_masked_view(ZLVENV *env, ZLVLP *lp, int32_t steps, const int32_t *work_var,
                       int32_t nwork, FactorMaskedView *view) {
  if (view == nullptr) return 1009;
  *view = FactorMaskedView{};
  if (!ouris_is_problem(lp) || lp->lpdata == nullptr || lp->factor == nullptr ||
      !lp->factor->valid || lp->factor->m != lp->lpdata->rows)
    return 1009;
  LuFactor *f = lp->factor;
  return lu_visit(f, [&]<class R, class I>() {
    return masked_view<R, I>(env, lu_as<R, I>(f), lp->lpdata, steps, work_var, nwork, view);
  });
}

// Releases the one block and clears the view, so that no pointer into freed memory is left behind.
// The env must be the one used to create the view.
void factor_masked_view_free(ZLVENV *env, FactorMaskedView *view) {
  if (view == nullptr) return;
  char *block = static_cast<char *>(view->owned);
  zlvsys_free(fl_alloc(env), &block);
  *view = FactorMaskedView{};
}

// Completes the dependency test on a factor whose kernel did not transform a right-hand side. It
// carries x through the L columns and then clears the flag of every row whose residual could still
// be absorbed. Only flags and x change; the work is returned for the caller to charge.
uint64_t factor_dependency_finish(const LpData *d, const FactorMaskedView *v, int32_t p,
                                  int32_t *flags, double *x, double eprhs) {
  const int32_t m = d->rows;
  uint64_t work = 0;
  // The right-hand side through the L columns of the first p pivots.
  const int32_t steps = p < v->steps ? p : v->steps;
  // The steps must run in pivot order, since a later pivot row reads the x that earlier steps have
  // changed.
  for (int32_t t = 0; t < steps; ++t) {
    const int32_t r = v->pivot_row[t];
    if (r < 0 || r >= m || x[r] == 0.0) continue;
    const double xr = x[r];
    for (int64_t q = v->lbeg[t]; q < v->lbeg[t + 1]; ++q) {
      const int32_t i = v->lind[q];
      // The L values carry the sign of the elimination, so they are added. With x = 2 and 5, pivot
      // row 0 and value -2 for row 1, x[1] becomes 5 - 4 = 1.
      if (i >= 0 && i < m) x[i] += xr * v->lval[q];
    }
    work += uint64_t(v->lbeg[t + 1] - v->lbeg[t]) + 1;
  }
  // A flagged row whose residual a column of its remaining entries can
  // absorb within its bounds is not proven dependent.
  for (int32_t i = 0; i < m; ++i) {
    // Rows with a residual of practically zero stay flagged: they follow from the other rows.
    if (!flags[i] || !(std::fabs(x[i]) > 100.0 * eprhs)) continue;
    const int64_t b = v->rbeg != nullptr ? v->rbeg[i] : 0;
    const int64_t e = v->rbeg != nullptr ? v->rend[i] : 0;
    // The residual is split evenly over the remaining entries and one part for those the kernel
    // dropped. A residual of 2 with three entries gives 0.5, so a coefficient 0.1 on a column of
    // width 10, which absorbs 1, releases the row.
    const double share = std::fabs(x[i]) / double(e - b + 1);
    // The entries the kernel dropped: their largest range times entry.
    if (v->dropped != nullptr && v->dropped[i] > share) {
      flags[i] = 0;
      work += 1;
      continue;
    }
    for (int64_t q = b; q < e; ++q) {
      const int32_t j = v->rvar[q];
      const double a = std::fabs(v->rval[q]);
      // Tiny coefficients are ignored, because a very wide range would make them look useful:
      // 1e-11 times a width of 2e20 is still 2e9.
      if (j < 0 || j >= d->cols || !(a > 1e-10)) continue;
      if (a * (d->ub[j] - d->lb[j]) > share) {
        flags[i] = 0;
        break;
      }
    }
    work += uint64_t(e - b) + 1;
  }
  return work;
}

// Does the work of factor_find_dependent_rows with less factorisation. Column and row singletons
// first settle the rows that are clearly independent; only what is left goes to kernel B under
// tick_limit. While this runs, a flag of 1 means an equality row that is still undecided. On
// failure count and flags are all zero.
int factor_find_dependent_rows_limited(ZLVENV *env, ZLVLP *lp, int32_t *count, int32_t *flags,
                                       double *x, uint64_t tick_limit, double tol) {
  if (!ouris_is_problem(lp) || lp->lpdata == nullptr || count == nullptr || flags == nullptr)
    return 1009;
  LpData *d = lp->lpdata;
  const int32_t m = d->rows, n = d->cols;
  DetClock *clock = fl_clock(env);
  Allocator *a = fl_alloc(env);
  *count = 0;
  int32_t eq = 0;
  for (int32_t i = 0; i < m; ++i) {
    flags[i] = d->sense[i] == 'E' ? 1 : 0;
    eq += flags[i];
  }
  if (x != nullptr)
    for (int32_t i = 0; i < m; ++i) x[i] = d->rhs[i];
  if (eq == 0) return 0;
  // Nothing is flagged when the check cannot run.
  auto fail = [&](int code) {
    for (int32_t i = 0; i < m; ++i) flags[i] = 0;
    return code;
  };
  // The row indices are checked once here, because the loops below use them as subscripts without
  // a test.
  for (int32_t j = 0; j < n; ++j) {
    const int64_t b = d->matbeg[j], e = b + d->matcnt[j];
    for (int64_t q = b; q < e; ++q)
      if (d->matind[q] < 0 || d->matind[q] >= m) return fail(1003);
  }
  // Weights, per-column open counts and marks, the column list, the
  // queues and, when the caller gives none, the transformed right-hand side.
  const int64_t nvar = int64_t(d->icols_art) + m + 1;
  uint64_t bytes = 0;
  if (!zlvsys_size_sum(&bytes, 7, sizeof(double), nvar, sizeof(double), int64_t(m) + 1,
                       sizeof(int32_t), int64_t(n) + 1, sizeof(int32_t), int64_t(n) + 1,
                       sizeof(int32_t), int64_t(n) + 1, sizeof(int32_t), int64_t(m) + 1,
                       sizeof(double), int64_t(m) + 1))
    return fail(1001);
  char *block = static_cast<char *>(zlvsys_malloc(a, bytes + 7 * 16));
  if (block == nullptr) return fail(1001);
  char *at = block;
  auto take = [&](auto *&ptr, int64_t cnt) {
    using T = std::remove_reference_t<decltype(*ptr)>;
    ptr = reinterpret_cast<T *>(at);
    at += (sizeof(T) * uint64_t(cnt) + 15) & ~uint64_t{15};
  };
  double *w_var = nullptr, *w_row = nullptr, *xb = nullptr;
  int32_t *ccnt = nullptr, *active = nullptr, *list = nullptr, *rqueue = nullptr;
  take(w_var, nvar);
  take(w_row, int64_t(m) + 1);
  take(ccnt, int64_t(n) + 1);
  take(active, int64_t(n) + 1);
  take(list, int64_t(n) + 1);
  take(rqueue, int64_t(m) + 1);
  take(xb, int64_t(m) + 1);
  if (x == nullptr) {
    x = xb;
    for (int32_t i = 0; i < m; ++i) x[i] = d->rhs[i];
  }
  // As long as the saved record is set aside, errors are carried in st and not returned, so that
  // the restore below is reached.
  LuFactor *saved = lp->factor;
  lp->factor = nullptr;
  // The equality rows' entries row-wise, all structural columns as
  // candidates; entries below the tolerance never serve as pivots.
  for (int32_t j = 0; j < n; ++j) list[j] = j;
  CandidateRowFile *file = nullptr;
  int st = factor_b_candidates_create(env, lp, list, n, nullptr, 0, tol, nullptr, 0, flags, &file,
                                      clock);
  uint64_t work = 0;
  int32_t k = 0;
  if (st == 0) {
    // Weights: a column with fewer entries in the equality rows weighs
    // more as a pivot column, a row with fewer entries less as a pivot row.
    int32_t cmax = 0;
    for (int32_t j = 0; j < n; ++j) {
      int32_t c = 0;
      // The flags are 0 or 1, so the sum is the number of equality rows the column has entries in.
      for (int64_t q = d->matbeg[j]; q < d->matbeg[j] + d->matcnt[j]; ++q) c += flags[d->matind[q]];
      ccnt[j] = c;
      active[j] = 1;
      if (c > cmax) cmax = c;
    }
    for (int64_t v = 0; v < nvar; ++v) w_var[v] = 1.0;
    // With at most 4 entries per column, a column with 1 entry weighs 0.75 and one with 4 weighs
    // 0.
    for (int32_t j = 0; j < n && cmax > 0; ++j) w_var[j] = 1.0 - double(ccnt[j]) / double(cmax);
    int64_t rmax = 0;
    for (int32_t i = 0; i < m; ++i)
      rmax = std::max<int64_t>(rmax, file->row_start[i + 1] - file->row_start[i]);
    for (int32_t i = 0; i < m; ++i)
      w_row[i] = rmax > 0 ? double(file->row_start[i + 1] - file->row_start[i]) / double(rmax) : 0.0;
    work += 2 * uint64_t(file->row_start[m]) + 2 * uint64_t(m) + 2 * uint64_t(n);
    // A row taken out of the file: inactive, nothing open.
    auto drop_row = [&](int32_t r) {
      file->row_active[r] = 0;
      file->open[r] = 0;
      file->pending[r] = 0;
      flags[r] = 0;
    };
    // Column singletons: the column's one entry in an equality row proves
    // that row independent. The queue holds every column at most once:
    // a count falls to 1 only once.
    int32_t *cqueue = list;
    int32_t qh = 0, qt = 0;
    for (int32_t j = 0; j < n; ++j)
      if (ccnt[j] == 1) cqueue[qt++] = j;
    while (qh < qt) {
      const int32_t j = cqueue[qh++];
      // The count may have dropped to 0 since the column was queued, when its last row was taken
      // out by another column.
      if (!active[j] || ccnt[j] != 1) continue;
      int32_t row = -1;
      for (int64_t q = d->matbeg[j]; q < d->matbeg[j] + d->matcnt[j] && row < 0; ++q)
        if (flags[d->matind[q]] && std::fabs(d->matval[q]) > tol) row = d->matind[q];
      work += uint64_t(d->matcnt[j]) + 3;
      if (row < 0) continue;
      // The column is closed before the row is refreshed, so that the refresh already sees it as
      // inactive.
      active[j] = 0;
      file->col_active[j] = 0;
      factor_b_candidates_refresh_row(file, row, nullptr, clock);
      for (int64_t p = file->row_start[row]; p < file->row_start[row] + file->open[row]; ++p) {
        // A negative entry_col is the complement of the column number, so -6 stands for column 5.
        // Such an entry still counts for its column, but the row singleton step below does not
        // accept it as a pivot.
        const int32_t c = file->entry_col[p] < 0 ? ~file->entry_col[p] : file->entry_col[p];
        if (c != j && active[c] && --ccnt[c] == 1 && qt < n) cqueue[qt++] = c;
      }
      work += 2 * uint64_t(file->open[row]);
      // No change of x is needed here: the column has no entry in another undecided equality row,
      // so eliminating with it would alter nothing.
      drop_row(row);
    }
    // Row singletons: an equality row with one open entry is eliminated
    // from the other equality rows of its column.
    int32_t rh = 0, rt = 0;
    for (int32_t i = 0; i < m; ++i)
      if (flags[i] && file->open[i] == 1) rqueue[rt++] = i;
    while (rh < rt) {
      const int32_t i = rqueue[rh++];
      work += 3;
      if (!flags[i] || file->open[i] != 1) continue;
      factor_b_candidates_refresh_row(file, i, nullptr, clock);
      const int64_t p = file->row_start[i];
      // Tested again because the refresh may have changed the open entries of the row.
      if (file->open[i] != 1 || file->entry_col[p] < 0) continue;
      const int32_t j = file->entry_col[p];
      // With a single entry left the row fixes its column, and ratio is that value. From 2a = 6
      // follows 3, and a row a + b = 5 then keeps 5 - 3 = 2 as its right-hand side.
      const double ratio = x[i] / file->entry_val[p];
      for (int64_t q = d->matbeg[j]; q < d->matbeg[j] + d->matcnt[j]; ++q) {
        const int32_t r = d->matind[q];
        if (r == i || !flags[r]) continue;
        x[r] -= ratio * d->matval[q];
        // The entry is only counted as closed here; it stays in the stored row as pending until
        // the row is refreshed.
        file->open[r] -= 1;
        file->pending[r] += 1;
        // A row reaches one open entry by falling to it, or is queued with one at the start, so it
        // enters the queue once. The bound on rt matches the m + 1 places of the queue.
        if (file->open[r] == 1 && rt <= m) rqueue[rt++] = r;
      }
      work += 2 * uint64_t(d->matcnt[j]);
      active[j] = 0;
      file->col_active[j] = 0;
      drop_row(i);
    }
    // The columns still open in an equality row go to the rank-revealing
    // run (ccnt marks them).
    for (int32_t j = 0; j < n; ++j) ccnt[j] = 0;
    for (int32_t i = 0; i < m; ++i) {
      if (!flags[i]) continue;
      factor_b_candidates_refresh_row(file, i, nullptr, clock);
      for (int64_t p = file->row_start[i]; p < file->row_start[i] + file->open[i]; ++p) {
        const int32_t c = file->entry_col[p] < 0 ? ~file->entry_col[p] : file->entry_col[p];
        if (active[c]) ccnt[c] = 1;
      }
      work += uint64_t(file->open[i]);
    }
    // Collects the marked columns in ascending order; k ends as their number.
    for (int32_t j = 0; j < n; ++j)
      if (ccnt[j]) list[k++] = j;
    work += uint64_t(n);
  }
  factor_b_candidates_free(env, &file);
  detclock_charge(clock, work);
  int32_t left = 0;
  // Zero when every equality row was settled by singletons. The kernel is then not run, and the
  // flags are already all zero.
  for (int32_t i = 0; st == 0 && i < m; ++i) left += flags[i];
  double eprhs = 1e-6;
  if (env != nullptr) zlvparams_get_dbl(env, ZLV_PARAM_EPRHS, &eprhs);
  if (st == 0 && left > 0) {
    // Kernel B restricted to the rows left, under the tick limit, in a
    // fresh record; the check finishes on the factor it leaves there.
    int32_t *pivots = rqueue;
    double u = 0.01;
    st = lu_ensure_factor(env, lp);
    if (st == 0)
      st = factor_find_pivot_rows(env, lp, k, list, w_row, w_var, &u, tol, pivots, flags,
                                  tick_limit);
    FactorMaskedView view;
    int32_t steps = 0, dep = 0;
    if (st == 0 || st == ZLV_FACTOR_REPAIRED) {
      for (int32_t i = 0; i < m; ++i) {
        // Must be counted while flags still holds the mask, which is overwritten further down.
        steps += flags[i] != 0 && pivots[i] != 0;
        dep += flags[i] != 0 && pivots[i] == 0;
      }
      // The run empties every work column without a pivot before it ends,
      // so the rows without a pivot keep no entries; the driver's list
      // names only the pivoted columns and is not needed here.
      st = factor_masked_view(env, lp, steps, nullptr, 0, &view);
    }
    if (st == 0) {
      // From here the flags mean dependent candidates, the form that factor_dependency_finish
      // expects.
      for (int32_t i = 0; i < m; ++i) flags[i] = flags[i] != 0 && pivots[i] == 0 ? 1 : 0;
      if (dep > 0) {
        detclock_charge(clock, factor_dependency_finish(d, &view, steps, flags, x, eprhs));
        dep = 0;
        for (int32_t i = 0; i < m; ++i) dep += flags[i];
      }
      *count = dep;
    }
    factor_masked_view_free(env, &view);
  }
  lu_free_any(env, lp);
  lp->factor = saved;
  // There is no partial answer: a run that ended early, for instance at the tick limit, flags no
  // row at all.
  if (st != 0) {
    *count = 0;
    for (int32_t i = 0; i < m; ++i) flags[i] = 0;
  }
  zlvsys_free(a, &block);
  return st;
}

// ---- Count lists --------------------------------------------------------

namespace {

// A parked node stores the complement of its element. This makes element 0 a distinct -1, which a
// plain minus sign could not do.
bool parked(const CountNode *n) { return n->index < 0; }

// Unparks node e (parked list at heads[park]) into heads[count].
void unpark_into(CountNode **heads, int32_t park, CountNode *node, int32_t e, int32_t count) {
  // The node does not store its list, so the number given to unlink must be the list it really is
  // in; here that is the parked one.
  faclink_unlink(heads, node, park);
  node->index = e;
  faclink_file(heads, node, count);
}

}  // namespace

// Files the elements list[first] up to, but not including, list[end] under their counts. Parked
// ones stay in the parked list. The others must not be in a list already, since no unlink is done.
void faclink_insert_range(int64_t first, int64_t end, const int32_t *counts, const int32_t *list,
                          CountNode *nodes, CountNode **heads, DetClock *clock) {
  for (int64_t t = first; t < end; ++t) {
    const int32_t e = list[t];
    if (parked(&nodes[e])) continue;
    nodes[e].index = e;
    faclink_file(heads, &nodes[e], counts[e]);
  }
  detclock_charge(clock, uint64_t(end > first ? end - first : 0) * 5);
}

// Like faclink_insert_range, but it also looks at parked elements: mode 'r' always brings them
// back, any other mode only when their count is 1. The parked list is the one after maxcount.
void faclink_reinsert_range(int64_t first, int64_t end, const int32_t *counts,
                            const int32_t *list, CountNode *nodes, CountNode **heads,
                            int32_t maxcount, int32_t mode, DetClock *clock) {
  for (int64_t t = first; t < end; ++t) {
    const int32_t e = list[t];
    CountNode *node = &nodes[e];
    if (parked(node)) {
      if (mode == 'r' || counts[e] == 1) unpark_into(heads, maxcount + 1, node, e, counts[e]);
      continue;
    }
    node->index = e;
    faclink_file(heads, node, counts[e]);
  }
  detclock_charge(clock, uint64_t(end > first ? end - first : 0) * 5);
}

// counts must still hold the values under which the elements were filed, so call this before the
// counts are updated. Parked elements remain where they are.
void faclink_remove_range(int64_t first, int64_t end, const int32_t *counts, const int32_t *list,
                          CountNode *nodes, CountNode **heads, DetClock *clock) {
  for (int64_t t = first; t < end; ++t) {
    const int32_t e = list[t];
    if (!parked(&nodes[e])) faclink_unlink(heads, &nodes[e], counts[e]);
  }
  detclock_charge(clock, uint64_t(end > first ? end - first : 0) * 3);
}

// A null exclusion array skips its side completely, heads included; to file every element, pass an
// array of zeros. row_heads needs ncols + 2 places and col_heads max_col_count + 2, the last one
// being the parked list. Excluded nodes are not touched.
void faclink_build_row_col_lists(int32_t ncols, CountNode **col_heads, CountNode **row_heads,
                                 CountNode *col_nodes, CountNode *row_nodes,
                                 const int32_t *col_counts, const int32_t *row_counts,
                                 const int32_t *col_excluded, const int32_t *row_excluded,
                                 int32_t max_col_count, int32_t nrows, DetClock *clock) {
  uint64_t work = 0;
  if (row_excluded != nullptr) {
    for (int32_t c = 0; c <= ncols + 1; ++c) row_heads[c] = nullptr;
    for (int32_t i = 0; i < nrows; ++i) {
      if (row_excluded[i] != 0) continue;
      row_nodes[i].index = i;
      faclink_file(row_heads, &row_nodes[i], row_counts[i]);
    }
    work += uint64_t(nrows) * 7 + (uint64_t(ncols) + 2) * 2 +
            (uint64_t(ncols) + 2) * sizeof(CountNode *) / 8;
  }
  if (col_excluded != nullptr) {
    for (int32_t c = 0; c <= max_col_count + 1; ++c) col_heads[c] = nullptr;
    for (int32_t j = 0; j < ncols; ++j) {
      if (col_excluded[j] != 0) continue;
      col_nodes[j].index = j;
      faclink_file(col_heads, &col_nodes[j], col_counts[j]);
    }
    work += uint64_t(ncols) * 7 + (uint64_t(max_col_count) + 2) * 2 +
            (uint64_t(max_col_count) + 2) * sizeof(CountNode *) / 8;
  }
  detclock_charge(clock, work);
}

// Makes an empty queue for elements 0 to n - 1 with counts up to maxcount. For maxcount 6 there
// are eight heads: lists 0 to 6 and list 7 for parked elements. The caller releases it with
// faclink_queue_free.
int faclink_queue_create(ZLVENV *env, int32_t n, int32_t maxcount, int32_t mode, CountQueue **out) {
  *out = nullptr;
  if (n < 0 || maxcount < 0) return 1003;
  Allocator *a = fl_alloc(env);
  uint64_t bytes = 0;
  if (!zlvsys_size_sum(&bytes, 2, sizeof(CountNode), int64_t(n), sizeof(CountNode *),
                       int64_t(maxcount) + 2))
    return 1001;
  auto *q = static_cast<CountQueue *>(zlvsys_malloc(a, sizeof(CountQueue)));
  if (q == nullptr) return 1001;
  auto *block = static_cast<char *>(zlvsys_malloc(a, bytes));
  if (block == nullptr) {
    zlvsys_free(a, &q);
    return 1001;
  }
  // Nodes first (their size is a multiple of 8), then the heads.
  q->nodes = reinterpret_cast<CountNode *>(block);
  q->heads = reinterpret_cast<CountNode **>(block + ((uint64_t(sizeof(CountNode)) * uint64_t(n) + 15) &
                                                     ~uint64_t{15}));
  for (int32_t c = 0; c <= maxcount + 1; ++c) q->heads[c] = nullptr;
  for (int32_t e = 0; e < n; ++e) q->nodes[e] = CountNode{nullptr, nullptr, e};
  q->maxcount = maxcount;
  q->scan_start = 1;
  q->size = n;
  q->mode = mode;
  *out = q;
  return 0;
}

void faclink_queue_free(ZLVENV *env, CountQueue **q) {
  if (q == nullptr || *q == nullptr) return;
  Allocator *a = fl_alloc(env);
  // nodes is the start of the block that also holds the heads, so this one call frees both. It
  // must come before the queue itself is freed, since the pointer is stored there.
  zlvsys_free(a, &(*q)->nodes);
  zlvsys_free(a, q);
}

// Fills the queue afresh and forgets earlier parking. n must not exceed the size given at
// creation. Excluded elements end up in no list; elements with a park mark are first filed by
// count and then moved to the parked list. scan_start is not changed.
void faclink_queue_build(CountQueue *q, int32_t n, const int32_t *counts, const int32_t *excluded,
                         const int32_t *park, DetClock *clock) {
  const int32_t ph = q->maxcount + 1;
  for (int32_t c = 0; c <= ph; ++c) q->heads[c] = nullptr;
  uint64_t work = (uint64_t(ph) + 1) * sizeof(CountNode *) / 8 + (uint64_t(ph) + 1) * 2;
  for (int32_t e = 0; e < n; ++e) {
    CountNode *node = &q->nodes[e];
    node->next = node->prev = nullptr;
    if (excluded != nullptr && excluded[e] != 0) {
      node->index = e;
      continue;
    }
    node->index = e;
    faclink_file(q->heads, node, counts[e]);
  }
  work += uint64_t(n) * 7;
  if (park != nullptr) {
    for (int32_t e = 0; e < n; ++e) {
      if (park[e] == 0 || (excluded != nullptr && excluded[e] != 0)) continue;
      CountNode *node = &q->nodes[e];
      faclink_unlink(q->heads, node, counts[e]);
      node->index = ~e;
      faclink_file(q->heads, node, ph);
    }
    work += uint64_t(n) * 3;
  }
  detclock_charge(clock, work);
}

// Files an element that is in no list, or brings back a parked one: always in mode 'r', otherwise
// only at count 1.
void faclink_queue_insert(CountQueue *q, int32_t e, int32_t count) {
  CountNode *node = &q->nodes[e];
  const int32_t ph = q->maxcount + 1;
  if (parked(node)) {
    // A node marked parked with an empty parked list is left alone.
    if (q->heads[ph] == nullptr) return;
    if (q->mode == 'r' || count == 1) unpark_into(q->heads, ph, node, e, count);
    return;
  }
  node->index = e;
  faclink_file(q->heads, node, count);
}

// Elements with a skip mark are passed over. The others go through faclink_queue_insert, so its
// rule for parked elements applies here as well.
void faclink_queue_insert_list(CountQueue *q, int32_t n, const int32_t *list,
                               const int32_t *counts, const int32_t *skip, DetClock *clock) {
  uint64_t inserted = 0;
  for (int32_t t = 0; t < n; ++t) {
    const int32_t e = list[t];
    if (skip != nullptr && skip[e] != 0) continue;
    faclink_queue_insert(q, e, counts[e]);
    ++inserted;
  }
  detclock_charge(clock, skip == nullptr ? uint64_t(n > 0 ? n : 0) * 7
                                         : uint64_t(n > 0 ? n : 0) * 2 + inserted * 5);
}

// Takes listed elements out under the counts they were filed with; parked ones are left alone.
void faclink_queue_remove_list(CountQueue *q, int32_t n, const int32_t *list,
                               const int32_t *counts, DetClock *clock) {
  for (int32_t t = 0; t < n; ++t) {
    CountNode *node = &q->nodes[list[t]];
    if (!parked(node)) faclink_unlink(q->heads, node, counts[list[t]]);
  }
  detclock_charge(clock, uint64_t(n > 0 ? n : 0) * 3);
}

// A parked element moves to the list of its new count and is no longer parked. With equal counts
// nothing happens, and it then stays parked.
void faclink_queue_move(CountQueue *q, int32_t e, int32_t old_count, int32_t new_count) {
  if (old_count == new_count) return;
  CountNode *node = &q->nodes[e];
  faclink_unlink(q->heads, node, parked(node) ? q->maxcount + 1 : old_count);
  node->index = e;
  faclink_file(q->heads, node, new_count);
}

// count must be the one the element is filed under. Afterwards the searches for the best element
// do not see it, because they stop at maxcount.
void faclink_queue_park(CountQueue *q, int32_t e, int32_t count) {
  CountNode *node = &q->nodes[e];
  faclink_unlink(q->heads, node, count);
  node->index = ~e;
  faclink_file(q->heads, node, q->maxcount + 1);
}

// Empties the parked list: elements not done go back to the list of their current count, finished
// ones end up in no list.
void faclink_queue_unpark(CountQueue *q, const int32_t *done, const int32_t *counts,
                          DetClock *clock) {
  const int32_t ph = q->maxcount + 1;
  uint64_t n = 0;
  CountNode *node = q->heads[ph];
  q->heads[ph] = nullptr;
  while (node != nullptr) {
    // Taken before the node is filed again, since that rewrites its links.
    CountNode *next = node->next;
    const int32_t e = ~node->index;
    node->index = e;
    if (done[e] == 0) {
      faclink_file(q->heads, node, counts[e]);
    } else {
      node->next = node->prev = nullptr;
    }
    node = next;
    ++n;
  }
  detclock_charge(clock, n * 2);
}

// Nothing that inserts or moves elements lowers scan_start. If the best was found at count 3 and
// another element then falls to count 2, it is missed until this is called.
void faclink_queue_reset_scan(CountQueue *q) { q->scan_start = 1; }

// Returns an element with the smallest count from scan_start on, and 1 / count as its score: 1 for
// count 1, 0.25 for count 4. List 0 and the parked list are not searched. The start moves to the
// list found, so that repeated calls do not walk over empty lists again.
int32_t faclink_queue_best(CountQueue *q, double *score, DetClock *clock) {
  uint64_t looked = 0;
  for (int32_t c = q->scan_start; c <= q->maxcount; ++c, ++looked) {
    if (q->heads[c] != nullptr) {
      q->scan_start = c;
      *score = 1.0 / double(c);
      detclock_charge(clock, looked);
      return q->heads[c]->index;
    }
  }
  // With nothing found the start lies past the last list, so further calls return -1 at once until
  // the scan is reset.
  q->scan_start = q->maxcount + 1;
  *score = 0.0;
  detclock_charge(clock, looked);
  return -1;
}

// Gives the element after the one faclink_queue_best returns, without moving scan_start. If list 2
// holds 7 and list 5 holds 3, the answer is 3 with score 0.2; if list 2 holds 7 and then 9, it is
// 9 with score 0.5. With fewer than two elements in reach it returns -1 and score 0.
int32_t faclink_queue_second_best(CountQueue *q, double *score, DetClock *clock) {
  uint64_t looked = 0;
  int32_t c = q->scan_start;
  for (; c <= q->maxcount && q->heads[c] == nullptr; ++c) ++looked;
  if (c <= q->maxcount && q->heads[c]->next != nullptr) {
    *score = 1.0 / double(c);
    detclock_charge(clock, looked);
    return q->heads[c]->next->index;
  }
  // The first list has only one element, so the search goes on behind it. If no list was found
  // above, c is already past the end and the loop does not run.
  for (++c; c <= q->maxcount && q->heads[c] == nullptr; ++c) ++looked;
  detclock_charge(clock, looked);
  if (c <= q->maxcount) {
    *score = 1.0 / double(c);
    return q->heads[c]->index;
  }
  *score = 0.0;
  return -1;
}
