// Starts carried into the presolved problem.
#include "zelvo/presolve/crushstart.h"

int crushstart_lp_start(ZLVENV *, ZLVLP *, int32_t) {
  // Crushing a start is not built yet: the caller solves the full problem
  // from its start instead.
  return 1811;
}
