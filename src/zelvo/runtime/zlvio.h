// Streams: the library's one input and output abstraction.
//
// A ZLVFILE is one record whose nine operations are filled in by its kind
// (where the bytes go: path, open FILE, memory block, caller function or I/O
// device; how they are stored: plain, gzip or bzip2), plus a data buffer, an
// optional character converter and a sticky first error. Text inside the
// library is UTF-8; the character layer converts to and from the stream's
// encoding.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstddef>
#include <cstdarg>

#include "zelvo.h"

struct Allocator;
struct UConverter;

// Handle kinds.
enum : int32_t {
  ZLVIO_HANDLE_PATH = 1,
  ZLVIO_HANDLE_FP = 2,
  ZLVIO_HANDLE_MEMORY = 3,
  ZLVIO_HANDLE_FUNCTION = 4,
  ZLVIO_HANDLE_DEVICE = 5,
};

// Compression kinds; ZLVIO_COMPRESS_DETECT picks by content when reading and
// by file-name suffix when writing.
enum : int32_t {
  ZLVIO_COMPRESS_NONE = 1,
  ZLVIO_COMPRESS_GZIP = 2,
  ZLVIO_COMPRESS_BZIP2 = 3,
  ZLVIO_COMPRESS_DETECT = 4,
};

// Buffer sizes.
constexpr uint64_t ZLVIO_BIG_CAPACITY = 1048576;   // path and device streams
constexpr uint64_t ZLVIO_SMALL_CAPACITY = 6144;    // FILE, memory, function
constexpr uint64_t ZLVIO_RAW_SIZE = 4096;          // undecoded outside bytes
constexpr uint64_t ZLVIO_TEXT_SIZE = 98304;        // decoded UTF-8 text
constexpr uint64_t ZLVIO_UTF16_UNITS = 8192;       // converter output
constexpr uint64_t ZLVIO_NORM_UNITS = 24576;       // normalised text

// The caller function of a function stream: receives each written piece of
// text (NUL-terminated, already in the stream's encoding).
typedef void (*ZlvioFunction)(void *handle, const char *text);

// Operation signatures of a stream kind.
typedef int (*ZlvioEofOp)(ZLVFILE *stream);
typedef int (*ZlvioErrorOp)(ZLVFILE *stream);
typedef int (*ZlvioRewindOp)(ZLVFILE *stream);
typedef int (*ZlvioFlushOp)(ZLVFILE *stream);
typedef int (*ZlvioCloseOp)(Allocator *allocator, ZLVFILE **stream);
typedef int (*ZlvioPutcOp)(int c, ZLVFILE *stream);
typedef int (*ZlvioPutsOp)(const char *text, ZLVFILE *stream);
typedef size_t (*ZlvioReadOp)(void *buffer, size_t count, ZLVFILE *stream);
typedef size_t (*ZlvioWriteOp)(const void *bytes, size_t count, ZLVFILE *stream);

struct zlvfile {
  // The nine operations of the kind; null where the kind has none.
  ZlvioEofOp eof;
  ZlvioErrorOp error;
  ZlvioRewindOp rewind;
  ZlvioFlushOp flush;
  ZlvioCloseOp close;
  ZlvioPutcOp putc;
  ZlvioPutsOp puts;
  ZlvioReadOp read;
  ZlvioWriteOp write;

  int32_t handle_kind;   // ZLVIO_HANDLE_*
  int32_t compression;   // ZLVIO_COMPRESS_NONE, _GZIP or _BZIP2

  // Undecoded outside bytes (ZLVIO_RAW_SIZE bytes).
  unsigned char *raw;
  uint64_t raw_count;

  // Decoded UTF-8 text (ZLVIO_TEXT_SIZE bytes) for the line and code-point
  // readers.
  char *text_pos;
  uint64_t text_avail;
  uint64_t text_room;
  char *text;

  UConverter *converter;     // owned; null for "no_encoding"
  int32_t ascii_compatible;  // converter writes ASCII as the same bytes
  uint16_t *utf16;           // ZLVIO_UTF16_UNITS code units
  uint16_t *norm;            // ZLVIO_NORM_UNITS code units

  int32_t sticky;  // first error status of the stream, 0 when none

  // Buffer between the kind's read operation and the byte readers.
  unsigned char *data;
  uint64_t data_pos;
  uint64_t data_fill;
  uint64_t data_capacity;

  // Kind fields of the plain kinds; compressed kinds append their own record
  // after this one.
  FILE *fp;                 // path (owned) or FILE (caller's) stream
  const unsigned char *mem; // memory block
  uint64_t mem_pos;
  uint64_t mem_len;
  ZlvioFunction func;       // function stream
  void *func_handle;
  ZLVIODEV *device;         // device stream (not owned)
};

