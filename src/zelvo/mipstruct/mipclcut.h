// Clique cuts: cliques of the clique table violated by the LP point,
// directly or once extended by literals the point favours, added to the
// cut pool as sum of literal values <= 1 (cut type 3).
#pragma once

#include <cstdint>

#include "zelvo.h"

struct CliqueTable;
struct MipSearchState;
struct MipWorkerContext;

struct CliqueCutCandidates {
  int32_t count;
  int32_t capacity;  // 0 until the first candidate, then 100, doubling
  int32_t *lengths;
  double *violations;
  int32_t **literals;  // one owned array per candidate, ascending
};
void mipclcut_candidates_free(ZLVENV *env, CliqueCutCandidates *list);

// Extends the clique in literals (length k) twice guided by x within the
// work limit, and lists it when it is violated by at least 0.1 and new.
// 0 or 1001.
int mipclcut_record(ZLVENV *env, MipSearchState *state, const CliqueTable *table, CliqueCutCandidates *list,
                    const double *x, int32_t length, double work_limit, int32_t *literals, int32_t *marks,
                    double *work);

// The clique cut separator of a separation round: lp gives the column
// count, node the reduced costs of its solution, w the point. Cuts go to
// slot of the state's cut pool. 0 or an error status.
int mipclcut_separate(ZLVENV *env, ZLVLP *lp, ZLVLP *node, MipSearchState *state, MipWorkerContext *w,
                      int32_t max_cuts, int64_t max_nz, int32_t slot, int32_t *cuts, int64_t *nz);
