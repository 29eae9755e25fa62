// Rounding cuts on rows aggregated with two link rows: the set-up's
// numerical filters and, on small fixed-charge models, every cut checked
// at every enumerated feasible point.
#include <gtest/gtest.h>

#include <vector>

#include "sepfamily_fixture.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/mipclone.h"
#include "zelvo/mipstruct/mipcck.h"
#include "zelvo/mipstruct/mipcsprocg.h"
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

// Selector-switched pairs: per k a binary z_k, integers a_k, b_k in
// [0, U] with a_k <= U z_k and b_k <= U (1 - z_k); two demand rows hold
// every a_k and b_k. Columns z_0, a_0, b_0, z_1, ...
bruteforce::Mip switched(int pairs, uint64_t seed, double U = 4) {
  Lcg g(seed);
  bruteforce::Mip m;
  for (int k = 0; k < pairs; ++k) {
    m.obj.insert(m.obj.end(), {double(g.range(2, 9)), double(g.range(1, 4)), double(g.range(1, 4))});
    m.lb.insert(m.lb.end(), {0, 0, 0});
    m.ub.insert(m.ub.end(), {1, U, U});
    m.ctype += "BII";
    m.rows.push_back({'L', 0, 0, {3 * k + 1, 3 * k}, {1, -U}});
    m.rows.push_back({'L', U, 0, {3 * k + 2, 3 * k}, {1, U}});
  }
  for (int r = 0; r < 2; ++r) {
    bruteforce::Row row{'G', double(g.range(4, 3 * pairs + 2)), 0, {}, {}};
    for (int k = 0; k < pairs; ++k) {
      row.cols.insert(row.cols.end(), {3 * k + 1, 3 * k + 2});
      row.vals.insert(row.vals.end(), {double(g.range(1, 3)), double(g.range(1, 3))});
    }
    m.rows.push_back(row);
  }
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
  // Links to different partners are no selector pair: the family stays off.
  make(linked());
  ASSERT_EQ(mipcscomplmir_setup(env, lp, s), 0);
  EXPECT_EQ(mipcscomplmir_count(mipcscomplmir_data(s)), 0);
}

TEST_F(ComplMir, PresolveDetectionPairsColumnsSwitchedByOneSelector) {
  make(switched(2, 1));
  LinkedPairList *list = nullptr;
  int64_t total = -1;
  ASSERT_EQ(mippreso_find_linked_pairs(env, lp, &list, &total), 0);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->count, 2);
  EXPECT_EQ(total, 4);
  for (int k = 0; k < 2; ++k) {
    const LinkedPairCandidate &c = list->items[k];
    EXPECT_EQ(c.z, 3 * k);
    EXPECT_EQ(c.xa, 3 * k + 1);
    EXPECT_EQ(c.xb, 3 * k + 2);
    EXPECT_EQ(c.ra, 2 * k);
    EXPECT_EQ(c.rb, 2 * k + 1);
    ASSERT_EQ(c.nrows, 2);
    EXPECT_EQ(c.rows[0], 4);
    EXPECT_EQ(c.rows[1], 5);
  }
  mippreso_free_linked_pairs(env, &list);
  EXPECT_EQ(list, nullptr);
  ASSERT_EQ(mipcscomplmir_setup(env, lp, s), 0);
  EXPECT_EQ(mipcscomplmir_count(mipcscomplmir_data(s)), 2);
  // A special ordered set (or a binary in place of a linked integer) gives
  // no candidate.
  const int beg = 0, ind[2] = {1, 2};
  const double wt[2] = {1, 2};
  ASSERT_EQ(ZLVaddsos(handle, lp, 1, 2, "1", &beg, ind, wt, nullptr), 0);
  ASSERT_EQ(mippreso_find_linked_pairs(env, lp, &list, &total), 0);
  EXPECT_EQ(list, nullptr);
  EXPECT_EQ(total, 0);
  bruteforce::Mip m = switched(1, 1, 1);
  m.ctype = "BBI";
  make(m);
  ASSERT_EQ(mippreso_find_linked_pairs(env, lp, &list, &total), 0);
  EXPECT_EQ(list, nullptr);
}

