// Shared set-up of the flow cover and rounding cut tests: a separation
// context over a tiny MIP's rows at a chosen point, the enumeration of the
// MIP's feasible points, and generated fixed-charge flows, general-integer
// rows and knapsacks.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "bruteforce.h"
#include "structenv.h"
#include "zelvo.h"
#include "zelvo/env/env.h"
#include "zelvo/mip/mipcutlist.h"
#include "zelvo/mipstruct/mipcck.h"

class FlowCutFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    int s = 0;
    env = env_openzelvo(&s);
    ASSERT_NE(env, nullptr);
    ASSERT_EQ(mipcpool_newcutlist(in(), 16, 4096, kCutDupNone, 0, nullptr, &list), 0);
  }
  void TearDown() override {
    release();
    mipcpool_freecutlist(in(), &list);
    ZLVcloseZELVO(&env);
  }
  ZLVENV *in() { return env->inner != nullptr ? env->inner : env; }
  void release() {
    mipcck_free_slot(in(), &base);
    mipcck_free_slot(in(), &out);
    mipcck_context_free(in(), &ctx);
    if (lp != nullptr) ZLVfreeprob(env, &lp);
  }

  // Loads mip as an LP; types: the context's column types (flows may be
  // 'C' there while the enumeration steps them through integers).
  void load(const bruteforce::Mip &mip, const std::string &types) {
    release();
    mip_ = mip;
    int s = 0;
    lp = ZLVcreateprob(env, &s, "flow");
    ASSERT_NE(lp, nullptr);
    ASSERT_EQ(bruteforce::load(env, lp, mip), 0);
    ASSERT_EQ(ZLVchgprobtype(env, lp, 0), 0);
    types_ = types;
  }
  // Solves the relaxation within lb..ub (node bounds; empty: the MIP's)
  // and returns whether it is optimal; x gets the solution.
  bool solve_relaxation(const std::vector<double> &lb = {}, const std::vector<double> &ub = {}) {
    const int n = mip_.cols();
    for (int j = 0; j < n; ++j) {
      const double l = lb.empty() ? mip_.lb[size_t(j)] : lb[size_t(j)];
      const double u = ub.empty() ? mip_.ub[size_t(j)] : ub[size_t(j)];
      ZLVchgbds(env, lp, 1, &j, "L", &l);
      ZLVchgbds(env, lp, 1, &j, "U", &u);
    }
    if (ZLVlpopt(env, lp) != 0 || ZLVgetstat(env, lp) != 1) return false;
    x.assign(size_t(n), 0.0);
    return ZLVgetx(env, lp, x.data(), 0, n - 1) == 0;
  }
  // A fresh context over the rows with the MIP's (global) bounds at point.
  void context_at(const std::vector<double> &point, const std::vector<int32_t> &partners = {}) {
    mipcck_free_slot(in(), &base);
    mipcck_free_slot(in(), &out);
    mipcck_context_free(in(), &ctx);
    ASSERT_EQ(mipcck_context_new(in(), &ctx, nullptr, lp, nullptr, 1, 1, 1), 0);
    ASSERT_EQ(mipcck_load_types(in(), ctx, lp, types_.c_str()), 0);
    ASSERT_EQ(mipcck_load_bounds(in(), ctx, mip_.lb.data(), mip_.ub.data()), 0);
    ASSERT_EQ(mipcck_load_points(in(), ctx, nullptr, point.data()), 0);
    ASSERT_EQ(mipcck_load_vub_partners(in(), ctx, nullptr), 0);
    for (size_t j = 0; j < partners.size(); ++j) ctx->vub_partner[j] = partners[j];
    ctx->model_rows = ctx->nrows;
    ASSERT_EQ(mipcck_cutrow_new(in(), &base, ctx), 0);
    ASSERT_EQ(mipcck_cutrow_new(in(), &out, ctx), 0);
  }

  // Every integer point of the box that satisfies the rows.
  std::vector<std::vector<double>> feasible_points() const {
    std::vector<std::vector<double>> pts;
    const int n = mip_.cols();
    std::vector<double> p(mip_.lb);
    for (;;) {
      if (bruteforce::feasible(mip_, p)) pts.push_back(p);
      int j = 0;
      while (j < n && p[size_t(j)] >= mip_.ub[size_t(j)]) p[size_t(j)] = mip_.lb[size_t(j)], ++j;
      if (j == n) break;
      p[size_t(j)] += 1.0;
    }
    return pts;
  }
  // Largest excess of a row over its rhs at the points.
  static double worst(const std::vector<std::vector<double>> &pts, int32_t len, const int32_t *idx,
                      const double *val, double rhs) {
    double w = -1e30;
    for (const auto &p : pts) {
      double act = 0.0;
      for (int32_t k = 0; k < len; ++k) act += val[k] * p[size_t(idx[k])];
      w = std::max(w, act - rhs);
    }
    return w;
  }
  // Largest excess over the points of the cuts in the list, with the count.
  double worst_in_list(const std::vector<std::vector<double>> &pts, int32_t *count = nullptr) {
    double w = -1e30;
    int32_t c = 0;
    for (int32_t pos = 0; pos < list->count; ++pos) {
      CutRecord *cut = nullptr;
      if (mipcpool_getcut(list, pos, &cut) != 0 || cut == nullptr) continue;
      ++c;
      w = std::max(w, worst(pts, cut->nnz, cut->indices, cut->values, cut->rhs));
    }
    if (count != nullptr) *count = c;
    return w;
  }

  ZLVENV *env = nullptr;
  ZLVLP *lp = nullptr;
  SeparationContext *ctx = nullptr;
  CutList *list = nullptr;
  CutRow *base = nullptr, *out = nullptr;
  std::vector<double> x;
  bruteforce::Mip mip_;
  std::string types_;
};

