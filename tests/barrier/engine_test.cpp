// Engine paths around the plain factorisation: a dense column kept as an
// extra bordered row, rank-one factor solves, a new worker count on a kept
// factor, and a factor kept on disk.
#include <gtest/gtest.h>

#include <algorithm>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cholfix.h"
#include "zelvo/barrier/barengin.h"
#include "zelvo/barrier/barmatve.h"
#include "zelvo/barrier/barooc.h"
#include "zelvo/barrier/barorder.h"
#include "zelvo/barrier/barsymbo.h"
#include "zelvo/barrier/barupd.h"
#include "zelvo/barrier/edbsolve.h"
#include "zelvo/barrier/edfsolve.h"
#include "zelvo/barrier/edinit.h"
#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/par.h"

using namespace zelvo_test;

namespace {

TEST(Engine, DenseColumnAsExtraRow) {
  CholSystem s;
  ASSERT_EQ(s.load("sc105", true, 1e-3), 0);
  BarrierProblem *bp = s.bp();
  const int32_t m = bp->rows;
  // The longest column goes into the factor as a bordered row.
  int32_t dcol = 0;
  for (int32_t j = 1; j < bp->ncols; ++j)
    if (bp->colcnt[j] > bp->colcnt[dcol]) dcol = j;
  ASSERT_EQ(barinit_densecols_new(s.env, s.model, 1, 1, 0, bp->colcnt[dcol]), 0);
  DenseColumns *dc = s.model->dense;
  dc->extracols[0] = dcol;
  dc->colmark[dcol] = 1;
  ASSERT_EQ(barinit_factor_new(s.env, &s.model->factor, m, m + 1, 0, 1), 0);
  bp->threads = 1;
  ASSERT_EQ(barorder_order(s.env, bp, s.f(), dc), 0);
  ASSERT_EQ(barsymbo_stats(s.env, s.model, 0), 0);
  EXPECT_EQ(s.f()->perm[m], m);  // the extra row stays last
  std::vector<int32_t> work(size_t(m) + 2);
  barorder_invperm(m, s.f()->perm, barwork_theta(s.model->work) + bp->ncols, work.data(), nullptr);
  barorder_permute(s.env, bp, s.f()->perm, work.data());
  chol_fill_rowcopy(s.model);
  // Rows are positions now: the dense row pattern follows them.
  std::vector<int32_t> ident(size_t(m) + 1);
  for (int32_t i = 0; i <= m; ++i) ident[size_t(i)] = i;
  barsymbo_dense_pattern(s.env, bp, dc, ident.data());
  ASSERT_EQ(s.factor(), 0);
  EXPECT_LT(s.f()->pivots[m], 0.0);  // -1/theta plus the Schur term
  EXPECT_EQ(s.f()->npivneg, 1);
  // The first m entries solve the whole normal equations.
  const size_t ms = static_cast<size_t>(m);
  std::vector<double> x0(ms), b(ms), x(ms + 1, 0.0);
  for (int32_t i = 0; i < m; ++i) x0[size_t(i)] = 1.0 + 0.25 * std::cos(double(i));
  s.multiply(x0.data(), b.data());
  for (int32_t i = 0; i < m; ++i) x[size_t(i)] = b[size_t(i)];
  ASSERT_EQ(edfsolve_solve(s.env, s.f(), x.data()), 0);
  for (int32_t i = 0; i <= m; ++i) x[size_t(i)] = s.f()->pivots[i] != 0 ? x[size_t(i)] / s.f()->pivots[i] : 0.0;
  ASSERT_EQ(edbsolve_solve(s.env, s.f(), x.data()), 0);
  EXPECT_LT(chol_residual(s, x.data(), b.data()), 1e-9);
}

// Two nearly parallel sparse columns leave the second row a pivot of about
// 5e-15 against its diagonal of 2: above the vanished-pivot test, so it is
// kept as computed even beside the extra row of a dense column, in a linear
// and in a quadratic problem alike; only a vanished pivot gets the small
// regular one there. The first row keeps its pivot 2.
TEST(Engine, NoisyPivotNextToAnExtraRowIsKept) {
  for (const bool quadratic : {false, true}) {
    SCOPED_TRACE(quadratic ? "quadratic" : "linear");
    CholSystem s;
    const double d = 1e-7;
    std::vector<double> qdiag(3, 0.0);
    ASSERT_EQ(s.load_columns(2, {{{0, 1.0}, {1, 1.0}}, {{0, 1.0}, {1, 1.0 + d}}, {{0, 1.0}, {1, 1.0}}}, false), 0);
    BarrierProblem *bp = s.bp();
    if (quadratic) bp->qobj = qdiag.data();
    ASSERT_EQ(barinit_densecols_new(s.env, s.model, 1, 1, 0, 2), 0);
    DenseColumns *dc = s.model->dense;
    dc->extracols[0] = 2;
    dc->colmark[2] = 1;
    ASSERT_EQ(barinit_factor_new(s.env, &s.model->factor, 2, 3, 0, 1), 0);
    bp->threads = 1;
    ASSERT_EQ(barorder_order(s.env, bp, s.f(), dc), 0);
    for (int32_t k = 0; k < 3; ++k) s.f()->perm[k] = s.f()->iperm[k] = k;
    ASSERT_EQ(barsymbo_stats(s.env, s.model, 0), 0);
    chol_fill_rowcopy(s.model);
    std::vector<int32_t> ident = {0, 1, 2};
    barsymbo_dense_pattern(s.env, bp, dc, ident.data());
    ASSERT_EQ(s.factor(), 0);
    bp->qobj = nullptr;
    const double a = 1.0 + (1.0 + d) * (1.0 + d);
    EXPECT_EQ(s.f()->pivots[0], 2.0);
    EXPECT_NE(s.f()->pivots[1], 0.0);
    EXPECT_LT(std::fabs(s.f()->pivots[1]), 1e-12 * a);
    EXPECT_LT(s.f()->pivots[2], 0.0);
  }
}

// Dense columns as rank-one factors are added in groups that share the
// passes through the earlier factors; the factors and pivots must be the
// very ones that adding the columns one by one gives (eleven columns: one
// full group and a remainder).
TEST(Engine, RankOneColumnsInGroupsMatchOneByOne) {
  CholSystem s;
  ASSERT_EQ(s.load("sc105", true, 1e-3), 0);
  BarrierProblem *bp = s.bp();
  const int32_t m = bp->rows, k = 11;
  std::vector<int32_t> order(size_t(bp->ncols));
  for (int32_t j = 0; j < bp->ncols; ++j) order[size_t(j)] = j;
  std::stable_sort(order.begin(), order.end(),
                   [&](int32_t a, int32_t b) { return bp->colcnt[a] > bp->colcnt[b]; });
  std::vector<int32_t> dense(order.begin(), order.begin() + k);
  std::sort(dense.begin(), dense.end());
  ASSERT_EQ(barinit_densecols_new(s.env, s.model, 3, 0, k, 0), 0);
  DenseColumns *dc = s.model->dense;
  for (int32_t q = 0; q < k; ++q) {
    dc->updcols[q] = dense[size_t(q)];
    dc->colmark[dense[size_t(q)]] = 2;
  }
  ASSERT_EQ(barinit_factor_new(s.env, &s.model->factor, m, m, k, 1), 0);
  bp->threads = 1;
  ASSERT_EQ(barorder_order(s.env, bp, s.f(), dc), 0);
  ASSERT_EQ(barsymbo_stats(s.env, s.model, 0), 0);
  std::vector<int32_t> work(size_t(m) + 1);
  barorder_invperm(m, s.f()->perm, barwork_theta(s.model->work) + bp->ncols, work.data(), nullptr);
  barorder_permute(s.env, bp, s.f()->perm, work.data());
  chol_fill_rowcopy(s.model);
  SparseFactor *f = s.f();
  ASSERT_EQ(barengin_factor(s.env, s.model), 0);
  ASSERT_EQ(f->nupdates, k);
  const std::vector<double> pivots(f->pivots, f->pivots + m);
  std::vector<std::vector<int32_t>> idx;
  std::vector<std::vector<double>> p, beta;
  for (int32_t q = 0; q < k; ++q) {
    idx.emplace_back(f->updidx[q], f->updidx[q] + f->updlen[q]);
    p.emplace_back(f->updp[q], f->updp[q] + f->updlen[q]);
    beta.emplace_back(f->updbeta[q], f->updbeta[q] + f->updlen[q]);
  }
  ASSERT_EQ(s.factor(), 0);
  f->nupdates = 0;
  const double *theta = barwork_theta(s.model->work);
  for (int32_t q = 0; q < k; ++q)
    ASSERT_EQ(barupd_add_column(s.env, s.model, dc->updcols[q], barwork_scratch(s.model->work),
                                theta[dc->updcols[q]]), 0);
  EXPECT_EQ(std::vector<double>(f->pivots, f->pivots + m), pivots);
  for (int32_t q = 0; q < k; ++q) {
    SCOPED_TRACE(q);
    EXPECT_EQ(std::vector<int32_t>(f->updidx[q], f->updidx[q] + f->updlen[q]), idx[size_t(q)]);
    EXPECT_EQ(std::vector<double>(f->updp[q], f->updp[q] + f->updlen[q]), p[size_t(q)]);
    EXPECT_EQ(std::vector<double>(f->updbeta[q], f->updbeta[q] + f->updlen[q]), beta[size_t(q)]);
  }
}

// A row with no sparse entry has a zero pivot; the dense column (1, 1e8)
// fills it and its weight is used up there, so the other row keeps its
// pivot 1 exactly. Measured against the full weight the diagonal of that
// row would look like 1e16 and the pivot would be dropped as tiny; the
// solve must instead give the exact (-1e8, 1) for the right-hand side (0, 1).
TEST(Engine, RankOneColumnKeepsAPivotItsWeightNeverReached) {
  CholSystem s;
  ASSERT_EQ(s.load_columns(2, {{{1, 1.0}}, {{0, 1.0}, {1, 1e8}}}, false), 0);
  BarrierProblem *bp = s.bp();
  ASSERT_EQ(barinit_densecols_new(s.env, s.model, 3, 0, 1, 0), 0);
  DenseColumns *dc = s.model->dense;
  dc->updcols[0] = 1;
  dc->colmark[1] = 2;
  ASSERT_EQ(barinit_factor_new(s.env, &s.model->factor, 2, 2, 1, 1), 0);
  bp->threads = 1;
  ASSERT_EQ(barorder_order(s.env, bp, s.f(), dc), 0);
  // The empty row goes first, whatever the ordering chose.
  for (int32_t k = 0; k < 2; ++k) s.f()->perm[k] = s.f()->iperm[k] = k;
  ASSERT_EQ(barsymbo_stats(s.env, s.model, 0), 0);
  std::vector<int32_t> work(3);
  barorder_invperm(2, s.f()->perm, barwork_theta(s.model->work) + bp->ncols, work.data(), nullptr);
  barorder_permute(s.env, bp, s.f()->perm, work.data());
  chol_fill_rowcopy(s.model);
  ASSERT_EQ(barengin_factor(s.env, s.model), 0);
  ASSERT_EQ(s.f()->nupdates, 1);
  const int32_t r0 = 0, r1 = 1;
  EXPECT_EQ(s.f()->pivots[r0], 1.0);
  EXPECT_EQ(s.f()->pivots[r1], 1.0);
  double b[2] = {}, y[2] = {};
  b[r1] = 1.0;
  ASSERT_EQ(barengin_solve(s.env, s.model, y, b), 0);
  EXPECT_EQ(y[r0], -1e8);
  EXPECT_EQ(y[r1], 1.0);
}

// Three rows with unit sparse columns and three dense columns of a problem
// in cone form: column 3 stands for its cone (replacement vector (0, 1, 1)
// with weight 1, itself with weight -0.25), column 4 carries its own cone
// weight 2, column 5 the weight 0.5 of the cone it belongs to. The solve
// must invert exactly that matrix.
TEST(Engine, ConeFormDenseColumnsTakeTheConeWeights) {
  const int32_t m = 3, n = 6;
  std::vector<double> coneweight(size_t(m + n), 0.0), coneweight2(size_t(n), 0.0);
  std::vector<int32_t> colmap = {0, 1, 2, ~3, 4, ~1}, altcnt(size_t(n), 0);
  std::vector<int32_t> altrows = {1, 2};
  std::vector<double> altvals = {1.0, 1.0};
  std::vector<int32_t *> altidx(size_t(n), nullptr);
  std::vector<double *> altval(size_t(n), nullptr);
  coneweight[4] = 2.0;
  coneweight2[3] = 0.25;
  coneweight2[1] = 0.5;
  altcnt[3] = 2;
  altidx[3] = altrows.data();
  altval[3] = altvals.data();
  CholSystem s;
  ASSERT_EQ(s.load_columns(m, {{{0, 1.0}}, {{1, 1.0}}, {{2, 1.0}}, {{0, 1.0}, {1, 1.0}},
                               {{0, 1.0}, {2, 1.0}}, {{1, 1.0}, {2, 1.0}}},
                           false),
            0);
  BarrierProblem *bp = s.bp();
  ASSERT_EQ(barinit_densecols_new(s.env, s.model, 3, 0, 3, 0), 0);
  DenseColumns *dc = s.model->dense;
  for (int32_t q = 0; q < 3; ++q) {
    dc->updcols[q] = 3 + q;
    dc->colmark[3 + q] = 2;
  }
  ASSERT_EQ(barinit_factor_new(s.env, &s.model->factor, m, m, 4, 1), 0);
  bp->threads = 1;
  ASSERT_EQ(barorder_order(s.env, bp, s.f(), dc), 0);
  for (int32_t k = 0; k < m; ++k) s.f()->perm[k] = s.f()->iperm[k] = k;
  ASSERT_EQ(barsymbo_stats(s.env, s.model, 0), 0);
  std::vector<int32_t> work(size_t(m) + 1);
  barorder_invperm(m, s.f()->perm, barwork_theta(s.model->work) + bp->ncols, work.data(), nullptr);
  barorder_permute(s.env, bp, s.f()->perm, work.data());
  chol_fill_rowcopy(s.model);
  BarrierWork *w = s.model->work;
  bp->conemode = 2;
  bp->colmap = colmap.data();
  w->coneweight = coneweight.data();
  w->coneweight2 = coneweight2.data();
  w->altcnt = altcnt.data();
  w->altidx = altidx.data();
  w->altval = altval.data();
  ASSERT_EQ(barengin_factor(s.env, s.model), 0);
  EXPECT_EQ(s.f()->nupdates, 4);
  // M x for x = (1, -2, 3), term by term.
  const double x[3] = {1.0, -2.0, 3.0};
  const double a3[3] = {1, 1, 0}, a4[3] = {1, 0, 1}, a5[3] = {0, 1, 1}, alt[3] = {0, 1, 1};
  auto dot = [&](const double *u) { return u[0] * x[0] + u[1] * x[1] + u[2] * x[2]; };
  double b[3], y[3] = {};
  for (int32_t i = 0; i < m; ++i)
    b[i] = x[i] + alt[i] * dot(alt) - 0.25 * a3[i] * dot(a3) + 2.0 * a4[i] * dot(a4) +
           0.5 * a5[i] * dot(a5);
  ASSERT_EQ(barengin_solve(s.env, s.model, y, b), 0);
  for (int32_t i = 0; i < m; ++i) EXPECT_NEAR(y[i], x[i], 1e-12) << i;
  // Without the cone weights the columns cannot be weighted.
  w->coneweight = nullptr;
  EXPECT_EQ(barengin_factor(s.env, s.model), 1004);
  bp->conemode = 0;
  bp->colmap = nullptr;
  w->coneweight2 = nullptr;
  w->altcnt = nullptr;
  w->altidx = nullptr;
  w->altval = nullptr;
}

// Row 0 holds no entry, so its pivot is 0 with a zero diagonal: a
// significant entry there is divided by 1e-8, a zero one stays 0, and only
// a flag of 1 turns into 2 when the entry is significant.
TEST(Engine, ZeroPivotRuleAndTheConsistencyFlag) {
  CholSystem s;
  ASSERT_EQ(s.load_columns(2, {{{1, 1.0}}}, false), 0);
  BarrierProblem *bp = s.bp();
  ASSERT_EQ(barinit_factor_new(s.env, &s.model->factor, 2, 2, 0, 1), 0);
  bp->threads = 1;
  ASSERT_EQ(barorder_order(s.env, bp, s.f(), nullptr), 0);
  for (int32_t k = 0; k < 2; ++k) s.f()->perm[k] = s.f()->iperm[k] = k;
  ASSERT_EQ(barsymbo_stats(s.env, s.model, 0), 0);
  std::vector<int32_t> work(3);
  barorder_invperm(2, s.f()->perm, barwork_theta(s.model->work) + bp->ncols, work.data(), nullptr);
  barorder_permute(s.env, bp, s.f()->perm, work.data());
  chol_fill_rowcopy(s.model);
  ASSERT_EQ(barengin_factor(s.env, s.model), 0);
  ASSERT_EQ(s.f()->pivots[0], 0.0);
  struct Case {
    double b0;
    int32_t flag_in, flag_out;
    double y0;
  };
  const Case cases[] = {{1.0, 1, 2, 1e8}, {0.0, 1, 1, 0.0}, {1.0, 0, 0, 1e8}, {1.0, 3, 3, 1e8}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.b0 + 10 * c.flag_in);
    double b[2] = {c.b0, 2.0}, y[2] = {};
    int32_t flag = c.flag_in;
    ASSERT_EQ(barengin_solve_check(s.env, s.model, y, b, &flag), 0);
    EXPECT_EQ(flag, c.flag_out);
    EXPECT_DOUBLE_EQ(y[0], c.y0);
    EXPECT_DOUBLE_EQ(y[1], 2.0);
  }
}

