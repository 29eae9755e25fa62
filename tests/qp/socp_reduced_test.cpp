// The reduced problem of a quadratically constrained problem in the shape
// the cone barrier takes (bound rows, shifted and complemented columns,
// head and constant columns, free columns left free), and
// ZLVbaropt through the presolve state against the cone form of the whole
// problem on generated problems with known optima.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "qp_envlp.h"
#include "socp_gen.h"
#include "zelvo.h"
#include "zelvo/presolve/presolve_lp.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/qp/socpopt.h"
#include "zelvo/qp/socppre.h"

namespace {

using socp_test::Builder;
using socp_test::kInf;
using socp_test::Problem;

class SocpReduced : public QpEnvLpTest {
 protected:
  SocpReduced() : QpEnvLpTest("socpreduced") {}
  void SetUp() override {
    QpEnvLpTest::SetUp();
    ZLVsetintparam(env, ZLV_PARAM_BARDISPLAY, 0);
  }
  // x0 + x1 >= 1, x0 + 2 x1 >= 1.5, 2 x0 + x1 >= 1.5 over x0, x1 in
  // [0, 10], with the cone 1^2 <= 2^2 over the fixed columns 2 and 3 (all
  // costs 1); ctype: the columns' types, or none.
  void dropped_cone_model(const char *ctype) {
    const double obj[4] = {1, 1, 1, 1}, lb[4] = {0, 0, 1, 2}, ub[4] = {10, 10, 1, 2};
    ASSERT_EQ(ZLVnewcols(env, lp, 4, obj, lb, ub, ctype, nullptr), 0);
    const double rhs[3] = {1, 1.5, 1.5};
    const char sense[3] = {'G', 'G', 'G'};
    const ZLVNNZ rb[3] = {0, 2, 4};
    const int ri[6] = {0, 1, 0, 1, 0, 1};
    const double rv[6] = {1, 1, 1, 2, 2, 1};
    ASSERT_EQ(ZLVaddrows(env, lp, 0, 3, 6, rhs, sense, rb, ri, rv, nullptr, nullptr), 0);
    const int ci[2] = {2, 3};
    const double cv[2] = {1, -1};
    ASSERT_EQ(ZLVaddqconstr(env, lp, 0, 2, 0.0, 'L', nullptr, nullptr, ci, ci, cv, "cone"), 0);
  }
};

// Every column kind of the shape around known optima: a ball without a
// head, a cone whose head and members are bounded (one member at its lower
// bound with a reduced cost, so its bound row's dual counts), columns outside the cones
// boxed, at a lower bound, bounded above only and free, rows of every sense
// with a ranged one.
Problem shapes(unsigned seed, bool maximise) {
  Builder b(seed);
  const int x = b.add_col(b.uniform(-1, 1)), y = b.add_col(b.uniform(-1, 1));
  b.add_ellipsoid({x, y}, {0.0, 0.0}, {1.0, 1.0}, 0, 0.7);
  const int m = b.add_col(b.uniform(-0.9, 0.9), -1.0, 1.0), z = b.add_col(3.0 + b.uniform(0, 2));
  const int h = b.add_col(0.0, 3.0, 10.0);
  const int ml = b.add_col_at_lower(0.5, 0.3);  // a member held by its bound row
  b.add_cone(h, {m, z, ml}, 0.6);
  const int box = b.add_col(b.uniform(2.5, 4.5), 2.0, 5.0);
  const int low = b.add_col_at_lower(2.0, 0.5);
  const int up = b.add_col(b.uniform(0, 6), -kInf, 7.0);
  const int f = b.add_col(b.uniform(-1, 1));
  b.add_row({x, box, f}, {1, 1, 1}, 'E', 0.4);
  b.add_row({y, up, low}, {1, -1, 1}, 'G', 0.3);
  b.add_row({z, f, up}, {1, 0.5, 1}, 'L', -0.2);
  b.add_row({m, box}, {1, 1}, 'R', -0.3, 0.0, 2.0);
  b.add_row({h, low}, {1, 1}, 'L', 0.0, 0.5);
  return b.finish(maximise);
}

// ZLVbaropt goes through the presolve state, whose reduced problem is in
// the barrier's shape, with presolve on and off (one pass then); the state
// is freed after the postsolve. Both reach the known optimum with rows,
// cones, stationarity and the duality gap checked by the test.
TEST_F(SocpReduced, PresolveOnAndOffReachTheOptimum) {
  for (unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 10u}) {
    for (int preind : {1, 0}) {
      SCOPED_TRACE(testing::Message() << "seed " << seed << " presolve " << preind);
      ZLVfreeprob(env, &lp);
      lp = ZLVcreateprob(env, nullptr, "shapes");
      const Problem p = shapes(seed, seed % 2 == 0);
      socp_test::load(env, lp, p);
      ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_PREIND, preind), 0);
      // The presolve the driver runs.
      ASSERT_EQ(presolve_lp(env, lp, -1), 0);
      ASSERT_NE(lp->presolve, nullptr);
      const ZLVLP *red = lp->presolve->presolved;
      ASSERT_NE(red, nullptr);
      EXPECT_TRUE(socpopt_in_cone_form(red));
      ASSERT_EQ(ZLVbaropt(env, lp), 0);
      EXPECT_EQ(lp->presolve, nullptr);
      ASSERT_EQ(ZLVgetstat(env, lp), 1);
      double z = 0;
      ASSERT_EQ(ZLVgetobjval(env, lp, &z), 0);
      EXPECT_NEAR(z, p.optimum, 1e-6 * (1 + std::fabs(p.optimum)));
      socp_test::check_solution(env, lp, p, 1e-5);
      EXPECT_GT(ZLVgetbaritcnt(env, lp), 0);
    }
  }
  ZLVsetintparam(env, ZLV_PARAM_PREIND, 1);
}