// Records a status in the stream's sticky error: it replaces the stored one
// when that is 0, or when that is not an error code (|s| < 1000) and the new
// one is. Returns the new status.
int zlvio_record(ZLVFILE *stream, int status);

// For the stream kinds: a zero-filled record of record_size bytes (at least
// sizeof(ZLVFILE); compressed kinds put their fields after the stream's) and
// a data buffer of capacity bytes (at least 1 byte). 0 or 1001.
int zlvio_new_record(Allocator *allocator, size_t record_size,
                     uint64_t capacity, ZLVFILE **out);
// Releases the data buffer (when still held) and the record; clears *stream.
void zlvio_free_record(Allocator *allocator, ZLVFILE **stream);

// ---- stream object ----

// Opens a stream on one source. With a caller function: the FILE if given,
// else the memory block, else the function stream (writing text only).
// Without one: the FILE, else the memory block, else the device, else the
// path when non-empty; otherwise 1003. A null allocator means the
// environment's. mode: for a path the fopen mode ('r' first reads); for a
// device 'w' first writes. encoding: null for the platform default,
// "no_encoding" for none, else a converter name (1235 when unknown).
// compression: ZLVIO_COMPRESS_*; detection reads by content (bzip2, then
// gzip, then plain) and writes a path by its suffix. A path that cannot be
// read is retried with default_extension appended when it does not end with
// it; with an environment the failure is reported on its error channel and
// -1423 returned. Returns 0, 1001, 1003, 1004, 1235, 1422, 1423, -1423,
// 1426, 1810 or 1811.
int zlvio_open_stream(Allocator *allocator, ZLVENV *env, const char *path,
                      const void *memory, FILE *fp, ZlvioFunction func,
                      ZLVIODEV *device, const char *mode,
                      const char *default_extension, uint64_t memory_length,
                      void *func_handle, const char *encoding, int compression,
                      ZLVFILE **out);
// Closes and releases the stream and clears *stream. Returns status when it
// is nonzero, else the sticky error when it is an error code, else the
// kind's close result (1426 for a failed file close).
int zlvio_close_stream(Allocator *allocator, int status, ZLVFILE **stream);
int zlvio_set_encoding(ZLVFILE *stream, const char *encoding);
const char *zlvio_stream_encoding_name(ZLVFILE *stream);
int zlvio_compression_from_name(const char *name, uint64_t *length,
                                uint64_t *suffix_length);
size_t zlvio_read(void *buffer, size_t size, size_t count, ZLVFILE *stream);
size_t zlvio_write(const void *bytes, size_t size, size_t count,
                   ZLVFILE *stream);
int zlvio_flush(ZLVFILE *stream);
int zlvio_rewind(ZLVFILE *stream);
int zlvio_at_eof(ZLVFILE *stream, int *flag);
int zlvio_check_error(ZLVFILE *stream, int *flag);
int zlvio_is_on_file(ZLVFILE *stream, FILE *fp);
int zlvio_is_on_memory(ZLVFILE *stream, void *handle, ZlvioFunction func);

// ---- character input and output ----

// Reads one character by the character path (the stream must have a
// converter); code point -1 at the end of input.
int zlvio_getc(ZLVFILE *stream, int *length, int32_t *codepoint);
// Reads characters by the character path into buffer as UTF-8.
int zlvio_gets(char *buffer, int64_t size, int64_t *length, ZLVFILE *stream,
               int delimiter);
// Reads a line ending with delimiter (stored), or with -1 as much as fits,
// as UTF-8. At most size - 1 bytes; NUL-terminated when size >= 2.
int zlvio_gets_ex(char *buffer, int64_t size, int64_t *length,
                  ZLVFILE *stream, int delimiter);
int zlvio_gets_plain(char *buffer, int64_t size, int64_t *length,
                     ZLVFILE *stream);
int zlvio_get_codepoint(ZLVFILE *stream, int32_t *codepoint);

int zlvio_puts(Allocator *allocator, const char *text, ZLVFILE *stream);
int zlvio_write_converted(Allocator *allocator, const char *text,
                          ZLVFILE *stream);
int zlvio_put_repeat(ZLVFILE *stream, int32_t codepoint, int count);
int zlvio_printf(Allocator *allocator, ZLVFILE *stream, const char *format,
                 ...) __attribute__((format(printf, 3, 4)));
int zlvio_vprintf(Allocator *allocator, ZLVFILE *stream, const char *format,
                  va_list args);
int zlvio_write_real(ZLVENV *env, ZLVFILE *stream, const char *format,
                     double value);
int zlvio_write_real_default(ZLVENV *env, ZLVFILE *stream, const char *format,
                             double value);
