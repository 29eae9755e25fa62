// I/O devices over a file, a memory block read in place, or a growing
// memory buffer.
#include "zelvo/runtime/zlviodevice.h"

#include <cstring>

#include "zelvo/runtime/zlvsys.h"

namespace {

// The result is null once file_close has run, so the file operations test for null before they
// hand it to the C library.
FILE *dev_file(ZLVIODEV *d) { return static_cast<FILE *>(d->file_or_block); }

// ---- file device ----

int file_eof(ZLVIODEV *d) { return d->file_or_block == nullptr || feof(dev_file(d)) ? 1 : 0; }
int file_error(ZLVIODEV *d) { return d->file_or_block == nullptr || ferror(dev_file(d)) ? 1 : 0; }
int file_rewind(ZLVIODEV *d) {
  if (d->file_or_block == nullptr) return -1;
  rewind(dev_file(d));
  return 0;
}
int file_flush(ZLVIODEV *d) {
  if (d->file_or_block == nullptr || fflush(dev_file(d)) != 0) return -1;
  return 0;
}
// The pointer is cleared before fclose, so a second close returns -1 and does not close the same
// FILE twice. Afterwards eof and error report 1, reads and writes return 0, and zlviodevice_close
// sees that nothing is left to close.
int file_close(ZLVIODEV *d) {
  FILE *f = dev_file(d);
  d->file_or_block = nullptr;
  if (f == nullptr || fclose(f) != 0) return -1;
  return 0;
}
size_t file_read(void *buffer, size_t count, ZLVIODEV *d) {
  if (d->file_or_block == nullptr) return 0;
  return fread(buffer, 1, count, dev_file(d));
}
// The byte comes back as 0 to 255: for c = -1 the file gets 255 and the caller sees 255, which
// cannot be mistaken for the failure value -1.
int file_putc(int c, ZLVIODEV *d) {
  if (d->file_or_block == nullptr || fputc(c, dev_file(d)) == EOF) return -1;
  return c & 0xff;
}
int file_puts(const char *text, ZLVIODEV *d) {
  if (d->file_or_block == nullptr || fputs(text, dev_file(d)) == EOF) return -1;
  return 1;
}
size_t file_write(const void *bytes, size_t count, ZLVIODEV *d) {
  if (d->file_or_block == nullptr) return 0;
  return fwrite(bytes, 1, count, dev_file(d));
}

// ---- memory input device ----

int memin_eof(ZLVIODEV *d) { return d->length >= d->block_length ? 1 : 0; }
int mem_error(ZLVIODEV *d) { return d->error_code != 0 ? 1 : 0; }
int memin_rewind(ZLVIODEV *d) {
  d->length = 0;
  d->error_code = 0;
  return 0;
}
// Serves as both flush and close for the two memory kinds. It releases nothing, so collected
// output stays readable through zlviodevice_memory_data until zlviodevice_close frees it.
int mem_flush_close(ZLVIODEV *d) { return d->error_code != 0 ? -1 : 0; }
// Copies no more than is left: with a 10-byte block at position 8, a request for 5 returns 2, and
// the next one returns 0.
size_t memin_read(void *buffer, size_t count, ZLVIODEV *d) {
  if (d->error_code != 0 || d->length >= d->block_length) return 0;
  uint64_t n = d->block_length - d->length;
  if (n > count) n = count;
  memcpy(buffer, static_cast<const unsigned char *>(d->file_or_block) + d->length, n);
  d->length += n;
  return n;
}

// ---- memory output device ----

int memout_eof(ZLVIODEV *) { return 0; }
// Keeps the buffer and its capacity, so new output overwrites the old bytes in place. Clearing the
// error also lets writing resume after a failed growth.
int memout_rewind(ZLVIODEV *d) {
  d->length = 0;
  d->error_code = 0;
  return 0;
}

// Makes room for n more bytes; 0, or -1 with the error set.
int memout_grow(ZLVIODEV *d, uint64_t n) {
  // A failed growth is sticky: later writes are refused until a rewind, so the collected bytes
  // cannot have a gap in the middle.
  if (d->error_code != 0) return -1;
  // Tested by subtraction, because length + n could wrap to a small total that would pass the
  // capacity test below.
  if (n > UINT64_MAX - d->length) {
    d->error_code = 1001;
    return -1;
  }
  uint64_t t = d->length + n;
  if (t <= d->capacity) return 0;
  uint64_t cap;
  // Starts at 1024 bytes, then doubles, or takes the exact total if that is larger. With capacity
  // 1024 and length 1000, adding 100 bytes gives 2048, while adding 5000 gives 6000.
  if (t < 1024) {
    cap = 1024;
  } else {
    cap = d->capacity > UINT64_MAX / 2 ? UINT64_MAX : 2 * d->capacity;
    if (cap < t) cap = t;
  }
  void *p = d->out == nullptr ? zlvsys_malloc(zlvallocator_default, cap)
                              : zlvsys_realloc(zlvallocator_default, d->out, cap);
  // The new pointer is held in p first, so a null result does not overwrite out, and capacity
  // changes only together with out.
  if (p == nullptr) {
    d->error_code = 1001;
    return -1;
  }
  d->out = static_cast<unsigned char *>(p);
  d->capacity = cap;
  return 0;
}
// Success is 0 here but the written byte in file_putc, so across device kinds only a negative
// result tells a failure.
int memout_putc(int c, ZLVIODEV *d) {
  if (memout_grow(d, 1) != 0) return -1;
  d->out[d->length++] = static_cast<unsigned char>(c);
  return 0;
}
int memout_puts(const char *text, ZLVIODEV *d) {
  size_t n = strlen(text);
  if (memout_grow(d, n) != 0) return -1;
  // Before the first real write out is still null, and memout_grow allocates nothing for n = 0.
  // The test keeps that null pointer away from memcpy, which requires valid pointers even for zero
  // bytes.
  if (n > 0) memcpy(d->out + d->length, text, n);
  d->length += n;
  return 1;
}
size_t memout_write(const void *bytes, size_t count, ZLVIODEV *d) {
  if (memout_grow(d, count) != 0) return 0;
  if (count > 0) memcpy(d->out + d->length, bytes, count);
  d->length += count;
  return count;
}

// Mode after masking: 1 read, 2 write, 0 invalid.
int device_mode(int mode) {
  // Higher bits are ignored: mode 5 becomes 1 and reads, while mode 3 has both bits set and is
  // refused.
  int m = mode & 3;
  return (m == ZLVIODEV_MODE_READ || m == ZLVIODEV_MODE_WRITE) ? m : 0;
}

}  // namespace

