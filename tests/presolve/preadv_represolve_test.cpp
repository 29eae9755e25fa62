// Repeated presolve of a presolved MIP through to the solution: a model
// with ranged rows and a special ordered set, presolved, presolved again
// with the set reformulated into code binaries, folded into one state whose
// solution maps back to the model's optimum.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "zelvo.h"
#include "zelvo/api/apiframe.h"
#include "zelvo/model/load.h"
#include "zelvo/presolve/preadv.h"
#include "zelvo/presolve/preutil.h"

namespace {

struct Env {
  ZLVENVptr env = nullptr;
  Env() {
    int st = 0;
    env = ZLVopenZELVO(&st);
    ZLVsetintparam(env, ZLV_PARAM_SCRIND, 0);
  }
  ~Env() { ZLVcloseZELVO(&env); }
};

// Maximise c x over integers x0..x7 in [0, 5] (a type-2 set, weights 1 to
// 8) and y0..y2 in [0, 4], subject to rows of which two are ranged.
constexpr int kCols = 11, kRows = 5;
const double kObj[kCols] = {5, 4, 7, 3, 6, 2, 8, 4, 3, 5, 2};
const double kA[kRows][kCols] = {
    {3, 2, 4, 5, 2, 3, 6, 4, 2, 0, 0},
    {0, 1, 0, 0, 0, 1, 0, 0, 2, 3, 1},
    {0, 0, 2, 3, 0, 0, 1, 0, 0, 4, 3},
    {1, 0, 0, -1, 2, 0, 0, 1, 0, 0, -1},
    {0, 0, 0, 0, 0, 0, 2, 0, 5, 4, 3},
};
const double kRhs[kRows] = {19, 3, 14, -2, 17};
const char kSense[] = "LRLRL";
const double kRng[kRows] = {0, 8, 0, 8, 0};

ZLVLPptr model(ZLVENVptr env) {
  int st = 0;
  ZLVLPptr lp = ZLVcreateprob(env, &st, "ranged_sos");
  std::vector<double> lb(kCols, 0.0), ub(kCols, 5.0), val;
  std::vector<ZLVNNZ> beg;
  std::vector<int> cnt, ind;
  for (int j = 0; j < kCols; ++j) {
    if (j >= 8) ub[size_t(j)] = 4;
    beg.push_back(ZLVNNZ(ind.size()));
    for (int i = 0; i < kRows; ++i)
      if (kA[i][j] != 0) {
        ind.push_back(i);
        val.push_back(kA[i][j]);
      }
    cnt.push_back(int(ind.size() - size_t(beg.back())));
  }
  if (ZLVcopylp(env, lp, kCols, kRows, -1, kObj, kRhs, kSense, beg.data(), cnt.data(), ind.data(), val.data(),
                lb.data(), ub.data(), kRng) != 0)
    return nullptr;
  const std::string types(kCols, 'I');
  if (ZLVcopyctype(env, lp, types.c_str()) != 0) return nullptr;
  const ZLVNNZ sbeg[] = {0};
  const int members[] = {0, 1, 2, 3, 4, 5, 6, 7};
  const double weights[] = {1, 2, 3, 4, 5, 6, 7, 8};
  if (ZLVaddsos(env, lp, 1, 8, "2", sbeg, members, weights, nullptr) != 0) return nullptr;
  return lp;
}

bool feasible(ZLVENVptr env, ZLVLPptr lp, const std::vector<double> &x) {
  const int n = ZLVgetnumcols(env, lp), m = ZLVgetnumrows(env, lp);
  std::vector<double> lb(static_cast<size_t>(n)), ub(static_cast<size_t>(n)), rhs(static_cast<size_t>(m)),
      rng(static_cast<size_t>(m), 0.0);
  std::vector<char> sense(static_cast<size_t>(m));
  std::string types(static_cast<size_t>(n), 'C');
  if (ZLVgetlb(env, lp, lb.data(), 0, n - 1) || ZLVgetub(env, lp, ub.data(), 0, n - 1) ||
      ZLVgetrhs(env, lp, rhs.data(), 0, m - 1) || ZLVgetsense(env, lp, sense.data(), 0, m - 1) ||
      ZLVgetctype(env, lp, types.data(), 0, n - 1))
    return false;
  if (m > 0) ZLVgetrngval(env, lp, rng.data(), 0, m - 1);
  std::vector<double> act(static_cast<size_t>(m), 0.0);
  for (int j = 0; j < n; ++j) {
    if (x[size_t(j)] < lb[size_t(j)] - 1e-6 || x[size_t(j)] > ub[size_t(j)] + 1e-6) return false;
    if (types[size_t(j)] != 'C' && std::fabs(x[size_t(j)] - std::round(x[size_t(j)])) > 1e-6) return false;
    int nz = 0;
    ZLVNNZ b = 0, room = 0;
    ZLVgetcols(env, lp, &nz, &b, nullptr, nullptr, 0, &room, j, j);
    std::vector<int> ri(size_t(-room));
    std::vector<double> rv(size_t(-room));
    if (room < 0 && ZLVgetcols(env, lp, &nz, &b, ri.data(), rv.data(), -room, &room, j, j) != 0) return false;
    for (int k = 0; k < nz; ++k) act[size_t(ri[size_t(k)])] += rv[size_t(k)] * x[size_t(j)];
  }
  for (int i = 0; i < m; ++i) {
    const double a = act[size_t(i)], r = rhs[size_t(i)];
    const char s = sense[size_t(i)];
    const double lo = s == 'R' ? std::fmin(r, r + rng[size_t(i)]) : r;
    const double hi = s == 'R' ? std::fmax(r, r + rng[size_t(i)]) : r;
    if ((s == 'L' || s == 'E' || s == 'R') && a > hi + 1e-6) return false;
    if ((s == 'G' || s == 'E' || s == 'R') && a < lo - 1e-6) return false;
  }
  return true;
}

TEST(Represolve, RangedRowsAndCodeBinariesReachTheOptimum) {
  Env e;
  ZLVENVptr env = e.env;
  ASSERT_NE(env, nullptr);
  ZLVLPptr ref = model(env), lp = model(env);
  ASSERT_NE(ref, nullptr);
  ASSERT_NE(lp, nullptr);
  ASSERT_EQ(ZLVmipopt(env, ref), 0);
  ASSERT_EQ(ZLVgetstat(env, ref), 101);
  double best = 0;
  ASSERT_EQ(ZLVgetobjval(env, ref, &best), 0);
  // The first presolve keeps the set.
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_SOS2REFORM, -1), 0);
  ASSERT_EQ(ZLVpresolve(env, lp, 0), 0);
  ZLVCLPptr first = nullptr;
  ASSERT_EQ(ZLVgetredlp(env, lp, &first), 0);
  ASSERT_NE(first, nullptr);
  ZLVLPptr r = const_cast<ZLVLPptr>(first);
  ASSERT_EQ(ZLVgetnumsos(env, r), 1);
  // The presolved problem gains a ranged row whose lower side no point
  // reaches: its state holds a range column.
  const int nr = ZLVgetnumrows(env, r);
  ASSERT_GT(nr, 0);
  std::vector<char> sense(static_cast<size_t>(nr));
  ASSERT_EQ(ZLVgetsense(env, r, sense.data(), 0, nr - 1), 0);
  int row = -1;
  for (int i = 0; i < nr && row < 0; ++i)
    if (sense[size_t(i)] == 'L') row = i;
  ASSERT_GE(row, 0);
  double rhs = 0;
  ASSERT_EQ(ZLVgetrhs(env, r, &rhs, row, row), 0);
  const double low = rhs - 1000, width = 1000;
  ASSERT_EQ(ZLVchgsense(env, r, 1, &row, "R"), 0);
  ASSERT_EQ(ZLVchgrhs(env, r, 1, &row, &low), 0);
  ASSERT_EQ(ZLVchgrngval(env, r, 1, &row, &width), 0);
  // The second presolve reformulates the set.
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_SOS2REFORM, 0), 0);
  double fraction = 1.0;
  ASSERT_EQ(preadv_represolve_mip(api_inner_env(env), lp, nullptr, &fraction), 0);
  const PresolveState *P = lp->presolve;
  ASSERT_NE(P, nullptr);
  ZLVLP *newest = P->presolved;
  ASSERT_NE(newest, nullptr);
  ASSERT_NE(newest, r);  // composed: the middle problem is gone
  bool codes = false;
  for (const AuxReductionRecord *x = P->aux_reduction_top; x != nullptr; x = x->next)
    if (x->count > 0 && x->indices[0] == -9) {
      codes = true;
      EXPECT_GE(x->column, 0);
      EXPECT_LT(x->column, P->ncols);
      for (int k = 1; k < x->count; ++k) EXPECT_LT(x->indices[k], P->ncols);
    }
  EXPECT_TRUE(codes);
  EXPECT_EQ(ZLVgetnumsos(env, newest), 0);
  // The newest problem's optimum maps back to the model's.
  ASSERT_EQ(ZLVmipopt(env, newest), 0);
  ASSERT_EQ(ZLVgetstat(env, newest), 101);
  const int pn = ZLVgetnumcols(env, newest);
  std::vector<double> prex(static_cast<size_t>(pn)), x(kCols);
  ASSERT_EQ(ZLVgetx(env, newest, prex.data(), 0, pn - 1), 0);
  ASSERT_EQ(ZLVuncrushx(env, lp, x.data(), prex.data()), 0);
  for (double &v : x) v = std::round(v);
  EXPECT_TRUE(feasible(env, ref, x));
  double z = 0;
  for (int j = 0; j < kCols; ++j) z += kObj[j] * x[size_t(j)];
  EXPECT_NEAR(z, best, 1e-6);
  int first_nz = -1, last_nz = -1;
  for (int j = 0; j < 8; ++j)
    if (x[size_t(j)] != 0) {
      if (first_nz < 0) first_nz = j;
      last_nz = j;
    }
  EXPECT_LE(last_nz - first_nz, 1);  // the set holds
  // The point crushed back through the composed state, range column and
  // code binaries included, is feasible in the newest problem.
  std::vector<double> back(static_cast<size_t>(pn));
  ASSERT_EQ(ZLVcrushx(env, lp, x.data(), back.data()), 0);
  EXPECT_TRUE(feasible(env, newest, back));
  ZLVfreeprob(env, &lp);
  ZLVfreeprob(env, &ref);
}

}  // namespace

