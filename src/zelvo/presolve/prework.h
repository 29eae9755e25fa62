// Small helpers shared by the presolve sources: the tick counter of an
// environment (the dummy counter without one) and typed work arrays of at
// least one element.
#pragma once

#include <cstddef>
#include <cstdint>

#include "zelvo.h"
#include "zelvo/env/env.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"

namespace prework {

inline DetClock *clock_of(ZLVENV *env) { return env != nullptr ? detmt_env_clock(env) : detmt_dummy_clock(); }

template <typename T>
T *alloc_n(Allocator *a, int64_t n) {
  return static_cast<T *>(zlvsys_malloc(a, sizeof(T) * size_t(n > 0 ? n : 1)));
}

}  // namespace prework
