/*
 * Checks in-place sorts and binary searches, with sizes chosen around the points where the method
 * changes: insertion for three elements, Shell sort from 4, heap sort from 500. Typed sorts move
 * payloads along with their keys, index sorts rearrange only the index array, and the record sort
 * works through a comparison callback. Equal keys may change places, so the tests either pin the
 * exact tie order or check that payloads still belong to their keys. DetClock adds up the work
 * charged, and a shared counter records the comparisons made by the searches.
 */
#include "zelvo/runtime/sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <numeric>
#include <random>
#include <vector>

#include "zelvo/runtime/detmt.h"

namespace {

TEST(Sort, UnequalTiesAndShortInputsKeepOrder) {
  DetClock clk{};
  // Shell sort does not keep equal keys in input order.
  int32_t k[] = {1, 0, 0, 0};
  int32_t p[] = {'a', 'b', 'c', 'd'};
  sort_int_int_asc(4, k, p, &clk);
  EXPECT_EQ(std::vector<int32_t>(k, k + 4), (std::vector<int32_t>{0, 0, 0, 1}));
  // Follows from a gap of 2 and then 1. First a and c swap, giving c, b, a, d; then d moves in
  // front of a, while b and c stay put.
  EXPECT_EQ(std::vector<int32_t>(p, p + 4), (std::vector<int32_t>{'c', 'b', 'd', 'a'}));
  EXPECT_EQ(clk.count, 8u);

  // Three elements: insertion, equal keys in input order, nothing charged.
  DetClock c3{};
  int32_t k3[] = {1, 1, 0};
  int32_t p3[] = {'a', 'b', 'c'};
  sort_int_int_asc(3, k3, p3, &c3);
  EXPECT_EQ(std::vector<int32_t>(p3, p3 + 3), (std::vector<int32_t>{'c', 'a', 'b'}));
  EXPECT_EQ(c3.count, 0u);
}

TEST(Sort, WorkChargedFromFourElementsWithShift) {
  struct Case {
    int64_t n;
    uint64_t typed, index;
  } cases[] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 8, 16}, {600, 1200, 2400}};
  for (const Case &c : cases) {
    std::vector<double> keys(c.n);
    for (int64_t i = 0; i < c.n; ++i) keys[i] = double((i * 7) % 5);
    std::vector<int32_t> idx(c.n);
    std::iota(idx.begin(), idx.end(), 0);
    DetClock a{}, b{};
    a.shift = 2;
    b.shift = 2;
    // The index sort goes first because it leaves keys in place, so the typed sort still gets
    // unsorted input.
    sort_idx_by_dbl_asc(c.n, keys.data(), idx.data(), &b);
    sort_dbl_asc(c.n, keys.data(), &a);
    // The shift scales the charge by a power of two: for n = 4, 8 becomes 32 here and 16 becomes
    // 64 for the index sort.
    EXPECT_EQ(a.count, c.typed << 2) << c.n;
    EXPECT_EQ(b.count, c.index << 2) << c.n;
  }
}

TEST(Sort, SwitchToHeapSortAt500WithItsTieOrder) {
  for (int n : {499, 500}) {
    std::vector<int32_t> keys(n, 7), pay(n);
    std::iota(pay.begin(), pay.end(), 0);
    DetClock clk{};
    sort_int_int_asc(n, keys.data(), pay.data(), &clk);
    std::vector<int32_t> want(n);
    if (n == 499) {
      std::iota(want.begin(), want.end(), 0);  // Shell sort never swaps equal keys
    } else {
      // With four equal keys the payloads go 0 1 2 3, then 3 1 2 0, then 2 1 3 0, then 1 2 3 0. No
      // sift moves anything, so payload 0 goes straight to the end and each other one lands one
      // place lower.
      std::iota(want.begin(), want.end() - 1, 1);  // every sort-down step swaps 0 and last
      want.back() = 0;
    }
    EXPECT_EQ(pay, want) << n;
  }
}

