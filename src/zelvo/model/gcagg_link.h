// Operations of other owners that variable aggregation calls: the general
// constraints' column references and reformulation list, the release of
// the problem's reformulation records, and the quadratic objective and
// constraints it rewrites. Filled at library start-up
// (gcagg_register_links), so never null while the library runs.
#pragma once
#include <cstdint>

#include "zelvo.h"

struct GcReformOps;

struct GcaggLink {
  void (*preutil_free_attachments)(ZLVENV *env, ZLVLP *lp);
  int (*socpload_addqconstr)(ZLVENV *env, ZLVLP *lp, int32_t lincnt, int64_t quadcnt, double rhs,
                             char sense, const int32_t *linind, const double *linval,
                             const int32_t *quadrow, const int32_t *quadcol,
                             const double *quadval, const char *name);
  int (*socpload_delqconstrs)(ZLVENV *env, ZLVLP *lp, int32_t begin, int32_t end);
  int32_t (*socpqry_numqconstrs)(ZLVENV *env, const ZLVLP *lp);
  const char *(*socpqry_qconstrname)(const ZLVLP *lp, int32_t i, char *buffer);
};

extern const GcaggLink *gcagg_link;
