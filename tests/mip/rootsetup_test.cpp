// The set-up loop of a presolved MIP: on MIPLIB 3 models the problem ends
// presolved (presolved again where that paid), and the optimum of its
// presolved problem maps back to a feasible optimum of the model; type-1
// sets of binaries leave the presolved problem as rows.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "mip/miplib3_check.h"
#include "support/support.h"
#include "zelvo/api/apiframe.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mipstruct/mipcomp_solve.h"
#include "zelvo/model/load.h"
#include "zelvo/presolve/preadv.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zeit.h"

namespace {

class RootSetup : public ::testing::Test {
 protected:
  void SetUp() override {
    int st = 0;
    env = ZLVopenZELVO(&st);
    ASSERT_NE(env, nullptr);
    ZLVsetintparam(env, ZLV_PARAM_SCRIND, 0);
    lp = ZLVcreateprob(env, &st, "setup");
    ASSERT_EQ(st, 0);
  }
  void TearDown() override {
    ZLVfreeprob(env, &lp);
    ZLVcloseZELVO(&env);
  }
  // The presolved problem after the loop; null when presolve removed
  // everything.
  ZLVLP *run_setup(const TimerRecord *timer = nullptr) {
    EXPECT_EQ(preadv_mip_root_setup(api_inner_env(env), lp, nullptr, 1, 0, 0.1, 0.05, timer), 0);
    ZLVCLPptr red = nullptr;
    EXPECT_EQ(ZLVgetredlp(env, lp, &red), 0);
    return const_cast<ZLVLP *>(red);
  }
  // The presolved problem's optimum, solved on a copy, uncrushed onto the
  // model: feasible there with the same objective.
  double solve_through(ZLVLP *red) {
    int st = 0;
    ZLVLPptr copy = ZLVcloneprob(env, red, &st);
    EXPECT_NE(copy, nullptr);
    if (copy == nullptr) return 0;
    EXPECT_EQ(ZLVmipopt(env, copy), 0);
    EXPECT_EQ(ZLVgetstat(env, copy), 101);
    double z = 0;
    EXPECT_EQ(ZLVgetobjval(env, copy, &z), 0);
    const int pn = ZLVgetnumcols(env, copy), n = ZLVgetnumcols(env, lp);
    std::vector<double> px(static_cast<size_t>(pn)), x(static_cast<size_t>(n));
    EXPECT_EQ(ZLVgetx(env, copy, px.data(), 0, pn - 1), 0);
    EXPECT_EQ(ZLVuncrushx(env, lp, x.data(), px.data()), 0);
    const miplib3::Violation v = miplib3::measure(env, lp, x, z);
    EXPECT_LE(std::max(v.bound, std::max(v.integrality, v.row)), 1e-6);
    EXPECT_LE(v.objective_error, 1e-6);
    ZLVfreeprob(env, &copy);
    return z;
  }
  ZLVENVptr env = nullptr;
  ZLVLPptr lp = nullptr;
};

TEST_F(RootSetup, Miplib3ModelsKeepTheirOptima) {
  for (const char *name : {"p0033", "lseu", "p0201"}) {
    SCOPED_TRACE(name);
    TearDown();
    SetUp();
    ASSERT_EQ(ZLVreadcopyprob(env, lp, zelvo_test::data_path(std::string("miplib3/") + name + ".mps.gz").c_str(),
                              nullptr),
              0);
    const int n = ZLVgetnumcols(env, lp);
    ZLVLP *red = run_setup();
    ASSERT_NE(red, nullptr);
    EXPECT_LE(ZLVgetnumcols(env, red), n);
    // The rounds built the search's implications on the presolved problem
    // (carried over a restart to the newest one).
    const MipSearchState *s = red->mipdata != nullptr ? red->mipdata->search : nullptr;
    EXPECT_TRUE(s != nullptr && s->slots[MIPSLOT_IMPLICATIONS].data != nullptr);
    const double optimum = zelvo_test::known_optimum("miplib3", name);
    EXPECT_NEAR(solve_through(red), optimum, 1e-6 * std::max(1.0, std::fabs(optimum)));
  }
}

// The set-up is root work of the presolved problem: its root ticks reach
// the thread's tick count at the start, its root seconds the time since the
// caller's timer.
TEST_F(RootSetup, SetUpCountsAsRootWork) {
  ASSERT_EQ(ZLVreadcopyprob(env, lp, zelvo_test::data_path("miplib3/p0201.mps.gz").c_str(), nullptr), 0);
  ZLVENV *inner = api_inner_env(env);
  TimerRecord timer{};
  zeit_timer_start(inner, &timer);
  const int64_t before = int64_t(detclock_read(detmt_env_clock(inner)));
  ZLVLP *red = run_setup(&timer);
  ASSERT_NE(red, nullptr);
  const MipSearchState *s = red->mipdata != nullptr ? red->mipdata->search : nullptr;
  ASSERT_NE(s, nullptr);
  EXPECT_GT(s->timing.root_ticks, 0);
  EXPECT_GE(s->timing.root_ticks, before);
  EXPECT_GT(s->timing.root_seconds, 0.0);
  EXPECT_LE(s->timing.root_seconds, zeit_elapsed(inner, &timer));
}

// Eight binaries in two type-1 sets of four, under two knapsack rows: the
// presolved problem keeps no set of binaries, and its optimum is the
// model's.
TEST_F(RootSetup, TypeOneSetsOfBinariesBecomeRows) {
  const double obj[8] = {5, 7, 9, 11, 4, 10, 6, 8}, lb[8] = {}, ub[8] = {1, 1, 1, 1, 1, 1, 1, 1};
  ASSERT_EQ(ZLVnewcols(env, lp, 8, obj, lb, ub, "BBBBBBBB", nullptr), 0);
  ASSERT_EQ(ZLVchgobjsen(env, lp, -1), 0);
  const double rhs[2] = {10, 13}, val[16] = {3, 4, 5, 6, 2, 7, 3, 4, 5, 3, 6, 7, 4, 5, 2, 6};
  int ind[16];
  for (int k = 0; k < 16; ++k) ind[k] = k % 8;
  const ZLVNNZ beg[2] = {0, 8};
  ASSERT_EQ(ZLVaddrows(env, lp, 0, 2, 16, rhs, "LL", beg, ind, val, nullptr, nullptr), 0);
  const ZLVNNZ sbeg[2] = {0, 4};
  const double w[8] = {1, 2, 3, 4, 1, 2, 3, 4};
  ASSERT_EQ(ZLVaddsos(env, lp, 2, 8, "11", sbeg, ind, w, nullptr), 0);
  int st = 0;
  ZLVLPptr ref = ZLVcloneprob(env, lp, &st);
  ASSERT_NE(ref, nullptr);
  ASSERT_EQ(ZLVmipopt(env, ref), 0);
  double optimum = 0;
  ASSERT_EQ(ZLVgetobjval(env, ref, &optimum), 0);
  ZLVfreeprob(env, &ref);
  ZLVLP *red = run_setup();
  if (red == nullptr) GTEST_SKIP() << "presolve solved the model";
  EXPECT_FALSE(preadv_has_binary_sos1(red, nullptr));
  EXPECT_NEAR(solve_through(red), optimum, 1e-9);
}

// Without restarts (mask-3 bit 0x20) the loop ends on the first presolved
// problem: its column bounds are the search's, which the set-up's probing
// tightened beyond what the presolve left.
TEST_F(RootSetup, PresolvedProblemTakesTheSearchsBounds) {
  int narrower = 0;
  for (const char *name : {"p0201", "misc03"}) {
    SCOPED_TRACE(name);
    TearDown();
    SetUp();
    const std::string path = zelvo_test::data_path(std::string("miplib3/") + name + ".mps.gz");
    ASSERT_EQ(ZLVreadcopyprob(env, lp, path.c_str(), nullptr), 0);
    ZLVENV *inner = api_inner_env(env);
    zlvparams_set_long(inner, 2200, 0x20);
    int st = 0;
    ZLVLPptr plain = ZLVcloneprob(env, lp, &st);
    ASSERT_NE(plain, nullptr);
    ASSERT_EQ(preadv_mip_presolve(inner, plain, nullptr, 1, nullptr, -1), 0);
    const ZLVLP *first = plain->presolve != nullptr ? plain->presolve->presolved : nullptr;
    ZLVLP *red = run_setup();
    ASSERT_NE(red, nullptr);
    ASSERT_NE(first, nullptr);
    const int n = ZLVgetnumcols(env, red);
    ASSERT_EQ(n, first->lpdata->cols);
    const MipSearchState *s = red->mipdata != nullptr ? red->mipdata->search : nullptr;
    ASSERT_TRUE(s != nullptr && s->glb != nullptr && s->gub != nullptr);
    for (int j = 0; j < n; ++j) {
      if (s->glb[j] > s->gub[j]) continue;
      EXPECT_EQ(red->lpdata->lb[j], s->glb[j]) << j;
      EXPECT_EQ(red->lpdata->ub[j], s->gub[j]) << j;
      if (red->lpdata->lb[j] > first->lpdata->lb[j] || red->lpdata->ub[j] < first->lpdata->ub[j]) ++narrower;
    }
    const double optimum = zelvo_test::known_optimum("miplib3", name);
    EXPECT_NEAR(solve_through(red), optimum, 1e-6 * std::max(1.0, std::fabs(optimum)));
    ZLVfreeprob(env, &plain);
  }
  EXPECT_GT(narrower, 0);
}

// A presolved problem that already has a presolve state of its own cannot
// be presolved again: the loop ends with 9013, the first presolve intact.
TEST_F(RootSetup, PresolvedProblemWithItsOwnStateEndsTheLoop) {
  ASSERT_EQ(ZLVreadcopyprob(env, lp, zelvo_test::data_path("miplib3/p0201.mps.gz").c_str(), nullptr), 0);
  ZLVENV *inner = api_inner_env(env);
  ASSERT_EQ(preadv_mip_presolve(inner, lp, nullptr, 1, nullptr, -1), 0);
  ZLVLP *M = lp->presolve != nullptr ? lp->presolve->presolved : nullptr;
  ASSERT_NE(M, nullptr);
  ASSERT_EQ(preadv_mip_presolve(inner, M, nullptr, 1, nullptr, -1), 0);
  ASSERT_NE(M->presolve, nullptr);
  EXPECT_EQ(preadv_mip_root_setup(inner, lp, nullptr, 1, 0, 0.1, 0.05, nullptr), 9013);
  EXPECT_EQ(lp->presolve->presolved, M);
}

// Two blocks of two knapsack rows over 60 binaries each: the set-up
// solves the smaller as a component with a budget widened by the work the
// set-up had spent.
TEST_F(RootSetup, ComponentsGetTheWorkOfTheSetUp) {
  const int per = 60, n = 2 * per;
  std::vector<double> obj(n), lb(n, 0.0), ub(n, 1.0), rhs, val;
  std::vector<int> ind;
  std::vector<ZLVNNZ> beg;
  unsigned r = 12345;
  auto next = [&r](int lo, int hi) {
    r = r * 1103515245u + 12345u;
    return lo + int((r >> 16) % unsigned(hi - lo + 1));
  };
  for (double &c : obj) c = next(10, 50);
  for (int b = 0; b < 2; ++b)
    for (int row = 0; row < 2; ++row) {
      beg.push_back(ZLVNNZ(val.size()));
      double sum = 0;
      for (int j = 0; j < per; ++j) {
        ind.push_back(b * per + j);
        val.push_back(next(10, 60));
        sum += val.back();
      }
      rhs.push_back(std::floor(0.4 * sum));
    }
  ASSERT_EQ(ZLVnewcols(env, lp, n, obj.data(), lb.data(), ub.data(), std::string(size_t(n), 'B').c_str(), nullptr),
            0);
  ASSERT_EQ(ZLVchgobjsen(env, lp, -1), 0);
  ASSERT_EQ(ZLVaddrows(env, lp, 0, 4, int(val.size()), rhs.data(), "LLLL", beg.data(), ind.data(), val.data(),
                       nullptr, nullptr),
            0);
  MipCompStats before{}, after{};
  mipcomp_stats(&before);
  ZLVLP *red = run_setup();
  mipcomp_stats(&after);
  ASSERT_NE(red, nullptr);
  ASSERT_GT(after.submips, before.submips);
  // Level 0: 100,000,000 units and a tenth of the work spent.
  EXPECT_GT(after.budget - before.budget, 100000000u);
  solve_through(red);
}

}  // namespace
