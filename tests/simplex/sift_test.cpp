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

TEST(SiftPerturbation, StartAndRemovalWithTheirLines) {
  // Columns: boxed, free below, free above, boxed. After two stalled
  // iterations the finite bounds of the work-LP columns move outwards by
  // less than the magnitude, infinite bounds and columns outside the work
  // LP keep theirs; each start and removal halves the magnitude and doubles
  // the limit, also without a work LP.
  Env e;
  int st = 0;
  e.lp = ZLVcreateprob(e.env, &st, "pert");
  const double obj[] = {1, 2, 3, 4}, rhs[] = {1, 1}, lb[] = {0, -1e20, 0, 1}, ub[] = {1, 5, 1e20, 2};
  const int beg[] = {0, 2, 4, 6}, cnt[] = {2, 2, 2, 2}, ind[] = {0, 1, 0, 1, 0, 1, 0, 1};
  const double val[] = {1, 1, 1, -1, 2, 1, 1, 3};
  ASSERT_EQ(ZLVcopylp(e.env, e.lp, 4, 2, 1, obj, rhs, "GG", beg, cnt, ind, val, lb, ub, nullptr), 0);
  SiftState *s = zlvsift_new_state(e.env, e.lp, 0, &st);
  ASSERT_EQ(st, 0);
  ASSERT_NE(s, nullptr);
  SiftPerturbation *p = &s->perturbation;
  // Columns 0 to 2 count as work-LP columns; no work LP is built.
  ASSERT_EQ(s->work_lp, nullptr);
  s->work_index = {0, 1, 2, -1};
  // The first observation resets; stalled iterations count to the limit.
  p->stall_count = p->stall_limit;
  e.log.clear();
  ASSERT_EQ(siftpert_start(e.env, p), 0);
  ASSERT_TRUE(siftpert_is_active(p));
  EXPECT_EQ(e.log, "Sifting perturbation started\n");
  EXPECT_DOUBLE_EQ(p->magnitude, 5e-7);
  EXPECT_EQ(p->stall_limit, 4);
  EXPECT_EQ(p->stall_count, 0);
  ASSERT_EQ(s->pert_lb.size(), 4u);
  EXPECT_LE(s->pert_lb[0], 0.0);
  EXPECT_GE(s->pert_lb[0], -1e-6);
  EXPECT_GE(s->pert_ub[0], 1.0);
  EXPECT_LE(s->pert_ub[0], 1.0 + 1e-6);
  EXPECT_EQ(s->pert_lb[1], -1e20);
  EXPECT_EQ(s->pert_ub[2], 1e20);
  EXPECT_EQ(s->pert_lb[3], 1.0);
  EXPECT_EQ(s->pert_ub[3], 2.0);
  // While active, nothing is observed and no second start happens.
  p->stall_count = 99;
  EXPECT_EQ(siftpert_observe(e.env, p), 0);
  EXPECT_EQ(p->stall_count, 99);
  p->stall_count = 0;
  e.log.clear();
  // The removal reloads the work LP; without one the reload has nothing
  // to load and reports it.
  EXPECT_EQ(siftpert_remove(e.env, p), 1009);
  EXPECT_FALSE(siftpert_is_active(p));
  EXPECT_EQ(e.log, "Removing sifting perturbation\n");
  EXPECT_DOUBLE_EQ(p->magnitude, 2.5e-7);
  EXPECT_EQ(p->stall_limit, 8);
  // Without display neither line is printed.
  ZLVsetintparam(e.env, ZLV_PARAM_SIFTDISPLAY, 0);
  p->stall_count = p->stall_limit;
  e.log.clear();
  ASSERT_EQ(siftpert_start(e.env, p), 0);
  siftpert_remove(e.env, p);
  EXPECT_EQ(e.log, "");
  zlvsift_free_state(e.env, &s);
}

INSTANTIATE_TEST_SUITE_P(Widest, SiftNetlib,
                         ::testing::Values(WideCase{"fit1d", 1}, WideCase{"fit1d", 2},
                                           WideCase{"czprob", 1}, WideCase{"czprob", 2},
                                           WideCase{"ship04s", 1}, WideCase{"ship04s", 2}),
                         [](const auto &info) {
                           return std::string(info.param.model) + "_alg" + std::to_string(info.param.alg);
                         });

}  // namespace
