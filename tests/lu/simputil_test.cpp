// Tolerance steps, basis-file names and the artificial columns of the
// working LP.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zelvo.h"
#include "zelvo/api/apiframe.h"
#include "zelvo/lu/simputil.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/load.h"
#include "zelvo/runtime/detmt.h"

namespace {

// Checks the helpers from plain values up to a live problem. The tolerance, residual-step and
// file-name tests call pure functions on tables or literals and need no environment. The
// artificial-column, bound-check and finish tests each open their own environment and problem, and
// the first two sync the cached LP before reading it. The problem is freed before its environment
// is closed, because freeing takes the handle. Step is one table row: an in-place update with its
// input and expected result.
struct Step {
  void (*op)(double *);
  const char *name;
  double in, out;
};

TEST(SimpUtil, ToleranceSteps) {
  // The inputs sit on both sides of the points where the step changes. Tighten divides 1e-6 by
  // 3.17 and 1e-7 by 1.33, but 1.1e-9 / 1.33 would pass 1e-9, so it stops there. Loosen doubles
  // 1e-6, yet 6e-5 stops at 1e-4 instead of 1.2e-4, and from 1e-4 it adds only a tenth.
  const Step cases[] = {
      {simputil_raise_markowitz, "markowitz", 0.01, 0.1},
      {simputil_raise_markowitz, "markowitz", 0.1, 0.2},
      {simputil_raise_markowitz, "markowitz", 0.95, 0.99999},
      {simputil_tighten_tol, "tighten", 1e-5, 1e-6},
      {simputil_tighten_tol, "tighten", 1e-6, 3.1545741324921137e-7},
      {simputil_tighten_tol, "tighten", 1e-7, 7.518796992481202e-8},
      {simputil_tighten_tol, "tighten", 1.1e-9, 1e-9},
      {simputil_tighten_tol, "tighten", 1e-9, 0.9e-9 + 1e-11},
      {simputil_tighten_tol, "tighten", 1e-10, 1e-10 / 1.01},
      {simputil_tighten_tol2, "tighten2", 1e-6, 1e-7},
      {simputil_tighten_tol2, "tighten2", 1e-7, 1e-7 / 4.64},
      {simputil_tighten_tol2, "tighten2", 1e-9, 5.05e-10},
      {simputil_tighten_tol2, "tighten2", 1e-11, 1e-11 / 1.01},
      {simputil_loosen_tol, "loosen", 1e-6, 2e-6},
      {simputil_loosen_tol, "loosen", 6e-5, 1e-4},
      {simputil_loosen_tol, "loosen", 1e-4, 1.1e-4},
  };
  for (const Step &c : cases) {
    double x = c.in;
    c.op(&x);
    // The comparison allows a few units in the last place, so expected values may be written as
    // quotients such as 1e-7 / 4.64.
    EXPECT_DOUBLE_EQ(x, c.out) << c.name << " " << c.in;
  }
}

TEST(SimpUtil, ResidualStepIsCapped) {
  int32_t once = 0;
  // Never more than 10 t, never above 1e-6 from below 9.999999e-7.
  EXPECT_DOUBLE_EQ(simputil_residual_step(1e-9, 1e-3, 0, nullptr, 0), 1e-6);
  // The residual 1e-2 is far above the limit, so the result is 10 * 1e-5 = 1e-4.
  EXPECT_DOUBLE_EQ(simputil_residual_step(1e-5, 1e-2, 0, nullptr, 0), 1e-4);
  EXPECT_DOUBLE_EQ(simputil_residual_step(1e-7, 0.0, 0, nullptr, 0), 1e-7);
  // Mode 1: the first call takes max(1e-10, g) even when it lowers t.
  EXPECT_DOUBLE_EQ(simputil_residual_step(1e-7, 0.0, 1, &once, 0), 1e-10);
  EXPECT_EQ(once, 1);
  // With the flag set, the smaller residual 1e-9 no longer lowers the tolerance.
  EXPECT_DOUBLE_EQ(simputil_residual_step(1e-7, 1e-9, 1, &once, 0), 1e-7);
}

TEST(SimpUtil, BasisFileNames) {
  // A compression suffix goes together with the extension before it, a dot in a directory name is
  // no extension, and a path containing ".." loses its directories while an absolute one keeps
  // them.
  const std::pair<const char *, const char *> cases[] = {
      {"afiro.mps", "afiro.xxx"},
      {"dir.v1/model", "dir.v1/model.xxx"},
      {"data/afiro.mps.gz", "data/afiro.xxx"},
      {"afiro.mps.bz2", "afiro.xxx"},
      {".hidden", ".xxx"},
      {"plain", "plain.xxx"},
      {"../../etc/passwd", "passwd.xxx"},
      {"a/../b.lp", "b.xxx"},
      {"/abs/path/m.lp", "/abs/path/m.xxx"},
      {"..", ".xxx"},
  };
  for (auto [in, want] : cases) {
    char out[128];
    ASSERT_EQ(simputil_basis_file_name(out, sizeof(out), in), 0) << in;
    EXPECT_STREQ(out, want) << in;
  }
  char tiny[4];
  // The result "name.xxx" needs nine bytes with its terminator, so four give an error code.
  EXPECT_EQ(simputil_basis_file_name(tiny, sizeof(tiny), "name.lp"), 1004);
  char stem[32];
  simputil_file_stem(stem, "a.b/c");
  EXPECT_STREQ(stem, "a.b/c");
  // The stem drops just the last extension, even when that is a compression suffix.
  simputil_file_stem(stem, "x.tar.gz");
  EXPECT_STREQ(stem, "x.tar");
}

TEST(SimpUtil, ArtificialColumns) {
  int status = -1;
  ZLVENVptr handle = ZLVopenZELVO(&status);
  ASSERT_NE(handle, nullptr);
  ZLVENV *env = api_inner_env(handle);
  ZLVLPptr lp = ZLVcreateprob(handle, &status, "arts");
  ASSERT_NE(lp, nullptr);
  const double rhs[3] = {1, 2, 3};
  const char sense[3] = {'L', 'E', 'G'};
  int st = ZLVnewrows(handle, lp, 3, rhs, sense, nullptr, nullptr);
  ASSERT_EQ(st, 0);
  ZLVLP *p = reinterpret_cast<ZLVLP *>(lp);
  ASSERT_EQ(cache_sync_lp(env, p), 0);
  ASSERT_EQ(p->lpdata->rows, 3);
  ASSERT_EQ(load_build_slack_list(env, p), 0);
  // Artificials are numbered from here, and icols_art is the end of the range including them.
  const int32_t base = p->lpdata->icols;
  DetClock *clock = detmt_dummy_clock();
  // Row 3 is one past the last row; an index out of range gives -1 and adds no column.
  EXPECT_EQ(simputil_find_or_add_artificial(env, p, 3, clock), -1);
  EXPECT_EQ(simputil_find_or_add_artificial(env, p, -1, clock), -1);
  EXPECT_EQ(p->lpdata->icols_art, base);
  // Row 1 (equality) has no slack: one artificial, found again next time.
  EXPECT_EQ(simputil_find_or_add_artificial(env, p, 1, clock), base);
  EXPECT_EQ(simputil_find_or_add_artificial(env, p, 1, clock), base);
  EXPECT_EQ(p->lpdata->icols_art, base + 1);
  // Row 0 has its slack.
  int32_t s0 = simputil_find_row_column(p, 0, clock);
  // Slack columns lie from wcols up to base, below the artificials.
  EXPECT_GE(s0, p->lpdata->wcols);
  EXPECT_LT(s0, base);
  simputil_drop_artificials(p);
  EXPECT_EQ(p->lpdata->icols_art, base);
  // The plain lookup does not create a column, so row 1 has none again once the artificials are
  // dropped.
  EXPECT_EQ(simputil_find_row_column(p, 1, clock), -1);
  ZLVfreeprob(handle, &lp);
  ZLVcloseZELVO(&handle);
}


// The handle is the vector registered with the channel; each call adds one entry.
void collect(void *handle, const char *text) { static_cast<std::vector<std::string> *>(handle)->push_back(text); }

// Fixed within 1e-10, contradictory beyond EPRHS, one warning for several.
TEST(SimpUtil, CheckBounds) {
  int status = -1;
  ZLVENVptr handle = ZLVopenZELVO(&status);
  ASSERT_NE(handle, nullptr);
  ZLVENV *env = api_inner_env(handle);
  std::vector<std::string> warnings;
  ZLVCHANNELptr res, warn, err, log;
  ASSERT_EQ(ZLVgetchannels(handle, &res, &warn, &err, &log), 0);
  ZLVaddfuncdest(handle, warn, &warnings, collect);
  ZLVLPptr lp = ZLVcreateprob(handle, &status, "bounds");
  ASSERT_NE(lp, nullptr);
  // Column 0 crosses by 1e-12 and counts as fixed, column 1 crosses by 2e-6 and column 4 by 2,
  // which are contradictions, column 2 is free and column 3 is an ordinary range.
  const double lb[5] = {1, 1, -1e20, 0, 3};
  const double ub[5] = {1 - 1e-12, 1 - 2e-6, 1e20, 5, 1};
  int st = ZLVnewcols(handle, lp, 5, nullptr, lb, ub, nullptr, nullptr);
  ASSERT_EQ(st, 0);
  ZLVLP *p = reinterpret_cast<ZLVLP *>(lp);
  ASSERT_EQ(cache_sync_lp(env, p), 0);
  std::vector<int32_t> marks(5, -1);
  SimpBoundsCounts counts{};
  EXPECT_EQ(simputil_check_bounds(env, p, marks.data(), &counts), 9022);
  // Starting from -1 shows that each mark is written: 2 for the fixed column, 0 for the others,
  // contradictory ones included.
  EXPECT_EQ(marks, (std::vector<int32_t>{2, 0, 0, 0, 0}));
  EXPECT_EQ(counts.fixed_cols, 1);
  EXPECT_EQ(counts.free_cols, 1);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("contradictory"), std::string::npos);
  // Without the contradictions the check passes.
  const int idx[2] = {1, 4};
  // Lowering both lower bounds to 0 uncrosses columns 1 and 4, leaving column 0 as the one fixed
  // column.
  const char lu[2] = {'L', 'L'};
  const double nb[2] = {0, 0};
  if (ZLVchgbds(handle, lp, 2, idx, lu, nb) == 0) {
    ASSERT_EQ(cache_sync_lp(env, p), 0);
    EXPECT_EQ(simputil_check_bounds(env, p, marks.data(), &counts), 0);
    EXPECT_EQ(counts.fixed_cols, 1);
  }
  ZLVfreeprob(handle, &lp);
  ZLVcloseZELVO(&handle);
}

TEST(SimpUtil, FinishSolveWithoutReferenceDoesNothing) {
  int status = -1;
  ZLVENVptr handle = ZLVopenZELVO(&status);
  ASSERT_NE(handle, nullptr);
  ZLVLPptr lp = ZLVcreateprob(handle, &status, "fin");
  // The status passed in comes back unchanged, while a null problem replaces it with an error
  // code.
  EXPECT_EQ(simputil_finish_solve(api_inner_env(handle), reinterpret_cast<ZLVLP *>(lp), 1), 1);
  EXPECT_EQ(simputil_finish_solve(api_inner_env(handle), nullptr, 1), 1009);
  ZLVfreeprob(handle, &lp);
  ZLVcloseZELVO(&handle);
}

}  // namespace
