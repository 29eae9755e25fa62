// Calls made from a MIP callback on the problem being optimised: those that
// would change, free or re-optimise it are refused with 1804 and leave the
// problem and the running search intact; queries keep working. Each case
// runs from a generic and from a legacy MIP callback. The node LP a legacy
// callback is handed is guarded the same way, at one and at several
// threads.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/support.h"
#include "zelvo.h"

namespace {

// Each test opens its own environment, loads p0033, registers a callback with a probe as its
// handle and runs ZLVmipopt. During that run the callback makes one chosen kind of call and notes
// its return code in the probe, which the test body reads once ZLVmipopt is back. The first half
// goes through act_on and record, on the user's own problem with one thread. The second goes
// through act_on_node and node_record, on the node LP with one or four threads, so its probe
// carries a lock. The callbacks return 0 even after a wrong code, so mismatches surface as failed
// expectations in the test body.
enum class Act { Chgobj, Chgbds, Addrows, Delrows, Delcols, Addsos, Mipopt, Lpopt, Freeprob, Close, Query };

struct Case {
  const char *name;
  Act act;
  int expect;  // code every call must return
};

// Handle shared by the test body and its callback. It has no lock, as the test sets the thread
// count to 1. It lives on the test's stack, so the callback must not run after the test body ends.
struct Probe {
  ZLVENVptr env = nullptr;
  ZLVLPptr lp = nullptr;
  Act act = Act::Query;
  int calls = 0;
  int wrong = 0;   // calls whose code differed from the expectation
  int last = -1;   // code of the last call
  int expect = 0;
  int ncols = 0;
};

int act_on(Probe *p) {
  ZLVENVptr env = p->env;
  ZLVLPptr lp = p->lp;
  int j = 0;
  double v = 7.0;
  char lu = 'U';
  switch (p->act) {
    case Act::Chgobj: return ZLVchgobj(env, lp, 1, &j, &v);
    case Act::Chgbds: return ZLVchgbds(env, lp, 1, &j, &lu, &v);
    // The row would be x0 <= 1, with no new columns. If it were accepted, the row count compared
    // after the run would be one higher.
    case Act::Addrows: {
      double rhs = 1.0, val = 1.0;
      char sense = 'L';
      ZLVNNZ beg = 0;
      return ZLVaddrows(env, lp, 0, 1, 1, &rhs, &sense, &beg, &j, &val, nullptr, nullptr);
    }
    case Act::Delrows: return ZLVdelrows(env, lp, 0, 0);
    case Act::Delcols: return ZLVdelcols(env, lp, 0, 0);
    // A type-1 set over columns 0 and 1. The test body expects zero sets after the run, so an
    // accepted call shows up there too.
    case Act::Addsos: {
      ZLVNNZ beg = 0;
      int idx[2] = {0, 1};
      double w[2] = {1, 2};
      return ZLVaddsos(env, lp, 1, 2, "1", &beg, idx, w, nullptr);
    }
    case Act::Mipopt: return ZLVmipopt(env, lp);
    case Act::Lpopt: return ZLVlpopt(env, lp);
    // ZLVfreeprob takes the address of the handle. Passing a local copy keeps the probe's handle
    // usable for the next calls, whatever is written to the copy.
    case Act::Freeprob: {
      ZLVLPptr copy = lp;
      return ZLVfreeprob(env, &copy);
    }
    // A local copy again, since the test body still needs its environment after the run.
    case Act::Close: {
      ZLVENVptr copy = env;
      return ZLVcloseZELVO(&copy);
    }
    // Yields the call's own error code if there is one, otherwise -1 when the column count differs
    // from the one read before the run. Either differs from the expected 0 and counts as wrong.
    case Act::Query: {
      int n = ZLVgetnumcols(env, lp);
      double obj = 0;
      int s = ZLVgetobj(env, lp, &obj, 0, 0);
      return s != 0 ? s : (n == p->ncols ? 0 : -1);
    }
  }
  return -1;
}

// The first three callbacks act and later ones return at once. The count goes up before the call,
// so if a nested optimisation did start and called back here, the limit would still end the
// recursion.
void record(Probe *p) {
  if (p->calls >= 3) return;
  ++p->calls;
  p->last = act_on(p);
  if (p->last != p->expect) ++p->wrong;
}

// Ignores the callback context and acts through the outer handles kept in the probe.
int generic_cb(ZLVCALLBACKCONTEXTptr, ZLVLONG, void *h) {
  record(static_cast<Probe *>(h));
  return 0;
}

int legacy_cb(ZLVCENVptr, void *, int, void *h) {
  record(static_cast<Probe *>(h));
  return 0;
}

const Case kCases[] = {
    {"chgobj", Act::Chgobj, 1804},   {"chgbds", Act::Chgbds, 1804},
    {"addrows", Act::Addrows, 1804}, {"delrows", Act::Delrows, 1804},
    {"delcols", Act::Delcols, 1804}, {"addsos", Act::Addsos, 1804},
    {"mipopt", Act::Mipopt, 1804},   {"lpopt", Act::Lpopt, 1804},
    {"freeprob", Act::Freeprob, 1804}, {"close", Act::Close, 1804},
    {"query", Act::Query, 0},
};

// The parameter is a case plus a flag for the legacy callback: 11 cases times 2 give 22 tests.
class RunningProblemTest : public ::testing::TestWithParam<std::tuple<Case, bool>> {};

TEST_P(RunningProblemTest, CallFromCallbackLeavesSearchIntact) {
  const Case c = std::get<0>(GetParam());
  const bool legacy = std::get<1>(GetParam());
  int st = 0;
  ZLVENVptr env = ZLVopenZELVO(&st);
  ASSERT_EQ(st, 0);
  ZLVsetintparam(env, ZLV_PARAM_SCRIND, 0);
  ZLVsetintparam(env, ZLV_PARAM_THREADS, 1);
  ZLVLPptr lp = ZLVcreateprob(env, &st, "p");
  ASSERT_EQ(ZLVreadcopyprob(env, lp, zelvo_test::data_path("miplib3/p0033.mps.gz").c_str(), nullptr), 0);
  Probe p;
  p.env = env;
  p.lp = lp;
  p.act = c.act;
  p.expect = c.expect;
  // Read before the run, because the Query case compares against it from inside the callback.
  p.ncols = ZLVgetnumcols(env, lp);
  const int nrows = ZLVgetnumrows(env, lp);
  double obj0 = 0;
  ASSERT_EQ(ZLVgetobj(env, lp, &obj0, 0, 0), 0);
  // ASSERT_EQ contains an if/else of its own. GoogleTest wraps it so that the else below still
  // pairs with this if.
  if (legacy)
    ASSERT_EQ(ZLVsetmipcallbackfunc(env, legacy_cb, &p), 0);
  else
    ASSERT_EQ(ZLVcallbacksetfunc(env, lp, 2 | 8 | 16 | 32 | 64 | 128, generic_cb, &p), 0);

  ASSERT_EQ(ZLVmipopt(env, lp), 0);
  // Without this check a callback that was not reached would pass, since wrong would still be 0.
  EXPECT_GT(p.calls, 0);
  EXPECT_EQ(p.wrong, 0) << "last code " << p.last;
  EXPECT_EQ(ZLVgetstat(env, lp), 101);
  double z = 0;
  ASSERT_EQ(ZLVgetobjval(env, lp, &z), 0);
  EXPECT_NEAR(z, zelvo_test::known_optimum("miplib3", "p0033"), 1e-6);
  EXPECT_EQ(ZLVgetnumcols(env, lp), p.ncols);
  EXPECT_EQ(ZLVgetnumrows(env, lp), nrows);
  EXPECT_EQ(ZLVgetnumsos(env, lp), 0);
  double obj1 = 0;
  // The coefficient is read back rather than computed, so the comparison below can be exact.
  ASSERT_EQ(ZLVgetobj(env, lp, &obj1, 0, 0), 0);
  EXPECT_EQ(obj1, obj0);

  // Once the optimisation has returned the same change is accepted.
  if (legacy) ZLVsetmipcallbackfunc(env, nullptr, nullptr);
  int j = 0;
  double v = obj0 + 1;
  EXPECT_EQ(ZLVchgobj(env, lp, 1, &j, &v), 0);
  // These two calls also show that the handles still work after the freeprob and close cases tried
  // to release them.
  EXPECT_EQ(ZLVfreeprob(env, &lp), 0);
  EXPECT_EQ(ZLVcloseZELVO(&env), 0);
}

// GoogleTest needs unique names made of letters, digits and underscores, for example
// chgobj_legacy.
std::string case_name(const ::testing::TestParamInfo<std::tuple<Case, bool>> &info) {
  return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) ? "_legacy" : "_generic");
}

