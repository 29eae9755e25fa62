// Reader stores: start capacities, growth, and the piecewise-linear hand-over.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "fileiofixture.h"
#include "zelvo/fileio/readmat.h"
#include "zelvo/fileio/zlvlininfo.h"
#include "zelvo/fileio/zlvlpmem.h"
#include "zelvo/fileio/zlvlpterm.h"
#include "zelvo/fileio/zlvpwlinfo.h"
#include "zelvo/fileio/zlvpwlmat.h"
#include "zelvo/fileio/zlvquadinfo.h"
#include "zelvo/fileio/zlvvarinfo.h"
#include "zelvo/runtime/nameset32.h"
#include "zelvo/runtime/zlvautocleanallocator.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

using LpStoreTest = FileTest;

// Checks creation, growth, clearing and release of the stores. A requested capacity of 0 or -5
// gives one slot, and growing a store of one slot gives 101.
TEST_F(LpStoreTest, StoresStartWithAtLeastOneSlotAndGrowByTheRule) {
  int s = 0;
  LpLinInfo *lin = zlvlininfo_create(env, 0, &s);
  ASSERT_EQ(s, 0);
  LpQuadInfo *quad = zlvquadinfo_create(env, -5, &s);
  ASSERT_EQ(s, 0);
  LpPwlPoints *pts = zlvpwlinfo_create(env, 0, &s);
  ASSERT_EQ(s, 0);
  EXPECT_EQ(lin->capacity, 1);
  EXPECT_EQ(quad->capacity, 1);
  EXPECT_EQ(pts->capacity, 1);
  // Marks slot 0 so the checks after growth can tell that old content is carried over, while the
  // last new slot, 100, reads as zero.
  lin->columns[0] = 7;
  lin->count = 1;
  zlvlininfo_grow(env, lin, &s);
  ASSERT_EQ(s, 0);
  EXPECT_EQ(lin->capacity, 101);
  EXPECT_EQ(lin->columns[0], 7);
  EXPECT_EQ(lin->columns[100], 0);
  // Clearing resets the count and keeps the allocated slots for reuse.
  zlvlininfo_clear(lin);
  EXPECT_EQ(lin->count, 0);
  EXPECT_EQ(lin->capacity, 101);
  zlvlininfo_free(env, &lin);
  zlvquadinfo_free(env, &quad);
  zlvpwlinfo_free(env, &pts);
  EXPECT_EQ(lin, nullptr);
  zlvlininfo_free(env, &lin);  // a null store is ignored

  LpVarInfo *v = zlvvarinfo_create(env, 1, &s);
  ASSERT_EQ(s, 0);
  zlvvarinfo_grow(env, v, &s);
  ASSERT_EQ(s, 0);
  ASSERT_EQ(v->capacity, 101);
  // Slots gained by growth need the same defaults as the first one: continuous, from 0 to 1e20. A
  // plain zero fill would leave an upper bound of 0.
  for (int j = 0; j < 101; ++j) {
    EXPECT_EQ(v->upper[j], 1e20);
    EXPECT_EQ(v->types[j], 'C');
    EXPECT_EQ(v->lower[j], 0.0);
  }
  NameSet *names = nullptr;
  double *upper = nullptr;
  // Takes the store apart: the store pointer becomes null, and the upper bounds and names asked
  // for now belong to the caller, who frees them below.
  zlvvarinfo_release(env, &v, nullptr, nullptr, nullptr, &upper, nullptr, &names, nullptr);
  EXPECT_EQ(v, nullptr);
  ASSERT_NE(names, nullptr);
  EXPECT_EQ(upper[100], 1e20);
  nameset_free(env->allocator, &names);
  zlvsys_free(env->allocator, &upper);
}

TEST_F(LpStoreTest, GrowthStopsAtTheCap) {
  int64_t next = 0;
  // At the cap there is no room to grow and the call fails with 1012. Ten below it, a step of 100
  // as from 1 to 101 would pass the cap, so the new capacity is cut to the cap itself.
  EXPECT_EQ(zlvlpmem_next_capacity(INT32_MAX, INT32_MAX, &next), 1012);
  EXPECT_EQ(zlvlpmem_next_capacity(INT32_MAX - 10, INT32_MAX, &next), 0);
  EXPECT_EQ(next, INT32_MAX);
}

