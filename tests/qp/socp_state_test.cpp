// Presolve of quadratically constrained problems through the presolve
// state: the cone form of the constraints (plain, rotated and scaled cones,
// ellipsoids with a linear part, a quadratic objective) in the reduced
// problem, its solution carried back by the uncrush and by the postsolve
// (row duals, reduced costs and the constraints' dual vectors from the
// stack's cone records) with the optimum unchanged, and the cone bounds.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "qp_envlp.h"
#include "socp_gen.h"
#include "zelvo.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/presolve/unpreslv.h"
#include "zelvo/qp/socpopt.h"
#include "zelvo/qp/socppre.h"

namespace {

using socp_test::Builder;
using socp_test::kInf;
using socp_test::Problem;

class SocpState : public QpEnvLpTest {
 protected:
  SocpState() : QpEnvLpTest("socpstate") {}
  void SetUp() override {
    QpEnvLpTest::SetUp();
    ZLVsetintparam(env, ZLV_PARAM_BARDISPLAY, 0);
  }
};

// Checks x against the problem's rows, bounds and constraints.
void expect_feasible(const Problem &p, const std::vector<double> &x, double tol) {
  for (size_t j = 0; j < p.c.size(); ++j) {
    EXPECT_GE(x[j], p.lb[j] - tol) << "column " << j;
    EXPECT_LE(x[j], p.ub[j] + tol) << "column " << j;
  }
  for (size_t i = 0; i < p.rows.size(); ++i) {
    const auto &r = p.rows[i];
    const double a = socp_test::row_activity(r, x);
    if (r.sense == 'L' || r.sense == 'E') {
      EXPECT_LE(a, r.rhs + tol) << "row " << i;
    }
    if (r.sense == 'G' || r.sense == 'E') {
      EXPECT_GE(a, r.rhs - tol) << "row " << i;
    }
    if (r.sense == 'R') {
      EXPECT_GE(a, std::min(r.rhs, r.rhs + r.rng) - tol) << "row " << i;
      EXPECT_LE(a, std::max(r.rhs, r.rhs + r.rng) + tol) << "row " << i;
    }
  }
  for (size_t q = 0; q < p.qcs.size(); ++q) {
    const auto &c = p.qcs[q];
    const double v = socp_test::qc_value(c, x);
    if (c.sense == 'L') EXPECT_LE(v, c.rhs + tol) << "constraint " << q;
    else EXPECT_GE(v, c.rhs - tol) << "constraint " << q;
  }
}

double objective(const Problem &p, const std::vector<double> &x) {
  double z = 0.0;
  for (size_t j = 0; j < p.c.size(); ++j) z += p.c[j] * x[j];
  return z;
}

// Plain and rotated cones, a ball and an ellipsoid with a dense part (a
// factored entry), an inactive ellipsoid written with 'G', a bounded
// column, rows of every sense.
Problem cones(unsigned seed, bool maximise) {
  Builder b(seed);
  std::vector<int> x;
  for (int j = 0; j < 6; ++j) x.push_back(b.add_col(b.uniform(-1, 1)));
  const int boxed = b.add_col(0.5, -1.0, 2.0);
  b.add_ellipsoid({x[0], x[1], x[2]}, {0.3, -0.2, 0.1}, {1, 1, 1}, 0, 0.8);
  b.add_ellipsoid({x[3], x[4], boxed}, {0.0, 0.1, 0.2}, {0.5, 2.0, 1.0}, 2, 1.3);
  b.add_ellipsoid({x[4], x[5]}, {0.0, 0.0}, {1.0, 3.0}, 1, 0.0, 0.5, 'G');
  const int h = b.add_col(0.0);
  b.add_cone(h, {x[5], x[0]}, 0.6);
  const int ra = b.add_col(1.5), rb = b.add_col(0.0);
  b.add_rotated(ra, rb, {x[1]}, 0.9);
  b.add_row({x[1], x[2]}, {1, 1}, 'G', 0.3);
  b.add_row({x[2], x[4], x[5]}, {1, -1, 1}, 'E', 0.25);
  b.add_row({x[3], boxed}, {1, 1}, 'L', 0.0, 0.7);
  b.add_row({x[0], x[1], ra}, {1, -1, 1}, 'R', -0.5, 0.0, 2.0);
  return b.finish(maximise);
}

// Small second-order cones linked by rows of both senses, some with a
// constant (inactive ones among them).
Problem chain(int k) {
  Builder b(21);
  std::vector<int> heads;
  for (int c = 0; c < k; ++c) {
    std::vector<int> tails;
    for (int t = 0; t < 3; ++t) tails.push_back(b.add_col(b.uniform(-1, 1)));
    const int h = b.add_col(0.0);
    b.add_cone(h, tails, c % 3 == 0 ? 0.0 : 0.5, c % 3 == 0 ? 0.3 : 0.0);
    if (!heads.empty())
      b.add_row({heads.back(), h, tails[0]}, {1, 1, 1}, c % 2 ? 'L' : 'G', c % 2 ? -0.2 : 0.2);
    heads.push_back(h);
  }
  return b.finish();
}

// The reduced problem of lp solved by the barrier, its x carried back.
std::vector<double> solve_reduced(ZLVENVptr env, ZLVLPptr lp, int n, int *nqred) {
  ZLVCLPptr red = nullptr;
  EXPECT_EQ(ZLVgetredlp(env, lp, &red), 0);
  std::vector<double> x(size_t(n), 0.0);
  if (red == nullptr) return x;
  ZLVLPptr r = const_cast<ZLVLPptr>(red);
  *nqred = ZLVgetnumqconstrs(env, r);
  // The shape the cone iteration takes as it is (with no cone left the
  // reduced problem stays as presolve left it).
  if (*nqred > 0) {
    EXPECT_TRUE(socpopt_in_cone_form(r));
  }
  EXPECT_EQ(ZLVbaropt(env, r), 0);
  EXPECT_EQ(ZLVgetstat(env, r), 1);
  const int rn = ZLVgetnumcols(env, r);
  std::vector<double> rx(size_t(rn > 0 ? rn : 1));
  if (rn > 0) {
    EXPECT_EQ(ZLVgetx(env, r, rx.data(), 0, rn - 1), 0);
  }
  EXPECT_EQ(ZLVuncrushx(env, lp, x.data(), rx.data()), 0);
  return x;
}

TEST_F(SocpState, ReducedProblemKeepsTheOptimum) {
  struct Case {
    unsigned seed;
    bool maximise;
  } cases[] = {{3, false}, {4, true}, {9, false}, {10, true}, {11, false}, {12, true},
               {13, false}, {14, true}, {15, false}, {16, true}, {17, false}, {18, true}, {0, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.seed);
    ZLVfreeprob(env, &lp);
    lp = ZLVcreateprob(env, nullptr, "cones");
    const Problem p = c.seed == 0 ? chain(40) : cones(c.seed, c.maximise);
    socp_test::load(env, lp, p);
    const int n = int(p.c.size());
    ASSERT_EQ(ZLVpresolve(env, lp, 4), 0);
    int nq = 0;
    const std::vector<double> x = solve_reduced(env, lp, n, &nq);
    EXPECT_GE(nq, 1);
    expect_feasible(p, x, 1e-6);
    EXPECT_NEAR(objective(p, x), p.optimum, 1e-6 * (1 + std::fabs(p.optimum)));
    // The postsolve stores the solution with its duals: rows, cones,
    // stationarity and the duality gap checked at the problem's data.
    ASSERT_EQ(unpreslv_postsolve(env, lp, UNPRESLV_QCP), 0);
    socp_test::check_solution(env, lp, p, 1e-5);
    // The whole problem solved reaches the same value.
    ASSERT_EQ(ZLVbaropt(env, lp), 0);
    double z = 0;
    ASSERT_EQ(ZLVgetobjval(env, lp, &z), 0);
    EXPECT_NEAR(z, p.optimum, 1e-6 * (1 + std::fabs(p.optimum)));
  }
}

// Kinds of entries: pure cone (one variable in two cones gets a copy), a
// scaled ball with a linear part, and a quadratic objective beside them.
TEST_F(SocpState, EntryKindsAndTheObjectiveCone) {
  // min -x - y + 0.5 (x^2 + y^2) + t   s.t.  x^2 + y^2 <= t^2,  x^2 + z^2 <= s^2,
  //     4 x^2 + y^2 + z <= 2,  t <= 1, s <= 3, t, s >= 0, z >= -1.
  const double obj[5] = {-1, -1, 1, 0, 0.2}, lb[5] = {-kInf, -kInf, 0, 0, -1},
               ub[5] = {kInf, kInf, 1, 3, kInf};
  ASSERT_EQ(ZLVnewcols(env, lp, 5, obj, lb, ub, nullptr, nullptr), 0);
  const int c1[3] = {0, 1, 2};
  const double v1[3] = {1, 1, -1};
  ASSERT_EQ(ZLVaddqconstr(env, lp, 0, 3, 0.0, 'L', nullptr, nullptr, c1, c1, v1, "pure"), 0);
  const int c2[3] = {0, 4, 3};
  ASSERT_EQ(ZLVaddqconstr(env, lp, 0, 3, 0.0, 'L', nullptr, nullptr, c2, c2, v1, "shared"), 0);
  const int c3[2] = {0, 1}, l3[1] = {4};
  const double v3[2] = {4, 1}, a3[1] = {1};
  ASSERT_EQ(ZLVaddqconstr(env, lp, 1, 2, 2.0, 'L', l3, a3, c3, c3, v3, "scaled"), 0);
  const int qc[2] = {0, 1}, qn[5] = {1, 1, 0, 0, 0};
  const double qv[2] = {1, 1};
  const ZLVNNZ qbeg[5] = {0, 1, 2, 2, 2};
  ASSERT_EQ(ZLVcopyquad(env, lp, qbeg, qn, qc, qv), 0);
  // The reference: the whole problem by the barrier.
  ASSERT_EQ(ZLVbaropt(env, lp), 0);
  double ref = 0;
  ASSERT_EQ(ZLVgetobjval(env, lp, &ref), 0);
  std::vector<double> xref(5);
  ASSERT_EQ(ZLVgetx(env, lp, xref.data(), 0, 4), 0);

  ASSERT_EQ(ZLVpresolve(env, lp, 4), 0);
  const PresolveState *ps = lp->presolve;
  ASSERT_NE(ps, nullptr);
  const auto *pc = static_cast<const PresolveCones *>(ps->cone_layer);
  ASSERT_NE(pc, nullptr);
  EXPECT_EQ(pc->nentries, 4);
  EXPECT_EQ(pc->nconeentry, 4);
  EXPECT_EQ(pc->objentry, 3);
  EXPECT_EQ(socp_numqcon_all(lp), 4);
  // The head first in its cone's members; every member a column of the
  // state's problem, in one cone only.
  std::vector<int> cones_of(size_t(ps->ncols), 0);
  for (int32_t k = 0; k < pc->nentries; ++k) {
    ASSERT_LT(pc->memberbeg[k], pc->memberbeg[k + 1]);
    EXPECT_LT(pc->members[pc->memberbeg[k]], 0) << "cone " << k;
    for (int64_t e = pc->memberbeg[k]; e < pc->memberbeg[k + 1]; ++e) {
      const int32_t c = pc->members[e] < 0 ? -pc->members[e] - 1 : pc->members[e];
      ASSERT_GE(c, 0);
      ASSERT_LT(c, ps->ncols);
      EXPECT_EQ(++cones_of[size_t(c)], 1) << "column " << c;
    }
  }
  // x is used as it is by the first cone; the second cone gets a copy.
  EXPECT_EQ(pc->members[pc->memberbeg[0] + 1], 0);
  EXPECT_NE(pc->members[pc->memberbeg[1] + 1], 0);
  // The records of the entries (duals are kept by default): 42 for the
  // squares (pure and scaled entries, the objective's among them), 40 for
  // the linear part.
  int kinds[64] = {0};
  for (const ReductionRecord *r = ps->reduction_top; r != nullptr; r = r->prev)
    if (r->kind >= 0 && r->kind < 64) ++kinds[r->kind];
  EXPECT_EQ(kinds[42], 4);
  EXPECT_GE(kinds[40], 1);
  // The objective's quadratic part is no longer a quadratic objective.
  ZLVCLPptr red = nullptr;
  ASSERT_EQ(ZLVgetredlp(env, lp, &red), 0);
  ASSERT_NE(red, nullptr);
  EXPECT_EQ(ZLVgetnumqconstrs(env, red), 4);
  int surplus = 0;
  char buf[64];
  ASSERT_EQ(ZLVgetqconstrname(env, const_cast<ZLVLPptr>(red), buf, sizeof buf, &surplus, 3), 0);
  EXPECT_STREQ(buf, "OBJQPART");
  ASSERT_EQ(ZLVgetqconstrname(env, const_cast<ZLVLPptr>(red), buf, sizeof buf, &surplus, 1), 0);
  EXPECT_STREQ(buf, "shared");
  EXPECT_EQ(ZLVgetnumqpnz(env, const_cast<ZLVLPptr>(red)), 0);
  int nq = 0;
  const std::vector<double> x = solve_reduced(env, lp, 5, &nq);
  double z = 0;
  for (int j = 0; j < 5; ++j) z += obj[j] * x[size_t(j)];
  z += 0.5 * (x[0] * x[0] + x[1] * x[1]);
  EXPECT_NEAR(z, ref, 1e-6 * (1 + std::fabs(ref)));
  // x and y are unique (the objective is strictly convex in them).
  for (int j = 0; j < 2; ++j) EXPECT_NEAR(x[size_t(j)], xref[size_t(j)], 1e-4) << j;
  EXPECT_LE(x[0] * x[0] + x[1] * x[1], x[2] * x[2] + 1e-6);
  EXPECT_LE(x[0] * x[0] + x[4] * x[4], x[3] * x[3] + 1e-6);
  EXPECT_LE(4 * x[0] * x[0] + x[1] * x[1] + x[4], 2 + 1e-6);
  // The postsolve of the reduced solution stores x, slacks and the value.
  ASSERT_EQ(unpreslv_postsolve(env, lp, UNPRESLV_QCP), 0);
  double zp = 0, slack[3] = {0, 0, 0};
  ASSERT_EQ(ZLVgetobjval(env, lp, &zp), 0);
  EXPECT_NEAR(zp, ref, 1e-6 * (1 + std::fabs(ref)));
  ASSERT_EQ(ZLVgetqconstrslack(env, lp, slack, 0, 2), 0);
  for (double s : slack) EXPECT_GE(s, -1e-6);
}

// The ZELVO_OLDSTYLE_UNCRUSH mapping and a problem whose every row and
// column presolve keeps give the same point.
TEST_F(SocpState, PresolveOffKeepsTheConeForm) {
  const Problem p = cones(5, false);
  socp_test::load(env, lp, p);
  ZLVsetintparam(env, ZLV_PARAM_PREIND, 0);
  ASSERT_EQ(ZLVpresolve(env, lp, 4), 0);
  int nq = 0;
  const std::vector<double> x = solve_reduced(env, lp, int(p.c.size()), &nq);
  // Every cone stays; free columns outside them get cones of their own.
  EXPECT_GE(nq, int(p.qcs.size()));
  expect_feasible(p, x, 1e-6);
  EXPECT_NEAR(objective(p, x), p.optimum, 1e-6 * (1 + std::fabs(p.optimum)));
}

// min -x - y over x + y in [1, 3] (a ranged row) and x^2 + y^2 <= 4, whose
// optimum x + y = 2 sqrt(2) lies inside the range: both mappings back from
// the reduced problem give the ranged row a slack of 0, its range column
// the row's excess over the right-hand side.
TEST_F(SocpState, BothMappingsPutARangedRowIntoItsRangeColumn) {
  const double obj[2] = {-1, -1}, rhs[1] = {1}, rng[1] = {2}, lb[2] = {-kInf, -kInf}, ub[2] = {kInf, kInf};
  const char sense[1] = {'R'};
  const int beg[2] = {0, 1}, cnt[2] = {1, 1}, ind[2] = {0, 0};
  const double val[2] = {1, 1};
  ASSERT_EQ(ZLVcopylp(env, lp, 2, 1, 1, obj, rhs, sense, beg, cnt, ind, val, lb, ub, rng), 0);
  const int c[2] = {0, 1};
  const double v[2] = {1, 1};
  ASSERT_EQ(ZLVaddqconstr(env, lp, 0, 2, 4.0, 'L', nullptr, nullptr, c, c, v, nullptr), 0);
  ASSERT_EQ(ZLVpresolve(env, lp, 4), 0);
  int nq = 0;
  solve_reduced(env, lp, 2, &nq);
  for (const char *mode : {"no", "yes"}) {
    SCOPED_TRACE(mode);
    setenv("ZELVO_OLDSTYLE_UNCRUSH", mode, 1);
    const int st = unpreslv_postsolve(env, lp, UNPRESLV_QCP);
    unsetenv("ZELVO_OLDSTYLE_UNCRUSH");
    ASSERT_EQ(st, 0);
    const SolutionRecord *sol = lp->solution;
    ASSERT_NE(sol, nullptr);
    const LpData *d = lp->lpdata;
    ASSERT_GT(d->wcols, d->cols);
    EXPECT_NEAR(sol->x[0] + sol->x[1], 2.0 * std::sqrt(2.0), 1e-6);
    EXPECT_NEAR(sol->slack[0], 0.0, 1e-9);
    EXPECT_NEAR(sol->x[d->cols], sol->x[0] + sol->x[1] - 1.0, 1e-6);
  }
}

// A quadratic equality that keeps its quadratic terms is no convex entry:
// presolve reports it by name and leaves no state.
TEST_F(SocpState, QuadraticEqualityIsNotPresolved) {
  const double obj[2] = {1, 1}, lb[2] = {-kInf, -kInf}, ub[2] = {kInf, kInf};
  ASSERT_EQ(ZLVnewcols(env, lp, 2, obj, lb, ub, nullptr, nullptr), 0);
  const int c[2] = {0, 1};
  const double v[2] = {1, 1};
  ASSERT_EQ(ZLVaddqconstr(env, lp, 0, 2, 1.0, 'E', nullptr, nullptr, c, c, v, nullptr), 0);
  EXPECT_EQ(ZLVpresolve(env, lp, 4), 5002);
  EXPECT_EQ(lp->presolve, nullptr);
}

}  // namespace

