// Linked-pair candidates for the complemented rounding cuts on linked
// rows: two non-binary columns x_a and x_b, each tied to the binary
// selector z by a two-entry link row, and the other model rows holding
// both columns.
#pragma once

#include <cstdint>

#include "zelvo.h"

struct LinkedPairCandidate {
  int32_t xa, xb;  // the linked columns
  int32_t ra, rb;  // their two-entry link rows
  int32_t z;       // the selector column
  int32_t nrows;
  int32_t *rows;   // model rows holding both x_a and x_b
};

struct LinkedPairList {
  int32_t count;
  LinkedPairCandidate *items;
};

// The candidates of the problem with the total number of listed rows; the
// list is null when there is none, and always for problems with a
// quadratic objective, quadratic constraints, special ordered sets or
// indicator constraints. At most 64 links per selector are paired, and
// the pairing stops at a work limit linear in the matrix size. The caller
// frees the list with mippreso_free_linked_pairs. 0 or 1001.
int mippreso_find_linked_pairs(ZLVENV *env, ZLVLP *lp, LinkedPairList **list_out, int64_t *total_rows);
void mippreso_free_linked_pairs(ZLVENV *env, LinkedPairList **list);
