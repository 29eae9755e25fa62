// Smallest-domain propagation dive (heuristic code 33).
#include "zelvo/heur/mipheur2_smalldom.h"

#include <cmath>
#include <cstring>
#include <new>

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
#include "zelvo/mip/miptmp.h"
#include "zelvo/mip/miputil.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/mip/mipivar_link.h"
#include "zelvo/mipstruct/mipinf.h"
#include "zelvo/mipstruct/mipminip.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/query.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/scopeend.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

// Fixes integer columns one after another on scratch copies of the node bounds and leaves the node
// LP's own bounds alone until the propagation loop is done. A first LP solve supplies the point
// x0, the loop narrows lb and ub in place, and the fixings then go into the node LP in one batch
// for a second solve. That solve ends in an offered solution, in proof cuts or in nothing. Every
// exit after heur_depth is raised runs through the common tail, which restores the node LP and
// lowers the depth again.
constexpr double kZero = 1e-10;

// Besides a basis this asks for status 1 or 5, because the code that follows reads w->x and the
// objective as the values of a finished solve.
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
  // The bounds, the column types and the fixings share one column index between the two LPs, so
  // differing column counts end the call with status 0 and nothing found.
  if (n != nodelp->lpdata->cols) return 0;
  // The node bounds and the first LP point from the worker's scratch; the
  // candidates, the saved bounds and the final bound-change list in one
  // block of our own.
  double *lb = miptmp_borrow_dbl(env, w, n), *ub = miptmp_borrow_dbl(env, w, n), *x0 = miptmp_borrow_dbl(env, w, n);
  void *block = nullptr;
  uint64_t bytes = 0;
  const int64_t len = n > 0 ? n : 1;
  // Doubles come first, then the int32 arrays, then the chars, so each part starts suitably
  // aligned. For 4 columns that is 96 + 16 + 16 + 4 bytes plus 16 spare, 148 in all. When the size
  // sum reports failure, block stays null and the call ends with 1001.
  if (zlvsys_size_sum(&bytes, 5, sizeof(double), 3 * len, sizeof(int32_t), len, sizeof(int32_t), len, sizeof(char),
                      len, size_t(1), 16))
    block = zlvsys_malloc(env->allocator, size_t(bytes));
  // The guard is set before the null check below, so a borrow that succeeded is given back even
  // when a later one failed.
  AtScopeEnd give_back{[&] {
    if (lb != nullptr) miptmp_return_dbl(w, &lb, n);
    if (ub != nullptr) miptmp_return_dbl(w, &ub, n);
    if (x0 != nullptr) miptmp_return_dbl(w, &x0, n);
    zlvsys_free(env->allocator, &block);
  }};
  if (lb == nullptr || ub == nullptr || x0 == nullptr || block == nullptr) return 1001;
  double *slb = static_cast<double *>(block), *sub = slb + len, *val = sub + len;
  int32_t *cand = reinterpret_cast<int32_t *>(val + len), *ind = cand + len;
  char *kind = reinterpret_cast<char *>(ind + len);
  ++w->heur_depth;
  const char *ctype = mip->lpdata->ctype;
  bool changed = false;
  int st = 0;
  // A callee that runs out of memory may throw; the node LP is restored
  // below all the same.
  try {
    // The body is a lambda so that its many returns leave only the body and still reach the
    // restore and the depth decrement after the try block.
    [&]() {
      NodeLpOutcome out{0, -1};
      int64_t its = 0, ticks = 0;
      double obj = 1e75;
      st = mipslvlp_solvenodelp(env, state, nodelp, c->mipdata, c->run, ctype, w->node_alg, &out, &its, &ticks, &obj,
                                w->x);
      if (st != 0 || !lp_solved(nodelp)) return;
      // The second solve writes into w->x again, so the first point is copied now; the proof cuts
      // at the end need it.
      for (int32_t j = 0; j < n; ++j) x0[j] = w->x[j];
      if (c->node != nullptr && (st = heurmgr_packnode(env, mip, nodelp, c->mipdata, c->node)) != 0) return;
      if (n == 0) return;
      // The bounds of the node: integer bounds rounded, the node's own
      // tightenings applied.
      int from_cache = 0;
      if ((st = mipminip_get_node_bounds(env, state, nodelp, w, ctype, mipminip_current_node_id(w), lb, ub, nullptr,
                                         0, n - 1, &from_cache)) != 0)
        return;
      // The node domain propagation over the MIP's rows (held unscaled);
      // without its view there is nothing to propagate over.
      MipPropView view{};
      MipPropWork *pw = nullptr;
      if ((st = mipminip_node_view(env, mip, &w->nodeprop, &view, &pw)) != 0 || pw == nullptr) return;
      // Local and global bounds of the view are the same two arrays, so every tightening by
      // propagation lands directly in lb and ub, where the next candidate scan reads it.
      view.lb = lb;
      view.glb = lb;
      view.ub = ub;
      view.gub = ub;
      // A nonzero result with st still 0 means the fixing failed and the other direction may be
      // tried; a nonzero st is an error and ends the dive.
      auto propagate = [&](int32_t j, char dir) { return mipminip_propagate_branch(env, &view, pw, j, dir, &st); };
      const size_t row_bytes = size_t(n) * sizeof(double);
      int32_t ncand = 0;
      for (int32_t j = 0; j < n; ++j)
        if (ctype[j] != 'C' && std::fabs(ub[j] - lb[j]) > kZero) cand[ncand++] = j;
      const int32_t initial = ncand;
      int32_t dropped = 0;
      int64_t iteration = 0;
      uint64_t work = 0;
      while (ncand > 0) {
        // The candidate of smallest domain, then of smallest objective
        // magnitude, then the first; fixed ones leave the list.
        int32_t best = -1;
        double bw = 0, bo = 0;
        int32_t keep = 0;
        // The list is compacted in place: keep never passes k, so no unread entry is overwritten.
        // Columns that propagation fixed drop out here too, not just the one chosen last.
        for (int32_t k = 0; k < ncand; ++k) {
          const int32_t j = cand[k];
          const double width = ub[j] - lb[j];
          if (std::fabs(width) <= kZero) {
            ++dropped;
            continue;
          }
          cand[keep++] = j;
          const double o = std::fabs(mip->lpdata->obj[j]);
          // Strict comparisons keep the earlier column on a full tie. With widths 1, 1, 3 and
          // objective magnitudes 4, 2, 0 the second column wins: its width ties with the first and
          // its objective is smaller.
          if (best < 0 || width < bw || (width == bw && o < bo)) {
            best = j;
            bw = width;
            bo = o;
          }
        }
        work += uint64_t(ncand);
        ncand = keep;
        if (best < 0 || dropped >= initial) break;
        if (++iteration % 10 == 0) {
          const int t = callback_check_termination(env);
          if (t != 0) {
            st = callback_map_lp_status_to_mip(t);
            return;
          }
        }
        // Propagation may change the bounds of many columns, so both whole arrays are saved;
        // undoing a failed fixing takes more than resetting the chosen column.
        std::memcpy(slb, lb, row_bytes);
        std::memcpy(sub, ub, row_bytes);
        work += 2 * uint64_t(n);
        // Only the two ends of a domain are tried. A column in [0, 3] becomes [3, 3]; if that
        // fails the saved bounds return and it becomes [0, 0], while 1 and 2 are not tested.
        lb[best] = ub[best];
        if (propagate(best, 'U')) {
          if (st != 0) return;
          std::memcpy(lb, slb, row_bytes);
          std::memcpy(ub, sub, row_bytes);
          work += 2 * uint64_t(n);
          ub[best] = lb[best];
          // Both directions fail: no solution from this dive.
          if (propagate(best, 'D')) {
            detmt_charge(env, work);
            return;
          }
        }
      }
      detmt_charge(env, work);
      // The fixings of the integer columns go into the node LP: every
      // non-continuous column fixed here whose node LP bounds still differ.
      int32_t nfix = 0;
      for (int32_t j = 0; j < n; ++j) {
        if (ctype[j] == 'C' || !(std::fabs(ub[j] - lb[j]) <= kZero || lb[j] == ub[j])) continue;
        double l = 0, u = 0;
        query_unscaled_bounds(nodelp->lpdata, j, &l, &u);
        // A column whose node LP bounds both equal the value already needs no change and stays out
        // of the batch.
        if (l == lb[j] && u == lb[j]) continue;
        ind[nfix] = j;
        kind[nfix] = 'B';
        val[nfix] = lb[j];
        ++nfix;
      }
      if (nfix > 0) {
        miputil_chgbds_lp(env, nodelp, nfix, ind, kind, val, nullptr);
        changed = true;
      }
      its = ticks = 0;
      out = NodeLpOutcome{0, -1};
      st = mipslvlp_solvenodelp(env, state, nodelp, c->mipdata, c->run, ctype, w->node_alg, &out, &its, &ticks, &obj,
                                w->x);
      if (st != 0) return;
      if (lp_solved(nodelp)) {
        w->node_obj = obj;
        // An LP value at or above the cutoff cannot improve on the incumbent, so the point is
        // dropped without counting its violations.
        if (obj >= mipincum_get_effective_cutoff(state->incumbent)) return;
        int32_t nf = 0, ns = 0, ni = 0;
        double sum = 0;
        mipbb_fractionals(env, nodelp, ctype, 0, &nf, &sum, w->int_tol, nullptr, nullptr);
        const SosData *sos = mip->lpdata->sos;
        if (sos != nullptr && sos->count > 0) mipbbsos_sosinfeas(nodelp, sos, w->x, 0, &ns, &sum, w->int_tol);
        if (mip->lpdata->indset != nullptr && mip->lpdata->indset->count > 0)
          mipivar_link->mipivar_count_violated(env, nodelp, mip->lpdata->indset, w->x, &ni);
        // The point is offered only when fractional columns, violated SOS sets and violated
        // indicators are all zero in number.
        if (nf + ns + ni == 0)
          st = heurmgr_try_lp_solution(env, state, mip, nodelp, c->mipdata, c->run, 0, 0, &w->node_obj, found, nullptr,
                                       objective, c->slot, 1, 17);
        return;
      }
      const int32_t level = state->cuts.cover_mir;
      const int ls = nodelp->solstat;
      // Status 3 needs only level 0, whereas 12 and 22 need level 2; at level 1 an LP that ends
      // with 12 yields no cuts.
      if ((level >= 0 && ls == 3) || (level >= 2 && (ls == 12 || ls == 22)))
        st = mipinf_proof_cuts(env, mip, nodelp, x0, c->run, state, state->cutpool1);
    }();
  } catch (const std::bad_alloc &) {
    st = 1001;
  }
  // Without a node and without changed bounds there is nothing to undo. The status so far is
  // handed in and the result of the restore takes its place.
  if (changed || c->node != nullptr)
    st = heurmgr_restorelp(env, mip, state, nodelp, c->mipdata, c->run, ctype, mip->lpdata->sos, nullptr, c->node, 0,
                           st);
  --w->heur_depth;
  return st;
}
