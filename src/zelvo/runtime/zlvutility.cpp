/*
 * Checks environments and index ranges, supplies fallback names, matches wildcard patterns and
 * offers small text and array helpers. Three 128-entry character tables are worked out at compile
 * time and copied into exported arrays; the caseless compare and the span functions index them
 * after testing that a byte is below 128. The helpers keep no mutable state between calls. The
 * native integer cells are heap blocks that the caller creates, may share between threads and must
 * delete.
 */
#include "zelvo/runtime/zlvutility.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/envcore.h"
#include "zelvo/runtime/error.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

constexpr int32_t lower_entry(int c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }
constexpr int32_t upper_entry(int c) { return c >= 'a' && c <= 'z' ? c - 32 : c; }
constexpr int32_t space_entry(int c) { return (c >= 9 && c <= 13) || c == 32 ? 1 : 0; }

template <int32_t (*F)(int)>
struct Table {
  int32_t v[128];
  constexpr Table() : v() {
    for (int c = 0; c < 128; ++c) v[c] = F(c);
  }
};

constexpr Table<lower_entry> lower_table;
constexpr Table<upper_entry> upper_table;
constexpr Table<space_entry> space_table;

// Takes an unsigned char so that a byte of 128 or more cannot become a negative index; such bytes
// come back unchanged and therefore compare exactly.
int lower_of(unsigned char c) { return c < 128 ? ZLVtolowerlookup[c] : c; }

// Turns a zero-based index into a one-based name: prefix 'x', count 10 and index 4 give "x5". The
// result is the caller's buffer, so the next call with that buffer overwrites it.
const char *default_name(char prefix, int64_t count, int64_t index, char *buffer) {
  if (index < 0 || index >= count) {
    buffer[0] = '\0';
    return buffer;
  }
  std::snprintf(buffer, 24, "%c%lld", prefix, static_cast<long long>(index + 1));
  return buffer;
}

}  // namespace

// Each ROW lists eight entries, so sixteen rows fill the table. The elements are constant
// expressions, so the array is ready before any dynamic initialiser runs.
const int32_t ZLVtolowerlookup[128] = {
#define ROW(b) lower_table.v[b], lower_table.v[b + 1], lower_table.v[b + 2], lower_table.v[b + 3], \
    lower_table.v[b + 4], lower_table.v[b + 5], lower_table.v[b + 6], lower_table.v[b + 7]
    ROW(0), ROW(8), ROW(16), ROW(24), ROW(32), ROW(40), ROW(48), ROW(56),
    ROW(64), ROW(72), ROW(80), ROW(88), ROW(96), ROW(104), ROW(112), ROW(120)
#undef ROW
};
const int32_t ZLVtoupperlookup[128] = {
#define ROW(b) upper_table.v[b], upper_table.v[b + 1], upper_table.v[b + 2], upper_table.v[b + 3], \
    upper_table.v[b + 4], upper_table.v[b + 5], upper_table.v[b + 6], upper_table.v[b + 7]
    ROW(0), ROW(8), ROW(16), ROW(24), ROW(32), ROW(40), ROW(48), ROW(56),
    ROW(64), ROW(72), ROW(80), ROW(88), ROW(96), ROW(104), ROW(112), ROW(120)
#undef ROW
};
const int32_t ZLVisspacelookup[128] = {
#define ROW(b) space_table.v[b], space_table.v[b + 1], space_table.v[b + 2], space_table.v[b + 3], \
    space_table.v[b + 4], space_table.v[b + 5], space_table.v[b + 6], space_table.v[b + 7]
    ROW(0), ROW(8), ROW(16), ROW(24), ROW(32), ROW(40), ROW(48), ROW(56),
    ROW(64), ROW(72), ROW(80), ROW(88), ROW(96), ROW(104), ROW(112), ROW(120)
#undef ROW
};

// The environment is validated before the walk to its root, which also fills level. A foreign
// object is reported ahead of the callback state, so 1806 wins when both apply.
int api_check_env_lp(ZLVENV *env, const void *object) {
  if (env == nullptr || envcore(env)->params1 == nullptr || envcore(env)->self != env) return 1002;
  int level = 0;
  ZLVENV *root = envcore_root(env, &level);
  if (object != nullptr && envcore_object_root(object) != root) return 1806;
  return level == 1 ? 1804 : 0;
}

// Success is 1 here, unlike api_check_env_lp, where it is 0. The end index is inclusive: with
// bounds 0 and 5, the range 0..5 fails and the message shows 5 and the last valid index 4. Both
// ends are tested, so one call can print two messages; a missing format drops the text but not the
// failure.
int api_check_range(ZLVENV *env, const char *routine, int64_t begin, int64_t end,
                    int64_t lower, int64_t upper) {
  if (end < begin) return 1;
  int ok = 1;
  ZLVCHNL *channel = env_error_channel(env);
  if (begin < lower) {
    const char *fmt = error_format(env, 1205);
    if (fmt != nullptr)
      message_printf(env, channel, fmt, routine, static_cast<long long>(begin),
                     static_cast<long long>(lower));
    ok = 0;
  }
  if (end >= upper) {
    const char *fmt = error_format(env, 1206);
    if (fmt != nullptr)
      message_printf(env, channel, fmt, routine, static_cast<long long>(end),
                     static_cast<long long>(upper - 1));
    ok = 0;
  }
  return ok;
}

// The result may point into names, to a literal or to buffer, so the caller must not free it. Once
// names is given, a bad index yields "" and no default name is made.
const char *util_colname_or_default(char *const *names, int64_t count, int64_t index,
                                    char *buffer) {
  if (names != nullptr && index >= 0 && index < count) return names[index];
  if (names != nullptr) return "";
  return default_name('x', count, index, buffer);
}

