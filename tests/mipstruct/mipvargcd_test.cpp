// Variable lattice table: lifecycle, the intersection rule, rounding and
// rows rewritten in lattice variables.
#include <gtest/gtest.h>

#include <vector>

#include "zelvo.h"
#include "zelvo/env/env.h"
#include "zelvo/mipstruct/mipvargcd.h"

namespace {

class LatticeTable : public ::testing::Test {
 protected:
  void SetUp() override {
    int s = 0;
    env = env_openzelvo(&s);
    ASSERT_NE(env, nullptr);
  }
  void TearDown() override {
    mipvargcd_free(inner(), &t);
    ZLVcloseZELVO(&env);
  }
  ZLVENV *inner() { return env->inner != nullptr ? env->inner : env; }
  void set(int32_t j, double s, double o) {
    t->entries[2 * j] = s;
    t->entries[2 * j + 1] = o;
  }
  ZLVENV *env = nullptr;
  VarLattice *t = nullptr;
};

TEST_F(LatticeTable, LifecycleAndAccessors) {
  // Empty tables are created, cloned, grown and freed.
  ASSERT_EQ(mipvargcd_table_new(inner(), 0, nullptr, &t), 0);
  VarLattice *c = nullptr;
  ASSERT_EQ(mipvargcd_clone(inner(), &c, t), 0);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->count, 0);
  EXPECT_EQ(mipvargcd_ensure(inner(), c, 0), 0);
  mipvargcd_free(inner(), &c);
  EXPECT_EQ(c, nullptr);
  mipvargcd_free(inner(), &t);

  // Type defaults: every type but continuous and semi-continuous lies on
  // the integers.
  ASSERT_EQ(mipvargcd_table_new(inner(), 5, "CBISN", &t), 0);
  const double want[5] = {0, 1, 1, 0, 1};
  for (int j = 0; j < 5; ++j) {
    EXPECT_EQ(mipvargcd_get_scale(t, j), want[j]) << j;
    EXPECT_EQ(mipvargcd_get_offset(t, j), 0) << j;
  }
  set(2, 3, 1);
  ASSERT_EQ(mipvargcd_clone(inner(), &c, t), 0);
  EXPECT_EQ(mipvargcd_get_scale(c, 2), 3);
  EXPECT_EQ(mipvargcd_get_offset(c, 2), 1);
  mipvargcd_free(inner(), &c);

  // Shrinking hides columns; growing again exposes (0, 0), not old values.
  ASSERT_EQ(mipvargcd_ensure(inner(), t, 2), 0);
  EXPECT_EQ(mipvargcd_get_scale(t, 2), 0);
  EXPECT_EQ(mipvargcd_is_identity(t, 2), 1);
  ASSERT_EQ(mipvargcd_ensure(inner(), t, 9), 0);
  EXPECT_EQ(t->count, 9);
  EXPECT_EQ(mipvargcd_get_scale(t, 2), 0);
  EXPECT_EQ(mipvargcd_get_offset(t, 2), 0);
  EXPECT_EQ(mipvargcd_get_scale(t, 1), 1);
  // Out-of-range columns answer the empty state and are never written.
  EXPECT_EQ(mipvargcd_get_scale(t, -1), 0);
  EXPECT_EQ(mipvargcd_get_scale(t, 9), 0);
  EXPECT_EQ(mipvargcd_is_identity(t, 40), 1);
  mipvargcd_set_default(t, 9, 'I');
  int32_t changed = 1, conflict = 1;
  mipvargcd_intersect(inner(), t, 9, 2, 1, &changed, &conflict);
  EXPECT_EQ(changed, 0);
  EXPECT_EQ(conflict, 0);
  EXPECT_EQ(mipvargcd_ensure(inner(), t, -1), 1003);
  EXPECT_EQ(t->count, 9);
}

TEST_F(LatticeTable, IntersectionRule) {
  struct Case {
    double s1, o1, s0, o0;
    double s, o;
    int changed, conflict;
  };
  const Case cases[] = {
      {0, 0, 2, 1, 2, 1, 1, 0},           // no lattice yet: the source
      {2, 0, 3, 0, 6, 0, 1, 0},           // same residue: least common multiple
      {2, 0, 2, 1, 2, 0, 0, 0},           // equal scales are ignored
      {2, 0, 2 + 1e-12, 1, 2, 0, 0, 1},   // snapped equal, other residue
      {2, 0, 4, 1, 4, 1, 1, 0},           // coarser source replaces
      {6, 0, 2, 0, 6, 0, 0, 0},           // already inside the source
      {2, 1, 1e-6, 0, 2, 1, 0, 0},        // source too fine
      {2, 1, 1, 1e5, 2, 1, 0, 0},         // offset too far out
      {3, 1, 6, 7, 6, 1, 1, 0},           // source offset reduced modulo its scale
      {0.5, 0.25, 1.5, 0.25, 1.5, 0.25, 1, 0},  // multiple of the entry's scale
  };
  ASSERT_EQ(mipvargcd_table_new(inner(), 1, nullptr, &t), 0);
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.s1 << "," << c.o1 << " with " << c.s0 << "," << c.o0);
    set(0, c.s1, c.o1);
    int32_t changed = -1, conflict = -1;
    mipvargcd_intersect(inner(), t, 0, c.s0, c.o0, &changed, &conflict);
    EXPECT_DOUBLE_EQ(mipvargcd_get_scale(t, 0), c.s);
    EXPECT_DOUBLE_EQ(mipvargcd_get_offset(t, 0), c.o);
    EXPECT_EQ(changed, c.changed);
    EXPECT_EQ(conflict, c.conflict);
  }
}

