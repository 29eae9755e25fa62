// A column whose lower bound of 0 a doubleton equality carried over from
// the column it substituted, then fixed at that bound, in a problem with a
// quadratic constraint: the row and the substituted column take its
// reduced cost, which its own lower bound of -5 leaves no room for.
#include <gtest/gtest.h>

#include <vector>

#include "qp_envlp.h"
#include "socp_gen.h"
#include "zelvo.h"
#include "zelvo/presolve/presolve_lp.h"
#include "zelvo/presolve/preutil.h"

namespace {

using socp_test::Builder;
using socp_test::kInf;
using socp_test::Problem;

class SocpCarriedBound : public QpEnvLpTest {
 protected:
  SocpCarriedBound() : QpEnvLpTest("socpcarried") {}
};

struct Case {
  const char *name;
  bool cone;  // a second-order cone, else an ellipsoid
  bool maximise;
};

TEST_F(SocpCarriedBound, FixedColumnGivesItsReducedCostToTheRow) {
  const Case cases[] = {
      {"cone", true, false},
      {"cone, maximised", true, true},
      {"ellipsoid", false, false},
  };
  for (const Case &t : cases) {
    SCOPED_TRACE(t.name);
    Builder b(5);
    const int h = b.add_col(0.0, 0.0, 10.0);
    const int x = b.add_col(0.3), y = b.add_col(-0.4);
    if (t.cone) b.add_cone(h, {x, y}, 0.6);
    else b.add_ellipsoid({x, y}, {0.1, 0.2}, {1.0, 2.0}, 1, 0.6);
    b.add_row({h}, {1}, 'L', -0.2);
    // k - 2 j = 0 with j >= 0 substitutes j and gives k the lower bound 0;
    // k's cost then fixes it there.
    const int k = b.add_col(0.0, -5.0, kInf);
    const int j = b.add_col_at_lower(0.0, 1.5);
    b.add_row({k, j}, {1, -2}, 'E', 0.7);
    b.add_row({k, x}, {1, 1}, 'L', 0.0, 3.0);
    b.add_row({j, y}, {1, 1}, 'L', 0.0, 2.0);
    const Problem p = b.finish(t.maximise);
    ZLVfreeprob(env, &lp);
    lp = ZLVcreateprob(env, nullptr, "carried");
    socp_test::load(env, lp, p);
    // The case: k fixed at 0 (kind 4) replayed before the transfer of its
    // carried bound (kind 16).
    ASSERT_EQ(presolve_lp(env, lp, -1), 0);
    ASSERT_NE(lp->presolve, nullptr);
    bool fixed = false, carried = false;
    for (const ReductionRecord *r = lp->presolve->reduction_top; r != nullptr; r = r->prev) {
      if (r->kind == 4 && r->index == k && r->val1 == 0.0) fixed = true;
      if (r->kind == 16 && r->count >= 2 && r->indices[0] == k && r->indices[1] == j) carried = fixed;
    }
    EXPECT_TRUE(carried);
    ASSERT_EQ(ZLVbaropt(env, lp), 0);
    ASSERT_EQ(ZLVgetstat(env, lp), 1);
    socp_test::check_solution(env, lp, p);
  }
}

}  // namespace
