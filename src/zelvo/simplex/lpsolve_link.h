// The LP solve's steps of higher layers: the decomposition's LP entry and
// the restart file an advanced start is read from. Their layers fill this
// table at library start-up.
#pragma once
#include "zelvo.h"

struct TimerRecord;

struct LpsolveLink {
  int (*zlvbenders_lpopt)(ZLVENV *env, ZLVLP *lp, TimerRecord *timer);
  int (*mbaserw_load_restart)(ZLVENV *env, ZLVLP *lp, int method);
};

extern const LpsolveLink *lpsolve_link;
