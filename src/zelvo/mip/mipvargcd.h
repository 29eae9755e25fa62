// The lattice table the search state holds: per column a pair (scale,
// offset) saying that every useful value of the column lies on offset +
// scale * k with k integral (scale 0: no lattice). The operations on it are
// in mipstruct/mipvargcd.h.
#pragma once
#include <cstdint>

struct VarLattice {
  double *entries;   // capacity pairs: entries[2j] scale, entries[2j + 1] offset
  int32_t count;     // columns described
  int32_t capacity;  // pairs the array holds
};
