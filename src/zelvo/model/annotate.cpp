/*
 * Keeps named long or double values for the objects of a problem, in two separate sets reached
 * from the problem record. The public functions are thin: they pick the value type and call shared
 * helpers, templates where the element type matters. Annotations are addressed by position in
 * their set, so a deletion shifts the later ones. Values are stored as a prefix per object kind
 * that grows when a value is set, and reads past it yield the default. When objects leave the
 * model, the deletion hooks must run, or stored values would belong to wrong objects.
 */
#include "zelvo/model/annotate.h"

#include <cstring>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/model/constraints_ind.h"
#include "zelvo/model/load.h"
#include "zelvo/model/load_link.h"
#include "zelvo/model/query.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/runtime/zlvutility.h"

namespace {

// Resizes p to len bytes (a fresh block when p is null); null on failure
// with the old block unchanged.
void *resize(Allocator *a, void *p, size_t len) {
  return p != nullptr ? zlvsys_realloc(a, p, len) : zlvsys_malloc(a, len);
}

// Falls back to the allocator of the problem's root environment when no environment is passed;
// null when neither exists.
Allocator *alloc_of(ZLVENV *env, const ZLVLP *lp) {
  if (env != nullptr) return env->allocator;
  return lp->root_env != nullptr ? lp->root_env->allocator : nullptr;
}

AnnotationSet *set_of(const ZLVLP *lp, int32_t type) {
  return type == ANNOTATION_LONG ? lp->lannot : lp->dannot;
}

AnnotationSet **slot_of(ZLVLP *lp, int32_t type) {
  return type == ANNOTATION_LONG ? &lp->lannot : &lp->dannot;
}

// The value arrays are separate blocks and go first, because the record holds the only pointers to
// them; the name lies inside the record's block and must not be freed on its own.
void free_annotation(Allocator *a, Annotation **pa) {
  Annotation *an = *pa;
  if (an == nullptr) return;
  for (AnnotationValues &v : an->kind) zlvsys_free(a, &v.values);
  zlvsys_free(a, pa);
}

bool datacheck_on(ZLVENV *env) {
  int32_t v = 0;
  return env != nullptr && zlvparams_get_int(env, ZLV_PARAM_DATACHECK, &v) == 0 && v != 0;
}

// Appends an annotation, creating the set of its type on first use. The count rises only after the
// record is complete, so a failure leaves the existing annotations and their indices as they were.
int create(ZLVENV *env, ZLVLP *lp, int32_t type, const char *name, int64_t lbits, double dbits) {
  Allocator *a = alloc_of(env, lp);
  AnnotationSet **slot = slot_of(lp, type);
  if (*slot == nullptr) {
    *slot = static_cast<AnnotationSet *>(zlvsys_calloc(a, 1, sizeof(AnnotationSet)));
    if (*slot == nullptr) return 1001;
  }
  AnnotationSet *set = *slot;
  if (name == nullptr) name = "";
  // With the check off, duplicate names are accepted, and index_of then finds the one with the
  // highest index.
  if (datacheck_on(env)) {
    for (int32_t k = set->count - 1; k >= 0; --k)
      if (std::strcmp(set->annotations[k]->name, name) == 0) return 1222;
  }
  if (set->count == set->capacity) {
    // Capacities run 1, 2, 4 and so on; stopping at 2^30 keeps the doubling inside int32_t.
    if (set->capacity >= (int32_t(1) << 30)) return 1001;
    const int32_t cap = set->capacity == 0 ? 1 : 2 * set->capacity;
    void *p = resize(a, set->annotations, size_t(cap) * sizeof(Annotation *));
    if (p == nullptr) return 1001;
    set->annotations = static_cast<Annotation **>(p);
    set->capacity = cap;
  }
  const size_t len = std::strlen(name);
  uint64_t total = 0;
  if (!zlvsys_size_sum(&total, 2, sizeof(Annotation), size_t(1), len + 1, size_t(1)))
    return 1001;
  void *block = zlvsys_malloc(a, size_t(total));
  set->annotations[set->count] = nullptr;
  if (block == nullptr) return 1001;
  // Zeroing gives every kind a null value array with stored 0, so each object reads as the
  // default.
  std::memset(block, 0, sizeof(Annotation));
  Annotation *an = static_cast<Annotation *>(block);
  char *copy = reinterpret_cast<char *>(an + 1);
  std::memcpy(copy, name, len + 1);
  an->name = copy;
  an->type = type;
  if (type == ANNOTATION_LONG)
    an->defval.l = lbits;
  else
    an->defval.d = dbits;
  set->annotations[set->count++] = an;
  return 0;
}

// Deletes the inclusive range after clamping it to the existing indices; a missing set or an empty
// range is a success. With five annotations, deleting 1 to 2 moves 3 and 4 to positions 1 and 2
// and leaves count 3, so indices a caller holds beyond the range are out of date.
int delete_range(ZLVENV *env, ZLVLP *lp, int32_t type, int32_t first, int32_t last) {
  AnnotationSet *set = set_of(lp, type);
  if (set == nullptr || last < first) return 0;
  if (first < 0) first = 0;
  if (last >= set->count) last = set->count - 1;
  if (last < first) return 0;
  Allocator *a = alloc_of(env, lp);
  for (int32_t k = first; k <= last; ++k) free_annotation(a, &set->annotations[k]);
  const int32_t gone = last - first + 1;
  for (int32_t k = last + 1; k < set->count; ++k) set->annotations[k - gone] = set->annotations[k];
  set->count -= gone;
  return 0;
}

Annotation *get(const ZLVLP *lp, int32_t type, int32_t index) {
  const AnnotationSet *set = set_of(lp, type);
  if (set == nullptr || index < 0 || index >= set->count) return nullptr;
  return set->annotations[index];
}

// Searches from the end, so the newest of several equal names wins. Without a match, or with a
// null name, *index becomes -1 and the result is 1210.
int index_of(const ZLVLP *lp, int32_t type, const char *name, int32_t *index) {
  const AnnotationSet *set = set_of(lp, type);
  if (set != nullptr && name != nullptr) {
    for (int32_t k = set->count - 1; k >= 0; --k)
      if (std::strcmp(set->annotations[k]->name, name) == 0) {
        if (index != nullptr) *index = k;
        return 0;
      }
  }
  if (index != nullptr) *index = -1;
  return 1210;
}

// The surplus is the buffer size minus the bytes needed, terminator included. For the name cost,
// which needs 5 bytes, a bufspace of 3 gives surplus -2, the text co and 1207; a bufspace of 0
// with a null buffer only queries the size.
int name_of(const ZLVLP *lp, int32_t type, int32_t index, char *buffer, int64_t bufspace,
            int64_t *surplus) {
  const Annotation *an = get(lp, type, index);
  if (an == nullptr) return 1200;
  const int64_t need = int64_t(std::strlen(an->name)) + 1;
  const int64_t sur = bufspace - need;
  if (surplus != nullptr) *surplus = sur;
  if (sur >= 0) {
    if (buffer != nullptr) std::memcpy(buffer, an->name, size_t(need));
    return 0;
  }
  if (buffer != nullptr && bufspace > 0) {
    std::memcpy(buffer, an->name, size_t(bufspace - 1));
    buffer[bufspace - 1] = 0;
  }
  return 1207;
}

// Writes cnt values at the given object indices. All indices are checked before the array is
// touched, so a bad one changes nothing; for an index given twice the last value stays.
template <class T>
int set_values(ZLVENV *env, ZLVLP *lp, int32_t type, int32_t index, int kind, int32_t cnt,
               const int32_t *indices, const T *values) {
  Annotation *an = get(lp, type, index);
  if (an == nullptr || kind < 0 || kind >= ANNOTATION_KINDS || cnt < 0) return 1003;
  if (cnt > 0 && (indices == nullptr || values == nullptr)) return 1004;
  const int32_t n = annotate_object_count(env, lp, kind);
  int32_t h = -1;
  for (int32_t j = 0; j < cnt; ++j) {
    if (indices[j] < 0 || indices[j] >= n) return 1200;
    if (indices[j] > h) h = indices[j];
  }
  AnnotationValues &v = an->kind[kind];
  // Doubles in 64 bits until index h fits: from an empty array, h = 5 gives 1, 2, 4, 8. A result
  // beyond INT32_MAX is refused because capacity is 32-bit.
  if (v.capacity < h + 1) {
    int64_t cap = v.capacity > 0 ? v.capacity : 1;
    while (cap < h + 1) cap *= 2;
    if (cap > INT32_MAX) return 1001;
    void *p = resize(alloc_of(env, lp), v.values, size_t(cap) * sizeof(T));
    if (p == nullptr) return 1001;
    v.values = p;
    v.capacity = int32_t(cap);
  }
  T *a = static_cast<T *>(v.values);
  T def;
  std::memcpy(&def, &an->defval, sizeof(T));
  // Objects between the old prefix and h get the default explicitly, because raising stored makes
  // them read from the array: with stored 2 and h = 5, entries 2 to 5 are filled before the given
  // values overwrite theirs.
  for (int32_t k = v.stored; k <= h; ++k) a[k] = def;
  if (v.stored < h + 1) v.stored = h + 1;
  for (int32_t j = 0; j < cnt; ++j) a[indices[j]] = values[j];
  return 0;
}

// Reads objects begin to end inclusive into out[0] onward. An empty range succeeds without
// touching out, but the annotation index and kind are checked first.
template <class T>
int get_values(ZLVENV *env, ZLVLP *lp, int32_t type, int32_t index, int kind, T *out,
               int32_t begin, int32_t end, const char *routine) {
  Annotation *an = get(lp, type, index);
  if (an == nullptr) return 1200;
  if (kind < 0 || kind >= ANNOTATION_KINDS) return 1003;
  if (end < begin) return 0;
  if (out == nullptr) return 1004;
  const int32_t n = annotate_object_count(env, lp, kind);
  if (!api_check_range(env, routine, begin, end, 0, n)) return 1200;
  const AnnotationValues &v = an->kind[kind];
  const T *a = static_cast<const T *>(v.values);
  T def;
  std::memcpy(&def, &an->defval, sizeof(T));
  int32_t i = begin;
  // With stored 3 and the range 1 to 5, out[0] and out[1] come from the array and out[2] to out[4]
  // get the default.
  for (; i <= end && i < v.stored; ++i) out[i - begin] = a[i];
  for (; i <= end; ++i) out[i - begin] = def;
  return 0;
}

size_t value_size(const Annotation *an) {
  return an->type == ANNOTATION_LONG ? sizeof(int64_t) : sizeof(double);
}

}  // namespace

