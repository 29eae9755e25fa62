/*
 * Tests a chained hash table that maps keys to caller-chosen slots of an entry array, with hashing
 * and comparison supplied as callbacks. Inserting grows the entry array to reach the slot, and the
 * bucket array follows its capacity, which means rehashing. The tests pin what callers can rely on
 * across that growth: links survive, and which of several equal keys is found.
 */
#include "zelvo/runtime/hash32.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/failalloc.h"
#include "zelvo/runtime/zlvallocator.h"

namespace {

// The key is reduced as unsigned so that a negative one still gives a valid bucket: -1 falls into
// bucket 107 of 1021.
int32_t int_hash(void *, const void *key, int32_t buckets) {
  return int32_t(uint32_t(*static_cast<const int32_t *>(key)) % uint32_t(buckets));
}
// A non-null owner is taken as an int that counts the comparisons.
int32_t int_equal(void *owner, const void *probe, const void *stored) {
  if (owner != nullptr) ++*static_cast<int *>(owner);
  return *static_cast<const int32_t *>(probe) == *static_cast<const int32_t *>(stored);
}

struct Table {
  Allocator *a = zlvallocator_default;
  HashTable *t = nullptr;
  explicit Table(int32_t cap, void *owner = nullptr) {
    int st = -1;
    t = hash_create(a, owner, int_hash, int_equal, cap, 2, &st);
    EXPECT_EQ(st, 0);
  }
  ~Table() { hash_free(a, &t); }
  int insert(int32_t key, int32_t slot) { return hash_insert_int(a, t, key, slot); }
  int32_t find(int32_t key) const { return hash_find_int(t, key); }
};

// The borders lie at about 2.86 entries per bucket: 2917 / 1021 and 23402 / 8191.
TEST(Hash, BucketCountFollowsCapacity) {
  struct Case {
    int64_t capacity;
    int32_t buckets;
  } cases[] = {{0, 1021},         {2917, 1021},        {2918, 8191},
               {23402, 8191},     {23403, 65521},      {1000000, 524287},
               {2147483647, 1073741788}};
  for (const Case &c : cases) EXPECT_EQ(hash_bucket_count(c.capacity), c.buckets) << c.capacity;
  Table t(2918);
  EXPECT_EQ(t.t->nbuckets, 8191);
}

TEST(Hash, GrowthOfEntryCapacity) {
  Table z(0);
  EXPECT_EQ(z.t->nbuckets, 1021);
  ASSERT_EQ(z.insert(42, 0), 0);
  EXPECT_EQ(z.t->capacity, 1);
  EXPECT_EQ(z.find(42), 0);

  Table t(4);
  for (int32_t s = 0; s < 4; ++s) ASSERT_EQ(t.insert(100 + s, s), 0);
  // Slots may leave gaps. Growth takes the larger of twice the capacity and slot + 1: slot 5 turns
  // 4 into 8, and slot 20 turns 8 into 21 because 16 would not reach it.
  ASSERT_EQ(t.insert(105, 5), 0);
  EXPECT_EQ(t.t->capacity, 8);
  ASSERT_EQ(t.insert(120, 20), 0);
  EXPECT_EQ(t.t->capacity, 21);
  // Links survived the moves of the entry array.
  for (int32_t s = 0; s < 4; ++s) EXPECT_EQ(t.find(100 + s), s);
  EXPECT_EQ(t.find(105), 5);
  EXPECT_EQ(t.find(120), 20);
  EXPECT_EQ(t.find(7), -1);
  EXPECT_EQ(hash_find_int(nullptr, 7), -1);
}

TEST(Hash, EqualKeysFindTheLatestThenTheHighestSlotAfterRehash) {
  Table t(10);
  ASSERT_EQ(t.insert(5, 3), 0);
  ASSERT_EQ(t.insert(5, 7), 0);
  EXPECT_EQ(t.find(5), 7);
  // Deletion goes by slot and not by key, so the older entry with the same key becomes visible
  // again.
  hash_delete(t.t, 7);
  EXPECT_EQ(t.find(5), 3);
  hash_delete(t.t, 7);  // free slot: nothing
  EXPECT_EQ(t.find(5), 3);

  // Inserting the higher slot first: rehashing puts ascending slots at the
  // chain heads, so after growth the highest slot is found.
  Table r(4);
  ASSERT_EQ(r.insert(9, 2), 0);
  ASSERT_EQ(r.insert(9, 1), 0);
  EXPECT_EQ(r.find(9), 1);
  // Slot 3000 needs a capacity of 3001, which is past the 2917 that 1021 buckets serve.
  ASSERT_EQ(r.insert(1, 3000), 0);  // grows the bucket array and rehashes
  EXPECT_EQ(r.t->nbuckets, 8191);
  EXPECT_EQ(r.find(9), 2);
}

TEST(Hash, TruncateMoveAndRekey) {
  Table t(16);
  for (int32_t s = 0; s < 12; ++s) ASSERT_EQ(t.insert(1000 + s, s), 0);
  hash_truncate(t.t, 8);
  for (int32_t s = 0; s < 12; ++s) EXPECT_EQ(t.find(1000 + s), s < 8 ? s : -1);

  ASSERT_EQ(hash_move(t.a, t.t, 7, 9), 0);
  EXPECT_EQ(t.find(1007), 9);
  // A value of -1 marks a slot as free.
  EXPECT_EQ(t.t->entries[7].value, -1);
  ASSERT_EQ(hash_move(t.a, t.t, 2, 40), 0);  // beyond the capacity: grows
  EXPECT_EQ(t.find(1002), 40);

  // Key 1003 sits in bucket 1003, while 5555 modulo 1021 is 450, so the entry has to change
  // chains. Adding 1021 to the key keeps it in 450.
  hash_rekey_int(t.t, 5555, 3);  // other bucket: moves chains
  EXPECT_EQ(t.find(1003), -1);
  EXPECT_EQ(t.find(5555), 3);
  hash_rekey_int(t.t, 5555 + 1021, 3);  // same bucket: key only
  EXPECT_EQ(t.find(5555 + 1021), 3);

  hash_truncate(t.t, 0);
  for (int32_t b = 0; b < t.t->nbuckets; ++b) ASSERT_EQ(t.t->buckets[b], nullptr);
  for (int32_t s = 0; s < t.t->capacity; ++s) ASSERT_EQ(t.t->entries[s].value, -1);
  EXPECT_EQ(t.find(1000), -1);
}

TEST(Hash, ManyKeysStayFindable) {
  Table t(0);
  // Doubling from 1 up to 32768 entries takes the table through 1021, 8191 and 65521 buckets, so
  // the lookups below also check two rehashes.
  for (int32_t s = 0; s < 20000; ++s) ASSERT_EQ(t.insert(s * 7919, s), 0);
  EXPECT_EQ(t.t->nbuckets, hash_bucket_count(t.t->capacity));
  for (int32_t s = 0; s < 20000; s += 37) ASSERT_EQ(t.find(s * 7919), s);
  for (int32_t s = 0; s < 20000; s += 2) hash_delete(t.t, s);
  for (int32_t s = 0; s < 200; ++s) ASSERT_EQ(t.find(s * 7919), s % 2 ? s : -1);
}

TEST(Hash, UnrepresentableSlotAndFailures) {
  Table t(4);
  EXPECT_EQ(t.insert(1, -1), 1012);
  // Every allocation failure while creating and growing returns 1001 and
  // leaks nothing.
  zelvo_test::failalloc_sweep([](Allocator *a) {
    int st = 0;
    HashTable *h = hash_create(a, nullptr, int_hash, int_equal, 2, 2, &st);
    if (h == nullptr) return st;
    // The slots run past 2917, so the sweep also reaches the allocation of a larger bucket array.
    for (int32_t s = 0; s < 4000 && st == 0; s += 100) st = hash_insert_int(a, h, s, s);
    if (st == 0) st = hash_reserve(a, h, 5000);
    // -1 sets a wrong result apart from the 1001 of a failed allocation.
    if (st == 0 && (hash_find_int(h, 3900) != 3900 || h->capacity < 5001)) st = -1;
    // The table is freed after a failed insert or reserve as well, so a failed growth must leave
    // it in a state that can be freed.
    hash_free(a, &h);
    return st;
  });
}

}  // namespace