TEST(Engine, RankOneFactorSolves) {
  // L = I + strictly lower part p_a * beta_b over positions {1, 3, 4}.
  const int32_t pos[3] = {1, 3, 4};
  const double p[3] = {0.5, -2.0, 1.5}, beta[3] = {3.0, 0.25, -1.0};
  double L[5][5] = {};
  for (int a = 0; a < 5; ++a) L[a][a] = 1.0;
  for (int e = 0; e < 3; ++e)
    for (int f = 0; f < e; ++f) L[pos[e]][pos[f]] = p[e] * beta[f];
  const double y[5] = {1, 2, 3, 4, 5};
  double fwd[5], bwd[5];
  for (int a = 0; a < 5; ++a) {
    fwd[a] = 0;
    bwd[a] = 0;
    for (int b = 0; b < 5; ++b) {
      fwd[a] += L[a][b] * y[b];
      bwd[a] += L[b][a] * y[b];
    }
  }
  DetClock clk{};
  barupd_rank1_forward(3, pos, p, beta, fwd, &clk);
  barupd_rank1_backward(3, pos, p, beta, bwd, &clk);
  for (int a = 0; a < 5; ++a) {
    EXPECT_NEAR(fwd[a], y[a], 1e-14);
    EXPECT_NEAR(bwd[a], y[a], 1e-14);
  }
  double one[5] = {1, 2, 3, 4, 5};
  barupd_rank1_forward(1, pos, p, beta, one, &clk);
  barupd_rank1_backward(1, pos, p, beta, one, &clk);
  for (int a = 0; a < 5; ++a) EXPECT_EQ(one[a], y[a]);
}