int32_t annotate_object_count(ZLVENV *env, ZLVLP *lp, int kind) {
  switch (kind) {
    case 0:
      return 1;
    case 1:
      return query_numcols(env, lp);
    case 2:
      return query_numrows(env, lp);
    case 3:
      return lp->lpdata->sos != nullptr ? lp->lpdata->sos->count : 0;
    case 4:
      return constraints_ind_count(lp);
    case 5:
      return load_link_qc_count(lp);
    default:
      return 0;
  }
}

int annotate_newlongannotation(ZLVENV *env, ZLVLP *lp, const char *name, int64_t defval) {
  return create(env, lp, ANNOTATION_LONG, name, defval, 0.0);
}
int annotate_newdblannotation(ZLVENV *env, ZLVLP *lp, const char *name, double defval) {
  return create(env, lp, ANNOTATION_DOUBLE, name, 0, defval);
}
int annotate_dellongannotation(ZLVENV *env, ZLVLP *lp, int32_t index) {
  return delete_range(env, lp, ANNOTATION_LONG, index, index);
}
int annotate_deldblannotation(ZLVENV *env, ZLVLP *lp, int32_t index) {
  return delete_range(env, lp, ANNOTATION_DOUBLE, index, index);
}
int annotate_dellongannotationrange(ZLVENV *env, ZLVLP *lp, int32_t first, int32_t last) {
  return delete_range(env, lp, ANNOTATION_LONG, first, last);
}
int annotate_deldblannotationrange(ZLVENV *env, ZLVLP *lp, int32_t first, int32_t last) {
  return delete_range(env, lp, ANNOTATION_DOUBLE, first, last);
}
int32_t annotate_getnumlongannotations(ZLVENV *, const ZLVLP *lp) {
  return lp->lannot != nullptr ? lp->lannot->count : 0;
}
int32_t annotate_getnumdblannotations(ZLVENV *, const ZLVLP *lp) {
  return lp->dannot != nullptr ? lp->dannot->count : 0;
}
int annotate_getlongannotationindex(ZLVENV *, const ZLVLP *lp, const char *name,
                                    int32_t *index) {
  return index_of(lp, ANNOTATION_LONG, name, index);
}
int annotate_getdblannotationindex(ZLVENV *, const ZLVLP *lp, const char *name,
                                   int32_t *index) {
  return index_of(lp, ANNOTATION_DOUBLE, name, index);
}
int annotate_getlongannotationname(ZLVENV *, const ZLVLP *lp, int32_t index, char *buffer,
                                   int64_t bufspace, int64_t *surplus) {
  return name_of(lp, ANNOTATION_LONG, index, buffer, bufspace, surplus);
}
int annotate_getdblannotationname(ZLVENV *, const ZLVLP *lp, int32_t index, char *buffer,
                                  int64_t bufspace, int64_t *surplus) {
  return name_of(lp, ANNOTATION_DOUBLE, index, buffer, bufspace, surplus);
}
int annotate_getlongannotationdefval(ZLVENV *, const ZLVLP *lp, int32_t index, int64_t *value) {
  const Annotation *an = get(lp, ANNOTATION_LONG, index);
  if (an == nullptr) return 1200;
  if (value != nullptr) *value = an->defval.l;
  return 0;
}
int annotate_getdblannotationdefval(ZLVENV *, const ZLVLP *lp, int32_t index, double *value) {
  const Annotation *an = get(lp, ANNOTATION_DOUBLE, index);
  if (an == nullptr) return 1200;
  if (value != nullptr) *value = an->defval.d;
  return 0;
}
int annotate_setlongannotations(ZLVENV *env, ZLVLP *lp, int32_t index, int kind, int32_t cnt,
                                const int32_t *indices, const int64_t *values) {
  return set_values(env, lp, ANNOTATION_LONG, index, kind, cnt, indices, values);
}
int annotate_setdblannotations(ZLVENV *env, ZLVLP *lp, int32_t index, int kind, int32_t cnt,
                               const int32_t *indices, const double *values) {
  return set_values(env, lp, ANNOTATION_DOUBLE, index, kind, cnt, indices, values);
}
int annotate_getlongannotations(ZLVENV *env, ZLVLP *lp, int32_t index, int kind, int64_t *out,
                                int32_t begin, int32_t end) {
  return get_values(env, lp, ANNOTATION_LONG, index, kind, out, begin, end,
                    "ZLVgetlongannotations");
}
int annotate_getdblannotations(ZLVENV *env, ZLVLP *lp, int32_t index, int kind, double *out,
                               int32_t begin, int32_t end) {
  return get_values(env, lp, ANNOTATION_DOUBLE, index, kind, out, begin, end,
                    "ZLVgetdblannotations");
}

