// Automatic method choice and the sizing of a concurrent run.
#include <gtest/gtest.h>

#include <vector>

#include "zelvo.h"
#include "zelvo/api/apiframe.h"
#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mipext/zlvbenders.h"
#include "zelvo/model/load.h"
#include "zelvo/runtime/par.h"
#include "zelvo/simplex/multiopt.h"
#include "zelvo/simplex/stubs.h"
#include "support/support.h"

namespace {

class FrameChoice : public ::testing::Test {
 protected:
  void SetUp() override {
    int s = 0;
    handle = ZLVopenZELVO(&s);
    ASSERT_NE(handle, nullptr);
    env = api_inner_env(handle);
  }
  void TearDown() override {
    for (ZLVLPptr &p : problems) ZLVfreeprob(handle, &p);
    ZLVcloseZELVO(&handle);
  }
  // An empty problem of the given shape (no matrix entries).
  ZLVLP *shape(int rows, int cols) {
    int s = 0;
    ZLVLPptr lp = ZLVcreateprob(handle, &s, "shape");
    EXPECT_NE(lp, nullptr);
    EXPECT_EQ(ZLVnewcols(handle, lp, cols, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(ZLVnewrows(handle, lp, rows, nullptr, nullptr, nullptr, nullptr), 0);
    problems.push_back(lp);
    return lp;
  }
  int choose(ZLVLP *lp, int concurrency) {
    int32_t m = -1;
    EXPECT_EQ(multiopt_choose_method(env, lp, concurrency, &m), 0);
    return m;
  }
  ZLVENVptr handle = nullptr;
  ZLVENV *env = nullptr;
  std::vector<ZLVLPptr> problems;
};

TEST_F(FrameChoice, ExplicitMethodsAreUsedAsSet) {
  ZLVLP *lp = shape(3, 3);
  for (int m = 1; m <= 5; ++m) {
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_LPMETHOD, m), 0);
    EXPECT_EQ(choose(lp, 1), m);
    EXPECT_EQ(choose(lp, 0), m);
  }
  // Concurrent as set when allowed, automatic otherwise.
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_LPMETHOD, 6), 0);
  EXPECT_EQ(choose(lp, 1), 6);
  EXPECT_EQ(choose(lp, 0), 2);
  int32_t m = -1;
  EXPECT_EQ(multiopt_choose_method(env, nullptr, 1, &m), 1009);
}

TEST_F(FrameChoice, AutomaticChoiceBySizeThreadsAndMemoryEmphasis) {
  struct Case {
    int rows, cols, threads, emphasis, concurrency, want;
  };
  const Case cases[] = {
      {3000, 10, 4, 0, 1, 6},    // large enough for the concurrent optimiser
      {10, 3000, 4, 0, 1, 6},    // either dimension counts
      {2999, 2999, 4, 0, 1, 2},  // one short
      {3000, 10, 4, 1, 1, 2},    // memory emphasis
      {3000, 10, 1, 0, 1, 2},    // one thread
      {3000, 10, 4, 0, 0, 2},    // concurrency not allowed
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.rows << "x" << c.cols << " threads " << c.threads
                                    << " emphasis " << c.emphasis);
    ZLVLP *lp = shape(c.rows, c.cols);
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_THREADS, c.threads), 0);
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_MEMORYEMPHASIS, c.emphasis), 0);
    EXPECT_EQ(choose(lp, c.concurrency), c.want);
  }
}

// Runs the sizing rule inside a region of n threads.
struct Sizing {
  ZLVLP *lp;
  int32_t threads = 0, count = 0;
  static int run(ZLVENV *env, ParallelCall *call) {
    auto *s = static_cast<Sizing *>(call->args);
    s->threads = multiopt_count_algorithms(env, s->lp, &s->count);
    return 0;
  }
};

TEST_F(FrameChoice, ConcurrentRunSizing) {
  struct Case {
    int team, rows, cols, bar_threads, want_threads, want_count;
  };
  const Case cases[] = {
      {5, 100, 100, 0, 5, 2},     {9, 100, 100000, 0, 9, 3}, {10, 100, 1600, 0, 10, 4},
      {10, 100, 1599, 0, 10, 3},  {10, 1600, 100, 0, 10, 4}, {16, 100, 1600, 2, 5, 4},
      {2, 100, 100, 0, 2, 2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "team " << c.team << " " << c.rows << "x" << c.cols);
    ASSERT_EQ(zlvparams_set_int(env, 3016, c.bar_threads), 0);
    Sizing s{shape(c.rows, c.cols)};
    ParallelCall call{nullptr, 0, &s};
    ASSERT_EQ(par_run_parallel(env, &call, Sizing::run, c.team, 1), 0);
    EXPECT_EQ(s.threads, c.want_threads);
    EXPECT_EQ(s.count, c.want_count);
  }
  // Without a team: one thread, at most one algorithm.
  int32_t count = 0;
  EXPECT_EQ(multiopt_count_algorithms(env, nullptr, &count), 1);
  EXPECT_EQ(count, 1);
}

