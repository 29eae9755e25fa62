#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <map>
#include <set>
#include <utility>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "miptest.h"
#include "support/support.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipopt.h"
#include "zelvo/mip/mipparroot.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipstat.h"
#include "zelvo/mip/miputil.h"
#include "zelvo/mipext/zlvbenders.h"
#include "zelvo/model/load.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/runtime/zeit.h"

namespace {

// Every numeric parameter value, hidden ones included.
std::vector<uint64_t> all_params(ZLVENV *env) {
  int n = 0;
  const ParamDescriptor *t = zlvparams_table(&n);
  std::vector<uint64_t> v;
  for (int i = 0; i < n; ++i) {
    if (param_type(&t[i]) == PARAMTYPE_STR) continue;
    uint64_t bits = 0;
    std::memcpy(&bits, zlvparams_value_ptr(env, t[i].id), param_type(&t[i]) == PARAMTYPE_INT ? 4 : 8);
    v.push_back(bits);
  }
  return v;
}

class MipOptTest : public MipTest {
 protected:
  MipOptTest() { search_on_problem = true; }
  int mipopt() {
    const std::vector<uint64_t> before = all_params(env);
    const int st = ZLVmipopt(handle, lp);
    EXPECT_EQ(all_params(env), before) << "parameters changed by the run";
    return st;
  }
  // min sum c_j x_j over x in {0,1}^(n x n), every row and column summing
  // to 1: the LP relaxation is integral.
  void assignment(int n) {
    std::vector<double> obj;
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) obj.push_back(double((i * 7 + j * 3) % 5 + 1));
    std::vector<double> rhs(size_t(2 * n), 1.0);
    std::vector<char> sense(size_t(2 * n), 'E');
    std::vector<int> beg, cnt, ind;
    std::vector<double> val;
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) {
        beg.push_back(int(ind.size()));
        cnt.push_back(2);
        ind.push_back(i);
        ind.push_back(n + j);
        val.push_back(1);
        val.push_back(1);
      }
    std::vector<double> lb(size_t(n * n), 0.0), ub(size_t(n * n), 1.0);
    ASSERT_EQ(ZLVcopylp(handle, lp, n * n, 2 * n, 1, obj.data(), rhs.data(), sense.data(), beg.data(),
                        cnt.data(), ind.data(), val.data(), lb.data(), ub.data(), nullptr),
              0);
    ASSERT_EQ(ZLVcopyctype(handle, lp, std::string(size_t(n * n), 'B').c_str()), 0);
  }
  void read(const std::string &name) {
    const std::string src = zelvo_test::data_path("miplib3/" + name + ".mps.gz");
    ASSERT_EQ(ZLVreadcopyprob(handle, lp, src.c_str(), nullptr), 0) << errors;
  }
};

// The tree runs with presolve and the aggregator off for the problems
// solved on its behalf unless hidden 2088 asks for them, and with hidden
// 2149 at -1, also when a later call continues it; the run puts all three
// back.
TEST_F(MipOptTest, TreeRunsWithNodePresolveOffUnlessAsked) {
  struct Seen {
    ZLVENV *env;
    int32_t preind = -100, aggind = -100, h2149 = -100;
  };
  const auto info = [](ZLVCENVptr, void *, int, void *handle) -> int {
    auto *s = static_cast<Seen *>(handle);
    s->preind = zlvparams_int_or(s->env, ZLV_PARAM_PREIND, -100);
    s->aggind = zlvparams_int_or(s->env, ZLV_PARAM_AGGIND, -100);
    s->h2149 = zlvparams_int_or(s->env, 2149, -100);
    return 0;
  };
  ZLVsetintparam(handle, ZLV_PARAM_PREIND, 1);
  ZLVsetintparam(handle, ZLV_PARAM_THREADS, 1);
  for (const int h2088 : {0, 1}) {
    SCOPED_TRACE("hidden 2088 " + std::to_string(h2088));
    read("p0201");
    ZLVsetintparam(handle, 2088, h2088);
    for (const long long limit : {10LL, 20LL}) {  // the second call continues the tree
      Seen seen{env};
      ASSERT_EQ(ZLVsetinfocallbackfunc(handle, info, &seen), 0);
      ZLVsetlongparam(handle, ZLV_PARAM_NODELIM, limit);
      ASSERT_EQ(mipopt(), 0) << errors;
      ASSERT_EQ(ZLVsetinfocallbackfunc(handle, nullptr, nullptr), 0);
      EXPECT_EQ(seen.preind, h2088);
      EXPECT_EQ(seen.aggind, h2088);
      EXPECT_EQ(seen.h2149, -1);
      EXPECT_EQ(zlvparams_int_or(env, ZLV_PARAM_PREIND, -100), 1);
      EXPECT_EQ(zlvparams_int_or(env, ZLV_PARAM_AGGIND, -100), -1);
      EXPECT_EQ(zlvparams_int_or(env, 2149, -100), 0);
    }
  }
  ZLVsetintparam(handle, 2088, 0);
}

TEST_F(MipOptTest, IntegralRootIsOptimal) {
  assignment(4);
  ASSERT_EQ(mipopt(), 0) << errors;
  EXPECT_EQ(ZLVgetstat(handle, lp), 101);
  double obj = 0, best = 0, gap = -1;
  ASSERT_EQ(ZLVgetobjval(handle, lp, &obj), 0);
  ASSERT_EQ(ZLVgetbestobjval(handle, lp, &best), 0);
  ASSERT_EQ(ZLVgetmiprelgap(handle, lp, &gap), 0);
  EXPECT_DOUBLE_EQ(obj, best);
  EXPECT_EQ(gap, 0.0);
  std::vector<double> x(16);
  ASSERT_EQ(ZLVgetx(handle, lp, x.data(), 0, 15), 0);
  double sum = 0;
  const std::vector<double> c = [] {
    std::vector<double> v;
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) v.push_back(double((i * 7 + j * 3) % 5 + 1));
    return v;
  }();
  for (int k = 0; k < 16; ++k) {
    EXPECT_TRUE(x[size_t(k)] == 0.0 || x[size_t(k)] == 1.0) << x[size_t(k)];
    sum += c[size_t(k)] * x[size_t(k)];
  }
  EXPECT_NEAR(sum, obj, 1e-9);
  std::vector<double> slack(8);
  ASSERT_EQ(ZLVgetslack(handle, lp, slack.data(), 0, 7), 0);
  for (double s : slack) EXPECT_NEAR(s, 0.0, 1e-9);
  EXPECT_EQ(ZLVgetnodeleftcnt(handle, lp), 0);
  EXPECT_EQ(ZLVgetnodeint(handle, lp), 0);
  // A second call returns at once with the stored status.
  results.clear();
  ASSERT_EQ(mipopt(), 0);
  EXPECT_EQ(ZLVgetstat(handle, lp), 101);
  EXPECT_EQ(results.find("MIP emphasis"), std::string::npos);
}

// After a relaxation's status (the relaxation's search is not the
// problem's) the problem is searched again: it is infeasible, not optimal.
TEST_F(MipOptTest, RelaxationStatusIsSearchedAgain) {
  assignment(3);
  const int row = 0;
  const double two = 2.0;
  ASSERT_EQ(ZLVchgrhs(handle, lp, 1, &row, &two), 0);  // rows sum to 4, columns to 3
  std::vector<double> rhs(6, 1.0);
  ASSERT_EQ(ZLVfeasopt(handle, lp, rhs.data(), nullptr, nullptr, nullptr), 0) << errors;
  ASSERT_EQ(ZLVgetstat(handle, lp), 120);
  ASSERT_EQ(mipopt(), 0) << errors;
  EXPECT_EQ(ZLVgetstat(handle, lp), 103);
}

// A positive order type gives the run a generated priority order, which the
// callbacks read; the problem holds none after the run.
TEST_F(MipOptTest, GeneratedOrderLastsForTheRun) {
  assignment(3);
  ZLVsetintparam(handle, ZLV_PARAM_PREIND, 0);
  ZLVsetintparam(handle, ZLV_PARAM_MIPORDTYPE, 1);  // by decreasing cost
  struct Seen {
    int calls = 0;
    int nonzero = 0;
  } seen;
  const auto cb = [](ZLVCENVptr e, void *cbdata, int where, void *h, double, double *, int *, int *action) -> int {
    auto *s = static_cast<Seen *>(h);
    *action = 0;
    std::vector<int> p(9, 0);
    if (ZLVgetcallbackorder(e, cbdata, where, p.data(), nullptr, 0, 8) != 0) return 1;
    ++s->calls;
    for (int v : p) s->nonzero += v != 0;
    return 0;
  };
  ASSERT_EQ(ZLVsetincumbentcallbackfunc(handle, cb, &seen), 0);
  ASSERT_EQ(mipopt(), 0) << errors;
  ASSERT_EQ(ZLVsetincumbentcallbackfunc(handle, nullptr, nullptr), 0);
  ZLVsetintparam(handle, ZLV_PARAM_MIPORDTYPE, 0);
  ZLVsetintparam(handle, ZLV_PARAM_PREIND, 1);
  EXPECT_EQ(ZLVgetstat(handle, lp), 101);
  ASSERT_GT(seen.calls, 0);
  EXPECT_GT(seen.nonzero, 0);
  EXPECT_EQ(mip_hasauxarrays(lp), 0);
}