int zlviodevice_open_file(const char *path, int mode, ZLVIODEV **out) {
  int m = device_mode(mode);
  if (path == nullptr || out == nullptr || m == 0) return 1003;
  const bool reading = m == ZLVIODEV_MODE_READ;
  FILE *f = fopen(path, reading ? "r" : "w");
  if (f == nullptr) return reading ? 1423 : 1422;
  // The zeroed record leaves the operations of the other direction null, which is how callers can
  // tell that a device does not support them.
  auto *d = static_cast<ZLVIODEV *>(zlvsys_calloc(zlvallocator_default, 1, sizeof(ZLVIODEV)));
  if (d == nullptr) {
    // No device owns the file yet, so it has to be closed here or the handle would leak.
    fclose(f);
    return 1001;
  }
  d->kind = ZLVIODEV_FILE;
  d->file_or_block = f;
  d->eof = file_eof;
  d->error = file_error;
  d->rewind = file_rewind;
  d->flush = file_flush;
  d->close = file_close;
  if (reading) {
    d->read = file_read;
  } else {
    d->putc = file_putc;
    d->puts = file_puts;
    d->write = file_write;
  }
  *out = d;
  return 0;
}

int zlviodevice_open_memory(const void *data, uint64_t length, int mode, ZLVIODEV **out) {
  int m = device_mode(mode);
  if (out == nullptr || m == 0) return 1003;
  const bool reading = m == ZLVIODEV_MODE_READ;
  // A null block is accepted when its length is 0, since memin_read then returns before it touches
  // the pointer.
  if (reading && data == nullptr && length != 0) return 1003;
  auto *d = static_cast<ZLVIODEV *>(zlvsys_calloc(zlvallocator_default, 1, sizeof(ZLVIODEV)));
  if (d == nullptr) return 1001;
  d->error = mem_error;
  d->flush = mem_flush_close;
  d->close = mem_flush_close;
  if (reading) {
    d->kind = ZLVIODEV_MEMORY_IN;
    // The block is not copied, so the caller must keep it alive and unchanged while the device is
    // read. The cast is needed because the field also holds a FILE for file devices; memin_read
    // does not write through it.
    d->file_or_block = const_cast<void *>(data);
    d->block_length = length;
    d->eof = memin_eof;
    d->rewind = memin_rewind;
    d->read = memin_read;
  } else {
    // data and length are ignored when writing. The buffer starts out null with capacity 0, and
    // memout_grow allocates it on the first non-empty write.
    d->kind = ZLVIODEV_MEMORY_OUT;
    d->eof = memout_eof;
    d->rewind = memout_rewind;
    d->putc = memout_putc;
    d->puts = memout_puts;
    d->write = memout_write;
  }
  *out = d;
  return 0;
}

