// Lattice passes on mixed-integer presolve states: lattices from equality
// rows, dual lattices, the lattice rounding of the presolve bound services,
// and tiny generated problems whose optimum must survive the passes.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "presolve/presolve_fixture.h"
#include "zelvo.h"
#include "zelvo/mipext/mipivar.h"
#include "zelvo/mipstruct/mipvargcd.h"
#include "zelvo/presolve/preadv.h"
#include "zelvo/presolve/presolve.h"
#include "zelvo/presolve/presolve_lp.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

using presolve_test::INF;
using presolve_test::Model;

class LatticePass : public presolve_test::EnvFixture {
 protected:
  // The presolve state of m, unreduced, with its row activities.
  PresolveState *state(const Model &m) {
    if (lp->presolve != nullptr) preutil_free_presolve(inner(), lp);
    EXPECT_EQ(presolve_test::load(env, lp, m), 0);
    EXPECT_EQ(preutil_create_presolve(inner(), lp, nullptr, 2, 0, 0), 0);
    PresolveState *ps = lp->presolve;
    if (ps != nullptr) {
      EXPECT_EQ(preutil_compact_rows(inner(), ps), 0);
    }
    return ps;
  }
  static double scale(const PresolveState *ps, int j) { return mipvargcd_get_scale(ps->var_lattice, j); }
  static double offset(const PresolveState *ps, int j) { return mipvargcd_get_offset(ps->var_lattice, j); }
};

