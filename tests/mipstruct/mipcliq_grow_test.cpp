// Clique extension, growth, domination, merging, contradictions and
// equivalent literals.
#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "structenv.h"
#include "zelvo/env/limits.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zeit.h"
#include "zelvo/mip/mipdbagg.h"
#include "zelvo/mipstruct/mipcliq.h"

namespace {

using CliqueGrowTest = StructEnv;

CliqueTable *make(ZLVENV *env, int32_t n, const std::vector<std::vector<int32_t>> &cl,
                  const std::vector<int32_t> &kinds = {}) {
  CliqueTable *t = nullptr;
  EXPECT_EQ(mipcliq_table_create(env, &t, n, 1, nullptr), 0);
  for (size_t i = 0; i < cl.size(); ++i)
    EXPECT_EQ(mipcliq_add_clique(env, t, int32_t(cl[i].size()), cl[i].data(), kinds.empty() ? 0 : kinds[i], nullptr,
                                 nullptr),
              0);
  return t;
}

std::vector<int32_t> slot(const CliqueTable *t, int32_t s) {
  const int32_t *l = mipcliq_view_literals(t, s);
  return std::vector<int32_t>(l, l + mipcliq_view_length(t, s));
}

TEST_F(CliqueGrowTest, ExtensionCases) {
  struct Case {
    std::vector<std::vector<int32_t>> table;
    std::vector<int32_t> start;
    int64_t max_new;
    std::vector<double> lo, up;
    std::vector<int32_t> expect;
  } cases[] = {
      {{{1, 2}, {1, 3}, {2, 3}}, {1, 2}, 100, {}, {}, {1, 2, 3}},
      {{{1, 2}, {1, 3}, {1, 4}, {2, 3}}, {1, 2}, 100, {}, {}, {1, 2, 3}},
      {{{1, 2}}, {1, 2}, 100, {}, {}, {1, 2}},                                     // no other clique
      {{{1, 2}, {1, 3}, {2, 3}}, {1, 2}, 100, {0, 0, 1}, {1, 1, 1}, {1, 2}},      // candidate fixed
      {{{1, 2, 3, 4}, {1, 2}}, {1, 2}, 1, {}, {}, {1, 2, 3}},                     // at most one added
  };
  for (const Case &c : cases) {
    CliqueTable *t = make(env, 4, c.table);
    std::vector<int32_t> lit(16, 0), marks(8, -1);
    std::copy(c.start.begin(), c.start.end(), lit.begin());
    int32_t len = int32_t(c.start.size());
    double work = 0;
    mipcliq_extend(env, t, c.lo.empty() ? nullptr : c.lo.data(), c.up.empty() ? nullptr : c.up.data(), lit.data(), &len,
                   0.0, c.max_new, nullptr, nullptr, nullptr, 0, nullptr, marks.data(), nullptr, &work, nullptr);
    EXPECT_EQ(std::vector<int32_t>(lit.begin(), lit.begin() + len), c.expect);
    for (int32_t m : marks) EXPECT_EQ(m, -1);
    mipcliq_free(env, &t, nullptr);
  }
}

// The members' intersections stop once no candidate is left: {1, 2, 3}
// gets candidate 4 from {1, 4}, member 2 drops it, and member 3's cliques
// are not scanned (work: 3 + 2 for the candidates, 3 for member 2).
TEST_F(CliqueGrowTest, ExtensionStopsWhenTheMembersLeaveNoCandidate) {
  CliqueTable *t = make(env, 4, {{1, 2, 3}, {1, 4}});
  std::vector<int32_t> lit{1, 2, 3, 0, 0, 0, 0, 0}, marks(8, -1);
  int32_t len = 3;
  double work = 0;
  mipcliq_extend(env, t, nullptr, nullptr, lit.data(), &len, 0.0, 100, nullptr, nullptr, nullptr, 0, nullptr,
                 marks.data(), nullptr, &work, nullptr);
  EXPECT_EQ(len, 3);
  EXPECT_EQ(work, 8.0);
  mipcliq_free(env, &t, nullptr);
}

// A clique of more than 1000 members with few candidates tests each
// candidate against the members, scanning only the candidates' cliques:
// members 1..1001 (clique C0), C1 = {1, 1002, 1003, 1004} and C2 = {2..1001,
// 1002, 1004}; 1002 and 1004 meet every member, 1003 only member 1.
TEST_F(CliqueGrowTest, LargeCliqueTestsItsFewCandidatesAgainstTheMembers) {
  std::vector<int32_t> c0, c2;
  for (int32_t v = 1; v <= 1001; ++v) c0.push_back(v);
  for (int32_t v = 2; v <= 1001; ++v) c2.push_back(v);
  c2.push_back(1002);
  c2.push_back(1004);
  CliqueTable *t = make(env, 1004, {c0, {1, 1002, 1003, 1004}, c2});
  struct Case {
    int64_t max_new;
    std::vector<int32_t> added;
    double work;  // C0 + C1 for the candidates, then each tested one's cliques
  } cases[] = {{100, {1002, 1004}, 1005 + 1006 + 4 + 1006}, {1, {1002}, 1005 + 1006}};
  for (const Case &c : cases) {
    std::vector<int32_t> lit(2 * 1004, 0), marks(2 * 1004, -1);
    std::copy(c0.begin(), c0.end(), lit.begin());
    int32_t len = 1001;
    double work = 0;
    mipcliq_extend(env, t, nullptr, nullptr, lit.data(), &len, 0.0, c.max_new, nullptr, nullptr, nullptr, 0, nullptr,
                   marks.data(), nullptr, &work, nullptr);
    ASSERT_EQ(len, 1001 + int32_t(c.added.size())) << c.max_new;
    EXPECT_EQ(std::vector<int32_t>(lit.begin() + 1001, lit.begin() + len), c.added) << c.max_new;
    EXPECT_EQ(work, c.work) << c.max_new;
    EXPECT_EQ(std::count(marks.begin(), marks.end(), -1), 2 * 1004) << c.max_new;
  }
  mipcliq_free(env, &t, nullptr);
}

// The LP-guided variant and the weighted order: 3 and 4 both join {1, 2}
// but not each other. With a point the candidates must pass the threshold
// and the literals must sum to at least 1.1; weights take the candidate of
// the smaller absolute weight first.
TEST_F(CliqueGrowTest, ExtensionAlongAPointOrByWeights) {
  CliqueTable *t = make(env, 4, {{1, 2}, {1, 3}, {1, 4}, {2, 3}, {2, 4}});
  const double pass3[4] = {0.5, 0.5, 0.2, 0.0};   // sum 1.2, 4 below the threshold
  const double short3[4] = {0.5, 0.5, 0.05, 0.0}; // sum 1.05: unchanged
  const double w_up[4] = {0, 0, 5, -1}, w_down[4] = {0, 0, 1, 7};
  struct Case {
    const double *x, *weights;
    int32_t added;  // 0: unchanged
  } cases[] = {{pass3, nullptr, 3}, {short3, nullptr, 0}, {nullptr, w_up, 4}, {nullptr, w_down, 3}, {nullptr, nullptr, 3}};
  for (const Case &c : cases) {
    std::vector<int32_t> lit(8, 0), marks(8, -1);
    std::vector<double> keys(8, 0.0);
    lit[0] = 1;
    lit[1] = 2;
    int32_t len = 2;
    double work = 0;
    uint64_t rng = 7;
    mipcliq_extend(env, t, nullptr, nullptr, lit.data(), &len, 0.01, 100, c.x, &rng, c.weights, 0, keys.data(),
                   marks.data(), nullptr, &work, nullptr);
    std::vector<int32_t> want{1, 2};
    if (c.added != 0) {
      want.push_back(c.added);
    }
    EXPECT_EQ(std::vector<int32_t>(lit.begin(), lit.begin() + len), want) << (c.x != nullptr) << (c.weights != nullptr);
    EXPECT_EQ(std::count(marks.begin(), marks.end(), -1), 8);
  }
  mipcliq_free(env, &t, nullptr);
}

// Orderings through the score cache: 3 and 4 both join {1, 2} but not
// each other; 4 has the larger degree sum (4 against 2) and the larger
// clique ({4, 5, 6}). Without a cache those orderings keep the discovery
// order. The cache follows the clique as grown.
TEST_F(CliqueGrowTest, ScoreCacheOrdersTheExtension) {
  const std::vector<std::vector<int32_t>> table = {{1, 2}, {1, 3}, {2, 3}, {1, 4}, {2, 4}, {4, 5, 6}};
  struct Case {
    int32_t mode;
    bool cache;
    int32_t added;
  } cases[] = {{0, true, 3}, {11, true, 4}, {12, true, 3}, {13, true, 4}, {14, true, 3}, {11, false, 3}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.mode << " " << c.cache);
    CliqueTable *t = make(env, 6, table);
    std::vector<int32_t> lit(24, 0), marks(12, -1);
    lit[0] = 1;
    lit[1] = 2;
    int32_t len = 2;
    double work = 0;
    LiteralScoreCache cache{};
    mipcliq_extend(env, t, nullptr, nullptr, lit.data(), &len, 0.0, 100, nullptr, nullptr, nullptr, c.mode, nullptr,
                   marks.data(), c.cache ? &cache : nullptr, &work, nullptr);
    EXPECT_EQ(std::vector<int32_t>(lit.begin(), lit.begin() + len), (std::vector<int32_t>{1, 2, c.added}));
    for (int32_t m : marks) EXPECT_EQ(m, -1);
    if (c.mode == 11 && c.cache) {
      EXPECT_EQ(cache.degree1[3], 4 + 2);  // 4 joined a clique of three
      EXPECT_EQ(cache.degree1[2], 2);      // 3 stayed out
      EXPECT_EQ(cache.degree1[0], -1);     // never computed
    }
    mipcliq_score_cache_free(env, &cache);
    mipcliq_free(env, &t, nullptr);
  }
  // Members by degree sum, descending: 2 (in {2, 5} too) moves ahead of 1.
  CliqueTable *t = make(env, 6, {{1, 2}, {1, 3}, {2, 3}, {2, 5}});
  std::vector<int32_t> lit(24, 0), marks(12, -1), keys(3, 0);
  lit[0] = 1;
  lit[1] = 2;
  int32_t len = 2;
  double work = 0;
  LiteralScoreCache cache{};
  mipcliq_extend(env, t, nullptr, nullptr, lit.data(), &len, 0.0, 100, nullptr, nullptr, nullptr, 3 << 8, nullptr,
                 marks.data(), &cache, &work, nullptr);
  EXPECT_EQ(std::vector<int32_t>(lit.begin(), lit.begin() + len), (std::vector<int32_t>{2, 1, 3}));
  // Scores read from the cache; an unknown score kind releases it.
  const int32_t ask[] = {3, -1, 5};
  ASSERT_EQ(mipcliq_literal_scores(env, &cache, t, ask, 3, 1, keys.data(), -1, nullptr), 1);
  EXPECT_EQ(keys, (std::vector<int32_t>{-1, 0, -1}));
  EXPECT_EQ(mipcliq_literal_scores(env, &cache, t, ask, 3, 2, keys.data(), 1, nullptr), 0);
  EXPECT_EQ(cache.degree0, nullptr);
  EXPECT_EQ(cache.largest1, nullptr);
  mipcliq_free(env, &t, nullptr);
}

