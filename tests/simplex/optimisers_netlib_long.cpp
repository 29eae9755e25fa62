// Every netlib model of the shared data through the LP, dual, primal,
// barrier and sifting optimisers at one thread, presolve on and off:
// optimal at the known objective (relative 1e-6); each road reports the
// models it solved and its time.
// Then random bound, cost and right-hand-side changes on a few models,
// each re-solved warm by the dual optimiser and compared with a cold solve
// of the same changed model.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "support/support.h"
#include "zelvo.h"

namespace {

std::vector<std::pair<std::string, double>> optimal_values() { return zelvo_test::known_optima("netlib"); }

ZLVLPptr read_model(ZLVENVptr env, const std::string &model) {
  int st = 0;
  ZLVLPptr lp = ZLVcreateprob(env, &st, model.c_str());
  EXPECT_NE(lp, nullptr);
  EXPECT_EQ(ZLVreadcopyprob(env, lp, zelvo_test::data_path("netlib/" + model + ".mps.gz").c_str(), nullptr), 0)
      << model;
  return lp;
}

class OptimisersNetlibLong : public ::testing::TestWithParam<std::tuple<const char *, int>> {};

TEST_P(OptimisersNetlibLong, EveryModelReachesTheKnownOptimum) {
  const std::string method = std::get<0>(GetParam());
  const int presolve = std::get<1>(GetParam());
  const auto models = optimal_values();
  ASSERT_FALSE(models.empty());
  const auto t0 = std::chrono::steady_clock::now();
  for (const auto &[model, z] : models) {
    int st = 0;
    ZLVENVptr env = ZLVopenZELVO(&st);
    ASSERT_NE(env, nullptr);
    ZLVsetintparam(env, ZLVPARAM_Threads, 1);
    ZLVsetintparam(env, ZLVPARAM_Preprocessing_Presolve, presolve);
    ZLVLPptr lp = read_model(env, model);
    const int rc = method == "dual"      ? ZLVdualopt(env, lp)
                   : method == "primal"  ? ZLVprimopt(env, lp)
                   : method == "barrier" ? ZLVbaropt(env, lp)
                   : method == "sift"    ? ZLVsiftopt(env, lp)
                                         : ZLVlpopt(env, lp);
    EXPECT_EQ(rc, 0) << model << " " << method << " presolve " << presolve;
    EXPECT_EQ(ZLVgetstat(env, lp), 1) << model << " " << method << " presolve " << presolve;
    double obj = 0;
    EXPECT_EQ(ZLVgetobjval(env, lp, &obj), 0) << model << " " << method << " presolve " << presolve;
    EXPECT_LE(std::fabs(obj - z), 1e-6 * std::fmax(1.0, std::fabs(z)))
        << model << " " << method << " presolve " << presolve << ": " << obj;
    ZLVfreeprob(env, &lp);
    ZLVcloseZELVO(&env);
  }
  const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  std::printf("%-8s presolve %d: %zu netlib models in %.1f s\n", method.c_str(), presolve, models.size(), secs);
}

INSTANTIATE_TEST_SUITE_P(Methods, OptimisersNetlibLong,
                         ::testing::Combine(::testing::Values("lp", "dual", "primal", "barrier", "sift"),
                                            ::testing::Values(1, 0)),
                         [](const auto &info) {
                           return std::string(std::get<0>(info.param)) + "_presolve" +
                                  std::to_string(std::get<1>(info.param));
                         });

// One random change applied to both copies of the model.
void random_change(ZLVENVptr env, ZLVLPptr warm, ZLVLPptr cold, std::mt19937_64 &rng) {
  const int n = ZLVgetnumcols(env, warm), m = ZLVgetnumrows(env, warm);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  const int kind = int(u(rng) * 3.0);
  if (kind == 0) {
    // A finite bound moves by up to its own size plus one; the other
    // bound stays, so lb > ub can happen (the answer is then infeasible).
    int j = int(u(rng) * n) % n;
    double lb = 0, ub = 0;
    ZLVgetlb(env, warm, &lb, j, j);
    ZLVgetub(env, warm, &ub, j, j);
    const bool lower = u(rng) < 0.5;
    const double old = lower ? lb : ub;
    if (std::fabs(old) >= 1e20) return;
    const double v = old + (u(rng) - 0.5) * 2.0 * (std::fabs(old) + 1.0);
    const char lu = lower ? 'L' : 'U';
    ASSERT_EQ(ZLVchgbds(env, warm, 1, &j, &lu, &v), 0);
    ASSERT_EQ(ZLVchgbds(env, cold, 1, &j, &lu, &v), 0);
  } else if (kind == 1) {
    int j = int(u(rng) * n) % n;
    double c = 0;
    ZLVgetobj(env, warm, &c, j, j);
    const double v = c * (0.5 + u(rng)) + (u(rng) - 0.5);
    ASSERT_EQ(ZLVchgobj(env, warm, 1, &j, &v), 0);
    ASSERT_EQ(ZLVchgobj(env, cold, 1, &j, &v), 0);
  } else {
    int i = int(u(rng) * m) % m;
    double b = 0;
    ZLVgetrhs(env, warm, &b, i, i);
    const double v = b + (u(rng) - 0.5) * 2.0 * (std::fabs(b) + 1.0);
    ASSERT_EQ(ZLVchgrhs(env, warm, 1, &i, &v), 0);
    ASSERT_EQ(ZLVchgrhs(env, cold, 1, &i, &v), 0);
  }
}

class DualWarmVersusCold : public ::testing::TestWithParam<std::pair<const char *, uint64_t>> {};

TEST_P(DualWarmVersusCold, RandomChangesGiveTheColdAnswer) {
  const std::string model = GetParam().first;
  std::mt19937_64 rng(GetParam().second);
  int st = 0;
  ZLVENVptr env = ZLVopenZELVO(&st);
  ASSERT_NE(env, nullptr);
  ZLVsetintparam(env, ZLVPARAM_Threads, 1);
  ZLVLPptr warm = read_model(env, model);
  ZLVLPptr cold = read_model(env, model);
  ASSERT_EQ(ZLVdualopt(env, warm), 0);
  for (int change = 0; change < 40; ++change) {
    random_change(env, warm, cold, rng);
    if (HasFatalFailure()) break;
    ZLVsetintparam(env, ZLV_PARAM_ADVIND, 1);
    ASSERT_EQ(ZLVdualopt(env, warm), 0) << model << " change " << change;
    ZLVsetintparam(env, ZLV_PARAM_ADVIND, 0);
    ASSERT_EQ(ZLVdualopt(env, cold), 0) << model << " change " << change;
    const int ws = ZLVgetstat(env, warm), cs = ZLVgetstat(env, cold);
    EXPECT_EQ(ws, cs) << model << " change " << change;
    if (ws == 1 && cs == 1) {
      double zw = 0, zc = 0;
      ZLVgetobjval(env, warm, &zw);
      ZLVgetobjval(env, cold, &zc);
      EXPECT_LE(std::fabs(zw - zc), 1e-6 * std::fmax(1.0, std::fabs(zc))) << model << " change " << change;
    }
    // A model the changes made infeasible or unbounded goes back to the
    // file's data, so that later changes keep testing the warm path.
    if (cs != 1) {
      ZLVfreeprob(env, &warm);
      ZLVfreeprob(env, &cold);
      warm = read_model(env, model);
      cold = read_model(env, model);
      ZLVsetintparam(env, ZLV_PARAM_ADVIND, 1);
      ASSERT_EQ(ZLVdualopt(env, warm), 0);
    }
  }
  ZLVfreeprob(env, &warm);
  ZLVfreeprob(env, &cold);
  ZLVcloseZELVO(&env);
}

INSTANTIATE_TEST_SUITE_P(Models, DualWarmVersusCold,
                         ::testing::Values(std::make_pair("e226", uint64_t(1)), std::make_pair("afiro", uint64_t(2)),
                                           std::make_pair("sc105", uint64_t(3)), std::make_pair("adlittle", uint64_t(4)),
                                           std::make_pair("blend", uint64_t(5)), std::make_pair("boeing2", uint64_t(6))));

}  // namespace
