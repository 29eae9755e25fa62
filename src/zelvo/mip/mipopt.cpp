#include "zelvo/mip/mipbb_link.h"
#include "zelvo/mip/mipcliq.h"
#include "zelvo/mip/mipopt.h"
#include "zelvo/runtime/scopeend.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "zelvo/env/callback.h"
#include "zelvo/env/env.h"
#include "zelvo/env/zlvmodelasst.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/mipbb.h"
#include "zelvo/mip/mipbb_heur_link.h"
#include "zelvo/mip/mipbb_sep_link.h"
#include "zelvo/mip/mipbbbound.h"
#include "zelvo/mip/mipbbcut.h"
#include "zelvo/mip/mipbbeval.h"
#include "zelvo/mip/mipbbsos.h"
#include "zelvo/mip/mipbbspc.h"
#include "zelvo/mip/mipbbusr.h"
#include "zelvo/mip/mipbbvar.h"
#include "zelvo/mip/mipbdchg.h"
#include "zelvo/mip/mipclone.h"
#include "zelvo/mip/mipcpool.h"
#include "zelvo/mip/mipdom.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipinfeas.h"
#include "zelvo/mip/mipkappa.h"
#include "zelvo/mip/mipivar_link.h"
#include "zelvo/mip/miplazy.h"
#include "zelvo/mip/miplift.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/miplock.h"
#include "zelvo/mip/mipnode.h"
#include "zelvo/mip/mipnodelog.h"
#include "zelvo/mip/mipopt_link.h"
#include "zelvo/mip/mipparroot.h"
#include "zelvo/mip/mipprep.h"
#include "zelvo/mip/mippreso.h"
#include "zelvo/mip/mipqbb.h"
#include "zelvo/mip/mipqload.h"
#include "zelvo/mip/mipqload_link.h"
#include "zelvo/mip/mipqprod.h"
#include "zelvo/mip/mipquery.h"
#include "zelvo/mip/miprcfix.h"
#include "zelvo/mip/miprunctx.h"
#include "zelvo/mip/mipslvlp.h"
#include "zelvo/mip/mipsocp_link.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipstart.h"
#include "zelvo/mip/mipstat.h"
#include "zelvo/mip/mipuchg.h"
#include "zelvo/mip/mipuctrl.h"
#include "zelvo/mip/miputil.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/mip/mipzbest.h"
#include "zelvo/mip/solpool.h"
#include "zelvo/mip/zlvbenders_link.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/callback_problem.h"
#include "zelvo/model/constraints_ind.h"
#include "zelvo/model/freezer.h"
#include "zelvo/model/load.h"
#include "zelvo/model/load_link.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/query.h"
#include "zelvo/model/solution.h"
#include "zelvo/model/uchange.h"
#include "zelvo/presolve/preadv.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/presolve/unpreslv.h"
#include "zelvo/qp/qcon.h"
#include "zelvo/qp/qpfactor.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/error.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/nameset32.h"
#include "zelvo/runtime/par.h"
#include "zelvo/runtime/zeit.h"
#include "zelvo/runtime/zlvsys.h"

// Filled at library start-up by the structure modules.
const MipOptLink *mipopt_link = nullptr;

namespace {

int32_t ip(ZLVENV *env, int id) { return zlvparams_int_or(env, id, 0); }
double dp(ZLVENV *env, int id) { return zlvparams_dbl_or(env, id, 0.0); }
int64_t lp_(ZLVENV *env, int id) { return zlvparams_long_or(env, id, 0); }

// The cut levels the root phase records in the search state, in the order
// of its record.
constexpr int kRootCutLevels[16] = {ZLV_PARAM_CLIQUES,     ZLV_PARAM_COVERS,    ZLV_PARAM_BQPCUTS,   ZLV_PARAM_RLTCUTS,
                                    ZLV_PARAM_IMPLBD,      ZLV_PARAM_LOCALIMPLBD, ZLV_PARAM_FLOWCOVERS, ZLV_PARAM_MIRCUTS,
                                    2211,                  ZLV_PARAM_FLOWPATHS, ZLV_PARAM_GUBCOVERS, ZLV_PARAM_FRACCUTS,
                                    ZLV_PARAM_ZEROHALFCUTS, ZLV_PARAM_MCFCUTS,  2214,                ZLV_PARAM_LANDPCUTS};

// The settings a pass's root runs under, recorded in its search state for
// a later call that continues the search.
void record_root_params(ZLVENV *env, MipSearchState *s) {
  MipPassInfo &I = s->info;
  I.probe = ip(env, ZLV_PARAM_PROBE);
  I.hidden2201 = ip(env, 2201);
  I.heurfreq = lp_(env, ZLV_PARAM_HEURFREQ);
  I.rinsheur = lp_(env, ZLV_PARAM_RINSHEUR);
  I.cutpass = lp_(env, ZLV_PARAM_CUTPASS);
  I.hidden2135 = ip(env, 2135);
  I.nodecuts = ip(env, ZLV_PARAM_NODECUTS);
  I.aggcutlim = ip(env, ZLV_PARAM_AGGCUTLIM);
  I.cutsfactor = dp(env, ZLV_PARAM_CUTSFACTOR);
  I.hidden2131 = dp(env, 2131);
  I.preslvnd = ip(env, ZLV_PARAM_PRESLVND);
  I.hidden2132 = ip(env, 2132);
  I.hidden2180 = ip(env, 2180);
  I.hidden2100 = ip(env, 2100);
  I.hidden2092 = ip(env, 2092);
  I.startalg = ip(env, ZLV_PARAM_STARTALG);
  I.hidden2141 = ip(env, 2141);
  I.coeredind = ip(env, ZLV_PARAM_COEREDIND);
  I.hidden2144 = dp(env, 2144);
  I.hidden2147 = dp(env, 2147);
  mipsoln_take_cutlevels(env, s);
  I.hidden1071 = ip(env, 1071);
}

// A continued search runs under the settings its last root recorded,
// wherever the caller left a parameter at its default: all of them past a
// restart (which tuned them), only the cut levels on the first pass.
// Hidden 2211 and 2214 are judged by the values the entry left (a family
// it switched off with MIR cuts or covers stays off).
// pass0 says that a first pass's root was processed.
void resume_root_params(ZLVENV *env, const MipSearchState *s, bool pass0) {
  const MipPassInfo &I = s->info;
  if (I.pass_index == 0 && !pass0) return;  // no root to take them from
  const auto si = [env](int id, int32_t v) { zlvparams_set_int_if_default(env, id, nullptr, v, nullptr); };
  const auto sl = [env](int id, int64_t v) { zlvparams_set_long_if_default(env, id, nullptr, v, nullptr); };
  const auto sd = [env](int id, double v) { zlvparams_set_dbl_if_default(env, id, nullptr, v, nullptr); };
  if (I.pass_index > 0) {
    si(ZLV_PARAM_PROBE, I.probe);
    si(2201, I.hidden2201);
    sl(ZLV_PARAM_HEURFREQ, I.heurfreq);
    // RINS may hold a value beyond the setter's range (-2): stored as is.
    if (lp_(env, ZLV_PARAM_HEURFREQ) != -1 &&
        zlvparams_is_default_long(env, ZLV_PARAM_RINSHEUR, lp_(env, ZLV_PARAM_RINSHEUR)) != 0) {
      if (auto *p = static_cast<int64_t *>(zlvparams_value_ptr(env, ZLV_PARAM_RINSHEUR)); p != nullptr) *p = I.rinsheur;
    }
    sl(ZLV_PARAM_CUTPASS, I.cutpass);
    si(2135, I.hidden2135);
    si(ZLV_PARAM_NODECUTS, I.nodecuts);
    si(ZLV_PARAM_AGGCUTLIM, I.aggcutlim);
    sd(ZLV_PARAM_CUTSFACTOR, I.cutsfactor);
    sd(2131, I.hidden2131);
    si(ZLV_PARAM_PRESLVND, I.preslvnd);
    si(2132, I.hidden2132);
    si(2180, I.hidden2180);
    si(2100, I.hidden2100);
    si(2092, I.hidden2092);
    si(ZLV_PARAM_STARTALG, I.startalg);
    si(2141, I.hidden2141);
    si(ZLV_PARAM_COEREDIND, I.coeredind);
    sd(2144, I.hidden2144);
    sd(2147, I.hidden2147);
  }
  for (int k = 0; k < 16; ++k) si(kRootCutLevels[k], I.cut_levels[k]);
  if (I.pass_index > 0) si(1071, I.hidden1071);
}

// A resumed pass switches off the cut families the caller sets to -1
// (all but hidden family 2081); the others keep the levels the search
// worked with.
void resumed_families_off(ZLVENV *env, MipSearchState *s) {
  MipCutSettings &c = s->cuts;
  const struct {
    int32_t *level;
    int id;
  } families[] = {{&c.covers, ZLV_PARAM_COVERS},         {&c.bqp, ZLV_PARAM_BQPCUTS},
                  {&c.rlt, ZLV_PARAM_RLTCUTS},           {&c.cliques, ZLV_PARAM_CLIQUES},
                  {&c.flowcovers, ZLV_PARAM_FLOWCOVERS}, {&c.flowpaths, ZLV_PARAM_FLOWPATHS},
                  {&c.implbd, ZLV_PARAM_IMPLBD},         {&c.localimplbd, ZLV_PARAM_LOCALIMPLBD},
                  {&c.gubcovers, ZLV_PARAM_GUBCOVERS},   {&c.fraccuts, ZLV_PARAM_FRACCUTS},
                  {&c.disjcuts, ZLV_PARAM_DISJCUTS},     {&c.mircuts, ZLV_PARAM_MIRCUTS},
                  {&c.h2211, 2211},                      {&c.h2075, 2075},
                  {&c.h2080, 2080},                      {&c.zerohalf, ZLV_PARAM_ZEROHALFCUTS},
                  {&c.mcf, ZLV_PARAM_MCFCUTS},           {&c.h2214, 2214},
                  {&c.landp, ZLV_PARAM_LANDPCUTS}};
  for (const auto &f : families)
    if (ip(env, f.id) == -1) *f.level = -1;
}

// Problems solved inside the search (node LPs, sub-MIPs) are presolved
// only for barrier node solves, under hidden 2088 and for cone
// relaxations; the represolve and the run's parameter snapshot put the
// three parameters back.
void tree_presolve_params(ZLVENV *env, const ZLVLP *lp, const MipWorkerContext *w) {
  const bool presolve = zlvparams_int_or(env, ZLV_PARAM_SUBALG, 0) == 4 || (w != nullptr && w->node_alg == 4) ||
                        zlvparams_int_or(env, 2088, 0) != 0 || ouris_is_qcp(lp);
  zlvparams_set_int(env, ZLV_PARAM_PREIND, presolve ? 1 : 0);
  zlvparams_set_int(env, ZLV_PARAM_AGGIND, presolve ? 1 : 0);
  zlvparams_set_int(env, 2149, -1);
}

constexpr int kHiddenDisplay = 1043;
constexpr int kHiddenLpCallback = 1017;
constexpr int kHiddenSearchItLim = 2133;
constexpr int kHiddenFixedInt = 2123;

// Every numeric parameter, hidden ones included, as it was at entry; the
// run writes them back through the raw path on every exit so that values
// beyond a setter's range (the dual pricing mode 6) are restored too.
class ParamSnapshot {
 public:
  explicit ParamSnapshot(ZLVENV *env) : env_(env) {
    int n = 0;
    const ParamDescriptor *t = zlvparams_table(&n);
    values_.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
      const int type = param_type(&t[i]);
      if (type == PARAMTYPE_STR) continue;
      void *p = zlvparams_value_ptr(env, t[i].id);
      if (p == nullptr) continue;
      Saved s{p, type, 0};
      std::memcpy(&s.bits, p, type == PARAMTYPE_INT ? 4 : 8);
      values_.push_back(s);
    }
  }
  ~ParamSnapshot() { restore(); }
  void restore() {
    for (const Saved &s : values_) std::memcpy(s.where, &s.bits, s.type == PARAMTYPE_INT ? 4 : 8);
    values_.clear();
  }
  ParamSnapshot(const ParamSnapshot &) = delete;
  ParamSnapshot &operator=(const ParamSnapshot &) = delete;

 private:
  struct Saved {
    void *where;
    int type;
    uint64_t bits;
  };
  ZLVENV *env_;
  std::vector<Saved> values_;
};

const char *colname(ZLVLP *lp, int32_t j, char *buf) {
  return nameset_name_or_default(lp->lpdata->colnames, 'x', j, buf);
}

bool store_has_solution(const MipSearchState *s) {
  return s != nullptr && s->incumbent != nullptr && s->incumbent->record != nullptr &&
         s->incumbent->record->solution.objective < 1e75;
}

}  // namespace

int mipopt_sync_objlimit(ZLVENV *env, ZLVLP *lp, MipSearchState *state) {
  MipIncumbentStore *store = state != nullptr ? state->incumbent : nullptr;
  if (store == nullptr || lp == nullptr || lp->lpdata == nullptr) return 0;
  if (store_has_solution(state)) mipincum_refresh_cutoff(env, store);
  // The user cutoff of this call, which a continued search may not have
  // seen. The LP objective limit follows the store's cutoff at every node
  // LP solve (the node-LP solver sets it and puts it back), so it is not
  // set here for the other LPs of the search.
  if (lp->lpdata->objsen >= 0)
    mipincum_lower_cutoff(env, store, zlvparams_dbl_or(env, ZLV_PARAM_CUTUP, 1e75));
  else
    mipincum_lower_cutoff(env, store, -zlvparams_dbl_or(env, ZLV_PARAM_CUTLO, -1e75));
  return 0;
}

