// Symmetry detection of models with indicator constraints: the indicator
// gadgets of the graph keep exactly the permutations that map every
// constraint (its sense, right-hand side and active value) onto another,
// the symmetry step of MIP presolve runs on such models, and solves of
// symmetric indicator models keep their optimum.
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
#include "zelvo/mipstruct/predbagg.h"
#include "zelvo/model/load.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/runtime/zeit.h"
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
  // Removed by state, or settled for good (the optional flag array).
  for (const bool by_flag : {false, true}) {
    SCOPED_TRACE(by_flag ? "settled" : "state");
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
    if (by_flag) {
      set->settled = static_cast<int32_t *>(zlvsys_calloc(env->allocator, size_t(set->capacity), sizeof(int32_t)));
      ASSERT_NE(set->settled, nullptr);
    }
    for (int32_t q = 0; q < 3; ++q) {
      if (by_flag) set->settled[q] = 1;
      else set->state[q] = MIPIVAR_REMOVED;
    }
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

// Models with continuous columns for the symmetry step of MIP presolve.
struct Mixed {
  std::vector<double> obj, lb, ub;
  std::string ctype;
  std::vector<bruteforce::Row> rows;
  std::vector<Indicator> ind;
  int col(double c, char t, double l, double u) {
    obj.push_back(c);
    lb.push_back(l);
    ub.push_back(u);
    ctype.push_back(t);
    return int(obj.size()) - 1;
  }
  // Bounds, integrality, rows and indicators within 1e-6.
  bool feasible(const std::vector<double> &x) const {
    const double tol = 1e-6;
    for (size_t j = 0; j < obj.size(); ++j) {
      if (x[j] < lb[j] - tol || x[j] > ub[j] + tol) return false;
      if (ctype[j] != 'C' && std::fabs(x[j] - std::round(x[j])) > tol) return false;
    }
    for (const bruteforce::Row &r : rows) {
      double a = 0;
      for (size_t k = 0; k < r.cols.size(); ++k) a += r.vals[k] * x[size_t(r.cols[k])];
      if ((r.sense == 'L' && a > r.rhs + tol) || (r.sense == 'G' && a < r.rhs - tol) ||
          (r.sense == 'E' && std::fabs(a - r.rhs) > tol))
        return false;
    }
    for (const Indicator &c : ind) {
      const bool active = c.complemented ? x[size_t(c.z)] < 0.5 : x[size_t(c.z)] > 0.5;
      const double v = x[size_t(c.x)];
      if (active && ((c.sense == 'L' && v > c.rhs + tol) || (c.sense == 'G' && v < c.rhs - tol) ||
                     (c.sense == 'E' && std::fabs(v - c.rhs) > tol)))
        return false;
    }
    return true;
  }
  // The rows, and the indicators through the exports when asked.
  int load(ZLVENVptr h, ZLVLPptr lp, bool indicators = true) const {
    bruteforce::Mip m;
    m.obj = obj;
    m.lb = lb;
    m.ub = ub;
    m.ctype = ctype;
    m.rows = rows;
    int st = bruteforce::load(h, lp, m);
    for (size_t q = 0; st == 0 && indicators && q < ind.size(); ++q) {
      const Indicator &c = ind[q];
      const double one = 1.0;
      st = ZLVaddindconstr(h, lp, c.z, c.complemented, 1, c.rhs, c.sense, &c.x, &one, nullptr);
    }
    return st;
  }
};

// One switch y (cost 5) and the total s of K interchangeable continuous
// loads x_k <= 10 (cost 1) covering D; a closed switch holds s at 0
// (y = 0 -> s <= 0). y lies in no row. Optimum 5 + D.
Mixed switched_total(int K, double D) {
  Mixed m;
  const int y = m.col(5, 'B', 0, 1);
  const int s = m.col(0, 'C', 0, 100);
  bruteforce::Row total{'E', 0.0, 0.0, {s}, {1.0}}, cover{'G', D, 0.0, {}, {}};
  for (int k = 0; k < K; ++k) {
    const int x = m.col(1, 'C', 0, 10);
    total.cols.push_back(x);
    total.vals.push_back(-1.0);
    cover.cols.push_back(x);
    cover.vals.push_back(1.0);
  }
  m.rows = {total, cover};
  m.ind.push_back({y, s, 1, 'L', 0.0});
  return m;
}

// K identical machines: z_k opens machine k (cost f), a closed machine
// carries nothing (z_k = 0 -> x_k <= 0), the loads x_k <= C (cost c) cover
// D and at most K machines open. Optimum f ceil(D / C) + c D.
Mixed indicator_machines(int K, double f, double c, double C, double D) {
  Mixed m;
  bruteforce::Row cover{'G', D, 0.0, {}, {}}, open{'L', double(K), 0.0, {}, {}};
  for (int k = 0; k < K; ++k) {
    const int z = m.col(f, 'B', 0, 1);
    const int x = m.col(c, 'C', 0, C);
    cover.cols.push_back(x);
    cover.vals.push_back(1.0);
    open.cols.push_back(z);
    open.vals.push_back(1.0);
    m.ind.push_back({z, x, 1, 'L', 0.0});
  }
  m.rows = {cover, open};
  return m;
}

class IndicatorPresolveSymmetry : public IndicatorSymmetry {
 protected:
  // The presolve state of the model with its indicator set in the reduced
  // form, and the symmetry step run on it.
  int step(const Mixed &m) {
    int st = 0;
    lp = ZLVcreateprob(handle, &st, "ind");
    EXPECT_EQ(m.load(handle, lp, false), 0);
    // The indicators in the reduced form the presolve of a search reads.
    IndicatorSet *set = nullptr;
    EXPECT_EQ(mipivar_create(env, int32_t(m.ind.size()), &set), 0);
    for (const Indicator &c : m.ind)
      EXPECT_EQ(mipivar_add(env, set, c.z, c.x, c.complemented, c.sense, c.rhs, -1, nullptr), 0);
    lp->lpdata->indset = set;
    EXPECT_EQ(preutil_create_presolve(env, lp, nullptr, 0, 0, 0), 0);
    ps = lp->presolve;
    if (ps == nullptr) return -1;
    EXPECT_NE(ps->ind_copy, nullptr);
    TimerRecord timer{};
    zeit_timer_start(env, &timer);
    return predbagg_symmetry_presolve(env, lp, ps, &timer);
  }
  int live_cols() const {
    int c = 0;
    for (int32_t j = 0; j < ps->ncols; ++j) c += ps->col_count0[j] >= 0;
    return c;
  }
  const IndicatorSet *items() const { return static_cast<const IndicatorSet *>(ps->ind_copy); }
  PresolveState *ps = nullptr;
};

// The loads behind the switch's total are interchangeable once y and s are
// fixed: they are aggregated into one, the total row reads s - K x = 0, and
// the indicator still names y and s. The switch lies in no row, so only its
// gadget keeps it in the graph.
TEST_F(IndicatorPresolveSymmetry, OrbitAggregationKeepsTheIndicator) {
  for (int K : {3, 5}) {
    SCOPED_TRACE(K);
    const Mixed m = switched_total(K, 12);
    ASSERT_EQ(step(m), 0);
    EXPECT_EQ(live_cols(), 3);
    int32_t kept = -1;
    for (int32_t j = 2; j < ps->ncols; ++j)
      if (ps->col_count0[j] >= 0) kept = j;
    ASSERT_GE(kept, 2);
    EXPECT_DOUBLE_EQ(ps->obj[kept], double(K));
    for (int64_t e = ps->row_start[0]; e < ps->row_end[0]; ++e) {
      if (ps->row_colidx[e] == kept) {
        EXPECT_DOUBLE_EQ(ps->row_value[e], -double(K));
      }
    }
    ASSERT_NE(items(), nullptr);
    ASSERT_EQ(items()->count, 1);
    EXPECT_EQ(items()->indcol[0], 0);
    EXPECT_EQ(items()->lincol[0], 1);
    EXPECT_EQ(items()->state[0], MIPIVAR_ACTIVE0);
    ZLVfreeprob(handle, &lp);
  }
}

// Seven machines held by indicators: the loads form a group of order 5040,
// so 21 ordering rows x_a - x_b >= 0 are appended; the indicators stay.
// With one machine's indicator changed (active at 1) that machine is fixed
// and the other six give order 720: no rows, and the loads, linked to
// indicators, are not aggregated either.
TEST_F(IndicatorPresolveSymmetry, OrderingRowsAmongIndicatorLoads) {
  {
    const Mixed m = indicator_machines(7, 3, 1, 4, 10);
    ASSERT_EQ(step(m), 0);
    EXPECT_EQ(ps->nrows, 2 + 21);
    for (int32_t i = 2; i < ps->nrows; ++i) EXPECT_EQ(ps->row_count[i], 2);
    EXPECT_EQ(live_cols(), 14);
    ASSERT_NE(items(), nullptr);
    EXPECT_EQ(items()->count, 7);
    ZLVfreeprob(handle, &lp);
  }
  {
    Mixed m = indicator_machines(7, 3, 1, 4, 10);
    m.ind.back().complemented = 0;
    ASSERT_EQ(step(m), 0);
    EXPECT_EQ(ps->nrows, 2);
    EXPECT_EQ(live_cols(), 14);
    ZLVfreeprob(handle, &lp);
  }
}

// Through the exports: the optimum with the symmetry step equals the one
// without symmetry handling and the known one, and every solution the
// search kept in the pool keeps the rows and the indicators.
TEST_F(IndicatorPresolveSymmetry, OptimaAndIncumbentsKept) {
  const std::vector<std::pair<Mixed, double>> models = {{switched_total(3, 12), 17},
                                                        {switched_total(6, 31), 36},
                                                        {indicator_machines(7, 3, 1, 4, 10), 19},
                                                        {indicator_machines(8, 5, 2, 3, 13), 51}};
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_SCRIND, 0), 0);
  for (size_t k = 0; k < models.size(); ++k) {
    const Mixed &m = models[k].first;
    double value[2] = {0, 0};
    for (int pass = 0; pass < 2; ++pass) {
      const int sym = pass == 0 ? 0 : -1;
      SCOPED_TRACE(testing::Message() << "model " << k << ", symmetry " << sym);
      ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_SYMMETRY, sym), 0);
      int st = 0;
      lp = ZLVcreateprob(handle, &st, "ind");
      ASSERT_EQ(m.load(handle, lp), 0);
      ASSERT_EQ(ZLVmipopt(handle, lp), 0);
      EXPECT_EQ(ZLVgetstat(handle, lp), 101);
      ASSERT_EQ(ZLVgetobjval(handle, lp, &value[pass]), 0);
      const int n = int(m.obj.size());
      std::vector<double> x(static_cast<size_t>(n));
      ASSERT_EQ(ZLVgetx(handle, lp, x.data(), 0, n - 1), 0);
      EXPECT_TRUE(m.feasible(x));
      const int kept = ZLVgetsolnpoolnumsolns(handle, lp);
      EXPECT_GE(kept, 1);
      for (int s = 0; s < kept; ++s) {
        ASSERT_EQ(ZLVgetsolnpoolx(handle, lp, s, x.data(), 0, n - 1), 0);
        EXPECT_TRUE(m.feasible(x)) << "pool solution " << s;
      }
      ZLVfreeprob(handle, &lp);
    }
    EXPECT_NEAR(value[1], models[k].second, 1e-6);
    EXPECT_NEAR(value[0], value[1], 1e-6);
  }
}

}  // namespace
