// Dual phase 1 kept up to date pivot by pivot: at every pass of the dual
// loop the boxes follow the reduced costs by the re-marking rule and the
// basic values equal a fresh solve of the phase-1 right-hand side.
#include <gtest/gtest.h>

#include <cmath>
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
  double worst = 0.0;
};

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
    const bool excluded = j < d->icols && lp->simplex->icol[j] == 2;
    if (j < d->icols && stat[j] != 1 && !excluded) {
      if (stat[j] == 3)
        want = dj[j] < -w->tol_ratio ? 1.0 : -1.0;
      else if (dj[j] < -w->tol_ratio)
        want = stat[j] == 2 ? -1.0 : 1.0;
    }
    if (w->box_value[j] != want) ++wt->box_faults;
  }
  const int32_t m = d->rows;
  const double *xb = solution_basicval(lp->solution);
  std::vector<double> kept(xb, xb + m);
  dualopt_recompute_basic(lp, clock_of(const_cast<ZLVENV *>(cenv)));
  for (int32_t i = 0; i < m; ++i) wt->worst = std::fmax(wt->worst, std::fabs(kept[size_t(i)] - xb[i]));
  return 0;
}

TEST(DualPhase1, BoxesAndBasicValuesFollowEveryPivot) {
  int st = 0;
  ZLVENVptr env = ZLVopenZELVO(&st);
  ASSERT_NE(env, nullptr);
  ZLVsetintparam(env, ZLVPARAM_Threads, 1);
  ZLVLPptr lp = ZLVcreateprob(env, &st, "greenbea");
  ASSERT_EQ(ZLVreadcopyprob(env, lp, zelvo_test::data_path("netlib/greenbea.mps.gz").c_str(), nullptr), 0);
  // The first few hundred iterations of greenbea are in phase 1.
  ASSERT_EQ(ZLVsetlongparam(env, ZLV_PARAM_ITLIM, 400), 0);
  Watch wt;
  ASSERT_EQ(ZLVsetlpcallbackfunc(env, watch_phase1, &wt), 0);
  ASSERT_EQ(ZLVdualopt(env, lp), 0);
  ZLVsetlpcallbackfunc(env, nullptr, nullptr);
  EXPECT_GT(wt.phase1_passes, 100);
  EXPECT_EQ(wt.box_faults, 0);
  EXPECT_LT(wt.worst, 1e-7);
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
}

}  // namespace
