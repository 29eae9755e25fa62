// Symmetry detection of models with indicator constraints: the indicator
// gadgets of the graph keep exactly the permutations that map every
// constraint (its sense, right-hand side and active value) onto another,
// and solves of symmetric indicator models keep their optimum.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "bruteforce.h"
#include "structenv.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mipext/mipivar.h"
#include "zelvo/mipstruct/mipautom.h"
#include "zelvo/mipstruct/mipsymm.h"
#include "zelvo/model/load.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

// When z is at its active value (1, or 0 when complemented), x sense rhs.
struct Indicator {
  int z, x, complemented;
  char sense;
  double rhs;
};

// k facilities: z_b opens facility b (cost 3), x_b in 0..4 is what it
// serves (cost 1); together they serve at least 5. A closed facility serves
// nothing: z_b = 0 -> x_b <= 0. Columns z_0, x_0, z_1, x_1, ...
struct Facilities {
  bruteforce::Mip mip;
  std::vector<Indicator> ind;
};

Facilities facilities(int k, bool z_in_row) {
  Facilities f;
  bruteforce::Row demand{'G', 5.0, 0.0, {}, {}};
  bruteforce::Row open{'L', double(k - 1), 0.0, {}, {}};
  for (int b = 0; b < k; ++b) {
    const int z = 2 * b, x = 2 * b + 1;
    f.mip.obj.insert(f.mip.obj.end(), {3.0, 1.0});
    f.mip.lb.insert(f.mip.lb.end(), {0.0, 0.0});
    f.mip.ub.insert(f.mip.ub.end(), {1.0, 4.0});
    f.mip.ctype += "BI";
    demand.cols.push_back(x);
    demand.vals.push_back(1.0);
    open.cols.push_back(z);
    open.vals.push_back(1.0);
    f.ind.push_back({z, x, 1, 'L', 0.0});
  }
  f.mip.rows.push_back(demand);
  // A second row, so that the graph has two rows also without the row of
  // the indicator columns.
  bruteforce::Row cap{'L', 4.0 * k, 0.0, demand.cols, demand.vals};
  f.mip.rows.push_back(cap);
  if (z_in_row) f.mip.rows.push_back(open);
  return f;
}

bool indicators_hold(const Facilities &f, const std::vector<double> &x) {
  for (const Indicator &c : f.ind) {
    const bool active = c.complemented ? x[size_t(c.z)] < 0.5 : x[size_t(c.z)] > 0.5;
    if (!active) continue;
    const double v = x[size_t(c.x)];
    if ((c.sense == 'L' && v > c.rhs + 1e-9) || (c.sense == 'G' && v < c.rhs - 1e-9) ||
        (c.sense == 'E' && std::fabs(v - c.rhs) > 1e-9))
      return false;
  }
  return true;
}

// Best objective over the box with rows and indicators; 1e75 when none.
double enumerate(const Facilities &f) {
  const int n = f.mip.cols();
  std::vector<double> x(f.mip.lb);
  double best = 1e75;
  for (;;) {
    if (bruteforce::feasible(f.mip, x) && indicators_hold(f, x)) best = std::fmin(best, bruteforce::objective(f.mip, x));
    int j = 0;
    while (j < n && x[size_t(j)] >= f.mip.ub[size_t(j)]) x[size_t(j)] = f.mip.lb[size_t(j)], ++j;
    if (j == n) break;
    x[size_t(j)] += 1;
  }
  return best;
}

