// The set-up loop of a presolved MIP: the problem is presolved when it is
// not yet, type-1 sets of binaries become rows, the presolved problem gets
// its MIP data, a prepared search state and the search's structure tables,
// solutions its search holds go back to the problem, and the presolved
// problem is presolved again for as long as that removes a growing
// fraction of its columns.
#include <cstdint>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/model/ouris.h"
#include "zelvo/presolve/preadv.h"
#include "zelvo/presolve/preadv_link.h"
#include "zelvo/presolve/preind_link.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/presolve/unpreslv.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zeit.h"

namespace {

constexpr int kHiddenSearchGraph = 2201;

}  // namespace

int preadv_mip_root_setup(ZLVENV *env, ZLVLP *lp, ZLVLP *caller, int32_t mode, int32_t forced, double fraction,
                          double step, const TimerRecord *timer) {
  if (env == nullptr) return 1002;
  if (!ouris_is_problem(lp)) return 1009;
  if (!ouris_is_mip(lp)) return 3003;
  DetClock *clock = detmt_env_clock(env);
  const uint64_t phase_start = detclock_read(clock);
  // The Benders masks serve a usable partition only.
  const bool benders = preind_link->zlvbenders_get_partition(lp) != 0;
  uint64_t masks[2] = {uint64_t(zlvparams_long_or(env, benders ? 1505 : 2189, 0)),
                       uint64_t(zlvparams_long_or(env, benders ? 1506 : 2200, 0))};
  if (benders) preutil_mask_basic_mip_reductions(masks);
  const uint64_t mask3 = masks[1];
  if ((zlvparams_int_or(env, 1159, 0) >> 1) & 1) fraction = step = 0;
  const int32_t saved_graph = zlvparams_int_or(env, kHiddenSearchGraph, 124);
  int st = 0;
  bool presolved_here = false;
  if (lp->presolve == nullptr) {
    st = preadv_mip_presolve(env, lp, caller, 1, nullptr, -1);
    if (st != 0) return st;
    presolved_here = true;
    zlvparams_set_int(env, kHiddenSearchGraph, -1);
  }
  double f = fraction;
  int32_t g = 0;
  for (int32_t round = 0; st == 0; ++round) {
    ZLVLP *M = lp->presolve != nullptr ? lp->presolve->presolved : nullptr;
    // A linearised quadratic objective keeps the records that tie its
    // product columns to their factors: such a problem is searched as it is.
    if (M == nullptr || (ouris_is_qp(M) && preind_link->mipqload_has_data(M))) break;
    int restart = (mask3 & 0x20) == 0 && zlvparams_int_or(env, 2092, 0) != -1 &&
                  zlvparams_int_or(env, 2113, 0) == 0 && zlvparams_int_or(env, 2057, 0) == 0 &&
                  preutil_dual_reductions_allowed(env) && M->linearisation == nullptr;
    const int c = preadv_mip_character(M, forced, clock);
    if (round == 0) g = presolved_here || c < 0 ? 1 : 0;
    st = preadv_binary_sos1_rows(env, lp, M, nullptr);
    if (st == 0 && M->mipdata == nullptr) st = preadv_link->mip_resetmipdata(env, M);
    // A search made here continues the original problem's search data.
    if (st == 0) st = preadv_link->mipsoln_setupsearch_from(env, lp, M, preadv_link->preadv_search_of(lp));
    MipSearchState *state = st == 0 ? preadv_link->preadv_search_of(M) : nullptr;
    if (st == 0) st = preadv_link->mipsoln_preparesearch(env, M, state);
    // The structure steps of the round: implied integers, propagation,
    // implications, cliques, the heuristics before the root relaxation,
    // probing, symmetry, the scaling removed and independent components.
    if (st == 0) st = preadv_link->preadv_setup_round(env, lp, M, masks, round, g, c, phase_start, &restart);
    // The solutions of the search, checked on the problem, join its store.
    if (st == 0) st = preadv_link->preadv_setup_carry_incumbents(env, lp, M);
    // M takes the search's bounds, which the set-up tightened; the search
    // state's cut pools and cut lists are dropped before a restart whose
    // presolve would otherwise carry them.
    if (st == 0) preadv_link->preadv_setup_restore_bounds(env, M);
    if (st == 0 && mode == 1) preadv_link->preadv_free_cut_stores(env, state);
    if (st != 0 || !restart) break;
    const int32_t before = M->lpdata->cols;
    st = preadv_represolve_mip(env, lp, M, g >= 1 ? &f : nullptr);
    // A composition refused (records the renumbering cannot follow) leaves
    // the first presolve whole and M without a state of its own: the loop
    // ends there, as after a restart that removed nothing, rather than
    // failing a problem that the first presolve still serves. A presolved
    // problem that already had a state of its own ends the loop with 9013.
    if ((st == 9013 || st == -9013) && M->presolve == nullptr && lp->presolve != nullptr &&
        lp->presolve->presolved == M)
      st = 0;
    ZLVLP *next = st == 0 && lp->presolve != nullptr ? lp->presolve->presolved : nullptr;
    if (st != 0 || next == nullptr || next == M) break;
    zlvparams_set_int(env, kHiddenSearchGraph, -1);
    if (g > 0) {
      if (!(double(before) * (1.0 - f) > double(next->lpdata->cols))) break;
      f += step;
    }
    ++g;
  }
  zlvparams_set_int(env, kHiddenSearchGraph, saved_graph);
  // The set-up counts as root work of the newest presolved problem: its
  // root figures are at least the thread's tick count and the time since
  // the caller's start.
  ZLVLP *R = lp->presolve != nullptr ? lp->presolve->presolved : nullptr;
  if (MipSearchState *s = R != nullptr ? preadv_link->preadv_search_of(R) : nullptr; s != nullptr)
    preadv_link->preadv_keep_root_time(env, s, timer);
  return st;
}
