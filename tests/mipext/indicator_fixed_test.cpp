// The fixed form of a mixed-integer problem with indicator constraints: the
// indicator columns are fixed at the point and the constraints active there
// join the fixed form as rows (the reverse direction as its opposite row).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mip/miptest.h"
#include "zelvo/mip/mipuchg.h"
#include "zelvo/model/load.h"

namespace {

using IndFixedTest = MipTest;

TEST_F(IndFixedTest, FixesIndicatorColumnsAndAddsTheActiveRows) {
  // x1, x2 continuous in [0, 10]; x3, x4, x5 continuous too: only the
  // indicator constraints make them columns to fix.
  load(5, "CCCCB", {0, 0, 0, 0, 0}, {10, 10, 1, 1, 1});
  const int ind[] = {0, 1};
  const double val[] = {1, 1};
  // 0: x3 = 1 -> x1 + x2 <= 4 (active at x3 = 1)
  ASSERT_EQ(ZLVaddindconstr(handle, lp, 2, 0, 2, 4.0, 'L', ind, val, nullptr), 0);
  // 1: x4 = 0 -> x1 >= 2 (complemented, inactive at x4 = 1)
  ASSERT_EQ(ZLVaddindconstr(handle, lp, 3, 1, 1, 2.0, 'G', ind, val, nullptr), 0);
  // 2: x5 = 1 <- x2 = 3 (reverse only, x5 = 0: the point lies below, so
  // x2 <= 3 - eps joins)
  const int types[] = {2};
  const int col5[] = {4};
  const double rhs3[] = {3};
  const char sense[] = {'E'};
  const ZLVNNZ beg[] = {0};
  const int ind2[] = {1};
  const double val2[] = {1};
  ASSERT_EQ(ZLVaddindconstraints(handle, lp, 1, types, col5, nullptr, 1, rhs3, sense, beg, ind2,
                                 val2, nullptr),
            0);
  const int32_t rows_before = lp->lpdata->rows;
  const double x[] = {1, 2, 1, 1, 0};
  ASSERT_EQ(mipuchg_chgprobtype(env, lp, 3, x), 0) << errors;
  ASSERT_NE(lp->fixed_form, nullptr);
  ZLVLP *f = lp->fixed_form;
  const LpData *d = f->lpdata;
  ASSERT_EQ(d->rows, rows_before + 2);
  EXPECT_EQ(d->sense[rows_before], 'L');
  EXPECT_EQ(d->rhs[rows_before], 4.0);
  EXPECT_EQ(d->sense[rows_before + 1], 'L');
  EXPECT_NEAR(d->rhs[rows_before + 1], 3.0 - 1e-6, 1e-12);
  for (int j = 2; j < 5; ++j) {
    SCOPED_TRACE(j);
    EXPECT_EQ(d->lb[j], x[j]);
    EXPECT_EQ(d->ub[j], x[j]);
  }
  EXPECT_EQ(d->lb[0], 0.0);
  EXPECT_EQ(d->ub[0], 10.0);
  EXPECT_EQ(ZLVgetprobtype(handle, lp), 3);
}

}  // namespace
