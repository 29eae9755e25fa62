// Integer heaps and indexed priority heaps (both widths).
#include "zelvo/runtime/pheap32.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "support/failalloc.h"
#include "zelvo/env/env.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/pheap64.h"
#include "zelvo/runtime/sfull.h"

namespace {

// The heap is drained before it changes from min to max order, because nothing in the storage
// records the order: it comes from the push and pop functions used.
TEST(IntHeap, MinAndMaxOrder) {
  IntHeap h{};
  ASSERT_EQ(sfull_alloc(nullptr, &h, 16), 0);
  for (int v : {5, 3, 3, 8}) heap_int_push_min(&h, v);
  std::vector<int> got;
  while (h.count > 0) got.push_back(heap_int_pop_min(&h));
  EXPECT_EQ(got, (std::vector<int>{3, 3, 5, 8}));

  std::mt19937 rng(5);
  std::vector<int> vals(16);
  for (auto &v : vals) v = int(rng() % 10);
  for (int v : vals) heap_int_push_max(&h, v);
  // The drawn values are 0 to 9, so the -1 that replaces the top must sink below every other
  // value. The expected list mirrors this by overwriting its largest entry and sorting again.
  heap_int_replace_max(&h, -1);
  std::sort(vals.begin(), vals.end(), std::greater<>());
  vals[0] = -1;
  std::sort(vals.begin(), vals.end(), std::greater<>());
  got.clear();
  while (h.count > 0) got.push_back(heap_int_pop_max(&h));
  EXPECT_EQ(got, vals);
  sfull_free(nullptr, &h);
  EXPECT_EQ(h.items, nullptr);
  EXPECT_EQ(h.capacity, 0);
}

// Pops by removing the top each time.
template <class H, class Remove>
std::vector<int64_t> drain(H *h, Remove remove) {
  // The heap is left empty, and the result lists item numbers, not keys. The loop ends only
  // because remove lowers count on each pass.
  std::vector<int64_t> out;
  while (h->count > 0) {
    auto top = h->items[0];
    out.push_back(top);
    remove(h, top);
  }
  return out;
}

TEST(PHeap, TieRules) {
  int st = -1;
  PHeap *h = pheap_create(nullptr, 8, &st);
  ASSERT_EQ(st, 0);
  EXPECT_EQ(h->items[0], -1);  // the top of a new heap reads -1
  ASSERT_EQ(pheap_insert(nullptr, h, 4, 1.0), 0);
  ASSERT_EQ(pheap_insert(nullptr, h, 2, 1.0), 0);
  EXPECT_EQ(h->items[0], 4);  // plain: an equal key stays below
  dheap_clear(h);
  ASSERT_EQ(pheap_insert_rising(nullptr, h, 4, 1.0), 0);
  ASSERT_EQ(pheap_insert_rising(nullptr, h, 2, 1.0), 0);
  EXPECT_EQ(h->items[0], 2);  // rising: the newer equal key goes up
  // Both insertion orders are needed: with 4 before 2 alone, the lexicographic rule would give the
  // same top as the rising one.
  for (auto order : {std::vector<int>{4, 2}, std::vector<int>{2, 4}}) {
    dheap_clear(h);
    for (int it : order) ASSERT_EQ(pheap_insert_lex(nullptr, h, it, 1.0), 0);
    EXPECT_EQ(h->items[0], 2);  // lexicographic: the lower item number
  }
  pheap_free(nullptr, &h);
  EXPECT_EQ(h, nullptr);
}

TEST(PHeap, RekeyDownPastEqualChildOnlyUnderLex) {
  int st = 0;
  PHeap *h = pheap_create(nullptr, 4, &st);
  pheap_insert_lex(nullptr, h, 3, 1.0);
  pheap_insert_lex(nullptr, h, 1, 2.0);
  pheap_rekey_lex(h, 3, 2.0);  // equal key, child item 1 is smaller: moves down
  EXPECT_EQ(h->items[0], 1);
  pheap_free(nullptr, &h);
  h = pheap_create(nullptr, 4, &st);
  pheap_insert(nullptr, h, 3, 1.0);
  pheap_insert(nullptr, h, 1, 2.0);
  pheap_rekey(h, 3, 2.0);  // plain: stays above an equal child
  EXPECT_EQ(h->items[0], 3);
  pheap_rekey(h, 3, 2.5);  // a larger key moves below the smaller child
  EXPECT_EQ(h->items[0], 1);
  // positions maps an item number to its slot in items, so item 3 now sits in slot 1, below item
  // 1.
  EXPECT_EQ(h->positions[3], 1);
  pheap_free(nullptr, &h);
}

TEST(PHeap, RemoveGrowBuildAndExport) {
  int st = 0;
  PHeap *h = pheap_create(nullptr, 4, &st);
  ASSERT_EQ(pheap_insert(nullptr, h, 1, 3.0), 0);
  // The last argument is the key stored for the item once it is out. The slot in positions turns
  // to -1, which marks the item as absent.
  pheap_remove(h, 1, 1e75);
  EXPECT_EQ(h->count, 0);
  EXPECT_EQ(h->positions[1], -1);
  EXPECT_EQ(h->keys[1], 1e75);
  // Item numbers index keys and positions directly, so item 10 forces growth from 4 slots although
  // the heap is empty.
  ASSERT_EQ(pheap_insert(nullptr, h, 10, 0.5), 0);
  EXPECT_EQ(h->capacity, 13);
  // A slot costs 16 bytes: 4 in items, 4 in positions and 8 in keys.
  EXPECT_EQ(pheap_bytes(h), 13 * 16);

  // Random operations agree with a sorted reference.
  std::mt19937 rng(9);
  // A value of -1 marks an item as absent. Drawn keys are 0 to 49, so a real key cannot be
  // mistaken for it.
  std::vector<double> ref(200, -1);
  dheap_clear(h);
  for (int step = 0; step < 3000; ++step) {
    int it = int(rng() % 200);
    double key = double(rng() % 50);
    bool present = ref[it] >= 0;
    int op = int(rng() % 3);
    if (!present) {
      ASSERT_EQ(pheap_insert_lex(nullptr, h, it, key), 0);
      ref[it] = key;
    } else if (op == 0) {
      pheap_remove_lex(h, it, 0.0);
      ref[it] = -1;
    } else {
      pheap_rekey_lex(h, it, key);
      ref[it] = key;
    }
  }
  std::vector<std::pair<double, int>> want;
  for (int i = 0; i < 200; ++i)
    if (ref[i] >= 0) want.push_back({ref[i], i});
  // Pairs compare by key and then by item number, which is the lexicographic rule. The drain order
  // is therefore fully determined even with many equal keys.
  std::sort(want.begin(), want.end());
  std::vector<PHeapPair> pairs(h->count);
  DetClock clk{};
  pheap_export(h, pairs.data(), &clk);
  EXPECT_EQ(clk.count, 3u * h->count);
  auto got = drain(h, [](PHeap *x, int32_t it) { pheap_remove_lex(x, it, 0.0); });
  ASSERT_EQ(got.size(), want.size());
  for (size_t k = 0; k < got.size(); ++k) ASSERT_EQ(got[k], want[k].second);
  pheap_free(nullptr, &h);

  // Build over caller arrays: the listed items are ordered in place and the
  // heap never reallocates.
  int32_t items[6] = {5, 0, 3, 1, -9, -9};
  // Keys are indexed by item number, not by place in items: the listed items 5, 0, 3, 1 have keys
  // 1, 2, 4, 9. Item 4 enters later with 0.5 and so leaves first.
  double keys[6] = {2, 9, 0, 4, 0, 1};
  int32_t pos[6] = {};
  PHeap b{};
  pheap_build(nullptr, &b, 4, items, keys, pos);
  // A capacity of -1 marks arrays that belong to the caller, which is why they count as 0 bytes.
  // The caller must leave room for later inserts; here six slots take the fifth item.
  EXPECT_EQ(b.capacity, -1);
  EXPECT_EQ(pheap_bytes(&b), 0);
  ASSERT_EQ(pheap_insert(nullptr, &b, 4, 0.5), 0);
  EXPECT_EQ(b.items, items);
  auto order = drain(&b, [](PHeap *x, int32_t it) { pheap_remove(x, it, 0.0); });
  EXPECT_EQ(order, (std::vector<int64_t>{4, 5, 0, 3, 1}));
}

TEST(PHeap, WideHeapMatchesNarrowOne) {
  int st = 0;
  PHeap *n = pheap_create(nullptr, 0, &st);
  PHeap64 *w = pheap64_create(nullptr, 0, &st);
  ASSERT_NE(w, nullptr);
  std::mt19937 rng(2);
  // Tracks which items are in the heaps, so an item is inserted only while absent and removed or
  // rekeyed only while present.
  std::vector<bool> in(300, false);
  for (int step = 0; step < 2000; ++step) {
    int it = int(rng() % 300);
    double key = double(rng() % 40);
    if (!in[it]) {
      ASSERT_EQ(pheap_insert_rising(nullptr, n, it, key), 0);
      ASSERT_EQ(pheap64_insert_rising(nullptr, w, it, key), 0);
      in[it] = true;
    } else if (rng() % 2) {
      pheap_remove(n, it, 0);
      pheap64_remove(w, it, 0);
      in[it] = false;
    } else {
      pheap_rekey_rising(n, it, key);
      pheap64_rekey_rising(w, it, key);
    }
    // With only 40 distinct keys ties are frequent, so equal tops at every step also show that
    // both widths settle ties alike.
    ASSERT_EQ(n->count, w->count);
    if (n->count > 0) {
      ASSERT_EQ(n->items[0], w->items[0]);
    }
  }
  EXPECT_EQ(pheap64_bytes(w), w->capacity * 24);
  pheap_free(nullptr, &n);
  pheap64_free(nullptr, &w);
}

TEST(PHeap, AllocationFailuresLeakNothing) {
  zelvo_test::failalloc_sweep([](Allocator *a) {
    ZLVENV env{};
    env.allocator = a;
    int st = 0;
    PHeap *h = pheap_create(&env, 2, &st);
    if (h == nullptr) return st;
    // Starting from 2 slots, items 0, 7, up to 49 force growth, and the falling keys send each new
    // item to the top. The loop stops at the first failed insert.
    for (int32_t it = 0; it < 50 && st == 0; it += 7) st = pheap_insert(&env, h, it, -it);
    if (st == 0) st = pheap_resize(&env, h, 100);
    // The heap is freed before the status is tested, so a failed insert or resize takes the same
    // way out as success.
    pheap_free(&env, &h);
    if (st != 0) return st;
    PHeap64 *w = pheap64_create(&env, 1, &st);
    if (w == nullptr) return st;
    st = pheap64_insert(&env, w, 30, 1.0);
    pheap64_free(&env, &w);
    if (st != 0) return st;
    IntHeap ih{};
    st = sfull_alloc(&env, &ih, 10);
    sfull_free(&env, &ih);
    return st;
  });
}

}  // namespace
