// Small helpers shared by the sources of the dual simplex driver.
#pragma once
#include <cstdint>

#include "zelvo/lu/lu.h"
#include "zelvo/model/load.h"

namespace dualcore {

// Solution status of the problem and the feasibility flags of its
// solution record (the flags only when there is a record).
inline void set_status(ZLVLP *lp, int32_t status, int32_t pfeas, int32_t dfeas) {
  lp->solstat = status;
  if (lp->solution != nullptr) {
    lp->solution->pfeas = pfeas;
    lp->solution->dfeas = dfeas;
  }
}

// True when the factor carries updates since its last refactorisation.
inline bool has_updates(const ZLVLP *lp) { return lp->factor != nullptr && lp->factor->updates > 0; }

// Simplex iterations of the solve so far.
inline int64_t iterations(const ZLVLP *lp) { return lp->solution->lscalar[0]; }

}  // namespace dualcore
