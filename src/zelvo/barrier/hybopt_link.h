// The QP layer's steps the barrier driver runs for quadratic problems:
// presolve, the cone optimiser and crossover. The QP layer fills this
// table at library start-up.
#pragma once
#include <cstdint>

#include "zelvo.h"

struct TimerRecord;

struct HyboptLink {
  int (*socpopt_opt)(ZLVENV *env, ZLVLP *lp);
  int (*socpopt_presolved_opt)(ZLVENV *env, ZLVLP *lp, int (*run)(void *ctx), void *ctx);
  int (*qpcross_opt)(ZLVENV *env, ZLVLP *qp, TimerRecord *timer, int32_t method);
};

extern const HyboptLink *hybopt_link;
