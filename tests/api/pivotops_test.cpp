// The pivoting operations through the exports: single pivots checked
// against a dense computation of the basis, the ratio queries against
// values worked by hand, pivoting rows in and variables out, and the
// argument checks of each.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "api/apitest.h"
#include "zelvo.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"

namespace {

constexpr int kNone = 2100000000;
constexpr int kAtLower = 0, kBasic = 1, kAtUpper = 2, kFree = 3;
constexpr int kOptimal = 1;

// min -3x0 - 2x1 - 4x2 + 0x3
//  r0:  x0 +  x1 + 2x2 + x3 <= 4
//  r1: 2x0       + 3x2 - x3 <= 5
//  r2: 2x0 +  x1 + 3x2      <= 7
// x0, x2 >= 0; 0 <= x1 <= 3; x3 free.
constexpr int M = 3, N = 4;
const double A[M][N] = {{1, 1, 2, 1}, {2, 0, 3, -1}, {2, 1, 3, 0}};
const double B[M] = {4, 5, 7};
const double C[N] = {-3, -2, -4, 0};
const double LB[N] = {0, 0, 0, -1e20};
const double UB[N] = {1e20, 3, 1e20, 1e20};

// Dense solve of the square system (row-major n x n) by elimination with
// partial pivoting; false when singular.
bool dense_solve(std::vector<double> a, std::vector<double> &x, int n) {
  for (int k = 0; k < n; ++k) {
    int p = k;
    for (int i = k + 1; i < n; ++i)
      if (std::fabs(a[i * n + k]) > std::fabs(a[p * n + k])) p = i;
    if (std::fabs(a[p * n + k]) < 1e-12) return false;
    for (int j = 0; j < n; ++j) std::swap(a[k * n + j], a[p * n + j]);
    std::swap(x[k], x[p]);
    for (int i = k + 1; i < n; ++i) {
      const double f = a[i * n + k] / a[k * n + k];
      for (int j = k; j < n; ++j) a[i * n + j] -= f * a[k * n + j];
      x[i] -= f * x[k];
    }
  }
  for (int k = n - 1; k >= 0; --k) {
    for (int j = k + 1; j < n; ++j) x[k] -= a[k * n + j] * x[j];
    x[k] /= a[k * n + k];
  }
  return true;
}

// Column k of [A I] (k >= N: the slack of row k - N).
double entry(int i, int k) { return k < N ? A[i][k] : (i == k - N ? 1.0 : 0.0); }

// The basic solution of statuses (cstat, rstat) computed densely.
struct Dense {
  std::vector<double> x = std::vector<double>(N + M, 0.0);  // columns, then slacks
  std::vector<double> y = std::vector<double>(M, 0.0);
  std::vector<double> dj = std::vector<double>(N, 0.0);
  double obj = 0.0;
  std::vector<int> basic;
};

Dense dense_basis(const int *cstat, const int *rstat) {
  Dense d;
  std::vector<double> r(B, B + M);
  for (int k = 0; k < N + M; ++k) {
    const int st = k < N ? cstat[k] : rstat[k - N];
    if (st == kBasic) {
      d.basic.push_back(k);
      continue;
    }
    double v = 0.0;
    if (k < N) v = st == kAtUpper ? UB[k] : (LB[k] > -1e20 ? LB[k] : 0.0);
    d.x[k] = v;
    for (int i = 0; i < M; ++i) r[i] -= entry(i, k) * v;
  }
  EXPECT_EQ(int(d.basic.size()), M);
  std::vector<double> bm(M * M), bt(M * M);
  for (int i = 0; i < M; ++i)
    for (int p = 0; p < M; ++p) {
      bm[i * M + p] = entry(i, d.basic[p]);
      bt[p * M + i] = entry(i, d.basic[p]);
    }
  EXPECT_TRUE(dense_solve(bm, r, M));
  for (int p = 0; p < M; ++p) d.x[d.basic[p]] = r[p];
  std::vector<double> cb(M);
  for (int p = 0; p < M; ++p) cb[p] = d.basic[p] < N ? C[d.basic[p]] : 0.0;
  EXPECT_TRUE(dense_solve(bt, cb, M));
  d.y = cb;
  for (int j = 0; j < N; ++j) {
    d.dj[j] = C[j];
    for (int i = 0; i < M; ++i) d.dj[j] -= A[i][j] * d.y[i];
    d.obj += C[j] * d.x[j];
  }
  return d;
}

class PivotOps : public ApiTest {
 protected:
  void SetUp() override {
    ApiTest::SetUp();
    int st = 0;
    lp = ZLVcreateprob(env, &st, "pivots");
    ASSERT_EQ(st, 0);
    std::vector<int> beg, cnt, ind;
    std::vector<double> val;
    for (int j = 0; j < N; ++j) {
      beg.push_back(int(ind.size()));
      for (int i = 0; i < M; ++i)
        if (A[i][j] != 0.0) {
          ind.push_back(i);
          val.push_back(A[i][j]);
        }
      cnt.push_back(int(ind.size()) - beg.back());
    }
    ASSERT_EQ(ZLVcopylp(env, lp, N, M, 1, C, B, "LLL", beg.data(), cnt.data(), ind.data(),
                        val.data(), LB, UB, nullptr),
              0);
  }
  void TearDown() override {
    ZLVfreeprob(env, &lp);
    ApiTest::TearDown();
  }
  void base(int *cstat, int *rstat) { ASSERT_EQ(ZLVgetbase(env, lp, cstat, rstat), 0); }
  // The problem's values, duals and reduced costs agree with the dense
  // computation of its current basis.
  void expect_consistent() {
    int cstat[N], rstat[M];
    base(cstat, rstat);
    const Dense d = dense_basis(cstat, rstat);
    double x[N], slack[M], pi[M], dj[N], obj = 0.0;
    ASSERT_EQ(ZLVgetx(env, lp, x, 0, N - 1), 0);
    ASSERT_EQ(ZLVgetslack(env, lp, slack, 0, M - 1), 0);
    ASSERT_EQ(ZLVgetpi(env, lp, pi, 0, M - 1), 0);
    ASSERT_EQ(ZLVgetdj(env, lp, dj, 0, N - 1), 0);
    ASSERT_EQ(ZLVgetobjval(env, lp, &obj), 0);
    for (int j = 0; j < N; ++j) {
      EXPECT_NEAR(x[j], d.x[j], 1e-9) << "x" << j;
      EXPECT_NEAR(dj[j], cstat[j] == kBasic ? 0.0 : d.dj[j], 1e-9) << "dj" << j;
    }
    for (int i = 0; i < M; ++i) {
      EXPECT_NEAR(slack[i], d.x[N + i], 1e-9) << "slack" << i;
      EXPECT_NEAR(pi[i], d.y[i], 1e-9) << "pi" << i;
    }
    EXPECT_NEAR(obj, d.obj, 1e-9);
  }
  ZLVLPptr lp = nullptr;
};

TEST_F(PivotOps, SequenceOfPivotsAgreesWithTheDenseBasis) {
  // Without a simplex solution the first pivot builds the slack basis.
  ASSERT_EQ(ZLVpivot(env, lp, 0, -2, kAtLower), 0);
  EXPECT_EQ(ZLVgetstat(env, lp), 13);
  int cstat[N], rstat[M];
  base(cstat, rstat);
  EXPECT_EQ(cstat[0], kBasic);
  EXPECT_EQ(rstat[1], kAtLower);
  expect_consistent();
  // Entering only: x2 increases; rows 0, 1 limit it at 3 and 5/3, so x0
  // (row 1) leaves.
  ASSERT_EQ(ZLVpivot(env, lp, 2, kNone, kAtLower), 0);
  base(cstat, rstat);
  EXPECT_EQ(cstat[2], kBasic);
  EXPECT_EQ(cstat[0], kAtLower);
  expect_consistent();
  // A bound change of a nonbasic column: x1 to its upper bound 3.
  ASSERT_EQ(ZLVpivot(env, lp, 1, 1, kAtUpper), 0);
  base(cstat, rstat);
  EXPECT_EQ(cstat[1], kAtUpper);
  expect_consistent();
  // From the optimal basis, leaving only: each basic variable with a finite
  // lower bound leaves there; the entering column of the dual ratio test
  // (the one ZLVdratio reports) keeps every reduced cost of its sign.
  ASSERT_EQ(ZLVdualopt(env, lp), 0);
  ASSERT_EQ(ZLVgetstat(env, lp), kOptimal);
  expect_consistent();
  base(cstat, rstat);
  int leaving = kNone;
  for (int i = 0; i < M && leaving == kNone; ++i)
    if (rstat[i] == kBasic) leaving = -i - 1;
  for (int j = 0; j < N && leaving == kNone; ++j)
    if (cstat[j] == kBasic && LB[j] > -1e20) leaving = j;
  ASSERT_NE(leaving, kNone);
  int var = leaving, de = 0, ue = 0, ds = -1, us = -1;
  double down = 0.0, up = 0.0;
  ASSERT_EQ(ZLVdratio(env, lp, &var, 1, &down, &up, &de, &ue, &ds, &us), 0);
  // The slack of an 'L' row rises to its bound 0 as the row's activity
  // falls: that is the row's down test; a column's is its up test.
  const bool row = leaving < 0;
  ASSERT_EQ(row ? ds : us, 0);
  ASSERT_EQ(ZLVpivot(env, lp, kNone, leaving, kAtLower), 0);
  base(cstat, rstat);
  auto status_of = [&](int v) { return v >= 0 ? cstat[v] : rstat[-v - 1]; };
  EXPECT_EQ(status_of(leaving), kAtLower);
  EXPECT_EQ(status_of(row ? de : ue), kBasic);
  expect_consistent();
  double dj[N], pi[M];
  ASSERT_EQ(ZLVgetdj(env, lp, dj, 0, N - 1), 0);
  ASSERT_EQ(ZLVgetpi(env, lp, pi, 0, M - 1), 0);
  for (int j = 0; j < N; ++j) {
    if (cstat[j] == kAtLower) {
      EXPECT_GE(dj[j], -1e-9) << j;
    }
    if (cstat[j] == kAtUpper) {
      EXPECT_LE(dj[j], 1e-9) << j;
    }
    if (cstat[j] == kFree) {
      EXPECT_NEAR(dj[j], 0.0, 1e-9) << j;
    }
  }
  for (int i = 0; i < M; ++i) {
    if (rstat[i] == kAtLower) {
      EXPECT_LE(pi[i], 1e-9) << i;
    }
  }
}

TEST_F(PivotOps, FreeEnteringColumnTakesTheShorterDirection) {
  ASSERT_EQ(ZLVsetphase2(env, lp), 0);
  int cstat[N], rstat[M];
  base(cstat, rstat);
  ASSERT_EQ(cstat[3], kFree);
  // Up: row 0 stops x3 at 4; down: row 1 at 5. The slack of row 0 leaves.
  ASSERT_EQ(ZLVpivot(env, lp, 3, kNone, kAtLower), 0);
  base(cstat, rstat);
  EXPECT_EQ(cstat[3], kBasic);
  EXPECT_EQ(rstat[0], kAtLower);
  double x = 0.0;
  ASSERT_EQ(ZLVgetx(env, lp, &x, 3, 3), 0);
  EXPECT_NEAR(x, 4.0, 1e-12);
  expect_consistent();
}

TEST_F(PivotOps, FixedLeavingVariableLeavesAtItsLowerBound) {
  // x0 fixed at 1 and basic in row 1 (value 5/2); costs that make the
  // basis dual feasible, so the dual ratio test has a candidate.
  const int idx[2] = {1, 3};
  const double obj[2] = {1.0, 1.5};
  ASSERT_EQ(ZLVchgobj(env, lp, 2, idx, obj), 0);
  const int zero = 0;
  const char both = 'B';
  const double one = 1.0;
  ASSERT_EQ(ZLVchgbds(env, lp, 1, &zero, &both, &one), 0);
  const int cs[N] = {kBasic, kAtLower, kAtLower, kFree};
  const int rs[M] = {kBasic, kAtLower, kBasic};
  ASSERT_EQ(ZLVcopybase(env, lp, cs, rs), 0);
  ASSERT_EQ(ZLVsetphase2(env, lp), 0);
  double x0 = 0.0;
  ASSERT_EQ(ZLVgetx(env, lp, &x0, 0, 0), 0);
  EXPECT_NEAR(x0, 2.5, 1e-12);
  // Asked to leave at its upper bound, a fixed variable leaves at status 0.
  ASSERT_EQ(ZLVpivot(env, lp, kNone, 0, kAtUpper), 0);
  int cstat[N], rstat[M];
  base(cstat, rstat);
  EXPECT_EQ(cstat[0], kAtLower);
  int basics = 0;
  for (int j = 0; j < N; ++j) basics += cstat[j] == kBasic;
  for (int i = 0; i < M; ++i) basics += rstat[i] == kBasic;
  EXPECT_EQ(basics, M);
  ASSERT_EQ(ZLVgetx(env, lp, &x0, 0, 0), 0);
  EXPECT_DOUBLE_EQ(x0, 1.0);
}

TEST_F(PivotOps, IllegalPivotsAreRefusedAndChangeNothing) {
  ASSERT_EQ(ZLVsetphase2(env, lp), 0);
  int before_c[N], before_r[M], cstat[N], rstat[M];
  base(before_c, before_r);
  struct Case {
    int enter, leave, stat, code;
  } cases[] = {
      {kNone, kNone, kAtLower, 1267},  // nothing to do
      {kNone, -M - 1, kAtLower, 1267}, // one past the last row
      {N, kNone, kAtLower, 1267},      // one past the last column
      {0, 0, kAtUpper, 1267},          // no finite upper bound
      {-1, -2, kAtLower, 1267},        // entering column already basic
      {0, 1, kAtLower, 1267},          // leaving column not basic
      {0, 0, kAtLower, 0},             // already at that bound
      {1, 1, kFree, 1267},             // bounded: no value between its bounds
      {1, 1, kBasic, 1267},            // not a nonbasic status
      {1, -2, kAtLower, 1267},         // x1 has no entry in row 1: zero pivot
  };
  for (const Case &c : cases) {
    errors.lines.clear();
    EXPECT_EQ(ZLVpivot(env, lp, c.enter, c.leave, c.stat), c.code)
        << c.enter << " " << c.leave << " " << c.stat;
    base(cstat, rstat);
    EXPECT_TRUE(std::equal(cstat, cstat + N, before_c));
    EXPECT_TRUE(std::equal(rstat, rstat + M, before_r));
    if (c.code != 0) {
      EXPECT_NE(errors.all().find("Illegal pivot"), std::string::npos);
    }
  }
}

TEST_F(PivotOps, PrimalRatiosAgreeWithHandValues) {
  int vars[4] = {0, 1, 2, -1};
  double down[4], up[4];
  int dl[4], ul[4], dls[4], uls[4], ds[4], us[4];
  // No factorisation yet.
  EXPECT_EQ(ZLVpratio(env, lp, vars, 4, down, up, dl, ul, dls, uls, ds, us), 1258);
  ASSERT_EQ(ZLVsetphase2(env, lp), 0);
  // Only the status arrays: nothing is computed.
  ds[0] = us[0] = -7;
  ASSERT_EQ(ZLVpratio(env, lp, vars, 4, nullptr, nullptr, nullptr, nullptr, dls, uls, ds, us), 0);
  EXPECT_EQ(ds[0], -7);
  EXPECT_EQ(us[0], -7);
  ASSERT_EQ(ZLVpratio(env, lp, vars, 4, down, up, dl, ul, dls, uls, ds, us), 0);
  // x0 at its lower bound: no way down; up, row 1 stops it at 5/2.
  EXPECT_EQ(ds[0], 0);
  EXPECT_DOUBLE_EQ(down[0], 0.0);
  EXPECT_EQ(us[0], 0);
  EXPECT_DOUBLE_EQ(up[0], 2.5);
  EXPECT_EQ(ul[0], -2);
  // x1 reaches its own upper bound 3 before row 0 (4) and row 2 (7).
  EXPECT_EQ(us[1], 0);
  EXPECT_DOUBLE_EQ(up[1], 3.0);
  EXPECT_EQ(ul[1], 1);
  // x2: rows 0, 1, 2 at 2, 5/3, 7/3.
  EXPECT_NEAR(up[2], 5.0 / 3.0, 1e-12);
  EXPECT_EQ(ul[2], -2);
  // A basic variable is not tested.
  EXPECT_EQ(ds[3], 1267);
  EXPECT_EQ(us[3], 1267);
  EXPECT_EQ(dl[3], kNone);
  EXPECT_EQ(ul[3], kNone);
  // The caller's list is unchanged.
  EXPECT_EQ(vars[3], -1);
}

TEST_F(PivotOps, DualRatiosAndLeavingRatios) {
  ASSERT_EQ(ZLVdualopt(env, lp), 0);
  int cstat[N], rstat[M];
  base(cstat, rstat);
  // A nonbasic variable is not tested; a slack keeps its row code.
  int nb = -1;
  for (int j = 0; j < N && nb < 0; ++j)
    if (cstat[j] != kBasic) nb = j;
  int bs = -1;
  for (int i = 0; i < M && bs < 0; ++i)
    if (rstat[i] == kBasic) bs = i;
  ASSERT_GE(nb, 0);
  ASSERT_GE(bs, 0);
  int vars[2] = {nb, -bs - 1};
  double down[2], up[2];
  int de[2], ue[2], ds[2], us[2];
  ASSERT_EQ(ZLVdratio(env, lp, vars, 2, down, up, de, ue, ds, us), 0);
  EXPECT_EQ(ds[0], 1267);
  EXPECT_EQ(us[0], 1267);
  EXPECT_EQ(de[0], kNone);
  EXPECT_EQ(ue[0], kNone);
  EXPECT_EQ(vars[1], -bs - 1);
  // At an optimal basis every entering candidate keeps the reduced costs
  // of their sign: the ratio is |d_q| / |alpha_rq| of the chosen column.
  for (int k = 0; k < 2; ++k) {
    const int q = k == 0 ? de[1] : ue[1];
    if ((k == 0 ? ds[1] : us[1]) != 0 || q == kNone || q < 0) continue;
    const double ratio = k == 0 ? down[1] : up[1];
    double dj = 0.0;
    ASSERT_EQ(ZLVgetdj(env, lp, &dj, q, q), 0);
    double z[N];
    int head[M];
    ASSERT_EQ(ZLVgetbhead(env, lp, head, nullptr), 0);
    int pos = -1;
    for (int i = 0; i < M; ++i)
      if (head[i] == -bs - 1) pos = i;
    ASSERT_GE(pos, 0);
    ASSERT_EQ(ZLVbinvarow(env, lp, pos, z), 0);
    EXPECT_NEAR(ratio, std::fabs(dj / z[q]), 1e-9);
  }
  // Leaving ratios of basic structural columns; checks of the list.
  int bcol = -1;
  for (int j = 0; j < N && bcol < 0; ++j)
    if (cstat[j] == kBasic) bcol = j;
  ASSERT_GE(bcol, 0);
  double d1 = -1.0, u1 = -1.0;
  EXPECT_EQ(ZLVmdleave(env, lp, &bcol, 1, &d1, &u1), 0);
  EXPECT_GE(d1, 0.0);
  EXPECT_GE(u1, 0.0);
  EXPECT_EQ(ZLVmdleave(env, lp, &nb, 1, &d1, &u1), 1251);
  const int past = N;
  errors.lines.clear();
  EXPECT_EQ(ZLVmdleave(env, lp, &past, 1, &d1, &u1), 1201);
  EXPECT_NE(errors.all().find("Column index 4 out of range"), std::string::npos);
  Lines warnings;
  ASSERT_EQ(ZLVaddfuncdest(env, warning, &warnings, Lines::collect), 0);
  EXPECT_EQ(ZLVmdleave(env, lp, &bcol, 0, &d1, &u1), 0);
  EXPECT_EQ(ZLVdratio(env, lp, vars, 0, down, up, de, ue, ds, us), 0);
  EXPECT_EQ(warnings.all(), "Variable list empty.\nVariable list empty.\n");
  ZLVdelfuncdest(env, warning, &warnings, Lines::collect);
  EXPECT_EQ(ZLVdratio(env, lp, nullptr, 1, down, up, de, ue, ds, us), 1004);
  EXPECT_EQ(ZLVdratio(env, lp, vars, -1, down, up, de, ue, ds, us), 1003);
}

TEST_F(PivotOps, ProblemTypesAreRefusedMixedIntegerFirst) {
  ASSERT_EQ(ZLVsetphase2(env, lp), 0);
  ASSERT_EQ(ZLVcopyctype(env, lp, "ICCC"), 0);
  int var = 0;
  double r = 0.0;
  int e = 0, s = 0;
  EXPECT_EQ(ZLVdratio(env, lp, &var, 1, &r, &r, &e, &e, &s, &s), 1017);
  EXPECT_EQ(ZLVpivot(env, lp, 0, 0, kAtLower), 1017);
  EXPECT_EQ(ZLVpivotin(env, lp, &var, 1), 1017);
  // A mixed-integer quadratic problem is refused as mixed-integer.
  lp->probtype = ZLV_PROB_MIQP;
  EXPECT_EQ(ZLVpratio(env, lp, &var, 1, &r, &r, &e, &e, &e, &e, &s, &s), 1017);
  lp->probtype = ZLV_PROB_QP;
  EXPECT_EQ(ZLVpratio(env, lp, &var, 1, &r, &r, &e, &e, &e, &e, &s, &s), 1018);
  EXPECT_EQ(ZLVsetphase2(env, lp), 1018);
  lp->probtype = ZLV_PROB_MILP;
}

TEST_F(PivotOps, PivotInAndOutArguments) {
  Lines warnings, res;
  ASSERT_EQ(ZLVaddfuncdest(env, warning, &warnings, Lines::collect), 0);
  ASSERT_EQ(ZLVaddfuncdest(env, results, &res, Lines::collect), 0);
  int row = 0;
  EXPECT_EQ(ZLVpivotin(env, lp, &row, 1), 1262);
  ASSERT_EQ(ZLVdualopt(env, lp), 0);
  int cstat[N], rstat[M];
  base(cstat, rstat);
  warnings.lines.clear();
  EXPECT_EQ(ZLVpivotin(env, lp, &row, 0), 0);
  EXPECT_NE(warnings.all().find("No rows to pivot in.\n"), std::string::npos);
  const int past = M;
  errors.lines.clear();
  EXPECT_EQ(ZLVpivotin(env, lp, &past, 1), 1203);
  EXPECT_NE(errors.all().find("Row index 3 out of range"), std::string::npos);
  EXPECT_EQ(ZLVpivotin(env, lp, &row, M + 1), 1003);
  int basic_row = -1, tight_row = -1;
  for (int i = 0; i < M; ++i) (rstat[i] == kBasic ? basic_row : tight_row) = i;
  if (basic_row >= 0) {
    warnings.lines.clear();
    EXPECT_EQ(ZLVpivotin(env, lp, &basic_row, 1), 0);
    EXPECT_NE(warnings.all().find("All indicated row variables are basic.\n"), std::string::npos);
  }
  // A tight row is pivoted in with the Markowitz threshold left as set.
  ASSERT_GE(tight_row, 0);
  ASSERT_EQ(ZLVsetdblparam(env, ZLV_PARAM_EPMRK, 0.01), 0);
  res.lines.clear();
  ASSERT_EQ(ZLVpivotin(env, lp, &tight_row, 1), 0);
  double mk = 0.0;
  ASSERT_EQ(ZLVgetdblparam(env, ZLV_PARAM_EPMRK, &mk), 0);
  EXPECT_EQ(mk, 0.01);
  EXPECT_NE(res.all().find("1 row pivoted in.\n"), std::string::npos);
  base(cstat, rstat);
  EXPECT_EQ(rstat[tight_row], kBasic);
  EXPECT_EQ(ZLVgetstat(env, lp), 6);
  int method = 0, type = 0, pf = 0, df = 0;
  ASSERT_EQ(ZLVsolninfo(env, lp, &method, &type, &pf, &df), 0);
  EXPECT_EQ(method, 8);
  // Pivoting out takes fixed columns only.
  const int col = 0;
  EXPECT_EQ(ZLVpivotout(env, lp, &col, 1), 1221);
  const int bad = -1;
  errors.lines.clear();
  EXPECT_EQ(ZLVpivotout(env, lp, &bad, 1), 1201);
  EXPECT_NE(errors.all().find("Column index -1 out of range"), std::string::npos);
  ZLVdelfuncdest(env, warning, &warnings, Lines::collect);
  ZLVdelfuncdest(env, results, &res, Lines::collect);
}

TEST_F(PivotOps, FixedBasicColumnIsPivotedOut) {
  Lines res;
  ASSERT_EQ(ZLVaddfuncdest(env, results, &res, Lines::collect), 0);
  // x0 fixed at 1 and basic in row 1; the other rows keep their slacks.
  const int idx = 0;
  const char both = 'B';
  const double one = 1.0;
  ASSERT_EQ(ZLVchgbds(env, lp, 1, &idx, &both, &one), 0);
  const int cstat[N] = {kBasic, kAtLower, kAtLower, kFree};
  const int rstat[M] = {kBasic, kAtLower, kBasic};
  ASSERT_EQ(ZLVcopybase(env, lp, cstat, rstat), 0);
  ASSERT_EQ(ZLVpivotout(env, lp, &idx, 1), 0);
  int c2[N], r2[M];
  base(c2, r2);
  EXPECT_NE(c2[0], kBasic);
  EXPECT_NE(res.all().find("One variable pivoted out.\n"), std::string::npos);
  int method = 0, type = 0, pf = 0, df = 0;
  ASSERT_EQ(ZLVsolninfo(env, lp, &method, &type, &pf, &df), 0);
  EXPECT_EQ(method, 9);
  EXPECT_EQ(ZLVgetstat(env, lp), 6);
  // The start is not dual feasible; the values reported are still those of
  // the new basis: nonbasic columns at their bounds, the rows satisfied.
  double x[N], slack[M];
  ASSERT_EQ(ZLVgetx(env, lp, x, 0, N - 1), 0);
  ASSERT_EQ(ZLVgetslack(env, lp, slack, 0, M - 1), 0);
  const double lo[N] = {1.0, LB[1], LB[2], 0.0};
  const double up[N] = {1.0, UB[1], UB[2], 0.0};
  for (int j = 0; j < N; ++j) {
    if (c2[j] == kAtLower) { EXPECT_EQ(x[j], lo[j]) << j; }
    if (c2[j] == kAtUpper) { EXPECT_EQ(x[j], up[j]) << j; }
    if (c2[j] == kFree) { EXPECT_EQ(x[j], 0.0) << j; }
  }
  for (int i = 0; i < M; ++i) {
    double ax = 0.0;
    for (int j = 0; j < N; ++j) ax += A[i][j] * x[j];
    EXPECT_NEAR(ax + slack[i], B[i], 1e-9) << i;
  }
  ZLVdelfuncdest(env, results, &res, Lines::collect);
}

// A listed column whose lower bound exceeds its upper bound is not refused
// as unfixed: the contradictory bounds end the pivot-out with status 0 and
// the problem infeasible.
TEST_F(PivotOps, ContradictoryBoundsEndThePivotOutInfeasible) {
  const int idx = 0;
  const char lower = 'L', upper = 'U';
  const double two = 2.0, one = 1.0;
  ASSERT_EQ(ZLVchgbds(env, lp, 1, &idx, &lower, &two), 0);
  ASSERT_EQ(ZLVchgbds(env, lp, 1, &idx, &upper, &one), 0);
  const int cstat[N] = {kBasic, kAtLower, kAtLower, kFree};
  const int rstat[M] = {kBasic, kAtLower, kBasic};
  ASSERT_EQ(ZLVcopybase(env, lp, cstat, rstat), 0);
  EXPECT_EQ(ZLVpivotout(env, lp, &idx, 1), 0);
  EXPECT_EQ(ZLVgetstat(env, lp), 3);
}

// The optimal basis with its basic x0 fixed at its optimal value: the
// pivot-out takes the fixed column out of the working LP and puts it back,
// so that its bounds, the right-hand side and its value stay, and the
// values, the objective and the reduced costs fit the new basis.
TEST_F(PivotOps, PivotOutKeepsTheFixedColumnsBoundsAndValue) {
  ASSERT_EQ(ZLVdualopt(env, lp), 0);
  int cs[N], rs[M];
  base(cs, rs);
  double x[N];
  ASSERT_EQ(ZLVgetx(env, lp, x, 0, N - 1), 0);
  ASSERT_EQ(cs[0], kBasic);
  const double v = x[0];
  ASSERT_GT(v, 0.5);
  const int idx = 0;
  const char both = 'B';
  ASSERT_EQ(ZLVchgbds(env, lp, 1, &idx, &both, &v), 0);
  ASSERT_EQ(ZLVcopybase(env, lp, cs, rs), 0);
  ASSERT_EQ(ZLVpivotout(env, lp, &idx, 1), 0);
  int c2[N], r2[M];
  base(c2, r2);
  EXPECT_NE(c2[0], kBasic);
  double lo = 0.0, up = 0.0, slack[M], rhs[M], dj[N], obj = 0.0;
  ASSERT_EQ(ZLVgetlb(env, lp, &lo, 0, 0), 0);
  ASSERT_EQ(ZLVgetub(env, lp, &up, 0, 0), 0);
  EXPECT_EQ(lo, v);
  EXPECT_EQ(up, v);
  ASSERT_EQ(ZLVgetx(env, lp, x, 0, N - 1), 0);
  ASSERT_EQ(ZLVgetslack(env, lp, slack, 0, M - 1), 0);
  ASSERT_EQ(ZLVgetrhs(env, lp, rhs, 0, M - 1), 0);
  ASSERT_EQ(ZLVgetdj(env, lp, dj, 0, N - 1), 0);
  ASSERT_EQ(ZLVgetobjval(env, lp, &obj), 0);
  EXPECT_NEAR(x[0], v, 1e-12);
  double cx = 0.0;
  for (int j = 0; j < N; ++j) {
    cx += C[j] * x[j];
    if (c2[j] == kBasic) {
      EXPECT_EQ(dj[j], 0.0) << j;
    }
  }
  EXPECT_NEAR(obj, cx, 1e-9);
  for (int i = 0; i < M; ++i) {
    EXPECT_EQ(rhs[i], B[i]);
    double ax = 0.0;
    for (int j = 0; j < N; ++j) ax += A[i][j] * x[j];
    EXPECT_NEAR(ax + slack[i], B[i], 1e-9) << i;
  }
  // The reduced cost of the fixed column from the duals.
  double pi[M];
  ASSERT_EQ(ZLVgetpi(env, lp, pi, 0, M - 1), 0);
  double d0 = C[0];
  for (int i = 0; i < M; ++i) d0 -= A[i][0] * pi[i];
  EXPECT_NEAR(dj[0], d0, 1e-9);
}

TEST_F(PivotOps, PivotInAndOutWorkOnTheProblemScaledAsAsked) {
  // Row 1 times 1000: the matrix needs scaling. Solved unscaled, the
  // problem is held scaled once a pivot operation runs under scaling 0.
  for (int j = 0; j < N; ++j)
    if (A[1][j] != 0.0) {
      ASSERT_EQ(ZLVchgcoef(env, lp, 1, j, 1000.0 * A[1][j]), 0);
    }
  const int one_row = 1;
  const double rhs1 = 1000.0 * B[1];
  ASSERT_EQ(ZLVchgrhs(env, lp, 1, &one_row, &rhs1), 0);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_SCAIND, -1), 0);
  ASSERT_EQ(ZLVdualopt(env, lp), 0);
  ASSERT_FALSE(ouris_is_scaled(lp));
  int cstat[N], rstat[M];
  base(cstat, rstat);
  int tight = -1;
  for (int i = 0; i < M; ++i)
    if (rstat[i] != kBasic) tight = i;
  ASSERT_GE(tight, 0);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_SCAIND, 0), 0);
  ASSERT_EQ(ZLVpivotin(env, lp, &tight, 1), 0);
  EXPECT_TRUE(ouris_is_scaled(lp));

  // x0 fixed at 1 and basic, the problem held unscaled again: pivoted out
  // on the scaled problem.
  const int idx = 0;
  const char both = 'B';
  const double one = 1.0;
  ASSERT_EQ(ZLVchgbds(env, lp, 1, &idx, &both, &one), 0);
  const int cs[N] = {kBasic, kAtLower, kAtLower, kFree};
  const int rs[M] = {kBasic, kAtLower, kBasic};
  ASSERT_EQ(ZLVcopybase(env, lp, cs, rs), 0);
  ASSERT_EQ(load_unscale(env, lp), 0);
  ASSERT_FALSE(ouris_is_scaled(lp));
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_SCAIND, 0), 0);
  ASSERT_EQ(ZLVpivotout(env, lp, &idx, 1), 0);
  EXPECT_TRUE(ouris_is_scaled(lp));
  base(cstat, rstat);
  EXPECT_NE(cstat[0], kBasic);
}

