// Name patterns over the named objects of a problem.
#pragma once

#include <cstdint>

#include "zelvo.h"

// Flags of the names that match a pattern with '*' and '?'. The caller
// frees *flags with zlvsys_free on env's allocator. 0 or 1001.
int util_find_names_by_pattern(ZLVENV *env, ZLVLP *lp, char *const *names, int64_t count,
                               char kind, const char *pattern, int64_t *first,
                               int64_t *last, int32_t **flags);
