// Lifted flow cover cut of one base row read as a single-node flow set
// (generator kind 6 of the cut framework).
#pragma once

#include <cstdint>

#include "zelvo.h"

struct SeparationContext;
struct CutRow;
struct DetClock;

// base: sum a_j x_j <= beta over columns and slacks, each term an arc
// (inflow for a > 0) whose flow is bounded by its capacity times a binary:
// the column itself when binary, else its open variable-upper-bound
// partner, else 1. tol: acceptance tolerance (negative). On a cut, out
// holds it and *violation its violation (optional, 0 on entry). 0 or the
// status of the work arrays.
int mipcgflow_generate(ZLVENV *env, SeparationContext *ctx, CutRow *base, const double *x, CutRow *out,
                       double *violation, double tol, DetClock *clock);

// Lift value g(z) for the outflow B, excess lambda, the prefix sums
// M[0..r-1] of the large capacities (M[i-1] = M_i) and the corrections
// rho[0..r-2] (rho[i-1] = rho_i). Bisection steps go to clock (optional).
double mipcgflow_lifting_function(double z, double B, double lambda, const double *M, const double *rho, int32_t r,
                                  DetClock *clock);

// True when y is a partner (>= 0) with a lower bound below 0.5.
bool mipcgflow_partner_open(const double *lb, int32_t y);
