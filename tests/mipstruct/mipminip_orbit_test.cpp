// Whole solves of bin-packing models with identical bins, whose symmetry
// the search uses in propagation: the optimum is the least number of bins,
// found by enumerating the partitions of the items.
#include <functional>
#include <random>
#include <vector>

#include "bruteforce.h"
#include "structenv.h"

namespace {

using OrbitSolveTest = StructEnv;

// Least number of bins of capacity cap holding the items.
int least_bins(const std::vector<int> &w, int cap) {
  int best = int(w.size());
  std::vector<int> load;
  std::function<void(size_t)> place = [&](size_t i) {
    if (int(load.size()) >= best) return;
    if (i == w.size()) {
      best = int(load.size());
      return;
    }
    for (size_t b = 0; b < load.size(); ++b) {
      if (load[b] + w[i] > cap) continue;
      load[b] += w[i];
      place(i + 1);
      load[b] -= w[i];
    }
    load.push_back(w[i]);
    place(i + 1);
    load.pop_back();
  };
  place(0);
  return best;
}

// Items i, bins b: x_ib (column i * bins + b) and y_b (after them);
// every item in one bin, bin loads within the capacity of used bins.
bruteforce::Mip bin_packing(const std::vector<int> &w, int bins, int cap) {
  bruteforce::Mip m;
  const int n = int(w.size());
  for (int j = 0; j < n * bins + bins; ++j) {
    m.lb.push_back(0);
    m.ub.push_back(1);
    m.obj.push_back(j < n * bins ? 0 : 1);
    m.ctype.push_back('B');
  }
  for (int i = 0; i < n; ++i) {
    bruteforce::Row r{'E', 1, 0, {}, {}};
    for (int b = 0; b < bins; ++b) {
      r.cols.push_back(i * bins + b);
      r.vals.push_back(1);
    }
    m.rows.push_back(r);
  }
  for (int b = 0; b < bins; ++b) {
    bruteforce::Row r{'L', 0, 0, {}, {}};
    for (int i = 0; i < n; ++i) {
      r.cols.push_back(i * bins + b);
      r.vals.push_back(w[size_t(i)]);
    }
    r.cols.push_back(n * bins + b);
    r.vals.push_back(-cap);
    m.rows.push_back(r);
  }
  return m;
}

TEST_F(OrbitSolveTest, IdenticalBinsReachTheLeastNumberOfBins) {
  ZLVsetintparam(handle, ZLV_PARAM_SCRIND, 0);
  std::mt19937 rng(5);
  for (int trial = 0; trial < 12; ++trial) {
    std::vector<int> w;
    for (int i = 0; i < 7; ++i) w.push_back(int(2 + rng() % 6));
    const int cap = 10, bins = 5;
    const int want = least_bins(w, cap);
    if (want > bins) continue;
    for (int sym : {-1, 0}) {
      ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_SYMMETRY, sym), 0);
      int status = 0;
      ZLVLP *lp = ZLVcreateprob(handle, &status, "bins");
      ASSERT_EQ(bruteforce::load(handle, lp, bin_packing(w, bins, cap)), 0);
      ASSERT_EQ(ZLVmipopt(handle, lp), 0);
      ASSERT_EQ(ZLVgetstat(handle, lp), 101) << trial;
      double z = 0;
      ASSERT_EQ(ZLVgetobjval(handle, lp, &z), 0);
      EXPECT_NEAR(z, want, 1e-6) << "trial " << trial << " symmetry " << sym;
      ZLVfreeprob(handle, &lp);
    }
  }
  ZLVsetintparam(handle, ZLV_PARAM_SYMMETRY, -1);
}

}  // namespace
