// The legacy binary problem file: a header text, counts and flags, then
// the model's arrays in a fixed order, every number in one byte order.
// Read only; the library writes the BER form. The primitives below read
// its numbers, strings, arrays and name blocks; the name-set and
// quadratic-constraint readers of other modules use them with the same
// context.
#pragma once

#include <cstdint>

#include "zelvo.h"

struct UConverter;
struct ReaderOutput;
struct QConstrBlock;

struct LegacySavReader {
  ZLVFILE *stream;        // not owned
  int32_t swap;           // numbers are big-endian in the file
  UConverter *converter;  // of the file's character encoding
};

// ---- scalars: 0, or 1561 on a short read ----
// The quadratic-constraint section (qcon_legacy.cpp). Column indices must
// lie in [0, ncols) and senses be 'L' or 'G', else 1564 with *slot
// untouched.
int socprw_readlegacy(ZLVENV *env, LegacySavReader *lr, QConstrBlock **slot, int32_t ncols);

int savread_read_int32(LegacySavReader *r, int32_t *out);
int savread_read_int32_as_long(LegacySavReader *r, int64_t *out);
int savread_read_uint32_as_size(LegacySavReader *r, uint64_t *out);
int savread_read_double(LegacySavReader *r, double *out);
int savread_read_byte(LegacySavReader *r, char *out);
// A length byte n, then n bytes holding the string and its NUL; *out is a
// new block of n bytes, or null for n = 0. 1564 when the bytes hold no
// terminating NUL.
int savread_read_string(ZLVENV *env, LegacySavReader *r, char **out);

// ---- arrays into a new block of max(size x count, minimum) bytes ----
int savread_read_byte_array(ZLVENV *env, LegacySavReader *r, int64_t count, char **out,
                            uint64_t minimum);
int savread_read_int32_array(ZLVENV *env, LegacySavReader *r, int64_t count, int32_t **out,
                             uint64_t minimum);
int savread_read_double_array(ZLVENV *env, LegacySavReader *r, int64_t count, double **out,
                              uint64_t minimum);
int savread_read_int32_array_as_long(ZLVENV *env, LegacySavReader *r, int64_t count,
                                     int64_t **out, uint64_t minimum);

// ---- arrays into a block the caller holds ----
int savread_read_raw(ZLVFILE *stream, int64_t count, void *block);
int savread_read_bytes_into(LegacySavReader *r, int64_t count, char *block);
int savread_read_int32_into(LegacySavReader *r, int64_t count, int32_t *block);
int savread_read_int32_into_long(ZLVENV *env, LegacySavReader *r, int64_t count, int64_t *block);
int savread_read_doubles_into(LegacySavReader *r, int64_t count, double *block);

// ---- names ----
// Replaces a NUL-terminated string by its NFC-normalised UTF-8 form; 1235
// on a conversion failure.
int savread_convert_string(ZLVENV *env, LegacySavReader *r, char **text);
// Converts n names at the given offsets of a store of *size bytes into a
// new store of UTF-8 names; updates the store, its size, the offsets and
// the name pointers. Offsets outside the store, or names without their
// NUL inside it, give 1564. 0, 1001, 1235 or 1564.
int savread_convert_names(ZLVENV *env, LegacySavReader *r, int32_t n, char **names,
                          uint64_t *size, char **store, int32_t *offsets);

// Reads a whole legacy file from the stream's start into out. Errors 1560
// and 1563 are printed here and returned negated.
int savread_read_legacy(ZLVENV *env, const char *file_name, ZLVFILE *stream, ReaderOutput *out);
