// The cone barrier on convex quadratically constrained problems with a
// known optimum (balls, ellipsoids, second-order and rotated cones written
// as quadratic constraints, ranged rows, maximisation, large cones), its
// infeasible, unbounded and non-convex answers, the iteration limit and a
// resumed run, and file round trips.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "qp_envlp.h"
#include "socp_gen.h"
#include "support/support.h"
#include "zelvo.h"
#include "zelvo/qp/socppre.h"

namespace {

using socp_test::Builder;
using socp_test::kInf;
using socp_test::Problem;

class SocpSolve : public QpEnvLpTest {
 protected:
  SocpSolve() : QpEnvLpTest("socp") {}
  void SetUp() override {
    QpEnvLpTest::SetUp();
    ZLVsetintparam(env, ZLV_PARAM_BARDISPLAY, 0);
  }
  // A shared QP with the inactive quadratic row x0^2 <= 1e8, which sends it
  // through the cone barrier; null (and a failure) when it cannot be made.
  ZLVLP *read_padded(const char *name) {
    int st = 0;
    ZLVLP *p = ZLVcreateprob(env, &st, "padded");
    if (p == nullptr) {
      ADD_FAILURE() << "create " << st;
      return nullptr;
    }
    const int q = 0;
    const double one = 1.0;
    if (ZLVreadcopyprob(env, p, zelvo_test::data_path(std::string("qp/") + name + ".qps.gz").c_str(), nullptr) !=
            0 ||
        ZLVaddqconstr(env, p, 0, 1, 1e8, 'L', nullptr, nullptr, &q, &q, &one, "pad") != 0) {
      ADD_FAILURE() << "read or pad " << name;
      ZLVfreeprob(env, &p);
    }
    return p;
  }
  // The largest miss of a linear row by the solution's x (infinity when the
  // solution cannot be read).
  double row_miss(ZLVLP *p) {
    const int m = ZLVgetnumrows(env, p);
    std::vector<double> ax(static_cast<size_t>(m)), rhs(ax.size()), rng(ax.size());
    std::vector<char> sense(ax.size());
    if (ZLVgetax(env, p, ax.data(), 0, m - 1) != 0 || ZLVgetrhs(env, p, rhs.data(), 0, m - 1) != 0 ||
        ZLVgetsense(env, p, sense.data(), 0, m - 1) != 0 || ZLVgetrngval(env, p, rng.data(), 0, m - 1) != 0)
      return INFINITY;
    double worst = 0;
    for (size_t i = 0; i < ax.size(); ++i) {
      double lo = sense[i] == 'L' ? -kInf : rhs[i], hi = sense[i] == 'G' ? kInf : rhs[i];
      if (sense[i] == 'R') {
        lo = std::min(rhs[i], rhs[i] + rng[i]);
        hi = std::max(rhs[i], rhs[i] + rng[i]);
      }
      worst = std::max({worst, lo - ax[i], ax[i] - hi});
    }
    return worst;
  }
  // The padded model solved by the cone barrier without presolve at one
  // thread ends optimal at its known optimum, meeting its rows.
  void expect_padded_optimum_without_presolve(const char *name) {
    SCOPED_TRACE(name);
    const double z = zelvo_test::known_optimum("qp", name);
    ZLVLP *p = read_padded(name);
    ASSERT_NE(p, nullptr);
    ZLVsetintparam(env, ZLV_PARAM_PREIND, 0);
    ZLVsetintparam(env, ZLV_PARAM_THREADS, 1);
    EXPECT_EQ(ZLVbaropt(env, p), 0);
    EXPECT_EQ(ZLVgetstat(env, p), ZLV_STAT_OPTIMAL);
    double objval = 0;
    EXPECT_EQ(ZLVgetobjval(env, p, &objval), 0);
    EXPECT_NEAR(objval, z, 1e-6 * std::max(1.0, std::fabs(z)));
    EXPECT_LE(row_miss(p), 1e-6);
    ZLVfreeprob(env, &p);
    ZLVsetintparam(env, ZLV_PARAM_PREIND, 1);
    ZLVsetintparam(env, ZLV_PARAM_THREADS, 0);
  }
};

// Ball, ellipsoid with a dense part, second-order and rotated cones, free,
// bounded and lower-bounded columns, every row sense.
Problem mixed(unsigned seed, bool maximise, bool ranged = true) {
  Builder b(seed);
  std::vector<int> x;
  for (int j = 0; j < 6; ++j) x.push_back(b.add_col(b.uniform(-1, 1)));
  const int boxed = b.add_col(0.5, -1.0, 2.0);
  const int low = b.add_col_at_lower(1.0, 0.7);
  // Ball over x0..x2 centred off x*, active.
  b.add_ellipsoid({x[0], x[1], x[2]}, {0.3, -0.2, 0.1}, {1, 1, 1}, 0, 0.8);
  // Ellipsoid over x3, x4, boxed with a rank-2 dense part, active.
  b.add_ellipsoid({x[3], x[4], boxed}, {0.0, 0.1, 0.2}, {0.5, 2.0, 1.0}, 2, 1.3);
  // An inactive ellipsoid written with 'G'.
  b.add_ellipsoid({x[4], x[5]}, {0.0, 0.0}, {1.0, 3.0}, 1, 0.0, 0.5, 'G');
  // Second-order cone ||(x5, x0)|| <= h and a rotated cone x1^2 <= a b.
  const int h = b.add_col(0.0);
  b.add_cone(h, {x[5], x[0]}, 0.6);
  const int ra = b.add_col(1.5), rb = b.add_col(0.0);
  b.add_rotated(ra, rb, {x[1]}, 0.9);
  b.add_row({x[0], x[3], low}, {1, 2, -1}, 'L', -0.4);
  b.add_row({x[1], x[2]}, {1, 1}, 'G', 0.3);
  b.add_row({x[2], x[4], x[5]}, {1, -1, 1}, 'E', 0.25);
  b.add_row({x[3], boxed}, {1, 1}, 'L', 0.0, 0.7);
  if (ranged) {
    b.add_row({x[0], x[1], ra}, {1, -1, 1}, 'R', -0.5, 0.0, 2.0);
    b.add_row({x[4], rb}, {1, 1}, 'R', 0.2, 0.0, 1.5);
  }
  return b.finish(maximise);
}

// One ball of k members: sum (x_j - c_j)^2 <= r^2, min c'x.
Problem big_ball(int k) {
  Builder b(7);
  std::vector<int> cols;
  std::vector<double> center, d;
  for (int j = 0; j < k; ++j) {
    cols.push_back(b.add_col(b.uniform(-1, 1)));
    center.push_back(0.0);
    d.push_back(1.0);
  }
  b.add_ellipsoid(cols, center, d, 0, 1.0);
  return b.finish();
}

// Many small second-order cones totalling k members, linked by rows.
Problem many_cones(int k) {
  Builder b(11);
  std::vector<int> heads;
  for (int c = 0; c < k / 4; ++c) {
    std::vector<int> tails;
    for (int t = 0; t < 3; ++t) tails.push_back(b.add_col(b.uniform(-1, 1)));
    const int h = b.add_col(0.0);
    b.add_cone(h, tails, c % 3 == 0 ? 0.0 : 0.5, c % 3 == 0 ? 0.3 : 0.0);
    if (!heads.empty()) b.add_row({heads.back(), h, tails[0]}, {1, 1, 1}, c % 2 ? 'L' : 'G', c % 2 ? -0.2 : 0.2);
    heads.push_back(h);
  }
  return b.finish();
}

// Twenty ellipsoids with dense parts (a third of them inactive) over fifty
// columns, some at a lower bound, and rows of every sense.
Problem many_ellipsoids(unsigned seed) {
  Builder b(seed);
  std::mt19937 r(seed);
  for (int j = 0; j < 50; ++j) j % 7 == 0 ? b.add_col_at_lower(0.0, 0.3) : b.add_col(b.uniform(-1, 1));
  auto pick = [&](int count) {
    std::vector<int> cols;
    while (int(cols.size()) < count) {
      const int j = int(r() % 50);
      if (std::find(cols.begin(), cols.end(), j) == cols.end()) cols.push_back(j);
    }
    return cols;
  };
  for (int q = 0; q < 20; ++q) {
    const std::vector<int> cols = pick(12);
    std::vector<double> c, d;
    for (size_t t = 0; t < cols.size(); ++t) {
      c.push_back(b.uniform(-1, 1));
      d.push_back(b.uniform(0.0, 2.0));
    }
    if (q % 3 == 0) b.add_ellipsoid(cols, c, d, 0, 0.0, 1.0);
    else b.add_ellipsoid(cols, c, d, 4, b.uniform(0.1, 3));
  }
  for (int i = 0; i < 15; ++i) {
    const std::vector<int> ind = pick(6);
    std::vector<double> val;
    for (size_t t = 0; t < ind.size(); ++t) val.push_back(b.uniform(-2, 2));
    const char s = "LGE"[i % 3];
    b.add_row(ind, val, s, s == 'L' ? -b.uniform(0.1, 1) : s == 'G' ? b.uniform(0.1, 1) : b.uniform(-1, 1));
  }
  return b.finish(seed % 2 == 1);
}

// Small cones linked by rows that all hold two dense columns (one free,
// one with a lower bound) beside one cone tail and one column at its lower
// bound each; pinned adds an equality row on the bounded dense column
// alone.
Problem dense_rows(unsigned seed, bool pinned = false) {
  Builder b(seed);
  const int d1 = b.add_col(0.7, 0.0, kInf), d2 = b.add_col(-0.3);
  std::vector<int> tails, low;
  for (int c = 0; c < 40; ++c) {
    const int t1 = b.add_col(b.uniform(-1, 1)), t2 = b.add_col(b.uniform(-1, 1));
    const int h = b.add_col(0.0);
    b.add_cone(h, {t1, t2}, c % 4 == 0 ? 0.0 : 0.5, c % 4 == 0 ? 0.2 : 0.0);
    tails.push_back(t1);
    tails.push_back(t2);
    low.push_back(b.add_col_at_lower(0.0, 0.3));
  }
  for (int i = 0; i < 120; ++i) {
    const char s = "EGL"[i % 3];
    b.add_row({d1, d2, tails[size_t(i % 80)], low[size_t(i % 40)]}, {b.uniform(0.5, 1.5), b.uniform(-1, 1), 1, 1},
              s, s == 'E' ? b.uniform(-1, 1) : 0.0, s == 'E' ? 0.0 : 0.5);
  }
  if (pinned) b.add_row({d1}, {1.3}, 'E', 0.4);
  return b.finish();
}

// A stop at the iteration limit after 3 iterations keeps the model; the
// next run continues it to the optimum.
void limit_then_finish(ZLVENVptr env, ZLVLPptr p) {
  ZLVsetlongparam(env, ZLV_PARAM_BARITLIM, 3);
  ASSERT_EQ(ZLVbaropt(env, p), 0);
  EXPECT_EQ(ZLVgetstat(env, p), 10);
  EXPECT_EQ(ZLVgetbaritcnt(env, p), 3);
  ZLVsetlongparam(env, ZLV_PARAM_BARITLIM, 9223372036800000000LL);
  ASSERT_EQ(ZLVbaropt(env, p), 0);
  EXPECT_EQ(ZLVgetstat(env, p), 1);
  EXPECT_GT(ZLVgetbaritcnt(env, p), 3);
}

// Every generated problem with presolve on and off.
TEST_F(SocpSolve, GeneratedProblemsReachTheirOptimum) {
  struct Case {
    const char *name;
    std::function<Problem()> make;
  };
  const Case cases[] = {
      {"mixed min", [] { return mixed(1, false); }},
      {"mixed max", [] { return mixed(2, true); }},
      {"many ellipsoids, max", [] { return many_ellipsoids(1); }},
      {"many ellipsoids, min", [] { return many_ellipsoids(2); }},
      {"ball of 100", [] { return big_ball(100); }},
      {"ball of 10000", [] { return big_ball(10000); }},
      {"cones of 10000 members", [] { return many_cones(10000); }},
  };
  for (const Case &c : cases)
    for (int presolve : {1, 0}) {
      SCOPED_TRACE(std::string(c.name) + (presolve ? "" : ", presolve off"));
      ZLVLPptr p = ZLVcreateprob(env, nullptr, c.name);
      ASSERT_NE(p, nullptr);
      const Problem prob = c.make();
      socp_test::load(env, p, prob);
      ZLVsetintparam(env, ZLV_PARAM_PREIND, presolve);
      ASSERT_EQ(ZLVbaropt(env, p), 0);
      socp_test::check_solution(env, p, prob);
      // Ranged rows keep their sense and range.
      for (int i = 0; i < int(prob.rows.size()); ++i) {
        char s = 0;
        ASSERT_EQ(ZLVgetsense(env, p, &s, i, i), 0);
        EXPECT_EQ(s, prob.rows[size_t(i)].sense);
        if (s == 'R') {
          double r = 0;
          ASSERT_EQ(ZLVgetrngval(env, p, &r, i, i), 0);
          EXPECT_EQ(r, prob.rows[size_t(i)].rng);
        }
      }
      ZLVfreeprob(env, &p);
    }
  ZLVsetintparam(env, ZLV_PARAM_PREIND, 1);
}

// Under primal reductions (presolve on, or off, where the presolve pass
// still runs once), a column fixed by its bounds leaves the constraints:
// x^2 + y^2 + 2 w x <= 1 with w = 1 is the disc (x + 1)^2 + y^2 <= 2, while
// its product term alone is not convex. The substitution costs the duals.
// Substituted to 1 + x^2 <= 0.5 the problem is infeasible, and so reported.
TEST_F(SocpSolve, PresolveSubstitutesFixedColumns) {
  const double obj[3] = {-1, -1, 0}, lb[3] = {-kInf, -kInf, 1}, ub[3] = {kInf, kInf, 1};
  ASSERT_EQ(ZLVnewcols(env, lp, 3, obj, lb, ub, nullptr, nullptr), 0);
  const int qr[3] = {0, 1, 2}, qc[3] = {0, 1, 0};
  const double qv[3] = {1, 1, 2};
  ASSERT_EQ(ZLVaddqconstr(env, lp, 0, 3, 1.0, 'L', nullptr, nullptr, qr, qc, qv, "disc"), 0);
  struct Case {
    int preind, reduce, duals, status;
  } cases[] = {{1, 3, 1, 0}, {0, 3, 1, 0}, {0, 0, 1, 5002}, {1, 3, 2, 5002}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.preind * 100 + c.reduce * 10 + c.duals);
    ZLVsetintparam(env, ZLV_PARAM_PREIND, c.preind);
    ZLVsetintparam(env, ZLV_PARAM_REDUCE, c.reduce);
    ZLVsetintparam(env, ZLV_PARAM_CALCQCPDUALS, c.duals);
    EXPECT_EQ(ZLVbaropt(env, lp), c.status);
  }
  ZLVsetintparam(env, ZLV_PARAM_REDUCE, 3);
  ZLVsetintparam(env, ZLV_PARAM_PREIND, 1);
  ZLVsetintparam(env, ZLV_PARAM_CALCQCPDUALS, 1);
  ASSERT_EQ(ZLVbaropt(env, lp), 0);
  EXPECT_EQ(ZLVgetstat(env, lp), 1);
  double x[3], objval = 0, pi = 0;
  ASSERT_EQ(ZLVgetx(env, lp, x, 0, 2), 0);
  ASSERT_EQ(ZLVgetobjval(env, lp, &objval), 0);
  EXPECT_NEAR(x[0], 0.0, 1e-6);
  EXPECT_NEAR(x[1], 1.0, 1e-6);
  EXPECT_NEAR(x[2], 1.0, 1e-9);
  EXPECT_NEAR(objval, -1.0, 1e-6);
  double slack = -1;
  ASSERT_EQ(ZLVgetqconstrslack(env, lp, &slack, 0, 0), 0);
  EXPECT_NEAR(slack, 0.0, 1e-6);
  EXPECT_EQ(ZLVgetdj(env, lp, &pi, 0, 0), 1232);

