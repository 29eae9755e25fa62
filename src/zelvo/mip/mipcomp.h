// Partition of a mixed-integer problem into independent components: two
// unfixed columns belong together when they share a row, a product of the
// quadratic objective, a special ordered set or an indicator constraint.
// Fixed columns separate components.
#pragma once

#include <cstdint>

#include "zelvo.h"

struct MipSearchState;

// Labels every column and row of lp: labels[j] for column j, labels[n + i]
// for row i; 0 a fixed column (fixed[j] nonzero when fixed is given, or
// upper minus lower bound at most 1e-10), 1..k a component, -1 a row no
// unfixed column reaches. Components are numbered in order of their lowest
// column. colcounts[t] and rowcounts[t] (t = 0..k; at least n + 1 entries)
// count the columns and rows of label t; colcounts[0] counts the fixed
// columns and rowcounts[0] stays 0. *largest is the component with the
// most columns (the lowest label on ties), or -1 when k < 2. With a search
// state that holds the row-wise propagation copy of lp, that copy, its
// column-to-set lists and the state's global bounds are used; otherwise
// they are built from lp's data. 0 or 1001 (memory); *ncomp and *largest
// are written on every path (0 and -1 on failure).
int mipcomp_partition(ZLVENV *env, ZLVLP *lp, MipSearchState *state, const int32_t *fixed, int32_t *ncomp,
                      int32_t *largest, int32_t *labels, int32_t *colcounts, int32_t *rowcounts);

// Lists count items label by label: begins[t] (t = 0..k) is the start of
// label t and begins[k + 1] the end; items[begins[t]..] are the items of
// label t in increasing index order. Items with a negative label are not
// listed. 0, or 1003 when a label exceeds k or more items carry a label
// than counts gives it (nothing is written past the lists then).
int mipcomp_bucket_by_component(ZLVENV *env, int32_t count, int32_t k, const int32_t *labels, const int32_t *counts,
                                int32_t *begins, int32_t *items);
