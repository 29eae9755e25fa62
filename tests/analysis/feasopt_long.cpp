// Feasibility relaxation on real models: each model gets the row
// "objective <= optimum - d" (d = max(1, 1e-3 |optimum|)), which makes it
// infeasible, and only that row is relaxable. Every mode finds the least
// violation d (count 1, squares 1/2 d^2 by the diagonal form); the
// two-phase modes then reach the known optimum, and the problem is given
// back as it was (the same SAV file before and after).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/support.h"
#include "zelvo.h"

namespace {

std::string slurp(const std::string &file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void check_model(const std::string &folder, const std::string &model, bool mip) {
  const double opt = zelvo_test::known_optimum(folder, model);
  const double d = std::max(1.0, 1e-3 * std::fabs(opt));
  for (int mode = 0; mode <= 5; ++mode) {
    if (mip && mode >= 4) continue;  // a MIQP phase I is not what these models test
    SCOPED_TRACE(model + " mode " + std::to_string(mode));
    int st = 0;
    ZLVENVptr env = ZLVopenZELVO(&st);
    ASSERT_NE(env, nullptr);
    ZLVsetintparam(env, ZLV_PARAM_SCRIND, 0);
    ZLVLPptr lp = ZLVcreateprob(env, &st, model.c_str());
    const std::string ext = ".mps.gz";
    ASSERT_EQ(ZLVreadcopyprob(env, lp, zelvo_test::data_path(folder + "/" + model + ext).c_str(), nullptr), 0);
    const int n = ZLVgetnumcols(env, lp);
    std::vector<double> c(static_cast<size_t>(n));
    ASSERT_EQ(ZLVgetobj(env, lp, c.data(), 0, n - 1), 0);
    double offset = 0;
    ZLVgetobjoffset(env, lp, &offset);
    std::vector<int> ind;
    std::vector<double> val;
    for (int j = 0; j < n; ++j)
      if (c[size_t(j)] != 0) {
        ind.push_back(j);
        val.push_back(c[size_t(j)]);
      }
    const double rhs = opt - d - offset;
    const int beg = 0;
    ASSERT_EQ(ZLVaddrows(env, lp, 0, 1, int(ind.size()), &rhs, "L", &beg, ind.data(), val.data(), nullptr, nullptr), 0);
    // Names of their own: the long cases may run side by side.
    const std::string stem = ::testing::TempDir() + "feasopt_" + model + "_" + std::to_string(mode);
    const std::string before = stem + "_before.sav";
    const std::string after = stem + "_after.sav";
    if (mip) {
      // The result leaves a MIP start, removed again below; an added and
      // removed start gives the file before the same (empty) start section.
      const int sbeg = 0, sind = 0, effort = 0;
      const double sval = 0;
      ASSERT_EQ(ZLVaddmipstarts(env, lp, 1, 1, &sbeg, &sind, &sval, &effort, nullptr), 0);
      ASSERT_EQ(ZLVdelmipstarts(env, lp, 0, 0), 0);
    }
    ASSERT_EQ(ZLVwriteprob(env, lp, before.c_str(), nullptr), 0);
    const int m = ZLVgetnumrows(env, lp);
    std::vector<double> pref(size_t(m), 0.0);
    pref[size_t(m - 1)] = 1.0;
    ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_FEASOPTMODE, mode), 0);
    ASSERT_EQ(ZLVfeasopt(env, lp, pref.data(), nullptr, nullptr, nullptr), 0);
    const int stat = ZLVgetstat(env, lp);
    double z = 0;
    ASSERT_EQ(ZLVgetobjval(env, lp, &z), 0);
    const double tol = mip ? 1e-4 * std::max(1.0, std::fabs(opt)) : 1e-6 * std::max(1.0, std::fabs(opt));
    if (mode % 2 == 1) {
      EXPECT_EQ(stat, mip ? 121 + (mode - 1) : 15 + (mode - 1));
      EXPECT_NEAR(z, opt, tol);
    } else {
      EXPECT_EQ(stat, mip ? 120 + mode : 14 + mode);
      const double measure = mode == 0 ? d : mode == 2 ? 1.0 : 0.5 * d * d;
      EXPECT_NEAR(z, measure, mode == 4 ? 1e-5 * measure : 1e-6 * std::max(1.0, measure));
    }
    // The model alone is compared: a SAV file carries the basis when
    // advanced starts are on, and a mixed-integer result leaves its values
    // as the only MIP start.
    ZLVsetintparam(env, ZLV_PARAM_ADVIND, 0);
    if (mip) {
      EXPECT_EQ(ZLVgetnummipstarts(env, lp), 1);
      ASSERT_EQ(ZLVdelmipstarts(env, lp, 0, 0), 0);
    }
    ASSERT_EQ(ZLVwriteprob(env, lp, after.c_str(), nullptr), 0);
    EXPECT_TRUE(slurp(before) == slurp(after));
    std::remove(before.c_str());
    std::remove(after.c_str());
    ZLVfreeprob(env, &lp);
    ZLVcloseZELVO(&env);
  }
}

TEST(FeasoptLong, Netlib) {
  for (const char *m : {"afiro", "sc50a", "adlittle", "blend", "kb2", "share2b"})
    check_model("netlib", m, false);
}

TEST(FeasoptLong, Miplib3) {
  for (const char *m : {"p0033", "stein27", "flugpl"}) check_model("miplib3", m, true);
}

}  // namespace
