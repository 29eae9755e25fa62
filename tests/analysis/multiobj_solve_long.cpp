// The multi-objective solve on miplib3 models with a second objective of
// lower priority (the sum of the columns, minimised): level one reaches the
// known optimum, and level two equals a direct solve of the model with the
// second objective under the row "objective <= level-one value".
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/support.h"
#include "zelvo.h"

namespace {

void check_model(const std::string &model) {
  SCOPED_TRACE(model);
  const double opt = zelvo_test::known_optimum("miplib3", model);
  int st = 0;
  ZLVENVptr env = ZLVopenZELVO(&st);
  ASSERT_NE(env, nullptr);
  ZLVsetintparam(env, ZLV_PARAM_SCRIND, 0);
  ZLVsetintparam(env, ZLV_PARAM_MULTIOBJDISPLAY, 0);
  ZLVsetdblparam(env, ZLV_PARAM_EPGAP, 0.0);
  ZLVsetdblparam(env, ZLV_PARAM_EPAGAP, 0.0);
  const std::string file = zelvo_test::data_path("miplib3/" + model + ".mps.gz");
  ZLVLPptr lp = ZLVcreateprob(env, &st, model.c_str());
  ASSERT_EQ(ZLVreadcopyprob(env, lp, file.c_str(), nullptr), 0);
  const int n = ZLVgetnumcols(env, lp);
  std::vector<double> c(static_cast<size_t>(n)), ones(static_cast<size_t>(n), 1.0);
  std::vector<int> all(static_cast<size_t>(n));
  for (int j = 0; j < n; ++j) all[size_t(j)] = j;
  ASSERT_EQ(ZLVgetobj(env, lp, c.data(), 0, n - 1), 0);
  ASSERT_EQ(ZLVsetnumobjs(env, lp, 2), 0);
  ASSERT_EQ(ZLVmultiobjchgattribs(env, lp, 0, 0, 1, 2, 0, 0, nullptr), 0);
  ASSERT_EQ(ZLVmultiobjsetobj(env, lp, 1, n, all.data(), ones.data(), 0, 1, 1, 0, 0, nullptr), 0);
  ASSERT_EQ(ZLVmultiobjopt(env, lp, nullptr), 0);
  EXPECT_EQ(ZLVgetstat(env, lp), 301);
  ASSERT_EQ(ZLVmultiobjgetnumsolves(env, lp), 2);
  double level1 = 0, v0 = 0, v1 = 0;
  ASSERT_EQ(ZLVmultiobjgetdblinfo(env, lp, 0, &level1, 14), 0);
  EXPECT_NEAR(level1, opt, 1e-6 * std::max(1.0, std::fabs(opt)));
  ASSERT_EQ(ZLVmultiobjgetobjval(env, lp, 0, &v0), 0);
  ASSERT_EQ(ZLVmultiobjgetobjval(env, lp, 1, &v1), 0);
  EXPECT_NEAR(v0, opt, 1e-6 * std::max(1.0, std::fabs(opt)));

  // The second level by hand: the model with the level-one row.
  ZLVLPptr ref = ZLVcreateprob(env, &st, "ref");
  ASSERT_EQ(ZLVreadcopyprob(env, ref, file.c_str(), nullptr), 0);
  std::vector<int> ind;
  std::vector<double> val;
  for (int j = 0; j < n; ++j)
    if (c[size_t(j)] != 0) {
      ind.push_back(j);
      val.push_back(c[size_t(j)]);
    }
  double off = 0;
  ZLVgetobjoffset(env, ref, &off);
  const double rhs = level1 - off;
  const int beg = 0;
  ASSERT_EQ(ZLVaddrows(env, ref, 0, 1, int(ind.size()), &rhs, "L", &beg, ind.data(), val.data(), nullptr, nullptr), 0);
  ASSERT_EQ(ZLVchgobj(env, ref, n, all.data(), ones.data()), 0);
  ASSERT_EQ(ZLVchgobjoffset(env, ref, 0.0), 0);
  ASSERT_EQ(ZLVmipopt(env, ref), 0);
  double z = 0;
  ASSERT_EQ(ZLVgetobjval(env, ref, &z), 0);
  EXPECT_NEAR(v1, z, 1e-6 * std::max(1.0, std::fabs(z)));
  ZLVfreeprob(env, &ref);
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
}

TEST(MultiObjSolveLong, Miplib3SecondObjective) {
  for (const char *m : {"p0033", "stein27", "flugpl"}) check_model(m);
}

}  // namespace
