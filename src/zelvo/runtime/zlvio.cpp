// The stream object: opening, closing, byte-level operations and the
// sticky error.
#include "zelvo/runtime/zlvio.h"

#include <cstring>

#include "zelvo/runtime/zlvicubind.h"
#include <unicode/utf8.h>
#include <unicode/utf16.h>

#include "zelvo/runtime/envcore.h"
#include "zelvo/runtime/error.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/writedouble.h"
#include "zelvo/runtime/zlvicu.h"
#include "zelvo/runtime/zlviobz.h"
#include "zelvo/runtime/zlviodevice.h"
#include "zelvo/runtime/zlviogz.h"
#include "zelvo/runtime/zlvionone.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/runtime/zlvtext.h"
#include "zelvo/runtime/zlvutility.h"

// Keeps the first error of the stream's life. A status between -999 and 999 is a lesser one that a
// later error may replace. Starting from sticky 0, the sequence 5, 1426, 1001 leaves 1426: the 5
// is stored, 1426 replaces it, and 1001 finds an error already there. The status comes back
// unchanged, so callers can record and return it in one statement.
int zlvio_record(ZLVFILE *stream, int status) {
  if (stream == nullptr) return status;
  const int old = stream->sticky;
  const bool old_error = old >= 1000 || old <= -1000;
  const bool new_error = status >= 1000 || status <= -1000;
  if (old == 0 || (!old_error && new_error)) stream->sticky = status;
  return status;
}

// Allocates the record common to the stream kinds together with its data buffer. A kind that needs
// fields of its own passes a larger record_size and gets one block that begins with the ZLVFILE
// part; a smaller size is raised to that part. On failure *out stays null and nothing remains
// allocated.
int zlvio_new_record(Allocator *a, size_t record_size, uint64_t capacity, ZLVFILE **out) {
  *out = nullptr;
  if (record_size < sizeof(ZLVFILE)) record_size = sizeof(ZLVFILE);
  // The zeroed block matters: a callback the kind does not set stays null, and the operations
  // below test for null before they call one. It also starts the stream with sticky 0 and empty
  // buffers.
  auto *s = static_cast<ZLVFILE *>(zlvsys_calloc(a, 1, record_size));
  if (s == nullptr) return 1001;
  // A capacity of 0 still allocates one byte, so that a null result can only mean lack of memory.
  // data_capacity below keeps the 0.
  s->data = static_cast<unsigned char *>(zlvsys_malloc(a, capacity > 0 ? capacity : 1));
  if (s->data == nullptr) {
    zlvsys_free(a, &s);
    return 1001;
  }
  s->data_capacity = capacity;
  *out = s;
  return 0;
}

// Frees the data buffer before the record, because the pointer to it is held in the record.
void zlvio_free_record(Allocator *a, ZLVFILE **sp) {
  if (sp == nullptr || *sp == nullptr) return;
  zlvsys_free(a, &(*sp)->data);
  zlvsys_free(a, sp);
}

// ---------------------------------------------------------------------------
// Opening and closing
// ---------------------------------------------------------------------------

namespace {

// The encoding name is compared over these 11 characters only, so a longer name that starts with
// them also means a stream without a converter.
constexpr int kNoEncodingLen = 11;  // "no_encoding"

// Matches the rule in zlvio_record: 1000 and above or -1000 and below are errors, anything between
// is not.
bool is_error_code(int s) { return s >= 1000 || s <= -1000; }

// Only the first letter counts, so "rb" and "r+" read. A null mode counts as not reading here,
// whereas open_device takes a null mode for reading, since it tests for 'w'.
bool mode_reads_path(const char *mode) { return mode != nullptr && mode[0] == 'r'; }

// Staging size of a compressed device stream from its parameter.
int staging_size(ZLVENV *env, int param, int64_t *size) {
  // The size comes from an environment parameter, so a compressed or detecting open of a device
  // without an environment ends with 1003, while a plain one needs none.
  if (env == nullptr) return 1003;
  int32_t v = 0;
  int status = envcore_get_int(env, param, &v);
  if (status != 0) return status;
  *size = v;
  return 0;
}

// Opens a device with the given compression, or tries the kinds in turn. In the detecting branch
// 1423 is the one status that leads on to the next kind; any other, 0 included, is the final
// answer.
int open_device(Allocator *a, ZLVENV *env, ZLVIODEV *dev, const char *mode, int compression,
                ZLVFILE **out) {
  const int writing = mode != nullptr && mode[0] == 'w';
  const uint64_t cap = ZLVIO_BIG_CAPACITY;
  int64_t size = 0;
  int status = 0;
  switch (compression) {
    case ZLVIO_COMPRESS_NONE:
      return zlvionone_open_device(a, dev, cap, out, writing);
    case ZLVIO_COMPRESS_GZIP:
      status = staging_size(env, 1141, &size);
      return status != 0 ? status : zlviogz_open_device(a, dev, cap, out, size, writing);
    case ZLVIO_COMPRESS_BZIP2:
      status = staging_size(env, 1142, &size);
      return status != 0 ? status : zlviobz_open_device(a, dev, cap, out, size, writing);
    default:
      break;
  }
  // Detection: bzip2, then gzip, then plain, rewinding the device between
  // attempts. Compressed devices only write, so reading ends with 1811.
  status = staging_size(env, 1142, &size);
  if (status != 0) return status;
  status = zlviobz_open_device(a, dev, cap, out, size, writing);
  if (status != 1423) return status;
  // The failed attempt may have consumed bytes from the device, and the next kind has to see the
  // input from its start. A device that cannot rewind therefore ends the detection with 1426.
  if (dev->rewind == nullptr || dev->rewind(dev) != 0) return 1426;
  status = staging_size(env, 1141, &size);
  if (status != 0) return status;
  status = zlviogz_open_device(a, dev, cap, out, size, writing);
  if (status != 1423) return status;
  if (dev->rewind == nullptr || dev->rewind(dev) != 0) return 1426;
  return zlvionone_open_device(a, dev, cap, out, writing);
}

// Like open_device, but with nothing to rewind between attempts: each one is given the same block
// and length again.
int open_memory(Allocator *a, const void *block, uint64_t length, int compression,
                ZLVFILE **out) {
  const uint64_t cap = ZLVIO_SMALL_CAPACITY;
  switch (compression) {
    case ZLVIO_COMPRESS_NONE:
      return zlvionone_open_memory(a, block, length, cap, out);
    case ZLVIO_COMPRESS_GZIP:
      return zlviogz_open_memory(a, block, length, cap, out);
    case ZLVIO_COMPRESS_BZIP2:
      return zlviobz_open_memory(a, block, length, cap, out);
    default:
      break;
  }
  int status = zlviobz_open_memory(a, block, length, cap, out);
  if (status != 1423) return status;
  // Raw deflate has no header to recognise it by: plain text would often
  // decode as deflate data, so detection accepts only gzip and zlib data.
  status = zlviogz_open_memory(a, block, length, cap, out, 0);
  if (status != 1423) return status;
  return zlvionone_open_memory(a, block, length, cap, out);
}

// Chooses the kind by the file's name when the mode does not start with 'r', and by its content
// when it does. Opening "out.gz" with mode "w" and detection gives a gzip stream; with mode "r"
// the name plays no part, and the three kinds are tried until one answers something other than
// 1423.
int open_path(Allocator *a, const char *path, const char *mode, int compression,
              ZLVFILE **out) {
  const uint64_t cap = ZLVIO_BIG_CAPACITY;
  if (!mode_reads_path(mode)) {
    // A file about to be written has no content to inspect. The name yields one of the three real
    // kinds, so after this line the detecting value can no longer reach the switch.
    if (compression == ZLVIO_COMPRESS_DETECT)
      compression = zlvio_compression_from_name(path, nullptr, nullptr);
    switch (compression) {
      case ZLVIO_COMPRESS_GZIP:
        return zlviogz_open_file(a, path, mode, cap, out);
      case ZLVIO_COMPRESS_BZIP2:
        return zlviobz_open_file(a, path, mode, cap, out);
      default:
        return zlvionone_open_file(a, path, mode, cap, out);
    }
  }
  switch (compression) {
    case ZLVIO_COMPRESS_NONE:
      return zlvionone_open_file(a, path, mode, cap, out);
    case ZLVIO_COMPRESS_GZIP:
      return zlviogz_open_file(a, path, mode, cap, out);
    case ZLVIO_COMPRESS_BZIP2:
      return zlviobz_open_file(a, path, mode, cap, out);
    default:
      break;
  }
  // Plain comes last because it is the fallback for content that the two compressed kinds turn
  // down. Each attempt opens the path afresh, so no rewind is needed here.
  int status = zlviobz_open_file(a, path, mode, cap, out);
  if (status != 1423) return status;
  status = zlviogz_open_file(a, path, mode, cap, out);
  if (status != 1423) return status;
  return zlvionone_open_file(a, path, mode, cap, out);
}

// Writes the message for 1423 with the path filled in. Without an error channel it does nothing,
// and the caller's status is then the only sign of the failure.
void report_unreadable(ZLVENV *env, const char *path) {
  ZLVCHNL *ch = env_error_channel(env);
  if (ch == nullptr) return;
  message_printf(env, ch, error_format(env, 1423), path);
}

}  // namespace

