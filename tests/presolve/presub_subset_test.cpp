// Subset rows: the pair rules in one table, the search's limits, and
// generated tiny MIPs checked against enumeration.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "prepair_check.h"
#include "zelvo/presolve/presolve_lp.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/presolve/presub.h"
#include "support/failalloc.h"

namespace {

using pair_check::INF;
using pair_check::Model;
using pair_check::row_of;
using Entries = std::vector<std::pair<int32_t, double>>;

// Each test writes a small dense Model, has the fixture's state() turn it into a PresolveState,
// calls run on that state and then reads the outcome straight from it. A negative row_count marks
// a removed row, row_of lists the entries a surviving row still has, and rhs, lb and ub show the
// changed sides and bounds. The planted pair sits in rows 0 and 1, where the pivot's columns are a
// subset of the candidate's. Counters are compared with their values before the run, so only this
// reduction's own work is judged.
class SubsetRows : public pair_check::PairFixture {
 protected:
  int run(PresolveState *ps, double *effort = nullptr) {
    return presub_subset_rows(inner(), ps, effort);
  }
};

// Columns x, y in [0, 10] and a third column w (type and bounds per case);
// row 0 is the pivot, row 1 the candidate.
Model two_rows(const std::vector<double> &p, char sp, double bp, const std::vector<double> &c,
               char sc, double bc, const std::string &type, double wlb, double wub) {
  Model m;
  m.lb = {0, 0, wlb};
  m.ub = {10, 10, wub};
  m.obj = {-1, -1, 1};
  m.rows = {p, c};
  m.sense = {sp, sc};
  m.rhs = {bp, bc};
  m.ctype = type;
  return m;
}

// With pivot x + y <= 4 and ratio 2, the shared part of 2x + 2y + w <= 10 is at most 8; w <= 1
// makes that 9, so the candidate is implied. The other way round, x + y + w <= 3 with w >= 0 gives
// x + y <= 3, and the pivot goes.
TEST_F(SubsetRows, PairRules) {
  enum Outcome { Nothing, DropPivot, DropCandidate, Candidate, Infeasible };
  struct Case {
    const char *name;
    Model m;
    Outcome out;
    Entries entries;  // Candidate: row 1 afterwards
    double rhs;
    // An equality candidate lets the pivot become a bound on w. From 2x + 2y + w = 10 and x + y <=
    // 4 follows w >= 2; 2x + 2y + 2w = 13 gives w >= 2.5, rounded to 3 because w is integer there;
    // x + y + w = 10 needs w >= 6, past its upper bound 5, hence infeasible.
    double wlb = 0;   // DropPivot: bounds of w afterwards
    double wub = 0;
  };
  // The zero keeps w out of the pivot, so w is the one column the candidate has beyond the shared
  // ones.
  const std::vector<double> xy = {1, 1, 0};
  // A binary w allows a smaller coefficient. In x + y + 5w <= 7 the side 7 is slack at w = 0,
  // where the pivot already gives 4, and w = 1 leaves x + y <= 2; x + y + 2w <= 4 says the same at
  // both values. In x + y - 5w <= 2 the side reaches 7 at w = 1, so -2 is enough to reach the
  // pivot's 4. A continuous w could lie between 0 and 1, where the two forms differ.
  const Case cases[] = {
      {"candidate implied", two_rows(xy, 'L', 4, {2, 2, 1}, 'L', 10, "IIC", 0, 1), DropCandidate,
       {}, 0},
      {"negative ratio", two_rows(xy, 'L', 4, {-2, -2, -1}, 'G', -10, "IIC", 0, 1),
       DropCandidate, {}, 0},
      {"senses disagree", two_rows(xy, 'L', 4, {2, 2, 1}, 'G', 10, "IIC", 0, 1), Nothing, {}, 0},
      {"pivot implied", two_rows(xy, 'L', 4, {1, 1, 1}, 'L', 3, "IIC", 0, 1), DropPivot, {}, 0, 0,
       1},
      {"equality bounds the extra column",
       two_rows(xy, 'L', 4, {2, 2, 1}, 'E', 10, "IIC", 0, 5), DropPivot, {}, 0, 2, 5},
      {"equality bound rounded", two_rows(xy, 'L', 4, {2, 2, 2}, 'E', 13, "III", 0, 5),
       DropPivot, {}, 0, 3, 5},
      {"equality fixes the extra column",
       two_rows(xy, 'L', 4, {1, 1, 1}, 'E', 9, "IIC", 0, 5), DropPivot, {}, 0, 5, 5},
      {"equality beyond the bound", two_rows(xy, 'L', 4, {1, 1, 1}, 'E', 10, "IIC", 0, 5),
       Infeasible, {}, 0},
      {"binary coefficient shrinks", two_rows(xy, 'L', 4, {1, 1, 5}, 'L', 7, "IIB", 0, 1),
       Candidate, {{0, 1}, {1, 1}, {2, 2}}, 4},
      {"negative binary coefficient", two_rows(xy, 'L', 4, {1, 1, -5}, 'L', 2, "IIB", 0, 1),
       Candidate, {{0, 1}, {1, 1}, {2, -2}}, 2},
      {"continuous extra column kept", two_rows(xy, 'L', 4, {1, 1, 5}, 'L', 7, "IIC", 0, 1),
       Nothing, {}, 0},
      // Ratio 20 is never followed; 19 is.
      {"ratio 20", two_rows(xy, 'L', 4, {20, 20, 1}, 'L', 90, "IIC", 0, 1), Nothing, {}, 0},
      {"ratio 19", two_rows(xy, 'L', 4, {19, 19, 1}, 'L', 90, "IIC", 0, 1), DropCandidate, {},
       0},
      {"later coefficient off", two_rows(xy, 'L', 4, {2, 2 + 1e-9, 1}, 'L', 10, "IIC", 0, 1),
       Nothing, {}, 0},
      {"later coefficient close", two_rows(xy, 'L', 4, {2, 2 + 1e-11, 1}, 'L', 10, "IIC", 0, 1),
       DropCandidate, {}, 0},
      // An equality row is never the pivot.
      {"equality pivot", two_rows(xy, 'E', 4, {2, 2, 1}, 'L', 10, "IIC", 0, 1), Nothing, {}, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    PresolveState *ps = state(c.m);
    ASSERT_NE(ps, nullptr);
    const int64_t modified = ps->coefs_modified;
    const int status = run(ps);
    // After an infeasible verdict the state is not looked at again; the status alone is compared.
    if (c.out == Infeasible) {
      EXPECT_EQ(status, 1117);
      continue;
    }
    ASSERT_EQ(status, 0);
    // Both flags are compared in both directions, so a case that expects Nothing or Candidate also
    // fails if either row disappears.
    EXPECT_EQ(ps->row_count[0] < 0, c.out == DropPivot);
    EXPECT_EQ(ps->row_count[1] < 0, c.out == DropCandidate);
    if (c.out == DropPivot) {
      EXPECT_EQ(ps->lb[2], c.wlb);
      EXPECT_EQ(ps->ub[2], c.wub);
    }
    if (c.out == Candidate) {
      const Entries got = row_of(ps, 1);
      // The size is asserted first because the loop below indexes both lists with the same k, and
      // it expects the entries in column order.
      ASSERT_EQ(got.size(), c.entries.size());
      for (size_t k = 0; k < got.size(); ++k) {
        EXPECT_EQ(got[k].first, c.entries[k].first);
        EXPECT_NEAR(got[k].second, c.entries[k].second, 1e-12);
      }
      EXPECT_NEAR(ps->rhs[1], c.rhs, 1e-12);
      // One coefficient changed, counted once.
      EXPECT_EQ(ps->coefs_modified - modified, 1);
      // The column-wise entry follows.
      for (int64_t k = ps->col_start[2]; k < ps->col_end[2]; ++k)
        if (ps->col_rowidx[k] == 1) {
          // The matrix is held by rows and by columns, and a change made in one copy only would
          // leave them disagreeing. Column 2 is w, so its value is that of entries[2].
          EXPECT_NEAR(ps->col_value[k], c.entries[2].second, 1e-12);
        }
    }
    if (c.out == Nothing) {
      EXPECT_EQ(row_of(ps, 1).size(), 3u);
      EXPECT_EQ(ps->rhs[1], c.m.rhs[1]);
    }
  }
}

// Covering pivots over binaries against covering candidates.
TEST_F(SubsetRows, CoveringRules) {
  struct Case {
    const char *name;
    Model m;
    bool drop_pivot, drop_candidate;
    std::vector<double> candidate;  // dense coefficients of row 1 afterwards
  };
  // All columns are binary with cost 1; the senses default to two covering rows and are overridden
  // to write the same pair negated.
  auto bin = [](const std::vector<double> &p, double bp, const std::vector<double> &c, double bc,
                const char *senses = "GG") {
    Model m;
    m.lb.assign(p.size(), 0);
    m.ub.assign(p.size(), 1);
    m.obj.assign(p.size(), 1);
    m.rows = {p, c};
    m.sense = senses;
    m.rhs = {bp, bc};
    m.ctype.assign(p.size(), 'B');
    return m;
  };
  // The pivot guarantees part of the candidate's side, and a rest column needs to supply only what
  // is left. With x0 + x1 >= 1 and x0 + x1 + 3x2 + 3x3 >= 3 that is 3 - 1 = 2, so each 3 becomes
  // 2. In the case that drops the pivot, the rest supplies at most 1 + 1 = 2 of 3, so 2x0 + 2x1 >=
  // 1 must hold, which for binaries is the pivot itself.
  const Case cases[] = {
      {"rest coefficients lowered", bin({1, 1, 0, 0}, 1, {1, 1, 3, 3}, 3), false, false,
       {1, 1, 2, 2}},
      {"written as <= rows", bin({-1, -1, 0, 0}, -1, {-1, -1, -3, -3}, -3, "LL"), false, false,
       {-1, -1, -2, -2}},
      {"not parallel", bin({1, 1, 0}, 1, {2, 3, 4}, 4), false, false, {2, 3, 4}},
      // The rest can never reach the right-hand side alone: the pivot goes.
      {"candidate forces the cover", bin({1, 1, 0, 0}, 1, {2, 2, 1, 1}, 3), true, false,
       {2, 2, 1, 1}},
      // Cover number 2 guarantees 2 of the shared amount.
      {"cover number two", bin({1, 1, 1, 0, 0}, 2, {1, 1, 1, 4, 4}, 4), false, false,
       {1, 1, 1, 2, 2}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    PresolveState *ps = state(c.m);
    ASSERT_NE(ps, nullptr);
    ASSERT_EQ(run(ps), 0);
    EXPECT_EQ(ps->row_count[0] < 0, c.drop_pivot);
    EXPECT_EQ(ps->row_count[1] < 0, c.drop_candidate);
    if (c.drop_candidate) continue;
    // Starting from zeros makes an entry missing from the row compare as 0, so the whole row is
    // checked whatever its stored length.
    std::vector<double> dense(c.m.lb.size(), 0.0);
    for (const auto &e : row_of(ps, 1)) dense[size_t(e.first)] = e.second;
    for (size_t j = 0; j < dense.size(); ++j) EXPECT_NEAR(dense[j], c.candidate[j], 1e-12) << j;
  }
}

// A pivot with a column in more than 1000 rows is skipped; the work
// fraction is reported.
TEST_F(SubsetRows, CrowdedColumnsAndEffort) {
  // Column x is also in rows 0 and 1, so 998 extra rows put it in exactly 1000 rows, still
  // accepted, and 999 put it in 1001.
  for (int extra : {998, 999}) {
    SCOPED_TRACE(extra);
    Model m = two_rows({1, 1, 0}, 'L', 4, {2, 2, 1}, 'L', 10, "IIC", 0, 1);
    for (int i = 0; i < extra; ++i) {
      m.rows.push_back({1, 0, 0});
      m.sense.push_back('L');
      // These sides exceed x's upper bound of 10, so the extra rows only crowd the column and
      // never bind.
      m.rhs.push_back(100 + i);
    }
    PresolveState *ps = state(m);
    ASSERT_NE(ps, nullptr);
    // A nonzero start shows that the run adds its fraction to the caller's value; the sum may grow
    // by at most 1.
    double effort = 0.25;
    ASSERT_EQ(run(ps, &effort), 0);
    EXPECT_EQ(ps->row_count[1] < 0, extra == 998);
    if (extra == 998) {
      EXPECT_GT(effort, 0.25);
    }
    EXPECT_GE(effort, 0.25);
    EXPECT_LE(effort, 1.25);
  }
}

// With change tracking only the changed rows are pivots.
// A tracked run visits the changed rows and the rows sharing a column with
// them: pivot row 0 is reached when it or its candidate row 1 changed, not
// when only a row on a column of its own did. Twelve such rows keep the
// change below a tenth of the rows and its columns below a fifth.
TEST_F(SubsetRows, TrackedRunVisitsChangedRowsAndTheirNeighbours) {
  for (int32_t listed : {0, 1, 5}) {
    SCOPED_TRACE(listed);
    Model m = two_rows({1, 1, 0}, 'L', 4, {2, 2, 1}, 'L', 10, "IIC", 0, 1);
    const int extra = 12;
    // The pair gets zeros in the new columns, so no extra row shares a column with it.
    for (auto &r : m.rows) r.resize(size_t(3 + extra), 0);
    for (int i = 0; i < extra; ++i) {
      m.lb.push_back(0);
      m.ub.push_back(10);
      m.obj.push_back(1);
      m.ctype.push_back('C');
      std::vector<double> r(size_t(3 + extra), 0);
      r[size_t(3 + i)] = 1;
      m.rows.push_back(r);
      m.sense.push_back('L');
      m.rhs.push_back(5 + i);
    }
    PresolveState *ps = state(m);
    ASSERT_NE(ps, nullptr);
    // Tracking is started before the lists are filled by hand; the single listed row then stands
    // for the whole recorded change.
    ASSERT_EQ(presolve_start_tracking(inner(), ps), 0);
    PresolveChangeLists &c = ps->changes;
    c.track_mode = 2;
    c.rows2_list[0] = listed;
    c.rows2_pass_len = 1;
    ASSERT_EQ(run(ps), 0);
    EXPECT_EQ(ps->row_count[1] < 0, listed != 5);
    presolve_stop_tracking(inner(), ps);
  }
}

// Generated tiny MIPs with planted subset pairs among random rows of
// every sense: the optimum is kept and maps back feasibly.
TEST_F(SubsetRows, GeneratedModelsKeepTheOptimum) {
  // A fixed seed repeats the models from run to run, though uniform_int_distribution may draw
  // differently under another standard library.
  std::mt19937 rng(133);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  int changed = 0;
  for (int trial = 0; trial < 150; ++trial) {
    SCOPED_TRACE(trial);
    const bool covering = trial % 3 == 2;
    const int n = 5 + pick(0, 1);
    Model m;
    m.lb.assign(size_t(n), 0);
    m.ub.resize(size_t(n));
    m.obj.resize(size_t(n));
    m.ctype.resize(size_t(n));
    for (int j = 0; j < n; ++j) {
      const bool binary = covering || pick(0, 2) == 0;
      m.ctype[size_t(j)] = binary ? 'B' : 'I';
      m.lb[size_t(j)] = binary ? 0 : pick(-1, 0);
      m.ub[size_t(j)] = binary ? 1 : pick(1, 2);
      m.obj[size_t(j)] = pick(-3, 3);
    }
    const int shared = pick(2, 3);
    std::vector<double> p(size_t(n), 0.0), c(size_t(n), 0.0);
    if (covering) {
      for (int j = 0; j < shared; ++j) p[size_t(j)] = c[size_t(j)] = pick(1, 2);
      // At most 3 + 2 = 5 columns are used, which fits the smallest n.
      const int rest = shared + pick(1, 2);
      for (int j = shared; j < rest; ++j) c[size_t(j)] = pick(1, 4);
      m.rows = {p, c};
      m.sense = "GG";
      m.rhs = {double(pick(1, 2)), double(pick(1, 4))};
    } else {
      // The candidate's shared part is lambda times the pivot's, so the pair is parallel by
      // construction.
      const double lambda = std::vector<double>{1, 2, -1, 0.5, -3}[size_t(pick(0, 4))];
      for (int j = 0; j < shared; ++j) {
        p[size_t(j)] = pick(0, 1) ? pick(1, 2) : -pick(1, 2);
        c[size_t(j)] = lambda * p[size_t(j)];
      }
      const int rest = shared + pick(1, 2);
      for (int j = shared; j < rest; ++j) c[size_t(j)] = pick(0, 1) ? pick(1, 5) : -pick(1, 5);
      m.rows = {p, c};
      const char sp = "LG"[pick(0, 1)];
      const char other = sp == 'L' ? 'G' : 'L';
      // A quarter of the candidates are equalities. Of the others, two thirds get the sense that
      // agrees with the scaled pivot: the same sense for a positive lambda, the opposite one for a
      // negative lambda, since multiplying by -3 turns <= into >=.
      const char sc = pick(0, 3) == 0 ? 'E' : (pick(0, 2) > 0) == (lambda > 0) ? sp : other;
      m.sense = {sp, sc};
      m.rhs = {double(pick(-2, 3)), double(pick(-4, 6))};
    }
    // rng runs parallel to rows, so the planted pair needs its two zeros before the random rows
    // append theirs.
    m.rng = {0, 0};
    const int extra = pick(0, 2);
    for (int i = 0; i < extra; ++i) {
      std::vector<double> row(size_t(n), 0.0);
      for (int j = 0; j < n; ++j) row[size_t(j)] = pick(0, 2) == 0 ? 0 : pick(-2, 3);
      const char s = "LGR"[pick(0, 2)];
      m.rows.push_back(row);
      m.sense.push_back(s);
      m.rhs.push_back(pick(-1, 3));
      m.rng.push_back(s == 'R' ? pick(1, 3) : 0);
    }
    check_kept(m, [&](PresolveState *ps) {
      const int32_t rows0 = ps->rows_removed;
      const int64_t coefs0 = ps->coefs_modified, bounds0 = ps->bounds_tightened;
      const int s = run(ps);
      if (ps->rows_removed != rows0 || ps->coefs_modified != coefs0 ||
          ps->bounds_tightened != bounds0)
        ++changed;
      return s;
    });
  }
  // Keeping the optimum proves little if the reduction does nothing, so a minimum number of trials
  // must really change the model.
  EXPECT_GT(changed, 40);
}

// Each allocation failing in turn: 1001 and no block left behind.
TEST_F(SubsetRows, FailedAllocationsAreReportedAndFreed) {
  // Here w >= 9 - 4 = 5 meets the upper bound, so the run goes through a real reduction and not
  // just the search.
  const Model m = two_rows({1, 1, 0}, 'L', 4, {1, 1, 1}, 'E', 9, "IIC", 0, 5);
  ZLVENV *e = inner();
  Allocator *own = e->allocator;
  zelvo_test::FailAllocator fa;
  // The problem made with the environment's own allocator is freed before the swap, so that no
  // block is released through a different allocator from the one that made it.
  ZLVfreeprob(env, &lp);
  int64_t failed_runs = 0;
  for (int64_t k = 1;; ++k) {
    e->allocator = fa.get();
    PresolveState *ps = state(m);
    ASSERT_NE(ps, nullptr);
    const int64_t f0 = fa.failures();
    // The failure is armed only after the state exists, so k counts requests made by the reduction
    // alone. The loop ends at the first k beyond its last request, where the run must succeed.
    fa.set_fail_at(fa.requests() + k);
    const int s = run(ps);
    const bool failed = fa.failures() > f0;
    fa.set_fail_at(0);
    EXPECT_EQ(s, failed ? 1001 : 0) << k;
    // The problem is freed while the counting allocator is still installed; only then can live()
    // be expected to reach 0.
    ZLVfreeprob(env, &lp);
    e->allocator = own;
    EXPECT_EQ(fa.live(), 0) << k;
    if (!failed) break;
    ++failed_runs;
  }
  EXPECT_GE(failed_runs, 5);
}

}  // namespace
