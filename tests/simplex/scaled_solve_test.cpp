// Solves on scaled data: the queries answer the model as given while the
// problem is held scaled, and a bound change after the solve followed by a
// warm re-solve gives the optimum of a cold solve of the changed model.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/support.h"
#include "zelvo.h"
#include "zelvo/env/env.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/simplex/primopt.h"

namespace {

struct Model {
  ZLVENV *env = nullptr;
  ZLVLP *lp = nullptr;
  explicit Model(const char *name) {
    int st = 0;
    env = env_openzelvo(&st);
    ZLVsetintparam(env, ZLV_PARAM_PREIND, 0);  // the engine on the model as given
    lp = ZLVcreateprob(env, &st, name);
    EXPECT_EQ(ZLVreadcopyprob(env, lp, zelvo_test::data_path(std::string("netlib/") + name + ".mps.gz").c_str(),
                              nullptr),
              0);
    ZLVsetintparam(env, ZLV_PARAM_SIMDISPLAY, 0);
  }
  ~Model() {
    ZLVfreeprob(env, &lp);
    ZLVcloseZELVO(&env);
  }
  int m() const { return ZLVgetnumrows(env, lp); }
  int n() const { return ZLVgetnumcols(env, lp); }
};

struct Data {
  std::vector<double> rhs, lb, ub, obj, coef, matval;
  std::vector<int> matind;
  std::string mps, lp;
};

std::string written(const Model &p, const char *type) {
  const std::string path = ::testing::TempDir() + "scaled_solve." + type;
  EXPECT_EQ(ZLVwriteprob(p.env, p.lp, path.c_str(), type), 0);
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  std::remove(path.c_str());
  return text.str();
}

Data read(const Model &p) {
  Data d;
  const int m = p.m(), n = p.n();
  d.rhs.resize(size_t(m));
  d.lb.resize(size_t(n));
  d.ub.resize(size_t(n));
  d.obj.resize(size_t(n));
  EXPECT_EQ(ZLVgetrhs(p.env, p.lp, d.rhs.data(), 0, m - 1), 0);
  EXPECT_EQ(ZLVgetlb(p.env, p.lp, d.lb.data(), 0, n - 1), 0);
  EXPECT_EQ(ZLVgetub(p.env, p.lp, d.ub.data(), 0, n - 1), 0);
  EXPECT_EQ(ZLVgetobj(p.env, p.lp, d.obj.data(), 0, n - 1), 0);
  for (int j = 0; j < n; j += 7)
    for (int i = 0; i < m; i += 5) {
      double v = 0;
      EXPECT_EQ(ZLVgetcoef(p.env, p.lp, i, j, &v), 0);
      d.coef.push_back(v);
    }
  int nz = 0, surplus = 0;
  std::vector<int> beg(static_cast<size_t>(n));
  ZLVgetcols(p.env, p.lp, &nz, beg.data(), nullptr, nullptr, 0, &surplus, 0, n - 1);
  d.matind.resize(size_t(-surplus));
  d.matval.resize(size_t(-surplus));
  EXPECT_EQ(ZLVgetcols(p.env, p.lp, &nz, beg.data(), d.matind.data(), d.matval.data(), -surplus, &surplus, 0,
                       n - 1),
            0);
  d.mps = written(p, "mps");
  d.lp = written(p, "lp");
  return d;
}

double objective(const Model &p) {
  double z = 0;
  EXPECT_EQ(ZLVgetobjval(p.env, p.lp, &z), 0);
  return z;
}

}  // namespace

TEST(ScaledSolve, QueriesAnswerTheModelAsGiven) {
  for (auto solve : {ZLVdualopt, ZLVprimopt}) {
    for (const char *name : {"afiro", "adlittle", "israel"}) {
      Model p(name);
      const Data before = read(p);
      ASSERT_EQ(solve(p.env, p.lp), 0) << name;
      EXPECT_EQ(ZLVgetstat(p.env, p.lp), 1) << name;
      EXPECT_TRUE(ouris_is_scaled(p.lp)) << name << ": the solve leaves the data scaled";
      const Data after = read(p);
      EXPECT_EQ(after.rhs, before.rhs) << name;
      EXPECT_EQ(after.lb, before.lb) << name;
      EXPECT_EQ(after.ub, before.ub) << name;
      EXPECT_EQ(after.obj, before.obj) << name;
      EXPECT_EQ(after.coef, before.coef) << name;
      EXPECT_EQ(after.matind, before.matind) << name;
      EXPECT_EQ(after.matval, before.matval) << name;
      EXPECT_EQ(after.mps, before.mps) << name;
      EXPECT_EQ(after.lp, before.lp) << name;
      // Basic values of the header are the unscaled x of their columns.
      const int m = p.m(), n = p.n();
      std::vector<int> head(static_cast<size_t>(m));
      std::vector<double> hval(static_cast<size_t>(m)), x(static_cast<size_t>(n));
      ASSERT_EQ(ZLVgetbhead(p.env, p.lp, head.data(), hval.data()), 0);
      ASSERT_EQ(ZLVgetx(p.env, p.lp, x.data(), 0, n - 1), 0);
      for (int k = 0; k < m; ++k)
        if (head[size_t(k)] >= 0) {
          EXPECT_NEAR(hval[size_t(k)], x[size_t(head[size_t(k)])], 1e-9 * (1 + std::fabs(x[size_t(head[size_t(k)])])))
              << name << " position " << k;
        }
    }
  }
}

