/*
 * Scans caller-supplied arrays and reports bad entries by their position, through small shared
 * helpers that combine a test with a message. An array that is not supplied passes. The matrix
 * checks test the begins before anything else, because later steps use them as offsets into the
 * index and value lists. Duplicate tests work on a sorted scratch copy or on marks taken from the
 * environment's allocator, so the caller's arrays are never changed.
 */
#include "zelvo/env/zlvcheck.h"

#include <cfloat>
#include <cmath>

#include "zelvo/env/env.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/error.h"
#include "zelvo/runtime/sort.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

int print_pos(ZLVENV *env, int code, int64_t pos) {
  return error_print(env, code, static_cast<long long>(pos));
}

// DBL_MAX itself passes. NaN fails both comparisons and so counts as not infinite, which is why
// callers that must refuse it test for it separately.
bool infinite(double v) { return v > DBL_MAX || v < -DBL_MAX; }

int print_infinite(ZLVENV *env, double v) {
  return error_print(env, 1233, v > 0 ? "\"inf\"" : "\"-inf\"");
}

// Index message of a kind letter; the number printed is the position of the
// offending entry in the array that holds it, not its value. 1200 (not
// printed) for an unknown letter.
int index_failure(ZLVENV *env, char kind, int64_t pos) {
  switch (kind) {
    case 'c': return print_pos(env, 1201, pos);
    case 'r': return print_pos(env, 1203, pos);
    // This message is given its position as an int, while the other kinds pass a long long through
    // print_pos.
    case 'n': return error_print(env, 1230, static_cast<int>(pos));
    case 'a': return print_pos(env, 1231, pos);
    default: return 1200;
  }
}

// Position of the first entry that fails ok, or -1 (also for a null array).
template <class T, class Ok>
int64_t first_failing(int64_t count, const T *a, Ok ok) {
  // A count of zero or below also ends in -1, since the loop never starts.
  if (a == nullptr) return -1;
  for (int64_t i = 0; i < count; ++i)
    if (!ok(a[i])) return i;
  return -1;
}

// Position 0 is a real failure, so only a negative result from first_failing means that the array
// passed.
template <class T, class Ok>
int each(ZLVENV *env, int code, int64_t count, const T *a, Ok ok) {
  const int64_t i = first_failing(count, a, ok);
  return i < 0 ? 0 : print_pos(env, code, i);
}

// The defined row senses and column types, shared by the printing checks and
// their silent forms.
bool defined_sense(char c) { return c == 'E' || c == 'G' || c == 'L' || c == 'R'; }
bool defined_ctype(char c) { return c == 'B' || c == 'C' || c == 'I' || c == 'N' || c == 'S'; }

// The sort expects a clock to charge; argument checks hand it the dummy one.
DetClock *uncharged() { return detmt_dummy_clock(); }

// 1222 when the sorted copy of a[0..n) holds a value twice.
int has_duplicates(int32_t *scratch, const int32_t *a, int64_t n) {
  // Works on a copy because the caller's order must survive. Sorting puts equal values side by
  // side, so comparing neighbours is enough: 4, 1, 4 becomes 1, 4, 4 and the last pair gives 1222.
  // The scratch must have room for n entries.
  for (int64_t i = 0; i < n; ++i) scratch[i] = a[i];
  sort_int_asc(n, scratch, uncharged());
  for (int64_t i = 1; i < n; ++i)
    if (scratch[i] == scratch[i - 1]) return 1222;
  return 0;
}

// Covers from up to but not including to. Two passes give NaN precedence wherever it stands:
// infinity followed by NaN reports 1225, not 1233.
int values_finite(ZLVENV *env, const double *v, int64_t from, int64_t to) {
  for (int64_t i = from; i < to; ++i)
    if (std::isnan(v[i])) return error_print(env, 1225);
  for (int64_t i = from; i < to; ++i)
    if (infinite(v[i])) return print_infinite(env, v[i]);
  return 0;
}

// Equal neighbours are allowed and describe an empty vector. The position printed is that of the
// later begin: for 0, 5, 3 the pair 5 and 3 fails and 2 is printed.
int begins_ascending(ZLVENV *env, int64_t vectors, const int64_t *begin) {
  for (int64_t i = 0; i + 1 < vectors; ++i)
    if (begin[i] > begin[i + 1]) return print_pos(env, 1226, i + 1);
  return 0;
}

