// The node LP under the heuristics: fixing the integer columns at a point
// and solving for the rest, packing the node before a heuristic changes
// its LP and putting the LP back as the node had it afterwards.
#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "zelvo/env/env.h"
#include "zelvo/env/limits.h"
#include "zelvo/heur/heurmgr.h"
#include "zelvo/mip/mippack.h"
#include "zelvo/mip/mipbb.h"
#include "zelvo/mip/mipbbbound.h"
#include "zelvo/mip/mipbbsos.h"
#include "zelvo/mip/mipbdchg.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/miplclst.h"
#include "zelvo/mip/mipinfeas.h"
#include "zelvo/mip/mipivar_link.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipnode.h"
#include "zelvo/mip/miprunctx.h"
#include "zelvo/mip/mipslvlp.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/miputil.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/mipstruct/mipinf.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/query.h"
#include "zelvo/model/uchange.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/simplex/oddutil.h"

namespace {

bool is_integer_type(char t) { return t == 'B' || t == 'I' || t == 'N'; }

bool lp_solved(const ZLVLP *lp) { return ouris_has_basis(lp) != 0 && (lp->solstat == 1 || lp->solstat == 5); }

// The column types the search branches on: its own copy when it keeps one,
// else the MIP's.
const char *search_types(const MipSearchState *state, const ZLVLP *mip) {
  const auto *t = static_cast<const char *>(state->slots[MIPSLOT_CTYPE].data);
  return t != nullptr ? t : mip->lpdata->ctype;
}

MipPackLists lists_of(MipWorkerContext *w) {
  return MipPackLists{&w->bc90, static_cast<LocalCutList *>(w->localcuts91),
                      static_cast<LocalImplicationList *>(w->localimpl92), w->bc93};
}

}  // namespace

int heurmgr_packnode(ZLVENV *env, ZLVLP *mip, ZLVLP *nodelp, MipData *mipdata, MipNode *node) {
  return heurmgr_packnode_norms(env, mip, nodelp, mipdata, node, 0);
}

int heurmgr_packnode_norms(ZLVENV *env, ZLVLP *mip, ZLVLP *nodelp, MipData *mipdata, MipNode *node,
                           int force_norms) {
  MipWorkerContext *w = mipdata != nullptr ? mipdata->worker : nullptr;
  if (env == nullptr || mip == nullptr || nodelp == nullptr || w == nullptr || node == nullptr) return 1004;
  if (mipdata->packinfo == nullptr) {
    // The packing record is made from the searched problem's columns,
    // under the calling thread's block.
    MipData *held = mip->mipdata;
    mip->mipdata = mipdata;
    MipPackInfo *info = nullptr;
    const int st = mippack_attach(env, mip, &info);
    mip->mipdata = held;
    if (st != 0) return st;
  }
  MipPackLists lists = lists_of(w);
  return mippack_packnode(env, nodelp, mipdata, mip->lpdata->ctype, node, &lists, force_norms != 0 ? 1 : 0);
}

