// Sparsification: one row combination (multiplier choice, cancelled
// entries, right-hand side, the record for postsolve) and the search over
// equality pivots.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "presolve_fixture.h"
#include "support/newfault.h"
#include "zelvo/presolve/presub.h"
#include "zelvo/presolve/preutil.h"

namespace {

using presolve_test::INF;
using presolve_test::Model;

class Sparsify : public presolve_test::EnvFixture {
 protected:
  PresolveState *state(const Model &m) {
    EXPECT_EQ(presolve_test::load(env, lp, m), 0);
    EXPECT_EQ(preutil_create_presolve(inner(), lp, nullptr, 2, 0, 0), 0);
    return lp->presolve;
  }
  // Live entries of row i by column.
  std::vector<double> row(const PresolveState *ps, int32_t i, int n) {
    std::vector<double> v(static_cast<size_t>(n), 0.0);
    for (int64_t k = ps->row_start[i]; k < ps->row_end[i]; ++k) v[size_t(ps->row_colidx[k])] = ps->row_value[k];
    return v;
  }
};

TEST_F(Sparsify, CombinationChoosesTheLargestClusterAndRecordsIt) {
  struct Case {
    Model m;
    std::vector<double> target_after;
    double rhs_after, w;
    int removed;
  } cases[] = {
      // x + y = 1 into 3x + 3y + u <= 7: u <= 4.
      {{{0, 0, 0}, {INF, INF, INF}, {1, 1, 1}, {{1, 1, 0}, {3, 3, 1}}, "EL", {1, 7}, {}, ""},
       {0, 0, 1}, 4, -3, 0},
      // Ratios -3, -3, 1.5, 1.5: equal clusters, the smaller magnitude wins.
      {{{0, 0, 0, 0}, {INF, INF, INF, INF}, {1, 1, 1, 1}, {{1, 1, 1, 1}, {3, 3, -1.5, -1.5}}, "EL",
        {1, 2}, {}, ""},
       {4.5, 4.5, 0, 0}, 3.5, 1.5, 0},
      // An equality target that empties with right-hand side 0 goes.
      {{{0, 0, 0}, {INF, INF, INF}, {1, 1, 1}, {{1, 1, 1}, {2, 2, 2}}, "EE", {2, 4}, {}, ""},
       {0, 0, 0}, 0, -2, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.w);
    PresolveState *ps = state(c.m);
    ASSERT_NE(ps, nullptr);
    const int n = int(c.m.lb.size());
    std::vector<long double> dense(static_cast<size_t>(n), 0.0L), ratios(static_cast<size_t>(n));
    std::vector<int32_t> order(static_cast<size_t>(n));
    double work = 0;
    ASSERT_EQ(presub_combine_rows(inner(), ps, nullptr, 0, 1, dense.data(), ratios.data(),
                                  order.data(), &work),
              0);
    if (c.removed) {
      EXPECT_LT(ps->row_count[1], 0);
    } else {
      EXPECT_EQ(row(ps, 1, n), c.target_after);
    }
    EXPECT_NEAR(ps->rhs[1], c.rhs_after, 1e-12);
    const ReductionRecord *r = ps->reduction_top;
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->kind, 43);
    EXPECT_EQ(r->index, 0);
    EXPECT_EQ(r->val0, c.w);
    EXPECT_EQ(r->indices[0], c.removed ? -2 : -1);
    EXPECT_EQ(r->indices[1], 1);
    preutil_free_presolve(inner(), lp);
  }
}

