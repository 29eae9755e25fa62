/*
 * Holds a problem's objectives as a set of records with optional names, and edits, queries,
 * evaluates, saves and loads them. Objective 0 is split: its coefficients and offset live in the
 * problem's own LP data, while its weight, priority and tolerances sit in record 0; the other
 * objectives keep sparse column/value arrays in their records. A problem without a set acts as one
 * default objective, and the first edit creates the set. Deleting a column range relies on entries
 * sorted by column. Name lookups may cache a hash table in the set, which changes to names or
 * count drop. Functions returning a status give 0 for success.
 */
#include "zelvo/analysis/zlvmultiobj.h"

#include "zelvo/analysis/explain.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "zelvo/env/zlvcheck.h"
#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/fileio/asn1.h"
#include "zelvo/fileio/ber.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/freezer.h"
#include "zelvo/model/load.h"
#include "zelvo/model/load_link.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/query.h"
#include "zelvo/model/solution.h"
#include "zelvo/model/uchange.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/error.h"
#include "zelvo/runtime/hash32.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/runtime/zlvutility.h"

// The starting state of a record: no entries, offset 0, weight 1, priority 0 and zero tolerances.
// These are the values zlvmultiobj_is_multiobj compares with, so a set holding just this record
// still counts as one plain objective. Readers also fall back on it when the problem has no set.
const ObjectiveRecord defobj = {0, nullptr, nullptr, 0.0, 1.0, 0, 0.0, 0.0, -1, 0, 0};

namespace {

Allocator *alloc_of(ZLVENV *env) { return env != nullptr ? env->allocator : nullptr; }

// Name lookups go through a hash table once the set holds more names than this.
constexpr int32_t kNameTableAbove = 16;

// The key is the address of a string pointer, hence the double indirection. The hash is taken in
// wrapping unsigned arithmetic, and the signed char cast gives bytes above 127 the same value on
// every platform. For example "ab" gives 31 * 97 + 98 = 3105, which falls in bucket 1 of 16.
int32_t objname_hash(void *, const void *key, int32_t buckets) {
  const char *s = *static_cast<const char *const *>(key);
  uint32_t h = 0;
  for (; *s != '\0'; ++s) h = 31u * h + static_cast<uint32_t>(static_cast<signed char>(*s));
  return static_cast<int32_t>(h % static_cast<uint32_t>(buckets));
}

// Returns 1 for equal names and 0 otherwise, the reverse of strcmp's convention. Like the hash, it
// takes addresses of string pointers.
int32_t objname_equal(void *, const void *probe, const void *stored) {
  return std::strcmp(*static_cast<const char *const *>(probe),
                     *static_cast<const char *const *>(stored)) == 0;
}

// The table over the set's names: names are entered by ascending index and
// each entry goes to the head of its chain, so a repeated name finds its
// last index, as the scan from the last name does. Null on exhausted memory.
HashTable *name_table_of(ZLVENV *env, const ObjectiveSet *set) {
  // The table is a cache, so a lookup through a const set may still fill it in. The acquire load
  // pairs with the release half of the exchange below: a thread that sees the pointer also sees
  // the finished table.
  ObjectiveSet *own = const_cast<ObjectiveSet *>(set);
  HashTable *t = __atomic_load_n(&own->name_table, __ATOMIC_ACQUIRE);
  if (t != nullptr) return t;
  Allocator *a = alloc_of(env);
  int st = 0;
  t = hash_create(a, nullptr, objname_hash, objname_equal, set->count, 0, &st);
  // Unnamed objectives are left out, and the first failed insertion ends the loop. With the names
  // "a", "b", "a" a lookup of "a" yields 2.
  for (int32_t i = 0; st == 0 && i < set->count; ++i)
    if (set->names[i] != nullptr) st = hash_insert(a, t, set->names[i], i);
  if (st != 0) {
    hash_free(a, &t);
    return nullptr;
  }
  // Concurrent readers may build it at once; the first one stored is kept.
  HashTable *expected = nullptr;
  // The table is published only if the field is still null. When another thread got there first,
  // the exchange loads that thread's table into expected; the one built here is then freed and the
  // other returned.
  if (__atomic_compare_exchange_n(&own->name_table, &expected, t, false, __ATOMIC_ACQ_REL,
                                  __ATOMIC_ACQUIRE)) {
    own->name_table_alloc = a;
    return t;
  }
  hash_free(a, &t);
  return expected;
}

// A null block counts as a first allocation, so callers can grow arrays that do not exist yet.
void *resize(Allocator *a, void *p, size_t len) {
  return p != nullptr ? zlvsys_realloc(a, p, len) : zlvsys_malloc(a, len);
}

// The copy includes the terminating zero and belongs to the caller; null means memory ran out.
char *copy_text(Allocator *a, const char *text) {
  const size_t len = std::strlen(text) + 1;
  char *c = static_cast<char *>(zlvsys_malloc(a, len));
  if (c != nullptr) std::memcpy(c, text, len);
  return c;
}

// NaN marks a number the caller leaves unchanged, so attributes need no separate flags. Priorities
// are integers and use -1 for the same purpose.
bool given(double v) { return !std::isnan(v); }

// The message text must take exactly one long long argument. The code comes back negated, whether
// or not a text was found: 3006 yields -3006, which is still nonzero and so stops the caller like
// any other status.
int print_error(ZLVENV *env, int code, long long arg) {
  const char *f = error_format(env, code);
  if (f != nullptr) {
    char format[ERROR_TEXT_CAPACITY];
    std::snprintf(format, sizeof format, "%s", f);
    message_printf(env, env_error_channel(env), format, arg);
  }
  return -code;
}

// Sorts a record's entries by column (in place, keeping the order of equal
// columns stable enough for the merge that follows) and drops exact zeros.
void normalise(ObjectiveRecord &r) {
  const int32_t n = r.nzcnt;
  if (n <= 0) return;
  bool sorted = true;
  for (int32_t k = 1; k < n && sorted; ++k) sorted = r.ind[k - 1] <= r.ind[k];
  if (!sorted) {
    // Insertion sort: stable, and entries usually arrive nearly sorted.
    for (int32_t k = 1; k < n; ++k) {
      const int32_t c = r.ind[k];
      const double v = r.val[k];
      int32_t t = k;
      // The strict comparison stops at an equal column, so repeated columns keep their order of
      // arrival: columns 4, 1, 4 become 1, 4, 4 with the first 4 still ahead of the second.
      for (; t > 0 && r.ind[t - 1] > c; --t) {
        r.ind[t] = r.ind[t - 1];
        r.val[t] = r.val[t - 1];
      }
      r.ind[t] = c;
      r.val[t] = v;
    }
  }
  // The write position never passes the read position, so compaction works in place. The arrays
  // are not shrunk, and a record may end with nzcnt 0 while it still owns them.
  int32_t w = 0;
  for (int32_t k = 0; k < n; ++k) {
    if (r.val[k] == 0.0) continue;
    r.ind[w] = r.ind[k];
    r.val[w++] = r.val[k];
  }
  r.nzcnt = w;
}

// Tolerance checks against the limits of a parameter: 1014 below, 1015 above.
int check_tol(ZLVENV *env, int param, double v) {
  if (!given(v)) return 0;
  double def = 0, lo = 0, hi = 0;
  // When the parameter's limits cannot be read, the value is accepted as if there were none.
  if (zlvparams_info_dbl(env, param, &def, &lo, &hi) != 0) return 0;
  if (v < lo) return 1014;
  if (v > hi) return 1015;
  return 0;
}

int check_common(ZLVENV *env, ZLVLP *lp, int32_t objind, double abstol, double reltol,
                 int32_t priority) {
  // The count is 1 for a problem without a set, so index 0 passes before any set exists.
  if (objind < 0 || objind >= zlvmultiobj_count(env, lp)) return 1200;
  int s = check_tol(env, ZLV_PARAM_EPAGAP, abstol);
  if (s == 0) s = check_tol(env, ZLV_PARAM_EPGAP, reltol);
  // A priority of -1 means "leave as it is" and passes. Any other negative one is refused with a
  // message: -2 returns -3006. Zero and above are accepted.
  if (s == 0 && priority != -1 && priority < 0) s = print_error(env, 3006, priority);
  return s;
}

// Under data checking the numbers given are refused as objective
// coefficients are: coefficients must be finite numbers (1225, 1233); a NaN
// attribute is one not given, an infinite one is refused (1233).
int check_given_numbers(ZLVENV *env, int32_t cnt, const double *val, double offset,
                        double weight, double abstol, double reltol) {
  // Data checking counts as off when the parameter cannot be read, because the fallback value is
  // 0.
  if (zlvparams_int_or(env, ZLV_PARAM_DATACHECK, 0) == 0) return 0;
  int s = zlvcheck_finite(env, cnt, val);
  const double attribs[4] = {offset, weight, abstol, reltol};
  if (s == 0) s = zlvcheck_no_infinite(env, 4, attribs);
  return s;
}

// Names a single objective through the array form. An empty string removes the name, since
// zlvmultiobj_set_names stores null for it.
int set_name(ZLVENV *env, ObjectiveSet *set, int32_t i, const char *name) {
  const int32_t idx[1] = {i};
  const char *nm[1] = {name};
  return zlvmultiobj_set_names(env, set, 1, idx, nm);
}

// Copies just the attributes that were given, so one call can change the weight and leave the
// rest. For objective 0 the offset stored here is a copy; the evaluation reads the one in the LP
// data, which callers must update as well.
void store_attribs(ObjectiveRecord &r, double offset, double weight, int32_t priority,
                   double abstol, double reltol) {
  if (given(offset)) r.offset = offset;
  if (given(weight)) r.weight = weight;
  if (priority != -1) r.priority = priority;
  if (given(abstol)) r.abstol = abstol;
  if (given(reltol)) r.reltol = reltol;
}

// Value of objective i at x over all columns.
double value_at(const ZLVLP *lp, const ObjectiveSet *set, int32_t i, const double *x,
                const double *obj, int32_t n) {
  // The result carries no weight; callers that blend objectives multiply by it themselves. The set
  // may be null for objective 0 only, which is evaluated from the LP data: offset 5, coefficients
  // 2 and 3 and x = (1, 4) give 5 + 2 + 12 = 19.
  if (i == 0) {
    double v = lp->lpdata->objoffset;
    for (int32_t j = 0; j < n; ++j) v += obj[j] * x[j];
    return v;
  }
  const ObjectiveRecord &r = set->records[i];
  double v = r.offset;
  for (int32_t k = 0; k < r.nzcnt; ++k) v += r.val[k] * x[r.ind[k]];
  return v;
}

// The current x and the dense objective of all columns, in arrays of the
// environment's allocator that the caller frees.
int read_point(ZLVENV *env, ZLVLP *lp, double **x, double **obj) {
  *x = *obj = nullptr;
  // The synchronisation comes before the column count is read, because both arrays are sized by
  // that count.
  int s = cache_sync_lp(env, lp);
  if (s != 0) return s;
  const int32_t n = lp->lpdata->cols;
  Allocator *a = alloc_of(env);
  *x = static_cast<double *>(zlvsys_calloc(a, size_t(n > 0 ? n : 1), sizeof(double)));
  *obj = static_cast<double *>(zlvsys_calloc(a, size_t(n > 0 ? n : 1), sizeof(double)));
  // Nothing is released here on failure. The caller frees both pointers whatever the status, which
  // works because they were set to null at the start.
  if (*x == nullptr || *obj == nullptr) return 1001;
  // With no columns the solution still has to exist.
  s = solution_getx(env, lp, *x, 0, n - 1);
  if (s == 0 && n > 0) s = query_getobj(env, lp, *obj, 0, n - 1);
  return s;
}

// Work of evaluating objective i: two units per column for objective 0,
// three per stored entry for a secondary objective.
uint64_t value_work(const ZLVLP *lp, const ObjectiveSet *set, int32_t i) {
  if (i == 0) return uint64_t(lp->lpdata->cols) * 2;
  return uint64_t(set->records[i].nzcnt) * 3;
}

}  // namespace

