// Conflicts of a few small netlib and MIPLIB 3 models cut off by a bound on
// the objective (the whole sets run in the long suite).
#include "analysis/conflict_netlib.h"

namespace {

TEST(ConflictNetlib, SmallModels) {
  for (const char *m : {"afiro", "sc50a", "blend"}) conflictcheck::check_lp(m, true);
}

TEST(ConflictMiplib, SmallModels) {
  conflictcheck::check_mip("p0033");
}

}  // namespace