TEST_F(CliqueGrowTest, GrowthEnlargesAndRemovesDominated) {
  CliqueTable *t = make(env, 3, {{1, 2}, {1, 3}, {2, 3}});
  std::vector<double> lo(3, 0.0), up(3, 1.0);
  int32_t ext = 0, rem = 0;
  ASSERT_EQ(mipcliq_clique_growth(env, t, lo.data(), up.data(), 0, 1e9, &ext, &rem), 0);
  EXPECT_EQ(ext, 1);
  EXPECT_EQ(rem, 2);
  ASSERT_EQ(t->count, 1);
  EXPECT_EQ(slot(t, 0), (std::vector<int32_t>{1, 2, 3}));
  EXPECT_EQ(mipcliq_view_kind(t, 0), MIPCLIQ_GROWN);
  mipcliq_free(env, &t, nullptr);

  // An equality clique that could grow fixes the newcomer instead.
  t = make(env, 3, {{1, 2}, {1, 3}, {2, 3}}, {1, 0, 0});
  ASSERT_EQ(mipcliq_clique_growth(env, t, lo.data(), up.data(), 0, 1e9, &ext, &rem), 0);
  EXPECT_EQ(up[2], 0.0);
  EXPECT_EQ(slot(t, 0), (std::vector<int32_t>{1, 2}));
  mipcliq_free(env, &t, nullptr);

  // {1, 2} grows by 3 and then holds the equality clique {1, 3}: the grown
  // clique's other literal 2 is fixed to false and the grown clique is
  // emptied, so {1, 3} survives the compaction and 2 is in no clique.
  up.assign(3, 1.0);
  t = make(env, 3, {{1, 2}, {1, 3}, {2, 3}}, {0, 1, 0});
  ASSERT_EQ(mipcliq_clique_growth(env, t, lo.data(), up.data(), 0, 1e9, &ext, &rem), 0);
  EXPECT_EQ(ext, 1);
  EXPECT_GE(rem, 1);
  EXPECT_EQ(up[1], 0.0);
  EXPECT_EQ(up[2], 1.0);
  EXPECT_EQ(lo[0] + lo[1] + lo[2], 0.0);
  bool kept = false;
  for (int32_t s = 0; s < t->count; ++s) {
    const std::vector<int32_t> l = slot(t, s);
    kept = kept || l == std::vector<int32_t>{1, 3};
    EXPECT_EQ(std::count(l.begin(), l.end(), 2), 0) << s;
  }
  EXPECT_TRUE(kept);
  mipcliq_free(env, &t, nullptr);

  // A clique of 100 literals is never grown, one of 99 is.
  for (int len : {99, 100}) {
    std::vector<int32_t> big;
    for (int j = 1; j <= len; ++j) big.push_back(j);
    t = make(env, len + 1, {big});
    for (int j = 1; j <= len; ++j) {  // probing pairs, never grown themselves
      std::vector<int32_t> p = {j, len + 1};
      ASSERT_EQ(mipcliq_add_clique(env, t, 2, p.data(), MIPCLIQ_PAIR, nullptr, nullptr), 0);
    }
    std::vector<double> l(size_t(len) + 1, 0.0), u(size_t(len) + 1, 1.0);
    ASSERT_EQ(mipcliq_clique_growth(env, t, l.data(), u.data(), 0, 1e12, &ext, &rem), 0);
    EXPECT_EQ(ext > 0, len == 99) << len;
    mipcliq_free(env, &t, nullptr);
  }
}