INSTANTIATE_TEST_SUITE_P(Calls, RunningProblemTest,
                         ::testing::Combine(::testing::ValuesIn(kCases), ::testing::Bool()), case_name);

// ---- The node LP handed to legacy callbacks ---------------------------------

enum class NodeAct { Freeprob, Chgbds, Addrows, Delcols, Query };
enum class Via { Info, Branch, Incumbent, NodeSelect };

struct NodeCase {
  const char *name;
  NodeAct act;
  int expect;
};

// The lock guards the counters and the map. act and expect are set before the run starts and are
// only read during it.
struct NodeProbe {
  std::mutex lock;
  NodeAct act = NodeAct::Query;
  int expect = 0;
  int calls = 0;
  int wrong = 0;
  int last = -1;
  // The node LP each thread's last branch callback saw, kept for that
  // thread's node-selection callback: a node LP belongs to the worker of
  // its thread, which may be solving it while other threads call back.
  std::map<std::thread::id, ZLVLPptr> saved;
};

// Callbacks receive a const environment while the calls tried here take a non-const one, hence the
// cast. With solved set, the query also reads the point and the basis.
int act_on_node(ZLVCENVptr cenv, ZLVLPptr node, NodeAct act, bool solved) {
  ZLVENVptr env = const_cast<ZLVENVptr>(cenv);
  int j = 0;
  double v = 0.0;
  char lu = 'U';
  switch (act) {
    case NodeAct::Freeprob: {
      ZLVLPptr copy = node;
      const int s = ZLVfreeprob(env, &copy);
      // A refusal must also leave the handle alone: 1804 with the pointer unchanged passes
      // through, 1804 with a changed pointer becomes -1. A 0 passes through as well and counts as
      // wrong, because 1804 is expected.
      return s == 0 || copy == node ? s : -1;
    }
    case NodeAct::Chgbds: return ZLVchgbds(env, node, 1, &j, &lu, &v);
    // The row would be x0 <= 0. If it were accepted, it would cut off points with x0 at 1 and
    // could move the optimum checked after the run.
    case NodeAct::Addrows: {
      double rhs = 0.0, val = 1.0;
      char sense = 'L';
      ZLVNNZ beg = 0;
      return ZLVaddrows(env, node, 0, 1, 1, &rhs, &sense, &beg, &j, &val, nullptr, nullptr);
    }
    case NodeAct::Delcols: return ZLVdelcols(env, node, 0, 0);
    case NodeAct::Query: {
      const int n = ZLVgetnumcols(env, node);
      // An empty node LP is reported as wrong here, before n - 1 serves as the end of a range.
      if (n <= 0) return -1;
      const size_t cols = static_cast<size_t>(n);
      std::vector<double> lb(cols), ub(cols), x(cols);
      int s = ZLVgetlb(env, node, lb.data(), 0, n - 1);
      if (s == 0) s = ZLVgetub(env, node, ub.data(), 0, n - 1);
      for (int q = 0; s == 0 && q < n; ++q)
        if (lb[size_t(q)] > ub[size_t(q)]) s = -1;
      if (s == 0 && solved) {
        // The node LP of a branching decision is solved: its point and
        // basis are readable.
        std::vector<int> cstat(cols), rstat(static_cast<size_t>(ZLVgetnumrows(env, node)));
        s = ZLVgetx(env, node, x.data(), 0, n - 1);
        if (s == 0) s = ZLVgetbase(env, node, cstat.data(), rstat.data());
      }
      return s;
    }
  }
  return -1;
}