  ZLVfreeprob(env, &lp);
  lp = ZLVcreateprob(env, nullptr, "substituted");
  const double obj2[3] = {-1, 0, 0};
  ASSERT_EQ(ZLVnewcols(env, lp, 3, obj2, lb, ub, nullptr, nullptr), 0);
  const int sq[2] = {0, 2};
  const double sv[2] = {1, 1};
  ASSERT_EQ(ZLVaddqconstr(env, lp, 0, 2, 0.5, 'L', nullptr, nullptr, sq, sq, sv, "far"), 0);
  ASSERT_EQ(ZLVbaropt(env, lp), 0);
  EXPECT_EQ(ZLVgetstat(env, lp), 3);
}

TEST_F(SocpSolve, TheQpEntryRoutesToTheConeBarrier) {
  const Problem prob = mixed(3, false);
  socp_test::load(env, lp, prob);
  ASSERT_EQ(ZLVqpopt(env, lp), 0);
  socp_test::check_solution(env, lp, prob);
}

// Without duals asked for, the solution holds none; a constraint left
// without terms by the substitution is dropped, or makes the problem
// infeasible when it is an equality that fails.
TEST_F(SocpSolve, DualsAsAskedForAndEmptiedConstraints) {
  const Problem prob = mixed(5, false);
  socp_test::load(env, lp, prob);
  ZLVsetintparam(env, ZLV_PARAM_CALCQCPDUALS, 0);
  ASSERT_EQ(ZLVbaropt(env, lp), 0);
  EXPECT_EQ(ZLVgetstat(env, lp), 1);
  double pi = 0, objval = 0;
  EXPECT_EQ(ZLVgetpi(env, lp, &pi, 0, 0), 1232);
  ASSERT_EQ(ZLVgetobjval(env, lp, &objval), 0);
  EXPECT_NEAR(objval, prob.optimum, 1e-6);
  ZLVsetintparam(env, ZLV_PARAM_CALCQCPDUALS, 1);
  ASSERT_EQ(ZLVbaropt(env, lp), 0);
  socp_test::check_solution(env, lp, prob);

  for (const auto &[rhs, status] : {std::pair<double, int>{4.0, 1}, {5.0, 3}}) {
    ZLVLPptr p = ZLVcreateprob(env, nullptr, "emptied");
    const double obj[2] = {1, 0}, lb[2] = {-1, 2}, ub[2] = {kInf, 2};
    ASSERT_EQ(ZLVnewcols(env, p, 2, obj, lb, ub, nullptr, nullptr), 0);
    const int q[1] = {1};
    const double v[1] = {1};
    ASSERT_EQ(ZLVaddqconstr(env, p, 0, 1, rhs, 'E', nullptr, nullptr, q, q, v, "w2"), 0);
    ASSERT_EQ(ZLVbaropt(env, p), 0);
    EXPECT_EQ(ZLVgetstat(env, p), status) << rhs;
    ZLVfreeprob(env, &p);
  }
}