// ---- construction -------------------------------------------------------------

int zlvmultiobj_new(ZLVENV *env, ObjectiveSet **out, int32_t count) {
  *out = nullptr;
  // The problem layer's table for the set, in place before the set.
  zlvmultiobj_register_slot();
  Allocator *a = alloc_of(env);
  ObjectiveSet *set = static_cast<ObjectiveSet *>(zlvsys_calloc(a, 1, sizeof(ObjectiveSet)));
  if (set == nullptr) return 1001;
  if (count > 0) {
    set->records =
        static_cast<ObjectiveRecord *>(zlvsys_malloc(a, size_t(count) * sizeof(ObjectiveRecord)));
    if (set->records == nullptr) {
      zlvsys_free(a, &set);
      return 1001;
    }
    // The record block comes from malloc and holds garbage until this loop fills it, while the set
    // itself was zeroed and so starts without names or a name table. With a count of 0 the records
    // pointer stays null.
    for (int32_t i = 0; i < count; ++i) set->records[i] = defobj;
  }
  set->count = count;
  *out = set;
  return 0;
}

// Builds a complete set from packed arrays, and writes out only on success. Any attribute array
// may be null, which leaves the defaults. The entries of objective c are begins[c] up to, but not
// including, begins[c + 1]: with begins 0, 0, 2, 5 objective 1 takes entries 0 and 1, objective 2
// takes entries 2 to 4. The range of objective 0 is skipped, as its coefficients belong to the
// problem.
int zlvmultiobj_build(ZLVENV *env, ObjectiveSet **out, int32_t count, const int64_t *begins,
                      const int32_t *ind, const double *val, const double *offsets,
                      const double *weights, const int32_t *priorities, const double *abstols,
                      const double *reltols, const char *const *names) {
  ObjectiveSet *set = nullptr;
  int s = zlvmultiobj_new(env, &set, count);
  if (s != 0) return s;
  Allocator *a = alloc_of(env);
  for (int32_t c = 0; s == 0 && c < count; ++c) {
    ObjectiveRecord &r = set->records[c];
    if (offsets != nullptr) r.offset = offsets[c];
    if (weights != nullptr) r.weight = weights[c];
    if (priorities != nullptr) r.priority = priorities[c];
    if (abstols != nullptr) r.abstol = abstols[c];
    if (reltols != nullptr) r.reltol = reltols[c];
    if (c == 0 || begins == nullptr) continue;
    const int64_t b = begins[c], e = begins[c + 1];
    if (e <= b) continue;
    // A record counts its entries in 32 bits, so a longer range is reported as out of memory
    // before the narrowing cast.
    if (e - b > INT32_MAX) {
      s = 1001;
      break;
    }
    const int32_t n = int32_t(e - b);
    r.ind = static_cast<int32_t *>(zlvsys_malloc(a, size_t(n) * sizeof(int32_t)));
    r.val = static_cast<double *>(zlvsys_malloc(a, size_t(n) * sizeof(double)));
    // If just one of the two allocations succeeded, the record already owns it, and freeing the
    // set at the end releases it.
    if (r.ind == nullptr || r.val == nullptr) {
      s = 1001;
      break;
    }
    std::memcpy(r.ind, ind + b, size_t(n) * sizeof(int32_t));
    std::memcpy(r.val, val + b, size_t(n) * sizeof(double));
    r.nzcnt = n;
    // Sorting first is what brings repeated columns together for the merge below.
    normalise(r);
    // Repeated columns are adjacent now: one entry with their sum. Kept
    // (the query would read back one of the repeated values while the
    // objective counts them all): the record holds each column once.
    int32_t w = 0;
    for (int32_t k = 0; k < r.nzcnt; ++k) {
      if (w > 0 && r.ind[w - 1] == r.ind[k]) {
        r.val[w - 1] += r.val[k];
      } else {
        r.ind[w] = r.ind[k];
        r.val[w++] = r.val[k];
      }
    }
    r.nzcnt = w;
    // The second pass removes sums that cancelled out. Entries (3, 2), (1, 1), (3, -2) sort to (1,
    // 1), (3, 2), (3, -2), merge to (1, 1), (3, 0), and end as (1, 1).
    normalise(r);
  }
  if (s == 0 && names != nullptr && count > 0) {
    for (int32_t c = 0; s == 0 && c < count; ++c) {
      // Skipping empty names means that a list with nothing but empty names creates no names
      // array, and zlvmultiobj_has_names keeps answering no.
      if (names[c] == nullptr || names[c][0] == 0) continue;
      s = set_name(env, set, c, names[c]);
    }
  }
  if (s != 0) {
    zlvmultiobj_free(env, &set);
    return s;
  }
  *out = set;
  return 0;
}