TEST_F(PivotOps, ThreeFixedColumnsArePivotedOut) {
  // x_i fixed at 1 in row i (x_i <= 2); every reduced cost 0.
  int st = 0;
  ZLVLPptr q = ZLVcreateprob(env, &st, "fixed");
  ASSERT_EQ(st, 0);
  const double zero[3] = {0, 0, 0}, rhs[3] = {2, 2, 2}, one[3] = {1, 1, 1};
  const int beg[3] = {0, 1, 2}, cnt[3] = {1, 1, 1}, ind[3] = {0, 1, 2};
  ASSERT_EQ(ZLVcopylp(env, q, 3, 3, 1, zero, rhs, "LLL", beg, cnt, ind, one, one, one, nullptr), 0);
  const int cs[3] = {kBasic, kBasic, kBasic}, rs[3] = {kAtLower, kAtLower, kAtLower};
  ASSERT_EQ(ZLVcopybase(env, q, cs, rs), 0);
  Lines res;
  ASSERT_EQ(ZLVaddfuncdest(env, results, &res, Lines::collect), 0);
  const int cols[3] = {0, 1, 2};
  ASSERT_EQ(ZLVpivotout(env, q, cols, 3), 0);
  EXPECT_NE(res.all().find("3 variables pivoted out.\n"), std::string::npos);
  int c2[3], r2[3];
  ASSERT_EQ(ZLVgetbase(env, q, c2, r2), 0);
  for (int i = 0; i < 3; ++i) {
    EXPECT_NE(c2[i], kBasic);
    EXPECT_EQ(r2[i], kBasic);
  }
  // All of them nonbasic now: nothing to do.
  Lines warnings;
  ASSERT_EQ(ZLVaddfuncdest(env, warning, &warnings, Lines::collect), 0);
  EXPECT_EQ(ZLVpivotout(env, q, cols, 3), 0);
  EXPECT_EQ(warnings.all(), "All indicated variables are nonbasic.\n");
  ZLVdelfuncdest(env, warning, &warnings, Lines::collect);
  ZLVdelfuncdest(env, results, &res, Lines::collect);
  ZLVfreeprob(env, &q);
}

