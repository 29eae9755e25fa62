// Gzip stream kinds over zlib.
#include "zelvo/runtime/zlviogz.h"

#include <climits>
#include <cstring>

#include <zlib.h>

#include "zelvo/runtime/zlviodevice.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

// ---- path ----

struct GzPath {
  // Must stay the first member: gp reinterprets a ZLVFILE pointer as the whole record, which works
  // only if both start at the same address. GzMem and GzDev depend on the same layout.
  ZLVFILE f;
  gzFile gz;
};

GzPath *gp(ZLVFILE *s) { return reinterpret_cast<GzPath *>(s); }

int path_eof(ZLVFILE *s) { return gzeof(gp(s)->gz); }
// Returns zlib's own code, so a failure is usually negative, such as -3 for damaged data. Test it
// against 0, not for being positive.
int path_error(ZLVFILE *s) {
  int errnum = Z_OK;
  gzerror(gp(s)->gz, &errnum);
  return errnum;
}
int path_rewind(ZLVFILE *s) { return gzrewind(gp(s)->gz); }
// Z_SYNC_FLUSH pushes out what has been compressed so far without ending the gzip stream, so
// writing can go on.
int path_flush(ZLVFILE *s) { return gzflush(gp(s)->gz, Z_SYNC_FLUSH); }
// gzclose writes the remaining compressed data and the trailer, so a full disk may first show up
// here. It has to run before the record holding gz is freed.
int path_close(Allocator *a, ZLVFILE **sp) {
  int status = gzclose(gp(*sp)->gz) != Z_OK ? 1426 : 0;
  zlvio_free_record(a, sp);
  return status;
}
int path_putc(int c, ZLVFILE *s) { return gzputc(gp(s)->gz, c); }
int path_puts(const char *text, ZLVFILE *s) { return gzputs(gp(s)->gz, text); }
size_t path_read(void *buffer, size_t count, ZLVFILE *s) {
  // gzread reports its count as an int, so larger requests are cut to INT_MAX and the caller gets
  // a short read. A negative result becomes 0 below, and path_error then tells a failure from the
  // end of the data.
  if (count > INT_MAX) count = INT_MAX;
  int n = gzread(gp(s)->gz, buffer, static_cast<unsigned>(count));
  return n > 0 ? static_cast<size_t>(n) : 0;
}
size_t path_write(const void *bytes, size_t count, ZLVFILE *s) {
  size_t done = 0;
  while (done < count) {
    size_t k = count - done;
    // Long writes are split to fit gzwrite's int result: 3,221,225,472 bytes go out as
    // 2,147,483,647 and then 1,073,741,825. On failure the return value counts the bytes accepted
    // before it.
    if (k > INT_MAX) k = INT_MAX;
    int n = gzwrite(gp(s)->gz, static_cast<const char *>(bytes) + done, static_cast<unsigned>(k));
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  return done;
}

// ---- memory block ----

struct GzMem {
  ZLVFILE f;
  z_stream z;
  // Result of the latest inflate call; mem_eof and mem_error answer from it without touching the
  // decoder.
  int last;
  // Caller's memory, not copied. It must outlive the stream, because reads take from it directly
  // and mem_rewind starts over at its first byte.
  const unsigned char *block;
  uint32_t length;
  // The window setting that worked at opening, kept so that mem_rewind decodes the same format
  // again without detecting it.
  int wbits;
};

GzMem *gm(ZLVFILE *s) { return reinterpret_cast<GzMem *>(s); }

// Z_BUF_ERROR is left out on purpose of the rule: a block that stops before its end marker reports
// an error once its input is used up, not a normal end.
bool mem_ok(int r) { return r == Z_OK || r == Z_STREAM_END; }

int mem_eof(ZLVFILE *s) { return gm(s)->last == Z_STREAM_END ? 1 : 0; }
int mem_error(ZLVFILE *s) { return mem_ok(gm(s)->last) ? 0 : 1; }
int mem_rewind(ZLVFILE *s) {
  GzMem *m = gm(s);
  if (inflateEnd(&m->z) != Z_OK) return 1;
  // inflateInit2 reads the allocator fields and the input fields of the stream; zeroed allocator
  // fields select zlib's default allocation.
  memset(&m->z, 0, sizeof m->z);
  m->z.next_in = const_cast<Bytef *>(m->block);
  m->z.avail_in = m->length;
  if (inflateInit2(&m->z, m->wbits) != Z_OK) return 1;
  // Bytes decoded before the rewind may still be buffered. Without this reset they would be served
  // ahead of the start of the block.
  s->data_pos = 0;
  s->data_fill = 0;
  return 0;
}
int mem_close(Allocator *a, ZLVFILE **sp) {
  int status = inflateEnd(&gm(*sp)->z) != Z_OK ? 1 : 0;
  zlvio_free_record(a, sp);
  return status;
}
size_t mem_read(void *buffer, size_t count, ZLVFILE *s) {
  GzMem *m = gm(s);
  // avail_out is an unsigned int, so without the cap a request for 4,294,967,296 bytes would be
  // cast to 0.
  if (count > UINT_MAX) count = UINT_MAX;
  m->z.next_out = static_cast<Bytef *>(buffer);
  m->z.avail_out = static_cast<uInt>(count);
  int r = inflate(&m->z, Z_SYNC_FLUSH);
  // The data asks for a preset dictionary, which this reader has no way to supply, so it counts as
  // damaged.
  if (r == Z_NEED_DICT) {
    m->last = Z_DATA_ERROR;
    return 0;
  }
  m->last = r;
  return mem_ok(r) ? count - m->z.avail_out : 0;
}

// ---- device (writing) ----

struct GzDev {
  ZLVFILE f;
  ZLVIODEV *dev;
  z_stream z;
  unsigned char *stage;
  unsigned char *outa;
  // Bytes waiting at the front of stage. A successful call to stage leaves fewer than size, since
  // a full area is compressed at once.
  uint64_t pending;
  uint64_t size;
  int writing;
  // 0, a zlib code, or -1 for a device or progress failure. Once set, staging, flushing and
  // rewinding are refused, and dev_close skips the final output and reports the failure.
  int err;
  // Nonzero while z holds live compressor state, so that deflateEnd runs once for each successful
  // deflate_init.
  int init;
};

GzDev *gd(ZLVFILE *s) { return reinterpret_cast<GzDev *>(s); }

int deflate_init(GzDev *d) {
  memset(&d->z, 0, sizeof d->z);
  // Window bits 31 are 15, a 32 KiB window, plus 16, which makes zlib write a gzip header and
  // trailer instead of the zlib ones.
  return deflateInit2(&d->z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY);
}

// Passes n produced bytes to the device; false (error -1) when it takes
// nothing.
bool dev_put(GzDev *d, const unsigned char *p, uint64_t n) {
  // A device may take less than it is offered: of 100 bytes it can accept 60 and then 40. Taking 0
  // must count as a failure, or the loop would never end.
  while (n > 0) {
    size_t w = d->dev->write != nullptr ? d->dev->write(p, n, d->dev) : 0;
    if (w == 0) {
      d->err = -1;
      return false;
    }
    p += w;
    n -= w;
  }
  return true;
}

// Compresses the staged input; false on failure (error stored). Nothing
// staged is nothing to do: the compressor would answer a call without input
// as a failure, and a flush of an idle stream would end it.
bool compress_pending(GzDev *d) {
  if (d->pending == 0) return true;
  d->z.next_in = d->stage;
  d->z.avail_in = static_cast<uInt>(d->pending);
  for (;;) {
    const uInt before = d->z.avail_in;
    d->z.next_out = d->outa;
    d->z.avail_out = static_cast<uInt>(d->size);
    int r = deflate(&d->z, Z_NO_FLUSH);
    // With no input left (the output area was filled exactly) the
    // compressor answers that it made no progress; that is no failure.
    if (r == Z_BUF_ERROR && before == 0) break;
    if (r != Z_OK) {
      d->err = r;
      return false;
    }
    if (!dev_put(d, d->outa, d->size - d->z.avail_out)) return false;
    // A completely filled output area may mean that the compressor holds more, so it is called
    // again even when all input has been consumed.
    if (d->z.avail_out == 0) continue;
    // There was room for output, yet no input was consumed. Stopping with an error prevents the
    // same bytes from being offered forever.
    if (before > 0 && d->z.avail_in == before) {
      d->err = -1;
      return false;
    }
    break;
  }
  // Any unread input moves to the front, because new bytes are appended at stage + pending. The
  // ranges may overlap, hence memmove.
  if (d->z.avail_in > 0) memmove(d->stage, d->z.next_in, d->z.avail_in);
  d->pending = d->z.avail_in;
  return true;
}

bool stage(GzDev *d, const unsigned char *p, uint64_t n) {
  if (d->err != 0 || !d->writing) return false;
  while (n > 0) {
    // With size 8, 5 bytes pending and 10 new ones, 3 are copied and the full area is compressed;
    // the other 7 then stay pending.
    uint64_t k = d->size - d->pending;
    if (k > n) k = n;
    memcpy(d->stage + d->pending, p, k);
    d->pending += k;
    p += k;
    n -= k;
    if (d->pending == d->size && !compress_pending(d)) return false;
  }
  return true;
}

int dev_eof(ZLVFILE *s) { return gd(s)->err != 0 || !gd(s)->writing ? 1 : 0; }
int dev_error(ZLVFILE *s) { return gd(s)->err != 0 ? 1 : 0; }
// Compresses the staged bytes with Z_NO_FLUSH, so zlib may still hold output back, and the
// device's own flush is not called. The stream is complete on the device only after dev_close.
int dev_flush(ZLVFILE *s) {
  GzDev *d = gd(s);
  if (d->err != 0) return -1;
  if (!d->writing) return 0;
  return compress_pending(d) ? 0 : -1;
}
int dev_rewind(ZLVFILE *s) {
  GzDev *d = gd(s);
  if (d->err != 0 || !d->writing) return -1;
  int dr = d->dev->rewind != nullptr ? d->dev->rewind(d->dev) : -1;
  // The result is ignored because deflateEnd reports an error when it discards an unfinished
  // stream, which is just what a rewind does.
  if (d->init) deflateEnd(&d->z);
  d->pending = 0;
  d->init = 0;
  // Checked after the old compressor state is released and init is 0, so a later dev_close does
  // not end that state a second time.
  if (dr != 0) {
    d->err = -1;
    return -1;
  }
  d->err = 0;
  int r = deflate_init(d);
  if (r != Z_OK) {
    d->err = r;
    return -1;
  }
  d->init = 1;
  return 0;
}
int dev_close(Allocator *a, ZLVFILE **sp) {
  GzDev *d = gd(*sp);
  // Runs even when nothing was written, which yields a valid empty gzip stream. After an error the
  // stream is left unfinished.
  if (d->writing && d->err == 0 && d->init) {
    d->z.next_in = d->stage;
    d->z.avail_in = static_cast<uInt>(d->pending);
    for (;;) {
      const uInt before = d->z.avail_in;
      d->z.next_out = d->outa;
      d->z.avail_out = static_cast<uInt>(d->size);
      // Z_OK means that the output area filled up before the end, so the call repeats until
      // Z_STREAM_END, when the trailer has been produced as well.
      int r = deflate(&d->z, Z_FINISH);
      const uint64_t produced = d->size - d->z.avail_out;
      if (r != Z_OK && r != Z_STREAM_END) {
        d->err = r;
        break;
      }
      if (!dev_put(d, d->outa, produced)) break;
      if (r == Z_STREAM_END) break;
      if (produced == 0 && before > 0 && d->z.avail_in == before) {
        d->err = -1;
        break;
      }
    }
    d->pending = 0;
  }
  int failed = d->err != 0;
  if (d->init && deflateEnd(&d->z) != Z_OK && d->err == 0) failed = 1;
  d->init = 0;
  // The staging and output areas lie inside the record and go with it. The device is not closed;
  // that remains the caller's job.
  zlvio_free_record(a, sp);
  return failed ? -1 : 0;
}
int dev_putc(int c, ZLVFILE *s) {
  unsigned char b = static_cast<unsigned char>(c);
  return stage(gd(s), &b, 1) ? b : -1;
}
int dev_puts(const char *text, ZLVFILE *s) {
  return stage(gd(s), reinterpret_cast<const unsigned char *>(text), strlen(text)) ? 1 : -1;
}
// All or nothing in its result: after a failure it returns 0, although part of the bytes may
// already have reached the device.
size_t dev_write(const void *bytes, size_t count, ZLVFILE *s) {
  return stage(gd(s), static_cast<const unsigned char *>(bytes), count) ? count : 0;
}

constexpr const char *kSuffixes[] = {"", ".gz", ".GZ", ".z", ".Z"};

}  // namespace

