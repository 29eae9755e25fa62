// GUB covers in the search: a knapsack over four groups of two binaries of
// which at most one can be 1 (set-packing rows), where every pair of heavy
// items fits, so that the knapsack alone implies few cliques: the root
// separates GUB covers with every other cut family off, its bound stays
// between the relaxation and the optimum, and the search ends at the
// enumerated optimum.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zelvo.h"

namespace {

constexpr int kGroups = 4, kCols = 8;
const double kWeight[kCols] = {1, 9, 8, 1, 9, 8, 9, 4};
const double kProfit[kCols] = {3, 9, 9, 3, 10, 11, 11, 8};
constexpr double kCapacity = 18;

struct Outcome {
  int status = -1, solstat = -1, gub = -1, covers = -1;
  double obj = 0, bound = 0;
};

double enumerated_optimum() {
  double best = -1;
  for (int m = 0; m < (1 << kCols); ++m) {
    double w = 0, p = 0;
    bool ok = true;
    for (int g = 0; g < kGroups; ++g) ok = ok && ((m >> (2 * g)) & 3) != 3;
    for (int j = 0; j < kCols; ++j)
      if (m & (1 << j)) w += kWeight[j], p += kProfit[j];
    if (ok && w <= kCapacity && p > best) best = p;
  }
  return best;
}

// gub: ZLV_PARAM_GUBCOVERS; relax: the LP relaxation's value (node limit 0
// only) is read from a continuous copy.
Outcome solve(int gub, long long nodelim, double *relax = nullptr) {
  Outcome r;
  int s = 0;
  ZLVENVptr env = ZLVopenZELVO(&s);
  if (env == nullptr) return r;
  ZLVsetintparam(env, ZLV_PARAM_PREIND, 0);
  for (int p : {ZLV_PARAM_COVERS, ZLV_PARAM_FRACCUTS, ZLV_PARAM_FLOWCOVERS, ZLV_PARAM_MIRCUTS, ZLV_PARAM_CLIQUES,
                ZLV_PARAM_IMPLBD, ZLV_PARAM_ZEROHALFCUTS, ZLV_PARAM_LANDPCUTS, ZLV_PARAM_DISJCUTS,
                ZLV_PARAM_FLOWPATHS, ZLV_PARAM_MCFCUTS})
    ZLVsetintparam(env, p, -1);
  ZLVsetintparam(env, ZLV_PARAM_GUBCOVERS, gub);
  ZLVsetintparam(env, ZLV_PARAM_HEURFREQ, -1);
  ZLVsetlongparam(env, ZLV_PARAM_NODELIM, nodelim);
  ZLVLPptr lp = ZLVcreateprob(env, &s, "gub");
  const double lb[kCols] = {}, ub[kCols] = {1, 1, 1, 1, 1, 1, 1, 1};
  ZLVnewcols(env, lp, kCols, kProfit, lb, ub, "BBBBBBBB", nullptr);
  ZLVchgobjsen(env, lp, -1);
  std::vector<double> rhs{kCapacity}, val(kWeight, kWeight + kCols);
  std::vector<ZLVNNZ> beg{0};
  std::vector<int> ind{0, 1, 2, 3, 4, 5, 6, 7};
  for (int g = 0; g < kGroups; ++g) {
    beg.push_back(ZLVNNZ(ind.size()));
    rhs.push_back(1);
    ind.insert(ind.end(), {2 * g, 2 * g + 1});
    val.insert(val.end(), {1.0, 1.0});
  }
  ZLVaddrows(env, lp, 0, kGroups + 1, int(ind.size()), rhs.data(), "LLLLL", beg.data(), ind.data(), val.data(),
             nullptr, nullptr);
  if (relax != nullptr) {
    ZLVLPptr copy = ZLVcloneprob(env, lp, &s);
    ZLVchgprobtype(env, copy, ZLV_PROBTYPE_LP);
    ZLVlpopt(env, copy);
    ZLVgetobjval(env, copy, relax);
    ZLVfreeprob(env, &copy);
  }
  r.status = ZLVmipopt(env, lp);
  r.solstat = ZLVgetstat(env, lp);
  ZLVgetobjval(env, lp, &r.obj);
  ZLVgetbestobjval(env, lp, &r.bound);
  ZLVgetnumcuts(env, lp, 0, &r.covers);
  ZLVgetnumcuts(env, lp, 1, &r.gub);
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
  return r;
}

TEST(GubCover, SeparatedAtTheRootOfAGroupedKnapsack) {
  const double optimum = enumerated_optimum();
  double relax = 0;
  const Outcome on = solve(2, 0, &relax);
  ASSERT_EQ(on.status, 0);
  EXPECT_GT(on.gub, 0);
  EXPECT_EQ(on.covers, 0);
  EXPECT_LT(on.bound, relax - 1e-6);
  EXPECT_GE(on.bound, optimum - 1e-9);
  const Outcome off = solve(-1, 0);
  EXPECT_EQ(off.gub, 0);
  EXPECT_NEAR(off.bound, relax, 1e-9);
  for (int setting : {-1, 2}) {
    const Outcome whole = solve(setting, 2100000000);
    EXPECT_EQ(whole.solstat, ZLV_STAT_MIP_OPTIMAL) << setting;
    EXPECT_NEAR(whole.obj, optimum, 1e-9) << setting;
  }
}

}  // namespace
