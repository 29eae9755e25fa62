// String encodings: converters by name, conversion of caller strings between
// the API encoding and the library's internal UTF-8 (NFC), and small UTF-8
// text helpers.
#pragma once

#include <cstdint>

#include "zelvo.h"

struct UConverter;

// The bytes 0 to 127 in order.
extern const char ascii7char[128];

// Strings of one array converted into the library: converted[i] is the
// string to use (the input itself or a new string, null for a null input),
// owned[i] the new string made for entry i (null where none was made).
struct ZlvicuArray {
  const char **converted;
  char **owned;
  int64_t count;
};

// ---- converters ----

// Opens a converter by name; a null or empty name, or one starting with '*',
// opens the platform default (ISO-8859-1 in place of US-ASCII). The
// converter, possibly null, is stored either way; nonzero when ICU failed
// (1001 when it ran out of memory).
int zlvicu_open(const char *name, UConverter **out);
// As zlvicu_open, but the converter stops at the first character it cannot
// encode instead of substituting it. 0 with the converter, 1 with null.
int zlvicu_open_for_api(const char *name, UConverter **out);
void zlvicu_close(UConverter *converter);
// 1 when the converter writes the 128 ASCII characters as the same bytes.
int zlvicu_is_ascii_compatible(UConverter *converter);
// Terminator width of the converter's encoding: 2 for UTF-16, 4 for UTF-32,
// else 1 (also for null).
int zlvicu_nul_width(UConverter *converter);
// 1 when the converter is of ICU's UTF-8 type.
int zlvicu_is_utf8(UConverter *converter);
// Terminator width of the environment's API encoding (body of
// ZLVEgetnulbytes).
int zlvicu_nul_bytes(ZLVENV *env, int *width);

// ---- into the library (API encoding -> UTF-8 NFC) ----

// *use receives the string to use: s itself (ASCII fast path) or a new
// UTF-8 string, which is also stored in *owned for the caller to release
// with zlvsys_free on the environment's allocator; *owned is null when
// nothing was made.
int zlvicu_to_internal(ZLVENV *env, const char *s, const char **use,
                       char **owned);
int zlvicu_array_to_internal(ZLVENV *env, const char *const *strings,
                             int64_t count, ZlvicuArray *holder);
void zlvicu_array_free(ZLVENV *env, ZlvicuArray *holder);
// A new UTF-8 copy of ISO-8859-1 text; the longest convertible prefix is
// kept. 0 or 1001; the caller releases *out whenever it is non-null.
int zlvicu_latin1_to_utf8(ZLVENV *env, const char *s, char **out);

// ---- out of the library (UTF-8 -> API encoding) ----

// Converts text (produced in a buffer of text_size bytes with surplus
// text_surplus) into the caller's buffer of size bytes. Surplus convention:
// negative surplus comes with 1207.
int zlvicu_to_user(ZLVENV *env, char *buffer, int64_t size, int64_t *surplus,
                   const char *text, int64_t text_size, int64_t text_surplus);
int zlvicu_names_to_user(ZLVENV *env, char **names, char *store,
                         int64_t store_size, int64_t *surplus,
                         char *const *utf8_names, int64_t count,
                         const char *utf8_store, int64_t utf8_size,
                         int64_t utf8_surplus);
// Converts the UTF-8 text of a 4,096-byte buffer in place to the API
// encoding.
int zlvicu_check_utf8(ZLVENV *env, char *buffer);
// Converts the one UTF-8 character at text (available bytes) into scratch
// (at least 32 bytes); *consumed is its UTF-8 length, *unmappable 1 when the
// encoding cannot represent it.
int zlvicu_char_to_user(UConverter *converter, const char *text,
                        int64_t available, char *scratch, int *consumed,
                        int *unmappable);

// ---- UTF-8 text helpers ----

// Number of bytes that are not continuation bytes.
int64_t zlvicu_utf8_count_chars(const char *text);
// 1 when text is null, n is 0 or every byte before the first NUL among the
// first n bytes is below 0x80.
int zlvicu_is_ascii_n(const char *text, int64_t n);
// Removes invalid UTF-8 sequences in place and NUL-terminates; returns the
// index of the terminating NUL.
int64_t zlvicu_sanitize_utf8(char *text, int64_t length);