// The reduced problem's shape on small cases, without reductions so that every
// column reaches the reduced problem: x^2 + y^2 <= 4 gets a head column
// bounded by 2; a head in [3, 10] and a member in [-1, 1] get two rows each
// and lose their bounds; a column in [2, 5] outside the cones is shifted
// with the row x' <= 3; one in (-inf, 7] is complemented; a free one stays
// free, with no cone or head column of its own.
TEST_F(SocpReduced, BoundRowsShiftsAndNewCones) {
  // Columns x, y, h, m, z, s, c, f.
  const double obj[8] = {-1, -1, 1, 0.2, 0, 1, -1, 0};
  const double lb[8] = {-kInf, -kInf, 3, -1, -kInf, 2, -kInf, -kInf};
  const double ub[8] = {kInf, kInf, 10, 1, kInf, 5, 7, kInf};
  ASSERT_EQ(ZLVnewcols(env, lp, 8, obj, lb, ub, nullptr, nullptr), 0);
  const int ri[4] = {5, 6, 7, 4};
  const double rv[4] = {1, 1, 1, -1}, rhs = 1.0;
  const char sense = 'E';
  const ZLVNNZ rb = 0;
  ASSERT_EQ(ZLVaddrows(env, lp, 0, 1, 4, &rhs, &sense, &rb, ri, rv, nullptr, nullptr), 0);
  const int bi[2] = {0, 1};
  const double bv[2] = {1, 1};
  ASSERT_EQ(ZLVaddqconstr(env, lp, 0, 2, 4.0, 'L', nullptr, nullptr, bi, bi, bv, "ball"), 0);
  const int ci[3] = {2, 3, 4};
  const double cv[3] = {-1, 1, 1};
  ASSERT_EQ(ZLVaddqconstr(env, lp, 0, 3, 0.0, 'L', nullptr, nullptr, ci, ci, cv, "cone"), 0);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_REDUCE, 0), 0);
  ASSERT_EQ(ZLVpresolve(env, lp, 4), 0);
  ZLVCLPptr red = nullptr;
  ASSERT_EQ(ZLVgetredlp(env, lp, &red), 0);
  ASSERT_NE(red, nullptr);
  EXPECT_TRUE(socpopt_in_cone_form(red));
  // Columns: the eight, then the ball's head.
  ASSERT_EQ(ZLVgetnumcols(env, red), 9);
  std::vector<double> rl(9), ru(9), ro(9);
  ASSERT_EQ(ZLVgetlb(env, red, rl.data(), 0, 8), 0);
  ASSERT_EQ(ZLVgetub(env, red, ru.data(), 0, 8), 0);
  ASSERT_EQ(ZLVgetobj(env, red, ro.data(), 0, 8), 0);
  const double wantlb[9] = {-kInf, -kInf, 0, -kInf, -kInf, 0, 0, -kInf, 0};
  for (int j = 0; j < 9; ++j) {
    EXPECT_EQ(rl[size_t(j)], wantlb[j]) << "column " << j;
    EXPECT_EQ(ru[size_t(j)], kInf) << "column " << j;
  }
  EXPECT_EQ(ro[6], 1.0);  // the complemented column's cost changes sign
  // Rows: the problem's, the ball head's h' <= 2, then h >= 3, h <= 10,
  // m >= -1, m <= 1 and s' <= 3, each with a single entry 1.
  ASSERT_EQ(ZLVgetnumrows(env, red), 7);
  std::vector<double> rr(7);
  std::vector<char> rs(7);
  ASSERT_EQ(ZLVgetrhs(env, red, rr.data(), 0, 6), 0);
  ASSERT_EQ(ZLVgetsense(env, red, rs.data(), 0, 6), 0);
  // s = 2 + s', c = 7 - c': s' - c' + f - z = 1 - 2 - 7.
  EXPECT_NEAR(rr[0], -8.0, 1e-12);
  const char ws[6] = {'L', 'G', 'L', 'G', 'L', 'L'};
  const double wr[6] = {2, 3, 10, -1, 1, 3};
  const int wc[6] = {8, 2, 2, 3, 3, 5};
  for (int i = 1; i < 7; ++i) {
    EXPECT_EQ(rs[size_t(i)], ws[i - 1]) << "row " << i;
    EXPECT_NEAR(rr[size_t(i)], wr[i - 1], 1e-12) << "row " << i;
    int cnt = 0, surplus = 0, ind[4];
    ZLVNNZ nz = 0, beg = 0;
    double val[4];
    ASSERT_EQ(ZLVgetrows(env, red, &nz, &beg, ind, val, 4, &surplus, i, i), 0);
    cnt = int(nz);
    ASSERT_EQ(cnt, 1) << "row " << i;
    EXPECT_EQ(ind[0], wc[i - 1]) << "row " << i;
    EXPECT_EQ(val[0], 1.0) << "row " << i;
  }
  // Cones: the ball with its new head, and the cone.
  ASSERT_EQ(ZLVgetnumqconstrs(env, red), 2);
  const std::vector<std::vector<int>> members = {{8, 0, 1}, {2, 3, 4}};
  for (int q = 0; q < 2; ++q) {
    int lin = 0, ls = 0, qi[4], qj[4], li[1];
    ZLVNNZ quad = 0, qs = 0;
    double qrhs = 1, qv[4], lv[1];
    char qsense = 0;
    ASSERT_EQ(ZLVgetqconstr(env, red, &lin, &quad, &qrhs, &qsense, li, lv, 1, &ls, qi, qj, qv, 4, &qs, q), 0);
    EXPECT_EQ(lin, 0);
    EXPECT_EQ(qrhs, 0.0);
    EXPECT_EQ(qsense, 'L');
    ASSERT_EQ(quad, ZLVNNZ(members[size_t(q)].size())) << "cone " << q;
    // The head (first) with -1, the members with +1, in any stored order.
    for (size_t t = 0; t < members[size_t(q)].size(); ++t) {
      int e = 0;
      while (e < int(quad) && qi[e] != members[size_t(q)][t]) ++e;
      ASSERT_LT(e, int(quad)) << "cone " << q << " column " << members[size_t(q)][t];
      EXPECT_EQ(qj[e], qi[e]);
      EXPECT_EQ(qv[e], t == 0 ? -1.0 : 1.0) << "cone " << q;
    }
  }
  // The stack holds the two shifts, the five bound rows and the head.
  int kinds[64] = {0};
  for (const ReductionRecord *r = lp->presolve->reduction_top; r != nullptr; r = r->prev)
    if (r->kind >= 0 && r->kind < 64) ++kinds[r->kind];
  EXPECT_EQ(kinds[26], 2);
  EXPECT_EQ(kinds[28], 5);
  EXPECT_EQ(kinds[37], 1);
  EXPECT_EQ(kinds[38], 0);
  // The reduced problem's solution comes back through them: the same value
  // as the whole problem's cone form, and x in the problem's bounds.
  ZLVLPptr r = const_cast<ZLVLPptr>(red);
  ASSERT_EQ(ZLVbaropt(env, r), 0);
  ASSERT_EQ(ZLVgetstat(env, r), 1);
  std::vector<double> rx(9), x(8);
  ASSERT_EQ(ZLVgetx(env, r, rx.data(), 0, 8), 0);
  ASSERT_EQ(ZLVuncrushx(env, lp, x.data(), rx.data()), 0);
  double zred = 0;
  for (int j = 0; j < 8; ++j) {
    zred += obj[j] * x[size_t(j)];
    EXPECT_GE(x[size_t(j)], lb[j] - 1e-7);
    EXPECT_LE(x[size_t(j)], ub[j] + 1e-7);
  }
  EXPECT_NEAR(x[5] + x[6] + x[7] - x[4], 1.0, 1e-7);
  EXPECT_LE(x[0] * x[0] + x[1] * x[1], 4.0 + 1e-6);
  EXPECT_LE(x[3] * x[3] + x[4] * x[4], x[2] * x[2] + 1e-6);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_PREIND, 0), 0);
  ASSERT_EQ(ZLVbaropt(env, lp), 0);
  double zref = 0;
  ASSERT_EQ(ZLVgetobjval(env, lp, &zref), 0);
  EXPECT_NEAR(zred, zref, 1e-6 * (1 + std::fabs(zref)));
  ZLVsetintparam(env, ZLV_PARAM_PREIND, 1);
  ZLVsetintparam(env, ZLV_PARAM_REDUCE, 3);
}