TEST(Engine, NewWorkerCountOnAKeptFactor) {
  CholSystem s;
  ASSERT_EQ(s.load("pilot", true), 0);
  ASSERT_EQ(s.analyse(4), 0);
  ASSERT_EQ(s.factor(), 0);
  const std::vector<double> before(s.f()->lval, s.f()->lval + s.f()->lnz);
  const int32_t panelwidth = s.f()->engine->panelwidth;
  for (int32_t w : {2, 6, 4}) {
    SCOPED_TRACE(w);
    ASSERT_EQ(edinit_factor_setup(s.env, s.bp(), s.f(), nullptr, w), 0);
    EXPECT_EQ(s.f()->engine->workers, w);
    EXPECT_EQ(s.f()->nthreads, w);
    EXPECT_GE(s.f()->areaworkers, w);
    EXPECT_EQ(s.f()->engine->panelwidth, panelwidth);  // structure kept
    // On a team of w threads every worker uses its own areas.
    struct Ctx {
      CholSystem *s;
      double res;
    } ctx{&s, 1.0};
    auto body = [](ZLVENV *, ParallelCall *call) -> int {
      auto *c = static_cast<Ctx *>(call->args);
      const int st = c->s->factor();
      return st != 0 ? st : c->s->solve_check(&c->res);
    };
    ParallelCall call{nullptr, 0, &ctx};
    zlvparams_set_int(s.env, ZLV_PARAM_THREADS, w);
    ASSERT_EQ(par_run_parallel(s.env, &call, body, w, 1), 0);
    EXPECT_LT(ctx.res, 1e-9);
  }
  // Several workers use the engine's own kernels: the factor agrees with
  // the one-worker factor up to rounding.
  const std::vector<double> after(s.f()->lval, s.f()->lval + s.f()->lnz);
  double d = 0, mx = 0;
  for (size_t k = 0; k < after.size(); ++k) {
    d = std::max(d, std::fabs(after[k] - before[k]));
    mx = std::max(mx, std::fabs(before[k]));
  }
  EXPECT_LT(d, 1e-8 * mx);
}