// A pass after a restart goes on with its node log: the banner and the
// root LP's timing line come once, from the first pass.
TEST_F(MipOptTest, BannerOnlyOnTheFirstPass) {
  read("vpm2");
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_PREIND, 1), 0);  // restarts need presolve
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_THREADS, 1), 0);
  ASSERT_EQ(ZLVsetlongparam(handle, 2116, 30), 0);  // a low horizon: vpm2 restarts
  ASSERT_EQ(ZLVsetintparam(handle, 2138, -1), 0);   // no b&c worker beside the root
  ASSERT_EQ(mipopt(), 0);
  EXPECT_EQ(ZLVgetstat(handle, lp), 101);
  ASSERT_NE(results.find("Performing restart 1"), std::string::npos) << results;
  auto count = [&](const char *text) {
    int n = 0;
    for (size_t at = results.find(text); at != std::string::npos; at = results.find(text, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("MIP emphasis: "), 1) << results;
  EXPECT_EQ(count("MIP search method: "), 1);
  EXPECT_EQ(count("Parallel mode: "), 1);
  EXPECT_EQ(count("Root relaxation solution time = "), 1);
}

// A continued search runs under its last root's cut levels where the
// caller left a level at its default; the cut summary reads the level the
// caller gave at entry. flugpl gets no flow cuts.
TEST_F(MipOptTest, CutSummaryReadsTheEntryLevel) {
  read("flugpl");
  ASSERT_EQ(ZLVsetlongparam(handle, ZLV_PARAM_NODELIM, 0), 0);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_FLOWCOVERS, 2), 0);
  ASSERT_EQ(mipopt(), 0);
  EXPECT_NE(results.find("Flow cuts applied:  0\n"), std::string::npos) << results;
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_FLOWCOVERS, 0), 0);
  ASSERT_EQ(ZLVsetlongparam(handle, ZLV_PARAM_NODELIM, 9223372036800000000LL), 0);
  results.clear();
  ASSERT_EQ(mipopt(), 0);
  EXPECT_EQ(ZLVgetstat(handle, lp), 101);
  EXPECT_EQ(results.find("Flow cuts applied:"), std::string::npos) << results;
}

// The worker recounts integer infeasibilities when the feasibility
// tolerance is looser than the integrality tolerance, except under lazy
// constraints, where the first pass warns instead; barrier starts without
// crossover recount too.
TEST_F(MipOptTest, RootRecountFollowsTolerancesAndLazyRows) {
  struct Case {
    double eprhs, epint;
    bool lazy;
    int startalg, soltype;
    int recount;
    bool warned;
  };
  const Case cases[] = {
      {1e-6, 1e-5, false, 0, 0, 0, false}, {1e-5, 1e-7, false, 0, 0, 1, false},
      {1e-5, 1e-7, true, 0, 0, 0, true},   {1e-6, 1e-5, false, 4, 2, 1, false},
      {1e-6, 1e-5, false, 4, 0, 0, false},
  };
  struct Seen {
    ZLVLP *lp;
    int recount;
  };
  const auto cb = [](ZLVCENVptr, void *, int, void *h) -> int {
    auto *s = static_cast<Seen *>(h);
    const ZLVLP *w = searched_problem(s->lp);
    if (w->mipdata != nullptr && w->mipdata->worker != nullptr) s->recount = w->mipdata->worker->recount_infeas;
    return 0;
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.eprhs << " " << c.epint << " " << c.lazy << " " << c.startalg << " "
                                    << c.soltype);
    TearDown();
    SetUp();
    warnings.clear();
    four_binary_knapsack(handle, lp);
    if (c.lazy) {
      const int ind[2] = {0, 1};
      const double val[2] = {1, 1}, rhs = 1;
      const char sense = 'L';
      const ZLVNNZ beg = 0;
      ASSERT_EQ(ZLVaddlazyconstraints(handle, lp, 1, 2, &rhs, &sense, &beg, ind, val, nullptr), 0);
    }
    ASSERT_EQ(ZLVsetdblparam(handle, ZLV_PARAM_EPRHS, c.eprhs), 0);
    ASSERT_EQ(ZLVsetdblparam(handle, ZLV_PARAM_EPINT, c.epint), 0);
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_STARTALG, c.startalg), 0);
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_SOLUTIONTYPE, c.soltype), 0);
    // A root LP point without a basis is searched on.
    if (c.startalg == 4) {
      ASSERT_EQ(ZLVsetintparam(handle, 2123, 1), 0);
    }
    Seen seen{lp, -1};
    ASSERT_EQ(ZLVsetinfocallbackfunc(handle, cb, &seen), 0);
    ASSERT_EQ(mipopt(), 0) << errors;
    ASSERT_EQ(ZLVsetinfocallbackfunc(handle, nullptr, nullptr), 0);
    EXPECT_EQ(ZLVgetstat(handle, lp), 101);
    EXPECT_EQ(seen.recount, c.recount);
    EXPECT_EQ(warnings.find("Warning: Lazy constraints are present for the setting with smaller integrality\n"
                            "    tolerance than feasibility tolerance.\n") != std::string::npos,
              c.warned)
        << warnings;
  }
}

// At display level 4 the banner names the threads the root set-up's own
// task team holds for the root LP's parallel tasks, by the parallel mode.
TEST_F(MipOptTest, BannerNamesTheRootLpThreads) {
  for (int display : {3, 4}) {
    SCOPED_TRACE(display);
    TearDown();
    SetUp();
    read("p0033");
    // Four workers beside the set-up leave it three threads of its own.
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_THREADS, 8), 0);
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_MIPDISPLAY, display), 0);
    results.clear();
    ASSERT_EQ(mipopt(), 0) << errors;
    EXPECT_EQ(ZLVgetstat(handle, lp), 101);
    const bool shown = results.find("Parallel mode: deterministic, using up to 8 threads.\n"
                                    "Parallel mode: deterministic, using up to 4 threads for parallel tasks at root "
                                    "LP.\n") != std::string::npos;
    EXPECT_EQ(shown, display == 4) << results.substr(0, 1200);
  }
}

// Bit 61 of hidden 2189 keeps the clique table without the cliques of the
// rows: p0033 then keeps only the few cliques of its later steps.
TEST_F(MipOptTest, KeptCliqueTableTakesNoRowCliques) {
  long long members[2] = {-1, -1};
  for (int k = 0; k < 2; ++k) {
    const long long mask = k == 0 ? 0LL : 1LL << 61;
    SCOPED_TRACE(mask);
    TearDown();
    SetUp();
    read("p0033");
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_MIPDISPLAY, 2), 0);
    ASSERT_EQ(ZLVsetlongparam(handle, 2189, 562949953421312LL | mask), 0);
    results.clear();
    ASSERT_EQ(mipopt(), 0) << errors;
    EXPECT_EQ(ZLVgetstat(handle, lp), 101);
    const size_t at = results.find("Clique table members: ");
    if (at != std::string::npos) {
      members[k] = std::atoll(results.c_str() + at + 22);
    } else {
      members[k] = 0;
    }
  }
  EXPECT_GT(members[0], 10);
  EXPECT_LT(members[1], members[0] / 2);
}

// Bits 0 and 1 of hidden 2200 skip the root's probing and cover probing.
TEST_F(MipOptTest, RootProbingSkipBits) {
  for (long long mask : {0LL, 1LL, 2LL}) {
    SCOPED_TRACE(mask);
    TearDown();
    SetUp();
    read("p0033");
    // Probing level 1: with presolve off the lower levels probe nothing.
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_PROBE, 1), 0);
    ASSERT_EQ(ZLVsetlongparam(handle, 2200, mask), 0);
    results.clear();
    ASSERT_EQ(mipopt(), 0) << errors;
    EXPECT_EQ(ZLVgetstat(handle, lp), 101);
    EXPECT_EQ(results.find("Probing time = ") != std::string::npos, mask != 1) << results.substr(0, 600);
    // Cover probing reports only what it changed, here after probing.
    EXPECT_EQ(results.find("Cover probing fixed ") != std::string::npos, mask == 0) << results.substr(0, 600);
  }
}