// Vector j runs from begin[j] to begin[j + 1], and the last one ends at nonzeros. Indices and
// values are scanned over the whole packed list at once, so a bad index in a late vector is
// reported before a NaN in an early one.
int sparse(ZLVENV *env, char kind, int32_t n, int32_t vectors, int64_t nonzeros,
           const int64_t *begin, const int32_t *index, const double *value, bool dup) {
  if (begin == nullptr || index == nullptr || value == nullptr || nonzeros <= 0) return 0;
  int r = begins_ascending(env, vectors, begin);
  if (r != 0) return r;
  // The begins are known to ascend at this point, so testing the first and the last bounds all
  // those between.
  if (vectors > 0 && (begin[0] < 0 || begin[vectors - 1] > nonzeros)) return 1200;
  // Entries ahead of the first begin belong to no vector and are not examined.
  int64_t from = vectors > 0 ? begin[0] : 0;
  for (int64_t k = from; k < nonzeros; ++k)
    if (index[k] < 0 || index[k] >= n) return index_failure(env, kind, k);
  r = values_finite(env, value, from, nonzeros);
  if (r != 0 || !dup) return r;
  int64_t longest = 1;
  for (int32_t j = 0; j < vectors; ++j) {
    int64_t end = j + 1 < vectors ? begin[j + 1] : nonzeros;
    int64_t len = static_cast<int32_t>(end - begin[j]);
    if (len > longest) longest = len;
  }
  int32_t *scratch =
      static_cast<int32_t *>(zlvsys_malloc(env->allocator, size_t(longest) * sizeof(int32_t)));
  if (scratch == nullptr) return 0;  // the duplicate test is skipped
  // Each vector is tested by itself: an index may recur in different vectors, but not within one.
  for (int32_t j = 0; j < vectors && r == 0; ++j) {
    int64_t end = j + 1 < vectors ? begin[j + 1] : nonzeros;
    if (end > begin[j]) r = has_duplicates(scratch, index + begin[j], end - begin[j]);
  }
  zlvsys_free(env->allocator, &scratch);
  return r;
}

constexpr int64_t kBeginLimit = 0x7ffffffffcbc3000LL;

}  // namespace

int zlvcheck_objsen(ZLVENV *, int objsen) { return objsen == 1 || objsen == -1 ? 0 : 1003; }

int zlvcheck_noop(ZLVENV *, ...) { return 0; }

int zlvcheck_no_nan(ZLVENV *env, int64_t count, const double *values) {
  if (values == nullptr || count <= 0) return 0;
  for (int64_t i = 0; i < count; ++i)
    if (std::isnan(values[i])) return error_print(env, 1225);
  return 0;
}

// NaN gets through here, just as infinities get through zlvcheck_no_nan; zlvcheck_finite refuses
// both.
int zlvcheck_no_infinite(ZLVENV *env, int64_t count, const double *values) {
  if (values == nullptr) return 0;
  for (int64_t i = 0; i < count; ++i)
    if (infinite(values[i])) return print_infinite(env, values[i]);
  return 0;
}

int zlvcheck_finite(ZLVENV *env, int64_t count, const double *values) {
  if (values == nullptr || count <= 0) return 0;
  return values_finite(env, values, 0, count);
}

int zlvcheck_bound_types(ZLVENV *env, int64_t count, const char *types) {
  return each(env, 1229, count, types, [](char c) { return c == 'B' || c == 'L' || c == 'U'; });
}

int zlvcheck_ctypes(ZLVENV *env, int64_t count, const char *types) {
  return each(env, 3021, count, types, defined_ctype);
}

int zlvcheck_senses(ZLVENV *env, int64_t count, const char *senses) {
  return each(env, 1215, count, senses, defined_sense);
}

int zlvcheck_ctypes_silent(ZLVENV *, int64_t count, const char *types) {
  return first_failing(count, types, defined_ctype) < 0 ? 0 : 3021;
}

int zlvcheck_senses_silent(ZLVENV *, int64_t count, const char *senses) {
  return first_failing(count, senses, defined_sense) < 0 ? 0 : 1215;
}

