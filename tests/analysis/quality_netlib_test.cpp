// The largest primal and dual violations of the quality queries against an
// independent check, on small netlib models (all of them in the long suite).
#include "analysis/quality_netlib.h"

TEST(QualityNetlib, LargestViolationsMatchTheIndependentCheck) {
  for (const char *model : {"afiro", "sc50b", "kb2", "adlittle", "blend", "share2b", "recipe",
                            "boeing2", "scagr7"})
    qualitycheck::check_model(model);
}