// The root set-up propagates the global bounds through the rows before
// its structure steps: a row no point of the box meets ends the search as
// infeasible before the banner and the root LP.
TEST_F(MipOptTest, RootPropagationEndsAnEmptyBox) {
  // x1 + x2 + x3 >= 2 and x1 + x2 <= 0 over binaries, with a general
  // integer y beside them that the rows do not bound.
  const std::vector<double> obj = {1, 1, 1, 1}, lb(4, 0.0), ub = {1, 1, 1, 10}, val = {1, 1, 1, 1, 1};
  const std::vector<int> beg = {0, 2, 4, 5}, cnt = {2, 2, 1, 0}, ind = {0, 1, 0, 1, 0};
  const double rhs[2] = {2, 0};
  const char sense[2] = {'G', 'L'};
  ASSERT_EQ(ZLVcopylp(handle, lp, 4, 2, 1, obj.data(), rhs, sense, beg.data(), cnt.data(), ind.data(), val.data(),
                      lb.data(), ub.data(), nullptr),
            0);
  ASSERT_EQ(ZLVcopyctype(handle, lp, "BBBI"), 0);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_MIPDISPLAY, 2), 0);
  // Primal reductions only: the infeasible search stays 103.
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_REDUCE, 1), 0);
  ASSERT_EQ(mipopt(), 0) << errors;
  EXPECT_EQ(ZLVgetstat(handle, lp), 103) << results;
  EXPECT_EQ(results.find("MIP emphasis: "), std::string::npos) << results;
  EXPECT_EQ(results.find("Root relaxation solution time = "), std::string::npos) << results;
}

TEST_F(MipOptTest, BannerRootLineAndTimes) {
  read("p0033");
  // The root LP as the root installs it: the relaxation with the integer
  // bounds rounded. The search stops after the root.
  ASSERT_EQ(ZLVsetlongparam(handle, ZLV_PARAM_NODELIM, 0), 0);
  // The root line is compared with the node LP, which cuts would extend.
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_FRACCUTS, -1), 0);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_LANDPCUTS, -1), 0);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_MIRCUTS, -1), 0);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_FLOWCOVERS, -1), 0);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_ZEROHALFCUTS, -1), 0);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_COVERS, -1), 0);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_CLIQUES, -1), 0);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_GUBCOVERS, -1), 0);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_IMPLBD, -1), 0);
  // Probing and the root heuristics would change the root LP and end 105.
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_PROBE, -1), 0);
  ASSERT_EQ(ZLVsetlongparam(handle, ZLV_PARAM_HEURFREQ, -1), 0);
  int st = mipopt();
  EXPECT_EQ(st, 0);
  EXPECT_EQ(ZLVgetstat(handle, lp), 106);
  EXPECT_NE(results.find("MIP emphasis: balance optimality and feasibility.\n"
                         "MIP search method: dynamic search.\n"
                         "Parallel mode: "),
            std::string::npos)
      << results;
  EXPECT_NE(results.find("Root relaxation solution time = "), std::string::npos);
  EXPECT_NE(results.find("\nRoot node processing (before b&c):\n"), std::string::npos);
  EXPECT_NE(results.find("Total (root+branch&cut) = "), std::string::npos);
  EXPECT_EQ(results.find(" cuts applied:"), std::string::npos);  // no cut summary
  // The root line carries the root LP optimum.
  ZLVLP *node = lp->presolved;
  ASSERT_NE(node, nullptr);
  int s2 = 0;
  ZLVLP *copy = load_cloneprob(env, node, &s2);
  ASSERT_EQ(ZLVchgprobtype(handle, copy, 0), 0);
  ASSERT_EQ(ZLVlpopt(handle, copy), 0);
  double z = 0;
  ZLVgetobjval(handle, copy, &z);
  ZLVfreeprob(handle, &copy);
  char expect[32];
  std::snprintf(expect, sizeof expect, "%13.4f", z);
  const size_t line = results.find("\n      0     1 ");
  ASSERT_NE(line, std::string::npos) << results;
  EXPECT_NE(results.substr(line, 60).find(expect), std::string::npos) << results.substr(line, 80);
  // Never below the plain relaxation.
  int s3 = 0;
  ZLVLP *plain = load_cloneprob(env, lp, &s3);
  ASSERT_EQ(ZLVchgprobtype(handle, plain, 0), 0);
  ASSERT_EQ(ZLVlpopt(handle, plain), 0);
  double zp = 0;
  ZLVgetobjval(handle, plain, &zp);
  ZLVfreeprob(handle, &plain);
  EXPECT_GE(z, zp - 1e-9);
  double best = 0;
  ASSERT_EQ(ZLVgetbestobjval(handle, lp, &best), 0);
  EXPECT_NEAR(best, z, 1e-6 * (1 + std::fabs(z)));
  EXPECT_GT(ZLVgetmipitcnt(handle, lp), 0);
}

// The timing summary's root part holds the whole root, its cut loop
// included: the branch-and-cut time starts with the tree. Before, it
// started ahead of the root cut loop, whose time the summary then counted
// as branch and cut.
TEST_F(MipOptTest, BranchAndCutTimeStartsWithTheTree) {
  read("p0201");
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_THREADS, 1), 0);
  ASSERT_EQ(mipopt(), 0);
  ASSERT_EQ(ZLVgetstat(handle, lp), 101);
  double root_s = 0, root_t = 0, bc_s = 0, bc_t = 0;
  const size_t at = results.find("\nRoot node processing (before b&c):\n");
  ASSERT_NE(at, std::string::npos) << results;
  ASSERT_EQ(std::sscanf(results.c_str() + at,
                        "\nRoot node processing (before b&c):\n  Real time = %lf sec. (%lf ticks)\nSequential "
                        "b&c:\n  Real time = %lf sec. (%lf ticks)",
                        &root_s, &root_t, &bc_s, &bc_t),
            4)
      << results.substr(at);
  const MipSearchState *s = lp->mipdata != nullptr ? lp->mipdata->search : nullptr;
  ASSERT_NE(s, nullptr);
  ASSERT_GT(s->stats.nodes, 0);
  // The pass's statistics record, kept in the problem's run list.
  const MipRunList *runs = lp->mipdata->runs;
  ASSERT_NE(runs, nullptr);
  ASSERT_EQ(runs->count, 1);
  const MipRunStats *rs = runs->runs[0];
  ASSERT_NE(rs, nullptr);
  // Solve-timer ticks at the end of root processing, within the printed
  // rounding.
  ASSERT_GT(rs->root_end_ticks, 1.0);
  EXPECT_GE(root_t + 0.01, rs->root_end_ticks) << results.substr(at);
  EXPECT_GT(bc_t, 0.0);
}

TEST_F(MipOptTest, RootDecisions) {
  // A binary with bounds [-3, 7] is solved within [-0.5, 1.5] and keeps its bounds.
  load(1, "B", {-3}, {7}, {-1});
  ASSERT_EQ(mipopt(), 0) << errors;
  EXPECT_EQ(ZLVgetstat(handle, lp), 101);
  double lb = 0, ub = 0, x = 0;
  ZLVgetlb(handle, lp, &lb, 0, 0);
  ZLVgetub(handle, lp, &ub, 0, 0);
  EXPECT_EQ(lb, -3);
  EXPECT_EQ(ub, 7);
  ASSERT_EQ(ZLVgetx(handle, lp, &x, 0, 0), 0);
  EXPECT_EQ(x, 1.0);

  // An integer fixed at 2.5: infeasible at once, the column named.
  ZLVfreeprob(handle, &lp);
  int s = 0;
  lp = ZLVcreateprob(handle, &s, "mip");
  load(2, "IC", {2.5, 0}, {2.5, 1});
  ASSERT_EQ(mipopt(), 0);
  EXPECT_EQ(ZLVgetstat(handle, lp), 103);
  EXPECT_NE(warnings.find("Warning:  Bound infeasibility column 'x1'.\n"), std::string::npos) << warnings;

  // A type-1 set with two members forced nonzero: infeasible before any LP.
  ZLVfreeprob(handle, &lp);
  lp = ZLVcreateprob(handle, &s, "mip");
  load(3, "CCC", {1, 1, 0}, {2, 2, 1});
  const char type = '1';
  const int sbeg = 0, sind[] = {0, 1, 2};
  const double w[] = {1, 2, 3};
  ASSERT_EQ(ZLVaddsos(handle, lp, 1, 3, &type, &sbeg, sind, w, nullptr), 0) << errors;
  ASSERT_EQ(mipopt(), 0) << errors;
  EXPECT_EQ(ZLVgetstat(handle, lp), 103);
  EXPECT_EQ(ZLVgetmipitcnt(handle, lp), 0);

  // An unbounded relaxation.
  ZLVfreeprob(handle, &lp);
  lp = ZLVcreateprob(handle, &s, "mip");
  load(2, "IC", {0, 0}, {1e20, 1e20}, {-1, -1});
  const int row = 0;
  const char ge = 'G';
  const double zero = 0;
  ASSERT_EQ(ZLVchgsense(handle, lp, 1, &row, &ge), 0);
  ASSERT_EQ(ZLVchgrhs(handle, lp, 1, &row, &zero), 0);
  ASSERT_EQ(mipopt(), 0) << errors;
  const int stat = ZLVgetstat(handle, lp);
  EXPECT_TRUE(stat == 118 || stat == 119) << stat;
}