// A column a quadratic equality defines is aggregated out: t = x^2 + y^2
// moves into the objective, min t + x + y over the unit disc is reached at
// x = y = -1/2, and t comes back from its definition. y = x1 x2 in the
// objective makes it a product that is not convex.
TEST_F(SocpSolve, QuadraticEqualitiesAreAggregated) {
  const double obj[3] = {1, 1, 1}, lb[3] = {-kInf, -kInf, -kInf}, ub[3] = {kInf, kInf, kInf};
  ASSERT_EQ(ZLVnewcols(env, lp, 3, obj, lb, ub, nullptr, nullptr), 0);
  const int li[1] = {0}, qi[2] = {1, 2};
  const double lv[1] = {1}, qv[2] = {-1, -1}, dv[2] = {1, 1};
  ASSERT_EQ(ZLVaddqconstr(env, lp, 1, 2, 0.0, 'E', li, lv, qi, qi, qv, "epi"), 0);
  ASSERT_EQ(ZLVaddqconstr(env, lp, 0, 2, 1.0, 'L', nullptr, nullptr, qi, qi, dv, "disc"), 0);
  ASSERT_EQ(ZLVbaropt(env, lp), 0);
  EXPECT_EQ(ZLVgetstat(env, lp), 1);
  double x[3], objval = 0, slack[2] = {-1, -1}, pi = 0;
  ASSERT_EQ(ZLVgetx(env, lp, x, 0, 2), 0);
  ASSERT_EQ(ZLVgetobjval(env, lp, &objval), 0);
  EXPECT_NEAR(x[1], -0.5, 1e-5);
  EXPECT_NEAR(x[2], -0.5, 1e-5);
  EXPECT_NEAR(x[0], x[1] * x[1] + x[2] * x[2], 1e-12);
  EXPECT_NEAR(objval, -0.5, 1e-6);
  ASSERT_EQ(ZLVgetqconstrslack(env, lp, slack, 0, 1), 0);
  EXPECT_NEAR(slack[0], 0.0, 1e-9);
  EXPECT_NEAR(slack[1], 0.5, 1e-4);
  EXPECT_EQ(ZLVgetdj(env, lp, &pi, 0, 0), 1232);
  // The problem itself is unchanged.
  EXPECT_EQ(ZLVgetnumqconstrs(env, lp), 2);

  ZLVLPptr p = ZLVcreateprob(env, nullptr, "product");
  const double l2[3] = {-kInf, 0, 0}, u2[3] = {kInf, 1, 1}, c2[3] = {1, 1, 0};
  ASSERT_EQ(ZLVnewcols(env, p, 3, c2, l2, u2, nullptr, nullptr), 0);
  const int pr[1] = {2}, pc[1] = {1};
  const double pv[1] = {-1};
  ASSERT_EQ(ZLVaddqconstr(env, p, 1, 1, 0.0, 'E', li, lv, pr, pc, pv, "prod"), 0);
  EXPECT_EQ(ZLVbaropt(env, p), 5002);
  ZLVfreeprob(env, &p);
}

// The LP entry's method choice: the simplex methods refuse a QCP, the
// barrier solves it unless a crossover is asked for.
TEST_F(SocpSolve, TheLpEntryByMethod) {
  const Problem prob = mixed(4, false);
  socp_test::load(env, lp, prob);
  for (int method : {0, 1, 2}) {
    ZLVsetintparam(env, ZLV_PARAM_LPMETHOD, method);
    EXPECT_EQ(ZLVlpopt(env, lp), 1031) << method;
  }
  ZLVsetintparam(env, ZLV_PARAM_LPMETHOD, 4);
  ZLVsetintparam(env, ZLV_PARAM_BARCROSSALG, 1);
  EXPECT_EQ(ZLVlpopt(env, lp), 1031);
  ZLVsetintparam(env, ZLV_PARAM_BARCROSSALG, 0);
  ASSERT_EQ(ZLVlpopt(env, lp), 0);
  socp_test::check_solution(env, lp, prob);
}

// x^2 + y^2 <= 1 beside the rows the case adds, min c'x.
struct Small {
  const char *name;
  double c0, c1;
  std::vector<socp_test::Row> rows;
  std::vector<socp_test::Qc> qcs;
  int status;
};

TEST_F(SocpSolve, InfeasibleAndUnboundedProblems) {
  socp_test::Qc ball;
  ball.qr = {0, 1};
  ball.qc = {0, 1};
  ball.qv = {1, 1};
  ball.rhs = 1.0;
  // y >= x^2 (x^2 - y <= 0): min -y is unbounded.
  socp_test::Qc bowl;
  bowl.li = {1};
  bowl.lv = {-1};
  bowl.qr = {0};
  bowl.qc = {0};
  bowl.qv = {1};
  const Small cases[] = {
      {"ball and a far row", 1, 1, {{{0, 1}, {1, 1}, 'G', 3.0, 0.0}}, {ball}, 3},
      {"two disjoint balls", 1, 0, {}, {ball, [] {
                                          socp_test::Qc q;
                                          q.li = {0};
                                          q.lv = {-8};
                                          q.qr = {0, 1};
                                          q.qc = {0, 1};
                                          q.qv = {1, 1};
                                          q.rhs = -15.0;  // (x-4)^2 + y^2 <= 1
                                          return q;
                                        }()},
       3},
      {"open bowl", 0, -1, {}, {bowl}, 2},
      // min -x over the bowl: unbounded, but no direction of the set
      // improves the objective (its recession cone is x = 0, y >= 0).
      {"bowl without an improving ray", -1, 0, {}, {bowl}, 2},
  };
  for (const Small &c : cases) {
    SCOPED_TRACE(c.name);
    ZLVLPptr p = ZLVcreateprob(env, nullptr, c.name);
    Problem prob;
    prob.c = {c.c0, c.c1};
    prob.lb = {-kInf, -kInf};
    prob.ub = {kInf, kInf};
    prob.rows = c.rows;
    prob.qcs = c.qcs;
    socp_test::load(env, p, prob);
    ASSERT_EQ(ZLVbaropt(env, p), 0);
    EXPECT_EQ(ZLVgetstat(env, p), c.status);
    ZLVfreeprob(env, &p);
  }
}

// The cone form of min -x over x^2 <= y with a bound on y: the rotated
// cone x^2 + v^2 <= u^2, u - v = 1, and the bound as an inequality row on
// the member v. Unbounded without an improving ray, so tau and kappa both
// go to 0; the row's slack keeps its value while its dual vanishes, and the
// primal residual of the directions must stay far below tau's fall for the
// unbounded verdict (before, the residual grew and the run ended 6), also
// with the objective treated as zero in the directions (internal 3030 1,
// as a search's relaxations run).
TEST_F(SocpSolve, UnboundedConeWithAnInequalityRowOnAMember) {
  for (double lo : {-1.0, -10.0, 0.5})
    for (int zeroobj : {0, 1})
      for (int pre : {0, 1}) {
        SCOPED_TRACE("bound " + std::to_string(lo) + " 3030 " + std::to_string(zeroobj) + " presolve " +
                     std::to_string(pre));
        ZLVsetintparam(env, 3030, zeroobj);
        ZLVsetintparam(env, ZLV_PARAM_PREIND, pre);
        ZLVLPptr p = ZLVcreateprob(env, nullptr, "rotated");
        const double obj[3] = {-1, 0, 0}, lb[3] = {-ZLV_INFBOUND, 0, -ZLV_INFBOUND},
                     ub[3] = {ZLV_INFBOUND, ZLV_INFBOUND, ZLV_INFBOUND};
        ASSERT_EQ(ZLVnewcols(env, p, 3, obj, lb, ub, nullptr, nullptr), 0);
        const int beg[2] = {0, 1}, ind[3] = {2, 1, 2};
        const double val[3] = {1, 1, -1}, rhs[2] = {lo, 1};
        const char sense[2] = {'G', 'E'};
        ASSERT_EQ(ZLVaddrows(env, p, 0, 2, 3, rhs, sense, beg, ind, val, nullptr, nullptr), 0);
        const int qi[3] = {0, 1, 2};
        const double qv[3] = {1, -1, 1};
        ASSERT_EQ(ZLVaddqconstr(env, p, 0, 3, 0.0, 'L', nullptr, nullptr, qi, qi, qv, nullptr), 0);
        ASSERT_EQ(ZLVbaropt(env, p), 0);
        EXPECT_EQ(ZLVgetstat(env, p), 2);
        ZLVfreeprob(env, &p);
      }
  ZLVsetintparam(env, 3030, 0);
  ZLVsetintparam(env, ZLV_PARAM_PREIND, 1);
}