namespace {

// Links the incumbent store to the search state, with the working
// problem as its owner under hidden 2112.
void link_store(ZLVENV *env, ZLVLP *lp, MipSearchState *state) {
  if (state == nullptr || state->incumbent == nullptr) return;
  if (zlvparams_int_or(env, 2112, 1) != 0) mipincum_set_owner(state->incumbent, lp, 0);
  mipincum_set_searchstate(state->incumbent, state);
}

// The integral root is offered to the incumbent store: objective in
// minimisation form and the column values of the working problem.
int store_incumbent(ZLVENV *env, ZLVLP *lp, MipSearchState *state, double objective, const double *x,
                    int32_t n) {
  return mipincum_offer_point(state->incumbent, env, lp, x, n, objective, 0);
}

// Installs the search state's global column bounds into the node LP, by
// the installer every later install (node loads, heuristic restores) goes
// through, so that the root node LP carries the very bound values a
// restore puts back.
int install_bounds(ZLVENV *env, MipSearchState *state, ZLVLP *node) {
  if (state->glb == nullptr || state->gub == nullptr) return 0;
  return mipbb_installbounds(env, node, 0, state->glb, state->gub, nullptr);
}

// The search's global bounds propagated through the problem's rows; a box
// left without a point ends the search (101 with an incumbent, else 103).
int propagate_global_bounds(ZLVENV *env, ZLVLP *lp, MipSearchState *state) {
  if (state->glb == nullptr || state->gub == nullptr) return 0;
  void *holder = nullptr;
  int infeasible = 0;
  int64_t changes = 0;
  int st = mipopt_link->mipminip_propagate_bounds(env, lp, state->glb, state->gub, &holder, &infeasible, &changes);
  mipbb_link->mipminip_free_node_data(env, &holder);
  for (int32_t j = 0; st == 0 && infeasible == 0 && j < lp->lpdata->cols; ++j)
    if (state->glb[j] > state->gub[j] + 1e-9) infeasible = 1;
  if (st == 0 && infeasible != 0) st = store_has_solution(state) ? 101 : 103;
  return st;
}

// Type-1 and type-2 sets screened against the global bounds: too many
// forced members make the problem infeasible; members outside the forced
// window are fixed to 0.
int screen_sos(ZLVENV *env, ZLVLP *lp, MipSearchState *state) {
  const SosData *r = lp->lpdata->sos;
  if (r == nullptr || state->glb == nullptr) return 0;
  const double t = std::max(dp(env, ZLV_PARAM_EPINT), 1e-10);
  for (int32_t k = 0; k < r->count; ++k) {
    const int64_t b = r->begins[k], e = r->begins[k + 1];
    std::vector<int64_t> forced;
    for (int64_t i = b; i < e; ++i) {
      const int32_t j = r->members[i];
      if (state->glb[j] > t || state->gub[j] < -t) forced.push_back(i);
    }
    const bool two = r->types[k] == '2';
    if (!two && forced.size() > 1) return 103;
    if (two && (forced.size() > 2 || (forced.size() == 2 && forced[1] != forced[0] + 1))) return 103;
    if (forced.empty()) continue;
    for (int64_t i = b; i < e; ++i) {
      bool keep;
      if (two && forced.size() == 1)
        keep = i >= forced[0] - 1 && i <= forced[0] + 1;
      else
        keep = std::find(forced.begin(), forced.end(), i) != forced.end();
      if (!keep) {
        const int32_t j = r->members[i];
        state->glb[j] = 0.0;
        state->gub[j] = 0.0;
      }
    }
  }
  return 0;
}

void print_banner(ZLVENV *env, int32_t threads, int32_t mode, int32_t lp_threads) {
  ZLVCHNL *ch = env_results_channel(env);
  static const char *const emphasis[] = {
      "MIP emphasis: balance optimality and feasibility.\n", "MIP emphasis: integer feasibility.\n",
      "MIP emphasis: optimality.\n", "MIP emphasis: best bound.\n",
      "MIP emphasis: hidden feasible solutions.\n", "MIP emphasis: heuristic.\n"};
  const int32_t e = ip(env, ZLV_PARAM_MIPEMPHASIS);
  message_printf(env, ch, "%s", emphasis[e >= 1 && e <= 5 ? e : 0]);
  message_printf(env, ch, "%s",
                 ip(env, ZLV_PARAM_MIPSEARCH) == 1 ? "MIP search method: traditional branch-and-cut.\n"
                                                   : "MIP search method: dynamic search.\n");
  if (threads <= 1)
    message_printf(env, ch, "Parallel mode: none, using 1 thread.\n");
  else if (mode == -1)
    message_printf(env, ch, "Parallel mode: opportunistic, using up to %d threads.\n", threads);
  else
    message_printf(env, ch, "Parallel mode: deterministic, using up to %d threads.\n", threads);
  if (lp_threads > 0 && ip(env, ZLV_PARAM_MIPDISPLAY) >= 4) {
    if (mode == -1)
      message_printf(env, ch, "Parallel mode: opportunistic, using up to %d threads for parallel tasks at root LP.\n",
                     lp_threads);
    else
      message_printf(env, ch, "Parallel mode: deterministic, using up to %d threads for parallel tasks at root LP.\n",
                     lp_threads);
  }
}

// Cut pools and cut lists of the search state, made once per search.
int ensure_cut_stores(ZLVENV *env, ZLVLP *lp, MipSearchState *state) {
  int st = 0;
  if (state->cutpool1 == nullptr) st = mipcpool_newpool(env, 0, kCutDupParallel, &state->cutpool1);
  if (st == 0 && state->cutpool2 == nullptr)
    st = mipcpool_newpool(env, lp->lpdata->rows, kCutDupNone, &state->cutpool2);
  static const int32_t modes[3] = {kCutDupParallel, kCutDupNone, kCutDupNone};
  for (int k = 0; k < 3 && st == 0; ++k)
    if (state->cutlists[k] == nullptr) st = mipcpool_newcutlist(env, 50, 500, modes[k], 0, nullptr, &state->cutlists[k]);
  return st;
}

// General constraints and semi-continuous or semi-integer columns are
// searched on the linearised working copy, through a presolve state.
bool needs_working_copy(ZLVLP *lp) {
  const LpData *d = lp->lpdata;
  if (d->gconstr != nullptr && d->gconstr->total > 0) return true;
  for (int32_t j = 0; d->ctype != nullptr && j < d->cols; ++j)
    if (d->ctype[j] == 'S' || d->ctype[j] == 'N') return true;
  return false;
}

// The worker context takes the search state's two progress counters: the
// largest node numbers its earlier branch and cut reached (0 before any).
void take_progress(const MipSearchState *s, MipWorkerContext *w) {
  if (s == nullptr || w == nullptr) return;
  w->node_numbers[0] = s->timing.progress[0];
  w->node_numbers[1] = s->timing.progress[1];
}

// The nodes and iterations processed before the pass, against which the
// worker's node and iteration limits count: those of the passes carried in
// (less call_nodes and call_its, the earlier passes of this call, so that a
// restart does not start the limits afresh), and with own set those the
// search state itself holds from an earlier call, which a continued search
// goes on from under the limits of the new call.
void take_work_before(const MipSearchState *s, MipWorkerContext *w, int64_t call_nodes, int64_t call_its, bool own) {
  if (s == nullptr || w == nullptr) return;
  w->prev_nodes = std::max<int64_t>(0, s->info.prev_nodes - call_nodes + (own ? s->stats.nodes : 0));
  w->prev_iterations = std::max<int64_t>(0, s->info.prev_iterations - call_its + (own ? s->stats.lp_iterations : 0));
}

// A search that a limit stopped, with its node LP and open nodes, is
// continued instead of starting again at the root.
bool resumable(const MipSearchState *s, ZLVLP *lp) {
  if (s == nullptr || lp->mipdata->worker == nullptr || lp->presolved == nullptr || s->nodestore == nullptr)
    return false;
  if (s->final_status != 0 || s->stats.nodes <= 0) return false;
  return s->root != nullptr || mipnode_storecount(s->nodestore) > 0;
}

// The presolved problem a later call continues: its search stopped by a
// limit with its tree left, under the search mode it was made with.
bool presolved_continuable(ZLVENV *env, const ZLVLP *lp) {
  const PresolveState *ps = lp->presolve;
  if (ps == nullptr || !ps->is_mip || ps->presolved == nullptr || !ouris_is_mip(ps->presolved)) return false;
  ZLVLP *p = ps->presolved;
  const MipSearchState *s = p->mipdata != nullptr ? p->mipdata->search : nullptr;
  return resumable(s, p) && s->info.mipsearch == ip(env, ZLV_PARAM_MIPSEARCH);
}

// A presolved search kept for a later call records its statistics in the
// problem's run list only while a run goes on: the list may go before the
// presolved problem does. The next run gives it a fresh record.
int presolved_statistics(ZLVENV *env, ZLVLP *lp, bool attach) {
  ZLVLP *p = lp->presolve != nullptr ? lp->presolve->presolved : nullptr;
  MipSearchState *s = p != nullptr && p->mipdata != nullptr ? p->mipdata->search : nullptr;
  if (s == nullptr) return 0;
  if (!attach) {
    s->runstats = nullptr;
    return 0;
  }
  if (s->incumbent != nullptr) mipincum_load_params(s->incumbent, env);
  return s->runstats == nullptr ? mipruns_add(env, lp, s, p->lpdata->cols, p->lpdata->rows) : 0;
}

// The status of a tree search that ended without a stop: the exhausted
// tree proves the incumbent optimal, or the problem infeasible.
bool tree_is_open(const MipSearchState *s) {
  return s->root != nullptr || (s->nodestore != nullptr && mipnode_storecount(s->nodestore) > 0);
}

// The status of a tree emptied with an incumbent: a tree emptied with
// nodes the gap tolerances pruned is optimal only within those tolerances.
int emptied_tree_status(ZLVENV *env, MipSearchState *s) {
  // Node bounds of barrier solves are exact only to the barrier's
  // accuracy: a pruned bound within it of the incumbent is no gap.
  const double inc = mipbb_incumbent_objective(s);
  const double acc = 2 * (std::fabs(inc) + 1) * mipincum_get_accuracy_shift(s->incumbent);
  const double c = mipbb_cutoff_locked(env, s);
  return s->info.gap_pruned_bound < (acc > 0 && inc < 1e75 ? std::fmin(c, inc - acc) : c) ? 102 : 101;
}

int tree_final_status(ZLVENV *env, ZLVLP *lp, MipSearchState *s) {
  int st = mipbb_tree_stop(env, lp, s, 0.0);
  if (st == 0 || st == -5) {
    if (tree_is_open(s)) return 9012;  // open nodes left without a stop
    if (!store_has_solution(s)) return 103;
    st = emptied_tree_status(env, s);
  }
  return st;
}

// The families whose summary line reads the parameter's value at driver
// entry: a continued search may have raised them to its last root's levels.
constexpr int kSummaryEntryParams[5] = {ZLV_PARAM_FLOWCOVERS, ZLV_PARAM_MIRCUTS, ZLV_PARAM_ZEROHALFCUTS,
                                        ZLV_PARAM_LANDPCUTS, ZLV_PARAM_FRACCUTS};

// The problem whose Benders record the working problem's search answers
// to: the working problem's own, or, for the master search of a
// decomposition (run on the master as a MIP of its own), the decomposed
// problem's; null when there is none.
const ZLVLP *benders_record_holder(const ZLVLP *user, const ZLVLP *lp) {
  if (lp->benders != nullptr) return lp;
  const ZLVLP *p = zlvbenders_link->zlvbenders_decomposed_problem(user);
  return p != nullptr && p->benders != nullptr ? p : nullptr;
}

// Applied cuts by family: a line when its count is nonzero or its
// parameter (-1 for none) is above 0, the five families above at their
// entry values; a blank line before the first. The Benders line belongs
// to a search with a Benders record and adds the cuts of its partition.
void print_cut_summary(ZLVENV *env, const ZLVLP *user, const ZLVLP *lp, const MipSearchState *s,
                       const int32_t entry[5]) {
  const int32_t *c = s->stats.cut_counts;
  struct Line {
    const char *text;
    int64_t count;
    int param;
    bool shown;
  };
  const auto level = [&](int param) {
    for (int k = 0; k < 5; ++k)
      if (kSummaryEntryParams[k] == param) return entry[k];
    return ip(env, param);
  };
  const ZLVLP *holder = benders_record_holder(user, lp);
  const bool benders = holder != nullptr;
  const int64_t partition_cuts = benders ? zlvbenders_link->zlvbenders_master_cut_count(holder) : 0;
  const Line lines[] = {
      {"Benders cuts applied:  %lld\n", c[21] + partition_cuts, -1, benders},
      {"GUB cover cuts applied:  %lld\n", c[1], ZLV_PARAM_GUBCOVERS, true},
      {"Clique cuts applied:  %lld\n", c[3], ZLV_PARAM_CLIQUES, true},
      {"Cover cuts applied:  %lld\n", int64_t(c[0]) + c[24] + c[25], ZLV_PARAM_COVERS, true},
      {"Implied bound cuts applied:  %lld\n", c[8], ZLV_PARAM_IMPLBD, true},
      {"Flow cuts applied:  %lld\n", c[2], ZLV_PARAM_FLOWCOVERS, true},
      {"Mixed integer rounding cuts applied:  %lld\n", c[5], ZLV_PARAM_MIRCUTS, true},
      {"Flow path cuts applied:  %lld\n", c[6], ZLV_PARAM_FLOWPATHS, true},
      {"Zero-half cuts applied:  %lld\n", c[9], ZLV_PARAM_ZEROHALFCUTS, true},
      {"Multi commodity flow cuts applied:  %lld\n", c[10], ZLV_PARAM_MCFCUTS, true},
      {"Lift and project cuts applied:  %lld\n", c[14], ZLV_PARAM_LANDPCUTS, true},
      {"Gomory fractional cuts applied:  %lld\n", c[4], ZLV_PARAM_FRACCUTS, true},
      {"Disjunctive cuts applied:  %lld\n", c[7], ZLV_PARAM_DISJCUTS, true},
      {"Cone linearizations applied:  %lld\n", c[28], ZLV_PARAM_DISJCUTS, true},
      {"Tightening cuts applied:  %lld\n", c[12], 2080, true},
      {"Objective disjunction cuts applied:  %lld\n", c[13], 2081, true},
      {"Solution pool cuts applied:  %lld\n", c[17], -1, true},
      {"User cuts applied:  %lld\n", int64_t(c[15]) + c[26] + c[27], -1, true},
      {"Lazy constraints applied:  %lld\n", c[16], -1, true},
  };
  ZLVCHNL *ch = env_results_channel(env);
  bool first = true;
  for (const Line &l : lines) {
    if (!l.shown || (l.count == 0 && (l.param < 0 || level(l.param) <= 0))) continue;
    if (first) message_printf(env, ch, "\n");
    first = false;
    message_printf(env, ch, l.text, static_cast<long long>(l.count));
  }
}

// Values polishing changes, put back when it ends.
struct PolishSave {
  int64_t horizon;
  double heureffort;
  int64_t h2133;
  int64_t h2116;
  double epagap, epgap, pa_agap, pa_gap;
  int64_t pa_node, pa_intsol;
  double pa_time, pa_dettime, tilim;
  int64_t w_nodelim, w_intsollim, w_2133;
};

void polish_save(ZLVENV *env, const MipSearchState *s, const MipWorkerContext *w, PolishSave *v) {
  v->horizon = s->info.node_horizon;
  v->heureffort = dp(env, ZLV_PARAM_HEUREFFORT);
  v->h2133 = lp_(env, 2133);
  v->h2116 = lp_(env, 2116);
  v->epagap = dp(env, ZLV_PARAM_EPAGAP);
  v->epgap = dp(env, ZLV_PARAM_EPGAP);
  v->pa_agap = dp(env, ZLV_PARAM_POLISHAFTEREPAGAP);
  v->pa_gap = dp(env, ZLV_PARAM_POLISHAFTEREPGAP);
  v->pa_node = lp_(env, ZLV_PARAM_POLISHAFTERNODE);
  v->pa_intsol = lp_(env, ZLV_PARAM_POLISHAFTERINTSOL);
  v->pa_time = dp(env, ZLV_PARAM_POLISHAFTERTIME);
  v->pa_dettime = dp(env, ZLV_PARAM_POLISHAFTERDETTIME);
  v->tilim = dp(env, ZLV_PARAM_TILIM);
  v->w_nodelim = w->node_limit;
  v->w_intsollim = w->solution_limit;
  v->w_2133 = w->hidden2133;
}

void polish_restore(ZLVENV *env, MipSearchState *s, MipWorkerContext *w, const PolishSave *v) {
  s->info.node_horizon = v->horizon;
  zlvparams_set_dbl(env, ZLV_PARAM_HEUREFFORT, v->heureffort);
  zlvparams_set_long(env, 2133, v->h2133);
  zlvparams_set_long(env, 2116, v->h2116);
  zlvparams_set_dbl(env, ZLV_PARAM_EPAGAP, v->epagap);
  zlvparams_set_dbl(env, ZLV_PARAM_EPGAP, v->epgap);
  zlvparams_set_dbl(env, ZLV_PARAM_POLISHAFTEREPAGAP, v->pa_agap);
  zlvparams_set_dbl(env, ZLV_PARAM_POLISHAFTEREPGAP, v->pa_gap);
  zlvparams_set_long(env, ZLV_PARAM_POLISHAFTERNODE, v->pa_node);
  zlvparams_set_long(env, ZLV_PARAM_POLISHAFTERINTSOL, v->pa_intsol);
  zlvparams_set_dbl(env, ZLV_PARAM_POLISHAFTERTIME, v->pa_time);
  zlvparams_set_dbl(env, ZLV_PARAM_POLISHAFTERDETTIME, v->pa_dettime);
  zlvparams_set_dbl(env, ZLV_PARAM_TILIM, v->tilim);
  w->node_limit = v->w_nodelim;
  w->solution_limit = v->w_intsollim;
  w->hidden2133 = v->w_2133;
}

// The polishing start lines (results channel, no ticks charged).
void print_polish_start(ZLVENV *env, const MipSearchState *s, int status) {
  int shown = status;
  if (store_has_solution(s)) {
    if (status == 102) {
      if (s->stats.open_nodes == 0 && s->root_pending == 0 && s->stats.nodes == 0) shown = 101;
    } else {
      shown = mipbb_stop_twin(s, status);
    }
  }
  char text[QUERY_STATSTRING_MAX];
  if (query_getstatstring_short(shown, text) == nullptr) std::snprintf(text, sizeof text, "%s", "unknown");
  if (text[0] >= 'a' && text[0] <= 'z') text[0] = char(text[0] - 'a' + 'A');
  ZLVCHNL *ch = env_results_channel(env);
  detmt_env_uncosted_enter(env);
  {
    const char *why = nullptr;
    switch (shown) {
      case 102: why = " (PolishAfterEpGap, PolishAfterEpAGap)"; break;
      case 104: why = " (PolishAfterIntSol)"; break;
      case 105: why = " (PolishAfterNode)"; break;
      case 107: why = " (PolishAfterTime)"; break;
      case 131: why = " (PolishAfterDetTime)"; break;
      case 203: why = " (PolishAfterIteration)"; break;
      default: break;
    }
    message_printf(env, ch, "\nStarting condition for polishing reached");
    if (why != nullptr)
      message_printf(env, ch, "%s", why);
    else
      message_printf(env, ch, " (%s)", text);
    message_printf(env, ch, ".\n");
    message_printf(env, ch, "Starting solution polishing.\n\n");
  }
  detmt_env_uncosted_leave(env);
}

// A stop that a polishing trigger caused goes on as polishing: the same
// search with every trigger disarmed, no restarts and the heuristic effort
// raised; the RINS and crossover frequencies of 1 make the repair and
// polishing schedules pick their neighbourhood codes at every node.
// Returns the new loop status.
int polish(ZLVENV *env, ZLVLP *user, ZLVLP *lp, MipSearchState *state, int status, double polish_time,
           double polish_dettime) {
  MipWorkerContext *w = lp->mipdata != nullptr ? lp->mipdata->worker : nullptr;
  // A search stopped at the root still holds its root node, from which the
  // polishing goes on.
  if (status == 0 || w == nullptr || state == nullptr || (state->nodestore == nullptr && state->root == nullptr) ||
      !mipopt_polish_trigger_set(env))
    return status;
  if (mipopt_stop_or_polish(env, lp, status, polish_time, polish_dettime) != 0) return status;
  if (state->incumbent == nullptr || mipincum_has_solution_or_status(state->incumbent) == 0) return status;
  PolishSave saved;
  polish_save(env, state, w, &saved);
  if (ip(env, ZLV_PARAM_MIPDISPLAY) != 0) print_polish_start(env, state, status);
  w->rins_freq = 1;
  w->hidden2089 = 1;
  if (w->log_interval > 0) w->log_interval = 1;
  zlvparams_set_long(env, 2116, -1);
  state->info.node_horizon = -1;
  zlvparams_set_dbl(env, ZLV_PARAM_HEUREFFORT, 1e75);
  zlvparams_set_dbl(env, ZLV_PARAM_POLISHAFTEREPAGAP, 0);
  zlvparams_set_dbl(env, ZLV_PARAM_POLISHAFTEREPGAP, 0);
  zlvparams_set_long(env, ZLV_PARAM_POLISHAFTERNODE, 9223372036800000000LL);
  zlvparams_set_long(env, ZLV_PARAM_POLISHAFTERINTSOL, 9223372036800000000LL);
  zlvparams_set_dbl(env, ZLV_PARAM_POLISHAFTERTIME, 1e75);
  zlvparams_set_dbl(env, ZLV_PARAM_POLISHAFTERDETTIME, 1e75);
  // Every trigger is disarmed, so a time limit reached while polishing
  // stands as the result.
  int st = 1004;
  if (lp->presolved != nullptr) {
    // The held node goes back into the node LP as a continued search
    // loads it.
    w->node_limit = lp_(env, ZLV_PARAM_NODELIM);
    w->solution_limit = lp_(env, ZLV_PARAM_INTSOLLIM);
    mipbb_restore_time_limits(env);
    st = mipbb_run(env, user, lp, &state->root);
    if (st == 0) st = tree_final_status(env, lp, state);
  }
  polish_restore(env, state, w, &saved);
  return st;
}

// Open nodes, the final bound and the closing rules of the status.
// carried: the objective of the user problem's incumbent when it is not
// the search's own (a represolve cut its point off), 1e75 otherwise.
void settle_bound(ZLVENV *env, ZLVLP *lp, MipSearchState *s, int status, double carried = 1e75) {
  // Open nodes of a search whose learned clauses closed it are void.
  if (status == 118 || ((status == 101 || status == 103) && mipbb_link->mipconflict_global_infeasible(s))) {
    mipnode_storefree(env, s);
    if (s->root != nullptr) {
      if (MipRunStats *rs = static_cast<MipRunStats *>(s->runstats)) mipstat_node_done(env, rs, s->root, 4);
      mipnode_free(env, &s->root);
    }
  }
  s->stats.open_nodes = (s->nodestore != nullptr ? mipnode_storecount(s->nodestore) : 0) + (s->root != nullptr);
  // A verdict reached before the root was processed (presolve decided the
  // problem) leaves no root pending: the bound is then settled as for an
  // emptied tree.
  if ((status == 101 || status == 103) && s->stats.open_nodes == 0) s->root_pending = 0;
  // The better of the search's incumbent and the carried one bounds it.
  const double obj = std::fmin(store_has_solution(s) ? s->incumbent->record->solution.objective : 1e75, carried);
  const bool inc = obj < 1e75;
  auto set = [&](double b) {
    if (s->tracker != nullptr) mipzbest_set_own(s->tracker, b);
    s->info.global_lower_bound = b;
  };
  switch (status) {
    case 101:
    case 102:
      // Nodes pruned by the gap tolerances keep the bound of a 102 below
      // the incumbent.
      if (inc && s->stats.open_nodes == 0 && s->root_pending == 0)
        set(status == 102 ? std::fmin(obj, s->info.gap_pruned_bound) : obj);
      break;
    case 129:
    case 130:
      if (s->root_pending == 0 && solpool_is_populate_mode(lp) && solpool_last_phase(lp) == 1 && obj < 1e75)
        set(obj);
      break;
    case 103:
      // Nothing better than a carried incumbent: that one is optimal.
      if (s->stats.open_nodes == 0) set(obj);
      break;
    case 104:
    case 105:
    case 107:
    case 111:
    case 128:
    case 131:
    case 203:
      if (inc && (s->tracker == nullptr || mipzbest_get_bound(s->tracker) >= 1e75)) set(obj);
      break;
    default:
      break;
  }
}

}  // namespace

// ---- Companions --------------------------------------------------------------------

bool mipopt_status_is_final(int s) { return s == 101 || s == 103 || s == 115 || s == 118 || s == 119; }

int64_t mipopt_node_horizon(int32_t threads, int32_t rows, int32_t cols) {
  const double t = threads > 0 ? double(threads) : 1.0;
  return int64_t(500.0 * std::log2(t + 1.0)) + (rows > 0 ? rows % 40 : 0) +
         (cols > 0 ? cols % 55 : 0) - 50;
}

int mipopt_report_bound_infeasibility(ZLVENV *env, ZLVLP *lp) {
  const LpData *d = lp->lpdata;
  const double eprhs = dp(env, ZLV_PARAM_EPRHS);
  const double eps = dp(env, ZLV_PARAM_EPINT);
  for (int32_t j = 0; j < d->cols; ++j) {
    const char t = d->ctype != nullptr ? d->ctype[j] : 'C';
    if (t == 'N' || t == 'S') continue;
    const double lb = d->lb[j], ub = d->ub[j];
    bool bad;
    if ((t == 'I' || t == 'B') && lb > -1e20 && ub < 1e20 && std::fabs(lb - ub) < 1e-10) {
      const double f = ub - std::floor(ub);
      bad = f > eps && f < 1 - eps;
    } else {
      bad = lb > ub + eprhs;
    }
    if (t == 'B' && (lb > 1 + eps || ub < -eps)) bad = true;
    if (bad) {
      if (ip(env, ZLV_PARAM_MIPDISPLAY) != 0) {
        char buf[32];
        message_printf(env, env_warning_channel(env), "Warning:  Bound infeasibility column '%s'.\n",
                       colname(lp, j, buf));
      }
      return 9022;
    }
  }
  detmt_charge(env, uint64_t(d->cols));
  return 0;
}

int mipopt_stop_or_polish(ZLVENV *env, ZLVLP *lp, int status, double polish_time, double polish_dettime) {
  const double was_t = dp(env, ZLV_PARAM_POLISHAFTERTIME), was_d = dp(env, ZLV_PARAM_POLISHAFTERDETTIME);
  zlvparams_set_dbl(env, ZLV_PARAM_POLISHAFTERTIME, polish_time);
  zlvparams_set_dbl(env, ZLV_PARAM_POLISHAFTERDETTIME, polish_dettime);
  bool go_on = false;
  switch (status) {
    case 102:
      if (dp(env, ZLV_PARAM_POLISHAFTEREPAGAP) > dp(env, ZLV_PARAM_EPAGAP) ||
          dp(env, ZLV_PARAM_POLISHAFTEREPGAP) > dp(env, ZLV_PARAM_EPGAP)) {
        if (mipopt_polish_trigger_set(env)) {
          MipSearchState *s = lp->mipdata != nullptr ? lp->mipdata->search : nullptr;
          double b = s != nullptr ? s->info.global_lower_bound : -1e75;
          if (s != nullptr && s->tracker != nullptr) b = std::max(b, mipzbest_get_bound(s->tracker));
          const double pa = dp(env, ZLV_PARAM_POLISHAFTEREPAGAP), pr = dp(env, ZLV_PARAM_POLISHAFTEREPGAP);
          zlvparams_set_dbl(env, ZLV_PARAM_POLISHAFTEREPAGAP, 0);
          zlvparams_set_dbl(env, ZLV_PARAM_POLISHAFTEREPGAP, 0);
          go_on = mipbb_bound_is_open(env, s, b) != 0;
          zlvparams_set_dbl(env, ZLV_PARAM_POLISHAFTEREPAGAP, pa);
          zlvparams_set_dbl(env, ZLV_PARAM_POLISHAFTEREPGAP, pr);
        } else {
          go_on = true;
        }
      }
      break;
    case 104:
      go_on = lp_(env, ZLV_PARAM_POLISHAFTERINTSOL) < lp_(env, ZLV_PARAM_INTSOLLIM);
      break;
    case 105:
    case 106:
      go_on = lp_(env, ZLV_PARAM_POLISHAFTERNODE) < lp_(env, ZLV_PARAM_NODELIM);
      break;
    case 107:
    case 108:
      go_on = dp(env, ZLV_PARAM_POLISHAFTERTIME) < dp(env, ZLV_PARAM_TILIM);
      break;
    case 131:
    case 132:
      go_on = dp(env, ZLV_PARAM_POLISHAFTERDETTIME) < dp(env, ZLV_PARAM_DETTILIM);
      break;
    default:
      break;
  }
  zlvparams_set_dbl(env, ZLV_PARAM_POLISHAFTERTIME, was_t);
  zlvparams_set_dbl(env, ZLV_PARAM_POLISHAFTERDETTIME, was_d);
  if (!go_on) return status;
  lp->solstat = status;
  return 0;
}

