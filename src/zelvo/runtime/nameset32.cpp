// Name sets. All names of a set lie back to back, each with its NUL, in one
// byte store laid out in index order; names[i] points at name i. Deletions
// and in-place renames leave holes (waste) that compaction removes. The
// optional lookup table keys slot i by the pointer to name i.
#include "zelvo/runtime/nameset32.h"

#include <cstdarg>
#include <cstring>

#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/envcore.h"
#include "zelvo/runtime/hash32.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/zlvicu.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/runtime/zlvtext.h"

namespace {

// Names are indexed by int32_t, so the count has to stay within that type; a larger one is refused
// with 1012.
constexpr int32_t kMaxNames = 2147483647;
constexpr int64_t kByteFailAt = 9223372036800000000LL;  // one past the largest store
constexpr int64_t kMaxPointerEntries = 2305843009213693949LL;
// Three letters of obj, ten digits for the largest 32-bit number and the NUL make 3 + 10 + 1 = 14.
constexpr int64_t kDefaultSlot = 14;  // longest default name with its NUL

// ---- lookup table callbacks ----

int32_t name_hash(void *, const void *key, int32_t buckets) {
  // The table hands its callbacks the address of the char pointer, not the text itself, hence the
  // extra dereference here and in name_equal.
  const char *s = *static_cast<const char *const *>(key);
  uint32_t h = 0;
  // The cast to signed char makes bytes of 0x80 and up count as negative on every platform, so the
  // hash does not depend on the signedness of char. Arithmetic wraps modulo 2^32: "ab" gives 31 *
  // 97 + 98 = 3105.
  for (; *s != '\0'; ++s) h = 31u * h + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*s)));
  // The unsigned remainder keeps the result in 0 .. buckets-1 even when the top bit of h is set;
  // buckets must not be 0. With 100 buckets, 3105 lands in bucket 5.
  return static_cast<int32_t>(h % static_cast<uint32_t>(buckets));
}

int32_t name_equal(void *, const void *probe, const void *stored) {
  return std::strcmp(*static_cast<const char *const *>(probe),
                     *static_cast<const char *const *>(stored)) == 0;
}

HashTable *new_table(Allocator *a, int32_t capacity, int *status) {
  return hash_create(a, nullptr, name_hash, name_equal, capacity, 0, status);
}

// The acquire load pairs with the release store in nameset_buildhash: a thread that sees the
// pointer also sees the filled table behind it.
HashTable *table_of(const NameSet *set) {
  return __atomic_load_n(&const_cast<NameSet *>(set)->table, __ATOMIC_ACQUIRE);
}

int64_t len_of(const char *s) { return s != nullptr ? static_cast<int64_t>(std::strlen(s)) : 0; }
// Bytes a name occupies in the store. A null name takes 0 bytes and an empty one takes 1 for its
// NUL; the waste and growth sums depend on that difference.
int64_t size_of(const char *s) { return s != nullptr ? len_of(s) + 1 : 0; }

// prefix (or "obj" for the prefix o) followed by number; returns the length.
int write_default(char *buf, int32_t prefix, int64_t number) {
  // No NUL is written here. The callers step over length + 1 bytes and read the result as a
  // string, so they rely on zlvtext_utoa to terminate it.
  int n = 0;
  if (prefix == 'o') {
    std::memcpy(buf, "obj", 3);
    n = 3;
  } else {
    buf[n++] = static_cast<char>(prefix);
  }
  return n + zlvtext_utoa(buf + n, static_cast<uint64_t>(number));
}

int digits_of(int64_t v) {
  int d = 1;
  while (v >= 10) {
    v /= 10;
    ++d;
  }
  return d;
}

// Number carried by a name of the default form: the prefix (or obj)
// followed by digits only, leading zeros ignored. -1 when not of that form;
// -2 when it has more than 13 significant digits.
int64_t default_number(const char *s, int32_t prefix) {
  // With prefix x, "x007" gives 7, "x0" gives 0, and "x" or "x1a" gives -1. With prefix o the name
  // has to start with obj, so "o12" gives -1.
  if (s == nullptr) return -1;
  if (prefix == 'o') {
    if (std::strncmp(s, "obj", 3) != 0) return -1;
    s += 3;
  } else {
    if (*s != static_cast<char>(prefix)) return -1;
    s += 1;
  }
  if (*s == '\0') return -1;
  for (const char *p = s; *p != '\0'; ++p)
    if (*p < '0' || *p > '9') return -1;
  while (*s == '0') ++s;
  int64_t v = 0;
  int digits = 0;
  for (; *s != '\0'; ++s) {
    // Thirteen digits stay far below the int64_t limit, so v cannot overflow; leading zeros were
    // skipped before the count started.
    if (++digits > 13) return -2;
    v = 10 * v + (*s - '0');
  }
  return v;
}

// Largest default-form number among existing[0 .. count-1]; 0 or 1209.
int scan_defaults(const char *const *existing, int64_t count, int32_t prefix, int64_t *largest) {
  // Starting at 0 makes names of another form (-1) lose every comparison, and a null array or one
  // without default names yields 0. On 1209 the output stays unwritten.
  int64_t m = 0;
  for (int64_t i = 0; existing != nullptr && i < count; ++i) {
    int64_t v = default_number(existing[i], prefix);
    if (v == -2) return 1209;
    if (v > m) m = v;
  }
  *largest = m;
  return 0;
}

void lock(NameSet *set) { pthread_mutex_lock(set->mutex); }
void unlock(NameSet *set) { pthread_mutex_unlock(set->mutex); }

// Record with the given arrays and settings; the mutex is initialised.
NameSet *new_record(Allocator *a, int *status) {
  // The zeroed record matters: nameset_create hands a half-built set to nameset_free, which must
  // then find null and not stray pointers in the fields not yet filled.
  auto *set = static_cast<NameSet *>(zlvsys_calloc(a, 1, sizeof(NameSet)));
  if (set == nullptr) {
    *status = 1001;
    return nullptr;
  }
  if (pthread_mutex_init(&set->mutex_store, nullptr) != 0) {
    zlvsys_free(a, &set);
    *status = 1234;
    return nullptr;
  }
  // The pointer leads into the record itself, so a record must not be duplicated byte for byte:
  // the duplicate would lock the first one's mutex.
  set->mutex = &set->mutex_store;
  // A negative tag means that the last default number is unknown; oddutil_name_counter then reads
  // the existing names to find it.
  set->tag = -1;
  // Mode 1 grows the arrays by fixed amounts (name_grow, byte_grow); any other value grows them by
  // a fifth plus 100.
  set->grow_mode = 1;
  *status = 0;
  return set;
}

void free_record(Allocator *a, NameSet **set) {
  // Releases the record alone. The arrays and the table must have been freed or handed to another
  // owner before.
  pthread_mutex_destroy(&(*set)->mutex_store);
  zlvsys_free(a, set);
}

// Points every name and its table key at a moved store.
void rebase(NameSet *set, const char *old_store, char *new_store) {
  // Runs after the reallocation, while the names still hold old addresses; only their offsets are
  // used. With the old store at 1000 and the new one at 5000, a name at 1012 becomes 5012.
  if (old_store == new_store) return;
  HashTable *t = table_of(set);
  for (int32_t i = 0; i < set->count; ++i) {
    if (set->names[i] == nullptr) continue;
    set->names[i] = new_store + (set->names[i] - old_store);
    // The text is unchanged, so hash_setkey replaces just the key pointer. Where the text itself
    // changes, the code calls hash_rekey.
    if (t != nullptr) hash_setkey(t, set->names[i], i);
  }
}

