// Local-search option defaults with and without an environment, and the
// checked offer of a held solution record with its flags.
#include <cmath>
#include <new>

#include "mip/miptest.h"
#include "support/newfault.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/heur/heurmgr.h"
#include "zelvo/heur/mipheur.h"
#include "zelvo/mip/mipcpool.h"
#include "zelvo/mip/mipcutlist.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipworker.h"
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
    bool foreign;  // the record's problem is not the original
    int accepted;
    double objective;  // 1e75: rejected
  };
  // Checks off: offered as it is. A fractional record with the check is
  // rejected; the mark flag does not save it on a problem that is its own
  // original, but on a derived one it is offered, marked.
  const Case cases[] = {
      {"no checks", 2, 2, 0, 0, false, 1, 4.0},
      {"fractional, checked", 0.5, 0.5, 1, 0, false, 0, 1e75},
      {"fractional, checked, mark", 0.5, 0.5, 1, 1, false, 0, 1e75},
      {"integral, checked, better", 1, 1, 1, 0, false, 1, 2.0},
      {"fractional, checked, mark, derived", 0.5, 0.5, 1, 1, true, 1, 1.0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    MipSolution *r = make(c.a, c.b, c.a + c.b);
    int acc = -1;
    double obj = c.a + c.b;
    ZLVLP *original = c.foreign ? nullptr : lp;
    EXPECT_EQ(mipheur_offer_solution(env, s, nullptr, lp, nullptr, original, r, c.check, 0, c.mark, &acc, &obj), 0);
    EXPECT_EQ(acc, c.accepted);
    EXPECT_EQ(obj, c.objective);
    EXPECT_EQ(mipincum_solution_get_mark(r), c.foreign ? 1 : 0);
    // The record stays the caller's.
    ASSERT_NE(r->x, nullptr);
    EXPECT_EQ(r->x[0], c.a);
    mipincum_solution_free(env, &r);
  }
  EXPECT_EQ(mipincum_get_sol_objective(s->incumbent), 1.0);
  EXPECT_EQ(mipincum_get_sol_unchecked(s->incumbent), 1);
}

// A heuristic cut goes to the global list, or to a pool slot that is merged
// and flushed to the LP at once. A slot the pool does not have takes
// nothing; running out of memory copying the row is a status, not an
// exception.
TEST_F(MipHeurTest, HeuristicCutToListOrSlot) {
  load(2, "II", {0, 0}, {3, 3});
  ASSERT_EQ(mip_resetmipdata(env, lp), 0);
  ASSERT_EQ(mipsoln_setupsearch(env, lp, 0, 0, nullptr), 0);
  ASSERT_EQ(mip_newworkerctx(env, lp), 0);
  MipSearchState *s = lp->mipdata->search;
  MipWorkerContext *w = lp->mipdata->worker;
  if (s->cutlists[0] == nullptr) {
    ASSERT_EQ(mipcpool_newcutlist(env, 4, 16, kCutDupExact, 0, nullptr, &s->cutlists[0]), 0);
  }
  const int32_t ind[2] = {0, 1};
  const double val[2] = {1.0, 1.0};
  const int32_t before = mipcpool_cutcount(s->cutlists[0]);
  ASSERT_EQ(heurmgr_add_cut(env, s, nullptr, nullptr, nullptr, 0, 1.0, 1e10, 2, ind, val, 'G', 0, 0, 0), 0);
  EXPECT_EQ(mipcpool_cutcount(s->cutlists[0]), before + 1);
  EXPECT_EQ(val[0], 1.0);  // the caller's row is not normalised in place

  CutPool *pool = nullptr;
  ASSERT_EQ(mipcpool_newpool(env, 0, kCutDupParallel, &pool), 0);
  ASSERT_EQ(mipcpool_setslots(env, pool, 1), 0);
  const int32_t rows = lp->lpdata->rows;
  for (int32_t slot : {-1, 1}) {
    SCOPED_TRACE(slot);
    EXPECT_EQ(heurmgr_add_cut(env, s, lp, pool, w, 0, 1.0, 1e10, 2, ind, val, 'G', 0, slot, 1), 1004);
    EXPECT_EQ(lp->lpdata->rows, rows);
  }
  int st = -1;
  bool escaped = false;
  newfault::arm(0);
  try {
    st = heurmgr_add_cut(env, s, lp, pool, w, 0, 1.0, 1e10, 2, ind, val, 'G', 0, 0, 1);
  } catch (const std::bad_alloc &) {
    escaped = true;
  }
  newfault::disarm();
  EXPECT_FALSE(escaped);
  EXPECT_EQ(st, 1001);
  EXPECT_EQ(lp->lpdata->rows, rows);
  EXPECT_EQ(heurmgr_add_cut(env, s, lp, pool, w, 0, 1.0, 1e10, 2, ind, val, 'G', 0, 0, 1), 0) << errors;
  EXPECT_EQ(lp->lpdata->rows, rows + 1);
  mipcpool_freepool(env, &pool);
}

}  // namespace
