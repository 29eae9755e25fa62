// Probing: change lists, the engine's roundings and row tests on small
// hand-made views, and probing at the root of generated MIPs checked
// against enumeration (every deduction holds at every feasible point) and
// for repeatable results with several workers.
#include <algorithm>
#include <atomic>
#include <functional>
#include <cmath>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bruteforce.h"
#include "support/failalloc.h"
#include "structenv.h"
#include "zelvo/mip/mipclone.h"
#include "zelvo/mip/mipdom.h"
#include "zelvo/mip/miplift.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipprep.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mipstruct/mipcliq.h"
#include "zelvo/mipstruct/mipconflict.h"
#include "zelvo/mipstruct/mipimpl.h"
#include "zelvo/mipstruct/mipminip.h"
#include "zelvo/mipstruct/mipcoverprobe.h"
#include "zelvo/mipstruct/mipvargcd.h"
#include "zelvo/mip/mipzbest.h"
#include "zelvo/mip/mipbrbound.h"
#include "zelvo/mipstruct/mipprobe.h"
#include "zelvo/mipstruct/mipprobe_view.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/mipstruct/mipstats.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/model/load.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/presolve/preutil_summary.h"
#include "zelvo/env/callback.h"
#include "zelvo/env/env.h"
#include "zelvo/runtime/debug.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/par.h"
#include "zelvo/runtime/zeit.h"

namespace {

using ProbeTest = StructEnv;

TEST_F(ProbeTest, ChangeListKeepsFirstValueAndMovesChangedEntriesBehindTheMark) {
  std::vector<double> a = {0, 1, 2, 3, 4};
  ProbeChangeList l{};
  ASSERT_EQ(mipprobe_list_init(env, &l, 5, a.data()), 0);
  mipprobe_set_value(&l, 1, 10);
  mipprobe_set_value(&l, 1, 11);  // one entry, old value from before the first set
  mipprobe_set_value(&l, 3, 3);   // same value: still recorded
  EXPECT_EQ(l.count, 2);
  EXPECT_EQ(mipprobe_set_old_value(&l, 1), 1);
  EXPECT_EQ(mipprobe_set_old_value(&l, 4), 4);
  mipprobe_set_mark(&l);
  mipprobe_set_value(&l, 3, 3);  // unchanged value: stays before the mark
  EXPECT_EQ(l.mark, 2);
  mipprobe_set_value(&l, 1, 12);  // moves to mark - 1, mark drops
  EXPECT_EQ(l.mark, 1);
  EXPECT_EQ(l.indices[1], 1);
  mipprobe_set_value(&l, 0, 7);
  EXPECT_EQ(l.count, 3);
  mipprobe_set_undo(&l, nullptr);
  EXPECT_EQ(a, (std::vector<double>{0, 1, 2, 3, 4}));
  EXPECT_EQ(l.saved_count, 3);
  // Changed values stay readable; the entries from the mark on are those
  // changed since the mark.
  EXPECT_EQ(l.indices[l.mark], 1);
  EXPECT_EQ(l.old_values[l.mark], 12);
  EXPECT_EQ(mipprobe_set_old_value(&l, 1), 1);
  mipprobe_set_value(&l, 3, 9);
  EXPECT_EQ(l.count, 1);
  EXPECT_EQ(l.old_values[0], 3);
  mipprobe_list_clear(env, &l);
  EXPECT_EQ(l.indices, nullptr);
}

// A view of free-standing columns and rows given row-wise; the column-wise
// copy is built here.
struct HandView {
  int32_t n, m;
  std::vector<int64_t> colbeg, rowbeg, rowend;
  std::vector<int32_t> colcnt, colind, rowind;
  std::vector<double> colval, rowval, rhs, lb, ub, lattice, range, minact, maxact;
  std::vector<int32_t> mininf, maxinf;
  std::vector<char> ctype, sense;
  ProbeView v{};
  ProbeLists lists{};
  ProbeQueues q{};

