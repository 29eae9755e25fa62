// Boolean-quadric and reformulation-linearisation cuts on small problems
// with product columns: every cut checked at every enumerated feasible
// point (product columns at their products), the filters that must keep a
// separator silent, and global cuts that hold beyond the node's box.
#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <utility>
#include <vector>

#include "sepfamily_fixture.h"
#include "zelvo/env/env.h"
#include "zelvo/mip/mipcutlist.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/mipext/mipqload.h"
#include "zelvo/mipstruct/mipcck.h"
#include "zelvo/mipstruct/mipqcsbqp.h"
#include "zelvo/mipstruct/mipqcsrlt.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

using Term = std::pair<int, int>;  // factors i <= j of one product column

// Base columns (integer, lb..ub) first, then one continuous column per
// term bounded by the extreme products of its factors' bounds.
bruteforce::Mip with_products(const std::vector<double> &lb, const std::vector<double> &ub,
                              const std::vector<Term> &terms, const std::vector<bruteforce::Row> &rows) {
  bruteforce::Mip m;
  m.lb = lb;
  m.ub = ub;
  m.obj.assign(lb.size(), 0.0);
  m.ctype.assign(lb.size(), 'I');
  for (const Term &t : terms) {
    const double c[4] = {lb[t.first] * lb[t.second], lb[t.first] * ub[t.second], ub[t.first] * lb[t.second],
                         ub[t.first] * ub[t.second]};
    double lo = std::min(std::min(c[0], c[1]), std::min(c[2], c[3]));
    const double hi = std::max(std::max(c[0], c[1]), std::max(c[2], c[3]));
    if (t.first == t.second) lo = std::max(lo, 0.0);
    m.lb.push_back(lo);
    m.ub.push_back(hi);
    m.obj.push_back(1.0);
    m.ctype.push_back('C');
  }
  m.rows = rows;
  return m;
}

