// Presolve verdicts and solution statuses, and the progress routine the
// presolve loops call between steps.
#include "zelvo/env/callback.h"
#include "zelvo/env/env.h"
#include "zelvo/env/limits.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/presolve/preutil_mip_link.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/zeit.h"

// Translates between presolve return codes and solution statuses, and gives long presolve loops a
// point where they report counts and can be interrupted. The progress routine returns 0 to go on,
// or a code when the info callback or the termination check asks to stop. Afterwards an outcome
// routine, one for MIP and one for other problems, turns a verdict code into lp->solstat and
// returns 0, while codes it does not recognise as verdicts come back unchanged. The
// status-to-error routine maps in the opposite direction.
int preutil_presolve_progress(ZLVENV *env, ZLVLP *lp, TimerRecord *timer) {
  if (lp == nullptr || lp->presolve == nullptr || env == nullptr) return 0;
  const PresolveState *ps = lp->presolve;
  if (zlvparams_int_or(env, 1043, 1) != 0 && timer != nullptr &&
      zeit_ticks_interval_passed(env, timer, -1)) {
    ZLVCHNL *ch = env_results_channel(env);
    if (ps->agg_substitutions != 0) {
      message_printf(env, ch, "Aggregator has done %lld substitutions...\n",
                     static_cast<long long>(ps->agg_substitutions));
    } else {
      message_printf(env, ch, "Presolve has eliminated %lld rows and %lld columns...\n",
                     static_cast<long long>(ps->rows_removed),
                     static_cast<long long>(ps->cols_removed));
      if (ps->is_mip && ps->bounds_tightened > 0)
        message_printf(env, ch, "Presolve has improved bounds %lld times...\n",
                       static_cast<long long>(ps->bounds_tightened));
    }
  }
  LegacyCallbackFunc info = nullptr;
  void *handle = nullptr;
  callback_getinfocallbackfunc(env, &info, &handle);
  if (info != nullptr) {
    // The lock covers only the callback itself and is released before the result is tested, so the
    // 1106 return cannot leave it held.
    CallbackLock lock{};
    callback_lock(&lock, env);
    const int r = info(env, lp, 7, handle);
    callback_unlock(&lock);
    if (r != 0) return 1106;
  }
  const int t = callback_check_termination(env);
  return t == 0 ? 0 : preutil_limit_status_to_error(t);
}

// A status without an entry comes back unchanged, so the result need not be an error code: 1 gives
// 1, and 103 gives 1117 only when mip is nonzero.
int preutil_status_to_error(int s, int mip) {
  switch (s) {
    case 2: return 1118;
    case 3: return 1117;
    case 4: return 1101;
    case 11: return 1123;
    case 13: return 1106;
    case 25: return 1124;
    default: break;
  }
  if (mip) {
    switch (s) {
      case 103: return 1117;
      case 107: case 108: return 1123;
      case 113: case 114: return 1106;
      case 118: return 1118;
      case 119: return 1101;
      case 131: case 132: return 1124;
      default: break;
    }
  }
  return s;
}

namespace {

// Every structural column bounded in its improving direction.
bool objective_bounded(const ZLVLP *lp) {
  const LpData *d = lp->lpdata;
  // Flips costs to the minimizing sense: with objsen -1 and cost 2, c is -2, so the column needs
  // an upper bound below 1e20.
  const double sigma = d->objsen < 0 ? -1.0 : 1.0;
  for (int32_t j = 0; j < d->cols; ++j) {
    const double c = sigma * d->obj[j];
    if (c > 0 && !(d->lb[j] > -1e20)) return false;
    if (c < 0 && !(d->ub[j] < 1e20)) return false;
  }
  return true;
}

}  // namespace

int preutil_presolve_outcome(ZLVENV *env, ZLVLP *lp, int c) {
  if (!ouris_is_problem(lp)) return c;
  int32_t status;
  switch (c) {
    case 1101:
      // 1101 leaves infeasible or unbounded open. Bounded costs rule out unbounded, giving 3; a QP
      // with a nonconvex target skips that test, as linear costs alone say nothing about its
      // quadratic part.
      status = ouris_is_qp(lp) && ouris_target_nonconvex(env) ? 4 : objective_bounded(lp) ? 3 : 4;
      break;
    case 1106: status = 13; break;
    case 1117: status = 3; break;
    case 1118: status = 2; break;
    case 1124: status = 25; break;
    case 1123: status = 11; break;
    default: return c;
  }
  lp->solstat = status;
  load_clear_solution_valid(lp);
  return 0;
}

int preutil_presolve_outcome_mip(ZLVLP *lp, int c, DetClock *) {
  if (!ouris_is_problem(lp)) return c;
  // The "with solution" statuses hold when the search keeps an incumbent.
  const bool sol = preutil_mip_link->mipincum_has_mip_data(lp) != 0;
  int32_t status;
  switch (c) {
    case 0: return 0;
    case 106: status = sol ? 105 : 106; break;
    case 108: case 1123: status = sol ? 107 : 108; break;
    case 110: status = sol ? 109 : 110; break;
    case 112: status = sol ? 111 : 112; break;
    case 114: case 1106: status = sol ? 113 : 114; break;
    case 117: status = sol ? 116 : 117; break;
    case 132: case 1124: status = sol ? 131 : 132; break;
    case 204: status = sol ? 203 : 204; break;
    case 1101:
      status = objective_bounded(lp) ? (sol ? 101 : 103) : (sol ? 118 : 119);
      break;
    // With an incumbent, an infeasible remainder proves that incumbent optimal, hence 101 and not
    // 103.
    case 1117: status = sol ? 101 : 103; break;
    case 1118: status = 118; break;
    default:
      // Codes of magnitude 1000 or more are errors and leave solstat untouched; smaller ones
      // already are statuses and are stored as they stand.
      if (c >= 1000 || c <= -1000) return c;
      status = c;
  }
  lp->solstat = status;
  return 0;
}

bool preutil_dual_reductions_allowed(ZLVENV *env) {
  const int32_t r = zlvparams_int_or(env, ZLV_PARAM_REDUCE, 3);
  return r == 2 || r == 3;
}
