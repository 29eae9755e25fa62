// Symmetric probing of the global bounds over the orbits of a symmetry
// record: which columns it raises, what it leaves alone, and that the
// raised bounds keep an optimal point of small symmetric MIPs.
#include <vector>

#include "bruteforce.h"
#include "structenv.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/mipbrbound.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipprep.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/mip/mipzbest.h"
#include "zelvo/mipstruct/mipcliq.h"
#include "zelvo/mipstruct/mipconflict.h"
#include "zelvo/mipstruct/mipprobe.h"
#include "zelvo/mipstruct/mipprobe_view.h"
#include "zelvo/mipstruct/mipstats.h"
#include "zelvo/mipstruct/mipsymm.h"
#include "zelvo/model/load.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

class OrbitProbe : public StructEnv {
 protected:
  void TearDown() override {
    if (lp != nullptr) ZLVfreeprob(handle, &lp);
    StructEnv::TearDown();
  }
  // Loads m, sets up its search state without probing and gives it one
  // structure of nblocks blocks of blocksize columns (cols block after
  // block; none: no record).
  MipSearchState *setup(const bruteforce::Mip &m, int32_t nblocks, int32_t blocksize, std::vector<int32_t> cols,
                        bool cliques = true) {
    int status = 0;
    EXPECT_EQ(zlvparams_set_int(env, ZLV_PARAM_PROBE, -1), 0);
    lp = ZLVcreateprob(handle, &status, "orbits");
    EXPECT_EQ(bruteforce::load(handle, lp, m), 0);
    EXPECT_EQ(mip_resetmipdata(env, lp), 0);
    EXPECT_EQ(mipsoln_setupsearch(env, lp, 0, 0, nullptr), 0);
    MipSearchState *st = lp->mipdata->search;
    EXPECT_EQ(mipsoln_preparesearch(env, lp, st), 0);
    mipsoln_countintvars(env, lp, st);
    if (cliques) {
      EXPECT_EQ(mipcliq_root_setup(env, lp, st), 0);
    }
    if (nblocks > 0) {
      SymmChainItem chain{0, nblocks, blocksize, cols.data(), nullptr};
      EXPECT_EQ(mipsymm_build_record(env, lp, &chain, 1, int64_t(cols.size())), 0);
    }
    return st;
  }
  ZLVLP *lp = nullptr;
};

bruteforce::Mip three_binaries(char sense, double rhs) {
  bruteforce::Mip m;
  m.obj = {1, 1, 1};
  m.lb = {0, 0, 0};
  m.ub = {1, 1, 1};
  m.ctype = "BBB";
  m.rows.push_back(bruteforce::Row{sense, rhs, 0, {0, 1, 2}, {1, 1, 1}});
  return m;
}

