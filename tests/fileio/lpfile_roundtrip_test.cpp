// Models written as algebraic files read back unchanged: a few models that
// hold an objective constant, ranged rows and integer columns.
#include "lpfile_roundtrip.h"

namespace {

TEST_F(LpRoundTripTest, SmallModelsReadBackUnchanged) {
  const char *models[] = {"netlib/afiro.mps.gz", "netlib/e226.mps.gz", "netlib/boeing2.mps.gz",
                          "miplib3/p0033.mps.gz", "miplib3/flugpl.mps.gz"};
  int present = 0;
  for (const char *m : models) present = check_model(m);
  if (present == 0) GTEST_SKIP() << "no algebraic-file reader in this build";
}

}  // namespace
