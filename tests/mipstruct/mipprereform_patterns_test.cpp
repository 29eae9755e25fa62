// Knapsack cover patterns: the enumeration finds a minimal pattern below
// every covering count vector, covering rows are replaced only when they
// qualify, and original points crush onto the pattern binaries so that
// the new rows hold exactly when the covering row did.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "mippass_fixture.h"
#include "zelvo/mipstruct/mippreso_post.h"
#include "zelvo/mipstruct/mipprereform.h"

using namespace mippass;

namespace {

std::vector<std::vector<int>> patterns_of(std::vector<int32_t> weights, std::vector<int32_t> sizes, int32_t e,
                                          int32_t max_patterns, int32_t *outcome) {
  const int32_t Y = int32_t(weights.size());
  std::vector<uint8_t> counts(size_t(Y), 0), store(2048, 0);
  PatternEnum pe{Y, counts.data(), weights.data(), sizes.data(), 0, 0, max_patterns, store.data(), -1000};
  mipprereform_enum_patterns(&pe, e, 0);
  *outcome = pe.patterns;
  std::vector<std::vector<int>> out;
  for (int32_t p = 0; p < pe.patterns; ++p)
    out.emplace_back(store.begin() + p * Y, store.begin() + (p + 1) * Y);
  return out;
}

TEST(PatternEnumeration, MinimalPatternBelowEveryCoveringCount) {
  int32_t outcome = 0;
  EXPECT_EQ(patterns_of({5, 2}, {80, 80}, 5, 100, &outcome), (std::vector<std::vector<int>>{{0, 3}, {1, 0}}));
  // Every count vector within the sizes reaches e exactly when some pattern
  // lies below it, and each pattern reaches e.
  const std::vector<std::pair<std::vector<int32_t>, int32_t>> rows = {
      {{7, 3, 2}, 7}, {{9, 4, 3, 1}, 9}, {{6, 5, 1}, 6}, {{11, 2}, 11}};
  for (const auto &[wts, e] : rows) {
    const std::vector<int32_t> sizes(wts.size(), 4);
    const auto pats = patterns_of(wts, sizes, e, 1000, &outcome);
    ASSERT_GT(outcome, 0);
    for (const auto &p : pats) {
      int32_t sum = 0;
      for (size_t y = 0; y < wts.size(); ++y) sum += p[y] * wts[y];
      EXPECT_GE(sum, e);
    }
    std::vector<int> c(wts.size(), 0);
    for (;;) {
      int32_t sum = 0;
      for (size_t y = 0; y < wts.size(); ++y) sum += c[y] * wts[y];
      bool below = false;
      for (const auto &p : pats) {
        bool le = true;
        for (size_t y = 0; y < wts.size(); ++y) le = le && p[y] <= c[y];
        below = below || le;
      }
      EXPECT_EQ(below, sum >= e);
      size_t y = 0;
      for (; y < wts.size() && ++c[y] > 4; ++y) c[y] = 0;
      if (y == wts.size()) break;
    }
  }
  // Too many patterns: given up.
  patterns_of({5, 2}, {80, 80}, 5, 1, &outcome);
  EXPECT_EQ(outcome, -1);
}

class Patterns : public PassFixture {
 protected:
  // 157 columns of weight 5 and 3 of weight 2 in 5 x + 2 y >= 5, two more
  // rows over a spare column; packed: y0 + y1 <= 1 as well.
  bruteforce::Mip covering(bool packed, double rhs = 5, double w_big = 5) {
    bruteforce::Mip m;
    const int n = 161;
    m.obj.assign(n, 1.0);
    m.lb.assign(n, 0.0);
    m.ub.assign(n, 1.0);
    m.ctype.assign(n, 'B');
    m.ub[160] = 3;
    m.ctype[160] = 'I';
    bruteforce::Row cover{'G', rhs, 0, {}, {}};
    for (int j = 0; j < 160; ++j) {
      cover.cols.push_back(j);
      cover.vals.push_back(j < 157 ? w_big : 2);
    }
    m.rows.push_back(cover);
    m.rows.push_back({'L', 2, 0, {160}, {1}});
    m.rows.push_back({'G', 1, 0, {160, 0}, {1, 1}});
    if (packed) m.rows.push_back({'L', 1, 0, {157, 158}, {1, 1}});
    return m;
  }
};

TEST_F(Patterns, RowsReplacedOnlyWhenTheyQualify) {
  struct Case {
    const char *what;
    bruteforce::Mip mip;
    int patterns;  // 0: the row stays
  };
  bruteforce::Mip equal = covering(false, 2, 2);
  bruteforce::Mip few = covering(false);
  few.rows[0].cols.resize(20);
  few.rows[0].vals.resize(20);
  few.rows[0].vals[19] = 2;
  const std::vector<Case> cases = {
      {"right-hand side equal to the largest weight", covering(false), 2},
      {"two weight-2 columns of a set-packing row count once", covering(true), 1},
      {"right-hand side below the largest weight", covering(false, 4), 0},
      {"all weights equal", equal, 0},
      {"fewer than 80 entries per weight group", few, 0},
  };
  for (const Case &c : cases) {
    PresolveState *ps = build(c.mip);
    ASSERT_NE(ps, nullptr) << c.what;
    const int32_t n0 = ps->ncols, m0 = ps->nrows;
    ASSERT_EQ(mipprereform_knapsack_patterns(env, lp), 0) << c.what;
    EXPECT_EQ(ps->ncols - n0, c.patterns) << c.what;
    EXPECT_EQ(ps->nrows - m0, c.patterns > 0 ? 3 : 0) << c.what;
    EXPECT_EQ(ps->row_count[0] < 0, c.patterns > 0) << c.what;
    expect_copies_agree(ps);
  }
}

// Random 0-1 points: the new rows, with the pattern binaries the crush
// sets, hold exactly when the covering row (and the packing row) held.
TEST_F(Patterns, CrushedPointsMeetTheNewRowsExactly) {
  std::mt19937 g(9);
  for (const bool packed : {false, true}) {
    const bruteforce::Mip m = covering(packed);
    PresolveState *ps = build(m);
    ASSERT_EQ(mipprereform_knapsack_patterns(env, lp), 0);
    std::vector<int> cols;
    const bruteforce::Mip r = reduced(ps, m.objsen, &cols);
    ASSERT_EQ(int(cols.size()), ps->ncols);
    const AuxReductionRecord *rec = ps->aux_reduction_top;
    ASSERT_TRUE(rec != nullptr && rec->count > 0 && rec->indices[0] == -8);
    std::uniform_int_distribution<int> bigs(0, 2), smalls(0, 3), pick(0, 156);
    int held = 0;
    for (int t = 0; t < 400; ++t) {
      std::vector<double> x(size_t(ps->ncols), 0.0);
      x[160] = 1 + t % 2;
      for (int k = bigs(g) == 0 ? 1 : 0; k > 0; --k) x[size_t(pick(g))] = 1;
      const int s = smalls(g);
      for (int k = 0; k < s; ++k) x[size_t(157 + k)] = 1;
      const bool orig = bruteforce::feasible(m, std::vector<double>(x.begin(), x.begin() + 161));
      held += orig;
      ASSERT_EQ(mippreso_crush_added_columns(env, rec, x.data(), ps->ncols), 0);
      EXPECT_EQ(bruteforce::feasible(r, x), orig) << t;
    }
    EXPECT_GT(held, 50);
  }
}

// A record of another form (an added affine column here) is not read as a
// pattern or code record: it is refused and the vector stays as it was.
TEST_F(Patterns, OtherFormsAreRefused) {
  int32_t ind[5] = {-5, 0, 1, -1, 2};
  double val[5] = {0, 1, 1, 1, 1};
  AuxReductionRecord rec{3, 5, 0.0, nullptr, ind, val};
  std::vector<double> x{1, 1, 1, 7};
  EXPECT_EQ(mippreso_crush_added_columns(env, &rec, x.data(), 4), 1200);
  EXPECT_EQ(x, (std::vector<double>{1, 1, 1, 7}));
}

// The MIP presolve considers the patterns only for a problem carrying the
// extension flag; both ways the optimiser reaches the same optimum.
TEST_F(Patterns, MipPresolveRunsThemWithTheExtensionFlag) {
  bruteforce::Mip m = covering(false);
  // Rows enough for the pass to look (presolve turns the singleton into a
  // bound); primal reductions alone leave the identical columns unmerged.
  m.rows.push_back({'G', 1, 0, {160, 1}, {1, 1}});
  m.rows.push_back({'G', 1, 0, {160, 2}, {1, 1}});
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_REDUCE, 1), 0);
  double objective[2] = {};
  for (const int32_t flag : {0, 1}) {
    ASSERT_EQ(bruteforce::load(handle, lp, m), 0);
    lp->extension_flag = flag;
    ASSERT_EQ(ZLVpresolve(handle, lp, 0), 0);
    ASSERT_NE(lp->presolve, nullptr);
    bool patterns = false;
    for (const AuxReductionRecord *r = lp->presolve->aux_reduction_top; r != nullptr; r = r->next)
      patterns = patterns || (r->count > 0 && r->indices[0] == -8);
    EXPECT_EQ(patterns, flag != 0);
    ASSERT_EQ(ZLVmipopt(handle, lp), 0);
    EXPECT_EQ(ZLVgetstat(handle, lp), 101);
    ASSERT_EQ(ZLVgetobjval(handle, lp, &objective[flag]), 0);
  }
  EXPECT_NEAR(objective[1], objective[0], 1e-9);
}

}  // namespace
