// Plain stream kinds.
#include "zelvo/runtime/zlvionone.h"

#include <cstring>

#include "zelvo/runtime/zlviodevice.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

// ---- path and FILE ----

int fp_eof(ZLVFILE *s) { return feof(s->fp); }
int fp_error(ZLVFILE *s) { return ferror(s->fp); }
// The C rewind returns nothing and also clears the error and end-of-file marks, so this reports
// success in all cases.
int fp_rewind(ZLVFILE *s) {
  rewind(s->fp);
  return 0;
}
int fp_flush(ZLVFILE *s) { return fflush(s->fp); }
int fp_putc(int c, ZLVFILE *s) { return fputc(c, s->fp); }
// Success is 0 here, while a device's puts may return 1, so callers should test for a negative
// result.
int fp_puts(const char *text, ZLVFILE *s) { return fputs(text, s->fp) == EOF ? -1 : 0; }
size_t fp_read(void *buffer, size_t count, ZLVFILE *s) { return fread(buffer, 1, count, s->fp); }
size_t fp_write(const void *bytes, size_t count, ZLVFILE *s) {
  return fwrite(bytes, 1, count, s->fp);
}
// This stream opened the file, so it closes it too. fclose writes out buffered data, so a failed
// write may surface only here, as 1426.
int path_close(Allocator *a, ZLVFILE **sp) {
  int status = fclose((*sp)->fp) != 0 ? 1426 : 0;
  zlvio_free_record(a, sp);
  return status;
}
// The FILE belongs to the caller: it is neither closed nor flushed, so written bytes may still sit
// in its buffer.
int fp_close(Allocator *a, ZLVFILE **sp) {
  zlvio_free_record(a, sp);
  return 0;
}

// Shared by path and FILE streams. close is left out because the two differ in who owns the file,
// so each opener must set it afterwards.
void set_fp_ops(ZLVFILE *s) {
  s->eof = fp_eof;
  s->error = fp_error;
  s->rewind = fp_rewind;
  s->flush = fp_flush;
  s->putc = fp_putc;
  s->puts = fp_puts;
  s->read = fp_read;
  s->write = fp_write;
}

// ---- memory block ----

int mem_eof(ZLVFILE *s) { return s->mem_pos >= s->mem_len ? 1 : 0; }
int mem_error(ZLVFILE *) { return 0; }
int mem_rewind(ZLVFILE *s) {
  s->mem_pos = 0;
  return 0;
}
size_t mem_read(void *buffer, size_t count, ZLVFILE *s) {
  if (s->mem_pos >= s->mem_len) return 0;
  // Cannot wrap, since the test above ensures that the position is below the length. With length
  // 10 and position 7, a request for 8 gets 3 bytes, and the next gets 0.
  uint64_t n = s->mem_len - s->mem_pos;
  if (n > count) n = count;
  memcpy(buffer, s->mem + s->mem_pos, n);
  s->mem_pos += n;
  return n;
}
// Used for memory and function streams: the block and the handle are the caller's, so the record
// alone is released.
int record_close(Allocator *a, ZLVFILE **sp) {
  zlvio_free_record(a, sp);
  return 0;
}

// ---- caller function ----

int fn_flush(ZLVFILE *) { return 0; }
// Reports 0 whatever the function does, so a failure inside it does not reach the writer.
int fn_puts(const char *text, ZLVFILE *s) {
  s->func(s->func_handle, text);
  return 0;
}

// ---- device ----

int dev_eof(ZLVFILE *s) { return s->device->eof ? s->device->eof(s->device) : -1; }
// A missing error operation counts as no error, whereas a missing rewind or flush is a failure. A
// missing read or write below moves 0 bytes, as when a reading device is written to.
int dev_error(ZLVFILE *s) { return s->device->error ? s->device->error(s->device) : 0; }
int dev_rewind(ZLVFILE *s) { return s->device->rewind ? s->device->rewind(s->device) : -1; }
int dev_flush(ZLVFILE *s) { return s->device->flush ? s->device->flush(s->device) : -1; }
int dev_putc(int c, ZLVFILE *s) { return s->device->putc ? s->device->putc(c, s->device) : -1; }
int dev_puts(const char *text, ZLVFILE *s) {
  return s->device->puts ? s->device->puts(text, s->device) : -1;
}
size_t dev_read(void *buffer, size_t count, ZLVFILE *s) {
  return s->device->read ? s->device->read(buffer, count, s->device) : 0;
}
size_t dev_write(const void *bytes, size_t count, ZLVFILE *s) {
  return s->device->write ? s->device->write(bytes, count, s->device) : 0;
}
// Closes the device as well, unlike the gzip device stream, but does not free the device's own
// record. For a file device this leaves its FILE pointer null, and zlviodevice_close can still be
// called afterwards to release the record.
int dev_close(Allocator *a, ZLVFILE **sp) {
  ZLVIODEV *d = (*sp)->device;
  int status = d->close ? d->close(d) : 1426;
  zlvio_free_record(a, sp);
  return status;
}