TEST_F(MipOptTest, RefusedSettingsAndLimits) {
  // An integer lower bound beyond the integer limit.
  load(2, "IC", {3e9, 0}, {4e9, 1});
  EXPECT_EQ(mipopt(), 3018);
  size_t n = 0;
  for (size_t p = errors.find("Magnitude of variable x1"); p != std::string::npos;
       p = errors.find("Magnitude of variable x1", p + 1))
    ++n;
  EXPECT_EQ(n, 1u) << errors;

  ZLVfreeprob(handle, &lp);
  int s = 0;
  lp = ZLVcreateprob(handle, &s, "mip");
  load(2, "IC");
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_OPTIMALITYTARGET, 2), 0);
  EXPECT_EQ(mipopt(), 1017);
  EXPECT_NE(warnings.find("ZLV_OPTIMALITYTARGET_FIRSTORDER"), std::string::npos);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_OPTIMALITYTARGET, 0), 0);
}

// Quadratic rows: the root and node algorithms stay automatic and there
// is no crossover; the feasibility pump is left out with a warning.
TEST_F(MipOptTest, QuadraticRowsRefuseAlgorithmSettings) {
  load(2, "IC");
  const int q = 1;
  const double qv = 1;
  ASSERT_EQ(ZLVaddqconstr(handle, lp, 0, 1, 4.0, 'L', nullptr, nullptr, &q, &q, &qv, "q"), 0);
  struct Case {
    int start, sub, cross, fp;
    int status;
    const char *text;
  } cases[] = {
      {1, 2, 0, 0, 1031, "MIQCP root and subproblem settings must be automatic."},
      {0, 0, 1, 0, 1031, "Crossover not available for QCP solvers."},
      {4, 0, 0, 0, 1031, "MIQCP root and subproblem settings must be automatic."},
      {0, 0, 0, 1, 0, "Warning: Feasibility pump heuristic not available for MIQCP. Proceeding without."},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    errors.clear();
    warnings.clear();
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_STARTALG, c.start), 0);
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_SUBALG, c.sub), 0);
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_BARCROSSALG, c.cross), 0);
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_FPHEUR, c.fp), 0);
    EXPECT_EQ(mipopt(), c.status);
    EXPECT_NE((c.status != 0 ? errors : warnings).find(c.text), std::string::npos) << errors << warnings;
  }
}

// An incumbent whose integer column lies off an integer by more than the
// caller's tolerance makes an optimal status "optimal with unscaled
// infeasibilities": here a start taken without checks, x0 = 3 + 5e-4 under
// x0 + x1 <= 3 + 1e-3 (its objective beats every point of the search).
TEST_F(MipOptTest, UnscaledIntegralityViolationMarksTheOptimum) {
  load(2, "IC", {0, 0}, {10, 0}, {1, 0});
  ZLVchgobjsen(handle, lp, -1);
  const int row = 0;
  const double rhs = 3 + 1e-3;
  ASSERT_EQ(ZLVchgrhs(handle, lp, 1, &row, &rhs), 0);
  const double v[] = {3 + 5e-4, 0};
  const int ind[] = {0, 1}, effort = 5;
  const ZLVNNZ beg = 0;
  ASSERT_EQ(ZLVaddmipstarts(handle, lp, 1, 2, &beg, ind, v, &effort, nullptr), 0);
  EXPECT_EQ(mipopt(), 0);
  double x[2] = {};
  ASSERT_EQ(ZLVgetx(handle, lp, x, 0, 1), 0);
  EXPECT_EQ(ZLVgetstat(handle, lp), 115);
  EXPECT_NE(warnings.find("Warning: integer solution contains unscaled infeasibilities."), std::string::npos);
}

// A stop goes on only when its polishing trigger comes before the limit
// that stopped it; the problem then keeps the stop as its status. The
// polishing times are installed for the decision only.
TEST_F(MipOptTest, StopOrPolishByTrigger) {
  struct Case {
    int status, param;
    double polish_time, polish_dettime, limit;
    int expect;
  } cases[] = {
      {107, ZLV_PARAM_TILIM, 10, 1e75, 100, 0},
      {107, ZLV_PARAM_TILIM, 100, 1e75, 100, 107},
      {108, ZLV_PARAM_TILIM, 10, 1e75, 100, 0},
      {131, ZLV_PARAM_DETTILIM, 1e75, 5, 50, 0},
      {132, ZLV_PARAM_DETTILIM, 1e75, 50, 50, 132},
      {102, ZLV_PARAM_TILIM, 1e75, 1e75, 1e75, 102},  // no polishing gap above the gaps
      {119, ZLV_PARAM_TILIM, 10, 10, 100, 119},
  };
  for (const Case &c : cases) {
    ASSERT_EQ(zlvparams_set_dbl(env, c.param, c.limit), 0);
    lp->solstat = 0;
    EXPECT_EQ(mipopt_stop_or_polish(env, lp, c.status, c.polish_time, c.polish_dettime), c.expect) << c.status;
    EXPECT_EQ(lp->solstat, c.expect == 0 ? c.status : 0) << c.status;
    EXPECT_GE(zlvparams_dbl_or(env, ZLV_PARAM_POLISHAFTERTIME, 0), 1e75) << c.status;
    EXPECT_GE(zlvparams_dbl_or(env, ZLV_PARAM_POLISHAFTERDETTIME, 0), 1e75) << c.status;
  }
  ASSERT_EQ(zlvparams_set_dbl(env, ZLV_PARAM_TILIM, 1e75), 0);
  ASSERT_EQ(zlvparams_set_dbl(env, ZLV_PARAM_DETTILIM, 1e75), 0);
  // Solution and node limits against their own triggers.
  ASSERT_EQ(zlvparams_set_long(env, ZLV_PARAM_INTSOLLIM, 5), 0);
  ASSERT_EQ(zlvparams_set_long(env, ZLV_PARAM_POLISHAFTERINTSOL, 2), 0);
  EXPECT_EQ(mipopt_stop_or_polish(env, lp, 104, 1e75, 1e75), 0);
  ASSERT_EQ(zlvparams_set_long(env, ZLV_PARAM_POLISHAFTERINTSOL, 5), 0);
  EXPECT_EQ(mipopt_stop_or_polish(env, lp, 104, 1e75, 1e75), 104);
  ASSERT_EQ(zlvparams_set_long(env, ZLV_PARAM_NODELIM, 100), 0);
  ASSERT_EQ(zlvparams_set_long(env, ZLV_PARAM_POLISHAFTERNODE, 10), 0);
  EXPECT_EQ(mipopt_stop_or_polish(env, lp, 106, 1e75, 1e75), 0);
  EXPECT_EQ(lp->solstat, 106);
}

TEST_F(MipOptTest, QueryErrors) {
  // An LP: 3003. A MIP not optimised: 1217 (node int -1), best bound -1e75.
  load(2);
  double v = 0;
  int c = 0;
  EXPECT_EQ(ZLVgetbestobjval(handle, lp, &v), 3003);
  EXPECT_EQ(ZLVgetnumcuts(handle, lp, 0, &c), 3003);
  ASSERT_EQ(ZLVcopyctype(handle, lp, "IC"), 0);
  EXPECT_EQ(ZLVgetnodecnt(handle, lp), 0);
  EXPECT_EQ(ZLVgetnodeint(handle, lp), -1);
  EXPECT_EQ(ZLVSgetnodeint(handle, lp), -1);
  EXPECT_EQ(ZLVLgetnodeint(handle, lp), -1);
  EXPECT_EQ(ZLVLgetnodeleftcnt(handle, lp), 0);
  EXPECT_NE(errors.find("1217"), std::string::npos);
  EXPECT_EQ(ZLVgetmiprelgap(handle, lp, &v), 1217);
  EXPECT_EQ(ZLVgetnumcuts(handle, lp, 22, &c), 1217);
  ASSERT_EQ(ZLVgetbestobjval(handle, lp, &v), 0);
  EXPECT_EQ(v, -1e75);
  EXPECT_EQ(ZLVgetbestobjval(handle, lp, nullptr), 1004);
  // After a solve: the cut type range and a null count pointer.
  ASSERT_EQ(mipopt(), 0) << errors;
  EXPECT_EQ(ZLVgetnumcuts(handle, lp, 22, &c), 1003);
  EXPECT_EQ(ZLVgetnumcuts(handle, lp, 15, nullptr), 1004);
  ASSERT_EQ(ZLVgetnumcuts(handle, lp, 15, &c), 0);
  EXPECT_EQ(c, 0);
  double ticks = -1, second = -1;
  EXPECT_EQ(ZLVEgetrootticks(handle, lp, &ticks, &second), 0);
  EXPECT_GE(ticks, 0.0);
  int rows = -1, rsur = 0, nzsur = 0, nnz = -1;
  EXPECT_EQ(ZLVEgrabactivecuts(handle, lp, &rows, &nnz, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0, &rsur,
                               &nzsur),
            0);
  EXPECT_EQ(rows, 0);
  // Counts beyond 32 bits: 1810 and INT_MAX in the plain width only.
  lp->mipdata->search->stats.lp_iterations = int64_t(3000000000LL);
  errors.clear();
  EXPECT_EQ(ZLVgetmipitcnt(handle, lp), INT_MAX);
  EXPECT_NE(errors.find("1810"), std::string::npos);
  EXPECT_GE(ZLVSgetmipitcnt(handle, lp), int64_t(3000000000LL));
  EXPECT_GE(ZLVLgetmipitcnt(handle, lp), int64_t(3000000000LL));
}

}  // namespace

