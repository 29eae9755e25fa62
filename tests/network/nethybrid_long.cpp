// Every netlib model solved network-first, primal and dual finish, to its
// known optimum.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "support/support.h"
#include "zelvo.h"

namespace {

// The parameterized test walks the table that models() reads, solving each model as a fresh
// problem in one environment shared by the whole run.
struct Model {
  std::string name;
  double optimum;
};

std::vector<Model> models() {
  std::vector<Model> m;
  std::ifstream in(zelvo_test::data_path("netlib/optimal.tsv"));
  std::string name, value;
  // Drops the first line of the table; name is only scratch space here and the loop overwrites it.
  std::getline(in, name);
  while (in >> name >> value) m.push_back({name, std::stod(value)});
  return m;
}

class NetlibNetworkFirst : public ::testing::TestWithParam<int> {};

TEST_P(NetlibNetworkFirst, ReachesTheKnownOptimum) {
  const int method = GetParam();
  int status = 0;
  ZLVENVptr env = ZLVopenZELVO(&status);
  ASSERT_NE(env, nullptr);
  for (const Model &m : models()) {
    SCOPED_TRACE(m.name);
    ZLVLPptr lp = ZLVcreateprob(env, &status, m.name.c_str());
    ASSERT_EQ(ZLVreadcopyprob(env, lp, zelvo_test::data_path("netlib/" + m.name + ".mps.gz").c_str(),
                              nullptr),
              0);
    // From here the checks are EXPECT, so a model that misses its optimum is reported under its
    // trace name and the loop goes on to the next.
    EXPECT_EQ(ZLVhybnetopt(env, lp, method), 0);
    EXPECT_EQ(ZLVgetstat(env, lp), 1);
    double obj = 0;
    EXPECT_EQ(ZLVgetobjval(env, lp, &obj), 0);
    std::string why;
    EXPECT_TRUE(zelvo_test::at_known_optimum(env, lp, obj, m.optimum, &why)) << obj << ": " << why;
    ZLVfreeprob(env, &lp);
  }
  ZLVcloseZELVO(&env);
}

// The characters convert to the int parameter, which reaches ZLVhybnetopt unchanged as its method.
INSTANTIATE_TEST_SUITE_P(Methods, NetlibNetworkFirst, ::testing::Values('p', 'd'));

}  // namespace