// Growth rule of the store: capacity for at least t bytes.
int grow_store(Allocator *a, NameSet *set, int64_t t) {
  // On failure the set keeps its old store and capacity. In mode 1 with byte_grow 6000, a need of
  // 10000 bytes gives a capacity of 16000; in the other mode it gives 10000 * 1.2 + 100 = 12100.
  if (t <= set->byte_cap) return 0;
  if (set->byte_cap >= NAMESET_MAX_BYTES || t > NAMESET_MAX_BYTES) return 1012;
  // The estimate is made in double so that a sum near the int64_t limit cannot overflow before it
  // is compared with the maximum.
  double want = set->grow_mode == 1 ? static_cast<double>(t) + static_cast<double>(set->byte_grow)
                                    : static_cast<double>(t) * 1.2 + 100.0;
  int64_t cap = want >= static_cast<double>(NAMESET_MAX_BYTES) ? NAMESET_MAX_BYTES
                                                               : static_cast<int64_t>(want);
  // Doubles lose whole bytes above 2^53, so the sum is redone in integers when it fits. The two
  // clamps below then keep the capacity between t and the maximum, whatever the rounding did.
  if (set->grow_mode == 1 && t <= NAMESET_MAX_BYTES - set->byte_grow) cap = t + set->byte_grow;
  if (cap < t) cap = t;
  if (cap > NAMESET_MAX_BYTES) cap = NAMESET_MAX_BYTES;
  char *old = set->store;
  char *ns = static_cast<char *>(zlvsys_realloc(a, old, static_cast<size_t>(cap)));
  if (ns == nullptr) return 1001;
  set->store = ns;
  set->byte_cap = cap;
  // Names and table keys still point into the old block here; without this step every one of them
  // would dangle after a move.
  rebase(set, old, ns);
  return 0;
}

// Growth rule of the pointer array: room for at least need names.
int grow_names(Allocator *a, NameSet *set, int64_t need) {
  // A need of 1001 with name_grow 1000 gives room for 2001 names in mode 1. The result is cut to
  // kMaxNames, and only a need beyond that limit fails with 1012.
  if (need <= set->name_cap) return 0;
  if (need > kMaxPointerEntries) return 1001;
  double want = set->grow_mode == 1 ? static_cast<double>(need) + set->name_grow
                                    : static_cast<double>(need) * 1.2 + 100.0;
  int64_t cap = static_cast<int64_t>(want);
  if (cap < need) cap = need;
  if (cap > kMaxNames) cap = kMaxNames;
  if (cap < need) return 1012;
  uint64_t bytes = 0;
  if (!zlvsys_size_sum(&bytes, 1, sizeof(char *), cap)) return 1001;
  auto **nn = static_cast<char **>(zlvsys_realloc(a, set->names, bytes));
  if (nn == nullptr) return 1001;
  // Only the array of pointers moves. The texts stay where they are, and the table keys are text
  // addresses, so nothing has to be rebased.
  set->names = nn;
  set->name_cap = static_cast<int32_t>(cap);
  return 0;
}

// Copies every name, in index order, to the front of the store.
void do_compact(NameSet *set) {
  // Relies on the texts lying in index order: each destination is then at or below its source and
  // never reaches a name that has not been moved yet. With "ab" at offset 0 and "xyz" at 7, the
  // second moves to 3 and used becomes 7.
  HashTable *t = table_of(set);
  int64_t off = 0;
  for (int32_t i = 0; i < set->count; ++i) {
    char *s = set->names[i];
    if (s == nullptr) continue;
    int64_t n = size_of(s);
    char *dst = set->store + off;
    if (dst != s) {
      // A name may slide by less than its own length, so source and destination can overlap;
      // memcpy would not do.
      std::memmove(dst, s, static_cast<size_t>(n));
      set->names[i] = dst;
      if (t != nullptr) hash_setkey(t, dst, i);
    }
    off += n;
  }
  set->used = off;
  set->compact = 1;
  set->waste = 0;
}

// Appends names that are all non-null and non-empty (the bulk path of an add).
int append_plain(Allocator *a, NameSet *set, int32_t n, const char *const *names) {
  // The names must not point into this set's own store, because compaction or growth may move it
  // before they are copied; nameset_add replaces such names by copies first.
  int64_t needed = 0;
  for (int32_t k = 0; k < n; ++k) needed += size_of(names[k]);
  // Compaction is tried only when the store would have to grow, and only when the holes outweigh
  // the new bytes or are more than twice the used bytes; otherwise growing is the cheaper way.
  if (set->used + needed > set->byte_cap && !set->compact &&
      (set->waste > needed || set->waste / 2 > set->used))
    do_compact(set);
  if (static_cast<int64_t>(set->count) + n > kMaxNames ||
      set->used + needed > NAMESET_MAX_BYTES)
    return 1012;
  // Both arrays get their full size before the first copy, so within the loop only a table
  // insertion can still fail.
  int st = grow_store(a, set, set->used + needed);
  if (st == 0) st = grow_names(a, set, static_cast<int64_t>(set->count) + n);
  if (st != 0) return st;
  HashTable *t = table_of(set);
  int32_t added = 0;
  for (; added < n; ++added) {
    int64_t sz = size_of(names[added]);
    char *dst = set->store + set->used;
    std::memcpy(dst, names[added], static_cast<size_t>(sz));
    set->names[set->count] = dst;
    if (t != nullptr) {
      st = hash_insert(a, t, dst, set->count);
      // Leaving before used and count move on makes the failing name vanish, since its bytes lie
      // beyond used. The names added before it stay in the set.
      if (st != 0) break;
    }
    set->used += sz;
    set->count += 1;
  }
  // Appended names advance the default counter too, whatever their text: with tag 3, two added
  // names make it 5 and the next default name gets number 6. An unknown tag stays unknown.
  if (set->tag >= 0) set->tag += added;
  return st;
}

int add_defaults(Allocator *a, NameSet *set, int32_t n);

// Used bytes of the first n names of a compact set when they lie in index
// order from the start of its store, so that they move as one block; -1
// when the layout is not that (the names are then copied one by one).
int64_t packed_prefix(const NameSet *src, int32_t n) {
  // Null names are passed over. The first text must start exactly at the store and each later one
  // must lie above its predecessor; gaps do not matter, as a block copy keeps every offset.
  if (!src->compact) return -1;
  const char *prev = nullptr;
  for (int32_t i = 0; i < n; ++i) {
    const char *p = src->names[i];
    if (p == nullptr) continue;
    if (prev == nullptr ? p != src->store : p <= prev) return -1;
    prev = p;
  }
  if (prev == nullptr) return 0;
  const int64_t end = (prev - src->store) + size_of(prev);
  return end <= src->used ? end : -1;
}

// Uncleared array of n entries, sized through the overflow-checked sum.
template <class T>
T *alloc_n(Allocator *a, int64_t n) {
  uint64_t bytes = 0;
  if (!zlvsys_size_sum(&bytes, 1, sizeof(T), n)) return nullptr;
  // A request for zero entries still asks for one byte, so a null result means failure, either of
  // the size sum or of the allocation.
  return static_cast<T *>(zlvsys_malloc(a, bytes > 0 ? bytes : 1));
}

}  // namespace

// ---------------------------------------------------------------------------
// Default names and the name sort

int oddutil_name_counter(int64_t first, int64_t end, int32_t prefix, const char *const *existing,
                       int64_t *counter, int64_t *length) {
  // first is the number of names already there, and the new ones take the numbers base+1 to
  // base+n. With prefix x, base 7 and n = 5 the largest is 12, so the slot length is 1 + 2 + 1 =
  // 4.
  int64_t n = end - first;
  if (n < 0) n = 0;
  int64_t base = *counter;
  // A counter inside this window is believed without looking at the names; a negative or very
  // large one makes the function scan the existing names for the largest number in use.
  if (!(base >= 0 && base <= 999999999 && base + n <= 2099999999)) {
    int st = scan_defaults(existing, first, prefix, &base);
    if (st != 0) return st;
  }
  *counter = base;
  *length = (prefix == 'o' ? 3 : 1) + digits_of(base + n) + 1;
  return 0;
}

