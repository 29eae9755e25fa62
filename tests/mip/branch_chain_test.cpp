// Chains of set-partitioning rows: detection along linking rows (paths
// accepted and reordered; shared rows, cycles, short paths and short rows
// refused) and the branching that fixes either half of the free columns.
#include <algorithm>
#include <string>
#include <vector>

#include "mip/miptest.h"
#include "zelvo/mip/mipbbsel.h"
#include "zelvo/mip/mipbbspc.h"
#include "zelvo/mip/mipbdchg.h"
#include "zelvo/mip/mipbrnch.h"
#include "zelvo/mip/mipdom.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/model/load.h"

namespace {

class ChainTest : public MipTest {
 protected:
  // Row 0 sums n binaries to 1 (columns in index order); each link (a, b)
  // adds a row x_a + x_b <= 1; column 0 has coefficient a0 in row 0.
  void build(int n, const std::vector<std::pair<int, int>> &links, std::vector<double> ub = {}, double a0 = 1.0) {
    std::vector<int> all;
    for (int j = 0; j < n; ++j) all.push_back(j);
    std::vector<std::vector<int>> rows = {all};
    for (const auto &l : links) rows.push_back({l.first, l.second});
    build_rows(n, rows, 1, std::move(ub), a0);
  }
  // Rows over n binaries with coefficients 1: the first `parts` of them
  // equalities, the others 'L', all with right-hand side 1.
  void build_rows(int n, const std::vector<std::vector<int>> &rowcols, int parts, std::vector<double> ub = {},
                  double a0 = 1.0) {
    const int m = int(rowcols.size());
    std::vector<std::vector<int>> rows(static_cast<size_t>(n));
    for (int i = 0; i < m; ++i)
      for (int j : rowcols[size_t(i)]) rows[size_t(j)].push_back(i);
    std::vector<int> beg, cnt, ind;
    std::vector<double> val, obj(size_t(n), 1.0), lb(size_t(n), 0.0), rhs(size_t(m), 1.0);
    if (ub.empty()) ub.assign(size_t(n), 1.0);
    std::string sense(size_t(m), 'L');
    for (int i = 0; i < parts; ++i) sense[size_t(i)] = 'E';
    for (int j = 0; j < n; ++j) {
      std::sort(rows[size_t(j)].begin(), rows[size_t(j)].end());
      beg.push_back(int(ind.size()));
      for (int i : rows[size_t(j)]) {
        ind.push_back(i);
        val.push_back(j == 0 && i == 0 ? a0 : 1.0);
      }
      cnt.push_back(int(rows[size_t(j)].size()));
    }
    ASSERT_EQ(ZLVcopylp(handle, lp, n, m, 1, obj.data(), rhs.data(), sense.c_str(), beg.data(), cnt.data(),
                        ind.data(), val.data(), lb.data(), ub.data(), nullptr),
              0)
        << errors;
    ASSERT_EQ(ZLVcopyctype(handle, lp, std::string(size_t(n), 'B').c_str()), 0) << errors;
    ASSERT_EQ(mip_resetmipdata(env, lp), 0);
    ASSERT_EQ(mipsoln_setupsearch(env, lp, 0, 0, nullptr), 0);
    state = lp->mipdata->search;
    ASSERT_EQ(mipdom_build(env, lp, state), 0) << errors;
    ASSERT_EQ(mipbbspc_detect_chains(env, lp, state), 0);
  }
  // Columns of row r in the state's row copy.
  std::vector<int> row_cols(int r = 0) {
    const auto *rb = static_cast<const int64_t *>(state->slots[MIPSLOT_PROP_ROWBEG].data);
    const auto *re = static_cast<const int64_t *>(state->slots[MIPSLOT_PROP_ROWEND].data);
    const auto *ri = static_cast<const int32_t *>(state->slots[MIPSLOT_PROP_ROWIND].data);
    std::vector<int> out;
    for (int64_t p = rb[r]; p < re[r]; ++p) out.push_back(ri[p]);
    return out;
  }
  bool chained() {
    const auto *b = static_cast<const MipBranchState *>(state->branching);
    return b != nullptr && b->chainrow != nullptr;
  }
  MipSearchState *state = nullptr;
};

// A path over the columns in a shuffled order.
const std::vector<int> kPath = {3, 7, 0, 9, 5, 1, 8, 2, 6, 4};

std::vector<std::pair<int, int>> path_links(const std::vector<int> &p) {
  std::vector<std::pair<int, int>> l;
  for (size_t k = 0; k + 1 < p.size(); ++k) l.emplace_back(p[k], p[k + 1]);
  return l;
}

TEST_F(ChainTest, PathIsReorderedAlongItsLinks) {
  build(10, path_links(kPath));
  ASSERT_TRUE(chained());
  const auto *b = static_cast<const MipBranchState *>(state->branching);
  for (int j = 0; j < 10; ++j) EXPECT_EQ(b->chainrow[j], 0);
  std::vector<int> got = row_cols(), rev(kPath.rbegin(), kPath.rend());
  EXPECT_TRUE(got == kPath || got == rev);
  // A worker's state gets its own copy.
  MipSearchState worker{};
  ASSERT_EQ(mipbbvar_branchstate_clone(env, &worker, state), 0);
  const auto *c = static_cast<const MipBranchState *>(worker.branching);
  ASSERT_NE(c, nullptr);
  ASSERT_NE(c->chainrow, b->chainrow);
  EXPECT_EQ(std::vector<int32_t>(c->chainrow, c->chainrow + 10), std::vector<int32_t>(b->chainrow, b->chainrow + 10));
  mipbbvar_branchstate_free(env, &worker);
  EXPECT_EQ(worker.branching, nullptr);
}

TEST_F(ChainTest, SecondSharedRowOfFirstSlotNeighboursKeepsOneLink) {
  // 3 and 7 hold each other in their first slots; a second row over both
  // changes nothing.
  auto links = path_links(kPath);
  links.emplace_back(3, 7);
  build(10, links);
  ASSERT_TRUE(chained());
  std::vector<int> got = row_cols(), rev(kPath.rbegin(), kPath.rend());
  EXPECT_TRUE(got == kPath || got == rev);
}

TEST_F(ChainTest, RowRefusedEarlyLeavesNoMarksForTheNext) {
  // Row 0 (columns 0-9) stops at column 2, the third column of row 3; column
  // 2 has already marked row 2, which it shares with column 15 of row 1.
  // Row 1 (columns 10-19) is a path and must not see that mark.
  std::vector<std::vector<int>> rows(2);
  for (int j = 0; j < 10; ++j) {
    rows[0].push_back(j);
    rows[1].push_back(10 + j);
  }
  rows.push_back({2, 15});
  rows.push_back({0, 1, 2});
  for (size_t k = 0; k + 1 < kPath.size(); ++k) rows.push_back({10 + kPath[k], 10 + kPath[k + 1]});
  build_rows(20, rows, 2);
  ASSERT_TRUE(chained());
  const auto *b = static_cast<const MipBranchState *>(state->branching);
  for (int j = 0; j < 10; ++j) {
    EXPECT_EQ(b->chainrow[j], -1);
    EXPECT_EQ(b->chainrow[10 + j], 1);
  }
  std::vector<int> want, rev;
  for (int j : kPath) want.push_back(10 + j);
  rev.assign(want.rbegin(), want.rend());
  const std::vector<int> got = row_cols(1);
  EXPECT_TRUE(got == want || got == rev);
}

TEST_F(ChainTest, RowsThatAreNoChain) {
  struct Case {
    const char *what;
    int n;
    std::vector<std::pair<int, int>> links;
    double a0 = 1.0;
  };
  std::vector<Case> cases;
  auto shared = path_links(kPath);
  shared.emplace_back(3, 9);  // 9 already links 0 and 5
  cases.push_back({"column with three neighbours", 10, shared});
  auto cycle = path_links(kPath);
  cycle.emplace_back(kPath.back(), kPath.front());
  cases.push_back({"cycle", 10, cycle});
  cases.push_back({"path shorter than the row", 10, path_links({3, 7, 0, 9, 5, 1, 8})});
  // Column 7 meets 0 when 3 already holds its first slot: a second row
  // shared with its second-slot neighbour ends the chain.
  auto twice = path_links(kPath);
  twice.emplace_back(7, 0);
  cases.push_back({"second shared row with a second-slot neighbour", 10, twice});
  cases.push_back({"nine binaries", 9, path_links({0, 1, 2, 3, 4, 5, 6, 7, 8})});
  cases.push_back({"a coefficient other than 1", 10, path_links(kPath), 1.0 + 1e-8});
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ZLVfreeprob(handle, &lp);
    int st = 0;
    lp = ZLVcreateprob(handle, &st, "chain");
    build(c.n, c.links, {}, c.a0);
    EXPECT_FALSE(chained());
  }
}

