#include "zelvo/mip/mipbb_link.h"
#include "zelvo/mip/mipopt_link.h"
#include "zelvo/mip/mipparroot.h"

#include "zelvo/mip/mipivar_link.h"

#include <algorithm>
#include <new>
#include <cmath>
#include <vector>

#include "zelvo/env/callback.h"
#include "zelvo/env/env.h"
#include "zelvo/env/limits.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/mipbb.h"
#include "zelvo/mip/mipbb_heur_link.h"
#include "zelvo/mip/mipbb_sep_link.h"
#include "zelvo/mip/mipbbbound.h"
#include "zelvo/mip/mipbbcut.h"
#include "zelvo/mip/mipbbeval.h"
#include "zelvo/mip/mipbbusr.h"
#include "zelvo/mip/mipbrnch.h"
#include "zelvo/mip/mipcpool.h"
#include "zelvo/mip/mipcutlist.h"
#include "zelvo/mip/mipcutsel.h"
#include "zelvo/mip/mipdbagg.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/miplazy.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipnode.h"
#include "zelvo/mip/mipnodelog.h"
#include "zelvo/mip/mippack.h"
#include "zelvo/mip/mipqload.h"
#include "zelvo/mip/miprcfix.h"
#include "zelvo/mip/miprunctx.h"
#include "zelvo/mip/mipslvlp.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipstat.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/mip/mipzbest.h"
#include "zelvo/mip/solpool.h"
#include "zelvo/model/load.h"
#include "zelvo/model/load_link.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/query.h"
#include "zelvo/model/solution.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/mt.h"
#include "zelvo/runtime/par.h"
#include "zelvo/runtime/zeit.h"
#include "zelvo/runtime/scopeend.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/simplex/multiopt.h"

namespace {

bool holds_solution(const MipSearchState *s) {
  return s->incumbent != nullptr && mipincum_has_solution(s->incumbent) != 0;
}

// Counts a closed root as done and frees it.
void root_done(ZLVENV *env, MipSearchState *state, int kind) {
  if (state->root == nullptr) return;
  mipstat_node_done(env, static_cast<MipRunStats *>(state->runstats), state->root, kind);
  mipnode_free(env, &state->root);
}

}  // namespace

int mipparroot_root_gone_line(ZLVENV *env, ZLVLP *lp, MipSearchState *state, MipWorkerContext *w) {
  if (env == nullptr || lp == nullptr || state == nullptr || w == nullptr) return 1004;
  if (w->display < 2) return 0;
  double bound = state->info.bound_at_restart > -1e75 ? state->info.bound_at_restart : -1e75;
  if (state->tracker != nullptr) bound = std::fmax(bound, mipzbest_get_bound(state->tracker));
  const bool has = holds_solution(state);
  const double inc = has ? mipbb_incumbent_objective(state) : 1e75;
  // Through the search's node log, below the header the root lines came
  // with; a failure of the log is the caller's status.
  mipnodelog_set_state(state->nodelog, lp, 0, 1);
  return mipnodelog_node_ext(env, state->nodelog, state, lp, w, nullptr, 1e75, bound, inc, 'N', 2, has ? 1 : 0,
                             nullptr, 0, state->stats.lp_iterations, 0, 0, 0, 0);
}

bool mipparroot_zerohalf_stalled(double b, double z0, double z1) {
  return b - z0 <= 1e-4 || z1 - z0 <= 1e-4 || (z1 - z0) / (b - z0) <= 0.1;
}

uint64_t mipparroot_reduction_mask(ZLVENV *env, const ZLVLP *lp) {
  if (lp != nullptr && load_link_benders_usable(lp) != 0) {
    uint64_t masks[2] = {uint64_t(zlvparams_long_or(env, 1505, 0)), uint64_t(zlvparams_long_or(env, 1506, 0))};
    preutil_mask_basic_mip_reductions(masks);
    return masks[1];
  }
  return uint64_t(zlvparams_long_or(env, 2200, 0));
}

int32_t mipparroot_auxthreads(ZLVENV *env, ZLVLP *lp, int32_t alg, int concurrent) {
  (void)concurrent;
  if (env == nullptr) return 0;
  const int32_t p = zlvparams_int_or(env, ZLV_PARAM_AUXROOTTHREADS, 0);
  if (p < 0) return 0;
  if (env->team_context == nullptr) return 0;
  const int32_t s = int32_t(par_team_thread_count(env)) - 1;
  if (s <= 0) return 0;
  int32_t n = p;
  if (n == 0) {
    int32_t a = alg != 0 ? alg : zlvparams_int_or(env, ZLV_PARAM_SUBALG, 0);
    if (a == 0) a = lp != nullptr && ouris_is_qcp(lp) ? 4 : 2;
    if (a == 4) {
      // The barrier's own threads: hidden 3016, every thread when 0.
      const int32_t b = zlvparams_int_or(env, 3016, 0);
      n = std::max(s + 1 - (b == 0 ? s + 1 : b), 1);
    } else if (a == 6) {
      int32_t k = 0;
      multiopt_count_algorithms(env, lp, &k);
      n = std::max(s + 1 - k, 1) + k / 8;
    } else {
      n = s;
    }
  }
  return std::max(0, std::min(n, s));
}

int mipparroot_is_abort(int status, ZLVENV *, ZLVLP *lp) {
  if (status == 113 || status == 114) return 1;
  return lp != nullptr && (lp->solstat == 113 || lp->solstat == 114) ? 1 : 0;
}

int mipopt_restart_test(ZLVENV *, ZLVLP *lp, MipSearchState *state, int early, int64_t extra, int symmetry,
                        DetClock *ticks) {
  if (lp == nullptr || lp->lpdata == nullptr || state == nullptr) return 0;
  const int32_t n = lp->lpdata->cols;
  int64_t f = 0;
  if (state->glb != nullptr && state->gub != nullptr)
    for (int32_t j = 0; j < n; ++j) f += state->gub[j] - state->glb[j] < 1e-10 ? 1 : 0;
  const int64_t a = state->aggforest != nullptr ? mipdbagg_count(state->aggforest) : 0;
  const int64_t d = extra + f + a;
  if (ticks != nullptr) detclock_charge(ticks, 2 * uint64_t(n > 0 ? n : 0));
  const bool want = double(d) > 0.25 * n || (early && double(d) > 0.01 * n + 3);
  if (!want) return 0;
  if (symmetry && extra > 0 && double(f + a) < 0.1 * n && double(d) > 0.4 * n && state->orbital == 0)
    state->orbital = -1;
  return 1;
}