const void *zlviodevice_memory_data(ZLVIODEV *dev) {
  if (dev == nullptr) return nullptr;
  if (dev->kind == ZLVIODEV_MEMORY_IN) return dev->file_or_block;
  // Null until something has been written. A later write may move the buffer, so fetch the pointer
  // again after writing.
  if (dev->kind == ZLVIODEV_MEMORY_OUT) return dev->out;
  return nullptr;
}

uint64_t zlviodevice_memory_length(ZLVIODEV *dev) {
  if (dev == nullptr) return 0;
  // This is the size of the whole block, not the read position, which an input device keeps in
  // length.
  if (dev->kind == ZLVIODEV_MEMORY_IN) return dev->block_length;
  if (dev->kind == ZLVIODEV_MEMORY_OUT) return dev->length;
  return 0;
}

// Returns 0 even when the close operation fails, so a caller that must know whether a file was
// fully written has to flush and check that first.
int zlviodevice_close(ZLVIODEV **devp) {
  if (devp == nullptr || *devp == nullptr) return 0;
  ZLVIODEV *d = *devp;
  if (d->kind == ZLVIODEV_FILE) {
    // A stream over the device may already have closed the file.
    if (d->file_or_block != nullptr) d->close(d);
  } else if (d->close != nullptr) {
    d->close(d);
  }
  // The close operation leaves the output buffer alone, so it is freed here, before the record
  // that holds its pointer. An input block belongs to the caller and is not freed.
  if (d->kind == ZLVIODEV_MEMORY_OUT) zlvsys_free(zlvallocator_default, &d->out);
  zlvsys_free(zlvallocator_default, devp);
  return 0;
}

// ---- exported entry points ----

int ZLVEiodeviceOpenFile(const char *path, int mode, ZLVIODEVptr *device_p) {
  return zlviodevice_open_file(path, mode, device_p);
}

int ZLVEiodeviceOpenMemory(const void *data, ZLVLONG length, int mode, ZLVIODEVptr *device_p) {
  // Must come before the cast, which would turn -1 into 18,446,744,073,709,551,615 readable bytes.
  if (length < 0) return 1003;
  return zlviodevice_open_memory(data, static_cast<uint64_t>(length), mode, device_p);
}

const void *ZLVEiodeviceMemoryData(ZLVIODEVptr device) { return zlviodevice_memory_data(device); }

ZLVLONG ZLVEiodeviceMemoryLength(ZLVIODEVptr device) {
  uint64_t n = zlviodevice_memory_length(device);
  // Capped because a larger count would become negative in the signed result.
  return n > static_cast<uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<ZLVLONG>(n);
}

int ZLVEiodeviceClose(ZLVIODEVptr *device_p) { return zlviodevice_close(device_p); }