void zlvmultiobj_free_names(ZLVENV *env, ObjectiveSet *set) {
  load_drop_objective_name_table(set);
  if (set == nullptr || set->names == nullptr) return;
  Allocator *a = alloc_of(env);
  // The loop runs over the current count, so names have to be released before the count is lowered
  // or the set is freed.
  for (int32_t i = 0; i < set->count; ++i) zlvsys_free(a, &set->names[i]);
  zlvsys_free(a, &set->names);
}

// Releases the coefficients but keeps the offset, weight, priority, tolerances and the record
// itself. Setting nzcnt to 0 makes loops over the entries skip the record from then on.
void zlvmultiobj_free_index(ZLVENV *env, ObjectiveRecord *rec) {
  if (rec == nullptr) return;
  Allocator *a = alloc_of(env);
  zlvsys_free(a, &rec->ind);
  zlvsys_free(a, &rec->val);
  rec->nzcnt = 0;
}

// The contents go before the set itself, since both loops need its count and pointers. A null
// pointer, or a pointer to null, is accepted.
void zlvmultiobj_free(ZLVENV *env, ObjectiveSet **pset) {
  if (pset == nullptr || *pset == nullptr) return;
  ObjectiveSet *set = *pset;
  for (int32_t i = 0; i < set->count; ++i) zlvmultiobj_free_index(env, &set->records[i]);
  zlvmultiobj_free_names(env, set);
  Allocator *a = alloc_of(env);
  zlvsys_free(a, &set->records);
  zlvsys_free(a, pset);
}

// Reduces the set to one objective with default attributes. The name of objective 0 survives, and
// the names array keeps its old length with just slot 0 in use. A null or empty set is left alone.
void zlvmultiobj_free_secondary(ZLVENV *env, ObjectiveSet *set) {
  if (set == nullptr || set->count < 1) return;
  load_drop_objective_name_table(set);
  Allocator *a = alloc_of(env);
  for (int32_t i = 1; i < set->count; ++i) {
    zlvmultiobj_free_index(env, &set->records[i]);
    if (set->names != nullptr) zlvsys_free(a, &set->names[i]);
  }
  set->count = 1;
  set->records[0] = defobj;
}

// Makes an independent copy of the first max objectives; a negative max, or one above the count,
// copies them all. A null source gives a null copy and status 0.
int zlvmultiobj_clone(ZLVENV *env, ObjectiveSet **out, const ObjectiveSet *src, int32_t max) {
  *out = nullptr;
  if (src == nullptr) return 0;
  const int32_t n = max < 0 || max > src->count ? src->count : max;
  ObjectiveSet *set = nullptr;
  int s = zlvmultiobj_new(env, &set, n);
  if (s != 0) return s;
  Allocator *a = alloc_of(env);
  for (int32_t i = 0; s == 0 && i < n; ++i) {
    ObjectiveRecord &r = set->records[i];
    // The assignment copies the source's array pointers too. They are cleared before anything can
    // fail, because freeing the half-built clone would otherwise release the source's arrays.
    r = src->records[i];
    r.ind = nullptr;
    r.val = nullptr;
    if (i > 0 && r.nzcnt > 0) {
      r.ind = static_cast<int32_t *>(zlvsys_malloc(a, size_t(r.nzcnt) * sizeof(int32_t)));
      r.val = static_cast<double *>(zlvsys_malloc(a, size_t(r.nzcnt) * sizeof(double)));
      if (r.ind == nullptr || r.val == nullptr) {
        s = 1001;
        break;
      }
      std::memcpy(r.ind, src->records[i].ind, size_t(r.nzcnt) * sizeof(int32_t));
      std::memcpy(r.val, src->records[i].val, size_t(r.nzcnt) * sizeof(double));
    } else {
      // Objective 0 ends up without entries here whatever the source record says, since its
      // coefficients are kept in the LP data.
      r.nzcnt = 0;
    }
  }
  if (s == 0 && src->names != nullptr && n > 0) {
    // Zeroed slots stand for unnamed objectives, and they let the cleanup free a names array that
    // was only partly copied.
    set->names = static_cast<char **>(zlvsys_calloc(a, size_t(n), sizeof(char *)));
    if (set->names == nullptr) s = 1001;
    for (int32_t i = 0; s == 0 && i < n; ++i)
      if (src->names[i] != nullptr && (set->names[i] = copy_text(a, src->names[i])) == nullptr)
        s = 1001;
  }
  if (s != 0) {
    zlvmultiobj_free(env, &set);
    return s;
  }
  *out = set;
  return 0;
}

// Compares names alone, not coefficients or attributes. A set with a names array differs from one
// without, even if all its names are empty. Between two sets without names the counts are not
// compared, so 2 and 5 unnamed objectives give 0. Inside two names arrays, a missing name equals
// an empty one.
int zlvmultiobj_differ(const ObjectiveSet *a, const ObjectiveSet *b) {
  if ((a == nullptr) != (b == nullptr)) return 1;
  if (a == nullptr) return 0;
  if ((a->names == nullptr) != (b->names == nullptr)) return 1;
  if (a->names == nullptr) return 0;
  if (a->count != b->count) return 1;
  for (int32_t i = 0; i < a->count; ++i) {
    const char *x = a->names[i] != nullptr ? a->names[i] : "";
    const char *y = b->names[i] != nullptr ? b->names[i] : "";
    if (std::strcmp(x, y) != 0) return 1;
  }
  return 0;
}

// Every editing function goes through here to get a set it can write to. The new set holds one
// default objective, so creating it does not change what the problem means, and the LP data owns
// it.
int zlvmultiobj_ensure(ZLVENV *env, ZLVLP *lp, ObjectiveSet **out) {
  LpData *d = lp->lpdata;
  if (d->objset == nullptr) {
    int s = zlvmultiobj_new(env, &d->objset, 1);
    if (s != 0) return s;
  }
  *out = d->objset;
  return 0;
}

// Takes over the caller's arrays and clears the caller's pointers, so that ownership is not
// shared. The set's previous arrays are overwritten without being freed, so it must be empty or
// detached beforehand.
void zlvmultiobj_attach(ObjectiveSet *set, int32_t count, ObjectiveRecord **records,
                        char ***names) {
  load_drop_objective_name_table(set);
  set->count = count;
  set->records = *records;
  set->names = names != nullptr ? *names : nullptr;
  *records = nullptr;
  if (names != nullptr) *names = nullptr;
}

// The reverse of zlvmultiobj_attach: the caller becomes owner of both arrays and the set stays
// behind as an empty shell. The name table goes first, because its indices refer to names that are
// leaving.
void zlvmultiobj_detach(ObjectiveSet *set, int32_t *count, ObjectiveRecord **records,
                        char ***names) {
  load_drop_objective_name_table(set);
  *count = set->count;
  *records = set->records;
  *names = set->names;
  set->count = 0;
  set->records = nullptr;
  set->names = nullptr;
}

// ---- reading ------------------------------------------------------------------

int32_t zlvmultiobj_size(const ObjectiveSet *set) { return set != nullptr ? set->count : 0; }

// Neither the set nor the index is checked. The pointer holds until the records array is resized,
// as zlvmultiobj_setnumobjs may do.
ObjectiveRecord *zlvmultiobj_objective(ObjectiveSet *set, int32_t i) { return &set->records[i]; }

int64_t zlvmultiobj_total_nonzeros(const ObjectiveSet *set) {
  int64_t n = 0;
  for (int32_t i = 1; set != nullptr && i < set->count; ++i) n += set->records[i].nzcnt;
  return n;
}

// A missing set counts as one objective here, unlike in zlvmultiobj_size, which reports 0 for it.
// Range checks on objective indices use this count.
int32_t zlvmultiobj_count(ZLVENV *, const ZLVLP *lp) {
  const ObjectiveSet *set = lp->lpdata->objset;
  return set != nullptr ? set->count : 1;
}

