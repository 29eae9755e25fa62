// Every netlib model with the dual formed by presolve: the reduced problem
// (the dual of the presolved LP) reaches the known optimum with its offset,
// and each optimiser recovers through it a solution of the model (x, duals,
// slacks, reduced costs) that passes the independent check at the same
// optimum as without the dual form.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "solution_check.h"
#include "support/support.h"
#include "zelvo.h"
#include "zelvo/model/load.h"
#include "zelvo/presolve/preutil.h"

namespace {

std::vector<std::string> names() {
  std::vector<std::string> v;
  for (const auto &m : zelvo_test::known_optima("netlib")) v.push_back(m.first);
  return v;
}

double tolerance(const std::string &model, double want) {
  return (model == "pilot" ? 1e-5 : 1e-6) * (1 + std::fabs(want));
}

class PresolveDualLong : public ::testing::TestWithParam<std::string> {};

TEST_P(PresolveDualLong, DualFormKeepsTheOptimum) {
  const std::string model = GetParam();
  const double want = zelvo_test::known_optimum("netlib", model);
  const double tol = tolerance(model, want);
  int st = 0;
  ZLVENV *env = ZLVopenZELVO(&st);
  ZLVLP *lp = ZLVcreateprob(env, &st, model.c_str());
  const std::string path = zelvo_test::data_path("netlib/" + model + ".mps.gz");
  ASSERT_EQ(ZLVreadcopyprob(env, lp, path.c_str(), nullptr), 0);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_PREDUAL, 1), 0);
  ASSERT_EQ(ZLVpresolve(env, lp, 2), 0);
  ZLVCLPptr red = nullptr;
  ASSERT_EQ(ZLVgetredlp(env, lp, &red), 0);
  if (red != nullptr) {
    EXPECT_EQ(ZLVgetobjsen(env, red), -ZLVgetobjsen(env, lp));
    ZLVLP *solve = ZLVcloneprob(env, red, &st);
    ASSERT_NE(solve, nullptr);
    ASSERT_EQ(ZLVdualopt(env, solve), 0);
    ASSERT_EQ(ZLVgetstat(env, solve), 1);
    double z = 0;
    ASSERT_EQ(ZLVgetobjval(env, solve, &z), 0);
    EXPECT_NEAR(z, want, tol);
    ZLVfreeprob(env, &solve);
  }
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
}

// The model solved with presolve forming the dual (PREDUAL 1) by the primal
// and the dual simplex and by the barrier with the primal crossover, beside
// the same optimiser with the automatic setting (PREDUAL 0, which forms no
// dual on these models): both at the known optimum, both solutions checked
// on the model.
TEST_P(PresolveDualLong, PostsolvedSolutionMatchesThePrimalForm) {
  const std::string model = GetParam();
  const double want = zelvo_test::known_optimum("netlib", model);
  const double tol = tolerance(model, want);
  for (int method : {1, 2, 4}) {
    double objective[2] = {0, 0};
    for (int predual : {0, 1}) {
      SCOPED_TRACE("method " + std::to_string(method) + " PREDUAL " + std::to_string(predual));
      int st = 0;
      ZLVENV *env = ZLVopenZELVO(&st);
      ZLVLP *lp = ZLVcreateprob(env, &st, model.c_str());
      const std::string path = zelvo_test::data_path("netlib/" + model + ".mps.gz");
      ASSERT_EQ(ZLVreadcopyprob(env, lp, path.c_str(), nullptr), 0);
      ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_PREDUAL, predual), 0);
      ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_THREADS, 1), 0);
      const zelvo_test::ModelCopy M(env, lp);
      const int r = method == 1   ? ZLVprimopt(env, lp)
                    : method == 2 ? ZLVdualopt(env, lp)
                                  : ZLVhybbaropt(env, lp, 'p');
      ASSERT_EQ(r, 0);
      ASSERT_EQ(ZLVgetstat(env, lp), 1);
      // The kept state tells whether the dual was formed.
      if (lp->presolve != nullptr) {
        EXPECT_EQ(lp->presolve->dual_mode, predual == 1 ? 1 : -1);
      }
      std::vector<double> x(size_t(M.n)), pi(size_t(M.m)), slack(size_t(M.m)), dj(size_t(M.n));
      int stat = 0;
      double z = 0;
      ASSERT_EQ(ZLVsolution(env, lp, &stat, &z, x.data(), pi.data(), slack.data(), dj.data()), 0);
      EXPECT_NEAR(z, want, tol);
      objective[predual] = z;
      const auto c = zelvo_test::check_solution(M, x, pi, slack, dj, 1e-6);
      EXPECT_TRUE(zelvo_test::passes(c, 1e-6))
          << c.worst << ": bound " << c.bound << " row " << c.row << " slack " << c.slack
          << " sign " << c.dual_sign << " dj " << c.reduced << " comp " << c.comp;
      ZLVfreeprob(env, &lp);
      ZLVcloseZELVO(&env);
    }
    EXPECT_NEAR(objective[1], objective[0], tol) << "method " << method;
  }
}

INSTANTIATE_TEST_SUITE_P(Netlib, PresolveDualLong, ::testing::ValuesIn(names()),
                         [](const auto &info) { return zelvo_test::test_name(info.param); });

}  // namespace