TEST_F(CliqueGrowTest, DominationRemoval) {
  std::vector<double> lo(3, 0.0), up(3, 1.0);
  CliqueTable *t = make(env, 3, {{1, 2}, {1, 2, 3}});
  ASSERT_EQ(mipcliq_remove_dominated(env, t, lo.data(), up.data(), nullptr), 0);
  ASSERT_EQ(t->count, 1);
  EXPECT_EQ(slot(t, 0), (std::vector<int32_t>{1, 2, 3}));
  mipcliq_free(env, &t, nullptr);
  t = make(env, 3, {{1, 2}, {1, 2, 3}}, {1, 0});
  ASSERT_EQ(mipcliq_remove_dominated(env, t, lo.data(), up.data(), nullptr), 0);
  EXPECT_EQ(up[2], 0.0);
  ASSERT_EQ(t->count, 1);
  EXPECT_EQ(slot(t, 0), (std::vector<int32_t>{1, 2}));
  mipcliq_free(env, &t, nullptr);
}

// Domination and the compactions after it against a plain reference on
// random tables with contained and repeated cliques and a few equality
// cliques: the same slots in the same order, the same fixings, and every
// occurrence list exactly the ascending slots of its literal, also after
// fixings shrink lists to other lengths or to nothing.
TEST_F(CliqueGrowTest, DominationAndCompactionMatchAPlainReference) {
  using Slots = std::vector<std::vector<int32_t>>;
  constexpr int32_t n = 12;
  auto compact = [](Slots &cl, std::vector<int32_t> &kinds, const std::vector<double> &lo,
                    const std::vector<double> &up) {
    Slots out;
    std::vector<int32_t> ok;
    for (size_t s = 0; s < cl.size(); ++s) {
      std::vector<int32_t> keep;
      for (int32_t v : cl[s]) {
        const int32_t c = mipcliq_literal_column(v);
        if (v < 0 ? lo[size_t(c)] < 0.1 : up[size_t(c)] > 0.9) keep.push_back(v);
      }
      if (keep.empty()) continue;
      std::sort(keep.begin(), keep.end());
      out.push_back(keep);
      ok.push_back(kinds[s]);
    }
    cl = out;
    kinds = ok;
  };
  auto check = [&](const CliqueTable *t, const Slots &cl, const std::vector<int32_t> &kinds) {
    ASSERT_EQ(t->count, int32_t(cl.size()));
    int64_t total = 0;
    for (int32_t s = 0; s < t->count; ++s) {
      EXPECT_EQ(slot(t, s), cl[size_t(s)]) << "slot " << s;
      EXPECT_EQ(t->kinds[s], kinds[size_t(s)]) << "slot " << s;
      total += int64_t(cl[size_t(s)].size());
    }
    EXPECT_EQ(t->total, total);
    for (int32_t c = 0; c < n; ++c)
      for (int32_t pol : {0, 1}) {
        const int32_t v = pol == 0 ? c + 1 : -(c + 1);
        std::vector<int32_t> want;
        for (int32_t s = 0; s < int32_t(cl.size()); ++s)
          if (std::count(cl[size_t(s)].begin(), cl[size_t(s)].end(), v) > 0) want.push_back(s);
        const int32_t cnt = mipcliq_view_litcount(t, c, pol);
        const int32_t *occ = mipcliq_view_occurrences(t, c, pol);
        EXPECT_EQ(std::vector<int32_t>(occ, occ + cnt), want) << "literal " << v;
      }
  };
  std::mt19937 rng(11);
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    Slots cl;
    std::vector<int32_t> kinds;
    for (int k = 0; k < 40; ++k) {
      std::vector<int32_t> c;
      if (k > 0 && rng() % 3 == 0) {
        // A part of an earlier clique, in another order.
        c = cl[rng() % cl.size()];
        std::shuffle(c.begin(), c.end(), rng);
        c.resize(1 + rng() % c.size());
      } else {
        std::vector<int32_t> cols(n);
        for (int32_t j = 0; j < n; ++j) cols[size_t(j)] = j + 1;
        std::shuffle(cols.begin(), cols.end(), rng);
        for (uint32_t q = 0, len = 1 + rng() % 6; q < len; ++q)
          c.push_back(rng() % 2 == 0 ? cols[q] : -cols[q]);
      }
      cl.push_back(c);
      kinds.push_back(rng() % 8 == 0 ? MIPCLIQ_EXACTLY : 0);
    }
    CliqueTable *t = make(env, n, cl, kinds);
    std::vector<double> lo(size_t(n), 0.0), up(size_t(n), 1.0);
    // The reference: a clique inside a later or earlier live one is emptied,
    // or, for an equality clique, empties every live container after fixing
    // the container's other literals false.
    std::vector<double> rlo = lo, rup = up;
    auto inside = [&](size_t j, size_t s) {
      if (s == j || cl[s].empty() || cl[s].size() < cl[j].size()) return false;
      for (int32_t v : cl[j])
        if (std::count(cl[s].begin(), cl[s].end(), v) == 0) return false;
      return true;
    };
    for (size_t j = 0; j < cl.size(); ++j) {
      if (cl[j].empty()) continue;
      for (size_t s = 0; s < cl.size() && !cl[j].empty(); ++s) {
        if (!inside(j, s)) continue;
        if (kinds[j] != MIPCLIQ_EXACTLY) {
          cl[j].clear();
          break;
        }
        for (int32_t v : cl[s])
          if (std::count(cl[j].begin(), cl[j].end(), v) == 0) mipcliq_fix_false(v, rlo.data(), rup.data());
        cl[s].clear();
      }
    }
    int32_t removed = 0;
    ASSERT_EQ(mipcliq_remove_dominated(env, t, lo.data(), up.data(), &removed), 0);
    ASSERT_EQ(mipcliq_remove_fixed(env, t, lo.data(), up.data()), 0);
    compact(cl, kinds, rlo, rup);
    EXPECT_EQ(lo, rlo);
    EXPECT_EQ(up, rup);
    check(t, cl, kinds);
    // Fixings shrink the lists of the columns left.
    for (int32_t j = 0; j < n; ++j)
      if (rng() % 4 == 0) (rng() % 2 == 0 ? rlo : rup)[size_t(j)] = rng() % 2 == 0 ? 0.0 : 1.0;
    ASSERT_EQ(mipcliq_remove_fixed(env, t, rlo.data(), rup.data()), 0);
    compact(cl, kinds, rlo, rup);
    check(t, cl, kinds);
    mipcliq_free(env, &t, nullptr);
  }
}

