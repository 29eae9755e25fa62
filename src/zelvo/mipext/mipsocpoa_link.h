// The solution-quality query the outer approximation measures its
// violations with: the analysis layer fills this table at library start-up.
#pragma once
#include "zelvo.h"

struct MipsocpoaLink {
  int (*quality_getdblquality)(ZLVENV *env, ZLVLP *lp, double *value, int id, const double *x);
};

extern const MipsocpoaLink *mipsocpoa_link;