// Opens a stream in fixed steps: arguments, converter, allocator, source, the kind's own open,
// then the conversion buffers. *out is set only after the last step succeeds. Until the stream
// takes over the converter, every early return has to close it here.
int zlvio_open_stream(Allocator *allocator, ZLVENV *env, const char *path, const void *memory,
                      FILE *fp, ZlvioFunction func, ZLVIODEV *device, const char *mode,
                      const char *default_extension, uint64_t memory_length, void *func_handle,
                      const char *encoding, int compression, ZLVFILE **out) {
  if (out == nullptr) return 1004;
  *out = nullptr;
  // The range test relies on the compression constants lying in sequence from ZLVIO_COMPRESS_NONE
  // to ZLVIO_COMPRESS_DETECT. A constant added outside that range would be refused with 1003.
  if (compression < ZLVIO_COMPRESS_NONE || compression > ZLVIO_COMPRESS_DETECT) return 1003;
  // The converter first: an unknown encoding ends the call before anything
  // else is looked at or allocated.
  UConverter *conv = nullptr;
  // A null encoding does not mean "no conversion": it is passed on to zlvicu_open. Only a name
  // beginning with "no_encoding" leaves conv null, and a null converter makes the later routines
  // pass bytes through unchanged.
  if (encoding == nullptr || strncmp(encoding, "no_encoding", kNoEncodingLen) != 0) {
    if (zlvicu_open(encoding, &conv) != 0) {
      zlvicu_close(conv);
      return 1235;
    }
  }
  const int ascii = conv != nullptr ? zlvicu_is_ascii_compatible(conv) : 0;
  // An explicit allocator wins over the environment's. The caller has to give the same one to
  // zlvio_close_stream, as the allocator is not handed to the stream here.
  if (allocator == nullptr) {
    if (env == nullptr || envcore(env)->allocator == nullptr) {
      zlvicu_close(conv);
      return 1003;
    }
    allocator = envcore(env)->allocator;
  }

  // Which source: the order is given with the declaration.
  enum { SRC_NONE, SRC_FP, SRC_MEMORY, SRC_FUNCTION, SRC_DEVICE, SRC_PATH } src = SRC_NONE;
  // Together the branches give the order fp, memory, func, device, path. With both func and memory
  // set, for instance, the stream reads the memory block. An empty path counts as no path.
  if (func != nullptr) {
    src = fp != nullptr ? SRC_FP : memory != nullptr ? SRC_MEMORY : SRC_FUNCTION;
  } else if (fp != nullptr) {
    src = SRC_FP;
  } else if (memory != nullptr) {
    src = SRC_MEMORY;
  } else if (device != nullptr) {
    src = SRC_DEVICE;
  } else if (path != nullptr && path[0] != 0) {
    src = SRC_PATH;
  }
  if (src == SRC_NONE) {
    zlvicu_close(conv);
    return 1003;
  }

  ZLVFILE *s = nullptr;
  int status = 0;
  switch (src) {
    case SRC_FP:
      status = zlvionone_open_fp(allocator, fp, ZLVIO_SMALL_CAPACITY, &s);
      break;
    case SRC_FUNCTION:
      status = zlvionone_open_function(allocator, func, func_handle, ZLVIO_SMALL_CAPACITY, &s);
      break;
    case SRC_MEMORY:
      status = open_memory(allocator, memory, memory_length, compression, &s);
      break;
    case SRC_DEVICE:
      status = open_device(allocator, env, device, mode, compression, &s);
      break;
    case SRC_PATH: {
      status = open_path(allocator, path, mode, compression, &s);
      const bool reading = mode_reads_path(mode);
      char *extended = nullptr;
      // The second attempt is made only when the first found the path unreadable as such (1423)
      // and the extension is not already there. With path "data" and extension ".txt" it tries
      // "data.txt"; with "data.txt" it does not try again.
      if (status == 1423 && reading && default_extension != nullptr &&
          default_extension[0] != 0 && !zlvtext_ends_with(path, default_extension)) {
        const size_t n = strlen(path), e = strlen(default_extension);
        // The extra byte holds the terminating zero, which the second memcpy copies along by
        // taking e + 1 bytes.
        extended = static_cast<char *>(zlvsys_malloc(allocator, n + e + 1));
        if (extended == nullptr) {
          status = 1001;
        } else {
          memcpy(extended, path, n);
          memcpy(extended + n, default_extension, e + 1);
          status = open_path(allocator, extended, mode, compression, &s);
        }
      }
      // With an environment, the names that were tried are reported and the status turns into
      // -1423. Without one the caller gets the positive 1423 and no report is made. Both count as
      // errors in zlvio_record.
      if (status == 1423 && env != nullptr) {
        report_unreadable(env, path);
        if (extended != nullptr) report_unreadable(env, extended);
        status = -1423;
      }
      zlvsys_free(allocator, &extended);
      break;
    }
    default:
      status = 1003;
      break;
  }
  // No stream was handed over, so the converter is the only thing left to release.
  if (status != 0) {
    zlvicu_close(conv);
    return status;
  }

  // From here on the stream owns the converter, and a failure must go through zlvio_close_stream
  // instead of closing conv directly, or it would be closed twice.
  s->converter = conv;
  s->ascii_compatible = ascii;
  s->utf16 = static_cast<uint16_t *>(zlvsys_malloc(allocator, ZLVIO_UTF16_UNITS * 2));
  s->norm = static_cast<uint16_t *>(zlvsys_malloc(allocator, ZLVIO_NORM_UNITS * 2));
  s->raw = static_cast<unsigned char *>(zlvsys_malloc(allocator, ZLVIO_RAW_SIZE));
  s->text = static_cast<char *>(zlvsys_malloc(allocator, ZLVIO_TEXT_SIZE));
  // text_pos, text_avail and text_room describe one window of the text block: where the
  // undelivered text starts, how long it is, and how many bytes lie from there to the block's end.
  // Code that takes k bytes moves the first forward and lowers the other two by k.
  s->text_pos = s->text;
  s->text_avail = 0;
  s->text_room = ZLVIO_TEXT_SIZE;
  // The four buffers are tested together, so one close call covers whichever of them could not be
  // allocated.
  if (s->utf16 == nullptr || s->norm == nullptr || s->raw == nullptr || s->text == nullptr) {
    zlvio_close_stream(allocator, 1001, &s);
    return 1001;
  }
  *out = s;
  return 0;
}

