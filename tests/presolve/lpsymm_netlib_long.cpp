// Every netlib model with automatic folding and at the most eager setting
// (any classes presolve finds are folded), the latter also with presolve
// forming the dual (the dual then takes the classes): the primal, dual and
// barrier optimisers reach the known optimum. With the dual formed the
// barrier runs with the primal crossover and the objective is judged as the
// dual-form test judges it (the barrier alone ends such runs at status 5
// whether or not they fold). bore3d, czprob, degen3, finnis, ganges, standata and
// fit2p fold for the simplex methods.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/support.h"
#include "zelvo.h"

namespace {

std::vector<std::string> names() {
  std::vector<std::string> v;
  for (const auto &m : zelvo_test::known_optima("netlib")) v.push_back(m.first);
  return v;
}

void count_folds(void *handle, const char *text) {
  if (std::string(text).find("Symmetry aggregator did") != std::string::npos) ++*static_cast<int *>(handle);
}

class FoldNetlibLong : public ::testing::TestWithParam<std::string> {};

TEST_P(FoldNetlibLong, OptimisersReachTheOptimum) {
  const std::string model = GetParam();
  const double want = zelvo_test::known_optimum("netlib", model);
  for (int run = 0; run < 9; ++run) {
    const int folding = run < 3 ? -1 : 5, method = run % 3 == 0 ? 1 : run % 3 == 1 ? 2 : 4;
    const int predual = run < 6 ? 0 : 1;
    SCOPED_TRACE(testing::Message() << "folding " << folding << " predual " << predual << " method " << method);
    int st = 0;
    ZLVENVptr env = ZLVopenZELVO(&st);
    ASSERT_EQ(st, 0);
    int folds = 0;
    ZLVCHANNELptr res = nullptr, w = nullptr, e = nullptr, l = nullptr;
    ZLVgetchannels(env, &res, &w, &e, &l);
    ZLVaddfuncdest(env, res, &folds, count_folds);
    ZLVsetintparam(env, ZLV_PARAM_FOLDING, folding);
    ZLVsetintparam(env, ZLV_PARAM_PREDUAL, predual);
    ZLVLPptr lp = ZLVcreateprob(env, &st, model.c_str());
    ASSERT_EQ(ZLVreadcopyprob(env, lp, zelvo_test::data_path("netlib/" + model + ".mps.gz").c_str(), nullptr), 0);
    st = method == 1   ? ZLVprimopt(env, lp)
         : method == 2 ? ZLVdualopt(env, lp)
         : predual == 1 ? ZLVhybbaropt(env, lp, 'p')
                        : ZLVbaropt(env, lp);
    EXPECT_EQ(st, 0);
    double z = 0;
    const int stat = ZLVgetstat(env, lp);
    EXPECT_EQ(stat, 1) << "folds " << folds;
    ZLVgetobjval(env, lp, &z);
    // Within 1e-6, or off only by what the tolerances allow.
    std::string detail;
    if (predual == 1) {
      EXPECT_NEAR(z, want, (model == "pilot" ? 1e-5 : 1e-6) * (1 + std::fabs(want))) << "folds " << folds;
    } else if (stat == 1 && method != 4) {
      EXPECT_TRUE(zelvo_test::at_known_optimum(env, lp, z, want, &detail)) << detail << " folds " << folds;
    } else {
      EXPECT_NEAR(z, want, 1e-6 * (1 + std::fabs(want))) << "folds " << folds;
    }
    ZLVfreeprob(env, &lp);
    ZLVcloseZELVO(&env);
  }
}

INSTANTIATE_TEST_SUITE_P(Netlib, FoldNetlibLong, ::testing::ValuesIn(names()),
                         [](const ::testing::TestParamInfo<std::string> &i) { return zelvo_test::test_name(i.param); });

}  // namespace
