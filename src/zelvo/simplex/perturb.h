// Perturbation of costs (dual) and bounds (primal) with the random
// generator of the environment, and the bound and cost shifts that keep
// single candidates feasible.
#pragma once
#include <cstdint>

#include "zelvo.h"

struct DetClock;

struct PerturbState {
  int32_t state;          // 1 while a perturbation is active
  int64_t starts;         // perturbation starts in this solve
  int32_t shifting;       // shifts allowed
  int64_t shifts;         // shifts made
  int64_t shift_limit;    // shifts allowed while below it
  double size;            // EPPER
  double saved_offset;    // objective offset the dual removal puts back
};

void perturb_init(PerturbState *s, ZLVENV *env);
void perturb_init_pivoting(PerturbState *s, int32_t shifting);
int perturb_start_dual(PerturbState *s, ZLVENV *env, ZLVLP *lp);
int perturb_start_primal(PerturbState *s, ZLVENV *env, ZLVLP *lp);
double perturb_cost(PerturbState *s, ZLVENV *env, ZLVLP *lp, int32_t j);
void perturb_bounds(PerturbState *s, ZLVENV *env, ZLVLP *lp, int32_t j);
int perturb_remove_dual(PerturbState *s, ZLVENV *env, ZLVLP *lp);
int perturb_remove_primal(PerturbState *s, ZLVENV *env, ZLVLP *lp);
// End of solve: removal by method and the objective-limit reset.
int perturb_remove(ZLVENV *env, ZLVLP *lp);

// ---- Bound and cost shifting --------------------------------------------------------
// 1 shifted, 0 refused.
int shift_cost(PerturbState *s, ZLVLP *lp, int32_t j);
// Shifts a negative reduced cost of column j to exactly 0 (the long-step
// dual test); 1 shifted, 0 refused.
int shift_cost_to_zero(PerturbState *s, ZLVLP *lp, int32_t j);
double shift_cost_by(PerturbState *s, ZLVLP *lp, int32_t j, double amount);
void shift_all_costs(PerturbState *s, ZLVLP *lp, DetClock *clock);
int shift_bound(PerturbState *s, ZLVLP *lp, int32_t r);
void shift_all_bounds(PerturbState *s, ZLVLP *lp, DetClock *clock);
void shift_superbasic_bounds(PerturbState *s, ZLVLP *lp, DetClock *clock);

// The perturbation messages: shown while the simplex display is on, on
// the results channel.
bool perturb_display(ZLVENV *env);
void perturb_say(ZLVENV *env, const char *text);
