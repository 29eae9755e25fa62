// The parallel root's b&c worker: with only that worker beside the root
// (hidden 2138 at 2) it is started with the spare threads and searches on
// as many as its team's nesting level and hidden 2154 allow; its incumbents
// reach the exchange through the event hook; the objective is the optimum
// and deterministic runs repeat.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/support.h"
#include "zelvo.h"
#include "zelvo/mip/mipparroot.h"

namespace {

// A multi-dimensional knapsack over 40 binaries and 6 rows: a root of
// several cut rounds beside which the b&c worker's team finds incumbents,
// and a tree after it.
constexpr int kN = 40, kM = 6;

double weight(int i, int j) { return 7 + (37 * j + 13 * i * j + 11 * i + (j * j) % 17) % 45; }
double profit(int j) {
  double s = 0;
  for (int i = 0; i < kM; ++i) s += weight(i, j);
  return std::floor(s / 5) + (13 * j) % 23;
}
double capacity(int i) {
  double s = 0;
  for (int j = 0; j < kN; ++j) s += weight(i, j);
  return std::floor(0.3 * s);
}

struct TeamRunResult {
  int stat = 0, nodes = 0;
  double obj = 0, ticks = 0;
  MipParRootCounts counts{};
};

// Solves the knapsack at the given thread count, deterministic, with the
// integer parameters given.
TeamRunResult solve(int threads, const std::vector<std::pair<int, int>> &params) {
  TeamRunResult r;
  int st = 0;
  ZLVENVptr env = ZLVopenZELVO(&st);
  EXPECT_EQ(st, 0);
  ZLVsetintparam(env, ZLV_PARAM_SCRIND, 0);
  ZLVLPptr lp = ZLVcreateprob(env, &st, "knapsack");
  std::vector<double> obj(kN), lb(kN, 0.0), ub(kN, 1.0), rhs, val;
  std::vector<int> beg(kN), cnt(kN), ind;
  for (int j = 0; j < kN; ++j) {
    obj[size_t(j)] = profit(j);
    beg[size_t(j)] = int(ind.size());
    for (int i = 0; i < kM; ++i) ind.push_back(i), val.push_back(weight(i, j));
    cnt[size_t(j)] = kM;
  }
  for (int i = 0; i < kM; ++i) rhs.push_back(capacity(i));
  const std::string sense(size_t(kM), 'L');
  EXPECT_EQ(ZLVcopylp(env, lp, kN, kM, -1, obj.data(), rhs.data(), sense.c_str(), beg.data(), cnt.data(),
                      ind.data(), val.data(), lb.data(), ub.data(), nullptr),
            0);
  EXPECT_EQ(ZLVcopyctype(env, lp, std::string(kN, 'B').c_str()), 0);
  EXPECT_EQ(ZLVsetdblparam(env, ZLV_PARAM_EPGAP, 0), 0);
  EXPECT_EQ(ZLVsetdblparam(env, ZLV_PARAM_EPAGAP, 0), 0);
  EXPECT_EQ(ZLVsetintparam(env, ZLV_PARAM_THREADS, threads), 0);
  EXPECT_EQ(ZLVsetintparam(env, ZLV_PARAM_PARALLELMODE, 1), 0);
  for (const auto &p : params) EXPECT_EQ(ZLVsetintparam(env, p.first, p.second), 0);
  mipparroot_counts_reset();
  double t0 = 0, t1 = 0;
  ZLVgetdettime(env, &t0);
  EXPECT_EQ(ZLVmipopt(env, lp), 0);
  ZLVgetdettime(env, &t1);
  mipparroot_counts(&r.counts);
  r.ticks = t1 - t0;
  r.stat = ZLVgetstat(env, lp);
  r.nodes = ZLVgetnodecnt(env, lp);
  ZLVgetobjval(env, lp, &r.obj);
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
  return r;
}

// At three and five threads the b&c worker alone is started with the two
// and four spare threads, and its search runs on one of them: the smaller
// of hidden 2154 and its team's nesting level. Its incumbents reach the
// exchange through the event hook with no team events; with 2154 at 1 the
// run is the same. Both runs repeat and end at the optimum of one thread.
TEST(ParRootBcTeam, SpareThreadsSearchOnTheTeamLevelAndRepeat) {
  const TeamRunResult ref = solve(1, {});
  ASSERT_EQ(ref.stat, 101);
  for (int threads : {3, 5}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    const TeamRunResult a = solve(threads, {{2138, 2}, {2149, -1}});
    const TeamRunResult b = solve(threads, {{2138, 2}, {2149, -1}});
    const TeamRunResult capped = solve(threads, {{2138, 2}, {2149, -1}, {2154, 1}});
    EXPECT_EQ(a.stat, 101);
    EXPECT_NEAR(a.obj, ref.obj, 1e-9);
    for (const TeamRunResult *o : {&b, &capped}) {
      EXPECT_EQ(a.stat, o->stat);
      EXPECT_EQ(a.nodes, o->nodes);
      EXPECT_EQ(a.ticks, o->ticks);
      EXPECT_EQ(a.obj, o->obj);
      EXPECT_EQ(a.counts.bc_syncs, o->counts.bc_syncs);
      EXPECT_EQ(a.counts.bc_points, o->counts.bc_points);
    }
    const MipParRootCounts &c = a.counts;
    EXPECT_EQ(c.bc_threads, threads - 1);
    EXPECT_GT(c.bc_syncs, 0);
    EXPECT_GT(c.bc_points, 0);
  }
}

// The workers go on beside the root heuristics: the master exchanges
// after them (once after the heuristic rounds, once after the repair
// schedule) and then at the join, not only at a join straight after the
// cut rounds. The run ends at the optimum of one thread and repeats.
TEST(ParRootBcTeam, MasterExchangesAfterTheRootHeuristics) {
  const TeamRunResult ref = solve(1, {});
  const TeamRunResult a = solve(3, {{2138, 2}});
  const TeamRunResult b = solve(3, {{2138, 2}});
  EXPECT_EQ(ref.counts.master_late_syncs, 0);
  EXPECT_EQ(a.stat, 101);
  EXPECT_NEAR(a.obj, ref.obj, 1e-9);
  EXPECT_EQ(a.counts.workers_started, 1);
  EXPECT_EQ(a.counts.master_late_syncs, 3);
  EXPECT_EQ(a.nodes, b.nodes);
  EXPECT_EQ(a.ticks, b.ticks);
  EXPECT_EQ(a.counts.master_late_syncs, b.counts.master_late_syncs);
}

// With a thread team the root sequence runs as a task on a team of its own
// of all the team's threads (none at one thread; the sub-solves of the
// heuristics run theirs on their own teams). Inside it the workers
// are sized as beside a sequence on the calling thread: the b&c worker
// alone gets the two spare threads of three. The run ends at the optimum
// of one thread and repeats.
TEST(ParRootBcTeam, RootSequenceRunsAsATeamTask) {
  const TeamRunResult ref = solve(1, {});
  EXPECT_EQ(ref.counts.root_tasks, 0);
  const TeamRunResult a = solve(3, {{2138, 2}});
  const TeamRunResult b = solve(3, {{2138, 2}});
  EXPECT_GE(a.counts.root_tasks, 1);
  EXPECT_EQ(a.counts.root_task_threads, 3);
  EXPECT_EQ(a.counts.workers_started, 1);
  EXPECT_EQ(a.counts.bc_threads, 2);
  EXPECT_EQ(a.stat, 101);
  EXPECT_NEAR(a.obj, ref.obj, 1e-9);
  EXPECT_EQ(a.nodes, b.nodes);
  EXPECT_EQ(a.ticks, b.ticks);
  EXPECT_EQ(a.obj, b.obj);
}

// The b&c worker's threads by the problem's size, at eight threads with
// only that worker beside the root: all seven spare threads for a small
// problem, at most four beyond 10000 nonzeros, one beyond 100000 and one
// under memory emphasis.
// The root alone is solved (node limit 0), on the problem as given
// (presolve off).
TEST(ParRootBcTeam, ThreadCountFollowsTheProblemSize) {
  struct Case {
    int cols, rows, memory, threads;
  };
  for (const Case &k : {Case{40, 6, 0, 7}, Case{500, 40, 0, 4}, Case{1010, 100, 0, 1}, Case{40, 6, 1, 1}}) {
    SCOPED_TRACE(std::to_string(k.cols) + " x " + std::to_string(k.rows) + ", memory emphasis " +
                 std::to_string(k.memory));
    int st = 0;
    ZLVENVptr env = ZLVopenZELVO(&st);
    ASSERT_EQ(st, 0);
    ZLVsetintparam(env, ZLV_PARAM_SCRIND, 0);
    ZLVLPptr lp = ZLVcreateprob(env, &st, "dense");
    std::vector<double> obj(size_t(k.cols)), lb(size_t(k.cols), 0.0), ub(size_t(k.cols), 1.0), rhs, val;
    std::vector<int> beg(size_t(k.cols)), cnt(size_t(k.cols), k.rows), ind;
    for (int j = 0; j < k.cols; ++j) {
      beg[size_t(j)] = int(ind.size());
      double s = 0;
      for (int i = 0; i < k.rows; ++i) ind.push_back(i), val.push_back(weight(i, j)), s += weight(i, j);
      obj[size_t(j)] = std::floor(s / k.rows) + (13 * j) % 23;
    }
    for (int i = 0; i < k.rows; ++i) {
      double s = 0;
      for (int j = 0; j < k.cols; ++j) s += weight(i, j);
      rhs.push_back(std::floor(0.3 * s));
    }
    ASSERT_EQ(ZLVcopylp(env, lp, k.cols, k.rows, -1, obj.data(), rhs.data(), std::string(size_t(k.rows), 'L').c_str(),
                        beg.data(), cnt.data(), ind.data(), val.data(), lb.data(), ub.data(), nullptr),
              0);
    ASSERT_EQ(ZLVcopyctype(env, lp, std::string(size_t(k.cols), 'B').c_str()), 0);
    ZLVsetintparam(env, ZLV_PARAM_THREADS, 8);
    ZLVsetintparam(env, ZLV_PARAM_PARALLELMODE, 1);
    ZLVsetintparam(env, 2138, 2);
    ZLVsetintparam(env, ZLV_PARAM_MEMORYEMPHASIS, k.memory);
    ZLVsetlongparam(env, ZLV_PARAM_NODELIM, 0);
    ZLVsetintparam(env, ZLV_PARAM_PREIND, 0);
    mipparroot_counts_reset();
    EXPECT_EQ(ZLVmipopt(env, lp), 0);
    MipParRootCounts c{};
    mipparroot_counts(&c);
    EXPECT_EQ(c.bc_threads, k.threads);
    ZLVfreeprob(env, &lp);
    ZLVcloseZELVO(&env);
  }
}

// Under the barrier for sub-problems the spare threads are those the
// barrier leaves: all of them (hidden 3016 at 0) leave one, which the b&c
// worker takes alone (the root-cut worker needs a second); with two
// barrier threads of the four, two are left, one for each worker.
TEST(ParRootBcTeam, BarrierThreadsLeaveTheSpareOnes) {
  for (const auto &[barrier, started] : {std::pair<int, int64_t>{0, 1}, {2, 2}}) {
    SCOPED_TRACE(barrier);
    const TeamRunResult r =
        solve(4, {{2138, 10}, {ZLV_PARAM_SUBALG, 4}, {3016, barrier}});
    EXPECT_EQ(r.counts.workers_started, started);
    EXPECT_EQ(r.counts.bc_threads, 1);
  }
}

// A b&c worker whose task the thread team cannot start (here it asks for
// more threads than are free) ends the start: the root-cut worker started
// before it is stopped too, and the solve goes on without workers to the
// optimum of one thread, twice alike. With the request as the rule gives
// both workers run.
TEST(ParRootBcTeam, RefusedTaskStopsEveryWorker) {
  const TeamRunResult ref = solve(1, {});
  ASSERT_EQ(ref.stat, 101);
  const std::vector<std::pair<int, int>> params = {{2138, 10}, {2149, -1}};
  const TeamRunResult both = solve(4, params);
  EXPECT_EQ(both.stat, 101);
  EXPECT_NEAR(both.obj, ref.obj, 1e-9);
  EXPECT_EQ(both.counts.start_failures, 0);
  EXPECT_GE(both.counts.workers_started, 2);
  mipparroot_test_extra_bc_threads(100);
  const TeamRunResult a = solve(4, params);
  const TeamRunResult b = solve(4, params);
  mipparroot_test_extra_bc_threads(0);
  EXPECT_EQ(a.stat, 101);
  EXPECT_NEAR(a.obj, ref.obj, 1e-9);
  EXPECT_GE(a.counts.start_failures, 1);
  EXPECT_EQ(a.counts.workers_started, 0);
  EXPECT_EQ(a.nodes, b.nodes);
  EXPECT_EQ(a.ticks, b.ticks);
}

}  // namespace