// Rows of one equality each; every case names the lattices expected after
// the equality-row pass.
TEST_F(LatticePass, EqualityRows) {
  struct Case {
    const char *what;
    std::vector<double> row;
    double rhs;
    std::string ctype;
    std::vector<std::vector<double>> lattice;  // (scale, offset) per column
  };
  const Case cases[] = {
      {"odd continuous column", {1, 2, 2}, 3, "CII", {{2, 1}, {1, 0}, {1, 0}}},
      {"smallest value twice", {2, 2, -4}, 6, "III", {{1, 0}, {1, 0}, {1, 0}}},
      {"only the first single value", {3, 6}, 9, "II", {{2, 1}, {1, 0}}},
      {"two continuous columns", {1, 1, 2}, 3, "CCI", {{0, 0}, {0, 0}, {1, 0}}},
      {"one continuous column", {2, 4, 6}, 1, "ICI", {{1, 0}, {0.5, 0.25}, {1, 0}}},
      {"common step too small", {1, 2, 3}, 4, "III", {{1, 0}, {1, 0}, {1, 0}}},
      {"no right-hand side keeps the offset", {1, -3, 6}, 0, "III", {{3, 0}, {1, 0}, {1, 0}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const int n = int(c.row.size());
    Model m;
    m.lb.assign(n, -10);
    m.ub.assign(n, 10);
    m.obj.assign(n, 0);
    m.rows = {c.row};
    m.sense = "E";
    m.rhs = {c.rhs};
    m.ctype = c.ctype;
    PresolveState *ps = state(m);
    ASSERT_NE(ps, nullptr);
    ASSERT_EQ(mipvargcd_detect(inner(), ps, 1), 0);
    for (int j = 0; j < n; ++j) {
      EXPECT_DOUBLE_EQ(scale(ps, j), c.lattice[j][0]) << j;
      EXPECT_DOUBLE_EQ(offset(ps, j), c.lattice[j][1]) << j;
      // Bounds lie on the lattice.
      const double s = scale(ps, j), o = offset(ps, j);
      if (s > 0) {
        for (double b : {ps->lb[j], ps->ub[j]}) {
          const double k = (b - o) / s;
          EXPECT_NEAR(k, std::round(k), 1e-9) << j << " bound " << b;
        }
      }
    }
  }
}

TEST_F(LatticePass, OddColumnBoundsAreRounded) {
  Model m;
  m.lb = {0.5, 0, 0};
  m.ub = {10, 5, 5};
  m.obj = {1, 0, 0};
  m.rows = {{1, 2, 2}};
  m.sense = "E";
  m.rhs = {3};
  m.ctype = "CII";
  PresolveState *ps = state(m);
  ASSERT_NE(ps, nullptr);
  const int64_t before = ps->bounds_tightened;
  ASSERT_EQ(mipvargcd_detect(inner(), ps, 0), 0);
  EXPECT_EQ(scale(ps, 0), 2);
  EXPECT_EQ(offset(ps, 0), 1);
  EXPECT_EQ(ps->lb[0], 1);
  EXPECT_EQ(ps->ub[0], 9);
  EXPECT_EQ(ps->bounds_tightened, before + 2);
  // Resetting puts every column back to its type default.
  ASSERT_EQ(mipvargcd_prepare(inner(), ps), 0);
  EXPECT_EQ(scale(ps, 0), 0);
  EXPECT_EQ(scale(ps, 1), 1);
}

TEST_F(LatticePass, LatticeWithoutIntegerPointIsInfeasible) {
  // x = 2y + 1 with 1.5 <= x <= 2.5 has no point: the rounding empties x.
  Model m;
  m.lb = {1.5, -5};
  m.ub = {2.5, 5};
  m.obj = {0, 0};
  m.rows = {{1, -2}};
  m.sense = "E";
  m.rhs = {1};
  m.ctype = "CI";
  PresolveState *ps = state(m);
  ASSERT_NE(ps, nullptr);
  EXPECT_EQ(mipvargcd_detect(inner(), ps, 1), 1117);
}

// Dual lattices of column 0 (continuous unless stated), minimised with
// cost 1 unless stated, against rows over integer columns.
TEST_F(LatticePass, DualLattices) {
  struct Case {
    const char *what;
    std::vector<std::vector<double>> rows;
    std::string sense;
    std::vector<double> rhs;
    double cost, lb;
    char type;
    double s0, o0;        // entry of column 0 before the pass
    double scale, off;    // after
  };
  const Case cases[] = {
      {"rows give different tight values", {{1, -2, 0}, {1, 0, -4}}, "GG", {1, 3}, 1, 1, 'C', 0, 0, 0, 0},
      {"one progression", {{1, -2, 0}, {1, 0, -4}}, "GG", {1, 1}, 1, 1, 'C', 0, 0, 2, 1},
      {"cost pushes the other way", {{1, -2, 0}, {1, 0, -4}}, "GG", {1, 1}, -1, 1, 'C', 0, 0, 0, 0},
      {"rows bound both sides", {{1, -2, 0}, {1, 0, -4}}, "GL", {1, 1}, 0, 1, 'C', 0, 0, 0, 0},
      {"equality row", {{1, -2, 0}, {1, 0, -4}}, "GE", {1, 1}, 1, 1, 'C', 0, 0, 0, 0},
      {"column alone in its row", {{1, 0, 0}}, "G", {1}, 1, 1, 'C', 0, 0, 0, 0},
      {"bound off the progression", {{1, 0, -4}}, "G", {1}, 1, 3, 'C', 0, 0, 2, 1},
      {"integer scale 2, rows of gcd 3: left alone", {{1, -3, 0}}, "G", {1}, 1, -INF, 'I', 2, 1, 2, 1},
      {"integer scale 2, rows of gcd 4: refined", {{1, 0, -4}}, "G", {1}, 1, -INF, 'I', 2, 1, 4, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Model m;
    m.lb = {c.lb, -10, -10};
    m.ub = {INF, 10, 10};
    m.obj = {c.cost, 0, 0};
    m.rows = c.rows;
    m.sense = c.sense;
    m.rhs = c.rhs;
    m.ctype = std::string(1, c.type) + "II";
    PresolveState *ps = state(m);
    ASSERT_NE(ps, nullptr);
    if (c.s0 > 0) {
      ps->var_lattice->entries[0] = c.s0;
      ps->var_lattice->entries[1] = c.o0;
    }
    ASSERT_EQ(mipvargcd_reduce(inner(), ps, 1), 0);
    EXPECT_DOUBLE_EQ(scale(ps, 0), c.scale);
    EXPECT_DOUBLE_EQ(offset(ps, 0), c.off);
  }
}

TEST_F(LatticePass, DualPassSkipsLockedColumns) {
  // The "one progression" case, with column 0 a set member (its first row
  // gives a tight value of 1, not 0) or carrying quadratic objective terms.
  Model m;
  m.lb = {1, -10, -10};
  m.ub = {INF, 10, 10};
  m.obj = {1, 0, 0};
  m.rows = {{1, -2, 0}, {1, 0, -4}};
  m.sense = "GG";
  m.rhs = {1, 1};
  m.ctype = "CII";
  for (int32_t bits : {PRESOLVE_LOCK_SOS & 0x200, PRESOLVE_LOCK_QOBJ & 0x8}) {
    SCOPED_TRACE(bits);
    PresolveState *ps = state(m);
    ASSERT_NE(ps, nullptr);
    if (ps->col_lock == nullptr)
      ps->col_lock = static_cast<int32_t *>(zlvsys_calloc(inner()->allocator, 3, sizeof(int32_t)));
    ASSERT_NE(ps->col_lock, nullptr);
    ps->col_lock[0] |= bits;
    ASSERT_EQ(mipvargcd_reduce(inner(), ps, 1), 0);
    EXPECT_EQ(scale(ps, 0), 0);
  }
}

// An indicator constraint's right-hand side on the column is one more value
// it takes: x >= 1 + 2y alone gives x odd, with "z = 1 -> x <= 2" only the
// integers remain; a removed constraint gives nothing. The constraints on
// the column count whether or not its flag word carries the indicator bits.
TEST_F(LatticePass, DualPassTakesIndicatorRightHandSides) {
  Model m;
  m.lb = {1, -10, 0};
  m.ub = {INF, 10, 1};
  m.obj = {1, 0, 0};
  m.rows = {{1, -2, 0}};
  m.sense = "G";
  m.rhs = {1};
  m.ctype = "CIB";
  struct Case {
    double rhs;
    bool mark_locks, removed;
    double scale;
  } cases[] = {{3, true, false, 2}, {2, true, false, 1}, {2, false, false, 1}, {2, true, true, 2}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.rhs << " " << c.mark_locks << " " << c.removed);
    PresolveState *ps = state(m);
    ASSERT_NE(ps, nullptr);
    IndicatorSet *set = nullptr;
    ASSERT_EQ(mipivar_create(inner(), 2, &set), 0);
    // A constraint on another column comes first in the set.
    ASSERT_EQ(mipivar_add(inner(), set, 2, 1, 0, 'L', 5, -1, nullptr), 0);
    ASSERT_EQ(mipivar_add(inner(), set, 2, 0, 0, 'L', c.rhs, -1, nullptr), 0);
    if (c.removed) set->state[1] = MIPIVAR_REMOVED;
    ps->ind_copy = set;
    if (ps->col_lock == nullptr)
      ps->col_lock = static_cast<int32_t *>(zlvsys_calloc(inner()->allocator, 3, sizeof(int32_t)));
    ASSERT_NE(ps->col_lock, nullptr);
    if (c.mark_locks) mipivar_mark_locks(set, ps->col_lock);
    ASSERT_EQ(mipvargcd_reduce(inner(), ps, 1), 0);
    EXPECT_EQ(scale(ps, 0), c.scale);
  }
}

// The bound services of presolve round onto the column lattices.
TEST_F(LatticePass, BoundServicesRoundOntoLattice) {
  Model m;
  m.lb = {0, 0, 0};
  m.ub = {20, 20, 20};
  m.obj = {0, 0, 0};
  // x0 + x1 <= 9.5 implies x0 <= 9.5 with x1 at 0.
  m.rows = {{1, 1, 0}};
  m.sense = "L";
  m.rhs = {9.5};
  m.ctype = "ICC";
  PresolveState *ps = state(m);
  ASSERT_NE(ps, nullptr);
  VarLattice *t = ps->var_lattice;
  ASSERT_NE(t, nullptr);
  t->entries[0] = 3;  // x0 in 1 + 3Z
  t->entries[1] = 1;
  t->entries[2] = 0.5;  // x1 in 0.25 + 0.5Z
  t->entries[3] = 0.25;
  DetClock *clock = detmt_dummy_clock();
  double lo = 0, hi = 0;
  presolve_implied_column_bounds(ps, 0, 'I', 1, ps->lb, ps->ub, &lo, &hi, 0, clock);
  EXPECT_EQ(hi, 7);
  presolve_implied_column_bounds(ps, 0, 'I', 0, ps->lb, ps->ub, &lo, &hi, 0, clock);
  EXPECT_EQ(hi, 9);
  presolve_implied_column_bounds(ps, 1, 'C', 1, ps->lb, ps->ub, &lo, &hi, 0, clock);
  EXPECT_EQ(hi, 9.25);
  presolve_implied_column_bounds(ps, 1, 'C', 0, ps->lb, ps->ub, &lo, &hi, 0, clock);
  EXPECT_EQ(hi, 9.5);
  // Tightening snaps both bounds inward onto the lattice.
  ASSERT_EQ(presolve_tighten_column_bounds(inner(), ps, 0, -1, 0, nullptr, 2.2, 15.5), 0);
  EXPECT_EQ(ps->lb[0], 4);
  EXPECT_EQ(ps->ub[0], 13);
  ASSERT_EQ(presolve_tighten_column_bounds(inner(), ps, 1, -1, 1, nullptr, 1, 5), 0);
  EXPECT_EQ(ps->lb[1], 1.25);
  EXPECT_EQ(ps->ub[1], 4.75);
  // A domain without a lattice point is infeasible.
  EXPECT_EQ(presolve_tighten_column_bounds(inner(), ps, 0, -1, 1, nullptr, 5, 6), 1117);
}

// ---- Tiny generated problems against enumeration ---------------------------------

// Every integer point of the box of m, in order; visit returns false to stop.
void enumerate(const Model &m, const std::function<bool(const std::vector<double> &)> &visit) {
  const int n = int(m.lb.size());
  std::vector<double> x(m.lb);
  for (;;) {
    if (!visit(x)) return;
    int j = 0;
    while (j < n && x[j] + 1 > m.ub[j]) x[j] = m.lb[j], ++j;
    if (j == n) return;
    x[j] += 1;
  }
}

bool feasible(const Model &m, const std::vector<double> &x) {
  for (size_t i = 0; i < m.rows.size(); ++i) {
    double a = 0;
    for (size_t j = 0; j < x.size(); ++j) a += m.rows[i][j] * x[j];
    const char s = m.sense[i];
    if ((s == 'L' || s == 'E') && a > m.rhs[i] + 1e-9) return false;
    if ((s == 'G' || s == 'E') && a < m.rhs[i] - 1e-9) return false;
  }
  return true;
}

// Optimum of m over the points that also pass keep; NAN when none.
double optimum(const Model &m, const std::function<bool(const std::vector<double> &)> &keep) {
  double best = NAN;
  enumerate(m, [&](const std::vector<double> &x) {
    if (!feasible(m, x) || !keep(x)) return true;
    double z = 0;
    for (size_t j = 0; j < x.size(); ++j) z += m.obj[j] * x[j];
    if (std::isnan(best) || z < best) best = z;
    return true;
  });
  return best;
}

TEST_F(LatticePass, GeneratedProblemsKeepTheirOptimum) {
  // Coefficients, right-hand sides and bounds lean to even numbers so that
  // lattices of step 2 and more come up often.
  std::mt19937 rng(20261229);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  auto from = [&](std::initializer_list<int> v) { return double(v.begin()[pick(0, int(v.size()) - 1)]); };
  int row_lattices = 0, dual_lattices = 0;
  for (int trial = 0; trial < 2000; ++trial) {
    SCOPED_TRACE(trial);
    Model m;
    const int n = pick(2, 4), r = pick(1, 3);
    for (int j = 0; j < n; ++j) {
      m.lb.push_back(from({0, 0, -2, 1, 2}));
      m.ub.push_back(m.lb.back() + from({2, 4, 6, 3}));
      m.obj.push_back(from({-2, -1, 0, 1, 2, 3}));
    }
    m.ctype.assign(n, 'I');
    for (int i = 0; i < r; ++i) {
      std::vector<double> row(n);
      for (int j = 0; j < n; ++j) row[j] = pick(0, 2) == 0 ? 0 : from({1, -1, 2, -2, 4, -4, 3, 6});
      m.rows.push_back(row);
      m.sense += "ELGG"[pick(0, 3)];
      m.rhs.push_back(from({0, 0, 2, -2, 4, 1, 3, -3}));
    }
    const double z0 = optimum(m, [](const std::vector<double> &) { return true; });
    PresolveState *ps = state(m);
    ASSERT_NE(ps, nullptr);
    int s = mipvargcd_detect(inner(), ps, 1);
    ASSERT_TRUE(s == 0 || s == 1117) << s;
    std::vector<double> after_rows(n);
    for (int j = 0; j < n; ++j) after_rows[j] = scale(ps, j);
    if (s == 0) s = mipvargcd_reduce(inner(), ps, 1);
    ASSERT_TRUE(s == 0 || s == 1117) << s;
    if (s == 1117) {
      EXPECT_TRUE(std::isnan(z0)) << "a feasible problem was declared infeasible";
      continue;
    }
    // The points on every lattice and within the new bounds keep the optimum.
    std::vector<double> sc(n), of(n), lo(ps->lb, ps->lb + n), hi(ps->ub, ps->ub + n);
    for (int j = 0; j < n; ++j) {
      sc[j] = scale(ps, j);
      of[j] = offset(ps, j);
      row_lattices += after_rows[j] > 1;
      dual_lattices += sc[j] > after_rows[j];
    }
    const double z1 = optimum(m, [&](const std::vector<double> &x) {
      for (int j = 0; j < n; ++j) {
        if (x[j] < lo[j] - 1e-9 || x[j] > hi[j] + 1e-9) return false;
        if (sc[j] > 0) {
          const double k = (x[j] - of[j]) / sc[j];
          if (std::fabs(k - std::round(k)) > 1e-9) return false;
        }
      }
      return true;
    });
    if (std::isnan(z0)) {
      EXPECT_TRUE(std::isnan(z1));
    } else {
      EXPECT_EQ(z1, z0);
    }
  }
  // Both passes found lattices on the way.
  EXPECT_GT(row_lattices, 20);
  EXPECT_GT(dual_lattices, 20);
}

// The same with continuous columns, solved by the optimiser without
// presolve: the model restricted to the lattices (x = o + s y with a new
// integer column y) and the new bounds keeps the optimum.
TEST_F(LatticePass, GeneratedMixedProblemsKeepTheirOptimum) {
  std::mt19937 rng(1229);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  auto from = [&](std::initializer_list<int> v) { return double(v.begin()[pick(0, int(v.size()) - 1)]); };
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_PREIND, 0), 0);
  // Optimum of m (NAN when infeasible).
  auto solve = [&](const Model &m) {
    int s = 0;
    ZLVLP *q = ZLVcreateprob(env, &s, "q");
    EXPECT_EQ(presolve_test::load(env, q, m), 0);
    EXPECT_EQ(ZLVmipopt(env, q), 0);
    const int stat = ZLVgetstat(env, q);
    double z = NAN;
    if (stat == 101 || stat == 102) {
      EXPECT_EQ(ZLVgetobjval(env, q, &z), 0);
    } else {
      // Infeasible or unbounded after a presolve with dual reductions.
      EXPECT_TRUE(stat == 103 || stat == 119) << stat;
    }
    ZLVfreeprob(env, &q);
    return z;
  };
  int continuous_lattices = 0;
  for (int trial = 0; trial < 300; ++trial) {
    SCOPED_TRACE(trial);
    Model m;
    const int n = pick(2, 5), r = pick(1, 3);
    for (int j = 0; j < n; ++j) {
      m.ctype += pick(0, 1) ? 'C' : 'I';
      m.lb.push_back(from({0, 0, -2, 1}));
      m.ub.push_back(m.lb.back() + from({2, 4, 6, 3}));
      m.obj.push_back(from({-2, -1, 0, 1, 2, 3}));
    }
    for (int i = 0; i < r; ++i) {
      std::vector<double> row(n);
      for (int j = 0; j < n; ++j) row[j] = pick(0, 2) == 0 ? 0 : from({1, -1, 2, -2, 4, -4, 3, 6});
      m.rows.push_back(row);
      m.sense += "ELGG"[pick(0, 3)];
      m.rhs.push_back(from({0, 0, 2, -2, 4, 1, 3, -3}));
    }
    const double z0 = solve(m);
    PresolveState *ps = state(m);
    ASSERT_NE(ps, nullptr);
    int s = mipvargcd_detect(inner(), ps, 1);
    if (s == 0) s = mipvargcd_reduce(inner(), ps, 1);
    ASSERT_TRUE(s == 0 || s == 1117) << s;
    if (s == 1117) {
      EXPECT_TRUE(std::isnan(z0)) << "a feasible problem was declared infeasible";
      continue;
    }
    Model q = m;
    for (int j = 0; j < n; ++j) {
      q.lb[j] = ps->lb[j];
      q.ub[j] = ps->ub[j];
      const double sc = scale(ps, j), of = offset(ps, j);
      if (sc == 0 || (sc == 1 && of == 0 && m.ctype[j] != 'C')) continue;
      continuous_lattices += m.ctype[j] == 'C';
      for (auto &row : q.rows) row.push_back(0);
      std::vector<double> link(q.lb.size() + 1, 0.0);
      link[j] = 1;
      link.back() = -sc;
      q.rows.push_back(link);
      q.sense += 'E';
      q.rhs.push_back(of);
      q.lb.push_back(-100);
      q.ub.push_back(100);
      q.obj.push_back(0);
      q.ctype += 'I';
    }
    const double z1 = solve(q);
    if (std::isnan(z0)) {
      EXPECT_TRUE(std::isnan(z1));
    } else {
      EXPECT_NEAR(z1, z0, 1e-6);
    }
  }
  EXPECT_GT(continuous_lattices, 20);
}

