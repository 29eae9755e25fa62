// Parameter sets.
#include "zelvo/env/paramset.h"

#include <cstring>
#include <type_traits>

#include "zelvo/env/paramrw.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/runtime/zlvio.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

constexpr int ERR_NOMEMORY = 1001;
constexpr int ERR_NO_ENVIRONMENT = 1002;
constexpr int ERR_BADARGUMENT = 1003;
constexpr int ERR_BADPARAM = 1013;
constexpr int ERR_STRTOOLONG = 1026;
constexpr int ERR_ARRAYTOOSHORT = 1207;
constexpr int ERR_NOFILENAME = 1421;
constexpr int ID_HIDDEN_1053 = 1053;
// Bounds the id array that paramset_copy keeps on the stack, so raising it raises that function's
// stack use by the size of an int per id.
constexpr int COPY_MAX_IDS = 10000;

int type_of(int id) {
  const ParamDescriptor *d = zlvparams_find(id);
  return d ? param_type(d) : 0;
}

// A linear search, because the lists keep insertion order and are not sorted. Every add, get and
// delete goes through it, and -1 means the id is absent.
int find_id(const int32_t *ids, int32_t count, int id) {
  for (int32_t i = 0; i < count; ++i) {
    if (ids[i] == id) return i;
  }
  return -1;
}

// Grows both arrays of a list to 2 * capacity + 10 entries; the ids first,
// then the values. A failure leaves the counted entries as they were.
template <class List>
int grow_list(Allocator *a, List &list) {
  // The sum is formed in 64 bits so that it cannot wrap before the range test. A full list of 16
  // grows to 42 entries, and one of 42 to 94.
  int64_t cap64 = 2 * int64_t(list.capacity) + 10;
  if (cap64 > INT32_MAX) return ERR_NOMEMORY;
  int32_t cap = int32_t(cap64);
  using V = std::remove_pointer_t<decltype(list.values)>;
  auto *ids = static_cast<int32_t *>(zlvsys_realloc(a, list.ids, sizeof(int32_t) * size_t(cap)));
  if (ids == nullptr) return ERR_NOMEMORY;
  // The new address is stored at once, since the old block may be gone. If the second reallocation
  // fails, the ids array is merely longer than capacity says, and the list stays consistent.
  list.ids = ids;
  auto *values = static_cast<V *>(zlvsys_realloc(a, list.values, sizeof(V) * size_t(cap)));
  if (values == nullptr) return ERR_NOMEMORY;
  list.values = values;
  list.capacity = cap;
  return 0;
}

// Keeps each id at most once per list: adding an id again overwrites its value in place and keeps
// its position, so the list grows only for a new id.
template <class List, class V>
int add_value(Allocator *a, List &list, int id, V value) {
  int pos = find_id(list.ids, list.count, id);
  if (pos >= 0) {
    list.values[pos] = value;
    return 0;
  }
  if (list.count == list.capacity) {
    int rc = grow_list(a, list);
    if (rc != 0) return rc;
  }
  list.ids[list.count] = id;
  list.values[list.count] = value;
  ++list.count;
  return 0;
}

template <class List>
void del_entry(List &list, int id) {
  int pos = find_id(list.ids, list.count, id);
  if (pos < 0) return;
  // Later entries move down one place, which preserves their order. For strings only the pointers
  // move; the text itself stays where it is in the store.
  for (int32_t i = pos; i + 1 < list.count; ++i) {
    list.ids[i] = list.ids[i + 1];
    list.values[i] = list.values[i + 1];
  }
  --list.count;
}

template <class List>
int alloc_list(Allocator *a, List &list, int capacity) {
  using V = std::remove_pointer_t<decltype(list.values)>;
  // A count of zero, as paramset_from_arrays may pass, still yields real arrays with one slot.
  if (capacity < 1) capacity = 1;
  list.count = 0;
  list.capacity = capacity;
  list.ids = static_cast<int32_t *>(zlvsys_malloc(a, sizeof(int32_t) * size_t(capacity)));
  list.values = static_cast<V *>(zlvsys_malloc(a, sizeof(V) * size_t(capacity)));
  // Both allocations are stored in the list before the test, so when just one succeeded
  // free_set_memory can still find and release it.
  return list.ids != nullptr && list.values != nullptr ? 0 : ERR_NOMEMORY;
}

