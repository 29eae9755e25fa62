// The integer dive (code 18): the push-coefficient rule as a table, a dive
// on a cover problem that submits a feasible point, and what it must give
// back: the node LP (bounds, objective, sense, rows, basis) and every
// parameter of the environment, the objective limits it changes included.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "../mipstruct/bruteforce.h"
#include "heur/heur_lpstate.h"
#include "support/newfault.h"
#include "zelvo.h"
#include "zelvo/api/apiframe.h"
#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/heur/heurmgr.h"
#include "zelvo/heur/mipheurintdive.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipnode.h"
#include "zelvo/mip/mipprep.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/load.h"
#include "heur_nodelp.h"

namespace {

TEST(IntDivePush, Coefficients) {
  const struct {
    char type;
    int one_side_free;
    double l, u;
    int cstat;
    double x, push;
  } table[] = {
      {'B', 0, 0, 1, 0, 0.0, 1},    // nonbasic at its lower bound
      {'I', 0, 0, 4, 2, 1.0, -1},   // nonbasic at its upper bound, even below the midpoint
      {'I', 0, 0, 4, 1, 1.5, 1},    // basic below the midpoint
      {'I', 0, 0, 4, 1, 2.0, -1},   // basic exactly at the midpoint
      {'I', 0, 0, 4, 1, 3.0, -1},   // basic above the midpoint
      {'C', 0, 0, 4, 1, 1.0, 0},    // not branched on
      {'I', 1, 0, 4, 1, 1.0, 0},    // free of locks on one side
      {'I', 0, 2, 2.5, 1, 2.2, 0},  // bounds at most 0.5 apart
  };
  for (const auto &t : table)
    EXPECT_EQ(mipheurintdive_push(t.type, t.one_side_free, t.l, t.u, t.cstat, t.x), t.push)
        << t.type << " " << t.cstat << " " << t.x;
}

// Every int, long and double parameter of env, as raw bytes.
std::vector<std::vector<unsigned char>> parameters(ZLVENV *env) {
  int count = 0;
  const ParamDescriptor *t = zlvparams_table(&count);
  std::vector<std::vector<unsigned char>> out;
  for (int k = 0; k < count; ++k) {
    const int type = param_type(&t[k]);
    unsigned char buf[8] = {0};
    if (t[k].handlers == nullptr || t[k].handlers->get == nullptr || type == PARAMTYPE_STR) continue;
    t[k].handlers->get(&t[k], env, buf);
    out.emplace_back(buf, buf + 8);
  }
  return out;
}

// Cover rows whose LP point is fractional; columns 3 and 4 exclude each
// other, so they are locked both ways.
bruteforce::Mip cover() {
  bruteforce::Mip m;
  m.obj = {5, 4, 3, 7, 6, 2, 3};
  m.lb.assign(7, 0);
  m.ub = {1, 1, 1, 1, 1, 1, 3};
  m.ctype = "BBBBBBI";
  m.rows.push_back(bruteforce::Row{'G', 7.5, 0, {0, 1, 2, 3, 4, 5, 6}, {3, 2, 2, 4, 3, 1, 2}});
  m.rows.push_back(bruteforce::Row{'L', 1, 0, {3, 4}, {1, 1}});
  m.rows.push_back(bruteforce::Row{'G', 1.5, 0, {1, 4, 6}, {1, 1, 1}});
  return m;
}

class IntDive : public heurfix::NodeLpTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(NodeLpTest::SetUp());
    ASSERT_NO_FATAL_FAILURE(load_problem(m, "dive"));
  }
  int run(int *found, double *obj) {
    HeurCall call{env, state, lp, nullptr, node, md, nullptr, record, nullptr, 0, 0, 0, nullptr, 18, 1e75, 0};
    return heurmgr_code_fn(18)(&call, found, obj);
  }

  bruteforce::Mip m = cover();
};

