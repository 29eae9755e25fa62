// Strong branching engine: short trials bound the full ones, the pass
// stops after a candidate whose both children are infeasible, requests
// the engine cannot serve are refused untouched, the parameters come back,
// the trials start from the optimal factorisation, and the blocks of the
// parallel driver.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "factor_count.h"
#include "support/newfault.h"
#include "support/support.h"

#include "zelvo.h"
#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/lu/faclink.h"
#include "zelvo/mip/mipbdchg.h"
#include "zelvo/mip/mipclone.h"
#include "zelvo/mipext/mipivar.h"
#include "zelvo/model/solution.h"
#include "zelvo/model/load.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/par.h"
#include "zelvo/simplex/strongbr.h"
#include "zelvo/simplex/strongbr_link.h"

// Basis factorisations of the whole binary, counted at the factorisation
// entry (wrapped at link time).
std::atomic<long> g_factorisations{0};

#define ZLV_TEST_FACTORIZE "_Z16factor_factorizeP6zlvenvP5zlvlpPdiS3_d"
int real_factorize(ZLVENV *, ZLVLP *, double *, int32_t, double *, double) asm("__real_" ZLV_TEST_FACTORIZE);
int wrap_factorize(ZLVENV *, ZLVLP *, double *, int32_t, double *, double) asm("__wrap_" ZLV_TEST_FACTORIZE);
void (*zelvo_test::factorisation_observer)(zlvenv *env) = nullptr;

int wrap_factorize(ZLVENV *env, ZLVLP *lp, double *markowitz, int32_t repair, double *ratio, double tol) {
  g_factorisations.fetch_add(1, std::memory_order_relaxed);
  if (zelvo_test::factorisation_observer != nullptr) zelvo_test::factorisation_observer(env);
  return real_factorize(env, lp, markowitz, repair, ratio, tol);
}

long zelvo_test::factorisations() { return g_factorisations.load(); }