template <class List>
void free_list(Allocator *a, List &list) {
  zlvsys_free(a, &list.ids);
  zlvsys_free(a, &list.values);
  list.count = list.capacity = 0;
}

// Frees the set's contents before the set itself, because the lists and the store are reached
// through it. It does not touch the environment's list, so a linked set must be unlinked first.
void free_set_memory(Allocator *a, ZLVPARAMSET **set) {
  ZLVPARAMSET *s = *set;
  free_list(a, s->ints);
  free_list(a, s->longs);
  free_list(a, s->dbls);
  free_list(a, s->strs);
  zlvsys_free(a, &s->store);
  zlvsys_free(a, set);
}

}  // namespace

ZLVPARAMSET *paramset_create_sized(ZLVENV *env, int int_capacity, int long_capacity,
                                   int dbl_capacity, int str_capacity, int64_t store_bytes,
                                   int *status) {
  Allocator *a = env->allocator;
  // Zeroed memory matters for the failure path: if a later allocation fails, the lists not yet
  // reached hold null pointers and zero counts instead of garbage when free_set_memory visits
  // them.
  auto *set = static_cast<ZLVPARAMSET *>(zlvsys_calloc(a, 1, sizeof(ZLVPARAMSET)));
  int rc = set ? 0 : ERR_NOMEMORY;
  if (rc == 0) {
    if (store_bytes < 1) store_bytes = 1;
    set->store = static_cast<char *>(zlvsys_malloc(a, size_t(store_bytes)));
    set->store_capacity = store_bytes;
    if (set->store == nullptr) rc = ERR_NOMEMORY;
  }
  if (rc == 0) rc = alloc_list(a, set->ints, int_capacity);
  if (rc == 0) rc = alloc_list(a, set->longs, long_capacity);
  if (rc == 0) rc = alloc_list(a, set->dbls, dbl_capacity);
  if (rc == 0) rc = alloc_list(a, set->strs, str_capacity);
  if (rc != 0) {
    if (set) free_set_memory(a, &set);
    if (status) *status = rc;
    return nullptr;
  }
  // Linking comes last, so the environment only ever sees a complete set and the failure path
  // above needs no unlinking. The root environment recorded here is what paramset_free compares
  // against.
  set->node.object = set;
  set->node.root_env = env_root(env, nullptr);
  set->node.kind = ENV_OBJ_PARAMSET;
  env_link_problem(env, &set->node);
  if (status) *status = 0;
  return set;
}

ZLVPARAMSET *paramset_create(ZLVENV *env, int *status) {
  return paramset_create_sized(env, 16, 16, 16, 16, 1024, status);
}

// The type test keeps every id in the one list that matches its catalogue type. paramset_del
// relies on this when it searches a single list; the other add functions apply the same test.
int paramset_addint(ZLVENV *env, ZLVPARAMSET *set, int id, int32_t value) {
  if (type_of(id) != PARAMTYPE_INT) return ERR_BADPARAM;
  return add_value(env->allocator, set->ints, id, value);
}

int paramset_addlong(ZLVENV *env, ZLVPARAMSET *set, int id, int64_t value) {
  if (type_of(id) != PARAMTYPE_LONG) return ERR_BADPARAM;
  return add_value(env->allocator, set->longs, id, value);
}

int paramset_adddbl(ZLVENV *env, ZLVPARAMSET *set, int id, double value) {
  if (type_of(id) != PARAMTYPE_DBL) return ERR_BADPARAM;
  return add_value(env->allocator, set->dbls, id, value);
}

