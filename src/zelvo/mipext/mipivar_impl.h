// Indicator constraints at the root of the search: the set brought to the
// column types with the global bounds it implies, and the implications it
// feeds the implication table.
#pragma once

#include "zelvo.h"

struct IndicatorSet;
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