  HandView(ZLVENV *env, std::string types, std::vector<double> l, std::vector<double> u,
           std::vector<std::vector<std::pair<int, double>>> rows, std::string senses, std::vector<double> rh)
      : n(int32_t(types.size())), m(int32_t(rows.size())) {
    ctype.assign(types.begin(), types.end());
    sense.assign(senses.begin(), senses.end());
    rhs = rh;
    lb = l;
    ub = u;
    lb.resize(size_t(n + m), 0.0);
    ub.resize(size_t(n + m), 1e20);
    lattice.assign(2 * size_t(n), 0.0);
    for (int32_t j = 0; j < n; ++j)
      if (ctype[size_t(j)] != 'C') lattice[2 * size_t(j)] = 1;
    std::vector<std::vector<std::pair<int, double>>> cols(static_cast<size_t>(n));
    for (int32_t i = 0; i < m; ++i) {
      rowbeg.push_back(int64_t(rowind.size()));
      for (auto [j, a] : rows[size_t(i)]) {
        rowind.push_back(j);
        rowval.push_back(a);
        cols[size_t(j)].push_back({i, a});
      }
      rowend.push_back(int64_t(rowind.size()));
    }
    for (int32_t j = 0; j < n; ++j) {
      colbeg.push_back(int64_t(colind.size()));
      colcnt.push_back(int32_t(cols[size_t(j)].size()));
      for (auto [i, a] : cols[size_t(j)]) {
        colind.push_back(i);
        colval.push_back(a);
      }
    }
    colbeg.push_back(int64_t(colind.size()));
    range.assign(size_t(m) + 1, 1e20);
    minact.resize(size_t(m) + 1);
    maxact.resize(size_t(m) + 1);
    mininf.resize(size_t(m) + 1);
    maxinf.resize(size_t(m) + 1);
    v.ncols = n;
    v.nrows = m;
    v.colbeg = colbeg.data();
    v.colcnt = colcnt.data();
    v.colind = colind.data();
    v.colval = colval.data();
    v.rowbeg = rowbeg.data();
    v.rowend = rowend.data();
    v.rowind = rowind.data();
    v.rowval = rowval.data();
    v.rhs = rhs.data();
    v.sense = sense.data();
    v.range = range.data();
    v.ctype = ctype.data();
    v.lattice = lattice.data();
    v.lb = lb.data();
    v.ub = ub.data();
    v.minact = minact.data();
    v.maxact = maxact.data();
    v.mininf = mininf.data();
    v.maxinf = maxinf.data();
    v.objlo = -1e75;
    v.objup = 1e75;
    mipprobe_row_activities(&v, nullptr);
    EXPECT_EQ(mipprobe_lists_init(env, &lists, &v), 0);
    EXPECT_EQ(mipprobe_queues_init(env, &q, m, n, 0), 0);
    v.cur_lo = &lists.lo[0];
    v.cur_up = &lists.up[0];
  }
  void free(ZLVENV *env) {
    mipprobe_lists_free(env, &lists);
    mipprobe_queues_free(env, &q);
  }
};

TEST_F(ProbeTest, BoundChangesRoundSnapAndIgnoreTinySteps) {
  struct Case {
    char type;
    double step, offset, upper, value;
    double expected;  // new lower bound
    int64_t recorded;
  };
  const Case cases[] = {
      {'I', 1, 0, 10, 2.3, 3, 1},       {'I', 1, 0, 10, 2.000001, 2, 1}, {'C', 2, 0.5, 10, 1.7, 2.5, 1},
      {'I', 2, 0.5, 10, 1.7, 3, 1},     {'C', 0, 0, 4, 4.0000005, 4, 1}, {'C', 0, 0, 100, 5e-11, 0, 0},
      {'C', 0, 0, 100, 1e-9, 1e-9, 1},
  };
  for (const Case &c : cases) {
    HandView h(env, std::string(1, c.type), {0.0}, {c.upper}, {}, "", {});
    h.lattice[0] = c.step;
    h.lattice[1] = c.offset;
    int32_t inf = 0;
    int64_t fixed = 0, tight = 0;
    mipprobe_change_bound(&h.v, &h.q, 0, 'L', &inf, c.value, &fixed, &tight);
    EXPECT_EQ(inf, 0) << c.value;
    EXPECT_DOUBLE_EQ(h.lb[0], c.expected) << c.type << " " << c.value;
    EXPECT_EQ(tight, c.recorded) << c.value;
    h.free(env);
  }
}

TEST_F(ProbeTest, RowRuleTestsFixedRowsAndTightensAndSmallStepsQueueNothing) {
  // x0 + x1 = rhs with both columns fixed at 1.5 (activity 3).
  for (auto [rhs, infeasible] : {std::pair{3.0005, 0}, std::pair{3.002, 1}}) {
    HandView h(env, "CC", {1.5, 1.5}, {1.5, 1.5}, {{{0, 1.0}, {1, 1.0}}}, "E", {rhs});
    mipqueue_push(&h.q.rowq, 0);
    int32_t inf = 0;
    mipprobe_propagate(&h.v, &h.q, &inf, nullptr, nullptr);
    EXPECT_EQ(inf, infeasible) << rhs;
    h.free(env);
  }
  // 2 y0 + y1 <= 3 over integers in [0, 5]: raising y1 to 2 lowers y0 to 0.
  HandView h(env, "II", {0, 0}, {5, 5}, {{{0, 2.0}, {1, 1.0}}}, "L", {3.0});
  int32_t inf = 0;
  mipprobe_apply_one(&h.v, 1, 'L', &h.q, 2.0, 0, &inf);
  EXPECT_EQ(inf, 0);
  EXPECT_EQ(h.ub[0], 0.0);
  EXPECT_EQ(h.ub[1], 3.0);
  // Undo gives the activities of the original bounds back.
  mipprobe_undo(&h.v);
  EXPECT_EQ(h.ub[0], 5.0);
  EXPECT_NEAR(h.maxact[0], 15.0, 1e-9);
  EXPECT_NEAR(h.minact[0], 0.0, 1e-9);
  // A step of 1e-9 on a column with a range of 100 is recorded but queues no row.
  mipprobe_set_clear(h.v.cur_lo);
  mipprobe_set_clear(h.v.cur_up);
  HandView g(env, "C", {0}, {100}, {{{0, 1.0}}}, "L", {50.0});
  g.range[0] = 1e20;
  mipprobe_change_bound(&g.v, &g.q, 0, 'L', &inf, 1e-9, nullptr, nullptr);
  EXPECT_EQ(g.q.rowq.count, 0);
  EXPECT_EQ(g.v.cur_lo->count, 1);
  g.free(env);
  h.free(env);
}

// Positive members of a special ordered set of five columns in [0, 1]:
// type 1 keeps a single positive member only, type 2 also its neighbours
// (or an adjacent pair); positive members out of place are infeasible.
TEST_F(ProbeTest, SosRuleKeepsTheMembersNextToThePositiveOnes) {
  const struct {
    char type;
    std::vector<int32_t> raised;  // lower bounds raised to 0.5 together
    int infeasible;
    std::vector<double> ub;
  } cases[] = {
      {'2', {1}, 0, {1, 1, 1, 0, 0}}, {'2', {1, 2}, 0, {0, 1, 1, 0, 0}}, {'2', {1, 3}, 1, {}},
      {'1', {1}, 0, {0, 1, 0, 0, 0}}, {'1', {1, 2}, 1, {}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(1, c.type) + " " + std::to_string(c.raised.size()) + " " +
                 std::to_string(c.raised.back()));
    HandView h(env, "CCCCC", {0, 0, 0, 0, 0}, {1, 1, 1, 1, 1}, {}, "", {});
    const int64_t sosbeg[] = {0, 5}, colsosbeg[] = {0, 1, 2, 3, 4, 5};
    const int32_t sosmem[] = {0, 1, 2, 3, 4}, colsosind[] = {0, 0, 0, 0, 0};
    const char sostype[] = {c.type};
    h.v.nsos = 1;
    h.v.sostype = sostype;
    h.v.sosbeg = sosbeg;
    h.v.sosmem = sosmem;
    h.v.colsosbeg = colsosbeg;
    h.v.colsosind = colsosind;
    mipprobe_queues_free(env, &h.q);
    ASSERT_EQ(mipprobe_queues_init(env, &h.q, 0, 5, 1), 0);
    const std::string senses(c.raised.size(), 'L');
    const std::vector<double> vals(c.raised.size(), 0.5);
    int32_t inf = 0;
    mipprobe_apply_changes(&h.v, &h.q, int32_t(c.raised.size()), c.raised.data(), senses.data(), vals.data(), 0,
                           &inf, nullptr, nullptr);
    EXPECT_EQ(inf, c.infeasible);
    EXPECT_EQ(h.q.rowq.count, 0);
    if (c.infeasible == 0) {
      for (int32_t j = 0; j < 5; ++j) EXPECT_EQ(h.ub[size_t(j)], c.ub[size_t(j)]) << j;
    }
    h.free(env);
  }
}

// A literal marked excluded (no clique or indicator entry makes it useful)
// is not queued when a fixing makes it true.
TEST_F(ProbeTest, ExcludedLiteralIsNotQueued) {
  for (int32_t excluded : {0, 1}) {
    HandView h(env, "B", {0}, {1}, {}, "", {});
    const int32_t marks[] = {0, excluded};  // at zero, at one
    h.v.excluded = marks;
    int32_t inf = 0;
    mipprobe_change_bound(&h.v, &h.q, 0, 'L', &inf, 1.0, nullptr, nullptr);
    EXPECT_EQ(inf, 0);
    EXPECT_EQ(h.lb[0], 1.0);
    EXPECT_EQ(h.q.litq.count, excluded != 0 ? 0 : 1) << excluded;
    h.free(env);
  }
}

TEST_F(ProbeTest, ColumnProbeFixesAggregatesAndFindsCommonBounds) {
  // Row 0: x0 + x1 <= 1 (x1 forced to 0 at x0 = 1);
  // row 1: x0 + x2 >= 1 (x2 forced to 1 at x0 = 0);
  // row 2: y - 3 x0 >= 2 and y + x0 >= 2 on y in [0, 10]: y >= 2 at both sides.
  HandView h(env, "BBBC", {0, 0, 0, 0}, {1, 1, 1, 10},
             {{{0, 1.0}, {1, 1.0}}, {{0, 1.0}, {2, 1.0}}, {{3, 1.0}, {0, -3.0}}, {{3, 1.0}, {0, 1.0}}}, "LGGG",
             {1, 1, 2, 2});
  std::vector<int32_t> dc(64);
  std::vector<char> ds(64);
  std::vector<double> dv(64);
  ProbeDeductions ded{0, dc.data(), ds.data(), dv.data()};
  int64_t fixed = 0, tight = 0;
  int32_t side = -1;
  ASSERT_EQ(mipprobe_probe_column(env, &h.v, &h.lists, &h.q, nullptr, 0, 0, &side, &fixed, &tight,
                                  h.lists.rowscratch, &ded, nullptr, nullptr, 1e18, 0),
            0);
  EXPECT_EQ(side, -1);
  EXPECT_NEAR(h.lb[3], 2.0, 1e-9);  // common lower bound min(2, 5), rounded outward
  EXPECT_EQ(h.lb[0], 0.0);
  EXPECT_EQ(h.ub[0], 1.0);
  // The quick form returns the same common bound without applying it.
  HandView k(env, "BBBC", {0, 0, 0, 0}, {1, 1, 1, 10},
             {{{0, 1.0}, {1, 1.0}}, {{0, 1.0}, {2, 1.0}}, {{3, 1.0}, {0, -3.0}}, {{3, 1.0}, {0, 1.0}}}, "LGGG",
             {1, 1, 2, 2});
  ASSERT_EQ(mipprobe_probe_column(env, &k.v, &k.lists, &k.q, nullptr, 0, -1, &side, &fixed, &tight,
                                  k.lists.rowscratch, &ded, nullptr, nullptr, 0, 0),
            0);
  EXPECT_EQ(k.lb[3], 0.0);
  bool found = false;
  for (int32_t a = 0; a < ded.count; ++a) found |= ded.column[a] == 3 && ded.sense[a] == 'L' && std::fabs(ded.value[a] - 2.0) < 1e-9;
  EXPECT_TRUE(found);
  // A side that is infeasible fixes the column the other way.
  HandView f(env, "BB", {0, 0}, {1, 1}, {{{0, 1.0}, {1, 1.0}}, {{0, 1.0}, {1, -1.0}}}, "GL", {1.5, 0});
  ASSERT_EQ(mipprobe_probe_column(env, &f.v, &f.lists, &f.q, nullptr, 0, 0, &side, &fixed, &tight,
                                  f.lists.rowscratch, &ded, nullptr, nullptr, 1e18, 0),
            0);
  EXPECT_EQ(side, 0);
  EXPECT_EQ(f.lb[0], 1.0);
  h.free(env);
  k.free(env);
  f.free(env);
}

TEST_F(ProbeTest, RowProbeAtSlackOneAppliesTheReducedCostTest) {
  // x0 + x1 <= 1 over binaries, x0 at its upper bound in an LP solution of
  // value 10 with reduced cost -3: slack one puts x0 at 0 and costs 3, so
  // above the cutoff 12 the slack (slot 2) can only be 0.
  for (auto [cutoff, slack_ub] : {std::pair{12.0, 0.0}, std::pair{14.0, 1e20}}) {
    HandView h(env, "BB", {0, 0}, {1, 1}, {{{0, 1.0}, {1, 1.0}}}, "L", {1.0});
    std::vector<double> rc{-3.0, 0.0};
    std::vector<int32_t> stat{2, 0};
    h.v.rc = rc.data();
    h.v.rcstat = stat.data();
    h.v.rc_z = 10;
    h.v.rc_cutoff = cutoff;
    ASSERT_EQ(mipprobe_probe_row(env, &h.v, &h.lists, &h.q, 0, 0, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(h.ub[2], slack_ub) << cutoff;
    EXPECT_EQ(h.ub[0], 1.0);
    h.free(env);
  }
}

TEST_F(ProbeTest, CoverProbingFixesThroughCliquesAndTightensThroughImplications) {
  // x0 + x1 <= 1.5 over binaries; column 2 a binary, column 3 a continuous y in [0, 10].
  const char types[] = {'B', 'B', 'B', 'C'};
  const int32_t rc[] = {0, 1};
  const double rv[] = {1.0, 1.0};
  {
    std::vector<double> lb = {0, 0, 0, 0}, ub = {1, 1, 1, 10};
    CliqueTable *t = nullptr;
    ASSERT_EQ(mipcliq_table_create(env, &t, 4, 1, nullptr), 0);
    const int32_t c1[] = {3, ~0}, c2[] = {3, ~1};  // {x2 at one, x0 at zero}, {x2 at one, x1 at zero}
    ASSERT_EQ(mipcliq_add_clique(env, t, 2, c1, MIPCLIQ_PACKING, nullptr, nullptr), 0);
    ASSERT_EQ(mipcliq_add_clique(env, t, 2, c2, MIPCLIQ_PACKING, nullptr, nullptr), 0);
    int64_t fixed = 0, tight = 0;
    ASSERT_EQ(mipcoverprobe_row(env, t, nullptr, nullptr, 4, 4, 1.5, types, types, lb.data(), ub.data(), 2, 'L', rc,
                                rv, nullptr, &fixed, &tight),
              0);
    EXPECT_EQ(ub[2], 0.0);
    EXPECT_EQ(fixed, 1);
    EXPECT_EQ(tight, 0);
    // As a ranged row 0.5 <= x0 + x1 (upper side elsewhere) nothing follows.
    ub[2] = 1.0;
    ASSERT_EQ(mipcoverprobe_row(env, t, nullptr, nullptr, 4, 4, 0.5, types, types, lb.data(), ub.data(), 2, 'R', rc,
                                rv, nullptr, &fixed, &tight),
              0);
    EXPECT_EQ(ub[2], 1.0);
    EXPECT_EQ(fixed, 0);
    mipcliq_free(env, &t, nullptr);
  }
  {
    std::vector<double> lb = {0, 0, 0, 0}, ub = {1, 1, 1, 10};
    ImplicationTable *impl = nullptr;
    ASSERT_EQ(mipimpl_table_new(env, &impl, 0, 4, 16, 1000), 0);
    ASSERT_EQ(mipimpl_add(env, impl, lb.data(), ub.data(), 0, 3, 3.0, 'C', 'L', 0, 0), 0);
    ASSERT_EQ(mipimpl_add(env, impl, lb.data(), ub.data(), 1, 3, 5.0, 'C', 'L', 0, 0), 0);
    int64_t fixed = 0, tight = 0;
    ASSERT_EQ(mipcoverprobe_row(env, nullptr, impl, nullptr, 4, 4, 1.5, types, types, lb.data(), ub.data(), 2, 'L',
                                rc, rv, nullptr, &fixed, &tight),
              0);
    EXPECT_EQ(lb[3], 3.0);
    EXPECT_EQ(tight, 1);
    bool derived = false;
    for (int64_t e = 0; e < mipimpl_count(impl); ++e) {
      int32_t trig = 0, val = 0, tg = 0;
      char sense = 0;
      double b = 0;
      mipimpl_get_entry(impl, e, &trig, &val, &tg, &sense, &b, nullptr);
      derived |= trig == 0 && val == 1 && tg == 3 && sense == 'L' && b == 5.0;
    }
    EXPECT_TRUE(derived);
    mipimpl_table_free(env, &impl);
  }
  {
    // x0 + x1 = 1 probed as x0 + x1 <= 1, then as (1 - x0) + (1 - x1) <= 1:
    // the first side derives (x0 at one) => y >= 5, the second (x0 at zero)
    // => z >= 5, in that order.
    const char t5[] = {'B', 'B', 'C', 'C'};
    std::vector<double> lb = {0, 0, 0, 0}, ub = {1, 1, 10, 10};
    ImplicationTable *impl = nullptr;
    ASSERT_EQ(mipimpl_table_new(env, &impl, 0, 4, 16, 1000), 0);
    ASSERT_EQ(mipimpl_add(env, impl, lb.data(), ub.data(), 0, 2, 3.0, 'C', 'L', 0, 0), 0);
    ASSERT_EQ(mipimpl_add(env, impl, lb.data(), ub.data(), 1, 2, 5.0, 'C', 'L', 0, 0), 0);
    ASSERT_EQ(mipimpl_add(env, impl, lb.data(), ub.data(), 0, 3, 3.0, 'C', 'L', 1, 0), 0);
    ASSERT_EQ(mipimpl_add(env, impl, lb.data(), ub.data(), 1, 3, 5.0, 'C', 'L', 1, 0), 0);
    int64_t fixed = 0, tight = 0;
    ASSERT_EQ(mipcoverprobe_row(env, nullptr, impl, nullptr, 4, 4, 1.0, t5, t5, lb.data(), ub.data(), 2, 'E', rc, rv,
                                nullptr, &fixed, &tight),
              0);
    EXPECT_EQ(lb[2], 3.0);
    EXPECT_EQ(lb[3], 3.0);
    EXPECT_EQ(tight, 2);
    ASSERT_EQ(mipimpl_count(impl), 6);
    const int32_t want[2][3] = {{0, 1, 2}, {0, 0, 3}};  // trigger, value, target
    for (int e = 0; e < 2; ++e) {
      int32_t trig = 0, val = 0, tg = 0;
      char sense = 0;
      double b = 0;
      mipimpl_get_entry(impl, 4 + e, &trig, &val, &tg, &sense, &b, nullptr);
      EXPECT_EQ(trig, want[e][0]) << e;
      EXPECT_EQ(val, want[e][1]) << e;
      EXPECT_EQ(tg, want[e][2]) << e;
      EXPECT_EQ(b, 5.0) << e;
    }
    mipimpl_table_free(env, &impl);
  }
  // Lattice rounding of candidate bounds.
  const double lat[] = {1.0, 0.0};
  EXPECT_EQ(mipcoverprobe_round_up(lat, 0, 2.3), 3.0);
  EXPECT_EQ(mipcoverprobe_round_down(lat, 0, 2.999995), 3.0);
}

// A prepared search over lp whose clique table holds {x2 at one, x0 at
// zero} and {x2 at one, x1 at zero}: cover probing then fixes x2 at 0.
void cover_search(ZLVENV *env, ZLVLP *lp, int32_t ncols, MipSearchState **out) {
  *out = nullptr;
  ASSERT_EQ(mip_resetmipdata(env, lp), 0);
  ASSERT_EQ(mipsoln_setupsearch(env, lp, 0, 0, nullptr), 0);
  MipSearchState *st = lp->mipdata->search;
  ASSERT_EQ(mipsoln_preparesearch(env, lp, st), 0);
  CliqueTable *t = nullptr;
  ASSERT_EQ(mipcliq_table_create(env, &t, ncols, 1, nullptr), 0);
  const int32_t c1[] = {3, ~0}, c2[] = {3, ~1};
  ASSERT_EQ(mipcliq_add_clique(env, t, 2, c1, MIPCLIQ_PACKING, nullptr, nullptr), 0);
  ASSERT_EQ(mipcliq_add_clique(env, t, 2, c2, MIPCLIQ_PACKING, nullptr, nullptr), 0);
  st->cliques = t;
  *out = st;
}

// The root run reads the stopwatch probing used: ticks probing already
// spent count against the tick limit of both.
TEST_F(ProbeTest, CoverProbingContinuesTheProbingStopwatch) {
  ASSERT_EQ(zlvparams_set_dbl(env, ZLV_PARAM_PROBEDETTIME, 1.0), 0);
  for (bool spent : {false, true}) {
    bruteforce::Mip m;
    m.obj = {1, 1, -1};
    m.lb = {0, 0, 0};
    m.ub = {1, 1, 1};
    m.ctype = "BBB";
    m.rows.push_back(bruteforce::Row{'L', 1.5, 0, {0, 1}, {1, 1}});
    int status = 0;
    ZLVLP *lp = ZLVcreateprob(handle, &status, "cover");
    ASSERT_EQ(bruteforce::load(handle, lp, m), 0);
    MipSearchState *st = nullptr;
    ASSERT_NO_FATAL_FAILURE(cover_search(env, lp, 3, &st));
    TimerRecord watch;
    zeit_timer_zero(&watch);
    if (spent) {
      // Probing's share: two ticks, then stopped.
      zeit_timer_start(env, &watch);
      for (int k = 0; k < 10000 && zeit_ticks_elapsed(env, &watch) <= 2.0; ++k) detmt_charge(env, 100000000);
      zeit_timer_stop(env, &watch);
      ASSERT_GT(zeit_ticks_elapsed(env, &watch), 2.0);
    }
    ASSERT_EQ(mipcoverprobe_run(env, lp, st, lp->mipdata, nullptr, 1, &watch), 0);
    EXPECT_EQ(st->gub[2], spent ? 1.0 : 0.0) << spent;
    EXPECT_EQ(zeit_timer_is_running(&watch), 0);
    if (spent) {
      EXPECT_GT(zeit_ticks_elapsed(env, &watch), 2.0);
    }
    ZLVfreeprob(handle, &lp);
  }
  ASSERT_EQ(zlvparams_set_dbl(env, ZLV_PARAM_PROBEDETTIME, 1e75), 0);
}

// The propagation after the deductions runs over the linear rows only: a
// bound that only a quadratic constraint implies (y^2 <= 4) stays.
TEST_F(ProbeTest, CoverProbingPropagatesTheLinearRowsOnly) {
  bruteforce::Mip m;
  m.obj = {1, 1, -1, 0};
  m.lb = {0, 0, 0, 0};
  m.ub = {1, 1, 1, 10};
  m.ctype = "BBBC";
  m.rows.push_back(bruteforce::Row{'L', 1.5, 0, {0, 1}, {1, 1}});
  m.rows.push_back(bruteforce::Row{'L', 10, 0, {2, 3}, {1, 1}});
  int status = 0;
  ZLVLP *lp = ZLVcreateprob(handle, &status, "cover");
  ASSERT_EQ(bruteforce::load(handle, lp, m), 0);
  const int q = 3;
  const double one = 1;
  ASSERT_EQ(ZLVaddqconstr(handle, lp, 0, 1, 4.0, 'L', nullptr, nullptr, &q, &q, &one, nullptr), 0);
  MipSearchState *st = nullptr;
  ASSERT_NO_FATAL_FAILURE(cover_search(env, lp, 4, &st));
  TimerRecord watch;
  zeit_timer_zero(&watch);
  ASSERT_EQ(mipcoverprobe_run(env, lp, st, lp->mipdata, nullptr, 1, &watch), 0);
  EXPECT_EQ(st->gub[2], 0.0);
  EXPECT_EQ(st->gub[3], 10.0);
  ZLVfreeprob(handle, &lp);
}

// With an upper cutoff the propagation after the deductions also bounds
// the objective: min y under cutoff 3 gives y <= 3.
TEST_F(ProbeTest, CoverProbingPropagatesTheCutoff) {
  ASSERT_EQ(zlvparams_set_dbl(env, ZLV_PARAM_CUTUP, 3.0), 0);
  bruteforce::Mip m;
  m.obj = {0, 0, 0, 1};
  m.lb = {0, 0, 0, 0};
  m.ub = {1, 1, 1, 10};
  m.ctype = "BBBC";
  m.rows.push_back(bruteforce::Row{'L', 1.5, 0, {0, 1}, {1, 1}});
  m.rows.push_back(bruteforce::Row{'G', 0, 0, {2, 3}, {1, 1}});
  int status = 0;
  ZLVLP *lp = ZLVcreateprob(handle, &status, "cover");
  ASSERT_EQ(bruteforce::load(handle, lp, m), 0);
  MipSearchState *st = nullptr;
  ASSERT_NO_FATAL_FAILURE(cover_search(env, lp, 4, &st));
  ASSERT_LE(mipincum_get_cutoff_locked(env, st->incumbent), 3.0 + 1e-6);
  TimerRecord watch;
  zeit_timer_zero(&watch);
  ASSERT_EQ(mipcoverprobe_run(env, lp, st, lp->mipdata, nullptr, 1, &watch), 0);
  EXPECT_EQ(st->gub[2], 0.0);
  EXPECT_LE(st->gub[3], 3.0 + 1e-6);
  ZLVfreeprob(handle, &lp);
  ASSERT_EQ(zlvparams_set_dbl(env, ZLV_PARAM_CUTUP, 1e75), 0);
}

// Up to 10 binaries and two integer columns: packing, knapsack and mixed rows.
// With long rows: 12 binaries, one integer column, and first one or two
// cover or partition rows over at least ten binaries (plain, complemented
// at rhs 1 - L, and the <= form at rhs K - 1), which probing runs as clauses.
bruteforce::Mip random_mip(unsigned seed, bool long_rows = false) {
  std::mt19937 g(seed);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(g); };
  bruteforce::Mip m;
  const int nb = long_rows ? 12 : pick(5, 9), n = nb + (long_rows ? 1 : 2);
  for (int j = 0; j < n; ++j) {
    m.lb.push_back(0);
    m.ub.push_back(j < nb ? 1 : (long_rows ? 3 : 5));
    m.obj.push_back(pick(-3, 3));
    m.ctype.push_back(j < nb ? 'B' : 'I');
  }
  for (int k = long_rows ? pick(1, 2) : 0; k > 0; --k) {
    bruteforce::Row r{};
    const int form = pick(0, 3);
    int plus = 0, minus = 0;
    for (int j = 0; j < nb; ++j) {
      if (r.cols.size() + size_t(nb - j) > 10 && pick(0, 5) == 0) continue;
      const bool neg = form >= 2 && pick(0, 3) == 0;
      r.cols.push_back(j);
      r.vals.push_back(neg ? -1 : 1);
      (neg ? minus : plus) += 1;
    }
    if (form == 0) {
      r.sense = 'G';
      r.rhs = 1;
    } else if (form == 1) {
      r.sense = 'E';
      r.rhs = 1;
    } else if (form == 2) {
      r.sense = 'G';
      r.rhs = 1 - minus;
    } else {
      r.sense = 'L';
      r.rhs = plus - 1;
    }
    m.rows.push_back(r);
  }
  const int rows = long_rows ? pick(1, 3) : pick(3, 7);
  for (int i = 0; i < rows; ++i) {
    bruteforce::Row r{};
    const int kind = pick(0, 2);
    for (int j = 0; j < nb; ++j)
      if (pick(0, 2) == 0) {
        r.cols.push_back(j);
        r.vals.push_back(kind == 0 ? 1 : pick(-5, 6));
      }
    if (kind == 2) {
      r.cols.push_back(nb + pick(0, n - nb - 1));
      r.vals.push_back(pick(0, 1) ? 1 : -2);
    }
    r.sense = kind == 0 ? (pick(0, 3) == 0 ? 'E' : 'L') : "LGE"[pick(0, 2)];
    r.rhs = kind == 0 ? 1 : pick(-3, 7);
    if (!r.cols.empty()) m.rows.push_back(r);
  }
  return m;
}

struct Outcome {
  int status = 0;
  std::vector<double> lb, ub;
  std::vector<std::vector<int32_t>> cliques;
  std::vector<std::tuple<int32_t, int32_t, int32_t, char, double>> implications;
  ProbeRunStats stats{};
  // A probing view over the set-up ran the long rows as row clauses.
  bool row_clauses = false;
  // The rows after the set-up (lifted rows included), row-wise.
  std::vector<std::vector<std::pair<int32_t, double>>> rows;
  std::vector<double> rhs;
  std::string senses;
  // The search state's cutoff value, the bound tracker's own bound and the
  // worker context's objective bound (with a worker).
  double cutoff = 0, own = 0, worker_bound = 0;
};

// Probes the model at the root (structure set-up first) and reads the
// global bounds and tables back.
// Learned conflicts given as pairs of binaries not both at zero go into the
// search's pool first (probing reads them with a worker context).
Outcome probe_model(ZLVENVptr handle, ZLVENV *env, const bruteforce::Mip &m, int32_t level,
                    bool with_worker = false, const std::vector<std::pair<int32_t, int32_t>> &learned = {},
                    const std::function<void(ZLVLP *)> &prepare = {}) {
  Outcome o;
  int status = zlvparams_set_int(env, ZLV_PARAM_PROBE, level);
  EXPECT_EQ(status, 0);
  ZLVLP *lp = ZLVcreateprob(handle, &status, "probe");
  EXPECT_EQ(status, 0);
  EXPECT_EQ(bruteforce::load(handle, lp, m), 0);
  if (prepare) prepare(lp);
  EXPECT_EQ(mip_resetmipdata(env, lp), 0);
  EXPECT_EQ(mipsoln_setupsearch(env, lp, 0, 0, nullptr), 0);
  MipSearchState *st = lp->mipdata->search;
  EXPECT_EQ(mipsoln_preparesearch(env, lp, st), 0);
  mipsoln_countintvars(env, lp, st);
  // With the problem's worker context probing runs the long rows as the
  // worker's row clauses.
  if (with_worker && lp->mipdata->worker == nullptr) {
    EXPECT_EQ(mip_newworkerctx(env, lp), 0);
  }
  for (auto [a, b] : learned) {
    ConflictPool *pool = mipconflict_search_pool(env, st, lp->lpdata->cols);
    const int32_t cols[] = {a, b};
    EXPECT_EQ(mipconflict_pool_add(env, pool, 2, cols, nullptr, "11", nullptr), 0);
  }
  // The structure set-up probes and runs cover probing at the level; the
  // thorough levels lift rows afterwards.
  o.status = mipcliq_root_setup(env, lp, st);
  mipprobe_last_stats(&o.stats);
  if (o.status == 0 && with_worker) {
    ProbeViewData data;
    EXPECT_EQ(mipprobe_view_build(env, lp, st, &data, nullptr, nullptr, 1, lp->mipdata->worker), 0);
    o.row_clauses = data.view.rcstate != nullptr && data.view.colbeg != lp->lpdata->matbeg;
  }
  if (o.status == 0 && level >= 2) o.status = miplift_probinglift(env, lp, st);
  const int n = m.cols();
  const LpData *d = lp->lpdata;
  o.rows.resize(size_t(d->rows));
  for (int32_t j = 0; j < d->cols; ++j)
    for (int64_t p = d->matbeg[j]; p < d->matbeg[j] + d->matcnt[j]; ++p)
      o.rows[size_t(d->matind[p])].push_back({j, d->matval[p]});
  o.rhs.assign(d->rhs, d->rhs + d->rows);
  o.senses.assign(d->sense, d->sense + d->rows);
  o.cutoff = st->reference_value;
  o.own = st->tracker != nullptr ? st->tracker->own : 0;
  if (lp->mipdata->worker != nullptr) o.worker_bound = lp->mipdata->worker->node_obj;
  o.lb.assign(st->glb, st->glb + n + lp->lpdata->rows);
  o.ub.assign(st->gub, st->gub + n + lp->lpdata->rows);
  auto *t = static_cast<CliqueTable *>(st->cliques);
  for (int32_t c = 0; t != nullptr && c < t->count; ++c)
    o.cliques.emplace_back(t->literals[c], t->literals[c] + t->lengths[c]);
  auto *impl = static_cast<ImplicationTable *>(st->slots[MIPSLOT_IMPLICATIONS].data);
  for (int64_t e = 0; e < mipimpl_count(impl); ++e) {
    int32_t trig = 0, val = 0, tg = 0;
    char sense = 0;
    double b = 0;
    mipimpl_get_entry(impl, e, &trig, &val, &tg, &sense, &b, nullptr);
    if (std::fabs(b) < 1e75) o.implications.emplace_back(trig, val, tg, sense, b);
  }
  ZLVfreeprob(handle, &lp);
  return o;
}

// Slack of row r at x in the sense of the implications on slack slots.
double row_slack(const bruteforce::Row &r, const std::vector<double> &x) {
  double a = 0;
  for (size_t k = 0; k < r.cols.size(); ++k) a += r.vals[k] * x[size_t(r.cols[k])];
  return r.sense == 'G' ? a - r.rhs : r.rhs - a;
}

// Every feasible point of m (full enumeration).
std::vector<std::vector<double>> feasible_points(const bruteforce::Mip &m) {
  const int n = m.cols();
  std::vector<std::vector<double>> feas;
  std::vector<double> x(size_t(n), 0.0);
  for (;;) {
    if (bruteforce::feasible(m, x)) feas.push_back(x);
    int j = 0;
    while (j < n && x[size_t(j)] >= m.ub[size_t(j)]) x[size_t(j++)] = 0;
    if (j == n) break;
    x[size_t(j)] += 1;
  }
  return feas;
}

// Every bound, slack bound, row, clique and implication of o holds at
// every feasible point.
void expect_points_kept(const bruteforce::Mip &m, const Outcome &o, const std::vector<std::vector<double>> &feas,
                        unsigned seed) {
  const int n = m.cols();
  for (const auto &p : feas) {
    for (int j = 0; j < n; ++j)
      ASSERT_TRUE(o.lb[size_t(j)] - 1e-9 <= p[size_t(j)] && p[size_t(j)] <= o.ub[size_t(j)] + 1e-9)
          << "seed " << seed << " column " << j;
    for (size_t r = 0; r < m.rows.size(); ++r) {
      // Slack slots keep the row's slack at every feasible point (the
      // problem's rows are the model's rows in order).
      if (m.rows[r].sense == 'E') continue;
      const double s = row_slack(m.rows[r], p);
      ASSERT_LE(o.lb[size_t(n) + r] - 1e-6, s) << "seed " << seed;
      ASSERT_GE(o.ub[size_t(n) + r] + 1e-6, s) << "seed " << seed;
    }
    for (size_t r = 0; r < o.rows.size(); ++r) {
      double act = 0;
      for (auto [j, a] : o.rows[r]) act += a * p[size_t(j)];
      if (o.senses[r] != 'G') {
        ASSERT_LE(act, o.rhs[r] + 1e-6) << "seed " << seed << " row " << r;
      }
      if (o.senses[r] != 'L') {
        ASSERT_GE(act, o.rhs[r] - 1e-6) << "seed " << seed << " row " << r;
      }
    }
    for (const auto &c : o.cliques) {
      int trues = 0;
      for (int32_t lit : c) trues += literal_true(lit, p) ? 1 : 0;
      ASSERT_LE(trues, 1) << "seed " << seed;
    }
    for (const auto &[trig, val, tg, sense, b] : o.implications) {
      double tv = 0, xv = 0;
      if (trig < n)
        tv = p[size_t(trig)];
      else
        tv = std::fabs(row_slack(m.rows[size_t(trig - n)], p) - 1.0) < 1e-9 ? 1 : 0;
      if (std::fabs(tv - val) > 0.5) continue;
      xv = tg < n ? p[size_t(tg)] : row_slack(m.rows[size_t(tg - n)], p);
      if (sense == 'L')
        ASSERT_GE(xv, b - 1e-6) << "seed " << seed << " trigger " << trig << " target " << tg;
      else
        ASSERT_LE(xv, b + 1e-6) << "seed " << seed << " trigger " << trig << " target " << tg;
    }
  }
}

// A binary whose both sides are infeasible only through chains over
// general integers (x = 0: y >= 2, w >= y, z >= 2 against w + z <= 3;
// x = 1: u >= 2, p >= u, v >= 2 against p + v <= 3): probing at the root
// proves the problem infeasible and closes the root: cutoff value, tracker
// bound and the worker's objective bound at 1e75.
TEST_F(ProbeTest, InfeasibleRootProbeClosesTheRoot) {
  bruteforce::Mip m;
  m.obj = {1, 0, 0, 0, 0, 0, 0};
  m.lb.assign(7, 0.0);
  m.ub = {1, 2, 2, 2, 2, 2, 2};
  m.ctype = "BIIIIII";
  // Columns: x 0, y 1, z 2, w 3, u 4, v 5, p 6.
  m.rows = {{'G', 2, 0, {1, 0}, {1, 2}},  {'G', 0, 0, {3, 1}, {1, -1}}, {'G', 2, 0, {2, 0}, {1, 2}},
            {'L', 3, 0, {3, 2}, {1, 1}},  {'G', 0, 0, {4, 0}, {1, -2}}, {'G', 0, 0, {6, 4}, {1, -1}},
            {'G', 0, 0, {5, 0}, {1, -2}}, {'L', 3, 0, {6, 5}, {1, 1}}};
  const Outcome o = probe_model(handle, env, m, 1, true);
  ASSERT_EQ(o.status, 103);
  EXPECT_EQ(o.stats.candidates, 1);  // the probe of x found it
  EXPECT_EQ(o.cutoff, 1e75);
  EXPECT_EQ(o.own, 1e75);
  EXPECT_EQ(o.worker_bound, 1e75);
}

// x0 + x1 >= 1, x0 + y <= 1 and x1 - y <= 0 all have binary slacks, and
// none can be at one (x0 = x1 = 1 leaves no y; x0 = y = 0 forces x1 = 1
// and y = 0 breaks the third; x1 = 1, y = 0 breaks the first or second):
// all three are equalities. On a problem presolved from another, root
// probing makes them so through the change service: a node LP built from
// the old rows does not stay, the propagation row copy drops the slack
// entries and the row kinds are those of the new rows. On the caller's own
// problem the rows keep their senses and only the slacks are fixed at 0.
TEST_F(ProbeTest, RowsProvedEqualitiesChangeSenseOnlyOnAPresolvedProblem) {
  bruteforce::Mip m;
  m.obj = {1, 1, 0};
  m.lb.assign(3, 0.0);
  m.ub.assign(3, 1.0);
  m.ctype = "BBB";
  m.rows = {{'G', 1, 0, {0, 1}, {1, 1}}, {'L', 1, 0, {0, 2}, {1, 1}}, {'L', 0, 0, {1, 2}, {1, -1}}};
  std::string log;
  auto capture = [](void *h, const char *text) { *static_cast<std::string *>(h) += text; };
  message_addfuncdest(env, env_results_channel(env), &log, capture);
  for (const bool presolved : {false, true}) {
    SCOPED_TRACE(presolved ? "presolved problem" : "caller's problem");
    int status = 0;
    ZLVLP *q = ZLVcreateprob(handle, &status, "rows");
    ASSERT_EQ(status, 0);
    ASSERT_EQ(bruteforce::load(handle, q, m), 0);
    ZLVLP *lp = q;
    if (presolved) {
      ASSERT_EQ(preutil_create_presolve(env, q, nullptr, 2, 0, 0), 0);
      ASSERT_EQ(preutil_build_presolved(env, q), 0);
      lp = q->presolve->presolved;
      ASSERT_NE(lp, nullptr);
      ASSERT_EQ(lp->lpdata->rows, 3);
      lp->self2 = q;
    }
    ASSERT_EQ(mip_resetmipdata(env, lp), 0);
    ASSERT_EQ(mipsoln_setupsearch(env, lp, 0, 0, nullptr), 0);
    MipSearchState *st = lp->mipdata->search;
    ASSERT_EQ(mipsoln_preparesearch(env, lp, st), 0);
    mipsoln_countintvars(env, lp, st);
    mipdom_slack_types(lp, st, detmt_env_clock(env));
    ASSERT_EQ(static_cast<const char *>(st->slots[MIPSLOT_CTYPE_EXT].data)[3], 'B');
    ASSERT_EQ(mipload_probtypeswitch(env, lp), 0);
    ASSERT_NE(lp->presolved, nullptr);
    log.clear();
    ASSERT_EQ(mipcliq_root_setup(env, lp, st), 0);
    EXPECT_EQ(std::vector<double>(st->gub + 3, st->gub + 6), std::vector<double>(3, 0.0));
    EXPECT_EQ(std::string(lp->lpdata->sense, 3), presolved ? "EEE" : "GLL");
    EXPECT_EQ(log.find("Probing changed sense of 3 constraints.\n") != std::string::npos, presolved) << log;
    if (lp->presolved != nullptr) {
      EXPECT_EQ(std::string(lp->presolved->lpdata->sense, 3), std::string(lp->lpdata->sense, 3));
    }
    const auto *end = static_cast<const int64_t *>(st->slots[MIPSLOT_PROP_ROWEND].data);
    const auto *stored = static_cast<const int64_t *>(st->slots[MIPSLOT_PROP_ROWSTORED].data);
    ASSERT_NE(stored, nullptr);
    for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(stored[i] == end[i], presolved) << "row " << i;
    const auto *kinds = static_cast<const int32_t *>(st->slots[MIPSLOT_ROWCLASS].data);
    ASSERT_NE(kinds, nullptr);
    const std::vector<int32_t> after(kinds, kinds + 3);
    ASSERT_EQ(mipminip_setup(env, lp, st), 0);
    kinds = static_cast<const int32_t *>(st->slots[MIPSLOT_ROWCLASS].data);
    EXPECT_EQ(after, std::vector<int32_t>(kinds, kinds + 3));
    ASSERT_EQ(ZLVfreeprob(handle, &q), 0);
  }
  message_delfuncdest(env, env_results_channel(env), &log, capture);
}

TEST_F(ProbeTest, GeneratedMipsKeepEveryFeasiblePoint) {
  int64_t fixed = 0, tightened = 0, pairs = 0, implications = 0, lifted = 0;
  for (unsigned seed = 1; seed <= 60; ++seed) {
    const bruteforce::Mip m = random_mip(seed);
    const std::vector<std::vector<double>> feas = feasible_points(m);
    const Outcome o = probe_model(handle, env, m, 3);
    if (o.status == 103) {
      EXPECT_TRUE(feas.empty()) << "seed " << seed;
      continue;
    }
    ASSERT_EQ(o.status, 0) << "seed " << seed;
    fixed += o.stats.fixed;
    tightened += o.stats.tightened;
    for (size_t r = 0; r < o.rows.size() && r < m.rows.size(); ++r)
      lifted += o.rows[r].size() != m.rows[r].cols.size() || o.rhs[r] != m.rows[r].rhs ? 1 : 0;
    implications += int64_t(o.implications.size());
    for (const auto &c : o.cliques) pairs += c.size() == 2 ? 1 : 0;
    expect_points_kept(m, o, feas, seed);
    if (HasFatalFailure()) return;
  }
  EXPECT_GT(fixed, 5);
  EXPECT_GT(pairs, 5);
  EXPECT_GT(implications + tightened, 0);
  EXPECT_GT(lifted, 0);  // the thorough level lifts rows
}

// Probing inside a thread team of the worker count, so that the workers
// run on threads of their own.
struct TeamRun {
  ZLVENVptr handle;
  ZLVENV *env;
  const bruteforce::Mip *mip;
  Outcome out;
};

int team_probe(ZLVENV *, ParallelCall *call) {
  auto *r = static_cast<TeamRun *>(call->args);
  r->out = probe_model(r->handle, r->env, *r->mip, 3);
  return 0;
}

TEST_F(ProbeTest, WorkersOnTheirOwnThreadsRepeatTheirDeductions) {
  for (unsigned seed = 200; seed < 206; ++seed) {
    const bruteforce::Mip m = random_mip(seed);
    for (int32_t workers : {2, 4}) {
      mipprobe_force_workers(workers);
      TeamRun a{handle, env, &m, {}}, b{handle, env, &m, {}};
      ParallelCall ca{nullptr, 0, &a}, cb{nullptr, 0, &b};
      ASSERT_EQ(par_run_parallel(env, &ca, team_probe, workers, 1), 0);
      ASSERT_EQ(par_run_parallel(env, &cb, team_probe, workers, 1), 0);
      mipprobe_force_workers(0);
      EXPECT_EQ(a.out.status, b.out.status);
      EXPECT_EQ(a.out.lb, b.out.lb) << "seed " << seed << " workers " << workers;
      EXPECT_EQ(a.out.ub, b.out.ub);
      EXPECT_EQ(a.out.cliques, b.out.cliques);
      EXPECT_EQ(a.out.implications, b.out.implications);
    }
  }
}

// Workers on threads of their own announce their start and end to the
// problem's generic callback; worker 0 runs on the caller's thread.
std::atomic<int> thread_ups{0}, thread_downs{0};
int count_threads(ZLVCALLBACKCONTEXTptr, ZLVLONG id, void *) {
  if (id == ZLV_CALLBACK_CONTEXT_THREAD_UP) ++thread_ups;
  if (id == ZLV_CALLBACK_CONTEXT_THREAD_DOWN) ++thread_downs;
  return 0;
}

int team_probe_announced(ZLVENV *, ParallelCall *call) {
  auto *r = static_cast<TeamRun *>(call->args);
  r->out = probe_model(r->handle, r->env, *r->mip, 3, false, {}, [r](ZLVLP *lp) {
    ASSERT_EQ(ZLVcallbacksetfunc(r->handle, lp, ZLV_CALLBACK_CONTEXT_THREAD_UP | ZLV_CALLBACK_CONTEXT_THREAD_DOWN,
                                 count_threads, nullptr),
              0);
  });
  return 0;
}

TEST_F(ProbeTest, WorkersOnTheirOwnThreadsAnnounceStartAndEnd) {
  int several = 0;
  for (unsigned seed = 200; seed < 206; ++seed) {
    const bruteforce::Mip m = random_mip(seed);
    thread_ups = thread_downs = 0;
    mipprobe_force_workers(3);
    TeamRun run{handle, env, &m, {}};
    ParallelCall call{nullptr, 0, &run};
    ASSERT_EQ(par_run_parallel(env, &call, team_probe_announced, 3, 1), 0);
    mipprobe_force_workers(0);
    EXPECT_EQ(thread_downs.load(), thread_ups.load()) << "seed " << seed;
    // A model decided before probing starts no worker (and leaves the
    // statistics of the thread's last run).
    if (thread_ups.load() == 0) continue;
    ++several;
    EXPECT_EQ(thread_ups.load(), run.out.stats.workers - 1) << "seed " << seed;
  }
  EXPECT_GT(several, 0);
}

// A worker's environment runs unlinked from the caller's, and its lock
// waits reach the caller once, when it is destroyed: each worker on its
// own thread books 5 s of waiting at its end.
std::atomic<int> bookings{0}, linked{0};
int book_wait_at_end(ZLVCALLBACKCONTEXTptr ctx, ZLVLONG id, void *) {
  if (id == ZLV_CALLBACK_CONTEXT_THREAD_DOWN) {
    ZLVENV *child = callback_context_env(ctx);
    debug_lock_wait_add(child, 5.0);
    ++bookings;
    if (child->parent != nullptr) ++linked;
  }
  return 0;
}

int team_probe_booking(ZLVENV *, ParallelCall *call) {
  auto *r = static_cast<TeamRun *>(call->args);
  r->out = probe_model(r->handle, r->env, *r->mip, 3, false, {}, [r](ZLVLP *lp) {
    ASSERT_EQ(ZLVcallbacksetfunc(r->handle, lp, ZLV_CALLBACK_CONTEXT_THREAD_DOWN, book_wait_at_end, nullptr), 0);
  });
  return 0;
}

TEST_F(ProbeTest, WorkersLockWaitsReachTheCallerOnce) {
  int several = 0;
  for (unsigned seed = 200; seed < 206; ++seed) {
    const bruteforce::Mip m = random_mip(seed);
    mipprobe_force_workers(3);
    TeamRun run{handle, env, &m, {}};
    ParallelCall call{nullptr, 0, &run};
    const double before = debug_lock_wait_seconds(env);
    bookings = linked = 0;
    ASSERT_EQ(par_run_parallel(env, &call, team_probe_booking, 3, 1), 0);
    mipprobe_force_workers(0);
    // A model decided before probing starts no worker.
    if (bookings.load() == 0) continue;
    ++several;
    const double booked = 5.0 * bookings.load();
    const double grown = debug_lock_wait_seconds(env) - before;
    EXPECT_GE(grown, booked) << "seed " << seed;
    EXPECT_LT(grown, booked + 2.5) << "seed " << seed;
    EXPECT_EQ(linked.load(), 0) << "seed " << seed;
  }
  EXPECT_GT(several, 0);
}

// Three or four workers asked of a team with one idle thread: the starts that find
// no thread leave the shared view untouched and one worker probes, with
// the outcome of a run of one worker (no failure status).
TEST_F(ProbeTest, WorkersWithoutThreadsLeaveProbingToOneWorker) {
  int probed = 0;
  for (unsigned seed = 206; seed < 214; ++seed) {
    const bruteforce::Mip m = random_mip(seed);
    mipprobe_force_workers(1);
    TeamRun one{handle, env, &m, {}};
    ParallelCall c1{nullptr, 0, &one};
    ASSERT_EQ(par_run_parallel(env, &c1, team_probe, 2, 1), 0);
    mipprobe_force_workers(4);
    TeamRun four{handle, env, &m, {}};
    ParallelCall c4{nullptr, 0, &four};
    ASSERT_EQ(par_run_parallel(env, &c4, team_probe, 2, 1), 0);
    mipprobe_force_workers(0);
    EXPECT_EQ(four.out.status, one.out.status) << "seed " << seed;
    // The statistics are the thread's last run: a model decided before
    // probing leaves those of an earlier one.
    if (one.out.stats.workers == 1 && one.out.stats.candidates > 2) {
      ++probed;
      EXPECT_EQ(four.out.stats.workers, 1) << "seed " << seed;
    }
    EXPECT_EQ(four.out.lb, one.out.lb) << "seed " << seed;
    EXPECT_EQ(four.out.ub, one.out.ub) << "seed " << seed;
    EXPECT_EQ(four.out.cliques, one.out.cliques) << "seed " << seed;
  }
  EXPECT_GT(probed, 0);
}

// What the local-progress context of probing saw.
struct ProgressCalls {
  std::atomic<int> calls{0}, off_thread{0};
  std::thread::id caller;
  int stop_at = -1;  // the call that asks to stop, -1 never
};

int count_probe_progress(ZLVCALLBACKCONTEXTptr, ZLVLONG id, void *h) {
  auto *p = static_cast<ProgressCalls *>(h);
  if (id != ZLV_CALLBACK_CONTEXT_LOCAL_PROGRESS) return 0;
  if (std::this_thread::get_id() != p->caller) ++p->off_thread;
  return p->calls++ == p->stop_at ? 1 : 0;
}

// Probing before the LP shows the generic callback's local-progress
// context from worker 0 only: at its start, before each candidate it
// probes and at its end. A callback asking to stop ends probing there.
TEST_F(ProbeTest, ProbingCallsTheLocalProgressContext) {
  struct Case {
    int32_t workers, stop_at;
  };
  int probed = 0, several = 0, stopped = 0;
  for (const Case c : {Case{1, -1}, Case{3, -1}, Case{1, 0}}) {
    for (unsigned seed = 1; seed <= 8; ++seed) {
      SCOPED_TRACE(testing::Message() << "workers " << c.workers << " stop " << c.stop_at << " seed " << seed);
      const bruteforce::Mip m = random_mip(seed);
      ASSERT_EQ(zlvparams_set_int(env, ZLV_PARAM_PROBE, 3), 0);
      int status = 0;
      ZLVLP *lp = ZLVcreateprob(handle, &status, "probe");
      ASSERT_EQ(status, 0);
      ASSERT_EQ(bruteforce::load(handle, lp, m), 0);
      ProgressCalls seen;
      seen.caller = std::this_thread::get_id();
      seen.stop_at = c.stop_at;
      ASSERT_EQ(ZLVcallbacksetfunc(handle, lp, ZLV_CALLBACK_CONTEXT_LOCAL_PROGRESS, count_probe_progress, &seen), 0);
      ASSERT_EQ(mip_resetmipdata(env, lp), 0);
      ASSERT_EQ(mipsoln_setupsearch(env, lp, 0, 0, nullptr), 0);
      MipSearchState *st = lp->mipdata->search;
      ASSERT_EQ(mipsoln_preparesearch(env, lp, st), 0);
      mipsoln_countintvars(env, lp, st);
      mipprobe_force_workers(c.workers);
      status = mipprobe_run(env, lp, st, nullptr, nullptr, 3, 0, 0, nullptr, nullptr);
      mipprobe_force_workers(0);
      ProbeRunStats stats{};
      mipprobe_last_stats(&stats);
      EXPECT_EQ(seen.off_thread.load(), 0);
      if (c.stop_at >= 0) {
        if (stats.candidates > 0) {
          ++stopped;
          EXPECT_NE(status, 0);
          EXPECT_EQ(seen.calls.load(), 1);
        }
      } else if (status == 0 && stats.candidates > 0) {
        ++probed;
        if (stats.workers == 1) {
          EXPECT_EQ(seen.calls.load(), stats.probes + 2);
        } else {
          ++several;
          EXPECT_GE(seen.calls.load(), 3);
        }
      }
      ZLVfreeprob(handle, &lp);
    }
  }
  EXPECT_GT(probed, 0);
  EXPECT_GT(several, 0);
  EXPECT_GT(stopped, 0);
}

// The candidate order's seed adds the row count, the column count and the
// largest random seed: the sum wraps modulo 2^32 (a signed sum would
// overflow), and probing from it keeps every feasible point and repeats.
TEST_F(ProbeTest, LargestRandomSeedKeepsEveryFeasiblePoint) {
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_RANDOMSEED, 2100000000), 0);
  for (unsigned seed = 1; seed <= 12; ++seed) {
    const bruteforce::Mip m = random_mip(seed);
    const std::vector<std::vector<double>> feas = feasible_points(m);
    const Outcome a = probe_model(handle, env, m, 3);
    const Outcome b = probe_model(handle, env, m, 3);
    EXPECT_EQ(a.status, b.status);
    EXPECT_EQ(a.lb, b.lb) << "seed " << seed;
    EXPECT_EQ(a.ub, b.ub) << "seed " << seed;
    if (a.status == 103) {
      EXPECT_TRUE(feas.empty()) << "seed " << seed;
      continue;
    }
    ASSERT_EQ(a.status, 0) << "seed " << seed;
    expect_points_kept(m, a, feas, seed);
  }
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_RANDOMSEED, 202009243), 0);
}

