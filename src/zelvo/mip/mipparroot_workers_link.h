// The feasibility relaxation a root worker runs: the analysis layer fills
// this table at library start-up.
#pragma once
#include "zelvo.h"

struct MipparrootWorkersLink {
  int (*zlvfeasopt_feasopt)(ZLVENV *env, ZLVLP *lp, const double *rhspref, const double *rngpref,
                            const double *lbpref, const double *ubpref, const double *qpref);
};

extern const MipparrootWorkersLink *mipparroot_workers_link;
