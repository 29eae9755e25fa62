// Local branching (code 29): sub-MIPs of the node LP under the global
// bounds with one distance row that lets at most K binary columns leave
// their incumbent values, re-centred on every new incumbent.
#include <algorithm>
#include <cmath>
#include <vector>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/heur/heurmgr.h"
#include "zelvo/heur/mipheur3.h"
#include "zelvo/heur/mipheur7.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipnodelog.h"
#include "zelvo/mip/mipquery.h"
#include "zelvo/mip/miprtbds.h"
#include "zelvo/mip/miprunctx.h"
#include "zelvo/mip/mipslvlp.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/mip/mipivar_link.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/solution.h"
#include "zelvo/model/uchange.h"
#include "zelvo/simplex/stubs.h"

// Searches near the incumbent by solving a copy of the node LP as a small MIP, with one extra row
// limiting how many binaries may change. Each round rebuilds that row around the current
// incumbent, and an inner loop resumes the sub-MIP after each solution it stops at. Improving
// points are passed to the fix-and-solve LP on the node LP itself, and the stored incumbent then
// sets the next cutoff. The two small functions here choose that cutoff and the next neighbourhood
// size. The sub-MIP lives in a child environment, and a shared tail frees both and restores the
// node LP.
double mipheur3_lb_cutoff(double cutoff, int has_solution, double z, double absgap) {
  // The relative term takes over for large objectives. With absgap 1e-6, z = 100 gives a margin of
  // 1e-6, but z = 1e6 gives about 2e-4.
  if (cutoff < 1e75 && has_solution) cutoff = std::min(cutoff, z - std::max(absgap, 1e-9 + 2e-10 * std::fabs(z)));
  return cutoff;
}

// The limit test comes first, so a round that hit a limit with k above 5 is halved even if it
// found a solution. Starting from 25, rounds that end at a limit without a solution give 12, 6 and
// 3, and then the search stops.
int32_t mipheur3_lb_next_k(int substat, int32_t k, int round_found, int32_t k0) {
  if ((substat == 106 || substat == 204) && k > 5) return k / 2;
  if (round_found) return k0;
  return 0;
}