// Order and analyse with the factor kept on disk under dir; chunk sets the
// file size in doubles (the store raises it to the largest block).
int analyse_on_disk(CholSystem &s, const std::string &dir, int64_t chunk) {
  zlvparams_set_int(s.env, ZLV_PARAM_MEMORYEMPHASIS, 1);
  zlvparams_set_dbl(s.env, ZLV_PARAM_WORKMEM, 1.0 / 128.0);  // 1024 doubles
  zlvparams_set_str(s.env, ZLV_PARAM_WORKDIR, dir.c_str());
  BarrierProblem *p = s.bp();
  int st = barinit_factor_new(s.env, &s.model->factor, p->rows, p->rows, 0, 1);
  if (st != 0) return st;
  p->threads = 1;
  s.f()->oocstore.chunk = chunk;
  if ((st = barorder_order(s.env, p, s.f(), nullptr)) != 0) return st;
  if ((st = barsymbo_stats(s.env, s.model, 0)) != 0) return st;
  std::vector<int32_t> work(size_t(p->rows) + 1);
  barorder_invperm(p->rows, s.f()->perm, barwork_theta(s.model->work) + p->ncols, work.data(), nullptr);
  barorder_permute(s.env, p, s.f()->perm, work.data());
  chol_fill_rowcopy(s.model);
  return 0;
}