// The lock is held during the call itself, so the tried calls run one at a time and the limit of
// three covers all threads together. The mutex is not recursive, so a caller must not hold it
// already. A null node is not counted.
void node_record(NodeProbe *p, ZLVCENVptr env, ZLVLPptr node, bool solved) {
  std::lock_guard<std::mutex> g(p->lock);
  if (node == nullptr || p->calls >= 3) return;
  ++p->calls;
  p->last = act_on_node(env, node, p->act, solved);
  if (p->last != p->expect) ++p->wrong;
}

// A failed lookup becomes null, which node_record skips.
ZLVLPptr node_lp_of(ZLVCENVptr env, void *cbdata, int where) {
  ZLVLPptr node = nullptr;
  return ZLVgetcallbacknodelp(env, cbdata, where, &node) == 0 ? node : nullptr;
}

int info_cb(ZLVCENVptr env, void *cbdata, int where, void *h) {
  node_record(static_cast<NodeProbe *>(h), env, node_lp_of(env, cbdata, where), false);
  return 0;
}

int branch_act_cb(ZLVCENVptr env, void *cbdata, int where, void *h, int, int, int, int, const int *, const int *,
                  const char *, const double *, const double *, int *action) {
  *action = 0;
  node_record(static_cast<NodeProbe *>(h), env, node_lp_of(env, cbdata, where), true);
  return 0;
}