// Releases the stream and returns the most telling status: the caller's own if it is not 0, then a
// sticky error, then the result of the kind's close. With status 0, sticky 1426 and a clean close
// the result is 1426. A sticky status below error level is not returned.
int zlvio_close_stream(Allocator *allocator, int status, ZLVFILE **stream) {
  if (stream == nullptr || *stream == nullptr) return status;
  ZLVFILE *s = *stream;
  zlvsys_free(allocator, &s->data);
  zlvsys_free(allocator, &s->raw);
  zlvsys_free(allocator, &s->text);
  s->text_pos = nullptr;
  zlvicu_close(s->converter);
  s->converter = nullptr;
  zlvsys_free(allocator, &s->utf16);
  zlvsys_free(allocator, &s->norm);
  // Must be read before the next line, which frees the record when the kind has no close of its
  // own. A kind's close runs after data, raw and text have been freed, so it must not use them.
  const int sticky = s->sticky;
  int closed = s->close != nullptr ? s->close(allocator, stream) : (zlvio_free_record(allocator, stream), 0);
  *stream = nullptr;
  if (status != 0) return status;
  if (is_error_code(sticky)) return sticky;
  return closed;
}

// Gives a converter to a stream opened without one; a stream that has one is refused with 1003.
// This also works after some input has been read: without a converter decode_pass copies bytes
// unchanged, so pending text is still raw input and can be put back to be decoded later.
int zlvio_set_encoding(ZLVFILE *s, const char *encoding) {
  if (s == nullptr || encoding == nullptr || s->converter != nullptr) return 1003;
  if (strncmp(encoding, "no_encoding", kNoEncodingLen) == 0) return 0;
  // b counts the bytes that were taken out of the data buffer but not delivered, u those still
  // unread in it. If they do not fit together, the call ends before anything is moved.
  const uint64_t b = s->raw_count + s->text_avail;
  const uint64_t u = s->data_fill - s->data_pos;
  if (b + u > s->data_capacity) return 1003;
  // Merge every byte not yet delivered back into the data buffer, in stream
  // order: pending text, then undecoded raw bytes, then unread data.
  if (u > 0) memmove(s->data + b, s->data + s->data_pos, u);
  // Runs only after the unread data has moved to offset b, since this copy overwrites the front of
  // the buffer. With 3 bytes of text, no raw bytes and 10 unread bytes at offset 50, the unread
  // ones go to offset 3, the text to offset 0, and data_fill becomes 13.
  if (s->text_avail > 0) memcpy(s->data, s->text_pos, s->text_avail);
  if (s->raw_count > 0) memcpy(s->data + s->text_avail, s->raw, s->raw_count);
  s->data_fill = b + u;
  s->data_pos = 0;
  s->raw_count = 0;
  s->text_avail = 0;
  s->text_pos = s->text;
  s->text_room = ZLVIO_TEXT_SIZE;
  UConverter *conv = nullptr;
  // If the encoding is unknown the bytes stay merged in the data buffer and the stream stays
  // without a converter, so the call can be repeated with another name.
  if (zlvicu_open(encoding, &conv) != 0) {
    zlvicu_close(conv);
    return 1235;
  }
  s->converter = conv;
  s->ascii_compatible = zlvicu_is_ascii_compatible(conv);
  return 0;
}

// Null means no converter or an ICU error. The name belongs to the converter and must not be used
// after the stream is closed.
const char *zlvio_stream_encoding_name(ZLVFILE *s) {
  if (s == nullptr || s->converter == nullptr) return nullptr;
  UErrorCode e = U_ZERO_ERROR;
  const char *name = zlvucnv_getName(s->converter, &e);
  return U_SUCCESS(e) ? name : nullptr;
}

// Derives the compression from the end of a name. "DATA.GZ" gives gzip with length 7 and suffix
// length 3, so a caller can cut the suffix off. A null name has length 0 and counts as plain. Both
// output pointers may be null.
int zlvio_compression_from_name(const char *name, uint64_t *length, uint64_t *suffix_length) {
  uint64_t n = name != nullptr ? strlen(name) : 0;
  int kind = ZLVIO_COMPRESS_NONE;
  uint64_t suffix = 0;
  // Needs n >= k, or the index would wrap below zero; the length tests in front of each call
  // ensure that. The suffix must be passed in lower case, as only the name's characters are
  // folded, and only those below 128, the ones looked up in the table.
  auto tail_is = [&](const char *sfx, uint64_t k) {
    for (uint64_t i = 0; i < k; ++i) {
      unsigned char c = static_cast<unsigned char>(name[n - k + i]);
      int lc = c < 128 ? ZLVtolowerlookup[c] : c;
      if (lc != static_cast<unsigned char>(sfx[i])) return false;
    }
    return true;
  };
  // The length limits demand at least one character before the suffix, so a file called just ".gz"
  // or ".bz2" is plain.
  if (n > 4 && tail_is(".bz2", 4)) {
    kind = ZLVIO_COMPRESS_BZIP2;
    suffix = 4;
  } else if (n >= 4 && tail_is(".gz", 3)) {
    kind = ZLVIO_COMPRESS_GZIP;
    suffix = 3;
  } else if (n >= 3 && tail_is(".z", 2)) {
    kind = ZLVIO_COMPRESS_GZIP;
    suffix = 2;
  }
  if (length != nullptr) *length = n;
  if (suffix_length != nullptr) *suffix_length = suffix;
  return kind;
}

// ---------------------------------------------------------------------------
// Byte-level operations
// ---------------------------------------------------------------------------

namespace {

// A kind without an error callback counts as failed, so that every kind has to supply one before
// its streams can be read.
bool kind_ok(ZLVFILE *s) { return s->error != nullptr && s->error(s) == 0; }

// Empties the text window and moves it back to the start of the block. Text not yet delivered is
// lost, so callers take it or save it first.
void reset_text(ZLVFILE *s) {
  s->text_pos = s->text;
  s->text_avail = 0;
  s->text_room = ZLVIO_TEXT_SIZE;
}

}  // namespace

// Delivers whole items from the data buffer, refilling it through the kind's read. It works on
// undecoded bytes only and does not look at the raw and text buffers that the character routines
// fill. The result counts complete items; a failure gives 0 and is recorded.
size_t zlvio_read(void *buffer, size_t size, size_t count, ZLVFILE *s) {
  if (s == nullptr) return 0;
  if (!kind_ok(s) || s->read == nullptr) {
    zlvio_record(s, 1426);
    return 0;
  }
  if (size == 0 || count == 0) return 0;
  // Guards the multiplication below, which would otherwise wrap to a small total.
  if (count > SIZE_MAX / size) {
    zlvio_record(s, 1003);
    return 0;
  }
  auto *out = static_cast<unsigned char *>(buffer);
  const uint64_t total = static_cast<uint64_t>(size) * count;
  uint64_t delivered = 0;
  while (delivered < total) {
    const uint64_t avail = s->data_fill - s->data_pos;
    const uint64_t rem = total - delivered;
    if (avail >= rem) {
      memcpy(out + delivered, s->data + s->data_pos, rem);
      s->data_pos += rem;
      delivered = total;
      break;
    }
    // Whole items only, so that no item is split across a refill; an item
    // larger than the buffer cannot be kept whole and is copied as it comes.
    uint64_t take = size <= s->data_capacity ? (avail / size) * size : avail;
    // With items of 8 bytes and 20 bytes available, 16 are copied, and the other 4 stay for the
    // next round, when the refill completes the item.
    if (take > 0) {
      memcpy(out + delivered, s->data + s->data_pos, take);
      s->data_pos += take;
      delivered += take;
    }
    const uint64_t left = s->data_fill - s->data_pos;
    // The start of a split item moves to the front so that the refill lands right behind it. When
    // an item fits the buffer, left is smaller than size and so smaller than the capacity, which
    // leaves room for at least one byte to be read.
    if (left > 0 && s->data_pos > 0) memmove(s->data, s->data + s->data_pos, left);
    const size_t got = s->read(s->data + left, s->data_capacity - left, s);
    s->data_fill = left + got;
    s->data_pos = 0;
    // A read error voids the call: the buffered bytes are dropped and the result is 0, even if
    // earlier items were already copied to the caller's buffer.
    if (!kind_ok(s)) {
      zlvio_record(s, 1426);
      s->data_fill = 0;
      s->data_pos = 0;
      return 0;
    }
    // End of input. Bytes of an incomplete last item that fits the buffer remain in it and are not
    // counted in the result.
    if (got == 0) break;
  }
  return static_cast<size_t>(delivered / size);
}

