// Parallel integer columns on mixed-integer presolve states: identical
// integer columns fixed or merged, and groups of integer multiples
// aggregated into a new integer column. Every case compares the optimum of
// the reduced data (plus its offset) with the original's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "presolve_fixture.h"
#include "zelvo.h"
#include "zelvo/presolve/presolve_parallel.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"

#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

using presolve_test::INF;
using presolve_test::Model;

class ParallelInt : public presolve_test::EnvFixture {
 protected:
  // MIP optimum of m without presolve (NAN when not optimal).
  double optimum(const Model &m) {
    int s = 0;
    ZLVLP *q = ZLVcreateprob(env, &s, "copy");
    EXPECT_EQ(presolve_test::load(env, q, m), 0);
    EXPECT_EQ(ZLVsetintparam(env, ZLV_PARAM_PREIND, 0), 0);
    EXPECT_EQ(ZLVmipopt(env, q), 0);
    EXPECT_EQ(ZLVsetintparam(env, ZLV_PARAM_PREIND, 1), 0);
    const int stat = ZLVgetstat(env, q);
    double z = NAN;
    if (stat == 101 || stat == 102) ZLVgetobjval(env, q, &z);
    ZLVfreeprob(env, &q);
    return z;
  }
  // The presolve state of m with its activities.
  PresolveState *state(const Model &m) {
    EXPECT_EQ(presolve_test::load(env, lp, m), 0);
    EXPECT_EQ(preutil_create_presolve(inner(), lp, nullptr, 2, 0, 0), 0);
    PresolveState *ps = lp->presolve;
    // Compaction counts the integer entries of each row and the activities.
    if (ps != nullptr) {
      EXPECT_EQ(preutil_compact_rows(inner(), ps), 0);
    }
    return ps;
  }
  // One full column scan.
  int scan_columns(PresolveState *ps) {
    ParallelScan scan{};
    scan.env = inner();
    scan.problem = lp;
    scan.line_start = ps->col_start;
    scan.line_end = ps->col_end;
    scan.line_index = ps->col_rowidx;
    scan.line_value = ps->col_value;
    const int s = presolve_find_parallel(&scan, 0, ps->nrows, ps->ncols, ps->col_count0,
                                         ps->row_count, ps->obj, 0, nullptr);
    zlvsys_free(inner()->allocator, &scan.pairs);
    return s;
  }
  // One full row scan without ranged pairs or singleton counts.
  int scan_rows(PresolveState *ps) {
    ParallelScan scan{};
    scan.env = inner();
    scan.problem = lp;
    scan.line_start = ps->row_start;
    scan.line_end = ps->row_end;
    scan.line_index = ps->row_colidx;
    scan.line_value = ps->row_value;
    return presolve_find_parallel(&scan, 1, ps->ncols, ps->nrows, ps->row_count, ps->col_count0,
                                  ps->rhs, 0, nullptr);
  }
  // The live part of the state as a model of its own.
  static Model reduced_model(const PresolveState *ps) {
    Model r;
    std::vector<int> at(size_t(ps->ncols), -1);
    for (int32_t j = 0; j < ps->ncols; ++j) {
      if (ps->col_count0[j] < 0) continue;
      at[size_t(j)] = int(r.lb.size());
      r.lb.push_back(ps->lb[j]);
      r.ub.push_back(ps->ub[j]);
      r.obj.push_back(ps->obj[j]);
      r.ctype.push_back(ps->ctype != nullptr ? ps->ctype[j] : 'C');
    }
    for (int32_t i = 0; i < ps->nrows; ++i) {
      if (ps->row_count[i] <= 0) continue;
      std::vector<double> row(r.lb.size(), 0.0);
      for (int64_t k = ps->row_start[i]; k < ps->row_end[i]; ++k) {
        const int32_t c = ps->row_colidx[k];
        if (ps->col_count0[c] > 0) row[size_t(at[size_t(c)])] += ps->row_value[k];
      }
      r.rows.push_back(row);
      r.sense.push_back(ps->sense[i]);
      r.rhs.push_back(ps->rhs[i]);
    }
    return r;
  }
  double reduced_optimum(const PresolveState *ps) {
    return optimum(reduced_model(ps)) + ps->obj_offset;
  }
  // Entries of row i over live columns.
  static std::vector<std::pair<int32_t, double>> row_of(const PresolveState *ps, int32_t i) {
    std::vector<std::pair<int32_t, double>> e;
    for (int64_t k = ps->row_start[i]; k < ps->row_end[i]; ++k)
      if (ps->col_count0[ps->row_colidx[k]] > 0) e.push_back({ps->row_colidx[k],
                                                              ps->row_value[k]});
    return e;
  }
  static double coef(const std::vector<std::pair<int32_t, double>> &row, int32_t j) {
    for (const auto &e : row)
      if (e.first == j) return e.second;
    return 0.0;
  }
};

