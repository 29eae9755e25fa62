// The conflict refiner's subproblem: the switches of quadratic, SOS and
// indicator constraints on a clone (taken out or deleted and put back as
// they were), the LP-based mode's clone (built, every member kept on,
// released with copy-back) and the 32-bit limit on a clone's slot counts.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "analysis/conflict_fixture.h"
#include "zelvo.h"
#include "zelvo/analysis/explain_sub.h"

using conflictfix::Env;

namespace {

// x + y <= 1, x + y >= 3 over integer x, y in [0, 5]; one group per row and
// one per upper bound, all candidates.
void load_mip(Env &e) {
  const double obj[2] = {1, 1}, lb[2] = {0, 0}, ub[2] = {5, 5};
  ASSERT_EQ(ZLVnewcols(e.env, e.lp, 2, obj, lb, ub, "II", nullptr), 0);
  const double rhs[2] = {1, 3};
  const char sense[2] = {'L', 'G'};
  const int beg[2] = {0, 2}, ind[4] = {0, 1, 0, 1};
  const double val[4] = {1, 1, 1, 1};
  ASSERT_EQ(ZLVaddrows(e.env, e.lp, 0, 2, 4, rhs, sense, beg, ind, val, nullptr, nullptr), 0);
}

std::vector<double> clone_bounds(Env &e, ZLVLP *c, bool upper) {
  const int n = ZLVgetnumcols(e.env, c);
  std::vector<double> v(static_cast<size_t>(n));
  EXPECT_EQ(upper ? ZLVgetub(e.env, c, v.data(), 0, n - 1) : ZLVgetlb(e.env, c, v.data(), 0, n - 1),
            0);
  return v;
}

// Everything a quadratic constraint holds, as read through the exports.
struct QcView {
  int lin = 0;
  ZLVNNZ quad = 0;
  double rhs = 0;
  char sense = 0;
  std::vector<int> li, qr, qc;
  std::vector<double> lv, qv;
  bool operator==(const QcView &o) const {
    return lin == o.lin && quad == o.quad && rhs == o.rhs && sense == o.sense && li == o.li &&
           lv == o.lv && qr == o.qr && qc == o.qc && qv == o.qv;
  }
};

QcView read_qc(ZLVENVptr env, ZLVLPptr lp, int q) {
  QcView v;
  v.li.resize(8), v.lv.resize(8), v.qr.resize(8), v.qc.resize(8), v.qv.resize(8);
  int lsur = 0;
  ZLVNNZ qsur = 0;
  EXPECT_EQ(ZLVgetqconstr(env, lp, &v.lin, &v.quad, &v.rhs, &v.sense, v.li.data(), v.lv.data(), 8,
                          &lsur, v.qr.data(), v.qc.data(), v.qv.data(), 8, &qsur, q),
            0);
  v.li.resize(size_t(v.lin)), v.lv.resize(size_t(v.lin));
  v.qr.resize(size_t(v.quad)), v.qc.resize(size_t(v.quad)), v.qv.resize(size_t(v.quad));
  return v;
}

// Three continuous columns; a ball x^2 + y^2 <= 4 with a linear part
// 2x - z and a second constraint x y + 3z >= 1, one SOS1 over x and y
// and an indicator on the binary column w.
void load_qcp(Env &e) {
  const double obj[4] = {1, 1, 1, 0}, lb[4] = {-5, -5, 0, 0}, ub[4] = {5, 5, 5, 1};
  ASSERT_EQ(ZLVnewcols(e.env, e.lp, 4, obj, lb, ub, "CCCB", nullptr), 0);
  const double rhs = 7;
  const char sense = 'L';
  const int rbeg = 0, rind[3] = {0, 1, 2};
  const double rval[3] = {1, 1, 1};
  ASSERT_EQ(ZLVaddrows(e.env, e.lp, 0, 1, 3, &rhs, &sense, &rbeg, rind, rval, nullptr, nullptr), 0);
  const int l0[2] = {0, 2}, q0[2] = {0, 1};
  const double lv0[2] = {2, -1}, qv0[2] = {1, 1};
  ASSERT_EQ(ZLVaddqconstr(e.env, e.lp, 2, 2, 4.0, 'L', l0, lv0, q0, q0, qv0, "ball"), 0);
  const int l1 = 2, qr1 = 0, qc1 = 1;
  const double lv1 = 3, qv1 = 1;
  ASSERT_EQ(ZLVaddqconstr(e.env, e.lp, 1, 1, 1.0, 'G', &l1, &lv1, &qr1, &qc1, &qv1, "prod"), 0);
  const char st = '1';
  const ZLVNNZ sb = 0;
  const int sm[2] = {0, 1};
  const double sw[2] = {1, 2};
  ASSERT_EQ(ZLVaddsos(e.env, e.lp, 1, 2, &st, &sb, sm, sw, nullptr), 0);
  const int ii = 2;
  const double iv = 1;
  ASSERT_EQ(ZLVaddindconstr(e.env, e.lp, 3, 0, 1, 2.0, 'L', &ii, &iv, "ind0"), 0);
}

TEST(ConflictSubproblem, QuadraticTakeOutAndPutBackRestoreTheConstraintExactly) {
  Env e;
  load_qcp(e);
  // Groups: the row, each quadratic constraint, the SOS, the indicator.
  const double pref[5] = {1, 1, 1, 1, 1};
  const int64_t beg[5] = {0, 1, 2, 3, 4};
  const int32_t ind[5] = {0, 0, 1, 0, 0};
  const char type[5] = {3, 4, 4, 5, 6};
  int32_t stat[5] = {};
  RefinerState *st = nullptr;
  ASSERT_EQ(explain_state_create(e.env, e.lp, 5, 5, pref, beg, ind, type, stat, 6, &st), 0);
  ASSERT_NE(st->sub, nullptr);
  EXPECT_EQ(st->lbc, nullptr);  // no bound member: no bound copies
  ConflictSubproblem *sub = st->sub;
  ZLVLP *c = sub->clone;
  const QcView ball = read_qc(e.env, e.lp, 0), prod = read_qc(e.env, e.lp, 1);
  ASSERT_EQ(read_qc(e.env, c, 0), ball);
  ASSERT_EQ(read_qc(e.env, c, 1), prod);

  // Out twice, then back: the second take-out must keep the saved terms and
  // right-hand side.
  explain_qc_take_out(sub, 0);
  const QcView off = read_qc(e.env, c, 0);
  EXPECT_EQ(off.lin, 0);
  EXPECT_EQ(off.quad, 0);
  EXPECT_EQ(off.rhs, 0.0);
  explain_qc_take_out(sub, 0);
  explain_qc_put_back(sub, 0);
  EXPECT_EQ(read_qc(e.env, c, 0), ball);
  explain_qc_put_back(sub, 0);
  EXPECT_EQ(read_qc(e.env, c, 0), ball);
  EXPECT_EQ(read_qc(e.env, c, 1), prod);

  // Through the order positions: everything off, then on in another order.
  DetClock *clock = nullptr;
  explain_deactivate(st, 0, 4, clock);
  ASSERT_EQ(st->pending, 0);
  EXPECT_EQ(read_qc(e.env, c, 1).quad, 0);
  EXPECT_EQ(ZLVgetnumsos(e.env, c), 0);
  EXPECT_EQ(ZLVgetnumindconstrs(e.env, c), 0);
  explain_deactivate(st, 0, 4, clock);  // a second switch-off changes nothing
  EXPECT_EQ(st->pending, 0);
  for (int64_t p = 4; p >= 0; --p) explain_activate(st, p, p, clock);
  ASSERT_EQ(st->pending, 0);
  EXPECT_EQ(read_qc(e.env, c, 0), ball);
  EXPECT_EQ(read_qc(e.env, c, 1), prod);
  ASSERT_EQ(ZLVgetnumsos(e.env, c), 1);
  ZLVNNZ nz = 0, sb = 0, sur = 0;
  char stype = 0;
  int sm[2] = {};
  double sw[2] = {};
  ASSERT_EQ(ZLVgetsos(e.env, c, &nz, &stype, &sb, sm, sw, 2, &sur, 0, 0), 0);
  EXPECT_EQ(stype, '1');
  EXPECT_EQ(std::vector<int>(sm, sm + 2), (std::vector<int>{0, 1}));
  EXPECT_EQ(std::vector<double>(sw, sw + 2), (std::vector<double>{1, 2}));
  ASSERT_EQ(ZLVgetnumindconstrs(e.env, c), 1);
  int iv = -1, comp = -1, inz = 0, isur = 0, ii = -1;
  double irhs = 0, ival = 0;
  char isense = 0;
  ASSERT_EQ(ZLVgetindconstr(e.env, c, &iv, &comp, &inz, &irhs, &isense, &ii, &ival, 1, &isur, 0), 0);
  EXPECT_EQ(iv, 3);
  EXPECT_EQ(ii, 2);
  EXPECT_EQ(irhs, 2.0);
  // A switch-on of present constraints adds nothing.
  explain_activate(st, 3, 4, clock);
  EXPECT_EQ(ZLVgetnumsos(e.env, c), 1);
  EXPECT_EQ(ZLVgetnumindconstrs(e.env, c), 1);
  // The problem itself was never touched.
  EXPECT_EQ(read_qc(e.env, e.lp, 0), ball);
  EXPECT_EQ(ZLVgetnumcols(e.env, e.lp), 4);
  explain_state_free(e.env, &st);
  EXPECT_EQ(st, nullptr);
}

TEST(ConflictSubproblem, LpAnalysisModeBuildsCloneWithEveryMemberOn) {
  Env e;
  load_mip(e);
  const double pref[4] = {1, 1, 1, 1};
  const int64_t beg[4] = {0, 1, 2, 3};
  const int32_t ind[4] = {0, 1, 0, 1};
  const char type[4] = {3, 3, 2, 2};
  int32_t stat[4] = {};
  RefinerState *st = nullptr;
  ASSERT_EQ(explain_state_create(e.env, e.lp, 4, 4, pref, beg, ind, type, stat, 0, &st), 0);
  ASSERT_EQ(st->sub, nullptr);  // the automatic mode has no subproblem yet
  ASSERT_EQ(explain_subproblem_setup(e.env, st, 4), 0);
  ASSERT_NE(st->sub, nullptr);
  EXPECT_EQ(st->prop, nullptr);
  ZLVLP *c = st->sub->clone;
  // Two columns and a slack column per row, the slacks fixed at 0.
  ASSERT_EQ(ZLVgetnumcols(e.env, c), 4);
  const std::vector<double> lo0 = clone_bounds(e, c, false), up0 = clone_bounds(e, c, true);
  EXPECT_EQ(up0, (std::vector<double>{5, 5, 0, 0}));
  // Switching in this mode changes only the active count.
  const int64_t active = st->active;
  explain_deactivate(st, 0, 3, nullptr);
  EXPECT_EQ(st->pending, 0);
  EXPECT_EQ(clone_bounds(e, c, false), lo0);
  EXPECT_EQ(clone_bounds(e, c, true), up0);
  explain_activate(st, 0, 3, nullptr);
  EXPECT_EQ(st->active, active);
  EXPECT_EQ(clone_bounds(e, c, true), up0);
  // A mode change releases the clone; the problem keeps its own shape.
  ASSERT_EQ(explain_subproblem_setup(e.env, st, 0), 0);
  EXPECT_EQ(st->sub, nullptr);
  EXPECT_EQ(ZLVgetnumcols(e.env, e.lp), 2);
  explain_state_free(e.env, &st);
  EXPECT_EQ(st, nullptr);
}

TEST(ConflictSubproblem, FullSolveModeSwitchesBoundsAndRowSlacks) {
  Env e;
  load_mip(e);
  const double pref[4] = {1, 1, 1, 1};
  const int64_t beg[4] = {0, 1, 2, 3};
  const int32_t ind[4] = {0, 1, 0, 1};
  const char type[4] = {3, 3, 2, 2};
  int32_t stat[4] = {};
  RefinerState *st = nullptr;
  ASSERT_EQ(explain_state_create(e.env, e.lp, 4, 4, pref, beg, ind, type, stat, 6, &st), 0);
  ASSERT_NE(st->sub, nullptr);
  ZLVLP *c = st->sub->clone;
  explain_deactivate(st, 0, 3, nullptr);
  EXPECT_EQ(clone_bounds(e, c, false), (std::vector<double>{0, 0, -1e20, -1e20}));
  EXPECT_EQ(clone_bounds(e, c, true), (std::vector<double>{1e20, 1e20, 1e20, 1e20}));
  int pend = 0;
  EXPECT_EQ(explain_test(st->sub, 6, &pend), 1);  // nothing on: feasible
  EXPECT_EQ(pend, 0);
  explain_activate(st, 0, 3, nullptr);
  EXPECT_EQ(clone_bounds(e, c, false), (std::vector<double>{0, 0, 0, 0}));
  EXPECT_EQ(clone_bounds(e, c, true), (std::vector<double>{5, 5, 0, 0}));
  EXPECT_EQ(explain_test(st->sub, 6, &pend), 0);  // both rows: infeasible
  EXPECT_EQ(pend, 0);
  explain_state_free(e.env, &st);
}

TEST(ConflictSubproblem, SlotCountsStayInThirtyTwoBits) {
  constexpr int64_t kMax = INT32_MAX;
  struct Case {
    int64_t n, m, q;
    bool fits;
  } cases[] = {
      {0, 0, 0, true},          {kMax, 0, 0, true},       {kMax - 5, 5, 0, true},
      {kMax - 5, 6, 0, false},  {kMax - 5, 2, 3, true},   {kMax - 5, 2, 4, false},
      {kMax, kMax, 0, false},   {10, 10, kMax, false},
  };
  for (const Case &c : cases)
    EXPECT_EQ(explain_subproblem_fits(c.n, c.m, c.q), c.fits) << c.n << " " << c.m << " " << c.q;
}

}  // namespace
