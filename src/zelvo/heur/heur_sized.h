// Work arrays of the heuristics sized in one step: the standard library
// throws when memory runs out, and the heuristics answer 1001 instead.
#pragma once

#include <cstddef>
#include <new>

// Sizes every vector to n; false when an allocation threw.
template <class... V>
bool heur_sized(std::size_t n, V &...v) {
  try {
    (v.resize(n), ...);
    return true;
  } catch (const std::bad_alloc &) {
    return false;
  }
}
