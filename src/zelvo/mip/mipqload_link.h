// The operations on a quadratic objective's linearisation record that the
// mixed-integer search calls: the record's make, copy and release, the
// bound tightening of its columns, and the automatic choice whether the
// products are linearised. The linearisation code fills the table at
// library start-up.
#pragma once
#include <cstdint>

#include "zelvo.h"

struct MipSearchState;

struct MipqloadLink {
  int (*mipqload_new)(ZLVENV *env, ZLVLP *lp);
  void (*mipqload_free)(ZLVENV *env, ZLVLP *lp);
  int (*mipqload_copy_data)(ZLVENV *env, ZLVLP *dst, const ZLVLP *src);
  int (*mipqload_tighten_bounds)(ZLVENV *env, ZLVLP *lp, MipSearchState *state, int *status,
                                 const char *ctype);
  int (*clfmiqplin_predict)(ZLVENV *env, const ZLVLP *lp, const ZLVLP *presolved, int32_t *decision);
};

// Filled by mipqload_register_links; never null once the library started.
extern const MipqloadLink *mipqload_link;