namespace {

struct Model {
  ZLVENV *env = nullptr;
  ZLVLP *lp = nullptr;
  // Columns given by their dense entries over the rows.
  Model(const std::vector<std::vector<double>> &cols, const std::vector<double> &obj,
        const std::vector<double> &rhs, const char *sense) {
    open();
    std::vector<ZLVNNZ> beg;
    std::vector<int> cnt, ind;
    std::vector<double> val, lb(cols.size(), 0.0), ub(cols.size(), 10.0);
    for (const auto &c : cols) {
      beg.push_back(ZLVNNZ(ind.size()));
      for (size_t i = 0; i < c.size(); ++i)
        if (c[i] != 0.0) {
          ind.push_back(int(i));
          val.push_back(c[i]);
        }
      cnt.push_back(int(ind.size() - size_t(beg.back())));
    }
    EXPECT_EQ(ZLVcopylp(env, lp, int(cols.size()), int(rhs.size()), 1, obj.data(), rhs.data(),
                        sense, beg.data(), cnt.data(), ind.data(), val.data(), lb.data(),
                        ub.data(), nullptr),
              0);
    EXPECT_EQ(ZLVdualopt(env, lp), 0);
  }
  // An empty problem in a quiet environment.
  Model() { open(); }
  explicit Model(const std::string &file) {
    open();
    EXPECT_EQ(ZLVreadcopyprob(env, lp, file.c_str(), nullptr), 0);
    EXPECT_EQ(ZLVdualopt(env, lp), 0);
  }
  // A quiet environment and an empty problem.
  void open() {
    int st = -1;
    env = env_openzelvo(&st);
    EXPECT_EQ(st, 0);
    EXPECT_EQ(zlvparams_set_int(env, ZLV_PARAM_SIMDISPLAY, 0), 0);
    lp = ZLVcreateprob(env, &st, "strong");
    EXPECT_EQ(st, 0);
  }
  ~Model() {
    ZLVfreeprob(env, &lp);
    ZLVcloseZELVO(&env);
  }
  double objective() {
    double z = 0.0;
    EXPECT_EQ(ZLVgetobjval(env, lp, &z), 0);
    return z;
  }
};

// A small covering problem, solved.
Model covering() {
  return Model({{2, 1, 0}, {1, 3, 1}, {0, 1, 2}, {1, 0, 1}}, {3, 4, 2, 2.5}, {3.5, 4.5, 2.5},
               "GGG");
}

StrongRequest request(const std::vector<int32_t> &cand, std::vector<double> *down,
                      std::vector<double> *up, int64_t itlim, int64_t *total) {
  down->assign(cand.size(), 0.0);
  up->assign(cand.size(), 0.0);
  StrongRequest r;
  r.candidates = cand.data();
  r.count = int32_t(cand.size());
  r.down = down->data();
  r.up = up->data();
  r.iteration_limit = itlim;
  r.iteration_total = total;
  return r;
}

// Trials cut at one iteration give bounds between the relaxation and the
// full trials, with at most two one-iteration solves per side.
TEST(StrongEngine, ShortTrialsBoundTheFullOnes) {
  Model m(zelvo_test::data_path("netlib/afiro.mps.gz"));
  const double z = m.objective();
  std::vector<int32_t> cand;
  for (int32_t j = 0; j < ZLVgetnumcols(m.env, m.lp); ++j) cand.push_back(j);
  std::vector<double> d0, u0, d1, u1, dl, ul;
  int64_t prep = -1, short_total = -1, long_total = -1;
  ASSERT_EQ(strong_evaluate(m.env, m.lp, request({}, &d0, &u0, 1, &prep)), 0);
  EXPECT_GE(prep, 0);
  ASSERT_EQ(strong_evaluate(m.env, m.lp, request(cand, &d1, &u1, 1, &short_total)), 0);
  ASSERT_EQ(strong_evaluate(m.env, m.lp, request(cand, &dl, &ul, 100000, &long_total)), 0);
  EXPECT_LE(short_total, prep + 4 * int64_t(cand.size()));
  int cut_short = 0;
  for (size_t k = 0; k < cand.size(); ++k) {
    if (dl[k] == -1e20) {
      // Nonbasic: not branched on at any limit.
      EXPECT_EQ(d1[k], -1e20);
      EXPECT_EQ(u1[k], -1e20);
      EXPECT_EQ(ul[k], -1e20);
      continue;
    }
    const double tol = 1e-7 * (1.0 + std::fabs(z));
    for (auto [s, l] : {std::pair{d1[k], dl[k]}, std::pair{u1[k], ul[k]}}) {
      EXPECT_GE(s, z - tol) << k;
      EXPECT_LE(s, l + tol) << k;
      if (s < l - tol) ++cut_short;
    }
  }
  EXPECT_GT(cut_short, 0);
}

// Every trial with room to finish equals a full dual solve of its child
// problem from scratch: the same objective, or 1e75 for an infeasible child.
TEST(StrongEngine, TrialsEqualFullSolvesOfTheChildren) {
  const std::string path = zelvo_test::data_path("netlib/afiro.mps.gz");
  Model m(path);
  const int n = ZLVgetnumcols(m.env, m.lp);
  std::vector<double> x(static_cast<size_t>(n));
  ASSERT_EQ(ZLVgetx(m.env, m.lp, x.data(), 0, n - 1), 0);
  std::vector<int32_t> cand;
  for (int32_t j = 0; j < n; ++j) cand.push_back(j);
  std::vector<double> down, up;
  int64_t total = 0;
  ASSERT_EQ(strong_evaluate(m.env, m.lp, request(cand, &down, &up, 100000, &total)), 0);
  int compared = 0;
  for (int32_t j = 0; j < n; ++j) {
    if (down[size_t(j)] == -1e20) continue;  // nonbasic: not branched on
    for (int side = 0; side < 2; ++side) {
      Model child(path);
      const double v = std::floor(x[size_t(j)]);
      const char lu = side == 0 ? 'U' : 'L';
      const double bound = side == 0 ? v : v + 1.0;
      ASSERT_EQ(ZLVchgbds(child.env, child.lp, 1, &j, &lu, &bound), 0);
      ASSERT_EQ(ZLVdualopt(child.env, child.lp), 0);
      const int stat = ZLVgetstat(child.env, child.lp);
      const double got = side == 0 ? down[size_t(j)] : up[size_t(j)];
      SCOPED_TRACE(testing::Message() << "column " << j << (side == 0 ? " down" : " up"));
      if (stat == 3) {
        EXPECT_EQ(got, 1e75);
      } else {
        ASSERT_EQ(stat, 1);
        const double z = child.objective();
        EXPECT_NEAR(got, z, 1e-7 * (1.0 + std::fabs(z)));
      }
      ++compared;
    }
  }
  EXPECT_GT(compared, 10);
}

// Fixed columns, basic ones at nonzero values among them, are taken out
// of the trials once per call: every trial still equals a full dual solve
// of its child (a fixed candidate keeps its bounds, so its children are the
// problem itself), the marks read the fixed columns at their true values,
// and the problem's bounds, right-hand side and objective are left as they
// were.
TEST(StrongEngine, FixedColumnsKeepTheTrialsExact) {
  const std::string path = zelvo_test::data_path("netlib/afiro.mps.gz");
  // Three basic structural columns of the optimum fixed at their values:
  // the optimum stays, and the fixed columns stay basic.
  auto fixed_model = [&](Model &m, std::vector<double> *x, std::vector<int32_t> *fixed) {
    const int n = ZLVgetnumcols(m.env, m.lp);
    x->assign(size_t(n), 0.0);
    std::vector<int> cstat(static_cast<size_t>(n));
    ASSERT_EQ(ZLVgetx(m.env, m.lp, x->data(), 0, n - 1), 0);
    ASSERT_EQ(ZLVgetbase(m.env, m.lp, cstat.data(), nullptr), 0);
    fixed->clear();
    for (int32_t j = 0; j < n && fixed->size() < 3; ++j)
      if (cstat[size_t(j)] == 1 && (*x)[size_t(j)] != std::floor((*x)[size_t(j)])) fixed->push_back(j);
    for (int32_t j : *fixed) {
      const char b = 'B';
      ASSERT_EQ(ZLVchgbds(m.env, m.lp, 1, &j, &b, &(*x)[size_t(j)]), 0);
    }
    ASSERT_EQ(ZLVdualopt(m.env, m.lp), 0);
    ASSERT_EQ(ZLVgetstat(m.env, m.lp), 1);
    ASSERT_EQ(ZLVgetx(m.env, m.lp, x->data(), 0, n - 1), 0);
  };
  Model m(path);
  std::vector<double> x;
  std::vector<int32_t> fixed;
  fixed_model(m, &x, &fixed);
  ASSERT_GE(fixed.size(), 3u);
  const int n = ZLVgetnumcols(m.env, m.lp), rows = ZLVgetnumrows(m.env, m.lp);
  const double z = m.objective();
  const auto cols_n = static_cast<size_t>(n), rows_n = static_cast<size_t>(rows);
  std::vector<double> lb0(cols_n), ub0(cols_n), rhs0(rows_n), lb1(cols_n), ub1(cols_n), rhs1(rows_n);
  ASSERT_EQ(ZLVgetlb(m.env, m.lp, lb0.data(), 0, n - 1), 0);
  ASSERT_EQ(ZLVgetub(m.env, m.lp, ub0.data(), 0, n - 1), 0);
  ASSERT_EQ(ZLVgetrhs(m.env, m.lp, rhs0.data(), 0, rows - 1), 0);
  // Every column but two of the fixed ones, which the trials fold.
  std::vector<int32_t> cand;
  for (int32_t j = 0; j < n; ++j)
    if (j != fixed[1] && j != fixed[2]) cand.push_back(j);
  std::vector<double> down, up;
  ASSERT_EQ(strong_evaluate(m.env, m.lp, request(cand, &down, &up, 100000, nullptr)), 0);
  ASSERT_EQ(ZLVgetlb(m.env, m.lp, lb1.data(), 0, n - 1), 0);
  ASSERT_EQ(ZLVgetub(m.env, m.lp, ub1.data(), 0, n - 1), 0);
  ASSERT_EQ(ZLVgetrhs(m.env, m.lp, rhs1.data(), 0, rows - 1), 0);
  EXPECT_EQ(lb1, lb0);
  EXPECT_EQ(ub1, ub0);
  EXPECT_EQ(rhs1, rhs0);
  EXPECT_EQ(m.objective(), z);
  int compared = 0;
  for (size_t k = 0; k < cand.size(); ++k) {
    int32_t j = cand[k];
    if (down[k] == -1e20) continue;  // nonbasic: not branched on
    for (int side = 0; side < 2; ++side) {
      Model child(path);
      std::vector<double> cx;
      std::vector<int32_t> cf;
      fixed_model(child, &cx, &cf);
      ASSERT_EQ(cf, fixed);
      const double v = std::floor(x[size_t(j)]);
      const char lu = side == 0 ? 'U' : 'L';
      const double bound = side == 0 ? std::fmax(v, lb0[size_t(j)]) : std::fmin(v + 1.0, ub0[size_t(j)]);
      ASSERT_EQ(ZLVchgbds(child.env, child.lp, 1, &j, &lu, &bound), 0);
      ASSERT_EQ(ZLVdualopt(child.env, child.lp), 0);
      const int stat = ZLVgetstat(child.env, child.lp);
      const double got = side == 0 ? down[k] : up[k];
      SCOPED_TRACE(testing::Message() << "column " << j << (side == 0 ? " down" : " up"));
      if (stat == 3) {
        EXPECT_EQ(got, 1e75);
      } else {
        ASSERT_EQ(stat, 1);
        const double cz = child.objective();
        EXPECT_NEAR(got, cz, 1e-7 * (1.0 + std::fabs(cz)));
      }
      ++compared;
    }
  }
  EXPECT_GT(compared, 10);

  // Marks: with the fractional fixed columns the only integer ones, every
  // solved child counts exactly those.
  int32_t fractional = 0;
  std::string ctype(size_t(n), 'C');
  for (int32_t j : fixed) {
    ctype[size_t(j)] = 'I';
    fractional += x[size_t(j)] != std::floor(x[size_t(j)]) ? 1 : 0;
  }
  ASSERT_GT(fractional, 0);
  std::vector<int32_t> basic;
  for (size_t k = 0; k < cand.size(); ++k)
    if (down[k] != -1e20 && ctype[size_t(cand[k])] == 'C') basic.push_back(cand[k]);
  ASSERT_FALSE(basic.empty());
  std::vector<double> dm, um;
  std::vector<int32_t> marks(2 * basic.size(), -5);
  StrongRequest r = request(basic, &dm, &um, 100000, nullptr);
  r.ctype = ctype.data();
  r.int_tolerance = 1e-6;
  r.down_mark = marks.data();
  r.up_mark = marks.data() + basic.size();
  ASSERT_EQ(strong_evaluate(m.env, m.lp, r), 0);
  int solved = 0;
  for (int32_t v : marks) {
    EXPECT_TRUE(v == fractional || v == kStrongMarkUnsolved) << v;
    solved += v == fractional ? 1 : 0;
  }
  EXPECT_GT(solved, 0);
}

// The trials copy the optimal factorisation instead of factorising their
// start: a pass of many short trials factorises no more than the
// preparatory solve does alone, and the estimates stay those of full trials.
TEST(StrongEngine, TrialsStartFromTheOptimalFactorisation) {
  Model m(zelvo_test::data_path("netlib/afiro.mps.gz"));
  const int n = ZLVgetnumcols(m.env, m.lp);
  std::vector<int32_t> cand;
  for (int32_t j = 0; j < n; ++j) cand.push_back(j);
  std::vector<double> d0, u0, down, up;
  int64_t prep = 0, total = 0;
  long before = g_factorisations.load();
  ASSERT_EQ(strong_evaluate(m.env, m.lp, request({}, &d0, &u0, 100000, &prep)), 0);
  const long prep_factors = g_factorisations.load() - before;
  before = g_factorisations.load();
  ASSERT_EQ(strong_evaluate(m.env, m.lp, request(cand, &down, &up, 3, &total)), 0);
  const long pass_factors = g_factorisations.load() - before;
  int branched = 0;
  for (int32_t j = 0; j < n; ++j) branched += down[size_t(j)] != -1e20 ? 2 : 0;
  ASSERT_GT(branched, 10);
  EXPECT_GT(total, prep + branched / 2);
  EXPECT_LE(pass_factors, prep_factors);
}

// A column held at 0.5 by an equality has two infeasible children: both
// estimates 1e75, and the candidates after it keep the relaxation's value.
TEST(StrongEngine, BothChildrenInfeasibleStopsThePass) {
  // min x0 + x1, x0 = 0.5, x0 + x1 >= 1.7: x1 = 1.2.
  Model m({{1, 1}, {0, 1}}, {1, 1}, {0.5, 1.7}, "EG");
  const double z = m.objective();
  ASSERT_NEAR(z, 1.7, 1e-9);
  std::vector<double> d, u;
  ASSERT_EQ(strong_evaluate(m.env, m.lp, request({1, 0, 1}, &d, &u, 100, nullptr)), 0);
  EXPECT_EQ(d[0], 1e75);  // x1 <= 1
  EXPECT_NEAR(u[0], 2.5, 1e-9);
  EXPECT_EQ(d[1], 1e75);
  EXPECT_EQ(u[1], 1e75);
  EXPECT_EQ(d[2], z);
  EXPECT_EQ(u[2], z);
}

// A nonbasic candidate is not branched on, yet both its sides are known:
// with look-ahead 0 the pass stops there, with and without marks, and the
// basic candidate after it keeps the relaxation's value.
TEST(StrongEngine, NonbasicCandidateCountsForTheLookahead) {
  // min x0 + x1 + 5 x2, x0 = 0.5, x0 + x1 + x2 >= 1.7: x2 nonbasic at 0.
  Model m({{1, 1}, {0, 1}, {0, 1}}, {1, 1, 5}, {0.5, 1.7}, "EG");
  const double z = m.objective();
  ASSERT_NEAR(z, 1.7, 1e-9);
  for (const bool marks : {false, true}) {
    for (const int32_t lookahead : {0, kStrongNoLookahead}) {
      std::vector<double> d, u;
      std::vector<int32_t> dm(2, 0), um(2, 0);
      const std::vector<int32_t> cand = {2, 1};
      StrongRequest r = request(cand, &d, &u, 100, nullptr);
      if (marks) {
        r.down_mark = dm.data();
        r.up_mark = um.data();
      }
      r.lookahead = lookahead;
      ASSERT_EQ(strong_evaluate(m.env, m.lp, r), 0);
      EXPECT_EQ(d[0], -1e20);
      EXPECT_EQ(u[0], -1e20);
      if (marks) {
        EXPECT_EQ(dm[0], kStrongMarkUnsolved);
        EXPECT_EQ(um[0], kStrongMarkUnsolved);
      }
      if (lookahead == 0) {
        EXPECT_EQ(d[1], z) << marks;
        EXPECT_EQ(u[1], z) << marks;
        if (marks) {
          EXPECT_EQ(dm[1], -1);
        }
      } else {
        EXPECT_NEAR(d[1], 2.5, 1e-9) << marks;  // x1 <= 1, x2 = 0.2
        EXPECT_NEAR(u[1], 2.5, 1e-9) << marks;  // x1 >= 2
      }
    }
  }
}

// A nonbasic candidate learns from the other candidates' children too:
// when flat children settle both its sides it is passed over, keeping the
// relaxation's value and the children's marks.
TEST(StrongEngine, FlatChildrenSettleANonbasicCandidate) {
  // min 0.001 x0 + 0.003 x1, x0 + 0.5 x1 >= 2.5: x0 = 2.5 basic, x1
  // nonbasic at 0. x0 <= 2 puts x1 at 1, x0 >= 3 leaves it at 0; under an
  // optimality tolerance of 0.01 both children are flat.
  Model m({{1}, {0.5}}, {0.001, 0.003}, {2.5}, "G");
  const double z = m.objective();
  ASSERT_NEAR(z, 0.0025, 1e-12);
  ASSERT_EQ(zlvparams_set_dbl(m.env, ZLV_PARAM_EPOPT, 0.01), 0);
  std::vector<double> d, u;
  std::vector<int32_t> dm(2), um(2);
  const std::vector<int32_t> cand = {0, 1};
  StrongRequest r = request(cand, &d, &u, 100, nullptr);
  const std::string ctype = "II";
  r.ctype = ctype.data();
  r.int_tolerance = 1e-6;
  r.down_mark = dm.data();
  r.up_mark = um.data();
  ASSERT_EQ(strong_evaluate(m.env, m.lp, r), 0);
  EXPECT_NEAR(d[0], 0.005, 1e-12);
  EXPECT_NEAR(u[0], 0.003, 1e-12);
  EXPECT_EQ(d[1], z);
  EXPECT_EQ(u[1], z);
  EXPECT_EQ(dm[1], 0);
  EXPECT_EQ(um[1], 0);
}

// The look-ahead counts candidates after the best one so far: a later
// candidate that beats the one before it, not the best, is no improvement.
TEST(StrongEngine, LookaheadCountsFromTheBestCandidate) {
  // Four blocks x + y - z = 2 + f, costs 1, 2, 3: x = 2 + f is basic; its
  // down child costs f more, its up child 4 (1 - f) more. The product
  // scores of f = 0.5, 0.1, 0.3 are 1, 0.36 and 0.84.
  const double f[] = {0.5, 0.1, 0.3, 0.5};
  std::vector<std::vector<double>> cols;
  std::vector<double> obj, rhs;
  for (int b = 0; b < 4; ++b) {
    for (const double a : {1.0, 1.0, -1.0}) {
      std::vector<double> c(4, 0.0);
      c[size_t(b)] = a;
      cols.push_back(c);
    }
    obj.insert(obj.end(), {1, 2, 3});
    rhs.push_back(2 + f[b]);
  }
  Model m(cols, obj, rhs, "EEEE");
  const double z = m.objective();
  std::vector<double> d, u;
  const std::vector<int32_t> cand = {0, 3, 6, 9};
  StrongRequest r = request(cand, &d, &u, 100, nullptr);
  r.lookahead = 2;
  ASSERT_EQ(strong_evaluate(m.env, m.lp, r), 0);
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(d[size_t(k)], z + f[k], 1e-9) << k;
    EXPECT_NEAR(u[size_t(k)], z + 4 * (1 - f[k]), 1e-9) << k;
  }
  // Two candidates without improvement on the first: the pass stops.
  EXPECT_EQ(d[3], z);
  EXPECT_EQ(u[3], z);
}

