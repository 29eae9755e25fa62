// Coefficient tightening: the integer points of every tightened row stay
// exactly those of the row as given, on the examples and on random tiny
// problems.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "prered_fixture.h"
#include "zelvo/presolve/precoeff.h"
#include "zelvo/presolve/presolve_lp.h"

using namespace prered_test;

namespace {

using Entries = std::vector<std::pair<int, double>>;

class PrecoeffTighten : public StateFixture {};

void expect_row(const PresolveState *ps, int32_t i, const Entries &want, double rhs) {
  const Entries got = live_row(ps, i);
  ASSERT_EQ(got.size(), want.size());
  for (size_t t = 0; t < got.size(); ++t) {
    EXPECT_EQ(got[t].first, want[t].first);
    EXPECT_NEAR(got[t].second, want[t].second, 1e-9);
  }
  EXPECT_NEAR(ps->rhs[i], rhs, 1e-9);
}

TEST_F(PrecoeffTighten, RandomProblemsKeepEveryIntegerPoint) {
  std::mt19937 rng(12345);
  int changed = 0;
  for (int trial = 0; trial < 300; ++trial) {
    SCOPED_TRACE(trial);
    const Mip m = random_mip(rng, 3 + int(rng() % 3), 2 + int(rng() % 3), trial % 2 == 0);
    PresolveState *ps = build(m);
    ASSERT_NE(ps, nullptr);
    const int64_t before = ps->coefs_modified;
    precoeff_tighten(ps, clock());
    if (ps->coefs_modified != before) ++changed;
    const Comparison c = compare(m, ps);
    EXPECT_EQ(c.points_lost, 0);
    EXPECT_EQ(c.points_gained, 0);
    // The activities the pass kept up to date match a recomputation.
    for (int32_t i = 0; i < ps->nrows; ++i) {
      if (ps->row_count[i] <= 0) continue;
      const RowActivity kept = ps->activity[i];
      preutil_row_activities(ps, clock());
      EXPECT_NEAR(kept.min, ps->activity[i].min, 1e-6);
      EXPECT_NEAR(kept.max, ps->activity[i].max, 1e-6);
    }
  }
  EXPECT_GT(changed, 30);  // the cases exercise the pass
}

struct Case {
  const char *name;
  Mip mip;
  Entries row0;  // expected live entries of row 0 afterwards
  double rhs0;
};

TEST_F(PrecoeffTighten, ExampleRows) {
  const Case cases[] = {
      // Slack 1 at the minimum: 1.0000005 is snapped onto it.
      {"snap to slack",
       {1, {0, 0, 0}, {0, 0, 0}, {1, 1, 2}, "BBI", {{'L', 1, {0, 1, 2}, {1, 1.0000005, 1}}}},
       {{0, 1}, {1, 1}, {2, 1}}, 1},
      // Rows with one entry are left alone.
      {"single entry", {1, {0}, {0}, {1}, "B", {{'L', 1, {0}, {1.5}}}}, {{0, 1.5}}, 1},
      // Equality rows are left alone.
      {"equality",
       {1, {0, 0}, {0, 0}, {1, 1}, "BB", {{'E', 1, {0, 1}, {3, 0.5}}}},
       {{0, 3}, {1, 0.5}}, 1},
      // A row that can never be violated, with a continuous column so that
      // no rounding applies: no coefficient is big, and the right-hand side
      // comes down to the largest activity, 2.5.
      {"redundant",
       {1, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, "BBC", {{'L', 3, {0, 1, 2}, {1, 1, 0.5}}}},
       {{0, 1}, {1, 1}, {2, 0.5}}, 2.5},
      {"redundant greater",
       {1, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, "BBC", {{'G', -3, {0, 1, 2}, {-1, -1, -0.5}}}},
       {{0, -1}, {1, -1}, {2, -0.5}}, -2.5},
      // x + y + z <= 10 over binaries comes down to x + y + z <= 3, which
      // the rounding with 1/4 turns into the empty row 0 <= 0.
      {"redundant all-integer",
       {1, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, "BBB", {{'L', 10, {0, 1, 2}, {1, 1, 1}}}},
       {}, 0},
      // 3x + y + z <= 2: y and z never decide the row (they fit whenever x
      // is 0), so they leave it, and 3x <= 0 is rounded to x <= 0.
      {"undeciding part",
       {1, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, "BBB", {{'L', 2, {0, 1, 2}, {3, 1, 1}}}},
       {{0, 1}}, 0},
      // 4x1 + 4x2 + y <= 2.5 with y continuous in [0, 1]: each x alone
      // overshoots the slack, so both come down by 2.5 - 1 and so does the
      // right-hand side.
      {"big coefficients",
       {1, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, "BBC", {{'L', 2.5, {0, 1, 2}, {4, 4, 1}}}},
       {{0, 2.5}, {1, 2.5}, {2, 1}}, 1},
      // 1.5 x + 1.5 y <= 2 over binaries is rounded to 2x + 2y <= 2.
      {"rounding",
       {1, {0, 0}, {0, 0}, {1, 1}, "BB", {{'L', 2, {0, 1}, {1.5, 1.5}}}},
       {{0, 2}, {1, 2}}, 2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ZLVfreeprob(handle, &lp);
    int status = 0;
    lp = ZLVcreateprob(handle, &status, "case");
    PresolveState *ps = build(c.mip);
    ASSERT_NE(ps, nullptr);
    precoeff_tighten(ps, clock());
    expect_row(ps, 0, c.row0, c.rhs0);
    // The point comparison walks integer points only.
    if (c.mip.ctype.find('S') != std::string::npos) continue;
    const Comparison cmp = compare(c.mip, ps);
    EXPECT_EQ(cmp.points_lost + cmp.points_gained, 0);
  }
}

TEST_F(PrecoeffTighten, RoundingRewritesOnlyWhenValidAndStronger) {
  struct RoundCase {
    const char *name;
    Mip mip;
    double multiplier;
    int changed;
    Entries row0;
    double rhs0;
  };
  const RoundCase cases[] = {
      // Fractional parts on binaries round: 1.5x + 1.5y <= 2 halved is
      // x + y <= 1; unscaled, rounding both up would not be valid.
      {"binaries", {1, {0, 0}, {0, 0}, {1, 1}, "BB", {{'L', 2, {0, 1}, {1.5, 1.5}}}}, 0.5, 1,
       {{0, 1}, {1, 1}}, 1},
      {"binaries unscaled", {1, {0, 0}, {0, 0}, {1, 1}, "BB", {{'L', 2, {0, 1}, {1.5, 1.5}}}},
       1, 0, {{0, 1.5}, {1, 1.5}}, 2},
      // A greater row: 1.5x + 1.5y >= 1 halved rounds to x + y >= 1.
      {"greater", {1, {0, 0}, {0, 0}, {1, 1}, "BB", {{'G', 1, {0, 1}, {1.5, 1.5}}}}, 0.5, 1,
       {{0, 1}, {1, 1}}, 1},
      // The same fraction on a general integer stops the rewrite.
      {"general integer", {1, {0, 0}, {0, 0}, {1, 3}, "BI", {{'L', 2.5, {0, 1}, {1, 1.5}}}}, 1,
       0, {{0, 1}, {1, 1.5}}, 2.5},
      // A semi-continuous column takes fractional values above its
      // threshold: x + 0.5 s <= 1.2 holds at s = 2.4, which the rounded
      // x + s <= 1 would cut off, so the row stays.
      {"semi-continuous", {1, {0, 0}, {0, 0}, {1, 10}, "BS", {{'L', 1.2, {0, 1}, {1, 0.5}}}}, 1,
       0, {{0, 1}, {1, 0.5}}, 1.2},
      // A scaled integral row gains nothing from rounding and stays.
      {"no gain", {1, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, "BBB",
                   {{'G', 0.6, {0, 1, 2}, {0.6, 0.6, 0.6}}}}, 1 / 0.6, 0,
       {{0, 0.6}, {1, 0.6}, {2, 0.6}}, 0.6},
  };
  for (const RoundCase &c : cases) {
    SCOPED_TRACE(c.name);
    ZLVfreeprob(handle, &lp);
    int status = 0;
    lp = ZLVcreateprob(handle, &status, "case");
    PresolveState *ps = build(c.mip);
    ASSERT_NE(ps, nullptr);
    int32_t changed = 0;
    precoeff_round_row(ps, 0, &changed, clock(), c.multiplier);
    EXPECT_EQ(changed, c.changed);
    expect_row(ps, 0, c.row0, c.rhs0);
    // The point comparison walks integer points only.
    if (c.mip.ctype.find('S') != std::string::npos) continue;
    const Comparison cmp = compare(c.mip, ps);
    EXPECT_EQ(cmp.points_lost + cmp.points_gained, 0);
  }
}

}  // namespace

namespace {

TEST_F(PrecoeffTighten, TrackedPassVisitsOnlyTheChangedRows) {
  // Six copies of 1.5x + 1.5y <= 2 on their own binaries; only the listed
  // rows change, also when the list holds a third of the rows or more.
  const std::vector<std::vector<int32_t>> lists = {{3}, {4, 1}, {5, 0, 2}};
  for (const std::vector<int32_t> &listed : lists) {
    SCOPED_TRACE(listed.size());
    ZLVfreeprob(handle, &lp);
    int status = 0;
    lp = ZLVcreateprob(handle, &status, "case");
    Mip m{1, {}, {}, {}, "", {}};
    for (int i = 0; i < 6; ++i) {
      for (int t = 0; t < 2; ++t) {
        m.obj.push_back(0);
        m.lb.push_back(0);
        m.ub.push_back(1);
        m.ctype += 'B';
      }
      m.rows.push_back({'L', 2, {2 * i, 2 * i + 1}, {1.5, 1.5}});
    }
    PresolveState *ps = build(m);
    ASSERT_NE(ps, nullptr);
    ASSERT_EQ(presolve_start_tracking(env, ps), 0);
    for (size_t t = 0; t < listed.size(); ++t) ps->changes.rows1_list[t] = listed[t];
    ps->changes.rows1_pass_len = int32_t(listed.size());
    precoeff_tighten(ps, clock());
    for (int32_t i = 0; i < 6; ++i) {
      SCOPED_TRACE(i);
      const bool in_list = std::find(listed.begin(), listed.end(), i) != listed.end();
      EXPECT_EQ(live_row(ps, i)[0].second == 1.5, !in_list);
    }
  }
}

}  // namespace