// Dense columns carried as extra unknowns of the factored system (the
// factor then has one row more per carried column): the same optimum as
// with every column in the factor, in the dense-column modes that carry
// them, on one and on several threads, with presolve on and off.
TEST_F(SocpSolve, DenseColumnsCarriedBesideTheRows) {
  const Problem prob = dense_rows(5);
  const int m = int(prob.rows.size());
  auto factor_rows = [&](const std::string &log) {
    const size_t at = log.rfind("Rows in Factor");
    if (at == std::string::npos) return -1;
    return std::atoi(log.c_str() + log.find('=', at) + 1);
  };
  ZLVsetintparam(env, ZLV_PARAM_BARDISPLAY, 1);
  collect_results();
  struct Run {
    int colnz, mode, threads, presolve;
  };
  // BARCOLNZ 100 takes the two columns of 120 entries; the cone members'
  // patterns stay in the factor.
  const Run runs[] = {{1000, 0, 1, 0}, {100, 0, 1, 0}, {100, 2, 1, 0}, {100, 0, 3, 0},
                      {100, 0, 1, 1}, {0, 0, 1, 0},    {100, 3, 1, 0}};
  double first = 0.0;
  for (const Run &r : runs) {
    SCOPED_TRACE("colnz " + std::to_string(r.colnz) + " mode " + std::to_string(r.mode) + " threads " +
                 std::to_string(r.threads) + " presolve " + std::to_string(r.presolve));
    ZLVsetintparam(env, ZLV_PARAM_BARCOLNZ, r.colnz);
    ZLVsetintparam(env, 3015, r.mode);
    ZLVsetintparam(env, ZLV_PARAM_THREADS, r.threads);
    ZLVsetintparam(env, ZLV_PARAM_PREIND, r.presolve);
    ZLVLPptr p = ZLVcreateprob(env, nullptr, "dense");
    socp_test::load(env, p, prob);
    results_text.clear();
    ASSERT_EQ(ZLVbaropt(env, p), 0);
    ASSERT_EQ(ZLVgetstat(env, p), 1);
    socp_test::check_solution(env, p, prob);
    double obj = 0;
    ASSERT_EQ(ZLVgetobjval(env, p, &obj), 0);
    if (&r == &runs[0]) first = obj;
    EXPECT_NEAR(obj, first, 1e-6 * (1 + std::fabs(first)));
    // Without presolve the free dense column stays a free column of the
    // cone form: both are carried in modes 1 and 2, while the rank-one mode
    // keeps both in the factor.
    const int rows = factor_rows(results_text);
    if (r.colnz == 1000) {
      EXPECT_EQ(rows, m);
    } else if (r.colnz == 100 && r.presolve == 0) {
      EXPECT_EQ(rows, r.mode == 3 ? m : m + 2);
    }
    ZLVfreeprob(env, &p);
  }
  // A run stopped at the iteration limit keeps its model, carried columns
  // and all, and the next run finishes it.
  {
    ZLVsetintparam(env, ZLV_PARAM_BARCOLNZ, 100);
    ZLVsetintparam(env, 3015, 0);
    ZLVsetintparam(env, ZLV_PARAM_THREADS, 1);
    ZLVsetintparam(env, ZLV_PARAM_PREIND, 0);
    ZLVLPptr p = ZLVcreateprob(env, nullptr, "dense");
    socp_test::load(env, p, prob);
    limit_then_finish(env, p);
    socp_test::check_solution(env, p, prob);
    ZLVfreeprob(env, &p);
  }
  ZLVsetintparam(env, ZLV_PARAM_BARCOLNZ, 0);
  ZLVsetintparam(env, 3015, 0);
  ZLVsetintparam(env, ZLV_PARAM_THREADS, 0);
  ZLVsetintparam(env, ZLV_PARAM_PREIND, 1);
}

// Dense-column mode 1 carries the bounded dense column through the
// factor's supernode assembly (rows in factor order, the carried column
// trailing them), mode 2 through the column form; with an equality row on
// the carried column alone the rest of the normal matrix is singular at
// that row, which the supernode form's diagonal shift keeps regular. Both
// reach the optimum found with every column in the factor, on one and on
// several threads.
TEST_F(SocpSolve, DenseColumnsCarriedThroughTheSupernodeAssembly) {
  ZLVsetintparam(env, ZLV_PARAM_BARDISPLAY, 1);
  // No reductions: the pinned column and its row stay.
  ZLVsetintparam(env, ZLV_PARAM_PREIND, 0);
  ZLVsetintparam(env, ZLV_PARAM_REDUCE, 0);
  collect_results();
  struct Run {
    int colnz, mode, threads;
  };
  const Run runs[] = {{1000, 0, 1}, {100, 1, 1}, {100, 0, 3}, {100, 2, 1}};
  for (const bool pinned : {false, true}) {
    const Problem prob = dense_rows(5, pinned);
    const int m = int(prob.rows.size());
    double first = 0.0;
    for (const Run &r : runs) {
      SCOPED_TRACE(std::string(pinned ? "pinned" : "free") + ", colnz " + std::to_string(r.colnz) +
                   " mode " + std::to_string(r.mode) + " threads " + std::to_string(r.threads));
      ZLVsetintparam(env, ZLV_PARAM_BARCOLNZ, r.colnz);
      ZLVsetintparam(env, 3015, r.mode);
      ZLVsetintparam(env, ZLV_PARAM_THREADS, r.threads);
      ZLVLPptr p = ZLVcreateprob(env, nullptr, "dense");
      socp_test::load(env, p, prob);
      results_text.clear();
      ASSERT_EQ(ZLVbaropt(env, p), 0);
      ASSERT_EQ(ZLVgetstat(env, p), 1);
      socp_test::check_solution(env, p, prob);
      double obj = 0;
      ASSERT_EQ(ZLVgetobjval(env, p, &obj), 0);
      if (&r == &runs[0]) first = obj;
      EXPECT_NEAR(obj, first, 1e-6 * (1 + std::fabs(first)));
      // Dense columns found; the bounded one and the free one are carried
      // (a factor row more each), the cone members stay in the factor.
      const size_t at = results_text.rfind("Rows in Factor");
      ASSERT_NE(at, std::string::npos);
      EXPECT_EQ(std::atoi(results_text.c_str() + results_text.find('=', at) + 1), r.colnz == 100 ? m + 2 : m);
      EXPECT_EQ(results_text.find("***NOTE: Found ") != std::string::npos, r.colnz == 100);
      ZLVfreeprob(env, &p);
    }
  }
  ZLVsetintparam(env, ZLV_PARAM_BARCOLNZ, 0);
  ZLVsetintparam(env, 3015, 0);
  ZLVsetintparam(env, ZLV_PARAM_THREADS, 0);
  ZLVsetintparam(env, ZLV_PARAM_PREIND, 1);
  ZLVsetintparam(env, ZLV_PARAM_REDUCE, 3);
}

TEST_F(SocpSolve, NonConvexConstraintsAreRefused) {
  collect_results();
  ZLVCHANNELptr res, warn, err, log;
  ASSERT_EQ(ZLVgetchannels(env, &res, &warn, &err, &log), 0);
  std::string text;
  auto sink = [](void *h, const char *s) { *static_cast<std::string *>(h) += s; };
  ASSERT_EQ(ZLVaddfuncdest(env, err, &text, sink), 0);
  struct Case {
    std::vector<int> qr, qc;
    std::vector<double> qv;
    double lb, rhs;
    char sense;
  } cases[] = {
      {{0, 1}, {0, 1}, {1, -1}, -kInf, 1.0, 'L'},  // hyperboloid
      {{0, 1}, {0, 1}, {1, 1}, -kInf, 1.0, 'G'},   // outside a ball
      {{0, 1}, {0, 1}, {1, -1}, -kInf, 0.0, 'L'},  // cone with a free head
      {{1, 0}, {0, 0}, {1, -2}, -kInf, 0.0, 'E'},  // an equality
  };
  for (const Case &c : cases) {
    ZLVLPptr p = ZLVcreateprob(env, nullptr, "nc");
    double obj[2] = {1, 1}, lb[2] = {c.lb, c.lb}, ub[2] = {kInf, kInf};
    ASSERT_EQ(ZLVnewcols(env, p, 2, obj, lb, ub, nullptr, nullptr), 0);
    ASSERT_EQ(ZLVaddqconstr(env, p, 0, ZLVNNZ(c.qv.size()), c.rhs, c.sense, nullptr, nullptr,
                            c.qr.data(), c.qc.data(), c.qv.data(), "bent"),
              0);
    text.clear();
    EXPECT_EQ(ZLVbaropt(env, p), 5002);
    EXPECT_NE(text.find("'bent' is not convex"), std::string::npos) << text;
    ZLVfreeprob(env, &p);
  }
  ZLVdelfuncdest(env, err, &text, sink);
}

// Time limits stop the run: 11 for the clock, 25 for the deterministic
// ticks. At 0 the stop comes in presolve, which leaves no point.
TEST_F(SocpSolve, TimeLimitsStopTheRun) {
  const Problem prob = mixed(7, false);
  socp_test::load(env, lp, prob);
  for (const auto &[param, status] : {std::pair<int, int>{ZLV_PARAM_TILIM, 11}, {ZLV_PARAM_DETTILIM, 25}}) {
    SCOPED_TRACE(param);
    ASSERT_EQ(ZLVsetdblparam(env, param, 0.0), 0);
    ASSERT_EQ(ZLVbaropt(env, lp), 0);
    EXPECT_EQ(ZLVgetstat(env, lp), status);
    std::vector<double> x(prob.c.size());
    EXPECT_EQ(ZLVgetx(env, lp, x.data(), 0, int(x.size()) - 1), 1217);
    ASSERT_EQ(ZLVsetdblparam(env, param, 1e75), 0);
  }
  ASSERT_EQ(ZLVbaropt(env, lp), 0);
  socp_test::check_solution(env, lp, prob);
}

TEST_F(SocpSolve, IterationLimitStopsAndTheNextRunFinishes) {
  const Problem prob = mixed(4, false);
  socp_test::load(env, lp, prob);
  ZLVsetlongparam(env, ZLV_PARAM_BARITLIM, 0);
  ASSERT_EQ(ZLVbaropt(env, lp), 0);
  EXPECT_EQ(ZLVgetstat(env, lp), 10);
  EXPECT_EQ(ZLVgetbaritcnt(env, lp), 0);
  ZLVsetlongparam(env, ZLV_PARAM_BARITLIM, 9223372036800000000LL);
  ASSERT_EQ(ZLVbaropt(env, lp), 0);
  socp_test::check_solution(env, lp, prob);
}

