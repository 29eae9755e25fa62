/*
 * Solves one node LP with a given optimiser, and on top of that picks method and pricing from
 * statistics gathered over earlier solves. The adaptive entry scores the configurations in the
 * search state, writes the winning pricing into the environment, calls the plain solve and books
 * the spent ticks and iterations back under the state's access lock, where the next choice finds
 * them. The plain solve changes parameters through guard objects, loops over retries, then turns
 * the LP status into a return code, an outcome record and an objective in the minimising sense.
 * Guards must be built before the parameters they cover are changed, since they remember the value
 * seen at construction.
 */
#include "zelvo/mip/mipslvlp.h"

#include <cmath>

#include "zelvo/env/callback.h"
#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/mipbb_sep_link.h"
#include "zelvo/mip/mipbbusr.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipkappa.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/miplock.h"
#include "zelvo/mip/miprunctx.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/query.h"
#include "zelvo/model/solution.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/simplex/oddutil.h"
#include "zelvo/simplex/simparam.h"
#include "zelvo/simplex/stubs.h"
#include "zelvo/simplex/zlvsift.h"

namespace {

constexpr int kHiddenFixedInt = 2123;
constexpr int kHiddenNoAdvance = 2088;
constexpr int kHiddenCutoffMode = 2114;
constexpr int kHiddenQcpTol = 3032;
constexpr int kHiddenQcp3030 = 3030;
constexpr int kHiddenQcp3015 = 3015;
constexpr int kHiddenAutoLp = 3037;
// An iteration budget at or above this value leaves the iteration limit alone in
// mipslvlp_solvenodelp.
constexpr int64_t kNoBudget = 9223372036800000000LL;

struct Config {
  int method, param, value;
};
// The row number is the configuration number and the statistics slot. Rows 0 to 3 are dual and 4
// to 8 primal, and the callers pass exactly these ranges. The tests for 2, 3, 7 and 8 elsewhere in
// the code also rely on this order, so a row cannot be moved alone.
constexpr Config kConfigs[9] = {{2, ZLV_PARAM_DPRIIND, 5},  {2, ZLV_PARAM_DPRIIND, 6},
                                {2, ZLV_PARAM_DPRIIND, 4},  {2, ZLV_PARAM_DPRIIND, 2},
                                {1, ZLV_PARAM_PPRIIND, 1},  {1, ZLV_PARAM_PPRIIND, -1},
                                {1, ZLV_PARAM_PPRIIND, 4},  {1, ZLV_PARAM_PPRIIND, 3},
                                {1, ZLV_PARAM_PPRIIND, 2}};

uint64_t clock_now(ZLVENV *env) { return detmt_env_clock(env)->count; }

int32_t ip(ZLVENV *env, int id) { return zlvparams_int_or(env, id, 0); }

// Cutoff of the search, read under the incumbent store's lock: the
// initial cutoff when the store does not prune by the incumbent, the
// incumbent's objective when it does and mode 3 asks for the prune value.
double read_cutoff(ZLVENV *env, MipSearchState *state) {
  // A missing state, store or record gives 1e75, which stands for no cutoff.
  MipIncumbentStore *s = state != nullptr ? state->incumbent : nullptr;
  if (s == nullptr || s->record == nullptr) return 1e75;
  if (s->lock != nullptr) mip_rwlock_rdlock_timed(env, s->lock);
  double c = s->incumbent_prunes != 0 ? s->record->cutoff : s->record->initial_cutoff;
  // The comparison with 1e75 keeps an unset incumbent objective from replacing the cutoff. With
  // cutoff 99.5 and incumbent 100, mode 3 returns 100 and other modes 99.5.
  if (simparam::int_or<kHiddenCutoffMode>(env, 0) == 3 && s->incumbent_prunes != 0 && s->record->solution.objective < 1e75)
    c = s->record->solution.objective;
  if (s->lock != nullptr) zlvlock_rw_unlock(s->lock);
  return c;
}

bool optimal_status(int s) { return s == 1 || s == 5; }

// Codes that go back to the caller instead of being noted in the outcome and dropped. The sign is
// ignored because run_method can hand back negated statuses.
bool kept_error(int code) {
  const int a = code < 0 ? -code : code;
  return a == 1001 || a == 1027 || a == 5002 || a == 1018 || a == 9034 || a == 1807;
}

// A failing query counts as no solution, so callers need no error path of their own.
bool has_solution(ZLVENV *env, ZLVLP *lp) {
  int method = 0, type = 0, pf = 0, df = 0;
  return solution_solninfo(env, lp, &method, &type, &pf, &df) == 0 && type != 0;
}

// A failed query or a negative count becomes 0, so the sums built from it never shrink.
int64_t simplex_its(ZLVENV *env, ZLVLP *lp) {
  int32_t st = 0;
  const int64_t n = query_getitcnt(env, lp, &st);
  return st == 0 && n > 0 ? n : 0;
}
int64_t barrier_its(ZLVENV *env, ZLVLP *lp) {
  int32_t st = 0;
  const int64_t n = query_getbaritcnt(env, lp, &st);
  return st == 0 && n > 0 ? n : 0;
}

// Saved integer, long and double parameter Id, put back by the destructor
// when the call changed it.
template <int Id>
struct SavedInt {
  ZLVENV *env;
  int32_t value;
  explicit SavedInt(ZLVENV *e) : env(e), value(simparam::int_or<Id>(e, 0)) {}
  ~SavedInt() {
    // The raw write also puts back a value the setter would refuse, such as a dual pricing of 6.
    if (simparam::int_or<Id>(env, 0) != value) mipslvlp_setint_raw(env, Id, value);
  }
};
template <int Id>
struct SavedDbl {
  ZLVENV *env;
  double value;
  explicit SavedDbl(ZLVENV *e) : env(e), value(simparam::dbl_or<Id>(e, 0.0)) {}
  ~SavedDbl() {
    // Written as a negated equality so that a NaN on either side also leads to a restore.
    if (!(simparam::dbl_or<Id>(env, 0.0) == value)) zlvparams_set_dbl(env, Id, value);
  }
};
template <int Id>
struct SavedLong {
  ZLVENV *env;
  int64_t value;
  explicit SavedLong(ZLVENV *e) : env(e), value(simparam::long_or<Id>(e, 0)) {}
  ~SavedLong() {
    if (simparam::long_or<Id>(env, 0) != value) zlvparams_set_long(env, Id, value);
  }
};

// The settings set_qcp_params changes, put back when the guard goes.
struct SavedQcpParams {
  // This list has to match what set_qcp_params writes. A setting added there but not here would
  // stay changed for later node LPs.
  SavedInt<ZLV_PARAM_ADVIND> advind;
  SavedInt<ZLV_PARAM_PREIND> preind;
  SavedInt<ZLV_PARAM_REDUCE> reduce;
  SavedInt<kHiddenQcp3030> h3030;
  SavedInt<kHiddenQcp3015> h3015;
  SavedDbl<kHiddenQcpTol> tol;
  explicit SavedQcpParams(ZLVENV *e) : advind(e), preind(e), reduce(e), h3030(e), h3015(e), tol(e) {}
};

// Restores nothing itself, so the caller must hold a SavedQcpParams built before this call.
void set_qcp_params(ZLVENV *env) {
  zlvparams_set_int(env, ZLV_PARAM_ADVIND, 0);
  zlvparams_set_int(env, ZLV_PARAM_PREIND, 1);
  // Sets the lowest bit and keeps the rest: 0 becomes 1, 2 becomes 3, and 3 stays.
  zlvparams_set_int(env, ZLV_PARAM_REDUCE, simparam::int_or<ZLV_PARAM_REDUCE>(env, 0) | 1);
  // Fills in the tolerance only when it is zero, so a value already chosen stays in force.
  if (simparam::dbl_or<kHiddenQcpTol>(env, 0.0) == 0.0) zlvparams_set_dbl(env, kHiddenQcpTol, 0.01);
  zlvparams_set_int(env, kHiddenQcp3030, 1);
  zlvparams_set_int(env, kHiddenQcp3015, 3);
}

// One run of a method; *k receives the iterations to count.
int run_method(ZLVENV *env, ZLVLP *lp, int method, int64_t *k) {
  *k = 0;
  // The QP flag is false for a QCP, so the branches below can treat the two as exclusive.
  const bool qcp = ouris_is_qcp(lp) != 0;
  const bool qp = !qcp && ouris_is_qp(lp) != 0;
  int st = 0;
  auto both = [&] { return simplex_its(env, lp) + barrier_its(env, lp); };
  switch (method) {
    case 0:
      if (qcp) {
        SavedQcpParams saved(env);
        set_qcp_params(env);
        st = stubs_hybbaropt(env, lp, nullptr, 0);
      } else if (lp->nodeqcp != nullptr) {
        SavedInt<ZLV_PARAM_LPMETHOD> m(env);
        zlvparams_set_int(env, ZLV_PARAM_LPMETHOD, 2);
        st = stubs_lpopt(env, lp, nullptr);
        // The error filter in mipslvlp_solvenodelp compares and records magnitudes, so the
        // negative sign does not change how this status is classed.
        if (st > 0) st = -st;
      } else if (qp) {
        st = stubs_hybbaropt(env, lp, nullptr, 1);
      } else {
        SavedInt<ZLV_PARAM_LPMETHOD> m(env);
        SavedDbl<kHiddenAutoLp> h(env);
        zlvparams_set_int(env, ZLV_PARAM_LPMETHOD, 0);
        // Replaces the value only while it is at its default, so an explicit setting wins.
        if (zlvparams_is_default_dbl(env, kHiddenAutoLp, simparam::dbl_or<kHiddenAutoLp>(env, 0.0)))
          zlvparams_set_dbl(env, kHiddenAutoLp, 1.0);
        st = stubs_lpopt(env, lp, nullptr);
      }
      // Without a solution *k stays 0, so a run that failed adds nothing to the caller's iteration
      // total. The other methods follow the same rule.
      if (st == 0 && has_solution(env, lp)) *k = both();
      return st;
    case 1:
      st = stubs_primopt(env, lp, nullptr);
      if (st == 0 && has_solution(env, lp)) *k = simplex_its(env, lp);
      return st;
    case 2:
      st = stubs_dualopt(env, lp, nullptr);
      if (st == 0 && has_solution(env, lp)) *k = simplex_its(env, lp);
      return st;
    case 3:
      st = stubs_hybnetopt(env, lp, nullptr, 'd');
      if (st == 0 && has_solution(env, lp)) *k = simplex_its(env, lp);
      return st;
    case 4: {
      // An LP that already has a basis first gets a dual simplex run limited to one iteration. If
      // that ends optimal, the barrier is skipped and *k stays 0.
      if (ouris_has_basis(lp) && !qcp && simparam::int_or<ZLV_PARAM_ADVIND>(env, 0) != 0) {
        {
          // The inner block ends the guard's life here, so the barrier and the simplex pass below
          // run with the original iteration limit.
          SavedLong<ZLV_PARAM_ITLIM> it(env);
          zlvparams_set_long(env, ZLV_PARAM_ITLIM, 1);
          st = stubs_dualopt(env, lp, nullptr);
        }
        if (st != 0 || optimal_status(lp->solstat)) return st;
      }
      const int32_t soltype = simparam::int_or<ZLV_PARAM_SOLUTIONTYPE>(env, 0);
      SavedInt<ZLV_PARAM_BARCROSSALG> cross(env);
      // Taken for every kind of problem, not just a QCP, because the simplex pass below switches
      // the advanced start on and this guard is what puts it back.
      SavedQcpParams saved(env);
      if (qcp) set_qcp_params(env);
      // For a QP, the value 0 is turned into 1, which also makes the follow-up pass below choose
      // primal rather than dual.
      if (qp && simparam::int_or<ZLV_PARAM_BARCROSSALG>(env, 0) == 0) zlvparams_set_int(env, ZLV_PARAM_BARCROSSALG, 1);
      st = stubs_hybbaropt(env, lp, nullptr, 0);
      // Read now, before the simplex pass below can change what the LP reports.
      const int64_t kb = barrier_its(env, lp);
      const int s = lp->solstat;
      // A simplex pass follows only when the barrier finished without a basis. Statuses 11, 13 and
      // 25 are left as they are, because the caller maps them to 108, 114 and 132.
      if (st == 0 && s != 13 && s != 11 && s != 25 && !qcp && lp->nodeqcp == nullptr && soltype != 2 &&
          !ouris_has_basis(lp)) {
        zlvparams_set_int(env, ZLV_PARAM_ADVIND, 1);
        st = simparam::int_or<ZLV_PARAM_BARCROSSALG>(env, 0) == 1 ? stubs_primopt(env, lp, nullptr)
                                                 : stubs_dualopt(env, lp, nullptr);
      }
      // The barrier's iterations count once the pass left a solution.
      if (st == 0 && has_solution(env, lp)) *k = kb;
      return st;
    }
    case 5: {
      st = stubs_siftopt(env, lp, nullptr);
      if (st == 0 && has_solution(env, lp)) *k = zlvsift_solution_itcnt(env, lp, nullptr);
      return st;
    }
    case 6:
      st = stubs_concurrentopt(env, lp, nullptr, 1);
      if (st == 0 && has_solution(env, lp)) *k = both();
      return st;
    default:
      // An unknown method code runs nothing and reports success, leaving the LP's status as it
      // was.
      return 0;
  }
}

}  // namespace

