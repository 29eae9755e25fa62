// All-different cuts: groups of integer columns whose values pairwise
// differ by at least a gap d (found by the not-equal detection) bound the
// sum of their l members between l L + d l (l - 1) / 2 and
// l U - d l (l - 1) / 2, L and U the group's smallest lower and largest
// upper bound. Cuts have the implied-bound type 8.
#pragma once

#include <cstdint>

#include "zelvo.h"

struct CliqueTable;
struct MipSearchState;
struct MipWorkerContext;

// The groups as sets of positive literals (member c stored as c + 1), the
// gap of each set (0: inactive) and the detection's second value.
struct AllDiffRecord {
  CliqueTable *sets;
  double *gaps;
  double *second;
};

// Root set-up under hidden parameter 2204: 0, 101 or 103 when a group
// cannot fit into its bound range (101 with an incumbent), 1001, or the
// detection's status. Installs the record when a group is useful.
int mipcsalldiff_setup(ZLVENV *env, ZLVLP *lp, MipSearchState *state);
// 0 or 1001; a null source gives a null copy.
int mipcsalldiff_copy(ZLVENV *env, AllDiffRecord **out, const AllDiffRecord *source);
void mipcsalldiff_free(ZLVENV *env, AllDiffRecord **record);
// Words a copy of the record moves, as a clone's clock counts them.
uint64_t mipcsalldiff_copy_words(const AllDiffRecord *record);
// The record a search state holds, or null.
const AllDiffRecord *mipcsalldiff_data(const MipSearchState *state);

// Adds the violated sum bounds at the worker's point to the pool slot of
// the search state's cut pool within the budgets. Global rounds only.
int mipcsalldiff_separate(ZLVENV *env, ZLVLP *lp, MipSearchState *state, MipWorkerContext *worker, int32_t cut_budget,
                          int64_t nz_budget, int32_t slot, int32_t *cuts_out, int64_t *nz_out);
// The same at an explicit point (tests, callers without a worker).
int mipcsalldiff_separate_at(ZLVENV *env, ZLVLP *lp, MipSearchState *state, const double *x, int32_t cut_budget,
                             int64_t nz_budget, int32_t slot, int32_t *cuts_out, int64_t *nz_out);
