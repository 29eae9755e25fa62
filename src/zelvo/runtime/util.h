// The environment's pseudo-random generator (64-bit linear congruential
// step) and generators on caller-held states.
#pragma once
#include <cstdint>

#include "zelvo.h"

constexpr uint64_t kRandMultiplier = 6364136223846793005ULL;
constexpr uint64_t kRandIncrement = 1442695040888963407ULL;

inline uint64_t util_rand_step(uint64_t s) { return kRandMultiplier * s + kRandIncrement; }
// 31-bit output of a state: bits 32 to 62.
inline uint32_t util_rand_output(uint64_t s) { return static_cast<uint32_t>(s >> 32) & 0x7FFFFFFFu; }

void util_rand_set_seed(ZLVENV *env, uint64_t value);   // sets the state only
void util_rand_get_seed(ZLVENV *env, uint64_t *out);    // reads the state
uint64_t util_rand_reset(ZLVENV *env);                  // state = seed
double util_rand_uniform(ZLVENV *env);                  // [0, 1), 31 bits
int32_t util_rand_int31(ZLVENV *env);                   // [0, 2^31 - 1]
int32_t util_rand_next(ZLVENV *env);                    // same as util_rand_int31
void util_rand_fill_uniform(ZLVENV *env, int32_t n, double *out);
uint64_t util_rand_int62(ZLVENV *env);

// Caller-held states.
double util_rand_uniform_state(uint64_t *state);
int32_t util_rand_int31_state(uint64_t *state);
uint64_t util_rand_int62_state(uint64_t *state);
// Separate small generator: state * 1103515245 + 12345; returns 15 bits.
int util_rand_int15_state(uint64_t *state);
inline int util_rand15(uint64_t *state) { return util_rand_int15_state(state); }
// One step; the 31-bit output modulo 2^31 - 1, a value in [0, 2^31 - 2].
int32_t util_rand_next_int(uint64_t *state);