int mipslvlp_copy_target_link(ZLVENV *env, ZLVLP *clone, const ZLVLP *target) {
  if (target->mipdata == nullptr || target->mipdata->nodelink == nullptr) return 0;
  return mipslvlp_copy_node_link(env, clone, target->mipdata->nodelink);
}

int mipslvlp_copy_node_link(ZLVENV *env, ZLVLP *copy, const NodeLpLink *link) {
  if (env == nullptr || copy == nullptr || link == nullptr) return 0;
  // The new block is attached to the copy at once, so it stays there with no link if the
  // allocation below fails.
  if (copy->mipdata == nullptr) {
    MipData *block = nullptr;
    if (int st = mip_newmipdata(env, &block, 1); st != 0) return st;
    copy->mipdata = block;
  }
  // Allocated before the old record is freed, so running out of memory leaves the copy's present
  // link intact.
  auto *own = static_cast<NodeLpLink *>(zlvsys_calloc(env->allocator, 1, sizeof(NodeLpLink)));
  if (own == nullptr) return 1001;
  *own = NodeLpLink{link->ncols, -1, nullptr, link->ctype, link->built_from};
  zlvsys_free(env->allocator, &copy->mipdata->nodelink);
  copy->mipdata->nodelink = own;
  return 0;
}

void mipslvlp_setint_raw(ZLVENV *env, int id, int32_t value) {
  // The regular setter goes first. Only a value it refuses is stored directly, and an id without a
  // value slot is silently ignored.
  if (zlvparams_set_int(env, id, value) == 0) return;
  void *p = zlvparams_value_ptr(env, id);
  if (p != nullptr) *static_cast<int32_t *>(p) = value;
}

