// Primal steepest-edge norms: the slack basis without solves, exact norms
// through the factor, the cap, the reference framework, discarding stored
// norms, and the update after a pivot with each way of passing its vectors.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "sxfixture.h"
#include "zelvo/lu/faclink.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/simplex/pprice.h"
#include "zelvo/simplex/primopt.h"

using namespace sxtest;

namespace {

struct NormLp : Lp {
  // 2 x 2 with rows L L; working columns 0, 1, slacks 2, 3.
  explicit NormLp(const std::vector<double> &dense) : Lp(2, 2, dense, "LL", {4, 4}) {}
  ~NormLp() { poptutil_free_work(env, lp); }
  // Basis of the given columns, every other column at its lower bound.
  void basis(int32_t a, int32_t b) {
    for (int32_t j = 0; j < N(); ++j) stat()[j] = (j == a || j == b) ? 1 : 0;
    solution_head(lp->solution)[0] = a;
    solution_head(lp->solution)[1] = b;
    double u = 0.01;
    ASSERT_EQ(factor_factorize(env, lp, &u, 1, nullptr, 1e-11), 0);
  }
  const double *init(int32_t mode) {
    EXPECT_EQ(primopt_setup_cleanup(env, lp, mode), 0);
    int32_t stopped = -1;
    spsprice_init_norms(env, lp, &stopped, 0);
    EXPECT_EQ(stopped, 0);
    return lp->primal->steepest_pricing->gamma;
  }
};

}  // namespace

TEST(PrimalNorms, SlackBasisNeedsNoSolve) {
  NormLp t({3, 1, 4, 0});
  t.basis(2, 3);
  const double *g = t.init(2);
  EXPECT_EQ(g[0], 26.0);  // entries 3 and 4
  EXPECT_EQ(g[1], 2.0);
  EXPECT_EQ(g[2], 1.0);   // basic slacks
  EXPECT_EQ(g[3], 1.0);
}

TEST(PrimalNorms, ExactNormsThroughTheFactor) {
  // B = [a0, e1] = [[3, 0], [4, 1]]: B^-1 a1 = B^-1 e0 = (1/3, -4/3).
  NormLp t({3, 1, 4, 0});
  t.basis(0, 3);
  const double *g = t.init(2);
  EXPECT_EQ(g[0], 1.0);
  EXPECT_EQ(g[3], 1.0);
  EXPECT_NEAR(g[1], 1.0 + 17.0 / 9.0, 1e-12);
  EXPECT_NEAR(g[2], 1.0 + 17.0 / 9.0, 1e-12);
}

TEST(PrimalNorms, NearlySingularBasisIsCapped) {
  NormLp t({1, 1, 1, 1 + 1e-5});
  t.basis(0, 1);
  const double *g = t.init(2);
  EXPECT_EQ(g[2], 1e8);
  EXPECT_EQ(g[3], 1e8);
}

TEST(PrimalNorms, ReferenceFrameworkFollowsTheCurrentBasis) {
  NormLp t({3, 1, 4, 0});
  t.basis(2, 3);
  ASSERT_EQ(primopt_setup_cleanup(t.env, t.lp, 3), 0);
  PrimalEdgePricing *rec = t.lp->primal->steepest_pricing;
  ASSERT_NE(rec->ref, nullptr);
  t.basis(0, 3);
  spsprice_init_norms(t.env, t.lp, nullptr, 1);
  const int32_t flags[4] = {0, 1, 1, 0};
  const double norms[4] = {0.0, 1.0, 1.0, 0.0};
  for (int32_t j = 0; j < 4; ++j) {
    EXPECT_EQ(rec->ref[j], flags[j]) << j;
    EXPECT_EQ(rec->gamma[j], norms[j]) << j;
  }
  EXPECT_EQ(rec->ref[4], 0);
  EXPECT_EQ(rec->ref[5], 0);
}

TEST(PrimalNorms, KillWithoutStoredNorms) {
  NormLp t({3, 1, 4, 0});
  EXPECT_EQ(price_killpnorms(t.env, t.lp), 0);
  EXPECT_EQ(price_killpnorms(t.env, nullptr), 1009);
}