// Only rows of sense R have their range read, so other rows may hold NaN or infinity. The scan
// goes row by row, and the first bad row decides between 1225 and 1233.
int zlvcheck_range_values(ZLVENV *env, int64_t count, const char *senses, const double *ranges) {
  if (senses == nullptr || ranges == nullptr) return 0;
  for (int64_t i = 0; i < count; ++i) {
    if (senses[i] != 'R') continue;
    if (std::isnan(ranges[i])) return error_print(env, 1225);
    if (infinite(ranges[i])) return print_infinite(env, ranges[i]);
  }
  return 0;
}

int zlvcheck_sos_types(ZLVENV *env, int64_t count, const char *types) {
  return each(env, 3009, count, types, [](char c) { return c == '1' || c == '2'; });
}

int zlvcheck_priorities(ZLVENV *env, int64_t count, const int32_t *priorities) {
  return each(env, 3006, count, priorities, [](int32_t p) { return p >= 0; });
}

int zlvcheck_directions(ZLVENV *env, int64_t count, const int32_t *directions) {
  return each(env, 3007, count, directions, [](int32_t d) { return d >= -1 && d <= 1; });
}

int zlvcheck_basis_status(ZLVENV *env, int64_t count, const int32_t *status) {
  return each(env, 1253, count, status, [](int32_t s) { return s >= 0 && s <= 3; });
}

// Accepts 0 up to n - 1; repeated entries pass. With n at 0, the first entry already fails.
int zlvcheck_indices(ZLVENV *env, char kind, int32_t n, int64_t count, const int32_t *indices) {
  if (indices == nullptr) return 0;
  for (int64_t i = 0; i < count; ++i)
    if (indices[i] < 0 || indices[i] >= n) return index_failure(env, kind, i);
  return 0;
}

// Both limits are exclusive: with lower -5 and upper 10, the entries -4 to 9 pass. For kind c, -7
// is then reported with the row message and 10 with the column message.
int zlvcheck_index_interval(ZLVENV *env, char kind, int32_t lower, int32_t upper,
                            int64_t count, const int32_t *indices) {
  if (indices == nullptr) return 0;
  for (int64_t i = 0; i < count; ++i) {
    int32_t v = indices[i];
    if (v > lower && v < upper) continue;
    // A negative entry names a row in the interval form of a column check.
    if (kind == 'c' && v < 0) return index_failure(env, 'r', i);
    return index_failure(env, kind, i);
  }
  return 0;
}

int zlvcheck_index_list(ZLVENV *env, char kind, int32_t n, int64_t count,
                        const int32_t *indices) {
  if (indices == nullptr || count < 1) return 0;
  // Range failures come first, so a list with both faults gives the index message and not 1222.
  int r = zlvcheck_indices(env, kind, n, count, indices);
  if (r != 0) return r;
  // Keeps the byte size below, four times the count, within 64 bits; a longer list is accepted
  // without the duplicate test.
  if (count > 4611686018427387899LL) return 0;
  int32_t *scratch =
      static_cast<int32_t *>(zlvsys_malloc(env->allocator, size_t(count) * sizeof(int32_t)));
  if (scratch == nullptr) return 0;
  r = has_duplicates(scratch, indices, count);
  zlvsys_free(env->allocator, &scratch);
  return r;
}

int zlvcheck_sparse_matrix(ZLVENV *env, char kind, int32_t n, int32_t vectors, int64_t nonzeros,
                           const int64_t *begin, const int32_t *index, const double *value) {
  return sparse(env, kind, n, vectors, nonzeros, begin, index, value, true);
}

int zlvcheck_sparse_matrix_nodup(ZLVENV *env, char kind, int32_t n, int32_t vectors,
                                 int64_t nonzeros, const int64_t *begin, const int32_t *index,
                                 const double *value) {
  return sparse(env, kind, n, vectors, nonzeros, begin, index, value, false);
}

