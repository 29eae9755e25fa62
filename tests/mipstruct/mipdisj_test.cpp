// Disjunctive cuts from branch LPs: the ratio test, validity of cuts and
// bounds on generated binary problems, empty and cut-off branches, and the
// caller's parameters left as they were.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "bruteforce.h"
#include "support/failalloc.h"
#include "zelvo.h"
#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/mipcutlist.h"
#include "zelvo/mipstruct/mipdisj.h"

namespace {

void collect(void *handle, const char *text) { *static_cast<std::string *>(handle) += text; }

TEST(DisjRatioTest, StepsAndBlockingEntries) {
  // Entries: status, direction, value. Forward candidates are -g/v for
  // (0, v < 0) and (2, v > 0); backward ones the other way round.
  struct Case {
    std::vector<int32_t> S;
    std::vector<double> v, g;
    double fwd, bwd;
    int32_t fwd_at, bwd_at;
  } cases[] = {
      {{0, 0}, {-1, -2}, {2, 2}, 1.0, -1e75, 1, -1},            // smallest forward wins
      {{0, 0}, {-1, -1}, {2, 2}, 2.0, -1e75, 0, -1},            // first of equal minima
      {{0, 2}, {1, -1}, {3, -1}, 1e75, -1.0, -1, 1},            // backward only
      {{1, 0, 2}, {-5, 1e-12, 1}, {1, 1, -4}, 4.0, -1e75, 2, -1},  // basic and tiny skipped
      {{0, 3, 0}, {-1, 1, -1}, {5, 0, 1}, 0.0, -1e75, 1, -1},   // free stops the scan
      {{0}, {1}, {-0.5}, 1e75, 0.0, -1, 0},                     // clamped at 0
  };
  for (const Case &c : cases) {
    std::vector<int32_t> L(c.S.size());
    for (size_t i = 0; i < L.size(); ++i) L[i] = int32_t(i);
    const DisjRatio r = mipdisj_ratio_test(int32_t(c.S.size()), c.v.data(), c.S.data(), L.data(), c.g.data(), nullptr);
    EXPECT_DOUBLE_EQ(r.fwd, c.fwd);
    EXPECT_DOUBLE_EQ(r.bwd, c.bwd);
    EXPECT_EQ(r.fwd_at, c.fwd_at);
    EXPECT_EQ(r.bwd_at, c.bwd_at);
  }
}

class DisjSeparator : public ::testing::Test {
 protected:
  void SetUp() override {
    int s = 0;
    env = env_openzelvo(&s);
    ASSERT_NE(env, nullptr);
    ASSERT_EQ(mipcpool_newcutlist(in(), 256, 1 << 16, kCutDupNone, 0, nullptr, &list), 0);
  }
  void TearDown() override {
    mipcpool_freecutlist(in(), &list);
    if (lp != nullptr) ZLVfreeprob(env, &lp);
    ZLVcloseZELVO(&env);
  }
  ZLVENV *in() { return env->inner != nullptr ? env->inner : env; }

  // Solves the relaxation and runs the separator; false when the LP has
  // no optimal basis.
  bool run(const bruteforce::Mip &mip, double cutoff, int *status) {
    if (lp != nullptr) ZLVfreeprob(env, &lp);
    mipcpool_clearcutlist(in(), list);
    int s = 0;
    lp = ZLVcreateprob(env, &s, "d");
    if (lp == nullptr || bruteforce::load(env, lp, mip) != 0 || ZLVchgprobtype(env, lp, 0) != 0) return false;
    if (ZLVlpopt(env, lp) != 0 || ZLVgetstat(env, lp) != 1) return false;
    lb = mip.lb;
    ub = mip.ub;
    call = DisjCall{};
    call.ctype = mip.ctype.c_str();
    call.node_lp = lp;
    call.model_rows = int32_t(mip.rows.size());
    call.tlb = lb.data();
    call.tub = ub.data();
    call.cutoff = cutoff;
    call.cut_limit = 100;
    call.nz_budget = 100000;
    call.sink.list = list;
    *status = mipdisj_separate_call(in(), &call, &count, &nz);
    return true;
  }

