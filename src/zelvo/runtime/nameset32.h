// Name sets: the ordered names of one kind of model object, stored back to
// back with their NULs in one growable byte store, with an optional lookup
// table from a name's text to its index (built lazily under the set's own
// mutex). Also the default-name generator and the name sort shared by the
// file readers and writers.
#pragma once
#include <pthread.h>

#include <cstdint>

#include "zelvo.h"
#include "zelvo/runtime/zlvallocator.h"

struct DetClock;
struct HashTable;

// Largest byte capacity of a store.
constexpr int64_t NAMESET_MAX_BYTES = 9223372036799999999LL;

struct NameSet {
  HashTable *table;   // name text -> index; null until built
  char **names;       // names[i] points into the store
  char *store;
  int32_t compact;    // 1: store holds exactly the live names, in order
  int32_t name_grow;  // additive increments
  int64_t byte_grow;
  int32_t name_cap;
  int32_t count;
  int64_t byte_cap;
  int64_t used;       // end of the used part of the store
  int64_t waste;      // bytes in the used part that belong to no live name
  int32_t prefix;     // first character of default names
  char defname[16];
  int32_t grow_mode;  // 1 additive, else multiplicative
  int32_t tag;        // number of the last default name, -1 unknown
  pthread_mutex_t *mutex;  // points at mutex_store
  pthread_mutex_t mutex_store;
};

// ---- creation and destruction ----
NameSet *nameset_create(Allocator *a, int32_t name_cap, int64_t byte_cap, int32_t prefix,
                        int with_table, int *status);
void nameset_free(Allocator *a, NameSet **set);
void nameset_clear(NameSet *set);
void nameset_truncate(NameSet *set, int32_t n);
NameSet *nameset_copy(Allocator *a, const NameSet *set, int32_t n, int *status);

// ---- adding ----
// names null: n default names; a null or empty entry gets a default name.
int nameset_add(Allocator *a, NameSet *set, int32_t n, const char *const *names);
int32_t nameset_find_or_add(Allocator *a, NameSet *set, const char *name, int *status);
int nameset_reserve(Allocator *a, NameSet *set, int32_t names, int64_t bytes);

// ---- lookup and reading ----
int32_t nameset_count(const NameSet *set);
const char *nameset_getname(const NameSet *set, int32_t i);
int32_t nameset_find(const NameSet *set, const char *name);
const char *nameset_default_name(NameSet *set, int32_t i);
// buffer must hold 14 bytes.
const char *nameset_name_or_default(const NameSet *set, int32_t prefix, int32_t i, char *buffer);
int nameset_copyname(const NameSet *set, char *buffer, int64_t size, int64_t *surplus,
                     int32_t i);
int nameset_getnames(const NameSet *set, char **pointers, char *buffer, int64_t size,
                     int64_t *surplus, int32_t begin, int32_t end);
int64_t nameset_maxlen(const NameSet *set, int32_t begin, int32_t end);
int nameset_equal(const NameSet *a, const NameSet *b, DetClock *clock);

char **nameset_names(const NameSet *set);
char *nameset_store(const NameSet *set);
int64_t nameset_bytecap(const NameSet *set);
int64_t nameset_freebytes(const NameSet *set);
int32_t nameset_getnamegrow(const NameSet *set);
int64_t nameset_getbytegrow(const NameSet *set);
int32_t nameset_gettag(const NameSet *set);
void nameset_setnamegrow(NameSet *set, int32_t v);
void nameset_setbytegrow(NameSet *set, int64_t v);
void nameset_setgrowmode(NameSet *set, int32_t v);
void nameset_settag(NameSet *set, int32_t v);

// ---- changing ----
void nameset_delete(Allocator *a, NameSet *set, int32_t i);
void nameset_delrange(Allocator *a, NameSet *set, int32_t begin, int32_t end);
// flags: negative = remove; on return -1 or the new index of each name.
void nameset_delset(Allocator *a, NameSet *set, int32_t *flags);
int nameset_chgnames(Allocator *a, NameSet *set, int32_t n, const int32_t *indices,
                     const char *const *names);
int nameset_swap(Allocator *a, NameSet *set, int32_t i, int32_t j);
int nameset_mkdefault(NameSet *set, int32_t character, const NameSet *other, Allocator *a);
void nameset_compact(NameSet *set, int force);

// ---- lookup tables ----
int nameset_buildhash(Allocator *a, NameSet *set);
int nameset_rebuildhash(Allocator *a, NameSet *set);

// ---- duplicates ----
int nameset_warndups(const NameSet *set, const char *label, const NameSet *other, ZLVENV *env,
                     int32_t *found);
int nameset_finddups(NameSet *set, NameSet **result, ZLVENV *env);

// ---- hand-over ----
NameSet *nameset_adopt(Allocator *a, char ***names, char **store, int32_t name_cap,
                       int32_t count, int64_t byte_cap, int64_t used, int32_t prefix,
                       int *status);
void nameset_release(Allocator *a, NameSet **set, char ***names, char **store, int32_t *compact,
                     int32_t *name_cap, int32_t *count, int64_t *byte_cap, int64_t *used);
int nameset_export(Allocator *a, NameSet **set, char ***names, char **store, int32_t *compact,
                   int32_t *name_cap, int32_t *count, int64_t *byte_cap, int64_t *used);

// ---- default names ----
// Numbering step: the base goes to *counter (the largest default-form
// number among existing[0 .. first-1] when the counter is not usable) and
// the longest name size (prefix and NUL included) to *length. 0 or 1209.
int oddutil_name_counter(int64_t first, int64_t end, int32_t prefix,
                         const char *const *existing, int64_t *counter, int64_t *length);
// Default names for indices first .. end-1 into a new pointer array of
// max(min_entries, end - first) entries and a new store (whatever *names
// and *store held is freed first); *store_size (store_size may be null)
// receives the store's size. 0, 1209 or 1001.
int oddutil_default_names(Allocator *a, int64_t first, int64_t end, char ***names,
                          int64_t min_entries, char **store, int64_t *store_size,
                          int32_t prefix, const char *const *existing, int64_t *counter);

// ---- name sort ----
// Sorts idx[0 .. count-1] so that the names it selects are in strcmp order.
void mpsutil_sort_names(int32_t count, const char *const *names, int32_t *idx, DetClock *clock);
// Index of a name equal to `name` through the sorted index array, or -1.
int32_t mpsutil_name_lookup(ZLVENV *env, const char *const *names, const char *name,
                            const int32_t *idx, int32_t count);