namespace flowgen {

// Single-node fixed-charge flows: inflows f_j <= u_j y_j into a node with
// demand d and outflows g_k <= v_k z_k; columns y (binary) first, then the
// flows. Enumerated flows are integral; partners give each flow its binary.
struct FixedCharge {
  bruteforce::Mip mip;
  std::string types;  // flows continuous
  std::vector<int32_t> partners;
};

inline FixedCharge fixed_charge(Lcg &g, int arcs_in, int arcs_out) {
  FixedCharge fc;
  bruteforce::Mip &m = fc.mip;
  const int a = arcs_in + arcs_out;
  m.objsen = 1;
  for (int j = 0; j < a; ++j) {
    m.obj.push_back(g.range(2, 9));
    m.lb.push_back(0);
    m.ub.push_back(1);
    m.ctype += 'B';
  }
  std::vector<int> ucap(static_cast<size_t>(a));
  for (int j = 0; j < a; ++j) {
    ucap[size_t(j)] = g.range(1, 4);
    m.obj.push_back(j < arcs_in ? g.range(0, 2) : -g.range(0, 1));
    m.lb.push_back(0);
    m.ub.push_back(ucap[size_t(j)]);
    m.ctype += 'I';
  }
  fc.types = std::string(size_t(a), 'B') + std::string(size_t(a), 'C');
  fc.partners.assign(size_t(2 * a), -1);
  for (int j = 0; j < a; ++j) {
    fc.partners[size_t(a + j)] = j;
    m.rows.push_back({'L', 0, 0, {a + j, j}, {1.0, -double(ucap[size_t(j)])}});
  }
  // Node balance: inflow - outflow >= demand.
  bruteforce::Row bal{'G', double(g.range(2, 5)), 0, {}, {}};
  for (int j = 0; j < a; ++j) {
    bal.cols.push_back(a + j);
    bal.vals.push_back(j < arcs_in ? 1.0 : -1.0);
  }
  m.rows.push_back(bal);
  return fc;
}

// General-integer rows: two or three rows over integer columns 0..3 with
// mixed-sign coefficients and a binary or two.
inline bruteforce::Mip integer_rows(Lcg &g, int n) {
  bruteforce::Mip m;
  m.objsen = -1;
  for (int j = 0; j < n; ++j) {
    m.obj.push_back(g.range(1, 6));
    m.lb.push_back(0);
    const bool bin = j % 3 == 2;
    m.ub.push_back(bin ? 1 : g.range(2, 3));
    m.ctype += bin ? 'B' : 'I';
  }
  const int rows = g.range(2, 3);
  for (int r = 0; r < rows; ++r) {
    bruteforce::Row row{r == 2 ? 'G' : 'L', 0, 0, {}, {}};
    double sum = 0;
    for (int j = 0; j < n; ++j) {
      if (g.range(0, 3) == 0) continue;
      const double v = g.range(-3, 7) + (g.range(0, 3) == 0 ? 0.5 : 0.0);
      if (v == 0) continue;
      row.cols.push_back(j);
      row.vals.push_back(v);
      sum += std::fabs(v) * m.ub[size_t(j)];
    }
    row.rhs = row.sense == 'G' ? -std::floor(sum / 4) : std::floor(sum / 3) + 0.5;
    m.rows.push_back(row);
  }
  return m;
}

// A knapsack over binaries and one general integer.
inline bruteforce::Mip knapsack(Lcg &g, int n) {
  bruteforce::Mip m;
  m.objsen = -1;
  bruteforce::Row row{'L', 0, 0, {}, {}};
  double sum = 0;
  for (int j = 0; j < n; ++j) {
    m.obj.push_back(g.range(3, 12));
    m.lb.push_back(0);
    const bool gen = j == n - 1;
    m.ub.push_back(gen ? 3 : 1);
    m.ctype += gen ? 'I' : 'B';
    const double w = g.range(2, 9);
    row.cols.push_back(j);
    row.vals.push_back(w);
    sum += w * m.ub[size_t(j)];
  }
  row.rhs = std::floor(sum / 2);
  m.rows.push_back(row);
  return m;
}

}  // namespace flowgen
