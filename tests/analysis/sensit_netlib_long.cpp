// Ranging on every netlib model, checked by warm re-solves.
#include <cstdlib>

#include "analysis/sensit_netlib.h"

// SENSIT_MODEL=name runs one model only.
TEST(SensitNetlibLong, RangesHoldUnderWarmResolves) {
  const char *only = getenv("SENSIT_MODEL");
  for (const auto &entry : zelvo_test::known_optima("netlib"))
    if (only == nullptr || entry.first == only) sensitcheck::check_model(entry.first, 3);
}

// The dual simplex's (method 2) optimal basis of pilot holds basic values
// just past their bounds, inside the tolerance: the ranges of its nonbasic
// rows must still hold the rows' values.
TEST(SensitNetlibLong, DualBasisOfPilot) { sensitcheck::check_model("pilot", 3, 2); }
