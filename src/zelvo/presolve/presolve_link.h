// Presolve's calls into the simplex role: the multi-objective test and the
// busy count of an optimising call, the thread-level MIP solve of a
// subproblem and the LP optimizer, and the installation of a start from postsolved values. The
// simplex role fills the table at library start-up
// (presolve_register_links).
#pragma once
#include <cstdint>

#include "zelvo.h"

struct TimerRecord;

struct PresolveLink {
  int (*stubs_is_multiobj)(const ZLVLP *lp);
  int32_t (*stubs_busy_count)(const ZLVLP *lp);
  int (*stubs_run_mipopt)(ZLVENV *env, ZLVLP *lp, TimerRecord *timer);
  int (*stubs_lpopt)(ZLVENV *env, ZLVLP *lp, TimerRecord *timer);
  int (*oddutil_install_start)(ZLVENV *env, ZLVLP *lp, const int32_t *cstat, const int32_t *rstat,
                               const double *x, const double *slack, const double *dj,
                               const double *pi, int32_t mode);
};

extern const PresolveLink *presolve_link;

// Fills presolve_link; called once from library start-up.
void presolve_register_links();
