// Netlib models solved by the dual simplex with some rows disabled, then
// with every row enabled again (under the activation, by the basis
// positions of the rows' logicals, or after the release): the second solve
// reaches the model's known optimum.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/support.h"
#include "zelvo.h"
#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/model/load.h"
#include "zelvo/model/solution.h"
#include "zelvo/simplex/disable.h"
#include "zelvo/simplex/lpsolve.h"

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

double objective(ZLVENV *env, ZLVLP *lp) {
  double z = 0;
  int stat = 0;
  solution_compute(env, lp, &stat, &z, nullptr, nullptr, nullptr, nullptr, 0, -1, 0, -1);
  return z;
}

struct Case {
  const char *model;
  std::vector<int32_t> rows;  // rows whose removal lowers the optimum
  bool enable_under_activation;
};

class DisableNetlib : public ::testing::TestWithParam<Case> {};

TEST_P(DisableNetlib, RowsDisabledThenRestoredGiveTheSameOptimum) {
  const Case c = GetParam();
  const double z = known_optimum(c.model);
  int st = 0;
  ZLVENV *env = env_openzelvo(&st);
  ZLVLP *lp = ZLVcreateprob(env, &st, c.model);
  ASSERT_EQ(ZLVreadcopyprob(env, lp, zelvo_test::data_path(std::string("netlib/") + c.model + ".mps.gz").c_str(), nullptr), 0);
  zlvparams_set_int(env, ZLV_PARAM_SIMDISPLAY, 0);
  const int32_t m = lp->lpdata->rows;
  const std::vector<double> rhs(lp->lpdata->rhs, lp->lpdata->rhs + m);
  const std::vector<int32_t> &rows = c.rows;
  ASSERT_EQ(disable_add_row_array(env, lp, int32_t(rows.size()), rows.data()), 0);
  ASSERT_EQ(disable_build(env, lp), 0);
  ASSERT_EQ(lpsolve_dual(env, lp, nullptr), 0);
  // The rows are out: the relaxation's optimum lies below the model's.
  EXPECT_EQ(lp->solstat, 1) << c.model;
  EXPECT_LT(objective(env, lp), z - 1e-3 * std::fmax(1.0, std::fabs(z))) << c.model;
  for (int32_t r : rows) EXPECT_EQ(lp->lpdata->rhs[r], 0.0) << r;
  // The disabled rows' logicals stay basic: enable the rows by their
  // positions, with their values, before or after the release.
  ASSERT_NE(lp->solution, nullptr);
  std::vector<double> act(size_t(m), 0.0);
  disable_row_activities(env, lp, act.data());
  std::vector<int32_t> positions;
  const int32_t *head = solution_head(lp->solution);
  const LpData *d = lp->lpdata;
  for (int32_t p = 0; p < m; ++p) {
    const int32_t j = head[p];
    if (j < d->cols || j >= d->icols_art) continue;
    const int32_t r = j < d->wcols ? d->matind[d->matbeg[j]] : d->slack_rows[j - d->wcols];
    if (d->disable->position[r] >= 0) positions.push_back(p);
  }
  ASSERT_EQ(positions.size(), rows.size());
  if (!c.enable_under_activation) disable_release(env, lp);
  ASSERT_EQ(disable_enable_rows_at_positions(env, lp, int32_t(positions.size()), positions.data(), act.data()), 0);
  EXPECT_EQ(disable_is_active(lp), 0);
  if (c.enable_under_activation) disable_release(env, lp);
  // The model as given, whatever scale the solve left the data in.
  std::vector<double> back(static_cast<size_t>(m));
  ASSERT_EQ(ZLVgetrhs(env, lp, back.data(), 0, m - 1), 0);
  EXPECT_EQ(back, rhs);
  ASSERT_EQ(lpsolve_dual(env, lp, nullptr), 0);
  EXPECT_EQ(lp->solstat, 1) << c.model;
  EXPECT_LE(std::fabs(objective(env, lp) - z), 1e-6 * std::fmax(1.0, std::fabs(z))) << c.model;
  disable_free(env, lp);
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
}

INSTANTIATE_TEST_SUITE_P(Models, DisableNetlib,
                         ::testing::Values(Case{"afiro", {2, 12}, true}, Case{"afiro", {2, 12}, false},
                                           Case{"sc50a", {3, 6}, true},
                                           Case{"adlittle", {3, 30}, true},
                                           Case{"adlittle", {3, 30}, false}));

}  // namespace