int zlviogz_open_file(Allocator *a, const char *path, const char *mode, uint64_t capacity,
                      ZLVFILE **out) {
  *out = nullptr;
  const bool reading = mode != nullptr && mode[0] == 'r';
  if (path == nullptr || mode == nullptr) return reading ? 1423 : 1422;
  ZLVFILE *s = nullptr;
  int status = zlvio_new_record(a, sizeof(GzPath), capacity, &s);
  if (status != 0) return status;
  const size_t n = strlen(path);
  // Room for the longest suffix, three characters, and the terminating zero.
  char *name = static_cast<char *>(zlvsys_malloc(a, n + 4));
  if (name == nullptr) {
    zlvio_free_record(a, &s);
    return 1001;
  }
  gzFile gz = nullptr;
  bool damaged = false;
  // The first name that opens wins. The empty suffix comes first, so an exact path is preferred,
  // and a writer normally creates just that name.
  for (const char *suffix : kSuffixes) {
    memcpy(name, path, n);
    strcpy(name + n, suffix);
    gz = gzopen(name, mode);
    if (gz == nullptr) continue;
    if (reading) {
      // The first block must decode. Data that is not gzip passes through
      // without an error, so an error here is a damaged or truncated gzip
      // file: reported as a read failure, never read again as plain text.
      int got = gzread(gz, s->data, static_cast<unsigned>(capacity > INT_MAX ? INT_MAX : capacity));
      int errnum = Z_OK;
      gzerror(gz, &errnum);
      if (errnum != Z_OK || got < 0) {
        gzclose(gz);
        gz = nullptr;
        damaged = true;
        break;
      }
      // The bytes read for the check become the buffered data, so the first block is neither lost
      // nor decoded twice.
      s->data_fill = static_cast<uint64_t>(got);
      s->data_pos = 0;
    }
    break;
  }
  zlvsys_free(a, &name);
  if (gz == nullptr) {
    zlvio_free_record(a, &s);
    return damaged ? 1426 : reading ? 1423 : 1422;
  }
  gp(s)->gz = gz;
  s->handle_kind = ZLVIO_HANDLE_PATH;
  s->compression = ZLVIO_COMPRESS_GZIP;
  s->eof = path_eof;
  s->error = path_error;
  s->rewind = path_rewind;
  s->flush = path_flush;
  s->close = path_close;
  s->putc = path_putc;
  s->puts = path_puts;
  s->read = path_read;
  s->write = path_write;
  *out = s;
  return 0;
}