TEST(ScaledSolve, BoundChangeThenWarmResolveMatchesColdSolve) {
  for (const char *name : {"afiro", "adlittle"}) {
    Model warm(name), cold(name);
    ASSERT_EQ(ZLVdualopt(warm.env, warm.lp), 0);
    ASSERT_TRUE(ouris_is_scaled(warm.lp));
    // Tighten the upper bound of the column with the largest value.
    std::vector<double> x(size_t(warm.n()));
    ASSERT_EQ(ZLVgetx(warm.env, warm.lp, x.data(), 0, warm.n() - 1), 0);
    int j = 0;
    for (int k = 1; k < warm.n(); ++k)
      if (x[size_t(k)] > x[size_t(j)]) j = k;
    ASSERT_GT(x[size_t(j)], 1e-6) << name;
    const double bd = 0.5 * x[size_t(j)];
    const char lu = 'U';
    ASSERT_EQ(ZLVchgbds(warm.env, warm.lp, 1, &j, &lu, &bd), 0);
    ASSERT_EQ(ZLVchgbds(cold.env, cold.lp, 1, &j, &lu, &bd), 0);
    double got = 0;
    ASSERT_EQ(ZLVgetub(warm.env, warm.lp, &got, j, j), 0);
    EXPECT_EQ(got, bd) << name;
    for (Model *p : {&warm, &cold}) {
      ASSERT_EQ(ZLVdualopt(p->env, p->lp), 0) << name;
      ASSERT_EQ(ZLVgetstat(p->env, p->lp), 1) << name;
    }
    const double zc = objective(cold);
    EXPECT_LE(std::fabs(objective(warm) - zc), 1e-7 * std::fmax(1.0, std::fabs(zc))) << name;
    ASSERT_EQ(ZLVgetx(warm.env, warm.lp, x.data(), 0, warm.n() - 1), 0);
    EXPECT_LE(x[size_t(j)], bd + 1e-6) << name;
  }
}

// A row of large coefficients, 1e8 x + z >= 1e8 + e, with x at its upper
// bound 1 and z dearer: after scaling, a shortfall e of 0.5 is within the
// feasibility tolerance, in the model as given it is not. The unscaled
// re-solve answers for the model as given: z makes up the shortfall, or,
// without z, the model is infeasible. A shortfall inside the tolerance
// either way stays optimal at x = 1. Both simplex methods re-solve.
TEST(ScaledSolve, UnscaledResolveAnswersForTheModelAsGiven) {
  struct Case {
    double shortfall;
    bool with_z;
    int status;
    double objective;
  };
  for (const bool primal : {false, true})
  for (const Case c : {Case{0.5, true, 1, -0.5}, Case{0.5, false, 3, 0.0}, Case{1e-7, true, 1, -1.0}}) {
    SCOPED_TRACE(primal ? "primal" : "dual");
    SCOPED_TRACE(c.shortfall);
    SCOPED_TRACE(c.with_z);
    int st = 0;
    ZLVENV *env = env_openzelvo(&st);
    ZLVLP *lp = ZLVcreateprob(env, &st, "short");
    ZLVsetintparam(env, ZLV_PARAM_SIMDISPLAY, 0);
    const int n = c.with_z ? 2 : 1;
    const double obj[2] = {-1, 1}, rhs[1] = {1e8 + c.shortfall}, lb[2] = {0, 0}, ub[2] = {1, 1e20};
    const char sense[1] = {'G'};
    const int beg[2] = {0, 1}, cnt[2] = {1, 1}, ind[2] = {0, 0};
    const double val[2] = {1e8, 1};
    ASSERT_EQ(ZLVcopylp(env, lp, n, 1, 1, obj, rhs, sense, beg, cnt, ind, val, lb, ub, nullptr), 0);
    ASSERT_EQ((primal ? ZLVprimopt : ZLVdualopt)(env, lp), 0);
    EXPECT_EQ(ZLVgetstat(env, lp), c.status);
    if (c.status == 1) {
      double z = 0, x[2] = {0, 0};
      ASSERT_EQ(ZLVgetobjval(env, lp, &z), 0);
      EXPECT_NEAR(z, c.objective, 1e-6) << "within the feasibility tolerance";
      ASSERT_EQ(ZLVgetx(env, lp, x, 0, n - 1), 0);
      EXPECT_EQ(x[0], 1.0);
      double ax = 0;
      ASSERT_EQ(ZLVgetax(env, lp, &ax, 0, 0), 0);
      EXPECT_GE(ax - rhs[0], -1e-6) << "the row as given holds";
    }
    ZLVfreeprob(env, &lp);
    ZLVcloseZELVO(&env);
  }
}