// The structure set-up's probing and cover probing report in their exact
// lines on the results channel when they deduce anything.
TEST_F(ProbeTest, RootStepsPrintTheirLinesExactly) {
  std::string log;
  auto capture = [](void *h, const char *text) { *static_cast<std::string *>(h) += text; };
  message_addfuncdest(env, env_results_channel(env), &log, capture);
  const std::regex probing("Probing fixed [0-9]+ vars, tightened [0-9]+ bounds\\.");
  const std::regex cover("Cover probing fixed [0-9]+ vars, tightened [0-9]+ bounds\\.");
  int seen_probing = 0, seen_cover = 0;
  for (unsigned seed = 1; seed <= 60; ++seed) {
    log.clear();
    const Outcome o = probe_model(handle, env, random_mip(seed), 3);
    if (o.status != 0) continue;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("Probing fixed", 0) == 0) {
        EXPECT_TRUE(std::regex_match(line, probing)) << line;
        ++seen_probing;
      } else if (line.rfind("Cover probing", 0) == 0) {
        EXPECT_TRUE(std::regex_match(line, cover)) << line;
        ++seen_cover;
      }
    }
  }
  message_delfuncdest(env, env_results_channel(env), &log, capture);
  EXPECT_GT(seen_probing, 0);
  EXPECT_GT(seen_cover, 0);
}

