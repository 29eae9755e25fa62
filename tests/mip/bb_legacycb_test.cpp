// The legacy MIP callbacks as the search invokes them: the context codes
// each one sees, aborts, the node callback choosing nodes, the solve
// callback solving node LPs itself, the incumbent callback rejecting
// candidates, the branch callback replacing the search's children, and a
// threaded search with callbacks.
#include <atomic>
#include <cmath>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "mip/miptest.h"
#include "support/support.h"
#include "zelvo/mip/mipbdchg.h"
#include "zelvo/mip/mipbrnch.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipnode.h"
#include "zelvo/mip/miprunctx.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/model/load.h"

namespace {

// Strongly correlated 0-1 knapsack (maximisation): the relaxation is
// fractional and the search needs a tree.
constexpr int kN = 14;
const double kWeight[kN] = {23, 31, 29, 44, 53, 38, 63, 85, 89, 82, 41, 57, 66, 72};
const double kValue[kN] = {33, 40, 39, 55, 62, 48, 74, 95, 100, 92, 50, 66, 77, 83};
constexpr double kCapacity = 390;

// Best value by enumeration, over the sets that skip column `without`
// (-1: all sets).
// The knapsack's optimum by enumeration, without column `without` (-1: all
// columns); `set`, when given, receives an optimal set as a 0/1 point.
double knapsack_optimum(int without, std::vector<double> *set = nullptr) {
  double best = -1;  // the empty set always fits
  for (long s = 0; s < (1L << kN); ++s) {
    if (without >= 0 && (s & (1L << without))) continue;
    double w = 0, v = 0;
    for (int j = 0; j < kN; ++j)
      if (s & (1L << j)) {
        w += kWeight[j];
        v += kValue[j];
      }
    if (w <= kCapacity && v > best) {
      best = v;
      if (set != nullptr) {
        set->assign(kN, 0.0);
        for (int j = 0; j < kN; ++j) (*set)[size_t(j)] = (s >> j) & 1 ? 1.0 : 0.0;
      }
    }
  }
  return best;
}

// What the callbacks saw, shared by every registration of a test.
struct Seen {
  std::mutex lock;
  std::map<std::string, std::set<int>> codes;  // callback kind -> context codes
  std::map<std::string, int> calls;
  int abort_in = 0;           // kind of callback that aborts ('s', 'n', 'i', 'm', 0 none)
  int reject_column = -1;     // incumbent callback: reject candidates using it
  int lazy_forbid = -1;       // lazy callback: candidates using it get the row x_j <= 0
  int lazy_counts_read = 0;   // lazy callback: infeasibility figures read with the point
  int lazy_counts_off = 0;    // and those that are not the point's own
  int node_pick = 0;          // node callback: 0 none, 1 last valid index, 2 one past the end
  int solve_itself = 0;       // solve callback solves the node LP and answers 2
  int branch_mode = 0;        // 1 repeat the proposal, 2 branch on the last fractional column
  int ended_cut_loop = 0;
  // User-cut calls in the cut loop of a node below the root: all of them,
  // and those whose integer-infeasibility count was not positive (the
  // loop runs on fractional node LPs only).
  int node_cut_calls = 0, node_cut_calls_without_count = 0;
  double objective_cut = 0;        // user-cut callback: bound of the objective row it adds
  int64_t own_iterations = 0;      // simplex iterations the solve callback ran
  std::vector<double> heuristic_x; // solution the heuristic callback supplies
  std::set<std::thread::id> threads;
  // Callbacks in progress: the callback mutex never lets two overlap.
  std::atomic<int> inflight{0};
  std::atomic<bool> overlap{false};
  // With track: (kind, processed-node count) of the branch and heuristic
  // callbacks in calling order.
  bool track = false;
  std::vector<std::pair<char, int64_t>> order;
  void at_node(ZLVCENVptr env, void *cbdata, int where, char kind) {
    if (!track) return;
    // The processed-node count is a 64-bit item.
    ZLVLONG n = -1;
    ZLVgetcallbackinfo(env, cbdata, where, 140, &n);
    std::lock_guard<std::mutex> g(lock);
    order.push_back({kind, int64_t(n)});
  }
  void note(const std::string &kind, int code) {
    if (++inflight > 1) overlap = true;
    std::this_thread::yield();
    std::lock_guard<std::mutex> g(lock);
    --inflight;
    threads.insert(std::this_thread::get_id());
    codes[kind].insert(code);
    ++calls[kind];
  }
};

Seen *seen_of(void *h) { return static_cast<Seen *>(h); }
MipRunContext *ctx_of(void *cbdata) { return static_cast<MipRunContext *>(cbdata); }

int mip_cb(ZLVCENVptr, void *, int where, void *h) {
  Seen *s = seen_of(h);
  s->note("mip", where);
  return s->abort_in == 'm' ? 1 : 0;
}

int solve_cb(ZLVCENVptr env, void *cbdata, int where, void *h, int *action) {
  Seen *s = seen_of(h);
  s->note("solve", where);
  *action = 0;
  if (s->abort_in == 's') {
    *action = 1;
  } else if (s->solve_itself) {
    ZLVLP *node = ctx_of(cbdata)->lp;
    if (ZLVdualopt(env, node) != 0) return 1;
    std::lock_guard<std::mutex> g(s->lock);
    s->own_iterations += ZLVgetitcnt(env, node);
    *action = 2;
  }
  return 0;
}

int node_cb(ZLVCENVptr, void *cbdata, int where, void *h, int *index, int *action) {
  Seen *s = seen_of(h);
  s->note("node", where);
  *action = 0;
  // The held node (at most one here) comes first, then the positions of
  // the store's list.
  MipRunContext *ctx = ctx_of(cbdata);
  const MipNodeList *list = ctx->state->nodestore->list;
  const int held = static_cast<MipData *>(ctx->problem_data)->worker->held_flag;
  int64_t last = -1;
  for (int64_t k = 0; k < list->high_water; ++k)
    if (list->slots[k].node != nullptr) last = k;
  if (s->abort_in == 'n') {
    *action = 1;
  } else if (s->node_pick == 1 && last >= 0) {
    *index = int(held + last);
    *action = 2;
  } else if (s->node_pick == 2) {
    *index = int(held + list->high_water);
    *action = 2;
  }
  return 0;
}

int incumbent_cb(ZLVCENVptr env, void *cbdata, int where, void *h, double, double *x, int *feasible, int *action) {
  Seen *s = seen_of(h);
  s->note("incumbent", where);
  *action = 0;
  if (s->abort_in == 'i') *action = 1;
  if (s->reject_column >= 0 && x[s->reject_column] > 0.5) *feasible = 0;
  if (s->objective_cut > 0 && s->calls["cut added"] > 0) {
    // The candidate comes from a node LP that holds the user cut as a row.
    ZLVLPptr node = nullptr;
    if (ZLVgetcallbacknodelp(env, cbdata, where, &node) != 0) return 1;
    if (ZLVgetnumrows(env, node) > 1) s->note("cut in LP", 0);
  }
  return 0;
}

int heuristic_cb(ZLVCENVptr env, void *cbdata, int where, void *h, double *objective, double *x, int *checkfeas,
                 int *action) {
  Seen *s = seen_of(h);
  s->note("heuristic", where);
  s->at_node(env, cbdata, where, 'h');
  // The callback data serves the queries: the node LP's objective is the
  // value handed over.
  double z = 0;
  if (ZLVgetcallbacknodeobjval(env, cbdata, where, &z) != 0 || std::fabs(z - *objective) > 1e-9) s->note("query", 0);
  *action = 0;
  // The node LP point handed over: an integral one the incumbent callback
  // rejects.
  if (s->reject_column >= 0) {
    bool integral = true;
    for (int j = 0; j < kN; ++j) integral = integral && std::fabs(x[j] - std::round(x[j])) <= 1e-6;
    if (integral) s->note(x[s->reject_column] > 0.5 ? "heuristic at a rejected point" : "heuristic at an accepted point", 0);
  }
  if (!s->heuristic_x.empty()) {
    double v = 0;
    for (int j = 0; j < kN; ++j) {
      x[j] = s->heuristic_x[size_t(j)];
      v += kValue[j] * x[j];
    }
    *objective = v;
    *checkfeas = 1;
    *action = 2;
  }
  return 0;
}

int lazy_cb(ZLVCENVptr env, void *cbdata, int where, void *h, int *action) {
  Seen *s = seen_of(h);
  s->note("lazy", where);
  *action = 0;
  // Where the candidate came from.
  int origin = 0;
  const int st = ZLVgetcallbacknodeinfo(env, cbdata, where, 0, 143, &origin);
  std::vector<double> x(kN);
  if (ZLVgetcallbacknodex(env, cbdata, where, x.data(), 0, kN - 1) != 0) return 1;
  // The integer infeasibility count and sum shown with a candidate are the
  // candidate's own.
  int ninf = -1;
  double suminf = -1;
  if (ZLVgetcallbacknodeinfo(env, cbdata, where, 0, 202, &ninf) == 0 &&
      ZLVgetcallbacknodeinfo(env, cbdata, where, 0, 201, &suminf) == 0) {
    int count = 0;
    double sum = 0;
    for (double v : x) {
      const double f = std::min(v - std::floor(v), std::ceil(v) - v);
      if (f > 1e-5) {
        ++count;
        sum += f;
      }
    }
    std::lock_guard<std::mutex> g(s->lock);
    ++s->lazy_counts_read;
    if (ninf != count || std::fabs(suminf - sum) > 1e-9) ++s->lazy_counts_off;
  }
  if (s->lazy_forbid >= 0) {
    const int j = s->lazy_forbid;
    const double one = 1;
    if (x[size_t(j)] > 0.5 && ZLVcutcallbackadd(env, cbdata, where, 1, 0.0, 'L', &j, &one, 0) != 0) return 1;
  }
  std::lock_guard<std::mutex> g(s->lock);
  s->codes["origin"].insert(st == 0 ? origin : -st);
  return 0;
}

int usercut_cb(ZLVCENVptr env, void *cbdata, int where, void *h, int *action) {
  Seen *s = seen_of(h);
  s->note("usercut", where);
  *action = 0;
  int depth = -1, ninf = -1;
  if (where == 106 && ZLVgetcallbacknodeinfo(env, cbdata, where, 0, 204, &depth) == 0 && depth > 0 &&
      ZLVgetcallbacknodeinfo(env, cbdata, where, 0, 202, &ninf) == 0) {
    std::lock_guard<std::mutex> g(s->lock);
    ++s->node_cut_calls;
    if (ninf <= 0) ++s->node_cut_calls_without_count;
  }
  if (s->ended_cut_loop) *action = 3;
  if (s->objective_cut > 0) {
    // The objective cut: no integer solution is worth more than the
    // optimum.
    std::lock_guard<std::mutex> g(s->lock);
    std::vector<int> ind(kN);
    for (int j = 0; j < kN; ++j) ind[size_t(j)] = j;
    if (s->calls["cut added"] == 0) {
      if (ZLVcutcallbackadd(env, cbdata, where, kN, s->objective_cut, 'L', ind.data(), kValue, 0) != 0) return 1;
      ++s->calls["cut added"];
    }
  }
  return 0;
}

int branch_cb(ZLVCENVptr env, void *cbdata, int where, void *h, int type, int, int nodes, int entries,
              const int *begins, const int *cols, const char *lu, const double *bd, const double *est, int *action) {
  Seen *s = seen_of(h);
  s->note("branch", where);
  s->at_node(env, cbdata, where, 'b');
  *action = 0;
  ZLVCNT seq = -1;
  if (s->branch_mode == 1 && type == '0' && nodes == 2) {
    // The proposal again, entry for entry.
    for (int k = 0; k < 2; ++k) {
      const int b0 = begins[k], b1 = k == 0 ? begins[1] : entries;
      if (ZLVbranchcallbackbranchbds(env, cbdata, where, b1 - b0, cols + b0, lu + b0, bd + b0, est[k], nullptr,
                                     &seq) != 0)
        return 1;
    }
    *action = 2;
  } else if (s->branch_mode == 2) {
    // Two children on the last fractional column of the node LP.
    ZLVLPptr node = nullptr;
    if (ZLVgetcallbacknodelp(env, cbdata, where, &node) != 0) return 1;
    const int n = ZLVgetnumcols(env, node);
    std::vector<double> x(static_cast<size_t>(n));
    if (ZLVgetcallbacknodex(env, cbdata, where, x.data(), 0, n - 1) != 0) return 1;
    int j = -1;
    for (int q = 0; q < n; ++q)
      if (std::fabs(x[size_t(q)] - std::round(x[size_t(q)])) > 1e-6) j = q;
    if (j < 0) return 0;
    const double down = std::floor(x[size_t(j)]), up = std::ceil(x[size_t(j)]);
    if (ZLVbranchcallbackbranchbds(env, cbdata, where, 1, &j, "U", &down, est[0], nullptr, &seq) != 0 ||
        ZLVbranchcallbackbranchbds(env, cbdata, where, 1, &j, "L", &up, est[0], nullptr, &seq) != 0)
      return 1;
    std::lock_guard<std::mutex> g(s->lock);
    ++s->calls["replaced"];
    *action = 2;
  } else if (s->branch_mode == 3 && s->calls["branch"] == 1) {
    // The first node gets one child, without column 5.
    const int j = 5;
    const double zero = 0;
    if (ZLVbranchcallbackbranchbds(env, cbdata, where, 1, &j, "U", &zero, est[0], nullptr, &seq) != 0) return 1;
    *action = 2;
  } else if (s->branch_mode == 4 && s->calls["branch"] == 1) {
    // The first node gets no children at all.
    *action = 2;
  }
  return 0;
}

class LegacyCbTest : public MipTest {
 protected:
  void knapsack() {
    std::vector<int> beg(kN), cnt(kN, 1), ind(kN, 0);
    std::vector<double> lb(kN, 0.0), ub(kN, 1.0);
    for (int j = 0; j < kN; ++j) beg[size_t(j)] = j;
    double rhs = kCapacity;
    char sense = 'L';
    ASSERT_EQ(ZLVcopylp(handle, lp, kN, 1, -1, kValue, &rhs, &sense, beg.data(), cnt.data(), ind.data(), kWeight,
                        lb.data(), ub.data(), nullptr),
              0)
        << errors;
    ASSERT_EQ(ZLVcopyctype(handle, lp, std::string(kN, 'B').c_str()), 0) << errors;
    // The callbacks' counts and the order of their events assume a search
    // without the node heuristics.
    ASSERT_EQ(ZLVsetlongparam(handle, ZLV_PARAM_HEURFREQ, -1), 0);
  }
  // The knapsack with room for every item, without presolve: every node LP
  // is integral; the value of all items but `but` is returned.
  double knapsack_all_fit(int but) {
    knapsack();
    double total = 0;
    for (double w : kWeight) total += w;
    const int row = 0;
    EXPECT_EQ(ZLVchgrhs(handle, lp, 1, &row, &total), 0);
    EXPECT_EQ(ZLVsetintparam(handle, ZLV_PARAM_PREIND, 0), 0);
    double all = 0;
    for (double v : kValue) all += v;
    return all - kValue[but];
  }
  void p0033() {
    ASSERT_EQ(ZLVreadcopyprob(handle, lp, zelvo_test::data_path("miplib3/p0033.mps.gz").c_str(), nullptr), 0);
  }
  // Registers the callbacks named by the letters: m mip, s solve, n node,
  // i incumbent, h heuristic, u user cut, b branch.
  void attach(const std::string &which) {
    for (char c : which) {
      int st = 0;
      switch (c) {
        case 'm': st = ZLVsetmipcallbackfunc(handle, mip_cb, &seen); break;
        case 's': st = ZLVsetsolvecallbackfunc(handle, solve_cb, &seen); break;
        case 'n': st = ZLVsetnodecallbackfunc(handle, node_cb, &seen); break;
        case 'i': st = ZLVsetincumbentcallbackfunc(handle, incumbent_cb, &seen); break;
        case 'h': st = ZLVsetheuristiccallbackfunc(handle, heuristic_cb, &seen); break;
        case 'u': st = ZLVsetusercutcallbackfunc(handle, usercut_cb, &seen); break;
        case 'b': st = ZLVsetbranchcallbackfunc(handle, branch_cb, &seen); break;
        case 'l': st = ZLVsetlazyconstraintcallbackfunc(handle, lazy_cb, &seen); break;
        default: FAIL() << c;
      }
      ASSERT_EQ(st, 0) << c;
    }
  }
  // Objective of the run, which must end optimal.
  double solve_optimal() {
    EXPECT_EQ(ZLVmipopt(handle, lp), 0) << errors;
    const int stat = ZLVgetstat(handle, lp);
    EXPECT_TRUE(stat == 101 || stat == 102) << stat << errors;
    double z = 0;
    EXPECT_EQ(ZLVgetobjval(handle, lp, &z), 0);
    return z;
  }
  Seen seen;
};

TEST_F(LegacyCbTest, EachCallbackSeesItsContextCodes) {
  p0033();
  // Zero-half cuts, or a branching selection at the root under pseudo-cost
  // branching, close p0033 at the root; every callback needs a tree.
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_ZEROHALFCUTS, -1), 0);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_VARSEL, 4), 0);
  attach("msnihub");
  const double z = solve_optimal();
  EXPECT_NEAR(z, zelvo_test::known_optimum("miplib3", "p0033"), 1e-6);
  const std::map<std::string, std::set<int>> expected = {
      {"mip", {101, 107, 108, 110}},  {"solve", {105}},     {"node", {103}}, {"incumbent", {111, 117}},
      {"heuristic", {104}}, {"usercut", {106, 114}}, {"branch", {102}}};
  for (const auto &[kind, codes] : expected) {
    SCOPED_TRACE(kind);
    EXPECT_GT(seen.calls[kind], 0);
    for (int c : seen.codes[kind]) EXPECT_TRUE(codes.count(c)) << c;
  }
  EXPECT_EQ(seen.calls.count("query"), 0u);
  EXPECT_NE(warnings.find("Warning: Control callbacks may disable some MIP features.\n"), std::string::npos);
}

