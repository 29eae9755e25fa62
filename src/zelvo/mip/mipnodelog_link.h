// The solution file writer the node log writes its points with: the file
// layer fills this table at library start-up.
#pragma once
#include "zelvo.h"

struct MipnodelogLink {
  int (*xmlwrite_solwrite_vector)(ZLVENV *env, ZLVLP *lp, const char *filename, const double *x);
};

extern const MipnodelogLink *mipnodelog_link;
