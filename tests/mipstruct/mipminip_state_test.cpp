// Propagation set-up on a prepared search state: row kinds and ranges.
#include <random>
#include <vector>

#include "bruteforce.h"
#include "structenv.h"
#include "support/failalloc.h"
#include "zelvo/mip/mipclone.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipprep.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mipstruct/mipminip.h"
#include "zelvo/model/load.h"

namespace {

using MinipStateTest = StructEnv;

// Binaries x0..x11, integer y in [0, 4] (column 12), continuous w >= 0
// without upper bound (column 13).
bruteforce::Mip fixture() {
  bruteforce::Mip m;
  for (int j = 0; j < 14; ++j) {
    m.lb.push_back(0);
    m.ub.push_back(j < 12 ? 1 : (j == 12 ? 4 : 1e20));
    m.obj.push_back(1);
    m.ctype.push_back(j < 12 ? 'B' : (j == 12 ? 'I' : 'C'));
  }
  auto row = [&](std::vector<int> c, std::vector<double> v, char s, double r) {
    m.rows.push_back(bruteforce::Row{s, r, 0.0, std::move(c), std::move(v)});
  };
  std::vector<int> all(12);
  for (int j = 0; j < 12; ++j) all[size_t(j)] = j;
  row(all, std::vector<double>(12, 1.0), 'E', 1);  // partition over 12 binaries
  row({0, 1}, {1, 1}, 'L', 1);                     // packing
  row({12, 0}, {1, -4}, 'L', 0);                   // y <= 4 x0
  row({13, 1}, {1, -1}, 'G', 0);                   // w >= x1
  // Cover over ten binaries, -1 on x2: at least one of x2 at 0 or another at 1.
  std::vector<int> ten = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  std::vector<double> tv(10, 1.0);
  tv[2] = -1;
  row(ten, tv, 'G', 0);
  return m;
}

TEST_F(MinipStateTest, SetupInstallsKindsAndRanges) {
  int status = 0;
  ZLVLP *lp = ZLVcreateprob(handle, &status, "setup");
  ASSERT_EQ(status, 0);
  ASSERT_EQ(bruteforce::load(handle, lp, fixture()), 0);
  ASSERT_EQ(mip_resetmipdata(env, lp), 0);
  ASSERT_EQ(mipsoln_setupsearch(env, lp, 0, 0, nullptr), 0);
  MipSearchState *st = lp->mipdata->search;
  ASSERT_EQ(mipsoln_preparesearch(env, lp, st), 0);
  ASSERT_EQ(mipminip_setup(env, lp, st), 0);
  const auto *kinds = static_cast<const int32_t *>(st->slots[MIPSLOT_ROWCLASS].data);
  ASSERT_NE(kinds, nullptr);
  EXPECT_EQ(std::vector<int32_t>(kinds, kinds + 5), (std::vector<int32_t>{1, 2, 13, 13, 3}));
  // An unbounded column makes its row's range 1e20.
  const auto *range = static_cast<const double *>(st->slots[MIPSLOT_NODEPROP_ROWVAL].data);
  ASSERT_NE(range, nullptr);
  EXPECT_EQ(std::vector<double>(range, range + 5), (std::vector<double>{1, 1, 4, 1e20, 1}));
  // The objective reaches the unbounded column too.
  EXPECT_EQ(st->objterm_range, 1e20);
  // Setting up again replaces everything (the slots do not leak).
  ASSERT_EQ(mipminip_setup(env, lp, st), 0);
  mipminip_clear(env, st);
  EXPECT_EQ(st->slots[MIPSLOT_NODEPROP_ROWVAL].data, nullptr);
  ZLVfreeprob(handle, &lp);
}

// A set-up that runs out of memory at any allocation answers 1001 and
// leaves none of its structures on the search state.
TEST_F(MinipStateTest, FailedSetupLeavesNoStructures) {
  int failed = 0;
  for (int64_t k = 1;; ++k) {
    zelvo_test::FailAllocator fa;
    Allocator *saved = env->allocator;
    env->allocator = fa.get();
    int status = 0;
    ZLVLP *lp = ZLVcreateprob(handle, &status, "setup");
    ASSERT_EQ(bruteforce::load(handle, lp, fixture()), 0);
    ASSERT_EQ(mip_resetmipdata(env, lp), 0);
    ASSERT_EQ(mipsoln_setupsearch(env, lp, 0, 0, nullptr), 0);
    MipSearchState *st = lp->mipdata->search;
    ASSERT_EQ(mipsoln_preparesearch(env, lp, st), 0);
    fa.set_fail_at(fa.requests() + k);
    const int s = mipminip_setup(env, lp, st);
    const bool failing = fa.failures() > 0;
    fa.set_fail_at(0);
    if (failing) {
      ++failed;
      EXPECT_EQ(s, 1001) << "allocation " << k;
      for (int slot : {MIPSLOT_NODEPROP_ROWVAL, MIPSLOT_CONFLICT_POOL, MIPSLOT_CONFLICT_AUX, MIPSLOT_NODEPROP_COLBEG,
                       MIPSLOT_NODEPROP_COLIND, MIPSLOT_NODEPROP_COLVAL})
        EXPECT_EQ(st->slots[slot].data, nullptr) << "allocation " << k << ", slot " << slot;
    } else {
      EXPECT_EQ(s, 0);
      EXPECT_NE(st->slots[MIPSLOT_NODEPROP_ROWVAL].data, nullptr);
      EXPECT_NE(st->slots[MIPSLOT_CONFLICT_POOL].data, nullptr);
    }
    ZLVfreeprob(handle, &lp);
    env->allocator = saved;
    EXPECT_EQ(fa.live(), 0) << "allocation " << k;
    if (!failing) break;
  }
  EXPECT_GT(failed, 3);
}

// Whole solves of small MIPs with GUB-shaped rows (members under a clique
// and a linked integer column), rows of one binary and one integer column,
// and packing rows: node propagation, with the row kinds, the implication
// table and the GUB links it now reads, keeps the enumerated optimum, with
// the search on the problem itself and after presolve.
TEST_F(MinipStateTest, NodePropagationWithStructuresKeepsTheOptimum) {
  ZLVsetintparam(handle, ZLV_PARAM_SCRIND, 0);
  ZLVsetintparam(handle, ZLV_PARAM_HEURFREQ, -1);  // the tree does the work
  std::mt19937 g(11);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(g); };
  int solved = 0;
  for (int trial = 0; trial < 40; ++trial) {
    bruteforce::Mip m;
    const int nb = pick(6, 9), n = nb + 2;
    for (int j = 0; j < n; ++j) {
      m.lb.push_back(0);
      m.ub.push_back(j < nb ? 1 : 4);
      m.obj.push_back(pick(-4, 4));
      m.ctype.push_back(j < nb ? 'B' : 'I');
    }
    auto row = [&](std::vector<int> c, std::vector<double> v, char sense, double rhs) {
      m.rows.push_back(bruteforce::Row{sense, rhs, 0.0, std::move(c), std::move(v)});
    };
    // Five members with decreasing weights linked to column nb, and their clique.
    const int first = pick(0, nb - 5);
    std::vector<int> mem;
    std::vector<double> wt;
    for (int k = 0; k < 5; ++k) {
      mem.push_back(first + k);
      wt.push_back(6 - k);
    }
    row(mem, std::vector<double>(5, 1.0), 'L', 1);
    mem.push_back(nb);
    wt.push_back(-1);
    row(mem, wt, pick(0, 1) ? 'E' : 'L', pick(0, 2));
    // Rows of one binary and one integer column.
    for (int r = pick(1, 3); r > 0; --r)
      row({nb + pick(0, 1), pick(0, nb - 1)}, {1, double(-pick(1, 4))}, "LG"[pick(0, 1)], pick(-1, 1));
    // A covering row and a knapsack row.
    const int c0 = pick(0, nb - 3);
    row({c0, c0 + 1, c0 + 2}, {1, 1, 1}, 'G', 1);
    std::vector<int> kc;
    std::vector<double> kv;
    for (int j = 0; j < n; ++j)
      if (pick(0, 1)) {
        kc.push_back(j);
        kv.push_back(pick(1, 6));
      }
    if (!kc.empty()) row(kc, kv, 'L', pick(3, 12));
    const bruteforce::Result ref = bruteforce::solve(m);
    for (int preind : {0, 1}) {
      ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_PREIND, preind), 0);
      int status = 0;
      ZLVLP *lp = ZLVcreateprob(handle, &status, "gub");
      ASSERT_EQ(bruteforce::load(handle, lp, m), 0);
      ASSERT_EQ(ZLVmipopt(handle, lp), 0);
      const int stat = ZLVgetstat(handle, lp);
      if (!ref.feasible) {
        // Infeasible or unbounded after a presolve with dual reductions.
        EXPECT_TRUE(stat == 103 || stat == 119) << "trial " << trial << ": " << stat;
      } else {
        ASSERT_EQ(stat, 101) << "trial " << trial << " presolve " << preind;
        double z = 0;
        ASSERT_EQ(ZLVgetobjval(handle, lp, &z), 0);
        EXPECT_NEAR(z, ref.objective, 1e-6) << "trial " << trial << " presolve " << preind;
        ++solved;
      }
      ZLVfreeprob(handle, &lp);
    }
  }
  ZLVsetintparam(handle, ZLV_PARAM_PREIND, 1);
  ZLVsetintparam(handle, ZLV_PARAM_HEURFREQ, 0);
  EXPECT_GT(solved, 40);
}

}  // namespace