TEST_F(LegacyCbTest, AbortStopsTheSearch) {
  struct Case {
    const char *callbacks;
    int abort_in;
    int status;
  };
  // The solve and node callbacks abort before any solution exists; the
  // incumbent callback aborts on the first candidate, which is not taken.
  const Case cases[] = {{"s", 's', 114}, {"n", 'n', 114}, {"i", 'i', 114}, {"m", 'm', 114}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.callbacks);
    seen.abort_in = c.abort_in;
    knapsack();
    attach(c.callbacks);
    EXPECT_EQ(ZLVmipopt(handle, lp), 0) << errors;
    EXPECT_EQ(ZLVgetstat(handle, lp), c.status);
    EXPECT_EQ(seen.calls.size(), 1u);
    seen.calls.clear();
    env_clear_legacy_callbacks(env);
    ASSERT_EQ(ZLVsetsolvecallbackfunc(handle, nullptr, nullptr), 0);
    ASSERT_EQ(ZLVsetnodecallbackfunc(handle, nullptr, nullptr), 0);
    ASSERT_EQ(ZLVsetincumbentcallbackfunc(handle, nullptr, nullptr), 0);
  }
}

TEST_F(LegacyCbTest, NodeCallbackChoosesTheNextNode) {
  knapsack();
  seen.node_pick = 1;
  attach("n");
  EXPECT_NEAR(solve_optimal(), knapsack_optimum(-1), 1e-6);
  EXPECT_GT(seen.calls["node"], 1);

  // An index one past the held and stored nodes is refused.
  seen.node_pick = 2;
  knapsack();
  EXPECT_EQ(ZLVmipopt(handle, lp), 1200);
}

