// Networks and linear programs: the LP of a whole network (one equality
// row per node, one column per arc).
#pragma once

#include "zelvo.h"

// Replaces the problem's model by the network's LP; arc k is column k and
// node k row k. 0, 1002, 1004, 1001 or an error of the LP copy.
int netfind_nettolp(ZLVENV *env, ZLVNET *net, ZLVLP *lp);