void mipslvlp_configof(int c, int *method, int *param, int *value) {
  if (c < 0 || c > 8) {
    *method = -1;
    *param = 0;
    *value = 0;
    return;
  }
  *method = kConfigs[c].method;
  *param = kConfigs[c].param;
  *value = kConfigs[c].value;
}

double mipslvlp_cfgscore(const MipSearchState *st, int c, double prior) {
  // The prior acts like extra solves that cost nothing, which favours configurations with few
  // samples. A total of 3000 over 5 solves scores 600 with prior 0 and 200 with prior 10. An
  // untried one scores 0 with prior 10 and so gets its turn, but 1e75 with prior 0.
  const double d = prior + double(st->stats.lpstat_count[c]);
  return d > 0 ? double(st->stats.lpstat_first[c]) / d : 1e75;
}

double mipslvlp_cfgavgiters(const MipSearchState *st, int c) { return mipsoln_lpstat_mean_second(st, c); }

void mipslvlp_cfgrecord(MipSearchState *st, int c, uint64_t ticks, int64_t iterations) {
  mipsoln_lpstat_add(st, c, ticks, iterations);
}

int mipslvlp_chooseconfig(ZLVENV *env, const MipSearchState *st, const MipWorkerContext *w, int first,
                          int last, double *avg, double prior, double *best) {
  // win is the best of all candidates, and alt the best when configurations 3 and 8 are left out.
  int win = -1, alt = -1;
  double ws = 1e75, as = 1e75;
  const bool memory = simparam::int_or<ZLV_PARAM_MEMORYEMPHASIS>(env, 0) != 0;
  for (int c = first < 0 ? 0 : first; c <= last && c <= 8; ++c) {
    const Config &k = kConfigs[c];
    // A worker with a fixed algorithm does not see configurations of another method, so a range of
    // the wrong method gives -1.
    if (w != nullptr && !w->auto_subalg && k.method != w->node_alg) continue;
    const bool is_dual = k.param == ZLV_PARAM_DPRIIND;
    const bool free_rule = w == nullptr || (is_dual ? w->auto_dgradient : w->auto_pgradient);
    // Under memory emphasis, pricing value 2 is passed over while the rule is free, unless the
    // environment already uses it.
    if (memory && free_rule && k.value == 2 && ip(env, k.param) != 2) continue;
    const double s = mipslvlp_cfgscore(st, c, prior);
    // The first candidate is taken whatever its score, so a range with no samples still returns
    // its first admissible index, with a best score of 1e75. Ties keep the lower index.
    if (win < 0 || s < ws) {
      win = c;
      ws = s;
    }
    if (c != 3 && c != 8 && (alt < 0 || s < as)) {
      alt = c;
      as = s;
    }
  }
  // When the alternative needs fewer than 20 iterations on average, it replaces configuration 3 or
  // 8 even though its score is worse. If 3 scores 50 and 0 scores 60 with a mean of 12 iterations,
  // the result is 0 and *best becomes 60.
  if ((win == 3 || win == 8) && alt >= 0 && mipslvlp_cfgavgiters(st, alt) < 20) {
    win = alt;
    ws = as;
  }
  if (best != nullptr) *best = win >= 0 ? ws : 1e75;
  if (avg != nullptr) *avg = win >= 0 ? mipslvlp_cfgavgiters(st, win) : 1e75;
  return win;
}