// Open nodes outside the node store (a team worker's view of the master's)
// count among the nodes left after each processed node: the solve
// callback gives the store such a count once the store exists and reads
// the nodes-left figure at every later node.
int outside_cb(ZLVCENVptr env, void *cbdata, int where, void *h, int *action) {
  auto *left = static_cast<std::vector<ZLVLONG> *>(h);
  *action = 0;
  MipNodeStore *store = ctx_of(cbdata)->state->nodestore;
  ZLVLONG n = -1;
  if (ZLVgetcallbackinfo(env, cbdata, where, 141, &n) != 0) return 1;
  if (store == nullptr) return 0;  // the root, before the store exists
  if (left->empty()) store->outside_open = 1000;
  left->push_back(n);
  return 0;
}

TEST_F(LegacyCbTest, NodesLeftCountTheStoresOutsideNodes) {
  knapsack();
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_THREADS, 1), 0);
  std::vector<ZLVLONG> left;
  ASSERT_EQ(ZLVsetsolvecallbackfunc(handle, outside_cb, &left), 0);
  EXPECT_NEAR(solve_optimal(), knapsack_optimum(-1), 1e-6);
  ASSERT_GT(left.size(), 2u);
  for (size_t k = 1; k < left.size(); ++k) EXPECT_GE(left[k], 1000) << k;
  // The search's final count is the store's own.
  EXPECT_EQ(ZLVgetnodeleftcnt(handle, lp), 0);
}