namespace {

// Cone bounds in the passes: x^2 + y^2 <= z^2 with z <= 1 and x, y pushed
// up leaves no slack (the cone becomes bounds, its columns are fixed and
// removed, so nothing is left of the reduced problem), or cannot hold
// (infeasible).
TEST_F(SocpState, ConeBoundsResolveCones) {
  struct Case {
    double xl, yl;
    int status;
  } cases[] = {{0.6, 0.8, 0}, {1.0, 1.0, 1117}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.xl);
    ZLVfreeprob(env, &lp);
    lp = ZLVcreateprob(env, nullptr, "tight");
    const double obj[3] = {1, 1, -1}, lb[3] = {c.xl, c.yl, 0}, ub[3] = {2, 2, 1};
    ASSERT_EQ(ZLVnewcols(env, lp, 3, obj, lb, ub, nullptr, nullptr), 0);
    const int q[3] = {0, 1, 2};
    const double v[3] = {1, 1, -1};
    ASSERT_EQ(ZLVaddqconstr(env, lp, 0, 3, 0.0, 'L', nullptr, nullptr, q, q, v, nullptr), 0);
    // A row keeps the columns in the problem.
    const double rhs = 10;
    const char sense = 'L';
    const ZLVNNZ beg = 0;
    const int ind[3] = {0, 1, 2};
    const double val[3] = {1, 2, 3};
    ASSERT_EQ(ZLVaddrows(env, lp, 0, 1, 3, &rhs, &sense, &beg, ind, val, nullptr, nullptr), 0);
    EXPECT_EQ(ZLVpresolve(env, lp, 4), c.status);
    if (c.status != 0) continue;
    ZLVCLPptr red = nullptr;
    ASSERT_EQ(ZLVgetredlp(env, lp, &red), 0);
    if (red != nullptr) {
      EXPECT_EQ(ZLVgetnumqconstrs(env, red), 0);
      EXPECT_EQ(ZLVgetnumcols(env, red), 0);
    }
    std::vector<double> x(3, 0.0);
    ASSERT_EQ(ZLVuncrushx(env, lp, x.data(), nullptr), 0);
    EXPECT_NEAR(x[0], 0.6, 1e-9);
    EXPECT_NEAR(x[1], 0.8, 1e-9);
    EXPECT_NEAR(x[2], 1.0, 1e-9);
    // The solve reaches the same point; the dropped cone leaves no duals.
    ASSERT_EQ(ZLVbaropt(env, lp), 0);
    EXPECT_EQ(ZLVgetstat(env, lp), 1);
    ASSERT_EQ(ZLVgetx(env, lp, x.data(), 0, 2), 0);
    EXPECT_NEAR(x[0], 0.6, 1e-9);
    EXPECT_NEAR(x[1], 0.8, 1e-9);
    EXPECT_NEAR(x[2], 1.0, 1e-9);
    double z = 0;
    ASSERT_EQ(ZLVgetobjval(env, lp, &z), 0);
    EXPECT_NEAR(z, 0.6 + 0.8 - 1.0, 1e-9);
  }
}

}  // namespace