// A tick budget used up by the first branched candidate ends the pass
// there: later candidates keep the relaxation's value.
TEST(StrongEngine, TickBudgetEndsThePass) {
  Model m(zelvo_test::data_path("netlib/afiro.mps.gz"));
  const double z = m.objective();
  const std::vector<int32_t> cand = {1, 2, 12};  // basic in the optimum
  std::vector<double> d, u;
  StrongRequest r = request(cand, &d, &u, 100, nullptr);
  r.tick_budget = 1;
  ASSERT_EQ(strong_evaluate(m.env, m.lp, r), 0);
  EXPECT_GT(std::fmax(d[0], u[0]), z + 1e-9);
  for (size_t k = 1; k < cand.size(); ++k) {
    EXPECT_EQ(d[k], z);
    EXPECT_EQ(u[k], z);
  }
}

// Requests with marks of one side only or set candidates without a set
// table answer 1004 before anything runs;
// the parameters the engine changes are back after a run.
TEST(StrongEngine, RefusalsAndRestoredParameters) {
  Model m = covering();
  const std::vector<int32_t> cand = {0};
  std::vector<double> d, u;
  int32_t marks[2] = {-1, -1};
  const int32_t sets[1] = {0};
  const int64_t pos[1] = {0};
  double lr[2] = {0, 0};
  const std::pair<int, int> cases[] = {{1, 1004}, {2, 1004}};
  for (const auto &[kind, want] : cases) {
    int64_t total = 7;
    StrongRequest r = request(cand, &d, &u, 5, &total);
    if (kind == 1) {
      r.down_mark = &marks[0];
    } else {
      r.sos_sets = sets;
      r.sos_positions = pos;
      r.sos_count = 1;
      r.left = &lr[0];
      r.right = &lr[1];
    }
    EXPECT_EQ(strong_evaluate(m.env, m.lp, r), want) << kind;
    EXPECT_EQ(total, 0);
    EXPECT_EQ(d[0], 0.0);
    EXPECT_EQ(marks[1], -1);
  }

  ASSERT_EQ(zlvparams_set_int(m.env, ZLV_PARAM_REINV, 3), 0);
  ASSERT_EQ(zlvparams_set_dbl(m.env, ZLV_PARAM_OBJULIM, 1e30), 0);
  StrongRequest r = request(cand, &d, &u, 5, nullptr);
  r.free_limits = 1;
  ASSERT_EQ(strong_evaluate(m.env, m.lp, r), 0);
  int32_t v = -1;
  int64_t it = -1;
  double o = 0.0;
  EXPECT_EQ(zlvparams_get_int(m.env, ZLV_PARAM_REINV, &v), 0);
  EXPECT_EQ(v, 3);
  EXPECT_EQ(zlvparams_get_int(m.env, ZLV_PARAM_DPRIIND, &v), 0);
  EXPECT_EQ(v, 0);
  EXPECT_EQ(zlvparams_get_int(m.env, 1017, &v), 0);
  EXPECT_EQ(v, 0);
  EXPECT_EQ(zlvparams_get_long(m.env, ZLV_PARAM_ITLIM, &it), 0);
  EXPECT_EQ(it, 9223372036800000000LL);
  EXPECT_EQ(zlvparams_get_dbl(m.env, ZLV_PARAM_OBJULIM, &o), 0);
  EXPECT_EQ(o, 1e30);
  EXPECT_EQ(zlvparams_get_dbl(m.env, ZLV_PARAM_OBJLLIM, &o), 0);
  EXPECT_EQ(o, -1e75);
}