TEST_F(LegacyCbTest, SolveCallbackSolvesNodeLps) {
  knapsack();
  seen.solve_itself = 1;
  attach("s");
  EXPECT_NEAR(solve_optimal(), knapsack_optimum(-1), 1e-6);
  EXPECT_GT(seen.calls["solve"], 1);
  // The iterations of the callback's solves count as the search's.
  EXPECT_GT(seen.own_iterations, 0);
  EXPECT_GE(ZLVgetmipitcnt(handle, lp), seen.own_iterations);
}

TEST_F(LegacyCbTest, HeuristicCallbackSuppliesASolution) {
  knapsack();
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_PREIND, 0), 0);
  // An optimal set, found by enumeration.
  const double best = knapsack_optimum(-1, &seen.heuristic_x);
  attach("hi");
  EXPECT_NEAR(solve_optimal(), best, 1e-6);
  EXPECT_GE(seen.calls["heuristic"], 1);
  // The incumbent callback sees the heuristic's solution (once: later
  // offers of the same solution are not better and are ignored).
  EXPECT_TRUE(seen.codes["incumbent"].count(118));
  std::vector<double> x(kN);
  ASSERT_EQ(ZLVgetx(handle, lp, x.data(), 0, kN - 1), 0);
  for (int j = 0; j < kN; ++j) EXPECT_NEAR(x[size_t(j)], seen.heuristic_x[size_t(j)], 1e-9) << j;
}

