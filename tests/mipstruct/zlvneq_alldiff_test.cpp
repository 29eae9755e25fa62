// Not-equal detection on big-M pair rows and the all-different sum cuts
// over its cliques, checked on tiny permutation models by enumeration.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "sepfamily_fixture.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mipstruct/mipcliq.h"
#include "zelvo/mipstruct/mipcsalldiff.h"
#include "zelvo/mipstruct/zlvneq.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

class NotEqual : public SepFamilyTest {
 protected:
  void TearDown() override {
    drop();
    SepFamilyTest::TearDown();
  }
  void drop() {
    mipcliq_free(env, &table, nullptr);
    zlvsys_free(env->allocator, &minsep);
    zlvsys_free(env->allocator, &maxsep);
  }
  int detect() {
    drop();
    return zlvneq_detect(env, lp, &table, &minsep, &maxsep);
  }
  CliqueTable *table = nullptr;
  double *minsep = nullptr, *maxsep = nullptr;
};

// Rows p - q - 10 z >= -9 and q - p + 10 z >= 1 between columns 0 and 1.
void add_example_pair(bruteforce::Mip &m) {
  const int z = m.cols();
  m.obj.push_back(0);
  m.lb.push_back(0);
  m.ub.push_back(1);
  m.ctype.push_back('B');
  m.rows.push_back({'G', -9, 0, {0, 1, z}, {1, -1, -10}});
  m.rows.push_back({'G', 1, 0, {1, 0, z}, {1, -1, 10}});
}

TEST_F(NotEqual, SeparationsOfATriangle) {
  // The big-M example gives weight 1; fractional separations between
  // integers round as ceil(w - 0.1); a continuous member keeps its value.
  struct Case {
    double s02, s12;
    char type2;
    double lo, hi;
  } cases[] = {{2.0, 2.05, 'I', 1.0, 2.0}, {2.1, 2.1, 'I', 1.0, 2.0}, {2.05, 2.5, 'C', 1.0, 2.5}};
  for (const Case &c : cases) {
    bruteforce::Mip m = sepgen::not_equal(3, 0, 8, {{0, 2, c.s02}, {1, 2, c.s12}});
    m.ctype[2] = c.type2;
    add_example_pair(m);
    make(m);
    ASSERT_EQ(detect(), 0);
    ASSERT_NE(table, nullptr);
    // Found from each of its three columns, added once.
    ASSERT_EQ(table->count, 1) << c.s02;
    ASSERT_EQ(table->lengths[0], 3);
    EXPECT_EQ(table->literals[0][0], 1);
    EXPECT_EQ(table->literals[0][2], 3);
    EXPECT_EQ(table->kinds[0], 3);
    EXPECT_DOUBLE_EQ(minsep[0], c.lo) << c.s02;
    EXPECT_DOUBLE_EQ(maxsep[0], c.hi) << c.s02;
  }
}

TEST_F(NotEqual, BothStatesOneDirection) {
  // p - q >= 1 - z and p - q >= z: p above q whatever z is; the weight is
  // 1 between integers and 0 with a continuous column.
  for (char t : {'I', 'C'}) {
    bruteforce::Mip m = sepgen::not_equal(3, 0, 6, {{0, 2, 3}, {1, 2, 3}});
    m.ctype[1] = t;
    const int z = m.cols();
    m.obj.push_back(0);
    m.lb.push_back(0);
    m.ub.push_back(1);
    m.ctype.push_back('B');
    m.rows.push_back({'G', 1, 0, {0, 1, z}, {1, -1, 1}});
    m.rows.push_back({'G', 0, 0, {0, 1, z}, {1, -1, -1}});
    make(m);
    ASSERT_EQ(detect(), 0);
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->count, 1);
    EXPECT_DOUBLE_EQ(minsep[0], t == 'I' ? 1.0 : 0.0);
  }
}