// min -z + 0.2 y over z - 0.1 y <= 0.5, x >= 3, z in [0, 1], x, y in
// [0, 10]: z = 0.5 at the optimum, its down child reaches 0 and its up
// child 0 through y = 5. With the indicator z = 1 -> x <= 2 the up child
// is empty, which the engine sees without a solve; the down child is
// untouched. The same with marks, and with the objective +z, where z is
// nonbasic at 0: without implications it is not branched on, with them
// its children still run.
TEST(StrongEngine, IndicatorImplicationProvesAChildInfeasible) {
  for (bool nonbasic : {false, true}) {
    SCOPED_TRACE(nonbasic);
    Model m({{1, 0}, {0, 1}, {-0.1, 0}}, {nonbasic ? 1.0 : -1.0, 0, 0.2}, {0.5, 3}, "LG");
    const int z = 0;
    const double one = 1.0;
    ASSERT_EQ(ZLVchgbds(m.env, m.lp, 1, &z, "U", &one), 0);
    ASSERT_EQ(ZLVdualopt(m.env, m.lp), 0);
    int cstat[3] = {-1, -1, -1};
    ASSERT_EQ(ZLVgetbase(m.env, m.lp, cstat, nullptr), 0);
    ASSERT_EQ(cstat[0], nonbasic ? 0 : 1);
    IndicatorSet *set = nullptr;
    ASSERT_EQ(mipivar_create(m.env, 1, &set), 0);
    ASSERT_EQ(mipivar_add(m.env, set, 0, 1, 0, 'L', 2.0, -1, nullptr), 0);
    for (int with : {0, 1, 2}) {
      SCOPED_TRACE(with);
      const std::vector<int32_t> cand = {0};
      std::vector<double> d, u;
      StrongRequest r = request(cand, &d, &u, 100, nullptr);
      int32_t marks[2] = {0, 0};
      if (with > 0) r.implications = set;
      if (with == 2) {
        r.down_mark = &marks[0];
        r.up_mark = &marks[1];
      }
      ASSERT_EQ(strong_evaluate(m.env, m.lp, r), 0);
      if (with == 0 && nonbasic) {
        EXPECT_EQ(d[0], -1e20);  // nonbasic and no implications: not branched on
        continue;
      }
      EXPECT_NEAR(d[0], 0.0, 1e-9);
      if (with == 0) {
        EXPECT_NEAR(u[0], 0.0, 1e-9);
      } else {
        EXPECT_EQ(u[0], 1e75);
      }
      if (with == 2) {
        EXPECT_EQ(marks[1], kStrongMarkUnsolved);
      }
    }
    mipivar_free(m.env, &set);
  }
}

