// Strong branching's steps of higher layers: the worker's copy of a MIP
// problem re-solved, and the strong branching of quadratic programs. The
// MIP layers fill this table at library start-up.
#pragma once
#include "zelvo.h"

struct StrongRequest;

struct StrongbrLink {
  // The problem copied with its basis and solution and re-solved by the
  // dual simplex into *copy.
  int (*mipclone_solve_copy)(ZLVENV *env, ZLVLP *source, ZLVLP **copy);
  int (*qpstrong_branch)(ZLVENV *env, ZLVLP *lp, const StrongRequest &req);
};

extern const StrongbrLink *strongbr_link;