TEST_F(LatticeTable, NormalizeOntoIntegers) {
  ASSERT_EQ(mipvargcd_table_new(inner(), 6, nullptr, &t), 0);
  const double in[6][2] = {{0.5, 0}, {2.5, 0}, {2.5, 0.5}, {3, 1}, {0, 0}, {0.5, 0}};
  const double out[6][2] = {{1, 0}, {5, 0}, {1, 0}, {3, 1}, {1, 0}, {0.5, 0}};
  for (int j = 0; j < 6; ++j) set(j, in[j][0], in[j][1]);
  mipvargcd_normalize(inner(), t, "IIIIIC");
  for (int j = 0; j < 6; ++j) {
    EXPECT_DOUBLE_EQ(mipvargcd_get_scale(t, j), out[j][0]) << j;
    EXPECT_DOUBLE_EQ(mipvargcd_get_offset(t, j), out[j][1]) << j;
  }
}

TEST_F(LatticeTable, RoundingOntoLattice) {
  ASSERT_EQ(mipvargcd_table_new(inner(), 2, nullptr, &t), 0);
  set(0, 2, 1);
  const double *e = mipvargcd_get_entries(t);
  EXPECT_EQ(mipvargcd_round_up(e, 0, 3.2, 1e-5), 5);
  EXPECT_EQ(mipvargcd_round_down(e, 0, 4.9, 1e-5), 3);
  EXPECT_EQ(mipvargcd_round_up(e, 0, 3.0 + 1e-7, 1e-5), 3);  // within the tolerance
  EXPECT_EQ(mipvargcd_round_up(e, 0, -1e20, 1e-5), -1e20);
  EXPECT_EQ(mipvargcd_round_down(e, 0, 1e20, 1e-5), 1e20);
  EXPECT_EQ(mipvargcd_round_up(e, 1, 3.2, 1e-5), 3.2);  // no lattice
  double lo = 0.5, hi = 8.5;
  mipvargcd_round_bounds(t, 0, &lo, &hi, 1e-5);
  EXPECT_EQ(lo, 1);
  EXPECT_EQ(hi, 7);
  lo = 0.5;
  hi = 8.5;
  mipvargcd_round_bounds(nullptr, 0, &lo, &hi, 1e-5);
  mipvargcd_round_bounds(t, 5, &lo, &hi, 1e-5);
  EXPECT_EQ(lo, 0.5);
  EXPECT_EQ(hi, 8.5);
}

TEST_F(LatticeTable, RowInLatticeVariablesAndBack) {
  // x0 on (2, 1) in [1, 9], x1 plain integer, x2 continuous on (0.5, 0.25).
  ASSERT_EQ(mipvargcd_table_new(inner(), 3, "IIC", &t), 0);
  set(0, 2, 1);
  set(2, 0.5, 0.25);
  const double lb[3] = {1, 0, -1e20}, ub[3] = {9, 4, 2.25}, x[3] = {5, 2, 1.75};
  const int32_t ind[3] = {0, 1, 2};
  const double val[3] = {3, -1, 2};
  double lbo[3], ubo[3], xo[3], valo[3], rhs = 0;
  char to[3];
  mipvargcd_substitute(t, lb, ub, "IIC", x, 3, 10, ind, val, lbo, ubo, to, xo, &rhs, valo, nullptr);
  EXPECT_EQ(lbo[0], 0);
  EXPECT_EQ(ubo[0], 4);
  EXPECT_EQ(valo[0], 6);
  EXPECT_EQ(xo[0], 2);
  EXPECT_EQ(to[0], 'I');
  EXPECT_EQ(lbo[1], 0);  // plain integer column copied
  EXPECT_EQ(ubo[1], 4);
  EXPECT_EQ(valo[1], -1);
  EXPECT_EQ(lbo[2], -1e20);  // continuous column with a lattice becomes integer
  EXPECT_EQ(ubo[2], 4);
  EXPECT_EQ(valo[2], 1);
  EXPECT_EQ(to[2], 'I');
  EXPECT_EQ(xo[2], 3);
  EXPECT_DOUBLE_EQ(rhs, 10 - 3 * 1 - 2 * 0.25);
  // Same activity in both spaces: 3*5 - 2 + 2*1.75 - 10 = 6.5.
  EXPECT_DOUBLE_EQ(valo[0] * xo[0] + valo[1] * xo[1] + valo[2] * xo[2] - rhs, 6.5);
  mipvargcd_scale_row(t, 3, &rhs, ind, valo, nullptr);
  for (int k = 0; k < 3; ++k) EXPECT_DOUBLE_EQ(valo[k], val[k]) << k;
  EXPECT_DOUBLE_EQ(rhs, 10);
}

}  // namespace
