// Chained hash table over caller-owned slot numbers: the entry for slot s
// lives at position s of the entry array and its value is s. Hashing and
// equality are the owner's callbacks.
#pragma once
#include <cstdint>

#include "zelvo/runtime/zlvallocator.h"

// Returns a bucket in 0 .. buckets-1 for the key stored at `key`.
typedef int32_t (*HashFn)(void *owner, const void *key, int32_t buckets);
// Nonzero when the probe key equals the stored key.
typedef int32_t (*HashEqualFn)(void *owner, const void *probe, const void *stored);

struct HashEntry {
  HashEntry *prev;
  HashEntry *next;
  union {
    void *ptr;
    int32_t i32;
    int64_t i64;
  } key;
  int32_t value;   // slot number when used, -1 when free
  int32_t bucket;  // chain the entry is on
};

struct HashTable {
  void *owner;
  HashFn hash;
  HashEqualFn equal;
  int32_t capacity;  // entries (slots)
  int32_t nbuckets;
  HashEntry **buckets;
  HashEntry *entries;
  int32_t key_kind;  // 0 pointer keys, 2 32-bit keys, 3 64-bit keys
  // Entries from this slot on have never been written and count as free:
  // the memory of a large table costs nothing until its slots are used.
  int32_t touched;
};

// Bucket count for an entry capacity, from the fixed list of 17 sizes.
int32_t hash_bucket_count(int64_t capacity);

HashTable *hash_create(Allocator *a, void *owner, HashFn hash, HashEqualFn equal,
                       int32_t capacity, int32_t key_kind, int *status);
void hash_free(Allocator *a, HashTable **table);

int32_t hash_find(const HashTable *t, const void *key);
int32_t hash_find_int(const HashTable *t, int32_t key);
int32_t hash_find_long(const HashTable *t, int64_t key);

int hash_insert(Allocator *a, HashTable *t, const void *key, int32_t slot);
int hash_insert_int(Allocator *a, HashTable *t, int32_t key, int32_t slot);
int hash_insert_long(Allocator *a, HashTable *t, int64_t key, int32_t slot);
int hash_reserve(Allocator *a, HashTable *t, int32_t slot);

void hash_delete(HashTable *t, int32_t slot);
void hash_truncate(HashTable *t, int32_t first);
int hash_move(Allocator *a, HashTable *t, int32_t from, int32_t to);

void hash_setkey(HashTable *t, const void *key, int32_t slot);
void hash_setkey_int(HashTable *t, int32_t key, int32_t slot);
void hash_setkey_long(HashTable *t, int64_t key, int32_t slot);
void hash_rekey(HashTable *t, const void *key, int32_t slot);
void hash_rekey_int(HashTable *t, int32_t key, int32_t slot);
void hash_rekey_long(HashTable *t, int64_t key, int32_t slot);