int mipopt_genorder(ZLVENV *env, ZLVLP *lp, int *generated) {
  *generated = 0;
  const int32_t type = ip(env, ZLV_PARAM_MIPORDTYPE);
  if (type <= 0 || (lp->mipdata != nullptr && lp->mipdata->order != nullptr)) return 0;
  PriorityOrder gen = {};
  int st = mipquery_genorder(env, lp, type, &gen.count, &gen.indices, &gen.priority, &gen.direction);
  if (st == 0 && lp->mipdata == nullptr) st = mip_resetmipdata(env, lp);
  PriorityOrder *o = nullptr;
  if (st == 0) st = mip_neworder(env, &o);
  if (st != 0) {
    zlvsys_free(env->allocator, &gen.indices);
    zlvsys_free(env->allocator, &gen.priority);
    zlvsys_free(env->allocator, &gen.direction);
    return st;
  }
  *o = gen;
  lp->mipdata->order = o;
  *generated = 1;
  return 0;
}

void mipopt_printtimes(ZLVENV *env, ZLVLP *lp, const TimerRecord *solve, const TimerRecord *bc) {
  ZLVCHNL *ch = env_results_channel(env);
  const double T = zeit_elapsed(env, solve), K = zeit_ticks_elapsed(env, solve);
  double B = 0, L = 0, sync = 0, wait = 0;
  int32_t threads = 0;
  const MipSearchState *s = lp->mipdata != nullptr ? lp->mipdata->search : nullptr;
  if (s != nullptr) {
    if (zeit_timer_is_valid(bc)) {
      B = zeit_elapsed(env, bc);
      L = zeit_ticks_elapsed(env, bc);
    }
    threads = s->info.bc_threads;
    sync = s->info.bc_sync;
    wait = s->info.bc_wait;
  }
  if (threads == 0) threads = par_threads_for(env, 3, nullptr);
  message_printf(env, ch, "\nRoot node processing (before b&c):\n");
  message_printf(env, ch, "  Real time             = %7.2f sec. (%.2f ticks)\n", T - B, K - L);
  if (threads < 2)
    message_printf(env, ch, "Sequential b&c:\n");
  else
    message_printf(env, ch, "Parallel b&c, %d threads:\n", threads);
  message_printf(env, ch, "  Real time             = %7.2f sec. (%.2f ticks)\n", B, L);
  if (threads > 1) {
    message_printf(env, ch, "  Sync time (average)   = %7.2f sec.\n", sync);
    message_printf(env, ch, "  Wait time (average)   = %7.2f sec.\n", wait);
  }
  message_printf(env, ch, "                          ------------\n");
  message_printf(env, ch, "Total (root+branch&cut) = %7.2f sec. (%.2f ticks)\n", T, K);
}

void mipopt_quietdisplay(ZLVENV *env, MipQuietDisplay *save) {
  static const int ids[5] = {kHiddenDisplay, ZLV_PARAM_SIMDISPLAY, ZLV_PARAM_BARDISPLAY, ZLV_PARAM_NETDISPLAY,
                             ZLV_PARAM_SIFTDISPLAY};
  for (int k = 0; k < 5; ++k) {
    save->values[k] = ip(env, ids[k]);
    zlvparams_set_int(env, ids[k], 0);
  }
  // The outermost run keeps the user's displays for the node LPs and the
  // decomposition's root loop.
  save->kept = env->mip_display_kept == 0 ? 1 : 0;
  if (save->kept) {
    for (int k = 0; k < 5; ++k) env->mip_user_display[k] = save->values[k];
    env->mip_display_kept = 1;
  }
}

void mipopt_restoredisplay(ZLVENV *env, const MipQuietDisplay *save) {
  static const int ids[5] = {kHiddenDisplay, ZLV_PARAM_SIMDISPLAY, ZLV_PARAM_BARDISPLAY, ZLV_PARAM_NETDISPLAY,
                             ZLV_PARAM_SIFTDISPLAY};
  for (int k = 0; k < 5; ++k) mipslvlp_setint_raw(env, ids[k], save->values[k]);
  if (save->kept) env->mip_display_kept = 0;
}

// ---- Root phase ----------------------------------------------------------------------

// The pseudo-cost table follows the branching LP: rebuilt when the problem
// has integer columns or quadratic MIP data and the column count changed.
// Products to branch on count as quadratic MIP data also without integer
// columns: product branching scores and learns its factors by the table.
static int rebuild_pseudocosts(ZLVENV *env, MipSearchState *state, ZLVLP *lp) {
  if (state == nullptr || lp == nullptr || lp->lpdata == nullptr) return 0;
  const LpData *d = lp->lpdata;
  bool integer = ouris_is_miqp(lp) != 0 || mipqload_has_data(lp);
  for (int32_t j = 0; !integer && d->ctype != nullptr && j < d->cols; ++j)
    integer = d->ctype[j] == 'B' || d->ctype[j] == 'I' || d->ctype[j] == 'N';
  auto *pc = static_cast<MipPseudoCosts *>(state->pseudocosts);
  if (!integer || (pc != nullptr && pc->ncols == d->cols)) return 0;
  mipbbvar_pcost_free(env, &pc);
  state->pseudocosts = nullptr;
  const int st = mipbbvar_pcost_new(env, &pc, lp);
  if (st == 0) state->pseudocosts = pc;
  return st;
}

// Whether the working problem lp was presolved from a problem that is not
// itself presolved (or is a problem of its own).
static bool presolved_once(ZLVLP *lp) {
  ZLVLP *from = mipincum_root_original(lp);
  return from == lp || (from->presolve != nullptr && from->presolve->presolved == lp);
}

// The user's solution store offered again on the first pass: its best
// solutions, up to the working ring's size, each rebuilt with origin code
// 4 and stamped with the pass, the nodes of earlier passes and the tick
// count. On the user's own search they go straight into the ring (the best
// one is the incumbent itself); for a presolved working problem they are
// offered worst first through the candidate submission, skipping the ones
// it cannot verify there.
static int reoffer_user_pool(ZLVENV *env, ZLVLP *user, ZLVLP *lp, MipSearchState *state, SolutionPool *pool) {
  MipIncumbentStore *W = state->incumbent;
  const int32_t size = mipincum_get_history_capacity(W);
  if (size <= 0 || pool == nullptr || pool->ncols != user->lpdata->cols) return 0;
  const bool same = user == lp;
  if (!same && !presolved_once(lp)) return 0;
  std::vector<int32_t> index(static_cast<size_t>(size), -1);
  int st = solpool_history_indices(env, pool, size, index.data());
  if (st != 0) return st;
  const int32_t n = pool->ncols;
  const double sense = user->lpdata->objsen < 0 ? -1.0 : 1.0;
  std::vector<double> x(static_cast<size_t>(n));
  DetClock *clock = detmt_env_clock(env);
  auto rebuild = [&](int32_t k, MipSolution **out) -> int {
    double obj = 0;
    const int g = solpool_get_solution(env, pool, k, x.data(), &obj);
    if (g == 1217) return 0;  // no longer stored
    if (g != 0) return g;
    const int s = mipincum_solution_new(env, user, 0, 0, 0, n, sense * obj, x.data(), nullptr, nullptr, 4, out);
    if (s == 0)
      mipincum_solution_setinfo(*out, state->info.pass_index, 0, state->info.prev_nodes, 0, int64_t(clock->count));
    return s;
  };
  if (same) {
    for (int32_t e = 1; st == 0 && e < size && index[size_t(e)] >= 0; ++e) {
      MipSolution *c = nullptr;
      st = rebuild(index[size_t(e)], &c);
      if (st == 0 && c != nullptr) {
        mip_rwlock_wrlock_timed(env, W->lock);
        mipincum_history_insert(env, W, c, clock);
        zlvlock_rw_unlock(W->lock);
      }
      mipincum_solution_free(env, &c);
      detclock_charge(clock, 2);
    }
    return st;
  }
  for (int32_t e = size - 1; st == 0 && e >= 0; --e) {
    if (index[size_t(e)] < 0) continue;
    MipSolution *c = nullptr;
    st = rebuild(index[size_t(e)], &c);
    if (st == 0 && c != nullptr) {
      // A point the working problem cannot take (a working copy that was
      // not made by presolving the user problem has other columns) is
      // skipped; memory failures and aborts end the offers.
      st = mipincum_submit_candidate(env, user, lp, c, 0, nullptr);
      if (st != 1001 && st != 113 && st != 114) st = 0;
    }
    mipincum_solution_free(env, &c);
    detclock_charge(clock, 2);
  }
  return st;
}

// Incumbents of the user problem carried into the working search: when
// the user holds one and the working search none or a worse one, or on
// the first pass while the user's solution store holds more solutions
// than the working record does (its incumbent and ring entries). The
// working ring grows to the user's size; a presolved working problem gets
// the user's ring and incumbent offered (113 when an offer reports an
// abort); on the first pass the user's solution store is offered again.
int mipopt_carry_user_incumbents(ZLVENV *env, ZLVLP *user, ZLVLP *lp, MipSearchState *state) {
  MipSearchState *us = user->mipdata != nullptr ? user->mipdata->search : nullptr;
  MipIncumbentStore *W = state != nullptr ? state->incumbent : nullptr;
  if (!store_has_solution(us) || W == nullptr) return 0;
  auto *pool = static_cast<SolutionPool *>(us->pool);
  const int32_t recorded = (store_has_solution(state) ? 1 : 0) + mipincum_get_history_fill(W);
  const bool first = state->info.pass_index == 0;
  const bool unrecorded = first && solpool_store_count(pool) > recorded;
  if (store_has_solution(state) && !(mipincum_get_objval(W) > mipincum_get_objval(us->incumbent)) && !unrecorded)
    return 0;
  const int32_t size = mipincum_get_history_capacity(us->incumbent);
  int st = mipincum_get_history_capacity(W) < size ? mipincum_resize_history(env, W, size) : 0;
  if (st == 0 && user != lp) {
    int aborted = 0;
    st = mipincum_replay_history(env, user, lp, &aborted);
    if (st == 0 && aborted) return 113;
  }
  if (st == 0 && first && load_link_benders_usable(lp) == 0) st = reoffer_user_pool(env, user, lp, state, pool);
  return st;
}

// Whether the automatic Benders partition splits lp's columns: it has
// column types, a continuous column and another.
static bool automatic_split(const ZLVLP *lp) {
  const LpData *d = lp->lpdata;
  if (d == nullptr || d->ctype == nullptr) return false;
  bool continuous = false, other = false;
  for (int32_t j = 0; j < d->cols && !(continuous && other); ++j) (d->ctype[j] == 'C' ? continuous : other) = true;
  return continuous && other;
}

