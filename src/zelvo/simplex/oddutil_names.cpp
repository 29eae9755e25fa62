// Default names for writers and the counters of generated names, and the
// header line of the iteration logs.
#include <cstring>

#include "zelvo/env/env.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/nameset32.h"
#include "zelvo/simplex/oddutil.h"

// The shared 64-bit routine works on a widened local copy, so the caller's 32-bit counter changes
// only when the call succeeds. The 2099999999 limit on counters keeps the narrowing back to
// int32_t free of overflow.
int oddutil_name_counter32(int64_t first, int64_t end, int32_t prefix,
                           const char *const *existing, int32_t *counter, int64_t *length) {
  int64_t c = *counter;
  int st = oddutil_name_counter(first, end, prefix, existing, &c, length);
  if (st == 0) *counter = static_cast<int32_t>(c);
  return st;
}

int oddutil_names_for_write(ZLVENV *env, const char *const *names, int32_t count, int32_t prefix,
                            const char *kind, char ***out, char **store, int64_t *length,
                            int32_t *generated) {
  *generated = 0;
  // The caller's own array is passed back as the result and *store is not touched, so with
  // *generated at 0 there is nothing here for the caller to free.
  if (names != nullptr) {
    *out = const_cast<char **>(names);
    for (int32_t i = 0; i < count; ++i) {
      const int64_t l = names[i] != nullptr ? static_cast<int64_t>(std::strlen(names[i])) : 0;
      if (l > *length) *length = l;
    }
    return 0;
  }
  *out = nullptr;
  // With no objects there is no warning and no allocation. *out stays null, and a negative *length
  // is raised to 0 so that it can serve as a width.
  if (count <= 0) {
    if (*length < 0) *length = 0;
    return 0;
  }
  if (prefix == 'o')
    message_printf(env, env_warning_channel(env),
                   "Default %-6s names obj1, obj2 ... being created.\n", kind);
  else
    message_printf(env, env_warning_channel(env),
                   "Default %-6s names %c1, %c2 ... being created.\n", kind, prefix, prefix);
  char **list = nullptr;
  int64_t counter = -1, bytes = 0;
  int st = oddutil_default_names(env->allocator, 0, count, &list, count, store, &bytes, prefix,
                                 nullptr, &counter);
  if (st != 0) return st;
  *out = list;
  *generated = 1;
  // The last default name is the longest, so its length is computed from count alone. For count
  // 120, v runs 120, 12, 1 and digits ends at 3, giving 4 characters with a one-letter prefix and
  // 6 for obj120.
  int64_t digits = 1;
  for (int64_t v = count; v >= 10; v /= 10) ++digits;
  const int64_t need = (prefix == 'o' ? 3 : 1) + digits;
  if (need > *length) *length = need;
  return 0;
}

void oddutil_print_iteration_log_header(ZLVENV *env) {
  message_printf(env, env_results_channel(env), "%s", "\nIteration log . . .\n");
}