// The refusals, in their order: no environment, a fixed form (not a
// single problem), a problem that is not mixed-integer, and a presolved
// problem that is not the problem's own or already has a state.
TEST(Represolve, Refusals) {
  Env e;
  ZLVENV *env = api_inner_env(e.env);
  ZLVLPptr lp = model(e.env);
  ASSERT_NE(lp, nullptr);
  EXPECT_EQ(preadv_represolve_mip(nullptr, lp, nullptr, nullptr), 1002);
  const int32_t type = lp->probtype;
  lp->probtype = 3;
  EXPECT_EQ(preadv_represolve_mip(env, lp, nullptr, nullptr), 1023);
  lp->probtype = type;
  int st = 0;
  ZLVLPptr plain = ZLVcreateprob(e.env, &st, "plain");
  EXPECT_EQ(preadv_represolve_mip(env, plain, nullptr, nullptr), 3003);
  ZLVfreeprob(e.env, &plain);
  ASSERT_EQ(ZLVpresolve(e.env, lp, 0), 0);
  ZLVLPptr r = lp->presolve->presolved;
  ASSERT_NE(r, nullptr);
  ZLVLPptr other = ZLVcloneprob(e.env, r, &st);
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(preadv_represolve_mip(env, lp, other, nullptr), 9013);
  ZLVfreeprob(e.env, &other);
  ASSERT_EQ(preutil_create_presolve(env, r, nullptr, 2, 0, 0), 0);
  ASSERT_NE(r->presolve, nullptr);
  EXPECT_EQ(preadv_represolve_mip(env, lp, r, nullptr), 9013);
  ZLVfreeprob(e.env, &lp);
}
