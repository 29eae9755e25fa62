// Automatic primal pricing: partial pricing first, then devex or steepest
// edge (and between those two) as the measured cost of the iterations
// says, with fall-backs when a record cannot be allocated.
#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/lu/lu.h"
#include "zelvo/model/load.h"
#include "zelvo/model/solution.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/message.h"
#include "zelvo/simplex/pprice.h"
#include "zelvo/simplex/price.h"
#include "zelvo/simplex/price_core.h"
#include "zelvo/simplex/primopt.h"
#include "zelvo/simplex/progress.h"

using namespace pricecore;

namespace {

// Sums and counts are cleared together because poptutil_choose_pricing divides one by the other.
// With zero counts, its comparison of devex with steepest edge waits until enough new samples have
// come in.
void zero_stats(PrimalSimplexWork *w) {
  w->row_samples = w->ftran_samples = w->btran_samples = 0;
  w->row_solve_work = w->row_entries = w->ftran_work = 0.0;
  w->btran_work = w->btran_extra_work = 0.0;
}

void warn(ZLVENV *env, const char *text) {
  if (env_warning_channel(env) != nullptr) message_printf(env, env_warning_channel(env), "%s", text);
}

// Clears the listed marks of the partial record's candidates and frees it.
void drop_partial(ZLVENV *env, ZLVLP *lp) {
  // Without a partial record there is nothing to release. Without a simplex record the marks are
  // skipped, but the partial record is still freed.
  PrimalPartialPricing *r = lp->primal->partial_pricing;
  if (r == nullptr) return;
  int32_t *marks = lp->simplex != nullptr ? lp->simplex->icol : nullptr;
  for (int32_t k = 0; k < r->count && marks != nullptr; ++k) {
    const int32_t j = r->cols[k];
    // A listed or rejected candidate is free again; an excluded fixed
    // column stays out of pricing.
    if (j >= 0 && j < lp->lpdata->icols && marks[j] != kPriceMarkExcluded) marks[j] = 0;
  }
  // The charge reads r->count, so it has to come before the record is freed.
  detclock_charge(clock_of(env), 2 * uint64_t(r->count > 0 ? r->count : 0));
  sppprice_free(env, lp);
}

// The candidate list of the partial record after a fall-back to it.
void hook_partial_list(PrimalSimplexWork *w) {
  // A list that is already hooked stays. Otherwise the pointer is borrowed from the partial
  // record, which must outlive its use.
  if (w->candidate_list == nullptr && w->partial_pricing != nullptr) {
    w->candidate_count = w->list_length;
    w->candidate_list = w->partial_pricing->list;
  }
}

// Used when partial pricing is left, for either successor. The reduced costs are requested anew,
// and the progress snapshot comes last, after the costs and weights have been reset.
void after_switch(ZLVENV *env, ZLVLP *lp) {
  PrimalSimplexWork *w = lp->primal;
  w->recompute_request = kPrimalNotSet;
  price_set_primal_cost_vector(lp, clock_of(env));
  spdprice_reset_weights(lp, clock_of(env));
  progress_snapshot(&w->progress, lp);
}

void announce(ZLVENV *env, ZLVLP *lp) {
  PrimalSimplexWork *w = lp->primal;
  // A partial record still in place means the switch fell back to it, so nothing is announced.
  if (w->partial_pricing != nullptr || primopt_int_param(env, ZLV_PARAM_SIMDISPLAY, 1) == 0 ||
      env_results_channel(env) == nullptr)
    return;
  // Before the first iteration the choice reads as "Using", later as "Switched to".
  const bool first = lp->solution->lscalar[0] == 0;
  const bool devex = w->devex_pricing != nullptr;
  message_printf(env, env_results_channel(env), "%s",
                 first ? (devex ? "Using devex.\n" : "Using steepest-edge.\n")
                       : (devex ? "Switched to devex.\n" : "Switched to steepest-edge.\n"));
}

int to_devex(ZLVENV *env, ZLVLP *lp) {
  PrimalSimplexWork *w = lp->primal;
  zero_stats(w);
  PrimalPartialPricing *partial = w->partial_pricing;
  PrimalEdgePricing *edge = w->steepest_pricing;
  // The records in use are unhooked while the devex set-up runs and put back whatever its result:
  // success frees them through the work record, failure falls back on them.
  w->partial_pricing = nullptr;
  w->steepest_pricing = nullptr;
  const int st = spdprice_setup(env, lp);
  w->partial_pricing = partial;
  w->steepest_pricing = edge;
  if (st == 0) {
    if (partial != nullptr) {
      drop_partial(env, lp);
      after_switch(env, lp);
    } else {
      spsprice_free(env, lp);
    }
    announce(env, lp);
    return 0;
  }
  if (st == 1001) {
    // This flag makes poptutil_choose_pricing return at once from now on. For other codes, the
    // fixed mode set below has the same effect, since only mode 0 is automatic.
    w->pricing_memory_failed = 1;
    warn(env, "Not enough memory for devex.\n");
  }
  spdprice_free(env, lp);
  // No partial record means the run came from steepest edge, whose record is still hooked, so mode
  // 3 carries on with it.
  if (w->partial_pricing == nullptr) {
    w->pricing_mode = 3;
  } else {
    price_rowcopy_free(env, lp);
    w->pricing_mode = -1;
    hook_partial_list(w);
  }
  announce(env, lp);
  return st;
}

int to_steepest(ZLVENV *env, ZLVLP *lp) {
  PrimalSimplexWork *w = lp->primal;
  zero_stats(w);
  w->pricing_mode = 3;
  PrimalPartialPricing *partial = w->partial_pricing;
  PrimalDevexPricing *devex = w->devex_pricing;
  w->partial_pricing = nullptr;
  w->devex_pricing = nullptr;
  int st = spsprice_setup(env, lp);
  w->partial_pricing = partial;
  w->devex_pricing = devex;
  if (st == 0) {
    if (partial != nullptr) {
      drop_partial(env, lp);
      after_switch(env, lp);
    } else {
      spdprice_free(env, lp);
      w->recompute_request = kPrimalNotSet;
      price_set_primal_cost_vector(lp, clock_of(env));
      spsprice_init_norms(env, lp, nullptr, 0);
      progress_snapshot(&w->progress, lp);
    }
    announce(env, lp);
    return 0;
  }
  if (st == 1001) {
    w->pricing_memory_failed = 1;
    warn(env, "Not enough memory for steepest-edge.\n");
  }
  spsprice_free(env, lp);
  // Coming from devex, up to two set-ups are tried in turn.
  if (partial == nullptr) {
    // Back to devex, else to partial pricing.
    w->pricing_mode = 1;
    int back = spdprice_setup(env, lp);
    if (back != 0) {
      if (back == 1001) {
        w->pricing_memory_failed = 1;
        warn(env, "Not enough memory for devex.\n");
      }
      spdprice_free(env, lp);
      price_rowcopy_free(env, lp);
      w->pricing_mode = -1;
      back = sppprice_setup(env, lp);
      if (back != 0) {
        if (back == 1001) {
          w->pricing_memory_failed = 1;
          warn(env, "Not enough memory for partial.\n");
        }
        // With no pricing record set up, the code of this last failure is returned instead of the
        // steepest-edge one.
        return back;
      }
    }
  } else {
    spdprice_free(env, lp);
    price_rowcopy_free(env, lp);
    w->pricing_mode = -1;
  }
  hook_partial_list(w);
  announce(env, lp);
  // The caller learns of the failed set-up even when a fall-back holds.
  return st;
}

}  // namespace