namespace {

// The user's simplex, barrier, network and sifting displays for one node
// LP solve at MIP display level 5, from the nearest environment up the
// parent chain whose MIP run keeps them; the environment's own values come
// back at the end.
class NodeLpDisplay {
 public:
  explicit NodeLpDisplay(ZLVENV *env) : env_(env) {
    if (simparam::int_or<ZLV_PARAM_MIPDISPLAY>(env, 1) < 5) return;
    const ZLVENV *e = env;
    while (e != nullptr && e->mip_display_kept == 0) e = e->parent;
    if (e == nullptr) return;
    for (int k = 0; k < 4; ++k) {
      saved_[k] = simparam_int(kIds[k]);
      // The kept displays are read from entry 1 on; entry 0 has no counterpart in kIds.
      mipslvlp_setint_raw(env, kIds[k], e->mip_user_display[k + 1]);
    }
    // Set only after all four values are saved, so the destructor does nothing when the
    // constructor returned early.
    set_ = true;
  }
  ~NodeLpDisplay() {
    if (set_)
      for (int k = 0; k < 4; ++k) mipslvlp_setint_raw(env_, kIds[k], saved_[k]);
  }
  // A copy would restore the saved values a second time, possibly over newer ones.
  NodeLpDisplay(const NodeLpDisplay &) = delete;
  NodeLpDisplay &operator=(const NodeLpDisplay &) = delete;