// Makes no call on the node LP, just stores it. A failed lookup stores null over the thread's
// older pointer, so nodesel_cb does not pick up an outdated one.
int branch_save_cb(ZLVCENVptr env, void *cbdata, int where, void *h, int, int, int, int, const int *, const int *,
                   const char *, const double *, const double *, int *action) {
  *action = 0;
  auto *p = static_cast<NodeProbe *>(h);
  ZLVLPptr node = node_lp_of(env, cbdata, where);
  std::lock_guard<std::mutex> g(p->lock);
  p->saved[std::this_thread::get_id()] = node;
  return 0;
}

int incumbent_act_cb(ZLVCENVptr env, void *cbdata, int where, void *h, double, double *, int *, int *action) {
  *action = 0;
  node_record(static_cast<NodeProbe *>(h), env, node_lp_of(env, cbdata, where), false);
  return 0;
}

// The node-selection callback gets no node LP of its own: it acts on the
// one its thread kept from an earlier branching decision, which the search
// still uses.
int nodesel_cb(ZLVCENVptr env, void *, int, void *h, int *, int *action) {
  *action = 0;
  auto *p = static_cast<NodeProbe *>(h);
  ZLVLPptr node = nullptr;
  {
    // The block releases the lock before node_record takes the same mutex; holding it any longer
    // would deadlock.
    std::lock_guard<std::mutex> g(p->lock);
    const auto it = p->saved.find(std::this_thread::get_id());
    // A thread without a stored branching decision keeps null, and nothing is counted.
    if (it != p->saved.end()) node = it->second;
  }
  node_record(p, env, node, false);
  return 0;
}

const NodeCase kNodeCases[] = {
    {"freeprob", NodeAct::Freeprob, 1804}, {"chgbds", NodeAct::Chgbds, 1804},
    {"addrows", NodeAct::Addrows, 1804},   {"delcols", NodeAct::Delcols, 1804},
    {"query", NodeAct::Query, 0},
};

const char *via_name(Via v) {
  switch (v) {
    case Via::Info: return "info";
    case Via::Branch: return "branch";
    case Via::Incumbent: return "incumbent";
    case Via::NodeSelect: return "nodesel";
  }
  return "?";
}

using NodeParam = std::tuple<NodeCase, Via, int>;

// 5 cases, 4 callback kinds and 2 thread counts give 40 tests.
class RunningNodeLpTest : public ::testing::TestWithParam<NodeParam> {};