int oddutil_default_names(Allocator *a, int64_t first, int64_t end, char ***names,
                          int64_t min_entries, char **store, int64_t *store_size,
                          int32_t prefix, const char *const *existing, int64_t *counter) {
  // Whatever the two pointers hold is freed first, so the caller must pass null or arrays it owns,
  // and existing must not be the array given in names.
  zlvsys_free(a, names);
  zlvsys_free(a, store);
  int64_t n = end - first;
  if (n < 0) n = 0;
  // The counter is worked on in a local copy; the caller's value changes only after everything has
  // succeeded.
  int64_t base = *counter, slot = 0;
  int st = oddutil_name_counter(first, end, prefix, existing, &base, &slot);
  if (st != 0) return st;
  int64_t entries = n > min_entries ? n : min_entries;
  uint64_t pb = 0, sb = 0;
  // Both products are checked before n * slot is formed below, so that multiplication cannot
  // overflow.
  if (!zlvsys_size_sum(&pb, 1, sizeof(char *), entries) || !zlvsys_size_sum(&sb, 1, slot, n))
    return 1001;
  // Rounded up to a multiple of 8: three slots of 4 bytes make 12, which becomes 16.
  int64_t bytes = (n * slot + 7) & ~int64_t{7};
  *names = static_cast<char **>(zlvsys_malloc(a, pb > 0 ? pb : 1));
  *store = static_cast<char *>(zlvsys_malloc(a, bytes > 0 ? static_cast<size_t>(bytes) : 1));
  if (*names == nullptr || *store == nullptr) {
    zlvsys_free(a, names);
    zlvsys_free(a, store);
    return 1001;
  }
  // Names are written back to back; the store has room for n slots.
  int64_t off = 0;
  for (int64_t k = 0; k < n; ++k) {
    (*names)[k] = *store + off;
    // With prefix x and base 8, "x9" goes to offset 0 and "x10" to offset 3. Shorter numbers use
    // less than their slot, so the written bytes can end before the room does.
    off += write_default(*store + off, prefix, base + 1 + k) + 1;
  }
  // This is the room allocated, not the bytes written; add_defaults works out the used bytes from
  // the last name.
  if (store_size != nullptr) *store_size = bytes;
  *counter = base + n;
  return 0;
}

namespace {

// Null sorts and compares as the empty string, so the two count as equal here, unlike in
// nameset_equal.
int name_cmp(const char *x, const char *y) { return std::strcmp(x ? x : "", y ? y : ""); }

}  // namespace

void mpsutil_sort_names(int32_t count, const char *const *names, int32_t *idx, DetClock *clock) {
  // Shell sort with halving gaps. It permutes idx, which the caller must fill with valid indices,
  // and leaves names alone. For "c", "a", "b" and idx 0, 1, 2 it yields 1, 2, 0 after three
  // comparisons. Equal names may end up in either order.
  uint64_t work = 0;
  for (int32_t g = count / 2; g > 0; g /= 2) {
    for (int32_t i = g; i < count; ++i) {
      for (int32_t j = i - g; j >= 0; j -= g) {
        ++work;
        if (name_cmp(names[idx[j]], names[idx[j + g]]) <= 0) break;
        int32_t t = idx[j];
        idx[j] = idx[j + g];
        idx[j + g] = t;
      }
    }
  }
  if (clock != nullptr && work > 0) detclock_charge(clock, work);
}

int32_t mpsutil_name_lookup(ZLVENV *env, const char *const *names, const char *name,
                            const int32_t *idx, int32_t count) {
  if (name == nullptr || count <= 0) return -1;
  // The environment's cursor: a name looked up right after its sorted
  // predecessor is found at the first comparison. Threads sharing an
  // environment only disturb each other's speed.
  int32_t *cursor = env != nullptr ? &envcore(env)->name_lookup_cursor : nullptr;
  // The names must be sorted through idx as mpsutil_sort_names leaves them. The result is an index
  // into names, not the position in idx; among equal names it may be the index of whichever was
  // hit.
  int32_t lo = 0, hi = count - 1;
  uint64_t rounds = 0;
  int32_t found = -1, at = -1;
  const int32_t hint = cursor != nullptr ? __atomic_load_n(cursor, __ATOMIC_RELAXED) : -1;
  // The cursor may stem from another list or another thread, so it is range-checked before use. A
  // hint that misses still helps: its comparison cuts off one side of the search interval.
  if (hint >= 0 && hint < count) {
    ++rounds;
    const int c = name_cmp(name, names[idx[hint]]);
    if (c == 0)
      at = hint;
    else if (c < 0)
      hi = hint - 1;
    else
      lo = hint + 1;
  }
  while (at < 0 && lo <= hi) {
    int32_t mid = lo + (hi - lo) / 2;
    ++rounds;
    int c = name_cmp(name, names[idx[mid]]);
    if (c == 0) {
      at = mid;
      break;
    }
    if (c < 0)
      hi = mid - 1;
    else
      lo = mid + 1;
  }
  if (at >= 0) {
    found = idx[at];
    // The stored position can equal count after a hit on the last name; the next call then drops
    // it through the range check above.
    if (cursor != nullptr) __atomic_store_n(cursor, at + 1, __ATOMIC_RELAXED);
  }
  detclock_charge(detmt_state_clock(env != nullptr ? envcore(env)->det : nullptr), 2 * rounds);
  return found;
}

// ---------------------------------------------------------------------------
// Creation and destruction

NameSet *nameset_create(Allocator *a, int32_t name_cap, int64_t byte_cap, int32_t prefix,
                        int with_table, int *status) {
  int st = 0;
  NameSet *set = nullptr;
  // Only a byte capacity that is too large is refused. Zero and negative ones are raised to 6
  // below, and a name capacity of 0 becomes 1, so neither array is requested with size zero.
  if (name_cap < 0 || byte_cap > NAMESET_MAX_BYTES) {
    st = 1012;
  } else if ((set = new_record(a, &st)) != nullptr) {
    // An empty set has no holes and therefore starts out compact.
    set->compact = 1;
    set->name_grow = 1000;
    set->byte_grow = 6000;
    set->prefix = prefix;
    set->name_cap = name_cap > 1 ? name_cap : 1;
    set->byte_cap = byte_cap > 6 ? byte_cap : 6;
    uint64_t pb = 0;
    if (!zlvsys_size_sum(&pb, 1, sizeof(char *), set->name_cap)) st = 1001;
    if (st == 0) {
      set->names = static_cast<char **>(zlvsys_malloc(a, pb));
      set->store = static_cast<char *>(zlvsys_malloc(a, static_cast<size_t>(set->byte_cap)));
      if (set->names == nullptr || set->store == nullptr) st = 1001;
    }
    if (st == 0 && with_table) set->table = new_table(a, name_cap, &st);
    if (st != 0) nameset_free(a, &set);
  }
  if (status != nullptr) *status = st;
  return set;
}

void nameset_free(Allocator *a, NameSet **set) {
  if (*set == nullptr) return;
  NameSet *s = *set;
  // The arrays and the table go first because the record holds the only pointers to them.
  hash_free(a, &s->table);
  zlvsys_free(a, &s->names);
  zlvsys_free(a, &s->store);
  free_record(a, set);
}

void nameset_clear(NameSet *set) {
  if (set == nullptr) return;
  // Arrays, capacities, growth settings and prefix survive for reuse. With the tag back at -1 and
  // no names left, default names start again at number 1.
  set->count = 0;
  set->used = 0;
  set->waste = 0;
  set->compact = 1;
  set->tag = -1;
  if (set->table != nullptr) hash_truncate(set->table, 0);
}

void nameset_truncate(NameSet *set, int32_t n) {
  if (set == nullptr || n > set->count) return;
  if (n < 0) n = 0;
  // As texts lie in index order, the end of the last remaining non-null name is the new used size.
  // If names 0 and 1 are "ab" and "c" without holes, truncating to 2 gives 3 + 2 = 5. The tag is
  // kept, so a known counter does not hand out the dropped numbers again.
  int64_t used = 0;
  for (int32_t i = n - 1; i >= 0; --i) {
    if (set->names[i] != nullptr) {
      used = (set->names[i] - set->store) + size_of(set->names[i]);
      break;
    }
  }
  set->used = used;
  set->count = n;
  if (set->table != nullptr) hash_truncate(set->table, n);
}

