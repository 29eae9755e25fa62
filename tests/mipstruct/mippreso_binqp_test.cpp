// Binary terms of a quadratic objective on hand-made presolve states:
// squares move into the linear costs, products with a binary factor become
// product columns with their envelope rows, and the linear problem left
// has the optimum of the quadratic one.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "mippass_fixture.h"

using namespace mippass;

namespace {

using Term = std::tuple<int, int, double>;  // (k, p, q), stored at (k, p) and (p, k)

class BinaryQp : public PassFixture {
 protected:
  // The state of m with the quadratic objective of the terms in column form.
  PresolveState *with_q(const bruteforce::Mip &m, const std::vector<Term> &terms) {
    PresolveState *ps = build(m);
    if (ps == nullptr) return nullptr;
    Allocator *a = env->allocator;
    const int32_t cap = ps->col_capacity;
    std::vector<std::vector<std::pair<int, double>>> cols(size_t(ps->ncols));
    for (const auto &[k, p, q] : terms) {
      cols[size_t(k)].push_back({p, q});
      if (p != k) cols[size_t(p)].push_back({k, q});
    }
    int64_t nnz = 0;
    for (const auto &c : cols) nnz += int64_t(c.size());
    ps->q_start = static_cast<int64_t *>(zlvsys_calloc(a, size_t(cap) + 1, sizeof(int64_t)));
    ps->q_count = static_cast<int32_t *>(zlvsys_calloc(a, size_t(cap), sizeof(int32_t)));
    ps->q_rowidx = static_cast<int32_t *>(zlvsys_calloc(a, size_t(nnz) + 1, sizeof(int32_t)));
    ps->q_value = static_cast<double *>(zlvsys_calloc(a, size_t(nnz) + 1, sizeof(double)));
    int64_t at = 0;
    for (int32_t j = 0; j < ps->ncols; ++j) {
      ps->q_start[j] = at;
      ps->q_count[j] = int32_t(cols[size_t(j)].size());
      for (const auto &[p, q] : cols[size_t(j)]) {
        ps->q_rowidx[at] = p;
        ps->q_value[at++] = q;
      }
    }
    for (int32_t j = ps->ncols; j <= cap; ++j) ps->q_start[j] = at;
    ps->q_nnz = nnz;
    return ps;
  }
  int linearize() { return mippreso_linearize_binary_products(env, lp, lp->presolve); }
  // Live entries of row i as (column, value).
  std::vector<std::pair<int, double>> row(int32_t i) const {
    const PresolveState *ps = lp->presolve;
    std::vector<std::pair<int, double>> out;
    for (int64_t k = ps->row_start[i]; k < ps->row_end[i]; ++k) out.push_back({ps->row_colidx[k], ps->row_value[k]});
    return out;
  }
};

bruteforce::Mip box(std::string ctype, std::vector<double> lb, std::vector<double> ub, int objsen = 1) {
  bruteforce::Mip m;
  m.objsen = objsen;
  m.ctype = std::move(ctype);
  m.lb = std::move(lb);
  m.ub = std::move(ub);
  m.obj.assign(m.lb.size(), 0.0);
  // One row so that the state has a matrix.
  m.rows.push_back({'L', 100, 0, {0}, {1}});
  return m;
}

using Entries = std::vector<std::pair<int, double>>;

TEST_F(BinaryQp, ProductsBecomeColumnsWithEnvelopeRows) {
  // Minimising 3 x y: a binary z of cost 3 with -z <= 0 (zeros dropped)
  // and x + y - z <= 1.
  PresolveState *ps = with_q(box("BB", {0, 0}, {1, 1}), {{0, 1, 3.0}});
  ASSERT_EQ(linearize(), 0);
  ASSERT_EQ(ps->ncols, 3);
  EXPECT_EQ(ps->ctype[2], 'B');
  EXPECT_EQ(ps->obj[2], 3.0);
  EXPECT_EQ(ps->q_start, nullptr);
  EXPECT_EQ(ps->sense[1], 'L');
  EXPECT_EQ(ps->rhs[1], 0.0);
  EXPECT_EQ(row(1), (Entries{{2, -1.0}}));
  EXPECT_EQ(ps->rhs[2], 1.0);
  EXPECT_EQ(row(2), (Entries{{0, 1.0}, {1, 1.0}, {2, -1.0}}));
  const AuxReductionRecord *r = ps->aux_reduction_top;
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->column, 2);
  EXPECT_EQ(r->value, 3.0);
  EXPECT_EQ(std::vector<int32_t>(r->indices, r->indices + 3), (std::vector<int32_t>{-6, 0, 1}));
  // Maximising: >= rows 0 x + y - z >= 0 and x + 0 y - z >= 0.
  ps = with_q(box("BB", {0, 0}, {1, 1}, -1), {{0, 1, 3.0}});
  ASSERT_EQ(linearize(), 0);
  EXPECT_EQ(ps->sense[1], 'G');
  EXPECT_EQ(row(1), (Entries{{1, 1.0}, {2, -1.0}}));
  EXPECT_EQ(row(2), (Entries{{0, 1.0}, {2, -1.0}}));
  // A binary times a continuous column in [-2, 5]: z continuous in [-2, 5].
  ps = with_q(box("BC", {0, -2}, {1, 5}), {{0, 1, 1.0}});
  ASSERT_EQ(linearize(), 0);
  EXPECT_EQ(ps->ctype[2], 'C');
  EXPECT_EQ(ps->lb[2], -2.0);
  EXPECT_EQ(ps->ub[2], 5.0);
  // An unbounded partner keeps the product quadratic.
  ps = with_q(box("BC", {0, 0}, {1, INF}), {{0, 1, 1.0}, {0, 0, 4.0}});
  ASSERT_EQ(linearize(), 0);
  EXPECT_EQ(ps->ncols, 2);
  ASSERT_NE(ps->q_start, nullptr);
  EXPECT_EQ(ps->q_count[0], 2);
  EXPECT_EQ(ps->q_count[1], 1);
  EXPECT_EQ(ps->obj[0], 0.0);
}