int zlviogz_open_memory(Allocator *a, const void *block, uint64_t length, uint64_t capacity,
                        ZLVFILE **out, int raw_allowed) {
  *out = nullptr;
  if (length > 4294967295u) return 1810;
  // A null block is treated as empty. No decoder makes progress on empty input, so opening it ends
  // in 1423.
  if (block == nullptr) length = 0;
  if (capacity > UINT_MAX) capacity = UINT_MAX;
  ZLVFILE *s = nullptr;
  int status = zlvio_new_record(a, sizeof(GzMem), capacity, &s);
  if (status != 0) return status;
  GzMem *m = gm(s);
  // 47 is 15 plus 32, which detects a gzip or zlib header; 0 takes the window size from a zlib
  // header; -15 is raw deflate. Raw comes last because it has no header, so unrelated bytes could
  // pass for it.
  const int wbits[] = {47, 0, -15};
  for (int w : wbits) {
    if (w == -15 && !raw_allowed) continue;
    // An earlier attempt has moved the input pointer and count, so every attempt starts again from
    // the beginning of the block.
    memset(&m->z, 0, sizeof m->z);
    m->z.next_in = const_cast<Bytef *>(static_cast<const Bytef *>(block));
    m->z.avail_in = static_cast<uInt>(length);
    if (inflateInit2(&m->z, w) != Z_OK) continue;
    m->z.next_out = s->data;
    m->z.avail_out = static_cast<uInt>(capacity);
    int r = inflate(&m->z, Z_SYNC_FLUSH);
    if (r == Z_NEED_DICT) r = Z_DATA_ERROR;
    m->last = r;
    // When detecting, a block too short to finish a header decodes to
    // nothing without an error: that is not compressed data.
    const bool decided = r == Z_STREAM_END || m->z.avail_out < capacity;
    if (mem_ok(r) && (raw_allowed || decided)) {
      s->data_fill = capacity - m->z.avail_out;
      s->data_pos = 0;
      m->wbits = w;
      m->block = static_cast<const unsigned char *>(block);
      m->length = static_cast<uint32_t>(length);
      s->handle_kind = ZLVIO_HANDLE_MEMORY;
      s->compression = ZLVIO_COMPRESS_GZIP;
      s->eof = mem_eof;
      s->error = mem_error;
      s->rewind = mem_rewind;
      s->close = mem_close;
      s->read = mem_read;
      *out = s;
      return 0;
    }
    // A rejected attempt still owns decoder memory, which would leak when the next one clears z.
    inflateEnd(&m->z);
  }
  zlvio_free_record(a, &s);
  return 1423;
}

