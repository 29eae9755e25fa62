// Problem statistics over the pieces of a model beyond its rows and columns:
// several objectives, quadratic constraints, indicator constraints
// (general-constraint block and indicator set), special ordered sets and
// piecewise-linear constraints,
// each output against a hand count.
#include <gtest/gtest.h>

#include <vector>

#include "zelvo.h"
#include "zelvo/mipext/mipivar.h"
#include "zelvo/model/load.h"

namespace {

// All 85 outputs: ints at o[1..34] and o[65..85], doubles at d[35..64].
int probstats(ZLVCENVptr env, ZLVCLPptr lp, int *o, double *d) {
  return ZLVEgetprobstats(
      env, lp, &o[1], &o[2], &o[3], &o[4], &o[5], &o[6], &o[7], &o[8], &o[9], &o[10], &o[11],
      &o[12], &o[13], &o[14], &o[15], &o[16], &o[17], &o[18], &o[19], &o[20], &o[21], &o[22],
      &o[23], &o[24], &o[25], &o[26], &o[27], &o[28], &o[29], &o[30], &o[31], &o[32], &o[33],
      &o[34], &d[35], &d[36], &d[37], &d[38], &d[39], &d[40], &d[41], &d[42], &d[43], &d[44],
      &d[45], &d[46], &d[47], &d[48], &d[49], &d[50], &d[51], &d[52], &d[53], &d[54], &d[55],
      &d[56], &d[57], &d[58], &d[59], &d[60], &d[61], &d[62], &d[63], &d[64], &o[65], &o[66],
      &o[67], &o[68], &o[69], &o[70], &o[71], &o[72], &o[73], &o[74], &o[75], &o[76], &o[77],
      &o[78], &o[79], &o[80], &o[81], &o[82], &o[83], &o[84], &o[85]);
}

struct Expect {
  int k;
  double value;
};

class ProbStats : public ::testing::Test {
 protected:
  // Columns x0 C [0,10], x1 B, x2 I [0,5], x3 C [0,inf), x4 N [2,6],
  // x5 C free; rows x0 + x3 <= 4 and x2 + x5 >= 1.
  void SetUp() override {
    int st = -1;
    env = ZLVopenZELVO(&st);
    ASSERT_EQ(st, 0);
    lp = ZLVcreateprob(env, &st, "stats");
    ASSERT_EQ(st, 0);
    const double obj[6] = {1, 0, 0, 2, 0, 0};
    const double lb[6] = {0, 0, 0, 0, 2, -1e20};
    const double ub[6] = {10, 1, 5, 1e20, 6, 1e20};
    const char ctype[6] = {'C', 'B', 'I', 'C', 'N', 'C'};
    ASSERT_EQ(ZLVnewcols(env, lp, 6, obj, lb, ub, ctype, nullptr), 0);
    const double rhs[2] = {4, 1};
    const char sense[2] = {'L', 'G'};
    const ZLVNNZ beg[2] = {0, 2};
    const int ind[4] = {0, 3, 2, 5};
    const double val[4] = {1, 1, 1, 1};
    ASSERT_EQ(ZLVaddrows(env, lp, 0, 2, 4, rhs, sense, beg, ind, val, nullptr, nullptr), 0);
  }
  void TearDown() override {
    if (lp) {
      EXPECT_EQ(ZLVfreeprob(env, &lp), 0);
    }
    ZLVcloseZELVO(&env);
  }
  void check(const std::vector<Expect> &want) {
    int o[86] = {};
    double d[86] = {};
    ASSERT_EQ(probstats(env, lp, o, d), 0);
    for (const Expect &e : want) {
      const double got = e.k >= 35 && e.k <= 64 ? d[e.k] : double(o[e.k]);
      EXPECT_EQ(got, e.value) << "output " << e.k;
    }
  }
  void add_everything() {
    // Objectives 1 and 2 with two and one coefficients.
    ASSERT_EQ(ZLVsetnumobjs(env, lp, 3), 0);
    const int oi[2] = {1, 4};
    const double ov[2] = {3, -1};
    ASSERT_EQ(ZLVmultiobjsetobj(env, lp, 1, 2, oi, ov, 0, 1, 0, 0, 0, nullptr), 0);
    ASSERT_EQ(ZLVmultiobjsetobj(env, lp, 2, 1, oi, ov, 0, 1, 0, 0, 0, nullptr), 0);
    // x1 = 1 -> 2 x0 + 0.5 x3 <= 3; x1 = 0 -> -7 x5 = 0; x1 = 1 -> x0 >= -2.
    const int i0[2] = {0, 3};
    const double v0[2] = {2, 0.5};
    ASSERT_EQ(ZLVaddindconstr(env, lp, 1, 0, 2, 3.0, 'L', i0, v0, nullptr), 0);
    const int i1[1] = {5};
    const double v1[1] = {-7};
    ASSERT_EQ(ZLVaddindconstr(env, lp, 1, 1, 1, 0.0, 'E', i1, v1, nullptr), 0);
    const int i2[1] = {0};
    const double v2[1] = {1};
    ASSERT_EQ(ZLVaddindconstr(env, lp, 1, 0, 1, -2.0, 'G', i2, v2, nullptr), 0);
    // Type 1: {x0, x3} and {x1}; type 2: {x2, x4, x1}.
    const char types[3] = {'1', '1', '2'};
    const ZLVNNZ sbeg[3] = {0, 2, 3};
    const int smem[6] = {0, 3, 1, 2, 4, 1};
    const double swt[6] = {1, 2, 1, 1, 2, 3};
    ASSERT_EQ(ZLVaddsos(env, lp, 3, 6, types, sbeg, smem, swt, nullptr), 0);
    // y = f(x) with three and two breakpoints.
    const double px[3] = {0, 1, 2}, py[3] = {0, 1, 4};
    ASSERT_EQ(ZLVaddpwl(env, lp, 5, 0, 0.0, 1.0, 3, px, py, nullptr), 0);
    ASSERT_EQ(ZLVaddpwl(env, lp, 3, 2, 0.0, 0.0, 2, px, py, nullptr), 0);
  }