class ProductCuts : public SepFamilyTest {
 protected:
  void TearDown() override {
    mipcck_context_free(env, &ctx);
    if (node != nullptr) ZLVfreeprob(handle, &node);
    SepFamilyTest::TearDown();
  }
  // A node LP: the model with the base box lb..ub.
  void node_box(const std::vector<double> &lb, const std::vector<double> &ub) {
    bruteforce::Mip m = mip_;
    for (size_t j = 0; j < lb.size(); ++j) m.lb[j] = lb[j], m.ub[j] = ub[j];
    int st = 0;
    node = ZLVcreateprob(handle, &st, "node");
    ASSERT_NE(node, nullptr);
    ASSERT_EQ(bruteforce::load(handle, node, m), 0);
  }
  // The linearisation record of lp: each term under both factors (once
  // for a square), product column nbase + k.
  void attach(int nbase, const std::vector<Term> &terms) {
    ASSERT_EQ(mipqload_new(env, lp), 0);
    LinearisationRecord *r = lp->linearisation;
    Allocator *a = env->allocator;
    std::vector<std::vector<std::pair<int, int>>> lists(static_cast<size_t>(nbase));
    for (size_t k = 0; k < terms.size(); ++k) {
      const int z = nbase + int(k);
      lists[size_t(terms[k].first)].push_back({terms[k].second, z});
      if (terms[k].first != terms[k].second) lists[size_t(terms[k].second)].push_back({terms[k].first, z});
    }
    int64_t nq = 0;
    for (const auto &l : lists) nq += int64_t(l.size());
    r->ncols = nbase;
    r->nproducts = int32_t(terms.size());
    r->nq = nq;
    r->qbeg = static_cast<int64_t *>(zlvsys_calloc(a, size_t(nbase) + 1, sizeof(int64_t)));
    r->qcnt = static_cast<int32_t *>(zlvsys_calloc(a, size_t(nbase), sizeof(int32_t)));
    r->qrows = static_cast<int32_t *>(zlvsys_calloc(a, size_t(nq) + 1, sizeof(int32_t)));
    r->prodimages = static_cast<int32_t *>(zlvsys_calloc(a, size_t(nq) + 1, sizeof(int32_t)));
    r->qvals = static_cast<double *>(zlvsys_calloc(a, size_t(nq) + 1, sizeof(double)));
    int64_t e = 0;
    for (int i = 0; i < nbase; ++i) {
      r->qbeg[i] = e;
      r->qcnt[i] = int32_t(lists[size_t(i)].size());
      for (const auto &p : lists[size_t(i)]) r->qrows[e] = p.first, r->prodimages[e] = p.second, r->qvals[e++] = 1.0;
    }
    r->qbeg[nbase] = e;
  }
  void make_with(const bruteforce::Mip &m, int nbase, const std::vector<Term> &terms) {
    make(m);
    attach(nbase, terms);
    nbase_ = nbase;
    terms_ = terms;
    if (lp->mipdata->worker == nullptr) {
      ASSERT_EQ(mip_newworkerctx(env, lp), 0);
    }
  }
  // Every integer point of the base box (lb..ub, the model's when empty)
  // that meets the rows, with each product column at its product.
  std::vector<std::vector<double>> product_points(std::vector<double> lb = {}, std::vector<double> ub = {}) const {
    if (lb.empty()) lb.assign(mip_.lb.begin(), mip_.lb.begin() + nbase_);
    if (ub.empty()) ub.assign(mip_.ub.begin(), mip_.ub.begin() + nbase_);
    std::vector<std::vector<double>> pts;
    std::vector<double> p(lb);
    for (;;) {
      std::vector<double> full(p);
      for (const Term &t : terms_) full.push_back(p[size_t(t.first)] * p[size_t(t.second)]);
      bool ok = true;
      for (const bruteforce::Row &r : mip_.rows) {
        double a = 0;
        for (size_t k = 0; k < r.cols.size(); ++k) a += r.vals[k] * full[size_t(r.cols[k])];
        ok = ok && (r.sense == 'L' ? a <= r.rhs + 1e-9 : r.sense == 'G' ? a >= r.rhs - 1e-9 : std::fabs(a - r.rhs) <= 1e-9);
      }
      if (ok) pts.push_back(full);
      size_t j = 0;
      while (j < p.size() && p[j] >= ub[j]) p[j] = lb[j], ++j;
      if (j == p.size()) break;
      p[j] += 1.0;
    }
    return pts;
  }
  // Runs a separator at x: global (pool slot 0, global bounds) or local
  // (the worker's list, node bounds).
  template <class Sep>
  int32_t run(const std::vector<double> &x, Sep &&sep) {
    MipWorkerContext *w = lp->mipdata->worker;
    for (size_t j = 0; j < x.size(); ++j) w->x[j] = x[j];
    mipcck_context_free(env, &ctx);
    EXPECT_EQ(mipcck_context_new(env, &ctx, lp, lp, s, 1, 1, 1), 0);
    int32_t cuts = -1;
    int64_t nz = -1;
    EXPECT_EQ(sep(w, &cuts, &nz), 0);
    return cuts;
  }
  int32_t rlt(const std::vector<double> &x, int global, int32_t budget = 100) {
    return run(x, [&](MipWorkerContext *w, int32_t *c, int64_t *nz) {
      return mipqcsrlt_separate(env, lp, node != nullptr ? node : lp, s, ctx, w, budget, 100000, s->cutpool1, 0, global, c, nz);
    });
  }
  int32_t bqp(const std::vector<double> &x, bool global, int state = -1) {
    lp->mipdata->worker->bqp_state = state;
    return run(x, [&](MipWorkerContext *w, int32_t *c, int64_t *nz) {
      return mipqcsbqp_separate(env, lp, node != nullptr ? node : lp, s, ctx, w, 100, 100000, global ? s->cutpool1 : nullptr, 0, c, nz);
    });
  }
  std::vector<CutRecord *> local_cuts() {
    std::vector<CutRecord *> out;
    auto *l = static_cast<CutList *>(lp->mipdata->worker->cutlist);
    for (int32_t q = 0; l != nullptr && q < l->count; ++q) {
      CutRecord *c = nullptr;
      if (mipcpool_getcut(l, q, &c) == 0 && c != nullptr && mipcpool_cutislive(c)) out.push_back(c);
    }
    return out;
  }
  static bool has_type(const std::vector<CutRecord *> &cuts, int type) {
    for (const CutRecord *c : cuts)
      if (c->type != type) return false;
    return !cuts.empty();
  }
  int nbase_ = 0;
  std::vector<Term> terms_;
  SeparationContext *ctx = nullptr;
  ZLVLP *node = nullptr;
};

