// The strengthened-row separator (cut type 12) on given LP points: the cut
// a relaxed row rounds to, the column the sub-MIP over the row lifts back
// in, both row sides, a point the relaxed row does not cut and a ranged
// row; each cut holds at every feasible point.
#include <gtest/gtest.h>

#include <vector>

#include "sepfamily_fixture.h"
#include "support/failalloc.h"
#include "zelvo/mip/mipimpr.h"
#include "zelvo/mip/mipworker.h"

namespace {

class TightenSeparator : public SepFamilyTest {
 protected:
  // Separates at x into slot 0; the number of cuts it reports.
  int32_t separate(const std::vector<double> &x) {
    if (lp->mipdata->worker == nullptr) {
      EXPECT_EQ(mip_newworkerctx(env, lp), 0);
    }
    MipWorkerContext *w = lp->mipdata->worker;
    for (size_t j = 0; j < x.size(); ++j) w->x[j] = x[j];
    int32_t cuts = -1;
    int64_t nz = -1;
    EXPECT_EQ(mipimpr_separate_tighten(env, lp, w, s, 10, 100000, s->cutpool1, 0, &cuts, &nz), 0);
    return cuts;
  }
};

struct SepCase {
  const char *what;
  char sense;
  std::vector<double> coef;  // over x1, x2, x3, x4 (binary) and y in [0, 1]
  double rhs;
  std::vector<double> x;
  std::vector<double> cut;  // empty: no cut
  double cut_rhs;
};

TEST_F(TightenSeparator, CutsOfRelaxedRows) {
  const std::vector<SepCase> cases = {
      // Without x4 and y (at zero) the row is 4x1 + 4x2 + 4x3 <= 10, which
      // strengthens to x1 + x2 + x3 <= 2; the side row has a continuous
      // term of another magnitude, so no sub-MIP step.
      {"relaxed row rounded", 'L', {4, 4, 4, 4, 1}, 10, {1, 1, 0.5, 0, 0}, {1, 1, 1, 0, 0}, 2},
      {"greater-or-equal row negated", 'G', {-4, -4, -4, -4, -1}, -10, {1, 1, 0.5, 0, 0}, {1, 1, 1, 0, 0}, 2},
      // One magnitude over the binaries: the sub-MIP over the whole row
      // lifts x4 back in (with x4 at one the others fit only once).
      {"column lifted back by the sub-MIP", 'L', {4, 4, 4, 4, 0}, 10, {1, 1, 0.5, 0, 0}, {1, 1, 1, 1, 0}, 2},
      // The relaxed row 4x1 + 4x2 <= 10 is redundant: nothing to add.
      {"point not cut", 'L', {4, 4, 4, 4, 1}, 10, {1, 0.5, 0, 0, 0}, {}, 0},
      // 2 <= 4x1 + 4x2 + 4x3 + 4x4 + y <= 10: taken as two sides at its
      // right-hand side it would give x1 + x2 + x3 <= 0, which the
      // feasible (1, 1, 0, 0, 0) violates; ranged rows are left out.
      {"ranged row left out", 'R', {4, 4, 4, 4, 1}, 2, {1, 1, 0.5, 0, 0}, {}, 0},
  };
  for (const SepCase &c : cases) {
    SCOPED_TRACE(c.what);
    bruteforce::Mip m;
    m.obj = {1, 1, 1, 1, 0};
    m.lb.assign(5, 0.0);
    m.ub.assign(5, 1.0);
    m.ctype = "BBBBC";
    bruteforce::Row r{c.sense, c.rhs, c.sense == 'R' ? 8.0 : 0.0, {}, {}};
    for (int j = 0; j < 5; ++j)
      if (c.coef[size_t(j)] != 0) {
        r.cols.push_back(j);
        r.vals.push_back(c.coef[size_t(j)]);
      }
    m.rows.push_back(r);
    make(m);
    const int32_t n = separate(c.x);
    const auto cuts = slot_cuts();
    if (c.cut.empty()) {
      EXPECT_EQ(n, 0);
      continue;
    }
    ASSERT_EQ(n, 1);
    ASSERT_EQ(cuts.size(), 1u);
    EXPECT_EQ(cuts[0]->type, 12);
    EXPECT_EQ(cuts[0]->sense, 'L');
    EXPECT_NEAR(cuts[0]->rhs, c.cut_rhs, 1e-9);
    std::vector<double> dense(5, 0.0);
    for (int32_t k = 0; k < cuts[0]->nnz; ++k) dense[size_t(cuts[0]->indices[k])] = cuts[0]->values[k];
    for (int j = 0; j < 5; ++j) EXPECT_NEAR(dense[size_t(j)], c.cut[size_t(j)], 1e-9) << "column " << j;
    EXPECT_LE(worst(cuts, points()), 1e-9);
  }
}


// 4 (x1 + x2 + x3) - 4 (x4 + x5 + x6) + 2y = -2 over binaries x1..x6 and
// y in [0, 1], at x = (1, 1, 0.5, 1, 1, 1), y = 0: each side of the
// equality, relaxed, gives a cut of its own.
bruteforce::Mip equality_row() {
  bruteforce::Mip m;
  m.obj = {1, 1, 1, 1, 1, 1, 0};
  m.lb.assign(7, 0.0);
  m.ub.assign(7, 1.0);
  m.ctype = "BBBBBBC";
  m.rows.push_back({'E', -2, 0, {0, 1, 2, 3, 4, 5, 6}, {4, 4, 4, -4, -4, -4, 2}});
  return m;
}

TEST_F(TightenSeparator, TheLimitsAreTestedBeforeEachRow) {
  make(equality_row());
  ASSERT_EQ(mip_newworkerctx(env, lp), 0);
  MipWorkerContext *w = lp->mipdata->worker;
  const std::vector<double> x = {1, 1, 0.5, 1, 1, 1, 0};
  for (size_t j = 0; j < x.size(); ++j) w->x[j] = x[j];
  int32_t cuts = -1;
  int64_t nz = -1;
  // The first side reaches the cut limit; the second side of the row is
  // taken all the same.
  ASSERT_EQ(mipimpr_separate_tighten(env, lp, w, s, 1, 100000, s->cutpool1, 0, &cuts, &nz), 0);
  EXPECT_EQ(cuts, 2);
  const auto got = slot_cuts();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_GT(nz, 0);
  EXPECT_LE(worst(got, points()), 1e-9);
}

TEST_F(TightenSeparator, MissingScratchArraysReportOutOfMemory) {
  // 4x1 + 4x2 + 4x3 + 4x4 + y <= 10 at a point no relaxed side cuts.
  bruteforce::Mip m;
  m.obj = {1, 1, 1, 1, 0};
  m.lb.assign(5, 0.0);
  m.ub.assign(5, 1.0);
  m.ctype = "BBBBC";
  m.rows.push_back({'L', 10, 0, {0, 1, 2, 3, 4}, {4, 4, 4, 4, 1}});
  make(m);
  ASSERT_EQ(mip_newworkerctx(env, lp), 0);
  MipWorkerContext *w = lp->mipdata->worker;
  const std::vector<double> x = {1, 0.5, 0, 0, 0};
  for (size_t j = 0; j < x.size(); ++j) w->x[j] = x[j];
  // No block to be had: nothing borrowed, nothing separated, 1001.
  zelvo_test::FailAllocator fa(1, true);
  Allocator *own = env->allocator;
  env->allocator = fa.get();
  int32_t cuts = -1;
  int64_t nz = -1;
  const int st = mipimpr_separate_tighten(env, lp, w, s, 10, 100000, s->cutpool1, 0, &cuts, &nz);
  env->allocator = own;
  EXPECT_EQ(st, 1001);
  EXPECT_EQ(cuts, 0);
  EXPECT_EQ(nz, 0);
  EXPECT_TRUE(slot_cuts().empty());
  EXPECT_EQ(fa.live(), 0);
  EXPECT_GT(fa.failures(), 0);
}

}  // namespace
