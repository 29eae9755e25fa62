// Linked sets: candidate lists of integer indices with constant-time
// membership tests, insertion and removal and iteration in insertion
// order. Each list is circular and doubly linked over two int arrays with
// a sentinel head placed after the element range; an entry that is not
// linked points to itself, so element i is a member exactly when
// next[i] != i. Iterate from next[head] until the head comes back.
#pragma once

#include <cstdint>

#include "zelvo.h"

struct DetClock;

// One list over the elements 0..n-1; its head is entry n.
struct LinkedSet {
  int32_t n;
  int32_t *next;  // n + 1 entries
  int32_t *prev;
  int32_t count;  // members
};

// k lists (buckets) over the elements 0..n-1, each element in at most one;
// the head of bucket j is entry n + j.
struct LinkedBucketSet {
  int32_t n;
  int32_t k;
  int32_t *next;  // n + k entries
  int32_t *prev;
};

// Both creators return 0 or 1001 (memory, or sizes out of range), leaving
// *out null on failure.
int linkedset_create(ZLVENV *env, LinkedSet **out, int32_t n);
void linkedset_free(ZLVENV *env, LinkedSet **set);
// Unlinks every member; clock (or null) is charged per member.
void linkedset_clear(LinkedSet *set, DetClock *clock);
// Insertion of a member and removal of a non-member are no-ops. Indices
// outside 0..n-1 are ignored.
void linkedset_push_front(LinkedSet *set, int32_t i);
void linkedset_push_back(LinkedSet *set, int32_t i);
void linkedset_remove(LinkedSet *set, int32_t i);
inline bool linkedset_contains(const LinkedSet *set, int32_t i) {
  return i >= 0 && i < set->n && set->next[i] != i;
}

int linkedset_buckets_create(ZLVENV *env, LinkedBucketSet **out, int32_t n, int32_t k);
void linkedset_buckets_free(ZLVENV *env, LinkedBucketSet **set);
void linkedset_buckets_clear(ZLVENV *env, LinkedBucketSet *set);
// Appends i to bucket j unless i is already in some bucket.
void linkedset_buckets_push_back(LinkedBucketSet *set, int32_t i, int32_t j);
void linkedset_buckets_remove(LinkedBucketSet *set, int32_t i);
