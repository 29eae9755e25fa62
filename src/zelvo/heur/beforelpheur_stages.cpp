// The root stage list: thirty numbered stages of primal heuristics that the
// node schedule runs once at the root, each a dispatcher code, a heuristic
// of this layer or nothing, with the node line and stop test after every
// stage that found a solution.
#include <algorithm>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/heur/beforelpheur.h"
#include "zelvo/heur/heurmgr.h"
#include "zelvo/heur/mipheur2_level.h"
#include "zelvo/heur/mipheur3.h"
#include "zelvo/heur/mipheur8.h"
#include "zelvo/heur/mipheurcard.h"
#include "zelvo/mip/mipbbbound.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/miprunctx.h"
#include "zelvo/mip/mipnodelog.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/model/load.h"
#include "zelvo/mip/mipivar_link.h"
#include "zelvo/model/ouris.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

// Greedy orderings of stage 17.
constexpr int32_t kTypes[3] = {2, 1, 3};

// The node LP of lp at the search state's global column bounds, indicator
// implications applied to those bounds first.
int install_global_bounds(ZLVENV *env, ZLVLP *lp, MipSearchState *state) {
  ZLVLP *nodelp = lp->presolved;
  if (nodelp == nullptr || nodelp->lpdata == nullptr || state->glb == nullptr || state->gub == nullptr) return 0;
  const IndicatorSet *ind = lp->lpdata->indset;
  if (ind != nullptr && ind->count > 0) {
    const int32_t n = lp->lpdata->cols;
    auto *work = static_cast<int32_t *>(zlvsys_malloc(env->allocator, size_t(n > 0 ? n : 1) * 4));
    if (work == nullptr) return 1001;
    mipivar_link->mipivar_propagate_bounds(env, nullptr, const_cast<IndicatorSet *>(ind), state->glb, state->gub, work, n, 1);
    zlvsys_free(env->allocator, &work);
  }
  // Column bounds only: the node LP may carry cut rows the state's arrays
  // do not cover.
  return mipbb_installbounds(env, nodelp, 0, state->glb, state->gub, nullptr);
}

// Runs fn on lp given what node-level machinery it lacks, with a run
// context over runlp, and the node LP back at the global bounds after it;
// then takes down what was created here. The heuristic's nonzero status
// wins over the bound installation's.
template <class Fn>
int run_prepared(ZLVENV *env, ZLVLP *runlp, ZLVLP *lp, MipSearchState *state, Fn &&fn) {
  int32_t flags = 0;
  int st = beforelpheur_prepare_problem(env, lp, state, &flags);
  if (st == 0) {
    MipData *md = lp->mipdata;
    MipRunContext run;
    mipbb_initrunctx(&run, runlp != nullptr ? runlp : lp, md->worker, state, env, lp->presolved, md,
                     lp->lpdata->ctype, lp->lpdata->sos, 0, 0);
    st = fn(lp->presolved, md, &run);
    const int b = install_global_bounds(env, lp, state);
    if (st == 0) st = b;
    mipbb_endrunctx(env, &run);
  }
  beforelpheur_release_problem(env, lp, state, flags);
  return st;
}

}  // namespace

int beforelpheur_run_dive(ZLVENV *env, ZLVLP *runlp, ZLVLP *lp, MipSearchState *state, int32_t variant) {
  if (env == nullptr || lp == nullptr || lp->lpdata == nullptr || state == nullptr) return 1004;
  return run_prepared(env, runlp, lp, state, [&](ZLVLP *nodelp, MipData *md, MipRunContext *run) {
    int f = 0;
    double o = 1e75;
    return mipheur2_level_fixing(env, state, lp, nodelp, md, run, nullptr, &f, &o, variant, 1, 0, 55);
  });
}