TEST_F(BinaryQp, SquaresOfBinariesMoveToTheLinearCost) {
  // Column form.
  PresolveState *ps = with_q(box("BI", {0, 0}, {1, 3}), {{0, 0, 4.0}, {1, 1, 6.0}});
  mippreso_binary_squares(lp, ps, clk());
  EXPECT_EQ(ps->obj[0], 2.0);
  EXPECT_EQ(ps->q_count[0], 0);
  EXPECT_EQ(ps->obj[1], 0.0);  // not binary
  EXPECT_EQ(ps->q_count[1], 1);
  EXPECT_EQ(ps->coefs_modified, 1);
  // Diagonal only.
  ps = build(box("BI", {0, 0}, {1, 3}));
  ps->q_diag = static_cast<double *>(zlvsys_calloc(env->allocator, size_t(ps->col_capacity), sizeof(double)));
  ps->q_diag[0] = 4.0;
  ps->q_diag[1] = 6.0;
  mippreso_binary_squares(lp, ps, clk());
  EXPECT_EQ(ps->obj[0], 2.0);
  EXPECT_EQ(ps->q_diag[0], 0.0);
  EXPECT_EQ(ps->q_diag[1], 6.0);
}

// Generated quadratic objectives over binaries and small integers: every
// term has a binary factor, so the linear problem left holds the quadratic
// optimum.
TEST_F(BinaryQp, LinearProblemKeepsTheQuadraticOptimum) {
  std::mt19937 g(31);
  std::uniform_int_distribution<int> coef(-4, 4), col(0, 4);
  for (int seed = 0; seed < 60; ++seed) {
    bruteforce::Mip m = random_mip(g, 5, 2, 0.6);
    for (bruteforce::Row &r : m.rows)
      if (r.sense == 'R') r.sense = 'L';
    for (int j = 0; j < 5; ++j) {
      m.lb[size_t(j)] = j < 3 ? 0 : -1;
      m.ub[size_t(j)] = j < 3 ? 1 : 2;
      m.ctype[size_t(j)] = j < 3 ? 'B' : 'I';
    }
    std::vector<Term> terms;
    for (int t = 0; t < 4; ++t) {
      const int k = col(g) % 3, p = col(g);
      if (k == p) terms.push_back({k, k, double(coef(g))});
      else terms.push_back({std::min(k, p), std::max(k, p), double(coef(g))});
    }
    const auto qobj = [&](const std::vector<double> &x) {
      double v = bruteforce::objective(m, x);
      for (const auto &[k, p, q] : terms)
        v += (k == p ? 0.5 : 1.0) * q * x[size_t(k)] * x[size_t(p)];
      return v;
    };
    // The quadratic optimum by enumeration.
    bool feasible = false;
    double best = 0;
    std::vector<double> x(m.lb);
    for (;;) {
      if (bruteforce::feasible(m, x)) {
        const double v = qobj(x);
        if (!feasible || (m.objsen > 0 ? v < best : v > best)) best = v;
        feasible = true;
      }
      int j = 0;
      for (; j < 5 && (x[size_t(j)] += 1) > m.ub[size_t(j)]; ++j) x[size_t(j)] = m.lb[size_t(j)];
      if (j == 5) break;
    }
    // Repeated pairs add up, as they would in the matrix.
    std::vector<Term> merged;
    for (const Term &t : terms) {
      bool found = false;
      for (Term &u : merged)
        if (std::get<0>(u) == std::get<0>(t) && std::get<1>(u) == std::get<1>(t)) {
          std::get<2>(u) += std::get<2>(t);
          found = true;
        }
      if (!found) merged.push_back(t);
    }
    PresolveState *ps = with_q(m, merged);
    ASSERT_NE(ps, nullptr);
    ASSERT_EQ(linearize(), 0) << seed;
    EXPECT_EQ(ps->q_start, nullptr) << seed;
    std::vector<int> cols;
    const bruteforce::Result r = bruteforce::solve(reduced(ps, m.objsen, &cols));
    ASSERT_EQ(r.feasible, feasible) << seed;
    if (feasible) {
      EXPECT_NEAR(r.objective, best, 1e-9) << seed;
      EXPECT_NEAR(qobj(std::vector<double>(r.x.begin(), r.x.begin() + 5)), best, 1e-9) << seed;
    }
  }
}

}  // namespace