// Stores a private copy of the text in the set's shared string store, reusing the entry's present
// place when the new text fits and appending to the store otherwise.
int paramset_addstr(ZLVENV *env, ZLVPARAMSET *set, int id, const char *text) {
  if (type_of(id) != PARAMTYPE_STR) return ERR_BADPARAM;
  const char *t = text ? text : "";
  int64_t n = int64_t(std::strlen(t));
  int pos = find_id(set->strs.ids, set->strs.count, id);
  // Room is judged by the text now held, not by the longest one the place ever held. Replacing
  // "abcdef" with "abc" happens in place, but a following "abcde" has 5 characters against 3 and
  // is appended as a new copy.
  if (pos >= 0 && int64_t(std::strlen(set->strs.values[pos])) >= n) {
    std::memmove(set->strs.values[pos], t, size_t(n) + 1);
    return 0;
  }
  Allocator *a = env->allocator;
  // A new entry needs room in the list before the text goes into the store.
  if (pos < 0 && set->strs.count == set->strs.capacity) {
    int rc = grow_list(a, set->strs);
    if (rc != 0) return rc;
  }
  // The extra byte is for the terminating null. With 1020 of 1024 bytes used, a text of 10
  // characters needs 1031, so the store grows to 10 + 2048 + 1 = 2059 bytes. As store_used never
  // exceeds the old capacity, one growth is always enough.
  if (set->store_used + n + 1 > set->store_capacity) {
    int64_t cap = n + 2 * set->store_capacity + 1;
    // The text may lie inside the store itself; keep its offset.
    bool inside = t >= set->store && t < set->store + set->store_capacity;
    ptrdiff_t text_off = inside ? t - set->store : 0;
    char *old = set->store;
    char *grown = static_cast<char *>(zlvsys_realloc(a, set->store, size_t(cap)));
    if (grown == nullptr) return ERR_NOMEMORY;
    // The block may have moved, so each entry's pointer is rebuilt from its offset in the store.
    // Skipping this would leave the strings pointing into released memory.
    for (int32_t i = 0; i < set->strs.count; ++i)
      set->strs.values[i] = grown + (set->strs.values[i] - old);
    set->store = grown;
    set->store_capacity = cap;
    if (inside) t = grown + text_off;
  }
  char *dst = set->store + set->store_used;
  std::memmove(dst, t, size_t(n) + 1);
  set->store_used += n + 1;
  if (pos >= 0) {
    set->strs.values[pos] = dst;
  } else {
    set->strs.ids[set->strs.count] = id;
    set->strs.values[set->strs.count] = dst;
    ++set->strs.count;
  }
  return 0;
}

// Looks only in the int list, so an id of another type gives the same 1013 as an id that is not in
// the set, and the output is left untouched.
int paramset_getint(ZLVENV *, ZLVCPARAMSETptr set, int id, int32_t *value) {
  int pos = find_id(set->ints.ids, set->ints.count, id);
  if (pos < 0) return ERR_BADPARAM;
  *value = set->ints.values[pos];
  return 0;
}

int paramset_getlong(ZLVENV *, ZLVCPARAMSETptr set, int id, int64_t *value) {
  int pos = find_id(set->longs.ids, set->longs.count, id);
  if (pos < 0) return ERR_BADPARAM;
  *value = set->longs.values[pos];
  return 0;
}

int paramset_getdbl(ZLVENV *, ZLVCPARAMSETptr set, int id, double *value) {
  int pos = find_id(set->dbls.ids, set->dbls.count, id);
  if (pos < 0) return ERR_BADPARAM;
  *value = set->dbls.values[pos];
  return 0;
}

int paramset_getstr(ZLVENV *, ZLVCPARAMSETptr set, int id, char *buffer) {
  int pos = find_id(set->strs.ids, set->strs.count, id);
  if (pos < 0) return ERR_BADPARAM;
  const char *t = set->strs.values[pos];
  size_t n = std::strlen(t);
  if (n >= PARAM_STR_SIZE) {
    // The caller's buffer holds 512 bytes: an over-long entry is refused
    // rather than cut or overrun.
    buffer[0] = 0;
    return ERR_STRTOOLONG;
  }
  std::memcpy(buffer, t, n + 1);
  return 0;
}

// Deleting an id that is absent or unknown to the catalogue changes nothing and still returns 0.
int paramset_del(ZLVENV *, ZLVPARAMSET *set, int id) {
  switch (type_of(id)) {
    case PARAMTYPE_INT: del_entry(set->ints, id); break;
    case PARAMTYPE_LONG: del_entry(set->longs, id); break;
    case PARAMTYPE_DBL: del_entry(set->dbls, id); break;
    case PARAMTYPE_STR: del_entry(set->strs, id); break;
    default: break;
  }
  return 0;
}

