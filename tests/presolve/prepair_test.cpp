// Row-pair reductions: nearly parallel equality rows merged into two-column
// rows, and equality rows switched by one binary whose other columns are
// aggregated into it. Worked examples, then generated tiny MIPs checked
// against enumeration.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "prepair_check.h"
#include "zelvo/mipext/mipivar.h"
#include "zelvo/presolve/prepair.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/presolve/preutil_mask.h"
#include "zelvo/runtime/zlvsys.h"
#include "support/failalloc.h"

namespace {

using pair_check::INF;
using pair_check::Model;
using pair_check::row_of;
using Entries = std::vector<std::pair<int32_t, double>>;

class PrePair : public pair_check::PairFixture {
 protected:
  int parallel(PresolveState *ps, int mode) {
    ps->hidden_1094 = mode;
    return prepair_parallel_equalities(inner(), ps);
  }
  // Gives the state zero flag words when it has none.
  void locks(PresolveState *ps) {
    if (ps->col_lock == nullptr)
      ps->col_lock = static_cast<int32_t *>(
          zlvsys_calloc(inner()->allocator, size_t(ps->col_capacity), sizeof(int32_t)));
    ASSERT_NE(ps->col_lock, nullptr);
  }
  // Gives every column of the state a block number.
  void blocks(PresolveState *ps, const std::vector<int32_t> &b) {
    ps->benders_part = static_cast<int32_t *>(
        zlvsys_calloc(inner()->allocator, size_t(ps->ncols), sizeof(int32_t)));
    ASSERT_NE(ps->benders_part, nullptr);
    ps->benders_part_len = ps->ncols;
    for (int32_t j = 0; j < ps->ncols; ++j) ps->benders_part[j] = b[size_t(j)];
  }
};

// Two equality rows over columns x1..x5 with the pivot's entries first.
Model pair_model(const std::vector<double> &r1, double b1, const std::vector<double> &r2,
                 double b2) {
  Model m;
  const size_t n = r1.size();
  m.lb.assign(n, 0);
  m.ub.assign(n, 10);
  m.obj.assign(n, 1);
  m.rows = {r1, r2};
  m.sense = "EE";
  m.rhs = {b1, b2};
  m.ctype.assign(n, 'C');
  return m;
}

// The rules for which row is rewritten and what it becomes.
TEST_F(PrePair, ParallelEqualityCases) {
  struct Case {
    const char *name;
    Model m;
    int32_t target;    // row expected rewritten (-1: nothing merges)
    Entries entries;   // its live entries afterwards
    double rhs;
    int32_t count;     // its count afterwards
  };
  const std::vector<double> big = {2, 4, 6, 1, 0}, small = {1, 2, 3, 0, 1};
  const Case cases[] = {
      {"pivot first", pair_model(big, 8, small, 3), 1, {{3, -0.5}, {4, 1}}, -1, 2},
      {"pivot second", pair_model(small, 3, big, 8), 0, {{3, -0.5}, {4, 1}}, -1, 2},
      {"proportional, consistent", pair_model({1, 2, 3, 0, 0}, 3, {2, 4, 6, 0, 0}, 6), 0, {}, 0,
       -1},
      {"proportional, inconsistent", pair_model({1, 2, 3, 0, 0}, 3, {2, 4, 6, 0, 0}, 7), 0, {},
       -0.5, 0},
      // Residual 2e-10 on the third shared column stops the merge; 5e-11 does not.
      {"residual too large", pair_model({2, 4, 4, 1, 0}, 8, {1, 2, 2 + 2e-10, 0, 1}, 3), -1, {},
       0, 0},
      {"residual small", pair_model({2, 4, 4, 1, 0}, 8, {1, 2, 2 + 5e-11, 0, 1}, 3), 1,
       {{3, -0.5}, {4, 1}}, -1, 2},
      // Length 2 and rows as long as the column count are never candidates.
      {"length two", pair_model({1, 1, 0}, 1, {2, 0, 1}, 2), -1, {}, 0, 0},
      {"full length", pair_model({1, 2, 3}, 1, {2, 4, 6}, 2), -1, {}, 0, 0},
      // Two private columns in one row.
      {"two private each",
       pair_model({1, 2, 3, 1, 1, 0, 0, 0}, 5, {2, 4, 6, 0, 0, 1, 1, 0}, 6), -1, {}, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    PresolveState *ps = state(c.m);
    ASSERT_NE(ps, nullptr);
    std::vector<int32_t> counts(ps->row_count, ps->row_count + ps->nrows);
    const int64_t modified = ps->coefs_modified;
    ASSERT_EQ(parallel(ps, 1), 0);
    if (c.target < 0) {
      for (int32_t i = 0; i < ps->nrows; ++i) EXPECT_EQ(ps->row_count[i], counts[size_t(i)]);
      EXPECT_EQ(ps->coefs_modified, modified);
      continue;
    }
    EXPECT_EQ(ps->row_count[1 - c.target], counts[size_t(1 - c.target)]);
    EXPECT_EQ(ps->row_count[c.target], c.count);
    EXPECT_EQ(ps->coefs_modified, modified + 1);
    const Entries got = row_of(ps, c.target);
    ASSERT_EQ(got.size(), c.entries.size());
    for (size_t k = 0; k < got.size(); ++k) {
      EXPECT_EQ(got[k].first, c.entries[k].first);
      EXPECT_NEAR(got[k].second, c.entries[k].second, 1e-12);
    }
    if (c.count >= 0) {
      EXPECT_NEAR(ps->rhs[c.target], c.rhs, 1e-12);
    }
    // The column-wise copy follows the rows.
    for (int32_t j = 0; j < ps->ncols; ++j) {
      int32_t live = 0;
      for (int64_t k = ps->col_start[j]; k < ps->col_end[j]; ++k)
        if (ps->row_count[ps->col_rowidx[k]] > 0) ++live;
      EXPECT_EQ(live, std::max(ps->col_count0[j], 0)) << "column " << j;
    }
  }
}

// Block numbers: private columns in different blocks, and exactly parallel
// rows (no private columns), are left alone; one block merges.
TEST_F(PrePair, ParallelEqualitiesRespectBlocks) {
  const std::vector<double> big = {2, 4, 6, 1, 0}, small = {1, 2, 3, 0, 1};
  struct Case {
    const char *name;
    Model m;
    std::vector<int32_t> block;
    bool merges;
  };
  const Case cases[] = {
      {"different blocks", pair_model(big, 8, small, 3), {0, 0, 0, 0, 1}, false},
      {"one block", pair_model(big, 8, small, 3), {0, 0, 0, 1, 1}, true},
      {"no private column", pair_model({1, 2, 3, 0, 0}, 3, {2, 4, 6, 0, 0}, 6), {0, 0, 0, 0, 0},
       false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    PresolveState *ps = state(c.m);
    ASSERT_NE(ps, nullptr);
    blocks(ps, c.block);
    ASSERT_EQ(parallel(ps, 1), 0);
    EXPECT_EQ(ps->row_count[0] == 2 || ps->row_count[1] == 2 ||
                  ps->row_count[0] < 0 || ps->row_count[1] < 0,
              c.merges);
  }
}

// The default mode works only with indicator items, on rows with exactly
// one singleton column grouped by their other columns.
TEST_F(PrePair, ParallelEqualitiesSingletonMode) {
  // x3 and x4 are the rows' singletons; a third row keeps x0..x2 shared.
  Model m = pair_model({2, 4, 6, 1, 0, 0}, 8, {1, 2, 3, 0, 1, 0}, 3);
  m.rows.push_back({1, 1, 1, 0, 0, 1});
  m.rows.push_back({0, 0, 0, 0, 0, 1});
  m.rows.push_back({1, 0, 1, 0, 0, 1});
  m.sense += "LLL";
  m.rhs.insert(m.rhs.end(), {20, 20, 20});
  PresolveState *ps = state(m);
  ASSERT_NE(ps, nullptr);
  ASSERT_EQ(parallel(ps, -1), 0);
  EXPECT_EQ(ps->row_count[1], 4) << "no indicator items: nothing to do";
  ASSERT_EQ(preutil_append_indicators(inner(), ps, 0, 'L', 1, 0.0), 0);
  ASSERT_NE(ps->ind_copy, nullptr);
  ASSERT_EQ(parallel(ps, -1), 0);
  const Entries got = row_of(ps, 1);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].first, 3);
  EXPECT_NEAR(got[0].second, -0.5, 1e-12);
  EXPECT_EQ(got[1].first, 4);
  EXPECT_NEAR(ps->rhs[1], -1, 1e-12);
}

// The call site gates on the pairing mode and on its mask bit.
TEST_F(PrePair, CallSitesFollowModeAndMasks) {
  const Model m = pair_model({2, 4, 6, 1, 0}, 8, {1, 2, 3, 0, 1}, 3);
  for (int variant = 0; variant < 3; ++variant) {
    SCOPED_TRACE(variant);
    PresolveState *ps = state(m);
    ASSERT_NE(ps, nullptr);
    ps->hidden_1094 = variant == 0 ? 0 : 1;
    if (variant == 1) ps->mask2 |= PRESKIP2_PAIR_A;
    ASSERT_EQ(prepair_reduce_a(inner(), ps), 0);
    EXPECT_EQ(ps->row_count[1], variant == 2 ? 2 : 4);
  }
}

// Binary-switched rows: 3z + x1 + 2x2 = 3 aggregates both x into z.
TEST_F(PrePair, BinarySlackRowCases) {
  struct Case {
    const char *name;
    Model m;
    std::vector<int32_t> aggregated;  // columns expected removed
  };
  // Columns: z, x1, x2, plus a column w that only appears in row 1.
  auto base = [](double rhs, double ub1, const std::string &type) {
    Model m;
    m.lb = {0, 0, 0, 0};
    m.ub = {1, ub1, 1, 5};
    m.obj = {1, 2, 3, -1};
    m.rows = {{3, 1, 2, 0}, {0, 1, 1, 1}};
    m.sense = "EL";
    m.rhs = {rhs, 4};
    m.ctype = type;
    return m;
  };
  const Case cases[] = {
      {"both aggregated", base(3, 1, "BCCC"), {1, 2}},
      {"rhs 2.5 left alone", base(2.5, 1, "BCCC"), {}},
      {"infinite bound skipped", base(3, INF, "BCCC"), {}},
      {"integer columns", base(3, 1, "BIIC"), {1, 2}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    PresolveState *ps = state(c.m);
    ASSERT_NE(ps, nullptr);
    const double cz = ps->obj[0];
    ASSERT_EQ(prepair_binary_slack_rows(inner(), ps), 0);
    std::vector<bool> gone(4, false);
    for (int32_t j : c.aggregated) gone[size_t(j)] = true;
    for (int32_t j = 0; j < 4; ++j) EXPECT_EQ(ps->col_count0[j] < 0, gone[size_t(j)]) << j;
    EXPECT_EQ(ps->agg_substitutions, int64_t(c.aggregated.size()));
    if (c.aggregated.empty()) continue;
    // x = 1 - z for both; the objective and offset move onto z.
    EXPECT_NEAR(ps->obj[0], cz - 2 - 3, 1e-12);
    EXPECT_NEAR(ps->obj_offset, 5, 1e-12);
    EXPECT_LT(ps->row_count[0], 0);
    EXPECT_EQ(ps->col_code[1], -4);
    int records = 0;
    for (const AuxReductionRecord *r = ps->aux_reduction_top; r != nullptr; r = r->next) {
      ++records;
      EXPECT_EQ(r->count, 1);
      EXPECT_EQ(r->indices[0], 0);
      EXPECT_EQ(r->value, 1.0);
      EXPECT_EQ(r->values[0], -1.0);
    }
    EXPECT_EQ(records, 2);
    // Row 1 becomes -2z + w <= 4 - 2.
    const Entries r1 = row_of(ps, 1);
    ASSERT_EQ(r1.size(), 2u);
    EXPECT_EQ(r1[0].first, 0);
    EXPECT_NEAR(r1[0].second, -2, 1e-12);
    EXPECT_EQ(r1[1].first, 3);
    EXPECT_NEAR(ps->rhs[1], 2, 1e-12);
    EXPECT_EQ(ps->col_count0[0], 1);
    EXPECT_EQ(ps->row_int_count[1], 1);
  }
}

// A column whose coefficient times the tolerance is not above the
// residual stays; a protected column is never aggregated but may be z.
TEST_F(PrePair, BinarySlackRowKeepsWeakAndProtectedColumns) {
  Model m;
  m.lb = {0, 0, 0, 0};
  m.ub = {1, 1, 1, 1};
  m.obj = {1, 1, 1, 1};
  // Residual Q = 5e-11: the column with coefficient 1e-10 (1e-10 * 1e-6 < Q)
  // stays, x1 and x2 go.
  m.rows = {{3, 1, 2, 1e-10}};
  m.sense = "E";
  m.rhs = {3 + 0.5e-10};
  m.ctype = "BCCC";
  PresolveState *ps = state(m);
  ASSERT_NE(ps, nullptr);
  ASSERT_EQ(prepair_binary_slack_rows(inner(), ps), 0);
  EXPECT_LT(ps->col_count0[1], 0);
  EXPECT_LT(ps->col_count0[2], 0);
  EXPECT_GT(ps->col_count0[3], 0);

  Model p;
  p.lb = {0, 0, 0};
  p.ub = {1, 1, 1};
  p.obj = {1, 1, 1};
  p.rows = {{3, 1, 2}};
  p.sense = "E";
  p.rhs = {3};
  p.ctype = "BCB";
  ps = state(p);
  ASSERT_NE(ps, nullptr);
  locks(ps);
  ps->col_lock[1] |= 0x8;  // x1 protected
  ASSERT_EQ(prepair_binary_slack_rows(inner(), ps), 0);
  EXPECT_GT(ps->col_count0[0], 0);
  EXPECT_GT(ps->col_count0[1], 0);
  EXPECT_LT(ps->col_count0[2], 0);
  ps = state(p);
  ASSERT_NE(ps, nullptr);
  locks(ps);
  ps->col_lock[0] |= 0x8;  // z protected: it still switches the row
  ASSERT_EQ(prepair_binary_slack_rows(inner(), ps), 0);
  EXPECT_EQ(ps->col_count0[0], 0);  // kept, its only row gone
  EXPECT_LT(ps->col_count0[1], 0);
  EXPECT_LT(ps->col_count0[2], 0);
  EXPECT_LT(ps->row_count[0], 0);
}

// Indicator items on an aggregated column move onto the binary: with
// x1 = 1 - z, "x1 <= 0.25" becomes a lower bound on z.
TEST_F(PrePair, BinarySlackRowMovesIndicatorItems) {
  Model m;
  m.lb = {0, 0, 0, 0};
  m.ub = {1, 1, 1, 1};
  m.obj = {1, 1, 1, 1};
  m.rows = {{3, 1, 2, 0}};
  m.sense = "E";
  m.rhs = {3};
  m.ctype = "BCCB";
  PresolveState *ps = state(m);
  ASSERT_NE(ps, nullptr);
  ASSERT_EQ(preutil_append_indicators(inner(), ps, 1, 'L', 3, 0.25), 0);
  auto *items = static_cast<IndicatorSet *>(ps->ind_copy);
  items->lincol[0] = 1;
  ASSERT_EQ(prepair_binary_slack_rows(inner(), ps), 0);
  ASSERT_LT(ps->col_count0[1], 0);
  EXPECT_EQ(items->lincol[0], 0);
  EXPECT_EQ(items->indcol[0], 3);
  EXPECT_EQ(items->sense[0], 'G');
  EXPECT_GE(items->rhs[0], 0.75 - 1e-12);
  EXPECT_LE(items->rhs[0], 1.0);
}

// Generated tiny MIPs with one planted structure each and random other
// rows of every sense: the optimum is kept and maps back feasibly.
TEST_F(PrePair, GeneratedModelsKeepTheOptimum) {
  std::mt19937 rng(52);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  int merged = 0, merged_singleton = 0, aggregated = 0;
  for (int trial = 0; trial < 60; ++trial) {
    SCOPED_TRACE(trial);
    const bool slack = trial % 2 == 1;
    const int n = 5 + pick(0, 1);
    Model m;
    m.lb.assign(size_t(n), 0);
    m.ub.resize(size_t(n));
    m.obj.resize(size_t(n));
    m.ctype.assign(size_t(n), 'I');
    for (int j = 0; j < n; ++j) {
      m.ub[size_t(j)] = pick(1, 2);
      m.obj[size_t(j)] = pick(-3, 3);
    }
    if (slack) {
      // z * a + sum a_k x_k = b with b exactly |a| inside the activity range.
      m.ctype[0] = 'B';
      m.ub[0] = 1;
      std::vector<double> row(size_t(n), 0.0);
      double lo = 0, hi = 0;
      for (int j = 1; j < 4; ++j) {
        row[size_t(j)] = pick(0, 1) ? pick(1, 2) : -pick(1, 2);
        (row[size_t(j)] > 0 ? hi : lo) += row[size_t(j)] * m.ub[size_t(j)];
      }
      const double range = hi - lo;
      row[0] = pick(0, 1) ? range : -range;
      m.rows.push_back(row);
      m.sense.push_back('E');
      m.rhs.push_back(row[0] > 0 ? lo + range : lo);
      m.rng.push_back(0);
    } else {
      // Two equality rows, one a multiple of the other but for a private
      // column each.
      std::vector<double> r1(size_t(n), 0.0), r2(size_t(n), 0.0);
      const double f = pick(0, 1) ? 2 : -0.5;
      for (int j = 0; j < 3; ++j) {
        r1[size_t(j)] = pick(1, 2);
        r2[size_t(j)] = f * r1[size_t(j)];
      }
      r1[3] = pick(1, 2);
      r2[4] = -pick(1, 2);
      m.rows = {r1, r2};
      m.sense = "EE";
      m.rhs = {double(pick(1, 4)), double(pick(-2, 4))};
      m.rng = {0, 0};
    }
    // Random rows, ranged ones among them.
    const int extra = pick(1, 3);
    for (int i = 0; i < extra; ++i) {
      std::vector<double> row(size_t(n), 0.0);
      for (int j = 0; j < n; ++j) row[size_t(j)] = pick(0, 2) == 0 ? 0 : pick(-2, 3);
      const char s = "LGR"[pick(0, 2)];
      m.rows.push_back(row);
      m.sense.push_back(s);
      m.rhs.push_back(pick(-1, 3));
      m.rng.push_back(s == 'R' ? pick(1, 3) : 0);
    }
    const int status = check_kept(m, [&](PresolveState *ps) {
      const int32_t cols = ps->ncols;
      int32_t live0 = 0, live1 = 0;
      for (int32_t j = 0; j < cols; ++j) live0 += ps->col_count0[j] > 0;
      const int64_t mod = ps->coefs_modified;
      // Every other pairing trial runs the default mode, which needs the
      // (here empty) indicator items.
      const bool singleton_mode = trial % 4 == 0;
      if (singleton_mode && preutil_append_indicators(inner(), ps, 0, 'L', 0, 0.0) != 0)
        return -1;
      const int s = slack ? prepair_binary_slack_rows(inner(), ps)
                          : parallel(ps, singleton_mode ? -1 : 1);
      for (int32_t j = 0; j < cols; ++j) live1 += ps->col_count0[j] > 0;
      if (slack && live1 < live0) ++aggregated;
      if (!slack && ps->coefs_modified > mod) ++(singleton_mode ? merged_singleton : merged);
      return s;
    });
    EXPECT_EQ(status, 0);
  }
  EXPECT_GT(merged, 10);
  EXPECT_GT(merged_singleton, 0);
  EXPECT_GT(aggregated, 10);
}

}  // namespace

namespace {

// Each allocation of a pass failing in turn: the pass answers 1001, the
// state freed afterwards leaves no block behind, and a binary-switched
// pass stopped by a failed record keeps the optimum of what it reduced.
TEST_F(PrePair, FailedAllocationsAreReportedAndFreed) {
  Model m;
  m.lb.assign(7, 0);
  m.ub = {1, 1, 2, 1, 1, 2, 3};
  m.obj = {1, -2, 1, 3, 1, -1, 1};
  m.ctype = "BIIBIII";
  // Two switched rows (z = x0 and x3), two nearly parallel equalities.
  m.rows = {{3, 1, 1, 0, 0, 0, 0},
            {0, 0, 0, 4, 2, 1, 0},
            {1, 1, 2, 0, 0, 0, 1},
            {2, 2, 4, 0, 0, 1, 0},
            {1, 0, 1, 1, 1, 1, 1}};
  m.sense = "EEEEL";
  m.rhs = {3, 4, 3, 4, 6};
  const double want = pair_check::enumerate(m);
  ASSERT_FALSE(std::isnan(want));
  ZLVENV *e = inner();
  Allocator *own = e->allocator;
  zelvo_test::FailAllocator fa;
  ZLVfreeprob(env, &lp);
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    int64_t failed_runs = 0;
    for (int64_t k = 1;; ++k) {
      e->allocator = fa.get();
      PresolveState *ps = state(m);
      ASSERT_NE(ps, nullptr);
      const int64_t f0 = fa.failures();
      fa.set_fail_at(fa.requests() + k);
      const int s = pass == 0 ? parallel(ps, 1) : prepair_binary_slack_rows(e, ps);
      const bool failed = fa.failures() > f0;
      fa.set_fail_at(0);
      if (failed) {
        EXPECT_EQ(s, 1001) << k;
        std::vector<int> at;
        bool violated = false;
        std::vector<double> xr;
        const double got = solve(reduced(ps, &at, &violated), &xr);
        EXPECT_FALSE(violated);
        EXPECT_NEAR(got + ps->obj_offset, want, 1e-6) << k;
        ++failed_runs;
      } else {
        EXPECT_EQ(s, 0);
      }
      ZLVfreeprob(env, &lp);
      e->allocator = own;
      EXPECT_EQ(fa.live(), 0) << k;
      if (!failed) break;
    }
    EXPECT_GE(failed_runs, 3);
  }
}

}  // namespace
