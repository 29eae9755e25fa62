// Largest primal and dual steps along the current direction.
#pragma once
#include "zelvo.h"

struct BarrierModel;

void barrat_step_ratios(ZLVENV *env, BarrierModel *model, double *ap, double *ad);