TEST_F(ChainTest, BranchFixesHalvesOfTheFreeColumns) {
  // Columns 0, 9 and 5 fixed at zero: seven free ones.
  std::vector<double> ub(10, 1.0);
  ub[0] = ub[9] = ub[5] = 0.0;
  build(10, path_links(kPath), ub);
  ASSERT_TRUE(chained());
  const std::vector<int> order = row_cols();
  std::vector<int> free_cols;
  for (int j : order)
    if (ub[size_t(j)] > 0) free_cols.push_back(j);
  ASSERT_EQ(free_cols.size(), 7u);
  BranchRecord *rec = nullptr;
  int32_t cap = 0;
  ASSERT_EQ(mipbrnch_growbranches(env, &rec, &cap, 2), 0);
  std::vector<double> x(10, 0.1);
  int handled = 0;
  ASSERT_EQ(mipbbspc_branch_chain(env, lp, state, x.data(), &rec[0], 11, 4.0, 0.5, &rec[1], 12, 0, 7, &handled), 0);
  ASSERT_EQ(handled, 1);
  EXPECT_EQ(rec[0].kind, 'L');
  EXPECT_EQ(rec[1].kind, 'R');
  EXPECT_EQ(rec[0].set_index, -1);
  EXPECT_EQ(rec[1].variable, 7);
  EXPECT_EQ(rec[1].seq, 12);
  auto cols = [](const BoundChangeList *l) {
    std::vector<int> out;
    for (int32_t k = 0; l != nullptr && k < l->count; ++k) {
      EXPECT_EQ(l->kinds[k], 'U');
      EXPECT_EQ(l->values[k], 0.0);
      out.push_back(l->indices[k]);
    }
    return out;
  };
  EXPECT_EQ(cols(rec[1].bounds), std::vector<int>(free_cols.begin(), free_cols.begin() + 4));
  EXPECT_EQ(cols(rec[0].bounds), std::vector<int>(free_cols.begin() + 4, free_cols.end()));
  mipbrnch_freebranches(env, &rec, cap);
}

}  // namespace
