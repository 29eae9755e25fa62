// Proof rows of infeasible LPs: the multiplier sign rules, the clean-up of
// tiny coefficients, and on generated MIPs whose node box is infeasible,
// that the proof row and every bound it tightens hold at every feasible
// point while the node box violates the row.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "bruteforce.h"
#include "zelvo.h"
#include "zelvo/env/env.h"
#include "zelvo/mip/mipcpool.h"
#include "zelvo/mip/miplclst.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/mipstruct/mipcck.h"
#include "zelvo/mipstruct/mipinf.h"
#include "zelvo/model/load.h"
#include "zelvo/model/solution.h"
#include "structenv.h"

namespace {

TEST(ProofRowSigns, DirectionOfTheMultipliers) {
  struct Case {
    const char *sense;
    std::vector<double> y;
    double dir;
  } cases[] = {
      {"EE", {1.0, -2.0}, -1.0},         // equations only
      {"LG", {1.0, 1.0}, 0.0},           // 'L' used as written, 'G' the other way
      {"LG", {1.0, -1.0}, 1.0},          // both as written
      {"LG", {-1.0, 1.0}, -1.0},         // both the other way
      {"LE", {-3.0, 5.0}, -1.0},         // an equation takes either side
      {"LL", {1e-11, -1e-11}, 0.0},      // nothing above 1e-10
      {"LL", {2.0, 5e-11}, 1.0},         // the tiny one is ignored (and zeroed)
      {"LR", {1.0, 1.0}, 0.0},           // a ranged row cannot be used
      {"LR", {1.0, 0.0}, 1.0},           // unless it carries nothing
  };
  for (const Case &c : cases) {
    std::vector<double> y = c.y;
    double ymax = -1;
    const double dir = mipinf_multiplier_direction(int32_t(y.size()), c.sense, y.data(), &ymax);
    EXPECT_EQ(dir, c.dir) << c.sense << " " << c.y[0] << " " << c.y[1];
    for (double v : y) EXPECT_TRUE(v == 0.0 || std::fabs(v) > 1e-10);
    if (dir != 0.0) {
      EXPECT_GT(ymax, 1e-10);
    }
  }
}

TEST(ProofRowCleanup, TinyCoefficientsAndFixedColumns) {
  const double inf = 1e20;
  struct Case {
    double v, lo, hi;
    int32_t kept;  // -1: the row is abandoned
    double rhs;    // rhs after the clean-up, starting at 1
  } cases[] = {
      {5e-11, 0.0, 4.0, 0, 1.0},       // leaves with 5e-11 * 0
      {5e-11, 2.0, 4.0, 0, 1.0 - 1e-10},
      {-5e-11, 0.0, inf, -1, 0.0},     // would need the infinite upper bound
      {1e-14, -inf, inf, 0, 1.0},      // dropped whatever the bounds
      {3.0, 2.0, 2.0, 0, -5.0},        // globally fixed: moves into the rhs
      {-3.0, 2.0, 2.0 + 1e-11, 0, 7.0},
      {3.0, 0.0, 1.0, 1, 1.0},         // kept
  };
  for (const Case &c : cases) {
    double rhs = 1.0;
    int32_t ind[1] = {-1};
    double val[1] = {0};
    const int32_t k = mipinf_clean_row(1, &c.v, &c.lo, &c.hi, &rhs, nullptr, ind, val);
    EXPECT_EQ(k, c.kept) << c.v << " [" << c.lo << ", " << c.hi << "]";
    if (k >= 0) {
      EXPECT_NEAR(rhs, c.rhs, 1e-9) << c.v;
    }
    if (k == 1) {
      EXPECT_EQ(val[0], c.v);
    }
  }
}

// Generated MIPs over small integer domains with node boxes the LP proves
// empty.
class ProofRows : public StructEnv {
 protected:
  ZLVENV *in() { return env; }

