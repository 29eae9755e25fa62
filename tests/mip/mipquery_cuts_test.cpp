/*
 * Solves three MIPLIB models, fetches the active cuts with a sizing call and a filling call, and
 * checks each returned L or G row against the solution. Column indices are checked against the
 * problem's own column count before they index that solution.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "support/support.h"
#include "zelvo.h"

namespace {

// Cuts in row-wise sparse form: the entries of row r are ind and val from beg[r] up to, not
// including, beg[r + 1].
struct Cuts {
  int status = -1, rows = 0;
  int sizing_status = -1, sizing_rows = -1;  // the call with no space
  std::vector<ZLVNNZ> beg;
  std::vector<int> ind;
  std::vector<double> val, rhs;
  std::vector<char> sense;
};

Cuts grab(ZLVENVptr env, ZLVLPptr lp) {
  Cuts c;
  int rsur = 0;
  ZLVNNZ nnz = 0, nzsur = 0;
  c.sizing_status =
      ZLVEgrabactivecuts(env, lp, &c.sizing_rows, &nnz, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0, &rsur, &nzsur);
  // The sizing call reports missing space as a negative surplus, so -12 means room for 12 rows.
  const int R = -rsur;
  const ZLVNNZ Z = -nzsur;
  c.beg.assign(size_t(R) + 1, 0);
  // Entries the query leaves unwritten stay -1 and fail the index check in the test.
  c.ind.assign(size_t(Z) + 1, -1);
  c.val.assign(size_t(Z) + 1, 0.0);
  c.rhs.assign(size_t(R) + 1, 0.0);
  c.sense.assign(size_t(R) + 1, ' ');
  c.status = ZLVEgrabactivecuts(env, lp, &c.rows, &nnz, c.beg.data(), c.ind.data(), c.val.data(), c.sense.data(),
                                c.rhs.data(), R, Z, &rsur, &nzsur);
  // Closes the last row, which uses the extra slot allocated in beg.
  c.beg[size_t(c.rows)] = nnz;
  return c;
}

// A search on the presolved problem keeps its cuts over the presolved
// columns; the query hands them back over the problem's own columns, and
// they hold at the optimum found.
TEST(MipQueryCuts, PresolvedSearchCutsComeBackInTheProblemsColumns) {
  for (const char *name : {"p0033", "lseu", "p0201"}) {
    SCOPED_TRACE(name);
    int st = 0;
    ZLVENVptr env = ZLVopenZELVO(&st);
    ASSERT_NE(env, nullptr);
    ZLVLPptr lp = ZLVcreateprob(env, &st, name);
    ASSERT_EQ(ZLVreadcopyprob(env, lp, zelvo_test::data_path(std::string("miplib3/") + name + ".mps.gz").c_str(),
                              nullptr),
              0);
    ASSERT_EQ(ZLVsetdblparam(env, ZLV_PARAM_DETTILIM, 20000), 0);
    ASSERT_EQ(ZLVmipopt(env, lp), 0);
    const int cols = ZLVgetnumcols(env, lp);
    std::vector<double> x(static_cast<size_t>(cols), 0.0);
    ASSERT_EQ(ZLVgetx(env, lp, x.data(), 0, cols - 1), 0);
    const Cuts c = grab(env, lp);
    EXPECT_EQ(c.status, 0);
    // With no cuts the loop below would pass without checking anything.
    EXPECT_GT(c.rows, 0);
    // Without space no row is stored and the whole need is the shortfall.
    EXPECT_EQ(c.sizing_status, 1207);
    EXPECT_EQ(c.sizing_rows, 0);
    for (int r = 0; r < c.rows; ++r) {
      // The tolerance grows with the largest term, since big terms can cancel: a term of 5000
      // allows an error of 0.005.
      double act = 0, scale = std::max(1.0, std::fabs(c.rhs[size_t(r)]));
      for (ZLVNNZ k = c.beg[size_t(r)]; k < c.beg[size_t(r) + 1]; ++k) {
        ASSERT_GE(c.ind[size_t(k)], 0);
        ASSERT_LT(c.ind[size_t(k)], cols);
        const double t = c.val[size_t(k)] * x[size_t(c.ind[size_t(k)])];
        act += t;
        scale = std::max(scale, std::fabs(t));
      }
      if (c.sense[size_t(r)] == 'L') { EXPECT_LE(act, c.rhs[size_t(r)] + 1e-6 * scale) << "cut " << r; }
      if (c.sense[size_t(r)] == 'G') { EXPECT_GE(act, c.rhs[size_t(r)] - 1e-6 * scale) << "cut " << r; }
    }
    ZLVfreeprob(env, &lp);
    ZLVcloseZELVO(&env);
  }
}

}  // namespace
