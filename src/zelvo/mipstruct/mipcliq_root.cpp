// Root structure set-up of a MIP solve: implication and clique tables,
// GUB links and knapsack row classification, in their fixed order.
#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/env/callback.h"
#include "zelvo/mip/callback_invoke.h"
#include "zelvo/mip/mipbbusr.h"
#include "zelvo/mip/mipclone.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mipstruct/mipagg.h"
#include "zelvo/mipstruct/mipcliq.h"
#include "zelvo/mipstruct/mipgublink.h"
#include "zelvo/mip/mipivar_link.h"
#include "zelvo/mipstruct/mipimpl.h"
#include "zelvo/mipstruct/mipknap.h"
#include "zelvo/mipstruct/mipminip.h"
#include "zelvo/mipstruct/mipprobe.h"
#include "zelvo/model/load.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/zeit.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

// Infeasible bounds on any column after a fixing step.
bool crossed(const double *lower, const double *upper, int32_t n) {
  for (int32_t j = 0; j < n; ++j)
    if (lower[j] > upper[j] + 1e-9) return true;
  return false;
}

int infeasible_status(const MipSearchState *st) { return mipincum_has_solution(st->incumbent) != 0 ? 101 : 103; }

// Progress of the root clique growth: a line on the results channel at
// most once per 10,000 ticks while the MIP display is on, and the
// informational callback.
struct GrowthProgress {
  ZLVENV *env;
  ZLVLP *lp;
  MipSearchState *st;
  TimerRecord timer;
  uint64_t last;
  int32_t display;
};

int growth_progress(void *ctx, int32_t i, int32_t count) {
  auto *p = static_cast<GrowthProgress *>(ctx);
  const double fraction = count > 0 ? double(i) / double(count) : 0.0;
  if (p->display > 0 && zeit_ticks_interval_passed(p->env, &p->timer, 10000.0) != 0)
    message_printf(p->env, env_results_channel(p->env),
                   "Elapsed time = %.2f sec. (%.2f ticks) for %.0f%% of clique growth\n", zeit_elapsed(p->env, &p->timer),
                   zeit_ticks_elapsed(p->env, &p->timer), 100.0 * fraction);
  const int s = mipbbusr_infocallback(p->env, p->lp, p->st, nullptr, 0, 0, fraction, 107, 0, &p->last, 0);
  return s != 0 ? s : callback_invoke_local_progress(p->env, p->lp, p->st);
}

// The same for clique merging, whose lines need a display level above 1.
struct MergeProgress {
  GrowthProgress base;
  int32_t printed;
};

int merge_progress(void *ctx, int32_t done, int32_t total) {
  auto *p = static_cast<MergeProgress *>(ctx);
  const double fraction = total > 0 ? double(done) / double(total) : 0.0;
  const int s = mipbbusr_infocallback(p->base.env, p->base.lp, p->base.st, nullptr, 0, 0, fraction, 107, 2,
                                      &p->base.last, 0);
  if (s != 0) return s;
  if (p->base.display > 1 && zeit_ticks_interval_passed(p->base.env, &p->base.timer, 10000.0) != 0) {
    message_printf(p->base.env, env_results_channel(p->base.env),
                   "Elapsed time = %.2f sec. (%.2f ticks) for %.0f%% of clique merging\n",
                   zeit_elapsed(p->base.env, &p->base.timer), zeit_ticks_elapsed(p->base.env, &p->base.timer),
                   100.0 * fraction);
    p->printed = 1;
  }
  return 0;
}

