#include "zelvo/runtime/random.h"

#include "zelvo/runtime/util.h"

uint64_t random_next(uint64_t *state, uint64_t bound) {
  uint64_t s1 = util_rand_step(*state);
  uint64_t s2 = util_rand_step(s1);
  *state = s2;
  uint64_t v = (static_cast<uint64_t>(util_rand_output(s1)) << 31) | util_rand_output(s2);
  // bound + 1 wraps to 0 for the all-ones bound: every 62-bit value is in range.
  uint64_t m = bound + 1;
  return m == 0 ? v : v % m;
}
