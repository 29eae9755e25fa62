// Components of a barrier search direction recovered from the row part dy.
#pragma once
#include <cstdint>

#include "zelvo.h"

struct BarrierModel;
struct DetClock;

// out = theta (A'in with slack terms) - sub over n+m entries.
void bardirs_primal_dir(ZLVENV *env, BarrierModel *model, const double *sub, double *out,
                        const double *in);
// dz and ds from dx; with centring the target mu and the corrector terms.
void bardirs_dual_dirs(ZLVENV *env, BarrierModel *model, int centring, double mu);
// dw from dx and dtau.
void bardirs_upper_slack_dir(BarrierModel *model, DetClock *clk);
