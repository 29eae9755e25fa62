// Column types through the callable interface, their counts, the change
// rules for bounds, pending columns, and the rounding of integer bounds.
#include <cmath>
#include <cstring>
#include <string>

#include "mip/miptest.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/load.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

using CtypeTest = MipTest;

TEST_F(CtypeTest, CopyCountsAndReadsTypes) {
  load(6);
  EXPECT_EQ(ZLVgetprobtype(handle, lp), 0);
  EXPECT_EQ(ZLVgetctype(handle, lp, nullptr, 0, 0), 3003);
  ASSERT_EQ(ZLVcopyctype(handle, lp, "CIBSNI"), 0);
  EXPECT_EQ(ZLVgetprobtype(handle, lp), 1);
  EXPECT_EQ(ZLVgetnumint(handle, lp), 2);
  EXPECT_EQ(ZLVgetnumbin(handle, lp), 1);
  // The counters answer inside an informational callback too.
  env_mark_info_callback(env);
  EXPECT_EQ(ZLVgetnumint(handle, lp), 2);
  EXPECT_EQ(ZLVgetnumbin(handle, lp), 1);
  env->callback_state = 0;
  EXPECT_EQ(ZLVgetnumsemicont(handle, lp), 1);
  EXPECT_EQ(ZLVgetnumsemiint(handle, lp), 1);
  EXPECT_EQ(ctypes(), "CIBSNI");
  char part[3] = {};
  EXPECT_EQ(ZLVgetctype(handle, lp, part, 2, 3), 0);
  EXPECT_EQ(std::string(part, 2), "BS");
  // An empty range copies nothing and succeeds.
  EXPECT_EQ(ZLVgetctype(handle, lp, part, 3, 2), 0);
  // The range message carries the plain routine name in every width.
  errors.clear();
  EXPECT_EQ(ZLVSgetctype(handle, lp, part, 4, 6), 1200);
  EXPECT_NE(errors.find("ZLVgetctype"), std::string::npos) << errors;
  EXPECT_EQ(errors.find("ZLVSgetctype"), std::string::npos) << errors;
}

TEST_F(CtypeTest, ChangeRulesForBoundsAndCounts) {
  load(4, "SNCI", {2, 3, 1, 1}, {8, 9, 5, 5});
  // count 0 is a no-op; a negative count is refused before the engine.
  EXPECT_EQ(ZLVchgctype(handle, lp, 0, nullptr, nullptr), 0);
  EXPECT_EQ(ZLVchgctype(handle, lp, -1, nullptr, nullptr), 1003);
  const int idx[] = {0, 1, 2, 3};
  ASSERT_EQ(ZLVchgctype(handle, lp, 4, idx, "CIBC"), 0);
  EXPECT_EQ(ctypes(), "CIBC");
  double lb[4];
  ASSERT_EQ(ZLVgetlb(handle, lp, lb, 0, 3), 0);
  // Semi-continuous and semi-integer columns that leave their kind start at
  // 0; the other columns keep their bounds.
  EXPECT_EQ(lb[0], 0.0);
  EXPECT_EQ(lb[1], 0.0);
  EXPECT_EQ(lb[2], 1.0);
  EXPECT_EQ(lb[3], 1.0);
  EXPECT_EQ(ZLVgetnumint(handle, lp), 1);
  EXPECT_EQ(ZLVgetnumbin(handle, lp), 1);
  EXPECT_EQ(ZLVgetprobtype(handle, lp), 1);
}

TEST_F(CtypeTest, ChangeOnLpCreatesTypesAndReachesPendingColumns) {
  load(2);
  const int first = 1;
  ASSERT_EQ(ZLVchgctype(handle, lp, 1, &first, "I"), 0);
  EXPECT_EQ(ZLVgetprobtype(handle, lp), 1);
  // Columns added through the change cache take their types there.
  double obj[2] = {1, 1};
  ASSERT_EQ(ZLVnewcols(handle, lp, 2, obj, nullptr, nullptr, nullptr, nullptr), 0);
  const int pending[] = {2, 3};
  ASSERT_EQ(ZLVchgctype(handle, lp, 2, pending, "BI"), 0);
  EXPECT_EQ(ZLVgetnumint(handle, lp), 2);
  EXPECT_EQ(ZLVgetnumbin(handle, lp), 1);
  EXPECT_EQ(ctypes(), "CIBI");
}

TEST_F(CtypeTest, ChecksOfIndicesAndTypes) {
  load(3, "CCC");
  struct Case {
    int datacheck;
    int index;
    char type;
    int status;
    const char *message;
  } cases[] = {
      // The message names the entry's position in the index array.
      {0, 3, 'I', 1201, "Column index 0 out of range"},
      {0, -1, 'I', 1201, "Column index 0 out of range"},
      {1, 5, 'I', 1201, "Column index 0 out of range"},
      {0, 0, 'X', 3021, "Illegal ctype entry 0"},
      {1, 0, 'X', 3021, "Illegal ctype entry 0"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.index);
    ASSERT_EQ(intparam(ZLV_PARAM_DATACHECK, c.datacheck), 0);
    errors.clear();
    char t[2] = {c.type, 0};
    EXPECT_EQ(ZLVchgctype(handle, lp, 1, &c.index, t), c.status);
    EXPECT_NE(errors.find(c.message), std::string::npos) << errors;
    EXPECT_EQ(ctypes(), "CCC");
  }
  // Whole-array copies check every character too.
  errors.clear();
  EXPECT_EQ(ZLVcopyctype(handle, lp, "CQC"), 3021);
  EXPECT_NE(errors.find("Illegal ctype entry 1"), std::string::npos) << errors;
  EXPECT_EQ(ZLVcopyctype(handle, lp, nullptr), 1004);
}

