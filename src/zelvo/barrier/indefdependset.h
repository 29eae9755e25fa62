// Containers of the indefinite solver: a growable int32 list (supernode
// update and wait lists, scratch lists) and an index set held as a bit
// array with a member count (one or two per factorisation thread).
#pragma once
#include <cstdint>

#include "zelvo.h"
#include "zelvo/runtime/detmt.h"

struct IntList {
  int32_t count;
  int32_t *data;
  int64_t capacity;  // 16 for a new list, never below 16 after a reset
};

struct IndexSet {
  uint8_t *data;   // bit i%8 of byte i/8 stands for index i
  int32_t count;   // members
  int64_t nbytes;  // bound/8 + 1
};

int indefdependset_list_new(ZLVENV *env, IntList **slot);
void indefdependset_list_free(ZLVENV *env, IntList **slot);
// Empties the list and gives it max(16, capacity) slots unless it already
// has exactly capacity slots; 1001 leaves it empty with no data.
int indefdependset_list_reset(ZLVENV *env, IntList *list, int64_t capacity);
// dst becomes an exact copy of src with capacity src->count.
int indefdependset_list_copy(ZLVENV *env, IntList *dst, const IntList *src);
int indefdependset_list_push(ZLVENV *env, IntList *list, int32_t value);
// 0 when the list is non-empty and its last entry is value, else -1.
int indefdependset_list_last_is(const IntList *list, int32_t value);
void indefdependset_list_view(const IntList *list, const int32_t **data, int32_t *count);

int indefdependset_set_new(ZLVENV *env, IndexSet **slot, int32_t bound);
void indefdependset_set_free(ZLVENV *env, IndexSet **slot);
// Adds one index; 1200 (the set unchanged) for an index outside the set's
// bit array.
int indefdependset_set_add(IndexSet *set, int32_t index);
// Adds every entry of list; the first entry out of range ends it with 1200.
int indefdependset_set_add_list(const IntList *list, IndexSet *set, DetClock *clock);
// The members ascending into list; nothing when the counts already agree
// (the caller keeps list and set in step).
int indefdependset_set_to_list(ZLVENV *env, IntList *list, const IndexSet *set, int32_t bound);
// Empties the set: clears the listed members when 8*count < nbytes,
// otherwise the whole bit array.
void indefdependset_set_clear(IndexSet *set, int32_t bound, const int32_t *members, int32_t count,
                              DetClock *clock);
