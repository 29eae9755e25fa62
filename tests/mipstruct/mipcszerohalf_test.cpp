// Zero-half cuts on tiny generated MIPs (odd cycles, matchings, small
// general-integer rows): every cut holds at every feasible point, and the
// classic odd-cycle and blossom cuts are found at the LP optimum.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "bruteforce.h"
#include "structenv.h"
#include "zelvo.h"
#include "zelvo/mip/mipcpool.h"
#include "zelvo/mip/mipcutlist.h"
#include "zelvo/mipstruct/mipcck.h"
#include "zelvo/mipstruct/mipcszerohalf.h"

namespace {

// Each test hands a small model to prepare, which solves its LP relaxation and loads a separation
// context at that optimum, and then calls separate, which runs the zero-half separator on the
// context and collects its live cuts. The cuts are then judged by activity against the points that
// feasible_points enumerates, so a cut passes only if no integer solution breaks it. The context,
// the cut list and the LP belong to the fixture and are replaced by the next prepare. The side
// rule needs no model and is tested without the fixture, and the last test runs the full search
// instead of a single separation.
class ZeroHalf : public StructEnv {
 protected:
  void TearDown() override {
    release();
    StructEnv::TearDown();
  }
  // Runs both at teardown and at the start of prepare, so one test can go through many models
  // without leaking the previous context, list or LP. It leaves x as it was.
  void release() {
    mipcck_context_free(env, &ctx);
    if (list != nullptr) mipcpool_freecutlist(env, &list);
    if (lp != nullptr) ZLVfreeprob(handle, &lp);
  }
  // The LP relaxation solved; the context over its rows at its optimum.
  bool prepare(const bruteforce::Mip &mip) {
    release();
    int s = 0;
    lp = ZLVcreateprob(handle, &s, "z");
    EXPECT_EQ(bruteforce::load(handle, lp, mip), 0);
    EXPECT_EQ(ZLVchgprobtype(handle, lp, 0), 0);
    EXPECT_EQ(ZLVlpopt(handle, lp), 0);
    // On false neither the context nor the list exists and x still holds the previous model's
    // point, so callers must assert or skip before calling separate.
    if (ZLVgetstat(handle, lp) != 1) return false;
    const int n = mip.cols();
    x.assign(size_t(n), 0.0);
    EXPECT_EQ(ZLVgetx(handle, lp, x.data(), 0, n - 1), 0);
    EXPECT_EQ(mipcck_context_new(env, &ctx, nullptr, lp, nullptr, 1, 1, 1), 0);
    // Types and bounds come from the model itself, because lp has just been turned into a plain LP
    // while the separator has to know which columns are integer.
    EXPECT_EQ(mipcck_load_types(env, ctx, lp, mip.ctype.c_str()), 0);
    EXPECT_EQ(mipcck_load_bounds(env, ctx, mip.lb.data(), mip.ub.data()), 0);
    EXPECT_EQ(mipcck_load_points(env, ctx, nullptr, x.data()), 0);
    EXPECT_EQ(mipcpool_newcutlist(env, 64, 4096, kCutDupNone, 0, nullptr, &list), 0);
    return true;
  }
  // The returned pointers refer to cuts held by list, so they must not be used after the next
  // prepare. The list is not emptied here, so a second call on the same model would also return
  // the cuts of the first.
  std::vector<const CutRecord *> separate(int32_t max_cuts = 50, int64_t max_nz = 100000, int32_t *count = nullptr) {
    int32_t cuts = -1;
    int64_t nz = -1;
    EXPECT_EQ(mipcszerohalf_separate(env, nullptr, lp, nullptr, ctx, nullptr, 1, max_cuts, max_nz, nullptr, list, 0,
                                     &cuts, &nz),
              0);
    if (count != nullptr) *count = cuts;
    std::vector<const CutRecord *> out;
    for (int32_t k = 0; k < list->count; ++k) {
      CutRecord *c = nullptr;
      if (mipcpool_getcut(list, k, &c) == 0 && c != nullptr && mipcpool_cutislive(c)) out.push_back(c);
    }
    return out;
  }
  ZLVLP *lp = nullptr;
  SeparationContext *ctx = nullptr;
  CutList *list = nullptr;
  std::vector<double> x;
};

// Left-hand side of the cut at p. Callers compare it with rhs as a <= row, and p must cover every
// column index the cut uses.
double activity(const CutRecord *c, const std::vector<double> &p) {
  double a = 0;
  for (int32_t k = 0; k < c->nnz; ++k) a += c->values[k] * p[size_t(c->indices[k])];
  return a;
}

// Every integer point of the box that satisfies the rows.
std::vector<std::vector<double>> feasible_points(const bruteforce::Mip &m) {
  std::vector<std::vector<double>> out;
  const int n = m.cols();
  std::vector<double> p(m.lb);
  // Counts through the box like an odometer with column 0 turning fastest. Bounds must be finite
  // or the loop never ends, and the work grows with the product of the ranges.
  while (true) {
    if (bruteforce::feasible(m, p)) out.push_back(p);
    int j = 0;
    // Columns at their upper bound go back to the lower one and the next column moves up. With
    // upper bounds {1, 2} and lower bounds 0, (1, 0) becomes (0, 1); from (1, 2) every column
    // wraps, j reaches n and the walk stops.
    for (; j < n && p[size_t(j)] >= m.ub[size_t(j)]; ++j) p[size_t(j)] = m.lb[size_t(j)];
    if (j == n) break;
    p[size_t(j)] += 1;
  }
  return out;
}

// Edge-packing rows of a graph: x_e binary per edge, each vertex covered
// at most once, maximise the edge weights.
bruteforce::Mip matching(int nv, const std::vector<std::pair<int, int>> &edges, const std::vector<double> &w) {
  // Column e stands for edges[e], so w needs an entry per edge. In the triangle {0,1}, {1,2},
  // {0,2}, vertex 0 gives the row x0 + x2 <= 1.
  bruteforce::Mip m;
  m.objsen = -1;
  for (size_t e = 0; e < edges.size(); ++e) {
    m.obj.push_back(w[e]);
    m.lb.push_back(0);
    m.ub.push_back(1);
  }
  m.ctype.assign(edges.size(), 'B');
  for (int v = 0; v < nv; ++v) {
    bruteforce::Row r{'L', 1, 0, {}, {}};
    for (size_t e = 0; e < edges.size(); ++e)
      if (edges[e].first == v || edges[e].second == v) {
        r.cols.push_back(int(e));
        r.vals.push_back(1);
      }
    // A vertex without edges would give an empty row, so it gets none.
    if (!r.cols.empty()) m.rows.push_back(r);
  }
  return m;
}

// Stable sets of an odd cycle: x_i + x_{i+1} <= 1 over the cycle.
bruteforce::Mip odd_cycle(int n) {
  bruteforce::Mip m;
  m.objsen = -1;
  m.obj.assign(size_t(n), 1.0);
  m.lb.assign(size_t(n), 0.0);
  m.ub.assign(size_t(n), 1.0);
  m.ctype.assign(size_t(n), 'B');
  // The modulo closes the cycle: for n = 5 the last row holds columns 4 and 0.
  for (int i = 0; i < n; ++i) m.rows.push_back({'L', 1, 0, {i, (i + 1) % n}, {1, 1}});
  return m;
}

// In all three models the LP optimum is 1/2 everywhere. Adding the five rows of the 5-cycle gives
// 2 * sum <= 5; halving and rounding down gives sum <= 2, while the LP point has 2.5.
TEST_F(ZeroHalf, OddCycleAndTriangleMatchingCutOffTheHalves) {
  struct Case {
    const char *what;
    bruteforce::Mip mip;
  };
  const std::vector<Case> cases = {
      {"5-cycle", odd_cycle(5)},
      {"7-cycle", odd_cycle(7)},
      {"triangle matching", matching(3, {{0, 1}, {1, 2}, {0, 2}}, {1, 1, 1})},
  };
  for (const Case &c : cases) {
    ASSERT_TRUE(prepare(c.mip)) << c.what;
    const auto cuts = separate();
    ASSERT_FALSE(cuts.empty()) << c.what;
    const auto pts = feasible_points(c.mip);
    // One violated cut is enough for the model, but each cut must hold at every feasible point.
    bool cuts_off = false;
    for (const CutRecord *r : cuts) {
      EXPECT_EQ(r->type, 9) << c.what;
      cuts_off = cuts_off || activity(r, x) > r->rhs + 1e-3;
      for (const auto &p : pts) ASSERT_LE(activity(r, p), r->rhs + 1e-6) << c.what;
    }
    EXPECT_TRUE(cuts_off) << c.what;
  }
}

// An equation with duals takes its side from the dual's sign in the
// objective's sense, wherever the point lies; other rows from the point.
TEST(ZeroHalfSide, EquationsFollowTheDualOthersThePoint) {
  // In the equation cases with a dual, the activity lies on the side opposite to the expected
  // answer, so a rule that looked at the point would fail. With objsen -1 a dual of 2 counts as
  // negative and picks the upper side. The range 1 to 5 splits at its middle, 3.
  struct Case {
    const char *what;
    double lo, up, activity;
    bool duals;
    double dual, objsen;
    bool lower;
  };
  const Case cases[] = {
      {"equation, positive dual, point above", 3, 3, 3.4, true, 2.0, 1, true},
      {"equation, negative dual, point below", 3, 3, 2.6, true, -2.0, 1, false},
      {"equation, positive dual, maximising", 3, 3, 2.6, true, 2.0, -1, false},
      {"equation without duals, point below", 3, 3, 2.6, false, 0, 1, true},
      {"range, dual ignored, point above middle", 1, 5, 4, true, 2.0, 1, false},
      {"range, point below middle", 1, 5, 2, true, -2.0, 1, true},
      {"no upper side", 1, 1e75, 9, true, -2.0, 1, true},
      {"no lower side", -1e75, 4, -9, true, 2.0, 1, false},
  };
  for (const Case &c : cases)
    EXPECT_EQ(mipcszerohalf_lower_side(c.lo, c.up, c.activity, c.duals, c.dual, c.objsen, 1e-6), c.lower) << c.what;
}

// A combined row is tried again relaxed when it holds a continuous column,
// the slack of a row with a fractional coefficient among them; integer
// columns and the slack of an integral row do not ask for it.
TEST_F(ZeroHalf, SlackOfAFractionalRowCountsAsContinuous) {
  bruteforce::Mip m;
  m.objsen = -1;
  m.obj = {1, 1, 1};
  m.lb = {0, 0, 0};
  m.ub = {1, 1, 1};
  m.ctype = "BBC";
  m.rows.push_back({'L', 1, 0, {0, 1}, {1, 1}});
  m.rows.push_back({'L', 1, 0, {0, 1}, {0.5, 1}});
  m.rows.push_back({'L', 2, 0, {0, 2}, {1, 1}});
  ASSERT_TRUE(prepare(m));
  CutRow *row = nullptr;
  ASSERT_EQ(mipcck_cutrow_new(env, &row, ctx), 0);
  struct Case {
    const char *what;
    int32_t index;
    bool continuous;
  };
  // The slack of row i has index ncols + i, so n is the slack of the integral row 0 and n + 1 that
  // of row 1 with its coefficient 0.5.
  const int32_t n = ctx->ncols;
  const Case cases[] = {
      {"binary column", 0, false},         {"continuous column", 2, true},
      {"slack of an integral row", n, false}, {"slack of a fractional row", n + 1, true},
  };
  for (const Case &c : cases) {
    // Without clearing, the continuous column of an earlier case would stay in the row and decide
    // the later ones.
    mipcck_cutrow_clear(row);
    mipcck_cutrow_add_coef(row, c.index, 1.0);
    EXPECT_EQ(mipcszerohalf_has_continuous(ctx, row), c.continuous) << c.what;
  }
  mipcck_free_slot(env, &row);
}

TEST_F(ZeroHalf, NothingWithoutBudget) {
  ASSERT_TRUE(prepare(odd_cycle(5)));
  // The 5-cycle does yield cuts under the default limits, so an empty result here comes from the
  // limit: first no cuts allowed, then no nonzeros.
  for (const auto &lim : {std::pair<int32_t, int64_t>{0, 100}, {10, 0}}) {
    int32_t count = -1;
    EXPECT_TRUE(separate(lim.first, lim.second, &count).empty());
    EXPECT_EQ(count, 0);
  }
}

// Random matchings on up to 7 vertices and random small general-integer
// systems: every cut holds at every feasible point.
TEST_F(ZeroHalf, CutsHoldOnRandomMatchingsAndIntegerRows) {
  // The fixed seed makes the trial number in a failure message enough to reproduce it.
  Lcg g(5);
  int found = 0;
  for (int trial = 0; trial < 250; ++trial) {
    bruteforce::Mip m;
    if (trial % 2 == 0) {
      const int nv = g.range(4, 7);
      std::vector<std::pair<int, int>> edges;
      std::vector<double> w;
      for (int a = 0; a < nv; ++a)
        for (int b = a + 1; b < nv; ++b)
          if (g.range(0, 2) != 0 && edges.size() < 12) {
            edges.push_back({a, b});
            w.push_back(g.range(1, 9));
          }
      // An odd cycle needs at least three edges. The cap of 12 edges above keeps the enumeration
      // at no more than 2^12 = 4096 points.
      if (edges.size() < 3) continue;
      m = matching(nv, edges, w);
    } else {
      const int n = g.range(3, 6);
      m.objsen = -1;
      for (int j = 0; j < n; ++j) {
        m.obj.push_back(g.range(1, 9));
        m.lb.push_back(0);
        m.ub.push_back(g.range(1, 3));
      }
      m.ctype.assign(size_t(n), 'I');
      const int rows = g.range(2, 5);
      for (int k = 0; k < rows; ++k) {
        bruteforce::Row r{g.range(0, 4) == 0 ? 'E' : 'L', double(g.range(1, 9)), 0, {}, {}};
        for (int j = 0; j < n; ++j) {
          if (g.range(0, 2) == 0) continue;
          r.cols.push_back(j);
          r.vals.push_back(g.range(1, 4) * (g.range(0, 4) == 0 ? -1 : 1));
        }
        if (r.cols.empty()) continue;
        // Rewrites some rows with all signs flipped, which keeps the feasible set: 2a + b <= 5
        // becomes -2a - b >= -5. An equation stays an equation. This brings 'G' rows and negative
        // right-hand sides to the separator.
        if (g.range(0, 3) == 0) {
          r.sense = r.sense == 'E' ? 'E' : 'G';
          r.rhs = -r.rhs;
          for (double &v : r.vals) v = -v;
        }
        m.rows.push_back(r);
      }
      if (m.rows.empty()) continue;
    }
    if (!prepare(m)) continue;
    const auto pts = feasible_points(m);
    for (const CutRecord *r : separate()) {
      ++found;
      for (const auto &p : pts) ASSERT_LE(activity(r, p), r->rhs + 1e-6) << "trial " << trial;
    }
  }
  // Guards against an empty pass: without it the test would succeed even if the separator found
  // nothing.
  EXPECT_GT(found, 20);
}

void collect(void *handle, const char *text) { *static_cast<std::string *>(handle) += text; }

// Two 5-cycles of near-equal weights solved end to end with zero-half cuts at their
// most aggressive setting and the other families off: the optimum of the
// enumeration, and the summary line counts what ZLVgetnumcuts reports.
TEST_F(ZeroHalf, SearchReachesTheOptimumAndTheSummaryMatchesTheCount) {
  // odd_cycle(10) only supplies the columns; its rows form an even cycle, whose relaxation has no
  // odd cycle to cut, so they are replaced by cycles over columns 0..4 and 5..9.
  bruteforce::Mip m = odd_cycle(10);
  m.rows.clear();
  for (int c = 0; c < 2; ++c)
    for (int i = 0; i < 5; ++i) m.rows.push_back({'L', 1, 0, {5 * c + i, 5 * c + (i + 1) % 5}, {1, 1}});
  // The best choice takes columns 1 and 3 of each cycle, 2.18 + 2.22 = 4.40, while the relaxation
  // reaches 5.305 with every column at 1/2.
  m.obj = {1.01, 1.07, 1.03, 1.11, 1.05, 1.02, 1.13, 1.04, 1.09, 1.06};
  const bruteforce::Result best = bruteforce::solve(m);
  ASSERT_TRUE(best.feasible);
  int s = 0;
  lp = ZLVcreateprob(handle, &s, "cycles");
  ASSERT_EQ(bruteforce::load(handle, lp, m), 0);
  std::string log;
  ZLVCHANNELptr results = nullptr, warning = nullptr, error = nullptr, logch = nullptr;
  ASSERT_EQ(ZLVgetchannels(handle, &results, &warning, &error, &logch), 0);
  ASSERT_EQ(ZLVaddfuncdest(handle, results, &log, collect), 0);
  for (int p : {ZLV_PARAM_CLIQUES, ZLV_PARAM_COVERS, ZLV_PARAM_GUBCOVERS, ZLV_PARAM_MIRCUTS, ZLV_PARAM_FLOWCOVERS,
                ZLV_PARAM_FRACCUTS, ZLV_PARAM_IMPLBD})
    ASSERT_EQ(ZLVsetintparam(handle, p, -1), 0);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_ZEROHALFCUTS, 2), 0);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_PREIND, 0), 0);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_THREADS, 1), 0);
  ASSERT_EQ(ZLVmipopt(handle, lp), 0);
  // The destination holds the address of the local log, so it is removed before log goes out of
  // scope.
  ZLVdelfuncdest(handle, results, &log, collect);
  EXPECT_EQ(ZLVgetstat(handle, lp), 101);
  double obj = 0;
  ASSERT_EQ(ZLVgetobjval(handle, lp, &obj), 0);
  EXPECT_NEAR(obj, best.objective, 1e-6);
  int count = -1;
  ASSERT_EQ(ZLVgetnumcuts(handle, lp, 9, &count), 0);
  EXPECT_GT(count, 0);
  // The closing newline keeps a count of 1 from matching a line that reports 12.
  const std::string line = "Zero-half cuts applied:  " + std::to_string(count) + "\n";
  EXPECT_NE(log.find(line), std::string::npos) << log;
}

}  // namespace