// Three interchangeable binaries: a cover row keeps not all of them at 0,
// so the first column probed rises to 1 and the others are left to later
// columns; a packing row lets all stay at 0; mode 1 probes only the
// fractional columns; no record, nothing.
TEST_F(OrbitProbe, RaisesTheFirstMemberOfAnOrbitThatCannotStayDown) {
  struct Case {
    const char *name;
    char sense;
    bool record;
    int32_t mode;
    std::vector<double> x;
    std::vector<double> lb;
    int32_t count;
  };
  const Case cases[] = {
      {"cover, mode 0", 'G', true, 0, {}, {1, 0, 0}, 1},
      {"packing, mode 0", 'L', true, 0, {}, {0, 0, 0}, 0},
      {"cover, mode 1 on column 1", 'G', true, 1, {0, 0.5, 0}, {0, 1, 0}, 1},
      {"cover, mode 1 without fractional columns", 'G', true, 1, {1, 0, 0}, {0, 0, 0}, 0},
      {"cover without record", 'G', false, 0, {}, {0, 0, 0}, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    if (lp != nullptr) ZLVfreeprob(handle, &lp);
    MipSearchState *st = setup(three_binaries(c.sense, 1), c.record ? 3 : 0, 1, {0, 1, 2});
    int32_t count = -1;
    ASSERT_EQ(mipprobe_orbit_probe(env, lp, st, nullptr, c.x.empty() ? nullptr : c.x.data(), c.mode, nullptr,
                                   &count),
              0);
    EXPECT_EQ(count, c.count);
    EXPECT_EQ(std::vector<double>(st->glb, st->glb + 3), c.lb);
    EXPECT_EQ(std::vector<double>(st->gub, st->gub + 3), std::vector<double>(3, 1.0));
  }
}

// An orbit that can neither stay at 0 nor have its first member at 1
// (2 x0 + 2 x1 + 2 x2 = 3 has no 0-1 point) proves the problem infeasible:
// 103 without an incumbent, and the search closed: no pending cutoff,
// tracker bound 1e75.
TEST_F(OrbitProbe, InfeasibleOrbitClosesTheSearch) {
  bruteforce::Mip m = three_binaries('E', 3);
  m.rows[0].vals = {2, 2, 2};
  // Without the clique table, which would find the row infeasible first.
  MipSearchState *st = setup(m, 3, 1, {0, 1, 2}, false);
  st->reference_value = 5;
  int32_t count = -1;
  EXPECT_EQ(mipprobe_orbit_probe(env, lp, st, nullptr, nullptr, 0, nullptr, &count), 103);
  EXPECT_EQ(st->reference_value, 1e75);
  ASSERT_NE(st->tracker, nullptr);
  EXPECT_EQ(mipzbest_get_bound(st->tracker), 1e75);
}

// The worker's processed marks stay between mode-1 calls: a column whose
// orbit was found able to stay down is not probed again, while mode 0
// starts afresh.
TEST_F(OrbitProbe, WorkerMarksLastBetweenRepeatedCalls) {
  MipSearchState *st = setup(three_binaries('L', 1), 3, 1, {0, 1, 2});
  MipWorkerContext w{};
  const double x[] = {0.5, 0.5, 0};
  int32_t count = -1;
  ASSERT_EQ(mipprobe_orbit_probe(env, lp, st, &w, x, 1, nullptr, &count), 0);
  ASSERT_NE(w.orbit_probed, nullptr);
  EXPECT_EQ(std::vector<int32_t>(w.orbit_probed, w.orbit_probed + 3), std::vector<int32_t>(3, 1));
  w.orbit_probed[2] = 0;
  ASSERT_EQ(mipprobe_orbit_probe(env, lp, st, &w, x, 1, nullptr, &count), 0);
  EXPECT_EQ(w.orbit_probed[2], 0);  // column 2 is not fractional and was not probed
  ASSERT_EQ(mipprobe_orbit_probe(env, lp, st, &w, nullptr, 0, nullptr, &count), 0);
  EXPECT_EQ(std::vector<int32_t>(w.orbit_probed, w.orbit_probed + 3), std::vector<int32_t>(3, 1));
  zlvsys_free(env->allocator, &w.orbit_probed);
  auto *cs = static_cast<ConflictState *>(w.conflict_pool);
  if (cs != nullptr) mipconflict_state_free(env, &cs);
}

// Three blocks (x0, x1), (x2, x3), (x4, x5) with x_b0 + x_b1 <= 1, the cover
// x0 + x2 + x4 >= 1 and the reward -x1 - x3 - x5, after x3 lost its upper
// bound: block 1 agrees with the others on the lower bounds only, so it
// is not exchanged, and the optimum -2 (x2 takes the cover) is kept.
// Raising x0 over an orbit of lower bounds alone would leave only -1.
TEST_F(OrbitProbe, BlocksDisagreeingOnAnUpperBoundAreNotExchanged) {
  bruteforce::Mip m;
  m.obj = {0, -1, 0, -1, 0, -1};
  m.lb.assign(6, 0);
  m.ub.assign(6, 1);
  m.ctype = "BBBBBB";
  for (int32_t b = 0; b < 3; ++b) m.rows.push_back(bruteforce::Row{'L', 1, 0, {2 * b, 2 * b + 1}, {1, 1}});
  m.rows.push_back(bruteforce::Row{'G', 1, 0, {0, 2, 4}, {1, 1, 1}});
  MipSearchState *st = setup(m, 3, 2, {0, 1, 2, 3, 4, 5});
  st->gub[3] = 0;
  int32_t count = -1;
  ASSERT_EQ(mipprobe_orbit_probe(env, lp, st, nullptr, nullptr, 0, nullptr, &count), 0);
  bruteforce::Mip tight = m;
  tight.lb.assign(st->glb, st->glb + 6);
  tight.ub.assign(st->gub, st->gub + 6);
  const bruteforce::Result kept = bruteforce::solve(tight);
  ASSERT_TRUE(kept.feasible);
  EXPECT_EQ(kept.objective, -2);
  EXPECT_EQ(count, 0);
}

// Bin packing with identical bins (blocks: the bin's item columns and its
// use column): the raised bounds keep the optimum of the whole box.
TEST_F(OrbitProbe, BinPackingKeepsItsOptimum) {
  struct Case {
    std::vector<double> weights;
    double capacity;
    int32_t bins;
  };
  const Case cases[] = {{{3, 4}, 5, 3}, {{2, 2, 3}, 4, 3}, {{1, 2, 2, 3}, 4, 3}, {{3, 3, 3}, 5, 4}};
  for (const Case &c : cases) {
    const int32_t items = int32_t(c.weights.size()), bsize = items + 1, n = c.bins * bsize;
    SCOPED_TRACE(testing::Message() << items << " items in " << c.bins << " bins");
    bruteforce::Mip m;
    m.obj.assign(size_t(n), 0);
    m.lb.assign(size_t(n), 0);
    m.ub.assign(size_t(n), 1);
    m.ctype.assign(size_t(n), 'B');
    for (int32_t b = 0; b < c.bins; ++b) m.obj[size_t(b * bsize + items)] = 1;
    for (int32_t i = 0; i < items; ++i) {
      bruteforce::Row r{'E', 1, 0, {}, {}};
      for (int32_t b = 0; b < c.bins; ++b) {
        r.cols.push_back(b * bsize + i);
        r.vals.push_back(1);
      }
      m.rows.push_back(r);
    }
    for (int32_t b = 0; b < c.bins; ++b) {
      bruteforce::Row r{'L', 0, 0, {}, {}};
      for (int32_t i = 0; i < items; ++i) {
        r.cols.push_back(b * bsize + i);
        r.vals.push_back(c.weights[size_t(i)]);
      }
      r.cols.push_back(b * bsize + items);
      r.vals.push_back(-c.capacity);
      m.rows.push_back(r);
    }
    const bruteforce::Result whole = bruteforce::solve(m);
    ASSERT_TRUE(whole.feasible);
    if (lp != nullptr) ZLVfreeprob(handle, &lp);
    std::vector<int32_t> cols(static_cast<size_t>(n));
    for (int32_t j = 0; j < n; ++j) cols[size_t(j)] = j;
    MipSearchState *st = setup(m, c.bins, bsize, cols);
    int32_t count = -1;
    ASSERT_EQ(mipprobe_orbit_probe(env, lp, st, nullptr, nullptr, 0, nullptr, &count), 0);
    EXPECT_GT(count, 0);
    bruteforce::Mip tight = m;
    tight.lb.assign(st->glb, st->glb + n);
    tight.ub.assign(st->gub, st->gub + n);
    const bruteforce::Result kept = bruteforce::solve(tight);
    ASSERT_TRUE(kept.feasible);
    EXPECT_EQ(kept.objective, whole.objective);
  }
}

}  // namespace