namespace {

// A head whose lower bound lies a little below zero gets zero in the
// reduced problem, whose barrier would take a negative head for a
// constraint that is not convex.
TEST_F(SocpState, HeadBelowZeroStartsAtZero) {
  const double obj[3] = {-1, -1, 0}, lb[3] = {-kInf, -kInf, -1e-11}, ub[3] = {kInf, kInf, 1};
  ASSERT_EQ(ZLVnewcols(env, lp, 3, obj, lb, ub, nullptr, nullptr), 0);
  const int q[3] = {0, 1, 2};
  const double v[3] = {1, 1, -1};
  ASSERT_EQ(ZLVaddqconstr(env, lp, 0, 3, 0.0, 'L', nullptr, nullptr, q, q, v, nullptr), 0);
  ZLVsetintparam(env, ZLV_PARAM_PREIND, 0);
  ASSERT_EQ(ZLVpresolve(env, lp, 4), 0);
  int nq = 0;
  const std::vector<double> x = solve_reduced(env, lp, 3, &nq);
  EXPECT_EQ(nq, 1);
  EXPECT_NEAR(x[0] + x[1], std::sqrt(2.0), 1e-6);
  EXPECT_NEAR(x[2], 1.0, 1e-6);
  // The whole problem by the barrier, with presolve on and off.
  for (const int preind : {0, 1}) {
    ZLVsetintparam(env, ZLV_PARAM_PREIND, preind);
    ASSERT_EQ(ZLVbaropt(env, lp), 0) << preind;
    double z = 0;
    ASSERT_EQ(ZLVgetobjval(env, lp, &z), 0);
    EXPECT_NEAR(z, -std::sqrt(2.0), 1e-6) << preind;
  }
}

}  // namespace