// The domination scan tests the time and tick limits as it goes: a long
// scan inside an expired frame ends with the limit's stop status, the
// table intact; without a frame it runs to its end.
TEST_F(CliqueGrowTest, DominationScanStopsAtALimit) {
  constexpr int32_t n = 200;
  std::vector<std::vector<int32_t>> pairs;
  for (int32_t i = 1; i <= n; ++i)
    for (int32_t j = i + 1; j <= n; ++j) pairs.push_back({i, j});
  const int32_t count = int32_t(pairs.size());
  struct Case {
    double seconds, ticks;
    int status;
  } cases[] = {{1e75, 1e75, 0}, {0.0, 1e75, 108}, {1e75, 0.0, 132}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.status);
    CliqueTable *t = make(env, n, pairs);
    std::vector<double> lo(size_t(n), 0.0), up(size_t(n), 1.0);
    LimitFrame frame{};
    callback_limits_push(env, &frame, c.seconds, c.ticks);
    EXPECT_EQ(mipcliq_remove_dominated(env, t, lo.data(), up.data(), nullptr), c.status);
    callback_limits_pop(env);
    EXPECT_EQ(t->count, count);
    mipcliq_free(env, &t, nullptr);
  }
}

// The domination budget counts the occurrence-list entries scanned, a
// clique's literals taken in their order: {1, 2} and {1, k} scan literal
// 1's twenty entries each, so a budget of 30 ends the pass before the
// contained {30, 31} is reached; an open budget removes it.
TEST_F(CliqueGrowTest, DominationBudgetCountsTheListsInLiteralOrder) {
  std::vector<std::vector<int32_t>> cl = {{1, 2}};
  for (int32_t k = 3; k <= 21; ++k) cl.push_back({1, k});
  cl.push_back({30, 31});
  cl.push_back({30, 31, 32});
  for (const auto &[budget, count] : {std::pair<double, int32_t>{1e75, 21}, {30.0, 22}}) {
    SCOPED_TRACE(budget);
    CliqueTable *t = make(env, 32, cl);
    std::vector<double> lo(32, 0.0), up(32, 1.0);
    EXPECT_EQ(mipcliq_remove_dominated(env, t, lo.data(), up.data(), nullptr, budget), 0);
    EXPECT_EQ(t->count, count);
    mipcliq_free(env, &t, nullptr);
  }
}

// Under a probing time limit the domination pass reads the stopwatch at
// its first slot once the clock is past 10,000,000 ticks (it counts from
// tick 0): an expired limit leaves the table alone; without one the
// contained clique goes.
TEST_F(CliqueGrowTest, DominationTimeLimitIsReadFromTickZero) {
  detclock_charge(detmt_env_clock(env), uint64_t(1) << 24);
  for (double limit : {1e75, 1e-9}) {
    SCOPED_TRACE(limit);
    ASSERT_EQ(zlvparams_set_dbl(env, ZLV_PARAM_PROBETIME, limit), 0);
    TimerRecord watch;
    zeit_timer_zero(&watch);
    zeit_timer_start(env, &watch);
    while (zeit_elapsed(env, &watch) <= 1e-9) {
    }
    std::vector<double> lo(3, 0.0), up(3, 1.0);
    CliqueTable *t = make(env, 3, {{1, 2}, {1, 2, 3}});
    EXPECT_EQ(mipcliq_remove_dominated(env, t, lo.data(), up.data(), nullptr, 1e75, &watch), 0);
    EXPECT_EQ(t->count, limit < 1e75 ? 2 : 1);
    mipcliq_free(env, &t, nullptr);
  }
  ASSERT_EQ(zlvparams_set_dbl(env, ZLV_PARAM_PROBETIME, 1e75), 0);
}

// Growth and merging poll the limits before every slot or column: an
// expired time or tick frame or a raised terminate flag ends them with the
// stop status before they change anything; a probing tick limit measured on
// the caller's stopwatch ends the merging loop without a stop.
TEST_F(CliqueGrowTest, GrowthAndMergingStopAtALimit) {
  struct Case {
    double seconds, ticks;
    int flag;
    double probe_ticks;
    int status;
  } cases[] = {{0.0, 1e75, 0, 1e75, 108}, {1e75, 0.0, 0, 1e75, 132}, {1e75, 1e75, 1, 1e75, 114},
               {1e75, 1e75, 0, 0.0, 0}};
  const std::vector<std::vector<int32_t>> plain = {{1, 2}, {1, 3}, {2, 3}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.status);
    volatile int flag = c.flag;
    ASSERT_EQ(callback_setterminate(env, &flag), 0);
    ASSERT_EQ(zlvparams_set_dbl(env, ZLV_PARAM_PROBEDETTIME, c.probe_ticks), 0);
    TimerRecord watch;
    zeit_timer_zero(&watch);
    zeit_timer_start(env, &watch);
    detclock_charge(detmt_env_clock(env), uint64_t(1) << 22);  // the stopwatch shows ticks
    LimitFrame frame{};
    callback_limits_push(env, &frame, c.seconds, c.ticks);
    // The deadline passes only once the clock reads past it: a limit of 0 s
    // read within the same microsecond has not expired yet.
    for (const double t0 = zeit_now_by_clock(env); c.seconds == 0.0 && zeit_now_by_clock(env) <= t0;) {
    }
    std::vector<double> lo(3, 0.0), up(3, 1.0);
    CliqueTable *t = make(env, 3, plain);
    int32_t ext = 0, rem = 0;
    if (c.probe_ticks >= 1e75) {
      EXPECT_EQ(mipcliq_clique_growth(env, t, lo.data(), up.data(), 0, 1e9, &ext, &rem), c.status);
      EXPECT_EQ(ext, 0);
    }
    mipcliq_free(env, &t, nullptr);
    t = make(env, 3, plain);
    EXPECT_EQ(mipcliq_clique_merging(env, t, lo.data(), up.data(), 0.0, nullptr, nullptr, &watch), c.status);
    callback_limits_pop(env);
    ASSERT_EQ(t->count, 3);
    for (int32_t s = 0; s < 3; ++s) EXPECT_EQ(slot(t, s), plain[size_t(s)]);
    mipcliq_free(env, &t, nullptr);
    ASSERT_EQ(callback_setterminate(env, nullptr), 0);
    ASSERT_EQ(zlvparams_set_dbl(env, ZLV_PARAM_PROBEDETTIME, 1e75), 0);
  }
}