TEST_P(RunningNodeLpTest, CallOnNodeLpLeavesSearchIntact) {
  const NodeCase c = std::get<0>(GetParam());
  const Via via = std::get<1>(GetParam());
  const int threads = std::get<2>(GetParam());
  int st = 0;
  ZLVENVptr env = ZLVopenZELVO(&st);
  ASSERT_EQ(st, 0);
  ZLVsetintparam(env, ZLV_PARAM_SCRIND, 0);
  ZLVsetintparam(env, ZLV_PARAM_THREADS, threads);
  // Without cuts and heuristics the search branches, so every callback
  // kind is reached.
  ZLVsetlongparam(env, ZLV_PARAM_CUTPASS, -1);
  ZLVsetlongparam(env, ZLV_PARAM_HEURFREQ, -1);
  ZLVLPptr lp = ZLVcreateprob(env, &st, "p");
  ASSERT_EQ(ZLVreadcopyprob(env, lp, zelvo_test::data_path("miplib3/p0033.mps.gz").c_str(), nullptr), 0);
  const int ncols = ZLVgetnumcols(env, lp), nrows = ZLVgetnumrows(env, lp);
  NodeProbe p;
  p.act = c.act;
  p.expect = c.expect;
  switch (via) {
    case Via::Info: ASSERT_EQ(ZLVsetmipcallbackfunc(env, info_cb, &p), 0); break;
    case Via::Branch: ASSERT_EQ(ZLVsetbranchcallbackfunc(env, branch_act_cb, &p), 0); break;
    case Via::Incumbent: ASSERT_EQ(ZLVsetincumbentcallbackfunc(env, incumbent_act_cb, &p), 0); break;
    case Via::NodeSelect:
      // Both callbacks are needed: without branch_save_cb the map would stay empty, calls would
      // remain 0 and the test would fail.
      ASSERT_EQ(ZLVsetbranchcallbackfunc(env, branch_save_cb, &p), 0);
      ASSERT_EQ(ZLVsetnodecallbackfunc(env, nodesel_cb, &p), 0);
      break;
  }

  ASSERT_EQ(ZLVmipopt(env, lp), 0);
  EXPECT_GT(p.calls, 0);
  EXPECT_EQ(p.wrong, 0) << "last code " << p.last;
  EXPECT_EQ(ZLVgetstat(env, lp), 101);
  double z = 0;
  ASSERT_EQ(ZLVgetobjval(env, lp, &z), 0);
  EXPECT_NEAR(z, zelvo_test::known_optimum("miplib3", "p0033"), 1e-6);
  EXPECT_EQ(ZLVgetnumcols(env, lp), ncols);
  EXPECT_EQ(ZLVgetnumrows(env, lp), nrows);

  // A second run on the same problem still works and the problem is then
  // released normally.
  ZLVsetmipcallbackfunc(env, nullptr, nullptr);
  // Clears the callbacks whichever kind was registered, so the second run leaves the probe alone.
  ZLVsetbranchcallbackfunc(env, nullptr, nullptr);
  ZLVsetincumbentcallbackfunc(env, nullptr, nullptr);
  ZLVsetnodecallbackfunc(env, nullptr, nullptr);
  int j = 0;
  double v = 1.0;
  // The new coefficient may change the optimum, so for the second run just the return code is
  // checked.
  ASSERT_EQ(ZLVchgobj(env, lp, 1, &j, &v), 0);
  EXPECT_EQ(ZLVmipopt(env, lp), 0);
  EXPECT_EQ(ZLVfreeprob(env, &lp), 0);
  EXPECT_EQ(ZLVcloseZELVO(&env), 0);
}

// Gives names such as query_nodesel_t4.
std::string node_case_name(const ::testing::TestParamInfo<NodeParam> &info) {
  return std::string(std::get<0>(info.param).name) + "_" + via_name(std::get<1>(info.param)) + "_t" +
         std::to_string(std::get<2>(info.param));
}

INSTANTIATE_TEST_SUITE_P(NodeLp, RunningNodeLpTest,
                         ::testing::Combine(::testing::ValuesIn(kNodeCases),
                                            ::testing::Values(Via::Info, Via::Branch, Via::Incumbent,
                                                              Via::NodeSelect),
                                            ::testing::Values(1, 4)),
                         node_case_name);

}  // namespace
