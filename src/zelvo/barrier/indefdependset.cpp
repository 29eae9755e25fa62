/*
 * Grows int32 lists and merges them without duplicates through a bit array. When a supernode
 * absorbs deferred columns, its own list goes into a per-thread set, the lists of the blocks'
 * source supernodes follow, the set is written back to the list, and the set is cleared for the
 * next use. The set's member count ties these steps together: it decides whether a write-back is
 * needed and how many slots it gets. Failed allocations come back as 1001.
 */
#include "zelvo/barrier/indefdependset.h"

#include <cstring>

#include "zelvo/env/env.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

constexpr int64_t kMinSlots = 16;

Allocator *alloc_of(ZLVENV *env) { return env->allocator; }

// Asks for at least one slot, so an empty request still allocates and callers can treat null as
// failure.
int32_t *new_slots(ZLVENV *env, int64_t slots) {
  if (slots < 1) slots = 1;
  if (uint64_t(slots) > SIZE_MAX / sizeof(int32_t)) return nullptr;
  return static_cast<int32_t *>(zlvsys_malloc(alloc_of(env), size_t(slots) * sizeof(int32_t)));
}

}  // namespace

int indefdependset_list_new(ZLVENV *env, IntList **slot) {
  auto *l = static_cast<IntList *>(zlvsys_calloc(alloc_of(env), 1, sizeof(IntList)));
  if (l == nullptr) return 1001;
  l->data = new_slots(env, kMinSlots);
  if (l->data == nullptr) {
    zlvsys_free(alloc_of(env), &l);
    return 1001;
  }
  l->capacity = kMinSlots;
  *slot = l;
  return 0;
}

void indefdependset_list_free(ZLVENV *env, IntList **slot) {
  IntList *l = *slot;
  if (l == nullptr) return;
  zlvsys_free(alloc_of(env), &l->data);
  zlvsys_free(alloc_of(env), slot);
}

int indefdependset_list_reset(ZLVENV *env, IntList *list, int64_t capacity) {
  list->count = 0;
  if (capacity == list->capacity) return 0;
  // Asking for 5 slots on a 16-slot list is a mismatch, so its buffer is replaced by another of
  // 16.
  const int64_t slots = capacity > kMinSlots ? capacity : kMinSlots;
  zlvsys_free(alloc_of(env), &list->data);
  list->data = new_slots(env, slots);
  if (list->data == nullptr) {
    // Push accepts null data with capacity 0 and starts over with 16 slots.
    list->capacity = 0;
    return 1001;
  }
  list->capacity = slots;
  return 0;
}

// dst's buffer is freed before src is read, so the two must be different lists. An empty src
// leaves capacity 0 over a one-slot buffer, which the next push enlarges to 16.
int indefdependset_list_copy(ZLVENV *env, IntList *dst, const IntList *src) {
  zlvsys_free(alloc_of(env), &dst->data);
  dst->count = 0;
  dst->capacity = 0;
  if (src->count < 0) return 1001;
  dst->data = new_slots(env, src->count);
  if (dst->data == nullptr) return 1001;
  if (src->count > 0) std::memcpy(dst->data, src->data, size_t(src->count) * sizeof(int32_t));
  dst->count = src->count;
  dst->capacity = src->count;
  return 0;
}

int indefdependset_list_push(ZLVENV *env, IntList *list, int32_t value) {
  if (list->count >= list->capacity) {
    const int64_t slots = list->capacity == 0 ? kMinSlots : 2 * list->capacity;
    // count is int32: a capacity past INT32_MAX would let it overflow.
    if (slots > INT32_MAX || uint64_t(slots) > SIZE_MAX / sizeof(int32_t)) return 1001;
    void *p = list->data == nullptr
                  ? zlvsys_malloc(alloc_of(env), size_t(slots) * sizeof(int32_t))
                  : zlvsys_realloc(alloc_of(env), list->data, size_t(slots) * sizeof(int32_t));
    if (p == nullptr) return 1001;
    list->data = static_cast<int32_t *>(p);
    list->capacity = slots;
  }
  list->data[list->count++] = value;
  return 0;
}

int indefdependset_list_last_is(const IntList *list, int32_t value) {
  return list->count > 0 && list->data[list->count - 1] == value ? 0 : -1;
}