int mipopt_rootphase(ZLVENV *env, ZLVLP *user, ZLVLP *lp, TimerRecord *solve_timer, double polish_time,
                     double polish_dettime, double epint, const MipPassCarry *carry, bool resume,
                     int32_t stashed_display) {
  const int32_t saved_1017 = ip(env, kHiddenLpCallback);
  const int32_t display = ip(env, ZLV_PARAM_MIPDISPLAY);
  int32_t mode = 0;
  const int32_t threads = par_threads_for(env, 3, &mode);
  int st = mipsoln_setupsearch(env, lp, 0, 1, nullptr);
  MipSearchState *state = st == 0 ? lp->mipdata->search : nullptr;
  // Solutions posted to the user problem's search (a pass before a
  // restart leaves them there) wait in the working search's list.
  if (st == 0 && user != lp && user->mipdata != nullptr && user->mipdata->search != nullptr &&
      user->mipdata->search != state && user->mipdata->search->incumbent != nullptr && state->incumbent != nullptr)
    mipincum_list_append(env, state->incumbent, user->mipdata->search->incumbent);
  // The pass's statistics record belongs to the user problem's run list.
  if (st == 0 && state->runstats == nullptr)
    st = mipruns_add(env, user, state, lp->lpdata->cols, lp->lpdata->rows);
  // The user problem's presolve record maps the search's points back: its
  // maps are made before anything reads them.
  if (st == 0 && user != lp && user->presolve != nullptr) st = preadv_prepare_origmaps(env, user);
  if (st == 0) st = mipsoln_preparesearch(env, lp, state);
  // The lattices the user problem's presolve found, on the columns of the
  // presolved problem it leads to.
  if (st == 0) {
    ZLVLP *source = user->presolve != nullptr && user->presolve->presolved == lp ? user : nullptr;
    st = mipopt_link->mipvargcd_root_prepare(env, source, state);
  }
  if (st == 0) mipopt_carry_apply(env, state, carry);
  // A continued search takes this call's user cutoff; its open nodes at or
  // above the cutoff leave the store.
  if (st == 0) st = mipopt_sync_objlimit(env, lp, state);
  if (st == 0) mipincum_prune_nodes(env, state->incumbent);
  if (st == 0) st = ensure_cut_stores(env, lp, state);
  // User cuts and lazy constraints become the search's cut lists; a
  // resumed pass keeps the lazy constraints its tree found violated.
  if (st == 0) st = miplazy_crush_tables(env, user, lp, resume ? 0 : 1);
  // The history of good solutions the heuristics read, sized for the pass.
  if (st == 0) st = mipincum_size_root_history(env, state->incumbent);
  // A resumed pass counts its own new incumbents against the solution
  // limit.
  if (st == 0 && resume && state->incumbent != nullptr) mipincum_reset_update_count(state->incumbent);
  if (st == 0) st = mipopt_carry_user_incumbents(env, user, lp, state);
  // The pass's log knows the incumbents carried in; a later pass continues
  // the table under the header already printed, a resumed one starts its
  // table over.
  if (st == 0) mipnodelog_begin_pass(state->nodelog, lp, resume ? 1 : 0, state->info.pass_index);
  if (st == 0) {
    state->info.mipsearch = ip(env, ZLV_PARAM_MIPSEARCH);
    record_root_params(env, state);
  }
  if (st == 0 && !resume) state->root_pending = 1;
  // The incumbents carried in may already end the search: a closed gap,
  // the solution or populate limit, or a termination request. (A stop of
  // the MIP starts ends the run before the driver.)
  if (st == 0) {
    const int stop = mipheur_link->heurmgr_check_stop(env, lp, state, lp_(env, ZLV_PARAM_INTSOLLIM));
    st = mipopt_stop_or_polish(env, lp, stop, polish_time, polish_dettime);
  }
  if (st == 0 && !resume) {
    // Implied integers before the root LP: the columns found become
    // integer columns of the working copy and the counts are redone.
    int32_t implied = 0;
    st = mipopt_link->mipiint_root(env, user, lp, state, &implied);
    // The lattices onto the integers for the columns' types as installed.
    if (st == 0) mipopt_link->mipvargcd_root_normalize(env, state, lp->lpdata->ctype);
    if (st == 0 && implied > 0) mipsoln_countintvars(env, lp, state);
  }
  ZLVLP *node = nullptr;
  MipWorkerContext *w = nullptr;
  // Set when the quadratic rows are approximated by cuts and the
  // continuous relaxation at the root has no point.
  int32_t oa_infeasible = 0;
  int64_t root_its = 0, root_ticks = 0;
  double obj = -1e75;
  NodeLpOutcome outcome{0, -1};
  TimerRecord root_timer;
  zeit_timer_zero(&root_timer);
  // Root set-up: the completion hook of the heuristics before the root
  // LP, which run first. Its body keeps the phase's indentation.
  RootSetupRecord rec{polish_time, polish_dettime, 0, 0, 0, nullptr, nullptr, 0};
  // Kept: an empty partition record (one the driver attached, for the root
  // work to complete automatically) on a working problem whose presolve or
  // implied-integer detection left the split of the user problem's columns
  // (continuous ones to subproblems, the others to the master) without one
  // of its sides leaves the plain MIP, searched as such; the automatic
  // partition would end with "No Benders decomposition available" for a
  // problem that has one.
  if (!resume && user != lp && zlvbenders_link->zlvbenders_get_partition(lp) != 0 &&
      zlvbenders_link->zlvbenders_has_subproblem_column(lp) == 0 && automatic_split(user) && !automatic_split(lp))
    load_link_benders_free(env, lp);
  // With a usable Benders partition the decomposition's root work takes
  // the place of the root set-up and root LP.
  const bool benders_root = !resume && zlvbenders_link->zlvbenders_get_partition(lp) != 0;
  auto setup = [&]() -> int {
  st = 0;
  if (benders_root) {
    st = zlvbenders_link->zlvbenders_mipopt(env, lp, solve_timer, &root_its, &root_ticks);
    const int pending = mipheur_link->beforelpheur_take_status(rec.heur);
    return pending != 0 ? pending : st;
  }
  // A resumed tree keeps its node LP with the cut rows and the basis its
  // nodes left; the switch would build it again from the problem's rows.
  if (st == 0 && !(resume && lp->presolved != nullptr)) st = mipload_probtypeswitch(env, lp);
  if (st == 0) {
    node = lp->presolved;
    // Marked for the search's lifetime: a callback handed the node LP can
    // read it but not change or free it. Cleared by mipopt_optimize.
    if (node != nullptr) node->search_node = 1;
    // A resumed tree keeps its worker context, whose node LP state, lists
    // and counters belong to the tree; it takes this call's limits.
    if (!resume || lp->mipdata->worker == nullptr) st = mip_newworkerctx(env, lp);
    // The heuristics' row store is made anew for every pass.
    if (st == 0) st = mip_newrowstore(env, lp);
  }
  if (st == 0 && resume) {
    w = lp->mipdata->worker;
    w->node_limit = lp_(env, ZLV_PARAM_NODELIM);
    w->solution_limit = lp_(env, ZLV_PARAM_INTSOLLIM);
    w->backtrack = dp(env, ZLV_PARAM_BTTOL);
    w->node_select = ip(env, ZLV_PARAM_NODESEL);
    if (node == nullptr) return 1004;
    w->timer = *solve_timer;
    w->int_tol = epint;
    // The node LP's pricing, as the pass's root chose it. A wide problem
    // cleared the kept context's free-rule flags when it set steepest edge;
    // the caller's automatic pricing gets that choice again.
    const LpData *d = lp->lpdata;
    const bool wide = int64_t(d->cols) > 10 * int64_t(d->rows);
    if (w->auto_pgradient || (wide && ip(env, ZLV_PARAM_PPRIIND) == 0))
      zlvparams_set_int(env, ZLV_PARAM_PPRIIND, wide || w->node_alg == 1 ? 2 : 3);
    if (w->auto_dgradient || (wide && ip(env, ZLV_PARAM_DPRIIND) == 0))
      zlvparams_set_int(env, ZLV_PARAM_DPRIIND, wide || w->node_alg == 0 || w->node_alg == 2 ? 2 : 4);
    // The node LP keeps the bounds of the node the tree left in it: the
    // worker takes the held node up from there, as one run would.
    if (display > 0 && state->info.pass_index == 0) print_banner(env, threads, mode, rec.lp_threads);
    const int pending = mipheur_link->beforelpheur_take_status(rec.heur);
    return pending != 0 ? pending : st;
  }
  if (st == 0) {
    w = lp->mipdata->worker;
    w->timer = *solve_timer;
    w->int_tol = epint;
    // A looser feasibility than integrality tolerance recounts the LP
    // points' integer infeasibilities; under lazy constraints the first
    // pass warns instead.
    if (dp(env, ZLV_PARAM_EPRHS) > epint) {
      if (miplazy_count(user) == 0) {
        w->recount_infeas = 1;
      } else if (state->info.pass_index == 0) {
        message_printf(env, env_warning_channel(env),
                       "Warning: Lazy constraints are present for the setting with smaller integrality\n"
                       "    tolerance than feasibility tolerance.\n");
      }
    }
    // Points that need not be vertices: a QCP relaxed as it is, the
    // barrier node kind, or barrier starts without crossover.
    if ((ouris_is_qcp(lp) && state->miqcpstrat == 1) || w->node_alg == 4 ||
        (ip(env, ZLV_PARAM_STARTALG) == 4 && ip(env, ZLV_PARAM_SOLUTIONTYPE) == 2))
      w->recount_infeas = 1;
    const LpData *d = lp->lpdata;
    const bool wide = int64_t(d->cols) > 10 * int64_t(d->rows);
    if (w->auto_pgradient) {
      if (wide) w->auto_pgradient = 0;
      zlvparams_set_int(env, ZLV_PARAM_PPRIIND, wide || w->node_alg == 1 ? 2 : 3);
    }
    if (w->auto_dgradient) {
      if (wide) {
        w->auto_dgradient = 0;
        zlvparams_set_int(env, ZLV_PARAM_DPRIIND, 2);
        if (display > 2 && w->node_alg != 4)
          message_printf(env, env_results_channel(env), "Dual steepest-edge pricing selected.\n");
      } else {
        zlvparams_set_int(env, ZLV_PARAM_DPRIIND, w->node_alg == 0 || w->node_alg == 2 ? 2 : 4);
      }
    }
    // The global bounds through the rows before any structure is read.
    st = propagate_global_bounds(env, lp, state);
    if (st == 0) st = screen_sos(env, lp, state);
    // Indicator conditions on integer columns rounded, their global bounds.
    if (st == 0) st = mipivar_link->mipivar_search_setup(env, lp, state);
    // The slack of every inequality row gets its type and upper bound
    // over the global column bounds: probing, cover probing, the sense
    // change and reduced-cost fixing read which slacks are integral.
    if (st == 0) mipdom_slack_types(lp, state, detmt_env_clock(env));
    // Implication and clique tables, GUB links, probing and cover probing,
    // knapsack rows.
    if (st == 0) st = mipopt_link->mipcliq_root_setup(env, lp, state);
    // Rows probing made equalities went through the change service, which
    // drops the node LP built from the old rows: it is built again.
    if (st == 0 && lp->presolved != node) {
      st = mipload_probtypeswitch(env, lp);
      node = st == 0 ? lp->presolved : nullptr;
      if (node != nullptr) node->search_node = 1;
    }
    // The thorough probing levels lift the working copy's rows by the
    // slacks probing implied; the knapsack rows are classified again.
    if (st == 0 && lp != user && state->probe_level >= 2) {
      st = miplift_probinglift(env, lp, state);
      int32_t k = 0, shorts = 0;
      int64_t len = 0;
      if (st == 0 && !(state->cuts.covers == -1 && state->cuts.h2075 == -1))
        st = mipsep_link->mipknap_classify_rows(env, lp, state, &k, &shorts, &len);
    }
    // Parity rows over GF(2): no solution ends the search, a unique one
    // fixes its columns.
    if (st == 0) st = mipsep_link->mipxor_parity_detect(env, lp, state);
    if (st == 0) st = mipsep_link->mipxor_parity_propagate(env, lp, state);
    if (st == 0) {
      const auto *t = mipcliq_resolve(static_cast<const CliqueTable *>(state->cliques));
      state->timing.clique_total = t != nullptr ? t->total : 0;
      if (display > 1 && state->info.pass_index == 0 && state->timing.clique_total > 0)
        message_printf(env, env_results_channel(env), "Clique table members: %lld.\n",
                       static_cast<long long>(state->timing.clique_total));
    }
    // Sense change and row tightening over the global bounds. It rewrites
    // the working problem's rows, so it runs only on a problem of the
    // search's own (never on the user's); the rewrite drops the node LP,
    // which is built again from the new rows, and the propagation row data
    // and GUB links follow the rebuilt row copy.
    if (st == 0 && lp != user) {
      st = mipsoln_reportsense(env, lp, state);
      // The global bounds are propagated again over the rewritten rows.
      if (st == 0) st = propagate_global_bounds(env, lp, state);
      if (st == 0 && lp->presolved != node) {
        st = mipload_probtypeswitch(env, lp);
        node = st == 0 ? lp->presolved : nullptr;
        if (node != nullptr) node->search_node = 1;
      }
      if (st == 0) st = mipopt_link->mipminip_setup(env, lp, state);
    }
    // GUB links the structure set-up did not build (it builds none with
    // presolve off below probing level 1); they leave the rows as they are.
    if (st == 0 && state->slots[MIPSLOT_GUBLINKS].data == nullptr) st = mipsep_link->mipgublink_build(env, lp, state);
    if (st == 0 && ip(env, 2201) >= 0) st = mipsoln_buildgraph(env, lp, state);
    // The cone record of a search that relaxes its cones by cuts, from the
    // node LP's continuous companion: the true quadratic rows over the
    // problem's rows without those that linearise the cones, whose entries
    // would otherwise count in the substitution and paraboloid tests. Any
    // other search holds none (a record of an earlier solve goes).
    if (st == 0 && mipsocp_link->mipsocpoa_active(lp, node)) {
      ZLVLP *qcp = node->nodeqcp;
      if (qcp == nullptr || qcp->lpdata == nullptr || qcp->lpdata->cols != lp->lpdata->cols ||
          qcp->qcdata == nullptr || lp->qcdata == nullptr || qcp->qcdata->count != lp->qcdata->count)
        qcp = lp;
      if (qcp != lp) st = cache_sync_lp(env, qcp);
      if (st == 0) st = mipsocp_link->mipsocp_build(env, qcp, state);
    } else if (st == 0) {
      mipsoln_set_conerec(env, state, nullptr);
    }
    // Linearised products: their factors' bounds tightened over the
    // relaxation, then the boolean-quadric data. A relaxation found
    // infeasible (103) or unbounded (118, 133) decides the solve; a limit
    // met on the way (107/108, 131/132, 113/114) stops it as such.
    if (st == 0 && mipqload_has_data(lp)) {
      int verdict = 0;
      st = mipqload_link->mipqload_tighten_bounds(env, lp, state, &verdict, lp->lpdata->ctype);
      if (st == 0 && verdict != 0) st = verdict;
    }
    if (st == 0 && mipqload_has_data(lp)) st = mipsep_link->mipqcsbqp_prepare(env, lp, state);
    // Row structures the separators read.
    if (st == 0) st = mipsep_link->mipcsprocg_detect(env, lp, state);
    // The objective's integrality step tightens the cutoff rule. The store
    // keeps the lattice in its own sense (sense times the objective); its
    // objective constant is added to the base where the lattice is read.
    if (st == 0 && state->incumbent != nullptr) {
      double step = 0, base = 0;
      // The search state's lattices give the columns' steps.
      const VarLattice *lat = mipopt_link->mipvargcd_state_table(state);
      const bool covers = lat != nullptr && lat->count >= lp->lpdata->cols;
      st = miputil_objgcd(env, lp, covers ? lat->entries : nullptr, &step, &base);
      const double sense = lp->lpdata->objsen < 0 ? -1.0 : 1.0;
      if (st == 0 && step > 0) {
        mipincum_set_objstep(state->incumbent, step, sense * base);
        mipincum_refresh_cutoff(env, state->incumbent);
      }
    }
    // Branching data of the special ordered sets: chain rows (from the
    // propagation data's row copy, when the state has one) and the set
    // pseudo-costs.
    if (st == 0 && ip(env, 2085) != 0) st = mipbbspc_detect_chains(env, lp, state);
    if (st == 0) st = mipbbsos_pcost_prepare(env, state, lp);
  }
  // Cut preparations: the knapsack rows and the GUB marks (after the clique
  // set-up, which built the aggregation pairs).
  if (st == 0 && lp_(env, ZLV_PARAM_CUTPASS) >= 0) {
    st = mipsep_link->mipcscov_prepare_root(env, lp, state);
    // Maximal packings of the short knapsack sides.
    if (st == 0 && !(state->cuts.covers == -1 && state->cuts.h2075 == -1))
      st = mipsep_link->mipscov_build_root(env, lp, state);
    // Rounding cuts on linked rows: off for the search without candidates.
    if (st == 0 && state->cuts.h2211 >= 0) {
      st = mipsep_link->mipcscomplmir_setup(env, lp, state);
      if (st == 0 && mipsep_link->mipcscomplmir_count(mipsep_link->mipcscomplmir_data(state)) == 0)
        state->cuts.h2211 = -1;
    }
  }
  // All-different groups of the not-equal rows: a group that cannot fit
  // into its bound range ends the search.
  if (st == 0) st = mipsep_link->mipcsalldiff_setup(env, lp, state);
  if (st == 0) st = install_bounds(env, state, node);
  // The banner and the root LP's timing line belong to the first pass; the
  // passes after a restart go straight on with their node log.
  const bool first_pass = state->info.pass_index == 0;
  if (st == 0 && display > 0 && first_pass) print_banner(env, threads, mode, rec.lp_threads);
  if (st == 0) {
    // The root node itself belongs to the node store, which keeps the
    // records of open nodes; the root is tracked by its bound here.
    state->stats.open_nodes = 1;
    state->root_pending = 0;
    if (state->root == nullptr) {
      state->root = mipnode_new(env);
      if (state->root == nullptr) st = 1001;
    }
    if (state->root != nullptr) {
      // A pass after a restart numbers its root on from the earlier nodes.
      state->root->seq = state->node_seq > 1 ? state->node_seq++ : 0;
      state->root->state = 'N';
      state->root->depth = 0;
    }
  }
  if (st == 0) {
    zlvparams_set_int(env, kHiddenLpCallback, 0);
    if (display > 1 && first_pass) zeit_timer_start(env, &root_timer);
    int32_t pos = 0;
    // The envelopes of linearised products go into the root LP as
    // McCormick cuts.
    if (mipqload_has_data(node)) st = mipqcuts_rootcuts(env, state, node, w, 0);
    // Quadratic rows approximated by cuts: the first cuts come from the
    // continuous relaxation's optimum.
    if (st == 0 && mipsocp_link->mipsocpoa_active(lp, node)) {
      int32_t oa_cuts = 0;
      st = mipsocp_link->mipsocpoa_root_cuts(env, state, lp, node, mipcpool_cutlist(state->cutpool1, 0), &oa_cuts,
                               &oa_infeasible);
    }
    if (st == 0) st = mipcpool_mergeslot(env, state->cutpool1, 0, 0, &pos, nullptr);
    if (st == 0) st = mipcpool_flushslot(env, node, state->cutpool1, 0);
    // The worker reads the active list on from the rows the LP now holds.
    if (st == 0 && w != nullptr) w->cut_readpos = pos;
  }
  if (st == 0) {
    if (lp_(env, kHiddenSearchItLim) <= 0) {
      st = 204;
    } else {
      const int32_t saved_display = display;
      // The root LP's own settings; the tree solves with the pass's.
      ScopedParams root_lp(env, {ZLV_PARAM_NUMERICALEMPHASIS, ZLV_PARAM_PREDUAL, ZLV_PARAM_PPRIIND,
                                 ZLV_PARAM_DPRIIND, ZLV_PARAM_BARALG});
      const int32_t strat = ip(env, ZLV_PARAM_MIQCPSTRAT);
      if (ouris_is_qcp(node) && ouris_has_qconstraints(node) && (strat == 0 || strat == 2) &&
          state->qrelax_decided == 0 && ip(env, ZLV_PARAM_STARTALG) != 4)
        zlvparams_set_int(env, ZLV_PARAM_NUMERICALEMPHASIS, 1);
      if (w->node_alg != 1) {
        if (w->auto_pgradient) zlvparams_set_int(env, ZLV_PARAM_PPRIIND, 0);
        if (w->node_alg != 0 && w->node_alg != 2 && w->auto_dgradient) zlvparams_set_int(env, ZLV_PARAM_DPRIIND, 0);
      }
      const int32_t quiet_1043 = ip(env, kHiddenDisplay);
      if (display >= 4) {
        zlvparams_set_int(env, ZLV_PARAM_MIPDISPLAY, 5);
        w->display = 5;
        if (stashed_display >= 0) zlvparams_set_int(env, kHiddenDisplay, stashed_display);
      }
      if (ip(env, ZLV_PARAM_BARALG) == 0 && !ouris_is_qcp(lp)) zlvparams_set_int(env, ZLV_PARAM_BARALG, 3);
      if (ip(env, ZLV_PARAM_PREDUAL) == 0 && node->lpdata->rows / 4 < node->lpdata->cols)
        zlvparams_set_int(env, ZLV_PARAM_PREDUAL, -1);
      int method = ip(env, ZLV_PARAM_STARTALG);
      st = mipslvlp_solvenodelp(env, state, node, lp->mipdata, nullptr, lp->lpdata->ctype, method, &outcome,
                                &root_its, &root_ticks, &obj, w->x);
      // Lazy rows may bound a root LP that is unbounded without them.
      if (st == 0)
        st = miplazy_separate_unbounded(env, state, user, lp, node, lp->mipdata, lp->lpdata->ctype, method, &root_its,
                                    &root_ticks, &obj, w->x);
      w->node_obj = obj;
      zlvparams_set_int(env, ZLV_PARAM_MIPDISPLAY, saved_display);
      if (ip(env, kHiddenDisplay) != quiet_1043) zlvparams_set_int(env, kHiddenDisplay, quiet_1043);
      w->display = saved_display;
      state->stats.lp_iterations += root_its;
      state->stats.lp_ticks += root_ticks;
      if (st == 0) {
        auto *rs = static_cast<MipRunStats *>(state->runstats);
        st = mipstat_root_solve(env, rs, state->stats.lp_iterations, 0, obj);
        mipstat_set_root_time(rs, 0, zeit_elapsed(env, solve_timer), zeit_ticks_elapsed(env, solve_timer));
      }
    }
  }
  if (st != 9034 && st != -9034 && zeit_timer_is_valid(&root_timer) && zeit_timer_is_running(&root_timer))
    zeit_print_elapsed(env, env_results_channel(env), "Root relaxation solution time = ", &root_timer, -1, nullptr);
  // An incumbent found before the root LP (start-of-solve points, MIP
  // starts, the before-LP stages, or carried from the problem) is new to
  // this search's node log: the log announces it once, with its '*' line
  // and its incumbent file, numbered from the log's own base. One that the
  // log of an earlier pass (before a repeated presolve) showed is not new.
  if (st == 0 && first_pass && w != nullptr && store_has_solution(state)) {
    const double inc = mipincum_get_sol_objective(state->incumbent);
    const double shown = state->info.inc_shown_best;
    if (state->info.inc_shown == 0 || inc < shown - 1e-9 * (1.0 + std::fabs(shown))) {
      const int s = mipnodelog_node(env, state->nodelog, state, w, lp, nullptr, inc, 1, state->stats.lp_iterations, 1);
      if (s != 0) st = s;
    }
  }
  // A status the before-LP workers left for the set-up replaces its own.
  const int pending = mipheur_link->beforelpheur_take_status(rec.heur);
  if (pending != 0) st = pending;
  return st;
  };
  rec.setup = &setup;
  if (st == 0) {
    int root_ended = 0;
    // Workers beside the root set-up start on the first pass of a fresh
    // search only, not on a resumed pass or one after a restart.
    const int first_pass = !resume && state->info.pass_index == 0 ? 1 : 0;
    if (lp->mipdata != nullptr) mip_freerowstore(env, &lp->mipdata->rowstore);
    st = mipheur_link->beforelpheur_entry(env, user, lp, solve_timer, first_pass,
                                          [](ZLVENV *, void *r) {
                                            auto *args = static_cast<RootSetupRecord *>(r);
                                            mipheur_link->beforelpheur_set_go(args->heur, 1);
                                            return (*static_cast<decltype(setup) *>(args->setup))();
                                          },
                                          &rec, &root_ended);
    // A worker's solution ended the solve and its shared search state is
    // now the problem's: the set-up's node LP, worker context and state
    // are gone, and nothing of the root phase is left to run.
    if (root_ended != 0 && lp->mipdata != nullptr && lp->mipdata->search != state &&
        lp->mipdata->search != nullptr && lp->mipdata->search->taken_over != 0) {
      mipslvlp_setint_raw(env, kHiddenLpCallback, saved_1017);
      mipslvlp_setint_raw(env, ZLV_PARAM_MIPDISPLAY, display);
      return st;
    }
  }
  // The decomposition's root: its master LP iterations and ticks join the
  // search's totals; an infeasible master with an incumbent held proves it.
  if (benders_root) {
    zlvparams_set_int(env, kHiddenLpCallback, saved_1017);
    if (state != nullptr) {
      state->stats.lp_iterations += root_its;
      state->stats.lp_ticks += root_ticks;
      if (st == 103 && store_has_solution(state)) st = 101;
    }
    if (lp->mipdata != nullptr) mip_freeworkerctx(env, &lp->mipdata->worker, lp->lpdata->wcols);
    return st;
  }
  // A resumed pass keeps its root's outcome: the cuts of the pool's slot
  // go into the node LP and the families the caller switched off stay off.
  if (resume) {
    if (node == nullptr) node = lp->presolved;
    if (st == 0 && node == nullptr) st = 1004;
    if (st == 0) {
      // The node LP holds the rows the worker has read from the active
      // list: only those after its read position go in, as at any node.
      MipWorkerContext *wk = lp->mipdata->worker;
      int32_t pos = 0;
      st = mipcpool_mergeslot(env, state->cutpool1, 0, 0, wk != nullptr ? &wk->cut_readpos : &pos, nullptr);
      if (st == 0) st = mipcpool_flushslot(env, node, state->cutpool1, 0);
    }
    if (st == 0) resumed_families_off(env, state);
    if (st == 0) link_store(env, lp, state);
    if (st == 0) st = rebuild_pseudocosts(env, state, lp);
    mipslvlp_setint_raw(env, kHiddenLpCallback, saved_1017);
    mipslvlp_setint_raw(env, ZLV_PARAM_MIPDISPLAY, display);
    return st;
  }
  // Root LP outcome.
  int32_t eval = -1;
  bool lp_incumbent = false;  // the root LP's integral point was installed
  if (st == 0) {
    zlvparams_set_int(env, kHiddenLpCallback, saved_1017);
    const int s = node->solstat;
    // A basis counts when it belongs to an optimal LP solution.
    const bool has_basis = (ouris_has_basis(node) != 0 ||
                            (ouris_is_qcp(node) != 0 && ouris_has_barrier_solution(node) != 0)) &&
                           (s == 1 || s == 5);
    const bool unbounded = s == 2 || s == 4 || s == 21;
    // An unbounded root LP with a basis, in a search that approximates its
    // quadratic rows by cuts, goes to the root node: its cone loop cuts the
    // LP's rays. Without such rows an unbounded root LP ends the search.
    const bool cone_ray = s == 2 && ouris_has_basis(node) != 0 && mipsocp_link->mipsocpoa_active(lp, node);
    if (outcome.code != 0 && outcome.code >= 1000) {
      st = outcome.code;
    } else if (oa_infeasible) {
      // Without a point of the continuous relaxation the problem has none,
      // whatever the linear relaxation says.
      obj = 1e75;
      w->node_obj = obj;
      st = store_has_solution(state) ? 101 : 103;
    } else if (ip(env, kHiddenFixedInt) == 0 && !has_basis && unbounded && !cone_ray) {
      obj = -1e37;
      w->node_obj = obj;
      // Special ordered sets and indicator constraints are not in the
      // relaxation: branching may still bound the problem.
      const LpData *d = lp->lpdata;
      const bool special = (d->sos != nullptr && d->sos->count > 0) || (d->indset != nullptr && d->indset->count > 0);
      if (!special) st = s == 4 ? 119 : 118;
    } else if (ouris_status_is_objlimit(node)) {
      obj = 1e37;
      w->node_obj = obj;
      st = store_has_solution(state) ? 101 : 103;
    } else if (ip(env, kHiddenFixedInt) == 0 && !has_basis && s != 3 && !cone_ray) {
      state->trouble.code = outcome.code;
      state->trouble.detail = outcome.method;
      st = 3019;
    } else if (cone_ray) {
      // The objective at the unbounded LP's basis bounds nothing.
      obj = -1e37;
      w->node_obj = obj;
    }
    if (st < 1000) {
      if (state->tracker != nullptr && obj > -1e37) mipzbest_set_own(state->tracker, obj);
      state->root_obj = state->root_obj_first = obj;
      state->timing.root_iterations = state->stats.lp_iterations;
      state->timing.root_lp_ticks = state->stats.lp_ticks;
      // Projected aggregation data, sized by the root LP's work: off for
      // the search when the root LP keeps no row.
      if (st == 0 && state->cuts.h2214 >= 0 && lp_(env, ZLV_PARAM_CUTPASS) >= 0) {
        mipsep_link->mipcsprocg_setup(env, lp, state);
        if (mipsep_link->mipcsprocg_data(state) == nullptr) state->cuts.h2214 = -1;
      }
      if (st == 0) {
        const double c = mipbb_cutoff_locked(env, state);
        st = mipbb_evalnodelp(env, state, node, w, nullptr, 1, c, lp->lpdata->ctype, lp->lpdata->sos, nullptr,
                              &eval);
        state->root_ninf = w->node_ninf;
        state->root_suminf = w->node_suminf;
        if (st == 0 && (eval == kEvalInfeasible || eval == kEvalCutoff)) {
          // A closed root leaves no bound below the incumbent.
          obj = 1e75;
          w->node_obj = obj;
          if (state->tracker != nullptr) mipzbest_set_own(state->tracker, 1e75);
          st = store_has_solution(state) ? 101 : 103;
        }
        // Reduced-cost fixing on the root LP before any cut: its thresholds
        // go into the root bound store, and a cutoff known already (a start,
        // a heuristic before the LP, the user cutoff) tightens the global
        // bounds. The cut rounds record their own LPs later.
        if (st == 0 && zlvparams_int_or(env, 2091, 1) >= 1 && zlvparams_int_or(env, 2112, 1) != 0)
          st = miprcfix_root(env, lp, node, state, w, 0, 0);
        if (st == 0 && eval == kEvalNoSolution) {
          state->root_ninf = state->nint + state->nbin + (lp->lpdata->sos != nullptr ? lp->lpdata->sos->count : 0);
          state->root_suminf = 0.5 * state->root_ninf;
        }
        // Gap references of the estimate keys: the cutoff's distance from
        // the root objective per unit of the root's infeasibility, and the
        // cutoff as the reference value; without a cutoff a quarter of the
        // objective stands for that distance.
        if (st == 0 && state->root_ninf > 0 && state->root_suminf > 0) {
          if (c < 1e74) {
            state->gapref_sum = std::fabs(c - obj) / state->root_suminf;
            state->gapref_count = std::fabs(c - obj) / state->root_ninf;
            state->reference_value = c;
          } else {
            state->gapref_sum = 0.25 * std::fabs(obj) / state->root_suminf;
            state->reference_value = obj + 0.25 * std::fabs(obj);
          }
          state->gapref_value = state->reference_value;
          state->estimate_weight = state->gapref_sum;
        }
        // With a candidate callback, lazy constraints, a legacy incumbent
        // callback or quadratic rows approximated by cuts the integral root
        // stays open: root processing offers it through the lazy check, the
        // quadratic rows, the incumbent callback and the acceptance check,
        // which handle a rejection.
        const GenericCallback *g = callback_problem_generic(lp);
        const bool ask_candidate = (g->func != nullptr && (g->mask & 0x20) != 0) ||
                                   mipcpool_liverows(miplazy_lazy_list(state)) > 0 ||
                                   mipbbusr_lazycb_installed(env) || mipbbusr_incumbentcb_installed(env) ||
                                   miplazy_count(user) > 0 || mipsocp_link->mipsocpoa_active(lp, node);
        if (st == 0 && eval == kEvalIntegral && !ask_candidate) {
          st = store_incumbent(env, lp, state, obj, w->x, node->lpdata->cols);
          if (st == 0) lp_incumbent = true;
          // The root is solved unless the store keeps searching beyond its
          // incumbent (hidden 2114 above 1, or 2112 off, as a pool that
          // collects solutions has them), or the relaxation is quadratic or
          // carries linearised products, which root processing handles.
          const bool solved = ip(env, 2114) <= 1 && zlvparams_int_or(env, 2112, 1) != 0 && !ouris_is_qcp(node) &&
                              !mipqload_has_data(node);
          if (st == 0 && solved) {
            state->stats.open_nodes = 0;
            if (state->tracker != nullptr) mipzbest_set_own(state->tracker, obj);
            st = 101;
          }
        }
      }
    }
  }
  // The incumbent store learns its search: a new incumbent then prunes the
  // node store, keys the estimate rules again and, with hidden 2112 set,
  // tightens the root bounds of its owner, the working problem.
  if (st == 0) link_store(env, lp, state);
  // Multi-commodity networks, with the root LP's duals; an empty list
  // switches their cuts off for this search.
  if (st == 0) st = mipsep_link->mipcsmcf_root_detect(env, lp, node, state);
  // Root node line: for the first pass, a solved root or a closed one. A
  // pass after a restart leaves its open root to the node log's own lines.
  const bool root_line = state != nullptr && (state->info.pass_index == 0 || st == 101 || st == 103);
  if (w != nullptr && root_line && (st == 0 || st == 101 || st == 103 || st == 118 || st == 119) && st < 1000) {
    double bound = state->info.global_lower_bound;
    if (state->tracker != nullptr) bound = std::max(bound, mipzbest_get_bound(state->tracker));
    if (lp_incumbent) {
      // The root LP's own solution is new to the node log: its root line
      // goes through the log, which marks it and writes the incumbent file.
      const double inc = store_has_solution(state) ? state->incumbent->record->solution.objective : obj;
      const int s = mipnodelog_node_ext(env, state->nodelog, state, lp, w, nullptr, obj, bound, inc, 'N', 0, 1,
                                        nullptr, st == 0 ? 1 : 0, state->stats.lp_iterations, 0, 1, 0, 0);
      if (s != 0) st = s;
    } else if (st != 118 && st != 119) {
      // The root line goes through the node log, which prints the table's
      // header when due and shows the bound and incumbent it tracks.
      const bool has = store_has_solution(state);
      const double inc = has ? state->incumbent->record->solution.objective : 1e75;
      // The count shown, at the worker's second tolerance when it asks for
      // the recount.
      int32_t iinf = st == 0 ? state->root_ninf : 0;
      if (st == 0 && w->recount_infeas != 0 && iinf >= 0 && node != nullptr) {
        MipRunContext run;
        mipbbusr_fillctx(&run, env, user, lp, state, node, lp->mipdata, 0);
        const IndicatorSet *ind = node->lpdata->indset != nullptr && node->lpdata->indset->count > 0
                                      ? node->lpdata->indset
                                      : nullptr;
        mipbb_count_intinfeas(env, node, &run, lp->lpdata->ctype, lp->lpdata->sos, ind, w->int_tol2, 0, &iinf);
        mipbb_endrunctx(env, &run);
      }
      const int s = mipnodelog_node_ext(env, state->nodelog, state, lp, w, nullptr, st == 103 ? 1e75 : obj,
                                        st == 103 ? 1e75 : bound, inc, 'N', st == 103 ? 1 : 0, has ? 1 : 0, nullptr,
                                        st == 0 ? 1 : 0, state->stats.lp_iterations, iinf, 0, 0, 0);
      if (s != 0 && st == 0) st = s;
    }
  }
  if (st >= 1000 || st < 0 || st == 103 || st == 118 || st == 119) {
    if (state != nullptr) state->stats.open_nodes = 0;
  }
  if (st == 0) st = rebuild_pseudocosts(env, state, lp);
  // The starts that processing kept for repair. Processing never sets
  // their flag, so their count alone says that there are some.
  if (st == 0 && state->delayed_count > 0 && state->delayed_starts != nullptr) {
    MipRunContext run;
    mipbbusr_fillctx(&run, env, user, lp, state, node, lp->mipdata, 0);
    const HeurScheduleArgs sa{env, state, lp, nullptr, node, lp->mipdata, &run, state->root, 0, kRootOpenAddend, 0};
    int found = 0;
    double hobj = 1e75;
    st = mipheur_link->mipheur6_repair(&sa, &found, &hobj);
    mipbb_endrunctx(env, &run);
    if (display != 0)
      mipnodelog_printf(env, state->nodelog,
                        found ? "Delayed MIP starts produced solution.\n" : "Delayed MIP starts found nothing.\n");
  }
  if (state != nullptr && state->root != nullptr) {
    if (st == 0) {
      // The open root carries the LP bound into the tree search.
      state->root->bound = obj;
      state->root->lpobj = obj;
      state->root->ninf = state->root_ninf;
      // No estimate is known for the root.
      state->root->estimate = 1e37;
    } else {
      mipnode_free(env, &state->root);
    }
  }
  mipslvlp_setint_raw(env, kHiddenLpCallback, saved_1017);
  mipslvlp_setint_raw(env, ZLV_PARAM_MIPDISPLAY, display);
  return st;
}

