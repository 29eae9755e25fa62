// The flow cover and rounding separator on generated MIPs at the root and
// at nodes (every cut must hold at every feasible point), its modes, its
// limits and rows it must leave alone; and a whole search through the
// exports with the families on and off.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "mipflow_fixture.h"
#include "zelvo/mipstruct/mipcsmix.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

class MixSeparator : public FlowCutFixture {
 protected:
  int separate(int32_t mode, int32_t limit = 1000, int32_t agg = 3, int32_t *cuts = nullptr) {
    int32_t added = -1;
    int64_t nz = -1;
    const int st = mipcsmix_separate(in(), nullptr, lp, nullptr, nullptr, ctx, limit, 1000000, mode, agg, 0,
                                     nullptr, 0, list, 0, &added, &nz);
    if (cuts != nullptr) *cuts = added;
    return st;
  }
  // The cut types in the list, bit per type.
  uint32_t types_in_list() {
    uint32_t t = 0;
    for (int32_t pos = 0; pos < list->count; ++pos) {
      CutRecord *c = nullptr;
      if (mipcpool_getcut(list, pos, &c) == 0 && c != nullptr) t |= 1u << c->type;
    }
    return t;
  }
};

TEST_F(MixSeparator, CutsHoldAtRootAndNodes) {
  Lcg g(11);
  int32_t total = 0, at_nodes = 0;
  for (int model = 0; model < 30; ++model) {
    bruteforce::Mip m;
    std::string types;
    std::vector<int32_t> partners;
    if (model % 3 == 0) {
      flowgen::FixedCharge fc = flowgen::fixed_charge(g, g.range(2, 4), g.range(0, 1));
      m = fc.mip;
      types = fc.types;
      if (model % 2 == 0) partners = fc.partners;
    } else if (model % 3 == 1) {
      m = flowgen::integer_rows(g, g.range(4, 7));
      types = m.ctype;
      if (model % 2 == 0) {
        // A continuous column bounded by twice an integer one.
        types[0] = 'C';
        m.rows.push_back({'L', 0, 0, {0, 1}, {1, -2}});
      }
    } else {
      m = flowgen::knapsack(g, g.range(5, 8));
      types = m.ctype;
    }
    load(m, types);
    const auto pts = feasible_points();
    if (pts.empty() || !solve_relaxation()) continue;
    const std::vector<double> root = x;
    // The root, then both children of every fractional column.
    std::vector<std::pair<std::vector<double>, std::vector<double>>> nodes = {{m.lb, m.ub}};
    for (int j = 0; j < m.cols(); ++j) {
      const double v = root[size_t(j)];
      if (types[size_t(j)] == 'C' || std::fabs(v - std::round(v)) < 1e-6) continue;
      std::vector<double> lo = m.lb, up = m.ub;
      up[size_t(j)] = std::floor(v);
      nodes.push_back({m.lb, up});
      lo[size_t(j)] = std::ceil(v);
      nodes.push_back({lo, m.ub});
    }
    for (size_t k = 0; k < nodes.size(); ++k) {
      if (!solve_relaxation(nodes[k].first, nodes[k].second)) continue;
      context_at(x, partners);
      mipcpool_clearcutlist(in(), list);
      int32_t cuts = 0;
      ASSERT_EQ(separate(0, 1000, 3, &cuts), 0);
      int32_t listed = 0;
      const double w = worst_in_list(pts, &listed);
      EXPECT_EQ(listed, cuts);
      if (listed > 0) {
        EXPECT_LE(w, 1e-6) << "model " << model << " node " << k;
      }
      total += cuts;
      if (k > 0) at_nodes += cuts;
    }
  }
  EXPECT_GT(total, 20);
  EXPECT_GT(at_nodes, 10);
}

// A fixed-charge node: the modes select the families by cut type, and a
// cut limit of one stops the loop after one cut.
TEST_F(MixSeparator, ModesAndLimits) {
  Lcg g(3);
  flowgen::FixedCharge fc = flowgen::fixed_charge(g, 3, 1);
  // Cheap arcs far too small for the demand alone: the LP opens them
  // fractionally.
  load(fc.mip, fc.types);
  ASSERT_TRUE(solve_relaxation());
  struct Case {
    int32_t mode;
    uint32_t allowed;  // bit per cut type
  } cases[] = {{kMixFlowCovers, 1u << 2}, {kMixRounding, 1u << 5}, {0, (1u << 2) | (1u << 5)}};
  uint32_t seen = 0;
  for (const Case &c : cases) {
    context_at(x, fc.partners);
    mipcpool_clearcutlist(in(), list);
    int32_t cuts = 0;
    ASSERT_EQ(separate(c.mode, 1000, 3, &cuts), 0);
    const uint32_t t = types_in_list();
    EXPECT_EQ(t & ~c.allowed, 0u) << c.mode;
    seen |= t;
    if (cuts > 1) {
      context_at(x, fc.partners);
      mipcpool_clearcutlist(in(), list);
      ASSERT_EQ(separate(c.mode, 1, 3, &cuts), 0);
      EXPECT_EQ(cuts, 1) << c.mode;
    }
  }
  EXPECT_NE(seen & (1u << 2), 0u);
  // No budget: nothing is done.
  context_at(x, fc.partners);
  mipcpool_clearcutlist(in(), list);
  int32_t cuts = -1;
  ASSERT_EQ(separate(0, 0, 3, &cuts), 0);
  EXPECT_EQ(cuts, 0);
}

