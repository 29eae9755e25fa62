/*
 * Does the counting and output that follow each entry removed by a superbasic clean-up. The caller
 * keeps one log record per clean-up, started before the first removal, and passes it to every
 * success call, which uses it to pace the output and to pick the primal or dual log.
 */
#include "zelvo/simplex/sbclean_log.h"

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/lu/lu.h"
#include "zelvo/lu/simputil.h"
#include "zelvo/model/load.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/zeit.h"
#include "zelvo/simplex/dualopt.h"
#include "zelvo/simplex/primopt.h"

namespace {

int32_t refactors(const ZLVLP *lp) { return lp->factor != nullptr ? lp->factor->forced_refactors : 0; }

}  // namespace

SbcleanLog sbclean_log_start(const ZLVLP *lp, int32_t method) {
  SbcleanLog log;
  log.method = method;
  log.last_refactors = refactors(lp);
  return log;
}

void sbclean_log_success(ZLVENV *env, ZLVLP *lp, TimerRecord *timer, SbcleanLog *log, bool phase1) {
  SolutionRecord *s = lp->solution;
  if (s == nullptr) return;
  // Counted before the check for a null env, so the count holds even when nothing can be printed.
  if (phase1) s->lscalar[1] += 1;
  const int64_t it = s->lscalar[0];
  if (env == nullptr) return;
  int64_t interval = 0;
  if (zlvparams_get_long(env, 1004, &interval) == 0 && interval > 0 && it % interval == 0)
    simputil_write_basis_file(env, lp, 'x');
  const int32_t display = primopt_int_param(env, ZLV_PARAM_SIMDISPLAY, 1);
  ZLVCHNL *ch = env_results_channel(env);
  if (display == 0 || ch == nullptr) return;
  if (timer != nullptr && it > 0 && it % 1000 == 0 && it >= log->last_logged + 1000 &&
      zeit_ticks_interval_passed(env, timer, -1.0)) {
    zeit_print_elapsed(env, ch, "Elapsed time = ", timer, it, "iterations");
    log->last_logged = it;
  }
  // The dual log needs the dual work record, so without one the primal log is used.
  const bool dual = log->method == 2 && lp->dual != nullptr;
  if (display >= 2) {
    if (dual)
      dualopt_log_verbose(env, lp);
    else
      primopt_log_verbose(env, lp);
  } else if (log->first || refactors(lp) != log->last_refactors) {
    if (dual)
      dualopt_log_line(env, lp);
    else
      primopt_log_line(env, lp);
  }
  log->first = false;
  log->last_refactors = refactors(lp);
}