namespace {

// With names, the columns and rows of the cone form are named QCV0, ... and
// QCR0, ... after the problem's own.
TEST_F(SocpState, ConeFormNames) {
  const Problem p = cones(3, false);
  socp_test::load(env, lp, p);
  const int n = int(p.c.size()), m = int(p.rows.size());
  std::vector<std::string> cn, rn;
  std::vector<char *> cp, rp;
  std::vector<int> ci, ri;
  for (int j = 0; j < n; ++j) cn.push_back("col" + std::to_string(j));
  for (int i = 0; i < m; ++i) rn.push_back("row" + std::to_string(i));
  for (int j = 0; j < n; ++j) {
    cp.push_back(cn[size_t(j)].data());
    ci.push_back(j);
  }
  for (int i = 0; i < m; ++i) {
    rp.push_back(rn[size_t(i)].data());
    ri.push_back(i);
  }
  ASSERT_EQ(ZLVchgcolname(env, lp, n, ci.data(), cp.data()), 0);
  ASSERT_EQ(ZLVchgrowname(env, lp, m, ri.data(), rp.data()), 0);
  ZLVsetintparam(env, ZLV_PARAM_PREIND, 0);
  ASSERT_EQ(ZLVpresolve(env, lp, 4), 0);
  const PresolveState *ps = lp->presolve;
  ASSERT_NE(ps, nullptr);
  ZLVCLPptr red = nullptr;
  ASSERT_EQ(ZLVgetredlp(env, lp, &red), 0);
  ASSERT_NE(red, nullptr);
  const int rn_cols = ZLVgetnumcols(env, red), rn_rows = ZLVgetnumrows(env, red);
  ASSERT_GT(rn_cols, n);
  ASSERT_GT(rn_rows, m);
  char *name = nullptr;
  char buf[64];
  ZLVSIZE surplus = 0;
  ASSERT_EQ(ZLVgetcolname(env, red, &name, buf, sizeof buf, &surplus, 0, 0), 0);
  EXPECT_STREQ(name, "col0");
  // After the range columns of the ranged rows.
  int ranged = 0;
  for (const auto &r : p.rows) ranged += r.sense == 'R';
  ASSERT_EQ(ZLVgetcolname(env, red, &name, buf, sizeof buf, &surplus, n + ranged, n + ranged), 0);
  EXPECT_STREQ(name, "QCV0");
  ASSERT_EQ(ZLVgetrowname(env, red, &name, buf, sizeof buf, &surplus, m, m), 0);
  EXPECT_STREQ(name, "QCR0");
  // Every added column and row in creation order, each name its own.
  int next = 0;
  for (int j = n + ranged; j < rn_cols; ++j) {
    ASSERT_EQ(ZLVgetcolname(env, red, &name, buf, sizeof buf, &surplus, j, j), 0);
    if (std::string(name).rfind("QCV", 0) == 0) {
      EXPECT_EQ(std::string(name), "QCV" + std::to_string(next++)) << "column " << j;
    }
  }
  EXPECT_GT(next, 1);
  next = 0;
  for (int i = m; i < rn_rows; ++i) {
    ASSERT_EQ(ZLVgetrowname(env, red, &name, buf, sizeof buf, &surplus, i, i), 0);
    if (std::string(name).rfind("QCR", 0) == 0) {
      EXPECT_EQ(std::string(name), "QCR" + std::to_string(next++)) << "row " << i;
    }
  }
  EXPECT_GT(next, 1);
  int nq = 0;
  const std::vector<double> x = solve_reduced(env, lp, n, &nq);
  EXPECT_NEAR(objective(p, x), p.optimum, 1e-6 * (1 + std::fabs(p.optimum)));
}

}  // namespace