TEST_F(MixSeparator, RowsOverUnitBinariesAreLeftAlone) {
  // Packing rows over binaries (classes 0 to 10) start no path.
  bruteforce::Mip m;
  m.objsen = -1;
  m.obj = {1, 1, 1};
  m.lb = {0, 0, 0};
  m.ub = {1, 1, 1};
  m.ctype = "BBB";
  m.rows.push_back({'L', 1, 0, {0, 1}, {1, 1}});
  m.rows.push_back({'L', 1, 0, {1, 2}, {1, 1}});
  m.rows.push_back({'L', 1, 0, {0, 2}, {1, 1}});
  load(m, m.ctype);
  ASSERT_TRUE(solve_relaxation());
  context_at(x);
  int32_t cuts = -1;
  ASSERT_EQ(separate(0, 1000, 3, &cuts), 0);
  EXPECT_EQ(cuts, 0);
  EXPECT_EQ(list->count, 0);
}

TEST_F(MixSeparator, PathsTightenTheBoundsTheirRowsImply) {
  // 3 y0 + 2 y1 + z <= 4.5 with y integers in [0, 5] and z in [0, 100]:
  // y0 <= 1, y1 <= 2 and z <= 4.5 follow. A path tightens the context's
  // global bounds so; with aggregation limit 0 the row goes to the
  // generators untouched and the bounds stay. (The LP point y0 = 1.5,
  // z = 0 leaves z at its bound, so the row defines no column and starts
  // a path of its own.)
  bruteforce::Mip m;
  m.objsen = -1;
  m.obj = {3, 2, 0.5};
  m.lb = {0, 0, 0};
  m.ub = {5, 5, 100};
  m.ctype = "IIC";
  m.rows.push_back({'L', 4.5, 0, {0, 1, 2}, {3, 2, 1}});
  load(m, m.ctype);
  ASSERT_TRUE(solve_relaxation());
  struct Case {
    int32_t agg;
    double ub[3];
  } cases[] = {{3, {1, 2, 4.5}}, {0, {5, 5, 100}}};
  for (const Case &c : cases) {
    context_at(x);
    mipcpool_clearcutlist(in(), list);
    ASSERT_EQ(separate(0, 1000, c.agg), 0);
    for (int j = 0; j < 3; ++j) {
      EXPECT_GE(ctx->ub[j], c.ub[j]) << "aggregation " << c.agg << " column " << j;
      EXPECT_LT(ctx->ub[j], c.ub[j] + 1e-4) << "aggregation " << c.agg << " column " << j;
    }
  }
}

// Mixed knapsacks over general integers and two continuous columns
// through the exports (Gomory cuts off): the optimum is the same with the
// families on and off, and only "on" counts their cuts.
TEST(MixSearch, MixedKnapsackOptimum) {
  int s = 0;
  ZLVENVptr env = ZLVopenZELVO(&s);
  ASSERT_EQ(s, 0);
  const int ni = 8, nc = 2, n = ni + nc;
  Lcg g(5);
  std::vector<double> obj, lb(size_t(n), 0.0), ub;
  std::string ctype;
  for (int j = 0; j < ni; ++j) obj.push_back(-g.range(5, 20)), ub.push_back(g.range(3, 6)), ctype += 'I';
  for (int j = 0; j < nc; ++j) obj.push_back(-g.range(1, 3)), ub.push_back(10), ctype += 'C';
  std::vector<std::vector<double>> rows(3);
  std::vector<double> rhs;
  for (auto &r : rows) {
    double sum = 0;
    for (int j = 0; j < n; ++j) {
      r.push_back(j < ni ? g.range(3, 17) : g.range(1, 4));
      sum += r.back() * ub[size_t(j)];
    }
    rhs.push_back(std::floor(sum / 3) + 0.5);
  }
  double objs[2] = {0, 0};
  int counts[2] = {0, 0};
  for (int run = 0; run < 2; ++run) {
    ZLVLPptr lp = ZLVcreateprob(env, &s, "mixknap");
    ASSERT_NE(lp, nullptr);
    ASSERT_EQ(ZLVnewcols(env, lp, n, obj.data(), lb.data(), ub.data(), ctype.c_str(), nullptr), 0);
    std::vector<int> ind;
    for (int j = 0; j < n; ++j) ind.push_back(j);
    for (size_t i = 0; i < rows.size(); ++i) {
      const ZLVNNZ beg = 0;
      const char sense = 'L';
      ASSERT_EQ(ZLVaddrows(env, lp, 0, 1, ZLVNNZ(n), &rhs[i], &sense, &beg, ind.data(), rows[i].data(), nullptr,
                           nullptr),
                0);
    }
    const int off = run == 0 ? 0 : -1;
    ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_MIRCUTS, off), 0);
    ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_FLOWCOVERS, off), 0);
    ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_FRACCUTS, -1), 0);
    ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_THREADS, 1), 0);
    ASSERT_EQ(ZLVmipopt(env, lp), 0);
    EXPECT_EQ(ZLVgetstat(env, lp), 101);
    ASSERT_EQ(ZLVgetobjval(env, lp, &objs[run]), 0);
    int flow = 0, mir = 0;
    ASSERT_EQ(ZLVgetnumcuts(env, lp, 2, &flow), 0);
    ASSERT_EQ(ZLVgetnumcuts(env, lp, 5, &mir), 0);
    counts[run] = flow + mir;
    ZLVfreeprob(env, &lp);
  }
  EXPECT_NEAR(objs[0], objs[1], 1e-6);
  EXPECT_GT(counts[0], 0);
  EXPECT_EQ(counts[1], 0);
  ZLVcloseZELVO(&env);
}

}  // namespace