int entries(const std::string &dir) {
  int n = 0;
  if (DIR *d = opendir(dir.c_str())) {
    while (dirent *e = readdir(d))
      if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) ++n;
    closedir(d);
  }
  return n;
}

TEST(Engine, FactorOnDiskMatchesInCore) {
  char tmpl[] = "/tmp/zlvoocXXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string dir = tmpl;
  std::vector<double> pin, xin;
  {
    CholSystem s;
    ASSERT_EQ(s.load("scfxm1", false, 1.0), 0);
    ASSERT_EQ(s.analyse(1), 0);
    ASSERT_EQ(s.factor(), 0);
    pin.assign(s.f()->pivots, s.f()->pivots + s.f()->order);
    double res = 1;
    ASSERT_EQ(s.solve_check(&res, &xin), 0);
  }
  for (int64_t chunk : {kOocChunk, int64_t(7)}) {
    SCOPED_TRACE(chunk);
    CholSystem s;
    ASSERT_EQ(s.load("scfxm1", false, 1.0), 0);
    ASSERT_EQ(analyse_on_disk(s, dir, chunk), 0);
    ASSERT_EQ(s.f()->ooc, 1);
    ASSERT_EQ(s.f()->lval, nullptr);
    // Out of core the row copy keeps only its pattern; the products then
    // go by columns and still give A x.
    {
      BarrierProblem *p = s.bp();
      EXPECT_EQ(p->rowcopy->rowval, nullptr);
      EXPECT_EQ(p->rowcopy->rowunit, nullptr);
      const int32_t n = p->ncols, m = p->rows;
      std::vector<double> x(static_cast<size_t>(n + m)), ax(static_cast<size_t>(m)), want(static_cast<size_t>(m), 0.0);
      for (int32_t k = 0; k < n + m; ++k) x[size_t(k)] = std::cos(0.3 * k);
      for (int32_t i = 0; i < m; ++i)
        want[size_t(i)] = (p->sense[i] == 'L' ? 1.0 : p->sense[i] == 'G' ? -1.0 : 0.0) * x[size_t(n + i)];
      for (int32_t j = 0; j < n; ++j)
        for (int64_t q = p->colbeg[j]; q < p->colend[j]; ++q)
          want[size_t(p->rowind[q])] += p->colval[q] * x[size_t(j)];
      barmatve_ax(s.env, s.model, ax.data(), x.data());
      for (int32_t i = 0; i < m; ++i) EXPECT_NEAR(ax[size_t(i)], want[size_t(i)], 1e-12 * (1 + std::fabs(want[size_t(i)])));
    }
    const OocStore &st = s.f()->oocstore;
    if (chunk == 7) {
      EXPECT_GT(st.nfactorfiles, 1);  // blocks run across file boundaries
    }
    // Both kinds of subtree: stored contributions and streamed panels.
    int classes[3] = {0, 0, 0};
    for (int32_t j = 0; j < s.f()->order; ++j)
      if (st.panelclass[j] >= 0) ++classes[st.panelclass[j]];
    EXPECT_GT(classes[1], 0);
    EXPECT_GT(classes[2], 0);
    EXPECT_GT(st.updatesize, 0);
    EXPECT_EQ(entries(dir), 1);
    EXPECT_EQ(entries(st.dir), int(st.nfactorfiles + st.nupdatefiles));
    ASSERT_EQ(s.factor(), 0);
    std::vector<double> x;
    double res = 1;
    ASSERT_EQ(s.solve_check(&res, &x), 0);
    EXPECT_LT(res, 1e-9);
    for (size_t k = 0; k < pin.size(); ++k) {
      EXPECT_NEAR(s.f()->pivots[k], pin[k], 1e-10 * std::fabs(pin[k]) + 1e-300);
      EXPECT_NEAR(x[k], xin[k], 1e-10 * (std::fabs(xin[k]) + 1.0));
    }
  }
  EXPECT_EQ(entries(dir), 0);  // files and directory removed with the factor
  rmdir(dir.c_str());
}