// A problem already in cone form keeps its barrier model after a limit and
// continues from it: max x + y s.t. ||(x, y)|| <= h, h + x <= 2, h >= 0.
TEST_F(SocpSolve, ConeFormResumesAfterALimit) {
  double obj[3] = {1, 1, 0}, lb[3] = {-kInf, -kInf, 0}, ub[3] = {kInf, kInf, kInf};
  ASSERT_EQ(ZLVnewcols(env, lp, 3, obj, lb, ub, nullptr, nullptr), 0);
  int ind[2] = {2, 0};
  double val[2] = {1, 1}, rhs = 2.0;
  char sense = 'L';
  ZLVNNZ beg = 0;
  ASSERT_EQ(ZLVaddrows(env, lp, 0, 1, 2, &rhs, &sense, &beg, ind, val, nullptr, nullptr), 0);
  int qr[3] = {0, 1, 2};
  double qv[3] = {1, 1, -1};
  ASSERT_EQ(ZLVaddqconstr(env, lp, 0, 3, 0.0, 'L', nullptr, nullptr, qr, qr, qv, nullptr), 0);
  ASSERT_EQ(ZLVchgobjsen(env, lp, -1), 0);
  limit_then_finish(env, lp);
  double objval = 0, x[3];
  ASSERT_EQ(ZLVgetobjval(env, lp, &objval), 0);
  ASSERT_EQ(ZLVgetx(env, lp, x, 0, 2), 0);
  EXPECT_NEAR(x[0] + x[1], objval, 1e-9);
  EXPECT_NEAR(x[2], 2.0 - x[0], 1e-6);
  EXPECT_NEAR(x[0] * x[0] + x[1] * x[1], x[2] * x[2], 1e-6);
  // y^2 <= 4 - 4x: the best x + y is at x = 0, y = 2.
  EXPECT_NEAR(objval, 2.0, 1e-6);
}

TEST_F(SocpSolve, FileRoundTripsKeepTheOptimum) {
  // The LP format writes ranged rows with columns of their own: none here.
  const Problem prob = mixed(5, false, false);
  socp_test::load(env, lp, prob);
  char dir[] = "/tmp/socpfilesXXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  for (const char *ext : {"lp", "mps", "sav"}) {
    SCOPED_TRACE(ext);
    const std::string path = std::string(dir) + "/m." + ext;
    ASSERT_EQ(ZLVwriteprob(env, lp, path.c_str(), nullptr), 0);
    ZLVLPptr p = ZLVcreateprob(env, nullptr, "read");
    ASSERT_EQ(ZLVreadcopyprob(env, p, path.c_str(), nullptr), 0);
    EXPECT_EQ(ZLVgetnumqconstrs(env, p), int(prob.qcs.size()));
    ASSERT_EQ(ZLVbaropt(env, p), 0);
    socp_test::check_solution(env, p, prob);
    ZLVfreeprob(env, &p);
    std::remove(path.c_str());
  }
  rmdir(dir);
}

// The LP callback sees the cone barrier as origin 6 with the measures of
// its iterate; a nonzero return stops the run with status 13.
struct Probe {
  int calls = 0, answered = 0, stop_at = -1;
  long long last_iter = -1;
};

int probe(ZLVCENVptr env, void *cbdata, int wherefrom, void *handle) {
  auto *p = static_cast<Probe *>(handle);
  if (wherefrom != 6) return 0;
  ++p->calls;
  double obj = 0, pinf = 0;
  long long iter = 0;
  if (ZLVgetcallbackinfo(env, cbdata, wherefrom, 1, &obj) == 0 &&
      ZLVgetcallbackinfo(env, cbdata, wherefrom, 3, &pinf) == 0 &&
      ZLVgetcallbackinfo(env, cbdata, wherefrom, 20, &iter) == 0 && pinf >= 0) {
    ++p->answered;
    p->last_iter = iter;
  }
  return p->calls == p->stop_at ? 1 : 0;
}

TEST_F(SocpSolve, TheLpCallbackSeesTheConeBarrier) {
  const Problem prob = mixed(6, false);
  socp_test::load(env, lp, prob);
  Probe seen;
  ASSERT_EQ(ZLVsetlpcallbackfunc(env, probe, &seen), 0);
  ASSERT_EQ(ZLVbaropt(env, lp), 0);
  EXPECT_EQ(ZLVgetstat(env, lp), 1);
  EXPECT_GT(seen.calls, 2);
  EXPECT_EQ(seen.answered, seen.calls);
  EXPECT_EQ(seen.last_iter, ZLVgetbaritcnt(env, lp));
  Probe stop;
  stop.stop_at = 3;
  ASSERT_EQ(ZLVsetlpcallbackfunc(env, probe, &stop), 0);
  ASSERT_EQ(ZLVbaropt(env, lp), 0);
  EXPECT_EQ(ZLVgetstat(env, lp), 13);
  EXPECT_EQ(stop.calls, 3);
  ASSERT_EQ(ZLVsetlpcallbackfunc(env, nullptr, nullptr), 0);
}

// A quadratic objective beside the constraints: min x^2 + y^2 - 4x - 2y on
// the unit ball has its optimum at (2, 1)/sqrt5 with value 1 - 2 sqrt5; as
// a maximisation the objective is not concave and is refused.
TEST_F(SocpSolve, QuadraticObjectiveWithConstraints) {
  double obj[2] = {-4, -2}, lb[2] = {-kInf, -kInf}, ub[2] = {kInf, kInf};
  ASSERT_EQ(ZLVnewcols(env, lp, 2, obj, lb, ub, nullptr, nullptr), 0);
  int qi[2] = {0, 1};
  double qv[2] = {1, 1};
  ASSERT_EQ(ZLVaddqconstr(env, lp, 0, 2, 1.0, 'L', nullptr, nullptr, qi, qi, qv, nullptr), 0);
  int beg[2] = {0, 1}, cnt[2] = {1, 1}, ind[2] = {0, 1};
  double val[2] = {2, 2};
  ASSERT_EQ(ZLVcopyquad(env, lp, beg, cnt, ind, val), 0);
  ASSERT_EQ(ZLVbaropt(env, lp), 0);
  ASSERT_EQ(ZLVgetstat(env, lp), 1);
  double objval = 0, x[2], dj[2];
  ASSERT_EQ(ZLVgetobjval(env, lp, &objval), 0);
  ASSERT_EQ(ZLVgetx(env, lp, x, 0, 1), 0);
  EXPECT_NEAR(objval, 1 - 2 * std::sqrt(5.0), 1e-6);
  EXPECT_NEAR(x[0], 2 / std::sqrt(5.0), 1e-5);
  EXPECT_NEAR(x[1], 1 / std::sqrt(5.0), 1e-5);
  // Stationarity: c + Qx - mu * grad g = dj with dj = 0 (free columns).
  ASSERT_EQ(ZLVgetdj(env, lp, dj, 0, 1), 0);
  int n = 0, surplus = 0, dind[2];
  double dval[2] = {0, 0};
  ASSERT_EQ(ZLVgetqconstrdslack(env, lp, 0, &n, dind, dval, 2, &surplus), 0);
  double d[2] = {0, 0};
  for (int k = 0; k < n; ++k) d[dind[k]] = dval[k];
  for (int j = 0; j < 2; ++j) EXPECT_NEAR(obj[j] + 2 * x[j] - d[j], dj[j], 1e-6) << j;
  // The reduced costs carry the run's dual accuracy.
  EXPECT_NEAR(dj[0], 0.0, 1e-4);
  EXPECT_NEAR(dj[1], 0.0, 1e-4);
  ASSERT_EQ(ZLVchgobjsen(env, lp, -1), 0);
  EXPECT_EQ(ZLVbaropt(env, lp), 5002);
}

// An inactive ball x^2 + y^2 <= 1e8 beside a quadratic objective
// k (x^2 + y^2 - 4x - 2y): the optimum stays at (2, 1) with value -5k, for a
// small and a large k, through the presolved and the whole cone form.
TEST_F(SocpSolve, AnInactiveLargeBallKeepsTheQpOptimum) {
  for (const double k : {1.0, 1e6})
    for (const int presolve : {1, 0}) {
      SCOPED_TRACE(testing::Message() << "k " << k << " presolve " << presolve);
      int st = 0;
      ZLVLP *p = ZLVcreateprob(env, &st, "ball");
      ASSERT_NE(p, nullptr);
      ZLVsetintparam(env, ZLV_PARAM_PREIND, presolve);
      double obj[2] = {-4 * k, -2 * k}, lb[2] = {-kInf, -kInf}, ub[2] = {kInf, kInf};
      ASSERT_EQ(ZLVnewcols(env, p, 2, obj, lb, ub, nullptr, nullptr), 0);
      int qi[2] = {0, 1};
      double qv[2] = {1, 1};
      ASSERT_EQ(ZLVaddqconstr(env, p, 0, 2, 1e8, 'L', nullptr, nullptr, qi, qi, qv, nullptr), 0);
      int beg[2] = {0, 1}, cnt[2] = {1, 1}, ind[2] = {0, 1};
      double val[2] = {2 * k, 2 * k};
      ASSERT_EQ(ZLVcopyquad(env, p, beg, cnt, ind, val), 0);
      ASSERT_EQ(ZLVbaropt(env, p), 0);
      EXPECT_EQ(ZLVgetstat(env, p), 1);
      double objval = 0, x[2] = {0, 0};
      ASSERT_EQ(ZLVgetobjval(env, p, &objval), 0);
      ASSERT_EQ(ZLVgetx(env, p, x, 0, 1), 0);
      EXPECT_NEAR(objval, -5 * k, 1e-7 * 5 * k);
      EXPECT_NEAR(x[0], 2.0, 1e-4);
      EXPECT_NEAR(x[1], 1.0, 1e-4);
      ZLVfreeprob(env, &p);
    }
  ZLVsetintparam(env, ZLV_PARAM_PREIND, 1);
}