TEST_F(NotEqual, NoCliqueBelowThreeColumns) {
  // One pair, and a path of two pairs: pairs found, so an empty table.
  for (const auto &pairs : {std::vector<sepgen::PairDef>{{0, 1, 1}},
                            std::vector<sepgen::PairDef>{{0, 1, 1}, {1, 2, 1}}}) {
    make(sepgen::not_equal(3, 0, 4, pairs));
    ASSERT_EQ(detect(), 0);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->count, 0);
    EXPECT_NE(minsep, nullptr);
    EXPECT_NE(maxsep, nullptr);
  }
  // A triangle whose third binary's rows hold a fourth column: no pair
  // there, no clique.
  bruteforce::Mip m = sepgen::not_equal(4, 0, 4, {{0, 1, 1}, {1, 2, 1}, {0, 2, 1}});
  for (size_t r = m.rows.size() - 2; r < m.rows.size(); ++r) {
    m.rows[r].cols.push_back(3);
    m.rows[r].vals.push_back(1.0);
  }
  make(m);
  ASSERT_EQ(detect(), 0);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->count, 0);
  // No pair at all (each row holds a third column): every output stays null.
  m = sepgen::not_equal(3, 0, 4, {{0, 1, 1}});
  for (auto &row : m.rows) {
    row.cols.push_back(2);
    row.vals.push_back(1.0);
  }
  make(m);
  ASSERT_EQ(detect(), 0);
  EXPECT_EQ(table, nullptr);
  EXPECT_EQ(minsep, nullptr);
}

TEST_F(NotEqual, CliqueCoverOfEdges) {
  // Two triangles sharing column 2 and a pendant edge: two cliques.
  std::vector<NeqEdge> e = {{0, 1, 9, 1}, {0, 2, 9, 2}, {1, 2, 9, 3}, {2, 3, 9, 1},
                            {2, 4, 9, 1}, {3, 4, 9, 4}, {4, 5, 9, 1}};
  ASSERT_EQ(zlvneq_build_cliques(env, 6, e.data(), int64_t(e.size()), &table, &minsep, &maxsep), 0);
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(table->count, 2);
  for (int32_t k = 0; k < 2; ++k) {
    ASSERT_EQ(table->lengths[k], 3);
    const bool first = table->literals[k][0] == 1;
    EXPECT_DOUBLE_EQ(minsep[k], 1.0);
    EXPECT_DOUBLE_EQ(maxsep[k], first ? 3.0 : 4.0);
  }
  drop();
  std::vector<NeqEdge> bad = {{0, 7, 0, 1}};
  EXPECT_EQ(zlvneq_build_cliques(env, 6, bad.data(), 1, &table, &minsep, &maxsep), 1003);
  EXPECT_EQ(table, nullptr);
}

class AllDiff : public SepFamilyTest {};

TEST_F(AllDiff, PermutationSumCutsHoldEverywhere) {
  // Four columns in [1, 4] pairwise different: the sum is exactly 10. Other
  // ranges give one-sided bounds; every cut holds at every feasible point.
  struct Case {
    double lo, hi;
    std::vector<double> x;
    char sense;
    double rhs;
  } cases[] = {{1, 4, {1, 1, 1, 1}, 'E', 10},
               {1, 4, {4, 4, 4, 3}, 'E', 10},
               {0, 5, {0, 0.5, 1, 1}, 'G', 6},
               {0, 5, {5, 5, 4.5, 4}, 'L', 14}};
  for (const Case &c : cases) {
    make(sepgen::not_equal(4, c.lo, c.hi, sepgen::all_pairs(4, 1)));
    ASSERT_EQ(mipcsalldiff_setup(env, lp, s), 0);
    const AllDiffRecord *r = mipcsalldiff_data(s);
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->sets->count, 1);
    EXPECT_DOUBLE_EQ(r->gaps[0], 1.0);
    std::vector<double> x(c.x);
    x.resize(size_t(mip_.cols()), 0.5);
    int32_t cuts = -1;
    int64_t nz = -1;
    ASSERT_EQ(mipcsalldiff_separate_at(env, lp, s, x.data(), 10, 1000, 0, &cuts, &nz), 0);
    ASSERT_EQ(cuts, 1);
    EXPECT_EQ(nz, 4);
    const auto got = slot_cuts();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0]->type, 8);
    // Stored as 'L' (a 'G' cut negated) or 'E'.
    EXPECT_EQ(got[0]->sense == 'E', c.sense == 'E');
    EXPECT_NEAR(std::fabs(got[0]->rhs), c.rhs, 1e-9);
    EXPECT_LE(worst(got, points()), 1e-6);
  }
}

