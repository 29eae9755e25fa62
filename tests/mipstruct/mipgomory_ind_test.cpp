// Extended Gomory cuts on indicator constraints: a basic linear-part
// column c that breaks its switched-on constraint yields a cut that asks
// the nonbasic columns to move in proportion to the indicator. Checked on
// hand-built root states (every cut against every point of the model with
// its indicator) and through the search on generated indicator models.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "zelvo.h"
#include "zelvo/env/env.h"
#include "zelvo/mip/mipcutlist.h"
#include "zelvo/mipext/mipivar.h"
#include "zelvo/mipstruct/mipcck.h"
#include "zelvo/mipstruct/mipcsfrac.h"
#include "zelvo/model/load.h"

namespace {

// Columns a, b (integers in [0, 4]), c (continuous, its bounds per case)
// and the binary z; the row c - s(a + b) = 0 makes c the linear part
// s(a + b); the objective max a + b + 5 w, w = z or 1 - z, puts the LP at
// a = b = 4, c = 8 s with the indicator on.
struct Case {
  const char *name;
  double sign;  // s
  double clb, cub;
  int complemented;
  char sense;
  double rhs;
  bool cuts;
};

class IndicatorGomory : public ::testing::Test {
 protected:
  void SetUp() override {
    int s = 0;
    env = env_openzelvo(&s);
    ASSERT_NE(env, nullptr);
    ASSERT_EQ(mipcpool_newcutlist(in(), 16, 256, kCutDupNone, 0, nullptr, &list), 0);
  }
  void TearDown() override { release(); mipcpool_freecutlist(in(), &list); ZLVcloseZELVO(&env); }
  ZLVENV *in() { return env->inner != nullptr ? env->inner : env; }
  void release() {
    mipcck_context_free(in(), &ctx);
    if (lp != nullptr) {
      mipivar_free(in(), &lp->lpdata->indset);
      ZLVfreeprob(env, &lp);
    }
    if (list != nullptr) mipcpool_clearcutlist(in(), list);
  }

  void prepare(const Case &k) {
    release();
    int s = 0;
    lp = ZLVcreateprob(env, &s, "ind");
    ASSERT_NE(lp, nullptr);
    const double w = k.complemented ? -5 : 5;
    const double obj[] = {1, 1, 0, w};
    const double lb[] = {0, 0, k.clb, 0}, ub[] = {4, 4, k.cub, 1};
    ASSERT_EQ(ZLVnewcols(env, lp, 4, obj, lb, ub, nullptr, nullptr), 0);
    const int beg[] = {0};
    const int ind[] = {0, 1, 2};
    const double val[] = {-k.sign, -k.sign, 1};
    const double rhs[] = {0};
    ASSERT_EQ(ZLVaddrows(env, lp, 0, 1, 3, rhs, "E", beg, ind, val, nullptr, nullptr), 0);
    ASSERT_EQ(ZLVchgobjsen(env, lp, -1), 0);
    ASSERT_EQ(ZLVlpopt(env, lp), 0);
    ASSERT_EQ(ZLVgetstat(env, lp), 1);
    IndicatorSet *set = nullptr;
    ASSERT_EQ(mipivar_create(in(), 1, &set), 0);
    ASSERT_EQ(mipivar_add(in(), set, 3, 2, k.complemented, k.sense, k.rhs, -1, nullptr), 0);
    lp->lpdata->indset = set;
    ASSERT_EQ(mipcck_context_new(in(), &ctx, nullptr, lp, nullptr, 1, 1, 1), 0);
    ASSERT_EQ(mipcck_load_types(in(), ctx, lp, "IICB"), 0);
    ASSERT_EQ(mipcck_load_bounds(in(), ctx, lb, ub), 0);
    x.assign(4, 0.0);
    ASSERT_EQ(ZLVgetx(env, lp, x.data(), 0, 3), 0);
    ASSERT_EQ(mipcck_load_points(in(), ctx, nullptr, x.data()), 0);
    ctx->model_rows = 1;
  }

  int32_t run() {
    int32_t cuts = 0, count = 0;
    int64_t nz = 0;
    std::vector<int32_t> handed(4);
    EXPECT_EQ(mipcsfrac_separate(in(), lp, lp, nullptr, nullptr, ctx, 50, 100000, nullptr, 0, list, 1, &cuts, &nz,
                                 handed.data(), &count),
              0);
    return cuts;
  }

