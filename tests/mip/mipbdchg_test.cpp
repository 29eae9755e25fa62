// Bound-change lists: merge rules by column type, growth, dense-vector
// recording, fixings, application and the node-file byte form.
#include <cstring>
#include <vector>

#include "mip/miptest.h"
#include "zelvo/mip/mipbdchg.h"
#include "zelvo/runtime/detmt.h"

namespace {

using BdChgTest = MipTest;

struct Entry {
  int32_t j;
  char kind;
  double v;
  bool operator==(const Entry &o) const { return j == o.j && kind == o.kind && v == o.v; }
};

// Copies just the used entries, in list order, so lists with different capacities can be compared
// by content.
std::vector<Entry> entries(const BoundChangeList *l) {
  std::vector<Entry> out;
  for (int32_t k = 0; k < mipbdchg_count(l); ++k) out.push_back({l->indices[k], l->kinds[k], l->values[k]});
  return out;
}

TEST_F(BdChgTest, MergeRules) {
  struct Set {
    int32_t j;
    char kind, type;
    double v;
  };
  struct Case {
    const char *what;
    std::vector<Set> sets;
    std::vector<Entry> want;
  };
  // The type passed in decides the merge: 'C' and 'I' keep the tighter bound, so lower bounds 3
  // then 2 leave 3, while 'B' adds a second entry. A fixing replaces the earlier one even when the
  // types differ. Entries match on column and kind together.
  const Case cases[] = {
      {"lower only tightens", {{0, 'L', 'C', 3}, {0, 'L', 'C', 2}}, {{0, 'L', 3}}},
      {"upper only tightens", {{0, 'U', 'I', 5}, {0, 'U', 'I', 7}}, {{0, 'U', 5}}},
      {"binary appends", {{1, 'L', 'B', 1}, {1, 'L', 'B', 0}}, {{1, 'L', 1}, {1, 'L', 0}}},
      {"fixing overwrites", {{2, 'B', 'I', 1}, {2, 'B', 'S', 0}}, {{2, 'B', 0}}},
      {"kinds kept apart", {{0, 'L', 'C', 1}, {0, 'U', 'C', 4}, {1, 'L', 'C', 2}},
       {{0, 'L', 1}, {0, 'U', 4}, {1, 'L', 2}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    int s = -1;
    BoundChangeList *l = mipbdchg_new(env, &s);
    ASSERT_EQ(s, 0);
    for (const Set &x : c.sets) ASSERT_EQ(mipbdchg_set(env, l, x.j, x.kind, x.type, x.v), 0);
    EXPECT_EQ(entries(l), c.want);
    mipbdchg_free(env, &l);
    EXPECT_EQ(l, nullptr);
  }
}

// A batch of sets gives the list and the ticks that one set after another
// gives, with a long list (where the batch looks entries up) and a short one,
// for the entries of one type (set as 'I') and for all entries, each with its
// column's own type (integer and continuous bounds merge, binary ones and
// fixings are added).
TEST_F(BdChgTest, TypedBatchMatchesSingleSets) {
  constexpr int32_t n = 20;
  std::vector<char> ctype(n, 'B');
  // Integer columns are the multiples of 3 and continuous ones are 1, 7, 13 and 19; the two groups
  // do not meet, and the rest stay binary.
  for (int32_t j = 0; j < n; j += 3) ctype[size_t(j)] = 'I';
  for (int32_t j = 1; j < n; j += 6) ctype[size_t(j)] = 'C';
  struct Case {
    const char *what;
    int32_t prefill, batch;
    char only;
  };
  for (const Case &c : {Case{"long list", 40, 30, 'B'}, Case{"short list", 2, 3, 'B'},
                        Case{"long list, own types", 40, 30, 0}, Case{"short list, own types", 2, 3, 0}}) {
    SCOPED_TRACE(c.what);
    std::vector<int32_t> idx;
    std::vector<char> kind;
    std::vector<double> val;
    for (int32_t k = 0; k < c.batch; ++k) {
      // 7 and 20 share no factor, so the first 20 steps reach each column once and a batch of 30
      // returns to ten of them. The batch must therefore also merge with entries it has just
      // added.
      idx.push_back((7 * k + 1) % n);
      kind.push_back(k % 7 == 6 ? 'B' : k % 2 ? 'U' : 'L');
      val.push_back(k % 5);
    }
    BoundChangeList *one = mipbdchg_new(env, nullptr), *many = mipbdchg_new(env, nullptr);
    for (BoundChangeList *l : {one, many}) {
      // Repeated columns and kinds, a fixing and an index outside the columns.
      for (int32_t k = 0; k < c.prefill; ++k) {
        // Type 'B' keeps duplicates: in the long list, steps k and k + 20 give the same column and
        // kind. The batch lookup must pick the same duplicate as a single set does.
        ASSERT_EQ(mipbdchg_set(env, l, (3 * k) % n, k % 2 ? 'U' : 'L', 'B', k), 0);
      }
      ASSERT_EQ(mipbdchg_set(env, l, 5, 'B', 'B', 1), 0);
      // Index 24 lies beyond the n columns given to the batch call, so its lookup must cope with
      // entries it has no column for.
      ASSERT_EQ(mipbdchg_set(env, l, n + 4, 'L', 'B', 2), 0);
    }
    DetClock *clock = detmt_env_clock(env);
    ASSERT_NE(clock, nullptr);
    const uint64_t t0 = clock->count;
    for (int32_t k = 0; k < c.batch; ++k) {
      const size_t q = size_t(k);
      const char t = ctype[size_t(idx[q])];
      // With a type selected, entries of other columns are left out and the chosen ones are set as
      // 'I', so they tighten although their columns are binary.
      if (c.only == 0) {
        ASSERT_EQ(mipbdchg_set(env, one, idx[q], kind[q], t, val[q]), 0);
      } else if (t == c.only) {
        ASSERT_EQ(mipbdchg_set(env, one, idx[q], kind[q], 'I', val[q]), 0);
      }
    }
    const uint64_t t1 = clock->count;
    ASSERT_EQ(
        mipbdchg_set_typed(env, many, c.batch, idx.data(), kind.data(), val.data(), ctype.data(), c.only, n), 0);
    const uint64_t t2 = clock->count;
    EXPECT_EQ(entries(many), entries(one));
    // The clock counts charged work, not time, so the two costs can be compared exactly. The check
    // below rules out that both are zero.
    EXPECT_EQ(t2 - t1, t1 - t0);
    EXPECT_GT(t1 - t0, 0u);
    mipbdchg_free(env, &one);
    mipbdchg_free(env, &many);
  }
}

TEST_F(BdChgTest, GrowthFromBoundsAndFixings) {
  BoundChangeList *l = mipbdchg_new(env, nullptr);
  for (int k = 0; k < 100; ++k) ASSERT_EQ(mipbdchg_set(env, l, k, 'L', 'B', 1), 0);
  EXPECT_EQ(mipbdchg_capacity(l), 100);
  // The first 100 entries fill the list exactly, and the next one doubles its capacity.
  ASSERT_EQ(mipbdchg_set(env, l, 100, 'L', 'B', 1), 0);
  EXPECT_EQ(mipbdchg_capacity(l), 200);
  int32_t lo = 0, up = 0;
  mipbdchg_findlu(l, 100, &lo, &up, nullptr);
  EXPECT_EQ(lo, 100);
  EXPECT_EQ(up, -1);
  mipbdchg_clear(l);

  double lb[] = {-1e20, 2}, ub[] = {4, 1e20};
  // Bounds at -1e20 and 1e20 are infinite and leave no entry, so each column contributes its one
  // finite side.
  ASSERT_EQ(mipbdchg_setfrombounds(env, l, lb, ub, "CI", 2), 0);
  EXPECT_EQ(entries(l), (std::vector<Entry>{{0, 'U', 4}, {1, 'L', 2}}));
  mipbdchg_clear(l);
  ASSERT_EQ(mipbdchg_set(env, l, 1, 'L', 'I', 3), 0);
  double lb2[] = {-1e20, 2}, ub2[] = {4, 1e20};
  // The listed lower bound 3 is tighter than the 2 passed in, so the entry stays and the caller's
  // array is reset to -1e20. The bound arrays are thus output as well as input.
  ASSERT_EQ(mipbdchg_setfrombounds(env, l, lb2, ub2, "CI", 2), 0);
  EXPECT_EQ(lb2[1], -1e20);
  EXPECT_EQ(entries(l), (std::vector<Entry>{{1, 'L', 3}, {0, 'U', 4}}));

  const int32_t cols[] = {5, 1};
  ASSERT_EQ(mipbdchg_set(env, l, 5, 'B', 'B', 1), 0);
  // Column 5 already has a fixing, which changes from 1 to 0 in place. Column 1 has just a lower
  // bound, so its fixing is appended and the bound stays.
  ASSERT_EQ(mipbdchg_fixzero(env, l, 2, cols), 0);
  EXPECT_EQ(entries(l), (std::vector<Entry>{{1, 'L', 3}, {0, 'U', 4}, {5, 'B', 0}, {1, 'B', 0}}));

  int s = -1;
  BoundChangeList *c = mipbdchg_copynew(env, l, &s);
  ASSERT_EQ(s, 0);
  EXPECT_EQ(entries(c), entries(l));
  EXPECT_EQ(mipbdchg_capacity(c), 4);
  mipbdchg_free(env, &c);
  mipbdchg_free(env, &l);
}

TEST_F(BdChgTest, ApplyInListOrder) {
  BoundChangeList *l = mipbdchg_new(env, nullptr);
  ASSERT_EQ(mipbdchg_set(env, l, 2, 'B', 'I', 1), 0);
  // Type 'B' adds this as a separate entry after the fixing. Applied later, its 0 must not loosen
  // the lower bound of 1.
  ASSERT_EQ(mipbdchg_set(env, l, 2, 'L', 'B', 0), 0);
  ASSERT_EQ(mipbdchg_set(env, l, -1, 'L', 'B', 9), 0);  // skipped
  ASSERT_EQ(mipbdchg_set(env, l, 0, 'U', 'C', 5), 0);
  ASSERT_EQ(mipbdchg_set(env, l, 1, 'L', 'C', -3), 0);
  double lb[] = {0, 0, 0}, ub[] = {9, 9, 9};
  mipbdchg_applybounds(l, lb, ub, nullptr);
  EXPECT_EQ(lb[2], 1);
  EXPECT_EQ(ub[2], 1);
  EXPECT_EQ(ub[0], 5);
  EXPECT_EQ(lb[1], 0);  // a looser lower bound changes nothing
  mipbdchg_free(env, &l);
}

TEST_F(BdChgTest, ByteForm) {
  BoundChangeList *l = mipbdchg_new(env, nullptr);
  ASSERT_EQ(mipbdchg_set(env, l, 7, 'L', 'C', 1.5), 0);
  ASSERT_EQ(mipbdchg_set(env, l, 258, 'U', 'C', -2), 0);
  ASSERT_EQ(mipbdchg_set(env, l, 0, 'B', 'B', 1), 0);
  // The count takes 4 bytes and an entry 13: 4 for the index, 1 for the kind, 8 for the value, so
  // 4 + 3 * 13 = 43. Indices come first, then kinds from byte 16 (4 + 3 * 4), then values.
  ASSERT_EQ(mipbdchg_sersize(l), 43);
  EXPECT_EQ(mipbdchg_sersize(nullptr), 4);
  std::vector<uint8_t> buf(43);
  ASSERT_EQ(mipbdchg_write(l, buf.data()), buf.data() + 43);
  // Little-endian whatever the host: count 3, then index 7 and 258.
  EXPECT_EQ(buf[0], 3);
  EXPECT_EQ(buf[4], 7);
  EXPECT_EQ(buf[8], 2);
  EXPECT_EQ(buf[9], 1);
  EXPECT_EQ(buf[16], 'L');
  const uint8_t *cur = buf.data();
  int s = -1;
  BoundChangeList *r = mipbdchg_read(env, &cur, 43, &s);
  ASSERT_EQ(s, 0);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(cur, buf.data() + 43);
  EXPECT_EQ(entries(r), entries(l));
  // A truncated record and a negative count are refused.
  cur = buf.data();
  EXPECT_EQ(mipbdchg_read(env, &cur, 42, &s), nullptr);
  EXPECT_EQ(s, 1003);
  // As a signed 32-bit count these bytes are -1.
  const uint8_t neg[4] = {0xff, 0xff, 0xff, 0xff};
  cur = neg;
  EXPECT_EQ(mipbdchg_read(env, &cur, 4, &s), nullptr);
  EXPECT_EQ(s, 1003);
  // An empty list reads back as no list.
  uint8_t zero[4];
  mipbdchg_clear(r);
  ASSERT_EQ(mipbdchg_write(r, zero), zero + 4);
  cur = zero;
  // A null result alone does not mean failure: status 0 and a cursor moved past the count tell an
  // empty list from a refused record.
  EXPECT_EQ(mipbdchg_read(env, &cur, 4, &s), nullptr);
  EXPECT_EQ(s, 0);
  EXPECT_EQ(cur, zero + 4);
  mipbdchg_free(env, &r);
  mipbdchg_free(env, &l);
}

}  // namespace