namespace {

TEST(RootCutLimits, ByLevelAndSize) {
  struct Case {
    int level;
    int64_t rows;
    int32_t count, row_limit;
  } cases[] = {{0, 200, 150, 150}, {0, 800, 300, 300}, {2, 200, 150, 150}, {1, 40, 150, 110}};
  for (const Case &c : cases) {
    const RootCutLimits l = mipbb_rootcutlimits(c.level, c.rows, 50, 1000, 100, 1000);
    EXPECT_EQ(l.count, c.count) << c.level << " " << c.rows;
    EXPECT_EQ(l.rows, c.row_limit) << c.level << " " << c.rows;
  }
  const RootCutLimits two = mipbb_rootcutlimits(2, 200, 50, 1000, 100, 1000);
  EXPECT_EQ(two.nonzeros, 1000 / 2 + 10000);
  EXPECT_EQ(two.density, 100 * 1000 / 100 + 50 / 5 + 100);
  EXPECT_DOUBLE_EQ(two.t1, 0.05 * 0.1);
  EXPECT_EQ(mipbb_rootcutlimits(0, 200, 50, 1000, 0, 1).nonzeros, 9223372036800000000LL);
}

}  // namespace

namespace {

// Without a presolved problem the driver makes one pass and the in-tree
// schedule is off. The automatic horizon's formula.
TEST_F(MipOptTest, OnePassWithoutRestarts) {
  EXPECT_EQ(mipopt_node_horizon(1, 100, 100), 515);
  EXPECT_EQ(mipopt_node_horizon(3, 40, 55), 950);
  // The represolve test of a pass: a first represolve, or one on a
  // working problem below half of the previous pass's columns.
  struct Case {
    bool allowed;
    int32_t mode;
    int done;
    int32_t cols, before;
    bool applies;
  } cases[] = {
      {true, -1, 0, 100, 0, true},   {true, 0, 0, 100, 0, false},  {false, 3, 0, 100, 0, false},
      {true, 3, 1, 49, 100, true},   {true, 3, 1, 50, 100, false}, {true, 3, 1, 2, 5, true},
      {true, 3, 1, 3, 5, false},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(mipopt_represolve_test_applies(c.allowed, c.mode, c.done, c.cols, c.before), c.applies)
        << c.mode << " " << c.done << " " << c.cols << "/" << c.before;
  }
  read("p0033");
  ASSERT_EQ(mipopt(), 0) << errors;
  EXPECT_EQ(ZLVgetstat(handle, lp), 101);
  ASSERT_NE(lp->mipdata, nullptr);
  ASSERT_NE(lp->mipdata->search, nullptr);
  EXPECT_EQ(lp->mipdata->search->info.node_horizon, -1);
  EXPECT_EQ(lp->mipdata->search->info.restart_reason, 0);
  EXPECT_EQ(results.find("Performing restart"), std::string::npos);
  EXPECT_EQ(results.find("Repeating presolve"), std::string::npos);
}

// The search's LPs run in the simplex search mode: hidden 1017 is 2, 3
// with hidden 2140 at -1, 0 under numerical emphasis; 1120, 1004 and 1041
// are cleared and 2038 is off without presolve. The LP callback reads the
// parameters inside every simplex solve; the caller's values come back
// (the fixture's mipopt compares every parameter).
struct LpModeSeen {
  std::map<int, int> mode;  // 1017 value -> LP callback calls
  std::set<std::vector<int64_t>> others;  // 1120, 1004, 1041, 2038
};

int record_lp_mode(ZLVCENVptr cenv, void *, int, void *handle) {
  auto *seen = static_cast<LpModeSeen *>(handle);
  auto *e = const_cast<ZLVENV *>(cenv);
  ++seen->mode[zlvparams_int_or(e, 1017, -9)];
  seen->others.insert({zlvparams_int_or(e, 1120, -9), zlvparams_long_or(e, 1004, -9), zlvparams_int_or(e, 1041, -9),
                       zlvparams_int_or(e, 2038, -9)});
  return 0;
}

TEST_F(MipOptTest, SearchLpsRunInTheSearchMode) {
  const struct {
    const char *name;
    int preind, emphasis, h2140, mode;
  } cases[] = {{"default", 0, 0, 0, 2}, {"presolve", 1, 0, 0, 2}, {"conflict -1", 0, 0, -1, 3}, {"emphasis", 0, 1, 0, 0}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    read("p0033");
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_THREADS, 1), 0);
    // Branching without cuts: many node LPs.
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_CUTPASS, -1), 0);
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_PREIND, c.preind), 0);
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_NUMERICALEMPHASIS, c.emphasis), 0);
    ASSERT_EQ(ZLVsetintparam(handle, 2140, c.h2140), 0);
    // Caller's values the search replaces.
    ASSERT_EQ(ZLVsetintparam(handle, 1017, 1), 0);
    ASSERT_EQ(ZLVsetlongparam(handle, 1004, 7), 0);
    ASSERT_EQ(ZLVsetintparam(handle, 1041, 1), 0);
    LpModeSeen seen;
    ASSERT_EQ(ZLVsetlpcallbackfunc(handle, record_lp_mode, &seen), 0);
    ASSERT_EQ(mipopt(), 0) << errors;
    ASSERT_EQ(ZLVsetlpcallbackfunc(handle, nullptr, nullptr), 0);
    EXPECT_EQ(ZLVgetstat(handle, lp), 101);
    EXPECT_GT(ZLVgetnodecnt(handle, lp), 1);
    EXPECT_GT(seen.mode[c.mode], 10);
    // Only local switches to 0 or 3 (root LP, strong branching, clones).
    EXPECT_EQ(seen.mode[1], 0);
    if (c.mode != 2) {
      EXPECT_EQ(seen.mode[2], 0);
    }
    const std::set<std::vector<int64_t>> others{{-1, 0, 0, c.preind}};
    EXPECT_EQ(seen.others, others);
    int h1017 = -1;
    ASSERT_EQ(ZLVgetintparam(handle, 1017, &h1017), 0);
    EXPECT_EQ(h1017, 1);
  }
}

// MIR cuts off switch the linked-row MIR family (hidden 2211) off for the
// run; covers off, or at the root only with hidden 2214 automatic, switch
// hidden 2214 off. The simplex solves of the run see the values; the
// caller's come back.
int record_cut_switches(ZLVCENVptr cenv, void *, int, void *handle) {
  auto *seen = static_cast<std::set<std::pair<int, int>> *>(handle);
  auto *e = const_cast<ZLVENV *>(cenv);
  seen->insert({zlvparams_int_or(e, 2211, -9), zlvparams_int_or(e, 2214, -9)});
  return 0;
}

TEST_F(MipOptTest, CutFamilySwitchesFollowMirAndCovers) {
  const struct {
    int mircuts, covers, h2214;
    std::pair<int, int> seen;  // 2211, 2214 during the run
  } cases[] = {{-1, 0, 0, {-1, 0}}, {0, -1, 2, {0, -1}}, {0, 1, 0, {0, -1}},
               {0, 1, 2, {0, 2}},   {1, 2, 0, {0, 0}}};
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.mircuts << " " << c.covers << " " << c.h2214);
    read("p0033");
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_THREADS, 1), 0);
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_MIRCUTS, c.mircuts), 0);
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_COVERS, c.covers), 0);
    ASSERT_EQ(ZLVsetintparam(handle, 2214, c.h2214), 0);
    std::set<std::pair<int, int>> seen;
    ASSERT_EQ(ZLVsetlpcallbackfunc(handle, record_cut_switches, &seen), 0);
    ASSERT_EQ(mipopt(), 0) << errors;
    ASSERT_EQ(ZLVsetlpcallbackfunc(handle, nullptr, nullptr), 0);
    EXPECT_EQ(ZLVgetstat(handle, lp), 101);
    EXPECT_EQ(seen, (std::set<std::pair<int, int>>{c.seen}));
  }
}

