// Cone reformulation of a convex quadratically constrained problem for the
// cone barrier, on a private copy: every convex quadratic constraint becomes
// one second-order cone over new columns tied to the problem's columns by
// linear rows (a positive semidefinite part through its factor, a lone
// negative square or a lone negative product as the cone's head); columns
// are shifted or complemented onto [0, inf), finite upper bounds and ranged
// rows become rows, free columns get a cone of their own. The cone solution
// is mapped back: x, slacks, row duals, reduced costs and the dual vector of
// each quadratic constraint.
#pragma once
#include <cstdint>

#include "zelvo.h"

// Whether the problem holds a quadratic objective (whatever its type says).
bool socppre_has_qobj(const ZLVLP *lp);
// Solves lp (a continuous problem with quadratic constraints) through its
// cone form; 0 with a solution status stored, an error otherwise, -5002
// (reported) for a constraint that is not convex.
int socppre_solve(ZLVENV *env, ZLVLP *lp);