// The pointer is borrowed: a push that grows the list, a reset or a copy into it can invalidate
// it.
void indefdependset_list_view(const IntList *list, const int32_t **data, int32_t *count) {
  *data = list->data;
  *count = list->count;
}

int indefdependset_set_new(ZLVENV *env, IndexSet **slot, int32_t bound) {
  auto *s = static_cast<IndexSet *>(zlvsys_calloc(alloc_of(env), 1, sizeof(IndexSet)));
  if (s == nullptr) return 1001;
  // The bound itself fits too: 20 gives 3 bytes, room for indices 0 to 23.
  const int64_t nbytes = (bound < 0 ? 0 : int64_t(bound) / 8) + 1;
  s->data = static_cast<uint8_t *>(zlvsys_calloc(alloc_of(env), size_t(nbytes), 1));
  if (s->data == nullptr) {
    zlvsys_free(alloc_of(env), &s);
    return 1001;
  }
  s->nbytes = nbytes;
  *slot = s;
  return 0;
}

void indefdependset_set_free(ZLVENV *env, IndexSet **slot) {
  IndexSet *s = *slot;
  if (s == nullptr) return;
  zlvsys_free(alloc_of(env), &s->data);
  zlvsys_free(alloc_of(env), slot);
}

int indefdependset_set_add(IndexSet *set, int32_t index) {
  if (index < 0 || int64_t(index >> 3) >= set->nbytes) return 1200;
  uint8_t &byte = set->data[index >> 3];
  const uint8_t bit = uint8_t(1u << (index & 7));
  // Counting only newly set bits keeps count equal to the distinct members. Index 13 is bit 5 of
  // byte 1.
  if ((byte & bit) == 0) {
    byte |= bit;
    ++set->count;
  }
  return 0;
}

int indefdependset_set_add_list(const IntList *list, IndexSet *set, DetClock *clock) {
  int st = 0;
  int32_t k = 0;
  for (; k < list->count && st == 0; ++k) st = indefdependset_set_add(set, list->data[k]);
  // A rejected entry is charged as well, and those added before it stay in the set.
  detclock_charge(clock, uint64_t(k));
  return st;
}

int indefdependset_set_to_list(ZLVENV *env, IntList *list, const IndexSet *set, int32_t bound) {
  // Equal counts mean no new member only if the set was filled from this list of distinct entries;
  // the list then keeps its present order.
  if (set->count == list->count) return 0;
  list->count = 0;
  if (list->capacity != set->count) {
    const int64_t slots = set->count > kMinSlots ? set->count : kMinSlots;
    zlvsys_free(alloc_of(env), &list->data);
    list->data = new_slots(env, slots);
    if (list->data == nullptr) {
      list->capacity = 0;
      return 1001;
    }
    list->capacity = slots;
  }
  if (bound < 0) return 0;
  // bound must not exceed the one the set was created with, or this reads past the bit array.
  const int64_t nbytes = int64_t(bound) / 8 + 1;
  for (int64_t b = 0; b < nbytes; ++b) {
    const uint8_t byte = set->data[b];
    if (byte == 0) continue;
    for (int bit = 0; bit < 8; ++bit)
      if (byte & (1u << bit)) {
        const int st = indefdependset_list_push(env, list, int32_t(b * 8 + bit));
        if (st != 0) return st;
      }
  }
  detclock_charge(detmt_env_clock(env), uint64_t(nbytes));
  return 0;
}

void indefdependset_set_clear(IndexSet *set, int32_t bound, const int32_t *members, int32_t count,
                              DetClock *clock) {
  const int64_t nbytes = (bound < 0 ? -1 : int64_t(bound) / 8) + 1;
  // With bound 1000 there are 126 bytes: 15 members are cleared singly, 16 take the memset. The
  // list must name every member, since count drops to 0 either way; null members force the full
  // clear.
  if (members != nullptr && 8 * int64_t(count) < nbytes) {
    for (int32_t k = 0; k < count; ++k) set->data[members[k] >> 3] &= uint8_t(~(1u << (members[k] & 7)));
    detclock_charge(clock, uint64_t(count));
  } else if (bound >= 0) {
    std::memset(set->data, 0, size_t(nbytes));
    detclock_charge(clock, uint64_t(nbytes) / 8 + 1);
  }
  set->count = 0;
}