TEST_F(IntDive, SubmitsAFeasiblePointAndGivesEverythingBack) {
  ASSERT_NE(heurmgr_code_fn(18), nullptr);
  // Non-default objective limits: the dive sets them aside and puts these
  // back.
  ASSERT_EQ(ZLVsetdblparam(handle, ZLV_PARAM_OBJULIM, 1e6), 0);
  ASSERT_EQ(ZLVsetdblparam(handle, ZLV_PARAM_OBJLLIM, -1e6), 0);
  ASSERT_EQ(ZLVlpopt(handle, node), 0);
  const auto params = parameters(env);
  const LpState before = lp_state(handle, node);
  const int sense = ZLVgetobjsen(handle, node);
  int found = -1;
  double obj = 0;
  ASSERT_EQ(run(&found, &obj), 0);
  EXPECT_TRUE(lp_state(handle, node) == before);
  EXPECT_EQ(ZLVgetobjsen(handle, node), sense);
  EXPECT_TRUE(parameters(env) == params);
  ASSERT_EQ(found, 1);
  const double *x = mipincum_solution_get_x(&state->incumbent->record->solution);
  const std::vector<double> pt(x, x + m.cols());
  EXPECT_TRUE(bruteforce::feasible(m, pt));
  EXPECT_EQ(state->incumbent->record->solution.origin, 33);
  EXPECT_NEAR(obj, bruteforce::objective(m, pt), 1e-9);
}

// A work array of the dive that cannot be had ends it with 1001, and the
// node LP, its objective and sense and the objective limits are given back
// as on any other path, whichever library allocation throws.
TEST_F(IntDive, ThrownAllocationGivesEverythingBack) {
  ASSERT_EQ(ZLVsetdblparam(handle, ZLV_PARAM_OBJULIM, 1e6), 0);
  ASSERT_EQ(ZLVlpopt(handle, node), 0);
  const auto params = parameters(env);
  const LpState before = lp_state(handle, node);
  const int sense = ZLVgetobjsen(handle, node);
  int thrown = 0;
  for (long k = 0; k < 20000; ++k) {
    int found = -1, st = 0;
    double obj = 0;
    bool escaped = false;
    {
      LeakCheckOff off;
      newfault::arm(k);
      try {
        st = run(&found, &obj);
      } catch (const std::bad_alloc &) {
        escaped = true;
      }
      newfault::disarm();
    }
    ASSERT_FALSE(escaped) << "allocation " << k;
    if (!newfault::fired()) {
      EXPECT_EQ(st, 0);
      break;
    }
    EXPECT_TRUE(st == 1001 || st == 0) << "allocation " << k << ", status " << st;
    thrown += st == 1001;
    EXPECT_TRUE(lp_state(handle, node) == before) << "allocation " << k;
    EXPECT_EQ(ZLVgetobjsen(handle, node), sense);
    EXPECT_TRUE(parameters(env) == params) << "allocation " << k;
    if (HasFailure()) return;
  }
  EXPECT_GT(thrown, 0);
}

// An infeasible node LP has a basis and a fractional point, but no optimal
// solution: the dive ends at once, nothing packed.
TEST_F(IntDive, InfeasibleNodeLpEndsTheDive) {
  const int cols[2] = {3, 4};
  const double lower[2] = {0.6, 0.6};
  ASSERT_EQ(ZLVchgbds(handle, node, 2, cols, "LL", lower), 0);
  ASSERT_EQ(ZLVlpopt(handle, node), 0);
  ASSERT_EQ(ZLVgetstat(handle, node), ZLV_STAT_INFEASIBLE);
  int found = -1;
  double obj = 0;
  ASSERT_EQ(run(&found, &obj), 0);
  EXPECT_EQ(found, 0);
  EXPECT_EQ(obj, 1e75);
  EXPECT_EQ(md->packinfo, nullptr);
}

// An integral node LP point: nothing to dive on, nothing packed.
TEST_F(IntDive, IntegralPointLeavesTheNodeLpAlone) {
  for (int j = 0; j < m.cols(); ++j) {
    const double v = j == 6 ? 3.0 : 1.0;
    ASSERT_EQ(ZLVchgbds(handle, node, 1, &j, "B", &v), 0);
  }
  ASSERT_EQ(ZLVlpopt(handle, node), 0);
  const LpState before = lp_state(handle, node);
  int found = -1;
  double obj = 0;
  ASSERT_EQ(run(&found, &obj), 0);
  EXPECT_EQ(found, 0);
  EXPECT_EQ(obj, 1e75);
  EXPECT_TRUE(lp_state(handle, node) == before);
  EXPECT_EQ(record->data, nullptr);
}

}  // namespace
