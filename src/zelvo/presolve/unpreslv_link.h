// Postsolve of a mixed-integer solution, which the MIP presolve owns: the
// table is filled by the MIP presolve at library start-up.
#pragma once

#include "zelvo.h"

struct UnpreslvLink {
  int (*mippreso_postsolve)(ZLVENV *env, ZLVLP *lp);
};

// Set by unpreslv_register_links; null until then.
extern const UnpreslvLink *unpreslv_link;
