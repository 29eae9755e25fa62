// Ranging on small netlib models, checked by warm re-solves (all models in
// the long suite).
#include "analysis/sensit_netlib.h"

TEST(SensitNetlib, RangesHoldUnderWarmResolves) {
  for (const char *model : {"afiro", "sc50b", "kb2", "adlittle", "blend", "share2b", "recipe",
                            "boeing2", "scagr7"})
    sensitcheck::check_model(model, 4);
}