// Lists ids grouped by type (ints, longs, doubles, strings), not in the order they were added. It
// is all or nothing: with 5 entries and space 3, no id is written, count is 0, surplus is -2 and
// the result is 1207. A caller can therefore learn the needed size from the surplus of a first
// call with space 0.
int paramset_getids(ZLVENV *, ZLVCPARAMSETptr set, int *count, int *ids, int space, int *surplus) {
  int total = set->ints.count + set->longs.count + set->dbls.count + set->strs.count;
  int n = 0;
  if (ids != nullptr && space >= total) {
    for (int32_t i = 0; i < set->ints.count; ++i) ids[n++] = set->ints.ids[i];
    for (int32_t i = 0; i < set->longs.count; ++i) ids[n++] = set->longs.ids[i];
    for (int32_t i = 0; i < set->dbls.count; ++i) ids[n++] = set->dbls.ids[i];
    for (int32_t i = 0; i < set->strs.count; ++i) ids[n++] = set->strs.ids[i];
  } else if (ids == nullptr && space >= total) {
    n = total;
  }
  if (count) *count = n;
  if (surplus) *surplus = space - total;
  return space - total < 0 ? ERR_ARRAYTOOSHORT : 0;
}

// Writes the values to the environment list by list and stops at the first error. Values set
// before that point are not restored here, so a caller that needs all or nothing must see to it.
int paramset_apply(ZLVENV *env, ZLVCPARAMSETptr set) {
  if (set == nullptr) return 0;
  // A parameter fixed after it entered the set keeps its value: a fixed
  // parameter is never written through the public operations, and the
  // reset passes over it likewise.
  for (int32_t i = 0; i < set->ints.count; ++i) {
    if (set->ints.ids[i] == ID_HIDDEN_1053 || zlvparams_is_fixed(env, set->ints.ids[i])) continue;
    int rc = zlvparams_set_int(env, set->ints.ids[i], set->ints.values[i]);
    if (rc != 0) return rc;
  }
  for (int32_t i = 0; i < set->longs.count; ++i) {
    if (set->longs.ids[i] == ID_HIDDEN_1053 || zlvparams_is_fixed(env, set->longs.ids[i])) continue;
    int rc = zlvparams_set_long(env, set->longs.ids[i], set->longs.values[i]);
    if (rc != 0) return rc;
  }
  for (int32_t i = 0; i < set->dbls.count; ++i) {
    if (zlvparams_is_fixed(env, set->dbls.ids[i])) continue;
    int rc = zlvparams_set_dbl(env, set->dbls.ids[i], set->dbls.values[i]);
    if (rc != 0) return rc;
  }
  for (int32_t i = 0; i < set->strs.count; ++i) {
    if (zlvparams_is_fixed(env, set->strs.ids[i])) continue;
    int rc = zlvparams_set_str(env, set->strs.ids[i], set->strs.values[i]);
    if (rc != 0) return rc;
  }
  return 0;
}

// Merges the source into the destination: shared ids are overwritten and other destination entries
// stay. An error ends the copy with the earlier entries already added. A null source counts as
// success even when the destination is null too.
int paramset_copy(ZLVENV *env, ZLVPARAMSET *destination, ZLVCPARAMSETptr source) {
  if (source == nullptr) return 0;
  if (destination == nullptr) return ERR_BADARGUMENT;
  // Every step goes through the public operations, so their checks (and
  // call recording) apply as to a caller's own calls.
  ZLVENV *src_env = source->node.root_env;
  int ids[COPY_MAX_IDS];
  int count = 0, surplus = 0;
  int rc = ZLVparamsetgetids(src_env, source, &count, ids, COPY_MAX_IDS, &surplus);
  if (rc != 0) return rc;
  for (int i = 0; i < count; ++i) {
    int type = 0;
    rc = ZLVgetparamtype(src_env, ids[i], &type);
    if (rc != 0) return rc;
    switch (type) {
      case PARAMTYPE_INT: {
        ZLVINT v = 0;
        rc = ZLVparamsetgetint(src_env, source, ids[i], &v);
        if (rc == 0) rc = ZLVparamsetaddint(env, destination, ids[i], v);
        break;
      }
      case PARAMTYPE_LONG: {
        ZLVLONG v = 0;
        rc = ZLVparamsetgetlong(src_env, source, ids[i], &v);
        if (rc == 0) rc = ZLVparamsetaddlong(env, destination, ids[i], v);
        break;
      }
      case PARAMTYPE_DBL: {
        double v = 0;
        rc = ZLVparamsetgetdbl(src_env, source, ids[i], &v);
        if (rc == 0) rc = ZLVparamsetadddbl(env, destination, ids[i], v);
        break;
      }
      case PARAMTYPE_STR: {
        // Larger than the 512 bytes paramset_getstr requires. A stored text too long for that
        // getter makes the copy stop with its error.
        char buf[528];
        rc = ZLVparamsetgetstr(src_env, source, ids[i], buf);
        if (rc == 0) rc = ZLVparamsetaddstr(env, destination, ids[i], buf);
        break;
      }
      default: rc = ERR_BADPARAM; break;
    }
    if (rc != 0) return rc;
  }
  return 0;
}

