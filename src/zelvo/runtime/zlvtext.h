// String utilities shared by the whole library.
#pragma once
#include <cstddef>
#include <cstdint>

#include "zelvo.h"
#include "zelvo/runtime/zlvallocator.h"

// 1236 when the text holds a byte below 32 or 127; 0 otherwise (also null).
int zlvtext_check_name(const char *text);
// First 1236 over entries 0..count-1 (null entries skipped); 0 otherwise.
int zlvtext_check_names(const char *const *texts, int64_t count);
size_t zlvtext_strlen(const char *text);       // 0 for null
size_t zlvtext_strlen_raw(const char *text);
size_t zlvtext_strlen16(const void *text);     // bytes before the first zero 2-byte unit
size_t zlvtext_strlen32(const void *text);     // bytes before the first zero 4-byte unit
// Copy in a block of the allocation layer; null for a null text or no memory.
char *zlvtext_strdup(Allocator *a, const char *text);
int zlvtext_ends_with(const char *text, const char *suffix);
// Decimal text with a terminating zero; return the number of characters.
// The buffer needs 21 (unsigned) or 21 (signed, sign included) bytes.
int zlvtext_utoa(char *buf, uint64_t value);
int zlvtext_itoa(char *buf, int64_t value);
// Reads one line of any length from a stream into *buf (capacity *cap),
// growing it as needed; *len receives the length (newline included).
int zlvtext_read_line(ZLVENV *env, ZLVFILE *stream, char **buf, int64_t *cap, int64_t *len);
// Same operation under the name the file readers use.
inline int zlvtext_read_all(ZLVENV *env, ZLVFILE *stream, char **buf, int64_t *cap, int64_t *len) {
  return zlvtext_read_line(env, stream, buf, cap, len);
}