TEST_F(PivotOps, PivotOutRefusesAStartWithValues) {
  // x0 fixed at 0 and basic; the start carries primal values.
  const int idx = 0;
  const char both = 'B';
  const double zero = 0.0;
  ASSERT_EQ(ZLVchgbds(env, lp, 1, &idx, &both, &zero), 0);
  const int cstat[N] = {kBasic, kAtLower, kAtLower, kFree};
  const int rstat[M] = {kBasic, kAtLower, kBasic};
  const double x[N] = {0, 0, 0, 0};
  const double slack[M] = {4, 5, 7};
  ASSERT_EQ(ZLVcopystart(env, lp, cstat, rstat, x, slack, nullptr, nullptr), 0);
  EXPECT_EQ(ZLVpivotout(env, lp, &idx, 1), 1255);
}

TEST_F(PivotOps, SetPhase2RebuildsTheValuesOfTheCurrentBasis) {
  ASSERT_EQ(ZLVdualopt(env, lp), 0);
  ASSERT_EQ(ZLVgetstat(env, lp), kOptimal);
  double opt = 0.0, obj = 1.0;
  ASSERT_EQ(ZLVgetobjval(env, lp, &opt), 0);
  int before_c[N], before_r[M], cstat[N], rstat[M];
  base(before_c, before_r);
  ASSERT_EQ(ZLVsetphase2(env, lp), 0);
  EXPECT_EQ(ZLVgetstat(env, lp), 13);
  base(cstat, rstat);
  EXPECT_TRUE(std::equal(cstat, cstat + N, before_c));
  EXPECT_TRUE(std::equal(rstat, rstat + M, before_r));
  ASSERT_EQ(ZLVgetobjval(env, lp, &obj), 0);
  EXPECT_NEAR(obj, opt, 1e-9);
  expect_consistent();
  lp->probtype = ZLV_PROB_MILP;
  EXPECT_EQ(ZLVsetphase2(env, lp), 1017);
  lp->probtype = ZLV_PROB_LP;
}

