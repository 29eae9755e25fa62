// The cone structure of the barrier model (head choice, row patterns,
// degree) and the algebra of the scaled space: the starting point, the
// scaling and its inverse, the scaling update after a step and the largest
// step inside the cones.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <random>
#include <vector>

#include "qp_envlp.h"
#include "zelvo.h"
#include "zelvo/barrier/barengin.h"
#include "zelvo/barrier/barinit.h"
#include "zelvo/barrier/barmatve.h"
#include "zelvo/barrier/barorder.h"
#include "zelvo/barrier/barsymbo.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/load.h"
#include "zelvo/barrier/edinit.h"
#include "zelvo/qp/socpadat.h"
#include "zelvo/qp/socpopt.h"
#include "zelvo/qp/socputil.h"

namespace {

constexpr double kInf = 1e20;

class SocpScale : public QpEnvLpTest {
 protected:
  SocpScale() : QpEnvLpTest("scale") {}
  void TearDown() override {
    barinit_model_free(env, &model);
    QpEnvLpTest::TearDown();
  }
  // Columns with the given lower bounds, one row per entry of rows (the
  // rows each column touches), and senses.
  void columns(const std::vector<double> &lb, const std::vector<std::vector<int>> &rows,
               const std::string &senses) {
    const int n = int(lb.size()), m = int(senses.size());
    std::vector<double> obj(size_t(n), 1.0), ub(size_t(n), kInf), rhs(size_t(m), 1.0);
    ASSERT_EQ(ZLVnewrows(env, lp, m, rhs.data(), senses.data(), nullptr, nullptr), 0);
    ASSERT_EQ(ZLVnewcols(env, lp, n, obj.data(), lb.data(), ub.data(), nullptr, nullptr), 0);
    for (int j = 0; j < n; ++j)
      for (int r : rows[size_t(j)]) ASSERT_EQ(ZLVchgcoef(env, lp, r, j, 1.0 + r), 0);
  }
  void cone(const std::vector<int> &cols, const std::vector<double> &vals, char sense) {
    ASSERT_EQ(ZLVaddqconstr(env, lp, 0, ZLVNNZ(cols.size()), 0.0, sense, nullptr, nullptr,
                            cols.data(), cols.data(), vals.data(), nullptr),
              0);
  }
  void make_model() {
    ASSERT_EQ(cache_sync_lp(env, lp), 0);
    ASSERT_EQ(load_build_column_ends(env, lp), 0);
    int st = 0;
    model = barinit_model_new(env, lp, &st);
    ASSERT_EQ(st, 0);
    ASSERT_NE(model, nullptr);
  }
  std::vector<int> members(int k) const {
    const BarrierProblem *bp = model->problem;
    return std::vector<int>(bp->conemembers + bp->conebeg[k], bp->conemembers + bp->conebeg[k + 1]);
  }
  BarrierModel *model = nullptr;
};

TEST_F(SocpScale, ConeListsHeadsMarksAndPatterns) {
  // Columns 0..2 touch rows 7, 2 and 7; columns 3, 4 row 0.
  columns({-kInf, -kInf, 0, 0, -kInf}, {{7}, {2}, {7}, {0}, {0}}, "ELGLLLLL");
  cone({0, 1, 2}, {1, 1, -1}, 'L');    // head x2 swaps with the first member
  cone({3, 4}, {-1, 1}, 'G');          // +1 times -1: the head is x4
  make_model();
  const BarrierProblem *bp = model->problem;
  ASSERT_EQ(bp->ncones, 2);
  EXPECT_EQ(members(0), (std::vector<int>{2, 1, 0}));
  EXPECT_EQ(members(1), (std::vector<int>{4, 3}));
  EXPECT_EQ(bp->colmap[0], ~2);
  EXPECT_EQ(bp->colmap[1], ~2);
  EXPECT_EQ(bp->colmap[4], ~4);
  ASSERT_EQ(bp->conepatcnt[0], 2);
  EXPECT_EQ(bp->conepattern[0][0], 2);
  EXPECT_EQ(bp->conepattern[0][1], 7);
  // 5 columns and 7 inequality rows, plus one.
  EXPECT_EQ(socputil_degree(bp, barinit_clock(env)), 5 + 7 + 1);
}

TEST_F(SocpScale, ConePatternLentToMembersUnlessTheHeadIsSkipped) {
  // Cone (x2 | x1 x0) over rows 7, 2, 7; x3 is ordinary.
  columns({-kInf, -kInf, 0, 0}, {{7}, {2}, {7}, {0}}, "LLLLLLLL");
  cone({0, 1, 2}, {1, 1, -1}, 'L');
  make_model();
  const BarrierProblem *bp = model->problem;
  const std::vector<int32_t> own = {1, 1, 1, 1};
  for (const bool skip_head : {false, true}) {
    std::vector<int32_t> len(own);
    std::vector<const int32_t *> pat(4);
    for (int j = 0; j < 4; ++j) pat[size_t(j)] = bp->rowind + bp->colbeg[j];
    const std::vector<int32_t> skip = {0, 0, skip_head ? 1 : 0, 0};
    socputil_conepattern(env, bp, skip.data(), len.data(), pat.data());
    EXPECT_EQ(len[2], 2);
    EXPECT_EQ(pat[2], bp->conepattern[0]);
    for (int j : {0, 1}) {
      EXPECT_EQ(len[size_t(j)], skip_head ? 1 : 2) << j;
      EXPECT_EQ(pat[size_t(j)], skip_head ? bp->rowind + bp->colbeg[j] : bp->conepattern[0]) << j;
    }
    EXPECT_EQ(len[3], 1);
    EXPECT_EQ(pat[3], bp->rowind + bp->colbeg[3]);
  }
}

TEST_F(SocpScale, AConstraintWithoutAQualifyingTermKeepsItsFirstMember) {
  columns({-kInf, -kInf}, {{0}, {0}}, "L");
  cone({0, 1}, {1, 2}, 'L');
  make_model();
  EXPECT_EQ(members(0), (std::vector<int>{0, 1}));
}

TEST_F(SocpScale, MeasuredComplementarityCountsEveryConeMember) {
  // A cone (x0 | x1), an ordinary column x2 with lower bound 2 (so that
  // some lower bound is nonzero) and one 'L' row. At x = (1, 1, 3 | 1),
  // z = (1, -1, 0.5 | 0.25), tau = 1, kappa = 0.5, the cone's x'z is 0:
  // tau kappa + 0 + (3 - 2) 0.5 + 0.25 = 1.25. Leaving out the free member
  // gives 2.25, which no step of the iteration lowers.
  columns({0, -kInf, 2}, {{0}, {0}, {0}}, "L");
  cone({0, 1}, {-1, 1}, 'L');
  make_model();
  ASSERT_EQ(barinit_iterate_new(env, model), 0);
  ASSERT_EQ(barinit_work_new(env, model, 1), 0);
  ASSERT_EQ(socpopt_work_new(env, model), 0);
  BarrierIterate *it = model->iterate;
  socpopt_start(model->problem, model->work->socp, it, barinit_clock(env));
  model->work->algorithm = 1;
  const double x[] = {1, 1, 3, 1}, z[] = {1, -1, 0.5, 0.25};
  std::copy(x, x + 4, it->x);
  std::copy(z, z + 4, it->z);
  it->tau = 1.0;
  it->kappa = 0.5;
  socpopt_measures(env, model, 0);
  EXPECT_DOUBLE_EQ(it->compl_, 1.25);
}

TEST_F(SocpScale, ScaledSpaceAlgebra) {
  // Two cones (x0 | x1 x2) and (x3 | x4), an ordinary column x5, rows L, E.
  columns({0, -kInf, -kInf, 0, -kInf, 0}, {{0}, {0}, {1}, {1}, {0}, {1}}, "LE");
  cone({0, 1, 2}, {-1, 1, 1}, 'L');
  cone({3, 4}, {-1, 1}, 'L');
  make_model();
  ASSERT_EQ(barinit_iterate_new(env, model), 0);
  ASSERT_EQ(barinit_work_new(env, model, 1), 0);
  ASSERT_EQ(socpopt_work_new(env, model), 0);
  const BarrierProblem *bp = model->problem;
  SocpWork *sw = model->work->socp;
  BarrierIterate *it = model->iterate;
  DetClock *clk = barinit_clock(env);
  const int N = bp->ncols + bp->rows;
  socpopt_start(bp, sw, it, clk);
  const double r2 = std::sqrt(2.0);
  const std::vector<double> xstart = {r2, 0, 0, r2, 0, 1, 1, 0};
  std::vector<double> jj(static_cast<size_t>(N));
  socpopt_jordan_product(bp, sw->lam, sw->lam, jj.data(), clk);
  for (int k = 0; k < N; ++k) {
    EXPECT_DOUBLE_EQ(it->x[k], xstart[size_t(k)]) << k;
    EXPECT_DOUBLE_EQ(it->z[k], xstart[size_t(k)]) << k;
  }
  EXPECT_DOUBLE_EQ(jj[0], 2.0);
  EXPECT_DOUBLE_EQ(jj[1], 0.0);
  EXPECT_DOUBLE_EQ(jj[3], 2.0);
  // Complementarity at the start: 2 per cone head, 1 per ordinary column
  // and inequality row; tau kappa = 1 on top.
  double withtk = 0, plain = 0;
  socputil_complementarity(bp, it, clk, &withtk, &plain);
  EXPECT_DOUBLE_EQ(plain, 2 + 2 + 1 + 1);
  EXPECT_DOUBLE_EQ(withtk, plain + 1);
  // The skipping scaling leaves the flagged ordinary column x5 unwritten;
  // a flag on a cone member (x1) does not take it out of its cone's block.
  {
    const std::vector<double> vin = {1, 2, 3, 4, 5, 6, 7, 8};
    const std::vector<int32_t> carried = {0, 1, 0, 0, 0, 1};
    std::vector<double> full(static_cast<size_t>(N)), skip(static_cast<size_t>(N), -99.0);
    socpopt_apply_scaling(bp, sw, vin.data(), full.data(), clk);
    socpopt_apply_scaling_skip(bp, sw, vin.data(), skip.data(), carried.data(), clk);
    for (int k = 0; k < N; ++k) EXPECT_EQ(skip[size_t(k)], k == 5 ? -99.0 : full[size_t(k)]) << k;
  }
  // A few random steps: after each update, W lam = x and W^-1 lam = z for
  // the new x = W_old xt and z = W_old^-1 zt, and W W^-1 is the identity.
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> u(-0.4, 0.4);
  std::vector<double> xt(static_cast<size_t>(N)), zt(static_cast<size_t>(N)), x(static_cast<size_t>(N)), z(static_cast<size_t>(N)), v(static_cast<size_t>(N)),
      w1(static_cast<size_t>(N)), w2(static_cast<size_t>(N));
  for (int step = 0; step < 5; ++step) {
    for (int k = 0; k < N; ++k) {
      xt[size_t(k)] = sw->lam[k] * (1.0 + u(rng));
      zt[size_t(k)] = sw->lam[k] * (1.0 + u(rng));
    }
    // Tails inside their cones: perturb around the head's scale.
    for (int t : {1, 2, 4}) {
      xt[size_t(t)] = 0.3 * u(rng);
      zt[size_t(t)] = 0.3 * u(rng);
    }
    xt[7] = zt[7] = 0.0;  // the equality row's slack
    socpopt_apply_scaling(bp, sw, xt.data(), x.data(), clk);
    socpopt_apply_inverse_scaling(bp, sw, zt.data(), z.data(), clk);
    ASSERT_EQ(socpopt_update_scaling(env, model, xt.data(), zt.data()), 0);
    socpopt_apply_scaling(bp, sw, sw->lam, w1.data(), clk);
    socpopt_apply_inverse_scaling(bp, sw, sw->lam, w2.data(), clk);
    for (int k = 0; k < N; ++k) {
      EXPECT_NEAR(w1[size_t(k)], x[size_t(k)], 1e-10 * (1 + std::fabs(x[size_t(k)]))) << step << " " << k;
      EXPECT_NEAR(w2[size_t(k)], z[size_t(k)], 1e-10 * (1 + std::fabs(z[size_t(k)]))) << step << " " << k;
      v[size_t(k)] = u(rng);
    }
    v[7] = 0.0;
    socpopt_apply_inverse_scaling(bp, sw, v.data(), w1.data(), clk);
    socpopt_apply_scaling(bp, sw, w1.data(), w2.data(), clk);
    for (int k = 0; k < N; ++k) EXPECT_NEAR(w2[size_t(k)], v[size_t(k)], 1e-10) << step << " " << k;
  }
  // A direction that keeps every entry inside gives the full 1.2; one that
  // leaves the first cone at once gives 0 for it.
  for (int k = 0; k < N; ++k) sw->dx[k] = sw->dz[k] = 0.1 * sw->lam[k];
  sw->dtau = sw->dkappa = 0.0;
  double alpha = 0.0;
  socpopt_max_step(bp, it, sw, &alpha, clk);
  EXPECT_NEAR(alpha, 1.2, 1e-9);  // the cone test keeps 1e-10 off its root
  const double big = 1e6;
  sw->dx[1] = big;
  socpopt_max_step(bp, it, sw, &alpha, clk);
  EXPECT_LT(alpha, 1e-4);
  // The neighbourhood search never shortens more than 45 times.
  sw->degree = socputil_degree(bp, clk);
  sw->beta = 1e9;
  alpha = 1.0;
  socpopt_neighbourhood_search(model, &alpha, clk);
  double expect = 1.0, g = 0.999;
  for (int k = 0; k < 45; ++k) {
    expect *= g;
    g *= 0.995;
  }
  EXPECT_NEAR(alpha, expect, 1e-12);
}

// The factored cone normal matrix (assembled columns, and for a big cone
// the low-rank correction of the solves) against the exact product
// A W^2 A': M * solve(r) = r for a scaling moved off the start.
class SocpNormal : public SocpScale {
 protected:
  // One cone of k members (member t in rows t and k) and small cones of
  // three members over rows k + 1 .., linked by rows over all of them;
  // dense columns on every other row besides.
  void build(int k, int small, int dense) {
    const int m = k + 1 + small + 4;
    std::vector<double> rhs(size_t(m), 1.0);
    std::string senses(size_t(m), 'L');
    senses[0] = 'E';
    senses[size_t(m - 1)] = 'G';
    ASSERT_EQ(ZLVnewrows(env, lp, m, rhs.data(), senses.data(), nullptr, nullptr), 0);
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> u(0.5, 1.5);
    auto col = [&](double lb, std::vector<int> rows) {
      const double obj = 1.0, ub = kInf;
      ASSERT_EQ(ZLVnewcols(env, lp, 1, &obj, &lb, &ub, nullptr, nullptr), 0);
      const int j = ZLVgetnumcols(env, lp) - 1;
      rows.push_back(m - 1 - j % 4);
      for (int r : rows) ASSERT_EQ(ZLVchgcoef(env, lp, r, j, u(rng)), 0);
    };
    std::vector<int> big;
    for (int t = 0; t < k; ++t) {
      col(t == 0 ? 0.0 : -kInf, {t, k});
      big.push_back(t);
    }
    std::vector<double> bv(size_t(k), 1.0);
    bv[0] = -1.0;
    cone(big, bv, 'L');
    for (int c = 0; c < small; ++c) {
      const int first = ZLVgetnumcols(env, lp);
      for (int t = 0; t < 3; ++t) col(t == 0 ? 0.0 : -kInf, {k + 1 + c});
      cone({first, first + 1, first + 2}, {-1, 1, 1}, 'L');
    }
    col(0.0, {0, 1});  // an ordinary column
    for (int d = 0; d < dense; ++d) {
      std::vector<int> rows;
      for (int r = d % 2; r < m - 4; r += 2) rows.push_back(r);
      col(0.0, rows);
    }
  }
  // The panel assembly through a plan of two panels (the first half of
  // the rows with every row below it, then the second half) against the
  // column form, with each kernel choice and option of the dense products.
  void compare_forms() {
    BarrierProblem *bp = model->problem;
    const SocpWork *sw = model->work->socp;
    const int32_t m = bp->rows, h = m / 2;
    std::vector<int32_t> panelmap(static_cast<size_t>(m));
    for (int32_t i = 0; i < m; ++i) panelmap[size_t(i)] = i == 0 ? h - 1 : i == h ? m - 1 : i < h ? 0 : h;
    ConePlan *plan = nullptr;
    ASSERT_EQ(edinit_coneplan_build(env, m, panelmap.data(), bp, bp->ncones, sw->patbeg, sw->patrow,
                                    sw->isbig, 1, &plan),
              0);
    SparseFactor *fac = model->factor;
    ConePlan *saved = fac->coneplan;
    fac->coneplan = plan;
    groups = plan->ndcol > 0 ? 1 : 0;
    conegroups = plan->ndcone > 0 ? 1 : 0;
    socpopt_cone_vectors(env, model);
    FactorRequest req;
    req.model = model;
    req.factor = fac;
    req.conedata = model->work->socp;
    DetClock *clk = barinit_clock(env);
    std::vector<int32_t> rows(static_cast<size_t>(m)), posmap(static_cast<size_t>(m), -1),
        idx(static_cast<size_t>(m) + 1);
    std::vector<double> prodwork(static_cast<size_t>(kProdWork));
    for (int32_t i = 0; i < m; ++i) rows[size_t(i)] = i;
    for (const int32_t choice : {0, 3})
      for (const int32_t opts : {0, 2}) {
        SCOPED_TRACE(testing::Message() << "kernel " << choice << ", options " << opts);
        CholeskyEngine e{};
        e.call = &req;
        e.idxmap = idx.data();
        e.conework = plan->area;
        e.prodwork = prodwork.data();
        e.kernelchoice = choice;
        e.runopts = opts;
        for (const int32_t f : {0, h}) {
          const int32_t w = f == 0 ? h : m - h, c = m - f;
          const size_t blen = size_t(int64_t(c) * w - int64_t(w) * (w - 1) / 2);
          std::vector<double> B(blen, 0.0), diag(static_cast<size_t>(w), 0.0), diag2(diag);
          socpadat_cones(&e, f, c, w, rows.data() + f, posmap.data(), diag2.data(), diag.data(), B.data(),
                         clk);
          for (int32_t t = 0; t < w; ++t) {
            std::vector<double> v(static_cast<size_t>(m), 0.0);
            socpadat_column(&req, f + t, v.data(), clk);
            EXPECT_NEAR(diag[size_t(t)], v[size_t(f + t)], 1e-12 * (1 + std::fabs(v[size_t(f + t)])));
            EXPECT_EQ(diag2[size_t(t)], diag[size_t(t)]);
            for (int32_t p = t; p < c; ++p) {
              const double got = p < w ? B[size_t(int64_t(p) * (p + 1) / 2 + t)]
                                       : B[size_t(int64_t(w) * (w + 1) / 2 + int64_t(p - w) * w + t)];
              EXPECT_NEAR(got, v[size_t(f + p)], 1e-12 * (1 + std::fabs(v[size_t(f + p)])))
                  << "row " << f + p << ", column " << f + t;
            }
          }
        }
      }
    fac->coneplan = saved;
    edinit_coneplan_free(env, &plan);
  }
  int groups = 0, conegroups = 0;
  bool refine = false;
  // The scaling moves on after the factorisation, so the factor is only a
  // preconditioner of M = A W^2 A'; with a pivot ratio above the level's
  // threshold the normal solve refines by conjugate gradients until the
  // primal equations g - A W x, x = W A' y - h, meet the level's tolerance.
  void refined_solve(std::mt19937 &rng) {
    BarrierProblem *bp = model->problem;
    SocpWork *sw = model->work->socp;
    DetClock *clk = barinit_clock(env);
    const int32_t m = bp->rows;
    const int N = bp->ncols + m;
    std::uniform_real_distribution<double> u(-0.3, 0.3);
    std::vector<double> xt(static_cast<size_t>(N)), zt(static_cast<size_t>(N));
    for (int q = 0; q < N; ++q) {
      const bool tail = q < bp->ncols && bp->colmap[q] < 0 && ~bp->colmap[q] != q;
      xt[size_t(q)] = tail ? u(rng) / 10 : sw->lam[q] * (1.0 + 2 * u(rng));
      zt[size_t(q)] = tail ? u(rng) / 10 : sw->lam[q] * (1.0 + 2 * u(rng));
    }
    ASSERT_EQ(socpopt_update_scaling(env, model, xt.data(), zt.data()), 0);
    socpopt_cone_vectors(env, model);
    model->factor->pivratio = 1e20;
    std::vector<double> h(static_cast<size_t>(N)), g(static_cast<size_t>(m)), x(static_cast<size_t>(N)),
        y(static_cast<size_t>(m)), wx(static_cast<size_t>(N)), ax(static_cast<size_t>(m)),
        r(static_cast<size_t>(m));
    for (int q = 0; q < N; ++q) h[size_t(q)] = q >= bp->ncols && bp->sense[q - bp->ncols] == 'E' ? 0.0 : u(rng);
    for (double &e : g) e = u(rng);
    ZLVsetintparam(env, 3029, 4);  // threshold 1e8, tolerance 1e-12, five steps
    ASSERT_EQ(socpopt_normal_solve(env, model, x.data(), y.data(), h.data(), g.data()), 0);
    socpopt_apply_scaling(bp, sw, h.data(), wx.data(), clk);
    barmatve_ax(env, model, r.data(), wx.data());
    double rn = 0.0, en = 0.0;
    for (int32_t i = 0; i < m; ++i) rn += std::fabs(r[size_t(i)] + g[size_t(i)]);
    socpopt_apply_scaling(bp, sw, x.data(), wx.data(), clk);
    barmatve_ax(env, model, ax.data(), wx.data());
    for (int32_t i = 0; i < m; ++i) en += std::fabs(g[size_t(i)] - ax[size_t(i)]);
    EXPECT_LE(en, 1e-12 * rn) << "rows " << m;
  }
  void check(int k, int small, int dense = 0) {
    build(k, small, dense);
    make_model();
    BarrierProblem *bp = model->problem;
    bp->conemode = 2;
    const int32_t m = bp->rows;
    DetClock *clk = barinit_clock(env);
    ASSERT_EQ(barinit_dense_new(env, model), 0);
    barmatve_rowcopy(bp, clk);
    ASSERT_EQ(barinit_factor_new(env, &model->factor, m, m, 0, std::max(1, bp->threads)), 0);
    ASSERT_EQ(barorder_order(env, bp, model->factor, nullptr), 0);
    ASSERT_EQ(barsymbo_stats(env, model, 0), 0);
    ASSERT_EQ(barinit_iterate_new(env, model), 0);
    ASSERT_EQ(barinit_work_new(env, model, 1), 0);
    ASSERT_EQ(socpopt_work_new(env, model), 0);
    std::vector<int32_t> work(static_cast<size_t>(m)), inv(static_cast<size_t>(m));
    barorder_permute(env, bp, model->factor->perm, work.data());
    barmatve_rowcopy(bp, clk);
    ASSERT_EQ(socpopt_cone_patterns(env, model), 0);
    SocpWork *sw = model->work->socp;
    EXPECT_EQ(sw->nbig, k > kSocpBigConePattern ? 1 : 0);
    socpopt_start(bp, sw, model->iterate, clk);
    // Move the scaling off the identity by one update.
    const int N = bp->ncols + m;
    std::mt19937 rng(9);
    std::uniform_real_distribution<double> u(-0.3, 0.3);
    std::vector<double> xt(static_cast<size_t>(N)), zt(static_cast<size_t>(N));
    for (int q = 0; q < N; ++q) {
      const bool tail = q < bp->ncols && bp->colmap[q] < 0 && ~bp->colmap[q] != q;
      xt[size_t(q)] = tail ? u(rng) / std::sqrt(double(k)) : sw->lam[q] * (1.0 + u(rng));
      zt[size_t(q)] = tail ? u(rng) / std::sqrt(double(k)) : sw->lam[q] * (1.0 + u(rng));
    }
    ASSERT_EQ(socpopt_update_scaling(env, model, xt.data(), zt.data()), 0);
    socpopt_cone_vectors(env, model);
    compare_forms();
    ASSERT_EQ(barengin_factor(env, model), 0);
    ASSERT_EQ(socpopt_big_cones_setup(env, model), 0);
    std::vector<double> r(static_cast<size_t>(m)), y(static_cast<size_t>(m)), back(static_cast<size_t>(m));
    for (double &e : r) e = u(rng);
    ASSERT_EQ(socpopt_msolve(env, model, y.data(), r.data()), 0);
    socpopt_normal_product(env, model, y.data(), back.data());
    double rn = 0.0;
    for (double e : r) rn = std::max(rn, std::fabs(e));
    for (int32_t i = 0; i < m; ++i) EXPECT_NEAR(back[size_t(i)], r[size_t(i)], 1e-8 * (1 + rn)) << i;
    if (refine) refined_solve(rng);
    for (int32_t i = 0; i < m; ++i) inv[size_t(model->factor->perm[i])] = i;
    barorder_permute(env, bp, inv.data(), work.data());
  }
  // The cones of build(5, 4, 1) and an equality row whose only entry lies
  // in the dense column, which the factor carries as an extra unknown set
  // up as the cone barrier does in dense-column mode 1 (rows in factor
  // order, the carried column trailing them). Every panel of the factor
  // assembled through the plan against the column form (the same matrix
  // without the rows' 1e-10 shift), then the extended system's solve
  // against the exact product.
  void check_carried(int k = 5) {
    build(k, 4, 1);
    const int dense = ZLVgetnumcols(env, lp) - 1;
    const double rhs = 0.5, val = 0.8;
    const ZLVNNZ beg = 0;
    ASSERT_EQ(ZLVaddrows(env, lp, 0, 1, 1, &rhs, "E", &beg, &dense, &val, nullptr, nullptr), 0);
    make_model();
    BarrierProblem *bp = model->problem;
    bp->conemode = 2;
    const int32_t m = bp->rows, pinned = m - 1, order = m + 1;
    DetClock *clk = barinit_clock(env);
    ASSERT_EQ(barinit_dense_new(env, model), 0);
    barmatve_rowcopy(bp, clk);
    ASSERT_EQ(barinit_densecols_new(env, model, 1, 1, 0, bp->colcnt[dense]), 0);
    DenseColumns *dc = model->dense;
    dc->colmark[dense] = 1;
    dc->extracols[0] = dense;
    ASSERT_EQ(barinit_factor_new(env, &model->factor, m, order, 0, 1), 0);
    ASSERT_EQ(barorder_order(env, bp, model->factor, dc), 0);
    ASSERT_EQ(barsymbo_stats(env, model, 0), 0);
    SparseFactor *fac = model->factor;
    ASSERT_EQ(fac->perm[m], m);  // the carried column trails the rows
    ASSERT_EQ(barinit_iterate_new(env, model), 0);
    ASSERT_EQ(barinit_work_new(env, model, 1), 0);
    ASSERT_EQ(socpopt_work_new(env, model), 0);
    const int32_t at = fac->iperm[pinned];
    std::vector<int32_t> work(static_cast<size_t>(m)), inv(static_cast<size_t>(m)), ident(static_cast<size_t>(order));
    barorder_permute(env, bp, fac->perm, work.data());
    barmatve_rowcopy(bp, clk);
    for (int32_t i = 0; i < order; ++i) ident[size_t(i)] = i;
    barsymbo_dense_pattern(env, bp, dc, ident.data());
    EXPECT_EQ(socpopt_carried(model), 1);
    ASSERT_EQ(socpopt_cone_patterns(env, model), 0);
    // The plan leaves the carried column out and has no dense group.
    const ConePlan *plan = fac->coneplan;
    ASSERT_NE(plan, nullptr);
    EXPECT_EQ(plan->ndcol, 0);
    EXPECT_EQ(plan->ndcone, 0);
    EXPECT_EQ(std::count(plan->colsegcol, plan->colsegcol + plan->colsegbeg[plan->npanels], dense), 0);
    EXPECT_GT(plan->colsegbeg[plan->npanels], 0);
    SocpWork *sw = model->work->socp;
    socpopt_start(bp, sw, model->iterate, clk);
    const int N = bp->ncols + m;
    std::mt19937 rng(9);
    std::uniform_real_distribution<double> u(-0.3, 0.3);
    std::vector<double> xt(static_cast<size_t>(N)), zt(static_cast<size_t>(N));
    for (int q = 0; q < N; ++q) {
      const bool tail = q < bp->ncols && bp->colmap[q] < 0 && ~bp->colmap[q] != q;
      xt[size_t(q)] = tail ? u(rng) / 3 : sw->lam[q] * (1.0 + u(rng));
      zt[size_t(q)] = tail ? u(rng) / 3 : sw->lam[q] * (1.0 + u(rng));
    }
    ASSERT_EQ(socpopt_update_scaling(env, model, xt.data(), zt.data()), 0);
    socpopt_cone_vectors(env, model);
    FactorRequest req;
    req.model = model;
    req.factor = fac;
    req.conedata = sw;
    std::vector<int32_t> posmap(static_cast<size_t>(order), -1), idx(static_cast<size_t>(order) + 1);
    std::vector<double> prodwork(static_cast<size_t>(kProdWork));
    CholeskyEngine e{};
    e.call = &req;
    e.idxmap = idx.data();
    e.prodwork = prodwork.data();
    bool sawcarried = false;
    for (int32_t f = 0; f < order; f = std::max(fac->panelmap[f], f) + 1) {
      const int32_t w = std::max(fac->panelmap[f], f) - f + 1, c = fac->colcount[f];
      const int32_t *R = fac->colrows[f];
      const size_t blen = size_t(int64_t(c) * w - int64_t(w) * (w - 1) / 2);
      std::vector<double> B(blen, 0.0), diag(static_cast<size_t>(w), 0.0), diag2(diag);
      socpadat_cones(&e, f, c, w, R, posmap.data(), diag2.data(), diag.data(), B.data(), clk);
      for (int32_t t = 0; t < w; ++t) {
        std::vector<double> v(static_cast<size_t>(order), 0.0);
        socpadat_column(&req, f + t, v.data(), clk);
        const int32_t k = f + t;
        const double shift = k < m ? 1e-10 : 0.0;
        EXPECT_NEAR(diag[size_t(t)], v[size_t(k)] + shift, 1e-12 * (1 + std::fabs(v[size_t(k)])));
        EXPECT_EQ(diag2[size_t(t)], diag[size_t(t)]);
        if (k == at) {
          EXPECT_EQ(v[size_t(k)], 0.0);  // no shift in the column form
          EXPECT_EQ(diag[size_t(t)], 1e-10);
        }
        if (k == m) {
          EXPECT_EQ(diag[size_t(t)], -1.0);
          EXPECT_EQ(v[size_t(k)], -1.0);
        }
        for (int32_t p = t; p < c; ++p) {
          const double got = p < w ? B[size_t(int64_t(p) * (p + 1) / 2 + t)]
                                   : B[size_t(int64_t(w) * (w + 1) / 2 + int64_t(p - w) * w + t)];
          const double want = v[size_t(R[p])] + (p == t ? shift : 0.0);
          EXPECT_NEAR(got, want, 1e-12 * (1 + std::fabs(want))) << "row " << R[p] << ", column " << k;
          if (R[p] == m && k < m && want != 0.0) sawcarried = true;
        }
      }
    }
    EXPECT_TRUE(sawcarried);
    if (k > kSocpBigConePattern) {
      // The big cone's correction is not set up beside carried columns:
      // the extended system is refined against the exact product instead.
      ASSERT_EQ(barengin_factor(env, model), 0);
      ASSERT_EQ(socpopt_big_cones_setup(env, model), 0);
      for (int32_t i = 0; i < m; ++i) inv[size_t(fac->perm[i])] = i;
      barorder_permute(env, bp, inv.data(), work.data());
      return;
    }
    // (M + 1e-10 I) y = r through the extended system, M = A W^2 A' with
    // the carried column; the pinned row's pivot is the shift alone, so
    // the solve is refined against the exact product of M, as the barrier
    // refines its normal solves beside carried columns.
    ASSERT_EQ(barengin_factor(env, model), 0);
    EXPECT_EQ(fac->npivzero, 0);
    std::vector<double> r(static_cast<size_t>(order), 0.0), y(static_cast<size_t>(m), 0.0),
        res(static_cast<size_t>(order), 0.0), dy(static_cast<size_t>(order)), back(static_cast<size_t>(m));
    for (int32_t i = 0; i < m; ++i) r[size_t(i)] = res[size_t(i)] = u(rng);
    double rn = 0.0, first = 0.0, left = 0.0;
    for (double x : r) rn = std::max(rn, std::fabs(x));
    for (int pass = 0; pass < 3; ++pass) {
      ASSERT_EQ(barengin_solve(env, model, dy.data(), res.data()), 0);
      for (int32_t i = 0; i < m; ++i) y[size_t(i)] += dy[size_t(i)];
      socpopt_normal_product(env, model, y.data(), back.data());
      left = 0.0;
      for (int32_t i = 0; i < m; ++i) {
        res[size_t(i)] = r[size_t(i)] - back[size_t(i)];
        left = std::max(left, std::fabs(res[size_t(i)]));
      }
      if (pass == 0) first = left;
    }
    EXPECT_LT(first, 1e-5 * (1 + rn));
    EXPECT_LT(left, 1e-10 * (1 + rn));
    for (int32_t i = 0; i < m; ++i) inv[size_t(fac->perm[i])] = i;
    barorder_permute(env, bp, inv.data(), work.data());
  }
};

TEST_F(SocpNormal, SmallConesAssembledInTheFactor) {
  check(5, 4);
  EXPECT_EQ(conegroups, 1);  // the five-member cone spans more than 0.4 of the rows
}
TEST_F(SocpNormal, RefinedSolveMeetsTheLevelsTolerance) {
  refine = true;
  check(5, 4);
}
TEST_F(SocpNormal, ABigConeThroughTheSolvesCorrection) { check(kSocpBigConePattern + 20, 3); }
// Dense columns go through the group panel's products (two of them, then
// more than 27, where the panel's rows are padded).
TEST_F(SocpNormal, DenseColumnsThroughTheGroupProduct) {
  check(5, 4, 2);
  EXPECT_EQ(groups, 1);
}
TEST_F(SocpNormal, ManyDenseColumnsThroughTheGroupProduct) {
  check(5, 4, 30);
  EXPECT_EQ(groups, 1);
}
TEST_F(SocpNormal, CarriedDenseColumnThroughTheSupernodePlan) { check_carried(); }
// Beside a big cone (its head takes +d in the factor) the column form of a
// carried column gives the head the same weight.
TEST_F(SocpNormal, CarriedDenseColumnBesideABigCone) { check_carried(kSocpBigConePattern + 20); }

}  // namespace