int heurmgr_fix_and_solve_lp(ZLVENV *env, MipSearchState *state, ZLVLP *mip, ZLVLP *nodelp, MipData *mipdata,
                             MipRunContext *run, const double *x, int skip_bound_check, int inc_check_flag,
                             void *proof_target, NodeLpOutcome *outcome, int *found, int *opt_out,
                             double *objective, int32_t slot, int quick, int source) {
  if (found != nullptr) *found = 0;
  MipWorkerContext *w = mipdata != nullptr ? mipdata->worker : nullptr;
  if (env == nullptr || state == nullptr || mip == nullptr || nodelp == nullptr || w == nullptr || x == nullptr ||
      state->incumbent == nullptr || state->glb == nullptr || state->gub == nullptr)
    return 1004;
  const double cutoff = mipincum_get_effective_cutoff(state->incumbent);
  const double tol = w->int_tol;
  const char *ctype = mip->lpdata->ctype;
  const char *stype = search_types(state, mip);
  const SosData *sos = mip->lpdata->sos;
  const int32_t n = std::min(mip->lpdata->cols, nodelp->lpdata->cols);
  // SOS marks: 1 a member, 2 a member the point chose to be nonzero.
  std::vector<uint8_t> marks;
  std::vector<int32_t> ind;
  std::vector<char> kind;
  std::vector<double> val;
  auto add = [&](int32_t j, char k, double v) {
    ind.push_back(j);
    kind.push_back(k);
    val.push_back(v);
  };
  // The marks and the change list are built before the node LP is touched:
  // a failed allocation leaves it as it was.
  try {
    if (sos != nullptr && sos->count > 0) {
      marks.assign(size_t(n > 0 ? n : 1), 0);
      for (int32_t k = 0; k < sos->count; ++k) {
        const int64_t b = sos->begins[k], e = sos->begins[k + 1];
        const char t = sos->types[k];
        if (t != '1' && t != '2') continue;
        for (int64_t p = b; p < e; ++p)
          if (sos->members[p] >= 0 && sos->members[p] < n) marks[size_t(sos->members[p])] |= 1;
        if (e <= b) continue;
        if (t == '1') {
          int64_t best = b;
          for (int64_t p = b + 1; p < e; ++p)
            if (std::fabs(x[sos->members[p]]) > std::fabs(x[sos->members[best]])) best = p;
          if (sos->members[best] >= 0 && sos->members[best] < n) marks[size_t(sos->members[best])] |= 2;
        } else if (e - b == 1) {
          if (sos->members[b] >= 0 && sos->members[b] < n) marks[size_t(sos->members[b])] |= 2;
        } else {
          int64_t best = b;
          double bv = -1;
          for (int64_t p = b; p + 1 < e; ++p) {
            const double v = std::fabs(x[sos->members[p]]) + std::fabs(x[sos->members[p + 1]]);
            if (v > bv) {
              bv = v;
              best = p;
            }
          }
          for (int64_t p : {best, best + 1})
            if (sos->members[p] >= 0 && sos->members[p] < n) marks[size_t(sos->members[p])] |= 2;
        }
      }
    }
    ind.reserve(size_t(n));
    for (int32_t j = 0; j < n; ++j) {
      if (stype[j] != 'C' && is_integer_type(ctype[j])) {
        add(j, 'B', std::floor(x[j] + 0.5));
      } else if (is_integer_type(ctype[j])) {
        // An integer column the search does not branch on: its bounds are
        // rounded inward, never loosened past the global ones.
        double l = std::ceil(state->glb[j] - tol), u = std::floor(state->gub[j] + tol);
        if (l <= -2.1e9) l = -2100000000.0;
        if (u >= 2.1e9) u = 2100000000.0;
        add(j, 'L', l);
        add(j, 'U', u);
      } else if (!marks.empty() && marks[size_t(j)] == 1) {
        add(j, 'B', 0.0);
      }
    }
  } catch (const std::bad_alloc &) {
    return 1001;
  }
  detmt_charge(env, 2 * uint64_t(n));
  if (!ind.empty()) miputil_chgbds_lp(env, nodelp, int32_t(ind.size()), ind.data(), kind.data(), val.data(), nullptr);
  NodeLpOutcome own{0, -1};
  int64_t its = 0, ticks = 0;
  double obj = 1e75;
  int st = mipslvlp_solvenodelp(env, state, nodelp, mipdata, run, ctype, w->node_alg, outcome != nullptr ? outcome : &own,
                                &its, &ticks, &obj, w->x);
  if (st != 0) return st;
  w->node_obj = obj;
  if (!lp_solved(nodelp)) {
    // An infeasible fixed LP (or, at the higher analysis level, one stopped
    // at its objective limit) yields proof cuts around the caller's point.
    const int32_t level = state->cuts.cover_mir;
    if (proof_target != nullptr && level >= 0 &&
        (nodelp->solstat == 3 || (level >= 2 && ouris_status_is_objlimit(nodelp) != 0)))
      return mipinf_proof_cuts(env, mip, nodelp, static_cast<const double *>(proof_target), run, state,
                               state->cutpool1);
    return 0;
  }
  if (obj >= cutoff) return 0;
  // A point with a fractional integer column, an infeasible set or a
  // violated indicator is no candidate: nothing is offered (and no lazy
  // row is separated at it).
  detmt_charge(env, uint64_t(n));
  if (heurmgr_count_violations(env, mip, nodelp, w->x, tol) > 0) return 0;
  return heurmgr_try_lp_solution(env, state, mip, nodelp, mipdata, run, skip_bound_check, inc_check_flag,
                                 &w->node_obj, found, opt_out, objective, slot, quick, source);
}