// A continued search takes back the cut levels its root recorded only for
// families the call leaves at their defaults: MIR cuts switched off in the
// second call keep the linked-row MIR family (hidden 2211) off, though the
// first call's root ran it at 0.
TEST_F(MipOptTest, ContinuedSearchKeepsTheFamilyTheEntrySwitchesOff) {
  struct Seen {
    ZLVENV *env;
    std::set<int> h2211;
  };
  const auto info = [](ZLVCENVptr, void *, int, void *handle) -> int {
    auto *s = static_cast<Seen *>(handle);
    s->h2211.insert(zlvparams_int_or(s->env, 2211, -9));
    return 0;
  };
  ZLVsetintparam(handle, ZLV_PARAM_THREADS, 1);
  read("p0201");
  for (const int mircuts : {0, -1}) {  // the second call continues the tree
    SCOPED_TRACE("MIR cuts " + std::to_string(mircuts));
    Seen seen{env, {}};
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_MIRCUTS, mircuts), 0);
    ASSERT_EQ(ZLVsetlongparam(handle, ZLV_PARAM_NODELIM, mircuts == 0 ? 10 : 20), 0);
    ASSERT_EQ(ZLVsetinfocallbackfunc(handle, info, &seen), 0);
    ASSERT_EQ(mipopt(), 0) << errors;
    ASSERT_EQ(ZLVsetinfocallbackfunc(handle, nullptr, nullptr), 0);
    EXPECT_EQ(seen.h2211, (std::set<int>{mircuts}));
  }
  EXPECT_EQ(zlvparams_int_or(env, 2211, -9), 0);
}

// An infeasible MIP of general integers, most of them free: rows with one
// unbounded column give that column a bound through node propagation. A
// fractional bound on an integer column would let the column sit nonbasic
// at a fractional value that the integrality test never examines, and the
// search ended 101 at such a point (1.3, 9.7, 74.5 for integers).
const char *kFreeIntegersLp =
    "Minimize\n"
    " obj:\n"
    "Subject To\n"
    " ANZ1: STM1  = 60\n"
    " ANZ2: 0.9 STM1 + ANM1 - STM2  = 0\n"
    " STD2: 150 STM2 - 100 ANM2 + UE2 >= 9000\n"
    " ANZ3: 0.9 STM2 + ANM2 - STM3  = 0\n"
    " STD3: 150 STM3 - 100 ANM3 + UE3 >= 8000\n"
    " ANZ4: 0.9 STM3 + ANM3 - STM4  = 0\n"
    " STD4: 150 STM4 - 100 ANM4 + UE4 >= 10000\n"
    " UEB4: - 20 STM4 + UE4 <= 0\n"
    " ANZ5: 0.9 STM4 + ANM4 - STM5  = 0\n"
    " ANZ6: 0.9 STM5 + ANM5 - STM6  = 0\n"
    " STD6: 150 STM6 - 100 ANM6 + UE6 >= 12000\n"
    " c19:  2700 STM1 + 1500 ANM1 + 30 UE1 + 2700 STM2 + 1500 ANM2 + 30 UE2\n"
    "       + 2700 STM3 + 1500 ANM3 + 30 UE3 + 2700 STM4 + 1500 ANM4 + 30 UE4\n"
    "       + 2700 STM5 + 1500 ANM5 + 30 UE5 + 2700 STM6 + 1500 ANM6 + 30 UE6\n"
    "       <= 1200298.5\n"
    "Bounds\n"
    " STM1 Free\n ANM1 Free\n STM2 Free\n ANM2 Free\n STM3 Free\n ANM3 Free\n STM4 Free\n"
    " ANM4 >= 0\n UE4 Free\n STM5 Free\n ANM5 Free\n -Inf <= STM6 <= 75\n ANM6 >= 0\n UE6 Free\n"
    "Generals\n"
    " ANM1 STM2 ANM2 STM3 ANM3 STM4 ANM4 STM5 ANM5 STM6 ANM6\n"
    "End\n";

TEST_F(MipOptTest, FreeIntegersGetIntegralNodeBounds) {
  char dir[] = "/tmp/zlv_freeint_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string file = std::string(dir) + "/m.lp";
  {
    FILE *f = std::fopen(file.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs(kFreeIntegersLp, f);
    std::fclose(f);
  }
  // Presolve off (the fixture's setting) and on, at thread counts where
  // the unrounded bounds ended 101.
  const struct {
    int preind, threads;
  } cases[] = {{0, 1}, {0, 4}, {1, 3}, {1, 4}};
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << "presolve " << c.preind << ", threads " << c.threads);
    ASSERT_EQ(ZLVreadcopyprob(handle, lp, file.c_str(), nullptr), 0) << errors;
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_PREIND, c.preind), 0);
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_THREADS, c.threads), 0);
    ASSERT_EQ(mipopt(), 0) << errors;
    // Infeasible, read as infeasible or unbounded after a presolve with
    // dual reductions.
    EXPECT_EQ(ZLVgetstat(handle, lp), 119);
  }
  std::remove(file.c_str());
  rmdir(dir);
}


// A verdict of presolve ends the search without a pending root: after an
// optimal end the best bound is the optimum (within the gap tolerances),
// not the bound of the columns, and no node is left open. The
// maximisation over 3 x1 + 3 x2 + 3 x3 <= 8 has optimum 6 where the
// column bounds give 9; with 10 as a lower right-hand side it is
// infeasible.
TEST_F(MipOptTest, PresolveVerdictLeavesNoRootPending) {
  struct Case {
    const char *name;
    int presolve;
    char sense;
    double cutup;
    long long nodelim;
    int status;
  } const cases[] = {
      {"presolved", 1, 'L', 1e75, -1, 101},
      {"presolved, one thread, cutoff and node limit", 1, 'L', 8, 1000, 101},
      {"searched", 0, 'L', 1e75, -1, 101},
      {"presolved infeasible", 1, 'G', 1e75, -1, 103},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.name);
    if (lp != nullptr) ZLVfreeprob(handle, &lp);
    int s = 0;
    lp = ZLVcreateprob(handle, &s, "mip");
    ASSERT_EQ(ZLVsetdefaults(handle), 0);
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_PREIND, k.presolve), 0);
    ASSERT_EQ(ZLVsetdblparam(handle, ZLV_PARAM_CUTUP, k.cutup), 0);
    if (k.nodelim >= 0) {
      ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_THREADS, 1), 0);
      ASSERT_EQ(ZLVsetlongparam(handle, ZLV_PARAM_NODELIM, k.nodelim), 0);
    }
    load(3, "BBB", {0, 0, 0}, {1, 1, 1}, {3, 3, 3});
    const int row = 0;
    const double rhs = k.sense == 'L' ? 8 : 10;
    ASSERT_EQ(ZLVchgrhs(handle, lp, 1, &row, &rhs), 0);
    ASSERT_EQ(ZLVchgsense(handle, lp, 1, &row, &k.sense), 0);
    for (int j = 0; j < 3; ++j) ASSERT_EQ(ZLVchgcoef(handle, lp, 0, j, 3.0), 0);
    ASSERT_EQ(ZLVchgobjsen(handle, lp, -1), 0);
    ASSERT_EQ(ZLVmipopt(handle, lp), 0) << errors;
    ASSERT_EQ(ZLVgetstat(handle, lp), k.status);
    EXPECT_EQ(ZLVgetnodeleftcnt(handle, lp), 0);
    if (k.status != 101) continue;
    double obj = 0, best = 0, gap = -1;
    ASSERT_EQ(ZLVgetobjval(handle, lp, &obj), 0);
    ASSERT_EQ(ZLVgetbestobjval(handle, lp, &best), 0);
    ASSERT_EQ(ZLVgetmiprelgap(handle, lp, &gap), 0);
    EXPECT_EQ(obj, 6);
    EXPECT_NEAR(best, obj, 1e-6 + 1e-4 * std::fabs(obj));
    EXPECT_LE(gap, 1e-4);
  }
}

}  // namespace

// The root's sense change and row tightening rewrite only a problem of the
// search's own: the user's rows (one redundant over the bounds) are as
// given after the solve, with presolve off (the search runs on the user's
// problem) and on.
TEST_F(MipOptTest, UserRowsAreNotRewrittenByTheRoot) {
  for (int preind : {0, 1}) {
    SCOPED_TRACE(preind);
    const double obj[] = {-1, -1}, rhs[] = {10, 1}, lb[] = {0, 0}, ub[] = {3, 3};
    const char sense[] = {'L', 'L'};
    const int beg[] = {0, 2}, cnt[] = {2, 2}, ind[] = {0, 1, 0, 1};
    const double val[] = {1, 1, 1, -1};
    ASSERT_EQ(ZLVcopylp(handle, lp, 2, 2, 1, obj, rhs, sense, beg, cnt, ind, val, lb, ub, nullptr), 0);
    ASSERT_EQ(ZLVcopyctype(handle, lp, "II"), 0);
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_PREIND, preind), 0);
    ASSERT_EQ(mipopt(), 0) << errors;
    EXPECT_EQ(ZLVgetstat(handle, lp), 101);
    double z = 0;
    ASSERT_EQ(ZLVgetobjval(handle, lp, &z), 0);
    EXPECT_NEAR(z, -6, 1e-9);
    EXPECT_EQ(ZLVgetnumnz(handle, lp), 4);
    double r[2];
    char s[2];
    ASSERT_EQ(ZLVgetrhs(handle, lp, r, 0, 1), 0);
    ASSERT_EQ(ZLVgetsense(handle, lp, s, 0, 1), 0);
    EXPECT_EQ(r[0], 10);
    EXPECT_EQ(r[1], 1);
    EXPECT_EQ(std::string(s, 2), "LL");
  }
}