// The MIP entries run the engine after their own preparation: variable
// candidates give the public entry's answers (a thread count above the
// team's is capped), also with marks; set candidates need a set table.
TEST(StrongEngine, MipEntries) {
  Model m(zelvo_test::data_path("netlib/afiro.mps.gz"));
  const std::vector<int32_t> cand = {1, 2, 12, 0};
  std::vector<double> d(cand.size()), u(cand.size()), dm(cand.size()), um(cand.size());
  ASSERT_EQ(strong_strongbranch(m.env, m.lp, cand.data(), int32_t(cand.size()), d.data(), u.data(),
                                50),
            0);
  int64_t total = -1;
  ASSERT_EQ(strong_mip_variables(m.env, m.lp, nullptr, nullptr, nullptr, cand.data(), 1e-5,
                                 int32_t(cand.size()), dm.data(), um.data(), nullptr, nullptr,
                                 nullptr, 50, 0, 0, kStrongNoLookahead, 0, 4, &total),
            0);
  EXPECT_EQ(dm, d);
  EXPECT_EQ(um, u);
  EXPECT_GT(total, 0);
  // With marks the same estimates, and every child solved (no column
  // types: nothing counts as fractional).
  std::vector<int32_t> marks(2 * cand.size(), -5);
  EXPECT_EQ(strong_mip_variables(m.env, m.lp, nullptr, nullptr, nullptr, cand.data(), 1e-5,
                                 int32_t(cand.size()), dm.data(), um.data(), marks.data(),
                                 marks.data() + cand.size(), nullptr, 50, 0, 0,
                                 kStrongNoLookahead, 0, 1, nullptr),
            0);
  EXPECT_EQ(dm, d);
  EXPECT_EQ(um, u);
  for (int32_t v : marks) EXPECT_TRUE(v == 0 || v == kStrongMarkUnsolved) << v;
  const int32_t sets[1] = {0};
  const int64_t pos[1] = {0};
  double l[1], r[1];
  EXPECT_EQ(strong_mip_sos(m.env, m.lp, nullptr, nullptr, nullptr, sets, 1e-5, pos, 1, l, r,
                           nullptr, nullptr, 50, 0, 1),
            1004);
}

// The standard library's allocations throwing in turn: no exception
// leaves the entry, the call answers 1001 (0 where a stable sort went on
// without its buffer), the parameters are as before, and the next call
// gives the estimates of the run without a throw.
TEST(StrongEngine, ThrowingLibraryAllocationsEndTheCallWith1001) {
  Model m(zelvo_test::data_path("netlib/afiro.mps.gz"));
  const std::vector<int32_t> cand = {1, 2, 12, 0};
  const size_t n = cand.size();
  // The estimates' vectors are sized before any allocation is made to
  // throw.
  auto run = [&](std::vector<double> *d, std::vector<double> *u) {
    std::fill(d->begin(), d->end(), 0.0);
    std::fill(u->begin(), u->end(), 0.0);
    return strong_mip_variables(m.env, m.lp, nullptr, nullptr, nullptr, cand.data(), 1e-5, int32_t(n), d->data(),
                                u->data(), nullptr, nullptr, nullptr, 50, 0, 0, kStrongNoLookahead, 0, 1, nullptr);
  };
  std::vector<double> d0(n), u0(n), d(n), u(n);
  ASSERT_EQ(run(&d0, &u0), 0);
  int32_t reinv = -1, dpriind = -1;
  int64_t itlim = -1;
  ASSERT_EQ(zlvparams_get_int(m.env, ZLV_PARAM_REINV, &reinv), 0);
  ASSERT_EQ(zlvparams_get_int(m.env, ZLV_PARAM_DPRIIND, &dpriind), 0);
  ASSERT_EQ(zlvparams_get_long(m.env, ZLV_PARAM_ITLIM, &itlim), 0);
  int64_t thrown = 0;
  for (long k = 0;; ++k) {
    int st = 0;
    bool escaped = false;
    newfault::arm(k);
    try {
      st = run(&d, &u);
    } catch (const std::bad_alloc &) {
      escaped = true;
    }
    newfault::disarm();
    const std::string at = "library allocation " + std::to_string(k) + ", status " + std::to_string(st);
    ASSERT_FALSE(escaped) << at;
    if (!newfault::fired()) break;
    EXPECT_TRUE(st == 1001 || st == 0) << at;
    thrown += st == 1001;
    int32_t v = -1;
    int64_t it = -1;
    EXPECT_EQ(zlvparams_get_int(m.env, ZLV_PARAM_REINV, &v), 0);
    EXPECT_EQ(v, reinv) << at;
    EXPECT_EQ(zlvparams_get_int(m.env, ZLV_PARAM_DPRIIND, &v), 0);
    EXPECT_EQ(v, dpriind) << at;
    EXPECT_EQ(zlvparams_get_long(m.env, ZLV_PARAM_ITLIM, &it), 0);
    EXPECT_EQ(it, itlim) << at;
    ASSERT_EQ(run(&d, &u), 0) << at;
    EXPECT_EQ(d, d0) << at;
    EXPECT_EQ(u, u0) << at;
    if (::testing::Test::HasFailure()) return;
    ASSERT_LT(k, 20000) << "the call keeps allocating";
  }
  EXPECT_GT(thrown, 0);
}

// Bound changes keep the simplex work's counts in step: fixing a column
// moves it out of the priced nonzeros, freeing it counts it free, and the
// old bounds give the old counts back.
TEST(StrongEngine, SetBoundsKeepsTheSimplexWorkInStep) {
  Model m = covering();
  SimplexWork *w = m.lp->simplex;
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(w->valid);
  DetClock *clock = detmt_env_clock(m.env);
  const int32_t j = 3;
  ASSERT_NE(w->icol[j], 2);
  const int64_t fixed = w->counter[0], free_cols = w->counter[1], priced = w->counter[2];
  const int32_t nnz = m.lp->lpdata->matcnt[j];
  strong_set_bounds(m.lp, j, 1, clock, 1.0, 1.0);
  EXPECT_EQ(w->icol[j], 2);
  EXPECT_EQ(w->counter[0], fixed + 1);
  EXPECT_EQ(w->counter[2], priced - nnz);
  strong_set_bounds(m.lp, j, 1, clock, -1e20, 1e20);
  EXPECT_EQ(w->icol[j], 0);
  EXPECT_EQ(w->counter[0], fixed);
  EXPECT_EQ(w->counter[1], free_cols + 1);
  EXPECT_EQ(w->counter[2], priced);
  strong_set_bounds(m.lp, j, 0, clock, 0.0, 10.0);
  EXPECT_EQ(w->counter[1], free_cols);
  EXPECT_EQ(m.lp->lpdata->lb[j], 0.0);
  EXPECT_EQ(m.lp->lpdata->ub[j], 10.0);
  // Indices past the matrix columns are ignored.
  strong_set_bounds(m.lp, m.lp->lpdata->wcols, 0, clock, 5.0, 5.0);
  EXPECT_EQ(w->counter[0], fixed);
}

