// Indicator constraints at the root of the search: the set brought to the
// column types with the global bounds it implies, and the implications it
// feeds the implication table.
#pragma once

#include <cstdint>
#include <vector>

#include "zelvo.h"

struct IndicatorSet;
struct LpData;
struct MipSearchState;

// Rounds the conditions on integer linear columns inward, fixes the
// indicator column of an equation off the integers at its inactive value,
// refreshes the node problem's copy of the set and propagates the set on
// the search state's global bounds. 0 or 1001.
int mipivar_search_setup(ZLVENV *env, ZLVLP *lp, MipSearchState *state);
// Adds to the search state's implication table the implications each
// condition states and those it gives through the rows holding its linear
// column. 0 or the table's status.
int mipivar_implications(ZLVENV *env, ZLVLP *lp, MipSearchState *state, IndicatorSet *set);
// Row-wise copy of the first n columns of d restricted to rows [0, m):
// row i holds rcol/rval[rbeg[i], rbeg[i+1]), its columns in ascending order.
// Entries naming a row outside the range are skipped.
void mipivar_rowcopy(const LpData *d, int32_t m, int32_t n, std::vector<int64_t> *rbeg,
                     std::vector<int32_t> *rcol, std::vector<double> *rval);
