// Kernel B's elimination that grows its work columns: columns offered when
// the pivots run out are brought up to date through the steps so far,
// dependent and empty columns leave with the rest renumbered, a stop asked
// by the offer ends the call with the grown list, and the factor laid out
// from the same elimination solves like the chosen columns.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "kbmodel.h"
#include "support/failalloc.h"
#include "lutestutil.h"
#include "zelvo/lu/factor.h"
#include "zelvo/lu/kernelb.h"
#include "zelvo/lu/lu.h"
#include "zelvo/model/load.h"

using namespace zelvo_test;

namespace {

// Hands out the scripted batches one per request; a batch may ask to stop.
struct Script {
  std::vector<std::vector<int32_t>> batches;
  size_t next = 0;
  int32_t stop_after = -1;  // batch after which *stop is set
  std::vector<int32_t> ranks;  // rank seen at each request
  std::vector<int32_t> held;   // handed out in order by feed
  size_t fed = 0;
  std::vector<int32_t> feed_limits;
  // Per batch: how many of its first entries are unit columns.
  std::vector<int32_t> unit_counts;
  int32_t units_out = 0;
  int32_t undropped = -1;  // set by the elimination before each offer
  std::vector<std::pair<int32_t, int32_t>> counts;  // (work columns, undropped) per offer
  std::vector<int64_t> nnzs;  // entries the offer is told, per offer
  static int feed(void *ctx, int32_t limit, int32_t *out, int32_t *count) {
    auto *s = static_cast<Script *>(ctx);
    s->feed_limits.push_back(limit);
    *count = 0;
    while (*count < limit && s->fed < s->held.size()) out[(*count)++] = s->held[s->fed++];
    return 0;
  }
  static int offer(void *ctx, const int32_t *, const int32_t *, int32_t ncols, int32_t rank,
                   int64_t nnz, int32_t room, int32_t *out, int32_t *count, int32_t *stop) {
    auto *s = static_cast<Script *>(ctx);
    s->ranks.push_back(rank);
    s->nnzs.push_back(nnz);
    s->counts.emplace_back(ncols, s->undropped);
    *count = 0;
    if (s->next >= s->batches.size()) return 0;
    const std::vector<int32_t> &b = s->batches[s->next];
    for (int32_t v : b)
      if (*count < room) out[(*count)++] = v;
    if (stop != nullptr && int32_t(s->next) == s->stop_after) *stop = 1;
    if (s->next < s->unit_counts.size()) s->units_out = s->unit_counts[s->next];
    s->next += 1;
    return 0;
  }
};

struct Grown {
  int st = -1;
  int32_t rank = 0, ncols = 0, stop = 0;
  std::vector<int32_t> map, col_done, row_done;
  FactorBElimInfo info;
  LuFactorT<double, int32_t> *f = nullptr;  // the files the run worked in
};

// Runs the growing elimination in a fresh factor record's files.
Grown grow(Model &M, const std::vector<int32_t> &list, Script *script, int32_t cap,
           bool with_stop = false) {
  Grown g;
  const int32_t m = M.m();
  if (M.lp->factor != nullptr) lu_free_any(M.env, M.lp);
  g.st = lu_create<double, int32_t>(M.env, M.lp);
  if (g.st != 0) return g;
  g.f = lu_as<double, int32_t>(M.lp->factor);
  g.map.assign(size_t(cap), -1);
  std::copy(list.begin(), list.end(), g.map.begin());
  g.col_done.assign(size_t(cap), -1);
  g.row_done.assign(size_t(m), -1);
  g.ncols = int32_t(list.size());
  std::vector<double> w_row(size_t(m), 1.0), w_var(size_t(M.lp->lpdata->icols_art), 1.0);
  FactorBOffer offer;
  offer.offer = &Script::offer;
  if (!script->held.empty()) offer.feed = &Script::feed;
  if (!script->unit_counts.empty()) offer.units = &script->units_out;
  offer.ncols_undropped = &script->undropped;
  offer.ctx = script;
  g.st = factor_b_eliminate_files<double, int32_t>(
      M.env, g.f, M.lp->lpdata, cap, &g.ncols, g.map.data(), nullptr, nullptr, 0.01, 1e-11,
      w_row.data(), w_var.data(), g.row_done.data(), g.col_done.data(), &g.rank, nullptr, 0.0,
      nullptr, &offer, with_stop ? &g.stop : nullptr, ~uint64_t{0}, 0, &g.info);
  g.map.resize(size_t(g.ncols));
  g.col_done.resize(size_t(g.ncols));
  return g;
}

// Lays out the factor of the pivoted work columns (in work order) and
// checks its solves against the dense matrix of those columns.
void expect_factor_of_pivoted(Model &M, const Grown &g, const std::string &what) {
  const int32_t m = M.m();
  ASSERT_EQ(g.rank, m) << what;
  auto *f = g.f;
  ASSERT_NE(f, nullptr) << what;
  std::vector<int32_t> pos_of(size_t(g.ncols), -1), basis;
  int64_t nnz = 0;
  for (int32_t j = 0; j < g.ncols; ++j) {
    if (!g.col_done[size_t(j)]) continue;
    pos_of[size_t(j)] = int32_t(basis.size());
    basis.push_back(g.map[size_t(j)]);
  }
  ASSERT_EQ(int32_t(basis.size()), m) << what;
  DenseMatrix b = M.columns(basis);
  for (double v : b.a) nnz += v != 0.0;
  ASSERT_EQ((factor_b_finish_files<double, int32_t>(M.env, f, m, nnz, pos_of.data(), g.info.fill,
                                                   0.01, nullptr)),
            0)
      << what;
  ASSERT_EQ(f->valid, 1) << what;
  std::vector<double> rhs(static_cast<size_t>(m));
  for (int32_t i = 0; i < m; ++i) rhs[size_t(i)] = double((i * 7) % 5) - 1.5;
  EXPECT_LT(max_abs_diff(ref_ftran(f, rhs), dense_solve(b, rhs, false)), 1e-9) << what;
  EXPECT_LT(max_abs_diff(ref_btran(f, rhs), dense_solve(b, rhs, true)), 1e-9) << what;
}

DenseMatrix from_cols(int32_t m, const std::vector<std::vector<double>> &cols) {
  DenseMatrix a(m, int32_t(cols.size()));
  for (size_t j = 0; j < cols.size(); ++j)
    for (int32_t i = 0; i < m; ++i) a.at(i, int32_t(j)) = cols[j][size_t(i)];
  return a;
}

}  // namespace