namespace {

int mipparroot_cut_switchoff_test_body(ZLVENV *env, ZLVLP *lp, ZLVLP *node, MipSearchState *state) {
  if (env == nullptr || lp == nullptr || node == nullptr || state == nullptr) return 0;
  if (state->info.pass_index != 0 || zlvparams_int_or(env, ZLV_PARAM_MIPEMPHASIS, 0) == 3) return 0;
  static const int kFamilies[] = {ZLV_PARAM_CLIQUES,  ZLV_PARAM_COVERS,      ZLV_PARAM_BQPCUTS,  ZLV_PARAM_RLTCUTS,
                                  ZLV_PARAM_IMPLBD,   ZLV_PARAM_LOCALIMPLBD, ZLV_PARAM_FLOWCOVERS, ZLV_PARAM_MIRCUTS,
                                  2211,               ZLV_PARAM_FLOWPATHS,   ZLV_PARAM_GUBCOVERS, ZLV_PARAM_ZEROHALFCUTS,
                                  ZLV_PARAM_MCFCUTS,  2214,                  ZLV_PARAM_LANDPCUTS};
  const int32_t frac = zlvparams_int_or(env, ZLV_PARAM_FRACCUTS, 0);
  const int64_t fracpass = zlvparams_long_or(env, ZLV_PARAM_FRACPASS, 0);
  bool all_set = frac != 0 || fracpass > 0, all_off = frac == -1;
  for (int id : kFamilies) {
    const int32_t v = zlvparams_int_or(env, id, 0);
    all_set = all_set && v != 0;
    all_off = all_off && v == -1;
  }
  if (all_set || all_off || zlvparams_long_or(env, ZLV_PARAM_CUTPASS, 0) == -1) return 0;
  // The structure test needs a model with rows, binaries and continuous
  // columns only, and many fractional binaries at the root.
  const LpData *d = lp->lpdata;
  if (d->rows == 0 || d->ctype == nullptr || state->nint > 0) return 0;
  const int32_t ninf = state->root_ninf;
  const int32_t nonbin = d->cols - state->nbin;
  if (ninf <= 500 || 2 * int64_t(ninf) >= nonbin) return 0;
  // Without a structure of that size the test finds nothing; models that
  // pass the size tests are examined on the node LP.
  const int32_t n = d->cols, m = d->rows;
  // Basic columns and tight rows of the node LP's point: by the basis, or
  // without one by the distance of the point to its bounds and of the
  // rows to their right-hand sides.
  const LpData *nd = node->lpdata;
  if (nd->cols < n || nd->rows < m) return 0;
  std::vector<char> basic(size_t(n), 0), tight(size_t(m), 0);
  if (ouris_has_basis(node) != 0) {
    std::vector<int32_t> cstat(size_t(nd->cols)), rstat(size_t(nd->rows));
    if (query_getbase(env, node, cstat.data(), rstat.data()) != 0) return 0;
    for (int32_t j = 0; j < n; ++j) basic[size_t(j)] = cstat[size_t(j)] == 1;
    for (int32_t i = 0; i < m; ++i) tight[size_t(i)] = rstat[size_t(i)] != 1 || d->sense[i] == 'E';
  } else {
    std::vector<double> x(static_cast<size_t>(n)), slack(static_cast<size_t>(m));
    if (solution_compute(env, node, nullptr, nullptr, x.data(), nullptr, slack.data(), nullptr, 0, m - 1, 0, n - 1) !=
        0)
      return 0;
    const double v = 10 * zlvparams_dbl_or(env, ZLV_PARAM_EPRHS, 1e-6);
    for (int32_t j = 0; j < n; ++j) basic[size_t(j)] = x[size_t(j)] > nd->lb[j] + v && x[size_t(j)] < nd->ub[j] - v;
    for (int32_t i = 0; i < m; ++i) {
      const char sense = d->sense[i];
      const double r = slack[size_t(i)];
      tight[size_t(i)] = sense == 'E' || (sense == 'L' && r <= v) || (sense == 'G' && r >= -v);
    }
  }
  int64_t b = 0, c = 0, t = 0;
  for (int32_t j = 0; j < n; ++j) {
    if (!basic[size_t(j)]) continue;
    if (d->ctype[j] == 'B') ++b;
    else if (d->ctype[j] == 'C') ++c;
    else return 0;
  }
  for (int32_t i = 0; i < m; ++i) t += tight[size_t(i)] != 0 ? 1 : 0;
  if (!(2 * b < t && 2 * b < c)) return 0;
  // Row-wise entries of the tight rows.
  std::vector<int32_t> rcnt(size_t(m) + 1, 0);
  for (int32_t j = 0; j < n; ++j)
    for (int64_t k = d->matbeg[j]; k < d->matbeg[j] + d->matcnt[j]; ++k) ++rcnt[size_t(d->matind[k]) + 1];
  for (int32_t i = 0; i < m; ++i) rcnt[size_t(i) + 1] += rcnt[size_t(i)];
  std::vector<int32_t> rind(static_cast<size_t>(rcnt[size_t(m)]));
  std::vector<double> rval(static_cast<size_t>(rcnt[size_t(m)]));
  std::vector<int32_t> fill(rcnt.begin(), rcnt.end() - 1);
  for (int32_t j = 0; j < n; ++j)
    for (int64_t k = d->matbeg[j]; k < d->matbeg[j] + d->matcnt[j]; ++k) {
      const int32_t i = d->matind[k];
      rind[size_t(fill[size_t(i)])] = j;
      rval[size_t(fill[size_t(i)]++)] = d->matval[k];
    }
  int64_t l = 0, p = 0, bigm = 0, r = 0;
  std::vector<char> linked(size_t(n), 0), led(size_t(m), 0);
  for (int32_t i = 0; i < m; ++i) {
    const int32_t s0 = rcnt[size_t(i)], s1 = rcnt[size_t(i) + 1];
    if (!tight[size_t(i)] || s1 == s0) continue;
    ++l;
    if (s1 - s0 == 2 && d->ctype[rind[size_t(s0)]] == 'B' && d->ctype[rind[size_t(s0) + 1]] == 'C') {
      ++p;
      if (std::fabs(rval[size_t(s0)]) / std::fabs(rval[size_t(s0) + 1]) >= 1000) {
        linked[size_t(rind[size_t(s0) + 1])] = 1;
        ++bigm;
      }
    } else if (d->ctype[rind[size_t(s0)]] == 'C') {
      led[size_t(i)] = 1;
      ++r;
    }
  }
  if (DetClock *clk = detmt_env_clock(env); clk != nullptr) detclock_charge(clk, uint64_t(n + m + 3 * p));
  bool confirmed = l > 0 && 10 * (r + p) > 9 * l && 5 * bigm > 2 * l && 10 * bigm > 9 * p;
  if (confirmed) {
    bool found = false;
    int64_t examined = 0;
    for (int32_t i = 0; i < m && !found; ++i) {
      if (!led[size_t(i)]) continue;
      const double rhs = d->rhs[i];
      if (!(rhs - std::floor(rhs + 1e-10) > 1e-10)) continue;
      for (int32_t k = rcnt[size_t(i)]; k < rcnt[size_t(i) + 1] && !found; ++k) {
        examined += 1;
        const int32_t j = rind[size_t(k)];
        if (linked[size_t(j)] && std::fabs((d->ub[j] - d->lb[j]) * rval[size_t(k)] / rhs) >= 1000) found = true;
      }
    }
    confirmed = found;
    if (DetClock *clk = detmt_env_clock(env); clk != nullptr) detclock_charge(clk, 5 * uint64_t(examined));
  }
  if (!confirmed) return 0;
  for (int id : kFamilies)
    if (zlvparams_int_or(env, id, 0) == 0) mipslvlp_setint_raw(env, id, -1);
  if (frac == 0 && fracpass <= 0) mipslvlp_setint_raw(env, ZLV_PARAM_FRACCUTS, -1);
  // The root's cut-level snapshot and the search's cut-family levels are
  // taken again from the parameters, by the rules of the state's
  // construction (the cover/MIR coupling follows the switched levels). A
  // family the root set-up already switched off for this search (its
  // separator found nothing to work on) stays off: its data was not built.
  mipsoln_take_cutlevels(env, state);
  const MipCutSettings was = state->cuts;
  mipsoln_take_cutsettings(env, state);
  MipCutSettings &cs = state->cuts;
  int32_t *now[] = {&cs.covers,  &cs.bqp,      &cs.rlt,      &cs.cliques,  &cs.flowcovers, &cs.flowpaths,
                    &cs.implbd,  &cs.localimplbd, &cs.gubcovers, &cs.fraccuts, &cs.disjcuts, &cs.mircuts,
                    &cs.h2211,   &cs.h2075,    &cs.h2080,    &cs.h2081,    &cs.zerohalf,   &cs.mcf,
                    &cs.h2214,   &cs.landp};
  const int32_t before[] = {was.covers,  was.bqp,      was.rlt,      was.cliques,  was.flowcovers, was.flowpaths,
                            was.implbd,  was.localimplbd, was.gubcovers, was.fraccuts, was.disjcuts, was.mircuts,
                            was.h2211,   was.h2075,    was.h2080,    was.h2081,    was.zerohalf,   was.mcf,
                            was.h2214,   was.landp};
  for (size_t k = 0; k < sizeof before / sizeof before[0]; ++k)
    if (before[k] == -1) *now[k] = -1;
  cs.cover_mir = (cs.mircuts < 0 && cs.covers != 0 && cs.covers < 2) ? -1 : 0;
  return 0;
}

}  // namespace

