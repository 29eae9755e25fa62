// The barrier driver's solution arrays that sifting attaches to the full
// problem when it stops: the barrier layer fills this table at library
// start-up.
#pragma once
#include "zelvo.h"

struct ZlvsiftLink {
  int (*hybopt_attach_solution_arrays)(ZLVENV *env, ZLVLP *lp);
};

extern const ZlvsiftLink *zlvsift_link;

// The solution-quality measures the driver reads to decide on an unscaled
// re-run: the analysis layer fills this table at library start-up.
struct ZlvsiftQualityLink {
  int (*quality_getdblquality)(ZLVENV *env, ZLVLP *lp, double *value, int id, const double *x);
};

extern const ZlvsiftQualityLink *zlvsift_quality_link;