int poptutil_choose_pricing(ZLVENV *env, ZLVLP *lp) {
  PrimalSimplexWork *w = lp != nullptr ? lp->primal : nullptr;
  if (w == nullptr || w->pricing_mode != 0 || w->pricing_memory_failed == 1) return 0;
  if (w->partial_pricing == nullptr && w->devex_pricing == nullptr && w->steepest_pricing == nullptr)
    return 0;
  const LpData *d = lp->lpdata;
  const LuFactor *f = lp->factor;
  const double active = lp->simplex != nullptr ? double(lp->simplex->counter[2]) : 0.0;
  // The basis and factor sizes of the last refactorisation.
  double basis_nnz = 0.0, factor_nnz = 0.0;
  // The sizes lie in the typed factor, so lu_visit supplies its types. Without a factor both stay
  // 0.
  if (f != nullptr)
    lu_visit(f, [&]<class R, class I>() {
      const auto *g = static_cast<const LuFactorT<R, I> *>(f);
      basis_nnz = double(g->basis_nnz_at_refactor);
      factor_nnz = double(g->factor_nnz_at_refactor);
    });
  const double E = active - basis_nnz;
  // The small terms here and in M keep the divisions below from a zero divisor.
  const double F = factor_nnz + 1e-10;
  const double M = double(d->icols_art) + 1e-10;
  // Iterations per working column: 500 iterations on 2000 columns give 0.25.
  const double T = double(lp->solution->lscalar[0]) / M;
  double k = M < 1000 ? 4 : M < 10000 ? 8 : M < 100000 ? 12 : 16;
  if (w->steepest_pricing != nullptr) k *= 4;
  const bool aux = (d->usercuts != nullptr || d->lazycons != nullptr) &&
                   primopt_int_param(env, ZLV_PARAM_PERIND, 0) == 0;
  if (w->partial_pricing != nullptr) {
    const bool leave = (aux && E < 5 * F) || (w->phase == 2 && 4 * E < 11 * F) ||
                       (d->rows >= 1000 && 3 * E < 2 * F) || E / F < 2.5 * T;
    const double c = aux ? 2.5 : 1.5;
    // Must be tested before `leave`: c is at most 2.5, so a ratio passing here also satisfies E /
    // F < 2.5 * T, and devex would take every such case. With T = 0.4 and no aux, E / F = 0.5 is
    // below 0.6 and gives steepest edge, while 0.8 is below 1.0 and gives devex.
    if (E / F < c * T) return to_steepest(env, lp);
    if (leave) return to_devex(env, lp);
    return 0;
  }
  // Each count must exceed k, which also keeps the averages below from dividing by zero. 2000
  // columns give k = 8, or 32 under steepest edge.
  if (!(double(w->row_samples) > k && double(w->ftran_samples) > k && double(w->btran_samples) > k))
    return 0;
  const double D = 3 * w->row_solve_work / double(w->row_samples) +
                   6 * w->ftran_work / double(w->ftran_samples) +
                   6 * w->btran_work / double(w->btran_samples);
  // S is D plus the row and extra backward-solve work, so S against D weighs that surcharge.
  const double S = active / double(d->cols + 1) * w->row_entries / double(w->row_samples) +
                   6 * w->btran_extra_work / double(w->btran_samples) + D;
  // The tolerated surcharge grows with the iterations. T = 0.4 gives 1.2: devex yields when S is
  // below 1.2 D, steepest edge only when S is above 3 D. The gap between keeps the two from
  // alternating.
  double fac = T + 0.8;
  if (aux) fac *= 1.4;
  const bool back = w->devex_pricing == nullptr && 2.5 * D * fac < S;
  // Scales the sums to k samples with unchanged averages: 400 over 40 samples becomes 80 over 8.
  // Older measurements then weigh less against new ones. The counts are overwritten last because
  // these lines divide by them.
  w->row_solve_work *= k / double(w->row_samples);
  w->row_entries *= k / double(w->row_samples);
  w->ftran_work *= k / double(w->ftran_samples);
  w->btran_work *= k / double(w->btran_samples);
  w->btran_extra_work *= k / double(w->btran_samples);
  w->row_samples = w->ftran_samples = w->btran_samples = int64_t(k);
  if (w->devex_pricing != nullptr && S < D * fac) return to_steepest(env, lp);
  if (back && w->devex_pricing == nullptr) return to_devex(env, lp);
  return 0;
}

int poptutil_refresh_and_choose_pricing(ZLVENV *env, ZLVLP *lp) {
  PrimalSimplexWork *w = lp != nullptr ? lp->primal : nullptr;
  if (w == nullptr || lp->simplex == nullptr || lp->solution == nullptr) return 1009;
  const LuFactor *f = lp->factor;
  // A valid factor carrying updates is kept as long as no iteration has been counted.
  const bool iterated = lp->solution->lscalar[0] > 0;
  // The driver's refactorisation takes a repaired basis (9002) as success
  // and recomputes the basic values; otherwise they are recomputed here.
  const int st = f == nullptr || f->valid == 0 || (iterated && f->updates > 0) ? primopt_refactor(env, lp)
                                                                                : poptutil_refresh_basis(env, lp);
  if (st != 0) return st;
  // The phase has to be settled first, because the choice under partial pricing depends on it.
  poptutil_set_phase(w->phase_tol, lp, 1, clock_of(env));
  return poptutil_choose_pricing(env, lp);
}