int mipparroot_cut_switchoff_test(ZLVENV *env, ZLVLP *lp, ZLVLP *node, MipSearchState *state) {
  try {
    return mipparroot_cut_switchoff_test_body(env, lp, node, state);
  } catch (const std::bad_alloc &) {
    return 1001;  // a work array could not be had
  }
}

namespace {

int mipparroot_propagate_root_body(ZLVENV *env, ZLVLP *lp, MipSearchState *state, MipData *md) {
  if (env == nullptr || lp == nullptr || lp->lpdata == nullptr || state == nullptr || md == nullptr ||
      md->worker == nullptr || lp->presolved == nullptr)
    return 1004;
  if (state->glb == nullptr || state->gub == nullptr) return 0;
  MipWorkerContext *w = md->worker;
  ZLVLP *node = lp->presolved;
  const int32_t n = std::min(lp->lpdata->cols, node->lpdata->cols);
  BoundChangeList &pending = w->bc90;
  for (int32_t k = 0; k < pending.count; ++k) {
    const int32_t j = pending.indices[k];
    if (j < 0 || j >= n) continue;
    const char c = pending.kinds[k];
    const double v = pending.values[k];
    if ((c == 'L' || c == 'B') && v > state->glb[j]) state->glb[j] = v;
    if ((c == 'U' || c == 'B') && v < state->gub[j]) state->gub[j] = v;
  }
  mipbdchg_clear(&pending);
  // Domain propagation of the global bounds over the searched rows. An
  // empty box is left to the root LP to prove.
  if (lp->lpdata->cols == node->lpdata->cols && n > 0) {
    std::vector<double> lb(state->glb, state->glb + n), ub(state->gub, state->gub + n);
    int empty = 0;
    int64_t moved = 0;
    const int ps = mipopt_link->mipminip_propagate_bounds(env, lp, lb.data(), ub.data(), &w->nodeprop, &empty, &moved);
    if (ps != 0) return ps;
    if (!empty && moved > 0) {
      std::copy(lb.begin(), lb.end(), state->glb);
      std::copy(ub.begin(), ub.end(), state->gub);
      // Indicators the propagation fixed impose their constraints' bounds.
      IndicatorSet *ind = lp->lpdata->indset;
      if (ind != nullptr && ind->count > 0)
        mipivar_link->mipivar_propagate_bounds(env, nullptr, ind, state->glb, state->gub, nullptr, 0, 1);
    }
  }
  // The global bounds, tightened by propagation and reduced-cost fixing,
  // go into the root LP, re-solved when they moved.
  int tightened = 0;
  int st = mipbb_installbounds(env, node, 0, state->glb, state->gub, &tightened);
  NodeLpOutcome trouble{0, -1};
  if (st == 0 && tightened) st = mipbb_rootresolve(env, lp, node, state, md, w, nullptr, &trouble);
  return st;
}

}  // namespace

int mipparroot_propagate_root(ZLVENV *env, ZLVLP *lp, MipSearchState *state, MipData *md) {
  try {
    return mipparroot_propagate_root_body(env, lp, state, md);
  } catch (const std::bad_alloc &) {
    return 1001;  // a work array could not be had
  }
}

int mipparroot_root_branching(ZLVENV *env, ZLVLP *lp, MipSearchState *state, MipWorkerContext *w, void *) {
  if (env == nullptr || lp == nullptr || lp->lpdata == nullptr || lp->mipdata == nullptr || state == nullptr ||
      w == nullptr || lp->presolved == nullptr)
    return 1004;
  ZLVLP *node = lp->presolved;
  MipData *md = lp->mipdata;
  NodeLpOutcome trouble{0, -1};
  int st = mipbb_rootresolve(env, lp, node, state, md, w, nullptr, &trouble);
  if (st != 0 || state->root == nullptr || !ouris_has_basis(node)) return st;
  // The selection reads the worker context through the node LP's MIP
  // data; a node LP without one gets one for the call.
  const bool lent = node->mipdata == nullptr;
  if (lent && (st = mip_newmipdata(env, &node->mipdata, 0)) != 0) return st;
  callback_call_info_hook(env, 18);
  BranchRecord *records = nullptr;
  int32_t capacity = 0, made = 0;
  MipRunContext run;
  mipbbusr_fillctx(&run, env, lp, lp, state, node, md, 0);
  // The selection reads the context the node LP's MIP data holds (w when
  // it holds none).
  MipWorkerContext *held = node->mipdata->worker != nullptr ? node->mipdata->worker : w;
  held->root_candidates = 1;
  st = mipbb_select_branching(env, state, node, w, lp->lpdata->ctype, lp->lpdata->sos, state->root, &records,
                              &capacity, &made, &run);
  held->root_candidates = 0;
  mipbb_endrunctx(env, &run);
  callback_call_info_hook(env, 19);
  mipbrnch_freebranches(env, &records, capacity);
  if (lent) mip_freemipdata(env, node);
  return st;
}