TEST_F(FrameChoice, BendersTestWithoutPartitionAnnotations) {
  ZLVLP *lp = shape(2, 2);
  // An LP without the partition annotation is never decomposed.
  for (int strategy : {-1, 0, 1, 2, 3}) {
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_BENDERSSTRATEGY, strategy), 0);
    EXPECT_EQ(stubs_benders_wanted(env, lp), 0);
  }
  EXPECT_EQ(stubs_benders_wanted(env, nullptr), 0);
}

TEST_F(FrameChoice, BendersTestWithThePartitionAnnotation) {
  ZLVLP *lp = shape(2, 2);
  ASSERT_EQ(ZLVnewlongannotation(handle, lp, "zlvBendersPartition", 0), 0);
  // An annotated LP is decomposed unless the strategy is -1 or 3; this
  // annotation leaves every column in the master, which the decomposition
  // refuses as invalid.
  struct Case {
    int strategy;
    int wanted;
  };
  for (const Case c : {Case{-1, 0}, Case{0, 1}, Case{1, 1}, Case{2, 1}, Case{3, 0}}) {
    SCOPED_TRACE(c.strategy);
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_BENDERSSTRATEGY, c.strategy), 0);
    EXPECT_EQ(stubs_benders_wanted(env, lp), c.wanted);
    EXPECT_EQ(ZLVlpopt(handle, lp), c.wanted ? 2002 : 0);
  }
}

// A yes keeps the problem's partition record; a no frees it, also when the
// record's status word refuses the decomposition and without an environment.
TEST_F(FrameChoice, BendersTestFreesThePartitionRecordOnANo) {
  ZLVLP *lp = shape(2, 2);
  ASSERT_EQ(ZLVnewlongannotation(handle, lp, "zlvBendersPartition", 0), 0);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_BENDERSSTRATEGY, 1), 0);
  ASSERT_EQ(zlvbenders_new_partition(env, &lp->benders), 0);
  EXPECT_EQ(stubs_benders_wanted(env, lp), 1);
  ASSERT_NE(lp->benders, nullptr);
  lp->benders->status = 1;
  EXPECT_EQ(stubs_benders_wanted(env, lp), 0);
  EXPECT_EQ(lp->benders, nullptr);
  ASSERT_EQ(zlvbenders_new_partition(env, &lp->benders), 0);
  EXPECT_EQ(stubs_benders_wanted(nullptr, lp), 0);
  EXPECT_EQ(lp->benders, nullptr);
}

// An advanced basis that is primal feasible takes the primal simplex; one
// made infeasible by a bound change takes the dual.
TEST_F(FrameChoice, AdvancedBasisFeasibilityPicksTheMethod) {
  const std::string path = zelvo_test::data_path("netlib/afiro.mps.gz");
  ZLVLPptr solved = ZLVcreateprob(handle, nullptr, "afiro");
  ASSERT_NE(solved, nullptr);
  problems.push_back(solved);
  ASSERT_EQ(ZLVreadcopyprob(handle, solved, path.c_str(), nullptr), 0);
  ASSERT_EQ(ZLVdualopt(handle, solved), 0);
  const int cols = ZLVgetnumcols(handle, solved), rows = ZLVgetnumrows(handle, solved);
  std::vector<int> cstat(static_cast<size_t>(cols)), rstat(static_cast<size_t>(rows));
  ASSERT_EQ(ZLVgetbase(handle, solved, cstat.data(), rstat.data()), 0);
  std::vector<double> x(static_cast<size_t>(cols));
  ASSERT_EQ(ZLVgetx(handle, solved, x.data(), 0, cols - 1), 0);

  ZLVLPptr lp = ZLVcreateprob(handle, nullptr, "afiro");
  ASSERT_NE(lp, nullptr);
  problems.push_back(lp);
  ASSERT_EQ(ZLVreadcopyprob(handle, lp, path.c_str(), nullptr), 0);
  ASSERT_EQ(ZLVcopybase(handle, lp, cstat.data(), rstat.data()), 0);
  EXPECT_EQ(choose(lp, 1), 1);
  ASSERT_EQ(ZLVlpopt(handle, lp), 0);
  EXPECT_EQ(ZLVgetmethod(handle, lp), 1);
  EXPECT_EQ(ZLVgetitcnt(handle, lp), 0);

  // Push a basic column's lower bound above its value.
  int basic = -1;
  for (int j = 0; j < cols && basic < 0; ++j)
    if (cstat[size_t(j)] == 1 && x[size_t(j)] > 1e-3) basic = j;
  ASSERT_GE(basic, 0);
  ASSERT_EQ(ZLVcopybase(handle, lp, cstat.data(), rstat.data()), 0);
  const char lu = 'L';
  const double bound = x[size_t(basic)] + 1.0;
  ASSERT_EQ(ZLVchgbds(handle, lp, 1, &basic, &lu, &bound), 0);
  ASSERT_EQ(ZLVcopybase(handle, lp, cstat.data(), rstat.data()), 0);
  EXPECT_EQ(choose(lp, 1), 2);
  // Without the advanced start the basis is not looked at.
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_ADVIND, 0), 0);
  EXPECT_EQ(choose(lp, 1), 2);
}

}  // namespace