namespace {

// The feasibility worker alone beside the root (hidden 2138 at 4) with
// only its feasibility relaxation (hidden 2209: 0x40 with the bounds 0x80
// and the rows 0x100 relaxed): on vpm2, whose root holds no solution when
// the workers start, the relaxation runs and finds a relaxed point, and
// the solve still ends at the optimum.
TEST(ParRootFeasWorker, RelaxationRunsBesideTheRoot) {
  int st = 0;
  ZLVENVptr env = ZLVopenZELVO(&st);
  ASSERT_EQ(st, 0);
  ZLVLPptr lp = ZLVcreateprob(env, &st, "vpm2");
  ASSERT_EQ(ZLVreadcopyprob(env, lp, zelvo_test::data_path("miplib3/vpm2.mps.gz").c_str(), nullptr), 0);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_THREADS, 4), 0);
  ASSERT_EQ(ZLVsetintparam(env, 2138, 4), 0);
  ASSERT_EQ(ZLVsetintparam(env, 2209, 0x40 | 0x80 | 0x100), 0);
  mipparroot_counts_reset();
  ASSERT_EQ(ZLVmipopt(env, lp), 0);
  MipParRootCounts c{};
  mipparroot_counts(&c);
  double z = 0;
  ASSERT_EQ(ZLVgetobjval(env, lp, &z), 0);
  EXPECT_NEAR(z, zelvo_test::known_optimum("miplib3", "vpm2"), 1e-6);
  EXPECT_GE(c.workers_started, 1);
  EXPECT_GE(c.feas_relaxations, 1);
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
}

