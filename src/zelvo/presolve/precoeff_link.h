// The sub-MIP parameter profile that the hydraulic lifting applies to the
// child environment of its one-row sub-solves. The profile belongs to the
// heuristics, which fill the table at library start-up
// (precoeff_register_links); the lifting calls through precoeff_link,
// which is set before any environment opens. Field names are the names of
// the functions they hold.
#pragma once

#include <cstdint>

#include "zelvo.h"

struct PrecoeffLink {
  void (*mipheur7_subparams)(ZLVENV *env);
  int (*mipheur7_setraw)(ZLVENV *env, int id, int64_t value);
};

extern const PrecoeffLink *precoeff_link;