int mipparroot_rootloop(ZLVENV *env, void *lock, ZLVLP *user, ZLVLP *lp, MipSearchState *state, MipData *md, void *,
                        int cuts_allowed, int restart_allowed, int *restart_flag, TimerRecord *) {
  if (env == nullptr || lp == nullptr || state == nullptr || md == nullptr || md->worker == nullptr ||
      lp->presolved == nullptr)
    return 1004;
  MipWorkerContext *w = md->worker;
  ZLVLP *node = lp->presolved;
  int restart = 0, symfix = 0;
  const int32_t saved_display = zlvparams_int_or(env, ZLV_PARAM_MIPDISPLAY, 1);
  const int32_t saved_wdisplay = w->display;
  // A throw through the cut rounds skips the restore at the end: the
  // display setting goes back as it unwinds.
  AtScopeUnwind display_on_throw{[&] {
    w->display = saved_wdisplay;
    try {
      mipslvlp_setint_raw(env, ZLV_PARAM_MIPDISPLAY, saved_display);
    } catch (...) {
    }
  }};
  if (state->info.pass_index > 0 && w->threads >= 2 && saved_display > 3) {
    // The lowered display is set with the thread's tick counter suspended;
    // it continues from the count it had.
    MtThread *member = env->team_context;
    const uint64_t count = member != nullptr ? mt_thread_suspend_ticks(member) : 0;
    mipslvlp_setint_raw(env, ZLV_PARAM_MIPDISPLAY, 3);
    if (member != nullptr) mt_thread_resume_ticks(member, count);
    w->display = 3;
  }
  NodeLpOutcome trouble{0, -1};
  ParallelRootRecord *parroot = nullptr;
  // A work array that throws while the workers run must not leave them
  // running on this root's records: they are stopped and freed as the
  // throw unwinds, and the caller below answers 1001.
  AtScopeUnwind workers_on_throw{[&] {
    if (parroot != nullptr) (void)mipparroot_abort_workers(env, lp, nullptr, &parroot);
  }};
  // The root node record of the pass.
  int st = 0;
  if (state->root == nullptr) {
    state->root = mipnode_new(env);
    if (state->root == nullptr) st = 1001;
    if (st == 0) {
      state->root->bound = state->root->lpobj = state->root_obj;
      state->root->depth = 0;
    }
  }
  if (st == 0) {
    w->held_node = state->root;
    st = mipbb_rootresolve(env, lp, node, state, md, w, nullptr, &trouble);
  }
  // Heuristics on the root LP before the cut rounds: code 47 with a
  // positive effort, and the node schedule once when hidden parameter 2123
  // asks for it. A gap they close is seen by the root processing.
  if (st == 0 && w->heur_freq != -1) {
    const double effort = zlvparams_dbl_or(env, ZLV_PARAM_HEUREFFORT, 1.0);
    const bool once = zlvparams_int_or(env, 2123, 0) != 0;
    if (effort > 0 || once) {
      MipRunContext run;
      mipbbusr_fillctx(&run, env, user, lp, state, node, md, 0);
      int found = 0;
      double obj = 1e75;
      if (effort > 0)
        st = mipheur_link->heurmgr_dispatch(env, state->heur, 47, state, lp, nullptr, node, md, &run, state->root,
                                            nullptr, 0, 0, 0, &found, &obj, nullptr);
      if ((st == 0 || st == 101 || st == 102) && once)
        st = mipheur_link->mipheur2_node_schedule(env, state, lp, node, md, &run, state->root, &found, &obj, 1, 0, 1,
                                                  0, 0, 0);
      if (st == 101 || st == 102) st = 0;
      mipbb_endrunctx(env, &run);
    }
  }
  if (st == 0 && !ouris_has_basis(node)) goto end;
  // Independent components before the cut rounds when hidden 2092 asks for
  // the larger budgets; the root LP is solved again over their fixings.
  // Bit 5 of hidden 2200 (and the component solver's own conditions) skip
  // only the components: the restart test and the re-solve still run.
  if (st == 0 && zlvparams_int_or(env, 2092, 0) >= 2 && zlvparams_int_or(env, 2113, 0) == 0 &&
      zlvparams_int_or(env, 2057, 0) == 0 && preutil_dual_reductions_allowed(env) && lp->linearisation == nullptr) {
    if (mipopt_link->mipcomp_root_wanted(env, user, lp))
      st = mipopt_link->mipcomp_solve_components(env, lp, state, md, nullptr, state->root, 3, 0, nullptr);
    // A restart the driver does not allow would only skip the cut rounds:
    // the test is asked only when restarts are allowed.
    if (st == 0 && !restart && restart_allowed &&
        mipopt_restart_test(env, lp, state, 0, 0, 0, detmt_env_clock(env))) {
      restart = 1;
      goto end;
    }
    if (st == 0) st = mipbb_rootresolve(env, lp, node, state, md, w, nullptr, &trouble);
    if (st != 0 || !ouris_has_basis(node)) goto end;
  }
  if (st == 0 && zlvparams_int_or(env, 2179, 0) != 0) st = mipparroot_cut_switchoff_test(env, lp, node, state);
  // Set below; declared without an initializer so that the jumps to the
  // end may pass it.
  bool cuts_active;
  cuts_active = false;
  if (st == 0) {
    const MipCutSettings &cs = state->cuts;
    bool active = false;
    if (cuts_allowed && state->cutpool1 != nullptr) {
      const int32_t sw[] = {cs.gubcovers, cs.cliques, cs.covers, cs.implbd, cs.flowcovers, cs.mircuts, cs.h2211,
                            cs.flowpaths, cs.fraccuts, cs.zerohalf, cs.mcf, cs.h2214, cs.landp};
      for (int32_t v : sw) active = active || v >= 0;
      // Product cuts need the linearisation's records.
      active = active || (mipqload_has_data(lp) && (cs.bqp >= 0 || cs.rlt >= 0));
      active = active || cs.disjcuts > 0 || w->callbacks[3] != nullptr ||
               mipcpool_liverows(state->cutlists[0]) > 0 || mipcpool_liverows(miplazy_usercut_list(state)) > 0;
      const GenericCallback *g = user != nullptr ? user->active_callback : nullptr;
      // A relaxation callback adds user cuts at the root as well.
      active = active || (g != nullptr && g->func != nullptr && (g->mask & 0x40) != 0);
    }
    cuts_active = active;
    // Workers beside the root processing, when threads are free. A start
    // that fails has freed what it made: the root goes on without workers.
    if (active && state->root != nullptr) (void)mipparroot_start_workers(env, lock, user, lp, 1, &parroot);
    if (st == 0 && active && state->root != nullptr) {
      // Parity triangle cuts go to the search state's cut list under the
      // lift-and-project type.
      if (cs.landp >= 0 && (zlvparams_long_or(env, 2200, 0) & (int64_t(1) << 16)) == 0)
        st = mipsep_link->mipxor_prepare_landp(env, lp, state);
    }
    if (st == 0 && active && state->root != nullptr) {
      // During the root cut rounds the master exchanges at most once per
      // 100000000 clock counts; afterwards at every call.
      mipparroot_set_master_interval(parroot, 100000000);
      st = mipbb_rootnode(env, user, lp, nullptr, parroot, restart_allowed, nullptr, &state->root, &restart, &symfix);
      // The workers go on beside the root heuristics; the master exchanges
      // after them and joins the workers before root branching or at the
      // end.
      mipparroot_set_master_interval(parroot, 0);
      w->held_node = state->root;
      const double prune = state->incumbent != nullptr ? mipincum_get_prune_value(state->incumbent) : 1e75;
      if (state->root != nullptr && prune <= w->node_obj) {
        root_done(env, state, 1);
        w->held_node = nullptr;
        if (st >= 1000 || st == 101 || st == 103) goto end;
      }
      if (st != 0) goto end;
      st = mipbb_check_stop(env, lp, state, nullptr, -1, 0);
      if (st != 0 || state->root == nullptr) goto end;
      int64_t cuts = 0;
      for (int32_t k = 0; k < 30; ++k) cuts += mipcpool_typecounts(state->cutpool1)[k];
      if (cuts > 0) {
        state->root_ninf = w->node_ninf;
        state->root_suminf = w->node_suminf;
        state->timing.root_iterations = state->stats.lp_iterations;
        state->timing.root_lp_ticks = state->stats.lp_ticks;
      }
    }
  }
  if (st == 0) {
    // Families at setting 1 separate at the root only.
    MipCutSettings &cs = state->cuts;
    for (int32_t *v : {&cs.gubcovers, &cs.covers, &cs.cliques, &cs.implbd, &cs.flowcovers, &cs.flowpaths, &cs.h2211,
                       &cs.mcf, &cs.h2214, &cs.landp, &cs.h2080, &cs.bqp, &cs.rlt})
      if (*v == 1) *v = -1;
    if (zlvparams_int_or(env, ZLV_PARAM_NODECUTS, 0) >= 3 && (cs.zerohalf == 0 || cs.zerohalf == 1) &&
        state->cutpool1 != nullptr && zlvparams_long_or(env, ZLV_PARAM_CUTPASS, 0) != -1) {
      bool off = lp->lpdata->rows == 0 || state->info.pass_index == 0;
      if (!off && state->info.pass_index == 1) {
        // After the first restart the family stays only when this root's
        // cuts moved its LP bound by more than a tenth of the way to the
        // bound the last pass proved.
        double z0 = 1e75, z1 = 1e75;
        mipstat_get_root(env, static_cast<MipRunStats *>(state->runstats), nullptr, nullptr, nullptr, &z0, &z1);
        off = mipparroot_zerohalf_stalled(state->info.bound_at_restart, z0, z1);
      }
      if (!off && state->info.pass_index >= 1) {
        // It also needs cuts of the first families at this root.
        bool any = false;
        for (int32_t k = 0; k < 13; ++k) any = any || mipcpool_typecounts(state->cutpool1)[k] > 0;
        off = !any;
      }
      if (off) cs.zerohalf = -1;
    }
  }
  if (st == 0 && !ouris_has_basis(node)) goto end;
  // Root heuristic rounds: the node schedule on the re-solved root LP, and
  // the polishing schedule in a second round when hidden 2220 asks for it.
  // A root the incumbent prunes is done.
  if (st == 0 && w->heur_freq != -1 && state->root != nullptr) {
    MipRunContext run;
    mipbbusr_fillctx(&run, env, user, lp, state, node, md, 0);
    bool pruned = false;
    for (int round = 0; round < 2 && st == 0 && !pruned; ++round) {
      if (round == 1 && (w->heur_mask & 0x100) == 0) break;
      st = mipbb_rootresolve(env, lp, node, state, md, w, &run, &trouble);
      if (st != 0 || !ouris_has_basis(node)) break;
      int32_t outcome = 0;
      st = mipbb_evalnodelp(env, state, node, w, &run, 1, mipbb_cutoff_locked(env, state), lp->lpdata->ctype,
                            lp->lpdata->sos, nullptr, &outcome);
      if (st != 0) break;
      int found = 0;
      double obj = 1e75;
      if (round == 0) {
        const int dive_ok =
            !((zlvparams_int_or(env, ZLV_PARAM_MIPEMPHASIS, 0) == 1 && w->heur_freq == 0) || restart);
        st = mipheur_link->mipheur2_node_schedule(env, state, lp, node, md, &run, state->root, &found, &obj, 1,
                                                  cuts_active ? 2100000000 : 0, dive_ok, 0, kRootOpenAddend, 0);
      } else if (state->incumbent != nullptr && (mipincum_get_sol_valid(state->incumbent) != 0 ||
                                                 (lp->solnpool != nullptr && solpool_store_count(lp->solnpool) > 0))) {
        const HeurScheduleArgs sa{env, state, lp, nullptr, node, md, &run, state->root, 0, kRootOpenAddend, 0};
        st = mipheur_link->mipheur6_polish_schedule(&sa, 1, &found, &obj);
      }
      if (st == 101 || st == 102) st = 0;
      if (st != 0 || !ouris_has_basis(node)) break;
      const double prune = state->incumbent != nullptr ? mipincum_get_prune_value(state->incumbent) : 1e75;
      if (prune <= w->node_obj) {
        root_done(env, state, 1);
        w->held_node = nullptr;
        pruned = true;
      }
    }
    mipbb_endrunctx(env, &run);
    if (st != 0 || pruned || !ouris_has_basis(node)) goto end;
  }
  if (st == 0 && zlvparams_int_or(env, 2112, 1) != 0)
    miprtbds_tighten_by_cutoff(env, lp, state, mipbb_link->mipsymm_record_of(lp), 1,
                               mipbb_cutoff_locked(env, state));
  if (st == 0 && parroot != nullptr) st = mipparroot_sync_master(env, lp, state, nullptr, parroot);
  if (st == 0) st = mipbb_check_stop(env, lp, state, nullptr, -1, 0);
  // The repair schedule at the end of the root processing.
  if (st == 0 && w->heur_freq != -1 && state->root != nullptr) {
    MipRunContext run;
    mipbbusr_fillctx(&run, env, user, lp, state, node, md, 0);
    const HeurScheduleArgs sa{env, state, lp, nullptr, node, md, &run, state->root, 0, kRootOpenAddend, 0};
    int found = 0;
    double obj = 1e75;
    st = mipheur_link->mipheur6_repair_schedule(&sa, 1, 1, &found, &obj);
    mipbb_endrunctx(env, &run);
    if (st == 101 || st == 102) st = 0;
    if (st != 0 || !ouris_has_basis(node)) goto end;
    const double prune = state->incumbent != nullptr ? mipincum_get_prune_value(state->incumbent) : 1e75;
    if (prune <= w->node_obj) {
      root_done(env, state, 1);
      w->held_node = nullptr;
      goto end;
    }
    if (found && zlvparams_int_or(env, 2112, 1) != 0)
      miprtbds_tighten_by_cutoff(env, lp, state, mipbb_link->mipsymm_record_of(lp), 1,
                                 mipbb_cutoff_locked(env, state));
  }
  // The second exchange with the workers, and a stop test after the repair
  // schedule with or without workers.
  if (st == 0 && parroot != nullptr) st = mipparroot_sync_master(env, lp, state, nullptr, parroot);
  if (st == 0) st = mipbb_check_stop(env, lp, state, nullptr, -1, 0);
  // Independent components after the root heuristics, at the level hidden
  // 2092 gives (its 2 asks for the larger budgets).
  if (st == 0 && state->root != nullptr && mipopt_link->mipcomp_root_wanted(env, user, lp)) {
    const int32_t level = zlvparams_int_or(env, 2092, 0);
    st = mipopt_link->mipcomp_solve_components(env, lp, state, md, nullptr, state->root, level == 2 ? 3 : level,
                                               0, nullptr);
    if (st == 0) st = mipbb_check_stop(env, lp, state, nullptr, -1, 0);
  }
  // Symmetry detection, and symmetric fixing when asked for.
  if (st == 0 && state->root != nullptr)
    st = mipbb_link->mipautom_root_step(env, lp, state, w->x, node, mipbb_link->mipautom_rows_incomplete(user, lp, w));
  // Symmetric aggregation: asked for by the root node or, with restarts
  // allowed, when the group allows joins (bit 10 of hidden 2200 off); a
  // count of joins may ask for a restart. The joins go into the search's
  // forest (bit 7 of hidden 2200 off), which the restart's presolve
  // substitutes.
  if (st == 0 && state->root != nullptr && zlvparams_int_or(env, 2112, 1) != 0 &&
      zlvparams_int_or(env, ZLV_PARAM_REDUCE, 3) == 3 && !mipbb_link->mipautom_rows_incomplete(user, lp, w)) {
    const SymmetryRecord *rec = mipbb_link->mipsymm_record_of(lp);
    const uint64_t mask3 = mipparroot_reduction_mask(env, lp);
    bool aggregate = symfix != 0;
    if (restart_allowed && mipbb_link->mipsymm_has_generators(rec)) {
      if ((mask3 & 1024) == 0) {
        const int64_t joins = mipbb_link->predbagg_count_symmetric_aggregations(env, lp, rec);
        aggregate = joins > 0;
        if (joins > 0 && !restart &&
            mipopt_restart_test(env, lp, state, 0, joins, 1, detmt_env_clock(env)))
          restart = 1;
      } else {
        aggregate = false;
      }
    }
    if (aggregate && mipbb_link->mipsymm_has_generators(rec) && state->aggforest != nullptr) {
      // One block for the row marks and the rings; the rings start where
      // the size helper ends the row marks, which start zeroed.
      Allocator *a = env->allocator;
      const int32_t m = std::max(lp->lpdata->rows, 1), n = std::max(lp->lpdata->cols, 1);
      uint64_t rowbytes = 0, bytes = 0;
      void *work = nullptr;
      if (zlvsys_size_sum(&rowbytes, 1, sizeof(int32_t), m) != 0 &&
          zlvsys_size_sum(&bytes, 2, sizeof(int32_t), m, sizeof(int32_t), n) != 0)
        work = zlvsys_calloc(a, size_t(bytes), 1);
      if (work == nullptr) {
        st = 1001;
      } else if ((mask3 & 128) == 0) {
        auto *rowmarks = static_cast<int32_t *>(work);
        auto *rings = reinterpret_cast<int32_t *>(static_cast<char *>(work) + rowbytes);
        int64_t joins = 0;
        mipopt_link->predbagg_aggregate_symmetric_components(env, lp, rec, nullptr, nullptr, lp->lpdata->ctype,
                                                             state->glb, state->gub, state->aggforest, rowmarks,
                                                             rings, &joins);
      }
      zlvsys_free(a, &work);
    }
  }
  // Symmetric probing of the global bounds, repeated (orbital setting 1)
  // while it tightens; a proof that no improving point is left ends the root.
  for (int32_t k = 0; st == 0 && state->root != nullptr && k < 20; ++k) {
    int32_t found = 0;
    st = mipopt_link->mipprobe_orbit_root(env, lp, state, w, w->x, node, &found);
    if (st == 101 || st == 103) {
      st = 0;
      root_done(env, state, 4);
      w->held_node = nullptr;
      goto end;
    }
    if (st != 0 || found == 0) break;
    st = mipbb_rootresolve(env, lp, node, state, md, w, nullptr, &trouble);
    if (state->orbital != 1) break;
  }
  if (st == 0 && !restart && restart_allowed && mipopt_restart_test(env, lp, state, 0, 0, 0, detmt_env_clock(env)))
    restart = 1;
  // Under pseudo-cost or strong branching a selection at the root fills
  // the search's pseudo-costs before the tree, unless the pass restarts.
  if (st == 0 && state->root != nullptr && !restart && (w->var_select == 2 || w->var_select == 3) &&
      (ouris_has_simplex_solution(node) || ouris_has_qp_simplex_solution(node))) {
    if (parroot != nullptr) {
      const int j = mipparroot_join_workers(env, lp, nullptr, &parroot);
      if (st == 0) st = j;
    }
    if (st == 0 && ouris_has_simplex_solution(node) && ouris_has_basis(node))
      st = mipparroot_root_branching(env, lp, state, w, nullptr);
  }
  if (st == 0 && state->root != nullptr) {
    st = mipbb_rootresolve(env, lp, node, state, md, w, nullptr, &trouble);
    if (st == 0) st = mipbb_check_stop(env, lp, state, nullptr, -1, 0);
    if (st == 0 && zlvparams_int_or(env, 2091, 1) >= 1 && zlvparams_int_or(env, 2112, 1) != 0)
      st = miprcfix_root(env, lp, node, state, w, 1, 1);
    if (st == 0 && zlvparams_int_or(env, ZLV_PARAM_BNDSTRENIND, -1) != 0)
      st = mipparroot_propagate_root(env, lp, state, md);
    if (st == 0) st = mipbb_check_stop(env, lp, state, nullptr, -1, 0);
  }
  // The implication table is built: its key index (and an empty
  // variable-upper-bound map) go; later additions no longer merge.
  if (st == 0)
    if (auto *impl = static_cast<ImplicationTable *>(state->slots[MIPSLOT_IMPLICATIONS].data); impl != nullptr)
      mipbb_link->mipimpl_finish_build(env, impl);
end:
  // What the workers found joins the master's root; an error of the root
  // processing wins and stops them without an exchange. A worker's error
  // (a failed callback, no memory) also wins over a root that closed.
  if (parroot != nullptr) {
    const int j = st == 0 || st < 1000 ? mipparroot_join_workers(env, lp, nullptr, &parroot)
                                       : mipparroot_abort_workers(env, lp, nullptr, &parroot);
    if (st == 0 || (std::abs(j) >= 1000 && std::abs(st) < 1000)) st = j;
  }
  // With MIR cuts off and covers off or at the root only (the coupling flag
  // negative), the global cut list keeps no duplicate table for the tree.
  if (state->cutlists[0] != nullptr && state->cuts.cover_mir < 0) {
    const int s = mipcpool_setdupmode(env, state->cutlists[0], kCutDupNone);
    if (st == 0) st = s;
  }
  if (state->root != nullptr && (st == 0 || st < 1000)) {
    int32_t outcome = 0;
    const int s = mipbb_evalnodelp(env, state, node, w, nullptr, 1, mipbb_cutoff_locked(env, state),
                                   lp->lpdata->ctype, lp->lpdata->sos, nullptr, &outcome);
    if (s != 0 && st == 0) st = s;
    if (s == 0 && outcome == kEvalCutoff && zlvparams_int_or(env, 2114, 0) < 2) root_done(env, state, 1);
    if (s == 0 && outcome == kEvalInfeasible) root_done(env, state, 4);
    if (s == 0 && state->root == nullptr && st == 0)
      st = mipbb_check_stop(env, lp, state, nullptr, -1, 0);
  }
  if (state->root == nullptr && st < 1000 && st >= 0) {
    const int s = mipparroot_root_gone_line(env, lp, state, w);
    if (st == 0) st = s;
  }
  w->held_node = nullptr;
  mipslvlp_setint_raw(env, ZLV_PARAM_MIPDISPLAY, saved_display);
  w->display = saved_wdisplay;
  if (restart_flag != nullptr && restart) *restart_flag = 1;
  return st;
}