// Columns offered after pivots were taken pass through those pivots' L
// columns (their entries in pivoted rows become U entries): the factor of
// the final basis solves like its dense matrix. Columns that are
// combinations of pivoted ones are dropped when the offer comes.
TEST(KernelBGrow, OfferedColumnsAreBroughtUpToDateTable) {
  // Columns 0..3 independent and dense enough to need L columns; 4 = 0 + 1
  // and 5 = 2 - 3 are dependent; 6 completes 0, 1 and 2.
  const DenseMatrix a = from_cols(
      4, {{2, 1, 0, 1}, {1, 3, 1, 0}, {0, 1, 4, 1}, {1, 0, 2, 5}, {3, 4, 1, 1}, {-1, 1, 2, -4},
          {1, 1, 1, 1}});
  struct Case {
    const char *what;
    std::vector<int32_t> list;
    std::vector<std::vector<int32_t>> batches;
    std::set<int32_t> pivoted;   // variables that end with a pivot
    size_t requests;             // offers asked for
  };
  const std::vector<Case> cases = {
      {"one column, the rest in two offers", {0}, {{1, 2}, {3}}, {0, 1, 2, 3}, 2},
      {"a duplicated column leaves before the offer", {0, 0, 1}, {{2, 3}}, {0, 1, 2, 3}, 1},
      {"an offered dependent column is dropped", {0, 1}, {{4, 2}, {6}}, {0, 1, 2, 6}, 2},
      {"empty list, everything offered", {}, {{3, 2, 1, 0}}, {0, 1, 2, 3}, 1},
      {"enough columns, no offer", {3, 2, 1, 0, 4}, {{6}}, {0, 1, 2, 3}, 0},
  };
  for (const Case &c : cases) {
    Model M(a, "LLLL");
    Script s;
    s.batches = c.batches;
    Grown g = grow(M, c.list, &s, 12);
    ASSERT_EQ(g.st, 0) << c.what;
    EXPECT_EQ(s.ranks.size(), c.requests) << c.what;
    std::set<int32_t> pivoted;
    for (int32_t j = 0; j < g.ncols; ++j)
      if (g.col_done[size_t(j)]) pivoted.insert(g.map[size_t(j)]);
    EXPECT_EQ(pivoted, c.pivoted) << c.what;
    // Only pivoted columns or, once every row has a pivot, spare ones stay.
    for (int32_t j = 0; j < g.ncols; ++j) {
      if (!g.col_done[size_t(j)]) {
        EXPECT_EQ(c.requests, 0u) << c.what << " column " << j;
      }
    }
    expect_factor_of_pivoted(M, g, c.what);
  }
}

