// The convexity test of a quadratic objective the barrier runs before it
// starts, with its message: given by the QP layer, which fills this table
// at library start-up.
#pragma once
#include "zelvo.h"

struct ZlvbarLink {
  void (*qpfactor_report_nonconvex)(ZLVENV *env);
};

extern const ZlvbarLink *zlvbar_link;
