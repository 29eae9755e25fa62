// Variable locks: per column the rows that block rounding it down and up,
// for the rounding and diving heuristics.
#pragma once

#include <cstdint>

#include "zelvo.h"

struct VarLocks {
  int32_t *down;
  int32_t *up;
  int32_t ncols;
  int32_t free_count;  // columns with no down or no up lock
};

// Counts over lp's LP data as it stands (pending changes synchronised by
// the caller); 0 or 1001.
int mipvarlocks_build(ZLVENV *env, VarLocks **out, ZLVLP *lp);
void mipvarlocks_free(ZLVENV *env, VarLocks **locks);
int32_t mipvarlocks_down(const VarLocks *l, int32_t j);
int32_t mipvarlocks_up(const VarLocks *l, int32_t j);
int mipvarlocks_no_down(const VarLocks *l, int32_t j);
int mipvarlocks_no_up(const VarLocks *l, int32_t j);
int mipvarlocks_roundable(const VarLocks *l, int32_t j);
