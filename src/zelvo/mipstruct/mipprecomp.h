// Split-column complementarity: two zero-bounded columns that appear only
// together, in the same few equality rows with proportional coefficients
// of opposite sign, are the two halves of one quantity, and some optimal
// solution never has both positive. When one half is switched by a binary
// z (x_j <= c·z), the other half must be 0 when z is 1.
#pragma once
#include <cstdint>

#include "zelvo.h"
#include "zelvo/presolve/presolve_lp.h"  // SplitCandidates

struct PresolveState;
struct DetClock;
struct RowActivity;

// A pair found by the analysis mode over a problem: bounded + partner split
// one quantity over the equality rows listed; the switch row ties the
// partner to the switch (partner <= c·sw) and the complementarity row,
// already in the model, ties the bounded column to it (bounded <= d·(1 -
// sw)). One allocation: the rows follow the record.
struct SplitPairRecord {
  int32_t bounded, partner, sw;
  int32_t comp_row, switch_row;
  int32_t count;
  int32_t *rows;
};
// A caller-owned list of records; free it with mipprecomp_free_split_pairs.
struct SplitPairList {
  int32_t count, capacity;
  SplitPairRecord **items;
};

// Presolve mode (ps given): appends x_k + U_k·z <= U_k for every pair found,
// one per equality row. Analysis mode (ps null, lp with its search state):
// changes nothing and appends to records the pairs whose complementarity
// row the problem already holds, once each; *total (when given) gets the
// number of equality-row indices the list holds. 0, 1001 (the list is then
// emptied; no row added) or a service's status.
int mipprecomp_split_complementarity(ZLVENV *env, PresolveState *ps, ZLVLP *lp,
                                     const SplitCandidates *cand, SplitPairList *records, int64_t *total);

// The analysis mode on a problem during its search: the split candidates of
// the problem, the pairs from them, the candidates freed. Returns 0 with
// nothing listed for a problem with a quadratic objective, quadratic
// constraints, special ordered sets or indicator constraints, or without a
// search state holding its row-wise copy and bounds. 0 or 1001.
int mipprecomp_find_split_pairs(ZLVENV *env, ZLVLP *lp, SplitPairList *list, int64_t *total);
// Orders records by bounded column, then partner, then switch: -1, 0, 1.
int mipprecomp_pair_compare(const SplitPairRecord *a, const SplitPairRecord *b);
// Frees every record and the list's array; the list is left empty.
void mipprecomp_free_split_pairs(ZLVENV *env, SplitPairList *list);
// Whether the analysis mode can read lp: linear objective and rows, no
// special ordered sets or indicators, column types, and a search state
// whose row-wise copy and bounds match the problem's size.
bool mipprecomp_has_split_data(ZLVENV *env, const ZLVLP *lp);

// The pass as the MIP presolve driver runs it: the engine's split
// candidates of the state, the complementarity rows from them, the
// candidates freed. *added (when given) gets the number of rows added.
// 0, 1001 or a service's status.
int mipprecomp_split_pass(ZLVENV *env, PresolveState *ps, int32_t *added);

// The row activity kernel of the GUB pass (mippregub_row_activity and
// mippregub_refresh_row_activity) under this module's names.
void mipprecomp_row_activity(const double *lb, const double *ub, const int32_t *counts,
                             const int32_t *cols, const double *vals, int64_t n, RowActivity *act,
                             DetClock *clock);
void mipprecomp_refresh_row_activity(PresolveState *ps, int32_t row, DetClock *clock);
