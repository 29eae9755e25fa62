// Smallest-domain propagation dive (heuristic code 33): fixes the unfixed
// integer column of smallest domain at its upper bound (its lower bound
// when that fails), propagates, and repeats until every integer column is
// fixed; then solves the node LP under the fixings and offers an integral
// result below the cutoff, or derives proof cuts from an infeasible one.
#pragma once

struct HeurCall;

// The node LP is restored before it returns. 0, 1001, or the status of a
// failed LP solve, node packing, termination test, offer or restore.
int mipheur2_smallest_domain_dive(const HeurCall *call, int *found, double *objective);
