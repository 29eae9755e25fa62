// Indicator constraints of the model: the argument and data checks of the
// adds, zero coefficients, the surplus rule of the single read, the rows
// implied at a point, and reads of a presolved problem's indicator set.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "mip/miptest.h"
#include "zelvo/mipext/mipivar.h"
#include "zelvo/model/constraints_ind.h"
#include "zelvo/model/load.h"

namespace {

using IndModel = MipTest;

TEST_F(IndModel, AddChecks) {
  load(3, "CCB");
  const int ind[] = {0, 1};
  const double val[] = {1, 1}, inf = HUGE_VAL;
  // Column indices are checked whatever the data-check setting.
  const int bad[] = {0, 7};
  EXPECT_EQ(ZLVaddindconstr(handle, lp, 2, 0, 2, 1.0, 'L', bad, val, nullptr), 1201);
  EXPECT_EQ(ZLVaddindconstr(handle, lp, 5, 0, 2, 1.0, 'L', ind, val, nullptr), 1201);
  EXPECT_EQ(ZLVaddindconstr(handle, lp, 2, 0, -1, 1.0, 'L', ind, val, nullptr), 1003);
  EXPECT_EQ(ZLVaddindconstr(handle, lp, 2, 0, 2, 1.0, 'L', nullptr, val, nullptr), 1004);
  const ZLVNNZ beg[] = {0, 3};
  EXPECT_EQ(ZLVaddindconstraints(handle, lp, 2, nullptr, nullptr, nullptr, 2, nullptr, nullptr,
                                 beg, ind, val, nullptr),
            1200);
  EXPECT_EQ(ZLVgetnumindconstrs(handle, lp), 0);

  // An undefined type and a ranged sense would be read by the optimisers
  // each in their own way (a type 4 is dropped), so they are refused
  // whatever the data check, the type with its number printed; the values
  // (an infinite right-hand side, duplicates) only under the data check.
  const int type4[] = {4};
  const int z[] = {2};
  const ZLVNNZ b0[] = {0};
  const char sense[] = {'L'};
  const double rhs[] = {1};
  const int dup[] = {1, 1};
  for (int check : {0, 1}) {
    SCOPED_TRACE(check ? "data check on" : "data check off");
    ASSERT_EQ(intparam(ZLV_PARAM_DATACHECK, check), 0);
    errors.clear();
    EXPECT_EQ(ZLVaddindconstraints(handle, lp, 1, type4, z, nullptr, 2, rhs, sense, b0, ind,
                                   val, nullptr),
              1216);
    EXPECT_NE(errors.find("Illegal indicator type 4.\n"), std::string::npos) << errors;
    EXPECT_EQ(errors.find("\n\n"), std::string::npos) << errors;  // one line, no blank one
    EXPECT_EQ(ZLVaddindconstr(handle, lp, 2, 0, 2, 1.0, 'X', ind, val, nullptr), 1215);
    EXPECT_EQ(ZLVaddindconstr(handle, lp, 2, 0, 2, 1.0, 'R', ind, val, nullptr), 1003);
    EXPECT_EQ(ZLVgetnumindconstrs(handle, lp), 0);
  }
  EXPECT_EQ(ZLVaddindconstr(handle, lp, 2, 0, 2, inf, 'L', ind, val, nullptr), 1233);
  EXPECT_EQ(ZLVaddindconstr(handle, lp, 2, 0, 2, 1.0, 'L', dup, val, nullptr), 1222);
  // The data check covers the internal callers as well (readers,
  // linearisations); a negative code is one already printed.
  EXPECT_EQ(constraints_add_indicator(env, lp, 2, 0, 2, 'L', inf, 0.0, ind, val, 1, nullptr), -1233);
  EXPECT_EQ(constraints_add_indicator(env, lp, 2, 0, 2, 'L', 1.0, 0.0, dup, val, 1, nullptr), 1222);
  EXPECT_EQ(constraints_add_indicator(env, lp, 2, 0, 2, 'L', 1.0, 0.0, ind, val, 4, nullptr), -1216);
  EXPECT_EQ(ZLVgetnumindconstrs(handle, lp), 0);
}

TEST_F(IndModel, ZeroCoefficientsAreNotStoredAndTheSurplusRuleHolds) {
  load(4, "CCCB");
  const int ind[] = {0, 1, 2};
  const double val[] = {2, 0, 3};
  ASSERT_EQ(ZLVaddindconstr(handle, lp, -1, 0, 3, 1.0, 'L', ind, val, nullptr), 0);
  int32_t iv = 0, cp = 0, nz = 9, sur = 0, type = 0, li[3];
  double lv[3], extra = -1, rhs = 0;
  char s = 0;
  ASSERT_EQ(constraints_getindconstr(env, lp, 0, &iv, &cp, &s, &rhs, &type, &extra, &nz, li, lv,
                                     3, &sur),
            0);
  EXPECT_EQ(iv, -1);
  EXPECT_EQ(nz, 2);
  EXPECT_EQ(sur, 1);
  EXPECT_EQ(li[1], 2);
  EXPECT_EQ(type, 1);
  EXPECT_EQ(extra, 0);
  EXPECT_EQ(constraints_getindconstr(env, lp, 0, &iv, &cp, &s, &rhs, &type, &extra, &nz, li, lv,
                                     0, &sur),
            1207);
  EXPECT_EQ(sur, -2);
  EXPECT_EQ(nz, 0);

  // Terms appended through the store; indices checked.
  const int more[] = {3};
  const double mv[] = {5};
  ASSERT_EQ(constraints_ind_append_terms(env, lp, 0, 1, more, mv), 0);
  EXPECT_EQ(constraints_getindconstr(env, lp, 0, &iv, &cp, &s, &rhs, &type, &extra, &nz, li, lv,
                                     3, &sur),
            0);
  EXPECT_EQ(nz, 3);
  EXPECT_EQ(li[2], 3);
  EXPECT_EQ(lv[2], 5);
  EXPECT_EQ(constraints_ind_append_terms(env, lp, 1, 1, more, mv), 1200);
  const int bad[] = {9};
  EXPECT_EQ(constraints_ind_append_terms(env, lp, 0, 1, bad, mv), 1201);
}

TEST_F(IndModel, PresolvedProblemReadsItsIndicatorSet) {
  load(3, "CCB");
  IndicatorSet *set = nullptr;
  ASSERT_EQ(mipivar_create(env, 2, &set), 0);
  ASSERT_EQ(mipivar_add(env, set, 2, 1, 1, 'G', 3.0, -1, nullptr), 0);
  lp->lpdata->indset = set;
  ASSERT_EQ(ZLVgetnumindconstrs(handle, lp), 1);
  int iv = -1, cp = -1, nz = 0, sur = 0, li[2];
  double r = 0, lv[2];
  char s = 0;
  ASSERT_EQ(ZLVgetindconstr(handle, lp, &iv, &cp, &nz, &r, &s, li, lv, 2, &sur, 0), 0);
  EXPECT_EQ(iv, 2);
  EXPECT_EQ(cp, 1);
  EXPECT_EQ(nz, 1);
  EXPECT_EQ(li[0], 1);
  EXPECT_EQ(lv[0], 1.0);
  int at = -1;
  EXPECT_EQ(ZLVgetindconstrindex(handle, lp, "i1", &at), 1219);
  ASSERT_EQ(mipivar_add(env, set, 2, 0, 0, 'L', 1.0, -1, "named"), 0);
  EXPECT_EQ(ZLVgetindconstrindex(handle, lp, "named", &at), 0);
  EXPECT_EQ(at, 1);
  EXPECT_EQ(ZLVgetindconstrindex(handle, lp, "i1", &at), 0);
  EXPECT_EQ(at, 0);
  // Slack of the active complemented constraint (x3 = 0): 3 - x2.
  const double x[] = {0, 5, 0};
  double sl[2];
  ASSERT_EQ(ZLVindconstrslackfromx(handle, lp, x, sl), 0);
  EXPECT_EQ(sl[0], -2);
  EXPECT_EQ(sl[1], 1e20);
}

}  // namespace

