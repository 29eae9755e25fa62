// Flow path cuts: every cut found on generated fixed-charge paths holds at
// every enumerated feasible point; rows that must never join a path; shared
// partners; and the separator's gates.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "mipflow_fixture.h"
#include "zelvo/mip/mipcpool.h"
#include "zelvo/mipstruct/mipfpath.h"

namespace {

// A chain of node rows r_i: a_i (+ f_{i-1}) - f_i - o_i <= d_i (or =),
// inflow arcs a_i <= u_i y_i switched by binaries y_i, the path arcs f_i
// and outflows o_i; optionally a second inflow b into row 1 that shares
// y_0. Columns: y first, then a, f, o, b. A demand row over the inflows
// makes the flow go somewhere.
struct Chain {
  bruteforce::Mip mip;
  std::string types;
  std::vector<int32_t> partners;
  int nodes = 0;
};

Chain chain(Lcg &g, int nodes, bool shared) {
  Chain c;
  c.nodes = nodes;
  bruteforce::Mip &m = c.mip;
  auto col = [&](double lo, double up, char t, double cost) {
    m.obj.push_back(cost);
    m.lb.push_back(lo);
    m.ub.push_back(up);
    m.ctype += t;
    return int(m.obj.size()) - 1;
  };
  std::vector<int> y, a, f, o;
  for (int i = 0; i < nodes; ++i) y.push_back(col(0, 1, 'B', g.range(3, 8)));
  for (int i = 0; i < nodes; ++i) a.push_back(col(0, g.range(2, 3), 'I', -g.range(1, 3)));
  for (int i = 0; i + 1 < nodes; ++i) f.push_back(col(0, g.range(2, 3), 'I', 0));
  const int outs = g.range(1, 2);
  for (int i = 0; i < outs; ++i) o.push_back(col(0, g.range(1, 2), 'I', g.range(0, 2)));
  const int b = shared ? col(0, 2, 'I', -1) : -1;
  c.types = std::string(size_t(nodes), 'B') + std::string(m.obj.size() - size_t(nodes), 'C');
  c.partners.assign(m.obj.size(), -1);
  for (int i = 0; i < nodes; ++i) {
    c.partners[size_t(a[size_t(i)])] = y[size_t(i)];
    m.rows.push_back({'L', 0, 0, {a[size_t(i)], y[size_t(i)]}, {1.0, -m.ub[size_t(a[size_t(i)])]}});
  }
  if (b >= 0) {
    c.partners[size_t(b)] = y[0];
    m.rows.push_back({'L', 0, 0, {b, y[0]}, {1.0, -2.0}});
  }
  for (int i = 0; i < nodes; ++i) {
    bruteforce::Row r{g.range(0, 2) == 0 ? 'E' : 'L', double(g.range(0, 2)), 0, {a[size_t(i)]}, {1.0}};
    if (i > 0) r.cols.push_back(f[size_t(i - 1)]), r.vals.push_back(1.0);
    if (i + 1 < nodes) r.cols.push_back(f[size_t(i)]), r.vals.push_back(-1.0);
    const int k = i - (nodes - outs);
    if (k >= 0) r.cols.push_back(o[size_t(k)]), r.vals.push_back(-1.0);
    if (i == 1 && b >= 0) r.cols.push_back(b), r.vals.push_back(1.0);
    m.rows.push_back(r);
  }
  bruteforce::Row dem{'G', double(g.range(1, 3)), 0, a, std::vector<double>(a.size(), 1.0)};
  m.rows.push_back(dem);
  return c;
}

class FlowPath : public FlowCutFixture {
 protected:
  // Runs the path search from every row at the point; checks each cut
  // against the points and returns the number of cuts (worst excess out).
  int cuts_at(const std::vector<double> &point, const std::vector<int32_t> &partners,
              const std::vector<std::vector<double>> &pts, double *worst_excess,
              std::vector<std::vector<int32_t>> *supports = nullptr) {
    context_at(point, partners);
    const int32_t n = ctx->ncols;
    std::vector<int32_t> idx(size_t(n) + 1);
    std::vector<double> val(size_t(n) + 1);
    int found = 0;
    for (int32_t r = 0; r < ctx->nrows; ++r) {
      int32_t len = 0;
      double rhs = 0;
      EXPECT_EQ(mipfpath_find_path(in(), ctx, r, partners.data(), &len, &rhs, idx.data(), val.data()), 0);
      if (len <= 0) continue;
      ++found;
      *worst_excess = std::max(*worst_excess, worst(pts, len, idx.data(), val.data(), rhs));
      double act = 0;
      for (int32_t k = 0; k < len; ++k) act += val[size_t(k)] * point[size_t(idx[size_t(k)])];
      EXPECT_GT(act - rhs, 0.1) << "a returned cut is violated at the point";
      if (supports != nullptr) supports->emplace_back(idx.begin(), idx.begin() + len);
    }
    return found;
  }
};

TEST_F(FlowPath, CutsHoldAtEveryFeasiblePoint) {
  Lcg g(5);
  int total = 0;
  double excess = -1e30;
  for (int model = 0; model < 24; ++model) {
    const Chain c = chain(g, 3 + model % 2, model % 3 == 0);
    load(c.mip, c.types);
    const auto pts = feasible_points();
    ASSERT_FALSE(pts.empty());
    // The relaxation's point and random points with fractional switches.
    std::vector<std::vector<double>> points;
    if (solve_relaxation()) points.push_back(x);
    for (int k = 0; k < 40; ++k) {
      std::vector<double> p(c.mip.obj.size());
      for (size_t j = 0; j < p.size(); ++j)
        p[j] = c.mip.ctype[j] == 'B' ? g.range(0, 10) / 10.0 : g.range(0, int(4 * c.mip.ub[j])) / 4.0;
      points.push_back(p);
    }
    for (const auto &p : points) total += cuts_at(p, c.partners, pts, &excess);
  }
  EXPECT_GT(total, 10);
  EXPECT_LE(excess, 1e-6);
}

// One chain y0,y1 | a0,a1 | f | o: r0: a0 - f <= 0, r1: a1 + f - o <= 1,
// with a point that sends a0 = 2 at y0 = 0.5 along the path. The variants
// break row 1 in one way each: the path then cannot reach two rows.
TEST_F(FlowPath, RowsThatNeverJoinAPath) {
  struct Case {
    const char *what;
    char sense;
    double coef;     // coefficient of f in row 1
    char otype;      // type of o in the context
    double olb;      // lower bound of o
    bool cut;
  };
  const Case cases[] = {{"usable", 'L', 1.0, 'C', 0, true},   {"sense G", 'G', 1.0, 'C', 0, false},
                        {"sense R", 'R', 1.0, 'C', 0, false}, {"non-unit", 'L', 2.0, 'C', 0, false},
                        {"binary", 'L', 1.0, 'B', 0, false},  {"negative lb", 'L', 1.0, 'C', -1, false}};
  for (const Case &t : cases) {
    bruteforce::Mip m;
    m.obj = {1, 1, 0, 0, 0, 0};
    m.lb = {0, 0, 0, 0, 0, t.olb};
    m.ub = {1, 1, 2, 2, 2, 1};
    m.ctype = "BBIIII";
    m.rows = {{'L', 0, 0, {2, 0}, {1, -2}},
              {'L', 0, 0, {3, 1}, {1, -2}},
              {'L', 0, 0, {2, 4}, {1, -1}},
              {t.sense, 1, t.sense == 'R' ? 1.0 : 0.0, {3, 4, 5}, {1, t.coef, -1}}};
    std::string types = "BBCCC";
    types += t.otype;
    load(m, types);
    const std::vector<int32_t> partners = {-1, -1, 0, 1, -1, -1};
    const std::vector<double> point = {0.5, 0, 2, 0, 2, 0};
    double excess = -1e30;
    const auto pts = feasible_points();
    const int found = cuts_at(point, partners, pts, &excess);
    EXPECT_EQ(found > 0, t.cut) << t.what;
    if (found > 0) {
      EXPECT_LE(excess, 1e-6) << t.what;
    }
  }
}

// The chain above, usable, at a point with outflow o = 0.8: with o's bound
// 1 the outflow is taken at its bound (not in the cut, the supply grows);
// with no bound it stays in the cut with -1. A start row whose own score
// exceeds 0.1 (row 1 here) gives no cut.
TEST_F(FlowPath, OutflowAtItsBoundOrInTheCut) {
  bruteforce::Mip m;
  m.obj = {1, 1, 0, 0, 0, 0};
  m.lb = {0, 0, 0, 0, 0, 0};
  m.ub = {1, 1, 2, 2, 2, 1};
  m.ctype = "BBIIII";
  m.rows = {{'L', 0, 0, {2, 0}, {1, -2}},
            {'L', 0, 0, {3, 1}, {1, -2}},
            {'L', 0, 0, {2, 4}, {1, -1}},
            {'L', 1, 0, {3, 4, 5}, {1, 1, -1}}};
  load(m, "BBCCCC");
  const std::vector<int32_t> partners = {-1, -1, 0, 1, -1, -1};
  const auto pts = feasible_points();
  for (bool bounded : {true, false}) {
    context_at({0.5, 0, 2, 0, 2, 0.8}, partners);
    if (!bounded) ctx->ub[5] = 1e20;
    std::vector<int32_t> idx(8);
    std::vector<double> val(8);
    int32_t len = 0;
    double rhs = 0;
    ASSERT_EQ(mipfpath_find_path(in(), ctx, 2, partners.data(), &len, &rhs, idx.data(), val.data()), 0);
    ASSERT_GT(len, 0) << bounded;
    EXPECT_LE(worst(pts, len, idx.data(), val.data(), rhs), 1e-6);
    double coef_o = 0, coef_y = 0;
    for (int32_t k = 0; k < len; ++k) {
      if (idx[size_t(k)] == 5) coef_o = val[size_t(k)];
      if (idx[size_t(k)] == 0) coef_y = val[size_t(k)];
    }
    EXPECT_DOUBLE_EQ(coef_o, bounded ? 0.0 : -1.0);
    EXPECT_DOUBLE_EQ(coef_y, bounded ? -2.0 : -1.0);
    ASSERT_EQ(mipfpath_find_path(in(), ctx, 3, partners.data(), &len, &rhs, idx.data(), val.data()), 0);
    EXPECT_EQ(len, 0);
  }
}

// Two inflow arcs on one binary: the binary appears once, with minus the
// larger capacity; an arc without partner only raises the right-hand side.
TEST_F(FlowPath, SharedAndMissingPartners) {
  // y | a, b, c, f: r0: a - f <= 0; r1: b + c + f <= 1 (c has no partner).
  bruteforce::Mip m;
  m.obj = {1, 0, 0, 0, 0};
  m.lb = {0, 0, 0, 0, 0};
  m.ub = {1, 2, 2, 2, 2};
  m.ctype = "BIIII";
  m.rows = {{'L', 0, 0, {1, 0}, {1, -2}},
            {'L', 0, 0, {2, 0}, {1, -2}},
            {'L', 0, 0, {1, 4}, {1, -1}},
            {'L', 1, 0, {2, 3, 4}, {1, 1, 1}}};
  load(m, "BCCCC");
  const std::vector<int32_t> partners = {-1, 0, 0, -1, -1};
  const auto pts = feasible_points();
  const std::vector<double> point = {0.3, 1.5, 0.6, 1.2, 1.5};
  context_at(point, partners);
  std::vector<int32_t> idx(6);
  std::vector<double> val(6);
  int32_t len = 0;
  double rhs = 0;
  ASSERT_EQ(mipfpath_find_path(in(), ctx, 2, partners.data(), &len, &rhs, idx.data(), val.data()), 0);
  ASSERT_GT(len, 0);
  EXPECT_LE(worst(pts, len, idx.data(), val.data(), rhs), 1e-6);
  idx.resize(size_t(len));
  EXPECT_EQ(std::count(idx.begin(), idx.end(), 0), 1);
  EXPECT_EQ(std::count(idx.begin(), idx.end(), 3), 1);
  for (int32_t k = 0; k < len; ++k) {
    if (idx[size_t(k)] == 0) {
      EXPECT_DOUBLE_EQ(val[size_t(k)], -1.0);
    }
  }
  EXPECT_DOUBLE_EQ(rhs, 1.0);
}

TEST_F(FlowPath, SeparatorGates) {
  bruteforce::Mip m;
  m.obj = {1, 0};
  m.lb = {0, 0};
  m.ub = {1, 2};
  m.ctype = "BI";
  m.rows = {{'L', 0, 0, {1, 0}, {1, -2}}};
  load(m, "BC");
  context_at({0.5, 1});
  int32_t cuts = -1;
  int64_t nz = -1;
  // No search state (no implication table): nothing, outputs cleared.
  EXPECT_EQ(mipfpath_separate(in(), lp, lp, nullptr, nullptr, ctx, 10, 100, nullptr, 0, &cuts, &nz), 0);
  EXPECT_EQ(cuts, 0);
  EXPECT_EQ(nz, 0);
  EXPECT_EQ(mipfpath_separate(in(), lp, lp, nullptr, nullptr, nullptr, 10, 100, nullptr, 0, &cuts, &nz), 1004);
  int32_t len = -1;
  double rhs = 0;
  EXPECT_EQ(mipfpath_find_path(in(), nullptr, 0, nullptr, &len, &rhs, nullptr, nullptr), 1004);
  EXPECT_EQ(len, 0);
  // Out-of-range start rows give nothing.
  std::vector<int32_t> idx(4);
  std::vector<double> val(4);
  for (int32_t r : {-1, 1, 1000}) {
    EXPECT_EQ(mipfpath_find_path(in(), ctx, r, nullptr, &len, &rhs, idx.data(), val.data()), 0);
    EXPECT_EQ(len, 0);
  }
}

}  // namespace
