// I/O devices: byte sources and sinks a caller creates and hands to the
// library's readers and writers (a file, a memory block read in place, or a
// growing memory buffer that collects output). Devices belong to no
// environment; their records come from the process-wide default allocator.
#pragma once

#include <cstdint>
#include <cstddef>
#include <cstdio>

#include "zelvo.h"

enum : int32_t {
  ZLVIODEV_FILE = 1,
  ZLVIODEV_MEMORY_OUT = 2,
  ZLVIODEV_MEMORY_IN = 3,
};

// Open-mode bits (after masking with 3 exactly one must be set).
enum : int {
  ZLVIODEV_MODE_READ = 1,
  ZLVIODEV_MODE_WRITE = 2,
};

struct zlviodev {
  // The nine operations, called with the device in place of the stream. A
  // reading device has no putc, puts and write; a writing one no read.
  int (*eof)(ZLVIODEV *dev);
  int (*error)(ZLVIODEV *dev);
  int (*rewind)(ZLVIODEV *dev);
  int (*flush)(ZLVIODEV *dev);
  int (*close)(ZLVIODEV *dev);
  int (*putc)(int c, ZLVIODEV *dev);
  int (*puts)(const char *text, ZLVIODEV *dev);
  size_t (*read)(void *buffer, size_t count, ZLVIODEV *dev);
  size_t (*write)(const void *bytes, size_t count, ZLVIODEV *dev);

  void *file_or_block;  // FILE of a file device, caller's block of an input
  unsigned char *out;   // collected bytes of a memory output device
  uint64_t length;      // bytes collected (output) or read position (input)
  uint64_t block_length;
  uint64_t capacity;
  int32_t error_code;   // memory devices: 0, or 1001 after a failed growth
  int32_t kind;         // ZLVIODEV_*
};

int zlviodevice_open_file(const char *path, int mode, ZLVIODEV **out);
int zlviodevice_open_memory(const void *data, uint64_t length, int mode,
                            ZLVIODEV **out);
const void *zlviodevice_memory_data(ZLVIODEV *dev);
uint64_t zlviodevice_memory_length(ZLVIODEV *dev);
int zlviodevice_close(ZLVIODEV **dev);