// The heuristic callback's solution is a candidate like any heuristic's:
// the lazy-constraint callback judges it, and the one it cuts off is no
// incumbent.
TEST_F(LegacyCbTest, HeuristicSolutionMeetsTheLazyConstraintCallback) {
  knapsack();
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_PREIND, 0), 0);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_THREADS, 1), 0);
  // An optimal set, and a column of it the lazy constraint forbids.
  knapsack_optimum(-1, &seen.heuristic_x);
  for (int j = 0; j < kN && seen.lazy_forbid < 0; ++j)
    if (seen.heuristic_x[size_t(j)] > 0.5) seen.lazy_forbid = j;
  ASSERT_GE(seen.lazy_forbid, 0);
  attach("hl");
  EXPECT_NEAR(solve_optimal(), knapsack_optimum(seen.lazy_forbid), 1e-6);
  EXPECT_GE(seen.calls["heuristic"], 1);
  std::vector<double> x(kN);
  ASSERT_EQ(ZLVgetx(handle, lp, x.data(), 0, kN - 1), 0);
  EXPECT_NEAR(x[size_t(seen.lazy_forbid)], 0.0, 1e-9);
  EXPECT_GT(seen.lazy_counts_read, 0);
  EXPECT_EQ(seen.lazy_counts_off, 0);
}