// The exports drop the norms stored with a basis, primal and dual alike,
// and refuse handles that are no problem.
TEST(PrimalNorms, KillExportsDropTheStoredNorms) {
  Lp t(2, 2, {1, 1, 1, -1}, "LL", {4, 4});
  const int cstat[2] = {0, 0}, rstat[2] = {1, 1};
  const double cnorm[2] = {2.0, 3.0}, rnorm[2] = {1.0, 1.0};
  const int head[2] = {-1, -2};
  ASSERT_EQ(ZLVcopybase(t.env, t.lp, cstat, rstat), 0);
  ASSERT_EQ(ZLVcopypnorms(t.env, t.lp, cnorm, rnorm, 2), 0);
  ASSERT_EQ(ZLVcopydnorms(t.env, t.lp, rnorm, head, 2), 0);
  double c[2], r[2], dn[2];
  int len = 0, h[2];
  ASSERT_EQ(ZLVgetpnorms(t.env, t.lp, c, r, &len), 0);
  EXPECT_EQ(c[1], 3.0);
  EXPECT_EQ(ZLVkillpnorms(t.lp), 0);
  EXPECT_NE(ZLVgetpnorms(t.env, t.lp, c, r, &len), 0);
  ASSERT_EQ(ZLVgetdnorms(t.env, t.lp, dn, h, &len), 0);
  EXPECT_EQ(ZLVkilldnorms(t.lp), 0);
  EXPECT_NE(ZLVgetdnorms(t.env, t.lp, dn, h, &len), 0);
  // Nothing stored any more: still success.
  EXPECT_EQ(ZLVkillpnorms(t.lp), 0);
  EXPECT_EQ(ZLVSkillpnorms(t.lp), 0);
  EXPECT_EQ(ZLVLkilldnorms(t.lp), 0);
  EXPECT_EQ(ZLVkillpnorms(nullptr), 1002);
  EXPECT_EQ(ZLVkilldnorms(nullptr), 1002);
  int junk[4] = {0, 0, 0, 0};
  EXPECT_EQ(ZLVkillpnorms(reinterpret_cast<ZLVLPptr>(junk)), 1002);
}

TEST(PrimalNorms, UpdateAfterAPivotMatchesTheNewBasis) {
  // 2 x 3, columns (1, 3), (2, 1), (1, 0); slacks 3, 4. Column 0 enters
  // at position 1 where slack 4 leaves.
  Lp t(2, 3, {1, 2, 1, 3, 1, 0}, "LL", {4, 4});
  for (int32_t j = 0; j < t.N(); ++j) t.stat()[j] = j >= 3 ? 1 : 0;
  solution_head(t.lp->solution)[0] = 3;
  solution_head(t.lp->solution)[1] = 4;
  double u = 0.01;
  ASSERT_EQ(factor_factorize(t.env, t.lp, &u, 1, nullptr, 1e-11), 0);
  ASSERT_EQ(primopt_setup_cleanup(t.env, t.lp, 2), 0);
  spsprice_init_norms(t.env, t.lp, nullptr, 0);
  PrimalEdgePricing *rec = t.lp->primal->steepest_pricing;
  DVec alpha(t.env, 2);
  sparse_dvec_set(&alpha.v, 0, 1.0);
  sparse_dvec_set(&alpha.v, 1, 3.0);
  psprice_update_weights(rec, t.lp, 1, 4, 0, &alpha.v, nullptr, nullptr, detmt_dummy_clock());
  const std::vector<double> updated(rec->gamma, rec->gamma + t.N());
  // Exact norms of the new basis.
  t.stat()[0] = 1;
  t.stat()[4] = 0;
  solution_head(t.lp->solution)[1] = 0;
  ASSERT_EQ(factor_factorize(t.env, t.lp, &u, 1, nullptr, 1e-11), 0);
  spsprice_init_norms(t.env, t.lp, nullptr, 0);
  for (int32_t j : {1, 2, 4}) EXPECT_NEAR(updated[size_t(j)], rec->gamma[j], 1e-12) << j;
  EXPECT_NEAR(updated[4], 11.0 / 9.0, 1e-12);
  poptutil_free_work(t.env, t.lp);
}

