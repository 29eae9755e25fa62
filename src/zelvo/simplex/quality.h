// Condition of the factorised basis, as the simplex and the solution
// quality queries read it.
#pragma once

#include "zelvo.h"

// Condition-number estimate of the factorised basis (-1 first; 1e75 when
// the estimate grows beyond the cap 1e37); 1258 without a factorisation.
int quality_get_kappa(ZLVENV *env, ZLVLP *lp, double *kappa);
// The same estimate with the caller's cap.
int quality_kappa_capped(ZLVENV *env, ZLVLP *lp, double *kappa, double cap);