NameSet *nameset_copy(Allocator *a, const NameSet *src, int32_t n, int *status) {
  int st = 0;
  NameSet *set = nullptr;
  if (src == nullptr) {
    // Copying a null set is no error: the result is null with status 0, so the caller cannot tell
    // failure by the pointer alone.
    if (status != nullptr) *status = 0;
    return nullptr;
  }
  if (n < -1) {
    if (status != nullptr) *status = 1012;
    return nullptr;
  }
  // -1 stands for all names, and a count beyond the set is cut down to it.
  if (n == -1 || n > src->count) n = src->count;
  // The used bytes of the source are enough for any prefix of it. The table is left out here and
  // built once the names are in place. Growth settings are the ones of a new set, not those of the
  // source.
  set = nameset_create(a, n, src->used, src->prefix, 0, &st);
  if (set != nullptr) {
    int64_t off = packed_prefix(src, n);
    if (off >= 0) {
      // One block copy; every name keeps its offset from the store's start.
      if (off > 0) std::memcpy(set->store, src->store, static_cast<size_t>(off));
      const char *base = src->store;
      char *dst = set->store;
      for (int32_t i = 0; i < n; ++i) {
        const char *s = src->names[i];
        set->names[i] = s != nullptr ? dst + (s - base) : nullptr;
      }
    } else {
      // Holes or an unknown layout: name by name, closing the holes.
      off = 0;
      for (int32_t i = 0; i < n; ++i) {
        const char *s = src->names[i];
        if (s == nullptr) {
          set->names[i] = nullptr;
          continue;
        }
        int64_t sz = size_of(s);
        std::memcpy(set->store + off, s, static_cast<size_t>(sz));
        set->names[i] = set->store + off;
        off += sz;
      }
    }
    set->count = n;
    set->used = off;
    set->tag = src->tag;
    // The spare room behind the names is booked as waste, but the compact flag from creation keeps
    // compaction off until a change clears it.
    set->waste = set->byte_cap - set->used;
    // The copy gets a table when the source has one, with keys pointing into the copy's own store;
    // if it cannot be built, the whole copy is freed.
    if (table_of(src) != nullptr) {
      st = nameset_buildhash(a, set);
      if (st != 0) nameset_free(a, &set);
    }
  }
  if (status != nullptr) *status = st;
  return set;
}

// ---------------------------------------------------------------------------
// Adding

namespace {

int add_defaults(Allocator *a, NameSet *set, int32_t n) {
  if (static_cast<int64_t>(set->count) + n > kMaxNames) return 1012;
  char **names = nullptr;
  char *store = nullptr;
  int64_t store_size = 0;
  int64_t counter = set->tag;
  // Passing the tag as counter and the current names as existing lets the generator continue after
  // the highest number, scanning the names only when the tag is of no use.
  int st = oddutil_default_names(a, set->count, static_cast<int64_t>(set->count) + n, &names,
                                 n, &store, &store_size, set->prefix, set->names, &counter);
  if (st != 0) return st;
  if (set->count == 0) {
    // Replace the arrays by the generated ones (only after generation
    // succeeded, so that a failure leaves the set as it was).
    HashTable *t = table_of(set);
    // The keys point into the generated store, which becomes the set's own store below. If an
    // insertion fails, the table is emptied again, matching the set that still has no names.
    for (int32_t k = 0; t != nullptr && k < n && st == 0; ++k) st = hash_insert(a, t, names[k], k);
    if (st != 0) {
      if (t != nullptr) hash_truncate(t, 0);
      zlvsys_free(a, &names);
      zlvsys_free(a, &store);
      return st;
    }
    zlvsys_free(a, &set->names);
    zlvsys_free(a, &set->store);
    set->names = names;
    set->store = store;
    set->name_cap = n > 1 ? n : 1;
    set->byte_cap = store_size > 1 ? store_size : 1;
    // store_size includes rounding and unused slot bytes, so the used size is taken from the end
    // of the last name.
    set->used = n > 0 ? (names[n - 1] - store) + size_of(names[n - 1]) : 0;
    set->waste = 0;
    set->compact = 1;
    set->count = n;
  } else {
    // In a set that already has names the generated texts are copied behind them, and the
    // temporary arrays are freed whether or not that succeeded.
    st = append_plain(a, set, n, names);
    zlvsys_free(a, &names);
    zlvsys_free(a, &store);
    if (st != 0) return st;
  }
  // Replaces the advance that append_plain already made to the tag; otherwise the counter would
  // not match the numbers just handed out.
  set->tag = static_cast<int32_t>(counter);
  return 0;
}

}  // namespace

namespace {

int add_names(Allocator *a, NameSet *set, int32_t n, const char *const *names);

}  // namespace

int nameset_add(Allocator *a, NameSet *set, int32_t n, const char *const *names) {
  if (set == nullptr) return 1004;
  if (n < 0) return 1200;
  if (n == 0) return 0;
  // A null array asks for n default names; a null or empty entry within an array asks for one in
  // its place.
  if (names == nullptr) return add_defaults(a, set, n);
  // Names taken from this set's own store would dangle once the store
  // grows: such a batch is added from copies.
  int64_t alias_bytes = 0;
  for (int32_t k = 0; k < n; ++k) {
    if (names[k] >= set->store && names[k] < set->store + set->byte_cap)
      alias_bytes += size_of(names[k]);
  }
  // Any text inside the store occupies at least its NUL, so a sum of zero proves that no name
  // points there and the caller's array can be used as it is.
  if (alias_bytes == 0) return add_names(a, set, n, names);
  const char **tmp = alloc_n<const char *>(a, n);
  char *copies = static_cast<char *>(zlvsys_malloc(a, static_cast<size_t>(alias_bytes)));
  int st = 1001;
  if (tmp != nullptr && copies != nullptr) {
    int64_t off = 0;
    for (int32_t k = 0; k < n; ++k) {
      // Names from elsewhere are passed on by pointer; just the ones inside the store are
      // redirected to their copies.
      tmp[k] = names[k];
      if (names[k] >= set->store && names[k] < set->store + set->byte_cap) {
        int64_t sz = size_of(names[k]);
        std::memcpy(copies + off, names[k], static_cast<size_t>(sz));
        tmp[k] = copies + off;
        off += sz;
      }
    }
    st = add_names(a, set, n, tmp);
  }
  zlvsys_free(a, &tmp);
  zlvsys_free(a, &copies);
  return st;
}

namespace {

int add_names(Allocator *a, NameSet *set, int32_t n, const char *const *names) {
  bool mixed = false;
  for (int32_t k = 0; k < n; ++k) {
    // A single null or empty entry sends the whole batch down the one-by-one path, as append_plain
    // takes neither.
    if (names[k] == nullptr || names[k][0] == '\0') {
      mixed = true;
      break;
    }
  }
  if (!mixed) return append_plain(a, set, n, names);
  // Mixed batch: reserve once for the estimate, then one name at a time.
  int64_t needed = 0;
  for (int32_t k = 0; k < n; ++k)
    needed += (names[k] == nullptr || names[k][0] == '\0') ? kDefaultSlot : size_of(names[k]);
  if (set->used + needed > set->byte_cap && !set->compact &&
      (set->waste > needed || set->waste / 2 > set->used))
    do_compact(set);
  if (static_cast<int64_t>(set->count) + n > kMaxNames || set->used + needed > NAMESET_MAX_BYTES)
    return 1012;
  int st = grow_store(a, set, set->used + needed);
  if (st == 0) st = grow_names(a, set, static_cast<int64_t>(set->count) + n);
  // Both helpers check the limits and grow again if needed, so the reservation above is an
  // estimate they do not depend on. Names added before a failure stay in the set.
  for (int32_t k = 0; k < n && st == 0; ++k) {
    if (names[k] == nullptr || names[k][0] == '\0')
      st = add_defaults(a, set, 1);
    else
      st = append_plain(a, set, 1, names + k);
  }
  return st;
}

}  // namespace

int32_t nameset_find_or_add(Allocator *a, NameSet *set, const char *name, int *status) {
  if (status != nullptr) *status = 0;
  // Without a lookup table nothing is searched or added: the result is -1 while the status stays
  // 0, so callers have to build the table first.
  if (set == nullptr || name == nullptr || table_of(set) == nullptr) return -1;
  int32_t i = nameset_find(set, name);
  if (i >= 0) return i;
  int st = nameset_add(a, set, 1, &name);
  if (st != 0) {
    if (status != nullptr) *status = st;
    return -1;
  }
  // New names go to the end, so the one just added has the last index.
  return set->count - 1;
}

int nameset_reserve(Allocator *a, NameSet *set, int32_t names, int64_t bytes) {
  if (set == nullptr) return 0;
  // Both arguments are totals, not increments. Squeezing out holes first can lower used, and with
  // it the size the store has to reach.
  if (!set->compact && set->waste / 2 > set->used) do_compact(set);
  int64_t t = bytes > set->used ? bytes : set->used;
  if (t > NAMESET_MAX_BYTES) return 1012;
  int st = grow_store(a, set, t);
  if (st == 0) st = grow_names(a, set, names);
  return st;
}