// Presolve removes fixed columns before and inside the cones, so reduced
// columns are numbered apart from the state's: the cones' membership index
// is over the reduced columns (each column's cone position and whether it
// is the head, as the reduced problem's constraints hold it), the
// constants are by position (the ball's fixed member moves 1 into it), and
// the optimum is the one without presolve.
TEST_F(SocpReduced, ConesAreCompactedOntoTheReducedColumns) {
  // c0 fixed; cone c1^2 + c2^2 <= c3^2 with c3 <= 2 (its cost keeps it: a
  // free head with no rows would go at the bound it may rise to); ball over
  // c4, c5 and the fixed c6.
  const double obj[7] = {0, -1, -1, 0.1, -1, -1, 0};
  const double lb[7] = {1, -kInf, -kInf, 0, -kInf, -kInf, 1};
  const double ub[7] = {1, kInf, kInf, 2, kInf, kInf, 1};
  ASSERT_EQ(ZLVnewcols(env, lp, 7, obj, lb, ub, nullptr, nullptr), 0);
  const int ri[3] = {0, 1, 4};
  const double rv[3] = {1, 1, 1}, rhs = 3.0;
  const char sense = 'L';
  const ZLVNNZ rb = 0;
  ASSERT_EQ(ZLVaddrows(env, lp, 0, 1, 3, &rhs, &sense, &rb, ri, rv, nullptr, nullptr), 0);
  const int ci[3] = {1, 2, 3}, bi[3] = {4, 5, 6};
  const double cv[3] = {1, 1, -1}, bv[3] = {1, 1, 1};
  ASSERT_EQ(ZLVaddqconstr(env, lp, 0, 3, 0.0, 'L', nullptr, nullptr, ci, ci, cv, "cone"), 0);
  ASSERT_EQ(ZLVaddqconstr(env, lp, 0, 3, 4.0, 'L', nullptr, nullptr, bi, bi, bv, "ball"), 0);
  ASSERT_EQ(ZLVpresolve(env, lp, 4), 0);
  const PresolveState *ps = lp->presolve;
  ASSERT_NE(ps, nullptr);
  const auto *pc = static_cast<const PresolveCones *>(ps->cone_layer);
  ASSERT_NE(pc, nullptr);
  ZLVCLPptr red = nullptr;
  ASSERT_EQ(ZLVgetredlp(env, lp, &red), 0);
  ASSERT_NE(red, nullptr);
  ZLVLPptr r = const_cast<ZLVLPptr>(red);
  EXPECT_LT(ps->col_code[0], 0);
  ASSERT_EQ(pc->nconeentry, 2);
  ASSERT_EQ(ZLVgetnumqconstrs(env, r), 2);
  EXPECT_NEAR(pc->constant[pc->entrymap[1]], -3.0, 1e-12);
  int in_cones = 0;
  for (int j = 1; j <= 5; ++j) {
    SCOPED_TRACE(testing::Message() << "column " << j);
    const int32_t k = ps->col_code[j];
    ASSERT_GE(k, 0);
    ASSERT_LT(k, pc->ncols);
    ASSERT_EQ(pc->colcnt[k], 1);
    const int32_t v = pc->conelist[pc->colbeg[k]];
    const int pos = v < 0 ? -v - 1 : v;
    EXPECT_EQ(pos, pc->entrymap[j <= 3 ? 0 : 1]);
    EXPECT_EQ(v < 0, j == 3);
    int lin = 0, ls = 0, qi[4], qj[4], li[1];
    ZLVNNZ quad = 0, qs = 0;
    double qrhs = 0, qv[4], lv[1];
    char qsense = 0;
    ASSERT_EQ(ZLVgetqconstr(env, r, &lin, &quad, &qrhs, &qsense, li, lv, 1, &ls, qi, qj, qv, 4, &qs, pos), 0);
    int e = 0;
    while (e < int(quad) && qi[e] != k) ++e;
    ASSERT_LT(e, int(quad));
    EXPECT_EQ(qv[e], v < 0 ? -1.0 : 1.0);
    ++in_cones;
  }
  EXPECT_EQ(in_cones, 5);
  ASSERT_EQ(ZLVbaropt(env, lp), 0);
  double zon = 0, zoff = 0;
  ASSERT_EQ(ZLVgetobjval(env, lp, &zon), 0);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_PREIND, 0), 0);
  ASSERT_EQ(ZLVbaropt(env, lp), 0);
  ASSERT_EQ(ZLVgetobjval(env, lp, &zoff), 0);
  EXPECT_NEAR(zon, zoff, 1e-6 * (1 + std::fabs(zoff)));
  ZLVsetintparam(env, ZLV_PARAM_PREIND, 1);
}