TEST_F(ComplMir, CutsOnDetectedPairsHoldAtEveryFeasiblePoint) {
  // Both link forms (a <= U z and b + U z <= U) aggregated into the demand
  // rows, at points with fractional selectors.
  int32_t total = 0;
  for (uint64_t seed : {1, 2, 3, 5, 8}) {
    make(switched(2, seed));
    ASSERT_EQ(mipcscomplmir_setup(env, lp, s), 0);
    ASSERT_EQ(mipcscomplmir_count(mipcscomplmir_data(s)), 2);
    const auto pts = points();
    ASSERT_FALSE(pts.empty());
    Lcg g(seed);
    for (int t = 0; t < 12; ++t) {
      std::vector<double> x(6);
      for (int k = 0; k < 2; ++k) {
        x[size_t(3 * k)] = 0.1 + 0.08 * g.range(0, 10);
        x[size_t(3 * k + 1)] = 4 * x[size_t(3 * k)] * g.range(0, 4) / 4.0;
        x[size_t(3 * k + 2)] = 4 * (1 - x[size_t(3 * k)]) * g.range(0, 4) / 4.0;
      }
      mipcpool_clearslot(env, s->cutpool1, 0);
      total += separate(x);
      EXPECT_LE(worst(slot_cuts(), pts), 1e-6) << seed << " " << t;
    }
  }
  EXPECT_GT(total, 0);
}

TEST_F(ComplMir, SolvesSwitchedPairModelsToTheirOptimum) {
  // Presolve off keeps the structure for the family; with it off, on and
  // at its most aggressive the optimum is the enumerated one.
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_PREIND, 0), 0);
  for (uint64_t seed : {1, 2, 3, 4}) {
    const bruteforce::Mip m = switched(3, seed);
    const bruteforce::Result best = bruteforce::solve(m);
    ASSERT_TRUE(best.feasible);
    for (int level : {-1, 0, 3}) {
      ASSERT_EQ(zlvparams_set_int(env, 2211, level), 0);
      make(m);
      ASSERT_EQ(ZLVmipopt(handle, lp), 0);
      ASSERT_EQ(ZLVgetstat(handle, lp), 101) << seed << " " << level;
      double obj = 0;
      ASSERT_EQ(ZLVgetobjval(handle, lp, &obj), 0);
      EXPECT_NEAR(obj, best.objective, 1e-6) << seed << " " << level;
    }
  }
  ASSERT_EQ(zlvparams_set_int(env, 2211, 0), 0);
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

TEST_F(ComplMir, CopyingClonesOwnTheRecordsSharingClonesShareThem) {
  make(linked());
  ASSERT_EQ(setup(), 0);
  ASSERT_EQ(mipcsprocg_detect(env, lp, s), 0);
  const ComplMirRecord *r = mipcscomplmir_data(s);
  const void *kinds = s->slots[MIPSLOT_SPECIAL_ROWS].data;
  ASSERT_NE(r, nullptr);
  ASSERT_NE(kinds, nullptr);
  int st = -1;
  MipSearchState *shared = mipsoln_clonesearchstate(nullptr, env, lp, s, 0, &st);
  ASSERT_EQ(st, 0);
  MipSearchState *copied = mipsoln_clonesearchstate(nullptr, env, lp, s, MIPCLONE_COPY, &st);
  ASSERT_EQ(st, 0);
  MipSearchState *nocuts = mipsoln_clonesearchstate(nullptr, env, lp, s, MIPCLONE_COPY | MIPCLONE_NOCUTS, &st);
  ASSERT_EQ(st, 0);
  EXPECT_EQ(mipcscomplmir_data(shared), r);
  EXPECT_EQ(nocuts->slots[MIPSLOT_SEP2211].data, nullptr);
  EXPECT_NE(nocuts->slots[MIPSLOT_SPECIAL_ROWS].data, nullptr);
  // The copy survives the master's record and holds the same candidate.
  mipsoln_freesearchstate(env, &shared);
  const ComplMirRecord *c = mipcscomplmir_data(copied);
  ASSERT_NE(c, nullptr);
  EXPECT_NE(c, r);
  EXPECT_NE(copied->slots[MIPSLOT_SPECIAL_ROWS].data, kinds);
  mipsoln_replace_sepadata(env, s, nullptr);
  ASSERT_EQ(mipcscomplmir_count(c), 1);
  EXPECT_EQ(c->z[0], 2);
  EXPECT_EQ(c->start[1], 2);
  EXPECT_DOUBLE_EQ(c->mula[0], -1.0);
  EXPECT_DOUBLE_EQ(c->mulb[1], -3.0);
  mipsoln_freesearchstate(env, &copied);
  mipsoln_freesearchstate(env, &nocuts);
}

}  // namespace
