// Root node processing: cut rounds on the root LP, the check of integral
// root solutions, and the decision whether the root is finished or closed.
//
// Between the rounds the root fixes columns by reduced costs, runs the
// heuristics (the solutions callbacks posted, the node heuristic schedule
// and the repair schedule), in round 5 detects symmetries (with symmetric
// fixing when asked for), and probes the fractional binaries of the root
// LP. Each cut round runs the separation round's separators and takes the
// cuts of user callbacks.
#include <algorithm>
#include <cmath>
#include <vector>

#include "zelvo/env/callback.h"
#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/mipbb.h"
#include "zelvo/mip/mipbb_heur_link.h"
#include "zelvo/mip/mipbb_link.h"
#include "zelvo/mip/mipbb_sep_link.h"
#include "zelvo/mip/mipbbcut.h"
#include "zelvo/mip/mipbbbound.h"
#include "zelvo/mip/mipbbeval.h"
#include "zelvo/mip/mipinfeas.h"
#include "zelvo/mip/mipivar_link.h"
#include "zelvo/mip/mipbbusr.h"
#include "zelvo/mip/mipcpool.h"
#include "zelvo/mip/mipcutlist.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/miplazy.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipnode.h"
#include "zelvo/mip/mipnodelog.h"
#include "zelvo/mip/mipparroot.h"
#include "zelvo/mip/mippurge.h"
#include "zelvo/mip/mipqload.h"
#include "zelvo/mip/miprcfix.h"
#include "zelvo/mip/miprunctx.h"
#include "zelvo/mip/mipslvlp.h"
#include "zelvo/mip/mipsocp.h"
#include "zelvo/mip/mipsocp_link.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipstat.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/mip/mipzbest.h"
#include "zelvo/mip/zlvbenders_link.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/solution.h"
#include "zelvo/model/uchange.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/scopeend.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/runtime/zeit.h"
#include "zelvo/simplex/advance.h"

namespace {

constexpr int64_t kUnlimited = 9223372036800000000LL;
constexpr uint32_t bit(int k) { return uint32_t(1) << k; }

bool has_solution(const MipSearchState *s) {
  return s->incumbent != nullptr && mipincum_has_solution(s->incumbent) != 0;
}

// A basis that belongs to an optimal LP solution.
bool usable_basis(const ZLVLP *lp) { return ouris_has_basis(lp) != 0 && (lp->solstat == 1 || lp->solstat == 5); }

// The worker's largest absolute reduced costs and row duals over the root
// rounds (columns, then rows), kept in the worker's owned block: entry 0 is
// the entry count, the values follow; the objective they were taken at is
// the worker's recorded objective. A new LP objective starts the values
// afresh, the same objective raises them element-wise.
int refresh_dual_maxima(ZLVENV *env, ZLVLP *node, MipWorkerContext *w) {
  const int32_t n = node->lpdata->cols;
  const int32_t m = node->lpdata->rows;
  const size_t len = size_t(n) + size_t(m);
  double obj = 0;
  if (solution_getobjval(env, node, &obj) != 0) return 0;
  std::vector<double> cur(len > 0 ? len : 1, 0.0);
  if (solution_compute(env, node, nullptr, nullptr, nullptr, m > 0 ? cur.data() + n : nullptr, nullptr,
                       n > 0 ? cur.data() : nullptr, 0, m - 1, 0, n - 1) != 0)
    return 0;
  auto *block = static_cast<double *>(w->owned126);
  const size_t held = block != nullptr ? size_t(block[0]) : 0;
  if (block == nullptr || held != len) {
    const size_t bytes = (len + 1) * sizeof(double);
    auto *grown = static_cast<double *>(block == nullptr ? zlvsys_malloc(env->allocator, bytes)
                                                         : zlvsys_realloc(env->allocator, block, bytes));
    if (grown == nullptr) return 1001;
    w->owned126 = block = grown;
    block[0] = double(len);
    // Rows or columns came or went: the positions no longer match.
    w->minus125 = -1e75;
  }
  const bool fresh = std::fabs(obj - w->minus125) > 1e-10;
  for (size_t k = 0; k < len; ++k) {
    const double a = std::fabs(cur[k]);
    block[k + 1] = fresh ? a : std::fmax(block[k + 1], a);
  }
  w->minus125 = obj;
  return 0;
}

// An LP unbounded with a basis, which has a ray.
bool lp_ray(const ZLVLP *lp) { return lp->solstat == 2 && ouris_has_basis(lp) != 0; }

// The search state's global column bounds into the node LP, in one call,
// after the indicators fixed at their active value impose their
// constraints' bounds on them.
int install_bounds(ZLVENV *env, MipSearchState *state, ZLVLP *lp, ZLVLP *node) {
  if (state->glb == nullptr || state->gub == nullptr) return 0;
  IndicatorSet *set = lp != nullptr && lp->lpdata != nullptr ? lp->lpdata->indset : nullptr;
  if (set != nullptr && set->count > 0)
    mipivar_link->mipivar_propagate_bounds(env, nullptr, set, state->glb, state->gub, nullptr, 0, 1);
  const int32_t n = node->lpdata->cols;
  std::vector<int32_t> ind(size_t(2 * n));
  std::vector<char> lu(size_t(2 * n));
  std::vector<double> bd(size_t(2 * n));
  for (int32_t j = 0; j < n; ++j) {
    ind[size_t(2 * j)] = ind[size_t(2 * j + 1)] = j;
    lu[size_t(2 * j)] = 'L';
    lu[size_t(2 * j + 1)] = 'U';
    bd[size_t(2 * j)] = state->glb[j];
    bd[size_t(2 * j + 1)] = state->gub[j];
  }
  return n > 0 ? uchange_chgbds(env, node, 2 * n, ind.data(), lu.data(), bd.data()) : 0;
}

}  // namespace

void mipbb_root_dense_flags(ZLVENV *env, const ZLVLP *lp, const MipSearchState *state, int *s1, int *s2) {
  *s1 = *s2 = 0;
  if (env == nullptr || lp == nullptr || lp->lpdata == nullptr || state == nullptr) return;
  const LpData *d = lp->lpdata;
  const int64_t rows = d->rows, cols = state->prop_cols >= 0 ? state->prop_cols : d->cols;
  const bool h2135 = zlvparams_int_or(env, 2135, 0) >= 2;
  bool all_binary = true;
  for (int32_t j = 0; j < d->cols && all_binary; ++j) all_binary = d->ctype != nullptr && d->ctype[j] == 'B';
  detmt_charge(env, uint64_t(d->cols));
  // Many columns per row: a wide model whose rows the cuts of these
  // families rarely tighten.
  if (cols < 10 * rows) return;
  if (h2135 && !all_binary) {
    *s1 = *s2 = 1;
    return;
  }
  if (rows == 0 || !all_binary) return;
  // Equality rows of unit coefficients on binaries (set partitioning and
  // its complemented forms).
  const auto *summary = static_cast<const int32_t *>(state->slots[MIPSLOT_ROWCLASS_SUMMARY].data);
  const int64_t c = summary != nullptr ? int64_t(summary[1]) + summary[4] + summary[7] : 0;
  if (c == rows)
    *s1 = *s2 = 1;
  else if (cols >= 100 * rows)
    *s1 = *s2 = double(c) / double(rows) >= 0.9 ? 1 : 0;
  if (!h2135) *s2 = 1;
}

