// Zero-cost binary shifting on small node LPs whose basis is set so that a
// zero-cost binary y is basic and fractional: moves by the slack of its
// rows, equality rows, 'G' rows, and LPs left as they were.
#include <gtest/gtest.h>

#include <vector>

#include "structenv.h"
#include "zelvo/mipstruct/mipslack.h"

namespace {

class Shift : public StructEnv {
 protected:
  void TearDown() override {
    if (lp != nullptr) ZLVfreeprob(handle, &lp);
    StructEnv::TearDown();
  }
  // Columns y (cost cy, [0, 1]) and t (cost 1, [0, 10]); row r1 over y and
  // t (t's coefficient t1), row r2: a2 y <= b2. The basis keeps y and the
  // slack of r2 basic, and the LP is solved from it.
  void build(double cy, char s1, double t1, double b1, double a2, double b2) {
    int st = 0;
    lp = ZLVcreateprob(handle, &st, "node");
    ASSERT_EQ(st, 0);
    const double obj[] = {cy, 1}, lb[] = {0, 0}, ub[] = {1, 10}, rhs[] = {b1, b2};
    const char sense[] = {s1, 'L'};
    const ZLVNNZ beg[] = {0, 2};
    const int cnt[] = {2, 1}, ind[] = {0, 1, 0};
    const double val[] = {1, a2, t1};
    ASSERT_EQ(ZLVcopylp(handle, lp, 2, 2, 1, obj, rhs, sense, beg, cnt, ind, val, lb, ub, nullptr), 0);
    const int cstat[] = {1, 0}, rstat[] = {0, 1};
    ASSERT_EQ(ZLVcopybase(handle, lp, cstat, rstat), 0);
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_ADVIND, 1), 0);
    ASSERT_EQ(ZLVprimopt(handle, lp), 0);
    ASSERT_EQ(ZLVgetstat(handle, lp), 1);
    ASSERT_EQ(ZLVgetobjval(handle, lp, &obj0), 0);
  }
  double y() {
    double x[2] = {0, 0};
    EXPECT_EQ(ZLVgetx(handle, lp, x, 0, 1), 0);
    return x[0];
  }
  // The LP ends optimal at its entry objective with y's bounds as given.
  void expect_intact() {
    EXPECT_EQ(ZLVgetstat(handle, lp), 1);
    double obj = 0, lb = -1, ub = -1;
    EXPECT_EQ(ZLVgetobjval(handle, lp, &obj), 0);
    EXPECT_NEAR(obj, obj0, 1e-9);
    ZLVgetlb(handle, lp, &lb, 0, 0);
    ZLVgetub(handle, lp, &ub, 0, 0);
    EXPECT_EQ(lb, 0);
    EXPECT_EQ(ub, 1);
  }
  ZLVLPptr lp = nullptr;
  double obj0 = 0;
};

TEST_F(Shift, MovesBySlack) {
  struct Case {
    const char *name;
    double cy;
    char s1;
    double t1, b1, a2, b2;
    double y_before, y_after;
  };
  const Case cases[] = {
      // y - t <= 0.2 holds y at 0.2; 2y <= 1.9 has slack 1.5: 2 * 0.8 > 1.5
      // blocks the move up, so y goes down.
      {"down", 0, 'L', -1, 0.2, 2, 1.9, 0.2, 0},
      // y + t >= 0.4 holds y at 0.4 and blocks only the move down; slack
      // 1.5 of 2y <= 2.3 lets 2 * 0.6 = 1.2 through.
      {"up past a G row", 0, 'G', 1, 0.4, 2, 2.3, 0.4, 1},
      // An equality row keeps y where it is.
      {"equality row", 0, 'E', 1, 0.4, 2, 2.3, 0.4, 0.4},
      // -y <= -0.1 has slack 0.1 < 0.2 and blocks the move down while the
      // first row blocks the move up: nothing moves.
      {"blocked both ways", 0, 'L', -1, 0.2, -1, -0.1, 0.2, 0.2},
      // A binary with a cost is no candidate.
      {"costed binary", -0.5, 'L', -1, 0.2, 2, 1.9, 0.2, 0.2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    build(c.cy, c.s1, c.t1, c.b1, c.a2, c.b2);
    ASSERT_NEAR(y(), c.y_before, 1e-9);
    EXPECT_EQ(mipslack_shift_binaries(env, lp, "BC", 1e-6), 0);
    EXPECT_NEAR(y(), c.y_after, 1e-9);
    expect_intact();
    ZLVfreeprob(handle, &lp);
  }
}

// A continuous y is never moved, and an LP without a simplex solution is
// left alone.
TEST_F(Shift, NothingToMove) {
  build(0, 'L', -1, 0.2, 2, 1.9);
  EXPECT_EQ(mipslack_shift_binaries(env, lp, "CC", 1e-6), 0);
  EXPECT_NEAR(y(), 0.2, 1e-9);
  expect_intact();
  EXPECT_EQ(mipslack_shift_binaries(env, lp, nullptr, 1e-6), 0);
  ZLVfreeprob(handle, &lp);
  int st = 0;
  lp = ZLVcreateprob(handle, &st, "empty");
  EXPECT_EQ(mipslack_shift_binaries(env, lp, "B", 1e-6), 0);
}

}  // namespace
