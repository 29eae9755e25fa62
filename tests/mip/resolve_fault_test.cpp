// A MIP solved, changed and solved again must give what a fresh solve of
// the changed model gives: nothing a solve keeps (node packing buckets,
// cut pools, starts) may describe the model as it was before the change.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "support/support.h"
#include "zelvo.h"
#include "zelvo/mip/mippack.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/model/load.h"

namespace {

using Change = std::function<int(ZLVENVptr, ZLVLPptr)>;

struct Case {
  const char *name;
  const char *model;  // under miplib3/
  Change change;
};

// A column with entries in rows 0 and 1, made binary.
int add_binary_column(ZLVENVptr env, ZLVLPptr lp) {
  double c = 1, lb = 0, ub = 1, val[2] = {1, -1};
  ZLVNNZ beg = 0;
  int rows[2] = {0, 1};
  int j = ZLVgetnumcols(env, lp);
  int st = ZLVaddcols(env, lp, 1, 2, &c, &beg, rows, val, &lb, &ub, nullptr);
  return st != 0 ? st : ZLVchgctype(env, lp, 1, &j, "B");
}

int add_continuous_column(ZLVENVptr env, ZLVLPptr lp) {
  double c = -1, lb = 0, ub = 5, val[2] = {1, 1};
  ZLVNNZ beg = 0;
  int rows[2] = {0, 2};
  return ZLVaddcols(env, lp, 1, 2, &c, &beg, rows, val, &lb, &ub, nullptr);
}

// A row on the first three columns, bounding their sum by what the
// model's lower bounds already allow plus one.
int add_row(ZLVENVptr env, ZLVLPptr lp) {
  double lb[3];
  int st = ZLVgetlb(env, lp, lb, 0, 2);
  if (st != 0) return st;
  double rhs = lb[0] + lb[1] + lb[2] + 1, val[3] = {1, 1, 1};
  int ind[3] = {0, 1, 2};
  char sense = 'L';
  ZLVNNZ beg = 0;
  return ZLVaddrows(env, lp, 0, 1, 3, &rhs, &sense, &beg, ind, val, nullptr, nullptr);
}

int del_col0(ZLVENVptr env, ZLVLPptr lp) { return ZLVdelcols(env, lp, 0, 0); }
int del_row0(ZLVENVptr env, ZLVLPptr lp) { return ZLVdelrows(env, lp, 0, 0); }

// Same column count, other columns: the last is deleted and a new one added.
int swap_last_column(ZLVENVptr env, ZLVLPptr lp) {
  const int n = ZLVgetnumcols(env, lp);
  int st = ZLVdelcols(env, lp, n - 1, n - 1);
  return st != 0 ? st : add_binary_column(env, lp);
}

// Every integer column becomes continuous but the first.
int relax_types(ZLVENVptr env, ZLVLPptr lp) {
  const int n = ZLVgetnumcols(env, lp);
  std::string t(size_t(n), ' ');
  int st = ZLVgetctype(env, lp, t.data(), 0, n - 1);
  if (st != 0) return st;
  std::vector<int> ind;
  for (int j = 1; j < n; j += 2)
    if (t[size_t(j)] != 'C') ind.push_back(j);
  std::string c(ind.size(), 'C');
  return ZLVchgctype(env, lp, int(ind.size()), ind.data(), c.data());
}

// Widens the finite upper bounds of the integer columns by 37, so that
// general integers move into other buckets, and fixes column 0 at its
// lower bound.
int change_bounds(ZLVENVptr env, ZLVLPptr lp) {
  const int n = ZLVgetnumcols(env, lp);
  std::vector<double> lb(static_cast<size_t>(n)), ub(static_cast<size_t>(n));
  std::string t(size_t(n), ' ');
  int st = ZLVgetlb(env, lp, lb.data(), 0, n - 1);
  if (st == 0) st = ZLVgetub(env, lp, ub.data(), 0, n - 1);
  if (st == 0) st = ZLVgetctype(env, lp, t.data(), 0, n - 1);
  if (st != 0) return st;
  std::vector<int> ind;
  std::vector<double> bd;
  std::string lu;
  for (int j = 1; j < n; ++j)
    if (t[size_t(j)] == 'I' && ub[size_t(j)] < 1e20) {
      ind.push_back(j);
      bd.push_back(ub[size_t(j)] + 37);
      lu.push_back('U');
    }
  ind.push_back(0);
  bd.push_back(lb[0]);
  lu.push_back('U');
  return ZLVchgbds(env, lp, int(ind.size()), ind.data(), lu.data(), bd.data());
}

int change_objective(ZLVENVptr env, ZLVLPptr lp) {
  const int n = ZLVgetnumcols(env, lp);
  std::vector<double> c(static_cast<size_t>(n));
  int st = ZLVgetobj(env, lp, c.data(), 0, n - 1);
  if (st != 0) return st;
  std::vector<int> ind;
  for (int j = 0; j < n; ++j) {
    ind.push_back(j);
    c[size_t(j)] = j % 3 == 0 ? c[size_t(j)] * 2 + 1 : c[size_t(j)];
  }
  return ZLVchgobj(env, lp, n, ind.data(), c.data());
}

int add_sos(ZLVENVptr env, ZLVLPptr lp) {
  ZLVNNZ beg = 0;
  int idx[3] = {0, 1, 2};
  double w[3] = {1, 2, 3};
  return ZLVaddsos(env, lp, 1, 3, "1", &beg, idx, w, nullptr);
}

const Case kCases[] = {
    {"addcol_binary_flugpl", "flugpl", add_binary_column},
    {"addcol_binary_p0033", "p0033", add_binary_column},
    {"addcol_binary_stein27", "stein27", add_binary_column},
    {"addcol_continuous_p0033", "p0033", add_continuous_column},
    {"delcol_p0033", "p0033", del_col0},
    {"delcol_lseu", "lseu", del_col0},
    {"delcol_egout", "egout", del_col0},
    {"swapcol_p0033", "p0033", swap_last_column},
    {"addrow_p0033", "p0033", add_row},
    {"delrow_p0033", "p0033", del_row0},
    {"delrow_flugpl", "flugpl", del_row0},
    {"ctype_p0033", "p0033", relax_types},
    {"ctype_flugpl", "flugpl", relax_types},
    {"bounds_flugpl", "flugpl", change_bounds},
    {"bounds_p0033", "p0033", change_bounds},
    {"objective_p0033", "p0033", change_objective},
    {"sos_p0033", "p0033", add_sos},
};

struct Result {
  int rc = -1, stat = 0;
  double obj = NAN;
};

class ResolveTest : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    int st = 0;
    env = ZLVopenZELVO(&st);
    ASSERT_EQ(st, 0);
    ZLVsetintparam(env, ZLV_PARAM_SCRIND, 0);
    ZLVsetdblparam(env, ZLV_PARAM_EPGAP, 0.0);
    ZLVsetdblparam(env, ZLV_PARAM_EPAGAP, 0.0);
  }
  void TearDown() override { ZLVcloseZELVO(&env); }

  ZLVLPptr read(const char *model) {
    int st = 0;
    ZLVLPptr lp = ZLVcreateprob(env, &st, model);
    EXPECT_EQ(st, 0);
    const std::string path = zelvo_test::data_path(std::string("miplib3/") + model + ".mps.gz");
    EXPECT_EQ(ZLVreadcopyprob(env, lp, path.c_str(), nullptr), 0);
    return lp;
  }
  Result solve(ZLVLPptr lp) {
    Result r;
    r.rc = ZLVmipopt(env, lp);
    r.stat = ZLVgetstat(env, lp);
    if (r.stat == 101 || r.stat == 102) ZLVgetobjval(env, lp, &r.obj);
    return r;
  }
  ZLVENVptr env = nullptr;
};