  ZLVENV *env = nullptr;
  ZLVLP *lp = nullptr;
};

// Outputs that stay in their empty state: quadratic data, and lazy
// constraints and user cuts while the problem has none.
const std::vector<Expect> kEmptyKinds = {
    {20, 0},     {21, 0},    {22, 0},     {23, 0},    {24, 0},     {25, 0},    {26, 0},
    {27, 0},     {45, -1e20}, {46, 1e20}, {47, -1e20}, {48, 1e20}, {49, -1e20}, {50, 1e20},
    {51, -1e20}, {52, 1e20}, {57, -1e20}, {58, 1e20}, {59, -1e20}, {60, 1e20}, {61, -1e20},
    {62, 1e20},  {63, -1e20}, {64, 1e20}, {72, 0},    {73, 0},     {74, 0},    {75, 0},
    {76, 0},     {77, 0},    {78, 0},     {79, 0},    {80, 0},     {81, 0},    {82, 0},
    {83, 0}};

TEST_F(ProbStats, PlainModelHasOneObjectiveAndNoConstraintsOfOtherKinds) {
  check({{1, 1},  {2, 2},     {3, 6},     {4, 2},     {6, 4},     {16, 1},    {17, 1},
         {19, 1}, {28, 0},    {29, 0},    {30, 0},    {31, 0},    {32, 0},    {33, 0},
         {34, 0}, {53, -1e20}, {54, 1e20}, {55, -1e20}, {56, 1e20}, {65, 0},   {66, 0},
         {67, 0}, {68, 0},     {69, 0},    {70, 0},    {71, 0},    {84, 0},    {85, 0}});
  check(kEmptyKinds);
}

TEST_F(ProbStats, CountsObjectivesIndicatorsSetsAndPiecewiseLinear) {
  add_everything();
  check({{1, 3},          // objectives
         {4, 5},          // 2 of the model's objective + 2 + 1
         {28, 3},         // indicator constraints
         {29, 2},         // right-hand sides 3 and -2
         {30, 4},         // linear nonzeros
         {31, 1},         // complemented
         {32, 1},         // 'L'
         {33, 1},         // 'E'
         {34, 1},         // 'G'
         {53, 0.5},       // smallest |coefficient|
         {54, 7},         // largest
         {55, 2},         // smallest |rhs|, the 0 ignored
         {56, 3},
         {65, 3},         // sets
         {66, 2},         // type 1
         {67, 3},         // its members
         {68, 5},         // continuous and binary
         {69, 1},         // type 2
         {70, 3},
         {71, 7},         // binary and integer
         {84, 2},         // piecewise-linear constraints
         {85, 5}});       // their breakpoints
  check(kEmptyKinds);
  // The objective extremes stay those of the model's own objective.
  check({{41, 1}, {42, 2}});
}

TEST_F(ProbStats, LazyConstraintsAndUserCutsByKind) {
  // Lazy: x0 + 3 x3 >= 2 and -0.5 x1 = 0; user cut: 4 x2 <= 7.
  const double lrhs[2] = {2, 0}, lval[3] = {1, 3, -0.5}, urhs[1] = {7}, uval[1] = {4};
  const char lsense[2] = {'G', 'E'}, usense[1] = {'L'};
  const int lbeg[2] = {0, 2}, lind[3] = {0, 3, 1}, ubeg[1] = {0}, uind[1] = {2};
  ASSERT_EQ(ZLVaddlazyconstraints(env, lp, 2, 3, lrhs, lsense, lbeg, lind, lval, nullptr), 0);
  ASSERT_EQ(ZLVaddusercuts(env, lp, 1, 1, urhs, usense, ubeg, uind, uval, nullptr), 0);
  check({{57, 0.5}, {58, 3}, {59, 2}, {60, 2}, {61, 4}, {62, 4}, {63, 7}, {64, 7}, {72, 1}, {73, 1}, {74, 0},
         {75, 1},   {76, 2}, {77, 3}, {78, 1}, {79, 0}, {80, 1}, {81, 0}, {82, 1}, {83, 1}});
}

TEST_F(ProbStats, QuadraticObjectiveColumnsNonzerosAndExtremes) {
  // Q over x0 and x3: diagonal 2 and -0.25, cross terms 3 (both triangles).
  const int qbeg[6] = {0, 2, 2, 2, 4, 4}, qcnt[6] = {2, 0, 0, 2, 0, 0}, qind[4] = {0, 3, 0, 3};
  const double qval[4] = {2, 3, 3, -0.25};
  ASSERT_EQ(ZLVcopyquad(env, lp, qbeg, qcnt, qind, qval), 0);
  check({{20, 2}, {21, 4}, {45, 0.25}, {46, 3}, {22, 0}, {47, -1e20}, {48, 1e20}});
}

TEST_F(ProbStats, QuadraticConstraintsCountsAndExtremes) {
  // 2 x0 + x3 + 3 x0^2 - 0.5 x0 x3 <= 4 and -x5 + x2^2 >= 0.
  const int l0[2] = {0, 3}, r0[2] = {0, 0}, c0[2] = {0, 3};
  const double lv0[2] = {2, 1}, qv0[2] = {3, -0.5};
  ASSERT_EQ(ZLVaddqconstr(env, lp, 2, 2, 4.0, 'L', l0, lv0, r0, c0, qv0, nullptr), 0);
  const int l1[1] = {5}, r1[1] = {2}, c1[1] = {2};
  const double lv1[1] = {-1}, qv1[1] = {1};
  ASSERT_EQ(ZLVaddqconstr(env, lp, 1, 1, 0.0, 'G', l1, lv1, r1, c1, qv1, nullptr), 0);
  check({{22, 2}, {23, 1}, {24, 1}, {25, 1}, {26, 3}, {27, 3}, {47, 0.5}, {48, 3}, {49, 1},
         {50, 2}, {51, 4}, {52, 4}, {20, 0}, {45, -1e20}});
}

TEST_F(ProbStats, SetsAndPiecewiseLinearCountOnlyForAMixedIntegerProblem) {
  add_everything();
  const int32_t type = lp->probtype;
  lp->probtype = ZLV_PROB_LP;
  check({{28, 3}, {30, 4}, {65, 0}, {66, 0}, {67, 0}, {68, 0}, {69, 0}, {70, 0}, {71, 0},
         {84, 0}, {85, 0}});
  lp->probtype = type;
}

TEST_F(ProbStats, MemberClassOfEachKindAlone) {
  // One type-1 set per case; a set without members has class 0.
  struct Case {
    std::vector<int> members;
    int cls;
  };
  const std::vector<Case> cases = {
      {{0, 3}, 1}, {{1}, 2}, {{2, 4}, 3}, {{0, 1, 2}, 4}, {{0, 2}, 6}, {{}, 0}};
  for (const Case &c : cases) {
    ASSERT_EQ(ZLVdelsos(env, lp, 0, ZLVgetnumsos(env, lp) - 1), 0);
    const char t = '1';
    const ZLVNNZ beg = 0;
    std::vector<double> w;
    for (size_t k = 0; k < c.members.size(); ++k) w.push_back(double(k + 1));
    ASSERT_EQ(ZLVaddsos(env, lp, 1, ZLVNNZ(c.members.size()), &t, &beg, c.members.data(),
                        w.data(), nullptr),
              0);
    SCOPED_TRACE(c.cls);
    check({{65, 1}, {66, 1}, {67, double(c.members.size())}, {68, double(c.cls)}, {69, 0}, {70, 0},
           {71, 0}});
  }
}

// The reduced indicator set, for a problem without a general-constraint
// block: each constraint bounds one column with coefficient 1.
TEST_F(ProbStats, IndicatorSetWithoutBlock) {
  IndicatorSet *set = nullptr;
  ASSERT_EQ(mipivar_create(env, 2, &set), 0);
  lp->lpdata->indset = set;
  ASSERT_EQ(mipivar_add(env, set, 1, 0, 0, 'L', 4.0, -1, nullptr), 0);
  ASSERT_EQ(mipivar_add(env, set, 1, 3, 1, 'G', 0.0, -1, nullptr), 0);
  check({{28, 2}, {29, 1}, {30, 2}, {31, 1}, {32, 1}, {33, 0}, {34, 1}, {53, 1}, {54, 1},
         {55, 4}, {56, 4}});
}

// With a block, the set is the reduced form built from it and is not
// counted again.
TEST_F(ProbStats, IndicatorBlockCountsOverItsReducedSet) {
  add_everything();
  IndicatorSet *set = nullptr;
  ASSERT_EQ(mipivar_create(env, 1, &set), 0);
  lp->lpdata->indset = set;
  ASSERT_EQ(mipivar_add(env, set, 1, 0, 0, 'L', 9.0, -1, nullptr), 0);
  check({{28, 3}, {29, 2}, {30, 4}, {56, 3}});
}

}  // namespace