namespace {

// The root processing sequence as a task of the thread team: its
// arguments, the tick counter the caller charges and its shift, and the
// sequence's status (out of memory until the sequence returns, so that an
// allocation failure that ends the task early reaches the caller).
struct RootLoopTask {
  ZLVLP *user;
  ZLVLP *lp;
  MipSearchState *state;
  MipData *md;
  void *runrec;
  int cuts_allowed;
  int restart_allowed;
  int *restart_flag;
  TimerRecord *timer;
  DetClock *clock;
  uint32_t shift;
  int status;
  int ran;
};

// Runs the sequence of the record with the given lock object; a work
// array that throws ends it with 1001.
int run_rootloop(ZLVENV *env, void *lock, const RootLoopTask &t) {
  try {
    return mipparroot_rootloop(env, lock, t.user, t.lp, t.state, t.md, t.runrec, t.cuts_allowed, t.restart_allowed,
                               t.restart_flag, t.timer);
  } catch (const std::bad_alloc &) {
    return 1001;
  }
}

}  // namespace

int mipparroot_rootloop_task(ZLVENV *env, void *data) {
  auto *t = static_cast<RootLoopTask *>(data);
  t->ran = 1;
  mipparroot_note_root_task(int64_t(par_team_thread_count(env)));
  // The task runs on the caller's own member, whose counter the start
  // moved on by one and set to the team's rate. The sequence charges its
  // work where it would run directly: on the caller's counter (another one
  // when the caller charged its own), at the caller's rate.
  DetState *det = detmt_env_state(env);
  DetClock *member = det->current;
  const uint32_t member_shift = member->shift;
  if (t->clock != member) det->current = t->clock;
  else member->shift = t->shift;
  // The team of this task guards the parallel root's exchange.
  void *lock = env->team_context != nullptr ? mt_thread_team(env->team_context) : nullptr;
  t->status = run_rootloop(env, lock, *t);
  if (t->clock != member) det->current = member;
  else member->shift = member_shift;
  return 0;
}

