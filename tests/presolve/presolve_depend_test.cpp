// Linear dependency among equality rows and the relaxed bounds of a
// problem's data.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "presolve_fixture.h"
#include "zelvo.h"
#include "zelvo/model/load.h"
#include "zelvo/presolve/presolve_lp.h"
#include "zelvo/presolve/preutil.h"

#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

using presolve_test::INF;
using presolve_test::Log;
using presolve_test::Model;

class Depend : public presolve_test::LoggedFixture {
 protected:
  void SetUp() override {
    LoggedFixture::SetUp();
    // The duplicate-row pass would take the copies first.
    ASSERT_EQ(ZLVsetlongparam(env, 1145, 0x400), 0);
    ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_DEPIND, 1), 0);
  }
};

// Rows 0 and 1 are the same equality; row 2 is independent of them.
Model copies(double rhs1) {
  return Model{{0, 0, 0}, {10, 10, 10}, {1, 2, 3}, {{1, 1, 1}, {1, 1, 1}, {1, -1, 2}}, "EEE",
               {4, rhs1, 1}};
}

TEST_F(Depend, ConsistentCopyIsDropped) {
  ASSERT_EQ(presolve_test::load(env, lp, copies(4)), 0);
  ASSERT_EQ(ZLVpresolve(env, lp, 2), 0);
  ASSERT_NE(lp->presolve, nullptr);
  const int32_t *rc = lp->presolve->row_code;
  EXPECT_TRUE(rc[0] < 0 || rc[1] < 0) << rc[0] << " " << rc[1];
  EXPECT_EQ(log.text.find("dependent and infeasible"), std::string::npos);
  // The optimum survives.
  ASSERT_EQ(ZLVfreepresolve(env, lp), 0);
  ASSERT_EQ(ZLVdualopt(env, lp), 0);
  EXPECT_EQ(ZLVgetstat(env, lp), 1);
}

TEST_F(Depend, InconsistentCopyIsInfeasible) {
  ASSERT_EQ(presolve_test::load(env, lp, copies(5)), 0);
  EXPECT_EQ(ZLVpresolve(env, lp, 2), 1117);
  EXPECT_NE(log.text.find("Row 'c2' is dependent and infeasible.\n"), std::string::npos)
      << log.text;
  // Automatic dependency checking runs at the end under the optimising call
  // too (the matrix has columns of three entries: the last check is made
  // for every structure class but the two sparsest ones).
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_DEPIND, 3), 0);
  EXPECT_EQ(ZLVpresolve(env, lp, 2), 1117);
}

// A row holding a column that no other equality row has is peeled off and
// never reaches the factorisation.
TEST_F(Depend, PeeledRowsStayOutOfTheWorkProblem) {
  const Model m{{0, 0, 0, 0},
                {10, 10, 10, 10},
                {1, 1, 1, 1},
                {{1, 1, 1, 1}, {1, 1, 1, 0}, {1, 1, 1, 0}, {1, 1, 1, 0}},
                "EEEL",
                {4, 3, 3, 9}};
  ASSERT_EQ(ZLVsetlongparam(env, 1145, 0x401), 0);  // no dependency step inside presolve
  ASSERT_EQ(presolve_test::load(env, lp, m), 0);
  ASSERT_EQ(preutil_create_presolve(inner(), lp, nullptr, 2, 0, 0), 0);
  PresolveState *ps = lp->presolve;
  std::vector<int32_t> flags(4, -1), map(4, -9);
  std::vector<double> res(4, 0);
  int32_t count = -1;
  ASSERT_EQ(presolve_find_dependent_rows(inner(), ps->nrows, ps->orig_ncols, ps->ncols, 0,
                                         ps->row_start, ps->row_end, ps->row_colidx,
                                         ps->row_count, ps->col_count0, ps->col_start,
                                         ps->col_rowidx, ps->col_end, ps->col_value, ps->rhs,
                                         ps->sense, &count, flags.data(), map.data(),
                                         res.data()),
            0);
  EXPECT_EQ(map[0], -1) << "row 0 holds x4, which no other equality has";
  EXPECT_EQ(map[3], -1) << "not an equality";
  EXPECT_GE(map[1], 0);
  EXPECT_GE(map[2], 0);
  EXPECT_EQ(count, 1) << "rows 1 and 2 are one row";
  preutil_free_presolve(inner(), lp);
}

// The bounds the rows imply become infinite in the relaxed pair; columns
// go shortest first and later ones see the infinite contributions left by
// earlier ones. A relaxed upper bound counts against the rows' maximum, so
// x + y <= 1 over [0, 1] relaxes both upper bounds (each is implied by the
// other column's lower bound, which stays).
TEST_F(Depend, RelaxedBoundsDropWhatTheRowsImply) {
  struct C {
    const char *what;
    Model m;
    std::vector<double> lo, up;
  };
  const std::vector<C> cases = {
      {"x <= 5 implied by x + y <= 3",
       {{0, 0}, {5, 10}, {1, 1}, {{1, 1}}, "L", {3}},
       {0, 0},
       {INF, INF}},
      {"x + y <= 1 over [0, 1]",
       {{0, 0}, {1, 1}, {1, 1}, {{1, 1}}, "L", {1}},
       {0, 0},
       {INF, INF}},
      // x's own infinite lower bound is the one infinity its test allows;
      // y then meets it and keeps its bound.
      {"x + y <= 1 with x free below",
       {{-INF, 0}, {1, 1}, {1, 1}, {{1, 1}}, "L", {1}},
       {-INF, 0},
       {INF, 1}},
      {"'G' rows with positive coefficients keep upper bounds",
       {{0, 0}, {4, 4}, {1, 1}, {{1, 1}, {2, 1}}, "GG", {1, 1}},
       {0, 0},
       {4, 4}},
      {"an empty column keeps both bounds",
       {{-1, 0}, {2, 3}, {1, 1}, {{0, 1}}, "L", {1}},
       {-1, 0},
       {2, INF}},
      {"lower bound implied by an equality",
       {{1, 0}, {INF, 2}, {1, 1}, {{1, -1}}, "E", {3}},
       {-INF, 0},
       {INF, 2}},
      // The range column of a ranged row (the third working column) keeps
      // its bounds: no row implies them.
      {"range column of a ranged row",
       {{0, 0}, {10, 10}, {1, 1}, {{1, 1}}, "R", {2}, {3}},
       {0, 0, 0},
       {10, 10, 3}},
  };
  for (const C &c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(presolve_test::load(env, lp, c.m), 0);
    ASSERT_EQ(ZLVcompletelp(env, lp), 0);  // range columns built
    ASSERT_EQ(presolve_relaxed_bounds(inner(), lp), 0);
    // A second run replaces the pair held before.
    ASSERT_EQ(presolve_relaxed_bounds(inner(), lp), 0);
    const LpData *d = lp->lpdata;
    ASSERT_NE(d->lb2, nullptr);
    ASSERT_GE(d->wcols, int32_t(c.lo.size()));
    for (size_t j = 0; j < c.lo.size(); ++j) {
      EXPECT_EQ(d->lb2[j], c.lo[j]) << j;
      EXPECT_EQ(d->ub2[j], c.up[j]) << j;
    }
  }
}

}  // namespace
