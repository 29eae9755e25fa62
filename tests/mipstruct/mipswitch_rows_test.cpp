// Rows added for binary switches: the disaggregation of big-M rows and the
// complementarity rows of split columns, on their worked cases and against
// enumeration.
#include <gtest/gtest.h>

#include <random>

#include "mippass_fixture.h"
#include "switch_fixture.h"
#include "zelvo/mipstruct/mipprecomp.h"
#include "zelvo/mipstruct/mippreso_pass.h"
#include "zelvo/presolve/presolve_lp.h"

namespace {

using bruteforce::Mip;
using bruteforce::Row;
using mippass::PassFixture;

class SwitchRowsTest : public PassFixture {
 protected:
  // The two-entry rows added after row `from`, as (column, coefficient)
  // pairs with the right-hand side.
  struct Added {
    std::vector<std::pair<int, double>> entries;
    char sense;
    double rhs;
  };
  std::vector<Added> added(const PresolveState *ps, int32_t from) const {
    std::vector<Added> out;
    for (int32_t i = from; i < ps->nrows; ++i) {
      Added a{{}, ps->sense[i], ps->rhs[i]};
      for (int64_t k = ps->row_start[i]; k < ps->row_end[i]; ++k)
        a.entries.push_back({ps->row_colidx[k], ps->row_value[k]});
      out.push_back(a);
    }
    return out;
  }
};

using switchfix::make;

// ---- Disaggregation ----------------------------------------------------------------------

struct Mode {
  int32_t limit;
  int cost, both, dual, all;
};
constexpr Mode kRound{3, 1, 1, 0, 0};
constexpr Mode kAggregator{2100000000, 0, 1, 1, 1};

TEST_F(SwitchRowsTest, DisaggregationCases) {
  // x1 (0), x2 (1) in [0, u], z (2) binary with cost 1.
  auto bigm = [](double u, double c1, std::vector<double> row, double rhs) {
    return make({c1, c1, 1}, {0, 0, 0}, {u, u, 1}, "IIB", {{'L', rhs, 0, {0, 1, 2}, row}});
  };
  struct Case {
    const char *what;
    Mip mip;
    Mode mode;
    int rows_added;
    bool source_kept;
  };
  const Case cases[] = {
      {"x1 + x2 - 10z <= 0 on [0, 5]: x - 5z <= 0 replace it", bigm(5, 0, {1, 1, -10}, 0), kRound,
       2, false},
      {"on [0, 6] z = 1 leaves the row binding", bigm(6, 0, {1, 1, -10}, 0), kRound, 0, true},
      {"a coefficient below the threshold", bigm(5, 0, {1, 1e-7, -10}, 0), kRound, 0, true},
      {"z without cost fails the cost test", make({0, 0, 0}, {0, 0, 0}, {5, 5, 1}, "IIB",
                                                  {{'L', 0, 0, {0, 1, 2}, {1, 1, -10}}}),
       kRound, 0, true},
      {"dual mode: x whose cost pulls it up is claimed", bigm(5, -1, {1, 1, -10}, 0), kAggregator,
       2, false},
      {"dual mode: ranges of 1e5 are never disaggregated", bigm(1e5, -1, {1, 1, -2e5}, 0),
       kAggregator, 0, true},
  };
  for (const Case &c : cases) {
    PresolveState *ps = build(c.mip);
    const int32_t rows0 = ps->nrows;
    const int s = mippreso_disaggregate_switched_rows(env, ps, c.mode.limit, c.mode.cost,
                                                      c.mode.both, c.mode.dual, c.mode.all);
    EXPECT_EQ(ps->nrows - rows0, c.rows_added) << c.what;
    EXPECT_EQ(ps->row_count[0] >= 0, c.source_kept) << c.what;
    if (c.rows_added > 0) {
      for (const Added &a : added(ps, rows0)) {
        ASSERT_EQ(a.entries.size(), 2u) << c.what;
        EXPECT_EQ(a.sense, c.mode.dual ? 'E' : 'L') << c.what;
        EXPECT_EQ(a.rhs, 0.0) << c.what;
        EXPECT_EQ(a.entries[1].first, 2) << c.what;
        EXPECT_EQ(a.entries[1].second, -5.0) << c.what;
      }
    }
    if (c.mip.ub[0] <= 10) check_against_enumeration(s, c.what);
  }
}

TEST_F(SwitchRowsTest, TwoQualifyingSwitchesRejectTheRow) {
  // x1 + x2 + 5z1 + 5z2 <= 5: both binaries force the row at 1, neither
  // frees it at 0.
  PresolveState *ps = build(make({-1, -1, 0, 0}, {0, 0, 0, 0}, {1, 1, 1, 1}, "IIBB",
                                 {{'L', 5, 0, {0, 1, 2, 3}, {1, 1, 5, 5}}}));
  const int32_t rows0 = ps->nrows;
  EXPECT_EQ(mippreso_disaggregate_switched_rows(env, ps, 2100000000, 0, 0, 0, 0), 0);
  EXPECT_EQ(ps->nrows, rows0);
}

TEST_F(SwitchRowsTest, DisaggregationKeepsTheOptimum) {
  std::mt19937 g(7);
  std::uniform_int_distribution<int> coin(0, 1), cost(-3, 3), width(1, 3), coef(1, 2);
  const Mode modes[] = {kRound, kAggregator, {2100000000, 1, 1, 0, 0}, {2100000000, 0, 1, 0, 0},
                        {2100000000, 0, 0, 0, 0}};
  int changed = 0;
  for (int seed = 0; seed < 120; ++seed) {
    Mip m;
    m.objsen = coin(g) ? 1 : -1;
    const int nx = 2 + coin(g);
    for (int j = 0; j < nx; ++j) {
      m.obj.push_back(cost(g));
      m.lb.push_back(coin(g) ? 0 : -1);
      m.ub.push_back(m.lb.back() + width(g));
      m.ctype.push_back('I');
    }
    for (int t = 0; t < 2; ++t) {
      m.obj.push_back(cost(g) + 2 * m.objsen);
      m.lb.push_back(0);
      m.ub.push_back(1);
      m.ctype.push_back('B');
    }
    // A big-M row over the x and the first binary (forcing at 1 or at 0),
    // and a random second row.
    Row r{'L', 0, 0, {}, {}};
    double mn = 0, mx = 0;
    for (int j = 0; j < nx; ++j) {
      const double a = coef(g) * (coin(g) ? 1 : -1);
      r.cols.push_back(j);
      r.vals.push_back(a);
      mn += a > 0 ? a * m.lb[size_t(j)] : a * m.ub[size_t(j)];
      mx += a > 0 ? a * m.ub[size_t(j)] : a * m.lb[size_t(j)];
    }
    const bool at1 = coin(g);
    const double M = mx - mn + coin(g);
    r.cols.push_back(nx);
    r.vals.push_back(at1 ? M : -M);
    r.rhs = at1 ? mn + M : mn;
    if (coin(g)) {  // the same row as a greater-than row
      for (double &v : r.vals) v = -v;
      r.rhs = -r.rhs;
      r.sense = 'G';
    }
    m.rows.push_back(r);
    Row s{"LGE"[std::uniform_int_distribution<int>(0, 2)(g)], 0, 0, {}, {}};
    for (int j = 0; j < nx + 2; ++j)
      if (coin(g)) {
        s.cols.push_back(j);
        s.vals.push_back(cost(g));
      }
    if (!s.cols.empty()) {
      s.rhs = std::uniform_int_distribution<int>(-1, 2)(g);
      m.rows.push_back(s);
    }
    const Mode &mode = modes[seed % 5];
    PresolveState *ps = build(m);
    const int32_t rows0 = ps->nrows;
    const int st = mippreso_disaggregate_switched_rows(env, ps, mode.limit, mode.cost, mode.both,
                                                       mode.dual, mode.all);
    changed += ps->nrows > rows0;
    check_against_enumeration(st, "seed " + std::to_string(seed));
    if (HasFailure()) break;
  }
  EXPECT_GT(changed, 10);
}

// ---- Split-column complementarity ----------------------------------------------------------

using switchfix::SplitModel;
using switchfix::split_model;

TEST_F(SwitchRowsTest, SplitComplementarityRows) {
  struct Case {
    const char *what;
    double a, nub;
    const char *types;
    int nshort;
    bool added;
  } cases[] = {
      {"n up to 1e7 is not bounded", 1, 1e7, "CCB", 2, false},
      {"2p - n = d with continuous halves", 2, 10, "CCB", 2, true},
      {"2p - n = d with an integer half", 2, 10, "ICB", 2, false},
      // Moving an integer p down with a continuous n would leave p
      // fractional: min n, p - n = 1.5, p - 5z <= 0 has only solutions
      // with z = 1 and n > 0, which the row would cut off.
      {"p - n = d with an integer p", 1, 10, "ICB", 2, false},
      {"p - n = d with integer halves", 1, 10, "IIB", 2, true},
      {"fewer than two short columns", 1, 10, "CCB", 1, false},
  };
  for (const Case &c : cases) {
    SplitModel s;
    split_model(&s, c.a, c.nub, c.types, c.nshort);
    PresolveState *ps = build(s.mip);
    const int32_t rows0 = ps->nrows;
    const int32_t count_n = ps->col_count0[1], count_z = ps->col_count0[2];
    const int st = mipprecomp_split_complementarity(env, ps, lp, &s.cand, nullptr, nullptr);
    ASSERT_EQ(st, 0) << c.what;
    ASSERT_EQ(ps->nrows - rows0, c.added ? 1 : 0) << c.what;
    if (c.added) {
      // Both columns of the new row count it among their entries.
      EXPECT_EQ(ps->col_count0[1], count_n + 1) << c.what;
      EXPECT_EQ(ps->col_count0[2], count_z + 1) << c.what;
      expect_copies_agree(ps);
      const Added r = added(ps, rows0)[0];
      EXPECT_EQ(r.sense, 'L');
      EXPECT_EQ(r.rhs, c.nub);
      ASSERT_EQ(r.entries.size(), 2u);
      EXPECT_EQ(r.entries[0], std::make_pair(1, 1.0));
      EXPECT_EQ(r.entries[1], std::make_pair(2, c.nub));
    }
    if (c.nub <= 10) check_against_enumeration(st, c.what);
  }
}

TEST_F(SwitchRowsTest, EngineFindsTheSplitCandidates) {
  // The scan over the split model gives the candidates the pass expects:
  // p and n short in row 0, z the switch of p through row 1.
  struct Case {
    const char *what;
    Mip mip;
    int nshort;
    int nswitch;
  };
  SplitModel base;
  split_model(&base, 1, 10, "CCB", 2);
  Mip pulls_up = base.mip;
  pulls_up.obj[1] = -1;  // the cost favours raising n
  Mip blocked = base.mip;
  blocked.rows.push_back({'L', 3, 0, {1, 0}, {-1, 1}});  // lowering n would break it
  Mip eq_switch = base.mip;
  eq_switch.rows.push_back({'E', 1, 0, {2, 0}, {1, 1}});  // z in an equality
  Mip wide_switch = base.mip;
  wide_switch.rows[1] = {'L', 0, 0, {0, 1, 2}, {1, 1, -5}};  // three entries
  const Case cases[] = {
      {"split model", base.mip, 2, 1},
      {"cost pulling n up", pulls_up, 1, 1},
      {"row blocking a decrease of n", blocked, 1, 1},
      {"switch in an equality", eq_switch, 2, 0},
      {"switch row of three entries", wide_switch, 2, 0},
  };
  for (const Case &c : cases) {
    PresolveState *ps = build(c.mip);
    SplitCandidates cand{};
    ASSERT_EQ(presolve_split_candidates(env, ps, &cand), 0) << c.what;
    EXPECT_EQ(cand.nshort, c.nshort) << c.what;
    EXPECT_EQ(cand.nswitch, c.nswitch) << c.what;
    if (c.nswitch == 1) {
      EXPECT_EQ(cand.switches[0].sw, 2);
      EXPECT_EQ(cand.switches[0].column, 0);
      EXPECT_EQ(cand.switches[0].row, 1);
    }
    for (int32_t t = 0; t < cand.nshort; ++t) {
      // Equality rows by ascending index: row 0 first.
      EXPECT_GE(cand.shorts[t].count, 1) << c.what;
      EXPECT_EQ(cand.rows[cand.shorts[t].start], 0) << c.what;
    }
    presolve_split_candidates_free(env, &cand);
    EXPECT_EQ(cand.shorts, nullptr);
  }
  // The pass as the driver runs it adds n + 10z <= 10 on the split model.
  PresolveState *ps = build(base.mip);
  const int32_t rows0 = ps->nrows;
  int32_t added_rows = -1;
  ASSERT_EQ(mipprecomp_split_pass(env, ps, &added_rows), 0);
  ASSERT_EQ(added_rows, 1);
  const Added r = added(ps, rows0)[0];
  EXPECT_EQ(r.rhs, 10);
  EXPECT_EQ(r.entries, (std::vector<std::pair<int, double>>{{1, 1.0}, {2, 10.0}}));
  check_against_enumeration(0, "split pass");
}

}  // namespace
