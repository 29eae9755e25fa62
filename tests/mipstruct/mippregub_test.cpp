// GUB and cardinality rows, switch links and counting columns: the worked
// cases of each reduction, and every pass against enumeration on tiny
// generated problems built from set-packing rows, switched columns and
// counting rows.
#include <gtest/gtest.h>

#include <random>

#include "mippass_fixture.h"
#include "support/failalloc.h"
#include "switch_fixture.h"
#include "zelvo/mipstruct/mippregub.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/model/load.h"
#include "zelvo/presolve/preadv.h"
#include "zelvo/presolve/presolve_lp.h"
#include "zelvo/presolve/preutil.h"

namespace {

using bruteforce::Mip;
using bruteforce::Row;
using mippass::PassFixture;

class GubPassTest : public PassFixture {
 protected:
  int gub(int first_round = 0) {
    double effort = 0;
    return mippregub_reduce(env, lp, first_round, &effort);
  }
  int counting() { return mippregub_counting_columns(env, lp); }

  // A point of the reduced problem in the original columns, with the
  // substitutions the passes recorded replayed.
  std::vector<double> expand_all(const PresolveState *ps, const std::vector<int> &cols,
                                 const std::vector<double> &x) const {
    std::vector<double> full(size_t(ps->ncols));
    for (int32_t j = 0; j < ps->ncols; ++j) full[size_t(j)] = fixed_value(ps, j);
    for (size_t t = 0; t < cols.size(); ++t) full[size_t(cols[t])] = x[t];
    for (const AuxReductionRecord *r = ps->aux_reduction_top; r != nullptr; r = r->next) {
      if (r->count < 0) continue;
      double v = r->value;
      for (int32_t k = 0; k < r->count; ++k) v += r->values[k] * full[size_t(r->indices[k])];
      full[size_t(r->column)] = v;
    }
    full.resize(size_t(original.cols()));
    return full;
  }
  // Same optimum, and the reduced optimum is feasible and optimal on the
  // original problem; 1117 only for an infeasible one.
  void check(int status, const std::string &what) {
    const bruteforce::Result before = bruteforce::solve(original);
    if (status == 1117) {
      EXPECT_FALSE(before.feasible) << what;
      return;
    }
    ASSERT_EQ(status, 0) << what;
    const PresolveState *ps = lp->presolve;
    std::vector<int> cols;
    const Mip r = reduced(ps, original.objsen, &cols);
    const bruteforce::Result after = bruteforce::solve(r);
    ASSERT_EQ(after.feasible, before.feasible) << what;
    if (!before.feasible) return;
    EXPECT_NEAR(after.objective, before.objective, 1e-7) << what;
    const std::vector<double> x = expand_all(ps, cols, after.x);
    EXPECT_TRUE(bruteforce::feasible(original, x)) << what;
    EXPECT_NEAR(bruteforce::objective(original, x), before.objective, 1e-7) << what;
  }
};

using switchfix::make;

// ---- Marks and links ------------------------------------------------------------------

TEST_F(GubPassTest, MarkSetStampsAndWrap) {
  MarkSet s{};
  ASSERT_EQ(markset_create(env, &s, 4), 0);
  s.marks[3] = 1;  // bit 0 is a flag of its own
  EXPECT_EQ(markset_test_and_mark(&s, 3), 0);
  EXPECT_EQ(markset_test_and_mark(&s, 3), 1);
  EXPECT_EQ(s.marks[3] & 1, 1);
  markset_next_stamp(env, &s);
  EXPECT_FALSE(markset_marked(&s, 3));
  // Run the stamp through the whole range: a stale mark never matches.
  markset_test_and_mark(&s, 0);
  s.stamp = 2147483646;
  markset_next_stamp(env, &s);
  EXPECT_LT(s.stamp, 0);
  s.stamp = -6;
  markset_next_stamp(env, &s);
  EXPECT_EQ(s.stamp, -4);
  markset_test_and_mark(&s, 1);
  markset_next_stamp(env, &s);
  EXPECT_EQ(s.stamp, 2);
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(markset_marked(&s, i)) << i;
  EXPECT_EQ(s.marks[3], 1);
  markset_free(env, &s);
}

TEST_F(GubPassTest, SwitchLinksOfTwoEntryRows) {
  struct Case {
    const char *what;
    double ax, rhs;
    char xtype;
    int at0, at1;
  } cases[] = {
      {"x + z <= 1, x integer: z at 1 forces x to 0", 1, 1, 'I', 0, 1},
      {"2x + z <= 1.5, x integer: both values force x", 2, 1.5, 'I', 1, 1},
      {"2x + z <= 1.5, x continuous: neither", 2, 1.5, 'C', 0, 0},
  };
  for (const Case &c : cases) {
    PresolveState *ps =
        build(make({0, 0}, {0, 0}, {5, 1}, std::string{c.xtype, 'B'}, {{'L', c.rhs, 0, {0, 1}, {c.ax, 1}}}));
    std::vector<SwitchLink *> h0(2), h1(2);
    std::vector<SwitchLink> store(2);
    int32_t n0 = -1, n1 = -1;
    EXPECT_EQ(mippregub_collect_switch_links(env, ps, h0.data(), h1.data(), store.data(), nullptr,
                                             &n0, &n1),
              0);
    EXPECT_EQ(n0, c.at0) << c.what;
    EXPECT_EQ(n1, c.at1) << c.what;
    if (c.at1 == 1) {
      ASSERT_NE(h1[0], nullptr);
      EXPECT_EQ(h1[0]->sw, 1);
    }
  }
}

// x (0) counts z1..z4 (1..4); y1..y4 (5..8) in [0, 1] switched off by z.
Mip counting_model(double xub, double erhs, double zcoef) {
  Mip m = make({0, 1, 1, 1, 1, 0, 0, 0, 0}, std::vector<double>(9, 0),
               {xub, 1, 1, 1, 1, 1, 1, 1, 1}, "IBBBBCCCC", {});
  m.rows.push_back({'E', erhs, 0, {0, 1, 2, 3, 4}, {1, -1, -1, -1, -1}});
  m.rows.push_back({'G', 5, 0, {1, 2, 3, 4, 5, 6, 7, 8},
                    {zcoef, zcoef, zcoef, zcoef, 1, 1, 1, 1}});
  for (int t = 0; t < 4; ++t) m.rows.push_back({'L', 0, 0, {5 + t, 1 + t}, {1, -1}});
  return m;
}

// ---- Worked cases of the passes ---------------------------------------------------------

// x1..x3 binaries (0..2), y (3) in [0, 1]; rows numbered as written.
TEST_F(GubPassTest, WorkedExamples) {
  enum Pass { kGub, kCounting, kSplit };
  enum Expect { kDropped, kKept, kLowerBound, kRowsAdded };
  struct Case {
    const char *what;
    Mip mip;
    Pass pass;
    Expect expect;
    int index;     // row or column looked at
    double value;  // the bound, or the rows added
  };
  const Mip redundant = make({-1, -1, -1, -1}, {0, 0, 0, 0}, {1, 1, 1, 1}, "BBBI",
                             {{'L', 1, 0, {0, 1, 2}, {1, 1, 1}}, {'L', 2, 0, {0, 1, 2, 3}, {1, 1, 1, 1}}});
  Mip tight = redundant;
  tight.rows[1].rhs = 1;  // itself a GUB row: only a cover, never examined
  // x1, x2 in [0, 8] with x1 <= 8z, x2 <= 8(1 - z): never nonzero together.
  const Mip shared = make({-1, -1, 0}, {0, 0, 0}, {8, 8, 1}, "IIB",
                          {{'L', 10, 0, {0, 1}, {1, 1}}, {'L', 0, 0, {0, 2}, {1, -8}},
                           {'L', 8, 0, {1, 2}, {1, 8}}});
  Mip shared7 = shared;
  shared7.rows[0].rhs = 7;
  // In less-than form 3x1 + 2x2 <= 2 with switches of one set-packing row:
  // the largest single term 15 is above 2.
  const Mip clique = make({-1, -1, 1, 1}, {0, 0, 0, 0}, {5, 5, 1, 1}, "IIBB",
                          {{'G', -2, 0, {0, 1}, {-3, -2}}, {'L', 0, 0, {0, 2}, {1, -5}},
                           {'L', 0, 0, {1, 3}, {1, -5}}, {'L', 1, 0, {2, 3}, {1, 1}}});
  Mip clique_big = clique;
  clique_big.rows[0].rhs = -15;  // 3x1 + 2x2 <= 15: the largest single term fits
  // x1 + .. + x4 <= 10 with xi <= 8 zi: z1, z2, z3 share one set-packing
  // row and z1, z2, z4 another, but z3 and z4 none, so x3 = x4 = 8 is
  // allowed and the row is not redundant.
  const Mip split_clique = make({-1, -1, -1, -1, 0, 0, 0, 0, 0, 0}, std::vector<double>(10, 0.0),
                                {8, 8, 8, 8, 1, 1, 1, 1, 1, 1}, "IIIIBBBBBB",
                                {{'L', 10, 0, {0, 1, 2, 3}, {1, 1, 1, 1}},
                                 {'L', 0, 0, {0, 4}, {1, -8}},
                                 {'L', 0, 0, {1, 5}, {1, -8}},
                                 {'L', 0, 0, {2, 6}, {1, -8}},
                                 {'L', 0, 0, {3, 7}, {1, -8}},
                                 {'L', 1, 0, {4, 5, 6, 8}, {1, 1, 1, 1}},
                                 {'L', 1, 0, {4, 5, 7, 9}, {1, 1, 1, 1}}});
  // z1 + z2 + z3 + z4 + 2y <= 4 covered by the cardinality row
  // z1 + ... + z4 <= 2: the group adds at most 2. Cardinality rows are only
  // detected when the problem has a column other than a binary.
  const Mip card = make({-1, -1, -1, -1, -1}, {0, 0, 0, 0, 0}, {1, 1, 1, 1, 1}, "BBBBI",
                        {{'L', 2, 0, {0, 1, 2, 3}, {1, 1, 1, 1}},
                         {'L', 4, 0, {0, 1, 2, 3, 4}, {1, 1, 1, 1, 2}}});
  Mip card_binary = card;
  card_binary.ctype = "BBBBB";
  switchfix::SplitModel split;
  switchfix::split_model(&split, 1, 10, "CCB", 2);
  const Case cases[] = {
      {"group maximum 1 makes x1 + x2 + x3 + y <= 2 redundant", redundant, kGub, kDropped, 1, 0},
      {"x1 + x2 + x3 + y <= 1 is a cover and stays", tight, kGub, kKept, 1, 0},
      {"shared switch drops x1 + x2 <= 10", shared, kGub, kDropped, 0, 0},
      {"shared switch keeps x1 + x2 <= 7", shared7, kGub, kKept, 0, 0},
      {"switch clique keeps 3x1 + 2x2 <= 2", clique, kGub, kKept, 0, 0},
      {"switch clique drops 3x1 + 2x2 <= 15", clique_big, kGub, kDropped, 0, 0},
      {"switch clique keeps a row whose switches share no one set-packing row", split_clique, kGub, kKept, 0,
       0},
      {"a cardinality cover makes the row redundant", card, kGub, kDropped, 1, 0},
      {"a pure binary problem has no cardinality covers", card_binary, kGub, kKept, 1, 0},
      {"pair values 4: the counting column counts at least 2", counting_model(2, 0, 3), kCounting,
       kLowerBound, 0, 2},
      {"a larger count limit keeps the bound 2", counting_model(3, 0, 3), kCounting, kLowerBound, 0,
       2},
      {"split halves p, n with p switched by z: n + 10z <= 10", split.mip, kSplit, kRowsAdded, 0,
       1},
  };
  for (const Case &c : cases) {
    PresolveState *ps = build(c.mip);
    const int32_t rows0 = ps->nrows;
    int s = 0;
    if (c.pass == kGub) s = gub();
    else if (c.pass == kCounting) s = counting();
    else s = mipprecomp_split_complementarity(env, ps, lp, &split.cand, nullptr, nullptr);
    switch (c.expect) {
      case kDropped: EXPECT_LT(ps->row_count[c.index], 0) << c.what; break;
      case kKept: EXPECT_GE(ps->row_count[c.index], 0) << c.what; break;
      case kLowerBound: EXPECT_EQ(ps->lb[c.index], c.value) << c.what; break;
      case kRowsAdded:
        ASSERT_EQ(ps->nrows - rows0, int32_t(c.value)) << c.what;
        // n + 10z <= 10
        EXPECT_EQ(ps->rhs[rows0], 10.0);
        ASSERT_EQ(ps->row_end[rows0] - ps->row_start[rows0], 2);
        EXPECT_EQ(ps->row_colidx[ps->row_start[rows0]], 1);
        EXPECT_EQ(ps->row_value[ps->row_start[rows0] + 1], 10.0);
        break;
    }
    check(s, c.what);
  }
}

TEST_F(GubPassTest, InfeasibilityFromGroupBounds) {
  struct Case {
    const char *what;
    Mip mip;
    const char *message;
  };
  const Case cases[] = {
      // At most one of x1..x3 is 1, so x1 + x2 + x3 + y1 + y2 >= 3.5 cannot
      // hold although its plain maximum is 5.
      {"a row beyond its group maximum",
       make({0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, {1, 1, 1, 1, 1}, "BBBII",
            {{'L', 1, 0, {0, 1, 2}, {1, 1, 1}},
             {'G', 3.5, 0, {0, 1, 2, 3, 4}, {1, 1, 1, 1, 1}}}),
       "Implied bounds make row 'r2' infeasible.\n"},
      // One row needs y >= 1, the other y <= 0.25: the new bounds cross.
      {"crossing new bounds",
       make({0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, {1, 1, 1, 1, 1}, "BBBIB",
            {{'L', 1, 0, {0, 1, 2}, {1, 1, 1}},
             {'G', 3, 0, {0, 1, 2, 3, 4}, {1, 1, 1, 2, 1}},
             {'G', 1.5, 0, {0, 1, 2, 3, 4}, {1, 1, 1, -2, 1}}}),
       "Bound infeasibility column 'x4'.\n"},
  };
  for (const Case &c : cases) {
    build(c.mip);
    mippass::collected.clear();
    collect();
    const int s = gub();
    EXPECT_EQ(s, 1117) << c.what;
    EXPECT_NE(mippass::collected.find(c.message), std::string::npos) << mippass::collected;
    check(s, c.what);
  }
}

TEST_F(GubPassTest, GroupBoundsFixAndSubstitute) {
  // x1 + x2 + x3 + 2y + w >= 3 with the x in one set-packing row forces
  // y = 1 (the bound step).
  PresolveState *ps = build(make({1, 1, 1, 1, 1}, {0, 0, 0, 0, 0}, {1, 1, 1, 1, 1}, "BBBIB",
                                 {{'L', 1, 0, {0, 1, 2}, {1, 1, 1}},
                                  {'G', 3, 0, {0, 1, 2, 3, 4}, {1, 1, 1, 2, 1}}}));
  int s = gub();
  EXPECT_TRUE(ps->col_count0[3] < 0 || ps->lb[3] == 1) << "y held at 1";
  check(s, "bound from the group");
  // x1 + x2 + x3 + w = 2 with w in [0, 2] a zero-cost singleton:
  // w = 2 - (x1 + x2 + x3) stays in [1, 2] for every point of the
  // set-packing row, so w leaves with the row.
  ps = build(make({-1, -2, -3, 0}, {0, 0, 0, 0}, {1, 1, 1, 2}, "BBBI",
                  {{'L', 1, 0, {0, 1, 2}, {1, 1, 1}}, {'E', 2, 0, {0, 1, 2, 3}, {1, 1, 1, 1}}}));
  s = gub();
  EXPECT_LT(ps->col_count0[3], 0);
  EXPECT_LT(ps->row_count[1], 0);
  check(s, "implied-free singleton");
  // With coefficient 3 on an integer w the row cannot go: w would have to
  // take (3 - x1 - x2 - x3) / 3, fractional at most points.
  ps = build(make({-1, -2, -3, 0}, {0, 0, 0, 0}, {1, 1, 1, 1}, "BBBI",
                  {{'L', 1, 0, {0, 1, 2}, {1, 1, 1}}, {'E', 3, 0, {0, 1, 2, 3}, {1, 1, 1, 3}}}));
  s = gub();
  EXPECT_GE(ps->row_count[1], 0);
  check(s, "integer singleton of coefficient 3 stays");
  // A continuous singleton goes with an integral coefficient only (the
  // enumeration takes integer points, so only the decision is checked).
  for (double a : {2.0, 2.5}) {
    ps = build(make({-1, -2, -3, 0}, {0, 0, 0, 0}, {1, 1, 1, 2}, "BBBC",
                    {{'L', 1, 0, {0, 1, 2}, {1, 1, 1}}, {'E', 2, 0, {0, 1, 2, 3}, {1, 1, 1, a}}}));
    EXPECT_EQ(gub(), 0);
    EXPECT_EQ(ps->row_count[1] < 0, a == 2.0) << a;
    EXPECT_EQ(ps->col_count0[3] < 0, a == 2.0) << a;
  }
}

TEST_F(GubPassTest, FirstRoundLeavesColumnsOfShortEqualities) {
  // As above with y in [0, 2]: its lower bound rises to 1; with y also in
  // the equality y + v = 1 the driver's first round leaves its bounds to
  // the substitutions.
  for (int first : {0, 1}) {
    PresolveState *ps = build(make({1, 1, 1, 1, 1, 0}, {0, 0, 0, 0, 0, 0}, {1, 1, 1, 2, 1, 1},
                                   "BBBIBI",
                                   {{'L', 1, 0, {0, 1, 2}, {1, 1, 1}},
                                    {'G', 3, 0, {0, 1, 2, 3, 4}, {1, 1, 1, 2, 1}},
                                    {'E', 1, 0, {3, 5}, {1, 1}}}));
    const int s = gub(first);
    EXPECT_EQ(ps->lb[3], first == 0 ? 1.0 : 0.0) << first;
    check(s, "first round " + std::to_string(first));
  }
}

TEST_F(GubPassTest, EachBoundChangeCountsOnce) {
  // x1 + x2 + x3 + 2y + w >= 3 over the set-packing row x1 + x2 + x3 <= 1
  // needs y >= 1: y in [0, 2] gets one new bound, y in [0, 1] is fixed.
  for (double yub : {2.0, 1.0}) {
    PresolveState *ps = build(make({1, 1, 1, 1, 1}, {0, 0, 0, 0, 0}, {1, 1, 1, yub, 1}, "BBBIB",
                                   {{'L', 1, 0, {0, 1, 2}, {1, 1, 1}},
                                    {'G', 3, 0, {0, 1, 2, 3, 4}, {1, 1, 1, 2, 1}}}));
    const int64_t before = ps->bounds_tightened;
    const int s = gub();
    ASSERT_EQ(s, 0);
    EXPECT_EQ(ps->lb[3], 1.0) << yub;
    EXPECT_EQ(ps->bounds_tightened - before, 1) << yub;
    check(s, "y up to " + std::to_string(yub));
  }
}

TEST_F(GubPassTest, BoundApplicationCoversEveryTouchedColumn) {
  // A set-packing row and, in a row of its own, z + v + u >= 2 with the
  // general integer z held at 1 by its bounds and no bound proposed for it.
  // Without tracking the bound application runs over every column and
  // fixes z; in list mode over the columns of the listed rows: z only when
  // its row is listed. Twenty pairs of binaries in redundant rows keep the
  // listed rows few enough for list mode.
  const int n = 46;
  std::vector<bruteforce::Row> rows = {{'L', 1, 0, {0, 1, 2}, {1, 1, 1}}, {'G', 2, 0, {3, 4, 5}, {1, 1, 1}}};
  for (int q = 6; q + 1 < n; q += 2) rows.push_back({'L', 2, 0, {q, q + 1}, {1, 1}});
  std::string types(size_t(n), 'B');
  types[3] = 'I';
  std::vector<double> lb(size_t(n), 0);
  lb[3] = 1;
  const bruteforce::Mip m = make(std::vector<double>(size_t(n), 1), lb, std::vector<double>(size_t(n), 1), types, rows);
  struct Case {
    const char *what;
    std::vector<int32_t> listed;  // empty: no tracking
    bool z_fixed;
  };
  const Case cases[] = {{"untracked", {}, true}, {"z's row listed", {0, 1}, true}, {"z's row not listed", {0}, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    PresolveState *ps = build(m);
    ASSERT_GT(ps->col_count0[3], 0);
    if (!c.listed.empty()) {
      ASSERT_EQ(presolve_start_tracking(env, ps), 0);
      PresolveChangeLists &L = ps->changes;
      int32_t *list = L.track_mode == 1 ? L.rows1_list : L.rows2_list;
      int32_t &len = L.track_mode == 1 ? L.rows1_pass_len : L.rows2_pass_len;
      for (size_t k = 0; k < c.listed.size(); ++k) list[k] = c.listed[k];
      len = int32_t(c.listed.size());
    }
    ASSERT_EQ(gub(), 0);
    EXPECT_EQ(ps->col_count0[3] <= 0, c.z_fixed);
    if (c.z_fixed) { EXPECT_EQ(fixed_value(ps, 3), 1.0); }
  }
}

TEST_F(GubPassTest, TrackedChangesLimitTheRowsExamined) {
  // The covered row of the case above (columns 0-4, y must reach 1), far
  // from two changed rows over the same three columns 5-7; 20 pairs of
  // binaries in redundant rows make up 22 rows over 48 columns. The changed
  // rows touch 3 columns (6 entries): few enough for list mode, so the far
  // row is not examined. Without tracking every row is.
  std::vector<bruteforce::Row> rows = {{'L', 1, 0, {0, 1, 2}, {1, 1, 1}},
                                       {'G', 3, 0, {0, 1, 2, 3, 4}, {1, 1, 1, 2, 1}},
                                       {'L', 2, 0, {5, 6, 7}, {1, 1, 1}},
                                       {'L', 3, 0, {5, 6, 7}, {1, 1, 1}}};
  const int n = 28;
  for (int q = 8; q + 1 < n; ++q) rows.push_back({'L', 2, 0, {q, q + 1}, {1, 1}});
  std::string types(size_t(n), 'B');
  types[3] = 'I';
  std::vector<double> ub(size_t(n), 1);
  ub[3] = 2;
  for (bool tracked : {false, true}) {
    SCOPED_TRACE(tracked ? "tracked" : "untracked");
    PresolveState *ps = build(make(std::vector<double>(size_t(n), 1), std::vector<double>(size_t(n), 0), ub,
                                   types, rows));
    ASSERT_GE(ps->nrows, 21);
    if (tracked) {
      ASSERT_EQ(presolve_start_tracking(env, ps), 0);
      PresolveChangeLists &L = ps->changes;
      int32_t *list = L.track_mode == 1 ? L.rows1_list : L.rows2_list;
      int32_t &len = L.track_mode == 1 ? L.rows1_pass_len : L.rows2_pass_len;
      list[0] = 2;
      list[1] = 3;
      len = 2;
    }
    ASSERT_EQ(gub(), 0);
    EXPECT_EQ(ps->lb[3], tracked ? 0.0 : 1.0);
  }
}

TEST_F(GubPassTest, CoefficientsShrinkInsideGroups) {
  // 5x1 + 5x2 + 4y <= 6 with x1 + x2 <= 1 and y binary: the row's maximum 9
  // exceeds 6 and the coefficients shrink; the integer points stay.
  PresolveState *ps = build(make({-3, -2, -2}, {0, 0, 0}, {1, 1, 1}, "BBB",
                                 {{'L', 1, 0, {0, 1}, {1, 1}}, {'L', 6, 0, {0, 1, 2}, {5, 5, 4}}}));
  const int64_t before = ps->coefs_modified;
  const int s = gub();
  EXPECT_GT(ps->coefs_modified, before);
  check(s, "coefficient step");
}

TEST_F(GubPassTest, AllIntegerRowsRaiseNegativeCoefficients) {
  // -3x1 - 3x2 + x3 + x4 + x5 + x6 <= 0.6 over three set-packing pairs:
  // the activity is integral, so it is at most 0; with the groups' maximum 2
  // a coefficient below 0 - 2 becomes -2. Rounding 0.6 up instead would give
  // -1 and cut off x1 = x3 = x5 = 1 (activity -1), the optimum.
  PresolveState *ps = build(make({-1, 0, -1, 0, -1, 0}, std::vector<double>(6, 0),
                                 std::vector<double>(6, 1), "BBBBBB",
                                 {{'L', 1, 0, {0, 1}, {1, 1}},
                                  {'L', 1, 0, {2, 3}, {1, 1}},
                                  {'L', 1, 0, {4, 5}, {1, 1}},
                                  {'L', 0.6, 0, {0, 1, 2, 3, 4, 5}, {-3, -3, 1, 1, 1, 1}}}));
  const int s = gub();
  ASSERT_EQ(s, 0);
  for (int64_t k = ps->row_start[3]; k < ps->row_end[3]; ++k) {
    if (ps->row_colidx[k] <= 1) {
      EXPECT_EQ(ps->row_value[k], -2.0);
    }
  }
  check(s, "all-integer step");
}

// ---- Counting columns ------------------------------------------------------------------

TEST_F(GubPassTest, RowsThatCountNothingGiveNoBound) {
  struct Case {
    const char *what;
    double xub, erhs, zcoef, lb;
  } cases[] = {
      // x = z1 + ... + z4 - 1: two binaries needed means x >= 1 only; the
      // row is no counting row, and no bound of 2 cuts off Σz = 2.
      {"right-hand side -1 is not counted", 2, -1, 3, 0},
      {"a coefficient 2 on the binaries in the count row", 2, 0, 3, -1},
  };
  for (const Case &c : cases) {
    Mip m = counting_model(c.xub, c.erhs, c.zcoef);
    if (c.lb < 0) m.rows[0].vals[1] = -2;  // not a unit count
    PresolveState *ps = build(m);
    const int s = counting();
    EXPECT_EQ(ps->lb[0], c.lb < 0 ? 0 : c.lb) << c.what;
    check(s, c.what);
  }
}

TEST_F(GubPassTest, VariableLowerBoundScalesByTheColumnCoefficient) {
  // x = z1 + z2 <= 1 and z1 + z2 + 3y1 + 3y2 >= 4 with y <= z: with z1 = 1
  // the row needs 3y1 >= 3, so y1 >= z1, not y1 >= 3 z1 (which would leave
  // no feasible point).
  Mip m = make({0, 1, 1, 1, 1}, {0, 0, 0, 0, 0}, {1, 1, 1, 1, 1}, "IBBCC",
               {{'E', 0, 0, {0, 1, 2}, {1, -1, -1}},
                {'G', 4, 0, {1, 2, 3, 4}, {1, 1, 3, 3}},
                {'L', 0, 0, {3, 1}, {1, -1}},
                {'L', 0, 0, {4, 2}, {1, -1}}});
  PresolveState *ps = build(m);
  const int32_t rows0 = ps->nrows;
  const int s = counting();
  ASSERT_EQ(s, 0);
  ASSERT_EQ(ps->nrows, rows0 + 2);
  for (int32_t i = rows0; i < ps->nrows; ++i) {
    ASSERT_EQ(ps->row_count[i], 2);
    for (int64_t k = ps->row_start[i]; k < ps->row_end[i]; ++k)
      EXPECT_EQ(ps->row_value[k], ps->ctype[ps->row_colidx[k]] == 'B' ? 1.0 : -1.0);
  }
  check(s, "variable lower bounds");
}

TEST_F(GubPassTest, VariableLowerBoundKeepsTheSwitchItWasDerivedWith) {
  // x = z1 + z2 + z3 <= 1; y1 <= z1 and y1 <= z2. The row
  // z1 + z2 + z3 + 3y1 + 3y2 + 3y3 >= 4 gives y1 >= z2 (y1 read with z2),
  // y2 >= z1 and y3 >= z3. The later row z1 + z2 + z3 + v + y1 + 0.5w >= 1
  // reads y1 with z1 (v took z2) and is then rejected: y1 >= z1 would cut
  // off every solution with z1 = 1, the only ones that leave z3 at 0.
  // Columns: x 0, z 1..3, v 4, y1..y3 5..7, w 8.
  Mip m = make({0, 0, 0, 1, 0, 0, 0, 0, 0}, std::vector<double>(9, 0), std::vector<double>(9, 1),
               "IBBBCCCCC",
               {{'E', 0, 0, {0, 1, 2, 3}, {1, -1, -1, -1}},
                {'G', 4, 0, {1, 2, 3, 5, 6, 7}, {1, 1, 1, 3, 3, 3}},
                {'G', 1, 0, {1, 2, 3, 4, 5, 8}, {1, 1, 1, 1, 1, 0.5}},
                {'L', 0, 0, {5, 1}, {1, -1}},
                {'L', 0, 0, {5, 2}, {1, -1}},
                {'L', 0, 0, {6, 1}, {1, -1}},
                {'L', 0, 0, {7, 3}, {1, -1}},
                {'L', 0, 0, {4, 2}, {1, -1}}});
  PresolveState *ps = build(m);
  const int32_t rows0 = ps->nrows;
  const int s = counting();
  ASSERT_EQ(s, 0);
  EXPECT_EQ(ps->lb[0], 1);
  ASSERT_EQ(ps->nrows, rows0 + 3);
  for (int32_t i = rows0; i < ps->nrows; ++i) {
    ASSERT_EQ(ps->row_count[i], 2);
    int32_t y = -1, z = -1;
    for (int64_t k = ps->row_start[i]; k < ps->row_end[i]; ++k)
      (ps->ctype[ps->row_colidx[k]] == 'B' ? z : y) = ps->row_colidx[k];
    if (y == 5) {
      EXPECT_EQ(z, 2);
    }
  }
  check(s, "switch of a variable lower bound");
}

// ---- Against enumeration -----------------------------------------------------------------

// Binaries z (first nb columns), integer columns switched by them, a
// counting column, set-packing and cardinality rows and random rows.
Mip random_switch_mip(std::mt19937 &g) {
  std::uniform_int_distribution<int> coin(0, 1), coef(-3, 3), cost(-4, 4), pick(0, 9);
  Mip m;
  m.objsen = coin(g) ? 1 : -1;
  const int nb = 5, nx = 3;
  for (int j = 0; j < nb; ++j) {
    m.obj.push_back(cost(g));
    m.lb.push_back(0);
    m.ub.push_back(1);
    m.ctype.push_back('B');
  }
  for (int j = 0; j < nx; ++j) {
    m.obj.push_back(cost(g));
    m.lb.push_back(0);
    m.ub.push_back(1 + coin(g) + coin(g));
    m.ctype.push_back('I');
    const int z = std::uniform_int_distribution<int>(0, nb - 1)(g);
    const double U = m.ub.back();
    if (coin(g)) m.rows.push_back({'L', 0, 0, {nb + j, z}, {1, -U}});
    else m.rows.push_back({'L', U, 0, {nb + j, z}, {1, U}});
  }
  // Counting column over the first four binaries.
  const int x = nb + nx;
  m.obj.push_back(0);
  m.lb.push_back(0);
  m.ub.push_back(1 + coin(g));
  m.ctype.push_back('I');
  m.rows.push_back({'E', 0, 0, {x, 0, 1, 2, 3}, {1, -1, -1, -1, -1}});
  // Set-packing and cardinality rows over the binaries.
  for (int t = 0; t < 2; ++t) {
    Row r{'L', double(1 + (t == 1 && coin(g))), 0, {}, {}};
    for (int j = 0; j < nb; ++j)
      if (pick(g) < 6) {
        r.cols.push_back(j);
        r.vals.push_back(1 + (coin(g) && r.rhs > 1 ? 1 : 0));
      }
    if (r.cols.size() >= 2) m.rows.push_back(r);
  }
  // Random rows over everything.
  const int n = m.cols();
  for (int t = 0; t < 3; ++t) {
    Row r{"LGE"[std::uniform_int_distribution<int>(0, 2)(g)], 0, 0, {}, {}};
    double mid = 0;
    for (int j = 0; j < n; ++j) {
      if (pick(g) < 5) continue;
      const int a = coef(g);
      if (a == 0) continue;
      r.cols.push_back(j);
      r.vals.push_back(a);
      mid += a * m.ub[size_t(j)] / 2;
    }
    if (r.cols.empty()) continue;
    r.rhs = std::round(mid) + std::uniform_int_distribution<int>(-2, 2)(g);
    if (r.sense == 'E' && coin(g)) r.sense = 'L';
    m.rows.push_back(r);
  }
  return m;
}

// Binaries in set-packing pairs and triples under rows of small integer
// coefficients of both signs, some with a fractional right-hand side.
Mip random_packing_mip(std::mt19937 &g) {
  std::uniform_int_distribution<int> coin(0, 1), coef(-3, 3), cost(-3, 3);
  Mip m;
  m.objsen = coin(g) ? 1 : -1;
  const int n = 8;
  for (int j = 0; j < n; ++j) {
    m.obj.push_back(cost(g));
    m.lb.push_back(0);
    m.ub.push_back(1);
    m.ctype.push_back('B');
  }
  m.rows.push_back({'L', 1, 0, {0, 1, 2}, {1, 1, 1}});
  m.rows.push_back({'L', 1, 0, {3, 4}, {1, 1}});
  m.rows.push_back({'L', 1, 0, {5, 6, 7}, {1, 1, 1}});
  for (int t = 0; t < 2; ++t) {
    Row r{coin(g) ? 'L' : 'G', 0, 0, {}, {}};
    double mx = 0;
    for (int j = 0; j < n; ++j) {
      const int a = coef(g);
      if (a == 0) continue;
      r.cols.push_back(j);
      r.vals.push_back(a);
      mx += a > 0 ? a : 0;
    }
    if (r.cols.empty()) continue;
    r.rhs = std::uniform_int_distribution<int>(-2, int(mx))(g) + (coin(g) ? 0.5 : 0.0);
    if (r.sense == 'G') r.rhs -= 2;
    m.rows.push_back(r);
  }
  return m;
}

TEST_F(GubPassTest, PassesKeepTheOptimumOfGeneratedProblems) {
  std::mt19937 g(20261229);
  int reduced_rows = 0;
  for (int seed = 0; seed < 300; ++seed) {
    const Mip m = seed % 2 == 0 ? random_switch_mip(g) : random_packing_mip(g);
    PresolveState *ps = build(m);
    const int32_t rows0 = ps->rows_removed;
    int s = counting();
    if (s == 0) s = gub(seed % 2);
    reduced_rows += ps->rows_removed - rows0;
    check(s, "seed " + std::to_string(seed));
    if (HasFailure()) break;
  }
  EXPECT_GT(reduced_rows, 0);
}

// The presolved problem left on lp as an enumerable problem.
Mip presolved_problem(const ZLVLP *lp) {
  Mip m;
  const PresolveState *ps = lp->presolve;
  if (ps != nullptr && ps->presolved == nullptr) {
    m.offset = ps->obj_offset;
    m.objsen = lp->lpdata->objsen;
    return m;
  }
  const LpData *d = ps != nullptr ? ps->presolved->lpdata : lp->lpdata;
  m.objsen = d->objsen;
  m.offset = d->objoffset;
  m.obj.assign(d->obj, d->obj + d->cols);
  m.lb.assign(d->lb, d->lb + d->cols);
  m.ub.assign(d->ub, d->ub + d->cols);
  m.ctype = std::string(d->ctype, size_t(d->cols));
  m.rows.resize(size_t(d->rows));
  for (int i = 0; i < d->rows; ++i) {
    m.rows[size_t(i)].sense = d->sense[i];
    m.rows[size_t(i)].rhs = d->rhs[i];
    m.rows[size_t(i)].range = d->rngval != nullptr ? d->rngval[i] : 0.0;
  }
  for (int j = 0; j < d->cols; ++j)
    for (int64_t k = d->matbeg[j]; k < d->matbeg[j] + d->matcnt[j]; ++k) {
      m.rows[size_t(d->matind[k])].cols.push_back(j);
      m.rows[size_t(d->matind[k])].vals.push_back(d->matval[k]);
    }
  return m;
}

// The whole MIP presolve with the passes on, the disaggregation also in
// its closing forms: the optimum is kept and the postsolved optimum is
// feasible and optimal on the problem as given.
TEST_F(GubPassTest, PresolveWithThePassesKeepsTheOptimum) {
  std::mt19937 g(99);
  int solved = 0;
  for (int seed = 0; seed < 120; ++seed) {
    const Mip m = random_switch_mip(g);
    ZLVfreeprob(handle, &lp);
    int status = 0;
    lp = ZLVcreateprob(handle, &status, "pass");
    ASSERT_EQ(status, 0);
    ASSERT_EQ(zlvparams_set_int(env, 2180, seed % 4 == 0 ? -1 : 1 + seed % 4), 0);
    ASSERT_EQ(bruteforce::load(handle, lp, m), 0);
    const bruteforce::Result want = bruteforce::solve(m);
    const int st = mippreso_presolve(env, lp, nullptr, 0, nullptr);
    SCOPED_TRACE("seed " + std::to_string(seed));
    if (!want.feasible) {
      EXPECT_TRUE(st != 0 || !bruteforce::solve(presolved_problem(lp)).feasible);
      continue;
    }
    ASSERT_EQ(st, 0);
    const bruteforce::Result got = bruteforce::solve(presolved_problem(lp));
    ASSERT_TRUE(got.feasible);
    EXPECT_NEAR(got.objective, want.objective, 1e-9);
    std::vector<double> x(size_t(m.cols()));
    if (lp->presolve != nullptr) {
      ASSERT_EQ(preadv_uncrushx(env, lp, x.data(), got.x.empty() ? nullptr : got.x.data(),
                                m.cols()),
                0);
      EXPECT_TRUE(bruteforce::feasible(m, x));
      EXPECT_NEAR(bruteforce::objective(m, x), want.objective, 1e-9);
    }
    ++solved;
    if (HasFailure()) break;
  }
  EXPECT_GT(solved, 50);
}

// Every allocation of each pass made to fail in turn: 1001 (or 0 where a
// pass falls back to a plainer form), nothing leaked, and what the pass had
// done already keeps the optimum.
TEST_F(GubPassTest, FailedAllocationsLeakNothing) {
  switchfix::SplitModel split;
  switchfix::split_model(&split, 1, 10, "CCB", 2);
  // A redundant row, an implied-free singleton w and a coefficient step.
  const Mip redundant = make({-1, -2, -1, -1, 0}, {0, 0, 0, 0, 0}, {1, 1, 1, 1, 2}, "BBBII",
                             {{'L', 1, 0, {0, 1, 2}, {1, 1, 1}},
                              {'L', 2, 0, {0, 1, 2, 3}, {1, 1, 1, 1}},
                              {'E', 2, 0, {0, 1, 2, 4}, {1, 1, 1, 1}},
                              {'L', 6, 0, {0, 1, 3}, {5, 5, 4}}});
  const Mip bigm = make({0, 0, 1}, {0, 0, 0}, {5, 5, 1}, "IIB", {{'L', 0, 0, {0, 1, 2}, {1, 1, -10}}});
  struct Case {
    const char *what;
    Mip mip;
    int pass;
  } cases[] = {
      {"GUB pass", redundant, 0},
      {"counting columns", counting_model(2, 0, 3), 1},
      {"disaggregation", bigm, 2},
      {"split complementarity", split.mip, 3},
  };
  Allocator *own = env->allocator;
  for (const Case &c : cases) {
    zelvo_test::FailAllocator fa;
    int failed_runs = 0;
    for (int64_t k = 1;; ++k) {
      ZLVfreeprob(handle, &lp);
      env->allocator = fa.get();
      int status = 0;
      lp = ZLVcreateprob(handle, &status, "pass");
      ASSERT_EQ(status, 0);
      PresolveState *ps = build(c.mip);
      ASSERT_NE(ps, nullptr);
      const int64_t f0 = fa.failures();
      fa.set_fail_at(fa.requests() + k);
      int s = 0;
      if (c.pass == 0) s = gub();
      else if (c.pass == 1) s = counting();
      else if (c.pass == 2) s = mippreso_disaggregate_switched_rows(env, ps, 3, 1, 1, 0, 0);
      else s = mipprecomp_split_complementarity(env, ps, lp, &split.cand, nullptr, nullptr);
      const bool failed = fa.failures() > f0;
      fa.set_fail_at(0);
      EXPECT_TRUE(s == 0 || (failed && s == 1001)) << c.what << " " << k << " " << s;
      check(0, std::string(c.what) + " failing allocation " + std::to_string(k));
      mipload_freesosdata(env, reinterpret_cast<SosData **>(&lp->presolve->sos_copy));
      ZLVfreeprob(handle, &lp);
      env->allocator = own;
      EXPECT_EQ(fa.live(), 0) << c.what << " " << k;
      if (!failed) break;
      ++failed_runs;
      if (HasFailure()) break;
    }
    EXPECT_GE(failed_runs, 1) << c.what;
  }
  int status = 0;
  lp = ZLVcreateprob(handle, &status, "pass");
}

}  // namespace
