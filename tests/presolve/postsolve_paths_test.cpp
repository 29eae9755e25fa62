// Presolved solves whose reduced solution reaches the caller by the less
// common roads: duals refreshed from the reduced basis when the engines
// skip their own refresh (hidden parameter 1017), and values without a
// basis from the barrier without crossover.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "solution_check.h"
#include "support/support.h"
#include "zelvo.h"
#include "zelvo/model/load.h"

namespace {

struct Opened {
  ZLVENV *env = nullptr;
  ZLVLP *lp = nullptr;
  explicit Opened(const std::string &model) {
    int st = 0;
    env = ZLVopenZELVO(&st);
    lp = ZLVcreateprob(env, &st, model.c_str());
    const std::string path = zelvo_test::data_path("netlib/" + model + ".mps.gz");
    EXPECT_EQ(ZLVreadcopyprob(env, lp, path.c_str(), nullptr), 0);
    ZLVsetintparam(env, ZLV_PARAM_SIMDISPLAY, 0);
  }
  ~Opened() {
    if (lp != nullptr) ZLVfreeprob(env, &lp);
    ZLVcloseZELVO(&env);
  }
};

std::vector<double> duals(ZLVENV *env, ZLVLP *lp) {
  std::vector<double> pi(size_t(std::max(1, ZLVgetnumrows(env, lp))));
  EXPECT_EQ(ZLVgetpi(env, lp, pi.data(), 0, ZLVgetnumrows(env, lp) - 1), 0);
  return pi;
}

// With 1017 at 2 or 3 the dual engine leaves the duals it carried through
// the updates; the entry solves them afresh on the reduced problem, so the
// postsolved duals equal those of a solve with the parameter off.
TEST(PostsolvePaths, RefreshedReducedDualsMatchAFreshSolve) {
  for (const char *model : {"afiro", "sc50a", "adlittle", "share2b", "blend"}) {
    for (int h : {1, 2, 3}) {
      SCOPED_TRACE(std::string(model) + " 1017=" + std::to_string(h));
      Opened ref(model), on(model);
      ASSERT_EQ(ZLVdualopt(ref.env, ref.lp), 0);
      ASSERT_EQ(ZLVsetintparam(on.env, 1017, h), 0);
      ASSERT_EQ(ZLVdualopt(on.env, on.lp), 0);
      ASSERT_EQ(ZLVgetstat(on.env, on.lp), 1);
      double z0 = 0, z1 = 0;
      ASSERT_EQ(ZLVgetobjval(ref.env, ref.lp, &z0), 0);
      ASSERT_EQ(ZLVgetobjval(on.env, on.lp, &z1), 0);
      EXPECT_NEAR(z1, z0, 1e-7 * (1 + std::fabs(z0)));
      const auto a = duals(ref.env, ref.lp), b = duals(on.env, on.lp);
      double scale = 1;
      for (double v : a) scale = std::max(scale, std::fabs(v));
      for (size_t i = 0; i < a.size(); ++i) EXPECT_NEAR(b[i], a[i], 1e-7 * scale) << "row " << i;
      int p = -1;
      ASSERT_EQ(ZLVgetintparam(on.env, 1017, &p), 0);
      EXPECT_EQ(p, h);
    }
  }
}

// The barrier without crossover on a presolved LP: the presolved
// problem's interior point comes back without a basis (solution type 2)
// as x, slacks, duals and reduced costs of the caller's model.
TEST(PostsolvePaths, BarrierWithoutCrossoverIsPostsolvedWithoutABasis) {
  for (const char *model : {"afiro", "sc50a", "adlittle", "blend", "share2b", "kb2", "sc105", "stocfor1"}) {
    SCOPED_TRACE(model);
    Opened o(model);
    const zelvo_test::ModelCopy M(o.env, o.lp);
    ASSERT_EQ(ZLVbaropt(o.env, o.lp), 0);
    ASSERT_EQ(ZLVgetstat(o.env, o.lp), 1);
    EXPECT_NE(o.lp->presolve, nullptr) << "the solve went through presolve";
    int soltype = -1, method = -1, pfeas = 0, dfeas = 0;
    ASSERT_EQ(ZLVsolninfo(o.env, o.lp, &method, &soltype, &pfeas, &dfeas), 0);
    EXPECT_EQ(method, 4);
    EXPECT_EQ(soltype, 2);  // values with duals, no basis
    EXPECT_EQ(pfeas, 1);
    EXPECT_EQ(dfeas, 1);
    const double want = zelvo_test::known_optimum("netlib", model);
    double z = 0;
    ASSERT_EQ(ZLVgetobjval(o.env, o.lp, &z), 0);
    EXPECT_NEAR(z, want, 1e-6 * (1 + std::fabs(want)));
    std::vector<double> x(size_t(M.n)), pi(size_t(M.m)), slack(size_t(M.m)), dj(size_t(M.n));
    int stat = 0;
    ASSERT_EQ(ZLVsolution(o.env, o.lp, &stat, &z, x.data(), pi.data(), slack.data(), dj.data()), 0);
    EXPECT_EQ(stat, 1);
    // An interior point: complementary up to the barrier's gap.
    const auto c = zelvo_test::check_solution(M, x, pi, slack, dj, 1e-6);
    EXPECT_LT(std::max({c.bound, c.row, c.slack, c.dual_sign, c.reduced}), 1e-6) << c.worst;
    EXPECT_LT(c.comp, 1e-4);
    long long it = ZLVgetbaritcnt(o.env, o.lp);
    EXPECT_GT(it, 0);
  }
}

// With other than the full presolve settings the presolved problem is
// presolved once more under the full ones before the barrier runs; both
// layers postsolve back to the caller's model.
TEST(PostsolvePaths, BarrierUnderPartialPresolveSettings) {
  for (const char *model : {"afiro", "adlittle", "sc105"}) {
    for (int reduce : {0, 1, 2}) {
      SCOPED_TRACE(std::string(model) + " reduce " + std::to_string(reduce));
      Opened o(model);
      ASSERT_EQ(ZLVsetintparam(o.env, ZLV_PARAM_REDUCE, reduce), 0);
      ASSERT_EQ(ZLVbaropt(o.env, o.lp), 0);
      ASSERT_EQ(ZLVgetstat(o.env, o.lp), 1);
      double z = 0;
      ASSERT_EQ(ZLVgetobjval(o.env, o.lp, &z), 0);
      const double want = zelvo_test::known_optimum("netlib", model);
      EXPECT_NEAR(z, want, 1e-6 * (1 + std::fabs(want)));
      int p = -1;
      ASSERT_EQ(ZLVgetintparam(o.env, ZLV_PARAM_REDUCE, &p), 0);
      EXPECT_EQ(p, reduce);
    }
  }
}

// Presolve solves the whole LP: no barrier runs and the replay alone
// gives the solution, optimal, with its duals.
TEST(PostsolvePaths, BarrierOnAnLpPresolveRemovesEntirely) {
  int st = 0;
  ZLVENV *env = ZLVopenZELVO(&st);
  ZLVLP *lp = ZLVcreateprob(env, &st, "tiny");
  ZLVsetintparam(env, ZLV_PARAM_SIMDISPLAY, 0);
  // min x + 2y  s.t.  x >= 1 (singleton row), x + y <= 8; x, y in [0, 10]
  const double obj[] = {1, 2}, rhs[] = {1, 8}, lb[] = {0, 0}, ub[] = {10, 10};
  const char sense[] = {'G', 'L'};
  const int beg[] = {0, 2}, cnt[] = {2, 1}, ind[] = {0, 1, 1};
  const double val[] = {1, 1, 1};
  ASSERT_EQ(ZLVcopylp(env, lp, 2, 2, 1, obj, rhs, sense, beg, cnt, ind, val, lb, ub, nullptr), 0);
  ASSERT_EQ(ZLVbaropt(env, lp), 0);
  EXPECT_EQ(ZLVgetstat(env, lp), 1);
  double z = 0, x[2] = {-1, -1}, pi[2] = {9, 9}, slack[2] = {9, 9}, dj[2] = {9, 9};
  ASSERT_EQ(ZLVsolution(env, lp, &st, &z, x, pi, slack, dj), 0);
  EXPECT_DOUBLE_EQ(z, 1.0);
  EXPECT_DOUBLE_EQ(x[0], 1.0);
  EXPECT_DOUBLE_EQ(x[1], 0.0);
  EXPECT_NEAR(pi[0], 1.0, 1e-12);
  EXPECT_NEAR(pi[1], 0.0, 1e-12);
  EXPECT_NEAR(dj[0], 0.0, 1e-12);
  EXPECT_NEAR(dj[1], 2.0, 1e-12);
  EXPECT_NEAR(slack[0], 0.0, 1e-12);
  EXPECT_NEAR(slack[1], 7.0, 1e-12);
  EXPECT_EQ(ZLVgetbaritcnt(env, lp), 0);
  // Presolve's verdict on an infeasible LP (x >= 3 with x <= 2) becomes
  // the barrier's status.
  const double rhs2[] = {3, 8};
  ASSERT_EQ(ZLVcopylp(env, lp, 2, 2, 1, obj, rhs2, sense, beg, cnt, ind, val, lb, ub, nullptr), 0);
  const double two = 2;
  ASSERT_EQ(ZLVchgbds(env, lp, 1, beg, "U", &two), 0);
  ASSERT_EQ(ZLVbaropt(env, lp), 0);
  EXPECT_EQ(ZLVgetstat(env, lp), 3);
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
}

}  // namespace
