// The barrier's dense-column work estimate, which presolve applies to A and
// A' to choose the dual form. The barrier role fills the table at library
// start-up (presolve_dual_register_links).
#pragma once
#include <cstdint>

#include "zelvo.h"

struct DetClock;

struct PresolveDualLink {
  void (*bardense_threshold)(int32_t m, const int32_t *hist, const double *profile,
                             int32_t *threshold, double *best, int flag, DetClock *clock);
  int (*bardense_fill_by_length)(ZLVENV *env, const int32_t *hist, double *profile, int32_t n,
                                 const int32_t *collen, const int64_t *colbeg,
                                 const int64_t *colend, const int32_t *rowind, int32_t m,
                                 const int32_t *rowlen, const int64_t *rowbeg,
                                 const int64_t *rowend, const int32_t *rowcol);
};

extern const PresolveDualLink *presolve_dual_link;

// Fills presolve_dual_link; called once from library start-up.
void presolve_dual_register_links();