// Clique growth and domination removal, GUB links, probing and cover
// probing, clique merging and the cliques derived from the table.
int grow_probe_and_derive(ZLVENV *env, ZLVLP *lp, MipSearchState *st, CliqueTable *table, bool presolve) {
  const LpData *d = lp->lpdata;
  const int32_t n = d->cols;
  int s = 0;
  // Growth and domination removal by the probing level L: growth runs for
  // L >= 1, and at L = 0 (with presolve on) only on problems of fewer than
  // 100 columns and 100 cliques; its budget is the column count times
  // 1000, 10000, 100000 or 1000000 for L = 0 .. 3. The stopwatch measures
  // the probing time and tick limits of growth, domination and merging.
  const int32_t level = st->probe_level;
  const bool tiny = n < 100 && table->count < 100;
  static const double kGrowthFactor[4] = {1000.0, 10000.0, 100000.0, 1000000.0};
  const double budget = double(n) * kGrowthFactor[std::clamp(level, 0, 3)];
  const int32_t mode = zlvparams_int_or(env, 2198, 0);
  TimerRecord watch;
  zeit_timer_zero(&watch);
  zeit_timer_start(env, &watch);
  if (table->count > 0 && (level >= 1 || (level == 0 && presolve && tiny))) {
    GrowthProgress progress{env, lp, st, {}, 0, zlvparams_int_or(env, ZLV_PARAM_MIPDISPLAY, 2)};
    zeit_timer_zero(&progress.timer);
    zeit_timer_start(env, &progress.timer);
    s = mipbbusr_infocallback(env, lp, st, nullptr, 0, 0, 0.0, 107, 0, &progress.last, 1);
    if (s == 0) s = callback_invoke_local_progress(env, lp, st);
    if (s == 0)
      s = mipcliq_clique_growth(env, table, st->glb, st->gub, mode < 0 ? 0 : mode, budget, nullptr, nullptr,
                                growth_progress, &progress, &watch);
    if (s == 0) s = mipbbusr_infocallback(env, lp, st, nullptr, 0, 0, 1.0, 107, 0, &progress.last, 1);
  }
  if (s == 0) s = mipcliq_remove_dominated(env, table, st->glb, st->gub, nullptr, budget, &watch);
  if (s != 0) return s;
  if (crossed(st->glb, st->gub, n)) return infeasible_status(st);
  // GUB links and their root propagation, then probing and cover probing
  // on one stopwatch.
  s = mipgublink_build(env, lp, st);
  if (s != 0) return s;
  s = mipgublink_root_propagate(env, lp, st);
  if (s != 0) return s;
  s = mipprobe_root_steps(env, lp, st);
  if (s != 0) return s;
  // Merging for L >= 3, and for L >= 0 on problems of fewer than 100
  // columns and 100 cliques, with L as probing left it (a level probing
  // dropped below 0 merges nothing); then equivalent literals and
  // contradictions.
  const int32_t merge_level = level >= 0 ? st->probe_level : level;
  if (table->count > 0 && (merge_level >= 3 || (merge_level >= 0 && n < 100 && table->count < 100))) {
    MergeProgress mp{{env, lp, st, {}, 0, zlvparams_int_or(env, ZLV_PARAM_MIPDISPLAY, 2)}, 0};
    zeit_timer_zero(&mp.base.timer);
    if (mp.base.display >= 2) zeit_timer_start(env, &mp.base.timer);
    s = mipbbusr_infocallback(env, lp, st, nullptr, 0, 0, 0.0, 107, 2, &mp.base.last, 1);
    if (s == 0) s = mipcliq_clique_merging(env, table, st->glb, st->gub, 0.0, merge_progress, &mp, &watch);
    if (s == 0) s = mipbbusr_infocallback(env, lp, st, nullptr, 0, 0, 1.0, 107, 2, &mp.base.last, 1);
    if (s == 0 && mp.base.display > 1 &&
        (mp.printed != 0 || zeit_ticks_elapsed(env, &mp.base.timer) >= 10000.0))
      zeit_print_elapsed(env, env_results_channel(env), "Clique merging time = ", &mp.base.timer, -1, nullptr);
  }
  if (s != 0) return s;
  // Equivalent literals into the aggregation forest (unless bit 3 of
  // hidden 2200), the refresh against the fixings (unless bit 2), then
  // one-level probing on the clique graph.
  const uint64_t skip = uint64_t(zlvparams_long_or(env, 2200, 0));
  if ((skip & 8) == 0) {
    int32_t infeasible = 0;
    std::vector<int32_t> eq(size_t(n) + 1);
    s = mipcliq_equivalent_literals(env, table, d->ctype, st->glb, st->gub, eq.data(), &infeasible);
    if (s != 0) return s;
    if (infeasible != 0) return infeasible_status(st);
    s = mipcliq_record_equivalences(env, st->aggforest, d->ctype, eq.data(), n, st->glb, st->gub);
  }
  if (s == 0 && (skip & 4) == 0) s = mipcliq_fix_contradictions(env, st, table);
  if (s == 0) s = mipcliq_probe_fixings(env, table, st->aggforest, d->ctype, st->glb, st->gub, 1e7, nullptr);
  if (s != 0) return s;
  if (crossed(st->glb, st->gub, n)) return infeasible_status(st);
  return 0;
}

}  // namespace

