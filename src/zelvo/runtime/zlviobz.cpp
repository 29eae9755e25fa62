// Bzip2 stream kinds over libbz2.
//
// Path streams drive libbz2's read and write handles over a FILE of their
// own, so that closing can report every failure (finishing the compressed
// stream, flushing and closing the file).
#include "zelvo/runtime/zlviobz.h"

#include "zelvo/runtime/zlvbzbind.h"

#include <climits>
#include <cstring>

#include "zelvo/runtime/zlviodevice.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/runtime/zlvtext.h"

namespace {

// ---- path ----

struct BzPath {
  ZLVFILE f;
  BZFILE *bz;
  FILE *file;
  int last;       // last bzip2 result of a read or write
  int writing;
  int block_size;  // 1..9
  int small;
  char *name;     // the name that opened, kept for rewinding
  char *mode;
};

BzPath *bp(ZLVFILE *s) { return reinterpret_cast<BzPath *>(s); }

// Opens name with the kept mode; false when the file or the bzip2 handle
// cannot be had.
bool bz_open(BzPath *p, const char *name) {
  p->last = 0;
  p->file = fopen(name, p->writing ? "wb" : "rb");
  if (p->file == nullptr) return false;
  int err = BZ_OK;
  p->bz = p->writing ? zlvbz_WriteOpen(&err, p->file, p->block_size, 0, 0)
                     : zlvbz_ReadOpen(&err, p->file, 0, p->small, nullptr, 0);
  if (err != BZ_OK || p->bz == nullptr) {
    if (p->bz != nullptr) {
      int e2 = BZ_OK;
      if (p->writing) zlvbz_WriteClose64(&e2, p->bz, 1, nullptr, nullptr, nullptr, nullptr);
      else zlvbz_ReadClose(&e2, p->bz);
    }
    p->bz = nullptr;
    fclose(p->file);
    p->file = nullptr;
    return false;
  }
  return true;
}

// True when the data start as bzip2 data do. Without libbz2 such data are
// refused rather than left to the next kind of detection, which would read
// the compressed bytes as text.
bool bzip2_magic(const unsigned char *b, uint64_t n) { return n >= 3 && b[0] == 'B' && b[1] == 'Z' && b[2] == 'h'; }

bool file_has_bzip2_magic(const char *name) {
  FILE *f = fopen(name, "rb");
  if (f == nullptr) return false;
  unsigned char b[3];
  const size_t n = fread(b, 1, sizeof b, f);
  fclose(f);
  return bzip2_magic(b, n);
}

// Closes the bzip2 handle and its file: 0, or -1 when finishing the
// compressed stream, flushing or closing failed.
int bz_close(BzPath *p) {
  int failed = 0;
  if (p->bz != nullptr) {
    int err = BZ_OK;
    if (p->writing) {
      // A write that failed leaves a damaged stream: abandon it.
      zlvbz_WriteClose64(&err, p->bz, p->last < 0 ? 1 : 0, nullptr, nullptr, nullptr, nullptr);
    } else {
      zlvbz_ReadClose(&err, p->bz);
    }
    if (err != BZ_OK || (p->writing && p->last < 0)) failed = 1;
    p->bz = nullptr;
  }
  if (p->file != nullptr) {
    if (p->writing && fflush(p->file) != 0) failed = 1;
    if (fclose(p->file) != 0) failed = 1;
    p->file = nullptr;
  }
  return failed ? -1 : 0;
}

// Write of n bytes through the compressor; false on failure.
bool bz_put(BzPath *p, const void *bytes, size_t n) {
  if (p->bz == nullptr || !p->writing || p->last < 0) return false;
  const char *c = static_cast<const char *>(bytes);
  while (n > 0) {
    int k = n > INT_MAX ? INT_MAX : static_cast<int>(n);
    int err = BZ_OK;
    zlvbz_Write(&err, p->bz, const_cast<char *>(c), k);
    p->last = err;
    if (err != BZ_OK) return false;
    c += k;
    n -= static_cast<size_t>(k);
  }
  return true;
}

int path_eof(ZLVFILE *s) { return bp(s)->last == BZ_STREAM_END ? 1 : 0; }
int path_error(ZLVFILE *s) {
  BzPath *p = bp(s);
  if (p->bz == nullptr) return -1;
  return p->last < 0 ? p->last : 0;
}
int path_rewind(ZLVFILE *s) {
  BzPath *p = bp(s);
  int closed = bz_close(p);
  p->last = 0;
  if (closed != 0) return 1;
  if (!bz_open(p, p->name)) return 1;
  if (!p->writing) {
    s->data_pos = 0;
    s->data_fill = 0;
  }
  return 0;
}
int path_flush(ZLVFILE *s) {
  BzPath *p = bp(s);
  if (p->bz == nullptr || p->last < 0) return -1;
  // A bzip2 stream cannot emit a partial block; push what is compressed.
  // A stream whose write failed, or a file that cannot take the bytes,
  // reports the flush as failed rather than as done.
  return p->writing && fflush(p->file) != 0 ? -1 : 0;
}
int path_close(Allocator *a, ZLVFILE **sp) {
  BzPath *p = bp(*sp);
  int status = bz_close(p) != 0 ? 1426 : 0;
  zlvsys_free(a, &p->name);
  zlvsys_free(a, &p->mode);
  zlvio_free_record(a, sp);
  return status;
}
int path_putc(int c, ZLVFILE *s) {
  char b = static_cast<char>(c);
  return bz_put(bp(s), &b, 1) ? (c & 0xff) : -1;
}
int path_puts(const char *text, ZLVFILE *s) {
  size_t n = strlen(text);
  if (!bz_put(bp(s), text, n)) return -1;
  return n > INT_MAX ? INT_MAX : static_cast<int>(n);
}
size_t path_read(void *buffer, size_t count, ZLVFILE *s) {
  BzPath *p = bp(s);
  if (p->bz == nullptr || p->writing || p->last == BZ_STREAM_END || p->last < 0) return 0;
  if (count > INT_MAX) count = INT_MAX;
  int err = BZ_OK;
  int n = zlvbz_Read(&err, p->bz, buffer, static_cast<int>(count));
  p->last = err;
  if (err != BZ_OK && err != BZ_STREAM_END) return 0;
  return n > 0 ? static_cast<size_t>(n) : 0;
}
size_t path_write(const void *bytes, size_t count, ZLVFILE *s) {
  return bz_put(bp(s), bytes, count) ? count : 0;
}

// ---- memory block ----

struct BzMem {
  ZLVFILE f;
  bz_stream z;
  int last;
  const unsigned char *block;
  uint32_t length;
  int init;
};

BzMem *bm(ZLVFILE *s) { return reinterpret_cast<BzMem *>(s); }

bool bz_ok(int r) { return r == BZ_OK || r == BZ_STREAM_END; }

int mem_eof(ZLVFILE *s) { return bm(s)->last == BZ_STREAM_END ? 1 : 0; }
int mem_error(ZLVFILE *s) { return bz_ok(bm(s)->last) ? 0 : 1; }
int mem_rewind(ZLVFILE *s) {
  BzMem *m = bm(s);
  if (m->init) {
    m->init = 0;
    if (zlvbz_DecompressEnd(&m->z) != BZ_OK) return 1;
  }
  memset(&m->z, 0, sizeof m->z);
  if (zlvbz_DecompressInit(&m->z, 0, 0) != BZ_OK) return 1;
  m->init = 1;
  m->z.next_in = const_cast<char *>(reinterpret_cast<const char *>(m->block));
  m->z.avail_in = m->length;
  s->data_pos = 0;
  s->data_fill = 0;
  if (!bz_ok(m->last)) {
    zlvbz_DecompressEnd(&m->z);
    m->init = 0;
    return 1;
  }
  // Reading stops once the end was seen; a rewound block starts afresh.
  m->last = BZ_OK;
  return 0;
}
int mem_close(Allocator *a, ZLVFILE **sp) {
  BzMem *m = bm(*sp);
  int status = m->init && zlvbz_DecompressEnd(&m->z) != BZ_OK ? 1 : 0;
  zlvio_free_record(a, sp);
  return status;
}
size_t mem_read(void *buffer, size_t count, ZLVFILE *s) {
  BzMem *m = bm(s);
  if (m->last == BZ_STREAM_END || !m->init) return 0;
  if (count > UINT_MAX) count = UINT_MAX;
  m->z.next_out = static_cast<char *>(buffer);
  m->z.avail_out = static_cast<unsigned>(count);
  int r = zlvbz_Decompress(&m->z);
  m->last = r;
  if (!bz_ok(r)) return 0;
  const size_t got = count - m->z.avail_out;
  // All input used, no output and no end of stream: the block is cut short.
  if (got == 0 && r == BZ_OK && m->z.avail_in == 0) m->last = BZ_UNEXPECTED_EOF;
  return got;
}

// ---- device (writing) ----

struct BzDev {
  ZLVFILE f;
  ZLVIODEV *dev;
  bz_stream z;
  char *stage;
  char *outa;
  uint64_t pending;
  uint64_t size;
  int writing;
  int err;
  int init;
};

BzDev *bd(ZLVFILE *s) { return reinterpret_cast<BzDev *>(s); }

int compress_init(BzDev *d) {
  memset(&d->z, 0, sizeof d->z);
  return zlvbz_CompressInit(&d->z, 5, 0, 0);
}

bool dev_put(BzDev *d, const char *p, uint64_t n) {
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
bool compress_pending(BzDev *d) {
  if (d->pending == 0) return true;
  d->z.next_in = d->stage;
  d->z.avail_in = static_cast<unsigned>(d->pending);
  for (;;) {
    const unsigned before = d->z.avail_in;
    d->z.next_out = d->outa;
    d->z.avail_out = static_cast<unsigned>(d->size);
    int r = zlvbz_Compress(&d->z, BZ_RUN);
    // With no input left (the output area was filled exactly) the
    // compressor answers that it made no progress; that is no failure.
    if (r == BZ_PARAM_ERROR && before == 0) break;
    if (r != BZ_RUN_OK) {
      d->err = r;
      return false;
    }
    if (!dev_put(d, d->outa, d->size - d->z.avail_out)) return false;
    if (d->z.avail_out == 0) continue;
    if (before > 0 && d->z.avail_in == before) {
      d->err = -1;
      return false;
    }
    break;
  }
  if (d->z.avail_in > 0) memmove(d->stage, d->z.next_in, d->z.avail_in);
  d->pending = d->z.avail_in;
  return true;
}

bool stage(BzDev *d, const char *p, uint64_t n) {
  if (d->err != 0 || !d->writing) return false;
  while (n > 0) {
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

int dev_eof(ZLVFILE *s) { return bd(s)->err != 0 || !bd(s)->writing ? 1 : 0; }
int dev_error(ZLVFILE *s) { return bd(s)->err != 0 ? 1 : 0; }
int dev_flush(ZLVFILE *s) {
  BzDev *d = bd(s);
  if (d->err != 0) return -1;
  if (!d->writing) return 0;
  return compress_pending(d) ? 0 : -1;
}
int dev_rewind(ZLVFILE *s) {
  BzDev *d = bd(s);
  if (d->err != 0 || !d->writing) return -1;
  int dr = d->dev->rewind != nullptr ? d->dev->rewind(d->dev) : -1;
  if (d->init) zlvbz_CompressEnd(&d->z);
  d->pending = 0;
  d->init = 0;
  if (dr != 0) {
    d->err = -1;
    return -1;
  }
  d->err = 0;
  int r = compress_init(d);
  if (r != BZ_OK) {
    d->err = r;
    return -1;
  }
  d->init = 1;
  return 0;
}
int dev_close(Allocator *a, ZLVFILE **sp) {
  BzDev *d = bd(*sp);
  if (d->writing && d->err == 0 && d->init) {
    d->z.next_in = d->stage;
    d->z.avail_in = static_cast<unsigned>(d->pending);
    for (;;) {
      const unsigned before = d->z.avail_in;
      d->z.next_out = d->outa;
      d->z.avail_out = static_cast<unsigned>(d->size);
      int r = zlvbz_Compress(&d->z, BZ_FINISH);
      const uint64_t produced = d->size - d->z.avail_out;
      if (r != BZ_FINISH_OK && r != BZ_STREAM_END) {
        d->err = r;
        break;
      }
      if (!dev_put(d, d->outa, produced)) break;
      if (r == BZ_STREAM_END) break;
      if (produced == 0 && before > 0 && d->z.avail_in == before) {
        d->err = -1;
        break;
      }
    }
    d->pending = 0;
  }
  int failed = d->err != 0;
  if (d->init && zlvbz_CompressEnd(&d->z) != BZ_OK) failed = 1;
  d->init = 0;
  zlvio_free_record(a, sp);
  return failed ? -1 : 0;
}
int dev_putc(int c, ZLVFILE *s) {
  char b = static_cast<char>(c);
  return stage(bd(s), &b, 1) ? (c & 0xff) : -1;
}
int dev_puts(const char *text, ZLVFILE *s) { return stage(bd(s), text, strlen(text)) ? 1 : -1; }
size_t dev_write(const void *bytes, size_t count, ZLVFILE *s) {
  return stage(bd(s), static_cast<const char *>(bytes), count) ? count : 0;
}

constexpr const char *kSuffixes[] = {"", ".bz2", ".BZ2"};

}  // namespace

int zlviobz_open_file(Allocator *a, const char *path, const char *mode, uint64_t capacity,
                      ZLVFILE **out) {
  *out = nullptr;
  const bool reading = mode != nullptr && mode[0] == 'r';
  if (path == nullptr || mode == nullptr) return reading ? 1423 : 1422;
  ZLVFILE *s = nullptr;
  int status = zlvio_new_record(a, sizeof(BzPath), capacity, &s);
  if (status != 0) return status;
  BzPath *p = bp(s);
  const size_t n = strlen(path);
  p->name = static_cast<char *>(zlvsys_malloc(a, n + 5));
  p->mode = zlvtext_strdup(a, mode);
  if (p->name == nullptr || p->mode == nullptr) {
    zlvsys_free(a, &p->name);
    zlvsys_free(a, &p->mode);
    zlvio_free_record(a, &s);
    return 1001;
  }
  // Mode letters: 'r' or 'w', 's' for the small decompressor, a digit for
  // the block size (9 when absent).
  p->writing = !reading;
  p->block_size = 9;
  for (const char *m = mode; *m != 0; ++m) {
    if (*m >= '1' && *m <= '9') p->block_size = *m - '0';
    if (*m == 's') p->small = 1;
  }
  bool opened = false;
  bool unreadable = false;
  for (const char *suffix : kSuffixes) {
    memcpy(p->name, path, n);
    strcpy(p->name + n, suffix);
    if (reading && !zlvbz_bound()) {
      if (!file_has_bzip2_magic(p->name)) continue;
      unreadable = true;
      break;
    }
    if (!bz_open(p, p->name)) continue;
    if (reading) {
      // The first block must decode: anything but bzip2 data fails here.
      int err = BZ_OK;
      const int cap = capacity > INT_MAX ? INT_MAX : static_cast<int>(capacity);
      int got = cap > 0 ? zlvbz_Read(&err, p->bz, s->data, cap) : 0;
      p->last = err;
      if (err < 0) {
        // Data that is not bzip2 (an empty file too) may be read by
        // another kind; bzip2 data that does not decode is a damaged file,
        // refused here rather than read as plain text.
        unreadable = err != BZ_DATA_ERROR_MAGIC && file_has_bzip2_magic(p->name);
        bz_close(p);
        break;
      }
      s->data_fill = got > 0 ? static_cast<uint64_t>(got) : 0;
      s->data_pos = 0;
    }
    opened = true;
    break;
  }
  if (!opened) {
    zlvsys_free(a, &p->name);
    zlvsys_free(a, &p->mode);
    zlvio_free_record(a, &s);
    return unreadable ? 1426 : reading ? 1423 : 1422;
  }
  s->handle_kind = ZLVIO_HANDLE_PATH;
  s->compression = ZLVIO_COMPRESS_BZIP2;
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

int zlviobz_open_memory(Allocator *a, const void *block, uint64_t length, uint64_t capacity,
                        ZLVFILE **out) {
  *out = nullptr;
  if (length > 4294967295u) return 1810;
  if (block == nullptr) length = 0;
  if (capacity > UINT_MAX) capacity = UINT_MAX;
  ZLVFILE *s = nullptr;
  int status = zlvio_new_record(a, sizeof(BzMem), capacity, &s);
  if (status != 0) return status;
  BzMem *m = bm(s);
  int r = zlvbz_DecompressInit(&m->z, 0, 0);
  if (r != BZ_OK) {
    zlvio_free_record(a, &s);
    if (r == BZ_CONFIG_ERROR && bzip2_magic(static_cast<const unsigned char *>(block), length)) return 1426;
    return r == BZ_MEM_ERROR ? 1001 : 1423;
  }
  m->init = 1;
  m->z.next_in = const_cast<char *>(static_cast<const char *>(block));
  m->z.avail_in = static_cast<unsigned>(length);
  m->z.next_out = reinterpret_cast<char *>(s->data);
  m->z.avail_out = static_cast<unsigned>(capacity);
  r = zlvbz_Decompress(&m->z);
  m->last = r;
  // An empty or cut-short block gives no output and no end of stream.
  if (bz_ok(r) && r != BZ_STREAM_END && m->z.avail_out == capacity && m->z.avail_in == 0)
    r = BZ_UNEXPECTED_EOF;
  if (!bz_ok(r)) {
    zlvbz_DecompressEnd(&m->z);
    zlvio_free_record(a, &s);
    return r == BZ_MEM_ERROR ? 1001 : 1423;
  }
  s->data_fill = capacity - m->z.avail_out;
  s->data_pos = 0;
  m->block = static_cast<const unsigned char *>(block);
  m->length = static_cast<uint32_t>(length);
  s->handle_kind = ZLVIO_HANDLE_MEMORY;
  s->compression = ZLVIO_COMPRESS_BZIP2;
  s->eof = mem_eof;
  s->error = mem_error;
  s->rewind = mem_rewind;
  s->close = mem_close;
  s->read = mem_read;
  *out = s;
  return 0;
}

int zlviobz_open_device(Allocator *a, ZLVIODEV *device, uint64_t capacity, ZLVFILE **out,
                        int64_t staging, int write_flag) {
  *out = nullptr;
  if (staging <= 0) return 1003;
  if (device == nullptr) return 1004;
  if (!write_flag) return 1811;
  const uint64_t size = static_cast<uint64_t>(staging);
  if (size > UINT_MAX) return 1003;
  uint64_t total = 0;
  if (!zlvsys_size_sum(&total, 3, sizeof(BzDev), 1, size, 1, size, 1)) return 1001;
  ZLVFILE *s = nullptr;
  int status = zlvio_new_record(a, total, capacity, &s);
  if (status != 0) return status;
  BzDev *d = bd(s);
  const uint64_t rec = (sizeof(BzDev) + 15) & ~uint64_t(15);
  d->stage = reinterpret_cast<char *>(s) + rec;
  d->outa = d->stage + ((size + 15) & ~uint64_t(15));
  d->dev = device;
  d->size = size;
  d->writing = 1;
  s->handle_kind = ZLVIO_HANDLE_DEVICE;
  s->compression = ZLVIO_COMPRESS_BZIP2;
  s->device = device;
  s->eof = dev_eof;
  s->error = dev_error;
  s->rewind = dev_rewind;
  s->flush = dev_flush;
  s->close = dev_close;
  s->putc = dev_putc;
  s->puts = dev_puts;
  s->write = dev_write;
  int r = compress_init(d);
  if (r != BZ_OK) {
    d->err = r;
    zlvio_free_record(a, &s);
    return 1422;
  }
  d->init = 1;
  *out = s;
  return 0;
}
