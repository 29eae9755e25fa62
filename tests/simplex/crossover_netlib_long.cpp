// The crossover on every netlib model: the optimal primal and dual values,
// moved into the interior of the bounds and given as a start by
// ZLVcopystart, lead the primal simplex through the primal crossover and
// the dual simplex through the dual crossover to the known optimum.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/support.h"
#include "zelvo.h"

namespace {

struct Point {
  std::vector<double> x, slack, dj, pi;
};

ZLVLPptr read_model(ZLVENVptr env, const std::string &model) {
  int st = 0;
  ZLVLPptr lp = ZLVcreateprob(env, &st, model.c_str());
  EXPECT_EQ(ZLVreadcopyprob(env, lp, zelvo_test::data_path("netlib/" + model + ".mps.gz").c_str(), nullptr), 0);
  return lp;
}

// The optimum moved 1% of the way to the middle of each finite box (a
// unit step inside a one-sided bound), so that no column sits at a bound.
Point interior_point(ZLVENVptr env, ZLVLPptr lp) {
  const int n = ZLVgetnumcols(env, lp), m = ZLVgetnumrows(env, lp);
  Point p{std::vector<double>(size_t(n)), {}, std::vector<double>(size_t(n)), std::vector<double>(size_t(m))};
  std::vector<double> lb(static_cast<size_t>(n)), ub(static_cast<size_t>(n));
  EXPECT_EQ(ZLVgetx(env, lp, p.x.data(), 0, n - 1), 0);
  EXPECT_EQ(ZLVgetdj(env, lp, p.dj.data(), 0, n - 1), 0);
  EXPECT_EQ(ZLVgetpi(env, lp, p.pi.data(), 0, m - 1), 0);
  ZLVgetlb(env, lp, lb.data(), 0, n - 1);
  ZLVgetub(env, lp, ub.data(), 0, n - 1);
  for (int j = 0; j < n; ++j) {
    const double l = lb[size_t(j)], u = ub[size_t(j)];
    double &x = p.x[size_t(j)];
    if (l > -1e20 && u < 1e20)
      x += 0.01 * ((l + u) / 2 - x);
    else if (l > -1e20)
      x += 1e-3 * std::fmax(1.0, std::fabs(x));
    else if (u < 1e20)
      x -= 1e-3 * std::fmax(1.0, std::fabs(x));
  }
  return p;
}

}  // namespace

TEST(CrossoverNetlibLong, InteriorStartsReachTheOptimumThroughBothCrossovers) {
  std::ifstream in(zelvo_test::data_path("netlib/optimal.tsv"));
  std::string line;
  std::getline(in, line);
  int models = 0;
  while (std::getline(in, line)) {
    std::istringstream ls(line);
    std::string model;
    double z = 0;
    if (!(ls >> model >> z)) continue;
    ++models;
    int st = 0;
    ZLVENVptr env = ZLVopenZELVO(&st);
    ZLVLPptr lp = read_model(env, model);
    ASSERT_EQ(ZLVdualopt(env, lp), 0) << model;
    ASSERT_EQ(ZLVgetstat(env, lp), 1) << model;
    const Point p = interior_point(env, lp);
    ZLVfreeprob(env, &lp);
    ZLVsetintparam(env, ZLV_PARAM_PREIND, 0);
    for (int dual = 0; dual < 2; ++dual) {
      ZLVLPptr q = read_model(env, model);
      ASSERT_EQ(ZLVcopystart(env, q, nullptr, nullptr, p.x.data(), nullptr, p.dj.data(), p.pi.data()), 0);
      EXPECT_EQ(dual ? ZLVdualopt(env, q) : ZLVprimopt(env, q), 0) << model << " dual " << dual;
      EXPECT_EQ(ZLVgetstat(env, q), 1) << model << " dual " << dual;
      double obj = 0;
      ZLVgetobjval(env, q, &obj);
      EXPECT_LE(std::fabs(obj - z), 1e-6 * std::fmax(1.0, std::fabs(z))) << model << " dual " << dual;
      std::printf("%-10s %s iterations %8lld  objective %.10g\n", model.c_str(), dual ? "dual  " : "primal",
                  static_cast<long long>(ZLVgetitcnt(env, q)), obj);
      ZLVfreeprob(env, &q);
    }
    ZLVcloseZELVO(&env);
  }
  EXPECT_GT(models, 0);
}