  // Row i: sum of random coefficients in [-4, 4] <= or >= a random rhs.
  bruteforce::Mip generate(Lcg &g, int n, int m) {
    bruteforce::Mip mip;
    mip.obj.assign(size_t(n), 0.0);
    for (int j = 0; j < n; ++j) {
      mip.obj[size_t(j)] = g.range(-3, 3);
      mip.lb.push_back(0);
      mip.ub.push_back(g.range(1, 3));
      mip.ctype += mip.ub.back() == 1 ? 'B' : 'I';
    }
    for (int i = 0; i < m; ++i) {
      bruteforce::Row r;
      const int s = g.range(0, 2);
      r.sense = s == 0 ? 'L' : s == 1 ? 'G' : 'E';
      for (int j = 0; j < n; ++j) {
        const int a = g.range(-4, 4);
        if (a == 0) continue;
        r.cols.push_back(j);
        r.vals.push_back(a);
      }
      if (r.cols.empty()) {
        r.cols.push_back(0);
        r.vals.push_back(1);
      }
      r.rhs = g.range(-3, 5);
      r.range = 0;
      // Rows of mixed magnitudes, so that the LP is held scaled.
      const double f = std::pow(10.0, 3 * g.range(-1, 1));
      for (double &v : r.vals) v *= f;
      r.rhs *= f;
      mip.rows.push_back(r);
    }
    return mip;
  }

  // All integer points of the MIP's box that satisfy the rows.
  static std::vector<std::vector<double>> feasible_points(const bruteforce::Mip &mip) {
    std::vector<std::vector<double>> out;
    std::vector<double> x(mip.lb);
    const size_t n = x.size();
    while (true) {
      if (bruteforce::feasible(mip, x)) out.push_back(x);
      size_t j = 0;
      while (j < n && x[j] >= mip.ub[j]) {
        x[j] = mip.lb[j];
        ++j;
      }
      if (j == n) break;
      x[j] += 1;
    }
    return out;
  }

  // The relaxation of mip under a random node box, solved by the dual
  // simplex; true when it proved the box empty.
  bool infeasible_node(Lcg &g, const bruteforce::Mip &mip, std::vector<double> *nlb, std::vector<double> *nub) {
    if (lp != nullptr) ZLVfreeprob(handle, &lp);
    int s = 0;
    lp = ZLVcreateprob(handle, &s, "p");
    if (lp == nullptr || bruteforce::load(handle, lp, mip) != 0 || ZLVchgprobtype(handle, lp, 0) != 0) return false;
    *nlb = mip.lb;
    *nub = mip.ub;
    std::vector<int> idx;
    std::vector<char> kind;
    std::vector<double> val;
    for (int j = 0; j < mip.cols(); ++j) {
      if (g.range(0, 2) != 0) continue;
      const double v = g.range(int(mip.lb[size_t(j)]), int(mip.ub[size_t(j)]));
      (*nlb)[size_t(j)] = (*nub)[size_t(j)] = v;
      idx.push_back(j);
      kind.push_back('B');
      val.push_back(v);
    }
    if (!idx.empty() && ZLVchgbds(handle, lp, int(idx.size()), idx.data(), kind.data(), val.data()) != 0) return false;
    if (ZLVdualopt(handle, lp) != 0) return false;
    return ZLVgetstat(handle, lp) == 3;
  }

  // A search state over the MIP's own (global) bounds.
  void make_state(const bruteforce::Mip &mip) {
    state = MipSearchState{};
    glb = mip.lb;
    gub = mip.ub;
    state.glb = glb.data();
    state.gub = gub.data();
    state.prop_rows = int32_t(mip.rows.size());
  }

  void TearDown() override {
    if (lp != nullptr) ZLVfreeprob(handle, &lp);
    mipcpool_freepool(env, &pool);
    StructEnv::TearDown();
  }

  void SetUp() override {
    StructEnv::SetUp();
    ASSERT_EQ(mipcpool_newpool(env, 4, 0, &pool), 0);
    // The simplex itself must meet the infeasibility.
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_PREIND, 0), 0);
  }

  ZLVLP *lp = nullptr;
  CutPool *pool = nullptr;
  MipSearchState state{};
  std::vector<double> glb, gub;
};