// The fixture above with z, started from x at its upper bound: the scaled
// pass is optimal at once, the unscaled re-solve needs z to enter. Under
// an iteration limit of 1 that re-solve stops at the limit, so the driver
// clears the permission and runs scaled again (also at the limit); with
// the limit out of the way it answers optimal with z making up the
// shortfall and the permission kept.
TEST(ScaledSolve, PrimalUnscaledResolveAtTheLimitRunsScaledAgain) {
  for (const long long limit : {1LL, 1000LL}) {
    SCOPED_TRACE(limit);
    int st = 0;
    ZLVENV *env = env_openzelvo(&st);
    ZLVLP *lp = ZLVcreateprob(env, &st, "short");
    ZLVsetintparam(env, ZLV_PARAM_SIMDISPLAY, 0);
    const double obj[2] = {-1, 1}, rhs[1] = {1e8 + 0.5}, lb[2] = {0, 0}, ub[2] = {1, 1e20};
    const char sense[1] = {'G'};
    const int beg[2] = {0, 1}, cnt[2] = {1, 1}, ind[2] = {0, 0};
    const double val[2] = {1e8, 1};
    ASSERT_EQ(ZLVcopylp(env, lp, 2, 1, 1, obj, rhs, sense, beg, cnt, ind, val, lb, ub, nullptr), 0);
    const int cstat[2] = {2, 0}, rstat[1] = {1};  // x at upper, z at lower, slack basic
    ASSERT_EQ(ZLVcopybase(env, lp, cstat, rstat), 0);
    ASSERT_EQ(ZLVsetlongparam(env, ZLV_PARAM_ITLIM, limit), 0);
    double markowitz = 0.01;
    int32_t permitted = 1;
    ASSERT_EQ(primopt_run(env, lp, 0, 0, 0, nullptr, 0, &markowitz, 0, &permitted, 0), 0);
    EXPECT_EQ(ZLVgetstat(env, lp), limit == 1 ? 10 : 1);
    EXPECT_EQ(permitted, limit == 1 ? 0 : 1);
    EXPECT_EQ(ouris_is_scaled(lp), limit == 1) << "the last pass ran scaled only after the fallback";
    int advind = -1;
    ASSERT_EQ(ZLVgetintparam(env, ZLV_PARAM_ADVIND, &advind), 0);
    EXPECT_EQ(advind, 1) << "restored on the way out";
    ZLVfreeprob(env, &lp);
    ZLVcloseZELVO(&env);
  }
}

// The dual's unscaled re-solve keeps to a budget a little above the first
// solve's iterations when the basis condition times |objective| + 1 reaches
// 1e11; a small objective leaves it the iteration limit. The objective is
// the one the solve reports, its constant included once: a constant that
// cancels a large objective leaves the limit too.
TEST(ScaledSolve, DualUnscaledResolveBudgetFollowsTheConditionAndObjective) {
  struct Case {
    double weight, offset;
    bool budget;
  } cases[] = {{1.0, 0.0, false}, {1e12, 0.0, true}, {1e12, 1e12, false}, {1e12, 0.5e12, true}};
  for (const Case &c : cases) {
    const double weight = c.weight;
    SCOPED_TRACE(testing::Message() << weight << " " << c.offset);
    int st = 0;
    ZLVENV *env = env_openzelvo(&st);
    ZLVLP *lp = ZLVcreateprob(env, &st, "short");
    ZLVsetintparam(env, ZLV_PARAM_SIMDISPLAY, 0);
    ZLVsetintparam(env, ZLV_PARAM_PREIND, 0);  // the engine on the model as given
    const double obj[2] = {-weight, weight}, rhs[1] = {1e8 + 0.5}, lb[2] = {0, 0}, ub[2] = {1, 1e20};
    const char sense[1] = {'G'};
    const int beg[2] = {0, 1}, cnt[2] = {1, 1}, ind[2] = {0, 0};
    const double val[2] = {1e8, 1};
    ASSERT_EQ(ZLVcopylp(env, lp, 2, 1, 1, obj, rhs, sense, beg, cnt, ind, val, lb, ub, nullptr), 0);
    ASSERT_EQ(ZLVchgobjoffset(env, lp, c.offset), 0);
    ASSERT_EQ(ZLVdualopt(env, lp), 0);
    EXPECT_EQ(ZLVgetstat(env, lp), 1);
    ASSERT_NE(lp->simplex, nullptr);
    ZLVLONG itlim = 0;
    ASSERT_EQ(ZLVgetlongparam(env, ZLV_PARAM_ITLIM, &itlim), 0);
    if (c.budget) {
      EXPECT_LT(lp->simplex->iter_limit, 100) << "the re-solve's budget";
    } else {
      EXPECT_EQ(lp->simplex->iter_limit, itlim);
    }
    ZLVfreeprob(env, &lp);
    ZLVcloseZELVO(&env);
  }
}
