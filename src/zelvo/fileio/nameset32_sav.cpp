// Name sets in model files: the name list and name-set elements of SAV
// files and the name-set record of legacy binary files.
#include "zelvo/fileio/nameset32_sav.h"

#include <cstring>

#include "zelvo/env/env.h"
#include "zelvo/fileio/asn1.h"
#include "zelvo/fileio/savread.h"
#include "zelvo/runtime/nameset32.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

// Bytes a set's names take packed, each with its NUL.
int64_t packed_bytes(const NameSet *set) {
  // A null name counts as one byte, its NUL. The names "ab", null and "c" take 3 + 1 + 2 = 6
  // bytes.
  int64_t n = 0;
  for (int32_t i = 0; i < set->count; ++i)
    n += set->names[i] != nullptr ? static_cast<int64_t>(std::strlen(set->names[i])) + 1 : 1;
  return n;
}

// A pointer array with room for max(count, 1) names.
char **new_pointers(ZLVENV *env, int32_t count) {
  // At least one slot is requested, so that an empty set has a real array and null can only mean
  // that the allocation failed.
  return static_cast<char **>(asn1_alloc(env, count > 0 ? count : 1, sizeof(char *)));
}

}  // namespace

int nameset_write_names(SavWriter *w, int32_t count, char *const *names, int64_t size,
                        const char *, int tag) {
  if (tag < 0) tag = ASN1_TAG_NAMES;
  int s = asn1_begin_element(w, tag);
  if (s == 0) s = asn1_write_int(w, count);
  if (s == 0) s = asn1_write_size(w, size);
  // A negative count is written as it is, but with an empty array of names after it;
  // nameset_read_names accepts that form.
  if (s == 0) s = asn1_write_string_array(w, count > 0 ? count : 0, names);
  if (s == 0) s = asn1_end_element(w, tag);
  return s;
}

int nameset_read_names(SavReader *r, int32_t *count, char ***names, int64_t *size,
                       char **store, int tag) {
  if (tag < 0) tag = ASN1_TAG_NAMES;
  Allocator *a = r->env->allocator;
  int s = asn1_enter_section(r, tag);
  if (s != 0) return s;
  int32_t n = 0;
  int64_t bytes = 0;
  char **p = nullptr;
  char *t = nullptr;
  s = asn1_read_int(r, &n);
  if (s == 0) s = asn1_read_size(r, &bytes);
  // A negative size is an error only with a count of 0 or more. For a negative count the size is
  // ignored and given back as 0.
  if (s == 0 && n >= 0 && bytes < 0) s = 1561;
  // Each name takes at least two octets of a definite element; without a
  // definite end the pointers grow with the names read.
  if (s == 0) s = asn1_check_count(r, n, 2);
  if (s == 0 && n >= 0) {
    int64_t used = 0;
    s = asn1_read_new_string_array(r, n, bytes, &p, &t, &used);
  } else if (s == 0) {
    n = 0;
    bytes = 0;
    // The array element still has to be read, though nothing is kept of it, so that the reader
    // stands at the section's end when it leaves.
    s = asn1_read_string_array(r, 0, nullptr, 0, nullptr);
  }
  // Leaving the section can fail too, so the outputs are set after it and the new arrays are freed
  // if it does.
  if (s == 0) s = asn1_leave_section(r, tag);
  if (s != 0) {
    zlvsys_free(a, &p);
    zlvsys_free(a, &t);
    return s;
  }
  *count = n;
  *names = p;
  *size = bytes;
  *store = t;
  return 0;
}

// The order of these fields is the file format: nameset_read takes growth, byte growth, mode,
// prefix and names in the same order, and a change here needs the same change there.
int nameset_write(SavWriter *w, const NameSet *set) {
  int s = asn1_begin_element(w, ASN1_TAG_NAMESET);
  if (s == 0) s = asn1_write_int(w, set->name_grow);
  if (s == 0) s = asn1_write_int64(w, set->byte_grow);
  if (s == 0) s = asn1_write_int(w, set->grow_mode);
  if (s == 0) s = asn1_write_char(w, static_cast<char>(set->prefix));
  // The used bytes hold every name; a set with holes still packs into them.
  int64_t size = set->used;
  const int64_t packed = packed_bytes(set);
  // The larger of the two sizes is written. With 4 used bytes and names that pack into 6, the file
  // says 6, so a reader that sizes its store by this number has room for them.
  if (size < packed) size = packed;
  if (s == 0) s = nameset_write_names(w, set->count, set->names, size, set->store, ASN1_TAG_NAMES);
  if (s == 0) s = asn1_end_element(w, ASN1_TAG_NAMESET);
  return s;
}