// Every member against std::sort on random data across the 500 switch:
// keys ordered, and payloads still attached to their keys.
TEST(Sort, MembersOrderKeysAndCarryPayloads) {
  std::mt19937 rng(11);
  for (int n : {5, 37, 499, 500, 501, 2000}) {
    std::vector<double> base(n);
    for (auto &x : base) x = double(rng() % 50);  // many ties

    {  // descending double keys with four payloads
      std::vector<double> k = base;
      std::vector<int32_t> p1(n);
      std::vector<int64_t> p2(n), p3(n), p4(n);
      // p1 holds the original position and the other payloads are computed from it, so any array
      // that moved differently from the keys shows up below.
      for (int i = 0; i < n; ++i) p1[i] = i, p2[i] = i + 1, p3[i] = i + 2, p4[i] = -i;
      DetClock clk{};
      sort_dbl_int_3ptr_desc(n, k.data(), p1.data(), p2.data(), p3.data(), p4.data(), &clk);
      std::vector<double> s = base;
      std::sort(s.begin(), s.end(), std::greater<>());
      EXPECT_EQ(k, s) << n;
      for (int i = 0; i < n; ++i) {
        ASSERT_EQ(base[p1[i]], k[i]);
        ASSERT_EQ(p2[i], p1[i] + 1);
        ASSERT_EQ(p3[i], p1[i] + 2);
        ASSERT_EQ(p4[i], -p1[i]);
      }
    }
    {  // int keys with a pointer and a byte payload
      std::vector<int32_t> k(n);
      std::vector<const void *> ptr(n);
      std::vector<uint8_t> by(n);
      // The pointers refer to elements of base, which is not reordered, so each still leads to its
      // original key after the sort.
      for (int i = 0; i < n; ++i) k[i] = int32_t(base[i]), ptr[i] = &base[i], by[i] = uint8_t(k[i]);
      DetClock clk{};
      sort_int_ptr_byte_asc(n, k.data(), ptr.data(), by.data(), &clk);
      ASSERT_TRUE(std::is_sorted(k.begin(), k.end()));
      for (int i = 0; i < n; ++i) {
        ASSERT_EQ(*static_cast<const double *>(ptr[i]), k[i]);
        ASSERT_EQ(by[i], uint8_t(k[i]));
      }
    }
    {  // index members over long and double keys
      std::vector<int64_t> lk(n);
      // The offset gives keys from -25 to 24, so negative values are sorted too.
      for (int i = 0; i < n; ++i) lk[i] = int64_t(base[i]) - 25;
      std::vector<int32_t> idx(n);
      std::iota(idx.begin(), idx.end(), 0);
      std::vector<int64_t> lidx(idx.begin(), idx.end());
      DetClock clk{};
      sort_idx_by_long_asc(n, lk.data(), idx.data(), &clk);
      sort_lidx_by_dbl_desc(n, base.data(), lidx.data(), &clk);
      std::vector<int32_t> sorted_idx = idx;
      std::sort(sorted_idx.begin(), sorted_idx.end());
      // The order check alone would pass if an index were repeated and another lost.
      for (int i = 0; i < n; ++i) ASSERT_EQ(sorted_idx[i], i);  // a permutation
      for (int i = 1; i < n; ++i) {
        ASSERT_LE(lk[idx[i - 1]], lk[idx[i]]);
        ASSERT_GE(base[lidx[i - 1]], base[lidx[i]]);
      }
    }
    {  // pair keys
      std::vector<double> k1 = base, k2(n);
      std::vector<int32_t> p(n);
      for (int i = 0; i < n; ++i) k2[i] = double(rng() % 7), p[i] = i;
      std::vector<double> o1 = k1, o2 = k2;
      DetClock clk{};
      sort_dblpair_int_asc(n, k1.data(), k2.data(), p.data(), &clk);
      for (int i = 0; i < n; ++i) {
        ASSERT_EQ(o1[p[i]], k1[i]);
        ASSERT_EQ(o2[p[i]], k2[i]);
        // The second key counts only where the first keys are equal; between different first keys
        // it may go up or down.
        if (i > 0) {
          ASSERT_TRUE(k1[i - 1] < k1[i] || (k1[i - 1] == k1[i] && k2[i - 1] <= k2[i]));
        }
      }
    }
  }
}

struct KeyPay {
  int32_t key;
  int32_t pay;
};
int cmp_keypay(const void *a, const void *b) {
  int32_t x = static_cast<const KeyPay *>(a)->key, y = static_cast<const KeyPay *>(b)->key;
  // Gives -1, 0 or 1 without a subtraction of the keys, which could overflow.
  return (x > y) - (x < y);
}