namespace {

// The postsolve records of the cone form (factored rows 29, linear entries
// 39, linear parts 40, constants 41, squares 42) are pushed only when duals
// are kept.
TEST_F(SocpState, ConeFormRecordsOnlyWithDuals) {
  const Problem p = cones(3, false);
  socp_test::load(env, lp, p);
  // A constraint without quadratic terms is a linear entry.
  const int li[2] = {0, 1};
  const double lv[2] = {1, 1};
  ASSERT_EQ(ZLVaddqconstr(env, lp, 2, 0, 5.0, 'L', li, lv, li, li, lv, "lin"), 0);
  ZLVsetintparam(env, ZLV_PARAM_PREIND, 0);
  for (const int duals : {1, 0}) {
    SCOPED_TRACE(duals);
    ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_CALCQCPDUALS, duals), 0);
    ASSERT_EQ(ZLVpresolve(env, lp, 4), 0);
    ASSERT_NE(lp->presolve, nullptr);
    int kinds[64] = {0};
    for (const ReductionRecord *r = lp->presolve->reduction_top; r != nullptr; r = r->prev)
      if (r->kind >= 0 && r->kind < 64) ++kinds[r->kind];
    for (const int k : {29, 39, 40, 41, 42}) {
      if (duals != 0) {
        EXPECT_GT(kinds[k], 0) << "kind " << k;
      } else {
        EXPECT_EQ(kinds[k], 0) << "kind " << k;
      }
    }
    ASSERT_EQ(ZLVfreepresolve(env, lp), 0);
  }
  ZLVsetintparam(env, ZLV_PARAM_CALCQCPDUALS, 1);
}

}  // namespace