TEST_F(ProbeTest, SeveralWorkersRepeatTheirDeductions) {
  for (unsigned seed = 100; seed < 112; ++seed) {
    const bruteforce::Mip m = random_mip(seed);
    for (int32_t workers : {1, 2, 4}) {
      mipprobe_force_workers(workers);
      const Outcome a = probe_model(handle, env, m, 3);
      const Outcome b = probe_model(handle, env, m, 3);
      mipprobe_force_workers(0);
      EXPECT_EQ(a.status, b.status);
      EXPECT_EQ(a.lb, b.lb) << "seed " << seed << " workers " << workers;
      EXPECT_EQ(a.ub, b.ub);
      EXPECT_EQ(a.cliques, b.cliques);
      EXPECT_EQ(a.implications, b.implications);
      if (a.status == 0 && a.stats.candidates >= workers) {
        EXPECT_EQ(a.stats.workers, workers);
      }
    }
  }
}

// x1 .. x10 each at most x0 and the cover x1 + ... + x11 >= 1: with x0 at
// zero the cover's clause is left with x11 alone. That x11 = 1 holds under
// the probe only (x0 = x1 = 1, x11 = 0 is feasible): probing keeps x11 free
// and records that x0 and x11 are not both zero, as clauses and row by row.
TEST_F(ProbeTest, ALongCoverForcesItsLastLiteralUnderTheProbeOnly) {
  bruteforce::Mip m;
  for (int j = 0; j < 12; ++j) {
    m.obj.push_back(j == 11 ? 2 : 1);
    m.lb.push_back(0);
    m.ub.push_back(1);
    m.ctype += 'B';
  }
  bruteforce::Row cover{'G', 1, 0, {}, {}};
  for (int j = 1; j <= 11; ++j) {
    cover.cols.push_back(j);
    cover.vals.push_back(1);
  }
  m.rows.push_back(cover);
  for (int k = 1; k <= 10; ++k) m.rows.push_back({'L', 0, 0, {k, 0}, {1, -1}});
  const std::vector<std::vector<double>> feas = feasible_points(m);
  for (bool with_worker : {true, false}) {
    const Outcome o = probe_model(handle, env, m, 3, with_worker);
    ASSERT_EQ(o.status, 0);
    EXPECT_EQ(o.row_clauses, with_worker);
    EXPECT_EQ(o.lb[11], 0.0) << with_worker;
    EXPECT_EQ(o.ub[11], 1.0) << with_worker;
    bool pair = false;
    for (const auto &c : o.cliques)
      pair = pair || (std::count(c.begin(), c.end(), -1) > 0 && std::count(c.begin(), c.end(), -12) > 0);
    EXPECT_TRUE(pair) << with_worker;
    expect_points_kept(m, o, feas, 0);
  }
}

