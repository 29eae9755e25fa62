// In-memory compression of the large arrays of a problem that an engine
// leaves untouched while it solves the presolved form: names, bounds,
// objective, right-hand sides and the matrix go through the library's
// byte-stream compressor and come back before postsolve.
#pragma once
#include <cstdint>

#include "zelvo.h"

constexpr int32_t kLpCompMaxEntries = 30;

// Held by the calling engine. Between compression and restoration the
// compressed arrays of the problem are null and its column ends absent.
struct LpCompression {
  int32_t count;                         // arrays held compressed
  double bytes_before;                   // sizes offered, plus the column ends freed
  double bytes_now;                      // the same after compression
  void **slot[kLpCompMaxEntries];        // the problem's pointer that held the array
  int64_t input[kLpCompMaxEntries];      // bytes compressed
  int64_t restore[kLpCompMaxEntries];    // bytes to allocate when restoring
  void *buffer[kLpCompMaxEntries];       // compressed bytes
  int64_t packed[kLpCompMaxEntries];     // compressed sizes
  ZLVLP *placeholder;                    // empty problem "error", swapped in on failure
  int32_t names_packed[2];               // the column / row name sets were packed
};

void lpcomp_init(LpCompression *rec);
// Compresses what gets smaller; never fails as a whole.
void lpcomp_compress(ZLVENV *env, ZLVLP *lp, LpCompression *rec);
// Restores every array. 0, or 1027 after reporting 1001: the problem is
// then replaced by an empty one.
int lpcomp_decompress(ZLVENV *env, ZLVLP *lp, LpCompression *rec);
// Compresses the array held in *slot (input bytes, restore bytes of full
// capacity). Returns the compressed size, or 0 when it stays in place.
int64_t lpcomp_add_block(ZLVENV *env, LpCompression *rec, void **slot, int64_t input,
                         int64_t restore);
