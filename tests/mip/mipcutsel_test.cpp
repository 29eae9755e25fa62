/*
 * Exercises cut scoring and cut selection on small hand-built rows. The fixture owns one list; a
 * test fills it, takes default selection arguments, tightens a limit or two, runs the selection
 * and then looks at which rows remain. Because the default point is the origin, an 'L' row is
 * violated by exactly minus its right-hand side, so expected survivors can be read off the inputs.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "miptest.h"
#include "zelvo/mip/mipcutsel.h"

namespace {

class CutSelectTest : public MipTest {
 protected:
  void SetUp() override {
    MipTest::SetUp();
    // No duplicate handling, so parallel rows all reach the selection instead of being merged on
    // insertion.
    ASSERT_EQ(mipcpool_newcutlist(env, 16, 64, kCutDupNone, 0, nullptr, &list), 0);
  }
  void TearDown() override {
    // Needs env, so it runs before the base class teardown.
    mipcpool_freecutlist(env, &list);
    MipTest::TearDown();
  }
  // Returns void because ASSERT_EQ requires it; a failure leaves only this helper, and the calling
  // test goes on.
  void add(std::vector<int32_t> ind, std::vector<double> val, char sense, double rhs, int type = 5) {
    ASSERT_EQ(mipcpool_addcut(env, list, type, 0, int32_t(ind.size()), sense, rhs, 1e75, ind.data(),
                              val.data(), nullptr, nullptr, nullptr),
              0);
  }
  // The result points into the fixture's vectors, so a second call overwrites the data behind the
  // first. Value initialisation leaves thresholds at zero and the discard list null.
  CutSelectArgs args(int32_t ncols) {
    x.assign(size_t(ncols), 0.0);
    lb.assign(size_t(ncols), -1.0);
    ub.assign(size_t(ncols), 1.0);
    CutSelectArgs a{};
    a.x = x.data();
    a.lb = lb.data();
    a.ub = ub.data();
    a.ncols = ncols;
    a.row_limit = a.first_limit = 1000000;
    a.nz_budget = 1000000;
    a.support_limit = 2100000000;
    a.sign = 1;
    return a;
  }
  CutList *list = nullptr;
  std::vector<double> x, lb, ub;
};

TEST_F(CutSelectTest, Efficacy) {
  const int32_t ind[] = {0, 1};
  const double val[] = {1, 1};
  const double xx[] = {1, 1}, l[] = {1, 0}, u[] = {5, 5};
  double v = 0, r = 0, h = 0, norm = 0;
  int32_t k = 0;
  double e = mipcpool_cutefficacy(2, 'L', ind, val, xx, nullptr, 1, 0, l, u, nullptr, &v, &r, &h, &norm, &k,
                                  nullptr);
  // The activity is 2 against a right-hand side of 1. Dividing by the full norm would give about
  // 0.707; column 0 sits at its lower bound, and only column 1 is counted in k.
  EXPECT_DOUBLE_EQ(e, 1.0);
  EXPECT_EQ(k, 1);
  EXPECT_DOUBLE_EQ(v, 1.0);
  EXPECT_DOUBLE_EQ(norm, std::sqrt(2.0));
  // A reference point with slack 1e-5 counts a tenth.
  const double y[] = {0.5, 0.5 - 1e-5};
  e = mipcpool_cutefficacy(2, 'L', ind, val, xx, y, 1, 0, l, u, nullptr, nullptr, &r, nullptr, nullptr,
                           nullptr, nullptr);
  EXPECT_NEAR(r, -1e-5, 1e-12);
  EXPECT_DOUBLE_EQ(e, 0.1);
}

TEST_F(CutSelectTest, NothingToDoLeavesTheList) {
  add({0}, {1}, 'L', -1);
  add({1}, {1}, 'L', 5);  // not even violated
  CutSelectArgs a = args(2);
  ASSERT_EQ(mipcpool_selectcuts(env, list, &a), 0);
  EXPECT_EQ(mipcpool_liverows(list), 2);
}

TEST_F(CutSelectTest, ParallelRowsAndKeptRows) {
  add({0, 1}, {1, 1}, 'L', -1);    // picked first (largest violation)
  add({0, 1}, {1, 2}, 'L', -0.5);  // same signs: orthogonality 0
  add({2, 3}, {1, 1}, 'L', -0.5);  // no common column
  add({0, 1}, {1, 1}, 'E', -0.4);  // equality rows are never compared
  add({0, 1}, {1, 1}, 'L', 9, 15);  // a user row, not violated at all
  CutSelectArgs a = args(4);
  a.min_orthogonality = 0.1;
  ASSERT_EQ(mipcpool_selectcuts(env, list, &a), 0);
  ASSERT_EQ(mipcpool_liverows(list), 4);
  std::vector<double> rhs;
  for (int p = 0; p < mipcpool_cutcount(list); ++p) {
    CutRecord *r = nullptr;
    mipcpool_getcut(list, p, &r);
    rhs.push_back(r->rhs);
  }
  // Row 1 is scaled to (0.5, 1) with right-hand side -0.25 when stored, so -0.5 identifies row 2.
  EXPECT_EQ(rhs, (std::vector<double>{-1, -0.5, -0.4, 9}));  // rows 0, 2, 3 and 4
}

TEST_F(CutSelectTest, ThresholdsAndDiscardList) {
  add({0}, {1}, 'L', -1);
  add({1}, {1}, 'L', -0.001);
  CutList *discard = nullptr;
  ASSERT_EQ(mipcpool_newcutlist(env, 4, 4, kCutDupNone, 0, nullptr, &discard), 0);
  CutSelectArgs a = args(2);
  a.min_efficacy = 0.01;
  a.discard = discard;
  ASSERT_EQ(mipcpool_selectcuts(env, list, &a), 0);
  EXPECT_EQ(mipcpool_liverows(list), 1);
  EXPECT_EQ(mipcpool_liverows(discard), 1);
  mipcpool_freecutlist(env, &discard);
}

TEST_F(CutSelectTest, AtMostTenThousandCandidates) {
  const int n = 12000;
  for (int i = 0; i < n; ++i) add({i}, {1}, 'L', -(1.0 + double(i) / n));
  CutSelectArgs a = args(n);
  a.row_limit = a.first_limit = 10000;
  ASSERT_EQ(mipcpool_selectcuts(env, list, &a), 0);
  ASSERT_EQ(mipcpool_liverows(list), 10000);
  CutRecord *r = nullptr;
  ASSERT_EQ(mipcpool_getcut(list, 0, &r), 0);
  // Violations grow with i from 1, so dropping 12000 - 10000 rows removes columns 0 to 1999.
  EXPECT_EQ(r->indices[0], 2000);  // the weakest 2,000 went first
}

}  // namespace