TEST_F(CliqueGrowTest, MergingCases) {
  struct Case {
    std::vector<std::vector<int32_t>> table;
    std::vector<int32_t> kinds;
    std::vector<double> up_after;  // expected upper bounds
    std::vector<std::vector<int32_t>> after;
  } cases[] = {
      // {2, 3} gains literal 1; the dominated cliques go.
      {{{1, 2}, {1, 3}, {2, 3}}, {}, {1, 1, 1}, {{1, 2, 3}}},
      // {-2, 3} has one false literal under 1 and is left alone.
      {{{1, 2}, {-2, 3}}, {}, {1, 1, 1}, {{1, 2}, {-2, 3}}},
      // An equality clique all false under 1 fixes literal 1.
      {{{2, 3}, {1, 2}, {1, 3}}, {1, 0, 0}, {0, 1, 1}, {{2, 3}}},
      // Column 1 implied both ways under literal 1 (the table is not checked).
      {{{1, 2}, {1, -2}}, {}, {0, 1, 1}, {}},
  };
  for (const Case &c : cases) {
    CliqueTable *t = make(env, 3, c.table, c.kinds);
    std::vector<double> lo(3, 0.0), up(3, 1.0);
    ASSERT_EQ(mipcliq_clique_merging(env, t, lo.data(), up.data(), 0.0), 0);
    EXPECT_EQ(up, c.up_after);
    std::vector<std::vector<int32_t>> got;
    for (int32_t s = 0; s < t->count; ++s) got.push_back(slot(t, s));
    if (!c.after.empty()) {
      EXPECT_EQ(got, c.after);
    }
    mipcliq_free(env, &t, nullptr);
  }
}

TEST_F(CliqueGrowTest, ContradictionsAndEquivalences) {
  // Both literals of column 0 in one clique: the others are false.
  CliqueTable *t = make(env, 3, {{1, -1, 2, -3}, {3, 3}, {1, 3}});
  std::vector<double> lo(3, 0.0), up(3, 1.0);
  ASSERT_EQ(mipcliq_fix_contradictions_bounds(env, t, lo.data(), up.data()), 0);
  EXPECT_EQ(up[1], 0.0);  // literal 2 false
  EXPECT_EQ(lo[2], 1.0);  // literal -3 false
  EXPECT_EQ(up[2], 0.0);  // literal 3 twice in {3, 3}: crossed bounds prove infeasibility
  mipcliq_free(env, &t, nullptr);

  // x0 + x1 <= 1 and (1 - x0) + (1 - x1) <= 1: x1 = 1 - x0.
  t = make(env, 3, {{1, 2}, {-1, -2}, {2, 3}});
  std::vector<int32_t> eq(3, 0);
  int32_t infeasible = -1;
  const char types[] = "BBB";
  ASSERT_EQ(mipcliq_equivalent_literals(env, t, types, lo.data(), up.data(), eq.data(), &infeasible), 0);
  EXPECT_EQ(infeasible, 0);
  EXPECT_EQ(eq[2], 3);  // column 2 stands alone
  EXPECT_TRUE((eq[1] == -1 && eq[0] == 1) || (eq[0] == -2 && eq[1] == 2)) << eq[0] << " " << eq[1];
  mipcliq_free(env, &t, nullptr);

  // x0 = x1 and x0 = 1 - x1 at once: infeasible.
  t = make(env, 2, {{1, 2}, {-1, -2}, {1, -2}, {-1, 2}});
  ASSERT_EQ(mipcliq_equivalent_literals(env, t, "BB", lo.data(), up.data(), nullptr, &infeasible), 0);
  EXPECT_EQ(infeasible, 1);
  mipcliq_free(env, &t, nullptr);
}

// Equivalent literals by Tarjan's search over the implication graph with
// every edge enumerated (successors of a literal: for each of its cliques
// in occurrence order, the complements of the clique's literals in clique
// order, its own column skipped), the kept side and the representatives
// taken as the search gives them. The reference for the clique-cursor
// search, which must find the same components, roots and kept sides.
struct PlainScc {
  const CliqueTable *t;
  int32_t n, counter = 0;
  std::vector<int32_t> index, low, comp, root_of, stack;
  std::vector<char> on;
  int32_t lit_of(int32_t u) const { return u < n ? -(u + 1) : (u - n) + 1; }
  int32_t node_of(int32_t v) const { return v > 0 ? n + v - 1 : ~v; }
  void visit(int32_t u) {
    index[size_t(u)] = low[size_t(u)] = counter++;
    stack.push_back(u);
    on[size_t(u)] = 1;
    const int32_t v = lit_of(u), c = mipcliq_literal_column(v);
    const int32_t cnt = v > 0 ? t->occ_count1[c] : t->occ_count0[c];
    const int32_t *occ = v > 0 ? t->occ1[c] : t->occ0[c];
    for (int32_t k = 0; k < cnt; ++k)
      for (int32_t q = 0; q < t->lengths[occ[k]]; ++q) {
        const int32_t o = t->literals[occ[k]][q];
        if (o == 0 || mipcliq_literal_column(o) == c) continue;
        const int32_t w = node_of(-o);
        if (index[size_t(w)] == -1) {
          visit(w);
          low[size_t(u)] = std::min(low[size_t(u)], low[size_t(w)]);
        } else if (on[size_t(w)] != 0) {
          low[size_t(u)] = std::min(low[size_t(u)], index[size_t(w)]);
        }
      }
    if (low[size_t(u)] != index[size_t(u)]) return;
    int32_t w;
    do {
      w = stack.back();
      stack.pop_back();
      on[size_t(w)] = 0;
      const int32_t cw = w < n ? w + n : w - n;
      comp[size_t(w)] = comp[size_t(cw)] == -1 ? 2 * n + u : 2100000000;
      root_of[size_t(w)] = u;
    } while (w != u);
  }
  // eq_out and the infeasible flag as mipcliq_equivalent_literals gives them.
  void run(const char *types, std::vector<int32_t> &eq, int32_t &infeasible) {
    n = t->ncols;
    index.assign(size_t(2 * n), -1);
    low.assign(size_t(2 * n), 0);
    comp.assign(size_t(2 * n), -1);
    root_of.assign(size_t(2 * n), -1);
    on.assign(size_t(2 * n), 0);
    for (int32_t c = 0; c < n; ++c)
      if (types[c] == 'B')
        for (int32_t start : {c, n + c})
          if (index[size_t(start)] == -1) visit(start);
    eq.resize(size_t(n));
    infeasible = 0;
    for (int32_t j = 0; j < n; ++j) {
      eq[size_t(j)] = j + 1;
      if (root_of[size_t(j)] >= 0 && root_of[size_t(j)] == root_of[size_t(n + j)]) infeasible = 1;
    }
    for (int32_t i = 0; i < 2 * n; ++i) {
      const int32_t k = comp[size_t(i)];
      if (k < 0 || k == 2100000000 || k == 2 * n + i) continue;
      const int32_t root = k - 2 * n, d = i < n ? i : i - n, e = root < n ? root : root - n;
      if (d == e) {
        infeasible = 1;
        continue;
      }
      eq[size_t(d)] = i >= n ? lit_of(root) : -lit_of(root);
    }
  }
};

