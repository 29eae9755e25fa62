// Small MIPLIB models solved to their known optimum, with the incumbent
// checked against the model as read.
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "mip/miptest.h"
#include "support/support.h"

namespace {

// Solves each listed model through the library's C calls and compares the objective and best bound
// with the recorded optimum. The incumbent is then tested independently: row activities are
// rebuilt from the columns and held against bounds, types and right-hand sides read back from the
// same problem object.
class BbSmokeTest : public MipTest {
 protected:
  // Bounds, integrality and rows of the incumbent at 1e-6.
  void check_feasible() {
    const int n = ZLVgetnumcols(handle, lp), m = ZLVgetnumrows(handle, lp);
    // lb and ub copy x only for its length, while act must start at zero because the column loop
    // adds into it.
    std::vector<double> x(static_cast<size_t>(n)), lb(x), ub(x), act(static_cast<size_t>(m), 0.0),
        rhs(static_cast<size_t>(m));
    std::vector<char> ct(static_cast<size_t>(n)), sense(static_cast<size_t>(m));
    ASSERT_EQ(ZLVgetx(handle, lp, x.data(), 0, n - 1), 0);
    ASSERT_EQ(ZLVgetlb(handle, lp, lb.data(), 0, n - 1), 0);
    ASSERT_EQ(ZLVgetub(handle, lp, ub.data(), 0, n - 1), 0);
    ASSERT_EQ(ZLVgetctype(handle, lp, ct.data(), 0, n - 1), 0);
    ASSERT_EQ(ZLVgetrhs(handle, lp, rhs.data(), 0, m - 1), 0);
    ASSERT_EQ(ZLVgetsense(handle, lp, sense.data(), 0, m - 1), 0);
    for (int j = 0; j < n; ++j) {
      const size_t k = size_t(j);
      EXPECT_GE(x[k], lb[k] - 1e-6) << j;
      EXPECT_LE(x[k], ub[k] + 1e-6) << j;
      // Every type other than 'C' has to take an integral value.
      if (ct[k] != 'C') {
        EXPECT_NEAR(x[k], std::round(x[k]), 1e-6) << j;
      }
      int nz = 0, beg = 0, surplus = 0;
      std::vector<int> ind(static_cast<size_t>(m));
      std::vector<double> val(static_cast<size_t>(m));
      // One column has at most m entries, so buffers of length m are enough.
      ASSERT_EQ(ZLVgetcols(handle, lp, &nz, &beg, ind.data(), val.data(), m, &surplus, j, j), 0);
      for (int q = 0; q < nz; ++q) act[size_t(ind[size_t(q)])] += val[size_t(q)] * x[k];
    }
    for (int i = 0; i < m; ++i) {
      const size_t k = size_t(i);
      // The slack grows with the right-hand side: 999 gives 1e-6 * 1000 = 0.001.
      const double tol = 1e-6 * (1 + std::fabs(rhs[k]));
      // An 'E' row passes through both tests, which pins its activity from each side.
      if (sense[k] == 'L' || sense[k] == 'E') {
        EXPECT_LE(act[k], rhs[k] + tol) << i;
      }
      if (sense[k] == 'G' || sense[k] == 'E') {
        EXPECT_GE(act[k], rhs[k] - tol) << i;
      }
    }
  }
};

TEST_F(BbSmokeTest, SmallModelsReachTheirOptimum) {
  std::vector<std::string> models = {"p0033", "flugpl"};
  // Whitespace-separated names replace the default pair instead of extending it.
  if (const char *list = std::getenv("ZELVO_BB_MODELS")) {
    models.clear();
    std::istringstream in(list);
    for (std::string m; in >> m;) models.push_back(m);
  }
  for (const std::string &name : models) {
    SCOPED_TRACE(name);
    const double opt = zelvo_test::known_optimum("miplib3", name);
    ASSERT_FALSE(std::isnan(opt));
    ASSERT_EQ(ZLVreadcopyprob(handle, lp, zelvo_test::data_path("miplib3/" + name + ".mps.gz").c_str(), nullptr), 0);
    ASSERT_EQ(ZLVmipopt(handle, lp), 0) << errors;
    const int stat = ZLVgetstat(handle, lp);
    double z = 0, b = 0;
    ASSERT_EQ(ZLVgetobjval(handle, lp, &z), 0);
    ASSERT_EQ(ZLVgetbestobjval(handle, lp, &b), 0);
    EXPECT_TRUE(stat == 101 || stat == 102) << stat;
    // Within the default relative gap of the optimum.
    EXPECT_NEAR(z, opt, 1e-4 * (1 + std::fabs(opt)));
    EXPECT_LE(b, z + 1e-6 * (1 + std::fabs(z)));
    // A failed ASSERT in there returns only from the helper, so the remaining models still run.
    check_feasible();
  }
}

}  // namespace
