#include "zelvo/runtime/util.h"

#include "zelvo/runtime/random.h"

namespace {
constexpr double kTwoToMinus31 = 1.0 / 2147483648.0;
}

double util_rand_uniform_state(uint64_t *state) {
  *state = util_rand_step(*state);
  return util_rand_output(*state) * kTwoToMinus31;
}

int32_t util_rand_int31_state(uint64_t *state) {
  *state = util_rand_step(*state);
  return static_cast<int32_t>(util_rand_output(*state));
}

uint64_t util_rand_int62_state(uint64_t *state) { return random_next(state, (uint64_t{1} << 63) - 1); }

int util_rand_int15_state(uint64_t *state) {
  *state = *state * 1103515245ULL + 12345ULL;
  return static_cast<int>((*state >> 16) & 0x7FFF);
}
