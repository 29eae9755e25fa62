// The per-column patterns of a cone model (own rows, cone rows for
// members) that ordering and symbolic analysis use: built by the QP layer,
// which fills this table at library start-up.
#pragma once
#include <cstdint>

#include "zelvo.h"

struct BarrierProblem;

struct BarorderLink {
  // Two new arrays of ncols entries; 1001 on memory with both null.
  int (*socputil_colpatterns)(ZLVENV *env, const BarrierProblem *bp, const int32_t *skip,
                              int32_t **lengths, const int32_t ***patterns);
  void (*socputil_colpatterns_free)(ZLVENV *env, int32_t **lengths, const int32_t ***patterns);
};

extern const BarorderLink *barorder_link;