  // Every cut of the list and every tightened bound holds at every
  // feasible point of the box (with objective below cutoff, in minimising
  // terms, when given).
  void expect_valid(const bruteforce::Mip &mip, double cutoff, const char *what) {
    const int n = mip.cols();
    std::vector<double> x(static_cast<size_t>(n));
    for (int j = 0; j < n; ++j) x[size_t(j)] = mip.lb[size_t(j)];
    const int32_t cuts = mipcpool_cutcount(list);
    while (true) {
      if (bruteforce::feasible(mip, x) && mip.objsen * bruteforce::objective(mip, x) < cutoff) {
        for (int j = 0; j < n; ++j) {
          EXPECT_GE(x[size_t(j)], lb[size_t(j)] - 1e-9) << what << " column " << j;
          EXPECT_LE(x[size_t(j)], ub[size_t(j)] + 1e-9) << what << " column " << j;
        }
        for (int32_t k = 0; k < cuts; ++k) {
          CutRecord *c = nullptr;
          ASSERT_EQ(mipcpool_getcut(list, k, &c), 0);
          double a = 0.0;
          for (int32_t e = 0; e < c->nnz; ++e) a += c->values[e] * x[size_t(c->indices[e])];
          EXPECT_LE(a, c->rhs + 1e-6) << what << " cut " << k;
        }
      }
      int j = 0;
      while (j < n && x[size_t(j)] >= mip.ub[size_t(j)]) {
        x[size_t(j)] = mip.lb[size_t(j)];
        ++j;
      }
      if (j == n) break;
      x[size_t(j)] += 1;
    }
  }

