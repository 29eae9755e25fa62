// Bounded draws from a caller-held generator state.
#pragma once
#include <cstdint>

// Two steps; the 62-bit value x1 * 2^31 + x2 modulo (bound + 1), in [0, bound].
uint64_t random_next(uint64_t *state, uint64_t bound);