// Long cover and partition rows run as the worker's row clauses over the
// column copy of the other rows; what probing derives still holds at every
// feasible point, and one, two and four workers (with learned conflicts
// as well) repeat their deductions.
TEST_F(ProbeTest, LongRowsProbedAsClausesKeepEveryFeasiblePoint) {
  int32_t with_clauses = 0;
  int64_t found = 0;
  for (unsigned seed = 1; seed <= 24; ++seed) {
    const bruteforce::Mip m = random_mip(seed, true);
    const std::vector<std::vector<double>> feas = feasible_points(m);
    const Outcome o = probe_model(handle, env, m, 3, true);
    if (o.status == 103) {
      EXPECT_TRUE(feas.empty()) << "seed " << seed;
      continue;
    }
    ASSERT_EQ(o.status, 0) << "seed " << seed;
    with_clauses += o.row_clauses ? 1 : 0;
    found += o.stats.fixed + o.stats.tightened + int64_t(o.implications.size());
    expect_points_kept(m, o, feas, seed);
    if (HasFatalFailure()) return;
    if (seed % 4 != 0) continue;
    // Pairs of binaries never both at zero stand for learned conflicts.
    std::vector<std::pair<int32_t, int32_t>> learned;
    for (int32_t a = 0; a < 12 && learned.size() < 3; ++a)
      for (int32_t b = a + 1; b < 12 && learned.size() < 3; ++b)
        if (std::none_of(feas.begin(), feas.end(), [&](const auto &p) { return p[a] + p[b] < 0.5; }))
          learned.emplace_back(a, b);
    for (int32_t workers : {1, 2, 4}) {
      mipprobe_force_workers(workers);
      const Outcome a = probe_model(handle, env, m, 3, true, learned);
      const Outcome b = probe_model(handle, env, m, 3, true, learned);
      mipprobe_force_workers(0);
      EXPECT_EQ(a.status, b.status);
      EXPECT_EQ(a.lb, b.lb) << "seed " << seed << " workers " << workers;
      EXPECT_EQ(a.ub, b.ub);
      EXPECT_EQ(a.cliques, b.cliques);
      EXPECT_EQ(a.implications, b.implications);
      if (a.status == 0) expect_points_kept(m, a, feas, seed);
    }
  }
  EXPECT_GT(with_clauses, 12);
  EXPECT_GT(found, 0);
}

}  // namespace

