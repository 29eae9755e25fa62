// Smallest-domain propagation dive (heuristic code 33).
#include "zelvo/heur/mipheur2_smalldom.h"

#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "zelvo/env/env.h"
#include "zelvo/env/limits.h"
#include "zelvo/heur/heurmgr.h"
#include "zelvo/heur/mipheur2_round.h"
#include "zelvo/mip/mipbbsos.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipinfeas.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipslvlp.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/miputil.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/mip/mipivar_link.h"
#include "zelvo/mipstruct/mipinf.h"
#include "zelvo/mipstruct/mipminip.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/query.h"
#include "zelvo/runtime/detmt.h"

namespace {

constexpr double kZero = 1e-10;

bool lp_solved(const ZLVLP *lp) { return ouris_has_basis(lp) != 0 && (lp->solstat == 1 || lp->solstat == 5); }

}  // namespace

int mipheur2_smallest_domain_dive(const HeurCall *c, int *found, double *objective) {
  *found = 0;
  *objective = 1e75;
  ZLVENV *env = c->env;
  MipSearchState *state = c->state;
  ZLVLP *mip = c->mip, *nodelp = c->nodelp;
  MipWorkerContext *w = c->mipdata != nullptr ? c->mipdata->worker : nullptr;
  if (env == nullptr || state == nullptr || mip == nullptr || nodelp == nullptr || w == nullptr ||
      state->incumbent == nullptr)
    return 1004;
  const int32_t n = mip->lpdata->cols;
  if (n != nodelp->lpdata->cols) return 0;
  std::vector<double> lb, ub, x0, slb, sub;
  try {
    lb.resize(size_t(n > 0 ? n : 1));
    ub.resize(lb.size());
    x0.resize(lb.size());
    slb.resize(lb.size());
    sub.resize(lb.size());
  } catch (const std::bad_alloc &) {
    return 1001;
  }
  ++w->heur_depth;
  const char *ctype = mip->lpdata->ctype;
  bool changed = false;
  int st = 0;
  // The dive's work arrays throw when memory runs out; the node LP is
  // restored below all the same.
  try {
    [&]() {
      NodeLpOutcome out{0, -1};
      int64_t its = 0, ticks = 0;
      double obj = 1e75;
      st = mipslvlp_solvenodelp(env, state, nodelp, c->mipdata, c->run, ctype, w->node_alg, &out, &its, &ticks, &obj,
                                w->x);
      if (st != 0 || !lp_solved(nodelp)) return;
      for (int32_t j = 0; j < n; ++j) x0[size_t(j)] = w->x[j];
      if (c->node != nullptr && (st = heurmgr_packnode(env, mip, nodelp, c->mipdata, c->node)) != 0) return;
      if (n == 0) return;
      // The bounds of the node: integer bounds rounded, the node's own
      // tightenings applied.
      int from_cache = 0;
      if ((st = mipminip_get_node_bounds(env, state, nodelp, w, ctype, mipminip_current_node_id(w), lb.data(),
                                         ub.data(), nullptr, 0, n - 1, &from_cache)) != 0)
        return;
      // The node domain propagation over the MIP's rows (held unscaled);
      // without its view there is nothing to propagate over.
      MipPropView view{};
      MipPropWork *pw = nullptr;
      if ((st = mipminip_node_view(env, mip, &w->nodeprop, &view, &pw)) != 0 || pw == nullptr) return;
      view.lb = lb.data();
      view.glb = lb.data();
      view.ub = ub.data();
      view.gub = ub.data();
      auto propagate = [&](int32_t j, char dir) { return mipminip_propagate_branch(env, &view, pw, j, dir, &st); };
      const size_t bytes = size_t(n) * sizeof(double);
      std::vector<int32_t> cand;
      for (int32_t j = 0; j < n; ++j)
        if (ctype[j] != 'C' && std::fabs(ub[size_t(j)] - lb[size_t(j)]) > kZero) cand.push_back(j);
      const size_t initial = cand.size();
      size_t dropped = 0;
      int64_t iteration = 0;
      uint64_t work = 0;
      while (!cand.empty()) {
        // The candidate of smallest domain, then of smallest objective
        // magnitude, then the first; fixed ones leave the list.
        int32_t best = -1;
        double bw = 0, bo = 0;
        size_t keep = 0;
        for (size_t k = 0; k < cand.size(); ++k) {
          const int32_t j = cand[k];
          const double width = ub[size_t(j)] - lb[size_t(j)];
          if (std::fabs(width) <= kZero) {
            ++dropped;
            continue;
          }
          cand[keep++] = j;
          const double o = std::fabs(mip->lpdata->obj[j]);
          if (best < 0 || width < bw || (width == bw && o < bo)) {
            best = j;
            bw = width;
            bo = o;
          }
        }
        work += cand.size();
        cand.resize(keep);
        if (best < 0 || dropped >= initial) break;
        if (++iteration % 10 == 0) {
          const int t = callback_check_termination(env);
          if (t != 0) {
            st = callback_map_lp_status_to_mip(t);
            return;
          }
        }
        std::memcpy(slb.data(), lb.data(), bytes);
        std::memcpy(sub.data(), ub.data(), bytes);
        work += 2 * uint64_t(n);
        lb[size_t(best)] = ub[size_t(best)];
        if (propagate(best, 'U')) {
          if (st != 0) return;
          std::memcpy(lb.data(), slb.data(), bytes);
          std::memcpy(ub.data(), sub.data(), bytes);
          work += 2 * uint64_t(n);
          ub[size_t(best)] = lb[size_t(best)];
          // Both directions fail: no solution from this dive.
          if (propagate(best, 'D')) {
            detmt_charge(env, work);
            return;
          }
        }
      }
      detmt_charge(env, work);
      // The fixings of the integer columns go into the node LP.
      std::vector<int32_t> ind;
      std::vector<char> kind;
      std::vector<double> val;
      mipheur2_collect_fixings(nodelp, ctype, lb.data(), ub.data(), n, kZero, ind, kind, val);
      if (!ind.empty()) {
        miputil_chgbds_lp(env, nodelp, int32_t(ind.size()), ind.data(), kind.data(), val.data(), nullptr);
        changed = true;
      }
      its = ticks = 0;
      out = NodeLpOutcome{0, -1};
      st = mipslvlp_solvenodelp(env, state, nodelp, c->mipdata, c->run, ctype, w->node_alg, &out, &its, &ticks, &obj,
                                w->x);
      if (st != 0) return;
      if (lp_solved(nodelp)) {
        w->node_obj = obj;
        if (obj >= mipincum_get_effective_cutoff(state->incumbent)) return;
        int32_t nf = 0, ns = 0, ni = 0;
        double sum = 0;
        mipbb_fractionals(env, nodelp, ctype, 0, &nf, &sum, w->int_tol, nullptr, nullptr);
        const SosRecord *sos = mip->lpdata->sos;
        if (sos != nullptr && sos->count > 0) mipbbsos_sosinfeas(nodelp, sos, w->x, 0, &ns, &sum, w->int_tol);
        if (mip->lpdata->indset != nullptr && mip->lpdata->indset->count > 0)
          mipivar_link->mipivar_count_violated(env, nodelp, mip->lpdata->indset, w->x, &ni);
        if (nf + ns + ni == 0)
          st = heurmgr_try_lp_solution(env, state, mip, nodelp, c->mipdata, c->run, 0, 0, &w->node_obj, found, nullptr,
                                       objective, c->slot, 1, 17);
        return;
      }
      const int32_t level = state->cuts.cover_mir;
      const int ls = nodelp->solstat;
      if ((level >= 0 && ls == 3) || (level >= 2 && (ls == 12 || ls == 22)))
        st = mipinf_proof_cuts(env, mip, nodelp, x0.data(), c->run, state, state->cutpool1);
    }();
  } catch (const std::bad_alloc &) {
    st = 1001;
  }
  if (changed || c->node != nullptr)
    st = heurmgr_restorelp(env, mip, state, nodelp, c->mipdata, c->run, ctype, mip->lpdata->sos, nullptr, c->node, 0,
                           st);
  --w->heur_depth;
  return st;
}
