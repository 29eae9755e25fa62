// The largest primal and dual violations of the quality queries against an
// independent check, on every netlib model.
#include "analysis/quality_netlib.h"

TEST(QualityNetlibLong, LargestViolationsMatchTheIndependentCheck) {
  for (const auto &[model, z] : zelvo_test::known_optima("netlib")) qualitycheck::check_model(model);
}
