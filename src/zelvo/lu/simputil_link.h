// The restart-file writers of the basis and the solution: the file layer
// fills this table at library start-up.
#pragma once
#include "zelvo.h"

struct SimputilLink {
  int (*mbaserw_write_basis_restart)(ZLVENV *env, ZLVLP *lp, const char *filename);
  int (*mbaserw_write_solution_restart)(ZLVENV *env, ZLVLP *lp, const char *filename);
};

extern const SimputilLink *simputil_link;