// Blocks of the parallel driver: the first count mod t blocks are one
// longer; a thread takes SOS block t-1-a.
TEST(StrongEngine, Blocks) {
  struct Case {
    int32_t count, t;
    std::vector<std::pair<int32_t, int32_t>> blocks;
  };
  const Case cases[] = {
      {7, 3, {{0, 3}, {3, 2}, {5, 2}}},
      {2, 3, {{0, 1}, {1, 1}, {0, 0}}},
      {0, 2, {{0, 0}, {0, 0}}},
      {5, 1, {{0, 5}}},
  };
  for (const Case &c : cases)
    for (int32_t b = 0; b < c.t; ++b) {
      int32_t start = -1, len = -1;
      strong_block(c.count, c.t, b, &start, &len);
      EXPECT_EQ(len, c.blocks[size_t(b)].second) << c.count << "/" << c.t << " block " << b;
      if (len > 0) {
        EXPECT_EQ(start, c.blocks[size_t(b)].first);
      }
    }
}


// The parallel driver over three threads with set candidates 0, 1, 2: a
// thread takes the set block t-1-a, so thread 0 branches on set 2 and
// thread 2 on set 0. With both failing, the status of thread 2 is the
// call's, out of memory in thread 0 included. Threads without a block
// still copy the problem.
std::atomic<int> g_copies{0};
const StrongbrLink *g_real_link = nullptr;
int g_set_status[3] = {0, 0, 0};

TEST(StrongEngine, ParallelDriverReportsTheHighestFailingThread) {
  Model m(zelvo_test::data_path("netlib/afiro.mps.gz"));
  g_real_link = strongbr_link;
  StrongbrLink fake = *strongbr_link;
  fake.mipclone_solve_copy = [](ZLVENV *env, ZLVLP *source, ZLVLP **copy) {
    g_copies.fetch_add(1);
    return g_real_link->mipclone_solve_copy(env, source, copy);
  };
  fake.mipbbsos_childbounds = [](ZLVENV *env, const ZLVLP *lp, const SosData *sos, int32_t set,
                                 int64_t r, char side, BoundChangeList *list) {
    // A set that does not fail leaves the child's bounds as they are.
    (void)env, (void)lp, (void)sos, (void)r, (void)side, (void)list;
    return set >= 0 && set < 3 ? g_set_status[set] : 1200;
  };
  strongbr_link = &fake;
  const SosData no_sets{};
  const int32_t sets[3] = {0, 1, 2};
  const int64_t pos[3] = {0, 0, 0};
  double left[3], right[3];
  struct Par {
    ZLVLP *lp;
    StrongRequest req;
  } par{m.lp, {}};
  par.req.sos = &no_sets;
  par.req.sos_sets = sets;
  par.req.sos_positions = pos;
  par.req.left = left;
  par.req.right = right;
  par.req.iteration_limit = 50;
  ParallelCall run{nullptr, 0, &par};
  ParRunFn fn = [](ZLVENV *env, ParallelCall *c) -> int {
    auto *p = static_cast<Par *>(c->args);
    return strong_run_parallel(env, p->lp, p->req, 3);
  };
  const struct {
    int set_status[3];
    int32_t sos_count;
    int want;
  } cases[] = {
      {{1266, 0, 1001}, 3, 1266},  // thread 2 (set 0) and thread 0 (set 2) fail
      {{1270, 1266, 0}, 3, 1270},  // threads 2 and 1
      {{0, 0, 1266}, 3, 1266},     // thread 0 alone
      {{1266, 0, 0}, 1, 1266},     // one set: only thread 2 has a block
  };
  for (const auto &c : cases) {
    std::copy(std::begin(c.set_status), std::end(c.set_status), g_set_status);
    par.req.sos_count = c.sos_count;
    g_copies = 0;
    EXPECT_EQ(par_run_parallel(m.env, &run, fn, 3, 1), c.want) << "case " << &c - cases;
    EXPECT_EQ(g_copies.load(), 3);
  }
  strongbr_link = g_real_link;
}

// Installing a branch under the stored basis: a column the branch fixes at
// a nonzero value leaves the LP (bounds 0, its value in the right-hand side
// and the objective constant, false); one fixed at 0 leaves nothing to
// move; a nonbasic column whose bound became infinite changes status.
TEST(StrongEngine, InstallSettlesFixedColumns) {
  Model m = covering();
  ZLVLP *lp = m.lp;
  LpData *d = lp->lpdata;
  const int32_t n = d->cols, rows = d->rows;
  std::vector<int32_t> posmap(size_t(d->icols_art), -1);
  const int32_t *head = solution_head(lp->solution);
  for (int32_t i = 0; i < rows; ++i) posmap[size_t(head[i])] = i;
  int32_t basic = -1;
  for (int32_t j = 0; j < n && basic < 0; ++j)
    if (posmap[size_t(j)] >= 0) basic = j;
  ASSERT_GE(basic, 0);
  const std::vector<double> rhs0(d->rhs, d->rhs + rows);
  const double off0 = d->objoffset;
  EXPECT_FALSE(strong_install_branch(m.env, lp, basic, posmap.data(), nullptr, nullptr, nullptr, 2.0, 2.0, nullptr));
  EXPECT_EQ(d->lb[basic], 0.0);
  EXPECT_EQ(d->ub[basic], 0.0);
  EXPECT_EQ(lp->simplex->counter[0], 0);
  const int32_t p = posmap[size_t(basic)];
  EXPECT_EQ(lp->solution->drow[3][p], 0.0);
  EXPECT_EQ(lp->solution->drow[4][p], 0.0);
  for (int32_t i = 0; i < rows; ++i) {
    double a = 0;
    for (int64_t q = d->matbeg[basic]; q < d->matbeg[basic] + d->matcnt[basic]; ++q)
      if (d->matind[q] == i) a = d->matval[q];
    EXPECT_DOUBLE_EQ(d->rhs[i], rhs0[size_t(i)] - 2.0 * a) << i;
  }
  EXPECT_DOUBLE_EQ(d->objoffset, off0 + 2.0 * d->obj[basic]);
  // A list change fixing another column at 0 moves nothing; its old
  // bounds are saved.
  const int32_t other = basic == 0 ? 1 : 0;
  int32_t idx[1] = {other};
  char kind[1] = {'U'};
  double val[1] = {0.0};
  BoundChangeList list{};
  mipbdchg_wrap(&list, 1, idx, kind, val);
  list.count = 1;
  double slo[1] = {-1}, shi[1] = {-1};
  const double lo_other = d->lb[other], hi_other = d->ub[other];
  EXPECT_TRUE(strong_install_branch(m.env, lp, -1, posmap.data(), &list, slo, shi, 0, 0, nullptr));
  EXPECT_EQ(slo[0], lo_other);
  EXPECT_EQ(shi[0], hi_other);
  EXPECT_EQ(d->ub[other], 0.0);
  // Status of a nonbasic column whose bound became infinite.
  int32_t nonbasic = -1;
  for (int32_t j = 0; j < n && nonbasic < 0; ++j)
    if (posmap[size_t(j)] < 0 && j != basic && j != other) nonbasic = j;
  if (nonbasic >= 0) {
    struct Case {
      int32_t before;
      double lo, hi;
      int32_t after;
    };
    const Case cases[] = {
        {0, -1e20, 5.0, 2}, {0, -1e20, 1e20, 3}, {2, 0.0, 1e20, 0},
        {2, -1e20, 1e20, 3}, {3, -1e20, 4.0, 2}, {3, 1.0, 1e20, 0},
    };
    int32_t *cs = solution_colstat(lp->solution);
    for (const Case &c : cases) {
      cs[nonbasic] = c.before;
      strong_install_branch(m.env, lp, nonbasic, posmap.data(), nullptr, nullptr, nullptr, c.lo, c.hi, nullptr);
      EXPECT_EQ(cs[nonbasic], c.after) << c.before << " [" << c.lo << ", " << c.hi << "]";
    }
  }
}

