// Rounding cuts on rows aggregated with two link rows: the set-up's
// numerical filters and, on small fixed-charge models, every cut checked
// at every enumerated feasible point.
#include <gtest/gtest.h>

#include <vector>

#include "sepfamily_fixture.h"
#include "zelvo/mipstruct/mipcck.h"
#include "zelvo/mipstruct/mipcscomplmir.h"
#include "zelvo/mipstruct/mippreso_linked.h"

namespace {

// Columns ya, yb, z (binary), xa, xb (integer in [0, 5]); rows
//   0: xa - U ya <= 0    1: xb - 5 yb <= 0    2: xa + xb + 3 z >= 4
//   3: 2 xa + 3 xb - 4 z <= 9 (coefficient q of xa)
bruteforce::Mip linked(double U = 5, double q = 2) {
  bruteforce::Mip m;
  m.obj = {3, 2, 1, 0.1, 0.1};
  m.lb = {0, 0, 0, 0, 0};
  m.ub = {1, 1, 1, 5, 5};
  m.ctype = "BBBII";
  m.rows.push_back({'L', 0, 0, {3, 0}, {1, -U}});
  m.rows.push_back({'L', 0, 0, {4, 1}, {1, -5}});
  m.rows.push_back({'G', 4, 0, {3, 4, 2}, {1, 1, 3}});
  m.rows.push_back({'L', 9, 0, {3, 4, 2}, {q, 3, -4}});
  return m;
}

class ComplMir : public SepFamilyTest {
 protected:
  void TearDown() override {
    mipcck_context_free(env, &ctx);
    SepFamilyTest::TearDown();
  }
  // The candidate (xa, xb) over link rows 0 and 1, selector z, rows 2, 3.
  int setup() {
    rows = {2, 3};
    LinkedPairCandidate c{3, 4, 0, 1, 2, 2, rows.data()};
    LinkedPairList list{1, &c};
    return mipcscomplmir_setup_from(env, lp, s, &list, 2);
  }
  // Separates at point x (through the worker's vector) into slot 0.
  int separate(const std::vector<double> &x, int32_t budget = 10) {
    mipcck_context_free(env, &ctx);
    if (lp->mipdata->worker == nullptr) {
      EXPECT_EQ(mip_newworkerctx(env, lp), 0);
    }
    MipWorkerContext *w = lp->mipdata->worker;
    for (size_t j = 0; j < x.size(); ++j) w->x[j] = x[j];
    EXPECT_EQ(mipcck_context_new(env, &ctx, lp, lp, s, 1, 1, 1), 0);
    int32_t cuts = -1;
    int64_t nz = -1;
    EXPECT_EQ(mipcscomplmir_separate(env, lp, lp, w, s, ctx, budget, 100000, s->cutpool1, 0, &cuts, &nz), 0);
    return cuts;
  }
  std::vector<int32_t> rows;
  SeparationContext *ctx = nullptr;
};

TEST_F(ComplMir, SetUpFilters) {
  // Both rows stored with the multipliers that cancel xa and xb.
  make(linked());
  ASSERT_EQ(setup(), 0);
  const ComplMirRecord *r = mipcscomplmir_data(s);
  ASSERT_NE(r, nullptr);
  ASSERT_EQ(mipcscomplmir_count(r), 1);
  ASSERT_EQ(r->start[1], 2);
  EXPECT_DOUBLE_EQ(r->mula[0], -1.0);
  EXPECT_DOUBLE_EQ(r->mulb[1], -3.0);
  // Link coefficients 1e7 apart drop the candidate: nothing installed.
  make(linked(1e7));
  ASSERT_EQ(setup(), 0);
  EXPECT_EQ(mipcscomplmir_data(s), nullptr);
  // A multiplier below 1e-6 keeps the candidate without that row.
  make(linked(5, 1e-7));
  ASSERT_EQ(setup(), 0);
  r = mipcscomplmir_data(s);
  ASSERT_NE(r, nullptr);
  ASSERT_EQ(r->start[1], 1);
  EXPECT_EQ(r->rows[0], 2);
  // Indices out of range are ignored.
  make(linked());
  rows = {2, 99};
  LinkedPairCandidate bad{3, 40, 0, 1, 2, 2, rows.data()};
  LinkedPairList list{1, &bad};
  ASSERT_EQ(mipcscomplmir_setup_from(env, lp, s, &list, 2), 0);
  EXPECT_EQ(mipcscomplmir_data(s), nullptr);
  // The presolve detection reports no candidate: the family stays off.
  make(linked());
  ASSERT_EQ(mipcscomplmir_setup(env, lp, s), 0);
  EXPECT_EQ(mipcscomplmir_count(mipcscomplmir_data(s)), 0);
}

TEST_F(ComplMir, CutsHoldAtEveryFeasiblePoint) {
  make(linked());
  ASSERT_EQ(setup(), 0);
  const auto pts = points();
  ASSERT_FALSE(pts.empty());
  // Points with a fractional selector and small binaries, where the
  // aggregate 5 ya + 5 yb + 3 z >= 4 (less its slacks) is violated.
  const std::vector<std::vector<double>> at = {{0.2, 0.2, 0.5, 1, 1.5},
                                               {0.1, 0.3, 0.4, 0.5, 1.5},
                                               {0.3, 0.1, 0.7, 1.5, 0.5},
                                               {0.0, 0.4, 0.3, 0, 2}};
  int32_t total = 0;
  for (const auto &x : at) {
    mipcpool_clearslot(env, s->cutpool1, 0);
    const int32_t c = separate(x);
    // At most one cut per candidate.
    EXPECT_LE(c, 1);
    total += c;
    const auto cuts = slot_cuts();
    for (const CutRecord *cut : cuts) EXPECT_EQ(cut->type, 5);
    EXPECT_LE(worst(cuts, pts), 1e-6);
  }
  EXPECT_GT(total, 0);
}

TEST_F(ComplMir, SelectorAtABoundOrLinkedColumnsAtZeroAreNotTried) {
  make(linked());
  ASSERT_EQ(setup(), 0);
  EXPECT_EQ(separate({0.2, 0.2, 1e-6, 1, 1.5}), 0);
  EXPECT_EQ(separate({0.2, 0.2, 0.999995, 1, 1.5}), 0);
  EXPECT_EQ(separate({0.2, 0.2, 0.5, 1e-6, 0}), 0);
  EXPECT_EQ(separate({0.2, 0.2, 0.5, 1, 1.5}, 0), 0);
}

}  // namespace
