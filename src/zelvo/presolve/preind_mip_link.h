// The integer row services the indicator presolve uses from the MIP layer
// (row gcd, row strengthening), filled by the MIP layer at library start-up.
#pragma once
#include <cstdint>

#include "zelvo.h"

struct PreindMipLink {
  void (*mipimpr_strengthenrow)(ZLVENV *env, const char *ctype, const double *lb, const double *ub,
                                int mode, int32_t *n, double *b, int32_t *ind, double *val,
                                int32_t *carried, int *code);
  int (*miputil_rowgcd)(ZLVENV *env, int32_t nlin, const int32_t *lind, const double *lval, int32_t nq,
                        const int32_t *qrow, const int32_t *qcol, const double *qval, const char *types,
                        int32_t ncols, int *integral, double *gcd);
};

// Set by preind_mip_register_links; null until then.
extern const PreindMipLink *preind_mip_link;