namespace {

// Whole solves with thorough probing (and the row lift it enables) reach
// the enumerated optimum.
TEST_F(ProbeTest, ThoroughProbingSolvesGeneratedMipsToTheirOptimum) {
  const unsigned seeds = 40;
  for (unsigned seed = 1; seed <= seeds + 12; ++seed) {
    // The last seeds carry long cover and partition rows.
    const bruteforce::Mip m = seed <= seeds ? random_mip(seed) : random_mip(seed, true);
    const bruteforce::Result ref = bruteforce::solve(m);
    int status = 0;
    ZLVLP *lp = ZLVcreateprob(handle, &status, "solve");
    ASSERT_EQ(bruteforce::load(handle, lp, m), 0);
    ZLVsetintparam(handle, ZLV_PARAM_SCRIND, 0);
    ZLVsetintparam(handle, ZLV_PARAM_PROBE, 3);
    ASSERT_EQ(ZLVmipopt(handle, lp), 0);
    const int stat = ZLVgetstat(handle, lp);
    if (!ref.feasible) {
      EXPECT_EQ(stat, 103) << seed;
    } else {
      ASSERT_EQ(stat, 101) << seed;
      double z = 0;
      ASSERT_EQ(ZLVgetobjval(handle, lp, &z), 0);
      EXPECT_NEAR(z, ref.objective, 1e-6) << seed;
    }
    ZLVfreeprob(handle, &lp);
  }
  ZLVsetintparam(handle, ZLV_PARAM_PROBE, 0);
}

// At the default node presolve setting, node probing runs once the search
// has spent enough ticks for the search's statistics to allow it; internal
// parameter 2147 scales that allowance (1e7 lets it start at once).
TEST_F(ProbeTest, NodeProbingRunsAtTheDefaultSettingWithTheAllowance) {
  ZLVsetintparam(handle, ZLV_PARAM_SCRIND, 0);
  ZLVsetintparam(handle, ZLV_PARAM_PREIND, 0);
  ZLVsetintparam(handle, ZLV_PARAM_HEURFREQ, -1);
  ZLVsetlongparam(handle, ZLV_PARAM_CUTPASS, -1);
  // The counts are read from the problem's own worker context: one thread.
  ZLVsetintparam(handle, ZLV_PARAM_THREADS, 1);
  ASSERT_EQ(zlvparams_set_dbl(env, 2147, 1e7), 0);
  int64_t calls = 0;
  for (unsigned seed = 1; seed <= 6; ++seed) {
    // Two knapsack rows over 14 binaries: the root LP is fractional.
    std::mt19937 rng(seed);
    bruteforce::Mip m;
    m.objsen = -1;
    bruteforce::Row r1{'L', 0, 0, {}, {}}, r2{'L', 0, 0, {}, {}};
    for (int j = 0; j < 14; ++j) {
      m.obj.push_back(double(5 + rng() % 20));
      m.lb.push_back(0);
      m.ub.push_back(1);
      m.ctype += 'B';
      r1.cols.push_back(j);
      r1.vals.push_back(double(3 + rng() % 17));
      r2.cols.push_back(j);
      r2.vals.push_back(double(3 + rng() % 17));
      r1.rhs += r1.vals.back() / 2.5;
      r2.rhs += r2.vals.back() / 3;
    }
    m.rows = {r1, r2};
    const bruteforce::Result ref = bruteforce::solve(m);
    int status = 0;
    ZLVLP *lp = ZLVcreateprob(handle, &status, "nodeprobe");
    ASSERT_EQ(bruteforce::load(handle, lp, m), 0);
    ASSERT_EQ(ZLVmipopt(handle, lp), 0);
    const int stat = ZLVgetstat(handle, lp);
    if (!ref.feasible) {
      EXPECT_EQ(stat, 103) << seed;
    } else {
      ASSERT_EQ(stat, 101) << seed;
      double z = 0;
      ASSERT_EQ(ZLVgetobjval(handle, lp, &z), 0);
      EXPECT_NEAR(z, ref.objective, 1e-6) << seed;
    }
    const MipSearchState *st = lp->mipdata != nullptr ? lp->mipdata->search : nullptr;
    if (st != nullptr && st->nodestats[0] != nullptr) calls += st->nodestats[0]->counter[0];
    ZLVfreeprob(handle, &lp);
  }
  EXPECT_GT(calls, 0);
  ZLVsetintparam(handle, ZLV_PARAM_THREADS, 0);
  ASSERT_EQ(zlvparams_set_dbl(env, 2147, 1.0), 0);
  ZLVsetintparam(handle, ZLV_PARAM_PREIND, 1);
  ZLVsetintparam(handle, ZLV_PARAM_HEURFREQ, 0);
  ZLVsetlongparam(handle, ZLV_PARAM_CUTPASS, 0);
}

}  // namespace

