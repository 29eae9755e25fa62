// Populate: fills the main solution pool by up to two MIP runs. Phase I is
// the ordinary solve; phase II goes on with the cut generators switched
// off so that the tree is explored for further solutions within the pool
// gap and filters. The filter set keeps the phases between calls, so a
// second call resumes the tree.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "zelvo/presolve/precoeff_link.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/env/env.h"
#include "zelvo/env/limits.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/mipbb_heur_link.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipnode.h"
#include "zelvo/mip/miplock.h"
#include "zelvo/mip/mipquery.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/solpool.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/freezer.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/solution.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/nameset32.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/runtime/zlvutility.h"
#include "zelvo/simplex/stubs.h"

namespace {

constexpr int64_t kLongBig = 9223372036800000000LL;
constexpr int32_t kIntBig = 2100000000;
constexpr int kHiddenNodeInterval = 2089;
constexpr int kHidden2116 = 2116;
constexpr int kHiddenItLimit = 2133;
constexpr int kHiddenCmirCuts = 2211;
constexpr int kHiddenAuxCuts = 2214;

// Every parameter populate may change, with its type, saved on entry and
// written back on every exit.
enum class Kind { Int, Long, Dbl };
struct Saved {
  int id;
  Kind kind;
  int64_t i;
  double d;
};

constexpr struct {
  int id;
  Kind kind;
} kSavedParams[] = {
    {ZLV_PARAM_SOLNPOOLINTENSITY, Kind::Int}, {ZLV_PARAM_ADVIND, Kind::Int},
    {ZLV_PARAM_DISJCUTS, Kind::Int},          {ZLV_PARAM_FRACCUTS, Kind::Int},
    {ZLV_PARAM_MIRCUTS, Kind::Int},           {kHiddenCmirCuts, Kind::Int},
    {ZLV_PARAM_CLIQUES, Kind::Int},           {ZLV_PARAM_COVERS, Kind::Int},
    {ZLV_PARAM_BQPCUTS, Kind::Int},           {ZLV_PARAM_RLTCUTS, Kind::Int},
    {ZLV_PARAM_FLOWCOVERS, Kind::Int},        {ZLV_PARAM_FLOWPATHS, Kind::Int},
    {ZLV_PARAM_GUBCOVERS, Kind::Int},         {ZLV_PARAM_IMPLBD, Kind::Int},
    {ZLV_PARAM_LOCALIMPLBD, Kind::Int},       {ZLV_PARAM_ZEROHALFCUTS, Kind::Int},
    {ZLV_PARAM_MCFCUTS, Kind::Int},           {kHiddenAuxCuts, Kind::Int},
    {ZLV_PARAM_LANDPCUTS, Kind::Int},         {ZLV_PARAM_CUTPASS, Kind::Long},
    {kHiddenNodeInterval, Kind::Long},        {ZLV_PARAM_RINSHEUR, Kind::Long},
    {ZLV_PARAM_POPULATELIM, Kind::Int},       {ZLV_PARAM_INTSOLLIM, Kind::Long},
    {ZLV_PARAM_BTTOL, Kind::Dbl},             {ZLV_PARAM_REPEATPRESOLVE, Kind::Int},
    {kHidden2116, Kind::Long},                {kHiddenItLimit, Kind::Long},
    {ZLV_PARAM_NODELIM, Kind::Long},          {ZLV_PARAM_NODESEL, Kind::Int},
};
constexpr size_t kNumSaved = sizeof kSavedParams / sizeof kSavedParams[0];

// The cut switches phase II turns off.
constexpr int kPhase2CutsOff[] = {
    ZLV_PARAM_DISJCUTS,   ZLV_PARAM_FRACCUTS,    ZLV_PARAM_MIRCUTS,   kHiddenCmirCuts,
    ZLV_PARAM_CLIQUES,    ZLV_PARAM_COVERS,      ZLV_PARAM_BQPCUTS,   ZLV_PARAM_RLTCUTS,
    ZLV_PARAM_FLOWCOVERS, ZLV_PARAM_FLOWPATHS,   ZLV_PARAM_GUBCOVERS, ZLV_PARAM_IMPLBD,
    ZLV_PARAM_LOCALIMPLBD, ZLV_PARAM_ZEROHALFCUTS, ZLV_PARAM_MCFCUTS, kHiddenAuxCuts,
    ZLV_PARAM_LANDPCUTS,
};

void save_all(ZLVENV *env, Saved *out) {
  for (size_t k = 0; k < kNumSaved; ++k) {
    Saved &s = out[k];
    s.id = kSavedParams[k].id;
    s.kind = kSavedParams[k].kind;
    s.i = 0;
    s.d = 0.0;
    if (s.kind == Kind::Int) s.i = zlvparams_int_or(env, s.id, 0);
    else if (s.kind == Kind::Long) s.i = zlvparams_long_or(env, s.id, 0);
    else s.d = zlvparams_dbl_or(env, s.id, 0.0);
  }
}

// Written through the raw path: a value populate set outside the public
// range (the node selection 4) must not stop the restore.
void restore_all(ZLVENV *env, const Saved *saved) {
  for (size_t k = 0; k < kNumSaved; ++k) {
    const Saved &s = saved[k];
    if (s.kind == Kind::Dbl) zlvparams_set_dbl(env, s.id, s.d);
    else precoeff_link->mipheur7_setraw(env, s.id, s.i);
  }
}

// Statuses after which no further phase runs: no integer solution can come.
bool no_solution_status(int s) {
  switch (s) {
    case 103: case 110: case 112: case 117: case 118: case 119: case 133: return true;
    default: return false;
  }
}

MipSearchState *search_of(ZLVLP *p) {
  return p != nullptr && p->mipdata != nullptr ? p->mipdata->search : nullptr;
}

// The presolved problem of the problem's presolve state, on which the runs
// search when the problem has one.
ZLVLP *presolved_of(ZLVLP *lp) {
  return lp->presolve != nullptr ? lp->presolve->presolved : nullptr;
}

// A later run starts anew from the search state: its stored final status
// goes, on the problem and on its presolved problem.
void clear_final_status(ZLVLP *lp) {
  if (MipSearchState *s = search_of(lp)) s->final_status = 0;
  if (MipSearchState *s = search_of(presolved_of(lp))) s->final_status = 0;
}

bool holds_solution(ZLVLP *p) {
  MipSearchState *s = search_of(p);
  return s != nullptr && s->incumbent != nullptr && mipincum_has_solution(s->incumbent) != 0;
}

// The search state still has nodes to explore (or has not started).
bool has_open_work(ZLVLP *p) {
  MipSearchState *s = search_of(p);
  if (s == nullptr) return false;
  if (s->root_pending != 0 || s->root != nullptr) return true;
  return s->nodestore != nullptr && mipnode_storecount(s->nodestore) > 0;
}

bool tree_has_work(ZLVLP *lp) {
  return has_open_work(lp) || has_open_work(presolved_of(lp));
}

// The whole tree explored: every reachable solution went to the pool.
void enumerated(ZLVLP *lp) {
  if (lp->solstat == 101) lp->solstat = 129;
  else if (lp->solstat == 102) lp->solstat = 130;
}

// A finite pool gap: an explored tree ends with 130 rather than 129.
bool pool_tolerance_set(ZLVENV *env) {
  return zlvparams_dbl_or(env, ZLV_PARAM_SOLNPOOLGAP, 1e75) < 1e75 ||
         zlvparams_dbl_or(env, ZLV_PARAM_SOLNPOOLAGAP, 1e75) < 1e75;
}

// Intensity 1 between the phases: a fresh search starts from the
// incumbent of the current one, which is discarded. The incumbent goes
// over only with the advanced start on.
int restart_from_incumbent(ZLVENV *env, ZLVLP *lp) {
  MipSearchState *s0 = search_of(lp);
  MipSearchState *fresh = nullptr;
  if (s0 != nullptr && zlvparams_int_or(env, ZLV_PARAM_ADVIND, 1) != 0 && s0->incumbent != nullptr &&
      mipincum_has_solution(s0->incumbent) != 0) {
    const int32_t n = lp->lpdata != nullptr ? lp->lpdata->cols : 0;
    double *x = static_cast<double *>(zlvsys_malloc(env->allocator, sizeof(double) * size_t(std::max(n, 1))));
    if (x == nullptr) return 1001;
    int st = mipincum_read_x(env, s0->incumbent, x);
    const double obj = mipincum_get_sol_objective(s0->incumbent);
    lp->mipdata->search = nullptr;
    if (st == 0) st = mipsoln_setupsearch(env, lp, 0, 1, nullptr);
    if (st != 0) {
      mipsoln_freeproblemsearch(env, lp);
      lp->mipdata->search = s0;
      zlvsys_free(env->allocator, &x);
      return st;
    }
    fresh = lp->mipdata->search;
    if (fresh->incumbent != nullptr) st = mipincum_offer_point(fresh->incumbent, env, lp, x, n, obj, 0);
    zlvsys_free(env->allocator, &x);
    lp->mipdata->search = s0;
    if (st != 0) {
      mipsoln_freesearchstate(env, &fresh);
      return st;
    }
  }
  freezer_invalidate(env, lp, 54);
  if (fresh != nullptr && lp->mipdata != nullptr) {
    if (lp->mipdata->search != nullptr) mipsoln_freeproblemsearch(env, lp);
    lp->mipdata->search = fresh;
  }
  return 0;
}

enum class Next { Phase1, Phase2, End };

// The start of a call that may resume an earlier one.
Next choose_resumed(ZLVENV *env, ZLVLP *lp, PoolFilterSet *F, SolutionPool *M, int32_t intensity) {
  (void)env;
  if (no_solution_status(lp->solstat)) {
    F->last_phase = 1;
    return Next::End;
  }
  ZLVLP *q = presolved_of(lp) != nullptr ? presolved_of(lp) : lp;
  MipSearchState *qs = search_of(q);
  const bool open = qs != nullptr && mipsoln_nodecount(qs) > 0;
  const bool solved = holds_solution(lp) || holds_solution(q);
  int qstat = q->solstat;
  if (q != lp && qstat == 0) qstat = lp->solstat;
  const bool optimal = qstat == 101 || qstat == 102;
  switch (F->last_phase) {
    case 2: return Next::Phase2;
    case 0:
      return (open && solved) || optimal || (intensity == 1 && M != nullptr && M->count > 0) ? Next::Phase2
                                                                                             : Next::Phase1;
    case 1: return optimal ? Next::Phase2 : Next::Phase1;
    default: return Next::Phase1;
  }
}

struct Run {
  ZLVENV *env;
  ZLVLP *lp;
  PoolFilterSet *F;
  SolutionPool *M;
  int32_t intensity;
  int32_t c0 = 0, r0 = 0, c1 = 0;
  bool display;
};

void set_status_pair(ZLVLP *lp, int with_inc, int without) {
  if (lp->solstat != with_inc && lp->solstat != without) lp->solstat = holds_solution(lp) ? with_inc : without;
}

void shift_name_counter(SolutionPool *M, int32_t by) {
  if (M->names == nullptr) return;
  const int32_t tag = nameset_gettag(M->names);
  if (tag >= 0) nameset_settag(M->names, std::max(tag + by, 0));
}

// Phase I: the ordinary solve. *go is set when phase II follows.
int phase1(Run &r, bool *go) {
  ZLVENV *env = r.env;
  ZLVLP *lp = r.lp;
  *go = false;
  if (r.display) message_printf(env, env_results_channel(env), "\nPopulate: phase I \n");
  r.F->phase = 1;
  r.c0 = r.M->count;
  r.r0 = r.M->replaced;
  int st = stubs_mipopt(env, lp, nullptr);
  if (st != 0) return st;
  r.F->last_phase = 1;
  r.F->stage = 1;
  if (no_solution_status(lp->solstat) || lp->solstat == 204) return 0;
  MipSearchState *s = search_of(lp);
  int64_t nodes = 0, its = 0;
  clear_final_status(lp);
  if (s != nullptr) {
    nodes = mipsoln_nodecount(s);
    its = mipsoln_itcount(s);
  }
  if (lp->solstat == 113 || lp->solstat == 114) return 0;
  const int term = callback_check_termination(env);
  switch (term) {
    case 0: break;
    case 11: set_status_pair(lp, 107, 108); return 0;
    case 25: set_status_pair(lp, 131, 132); return 0;
    case 13: set_status_pair(lp, 113, 114); return 0;
    default: return term;
  }
  const int64_t nodelim = zlvparams_long_or(env, ZLV_PARAM_NODELIM, kLongBig);
  if (nodelim < kLongBig) {
    const int64_t left = nodelim - nodes;
    zlvparams_set_long(env, ZLV_PARAM_NODELIM, std::max<int64_t>(left, 0));
    if (left <= 0) {
      set_status_pair(lp, 105, 106);
      return 0;
    }
  }
  const int64_t itlim = zlvparams_long_or(env, kHiddenItLimit, kLongBig);
  if (itlim < kLongBig) {
    const int64_t left = itlim - its;
    zlvparams_set_long(env, kHiddenItLimit, std::max<int64_t>(left, 0));
    if (left <= 0) {
      set_status_pair(lp, 203, 204);
      return 0;
    }
  }
  r.c1 = r.M->count;
  const int64_t lim = solpool_populate_limit(env);
  const int64_t added = int64_t(r.M->count) - r.c0 + (int64_t(r.M->replaced) - r.r0);
  *go = lim >= kIntBig || lim - added > 0;
  return 0;
}

int phase2(Run &r) {
  ZLVENV *env = r.env;
  ZLVLP *lp = r.lp;
  PoolFilterSet *F = r.F;
  SolutionPool *M = r.M;
  if (no_solution_status(lp->solstat)) return 0;
  if (lp->solstat == 101 || lp->solstat == 102) M->optimality_proven = 1;
  if (r.intensity == 1 && (F->last_phase == 0 || F->last_phase == 1)) {
    const int st = restart_from_incumbent(env, lp);
    if (st != 0) return st;
  }
  if (r.display) message_printf(env, env_results_channel(env), "\nPopulate: phase II \n");
  if (!tree_has_work(lp)) {
    // A run the limit stopped as its tree ran out (128) leaves what it
    // found past the limit in the run pool, for a later run that no
    // explored tree starts: this call pools it, up to the limit, and the
    // enumeration ends once none waits. Without this every later call
    // returned 128 with nothing added.
    if (lp->solstat == 128) {
      const int32_t phase = F->phase;
      F->phase = 2;
      int waiting = 0;
      const int st = solpool_merge_waiting(env, lp, &waiting);
      F->phase = phase;
      if (st != 0) return st;
      if (waiting == 0) lp->solstat = pool_tolerance_set(env) ? 130 : 129;
    }
    enumerated(lp);
    return 0;
  }
  F->phase = 2;
  if (F->stage == 1) {
    F->stage = 2;
    // Phase I's solutions come back from the run pool at the end of the
    // run: the default-name counter steps back so they keep their names.
    if (r.intensity == 1) {
      shift_name_counter(M, r.c0 - r.c1);
    } else {
      const int32_t before = M->count;
      // Phase I's solutions come back at the end of the run from the pool
      // of the search that goes on. Before they leave the main pool, the
      // problem's own run pool takes them: at the start of the run the
      // driver moves that pool into the pool of the presolved search it
      // uses, the one it continues or one it starts afresh (a presolved
      // search whose root never ran is discarded with its pool, which must
      // not hold them), so that the limit counts them and none is lost.
      // Without a run pool of its own the presolved search's pool holds
      // them.
      ZLVLP *q = presolved_of(lp);
      ZLVLP *holder = search_of(lp) != nullptr && search_of(lp)->pool != nullptr ? lp : q;
      MipSearchState *s = search_of(holder);
      SolutionPool *R = s != nullptr ? static_cast<SolutionPool *>(s->pool) : nullptr;
      if (R != nullptr && before > r.c0) {
        const int st = solpool_offer_range(env, holder, R, M, r.c0, before - 1);
        if (st != 0) return st;
      }
      if (before > r.c0) solpool_delete_range_locked(env, M, F, r.c0, before - 1, 0);
      shift_name_counter(M, r.c0 - before);
      M->replaced = r.r0;
    }
  }
  clear_final_status(lp);
  zlvparams_set_long(env, kHidden2116, -1);
  zlvparams_set_int(env, ZLV_PARAM_REPEATPRESOLVE, 0);
  for (int id : kPhase2CutsOff) zlvparams_set_int(env, id, -1);
  if (zlvparams_int_or(env, ZLV_PARAM_NODESEL, 1) == 1) precoeff_link->mipheur7_setraw(env, ZLV_PARAM_NODESEL, 4);
  if (zlvparams_is_default_dbl(env, ZLV_PARAM_BTTOL, zlvparams_dbl_or(env, ZLV_PARAM_BTTOL, 0.9999)) != 0)
    zlvparams_set_dbl(env, ZLV_PARAM_BTTOL, 0.1);
  if (r.intensity == 1) {
    zlvparams_set_long(env, kHiddenNodeInterval, 1);
    zlvparams_set_long(env, ZLV_PARAM_RINSHEUR, 1);
  }
  int st = stubs_mipopt(env, lp, nullptr);
  if (st != 0) return st;
  F->last_phase = 2;
  // The search ends an explored tree with 101 or 102: in phase II that is
  // the end of the enumeration.
  if (!tree_has_work(lp)) enumerated(lp);
  if (holds_solution(lp)) {
    double obj = 0.0, bound = 0.0;
    st = solution_getobjval(env, lp, &obj);
    if (st == 0) st = mipquery_getbestobjval(env, lp, &bound);
    if (st != 0) return st;
    const double sen = lp->lpdata != nullptr && lp->lpdata->objsen < 0 ? -1.0 : 1.0;
    const double a = sen * obj, b = sen * bound;
    const double agap = zlvparams_dbl_or(env, ZLV_PARAM_EPAGAP, 1e-6);
    const double rgap = zlvparams_dbl_or(env, ZLV_PARAM_EPGAP, 1e-4);
    if (a - b <= agap * 1.0000000000001 || a - b <= (std::fabs(a) + 1e-10) * rgap) M->optimality_proven = 1;
  }
  return 0;
}

// Steps after the saved parameters: records, the start and the phases.
int populate_body(ZLVENV *env, ZLVLP *lp) {
  PoolFilterSet *F = solpool_get_filters(lp, nullptr);
  int st = 0;
  if (F == nullptr) {
    st = solpool_filters_create(&F, env, lp, 1);
    if (st != 0) return st;
  }
  SolutionPool *M = nullptr;
  st = solpool_ensure(&M, env, lp, 1);
  if (st != 0) return st;
  if (F == nullptr || M == nullptr) return 1001;
  const bool adv0 = zlvparams_int_or(env, ZLV_PARAM_ADVIND, 1) == 0;
  if (adv0 && F->phase != 2) {
    solpool_clear(env, M, F, 0);
    solpool_reset_counters(M);
    solpool_filters_reset_history(F);
  }
  {
    const int64_t raised = solpool_populate_limit(env) + M->count + M->replaced;
    zlvparams_set_int(env, ZLV_PARAM_POPULATELIM, int32_t(std::min<int64_t>(raised, kIntBig)));
  }
  const int32_t L = M->change_level;

  int32_t intensity = zlvparams_int_or(env, ZLV_PARAM_SOLNPOOLINTENSITY, 0);
  Next next = Next::Phase1;
  bool clear_first = false, resumed = false;
  if (intensity == 0 && F->last_phase != -1 && F->last_intensity == 1) {
    if (adv0) {
      intensity = 2;
      clear_first = true;
    } else if (L == 0) {
      intensity = 1;
      resumed = true;
    } else {
      intensity = 2;
    }
  } else {
    if (intensity == 0) intensity = 2;
    if (adv0) clear_first = true;
    else if (L == 0) resumed = true;
  }
  zlvparams_set_int(env, ZLV_PARAM_SOLNPOOLINTENSITY, intensity);
  if (clear_first) solpool_clear(env, M, F, 0);
  if (resumed) {
    if (F->deleted > 0 || F->last_intensity < intensity) {
      freezer_invalidate(env, lp, 54);
    } else {
      next = choose_resumed(env, lp, F, M, intensity);
      if (next == Next::End) return 0;
    }
  }
  solpool_note_problem_change(env, lp, L);

  Run r{env, lp, F, M, intensity, 0, 0, 0, false};
  r.c0 = M->count;
  r.r0 = M->replaced;
  r.display = zlvparams_int_or(env, ZLV_PARAM_MIPDISPLAY, 2) != 0;
  if (next == Next::Phase1) {
    bool go = false;
    st = phase1(r, &go);
    if (st != 0 || !go) return st;
  }
  return phase2(r);
}

}  // namespace