namespace {

// The driver takes quadratic rows only as cones -x_h^2 + sum x_m^2 <= 0;
// any other row stops it before the search with 1031 and the message on
// the results channel.
class MipCanonTest : public MipTest {};

TEST_F(MipCanonTest, NonCanonicalQuadraticRowStopsTheDriver) {
  struct Row {
    const char *what;
    std::vector<int> lin;
    std::vector<int> qr, qc;
    std::vector<double> qv;
    double rhs;
    char sense;
    bool canonical;
  };
  const std::vector<Row> rows = {
      {"cone", {}, {0, 1, 2}, {0, 1, 2}, {-1, 1, 1}, 0.0, 'L', true},
      {"head last", {}, {1, 2, 0}, {1, 2, 0}, {1, 1, -1}, 0.0, 'L', true},
      {"linear term", {2}, {0, 1}, {0, 1}, {-1, 1}, 0.0, 'L', false},
      {"sense G", {}, {0, 1}, {0, 1}, {1, -1}, 0.0, 'G', false},
      {"rhs 1", {}, {0, 1}, {0, 1}, {-1, 1}, 1.0, 'L', false},
      {"off-diagonal", {}, {0, 1}, {0, 2}, {-1, 1}, 0.0, 'L', false},
      {"coefficient 2", {}, {0, 1}, {0, 1}, {-1, 2}, 0.0, 'L', false},
      {"two heads", {}, {0, 1, 2}, {0, 1, 2}, {-1, -1, 1}, 0.0, 'L', false},
      {"no head", {}, {1, 2}, {1, 2}, {1, 1}, 0.0, 'L', false},
  };
  for (const Row &r : rows) {
    int st = 0;
    ZLVfreeprob(handle, &lp);
    lp = ZLVcreateprob(handle, &st, "canon");
    ASSERT_EQ(st, 0);
    load(3, "ICC", {0, 0, 0}, {10, 10, 10});
    const std::vector<double> lv(r.lin.size(), 1.0);
    ASSERT_EQ(ZLVaddqconstr(handle, lp, int(r.lin.size()), int(r.qv.size()), r.rhs, r.sense,
                            r.lin.empty() ? nullptr : r.lin.data(), r.lin.empty() ? nullptr : lv.data(),
                            r.qr.data(), r.qc.data(), r.qv.data(), nullptr),
              0)
        << r.what << errors;
    results.clear();
    if (r.canonical) {
      EXPECT_EQ(mipopt_check_canonical(env, lp), 0) << r.what;
      EXPECT_EQ(results, "") << r.what;
      continue;
    }
    // The hand-made problem is its own working problem.
    ZLVLP *working = lp;
    TimerRecord solve{}, bc{};
    EXPECT_EQ(mipopt_optimize(env, lp, &working, &solve, &bc, 1e75, 1e75, 1e-5, 0), 1031) << r.what;
    EXPECT_EQ(results, "MIQCP constraint not in canonical form.\n") << r.what;
    EXPECT_EQ(working, lp) << r.what;
  }
}

}  // namespace

namespace {

// Quadratic rows in other forms than the cone reach their optimum with
// presolve on and off: the presolve state writes them as cones before the
// driver sees them.
TEST_F(MipCanonTest, BallsEllipsoidsAndRotatedConesReachTheirOptimum) {
  struct Case {
    const char *what;
    std::string ctype;
    std::vector<double> lb, ub, obj;
    std::vector<int> lin;
    std::vector<double> lv;
    std::vector<int> qr, qc;
    std::vector<double> qv;
    double rhs;
    double optimum;
  };
  // Objectives are minimised; the one linear row x1 + x2 + x3 <= 100 of
  // the fixture is slack.
  const std::vector<Case> cases = {
      // x^2 + y^2 <= 10, max 2x + y: (3, 1).
      {"ball", "IIC", {-5, -5, 0}, {5, 5, 0}, {-2, -1, 0}, {}, {}, {0, 1}, {0, 1}, {1, 1}, 10, -7},
      // 2x^2 + 3y^2 <= 30, max x + y: (3, 2).
      {"ellipsoid", "IIC", {-5, -5, 0}, {5, 5, 0}, {-1, -1, 0}, {}, {}, {0, 1}, {0, 1}, {2, 3}, 30, -5},
      // x^2 <= y z with x >= 2.5 integer, min y + z: x = 3, y = z = 3.
      {"rotated cone", "ICC", {2.5, 0, 0}, {10, 100, 100}, {0, 1, 1}, {}, {}, {0, 1}, {0, 2}, {1, -1}, 0, 6},
      // x^2 + y^2 - 4z <= 0 with x + y >= 3 through bounds of integers:
      // min z + 0.1 (x + y) with x in [1, 5], y in [2, 5]: (1, 2), z = 1.25.
      {"paraboloid", "IIC", {1, 2, 0}, {5, 5, 50}, {0.1, 0.1, 1}, {2}, {-4}, {0, 1}, {0, 1}, {1, 1}, 0, 1.55},
  };
  for (const Case &c : cases)
    for (int preind : {0, 1}) {
      const std::string what = std::string(c.what) + " preind " + std::to_string(preind);
      int st = 0;
      ZLVfreeprob(handle, &lp);
      lp = ZLVcreateprob(handle, &st, "canon");
      ASSERT_EQ(st, 0);
      load(3, c.ctype, c.lb, c.ub, c.obj);
      ASSERT_EQ(ZLVaddqconstr(handle, lp, int(c.lin.size()), int(c.qv.size()), c.rhs, 'L',
                              c.lin.empty() ? nullptr : c.lin.data(), c.lv.empty() ? nullptr : c.lv.data(),
                              c.qr.data(), c.qc.data(), c.qv.data(), nullptr),
                0)
          << what << errors;
      ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_PREIND, preind), 0);
      results.clear();
      ASSERT_EQ(ZLVmipopt(handle, lp), 0) << what << errors;
      EXPECT_EQ(results.find("canonical"), std::string::npos) << what;
      const int stat = ZLVgetstat(handle, lp);
      ASSERT_TRUE(stat == 101 || stat == 102) << what << " stat " << stat;
      double v = 0;
      ASSERT_EQ(ZLVgetobjval(handle, lp, &v), 0);
      EXPECT_NEAR(v, c.optimum, 1e-4) << what;
    }
}

}  // namespace

namespace {

// The ball x1^2 + x2^2 <= 10 over the fixture's columns with the given
// types and bounds; min -2 x1 - x2.
// An MIQCP whose empty integer column of negative cost has no upper bound:
// with presolve off its state is still built, and its column checks find
// the problem infeasible or unbounded, as with presolve on. Before, the
// verdict was narrowed to infeasible with presolve off (103).
TEST_F(MipCanonTest, EmptyUnboundedColumnGivesTheSameVerdictWithPresolveOff) {
  for (int preind : {1, 0}) {
    SCOPED_TRACE(preind);
    int st = 0;
    ZLVfreeprob(handle, &lp);
    lp = ZLVcreateprob(handle, &st, "ray");
    ASSERT_EQ(st, 0);
    load(2, "CI", {-10, 0}, {10, 1e20}, {1, -1});
    ASSERT_EQ(ZLVchgcoef(handle, lp, 0, 1, 0.0), 0);
    const int q[] = {0};
    const double qv[] = {1};
    ASSERT_EQ(ZLVaddqconstr(handle, lp, 0, 1, 4.0, 'L', nullptr, nullptr, q, q, qv, nullptr), 0) << errors;
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_PREIND, preind), 0);
    ASSERT_EQ(ZLVmipopt(handle, lp), 0) << errors;
    EXPECT_EQ(ZLVgetstat(handle, lp), 119);
  }
}