static int mipcliq_root_setup_unguarded(ZLVENV *env, ZLVLP *lp, MipSearchState *st) {
  if (env == nullptr || lp == nullptr || st == nullptr || lp->lpdata == nullptr) return 1004;
  const LpData *d = lp->lpdata;
  const int32_t n = d->cols, m = d->rows;
  if (st->glb == nullptr || st->gub == nullptr || st->slots[MIPSLOT_PROP_ROWBEG].data == nullptr) return 0;
  // Propagation set-up: row kinds and row ranges.
  int s = mipminip_setup(env, lp, st);
  if (s != 0) return s;
  // Aggregation pairs (rows whose non-binary parts cancel), ahead of the
  // cliques from rows, which take them as a source.
  if (zlvparams_long_or(env, ZLV_PARAM_CUTPASS, 0) >= 0 && zlvparams_int_or(env, 2095, 1) != 0 &&
      (st->cuts.covers != -1 || st->cuts.cliques != -1)) {
    s = mipagg_build(env, lp, st);
    if (s != 0) return s;
  }
  // Implication table rebuilt, implications from rows, cleanup.
  s = mipimpl_table_rebuild(env, st, m, n);
  if (s != 0) return s;
  auto *impl = static_cast<ImplicationTable *>(st->slots[MIPSLOT_IMPLICATIONS].data);
  s = mipimpl_derive_from_rows(env, lp, st);
  if (s == 0 && d->indset != nullptr) s = mipivar_link->mipivar_implications(env, lp, st, d->indset);
  if (s != 0) return s;
  mipimpl_cleanup(env, impl);
  if (crossed(st->glb, st->gub, n)) return infeasible_status(st);
  // Clique table created and filled from rows, contradictions fixed.
  auto *table = static_cast<CliqueTable *>(st->cliques);
  s = mipcliq_table_create(env, &table, n, 0, nullptr);
  st->cliques = table;
  if (s != 0) return s;
  // Bit 61 of hidden 2189 keeps the table as it is, less the fixed
  // columns: no cliques from rows.
  const bool keep_table = ((uint64_t(zlvparams_long_or(env, 2189, 0)) >> 61) & 1) != 0;
  s = mipcliq_remove_fixed(env, table, st->glb, st->gub);
  if (s == 0 && !keep_table) s = mipcliq_from_rows(env, lp, st);
  if (s == 0) s = mipcliq_fix_contradictions(env, st, table);
  if (s != 0) return s;
  if (crossed(st->glb, st->gub, n)) return infeasible_status(st);
  // With presolve off and a probing level below 1 the table gets only the
  // refresh against the fixings above: no growth, domination removal, GUB
  // links, probing, merging or derived cliques (the GUB links are built
  // later, when still missing).
  const int32_t level = st->probe_level;
  const bool presolve = zlvparams_int_or(env, ZLV_PARAM_PREIND, 1) != 0;
  if (presolve || level >= 1) {
    s = grow_probe_and_derive(env, lp, st, table, presolve);
    if (s != 0) return s;
  }
  s = mipcliq_remove_fixed(env, table, st->glb, st->gub);
  if (s != 0) return s;
  // Knapsack row classification unless cover cuts are off both ways.
  if (!(st->cuts.covers == -1 && st->cuts.h2075 == -1)) {
    int32_t k = 0, shorts = 0;
    int64_t len = 0;
    s = mipknap_classify_rows(env, lp, st, &k, &shorts, &len);
  }
  return s;
}

int mipcliq_root_setup(ZLVENV *env, ZLVLP *lp, MipSearchState *st) {
  try {
    return mipcliq_root_setup_unguarded(env, lp, st);
  } catch (const std::bad_alloc &) {
    return 1001;
  }
}