// ---- Driver -----------------------------------------------------------------------

namespace {
int prepare_presolved(ZLVENV *env, ZLVLP *lp, ZLVLP *p);

// A search on a problem presolved from the user's answers to the user's
// generic callback (its points and rows pass through the presolve state).
void share_generic_callback(ZLVLP *user, ZLVLP *working) {
  if (user == nullptr || working == nullptr || user == working) return;
  GenericCallback *u = callback_problem_generic(user);
  const GenericCallback *w = callback_problem_generic(working);
  if (u != nullptr && u->func != nullptr && (w == nullptr || w->func == nullptr)) working->active_callback = u;
}

// The simplex settings the search's LPs run with. 1017 puts the LP
// engines into their search mode: an objective limit ends a node LP with
// status 12, and an optimal end keeps the factor and skips the quality
// re-check (3, taken when hidden 2140 is -1, also lets a dual step stop at
// the limit without its pivot); numerical emphasis keeps every check. The
// caller's values come back when the run's parameter snapshot is restored.
void mipopt_search_lp_mode(ZLVENV *env, const ZLVLP *working) {
  if (ip(env, 1120) == 0) zlvparams_set_int(env, 1120, -1);
  if (ouris_is_qp(working) || ouris_is_qcp(working) || ip(env, ZLV_PARAM_PREIND) == 0) zlvparams_set_int(env, 2038, 0);
  zlvparams_set_long(env, 1004, 0);
  zlvparams_set_int(env, 1041, 0);
  const int32_t mode = ip(env, ZLV_PARAM_NUMERICALEMPHASIS) != 0 ? 0 : ip(env, 2140) == -1 ? 3 : 2;
  zlvparams_set_int(env, kHiddenLpCallback, mode);
}
}  // namespace

bool mipopt_qconstr_canonical(const QConstr *c) {
  if (c == nullptr || c->lincnt != 0 || c->sense != 'L' || c->rhs != 0.0) return false;
  int64_t heads = 0;
  for (int64_t k = 0; k < c->quadcnt; ++k) {
    if (c->quadrow[k] != c->quadcol[k]) return false;
    const double v = c->quadval[k];
    if (v == -1.0) ++heads;
    else if (v != 1.0) return false;
  }
  return heads == 1;
}

int mipopt_check_canonical(ZLVENV *env, const ZLVLP *lp) {
  if (!ouris_is_qcp(lp) || lp->qcdata == nullptr) return 0;
  const QConstrBlock *b = lp->qcdata;
  for (int32_t k = 0; k < b->count; ++k) {
    if (mipopt_qconstr_canonical(b->records[k])) continue;
    message_printf(env, env_results_channel(env), "MIQCP constraint not in canonical form.\n");
    return 1031;
  }
  return 0;
}

int mipopt_optimize(ZLVENV *env, ZLVLP *user, ZLVLP **working, TimerRecord *solve_timer, TimerRecord *bc_timer,
                    double polish_time, double polish_dettime, double epint, int32_t shown) {
  ZLVLP *lp = *working;
  share_generic_callback(user, lp);
  // The search relaxes quadratic rows only as cones: -x0^2 + x1^2 + ... <= 0.
  if (const int cs = mipopt_check_canonical(env, lp); cs != 0) return cs;
  // Integer bounds beyond the integer limit.
  const LpData *d = lp->lpdata;
  for (int32_t j = 0; d->ctype != nullptr && j < d->cols; ++j) {
    if (d->ctype[j] != 'I') continue;
    const double s = lp->lpdata->colscale != nullptr && ouris_is_scaled(lp) ? lp->lpdata->colscale[j] : 1.0;
    const double lb = d->lb[j] / s, ub = d->ub[j] / s;
    if (lb > 2.1e9 || ub < -2.1e9) {
      char buf[32];
      message_printf(env, env_error_channel(env), error_format(env, 3018), colname(lp, j, buf),
                     lb > 2.1e9 ? lb : ub, 2100000000);
      return -3018;
    }
  }
  MipDriverSnapshot snap;
  mipopt_driver_snapshot(env, &snap);
  const int64_t h2116_entry = lp_(env, 2116);
  int32_t summary_entry[5];
  for (int k = 0; k < 5; ++k) summary_entry[k] = ip(env, kSummaryEntryParams[k]);
  // MIR cuts off take the linked-row MIR family with them; covers off, or
  // at the root only with the projected-aggregation family automatic, take
  // that family. The run's parameter snapshot puts both back.
  if (ip(env, ZLV_PARAM_MIRCUTS) == -1) zlvparams_set_int(env, 2211, -1);
  if (const int32_t covers = ip(env, ZLV_PARAM_COVERS); covers == -1 || (covers == 1 && ip(env, 2214) == 0))
    zlvparams_set_int(env, 2214, -1);
  // Under strategy -1 the working problem carries no Benders partition.
  // Otherwise a working problem without one gets an empty record under
  // hidden 1508 = 1 (the root work completes it), or the user problem's
  // partition carried onto the presolved problem.
  if (ip(env, ZLV_PARAM_BENDERSSTRATEGY) == -1) {
    load_link_benders_free(env, lp);
  } else if (lp->benders == nullptr) {
    BendersPartition *made = nullptr;
    int bs = 0;
    bool copied = false;
    if (ip(env, 1508) == 1) {
      bs = zlvbenders_link->zlvbenders_new_partition(env, &made);
    } else if (lp != user && user->presolve != nullptr && user->presolve->presolved == lp) {
      bs = zlvbenders_link->zlvbenders_copy_presolved(env, user, &made);
      copied = true;
    }
    if (bs != 0) return bs;
    lp->benders = made;
    // Kept from the copy: a presolve that left no subproblem column (it
    // fixed or removed them all) leaves the plain MIP, which is searched as
    // such; the decomposition would end with "no sub-problems left".
    if (copied && made != nullptr && !zlvbenders_link->zlvbenders_has_subproblem_column(lp))
      load_link_benders_free(env, lp);
  }
  // Model assistance judges the run by the condition of every node basis.
  if (zlvmodelasst_is_active(env)) zlvparams_set_int(env, ZLV_PARAM_MIPKAPPASTATS, 2);
  if (lp_(env, 2116) == 0) {
    int32_t mode = 0;
    zlvparams_set_long(env, 2116,
                       mipopt_node_horizon(par_threads_for(env, 3, &mode), lp->lpdata->rows, lp->lpdata->cols));
  }
  mipopt_search_lp_mode(env, lp);
  MipSearchState *state = lp->mipdata != nullptr ? lp->mipdata->search : nullptr;
  // The log of a search this call takes up again: a stored incumbent is
  // known to it, and a search whose root was processed starts its table's
  // header and interval rule over.
  if (state != nullptr)
    mipnodelog_begin_pass(state->nodelog, lp, state->root_ninf >= 0 ? 1 : 0, state->info.pass_index);
  const int32_t advind_entry = ip(env, ZLV_PARAM_ADVIND);
  // Passes: root phase, root cuts, branch and cut. A restart asked for by
  // the root or the tree, or a represolve after the root, presolves the
  // working problem again within the bounds its search proved and the next
  // pass runs on the result.
  const bool represolve_ok = mipopt_represolve_allowed(env, user, lp);
  int32_t mode = ip(env, ZLV_PARAM_PREIND) != 0 ? ip(env, ZLV_PARAM_REPEATPRESOLVE) : 0;
  // Restarts need a working problem that can be presolved again; a restart
  // presolves it whatever the repeated-presolve setting.
  const bool restarts_ok = h2116_entry >= 0 && represolve_ok && ip(env, ZLV_PARAM_MIPSEARCH) == 2;
  MipPassCarry carry;
  mipopt_carry_start(&carry, lp_(env, 2116));
  // A search an earlier call left goes on from the values its passes
  // carried, under the search mode it was made with. The entry makes the
  // working problem's search state before the driver runs: one whose root
  // was never processed on a first pass holds nothing to take up, unless a
  // Benders decomposition runs it (whose master has the root).
  const bool benders = zlvbenders_link->zlvbenders_is_active(lp) != 0;
  if (state != nullptr && (state->root_ninf >= 0 || state->info.pass_index > 0 || benders)) {
    const int32_t search_mode = ip(env, ZLV_PARAM_MIPSEARCH);
    if (state->info.mipsearch == 0) state->info.mipsearch = search_mode;
    if (state->info.mipsearch == search_mode) {
      mipopt_carry_read(state, &carry, lp_(env, 2116));
      // Past a restart the tree's time counts from here; the cut levels are
      // taken back also from a first pass whose root was processed or that
      // a Benders decomposition runs.
      if (carry.pass_index > 0 && !zeit_timer_is_running(bc_timer)) zeit_timer_start(env, bc_timer);
      const bool pass0 = state->root_ninf >= 0 || benders;
      resume_root_params(env, state, pass0);
    }
    state->info.mipsearch = search_mode;
  }
  if (!restarts_ok || carry.pass_index >= 2) carry.node_horizon = -1;
  // Nodes and iterations of passes before this call; a continued tree
  // counts those it holds itself from the earlier call (own_nodes,
  // own_its) until a new working problem takes over.
  int64_t call_nodes0 = carry.prev_nodes, call_its0 = carry.prev_iterations;
  // A continued search takes up its tree through a resumed pass: its root
  // was processed and its tree, node LP and worker context are kept.
  bool resume_pass = state != nullptr && state->root_ninf >= 0 && resumable(state, lp);
  bool own_tree = resume_pass;
  const int64_t own_nodes = own_tree ? state->stats.nodes : 0;
  const int64_t own_its = own_tree ? state->stats.lp_iterations : 0;
  if (represolve_ok && mode != 0) {
    // An advanced start on the existing tree: the continued search
    // presolves the user problem again within the bounds its tree proved,
    // and a new pass runs on the result (the tree goes on when presolve
    // removes nothing).
    if (resume_pass && advind_entry == 2) {
      mode = 4;
    } else if (mode == -1) {
      const int32_t emphasis = ip(env, ZLV_PARAM_MIPEMPHASIS);
      if (emphasis == 3 || emphasis == 2) mode = emphasis;
    }
  }
  // The represolve-done flag of a continued search is its own.
  int rdone = state != nullptr && mode != 4 ? state->represolve_done : 0;
  zlvparams_set_int(env, ZLV_PARAM_ADVIND, 1);
  lp->solstat = 0;
  int st = 0;
  // The master's search of a decomposition settled the working problem:
  // its cut counts are the decomposition's, and that search printed the
  // cut summary.
  bool benders_road = false;
  {
    bool restarted = false, resume_tree = false;
    // The caller's polishing time limits stay out of the root phase; the
    // root cut loop and the tree run under them (when an incumbent exists
    // they are the active time limits), and a represolve takes them away
    // again.
    bool polish_on = false;
    const auto polish_limits_on = [&](MipSearchState *s) {
      if (polish_on || (polish_time >= 1e75 && polish_dettime >= 1e75)) return;
      if (polish_time < 1e75) zlvparams_set_dbl(env, ZLV_PARAM_POLISHAFTERTIME, polish_time);
      if (polish_dettime < 1e75) zlvparams_set_dbl(env, ZLV_PARAM_POLISHAFTERDETTIME, polish_dettime);
      mipbb_push_polish_limits(env, s);
      polish_on = true;
    };
    const auto polish_limits_off = [&]() {
      if (!polish_on) return;
      zlvparams_set_dbl(env, ZLV_PARAM_POLISHAFTERTIME, 1e75);
      zlvparams_set_dbl(env, ZLV_PARAM_POLISHAFTERDETTIME, 1e75);
      mipbb_restore_time_limits(env);
      polish_on = false;
    };
    int32_t cols_remembered = 0;
    for (;;) {
      lp = *working;
      share_generic_callback(user, lp);
      if (!resume_tree) {
        // A decomposition built on the working problem by an earlier call
        // goes to its master's search.
        if (zlvbenders_link->zlvbenders_is_active(lp) != 0) {
          st = zlvbenders_link->zlvbenders_mipsolve(env, lp, solve_timer);
          benders_road = true;
          if (st == 0) st = lp->solstat;
          break;
        }
        if (resume_pass && state != nullptr && state->root != nullptr) {
          // The held node leaves the statistics' open count while the
          // resumed root phase runs and comes back with the pass.
          if (auto *rs = static_cast<MipRunStats *>(state->runstats)) mipstat_node_done(env, rs, state->root, 6);
        }
        st = mipopt_rootphase(env, user, lp, solve_timer, polish_time, polish_dettime, epint, &carry, resume_pass,
                              shown);
        state = lp->mipdata != nullptr ? lp->mipdata->search : nullptr;
        if (state != nullptr) {
                  mipsoln_set_horizon(env, state, carry.node_horizon);
          if (resume_pass && state->root != nullptr) {
            if (auto *rs = static_cast<MipRunStats *>(state->runstats)) mipstat_node_add(env, rs, state->root, 0);
          }
          state->info.in_progress = 0;
          state->represolve_done = rdone != 0 && !restarted ? 1 : 0;
        }
        if (st != 0) break;
        // The root work of a problem with a Benders partition built its
        // decomposition: the master's search settles the problem.
        if (zlvbenders_link->zlvbenders_get_partition(lp) != 0) {
          st = zlvbenders_link->zlvbenders_mipsolve(env, lp, solve_timer);
          benders_road = true;
          if (st == 0) st = lp->solstat;
          break;
        }
        // A resumed pass with nothing left of its tree ends the search.
        if (resume_pass && state->root == nullptr && mipnode_storecount(state->nodestore) == 0) break;
        // Again with the objective's lattice, which the root phase knows.
        if (rdone != 0 && !resume_pass) mipopt_carry_cutoff(env, user, lp);
        st = mipopt_carry_cliques(env, lp, state, &carry);
        if (st != 0) break;
        MipWorkerContext *w = lp->mipdata != nullptr ? lp->mipdata->worker : nullptr;
        tree_presolve_params(env, lp, w);
        take_progress(state, w);
        take_work_before(state, w, carry.prev_nodes - call_nodes0, carry.prev_iterations - call_its0, own_tree);
        mipopt_tune_worker(env, lp, state, &snap, &carry, restarts_ok);
        polish_limits_on(state);
        // Branch and cut already ran on this search state: its root was cut
        // then, and the tree holds what the cuts gave.
        const bool root_cut = w == nullptr || w->node_numbers[0] == 0;
        if (root_cut) {
          // The represolve test: a first represolve, or one on a problem
          // that shrank below half of the last pass's columns.
          const bool test = mipopt_represolve_test_applies(represolve_ok, mode, rdone, lp->lpdata->cols, cols_remembered);
          const bool ask = test && ip(env, ZLV_PARAM_REPEATPRESOLVE) == -1;
          int wanted = 0;
          // Bound changes left from before the root cut loop do not belong
          // to its node.
          if (w != nullptr) mipbdchg_clear(&w->bc90);
          st = mipparroot_rootcuts(env, user, lp, state, lp->mipdata, nullptr, !(rdone != 0 && mode == 2),
                                   ask ? 1 : 0, &wanted, bc_timer);
          // The tree replays only the stored projected aggregations:
          // without any the family ends with the root.
          if (state != nullptr && (state->cuts.h2214 < 0 ||
                                   mipsep_link->mipcsprocg_count_stored(mipsep_link->mipcsprocg_data(state)) == 0)) {
            mipsoln_release_slot(env, state, MIPSLOT_SEP2214);
            state->cuts.h2214 = -1;
          }
          if (st != 0) break;
          if (test) {
            if (!ask) {
              rdone = 0;
            } else if (wanted != 0 ||
                       mipopt_restart_test(env, lp, state, state->info.pass_index > 1, 0, 0, detmt_env_clock(env))) {
              if (mode == -1) mode = 3;
              rdone = 0;
            }
          }
          cols_remembered = lp->lpdata->cols;
        }
      }
      resume_tree = false;
      resume_pass = false;
      const bool open = state->root != nullptr || mipnode_storecount(state->nodestore) > 0;
      if (rdone != 0 || mode <= 0 || !represolve_ok || !open) {
        rdone = 1;
        state->represolve_done = 1;
        take_progress(state, lp->mipdata->worker);
        take_work_before(state, lp->mipdata->worker, carry.prev_nodes - call_nodes0,
                         carry.prev_iterations - call_its0, own_tree);
        mipopt_advance_seed(env, state, lp->mipdata->worker);
        mipbb_cutcounts_snapshot(state);
        // Also for a tree that goes on after a represolve, which put the
        // caller's presolve settings back.
        tree_presolve_params(env, lp, lp->mipdata->worker);
        // The branch-and-cut time starts with the first tree of the call.
        if (!zeit_timer_is_running(bc_timer)) zeit_timer_start(env, bc_timer);
        polish_limits_on(state);  // also for a tree that goes on after a represolve
        st = mipbb_run(env, user, lp, &state->root);
        carry.max_node_seq = std::max(carry.max_node_seq, state->node_seq);
        if (st != 201) break;
        // Only a restart raises the pass index; a represolve after the root
        // cut loop starts the next pass at the same index.
        ++carry.pass_index;
        restarted = true;
        mode = 3;
        if (shown != 0 && ip(env, ZLV_PARAM_MIPDISPLAY) > 0)
          message_printf(env, env_results_channel(env), "\nPerforming restart %i\n", int(carry.pass_index));
        mipopt_restart_tuning(env, lp, state, &snap, &carry, &mode);
        // The carried nodes now hold those the continued tree had before
        // this call.
        if (own_tree) call_nodes0 += own_nodes;
      } else if (mode == 4) {
        // The advanced start's represolve, once: the search after it counts
        // as a first pass.
        mode = 3;
        const int64_t horizon = restarts_ok ? lp_(env, 2116) : carry.node_horizon;
        const MipPassCarry kept = carry;
        mipopt_carry_start(&carry, horizon);
        carry.bound_at_represolve = kept.bound_at_represolve;
        carry.bound_at_restart = kept.bound_at_restart;
        carry.restart_reason = kept.restart_reason;
        carry.deferred_horizon = kept.deferred_horizon;
        carry.nodelog_total = kept.nodelog_total;
        carry.incfile_total = kept.incfile_total;
        carry.inc_shown = kept.inc_shown;
        carry.inc_shown_best = kept.inc_shown_best;
        carry.counter_first_restart = kept.counter_first_restart;
        carry.max_node_seq = kept.max_node_seq;
        call_nodes0 = call_its0 = 0;
      }
      // Represolve: the next working problem, or the same one with its tree.
      polish_limits_off();
      int outcome = MIPOPT_REPRESOLVE_KEPT;
      const int64_t its_before = carry.prev_iterations;
      st = mipopt_represolve(env, user, working, &carry, &snap, shown, &outcome);
      if (own_tree && carry.prev_iterations != its_before) call_its0 += own_its;
      rdone = 1;
      // A represolve that failed after freeing the working problem may
      // leave none: the run ends with its status.
      if (st != 0 && *working == nullptr) return st;
      if (st != 0) break;
      if (outcome == MIPOPT_REPRESOLVE_DECIDED) {
        // Nothing better than the incumbent is left within the proved bounds.
        const MipSearchState *us = user->mipdata != nullptr ? user->mipdata->search : nullptr;
        st = store_has_solution(us) || store_has_solution(state) ? 101 : 103;
        if (*working == nullptr) {
          MipSearchState *s = user->mipdata->search;
          settle_bound(env, user, s, st);
          s->final_status = st;
          return st;
        }
        break;
      }
      if (outcome == MIPOPT_REPRESOLVE_KEPT) {
        // The tree goes on; after a restart without further restarts.
        if (restarted) {
          mipsoln_set_horizon(env, state, -1);
          carry.node_horizon = -1;
        }
        resume_tree = true;
        continue;
      }
      st = prepare_presolved(env, user, *working);
      if (st != 0) break;
      mipopt_carry_cutoff(env, user, *working);
      lp = *working;
      state = nullptr;
      own_tree = false;
    }
    lp = *working;
    state = lp->mipdata != nullptr ? lp->mipdata->search : nullptr;
  }
  // The pass loop is left: no solve runs on the search state any more.
  if (state != nullptr) state->info.in_progress = 0;
  if (st == 0 && state != nullptr) st = tree_final_status(env, lp, state);
  // The node limit met with the tree emptied (a root that closed at node
  // limit 0): the incumbent is proved optimal, not merely the best found.
  if (st == 105 && state != nullptr && !tree_is_open(state) && store_has_solution(state))
    st = emptied_tree_status(env, state);
  if (state != nullptr && st > 0 && st < 1000) {
    if (polish_time < 1e75 || polish_dettime < 1e75) {
      zlvparams_set_dbl(env, ZLV_PARAM_POLISHAFTERTIME, polish_time);
      zlvparams_set_dbl(env, ZLV_PARAM_POLISHAFTERDETTIME, polish_dettime);
      mipbb_restore_time_limits(env);
    }
    st = polish(env, user, lp, state, st, polish_time, polish_dettime);
  }
  // Applied cuts: the baseline from the second pool, then recounted from
  // the cut rows in the node LP; the summary follows.
  if (state != nullptr && !benders_road) {
    mipbb_cutcounts_snapshot(state);
    const ZLVLP *node = lp->presolved;
    if (node != nullptr && node->lpdata != nullptr && (state->cutpool1 != nullptr || state->cutpool2 != nullptr))
      mipbb_cutcounts_fromlp(lp->presolved, lp->lpdata->rows, state, detmt_env_clock(env));
    const MipWorkerContext *w = lp->mipdata != nullptr ? lp->mipdata->worker : nullptr;
    const int32_t display = w != nullptr ? w->display : ip(env, ZLV_PARAM_MIPDISPLAY);
    if (display != 0 && node != nullptr && node->lpdata != nullptr && st != 9034 && st != -9034)
      print_cut_summary(env, user, lp, state, summary_entry);
    // The cut rows end with the search: the incumbent keeps the entries
    // of the model's rows only.
    if (node != nullptr && state->incumbent != nullptr)
      mipincum_trim_rows(env, state->incumbent, lp->lpdata->rows, INT32_MAX - 1, -1, -1);
  }
  if (state != nullptr) {
    // The run pool's solutions go to the main pool, then the search's own
    // pool is done with; the pool of a search on the user's presolved
    // problem is reset by the entry, which keeps it for a search that
    // goes on.
    int ps = solpool_get_main_pool(user, nullptr) != nullptr ? solpool_merge_run_pool(env, user, 0) : 0;
    const bool presolved_user = lp != user && user->presolve != nullptr && user->presolve->presolved == lp;
    // Populate's limit leaves the pool to the search that goes on (see the
    // exit of the run).
    const bool waiting = st == 128 && solpool_populate_phase(user) != 0;
    if (ps == 0 && !presolved_user) ps = solpool_reset(env, lp, waiting ? 1 : 0);
    if (ps != 0 && (st == 0 || (st >= 101 && st < 1000))) st = ps;
  }
  // Quadratic rows: a tree bound above the incumbent objective means the
  // relaxations were not solved accurately enough, and an optimal status
  // would not hold; the incumbent is only tested with looser tolerances.
  if (state != nullptr && (st == 101 || st == 102) && ouris_is_miqcp(lp) && state->tracker != nullptr) {
    const double b = mipzbest_get_bound(state->tracker);
    if (b < 1e75 && mipbb_incumbent_objective(state) - b + 1e-6 < -1e-10) {
      const MipSearchState *us = user->mipdata != nullptr ? user->mipdata->search : nullptr;
      const bool any = store_has_solution(state) || store_has_solution(us);
      st = any ? 109 : 110;
      if (store_has_solution(state) && ip(env, 2087) == 0 && ip(env, ZLV_PARAM_NUMERICALEMPHASIS) == 0) {
        std::vector<double> x(size_t(std::max(lp->lpdata->cols, 1)), 0.0);
        int feasible = 0;
        int cs = mipincum_read_x(env, state->incumbent, x.data());
        const double eprhs = dp(env, ZLV_PARAM_EPRHS), epint = dp(env, ZLV_PARAM_EPINT);
        zlvparams_set_dbl(env, ZLV_PARAM_EPRHS, eprhs * 10);
        zlvparams_set_dbl(env, ZLV_PARAM_EPINT, epint * 10 + 1e-10);
        if (cs == 0) cs = mip_checkfeasibility(env, lp, 7, lp->lpdata->ctype, 0.0, x.data(), &feasible);
        zlvparams_set_dbl(env, ZLV_PARAM_EPRHS, eprhs);
        zlvparams_set_dbl(env, ZLV_PARAM_EPINT, epint);
        if (cs == 0 && feasible)
          message_printf(env, env_warning_channel(env), "Warning: Solution could be affected by numerical instability.\n");
        if (cs == 1001) st = 1001;
      }
    }
  }
  if (state != nullptr && st != 0) st = mipbb_stop_twin(state, st);
  if (state != nullptr) {
    // The decomposition's master search left the bound it proved.
    if (st > 0 && st < 1000 && !benders_road) {
      const MipSearchState *us = lp != user && user->mipdata != nullptr ? user->mipdata->search : nullptr;
      settle_bound(env, lp, state, st, store_has_solution(us) ? us->incumbent->record->solution.objective : 1e75);
    }
    state->final_status = mipopt_status_is_final(st) ? st : 0;
    // A later call counts its own new incumbents against the solution
    // limit.
    if (state->incumbent != nullptr) mipincum_reset_update_count(state->incumbent);
  }
  if (lp->presolved != nullptr) lp->presolved->search_node = 0;
  if (lp->mipdata != nullptr) mip_freerowstore(env, &lp->mipdata->rowstore);
  // The presolved problem takes back its own registration: one set on it
  // later must not change the user's.
  if (lp != user && lp->active_callback != &lp->own_callback && lp->active_callback == callback_problem_generic(user))
    lp->active_callback = &lp->own_callback;
  return st;
}

