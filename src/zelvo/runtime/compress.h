// Word-oriented byte-stream compressor for data the library writes and
// reads back itself (packed arrays, node records).
#ifndef ZELVO_RUNTIME_COMPRESS_H
#define ZELVO_RUNTIME_COMPRESS_H

#include <stdint.h>

#include "zelvo.h"

// Compresses `length` bytes of `input` into `output` (room for `length`
// bytes). `*compressed_length` receives the compressed size, which is below
// `length` on success, or `length` + 1 when the data do not get smaller (or
// memory ran out); the output is then meaningless and the caller keeps the
// data as they are.
void compress_encode(ZLVENV *env, int64_t length, const void *input,
                     int64_t *compressed_length, void *output);

// Rebuilds `length` bytes from `compressed_length` bytes made by
// compress_encode. Returns 0, or 1003 when the compressed bytes are corrupt
// (they would read past their end or write past `length` bytes); nothing is
// ever read or written out of bounds.
int compress_decode(int64_t compressed_length, const void *compressed, int64_t length,
                    void *output);

#endif  // ZELVO_RUNTIME_COMPRESS_H