TEST_F(CliqueGrowTest, EquivalentLiteralsMatchThePlainSearch) {
  uint64_t seed = 12345;
  auto next = [&seed](uint32_t mod) {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    return uint32_t(seed >> 33) % mod;
  };
  int32_t found = 0;
  for (int trial = 0; trial < 400; ++trial) {
    SCOPED_TRACE(trial);
    const int32_t n = 2 + int32_t(next(9));
    std::vector<std::vector<int32_t>> cl(size_t(1 + next(3 * uint32_t(n))));
    for (auto &c : cl) {
      const uint32_t len = 2 + next(trial % 4 == 0 ? uint32_t(n) : 3u);
      // Every third trial is mostly at-one literals (set partitioning), where
      // the at-zero nodes complete one by one inside long cliques.
      const uint32_t negative = trial % 3 == 1 ? 8u : 2u;
      for (uint32_t k = 0; k < len; ++k) {
        const int32_t col = int32_t(next(uint32_t(n)));
        c.push_back(next(negative) != 0 ? col + 1 : -(col + 1));
      }
    }
    std::string types(size_t(n), 'B');
    if (trial % 5 == 0) types[0] = 'I';  // never a start, reached from the others
    CliqueTable *t = make(env, n, cl);
    std::vector<double> lo(size_t(n), 0.0), up(size_t(n), 1.0);
    std::vector<int32_t> eq(static_cast<size_t>(n)), want;
    int32_t infeasible = -1, want_infeasible = -1;
    PlainScc ref{t, n, 0, {}, {}, {}, {}, {}, {}};
    ref.run(types.c_str(), want, want_infeasible);
    ASSERT_EQ(mipcliq_equivalent_literals(env, t, types.c_str(), lo.data(), up.data(), eq.data(), &infeasible), 0);
    EXPECT_EQ(eq, want);
    EXPECT_EQ(infeasible, want_infeasible);
    for (int32_t j = 0; j < n; ++j) found += want[size_t(j)] != j + 1;
    mipcliq_free(env, &t, nullptr);
  }
  EXPECT_GT(found, 0);  // the tables hold equivalences to find
}

// Column 0 cannot be zero ({-1, 2} and {-1, -2} force column 1 both
// ways); what the zero side found before the contradiction still pairs
// with the side at one: column 2 is zero either way and is fixed.
TEST_F(CliqueGrowTest, ProbeFixingsPairAfterAContradictionAtZero) {
  CliqueTable *t = make(env, 3, {{1, 3}, {-1, 3}, {-1, 2}, {-1, -2}});
  std::vector<double> lo(3, 0.0), up(3, 1.0);
  int32_t changed = 0;
  ASSERT_EQ(mipcliq_probe_fixings(env, t, nullptr, "BBB", lo.data(), up.data(), 1e9, &changed), 0);
  EXPECT_EQ(lo[0], 1.0);
  EXPECT_EQ(up[2], 0.0);
  EXPECT_EQ(changed, 1);
  mipcliq_free(env, &t, nullptr);
}

TEST_F(CliqueGrowTest, ProbeFixingsFixAndAggregate) {
  // {1, 3} and {-1, 3}: column 2 is zero whatever column 0 is.
  CliqueTable *t = make(env, 3, {{1, 3}, {-1, 3}});
  std::vector<double> lo(3, 0.0), up(3, 1.0);
  int32_t changed = 0;
  ASSERT_EQ(mipcliq_probe_fixings(env, t, nullptr, "BBB", lo.data(), up.data(), 1e9, &changed), 0);
  EXPECT_EQ(up[2], 0.0);
  EXPECT_EQ(changed, 1);
  mipcliq_free(env, &t, nullptr);
  // {1, 2} and {-1, -2}: x0 = 1 - x1 goes into the forest.
  t = make(env, 2, {{1, 2}, {-1, -2}});
  AggForest *f = nullptr;
  ASSERT_EQ(mipdbagg_create(env, &f, 0, 2, 2), 0);
  lo.assign(2, 0.0);
  up.assign(2, 1.0);
  ASSERT_EQ(mipcliq_probe_fixings(env, t, f, "BB", lo.data(), up.data(), 1e9, &changed), 0);
  EXPECT_EQ(changed, 0);
  double a0 = 1, b0 = 0, a1 = 1, b1 = 0;
  const int32_t r0 = mipdbagg_find(env, f, 0, &a0, &b0), r1 = mipdbagg_find(env, f, 1, &a1, &b1);
  EXPECT_EQ(r0, r1);
  // Both expressed through the root: x0 + x1 = 1 at both points of the root.
  for (double root : {0.0, 1.0}) EXPECT_DOUBLE_EQ(a0 * root + b0 + a1 * root + b1, 1.0);
  mipdbagg_free(env, &f);
  mipcliq_free(env, &t, nullptr);
}

