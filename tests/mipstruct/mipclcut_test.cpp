// Clique cuts: the cut of a clique with complemented literals, the
// filtering and extension of violated cliques, duplicates, the random
// state, and validity of every cut on enumerated binary problems.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "bruteforce.h"
#include "structenv.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/mipcpool.h"
#include "zelvo/mip/mipcutlist.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/mipstruct/mipclcut.h"
#include "zelvo/mipstruct/mipcliq.h"
#include "zelvo/runtime/util.h"

namespace {

class CliqueCuts : public StructEnv {
 protected:
  void make(int32_t n, const std::vector<std::vector<int32_t>> &cliques) {
    int st = 0;
    lp = ZLVcreateprob(handle, &st, "q");
    bruteforce::Mip mip;
    mip.obj.assign(size_t(n), 1.0);
    mip.lb.assign(size_t(n), 0.0);
    mip.ub.assign(size_t(n), 1.0);
    mip.ctype.assign(size_t(n), 'B');
    ASSERT_EQ(bruteforce::load(handle, lp, mip), 0);
    s = mipsoln_newsearch(env, lp, &st);
    ASSERT_NE(s, nullptr);
    glb.assign(size_t(n), 0.0);
    gub.assign(size_t(n), 1.0);
    s->glb = glb.data();
    s->gub = gub.data();
    ASSERT_EQ(mipcpool_newpool(env, 0, kCutDupExact, &s->cutpool1), 0);
    ASSERT_EQ(mipcpool_setslots(env, s->cutpool1, 1), 0);
    CliqueTable *t = nullptr;
    ASSERT_EQ(mipcliq_table_create(env, &t, n, 1, nullptr), 0);
    for (const auto &c : cliques) ASSERT_EQ(mipcliq_add_clique(env, t, int32_t(c.size()), c.data(), 0, nullptr, nullptr), 0);
    ASSERT_EQ(mipcliq_ensure_lists(env, t), 0);
    s->cliques = t;
    s->cuts.cliques = 0;
    w = static_cast<MipWorkerContext *>(calloc(1, sizeof(MipWorkerContext)));
  }
  void TearDown() override {
    release();
    StructEnv::TearDown();
  }
  void release() {
    if (s != nullptr) {
      auto *t = static_cast<CliqueTable *>(s->cliques);
      mipcliq_free(env, &t, nullptr);
      s->cliques = nullptr;
      s->glb = s->gub = nullptr;
      mipsoln_freesearchstate(env, &s);
    }
    free(w);
    w = nullptr;
    if (lp != nullptr) ZLVfreeprob(handle, &lp);
  }
  // Separates at x; the cuts of the slot as (literal set) rows.
  std::vector<CutRecord *> separate(std::vector<double> x, int32_t *count = nullptr) {
    point = x;
    w->x = point.data();
    int32_t cuts = 0;
    int64_t nz = 0;
    EXPECT_EQ(mipclcut_separate(env, lp, nullptr, s, w, 100, 100000, 0, &cuts, &nz), 0);
    if (count != nullptr) *count = cuts;
    std::vector<CutRecord *> out;
    CutList *l = mipcpool_cutlist(s->cutpool1, 0);
    for (int32_t k = 0; l != nullptr && k < l->count; ++k)
      if (l->rows[k] != nullptr) out.push_back(l->rows[k]);
    return out;
  }
  ZLVLP *lp = nullptr;
  MipSearchState *s = nullptr;
  MipWorkerContext *w = nullptr;
  std::vector<double> glb, gub, point;
};

// The negative literals of columns 2 and 5 and the positive one of 7 give
// -x2 - x5 + x7 <= -1.
TEST_F(CliqueCuts, ComplementedLiteralsLowerTheRightHandSide) {
  make(8, {{-3, -6, 8}});
  std::vector<double> x(8, 0.5);
  x[2] = 0.2;
  x[5] = 0.3;
  x[7] = 0.9;
  const auto cuts = separate(x);
  ASSERT_EQ(cuts.size(), 1u);
  EXPECT_EQ(cuts[0]->type, 3);
  EXPECT_EQ(cuts[0]->sense, 'L');
  EXPECT_DOUBLE_EQ(cuts[0]->rhs, -1.0);
  ASSERT_EQ(cuts[0]->nnz, 3);
  std::vector<double> coef(8, 0.0);
  for (int32_t q = 0; q < 3; ++q) coef[size_t(cuts[0]->indices[q])] = cuts[0]->values[q];
  EXPECT_EQ(coef[2], -1.0);
  EXPECT_EQ(coef[5], -1.0);
  EXPECT_EQ(coef[7], 1.0);
}

TEST_F(CliqueCuts, ViolationThresholdsAndExtension) {
  // {1,2,3} is one clique; pairs {1,4}, {2,4}, {3,4} let it grow by x3.
  make(4, {{1, 2, 3}, {1, 4}, {2, 4}, {3, 4}});
  struct Case {
    const char *what;
    std::vector<double> x;
    size_t cuts;
    int32_t nnz;
  };
  const std::vector<Case> cases = {
      {"not violated", {0.3, 0.3, 0.3, 0.0}, 0, 0},
      // Filtered to {1, 2}: x3 at 0.04 is left out and {1, 2} holds.
      {"filtered copy not violated", {0.5, 0.5, 0.04, 0.0}, 0, 0},
      // The extension by column 3 makes the clique violated.
      {"extended", {0.35, 0.35, 0.3, 0.3}, 1, 4},
      {"violated whole", {0.5, 0.5, 0.5, 0.0}, 1, 4},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    mipcpool_clearslot(env, s->cutpool1, 0);
    const auto cuts = separate(c.x);
    ASSERT_EQ(cuts.size(), c.cuts);
    if (c.cuts > 0) {
      EXPECT_EQ(cuts[0]->nnz, c.nnz);
    }
  }
}

TEST_F(CliqueCuts, OneCutPerCliqueAndTheRandomStateIsKept) {
  make(3, {{1, 2, 3}, {1, 2}, {2, 3}});
  uint64_t before = 0, after = 0;
  util_rand_set_seed(env, 12345);
  util_rand_get_seed(env, &before);
  int32_t count = 0;
  const auto cuts = separate({0.6, 0.6, 0.6}, &count);
  util_rand_get_seed(env, &after);
  EXPECT_EQ(before, after);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(cuts.size(), 1u);
}

TEST_F(CliqueCuts, FixedColumnsNeverJoin) {
  make(3, {{1, 2}, {1, 3}, {2, 3}});
  gub[2] = 0;  // column 2 fixed at 0
  // {1, 2} would grow by literal 3 if its column were free.
  bool pair_kept = false;
  for (const CutRecord *c : separate({0.6, 0.6, 0.6}))
    pair_kept = pair_kept || (c->nnz == 2 && c->indices[0] == 0 && c->indices[1] == 1);
  EXPECT_TRUE(pair_kept);
}

// Generated binary problems: the table holds every pair of literals that no
// feasible point has both true; every cut separated at random points holds
// at every feasible point.
TEST_F(CliqueCuts, CutsHoldAtEveryFeasiblePoint) {
  Lcg rng(3);
  int total = 0;
  for (int trial = 0; trial < 30; ++trial) {
    const int n = rng.range(4, 8);
    bruteforce::Mip mip;
    mip.obj.assign(size_t(n), 0.0);
    mip.lb.assign(size_t(n), 0.0);
    mip.ub.assign(size_t(n), 1.0);
    mip.ctype.assign(size_t(n), 'B');
    for (int i = 0; i < rng.range(2, 4); ++i) {
      bruteforce::Row r{'L', double(rng.range(1, 4)), 0, {}, {}};
      for (int j = 0; j < n; ++j)
        if (rng.range(0, 2) != 0) {
          r.cols.push_back(j);
          r.vals.push_back(rng.range(-1, 4));
        }
      mip.rows.push_back(r);
    }
    std::vector<std::vector<double>> points;
    for (int b = 0; b < (1 << n); ++b) {
      std::vector<double> x(static_cast<size_t>(n));
      for (int j = 0; j < n; ++j) x[size_t(j)] = (b >> j) & 1;
      if (bruteforce::feasible(mip, x)) points.push_back(x);
    }
    std::vector<std::vector<int32_t>> pairs;
    auto lit_true = [](int32_t v, const std::vector<double> &x) { return literal_true(v, x); };
    for (int a = 0; a < 2 * n; ++a)
      for (int b = a + 1; b < 2 * n; ++b) {
        const int32_t la = a < n ? a + 1 : -(a - n + 1), lb = b < n ? b + 1 : -(b - n + 1);
        if (std::abs(la) == std::abs(lb)) continue;
        bool both = false;
        for (const auto &x : points) both = both || (lit_true(la, x) && lit_true(lb, x));
        if (!both) pairs.push_back({la, lb});
      }
    if (pairs.empty()) continue;
    release();
    make(n, pairs);
    for (int round = 0; round < 5; ++round) {
      std::vector<double> x(static_cast<size_t>(n));
      for (auto &v : x) v = rng.range(0, 10) / 10.0;
      mipcpool_clearslot(env, s->cutpool1, 0);
      for (const CutRecord *c : separate(x)) {
        ++total;
        for (const auto &p : points) {
          double act = 0;
          for (int32_t q = 0; q < c->nnz; ++q) act += c->values[q] * p[size_t(c->indices[q])];
          EXPECT_LE(act, c->rhs + 1e-9) << "trial " << trial;
        }
      }
    }
  }
  EXPECT_GT(total, 20);
}

}  // namespace