int mipparroot_rootcuts(ZLVENV *env, ZLVLP *user, ZLVLP *lp, MipSearchState *state, MipData *md, void *runrec,
                        int cuts_allowed, int restart_allowed, int *restart_flag, TimerRecord *timer) {
  // With a thread team the sequence runs as one task on a team of its
  // own, made of the calling thread and the team's spare threads: the busy
  // count plus the team's size beside the calling thread. The caller takes
  // part, so it waits for nothing and the task's team is the lock of the
  // workers beside the root. Without a team, or when the team cannot start
  // the task (too few free threads, no memory), it runs directly.
  RootLoopTask task{user, lp, state, md, runrec, cuts_allowed, restart_allowed, restart_flag, timer,
                    detmt_env_clock(env), 0, 1001, 0};
  task.shift = task.clock->shift;
  int started = 0;
  // The counts are read under the team lock, which the start keeps: a
  // member that finishes meanwhile is idle or busy by the lock's order, not
  // by timing, so whether the task starts is deterministic. A caller that
  // holds the lock already keeps it.
  MtThread *member = env != nullptr ? env->team_context : nullptr;
  const bool held = member != nullptr && mt_thread_team(member)->owner.load(std::memory_order_relaxed) == member;
  if (member != nullptr && (held || par_team_lock(env) == 0)) {
    const int64_t n = int64_t(par_team_busy_count(env)) + int64_t(par_team_thread_count(env)) - 1;
    MtTeam *none = nullptr;  // a participating start leaves no handle
    started = par_start_async(env, mipparroot_rootloop_task, env, &task,
                              uint32_t(std::clamp<int64_t>(n, 1, PAR_THREAD_LIMIT)), 0, 1, &none);
    if (!held) par_team_unlock(env);
  }
  int st = 0;
  if (task.ran) {
    // The task's status; a sequence that succeeded in a team that was
    // aborted meanwhile ends with the abort (9034).
    st = task.status;
    if (st == 0 && started != 0) st = started;
  } else {
    st = run_rootloop(env, nullptr, task);
  }
  if (st == 0) {
    const int term = callback_check_termination(env);
    if (term != 0) st = callback_map_lp_status_to_mip(term);
  }
  if (st == 0) return 0;
  // A root whose processing had started is packed, with the worker's bound
  // changes, so that a later call can take the search up from it.
  if (state != nullptr && state->root != nullptr && state->root->state == 'F' && md != nullptr &&
      md->worker != nullptr && lp != nullptr && lp->presolved != nullptr) {
    MipPackLists lists{&md->worker->bc90, nullptr, nullptr, nullptr};
    MipPackInfo *info = nullptr;
    int p = mippack_attach(env, lp, &info);
    if (p == 0) p = mippack_packnode(env, lp->presolved, md, lp->lpdata->ctype, state->root, &lists, 0);
    if (p != 0 && st < 1000) st = p;
  }
  return st;
}