// Counts a priority where it first occurs by looking back over the earlier records: 2, 0, 2, 1
// gives 3. The search is quadratic in the number of objectives.
int32_t zlvmultiobj_set_num_priorities(const ObjectiveSet *set) {
  if (set == nullptr) return 0;
  int32_t n = 0;
  for (int32_t i = 0; i < set->count; ++i) {
    bool seen = false;
    for (int32_t k = 0; k < i && !seen; ++k)
      seen = set->records[k].priority == set->records[i].priority;
    if (!seen) ++n;
  }
  return n;
}

int32_t zlvmultiobj_num_priorities(ZLVENV *, const ZLVLP *lp) {
  if (lp == nullptr || lp->lpdata == nullptr) return 0;
  // A problem without a set has its one default objective.
  return lp->lpdata->objset != nullptr ? zlvmultiobj_set_num_priorities(lp->lpdata->objset) : 1;
}

// A single objective still counts as multi-objective once its weight, priority or a tolerance
// leaves the default. The negated comparisons make a NaN count as changed too. The offset is not
// tested, since for objective 0 it is a plain LP property. Saving uses this answer to decide
// whether to write the section.
int zlvmultiobj_is_multiobj(const ZLVLP *lp) {
  if (lp == nullptr || lp->lpdata == nullptr || lp->lpdata->objset == nullptr) return 0;
  const ObjectiveSet *set = lp->lpdata->objset;
  if (set->count > 1) return 1;
  if (set->count < 1) return 0;
  const ObjectiveRecord &r = set->records[0];
  return !(r.weight == 1.0) || r.priority != 0 || !(r.abstol == 0.0) || !(r.reltol == 0.0);
}

int zlvmultiobj_is_multiobj_pair(ZLVENV *env, const ZLVLP *lp) {
  return env != nullptr && lp != nullptr && zlvmultiobj_is_multiobj(lp);
}

int zlvmultiobj_has_names(const ObjectiveSet *set) { return set != nullptr && set->names != nullptr; }

const char *zlvmultiobj_name(const ObjectiveSet *set, int32_t i) {
  if (set == nullptr || set->names == nullptr || i < 0 || i >= set->count) return nullptr;
  return set->names[i];
}

// Small sets are scanned from the end and larger ones go through the hash table, and both find the
// last index of a repeated name. A table that already exists is used whatever the count. The
// result -1 means not found, but also that memory for the table ran out.
int32_t zlvmultiobj_index_by_name(ZLVENV *env, const ObjectiveSet *set, const char *name) {
  if (set == nullptr || set->names == nullptr || name == nullptr) return -1;
  if (set->count > kNameTableAbove || set->name_table != nullptr) {
    const HashTable *t = name_table_of(env, set);
    return t != nullptr ? hash_find(t, name) : -1;
  }
  for (int32_t i = set->count - 1; i >= 0; --i)
    if (set->names[i] != nullptr && std::strcmp(set->names[i], name) == 0) return i;
  return -1;
}

// Both ends are included and clamped to the set, and a negative last means up to the end. The
// length leaves out the terminating zero, so a buffer needs one byte more: "cost" and "risk10"
// give 6.
int64_t zlvmultiobj_max_name_length(const ObjectiveSet *set, int32_t first, int32_t last) {
  if (set == nullptr || set->names == nullptr) return 0;
  if (first < 0) first = 0;
  if (last < 0 || last >= set->count) last = set->count - 1;
  int64_t m = 0;
  for (int32_t i = first; i <= last; ++i)
    if (set->names[i] != nullptr) m = std::max<int64_t>(m, int64_t(std::strlen(set->names[i])));
  return m;
}

// Without a set the defaults are returned whatever the index is; with one, the index must already
// be checked. Any output pointer may be null.
void zlvmultiobj_get_fields(const ObjectiveSet *set, int32_t i, double *offset, double *weight,
                            int32_t *priority, double *abstol, double *reltol) {
  const ObjectiveRecord &r = set != nullptr ? set->records[i] : defobj;
  if (offset != nullptr) *offset = r.offset;
  if (weight != nullptr) *weight = r.weight;
  if (priority != nullptr) *priority = r.priority;
  if (abstol != nullptr) *abstol = r.abstol;
  if (reltol != nullptr) *reltol = r.reltol;
}

// ---- names and coefficients ---------------------------------------------------

int zlvmultiobj_set_names(ZLVENV *env, ObjectiveSet *set, int32_t n, const int32_t *indices,
                          const char *const *names) {
  // Indices are all checked before the first change, so a bad one leaves the set untouched.
  if (n <= 0) return 1003;
  if (indices == nullptr || names == nullptr) return 1004;
  for (int32_t k = 0; k < n; ++k)
    if (indices[k] < 0 || indices[k] >= set->count) return 1200;
  load_drop_objective_name_table(set);
  Allocator *a = alloc_of(env);
  if (set->names == nullptr) {
    set->names = static_cast<char **>(
        zlvsys_calloc(a, size_t(set->count > 0 ? set->count : 1), sizeof(char *)));
    if (set->names == nullptr) return 1001;
  }
  for (int32_t k = 0; k < n; ++k) {
    char *c = nullptr;
    if (names[k] != nullptr && names[k][0] != 0) {
      // The new copy is made before the old name is freed. If memory runs out this slot keeps its
      // old name, though slots handled earlier have already changed. It also lets a caller pass a
      // string that belongs to the set itself.
      c = copy_text(a, names[k]);
      if (c == nullptr) return 1001;
    }
    zlvsys_free(a, &set->names[indices[k]]);
    set->names[indices[k]] = c;
  }
  return 0;
}

// Adds an entry at the end without checking the column or keeping the order, so the record needs
// normalising afterwards. The caller keeps the capacity between calls, starting from 0 for a
// record without arrays.
int zlvmultiobj_append_coef(ZLVENV *env, ObjectiveRecord *rec, int32_t *capacity, int32_t col,
                            double value) {
  Allocator *a = alloc_of(env);
  if (rec->nzcnt >= *capacity) {
    // Capacity grows by a fifth plus 100: 0, 100, 220, 364 and so on, up to the 32-bit limit. Once
    // that limit is reached no growth is possible and 1001 is returned.
    int64_t cap = *capacity == 0 ? 100 : int64_t(double(*capacity) * 1.2 + 100);
    if (cap > INT32_MAX) cap = INT32_MAX;
    if (cap <= *capacity) return 1001;
    void *pi = resize(a, rec->ind, size_t(cap) * sizeof(int32_t));
    if (pi == nullptr) return 1001;
    // The moved block is stored back at once, so the record owns a valid pointer even if growing
    // the values fails next. The capacity is raised only after both arrays have grown.
    rec->ind = static_cast<int32_t *>(pi);
    void *pv = resize(a, rec->val, size_t(cap) * sizeof(double));
    if (pv == nullptr) return 1001;
    rec->val = static_cast<double *>(pv);
    *capacity = int32_t(cap);
  }
  rec->ind[rec->nzcnt] = col;
  rec->val[rec->nzcnt++] = value;
  return 0;
}

void zlvmultiobj_drop_small(ObjectiveSet *set, DetClock *clock, double threshold) {
  // Written as a negated comparison so that a NaN threshold, like a negative one, changes nothing.
  if (set == nullptr || !(threshold >= 0.0)) return;
  uint64_t work = uint64_t(set->count);
  for (int32_t i = 1; i < set->count; ++i) {
    ObjectiveRecord &r = set->records[i];
    int32_t w = 0;
    for (int32_t k = 0; k < r.nzcnt; ++k) {
      const double a = std::fabs(r.val[k]);
      // A positive threshold drops magnitudes strictly below it: with 0.1, an entry of -0.05 goes
      // and one of 0.1 stays. The comparison with 0 is separate because no magnitude is below 0,
      // yet exact zeros should still go.
      if (threshold > 0.0 ? a < threshold : a == 0.0) continue;
      r.ind[w] = r.ind[k];
      r.val[w++] = r.val[k];
    }
    // The work is charged by the entries scanned, so it is added before nzcnt is lowered.
    work += 3 * uint64_t(r.nzcnt);
    r.nzcnt = w;
  }
  if (clock != nullptr) detclock_charge(clock, work);
}