int nameset_read(SavReader *r, NameSet **out) {
  *out = nullptr;
  Allocator *a = r->env->allocator;
  int s = asn1_enter_section(r, ASN1_TAG_NAMESET);
  if (s != 0) return s;
  int32_t grow = 0, mode = 0, count = 0;
  int64_t bgrow = 0, bytes = 0;
  char prefix = 0;
  char **names = nullptr;
  char *store = nullptr;
  s = asn1_read_int(r, &grow);
  if (s == 0) s = asn1_read_int64(r, &bgrow);
  if (s == 0) s = asn1_read_int(r, &mode);
  if (s == 0) s = asn1_read_char(r, &prefix);
  if (s == 0) s = nameset_read_names(r, &count, &names, &bytes, &store, ASN1_TAG_NAMES);
  NameSet *set = nullptr;
  if (s == 0) {
    // An empty list can leave either pointer null. One byte and one slot stand in for them, which
    // agrees with the capacities of at least 1 given to nameset_adopt.
    if (store == nullptr) store = static_cast<char *>(zlvsys_malloc(a, 1));
    if (names == nullptr) names = new_pointers(r->env, 1);
    if (store == nullptr || names == nullptr) s = 1001;
  }
  if (s == 0) {
    // Both pointers go in by address and are freed below whether or not this succeeds, so the set
    // may keep an array only if adopt clears the caller's pointer to it. The cast keeps a negative
    // prefix negative where plain char is unsigned.
    set = nameset_adopt(a, &names, &store, count > 0 ? count : 1, count, bytes > 0 ? bytes : 1,
                        bytes, static_cast<signed char>(prefix), &s);
  }
  if (s == 0) {
    // The names were packed into a new store by the read, so nothing in it is waste.
    set->compact = 1;
    set->waste = 0;
    set->name_grow = grow;
    set->byte_grow = bgrow;
    set->grow_mode = mode;
    set->tag = -1;
    s = asn1_leave_section(r, ASN1_TAG_NAMESET);
  }
  zlvsys_free(a, &names);
  zlvsys_free(a, &store);
  if (s != 0) {
    // The set can already exist here, when leaving the section was what failed.
    nameset_free(a, &set);
    return s;
  }
  *out = set;
  return 0;
}

int nameset_read_plain(ZLVENV *env, LegacySavReader *lr, NameSet **out) {
  *out = nullptr;
  Allocator *a = env->allocator;
  int32_t present = 0;
  int s = savread_read_int32(lr, &present);
  // An absent set is a success: the status is 0 and the output stays null, so callers must test
  // both.
  if (s != 0 || present == 0) return s;
  int32_t compact = 0, grow = 0, count = 0, prefix = 0, mode = 0, ignored = 0;
  uint64_t bgrow = 0, bytes = 0;
  s = savread_read_int32(lr, &compact);
  if (s == 0) s = savread_read_int32(lr, &grow);
  if (s == 0) s = savread_read_uint32_as_size(lr, &bgrow);
  if (s == 0) s = savread_read_int32(lr, &count);
  if (s == 0) s = savread_read_uint32_as_size(lr, &bytes);
  if (s == 0) s = savread_read_int32(lr, &prefix);
  if (s == 0) s = savread_read_int32(lr, &mode);
  // The word has no use here but must be consumed, because the offsets follow directly after it.
  if (s == 0) s = savread_read_int32(lr, &ignored);
  if (s != 0) return s;
  // The count is checked before it sizes the offsets and the pointer array.
  if (count < 0) return 1564;
  int32_t *offsets = nullptr;
  char *store = nullptr;
  char **names = nullptr;
  s = savread_read_int32_array(env, lr, count, &offsets, 1);
  if (s == 0) s = savread_read_byte_array(env, lr, static_cast<int64_t>(bytes), &store, 1);
  if (s == 0) {
    names = new_pointers(env, count);
    if (names == nullptr) s = 1001;
  }
  // The conversion can replace the store and change its size, so both go in by address, and the
  // used size is taken from bytes only afterwards.
  if (s == 0) s = savread_convert_names(env, lr, count, names, &bytes, &store, offsets);
  NameSet *set = nullptr;
  if (s == 0) {
    const int64_t used = static_cast<int64_t>(bytes);
    set = nameset_adopt(a, &names, &store, count > 0 ? count : 1, count, used > 0 ? used : 1,
                        used, prefix, &s);
  }
  if (s == 0) {
    // The record's compact flag is kept, and every byte counts as waste, so
    // that the first compaction check may repack the converted store.
    set->compact = compact != 0 ? 1 : 0;
    set->waste = set->used;
    set->name_grow = grow;
    set->byte_grow = static_cast<int64_t>(bgrow);
    set->grow_mode = mode;
    set->tag = -1;
  }
  // The offsets are needed just for the conversion and are freed on success too. Store and names
  // are still set here only if the set did not take them.
  zlvsys_free(a, &offsets);
  zlvsys_free(a, &store);
  zlvsys_free(a, &names);
  if (s != 0) {
    nameset_free(a, &set);
    return s;
  }
  *out = set;
  return 0;
}
