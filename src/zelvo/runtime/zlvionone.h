// Plain (uncompressed) stream kinds: a file opened by path, an open FILE,
// a memory block read in place, a caller function receiving written text,
// and an I/O device.
#pragma once

#include <cstdint>
#include <cstdio>

#include "zelvo/runtime/zlvio.h"

// 0; 1422 (mode not starting with 'r') or 1423 (starting with 'r') when
// fopen fails; 1001.
int zlvionone_open_file(Allocator *allocator, const char *path,
                        const char *mode, uint64_t capacity, ZLVFILE **out);
// The caller's FILE stays open when the stream is closed. 0 or 1001.
int zlvionone_open_fp(Allocator *allocator, FILE *fp, uint64_t capacity,
                      ZLVFILE **out);
// The block is read in place and must outlive the stream. 0 or 1001.
int zlvionone_open_memory(Allocator *allocator, const void *block,
                          uint64_t length, uint64_t capacity, ZLVFILE **out);
int zlvionone_open_function(Allocator *allocator, ZlvioFunction func,
                            void *handle, uint64_t capacity, ZLVFILE **out);
// 0; 1004 for a null device; 1001. The write flag is not needed: the
// device's own operations decide.
int zlvionone_open_device(Allocator *allocator, ZLVIODEV *device,
                          uint64_t capacity, ZLVFILE **out, int write_flag);
int zlvionone_is_fp(ZLVFILE *stream, FILE *fp);
int zlvionone_is_function(ZLVFILE *stream, ZlvioFunction func, void *handle);