class IndicatorSymmetry : public StructEnv {
 protected:
  void TearDown() override {
    if (lp != nullptr) ZLVfreeprob(handle, &lp);
    StructEnv::TearDown();
  }
  // The model with its indicator set in the reduced form, detected at the
  // problem's own bounds; the record's block structures as
  // {blocks, block size} pairs.
  std::vector<std::pair<int32_t, int32_t>> detect(const Facilities &f) {
    int st = 0;
    lp = ZLVcreateprob(handle, &st, "ind");
    EXPECT_EQ(bruteforce::load(handle, lp, f.mip), 0);
    IndicatorSet *set = nullptr;
    EXPECT_EQ(mipivar_create(env, int32_t(f.ind.size()), &set), 0);
    for (const Indicator &c : f.ind)
      EXPECT_EQ(mipivar_add(env, set, c.z, c.x, c.complemented, c.sense, c.rhs, -1, nullptr), 0);
    lp->lpdata->indset = set;
    EXPECT_EQ(mipautom_detect(env, lp, nullptr), 0);
    std::vector<std::pair<int32_t, int32_t>> out;
    const SymmetryRecord *rec = mipsymm_record_of(lp);
    if (!mipsymm_has_generators(rec)) return out;
    for (int32_t s = 0; s < rec->nstructs; ++s) out.emplace_back(rec->struct_nblocks[s], rec->struct_blocksize[s]);
    return out;
  }
  ZLVLP *lp = nullptr;
};

using Blocks = std::vector<std::pair<int32_t, int32_t>>;

