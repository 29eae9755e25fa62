// Entry checks of the default bodies, the begin/end range check, default
// names, name patterns and small string and array helpers.
#pragma once

#include <cstdint>

#include "zelvo.h"

struct DetClock;

// ASCII case and white-space tables (bytes of 128 and above are left alone).
extern const int32_t ZLVtolowerlookup[128];
extern const int32_t ZLVtoupperlookup[128];
extern const int32_t ZLVisspacelookup[128];

// 1002 when env is null, has no first parameter block or is not its own
// self; else 1806 when object is given and belongs to another root
// environment; else 1804 inside an informational callback; else 0.
int api_check_env_lp(ZLVENV *env, const void *object);
// 1 when begin..end is empty or inside [lower, upper); otherwise prints
// 1205 and/or 1206 with the routine name and returns 0.
int api_check_range(ZLVENV *env, const char *routine, int64_t begin, int64_t end,
                    int64_t lower, int64_t upper);

// Default names: column i is "x<i+1>", row i is "c<i+1>". The buffer needs
// 16 bytes. An index outside 0..count-1 gives the empty string.
const char *util_colname_or_default(char *const *names, int64_t count, int64_t index,
                                    char *buffer);
const char *util_rowname_or_default(char *const *names, int64_t count, int64_t index,
                                    char *buffer);

int util_wildcard_match(const char *text, const char *pattern);
int util_has_wildcard(const char *text);
int util_keyword_prefix_nocase(const char *keyword, const char *text);
int util_keyword_prefix_nocase2(const char *keyword, const char *text);
int util_span_space(const char *text);
int util_span_nonspace(const char *text);
void util_fill_blanks(char *buffer, int64_t n);
int32_t util_int_array_max(int64_t n, const int32_t *a, DetClock *clock);
int64_t util_long_array_max(int64_t n, const int64_t *a, DetClock *clock);