namespace {

// Whole searches on generated packing problems (conflict pairs of a random
// graph, weights to maximise) reach the enumerated optimum, and clique cuts
// are counted where they were applied.
TEST_F(StructEnv, CliqueCutSearchesKeepTheOptimum) {
  Lcg rng(5);
  int with_cuts = 0;
  // Clique presolve would close the pair rows into their cliques before the
  // search, leaving no clique cut to separate.
  ASSERT_EQ(zlvparams_set_int(env, 1072, 0), 0);
  for (int trial = 0; trial < 20; ++trial) {
    bruteforce::Mip mip;
    const int n = rng.range(8, 12);
    mip.objsen = -1;
    for (int j = 0; j < n; ++j) {
      mip.obj.push_back(rng.range(2, 9));
      mip.lb.push_back(0);
      mip.ub.push_back(1);
      mip.ctype += 'B';
    }
    for (int a = 0; a < n; ++a)
      for (int b = a + 1; b < n; ++b)
        if (rng.range(0, 2) == 0) mip.rows.push_back({'L', 1, 0, {a, b}, {1, 1}});
    const bruteforce::Result want = bruteforce::solve(mip);
    int st = 0;
    ZLVLP *lp = ZLVcreateprob(handle, &st, "p");
    ASSERT_EQ(bruteforce::load(handle, lp, mip), 0);
    ASSERT_EQ(ZLVmipopt(handle, lp), 0);
    EXPECT_EQ(ZLVgetstat(handle, lp), 101);
    double obj = 0;
    ASSERT_EQ(ZLVgetobjval(handle, lp, &obj), 0);
    EXPECT_NEAR(obj, want.objective, 1e-6) << trial;
    int cuts = 0;
    ASSERT_EQ(ZLVgetnumcuts(handle, lp, 3, &cuts), 0);
    if (cuts > 0) ++with_cuts;
    ZLVfreeprob(handle, &lp);
  }
  EXPECT_GT(with_cuts, 0);
}

}  // namespace