// Identical facilities are interchangeable as (z, x) pairs; one facility
// whose indicator differs in right-hand side, sense or active value is
// fixed. The indicator columns in no row (first rows of the table) still
// take part: without them the constraints would be lost and the differing
// facility exchanged with the others.
TEST_F(IndicatorSymmetry, GadgetsKeepOnlyPermutationsOfEqualConstraints) {
  struct Case {
    const char *what;
    bool z_in_row;
    int change;  // 0 none, 1 rhs, 2 sense, 3 active value
    Blocks blocks;
  };
  const std::vector<Case> cases = {
      {"identical, z in no row", false, 0, {{3, 2}}},
      {"one rhs differs, z in no row", false, 1, {{2, 2}}},
      {"identical", true, 0, {{3, 2}}},
      {"one rhs differs", true, 1, {{2, 2}}},
      {"one sense differs", true, 2, {{2, 2}}},
      {"one active value differs", true, 3, {{2, 2}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Facilities f = facilities(3, c.z_in_row);
    Indicator &last = f.ind.back();
    if (c.change == 1) last.rhs = 1.0;
    if (c.change == 2) last.sense = 'E';
    if (c.change == 3) last.complemented = 0;
    EXPECT_EQ(detect(f), c.blocks);
    ZLVfreeprob(handle, &lp);
  }
}

// A removed constraint no longer binds; a constraint fixed active keeps the
// value its indicator is fixed at, so it is not exchanged with one whose
// indicator is fixed inactive (which binds nothing).
TEST_F(IndicatorSymmetry, RemovedAndForcedConstraints) {
  {
    Facilities f = facilities(3, true);
    f.ind.back().rhs = 2.0;
    int st = 0;
    lp = ZLVcreateprob(handle, &st, "ind");
    ASSERT_EQ(bruteforce::load(handle, lp, f.mip), 0);
    IndicatorSet *set = nullptr;
    ASSERT_EQ(mipivar_create(env, 3, &set), 0);
    for (const Indicator &c : f.ind) ASSERT_EQ(mipivar_add(env, set, c.z, c.x, 0, c.sense, c.rhs, -1, nullptr), 0);
    // Every constraint removed, the differing one among them: the rows
    // alone decide, and they leave the facilities interchangeable.
    for (int32_t q = 0; q < 3; ++q) set->state[q] = MIPIVAR_REMOVED;
    lp->lpdata->indset = set;
    ASSERT_EQ(mipautom_detect(env, lp, nullptr), 0);
    const SymmetryRecord *rec = mipsymm_record_of(lp);
    ASSERT_TRUE(mipsymm_has_generators(rec));
    EXPECT_EQ(rec->struct_nblocks[0], 3);
    ZLVfreeprob(handle, &lp);
  }
  {
    // Facilities 0 and 1 with z fixed at 0: the first holds x_0 <= 0 as a
    // forced complemented constraint, the second's constraint (active at 1)
    // binds nothing. They must not be exchanged.
    Facilities f = facilities(3, true);
    f.mip.ub[0] = f.mip.ub[2] = 0.0;
    int st = 0;
    lp = ZLVcreateprob(handle, &st, "ind");
    ASSERT_EQ(bruteforce::load(handle, lp, f.mip), 0);
    IndicatorSet *set = nullptr;
    ASSERT_EQ(mipivar_create(env, 3, &set), 0);
    ASSERT_EQ(mipivar_add(env, set, 0, 1, 1, 'L', 0.0, -1, nullptr), 0);
    ASSERT_EQ(mipivar_add(env, set, 2, 3, 0, 'L', 0.0, -1, nullptr), 0);
    ASSERT_EQ(mipivar_add(env, set, 4, 5, 0, 'L', 0.0, -1, nullptr), 0);
    set->state[0] = MIPIVAR_FORCED;
    lp->lpdata->indset = set;
    ASSERT_EQ(mipautom_detect(env, lp, nullptr), 0);
    EXPECT_FALSE(mipsymm_has_generators(mipsymm_record_of(lp)));
  }
}

// The indicator-linked continuous column is marked, also for a removed
// constraint.
TEST_F(IndicatorSymmetry, LinkedContinuousColumnsAreMarked) {
  IndicatorSet *set = nullptr;
  ASSERT_EQ(mipivar_create(env, 2, &set), 0);
  ASSERT_EQ(mipivar_add(env, set, 0, 1, 0, 'L', 0.0, -1, nullptr), 0);
  ASSERT_EQ(mipivar_add(env, set, 0, 2, 0, 'L', 0.0, -1, nullptr), 0);
  set->state[1] = MIPIVAR_REMOVED;
  int st = 0;
  char *t = mipautom_mark_column_types(env, 4, "BCCC", nullptr, set, &st);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(std::string(t, 4), "BDDC");
  zlvsys_free(env->allocator, &t);
  mipivar_free(env, &set);
}

// Through the exports at every symmetry setting: the optimum of the
// enumeration, with a point that keeps the rows and the indicators.
TEST_F(IndicatorSymmetry, SolvesKeepTheEnumeratedOptimum) {
  for (int k : {3, 4}) {
    for (bool z_in_row : {false, true}) {
      const Facilities f = facilities(k, z_in_row);
      const double best = enumerate(f);
      ASSERT_LT(best, 1e74);
      for (int sym : {-1, 0, 4, 5}) {
        SCOPED_TRACE(std::to_string(k) + " facilities, z in row " + std::to_string(z_in_row) + ", symmetry " +
                     std::to_string(sym));
        ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_SYMMETRY, sym), 0);
        ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_SCRIND, 0), 0);
        int st = 0;
        lp = ZLVcreateprob(handle, &st, "ind");
        ASSERT_EQ(bruteforce::load(handle, lp, f.mip), 0);
        for (const Indicator &c : f.ind) {
          const int col = c.x;
          const double one = 1.0;
          ASSERT_EQ(ZLVaddindconstr(handle, lp, c.z, c.complemented, 1, c.rhs, c.sense, &col, &one, nullptr), 0);
        }
        ASSERT_EQ(ZLVmipopt(handle, lp), 0);
        EXPECT_TRUE(ZLVgetstat(handle, lp) == 101 || ZLVgetstat(handle, lp) == 102);
        double obj = 0;
        EXPECT_EQ(ZLVgetobjval(handle, lp, &obj), 0);
        EXPECT_NEAR(obj, best, 1e-6);
        std::vector<double> x(size_t(f.mip.cols()));
        EXPECT_EQ(ZLVgetx(handle, lp, x.data(), 0, f.mip.cols() - 1), 0);
        for (double &v : x) v = std::round(v);
        EXPECT_TRUE(bruteforce::feasible(f.mip, x) && indicators_hold(f, x));
        ZLVfreeprob(handle, &lp);
      }
    }
  }
}

}  // namespace