// Columns bounded just above their value: every up child fixes its column
// at a nonzero bound, which the trial moves into the right-hand side. The
// trials still equal full solves of the children, on one thread and on a
// team whose workers re-solve their copies.
TEST(StrongEngine, TrialsFixingColumnsEqualFullSolves) {
  const std::string path = zelvo_test::data_path("netlib/afiro.mps.gz");
  auto bounded = [&](Model &m, std::vector<double> *x) {
    const int n = ZLVgetnumcols(m.env, m.lp);
    x->assign(size_t(n), 0.0);
    ASSERT_EQ(ZLVgetx(m.env, m.lp, x->data(), 0, n - 1), 0);
    for (int32_t j = 0; j < n; ++j) {
      const double u = std::floor((*x)[size_t(j)]) + 1.0;
      const char c = 'U';
      ASSERT_EQ(ZLVchgbds(m.env, m.lp, 1, &j, &c, &u), 0);
    }
    ASSERT_EQ(ZLVdualopt(m.env, m.lp), 0);
    ASSERT_EQ(ZLVgetstat(m.env, m.lp), 1);
    ASSERT_EQ(ZLVgetx(m.env, m.lp, x->data(), 0, n - 1), 0);
  };
  Model m(path);
  std::vector<double> x;
  bounded(m, &x);
  const int n = ZLVgetnumcols(m.env, m.lp);
  std::vector<int32_t> cand;
  for (int32_t j = 0; j < n; ++j) cand.push_back(j);
  std::vector<double> down, up, pdown, pup;
  ASSERT_EQ(strong_evaluate(m.env, m.lp, request(cand, &down, &up, 100000, nullptr)), 0);
  // The parallel driver inside a team of three threads.
  struct Par {
    ZLVLP *lp;
    StrongRequest req;
  } par{m.lp, request(cand, &pdown, &pup, 100000, nullptr)};
  ParallelCall run{nullptr, 0, &par};
  ParRunFn fn = [](ZLVENV *env, ParallelCall *c) -> int {
    auto *p = static_cast<Par *>(c->args);
    return strong_run_parallel(env, p->lp, p->req, 3);
  };
  ASSERT_EQ(par_run_parallel(m.env, &run, fn, 3, 1), 0);
  int compared = 0;
  for (int32_t j = 0; j < n; ++j) {
    if (down[size_t(j)] == -1e20) continue;
    for (int side = 0; side < 2; ++side) {
      Model child(path);
      std::vector<double> cx;
      bounded(child, &cx);
      const double v = std::floor(x[size_t(j)]);
      const char lu = side == 0 ? 'U' : 'L';
      const double bound = side == 0 ? v : v + 1.0;
      ASSERT_EQ(ZLVchgbds(child.env, child.lp, 1, &j, &lu, &bound), 0);
      ASSERT_EQ(ZLVdualopt(child.env, child.lp), 0);
      const int stat = ZLVgetstat(child.env, child.lp);
      SCOPED_TRACE(testing::Message() << "column " << j << (side == 0 ? " down" : " up"));
      for (const std::vector<double> *est : {side == 0 ? &down : &up, side == 0 ? &pdown : &pup}) {
        const double got = (*est)[size_t(j)];
        if (stat == 3) {
          EXPECT_EQ(got, 1e75);
        } else {
          ASSERT_EQ(stat, 1);
          const double z = child.objective();
          EXPECT_NEAR(got, z, 1e-7 * (1.0 + std::fabs(z)));
        }
      }
      ++compared;
    }
  }
  EXPECT_GT(compared, 10);
}

// The workers' copy: the problem's data and optimal basis, re-solved
// without iterations; a copy given is replaced; an invalid source frees it.
TEST(StrongEngine, SolveCopy) {
  Model m(zelvo_test::data_path("netlib/afiro.mps.gz"));
  ZLVLP *copy = nullptr;
  ASSERT_EQ(mipclone_solve_copy(m.env, m.lp, &copy), 0);
  ASSERT_NE(copy, nullptr);
  double z = 0;
  ASSERT_EQ(ZLVgetobjval(m.env, copy, &z), 0);
  EXPECT_NEAR(z, m.objective(), 1e-9);
  EXPECT_EQ(ZLVgetitcnt(m.env, copy), 0);
  EXPECT_EQ(ZLVgetnumcols(m.env, copy), ZLVgetnumcols(m.env, m.lp));
  ASSERT_EQ(mipclone_solve_copy(m.env, m.lp, &copy), 0);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(mipclone_solve_copy(m.env, nullptr, &copy), 1009);
  EXPECT_EQ(copy, nullptr);
}

}  // namespace

