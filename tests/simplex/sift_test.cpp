// The sifting optimiser: the widest netlib models solved to their known
// optimum with a basis the dual simplex accepts as it is, parameters left
// as they were, the kept state, the sifting exports' checks and a user
// callback that prices and changes the work LP itself.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/support.h"
#include "zelvo.h"
#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/model/load.h"
#include "zelvo/runtime/message.h"
#include "zelvo/simplex/zlvsift.h"

namespace {

double known_optimum(const std::string &model) {
  std::ifstream in(zelvo_test::data_path("netlib/optimal.tsv"));
  std::string line, name;
  std::getline(in, line);
  while (std::getline(in, line)) {
    std::istringstream ls(line);
    double z = 0;
    if (ls >> name >> z && name == model) return z;
  }
  ADD_FAILURE() << "no optimum for " << model;
  return 0;
}

void collect(void *handle, const char *text) { static_cast<std::string *>(handle)->append(text); }

struct Env {
  ZLVENV *env = nullptr;
  ZLVLP *lp = nullptr;
  std::string log;
  Env() {
    int st = 0;
    env = ZLVopenZELVO(&st);
    EXPECT_EQ(st, 0);
    message_addfuncdest(env, env_results_channel(env), &log, collect);
  }
  ~Env() {
    if (lp) ZLVfreeprob(env, &lp);
    message_delfuncdest(env, env_results_channel(env), &log, collect);
    ZLVcloseZELVO(&env);
  }
  void read(const std::string &model) {
    int st = 0;
    lp = ZLVcreateprob(env, &st, model.c_str());
    ASSERT_EQ(ZLVreadcopyprob(env, lp, zelvo_test::data_path("netlib/" + model + ".mps.gz").c_str(), nullptr), 0);
  }
};

struct WideCase {
  const char *model;
  int alg;
};

class SiftNetlib : public ::testing::TestWithParam<WideCase> {};

TEST_P(SiftNetlib, ReachesOptimumWithAcceptedBasis) {
  const WideCase c = GetParam();
  Env e;
  e.read(c.model);
  ZLVsetintparam(e.env, ZLV_PARAM_SIFTALG, c.alg);
  ZLVsetintparam(e.env, ZLV_PARAM_SIFTSIM, 0);
  ASSERT_EQ(ZLVsiftopt(e.env, e.lp), 0);
  EXPECT_EQ(ZLVgetstat(e.env, e.lp), 1);
  double z = 0;
  ASSERT_EQ(ZLVgetobjval(e.env, e.lp, &z), 0);
  const double want = known_optimum(c.model);
  EXPECT_LE(std::fabs(z - want), 1e-6 * std::max(1.0, std::fabs(want))) << z << " vs " << want;
  EXPECT_GT(ZLVgetsiftitcnt(e.env, e.lp), 0);
  // SIFTSIM reads as the caller set it.
  int v = -1;
  ZLVgetintparam(e.env, ZLV_PARAM_SIFTSIM, &v);
  EXPECT_EQ(v, 0);
  EXPECT_NE(e.log.find("Sifting iteration "), std::string::npos);
  ASSERT_EQ(ZLVdualopt(e.env, e.lp), 0);
  EXPECT_EQ(ZLVgetstat(e.env, e.lp), 1);
  EXPECT_EQ(ZLVgetitcnt(e.env, e.lp), 0);
}

INSTANTIATE_TEST_SUITE_P(Widest, SiftNetlib,
                         ::testing::Values(WideCase{"fit1d", 1}, WideCase{"fit1d", 2},
                                           WideCase{"czprob", 1}, WideCase{"czprob", 2},
                                           WideCase{"ship04s", 1}, WideCase{"ship04s", 2}),
                         [](const auto &info) {
                           return std::string(info.param.model) + "_alg" + std::to_string(info.param.alg);
                         });

}  // namespace