TEST(Engine, FailedWriteOnDisk) {
  char tmpl[] = "/tmp/zlvoocXXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string dir = tmpl;
  {
    CholSystem s;
    ASSERT_EQ(s.load("sc205", true, 1e-6), 0);
    ASSERT_EQ(analyse_on_disk(s, dir, kOocChunk), 0);
    OocStore &st = s.f()->oocstore;
    // The first factor file can no longer be written.
    char name[600];
    std::snprintf(name, sizeof name, "%s/zlvtmp0", st.dir);
    std::fclose(st.files[0]);
    st.files[0] = std::fopen(name, "rb");
    ASSERT_NE(st.files[0], nullptr);
    EXPECT_EQ(s.factor(), 1803);
  }
  EXPECT_EQ(entries(dir), 0);
  rmdir(dir.c_str());
  // A working directory that does not exist: the store cannot be made.
  CholSystem s;
  ASSERT_EQ(s.load("sc205", true, 1e-6), 0);
  EXPECT_NE(analyse_on_disk(s, "/nonexistent/zlv", kOocChunk), 0);
}

// Releasing a store whose files were never closed closes them.
TEST(Engine, ReleaseClosesFilesStillOpen) {
  char tmpl[] = "/tmp/zlvoocXXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string dir = tmpl;
  {
    CholSystem s;
    ASSERT_EQ(s.load("sc205", true, 1e-6), 0);
    ASSERT_EQ(analyse_on_disk(s, dir, kOocChunk), 0);
    OocStore &st = s.f()->oocstore;
    const int64_t nf = st.nfactorfiles + st.nupdatefiles;
    ASSERT_GT(nf, 0);
    std::vector<int> fds;
    for (int64_t k = 0; k < nf; ++k) fds.push_back(fileno(st.files[k]));
    barooc_release(s.env, &st);
    EXPECT_EQ(st.files, nullptr);
    for (const int fd : fds) EXPECT_EQ(fcntl(fd, F_GETFD), -1) << fd;
    // The release keeps the files on disk; remove them here.
    for (int64_t k = 0; k < nf; ++k) {
      char name[600];
      std::snprintf(name, sizeof name, "%s/zlvtmp%lld", st.dir, static_cast<long long>(k));
      unlink(name);
    }
    rmdir(st.dir);
    st.dir[0] = '\0';
  }
  EXPECT_EQ(entries(dir), 0);
  rmdir(dir.c_str());
}