// Random sparse matrices: a third of the columns first, the rest offered in
// batches of three; the factor of the chosen columns is that of a full
// elimination, and the chosen set spans the rows.
TEST(KernelBGrow, RandomBatchesGiveAFactorOfTheChosenColumns) {
  for (uint64_t seed = 1; seed <= 6; ++seed) {
    const int32_t m = 10 + int32_t(seed) * 4, n = 2 * m;
    DenseMatrix a(m, n);
    uint64_t x = seed * 0x2545F4914F6CDD1DULL;
    auto rnd = [&]() {
      x ^= x << 13;
      x ^= x >> 7;
      x ^= x << 17;
      return x;
    };
    for (int32_t j = 0; j < n; ++j) {
      a.at(j % m, j) = 1.0 + double(rnd() % 5);
      for (int k = 0; k < 2; ++k) a.at(int32_t(rnd() % uint64_t(m)), j) += double(int64_t(rnd() % 7) - 3);
    }
    Model M(a, std::string(size_t(m), 'L'));
    std::vector<int32_t> list;
    Script s;
    for (int32_t j = 0; j < m / 3; ++j) list.push_back(j);
    for (int32_t j = m / 3; j < n; j += 3) {
      std::vector<int32_t> b;
      for (int32_t k = j; k < std::min(n, j + 3); ++k) b.push_back(k);
      s.batches.push_back(b);
    }
    Grown g = grow(M, list, &s, n + m);
    ASSERT_EQ(g.st, 0) << seed;
    if (g.rank < m) {
      // Fewer independent columns than rows: the chosen ones are as many
      // as the rank of the whole matrix.
      EXPECT_EQ(g.rank, dense_rank(a)) << seed;
    }
    if (g.rank == m) {
      expect_factor_of_pivoted(M, g, "seed " + std::to_string(seed));
    }
  }
}

// An offer that asks for a fresh run ends the call at once with 0; the
// work columns then hold the pivoted and the newly added columns.
TEST(KernelBGrow, StopAskedByTheOfferEndsWithTheGrownList) {
  const DenseMatrix a = from_cols(3, {{1, 1, 0}, {2, 2, 0}, {0, 1, 1}, {1, 0, 1}});
  Model M(a, "LLL");
  Script s;
  s.batches = {{2, 3}};
  s.stop_after = 0;
  Grown g = grow(M, {0, 1}, &s, 8, true);
  EXPECT_EQ(g.st, 0);
  EXPECT_EQ(g.stop, 1);
  EXPECT_EQ(g.rank, 1);
  // One of columns 0 and 1 (twice column 0) left as dependent; 2 and 3
  // came in behind the one kept.
  ASSERT_EQ(g.map.size(), 3u);
  EXPECT_TRUE(g.map[0] == 0 || g.map[0] == 1);
  EXPECT_EQ(g.map[1], 2);
  EXPECT_EQ(g.map[2], 3);
}

// Every allocation of a growing elimination (its factor record included)
// may fail: the call returns 1001 and leaves nothing allocated beyond the
// record.
TEST(KernelBGrow, AllocationFailuresReturn1001AndLeakNothing) {
  const DenseMatrix a = from_cols(
      4, {{2, 1, 0, 1}, {1, 3, 1, 0}, {0, 1, 4, 1}, {1, 0, 2, 5}, {3, 4, 1, 1}});
  bool reached = false;
  for (int64_t k = 1; k < 400 && !reached; ++k) {
    Model M(a, "LLLL");
    Allocator *saved = M.env->allocator;
    zelvo_test::FailAllocator fa(k);
    M.env->allocator = fa.get();
    Script s;
    s.batches = {{4, 2}, {3}};
    Grown g = grow(M, {0, 1}, &s, 10);
    // The record the run worked in goes back to the allocator it came from.
    if (M.lp->factor != nullptr) lu_free_any(M.env, M.lp);
    M.env->allocator = saved;
    if (fa.failures() == 0) {
      EXPECT_EQ(g.st, 0);
      EXPECT_EQ(g.rank, 4);
      reached = true;
    } else {
      EXPECT_EQ(g.st, 1001) << k;
    }
    EXPECT_EQ(fa.live(), 0) << k;
  }
  EXPECT_TRUE(reached);
}