namespace {

using RootProbeRedcost = StructEnv;

// The search of lp prepared as the root prepares it, with its clique table.
void root_search(ZLVENV *env, ZLVLP *lp, MipSearchState **out) {
  *out = nullptr;
  ASSERT_EQ(mip_resetmipdata(env, lp), 0);
  ASSERT_EQ(mipsoln_setupsearch(env, lp, 0, 0, nullptr), 0);
  MipSearchState *st = lp->mipdata->search;
  ASSERT_EQ(mipsoln_preparesearch(env, lp, st), 0);
  mipsoln_countintvars(env, lp, st);
  ASSERT_EQ(mipcliq_root_setup(env, lp, st), 0);
  *out = st;
}

// The MIP m in a new problem *lp and its LP relaxation solved to optimality
// in *relax, with the search of *lp prepared as the root prepares it.
void load_with_relaxation(ZLVENVptr handle, ZLVENV *env, const bruteforce::Mip &m, ZLVLP **lp, ZLVLP **relax,
                          MipSearchState **st) {
  int status = 0;
  *lp = ZLVcreateprob(handle, &status, "mip");
  *relax = ZLVcreateprob(handle, &status, "relax");
  ASSERT_EQ(bruteforce::load(handle, *lp, m), 0);
  bruteforce::Mip r = m;
  r.ctype.assign(m.ctype.size(), 'C');
  ASSERT_EQ(bruteforce::load(handle, *relax, r), 0);
  ASSERT_EQ(ZLVchgprobtype(handle, *relax, 0), 0);
  ASSERT_EQ(ZLVdualopt(handle, *relax), 0);
  ASSERT_EQ(ZLVgetstat(handle, *relax), 1);
  ASSERT_NO_FATAL_FAILURE(root_search(env, *lp, st));
}

// min x0 + 3 x1 s.t. 2 x0 + x1 >= 1 over binaries.
bruteforce::Mip half_binary_cover() {
  bruteforce::Mip m;
  m.obj = {1, 3};
  m.lb = {0, 0};
  m.ub = {1, 1};
  m.ctype = "BB";
  m.rows.push_back(bruteforce::Row{'G', 1, 0, {0, 1}, {2, 1}});
  return m;
}

// min x0 + 3 x1 s.t. 2 x0 + x1 >= 1 over binaries: the LP has x0 = 1/2 and
// the reduced cost 5/2 on x1. Probing x0 at 0 forces x1 = 1, an LP bound of
// 1/2 + 5/2 above the cutoff 2.5, so probing on the LP solution fixes x0 at
// one when it is given the LP; a probe without the LP, or without a
// cutoff, leaves x0 free, and without a cutoff the bound is still recorded.
TEST_F(RootProbeRedcost, ProbeSideAboveTheCutoffFixesTheColumn) {
  const bruteforce::Mip m = half_binary_cover();
  // Below a cutoff of 10 (or none) the side x0 = 0 stays, and its bound 3
  // goes to the branching-bound record for the up direction of x0.
  struct Case {
    const char *name;
    bool give_lp;
    double cutoff;
    double lb0;
    double recorded;
  };
  const Case cases[] = {{"LP and cutoff", true, 2.5, 1, -1e75},
                        {"LP and a far cutoff", true, 10, 0, 3},
                        {"no LP", false, 2.5, 0, -1e75},
                        {"no cutoff", true, 1e75, 0, 3}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(zlvparams_set_int(env, ZLV_PARAM_PROBE, -1), 0);
    ZLVLP *lp = nullptr, *relax = nullptr;
    MipSearchState *st = nullptr;
    ASSERT_NO_FATAL_FAILURE(load_with_relaxation(handle, env, m, &lp, &relax, &st));
    double x[2];
    ASSERT_EQ(ZLVgetx(handle, relax, x, 0, 1), 0);
    ASSERT_NEAR(x[0], 0.5, 1e-9);
    ASSERT_NE(st->incumbent, nullptr);
    ASSERT_NE(st->incumbent->record, nullptr);
    st->incumbent->record->cutoff = c.cutoff;
    int32_t count = -1;
    ASSERT_EQ(mipprobe_run(env, lp, st, nullptr, x, 0, 1, 1, nullptr, &count, c.give_lp ? relax : nullptr), 0);
    ProbeRunStats ps{};
    mipprobe_last_stats(&ps);
    EXPECT_EQ(st->glb[0], c.lb0) << "probes " << ps.probes;
    EXPECT_EQ(st->gub[0], 1.0);
    const double got = st->brbound != nullptr ? st->brbound->best[0] : -1e75;
    EXPECT_NEAR(got, c.recorded, 1e-9);
    if (c.recorded > -1e75) {
      EXPECT_EQ(st->brbound->direction[0], 1);
    }
    ZLVfreeprob(handle, &relax);
    ZLVfreeprob(handle, &lp);
  }
}

// Node probing takes the node LP's reduced costs as well: at the cutoff 2.5
// the side x0 = 0 (x1 forced to 1, LP bound 3) and then x1 = 1 are cut off;
// at a far cutoff nothing is found.
TEST_F(RootProbeRedcost, NodeProbingTestsSidesByTheNodeLp) {
  const bruteforce::Mip m = half_binary_cover();
  for (auto [cutoff, found] : {std::pair{2.5, true}, std::pair{10.0, false}}) {
    SCOPED_TRACE(cutoff);
    ASSERT_EQ(zlvparams_set_int(env, ZLV_PARAM_PROBE, -1), 0);
    ZLVLP *lp = nullptr, *relax = nullptr;
    MipSearchState *st = nullptr;
    ASSERT_NO_FATAL_FAILURE(load_with_relaxation(handle, env, m, &lp, &relax, &st));
    ASSERT_EQ(mipstats_prepare_state(env, st), 0);
    st->incumbent->record->cutoff = cutoff;
    int32_t count = -1;
    ASSERT_EQ(mipprobe_node_run(env, lp, relax, st, nullptr, 3, 0, &count), 0);
    EXPECT_EQ(count > 0, found) << count;
    ZLVfreeprob(handle, &relax);
    ZLVfreeprob(handle, &lp);
  }
  ASSERT_EQ(zlvparams_set_int(env, ZLV_PARAM_PROBE, 0), 0);
}

}  // namespace

