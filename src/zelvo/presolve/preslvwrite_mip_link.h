// The problem-type change the presolved-problem writer needs of the MIP
// data, filled by the MIP layer at library start-up.
#pragma once
#include <cstdint>

#include "zelvo.h"

struct PreslvwriteMipLink {
  int (*mipuchg_chgprobtype)(ZLVENV *env, ZLVLP *lp, int32_t type, const double *x);
};

// Set by preslvwrite_mip_register_links; null until then.
inline const PreslvwriteMipLink *preslvwrite_mip_link = nullptr;