// ---------------------------------------------------------------------------
// Lookup and reading

int32_t nameset_count(const NameSet *set) { return set != nullptr ? set->count : -1; }

const char *nameset_getname(const NameSet *set, int32_t i) {
  // Null comes back for an index out of range as well as for a name that is null. The pointer
  // leads into the store, so it is good only until names are added, changed, deleted or compacted.
  if (set == nullptr || i < 0 || i >= set->count) return nullptr;
  return set->names[i];
}

int32_t nameset_find(const NameSet *set, const char *name) {
  if (set == nullptr || name == nullptr) return -1;
  HashTable *t = table_of(set);
  if (t != nullptr) return hash_find(t, name);
  // Without a table the search runs from the end, so among equal names the one with the highest
  // index wins.
  for (int32_t i = set->count - 1; i >= 0; --i) {
    if (set->names[i] != nullptr && std::strcmp(set->names[i], name) == 0) return i;
  }
  return -1;
}

const char *nameset_default_name(NameSet *set, int32_t i) {
  if (set == nullptr || i < 0) return nullptr;
  // Numbers count from 1 while indices count from 0: with prefix x, index 4 gives "x5". The result
  // lives in the set's one buffer, which the next call and nameset_mkdefault overwrite. The tag
  // plays no part.
  write_default(set->defname, set->prefix, static_cast<int64_t>(i) + 1);
  return set->defname;
}

const char *nameset_name_or_default(const NameSet *set, int32_t prefix, int32_t i, char *buffer) {
  const char *s = nameset_getname(set, i);
  if (s != nullptr) return s;
  // The addition is made in 64 bits so that the largest index does not overflow. For indices from
  // 0 up, 14 bytes hold the longest result, "obj2147483648" with its NUL.
  write_default(buffer, prefix, static_cast<int64_t>(i) + 1);
  return buffer;
}

int nameset_copyname(const NameSet *set, char *buffer, int64_t size, int64_t *surplus,
                     int32_t i) {
  const char *s = nameset_getname(set, i);
  if (s == nullptr) s = "";
  int64_t need = len_of(s) + 1;
  // Size 0 is a pure query: 1207 comes back and surplus holds minus the bytes needed, NUL
  // included.
  if (size == 0) {
    if (surplus == nullptr) return 1004;
    *surplus = -need;
    return 1207;
  }
  if (buffer == nullptr || surplus == nullptr) return 1004;
  int64_t k = 0;
  for (; k < need - 1 && k < size; ++k) buffer[k] = s[k];
  // The NUL is written only when the whole name fits. "abc" into 3 bytes copies all three letters
  // without a NUL and returns 1207 with surplus -1, so such a buffer must not be read as a string.
  if (need <= size) buffer[need - 1] = '\0';
  *surplus = size - need;
  return *surplus < 0 ? 1207 : 0;
}

int nameset_getnames(const NameSet *set, char **pointers, char *buffer, int64_t size,
                     int64_t *surplus, int32_t begin, int32_t end) {
  if (surplus != nullptr) *surplus = 0;
  if (set == nullptr) return 1004;
  // The range includes end. An end below begin is an empty range and succeeds, provided both
  // limits pass this check.
  if (begin < 0 || end >= set->count) return 1200;
  if (end < begin) return 0;
  if (size > 0 && (buffer == nullptr || pointers == nullptr)) return 1004;
  int64_t off = 0;
  for (int32_t j = begin; j <= end; ++j) {
    const char *s = set->names[j] != nullptr ? set->names[j] : "";
    int64_t need = len_of(s) + 1;
    // Once a name does not fit, off passes size and no later one fits either. For "ab" and "cde"
    // in 5 bytes, the first is stored, the second gets a null pointer and only its "cd" is copied,
    // and surplus is 5 - 7 = -2.
    bool fits = off + need <= size;
    if (pointers != nullptr) pointers[j - begin] = fits ? buffer + off : nullptr;
    for (int64_t k = 0; k < need - 1 && off + k < size; ++k) buffer[off + k] = s[k];
    if (fits) buffer[off + need - 1] = '\0';
    off += need;
  }
  if (surplus == nullptr) return 0;
  *surplus = size - off;
  return *surplus < 0 ? 1207 : 0;
}

int64_t nameset_maxlen(const NameSet *set, int32_t begin, int32_t end) {
  if (set == nullptr) return 0;
  // Unlike in nameset_getnames, limits outside the set are clamped rather than refused. The length
  // found excludes the NUL.
  if (begin < 0) begin = 0;
  if (end > set->count - 1) end = set->count - 1;
  int64_t m = 0;
  for (int32_t i = begin; i <= end; ++i) {
    int64_t l = len_of(set->names[i]);
    if (l > m) m = l;
  }
  return m;
}

int nameset_equal(const NameSet *a, const NameSet *b, DetClock *clock) {
  // Read the result with care: 0 means equal, or that one of the sets is null, and 1 means
  // different.
  if (a == nullptr || b == nullptr) return 0;
  if (a->count != b->count) return 1;
  int result = 0;
  uint64_t pairs = 0;
  for (int32_t i = 0; i < a->count; ++i) {
    ++pairs;
    const char *x = a->names[i], *y = b->names[i];
    // A null name matches only another null name, not an empty one.
    bool same = (x == nullptr || y == nullptr) ? x == y : std::strcmp(x, y) == 0;
    if (!same) {
      result = 1;
      break;
    }
  }
  // The charge covers the pairs looked at up to the first difference, so it depends on the
  // contents and not on timing.
  detclock_charge(clock != nullptr ? clock : detmt_dummy_clock(), 2 * pairs);
  return result;
}

char **nameset_names(const NameSet *set) { return set != nullptr ? set->names : nullptr; }
char *nameset_store(const NameSet *set) { return set != nullptr ? set->store : nullptr; }
int64_t nameset_bytecap(const NameSet *set) { return set != nullptr ? set->byte_cap : 0; }
int64_t nameset_freebytes(const NameSet *set) {
  // Counts just the room behind the last name; holes between names are not included.
  return set != nullptr ? set->byte_cap - set->used : 0;
}
int32_t nameset_getnamegrow(const NameSet *set) { return set != nullptr ? set->name_grow : -1; }
int64_t nameset_getbytegrow(const NameSet *set) { return set != nullptr ? set->byte_grow : -1; }
int32_t nameset_gettag(const NameSet *set) { return set != nullptr ? set->tag : -1; }
void nameset_setnamegrow(NameSet *set, int32_t v) {
  if (set != nullptr) set->name_grow = v > 0 ? v : 0;
}
void nameset_setbytegrow(NameSet *set, int64_t v) {
  if (set != nullptr) set->byte_grow = v > 0 ? v : 0;
}
void nameset_setgrowmode(NameSet *set, int32_t v) {
  if (set != nullptr) set->grow_mode = v;
}
void nameset_settag(NameSet *set, int32_t v) {
  // The value is the last default number taken: after setting 20 the next default name gets 21. A
  // negative value forces a scan of the names.
  if (set != nullptr) set->tag = v;
}

// ---------------------------------------------------------------------------
// Changing

void nameset_delrange(Allocator *a, NameSet *set, int32_t begin, int32_t end) {
  // An invalid range is ignored without any report.
  if (set == nullptr || begin < 0 || begin > end || end >= set->count) return;
  HashTable *t = table_of(set);
  int32_t k = end - begin + 1;
  for (int32_t i = begin; i <= end; ++i) {
    set->waste += size_of(set->names[i]);
    // The slots of the whole range are emptied before any move, so that the moves below find their
    // targets free.
    if (t != nullptr) hash_delete(t, i);
  }
  for (int32_t j = end + 1; j < set->count; ++j) {
    // Going upwards, each target has already been vacated. Deleting 1 to 2 of five names moves 3
    // to 1 and 4 to 2. The texts stay put, so used is unchanged and the gap remains a hole until
    // compaction.
    set->names[j - k] = set->names[j];
    if (t != nullptr) hash_move(a, t, j, j - k);
  }
  set->count -= k;
  set->compact = 0;
}

void nameset_delete(Allocator *a, NameSet *set, int32_t i) { nameset_delrange(a, set, i, i); }

