// Shared set-up of the not-equal, all-different, linked-row and projected
// aggregation tests: a tiny MIP loaded with its search state prepared and
// a one-slot cut pool, its enumerated feasible points, and checks of the
// slot's cuts against them.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "bruteforce.h"
#include "structenv.h"
#include "zelvo.h"
#include "zelvo/mip/mipcpool.h"
#include "zelvo/mip/mipcutlist.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipprep.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/model/load.h"

class SepFamilyTest : public StructEnv {
 protected:
  void TearDown() override {
    release();
    StructEnv::TearDown();
  }
  void release() {
    if (lp != nullptr) ZLVfreeprob(handle, &lp);
    s = nullptr;
  }
  // Loads mip with a prepared search state and a one-slot cut pool.
  void make(const bruteforce::Mip &mip) {
    release();
    mip_ = mip;
    int st = 0;
    lp = ZLVcreateprob(handle, &st, "sep");
    ASSERT_NE(lp, nullptr);
    ASSERT_EQ(bruteforce::load(handle, lp, mip), 0);
    ASSERT_EQ(mip_resetmipdata(env, lp), 0);
    ASSERT_EQ(mipsoln_setupsearch(env, lp, 0, 0, nullptr), 0);
    s = lp->mipdata->search;
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(mipsoln_preparesearch(env, lp, s), 0);
    ASSERT_EQ(mipcpool_newpool(env, 0, kCutDupExact, &s->cutpool1), 0);
    ASSERT_EQ(mipcpool_setslots(env, s->cutpool1, 1), 0);
  }
  std::vector<CutRecord *> slot_cuts() {
    std::vector<CutRecord *> out;
    CutList *l = mipcpool_cutlist(s->cutpool1, 0);
    for (int32_t q = 0; l != nullptr && q < l->count; ++q)
      if (l->rows[q] != nullptr) out.push_back(l->rows[q]);
    return out;
  }
  // Every integer point of the box (lb..ub, the MIP's when empty) that
  // satisfies the rows.
  std::vector<std::vector<double>> points(const std::vector<double> &lb = {}, const std::vector<double> &ub = {}) const {
    bruteforce::Mip m = mip_;
    if (!lb.empty()) m.lb = lb;
    if (!ub.empty()) m.ub = ub;
    std::vector<std::vector<double>> pts;
    const int n = m.cols();
    std::vector<double> p(m.lb);
    for (;;) {
      if (bruteforce::feasible(m, p)) pts.push_back(p);
      int j = 0;
      while (j < n && p[size_t(j)] >= m.ub[size_t(j)]) p[size_t(j)] = m.lb[size_t(j)], ++j;
      if (j == n) break;
      p[size_t(j)] += 1.0;
    }
    return pts;
  }
  static double activity(const CutRecord *c, const std::vector<double> &x) {
    double a = 0;
    for (int32_t k = 0; k < c->nnz; ++k) a += c->values[k] * x[size_t(c->indices[k])];
    return a;
  }
  // Largest violation of the cuts over the points (negative: all hold).
  static double worst(const std::vector<CutRecord *> &cuts, const std::vector<std::vector<double>> &pts) {
    double w = -1e30;
    for (const CutRecord *c : cuts)
      for (const auto &p : pts) {
        const double a = activity(c, p);
        const double v = c->sense == 'E' ? std::fabs(a - c->rhs) : c->sense == 'G' ? c->rhs - a : a - c->rhs;
        w = std::max(w, v);
      }
    return w;
  }
  ZLVLP *lp = nullptr;
  MipSearchState *s = nullptr;
  bruteforce::Mip mip_;
};

namespace sepgen {

// Columns 0..k-1 integer in [lo, hi]; for every pair (i, j) with a
// separation entry, a binary and the two big-M rows
//   x_i - x_j + M z >= s   and   x_j - x_i - M z >= s - M
// that keep them at least s apart (z picks which one is larger).
struct PairDef {
  int i, j;
  double sep;
};
inline bruteforce::Mip not_equal(int k, double lo, double hi, const std::vector<PairDef> &pairs, double M = 20) {
  bruteforce::Mip m;
  for (int c = 0; c < k; ++c) {
    m.obj.push_back(double(c + 1));
    m.lb.push_back(lo);
    m.ub.push_back(hi);
  }
  m.ctype.assign(size_t(k), 'I');
  for (const PairDef &p : pairs) {
    const int z = m.cols();
    m.obj.push_back(0.0);
    m.lb.push_back(0.0);
    m.ub.push_back(1.0);
    m.ctype.push_back('B');
    m.rows.push_back({'G', p.sep, 0, {p.i, p.j, z}, {1.0, -1.0, M}});
    m.rows.push_back({'G', p.sep - M, 0, {p.j, p.i, z}, {1.0, -1.0, -M}});
  }
  return m;
}

// All pairs of k columns at separation sep.
inline std::vector<PairDef> all_pairs(int k, double sep) {
  std::vector<PairDef> out;
  for (int i = 0; i < k; ++i)
    for (int j = i + 1; j < k; ++j) out.push_back({i, j, sep});
  return out;
}

}  // namespace sepgen