// With presolve off the column checks fix every column of a MILP whose
// row holds no coefficient, and the presolved problem keeps that row with
// no column: the row decides between optimal and infeasible. Before, the
// search on that problem ended with 1004.
TEST_F(MipCanonTest, EmptyRowLeftWithoutColumnsDecidesWithPresolveOff) {
  struct Case {
    char sense;
    double rhs;
    int stat;
  };
  const Case cases[] = {{'L', 100, 101}, {'G', -2, 101}, {'E', 0, 101}, {'G', 2, 103}, {'E', -1, 103}};
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(1, c.sense) + " " + std::to_string(c.rhs));
    int st = 0;
    ZLVfreeprob(handle, &lp);
    lp = ZLVcreateprob(handle, &st, "empty");
    ASSERT_EQ(st, 0);
    load(2, "II", {0, 0}, {2, 4}, {1, -1});
    ASSERT_EQ(ZLVchgcoef(handle, lp, 0, 0, 0.0), 0);
    ASSERT_EQ(ZLVchgcoef(handle, lp, 0, 1, 0.0), 0);
    const int row = 0;
    ASSERT_EQ(ZLVchgsense(handle, lp, 1, &row, &c.sense), 0);
    ASSERT_EQ(ZLVchgrhs(handle, lp, 1, &row, &c.rhs), 0);
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_PREIND, 0), 0);
    ASSERT_EQ(ZLVmipopt(handle, lp), 0) << errors;
    ASSERT_EQ(ZLVgetstat(handle, lp), c.stat);
    if (c.stat == 101) {
      double z = 0;
      ASSERT_EQ(ZLVgetobjval(handle, lp, &z), 0);
      EXPECT_EQ(z, -4);
    }
  }
}

// A continuous problem with a generic callback is searched on a presolve
// state built without reductions, with presolve off too: the callback sees
// that state. Before, with presolve off, the search ran on the problem.
struct PresolveSeen {
  ZLVLP *lp = nullptr;
  std::atomic<int> calls{0}, with_state{0};  // workers call at once
};
int see_presolve(ZLVCALLBACKCONTEXTptr, ZLVLONG, void *h) {
  auto *s = static_cast<PresolveSeen *>(h);
  ++s->calls;
  s->with_state += s->lp->presolve != nullptr && s->lp->presolve->presolved != nullptr;
  return 0;
}

TEST_F(MipCanonTest, ContinuousProblemWithAGenericCallbackIsPresolvedWithPresolveOff) {
  // min -x1 - 2 x2 with x1 + x2 <= 100 over [0, 10]: optimum -30.
  load(2, "CC", {0, 0}, {10, 10}, {-1, -2});
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_PREIND, 0), 0);
  PresolveSeen seen;
  seen.lp = lp;
  ASSERT_EQ(ZLVcallbacksetfunc(handle, lp, ZLVCB_CTX_CANDIDATE, see_presolve, &seen), 0);
  ASSERT_EQ(ZLVmipopt(handle, lp), 0) << errors;
  EXPECT_EQ(ZLVgetstat(handle, lp), 101);
  double z = 0;
  ASSERT_EQ(ZLVgetobjval(handle, lp, &z), 0);
  EXPECT_NEAR(z, -30, 1e-9);
  ASSERT_GT(seen.calls.load(), 0);
  EXPECT_EQ(seen.with_state.load(), seen.calls.load());
}

class MipGivenStateTest : public MipTest {
 protected:
  void load_ball(const std::string &ctype, std::vector<double> lb, std::vector<double> ub) {
    load(3, ctype, lb, ub, {-2, -1, 0});
    const int qr[] = {0, 1};
    const double qv[] = {1, 1};
    ASSERT_EQ(ZLVaddqconstr(handle, lp, 0, 2, 10.0, 'L', nullptr, nullptr, qr, qr, qv, nullptr), 0) << errors;
  }
};

// A presolve state made by the presolve operation before the run, for a
// problem whose quadratic row is not a cone: one presolve solved entirely
// ends through its records, one of another kind gives way to a fresh
// presolve; either way the optimum, never the cone refusal.
TEST_F(MipGivenStateTest, PresolveStateGivenBeforeTheRunIsFinishedOrRedone) {
  struct Case {
    const char *what;
    std::string ctype;
    std::vector<double> lb, ub;
    bool other_state;  // a state not of the mixed-integer presolve
    double optimum;
  };
  const std::vector<Case> cases = {
      // Every column fixed: presolve leaves no presolved problem.
      {"solved by presolve", "IIC", {3, 1, 0}, {3, 1, 0}, false, -7},
      // A state of another presolve knows neither types nor cones.
      {"other state", "IIC", {-5, -5, 0}, {5, 5, 0}, true, -7},
  };
  for (const Case &c : cases)
    for (int preind : {0, 1}) {
      const std::string what = std::string(c.what) + " preind " + std::to_string(preind);
      int st = 0;
      ZLVfreeprob(handle, &lp);
      lp = ZLVcreateprob(handle, &st, "given");
      ASSERT_EQ(st, 0);
      load_ball(c.ctype, c.lb, c.ub);
      ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_PREIND, 1), 0);
      ASSERT_EQ(ZLVpresolve(handle, lp, 0), 0) << what << errors;
      ASSERT_NE(lp->presolve, nullptr) << what;
      if (c.other_state) {
        // The state is marked as another presolve's.
        lp->presolve->is_mip = 0;
      } else {
        int prestat = 0;
        ASSERT_EQ(ZLVgetprestat(handle, lp, &prestat, nullptr, nullptr, nullptr, nullptr), 0) << what;
        EXPECT_EQ(prestat, 2) << what;
      }
      ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_PREIND, preind), 0);
      results.clear();
      ASSERT_EQ(ZLVmipopt(handle, lp), 0) << what << errors;
      EXPECT_EQ(results.find("canonical"), std::string::npos) << what;
      EXPECT_EQ(ZLVgetstat(handle, lp), 101) << what;
      double v = 0;
      ASSERT_EQ(ZLVgetobjval(handle, lp, &v), 0) << what;
      EXPECT_NEAR(v, c.optimum, 1e-6) << what;
      std::vector<double> x(3, 0.0);
      ASSERT_EQ(ZLVgetx(handle, lp, x.data(), 0, 2), 0) << what;
      EXPECT_NEAR(x[0], 3, 1e-6) << what;
      EXPECT_NEAR(x[1], 1, 1e-6) << what;
    }
}

}  // namespace

namespace {

// The decomposition takes no quadratic rows. Through the public entries an
// annotated MIQCP is refused when a decomposition is asked for and solved
// whole otherwise; a run that finds a partition record on it refuses it
// with the same code rather than reaching the search with its raw rows.
TEST_F(MipGivenStateTest, BendersMiqcpIsRefusedOrSolvedWhole) {
  auto build = [&](int preind) {
    int st = 0;
    ZLVfreeprob(handle, &lp);
    lp = ZLVcreateprob(handle, &st, "benders");
    ASSERT_EQ(st, 0);
    load_ball("IIC", {-5, -5, 0}, {5, 5, 0});
    ASSERT_EQ(ZLVnewlongannotation(handle, lp, "zlvBendersPartition", 0), 0) << errors;
    const int cols[] = {0, 1, 2};
    const ZLVLONG labels[] = {0, 0, 1};
    ASSERT_EQ(ZLVsetlongannotations(handle, lp, 0, 1, 3, cols, labels), 0) << errors;
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_PREIND, preind), 0);
    results.clear();
  };
  struct Case {
    const char *what;
    int strategy;
    bool benders_entry;
    int expected;  // 0: solved to the optimum
  };
  const std::vector<Case> cases = {
      {"mipopt, strategy 0", 0, false, 0},
      {"mipopt, strategy 1", 1, false, 2004},
      {"mipopt, strategy 3", 3, false, 2004},
      {"bendersopt", 0, true, 2004},
  };
  for (const Case &c : cases)
    for (int preind : {0, 1}) {
      const std::string what = std::string(c.what) + " preind " + std::to_string(preind);
      build(preind);
      ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_BENDERSSTRATEGY, c.strategy), 0);
      const int r = c.benders_entry ? ZLVbendersopt(handle, lp) : ZLVmipopt(handle, lp);
      ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_BENDERSSTRATEGY, 0), 0);
      EXPECT_EQ(r, c.expected) << what << errors;
      EXPECT_EQ(results.find("canonical"), std::string::npos) << what;
      if (c.expected != 0) continue;
      EXPECT_EQ(ZLVgetstat(handle, lp), 101) << what;
      double v = 0;
      ASSERT_EQ(ZLVgetobjval(handle, lp, &v), 0) << what;
      EXPECT_NEAR(v, -7, 1e-6) << what;
    }
  for (int preind : {0, 1}) {
    build(preind);
    ASSERT_EQ(zlvbenders_new_partition(env, &lp->benders), 0);
    ASSERT_NE(lp->benders, nullptr);
    EXPECT_EQ(mipopt_run(env, lp, nullptr, nullptr), 2004) << "preind " << preind;
    EXPECT_EQ(results.find("canonical"), std::string::npos) << "preind " << preind;
  }
}

}  // namespace