TEST(PrimalNorms, UpdateSlotsGiveTheSameWeights) {
  // The pivot of the test above, with the vectors formed by the update
  // itself, with the caller's pivot row, and with the caller's row of the
  // inverse (w already in the record from the first run).
  Lp t(2, 3, {1, 2, 1, 3, 1, 0}, "LL", {4, 4});
  for (int32_t j = 0; j < t.N(); ++j) t.stat()[j] = j >= 3 ? 1 : 0;
  solution_head(t.lp->solution)[0] = 3;
  solution_head(t.lp->solution)[1] = 4;
  double u = 0.01;
  ASSERT_EQ(factor_factorize(t.env, t.lp, &u, 1, nullptr, 1e-11), 0);
  ASSERT_EQ(primopt_setup_cleanup(t.env, t.lp, 2), 0);
  spsprice_init_norms(t.env, t.lp, nullptr, 0);
  PrimalEdgePricing *rec = t.lp->primal->steepest_pricing;
  const std::vector<double> start(rec->gamma, rec->gamma + t.N());
  DVec alpha(t.env, 2);
  sparse_dvec_set(&alpha.v, 0, 1.0);
  sparse_dvec_set(&alpha.v, 1, 3.0);
  SparseVec *rho = nullptr;
  DenseIndexedVec *row = nullptr;
  psprice_update_weights(rec, t.lp, 1, 4, 0, &alpha.v, &rho, &row, detmt_dummy_clock());
  ASSERT_EQ(rho, &rec->rho);  // the record's vectors are handed back
  ASSERT_EQ(row, &rec->row);
  const std::vector<double> want(rec->gamma, rec->gamma + t.N());
  // The caller's copies of both vectors.
  DVec mine(t.env, t.N());
  for (int32_t k = 0; k < row->nnz; ++k) sparse_dvec_set(&mine.v, row->indices[k], row->values[row->indices[k]]);
  std::vector<int32_t> ri(rho->indices, rho->indices + rho->count);
  std::vector<double> rv(rho->values, rho->values + rho->count);
  SparseVec rho_copy{rho->count, ri.data(), rv.data()};
  struct Case {
    const char *what;
    bool give_row, give_rho;
  } cases[] = {{"pivot row given", true, false}, {"row of the inverse given", false, true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::copy(start.begin(), start.end(), rec->gamma);
    SparseVec *rs = c.give_rho ? &rho_copy : nullptr;
    DenseIndexedVec *ps = c.give_row ? &mine.v : nullptr;
    psprice_update_weights(rec, t.lp, 1, 4, 0, &alpha.v, &rs, &ps, detmt_dummy_clock());
    for (int32_t j = 0; j < t.N(); ++j) EXPECT_NEAR(rec->gamma[j], want[size_t(j)], 1e-12) << j;
    if (c.give_row) {
      EXPECT_EQ(rs, nullptr);  // no row of the inverse needed
    } else {
      EXPECT_EQ(ps, &rec->row);
    }
  }
  // A pivot below 1e-10 counts as 1e-10: the weights keep their floors.
  std::copy(start.begin(), start.end(), rec->gamma);
  DVec tiny(t.env, 2);
  sparse_dvec_set(&tiny.v, 0, 1.0);
  sparse_dvec_set(&tiny.v, 1, 1e-12);
  psprice_update_weights(rec, t.lp, 1, 4, 0, &tiny.v, nullptr, nullptr, detmt_dummy_clock());
  EXPECT_DOUBLE_EQ(rec->gamma[4], 2.0 / (1e-10 * 1e-10));
  for (int32_t j : {1, 2}) EXPECT_GE(rec->gamma[j], 1.0) << j;
  poptutil_free_work(t.env, t.lp);
}