// Without duals kept no bound-row or cone-column record is pushed; the
// shifts are, since the values need them.
TEST_F(SocpReduced, NoDualsKeepOnlyTheShifts) {
  const double obj[3] = {-1, -1, 1}, lb[3] = {-kInf, -kInf, 2}, ub[3] = {kInf, kInf, 5};
  ASSERT_EQ(ZLVnewcols(env, lp, 3, obj, lb, ub, nullptr, nullptr), 0);
  const int ri[3] = {0, 1, 2};
  const double rv[3] = {1, 1, 1}, rhs = 3.0;
  const char sense = 'L';
  const ZLVNNZ rb = 0;
  ASSERT_EQ(ZLVaddrows(env, lp, 0, 1, 3, &rhs, &sense, &rb, ri, rv, nullptr, nullptr), 0);
  const int bi[2] = {0, 1};
  const double bv[2] = {1, 1};
  ASSERT_EQ(ZLVaddqconstr(env, lp, 0, 2, 4.0, 'L', nullptr, nullptr, bi, bi, bv, nullptr), 0);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_REDUCE, 0), 0);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_CALCQCPDUALS, 0), 0);
  ASSERT_EQ(ZLVpresolve(env, lp, 4), 0);
  int kinds[64] = {0};
  for (const ReductionRecord *r = lp->presolve->reduction_top; r != nullptr; r = r->prev)
    if (r->kind >= 0 && r->kind < 64) ++kinds[r->kind];
  EXPECT_EQ(kinds[26], 1);
  EXPECT_EQ(kinds[28] + kinds[37] + kinds[38], 0);
  // min -x - y + s, x + y + s <= 3, x^2 + y^2 <= 4, s in [2, 5]: s = 2,
  // x = y = 1/2 (the row binds before the ball).
  ASSERT_EQ(ZLVbaropt(env, lp), 0);
  ASSERT_EQ(ZLVgetstat(env, lp), 1);
  std::vector<double> x(3);
  ASSERT_EQ(ZLVgetx(env, lp, x.data(), 0, 2), 0);
  EXPECT_NEAR(x[2], 2.0, 1e-6);
  EXPECT_NEAR(x[0] + x[1], 1.0, 1e-6);
  ZLVsetintparam(env, ZLV_PARAM_CALCQCPDUALS, 1);
  ZLVsetintparam(env, ZLV_PARAM_REDUCE, 3);
}

}  // namespace

