// The starting point of the feasibility relaxation: what is captured from
// the given problem, the start values of the added columns (violations of
// the start) and what the relaxed problem receives.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "zelvo.h"
#include "zelvo/analysis/zlvfeasopt_impl.h"
#include "zelvo/env/env.h"
#include "zelvo/model/load.h"
#include "analysis/quiet_env.h"

namespace {

using feasopt::FeasoptStart;

struct Env : analysis_test::QuietEnv {
  Env() : QuietEnv("start") {}
};

// min x + 2y   r0: x + y <= 1   r1: x + y >= 3   r2: x - y = 0
//              r3: x + y in [5, 7] (ranged, range value 2);  x, y in [0, 10].
void load_model(Env &e, bool integer, bool ranged) {
  const double obj[2] = {1, 2}, lb[2] = {0, 0}, ub[2] = {10, 10};
  ASSERT_EQ(ZLVnewcols(e.env, e.lp, 2, obj, lb, ub, integer ? "II" : nullptr, nullptr), 0);
  const int rows = ranged ? 4 : 3;
  const double rhs[4] = {1, 3, 0, 5};
  const char sense[4] = {'L', 'G', 'E', 'R'};
  const int beg[4] = {0, 2, 4, 6};
  const int ind[8] = {0, 1, 0, 1, 0, 1, 0, 1};
  const double val[8] = {1, 1, 1, 1, 1, -1, 1, 1};
  ASSERT_EQ(ZLVaddrows(e.env, e.lp, 0, rows, 2 * rows, rhs, sense, beg, ind, val, nullptr, nullptr), 0);
  if (ranged) {
    const int r = 3;
    const double rng = 2;
    ASSERT_EQ(ZLVchgrngval(e.env, e.lp, 1, &r, &rng), 0);
  }
}

std::vector<double> entries_of(const std::string &path, std::vector<int> *ind) {
  Env r;
  EXPECT_EQ(ZLVreadcopyprob(r.env, r.lp, path.c_str(), nullptr), 0);
  std::vector<double> val;
  ind->clear();
  if (ZLVgetnummipstarts(r.env, r.lp) != 1) return val;
  int nz = 0, beg = 0, surplus = 0, effort = 0;
  ind->resize(16);
  val.resize(16);
  EXPECT_EQ(ZLVgetmipstarts(r.env, r.lp, &nz, &beg, ind->data(), val.data(), &effort, 16, &surplus, 0, 0), 0);
  ind->resize(size_t(nz));
  val.resize(size_t(nz));
  return val;
}

// A MILP with a complete MIP start, count mode: the relaxed problem's only
// MIP start holds the integer columns, rounded, and the 0-1 columns of
// the violated sides at 1; the continuous violation columns are left out.
// Without the advanced start nothing is carried.
TEST(FeasoptStart, MipStartCarriedIntoRelaxedProblem) {
  for (int advind : {1, 0}) {
    SCOPED_TRACE("advind " + std::to_string(advind));
    Env e;
    load_model(e, true, false);
    // x = 0.4, y = 1.6 (rounded 0 and 2): r0 exceeded by 1, r1 short by 1,
    // r2 (x - y = -1.2) short on its upward side.
    const int sbeg = 0, sind[2] = {0, 1}, effort = 1;
    const double sval[2] = {0.4, 1.6};
    ASSERT_EQ(ZLVaddmipstarts(e.env, e.lp, 1, 2, &sbeg, sind, sval, &effort, nullptr), 0);
    const std::string dir = ::testing::TempDir();
    ASSERT_EQ(ZLVsetstrparam(e.env, 1106, (dir + "fstart.sav").c_str()), 0);
    ZLVsetintparam(e.env, ZLV_PARAM_FEASOPTMODE, 2);
    ZLVsetintparam(e.env, ZLV_PARAM_ADVIND, advind);
    const double rhspref[3] = {1, 1, 1};
    ASSERT_EQ(ZLVfeasopt(e.env, e.lp, rhspref, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(ZLVgetstat(e.env, e.lp), 122);
    std::vector<int> ind;
    const std::string path = dir + "fstart_1.sav";
    const std::vector<double> val = entries_of(path, &ind);
    std::remove(path.c_str());
    // Columns 2..5: r0 down, r1 up, r2 up, r2 down; 6..9 their 0-1 columns.
    if (advind != 0) {
      EXPECT_EQ(ind, (std::vector<int>{0, 1, 6, 7, 8, 9}));
      EXPECT_EQ(val, (std::vector<double>{0, 2, 1, 1, 1, 0}));
    } else {
      // The optimiser entry discards the user's starts; none is made.
      EXPECT_TRUE(ind.empty());
    }
  }
}

// An incomplete MIP start gives no start, even beside an incumbent.
TEST(FeasoptStart, IncompleteMipStartCapturesNothing) {
  Env e;
  load_model(e, true, false);
  const int sbeg = 0, sind = 1, effort = 1;
  const double sval = 2;
  ASSERT_EQ(ZLVaddmipstarts(e.env, e.lp, 1, 1, &sbeg, &sind, &sval, &effort, nullptr), 0);
  FeasoptStart *start = nullptr;
  bool feasible = true;
  ASSERT_EQ(zlvfeasopt_capture_start(e.env, e.lp, 1, true, 10, 3, &feasible, &start), 0);
  EXPECT_EQ(start, nullptr);
  EXPECT_FALSE(feasible);
}

// What a continuous problem gives: values held without a basis make a
// dense start outside the count modes and a sparse one in them; after a
// solve (complete basis) only the count modes take the solution's values.
TEST(FeasoptStart, ContinuousCapture) {
  struct Case {
    bool solved, count, advind;
    bool expect, dense;
  } cases[] = {
      {false, false, true, true, true},  {false, true, true, true, false},
      {true, false, true, false, false}, {true, true, true, true, false},
      {false, false, false, false, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.solved ? "solved" : "primal start") + (c.count ? " count" : "") +
                 (c.advind ? "" : " advind 0"));
    Env e;
    load_model(e, false, false);
    std::vector<double> want = {12, 0.5};
    if (c.solved) {
      // r0 dropped: a feasible LP, optimum x = y = 1.5.
      const int r = 0;
      ASSERT_EQ(ZLVdelrows(e.env, e.lp, r, r), 0);
      ASSERT_EQ(ZLVlpopt(e.env, e.lp), 0);
      ASSERT_EQ(ZLVgetstat(e.env, e.lp), 1);
      want = {1.5, 1.5};
    } else {
      ASSERT_EQ(ZLVcopystart(e.env, e.lp, nullptr, nullptr, want.data(), nullptr, nullptr, nullptr), 0);
    }
    ZLVsetintparam(e.env, ZLV_PARAM_ADVIND, c.advind ? 1 : 0);
    FeasoptStart *start = nullptr;
    bool feasible = false;
    const int m = ZLVgetnumrows(e.env, e.lp);
    ASSERT_EQ(zlvfeasopt_capture_start(e.env, e.lp, 0, c.count, 8, m, &feasible, &start), 0);
    EXPECT_EQ(feasible, c.solved && c.advind);
    ASSERT_EQ(start != nullptr, c.expect);
    if (start == nullptr) continue;
    EXPECT_EQ(start->dense, c.dense);
    EXPECT_NEAR(start->value(0), want[0], 1e-9);
    EXPECT_NEAR(start->value(1), want[1], 1e-9);
    if (!c.dense) {
      EXPECT_EQ(start->ind, (std::vector<int32_t>{0, 1}));
    }
    ASSERT_EQ(int(start->slack.size()), m);
    // Right-hand side minus activity.
    if (!c.solved) {
      EXPECT_NEAR(start->slack[1], 3 - 12.5, 1e-9);
    }
    delete start;
  }
}

// A dense start: each relaxation step stores the violation of its side or
// bound, and the relaxed problem receives all values as its primal start.
TEST(FeasoptStart, DenseStartValuesOfAddedColumns) {
  Env e;
  load_model(e, false, true);
  const double x0[2] = {12, 0.5};
  ASSERT_EQ(ZLVcopystart(e.env, e.lp, nullptr, nullptr, x0, nullptr, nullptr, nullptr), 0);
  FeasoptStart *start = nullptr;
  bool feasible = false;
  ASSERT_EQ(zlvfeasopt_capture_start(e.env, e.lp, 0, false, 10, 4, &feasible, &start), 0);
  ASSERT_NE(start, nullptr);
  ASSERT_TRUE(start->dense);
  // Slacks at x + y = 12.5, x - y = 11.5.
  EXPECT_NEAR(start->slack[0], -11.5, 1e-9);
  EXPECT_NEAR(start->slack[2], -11.5, 1e-9);
  EXPECT_NEAR(start->slack[3], 5 - 12.5, 1e-9);
  ZLVENV *env = e.env;
  ZLVLP *lp = e.lp;
  feasopt::FeasoptMap map;
  map.colkind.assign(2, 'O');
  map.colsrc = {0, 1};
  map.rowkind.assign(4, 'O');
  map.rowsrc = {0, 1, 2, 3};
  int32_t col = -1;
  ASSERT_EQ(zlvfeasopt_relax_row(env, lp, 0, &col, false, map, -1, start), 0);  // 2: 11.5
  ASSERT_EQ(zlvfeasopt_relax_row(env, lp, 1, &col, true, map, -1, start), 0);   // 3: 0
  ASSERT_EQ(zlvfeasopt_relax_row(env, lp, 2, &col, true, map, -1, start), 0);   // 4: 0
  ASSERT_EQ(zlvfeasopt_relax_row(env, lp, 2, &col, false, map, -1, start), 0);  // 5: 11.5
  // The ranged row's right-hand-side end (5, upward) holds; its other end
  // (7, downward) is exceeded by 5.5.
  ASSERT_EQ(zlvfeasopt_relax_row(env, lp, 3, &col, true, map, -1, start), 0);        // 6: 0
  ASSERT_EQ(zlvfeasopt_relax_row(env, lp, 3, &col, false, map, -1, start, 2.0), 0);  // 7: 5.5
  ASSERT_EQ(zlvfeasopt_relax_bound(env, lp, 0, &col, false, map, -1, start), 0);     // 8: 2
  ASSERT_EQ(zlvfeasopt_relax_bound(env, lp, 1, &col, true, map, -1, start), 0);      // 9: 0
  ASSERT_EQ(col, 9);
  int32_t group = -1;
  ASSERT_EQ(zlvfeasopt_aggregate_group(env, lp, 2, 3, &group, map, 0, start), 0);    // 10: 0
  ASSERT_EQ(feasopt::pass_start(env, lp, start), 0);
  delete start;
  const double want[11] = {12, 0.5, 11.5, 0, 0, 11.5, 0, 5.5, 2, 0, 0};
  ASSERT_NE(lp->basis, nullptr);
  ASSERT_NE(lp->basis->x, nullptr);
  EXPECT_EQ(lp->basis->cstat, nullptr);
  for (int j = 0; j < 11; ++j) EXPECT_NEAR(lp->basis->x[j], want[j], 1e-9) << "column " << j;
}

// A semi-continuous lower bound of 4 at a start of 1: the priced column
// w starts at the violation 3; v and the 0-1 column z start at 0.
TEST(FeasoptStart, SemiContinuousBoundStartsItsPricedColumn) {
  Env e;
  const double obj = 0, lb = 4, ub = 10;
  ASSERT_EQ(ZLVnewcols(e.env, e.lp, 1, &obj, &lb, &ub, "S", nullptr), 0);
  FeasoptStart start;
  start.put(0, 1.0);
  int err = -1;
  feasopt::FeasoptMap *map = zlvfeasopt_map_new(e.env, e.lp, 4, 2, nullptr, nullptr, nullptr, nullptr,
                                                nullptr, 0, 0, nullptr, nullptr, nullptr, nullptr, &err);
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(err, 0);
  int32_t col = -1;
  ASSERT_EQ(zlvfeasopt_relax_bound(e.env, e.lp, 0, &col, true, *map, -1, &start), 0);
  EXPECT_EQ(col, 3);
  EXPECT_EQ(start.ind, (std::vector<int32_t>{0, 1, 2, 3}));
  EXPECT_EQ(start.val, (std::vector<double>{1, 0, 0, 3}));
  EXPECT_EQ(map->colkind, (std::vector<char>{'O', 'G', 'G', 'l'}));
  EXPECT_EQ(map->colsrc, (std::vector<int32_t>{0, 0, 0, 0}));
  EXPECT_EQ(map->rowkind, (std::vector<char>{'l', 'G'}));
  zlvfeasopt_map_free(map);
}

// A sparse start handed to a mixed-integer relaxed problem: only the
// continuous columns lose their entries; integer, semi-continuous and
// semi-integer values are rounded, and the start replaces every MIP start
// the problem held.
TEST(FeasoptStart, SparseStartKeepsEveryNonContinuousColumn) {
  Env e;
  const double obj[4] = {1, 1, 1, 1}, lb[4] = {0, 1, 0, 2}, ub[4] = {10, 8, 10, 9};
  ASSERT_EQ(ZLVnewcols(e.env, e.lp, 4, obj, lb, ub, "ISCN", nullptr), 0);
  const int sbeg[2] = {0, 1}, sind[2] = {0, 1}, effort[2] = {1, 1};
  const double sval[2] = {1, 2};
  ASSERT_EQ(ZLVaddmipstarts(e.env, e.lp, 2, 2, sbeg, sind, sval, effort, nullptr), 0);
  FeasoptStart start;
  start.ind = {0, 1, 2, 3};
  start.val = {2.4, 3.6, 0.7, 4.5};
  start.count = 4;
  ASSERT_EQ(feasopt::pass_start(e.env, e.lp, &start), 0);
  ASSERT_EQ(ZLVgetnummipstarts(e.env, e.lp), 1);
  int nz = 0, beg = 0, surplus = 0, eff = 0;
  std::vector<int> ind(8);
  std::vector<double> val(8);
  ASSERT_EQ(ZLVgetmipstarts(e.env, e.lp, &nz, &beg, ind.data(), val.data(), &eff, 8, &surplus, 0, 0), 0);
  ind.resize(size_t(nz));
  val.resize(size_t(nz));
  EXPECT_EQ(ind, (std::vector<int>{0, 1, 3}));
  EXPECT_EQ(val, (std::vector<double>{2, 4, 5}));
}

}  // namespace