int new_plain(Allocator *a, uint64_t capacity, int32_t handle_kind, ZLVFILE **out) {
  int status = zlvio_new_record(a, sizeof(ZLVFILE), capacity, out);
  if (status != 0) return status;
  (*out)->handle_kind = handle_kind;
  (*out)->compression = ZLVIO_COMPRESS_NONE;
  return 0;
}

}  // namespace

int zlvionone_open_file(Allocator *a, const char *path, const char *mode, uint64_t capacity,
                        ZLVFILE **out) {
  *out = nullptr;
  // Decided before the null checks because it selects the error: a null path with mode "r" gives
  // 1423, while a null mode gives 1422.
  const bool reading = mode != nullptr && mode[0] == 'r';
  if (path == nullptr || mode == nullptr) return reading ? 1423 : 1422;
  ZLVFILE *s = nullptr;
  int status = new_plain(a, capacity, ZLVIO_HANDLE_PATH, &s);
  if (status != 0) return status;
  // Opened after the record exists, so a failed allocation leaves no file open and does not
  // truncate an existing one.
  s->fp = fopen(path, mode);
  if (s->fp == nullptr) {
    zlvio_free_record(a, &s);
    return reading ? 1423 : 1422;
  }
  set_fp_ops(s);
  s->close = path_close;
  *out = s;
  return 0;
}

int zlvionone_open_fp(Allocator *a, FILE *fp, uint64_t capacity, ZLVFILE **out) {
  *out = nullptr;
  ZLVFILE *s = nullptr;
  int status = new_plain(a, capacity, ZLVIO_HANDLE_FP, &s);
  if (status != 0) return status;
  s->fp = fp;
  set_fp_ops(s);
  s->close = fp_close;
  *out = s;
  return 0;
}

int zlvionone_open_memory(Allocator *a, const void *block, uint64_t length, uint64_t capacity,
                          ZLVFILE **out) {
  *out = nullptr;
  ZLVFILE *s = nullptr;
  int status = new_plain(a, capacity, ZLVIO_HANDLE_MEMORY, &s);
  if (status != 0) return status;
  // The block is read in place, so it must stay valid until the stream is closed.
  s->mem = static_cast<const unsigned char *>(block);
  // A null block gets length 0 whatever the caller passed, so mem_read returns before using the
  // pointer.
  s->mem_len = block == nullptr ? 0 : length;
  s->mem_pos = 0;
  s->eof = mem_eof;
  s->error = mem_error;
  s->rewind = mem_rewind;
  s->close = record_close;
  s->read = mem_read;
  *out = s;
  return 0;
}

int zlvionone_open_function(Allocator *a, ZlvioFunction func, void *handle, uint64_t capacity,
                            ZLVFILE **out) {
  *out = nullptr;
  ZLVFILE *s = nullptr;
  int status = new_plain(a, capacity, ZLVIO_HANDLE_FUNCTION, &s);
  if (status != 0) return status;
  s->func = func;
  s->func_handle = handle;
  // Text goes out through puts alone; no read, write or putc is set for this kind. The flush does
  // nothing, because fn_puts hands the text on at once.
  s->flush = fn_flush;
  s->close = record_close;
  s->puts = fn_puts;
  *out = s;
  return 0;
}

int zlvionone_open_device(Allocator *a, ZLVIODEV *device, uint64_t capacity, ZLVFILE **out,
                          int /*write_flag*/) {
  *out = nullptr;
  if (device == nullptr) return 1004;
  ZLVFILE *s = nullptr;
  int status = new_plain(a, capacity, ZLVIO_HANDLE_DEVICE, &s);
  if (status != 0) return status;
  s->device = device;
  // Both directions are attached whatever the write flag says; the device's own null operations
  // decide which of them work.
  s->eof = dev_eof;
  s->error = dev_error;
  s->rewind = dev_rewind;
  s->flush = dev_flush;
  s->close = dev_close;
  s->putc = dev_putc;
  s->puts = dev_puts;
  s->read = dev_read;
  s->write = dev_write;
  *out = s;
  return 0;
}

// Compares the FILE without looking at the stream kind, so a stream opened by path also matches
// its own FILE.
int zlvionone_is_fp(ZLVFILE *stream, FILE *fp) {
  return stream != nullptr && stream->fp == fp ? 1 : 0;
}

// Both parts must match, because one function can serve several streams that differ only in their
// handle.
int zlvionone_is_function(ZLVFILE *stream, ZlvioFunction func, void *handle) {
  return stream != nullptr && stream->func == func && stream->func_handle == handle ? 1 : 0;
}