// x0, x1, x2 in [0, 3] with x0 + x1 + x2 >= 3, x0 + x1 <= 4, x0 - x1 + x2 = 1;
// products x0^2, x0 x1, x0 x2, x1^2, x1 x2, x2^2 (columns 3..8).
const std::vector<Term> kAll = {{0, 0}, {0, 1}, {0, 2}, {1, 1}, {1, 2}, {2, 2}};
bruteforce::Mip three(double lo = 0) {
  return with_products({lo, lo, lo}, {3, 3, 3}, kAll,
                       {{'G', 3, 0, {0, 1, 2}, {1, 1, 1}}, {'L', 4, 0, {0, 1}, {1, 1}}, {'E', 1, 0, {0, 1, 2}, {1, -1, 1}}});
}

TEST_F(ProductCuts, RltCutsHoldAtEveryFeasiblePoint) {
  make_with(three(), 3, kAll);
  const auto pts = product_points();
  ASSERT_FALSE(pts.empty());
  // Fractional factors, products far from theirs.
  const std::vector<std::vector<double>> xs = {{1.5, 1.5, 1, 0, 0, 0, 0, 0, 0},
                                               {1, 1.5, 1.5, 9, 9, 9, 9, 9, 9},
                                               {0.5, 2, 2.5, 1, 2, 0, 3, 1, 2}};
  int32_t total = 0;
  for (const auto &x : xs) total += rlt(x, 1);
  EXPECT_GT(total, 0);
  const auto cuts = slot_cuts();
  EXPECT_TRUE(has_type(cuts, 20));
  EXPECT_LT(worst(cuts, pts), 1e-7);
  // Equality rows give the exact identity x_t (x0 - x1 + x2) = x_t.
  bool identity = false;
  for (const CutRecord *c : cuts) identity = identity || c->sense == 'E';
  EXPECT_TRUE(identity);
}

// Nonpositive factors turn every derived inequality.
TEST_F(ProductCuts, RltCutsWithNonpositiveFactors) {
  make_with(with_products({-3, -3, -3}, {0, 0, 0}, kAll,
                          {{'L', -3, 0, {0, 1, 2}, {1, 1, 1}}, {'G', -4, 0, {0, 1}, {1, 1}},
                           {'E', -1, 0, {0, 1, 2}, {1, -1, 1}}}),
            3, kAll);
  const auto pts = product_points();
  ASSERT_FALSE(pts.empty());
  int32_t total = 0;
  for (const auto &x : std::vector<std::vector<double>>{{-1.5, -1.5, -1, 0, 0, 0, 0, 0, 0},
                                                        {-0.5, -2, -2.5, 9, 9, 9, 9, 9, 9}})
    total += rlt(x, 1);
  EXPECT_GT(total, 0);
  bool inequality = false;
  for (const CutRecord *c : slot_cuts()) inequality = inequality || c->sense != 'E';
  EXPECT_TRUE(inequality);
  EXPECT_LT(worst(slot_cuts(), pts), 1e-7);
}