// Sorts and drops zeros in the secondary objectives. Repeated columns are not merged and stay as
// separate entries.
void zlvmultiobj_normalise(ObjectiveSet *set) {
  if (set == nullptr) return;
  for (int32_t i = 1; i < set->count; ++i) normalise(set->records[i]);
}

// ---- column upkeep ----------------------------------------------------------------

void zlvmultiobj_remap_columns(ZLVENV *env, ZLVLP *lp, const int32_t *map) {
  ObjectiveSet *set = lp->lpdata->objset;
  if (set == nullptr) return;
  uint64_t work = uint64_t(set->count);
  for (int32_t i = 1; i < set->count; ++i) {
    ObjectiveRecord &r = set->records[i];
    int32_t w = 0;
    for (int32_t k = 0; k < r.nzcnt; ++k) {
      // The map gives each old column its new index, or a negative number if it is gone: with 0,
      // -1, 1, entries in columns 0, 1, 2 become entries in 0 and 1. Nothing is sorted afterwards,
      // so the indices of the surviving columns must rise with the old ones for the entries to
      // stay sorted.
      const int32_t j = map[r.ind[k]];
      if (j < 0) continue;
      r.ind[w] = j;
      r.val[w++] = r.val[k];
    }
    work += 3 * uint64_t(r.nzcnt);
    r.nzcnt = w;
  }
  detmt_charge(env, work);
}

void zlvmultiobj_delete_column_range(ZLVENV *env, ZLVLP *lp, int32_t first, int32_t last) {
  ObjectiveSet *set = lp->lpdata->objset;
  if (set == nullptr || last < first) return;
  const int32_t gone = last - first + 1;
  uint64_t work = uint64_t(set->count);
  for (int32_t i = 1; i < set->count; ++i) {
    ObjectiveRecord &r = set->records[i];
    // Sorted entries fall into three runs: those before the range stay, those inside are skipped,
    // those after move down by the width of the range. Deleting columns 2 to 3 turns columns 1, 2,
    // 5 into 1, 3. Unsorted entries would end up in the wrong run.
    int32_t k = 0;
    while (k < r.nzcnt && r.ind[k] < first) ++k;
    int32_t w = k;
    while (k < r.nzcnt && r.ind[k] <= last) ++k;
    for (; k < r.nzcnt; ++k) {
      r.ind[w] = r.ind[k] - gone;
      r.val[w++] = r.val[k];
    }
    work += 3 * uint64_t(r.nzcnt);
    r.nzcnt = w;
  }
  detmt_charge(env, work);
}

namespace {

// Heap sort of a record's entries by column, in place: a permutation
// leaves them in any order, where an insertion sort would be quadratic.
void sift_down(int32_t *ind, double *val, int32_t root, int32_t n) {
  // Restores a max-heap over the first n entries when only the root may be too small: the root is
  // swapped with its larger child until neither child exceeds it. Values move along with their
  // columns.
  for (;;) {
    int32_t c = 2 * root + 1;
    if (c >= n) return;
    if (c + 1 < n && ind[c + 1] > ind[c]) ++c;
    if (ind[root] >= ind[c]) return;
    std::swap(ind[root], ind[c]);
    std::swap(val[root], val[c]);
    root = c;
  }
}

void sort_by_column(int32_t *ind, double *val, int32_t n) {
  // Starts at the last entry that has a child and works back to the root, which turns the array
  // into a heap.
  for (int32_t r = n / 2 - 1; r >= 0; --r) sift_down(ind, val, r, n);
  // The largest remaining column moves to position e, and the heap shrinks to the e entries before
  // it. Equal columns may change order, which does not matter for a permutation of distinct
  // columns.
  for (int32_t e = n - 1; e > 0; --e) {
    std::swap(ind[0], ind[e]);
    std::swap(val[0], val[e]);
    sift_down(ind, val, 0, e);
  }
}

}  // namespace

void zlvmultiobj_permute_columns(ZLVENV *env, ObjectiveSet *set, const int32_t *perm) {
  if (set == nullptr) return;
  uint64_t work = uint64_t(set->count);
  for (int32_t i = 1; i < set->count; ++i) {
    ObjectiveRecord &r = set->records[i];
    bool sorted = true;
    for (int32_t k = 0; k < r.nzcnt; ++k) {
      // The permutation gives the new index of each old column. The previous entry is already
      // renumbered when the next line compares the two, so one pass also finds out whether sorting
      // is needed: with 2, 0, 1, columns 0 and 1 become 2 and 0 and are then sorted to 0, 2.
      r.ind[k] = perm[r.ind[k]];
      if (k > 0 && r.ind[k - 1] > r.ind[k]) sorted = false;
    }
    if (!sorted) sort_by_column(r.ind, r.val, r.nzcnt);
    work += 3 * uint64_t(r.nzcnt);
  }
  detmt_charge(env, work);
}

// ---- callable operations --------------------------------------------------------

int zlvmultiobj_setnumobjs(ZLVENV *env, ZLVLP *lp, int32_t n) {
  if (n <= 0) return 1003;
  ObjectiveSet *set = nullptr;
  int s = zlvmultiobj_ensure(env, lp, &set);
  if (s != 0) return s;
  Allocator *a = alloc_of(env);
  const int32_t m = set->count;
  if (n != m) load_drop_objective_name_table(set);
  // Shrinking frees what the dropped objectives own and lowers the count, but leaves the arrays at
  // their old length.
  if (n < m) {
    for (int32_t i = n; i < m; ++i) {
      zlvmultiobj_free_index(env, &set->records[i]);
      if (set->names != nullptr) zlvsys_free(a, &set->names[i]);
    }
    set->count = n;
  } else if (n > m) {
    void *p = resize(a, set->records, size_t(n) * sizeof(ObjectiveRecord));
    if (p == nullptr) return 1001;
    // The new block is stored before the names are resized. If that second step fails, the set
    // keeps its old count with some spare room in the records, and remains consistent because the
    // count is raised last.
    set->records = static_cast<ObjectiveRecord *>(p);
    if (set->names != nullptr) {
      void *q = resize(a, set->names, size_t(n) * sizeof(char *));
      if (q == nullptr) return 1001;
      set->names = static_cast<char **>(q);
      for (int32_t i = m; i < n; ++i) set->names[i] = nullptr;
    }
    for (int32_t i = m; i < n; ++i) set->records[i] = defobj;
    set->count = n;
  }
  freezer_invalidate(env, lp, 17);
  return 0;
}

