// Output-name repair: names that the algebraic format would misread are
// replaced, for the duration of one write, by valid and distinct ones.
#include <cstring>
#include <initializer_list>

#include "zelvo/env/env.h"
#include "zelvo/fileio/lptext.h"
#include "zelvo/fileio/lpwrite.h"
#include "zelvo/runtime/nameset32.h"
#include "zelvo/runtime/zlvicu.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/runtime/zlvtext.h"
#include "zelvo/runtime/zlvutility.h"

namespace {

// Readers keep 254 bytes of a name in a term, and a ranged row's range
// column is named "Rg" and the row's name: a name longer than this is
// rebuilt shorter.
constexpr int64_t kKeptBytes = LPTEXT_NAME_MAX - 3;

// ASCII bytes that end a name or have a meaning in the format.
bool invalid_byte(unsigned char c) {
  if (c < 32 || c == 127) return true;
  return std::strchr(" *+-/:<=>[\\]^|", c) != nullptr;
}

// ASCII bytes that may begin a name: letters other than the exponent
// letters and the punctuation that starts names.
bool first_allowed(unsigned char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return c != 'e' && c != 'E';
  return c != 0 && std::strchr("!\"#$%&'(),;?_`{}~@", c) != nullptr;
}

int lower(unsigned char c) { return c < 128 ? ZLVtolowerlookup[c] : c; }

bool equals_nocase(const char *name, const char *word) {
  for (; *word != 0; ++name, ++word)
    if (*name == 0 || lower(static_cast<unsigned char>(*name)) != *word) return false;
  return *name == 0;
}

// A name spelled like a section keyword reads as that keyword when it
// stands alone at the start of a line (a list of types, a line broken
// before it).
bool is_keyword(const char *name) {
  const size_t n = std::strlen(name);
  if (n >= 3 && n <= 8) {
    char low[9];
    for (size_t k = 0; k < n; ++k) low[k] = static_cast<char>(lower(static_cast<unsigned char>(name[k])));
    if (std::strncmp(low, "minimize", n) == 0 || std::strncmp(low, "maximize", n) == 0) return true;
    if (n >= 4 && n <= 6 && std::strncmp(low, "bounds", n) == 0) return true;
  }
  static const char *const kWords[] = {
      "st",   "st.",   "s.t",    "s.t.",     "int", "ints", "integer", "integers",
      "bin",  "bins",  "binary", "binaries", "gen", "gens", "general", "generals",
      "semi", "semis", "sos",    "pwl",      "end"};
  for (const char *w : kWords)
    if (equals_nocase(name, w)) return true;
  return false;
}

// Does the name need rebuilding? 1 yes, 0 no, or a negated error code.
int needs_repair(UConverter *converter, const char *name) {
  if (name == nullptr || name[0] == 0) return 1;
  const int64_t len = static_cast<int64_t>(std::strlen(name));
  if (len > kKeptBytes || is_keyword(name)) return 1;
  for (int64_t k = 0; k < len;) {
    const auto c = static_cast<unsigned char>(name[k]);
    if (c < 128) {
      if (invalid_byte(c)) return 1;
      ++k;
      continue;
    }
    if (converter == nullptr) {
      ++k;
      continue;
    }
    char scratch[32];
    int used = 0, unmappable = 0;
    if (zlvicu_char_to_user(converter, name + k, len - k, scratch, &used, &unmappable) != 0 ||
        used <= 0)
      return -1235;
    if (unmappable) return 1;
    k += used;
  }
  return 0;
}

bool bad_first(const char *name) {
  const auto c = static_cast<unsigned char>(name[0]);
  return c < 128 && !first_allowed(c);
}

// Rebuilds name i into dest (room: its length + 14 bytes); returns the
// length written, or a negated error code.
int64_t rebuild(UConverter *converter, const char *map, const char *name, int32_t i,
                char *dest) {
  int64_t n = 0;
  if (name != nullptr && name[0] != 0) {
    const int64_t len = static_cast<int64_t>(std::strlen(name));
    char suffix[16];
    const int64_t slen = 1 + zlvtext_utoa(suffix, static_cast<uint64_t>(i));
    const int64_t room = kKeptBytes - slen;  // what the text may take before '#'
    if (bad_first(name)) dest[n++] = '_';
    for (int64_t k = 0; k < len;) {
      const auto c = static_cast<unsigned char>(name[k]);
      int64_t step = 1;
      if (c < 128) {
        if (n + 1 > room) break;
        dest[n++] = map[c];
      } else {
        int used = 1, unmappable = 0;
        if (converter != nullptr) {
          char scratch[32];
          if (zlvicu_char_to_user(converter, name + k, len - k, scratch, &used, &unmappable) != 0 ||
              used <= 0)
            return -1235;
        } else {
          while (k + used < len && (static_cast<unsigned char>(name[k + used]) & 0xC0) == 0x80)
            ++used;
        }
        step = used;
        if (unmappable) {
          if (n + 1 > room) break;
          dest[n++] = '_';
        } else {
          if (n + used > room) break;
          std::memcpy(dest + n, name + k, static_cast<size_t>(used));
          n += used;
        }
      }
      k += step;
    }
  }
  dest[n++] = '#';
  n += zlvtext_utoa(dest + n, static_cast<uint64_t>(i));
  dest[n] = 0;
  return n;
}

int rebuild_set(ZLVENV *env, UConverter *converter, const char *map, int32_t count,
                const char *const *given, int32_t prefix, NameSet **out) {
  Allocator *a = env->allocator;
  uint64_t bytes = 0;
  for (int32_t i = 0; i < count; ++i) bytes += zlvtext_strlen(given[i]) + 14;
  uint64_t total = 0;
  if (!zlvsys_size_sum(&total, 2, sizeof(char *), static_cast<uint64_t>(count), 1, bytes + 1))
    return 1001;
  char **names = static_cast<char **>(zlvsys_malloc(a, static_cast<size_t>(count) * sizeof(char *) + 16));
  char *store = static_cast<char *>(zlvsys_malloc(a, static_cast<size_t>(bytes) + 16));
  int status = names == nullptr || store == nullptr ? 1001 : 0;
  char *at = store;
  for (int32_t i = 0; status == 0 && i < count; ++i) {
    const int64_t n = rebuild(converter, map, given[i], i, at);
    if (n < 0) {
      status = static_cast<int>(-n);
      break;
    }
    names[i] = at;
    at += n + 1;
  }
  NameSet *fresh = nullptr;
  if (status == 0) {
    fresh = nameset_create(a, count, static_cast<int64_t>(at - store) + 1, prefix, 0, &status);
    if (status == 0) status = nameset_add(a, fresh, count, names);
    if (status != 0) nameset_free(a, &fresh);
  }
  zlvsys_free(a, &names);
  zlvsys_free(a, &store);
  if (status == 0) *out = fresh;
  return status;
}

}  // namespace

