// Bookkeeping of a superbasic clean-up after each removed entry: the
// phase-1 count, the basis interval file, the periodic elapsed-time line
// and the iteration log of the method the clean-up interrupted.
#pragma once
#include <cstdint>

#include "zelvo.h"

struct TimerRecord;

struct SbcleanLog {
  int32_t method = 1;          // method in use before the clean-up (2: dual log)
  int64_t last_logged = 0;     // iteration count of the last elapsed-time line
  int32_t last_refactors = 0;  // refactor count at the last short log line
  bool first = true;           // no log line written yet
};

SbcleanLog sbclean_log_start(const ZLVLP *lp, int32_t method);
// One entry removed by an iteration; phase1: the iteration counts in
// phase 1 as well.
void sbclean_log_success(ZLVENV *env, ZLVLP *lp, TimerRecord *timer, SbcleanLog *log, bool phase1);
