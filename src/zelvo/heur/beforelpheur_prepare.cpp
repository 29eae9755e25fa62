// Preparation of problems for heuristic sub-solves (node LP, MIP data,
// worker context, packing record, each only when missing) and the race
// signals of the root set-up.
#include <atomic>

#include "zelvo/env/env.h"
#include "zelvo/heur/beforelpheur.h"
#include "zelvo/mip/mippack.h"
#include "zelvo/mip/mipbbbound.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/mip/mipivar_link.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/runtime/par.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

bool has_nodelp(const ZLVLP *lp) { return lp->presolved != nullptr && lp->presolved->probtype == ZLV_PROB_NODELP; }

const IndicatorSet *indicators_of(const ZLVLP *lp) {
  const IndicatorSet *s = lp->lpdata != nullptr ? lp->lpdata->indset : nullptr;
  return s != nullptr && s->count > 0 ? s : nullptr;
}

}  // namespace

int beforelpheur_prepare_problem(ZLVENV *env, ZLVLP *lp, MipSearchState *state, int32_t *flags) {
  if (flags == nullptr) return 1004;
  *flags = 0;
  if (env == nullptr || !ouris_is_problem(lp) || lp->lpdata == nullptr || state == nullptr) return 1004;
  int st = 0;
  if (lp->mipdata == nullptr) {
    if ((st = mip_resetmipdata(env, lp)) != 0) return st;
    *flags |= BEFORELP_PREP_MIPDATA;
  }
  // A block without a search state (its own or one made above) gets the
  // given one for the run.
  if (lp->mipdata->search == nullptr) {
    lp->mipdata->search = state;
    *flags |= BEFORELP_PREP_STATE;
  }
  if (!has_nodelp(lp)) {
    if ((st = mipload_probtypeswitch(env, lp)) != 0) return st;
    *flags |= BEFORELP_PREP_NODELP;
    if (state->glb == nullptr || state->gub == nullptr) return 1004;
    const IndicatorSet *ind = indicators_of(lp);
    if (ind != nullptr) {
      const int32_t n = lp->lpdata->cols;
      auto *work = static_cast<int32_t *>(zlvsys_malloc(env->allocator, size_t(n > 0 ? n : 1) * 4));
      if (work == nullptr) return 1001;
      // Single-column conditions whose indicator is fixed at its active
      // value become bounds of the state; the set's own states stay.
      mipivar_link->mipivar_propagate_bounds(env, nullptr, const_cast<IndicatorSet *>(ind), state->glb, state->gub, work, n, 1);
      zlvsys_free(env->allocator, &work);
    }
    ZLVLP *node = lp->presolved;
    if ((st = mipbb_installbounds(env, node, node->lpdata != nullptr ? node->lpdata->rows : 0, state->glb,
                                  state->gub, nullptr)) != 0)
      return st;
  }
  if (lp->mipdata->worker == nullptr) {
    if ((st = mip_newworkerctx(env, lp)) != 0) return st;
    *flags |= BEFORELP_PREP_WORKER;
  }
  if (lp->mipdata->packinfo == nullptr) {
    if ((st = mip_newpackinfo(env, lp)) != 0) return st;
    *flags |= BEFORELP_PREP_PACKINFO;
    if ((st = mippack_bucket_columns(env, lp, lp->mipdata->packinfo)) != 0) return st;
  }
  if ((*flags & BEFORELP_PREP_NODELP) != 0) {
    const IndicatorSet *ind = indicators_of(lp);
    if (ind != nullptr) return mipivar_link->mipivar_add_bigm_rows(env, ind, lp->presolved, 10000.0);
  }
  return 0;
}

void beforelpheur_release_problem(ZLVENV *env, ZLVLP *lp, MipSearchState *state, int32_t flags) {
  if (env == nullptr || !ouris_is_problem(lp) || flags == 0) return;
  MipData *md = lp->mipdata;
  if (md != nullptr && (flags & BEFORELP_PREP_PACKINFO) != 0) mip_freepackinfo(env, lp);
  if (md != nullptr && (flags & BEFORELP_PREP_WORKER) != 0)
    mip_freeworkerctx(env, &md->worker, lp->lpdata != nullptr ? lp->lpdata->wcols : 0);
  if ((flags & BEFORELP_PREP_NODELP) != 0 && has_nodelp(lp)) load_free_presolve_link(env, lp);
  // The state belongs to the caller: detached before the block goes.
  if (md != nullptr && (flags & BEFORELP_PREP_STATE) != 0 && md->search == state) md->search = nullptr;
  if (md != nullptr && (flags & BEFORELP_PREP_MIPDATA) != 0) mip_freemipdata(env, lp);
}

int beforelpheur_race_signal(RootRaceRecord *race, int32_t value) {
  pthread_mutex_lock(race->mutex);
  *race->status = value;
  pthread_cond_broadcast(race->cond);
  return pthread_mutex_unlock(race->mutex);
}

int beforelpheur_race_finish(ZLVENV *env, RootRaceRecord *race) {
  const int st = par_lock(env, race->teamlock);
  if (st != 0) return st;
  // The claim is atomic in itself, so exactly one participant wins also
  // where the team lock is not in force (no team context).
  std::atomic_ref<int32_t> slot(*race->winner);
  int32_t cur = slot.load();
  while (cur < 0 && !slot.compare_exchange_weak(cur, race->index)) {
  }
  const int32_t winner = slot.load();
  par_unlock(env, race->teamlock);
  if (winner != race->index) return 0;
  if (race->tasks != nullptr && race->index >= 0 && race->index < race->count) race->tasks[race->index] = nullptr;
  // Every other entry is aborted, not only those before the winner's.
  if (race->mode == 2)
    par_abort_team(env, race->count, race->tasks);
  else
    (void)par_abort_team_locked(env, race->count, race->tasks);
  return 0;
}