// Two integer columns with equal coefficients: the costlier one is fixed
// when the cheaper can take its amount, the two merge into one integer
// column when their costs agree, and two free integers of one cost keep one.
TEST_F(ParallelInt, IdenticalIntegerColumns) {
  enum Outcome { FixSecond, FixFirst, Merge };
  struct Case {
    const char *name;
    Model m;
    Outcome out;
    char merged_type;
  };
  const Case cases[] = {
      // Costs 3 and 5, the cheaper unbounded above: y goes to its lower bound.
      {"cheaper unbounded", {{0, 0}, {INF, 4}, {3, 5}, {{1, 1}, {2, 2}}, "GL", {4.5, 20}, {}, "II"},
       FixSecond, 0},
      // The same with the columns swapped: the costlier first column goes.
      {"costlier first", {{1, 0}, {4, INF}, {5, 3}, {{1, 1}, {2, 2}}, "GL", {4.5, 20}, {}, "II"},
       FixFirst, 0},
      // Equal costs and finite bounds: one column carrying both ranges.
      {"equal costs", {{0, 1}, {3, 2}, {-1, -1}, {{1, 1}, {3, 3}}, "GG", {1, 2}, {}, "II"},
       Merge, 'I'},
      // Two binaries merge into an integer in 0..2.
      {"binaries", {{0, 0}, {1, 1}, {-2, -2}, {{1, 1}, {1, 1}}, "GG", {0.5, 0}, {}, "BB"}, Merge,
       'I'},
      // Free integers of one cost: the second is fixed at zero.
      {"free", {{-INF, -INF}, {INF, INF}, {1, 1}, {{1, 1}, {2, 2}}, "EL", {7, 20}, {}, "II"},
       FixSecond, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const double want = optimum(c.m);
    ASSERT_FALSE(std::isnan(want));
    PresolveState *ps = state(c.m);
    ASSERT_NE(ps, nullptr);
    ASSERT_EQ(scan_columns(ps), 0);
    switch (c.out) {
      case FixSecond:
        EXPECT_LT(ps->col_count0[1], 0);
        EXPECT_GT(ps->col_count0[0], 0);
        break;
      case FixFirst:
        EXPECT_LT(ps->col_count0[0], 0);
        EXPECT_GT(ps->col_count0[1], 0);
        break;
      case Merge: {
        const int32_t kept = ps->col_count0[0] > 0 ? 0 : 1;
        EXPECT_LT(ps->col_count0[1 - kept], 0);
        EXPECT_EQ(ps->ctype[kept], c.merged_type);
        EXPECT_EQ(ps->lb[kept], c.m.lb[0] + c.m.lb[1]);
        EXPECT_EQ(ps->ub[kept], c.m.ub[0] + c.m.ub[1]);
        EXPECT_EQ(ps->col_code[0], -5);
        EXPECT_EQ(ps->col_code[1], -5);
        for (int32_t i = 0; i < ps->nrows; ++i) EXPECT_EQ(ps->row_int_count[i], 1);
        break;
      }
    }
    EXPECT_NEAR(reduced_optimum(ps), want, 1e-9);
  }
}

// Continuous duplicate columns of a mixed-integer state with different
// costs (x0 costlier): the cheaper column is fixed at its upper bound when
// the rows imply the costlier one's lower bound; the costlier one goes to
// its lower bound when the cheaper one's upper bound is implied by the rows
// or, in mixed-integer presolve, lies beyond the value (8) at which x1
// alone meets every row that wants it larger.
TEST_F(ParallelInt, ContinuousDuplicatesOfUnequalCost) {
  struct Case {
    const char *what;
    double ub0, ub1;
    int32_t fixed;  // the column taken out
    double want;
  };
  const Case cases[] = {
      {"rows imply x0 >= 3", 5, 5, 1, 8},
      {"x1's upper bound beyond its dominated limit", 5, 10, 0, 5},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const Model m{{0, 0, 0}, {c.ub0, c.ub1, 3}, {2, 1, -1}, {{1, 1, 0}, {1, 1, 1}}, "GL",
                  {8, 20}, {}, "CCI"};
    const double want = optimum(m);
    ASSERT_NEAR(want, c.want, 1e-9);
    PresolveState *ps = state(m);
    ASSERT_NE(ps, nullptr);
    ASSERT_TRUE(ps->is_mip);
    ASSERT_EQ(scan_columns(ps), 0);
    EXPECT_LT(ps->col_count0[c.fixed], 0);
    EXPECT_GT(ps->col_count0[1 - c.fixed], 0);
    EXPECT_NEAR(reduced_optimum(ps), want, 1e-9);
    ASSERT_EQ(ZLVfreepresolve(env, lp), 0);
  }
}

// Integer columns whose columns are multiples of one another are
// aggregated: a new integer column z, bounded by the members' range, with
// the linking row sum m_i x_i - z = 0 at the end.
TEST_F(ParallelInt, IntegerMultiplesGetAnAggregateColumn) {
  struct Case {
    const char *name;
    Model m;
    std::vector<double> link;  // multiplier of each original column (0: not a member)
    double zlb, zub;
  };
  const Case cases[] = {
      // x2's column is twice x1's, both in [0, 5]: z = x1 + 2 x2 in [0, 15].
      {"pair", {{0, 0}, {5, 5}, {-1, -3}, {{1, 2}, {3, 6}}, "LG", {7, 2}, {}, "II"}, {1, 2}, 0,
       15},
      // Negative multiple: x2's column is -x1's times 2.
      {"negative", {{0, 0}, {4, 3}, {-1, 1}, {{1, -2}, {2, -4}}, "LG", {3, -5}, {}, "II"},
       {1, -2}, -6, 4},
      // Ratios 5 and 5: the member of multiplier 25 stays out.
      {"three",
       {{0, 0, 0}, {3, 3, 1}, {-1, -4, -30}, {{1, 5, 25}, {2, 10, 50}}, "LL", {37, 80}, {}, "III"},
       {1, 5, 0}, 0, 18},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const double want = optimum(c.m);
    ASSERT_FALSE(std::isnan(want));
    PresolveState *ps = state(c.m);
    ASSERT_NE(ps, nullptr);
    const int32_t n0 = ps->ncols, m0 = ps->nrows;
    ASSERT_EQ(scan_columns(ps), 0);
    ASSERT_EQ(ps->ncols, n0 + 1);
    ASSERT_EQ(ps->nrows, m0 + 1);
    const int32_t z = n0;
    EXPECT_EQ(ps->ctype[z], 'I');
    EXPECT_NE(ps->col_lock[z] & 0x40000, 0);
    EXPECT_EQ(ps->sense[m0], 'E');
    EXPECT_EQ(ps->rhs[m0], 0.0);
    const auto link = row_of(ps, m0);
    EXPECT_EQ(coef(link, z), -1.0);
    // The aggregate is fixed up to its sign, which the scan order decides.
    const double sign = coef(link, 0) * c.link[0] > 0 ? 1.0 : -1.0;
    for (int32_t j = 0; j < n0; ++j) {
      EXPECT_EQ(coef(link, j), sign * c.link[size_t(j)]) << j;
      if (c.link[size_t(j)] != 0.0) {
        EXPECT_NE(ps->col_lock[j] & 0x80000, 0) << j;
      }
    }
    EXPECT_EQ(ps->lb[z], sign > 0 ? c.zlb : -c.zub);
    EXPECT_EQ(ps->ub[z], sign > 0 ? c.zub : -c.zlb);
    EXPECT_NEAR(reduced_optimum(ps), want, 1e-9);
    // A second scan finds the members locked and adds nothing.
    ASSERT_EQ(scan_columns(ps), 0);
    EXPECT_EQ(ps->ncols, n0 + 1);
  }
}

// Members already linked to one other column by an equality row with the
// same multipliers: the group is dropped and its column fixed at zero.
TEST_F(ParallelInt, ExistingLinkDropsTheGroup) {
  // Row 0: x1 + 2 x2 - w = 0; row 1: 3 x1 + 6 x2 <= 11.
  const Model m{{0, 0, 0}, {5, 5, 20}, {-1, -3, 0.5}, {{1, 2, -1}, {3, 6, 0}}, "EL", {0, 11},
                {}, "III"};
  const double want = optimum(m);
  PresolveState *ps = state(m);
  ASSERT_NE(ps, nullptr);
  ASSERT_EQ(scan_columns(ps), 0);
  ASSERT_EQ(ps->ncols, 4);
  EXPECT_EQ(ps->lb[3], 0.0);
  EXPECT_EQ(ps->ub[3], 0.0);
  EXPECT_LE(ps->row_count[2], 0);
  EXPECT_NE(ps->col_lock[0] & 0x80000, 0);
  EXPECT_NEAR(reduced_optimum(ps), want, 1e-9);
}

// A row stored after the others (rows need not lie in index order): the
// linking row goes after it, and the matrix has room for it there.
TEST_F(ParallelInt, LinkingRowAfterARowStoredLast) {
  // Row 0: x1 + 2 x2 + y <= 7; row 1: 3 x1 + 6 x2 >= 2.
  const Model m{{0, 0, 0}, {5, 5, 4}, {-1, -3, -1}, {{1, 2, 1}, {3, 6, 0}}, "LG", {7, 2}, {},
                "IIC"};
  const double want = optimum(m);
  ASSERT_FALSE(std::isnan(want));
  PresolveState *ps = state(m);
  ASSERT_NE(ps, nullptr);
  // Move row 0 to the very end of the matrix arrays, behind row 1.
  const int64_t b = ps->row_start[0], len = ps->row_end[0] - b;
  ASSERT_EQ(len, 3);
  ASSERT_EQ(preutil_grow_matrix(inner(), ps, len), 0);
  const int64_t at = ps->nnz_capacity - len;
  ASSERT_GE(at, ps->row_end[1]);
  for (int64_t k = 0; k < len; ++k) {
    ps->row_colidx[at + k] = ps->row_colidx[b + k];
    ps->row_value[at + k] = ps->row_value[b + k];
  }
  ps->row_start[0] = at;
  ps->row_end[0] = at + len;
  const int32_t n0 = ps->ncols, m0 = ps->nrows;
  ASSERT_EQ(scan_columns(ps), 0);
  ASSERT_EQ(ps->ncols, n0 + 1);
  ASSERT_EQ(ps->nrows, m0 + 1);
  // The linking row (two members and the aggregate) was written from the
  // end of row 0 on: the arrays must have grown to hold it there.
  EXPECT_GE(ps->nnz_capacity, at + len + 3);
  EXPECT_EQ(row_of(ps, m0).size(), 3u);
  EXPECT_EQ(row_of(ps, 0).size(), 3u);
  EXPECT_NEAR(reduced_optimum(ps), want, 1e-9);
}

// In the substituting modes the member rows carry the aggregate where the
// members appear in proportion.
TEST_F(ParallelInt, SubstitutingModesPutTheAggregateIntoRows) {
  // Row 0: 3 x1 + 6 x2 + y <= 7; row 1: x1 + 2 x2 >= 1.
  const Model m{{0, 0, 0}, {5, 5, 4}, {-1, -2.5, -1}, {{3, 6, 1}, {1, 2, 0}}, "LG", {7, 1}, {},
                "IIC"};
  const double want = optimum(m);
  for (int G : {2, 3, 4}) {
    SCOPED_TRACE(G);
    ASSERT_EQ(ZLVsetintparam(env, 2145, G), 0);
    PresolveState *ps = state(m);
    ASSERT_NE(ps, nullptr);
    ASSERT_EQ(scan_columns(ps), 0);
    ASSERT_EQ(ps->ncols, 4);
    const int32_t z = 3;
    const auto r0 = row_of(ps, 0);
    ASSERT_EQ(r0.size(), 2u);
    EXPECT_EQ(coef(r0, z), 3.0);
    EXPECT_EQ(coef(r0, 2), 1.0);
    const auto r1 = row_of(ps, 1);
    ASSERT_EQ(r1.size(), 1u);
    EXPECT_EQ(coef(r1, z), 1.0);
    EXPECT_GT(ps->coefs_modified, 0);
    EXPECT_NEAR(reduced_optimum(ps), want, 1e-9);
  }
  // Mode 0 records nothing.
  ASSERT_EQ(ZLVsetintparam(env, 2145, 0), 0);
  PresolveState *ps = state(m);
  ASSERT_NE(ps, nullptr);
  ASSERT_EQ(scan_columns(ps), 0);
  EXPECT_EQ(ps->ncols, 3);
}

// Rows of one pattern over integer columns that are not parallel: the row
// that the other implies goes with row code -1, in either scan order.
TEST_F(ParallelInt, DominatedIntegerRows) {
  struct Case {
    const char *name;
    Model m;
    int32_t removed;  // -1: both stay
  };
  const Case cases[] = {
      // "At least one" of three binaries, said twice.
      {"binary cover", {{0, 0, 0}, {1, 1, 1}, {3, 2, 4}, {{1, 1, 1}, {2, 3, 2}}, "GG", {1, 2}, {},
                        "BBB"},
       0},
      {"nonnegative >=", {{0, 0}, {9, 9}, {2, 3}, {{1, 1}, {2, 3}}, "GG", {3, 3}, {}, "II"}, 1},
      {"nonnegative <=", {{0, 0}, {9, 9}, {-1, -1}, {{1, 1}, {2, 3}}, "LL", {4, 3}, {}, "II"}, 0},
      {"mixed senses", {{0, 0}, {9, 9}, {1, 1}, {{-1, -1}, {2, 3}}, "LG", {-3, 3}, {}, "II"}, 1},
      // A column that may go negative breaks the dominance.
      {"negative bound", {{-1, 0}, {9, 9}, {2, 3}, {{1, 1}, {2, 3}}, "GG", {3, 3}, {}, "II"}, -1},
      // A continuous column: the rows are not all integer.
      {"continuous", {{0, 0}, {9, 9}, {2, 3}, {{1, 1}, {2, 3}}, "GG", {3, 3}, {}, "IC"}, -1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const double want = optimum(c.m);
    ASSERT_FALSE(std::isnan(want));
    PresolveState *ps = state(c.m);
    ASSERT_NE(ps, nullptr);
    ASSERT_EQ(scan_rows(ps), 0);
    for (int32_t i = 0; i < 2; ++i) {
      if (i == c.removed) {
        EXPECT_LT(ps->row_count[i], 0) << i;
        EXPECT_EQ(ps->row_code[i], -1) << i;
      } else {
        EXPECT_GT(ps->row_count[i], 0) << i;
      }
    }
    EXPECT_NEAR(reduced_optimum(ps), want, 1e-9);
  }
}

// Parallel rows whose difference lies in singleton columns, through the
// duplicate-row pass with its singleton counts.
TEST_F(ParallelInt, ParallelRowsWithSingletonColumns) {
  struct Case {
    const char *name;
    Model m;
    int32_t code;   // row code of the removed row
    int singleton;  // the singleton columns are 2 and 3 (-1: only column 2)
  };
  const Case cases[] = {
      // Two equalities: s2 = s1 + 2, s2 substituted out.
      {"equalities", {{0, 0, 0, 0}, {9, 9, 10, 10}, {-1, -2, 1, 0.5}, {{1, 1, 1, 0}, {1, 1, 0, 1}},
                      "EE", {4, 6}, {}, "IICC"},
       -2, 1},
      // x + y + s = 5 and 2x + 2y <= 6: s >= 2 and the inequality goes.
      {"bound transfer", {{0, 0, 0}, {9, 9, 10}, {-1, -2, 1}, {{1, 1, 1}, {2, 2, 0}}, "EL", {5, 6},
                          {}, "IIC"},
       -1, -1},
      // Two inequalities with matching singleton slacks merge.
      {"inequalities", {{0, 0, 0, 0}, {9, 9, 3, 3}, {-1, -2, -1, -2}, {{1, 1, 1, 0}, {1, 1, 0, 1}},
                        "LL", {4, 4}, {}, "IICC"},
       -3, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const double want = optimum(c.m);
    ASSERT_FALSE(std::isnan(want));
    PresolveState *ps = state(c.m);
    ASSERT_NE(ps, nullptr);
    ASSERT_EQ(presolve_parallel_rows_entry(inner(), lp, 1), 0);
    const int32_t gone = ps->row_count[0] < 0 ? 0 : 1;
    EXPECT_LT(ps->row_count[gone], 0);
    EXPECT_GT(ps->row_count[1 - gone], 0);
    EXPECT_EQ(ps->row_code[gone], c.code);
    if (c.singleton > 0) {
      // One of the two singleton columns is substituted out.
      EXPECT_NE(ps->col_count0[2] < 0, ps->col_count0[3] < 0);
      const int32_t out = ps->col_count0[2] < 0 ? 2 : 3;
      EXPECT_EQ(ps->col_code[out], -8);
      EXPECT_EQ(ps->obj[out], 0.0);
    } else {
      EXPECT_EQ(ps->lb[2], 2.0);
    }
    EXPECT_NEAR(reduced_optimum(ps), want, 1e-9);
  }
}

// Longer runs of multiples: four columns are tested pairwise, eight are
// walked as a chain. Neighbours j and j + 1 share a divisor 1/(j + 1) that
// is too small for a multiple once j reaches 5, so the chain's group ends
// there and the single columns after it form none.
TEST_F(ParallelInt, RunsOfMultiplesFormOneGroup) {
  for (int n : {4, 8}) {
    SCOPED_TRACE(n);
    Model m;
    m.rows.assign(2, std::vector<double>(size_t(n)));
    for (int j = 0; j < n; ++j) {
      m.lb.push_back(0);
      m.ub.push_back(2);
      m.obj.push_back(-1.0 - 0.1 * j);
      m.ctype.push_back('I');
      m.rows[0][size_t(j)] = j + 1;
      m.rows[1][size_t(j)] = 2.0 * (j + 1);
    }
    m.sense = "LG";
    m.rhs = {double(n) + 3.5, 1.0};
    const double want = optimum(m);
    ASSERT_FALSE(std::isnan(want));
    PresolveState *ps = state(m);
    ASSERT_NE(ps, nullptr);
    ASSERT_EQ(scan_columns(ps), 0);
    ASSERT_EQ(ps->ncols, n + 1);
    const auto link = row_of(ps, ps->nrows - 1);
    const int members = n < 5 ? n : 5;
    ASSERT_EQ(link.size(), size_t(members) + 1);
    const double sign = coef(link, 0) > 0 ? 1.0 : -1.0;
    for (int j = 0; j < n; ++j) EXPECT_EQ(coef(link, j), j < members ? sign * (j + 1) : 0.0) << j;
    const double span = members * (members + 1.0);  // sum of 2 (j + 1)
    EXPECT_EQ(ps->lb[n], sign > 0 ? 0.0 : -span);
    EXPECT_EQ(ps->ub[n], sign > 0 ? span : 0.0);
    EXPECT_NEAR(reduced_optimum(ps), want, 1e-9);
  }
}

// A chain holding a copy of one of its multiples (same coefficients, a
// slightly lower cost, finite bounds: the pair test leaves both) goes on
// with one group: the copy is passed over, and the columns after it join
// the group of the columns before it with the same multipliers.
TEST_F(ParallelInt, IdenticalCopyInAChainKeepsOneGroup) {
  Model m;
  const int n = 7;  // columns j < n have coefficients (j + 1, 2 (j + 1))
  m.rows.assign(2, std::vector<double>(size_t(n) + 1));
  for (int j = 0; j <= n; ++j) {
    const int a = j < n ? j + 1 : 2;  // the last column copies column 1
    m.lb.push_back(0);
    m.ub.push_back(2);
    m.obj.push_back(j < n ? -1.0 - 0.1 * j : -1.12);
    m.ctype.push_back('I');
    m.rows[0][size_t(j)] = a;
    m.rows[1][size_t(j)] = 2.0 * a;
  }
  m.sense = "LG";
  m.rhs = {double(n) + 3.5, 1.0};
  const double want = optimum(m);
  ASSERT_FALSE(std::isnan(want));
  PresolveState *ps = state(m);
  ASSERT_NE(ps, nullptr);
  ASSERT_EQ(scan_columns(ps), 0);
  ASSERT_EQ(ps->ncols, n + 2);  // one aggregate column
  const auto link = row_of(ps, ps->nrows - 1);
  ASSERT_EQ(link.size(), size_t(6));
  const double sign = coef(link, 0) > 0 ? 1.0 : -1.0;
  for (int j = 0; j < 5; ++j) EXPECT_EQ(coef(link, j), sign * (j + 1)) << j;
  EXPECT_EQ(coef(link, n), 0.0);
  EXPECT_NEAR(reduced_optimum(ps), want, 1e-9);
}

// An incremental column scan with no changed column still looks at the
// integer columns of the changed rows.
TEST_F(ParallelInt, ChangedRowsWidenAnIncrementalScan) {
  // Twelve rows and columns: x0 and x1 (twice x0) share rows 0 and 1, every
  // other column has a row of its own.
  const int n = 12;
  Model m;
  m.rows.assign(size_t(n), std::vector<double>(size_t(n)));
  for (int j = 0; j < n; ++j) {
    m.lb.push_back(0);
    m.ub.push_back(3);
    m.obj.push_back(-1.0 - j);
    m.ctype.push_back('I');
    m.sense.push_back('L');
    m.rhs.push_back(5);
  }
  m.rows[0][0] = 1, m.rows[0][1] = 2;
  m.rows[1][0] = 3, m.rows[1][1] = 6;
  for (int j = 2; j < n; ++j) m.rows[size_t(j)][size_t(j)] = 1;
  const double want = optimum(m);
  for (int changed_row : {0, 5}) {
    SCOPED_TRACE(changed_row);
    PresolveState *ps = state(m);
    ASSERT_NE(ps, nullptr);
    ASSERT_EQ(presolve_start_change_tracking(inner(), ps), 0);
    ASSERT_NE(ps->changes.track_mode, 0);
    ps->changes.cols2_pass_len = 0;
    ps->changes.rows2_pass_len = 1;
    ps->changes.rows2_list[0] = changed_row;
    ParallelScan scan{};
    scan.env = inner();
    scan.problem = lp;
    scan.line_start = ps->col_start;
    scan.line_end = ps->col_end;
    scan.line_index = ps->col_rowidx;
    scan.line_value = ps->col_value;
    ASSERT_EQ(presolve_find_parallel(&scan, 0, ps->nrows, ps->ncols, ps->col_count0,
                                     ps->row_count, ps->obj, ps->changes.cols2_pass_len,
                                     ps->changes.cols2_list),
              0);
    zlvsys_free(inner()->allocator, &scan.pairs);
    EXPECT_EQ(ps->ncols, changed_row == 0 ? n + 1 : n);
    EXPECT_NEAR(reduced_optimum(ps), want, 1e-9);
  }
}

// x0 + x1 >= 3 and x0 + x1 <= 3 become one equality while change tracking
// runs; row 0 was not listed for the second mode, so the changed row is
// listed there as well as flagged, or no later pass would see it again.
TEST_F(ParallelInt, MergedEqualityIsListedForTheNextPass) {
  const int n = 12;
  Model m;
  m.rows.assign(size_t(n), std::vector<double>(size_t(n)));
  for (int j = 0; j < n; ++j) {
    m.lb.push_back(0);
    m.ub.push_back(5);
    m.obj.push_back(-1.0);
    m.ctype.push_back('I');
    m.sense.push_back('L');
    m.rhs.push_back(4);
  }
  m.rows[0][0] = m.rows[0][1] = 1;
  m.rows[1][0] = m.rows[1][1] = 1;
  m.sense[0] = 'G';
  m.rhs[0] = m.rhs[1] = 3;
  for (int j = 2; j < n; ++j) m.rows[size_t(j)][size_t(j)] = 1;
  PresolveState *ps = state(m);
  ASSERT_NE(ps, nullptr);
  ASSERT_EQ(presolve_start_change_tracking(inner(), ps), 0);
  ASSERT_NE(ps->changes.track_mode, 0);
  // As after a pass in which only row 5 changed.
  for (int32_t i = 0; i < ps->nrows; ++i) ps->changes.rows2_flag[i] = 1;
  ps->changes.rows2_list[0] = 5;
  ps->changes.rows2_flag[5] = 2;
  ps->changes.rows2_count = ps->changes.rows2_pass_len = 1;
  ParallelScan scan{};
  scan.env = inner();
  scan.problem = lp;
  scan.line_start = ps->row_start;
  scan.line_end = ps->row_end;
  scan.line_index = ps->row_colidx;
  scan.line_value = ps->row_value;
  int32_t compared = 0;
  ASSERT_EQ(presolve_duprow_pair(&scan, 0, 1, &compared, nullptr), 0);
  EXPECT_EQ(compared, 1);
  EXPECT_EQ(ps->sense[0], 'E');
  EXPECT_EQ(ps->row_code[1], -3);
  EXPECT_LE(ps->row_count[1], 0);
  EXPECT_EQ(ps->changes.rows2_flag[0], 3);
  const int32_t *list = ps->changes.rows2_list;
  EXPECT_NE(std::find(list, list + ps->changes.rows2_count, 0), list + ps->changes.rows2_count);
}

}  // namespace