  ZLVENV *env = nullptr;
  ZLVLP *lp = nullptr;
  CutList *list = nullptr;
  DisjCall call;
  std::vector<double> lb, ub;
  int32_t count = 0;
  int64_t nz = 0;
};

// Binary (and a few small general integer) problems with random rows.
bruteforce::Mip generated(std::mt19937 &rng) {
  std::uniform_int_distribution<int> ncols(4, 10), nrows(2, 4), coef(-3, 9), pick(0, 9);
  bruteforce::Mip m;
  const int n = ncols(rng);
  m.objsen = -1;
  for (int j = 0; j < n; ++j) {
    m.obj.push_back(1 + pick(rng));
    m.lb.push_back(0);
    const bool general = pick(rng) == 0;
    m.ub.push_back(general ? 2 : 1);
    m.ctype.push_back(general ? 'I' : 'B');
  }
  const int r = nrows(rng);
  for (int i = 0; i < r; ++i) {
    bruteforce::Row row{pick(rng) < 8 ? 'L' : 'G', 0, 0, {}, {}};
    double sum = 0;
    for (int j = 0; j < n; ++j) {
      const int a = coef(rng);
      if (a == 0) continue;
      row.cols.push_back(j);
      row.vals.push_back(a);
      sum += std::fabs(a);
    }
    if (row.cols.empty()) continue;
    row.rhs = row.sense == 'L' ? std::floor(sum * 0.45) + 0.5 * pick(rng) / 9 : 1;
    m.rows.push_back(row);
  }
  return m;
}

TEST_F(DisjSeparator, CutsAndBoundsKeepEveryFeasiblePoint) {
  std::mt19937 rng(20261229);
  int32_t total_cuts = 0;
  int runs = 0;
  for (int k = 0; k < 60; ++k) {
    const bruteforce::Mip m = generated(rng);
    const bruteforce::Result best = bruteforce::solve(m);
    // Half of the runs with the optimum as cutoff (minimising terms), so
    // that the penalty bounds take part.
    const double cutoff = (k % 2 == 1 && best.feasible) ? -best.objective + 1e-6 : 1e75;
    int st = -1;
    if (!run(m, cutoff, &st)) continue;
    ASSERT_EQ(st, 0) << k;
    ++runs;
    total_cuts += mipcpool_cutcount(list);
    if (call.infeasible) {
      EXPECT_FALSE(best.feasible && cutoff == 1e75) << k;
      continue;
    }
    expect_valid(m, cutoff, ("problem " + std::to_string(k)).c_str());
  }
  EXPECT_GT(runs, 30);
  // The separator is not idle on these problems.
  EXPECT_GT(total_cuts, 5);
}

TEST_F(DisjSeparator, EmptyAndCutOffBranches) {
  // min x0 with 2 x0 >= 1: the down branch x0 <= 0 is empty.
  bruteforce::Mip m;
  m.obj = {1, 0};
  m.lb = {0, 0};
  m.ub = {1, 1};
  m.ctype = "BB";
  m.rows.push_back({'G', 1, 0, {0}, {2}});
  m.rows.push_back({'L', 1, 0, {0, 1}, {1, 1}});
  int st = -1;
  ASSERT_TRUE(run(m, 1e75, &st));
  EXPECT_EQ(st, 0);
  EXPECT_EQ(lb[0], 1.0);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(call.bounds_moved, 1);
  EXPECT_EQ(call.infeasible, 0);

  // With the cutoff at the LP bound both branches are cut off: the bounds
  // cross and the node is infeasible; the same for the maximising twin
  // (the cutoff is in minimisation form either way).
  for (int objsen : {1, -1}) {
    SCOPED_TRACE(objsen);
    bruteforce::Mip twin = m;
    twin.objsen = objsen;
    twin.obj = {double(objsen), 0};
    ASSERT_TRUE(run(twin, 0.5 + 1e-9, &st));
    EXPECT_EQ(st, 0);
    EXPECT_EQ(call.infeasible, 1);
    EXPECT_GT(lb[0], ub[0]);
  }

  // Two such columns: the bounds of the first cross and the call goes on
  // to the second, whose bounds cross as well.
  bruteforce::Mip two;
  two.obj = {1, 0, 1, 0};
  two.lb = {0, 0, 0, 0};
  two.ub = {1, 1, 1, 1};
  two.ctype = "BBBB";
  two.rows.push_back({'G', 1, 0, {0}, {2}});
  two.rows.push_back({'L', 1, 0, {0, 1}, {1, 1}});
  two.rows.push_back({'G', 1, 0, {2}, {2}});
  two.rows.push_back({'L', 1, 0, {2, 3}, {1, 1}});
  ASSERT_TRUE(run(two, 1.0 + 1e-9, &st));
  EXPECT_EQ(st, 0);
  EXPECT_EQ(call.infeasible, 1);
  EXPECT_EQ(count, 2);
  EXPECT_GT(lb[0], ub[0]);
  EXPECT_GT(lb[2], ub[2]);

  // Nowhere to write bounds: nothing is counted.
  ASSERT_TRUE(run(m, 1e75, &st));
  call.tlb = call.tub = nullptr;
  mipcpool_clearcutlist(in(), list);
  EXPECT_EQ(mipdisj_separate_call(in(), &call, &count, &nz), 0);
  EXPECT_EQ(count, 0);
}

TEST_F(DisjSeparator, NoCandidatesAndZeroBudgets) {
  // An integral LP optimum has no candidate; zero budgets return at once.
  bruteforce::Mip m;
  m.objsen = -1;
  m.obj = {1, 1};
  m.lb = {0, 0};
  m.ub = {1, 1};
  m.ctype = "BB";
  m.rows.push_back({'L', 1, 0, {0, 1}, {1, 1}});
  int st = -1;
  ASSERT_TRUE(run(m, 1e75, &st));
  EXPECT_EQ(st, 0);
  EXPECT_EQ(count, 0);
  m.rows[0].rhs = 1.5;
  for (int which = 0; which < 2; ++which) {
    ASSERT_TRUE(run(m, 1e75, &st));
    call.cut_limit = which == 0 ? 0 : 10;
    call.nz_budget = which == 1 ? 0 : 10;
    EXPECT_EQ(mipdisj_separate_call(in(), &call, &count, &nz), 0);
    EXPECT_EQ(count, 0);
  }
}

// A refused block inside the cut derivation ends that candidate on the
// low-memory outcome: the call still succeeds, and the warning is printed
// once, and only with the display on. Failures elsewhere give 1001.
TEST_F(DisjSeparator, LowMemoryWarningOnceAndOnlyWithDisplay) {
  std::mt19937 rng(20261229);
  bruteforce::Mip m;
  int st = -1;
  for (int k = 0; k < 60; ++k) {
    m = generated(rng);
    if (run(m, 1e75, &st) && st == 0 && count > 0) break;
  }
  ASSERT_GT(count, 0) << "no generated problem gives a disjunctive cut";
  const std::string warning = "Warning: memory low for generating disjunctive cuts.\n";
  ZLVCHANNELptr results = nullptr, warnch = nullptr, error = nullptr, logch = nullptr;
  ASSERT_EQ(ZLVgetchannels(env, &results, &warnch, &error, &logch), 0);
  std::string log;
  ASSERT_EQ(ZLVaddfuncdest(env, warnch, &log, collect), 0);
  for (int display : {1, 0}) {
    SCOPED_TRACE("display " + std::to_string(display));
    ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_MIPDISPLAY, display), 0);
    int warned_runs = 0, ok_runs = 0;
    for (int64_t fail_at = 1; fail_at < 100000; ++fail_at) {
      ASSERT_TRUE(run(m, 1e75, &st));
      zelvo_test::FailAllocator fa(fail_at);
      Allocator *own = in()->allocator;
      in()->allocator = fa.get();
      log.clear();
      st = mipdisj_separate_call(in(), &call, &count, &nz);
      in()->allocator = own;
      ASSERT_TRUE(st == 0 || st == 1001) << "failure " << fail_at << " status " << st;
      ASSERT_EQ(fa.live(), 0) << "failure " << fail_at;
      size_t n = 0;
      for (size_t at = log.find(warning); at != std::string::npos; at = log.find(warning, at + 1)) ++n;
      ASSERT_LE(n, size_t(display)) << "failure " << fail_at;
      if (st == 0) ++ok_runs;
      warned_runs += int(n);
      if (fa.failures() == 0) break;
    }
    EXPECT_GT(ok_runs, 1);
    if (display > 0) {
      EXPECT_GT(warned_runs, 0);
    }
  }
  ZLVdelfuncdest(env, warnch, &log, collect);
}