// Random cliques that hold at every point of a random feasible set: growth
// (with or without a team, at any effort), merging and domination keep
// every clique valid and fix nothing feasible away; presolve growth
// repeats its table for the same team and effort.
TEST_F(CliqueGrowTest, GeneratedTablesStayValid) {
  const int n = 8;
  for (uint64_t seed = 1; seed <= 12; ++seed) {
    Lcg g(seed);
    // A feasible set of points; cliques are pairs false together at none.
    std::vector<std::vector<double>> pts;
    for (int k = 0; k < 6; ++k) {
      std::vector<double> x(n);
      for (int j = 0; j < n; ++j) x[size_t(j)] = g.range(0, 1);
      pts.push_back(x);
    }
    std::vector<std::vector<int32_t>> cl;
    for (int a = 1; a <= n; ++a)
      for (int b = a + 1; b <= n; ++b)
        for (int sa : {1, -1})
          for (int sb : {1, -1}) {
            bool ok = true;
            for (const auto &x : pts) ok = ok && !(literal_true(sa * a, x) && literal_true(sb * b, x));
            if (ok && g.range(0, 2) == 0) cl.push_back({sa * a, sb * b});
          }
    std::vector<std::vector<int32_t>> first[4];
    const int32_t team[3] = {0, 16, 16};
    const double effort[3] = {0.0, 0.5, 1.0};
    for (int workers : {1, 2, 3, 1, 2, 3}) {
      CliqueTable *t = make(env, n, cl);
      std::vector<double> lo(n, 0.0), up(n, 1.0);
      ASSERT_EQ(mipcliq_parallel_growth(env, t, lo.data(), up.data(), nullptr, team[workers - 1],
                                        effort[workers - 1], 1e9),
                0);
      ASSERT_EQ(mipcliq_remove_fixed(env, t, lo.data(), up.data()), 0);
      ASSERT_EQ(mipcliq_clique_merging(env, t, lo.data(), up.data(), 0.0), 0);
      for (const auto &x : pts) {
        for (int j = 0; j < n; ++j) EXPECT_TRUE(lo[size_t(j)] <= x[size_t(j)] && x[size_t(j)] <= up[size_t(j)]);
        for (int32_t s = 0; s < t->count; ++s) {
          int trues = 0;
          for (int32_t v : slot(t, s)) trues += literal_true(v, x) ? 1 : 0;
          EXPECT_LE(trues, 1) << "seed " << seed << " slot " << s;
        }
      }
      std::vector<std::vector<int32_t>> got;
      for (int32_t s = 0; s < t->count; ++s) got.push_back(slot(t, s));
      if (!first[workers].empty()) {
        EXPECT_EQ(got, first[workers]) << "seed " << seed << " workers " << workers;
      }
      if (first[workers].empty()) first[workers] = got;
      mipcliq_free(env, &t, nullptr);
    }
  }
}

// The slot order of a growth run (parameter 2198, bits 4-7) decides which
// slot ends up holding the five-clique that 1..5 form: slot order and
// length ascending grow slot 0 first, length descending the triple in
// slot 7, and by largest literal degree sum (literal 1 also in {1, 6})
// ascending slot 4, descending slot 0.
TEST_F(CliqueGrowTest, GrowthWorkerVisitsSlotsInTheModeOrder) {
  const std::vector<std::vector<int32_t>> cl = {{1, 2}, {1, 3}, {1, 4}, {1, 5}, {2, 3},
                                                {2, 4}, {2, 5}, {3, 4, 5}, {1, 6}};
  const struct {
    int32_t mode, holder;
  } cases[] = {{-1, 0}, {16, 0}, {32, 7}, {48, 4}, {64, 0}};
  for (const auto &c : cases) {
    ASSERT_EQ(zlvparams_set_int(env, 2198, c.mode), 0);
    CliqueTable *t = make(env, 6, cl);
    std::vector<double> lo(6, 0.0), up(6, 1.0);
    int32_t changed = 0;
    ASSERT_EQ(mipcliq_parallel_growth(env, t, lo.data(), up.data(), &changed, 0, 1.0, 1e9), 0);
    EXPECT_EQ(changed, 1) << c.mode;
    for (int32_t s = 0; s < t->count; ++s) {
      std::vector<int32_t> v = slot(t, s);
      std::sort(v.begin(), v.end());
      if (s == c.holder)
        EXPECT_EQ(v, (std::vector<int32_t>{1, 2, 3, 4, 5})) << c.mode;
      else if (s == 8)
        EXPECT_EQ(v, (std::vector<int32_t>{1, 6})) << c.mode;
      else
        EXPECT_TRUE(v.empty()) << c.mode << " slot " << s;
    }
    mipcliq_free(env, &t, nullptr);
  }
}

// Presolve growth on a table of more than 100,000 literals: with a team of
// 8 or more threads two workers (effort below 1, or a team below 12) or
// three grow copies with orderings 0, 258 and 2048, and the copy with the fewest
// literals (lowest worker on ties) is adopted; a team of fewer than 8
// threads, memory emphasis or parameter 2198 set runs in place (ordering
// 2048 at effort 1 on a large table, else the parameter's).
TEST_F(CliqueGrowTest, PresolveGrowthAdoptsTheSmallestWorkerTable) {
  // Gadgets over 6 columns each: pairs whose growth depends on the
  // candidate and member orders.
  const int32_t gadgets = 6000, n = 6 * gadgets;
  std::vector<std::vector<int32_t>> cl;
  Lcg g(7);
  for (int32_t q = 0; q < gadgets; ++q) {
    const int32_t b = 6 * q;
    for (int k = 0; k < 18; ++k) {
      const int32_t a = g.range(1, 6), c = g.range(1, 6);
      if (a == c) continue;
      cl.push_back({(g.range(0, 3) == 0 ? -1 : 1) * (b + a), b + c});
    }
  }
  int64_t literals = 0;
  for (const auto &c : cl) literals += int64_t(c.size());
  ASSERT_GT(literals, 100000);
  struct Result {
    std::vector<std::vector<int32_t>> slots;
    std::vector<double> lo, up;
    int64_t total;
    int32_t changed;
  };
  auto run = [&](int32_t param, int32_t team, double effort, int32_t emphasis) {
    EXPECT_EQ(zlvparams_set_int(env, 2198, param), 0);
    EXPECT_EQ(ZLVsetintparam(handle, ZLV_PARAM_MEMORYEMPHASIS, emphasis), 0);
    CliqueTable *t = make(env, n, cl);
    Result r{{}, std::vector<double>(size_t(n), 0.0), std::vector<double>(size_t(n), 1.0), 0, -1};
    EXPECT_EQ(mipcliq_parallel_growth(env, t, r.lo.data(), r.up.data(), &r.changed, team, effort, 1e12), 0);
    r.total = t->total;
    for (int32_t s = 0; s < t->count; ++s) r.slots.push_back(slot(t, s));
    mipcliq_free(env, &t, nullptr);
    return r;
  };
  const Result ref[3] = {run(-1, 0, 1.0, 0), run(258, 0, 1.0, 0), run(2048, 0, 1.0, 0)};
  EXPECT_TRUE(ref[0].total != ref[1].total || ref[1].total != ref[2].total);  // the fixture tells them apart
  // Workers: min(team / 4, 2 below effort 1, else 3).
  const struct {
    int32_t team;
    double effort;
    int32_t workers;
  } cases[] = {{8, 1.0, 2}, {16, 0.5, 2}, {16, 1.0, 3}};
  for (const auto &c : cases) {
    int32_t win = 0;
    for (int32_t k = 1; k < c.workers; ++k)
      if (ref[k].total < ref[win].total) win = k;
    const Result got = run(0, c.team, c.effort, 0);
    EXPECT_EQ(got.slots, ref[win].slots) << c.team << " " << c.effort;
    EXPECT_EQ(got.lo, ref[win].lo);
    EXPECT_EQ(got.up, ref[win].up);
    EXPECT_EQ(got.changed, ref[win].changed);
  }
  // In place: ordering 2048 at effort 1, the parameter's when it is set.
  EXPECT_EQ(run(0, 7, 1.0, 0).slots, ref[2].slots);
  EXPECT_EQ(run(0, 8, 1.0, 1).slots, ref[2].slots);
  EXPECT_EQ(run(258, 8, 1.0, 0).slots, ref[1].slots);
  EXPECT_EQ(run(0, 8, 0.1, 0).slots, ref[0].slots);
  EXPECT_EQ(ZLVsetintparam(handle, ZLV_PARAM_MEMORYEMPHASIS, 0), 0);
}

