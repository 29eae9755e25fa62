// Initial primal steepest-edge norms: the reference framework, norms
// stored with the basis, the slack basis, and exact norms 1 + |B^-1 a_j|^2,
// either column by column (one sparse forward solve per nonbasic column)
// or row by row (one sparse backward solve per basis row, its pivot row
// squared into every column's norm); and the discarding of stored norms.
#include "zelvo/env/env.h"
#include "zelvo/env/limits.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/lu/lu.h"
#include "zelvo/lu/solve.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/solution.h"
#include "zelvo/model/sparse.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/simplex/pprice.h"
#include "zelvo/simplex/price.h"
#include "zelvo/simplex/price_core.h"
#include "zelvo/simplex/primopt.h"

using namespace pricecore;

namespace {

// Upper limit put on every norm at the end of spsprice_init_norms, whichever way it was obtained:
// a norm of 3e9 is kept as 1e8.
constexpr double kCap = 1e8;

bool display(ZLVENV *env) {
  int32_t v = 0;
  if (env != nullptr) zlvparams_get_int(env, ZLV_PARAM_SIMDISPLAY, &v);
  // With a null environment v stays 0, so the channel is not looked up.
  return v != 0 && env_results_channel(env) != nullptr;
}

void say(ZLVENV *env, const char *text) {
  if (!display(env)) return;
  message_printf(env, env_results_channel(env), "%s", text);
  message_flush_channel(env_results_channel(env));
}

bool excluded(const ZLVLP *lp, int32_t j) { return mark(lp, j) == kPriceMarkExcluded; }

bool stop_requested(ZLVENV *env, int32_t *stopped) {
  // Without an environment there is nothing to poll and the computation runs to its end. The flag
  // is optional, so callers rely on the return value.
  if (env == nullptr || callback_check_termination(env) == 0) return false;
  if (stopped != nullptr) *stopped = 1;
  return true;
}

// 1 + |B^-1 a_j|^2 by a sparse forward solve into the record's work vector
// (left empty).
double exact_norm(ZLVLP *lp, PrimalEdgePricing *rec, int32_t j, DetClock *clock) {
  LuFactor *f = lp->factor;
  SparseVec col;
  sparse_get_column(lp, j, &col);
  DenseIndexedVec *x = &rec->nwork;
  double s = 1.0;
  // Without a factor the basis is taken as the identity, and the norm comes from the column
  // itself: entries 3 and 4 give 1 + 9 + 16 = 26.
  if (f == nullptr) {
    for (int32_t k = 0; k < col.count; ++k) s += col.values[k] * col.values[k];
    detclock_charge(clock, 2 * uint64_t(col.count));
    return s;
  }
  lu_visit(f, [&]<class R, class I>() { solve_ftran_sparse<R, I>(lu_as<R, I>(f), x, &col, clock); });
  s += sparse_dvec_sumsq(x, clock);
  // The work vector is shared by all columns, so it has to be empty again before the next solve.
  sparse_dvec_clear(x, clock);
  return s;
}

// Column-wise exact norms: basic and excluded columns 1.
void column_wise(ZLVENV *env, ZLVLP *lp, PrimalEdgePricing *rec, int32_t *stopped, DetClock *clock) {
  say(env, "Initializing primal norms . . .\n");
  const int32_t N = lp->lpdata->icols_art;
  const int32_t *stat = solution_colstat(lp->solution);
  double *g = rec->gamma;
  for (int32_t j = 0; j < N; ++j) {
    if (stat[j] == 1 || excluded(lp, j)) {
      g[j] = 1.0;
      continue;
    }
    g[j] = exact_norm(lp, rec, j, clock);
    // Polled after each solve, the costly step. On a stop the norms computed so far are kept and
    // the later entries of gamma are not written.
    if (stop_requested(env, stopped)) return;
  }
  detclock_charge(clock, 2 * uint64_t(N));
}

// Row-wise exact norms: gamma_j = 1 + sum_i (rho_i a_j)^2 over the rows
// rho_i of B^-1. A basis position whose basic column is the only basic
// column in some row r has rho_i = e_r^T / a, so row r of the matrix gives
// its terms without a solve. False when the scratch or the row-wise copy
// cannot be had (nothing changed then).
bool row_wise(ZLVENV *env, ZLVLP *lp, PrimalEdgePricing *rec, int32_t *stopped, DetClock *clock) {
  const LpData *d = lp->lpdata;
  const int32_t m = d->rows, wc = d->wcols;
  LuFactor *f = lp->factor;
  // A false return here or after the allocations below comes before gamma is touched, so the
  // caller can fall back to column_wise.
  if (f == nullptr || price_rowcopy_build(env, lp) != 0 || lp->rowwise == nullptr) return false;
  Allocator *a = alloc_of(env);
  const size_t mm = size_t(m > 0 ? m : 1);
  auto *count = static_cast<int32_t *>(zlvsys_calloc(a, mm, sizeof(int32_t)));
  auto *single = static_cast<int32_t *>(zlvsys_malloc(a, mm * sizeof(int32_t)));
  auto *factor = static_cast<double *>(zlvsys_malloc(a, mm * sizeof(double)));
  if (count == nullptr || single == nullptr || factor == nullptr) {
    zlvsys_free(a, &count);
    zlvsys_free(a, &single);
    zlvsys_free(a, &factor);
    return false;
  }
  say(env, "Initializing primal norms rowwise . . .\n");
  const int32_t *head = solution_head(lp->solution);
  const int32_t *stat = solution_colstat(lp->solution);
  const int32_t N = d->icols_art;
  uint64_t work = 0;
  // Basic columns per row.
  for (int32_t i = 0; i < m; ++i) {
    const int32_t j = head[i];
    // -1 means that this position needs a backward solve; it stays so for a head entry outside
    // 0..N-1.
    single[i] = -1;
    if (j < 0 || j >= N) continue;
    if (j < wc) {
      for (int64_t k = d->matbeg[j]; k < d->matend[j]; ++k) ++count[d->matind[k]];
      work += uint64_t(d->matend[j] - d->matbeg[j]);
    } else {
      ++count[d->slack_rows[j - wc]];
    }
  }
  // Rows owned by a single basic column.
  for (int32_t i = 0; i < m; ++i) {
    const int32_t j = head[i];
    if (j < 0 || j >= N) continue;
    if (j < wc) {
      for (int64_t k = d->matbeg[j]; k < d->matend[j]; ++k) {
        const int32_t r = d->matind[k];
        const double v = d->matval[k];
        // When row r holds no other basic column, row r of B is v times the unit row of position
        // i, so row i of the inverse is the unit row of r divided by v. With v = 4 the factor is
        // 0.0625, and an entry 2 in row r adds 4 * 0.0625 = 0.25, which is (2/4)^2. A stored zero
        // is counted in count but cannot serve as the divisor. One such row is enough, hence the
        // break.
        if (count[r] == 1 && v != 0.0) {
          single[i] = r;
          factor[i] = 1.0 / (v * v);
          break;
        }
      }
      work += uint64_t(d->matend[j] - d->matbeg[j]);
    } else {
      const int32_t r = d->slack_rows[j - wc];
      if (count[r] == 1) {
        single[i] = r;
        factor[i] = 1.0;  // slack coefficients are +1 or -1
      }
    }
  }
  detclock_charge(clock, 2 * work + 4 * uint64_t(m));
  double *g = rec->gamma;
  // The leading 1 of each norm; the loop over basis positions only adds squares to it, so it must
  // be set first.
  for (int32_t j = 0; j < N; ++j) g[j] = 1.0;
  detclock_charge(clock, uint64_t(N));
  DenseIndexedVec *row = &rec->nwork;
  SparseVec *rho = &rec->rho;
  RowwiseMatrix *copy = lp->rowwise;
  for (int32_t i = 0; i < m; ++i) {
    if (single[i] >= 0) {
      price_add_weighted_row_squares(copy, single[i], g, factor[i], clock);
      continue;
    }
    // Solves for row i of the inverse; its product with the row-wise matrix then gives the i-th
    // component of B^-1 a_j for many columns j at once.
    lu_visit(f, [&]<class R, class I>() { solve_btran_unit<R, I>(lu_as<R, I>(f), rho, i, clock); });
    price_row_times_matrix(row, rho, copy, stat, nullptr, clock);
    for (int32_t k = 0; k < row->nnz; ++k) {
      const int32_t j = row->indices[k];
      const double v = row->values[j];
      if (v != 0.0) g[j] += v * v;
    }
    detclock_charge(clock, 3 * uint64_t(row->nnz > 0 ? row->nnz : 0));
    // Leaves by break so that the work vectors are still emptied and the scratch is freed. The
    // function then returns true, since a stop must not make the caller start column_wise.
    if (stop_requested(env, stopped)) break;
  }
  rho->count = 0;
  row->nnz = -1;
  sparse_dvec_clear(row, clock);
  zlvsys_free(a, &count);
  zlvsys_free(a, &single);
  zlvsys_free(a, &factor);
  return true;
}

}  // namespace