void nameset_delset(Allocator *a, NameSet *set, int32_t *flags) {
  // flags needs one entry per name; a negative entry marks a deletion. On return it holds the new
  // index of each kept name and -1 for the others: 0, -1, 0 becomes 0, -1, 1.
  if (set == nullptr || flags == nullptr) return;
  HashTable *t = table_of(set);
  int32_t w = 0;
  for (int32_t i = 0; i < set->count; ++i) {
    if (flags[i] < 0) {
      set->waste += size_of(set->names[i]);
      if (t != nullptr) hash_delete(t, i);
      flags[i] = -1;
      continue;
    }
    // w never exceeds i, so no pointer is overwritten before it has been read.
    if (w != i) {
      set->names[w] = set->names[i];
      if (t != nullptr) hash_move(a, t, i, w);
    }
    flags[i] = w++;
  }
  set->count = w;
  set->compact = 0;
}

int nameset_chgnames(Allocator *a, NameSet *set, int32_t n, const int32_t *indices,
                     const char *const *names) {
  if (set == nullptr || (n > 0 && (indices == nullptr || names == nullptr))) return 1004;
  if (n <= 0) return 0;
  // All indices are checked before anything changes, so a bad one leaves the set untouched.
  for (int32_t k = 0; k < n; ++k)
    if (indices[k] < 0 || indices[k] >= set->count) return 1200;

  // Work arrays: new names, growing indices (sorted) and their growths.
  const char **nn = alloc_n<const char *>(a, n);
  int32_t *gi = alloc_n<int32_t>(a, n);
  int64_t *gg = alloc_n<int64_t>(a, n);
  char *copies = nullptr;
  int st = 0;
  if (nn == nullptr || gi == nullptr || gg == nullptr) st = 1001;

  // New texts that point into our own store are copied first: the shifts
  // below may move them.
  int64_t alias_bytes = 0;
  for (int32_t k = 0; st == 0 && k < n; ++k) {
    // A null new text is stored as an empty string, not as a null name.
    const char *s = names[k] != nullptr ? names[k] : "";
    nn[k] = s;
    if (s >= set->store && s < set->store + set->byte_cap) alias_bytes += size_of(s);
  }
  if (st == 0 && alias_bytes > 0) {
    copies = static_cast<char *>(zlvsys_malloc(a, static_cast<size_t>(alias_bytes)));
    if (copies == nullptr) st = 1001;
    int64_t off = 0;
    for (int32_t k = 0; st == 0 && k < n; ++k) {
      if (nn[k] >= set->store && nn[k] < set->store + set->byte_cap) {
        int64_t sz = size_of(nn[k]);
        std::memcpy(copies + off, nn[k], static_cast<size_t>(sz));
        nn[k] = copies + off;
        off += sz;
      }
    }
  }

  int32_t ng = 0;
  int64_t saved = 0, total = 0;
  for (int32_t k = 0; st == 0 && k < n; ++k) {
    int32_t i = indices[k];
    // Growth in bytes with the NULs: the length difference for a name that
    // has text (one byte more would be a hole that the waste count, which
    // covers only deleted and shortened names, never sees), length + 1 for
    // a null name, which holds no bytes and so is never written in place.
    int64_t g = size_of(nn[k]) - size_of(set->names[i]);
    // A text that is not longer is written in place later and leaves a hole of -g bytes.
    if (g <= 0) {
      saved += -g;
      continue;
    }
    // Insertion, an equal index before the existing ones.
    int32_t p = ng;
    while (p > 0 && gi[p - 1] >= i) {
      gi[p] = gi[p - 1];
      gg[p] = gg[p - 1];
      --p;
    }
    gi[p] = i;
    gg[p] = g;
    ++ng;
    total += g;
  }

  HashTable *t = table_of(set);
  if (st == 0 && ng > 0) {
    // Any compaction has to happen before the offsets of null names are taken below. The growths
    // in gg are plain sizes and stay right when the texts move.
    if (!set->compact && set->waste / 2 > set->used) do_compact(set);
    if (set->used + total >= set->byte_cap && !set->compact &&
        set->used + total < set->byte_cap + set->waste)
      do_compact(set);
    if (set->used + total >= kByteFailAt) st = 1012;
    // This may move the store; grow_store then rebases the names, and new texts taken from the old
    // store were copied beforehand.
    if (st == 0) st = grow_store(a, set, set->used + total);
  }
  if (st == 0 && ng > 0) {
    // Old offset of the slot of each growing name that is null: just past
    // the name before it, taken before any name moves.
    int64_t *null_off = nullptr;
    bool any_null = false;
    for (int32_t j = 0; j < ng; ++j) any_null = any_null || set->names[gi[j]] == nullptr;
    if (any_null) {
      null_off = alloc_n<int64_t>(a, ng);
      if (null_off == nullptr) st = 1001;
      for (int32_t j = 0; st == 0 && j < ng; ++j) {
        null_off[j] = 0;
        // A null name has no address of its own, so its place is derived from the nearest non-null
        // name below it; without one it starts at offset 0.
        for (int32_t q = gi[j] - 1; q >= 0; --q) {
          if (set->names[q] != nullptr) {
            null_off[j] = (set->names[q] - set->store) + size_of(set->names[q]);
            break;
          }
        }
      }
    }
    if (st == 0) {
      // For growths 2 and 3 at indices 1 and 4 the sums are 2 and 5: names 2 to 4 move up by 2,
      // and names from 5 on by 5.
      for (int32_t k = 1; k < ng; ++k) gg[k] += gg[k - 1];  // running sums
      // Shift the names above the lowest growing index, from the top down;
      // a name moves by the growth of all growing entries below it.
      int32_t k = ng - 1;
      // Starting at the top keeps a moved name from overwriting one that still has to move. The
      // lowest growing name keeps its place, since nothing below it grows.
      for (int32_t i = set->count - 1; i > gi[0]; --i) {
        while (k > 0 && gi[k] >= i) --k;
        char *src = set->names[i];
        if (src == nullptr) continue;
        char *dst = src + gg[k];
        std::memmove(dst, src, static_cast<size_t>(size_of(src)));
        set->names[i] = dst;
        if (t != nullptr) hash_setkey(t, dst, i);
      }
      for (int32_t j = 0; any_null && j < ng; ++j) {
        int32_t i = gi[j];
        if (set->names[i] != nullptr) continue;
        int64_t below = 0;
        // Adds the growth of the entries with a smaller index, as the names before this slot have
        // moved by that much. A slot noted at offset 9 with 3 bytes of growth below starts at 12.
        for (int32_t m = 0; m < ng && gi[m] < i; ++m) below = gg[m];
        set->names[i] = set->store + null_off[j] + below;
      }
      set->used += total;
    }
    zlvsys_free(a, &null_off);
  }
  if (st == 0) {
    // From here on nothing allocates. Each name has its room, including the ones that were null:
    // any new text has at least a NUL, so they counted as growing. If an index is listed twice,
    // the later text remains.
    for (int32_t k = 0; k < n; ++k) {
      int32_t i = indices[k];
      char *dst = set->names[i];
      std::memcpy(dst, nn[k], static_cast<size_t>(size_of(nn[k])));
      // The text has changed and with it the hash, so the entry has to be filed anew, not merely
      // pointed elsewhere.
      if (t != nullptr) hash_rekey(t, dst, i);
    }
    set->compact = 0;
    set->waste += saved;
  }
  zlvsys_free(a, &copies);
  zlvsys_free(a, &nn);
  zlvsys_free(a, &gi);
  zlvsys_free(a, &gg);
  return st;
}

