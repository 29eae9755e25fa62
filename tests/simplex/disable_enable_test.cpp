// Enabling disabled rows: a logical appended to the LP after the row-wise
// copy was built enters the copy's products (extended accumulator
// included), and a tall model solved by the dual with dynamic rows, whose
// enabled rows extend the factor in place, reaches its known optimum.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/support.h"
#include "sxfixture.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/lu/simputil.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/simplex/disable.h"
#include "zelvo/simplex/lpsolve.h"
#include "zelvo/simplex/price.h"

using namespace sxtest;

TEST(DisableEnable, ArtificialAddedWhileARowIsHiddenEntersTheProductsOfTheCopy) {
  for (const bool extended : {false, true}) {
    // Rows 0 and 1 have slacks (columns 3, 4); the equality row 2 has x0 basic.
    Lp t(3, 3, {1, 2, 0,  //
                0, 1, 3,  //
                4, 0, 1},
         "LLE", {4, 5, 6});
    const LpData *d = t.lp->lpdata;
    ASSERT_EQ(d->icols_art, 5);
    int32_t *head = solution_head(t.lp->solution);
    int32_t *stat = t.stat();
    for (int32_t j = 0; j < t.N(); ++j) stat[j] = 0;
    for (int32_t j = d->wcols; j < d->icols_art; ++j) {
      head[d->slack_rows[j - d->wcols]] = j;
      stat[j] = 1;
    }
    head[2] = 0;
    stat[0] = 1;
    ASSERT_EQ(price_rowcopy_build(t.env, t.lp), 0);
    ASSERT_EQ(price_rowcopy_kind(t.lp->rowwise), 0);
    if (extended) {
      ASSERT_EQ(price_rowcopy_realloc_accumulator(t.env, t.lp), 0);
    }
    // A repair appended an artificial column on row 0 after the copy was
    // built, and it has left the basis since.
    const int32_t art = simputil_add_artificial(t.lp, 0);
    ASSERT_EQ(art, 5);
    stat[art] = 0;
    // Hiding row 0 keeps its nonbasic logicals visible, the artificial
    // among them; enabling it brings the model entries back.
    ASSERT_EQ(disable_build(t.env, t.lp), 0);
    const int32_t pos[] = {0};
    ASSERT_EQ(disable_rows_at_positions(t.env, t.lp, 1, pos), 0);
    for (const bool hidden : {true, false}) {
      if (!hidden) {
        ASSERT_EQ(disable_enable_rows_at_positions(t.env, t.lp, 1, pos, nullptr), 0);
      }
      ASSERT_TRUE(t.lp->rowwise->valid);
      // The pricing row of every pattern matches the dense reference over
      // the visible rows, the artificial's entry included.
      for (std::vector<double> rho : {std::vector<double>{2, 0, 0}, std::vector<double>{1, -3, 0.5}}) {
        DVec alpha(t.env, t.N());
        SVec sr(rho);
        price_row_times_matrix(&alpha.v, &sr.v, t.lp->rowwise, stat, nullptr, detmt_dummy_clock());
        std::vector<double> got(size_t(t.N()), 0.0);
        for (int32_t k = 0; k < alpha.v.nnz; ++k) {
          const int32_t j = alpha.v.indices[k];
          got[size_t(j)] = alpha.v.values[j] == kPriceListedZero ? 0.0 : alpha.v.values[j];
        }
        std::vector<double> ref = t.pivot_row(rho);
        if (hidden) {
          // Row 0's model entries are out of sight: only its logicals count.
          for (int32_t j = 0; j < d->cols; ++j) ref[size_t(j)] += (stat[j] == 2 ? -1.0 : 1.0) * t.column(j)[0] * rho[0];
        }
        for (int32_t j = 0; j < t.N(); ++j)
          EXPECT_NEAR(got[size_t(j)], ref[size_t(j)], 1e-12)
              << "extended " << extended << " hidden " << hidden << " column " << j;
      }
    }
    disable_release(t.env, t.lp);
    disable_free(t.env, t.lp);
  }
}

namespace {

double known_optimum(const std::string &model) {
  std::ifstream in(zelvo_test::data_path("netlib/optimal.tsv"));
  std::string line, name;
  double z = 0;
  while (std::getline(in, line)) {
    std::istringstream ls(line);
    if (ls >> name >> z && name == model) return z;
  }
  ADD_FAILURE() << "no optimum for " << model;
  return 0;
}

}  // namespace

TEST(DisableEnable, TallModelReachesItsOptimumWithDynamicRowsOnAndOff) {
  // agg: 488 rows, 163 columns, so the automatic setting runs the scheme.
  const double z = known_optimum("agg");
  for (const int mode : {-1, 0, 1}) {
    int st = 0;
    ZLVENV *env = env_openzelvo(&st);
    ZLVLP *lp = ZLVcreateprob(env, &st, "agg");
    ASSERT_EQ(ZLVreadcopyprob(env, lp, zelvo_test::data_path("netlib/agg.mps.gz").c_str(), nullptr), 0);
    zlvparams_set_int(env, ZLV_PARAM_SIMDISPLAY, 0);
    zlvparams_set_int(env, ZLV_PARAM_DYNAMICROWS, mode);
    ASSERT_EQ(ZLVdualopt(env, lp), 0);
    EXPECT_EQ(ZLVgetstat(env, lp), 1) << mode;
    double obj = 0;
    ASSERT_EQ(ZLVgetobjval(env, lp, &obj), 0);
    EXPECT_NEAR(obj, z, 1e-6 * std::fabs(z)) << mode;
    // Every row is back when the solve ends.
    int32_t out = -1;
    disable_get_list(lp, &out);
    EXPECT_EQ(out, 0) << mode;
    ZLVfreeprob(env, &lp);
    ZLVcloseZELVO(&env);
  }
}

