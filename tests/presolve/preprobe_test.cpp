// Probing pass: coefficient strengthening under a probe, the deductions of
// both probes (common bounds, noise moves, links), the quick exit, and
// integer points kept on random tiny problems.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>

#include "prered_fixture.h"
#include "zelvo/mip/mipqueue.h"
#include "zelvo/mipext/mipivar.h"
#include "zelvo/mipstruct/mipprobe.h"
#include "zelvo/mipstruct/precl.h"
#include "zelvo/mipstruct/preprobe.h"
#include "zelvo/presolve/predbagg.h"

using namespace prered_test;

namespace {

class Preprobe : public StateFixture {
 protected:
  PresolveState *fresh(const Mip &m) {
    if (lp != nullptr) ZLVfreeprob(handle, &lp);
    int status = 0;
    lp = ZLVcreateprob(handle, &status, "probe");
    return build(m);
  }
  static Mip binaries(int n, std::vector<Row> rows) {
    Mip m;
    m.obj.assign(size_t(n), 1.0);
    m.lb.assign(size_t(n), 0.0);
    m.ub.assign(size_t(n), 1.0);
    m.ctype.assign(size_t(n), 'B');
    m.rows = std::move(rows);
    return m;
  }
};

// Value a removed column takes from the kept ones: its fixing, or the
// relation postsolve records for it; NAN when neither is recorded.
double removed_value(const PresolveState *ps, int32_t j, const std::vector<double> &x) {
  for (const AuxReductionRecord *r = ps->aux_reduction_top; r != nullptr; r = r->next) {
    if (r->column != j) continue;
    double v = r->value;
    for (int32_t t = 0; t < (r->count > 0 ? r->count : 0); ++t) v += r->values[t] * x[r->indices[t]];
    return v;
  }
  return fixed_value(ps, j);
}

// Integer points of the original box: feasible originally against feasible
// in the reduced problem (removed columns must take their recorded value).
struct Points {
  int lost = 0, gained = 0;
  bool feasible = false, reduced = false;
  double opt = 0, reduced_opt = 0;
};
Points enumerate(const Mip &m, const PresolveState *ps) {
  Points p;
  const int n = m.cols();
  std::vector<double> x(static_cast<size_t>(n));
  std::function<void(int)> visit = [&](int j) {
    if (j == n) {
      const bool of = original_feasible(m, x);
      bool rf = true;
      for (int32_t c = 0; c < n && rf; ++c)
        if (ps->col_count0[c] < 0) {
          const double v = removed_value(ps, c, x);
          rf = !std::isnan(v) && std::fabs(v - x[size_t(c)]) < 1e-9;
        }
      rf = rf && reduced_feasible(ps, x);
      p.lost += of && !rf;
      p.gained += rf && !of;
      const double v = original_objective(m, x);
      if (of && (!p.feasible || v < p.opt)) p.opt = v;
      if (rf && (!p.reduced || reduced_objective(ps, x) < p.reduced_opt)) p.reduced_opt = reduced_objective(ps, x);
      p.feasible |= of;
      p.reduced |= rf;
      return;
    }
    for (double v = m.lb[size_t(j)]; v <= m.ub[size_t(j)] + 1e-9; v += 1) {
      x[size_t(j)] = v;
      visit(j + 1);
    }
  };
  visit(0);
  return p;
}

// Coefficient of column j in row i (0 when absent).
double coef(const PresolveState *ps, int32_t i, int32_t j) {
  for (const auto &e : live_row(ps, i))
    if (e.first == j) return e.second;
  return 0.0;
}

TEST_F(Preprobe, StrengtheningUnderAProbe) {
  struct Case {
    const char *name;
    Row row;
    int v;  // probed value of column 0
    double new_coef, new_rhs;
  };
  const std::vector<Case> cases = {
      {"slack under x = 0", {'L', 6, {0, 1, 2}, {5, 1, 1}}, 0, 1, 2},
      {"slack under x = 1", {'L', 4, {0, 1}, {2, 1}}, 1, 3, 4},
      {"step below the slack", {'L', 3, {0, 1, 2}, {1, 2, 2}}, 0, 0, 2},
      {"G row under x = 1", {'G', 1, {0, 1}, {3, 1}}, 1, 1, 1},
      {"equality never changed", {'E', 1, {0, 1, 2}, {2, 1, 1}}, 0, 2, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    PresolveState *ps = fresh(binaries(int(c.row.cols.size()), {c.row}));
    ASSERT_NE(ps, nullptr);
    // The probe's bound of column 0 in place, as the probe sets it.
    if (c.v == 0) ps->ub[0] = 0; else ps->lb[0] = 1;
    int infeasible = 0;
    double work = 0;
    preprobe_strengthen_row(env, ps, 0, ps->col_start[0], c.v, &infeasible, &work);
    EXPECT_EQ(infeasible, 0);
    ps->lb[0] = 0;
    ps->ub[0] = 1;
    if (ps->row_count[0] < 0) preprobe_compact_row(ps, 0, clock());
    EXPECT_DOUBLE_EQ(coef(ps, 0, 0), c.new_coef);
    EXPECT_DOUBLE_EQ(ps->rhs[0], c.new_rhs);
    EXPECT_DOUBLE_EQ(ps->col_value[ps->col_start[0]], c.new_coef);
  }
}

TEST_F(Preprobe, CommonBoundsOfBothProbes) {
  // Column 1 as both probes of column 0 left it; NAN: that probe did not
  // move it. A binary moved by both probes is fixed whatever the values; an
  // integer column's bounds are rounded inward by the bound change.
  struct Case {
    const char *name;
    char type;
    double ub;
    bool lower;  // the probes raised the lower bound (else lowered the upper)
    double v0, v1;
    bool fixed;
    double lb_after, ub_after;
  };
  const std::vector<Case> cases = {
      {"binary raised by both is fixed at 1", 'B', 1, true, 1, 1, true, 1, 1},
      {"binary lowered by both is fixed at 0", 'B', 1, false, 0, 0, true, 0, 0},
      {"binary raised a little by both is fixed at 1", 'B', 1, true, 5e-6, 5e-6, true, 1, 1},
      {"integer moved by noise stays", 'I', 5, false, 4.999995, 4.999995, false, 0, 5},
      {"integer raised to a fraction is rounded up", 'I', 5, true, 2.5, 3.5, false, 3, 5},
      {"integer raised to within 1 of its upper bound keeps its column", 'I', 5, true, 4.5, 4.5,
       false, 5, 5},
      {"continuous takes the weaker bound", 'C', 10, true, 3, 5, false, 3, 10},
      {"continuous driven to its upper bound", 'C', 10, true, 10, 10, true, 10, 10},
      {"one probe only", 'B', 1, true, 1, NAN, false, 0, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Mip m = binaries(3, {{'L', 3, {0, 1, 2}, {1, 1, 1}}, {'G', 0, {0, 1, 2}, {1, -1, 1}}});
    m.ctype[1] = c.type;
    m.ub[1] = c.ub;
    PresolveState *ps = fresh(m);
    ASSERT_NE(ps, nullptr);
    const int32_t n = ps->ncols;
    ProbeChangeList lo[2], up[2];
    for (int t = 0; t < 2; ++t) {
      mipprobe_list_reset(&lo[t]);
      mipprobe_list_reset(&up[t]);
      ASSERT_EQ(mipprobe_list_init(env, &lo[t], n, ps->lb), 0);
      ASSERT_EQ(mipprobe_list_init(env, &up[t], n, ps->ub), 0);
    }
    mipprobe_set_value(&up[0], 0, 0.0);
    mipprobe_set_value(&lo[1], 0, 1.0);
    for (int t = 0; t < 2; ++t) {
      const double v = t == 0 ? c.v0 : c.v1;
      if (!std::isnan(v)) mipprobe_set_value(c.lower ? &lo[t] : &up[t], 1, v);
      mipprobe_set_undo(&lo[t], clock());
      mipprobe_set_undo(&up[t], clock());
    }
    std::vector<int32_t> pos(static_cast<size_t>(n)), ring(static_cast<size_t>(n)),
        marks(static_cast<size_t>(n)), flags(static_cast<size_t>(ps->nrows), 1);
    IndexQueue queue;
    mipqueue_init(&queue, n, ring.data(), marks.data(), clock());
    double work = 0;
    ASSERT_EQ(predbagg_init_forest(env, ps, nullptr), 0);
    EXPECT_EQ(preprobe_combine_probes(env, ps, 0, lo, up, flags.data(), pos.data(), &work, &queue), 0);
    EXPECT_EQ(ps->col_count0[1] < 0, c.fixed);
    if (std::isnan(c.v1)) {
      EXPECT_EQ(work, 0.0);  // matching is charged to the clock, not the budget
    }
    if (c.fixed) {
      EXPECT_EQ(fixed_value(ps, 1), c.lb_after);
    } else {
      EXPECT_NEAR(ps->lb[1], c.lb_after, 1e-9);
      EXPECT_NEAR(ps->ub[1], c.ub_after, 1e-9);
    }
    for (int t = 0; t < 2; ++t) {
      mipprobe_list_clear(env, &lo[t]);
      mipprobe_list_clear(env, &up[t]);
    }
  }
}

TEST_F(Preprobe, OppositeBoundsLinkTheColumn) {
  // 5 x + t >= 7 and 5 x + t <= 7 with t in [2, 7]: t = -5 x + 7.
  Mip m = binaries(2, {{'G', 7, {0, 1}, {5, 1}}, {'L', 7, {0, 1}, {5, 1}}});
  m.ctype[1] = 'I';
  m.lb[1] = 2;
  m.ub[1] = 7;
  PresolveState *ps = fresh(m);
  ASSERT_NE(ps, nullptr);
  double effort = 0;
  ASSERT_EQ(preprobe_probe_binaries(env, lp, 0, &effort), 0);
  EXPECT_GT(effort, 0.0);
  ASSERT_LT(ps->col_count0[1], 0);
  EXPECT_DOUBLE_EQ(removed_value(ps, 1, {0, 0}), 7.0);
  EXPECT_DOUBLE_EQ(removed_value(ps, 1, {1, 0}), 2.0);
  const Points p = enumerate(m, ps);
  EXPECT_EQ(p.lost, 0);
  EXPECT_EQ(p.gained, 0);
}

TEST_F(Preprobe, CliqueRowsOnlyAreNotProbed) {
  // x1 + x2 + x3 <= 1 and x1 - x2 <= 0 (x1 + (1 - x2) <= 1).
  const Mip m = binaries(3, {{'L', 1, {0, 1, 2}, {1, 1, 1}}, {'L', 0, {0, 1}, {1, -1}}});
  PresolveState *ps = fresh(m);
  ASSERT_NE(ps, nullptr);
  double effort = 0.25;
  ASSERT_EQ(preprobe_probe_binaries(env, lp, 0, &effort), 0);
  EXPECT_EQ(effort, 0.25);
  EXPECT_EQ(ps->cols_removed, 0);
}

TEST_F(Preprobe, ProbesThatStopAtTheQuickTestSpendNoBudget) {
  // Neither row can tighten anything under either probe of any column.
  const Mip m = binaries(3, {{'L', 5, {0, 1, 2}, {1, 1, 1}}, {'G', -2, {0, 1, 2}, {1, 1, 1}}});
  PresolveState *ps = fresh(m);
  ASSERT_NE(ps, nullptr);
  double effort = 0.25;
  ASSERT_EQ(preprobe_probe_binaries(env, lp, 0, &effort), 0);
  EXPECT_EQ(effort, 0.25);
  EXPECT_EQ(ps->bounds_tightened + ps->cols_removed, 0);
}

TEST_F(Preprobe, RandomProblemsKeepEveryIntegerPoint) {
  std::mt19937 rng(11);
  int reduced = 0;
  for (int trial = 0; trial < 400; ++trial) {
    SCOPED_TRACE(trial);
    Mip m = random_mip(rng, 3 + int(rng() % 4), 2 + int(rng() % 4), trial % 2 == 0);
    if (trial % 3 == 0) m.rows.push_back({'L', 4, {0, 1, 2}, {3, 2, 2}});
    PresolveState *ps = fresh(m);
    ASSERT_NE(ps, nullptr);
    const int64_t before = ps->coefs_modified + ps->bounds_tightened + ps->cols_removed;
    double effort = 0;
    const int s = preprobe_probe_binaries(env, lp, 0, &effort);
    if (s == 1117) {
      EXPECT_FALSE(enumerate(m, ps).feasible);
      continue;
    }
    ASSERT_EQ(s, 0);
    if (ps->coefs_modified + ps->bounds_tightened + ps->cols_removed != before) ++reduced;
    const Points p = enumerate(m, ps);
    EXPECT_EQ(p.lost, 0);
    EXPECT_EQ(p.gained, 0);
    if (p.feasible) {
      EXPECT_NEAR(p.opt, p.reduced_opt, 1e-9);
    }
    EXPECT_LE(effort, 1.0);
    // Rows list their columns in increasing order again.
    for (int32_t i = 0; i < ps->nrows; ++i) {
      const auto row = live_row(ps, i);
      for (size_t t = 1; t < row.size(); ++t) EXPECT_LT(row[t - 1].first, row[t].first);
    }
  }
  EXPECT_GT(reduced, 40);
}

}  // namespace

namespace {

// Whole solves with both passes at their defaults: on random tiny problems
// with packing rows, knapsack rows and small integers the optimum is the
// enumerated one and the solution returned holds in the original.
TEST_F(Preprobe, MipSolvesKeepTheEnumeratedOptimum) {
  std::mt19937 rng(23);
  for (int trial = 0; trial < 120; ++trial) {
    SCOPED_TRACE(trial);
    const int n = 4 + int(rng() % 5);
    Mip m = random_mip(rng, n, 1 + int(rng() % 3), trial % 2 == 0);
    for (int r = 0; r < 3; ++r) {
      Row row{'L', 1, {}, {}};
      for (int j = 0; j < n; ++j)
        if (m.ctype[size_t(j)] == 'B' && rng() % 2 == 0) {
          row.cols.push_back(j);
          row.vals.push_back(1);
        }
      if (row.cols.size() >= 2) m.rows.push_back(row);
    }
    Row knap{'L', double(2 + rng() % 6), {}, {}};
    for (int j = 0; j < n; ++j) {
      knap.cols.push_back(j);
      knap.vals.push_back(double(1 + rng() % 5));
    }
    m.rows.push_back(knap);
    m.objsen = trial % 3 == 0 ? 1 : -1;
    const Points want = [&] {
      fresh(m);  // loads the problem; its state goes, the solve builds its own
      preutil_free_presolve(env, lp);
      Points p;
      std::vector<double> x(static_cast<size_t>(n));
      std::function<void(int)> visit = [&](int j) {
        if (j == n) {
          if (!original_feasible(m, x)) return;
          const double v = original_objective(m, x);
          if (!p.feasible || m.objsen * v < m.objsen * p.opt) p.opt = v;
          p.feasible = true;
          return;
        }
        for (double v = m.lb[size_t(j)]; v <= m.ub[size_t(j)] + 1e-9; v += 1) {
          x[size_t(j)] = v;
          visit(j + 1);
        }
      };
      visit(0);
      return p;
    }();
    ASSERT_EQ(ZLVmipopt(handle, lp), 0);
    const int stat = ZLVgetstat(handle, lp);
    if (!want.feasible) {
      EXPECT_EQ(stat, 103);
      continue;
    }
    ASSERT_TRUE(stat == 101 || stat == 102) << stat;
    double obj = 0;
    ASSERT_EQ(ZLVgetobjval(handle, lp, &obj), 0);
    EXPECT_NEAR(obj, want.opt, 1e-6);
    std::vector<double> x(static_cast<size_t>(n));
    ASSERT_EQ(ZLVgetx(handle, lp, x.data(), 0, n - 1), 0);
    for (int j = 0; j < n; ++j) {
      EXPECT_NEAR(x[size_t(j)], std::round(x[size_t(j)]), 1e-6);
      x[size_t(j)] = std::round(x[size_t(j)]);
    }
    EXPECT_TRUE(original_feasible(m, x));
  }
}

}  // namespace

namespace {

// Values a probe left in a change list, by column.
std::map<int32_t, double> recorded(const ProbeChangeList &l) {
  std::map<int32_t, double> out;
  for (int32_t q = 0; q < l.saved_count; ++q) out[l.indices[q]] = l.old_values[q];
  return out;
}

TEST_F(Preprobe, ProbeOfOneColumn) {
  using Bounds = std::map<int32_t, double>;
  struct Case {
    const char *name;
    std::vector<Row> rows;
    int v;
    Bounds lower, upper;  // recorded by the probe (column 0 included)
    bool fixes;           // the probe is infeasible: column 0 fixed at 1 - v
    double work;          // row entries the probe visited
  };
  const std::vector<Case> cases = {
      {"forcing row at 1", {{'L', 1, {0, 1}, {1, 1}}}, 1, {{0, 1}}, {{1, 0}}, false, 2},
      // The quick test alone visits nothing the budget counts.
      {"quick test stops the probe at 0", {{'L', 1, {0, 1}, {1, 1}}}, 0, {}, {}, false, 0},
      // The walk stops at y after x; the row verdict reads all three.
      {"slack 2 implies nothing", {{'L', 5, {0, 1, 2}, {3, 2, 2}}}, 1, {{0, 1}}, {}, false, 4},
      {"slack 1 rounds y and z to 0", {{'L', 4, {0, 1, 2}, {3, 2, 2}}}, 1, {{0, 1}}, {{1, 0}, {2, 0}}, false, 12},
      {"crossing bounds fix x at 0",
       {{'L', 2.5, {0, 1}, {1, 2}}, {'L', -1.5, {0, 1}, {1, -3}}},
       1,
       {{0, 1}, {1, 1}},
       {{1, 0}},
       true,
       12},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    PresolveState *ps = fresh(binaries(3, c.rows));
    ASSERT_NE(ps, nullptr);
    const int32_t n = ps->ncols;
    for (int32_t i = 0; i < ps->nrows; ++i) preprobe_compact_row(ps, i, clock());
    const std::vector<double> lb(ps->lb, ps->lb + n), ub(ps->ub, ps->ub + n);
    ProbeChangeList lo, up;
    mipprobe_list_reset(&lo);
    mipprobe_list_reset(&up);
    ASSERT_EQ(mipprobe_list_init(env, &lo, n, ps->lb), 0);
    ASSERT_EQ(mipprobe_list_init(env, &up, n, ps->ub), 0);
    std::vector<int32_t> flags(static_cast<size_t>(ps->nrows), 1);
    double work = 0;
    ASSERT_EQ(preprobe_probe_column(env, ps, 0, c.v, &lo, &up, flags.data(), 500, &work, nullptr), 0);
    EXPECT_EQ(recorded(lo), c.lower);
    EXPECT_EQ(recorded(up), c.upper);
    EXPECT_EQ(ps->col_count0[0] < 0, c.fixes);
    EXPECT_EQ(work, c.work);
    if (c.fixes) {
      EXPECT_EQ(fixed_value(ps, 0), double(1 - c.v));
    }
    // The bounds of the other columns are what they were.
    for (int32_t j = 1; j < n; ++j) {
      EXPECT_EQ(ps->lb[j], lb[size_t(j)]);
      EXPECT_EQ(ps->ub[j], ub[size_t(j)]);
    }
    mipprobe_list_clear(env, &lo);
    mipprobe_list_clear(env, &up);
  }
}

TEST(PreprobeCompact, MagnitudeOrderIsStableAndDropsDeadEntries) {
  // Keys |(ub - lb) a| of 2, 5, 5, 1 with a zero entry and one of a removed
  // column in between: 5, 5, 2, 1, the two 5s in their old order.
  std::vector<double> lb{0, 0, 0, 0, 0, 0}, ub{1, 1, 1, 1, 1, 1}, val{2, 5, 0, -5, 7, 1};
  std::vector<int32_t> cnt{1, 1, 1, 1, -1, 1}, col{0, 1, 2, 3, 4, 5};
  std::vector<int64_t> start{0}, end{6};
  std::vector<int32_t> rcount{6}, nonc{0};
  std::string ctype = "BBBBBB";
  PresolveState ps{};
  ps.lb = lb.data();
  ps.ub = ub.data();
  ps.col_count0 = cnt.data();
  ps.ctype = ctype.data();
  ps.row_start = start.data();
  ps.row_end = end.data();
  ps.row_colidx = col.data();
  ps.row_value = val.data();
  ps.row_count = rcount.data();
  ps.row_int_count = nonc.data();
  preprobe_compact_row(&ps, 0, detmt_dummy_clock());
  EXPECT_EQ(rcount[0], 4);
  EXPECT_EQ(end[0], 4);
  EXPECT_EQ(nonc[0], 4);
  EXPECT_EQ(std::vector<int32_t>(col.begin(), col.begin() + 4), (std::vector<int32_t>{1, 3, 0, 5}));
  EXPECT_EQ(std::vector<double>(val.begin(), val.begin() + 4), (std::vector<double>{5, -5, 2, 1}));
}

}  // namespace

namespace {

TEST_F(Preprobe, IndicatorItemActsInItsProbeOnly) {
  // x + y <= 1 lets the probe at 1 past the quick test; the item "x = 1
  // gives t <= 5" bounds the integer t in [0, 10] under x = 1 only, and its
  // look at y - t <= 20 adds nothing to the probe's visited entries.
  Mip m = binaries(3, {{'L', 1, {0, 1}, {1, 1}}, {'L', 20, {1, 2}, {1, -1}}});
  m.ctype[2] = 'I';
  m.ub[2] = 10;
  PresolveState *ps = fresh(m);
  ASSERT_NE(ps, nullptr);
  IndicatorSet *set = nullptr;
  ASSERT_EQ(mipivar_create(env, 1, &set), 0);
  ASSERT_EQ(mipivar_add(env, set, 0, 2, 0, 'L', 5.0, -1, nullptr), 0);
  ps->ind_copy = set;  // freed with the state
  std::vector<int32_t> start{0, 1, 1, 1}, item{0};
  const ProbeIndicatorIndex index{start.data(), item.data()};
  const int32_t n = ps->ncols;
  for (int v = 0; v < 2; ++v) {
    SCOPED_TRACE(v);
    ProbeChangeList lo, up;
    mipprobe_list_reset(&lo);
    mipprobe_list_reset(&up);
    ASSERT_EQ(mipprobe_list_init(env, &lo, n, ps->lb), 0);
    ASSERT_EQ(mipprobe_list_init(env, &up, n, ps->ub), 0);
    std::vector<int32_t> flags(static_cast<size_t>(ps->nrows), 1);
    double work = 0;
    ASSERT_EQ(preprobe_probe_column(env, ps, 0, v, &lo, &up, flags.data(), 500, &work, &index), 0);
    const auto ups = recorded(up);
    EXPECT_EQ(ups.count(2) != 0, v == 1);
    EXPECT_EQ(work, v == 1 ? 2.0 : 0.0);  // the forcing row x + y <= 1 only
    if (v == 1) {
      EXPECT_EQ(ups.at(2), 5.0);
    }
    EXPECT_EQ(ps->ub[2], 10.0);
    mipprobe_list_clear(env, &lo);
    mipprobe_list_clear(env, &up);
  }
}

}  // namespace

#include "support/failalloc.h"

namespace {

// Every allocation of the pass failing in turn: 1001 and no block left once
// the problem is freed.
TEST_F(Preprobe, FailedAllocationsAreReportedAndFreed) {
  Mip m = binaries(5, {{'L', 1, {0, 1}, {1, 1}},
                       {'L', 1, {1, 2}, {1, 1}},
                       {'L', 1, {0, 2}, {1, 1}},
                       {'G', 7, {3, 4}, {5, 1}},
                       {'L', 7, {3, 4}, {5, 1}},
                       {'L', 5, {0, 1, 2, 3}, {3, 2, 2, 1}}});
  m.ctype[4] = 'I';
  m.lb[4] = 2;
  m.ub[4] = 7;
  Allocator *own = env->allocator;
  zelvo_test::FailAllocator fa;
  for (int pass = 0; pass < 2; ++pass) {
    int64_t failed_runs = 0;
    for (int64_t k = 1;; ++k) {
      SCOPED_TRACE((pass == 0 ? "probing, allocation " : "cliques, allocation ") + std::to_string(k));
      ZLVfreeprob(handle, &lp);
      env->allocator = fa.get();
      PresolveState *ps = fresh(m);
      ASSERT_NE(ps, nullptr);
      const int64_t f0 = fa.failures();
      fa.set_fail_at(fa.requests() + k);
      double effort = 0;
      const int s = pass == 0 ? preprobe_probe_binaries(env, lp, 0, &effort) : precl_presolve(env, lp);
      const bool failed = fa.failures() > f0;
      fa.set_fail_at(0);
      EXPECT_EQ(s, failed ? 1001 : 0);
      ZLVfreeprob(handle, &lp);
      env->allocator = own;
      EXPECT_EQ(fa.live(), 0);
      if (!failed) break;
      ++failed_runs;
    }
    EXPECT_GT(failed_runs, 3);
  }
  int status = 0;
  lp = ZLVcreateprob(handle, &status, "probe");
}

}  // namespace
