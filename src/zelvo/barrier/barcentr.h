// Central corrections of a direction and centrality repair of the iterate.
#pragma once
#include <cstdint>

#include "zelvo.h"

struct BarrierModel;

// Corrects the complementarity products outside a box around their mean at
// a slightly longer trial step; *count receives the products corrected.
void barcentr_correct(ZLVENV *env, BarrierModel *model, int64_t *count, double mu_t,
                      double alpha_p, double alpha_d);
// Raises members of pairs far below the average complementarity, within
// allowances on the residuals this creates.
void barcentr_recentre(ZLVENV *env, BarrierModel *model);
