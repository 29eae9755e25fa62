// Dual phase 1 kept up to date pivot by pivot: at every pass of the dual
// loop the boxes (values and directions) equal a full re-marking of every
// column by the reduced costs, the basic values equal a fresh solve of
// the phase-1 right-hand side, and a built column heap holds exactly the
// eligible columns keyed by their current reduced costs.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/support.h"
#include "zelvo.h"
#include "zelvo/env/env.h"
#include "zelvo/lu/lu.h"
#include "zelvo/model/load.h"
#include "zelvo/model/solution.h"
#include "zelvo/simplex/dualopt.h"
#include "zelvo/simplex/price_core.h"

using pricecore::clock_of;

namespace {

struct Watch {
  int passes = 0;
  int phase1_passes = 0;
  int box_faults = 0;
  int heap_checks = 0;
  int heap_faults = 0;
  double worst = 0.0;
};

// The column heap, when it is built, against the columns a fresh scan
// would take: dual infeasible beyond the tolerance, upper box flag, both
// bounds finite; each member keyed by its reduced cost.
void check_column_heap(const ZLVLP *lp, Watch *wt) {
  const DualSimplexWork *w = lp->dual;
  const CandidateHeap &h = w->col_heap;
  if (w->box_upper == nullptr || h.mode != 0 /* heap */ || h.fresh != 0) return;
  ++wt->heap_checks;
  const LpData *d = lp->lpdata;
  const double *dj = solution_redcost(lp->solution);
  for (int32_t j = 0; j < h.n; ++j) {
    const bool eligible = dj[j] < -w->tol_ratio && w->box_upper[j] != 0 && d->ub[j] < 1e20 && d->lb[j] > -1e20;
    const bool present = h.positions[j] >= 0;
    if (eligible != present || (present && h.scores[j] != dj[j])) ++wt->heap_faults;
  }
}

int watch_phase1(ZLVCENVptr cenv, void *cbdata, int, void *handle) {
  auto *wt = static_cast<Watch *>(handle);
  auto *lp = static_cast<ZLVLP *>(cbdata);
  DualSimplexWork *w = lp->dual;
  ++wt->passes;
  if (w == nullptr || w->phase != 1 || lp->factor == nullptr || !lp->factor->valid) return 0;
  ++wt->phase1_passes;
  const LpData *d = lp->lpdata;
  const int32_t *stat = solution_colstat(lp->solution);
  const double *dj = solution_redcost(lp->solution);
  for (int32_t j = 0; j < d->icols_art; ++j) {
    double want = 0.0;
    int32_t lower = 0, upper = 0;
    const bool excluded = j < d->icols && lp->simplex->icol[j] == 2;
    if (j < d->icols && stat[j] != 1 && !excluded) {
      const bool infeasible = dj[j] < -w->tol_ratio;
      if (stat[j] == 3)
        want = infeasible ? 1.0 : -1.0;
      else if (infeasible)
        want = stat[j] == 2 ? -1.0 : 1.0;
      upper = infeasible ? 1 : 0;
      lower = 1 - upper;
    }
    if (w->box_value[j] != want || w->box_lower[j] != lower || w->box_upper[j] != upper)
      ++wt->box_faults;
  }
  check_column_heap(lp, wt);
  const int32_t m = d->rows;
  const double *xb = solution_basicval(lp->solution);
  std::vector<double> kept(xb, xb + m);
  dualopt_recompute_basic(lp, clock_of(const_cast<ZLVENV *>(cenv)));
  for (int32_t i = 0; i < m; ++i) wt->worst = std::fmax(wt->worst, std::fabs(kept[size_t(i)] - xb[i]));
  return 0;
}

void expect_follow(ZLVENVptr env, ZLVLPptr lp, int min_phase1) {
  Watch wt;
  ASSERT_EQ(ZLVsetlpcallbackfunc(env, watch_phase1, &wt), 0);
  const int st = ZLVdualopt(env, lp);
  ZLVsetlpcallbackfunc(env, nullptr, nullptr);
  ASSERT_EQ(st, 0);
  EXPECT_GE(wt.phase1_passes, min_phase1);
  EXPECT_EQ(wt.box_faults, 0);
  EXPECT_EQ(wt.heap_faults, 0) << "over " << wt.heap_checks << " checks";
  EXPECT_LT(wt.worst, 1e-7);
}

// min -x - y - z over x + y + z <= 4, x - y - z >= -2, y + 2z <= 5, x, y
// >= 0 unbounded above and z free: the slack start prices x and y
// infeasible and z, a free column with a nonzero reduced cost, too.
TEST(DualPhase1, SmallLpWithFreeColumnFollowsEveryPivot) {
  int st = 0;
  ZLVENVptr env = ZLVopenZELVO(&st);
  ASSERT_NE(env, nullptr);
  ZLVsetintparam(env, ZLVPARAM_Threads, 1);
  // Presolve would solve the model before the dual loop sees it.
  ZLVsetintparam(env, ZLVPARAM_Preprocessing_Presolve, 0);
  ZLVLPptr lp = ZLVcreateprob(env, &st, "small");
  const double obj[] = {-1, -1, -1};
  const double rhs[] = {4, -2, 5};
  const char sense[] = {'L', 'G', 'L'};
  const ZLVNNZ beg[] = {0, 2, 5};
  const int cnt[] = {2, 3, 3};
  const int ind[] = {0, 1, 0, 1, 2, 0, 1, 2};
  const double val[] = {1, 1, 1, -1, 1, 1, -1, 2};
  const double lb[] = {0, 0, -ZLV_INFBOUND};
  const double ub[] = {ZLV_INFBOUND, ZLV_INFBOUND, ZLV_INFBOUND};
  ASSERT_EQ(ZLVcopylp(env, lp, 3, 3, 1, obj, rhs, sense, beg, cnt, ind, val, lb, ub, nullptr), 0);
  expect_follow(env, lp, 1);
  int solstat = 0;
  double objval = 0.0;
  ASSERT_EQ(ZLVsolution(env, lp, &solstat, &objval, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(solstat, 1);
  EXPECT_NEAR(objval, -4.0, 1e-9);
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
}

struct ModelCase {
  const char *name;
  long itlim;       // 0: no limit
  int min_phase1;   // phase-1 passes the start must give
};

class DualPhase1Models : public ::testing::TestWithParam<ModelCase> {};

TEST_P(DualPhase1Models, BoxesAndBasicValuesFollowEveryPivot) {
  const ModelCase &c = GetParam();
  int st = 0;
  ZLVENVptr env = ZLVopenZELVO(&st);
  ASSERT_NE(env, nullptr);
  ZLVsetintparam(env, ZLVPARAM_Threads, 1);
  ZLVLPptr lp = ZLVcreateprob(env, &st, c.name);
  const std::string path = zelvo_test::data_path(std::string("netlib/") + c.name + ".mps.gz");
  ASSERT_EQ(ZLVreadcopyprob(env, lp, path.c_str(), nullptr), 0);
  if (c.itlim > 0) {
    ASSERT_EQ(ZLVsetlongparam(env, ZLV_PARAM_ITLIM, c.itlim), 0);
  }
  expect_follow(env, lp, c.min_phase1);
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
}

// Models whose cold start is dual infeasible, with at least the phase-1
// passes each gives today (greenbea's first few hundred iterations are all
// phase 1); free columns (etamacro, perold, pilot4), ranged rows and long
// phase-1 runs among them. On pilot the columns of the ratio test alone
// miss boxes whose reduced cost crossed the edge within the tolerance.
INSTANTIATE_TEST_SUITE_P(Netlib, DualPhase1Models,
                         ::testing::Values(ModelCase{"greenbea", 400, 100}, ModelCase{"afiro", 0, 3},
                                           ModelCase{"bandm", 0, 100}, ModelCase{"etamacro", 0, 100},
                                           ModelCase{"scagr7", 0, 20}, ModelCase{"stair", 0, 40},
                                           ModelCase{"perold", 0, 60}, ModelCase{"pilot4", 0, 50}, ModelCase{"pilot", 0, 300}),
                         [](const auto &info) { return zelvo_test::test_name(info.param.name); });

}  // namespace