namespace {

// Forced duals keep a fixed column in its constraint: x^2 + y^2 <= 9 with y
// fixed at 0 stays a cone of the reduced problem (its columns are locked)
// with a head column bounded by 3; max x + 0.5 s puts x at 3. The
// constraint's dual vector carries x's cost, x's reduced cost is 0.
TEST_F(SocpReduced, ForcedDualsKeepAFixedMember) {
  const double obj[3] = {1, 0, 0.5}, lb[3] = {-kInf, 0, 0}, ub[3] = {kInf, 0, 4};
  ASSERT_EQ(ZLVnewcols(env, lp, 3, obj, lb, ub, nullptr, nullptr), 0);
  ZLVchgobjsen(env, lp, -1);
  const int q[2] = {0, 1};
  const double v[2] = {1, 1};
  ASSERT_EQ(ZLVaddqconstr(env, lp, 0, 2, 9.0, 'L', nullptr, nullptr, q, q, v, "ball"), 0);
  const int ri[2] = {0, 2};
  const double rv[2] = {1, 1}, rhs = 10;
  const char sense = 'L';
  const ZLVNNZ rb = 0;
  ASSERT_EQ(ZLVaddrows(env, lp, 0, 1, 2, &rhs, &sense, &rb, ri, rv, nullptr, nullptr), 0);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_CALCQCPDUALS, 2), 0);
  ASSERT_EQ(ZLVbaropt(env, lp), 0);
  ASSERT_EQ(ZLVgetstat(env, lp), 1);
  std::vector<double> x(3), dj(3);
  ASSERT_EQ(ZLVgetx(env, lp, x.data(), 0, 2), 0);
  EXPECT_NEAR(x[0], 3.0, 1e-6);
  EXPECT_NEAR(x[2], 4.0, 1e-6);
  ASSERT_EQ(ZLVgetdj(env, lp, dj.data(), 0, 2), 0);
  EXPECT_NEAR(dj[0], 0.0, 1e-6);
  int cnt = 0, surplus = 0, ind[3];
  double val[3];
  ASSERT_EQ(ZLVgetqconstrdslack(env, lp, 0, &cnt, ind, val, 3, &surplus), 0);
  double d0 = 0;
  for (int k = 0; k < cnt; ++k)
    if (ind[k] == 0) d0 = val[k];
  EXPECT_NEAR(d0, 1.0, 1e-6);
  ZLVsetintparam(env, ZLV_PARAM_CALCQCPDUALS, 1);
}

}  // namespace