// The extended copy of the node LP takes its blocks from the allocator it
// is given and gives them back; a refused block is a bad_alloc, which the
// separator's entry answers with 1001.
TEST(DisjExtendedCopy, BlocksComeFromTheGivenAllocator) {
  zelvo_test::FailAllocator fa;
  {
    DisjExtLp x(fa.get());
    x.cbeg.assign(11, 0);
    x.lb.assign(10, 0.0);
    x.slack_row.assign(10, -1);
    EXPECT_EQ(fa.live(), 3);
  }
  EXPECT_EQ(fa.live(), 0);
  fa.set_fail_at(fa.requests() + 1);
  DisjExtLp y(fa.get());
  EXPECT_THROW(y.rval.resize(5), std::bad_alloc);
  EXPECT_EQ(fa.live(), 0);
}

TEST_F(DisjSeparator, CallerParametersUnchanged) {
  ASSERT_EQ(ZLVsetdblparam(env, ZLV_PARAM_EPOPT, 1e-4), 0);
  ASSERT_EQ(zlvparams_set_int(in(), 1017, 2), 0);
  std::mt19937 rng(7);
  for (int k = 0; k < 5; ++k) {
    int rs = -1;
    run(generated(rng), 1e75, &rs);
  }
  // A stop request ends the call with its status; nothing is left changed.
  bruteforce::Mip m;
  m.obj = {1, 0.1};
  m.lb = {0, 0};
  m.ub = {1, 1};
  m.ctype = "BB";
  m.rows.push_back({'G', 1, 0, {0, 1}, {2, 2}});
  int st = -1;
  ASSERT_TRUE(run(m, 1e75, &st));
  volatile int stop = 1;
  ASSERT_EQ(ZLVsetterminate(env, &stop), 0);
  call.tlb = call.tub = nullptr;
  EXPECT_EQ(mipdisj_separate_call(in(), &call, &count, &nz), 114);
  ASSERT_EQ(ZLVsetterminate(env, nullptr), 0);
  double eo = 0;
  ASSERT_EQ(ZLVgetdblparam(env, ZLV_PARAM_EPOPT, &eo), 0);
  EXPECT_EQ(eo, 1e-4);
  int32_t h = -1;
  ASSERT_EQ(zlvparams_get_int(in(), 1017, &h), 0);
  EXPECT_EQ(h, 2);
}

}  // namespace
