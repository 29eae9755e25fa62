// Problem-state tests of the optimisers that read the presolve state: whether
// a recorded presolved form still fits the current parameters and solution,
// and whether it is kept after a solve.
#pragma once

#include "zelvo.h"

struct PresolveState;

// Whether the presolve parameters a state recorded are the current ones
// (the solution it was made with not compared).
int ouris_presolve_settings_match(ZLVENV *env, const PresolveState *ps);
int ouris_presolve_matches_params(ZLVENV *env, const ZLVLP *p, int method);
int ouris_keep_presolve(const ZLVLP *p);