namespace {
// A quadratic objective on a problem typed as quadratically constrained
// with no constraints in its block becomes a cone as it does beside
// constraints; the cone barrier solves the reduced problem to the optimum.
class SocpEmptyBlock : public QpEnvLpTest {
 protected:
  SocpEmptyBlock() : QpEnvLpTest("socpempty") {}
  void SetUp() override {
    QpEnvLpTest::SetUp();
    ZLVsetintparam(env, ZLV_PARAM_BARDISPLAY, 0);
  }
};

TEST_F(SocpEmptyBlock, QuadraticObjectiveBecomesACone) {
  // min -x - 2y + 0.5 (x^2 + y^2) + z  s.t.  x + y + z >= 1, z >= 0.
  const double obj[3] = {-1, -2, 1}, lb[3] = {-kInf, -kInf, 0}, ub[3] = {kInf, kInf, kInf};
  ASSERT_EQ(ZLVnewcols(env, lp, 3, obj, lb, ub, nullptr, nullptr), 0);
  const int rbeg[1] = {0}, rind[3] = {0, 1, 2};
  const double rval[3] = {1, 1, 1}, rhs[1] = {1};
  const char sense[1] = {'G'};
  ASSERT_EQ(ZLVaddrows(env, lp, 0, 1, 3, rhs, sense, rbeg, rind, rval, nullptr, nullptr), 0);
  const int qc[2] = {0, 1}, qn[3] = {1, 1, 0};
  const double qv[2] = {1, 1};
  const ZLVNNZ qbeg[3] = {0, 1, 2};
  ASSERT_EQ(ZLVcopyquad(env, lp, qbeg, qn, qc, qv), 0);
  ASSERT_EQ(ZLVchgprobtype(env, lp, ZLV_PROBTYPE_QCP), 0);
  ASSERT_EQ(ZLVgetnumqconstrs(env, lp), 0);
  ASSERT_EQ(ZLVgetprobtype(env, lp), ZLV_PROBTYPE_QCP);
  ASSERT_EQ(ZLVpresolve(env, lp, 4), 0);
  const PresolveState *ps = lp->presolve;
  ASSERT_NE(ps, nullptr);
  const auto *pc = static_cast<const PresolveCones *>(ps->cone_layer);
  ASSERT_NE(pc, nullptr);
  EXPECT_EQ(pc->nentries, 1);
  EXPECT_EQ(pc->objentry, 0);
  ZLVCLPptr red = nullptr;
  ASSERT_EQ(ZLVgetredlp(env, lp, &red), 0);
  ASSERT_NE(red, nullptr);
  EXPECT_EQ(ZLVgetnumqconstrs(env, red), 1);
  EXPECT_EQ(ZLVgetnumqpnz(env, const_cast<ZLVLPptr>(red)), 0);
  // The optimum: x = 1, y = 2, z = 0, value -2.5.
  ASSERT_EQ(ZLVbaropt(env, lp), 0);
  EXPECT_EQ(ZLVgetstat(env, lp), 1);
  double z = 0, x[3] = {0, 0, 0};
  ASSERT_EQ(ZLVgetobjval(env, lp, &z), 0);
  EXPECT_NEAR(z, -2.5, 1e-6);
  ASSERT_EQ(ZLVgetx(env, lp, x, 0, 2), 0);
  EXPECT_NEAR(x[0], 1.0, 1e-4);
  EXPECT_NEAR(x[1], 2.0, 1e-4);
}
}  // namespace
