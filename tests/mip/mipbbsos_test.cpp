// Default weights of sets read without weights, through both file readers.
#include <unistd.h>

#include <fstream>
#include <string>

#include "mip/miptest.h"
#include "zelvo/mip/mipbbsos.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/model/load.h"

namespace {

using SosWeightTest = MipTest;

int count(const std::string &text, const std::string &what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST_F(SosWeightTest, SixSetsWithoutWeightsInLpAndMpsFiles) {
  std::string lpfile = "min\n x1 + x2 + x3 + x4 + x5 + x6 + x7\nst\n c: x1 + x7 >= 1\nsos\n";
  std::string mpsfile = "NAME six\nROWS\n N obj\n G c\nCOLUMNS\n";
  for (int k = 1; k <= 7; ++k)
    mpsfile += "    x" + std::to_string(k) + " obj 1" + (k == 1 || k == 7 ? " c 1\n" : "\n");
  mpsfile += "RHS\n    rhs c 1\nSOS\n";
  for (int k = 1; k <= 6; ++k) {
    lpfile += " s" + std::to_string(k) + ": S1:: x" + std::to_string(k) + " x" + std::to_string(k + 1) + "\n";
    mpsfile += " S1 s" + std::to_string(k) + "\n    x" + std::to_string(k) + "\n    x" + std::to_string(k + 1) + "\n";
  }
  lpfile += "end\n";
  mpsfile += "ENDATA\n";
  char dir[] = "/tmp/zlvsosXXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  for (const auto &[name, text] : {std::pair<std::string, std::string>{"six.lp", lpfile}, {"six.mps", mpsfile}}) {
    SCOPED_TRACE(name);
    const std::string path = std::string(dir) + "/" + name;
    std::ofstream(path) << text;
    warnings.clear();
    ASSERT_EQ(ZLVreadcopyprob(handle, lp, path.c_str(), nullptr), 0) << errors;
    std::string want;
    for (int k = 1; k <= 5; ++k) want += "Default weights 1, 2,... generated for set 's" + std::to_string(k) + "'\n";
    want += "Default weight warnings in excess of 5 not printed.\n";
    EXPECT_NE(warnings.find(want), std::string::npos) << warnings;
    EXPECT_EQ(count(warnings, "Default weights 1, 2"), 5);
    const SosRecord *r = lp->lpdata->sos;
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->count, 6);
    for (int k = 0; k < 6; ++k) {
      EXPECT_EQ(r->weights[r->begins[k]], 1);
      EXPECT_EQ(r->weights[r->begins[k] + 1], 2);
    }
    unlink(path.c_str());
  }
  rmdir(dir);
}

TEST_F(SosWeightTest, OnlyZeroSetsAreWeighted) {
  const int64_t begins[] = {0, 2, 2, 4};
  double w[] = {0, 1e-14, 3, 0};
  EXPECT_EQ(mipbbsos_default_weights(env, 3, begins, w, nullptr), 2);  // the empty set counts
  EXPECT_EQ(w[0], 1);
  EXPECT_EQ(w[1], 2);
  EXPECT_EQ(w[2], 3);
  EXPECT_EQ(w[3], 0);
  EXPECT_EQ(count(warnings, "Default weights"), 2);
}

}  // namespace