void lpwrite_name_map(char *map) {
  for (int c = 0; c < 256; ++c) map[c] = static_cast<char>(c);
  for (int c = 0; c < 32; ++c) map[c] = '_';
  map[127] = '_';
  for (const char c : {'\t', ' ', '\n', '\r', '\f', '\\'}) map[static_cast<unsigned char>(c)] = '_';
  map[0] = '_';
  const char pairs[][2] = {{'[', '('}, {']', ')'}, {'|', 'b'}, {'*', 'a'}, {'/', 'd'},
                           {'^', 'c'}, {':', '.'}, {'<', 'l'}, {'>', 'g'}, {'=', 'e'},
                           {'+', 'p'}, {'-', 'm'}};
  for (const auto &p : pairs) map[static_cast<unsigned char>(p[0])] = p[1];
}

namespace {

// Whether names[0..count) needs rebuilding: 1 yes, 0 no, or a negated
// error code.
int list_needs_repair(UConverter *converter, int32_t count, const char *const *names) {
  for (int32_t i = 0; i < count; ++i) {
    const int r = needs_repair(converter, names[i]);
    if (r != 0) return r;
  }
  for (int32_t i = 0; i < count; ++i)
    if (bad_first(names[i])) return 1;
  return 0;
}

// The set of repeats marked with '#' and the index, or, when a suffix
// takes a name past the kept length, the set rebuilt within that length:
// two long repeats cut by a reader would otherwise read as one name. The
// names are valid, so rebuilding yields the same names otherwise.
int mark_repeats(ZLVENV *env, UConverter *converter, const char *map, NameSet *set,
                 NameSet **fresh) {
  int s = nameset_finddups(set, fresh, env);
  if (s != 0 || *fresh == set) return s;
  const int32_t count = nameset_count(*fresh);
  bool too_long = false;
  for (int32_t i = 0; !too_long && i < count; ++i)
    too_long = zlvtext_strlen(nameset_getname(*fresh, i)) > static_cast<uint64_t>(kKeptBytes);
  if (!too_long) return 0;
  nameset_free(env->allocator, fresh);
  s = rebuild_set(env, converter, map, nameset_count(set), nameset_names(set), set->prefix, fresh);
  if (s != 0) *fresh = nullptr;
  return s;
}

}  // namespace

int lpwrite_repair_names(ZLVENV *env, UConverter *converter, const char *map, NameSet **slot,
                         NameSet **saved) {
  *saved = nullptr;
  NameSet *set = *slot;
  const int32_t count = nameset_count(set);
  if (count <= 0) return 0;
  const char *const *names = nameset_names(set);
  const int r = list_needs_repair(converter, count, names);
  if (r < 0) return -r;
  NameSet *fresh = nullptr;
  if (r > 0) {
    const int s = rebuild_set(env, converter, map, count, names, set->prefix, &fresh);
    if (s != 0) return s;
  } else {
    const int s = mark_repeats(env, converter, map, set, &fresh);
    if (s != 0) return s;
    if (fresh == set) return 0;
  }
  *saved = set;
  *slot = fresh;
  return 0;
}

int lpwrite_repair_name_list(ZLVENV *env, UConverter *converter, const char *map, int32_t count,
                             const char *const *names, int32_t prefix, NameSet **out) {
  *out = nullptr;
  if (count <= 0 || names == nullptr) return 0;
  const int r = list_needs_repair(converter, count, names);
  if (r < 0) return -r;
  if (r > 0) return rebuild_set(env, converter, map, count, names, prefix, out);
  // Every name is present and valid: only repeats remain to be found.
  Allocator *a = env->allocator;
  int s = 0;
  int64_t bytes = 1;
  for (int32_t i = 0; i < count; ++i) bytes += static_cast<int64_t>(std::strlen(names[i])) + 1;
  NameSet *set = nameset_create(a, count, bytes, prefix, 0, &s);
  if (s == 0) s = nameset_add(a, set, count, names);
  NameSet *fresh = nullptr;
  if (s == 0) s = mark_repeats(env, converter, map, set, &fresh);
  if (s == 0 && fresh != set) *out = fresh;
  nameset_free(a, &set);
  return s;
}

void lpwrite_restore_names(ZLVENV *env, NameSet **slot, NameSet **saved) {
  if (*saved == nullptr) return;
  nameset_free(env->allocator, slot);
  *slot = *saved;
  *saved = nullptr;
}