namespace {

using RootProbeMarks = StructEnv;

// Probing on the LP solution takes the basis's fractional binaries: x0 = 1/2
// of min x0 + 3 x1, 2 x0 + x1 >= 1 proves nothing, and a later call at the
// same root leaves it out when the worker context marks it; without a
// worker context it is probed again, and without the LP not at all.
TEST_F(RootProbeMarks, ColumnProbedOnTheLpIsNotProbedAgain) {
  const bruteforce::Mip m = half_binary_cover();
  struct Case {
    const char *name;
    bool worker;
    bool give_lp;
    int64_t first, second;
  };
  const Case cases[] = {{"marks", true, true, 1, 0}, {"no worker", false, true, 1, 1}, {"no LP", true, false, 0, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(zlvparams_set_int(env, ZLV_PARAM_PROBE, -1), 0);
    ZLVLP *lp = nullptr, *relax = nullptr;
    MipSearchState *st = nullptr;
    ASSERT_NO_FATAL_FAILURE(load_with_relaxation(handle, env, m, &lp, &relax, &st));
    double x[2];
    ASSERT_EQ(ZLVgetx(handle, relax, x, 0, 1), 0);
    MipWorkerContext w{};
    std::vector<int32_t> marks(3, 0);
    w.lp_probe_marks = marks.data();
    w.lp_probe_len = 3;
    int64_t probes[2];
    for (int64_t &p : probes) {
      int32_t count = -1;
      ASSERT_EQ(mipprobe_run(env, lp, st, c.worker ? &w : nullptr, x, 0, 1, 1, nullptr, &count,
                             c.give_lp ? relax : nullptr),
                0);
      ProbeRunStats ps{};
      mipprobe_last_stats(&ps);
      p = ps.probes;
    }
    EXPECT_EQ(probes[0], c.first);
    EXPECT_EQ(probes[1], c.second);
    EXPECT_EQ(st->glb[0], 0.0);
    EXPECT_EQ(st->gub[0], 1.0);
    auto *cs = static_cast<ConflictState *>(w.conflict_pool);
    if (cs != nullptr) mipconflict_state_free(env, &cs);
    ZLVfreeprob(handle, &relax);
    ZLVfreeprob(handle, &lp);
  }
}

}  // namespace

namespace {

using ProbeConflicts = StructEnv;

// A probing view over the search's global bounds of n columns with the
// pool's clauses attached through a worker's conflict state, and its lists
// and queues; release() frees what the view took before the problem goes.
struct ClauseProbe {
  ZLVENV *env = nullptr;
  MipWorkerContext w{};
  std::vector<double> lb, ub;
  ProbeViewData data;
  ProbeLists lists{};
  ProbeQueues q{};