// The typed and index members arrange equal keys exactly as the record sort
// does: one algorithm, whatever the element representation.
TEST(Sort, TypedIndexAndRecordMembersAgreeOnTieOrder) {
  std::mt19937 rng(21);
  for (int n : {4, 9, 64, 499, 500, 777, 3000}) {
    for (int asc = 0; asc < 2; ++asc) {
      std::vector<int32_t> keys(n), pay(n), idx(n);
      std::vector<KeyPay> rec(n);
      for (int i = 0; i < n; ++i) {
        keys[i] = int32_t(rng() % 9);
        pay[i] = idx[i] = i;
        // Negating the key turns the ascending record sort into a descending one, so one
        // comparison function serves both directions.
        rec[i] = {asc ? keys[i] : -keys[i], i};
      }
      // The typed sort reorders its keys, so it gets a copy; the index sort still needs them in
      // their original order.
      std::vector<int32_t> k2 = keys;
      DetClock clk{};
      if (asc) {
        sort_int_int_asc(n, k2.data(), pay.data(), &clk);
        sort_idx_by_int_asc(n, keys.data(), idx.data(), &clk);
      } else {
        sort_int_int_desc(n, k2.data(), pay.data(), &clk);
        sort_idx_by_int_desc(n, keys.data(), idx.data(), &clk);
      }
      sort_generic(rec.data(), n, sizeof(KeyPay), cmp_keypay, &clk);
      for (int i = 0; i < n; ++i) {
        ASSERT_EQ(pay[i], rec[i].pay) << n << " " << asc << " " << i;
        ASSERT_EQ(idx[i], rec[i].pay) << n << " " << asc << " " << i;
      }
    }
  }
}

TEST(Sort, PairMemberBreaksTiesBySecondKey) {
  double a[] = {2, 2, 1}, b[] = {5, 1, 9};
  int32_t p[] = {0, 1, 2};
  DetClock clk{};
  sort_dblpair_int_asc(3, a, b, p, &clk);
  // The pairs (2,5), (2,1), (1,9) become (1,9), (2,1), (2,5). The 9 comes first because its first
  // key is smallest, and 1 precedes 5 only because their first keys tie.
  EXPECT_EQ(std::vector<double>(a, a + 3), (std::vector<double>{1, 2, 2}));
  EXPECT_EQ(std::vector<double>(b, b + 3), (std::vector<double>{9, 1, 5}));
  EXPECT_EQ(std::vector<int32_t>(p, p + 3), (std::vector<int32_t>{2, 1, 0}));
}

struct Rec24 {
  int64_t key;
  int64_t tag;
  int64_t pad;
};
// Compares key alone; tag and pad are carried along to show that whole records move.
int cmp24(const void *a, const void *b) {
  int64_t x = static_cast<const Rec24 *>(a)->key, y = static_cast<const Rec24 *>(b)->key;
  return x > y ? 1 : (x < y ? -1 : 0);
}
int cmp3(const void *a, const void *b) {
  return std::memcmp(a, b, 3);
}

TEST(Sort, GenericSortsWordAndOddRecordSizes) {
  std::mt19937 rng(3);
  for (int n : {4, 100, 700}) {
    std::vector<Rec24> r(n);
    for (int i = 0; i < n; ++i) r[i] = {int64_t(rng() % 30), i, -i};
    DetClock clk{};
    sort_generic(r.data(), n, sizeof(Rec24), cmp24, &clk);
    EXPECT_EQ(clk.count, 2u * n);
    for (int i = 0; i < n; ++i) {
      // pad was set to -tag, so a record whose words were moved separately would break this
      // equality.
      ASSERT_EQ(r[i].pad, -r[i].tag);
      if (i > 0) {
        ASSERT_LE(r[i - 1].key, r[i].key);
      }
    }
    // Three-byte records cannot be moved as whole 8-byte words, unlike the 24-byte ones above.
    std::vector<unsigned char> b(3 * n);
    for (auto &x : b) x = static_cast<unsigned char>(rng());
    sort_generic(b.data(), n, 3, cmp3, &clk);
    for (int i = 1; i < n; ++i) ASSERT_LE(std::memcmp(&b[3 * (i - 1)], &b[3 * i], 3), 0);
  }
}

// A comparison may answer "not after" with a negative value for equal
// records, and NaN keys make "not before" false even for an element against
// itself. Heap sort must still end when position 0 is its own only candidate.
int cmp_never_equal(const void *a, const void *b) {
  return *static_cast<const int32_t *>(a) > *static_cast<const int32_t *>(b) ? 1 : -1;
}