// Unlike the packed form, vectors may leave gaps: with begins 0, 4 and counts 3, 2, entry 3
// belongs to neither vector and is never read.
int zlvcheck_matrix_begcnt(ZLVENV *env, char kind, int32_t n, int32_t vectors,
                           const int64_t *begin, const int32_t *count, const int32_t *index,
                           const double *value) {
  if (begin == nullptr || count == nullptr || index == nullptr || value == nullptr) return 0;
  int r = begins_ascending(env, vectors, begin);
  if (r != 0) return r;
  if (vectors <= 0) return 0;
  if (begin[0] < 0 || begin[vectors - 1] > kBeginLimit) return 1200;
  bool overlap = false;
  int32_t largest = 1;
  for (int32_t j = 0; j < vectors; ++j) {
    // A vector with more than n entries would have to repeat an index, so the count alone condemns
    // it. The position printed is the vector's number.
    if (count[j] < 0 || count[j] > n) return print_pos(env, 1227, j);
    if (count[j] > largest) largest = count[j];
    // The loop carries on after an overlap, so each overlapping vector gets its own message. With
    // begins 0, 2 and counts 3, 1, vector 0 ends at 3, past 2, and position 0 is printed.
    if (j + 1 < vectors && begin[j] + count[j] > begin[j + 1]) {
      print_pos(env, 1228, j);
      overlap = true;
    }
  }
  if (begin[vectors - 1] + count[vectors - 1] > kBeginLimit) return print_pos(env, 1228, vectors);
  // Negative because the messages have already been printed.
  if (overlap) return -1228;
  int32_t *scratch =
      static_cast<int32_t *>(zlvsys_malloc(env->allocator, size_t(largest) * sizeof(int32_t)));
  if (scratch == nullptr) return 0;
  // Each vector passes through all three tests before the next one starts, so a NaN in vector 0 is
  // reported ahead of a bad index in vector 1.
  for (int32_t j = 0; j < vectors && r == 0; ++j) {
    int64_t b = begin[j], e = begin[j] + count[j];
    for (int64_t k = b; k < e && r == 0; ++k)
      if (index[k] < 0 || index[k] >= n) r = index_failure(env, kind, k);
    if (r == 0) r = has_duplicates(scratch, index + b, e - b);
    if (r == 0) r = values_finite(env, value, b, e);
  }
  zlvsys_free(env->allocator, &scratch);
  return r;
}

int zlvcheck_feasopt_groups_counts(ZLVENV *env, const int64_t elements[10], int64_t groups,
                                   int64_t entries, const int64_t *begin, const int32_t *index,
                                   const char *types) {
  if (begin != nullptr) {
    for (int64_t g = 0; g + 1 < groups; ++g)
      if (begin[g] > begin[g + 1]) return print_pos(env, 1226, g + 1);
    if (groups > 0 && (begin[0] < 0 || begin[groups - 1] > entries)) return 1200;
  }
  // The types later select entries of elements and seen, so a value outside 1 to 9 must be stopped
  // before the index loop.
  if (types != nullptr) {
    for (int64_t k = 0; k < entries; ++k)
      if (types[k] < 1 || types[k] > 9) return print_pos(env, 1212, k);
  }
  // One array of marks per type, because the same index under two types names two different
  // elements. Slot 0 stays unused.
  int32_t *seen[10] = {};
  bool skip = false, marks = true;
  for (int t = 1; t <= 9 && !skip; ++t) {
    // A negative number of elements for one type turns off the index test for the whole call.
    if (elements[t] < 0) skip = true;
    // A type without elements needs no marks: every index of that type already fails the range
    // test.
    if (elements[t] <= 0 || !marks) continue;
    seen[t] = static_cast<int32_t *>(
        zlvsys_calloc(env->allocator, size_t(elements[t]), sizeof(int32_t)));
    if (seen[t] == nullptr) marks = false;
  }
  // Without memory for the marks only the duplicate test is skipped: the
  // indices are range-checked all the same, since the callers use them.
  int r = 0;
  if (!skip && begin != nullptr && index != nullptr) {
    for (int64_t g = 0; g < groups && r == 0; ++g) {
      int64_t end = g + 1 < groups ? begin[g + 1] : entries;
      for (int64_t k = begin[g]; k < end && r == 0; ++k) {
        // Without a type array, every entry counts as type 3.
        int t = types != nullptr ? types[k] : 3;
        int32_t i = index[k];
        if (i < 0 || i >= elements[t]) r = 1200;
        else if (!marks) continue;
        else if (seen[t][i]) r = 1222;
        else seen[t][i] = 1;
      }
    }
  }
  for (int t = 1; t <= 9; ++t) zlvsys_free(env->allocator, &seen[t]);
  return r;
}