// ---- Presolve around the search ----------------------------------------------------

namespace {

// The MIP presolve runs when it is switched on and the problem holds no
// presolve state; a quadratic objective and quadratic constraints are
// presolved with the problem.
bool presolve_wanted(ZLVENV *env, ZLVLP *lp) {
  if (ip(env, ZLV_PARAM_PREIND) == 0 || lp->presolve != nullptr) return false;
  // Callbacks do not keep presolve off: the lazy-constraint restriction
  // has lowered the reductions that could cut off their rows, and their
  // points, bounds and rows go through the presolve state's crush and
  // uncrush.
  return true;
}

// With presolve off the MIP presolve still builds a presolve state, whose
// presolved problem the search takes: mode 1 (the state kept as for a full
// presolve, no reduction running) for a problem with integer-type columns,
// indicator constraints or added working columns; mode 2 (the state built
// and finished without reductions) for a continuous problem with quadratic
// constraints, whose reduced build writes every quadratic row as a cone,
// and for a continuous linear problem with a generic callback. -1 when no
// such presolve runs: a continuous problem with a quadratic objective and
// no quadratic rows is searched as it is.
int32_t presolve_off_mode(ZLVENV *env, ZLVLP *lp) {
  if (ip(env, ZLV_PARAM_PREIND) != 0 || lp->presolve != nullptr) return -1;
  const LpData *d = lp->lpdata;
  bool integers = false;
  for (int32_t j = 0; d->ctype != nullptr && j < d->cols && !integers; ++j) integers = d->ctype[j] != 'C';
  const bool indicators = d->indset != nullptr && d->indset->count > 0;
  const bool qconstraints = ouris_is_qcp(lp) && ouris_has_qconstraints(lp);
  if (integers || indicators || d->wcols > d->cols) return 1;
  if (qconstraints) return 2;
  if (ouris_is_qp(lp)) return -1;
  const GenericCallback *generic = callback_problem_generic(lp);
  return generic != nullptr && generic->func != nullptr ? 2 : -1;
}

// A problem that holds a mixed-integer presolve state with a presolved
// problem from before the run.
bool presolved_mip_given(const ZLVLP *lp) {
  const PresolveState *ps = lp->presolve;
  return ps != nullptr && ps->is_mip && ps->presolved != nullptr && ouris_is_mip(ps->presolved);
}

// A problem whose mixed-integer presolve state from before the run holds no
// presolved problem: presolve solved it.
bool solved_mip_given(const ZLVLP *lp) {
  const PresolveState *ps = lp->presolve;
  return ps != nullptr && ps->is_mip && ps->presolved == nullptr;
}

// A presolve state that the search cannot use: not a mixed-integer
// presolve, or one whose presolved problem lost its integer type. Its
// presolved problem keeps neither the column types nor the cone rows; the
// run presolves the problem again (with presolve off, the problem itself is
// searched unless the presolve-off presolve builds a state).
bool foreign_state(const ZLVLP *lp) {
  const PresolveState *ps = lp->presolve;
  if (ps == nullptr) return false;
  return !ps->is_mip || (ps->presolved != nullptr && !ouris_is_mip(ps->presolved));
}

// A lazy-constraint or an incumbent callback keeps repeated presolve off:
// a second presolve could not see the rows or the rejections they give.
bool repeat_presolve_blocked(ZLVENV *env) {
  void *func = nullptr, *handle = nullptr;
  if (mipuctrl_getlazycb(env, &func, &handle) == 0 && func != nullptr) return true;
  func = nullptr;
  return mipuctrl_getincumbentcb(env, &func, &handle) == 0 && func != nullptr;
}

// Presolves lp: 0 (with *mipstatus set when presolve decided the problem),
// or an error. A decided or failed presolve leaves no state behind.
int presolve_for_search(ZLVENV *env, ZLVLP *lp, ZLVLP *working, int32_t mode, int32_t display,
                        int *mipstatus) {
  // Weight 1: the closing symmetry step of presolve runs.
  double fraction = 1.0;
  int s = preadv_mip_presolve(env, lp, working, mode, &fraction, display);
  const int a = s < 0 ? -s : s;
  if (a == 1117 || a == 1118 || a == 1101 || a == 1123 || a == 1124 || a == 1106) {
    // Verdicts and limits of presolve become the MIP status.
    const int32_t saved = lp->solstat;
    preutil_presolve_outcome_mip(lp, a, detmt_env_clock(env));
    *mipstatus = lp->solstat;
    lp->solstat = saved;
    s = 0;
  }
  // A presolve without row reductions may leave rows but no column: each
  // row is then the constant 0 against its right-hand side, and the
  // problem is settled as one presolve solved (or infeasible).
  ZLVLP *p = s == 0 && *mipstatus <= 0 && lp->presolve != nullptr ? lp->presolve->presolved : nullptr;
  if (p != nullptr && p->lpdata->cols == 0) {
    const LpData *d = p->lpdata;
    const double tol = dp(env, ZLV_PARAM_EPRHS);
    bool feasible = true;
    for (int32_t i = 0; i < d->rows && feasible; ++i) {
      double lo = d->rhs[i], hi = d->rhs[i];
      if (d->sense[i] == 'L') lo = -1e75;
      else if (d->sense[i] == 'G') hi = 1e75;
      else if (d->sense[i] == 'R' && d->rngval != nullptr) {
        lo = std::min(d->rhs[i], d->rhs[i] + d->rngval[i]);
        hi = std::max(d->rhs[i], d->rhs[i] + d->rngval[i]);
      }
      feasible = lo <= tol && hi >= -tol;
    }
    if (feasible) load_freeprob(env, &lp->presolve->presolved);
    else *mipstatus = 103;
  }
  if (s != 0 || *mipstatus > 0) preadv_freepresolve(env, lp);
  return s;
}

// The linearised working copy of lp, presolved itself (the problem's
// reformulation records map its points back to lp's columns): 0 or an
// error, with *copy the copy (to be freed by the caller) and *mipstatus set
// when presolve decided the problem.
int presolve_working_copy(ZLVENV *env, ZLVLP *lp, int32_t display, bool qlin, ZLVLP **copy, int *mipstatus) {
  *copy = nullptr;
  ZLVLP *w = nullptr;
  // The product linearisation keeps the problem's columns first: its
  // points need no mapping back.
  int s = qlin ? mipqprod_linearise(env, lp, &w) : preutil_prepare_working(env, lp, &w, 0, nullptr);
  if (s == 1117 || s == -1117) {
    // The linearisation proved the problem infeasible: a verdict, as
    // presolve's are.
    *mipstatus = 103;
    return 0;
  }
  // Both preparations give a copy of their own on success.
  if (s == 0 && (w == nullptr || w == lp)) s = 1004;
  // Product columns that branching keeps equal to their products are
  // listed by column in the copy's record, which presolve would not carry
  // over: such a copy is searched as built.
  if (s == 0 && !mipqload_has_data(w)) {
    // With presolve off only quadratic rows still need their cone form.
    const int32_t off_mode = presolve_off_mode(env, w);
    if (ip(env, ZLV_PARAM_PREIND) != 0 || off_mode >= 0)
      s = presolve_for_search(env, w, nullptr, off_mode >= 0 ? off_mode : 0, display, mipstatus);
  }
  if (s != 0 && w != nullptr && w != lp) {
    preutil_free_attachments(env, w);
    load_freeprob(env, &w);
  }
  if (s != 0) {
    preutil_free_attachments(env, lp);
    return s;
  }
  *copy = w;
  return 0;
}

// The presolve of the search: lp's working copy (linearised when qlin)
// presolved when the problem needs one or qlin, else lp itself with
// mode off_mode (0 when negative). *copied says which; *copy and
// *mipstatus as presolve_working_copy and presolve_for_search give them.
int search_presolve(ZLVENV *env, ZLVLP *lp, bool qlin, int32_t off_mode, int32_t display, ZLVLP **copy,
                    bool *copied, int *mipstatus) {
  *copy = nullptr;
  *mipstatus = 0;
  *copied = needs_working_copy(lp) || qlin;
  if (*copied) return presolve_working_copy(env, lp, display, qlin, copy, mipstatus);
  return presolve_for_search(env, lp, nullptr, off_mode >= 0 ? off_mode : 0, display, mipstatus);
}

// Whether the classifier chooses if lp's objective products stay
// linearised: presolve runs, lp has a quadratic objective, the choice is
// automatic and not fixed by the global target. A nonconvex quadratic row
// leaves no choice: only its linearisation is convex.
bool qlin_consulted(ZLVENV *env, ZLVLP *lp) {
  return presolve_wanted(env, lp) && ouris_is_qp(lp) && lp->qpdata != nullptr && lp->qpdata->q != nullptr &&
         ip(env, ZLV_PARAM_QTOLININD) == -1 && ip(env, ZLV_PARAM_OPTIMALITYTARGET) != 3 &&
         !mipqprod_nonconvex_rows(env, lp);
}

// Frees a presolve state and reformulation records set aside from lp,
// leaving lp's own in place.
void free_set_aside(ZLVENV *env, ZLVLP *lp, PresolveState *state, ReformulationRecord *head,
                    ReformulationRecord *tail) {
  PresolveState *const own = lp->presolve;
  ReformulationRecord *const own_head = lp->attach_head, *const own_tail = lp->attach_tail;
  lp->presolve = state;
  lp->attach_head = head;
  lp->attach_tail = tail;
  if (lp->presolve != nullptr) preadv_freepresolve(env, lp);
  preutil_free_attachments(env, lp);
  lp->presolve = own;
  lp->attach_head = own_head;
  lp->attach_tail = own_tail;
}

// The presolve of the search with the automatic linearisation choice:
// when consulted, the classifier compares lp with its presolved,
// linearised form; a yes sets ZLV_PARAM_QTOLININD to 1, a no sets it to 0
// and presolves again without the linearisation, falling back on the
// linearised presolve (and 1) when that fails. The run restores the
// parameter. qlin is the first presolve's linearisation of a working copy
// (copy_allowed: one may be made); outputs as search_presolve's.
int mipopt_qlin_classify(ZLVENV *env, ZLVLP *lp, bool consult, bool qlin, bool copy_allowed, int32_t off_mode,
                         int32_t display, ZLVLP **copy, bool *copied, int *mipstatus) {
  int st = search_presolve(env, lp, qlin, off_mode, display, copy, copied, mipstatus);
  if (st != 0 || !consult || *mipstatus > 0) return st;
  const PresolveState *ps = *copied ? (*copy != nullptr ? (*copy)->presolve : nullptr) : lp->presolve;
  if (ps == nullptr || ps->presolved == nullptr) return 0;
  int32_t decision = 1;
  st = mipqload_link->clfmiqplin_predict(env, lp, ps->presolved, &decision);
  if (st != 0) return st;
  ZLVCHNL *const results = ip(env, ZLV_PARAM_MIPDISPLAY) > 1 ? env_results_channel(env) : nullptr;
  if (decision != 0) {
    if (results != nullptr) message_printf(env, results, "Classifier predicts products in MIQP should be linearized.\n");
    zlvparams_set_int(env, ZLV_PARAM_QTOLININD, 1);
    return 0;
  }
  if (results != nullptr)
    message_printf(env, results, "Classifier predicts products in MIQP should not be linearized.\nRepresolve...\n\n");
  // The linearised presolve is set aside (the copy, or lp's state) with
  // lp's reformulation records, and the second presolve reports no errors.
  ZLVLP *old_copy = *copy;
  const bool old_copied = *copied;
  PresolveState *const old_state = old_copied ? nullptr : lp->presolve;
  if (!old_copied) lp->presolve = nullptr;
  ReformulationRecord *const old_head = lp->attach_head, *const old_tail = lp->attach_tail;
  lp->attach_head = lp->attach_tail = nullptr;
  ZLVCHNL *const errors = envcore(env)->chnl_error;
  envcore(env)->chnl_error = nullptr;
  zlvparams_set_int(env, ZLV_PARAM_QTOLININD, 0);
  ZLVLP *new_copy = nullptr;
  bool new_copied = false;
  int decided = 0;
  const bool relin = copy_allowed && mipqprod_linearisable(env, lp);
  st = search_presolve(env, lp, relin, off_mode, display, &new_copy, &new_copied, &decided);
  envcore(env)->chnl_error = errors;
  if (st != 0) {
    if (results != nullptr)
      message_printf(env, results, "Represolve failed with error code %i fallback on linearizing products.\n\n",
                     st < 0 ? -st : st);
    if (new_copy != nullptr) {
      preutil_free_attachments(env, new_copy);
      load_freeprob(env, &new_copy);
    }
    preadv_freepresolve(env, lp);
    preutil_free_attachments(env, lp);
    lp->presolve = old_state;
    lp->attach_head = old_head;
    lp->attach_tail = old_tail;
    zlvparams_set_int(env, ZLV_PARAM_QTOLININD, 1);
    return 0;
  }
  if (old_copy != nullptr) {
    preutil_free_attachments(env, old_copy);
    load_freeprob(env, &old_copy);
  }
  free_set_aside(env, lp, old_state, old_head, old_tail);
  *copy = new_copy;
  *copied = new_copied;
  *mipstatus = decided;
  return 0;
}

// to takes from's counters, its root record and the better of its lower
// bound and its tracker's.
void take_search_counters(ZLVENV *env, MipSearchState *to, const MipSearchState *from) {
  to->stats = from->stats;
  to->info = from->info;
  double b = from->info.global_lower_bound;
  if (from->tracker != nullptr) b = std::max(b, mipzbest_get_bound(from->tracker));
  to->info.global_lower_bound = b;
  if (to->tracker != nullptr) mipzbest_set_own(to->tracker, b);
  to->root_pending = from->root_pending;
  to->root_obj = from->root_obj;
  to->root_obj_first = from->root_obj_first;
  to->stats.open_nodes = mipbb_nodesleft(from, from->stats.open_nodes);
  // The condition statistics of the node bases, which the quality query
  // reads on the problem.
  if (to->kappa != nullptr && from->kappa != nullptr) mipkappa_stats_assign(env, to->kappa, from->kappa);
}

// The best solution of the search on the working copy w (or on its
// presolved problem p; w itself when presolve removed everything) goes to
// lp: postsolved onto w when presolved, its
// columns mapped to lp's by the reformulation records, offered to lp's
// store; lp's search takes the counters and the bound.
int finish_working_copy(ZLVENV *env, ZLVLP *lp, ZLVLP *w, ZLVLP *p) {
  int s = 0;
  if (w->presolve != nullptr) {
    s = unpreslv_postsolve(env, w, UNPRESLV_MIP);
    if (s == 1217) s = 0;
  }
  MipSearchState *ws = w->mipdata != nullptr ? w->mipdata->search : nullptr;
  MipSearchState *to = lp->mipdata != nullptr ? lp->mipdata->search : nullptr;
  if (s == 0 && ws != nullptr && to != nullptr && store_has_solution(ws) && to->incumbent != nullptr) {
    const int32_t wn = w->lpdata->cols, n = lp->lpdata->cols;
    std::vector<double> x(size_t(wn > n ? wn : n), 0.0);
    s = mipincum_read_x(env, ws->incumbent, x.data());
    if (s == 0) s = preadv_run_uncrush_slots(env, lp, x.data());
    if (s == 0) {
      const double obj = (lp->lpdata->objsen < 0 ? -1.0 : 1.0) * preutil_objective_value(lp, x.data(), detmt_env_clock(env));
      MipSolution *cand = nullptr;
      s = mipincum_solution_build(env, nullptr, 0, 0, 0, n, obj, x.data(), n, x.data(), 0, &cand);
      if (s == 0) {
        mipincum_solution_setinfo(cand, 0, 0, 0, 0, int64_t(detmt_env_clock(env)->count));
        int accepted = 0;
        s = mipincum_offer_solution(to->incumbent, env, lp, nullptr, cand, 1, 0, &accepted);
        mipincum_solution_free(env, &cand);
      }
    }
  }
  MipSearchState *from = p->mipdata != nullptr ? p->mipdata->search : nullptr;
  if (from != nullptr && to != nullptr) take_search_counters(env, to, from);
  return s;
}

// The presolved problem gets its MIP data, and the crushing caches are
// completed before threads share it.
int prepare_presolved(ZLVENV *env, ZLVLP *lp, ZLVLP *p) {
  // Type-1 sets of binaries become packing rows before the search data
  // are made (rows added free a search). A search that exists already has
  // its rows: a represolve converts the sets before it hands its search
  // on, and a search kept from an earlier run was made after them.
  const bool fresh = p->mipdata == nullptr || p->mipdata->search == nullptr;
  int s = fresh ? preadv_binary_sos1_rows(env, lp, p, nullptr) : 0;
  if (s == 0 && p->mipdata == nullptr) s = mip_resetmipdata(env, p);
  if (s == 0) s = preadv_prepare_caches(env, lp);
  load_prepare_for_change(env, p);
  if (s == 0 && p->mipdata->search == nullptr) s = mipsoln_setupsearch(env, p, 0, 1, nullptr);
  if (s == 0) mipstart_carry_delayed(env, lp, p);
  // The problem's incumbent (from its MIP starts) goes to the presolved
  // search when its crushed point is feasible there; presolve may have cut
  // off a solution that is not optimal. A crushed point of another value
  // is not the incumbent (a represolve took relations that only better
  // points keep): the incumbent's value goes over as the cutoff instead.
  const MipSearchState *us = lp->mipdata != nullptr ? lp->mipdata->search : nullptr;
  MipSearchState *ps = s == 0 ? p->mipdata->search : nullptr;
  if (ps != nullptr && ps->incumbent != nullptr && us != nullptr && store_has_solution(us)) {
    const MipSolution &sol = us->incumbent->record->solution;
    const int32_t n = lp->lpdata->cols, pn = p->lpdata->cols;
    if (sol.x != nullptr && sol.x_len >= n) {
      std::vector<double> px(size_t(pn > 0 ? pn : 1), 0.0);
      int feasible = 0;
      // The crush takes quadratic rows, so the check reads them too.
      int c = preadv_crushx_search(env, lp, sol.x, px.data());
      if (c == 0) c = mip_checkfeasibility(env, p, 3, p->lpdata->ctype, 0.0, px.data(), &feasible);
      if (c == 0 && feasible) {
        const double obj = (p->lpdata->objsen < 0 ? -1.0 : 1.0) *
                           preutil_objective_value(p, px.data(), detmt_env_clock(env));
        if (obj <= sol.objective + 1e-9 * (1.0 + std::fabs(sol.objective)))
          c = mipincum_offer_point(ps->incumbent, env, p, px.data(), pn, obj, 0);
      }
      if (c == 1001) s = 1001;
    }
  }
  // The solutions the problem's run pool took from the main pool go on to
  // the presolved search's pool, so that its gap and the populate limit
  // count them; they come back through the presolve state at the end.
  if (s == 0) s = solpool_seed_presolved_pool(env, lp, p);
  return s;
}

// The status of a problem whose point, completed by presolve from its
// records, the completion refused (1117, cleared: a lazy constraint, the
// cutoff, the candidate or the incumbent callback): 101 when an incumbent
// of its own still stands, else 103. 0 for any other status.
int rejected_presolved_point(ZLVLP *lp, int *st) {
  if (*st != 1117) return 0;
  *st = 0;
  return lp->mipdata != nullptr && store_has_solution(lp->mipdata->search) ? 101 : 103;
}

// After the search on the presolved problem p: the completion carries its
// best solution onto lp, copies its statistics and invokes the end
// callback; lp's search state then takes the whole counter blocks, the
// open nodes and the better bound of p's, which the queries on lp read.
int finish_presolved(ZLVENV *env, ZLVLP *lp, ZLVLP *p) {
  const int s = mipopt_link->mippreso_finish_presolved_mip(env, lp);
  MipSearchState *from = p->mipdata != nullptr ? p->mipdata->search : nullptr;
  MipSearchState *to = lp->mipdata != nullptr ? lp->mipdata->search : nullptr;
  if (from != nullptr && to != nullptr) take_search_counters(env, to, from);
  return s;
}

}  // namespace