namespace {

// ZELVO_OLDSTYLE_UNCRUSH "yes": the simple mapping still undoes the shifts
// and complements of the reduced problem (x at the optimum) and stores no
// duals; any other text takes the full mapping.
TEST_F(SocpReduced, OldStyleUncrushUndoesTheShifts) {
  const Problem p = shapes(7, false);
  for (const char *mode : {"yes", "YES"}) {
    SCOPED_TRACE(mode);
    ZLVfreeprob(env, &lp);
    lp = ZLVcreateprob(env, nullptr, "shapes");
    socp_test::load(env, lp, p);
    setenv("ZELVO_OLDSTYLE_UNCRUSH", mode, 1);
    const int st = ZLVbaropt(env, lp);
    const int stat = ZLVgetstat(env, lp);
    unsetenv("ZELVO_OLDSTYLE_UNCRUSH");
    ASSERT_EQ(st, 0);
    ASSERT_EQ(stat, 1);
    std::vector<double> x(p.c.size());
    ASSERT_EQ(ZLVgetx(env, lp, x.data(), 0, int(x.size()) - 1), 0);
    double z = 0;
    for (size_t j = 0; j < x.size(); ++j) {
      z += p.c[j] * x[j];
      EXPECT_GE(x[j], p.lb[j] - 1e-6) << "column " << j;
      EXPECT_LE(x[j], p.ub[j] + 1e-6) << "column " << j;
    }
    EXPECT_NEAR(z, p.optimum, 1e-6 * (1 + std::fabs(p.optimum)));
    if (std::string(mode) == "yes") {
      EXPECT_EQ(lp->solution->dcol, nullptr);
    } else {
      socp_test::check_solution(env, lp, p, 1e-5);
    }
  }
}

}  // namespace
namespace {

// A run stopped by the iteration limit is postsolved with its status and
// point, and its presolve state freed; the next call solves afresh to the
// optimum. A change of the problem in between is taken.
TEST_F(SocpReduced, LimitStopThenTheNextRunFinishes) {
  const Problem p = shapes(1, false);
  socp_test::load(env, lp, p);
  ASSERT_EQ(ZLVsetlongparam(env, ZLV_PARAM_BARITLIM, 3), 0);
  ASSERT_EQ(ZLVbaropt(env, lp), 0);
  EXPECT_EQ(ZLVgetstat(env, lp), 10);
  EXPECT_EQ(ZLVgetbaritcnt(env, lp), 3);
  EXPECT_EQ(lp->presolve, nullptr);
  std::vector<double> x0(p.c.size());
  EXPECT_EQ(ZLVgetx(env, lp, x0.data(), 0, int(x0.size()) - 1), 0);
  ASSERT_EQ(ZLVsetlongparam(env, ZLV_PARAM_BARITLIM, 9223372036800000000LL), 0);
  ASSERT_EQ(ZLVbaropt(env, lp), 0);
  socp_test::check_solution(env, lp, p, 1e-5);
  // Stopped again, then the problem changes: the next run starts afresh on
  // the changed problem (the column at its lower bound 2 gets 2.5).
  ASSERT_EQ(ZLVsetlongparam(env, ZLV_PARAM_BARITLIM, 3), 0);
  ASSERT_EQ(ZLVbaropt(env, lp), 0);
  ASSERT_EQ(ZLVsetlongparam(env, ZLV_PARAM_BARITLIM, 9223372036800000000LL), 0);
  const int low = 6;
  const char l = 'L';
  const double v = 2.5;
  ASSERT_EQ(p.lb[size_t(low)], 2.0);
  ASSERT_EQ(ZLVchgbds(env, lp, 1, &low, &l, &v), 0);
  ASSERT_EQ(ZLVbaropt(env, lp), 0);
  ASSERT_EQ(ZLVgetstat(env, lp), 1);
  double x = 0;
  ASSERT_EQ(ZLVgetx(env, lp, &x, low, low), 0);
  EXPECT_GE(x, 2.5 - 1e-6);
}

// A cone over fixed columns (1² <= 2²) is dropped by presolve while the
// rows keep a reduced problem: at 1087's default it is an LP with no cone
// columns; at 0 it keeps an empty quadratic-constraint block. Both end at
// the optimum x + y = 1 with the fixed columns' 3.
TEST_F(SocpReduced, DroppedConesLeaveABlockOnlyUnder1087AtZero) {
  dropped_cone_model(nullptr);
  for (int h1087 : {1, 0}) {
    SCOPED_TRACE(h1087);
    ASSERT_EQ(ZLVsetintparam(env, 1087, h1087), 0);
    ASSERT_EQ(ZLVpresolve(env, lp, 4), 0);
    ZLVCLPptr red = nullptr;
    ASSERT_EQ(ZLVgetredlp(env, lp, &red), 0);
    ASSERT_NE(red, nullptr);
    EXPECT_EQ(ZLVgetnumcols(env, red), 2);
    EXPECT_EQ(ZLVgetnumqconstrs(env, red), 0);
    EXPECT_EQ(red->qcdata != nullptr, h1087 == 0);
    ASSERT_EQ(ZLVbaropt(env, lp), 0);
    EXPECT_EQ(ZLVgetstat(env, lp), 1);
    double z = 0;
    ASSERT_EQ(ZLVgetobjval(env, lp, &z), 0);
    EXPECT_NEAR(z, 4.0, 1e-6);
  }
  ZLVsetintparam(env, 1087, 1);
}

// The first constraint turns linear once presolve takes out its fixed
// column, so the cones left are the second and third constraints: each
// reduced constraint carries the name of the one it came from, for a
// continuous and for a mixed-integer problem.
TEST_F(SocpReduced, ReducedConesKeepTheirConstraintNames) {
  for (bool mip : {false, true}) {
    SCOPED_TRACE(mip ? "mixed-integer" : "continuous");
    ZLVfreeprob(env, &lp);
    lp = ZLVcreateprob(env, nullptr, "names");
    // Columns x0 (fixed at 1), x1, x2, x3, h.
    const double obj[5] = {0, -1, -1, -1, 0.1}, lb[5] = {1, -kInf, -kInf, -kInf, 0},
                 ub[5] = {1, kInf, kInf, kInf, 2};
    ASSERT_EQ(ZLVnewcols(env, lp, 5, obj, lb, ub, nullptr, nullptr), 0);
    const int c0[1] = {0}, l0[1] = {1};
    const double v0[1] = {1}, a0[1] = {1};
    ASSERT_EQ(ZLVaddqconstr(env, lp, 1, 1, 3.0, 'L', l0, a0, c0, c0, v0, "gone"), 0);
    const int c1[2] = {1, 2};
    const double v1[2] = {1, 1};
    ASSERT_EQ(ZLVaddqconstr(env, lp, 0, 2, 4.0, 'L', nullptr, nullptr, c1, c1, v1, "ball"), 0);
    const int c2[2] = {3, 4};
    const double v2[2] = {1, -1};
    ASSERT_EQ(ZLVaddqconstr(env, lp, 0, 2, 0.0, 'L', nullptr, nullptr, c2, c2, v2, "cone"), 0);
    if (mip) {
      const int j = 1;
      const char t = 'I';
      ASSERT_EQ(ZLVchgctype(env, lp, 1, &j, &t), 0);
    }
    ASSERT_EQ(ZLVpresolve(env, lp, 4), 0);
    ZLVCLPptr red = nullptr;
    ASSERT_EQ(ZLVgetredlp(env, lp, &red), 0);
    ASSERT_NE(red, nullptr);
    ASSERT_EQ(ZLVgetnumqconstrs(env, red), 2);
    const char *want[2] = {"ball", "cone"};
    for (int q = 0; q < 2; ++q) {
      int surplus = 0;
      char buf[32] = {0};
      ASSERT_EQ(ZLVgetqconstrname(env, const_cast<ZLVLPptr>(red), buf, sizeof buf, &surplus, q), 0);
      EXPECT_STREQ(buf, want[q]) << "constraint " << q;
    }
  }
}

}  // namespace