  // Every cut of the list holds at every point of the model with its
  // indicator constraint, and is violated at the LP point.
  void check_cuts(const Case &k) {
    for (int32_t pos = 0; pos < list->count; ++pos) {
      CutRecord *r = nullptr;
      if (mipcpool_getcut(list, pos, &r) != 0 || r == nullptr) continue;
      auto act = [&](const double *p) {
        double v = 0;
        for (int32_t e = 0; e < r->nnz; ++e) v += r->values[e] * p[r->indices[e]];
        return v;
      };
      EXPECT_GT(act(x.data()), r->rhs + 1e-6) << k.name << ": cut " << pos << " is not violated";
      for (int a = 0; a <= 4; ++a)
        for (int b = 0; b <= 4; ++b)
          for (int z = 0; z <= 1; ++z) {
            const double c = k.sign * (a + b);
            if (c < k.clb || c > k.cub) continue;
            const bool on = k.complemented ? z == 0 : z == 1;
            if (on && ((k.sense != 'G' && c > k.rhs + 1e-9) || (k.sense != 'L' && c < k.rhs - 1e-9))) continue;
            const double p[] = {double(a), double(b), c, double(z)};
            EXPECT_LE(act(p), r->rhs + 1e-6) << k.name << ": cut " << pos << " cuts off a=" << a << " b=" << b
                                              << " z=" << z;
          }
    }
  }

  ZLVENV *env = nullptr;
  ZLVLP *lp = nullptr;
  SeparationContext *ctx = nullptr;
  CutList *list = nullptr;
  std::vector<double> x;
};

TEST_F(IndicatorGomory, CutsHoldAndFollowTheCandidateRules) {
  const Case cases[] = {
      {"on at 1, c <= 3", 1, 0, 1e7, 0, 'L', 3, true},
      {"on at 0, c <= 3", 1, 0, 1e7, 1, 'L', 3, true},
      {"on at 1, c >= -3", -1, -1e7, 0, 0, 'G', -3, true},
      {"equality c = 3", 1, 0, 1e7, 0, 'E', 3, true},
      // The linear part's bound must lie beyond 1e6 in the violated
      // direction.
      {"c below 1e6", 1, 0, 1e5, 0, 'L', 3, false},
      {"'G' with c above -1e6", -1, -1e5, 0, 0, 'G', -3, false},
      // A violation below 0.001 is no candidate; one above it is.
      {"violation 0.0005", 1, 0, 1e7, 0, 'L', 7.9995, false},
      {"violation 0.002", 1, 0, 1e7, 0, 'L', 7.998, true},
      // The constraint is satisfied: nothing to repair.
      {"satisfied", 1, 0, 1e7, 0, 'L', 9, false},
  };
  for (const Case &k : cases) {
    prepare(k);
    const int32_t cuts = run();
    EXPECT_EQ(cuts > 0, k.cuts) << k.name;
    check_cuts(k);
  }
}

TEST_F(IndicatorGomory, GomorySettingOffOrNoIndicatorsGiveNone) {
  const Case k = {"on at 1", 1, 0, 1e7, 0, 'L', 3, true};
  prepare(k);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_FRACCUTS, -1), 0);
  EXPECT_EQ(run(), 0);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_FRACCUTS, 0), 0);
  // A skipped constraint is no candidate.
  lp->lpdata->indset->state[0] = MIPIVAR_REMOVED;
  EXPECT_EQ(run(), 0);
  lp->lpdata->indset->state[0] = MIPIVAR_ACTIVE1;
  // Without the problem's indicator set the pass has nothing to read.
  int32_t cuts = -1, count = 0;
  int64_t nz = 0;
  ASSERT_EQ(mipcsfrac_separate(in(), nullptr, lp, nullptr, nullptr, ctx, 50, 100000, nullptr, 0, list, 1, &cuts, &nz,
                               nullptr, &count),
            0);
  EXPECT_EQ(cuts, 0);
  EXPECT_GT(run(), 0);
}

// Generated indicator models through the exports: integers x in [0, 4]
// pushed up by the objective, binaries z paying to be on, and conditions
// z_k = 1 -> a.x <= b on two columns each. The search with Gomory cuts at
// the aggressive level (the extended pass included) reaches the optimum
// that enumeration gives.
struct IndModel {
  int nx = 0, nz = 0;
  std::vector<double> obj;
  struct Cond {
    int z;
    int complemented;
    int cols[2];
    double vals[2];
    double rhs;
  };
  std::vector<Cond> conds;
};

