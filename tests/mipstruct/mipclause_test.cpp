// The clause pool of the long cover and partition rows: what the
// propagation set-up installs, node propagation fixing through the
// clauses alone, and whole solves that keep the enumerated optimum.
#include <random>
#include <vector>

#include "bruteforce.h"
#include "structenv.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/mipclone.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipprep.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/mipstruct/mipconflict.h"
#include "zelvo/mipstruct/mipminip.h"
#include "zelvo/model/load.h"

namespace {

class MipClauseTest : public StructEnv {
 protected:
  void TearDown() override {
    if (lp != nullptr) ZLVfreeprob(handle, &lp);
    StructEnv::TearDown();
  }
  // Loads m and prepares its search state with the propagation set-up.
  MipSearchState *prepare(const bruteforce::Mip &m) {
    int status = 0;
    lp = ZLVcreateprob(handle, &status, "clauses");
    EXPECT_EQ(status, 0);
    EXPECT_EQ(bruteforce::load(handle, lp, m), 0);
    EXPECT_EQ(mip_resetmipdata(env, lp), 0);
    EXPECT_EQ(mip_newworkerctx(env, lp), 0);
    EXPECT_EQ(mipsoln_setupsearch(env, lp, 0, 0, nullptr), 0);
    MipSearchState *st = lp->mipdata->search;
    EXPECT_EQ(mipsoln_preparesearch(env, lp, st), 0);
    EXPECT_EQ(mipminip_setup(env, lp, st), 0);
    return st;
  }
  ZLVLP *lp = nullptr;
};

void add_row(bruteforce::Mip &m, std::vector<int> c, std::vector<double> v, char s, double r) {
  m.rows.push_back(bruteforce::Row{s, r, 0.0, std::move(c), std::move(v)});
}

// Binaries x0..x11, integer y in [0, 4] (column 12), continuous w >= 0
// (column 13): a partition over the twelve binaries, a packing row, two
// rows of one binary and one other column, and a cover over ten binaries
// with -1 on x2.
bruteforce::Mip fixture() {
  bruteforce::Mip m;
  for (int j = 0; j < 14; ++j) {
    m.lb.push_back(0);
    m.ub.push_back(j < 12 ? 1 : (j == 12 ? 4 : 1e20));
    m.obj.push_back(1);
    m.ctype.push_back(j < 12 ? 'B' : (j == 12 ? 'I' : 'C'));
  }
  std::vector<int> all(12);
  for (int j = 0; j < 12; ++j) all[size_t(j)] = j;
  add_row(m, all, std::vector<double>(12, 1.0), 'E', 1);
  add_row(m, {0, 1}, {1, 1}, 'L', 1);
  add_row(m, {12, 0}, {1, -4}, 'L', 0);
  add_row(m, {13, 1}, {1, -1}, 'G', 0);
  std::vector<int> ten = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  std::vector<double> tv(10, 1.0);
  tv[2] = -1;
  add_row(m, ten, tv, 'G', 0);
  return m;
}

TEST_F(MipClauseTest, SetupBuildsTheRowClausesAndTheColumnCopyWithoutTheirRows) {
  MipSearchState *st = prepare(fixture());
  ASSERT_NE(st, nullptr);
  const auto *pool = static_cast<const ConflictPool *>(st->slots[MIPSLOT_CONFLICT_POOL].data);
  const auto *map = static_cast<const int32_t *>(st->slots[MIPSLOT_CONFLICT_AUX].data);
  ASSERT_NE(pool, nullptr);
  ASSERT_NE(map, nullptr);
  EXPECT_TRUE(mipconflict_pool_is_private(pool));
  // The partition row (12 literals at '1') and the cover row (x2 at '0').
  ASSERT_EQ(mipconflict_pool_count(pool), 2);
  EXPECT_EQ(map[0], 0);
  EXPECT_EQ(map[1], 4);
  EXPECT_EQ(pool->ends[0] - pool->begins[0], 12);
  std::string senses;
  for (int64_t k = pool->begins[1]; k < pool->ends[1]; ++k) senses += pool->senses[k];
  EXPECT_EQ(senses, "1101111111");
  // The column copy keeps the two rows of one binary and one other column.
  const auto *beg = static_cast<const int64_t *>(st->slots[MIPSLOT_NODEPROP_COLBEG].data);
  const auto *ind = static_cast<const int32_t *>(st->slots[MIPSLOT_NODEPROP_COLIND].data);
  ASSERT_NE(beg, nullptr);
  ASSERT_NE(ind, nullptr);
  std::vector<std::pair<int, int>> kept;
  for (int j = 0; j < 14; ++j)
    for (int64_t k = beg[j]; k < beg[j + 1]; ++k) kept.emplace_back(j, ind[k]);
  EXPECT_EQ(kept, (std::vector<std::pair<int, int>>{{0, 2}, {1, 3}, {12, 2}, {13, 3}}));
  // Under memory emphasis only the ranges are made.
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_MEMORYEMPHASIS, 1), 0);
  ASSERT_EQ(mipminip_setup(env, lp, st), 0);
  EXPECT_EQ(st->slots[MIPSLOT_CONFLICT_POOL].data, nullptr);
  EXPECT_EQ(st->slots[MIPSLOT_CONFLICT_AUX].data, nullptr);
  EXPECT_EQ(st->slots[MIPSLOT_NODEPROP_COLBEG].data, nullptr);
  EXPECT_NE(st->slots[MIPSLOT_NODEPROP_ROWVAL].data, nullptr);
  ZLVsetintparam(handle, ZLV_PARAM_MEMORYEMPHASIS, 0);
}

