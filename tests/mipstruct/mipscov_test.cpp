// Enumerated covers: the maximal packings of short knapsack sides built at
// the root and the covering-LP cuts of a separation round, checked against
// every feasible point of tiny knapsack MIPs.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "bruteforce.h"
#include "structenv.h"
#include "zelvo.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/mipcpool.h"
#include "zelvo/mip/mipcutlist.h"
#include "zelvo/mip/mipprep.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mipstruct/mipknap.h"
#include "zelvo/mipstruct/mipscov.h"

namespace {

class EnumCovers : public StructEnv {
 protected:
  void TearDown() override {
    release();
    StructEnv::TearDown();
  }
  void release() {
    if (s != nullptr) mipsoln_freesearchstate(env, &s);
    if (lp != nullptr) ZLVfreeprob(handle, &lp);
  }
  // The search state of mip with its knapsack sides classified and the
  // packing data built (item limit L). The classification leaves out
  // rows of equal weights; mark_all marks every 'L' side by hand.
  void make(const bruteforce::Mip &mip, int32_t limit, bool mark_all = false) {
    release();
    int st = 0;
    lp = ZLVcreateprob(handle, &st, "e");
    ASSERT_EQ(bruteforce::load(handle, lp, mip), 0);
    ASSERT_EQ(zlvparams_set_int(env, 2083, limit), 0);
    s = mipsoln_newsearch(env, lp, &st);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(mipsoln_preparesearch(env, lp, s), 0);
    ASSERT_EQ(mipcpool_newpool(env, 0, kCutDupExact, &s->cutpool1), 0);
    ASSERT_EQ(mipcpool_setslots(env, s->cutpool1, 1), 0);
    int32_t k = 0, shorts = 0;
    int64_t len = 0;
    ASSERT_EQ(mipknap_classify_rows(env, lp, s, &k, &shorts, &len), 0);
    if (mark_all)
      for (size_t r = 0; r < mip.rows.size(); ++r) s->rowflags[r] |= 0x10;
    ASSERT_EQ(mipscov_build_root(env, lp, s), 0);
  }
  std::vector<CutRecord *> separate(const std::vector<double> &x, int32_t max_cuts = 100, int32_t *count = nullptr) {
    mipcpool_clearslot(env, s->cutpool1, 0);
    int32_t cuts = -1;
    int64_t nz = -1;
    EXPECT_EQ(mipscov_separate_at(env, lp, x.data(), s, max_cuts, 100000, s->cutpool1, 0, &cuts, &nz), 0);
    if (count != nullptr) *count = cuts;
    std::vector<CutRecord *> out;
    CutList *l = mipcpool_cutlist(s->cutpool1, 0);
    for (int32_t q = 0; l != nullptr && q < l->count; ++q)
      if (l->rows[q] != nullptr) out.push_back(l->rows[q]);
    return out;
  }
  ZLVLP *lp = nullptr;
  MipSearchState *s = nullptr;
};

double activity(const CutRecord *c, const std::vector<double> &x) {
  double a = 0;
  for (int32_t k = 0; k < c->nnz; ++k) a += c->values[k] * x[size_t(c->indices[k])];
  return a;
}

bruteforce::Mip knapsack(std::vector<double> w, double cap) {
  bruteforce::Mip m;
  const int n = int(w.size());
  m.objsen = -1;
  m.obj.assign(size_t(n), 1.0);
  m.lb.assign(size_t(n), 0.0);
  m.ub.assign(size_t(n), 1.0);
  m.ctype.assign(size_t(n), 'B');
  bruteforce::Row r{'L', cap, 0, {}, {}};
  for (int j = 0; j < n; ++j) {
    r.cols.push_back(j);
    r.vals.push_back(w[size_t(j)]);
  }
  m.rows.push_back(r);
  return m;
}

TEST_F(EnumCovers, ThreeItemsOfWeightTwoAtCapacityFour) {
  make(knapsack({2, 2, 2}, 4), 8, true);
  const EnumCoverData *d = mipscov_data(s);
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(d->count, 1);
  ASSERT_EQ(d->mask_begin[1], 3);
  std::vector<int32_t> masks(d->masks, d->masks + 3);
  std::sort(masks.begin(), masks.end());
  EXPECT_EQ(masks, (std::vector<int32_t>{3, 5, 6}));
  // (0.9, 0.9, 0.9): LP optimum 1.35, duals 1/2 each; the cut
  // x0 + x1 + x2 <= 2 (the strengthened form of half of it <= 1).
  const auto cuts = separate({0.9, 0.9, 0.9});
  ASSERT_EQ(cuts.size(), 1u);
  EXPECT_EQ(cuts[0]->type, 25);
  ASSERT_EQ(cuts[0]->nnz, 3);
  EXPECT_NEAR(cuts[0]->values[0] / cuts[0]->rhs, 0.5, 1e-9);
  EXPECT_NEAR(cuts[0]->values[1], cuts[0]->values[2], 1e-9);
  EXPECT_GT(activity(cuts[0], {0.9, 0.9, 0.9}), cuts[0]->rhs + 0.1);
  // Inside the hull (LP optimum 1.02 <= 1.03) and with tiny values raised
  // to 1e-5: no cut.
  EXPECT_TRUE(separate({0.68, 0.68, 0.68}).empty());
  EXPECT_TRUE(separate({0.0, 0.0, 0.0}).empty());
}

TEST_F(EnumCovers, NoDataAtTheDefaultItemLimitOrOutsideIt) {
  // The default item limit 0 keeps no side; a limit below the side's
  // length drops it.
  make(knapsack({2, 2, 2}, 4), 0, true);
  EXPECT_EQ(mipscov_data(s), nullptr);
  make(knapsack({2, 2, 2, 3}, 4), 3, true);
  EXPECT_EQ(mipscov_data(s), nullptr);
}

TEST_F(EnumCovers, BudgetStopsBetweenSides) {
  bruteforce::Mip m = knapsack({2, 2, 2, 0, 0, 0}, 4);
  m.rows[0].cols.resize(3);
  m.rows[0].vals.resize(3);
  m.rows.push_back({'L', 4, 0, {3, 4, 5}, {2, 2, 2}});
  make(m, 8, true);
  ASSERT_NE(mipscov_data(s), nullptr);
  ASSERT_EQ(mipscov_data(s)->count, 2);
  int32_t count = 0;
  EXPECT_EQ(separate(std::vector<double>(6, 0.9), 100, &count).size(), 2u);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(separate(std::vector<double>(6, 0.9), 1, &count).size(), 1u);
  EXPECT_EQ(count, 1);
}

// Random knapsack sides ('L' and 'G', negative weights giving complemented
// items) at random points: every cut holds at every feasible point.
TEST_F(EnumCovers, CutsHoldOnRandomKnapsacks) {
  Lcg g(7);
  int found = 0;
  for (int trial = 0; trial < 150; ++trial) {
    bruteforce::Mip m;
    const int n = g.range(3, 9);
    m.objsen = -1;
    m.obj.assign(size_t(n), 1.0);
    m.lb.assign(size_t(n), 0.0);
    m.ub.assign(size_t(n), 1.0);
    m.ctype.assign(size_t(n), 'B');
    const int rows = g.range(1, 2);
    for (int k = 0; k < rows; ++k) {
      bruteforce::Row r{'L', 0, 0, {}, {}};
      double pos = 0;
      for (int j = 0; j < n; ++j) {
        if (g.range(0, 3) == 0) continue;
        double a = g.range(1, 12);
        if (g.range(0, 4) == 0) a = -a;
        r.cols.push_back(j);
        r.vals.push_back(a);
        pos += a > 0 ? a : 0;
      }
      r.rhs = std::floor(pos * g.range(30, 70) / 100.0);
      if (g.range(0, 2) == 0) {
        r.sense = 'G';
        r.rhs = -r.rhs;
        for (double &v : r.vals) v = -v;
      }
      if (r.cols.size() >= 2) m.rows.push_back(r);
    }
    if (m.rows.empty()) continue;
    make(m, 12);
    if (mipscov_data(s) == nullptr) continue;
    std::vector<std::vector<double>> feas;
    std::vector<double> p(static_cast<size_t>(n));
    for (uint32_t mask = 0; mask < (1u << n); ++mask) {
      for (int j = 0; j < n; ++j) p[size_t(j)] = (mask >> j) & 1u;
      if (bruteforce::feasible(m, p)) feas.push_back(p);
    }
    for (int pt = 0; pt < 4; ++pt) {
      std::vector<double> x(static_cast<size_t>(n));
      for (double &v : x) v = g.range(0, 20) / 20.0;
      for (const CutRecord *c : separate(x)) {
        ++found;
        EXPECT_GT(activity(c, x), c->rhs - 1e-6);
        for (const auto &f : feas) ASSERT_LE(activity(c, f), c->rhs + 1e-6) << "trial " << trial;
      }
    }
  }
  EXPECT_GT(found, 30);
}

}  // namespace