// Replaces all coefficients of one objective, so columns not listed become zero, and updates the
// attributes that are given. Indices and numbers are checked first, and the set is created only
// after that, so a refused call leaves the problem unchanged.
int zlvmultiobj_setobj(ZLVENV *env, ZLVLP *lp, int32_t objind, int32_t cnt, const int32_t *ind,
                       const double *val, double offset, double weight, int32_t priority,
                       double abstol, double reltol, const char *name) {
  if (!ouris_is_problem(lp)) return 1009;
  if (!ouris_is_single_problem(lp)) return 1023;
  int s = cache_sync_lp(env, lp);
  if (s != 0) return s;
  if (cnt < 0) return 1003;
  if (cnt > 0 && (ind == nullptr || val == nullptr)) return 1004;
  s = check_common(env, lp, objind, abstol, reltol, priority);
  if (s != 0) return s;
  // Columns are checked before anything changes.
  const int32_t n = lp->lpdata->cols;
  for (int32_t k = 0; k < cnt; ++k)
    if (ind[k] < 0 || ind[k] >= n) return 1200;
  s = check_given_numbers(env, cnt, val, offset, weight, abstol, reltol);
  if (s != 0) return s;
  ObjectiveSet *set = nullptr;
  s = zlvmultiobj_ensure(env, lp, &set);
  if (s != 0) return s;
  freezer_invalidate(env, lp, 17);
  Allocator *a = alloc_of(env);
  if (objind == 0) {
    // The dense array starts at zero, so writing all n columns also clears those not listed. A
    // column given twice keeps its last value.
    double *dense = static_cast<double *>(zlvsys_calloc(a, size_t(n > 0 ? n : 1), sizeof(double)));
    int32_t *all = static_cast<int32_t *>(zlvsys_malloc(a, size_t(n > 0 ? n : 1) * sizeof(int32_t)));
    if (dense == nullptr || all == nullptr) s = 1001;
    for (int32_t j = 0; s == 0 && j < n; ++j) all[j] = j;
    for (int32_t k = 0; s == 0 && k < cnt; ++k) dense[ind[k]] = val[k];
    if (s == 0 && n > 0) s = uchange_chgobj(env, lp, n, all, dense);
    zlvsys_free(a, &dense);
    zlvsys_free(a, &all);
    if (s == 0 && given(offset)) s = uchange_chgobjoffset(env, lp, offset);
    if (s != 0) return s;
  } else {
    // Works on a copy of the record and prepares the new arrays before the old ones are freed, so
    // running out of memory leaves the old coefficients in place.
    ObjectiveRecord r = set->records[objind];
    int32_t *ni = nullptr;
    double *nv = nullptr;
    if (cnt > 0) {
      ni = static_cast<int32_t *>(zlvsys_malloc(a, size_t(cnt) * sizeof(int32_t)));
      nv = static_cast<double *>(zlvsys_malloc(a, size_t(cnt) * sizeof(double)));
      if (ni == nullptr || nv == nullptr) {
        zlvsys_free(a, &ni);
        zlvsys_free(a, &nv);
        return 1001;
      }
      // Kept: sorted by column (stable), a repeated column keeping its last
      // value as in objective 0. The deletion of a column range relies on
      // sorted entries, and a repeated column would count twice in the
      // objective while the query reads back one of its values.
      std::memcpy(ni, ind, size_t(cnt) * sizeof(int32_t));
      std::memcpy(nv, val, size_t(cnt) * sizeof(double));
      // Zeros are dropped only after the merge, so a zero given last wins.
      for (int32_t k = 1; k < cnt; ++k) {
        const int32_t c = ni[k];
        const double v = nv[k];
        int32_t t = k;
        for (; t > 0 && ni[t - 1] > c; --t) {
          ni[t] = ni[t - 1];
          nv[t] = nv[t - 1];
        }
        ni[t] = c;
        nv[t] = v;
      }
      int32_t w = 0;
      for (int32_t k = 0; k < cnt; ++k) {
        // A later value replaces the earlier one, unlike in zlvmultiobj_build, which adds them.
        // Entries (3, 5), (1, 2), (3, 0) sort to (1, 2), (3, 5), (3, 0), merge to (1, 2), (3, 0),
        // and the final normalise leaves (1, 2).
        if (w > 0 && ni[w - 1] == ni[k]) {
          nv[w - 1] = nv[k];
        } else {
          ni[w] = ni[k];
          nv[w++] = nv[k];
        }
      }
      cnt = w;
    }
    zlvmultiobj_free_index(env, &r);
    r.ind = ni;
    r.val = nv;
    r.nzcnt = cnt;
    normalise(r);
    if (r.nzcnt == 0) zlvmultiobj_free_index(env, &r);
    // Until this assignment the stored record still points at the freed arrays, so nothing between
    // the release and here may read it.
    set->records[objind] = r;
  }
  store_attribs(set->records[objind], offset, weight, priority, abstol, reltol);
  // A null name leaves the current one alone, while an empty string removes it.
  if (name != nullptr) s = set_name(env, set, objind, name);
  return s;
}

int zlvmultiobj_chgattribs(ZLVENV *env, ZLVLP *lp, int32_t objind, double offset, double weight,
                           int32_t priority, double abstol, double reltol, const char *name) {
  if (!ouris_is_problem(lp)) return 1009;
  if (!ouris_is_single_problem(lp)) return 1023;
  int s = check_common(env, lp, objind, abstol, reltol, priority);
  if (s == 0) s = check_given_numbers(env, 0, nullptr, offset, weight, abstol, reltol);
  if (s != 0) return s;
  ObjectiveSet *set = nullptr;
  s = zlvmultiobj_ensure(env, lp, &set);
  if (s != 0) return s;
  freezer_invalidate(env, lp, 17);
  store_attribs(set->records[objind], offset, weight, priority, abstol, reltol);
  if (name != nullptr) s = set_name(env, set, objind, name);
  // The offset of objective 0 must also reach the LP data, because evaluation and
  // zlvmultiobj_getobj read it there rather than from the record.
  if (s == 0 && objind == 0 && given(offset)) s = uchange_chgobjoffset(env, lp, offset);
  return s;
}

int zlvmultiobj_check_solve_data(ZLVENV *env, const ObjectiveSet *set) {
  if (set == nullptr) return 0;
  uint64_t work = 0;
  int s = 0;
  for (int32_t i = 0; i < set->count && s == 0; ++i) {
    const ObjectiveRecord &r = set->records[i];
    // Objective 0's coefficients and offset are the problem's own, checked with it.
    const double attribs[4] = {r.weight, r.abstol, r.reltol, r.offset};
    // The offset is last in the array so that a count of 3 leaves it out for objective 0. Here a
    // NaN is refused as well: in stored data it no longer means "not given".
    s = zlvcheck_finite(env, i == 0 ? 3 : 4, attribs);
    if (s == 0 && i > 0) s = zlvcheck_finite(env, r.nzcnt, r.val);
    work += uint64_t(r.nzcnt) + 4;
  }
  detmt_charge(env, work);
  return s;
}

// ---- queries ----------------------------------------------------------------------

int zlvmultiobj_getobj(ZLVENV *env, ZLVLP *lp, const char *routine, int32_t objind, double *coef,
                       int32_t begin, int32_t end, double *offset, double *weight,
                       int32_t *priority, double *abstol, double *reltol) {
  int s = cache_sync_lp(env, lp);
  if (s != 0) return s;
  const int32_t n = lp->lpdata->cols;
  // The range is inclusive at both ends. An empty one, with end below begin, needs no coefficient
  // array, which lets a caller ask for the attributes alone.
  if (!api_check_range(env, routine, begin, end, 0, n)) return 1200;
  if (coef == nullptr && end >= begin) return 1004;
  if (objind < 0 || objind >= zlvmultiobj_count(env, lp)) return 1200;
  const ObjectiveSet *set = lp->lpdata->objset;
  zlvmultiobj_get_fields(set, objind, offset, weight, priority, abstol, reltol);
  if (objind == 0) {
    if (end >= begin) s = query_getobj(env, lp, coef, begin, end);
    // Replaces the offset taken from the record a few lines above, since the one in the LP data is
    // the one in force for objective 0.
    if (offset != nullptr) *offset = lp->lpdata->objoffset;
    return s;
  }
  if (coef == nullptr) return 0;
  // The sparse entries are spread over a zeroed dense range. For columns 2 to 4 and a single entry
  // of 7 in column 3, coef becomes 0, 7, 0. The set cannot be null here, because without one only
  // index 0 passes the check.
  std::fill(coef, coef + (end - begin + 1), 0.0);
  const ObjectiveRecord &r = set->records[objind];
  for (int32_t k = 0; k < r.nzcnt; ++k)
    if (r.ind[k] >= begin && r.ind[k] <= end) coef[r.ind[k] - begin] = r.val[k];
  return 0;
}

int zlvmultiobj_getname(ZLVENV *env, ZLVLP *lp, int32_t objind, char *buffer, int64_t space,
                        int64_t *surplus) {
  if (surplus != nullptr) *surplus = 0;
  if (objind < 0 || objind >= zlvmultiobj_count(env, lp)) return 1200;
  const char *name = zlvmultiobj_name(lp->lpdata->objset, objind);
  return query_copy_name(name, buffer, space, surplus);
}

int zlvmultiobj_getindex(ZLVENV *env, ZLVLP *lp, const char *name, int32_t *index) {
  int s = cache_sync_lp(env, lp);
  if (s != 0) return s;
  const int32_t i = zlvmultiobj_index_by_name(env, lp->lpdata->objset, name);
  // A name that is not found gives 1210 and leaves the output index untouched.
  if (i < 0) return 1210;
  *index = i;
  return 0;
}