// Small QPs with an inactive x0^2 <= 1e8 end at the optimum the QP barrier
// finds without it: a dense Q (the objective's cone from the factor of Q), a
// diagonal Q over free columns tied by second-difference rows, and a
// diagonal Q over bounded columns; each with an objective offset. A wrong
// half of x'Qx, a lost diagonal factor or a misplaced offset moves the cone
// form's optimum. Without presolve the dense and the chained case keep
// their free columns free in the cone form: given a cone of their own with
// an empty head (whose dual slack is then 0 at every dual-feasible point,
// so that the dual has no interior point and the head grows without bound
// as tau falls), they ended with status 6, rows missed by 6e-6 and the
// objective 1.7e-7 off.
TEST_F(SocpSolve, PaddedSmallQpsKeepTheQpOptimum) {
  enum Shape { kDense, kChained, kBoxed };
  for (const Shape shape : {kDense, kChained, kBoxed})
    for (const int presolve : {1, 0}) {
      SCOPED_TRACE(testing::Message() << "shape " << shape << " presolve " << presolve);
      const int n = shape == kChained ? 12 : 5, m = shape == kChained ? n - 2 : 1;
      std::vector<double> obj(static_cast<size_t>(n)), lb(static_cast<size_t>(n), shape == kBoxed ? -1.0 : -kInf),
          ub(size_t(n), shape == kBoxed ? 0.5 : kInf), rhs(size_t(m), shape == kChained ? 0.0 : 1.0);
      std::vector<char> sense(size_t(m), shape == kChained ? 'G' : 'L');
      std::vector<ZLVNNZ> beg;
      std::vector<int> cnt, ind;
      std::vector<double> val;
      for (int j = 0; j < n; ++j) {
        obj[size_t(j)] = -(1.0 + 0.3 * std::sin(1.7 * j) + 0.1 * j);
        beg.push_back(ZLVNNZ(ind.size()));
        if (shape == kChained) {
          // Row i: x_i - 2 x_{i+1} + x_{i+2} >= 0.
          for (int i = std::max(0, j - 2); i <= std::min(j, m - 1); ++i) {
            ind.push_back(i);
            val.push_back(j == i + 1 ? -2.0 : 1.0);
          }
        } else {
          ind.push_back(0);
          val.push_back(1.0);
        }
        cnt.push_back(int(ind.size() - size_t(beg.back())));
      }
      std::vector<ZLVNNZ> qbeg;
      std::vector<int> qcnt, qind;
      std::vector<double> qval;
      for (int j = 0; j < n; ++j) {
        qbeg.push_back(ZLVNNZ(qind.size()));
        for (int i = 0; i < n; ++i)
          if (shape == kDense || i == j) {
            qind.push_back(i);
            qval.push_back(i == j ? 2.0 : 0.5);
          }
        qcnt.push_back(int(qind.size() - size_t(qbeg.back())));
      }
      double z[2] = {0, 0};
      for (const int pad : {0, 1}) {
        int st = 0;
        ZLVLP *p = ZLVcreateprob(env, &st, "small");
        ASSERT_NE(p, nullptr);
        ZLVsetintparam(env, ZLV_PARAM_PREIND, presolve);
        ASSERT_EQ(ZLVcopylp(env, p, n, m, 1, obj.data(), rhs.data(), sense.data(), beg.data(), cnt.data(),
                            ind.data(), val.data(), lb.data(), ub.data(), nullptr),
                  0);
        ASSERT_EQ(ZLVchgobjoffset(env, p, 7.5), 0);
        ASSERT_EQ(ZLVcopyquad(env, p, qbeg.data(), qcnt.data(), qind.data(), qval.data()), 0);
        const int q0 = 0;
        const double one = 1.0;
        if (pad) {
          ASSERT_EQ(ZLVaddqconstr(env, p, 0, 1, 1e8, 'L', nullptr, nullptr, &q0, &q0, &one, "pad"), 0);
        }
        ASSERT_EQ(ZLVbaropt(env, p), 0);
        const int stat = ZLVgetstat(env, p);
        EXPECT_TRUE(stat == 1 || (!pad && stat == 24)) << "pad " << pad << " status " << stat;
        ASSERT_EQ(ZLVgetobjval(env, p, &z[pad]), 0);
        if (pad) {
          EXPECT_LE(row_miss(p), 1e-6);
        }
        ZLVfreeprob(env, &p);
      }
      EXPECT_NEAR(z[1], z[0], 1e-7 * std::max(1.0, std::fabs(z[0])));
    }
  ZLVsetintparam(env, ZLV_PARAM_PREIND, 1);
}

// Shared QPs with the inactive x0^2 <= 1e8: the cone form's solution is
// large, tau small, and the refined run's measures pass while the point the
// caller gets falls short: x / tau misses rows (qadlittl by 4e-5; s268,
// whose shifted x0 puts 1.8e8 into the objective offset, by 3e-4, 5.9e-4
// from its optimum near 0), or the gap is 1e-5 of the objective with its
// offset (gouldqp3, offset 3e4 against 2.06, 2.8e-6 off). The run goes on
// while the point misses a row and the measures halve or the miss falls
// below 0.9 of its least value, the gap is judged against the objective
// with its offset, and the run ends optimal on the rows. With its free
// columns carried free, presolved s268 ended optimal at 1.4e-4 (gap against
// the objective without its offset) and at 1.1e-5 (on a fallback point
// that missed the rows by 3e-3); such a point is no optimum, and the
// whole problem's cone form solves it again.
TEST_F(SocpSolve, RefinedRunGoesOnWhileTheCallersPointFallsShort) {
  for (const char *name : {"qadlittl", "s268", "gouldqp3"})
    for (const int threads : {1, 4}) {
      SCOPED_TRACE(testing::Message() << name << " threads " << threads);
      const double z = zelvo_test::known_optimum("qp", name);
      ZLVLP *p = read_padded(name);
      ASSERT_NE(p, nullptr);
      ZLVsetintparam(env, ZLV_PARAM_THREADS, threads);
      ASSERT_EQ(ZLVbaropt(env, p), 0);
      EXPECT_EQ(ZLVgetstat(env, p), 1);
      double objval = 0;
      ASSERT_EQ(ZLVgetobjval(env, p, &objval), 0);
      EXPECT_NEAR(objval, z, 1e-6 * std::max(1.0, std::fabs(z)));
      EXPECT_LE(row_miss(p), 1e-6);
      ZLVfreeprob(env, &p);
    }
  ZLVsetintparam(env, ZLV_PARAM_THREADS, 0);
}

// A point the cone form reports optimal is checked in the problem's own
// terms. gouldqp3 without presolve, whose refined run stopped at 2.06309
// against 2.06278 while its row miss and gap still fell by a quarter to a
// half per step, goes on to its optimum. s268 without presolve reaches its
// optimum with its free columns carried free (each in a cone of its own
// with an empty head, the dual has no interior point and the run stops
// short at 1.5e-4 against 5.7e-7). gouldqp3 with presolve and hs35 either
// way end optimal.
TEST_F(SocpSolve, AnOptimumIsCheckedInTheCallersTerms) {
  const struct {
    const char *name;
    int presolve;
  } cases[] = {{"gouldqp3", 0}, {"s268", 0}, {"gouldqp3", 1}, {"hs35", 0}, {"hs35", 1}};
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.name << " presolve " << c.presolve);
    const double z = zelvo_test::known_optimum("qp", c.name);
    ZLVLP *p = read_padded(c.name);
    ASSERT_NE(p, nullptr);
    ZLVsetintparam(env, ZLV_PARAM_PREIND, c.presolve);
    ZLVsetintparam(env, ZLV_PARAM_THREADS, 1);
    ASSERT_EQ(ZLVbaropt(env, p), 0);
    EXPECT_EQ(ZLVgetstat(env, p), ZLV_STAT_OPTIMAL);
    double objval = 0;
    ASSERT_EQ(ZLVgetobjval(env, p, &objval), 0);
    EXPECT_NEAR(objval, z, 1e-6 * std::max(1.0, std::fabs(z)));
    EXPECT_LE(row_miss(p), 1e-6);
    ZLVfreeprob(env, &p);
  }
  ZLVsetintparam(env, ZLV_PARAM_PREIND, 1);
  ZLVsetintparam(env, ZLV_PARAM_THREADS, 0);
}

// min 1/2 sum q_j (x_j - a_j)^2 subject to sum x_j <= sum a_j - 3, written
// as 1/2 q x^2 - q a x with the offset 1/2 sum q a^2, plus the inactive
// x0^2 <= 100 a0^2: the offset cancels all but 1.41 of objective terms of
// about 1e9 (a near 1e4). Measured against the objective without its
// offset, the gap let the run end optimal 2.4e-5 off (free columns, with
// presolve), and the cases with a near 1e3 did not end optimal; the gap of
// an optimum is judged against the objective the caller sees. Whatever the
// status, an optimum is the known one (to 1e-5: the terms it is left of are
// 1e9 times larger); the cases marked solve to it.
TEST_F(SocpSolve, AnOffsetThatCancelsTheObjectiveLeavesTheGapInTheCallersTerms) {
  const struct {
    double a;
    bool free;
    int presolve;
    bool solves;
  } cases[] = {{1e3, true, 1, true},   {1e3, false, 1, true},  {1e3, true, 0, true},
               {1e3, false, 0, true},  {1e4, false, 1, true},  {1e4, true, 1, false},
               {1e4, false, 0, false}, {1e4, true, 0, false}};
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << "a " << c.a << (c.free ? " free" : " bounded") << " presolve " << c.presolve);
    constexpr int n = 6;
    double q[n], obj[n], lb[n], ub[n], off = 0.0, rhs = -3.0, sinv = 0.0;
    int beg[n], cnt[n], ind[n];
    double val[n];
    for (int j = 0; j < n; ++j) {
      q[j] = 1.0 + 0.5 * j;
      const double aj = c.a * (1.0 + 0.1 * j);
      obj[j] = -q[j] * aj;
      lb[j] = c.free ? -kInf : 0.5 * aj;
      ub[j] = kInf;
      off += 0.5 * q[j] * aj * aj;
      rhs += aj;
      sinv += 1.0 / q[j];
      beg[j] = j;
      cnt[j] = 1;
      ind[j] = 0;
      val[j] = 1.0;
    }
    // x_j = a_j - lambda / q_j with lambda = 3 / sum 1/q.
    const double lambda = 3.0 / sinv, z = 0.5 * lambda * lambda * sinv;
    const char sense = 'L';
    int st = 0;
    ZLVLP *p = ZLVcreateprob(env, &st, "offset");
    ASSERT_NE(p, nullptr);
    ZLVsetintparam(env, ZLV_PARAM_PREIND, c.presolve);
    ZLVsetintparam(env, ZLV_PARAM_THREADS, 1);
    ASSERT_EQ(ZLVcopylp(env, p, n, 1, 1, obj, &rhs, &sense, beg, cnt, ind, val, lb, ub, nullptr), 0);
    ASSERT_EQ(ZLVchgobjoffset(env, p, off), 0);
    ASSERT_EQ(ZLVcopyquad(env, p, beg, cnt, beg, q), 0);
    const int q0 = 0;
    const double one = 1.0;
    ASSERT_EQ(ZLVaddqconstr(env, p, 0, 1, 100.0 * c.a * c.a, 'L', nullptr, nullptr, &q0, &q0, &one, "pad"), 0);
    ASSERT_EQ(ZLVbaropt(env, p), 0);
    const int stat = ZLVgetstat(env, p);
    double objval = 0;
    ASSERT_EQ(ZLVgetobjval(env, p, &objval), 0);
    if (c.solves) {
      EXPECT_EQ(stat, ZLV_STAT_OPTIMAL);
    }
    if (stat == ZLV_STAT_OPTIMAL) {
      EXPECT_NEAR(objval, z, 1e-5 * std::max(1.0, std::fabs(z)));
    }
    EXPECT_NE(stat, ZLV_STAT_UNBOUNDED);
    EXPECT_NE(stat, ZLV_STAT_INFEASIBLE);
    ZLVfreeprob(env, &p);
  }
  ZLVsetintparam(env, ZLV_PARAM_PREIND, 1);
  ZLVsetintparam(env, ZLV_PARAM_THREADS, 0);
}