// Lattices travel between the presolve state and tables over the presolved
// columns through the state's column maps.
TEST_F(LatticePass, TransfersFollowTheColumnMaps) {
  Model m;
  m.lb = {0, 0, 0};
  m.ub = {9, 9, 9};
  m.obj = {1, 1, 1};
  m.rows = {{1, 1, 1}};
  m.sense = "L";
  m.rhs = {20};
  m.ctype = "ICI";
  PresolveState *ps = state(m);
  ASSERT_NE(ps, nullptr);
  // Presolved columns: column 2 became 0, column 0 became 1, column 1 went.
  ps->col_code[0] = 1;
  ps->col_code[1] = -1;
  ps->col_code[2] = 0;
  VarLattice *own = ps->var_lattice;
  ASSERT_NE(own, nullptr);
  own->entries[0] = 3;  // column 0 on 1 + 3Z
  own->entries[1] = 1;
  own->entries[2] = 2;  // the removed column's lattice goes nowhere
  VarLattice *dest = nullptr;
  ASSERT_EQ(mipvargcd_table_new(inner(), 2, "II", &dest), 0);
  ASSERT_EQ(mipvargcd_from_presolve(inner(), lp, dest), 0);
  EXPECT_EQ(mipvargcd_get_scale(dest, 1), 3);
  EXPECT_EQ(mipvargcd_get_offset(dest, 1), 1);
  EXPECT_EQ(mipvargcd_get_scale(dest, 0), 1);
  EXPECT_EQ(mipvargcd_get_offset(dest, 0), 0);
  // An inner presolve's lattices join the state's own columns.
  dest->entries[0] = 2;
  ASSERT_EQ(mipvargcd_to_presolve(inner(), lp, dest), 0);
  EXPECT_EQ(mipvargcd_get_scale(own, 2), 2);
  EXPECT_EQ(mipvargcd_get_scale(own, 0), 3);
  mipvargcd_free(inner(), &dest);
  // Without a presolve state nothing moves.
  preutil_free_presolve(inner(), lp);
  EXPECT_EQ(mipvargcd_from_presolve(inner(), lp, nullptr), 0);
}

}  // namespace