// At a fractional node of the tree the branches are made before the node
// heuristics run: the branch callback sees the node before the heuristic
// callback does.
TEST_F(LegacyCbTest, BranchingComesBeforeTheNodeHeuristics) {
  p0033();
  // A tree on p0033, as above.
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_ZEROHALFCUTS, -1), 0);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_VARSEL, 4), 0);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_THREADS, 1), 0);
  seen.track = true;
  attach("hb");
  EXPECT_NEAR(solve_optimal(), zelvo_test::known_optimum("miplib3", "p0033"), 1e-6);
  int pairs = 0;
  for (size_t k = 0; k + 1 < seen.order.size(); ++k) {
    const auto &a = seen.order[k], &b = seen.order[k + 1];
    if (a.second != b.second || a.second < 1 || a.first == b.first) continue;
    EXPECT_EQ(a.first, 'b') << "node " << a.second;
    ++pairs;
  }
  EXPECT_GT(pairs, 0);
}

TEST_F(LegacyCbTest, CutCallbackEndsTheLoopAndLazyCallbackSeesCandidates) {
  knapsack();
  seen.ended_cut_loop = 1;
  attach("u");
  EXPECT_NEAR(solve_optimal(), knapsack_optimum(-1), 1e-6);
  EXPECT_TRUE(seen.codes["usercut"].count(106));
  // At a node the callback sees the node LP's integer infeasibilities.
  EXPECT_GT(seen.node_cut_calls, 0);
  EXPECT_EQ(seen.node_cut_calls_without_count, 0);

  // A cut of the callback goes into the node LPs.
  knapsack();
  seen.ended_cut_loop = 0;
  seen.objective_cut = knapsack_optimum(-1);
  seen.calls.clear();
  attach("i");
  EXPECT_NEAR(solve_optimal(), knapsack_optimum(-1), 1e-6);
  EXPECT_EQ(seen.calls["cut added"], 1);
  EXPECT_GT(seen.calls["cut in LP"], 0);

  // A lazy-constraint callback that adds nothing is asked about the
  // integral candidates and leaves the optimum.
  knapsack();
  seen.calls.clear();
  attach("l");
  EXPECT_NEAR(solve_optimal(), knapsack_optimum(-1), 1e-6);
  EXPECT_GT(seen.calls["lazy"], 0);
  EXPECT_TRUE(seen.codes["lazy"].count(115));
  // Node solutions (111) and heuristic ones (117), never unnamed.
  EXPECT_TRUE(seen.codes["origin"].count(111));
  for (int o : seen.codes["origin"]) EXPECT_TRUE(o == 111 || o == 117 || o == 119) << o;
  EXPECT_EQ(seen.lazy_counts_off, 0);
}

// A lazy-constraint or an incumbent callback turns repeated presolve off
// for the run (the log says so) and the setting comes back afterwards; a
// solve callback alone leaves it.
TEST_F(LegacyCbTest, LazyAndIncumbentCallbacksTurnRepeatPresolveOff) {
  const std::string line = "Disabling repeat represolve because of lazy constraint/incumbent callback.\n";
  std::string log;
  message_addfuncdest(env, env_log_channel(env), &log, capture);
  for (const char *which : {"l", "i", "s"}) {
    SCOPED_TRACE(which);
    log.clear();
    knapsack();
    attach(which);
    EXPECT_NEAR(solve_optimal(), knapsack_optimum(-1), 1e-6);
    EXPECT_EQ(log.find(line) != std::string::npos, which[0] != 's') << log;
    int repeat = 0;
    ASSERT_EQ(ZLVgetintparam(handle, ZLV_PARAM_REPEATPRESOLVE, &repeat), 0);
    EXPECT_EQ(repeat, -1);
    env_clear_legacy_callbacks(env);
  }
  message_delfuncdest(env, env_log_channel(env), &log, capture);
}

TEST_F(LegacyCbTest, IncumbentCallbackRejectsCandidates) {
  knapsack();
  // Every solution using column 5, which every optimal set holds, is
  // rejected: the best of the others is the result. Without presolve the callback sees
  // the model's own columns.
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_PREIND, 0), 0);
  // With the node heuristics on: their candidates are judged too.
  ASSERT_EQ(ZLVsetlongparam(handle, ZLV_PARAM_HEURFREQ, 0), 0);
  seen.reject_column = 5;
  attach("i");
  const double z = solve_optimal();
  EXPECT_NEAR(z, knapsack_optimum(5), 1e-6);
  EXPECT_LT(z, knapsack_optimum(-1));
  std::vector<double> x(kN);
  ASSERT_EQ(ZLVgetx(handle, lp, x.data(), 0, kN - 1), 0);
  EXPECT_LT(x[5], 0.5);
}

