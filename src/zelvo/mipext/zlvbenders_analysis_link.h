// The multi-objective test the decomposition refuses such problems by:
// the analysis layer fills this table at library start-up.
#pragma once
#include "zelvo.h"

struct ZlvbendersAnalysisLink {
  int (*zlvmultiobj_is_multiobj)(const ZLVLP *lp);
};

extern const ZlvbendersAnalysisLink *zlvbenders_analysis_link;
