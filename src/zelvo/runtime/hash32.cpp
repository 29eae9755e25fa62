// Chained hash table over owner-numbered slots. Entries live in one array
// indexed by slot; chains are doubly linked through the entries; the bucket
// count follows the entry capacity through a fixed list of sizes.
#include "zelvo/runtime/hash32.h"

#include <cstring>

#include "zelvo/runtime/zlvsys.h"

namespace {

constexpr int32_t kBucketSizes[17] = {
    1021,     8191,     65521,     131071,    262139,    524287,    1048573,   2097143,   4194301,
    8388593,  16777213, 33554393,  67108859,  134217689, 268435399, 536870909, 1073741788};

using Key = decltype(HashEntry::key);

Key key_ptr(const void *p) {
  Key k;
  // All eight bytes are cleared first, so a narrower member leaves no stray bytes in the union.
  k.i64 = 0;
  k.ptr = const_cast<void *>(p);
  return k;
}
Key key_i32(int32_t v) {
  Key k;
  k.i64 = 0;
  k.i32 = v;
  return k;
}
Key key_i64(int64_t v) {
  Key k;
  k.i64 = v;
  return k;
}

void mark_free(HashEntry *e) {
  e->prev = nullptr;
  e->next = nullptr;
  e->key.i64 = 0;
  e->value = -1;
  e->bucket = -1;
}

int32_t bucket_of(const HashTable *t, const Key &k) { return t->hash(t->owner, &k, t->nbuckets); }

void push_head(HashTable *t, HashEntry *e, int32_t b) {
  e->bucket = b;
  e->prev = nullptr;
  e->next = t->buckets[b];
  if (e->next != nullptr) e->next->prev = e;
  t->buckets[b] = e;
}

// A null prev means e heads its chain, so e->bucket must still name that chain. value and bucket
// stay as they were; the caller has to relink the entry or mark it free.
void unlink(HashTable *t, HashEntry *e) {
  if (e->prev != nullptr)
    e->prev->next = e->next;
  else
    t->buckets[e->bucket] = e->next;
  if (e->next != nullptr) e->next->prev = e->prev;
  e->prev = nullptr;
  e->next = nullptr;
}

HashEntry *used_entry(const HashTable *t, int32_t slot) {
  // Slots from touched on hold uninitialized memory, so the range test has to come before value is
  // read. A free entry has value -1, which matches no slot.
  if (t == nullptr || slot < 0 || slot >= t->touched) return nullptr;
  HashEntry *e = t->entries + slot;
  return e->value == slot ? e : nullptr;
}

// Marks the never-written entries up to and including slot free.
void touch(HashTable *t, int32_t slot) {
  for (; t->touched <= slot; ++t->touched) mark_free(t->entries + t->touched);
}

// Grows the table so that slot fits (the first part of an insertion).
int grow_for(Allocator *a, HashTable *t, int32_t slot) {
  if (slot < t->capacity) return 0;
  int64_t c = t->capacity;
  // Capacity doubles, capped at the int32 maximum, or jumps straight to slot + 1 if that is more:
  // with capacity 100, slot 150 gives 200 and slot 500 gives 501. Slot 2147483647 would need one
  // entry too many and yields 1012.
  int64_t nc = c > 1073741823 ? 2147483647 : 2 * c;
  if (static_cast<int64_t>(slot) + 1 > nc) nc = static_cast<int64_t>(slot) + 1;
  if (nc > 2147483647 || nc <= slot) return 1012;

  uint64_t bytes = 0;
  if (!zlvsys_size_sum(&bytes, 1, sizeof(HashEntry), nc)) return 1001;
  HashEntry *old = t->entries;
  auto *ne = static_cast<HashEntry *>(zlvsys_realloc(a, old, bytes));
  if (ne == nullptr) return 1001;
  // Rebase every link onto the new array.
  auto rebase = [old, ne](HashEntry *p) -> HashEntry * {
    if (p == nullptr) return nullptr;
    // The old array may be gone by now, so the byte offset is computed on integers, not by pointer
    // arithmetic on entries.
    uintptr_t off = reinterpret_cast<uintptr_t>(p) - reinterpret_cast<uintptr_t>(old);
    return reinterpret_cast<HashEntry *>(reinterpret_cast<uintptr_t>(ne) + off);
  };
  if (ne != old) {
    // Entries past touched have no valid links to rebase.
    for (int64_t s = 0; s < t->touched; ++s) {
      ne[s].prev = rebase(ne[s].prev);
      ne[s].next = rebase(ne[s].next);
    }
    for (int32_t b = 0; b < t->nbuckets; ++b) t->buckets[b] = rebase(t->buckets[b]);
  }
  t->entries = ne;
  t->capacity = static_cast<int32_t>(nc);

  int32_t nb = hash_bucket_count(nc);
  // The entries are already grown at this point. If the larger bucket array can't be allocated,
  // the table still works with its old buckets and longer chains, although 1001 is returned.
  if (nb > t->nbuckets) {
    uint64_t bb = 0;
    if (!zlvsys_size_sum(&bb, 1, sizeof(HashEntry *), static_cast<int64_t>(nb))) return 1001;
    auto *buckets = static_cast<HashEntry **>(zlvsys_calloc(a, 1, bb));
    if (buckets == nullptr) return 1001;
    zlvsys_free(a, &t->buckets);
    t->buckets = buckets;
    t->nbuckets = nb;
    // push_head overwrites both links, so the old chains need no unlinking. Each used entry is
    // hashed again because its bucket depends on nbuckets.
    for (int64_t s = 0; s < t->touched; ++s) {
      HashEntry *e = ne + s;
      if (e->value != s) continue;
      push_head(t, e, bucket_of(t, e->key));
    }
  }
  return 0;
}

// Equal keys in different slots are not detected: both stay linked, and find_key returns the one
// nearer the chain's head, at first the one inserted last.
int insert_key(Allocator *a, HashTable *t, const Key &k, int32_t slot) {
  if (t == nullptr) return 1004;
  if (slot < 0) return 1012;
  int st = grow_for(a, t, slot);
  if (st != 0) return st;
  touch(t, slot);
  HashEntry *e = t->entries + slot;
  if (e->value == slot) unlink(t, e);  // a used slot is replaced, never linked twice
  e->key = k;
  e->value = slot;
  push_head(t, e, bucket_of(t, k));
  return 0;
}

int32_t find_key(const HashTable *t, const Key &k) {
  if (t == nullptr) return -1;
  int32_t b = bucket_of(t, k);
  for (const HashEntry *e = t->buckets[b]; e != nullptr; e = e->next) {
    if (t->equal(t->owner, &k, &e->key)) return e->value;
  }
  return -1;
}

// The entry stays in its present chain. If the new key hashes to another bucket, a lookup will not
// find it there; rekey handles that case.
void setkey(HashTable *t, const Key &k, int32_t slot) {
  HashEntry *e = used_entry(t, slot);
  if (e != nullptr) e->key = k;
}

void rekey(HashTable *t, const Key &k, int32_t slot) {
  HashEntry *e = used_entry(t, slot);
  if (e == nullptr) return;
  // The bucket is computed before anything changes; an entry whose bucket stays the same keeps its
  // place in the chain.
  int32_t b = bucket_of(t, k);
  if (b == e->bucket) {
    e->key = k;
    return;
  }
  unlink(t, e);
  e->key = k;
  push_head(t, e, b);
}

}  // namespace

