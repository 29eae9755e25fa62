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

// The first-order optimality system of the quadratic program qp (objective
// c'x + x'Qx/2, unscaled) as a new linear problem "kkt" of 2n + 3m columns
// (x, row slacks s, row multipliers y, reduced costs d, slack multipliers
// w) and n + 2m equality rows (A x + tau s = b; -sigma Q x + A'y + d =
// sigma c; tau y + w = 0), zero objective, the bounds of x and of the
// slacks and the sign conditions of the multipliers as column bounds;
// tau is -1 for 'G' and ranged rows, +1 otherwise; sigma the objective
// sense. The complementarity conditions are not part of it. *status: 0,
// 1012 for sizes beyond the limits, 1001, or the load's status (then
// null is returned).
ZLVLP *subgradient_build_kkt(ZLVENV *env, ZLVLP *qp, int *status);

// For a node problem whose products are linearised and which carries the
// problem over the model columns with the full quadratic objective
// ("indefqp"): builds that problem's optimality system into the node
// problem's linearisation record. 0 (also when there is nothing to do) or
// the status of the build.
int subgradient_prepare_kkt(ZLVENV *env, ZLVLP *node);
