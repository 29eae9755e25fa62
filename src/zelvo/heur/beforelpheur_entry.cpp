// The before-LP phase: the sequential stages on the calling thread, then
// the worker threads beside the root set-up hook, or the hook alone.
#include <initializer_list>

#include "zelvo/env/callback.h"
#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/heur/beforelpheur.h"
#include "zelvo/heur/heurmgr.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipopt.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipuctrl.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"

namespace {

// Lazy constraints, a Benders partition, lazy-constraint or incumbent
// callbacks, quadratic constraints: the stages' points would bypass them.
bool side_conditions(ZLVENV *env, ZLVLP *orig, ZLVLP *lp) {
  // Both problems are looked at because a condition may be attached to either; orig may be null or
  // the same object as lp, and neither case changes the answer.
  for (ZLVLP *p : {orig, lp}) {
    if (p == nullptr) continue;
    if (p->lpdata != nullptr && p->lpdata->lazycons != nullptr) return true;
    if (p->benders != nullptr) return true;
  }
  void *f = nullptr;
  // The status is tested before the pointer, so a query that fails counts as no callback set.
  if (mipuctrl_getlazycb(env, &f, nullptr) == 0 && f != nullptr) return true;
  f = nullptr;
  if (mipuctrl_getincumbentcb(env, &f, nullptr) == 0 && f != nullptr) return true;
  return ouris_has_qconstraints(lp) != 0;
}

// A true result also promises that lp->mipdata->search exists, which beforelpheur_run relies on
// when it reads the state unchecked. The order of the tests matters: column data and types are
// checked for null before the type scan reads them.
bool qualifies(ZLVENV *env, ZLVLP *orig, ZLVLP *lp, int32_t level) {
  if (zlvparams_long_or(env, ZLV_PARAM_HEURFREQ, 0) < 0 || zlvparams_dbl_or(env, ZLV_PARAM_HEUREFFORT, 1.0) == 0 ||
      level < 0)
    return false;
  if (side_conditions(env, orig, lp)) return false;
  const LpData *d = lp->lpdata;
  if (d == nullptr || d->ctype == nullptr || (d->sos != nullptr && d->sos->count > 0)) return false;
  bool integer = false;
  // Every type other than 'C' counts as integer, and the scan stops at the first one.
  for (int32_t j = 0; j < d->cols && !integer; ++j) integer = d->ctype[j] != 'C';
  if (!integer || !ouris_is_milp_or_fixed(lp) || ouris_has_presolve_state(lp)) return false;
  const MipSearchState *s = lp->mipdata != nullptr ? lp->mipdata->search : nullptr;
  return s != nullptr && !(s->incumbent != nullptr && mipincum_has_solution(s->incumbent));
}

bool carries_solution(ZLVLP *orig, ZLVLP *lp) {
  return mipincum_has_mip_data(lp) != 0 || (orig != nullptr && orig != lp && mipincum_has_mip_data(orig) != 0);
}

}  // namespace

int beforelpheur_run(ZLVENV *env, ZLVLP *orig, ZLVLP *lp, const TimerRecord *timer, int allow_workers,
                     BeforeLpHook hook, void *record, int *root_ended, int *hook_called) {
  if (hook_called != nullptr) *hook_called = 0;
  if (env == nullptr || lp == nullptr || lp->lpdata == nullptr) return 1004;
  int32_t level = zlvparams_int_or(env, 2149, 0);
  // Unset therefore means all three stages. Level 1 passes qualifies and skips the stages but can
  // still start workers, while -1 is refused there, so beforelpheur_entry calls the hook by
  // itself.
  if (level == 0) level = 3;
  if (!qualifies(env, orig, lp, level)) return 0;
  MipSearchState *state = lp->mipdata->search;
  const int64_t limit = zlvparams_long_or(env, ZLV_PARAM_INTSOLLIM, 9223372036800000000LL);
  static const int32_t kSequential[3] = {1, 6, 11};
  int f1 = 0;
  for (int k = 0; k < 3; ++k) {
    // Level 2 passes for k = 0 and breaks at k = 1, so it runs stage 1 alone. The solution test is
    // repeated before each stage, since the one just run may have found a point.
    if (level < (k == 0 ? 2 : 3) || carries_solution(orig, lp)) break;
    int flag = 0;
    int st = beforelpheur_run_stage(env, orig, lp, state, kSequential[k], nullptr, timer, &flag);
    // Only stage 1's rerun request is kept; it decides whether the workers get stage 4 first.
    if (k == 0) f1 = flag;
    if (st == 0) st = heurmgr_check_stop(env, lp, state, limit);
    if (st != 0) return st;
  }
  // Later launches on this environment in the same solve run no
  // sequential stage; the solve's parameter snapshot restores the value.
  int changed = 0;
  zlvparams_set_int_if_default(env, 2149, nullptr, 1, &changed);
  auto *rec = static_cast<RootSetupRecord *>(record);
  if (rec != nullptr) {
    rec->workers = 0;
    rec->lp_threads = 0;
  }
  // Worker threads beside the root set-up, when threads are free.
  const int32_t t2138 = zlvparams_int_or(env, 2138, 0);
  // Parameter 2138 permits workers when it is 0 or odd: 1 and 3 pass, 2 and 4 do not. Returning
  // here leaves *hook_called at 0, which hands the hook to the caller.
  if (hook == nullptr || !allow_workers || zlvparams_int_or(env, 2190, 0) == 3 || !(t2138 == 0 || (t2138 & 1) != 0))
    return 0;
  int called = 0;
  const int st = beforelpheur_launch_workers(env, orig, lp, timer, f1, hook, record, root_ended, &called);
  if (hook_called != nullptr) *hook_called = called;
  return st;
}

int beforelpheur_entry(ZLVENV *env, ZLVLP *orig, ZLVLP *lp, const TimerRecord *timer, int allow_workers,
                       BeforeLpHook hook, void *record, int *root_ended) {
  if (root_ended != nullptr) *root_ended = 0;
  int called = 0;
  int st = beforelpheur_run(env, orig, lp, timer, allow_workers, hook, record, root_ended, &called);
  auto *rec = static_cast<RootSetupRecord *>(record);
  if (rec != nullptr) st = mipopt_stop_or_polish(env, lp, st, rec->polish_time, rec->polish_dettime);
  if (st == 0 && hook != nullptr) {
    // The launcher may already have run the hook beside the workers; a second call would repeat
    // the root set-up, so then its status is read from the record instead.
    if (!called) {
      const int h = hook(env, record);
      if (rec != nullptr) rec->status = h;
      return h;
    }
    return rec != nullptr ? rec->status : 0;
  }
  return st;
}
