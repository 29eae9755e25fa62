// The simplex's side of the factor drivers: the table through which the
// factorisation, its singularity repair and its header sort keep the
// simplex's pricing records, row-wise copy, superbasic lists and basis
// position map in step with the basis header.
#pragma once

#include "zelvo.h"

// Registers the table with the factor (idempotent). Called wherever the
// simplex creates one of those records.
void faclink_pricing_register();

// Weight of the pricing in the update cost rule of the factor: 10 for
// primal steepest edge as the primal work's only pricing record, 12 for
// dual steepest edge (no primal work), else 20.
double faclink_update_cost_weight(const ZLVLP *lp);