IndModel generate(std::mt19937 &rng) {
  IndModel m;
  std::uniform_int_distribution<int> pick(0, 1000);
  m.nx = 3 + pick(rng) % 2;
  m.nz = 2 + pick(rng) % 2;
  for (int j = 0; j < m.nx; ++j) m.obj.push_back(1 + pick(rng) % 4);
  for (int k = 0; k < m.nz; ++k) m.obj.push_back(3 + pick(rng) % 6);
  for (int k = 0; k < 2 * m.nz; ++k) {
    IndModel::Cond c;
    c.z = m.nx + k % m.nz;
    c.complemented = pick(rng) % 4 == 0;
    c.cols[0] = pick(rng) % m.nx;
    c.cols[1] = (c.cols[0] + 1 + pick(rng) % (m.nx - 1)) % m.nx;
    c.vals[0] = 1 + pick(rng) % 3;
    c.vals[1] = 1 + pick(rng) % 2;
    c.rhs = 2 + pick(rng) % 5;
    m.conds.push_back(c);
  }
  return m;
}

double enumerate(const IndModel &m) {
  const int n = m.nx + m.nz;
  std::vector<int> v(size_t(n), 0);
  double best = -1e75;
  for (;;) {
    bool ok = true;
    for (const IndModel::Cond &c : m.conds) {
      const bool on = c.complemented ? v[size_t(c.z)] == 0 : v[size_t(c.z)] == 1;
      ok = ok && (!on || c.vals[0] * v[size_t(c.cols[0])] + c.vals[1] * v[size_t(c.cols[1])] <= c.rhs);
    }
    if (ok) {
      double o = 0;
      for (int j = 0; j < n; ++j) o += m.obj[size_t(j)] * v[size_t(j)];
      best = std::max(best, o);
    }
    int j = 0;
    while (j < n && v[size_t(j)] == (j < m.nx ? 4 : 1)) v[size_t(j++)] = 0;
    if (j == n) break;
    ++v[size_t(j)];
  }
  return best;
}

TEST(IndicatorGomorySearch, GeneratedModelsKeepTheOptimum) {
  std::mt19937 rng(5);
  for (int trial = 0; trial < 12; ++trial) {
    const IndModel m = generate(rng);
    const double best = enumerate(m);
    // Without presolve the conditions reach the search as indicator
    // constraints on columns tied to their sums, which the extended pass
    // cuts on; presolve turns these bounded ones into rows.
    for (int run = 0; run < 4; ++run) {
      const int preind = run / 2, setting = run % 2 == 0 ? -1 : 2;
      SCOPED_TRACE(testing::Message() << "trial " << trial << " presolve " << preind << " Gomory " << setting);
      int st = 0;
      ZLVENVptr env = ZLVopenZELVO(&st);
      ASSERT_NE(env, nullptr);
      ZLVsetintparam(env, ZLV_PARAM_SCRIND, 0);
      ZLVsetintparam(env, ZLV_PARAM_THREADS, 1);
      ZLVsetintparam(env, ZLV_PARAM_FRACCUTS, setting);
      ZLVsetintparam(env, ZLV_PARAM_PREIND, preind);
      ZLVLPptr lp = ZLVcreateprob(env, &st, "ind");
      const int n = m.nx + m.nz;
      std::vector<double> lb(size_t(n), 0.0), ub(size_t(n), 4.0);
      std::string ct(size_t(m.nx), 'I');
      ct.append(size_t(m.nz), 'B');
      for (int k = 0; k < m.nz; ++k) ub[size_t(m.nx + k)] = 1;
      ASSERT_EQ(ZLVnewcols(env, lp, n, m.obj.data(), lb.data(), ub.data(), ct.c_str(), nullptr), 0);
      ASSERT_EQ(ZLVchgobjsen(env, lp, -1), 0);
      for (const IndModel::Cond &c : m.conds)
        ASSERT_EQ(ZLVaddindconstr(env, lp, c.z, c.complemented, 2, c.rhs, 'L', c.cols, c.vals, nullptr), 0);
      ASSERT_EQ(ZLVmipopt(env, lp), 0);
      EXPECT_EQ(ZLVgetstat(env, lp), 101);
      double obj = 0;
      ASSERT_EQ(ZLVgetobjval(env, lp, &obj), 0);
      EXPECT_NEAR(obj, best, 1e-6);
      ZLVfreeprob(env, &lp);
      ZLVcloseZELVO(&env);
    }
  }
}

}  // namespace
