// Problem permutation of the load module: the model rebuilt with its rows
// and columns in a random order, with every constraint family following its
// columns.
#pragma once

#include "zelvo.h"

int load_permute(ZLVENV *env, ZLVLP *lp);