int zlviogz_open_device(Allocator *a, ZLVIODEV *device, uint64_t capacity, ZLVFILE **out,
                        int64_t staging, int write_flag) {
  *out = nullptr;
  if (staging <= 0) return 1003;
  if (device == nullptr) return 1004;
  if (!write_flag) return 1811;
  const uint64_t size = static_cast<uint64_t>(staging);
  // The staging size is later cast to zlib's 32-bit counters, so a larger one is refused here
  // instead of being cut short.
  if (size > UINT_MAX) return 1003;
  // Record, staging area and output area in one block.
  uint64_t total = 0;
  if (!zlvsys_size_sum(&total, 3, sizeof(GzDev), 1, size, 1, size, 1)) return 1001;
  ZLVFILE *s = nullptr;
  int status = zlvio_new_record(a, total, capacity, &s);
  if (status != 0) return status;
  GzDev *d = gd(s);
  // Rounded up to a multiple of 16, as is the staging size below: for 100 staging bytes the output
  // area starts 112 bytes after stage.
  const uint64_t rec = (sizeof(GzDev) + 15) & ~uint64_t(15);
  d->stage = reinterpret_cast<unsigned char *>(s) + rec;
  d->outa = d->stage + ((size + 15) & ~uint64_t(15));
  d->dev = device;
  d->size = size;
  d->writing = 1;
  s->handle_kind = ZLVIO_HANDLE_DEVICE;
  s->compression = ZLVIO_COMPRESS_GZIP;
  s->device = device;
  s->eof = dev_eof;
  s->error = dev_error;
  s->rewind = dev_rewind;
  s->flush = dev_flush;
  s->close = dev_close;
  s->putc = dev_putc;
  s->puts = dev_puts;
  s->write = dev_write;
  int r = deflate_init(d);
  if (r != Z_OK) {
    d->err = r;
    zlvio_free_record(a, &s);
    return 1422;
  }
  d->init = 1;
  *out = s;
  return 0;
}