int nameset_swap(Allocator *a, NameSet *set, int32_t i, int32_t j) {
  if (set == nullptr) return 1004;
  if (i < 0 || j < 0 || i >= set->count || j >= set->count) return 1200;
  if (i == j) return 0;
  // Exchanging two pointers would break the index order of the texts that compaction and
  // truncation rely on, so the whole store is written afresh. Until both allocations have
  // succeeded the set is unchanged.
  uint64_t pb = 0;
  if (!zlvsys_size_sum(&pb, 1, sizeof(char *), set->count)) return 1001;
  int64_t old_used = set->used;
  char *store = static_cast<char *>(zlvsys_malloc(a, old_used > 0 ? size_t(old_used) : 1));
  char **names = static_cast<char **>(zlvsys_malloc(a, pb));
  if (store == nullptr || names == nullptr) {
    zlvsys_free(a, &store);
    zlvsys_free(a, &names);
    return 1001;
  }
  int64_t off = 0;
  for (int32_t k = 0; k < set->count; ++k) {
    // Slot i takes the text of j, slot j that of i, and the others keep their own. Old holes
    // disappear on the way.
    const char *s = set->names[k == i ? j : (k == j ? i : k)];
    if (s == nullptr) {
      names[k] = nullptr;
      continue;
    }
    int64_t sz = size_of(s);
    std::memcpy(store + off, s, static_cast<size_t>(sz));
    names[k] = store + off;
    off += sz;
  }
  zlvsys_free(a, &set->store);
  zlvsys_free(a, &set->names);
  set->store = store;
  set->names = names;
  // The new arrays have no room for further names beyond what closing the holes freed, so the next
  // addition usually grows them.
  set->byte_cap = old_used;
  set->name_cap = set->count;
  set->used = off;
  set->waste = old_used - off;
  if (set->table != nullptr) {
    // The keys pointed into the freed store. The old table has to go first, because
    // nameset_buildhash returns at once when it finds one. If building fails, the swap itself
    // stands.
    hash_free(a, &set->table);
    return nameset_buildhash(a, set);
  }
  return 0;
}

int nameset_mkdefault(NameSet *set, int32_t character, const NameSet *other, Allocator *a) {
  if (set == nullptr) return 0;
  bool first = true;
  int64_t m = 0;
  for (int32_t b = 0; b < set->count; ++b) {
    // Read anew in each round, since a longer name set through nameset_chgnames may have moved the
    // store.
    char *old = set->names[b];
    if (old == nullptr || old[0] != static_cast<char>(character)) continue;
    // The scan waits for the first name that qualifies, so a set without one costs no scan. Its
    // result serves the whole run.
    if (first) {
      first = false;
      int64_t mo = 0, ms = 0;
      int st = 0;
      if (other != nullptr) st = scan_defaults(other->names, other->count, set->prefix, &mo);
      if (st == 0) st = scan_defaults(set->names, set->count, set->prefix, &ms);
      if (st != 0) return st;
      m = mo > ms ? mo : ms;
    }
    // Adding the index to the largest number in use keeps the new names apart from the existing
    // ones and from each other: with m = 12, index 3 gets number 16.
    write_default(set->defname, set->prefix, b + m + 1);
    int64_t nl = len_of(set->defname), ol = len_of(old);
    if (nl <= ol) {
      std::memcpy(old, set->defname, static_cast<size_t>(nl + 1));
      set->waste += ol - nl;
      set->compact = 0;
      if (set->table != nullptr) hash_rekey(set->table, old, b);
    } else {
      const char *nm = set->defname;
      // The new text lies in the record's own buffer, not in the store, so moving the store does
      // not disturb it. If this fails, names changed earlier keep their new text.
      int st = nameset_chgnames(a, set, 1, &b, &nm);
      if (st != 0) return st;
    }
  }
  return 0;
}

void nameset_compact(NameSet *set, int force) {
  if (set == nullptr || set->compact) return;
  // Without force, the names are moved only when the holes amount to more than twice the used
  // bytes.
  if (force || set->waste / 2 > set->used) do_compact(set);
}

// ---------------------------------------------------------------------------
// Lookup tables

namespace {

HashTable *fill_table(Allocator *a, NameSet *set, int32_t capacity, int *status) {
  HashTable *t = new_table(a, capacity, status);
  for (int32_t i = 0; t != nullptr && i < set->count; ++i) {
    // Null names get no entry, but the others keep their own index as slot number, so gaps in the
    // slots are normal.
    if (set->names[i] == nullptr) continue;
    *status = hash_insert(a, t, set->names[i], i);
    if (*status != 0) hash_free(a, &t);
  }
  return t;
}

}  // namespace

int nameset_buildhash(Allocator *a, NameSet *set) {
  if (set == nullptr) return 1004;
  // Checked once without the lock for speed and again under it, so that of several threads
  // arriving together one builds and the others find the result. No other function here takes this
  // lock, so names must not be changed while a table is being built.
  if (table_of(set) != nullptr) return 0;
  lock(set);
  int st = 0;
  if (table_of(set) == nullptr) {
    HashTable *t = fill_table(a, set, set->name_cap, &st);
    // Published last and with release order: readers see either no table or a complete one.
    if (st == 0) __atomic_store_n(&set->table, t, __ATOMIC_RELEASE);
  }
  unlock(set);
  return st;
}

int nameset_rebuildhash(Allocator *a, NameSet *set) {
  if (set == nullptr) return 1004;
  // A table that exists is kept as it is. Unlike nameset_buildhash this takes no lock and stores
  // the pointer plainly, so the set must not be shared with other threads meanwhile; the table is
  // sized by the names present, not by the capacity.
  if (set->table != nullptr) return 0;
  int st = 0;
  HashTable *t = fill_table(a, set, set->count, &st);
  if (st == 0) set->table = t;
  return st;
}

// ---------------------------------------------------------------------------
// Duplicates

namespace {

// Calls report(name) for every repeat, in the order of detection.
template <class Report>
int each_repeat(const NameSet *set, const NameSet *other, ZLVENV *env, Allocator *a,
                Report report) {
  HashTable *t = table_of(set);
  if (t != nullptr) {
    for (int32_t j = 0; j < set->count; ++j) {
      const char *s = set->names[j];
      // A name is a repeat when the table finds its text under another index. Null names are
      // reported too, so report must accept null.
      if (s == nullptr || hash_find(t, s) != j) report(s);
    }
    for (int32_t k = 0; other != nullptr && k < other->count; ++k) {
      const char *s = other->names[k];
      if (s != nullptr && hash_find(t, s) >= 0) report(s);
    }
    return 0;
  }
  uint64_t bytes = 0;
  if (!zlvsys_size_sum(&bytes, 1, sizeof(int32_t), set->count)) return 1001;
  auto *idx = static_cast<int32_t *>(zlvsys_malloc(a, bytes > 0 ? bytes : 1));
  if (idx == nullptr) return 1001;
  for (int32_t i = 0; i < set->count; ++i) idx[i] = i;
  const char *const *names = set->names;
  DetClock *clock = detmt_state_clock(env != nullptr ? envcore(env)->det : nullptr);
  // Sorting brings equal names together: a name that occurs three times gives two reports. Null
  // counts as empty on this path, and the order of reports follows the sort rather than the
  // indices.
  mpsutil_sort_names(set->count, names, idx, clock);
  for (int32_t p = 1; p < set->count; ++p) {
    if (name_cmp(names[idx[p - 1]], names[idx[p]]) == 0) report(names[idx[p]]);
  }
  for (int32_t k = 0; other != nullptr && k < other->count; ++k) {
    const char *s = other->names[k];
    // Uses the same sorted idx, so it has to stay allocated until the second set is done.
    if (s != nullptr && mpsutil_name_lookup(env, names, s, idx, set->count) >= 0) report(s);
  }
  zlvsys_free(a, &idx);
  return 0;
}

Allocator *env_alloc(ZLVENV *env) {
  return env != nullptr && envcore(env)->allocator != nullptr ? envcore(env)->allocator : zlvallocator_default;
}

}  // namespace

int nameset_warndups(const NameSet *set, const char *label, const NameSet *other, ZLVENV *env,
                     int32_t *found) {
  if (found != nullptr) *found = 0;
  if (set == nullptr || set->count == 0) return 0;
  int64_t repeats = 0;
  ZLVCHNL *ch = env_warning_channel(env);
  int st = each_repeat(set, other, env, env_alloc(env), [&](const char *name) {
    ++repeats;
    // A null label makes this a silent count. Otherwise the first five repeats are printed and the
    // rest summed up: eight repeats give five lines and one that speaks of 3.
    if (label != nullptr && repeats <= 5 && ch != nullptr)
      message_printf(env, ch, "%s '%s' repeats.\n", label, name != nullptr ? name : "");
  });
  if (st != 0) return st;
  if (label != nullptr && repeats > 5 && ch != nullptr) {
    unsigned char c0 = static_cast<unsigned char>(label[0]);
    // The label now stands inside a sentence, so an ASCII capital at its start is made small:
    // "Column" is printed as "column".
    if (c0 < 128 && c0 >= 'A' && c0 <= 'Z') c0 = static_cast<unsigned char>(c0 - 'A' + 'a');
    message_printf(env, ch, "%lld repeated %c%s warnings not printed.\n",
                   static_cast<long long>(repeats - 5), c0, label[0] != '\0' ? label + 1 : "");
  }
  if (found != nullptr) *found = repeats > 0;
  return 0;
}