TEST_P(ResolveTest, ResolveMatchesFreshSolve) {
  const Case &c = GetParam();
  // At the default settings, and at one thread with presolve off, where the
  // search keeps its records on the problem itself (a team's workers and a
  // presolved problem have their own, so stale records of the problem are
  // met only there).
  for (bool own : {false, true}) {
    SCOPED_TRACE(own ? "one thread, presolve off" : "defaults");
    if (own) {
      ZLVsetintparam(env, ZLV_PARAM_THREADS, 1);
      ZLVsetintparam(env, ZLV_PARAM_PREIND, 0);
    }
    ZLVLPptr again = read(c.model);
    const Result first = solve(again);
    ASSERT_EQ(first.rc, 0);
    ASSERT_TRUE(first.stat == 101 || first.stat == 102) << first.stat;
    ASSERT_EQ(c.change(env, again), 0);
    const Result resolved = solve(again);

    ZLVLPptr fresh = read(c.model);
    ASSERT_EQ(c.change(env, fresh), 0);
    const Result expected = solve(fresh);

    EXPECT_EQ(resolved.rc, 0);
    EXPECT_EQ(expected.rc, 0);
    const bool opt_r = resolved.stat == 101 || resolved.stat == 102;
    const bool opt_e = expected.stat == 101 || expected.stat == 102;
    ASSERT_EQ(opt_r, opt_e) << "re-solve stat " << resolved.stat << ", fresh stat " << expected.stat;
    if (opt_e) {
      EXPECT_NEAR(resolved.obj, expected.obj, 1e-6 * std::max(1.0, std::fabs(expected.obj)));
    } else {
      EXPECT_EQ(resolved.stat, expected.stat);
    }
    ZLVfreeprob(env, &again);
    ZLVfreeprob(env, &fresh);
  }
}

// The packing buckets a re-solve uses describe the columns the problem has
// now (stale buckets read past the basis arrays of a smaller problem).
TEST_F(ResolveTest, PackingBucketsFollowDeletedColumn) {
  // At one thread and with presolve off the search packs by the buckets of
  // the problem's own block (a team's workers and a presolved problem have
  // blocks of their own).
  ZLVsetintparam(env, ZLV_PARAM_THREADS, 1);
  ZLVsetintparam(env, ZLV_PARAM_PREIND, 0);
  ZLVLPptr lp = read("p0033");
  ASSERT_EQ(ZLVmipopt(env, lp), 0);
  const MipPackInfo *before = lp->mipdata != nullptr ? lp->mipdata->packinfo : nullptr;
  ASSERT_NE(before, nullptr);
  EXPECT_EQ(before->ncols, ZLVgetnumcols(env, lp));
  ASSERT_EQ(ZLVdelcols(env, lp, 0, 0), 0);
  ASSERT_EQ(ZLVmipopt(env, lp), 0);
  const MipPackInfo *after = lp->mipdata != nullptr ? lp->mipdata->packinfo : nullptr;
  if (after != nullptr) {
    EXPECT_EQ(after->ncols, ZLVgetnumcols(env, lp));
  }
  ZLVfreeprob(env, &lp);
}

INSTANTIATE_TEST_SUITE_P(Changes, ResolveTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case> &i) { return std::string(i.param.name); });

}  // namespace