// Gives the plain value at the current solution, without the weight. Both arrays are released on
// success and failure alike, as read_point leaves them to its caller.
int zlvmultiobj_getobjval(ZLVENV *env, ZLVLP *lp, int32_t objind, double *value) {
  if (objind < 0 || objind >= zlvmultiobj_count(env, lp)) return 1200;
  double *x = nullptr, *obj = nullptr;
  int s = read_point(env, lp, &x, &obj);
  if (s == 0) {
    *value = value_at(lp, lp->lpdata->objset, objind, x, obj, lp->lpdata->cols);
    detmt_charge(env, value_work(lp, lp->lpdata->objset, objind));
  }
  zlvsys_free(alloc_of(env), &x);
  zlvsys_free(alloc_of(env), &obj);
  return s;
}

int zlvmultiobj_getobjvalbypriority(ZLVENV *env, ZLVLP *lp, int32_t priority, double *value) {
  double *x = nullptr, *obj = nullptr;
  int s = read_point(env, lp, &x, &obj);
  if (s == 0) {
    const ObjectiveSet *set = lp->lpdata->objset;
    const int32_t count = zlvmultiobj_count(env, lp);
    bool found = false;
    double sum = 0;
    uint64_t work = 0;
    for (int32_t i = 0; i < count; ++i) {
      const ObjectiveRecord &r = set != nullptr ? set->records[i] : defobj;
      if (r.priority != priority) continue;
      found = true;
      // Weights are applied here: two objectives of the wanted priority with values 3 and 4 and
      // weights 2 and 1 give 10. If no objective has that priority, the result is 1003 and value
      // is not written.
      sum += r.weight * value_at(lp, set, i, x, obj, lp->lpdata->cols);
      work += value_work(lp, set, i);
    }
    detmt_charge(env, work);
    if (found)
      *value = sum;
    else
      s = 1003;
  }
  zlvsys_free(alloc_of(env), &x);
  zlvsys_free(alloc_of(env), &obj);
  return s;
}

int zlvmultiobj_objective_values(ZLVENV *env, ZLVLP *lp, const double *x, double *values,
                                 int32_t *priorities, double *blended) {
  // Blended sums make sense only next to the priorities they belong to. The values array needs
  // room for every objective; the other two need one slot per distinct priority, which is the
  // number zlvmultiobj_num_priorities returns.
  if (blended != nullptr && priorities == nullptr) return 1004;
  const ObjectiveSet *set = lp->lpdata->objset;
  const int32_t count = zlvmultiobj_count(env, lp);
  const int32_t n = lp->lpdata->cols;
  Allocator *a = alloc_of(env);
  double *obj = static_cast<double *>(zlvsys_calloc(a, size_t(n > 0 ? n : 1), sizeof(double)));
  // Without an array from the caller the single values go to a private one, because the blended
  // sums below are built from them.
  double *own = values == nullptr
                    ? static_cast<double *>(zlvsys_calloc(a, size_t(count), sizeof(double)))
                    : nullptr;
  int s = obj == nullptr || (values == nullptr && own == nullptr) ? 1001 : 0;
  if (s == 0 && n > 0) s = query_getobj(env, lp, obj, 0, n - 1);
  double *v = values != nullptr ? values : own;
  for (int32_t i = 0; s == 0 && i < count; ++i) v[i] = value_at(lp, set, i, x, obj, n);
  detmt_charge(env, uint64_t(n) * 2 + uint64_t(zlvmultiobj_total_nonzeros(set)) * 3);
  if (s == 0 && blended != nullptr) {
    // Distinct priorities in ascending order: repeated selection of the
    // smallest priority above the last one taken (the counts are small).
    int32_t taken = 0;
    // A flag is needed because last starts at 0, and comparing with it at once would skip priority
    // 0. For priorities 2, 0, 2 the rounds pick 0, then 2, then find nothing and stop.
    bool have_last = false;
    int32_t last = 0;
    for (;;) {
      bool found = false;
      int32_t best = 0;
      for (int32_t i = 0; i < count; ++i) {
        const int32_t p = set != nullptr ? set->records[i].priority : 0;
        if (have_last && p <= last) continue;
        if (!found || p < best) best = p, found = true;
      }
      if (!found) break;
      double sum = 0;
      for (int32_t i = 0; i < count; ++i) {
        const ObjectiveRecord &r = set != nullptr ? set->records[i] : defobj;
        if (r.priority == best) sum += r.weight * v[i];
      }
      priorities[taken] = best;
      blended[taken++] = sum;
      last = best;
      have_last = true;
    }
  }
  zlvsys_free(a, &obj);
  zlvsys_free(a, &own);
  return s;
}


// ---- SAV section ----------------------------------------------------------------

namespace {

constexpr int kObjectiveTag = 32;

// Octets left in the innermost definite element (all of int64 for an
// indefinite one).
int64_t room(const SavReader *r) {
  const int64_t lim = asn1_limit(r);
  return lim == -1 ? INT64_MAX : lim - ber_position(r->ber);
}

struct SavObjectives {
  const ObjectiveSet *set;  // writing
  ObjectiveSet *out;        // reading: out->count objectives allocated so far
  char **names;             // reading: one per allocated objective, null for none
  int32_t total;            // reading: the count the section gives
};

// Room for objective i of a set that grows as the objectives are read.
int grow_objectives(ZLVENV *env, SavObjectives *ctx, int64_t i) {
  // Expects objectives to arrive in order, so i is at most the current count when growth is
  // needed.
  ObjectiveSet *set = ctx->out;
  if (i < set->count) return 0;
  // Doubles the room but stops at the announced total: for 200 objectives the size goes 64, 128,
  // 200. Comparing with half the total first keeps 2 * count from overflowing.
  const int32_t cap = set->count > ctx->total / 2 ? ctx->total : 2 * set->count;
  Allocator *a = alloc_of(env);
  void *rec = zlvsys_realloc(a, set->records, size_t(cap) * sizeof(ObjectiveRecord));
  if (rec == nullptr) return 1001;
  set->records = static_cast<ObjectiveRecord *>(rec);
  void *nm = zlvsys_realloc(a, ctx->names, size_t(cap) * sizeof(char *));
  if (nm == nullptr) return 1001;
  ctx->names = static_cast<char **>(nm);
  for (int32_t k = set->count; k < cap; ++k) {
    set->records[k] = defobj;
    ctx->names[k] = nullptr;
  }
  // The count goes up only when both blocks have grown and the new slots are filled in, so the
  // cleanup meets nothing but initialised records and names.
  set->count = cap;
  return 0;
}

// The order of these fields is the file format, and read_objective has to take them in the same
// order. The arrays are left out when there are no entries, which the reader learns from the
// leading count.
int write_objective(SavWriter *w, int64_t i, void *user) {
  const ObjectiveSet *set = static_cast<SavObjectives *>(user)->set;
  const ObjectiveRecord &r = set->records[i];
  // Objective 0's coefficients and offset travel in the LP section.
  const int32_t nz = i == 0 ? 0 : r.nzcnt;
  int s = asn1_begin_element(w, kObjectiveTag);
  if (s == 0) s = asn1_write_int(w, nz);
  if (s == 0) s = asn1_write_double(w, r.offset);
  if (s == 0) s = asn1_write_double(w, r.weight);
  if (s == 0) s = asn1_write_int(w, r.priority);
  if (s == 0) s = asn1_write_double(w, r.abstol);
  if (s == 0) s = asn1_write_double(w, r.reltol);
  if (s == 0) s = asn1_write_string(w, zlvmultiobj_name(set, int32_t(i)));
  if (s == 0 && nz > 0) s = asn1_write_int_array(w, nz, r.ind);
  if (s == 0 && nz > 0) s = asn1_write_double_array(w, nz, r.val, -1);
  if (s == 0) s = asn1_end_element(w, kObjectiveTag);
  return s;
}

int read_objective(SavReader *r, int64_t i, void *user) {
  auto *ctx = static_cast<SavObjectives *>(user);
  int s = grow_objectives(r->env, ctx, i);
  if (s != 0) return s;
  ObjectiveRecord &rec = ctx->out->records[i];
  s = asn1_enter_section(r, kObjectiveTag);
  int32_t nz = 0;
  if (s == 0) s = asn1_read_int(r, &nz);
  if (s == 0 && nz < 0) s = 1564;
  if (s == 0) s = asn1_check_count(r, nz, 4);
  if (s == 0) s = asn1_read_double(r, &rec.offset);
  if (s == 0) s = asn1_read_double(r, &rec.weight);
  if (s == 0) s = asn1_read_int(r, &rec.priority);
  if (s == 0) s = asn1_read_double(r, &rec.abstol);
  if (s == 0) s = asn1_read_double(r, &rec.reltol);
  // Names are collected in the context rather than in the set, because the caller decides at the
  // end whether the set gets any.
  if (s == 0) s = asn1_read_string(r, &ctx->names[i]);
  if (s == 0 && nz > 0) {
    rec.nzcnt = nz;
    s = asn1_read_new_int_array(r, nz, &rec.ind);
    if (s == 0) s = asn1_read_new_double_array(r, nz, &rec.val, -1);
  }
  if (s == 0) s = asn1_leave_section(r, kObjectiveTag);
  return s;
}

}  // namespace