// Without presolve the refined run on padded ksip converges at iteration
// 27 and, one step on, its gap rises above the tolerance (5.4e-7) with the
// objective right and x / tau nearer the rows than at iteration 27 (a miss
// of 1.1e-5 against 6.9e-5); from there the run goes on, stalls, and ends
// at the point of iteration 28, the failing point that misses the rows
// less. primal2 converges at iteration 23 and ends optimal at 25.
TEST_F(SocpSolve, RefinedRunGoesOnWhenItsPointStopsPassing) {
  for (const char *name : {"primal2", "ksip"}) expect_padded_optimum_without_presolve(name);
}

// Without presolve the refined runs on padded qscfxm3 and qshare2b end
// where the row miss of x / tau, near its floor, stops falling. Requiring
// the miss to halve each step stopped qscfxm3 short of the rows (status 6);
// going on while it falls below 0.9 of its least value, qshare2b ends at a
// point that misses the rows by more than the tolerance (status 6 again)
// unless the run returns its point of least miss.
TEST_F(SocpSolve, RefinedRunEndsAtItsLeastRowMiss) {
  for (const char *name : {"qscfxm3", "qshare2b"}) expect_padded_optimum_without_presolve(name);
}

// Padded stadat2 with presolve: the presolved refined run passes its
// convergence test at iteration 20 at a point 7e-5 off the optimum whose
// x / tau misses the rows by 5e-4, fails the test at 21, goes on, and at
// iteration 30 passes again at a point that misses the rows by 1.3e-6 with
// its gap at 4e-8. From there tau falls from 0.27 to 3e-4 in nine steps
// and the miss grows to 6.5e-3. With the fallback fixed from the first
// failure on, the later point was never kept: the run ended at its last
// point, which mapped back missed the rows, and the run through the whole
// problem's cone form ended with status 6 at -32.62457 (6e-5 off).
TEST_F(SocpSolve, RefinedRunFallsBackOnALaterPassingPoint) {
  const double z = zelvo_test::known_optimum("qp", "stadat2");
  ZLVLP *p = read_padded("stadat2");
  ASSERT_NE(p, nullptr);
  ZLVsetintparam(env, ZLV_PARAM_PREIND, 1);
  ZLVsetintparam(env, ZLV_PARAM_THREADS, 1);
  ASSERT_EQ(ZLVbaropt(env, p), 0);
  EXPECT_EQ(ZLVgetstat(env, p), ZLV_STAT_OPTIMAL);
  double objval = 0;
  ASSERT_EQ(ZLVgetobjval(env, p, &objval), 0);
  EXPECT_NEAR(objval, z, 1e-6 * std::fabs(z));
  EXPECT_LE(row_miss(p), 1e-6);
  ZLVfreeprob(env, &p);
  ZLVsetintparam(env, ZLV_PARAM_THREADS, 0);
}

// Padded qcapri without presolve: the refined run converges with tau near
// 4e-6 while x / tau still misses the rows, and kappa falls far below tau.
// The homogeneous direction then scaled the whole point towards 0, tau
// falling by a third to two thirds a step, so that the row miss of x / tau
// stayed above the tolerance (status 6, 7.7e-6). With tau and kappa held
// from there, the miss falls with the residuals and the run ends optimal.
TEST_F(SocpSolve, RefinedRunHoldsTauOnceKappaIsFarBelowIt) { expect_padded_optimum_without_presolve("qcapri"); }

// Padded qcapri, qforplan and qgfrdxpn without presolve: near the end tau
// and kappa fall together (on qcapri kappa about 30 tau, both below 1e-9)
// while the objectives of x / tau and y / tau agree to 1e-6. That is no
// certificate of infeasibility; the run ended "infeasible" on these
// feasible problems.
// Whatever status it gives now, it is no verdict of infeasibility or
// unboundedness, and an optimum is the known one.
TEST_F(SocpSolve, VanishingTauAndKappaAreNoInfeasibilityCertificate) {
  for (const char *name : {"qcapri", "qforplan", "qgfrdxpn"}) {
    SCOPED_TRACE(name);
    const double z = zelvo_test::known_optimum("qp", name);
    ZLVLP *p = read_padded(name);
    ASSERT_NE(p, nullptr);
    ZLVsetintparam(env, ZLV_PARAM_PREIND, 0);
    ZLVsetintparam(env, ZLV_PARAM_THREADS, 1);
    ASSERT_EQ(ZLVbaropt(env, p), 0);
    const int stat = ZLVgetstat(env, p);
    EXPECT_NE(stat, ZLV_STAT_INFEASIBLE);
    EXPECT_NE(stat, ZLV_STAT_UNBOUNDED);
    if (stat == ZLV_STAT_OPTIMAL) {
      double objval = 0;
      ASSERT_EQ(ZLVgetobjval(env, p, &objval), 0);
      EXPECT_NEAR(objval, z, 1e-6 * std::fabs(z));
    }
    ZLVfreeprob(env, &p);
  }
  ZLVsetintparam(env, ZLV_PARAM_PREIND, 1);
  ZLVsetintparam(env, ZLV_PARAM_THREADS, 0);
}

// The objective's cone at any scale N (rows -t/(2N) + h = N/2, h - w = N)
// states the same t >= 1/2 x'Qx: the ball QP of the test above, minimised
// and maximised, presolved and whole, ends at the same optimum for N from
// 1e-2 to 1e3.
TEST_F(SocpSolve, ObjectiveConeScaleKeepsTheOptimum) {
  for (const double scale : {1.0, 1e-2, 1e3})
    for (const int sense : {1, -1})
      for (const int presolve : {1, 0}) {
        SCOPED_TRACE(testing::Message() << "scale " << scale << " sense " << sense << " presolve " << presolve);
        int st = 0;
        ZLVLP *p = ZLVcreateprob(env, &st, "ball");
        ASSERT_NE(p, nullptr);
        ZLVsetintparam(env, ZLV_PARAM_PREIND, presolve);
        const double k = 100.0 * sense;
        double obj[2] = {-4 * k, -2 * k}, lb[2] = {-kInf, -kInf}, ub[2] = {kInf, kInf};
        ASSERT_EQ(ZLVnewcols(env, p, 2, obj, lb, ub, nullptr, nullptr), 0);
        ZLVchgobjsen(env, p, sense);
        int qi[2] = {0, 1};
        double qv[2] = {1, 1};
        ASSERT_EQ(ZLVaddqconstr(env, p, 0, 2, 1e8, 'L', nullptr, nullptr, qi, qi, qv, nullptr), 0);
        int beg[2] = {0, 1}, cnt[2] = {1, 1}, ind[2] = {0, 1};
        double val[2] = {2 * k, 2 * k};
        ASSERT_EQ(ZLVcopyquad(env, p, beg, cnt, ind, val), 0);
        socppre_set_objective_scale(scale);
        const int rc = ZLVbaropt(env, p);
        socppre_set_objective_scale(1.0);
        ASSERT_EQ(rc, 0);
        EXPECT_EQ(ZLVgetstat(env, p), ZLV_STAT_OPTIMAL);
        double objval = 0, x[2] = {0, 0};
        ASSERT_EQ(ZLVgetobjval(env, p, &objval), 0);
        ASSERT_EQ(ZLVgetx(env, p, x, 0, 1), 0);
        EXPECT_NEAR(objval, -5 * k, 1e-7 * 500);
        EXPECT_NEAR(x[0], 2.0, 1e-4);
        EXPECT_NEAR(x[1], 1.0, 1e-4);
        ZLVfreeprob(env, &p);
      }
  ZLVsetintparam(env, ZLV_PARAM_PREIND, 1);
}

