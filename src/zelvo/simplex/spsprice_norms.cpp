// Initial primal steepest-edge norms: the reference framework, norms
// stored with the basis, the slack basis, and exact norms 1 + |B^-1 a_j|^2
// by forward solves; and the discarding of stored norms.
#include <vector>

#include "zelvo/env/env.h"
#include "zelvo/env/limits.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/lu/lu.h"
#include "zelvo/lu/solve.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/solution.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/simplex/pprice.h"
#include "zelvo/simplex/price.h"
#include "zelvo/simplex/price_core.h"
#include "zelvo/simplex/primopt.h"

using namespace pricecore;

namespace {

constexpr double kCap = 1e8;

bool display(ZLVENV *env) {
  int32_t v = 0;
  if (env != nullptr) zlvparams_get_int(env, ZLV_PARAM_SIMDISPLAY, &v);
  return v != 0 && env_results_channel(env) != nullptr;
}

void say(ZLVENV *env, const char *text) {
  if (!display(env)) return;
  message_printf(env, env_results_channel(env), "%s", text);
  message_flush_channel(env_results_channel(env));
}

// 1 + |B^-1 a_j|^2 through a dense forward solve; work is m-sized scratch
// that is zero on entry and on return.
double exact_norm(ZLVLP *lp, int32_t j, std::vector<double> &work, DetClock *clock) {
  LuFactor *f = lp->factor;
  const int32_t m = lp->lpdata->rows;
  SparseVec col;
  sparse_get_column(lp, j, &col);
  for (int32_t k = 0; k < col.count; ++k) {
    const int32_t i = col.indices[k];
    if (i >= 0 && i < m) work[size_t(i)] += col.values[k];
  }
  if (f != nullptr)
    lu_visit(f, [&]<class R, class I>() { solve_ftran<R, I>(lu_as<R, I>(f), work.data(), work.data(), clock); });
  double s = 1.0;
  for (int32_t i = 0; i < m; ++i) {
    s += work[size_t(i)] * work[size_t(i)];
    work[size_t(i)] = 0.0;
  }
  detclock_charge(clock, 2 * uint64_t(m) + 2 * uint64_t(col.count));
  return s;
}

bool excluded(const ZLVLP *lp, int32_t j) { return mark(lp, j) == kPriceMarkExcluded; }

}  // namespace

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
      for (int32_t j = 0; j < N; ++j) rec->ref[j] = stat[j] == 1 ? 0 : 1;
      for (int32_t i = 0; i < m; ++i) rec->ref[N + i] = 0;
    }
    for (int32_t j = 0; j < N; ++j) g[j] = stat[j] == 1 ? 0.0 : 1.0;
    detclock_charge(clock, 2 * uint64_t(N + m));
  } else if (reuse != 0 && ouris_has_pnorms(lp)) {
    say(env, "Reinitializing primal norms . . .\n");
    const BasisRecord *b = lp->basis;
    int32_t k = b->norm_word;
    if (k < 0) k = 0;
    if (k > n) k = n;
    for (int32_t j = 0; j < k; ++j) g[j] = b->pcnorm[j];
    for (int32_t j = n; j < wc; ++j) {
      const int64_t beg = d->matbeg[j];
      const int32_t r = d->matend[j] > beg ? d->matind[beg] : -1;
      g[j] = (r >= 0 && r < m) ? b->prnorm[r] : 1.0;
    }
    for (int32_t j = wc; j < N; ++j) {
      const int32_t r = d->slack_rows[j - wc];
      g[j] = (r >= 0 && r < m) ? b->prnorm[r] : 1.0;
    }
    std::vector<double> work(size_t(m > 0 ? m : 1), 0.0);
    long long computed = 0;
    for (int32_t j = k; j < n; ++j) {
      if (excluded(lp, j)) {
        g[j] = 1.0;
        continue;
      }
      g[j] = exact_norm(lp, j, work, clock);
      ++computed;
    }
    if (computed != 0 && display(env)) {
      message_printf(env, env_results_channel(env), "Computed %lld new norms.\n", computed);
      message_flush_channel(env_results_channel(env));
    }
  } else {
    const int32_t *head = solution_head(lp->solution);
    bool slack_basis = true;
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
      for (int32_t j = wc; j < N; ++j) g[j] = stat[j] == 1 ? 1.0 : 2.0;
      detclock_charge(clock, uint64_t(N) + uint64_t(lp->simplex != nullptr ? lp->simplex->counter[2] : 0));
    } else {
      // Exact norms column by column, one forward solve per nonbasic
      // column, whatever the column count.
      say(env, "Initializing primal norms . . .\n");
      std::vector<double> work(size_t(m > 0 ? m : 1), 0.0);
      for (int32_t j = 0; j < N; ++j) {
        if (stat[j] == 1 || excluded(lp, j)) {
          g[j] = 1.0;
          continue;
        }
        g[j] = exact_norm(lp, j, work, clock);
        if (env != nullptr && callback_check_termination(env) != 0) {
          if (stopped != nullptr) *stopped = 1;
          break;
        }
      }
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
    lp->basis->norm_word = 0;
  }
  return 0;
}
