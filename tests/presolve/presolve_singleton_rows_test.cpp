// Singleton rows: the bounds a one-entry row gives its column, the records
// of a continuous presolve, the rounding of integer columns and the
// infeasible equalities.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "presolve_fixture.h"
#include "zelvo/presolve/presolve_lp.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/presolve/prework.h"

using namespace presolve_test;

namespace {

class SingletonRows : public LoggedFixture {
 protected:
  PresolveState *state(const Model &m) {
    preutil_free_presolve(inner(), lp);
    EXPECT_EQ(load(env, lp, m), 0);
    EXPECT_EQ(preutil_create_presolve(inner(), lp, nullptr, 2, 0, 0), 0);
    PresolveState *ps = lp->presolve;
    if (ps != nullptr) preutil_row_activities(ps, prework::clock_of(inner()));
    return ps;
  }
};

// Row 0 is the singleton row on x; row 1, x + y <= 100, keeps x in the
// problem.
Model single(double a, char sense, double rhs, double lb, double ub, const char *ctype = "") {
  return Model{{lb, 0}, {ub, 10}, {0, 0}, {{a, 0}, {1, 1}}, std::string(1, sense) + "L",
               {rhs, 100}, {}, ctype};
}

TEST_F(SingletonRows, BoundsRecordsAndVerdicts) {
  struct Case {
    const char *what;
    Model m;
    int status;
    double lb, ub;      // x afterwards
    bool removed;       // row 0 gone
    int kind;           // record pushed for row 0 (6, 7 or 8), 0 none
    const char *message;
  } cases[] = {
      {"2x <= 6", single(2, 'L', 6, 0, 10), 0, 0, 3, true, 7, nullptr},
      {"-2x >= -6", single(-2, 'G', -6, 0, 10), 0, 0, 3, true, 7, nullptr},
      {"x >= 2", single(1, 'G', 2, 0, 10), 0, 2, 10, true, 6, nullptr},
      {"3x = 7 continuous", single(3, 'E', 7, 0, 10), 0, 7.0 / 3, 7.0 / 3, true, 8, nullptr},
      {"x = 10.0000001 within the tolerance", single(1, 'E', 10.0000001, 0, 10), 0, 10, 10, true,
       6, nullptr},
      {"x = 12 outside the bounds", single(1, 'E', 12, 0, 10), 1117, 0, 10, false, 0,
       "Infeasible column 'x1'.\n"},
      {"x <= 1e25 stays infinite", single(1, 'L', 1e25, 0, INF), 0, 0, INF, true, 0, nullptr},
      {"redundant x <= 20", single(1, 'L', 20, 0, 10), 0, 0, 10, true, 0, nullptr},
      {"tiny coefficient", single(1e-11, 'L', 1, 0, 10), 0, 0, 10, false, 0, nullptr},
      // Integer columns: a mixed-integer state, so no records.
      {"3x = 7 integer", single(3, 'E', 7, 0, 10, "IC"), 1117, 0, 10, false, 0,
       "Integer infeasible column 'x1'.\n"},
      {"2x <= 3.0000001 integer", single(2, 'L', 3.0000001, 0, 10, "IC"), 0, 0, 1, true, 0,
       nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    log.text.clear();
    PresolveState *ps = state(c.m);
    ASSERT_NE(ps, nullptr);
    const ReductionRecord *before = ps->reduction_top;
    EXPECT_EQ(presolve_singleton_rows(inner(), ps), c.status);
    EXPECT_NEAR(ps->lb[0], c.lb, 1e-12);
    EXPECT_NEAR(ps->ub[0], c.ub, 1e-12);
    EXPECT_EQ(ps->row_count[0] < 0, c.removed);
    // x keeps its entry in row 1 unless it was fixed and removed.
    if (c.removed && c.lb != c.ub) {
      EXPECT_EQ(ps->col_count0[0], 1);
    }
    // The row's record among those pushed by the call (a fixed column
    // pushes its own record after it).
    const ReductionRecord *r = ps->reduction_top;
    while (r != before && r != nullptr && (r->kind < 6 || r->kind > 8)) r = r->prev;
    if (c.kind == 0) {
      EXPECT_EQ(r, before);
    } else {
      ASSERT_NE(r, before);
      ASSERT_NE(r, nullptr);
      EXPECT_EQ(r->kind, c.kind);
      EXPECT_EQ(r->index, 0);
      EXPECT_EQ(r->count, 1);
      EXPECT_EQ(r->val0, c.m.rhs[0]);
      EXPECT_EQ(r->indices[0], 0);
      EXPECT_EQ(r->values[0], c.m.rows[0][0]);
    }
    if (c.message != nullptr) {
      EXPECT_NE(log.text.find(c.message), std::string::npos) << log.text;
    }
  }
}

}  // namespace
