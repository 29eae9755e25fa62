// Projected subgradient ascent for concave piecewise-linear functions of n
// multipliers (Lagrangian duals) given by an evaluation callback.
#pragma once

#include <cstdint>

#include "zelvo.h"

struct DetClock;

// Evaluates the function at u (n values, signs as given to the ascent):
// writes one subgradient to g (n values) and the value to *value; 0 on
// success, any other status ends the ascent with it.
using SubgradientEvalFn = int (*)(void *data, int32_t n, const double *u, const char *signs, double *g,
                                  double *value, DetClock *clock);

// Maximises the function from u: Polyak-type steps towards target (an
// upper estimate of the maximum, 1e75 when none), the step factor halved
// when the values of a 20-iteration window spread by more than 10% (and
// the point reset to the best), raised by half (to 0.1 at most) when they
// spread by less than 0.1%, and a deflection of the direction when two
// successive subgradients point against each other. signs: 'P' keeps a
// multiplier non-negative, 'N' non-positive, any other byte leaves it
// free. On return u holds the best multipliers seen and *best their value
// (-1e75 before a first evaluation). factor (or null) gives the start
// factor (else 0.1) and receives the last one. 0, 1001 (no evaluation
// was made), a mapped termination status or the callback's status.
int subgradient_maximize(double target, ZLVENV *env, SubgradientEvalFn eval, void *data, int32_t n, double *u,
                         const char *signs, double *best, double *factor, int32_t max_iterations);
