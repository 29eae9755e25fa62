// Argument check of the groups of model elements that conflict refinement
// and feasibility relaxation take.
#pragma once

#include <cstdint>

#include "zelvo.h"

// Group g owns the entries [begin[g], begin[g + 1]) of index and types, the
// last group up to entries; each entry names an element by its type (1 and
// 2 the bounds of a column, 3 a row, 4 a quadratic constraint, 5 a special
// ordered set, 6 to 9 a general constraint of that kind; 3 when types is
// null) and its index. The number of elements of each type is taken from
// the problem. 0; 1226, 1212 printed and negative; 1200 (a begin or an
// index out of range) or 1222 (an element named twice) positive.
int zlvcheck_feasopt_groups(ZLVENV *env, ZLVLP *lp, int64_t groups, int64_t entries,
                            const int64_t *begin, const int32_t *index, const char *types);