// Only cover and packing rows below ten entries: no clauses, and the copy
// exists only when packing rows leave the row-by-row rules.
TEST_F(MipClauseTest, ShortRowsGiveNoClauses) {
  for (bool packing : {false, true}) {
    bruteforce::Mip m;
    for (int j = 0; j < 9; ++j) {
      m.lb.push_back(0);
      m.ub.push_back(1);
      m.obj.push_back(1);
      m.ctype.push_back('B');
    }
    add_row(m, {0, 1, 2, 3, 4, 5, 6, 7, 8}, std::vector<double>(9, 1.0), 'E', 1);
    if (packing) add_row(m, {0, 1}, {1, 1}, 'L', 1);
    MipSearchState *st = prepare(m);
    EXPECT_EQ(st->slots[MIPSLOT_CONFLICT_POOL].data, nullptr);
    EXPECT_EQ(st->slots[MIPSLOT_NODEPROP_COLBEG].data != nullptr, packing);
    ZLVfreeprob(handle, &lp);
  }
}

// x0..x11 covered by one row; fixing eleven of them at zero leaves the
// twelfth at one. The row's covering side is left to its clause, so the
// fixing comes from clause propagation alone.
TEST_F(MipClauseTest, NodePropagationFixesThroughTheRowClause) {
  bruteforce::Mip m;
  std::vector<int> all;
  for (int j = 0; j < 12; ++j) {
    m.lb.push_back(0);
    m.ub.push_back(1);
    m.obj.push_back(1);
    m.ctype.push_back('B');
    all.push_back(j);
  }
  add_row(m, all, std::vector<double>(12, 1.0), 'G', 1);
  MipSearchState *st = prepare(m);
  MipWorkerContext *w = lp->mipdata->worker;
  ASSERT_NE(w, nullptr);
  MipPropView view{};
  MipPropWork *work = nullptr;
  void *holder = nullptr;
  ASSERT_EQ(mipminip_node_view(env, lp, &holder, &view, &work), 0);
  ASSERT_NE(work, nullptr);
  ASSERT_EQ(mipconflict_row_clauses(env, w, st, view.rows, 12, &view.rowpool, &view.rowstate,
                                    &view.rowclause_side),
            0);
  ASSERT_NE(view.rowpool, nullptr);
  ASSERT_EQ(view.rowclause_side[0], 2);
  std::vector<double> lb(12, 0.0), ub(12, 1.0), glb(12, 0.0), gub(12, 1.0);
  view.lb = lb.data();
  view.ub = ub.data();
  view.glb = glb.data();
  view.gub = gub.data();
  struct Case {
    int32_t open;  // the column left free, the others fixed at zero
  };
  for (const Case c : {Case{11}, Case{0}, Case{5}}) {
    std::vector<int32_t> list;
    std::vector<char> dirs;
    for (int32_t j = 0; j < 12; ++j) {
      lb[size_t(j)] = 0;
      ub[size_t(j)] = j == c.open ? 1 : 0;
      if (j != c.open) {
        list.push_back(j);
        dirs.push_back('D');
      }
    }
    MipPropResult res{};
    int status = 0;
    const int inf = mipminip_propagate(env, &view, work, 1, 0, 0, 0, list.data(), dirs.data(), int32_t(list.size()),
                                       nullptr, nullptr, &res, nullptr, nullptr, &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(inf, 0);
    EXPECT_EQ(lb[size_t(c.open)], 1.0) << c.open;
  }
  // All twelve at zero: the clause is violated.
  for (int32_t j = 0; j < 12; ++j) lb[size_t(j)] = ub[size_t(j)] = 0;
  std::vector<char> down(12, 'D');
  MipPropResult res{};
  int status = 0;
  EXPECT_EQ(mipminip_propagate(env, &view, work, 1, 0, 0, 0, all.data(), down.data(), 12, nullptr, nullptr, &res,
                               nullptr, nullptr, &status),
            1);
  mipminip_free_node_data(env, &holder);
}

// Whole solves of small MIPs whose long cover and partition rows go
// through their clauses at the nodes keep the enumerated optimum.
TEST_F(MipClauseTest, SolvesWithRowClausesKeepTheOptimum) {
  ZLVsetintparam(handle, ZLV_PARAM_SCRIND, 0);
  ZLVsetintparam(handle, ZLV_PARAM_HEURFREQ, -1);
  std::mt19937 g(5);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(g); };
  int solved = 0;
  for (int trial = 0; trial < 24; ++trial) {
    bruteforce::Mip m;
    const int n = 12;
    for (int j = 0; j < n; ++j) {
      m.lb.push_back(0);
      m.ub.push_back(1);
      m.obj.push_back(pick(-3, 6));
      m.ctype.push_back('B');
    }
    // A long cover (some entries complemented), maybe a long partition or
    // a complemented cover in <= form, and two knapsacks.
    std::vector<int> cols(n);
    for (int j = 0; j < n; ++j) cols[size_t(j)] = j;
    std::vector<double> v(n, 1.0);
    int neg = 0;
    for (int j = 0; j < n; ++j)
      if (pick(0, 4) == 0) {
        v[size_t(j)] = -1;
        ++neg;
      }
    add_row(m, cols, v, 'G', 1 - neg);
    if (pick(0, 1)) {
      std::vector<int> ten(cols.begin() + pick(0, 2), cols.begin() + pick(10, 12) - (pick(0, 1)));
      if (ten.size() >= 10) add_row(m, ten, std::vector<double>(ten.size(), 1.0), 'E', 1);
    } else {
      std::vector<double> pos(n, 1.0);
      add_row(m, cols, pos, 'L', n - 1);
    }
    for (int r = 0; r < 2; ++r) {
      std::vector<int> kc;
      std::vector<double> kv;
      for (int j = 0; j < n; ++j)
        if (pick(0, 1)) {
          kc.push_back(j);
          kv.push_back(pick(1, 5));
        }
      if (!kc.empty()) add_row(m, kc, kv, 'L', pick(3, 9));
    }
    const bruteforce::Result ref = bruteforce::solve(m);
    for (int preind : {0, 1}) {
      ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_PREIND, preind), 0);
      int status = 0;
      ZLVLP *q = ZLVcreateprob(handle, &status, "cover");
      ASSERT_EQ(bruteforce::load(handle, q, m), 0);
      ASSERT_EQ(ZLVmipopt(handle, q), 0);
      const int stat = ZLVgetstat(handle, q);
      if (!ref.feasible) {
        EXPECT_EQ(stat, 103) << "trial " << trial;
      } else {
        ASSERT_EQ(stat, 101) << "trial " << trial << " presolve " << preind;
        double z = 0;
        ASSERT_EQ(ZLVgetobjval(handle, q, &z), 0);
        EXPECT_NEAR(z, ref.objective, 1e-6) << "trial " << trial << " presolve " << preind;
        ++solved;
      }
      ZLVfreeprob(handle, &q);
    }
  }
  ZLVsetintparam(handle, ZLV_PARAM_PREIND, 1);
  ZLVsetintparam(handle, ZLV_PARAM_HEURFREQ, 0);
  EXPECT_GT(solved, 20);
}

}  // namespace