// Picks the cheapest source that applies: the reference framework in pricing mode 3, then norms
// stored with the basis when reuse is set, then the direct formula for a slack basis, and exact
// solves last. Without a primal record, its steepest-edge record or a solution it only clears the
// stop flag.
void spsprice_init_norms(ZLVENV *env, ZLVLP *lp, int32_t *stopped, int32_t reuse) {
  if (stopped != nullptr) *stopped = 0;
  if (!ouris_is_problem(lp) || lp->primal == nullptr || lp->primal->steepest_pricing == nullptr ||
      lp->solution == nullptr)
    return;
  PrimalSimplexWork *w = lp->primal;
  PrimalEdgePricing *rec = w->steepest_pricing;
  DetClock *clock = clock_of(env);
  const LpData *d = lp->lpdata;
  const int32_t m = d->rows, n = d->cols, wc = d->wcols, N = d->icols_art;
  const int32_t *stat = solution_colstat(lp->solution);
  double *g = rec->gamma;
  if (w->pricing_mode == 3) {
    // Reference framework: rebuilt from the current statuses.
    if (rec->ref != nullptr) {
      // Nonbasic columns form the framework and basic ones are outside it. The m entries from
      // rec->room on are cleared too, and gamma below starts at 1 for members and 0 for the rest.
      for (int32_t j = 0; j < N; ++j) rec->ref[j] = stat[j] == 1 ? 0 : 1;
      for (int32_t i = 0; i < m; ++i) rec->ref[rec->room + i] = 0;
    }
    for (int32_t j = 0; j < N; ++j) g[j] = stat[j] == 1 ? 0.0 : 1.0;
    detclock_charge(clock, 2 * uint64_t(N + m));
  } else if (reuse != 0 && ouris_has_pnorms(lp)) {
    say(env, "Reinitializing primal norms . . .\n");
    const BasisRecord *b = lp->basis;
    // Number of leading columns with a stored norm, clamped to 0..n. With n = 10 and a stored
    // count of 7, columns 0 to 6 are copied and 7 to 9 are computed by exact_norm below.
    int32_t k = b->norm_word;
    if (k < 0) k = 0;
    if (k > n) k = n;
    for (int32_t j = 0; j < k; ++j) g[j] = b->pcnorm[j];
    // Columns from n on have no entry of their own in pcnorm; they take the norm stored for the
    // row of their first matrix entry, or 1 when they have none.
    for (int32_t j = n; j < wc; ++j) {
      const int64_t beg = d->matbeg[j];
      const int32_t r = d->matend[j] > beg ? d->matind[beg] : -1;
      g[j] = (r >= 0 && r < m) ? b->prnorm[r] : 1.0;
    }
    for (int32_t j = wc; j < N; ++j) {
      const int32_t r = d->slack_rows[j - wc];
      g[j] = (r >= 0 && r < m) ? b->prnorm[r] : 1.0;
    }
    long long computed = 0;
    for (int32_t j = k; j < n; ++j) {
      if (excluded(lp, j)) {
        g[j] = 1.0;
        continue;
      }
      g[j] = exact_norm(lp, rec, j, clock);
      ++computed;
    }
    detclock_charge(clock, 2 * uint64_t(N));
    if (computed != 0 && display(env)) {
      message_printf(env, env_results_channel(env), "Computed %lld new norms.\n", computed);
      message_flush_channel(env_results_channel(env));
    }
  } else {
    const int32_t *head = solution_head(lp->solution);
    bool slack_basis = true;
    // With only slacks basic, B is diagonal with entries +1 or -1, so the inverse changes signs
    // but no squares. The norm is then 1 plus the column's sum of squares, without a solve. An
    // empty basis (m = 0) also passes.
    for (int32_t i = 0; i < m && slack_basis; ++i) slack_basis = head[i] >= wc;
    if (slack_basis) {
      for (int32_t j = 0; j < wc; ++j) {
        if (stat[j] == 1 || excluded(lp, j)) {
          g[j] = 1.0;
          continue;
        }
        double s = 1.0;
        for (int64_t k = d->matbeg[j]; k < d->matend[j]; ++k) s += d->matval[k] * d->matval[k];
        g[j] = s;
      }
      // A nonbasic slack has a single coefficient of +1 or -1, hence 1 + 1 = 2.
      for (int32_t j = wc; j < N; ++j) g[j] = stat[j] == 1 ? 1.0 : 2.0;
      detclock_charge(clock, uint64_t(N) + uint64_t(lp->simplex != nullptr ? lp->simplex->counter[2] : 0));
    } else if (2 * int64_t(m) >= int64_t(N) || !row_wise(env, lp, rec, stopped, clock)) {
      column_wise(env, lp, rec, stopped, clock);
    }
  }
  for (int32_t j = 0; j < N; ++j)
    if (g[j] > kCap) g[j] = kCap;
  rec->stale = 1;
}

int price_killpnorms(ZLVENV *env, ZLVLP *lp) {
  if (!ouris_is_problem(lp)) return 1009;
  if (lp->probtype == ZLV_PROB_FIXEDMILP || lp->probtype == ZLV_PROB_FIXEDMIQP ||
      lp->probtype == ZLV_PROB_FIXEDMIQCP)
    return 1023;
  if (ouris_has_pnorms(lp)) {
    Allocator *a = alloc_of(env);
    zlvsys_free(a, &lp->basis->pcnorm);
    zlvsys_free(a, &lp->basis->prnorm);
    // The count goes to zero together with the arrays, because spsprice_init_norms uses it as the
    // number of entries to copy from pcnorm. A problem without stored norms also returns 0.
    lp->basis->norm_word = 0;
  }
  return 0;
}
