// Ranging on every netlib model, checked by warm re-solves.
#include <cstdlib>

#include "analysis/sensit_netlib.h"

// SENSIT_MODEL=name runs one model only.
TEST(SensitNetlibLong, RangesHoldUnderWarmResolves) {
  const char *only = getenv("SENSIT_MODEL");
  for (const auto &entry : zelvo_test::known_optima("netlib"))
    if (only == nullptr || entry.first == only) sensitcheck::check_model(entry.first, 3);
}