int solpool_populate(ZLVENV *env, ZLVLP *lp) {
  int st = api_check_env_lp(env, lp);
  if (st != 0) return st;
  if (stubs_benders_wanted(env, lp)) return 1807;
  LimitFrame frame{};
  callback_limits_push(env, &frame, zlvparams_dbl_or(env, ZLV_PARAM_TILIM, 1e75),
                       zlvparams_dbl_or(env, ZLV_PARAM_DETTILIM, 1e75));
  ZLVLP *data = lp;
  if (!ouris_lp_of(lp, &data) || data == nullptr) {
    st = 1009;
  } else if (!ouris_is_mip(data) && (data->lpdata == nullptr || data->lpdata->ctype == nullptr)) {
    st = 3003;
  } else {
    const int32_t capacity = zlvparams_int_or(env, ZLV_PARAM_SOLNPOOLCAPACITY, kIntBig);
    if (capacity == 0) {
      message_printf(env, env_warning_channel(env),
                     "Warning: the solution pool needs a positive capacity in order to be populated.\n");
      if (PoolFilterSet *F = solpool_get_filters(lp, nullptr)) F->last_phase = 1;
    } else if (capacity > 0) {
      st = cache_sync_lp(env, lp);
      if (st == 0) {
        Saved saved[kNumSaved];
        save_all(env, saved);
        st = populate_body(env, lp);
        restore_all(env, saved);
        if (PoolFilterSet *F = solpool_get_filters(lp, nullptr)) {
          F->stage = 0;
          F->phase = 0;
        }
      }
    }
  }
  callback_limits_pop(env);
  return st;
}