 private:
  static constexpr int kIds[4] = {ZLV_PARAM_SIMDISPLAY, ZLV_PARAM_BARDISPLAY, ZLV_PARAM_NETDISPLAY,
                                  ZLV_PARAM_SIFTDISPLAY};
  int32_t simparam_int(int id) const { return ip(env_, id); }
  ZLVENV *env_;
  int32_t saved_[4] = {0, 0, 0, 0};
  bool set_ = false;
};

}  // namespace

int mipslvlp_solvenodelp(ZLVENV *env, MipSearchState *state, ZLVLP *lp, MipData *mipdata, void *runctx,
                         const char *ctype, int method, NodeLpOutcome *outcome, int64_t *iterations,
                         int64_t *ticks, double *objective, double *x) {
  if (env == nullptr || lp == nullptr || lp->lpdata == nullptr) return 1009;
  MipWorkerContext *w = mipdata != nullptr ? mipdata->worker : nullptr;
  const uint64_t t0 = clock_now(env);
  int64_t retries = 0;
  int code = 0;
  // Remembers that the iteration limit was cut to the worker's budget, which decides below whether
  // status 10 means 204.
  bool lowered = false;
  double c = 1e75;
  {
    // Parameters restored on every exit (destructors run in reverse order).
    SavedInt<ZLV_PARAM_PREIND> pre(env);
    SavedInt<ZLV_PARAM_ADVIND> adv(env);
    SavedInt<ZLV_PARAM_REDUCE> red(env);
    SavedDbl<ZLV_PARAM_OBJLLIM> lo(env);
    SavedDbl<ZLV_PARAM_OBJULIM> up(env);
    SavedLong<ZLV_PARAM_ITLIM> itlim(env);
    // The profile hook runs under the environment's callback mutex, off
    // the clock, like every user callback.
    (void)callback_call_info_hook(env, 2);
    // At MIP display level 5 the node LPs log with the user's LP display
    // settings, which the MIP run switched off.
    NodeLpDisplay display(env);
    // Read once, so the objective limit and the objective reported for a cut-off LP come from the
    // same value even if another thread improves the incumbent meanwhile.
    c = read_cutoff(env, state);
    // Code 0 marks the outcome as empty. Later writes test for it, so the first unexpected result
    // is the one kept.
    if (outcome != nullptr) *outcome = {0, -1};
    if (w != nullptr && w->hidden2133 < kNoBudget && state != nullptr) {
      // Budget left after the iterations in the statistics and those added to the state's earlier
      // count since the worker's own mark. With budget 1000, 700 in the statistics, a state count
      // of 150 and a worker mark of 100, 250 remain.
      const int64_t remaining = w->hidden2133 - state->stats.lp_iterations -
                                (state->info.prev_iterations - w->prev_iterations);
      // The budget can only tighten the limit in force, and an overdrawn budget gives a limit of
      // 0.
      if (remaining < itlim.value) {
        zlvparams_set_long(env, ZLV_PARAM_ITLIM, remaining > 0 ? remaining : 0);
        lowered = true;
      }
    }
    // An LP that is already optimal is not solved again; the call goes on to the statistics and
    // outputs.
    bool solved_before = optimal_status(lp->solstat) && has_solution(env, lp);
    // In this mode the LP is solved only when all its non-continuous columns are fixed to within
    // 1e-10. Otherwise the call returns 0 with objective -1e37 and runs no optimiser.
    if (!solved_before && simparam::int_or<kHiddenFixedInt>(env, 0) != 0 && ctype != nullptr) {
      const LpData *d = lp->lpdata;
      uint64_t work = 0;
      for (int32_t j = 0; j < d->cols; ++j) {
        work += 2;
        if (ctype[j] == 'C') continue;
        if (d->ub[j] - d->lb[j] > 1e-10) {
          // Charges just the columns looked at, two units each: stopping at column 4 costs 10.
          detmt_charge(env, work);
          if (objective != nullptr) *objective = -1e37;
          goto exit;
        }
      }
      detmt_charge(env, work);
    }
    if (!solved_before) {
      // The cutoff is in the minimising sense, so a maximisation gets it negated as a lower limit.
      // A cutoff of -50 becomes a lower limit of 50.
      if (lp->lpdata->objsen >= 0)
        zlvparams_set_dbl(env, ZLV_PARAM_OBJULIM, c);
      else
        zlvparams_set_dbl(env, ZLV_PARAM_OBJLLIM, -c);
      if (simparam::int_or<kHiddenNoAdvance>(env, 0) != 0) zlvparams_set_int(env, ZLV_PARAM_ADVIND, 0);
      // The application's solve callback may solve the LP itself.
      bool cb_solved = false;
      if (mipbbusr_has(w, MIPCB_SLOT_SOLVE)) {
        MipRunContext own;
        auto *rc = static_cast<MipRunContext *>(runctx);
        // A caller without a context gets a temporary one on the stack, valid for this callback
        // call alone.
        if (rc == nullptr) {
          mipbbusr_fillctx(&own, env, nullptr, lp, state, lp, mipdata, 0);
          rc = &own;
        }
        rc->ninf = w->node_ninf;
        rc->suminf = w->node_suminf;
        int solved = 0;
        code = mipbbusr_solvecb(env, rc, iterations, &solved);
        if (code != 0) goto exit;
        // The callback's result is accepted except in two cases. Status 4 is solved again with
        // presolve off, and status 2 found by a method other than primal is solved again with
        // primal.
        if (solved) {
          if (lp->solstat == 4)
            zlvparams_set_int(env, ZLV_PARAM_PREIND, 0);
          else if (lp->solstat == 2 && lp->solution != nullptr && lp->solution->method != 1)
            method = 1;
          else
            cb_solved = true;
        }
      }
      const bool qcp = ouris_is_qcp(lp) != 0;
      // A QCP runs only with method 0, or with method 4 when the crossover setting is neither 1
      // nor 2. Anything else is refused with 1031 before an optimiser starts.
      if (!cb_solved && qcp &&
          !(method == 0 || (method == 4 && simparam::int_or<ZLV_PARAM_BARCROSSALG>(env, 0) != 1 &&
                            simparam::int_or<ZLV_PARAM_BARCROSSALG>(env, 0) != 2))) {
        code = 1031;
        goto exit;
      }
      // Each retry uses up the condition that caused it: the reduction setting drops below 2,
      // presolve goes off, or the method becomes primal. The loop therefore ends after a few
      // rounds.
      while (!cb_solved) {
        int64_t k = 0;
        code = run_method(env, lp, method, &k);
        // Adds up over the retries, so the caller sees the work of all runs and not just the last.
        if (iterations != nullptr) *iterations += k;
        preutil_free_presolve(env, lp);
        const int s = lp->solstat;
        if (s == 4 && simparam::int_or<ZLV_PARAM_REDUCE>(env, 0) >= 2 && code == 0) {
          // Takes away the bit worth 2 and keeps the lowest one, so 3 becomes 1 and 2 becomes 0.
          // The guard restores the setting on exit.
          zlvparams_set_int(env, ZLV_PARAM_REDUCE, simparam::int_or<ZLV_PARAM_REDUCE>(env, 0) - 2);
        } else if (s == 2 && simparam::int_or<kHiddenNoAdvance>(env, 0) != 0 && simparam::int_or<ZLV_PARAM_PREIND>(env, 0) != 0 && code == 0) {
          zlvparams_set_int(env, ZLV_PARAM_PREIND, 0);
        } else if (s == 2 && method != 1 && !qcp) {
          method = 1;
        } else {
          break;
        }
        ++retries;
      }
      // Error filter: all but the kept errors are recorded and the solve
      // counts as finished.
      if (code != 0 && !kept_error(code)) {
        if (outcome != nullptr && outcome->code == 0) *outcome = {code < 0 ? -code : code, -1};
        code = 0;
      }
      const int s = lp->solstat;
      // Status 10 under an iteration limit that was not lowered here falls through to the last
      // branch, where it is recorded as an outcome if a solution exists.
      if (s == 10 && lowered)
        code = 204;
      else if (s == 11)
        code = 108;
      else if (s == 25)
        code = 132;
      else if (s == 13)
        code = 114;
      else if (s != 1 && s != 5 && s != 3 && s != 12 && s != 22 && outcome != nullptr && outcome->code == 0) {
        int m = -1, type = 0, pf = 0, df = 0;
        const int q = solution_solninfo(env, lp, &m, &type, &pf, &df);
        if (q != 0) {
          code = q;
          goto exit;
        }
        if (type != 0) *outcome = {s, m};
      }
    }
    // Fractional zero-cost binaries of a fresh simplex optimum move to a
    // bound where their rows allow it.
    if (code == 0 && !solved_before && w != nullptr && ctype != nullptr && lp->solstat == 1 &&
        ouris_has_simplex_solution(lp) && !ouris_is_qp(lp) && !ouris_is_qcp(lp)) {
      // Kept errors become the return code. Any other nonzero result is noted in an empty outcome
      // and the solve still counts as finished.
      const int sh = mipsep_link->mipslack_shift_binaries(env, lp, ctype, w->int_tol);
      if (kept_error(sh < 0 ? -sh : sh)) code = sh < 0 ? -sh : sh;
      else if (sh != 0 && outcome != nullptr && outcome->code == 0) *outcome = {sh < 0 ? -sh : sh, -1};
    }
    // The search state answers the last-subproblem queries from this.
    if (state != nullptr)
      mipsoln_note_sublp(state, lp->solution != nullptr ? lp->solution->method : 0, lp->solstat);
    // The basis condition joins the search's statistics at the worker's
    // sampling level (none by default), without ticks.
    if (w != nullptr && state != nullptr) mipkappa_record(env, w->kappa_stats, state->kappa, lp);
    // Outputs.
    if (code == 0) {
      const int s = lp->solstat;
      // Objectives leave this routine in the minimising sense: a maximisation optimum of 42 is
      // returned as -42.
      const double sense = lp->lpdata->objsen < 0 ? -1.0 : 1.0;
      // x is filled in this branch alone, so after any other status the caller's array is
      // untouched.
      if ((objective != nullptr || x != nullptr) && optimal_status(s)) {
        double obj = 0;
        int stat = 0;
        code = solution_solution(env, lp, &stat, &obj, x, nullptr, nullptr, nullptr);
        if (code == 0 && objective != nullptr) *objective = obj * sense;
      } else if (objective != nullptr && s != 12 && s != 22) {
        int m = -1, type = 0, pf = 0, df = 0;
        code = solution_solninfo(env, lp, &m, &type, &pf, &df);
        // Without an optimum, an objective is passed on only from a dual feasible solution.
        if (code == 0 && type != 0 && df != 0) {
          double obj = 0;
          code = solution_getobjval(env, lp, &obj);
          if (code == 0) *objective = obj * sense;
        }
        // Applied last, so for these statuses -1e37 replaces an objective just read.
        if (code == 0 && (s == 2 || s == 4 || s == 21)) *objective = -1e37;
      } else if (objective != nullptr && simparam::int_or<kHiddenCutoffMode>(env, 0) != 0 && (s == 12 || s == 22)) {
        *objective = c;
      }
    }
  exit:
    // Each retry costs one tick. The guards are still alive here, so the closing hook runs before
    // the parameters are put back.
    detmt_charge(env, uint64_t(retries));
    (void)callback_call_info_hook(env, 3);
  }
  if (ticks != nullptr) *ticks += int64_t(clock_now(env) - t0);
  // Error 13 is given the same code that LP status 13 maps to.
  return code == 13 ? 114 : code;
}

