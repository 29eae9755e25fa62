// The conflict refiners a MIP start's conflict is refined with: the
// analysis layer fills this table at library start-up.
#pragma once
#include <cstdint>

#include "zelvo.h"

struct MipstartConflictLink {
  int (*explain_refine_conflict)(ZLVENV *env, ZLVLP *lp, int32_t *confnumrows,
                                 int32_t *confnumcols);
  int (*explain_print_conflict)(ZLVENV *env, ZLVLP *lp, int64_t ngroups, int64_t nmembers,
                                const double *grppref, const int64_t *grpbeg, const int32_t *grpind,
                                const char *grptype);
};

extern const MipstartConflictLink *mipstart_conflict_link;
