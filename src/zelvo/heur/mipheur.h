// Small services of the heuristic layer: the checked offer of a solution
// record a heuristic already holds, the fixed sub-problem of a partial
// solution and the option defaults of the local search.
#pragma once

#include <cstdint>

#include "zelvo.h"

struct MipSearchState;
struct MipWorkerContext;
struct MipSolution;

// Offers cand (owned by the caller) to the incumbent store after the
// optional checks: check on its problem (a failure with mark set on a
// presolved problem offers it marked), the original-model check under
// hidden 2087 or numerical emphasis, the callback check. *accepted is the
// store's answer; *objective (may be null) keeps its value, or becomes 1e75
// when the candidate is rejected.
int mipheur_offer_solution(ZLVENV *env, MipSearchState *state, ZLVLP *nodelp, ZLVLP *candlp, MipWorkerContext *w,
                           ZLVLP *original, MipSolution *cand, int check, int cbcheck, int mark, int *accepted,
                           double *objective);

// Settings of the parallel local search.
struct LocalSearchOptions {
  int64_t tune1;
  double tune2;
  double target;          // 1e75 none
  double tune3;
  double tune4;
  int32_t range1;         // 2147483647: the hidden parameter's value when run
  int32_t range2;
  int32_t setup;
  double target_fraction;
  int64_t effort;
  int32_t keep_target;
  int32_t start_mode;     // -1: the hidden parameter's value when run
  void *start_data;
};

// Fixed defaults; with an environment its hidden parameters 2192, 2193,
// 2184, 2183 and 2185 replace the range limits, the target fraction, the
// effort and the start mode.
void mipheur5_ls_defaults(ZLVENV *env, LocalSearchOptions *opt);