int heurmgr_restorelp(ZLVENV *env, ZLVLP *mip, MipSearchState *state, ZLVLP *nodelp, MipData *mipdata,
                      MipRunContext *run, const char *ctype, const SosData *sos, const IndicatorSet *ind,
                      MipNode *node, int32_t rows, int status) {
  MipWorkerContext *w = mipdata != nullptr ? mipdata->worker : nullptr;
  if (env == nullptr || mip == nullptr || state == nullptr || nodelp == nullptr || w == nullptr)
    return status != 0 ? status : 1004;
  // The restore is not cut short by an exhausted heuristic budget.
  const uint64_t saved = callback_limits_get_ticklimit(env);
  callback_limits_set_ticklimit(env, ZLV_NO_TICK_LIMIT);
  int st = 0;
  // A library allocation that throws ends the restore with 1001; the tick
  // limit is put back all the same.
  try {
    if (rows > 0 && node != nullptr && node->packed_rows >= 0 && node->packed_rows < nodelp->lpdata->rows &&
        node->packed_rows <= rows - 1)
      st = uchange_delrows(env, nodelp, node->packed_rows, std::min(rows, nodelp->lpdata->rows) - 1);
    // Indicators fixed in the global bounds bound their linear columns
    // there too, before the global bounds go back on the node LP.
    if (st == 0 && ind != nullptr && ind->count > 0 && state->glb != nullptr && state->gub != nullptr)
      mipivar_link->mipivar_propagate_bounds(env, nullptr, const_cast<IndicatorSet *>(ind), state->glb, state->gub,
                                             nullptr, 0, 1);
    if (st == 0 && state->glb != nullptr && state->gub != nullptr) {
      st = mipbb_installbounds(env, nodelp, 0, state->glb, state->gub, nullptr);
      // Without node changes the global bounds alone imply indicator bounds.
      if (st == 0 && w->bc90.count == 0) mipbb_indicator_bounds(env, nodelp, state->glb, state->gub);
    }
    // The worker's list still holds the node's changes against the global
    // bounds (packing leaves it in place); the node's local cuts were never
    // touched. The packed record gives the basis back and is released.
    if (st == 0 && w->bc90.count > 0) st = mipbb_changebounds(env, nodelp, &w->bc90);
    if (st == 0 && node != nullptr && node->state == 'T') {
      // The unpacked bound changes land in lists of the call's own, which
      // take memory only as they grow: the basis comes back before any of
      // it is needed.
      BoundChangeList b1, b2;
      mipbdchg_initempty(&b1);
      mipbdchg_initempty(&b2);
      MipPackLists scratch{&b1, nullptr, nullptr, &b2};
      st = mippack_unpacknode(env, nodelp, mipdata, ctype, node, &scratch, 0);
      if (node->data != nullptr) miplclst_free(env, &node->data->cuts);
      mipbdchg_freearrays(env, &b1);
      mipbdchg_freearrays(env, &b2);
    }
    if (st == 0) {
      NodeLpOutcome out{0, -1};
      int64_t its = 0, ticks = 0;
      double obj = w->node_obj;
      // The basis just restored is kept aside: a re-solve that fails (out of
      // memory, say) may leave the LP without it.
      std::vector<int32_t> cstat, rstat;
      if (ouris_has_basis(nodelp)) {
        cstat.resize(size_t(nodelp->lpdata->cols));
        rstat.resize(size_t(nodelp->lpdata->rows));
        if (query_getbase(env, nodelp, cstat.data(), rstat.data()) != 0) cstat.clear();
      }
      st = mipslvlp_solvenodelp(env, state, nodelp, mipdata, run, ctype, w->node_alg, &out, &its, &ticks, &obj, w->x);
      if (st == 0) w->node_obj = obj;
      if ((st != 0 || !ouris_has_basis(nodelp)) && !cstat.empty()) {
        const int bs = oddutil_copybase(env, nodelp, cstat.data(), rstat.data());
        if (st == 0) st = bs;
      }
    }
    if (st == 0 && ouris_has_basis(nodelp)) mipbb_collect_intinfeas(env, nodelp, w, ctype, sos, nullptr, 0);
    if (w->node_ninf == 0 && w->recount_infeas != 0) {
      int32_t cnt = 0;
      MipRunContext own;
      const MipRunContext *rc = run;
      if (rc == nullptr) {
        mipbb_initrunctx(&own, nullptr, w, state, env, mip, mipdata, ctype, const_cast<SosData *>(sos), 0, 0);
        rc = &own;
      }
      mipbb_count_intinfeas(env, nodelp, rc, ctype, sos, nullptr, w->int_tol2, 0, &cnt);
      if (cnt > 0) w->fractional_mark = 1.0;
    }
  } catch (const std::bad_alloc &) {
    st = 1001;
  }
  callback_limits_set_ticklimit(env, saved);
  return status != 0 ? status : st;
}