int zlvmultiobj_write_sav(SavWriter *w, ZLVLP *lp) {
  // A plain single objective writes no section; the reader then sees the section as absent and
  // falls back on the default.
  if (!zlvmultiobj_is_multiobj(lp)) return 0;
  const ObjectiveSet *set = lp->lpdata->objset;
  SavObjectives ctx{set, nullptr, nullptr, 0};
  int s = asn1_begin_element(w, ASN1_TAG_MULTIOBJ);
  if (s == 0) s = asn1_write_int(w, set->count);
  if (s == 0) s = asn1_write_sequence(w, set->count, write_objective, &ctx);
  if (s == 0) s = asn1_end_element(w, ASN1_TAG_MULTIOBJ);
  return s;
}

int zlvmultiobj_read_sav(SavReader *r, ZLVLP *lp, const char *objname) {
  ZLVENV *env = r->env;
  int32_t present = 0;
  // An absent section is not an error: present is then 0 and the branch below handles it.
  int s = asn1_expect_int(r, ASN1_TAG_MULTIOBJ, &present);
  if (s != 0) return s;
  ObjectiveSet *fresh = nullptr;
  if (!present) {
    // One default objective, named when the file names it.
    if (objname == nullptr || objname[0] == 0) return 0;
    const char *names[1] = {objname};
    s = zlvmultiobj_build(env, &fresh, 1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                          nullptr, nullptr, names);
  } else {
    int32_t count = 0;
    s = asn1_enter_section(r, ASN1_TAG_MULTIOBJ);
    if (s == 0) s = asn1_read_int(r, &count);
    if (s == 0 && count < 0) s = 1564;
    if (s == 0 && count == 0) s = 1200;
    // Each objective element takes more than ten octets: a count the rest
    // of a definite section cannot hold is refused before anything is
    // allocated; without a definite end the set grows with the objectives
    // actually read.
    if (s == 0 && count > room(r) / 10) s = 1561;
    constexpr int32_t kFirst = 64;
    // With a definite end the count has passed the size test and is allocated in one go. Without
    // one, at most 64 slots are taken at first, and grow_objectives adds more as elements turn up.
    const int32_t first = room(r) == INT64_MAX && count > kFirst ? kFirst : count;
    if (s == 0) s = zlvmultiobj_new(env, &fresh, first);
    char **names = nullptr;
    if (s == 0) {
      names = static_cast<char **>(asn1_alloc(env, first, sizeof(char *)));
      if (names == nullptr) s = 1001;
      else std::memset(names, 0, sizeof(char *) * size_t(first));
    }
    SavObjectives ctx{nullptr, fresh, names, count};
    if (s == 0) s = asn1_read_sequence(r, count, read_objective, &ctx);
    // Growing may have moved the names block, so the local pointer has to be refreshed before it
    // is used or freed.
    names = ctx.names;
    // Every objective read: the set holds exactly count of them.
    const int32_t held = fresh != nullptr ? fresh->count : 0;
    if (s == 0 && held != count) s = 1561;
    if (s == 0) s = asn1_leave_section(r, ASN1_TAG_MULTIOBJ);
    // The objective name section names objective 0.
    bool named = objname != nullptr && objname[0] != 0;
    for (int32_t i = 1; names != nullptr && i < held && !named; ++i)
      named = names[i] != nullptr && names[i][0] != 0;
    if (s == 0 && named) {
      int32_t *idx = static_cast<int32_t *>(asn1_alloc(env, count, sizeof(int32_t)));
      const char **view = static_cast<const char **>(asn1_alloc(env, count, sizeof(char *)));
      if (idx == nullptr || view == nullptr) s = 1001;
      for (int32_t i = 0; s == 0 && i < count; ++i) {
        idx[i] = i;
        // Objective 0 takes the name from the separate section, and the one read with its element
        // is not used. The set stores its own copies, so the names read from the file are freed
        // further down in every case.
        view[i] = i == 0 ? objname : names[i];
      }
      if (s == 0) s = zlvmultiobj_set_names(env, fresh, count, idx, view);
      zlvsys_free(env->allocator, &idx);
      zlvsys_free(env->allocator, &view);
    }
    if (s == 0) {
      // Secondary objectives are kept sorted by column without zeros; the
      // columns must name columns of the problem.
      const int32_t ncols = lp->lpdata->cols;
      for (int32_t i = 1; s == 0 && i < count; ++i) {
        const ObjectiveRecord &rec = fresh->records[i];
        for (int32_t k = 0; k < rec.nzcnt; ++k)
          if (rec.ind[k] < 0 || rec.ind[k] >= ncols) s = 1564;
      }
      if (s == 0) zlvmultiobj_normalise(fresh);
    }
    for (int32_t i = 0; names != nullptr && i < held; ++i) zlvsys_free(env->allocator, &names[i]);
    zlvsys_free(env->allocator, &names);
  }
  if (s != 0) {
    zlvmultiobj_free(env, &fresh);
    return s;
  }
  // The old set is released only once the new one is complete, so a failed read leaves the
  // problem's objectives as they were.
  zlvmultiobj_free(env, &lp->lpdata->objset);
  lp->lpdata->objset = fresh;
  return 0;
}

// ---- The problem's analysis slot -----------------------------------------------------

namespace {

// The conflict block: the refiner's result and the infeasibility record.
void slot_conflict_block_free(ZLVENV *env, ZLVLP *lp) {
  if (lp != nullptr) explain_free_block(env, &lp->conflict_block);
}
// Without an environment the problem's root environment is used, so that the set can still be
// freed with an allocator.
void slot_objset_free(ZLVENV *env, ZLVLP *lp) {
  if (lp->lpdata != nullptr)
    zlvmultiobj_free(env != nullptr ? env : lp->root_env, &lp->lpdata->objset);
}
int slot_has_names(const ZLVLP *lp) {
  return lp->lpdata != nullptr && zlvmultiobj_has_names(lp->lpdata->objset);
}

void slot_objset_free_secondary(ZLVENV *env, ZLVLP *lp) {
  zlvmultiobj_free_secondary(env, lp->lpdata->objset);
}

// Clones all objectives, as -1 means no limit. The destination's pointer is overwritten without
// being freed, so it must not own a set at this point.
int slot_objset_clone(ZLVENV *env, ZLVLP *dst, const ZLVLP *src) {
  return zlvmultiobj_clone(env, &dst->lpdata->objset, src->lpdata->objset, -1);
}

// The entries are matched by position, so their order must follow the fields of LoadAnalysisSlot.
constexpr LoadAnalysisSlot kAnalysisSlot = {
    slot_conflict_block_free, slot_objset_free, zlvmultiobj_free_data, slot_has_names, slot_objset_clone,
    zlvmultiobj_delete_column_range, zlvmultiobj_remap_columns, slot_objset_free_secondary,
    zlvmultiobj_name, zlvmultiobj_is_multiobj, zlvmultiobj_drop_small, zlvmultiobj_permute_columns,
    zlvmultiobj_free_names,
};

}  // namespace

// Each new set calls this first, so the problem layer has the functions it needs to free or edit a
// set before one exists. The table has static lifetime, so the registered address stays valid.
void zlvmultiobj_register_slot() { load_link_register(&kAnalysisSlot); }
