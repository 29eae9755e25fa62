// Ranging on every netlib model, checked by warm re-solves.
#include "analysis/sensit_netlib.h"

TEST(SensitNetlibLong, RangesHoldUnderWarmResolves) {
  for (const auto &entry : zelvo_test::known_optima("netlib")) sensitcheck::check_model(entry.first, 3);
}
