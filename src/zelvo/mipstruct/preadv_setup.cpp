// The structure steps of the set-up loop of a presolved MIP, run on its
// presolved problem between two presolves: implied integers, the search
// state's propagation data, implications and cliques, the heuristics before
// the root relaxation, probing, symmetry and independent components. Each
// step but the last is switched off by its bit of the reduction masks.
#include "zelvo/mipstruct/preadv_setup.h"

#include <vector>

#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/mipbb_heur_link.h"
#include "zelvo/mip/mipclone.h"
#include "zelvo/mip/mipcomp.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/miplazy.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipprep.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/mip/solpool.h"
#include "zelvo/mip/mipivar_link.h"
#include "zelvo/mipstruct/mipautom.h"
#include "zelvo/mipstruct/mipcliq.h"
#include "zelvo/mipstruct/mipcomp_solve.h"
#include "zelvo/mipstruct/mipcoverprobe.h"
#include "zelvo/mipstruct/mipiint.h"
#include "zelvo/mipstruct/mipimpl.h"
#include "zelvo/mipstruct/mipminip.h"
#include "zelvo/mipstruct/mipprobe.h"
#include "zelvo/mipstruct/mipsymm.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zeit.h"

namespace {

bool bit(uint64_t mask, int b) { return ((mask >> b) & 1) != 0; }

// Gated steps on M: implied integers, counts and worker context, the
// propagation data, the implication table and implications from rows and
// indicators, the clique table and cliques from rows.
int structure_steps(ZLVENV *env, ZLVLP *q, ZLVLP *M, MipSearchState *st, uint64_t mask2) {
  int s = 0;
  int32_t found = 0;
  if (zlvparams_int_or(env, 2100, 0) >= 0 && !bit(mask2, 57)) {
    auto *types = static_cast<char *>(st->slots[MIPSLOT_CTYPE].data);
    s = mipiint_detect(env, q, M, st, types, &found);
  }
  if (s == 0 && found > 0 && q->presolve != nullptr) s = mipiint_install_types(env, M, st);
  if (s != 0) return s;
  mipsoln_countintvars(env, M, st);
  if (M->mipdata->worker == nullptr) s = mip_newworkerctx(env, M);
  if (s == 0) s = mipminip_setup(env, M, st);
  if (s != 0) return s;
  const LpData *d = M->lpdata;
  if (st->slots[MIPSLOT_IMPLICATIONS].data == nullptr) {
    s = mipimpl_table_rebuild(env, st, d->rows, d->cols);
    if (s != 0) return s;
  }
  if (!bit(mask2, 59)) s = mipimpl_derive_from_rows(env, M, st);
  if (s == 0 && d->indset != nullptr && !bit(mask2, 60)) s = mipivar_link->mipivar_implications(env, M, st, d->indset);
  if (s != 0) return s;
  auto *table = static_cast<CliqueTable *>(st->cliques);
  if (table == nullptr) {
    s = mipcliq_table_create(env, &table, d->cols, 0, nullptr);
    st->cliques = table;
    if (s != 0) return s;
  }
  if (bit(uint64_t(zlvparams_long_or(env, 2189, 0)), 61))
    s = mipcliq_remove_fixed(env, table, st->glb, st->gub);
  else if (!bit(mask2, 61))
    s = mipcliq_from_rows(env, M, st);
  return s;
}

// Whether M splits into independent components (the partition alone).
int has_components(ZLVENV *env, ZLVLP *M, MipSearchState *st, bool *found) {
  *found = false;
  const LpData *d = M->lpdata;
  std::vector<int32_t> labels(size_t(d->cols) + size_t(d->rows) + 1), cc(size_t(d->cols) + 1),
      rc(size_t(d->cols) + 1);
  int32_t k = 0, largest = -1;
  const int s = mipcomp_partition(env, M, st, nullptr, &k, &largest, labels.data(), cc.data(), rc.data());
  *found = s == 0 && k >= 2;
  return s;
}

}  // namespace