namespace {

// What a cone needs in the reduced problem, by head, member, constant and
// whether primal reductions are on (tolerance 1e-6, so T = 1e-8).
TEST(SocpConeCols, HeadAndConstantColumnsByTheThreshold) {
  struct Case {
    bool head, member, primal;
    double K;
    int verdict;
    bool newhead, newconst;
    double headbound, constroot;
  };
  const Case cases[] = {
      {false, true, true, -4.0, 0, true, false, 2.0, 0.0},     // ball: head h <= 2
      {false, true, true, 5e-9, 0, true, false, 0.0, 0.0},     // zero constant: h <= 0
      {false, true, true, 1e-6, 1117, true, true, 0.0, 1e-3},  // no head, constant above T
      {false, true, false, 1e-6, 0, true, true, 0.0, 1e-3},    // kept with primal off
      {false, false, true, 5e-9, 1, true, false, 0.0, 0.0},    // nothing left: dropped
      {false, false, true, -1.0, 1, true, false, 1.0, 0.0},
      {false, false, false, -1.0, 0, true, false, 1.0, 0.0},
      {true, true, true, 4.0, 0, false, true, 0.0, 2.0},       // constant column w >= 2
      {true, true, true, 5e-9, 0, false, false, 0.0, 0.0},
      {true, false, true, 0.0, 0, false, false, 0.0, 0.0},
  };
  PresolveState ps{};
  ps.feas_tol = 1e-6;
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "head " << c.head << " member " << c.member << " primal "
                                    << c.primal << " K " << c.K);
    ps.reduce = c.primal ? 3 : 2;
    const SocpConeCols cc = socppre_cone_cols(&ps, c.head, c.member, c.K);
    EXPECT_EQ(cc.verdict, c.verdict);
    EXPECT_EQ(cc.newhead, c.newhead);
    EXPECT_EQ(cc.newconst, c.newconst);
    EXPECT_DOUBLE_EQ(cc.headbound, c.headbound);
    EXPECT_DOUBLE_EQ(cc.constroot, c.constroot);
  }
}

// A cone over the reduced columns: kept columns in member order with the
// head flagged, a fixed column presolve removed folded into the constant
// (subtracted for a head) unless its removal folded it, a removed column
// that is not fixed or a member out of range refused.
TEST(SocpReducedCone, FoldsFixedRemovedColumns) {
  // Columns 0..4; cone 0: head 0, members 1, 2, 3; cone 1: member 4.
  double lb[5] = {0, -1, 2, 3, 0}, ub[5] = {9, 1, 2, 3, 0};
  int32_t code[5] = {1, 0, -1, -1, -1};
  int32_t colcnt[5] = {1, 1, 1, -1, 1};  // column 3 folded when removed
  int64_t beg[3] = {0, 4, 5};
  int32_t members[5] = {-1, 1, 2, 3, 4};
  double constant[2] = {0.5, -4.0};
  PresolveCones pc{};
  pc.nentries = 2;
  pc.ncols = 5;
  pc.colcnt = colcnt;
  pc.constant = constant;
  pc.memberbeg = beg;
  pc.members = members;
  PresolveState ps{};
  ps.ncols = 5;
  ps.lb = lb;
  ps.ub = ub;
  ps.col_code = code;
  SocpReducedCone rc;
  uint64_t work = 0;
  ASSERT_EQ(socppre_reduced_cone(&ps, &pc, 0, 2, &rc, &work), 0);
  EXPECT_EQ(rc.cols, (std::vector<int32_t>{1, 0}));
  EXPECT_EQ(rc.head, (std::vector<int8_t>{1, 0}));
  EXPECT_EQ(rc.heads, 1);
  EXPECT_DOUBLE_EQ(rc.constant, 0.5 + 4.0);  // column 2 folded here, 3 already
  EXPECT_EQ(work, 4u);
  // Column 0 fixed and removed as the head: its square leaves the constant.
  code[0] = -1;
  lb[0] = ub[0] = 1.5;
  ASSERT_EQ(socppre_reduced_cone(&ps, &pc, 0, 2, &rc, &work), 0);
  EXPECT_EQ(rc.heads, 0);
  EXPECT_DOUBLE_EQ(rc.constant, 0.5 - 2.25 + 4.0);
  ASSERT_EQ(socppre_reduced_cone(&ps, &pc, 1, 2, &rc, &work), 0);
  EXPECT_TRUE(rc.cols.empty());
  EXPECT_DOUBLE_EQ(rc.constant, -4.0);
  ub[4] = 1.0;  // removed but not fixed
  EXPECT_EQ(socppre_reduced_cone(&ps, &pc, 1, 2, &rc, &work), 1200);
  EXPECT_EQ(socppre_reduced_cone(&ps, &pc, 2, 2, &rc, &work), 1200);
  code[1] = 7;  // beyond the reduced columns
  EXPECT_EQ(socppre_reduced_cone(&ps, &pc, 0, 2, &rc, &work), 1200);
}

}  // namespace