TEST_F(CtypeTest, RangeColumnsStayContinuous) {
  // A ranged row gives the problem a working column beyond its columns.
  double obj[2] = {1, 1}, lb[2] = {0, 0}, ub[2] = {4, 4}, rhs = 1, rng = 2;
  char sense = 'R';
  int beg[2] = {0, 1}, cnt[2] = {1, 1}, ind[2] = {0, 0};
  double val[2] = {1, 1};
  ASSERT_EQ(ZLVcopylp(handle, lp, 2, 1, 1, obj, &rhs, &sense, beg, cnt, ind, val, lb, ub, &rng),
            0);
  ASSERT_EQ(ZLVcopyctype(handle, lp, "IB"), 0);
  const LpData *d = lp->lpdata;
  ASSERT_GT(d->wcols, d->cols);
  EXPECT_EQ(d->ctype[d->cols], 'C');
  EXPECT_EQ(d->nonc_count, 2);
  const int j = 0;
  ASSERT_EQ(ZLVchgctype(handle, lp, 1, &j, "C"), 0);
  EXPECT_EQ(d->nonc_count, 1);
  EXPECT_EQ(ZLVgetnumint(handle, lp), 0);
}

TEST_F(CtypeTest, CountsAreZeroForLpAndBadHandles) {
  load(2);
  EXPECT_EQ(ZLVgetnumint(handle, lp), 0);
  EXPECT_EQ(ZLVgetnumbin(handle, nullptr), 0);
  EXPECT_NE(errors.find("1009"), std::string::npos) << errors;
}

TEST_F(CtypeTest, RoundingOfIntegerBounds) {
  struct Case {
    char type;
    double lb, ub, rlb, rub;
    bool warned;
  } cases[] = {
      {'I', 0.000001, 4.9999999, 0, 5, false},
      {'I', 0.4, 4.6, 1, 4, true},
      {'B', -0.6, 0.3, 0, 0, true},
      {'N', 0.0, 1e20, 0, 1e20, false},
      {'I', -1e20, 0.0, -1e20, 0, false},
      {'S', 0.4, 4.6, 0.4, 4.6, false},
      {'C', 0.4, 4.6, 0.4, 4.6, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.lb);
    warnings.clear();
    double lb = c.lb, ub = c.ub;
    mipload_roundintbounds(env, &lb, &ub, &c.type, 1);
    EXPECT_EQ(lb, c.rlb);
    EXPECT_EQ(ub, c.rub);
    EXPECT_FALSE(std::signbit(lb) && lb == 0.0);
    EXPECT_EQ(warnings.find("Non-integral bounds for integer variables rounded") !=
                  std::string::npos,
              c.warned)
        << warnings;
  }
  // One warning for a whole call.
  warnings.clear();
  double lb[2] = {0.5, 0.5}, ub[2] = {2.5, 2.5};
  mipload_roundintbounds(env, lb, ub, "II", 2);
  EXPECT_EQ(warnings, "Warning:  Non-integral bounds for integer variables rounded.\n");
}

// An installed type array: only the first column-count entries are
// counted, and the working columns beyond them (a ranged row's column)
// become continuous whatever the caller left there.
TEST_F(CtypeTest, InstalledArrayCountsTheColumnsAndClearsTheWorkingOnes) {
  load(3, "CCC");
  const int row = 0;
  const char sense = 'R';
  const double range = 5;
  ASSERT_EQ(ZLVchgsense(handle, lp, 1, &row, &sense), 0) << errors;
  ASSERT_EQ(ZLVchgrngval(handle, lp, 1, &row, &range), 0) << errors;
  ASSERT_EQ(cache_sync_lp(env, lp), 0);
  ASSERT_EQ(load_build_range_columns(env, lp), 0);
  const LpData *d = lp->lpdata;
  ASSERT_GT(d->wcols, d->cols);
  char *types = static_cast<char *>(zlvsys_malloc(env->allocator, size_t(d->colcap)));
  ASSERT_NE(types, nullptr);
  std::memset(types, 'I', size_t(d->colcap));
  types[1] = 'C';
  mip_setctype(env, lp, &types);
  EXPECT_EQ(types, nullptr);
  EXPECT_EQ(d->nonc_count, 2);
  EXPECT_EQ(std::string(d->ctype, size_t(d->cols)), "ICI");
  for (int32_t j = d->cols; j < d->wcols; ++j) EXPECT_EQ(d->ctype[j], 'C') << j;
}

}  // namespace
