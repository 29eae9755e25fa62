// Root processing of a pass: the root cut loop, root propagation and
// restarts, the parallel root workers and the hand-over to branch and cut.
#pragma once

#include "zelvo.h"

// Root processing and the branch and cut that follows it; 1811 while the
// branch-and-cut search is not part of the build.
int mipparroot_rootcuts(ZLVENV *env, ZLVLP *lp);