int32_t hash_bucket_count(int64_t capacity) {
  // Picks the first size above 0.35 times the capacity, so a full table averages under three
  // entries per bucket. Capacity 0 gives 1021, and 10000 gives 3500 and so 8191.
  double x = 0.35 * static_cast<double>(capacity);
  for (int32_t v : kBucketSizes) {
    if (static_cast<double>(v) > x) return v;
  }
  return kBucketSizes[16];
}

HashTable *hash_create(Allocator *a, void *owner, HashFn hash, HashEqualFn equal,
                       int32_t capacity, int32_t key_kind, int *status) {
  int st = 0;
  HashTable *t = nullptr;
  if (capacity < 0) {
    st = 1012;
    goto done;
  }
  t = static_cast<HashTable *>(zlvsys_calloc(a, 1, sizeof(HashTable)));
  if (t == nullptr) {
    st = 1001;
    goto done;
  }
  t->owner = owner;
  t->hash = hash;
  t->equal = equal;
  t->key_kind = key_kind;
  t->capacity = capacity;
  t->nbuckets = hash_bucket_count(capacity);
  {
    // The enclosing braces end the scope of these two variables before done, since C++ forbids a
    // goto that jumps past an initialization into their scope.
    uint64_t eb = 0, bb = 0;
    if (!zlvsys_size_sum(&eb, 1, sizeof(HashEntry), static_cast<int64_t>(capacity)) ||
        !zlvsys_size_sum(&bb, 1, sizeof(HashEntry *), static_cast<int64_t>(t->nbuckets))) {
      st = 1001;
      goto done;
    }
    t->buckets = static_cast<HashEntry **>(zlvsys_calloc(a, 1, bb));
    // At least one byte is requested, so a null result means failure even for capacity 0. The
    // entries stay unwritten; touched starts at 0 from the calloc.
    t->entries = static_cast<HashEntry *>(zlvsys_malloc(a, eb > 0 ? eb : 1));
    if (t->buckets == nullptr || t->entries == nullptr) {
      st = 1001;
      goto done;
    }
  }
done:
  // A half-built table can be released here because calloc left the pointers not yet assigned
  // null.
  if (st != 0) hash_free(a, &t);
  if (status != nullptr) *status = st;
  return t;
}