// Two constraints of 3 and 2 breakpoints.
LpPwlMat *two_constraints(ZLVENV *env, NameSet **cols) {
  int s = 0;
  // Starts with room for one constraint and one point, so filling in 2 constraints and 5 points
  // has to go through both growth loops.
  LpPwlMat *m = zlvpwlmat_create(env, 1, 1, &s);
  EXPECT_EQ(s, 0);
  *cols = nameset_create(env->allocator, 4, 64, 'x', 1, &s);
  // Added in this order, "x" gets index 0 and "y" index 1, the numbers stored in x_cols and y_cols
  // below.
  nameset_find_or_add(env->allocator, *cols, "x", &s);
  nameset_find_or_add(env->allocator, *cols, "y", &s);
  const double xs[] = {0, 1, 2, 5, 6}, ys[] = {0, 2, 3, 1, 1};
  const int64_t counts[] = {3, 2};
  int64_t at = 0;
  for (int i = 0; i < 2; ++i) {
    while (m->count >= m->capacity) zlvpwlmat_grow_constraints(env, m, &s);
    // The position runs on across constraints: the first takes points 0 to 2, the second points 3
    // and 4.
    for (int64_t k = 0; k < counts[i]; ++k, ++at) {
      while (at >= m->point_capacity) zlvpwlmat_grow_points(env, m, &s);
      m->x_points[at] = xs[at];
      m->y_points[at] = ys[at];
    }
    m->x_cols[i] = 0;
    m->y_cols[i] = 1;
    m->slope_before[i] = -i;
    m->slope_after[i] = i + 1;
    // The source lines are 10 and 11; an error about the second constraint has to quote 11.
    m->lines[i] = 10 + i;
    const char *name = i == 0 ? "p1" : "p2";
    nameset_add(env->allocator, m->names, 1, &name);
    // Closes the constraint by writing the start of the next one, so the starts read 0, 3, 5 and
    // there is one more of them than constraints.
    m->starts[++m->count] = at;
  }
  m->point_count = at;
  return m;
}

// Turns the matrix into stand-alone records and checks that column indices became names and that
// each record has its own slice of the points.
TEST_F(LpStoreTest, PiecewiseRecordsCopyTheirBreakpoints) {
  NameSet *cols = nullptr;
  LpPwlMat *m = two_constraints(env, &cols);
  EXPECT_EQ(m->starts[0], 0);
  EXPECT_EQ(m->starts[1], 3);
  EXPECT_EQ(m->starts[2], 5);
  int s = 0;
  int32_t n = 0;
  PwlRecord *r = nullptr;
  zlvpwlmat_to_records(env, m, cols, &n, &r, &s);
  ASSERT_EQ(s, 0);
  ASSERT_EQ(n, 2);
  EXPECT_STREQ(r[1].name, "p2");
  EXPECT_STREQ(r[0].x_col_name, "x");
  EXPECT_STREQ(r[0].y_col_name, "y");
  EXPECT_EQ(r[0].point_count, 3);
  EXPECT_EQ(r[1].point_count, 2);
  EXPECT_EQ(r[1].ordinal, 1);
  EXPECT_EQ(r[1].slope_after, 2.0);
  // The record must not point into the matrix. Its first x is 5, the fourth point overall, which
  // shows that the copy began at starts[1] = 3.
  EXPECT_NE(r[1].x_points, m->x_points + 3);
  EXPECT_EQ(r[1].x_points[0], 5.0);
  EXPECT_EQ(r[1].y_points[1], 1.0);
  // The count is needed to release what each record holds; the pointer is null afterwards.
  zlvpwlmat_free_records(env, n, &r);
  EXPECT_EQ(r, nullptr);
  zlvpwlmat_free(env, &m);
  nameset_free(env->allocator, &cols);
}

// A name of 300 characters does not fit a record, so the conversion fails as a whole: n and r keep
// the values set before the call, and the message gives the line of the offending constraint.
TEST_F(LpStoreTest, NameLongerThanARecordFieldFailsCleanly) {
  NameSet *cols = nullptr;
  LpPwlMat *m = two_constraints(env, &cols);
  const std::string longname(300, 'n');
  const char *p = longname.c_str();
  int32_t j = 1;
  // Renames index 1, the constraint "p2", and leaves the first one convertible, so the failure
  // comes after a good record.
  nameset_chgnames(env->allocator, m->names, 1, &j, &p);
  int s = 0;
  int32_t n = -1;
  PwlRecord *r = nullptr;
  zlvpwlmat_to_records(env, m, cols, &n, &r, &s);
  EXPECT_EQ(s, -1464);
  EXPECT_EQ(n, -1);
  EXPECT_EQ(r, nullptr);
  EXPECT_NE(errors.find("Line 11:"), std::string::npos) << errors;
  zlvpwlmat_free(env, &m);
  nameset_free(env->allocator, &cols);
}

// A square holds the same term on both sides, and freeing the pair must release that term once.
// The tracking allocator has to be empty after a square and a product of two distinct terms are
// freed.
TEST_F(LpStoreTest, PairOfOneTermFreesItOnce) {
  Allocator ac;
  zlvautocleanallocator_init(&ac, env->allocator);
  LpTermValue *t = zlvlpterm_create(&ac, "xyz", 2, 3.0);
  ASSERT_NE(t, nullptr);
  // The length argument decides how much of the text is the name: 2 characters of "xyz" give "xy".
  EXPECT_STREQ(t->name, "xy");
  LpTermPair *square = zlvlpterm_pair_create(&ac, t, t);
  zlvlpterm_pair_free(&ac, square);
  LpTermPair *prod = zlvlpterm_pair_create(&ac, zlvlpterm_create(&ac, "a", 1, 1),
                                           zlvlpterm_create(&ac, "b", 1, 2));
  zlvlpterm_pair_free(&ac, prod);
  EXPECT_EQ(zlvautocleanallocator_is_empty(&ac), 1);
  zlvautocleanallocator_free_all(&ac);
}

}  // namespace