// Ratios 2 and 2 + 5e-11 form one cluster under a pivot whose largest
// coefficient is 1, two under one of 10 (the scale widens the gap); an entry
// left at 5e-10 stays unless mask bit 21 abandons the combination. In MIP
// mode the combination is made without a record.
TEST_F(Sparsify, ClusterScaleAbortAndMipMode) {
  const double y1 = -(2 + 5e-11), y10 = -(20 + 5e-10);
  struct Case {
    const char *name;
    Model m;
    uint64_t bits;
    bool mip;
    std::vector<double> target_after;
    double rhs_after;
    bool recorded;
  } cases[] = {
      {"one cluster", {{0, 0, 0}, {INF, INF, INF}, {1, 1, 1}, {{1, 1, 0}, {-2, y1, 1}}, "EL", {1, 7}, {}, ""},
       0, false, {0, 0, 1}, 9, true},
      {"two clusters", {{0, 0, 0}, {INF, INF, INF}, {1, 1, 1}, {{10, 10, 0}, {-20, y10, 1}}, "EL", {1, 7}, {}, ""},
       0, false, {0, y10 + 20, 1}, 9, true},
      {"abandoned", {{0, 0, 0}, {INF, INF, INF}, {1, 1, 1}, {{10, 10, 0}, {-20, y10, 1}}, "EL", {1, 7}, {}, ""},
       uint64_t(1) << 21, false, {-20, y10, 1}, 7, false},
      {"mip mode", {{0, 0, 0}, {INF, INF, INF}, {1, 1, 1}, {{1, 1, 0}, {-2, y1, 1}}, "EL", {1, 7}, {}, ""},
       0, true, {0, 0, 1}, 9, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    PresolveState *ps = state(c.m);
    ASSERT_NE(ps, nullptr);
    ps->mask3 |= c.bits;
    ps->is_mip = c.mip;
    std::vector<long double> dense(3, 0.0L), ratios(3);
    std::vector<int32_t> order(3);
    double work = 0;
    ASSERT_EQ(presub_combine_rows(inner(), ps, nullptr, 0, 1, dense.data(), ratios.data(),
                                  order.data(), &work),
              0);
    const std::vector<double> got = row(ps, 1, 3);
    for (size_t j = 0; j < 3; ++j) {
      EXPECT_NEAR(got[j], c.target_after[j], 1e-13) << j;
    }
    EXPECT_NEAR(ps->rhs[1], c.rhs_after, 1e-12);
    EXPECT_EQ(ps->reduction_top != nullptr, c.recorded);
    preutil_free_presolve(inner(), lp);
  }
}

// A ratio of magnitude 20 or more is never taken: nothing changes.
TEST_F(Sparsify, LargeRatiosAreRefused) {
  PresolveState *ps = state({{0, 0, 0}, {INF, INF, INF}, {1, 1, 1}, {{1, 1, 0}, {25, 25, 1}}, "EL",
                             {1, 70}, {}, ""});
  std::vector<long double> dense(3, 0.0L), ratios(3);
  std::vector<int32_t> order(3);
  double work = 0;
  ASSERT_EQ(presub_combine_rows(inner(), ps, nullptr, 0, 1, dense.data(), ratios.data(), order.data(),
                                &work),
            0);
  EXPECT_EQ(row(ps, 1, 3), (std::vector<double>{25, 25, 1}));
  EXPECT_EQ(ps->reduction_top, nullptr);
}

// The search: a pivot of three entries is combined into the row that holds
// its support; a pivot of two entries never is; a row with fewer entries
// than the pivot's support is no candidate.
TEST_F(Sparsify, SearchCombinesOnlyRowsHoldingThePivot) {
  PresolveState *ps = state({{0, 0, 0, 0, 0}, {INF, INF, INF, INF, INF}, {1, 1, 1, 1, 1},
                             {{1, 1, 1, 0, 0},    // pivot (3 entries)
                              {2, 2, 2, 1, 0},    // holds it: loses x, y, z
                              {1, 1, 0, 0, 1},    // lacks z
                              {0, 0, 0, 1, 1},    // two-entry equality, never a pivot
                              {0, 0, 0, 3, 3}},
                             "ELLEL", {3, 10, 5, 1, 9}, {}, ""});
  double effort = 0;
  ASSERT_EQ(presub_sparsify(inner(), ps, &effort), 0);
  EXPECT_GT(effort, 0.0);
  EXPECT_EQ(row(ps, 1, 5), (std::vector<double>{0, 0, 0, 1, 0}));
  EXPECT_NEAR(ps->rhs[1], 4, 1e-12);
  EXPECT_EQ(row(ps, 2, 5), (std::vector<double>{1, 1, 0, 0, 1}));
  EXPECT_EQ(row(ps, 4, 5), (std::vector<double>{0, 0, 0, 3, 3}));
}

// A row combined with two pivots in turn ends the same whichever store
// keeps its extended copy: contiguous (mask bit 25), per row (bits 25 and
// 20) or none (bit 19).
TEST_F(Sparsify, StoresGiveTheSameRows) {
  const Model m{std::vector<double>(7, 0), std::vector<double>(7, INF), std::vector<double>(7, 1),
                {{0.1, 0.1, 0.1, 0, 0, 0, 0},
                 {0, 0, 0, 0.3, 0.3, 0.3, 0},
                 {0.7, 0.7, 0.7, 0.9, 0.9, 0.9, 1}},
                "EEL", {0.3, 0.6, 20}, {}, ""};
  for (const uint64_t bits : {uint64_t(1) << 25, (uint64_t(1) << 25) | (uint64_t(1) << 20),
                              uint64_t(1) << 19}) {
    SCOPED_TRACE(bits);
    PresolveState *ps = state(m);
    ASSERT_NE(ps, nullptr);
    ps->mask3 |= bits;
    double effort = 0;
    ASSERT_EQ(presub_sparsify(inner(), ps, &effort), 0);
    EXPECT_EQ(row(ps, 2, 7), (std::vector<double>{0, 0, 0, 0, 0, 0, 1}));
    EXPECT_NEAR(ps->rhs[2], 20 - 7 * 0.3 / 0.1 * 0.1 - 0.9 * 0.6 / 0.3, 1e-12);
    preutil_free_presolve(inner(), lp);
  }
}

// Pairwise sparsification: a combination is made only where it saves two
// nonzeros or more, counting the fill-in; short rows are never scored.
TEST_F(Sparsify, PairsSaveAtLeastTwoNonzeros) {
  struct Case {
    Model m;
    std::vector<double> target_after;
    double rhs_after;
  } cases[] = {
      // x + y + z = 1, 2x + 2y + 5u <= 4: z would be fill-in, saving 1.
      {{{0, 0, 0, 0}, {INF, INF, INF, INF}, {1, 1, 1, 1}, {{1, 1, 1, 0}, {2, 2, 0, 5}}, "EL",
        {1, 4}, {}, ""},
       {2, 2, 0, 5}, 4},
      // x + y = 1, 3x + 3y + u <= 7: u <= 4.
      {{{0, 0, 0}, {INF, INF, INF}, {1, 1, 1}, {{1, 1, 0}, {3, 3, 1}}, "EL", {1, 7}, {}, ""},
       {0, 0, 1}, 4},
      // A row of one entry against a pivot of four is never scored.
      {{{0, 0, 0, 0}, {INF, INF, INF, INF}, {1, 1, 1, 1}, {{1, 1, 1, 1}, {3, 0, 0, 0}}, "EL",
        {1, 2}, {}, ""},
       {3, 0, 0, 0}, 2},
      // A ratio of 30 is no multiplier.
      {{{0, 0, 0}, {INF, INF, INF}, {1, 1, 1}, {{1, 1, 0}, {30, 30, 1}}, "EL", {1, 7}, {}, ""},
       {30, 30, 1}, 7},
      // A clique over binaries keeps its form when three entries would stay;
      // the same row over continuous columns is combined.
      {{{0, 0, 0, 0, 0, 0}, {1, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 1},
        {{1, 1, 1, 0, 0, 0}, {1, 1, 1, 1, 1, 1}}, "EL", {1, 1}, {}, "BBBBBB"},
       {1, 1, 1, 1, 1, 1}, 1},
      {{{0, 0, 0, 0, 0, 0}, {1, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 1},
        {{1, 1, 1, 0, 0, 0}, {1, 1, 1, 1, 1, 1}}, "EL", {1, 1}, {}, ""},
       {0, 0, 0, 1, 1, 1}, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.rhs_after);
    PresolveState *ps = state(c.m);
    ASSERT_NE(ps, nullptr);
    ASSERT_EQ(presub_sparsify_pairs(inner(), ps), 0);
    EXPECT_EQ(row(ps, 1, int(c.m.lb.size())), c.target_after);
    EXPECT_NEAR(ps->rhs[1], c.rhs_after, 1e-12);
    preutil_free_presolve(inner(), lp);
  }
}

// A stored zero of the pivot still counts as a shared column: x + y + 0z = 1
// into 3x + 3y + 5z + u <= 7 saves two and gives 5z + u <= 4.
TEST_F(Sparsify, PairsCountAZeroPivotEntryAsShared) {
  PresolveState *ps = state({{0, 0, 0, 0}, {INF, INF, INF, INF}, {1, 1, 1, 1},
                             {{1, 1, 1, 0}, {3, 3, 5, 1}}, "EL", {1, 7}, {}, ""});
  ASSERT_NE(ps, nullptr);
  for (int64_t k = ps->row_start[0]; k < ps->row_end[0]; ++k) {
    if (ps->row_colidx[k] == 2) {
      ps->row_value[k] = 0.0;
    }
  }
  for (int64_t t = ps->col_start[2]; t < ps->col_end[2]; ++t) {
    if (ps->col_rowidx[t] == 0) {
      ps->col_value[t] = 0.0;
    }
  }
  ASSERT_EQ(presub_sparsify_pairs(inner(), ps), 0);
  EXPECT_EQ(row(ps, 1, 4), (std::vector<double>{0, 0, 5, 1}));
  EXPECT_NEAR(ps->rhs[1], 4, 1e-12);
}

// A moved column that fits exactly before the end of the storage goes there:
// no compaction and no growth.
TEST_F(Sparsify, PairsFillInUsesTheLastFreeSlot) {
  Model m{{0, 0, 0, 0, 0}, {INF, INF, INF, INF, INF}, {1, 1, 1, 1, 1},
          {{1, 1, 1, 1, 0}, {3, 3, 3, 0, 1}, {0, 0, 0, 1, 1}}, "ELL", {1, 9, 3}, {}, ""};
  for (int i = 0; i < 5; ++i) {  // rows that widen the storage on growth
    m.rows.push_back({0, 0, 0, 0, 0});
    m.sense += "L";
    m.rhs.push_back(1);
  }
  PresolveState *ps = state(m);
  ASSERT_NE(ps, nullptr);
  ASSERT_EQ(presub_compact_columns(inner(), ps, 1), 0);
  ASSERT_GE(ps->nnz_capacity, 13);
  ASSERT_EQ(ps->col_end[4], 10);
  // The column of t (two entries) moves to slots 10..12 with the new one.
  ps->nnz_capacity = 13;
  ASSERT_EQ(presub_sparsify_pairs(inner(), ps), 0);
  EXPECT_EQ(ps->nnz_capacity, 13);
  EXPECT_EQ(row(ps, 1, 5), (std::vector<double>{0, 0, 0, -3, 1}));
  EXPECT_EQ(ps->col_count0[3], 3);
}

// Fill-in: x + y + z + t = 1 into 3x + 3y + 3z + u <= 9 cancels three
// entries and brings t in (saving 2): -3t + u <= 6. The moved column of t
// and every other column agree with the rows, in ascending row order.
TEST_F(Sparsify, PairsFillInKeepsTheColumnCopyConsistent) {
  PresolveState *ps = state({{0, 0, 0, 0, 0}, {INF, INF, INF, INF, INF}, {1, 1, 1, 1, 1},
                             {{1, 1, 1, 1, 0}, {3, 3, 3, 0, 1}, {0, 0, 0, 1, 1}},
                             "ELL", {1, 9, 3}, {}, ""});
  ASSERT_EQ(presub_sparsify_pairs(inner(), ps), 0);
  EXPECT_EQ(row(ps, 1, 5), (std::vector<double>{0, 0, 0, -3, 1}));
  EXPECT_NEAR(ps->rhs[1], 6, 1e-12);
  for (int32_t j = 0; j < 5; ++j) {
    int32_t last = -1;
    for (int64_t t = ps->col_start[j]; t < ps->col_end[j]; ++t) {
      const int32_t i = ps->col_rowidx[t];
      EXPECT_GT(i, last);
      last = i;
      EXPECT_EQ(row(ps, i, 5)[size_t(j)], ps->col_value[t]);
    }
    int32_t in_rows = 0;
    for (int32_t i = 0; i < 3; ++i) in_rows += row(ps, i, 5)[size_t(j)] != 0;
    EXPECT_EQ(ps->col_end[j] - ps->col_start[j], in_rows) << j;
  }
}

// Running out of memory at any allocation of the pass, the compactions
// included, gives 1001 and never lets an exception out.
TEST_F(Sparsify, PairsOutOfMemoryIsReported) {
  const Model m{{0, 0, 0, 0, 0}, {INF, INF, INF, INF, INF}, {1, 1, 1, 1, 1},
                {{1, 1, 1, 1, 0}, {3, 3, 3, 0, 1}, {0, 0, 0, 1, 1}}, "ELL", {1, 9, 3}, {}, ""};
  bool fired = true;
  for (long k = 0; fired && k < 200; ++k) {
    PresolveState *ps = state(m);
    ASSERT_NE(ps, nullptr);
    int st = -1;
    EXPECT_NO_THROW(st = newfault::armed_call(k, [&] { return presub_sparsify_pairs(inner(), ps); }))
        << k;
    fired = newfault::fired();
    if (fired) {
      EXPECT_EQ(st, 1001) << k;
    } else {
      EXPECT_EQ(st, 0);
      EXPECT_EQ(row(ps, 1, 5), (std::vector<double>{0, 0, 0, -3, 1}));
    }
    preutil_free_presolve(inner(), lp);
  }
  EXPECT_FALSE(fired);
}

}  // namespace