// On two threads one thread is spare. With every cut family the workers
// read switched off, the b&c worker cannot start; when it is enabled
// (hidden 2138 at 6) the spare thread is still kept for it and the
// feasibility worker stays off, which alone (2138 at 4) starts.
TEST(ParRootFeasWorker, OneSpareThreadIsKeptForAnEnabledBcWorker) {
  for (const auto &[kinds, started] : {std::pair<int, int64_t>{4, 1}, {6, 0}}) {
    SCOPED_TRACE(kinds);
    int st = 0;
    ZLVENVptr env = ZLVopenZELVO(&st);
    ASSERT_EQ(st, 0);
    ZLVLPptr lp = ZLVcreateprob(env, &st, "vpm2");
    ASSERT_EQ(ZLVreadcopyprob(env, lp, zelvo_test::data_path("miplib3/vpm2.mps.gz").c_str(), nullptr), 0);
    ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_THREADS, 2), 0);
    for (int id : {ZLV_PARAM_CLIQUES, ZLV_PARAM_COVERS, ZLV_PARAM_FLOWCOVERS, ZLV_PARAM_FRACCUTS, ZLV_PARAM_GUBCOVERS,
                   ZLV_PARAM_MCFCUTS, ZLV_PARAM_LANDPCUTS, ZLV_PARAM_MIRCUTS, 2211, ZLV_PARAM_ZEROHALFCUTS})
      ASSERT_EQ(ZLVsetintparam(env, id, -1), 0);
    ASSERT_EQ(ZLVsetintparam(env, 2138, kinds), 0);
    ASSERT_EQ(ZLVsetintparam(env, 2209, 0x40 | 0x80 | 0x100), 0);
    ASSERT_EQ(ZLVsetlongparam(env, ZLV_PARAM_NODELIM, 1), 0);  // the workers run beside the root only
    mipparroot_counts_reset();
    ASSERT_EQ(ZLVmipopt(env, lp), 0);
    MipParRootCounts c{};
    mipparroot_counts(&c);
    EXPECT_EQ(c.workers_started, started);
    ZLVfreeprob(env, &lp);
    ZLVcloseZELVO(&env);
  }
}

}  // namespace