TEST(Engine, OutOfCoreMessages) {
  char tmpl[] = "/tmp/zlvoocXXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string dir = tmpl;
  {
    CholSystem s;
    ASSERT_EQ(s.load("scfxm1", true, 1e-6), 0);
    struct Cap {
      static void fn(void *h, const char *t) { static_cast<std::string *>(h)->append(t); }
    };
    std::string results, warnings;
    message_addfuncdest(s.env, s.env->chnl_results, &results, Cap::fn);
    message_addfuncdest(s.env, s.env->chnl_warning, &warnings, Cap::fn);
    zlvparams_set_int(s.env, ZLV_PARAM_BARDISPLAY, 2);
    ASSERT_EQ(analyse_on_disk(s, dir, kOocChunk), 0);
    const OocStore &st = s.f()->oocstore;
    char line[800];
    std::snprintf(line, sizeof line, "Creating directory %s for Barrier out-of-core files\n", st.dir);
    EXPECT_NE(results.find(line), std::string::npos) << results;
    std::snprintf(line, sizeof line, "Writing %.0fMB factor matrix and %.0fMB update matrix\n",
                  double(s.f()->lnz) / 131072.0, 0.0);
    EXPECT_NE(results.find(line), std::string::npos);
    std::snprintf(line, sizeof line, "Out-of-core factorization with %.0fMB of working storage\n",
                  double(st.capacity) / 131072.0);
    EXPECT_NE(results.find(line), std::string::npos);
    // 1024 doubles are below twice the largest block: the storage grows.
    std::snprintf(line, sizeof line, "Warning: not enough working storage allocated, increasing to %.2fMB\n",
                  double(st.capacity) / 131072.0);
    EXPECT_EQ(warnings, line);
    EXPECT_EQ(st.capacity, 2 * s.f()->engine->maxblock);
    message_delfuncdest(s.env, s.env->chnl_results, &results, Cap::fn);
    message_delfuncdest(s.env, s.env->chnl_warning, &warnings, Cap::fn);
  }
  rmdir(dir.c_str());
}

TEST(Engine, WorkingMemoryLargeEnoughKeepsTheFactorInMemory) {
  CholSystem s;
  ASSERT_EQ(s.load("sc205", false), 0);
  zlvparams_set_int(s.env, ZLV_PARAM_MEMORYEMPHASIS, 1);
  ASSERT_EQ(s.analyse(1), 0);
  EXPECT_EQ(s.f()->ooc, 0);
  EXPECT_NE(s.f()->lval, nullptr);
}

}  // namespace