TEST_F(AllDiff, NoCutInsideOrForInactiveSets) {
  // A sum within 0.001 of both bounds, a zero budget, a gap below 0.1
  // (continuous members 0.05 apart) and detection switched off give no cut.
  make(sepgen::not_equal(3, 0, 5, sepgen::all_pairs(3, 1)));
  ASSERT_EQ(mipcsalldiff_setup(env, lp, s), 0);
  std::vector<double> x(size_t(mip_.cols()), 0.5);
  x[0] = 1.0005, x[1] = 1, x[2] = 1;  // sum 3.0005 vs E = 3
  int32_t cuts = -1;
  ASSERT_EQ(mipcsalldiff_separate_at(env, lp, s, x.data(), 10, 1000, 0, &cuts, nullptr), 0);
  EXPECT_EQ(cuts, 0);
  x[0] = 0;
  ASSERT_EQ(mipcsalldiff_separate_at(env, lp, s, x.data(), 0, 1000, 0, &cuts, nullptr), 0);
  EXPECT_EQ(cuts, 0);
  bruteforce::Mip m = sepgen::not_equal(3, 0, 5, sepgen::all_pairs(3, 0.05));
  for (int c = 0; c < 3; ++c) m.ctype[size_t(c)] = 'C';
  make(m);
  ASSERT_EQ(mipcsalldiff_setup(env, lp, s), 0);
  EXPECT_EQ(mipcsalldiff_data(s), nullptr);
  make(sepgen::not_equal(3, 0, 5, sepgen::all_pairs(3, 1)));
  ASSERT_EQ(zlvparams_set_int(env, 2204, 0), 0);
  ASSERT_EQ(mipcsalldiff_setup(env, lp, s), 0);
  EXPECT_EQ(mipcsalldiff_data(s), nullptr);
  ASSERT_EQ(zlvparams_set_int(env, 2204, 1), 0);
}

TEST_F(AllDiff, SpanTooShortIsInfeasible) {
  // Four columns in [1, 3] cannot differ pairwise: 103 at set-up, and the
  // solve ends infeasible.
  make(sepgen::not_equal(4, 1, 3, sepgen::all_pairs(4, 1)));
  EXPECT_EQ(mipcsalldiff_setup(env, lp, s), 103);
  EXPECT_EQ(mipcsalldiff_data(s), nullptr);
  make(sepgen::not_equal(4, 1, 3, sepgen::all_pairs(4, 1)));
  ASSERT_EQ(ZLVmipopt(handle, lp), 0);
  // Infeasible or unbounded after a presolve with dual reductions.
  EXPECT_EQ(ZLVgetstat(handle, lp), 119);
}

TEST_F(AllDiff, SolvesPermutationModelsToTheirOptimum) {
  // Spacing 2 among four columns in [0, 7] with and without the family.
  const bruteforce::Mip m = sepgen::not_equal(4, 0, 7, sepgen::all_pairs(4, 2));
  const bruteforce::Result best = bruteforce::solve(m);
  ASSERT_TRUE(best.feasible);
  for (int on : {1, 0}) {
    ASSERT_EQ(zlvparams_set_int(env, 2204, on), 0);
    make(m);
    ASSERT_EQ(ZLVmipopt(handle, lp), 0);
    ASSERT_EQ(ZLVgetstat(handle, lp), 101);
    double obj = 0;
    ASSERT_EQ(ZLVgetobjval(handle, lp, &obj), 0);
    EXPECT_NEAR(obj, best.objective, 1e-6);
  }
  ASSERT_EQ(zlvparams_set_int(env, 2204, 1), 0);
}

}  // namespace
