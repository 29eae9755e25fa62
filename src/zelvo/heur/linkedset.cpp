// Linked sets and bucket sets over two int arrays in one block.
#include "zelvo/heur/linkedset.h"

#include "zelvo/env/env.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

// The neighbours are joined first, while i still holds its links. Pointing i at itself afterwards
// is what makes the membership tests see it as free.
inline void unlink(int32_t *next, int32_t *prev, int32_t i) {
  next[prev[i]] = next[i];
  prev[next[i]] = prev[i];
  next[i] = i;
  prev[i] = i;
}

inline void link_after(int32_t *next, int32_t *prev, int32_t a, int32_t i) {
  // The old successor is read before next[a] is overwritten. In an empty list a and b are both the
  // head, and the same four writes give a ring of head and i.
  const int32_t b = next[a];
  next[a] = i;
  next[i] = b;
  prev[b] = i;
  prev[i] = a;
}

constexpr uint64_t round16(uint64_t b) { return (b + 15) & ~uint64_t(15); }

// One block: the header (header bytes, rounded up to 16), then two int
// arrays of `entries` values each.
void *block(ZLVENV *env, uint64_t header, int64_t entries, int32_t **next, int32_t **prev) {
  uint64_t total = 0;
  // The upper limit keeps each index, heads included, within int32_t.
  if (entries < 0 || entries > INT32_MAX ||
      !zlvsys_size_sum(&total, 3, uint64_t(1), header, sizeof(int32_t), entries, sizeof(int32_t), entries))
    return nullptr;
  header = round16(header);
  auto *p = static_cast<char *>(zlvsys_malloc(env->allocator, size_t(total)));
  if (p == nullptr) return nullptr;
  // The second array starts on a 16-byte boundary as well: 5 entries take 20 bytes, so it begins
  // 32 bytes after the first.
  const uint64_t arr = round16(uint64_t(entries) * sizeof(int32_t));
  *next = reinterpret_cast<int32_t *>(p + header);
  *prev = reinterpret_cast<int32_t *>(p + header + arr);
  // One state serves both kinds of entry: a self-linked element is in no list, and a self-linked
  // head is an empty list.
  for (int64_t e = 0; e < entries; ++e) (*next)[e] = (*prev)[e] = int32_t(e);
  detmt_charge(env, 2 * uint64_t(entries));
  return p;
}

}  // namespace

int linkedset_create(ZLVENV *env, LinkedSet **out, int32_t n) {
  *out = nullptr;
  if (n < 0) return 1001;
  int32_t *next = nullptr, *prev = nullptr;
  void *p = block(env, sizeof(LinkedSet), int64_t(n) + 1, &next, &prev);
  if (p == nullptr) return 1001;
  *out = static_cast<LinkedSet *>(p);
  **out = LinkedSet{n, next, prev, 0};
  return 0;
}

void linkedset_free(ZLVENV *env, LinkedSet **set) {
  // Both arrays lie in the same block as the header, so this one call releases them too.
  if (set != nullptr && *set != nullptr) zlvsys_free(env->allocator, set);
}

void linkedset_clear(LinkedSet *set, DetClock *clock) {
  const int32_t h = set->n;
  uint64_t work = 0;
  for (int32_t i = set->next[h]; i != h;) {
    // The successor is saved before the entry is linked to itself; read afterwards, it would be i
    // again and the loop would not end.
    const int32_t nx = set->next[i];
    set->next[i] = set->prev[i] = i;
    --set->count;
    i = nx;
    ++work;
  }
  set->next[h] = set->prev[h] = h;
  if (clock != nullptr) detclock_charge(clock, 2 * work);
}

void linkedset_push_front(LinkedSet *set, int32_t i) {
  if (i < 0 || i >= set->n || set->next[i] != i) return;
  link_after(set->next, set->prev, set->n, i);
  ++set->count;
}

void linkedset_push_back(LinkedSet *set, int32_t i) {
  if (i < 0 || i >= set->n || set->next[i] != i) return;
  // prev of the head is the last member, or the head itself when the list is empty. Pushing back 3
  // and 5 and then pushing 1 to the front iterates as 1, 3, 5.
  link_after(set->next, set->prev, set->prev[set->n], i);
  ++set->count;
}

void linkedset_remove(LinkedSet *set, int32_t i) {
  if (i < 0 || i >= set->n || set->next[i] == i) return;
  unlink(set->next, set->prev, i);
  --set->count;
}

int linkedset_buckets_create(ZLVENV *env, LinkedBucketSet **out, int32_t n, int32_t k) {
  *out = nullptr;
  if (n < 0 || k < 0) return 1001;
  int32_t *next = nullptr, *prev = nullptr;
  // The heads follow the elements: with n = 10 and k = 3 they are entries 10, 11 and 12 of 13. The
  // sum is formed in 64 bits so that it cannot overflow before the range check.
  void *p = block(env, sizeof(LinkedBucketSet), int64_t(n) + k, &next, &prev);
  if (p == nullptr) return 1001;
  *out = static_cast<LinkedBucketSet *>(p);
  **out = LinkedBucketSet{n, k, next, prev};
  return 0;
}

void linkedset_buckets_free(ZLVENV *env, LinkedBucketSet **set) {
  if (set != nullptr && *set != nullptr) zlvsys_free(env->allocator, set);
}

void linkedset_buckets_clear(ZLVENV *env, LinkedBucketSet *set) {
  uint64_t work = 0;
  for (int32_t j = 0; j < set->k; ++j) {
    const int32_t h = set->n + j;
    for (int32_t i = set->next[h]; i != h;) {
      const int32_t nx = set->next[i];
      set->next[i] = set->prev[i] = i;
      i = nx;
      ++work;
    }
    set->next[h] = set->prev[h] = h;
  }
  detmt_charge(env, 2 * work + uint64_t(set->k));
}

void linkedset_buckets_push_back(LinkedBucketSet *set, int32_t i, int32_t j) {
  // An element already in another bucket is not moved; the caller has to remove it first.
  if (i < 0 || i >= set->n || j < 0 || j >= set->k || set->next[i] != i) return;
  const int32_t h = set->n + j;
  link_after(set->next, set->prev, set->prev[h], i);
}

// No bucket number is needed, since the neighbours' links are enough to take i out, even when a
// neighbour is the head.
void linkedset_buckets_remove(LinkedBucketSet *set, int32_t i) {
  if (i < 0 || i >= set->n || set->next[i] == i) return;
  unlink(set->next, set->prev, i);
}