int preadv_setup_round(ZLVENV *env, ZLVLP *q, ZLVLP *M, const uint64_t masks[2], int32_t round, int32_t g,
                       int32_t c, uint64_t phase_start, int *restart) {
  MipSearchState *st = M->mipdata != nullptr ? M->mipdata->search : nullptr;
  if (st == nullptr) return 1004;
  const uint64_t mask2 = masks[0], mask3 = masks[1];
  int s = structure_steps(env, q, M, st, mask2);
  if (s != 0) return s;
  // The heuristics that run before the root relaxation, in the first round.
  if (round == 0 && mipheur_link != nullptr) {
    TimerRecord timer;
    zeit_timer_zero(&timer);
    zeit_timer_start(env, &timer);
    s = mipheur_link->beforelpheur_entry(env, q, M, &timer, 0, nullptr, nullptr, nullptr);
    if (s != 0) return s;
  }
  MipWorkerContext *w = M->mipdata->worker;
  auto *table = static_cast<CliqueTable *>(st->cliques);
  // Probing switched off by its level (negative) runs neither kind.
  if (g > 0 && c >= 0 && st->probe_level >= 0) {
    TimerRecord watch;
    zeit_timer_zero(&watch);
    const ZLVLP *node = M->presolved;
    if (!bit(mask3, 0)) s = mipprobe_run(env, M, st, w, nullptr, st->probe_level, 0, 1, &watch, nullptr);
    // Rows probing made equalities went through the change service, which
    // drops a node LP built from the old rows: it is built again.
    if (s == 0 && node != nullptr && M->presolved == nullptr) s = mipload_probtypeswitch(env, M);
    if (s == 0 && !bit(mask3, 1)) s = mipcoverprobe_run(env, M, st, M->mipdata, w, st->probe_level, &watch);
    if (s != 0) return s;
  }
  // The clique table against the fixings found so far. Deriving cliques
  // from the aggregation forest (mask-3 bit 0x8) has no service here.
  if (table != nullptr && !bit(mask3, 2)) s = mipcliq_remove_fixed(env, table, st->glb, st->gub);
  if (s != 0) return s;
  if (auto *impl = static_cast<ImplicationTable *>(st->slots[MIPSLOT_IMPLICATIONS].data); impl != nullptr)
    mipimpl_cleanup(env, impl);
  // Symmetry, detected once and applied to the global bounds.
  if (zlvparams_int_or(env, 2112, 1) != 0 && zlvparams_int_or(env, ZLV_PARAM_SYMMETRY, -1) == 4 &&
      mipsymm_record_of(M) == nullptr && miplazy_count(q) == 0) {
    s = mipautom_detect(env, M, st);
    const SymmetryRecord *rec = s == 0 ? mipsymm_record_of(M) : nullptr;
    if (s == 0 && rec != nullptr && mipsymm_has_generators(rec) && !bit(mask3, 4))
      s = mipautom_apply(env, M, st, rec, nullptr, nullptr);
    if (s != 0) return s;
  }
  s = load_unscale(env, M);
  if (s == 0) s = load_unscale(env, q);
  if (s != 0 || *restart == 0 || g <= 0) return s;
  if (callback_any_legacy_set(env)) s = mipload_probtypeswitch(env, M);
  if (s == 0 && !bit(mask3, 5)) {
    bool found = false;
    const int32_t level = zlvparams_int_or(env, 2092, 0);
    s = has_components(env, M, st, &found);
    const uint64_t now = detclock_read(detmt_env_clock(env));
    const uint64_t spent = now > phase_start ? now - phase_start : 0;
    if (s == 0) s = mipcomp_solve_components(env, M, st, M->mipdata, nullptr, nullptr, level, spent, nullptr);
    if (s == 0 && found && level < 3) *restart = 0;
  }
  return s;
}

namespace {

// One stored solution of M, mapped to q, checked there and offered to q's
// store.
int offer_to_original(ZLVENV *env, ZLVLP *q, ZLVLP *M, MipSolution *c) {
  int s = mipincum_solution_check(env, c, M, q);
  const double *x = s == 0 ? mipincum_solution_get_x(c) : nullptr;
  if (s != 0 || x == nullptr) return s;
  int feasible = 1;
  s = mip_checksolution(env, q, q->lpdata->ctype, x, &feasible);
  if (s != 0 || !feasible) return s;
  if (ouris_is_qp(q) || ouris_is_qcp(q))
    mipincum_solution_set_objective(c, double(q->lpdata->objsen) * preutil_objective_value(q, x, detmt_env_clock(env)));
  MipSearchState *ts = q->mipdata->search;
  int accepted = 0;
  return mipincum_offer_solution(ts->incumbent, env, q, static_cast<SolutionPool *>(ts->pool), c, 0, 0, &accepted);
}

}  // namespace

int preadv_setup_carry_incumbents(ZLVENV *env, ZLVLP *q, ZLVLP *M) {
  MipSearchState *ms = M->mipdata != nullptr ? M->mipdata->search : nullptr;
  MipIncumbentStore *src = ms != nullptr ? ms->incumbent : nullptr;
  if (src == nullptr) return 0;
  const int32_t k = mipincum_get_history_fill(src);
  const bool current = mipincum_get_sol_valid(src) != 0;
  if (k <= 0 && !current) return 0;
  int s = q->mipdata == nullptr ? mip_resetmipdata(env, q) : 0;
  if (s == 0 && q->mipdata->search == nullptr) s = mipsoln_setupsearch(env, q, 0, 1, nullptr);
  if (s == 0 && q->mipdata->search->incumbent == nullptr) s = 1009;
  for (int32_t i = k - 1; s == 0 && i >= 0; --i) {
    MipSolution *c = nullptr;
    s = mipincum_copy_solution(env, src, i, &c);
    if (s == 0) s = offer_to_original(env, q, M, c);
    mipincum_solution_free(env, &c);
  }
  if (s == 0 && current) {
    MipSolution *c = nullptr;
    s = mipincum_copy_solution_ext(env, src, 0, &c);
    if (s == 0) s = offer_to_original(env, q, M, c);
    mipincum_solution_free(env, &c);
  }
  if (s == 0) s = solpool_reset(env, q, 0);
  return s;
}

void preadv_setup_restore_bounds(ZLVENV *env, ZLVLP *M) {
  const MipSearchState *st = M != nullptr && M->mipdata != nullptr ? M->mipdata->search : nullptr;
  if (st == nullptr || st->glb == nullptr || st->gub == nullptr || ouris_is_scaled(M)) return;
  LpData *d = M->lpdata;
  for (int32_t j = 0; j < d->cols; ++j) {
    if (st->glb[j] > st->gub[j]) continue;
    d->lb[j] = st->glb[j];
    d->ub[j] = st->gub[j];
  }
  detmt_charge(env, uint64_t(d->cols > 0 ? d->cols : 0));
}