int mipheur3_localbranch(ZLVENV *env, MipSearchState *state, ZLVLP *mip, ZLVLP *nodelp, MipData *mipdata,
                         MipRunContext *run, MipNode *node, int *found, double *objective, int32_t slot,
                         int32_t node_offset, int64_t iter_offset) {
  if (found != nullptr) *found = 0;
  if (objective != nullptr) *objective = 1e75;
  MipWorkerContext *w = mipdata != nullptr ? mipdata->worker : nullptr;
  if (env == nullptr || state == nullptr || mip == nullptr || nodelp == nullptr || w == nullptr ||
      state->incumbent == nullptr || state->glb == nullptr || state->gub == nullptr)
    return 1004;
  const LpData *d = mip->lpdata;
  const int32_t n = d->cols;
  bool any_binary = false;
  for (int32_t j = 0; j < n && !any_binary; ++j) any_binary = d->ctype[j] == 'B';
  // Without a binary column the distance row would be empty, so the call ends before the depth is
  // raised or any LP is solved.
  if (!any_binary) return 0;
  ++w->heur_depth;
  ZLVENV *child = nullptr;
  ZLVLP *sub = nullptr;
  bool packed = false, touched = false;
  int32_t rows_noted = 0;
  int any_found = 0;
  double last_obj = 1e75;
  NodeLpOutcome out{0, -1};
  int64_t its = 0, ticks = 0;
  double z = w->node_obj;
  int st = mipslvlp_solvenodelp(env, state, nodelp, mipdata, run, d->ctype, w->node_alg, &out, &its, &ticks, &z, w->x);
  [&]() {
    if (st != 0 || !ouris_has_basis(nodelp)) return;
    w->node_obj = z;
    if (node != nullptr) {
      // The node is packed before rows are added or columns fixed, so that it holds the state the
      // tail has to bring back.
      if ((st = heurmgr_packnode_norms(env, mip, nodelp, mipdata, node, 1)) != 0) return;
      packed = true;
    }
    if (d->indset != nullptr && d->indset->count > 0) {
      if ((st = mipivar_link->mipivar_add_bigm_rows(env, d->indset, nodelp, 10000)) != 0) return;
      // The indicator rows must be in the node LP before it is copied, or the sub-MIP would not
      // see those constraints. A nonzero row count also tells the tail that the LP has grown.
      rows_noted = nodelp->lpdata->rows;
      st = mipslvlp_solvenodelp(env, state, nodelp, mipdata, run, d->ctype, w->node_alg, &out, &its, &ticks, &z, w->x);
      if (st != 0 || !ouris_has_basis(nodelp)) return;
      w->node_obj = z;
    }
    if ((st = mip_childenv_open(env, MIPCHILD_SELECTED, &child)) != 0) return;
    zlvparams_set_int(child, ZLV_PARAM_SCRIND, 0);
    // The sub-MIP stops at its first solution, so each improvement can reach the incumbent and
    // tighten the cutoff before the search goes on.
    zlvparams_set_long(child, ZLV_PARAM_INTSOLLIM, 1);
    mipheur7_setraw(child, ZLV_PARAM_SOLNPOOLCAPACITY, -1);
    zlvparams_set_int(child, 2137, -1);
    // The sub-problem: the node LP's data, unscaled, under the global
    // bounds, with the problem's column types and the LP's offset.
    const LpData *nd = nodelp->lpdata;
    if (nd->cols != n) return;
    LoadScaleKeep kept;
    // Between here and the put-back the node LP is held unscaled and its arrays can be copied as
    // they are. No return may be placed in between, which is why errors of the copy are checked
    // only afterwards.
    if ((st = load_scale_setaside(env, nodelp, &kept)) != 0) return;
    sub = load_createprob(child, &st, "");
    // Taking the global bounds instead of the node's lets the sub-MIP reach solutions outside this
    // node's subtree.
    if (sub != nullptr)
      st = uchange_copylp(child, sub, nd->cols, nd->rows, nd->objsen, nd->obj, nd->rhs, nd->sense, nd->matbeg,
                          nd->matcnt, nd->matind, nd->matval, state->glb, state->gub, nd->rngval, nullptr, nullptr);
    const double offset = nd->objoffset;
    const int32_t base_rows = nd->rows;
    load_scale_putback(env, nodelp, &kept);
    if (st == 0 && sub != nullptr) st = miprtbds_copyctype(child, sub, d->ctype);
    if (st == 0 && sub != nullptr) st = uchange_chgobjoffset(child, sub, offset);
    if (st != 0 || sub == nullptr) return;
    const int32_t k0 = std::max<int32_t>(1, zlvparams_int_or(env, 2069, 10));
    int32_t K = k0;
    std::vector<double> inc(static_cast<size_t>(n)), xs(static_cast<size_t>(n));
    std::vector<int32_t> ind;
    std::vector<double> val;
    const double sense = d->objsen < 0 ? -1.0 : 1.0;
    for (int round = 0; round < 20; ++round) {
      // From the second round on the last row is the previous distance row. It is removed first,
      // so the sub-MIP holds at most one at a time.
      if (sub->lpdata->rows > base_rows &&
          (st = uchange_delrows(child, sub, sub->lpdata->rows - 1, sub->lpdata->rows - 1)) != 0)
        return;
      if (!mipincum_has_solution(state->incumbent)) {
        st = 3023;
        return;
      }
      if ((st = mipincum_read_x(env, state->incumbent, inc.data())) != 0) return;
      // The distance row: +1 for binaries at zero, -1 for those at one.
      ind.clear();
      val.clear();
      int32_t ones = 0;
      for (int32_t j = 0; j < n; ++j) {
        // A binary fixed by the global bounds cannot leave its value, so it takes no part in the
        // distance.
        if (d->ctype[j] != 'B' || !(state->gub[j] - state->glb[j] > 1e-10)) continue;
        ind.push_back(j);
        if (inc[size_t(j)] < w->int_tol) {
          val.push_back(1.0);
        } else {
          val.push_back(-1.0);
          ++ones;
        }
      }
      // The distance is the sum of x over the zeros plus the sum of 1 - x over the ones; moving
      // the constants to the right gives K - ones. For incumbent (1, 0, 1) and K = 2 the row is
      // -x0 + x1 - x2 <= 0. The incumbent gives -2, and each flip adds 1.
      const double rhs = double(K) - double(ones);
      const int64_t beg = 0;
      if ((st = uchange_addrows(child, sub, 0, 1, int64_t(ind.size()), &rhs, "L", &beg, ind.data(), val.data(),
                                nullptr, nullptr)) != 0)
        return;
      // The inner loop lowers this limit after each solution, so every round has to set it afresh.
      zlvparams_set_long(child, ZLV_PARAM_NODELIM, w->submip_nodelim);
      mipheur7_subparams(child);
      int round_found = 0;
      int s = -1;
      for (;;) {
        // The cutoff is read anew on each pass, because the previous pass may have installed a
        // better incumbent.
        const double cutoff =
            mipheur3_lb_cutoff(mipincum_get_effective_cutoff(state->incumbent), mipincum_has_solution(state->incumbent),
                               mipincum_get_objval(state->incumbent), zlvparams_dbl_or(child, ZLV_PARAM_EPAGAP, 1e-6));
        // The cutoff is held in minimisation form, so a maximisation problem receives it negated
        // and as a lower cutoff.
        if (d->objsen >= 0) zlvparams_set_dbl(child, ZLV_PARAM_CUTUP, std::min(cutoff, 1e75));
        else zlvparams_set_dbl(child, ZLV_PARAM_CUTLO, -std::min(cutoff, 1e75));
        (void)stubs_run_mipopt(child, sub, nullptr);
        s = sub->solstat;
        if (s == 101 || s == 102 || s == 104) {
          double o = 0.0;
          const int os = solution_getobjval(child, sub, &o);
          // Status 1217 only skips the point; any other nonzero status ends the heuristic.
          if (os != 0 && os != 1217) {
            st = os;
            return;
          }
          if (os == 0 && sense * o <= cutoff - 1e-10) {
            if ((st = solution_getx(child, sub, xs.data(), 0, n - 1)) != 0) return;
            int f = 0;
            double fo = 1e75;
            // Set before the call, since a failing fix-and-solve may already have changed the node
            // LP and the restore must still run.
            touched = true;
            if ((st = heurmgr_fix_and_solve_lp(env, state, mip, nodelp, mipdata, run, xs.data(), 0, 0, nullptr, nullptr,
                                               &f, nullptr, &fo, slot, 1, 18)) != 0)
              return;
            last_obj = fo;
            if (f) {
              round_found = 1;
              any_found = 1;
              if ((st = mipnodelog_node(env, state->nodelog, state, w, nodelp, node, fo, node_offset,
                                        state->stats.lp_iterations + iter_offset, 1)) != 0)
                return;
              if ((st = heurmgr_check_stop(env, mip, state, w->solution_limit)) != 0) return;
            } else if (zlvparams_int_or(env, 2115, 0) != 0) {
              if ((st = heurmgr_check_stop(env, mip, state, w->solution_limit)) != 0) return;
            }
          }
        }
        if (s != 104) break;
        // Stopped at its first improving solution: go on with the nodes
        // left of the round's node limit.
        const int64_t left = w->submip_nodelim - mipquery_getnodecnt(child, sub);
        // With a limit of 500 and 120 nodes counted, 380 remain for the next pass; at zero or
        // below the round is over.
        if (left <= 0) break;
        zlvparams_set_long(child, ZLV_PARAM_NODELIM, left);
      }
      K = mipheur3_lb_next_k(s, K, round_found, k0);
      if (K <= 0) break;
    }
  }();
  // The sub-problem was created in the child environment, so it has to be freed before that
  // environment is closed.
  if (sub != nullptr) load_freeprob(child, &sub);
  if (child != nullptr) mip_childenv_close(env, &child);
  // Any one of the three changes calls for a restore, but the node is passed only if it was really
  // packed.
  if (packed || touched || rows_noted > 0)
    st = heurmgr_restorelp(env, mip, state, nodelp, mipdata, run, d->ctype, d->sos, d->indset, packed ? node : nullptr,
                           rows_noted, st);
  // The results are written on error paths as well, so a solution from an earlier round is still
  // reported when a later round fails.
  if (found != nullptr) *found = any_found;
  if (objective != nullptr) *objective = last_obj;
  --w->heur_depth;
  return st;
}
