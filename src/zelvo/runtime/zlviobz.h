// Bzip2 stream kinds: a bzip2 file named by a path (reading and writing), a
// compressed memory block (reading) and an I/O device (writing).
#pragma once

#include <cstdint>

#include "zelvo/runtime/zlvio.h"

// Tries the path with the suffixes "", ".bz2", ".BZ2". Reading checks that
// the first block decodes. 0; 1423 (mode starting with 'r') or 1422; 1001.
int zlviobz_open_file(Allocator *allocator, const char *path, const char *mode,
                      uint64_t capacity, ZLVFILE **out);
// 0; 1810 (length above 4,294,967,295); 1001 (bzip2 out of memory); 1423.
int zlviobz_open_memory(Allocator *allocator, const void *block,
                        uint64_t length, uint64_t capacity, ZLVFILE **out);
// Writing only, staging S bytes at a time. 0; 1003 (S <= 0); 1004 (no
// device); 1811 (not writing); 1422; 1001.
int zlviobz_open_device(Allocator *allocator, ZLVIODEV *device,
                        uint64_t capacity, ZLVFILE **out, int64_t staging,
                        int write_flag);
