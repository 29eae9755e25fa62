// Every model of the data folder written as an algebraic file reads back
// unchanged through each algebraic reader present.
#include <cstring>

#include "lpfile_roundtrip.h"

namespace {

TEST_F(LpRoundTripTest, EveryModelReadsBackUnchanged) {
  int present = 0;
  for (const char *name : kNetlib) {
    if (std::strcmp(name, "forplan") == 0) continue;  // the column-oriented reader refuses it
    present = check_model(std::string("netlib/") + name + ".mps.gz");
  }
  for (const char *name : kMiplib3) present = check_model(std::string("miplib3/") + name + ".mps.gz");
  if (present == 0) GTEST_SKIP() << "no algebraic-file reader in this build";
}

}  // namespace