int mipbb_rootnode(ZLVENV *env, ZLVLP *outer, ZLVLP *lp, void *worker_ep, void *master_ep, int restart_allowed, void *,
                   MipNode **rootslot, int *restart, int *symfix) {
  if (env == nullptr || lp == nullptr || lp->mipdata == nullptr || lp->mipdata->search == nullptr ||
      lp->mipdata->worker == nullptr || rootslot == nullptr || *rootslot == nullptr || lp->presolved == nullptr)
    return 1004;
  MipData *md = lp->mipdata;
  MipSearchState *state = md->search;
  MipWorkerContext *w = md->worker;
  ZLVLP *node = lp->presolved;
  const char *ctype = lp->lpdata->ctype;
  const SosData *sos = lp->lpdata->sos;
  const int32_t model_rows = lp->lpdata->rows;
  if (restart != nullptr) *restart = 0;
  callback_call_info_hook(env, 14);

  const MipCutSettings &cs = state->cuts;
  uint32_t mask = bit(16) | bit(22);
  const int32_t fams[][2] = {{cs.covers, 0}, {cs.gubcovers, 1}, {cs.cliques, 3},  {cs.implbd, 8},
                             {cs.flowpaths, 6}, {cs.zerohalf, 9}, {cs.mcf, 10}, {cs.h2214, 24}, {cs.h2080, 12}};
  for (const auto &f : fams)
    if (f[0] >= 0) mask |= bit(f[1]);
  if (cs.flowcovers >= 0 || cs.mircuts >= 0) mask |= bit(5);
  // Products of a linearisation record: boolean-quadric and RLT cuts.
  if (cs.bqp >= 0 && mipsep_link->mipqcsbqp_data(state) != nullptr) {
    mask |= bit(19);
    w->bqp_state = -1;
  }
  if (cs.rlt >= 0 && mipqload_has_data(lp)) mask |= bit(20);
  // A master's search separates Benders cuts on the thread's copy of the
  // subproblems.
  w->benders = zlvbenders_link->zlvbenders_worker_record(env, outer);
  if (w->benders != nullptr) mask |= bit(21);
  // Quadratic rows approximated by cuts: their family in every round.
  bool outer_approx = mipsocp_link->mipsocpoa_active(lp, node);
  if (outer_approx) mask |= bit(28);
  // The cone root loop runs once, after the first root LP; the root-cut
  // step at stalled rounds, four rounds apart at the least.
  bool oa_root_loop = outer_approx;
  int64_t oa_step_round = 0;

  // The reduction mask of the root's probing and symmetry steps; a problem
  // with a usable Benders partition takes its own, with only the basic
  // reductions left on.
  uint64_t redmask = uint64_t(zlvparams_long_or(env, 2200, 0));
  if (zlvbenders_link->zlvbenders_get_partition(lp) != 0) {
    uint64_t masks[2] = {uint64_t(zlvparams_long_or(env, 1505, 0)), uint64_t(zlvparams_long_or(env, 1506, 0))};
    preutil_mask_basic_mip_reductions(masks);
    redmask = masks[1];
  }

  int st = mipcpool_setslots(env, state->cutpool1, 1);
  if (st == 0 && state->cutpool2 != nullptr) st = mipcpool_setslots(env, state->cutpool2, 1);
  if (st != 0) return st;
  // Lift-and-project passes, run beside the Gomory round of a pass; the
  // record lives until the root is done.
  int dense1 = 0, dense2 = 0;
  mipbb_root_dense_flags(env, lp, state, &dense1, &dense2);
  const int64_t landp_passes0 = mipsep_link->mipcslandp_root_passes(env, lp, state, dense2);
  int64_t landp_passes = landp_passes0;
  LandpState *landp = nullptr;
  st = mipsep_link->mipcslandp_state_new(env, &landp, landp_passes);
  if (st != 0) return st;
  // The record goes also when a pass below throws.
  AtScopeEnd free_landp{[&] { mipsep_link->mipcslandp_state_free(env, &landp); }};
  MipNode *root = *rootslot;
  *rootslot = nullptr;
  state->stats.open_nodes = (state->nodestore != nullptr ? mipnode_storecount(state->nodestore) : 0) + 1;
  root->state = 'N';
  w->held_node = root;

  const int32_t fc = cs.flowcovers, mir = cs.mircuts;
  const int32_t flowmir = fc < 0 ? 2 : fc == 0 ? (mir < 0 ? 1 : mir == 0 ? 0 : 2) : (mir < 1 ? 1 : 3);
  const int64_t cutpass = zlvparams_long_or(env, ZLV_PARAM_CUTPASS, 0);
  const int64_t max_rounds =
      cutpass != 0 ? cutpass : zlvparams_int_or(env, ZLV_PARAM_MIPEMPHASIS, 0) == 1 ? 3 : kUnlimited;
  const int32_t pass = state->info.pass_index;
  w->node_obj = root->bound;
  const double root_obj0 = state->root_obj;
  // The LP ticks of the root at entry: the probing loop's tick limit.
  const int64_t entry_lp_ticks = state->stats.lp_ticks;
  const int64_t no_progress_limit = 2 * int64_t(pass) + 2;
  const int64_t row_threshold = ouris_is_qcp(lp) ? no_progress_limit : 1;
  bool final_stage = zlvparams_int_or(env, 2082, 0) == 0;
  const bool rcfix_on = zlvparams_int_or(env, 2091, 1) > 0 && zlvparams_int_or(env, 2112, 1) != 0;
  const bool dual_maxima_on = zlvparams_int_or(env, 2077, 1) != 0;
  const bool bndstren = zlvparams_int_or(env, ZLV_PARAM_BNDSTRENIND, -1) != 0;
  int64_t no_progress = 0;
  int32_t mix_col_copy = 0;
  const bool reduce_rows = zlvparams_int_or(env, 2057, 0) != 0;

  const bool nodelim0 = w->node_limit == 0;
  if (nodelim0) w->node_limit = 1;
  int64_t polish_nodes = 0;
  zlvparams_get_long(env, ZLV_PARAM_POLISHAFTERNODE, &polish_nodes);
  const bool polish0 = polish_nodes == 0;
  if (polish0) zlvparams_set_long(env, ZLV_PARAM_POLISHAFTERNODE, 1);

  const GenericCallback *gcb = outer != nullptr ? outer->active_callback : nullptr;
  const bool relax_cb = gcb != nullptr && gcb->func != nullptr && (gcb->mask & 0x40) != 0;
  const int32_t each = int32_t(std::min<int64_t>(zlvparams_long_or(env, ZLV_PARAM_EACHCUTLIM, 2100000000), 2100000000));
  const int32_t agglim = zlvparams_int_or(env, ZLV_PARAM_AGGCUTLIM, 3);
  // Gomory passes of the root: off 0; moderate 2; aggressive 10 (2 on a
  // dense structure); automatic the pass limit when positive, else 2 (0 on
  // a dense structure).
  const int64_t fracpass = zlvparams_long_or(env, ZLV_PARAM_FRACPASS, 0);
  const int64_t gomory_passes0 = cs.fraccuts < 0    ? 0
                                 : cs.fraccuts == 1 ? 2
                                 : cs.fraccuts == 2 ? (dense1 ? 2 : 10)
                                 : fracpass > 0     ? fracpass
                                                    : (dense1 ? 0 : 2);
  // Rounds of disjunctive cuts alone, only at the most aggressive setting.
  const int64_t disj_passes0 = cs.disjcuts > 2 ? 5 : 0;
  // With hidden parameter 2082 the three pass counts wait for the final
  // stage; otherwise they are live from the first round.
  const bool hold_passes = !final_stage;
  int64_t gomory_passes = hold_passes ? 0 : gomory_passes0;
  int64_t disj_passes = hold_passes ? 0 : disj_passes0;
  if (hold_passes) landp_passes = 0;
  auto stop_passes = [&]() { gomory_passes = landp_passes = disj_passes = 0; };
  // Gomory cuts of the last round, for the progress test under a pass limit.
  int32_t gomory_last = 0;
  const int32_t fraccand = zlvparams_int_or(env, ZLV_PARAM_FRACCAND, 200);
  NodeLpOutcome trouble{0, -1};
  CutPool *pool = state->cutpool1;
  CutList *slotlist = mipcpool_cutlist(pool, 0);
  int32_t outcome = kEvalBranch;
  double x_prev = w->node_obj;
  int32_t y_prev = state->root_ninf;
  int32_t cuts_last = 0;
  int32_t last_counts[30] = {};  // the last round's cuts by type
  int64_t stamp_before_sep = -1;
  bool closed = false, pruned = false;
  // A throw through the rounds puts the root back where the caller keeps
  // it, as the end below does, so that it goes with the search.
  auto put_back = [&] {
    w->held_node = nullptr;
    if (!closed && *rootslot == nullptr) *rootslot = root;
  };
  AtScopeUnwind root_back{put_back};
  std::vector<double> rejected_x;  // the last point a candidate callback rejected
  // The last run of the repair schedule: its round, LP ticks and incumbent.
  int64_t repair_round = -3, repair_ticks = 0;
  double repair_obj = 1e75;
  // The callback data of the legacy callbacks at the root.
  MipRunContext run;
  mipbbusr_fillctx(&run, env, outer, lp, state, node, md, 0);
  // A root with nothing left to search is done, unless the store keeps it
  // (hidden parameters 2114 and 2112). A cut-off root kept for the tree (a
  // pool that collects points beyond the incumbent) keeps its bound as the
  // worker's LP objective and the tracker's bound: the evaluation's 1e75
  // would match the prune value 1e75 that such a store has, and the root
  // would be pruned after all.
  auto close_root = [&]() {
    if (zlvparams_int_or(env, 2114, 0) < 2 && zlvparams_int_or(env, 2112, 1) != 0) {
      mipstat_node_done(env, static_cast<MipRunStats *>(state->runstats), root, 4);
      mipnode_free(env, &root);
      w->held_node = nullptr;
      closed = true;
    } else if (outcome == kEvalCutoff && root->bound < 1e75) {
      w->node_obj = root->bound;
      state->root_obj = root->bound;
      if (state->tracker != nullptr) mipzbest_set_own(state->tracker, root->bound);
    }
  };

  // LP bound tightening through the optimal-face search of the root LP
  // (hidden 2135 at least 2 between rounds, hidden 2132 not -1): the
  // iteration total and the objective at its last run.
  const int32_t tighten_level = zlvparams_int_or(env, 2132, 0);
  const bool between_rounds = zlvparams_int_or(env, 2135, 0) >= 2;
  const bool tighten_rounds = between_rounds && tighten_level != -1;
  int64_t tighten_its = -1;
  double tighten_obj = w->node_obj;
  // Whether the tightening is due: the iteration total moved since its last
  // run and, when asked (from round 1 with 2132 below 3 and a progressing
  // round; at the end with 2132 below 2), more than 0.5 rows + 10
  // iterations passed (not at the end) while the objective barely moved.
  auto tighten_due = [&](bool stall_test, bool count_its) {
    if (tighten_level == -1 || !ouris_has_simplex_basis(node) || state->stats.lp_iterations == tighten_its)
      return false;
    if (!stall_test) return true;
    const double xo = w->node_obj;
    const bool its = !count_its || state->stats.lp_iterations - std::max<int64_t>(tighten_its, 0) >
                                       0.5 * node->lpdata->rows + 10;
    return its && std::fabs(xo - tighten_obj) < 1e-8 * (std::fabs(xo) + std::fabs(root_obj0) + 1);
  };
  // Runs the search and the root's re-solve and re-evaluation after it.
  auto tighten = [&]() {
    int s2 = mipsep_link->mipslack_face_search(env, state, node, ctype);
    if (s2 == 0) s2 = mipbb_rootresolve(env, lp, node, state, md, w, &run, &trouble);
    if (s2 == 0) s2 = mipbb_rootlpeval(env, state, node, md, nullptr, 1, ctype, sos, nullptr, &outcome);
    if (s2 == 101 || s2 == 103) s2 = 0;
    tighten_its = state->stats.lp_iterations;
    tighten_obj = w->node_obj;
    return s2;
  };
  // The restart test of the rounds: from round 2 on, with restarts allowed.
  auto restart_due = [&](int64_t r) {
    return restart_allowed && restart != nullptr && r >= 2 &&
           mipopt_restart_test(env, lp, state, 0, 0, 0, detmt_env_clock(env)) != 0;
  };
  for (int64_t r = 0; st == 0; ++r) {
    st = mipbb_check_stop(env, lp, state, &run, pass == 0 ? 1 : 0, 0);
    if (st == -5) st = 0;
    if (st != 0) break;
    w->node_ninf = -1;
    w->node_suminf = 0;
    bool progress = false;
    if (mipbb_cutoff_locked(env, state) <= root->bound) {
      outcome = kEvalCutoff;
      w->node_obj = root->bound;
      stop_passes();
      mask = 0;
    } else {
      st = install_bounds(env, state, lp, node);
      if (st == 0) st = mipbb_rootresolve(env, lp, node, state, md, w, &run, &trouble);
      // Model rows slack at the first root optimum may leave the LP for the
      // lazy-constraint list (hidden parameter 2057).
      if (st == 0 && r == 0 && reduce_rows && usable_basis(node))
        st = miplazy_reduce_root(env, state, lp, node, w, &run, model_rows);
      if (st != 0) break;
      if (r >= 1) {
        st = mipstat_root_solve(env, static_cast<MipRunStats *>(state->runstats), state->stats.lp_iterations,
                                cuts_last, w->node_obj);
        if (st == 0 && usable_basis(node))
          st = mippurge_purgecuts(env, state, node, md, nullptr, model_rows, &trouble, 0);
        if (st != 0) break;
      }
      st = mipbb_rootlpeval(env, state, node, md, nullptr, 1, ctype, sos, nullptr, &outcome);
      // A closed root is handled below by its outcome.
      if (st == 101 || st == 103) st = 0;
      if (st != 0) break;
      // Cones relaxed by cuts: the root loop pushes the approximation at
      // the first root LP, also at one unbounded with a basis (the loop
      // cuts its rays); the root LP is then solved and evaluated again.
      if (oa_root_loop && (outcome == kEvalBranch || outcome == kEvalIntegral || lp_ray(node))) {
        oa_root_loop = false;
        int32_t oa_outcome = 0, oa_no_gain = 0;
        double oa_obj = w->node_obj;
        st = mipsocp_link->mipsocpoa_root_loop(env, state, lp, node, md, w, &run, root, &trouble, model_rows, &oa_obj, &oa_outcome,
                                 &oa_no_gain);
        // The automatic strategy follows the loop's verdict: an
        // approximation not worth keeping gives way to continuous
        // relaxations for the rest of the search; a kept one stays, and its
        // node objectives are those of LPs.
        // A loop that did not raise the bound switches the automatic
        // lift-and-project cuts off for the search.
        if (st == 0 && zlvparams_int_or(env, ZLV_PARAM_LANDPCUTS, 0) == 0) {
          state->cuts.landp = oa_no_gain;
          if (oa_no_gain < 0) landp_passes = 0;
        }
        if (st == 0 && state->miqcpstrat != 2 && oa_outcome == -1) {
          st = mipsocp_link->mipsocpoa_leave(env, state, lp, node, w);
          if (st == 0) {
            outer_approx = false;
            mask &= ~bit(28);
          }
        } else if (st == 0 && state->miqcpstrat == 0 && oa_outcome == 1) {
          state->miqcpstrat = 2;
          state->qrelax_decided = 1;
          if (state->incumbent != nullptr) mipincum_set_accuracy_shift(state->incumbent, 0);
        }
        if (st == 0) st = mipbb_rootresolve(env, lp, node, state, md, w, &run, &trouble);
        if (st == 0) st = mipbb_rootlpeval(env, state, node, md, nullptr, 1, ctype, sos, nullptr, &outcome);
        if (st == 101 || st == 103) st = 0;
        if (st != 0) break;
        if (lp_ray(node)) {
          // Still unbounded: the objective at the basis bounds nothing. A
          // ray that every quadratic row keeps is one of the continuous
          // relaxation, and the search ends as on an unbounded root LP.
          w->node_obj = -1e37;
          std::vector<double> ray;
          try {
            ray.assign(size_t(std::max(node->lpdata->cols, 1)), 0.0);
          } catch (const std::bad_alloc &) {
            st = 1001;
            break;
          }
          if (advance_getray(env, node, ray.data()) == 0 && mipsocp_link->mipsocpoa_ray_on_rows(env, lp, ray.data()) &&
              (sos == nullptr || sos->count == 0)) {
            st = 118;
            break;
          }
        }
      }
      state->root_ninf = w->node_ninf;
      state->root_suminf = w->node_suminf;
      const double x = w->node_obj;
      const int64_t a = pass == 0 ? r : std::max<int64_t>(r - 10, 0);
      double z = double(a) * (std::fabs(x_prev) + 1 + std::fabs(x)) * 5e-6 + 1e-10;
      if (state->info.global_lower_bound > x_prev) z = std::fmax(z, 0.1 * (state->info.global_lower_bound - x_prev));
      progress = cutpass > 0 || r == 0 || x - x_prev > z || int64_t(w->node_ninf) - y_prev <= -r ||
                 (fracpass > 0 && gomory_passes > 0 && gomory_last > 0);
      // Linearised products whose boolean-quadric separation has not yet
      // settled keep the rounds going.
      if (!progress && mipqload_has_data(lp) && w->bqp_state == 0) progress = true;
      if (progress && stamp_before_sep >= 0 && state->stats.lp_iterations == stamp_before_sep) {
        no_progress = kUnlimited;
        progress = false;
      } else if (!progress) {
        ++no_progress;
      }
      if (!progress && no_progress >= no_progress_limit) {
        if (final_stage) {
          stop_passes();
          mask = 0;
        } else {
          // The final stage starts with the pass counts at their full values.
          final_stage = true;
          gomory_passes = gomory_passes0;
          landp_passes = landp_passes0;
          disj_passes = disj_passes0;
        }
      }
      // From round 10 under hidden 2135 >= 2 the flow-cover and MIR
      // separator loads its context with the column copy.
      if (r == 10 && zlvparams_int_or(env, 2135, 0) >= 2) mix_col_copy = 1;
      if (node->lpdata->rows >= state->budgets.row_limit && no_progress >= row_threshold) {
        stop_passes();
        mask = 0;
      }
      x_prev = x;
      y_prev = w->node_ninf;
    }
    // Bound of the tree: the incumbent, the open nodes of the store and
    // those pruned by the gap; the root's LP value while it is open.
    double b = mipbb_tree_bound(state, nullptr);
    if (outcome == kEvalIntegral || outcome == kEvalNoSolution || outcome == kEvalBranch) b = std::fmin(b, w->node_obj);
    if (state->tracker != nullptr) mipzbest_set_own(state->tracker, b);

    int accepted = 0;
    bool resolve_rejected = false;
    if (outcome == kEvalIntegral) {
      st = mipbb_evalnodelp(env, state, node, w, nullptr, 0, mipbb_cutoff_locked(env, state), ctype, sos, nullptr,
                            &outcome);
      // An integral point off the quadratic rows: their cuts go into the
      // root LP for the next round, or the continuous relaxation decides.
      if (st == 0 && outcome == kEvalIntegral && outer_approx) {
        int32_t oa_solved = 0, oa_accepted = 0;
        st = mipsocp_link->mipsocpoa_integral_node(env, state, lp, node, md, &run, &run, root, 0, &w->node_obj,
                                     &state->stats.lp_iterations, &oa_accepted, &outcome, &oa_solved, 0);
        if (st == -5) st = 0;  // rows of a pool without lists left again: the root is branched
        if (st != 0) break;
      }
      int32_t rows_g = 0;
      // Lazy constraints: the loop adds the rows the point violates and
      // solves the root LP again while its point stays integral; a point it
      // leaves rejected ends the root as rejected.
      auto lazy_eval = [&](int *go_on) {
        int r = mipbb_rootlpeval(env, state, node, md, nullptr, 1, ctype, sos, nullptr, &outcome);
        if (r == 101 || r == 103) r = 0;
        if (r == 0 && outcome == kEvalIntegral)
          r = mipbb_evalnodelp(env, state, node, w, nullptr, 0, mipbb_cutoff_locked(env, state), ctype, sos, nullptr,
                               &outcome);
        *go_on = r == 0 && outcome == kEvalIntegral;
        return r;
      };
      auto lazy_loop = [&](int from_rejection) {
        MipLazyLoop io{};
        io.at_root = 1;
        io.from_rejection = from_rejection;
        io.evaluate = [](void *c, int *go_on) { return (*static_cast<decltype(lazy_eval) *>(c))(go_on); };
        io.eval_ctx = &lazy_eval;
        const int r = miplazy_separate_loop(env, state, ctype, node, md, &run, 0, nullptr, &io);
        if (r == 0 && outcome == kEvalIntegral && !io.satisfied) outcome = 5;
        return r;
      };
      if (st == 0 && outcome == kEvalIntegral) {
        st = lazy_loop(0);
        if (st != 0) break;
      }
      // The acceptance check asks the incumbent callback through the run
      // context; its rejection makes the outcome 5.
      if (st == 0 && outcome == kEvalIntegral)
        st = mipbb_accept_integral(env, outer, lp, state, w, &run, root, 1, &outcome, &accepted, &rows_g, nullptr);
      if (st != 0) break;
      if (outcome == kEvalIntegral) {
        st = install_bounds(env, state, lp, node);
        if (st != 0) break;
      }
      if (outcome == 5 && rows_g > 0) {
        // The rejection's rows go into the root LP, which is solved again
        // in the next round; a point the rows leave in place ends the root
        // as rejected.
        const int32_t n = node->lpdata->cols;
        bool same = rejected_x.size() == size_t(n);
        for (int32_t j = 0; same && j < n; ++j) same = std::fabs(rejected_x[size_t(j)] - w->x[j]) <= 1e-5;
        if (!same) {
          // The rejection's rows go through the lazy loop; the next round
          // evaluates the root again unless they leave the point rejected.
          rejected_x.assign(w->x, w->x + n);
          outcome = kEvalIntegral;
          st = lazy_loop(1);
          if (st != 0) break;
          resolve_rejected = outcome != 5;
        }
      }
      if (state->tracker != nullptr) mipzbest_set_own(state->tracker, b);
    }
    if (resolve_rejected) {
      outcome = kEvalBranch;
      continue;
    }
    // A round after one that found cuts has its line in the node log, the
    // cuts by type in its Best Bound column.
    if (cuts_last > 0 && w->display >= 2 && state->nodelog != nullptr) {
      double bound = state->info.global_lower_bound;
      if (state->tracker != nullptr) bound = std::fmax(bound, mipzbest_get_bound(state->tracker));
      const double inc = mipbb_incumbent_objective(state);
      const int32_t kind = outcome == kEvalInfeasible ? 1
                           : outcome == kEvalCutoff   ? 2
                           : outcome == kEvalNoSolution || outcome == 5 ? 3
                                                                        : 0;
      // The count shown, at the worker's second tolerance when it asks for
      // the recount.
      int32_t iinf = w->node_ninf;
      if (w->recount_infeas != 0 && w->node_ninf >= 0) {
        const IndicatorSet *ind = node->lpdata->indset != nullptr && node->lpdata->indset->count > 0
                                      ? node->lpdata->indset
                                      : nullptr;
        mipbb_count_intinfeas(env, node, &run, ctype, sos, ind, w->int_tol2, 0, &iinf);
      }
      st = mipnodelog_node_ext(env, state->nodelog, state, lp, w, root, w->node_obj, bound, inc, 'N', kind,
                               inc < 1e75 ? 1 : 0, last_counts, 1, state->stats.lp_iterations, iinf, 0, 0, 0);
      if (st != 0) break;
    }
    if (outcome == kEvalNoSolution || outcome == 5) break;
    if (outcome == kEvalInfeasible || outcome == kEvalCutoff || (outcome == kEvalIntegral && accepted)) {
      close_root();
      break;
    }
    if (outcome == kEvalIntegral) break;
    if (r >= max_rounds) break;

    // Reduced-cost fixing on the LP of the previous round's cuts.
    if (r >= 1 && rcfix_on) {
      st = miprcfix_root(env, lp, node, state, w, 0, 0);
      if (st != 0) break;
    }
    if (dual_maxima_on && ouris_is_dual_solution(node) && ouris_has_primal_solution(node) && usable_basis(node)) {
      st = refresh_dual_maxima(env, node, w);
      if (st != 0) break;
    }
    st = mipbb_check_stop(env, lp, state, &run, pass == 0 ? 1 : 0, 0);
    if (st == -5) st = 0;
    if (st != 0) break;
    // From round 2 on, the columns the root fixed or aggregated so far may
    // be worth a restart; the rounds left are then saved.
    if (restart_due(r)) {
      *restart = 1;
      break;
    }
    bool heur_ran = false;
    // After a round's heuristic: a solution it found is followed by a
    // re-solve and evaluation of the root. 1 leaves the rounds, 2 goes to
    // the next round, 0 goes on.
    auto after_heuristic = [&](int found) {
      if (st == 0 && found)
        st = mipbb_rootheursolve(env, lp, node, state, md, w, sos, nullptr, &run, &trouble, ctype, model_rows, &outcome,
                                 pass == 0 ? 1 : 0, 1);
      if (st == 101 || st == 103) {
        st = 0;
        close_root();
        return 1;
      }
      if (st != 0) return 1;
      return found && outcome != kEvalBranch ? 2 : 0;
    };
    // The legacy heuristic callback on the round's root LP point; its
    // solution gets a log line, and the root is solved and evaluated again.
    if (outcome == kEvalBranch && usable_basis(node) && mipbbusr_has(w, MIPCB_SLOT_HEURISTIC)) {
      int found = 0;
      double hobj = 1e75;
      heur_ran = true;
      st = mipbbusr_heurcb(env, &run, &found, &hobj);
      if (st == 0 && found)
        st = mipnodelog_node(env, state->nodelog, state, w, lp, root, hobj, kRootOpenAddend, state->stats.lp_iterations,
                             0);
      const int next = after_heuristic(found);
      if (next == 1) break;
      if (next == 2) continue;
    }
    // Solutions that callbacks posted since the last round.
    if (state->incumbent != nullptr && mipincum_list_is_empty(state->incumbent) == 0) {
      int found = 0;
      st = heurmgr_complete_partial(env, state, lp, w, root, &found, nullptr, kRootOpenAddend, 0);
      // A closed gap is left to the search's own stop test.
      if (st == 101 || st == 102) st = 0;
      if (st > 0 && st < 1000) st = mipbb_stop_twin(state, st);
      if (st != 0) break;
      if (found) {
        st = mipbb_check_stop(env, lp, state, &run, pass == 0 ? 1 : 0, 0);
        if (st == -5) st = 0;
        if (st != 0) break;
      }
      // The root LP is solved and evaluated again under the new cutoff.
      const int next = after_heuristic(found);
      if (next == 1) break;
      if (next == 2) continue;
    }
    // The node heuristic schedule on the root LP; a solution it found is
    // followed by a re-solve and evaluation of the root.
    if (outcome == kEvalBranch && usable_basis(node)) {
      int found = 0;
      double hobj = 1e75;
      if (w->heur_freq != -1) {
        heur_ran = true;
        st = mipheur_link->mipheur2_node_schedule(env, state, lp, node, md, &run, root, &found, &hobj, 1, 0, 1, 0,
                                                  kRootOpenAddend, 0);
      }
      // Without an incumbent the first round of the first pass also tries
      // the LP-integrality fixing sub-MIP.
      if (st == 0 && !found && r == 0 && pass == 0 && env->submip_depth == 0 && !ouris_is_qcp(lp) &&
          zlvparams_dbl_or(env, ZLV_PARAM_HEUREFFORT, 1.0) > 0 && !mipincum_has_solution(state->incumbent)) {
        heur_ran = true;
        st = mipheur_link->heurmgr_dispatch(env, state->heur, 37, state, lp, nullptr, node, md, &run, root, nullptr, 0,
                                            kRootOpenAddend, 0, &found, &hobj, nullptr);
      }
      // A closed gap closes the root through its re-evaluation below.
      if (found && (st == 101 || st == 102)) st = 0;
      const int next = after_heuristic(found);
      if (next == 1) break;
      if (next == 2) continue;
    }
    // The repair schedule, at least three rounds and 1e8 LP tick units
    // after its last run and once the incumbent improved on it.
    if (outcome == kEvalBranch && usable_basis(node) && w->heur_freq != -1 && r >= repair_round + 3 &&
        state->stats.lp_ticks - repair_ticks >= 100000000 &&
        mipbb_incumbent_objective(state) < 0.999 * repair_obj) {
      const HeurScheduleArgs sa{env, state, lp, nullptr, node, md, &run, root, 0, kRootOpenAddend, 0};
      int found = 0;
      double hobj = 1e75;
      heur_ran = true;
      st = mipheur_link->mipheur6_repair_schedule(&sa, 1, 0, &found, &hobj);
      repair_round = r;
      repair_ticks = state->stats.lp_ticks;
      repair_obj = mipbb_incumbent_objective(state);
      if (found && (st == 101 || st == 102)) st = 0;
      const int next = after_heuristic(found);
      if (next == 1) break;
      if (next == 2) continue;
    }
    // Symmetry detection in round 5, with symmetric fixing when asked for;
    // the next round installs the fixed bounds.
    if (r == 5 && restart_allowed) {
      st = mipbb_link->mipautom_root_step(env, lp, state, w->x, node,
                                          mipbb_link->mipautom_rows_incomplete(outer, lp, w));
      if (st != 0) break;
      // Joins the group allows ask for symmetric aggregation and a restart
      // (bit 10 of the reduction mask off).
      const SymmetryRecord *rec = mipbb_link->mipsymm_record_of(lp);
      if (mipbb_link->mipsymm_has_generators(rec) && (redmask & 1024) == 0 &&
          !mipbb_link->mipautom_rows_incomplete(outer, lp, w) && zlvparams_int_or(env, 2112, 1) != 0 &&
          zlvparams_int_or(env, ZLV_PARAM_REDUCE, 3) == 3) {
        const int64_t joins = mipbb_link->predbagg_count_symmetric_aggregations(env, lp, rec);
        if (joins > 0) {
          if (symfix != nullptr) *symfix = 1;
          if (restart != nullptr && mipopt_restart_test(env, lp, state, 0, joins, 1, detmt_env_clock(env))) {
            *restart = 1;
            break;
          }
        }
      }
    }
    // Probing on the root LP's fractional binaries and orbital probing, in
    // passes while they fix something, each followed by a new solve of the
    // root, within a tick limit from the root's LP ticks; the root is
    // evaluated again once at the end.
    if ((state->probe_level >= 0 || state->orbital > 0) && outcome == kEvalBranch && usable_basis(node)) {
      const uint64_t mask2 = redmask;
      const double tick_limit = double(state->stats.lp_ticks) + 2.0 * double(entry_lp_ticks) + 1e9;
      bool changed = false;
      // The heuristics of the round may leave the node LP at a point of
      // their own: probing reads the root LP's point and reduced costs.
      if (heur_ran) {
        st = mipbb_rootresolve(env, lp, node, state, md, w, &run, &trouble);
        if (st != 0) break;
      }
      for (int32_t p = 0; p < 20 && st == 0 && usable_basis(node); ++p) {
        int32_t probed = 0, orbits = 0;
        if (state->probe_level >= 0 && (mask2 & 1) == 0)
          st = mipbb_link->mipprobe_run(env, lp, state, w, w->x, 0, 1, 1, nullptr, &probed, node);
        if (st == 0 && state->orbital >= 0 && (mask2 & 2048) == 0)
          st = mipbb_link->mipprobe_orbit_probe(env, lp, state, w, w->x, 1, nullptr, &orbits, nullptr);
        if (st != 0 || probed + orbits == 0) break;
        changed = true;
        st = install_bounds(env, state, lp, node);
        if (st == 0) st = mipbb_rootresolve(env, lp, node, state, md, w, &run, &trouble);
        // The next pass probes at the new LP point; a re-solve without an
        // optimal point leaves the decision to the evaluation below.
        if (st != 0 || !usable_basis(node) || double(state->stats.lp_ticks) > tick_limit) break;
      }
      if (st == 0 && changed) st = mipbb_rootlpeval(env, state, node, md, nullptr, 1, ctype, sos, nullptr, &outcome);
      if (st == 101 || st == 103) {
        // Probing proved that the root holds no improving point.
        st = 0;
        close_root();
        break;
      }
      if (st != 0) break;
      if (changed) {
        st = mipbb_check_stop(env, lp, state, &run, pass == 0 ? 1 : 0, 0);
        if (st == -5) st = 0;
        if (st != 0) break;
      }
      if (outcome != kEvalBranch) continue;
    }

    // The heuristics and probing of this round may have fixed enough.
    if (!usable_basis(node) || restart_due(r)) {
      if (usable_basis(node)) *restart = 1;
      break;
    }
    // Between rounds (hidden 2135 at least 2) the iteration stamp of the
    // separation is taken ahead of the tightening, whose re-solve then
    // counts as the round's work; a root the re-solve made integral or cut
    // off makes no cut round (an unsuccessful round).
    if (outcome == kEvalBranch && pool != nullptr && between_rounds) {
      stamp_before_sep = state->stats.lp_iterations;
      if (tighten_rounds && tighten_due(r >= 1 && tighten_level < 3 && progress, true)) {
        st = tighten();
        if (st != 0) break;
        if (outcome == kEvalBranch && !usable_basis(node)) break;
      }
    }

    // Cut round.
    cuts_last = 0;
    std::fill(last_counts, last_counts + 30, 0);
    gomory_last = 0;
    bool success = false;
    bool bounds_moved = false;  // the round's separators tightened bounds of the root LP
    if (outcome == kEvalBranch && pool != nullptr) {
      // The cone cuts are the relaxation of quadratic rows kept out of the
      // searched problem, not separated cuts: they take no room of the
      // budget (at most the rows the node LP holds beyond the model's).
      int32_t lp_rows = node->lpdata->rows;
      if (outer_approx) {
        const CutPool *owner = pool->active == nullptr && pool->parent != nullptr ? pool->parent : pool;
        const int32_t *tc = mipcpool_typecounts(owner);
        if (tc != nullptr) lp_rows -= std::max(0, std::min(tc[28], lp_rows - model_rows));
      }
      int32_t cut_budget = state->budgets.row_capacity - lp_rows;
      int64_t nz_budget = state->budgets.nz_capacity - mipbb_lpnonzeros(r >= 2 ? node : lp);
      if (nz_budget > 0 && nz_budget < state->budgets.nz_min) nz_budget = state->budgets.nz_min;
      int32_t ug = 0, ul = 0;
      int exit_flag = 0, pr = 0;
      // The legacy user-cut callback; its local cuts are global at the root.
      const bool legacy_cuts = mipbbusr_has(w, MIPCB_SLOT_USERCUT);
      auto legacy_round = [&](int code) {
        int32_t g = 0, l = 0;
        int64_t nz = 0;
        int end = 0;
        int s2 = mipbbusr_cutcb(env, code, &run, &g, &l, &nz, &end);
        if (s2 == 0 && l > 0 && w->user_local_cuts != nullptr) {
          s2 = mipbb_addcutstolp(env, w, node, w->user_local_cuts, state->cutpool2, 0);
          mipcpool_clearcutlist(env, w->user_local_cuts);
        }
        if (end) exit_flag = 1;
        ug += g;
        cuts_last += l;
        return s2;
      };
      if (legacy_cuts) {
        st = legacy_round(kMipCbCutLoop);
        if (st != 0) break;
        cut_budget -= ug;
      }
      if (relax_cb) {
        st = mipbb_relaxcb_cuts(env, state, outer, lp, node, w, root, md, nullptr, 0, 0, 1, &ug, &ul, &exit_flag,
                                &outcome, &pr);
        if (pr) {
          pruned = true;
          if (st == 101 || st == 103) st = 0;
        }
        if (st != 0) break;
        cut_budget -= ug;
      }
      if (!pruned) {
        if (!between_rounds) stamp_before_sep = state->stats.lp_iterations;
        // One separation context over the root LP's own rows serves every
        // separator of the round (it loads once, the bounds refresh at
        // each use); freed when the round's separation is done.
        MipSepContextHold sep;
        sep.env = env;
        st = mipsep_link->mipcck_context_new(env, &sep.ctx, lp, node, state, 1, 1, 1);
        if (st != 0) break;
        st = mipbb_separate(env, outer, lp, state, node, md, nullptr, sep.ctx, 0, 0, 1, ouris_is_qcp(lp) ? 1 : 0,
                            each, &cut_budget, &nz_budget, agglim, mix_col_copy, flowmir, mask, nullptr);
        if (st != 0) break;
        if (disj_passes > 0 && mask != 0 && outcome == kEvalBranch) {
          --disj_passes;
          st = mipbb_separate(env, outer, lp, state, node, md, nullptr, sep.ctx, 0, 0, 1, ouris_is_qcp(lp) ? 1 : 0,
                              each, &cut_budget, &nz_budget, agglim, mix_col_copy, flowmir, bit(7), nullptr);
          if (st != 0) break;
        }
        if ((gomory_passes > 0 || landp_passes > 0) && mask != 0 && outcome == kEvalBranch) {
          // The Gomory and lift-and-project round of this pass, with its
          // own limit.
          uint32_t m3 = 0;
          if (gomory_passes > 0) {
            --gomory_passes;
            m3 |= bit(4);
          }
          if (landp_passes > 0) {
            --landp_passes;
            m3 |= bit(14);
          }
          st = mipbb_separate(env, outer, lp, state, node, md, nullptr, sep.ctx, 0, 0, 1, ouris_is_qcp(lp) ? 1 : 0,
                              fraccand, &cut_budget, &nz_budget, agglim, mix_col_copy, flowmir, m3, landp);
          if (st != 0) break;
        }
        mipsep_link->mipcck_context_free(env, &sep.ctx);
        // Bounds the separators tightened go into the root LP, which is
        // solved and evaluated again before the cuts are selected.
        if (outcome == kEvalBranch && state->glb != nullptr && state->gub != nullptr) {
          IndicatorSet *set = lp->lpdata->indset;
          if (set != nullptr && set->count > 0)
            mipivar_link->mipivar_propagate_bounds(env, nullptr, set, state->glb, state->gub, nullptr, 0, 1);
          int moved = 0;
          st = mipbb_installbounds(env, node, 0, state->glb, state->gub, &moved);
          bounds_moved = moved != 0;
          if (st == 0 && moved) {
            st = mipbb_rootresolve(env, lp, node, state, md, w, &run, &trouble);
            if (st == 0) st = mipbb_rootlpeval(env, state, node, md, nullptr, 1, ctype, sos, nullptr, &outcome);
            if (st == 101 || st == 103) st = 0;
          }
          if (st != 0) break;
        }
        if (outcome == kEvalBranch && tighten_rounds && tighten_due(r >= 1 && tighten_level < 3 && progress, true)) {
          st = tighten();
          if (st != 0) break;
        }
        if (outcome == kEvalBranch) {
          st = mipbb_rootcutselect(env, lp, state, node, w->x, nullptr);
          if (st != 0) break;
          int32_t counts[30] = {};
          mipcpool_slottypecounts(pool, 0, counts);
          for (int32_t c : counts) cuts_last += c;
          gomory_last = counts[4];
          // Tightened bounds make the round count as cuts do.
          success = cuts_last > 0 || bounds_moved;
          if (!success && legacy_cuts && !exit_flag) {
            ug = 0;
            st = legacy_round(kMipCbCutLast);
            if (st != 0) break;
            if (ug > 0) {
              st = mipbb_rootcutselect(env, lp, state, node, w->x, nullptr);
              if (st != 0) break;
              mipcpool_slottypecounts(pool, 0, counts);
              for (int32_t c : counts) cuts_last += c;
            }
            success = cuts_last > 0;
          }
          if (!success && relax_cb && !exit_flag) {
            st = mipbb_relaxcb_cuts(env, state, outer, lp, node, w, root, md, nullptr, 0, 1, 1, &ug, &ul, &exit_flag,
                                    &outcome, &pr);
            if (pr) {
              pruned = true;
              if (st == 101 || st == 103) st = 0;
            }
            if (st != 0) break;
            if (!pruned && ug > 0) {
              st = mipbb_rootcutselect(env, lp, state, node, w->x, nullptr);
              if (st != 0) break;
              mipcpool_slottypecounts(pool, 0, counts);
              cuts_last = 0;
              for (int32_t c : counts) cuts_last += c;
              success = cuts_last > 0;
            }
          }
          std::copy(counts, counts + 30, last_counts);
        }
        if (!pruned && mipcpool_cutcount(slotlist) > 0) {
          st = mipcpool_mergeslot(env, pool, 0, 0, &w->cut_readpos, nullptr);
          if (st == 0) st = mipcpool_flushslot(env, node, pool, 0);
          if (st == 0) st = mipbb_rootresolve(env, lp, node, state, md, w, &run, &trouble);
          if (st != 0) break;
        }
      }
    }
    if (pruned) break;
    // A stalled round of a search whose cones are relaxed by cuts: the
    // continuous relaxation at the root bounds decides the root when it is
    // infeasible, cut off or a solution, and its point is cut.
    if (outer_approx && !progress && outcome == kEvalBranch && r - oa_step_round > 3 &&
        mipsocp_skip_root_qcp(mipsocp_link->mipsocpoa_record(state, lp)) == 0) {
      oa_step_round = r;
      int32_t oa_accepted = 0, oa_solved = 0, oa_added = 0, oa_outcome = outcome;
      st = mipsocp_link->mipsocpoa_root_qcp_step(env, state, outer, lp, node, w, root, mipbb_cutoff_locked(env, state), 1,
                                   &oa_accepted, &oa_outcome, &oa_solved, &oa_added);
      if (st != 0) break;
      if (oa_outcome == kEvalInfeasible || oa_outcome == kEvalCutoff) {
        outcome = oa_outcome;
        close_root();
        break;
      }
      if (oa_added > 0) {
        st = mipbb_rootresolve(env, lp, node, state, md, w, &run, &trouble);
        if (st != 0) break;
        success = true;
      }
    }
    // Once the stall has switched the separators off, cuts a callback keeps
    // adding without moving the root LP end the loop like no cuts: a
    // callback that repeats cuts the LP already satisfies would otherwise
    // keep the root busy for ever.
    if (success && mask == 0 && final_stage && !progress) success = false;
    if (!success) {
      if (final_stage) break;
      no_progress = kUnlimited;
    }
    // Bounds fixed in this round go into the root LP.
    if (bndstren) {
      st = mipparroot_propagate_root(env, lp, state, md);
      if (st != 0) break;
    }
    // The round's exchange with the workers beside the root: through the
    // parallel-root record on the master, through the environment's event
    // hook in a worker's own search.
    if (master_ep != nullptr)
      st = mipparroot_sync_workers(env, lp, state, nullptr, static_cast<ParallelRootRecord *>(master_ep), worker_ep);
    else
      st = callback_mip_event(env, state, state->incumbent, 102);
    if (st != 0) break;
  }

  // The equality-knapsack search, once per root before branching; the
  // structure test keeps it away from models outside its class.
  if (st == 0 && !closed && !pruned && outcome == kEvalBranch && usable_basis(node) && w->heur_freq != -1 &&
      (restart == nullptr || *restart == 0) && mipheur_link->mipheurrapid_knapsack_applies(env, state, lp))
    st = mipheur_link->mipheurrapid_knapsack_run(env, state, lp, node, md, &run, root, nullptr, nullptr, nullptr, 0);
  if (st == 0 && !closed && !pruned && restart != nullptr && *restart == 0 && usable_basis(node)) {
    // At filter level 2 or more a root whose cuts gained little (or at most
    // 70 % of the bound's gain) purges its cut rows by their basis status
    // instead of by their slack.
    const double gain = w->node_obj - root_obj0;
    int by_basis = 0;
    if (zlvparams_int_or(env, 2141, 0) >= 2) {
      double best = state->info.global_lower_bound;
      if (state->tracker != nullptr) best = std::fmax(best, mipzbest_get_bound(state->tracker));
      by_basis = gain <= 1e-5 * (std::fabs(root_obj0) + 1) + 1e-10 || gain <= 0.7 * (best - root_obj0) ? 1 : 0;
    }
    st = mippurge_purgecuts(env, state, node, md, nullptr, model_rows, &trouble, by_basis);
    // The final tightening on a root whose objective stalled since the
    // last one (with 2132 below 2).
    if (st == 0 && outcome == kEvalBranch && usable_basis(node) && tighten_due(tighten_level < 2, false))
      st = tighten();
  }
  if (st == 0 && (restart == nullptr || *restart == 0)) {
    mipstat_set_root_time(static_cast<MipRunStats *>(state->runstats), 1, zeit_elapsed(env, &w->timer),
                          zeit_ticks_elapsed(env, &w->timer));
    // Root probing has collected its row slacks: the row-clause queue goes.
    mipbb_link->mipconflict_row_clauses_drop_queue(env, w);
  }
  if (pruned && !closed) {
    // The callback pruned the root: it is done.
    mipstat_node_done(env, static_cast<MipRunStats *>(state->runstats), root, 1);
    mipnode_free(env, &root);
    w->held_node = nullptr;
    closed = true;
  }
  if (zlvparams_int_or(env, 2114, 0) != 0 && outcome == kEvalCutoff) {
    w->node_ninf = 1;
    w->node_suminf = 1.0;
  }
  if (nodelim0) {
    w->node_limit = 0;
    if (st == 0) st = has_solution(state) ? 105 : 106;
  }
  if (polish0) {
    zlvparams_set_long(env, ZLV_PARAM_POLISHAFTERNODE, 0);
    if (st == 0 && has_solution(state)) st = 105;
  }
  put_back();
  callback_call_info_hook(env, 15);
  CutList *common = mipcpool_commonlist(pool);
  state->root_pending_cuts = mipcpool_liverows(common);
  state->root_active_cuts = mipcpool_activelen(mipcpool_activelist(pool));
  return st;
}