// A root LP that is integral at once (every item fits) is judged by the
// incumbent callback like any candidate. Before, it was stored without the
// callback, which never ran, and the search ended at the rejected point.
TEST_F(LegacyCbTest, IncumbentCallbackJudgesAnIntegralRoot) {
  const double best = knapsack_all_fit(5);
  seen.reject_column = 5;
  attach("i");
  EXPECT_NEAR(solve_optimal(), best, 1e-6);
  EXPECT_GT(seen.calls["incumbent"], 0);
}

// Every node LP of this model is integral, and a rejected point is branched:
// the heuristic callback runs at such a node as at a fractional one, and at
// a node whose point is accepted.
TEST_F(LegacyCbTest, HeuristicCallbackRunsAtARejectedIntegralNode) {
  const double best = knapsack_all_fit(5);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_THREADS, 1), 0);
  seen.reject_column = 5;
  attach("hi");
  EXPECT_NEAR(solve_optimal(), best, 1e-6);
  EXPECT_GT(seen.calls["heuristic at a rejected point"], 0);
  EXPECT_GT(seen.calls["heuristic at an accepted point"], 0);
}

TEST_F(LegacyCbTest, BranchCallbackChildren) {
  // Repeating the proposal keeps it; children of the callback's own
  // choice replace it. Both reach the optimum.
  for (int mode : {1, 2}) {
    SCOPED_TRACE(mode);
    seen.branch_mode = mode;
    seen.calls.clear();
    knapsack();
    attach("b");
    EXPECT_NEAR(solve_optimal(), knapsack_optimum(-1), 1e-6);
    EXPECT_GT(seen.calls["branch"], 0);
    EXPECT_EQ(seen.calls["replaced"] > 0, mode == 2);
  }
  // One child in place of the two proposed: the other side of the tree is
  // never searched.
  seen.branch_mode = 3;
  seen.calls.clear();
  knapsack();
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_PREIND, 0), 0);
  EXPECT_NEAR(solve_optimal(), knapsack_optimum(5), 1e-6);
  // No child in place of the proposed ones: the root is pruned and no
  // further node is branched.
  seen.branch_mode = 4;
  seen.calls.clear();
  knapsack();
  ASSERT_EQ(ZLVmipopt(handle, lp), 0) << errors;
  EXPECT_EQ(seen.calls["branch"], 1);
}

// A branch callback that keeps the search's proposal (no action, or the
// proposal made again) leaves the dive rules to the search: the first dives
// jump back to the store, as without the callback.
TEST_F(LegacyCbTest, KeptProposalsDiveAsTheSearchsOwnBranches) {
  for (int mode : {0, 1}) {
    SCOPED_TRACE(mode);
    TearDown();
    SetUp();
    knapsack();
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_PREIND, 0), 0);
    seen.branch_mode = mode;
    seen.calls.clear();
    attach("b");
    EXPECT_NEAR(solve_optimal(), knapsack_optimum(-1), 1e-6);
    EXPECT_GT(seen.calls["branch"], 2);
    const MipWorkerContext *w = lp->mipdata->worker;
    ASSERT_NE(w, nullptr);
    EXPECT_GE(w->dives, 2);
  }
}

// Depth-first search with a backtracking tolerance of 0 takes no child
// either: the children go to the store, and every node but the last ends
// a dive.
TEST_F(LegacyCbTest, DepthFirstWithoutToleranceTakesEveryNodeFromTheStore) {
  knapsack();
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_PREIND, 0), 0);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_NODESEL, 0), 0);
  ASSERT_EQ(ZLVsetdblparam(handle, ZLV_PARAM_BTTOL, 0), 0);
  EXPECT_NEAR(solve_optimal(), knapsack_optimum(-1), 1e-6);
  ASSERT_NE(lp->mipdata, nullptr);
  const MipWorkerContext *w = lp->mipdata->worker;
  ASSERT_NE(w, nullptr);
  EXPECT_GT(w->dive_nodes, 2);
  EXPECT_GE(w->dives, w->dive_nodes - 1);
}

TEST_F(LegacyCbTest, ThreadedSearchWithCallbacks) {
  for (int threads : {2, 4}) {
    SCOPED_TRACE(threads);
    seen.calls.clear();
    p0033();
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_THREADS, threads), 0);
    // A tree large enough for several workers.
    ASSERT_EQ(ZLVsetlongparam(handle, ZLV_PARAM_HEURFREQ, -1), 0);
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_PROBE, -1), 0);
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_COVERS, -1), 0);
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_MIRCUTS, -1), 0);
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_FLOWCOVERS, -1), 0);
    attach("nisu");
    EXPECT_NEAR(solve_optimal(), zelvo_test::known_optimum("miplib3", "p0033"), 1e-6);
    EXPECT_GT(seen.calls["node"], 0);
    EXPECT_GT(seen.calls["incumbent"], 0);
    // Several workers called back, one at a time.
    EXPECT_GT(seen.threads.size(), 1u);
    EXPECT_FALSE(seen.overlap);
    seen.threads.clear();
  }
}

}  // namespace