void hash_free(Allocator *a, HashTable **table) {
  if (table == nullptr || *table == nullptr) return;
  HashTable *t = *table;
  zlvsys_free(a, &t->buckets);
  zlvsys_free(a, &t->entries);
  zlvsys_free(a, table);
}

int32_t hash_find(const HashTable *t, const void *key) { return find_key(t, key_ptr(key)); }
int32_t hash_find_int(const HashTable *t, int32_t key) { return find_key(t, key_i32(key)); }
int32_t hash_find_long(const HashTable *t, int64_t key) { return find_key(t, key_i64(key)); }

int hash_insert(Allocator *a, HashTable *t, const void *key, int32_t slot) {
  return insert_key(a, t, key_ptr(key), slot);
}
int hash_insert_int(Allocator *a, HashTable *t, int32_t key, int32_t slot) {
  return insert_key(a, t, key_i32(key), slot);
}
int hash_insert_long(Allocator *a, HashTable *t, int64_t key, int32_t slot) {
  return insert_key(a, t, key_i64(key), slot);
}

// After success, inserting at this slot or any lower valid one needs no allocation and so can't
// fail for lack of memory. No entry is marked used.
int hash_reserve(Allocator *a, HashTable *t, int32_t slot) {
  if (t == nullptr) return 1004;
  if (slot < 0) return 1012;
  return grow_for(a, t, slot);
}

void hash_delete(HashTable *t, int32_t slot) {
  HashEntry *e = used_entry(t, slot);
  if (e == nullptr) return;
  unlink(t, e);
  mark_free(e);
}

// A negative first empties the whole table. Capacity and touched keep their values, so the slots
// can be filled again without growing.
void hash_truncate(HashTable *t, int32_t first) {
  if (t == nullptr) return;
  for (int32_t s = first < 0 ? 0 : first; s < t->touched; ++s) hash_delete(t, s);
}

// Moves an entry to another slot without hashing, keeping its chain position. An unused from is a
// no-op returning 0. The target must be free, because its old links are overwritten without an
// unlink.
int hash_move(Allocator *a, HashTable *t, int32_t from, int32_t to) {
  if (t == nullptr) return 1004;
  if (to < 0) return 1012;
  if (used_entry(t, from) == nullptr || from == to) return 0;
  int st = grow_for(a, t, to);
  if (st != 0) return st;
  touch(t, to);
  // Both pointers are taken only after grow_for, which may move the array.
  HashEntry *src = t->entries + from;
  HashEntry *dst = t->entries + to;
  *dst = *src;
  dst->value = to;
  // The neighbours, or the bucket head, still point at src and must be redirected before it is
  // marked free.
  if (dst->prev != nullptr)
    dst->prev->next = dst;
  else
    t->buckets[dst->bucket] = dst;
  if (dst->next != nullptr) dst->next->prev = dst;
  mark_free(src);
  return 0;
}

void hash_setkey(HashTable *t, const void *key, int32_t slot) { setkey(t, key_ptr(key), slot); }
void hash_setkey_int(HashTable *t, int32_t key, int32_t slot) { setkey(t, key_i32(key), slot); }
void hash_setkey_long(HashTable *t, int64_t key, int32_t slot) { setkey(t, key_i64(key), slot); }
void hash_rekey(HashTable *t, const void *key, int32_t slot) { rekey(t, key_ptr(key), slot); }
void hash_rekey_int(HashTable *t, int32_t key, int32_t slot) { rekey(t, key_i32(key), slot); }
void hash_rekey_long(HashTable *t, int64_t key, int32_t slot) { rekey(t, key_i64(key), slot); }