namespace {

TEST(ProbeNodeDecision, FollowsTheSettingAndThePooledStatistics) {
  struct Case {
    int32_t p;
    int have;
    uint64_t n;
    int32_t level;
    uint64_t budget;
  };
  const int64_t zero[7] = {0, 0, 0, 0, 0, 0, 0};
  const Case cases[] = {
      {-1, 1, 1000000000, -1, 0}, {1, 1, 1000000000, -1, 0}, {3, 0, 0, 3, 0},
      {0, 1, 1000000000, 3, 50000000},  // v = 100, w = 1, D = 5e7
      {0, 1, 100000000, -1, 0},         // D = 5e6 is below 1e7
      {2, 1, 100000000, 2, 0},          {0, 0, 1000000000, -1, 0}, {2, 0, 1000000000, 2, 0},
  };
  for (const Case &c : cases) {
    int32_t level = 0;
    uint64_t budget = 7;
    mipprobe_node_decide(c.p, 1.0, zero, c.n, c.have, &level, &budget);
    EXPECT_EQ(level, c.level) << c.p << " " << c.n;
    EXPECT_EQ(budget, c.budget) << c.p << " " << c.n;
  }
  // With a history, N = 1e9: the allowance less the ticks spent, started
  // only at twice a call's average cost; setting 2 gives up on a long,
  // fruitless history.
  struct History {
    const char *name;
    int32_t p;
    int64_t c[7];
    int32_t level;
    uint64_t budget;
  };
  const History histories[] = {
      // v = 200 / 3 + 100, w = 5 / 11, D = 22727272; 1e7 spent over 2 calls
      {"allowance left", 0, {2, 200, 0, 0, 0, 0, 10000000}, 3, 12727272},
      // w = 1 / 2, D = 2.5e7: 1.5e7 left is below twice the 1e7 of one call
      {"below twice a call", 0, {1, 200, 0, 0, 0, 0, 10000000}, -1, 0},
      {"below twice a call, setting 2", 2, {1, 200, 0, 0, 0, 0, 10000000}, 2, 0},
      // w < 0.1 without any change in 1000 probes and 2e8 ticks
      {"fruitless, setting 2", 2, {100, 1000, 0, 0, 0, 0, 200000000}, -1, 0},
      // 100 fixings make it worth the plain level-2 probing
      {"fruitful, setting 2", 2, {100, 1000, 100, 0, 0, 0, 200000000}, 2, 0},
  };
  for (const History &h : histories) {
    int32_t level = 0;
    uint64_t budget = 7;
    mipprobe_node_decide(h.p, 1.0, h.c, 1000000000, 1, &level, &budget);
    EXPECT_EQ(level, h.level) << h.name;
    EXPECT_EQ(budget, h.budget) << h.name;
  }
}

// A problem and its node LP loaded from one model (the node's own bounds
// given apart), with the search state node probing reads.
class NodeProbeTicks : public StructEnv {
 protected:
  ZLVLP *lp = nullptr, *node_lp = nullptr;
  MipSearchState *st = nullptr;
  NodeStats *ns = nullptr;
  void load(const bruteforce::Mip &m, const bruteforce::Mip &at_node) {
    ASSERT_EQ(zlvparams_set_int(env, ZLV_PARAM_PROBE, -1), 0);
    int status = 0;
    lp = ZLVcreateprob(handle, &status, "probe");
    ASSERT_EQ(bruteforce::load(handle, lp, m), 0);
    node_lp = ZLVcreateprob(handle, &status, "node");
    ASSERT_EQ(bruteforce::load(handle, node_lp, at_node), 0);
    ASSERT_EQ(mip_resetmipdata(env, lp), 0);
    ASSERT_EQ(mipsoln_setupsearch(env, lp, 0, 0, nullptr), 0);
    st = lp->mipdata->search;
    ASSERT_EQ(mipsoln_preparesearch(env, lp, st), 0);
    mipsoln_countintvars(env, lp, st);
    ASSERT_EQ(mipcliq_root_setup(env, lp, st), 0);
    ASSERT_EQ(mipstats_prepare_state(env, st), 0);
    ns = st->nodestats[0];
    ASSERT_NE(ns, nullptr);
  }
  void TearDown() override {
    if (node_lp != nullptr) ZLVfreeprob(handle, &node_lp);
    if (lp != nullptr) ZLVfreeprob(handle, &lp);
    zlvparams_set_int(env, ZLV_PARAM_PROBE, 0);
    StructEnv::TearDown();
  }
};

// The ticks of a node probing count from the call's start: the set-up (the
// row activities over the node's bounds) is spent work, for the budget as
// for the statistics. Twelve binaries under two rows no single fixing
// binds, so no probe finds anything and every call sees the same node.
TEST_F(NodeProbeTicks, SetUpCountsForTheBudgetAndTheStatistics) {
  bruteforce::Mip m;
  bruteforce::Row r1{'L', 6, 0, {}, {}}, r2{'L', 10, 0, {}, {}};
  for (int j = 0; j < 12; ++j) {
    m.obj.push_back(double(1 + j % 5));
    m.lb.push_back(0);
    m.ub.push_back(1);
    m.ctype += 'B';
    r1.cols.push_back(j);
    r1.vals.push_back(1);
    r2.cols.push_back(j);
    r2.vals.push_back(double(1 + j % 3));
  }
  m.rows = {r1, r2};
  ASSERT_NO_FATAL_FAILURE(load(m, m));
  struct Outcome {
    int64_t calls, probes, ticks;
    uint64_t charged;
  };
  auto run = [&](uint64_t budget) {
    const int64_t c0 = ns->counter[0], c1 = ns->counter[1], c6 = ns->counter[6];
    DetClock *clock = detmt_env_clock(env);
    const uint64_t t0 = clock->count;
    int32_t count = -1;
    EXPECT_EQ(mipprobe_node_run(env, lp, node_lp, st, nullptr, 3, budget, &count), 0);
    EXPECT_EQ(count, 0);
    return Outcome{ns->counter[0] - c0, ns->counter[1] - c1, ns->counter[6] - c6, clock->count - t0};
  };
  run(0);  // the clique table's lists are made once
  const Outcome all = run(0);
  EXPECT_EQ(all.calls, 1);
  EXPECT_EQ(all.probes, 12);
  EXPECT_EQ(uint64_t(all.ticks), all.charged);
  // A budget of one tick is spent by the set-up: the call counts, with its
  // ticks, and probes nothing.
  const Outcome none = run(1);
  EXPECT_EQ(none.calls, 1);
  EXPECT_EQ(none.probes, 0);
  EXPECT_GT(none.ticks, 0);
  EXPECT_EQ(uint64_t(none.ticks), none.charged);
  EXPECT_LT(none.ticks, all.ticks);
  // A budget of exactly the set-up's ticks is not exceeded before the
  // first probe, and is after it.
  const Outcome one = run(uint64_t(none.ticks));
  EXPECT_EQ(one.probes, 1);
  EXPECT_EQ(uint64_t(one.ticks), one.charged);
}

// A quick probe's fixings reach the node LP, its continuous consequences do
// not: at the node x1 = 1, probing x0 = 1 breaks x0 + x1 <= 1, so x0 is
// fixed to 0 with the consequence y <= 5 of y - 10 x0 <= 5, which neither
// the node LP nor the counters take.
TEST_F(NodeProbeTicks, ContinuousConsequencesStayOutOfTheNodeLp) {
  bruteforce::Mip m;
  m.obj = {1, 1, -1};
  m.lb = {0, 0, 0};
  m.ub = {1, 1, 10};
  m.ctype = "BBC";
  m.rows.push_back(bruteforce::Row{'L', 1, 0, {0, 1}, {1, 1}});
  m.rows.push_back(bruteforce::Row{'L', 5, 0, {2, 0}, {1, -10}});
  bruteforce::Mip at_node = m;
  at_node.lb[1] = 1;
  ASSERT_NO_FATAL_FAILURE(load(m, at_node));
  int32_t count = -1;
  ASSERT_EQ(mipprobe_node_run(env, lp, node_lp, st, nullptr, 3, 0, &count), 0);
  EXPECT_EQ(count, 1);
  double ub[3] = {-1, -1, -1};
  ASSERT_EQ(ZLVgetub(handle, node_lp, ub, 0, 2), 0);
  EXPECT_EQ(ub[0], 0.0);
  EXPECT_EQ(ub[2], 10.0);
  EXPECT_EQ(ns->counter[0], 1);
  EXPECT_EQ(ns->counter[1], 1);  // x1 is fixed at the node, y is no candidate
  EXPECT_EQ(ns->counter[2], 1);
  EXPECT_EQ(ns->counter[4], 0);
}
using DisjunctionTest = StructEnv;

TEST_F(DisjunctionTest, BoundsImpliedByEveryConditionBecomeGlobal) {
  for (bool both : {true, false}) {
    bruteforce::Mip m;
    m.obj = {1, 1, 1};
    m.lb = {0, 0, 0};
    m.ub = {1, 1, 1};
    m.ctype = "BBB";
    m.rows.push_back(bruteforce::Row{'L', 3, 0, {0, 1, 2}, {1, 1, 1}});
    int status = 0;
    ZLVLP *lp = ZLVcreateprob(handle, &status, "disj");
    ASSERT_EQ(bruteforce::load(handle, lp, m), 0);
    ASSERT_EQ(mip_resetmipdata(env, lp), 0);
    ASSERT_EQ(mipsoln_setupsearch(env, lp, 0, 0, nullptr), 0);
    MipSearchState *st = lp->mipdata->search;
    ASSERT_EQ(mipsoln_preparesearch(env, lp, st), 0);
    CliqueTable *t = nullptr;
    ASSERT_EQ(mipcliq_table_create(env, &t, 3, 1, nullptr), 0);
    const int32_t a[] = {1, 3}, b[] = {2, 3};  // {x0, x2} and {x1, x2} at one
    ASSERT_EQ(mipcliq_add_clique(env, t, 2, a, MIPCLIQ_PAIR, nullptr, nullptr), 0);
    if (both) {
      ASSERT_EQ(mipcliq_add_clique(env, t, 2, b, MIPCLIQ_PAIR, nullptr, nullptr), 0);
    }
    st->cliques = t;
    const int32_t cols[] = {0, 1};
    const double vals[] = {1, 1};
    const char kinds[] = {'1', '1'};
    int64_t fixed = -1, tight = -1;
    ASSERT_EQ(mipcoverprobe_disjunction(env, lp, st, 2, cols, vals, kinds, 0, nullptr, nullptr, nullptr, nullptr,
                                        nullptr, nullptr, &fixed, &tight),
              0);
    EXPECT_EQ(st->gub[2], both ? 0.0 : 1.0);
    EXPECT_EQ(fixed, both ? 1 : 0);
    // With the check flag and a condition that already holds nothing is done.
    st->gub[2] = 1.0;
    st->glb[0] = 1.0;
    ASSERT_EQ(mipcoverprobe_disjunction(env, lp, st, 2, cols, vals, kinds, 1, nullptr, nullptr, nullptr, nullptr,
                                        nullptr, nullptr, &fixed, &tight),
              0);
    EXPECT_EQ(fixed, 0);
    EXPECT_EQ(st->gub[2], 1.0);
    ZLVfreeprob(handle, &lp);
  }
}

// Two conditions on a general integer y: y >= 2.5 or y >= 3.5 gives
// y >= 2.5, rounded onto y's lattice only while the lattice table covers y.
TEST_F(DisjunctionTest, LatticeTableShorterThanTheColumnsIsNotRead) {
  bruteforce::Mip m;
  m.obj = {1, 1};
  m.lb = {0, 0};
  m.ub = {1, 10};
  m.ctype = "BI";
  m.rows.push_back(bruteforce::Row{'L', 11, 0, {0, 1}, {1, 1}});
  int status = 0;
  ZLVLP *lp = ZLVcreateprob(handle, &status, "disjlat");
  ASSERT_EQ(bruteforce::load(handle, lp, m), 0);
  ASSERT_EQ(mip_resetmipdata(env, lp), 0);
  ASSERT_EQ(mipsoln_setupsearch(env, lp, 0, 0, nullptr), 0);
  MipSearchState *st = lp->mipdata->search;
  ASSERT_EQ(mipsoln_preparesearch(env, lp, st), 0);
  VarLattice *lat = mipvargcd_state_table(st);
  ASSERT_NE(lat, nullptr);
  ASSERT_GE(lat->count, 2);
  const int32_t cols[] = {1, 1};
  const double vals[] = {2.5, 3.5};
  const char kinds[] = {'G', 'G'};
  struct Case {
    int32_t count;
    double step, lb;
  };
  // Covered: the step-2 lattice rounds 2.5 up to 4. Not covered: the stale
  // entry beyond the count is ignored and the bound stays 2.5.
  for (const Case c : {Case{2, 2.0, 4.0}, Case{1, 2.0, 2.5}}) {
    lat->entries[2] = c.step;
    lat->entries[3] = 0.0;
    lat->count = c.count;
    st->glb[1] = 0.0;
    int64_t fixed = -1, tight = -1;
    ASSERT_EQ(mipcoverprobe_disjunction(env, lp, st, 2, cols, vals, kinds, 0, nullptr, nullptr, nullptr, nullptr,
                                        nullptr, nullptr, &fixed, &tight),
              0);
    EXPECT_EQ(st->glb[1], c.lb) << c.count;
    EXPECT_EQ(tight, 1) << c.count;
  }
  lat->count = 2;
  ZLVfreeprob(handle, &lp);
}

}  // namespace

