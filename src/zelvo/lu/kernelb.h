// Kernel B internals shared with its tests: list preparation and the
// rectangular elimination that decides which work columns take a pivot.
#pragma once
#include <cstdint>

#include "zelvo.h"

struct DetClock;

// Thins a long basis list (normal mode): with more than 1.2 m entries, the
// entries whose variable weight is below `floor` move to list 3; when fewer
// than m then remain, list 3 gives back its entries of largest weight until
// there are m; when more than 1.2 m remain, the entries of smallest weight
// move to list 3 until 1.2 m remain. Entries keep their order in both lists.
// List 3 needs room for the basis count at entry. Wide mode leaves the
// lists as they are. 0, or 1001 when the scratch cannot be had.
int factor_b_prepare_lists(ZLVENV *env, ZLVLP *lp, int32_t *basis_count, int32_t *basis,
                           int32_t *list3_count, int32_t *list3, double floor,
                           const double *w_var, int32_t wide, DetClock *clock);
