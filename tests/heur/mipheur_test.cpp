// Local-search option defaults with and without an environment, and the
// checked offer of a held solution record with its flags.
#include <cmath>

#include "mip/miptest.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/heur/mipheur.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/model/load.h"

namespace {

class MipHeurTest : public MipTest {};

TEST_F(MipHeurTest, LocalSearchDefaults) {
  LocalSearchOptions o;
  mipheur5_ls_defaults(nullptr, &o);
  EXPECT_EQ(o.tune1, 20000);
  EXPECT_EQ(o.tune2, 8.0);
  EXPECT_EQ(o.target, 1e75);
  EXPECT_EQ(o.tune4, 20.0);
  EXPECT_EQ(o.range1, 2147483647);
  EXPECT_EQ(o.range2, 2147483647);
  EXPECT_EQ(o.start_mode, -1);
  EXPECT_EQ(o.effort, 0);
  mipheur5_ls_defaults(env, &o);
  EXPECT_EQ(o.range1, 1);
  EXPECT_EQ(o.range2, 1);
  EXPECT_EQ(o.start_mode, 0);
  EXPECT_EQ(o.target_fraction, 0.0);
  EXPECT_EQ(o.effort, 0);
  ASSERT_EQ(zlvparams_set_int(env, 2192, -3), 0);
  ASSERT_EQ(zlvparams_set_long(env, 2183, 5), 0);
  mipheur5_ls_defaults(env, &o);
  EXPECT_EQ(o.range1, -3);
  EXPECT_EQ(o.effort, 5);
  EXPECT_EQ(o.start_data, nullptr);
}

TEST_F(MipHeurTest, CheckedOfferOfARecord) {
  load(2, "II", {0, 0}, {3, 3});  // min x1 + x2, x1 + x2 <= 100
  ASSERT_EQ(mip_resetmipdata(env, lp), 0);
  ASSERT_EQ(mipsoln_setupsearch(env, lp, 0, 0, nullptr), 0);
  MipSearchState *s = lp->mipdata->search;
  auto make = [&](double a, double b, double obj) {
    const double x[2] = {a, b};
    MipSolution *r = nullptr;
    EXPECT_EQ(mipincum_solution_new(env, lp, 0, 0, 0, 2, obj, x, nullptr, nullptr, -1, &r), 0);
    return r;
  };
  struct Case {
    const char *name;
    double a, b;
    int check, mark;
    int accepted;
    double objective;  // 1e75: rejected
  };
  // Checks off: offered as it is. A fractional record with the check is
  // rejected; the mark flag does not save it on a problem that is its own
  // original.
  const Case cases[] = {
      {"no checks", 2, 2, 0, 0, 1, 4.0},
      {"fractional, checked", 0.5, 0.5, 1, 0, 0, 1e75},
      {"fractional, checked, mark", 0.5, 0.5, 1, 1, 0, 1e75},
      {"integral, checked, better", 1, 1, 1, 0, 1, 2.0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    MipSolution *r = make(c.a, c.b, c.a + c.b);
    int acc = -1;
    double obj = c.a + c.b;
    EXPECT_EQ(mipheur_offer_solution(env, s, nullptr, lp, nullptr, lp, r, c.check, 0, c.mark, &acc, &obj), 0);
    EXPECT_EQ(acc, c.accepted);
    EXPECT_EQ(obj, c.objective);
    // The record stays the caller's.
    ASSERT_NE(r->x, nullptr);
    EXPECT_EQ(r->x[0], c.a);
    mipincum_solution_free(env, &r);
  }
  EXPECT_EQ(mipincum_get_sol_objective(s->incumbent), 2.0);
}

}  // namespace
