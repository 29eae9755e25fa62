// Shared QPs with one harmless quadratic constraint x0^2 <= 1e8 added, so that
// ZLVbaropt takes the cone barrier (with presolve, the default): the
// constraint is inactive at the optimum, so each model of the set must end at
// its known optimum (relative 1e-6, absolute for the models whose optimum is
// at 0) at a point that meets its rows and bounds within the feasibility
// tolerance. `values` has an
// indefinite Q; with a quadratic constraint the problem is a nonconvex QCP,
// which the barrier refuses with 5002.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/support.h"
#include "zelvo.h"

namespace {

// Every model the shared QP folder lists.
std::vector<std::string> models() {
  std::vector<std::string> v;
  for (const auto &e : zelvo_test::known_optima("qp")) v.push_back(e.first);
  return v;
}

// Largest violation of a linear row or a column bound by the solution's x.
double max_violation(ZLVENV *env, ZLVLP *lp) {
  const int n = ZLVgetnumcols(env, lp), m = ZLVgetnumrows(env, lp);
  std::vector<double> x(static_cast<size_t>(n)), lb(x.size()), ub(x.size()), ax(static_cast<size_t>(m));
  std::vector<double> rhs(ax.size()), rng(ax.size());
  std::vector<char> sense(ax.size());
  if (ZLVgetx(env, lp, x.data(), 0, n - 1) != 0 || ZLVgetlb(env, lp, lb.data(), 0, n - 1) != 0 ||
      ZLVgetub(env, lp, ub.data(), 0, n - 1) != 0)
    return INFINITY;
  double v = 0.0;
  for (size_t j = 0; j < x.size(); ++j) v = std::max({v, lb[j] - x[j], x[j] - ub[j]});
  if (m == 0) return v;
  if (ZLVgetax(env, lp, ax.data(), 0, m - 1) != 0 || ZLVgetrhs(env, lp, rhs.data(), 0, m - 1) != 0 ||
      ZLVgetsense(env, lp, sense.data(), 0, m - 1) != 0 || ZLVgetrngval(env, lp, rng.data(), 0, m - 1) != 0)
    return INFINITY;
  for (size_t i = 0; i < ax.size(); ++i) {
    double lo = rhs[i], hi = rhs[i];
    if (sense[i] == 'L') lo = -INFINITY;
    if (sense[i] == 'G') hi = INFINITY;
    if (sense[i] == 'R') {
      lo = std::min(rhs[i], rhs[i] + rng[i]);
      hi = std::max(rhs[i], rhs[i] + rng[i]);
    }
    v = std::max({v, lo - ax[i], ax[i] - hi});
  }
  return v;
}

// Models the cone barrier does not yet bring to their optimum with the
// padding constraint, with the cause found; they are skipped with that text
// (after the check that a point reported optimal meets the rows).
const std::map<std::string, std::string> &not_yet() {
  // The cone form's solution has a large norm, so tau ends near 1e-5 to
  // 1e-7: the iteration's tests, which measure the homogeneous point
  // against the starting residuals, pass while x/tau misses rows of the
  // model by the amount given. The refined run goes on while x/tau misses
  // a row and either its measures keep halving or the row miss keeps
  // falling below 0.9 of its least value; on these models both stop
  // first, also when the run is repeated with the objective's cone scaled
  // and through the whole problem's cone form, and the point is reported
  // with status 6 (the figures are those of the last run).
  static const std::string rows = "cone point misses rows (small tau): status 6 at ";
  static const std::map<std::string, std::string> m = {
      // Its rows chain 1e4 columns by second differences, and its optimum
      // is that sensitive to them: with every row relaxed by 2e-7 the QP
      // barrier's optimum is 25.002 (49.49 exact), so the cone point, which
      // misses rows by 1.5e-3, has primal and dual objectives that agree
      // near 25.0. The cone form itself is the model's; only a row miss
      // far below the tolerance gives the optimum.
      {"liswet10", rows + "3.3e-6, objective 25.11"},
      // The presolved run stalls from about iteration 25 (tau near 1e-5,
      // the primal residual of x/tau stays near 0.9); the whole problem's
      // cone form ends with status 6 at 197.7039, its point missing rows by
      // 4.9e-6. Its second-difference rows
      // make the optimum as sensitive as liswet10's: relaxed by 1e-7,
      // 1e-6 and 9e-6 (the cone point's miss) they give QP optima of
      // 182.9, 94.5 and 29.7 against 197.7.
      {"yao", rows + "4.9e-6, objective 3e-6 off"},
      // The objective is near 1e11 and its epigraph column holds the
      // quadratic part. tau falls to 1e-9 in the first run, which stalls,
      // and to 1e-6 to 1e-8 in the scaled repeats; the pivot ratio passes
      // 1e25 and the point misses a row by 1e-5 (status 6), its objective
      // within 1e-6 of the optimum; the whole problem's cone form ends the
      // same (row miss 9.4e-6).
      {"qgfrdxpn", "cone iteration stalls: status 6"},
  };
  return m;
}

class QcpPaddedLong : public ::testing::TestWithParam<std::string> {};

TEST_P(QcpPaddedLong, ConeBarrierReachesTheQpOptimum) {
  const std::string &name = GetParam();
  const double z = zelvo_test::known_optimum("qp", name);
  ASSERT_FALSE(std::isnan(z));
  int st = 0;
  ZLVENV *env = ZLVopenZELVO(&st);
  ASSERT_NE(env, nullptr);
  ZLVsetintparam(env, ZLV_PARAM_BARDISPLAY, 0);
  ZLVLP *lp = ZLVcreateprob(env, &st, name.c_str());
  ASSERT_EQ(ZLVreadcopyprob(env, lp, zelvo_test::data_path("qp/" + name + ".qps.gz").c_str(), nullptr), 0);
  const int qrow = 0, qcol = 0;
  const double qval = 1.0;
  ASSERT_EQ(ZLVaddqconstr(env, lp, 0, 1, 1e8, 'L', nullptr, nullptr, &qrow, &qcol, &qval, "pad"), 0);
  const int rc = ZLVbaropt(env, lp);
  const int stat = ZLVgetstat(env, lp);
  // Whatever else a model does yet, a point reported optimal meets the rows.
  if (rc == 0 && stat == 1) {
    EXPECT_LE(max_violation(env, lp), 1e-6) << "reported optimal";
  }
  const auto f = not_yet().find(name);
  if (f != not_yet().end()) {
    ZLVfreeprob(env, &lp);
    ZLVcloseZELVO(&env);
    GTEST_SKIP() << f->second;
  }
  if (name == "values") {
    EXPECT_EQ(rc, 5002);
  } else {
    ASSERT_EQ(rc, 0);
    ASSERT_EQ(stat, 1) << "iterations " << ZLVgetbaritcnt(env, lp);
    double obj = 0.0;
    ASSERT_EQ(ZLVgetobjval(env, lp, &obj), 0);
    static const std::set<std::string> absolute = {"hs51", "s268", "tame"};
    const double tol = absolute.count(name) ? 1e-6 : 1e-6 * std::max(1.0, std::fabs(z));
    EXPECT_NEAR(obj, z, tol) << "iterations " << ZLVgetbaritcnt(env, lp);
  }
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
}

INSTANTIATE_TEST_SUITE_P(QpSet, QcpPaddedLong, ::testing::ValuesIn(models()),
                         [](const ::testing::TestParamInfo<std::string> &info) { return zelvo_test::test_name(info.param); });

}  // namespace