// A user-cut callback that adds, at every call, cuts the LP already
// satisfies (x_j <= 0 for each binary whose upper bound is 0 there, global
// and local) does not keep the root cut loop going: the search ends at the
// optimum well inside its time limit.
struct RepeatCutter {
  int cols = 0;
  std::vector<char> ctype;
  int local = 0;
  long calls = 0;
  static int cb(ZLVCENVptr env, void *cbdata, int where, void *h, int *action) {
    auto *c = static_cast<RepeatCutter *>(h);
    *action = 0;
    ++c->calls;
    std::vector<double> ub(static_cast<size_t>(c->cols));
    if (ZLVgetcallbacknodeub(env, cbdata, where, ub.data(), 0, c->cols - 1) != 0) return 0;
    for (int j = 0; j < c->cols; ++j) {
      if (c->ctype[size_t(j)] != 'B' || ub[size_t(j)] > 0.5) continue;
      const int ind[1] = {j};
      const double one[1] = {1};
      if (c->local) (void)ZLVcutcallbackaddlocal(env, cbdata, where, 1, 0.0, 'L', ind, one);
      else (void)ZLVcutcallbackadd(env, cbdata, where, 1, 0.0, 'L', ind, one, 0);
    }
    return 0;
  }
};

TEST_F(LegacyCbTest, RepeatedSatisfiedUserCutsEndTheRootLoop) {
  for (int local : {0, 1})
    for (int threads : {1, 4}) {
      SCOPED_TRACE(testing::Message() << "local " << local << " threads " << threads);
      p0033();
      ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_PREIND, 0), 0);
      ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_THREADS, threads), 0);
      ASSERT_EQ(ZLVsetdblparam(handle, ZLV_PARAM_TILIM, 20.0), 0);
      RepeatCutter cutter;
      cutter.local = local;
      cutter.cols = ZLVgetnumcols(handle, lp);
      cutter.ctype.resize(size_t(cutter.cols));
      ASSERT_EQ(ZLVgetctype(handle, lp, cutter.ctype.data(), 0, cutter.cols - 1), 0);
      ASSERT_EQ(ZLVsetusercutcallbackfunc(handle, RepeatCutter::cb, &cutter), 0);
      ASSERT_EQ(ZLVmipopt(handle, lp), 0) << errors;
      EXPECT_EQ(ZLVgetstat(handle, lp), 101);
      double z = 0;
      ASSERT_EQ(ZLVgetobjval(handle, lp, &z), 0);
      EXPECT_NEAR(z, zelvo_test::known_optimum("miplib3", "p0033"), 1e-6);
      EXPECT_LT(cutter.calls, 10000);
      ASSERT_EQ(ZLVsetusercutcallbackfunc(handle, nullptr, nullptr), 0);
    }
}

namespace {

// What an LP callback learns of the node problems it runs on: the callback
// data (the problem under solution) and the problem object that info code
// 17 names. LPs solved outside the search (a heuristic's own sub-MIP) are
// left out.
struct LpSeen {
  std::mutex mutex;
  std::set<void *> data, named;
  int calls = 0, bad = 0;
  static int cb(ZLVCENVptr env, void *cbdata, int where, void *handle) {
    auto *s = static_cast<LpSeen *>(handle);
    if (static_cast<ZLVLP *>(cbdata)->search_node == 0) return 0;
    void *p = nullptr;
    const int st = ZLVgetcallbackinfo(env, cbdata, where, 17, &p);
    std::lock_guard<std::mutex> lock(s->mutex);
    ++s->calls;
    if (st != 0) ++s->bad;
    s->data.insert(cbdata);
    s->named.insert(p);
    return 0;
  }
};

}  // namespace

// The node LPs of a presolved MIP are built from the presolved problem
// (worker copies from the master's); info code 17 names the user's problem
// that owns them all, on one thread and on several.
TEST_F(LegacyCbTest, LpCallbackInNodeSolvesNamesTheUsersProblem) {
  for (int threads : {1, 3}) {
    SCOPED_TRACE(testing::Message() << "threads " << threads);
    p0033();
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_THREADS, threads), 0);
    LpSeen seen_lp;
    ASSERT_EQ(ZLVsetlpcallbackfunc(handle, LpSeen::cb, &seen_lp), 0);
    EXPECT_NEAR(solve_optimal(), zelvo_test::known_optimum("miplib3", "p0033"), 1e-6);
    ASSERT_EQ(ZLVsetlpcallbackfunc(handle, nullptr, nullptr), 0);
    ASSERT_GT(seen_lp.calls, 0);
    EXPECT_EQ(seen_lp.bad, 0);
    EXPECT_EQ(seen_lp.data.count(lp), 0u);
    EXPECT_EQ(seen_lp.named, std::set<void *>{lp});
  }
}
