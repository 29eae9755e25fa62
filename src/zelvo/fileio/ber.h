// Streaming BER codec: a writer that hands octets to a byte sink in blocks
// of 4,096 and back-patches definite lengths while an element's length
// octet is still buffered, and a reader over a sliding window of 8,192
// octets with limits, peeking and skipping. The typed operations (integers
// of eight widths as INTEGER, ENUMERATED and BOOLEAN, REAL, characters,
// texts, and arrays of them) sit on these two objects.
//
// Offsets crossing this interface are signed 64-bit counts of octets from
// the open of the writer or reader. A reading operation takes the end
// offset of its enclosing element as its limit (-1 for none).
#pragma once

#include <cstddef>
#include <cstdint>

enum : int {
  BER_OK = 0,
  BER_OVERFLOW = 1,
  BER_END = 2,
  BER_SHORT = 3,
  BER_MISMATCH = 4,
  BER_TRUNCATED = 5,
  BER_IO = 6,
};

enum : int {
  BER_CLASS_UNIVERSAL = 0,
  BER_CLASS_APPLICATION = 1,
  BER_CLASS_CONTEXT = 2,
  BER_CLASS_PRIVATE = 3,
};

// Write callback: writes count octets, sets *error nonzero on failure.
typedef void (*BerWriteFn)(const void *data, size_t size, size_t count, void *arg, int *error);
// Flush callback: 0 on success.
typedef int (*BerFlushFn)(void *arg);
// Read callback: up to count octets into buffer; sets *error on failure and
// *eof once the source is exhausted; returns the octets delivered.
typedef int64_t (*BerReadFn)(void *buffer, size_t size, size_t count, void *arg, int *error,
                             int *eof);

constexpr int64_t BER_BLOCK = 4096;
constexpr int64_t BER_WRITER_BUFFER = 12288;
constexpr int64_t BER_READER_BUFFER = 8192;

struct BerWriter {
  BerWriteFn write_fn;
  BerFlushFn flush_fn;
  void *cb_arg;
  int64_t flushed;   // octets handed to write_fn so far
  int64_t buffered;  // octets pending in `octets`
  unsigned char octets[BER_WRITER_BUFFER];
};

struct BerReader {
  BerReadFn read_fn;
  void *cb_arg;
  int64_t base_offset;  // absolute offset of octets[0]
  int64_t read_pos;     // index of the next unread octet
  int64_t buffered;     // valid octets in `octets`
  int32_t at_end;
  unsigned char octets[BER_READER_BUFFER];
};

// ---- writer ----
BerWriter *ber_writer_open(void *arg, BerWriteFn write_fn, BerFlushFn flush_fn);
int ber_writer_flush(BerWriter *w);
int ber_writer_close(BerWriter *w);
int ber_writer_spill(BerWriter *w);
int ber_begin_constructed(BerWriter *w, int cls, uint32_t tag, int64_t *start);
int ber_end_constructed(BerWriter *w, int64_t start);
int ber_write_null_tagged(BerWriter *w, int cls, uint32_t tag);
int ber_write_null(BerWriter *w);

// ---- reader ----
BerReader *ber_reader_open(void *arg, BerReadFn read_fn);
int ber_reader_close(BerReader *r);
int ber_reader_refill(BerReader *r);
// Absolute offset of the read position.
inline int64_t ber_position(const BerReader *r) { return r->base_offset + r->read_pos; }
int ber_read_header(BerReader *r, int64_t limit, int *cls, int *constructed, uint32_t *tag,
                    int64_t *end);
int ber_enter_constructed(BerReader *r, int64_t limit, int cls, uint32_t tag, int64_t *end);
int ber_leave_constructed(BerReader *r, int64_t end);
int ber_skip_to(BerReader *r, int64_t end);
int ber_skip_element(BerReader *r);
int ber_peek_header(BerReader *r, int *cls, int *constructed, uint32_t *tag, int64_t *length);
int ber_peek_tag(BerReader *r, int64_t limit, int *cls, uint32_t *tag);
int ber_peek_length(BerReader *r, int64_t limit, int64_t *length);
int ber_read_null_tagged(BerReader *r, int64_t limit, int cls, uint32_t tag);
int ber_read_null(BerReader *r, int64_t limit);

// ---- typed families ----
// The integer kinds: word, C type.
#define BER_INT_KINDS(X) \
  X(char, int8_t)        \
  X(short, int16_t)      \
  X(int, int32_t)        \
  X(long, int64_t)       \
  X(uchar, uint8_t)      \
  X(ushort, uint16_t)    \
  X(uint, uint32_t)      \
  X(ulong, uint64_t)

