// Lattice rounding of column bounds for the aggregator, from the MIP
// presolve's variable lattices; filled by the MIP presolve at library
// start-up.
#pragma once
#include <cstdint>

struct VarLattice;

struct AggregatLink {
  void (*mipvargcd_round_bounds)(const VarLattice *table, int32_t j, double *lower, double *upper,
                                 double tol);
};

// Set by aggregat_register_links; null until then.
inline const AggregatLink *aggregat_link = nullptr;