// Only the stored prefix needs closing up, since later objects have the default anyway. With
// stored 6 and objects 1 to 2 gone, tail is 3: entries 3 to 5 move to 1 to 3 and stored becomes 4.
// With stored 2 and objects 1 to 5 gone, tail is negative and stored becomes 1. The argument first
// must not be negative, as it becomes a byte offset.
void annotate_delete_entries(AnnotationSet *set, int kind, int32_t first, int32_t last) {
  if (set == nullptr || kind < 0 || kind >= ANNOTATION_KINDS || last < first) return;
  for (int32_t k = 0; k < set->count; ++k) {
    Annotation *an = set->annotations[k];
    AnnotationValues &v = an->kind[kind];
    const int32_t s = v.stored;
    if (s <= first) continue;
    const size_t w = value_size(an);
    char *a = static_cast<char *>(v.values);
    const int32_t tail = s - 1 - last;
    if (tail > 0) std::memmove(a + size_t(first) * w, a + size_t(last + 1) * w, size_t(tail) * w);
    v.stored = first + (tail > 0 ? tail : 0);
  }
}

// Compacts in place, with kept never ahead of i, so no entry is overwritten before it is read.
// delstat must cover at least the stored entries; with delstat 0, -1, 1 and stored 3, entry 2
// moves to 1 and stored becomes 2.
void annotate_delete_set_entries(AnnotationSet *set, int kind, const int32_t *delstat) {
  if (set == nullptr || delstat == nullptr || kind < 0 || kind >= ANNOTATION_KINDS) return;
  for (int32_t k = 0; k < set->count; ++k) {
    Annotation *an = set->annotations[k];
    AnnotationValues &v = an->kind[kind];
    const size_t w = value_size(an);
    char *a = static_cast<char *>(v.values);
    int32_t kept = 0;
    for (int32_t i = 0; i < v.stored; ++i) {
      if (delstat[i] < 0) continue;
      if (kept != i) std::memcpy(a + size_t(kept) * w, a + size_t(i) * w, w);
      ++kept;
    }
    v.stored = kept;
  }
}

void annotate_problem_delete_entries(ZLVLP *lp, int kind, int32_t first, int32_t last) {
  annotate_delete_entries(lp->dannot, kind, first, last);
  annotate_delete_entries(lp->lannot, kind, first, last);
}

void annotate_problem_delete_set_entries(ZLVLP *lp, int kind, const int32_t *delstat) {
  annotate_delete_set_entries(lp->dannot, kind, delstat);
  annotate_delete_set_entries(lp->lannot, kind, delstat);
}

void annotate_set_free(Allocator *a, AnnotationSet **pset) {
  if (pset == nullptr || *pset == nullptr) return;
  AnnotationSet *set = *pset;
  for (int32_t k = 0; k < set->count; ++k) free_annotation(a, &set->annotations[k]);
  zlvsys_free(a, &set->annotations);
  zlvsys_free(a, pset);
}
