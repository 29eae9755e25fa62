// The solution-quality query the lazy-row tolerance reads its measures
// with: the analysis layer fills this table at library start-up.
#pragma once
#include "zelvo.h"

struct MiplazyLink {
  int (*quality_getdblquality)(ZLVENV *env, ZLVLP *lp, double *value, int id, const double *x);
};

extern const MiplazyLink *miplazy_link;
