// The barrier driver's solution arrays that sifting attaches to the full
// problem when it stops: the barrier layer fills this table at library
// start-up.
#pragma once
#include "zelvo.h"

struct ZlvsiftLink {
  int (*hybopt_attach_solution_arrays)(ZLVENV *env, ZLVLP *lp);
};

extern const ZlvsiftLink *zlvsift_link;
