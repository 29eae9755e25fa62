// Gzip stream kinds: a gzip file named by a path (reading and writing), a
// compressed memory block (reading) and an I/O device (writing).
#pragma once

#include <cstdint>

#include "zelvo/runtime/zlvio.h"

// Tries the path with the suffixes "", ".gz", ".GZ", ".z", ".Z". Reading
// checks that the first block decodes (data that is not gzip passes through
// unchanged). 0; 1426 when the first block of a gzip file does not decode
// (damaged or truncated); 1423 (mode starting with 'r') or 1422; 1001.
int zlviogz_open_file(Allocator *allocator, const char *path, const char *mode,
                      uint64_t capacity, ZLVFILE **out);
// Accepts gzip or zlib data (header detected) and, when raw_allowed is set,
// raw deflate data. 0; 1810 (length above 4,294,967,295); 1423; 1001.
int zlviogz_open_memory(Allocator *allocator, const void *block,
                        uint64_t length, uint64_t capacity, ZLVFILE **out,
                        int raw_allowed = 1);
// Writing only, staging S bytes at a time. 0; 1003 (S <= 0); 1004 (no
// device); 1811 (not writing); 1422; 1001.
int zlviogz_open_device(Allocator *allocator, ZLVIODEV *device,
                        uint64_t capacity, ZLVFILE **out, int64_t staging,
                        int write_flag);
