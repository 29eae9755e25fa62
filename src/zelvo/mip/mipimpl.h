// The implication table the search state holds (its implications slot):
// facts "when the trigger takes value v, the target obeys the lower (or
// upper) bound c", over variable slots (columns, then one slack per row),
// in parallel arrays reached through two singly linked lists per slot; a
// deleted entry keeps an infinite bound (|bound| >= 1e75). The operations on
// the table are in mipstruct/mipimpl.h.
#pragma once
#include <cstdint>

struct HashTable;

struct ImplicationTable {
  int64_t count;        // entries stored, deleted ones included
  int64_t capacity;     // entry slots of every per-entry array
  int64_t max_entries;  // count never passes it; further implications are dropped
  int32_t has_deleted;
  int32_t sorted;
  int32_t sort_enabled;
  int32_t nrows;
  int32_t ncols;
  int32_t *vub_binary;  // per column: the binary that switches it off, -1 none; may be null
  int64_t *head0;       // per slot: trigger list of value 0, or target list of 'U'
  int64_t *head1;       // per slot: trigger list of value 1, or target list of 'L'
  int64_t *next_by_trigger;
  int64_t *next_by_target;
  int32_t *trigger;
  int32_t *trigger_value;
  char *sense;          // 'L' implied lower bound, 'U' implied upper bound
  int32_t *target;
  double *bound;
  int32_t *source;      // 1 stated by an indicator constraint
  HashTable *key_index; // only while building
};