// With few work columns left in play the held-back list is fed in before
// the pivots run out (as room allows, at least a hundred at a time): a
// dense start of 20 columns on 30 rows takes the 10 held-back columns in
// and needs no offer.
TEST(KernelBGrow, HeldBackColumnsComeInBeforeThePivotsRunOut) {
  const int32_t m = 30, n = 30;
  DenseMatrix a(m, n);
  uint64_t x = 0x9E3779B97F4A7C15ULL;
  for (int32_t j = 0; j < n; ++j) {
    a.at(j, j) = 5.0;
    for (int k = 0; k < 4; ++k) {
      x ^= x << 13;
      x ^= x >> 7;
      x ^= x << 17;
      a.at(int32_t(x % uint64_t(m)), j) += 1.0 + double(x % 3);
    }
  }
  Model M(a, std::string(size_t(m), 'E'));
  std::vector<int32_t> list;
  Script s;
  for (int32_t j = 0; j < 20; ++j) list.push_back(j);
  for (int32_t j = 20; j < n; ++j) s.held.push_back(j);
  const int32_t cap = 45;
  Grown g = grow(M, list, &s, cap);
  ASSERT_EQ(g.st, 0);
  ASSERT_GE(s.feed_limits.size(), 1u);
  EXPECT_EQ(s.feed_limits[0], cap - 20);  // the room, below the floor of 100
  EXPECT_EQ(s.fed, s.held.size());
  EXPECT_TRUE(s.ranks.empty());
  expect_factor_of_pivoted(M, g, "fed");
}

// Work columns left empty by the pivots of others do not count as in play:
// twenty unit columns taken twice pivot twenty rows and leave twenty empty
// copies, so the held-back columns of the other ten rows are fed in (room
// made by dropping the empty copies) and no offer is needed. Counted as in
// play, the empty copies would keep the feed from ever asking.
TEST(KernelBGrow, EmptyColumnsDoNotCountAsInPlayForTheFeed) {
  const int32_t m = 42, units = 20, extra = 22;
  DenseMatrix a(m, 2 * units + extra);
  for (int32_t r = 0; r < units; ++r) {
    a.at(r, r) = 1.0;
    a.at(r, units + r) = 2.0;
  }
  uint64_t x = 0x2545F4914F6CDD1DULL;
  for (int32_t k = 0; k < extra; ++k) {
    const int32_t j = 2 * units + k;
    a.at(units + k, j) = 5.0;
    for (int t = 0; t < 3; ++t) {
      x ^= x << 13;
      x ^= x >> 7;
      x ^= x << 17;
      a.at(int32_t(x % uint64_t(m)), j) += 1.0 + double(x % 3);
    }
  }
  Model M(a, std::string(size_t(m), 'E'));
  std::vector<int32_t> list;
  Script s;
  for (int32_t j = 0; j < 2 * units; ++j) list.push_back(j);
  for (int32_t k = 0; k < extra; ++k) s.held.push_back(2 * units + k);
  const int32_t cap = 70;
  Grown g = grow(M, list, &s, cap);
  ASSERT_EQ(g.st, 0);
  ASSERT_GE(s.feed_limits.size(), 1u);
  // The room the test counts on is 1.5 m = 63 work columns, whatever the
  // run's capacity: min(max(100, 0), 63 + 20 empty - 40 columns).
  EXPECT_EQ(s.feed_limits[0], 43);
  EXPECT_EQ(s.fed, s.held.size());
  EXPECT_TRUE(s.ranks.empty());
  EXPECT_EQ(g.ncols, m);  // the empty copies left
  expect_factor_of_pivoted(M, g, "fed past empty columns");
}

