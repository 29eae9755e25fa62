// LP folding by symmetry: a problem whose data carry row and column orbit
// maps is solved in folded form (one row per row class, one column per
// column class, every column of a class at the value of its class), and
// the unfolded solution becomes the problem's advanced start.
#pragma once
#include <cstdint>

#include "zelvo.h"

// The classes of one folding, numbered from the orbit maps.
struct FoldMap {
  int32_t rows;         // m
  int32_t cols;         // n
  int32_t row_classes;  // p, -1 until numbered
  int32_t col_classes;  // q, -1 until numbered
  int32_t *col_class;   // [n] class of each column, 0 .. q-1
  int32_t *row_class;   // [m] class of each row, 0 .. p-1
};

// Builds the folded problem of lp for the numbered classes of map. On
// failure *out is null and the partly built problem freed.
int lpsymm_build_folded(ZLVENV *env, ZLVLP *lp, ZLVLP **out, const FoldMap *map);

struct PresolveState;

// Hands the state's row and column orbit maps to its presolved problem,
// renumbered to the presolved rows and columns, so that the presolved
// problem can be solved in folded form. The classes go over only when they
// still fit the presolved data: equal costs and bounds within a column
// class, equal right-hand sides and senses (no ranges) within a row class,
// and equal coefficient sums between every pair of classes. Nothing is
// attached otherwise. A dual presolved problem gets the classes with rows
// and columns swapped, each bound column in the class of the same kind of
// bound column of its primal column's first member. 0 or 1001.
int lpsymm_attach_orbits(ZLVENV *env, PresolveState *ps);