TEST_F(PivotOps, BasicEnteringColumnIsRefusedBeforeTheBasisIsTouched) {
  ASSERT_EQ(ZLVdualopt(env, lp), 0);
  ASSERT_EQ(ZLVgetstat(env, lp), kOptimal);
  int cstat[N], rstat[M];
  base(cstat, rstat);
  int j = 0;
  while (j < N && cstat[j] != kBasic) ++j;
  ASSERT_LT(j, N);
  // Entering and leaving the same basic column is no bound change.
  EXPECT_EQ(ZLVpivot(env, lp, j, j, kAtLower), 1267);
  EXPECT_EQ(ZLVgetstat(env, lp), kOptimal);
}

TEST_F(PivotOps, FreeColumnLeavesAndRestsBetweenItsBounds) {
  ASSERT_EQ(ZLVsetphase2(env, lp), 0);
  int cstat[N], rstat[M];
  base(cstat, rstat);
  ASSERT_EQ(cstat[3], kFree);
  // A free nonbasic column asked to stay free.
  EXPECT_EQ(ZLVpivot(env, lp, 3, 3, kFree), 0);
  ASSERT_EQ(ZLVpivot(env, lp, 3, kNone, kAtLower), 0);
  base(cstat, rstat);
  ASSERT_EQ(cstat[3], kBasic);
  // The free basic column leaves for the slack of row 0 and rests at 0.
  ASSERT_EQ(ZLVpivot(env, lp, -1, 3, kFree), 0);
  base(cstat, rstat);
  EXPECT_EQ(cstat[3], kFree);
  EXPECT_EQ(rstat[0], kBasic);
  double x = 1.0;
  ASSERT_EQ(ZLVgetx(env, lp, &x, 3, 3), 0);
  EXPECT_EQ(x, 0.0);
  expect_consistent();
}

}  // namespace