// The closure looks at the clock every 32nd position: a clock on which the
// work already scanned amounts to more than 1e10 ticks (one entry is 2^54
// counts) stops it at 32 members; an ordinary clock lets it take all 70.
TEST_F(CliqueGrowTest, ClosureStopsAtA32ndPositionPastTheTickAllowance) {
  std::vector<int32_t> all;
  for (int32_t j = 1; j <= 70; ++j) all.push_back(j);
  CliqueTable *t = make(env, 70, {all});
  for (const auto &[shift, expect] : {std::pair<uint32_t, int32_t>{0, 70}, {54, 32}}) {
    DetClock clock{};
    clock.shift = shift;
    std::vector<int32_t> lit(140, 0), marks(140, -1);
    lit[0] = 1;
    lit[1] = 2;
    int32_t len = 2;
    double work = 0;
    mipcliq_extend(env, t, nullptr, nullptr, lit.data(), &len, 0.0, 2100000000, nullptr, nullptr, nullptr, 0, nullptr,
                   marks.data(), nullptr, &work, &clock);
    EXPECT_EQ(len, expect) << shift;
    for (int32_t q = 0; q < len; ++q) EXPECT_EQ(lit[size_t(q)], q + 1);
    EXPECT_EQ(std::count(marks.begin(), marks.end(), -1), 140);
  }
  mipcliq_free(env, &t, nullptr);
}

// Closure against a plain reference on random tables: long and short
// candidate lists, repeated candidates and member limits give the same
// members, the same scanned count and every mark unmarked.
TEST_F(CliqueGrowTest, ClosureMatchesAPlainReference) {
  std::mt19937 rng(3);
  const int32_t n = 40;
  for (int trial = 0; trial < 60; ++trial) {
    std::vector<std::vector<int32_t>> cl;
    for (int s = 0; s < 50; ++s) {
      std::vector<int32_t> cols(static_cast<size_t>(n));
      for (int32_t j = 0; j < n; ++j) cols[size_t(j)] = j;
      std::shuffle(cols.begin(), cols.end(), rng);
      std::vector<int32_t> c;
      // A third of the tables has short cliques only; the others a few
      // cliques over nearly every column, where the candidates' own
      // lists are the cheaper test.
      const int len = trial % 3 == 0 ? 2 + int(rng() % 20) : (s < 6 ? 36 + int(rng() % 5) : 2 + int(rng() % 3));
      for (int k = 0; k < len; ++k) c.push_back((rng() % 4) != 0 ? cols[size_t(k)] + 1 : ~cols[size_t(k)]);
      cl.push_back(c);
    }
    CliqueTable *t = make(env, n, cl);
    auto lit_of = [](int32_t r) { return r % 2 == 0 ? r / 2 + 1 : ~(r / 2); };
    const int32_t m = 1 + int32_t(rng() % 2);
    const int32_t cands = (trial % 2 == 0 ? 40 : 8) + int32_t(rng() % 30);
    std::vector<int32_t> lit;
    for (int32_t k = 0; k < m; ++k) lit.push_back(cl[size_t(trial % 50)][size_t(k)]);
    for (int32_t k = 0; k < cands; ++k) lit.push_back(lit_of(int32_t(rng() % uint32_t(2 * n))));
    const int64_t max_new = trial % 3 == 0 ? 3 : 1000;
    // Reference.
    auto share = [&](int32_t a, int32_t v) {
      for (const auto &c : cl)
        if (std::count(c.begin(), c.end(), a) > 0 && std::count(c.begin(), c.end(), v) > 0) return true;
      return false;
    };
    std::vector<int32_t> ref = lit;
    uint64_t ref_scanned = 0;
    int64_t p = 1;
    int64_t end = int64_t(ref.size());
    for (; p < end; ++p) {
      if (end == m || p >= m + max_new) break;
      const int32_t a = ref[size_t(p)];
      for (const auto &c : cl) ref_scanned += uint64_t(std::count(c.begin(), c.end(), a)) * c.size();
      std::vector<int32_t> next(ref.begin(), ref.begin() + p + 1), seen;
      for (int64_t q = p + 1; q < end; ++q) {
        const int32_t v = ref[size_t(q)];
        if (std::count(seen.begin(), seen.end(), v) > 0) continue;
        seen.push_back(v);
        if (share(a, v)) next.push_back(v);
      }
      ref = next;
      end = int64_t(ref.size());
    }
    const int32_t ref_len = int32_t(std::max<int64_t>(std::min(p, end), m));
    std::vector<int32_t> marks(size_t(2 * n), -1);
    uint64_t scanned = 0;
    const int32_t len = mipcliq_close_candidates(t, nullptr, nullptr, lit.data(), m, int32_t(lit.size()), max_new,
                                                 marks.data(), &scanned);
    ASSERT_EQ(len, ref_len) << "trial " << trial;
    EXPECT_EQ(std::vector<int32_t>(lit.begin(), lit.begin() + len), std::vector<int32_t>(ref.begin(), ref.begin() + len))
        << "trial " << trial;
    EXPECT_EQ(scanned, ref_scanned) << "trial " << trial;
    EXPECT_EQ(std::count(marks.begin(), marks.end(), -1), 2 * n) << "trial " << trial;
    mipcliq_free(env, &t, nullptr);
  }
}

}  // namespace