// ---- Entry ------------------------------------------------------------------------

int mipopt_run(ZLVENV *env, ZLVLP *lp, TimerRecord *caller_timer, TimerRecord *out_timer) {
  if (env == nullptr) return 1002;
  TimerRecord solve, summary, bc;
  zeit_timer_start(env, &solve);
  if (caller_timer != nullptr && zeit_timer_is_valid(caller_timer)) zeit_elapsed_since(env, &solve, caller_timer);
  zeit_timer_start(env, &summary);
  zeit_timer_clear(&bc);
  ParamSnapshot params(env);
  // The run starts from the initial random seed; the caller's state is
  // put back at the end.
  const uint64_t saved_random = env->rand_state, saved_seed = env->rand_seed;
  env->rand_state = env->rand_seed;
  MipQuietDisplay quiet;
  mipopt_quietdisplay(env, &quiet);
  // The kept LP displays end with the run on every way out.
  AtScopeEnd release_displays{[&] {
    if (quiet.kept) env->mip_display_kept = 0;
  }};
  int st = 0;
  double *saved_lb = nullptr, *saved_ub = nullptr, *clamped_lb = nullptr, *clamped_ub = nullptr;
  const double epint_entry = dp(env, ZLV_PARAM_EPINT);
  const double polish_time = dp(env, ZLV_PARAM_POLISHAFTERTIME);
  const double polish_dettime = dp(env, ZLV_PARAM_POLISHAFTERDETTIME);
  int mipstatus = -1;
  bool had_search = false;
  SolutionPool *main_pool = nullptr;
  int32_t pool_change_level = 0;
  int pool_refreshed = 0;
  // The main pool and filter set were there before this run: the pool takes
  // this run's pool parameters in the set-up.
  bool pool_existed = false;
  MipPresoLazySave lazy{0, 0, 0};
  ZLVLP *wcopy = nullptr;  // linearised working copy the search ran on
  // The generic callback's user problem while the search runs on the copy.
  ZLVLP *const saved_cb_problem = env->cb_context.problem;
  bool presolved_here = false;  // the run made the problem's presolve state
  bool given_state = false;     // a presolve state from before the run is searched
  bool presolved_search = false;  // the search on the presolved problem began
  int order_generated = 0;        // the run generated the problem's priority order
  if (!ouris_is_problem(lp)) {
    st = 1009;
    goto done;
  }
  if (ip(env, ZLV_PARAM_BENDERSSTRATEGY) == 0) zlvparams_set_int(env, ZLV_PARAM_BENDERSSTRATEGY, -1);
  // Search strategy: legacy control callbacks ask for the traditional
  // search, and refuse the dynamic one.
  if (ip(env, ZLV_PARAM_MIPSEARCH) == 0) {
    if (callback_any_legacy_set(env) && ip(env, 2121) == 0) {
      message_printf(env, env_warning_channel(env), "Warning: Control callbacks may disable some MIP features.\n");
      zlvparams_set_int(env, ZLV_PARAM_MIPSEARCH, 1);
    } else {
      zlvparams_set_int(env, ZLV_PARAM_MIPSEARCH, 2);
    }
  } else if (ip(env, ZLV_PARAM_MIPSEARCH) == 2 && callback_any_legacy_set(env)) {
    st = 1805;
    goto done;
  }
  // Presolve is restricted for constraints it cannot see; both settings
  // come back on every way out.
  mipopt_link->mippreso_lazyrestrict_save(env, lp, &lazy);
  st = cache_sync_lp(env, lp);
  if (st != 0) goto done;
  load_prepare_for_change(env, lp);
  if (ip(env, ZLV_PARAM_PREIND) != 0 && ip(env, ZLV_PARAM_REPEATPRESOLVE) != 0 && repeat_presolve_blocked(env)) {
    zlvparams_set_int(env, ZLV_PARAM_REPEATPRESOLVE, 0);
    message_printf(env, env_log_channel(env),
                   "         Disabling repeat represolve because of lazy constraint/incumbent callback.\n");
  }
  if (dp(env, ZLV_PARAM_POLISHAFTERTIME) < 1e75) zlvparams_set_dbl(env, ZLV_PARAM_POLISHAFTERTIME, 1e75);
  if (dp(env, ZLV_PARAM_POLISHAFTERDETTIME) < 1e75) zlvparams_set_dbl(env, ZLV_PARAM_POLISHAFTERDETTIME, 1e75);
  if (ip(env, ZLV_PARAM_CLOCKTYPE) == 0) zlvparams_set_int(env, ZLV_PARAM_CLOCKTYPE, zeit_uses_cpu_clock(env) ? 1 : 2);
  {
    const int32_t target = ip(env, ZLV_PARAM_OPTIMALITYTARGET);
    ZLVCHNL *wch = env_warning_channel(env);
    if (target == 2) {
      message_printf(env, wch,
                     "Warning: Value ZLV_OPTIMALITYTARGET_FIRSTORDER for ZLVPARAM_OptimalityTarget is only "
                     "available for continuous QP.\n");
      st = 1017;
      goto done;
    }
    if (target == 3 && ouris_is_qp(lp) && !ouris_is_qcp(lp) && !ouris_is_mip(lp)) {
      // A continuous QP is searched for its global optimum as an MIQP.
      message_printf(env, wch, "Warning: global optimality target changes problem type to MIQP.\n");
      st = mipuchg_chgprobtype(env, lp, 7, nullptr);
      if (st != 0) goto done;
    } else if (target == 3 && (!ouris_is_qp(lp) || ouris_is_qcp(lp))) {
      message_printf(env, wch,
                     "Warning: Value ZLV_OPTIMALITYTARGET_OPTIMALGLOBAL for ZLVPARAM_OptimalityTarget is only "
                     "available for QP and MIQP.\n");
    }
  }
  if (!ouris_is_mip(lp) && lp->lpdata->ctype == nullptr) {
    st = 3003;
    goto done;
  }
  {
    // The main solution pool: without the advanced start (and outside
    // populate) the solutions of earlier runs go; pending model changes
    // discard them too and refresh the pool's column types.
    PoolFilterSet *filters = solpool_get_filters(lp, nullptr);
    const bool populating = solpool_populate_phase(lp) == 2;
    auto discard = [&] {
      SolutionPool *m = solpool_get_main_pool(lp, nullptr);
      solpool_clear(env, m, filters, 0);
      solpool_reset_counters(m);
      solpool_filters_reset_history(filters);
    };
    if (ip(env, ZLV_PARAM_ADVIND) == 0 && !populating) discard();
    pool_change_level = solpool_change_level(lp);
    if (pool_change_level != 0) {
      discard();
      st = solpool_refresh_ctypes(env, lp, &pool_refreshed);
      if (st != 0) goto done;
      if (pool_refreshed != 0) solpool_note_problem_change(env, lp, 0);
    }
    pool_existed = solpool_get_main_pool(lp, nullptr) != nullptr && filters != nullptr;
    st = solpool_ensure(&main_pool, env, lp, 1);
    if (st != 0) goto done;
    filters = solpool_get_filters(lp, nullptr);
    if (main_pool != nullptr) {
      if (filters != nullptr) solpool_drop_incumbent_copy(env, main_pool, filters);
      main_pool->run_active = 1;
      // Pool intensity, for this run only (the parameters are restored).
      int32_t intensity = ip(env, ZLV_PARAM_SOLNPOOLINTENSITY);
      const int32_t phase = solpool_populate_phase(lp);
      if (intensity == 0 && phase == 0) {
        intensity = 1;
        zlvparams_set_int(env, ZLV_PARAM_SOLNPOOLINTENSITY, 1);
      }
      if (intensity >= 2) zlvparams_set_int(env, 2114, 2);
      if (intensity >= 3) zlvparams_set_int(env, 2112, 0);
      if (intensity >= 4) zlvparams_set_int(env, ZLV_PARAM_REDUCE, 1);
      if (phase == 2) {
        zlvparams_set_int(env, 2112, 0);
        zlvparams_set_int(env, 2113, 1);
        if (intensity != 4) zlvparams_set_int(env, 2115, 1);
      }
      if (ip(env, 2115) != 0) {
        zlvparams_set_int(env, 2112, 0);
        if (ip(env, 2113) < 1) zlvparams_set_int(env, 2113, 1);
      }
      // A search made at a lower intensity is not reused.
      if (filters != nullptr && filters->last_intensity >= 0 && filters->last_intensity < intensity)
        freezer_invalidate(env, lp, 54);
    } else {
      zlvparams_set_int(env, 2112, 1);
      zlvparams_set_int(env, 2113, 0);
      zlvparams_set_int(env, 2115, 0);
    }
  }
  // A cold start (outside populate) and a relaxation's status give up the
  // earlier search and its presolve.
  if ((ip(env, ZLV_PARAM_ADVIND) == 0 && solpool_populate_phase(lp) != 2) ||
      (lp->solstat >= 120 && lp->solstat <= 126))
    freezer_invalidate(env, lp, 54);
  if (lp->solstat == 116 || lp->solstat == 117) {
    st = 1001;
    goto done;
  }
  if (lp->mipdata == nullptr) {
    st = mip_resetmipdata(env, lp);
    if (st != 0) {
      lp->solstat = 0;
      goto done;
    }
  }
  if (lp->mipdata->search != nullptr && lp->mipdata->search->final_status != 0) {
    lp->solstat = lp->mipdata->search->final_status;
    st = 0;
    goto done;
  }
  // The block follows the team level of the run that uses it (clones of
  // the problem take it from here).
  lp->mipdata->team_level = int32_t(par_team_level(env));
  if (dp(env, ZLV_PARAM_EPINT) < 1e-10) {
    zlvparams_set_dbl(env, ZLV_PARAM_EPINT, 1e-9);
    solpool_set_epint(main_pool, 1e-9);
    solpool_filters_set_epint(solpool_get_filters(lp, nullptr), 1e-9);
  }
  {
    // Binary columns beyond [0, 1] are solved within [-0.5, 1.5].
    LpData *d = lp->lpdata;
    int32_t first = -1;
    for (int32_t j = 0; d->ctype != nullptr && j < d->cols && first < 0; ++j)
      if (d->ctype[j] == 'B' && (d->lb[j] < 0.0 || d->ub[j] > 1.0)) first = j;
    if (first >= 0) {
      const int32_t n = d->wcols > d->cols ? d->wcols : d->cols;
      clamped_lb = static_cast<double *>(zlvsys_malloc(env->allocator, sizeof(double) * size_t(d->colcap)));
      clamped_ub = static_cast<double *>(zlvsys_malloc(env->allocator, sizeof(double) * size_t(d->colcap)));
      if (clamped_lb == nullptr || clamped_ub == nullptr) {
        zlvsys_free(env->allocator, &clamped_lb);
        zlvsys_free(env->allocator, &clamped_ub);
        st = 1001;
        goto done;
      }
      std::memcpy(clamped_lb, d->lb, sizeof(double) * size_t(n));
      std::memcpy(clamped_ub, d->ub, sizeof(double) * size_t(n));
      for (int32_t j = first; j < d->cols; ++j) {
        if (d->ctype[j] != 'B') continue;
        if (clamped_lb[j] < -0.5) clamped_lb[j] = -0.5;
        if (clamped_ub[j] > 1.5) clamped_ub[j] = 1.5;
      }
      detmt_charge(env, uint64_t(n) * 2);
      saved_lb = d->lb;
      saved_ub = d->ub;
      d->lb = clamped_lb;
      d->ub = clamped_ub;
    }
    bool all_binary = d->ctype != nullptr && d->cols > 0;
    for (int32_t j = 0; all_binary && j < d->cols; ++j) all_binary = d->ctype[j] == 'B';
    if (all_binary && lp_(env, ZLV_PARAM_INTSOLLIM) == 1 && env->submip_depth < 1 && env->parent == nullptr) {
      // The run gives both back at its end.
      if (ip(env, 2182) != 0) zlvparams_set_int(env, 2182, 15);
      if (lp_(env, 2183) == 0) zlvparams_set_long(env, 2183, 16);
    }
  }
  had_search = lp->mipdata->search != nullptr;
  st = mipsoln_setupsearch(env, lp, 0, 1, nullptr);
  if (st != 0) goto done;
  // A reused search takes this run's cutoff and pool settings (populate's
  // phase II switches incumbent pruning off).
  if (had_search && lp->mipdata->search->incumbent != nullptr)
    mipincum_load_params(lp->mipdata->search->incumbent, env);
  // Unless its tree goes on, a reused search relaxes its quadratic rows by
  // this run's strategy: the state holds the choice the earlier search made
  // (an approximation it decided to keep, or continuous relaxations after
  // it gave the cuts up).
  if (had_search && !resumable(lp->mipdata->search, lp)) {
    lp->mipdata->search->miqcpstrat = ip(env, ZLV_PARAM_MIQCPSTRAT);
    lp->mipdata->search->qrelax_decided = 0;
  }
  if (lp->mipdata->search->root_ninf < 0) {
    // A search without a processed root starts a fresh run list.
    mipruns_free(env, lp);
    st = mipruns_new(env, &lp->mipdata->runs, 8);
    if (st != 0) goto done;
  }
  if (main_pool != nullptr && pool_existed) {
    st = solpool_apply_params(main_pool, solpool_get_filters(lp, nullptr), env);
    if (st != 0) goto done;
  }
  if (main_pool != nullptr) {
    // The search's run pool starts from the solutions kept in the main
    // pool; they come back when the run ends.
    MipSearchState *s = lp->mipdata->search;
    SolutionPool *run = static_cast<SolutionPool *>(s->pool);
    if (run == nullptr) {
      st = solpool_ensure(&run, env, lp, 0);
      if (st != 0) goto done;
      s->pool = run;
    } else {
      st = solpool_apply_params(run, solpool_get_filters(lp, nullptr), env);
      if (st != 0) goto done;
    }
    s->pool_capacity = ip(env, ZLV_PARAM_SOLNPOOLCAPACITY);
    st = solpool_seed_run_pool(env, lp, run);
    if (st != 0) goto done;
  }
  if (mipopt_report_bound_infeasibility(env, lp) == 9022) {
    mipstatus = 103;
    st = 0;
    goto done;
  }
  {
    ZLVCHNL *ech = env_error_channel(env);
    if (ip(env, ZLV_PARAM_SUBALG) == 4 && ip(env, ZLV_PARAM_SOLUTIONTYPE) == 2 && ip(env, ZLV_PARAM_BARALG) == 3)
      message_printf(env, env_warning_channel(env),
                     "Warning:  Barrier algorithm is set to 3 and MIP subproblems are\n"
                     "          being solved by barrier without crossover.  The ability\n"
                     "          to detect infeasibility is improved by setting the\n"
                     "          barrier crossover choice to 0, 1 or 2.\n");
    if (ouris_is_qp(lp) && !ouris_is_qcp(lp) && ip(env, ZLV_PARAM_SUBALG) == 3) {
      message_printf(env, ech, "MIQP subproblems can not be solved using the ");
      message_printf(env, ech, "hybrid network optimizer.\n");
      st = 1018;
      goto done;
    }
    if (ouris_is_qcp(lp)) {
      // Quadratic rows are solved by the barrier: the root and node
      // algorithms stay automatic, without crossover.
      const int32_t start = ip(env, ZLV_PARAM_STARTALG), sub = ip(env, ZLV_PARAM_SUBALG);
      const char *refused = nullptr;
      if (start != 0 && sub != 0 && start != 4 && sub != 4)
        refused = "MIQCP root and subproblem settings must be automatic.\n";
      else if (ip(env, ZLV_PARAM_BARCROSSALG) != 0 && ip(env, ZLV_PARAM_SOLUTIONTYPE) != 2)
        refused = "Crossover not available for QCP solvers.\n";
      else if (start != 0 || sub != 0)
        refused = "MIQCP root and subproblem settings must be automatic.\n";
      if (refused != nullptr) {
        message_printf(env, ech, "%s", refused);
        st = 1031;
        goto done;
      }
      if (ip(env, ZLV_PARAM_FPHEUR) >= 1) {
        message_printf(env, env_warning_channel(env), "Warning: Feasibility pump heuristic not available for ");
        message_printf(env, env_warning_channel(env), "MIQCP. Proceeding without.\n");
      }
    }
  }
  st = mipopt_genorder(env, lp, &order_generated);
  if (st != 0) goto done;
  {
    // The start-of-solve heuristics come first. With presolve on, the
    // driver runs on the presolved problem and its best solution is
    // postsolved onto the problem; otherwise it runs on the problem itself.
    ZLVLP *working = lp;
    // The decomposition takes no quadratic rows: a problem that carries a
    // partition record with them is refused, as the decomposition's entry
    // refuses it.
    if (lp->benders != nullptr && ouris_is_qcp(lp) && ouris_has_qconstraints(lp)) {
      st = 2004;
      goto done;
    }
    // A stop of the start-of-solve steps keeps the points they stored.
    st = mipheur_link->beforelpheur_trivial(env, lp, &solve);
    if (st > 0 && st < 1000)
      st = mipopt_stop_or_polish(env, lp, mipbb_stop_twin(lp->mipdata->search, st), polish_time, polish_dettime);
    if (st == 0) st = mipstart_entry(env, lp, &solve, had_search, epint_entry, polish_time, polish_dettime);
    // A Benders master's search starts from the decomposed problem's pool
    // solutions seeded onto the master.
    if (st == 0) st = zlvbenders_link->zlvbenders_offer_master_solutions(env, lp);
    if (st == 0 && !had_search) {
      st = mipheur_link->beforelpheur_callback_start(env, lp, &solve, 0);
      if (st > 0 && st < 1000)
        st = mipopt_stop_or_polish(env, lp, mipbb_stop_twin(lp->mipdata->search, st), polish_time, polish_dettime);
    }
    if (st >= 101 && st < 1000) {
      mipstatus = st;
      st = 0;
      goto done;
    }
    if (st != 0) goto done;
    // A presolve state the search cannot use gives way to the presolve
    // below, with presolve on or off.
    if (foreign_state(lp)) preadv_freepresolve(env, lp);
    // Products with a binary or integer factor are linearised on a
    // working copy, unless callbacks would have to see its space; in
    // automatic mode the classifier may turn the linearisation down once
    // it is presolved.
    const bool generic = callback_problem_generic(lp) != nullptr && callback_problem_generic(lp)->func != nullptr;
    const bool legacy = callback_any_legacy_set(env);
    const bool copy_allowed = !generic && !legacy;
    const bool consult = qlin_consulted(env, lp);
    const bool qlin = copy_allowed && mipqprod_linearisable(env, lp);
    bool copy_route = needs_working_copy(lp) || qlin;
    bool plain_route = false;
    int32_t off_mode = -1;
    if (copy_route) {
      // Presolved below.
    } else if (presolved_here = presolved_continuable(env, lp); presolved_here) {
      // A presolved search an earlier call stopped by a limit goes on with
      // its tree on the presolved problem.
      working = lp->presolve->presolved;
      st = presolved_statistics(env, lp, true);
      if (st != 0) goto done;
    } else if (presolved_mip_given(lp)) {
      // A presolve state made before the run (the presolve operation, or an
      // earlier run whose search no limit left open): its presolved
      // problem, whose quadratic rows are cones, is searched afresh.
      working = lp->presolve->presolved;
      given_state = true;
      if (working->mipdata != nullptr && working->mipdata->search != nullptr) mip_freemipdata(env, working);
    } else if (solved_mip_given(lp)) {
      // That presolve solved the problem: its records give the point, which
      // the completion checks and installs.
      presolved_here = true;
      st = mipopt_link->mippreso_finish_presolved_mip(env, lp);
      const int decided = st == 0 ? 101 : rejected_presolved_point(lp, &st);
      if (st == 0) {
        settle_bound(env, lp, lp->mipdata->search, decided);
        mipstatus = decided;
      }
      goto done;
    } else if (off_mode = presolve_off_mode(env, lp); presolve_wanted(env, lp) || off_mode >= 0) {
      plain_route = true;
    } else if (lp->presolve == nullptr && ouris_is_qp(lp) && !ouris_is_qcp(lp) &&
               ip(env, ZLV_PARAM_OPTIMALITYTARGET) != 3) {
      // Without presolve the search works on Q as given: it must be convex
      // unless every quadratic column is fixed.
      int convex = 1;
      st = qpfactor_convex(env, lp, &convex);
      if (st != 0) {
        const int mapped = preutil_limit_status_to_error(st);
        if (mapped != 0) st = mapped;
        goto done;
      }
      if (!convex) {
        qpfactor_report_nonconvex(env);
        st = -5002;
        goto done;
      }
    }
    if (copy_route || plain_route) {
      int decided = 0;
      // The presolve log follows the caller's display setting, which the
      // run silenced.
      const int32_t shown = quiet.values[0];
      st = mipopt_qlin_classify(env, lp, consult, qlin, copy_allowed, off_mode, shown, &wcopy, &copy_route,
                                &decided);
      if (!copy_route) presolved_here = lp->presolve != nullptr;
      if (st != 0) goto done;
      if (copy_route) {
        // Generic and legacy callbacks read and give the model's columns,
        // which the copy keeps first; their vectors are mapped through the
        // copy's presolve.
        if (wcopy == nullptr) {
          // Decided without a copy.
          settle_bound(env, lp, lp->mipdata->search, decided);
          mipstatus = decided;
          goto done;
        }
        working = wcopy;
        // Its callbacks see the model, whose columns the copy keeps first.
        if (generic && saved_cb_problem == nullptr) env->cb_context.problem = lp;
        if (wcopy->presolve != nullptr && wcopy->presolve->presolved != nullptr) working = wcopy->presolve->presolved;
        if (decided > 0 || (wcopy->presolve != nullptr && wcopy->presolve->presolved == nullptr)) {
          // Presolve decided the copy, or solved it from its records alone.
          if (decided <= 0) {
            st = finish_working_copy(env, lp, wcopy, wcopy);
            decided = st == 0 ? 101 : rejected_presolved_point(lp, &st);
          }
          if (st == 0) {
            settle_bound(env, lp, lp->mipdata->search, decided);
            mipstatus = decided;
          }
          goto done;
        }
      } else {
        if (st == 0 && decided == 0 && lp->presolve != nullptr && lp->presolve->presolved == nullptr) {
          // Presolve solved the problem: the records alone give the point,
          // which the completion checks and installs. Its messages follow the
          // caller's presolve display, as the presolve log does.
          const int32_t quiet_display = ip(env, kHiddenDisplay);
          zlvparams_set_int(env, kHiddenDisplay, shown);
          st = mipopt_link->mippreso_finish_presolved_mip(env, lp);
          zlvparams_set_int(env, kHiddenDisplay, quiet_display);
          decided = st == 0 ? 101 : rejected_presolved_point(lp, &st);
        }
        if (st == 0 && decided > 0) {
          settle_bound(env, lp, lp->mipdata->search, decided);
          mipstatus = decided;
        }
        if (st != 0 || decided > 0) goto done;
        if (lp->presolve != nullptr) working = lp->presolve->presolved;
      }
    }
    if (working != lp) {
      presolved_search = wcopy == nullptr;
      st = prepare_presolved(env, wcopy != nullptr ? wcopy : lp, working);
      // What the MIP starts gave the problem goes to the copy's search.
      if (st == 0 && wcopy != nullptr) st = mipstart_carry_to_working(env, lp, wcopy, working);
      if (st != 0) goto done;
    }
    {
      // Reductions that argue from the objective hold for the relaxation of
      // a product column but not for the product it stands for: the search
      // on such a copy keeps to primal reductions.
      const bool products = wcopy != nullptr && mipqload_has_data(working);
      const int32_t reduce = ip(env, ZLV_PARAM_REDUCE);
      if (products && reduce >= 2) zlvparams_set_int(env, ZLV_PARAM_REDUCE, reduce == 3 ? 1 : 0);
      st = mipopt_optimize(env, lp, &working, &solve, &bc, polish_time, polish_dettime, epint_entry, quiet.values[0]);
      if (products && reduce >= 2) zlvparams_set_int(env, ZLV_PARAM_REDUCE, reduce);
    }
    // The run's heuristic statistics join the problem's accumulated ones
    // once its search has ended: a search a limit stopped, kept for a
    // later call, goes on sizing its heuristics' budgets from the runs it
    // has made. An optimum within the tolerances ends the solve.
    if (working != nullptr) {
      const MipSearchState *ws = working->mipdata != nullptr ? working->mipdata->search : nullptr;
      const bool kept = wcopy == nullptr && st > 102 && st < 1000 && resumable(ws, working);
      if (!kept) mipheur_link->heurstat_accumulate(env, lp, working);
    }
    if (st >= 101 && st < 1000) {
      mipstatus = st;
      st = 0;
    }
    // The reduction setting the presolve ran under, read before the state
    // may go with the postsolve.
    const int32_t presolve_reduce =
        wcopy == nullptr && working != lp && lp->presolve != nullptr ? lp->presolve->reduce : -1;
    if (wcopy != nullptr && working != nullptr) {
      const int ps = finish_working_copy(env, lp, wcopy, working);
      if (ps != 0 && st == 0) st = ps;
    } else if (working != lp && working != nullptr) {
      int ps = finish_presolved(env, lp, working);
      // The pool of the search on the presolved problem is emptied after a
      // final status of an ordinary search; otherwise it keeps its
      // solutions and counters for the search that goes on (a populate
      // phase II, a call after a limit), which returns them at its end.
      if (lp->presolve != nullptr && lp->presolve->presolved == working) {
        const bool empty = mipopt_status_is_final(mipstatus) && ip(env, 2112) != 0 && ip(env, 2114) == 0;
        const int pr = solpool_reset(env, working, empty ? 0 : 1);
        if (ps == 0) ps = pr;
      }
      if (ps != 0 && st == 0) st = ps;
    }
    // A stop without a solution of the presolved search still leaves the
    // problem's own incumbent (from its MIP starts) standing.
    if (working != lp && mipstatus > 0 && store_has_solution(lp->mipdata->search)) {
      static const int kWithout[] = {106, 108, 110, 112, 114, 132, 204};
      for (int k : kWithout)
        if (mipstatus == k) mipstatus = k == 204 ? 203 : k == 132 ? 131 : k - 1;
      // A pass after a restart searches only for points better than that
      // incumbent: finding none proves it optimal. Without a restart the
      // same holds: the problem holds a feasible incumbent, so it is not
      // infeasible, and 103 would contradict the solution it reports.
      if (mipstatus == 103) mipstatus = 101;
    }
    // After a presolve with dual reductions an infeasible presolved search
    // does not rule out an unbounded problem, nor, with primal reductions,
    // an unbounded one an infeasible problem.
    if (presolve_reduce >= 2 && mipstatus == 103) mipstatus = 119;
    else if (presolve_reduce >= 0 && (presolve_reduce & 1) != 0 && mipstatus == 118) mipstatus = 119;
  }
done:
  if (st == 9012 || st == -9012) st = st > 0 ? 1001 : -1001;
  if (ouris_is_problem(lp) && main_pool != nullptr) {
    // Solutions still in the run pool (a run that ended early) go back to
    // the main pool, then the incumbent takes its first position.
    const bool oom = st == 1001 || st == -1001;
    int ps = solpool_merge_run_pool(env, lp, 1);
    if (!oom) {
      const int pi = solpool_offer_incumbent(env, lp, main_pool);
      if (ps == 0) ps = pi;
    }
    if (ps != 0 && st == 0) st = ps;
  }
  // Without a presolved problem the search's pool is emptied on the way
  // out, unless populate's limit stopped the search: the solutions that
  // reached the pool past the limit wait there for the next call, as in
  // the pool of a presolved search that goes on.
  if (ouris_is_problem(lp) && lp->mipdata != nullptr) {
    const bool waiting = mipstatus == 128 && solpool_populate_phase(lp) != 0;
    const int ps = solpool_reset(env, lp, waiting ? 1 : 0);
    if (ps != 0 && st == 0) st = ps;
  }
  if (ouris_is_problem(lp) && lp->mipdata != nullptr && (st == 0 || (st >= 101 && st < 1000))) {
    // The solutions of the solve become the problem's MIP starts; a failed
    // call keeps the caller's.
    const int ms = mipstart_from_solutions(env, lp);
    if (ms == 1001) {
      mipstart_freeset(env, &lp->mipdata->starts);
      message_printf(env, env_warning_channel(env),
                     "Warning: MIP starts not constructed because of out-of-memory status.\n");
    }
    if (ms != 0 && st == 0) st = ms;
  }
  zlvparams_set_dbl(env, ZLV_PARAM_EPINT, epint_entry);
  if (ouris_is_problem(lp)) {
    if (mipstatus > 0) {
      lp->solstat = mipstatus;
    } else if (st != 0 && st != 1009 && st != 1017 && st != 3003 && lp->mipdata != nullptr) {
      // An error ends the solve with no integer solution (or with one
      // when an incumbent exists).
      MipSearchState *s = lp->mipdata->search;
      lp->solstat = store_has_solution(s) ? 109 : 110;
    }
    MipSearchState *s = lp->mipdata != nullptr ? lp->mipdata->search : nullptr;
    // The incumbent's integrality in the problem's own columns, against the
    // tolerance the caller set: a larger violation is recorded and turns an
    // optimal status into optimal with unscaled infeasibilities; with an
    // incumbent the problem is not infeasible.
    if (s != nullptr && store_has_solution(s) && lp->lpdata->ctype != nullptr) {
      const double t = std::max(epint_entry, 1e-10);
      const double v = mipincum_max_int_violation(env, s->incumbent, lp->lpdata->ctype, t);
      s->max_intviol = v > t ? v : 0.0;
      if (v > t)
        message_printf(env, env_warning_channel(env), "Warning: integer solution contains unscaled infeasibilities.\n");
      if (lp->solstat == 101 && s->max_intviol > t) lp->solstat = 115;
      if (lp->solstat == 119) lp->solstat = 118;
    }
    if (s != nullptr && mipopt_status_is_final(lp->solstat)) s->final_status = lp->solstat;
    // A generated order lasts for the run only.
    if (order_generated != 0 && lp->mipdata != nullptr) mip_free_auxarrays(env, &lp->mipdata->order);
    if (saved_lb != nullptr) {
      lp->lpdata->lb = saved_lb;
      lp->lpdata->ub = saved_ub;
      zlvsys_free(env->allocator, &clamped_lb);
      zlvsys_free(env->allocator, &clamped_ub);
    }
    if (out_timer != nullptr && zeit_timer_is_valid(out_timer)) {
      zeit_elapsed_since(env, out_timer, &bc);
    } else if (ip(env, ZLV_PARAM_MIPDISPLAY) >= 2 && st != 1009) {
      mipopt_printtimes(env, lp, &summary, &bc);
    }
  }
  if ((st == 1001 || st == -1001) && ouris_is_problem(lp) && lp->mipdata != nullptr &&
      lp->mipdata->search != nullptr && mipsoln_nodecount(lp->mipdata->search) > 0)
    message_printf(env, env_error_channel(env),
                   ip(env, ZLV_PARAM_NODEFILEIND) >= 2
                       ? "\nConsider decreasing WorkMem parameter value to reduce memory usage.\n"
                       : "\nConsider using ZELVO node files to reduce memory usage.\n");
  if (ouris_is_problem(lp) && main_pool != nullptr && lp->solnpool == main_pool) {
    // The pool remembers this run and is open to model changes again.
    PoolFilterSet *filters = solpool_get_filters(lp, nullptr);
    if (filters != nullptr) {
      filters->last_intensity = ip(env, ZLV_PARAM_SOLNPOOLINTENSITY);
      filters->last_phase = filters->phase;
    }
    main_pool->run_active = 0;
    solpool_note_problem_change(env, lp, 0);
    if (pool_change_level != 0 && pool_refreshed == 0) solpool_note_problem_change(env, lp, pool_change_level);
  }
  // The working copy goes with the run, and with it the reformulation
  // records that mapped it.
  if (wcopy != nullptr) {
    preutil_free_attachments(env, wcopy);
    load_freeprob(env, &wcopy);
    if (ouris_is_problem(lp)) preutil_free_attachments(env, lp);
  }
  // The presolve state and the search on its presolved problem stay with
  // the problem after the run: queries read that search, a later call
  // continues it when a limit stopped it with its tree left (or ends at
  // once on its final status, or searches the presolved problem afresh),
  // and until then it holds no statistics record of the problem's run
  // list. After an error in the search on the presolved problem the state
  // stays too, whether the run or the caller made it, but without that
  // search, which the error may have left half done: a later call searches
  // the presolved problem afresh. A state the run built with presolve off
  // goes instead: it holds no reductions, and a later call with presolve on
  // would take it for its presolve and search the problem unreduced. A
  // state the run made goes as well when presolve solved the problem.
  if (ouris_is_problem(lp) && lp->presolve != nullptr && lp->presolve->is_mip && (presolved_here || given_state)) {
    const bool has_presolved = lp->presolve->presolved != nullptr;
    const bool reduced = lp->presolve->presolve_on != 0;
    if (st == 0 && has_presolved)
      presolved_statistics(env, lp, false);
    else if (presolved_here && !(presolved_search && has_presolved && reduced))
      preadv_freepresolve(env, lp);
    else if (has_presolved)
      mip_freemipdata(env, lp->presolve->presolved);
  }
  env->cb_context.problem = saved_cb_problem;
  mipopt_link->mippreso_lazyrestore(env, &lazy);
  mipopt_restoredisplay(env, &quiet);
  env->rand_state = saved_random;
  env->rand_seed = saved_seed;
  // The kept incumbent stores read the caller's settings again (the run's
  // pool and cutoff settings end with it).
  params.restore();
  if (ouris_is_problem(lp)) {
    ZLVLP *const kept[2] = {lp, lp->presolve != nullptr ? lp->presolve->presolved : nullptr};
    for (ZLVLP *q : kept)
      if (q != nullptr && q->mipdata != nullptr && q->mipdata->search != nullptr &&
          q->mipdata->search->incumbent != nullptr)
        mipincum_load_params(q->mipdata->search->incumbent, env);
  }
  return st;
}