int beforelpheur_stages(ZLVENV *env, MipSearchState *state, ZLVLP *lp, ZLVLP *nodelp, MipData *mipdata,
                        MipRunContext *run, MipNode *node, int32_t slot, int32_t node_offset, int64_t iter_offset,
                        int *found, double *objective) {
  MipWorkerContext *w = mipdata != nullptr ? mipdata->worker : nullptr;
  if (env == nullptr || state == nullptr || lp == nullptr || nodelp == nullptr || w == nullptr) return 1004;
  const LpData *d = lp->lpdata;
  auto dispatch = [&](int code, void *opt, int *f, double *o) {
    return heurmgr_dispatch(env, state->heur, code, state, lp, nullptr, nodelp, mipdata, run, node, nullptr, slot,
                            node_offset, iter_offset, f, o, opt);
  };
  for (int stage = 0; stage < 30; ++stage) {
    int f = 0;
    double o = 1e75;
    int st = 0;
    switch (stage) {
      case 2:
      case 3: {
        // Upper-bound and lower-bound start points, on the packed node
        // (norms included, so that the restore gives them back). Without
        // a node there is nothing to pack and restore from: the stage is
        // passed over rather than ending the list on the missing node.
        if (node == nullptr) break;
        if ((st = heurmgr_packnode_norms(env, lp, nodelp, mipdata, node, 1)) != 0) return st;
        st = mipheur3_start_point(env, state, lp, nodelp, mipdata, run, node, stage == 2 ? 1 : -1, &f, &o, slot, -1);
        st = heurmgr_restorelp(env, lp, state, nodelp, mipdata, run, d->ctype, d->sos, d->indset, node, 0, st);
        break;
      }
      case 5: {
        int32_t opt[1] = {0};
        st = dispatch(43, opt, &f, &o);
        break;
      }
      case 6: {
        // Loose fix-and-propagate dives, kinds -1 to 2, until one finds a
        // solution or fails.
        if (lp->benders != nullptr || ouris_is_qcp(lp)) break;
        for (int i = -1; i <= 2; ++i) {
          f = 0;
          o = 1e75;
          FixPropOptions opt{2, 10, 10, 0, 0, 0};
          if (state->heur != nullptr)
            st = dispatch(15 + i, &opt, &f, &o);
          else
            st = mipheur8_fixprop(env, state, lp, nodelp, mipdata, run, node, i, 10, 10, 2, 0, 0, &f, &o, &opt.lpfail,
                                  slot);
          if (st != 0 || f) break;
        }
        break;
      }
      case 7:
      case 8: {
        int32_t opt[1] = {3};
        st = dispatch(stage == 7 ? 38 : 39, opt, &f, &o);
        break;
      }
      case 11: {
        int32_t opt[3] = {w->heur_mask != 0 ? 1 : 0, 0, 0};
        st = dispatch(42, opt, &f, &o);
        break;
      }
      case 12:
        st = dispatch(40, nullptr, &f, &o);
        break;
      case 13:
        st = dispatch(41, nullptr, &f, &o);
        break;
      case 14:
        st = dispatch(35, nullptr, &f, &o);
        break;
      case 17:
        st = beforelpheur_greedy_binary(env, state, lp, nodelp, mipdata, run, node, 0, &f, &o, slot, nullptr, 3,
                                        kTypes);
        break;
      case 22:
      case 23:
      case 24:
      case 25:
      case 26:
      case 27:
      case 28: {
        // Level-order fixing, variants 0 to 5, and the cardinality local
        // search, on the node LP at the global bounds. They submit their
        // own solutions and never raise the list's found flag. The node is
        // packed around them, norms included, so that the node LP comes
        // back as it was.
        if (node != nullptr && (st = heurmgr_packnode_norms(env, lp, nodelp, mipdata, node, 1)) != 0) return st;
        if (stage < 28) {
          st = beforelpheur_run_dive(env, lp, lp, state, stage - 22);
        } else {
          st = run_prepared(env, lp, lp, state, [&](ZLVLP *nl, MipData *md, MipRunContext *rc) {
            int cf = 0;
            double co = 1e75;
            return ZLVPcardlocalsearch(env, lp, lp, nl, md, rc, nullptr, &cf, &co, 0, 0, 0);
          });
        }
        if (node != nullptr)
          st = heurmgr_restorelp(env, lp, state, nodelp, mipdata, run, d->ctype, d->sos, d->indset, node, 0, st);
        break;
      }
      default:
        // The other stages are empty.
        break;
    }
    if (stage == 15 || stage == 16 || stage == 29) continue;
    if (st != 0) return st;
    if (f) {
      if (found != nullptr) *found = 1;
      if (objective != nullptr) *objective = std::min(*objective, o);
      const int lg = mipnodelog_node(env, state->nodelog, state, w, nodelp, node, o, node_offset,
                                     state->stats.lp_iterations + iter_offset, 1);
      st = heurmgr_check_stop(env, lp, state, w->solution_limit);
      if (lg != 0) st = lg;
    } else if (zlvparams_int_or(env, 2115, 0) != 0) {
      st = heurmgr_check_stop(env, lp, state, w->solution_limit);
    }
    if (st != 0) return st;
  }
  return 0;
}
