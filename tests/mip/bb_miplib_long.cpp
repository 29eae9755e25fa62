// MIPLIB models the tree search solves within a few seconds each: the
// optimum of optimal.tsv, a best bound not past it, and an incumbent
// feasible on the model as read.
#include <cmath>
#include <string>
#include <vector>

#include "mip/miptest.h"
#include "support/support.h"

namespace {

using BbMiplibLongTest = MipTest;

// A failed ASSERT leaves the whole test, so the models after it are not run; a failed EXPECT lets
// the loop go on.
TEST_F(BbMiplibLongTest, ModelsReachTheirOptimum) {
  for (const char *name : {"stein27", "p0201", "misc03", "lseu", "mod008", "enigma"}) {
    SCOPED_TRACE(name);
    const double opt = zelvo_test::known_optimum("miplib3", name);
    ASSERT_FALSE(std::isnan(opt));
    // Each model gets a problem object of its own, while parameters belong to the handle and carry
    // over.
    ZLVfreeprob(handle, &lp);
    int s = 0;
    lp = ZLVcreateprob(handle, &s, name);
    ASSERT_EQ(ZLVreadcopyprob(handle, lp, zelvo_test::data_path(std::string("miplib3/") + name + ".mps.gz").c_str(),
                              nullptr),
              0);
    ASSERT_EQ(ZLVsetdblparam(handle, ZLV_PARAM_TILIM, 120), 0);
    ASSERT_EQ(ZLVmipopt(handle, lp), 0) << errors;
    const int stat = ZLVgetstat(handle, lp);
    ASSERT_TRUE(stat == 101 || stat == 102) << stat;
    double z = 0, b = 0;
    ASSERT_EQ(ZLVgetobjval(handle, lp, &z), 0);
    ASSERT_EQ(ZLVgetbestobjval(handle, lp, &b), 0);
    // The tolerance is relative with a floor of 1e-4: an optimum of 18 allows 0.0019 either way.
    EXPECT_NEAR(z, opt, 1e-4 * (1 + std::fabs(opt)));
    // One-sided, as in a minimisation the bound may stay below the incumbent when the search stops
    // within its gap.
    EXPECT_LE(b, z + 1e-6 * (1 + std::fabs(z)));
    // The incumbent on the model as read: bounds, integrality and rows.
    const int n = ZLVgetnumcols(handle, lp), m = ZLVgetnumrows(handle, lp);
    // lb and ub are copies of x, taken while it holds n zeros, so x has to be declared first.
    std::vector<double> x(static_cast<size_t>(n)), lb(x), ub(x), slack(static_cast<size_t>(m));
    std::vector<char> ct(static_cast<size_t>(n));
    ASSERT_EQ(ZLVgetx(handle, lp, x.data(), 0, n - 1), 0);
    ASSERT_EQ(ZLVgetlb(handle, lp, lb.data(), 0, n - 1), 0);
    ASSERT_EQ(ZLVgetub(handle, lp, ub.data(), 0, n - 1), 0);
    ASSERT_EQ(ZLVgetctype(handle, lp, ct.data(), 0, n - 1), 0);
    int bad = 0;
    for (size_t j = 0; j < size_t(n); ++j) {
      bad += x[j] < lb[j] - 1e-6 || x[j] > ub[j] + 1e-6;
      // Each type but 'C' must be integral: 2.9999995 passes, 2.99999 counts as bad.
      bad += ct[j] != 'C' && std::fabs(x[j] - std::round(x[j])) > 1e-6;
    }
    EXPECT_EQ(bad, 0);
    std::vector<double> rhs(static_cast<size_t>(m));
    std::vector<char> sense(static_cast<size_t>(m));
    ASSERT_EQ(ZLVgetrhs(handle, lp, rhs.data(), 0, m - 1), 0);
    ASSERT_EQ(ZLVgetsense(handle, lp, sense.data(), 0, m - 1), 0);
    std::vector<double> act(static_cast<size_t>(m), 0.0);
    for (int j = 0; j < n; ++j) {
      int nz = 0, beg = 0, surplus = 0;
      // A column has at most one entry per row, so m places hold any column.
      std::vector<int> ind(static_cast<size_t>(m));
      std::vector<double> val(static_cast<size_t>(m));
      ASSERT_EQ(ZLVgetcols(handle, lp, &nz, &beg, ind.data(), val.data(), m, &surplus, j, j), 0);
      // Row activities build up column by column and are complete only after the last one.
      for (int q = 0; q < nz; ++q) act[size_t(ind[size_t(q)])] += val[size_t(q)] * x[size_t(j)];
    }
    for (size_t i = 0; i < size_t(m); ++i) {
      const double tol = 1e-6 * (1 + std::fabs(rhs[i]));
      // An 'E' row is tested here and on the next line, once for each side.
      bad += (sense[i] == 'L' || sense[i] == 'E') && act[i] > rhs[i] + tol;
      bad += (sense[i] == 'G' || sense[i] == 'E') && act[i] < rhs[i] - tol;
    }
    EXPECT_EQ(bad, 0);
  }
}

}  // namespace