int mipbb_rootresolve(ZLVENV *env, ZLVLP *lp, ZLVLP *node, MipSearchState *state, MipData *md,
                      MipWorkerContext *w, void *runctx, NodeLpOutcome *trouble) {
  int64_t its = 0, ticks = 0;
  const int st = mipslvlp_solvenodelp(env, state, node, md, runctx, lp->lpdata->ctype, w->node_alg, trouble, &its,
                                      &ticks, &w->node_obj, w->x);
  state->stats.lp_iterations += its;
  state->stats.lp_ticks += int64_t(detmt_round_up_nice(uint64_t(ticks > 0 ? ticks : 0)));
  state->timing.root_iterations = state->stats.lp_iterations;
  state->timing.root_lp_ticks = state->stats.lp_ticks;
  state->timing.root_ticks = int64_t(detmt_env_clock(env)->count - state->timing.start_ticks);
  state->timing.root_seconds = zeit_wallclock_since(state->timing.start_wall);
  state->root_obj = w->node_obj;
  return st;
}

int mipbb_rootheursolve(ZLVENV *env, ZLVLP *lp, ZLVLP *node, MipSearchState *state, MipData *md,
                        MipWorkerContext *w, const SosData *sos, const void *indicators, void *runctx,
                        NodeLpOutcome *trouble, const char *ctype, int32_t, int32_t *outcome, int stop_code, int reinstall) {
  int st = 0;
  if (reinstall && state->glb != nullptr) {
    st = mipbb_installbounds(env, node, 0, state->glb, state->gub, nullptr);
    if (st != 0) return st;
    // The global bounds imply those of the indicator constraints they
    // switch on.
    // The node problem's own indicator set stands for the one given.
    (void)indicators;
    mipbb_indicator_bounds(env, node, state->glb, state->gub);
  }
  st = mipbb_rootresolve(env, lp, node, state, md, w, runctx, trouble);
  if (st != 0) return st;
  st = mipbb_evalnodelp(env, state, node, w, runctx, 1, mipbb_cutoff_locked(env, state), ctype, sos, nullptr,
                        outcome);
  if (st == 0 && (*outcome == kEvalInfeasible || *outcome == kEvalCutoff)) {
    w->node_obj = 1e75;
    if (state->tracker != nullptr) mipzbest_set_own(state->tracker, 1e75);
    st = mipbb_incumbent_objective(state) < 1e75 ? 101 : 103;
  }
  state->root_obj = w->node_obj;
  if (st == 0 && reinstall) {
    st = mipbb_check_stop(env, lp, state, runctx, stop_code, 0);
    if (st == -5) st = 0;
  }
  return st;
}