  void build(ZLVENV *e, ZLVLP *lp, MipSearchState *st, ConflictPool *pool, int32_t n) {
    env = e;
    lb.assign(st->glb, st->glb + n + 1);
    ub.assign(st->gub, st->gub + n + 1);
    ASSERT_EQ(mipprobe_view_build(env, lp, st, &data, lb.data(), ub.data(), 1, nullptr), 0);
    ASSERT_EQ(mipprobe_view_attach_conflicts(env, &data, pool, mipconflict_worker_state(env, &w, pool)), 0);
    ASSERT_NE(data.view.cstate, nullptr);
    ASSERT_EQ(mipprobe_lists_init(env, &lists, &data.view), 0);
    ASSERT_EQ(mipprobe_queues_init(env, &q, 1, n, 0), 0);
    data.view.cur_lo = &lists.lo[0];
    data.view.cur_up = &lists.up[0];
  }

  void release() {
    mipprobe_lists_free(env, &lists);
    mipprobe_queues_free(env, &q);
    auto *cs = static_cast<ConflictState *>(w.conflict_pool);
    if (cs != nullptr) mipconflict_state_free(env, &cs);
  }
};

// Learned clauses "x0 = 0 or x1 = 0" and "x0 = 0 or x1 = 1" leave no point
// with x0 = 1: probing propagates them through the worker's conflict state
// and fixes x0 at zero; without a worker (no state to read the clauses
// through) x0 stays free.
TEST_F(ProbeConflicts, LearnedClausesTakePartInProbing) {
  bruteforce::Mip m;
  m.obj = {1, 1, 1};
  m.lb = {0, 0, 0};
  m.ub = {1, 1, 1};
  m.ctype = "BBB";
  m.rows.push_back(bruteforce::Row{'L', 2, 0, {0, 1, 2}, {1, 1, 1}});
  for (bool worker : {true, false}) {
    SCOPED_TRACE(worker ? "worker" : "no worker");
    ASSERT_EQ(zlvparams_set_int(env, ZLV_PARAM_PROBE, -1), 0);
    int status = 0;
    ZLVLP *lp = ZLVcreateprob(handle, &status, "conflicts");
    ASSERT_EQ(bruteforce::load(handle, lp, m), 0);
    MipSearchState *st = nullptr;
    ASSERT_NO_FATAL_FAILURE(root_search(env, lp, &st));
    ConflictPool *pool = mipconflict_search_pool(env, st, 3);
    ASSERT_NE(pool, nullptr);
    const int32_t cols[] = {0, 1};
    const char a[] = {'0', '0'}, b[] = {'0', '1'};
    ASSERT_EQ(mipconflict_pool_add(env, pool, 2, cols, nullptr, a, nullptr), 0);
    ASSERT_EQ(mipconflict_pool_add(env, pool, 2, cols, nullptr, b, nullptr), 0);
    MipWorkerContext w{};
    int32_t count = -1;
    ASSERT_EQ(mipprobe_run(env, lp, st, worker ? &w : nullptr, nullptr, 0, 0, 1, nullptr, &count), 0);
    EXPECT_EQ(st->gub[0], worker ? 0.0 : 1.0);
    EXPECT_EQ(st->gub[1], 1.0);
    EXPECT_EQ(st->glb[1], 0.0);
    auto *cs = static_cast<ConflictState *>(w.conflict_pool);
    if (cs != nullptr) mipconflict_state_free(env, &cs);
    ZLVfreeprob(handle, &lp);
  }
}


// Before the first row the clauses run again after a literal phase that
// queued no row: x0 = 1 gives x1 = 1 (clause), x1 = 1 gives x2 = 0 (a
// clique, no row), and only then do "x3 = 0 or x2 = 1" and "x2 = 1 or
// x3 = 1 or x0 = 0" contradict each other.
TEST_F(ProbeConflicts, ClausesRunAgainAfterTheCliquesTheyWake) {
  bruteforce::Mip m;
  m.obj = {1, 1, 1, 1};
  m.lb = {0, 0, 0, 0};
  m.ub = {1, 1, 1, 1};
  m.ctype = "BBBB";
  m.rows.push_back(bruteforce::Row{'L', 4, 0, {0, 1, 2, 3}, {1, 1, 1, 1}});  // never queued
  ASSERT_EQ(zlvparams_set_int(env, ZLV_PARAM_PROBE, -1), 0);
  int status = 0;
  ZLVLP *lp = ZLVcreateprob(handle, &status, "rerun");
  ASSERT_EQ(bruteforce::load(handle, lp, m), 0);
  MipSearchState *st = nullptr;
  ASSERT_NO_FATAL_FAILURE(root_search(env, lp, &st));
  const int32_t pair[] = {2, 3};  // x1 at one, x2 at one
  ASSERT_EQ(mipcliq_add_clique(env, static_cast<CliqueTable *>(st->cliques), 2, pair, MIPCLIQ_PACKING, nullptr,
                               nullptr),
            0);
  ConflictPool *pool = mipconflict_search_pool(env, st, 3);
  ASSERT_NE(pool, nullptr);
  const int32_t c1[] = {0, 1}, c2[] = {2, 3, 0}, c3[] = {3, 2};
  const char k1[] = {'0', '1'}, k2[] = {'1', '1', '0'}, k3[] = {'0', '1'};
  ASSERT_EQ(mipconflict_pool_add(env, pool, 2, c1, nullptr, k1, nullptr), 0);
  ASSERT_EQ(mipconflict_pool_add(env, pool, 3, c2, nullptr, k2, nullptr), 0);
  ASSERT_EQ(mipconflict_pool_add(env, pool, 2, c3, nullptr, k3, nullptr), 0);
  ClauseProbe p;
  ASSERT_NO_FATAL_FAILURE(p.build(env, lp, st, pool, 4));
  ProbeViewData &data = p.data;
  ProbeQueues &q = p.q;
  int32_t inf = 0;
  mipprobe_apply_one(&data.view, 0, 'L', &q, 1.0, 1, &inf);
  EXPECT_EQ(inf, 1);
  p.release();
  ZLVfreeprob(handle, &lp);
}

// The clauses hear of binary tightenings only: "x0 <= 3 or x1 = 0" is
// not woken when probing raises the integer x0 to 4, so x1 stays free;
// fixing the binary x2 at one (the clause "x2 = 0 or x1 = 0") does fix x1.
TEST_F(ProbeConflicts, OnlyBinaryTighteningsWakeTheClauses) {
  bruteforce::Mip m;
  m.obj = {1, 1, 1};
  m.lb = {0, 0, 0};
  m.ub = {10, 1, 1};
  m.ctype = "IBB";
  m.rows.push_back(bruteforce::Row{'L', 20, 0, {0, 1, 2}, {1, 1, 1}});  // never queued
  ASSERT_EQ(zlvparams_set_int(env, ZLV_PARAM_PROBE, -1), 0);
  int status = 0;
  ZLVLP *lp = ZLVcreateprob(handle, &status, "wake");
  ASSERT_EQ(bruteforce::load(handle, lp, m), 0);
  MipSearchState *st = nullptr;
  ASSERT_NO_FATAL_FAILURE(root_search(env, lp, &st));
  ConflictPool *pool = mipconflict_search_pool(env, st, 3);
  ASSERT_NE(pool, nullptr);
  const int32_t c1[] = {0, 1}, c2[] = {2, 1};
  const double v1[] = {3.0, 0.0}, v2[] = {0.0, 0.0};
  const char k1[] = {'L', '0'}, k2[] = {'0', '0'};
  ASSERT_EQ(mipconflict_pool_add(env, pool, 2, c1, v1, k1, nullptr), 0);
  ASSERT_EQ(mipconflict_pool_add(env, pool, 2, c2, v2, k2, nullptr), 0);
  ClauseProbe p;
  ASSERT_NO_FATAL_FAILURE(p.build(env, lp, st, pool, 3));
  ProbeViewData &data = p.data;
  ProbeQueues &q = p.q;
  int32_t inf = 0;
  // A first pass attaches and examines both clauses: nothing follows.
  mipprobe_apply_one(&data.view, 0, 'U', &q, 9.0, 0, &inf);
  ASSERT_EQ(inf, 0);
  EXPECT_EQ(data.view.ub[1], 1.0);
  mipprobe_apply_one(&data.view, 0, 'L', &q, 4.0, 0, &inf);
  ASSERT_EQ(inf, 0);
  EXPECT_EQ(data.view.lb[0], 4.0);
  EXPECT_EQ(data.view.ub[1], 1.0);
  mipprobe_apply_one(&data.view, 2, 'L', &q, 1.0, 0, &inf);
  ASSERT_EQ(inf, 0);
  EXPECT_EQ(data.view.ub[1], 0.0);
  p.release();
  ZLVfreeprob(handle, &lp);
}

}  // namespace