namespace {

// A forcing row's companion leaves a column at a zero bound unmarked only
// when it is a term of a cone: a member reference makes it one, a head's
// does not, and a removed column (count negated) keeps its references.
TEST(SocpConeTerm, MembersAreTermsHeadsAreNot) {
  int64_t beg[] = {0, 0, 1, 2, 3};
  int32_t cnt[] = {0, 1, 1, -1};
  int32_t list[] = {-1, 0, 0};  // column 1 heads cone 0, 2 and 3 are its members
  PresolveCones pc{};
  pc.ncols = 4;
  pc.colbeg = beg;
  pc.colcnt = cnt;
  pc.conelist = list;
  PresolveState ps{};
  ps.cone_layer = &pc;
  const bool want[] = {false, false, true, true};
  for (int32_t j = 0; j < 4; ++j) EXPECT_EQ(socppre_cone_term(&ps, j), want[j]) << j;
  EXPECT_FALSE(socppre_cone_term(&ps, -1));
  EXPECT_FALSE(socppre_cone_term(&ps, 4));
}

}  // namespace

namespace {
// The mixed-integer form of the dropped cone above: the reduced problem
// keeps an empty quadratic-constraint block only under 1087 at 0, and the
// search ends at the optimum x0 = 1, x1 = 0.25 either way.
TEST_F(SocpReduced, MixedIntegerDroppedConesLeaveABlockOnlyUnder1087AtZero) {
  dropped_cone_model("ICCC");
  for (int h1087 : {1, 0}) {
    SCOPED_TRACE(h1087);
    ASSERT_EQ(ZLVsetintparam(env, 1087, h1087), 0);
    ASSERT_EQ(ZLVpresolve(env, lp, 1), 0);
    ZLVCLPptr red = nullptr;
    ASSERT_EQ(ZLVgetredlp(env, lp, &red), 0);
    ASSERT_NE(red, nullptr);
    EXPECT_EQ(ZLVgetnumcols(env, red), 2);
    EXPECT_EQ(ZLVgetnumqconstrs(env, red), 0);
    EXPECT_EQ(red->qcdata != nullptr, h1087 == 0);
    EXPECT_EQ(ZLVgetprobtype(env, red), h1087 == 0 ? ZLV_PROBTYPE_MIQCP : ZLV_PROBTYPE_MILP);
    ASSERT_EQ(ZLVmipopt(env, lp), 0);
    EXPECT_EQ(ZLVgetstat(env, lp), ZLV_STAT_MIP_OPTIMAL);
    double z = 0;
    ASSERT_EQ(ZLVgetobjval(env, lp, &z), 0);
    EXPECT_NEAR(z, 4.25, 1e-6);
  }
  ZLVsetintparam(env, 1087, 1);
}

int no_cuts(ZLVCENVptr, void *, int, void *, int *useraction) {
  *useraction = 0;
  return 0;
}

// Every column fixed, a cut callback keeps the reduced problem: it has no
// column, and with none the cones are not carried over, so even under
// 1087 at 0 it gets no quadratic-constraint block.
TEST_F(SocpReduced, ZeroColumnReducedProblemGetsNoConeBlock) {
  ASSERT_EQ(ZLVsetusercutcallbackfunc(env, no_cuts, nullptr), 0);
  ASSERT_EQ(ZLVsetintparam(env, 1087, 0), 0);
  const double obj[2] = {1, 1}, lb[2] = {1, 1}, ub[2] = {1, 1};
  const char ct[2] = {'I', 'I'};
  ASSERT_EQ(ZLVnewcols(env, lp, 2, obj, lb, ub, ct, nullptr), 0);
  const int ci[2] = {0, 1};
  const double cv[2] = {1, 1};
  ASSERT_EQ(ZLVaddqconstr(env, lp, 0, 2, 9.0, 'L', nullptr, nullptr, ci, ci, cv, "ball"), 0);
  ASSERT_EQ(ZLVpresolve(env, lp, 1), 0);
  ZLVCLPptr red = nullptr;
  ASSERT_EQ(ZLVgetredlp(env, lp, &red), 0);
  ASSERT_NE(red, nullptr);
  EXPECT_EQ(ZLVgetnumcols(env, red), 0);
  EXPECT_EQ(red->qcdata, nullptr);
  ZLVsetintparam(env, 1087, 1);
  ZLVsetusercutcallbackfunc(env, nullptr, nullptr);
}
}  // namespace