// Passes the bytes straight to the kind, without the converter. The result is the number of whole
// items written. A short write shows only in that number, as nothing is recorded in the stream
// here.
size_t zlvio_write(const void *bytes, size_t size, size_t count, ZLVFILE *s) {
  if (s == nullptr || size == 0 || count == 0 || s->write == nullptr) return 0;
  if (count > SIZE_MAX / size) return 0;
  return s->write(bytes, size * count, s) / size;
}

// A kind without a flush callback is treated like one whose flush failed: 1426, recorded.
int zlvio_flush(ZLVFILE *s) {
  if (s == nullptr) return 1003;
  if (s->flush != nullptr && s->flush(s) == 0) return 0;
  return zlvio_record(s, 1426);
}

// Goes back to the start of the source. The buffers are emptied only after the kind's rewind has
// succeeded, so on failure the reading position is kept. A sticky error is not cleared.
int zlvio_rewind(ZLVFILE *s) {
  if (s == nullptr) return 1003;
  if (s->rewind == nullptr) return zlvio_record(s, 1426);
  if (s->rewind(s) != 0) return 1426;
  s->data_pos = 0;
  s->data_fill = 0;
  s->raw_count = 0;
  reset_text(s);
  // The converter may still hold the first bytes of a character from the old position; without the
  // reset they would be joined to the first bytes read again.
  if (s->converter != nullptr) zlvucnv_reset(s->converter);
  return 0;
}

// The end is reached only when the data, raw and text buffers are all empty and the kind also
// reports its end. Three decoded bytes still waiting in text give 0, even if the source itself is
// exhausted.
int zlvio_at_eof(ZLVFILE *s, int *flag) {
  if (s == nullptr || flag == nullptr) return 1003;
  if (s->eof == nullptr) {
    *flag = 1;
    return zlvio_record(s, 1426);
  }
  *flag = s->data_pos >= s->data_fill && s->raw_count == 0 && s->text_avail == 0 &&
                  s->eof(s) != 0
              ? 1
              : 0;
  return 0;
}

// Stores the kind's own error value in *flag, or 1 if the kind cannot be asked. Any value other
// than 0 also becomes a sticky 1426.
int zlvio_check_error(ZLVFILE *s, int *flag) {
  if (s == nullptr || flag == nullptr) return 1003;
  *flag = s->error != nullptr ? s->error(s) : 1;
  if (*flag == 0) return 0;
  return zlvio_record(s, 1426);
}

// Compressed streams are excluded, because what they deliver is not what the FILE holds. on_stdin
// builds on this test to choose the reading path for standard input.
int zlvio_is_on_file(ZLVFILE *s, FILE *fp) {
  return s != nullptr && s->compression == ZLVIO_COMPRESS_NONE &&
                 (s->handle_kind == ZLVIO_HANDLE_PATH || s->handle_kind == ZLVIO_HANDLE_FP) &&
                 s->fp == fp
             ? 1
             : 0;
}