TEST_F(ProductCuts, RltFilters) {
  // Factors of mixed sign: inequality rows give nothing, the equality row
  // still gives the identity.
  make_with(three(-1), 3, kAll);
  const std::vector<double> x = {1.5, 1.5, 1, 0, 0, 0, 0, 0, 0};
  EXPECT_GT(rlt(x, 1), 0);
  for (const CutRecord *c : slot_cuts()) EXPECT_EQ(c->sense, 'E');
  EXPECT_LT(worst(slot_cuts(), product_points()), 1e-7);

  // A fixed column is never multiplied: with every factor fixed no cut.
  bruteforce::Mip fixed = three();
  for (int j = 0; j < 3; ++j) fixed.lb[size_t(j)] = fixed.ub[size_t(j)] = 1;
  make_with(fixed, 3, kAll);
  EXPECT_EQ(rlt(x, 1), 0);

  // The budget stops the loop, also within one column's rows.
  make_with(three(), 3, kAll);
  EXPECT_EQ(rlt(x, 1, 1), 1);

  // A huge bound on an unpaired column voids both sides of a row.
  bruteforce::Mip wide = with_products({0, 0, 0}, {3, 3, 3}, {{0, 1}}, {{'G', 1, 0, {0, 1, 2}, {1, 1, 1}}});
  wide.ub[2] = 1e8;
  make_with(wide, 3, {{0, 1}});
  EXPECT_EQ(rlt({1, 1, 0.5, 0}, 1), 0);

  // The length filter counts x0's whole list, also its entry without a
  // product column: x1 + x2 <= 1 (length 2, list length 2) is tried and
  // gives x0 x1 - x0 <= 0.
  bruteforce::Mip pair = with_products({0, 0, 0}, {3, 3, 3}, {{0, 1}, {0, 2}}, {{'L', 1, 0, {1, 2}, {1, 1}}});
  make_with(pair, 3, {{0, 1}, {0, 2}});
  lp->linearisation->prodimages[1] = -1;  // x0's entry with partner x2
  EXPECT_EQ(rlt({1, 0.5, 0.5, 1.5, 0}, 1), 1);
  EXPECT_LT(worst(slot_cuts(), product_points()), 1e-7);
}

// The identity of an equality row measures its range and violation by the
// product coefficients: x1 + x2 = 2e6 gives x0 x1 + x0 x2 = 2e6 x0 although
// 2e6 is far beyond the range limit against the products' coefficients.
TEST_F(ProductCuts, RltIdentityRangeReadsTheProductsOnly) {
  bruteforce::Mip big = with_products({0, 0, 0}, {3, 2e6, 2e6}, {{0, 1}, {0, 2}}, {{'E', 2e6, 0, {1, 2}, {1, 1}}});
  make_with(big, 3, {{0, 1}, {0, 2}});
  EXPECT_GT(rlt({1.5, 1e6, 1e6, 0, 0}, 1), 0);
  bool identity = false;
  for (const CutRecord *c : slot_cuts()) {
    if (c->sense != 'E') continue;
    identity = true;
    ASSERT_EQ(c->nnz, 3);
    // y1 + y2 - 2e6 x0 = 0, in whatever scale the pool stores it.
    double x0 = 0, y = 0;
    for (int32_t k = 0; k < c->nnz; ++k) (c->indices[k] == 0 ? x0 : y) = c->values[k];
    EXPECT_NEAR(x0 / y, -2e6, 1e-3);
    EXPECT_EQ(c->rhs, 0.0);
  }
  EXPECT_TRUE(identity);
}

TEST_F(ProductCuts, RltLocalCutsUseNodeBounds) {
  make_with(three(), 3, kAll);
  // A node with x0 in [1, 2]: its cuts go to the worker's list and hold on
  // the node's box.
  node_box({1, 0, 0}, {2, 3, 3});
  EXPECT_GT(rlt({1.5, 1.5, 1, 0, 0, 0, 0, 0, 0}, 0), 0);
  EXPECT_TRUE(slot_cuts().empty());
  const auto cuts = local_cuts();
  EXPECT_TRUE(has_type(cuts, 20));
  EXPECT_LT(worst(cuts, product_points({1, 0, 0}, {2, 3, 3})), 1e-7);
}

// Four factors in [0, 3] and [-2, 2], all pairs, one row.
const std::vector<Term> kPairs = {{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}};
bruteforce::Mip four() {
  return with_products({0, -2, 0, -2}, {3, 2, 3, 2}, kPairs, {{'L', 6, 0, {0, 1, 2, 3}, {1, 1, 1, 1}}});
}