namespace {

using IndStats = MipTest;

// Coefficient statistics over the linear parts and right-hand sides, and
// the names of a range copied out.
TEST_F(IndStats, CoefficientStatisticsAndNames) {
  load(3, "CCB");
  double mn = 0, mx = 0, rmn = 0, rmx = 0;
  int32_t a = 0, b = 0, c = 0, d = 0;
  ASSERT_EQ(mipivar_coefstats(env, lp, &mn, &a, &mx, &b, &rmn, &c, &rmx, &d), 0);
  EXPECT_EQ(mn, 1e75);
  EXPECT_EQ(a, -1);
  EXPECT_EQ(mx, 0);
  const int ind[] = {0, 1};
  const double v0[] = {0.5, -4}, v1[] = {4, 2};
  ASSERT_EQ(ZLVaddindconstr(handle, lp, 2, 0, 2, 0.0, 'L', ind, v0, "p"), 0);
  ASSERT_EQ(ZLVaddindconstr(handle, lp, 2, 1, 2, -3.0, 'G', ind, v1, "q"), 0);
  ASSERT_EQ(mipivar_coefstats(env, lp, &mn, &a, &mx, &b, &rmn, &c, &rmx, &d), 0);
  EXPECT_EQ(mn, 0.5);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(mx, 4);
  EXPECT_EQ(b, 0);  // the first constraint holding the largest wins
  EXPECT_EQ(rmn, 3);
  EXPECT_EQ(c, 1);
  EXPECT_EQ(mipivar_namemaxlen(lp, 0, 1), 1);
  char *names[2];
  char store[8];
  int64_t sur = 0;
  ASSERT_EQ(mipivar_getindconstrnames(env, lp, names, store, sizeof store, &sur, 0, 1), 0);
  EXPECT_STREQ(names[0], "p");
  EXPECT_STREQ(names[1], "q");
  EXPECT_EQ(mipivar_getindconstrnames(env, lp, names, store, 2, &sur, 0, 1), 1207);
  EXPECT_EQ(mipivar_getindconstrnames(env, lp, names, store, 8, &sur, 0, 2), 1200);
}

}  // namespace