int zlvio_is_on_memory(ZLVFILE *s, void *handle, ZlvioFunction func) {
  return s != nullptr && s->func == func && s->func_handle == handle ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Character input
// ---------------------------------------------------------------------------

namespace {

// A decoding pass fills at most half of each buffer: 4,096 code units from
// the converter, 12,288 after normalisation.
constexpr uint64_t kUtf16PassUnits = ZLVIO_UTF16_UNITS / 2;
// Three times the converter's pass. NFC makes UTF-16 text at most three times as long, so the
// result of a full pass of 4,096 units fits.
constexpr uint64_t kNormPassUnits = ZLVIO_NORM_UNITS / 2;

// The instance is shared and owned by ICU, so nobody closes it. Null is turned into 1235 by the
// callers.
const UNormalizer2 *nfc_instance() {
  UErrorCode e = U_ZERO_ERROR;
  const UNormalizer2 *n = zlvunorm2_getNFCInstance(&e);
  return U_SUCCESS(e) ? n : nullptr;
}

bool on_stdin(ZLVFILE *s) { return zlvio_is_on_file(s, stdin) != 0; }

bool all_below_0x80(const unsigned char *p, uint64_t n) {
  for (uint64_t i = 0; i < n; ++i) {
    if (p[i] >= 0x80) return false;
  }
  return true;
}

// One decoding pass of the buffered path: takes up to `limit` new raw
// bytes and decodes the raw buffer into the (reset) text block. *progress
// tells whether new bytes arrived or text was produced. 0 or 1235.
int decode_pass(ZLVFILE *s, uint64_t limit, bool *progress) {
  *progress = false;
  // Bytes left over from the previous pass stay at the front of raw and use up part of its space;
  // only the rest can be filled.
  uint64_t want = ZLVIO_RAW_SIZE - s->raw_count;
  if (want > limit) want = limit;
  uint64_t fresh = 0;
  // Goes on across several refills of the data buffer until enough bytes have come or the source
  // gives none. Reaching the end is no error here, as the bytes gathered so far are still decoded.
  while (fresh < want) {
    if (s->data_pos >= s->data_fill) {
      if (s->read == nullptr) break;
      s->data_fill = s->read(s->data, s->data_capacity, s);
      s->data_pos = 0;
      if (s->data_fill == 0) break;
    }
    uint64_t k = s->data_fill - s->data_pos;
    if (k > want - fresh) k = want - fresh;
    memcpy(s->raw + s->raw_count, s->data + s->data_pos, k);
    s->data_pos += k;
    s->raw_count += k;
    fresh += k;
  }
  reset_text(s);
  if (s->raw_count == 0) {
    *progress = fresh > 0;
    return 0;
  }
  UConverter *c = s->converter;
  // Tells whether the converter holds the start of a character from an earlier pass. Bytes below
  // 0x80 may then be the rest of that character and must not take the shortcut below.
  bool pending = false;
  if (c != nullptr) {
    UErrorCode e = U_ZERO_ERROR;
    pending = zlvucnv_toUCountPending(c, &e) > 0;
  }
  // Shortcut for ASCII and for streams without a converter. ASCII is already valid UTF-8 and in
  // NFC, so the full path would give the same bytes. The copy depends on the text block being at
  // least as large as the raw one.
  if (c == nullptr || (s->ascii_compatible && !pending && all_below_0x80(s->raw, s->raw_count))) {
    memcpy(s->text, s->raw, s->raw_count);
    s->text_avail = s->raw_count;
    s->raw_count = 0;
    *progress = true;
    return 0;
  }
  UErrorCode e = U_ZERO_ERROR;
  UChar *target = reinterpret_cast<UChar *>(s->utf16);
  const char *src = reinterpret_cast<const char *>(s->raw);
  const char *src_end = src + s->raw_count;
  // The flush argument is false, so a character cut off at the end of raw is kept inside the
  // converter and completed by the next pass instead of being reported as an error.
  zlvucnv_toUnicode(c, &target, target + kUtf16PassUnits, &src, src_end, nullptr, false, &e);
  if (e == U_BUFFER_OVERFLOW_ERROR) e = U_ZERO_ERROR;  // the rest waits for the next pass
  if (U_FAILURE(e)) return 1235;
  const uint64_t used = static_cast<uint64_t>(src - reinterpret_cast<const char *>(s->raw));
  const int32_t units = static_cast<int32_t>(target - reinterpret_cast<UChar *>(s->utf16));
  // When the UTF-16 buffer filled up first, some raw bytes were not consumed. They move to the
  // front, to be decoded ahead of the bytes the next pass adds.
  if (used < s->raw_count) memmove(s->raw, s->raw + used, s->raw_count - used);
  s->raw_count -= used;
  const UNormalizer2 *nf = nfc_instance();
  if (nf == nullptr) return 1235;
  int32_t nunits = zlvunorm2_normalize(nf, reinterpret_cast<UChar *>(s->utf16), units,
                                    reinterpret_cast<UChar *>(s->norm),
                                    static_cast<int32_t>(kNormPassUnits), &e);
  if (U_FAILURE(e)) return 1235;
  int32_t len = 0;
  zlvu_strToUTF8(s->text, static_cast<int32_t>(s->text_room), &len,
              reinterpret_cast<UChar *>(s->norm), nunits, &e);
  if (U_FAILURE(e)) return 1235;
  // A pass can succeed without giving any text: if the only new byte is the first of a two-byte
  // character, it goes into the converter and len is 0. That still counts as progress, so callers
  // try again rather than assume the end of input.
  s->text_avail = static_cast<uint64_t>(len);
  *progress = fresh > 0 || used > 0 || len > 0;
  return 0;
}

// Next raw byte of the character path; -1 at the end of input.
int raw_byte(ZLVFILE *s) {
  // The data buffer comes first even on standard input, because unread_bytes puts characters back
  // there.
  if (s->data_pos < s->data_fill) return s->data[s->data_pos++];
  // Standard input is read one character at a time, so a line typed by a user is available at once
  // and nothing past the character asked for is taken from the FILE.
  if (on_stdin(s)) {
    int c = fgetc(stdin);
    return c == EOF ? -1 : c;
  }
  if (s->read == nullptr) return -1;
  s->data_fill = s->read(s->data, s->data_capacity, s);
  s->data_pos = 0;
  if (s->data_fill == 0) return -1;
  return s->data[s->data_pos++];
}

// Puts bytes back in front of the data buffer (a character the character
// path read but could not store).
void unread_bytes(ZLVFILE *s, const unsigned char *bytes, int n) {
  // Uses the space of bytes already consumed if there is enough of it, and otherwise shifts the
  // unread data up. On standard input, where the buffer is empty, 3 bytes put back give data_pos 0
  // and data_fill 3, and raw_byte returns them before it turns to the FILE again.
  if (n <= 0) return;
  const uint64_t left = s->data_fill - s->data_pos;
  if (s->data_pos >= static_cast<uint64_t>(n)) {
    s->data_pos -= n;
  } else {
    if (left + n > s->data_capacity) return;  // cannot happen: n <= 8 after a byte read
    memmove(s->data + n, s->data + s->data_pos, left);
    s->data_pos = 0;
    s->data_fill = left + n;
  }
  memcpy(s->data + s->data_pos, bytes, n);
}

// One character by the character path. *cp is -1 at the end of input;
// *len the length of its UTF-8 form; the raw bytes read go to raw/nraw.
int getc_raw(ZLVFILE *s, int *len, int32_t *cp, unsigned char *raw, int *nraw) {
  *nraw = 0;
  *len = 0;
  *cp = -1;
  // Status 0 with *cp still -1 is the normal end of input; 1426 tells a read error from it. The
  // caller's raw array must hold 8 bytes, the most that one character may take below.
  int b = raw_byte(s);
  if (b < 0) return s->error != nullptr && s->error(s) != 0 ? 1426 : 0;
  raw[(*nraw)++] = static_cast<unsigned char>(b);
  UConverter *c = s->converter;
  if (c == nullptr || (s->ascii_compatible && b < 0x80)) {
    *cp = b;
    *len = 1;
    return 0;
  }
  // UTF-8 is decoded directly, without the converter and without normalisation. The first byte
  // gives the number of bytes to follow: E2 82 AC asks for 2 more and yields code point 0x20AC
  // with length 3.
  if (zlvicu_is_utf8(c)) {
    int more = 0;
    if (b >= 0xF8) return 1235;
    if (b >= 0xF0) more = 3;
    else if (b >= 0xE0) more = 2;
    else if (b >= 0xC0) more = 1;
    for (int i = 0; i < more; ++i) {
      int t = raw_byte(s);
      if (t < 0) return 1235;
      raw[(*nraw)++] = static_cast<unsigned char>(t);
    }
    int32_t i = 0;
    UChar32 u = 0;
    U8_NEXT(raw, i, *nraw, u);
    // Refuses a sequence that is malformed or that ends before the bytes its first byte announced.
    // A lone byte from 0x80 to 0xBF also fails here, since it asks for no more bytes but does not
    // decode by itself.
    if (u < 0 || i != *nraw) return 1235;
    *cp = u;
    *len = *nraw;
    return 0;
  }
  // Other encodings: feed bytes one at a time until a character comes out.
  UChar u16[18];
  UChar *target = u16;
  int produced = 0;
  for (;;) {
    UErrorCode e = U_ZERO_ERROR;
    const char *src = reinterpret_cast<const char *>(raw + *nraw - 1);
    // Passes only the byte read last, as the converter remembers the earlier ones. The target
    // pointer is kept between rounds, so units from several rounds are collected in u16.
    zlvucnv_toUnicode(c, &target, u16 + 18, &src, src + 1, nullptr, false, &e);
    if (U_FAILURE(e)) {
      zlvucnv_resetToUnicode(c);
      return 1235;
    }
    produced = static_cast<int>(target - u16);
    // A single lead surrogate is only half a character, so reading continues until its partner
    // arrives.
    if (produced > 0 && !(produced == 1 && U16_IS_LEAD(u16[0]))) break;
    if (*nraw >= 8) {
      // The reset makes the converter forget the failed bytes; otherwise they would become the
      // start of the next character.
      zlvucnv_resetToUnicode(c);
      return 1235;
    }
    int t = raw_byte(s);
    if (t < 0) {
      zlvucnv_resetToUnicode(c);
      return 1235;
    }
    raw[(*nraw)++] = static_cast<unsigned char>(t);
  }
  const UNormalizer2 *nf = nfc_instance();
  if (nf == nullptr) return 1235;
  UErrorCode e = U_ZERO_ERROR;
  // Sized so that neither step can overflow: 54 is three times the 18 units of u16, the most NFC
  // can make of them, and 216 allows four bytes for each of those 54 units.
  UChar norm[54];
  int32_t nn = zlvunorm2_normalize(nf, u16, produced, norm, 54, &e);
  char utf8[216];
  int32_t n8 = 0;
  if (U_SUCCESS(e)) zlvu_strToUTF8(utf8, sizeof utf8, &n8, norm, nn, &e);
  if (U_FAILURE(e) || n8 <= 0) return 1235;
  int32_t i = 0;
  UChar32 u = 0;
  U8_NEXT(reinterpret_cast<const uint8_t *>(utf8), i, n8, u);
  *cp = u;
  *len = n8;
  return 0;
}

}  // namespace

// Reads one character. At the end of input it returns 0 with *codepoint -1, so callers must test
// the code point as well as the status. The length may be null, the code point may not.
int zlvio_getc(ZLVFILE *s, int *length, int32_t *codepoint) {
  if (s == nullptr || codepoint == nullptr) return 1003;
  unsigned char raw[8];
  int nraw = 0, len = 0;
  int status = getc_raw(s, &len, codepoint, raw, &nraw);
  if (length != nullptr) *length = len;
  return zlvio_record(s, status);
}

// Reads a line character by character and stores it as UTF-8, with the delimiter. The buffer is
// terminated on success and on failure alike, and text stored before a failure stays in it. A size
// of 1 gives an empty string without touching the stream.
int zlvio_gets(char *buffer, int64_t size, int64_t *length, ZLVFILE *s, int delimiter) {
  if (length != nullptr) *length = 0;
  if (size <= 1) {
    if (buffer != nullptr && size == 1) buffer[0] = 0;
    return 0;
  }
  if (buffer == nullptr || s == nullptr) return 1003;
  int64_t stored = 0;
  int first_failure = 0;
  for (;;) {
    unsigned char raw[8];
    int nraw = 0, len = 0;
    int32_t cp = -1;
    int status = getc_raw(s, &len, &cp, raw, &nraw);
    if (status != 0) {
      // Only the first failure is kept and returned. Reading goes on to the end of the line, so
      // that the next call starts on a fresh one; a read error (1426) stops at once.
      if (first_failure == 0) first_failure = status;
      if (status == 1426) break;
      // The failed character may have swallowed the delimiter. With the UTF-8 bytes C3 0A, the C3
      // asks for one more byte and takes the newline; without this test the following line would
      // be thrown away too.
      if (nraw > 0 && raw[nraw - 1] == delimiter) break;
      continue;  // discard the rest of the line after a failure
    }
    if (cp < 0) break;
    if (first_failure != 0) {
      if (cp == delimiter) break;
      continue;
    }
    char enc[4];
    int32_t k = 0;
    U8_APPEND_UNSAFE(enc, k, cp);
    // With size 10, at most 8 bytes of text are stored: at stored 8 a further one-byte character
    // gives 9 >= 9 and is put back.
    if (stored + k >= size - 1) {
      // A character that would fill the buffer is not stored; it is put
      // back for the next call rather than dropped, so no input is lost.
      unread_bytes(s, raw, nraw);
      break;
    }
    memcpy(buffer + stored, enc, k);
    stored += k;
    if (cp == delimiter || stored == size - 1) break;
  }
  buffer[stored] = 0;
  if (length != nullptr) *length = stored;
  return first_failure != 0 ? zlvio_record(s, first_failure) : 0;
}

// The buffered counterpart of zlvio_gets: it copies runs of decoded text from the text block and
// calls decode_pass when that is empty. Standard input is handled separately, byte by byte. A
// delimiter of -1 means none, so reading stops only at a full buffer, the end of input or an
// error.
int zlvio_gets_ex(char *buffer, int64_t size, int64_t *length, ZLVFILE *s, int delimiter) {
  if (length != nullptr) *length = 0;
  if (size <= 1) {
    if (buffer != nullptr && size == 1) buffer[0] = 0;
    return 0;
  }
  if (buffer == nullptr || s == nullptr) return 1003;
  if (on_stdin(s)) {
    if (s->converter != nullptr) return zlvio_gets(buffer, size, length, s, delimiter);
    // Without a converter the bytes are copied as they stand. zlvio_gets would take each byte for
    // a code point and store 0xE9 as the two bytes C3 A9.
    int64_t e = 0;
    while (e < size - 1) {
      int b = raw_byte(s);
      if (b < 0) break;
      buffer[e++] = static_cast<char>(b);
      if (b == delimiter) break;
    }
    buffer[e] = 0;
    if (length != nullptr) *length = e;
    return 0;
  }
  int64_t e = 0;
  int status = 0;
  for (;;) {
    if (s->text_avail > 0) {
      const uint64_t room = static_cast<uint64_t>(size - 1 - e);
      uint64_t take = s->text_avail < room ? s->text_avail : room;
      // The search covers only the bytes that still fit, so a delimiter beyond them is left for
      // the next call. One that is found is copied along.
      if (delimiter != -1) {
        const void *p = memchr(s->text_pos, delimiter, take);
        if (p != nullptr) {
          const uint64_t k = static_cast<uint64_t>(static_cast<const char *>(p) - s->text_pos) + 1;
          memcpy(buffer + e, s->text_pos, k);
          s->text_pos += k;
          s->text_avail -= k;
          s->text_room -= k;
          e += k;
          break;
        }
      }
      if (take < s->text_avail) {
        // Buffer full: cut before a character boundary.
        uint64_t cut = take;
        while (cut > 0 && (static_cast<unsigned char>(s->text_pos[cut]) & 0xC0) == 0x80) --cut;
        if (cut == 0 && e == 0) cut = take;  // a character longer than the buffer
        memcpy(buffer + e, s->text_pos, cut);
        s->text_pos += cut;
        s->text_avail -= cut;
        s->text_room -= cut;
        e += cut;
        break;
      }
      memcpy(buffer + e, s->text_pos, take);
      s->text_pos += take;
      s->text_avail -= take;
      s->text_room -= take;
      e += take;
      if (e >= size - 1) break;
      continue;
    }
    // Tested only once the decoded text is used up, so text that arrived before a read error is
    // still delivered.
    if (!kind_ok(s)) {
      status = 1426;
      break;
    }
    bool progress = false;
    status = decode_pass(s, ZLVIO_RAW_SIZE, &progress);
    if (status != 0) break;
    // Nothing new came and nothing was decoded, so the input has ended. Bytes still in raw at this
    // point cannot be decoded any more and give 1235.
    if (!progress) {
      if (s->raw_count != 0) status = 1235;
      break;
    }
  }
  buffer[e] = 0;
  if (length != nullptr) *length = e;
  return status != 0 ? zlvio_record(s, status) : 0;
}

int zlvio_gets_plain(char *buffer, int64_t size, int64_t *length, ZLVFILE *s) {
  return zlvio_gets_ex(buffer, size, length, s, '\n');
}

// Returns the next code point from the text block, decoding small pieces as needed. The end of
// input is 0 with *codepoint -1. It shares the text window with zlvio_gets_ex, so the two can be
// mixed on one stream without losing characters.
int zlvio_get_codepoint(ZLVFILE *s, int32_t *codepoint) {
  if (s == nullptr || codepoint == nullptr) return 1003;
  *codepoint = -1;
  if (on_stdin(s)) {
    if (s->converter != nullptr) return zlvio_getc(s, nullptr, codepoint);
    *codepoint = raw_byte(s);
    return 0;
  }
  for (;;) {
    if (s->text_avail > 0) {
      const auto *p = reinterpret_cast<const uint8_t *>(s->text_pos);
      // The number of bytes the first byte announces, itself included: 3 for E2, 1 for an ASCII
      // byte.
      const uint64_t need = static_cast<uint64_t>(U8_COUNT_TRAIL_BYTES(p[0])) + 1;
      if (need <= s->text_avail || s->raw_count == 0) {
        const int32_t lim = static_cast<int32_t>(s->text_avail < 4 ? s->text_avail : 4);
        int32_t i = 0;
        UChar32 u = 0;
        U8_NEXT(p, i, lim, u);
        // A sequence that fails to decode although its bytes are there is truly invalid and is
        // replaced. If bytes are missing, the failure may only be due to the split, which is
        // handled below.
        if (u >= 0 || need <= s->text_avail) {
          if (u < 0) u = 0xFFFD;  // bytes passed through that are not UTF-8
          s->text_pos += i;
          s->text_avail -= i;
          s->text_room -= i;
          *codepoint = u;
          return 0;
        }
      }
      // A character split at the end of the text: keep its first bytes and
      // append the next pass.
      if (need > s->text_avail) {
        // At most 3 bytes are kept, since need is at most 4. They must be saved before
        // decode_pass, which resets the text block. If E2 82 was left and the pass gives AC, the
        // block is rebuilt as E2 82 AC and the loop decodes it.
        char keep[4];
        const uint64_t k = s->text_avail;
        memcpy(keep, s->text_pos, k);
        if (!kind_ok(s)) return zlvio_record(s, 1426);
        bool progress = false;
        int status = decode_pass(s, 6, &progress);
        if (status != 0) return zlvio_record(s, status);
        memmove(s->text + k, s->text, s->text_avail);
        memcpy(s->text, keep, k);
        s->text_avail += k;
        if (!progress) {
          // The input ends inside a character: the incomplete tail is
          // dropped, as a converter drops one, and the input has ended.
          s->text_pos += k;
          s->text_avail -= k;
          return 0;
        }
        continue;
      }
    }
    if (!kind_ok(s)) return zlvio_record(s, 1426);
    bool progress = false;
    // Six bytes at a time decode little beyond the character asked for; the remaining input stays
    // undecoded in the data buffer.
    int status = decode_pass(s, 6, &progress);
    if (status != 0) return zlvio_record(s, status);
    if (!progress) return s->raw_count != 0 ? zlvio_record(s, 1235) : 0;
  }
}

// ---------------------------------------------------------------------------
// Character output
// ---------------------------------------------------------------------------

namespace {

// Passes n bytes to the kind's write; 0 or 1426.
int write_all(ZLVFILE *s, const void *bytes, uint64_t n) {
  // Writing nothing succeeds even on a stream that cannot write. Otherwise a short write is an
  // error, as no caller here tries to send the rest.
  if (n == 0) return 0;
  if (s->write == nullptr) return 1426;
  return s->write(bytes, n, s) < n ? 1426 : 0;
}

// Hands the text over as a terminated string, with no conversion and no length. Only -1 counts as
// failure.
int kind_puts(ZLVFILE *s, const char *text) {
  if (s->puts == nullptr) return 1426;
  return s->puts(text, s) == -1 ? 1426 : 0;
}

// Re-encodes UTF-8 text without its invalid sequences into dst (room for
// at least len bytes); returns the bytes written.
uint64_t clean_utf8(const char *t, uint64_t len, char *dst) {
  // The result is no longer than the input, because valid sequences are copied and invalid ones
  // left out: 41 FF 42 becomes "AB" with a result of 2. The result is not terminated; that is left
  // to the caller.
  const auto *p = reinterpret_cast<const uint8_t *>(t);
  uint64_t r = 0, w = 0;
  while (r < len) {
    if (p[r] < 0x80) {
      dst[w++] = static_cast<char>(p[r++]);
      continue;
    }
    const uint64_t left = len - r;
    // The limit keeps U8_NEXT from reading past the end of the text when a sequence is cut off
    // there.
    const int32_t lim = left > 4 ? 4 : static_cast<int32_t>(left);
    int32_t i = 0;
    UChar32 u = 0;
    U8_NEXT(p + r, i, lim, u);
    if (u >= 0) {
      memcpy(dst + w, p + r, i);
      w += i;
    }
    r += i;
  }
  return w;
}

// Decodes UTF-8 text into UTF-16, dropping invalid sequences, starting at
// *pos; stops when `room` units are used or fewer than 2 are left. Returns
// the units written.
int32_t utf8_to_units(const char *t, uint64_t len, uint64_t *pos, UChar *dst, int32_t room) {
  const auto *p = reinterpret_cast<const uint8_t *>(t);
  int32_t k = 0;
  uint64_t r = *pos;
  // Requires room for two units before a character is decoded, as it may need a surrogate pair. So
  // a pair is not split, and *pos stays on a character boundary from which the next call can go
  // on.
  while (r < len && k + 2 <= room) {
    const uint64_t left = len - r;
    const int32_t lim = left > 4 ? 4 : static_cast<int32_t>(left);
    int32_t i = 0;
    UChar32 u = 0;
    U8_NEXT(p + r, i, lim, u);
    r += i;
    if (u >= 0) U16_APPEND_UNSAFE(dst, k, u);
  }
  *pos = r;
  return k;
}

// Converts text piecewise through the stream's own buffers, so no memory is allocated however long
// the text is. Pieces already written stay written if a later one fails.
int write_converted_stream(ZLVFILE *s, const char *t, uint64_t len) {
  UConverter *c = s->converter;
  if (zlvicu_is_utf8(c)) {
    // ICU gives 3 as the largest size for UTF-8. The buffer is written out once it reaches its
    // size less 3, so before a character is added it holds at most its size less 4, which is just
    // enough for a four-byte sequence.
    const uint64_t limit = ZLVIO_RAW_SIZE - static_cast<uint64_t>(zlvucnv_getMaxCharSize(c));
    const auto *p = reinterpret_cast<const uint8_t *>(t);
    uint64_t r = 0;
    // raw_count serves as the fill level of the output here. It is set back to 0 on every way out
    // of this branch, or the reading side would take written bytes for undecoded input.
    s->raw_count = 0;
    while (r < len) {
      const uint64_t left = len - r;
      const int32_t lim = left > 4 ? 4 : static_cast<int32_t>(left);
      int32_t i = 0;
      UChar32 u = 0;
      U8_NEXT(p + r, i, lim, u);
      if (u >= 0) {
        memcpy(s->raw + s->raw_count, p + r, i);
        s->raw_count += i;
      }
      r += i;
      if (s->raw_count >= limit) {
        int status = write_all(s, s->raw, s->raw_count);
        s->raw_count = 0;
        if (status != 0) return status;
      }
    }
    int status = write_all(s, s->raw, s->raw_count);
    s->raw_count = 0;
    return status;
  }
  auto *u16 = reinterpret_cast<UChar *>(s->utf16);
  uint64_t pos = 0;
  while (pos < len) {
    // Fill the UTF-16 buffer up to 8,190 units, then encode it.
    int32_t units = utf8_to_units(t, len, &pos, u16, 8190);
    const UChar *src = u16;
    const UChar *src_end = u16 + units;
    for (;;) {
      char *target = reinterpret_cast<char *>(s->raw);
      UErrorCode e = U_ZERO_ERROR;
      // The flush argument is true because a chunk from utf8_to_units holds whole characters, with
      // nothing that has to wait for the next one.
      zlvucnv_fromUnicode(c, &target, reinterpret_cast<char *>(s->raw) + ZLVIO_RAW_SIZE, &src,
                       src_end, nullptr, true, &e);
      const uint64_t n = static_cast<uint64_t>(target - reinterpret_cast<char *>(s->raw));
      if (U_FAILURE(e) && e != U_BUFFER_OVERFLOW_ERROR) {
        zlvucnv_resetFromUnicode(c);
        return 1235;
      }
      int status = write_all(s, s->raw, n);
      if (status != 0) return status;
      // After an overflow the loop runs again: src has moved past the units already encoded, and
      // the emptied raw buffer takes the next part.
      if (e != U_BUFFER_OVERFLOW_ERROR && src >= src_end) break;
    }
  }
  return 0;
}

// A function stream receives its text in one call as a terminated string, so the whole text has to
// be converted into a single block first. Both blocks are freed on every path.
int write_converted_function(Allocator *a, ZLVFILE *s, const char *t, uint64_t len) {
  UConverter *c = s->converter;
  if (zlvicu_is_utf8(c)) {
    char *block = static_cast<char *>(zlvsys_malloc(a, len + 1));
    if (block == nullptr) return 1001;
    uint64_t n = clean_utf8(t, len, block);
    block[n] = 0;
    int status = kind_puts(s, block);
    zlvsys_free(a, &block);
    return status;
  }
  // Beyond guarding memory, the limit keeps the cast of len + 1 to int32_t below within range.
  if (len > 536870911) return 1810;
  // Room for len + 1 units is enough, since UTF-8 text has at least as many bytes as UTF-16 units.
  // The extra unit is needed because utf8_to_units wants two free ones: for "ab" the b is decoded
  // with 1 unit used, and 1 + 2 <= 3 holds only thanks to it.
  auto *u16 = static_cast<UChar *>(zlvsys_malloc(a, 2 * len + 2));
  if (u16 == nullptr) return 1001;
  uint64_t pos = 0;
  const int32_t units = utf8_to_units(t, len, &pos, u16, static_cast<int32_t>(len + 1));
  const uint64_t w = static_cast<uint64_t>(zlvicu_nul_width(c));
  // The 10 additional units leave space for bytes a converter adds around the text, such as a byte
  // order mark or shift sequences; w bytes more are reserved for the terminator.
  const uint64_t cap = (static_cast<uint64_t>(units) + 10) * zlvucnv_getMaxCharSize(c) + w;
  char *block = static_cast<char *>(zlvsys_malloc(a, cap));
  if (block == nullptr) {
    zlvsys_free(a, &u16);
    return 1001;
  }
  char *target = block;
  const UChar *src = u16;
  UErrorCode e = U_ZERO_ERROR;
  zlvucnv_fromUnicode(c, &target, block + cap - w, &src, u16 + units, nullptr, true, &e);
  int status = 0;
  if (U_FAILURE(e)) {
    zlvucnv_resetFromUnicode(c);
    status = 1235;
  } else {
    // The terminator has the width the encoding needs, as one zero byte would not end text made of
    // wider units. The limit passed to the converter stopped w bytes short to keep this space
    // free.
    memset(target, 0, w);
    status = kind_puts(s, block);
  }
  zlvsys_free(a, &block);
  zlvsys_free(a, &u16);
  return status;
}

}  // namespace

// Writes a text through the stream's converter. Text that needs no conversion goes out as it is,
// whether because there is no converter or because it is ASCII and the encoding agrees with ASCII.
int zlvio_write_converted(Allocator *allocator, const char *text, ZLVFILE *s) {
  if (s == nullptr || text == nullptr) return 1003;
  const uint64_t len = strlen(text);
  int status;
  const bool ascii = s->converter == nullptr ||
                     (s->ascii_compatible &&
                      all_below_0x80(reinterpret_cast<const unsigned char *>(text), len));
  // Function streams are served through puts with a terminated string, the others through write
  // with a length. The allocator is used only for function streams.
  if (s->handle_kind == ZLVIO_HANDLE_FUNCTION) {
    status = ascii ? kind_puts(s, text) : write_converted_function(allocator, s, text, len);
  } else {
    status = ascii ? write_all(s, text, len) : write_converted_stream(s, text, len);
  }
  return status != 0 ? zlvio_record(s, status) : 0;
}

// Without a converter the text goes to the kind's puts unchanged, not to its write as in
// zlvio_write_converted.
int zlvio_puts(Allocator *allocator, const char *text, ZLVFILE *s) {
  if (s == nullptr || text == nullptr) return 1003;
  if (s->converter != nullptr) return zlvio_write_converted(allocator, text, s);
  int status = kind_puts(s, text);
  return status != 0 ? zlvio_record(s, status) : 0;
}

// Writes one character count times. It is encoded once and the same bytes are then repeated: three
// times 0x20AC on a UTF-8 stream writes E2 82 AC three times. A count of 0 or less writes nothing
// and succeeds. Without a converter the value goes to the kind's putc unchecked.
int zlvio_put_repeat(ZLVFILE *s, int32_t codepoint, int count) {
  if (s == nullptr) return 1003;
  if (count <= 0) return 0;
  UConverter *c = s->converter;
  if (c == nullptr || (s->ascii_compatible && codepoint >= 0 && codepoint < 0x80)) {
    for (int i = 0; i < count; ++i) {
      if (s->putc == nullptr || s->putc(codepoint, s) == -1) return zlvio_record(s, 1426);
    }
    return 0;
  }
  // Surrogates and values beyond 0x10FFFF are no characters, and the unchecked append below would
  // turn them into meaningless units.
  if (codepoint < 0 || codepoint > 0x10FFFF || U_IS_SURROGATE(codepoint))
    return zlvio_record(s, 1235);
  UChar u[2];
  int32_t k = 0;
  U16_APPEND_UNSAFE(u, k, codepoint);
  char bytes[8];
  UErrorCode e = U_ZERO_ERROR;
  int32_t n = zlvucnv_fromUChars(c, bytes, sizeof bytes, u, k, &e);
  if (U_FAILURE(e) || n > static_cast<int32_t>(sizeof bytes)) return zlvio_record(s, 1235);
  for (int i = 0; i < count; ++i) {
    int status = write_all(s, bytes, static_cast<uint64_t>(n));
    if (status != 0) return zlvio_record(s, status);
  }
  return 0;
}

// Formats into a block of memory first, because the text has to go through zlvio_puts as a whole
// to be converted.
int zlvio_vprintf(Allocator *allocator, ZLVFILE *s, const char *format, va_list args) {
  if (s == nullptr || format == nullptr) return 1003;
  uint64_t cap = 4096;
  char *block = static_cast<char *>(zlvsys_malloc(allocator, cap));
  if (block == nullptr) return zlvio_record(s, 1001);
  va_list again;
  // The first vsnprintf uses up args, so a second formatting needs its own copy, taken beforehand.
  va_copy(again, args);
  int n = vsnprintf(block, cap, format, args);
  if (n >= 0 && static_cast<uint64_t>(n) >= cap) {
    // Longer than the block: format again into a block that fits.
    zlvsys_free(allocator, &block);
    // vsnprintf returns the full length without the terminating zero. A result of 4096 already
    // overflows the first block and leads to one of 4097 bytes.
    cap = static_cast<uint64_t>(n) + 1;
    block = static_cast<char *>(zlvsys_malloc(allocator, cap));
    if (block == nullptr) {
      va_end(again);
      return zlvio_record(s, 1001);
    }
    n = vsnprintf(block, cap, format, again);
  }
  va_end(again);
  int status = n < 0 ? zlvio_record(s, 1426) : zlvio_puts(allocator, block, s);
  zlvsys_free(allocator, &block);
  return status;
}

int zlvio_printf(Allocator *allocator, ZLVFILE *s, const char *format, ...) {
  va_list args;
  va_start(args, format);
  int status = zlvio_vprintf(allocator, s, format, args);
  va_end(args);
  return status;
}

namespace {

// Formats the value into a local buffer and writes it as text. If both steps go wrong, the
// formatter's status is returned, and as it is recorded first, it is also the one that stays when
// it is an error.
int write_real(ZLVENV *env, ZLVFILE *s, const char *format, double value, int strict) {
  if (s == nullptr || format == nullptr) return 1003;
  Allocator *a = env != nullptr && envcore(env)->allocator != nullptr ? envcore(env)->allocator
                                                             : zlvallocator_default;
  char buffer[NUMFMT_BUFFER_SIZE];
  int64_t len = 0;
  int fmt = numfmt_write_double(a, buffer, format, strict, &len, value);
  if (fmt == -1) return zlvio_record(s, 1003);  // format the formatter does not know
  // Any status other than -1 does not stop the output: what the formatter left in the buffer is
  // still written, and the status is returned afterwards.
  if (fmt != 0) zlvio_record(s, fmt);
  int wr = s->converter != nullptr ? zlvio_write_converted(a, buffer, s)
                                   : (kind_puts(s, buffer) != 0 ? zlvio_record(s, 1426) : 0);
  return fmt != 0 ? fmt : wr;
}

}  // namespace

// Takes the strictness from the environment. Without an environment, or if the parameter cannot be
// read, it falls back to 0, which makes it equal to zlvio_write_real_default.
int zlvio_write_real(ZLVENV *env, ZLVFILE *s, const char *format, double value) {
  int32_t strict = 0;
  if (env != nullptr && envcore_get_int(env, ZLV_PARAM_DATACHECK, &strict) != 0) strict = 0;
  return write_real(env, s, format, value, strict);
}

// Uses the environment only for its allocator; the data check parameter has no influence here.
int zlvio_write_real_default(ZLVENV *env, ZLVFILE *s, const char *format, double value) {
  return write_real(env, s, format, value, 0);
}