// Trials stopped at a small iteration limit still bound their children:
// on the LP relaxations of MIPLIB 3 models, minimised as given and
// maximised with the costs negated, every estimate lies between the
// relaxation and the child LP solved out (an infeasible child bounds
// nothing). Binary up children fix their column at 1, which moves its
// cost into the objective constant of the trial.
TEST(StrongEngine, LimitedTrialsBoundTheChildren) {
  struct Case {
    const char *model;
    int sense;
    int64_t itlim;
  };
  const Case cases[] = {{"p0033", 1, 1},  {"p0033", -1, 3},  {"lseu", -1, 1},    {"lseu", 1, 2},
                        {"mod008", -1, 3}, {"p0201", -1, 10}, {"p0548", -1, 3}, {"p0282", -1, 5}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.model << " sense " << c.sense << " limit " << c.itlim);
    const std::string path = zelvo_test::data_path(std::string("miplib3/") + c.model + ".mps.gz");
    // The relaxation in the case's sense, solved; the same for the children.
    auto relax = [&](Model &m) {
      ASSERT_EQ(ZLVreadcopyprob(m.env, m.lp, path.c_str(), nullptr), 0);
      const int n = ZLVgetnumcols(m.env, m.lp);
      if (c.sense < 0) {
        std::vector<double> obj(static_cast<size_t>(n));
        std::vector<int> idx(static_cast<size_t>(n));
        ASSERT_EQ(ZLVgetobj(m.env, m.lp, obj.data(), 0, n - 1), 0);
        for (int j = 0; j < n; ++j) obj[size_t(j)] = -obj[size_t(j)], idx[size_t(j)] = j;
        ASSERT_EQ(ZLVchgobj(m.env, m.lp, n, idx.data(), obj.data()), 0);
        ASSERT_EQ(ZLVchgobjsen(m.env, m.lp, -1), 0);
      }
      ASSERT_EQ(ZLVchgprobtype(m.env, m.lp, 0), 0);  // the LP relaxation
      ASSERT_EQ(ZLVdualopt(m.env, m.lp), 0);
      ASSERT_EQ(ZLVgetstat(m.env, m.lp), 1);
    };
    Model m;
    ASSERT_NO_FATAL_FAILURE(relax(m));
    Model child;
    ASSERT_NO_FATAL_FAILURE(relax(child));
    const double z = m.objective();
    const int n = ZLVgetnumcols(m.env, m.lp);
    std::vector<double> x(static_cast<size_t>(n)), lb(x), ub(x);
    ASSERT_EQ(ZLVgetx(m.env, m.lp, x.data(), 0, n - 1), 0);
    ASSERT_EQ(ZLVgetlb(m.env, m.lp, lb.data(), 0, n - 1), 0);
    ASSERT_EQ(ZLVgetub(m.env, m.lp, ub.data(), 0, n - 1), 0);
    std::vector<int32_t> cand;
    for (int32_t j = 0; j < n; ++j)
      if (x[size_t(j)] - std::floor(x[size_t(j)]) > 1e-6) cand.push_back(j);
    ASSERT_FALSE(cand.empty());
    std::vector<double> down, up;
    ASSERT_EQ(strong_evaluate(m.env, m.lp, request(cand, &down, &up, c.itlim, nullptr)), 0);
    int limited = 0;
    for (size_t k = 0; k < cand.size(); ++k) {
      int32_t j = cand[k];
      for (int side = 0; side < 2; ++side) {
        const double got = side == 0 ? down[k] : up[k];
        if (got == -c.sense * 1e20) continue;  // nonbasic: not branched on
        const char lu = side == 0 ? 'U' : 'L';
        const double v = side == 0 ? std::floor(x[size_t(j)]) : std::floor(x[size_t(j)]) + 1.0;
        ASSERT_EQ(ZLVchgbds(child.env, child.lp, 1, &j, &lu, &v), 0);
        ASSERT_EQ(ZLVdualopt(child.env, child.lp), 0);
        const int stat = ZLVgetstat(child.env, child.lp);
        const double full = stat == 1 ? child.objective() : 0.0;
        const double old = side == 0 ? ub[size_t(j)] : lb[size_t(j)];
        ASSERT_EQ(ZLVchgbds(child.env, child.lp, 1, &j, &lu, &old), 0);
        if (stat == 3) continue;
        ASSERT_EQ(stat, 1);
        const double tol = 1e-7 * (1.0 + std::fabs(full));
        SCOPED_TRACE(testing::Message() << "column " << j << (side == 0 ? " down" : " up"));
        EXPECT_LE(c.sense * (got - full), tol);
        EXPECT_GE(c.sense * (got - z), -tol);
        if (c.sense * (got - full) < -tol) ++limited;
      }
    }
    // The limit stopped some trials short of their child's optimum.
    EXPECT_GT(limited, 0);
  }
}

// Every trial starts from the optimal basis's pricing norms, not from those
// the trial before it ended with: under a short limit a candidate's
// estimates are the same in a pass over all candidates and alone.
TEST(StrongEngine, TrialsDoNotDependOnTheTrialsBefore) {
  for (const char *model : {"p0201", "p0548"}) {
    SCOPED_TRACE(model);
    Model m;
    const std::string path = zelvo_test::data_path(std::string("miplib3/") + model + ".mps.gz");
    ASSERT_EQ(ZLVreadcopyprob(m.env, m.lp, path.c_str(), nullptr), 0);
    ASSERT_EQ(ZLVchgprobtype(m.env, m.lp, 0), 0);
    ASSERT_EQ(ZLVdualopt(m.env, m.lp), 0);
    const int n = ZLVgetnumcols(m.env, m.lp);
    std::vector<double> x(static_cast<size_t>(n));
    ASSERT_EQ(ZLVgetx(m.env, m.lp, x.data(), 0, n - 1), 0);
    std::vector<int32_t> cand;
    for (int32_t j = 0; j < n; ++j)
      if (x[size_t(j)] - std::floor(x[size_t(j)]) > 1e-6) cand.push_back(j);
    ASSERT_GT(cand.size(), 3u);
    std::vector<double> down, up;
    ASSERT_EQ(strong_evaluate(m.env, m.lp, request(cand, &down, &up, 3, nullptr)), 0);
    for (size_t k = 0; k < cand.size(); ++k) {
      std::vector<double> d1, u1;
      ASSERT_EQ(strong_evaluate(m.env, m.lp, request({cand[k]}, &d1, &u1, 3, nullptr)), 0);
      EXPECT_EQ(d1[0], down[k]) << "column " << cand[k];
      EXPECT_EQ(u1[0], up[k]) << "column " << cand[k];
    }
  }
}

namespace {

// The parallel driver on a team of three threads with each library
// allocation throwing in turn: a throw in any worker's trials ends the
// request with 1001 (or, caught inside, with the estimates of a run
// without a throw), never out of the team's thread.
TEST(StrongEngine, ThrowingAllocationsOfATeamEndWith1001) {
  Model m(zelvo_test::data_path("netlib/afiro.mps.gz"));
  const std::vector<int32_t> cand = {1, 2, 12, 0, 5, 7};
  std::vector<double> d0, u0, d, u;
  struct Par {
    ZLVLP *lp;
    StrongRequest req;
  } par{m.lp, {}};
  ParallelCall run{nullptr, 0, &par};
  ParRunFn fn = [](ZLVENV *env, ParallelCall *c) -> int {
    auto *p = static_cast<Par *>(c->args);
    return strong_run_parallel(env, p->lp, p->req, 3);
  };
  par.req = request(cand, &d0, &u0, 50, nullptr);
  ASSERT_EQ(par_run_parallel(m.env, &run, fn, 3, 1), 0);
  int64_t thrown = 0;
  for (long k = 0;; ++k) {
    par.req = request(cand, &d, &u, 50, nullptr);
    newfault::arm(k);
    const int st = par_run_parallel(m.env, &run, fn, 3, 1);
    newfault::disarm();
    if (!newfault::fired()) break;
    const std::string at = "library allocation " + std::to_string(k) + ", status " + std::to_string(st);
    EXPECT_TRUE(st == 1001 || st == 0) << at;
    if (st == 0) {
      EXPECT_EQ(d, d0) << at;
      EXPECT_EQ(u, u0) << at;
    }
    thrown += st == 1001;
    if (::testing::Test::HasFailure()) return;
    ASSERT_LT(k, 20000) << "the call keeps allocating";
  }
  EXPECT_GT(thrown, 0);
}

}  // namespace
