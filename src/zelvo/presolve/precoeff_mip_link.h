// What the coefficient tightening's sub-problem solves need of the MIP
// layer (a child environment and the column types of a sub-problem),
// filled by the MIP layer at library start-up.
#pragma once

#include "zelvo.h"

struct PrecoeffMipLink {
  int (*miprtbds_copyctype)(ZLVENV *env, ZLVLP *lp, const char *ctypes);
  int (*mip_childenv_open)(ZLVENV *env, int flags, ZLVENV **child);
  void (*mip_childenv_close)(ZLVENV *env, ZLVENV **child);
};

// Set by precoeff_mip_register_links; null until then.
extern const PrecoeffMipLink *precoeff_mip_link;
