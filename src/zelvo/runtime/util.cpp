/*
 * Produces pseudo-random numbers by stepping a 64-bit state and taking bits from the result. The
 * single-draw environment functions pass the state kept in the environment to the functions on
 * caller-held states, so draws of different kinds there share one sequence. Setting the seed
 * replaces only that state, while a reset goes back to the separately stored seed.
 */
#include "zelvo/runtime/util.h"

#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/envcore.h"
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

int32_t util_rand_next_int(uint64_t *state) {
  *state = util_rand_step(*state);
  // The modulo changes a single output: 2147483647 becomes 0.
  return static_cast<int32_t>(util_rand_output(*state) % 0x7FFFFFFFu);
}

int util_rand_int15_state(uint64_t *state) {
  *state = *state * 1103515245ULL + 12345ULL;
  return static_cast<int>((*state >> 16) & 0x7FFF);
}

void util_rand_set_seed(ZLVENV *env, uint64_t value) { envcore(env)->rand_state = value; }

void util_rand_get_seed(ZLVENV *env, uint64_t *out) { *out = envcore(env)->rand_state; }

uint64_t util_rand_reset(ZLVENV *env) {
  envcore(env)->rand_state = envcore(env)->rand_seed;
  return envcore(env)->rand_state;
}

double util_rand_uniform(ZLVENV *env) { return util_rand_uniform_state(&envcore(env)->rand_state); }

int32_t util_rand_int31(ZLVENV *env) { return util_rand_int31_state(&envcore(env)->rand_state); }

int32_t util_rand_next(ZLVENV *env) { return util_rand_int31_state(&envcore(env)->rand_state); }

void util_rand_fill_uniform(ZLVENV *env, int32_t n, double *out) {
  if (n <= 0) return;
  DetClock *clock = detmt_state_clock(envcore(env)->det);
  // Working on a local copy gives the same values as n calls of util_rand_uniform; the state must
  // be stored back after the loop or later draws would repeat them.
  uint64_t s = envcore(env)->rand_state;
  for (int32_t i = 0; i < n; ++i) {
    s = util_rand_step(s);
    out[i] = util_rand_output(s) * kTwoToMinus31;
  }
  envcore(env)->rand_state = s;
  detclock_charge(clock, static_cast<uint64_t>(n));
}

uint64_t util_rand_int62(ZLVENV *env) { return util_rand_int62_state(&envcore(env)->rand_state); }