int nameset_finddups(NameSet *set, NameSet **result, ZLVENV *env) {
  if (set == nullptr) return 0;
  Allocator *a = env_alloc(env);
  int64_t repeats = 0;
  int st = each_repeat(set, nullptr, env, a, [&](const char *) { ++repeats; });
  if (st != 0) {
    *result = nullptr;
    return st;
  }
  // Without repeats the caller gets its own set back, not a copy, and must compare the two
  // pointers before freeing the result.
  if (repeats == 0) {
    *result = set;
    return 0;
  }
  // Room beyond the old text for '#', up to ten digits and the NUL, which is 12 bytes, plus the
  // prefix of a null name: 1 + 12 = 13 fits in 14, and obj with 3 + 12 = 15 fits in 16.
  int64_t per = set->prefix == 'o' ? 16 : 14;
  int64_t cap = set->used + per * set->count;
  NameSet *out = new_record(a, &st);
  if (out != nullptr) {
    uint64_t pb = 0;
    if (!zlvsys_size_sum(&pb, 1, sizeof(char *), set->count > 0 ? set->count : 1)) st = 1001;
    if (st == 0) {
      out->names = static_cast<char **>(zlvsys_malloc(a, pb));
      out->store = static_cast<char *>(zlvsys_malloc(a, static_cast<size_t>(cap)));
      if (out->names == nullptr || out->store == nullptr) st = 1001;
    }
    if (st == 0) {
      int64_t off = 0;
      for (int32_t i = 0; i < set->count; ++i) {
        char *dst = out->store + off;
        const char *s = set->names[i];
        int64_t n;
        if (s != nullptr) {
          n = len_of(s);
          std::memcpy(dst, s, static_cast<size_t>(n));
        } else if (set->prefix == 'o') {
          std::memcpy(dst, "obj", 3);
          n = 3;
        } else {
          dst[0] = static_cast<char>(set->prefix);
          n = 1;
        }
        // Every name gets its index appended, not just the repeats: "row" at index 4 becomes
        // "row#4". The number after the last '#' differs for each, so all results are distinct.
        dst[n++] = '#';
        n += zlvtext_utoa(dst + n, static_cast<uint64_t>(i));
        dst[n++] = '\0';
        out->names[i] = dst;
        off += n;
      }
      out->count = set->count;
      out->name_cap = set->count > 0 ? set->count : 1;
      out->byte_cap = cap;
      out->used = off;
      out->waste = off;
      out->compact = 0;
      out->name_grow = 100;
      out->byte_grow = 600;
      out->prefix = set->prefix;
    } else {
      zlvsys_free(a, &out->names);
      zlvsys_free(a, &out->store);
      free_record(a, &out);
    }
  }
  *result = out;
  return st;
}

// ---------------------------------------------------------------------------
// Hand-over

NameSet *nameset_adopt(Allocator *a, char ***names, char **store, int32_t name_cap,
                       int32_t count, int64_t byte_cap, int64_t used, int32_t prefix,
                       int *status) {
  int st = 0;
  NameSet *set = nullptr;
  if (names == nullptr || store == nullptr) {
    st = 1004;
  } else if (count < 0 || name_cap < count || used < 0 || byte_cap < used) {
    st = 1003;
  } else if ((set = new_record(a, &st)) != nullptr) {
    // Ownership passes to the set at this point, and the caller's pointers are cleared. On any
    // error before it, the arrays remain the caller's. The texts must lie in the store in index
    // order, as compaction and truncation expect.
    set->names = *names;
    set->store = *store;
    *names = nullptr;
    *store = nullptr;
    set->name_cap = name_cap;
    set->count = count;
    set->byte_cap = byte_cap;
    set->used = used;
    set->waste = used;
    // With the flag at 0, nameset_copy copies these names one by one and compaction stays
    // possible.
    set->compact = 0;
    set->name_grow = 100;
    set->byte_grow = 600;
    set->prefix = prefix;
  }
  if (status != nullptr) *status = st;
  return set;
}

namespace {

void hand_over(NameSet *set, int32_t *compact, int32_t *name_cap, int32_t *count,
               int64_t *byte_cap, int64_t *used) {
  if (compact != nullptr) *compact = set->compact;
  if (name_cap != nullptr) *name_cap = set->name_cap;
  if (count != nullptr) *count = set->count;
  if (byte_cap != nullptr) *byte_cap = set->byte_cap;
  if (used != nullptr) *used = set->used;
}

}  // namespace

void nameset_release(Allocator *a, NameSet **set, char ***names, char **store, int32_t *compact,
                     int32_t *name_cap, int32_t *count, int64_t *byte_cap, int64_t *used) {
  if (set == nullptr || *set == nullptr || names == nullptr || store == nullptr) return;
  NameSet *s = *set;
  *names = s->names;
  *store = s->store;
  // The figures must be read before the record is freed. The arrays leave uncopied, so the caller
  // has to free them, and their capacities are still the right ones.
  hand_over(s, compact, name_cap, count, byte_cap, used);
  s->names = nullptr;
  s->store = nullptr;
  hash_free(a, &s->table);
  free_record(a, set);
}

int nameset_export(Allocator *a, NameSet **set, char ***names, char **store, int32_t *compact,
                   int32_t *name_cap, int32_t *count, int64_t *byte_cap, int64_t *used) {
  if (set == nullptr || *set == nullptr) return 0;
  NameSet *s = *set;
  int st = 0;
  if (names == nullptr || store == nullptr) {
    st = 1004;
  } else {
    uint64_t pb = 0;
    char **copy = nullptr;
    if (zlvsys_size_sum(&pb, 1, sizeof(char *), s->count))
      copy = static_cast<char **>(zlvsys_malloc(a, pb > 0 ? pb : 1));
    if (copy == nullptr) {
      st = 1001;
    } else {
      // The pointers can be copied as they are because the store itself is handed over without
      // moving.
      for (int32_t i = 0; i < s->count; ++i) copy[i] = s->names[i];
      *names = copy;
      *store = s->store;
      // Taken out of the set so that nameset_free below does not free the store the caller now
      // owns.
      s->store = nullptr;
      hand_over(s, compact, name_cap, count, byte_cap, used);
      // The copied array has exactly count entries, so the set's larger capacity would mislead the
      // caller.
      if (name_cap != nullptr) *name_cap = s->count;
    }
  }
  // The set is gone after this call even when the export failed, whereas nameset_release leaves it
  // alone when an argument is missing.
  nameset_free(a, set);
  return st;
}

// ---------------------------------------------------------------------------
// Exported form

int ZLVEnsAddNames(ZLVCENVptr handle, struct NameSet *set, int n, const char *const *names) {
  ZLVENV *env = envcore_inner(const_cast<ZLVENV *>(handle));
  if (env == nullptr || envcore(env)->self != env || envcore(env)->params1 == nullptr) return 1002;
  // There is no text to convert here; nameset_add itself refuses a negative n and creates default
  // names for a null array.
  if (names == nullptr || n <= 0) return nameset_add(envcore(env)->allocator, set, n, names);
  int st = zlvtext_check_names(names, n);
  if (st != 0) return st;
  ZlvicuArray conv{};
  st = zlvicu_array_to_internal(env, names, n, &conv);
  if (st == 0) st = nameset_add(envcore(env)->allocator, set, n, conv.converted);
  // The set holds its own copies of the texts by now, so the converted array can go, whether or
  // not the steps before succeeded.
  zlvicu_array_free(env, &conv);
  return st;
}

// The wider widths take the same arguments: their exports are the plain one.
int ZLVSEnsAddNames(ZLVCENVptr handle, struct NameSet *set, int n, const char *const *names) {
  return ZLVEnsAddNames(handle, set, n, names);
}
int ZLVLEnsAddNames(ZLVCENVptr handle, struct NameSet *set, int n, const char *const *names) {
  return ZLVEnsAddNames(handle, set, n, names);
}