namespace {

using ProbingLiftTest = StructEnv;

// Rows x0 + x1 <= 2, x0 - x1 = 0, x1 + x2 >= 0 and x0 + x2 <= 1 over
// binaries x0..x2, with valid implications on the row slacks put in by hand.
TEST_F(ProbingLiftTest, LiftsInequalitiesByTheirSlackImplications) {
  bruteforce::Mip m;
  m.obj = {1, 1, 1};
  m.lb = {0, 0, 0};
  m.ub = {1, 1, 1};
  m.ctype = "BBB";
  m.rows.push_back(bruteforce::Row{'L', 2, 0, {0, 1}, {1, 1}});
  m.rows.push_back(bruteforce::Row{'E', 0, 0, {0, 1}, {1, -1}});
  m.rows.push_back(bruteforce::Row{'G', 0, 0, {1, 2}, {1, 1}});
  m.rows.push_back(bruteforce::Row{'L', 1, 0, {0, 2}, {1, 1}});
  int status = 0;
  ZLVLP *lp = ZLVcreateprob(handle, &status, "lift");
  ASSERT_EQ(bruteforce::load(handle, lp, m), 0);
  ASSERT_EQ(mip_resetmipdata(env, lp), 0);
  ASSERT_EQ(mipsoln_setupsearch(env, lp, 0, 0, nullptr), 0);
  MipSearchState *st = lp->mipdata->search;
  ASSERT_EQ(mipsoln_preparesearch(env, lp, st), 0);
  ImplicationTable *impl = nullptr;
  ASSERT_EQ(mipimpl_table_new(env, &impl, 4, 3, 16, 1000), 0);
  mipsoln_replace_impltable(env, st, impl);
  const int32_t n = 3;
  // x2 = 1 forces x0 = x1 = 0: slack 2 in row 0, which becomes x0 + x1 + 2 x2 <= 2.
  ASSERT_EQ(mipimpl_add(env, impl, st->glb, st->gub, 2, n + 0, 2.0, 'C', 'L', 1, 0), 0);
  // x0 = 0 forces slack 2 too, but a slack of 1e-4 is ignored.
  ASSERT_EQ(mipimpl_add(env, impl, st->glb, st->gub, 0, n + 0, 1e-4, 'C', 'L', 0, 0), 0);
  // x0 = 1 forces x1 = 1: slack 1 in row 2 (>=), which becomes x1 + x2 - x0 >= 0.
  ASSERT_EQ(mipimpl_add(env, impl, st->glb, st->gub, 0, n + 2, 1.0, 'C', 'L', 1, 0), 0);
  // The equality row is never lifted.
  ASSERT_EQ(mipimpl_add(env, impl, st->glb, st->gub, 2, n + 1, 1.0, 'C', 'L', 1, 0), 0);
  ASSERT_EQ(miplift_probinglift(env, lp, st), 0);
  const LpData *d = lp->lpdata;
  std::vector<std::vector<double>> a(4, std::vector<double>(3, 0.0));
  for (int32_t j = 0; j < 3; ++j)
    for (int64_t p = d->matbeg[j]; p < d->matbeg[j] + d->matcnt[j]; ++p)
      a[size_t(d->matind[p])][size_t(j)] = d->matval[p];
  EXPECT_EQ(a[0], (std::vector<double>{1, 1, 2}));
  EXPECT_EQ(d->rhs[0], 2.0);
  EXPECT_EQ(a[1], (std::vector<double>{1, -1, 0}));
  EXPECT_EQ(a[2], (std::vector<double>{-1, 1, 1}));
  EXPECT_EQ(d->rhs[2], 0.0);
  EXPECT_EQ(a[3], (std::vector<double>{1, 0, 1}));
  // The lifted rows keep every feasible point of the model.
  for (int mask = 0; mask < 8; ++mask) {
    const std::vector<double> x = {double(mask & 1), double((mask >> 1) & 1), double((mask >> 2) & 1)};
    if (!bruteforce::feasible(m, x)) continue;
    EXPECT_LE(x[0] + x[1] + 2 * x[2], 2.0) << mask;
    EXPECT_GE(x[1] + x[2] - x[0], 0.0) << mask;
  }
  // A lifted row's slack loses its bounds.
  EXPECT_EQ(st->gub[n + 0], 1e75);
  ZLVfreeprob(handle, &lp);
}

// x0 + x1 <= 2 with "x1 = 0 gives slack 1": the change -1 on x1 cancels its
// coefficient, the entry goes, the row becomes x0 <= 1 and the matrix
// arrays hold no room for the entry lost.
TEST_F(ProbingLiftTest, CancelledCoefficientIsRemovedAndReported) {
  bruteforce::Mip m;
  m.obj = {1, 1};
  m.lb = {0, 0};
  m.ub = {1, 1};
  m.ctype = "BB";
  m.rows.push_back(bruteforce::Row{'L', 2, 0, {0, 1}, {1, 1}});
  struct Cap {
    static void fn(void *h, const char *t) { static_cast<std::string *>(h)->append(t); }
  };
  std::string log;
  message_addfuncdest(env, env_results_channel(env), &log, Cap::fn);
  int status = 0;
  ZLVLP *lp = ZLVcreateprob(handle, &status, "lift");
  ASSERT_EQ(bruteforce::load(handle, lp, m), 0);
  ASSERT_EQ(mip_resetmipdata(env, lp), 0);
  ASSERT_EQ(mipsoln_setupsearch(env, lp, 0, 0, nullptr), 0);
  MipSearchState *st = lp->mipdata->search;
  ASSERT_EQ(mipsoln_preparesearch(env, lp, st), 0);
  ImplicationTable *impl = nullptr;
  ASSERT_EQ(mipimpl_table_new(env, &impl, 1, 2, 16, 1000), 0);
  mipsoln_replace_impltable(env, st, impl);
  ASSERT_EQ(mipimpl_add(env, impl, st->glb, st->gub, 1, 2, 1.0, 'C', 'L', 0, 0), 0);
  log.clear();
  ASSERT_EQ(miplift_probinglift(env, lp, st), 0);
  const LpData *d = lp->lpdata;
  EXPECT_EQ(d->matcnt[0], 1);
  EXPECT_EQ(d->matcnt[1], 0);
  EXPECT_EQ(d->rhs[0], 1.0);
  EXPECT_EQ(d->nzcap, 1);  // the arrays shrink to the entry kept
  EXPECT_EQ(log, "Probing removed 1 nonzeros.\n");
  message_delfuncdest(env, env_results_channel(env), &log, Cap::fn);
  ZLVfreeprob(handle, &lp);
}

// x0 + x1 <= 2 with "x1 = 0 gives slack 0.5": the lift is
// x0 + 0.5 x1 <= 1.5. Whichever allocation fails, the row is either the old
// one or the lifted one, never a right-hand side moved without its
// coefficient.
TEST(ProbingLiftAlloc, FailedLiftLeavesNoHalfChangedRow) {
  bruteforce::Mip m;
  m.obj = {1, 1};
  m.lb = {0, 0};
  m.ub = {1, 1};
  m.ctype = "BB";
  m.rows.push_back(bruteforce::Row{'L', 2, 0, {0, 1}, {1, 1}});
  int failing = 0;
  for (int64_t k = 1; k < 200; ++k) {
    zelvo_test::FailAllocator fa;
    int status = 0;
    ZLVENVptr handle = ZLVEopenZELVOallocator(reinterpret_cast<ZLVALLOCATOR *>(fa.get()), &status);
    ASSERT_EQ(status, 0);
    ZLVENV *env = api_inner_env(handle);
    ZLVLP *lp = ZLVcreateprob(handle, &status, "lift");
    ASSERT_EQ(bruteforce::load(handle, lp, m), 0);
    ASSERT_EQ(mip_resetmipdata(env, lp), 0);
    ASSERT_EQ(mipsoln_setupsearch(env, lp, 0, 0, nullptr), 0);
    MipSearchState *st = lp->mipdata->search;
    ASSERT_EQ(mipsoln_preparesearch(env, lp, st), 0);
    ImplicationTable *impl = nullptr;
    ASSERT_EQ(mipimpl_table_new(env, &impl, 1, 2, 16, 1000), 0);
    mipsoln_replace_impltable(env, st, impl);
    ASSERT_EQ(mipimpl_add(env, impl, st->glb, st->gub, 1, 2, 0.5, 'C', 'L', 0, 0), 0);
    fa.set_fail_at(fa.requests() + k, true);
    const int s = miplift_probinglift(env, lp, st);
    const bool failed = fa.failures() > 0;
    fa.set_fail_at(0);
    const LpData *d = lp->lpdata;
    double a1 = 0;
    for (int64_t p = d->matbeg[1]; p < d->matbeg[1] + d->matcnt[1]; ++p) a1 += d->matval[p];
    SCOPED_TRACE(k);
    if (a1 == 1.0) {
      EXPECT_EQ(d->rhs[0], 2.0);
    } else {
      EXPECT_EQ(a1, 0.5);
      EXPECT_EQ(d->rhs[0], 1.5);
    }
    ZLVfreeprob(handle, &lp);
    ZLVcloseZELVO(&handle);
    if (!failed) {
      EXPECT_EQ(s, 0);
      EXPECT_EQ(a1, 0.5);
      break;
    }
    EXPECT_EQ(s, 1001);
    ++failing;
  }
  EXPECT_GT(failing, 2);
}

}  // namespace

namespace {

// The reduced-cost test of a probe side: the LP value 10 plus what the
// side's moves off the LP solution's bounds cost; above the cutoff 12 the
// side is infeasible. Moves of basic columns and reduced costs of the
// wrong sign for the bound count nothing.
TEST(ProbeRedcost, SideAboveTheCutoffIsInfeasible) {
  int status = 0;
  ZLVENVptr handle = ZLVopenZELVO(&status);
  ASSERT_EQ(status, 0);
  ZLVENV *env = api_inner_env(handle);
  struct Case {
    const char *name;
    std::vector<int32_t> stat;
    std::vector<double> rc;
    double up_to;  // new upper bound of column 1 (from 4)
    int infeasible;
    double lb0 = 0;  // lower bound of column 0 before it is raised to 1
  } cases[] = {
      {"raise at lower costs 3", {0, 1, 1}, {3, 0, 0}, 4, 1},
      {"basic columns cost nothing", {1, 1, 1}, {3, 0, 0}, 4, 0},
      {"lower at upper costs 1 per unit", {1, 2, 1}, {0, -1, 0}, 1, 1},
      {"lower at upper by one", {1, 2, 1}, {0, -1, 0}, 3, 0},
      {"wrong sign counts nothing", {0, 2, 1}, {-3, 1, 0}, 1, 0},
      {"an infinite old bound gives no move", {0, 1, 1}, {3, 0, 0}, 4, 0, -1e20},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<double> lb{c.lb0, 0, 0}, ub{1, 4, 1};
    ProbeChangeList lo{}, up{};
    ASSERT_EQ(mipprobe_list_init(env, &lo, 3, lb.data()), 0);
    ASSERT_EQ(mipprobe_list_init(env, &up, 3, ub.data()), 0);
    mipprobe_set_value(&lo, 0, 1.0);  // column 0 raised to 1
    mipprobe_set_value(&up, 1, c.up_to);
    ProbeView v{};
    v.ncols = 3;
    v.lb = lb.data();
    v.ub = ub.data();
    v.cur_lo = &lo;
    v.cur_up = &up;
    v.rc = c.rc.data();
    v.rcstat = c.stat.data();
    v.rc_z = 10;
    v.rc_cutoff = 12;
    int32_t inf = 0;
    mipprobe_redcost_test(&v, &inf);
    EXPECT_EQ(inf, c.infeasible);
    mipprobe_list_clear(env, &lo);
    mipprobe_list_clear(env, &up);
  }
  // Without a cutoff no side is infeasible, but the bound 13 of column 0's
  // side 1 is still recorded for the other direction.
  {
    std::vector<double> lb{0, 0, 0}, ub{1, 4, 1}, rc{3, 0, 0};
    std::vector<int32_t> stat{0, 1, 1};
    ProbeChangeList lo{}, up{};
    ASSERT_EQ(mipprobe_list_init(env, &lo, 3, lb.data()), 0);
    ASSERT_EQ(mipprobe_list_init(env, &up, 3, ub.data()), 0);
    mipprobe_set_value(&lo, 0, 1.0);
    int st = 0;
    BranchBoundRecord *bb = mipbrbound_create(env, 0, 3, &st);
    ASSERT_EQ(st, 0);
    ProbeView v{};
    v.ncols = 3;
    v.lb = lb.data();
    v.ub = ub.data();
    v.cur_lo = &lo;
    v.cur_up = &up;
    v.rc = rc.data();
    v.rcstat = stat.data();
    v.rc_z = 10;
    v.rc_cutoff = 1e75;
    v.brbound = bb;
    int32_t inf = 0;
    mipprobe_redcost_test(&v, &inf, 0, 1, 0);
    EXPECT_EQ(inf, 0);
    EXPECT_DOUBLE_EQ(bb->best[0], 13.0);
    EXPECT_EQ(bb->direction[0], 0);
    mipbrbound_free(env, &bb);
    mipprobe_list_clear(env, &lo);
    mipprobe_list_clear(env, &up);
  }
  ZLVcloseZELVO(&handle);
}

}  // namespace
