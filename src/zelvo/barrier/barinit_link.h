// The cone lists and the cone-barrier work the barrier model holds for a
// problem with quadratic constraints: built and freed by the QP layer,
// which fills this table at library start-up.
#pragma once
#include "zelvo.h"

struct BarrierProblem;
struct SocpWork;

struct BarinitLink {
  // Column marks, cone count, starts, members and row patterns; 1001 on
  // memory, what was stored stays for socp_bar_conefree.
  int (*socp_bar_conesetup)(ZLVENV *env, ZLVLP *lp, BarrierProblem *bp);
  void (*socp_bar_conefree)(ZLVENV *env, BarrierProblem *bp);
  void (*socpopt_work_free)(ZLVENV *env, SocpWork **slot);
};

extern const BarinitLink *barinit_link;