int mipslvlp_adaptivesolve(ZLVENV *env, MipSearchState *state, ZLVLP *lp, MipData *mipdata, void *runctx,
                           const char *ctype, NodeLpOutcome *outcome, int64_t *iterations, int64_t *ticks,
                           double *objective, double *x) {
  // iterations is required because the cost of this solve is measured as the change in it.
  if (env == nullptr || lp == nullptr || iterations == nullptr) return 1009;
  MipWorkerContext *w = mipdata != nullptr ? mipdata->worker : nullptr;
  // Without a state or worker there are no statistics to choose from, so the dual simplex runs
  // with the pricing as set.
  if (state == nullptr || w == nullptr)
    return mipslvlp_solvenodelp(env, state, lp, mipdata, runctx, ctype, 2, outcome, iterations, ticks,
                                objective, x);
  SavedDbl<ZLV_PARAM_DETTILIM> dettilim(env);
  // Asked before the solve, because afterwards the LP may hold norms that this solve itself built.
  const bool pnorms = ouris_has_pnorms(lp) != 0;
  const bool dnorms = ouris_has_dnorms(lp) != 0;
  const uint64_t t0 = clock_now(env);
  const int64_t it0 = *iterations;
  int method = w->node_alg;
  auto set_pricing = [&](int cfg) {
    const Config &k = kConfigs[cfg];
    // A pricing rule the worker does not hold as automatic is left as it is.
    const bool free_rule = k.param == ZLV_PARAM_DPRIIND ? w->auto_dgradient : w->auto_pgradient;
    if (free_rule) mipslvlp_setint_raw(env, k.param, k.value);
  };
  double A = 1e75, S = 1e75;
  // Dual pricing is set here and primal pricing just below, whatever method is chosen later,
  // because the node solve can switch to primal on a retry. A and S also feed the trial decision.
  const int d = mipslvlp_chooseconfig(env, state, w, 0, 3, &A, 0.0, &S);
  if (d >= 0) set_pricing(d);
  const int q = mipslvlp_chooseconfig(env, state, w, 4, 8, nullptr, 0.0, nullptr);
  if (q >= 0) set_pricing(q);
  const double N = double(state->stats.nodes);
  int first = -1, last = -1;
  bool trial = false;
  if (w->auto_subalg) {
    // Primal competes only when the best dual configuration has samples and averages at least 200
    // iterations. A mean of 150 keeps the choice in 0 to 3, while 500 opens 0 to 8 and marks the
    // solve as a trial.
    if (ouris_is_qcp(lp) || simparam::int_or<kHiddenFixedInt>(env, 0) != 0 || A >= 1e75 || A < 200) {
      first = 0;
      last = 3;
    } else {
      first = 0;
      last = 8;
      trial = true;
    }
  } else if (w->node_alg == 2) {
    first = 0;
    last = 3;
  } else if (w->node_alg == 1) {
    first = 4;
    last = 8;
  }
  int c = -1;
  if (first >= 0) {
    // The prior grows with the node count, 20 at 1000 nodes, so thinly sampled configurations keep
    // getting tries. The earlier dual choice used prior 0 and thus the plain averages.
    c = mipslvlp_chooseconfig(env, state, w, first, last, nullptr, 10.0 + std::sqrt(N / 10.0), nullptr);
    if (c >= 0) {
      method = kConfigs[c].method;
      set_pricing(c);
    }
  }
  // A finished solve also counts for the configuration that differs from
  // it only in pricing norms the LP already held; a failed trial for its
  // own configuration alone.
  auto record = [&](int cfg, uint64_t t, int64_t its, bool companions) {
    // The statistics belong to the shared search state, so updates take its write lock.
    mip_rwlock_wrlock_timed(env, &state->access);
    mipslvlp_cfgrecord(state, cfg, t, its);
    if (companions && pnorms && (cfg == 7 || cfg == 8)) mipslvlp_cfgrecord(state, cfg == 7 ? 8 : 7, t, its);
    if (companions && dnorms && (cfg == 2 || cfg == 3)) mipslvlp_cfgrecord(state, cfg == 2 ? 3 : 2, t, its);
    zlvlock_rw_unlock(&state->access);
  };
  int st = 0;
  if (trial && c >= 4 && S < 1e75) {
    // A primal trial may spend 1.2 times the dual's average score, scaled by 2^-20 to the unit of
    // the limit. A score of 5 * 2^20 gives a cap of 6. A tighter limit already set stays.
    const double cap = 1.2 * S * std::ldexp(1.0, -20);
    zlvparams_set_dbl(env, ZLV_PARAM_DETTILIM, cap < dettilim.value ? cap : dettilim.value);
    bool saved = false;
    if (ouris_has_basis(lp)) {
      const int32_t n = lp->lpdata->cols, m = lp->lpdata->rows;
      // The buffers live on the worker and are reused between trials. The column one is allocated
      // once, while the row one is replaced when the LP has more rows than it can hold.
      if (w->basis_cstat == nullptr)
        w->basis_cstat = static_cast<int32_t *>(zlvsys_malloc(env->allocator, sizeof(int32_t) * size_t(n > 0 ? n : 1)));
      if (w->basis_rcap < m || w->basis_rstat == nullptr) {
        zlvsys_free(env->allocator, &w->basis_rstat);
        w->basis_rstat = static_cast<int32_t *>(zlvsys_malloc(env->allocator, sizeof(int32_t) * size_t(m > 0 ? m : 1)));
        w->basis_rcap = w->basis_rstat != nullptr ? m : 0;
      }
      if (w->basis_cstat == nullptr || w->basis_rstat == nullptr) return 1001;
      st = query_getbase(env, lp, w->basis_cstat, w->basis_rstat);
      if (st != 0) return st;
      saved = true;
    }
    st = mipslvlp_solvenodelp(env, state, lp, mipdata, runctx, ctype, method, outcome, iterations, ticks,
                              objective, x);
    // Lifted before the fallback, which has to run under the original limit.
    zlvparams_set_dbl(env, ZLV_PARAM_DETTILIM, dettilim.value);
    if (!(st == 0 && has_solution(env, lp) && lp->solstat != 0)) {
      // A failed trial is booked at ten times its cost, so 3000 ticks count as 30000 and this
      // configuration is unlikely to be picked again soon.
      record(c, 10 * (clock_now(env) - t0), 10 * (*iterations - it0), false);
      const int d2 = mipslvlp_chooseconfig(env, state, w, 0, 3, nullptr, 0.0, nullptr);
      int m2 = 2;
      if (d2 >= 0) {
        m2 = kConfigs[d2].method;
        set_pricing(d2);
      }
      if (saved) {
        // The fallback restarts from the basis held before the trial, not from where the trial
        // stopped.
        st = oddutil_copybase(env, lp, w->basis_cstat, w->basis_rstat);
        if (st != 0) return st;
      }
      return mipslvlp_solvenodelp(env, state, lp, mipdata, runctx, ctype, m2, outcome, iterations, ticks,
                                  objective, x);
    }
  } else {
    st = mipslvlp_solvenodelp(env, state, lp, mipdata, runctx, ctype, method, outcome, iterations, ticks,
                              objective, x);
    if (st != 0) return st;
  }
  // Nothing is recorded while the node count is still 0, so those solves do not enter the
  // averages. A successful trial is booked here at its true cost.
  if (c >= 0 && N > 0) record(c, clock_now(env) - t0, *iterations - it0, true);
  return st;
}