// Padded qscagr7 and qcapri, whose quadratic parts are about 2.9e7 and
// 6.7e7 at the optimum: with the objective's cone written h - w = 1 its
// head and member both reach half that and the run ends with status 6 (at
// the right objective on qscagr7, short of it on qcapri). Solved again with
// the cone scaled by the square root of that part, both reach the optimum
// through the presolved problem, qscagr7 also through the whole problem's
// cone form (qcapri's still stalls there).
TEST_F(SocpSolve, LargeQuadraticObjectiveIsSolvedWithItsConeScaled) {
  const struct {
    const char *name;
    int presolve;
  } cases[] = {{"qscagr7", 1}, {"qscagr7", 0}, {"qcapri", 1}};
  for (const auto &[name, presolve] : cases) {
    SCOPED_TRACE(testing::Message() << name << " presolve " << presolve);
    const double z = zelvo_test::known_optimum("qp", name);
    ZLVLP *p = read_padded(name);
    ASSERT_NE(p, nullptr);
    ZLVsetintparam(env, ZLV_PARAM_PREIND, presolve);
    ZLVsetintparam(env, ZLV_PARAM_THREADS, 1);
    ASSERT_EQ(ZLVbaropt(env, p), 0);
    EXPECT_EQ(ZLVgetstat(env, p), ZLV_STAT_OPTIMAL);
    double objval = 0;
    ASSERT_EQ(ZLVgetobjval(env, p, &objval), 0);
    EXPECT_NEAR(objval, z, 1e-6 * std::fabs(z));
    ZLVfreeprob(env, &p);
  }
  ZLVsetintparam(env, ZLV_PARAM_PREIND, 1);
  ZLVsetintparam(env, ZLV_PARAM_THREADS, 0);
}

// A quadratic constraint whose quadratic terms are zero is a linear row, of
// any sense: min -x on the unit ball with x - y = 0 as such a constraint.
TEST_F(SocpSolve, ConstraintsWithoutQuadraticTermsAreRows) {
  Problem prob;
  prob.c = {-1, 0};
  prob.lb = {-kInf, -kInf};
  prob.ub = {kInf, kInf};
  socp_test::Qc ball, line;
  ball.qr = ball.qc = {0, 1};
  ball.qv = {1, 1};
  ball.rhs = 1.0;
  line.li = {0, 1};
  line.lv = {1, -1};
  line.qr = line.qc = {0};
  line.qv = {0.0};  // a zero term: the callable interface wants one
  line.sense = 'E';
  prob.qcs = {ball, line};
  prob.optimum = -1 / std::sqrt(2.0);
  socp_test::load(env, lp, prob);
  ASSERT_EQ(ZLVbaropt(env, lp), 0);
  socp_test::check_solution(env, lp, prob);
}

// The dual vector of a constraint without quadratic terms is its row's
// dual times its coefficients, entries not above 1e-10 left out: min -x
// on the unit ball with x + 1e-11 y <= 0.5 binding (dual 1) keeps x's
// entry and drops y's.
TEST_F(SocpSolve, TinyEntriesOfALinearConstraintsDualVectorAreLeftOut) {
  const double obj[2] = {-1, 0}, lb[2] = {-kInf, -kInf}, ub[2] = {kInf, kInf};
  ASSERT_EQ(ZLVnewcols(env, lp, 2, obj, lb, ub, nullptr, nullptr), 0);
  const int qi[2] = {0, 1}, li[2] = {0, 1}, q0[1] = {0};
  const double qv[2] = {1, 1}, lv[2] = {1, 1e-11}, zero[1] = {0.0};
  ASSERT_EQ(ZLVaddqconstr(env, lp, 0, 2, 1.0, 'L', nullptr, nullptr, qi, qi, qv, "ball"), 0);
  ASSERT_EQ(ZLVaddqconstr(env, lp, 2, 1, 0.5, 'L', li, lv, q0, q0, zero, "cut"), 0);
  ASSERT_EQ(ZLVbaropt(env, lp), 0);
  ASSERT_EQ(ZLVgetstat(env, lp), 1);
  double x[2] = {0, 0};
  ASSERT_EQ(ZLVgetx(env, lp, x, 0, 1), 0);
  EXPECT_NEAR(x[0], 0.5, 1e-5);
  int n = 0, surplus = 0, dind[2] = {-1, -1};
  double dval[2] = {0, 0};
  ASSERT_EQ(ZLVgetqconstrdslack(env, lp, 1, &n, dind, dval, 2, &surplus), 0);
  ASSERT_EQ(n, 1);
  EXPECT_EQ(dind[0], 0);
  EXPECT_NEAR(std::fabs(dval[0]), 1.0, 1e-4);
}

// Hidden 1140 set: the mapped-back reduced costs keep the constraints' dual
// vectors, c - A'pi, where by default they are what the vectors leave.
TEST_F(SocpSolve, Hidden1140KeepsTheDualVectorsInTheReducedCosts) {
  const Problem prob = mixed(1, false);
  socp_test::load(env, lp, prob);
  const int n = int(prob.c.size()), m = int(prob.rows.size()), nq = int(prob.qcs.size());
  const size_t sn = static_cast<size_t>(n);
  std::vector<double> dj0(sn), dj1(sn), pi(static_cast<size_t>(std::max(m, 1))), vsum(sn, 0.0);
  ASSERT_EQ(ZLVbaropt(env, lp), 0);
  ASSERT_EQ(ZLVgetdj(env, lp, dj0.data(), 0, n - 1), 0);
  std::vector<int> ind(sn);
  std::vector<double> val(sn);
  for (int q = 0; q < nq; ++q) {
    int cnt = 0, surplus = 0;
    ASSERT_EQ(ZLVgetqconstrdslack(env, lp, q, &cnt, ind.data(), val.data(), n, &surplus), 0);
    for (int k = 0; k < cnt; ++k) vsum[size_t(ind[size_t(k)])] += val[size_t(k)];
  }
  ZLVfreeprob(env, &lp);
  lp = ZLVcreateprob(env, nullptr, "again");
  socp_test::load(env, lp, prob);
  ASSERT_EQ(ZLVsetintparam(env, 1140, 1), 0);
  ASSERT_EQ(ZLVbaropt(env, lp), 0);
  ZLVsetintparam(env, 1140, 0);
  ASSERT_EQ(ZLVgetstat(env, lp), 1);
  ASSERT_EQ(ZLVgetdj(env, lp, dj1.data(), 0, n - 1), 0);
  ASSERT_EQ(ZLVgetpi(env, lp, pi.data(), 0, m - 1), 0);
  std::vector<double> lin(prob.c);
  for (int i = 0; i < m; ++i)
    for (size_t k = 0; k < prob.rows[size_t(i)].ind.size(); ++k)
      lin[size_t(prob.rows[size_t(i)].ind[k])] -= pi[size_t(i)] * prob.rows[size_t(i)].val[k];
  double moved = 0.0;
  for (int j = 0; j < n; ++j) {
    EXPECT_NEAR(dj1[size_t(j)], dj0[size_t(j)] + vsum[size_t(j)], 1e-6) << "column " << j;
    EXPECT_NEAR(dj1[size_t(j)], lin[size_t(j)], 1e-5) << "column " << j;
    moved = std::max(moved, std::fabs(vsum[size_t(j)]));
  }
  EXPECT_GT(moved, 1e-3);
}

}  // namespace

namespace {

// x^2 + y = 5 with x fixed at 2 is the row y = 1: the presolve state writes
// it as an equality row, continuous or mixed-integer. min z with
// y^2 + w^2 <= z^2 and w + y >= 2 is reached at w = 1, z = sqrt(2).
TEST_F(SocpSolve, AnEqualityMadeLinearByAFixedColumnIsARow) {
  for (bool mip : {false, true}) {
    SCOPED_TRACE(mip ? "mixed-integer" : "continuous");
    ZLVfreeprob(env, &lp);
    lp = ZLVcreateprob(env, nullptr, "fixedeq");
    const double obj[4] = {0, 0, 1, 0}, lb[4] = {2, -kInf, 0, -5}, ub[4] = {2, kInf, kInf, 5};
    const char ctype[4] = {'C', 'C', 'C', 'I'};
    ASSERT_EQ(ZLVnewcols(env, lp, 4, obj, lb, ub, mip ? ctype : nullptr, nullptr), 0);
    const int li[1] = {1}, qx[1] = {0}, qc[3] = {1, 3, 2};
    const double lv[1] = {1}, qv1[1] = {1}, qv3[3] = {1, 1, -1};
    ASSERT_EQ(ZLVaddqconstr(env, lp, 1, 1, 5.0, 'E', li, lv, qx, qx, qv1, "fixed"), 0);
    ASSERT_EQ(ZLVaddqconstr(env, lp, 0, 3, 0.0, 'L', nullptr, nullptr, qc, qc, qv3, "cone"), 0);
    const int rb[1] = {0}, ri[2] = {1, 3};
    const double rv[2] = {1, 1}, rhs[1] = {2};
    const char sense[1] = {'G'};
    ASSERT_EQ(ZLVaddrows(env, lp, 0, 1, 2, rhs, sense, rb, ri, rv, nullptr, nullptr), 0);
    ASSERT_EQ(mip ? ZLVmipopt(env, lp) : ZLVbaropt(env, lp), 0);
    EXPECT_EQ(ZLVgetstat(env, lp), mip ? ZLV_STAT_MIP_OPTIMAL : ZLV_STAT_OPTIMAL);
    double x[4] = {0, 0, 0, 0}, z = 0;
    ASSERT_EQ(ZLVgetx(env, lp, x, 0, 3), 0);
    ASSERT_EQ(ZLVgetobjval(env, lp, &z), 0);
    EXPECT_NEAR(z, std::sqrt(2.0), 1e-5);
    EXPECT_NEAR(x[1], 1.0, 1e-5);
    EXPECT_NEAR(x[3], 1.0, 1e-5);
  }
}

}  // namespace