int paramset_readcopy(ZLVENV *env, ZLVPARAMSET *set, const char *path) {
  return paramrw_read_into_set(env, path, set);
}

int paramset_write(ZLVENV *env, ZLVCPARAMSETptr set, const char *path) {
  if (path == nullptr || path[0] == 0) return ERR_NOFILENAME;
  ZLVFILE *stream = nullptr;
  int rc = zlvio_open_stream(env->allocator, env, path, nullptr, nullptr, nullptr, nullptr, "w",
                             nullptr, 0, nullptr, "UTF-8", 4, &stream);
  if (rc != 0) return rc;
  rc = paramrw_writeparam_stream(env, nullptr, stream, set, 1, 1);
  // The stream is closed even when writing failed; the write's result is handed to the close,
  // whose return value becomes the final one.
  return zlvio_close_stream(env->allocator, rc, &stream);
}

int paramset_free(ZLVENV *env, ZLVPARAMSET **set) {
  if (set == nullptr || *set == nullptr) return 0;
  // A set can be freed only through an environment with the same root as the one it was created
  // in; otherwise it stays linked and intact.
  if ((*set)->node.root_env != env_root(env, nullptr)) return ERR_NO_ENVIRONMENT;
  // The list node is embedded in the set, so it must leave the environment's list before the
  // memory goes.
  env_unlink_problem(env, &(*set)->node);
  free_set_memory(env->allocator, set);
  return 0;
}

// Drops all entries but keeps the arrays and their capacities for refilling.
void paramset_clear(ZLVPARAMSET *set) {
  set->ints.count = set->longs.count = set->dbls.count = set->strs.count = 0;
}

// Searches all four lists directly, without asking the catalogue for the id's type. A null set
// contains nothing.
int paramset_contains(ZLVCPARAMSETptr set, int id) {
  if (set == nullptr) return 0;
  return find_id(set->ints.ids, set->ints.count, id) >= 0 ||
                 find_id(set->longs.ids, set->longs.count, id) >= 0 ||
                 find_id(set->dbls.ids, set->dbls.count, id) >= 0 ||
                 find_id(set->strs.ids, set->strs.count, id) >= 0
             ? 1
             : 0;
}

// Builds a set from parallel id and value arrays. When an add fails the remaining ones are
// skipped, but the partly filled set is still returned and linked, so the caller must check status
// and free the set. Only a failed creation returns null.
ZLVPARAMSET *paramset_from_arrays(ZLVENV *env, int int_count, const int *int_ids,
                                  const int *int_values, int long_count, const int *long_ids,
                                  const int64_t *long_values, int dbl_count,
                                  const int *dbl_ids, const double *dbl_values,
                                  int str_count, const int *str_ids,
                                  const char *const *str_values, int *status) {
  int rc = 0;
  ZLVPARAMSET *set = paramset_create_sized(env, int_count, long_count, dbl_count, str_count,
                                           1024, &rc);
  for (int i = 0; rc == 0 && i < int_count; ++i) {
    switch (type_of(int_ids[i])) {
      case PARAMTYPE_INT: rc = paramset_addint(env, set, int_ids[i], int_values[i]); break;
      // An id of long type is accepted among the ints and its value widened; the long array has no
      // such leniency and takes long ids only. These extra entries are not counted in long_count:
      // with that at 0 the list starts with one slot, and a second such id grows it to 12.
      case PARAMTYPE_LONG: rc = paramset_addlong(env, set, int_ids[i], int64_t(int_values[i])); break;
      default: rc = ERR_BADPARAM; break;
    }
  }
  for (int i = 0; rc == 0 && i < long_count; ++i)
    rc = paramset_addlong(env, set, long_ids[i], long_values[i]);
  for (int i = 0; rc == 0 && i < dbl_count; ++i)
    rc = paramset_adddbl(env, set, dbl_ids[i], dbl_values[i]);
  for (int i = 0; rc == 0 && i < str_count; ++i)
    rc = paramset_addstr(env, set, str_ids[i], str_values[i]);
  if (status) *status = rc;
  return set;
}
