// The root stage list: thirty numbered stages of primal heuristics that the
// node schedule runs once at the root, each a dispatcher code, a heuristic
// of this layer or nothing, with the node line and stop test after every
// stage that found a solution.
#include <algorithm>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/heur/beforelpheur.h"
#include "zelvo/heur/heurmgr.h"
#include "zelvo/heur/mipheur3.h"
#include "zelvo/heur/mipheur8.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipnodelog.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"

namespace {

// Greedy orderings of stage 17.
constexpr int32_t kTypes[3] = {2, 1, 3};

}  // namespace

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
        // Upper-bound and lower-bound start points, on the packed node.
        if (node == nullptr) break;
        if ((st = heurmgr_packnode(env, lp, nodelp, mipdata, node)) != 0) return st;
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
      default:
        // Stages 22 to 27 (level-order fixing dives, variants 0 to 5) and
        // 28 (cardinality local search) run nothing until those
        // heuristics are in the library; they submit their own solutions
        // and never raise the list's found flag. The other stages are
        // empty.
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
