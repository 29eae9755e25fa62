// The rounding dive that learns proof cuts from its failed fixed LPs.
#include <cmath>
#include <new>

#include "zelvo/env/env.h"
#include "zelvo/mip/mipbb_heur_link.h"
#include "zelvo/mip/mipbbsos.h"
#include "zelvo/mip/mipcpool.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipinfeas.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipnode.h"
#include "zelvo/mip/mipslvlp.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/miptmp.h"
#include "zelvo/mip/miputil.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/mip/mipivar_link.h"
#include "zelvo/mipstruct/mipinf.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/scopeend.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

constexpr int kRounds = 100;
constexpr int kSource = 32;

}  // namespace

int mipinf_heuristic(ZLVENV *env, MipSearchState *state, ZLVLP *problem, ZLVLP *lp, MipRunContext *run_ctx,
                     MipData *mipdata, MipNode *node, int *found_out, double *objective_out, int32_t slot) {
  *found_out = 0;
  *objective_out = 1e75;
  MipWorkerContext *w = mipdata != nullptr ? mipdata->worker : nullptr;
  if (env == nullptr || state == nullptr || problem == nullptr || lp == nullptr || w == nullptr ||
      state->incumbent == nullptr)
    return 1004;
  const int32_t n = problem->lpdata->cols;
  if (n != lp->lpdata->cols) return 0;
  const double cutoff = mipincum_get_cutoff_locked(env, state->incumbent);
  const char *ctype = problem->lpdata->ctype;
  const SosData *sos = problem->lpdata->sos;
  const IndicatorSet *ind = problem->lpdata->indset;
  // The LP point, the rounded values and their columns from the worker's
  // scratch, the bound kinds of our own.
  double *x = miptmp_borrow_dbl(env, w, n), *rounded = miptmp_borrow_dbl_b(env, w, n);
  int32_t *cols = miptmp_borrow_int(env, w, n);
  char *kinds = static_cast<char *>(zlvsys_malloc(env->allocator, size_t(n > 0 ? n : 1)));
  AtScopeEnd give_back{[&] {
    if (x != nullptr) miptmp_return_dbl(w, &x, n);
    if (rounded != nullptr) miptmp_return_dbl_b(w, &rounded, n);
    if (cols != nullptr) miptmp_return_int(w, &cols, n);
    zlvsys_free(env->allocator, &kinds);
  }};
  if (x == nullptr || rounded == nullptr || cols == nullptr || kinds == nullptr) return 1001;
  ++w->heur_depth;
  bool packed = false;
  int st = 0;
  uint64_t work = 0;
  // A callee that runs out of memory may throw; the node LP is restored
  // below all the same.
  try {
    for (int round = 0; round < kRounds && st == 0; ++round) {
      ++work;
      NodeLpOutcome out{0, -1};
      int64_t its = 0, ticks = 0;
      double z = 1e75;
      st = mipslvlp_solvenodelp(env, state, lp, mipdata, run_ctx, ctype, w->node_alg, &out, &its, &ticks, &z, w->x);
      // A node LP that did not end optimal has no point to round or to
      // offer as a solution: the dive ends.
      if (st != 0 || !ouris_has_basis(lp) || !(lp->solstat == 1 || lp->solstat == 5)) break;
      w->node_obj = z;
      for (int32_t j = 0; j < n; ++j) x[j] = w->x[j];
      if (node != nullptr) {
        st = mipheur_link->heurmgr_packnode_norms(env, problem, lp, mipdata, node, 1);
        if (st != 0) break;
      }
      packed = true;
      if (z < cutoff) {
        int32_t nf = 0, ns = 0, ni = 0;
        double sum = 0;
        mipbb_fractionals(env, lp, ctype, 0, &nf, &sum, w->int_tol, nullptr, nullptr);
        if (sos != nullptr && sos->count > 0) mipbbsos_sosinfeas(lp, sos, w->x, 0, &ns, &sum, w->int_tol);
        if (ind != nullptr && ind->count > 0) mipivar_link->mipivar_count_violated(env, lp, ind, w->x, &ni);
        if (nf + ns + ni == 0) {
          int found = 0;
          double obj = 1e75;
          st = mipheur_link->heurmgr_try_lp_solution(env, state, problem, lp, mipdata, run_ctx, 0, 0, &w->node_obj,
                                                     &found, nullptr, &obj, slot, 1, kSource);
          if (st != 0) break;
          if (found) {
            *found_out = 1;
            if (obj < *objective_out) *objective_out = obj;
          }
        }
      }
      // Every integer column at the nearest integer of its LP value.
      int32_t nfix = 0;
      for (int32_t j = 0; j < n; ++j) {
        if (ctype[j] == 'C') continue;
        cols[nfix] = j;
        rounded[nfix] = std::floor(x[j] + 0.5);
        kinds[nfix] = 'B';
        ++nfix;
      }
      work += uint64_t(n);
      if (nfix > 0) miputil_chgbds_lp(env, lp, nfix, cols, kinds, rounded, nullptr);
      its = ticks = 0;
      out = NodeLpOutcome{0, -1};
      st = mipslvlp_solvenodelp(env, state, lp, mipdata, run_ctx, ctype, w->node_alg, &out, &its, &ticks, &z, w->x);
      if (st != 0 || (lp->solstat != 3 && lp->solstat != 12)) break;
      // Learn from the failure: the proof row's bounds and cuts, the cuts
      // through the pool slot into the LP.
      const int32_t rows = lp->lpdata->rows;
      CutPool *pool = state->cutpool1;
      int32_t added = 0;
      if (!ouris_is_qp(lp) && !ouris_has_qconstraints(lp) && pool != nullptr) {
        st = mipinf_proof_cuts_to(env, problem, lp, x, w, state, mipcpool_cutlist(pool, slot), &added);
        if (st == 0 && added > 0) {
          st = mipcpool_mergeslot(env, pool, slot, node != nullptr && node->depth != 0 ? 1 : 0, &w->cut_readpos, nullptr);
          if (st == 0) st = mipcpool_flushslot(env, lp, pool, slot);
        }
      }
      if (st != 0 || lp->lpdata->rows == rows) break;
      // The fixings are undone; the cuts stay.
      st = mipheur_link->heurmgr_restorelp(env, problem, state, lp, mipdata, run_ctx, ctype, sos, nullptr, node, 0, 0);
    }
  } catch (const std::bad_alloc &) {
    st = 1001;
  }
  detmt_charge(env, work);
  if (packed) st = mipheur_link->heurmgr_restorelp(env, problem, state, lp, mipdata, run_ctx, ctype, sos, nullptr, node,
                                                   0, st);
  --w->heur_depth;
  return st;
}