TEST_F(ProofRows, RowsAndTightenedBoundsHoldAtEveryFeasiblePoint) {
  Lcg g(17);
  int rows = 0, tightened = 0, tries = 0, scaled = 0;
  for (int trial = 0; trial < 400 && rows < 40; ++trial) {
    const bruteforce::Mip mip = generate(g, g.range(2, 5), g.range(1, 4));
    std::vector<double> nlb, nub;
    if (!infeasible_node(g, mip, &nlb, &nub)) continue;
    ++tries;
    const auto points = feasible_points(mip);
    make_state(mip);
    const int32_t n = mip.cols();
    std::vector<int32_t> ind(static_cast<size_t>(n));
    std::vector<double> val(static_cast<size_t>(n));
    int32_t level = -1, count = -1;
    double rhs = 0;
    int found = -1;
    ASSERT_EQ(mipinf_farkas_row(in(), lp, nullptr, &state, nullptr, &level, &count, &rhs, ind.data(), val.data(),
                                &found),
              0);
    if (!found) continue;
    ++rows;
    EXPECT_EQ(level, 0);
    scaled += lp->lpdata->act_colscale != nullptr ? 1 : 0;
    // Valid for every feasible point, violated by every point of the box.
    double boxmin = 0;
    for (int32_t k = 0; k < count; ++k)
      boxmin += val[size_t(k)] * (val[size_t(k)] > 0 ? nlb[size_t(ind[size_t(k)])] : nub[size_t(ind[size_t(k)])]);
    EXPECT_GT(boxmin, rhs - 1e-6) << "trial " << trial;
    for (const auto &x : points) {
      double act = 0;
      for (int32_t k = 0; k < count; ++k) act += val[size_t(k)] * x[size_t(ind[size_t(k)])];
      EXPECT_LE(act, rhs + 1e-6) << "trial " << trial;
    }
    // Both forms of use tighten the global bounds only around the feasible
    // points.
    for (int form = 0; form < 2; ++form) {
      make_state(mip);
      const std::vector<double> x0(size_t(n), 0.0);
      ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_MIRCUTS, form == 0 ? -1 : 0), 0);
      ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_COVERS, 1), 0);
      ASSERT_EQ(mipinf_proof_cuts(in(), lp, lp, form == 0 ? x0.data() : nullptr, nullptr, &state, pool), 0);
      for (int32_t j = 0; j < n; ++j) {
        if (glb[size_t(j)] > mip.lb[size_t(j)] || gub[size_t(j)] < mip.ub[size_t(j)]) ++tightened;
        for (const auto &x : points) {
          EXPECT_GE(x[size_t(j)], glb[size_t(j)] - 1e-9) << "trial " << trial << " form " << form;
          EXPECT_LE(x[size_t(j)], gub[size_t(j)] + 1e-9) << "trial " << trial << " form " << form;
        }
      }
    }
  }
  // The generator must have exercised the code.
  EXPECT_GE(tries, 20);
  EXPECT_GE(rows, 20);
  EXPECT_GT(tightened, 0);
  EXPECT_GT(scaled, 0);
}

TEST_F(ProofRows, NoRowWithoutADualCertificate) {
  // x0 + x1 >= 3 with both columns binary: infeasible.
  bruteforce::Mip mip;
  mip.obj = {1, 1};
  mip.lb = {0, 0};
  mip.ub = {1, 1};
  mip.ctype = "BB";
  mip.rows.push_back({'G', 3, 0, {0, 1}, {1, 1}});
  make_state(mip);
  int s = 0;
  lp = ZLVcreateprob(handle, &s, "p");
  ASSERT_EQ(bruteforce::load(handle, lp, mip), 0);
  ASSERT_EQ(ZLVchgprobtype(handle, lp, 0), 0);
  int32_t ind[2], level = 0, count = 0;
  double val[2], rhs = 0;
  int found = -1;
  for (int method : {1, 2}) {
    ASSERT_EQ(method == 1 ? ZLVprimopt(handle, lp) : ZLVdualopt(handle, lp), 0);
    ASSERT_EQ(ZLVgetstat(handle, lp), 3);
    ASSERT_EQ(mipinf_farkas_row(in(), lp, nullptr, &state, nullptr, &level, &count, &rhs, ind, val, &found), 0);
    if (lp->solution == nullptr || lp->solution->method != 2) {
      // Infeasibility found by the primal simplex yields no row.
      EXPECT_EQ(found, 0);
      EXPECT_EQ(level, 2100000000);
    } else {
      EXPECT_EQ(found, 1);
      EXPECT_EQ(level, 0);
    }
  }
  // A multiplier on a row local to the node makes the row local: none.
  MipWorkerContext worker{};
  LocalCutList *local = nullptr;
  ASSERT_EQ(miplclst_new(env, 4, nullptr, &local), 0);
  ASSERT_EQ(miplclst_add(env, local, 0, 0), 0);
  worker.localcuts91 = local;
  ASSERT_EQ(mipinf_farkas_row(in(), lp, &worker, &state, nullptr, &level, &count, &rhs, ind, val, &found), 0);
  EXPECT_EQ(found, 0);
  miplclst_free(env, &local);
}

}  // namespace