#define BER_DECLARE_INT_KIND(K, T)                                                             \
  int ber_write_##K##_tagged(BerWriter *w, int cls, uint32_t tag, T value);                    \
  int ber_write_##K(BerWriter *w, T value);                                                    \
  int ber_write_##K##_enum(BerWriter *w, T value);                                             \
  int ber_read_##K##_tagged(BerReader *r, int64_t limit, int cls, uint32_t tag, T *value);     \
  int ber_read_##K(BerReader *r, int64_t limit, T *value);                                     \
  int ber_read_##K##_enum(BerReader *r, int64_t limit, T *value);                              \
  int ber_write_##K##_array_tagged(BerWriter *w, int cls, uint32_t tag, uint64_t count,        \
                                   const T *values);                                           \
  int ber_write_##K##_array(BerWriter *w, uint64_t count, const T *values);                    \
  int ber_write_##K##_enum_array_tagged(BerWriter *w, int cls, uint32_t tag, uint64_t count,   \
                                        const T *values);                                      \
  int ber_write_##K##_enum_array(BerWriter *w, uint64_t count, const T *values);               \
  int ber_read_##K##_array_tagged(BerReader *r, int64_t limit, int cls, uint32_t tag,          \
                                  uint64_t count, T *values);                                  \
  int ber_read_##K##_array(BerReader *r, int64_t limit, uint64_t count, T *values);            \
  int ber_read_##K##_enum_array_tagged(BerReader *r, int64_t limit, int cls, uint32_t tag,     \
                                       uint64_t count, T *values);                             \
  int ber_read_##K##_enum_array(BerReader *r, int64_t limit, uint64_t count, T *values);       \
  int ber_write_##K##_bool_tagged(BerWriter *w, int cls, uint32_t tag, T value);               \
  int ber_write_##K##_bool(BerWriter *w, T value);                                             \
  int ber_read_##K##_bool_tagged(BerReader *r, int64_t limit, int cls, uint32_t tag, T *out);  \
  int ber_read_##K##_bool(BerReader *r, int64_t limit, T *out);                                \
  int ber_write_##K##_bool_array_tagged(BerWriter *w, int cls, uint32_t tag, uint64_t count,   \
                                        const T *values);                                      \
  int ber_write_##K##_bool_array(BerWriter *w, uint64_t count, const T *values);               \
  int ber_read_##K##_bool_array_tagged(BerReader *r, int64_t limit, int cls, uint32_t tag,     \
                                       uint64_t count, T *values);                             \
  int ber_read_##K##_bool_array(BerReader *r, int64_t limit, uint64_t count, T *values);
BER_INT_KINDS(BER_DECLARE_INT_KIND)
#undef BER_DECLARE_INT_KIND

#define BER_REAL_KINDS(X) \
  X(float, float)         \
  X(double, double)

#define BER_DECLARE_REAL_KIND(K, T)                                                          \
  int ber_write_##K(BerWriter *w, T value);                                                  \
  int ber_write_##K##_tagged(BerWriter *w, int cls, uint32_t tag, T value);                  \
  int ber_read_##K(BerReader *r, int64_t limit, T *value);                                   \
  int ber_read_##K##_tagged(BerReader *r, int64_t limit, int cls, uint32_t tag, T *value);   \
  int ber_write_##K##_array_tagged(BerWriter *w, int cls, uint32_t tag, uint64_t count,      \
                                   const T *values);                                         \
  int ber_write_##K##_array(BerWriter *w, uint64_t count, const T *values);                  \
  int ber_read_##K##_array_tagged(BerReader *r, int64_t limit, int cls, uint32_t tag,        \
                                  uint64_t count, T *values);                                \
  int ber_read_##K##_array(BerReader *r, int64_t limit, uint64_t count, T *values);
BER_REAL_KINDS(BER_DECLARE_REAL_KIND)
#undef BER_DECLARE_REAL_KIND

// The character and text operations come in three identically behaving
// families, told apart by the digit in their kind words.
#define BER_TEXT_FAMILIES(X) \
  X(utf8char, string)        \
  X(utf8char2, string2)      \
  X(utf8char3, string3)

#define BER_DECLARE_TEXT_FAMILY(C, S)                                                        \
  int ber_write_##C##_tagged(BerWriter *w, int cls, uint32_t tag, char c);                   \
  int ber_write_##C(BerWriter *w, char c);                                                   \
  int ber_read_##C##_tagged(BerReader *r, int64_t limit, int cls, uint32_t tag, char *c);    \
  int ber_read_##C(BerReader *r, int64_t limit, char *c);                                    \
  int ber_write_##C##_array_tagged(BerWriter *w, int cls, uint32_t tag, uint64_t count,      \
                                   const char *chars);                                       \
  int ber_write_##C##_array(BerWriter *w, uint64_t count, const char *chars);                \
  int ber_read_##C##_array_tagged(BerReader *r, int64_t limit, int cls, uint32_t tag,        \
                                  uint64_t count, char *chars);                              \
  int ber_read_##C##_array(BerReader *r, int64_t limit, uint64_t count, char *chars);        \
  int ber_write_##S##_tagged(BerWriter *w, int cls, uint32_t tag, const char *text);         \
  int ber_write_##S(BerWriter *w, const char *text);                                         \
  int ber_read_##S##_tagged(BerReader *r, int64_t limit, int cls, uint32_t tag,              \
                            uint64_t size, char *buffer);                                    \
  int ber_read_##S(BerReader *r, int64_t limit, uint64_t size, char *buffer);                \
  int ber_write_##S##_array_tagged(BerWriter *w, int cls, uint32_t tag, uint64_t count,      \
                                   const char *const *texts);                                \
  int ber_write_##S##_array(BerWriter *w, uint64_t count, const char *const *texts);         \
  int ber_read_##S##_array_tagged(BerReader *r, int64_t limit, int cls, uint32_t tag,        \
                                  uint64_t count, char **texts, uint64_t size, char *pool);  \
  int ber_read_##S##_array(BerReader *r, int64_t limit, uint64_t count, char **texts,        \
                           uint64_t size, char *pool);
BER_TEXT_FAMILIES(BER_DECLARE_TEXT_FAMILY)
#undef BER_DECLARE_TEXT_FAMILY