TEST(Sort, HeapSortEndsWhenAnElementIsNotNotBeforeItself) {
  // All sizes are at least 500, so each run uses heap sort.
  for (int n : {500, 501, 1000}) {
    std::vector<int32_t> r(n);
    for (int i = 0; i < n; ++i) r[i] = (i * 37) % 11;
    DetClock clk{};
    sort_generic(r.data(), n, sizeof(int32_t), cmp_never_equal, &clk);
    EXPECT_TRUE(std::is_sorted(r.begin(), r.end())) << n;
    EXPECT_EQ(clk.count, 2u * n);

    std::vector<double> k1(n), k2(n);
    std::vector<int32_t> p(n);
    for (int i = 0; i < n; ++i) {
      k1[i] = double(i % 5);
      // Every third second key is NaN while the first keys stay ordinary numbers. The outcome can
      // therefore be checked only for the order of k1 and for p still being a permutation.
      k2[i] = i % 3 == 0 ? std::numeric_limits<double>::quiet_NaN() : double(i);
      p[i] = i;
    }
    sort_dblpair_int_asc(n, k1.data(), k2.data(), p.data(), &clk);
    EXPECT_TRUE(std::is_sorted(k1.begin(), k1.end())) << n;
    std::vector<int32_t> sp = p;
    std::sort(sp.begin(), sp.end());
    for (int i = 0; i < n; ++i) {
      ASSERT_EQ(sp[i], i);
    }
  }
}

// The comparison callback has no context argument, so its count is kept here. A test must reset it
// before measuring.
int calls = 0;
int key_cmp(const void *key, const void *rec) {
  ++calls;
  // The key comes first and the table record second. The difference cannot overflow because the
  // tests use only small values.
  return *static_cast<const int32_t *>(key) - *static_cast<const int32_t *>(rec);
}

TEST(Sort, BinarySearches) {
  const int32_t table[] = {2, 4, 6, 8, 10};
  struct Case {
    int32_t key;
    uint32_t lo, hi;
    int64_t want;  // position or -1
  } cases[] = {{2, 0, 4, 0}, {10, 0, 4, 4}, {6, 0, 4, 2}, {1, 0, 4, -1},
               {11, 0, 4, -1}, {5, 0, 4, -1}, {8, 1, 2, -1}, {4, 1, 1, 1}};
  for (const Case &c : cases) {
    void *r = sort_bsearch(&c.key, table, c.lo, c.hi, sizeof(int32_t), key_cmp);
    int32_t st = -7;
    uint32_t pos = sort_bsearch_index(&c.key, table, c.lo, c.hi, sizeof(int32_t), key_cmp, &st);
    if (c.want < 0) {
      EXPECT_EQ(r, nullptr) << c.key;
      EXPECT_EQ(st, 1200);
      // Position 0 is also a valid hit, as for key 2, so only the status tells a miss from a
      // match.
      EXPECT_EQ(pos, 0u);
    } else {
      EXPECT_EQ(r, &table[c.want]) << c.key;
      EXPECT_EQ(st, 0);
      EXPECT_EQ(pos, uint32_t(c.want));
    }
  }
  calls = 0;
  int32_t key = 4;
  EXPECT_EQ(sort_bsearch(&key, table, 3, 2, sizeof(int32_t), key_cmp), nullptr);
  EXPECT_EQ(calls, 0);  // empty range: no comparison

  // A range ending at the largest position: a key after every record ends
  // the search instead of wrapping lo back to 0.
  const int32_t one = 5;
  key = 9;
  calls = 0;
  int32_t st = -7;
  // An element size of 0 makes every position refer to the single record, so the largest positions
  // can be searched without a huge table.
  EXPECT_EQ(sort_bsearch(&key, &one, UINT32_MAX - 1, UINT32_MAX, 0, key_cmp), nullptr);
  EXPECT_EQ(sort_bsearch_index(&key, &one, UINT32_MAX, UINT32_MAX, 0, key_cmp, &st), 0u);
  EXPECT_EQ(st, 1200);
  // The first search looks at both of its positions and the second at its only one, 2 + 1 = 3.
  EXPECT_EQ(calls, 3);
}

}  // namespace