const char *util_rowname_or_default(char *const *names, int64_t count, int64_t index,
                                    char *buffer) {
  if (names != nullptr && index >= 0 && index < count) return names[index];
  if (names != nullptr) return "";
  return default_name('c', count, index, buffer);
}

int util_wildcard_match(const char *text, const char *pattern) {
  if (pattern == nullptr) return 1;
  if (text == nullptr) text = "";
  for (;;) {
    // The star is tested before the end of the text so that a trailing star can match nothing. The
    // remaining pattern is tried at each position, terminator included: for "abc" and "a*c", the
    // rest "c" fails at "bc" and matches at "c".
    if (*pattern == '*') {
      const char *rest = pattern + 1;
      for (const char *t = text;; ++t) {
        if (util_wildcard_match(t, rest)) return 1;
        if (*t == '\0') return 0;
      }
    }
    // A newline ends the pattern just as a terminator does, so "ab\n" matches "ab".
    if (*text == '\0') return *pattern == '\0' || *pattern == '\n' ? 1 : 0;
    if (*pattern != '?' && *pattern != *text) return 0;
    if (*pattern == '\0' || *pattern == '\n') return 0;
    ++pattern;
    ++text;
  }
}

int util_has_wildcard(const char *text) {
  return text != nullptr && (std::strchr(text, '*') || std::strchr(text, '?')) ? 1 : 0;
}

// The whole keyword must begin the text: "MAX" accepts "maximize" but rejects "ma". An empty
// keyword matches any text.
int util_keyword_prefix_nocase(const char *keyword, const char *text) {
  for (; *keyword; ++keyword, ++text) {
    if (*text == '\0') return 0;
    if (lower_of(static_cast<unsigned char>(*keyword)) !=
        lower_of(static_cast<unsigned char>(*text)))
      return 0;
  }
  return 1;
}

int util_keyword_prefix_nocase2(const char *keyword, const char *text) {
  return util_keyword_prefix_nocase(keyword, text);
}

int util_span_space(const char *text) {
  int n = 0;
  // The terminator has a zero entry in the space table, which stops the scan at the end of the
  // string.
  while (static_cast<unsigned char>(text[n]) < 128 && ZLVisspacelookup[static_cast<unsigned char>(text[n])])
    ++n;
  return n;
}

int util_span_nonspace(const char *text) {
  int n = 0;
  for (;; ++n) {
    unsigned char c = static_cast<unsigned char>(text[n]);
    // The terminator needs its own test, since the table counts it as non-space and the scan would
    // run past the end.
    if (c == 0) break;
    if (c < 128 && ZLVisspacelookup[c]) break;
  }
  return n;
}

// Needs room for n + 1 bytes; with n of zero or less only the terminator is written.
void util_fill_blanks(char *buffer, int64_t n) {
  int64_t i = 0;
  for (; i < n; ++i) buffer[i] = ' ';
  buffer[i] = '\0';
}

// An empty array gives INT32_MIN and charges nothing; otherwise the clock, when given, is charged
// n once after the scan.
int32_t util_int_array_max(int64_t n, const int32_t *a, DetClock *clock) {
  int32_t m = INT32_MIN;
  for (int64_t i = 0; i < n; ++i)
    if (a[i] > m) m = a[i];
  if (n > 0 && clock != nullptr) detclock_charge(clock, uint64_t(n));
  return m;
}

int64_t util_long_array_max(int64_t n, const int64_t *a, DetClock *clock) {
  int64_t m = INT64_MIN;
  for (int64_t i = 0; i < n; ++i)
    if (a[i] > m) m = a[i];
  if (n > 0 && clock != nullptr) detclock_charge(clock, uint64_t(n));
  return m;
}

// Exports of the Java bridge (no dispatch slot).
extern "C" {

// Native integer cells: one int on its own, written by one thread and read
// by the stop test of others, hence relaxed atomic accesses. A null cell is
// ignored (reads 0).
int *ZLVEnewNativeInt(void) {
  // The cell comes from malloc rather than an environment's allocator, so it must be released
  // through the matching delete. The result is null when memory runs out.
  int *cell = static_cast<int *>(std::malloc(sizeof(int)));
  if (cell != nullptr) __atomic_store_n(cell, 0, __ATOMIC_RELAXED);
  return cell;
}

void ZLVEdeleteNativeInt(int *cell) { std::free(cell); }

void ZLVEsetNativeInt(int *cell, int value) {
  // Relaxed order makes the value itself atomic but does not publish other data written before it.
  if (cell != nullptr) __atomic_store_n(cell, value, __ATOMIC_RELAXED);
}

int ZLVEgetNativeInt(int *cell) {
  return cell != nullptr ? __atomic_load_n(cell, __ATOMIC_RELAXED) : 0;
}

// The cells take no width-dependent argument: the wider exports are the
// plain ones.
#define NATIVE_INT_WIDTH(P)                                              \
  int *P##newNativeInt(void) { return ZLVEnewNativeInt(); }              \
  void P##deleteNativeInt(int *cell) { ZLVEdeleteNativeInt(cell); }      \
  void P##setNativeInt(int *cell, int value) { ZLVEsetNativeInt(cell, value); } \
  int P##getNativeInt(int *cell) { return ZLVEgetNativeInt(cell); }

// Each use defines four exports, such as ZLVSEnewNativeInt, that forward to the plain ones, so a
// cell made under one prefix can be used or deleted under another.
NATIVE_INT_WIDTH(ZLVSE)
NATIVE_INT_WIDTH(ZLVLE)

}  // extern "C"