RootCutLimits mipbb_rootcutlimits(int level, int64_t r, int64_t n, int64_t nz, int64_t m, int64_t q) {
  RootCutLimits l{};
  const int64_t quarter = r / 4 + 100;
  int64_t density = 100 * q / std::max<int64_t>(m, 1) + n / 5 + 100;
  if (density > 2100000000) density = 2100000000;
  l.density = int32_t(density);
  l.rows = int32_t(std::min<int64_t>(quarter, 2100000000));
  l.count = level == 2 ? l.rows : int32_t(std::min<int64_t>(std::max<int64_t>(150, quarter), 2100000000));
  l.nonzeros = level == 2 ? nz / 2 + 10000 : 9223372036800000000LL;
  if (level == 2) {
    l.t1 = 0.05 * 0.1;
    l.t2 = 0.01;
    l.t3 = 0.5;
  } else {
    l.t1 = 0.001;
    l.t2 = level == 1 ? 0.0001 : 0.001;
    l.t3 = 0.1;
  }
  return l;
}

int mipbb_rootcutselect(ZLVENV *env, ZLVLP *lp, MipSearchState *state, ZLVLP *node, const double *x,
                        const double *saved_x) {
  const int level = zlvparams_int_or(env, 2124, 0);
  if (level < 0) return 0;
  const LpData *d = lp->lpdata;
  int64_t nz = 0;
  for (int32_t j = 0; j < d->cols; ++j) nz += d->matcnt[j];
  // Linearised products count with the three envelope rows (seven
  // entries) each that stand for them.
  const int64_t products = mipqload_has_data(lp) ? std::max<int32_t>(lp->linearisation->nproducts, 0) : 0;
  const RootCutLimits lim =
      mipbb_rootcutlimits(level, d->rows + 3 * products, d->cols, nz,
                          (state->prop_rows > 0 ? state->prop_rows : 0) + 3 * products,
                          (state->prop_nz > 0 ? state->prop_nz : 0) + 7 * products);
  Allocator *a = env->allocator;
  double *inc = nullptr, *dj = nullptr;
  // An incumbent the store marks unchecked is no reference point for the
  // cuts; a checked one is copied under the store's lock.
  MipIncumbentStore *s = state->incumbent;
  if (s != nullptr && s->record != nullptr && mipincum_get_sol_valid(s) != 0 && mipincum_get_sol_unchecked(s) == 0) {
    const int32_t len = std::max({d->cols, s->ncols, int32_t(1)});
    inc = static_cast<double *>(zlvsys_calloc(a, size_t(len), sizeof(double)));
    if (inc == nullptr) return 1001;
    const int cs = mipincum_read_x(env, s, inc);
    if (cs != 0) {
      zlvsys_free(a, &inc);
      return cs;
    }
  }
  if (ouris_has_primal_solution(node)) {
    dj = static_cast<double *>(zlvsys_malloc(a, sizeof(double) * size_t(d->cols > 0 ? d->cols : 1)));
    if (dj == nullptr) {
      zlvsys_free(a, &inc);
      return 1001;
    }
    if (d->cols > 0 && solution_getdj(env, node, dj, 0, d->cols - 1) != 0) zlvsys_free(a, &dj);
  }
  CutSelectArgs args{};
  args.x = x;
  args.ref = inc;
  args.lb = state->glb;
  args.ub = state->gub;
  args.rel_violation = lim.t1;
  args.min_efficacy = lim.t2;
  args.ref_floor = -1e75;
  args.min_orthogonality = lim.t3;
  args.dj = dj;
  args.second = saved_x;
  args.discard = state->cutlists[0];
  args.ncols = d->cols;
  args.skip = 0;
  args.row_limit = lim.count;
  args.first_limit = lim.rows;
  args.nz_budget = lim.nonzeros;
  args.support_limit = lim.density;
  args.sign = 1;
  const int st = mipcpool_selectslot(env, state->cutpool1, 0, &args);
  zlvsys_free(a, &inc);
  zlvsys_free(a, &dj);
  return st;
}
