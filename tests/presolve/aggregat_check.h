// Checks of a presolve state after the aggregator: the copies agree, the
// activities are fresh, and a solution of the original model satisfies
// every row left with the objective's value kept.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/support.h"
#include "zelvo.h"
#include "zelvo/env/env.h"
#include "zelvo/model/load.h"
#include "zelvo/presolve/aggregat.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/runtime/detmt.h"

namespace aggcheck {

// Matches the two matrix copies in both directions. Every entry of a row with a positive count
// must occur in its column with exactly the same value, and the entry totals must then agree, so a
// column entry that no row holds shows up as a surplus. The stored activities are compared with a
// fresh computation afterwards.
inline void expect_consistent(PresolveState *ps) {
  int64_t row_entries = 0, col_entries = 0;
  for (int32_t i = 0; i < ps->nrows; ++i) {
    if (ps->row_count[i] <= 0) continue;
    EXPECT_EQ(ps->row_end[i] - ps->row_start[i], ps->row_count[i]) << i;
    for (int64_t k = ps->row_start[i]; k < ps->row_end[i]; ++k) {
      const int32_t j = ps->row_colidx[k];
      // Being an ASSERT, this leaves the helper at once, before the column's range is read, but
      // the calling test carries on.
      ASSERT_GE(ps->col_count0[j], 0) << "row " << i << " holds removed column " << j;
      // Strictly ascending columns also rule out duplicates, which the comparison of totals relies
      // on.
      if (k > ps->row_start[i]) {
        EXPECT_LT(ps->row_colidx[k - 1], j);
      }
      bool found = false;
      for (int64_t t = ps->col_start[j]; t < ps->col_end[j] && !found; ++t)
        found = ps->col_rowidx[t] == i && ps->col_value[t] == ps->row_value[k];
      EXPECT_TRUE(found) << i << "," << j;
      ++row_entries;
    }
  }
  for (int32_t j = 0; j < ps->ncols; ++j)
    if (ps->col_count0[j] > 0) col_entries += ps->col_end[j] - ps->col_start[j];
  EXPECT_EQ(row_entries, col_entries);
  // The recomputation overwrites ps->activity, so the incremental values are copied first; the
  // state is left with the recomputed ones.
  std::vector<RowActivity> kept(ps->activity, ps->activity + ps->nrows);
  preutil_row_activities(ps, detmt_dummy_clock());
  for (int32_t i = 0; i < ps->nrows; ++i) {
    if (ps->row_count[i] <= 0) continue;
    EXPECT_DOUBLE_EQ(kept[i].min, ps->activity[i].min) << i;
    EXPECT_DOUBLE_EQ(kept[i].max, ps->activity[i].max) << i;
    EXPECT_EQ(kept[i].min_inf, ps->activity[i].min_inf) << i;
    EXPECT_EQ(kept[i].max_inf, ps->activity[i].max_inf) << i;
  }
}

// x holds values of the state's columns (the model's own, then range
// columns); z the objective value at x.
inline void expect_point_holds(const PresolveState *ps, const std::vector<double> &x, double z) {
  double xmax = 1;
  for (double v : x) xmax = std::max(xmax, std::fabs(v));
  for (int32_t i = 0; i < ps->nrows; ++i) {
    // Only removed rows (negative count) are skipped. An empty row is still tested, with activity
    // 0 against its right-hand side.
    if (ps->row_count[i] < 0) continue;
    double act = 0, mag = std::fabs(ps->rhs[i]);
    for (int64_t k = ps->row_start[i]; k < ps->row_end[i]; ++k) {
      act += ps->row_value[k] * x[size_t(ps->row_colidx[k])];
      mag += std::fabs(ps->row_value[k] * x[size_t(ps->row_colidx[k])]);
    }
    // The tolerance grows with the size of the terms, not of their sum: 1000 - 999 = 1 gives mag
    // 2000 and a tolerance of about 2e-3.
    const double tol = 1e-6 * (1 + mag);
    if (ps->sense[i] != 'G') {
      EXPECT_LE(act, ps->rhs[i] + tol) << "row " << i;
    }
    // Any sense other than 'L' and 'G' passes through both tests and so must hold as an equality;
    // for a ranged row, the range column takes up the difference.
    if (ps->sense[i] != 'L') {
      EXPECT_GE(act, ps->rhs[i] - tol) << "row " << i;
    }
  }
  // Removed columns add nothing to the sum, so their cost must have moved to the remaining columns
  // or to obj_offset for z to be met.
  double obj = ps->obj_offset, omag = std::fabs(ps->obj_offset);
  for (int32_t j = 0; j < ps->ncols; ++j) {
    if (ps->col_count0[j] < 0) continue;
    obj += ps->obj[j] * x[size_t(j)];
    omag += std::fabs(ps->obj[j] * x[size_t(j)]);
    EXPECT_GE(x[size_t(j)], ps->lb[j] - 1e-6 * xmax) << "column " << j;
    EXPECT_LE(x[size_t(j)], ps->ub[j] + 1e-6 * xmax) << "column " << j;
  }
  EXPECT_NEAR(obj, z, 1e-7 * (1 + omag + std::fabs(z)));
}

// Solves a netlib model, aggregates its presolve state and checks it.
// Returns the substitutions made.
inline int64_t netlib_check(const std::string &model, int ineq_ok) {
  int st = 0;
  ZLVENV *env = ZLVopenZELVO(&st);
  ZLVLP *lp = ZLVcreateprob(env, &st, model.c_str());
  const std::string path = zelvo_test::data_path("netlib/" + model + ".mps.gz");
  EXPECT_EQ(ZLVreadcopyprob(env, lp, path.c_str(), nullptr), 0);
  EXPECT_EQ(ZLVlpopt(env, lp), 0);
  const int n = ZLVgetnumcols(env, lp), m = ZLVgetnumrows(env, lp);
  std::vector<double> x(static_cast<size_t>(n)), slack(static_cast<size_t>(m));
  double z = 0;
  EXPECT_EQ(ZLVgetx(env, lp, x.data(), 0, n - 1), 0);
  EXPECT_EQ(ZLVgetslack(env, lp, slack.data(), 0, m - 1), 0);
  EXPECT_EQ(ZLVgetobjval(env, lp, &z), 0);
  ZLVENV *e = env->inner;
  EXPECT_EQ(preutil_create_presolve(e, lp, nullptr, 2, 0, 0), 0);
  PresolveState *ps = lp->presolve;
  // Range columns take the row activity minus the right-hand side.
  for (int i = 0; i < m; ++i)
    if (lp->lpdata->sense[i] == 'R') x.push_back(slack[size_t(i)]);
  // expect_point_holds indexes x by state column, so the model's columns and the appended range
  // values must together number ncols.
  EXPECT_EQ(int32_t(x.size()), ps->ncols);
  EXPECT_EQ(aggregat_aggregate(e, lp, nullptr, ineq_ok), 0);
  // Read while the problem still exists, since ps is reached through lp, which is freed below.
  const int64_t subs = ps->agg_substitutions;
  expect_consistent(ps);
  // A substitution through an inequality row need not hold with equality at the solved point, so
  // the point is tested only when such rows are not permitted.
  if (!ineq_ok) expect_point_holds(ps, x, z);
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
  return subs;
}

}  // namespace aggcheck
