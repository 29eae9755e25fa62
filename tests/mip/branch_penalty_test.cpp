// LP penalties of branching candidates, and the knapsack bounds of
// their tableau rows, on the root LPs of MIPLIB 3 models never exceed the degradation the child LP really shows: each
// child is re-solved by the dual simplex on a copy with the bound moved.
#include <cmath>
#include <string>
#include <vector>

#include "mip/miptest.h"
#include "support/support.h"
#include "zelvo/mip/mipbbsel.h"
#include "zelvo/mip/mipbbsplit.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/model/load.h"
#include "zelvo/model/solution.h"
#include "zelvo/simplex/binvert.h"
#include "zelvo/simplex/price.h"

namespace {

using BranchPenaltyTest = MipTest;

double child_objective(ZLVENVptr handle, ZLVLPptr lp, int j, char kind, double bound) {
  int status = 0;
  ZLVLPptr c = ZLVcloneprob(handle, lp, &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(ZLVchgbds(handle, c, 1, &j, &kind, &bound), 0);
  EXPECT_EQ(ZLVdualopt(handle, c), 0);
  const int stat = ZLVgetstat(handle, c);
  double obj = 1e75;
  if (stat == 1) EXPECT_EQ(ZLVgetobjval(handle, c, &obj), 0);
  else EXPECT_TRUE(stat == 2 || stat == 3 || stat == 4) << stat;  // infeasible child
  ZLVfreeprob(handle, &c);
  return obj;
}

TEST_F(BranchPenaltyTest, PenaltiesBoundTheChildDegradation) {
  const char *models[] = {"p0033", "lseu", "p0201", "mod008", "stein27", "vpm1", "egout", "misc03", "fixnet6"};
  int checked = 0, positive = 0, kpositive = 0;
  for (const char *name : models) {
    SCOPED_TRACE(name);
    const std::string src = zelvo_test::data_path(std::string("miplib3/") + name + ".mps.gz");
    ASSERT_EQ(ZLVreadcopyprob(handle, lp, src.c_str(), nullptr), 0) << errors;
    const std::string t = ctypes();
    ASSERT_EQ(ZLVchgprobtype(handle, lp, 0), 0);
    ASSERT_EQ(ZLVdualopt(handle, lp), 0);
    ASSERT_EQ(ZLVgetstat(handle, lp), 1);
    double z = 0;
    ASSERT_EQ(ZLVgetobjval(handle, lp, &z), 0);
    const int n = ZLVgetnumcols(handle, lp), m = ZLVgetnumrows(handle, lp);
    std::vector<double> x(static_cast<size_t>(n));
    ASSERT_EQ(ZLVgetx(handle, lp, x.data(), 0, n - 1), 0);
    const int32_t *head = solution_head(lp->solution);
    ASSERT_NE(head, nullptr);
    std::vector<int32_t> pos, col;
    std::vector<double> frac;
    for (int i = 0; i < m && pos.size() < 12; ++i) {
      const int j = head[i];
      if (j < 0 || j >= n || t[size_t(j)] == 'C') continue;
      const double f = x[size_t(j)] - std::floor(x[size_t(j)]);
      if (f < 1e-4 || f > 1 - 1e-4) continue;
      pos.push_back(i);
      col.push_back(j);
      frac.push_back(f);
    }
    const size_t k = pos.size();
    ASSERT_GT(k, 0u);
    std::vector<double> down(k, -1), up(k, -1), kdown(k, -1), kup(k, -1);
    mipbbvar_penalties(env, lp, int32_t(k), pos.data(), frac.data(), down.data(), 1e-6, up.data());
    // Knapsack bounds over the whole tableau row.
    for (size_t c = 0; c < k; ++c) {
      TableauRow row;
      ASSERT_EQ(mipbbvar_tableaurow(env, lp, pos[c], &row), 0);
      kdown[c] = mipbbvar_rowbound(row.entries, true, frac[c], 1e-9, nullptr, detmt_env_clock(env));
      kup[c] = mipbbvar_rowbound(row.entries, false, 1 - frac[c], 1e-9, nullptr, detmt_env_clock(env));
    }
    const double tol = 1e-6 * std::max(1.0, std::fabs(z));
    for (size_t c = 0; c < k; ++c) {
      const int j = col[c];
      const double xj = x[size_t(j)];
      EXPECT_GE(down[c], 0);
      EXPECT_GE(up[c], 0);
      const double zd = child_objective(handle, lp, j, 'U', std::floor(xj));
      const double zu = child_objective(handle, lp, j, 'L', std::floor(xj) + 1);
      if (zd < 1e74) {
        EXPECT_LE(down[c], zd - z + tol) << "down child of column " << j;
        EXPECT_LE(kdown[c], zd - z + tol) << "knapsack, down child of column " << j;
      }
      if (zu < 1e74) {
        EXPECT_LE(up[c], zu - z + tol) << "up child of column " << j;
        EXPECT_LE(kup[c], zu - z + tol) << "knapsack, up child of column " << j;
      }
      kpositive += kdown[c] > tol || kup[c] > tol;
      positive += down[c] > tol || up[c] > tol;
      ++checked;
    }
  }
  EXPECT_GT(checked, 40);
  // Penalties that are all zero would pass trivially.
  EXPECT_GT(positive, checked / 4);
  EXPECT_GT(kpositive, checked / 4);
}

// The tableau row read from the LP's row-wise copy (the rows of the
// backward solve's nonzeros only) holds the entries the column pass over
// the whole matrix gives: every nonbasic structural column with a nonzero
// coefficient, with its coefficient, side, reduced cost and width. Both
// objective senses; the LPs are held scaled.
TEST_F(BranchPenaltyTest, TableauRowMatchesTheColumnPass) {
  struct Case {
    const char *model;
    int objsen;
  };
  const Case cases[] = {{"p0033", 1}, {"lseu", 1}, {"p0201", 1}, {"misc03", 1}, {"fixnet6", 1}, {"p0201", -1}};
  int rows_checked = 0, from_copy = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.model);
    SCOPED_TRACE(c.objsen);
    const std::string src = zelvo_test::data_path(std::string("miplib3/") + c.model + ".mps.gz");
    ASSERT_EQ(ZLVreadcopyprob(handle, lp, src.c_str(), nullptr), 0) << errors;
    ASSERT_EQ(ZLVchgprobtype(handle, lp, 0), 0);
    ASSERT_EQ(ZLVchgobjsen(handle, lp, c.objsen), 0);
    ASSERT_EQ(ZLVdualopt(handle, lp), 0);
    if (ZLVgetstat(handle, lp) != 1) continue;  // a maximisation may be unbounded
    from_copy += price_rowcopy_kind(lp->rowwise) >= 0 ? 1 : 0;
    const int n = ZLVgetnumcols(handle, lp), m = ZLVgetnumrows(handle, lp);
    std::vector<double> dj(static_cast<size_t>(n)), lb(static_cast<size_t>(n)), ub(static_cast<size_t>(n));
    ASSERT_EQ(ZLVgetdj(handle, lp, dj.data(), 0, n - 1), 0);
    ASSERT_EQ(ZLVgetlb(handle, lp, lb.data(), 0, n - 1), 0);
    ASSERT_EQ(ZLVgetub(handle, lp, ub.data(), 0, n - 1), 0);
    const int32_t *cstat = solution_colstat(lp->solution);
    for (int pos = 0; pos < m; pos += std::max(1, m / 15)) {
      TableauRow row;
      ASSERT_EQ(mipbbvar_tableaurow(env, lp, pos, &row), 0);
      ASSERT_FALSE(row.superbasic);
      std::vector<double> a(static_cast<size_t>(n));
      ASSERT_EQ(advance_binvarow(env, lp, pos, a.data()), 0);
      std::vector<const TableauEntry *> got(static_cast<size_t>(n), nullptr);
      for (const TableauEntry &e : row.entries)
        if (e.column < n) got[size_t(e.column)] = &e;
      for (int l = 0; l < n; ++l) {
        SCOPED_TRACE(l);
        const double al = a[size_t(l)];
        const TableauEntry *e = got[size_t(l)];
        if (cstat[l] == 1 || std::fabs(al) <= 1e-12) {
          // Left out, or a coefficient at the rounding level either way.
          if (cstat[l] == 1 || std::fabs(al) < 1e-14) {
            EXPECT_EQ(e, nullptr);
          }
          continue;
        }
        ASSERT_NE(e, nullptr);
        const bool upper = cstat[l] == 2;
        EXPECT_EQ(e->at_upper, upper);
        EXPECT_NEAR(e->alpha, upper ? al : -al, 1e-9 * std::max(1.0, std::fabs(al)));
        EXPECT_DOUBLE_EQ(e->rc, (c.objsen == -1 ? -1.0 : 1.0) * dj[size_t(l)]);
        const bool open = lb[size_t(l)] <= -1e20 || ub[size_t(l)] >= 1e20;
        EXPECT_NEAR(e->width, open ? 1e75 : ub[size_t(l)] - lb[size_t(l)], 1e-9);
      }
      ++rows_checked;
    }
  }
  EXPECT_GT(rows_checked, 60);
  // The row-wise path ran.
  EXPECT_GT(from_copy, 0);
}

}  // namespace