TEST_F(ProductCuts, BqpAuxiliaryProblem) {
  make_with(four(), 4, kPairs);
  ASSERT_EQ(mipqcsbqp_build(env, lp, s), 0);
  const BqpAuxRecord *a = mipqcsbqp_data(s);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->nrows, 12);
  EXPECT_EQ(a->ncols, 10);
  ASSERT_NE(a->aux, nullptr);
  EXPECT_EQ(ZLVgetnumrows(handle, a->aux), 12);
  // A binary problem, as its copy is.
  auto all_binary = [&](ZLVLP *p) {
    std::vector<char> t(10, 'C');
    return ZLVgetctype(handle, p, t.data(), 0, 9) == 0 && std::all_of(t.begin(), t.end(), [](char c) { return c == 'B'; });
  };
  EXPECT_TRUE(all_binary(a->aux));
  // A copy carries the rows and an auxiliary problem of its own.
  BqpAuxRecord *c = nullptr;
  ASSERT_EQ(mipqcsbqp_data_clone(env, &c, a), 0);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->nrows, 12);
  EXPECT_NE(c->aux, a->aux);
  EXPECT_EQ(ZLVgetnumrows(handle, c->aux), 12);
  EXPECT_TRUE(all_binary(c->aux));
  mipqcsbqp_data_free(env, &c);
  EXPECT_EQ(c, nullptr);

  // Squares make no rows; a record without data makes no auxiliary problem.
  make_with(three(), 3, kAll);
  ASSERT_EQ(mipqcsbqp_build(env, lp, s), 0);
  EXPECT_EQ(mipqcsbqp_data(s)->nrows, 6);
  make(four());
  ASSERT_EQ(mipqload_new(env, lp), 0);
  ASSERT_EQ(mipqcsbqp_prepare(env, lp, s), 0);
  EXPECT_EQ(mipqcsbqp_data(s), nullptr);
}

TEST_F(ProductCuts, BqpCutsHoldGloballyAndAtTheNode) {
  make_with(four(), 4, kPairs);
  ASSERT_EQ(mipqcsbqp_build(env, lp, s), 0);
  const auto global_pts = product_points();
  // Products far off their envelopes.
  const std::vector<double> x = {1.5, 0.5, 1.5, -0.5, 3, -3, 3, 3, -3, 3};
  EXPECT_GT(bqp(x, true), 0);
  auto cuts = slot_cuts();
  EXPECT_TRUE(has_type(cuts, 19));
  EXPECT_LT(worst(cuts, global_pts), 1e-7);

  // At a node with x0 in [1, 2], x1 in [0, 1]: the pool's cuts are mapped
  // back with the global bounds and hold on the whole box; the local ones
  // hold on the node's box.
  node_box({1, 0, 0, -2}, {2, 1, 3, 2});
  mipcpool_clearslot(env, s->cutpool1, 0);
  bqp(x, true);
  EXPECT_LT(worst(slot_cuts(), global_pts), 1e-7);
  EXPECT_GT(bqp(x, false), 0);
  cuts = local_cuts();
  EXPECT_TRUE(has_type(cuts, 19));
  EXPECT_LT(worst(cuts, product_points({1, 0, 0, -2}, {2, 1, 3, 2})), 1e-7);
}

TEST_F(ProductCuts, BqpStatesAndSilentCases) {
  make_with(four(), 4, kPairs);
  ASSERT_EQ(mipqcsbqp_build(env, lp, s), 0);
  MipWorkerContext *w = lp->mipdata->worker;
  // A point at its products, in the middle of the box: nothing found, the
  // state ends finished.
  std::vector<double> x = {1.5, 0, 1.5, 0, 0, 2.25, 0, 0, 0, 0};
  EXPECT_EQ(bqp(x, false), 0);
  EXPECT_EQ(w->bqp_state, 1);
  // At a global round, a point within 0.01 of the stable point ends the
  // call at once: the stable point starts at the box's centre, where this
  // point lies.
  EXPECT_EQ(bqp(x, true, -1), 0);
  EXPECT_EQ(w->bqp_state, 1);
  // A factor's bound beyond 1e5 disables the whole call.
  bruteforce::Mip big = four();
  big.ub[0] = 2e5;
  big.ub[4] = 4e5, big.ub[5] = 6e5, big.ub[6] = 4e5;
  make_with(big, 4, kPairs);
  ASSERT_EQ(mipqcsbqp_build(env, lp, s), 0);
  EXPECT_EQ(bqp({1.5, 0.5, 1.5, -0.5, 3, -3, 3, 3, -3, 3}, true), 0);
}

}  // namespace