// The offer is told the work columns before the empty and dependent ones
// were dropped for it (its limit after a unit repair is taken from that
// count): two copies of pivoted unit columns leave, four were there.
TEST(KernelBGrow, OfferIsToldTheWorkColumnsBeforeTheDrop) {
  const int32_t m = 4;
  DenseMatrix a(m, 6);
  for (int32_t r = 0; r < m; ++r) a.at(r, r) = 1.0;
  a.at(0, 4) = 2.0;
  a.at(1, 5) = 2.0;
  Model M(a, std::string(size_t(m), 'E'));
  Script s;
  s.batches = {{2, 3}};
  Grown g = grow(M, {0, 1, 4, 5}, &s, 6);
  ASSERT_EQ(g.st, 0);
  ASSERT_GE(s.counts.size(), 1u);
  EXPECT_EQ(s.counts[0], std::make_pair(2, 4));
  expect_factor_of_pivoted(M, g, "copies dropped before the offer");
}

// The entries the offer is told (which size the whole-problem budget and
// the stop test) leave with the columns that leave: a column that becomes
// dependent after one pivot (its rest is below the pivot tolerance) is
// counted neither with its active rest nor with its U entry, so the offer
// sees what it sees without that column in the list.
TEST(KernelBGrow, EntriesOfDroppedColumnsLeaveTheCountTheOfferSees) {
  DenseMatrix a(3, 2);
  a.at(0, 0) = 1.0;
  a.at(1, 0) = 1.0;
  a.at(0, 1) = 1.0;
  a.at(1, 1) = 1.0 + 1e-12;
  std::vector<int64_t> seen;
  for (const std::vector<int32_t> &list : {std::vector<int32_t>{0}, std::vector<int32_t>{0, 1}}) {
    Model M(a, "LLL");
    Script s;
    Grown g = grow(M, list, &s, 6);
    ASSERT_EQ(g.st, 0) << list.size();
    EXPECT_EQ(g.rank, 1) << list.size();
    EXPECT_EQ(g.ncols, 1) << list.size();
    ASSERT_EQ(s.nnzs.size(), 1u) << list.size();
    seen.push_back(s.nnzs[0]);
  }
  EXPECT_EQ(seen[1], seen[0]);
  EXPECT_EQ(seen[0], 2);
}

// Unit columns handed out first pivot at once on their rows, with neither
// L nor U entries of their own; a column that comes with them is brought
// up to date through those pivots (its entry in a unit row becomes a U
// entry of the unit step). The slack of a 'G' row pivots with its own
// coefficient.
TEST(KernelBGrow, UnitColumnsOfAnOfferPivotAtOnceTable) {
  DenseMatrix a(4, 3);
  a.at(0, 0) = 2.0;
  a.at(1, 1) = 3.0;
  a.at(2, 2) = 1.0;
  a.at(3, 2) = 5.0;
  for (const char *sense : {"LLLL", "LLGL"}) {
    Model M(a, sense);
    const LpData *d = M.lp->lpdata;
    int32_t slack2 = -1;
    for (int32_t v = d->wcols; v < d->icols; ++v)
      if (d->slack_rows[v - d->wcols] == 2) slack2 = v;
    ASSERT_GE(slack2, 0) << sense;
    Script s;
    s.batches = {{slack2, 2}};
    s.unit_counts = {1};
    Grown g = grow(M, {0, 1}, &s, 6);
    ASSERT_EQ(g.st, 0) << sense;
    ASSERT_EQ(g.rank, 4) << sense;
    ASSERT_EQ(s.ranks, std::vector<int32_t>({2})) << sense;
    // Step 2 is the slack's, on row 2, taken before column 2 came in.
    const auto *f = g.f;
    ASSERT_EQ(g.rank, 4) << sense;
    EXPECT_EQ(f->row_of_slot[2], 2) << sense;
    EXPECT_EQ(g.map[size_t(f->position_of_step[2])], slack2) << sense;
    EXPECT_DOUBLE_EQ(1.0 / f->pivot_scale[2], d->slack_coef[slack2 - d->wcols]) << sense;
    EXPECT_EQ(f->l_col_end[2] - f->l_col_begin[2], 0) << sense;
    ASSERT_EQ(f->u_row_count[2], 1) << sense;
    EXPECT_EQ(g.map[size_t(f->u_row_position[f->u_row_begin[2]])], 2) << sense;
    EXPECT_EQ(f->row_of_slot[3], 3) << sense;
    expect_factor_of_pivoted(M, g, sense);
  }
}
