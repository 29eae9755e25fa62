#include "zelvo/runtime/zlvbzbind.h"

#ifndef ZELVO_BIND_DIRECT
#include "zelvo/runtime/zlvlibbind.h"

// The library's path as the build found it, when it found one.
#ifndef ZELVO_BZ2_LIBRARY
#define ZELVO_BZ2_LIBRARY nullptr
#endif
#endif

#include <pthread.h>

#define ZLVBZ_ROUTINES(X)                                                                                      \
  X(BZ2_bzReadOpen) X(BZ2_bzReadClose) X(BZ2_bzRead) X(BZ2_bzWriteOpen) X(BZ2_bzWrite) X(BZ2_bzWriteClose64) \
  X(BZ2_bzCompressInit) X(BZ2_bzCompress) X(BZ2_bzCompressEnd) X(BZ2_bzDecompressInit) X(BZ2_bzDecompress)  \
  X(BZ2_bzDecompressEnd)

namespace {

struct BzTable {
#define ZLVBZ_SLOT(f) decltype(&f) f##_;
  ZLVBZ_ROUTINES(ZLVBZ_SLOT)
#undef ZLVBZ_SLOT
};

BzTable g_bz{};
bool g_bound = false;
pthread_once_t g_once = PTHREAD_ONCE_INIT;

#ifdef ZELVO_BIND_DIRECT
// The archive's copy: a static program links the library itself, and a
// fully static one could not open it at run time.
void bind_bz() {
  BzTable t{};
#define ZLVBZ_DIRECT(f) t.f##_ = &f;
  ZLVBZ_ROUTINES(ZLVBZ_DIRECT)
#undef ZLVBZ_DIRECT
  g_bz = t;
  g_bound = true;
}
#else
// Opens the libbz2 the build found (or the system's by its run-time name)
// and takes every routine; with one missing none is used.
void bind_bz() {
  void *h = zlvlib_open_first({ZELVO_BZ2_LIBRARY, "libbz2.so.1.0", "libbz2.so.1"});
  if (h == nullptr) return;
  BzTable t{};
  bool all = true;
#define ZLVBZ_BIND(f) all = all && zlvlib_bind(h, #f, &t.f##_);
  ZLVBZ_ROUTINES(ZLVBZ_BIND)
#undef ZLVBZ_BIND
  if (!all) {
    dlclose(h);
    return;
  }
  g_bz = t;
  g_bound = true;
}
#endif

bool bound() {
  pthread_once(&g_once, bind_bz);
  return g_bound;
}

}  // namespace

int zlvbz_bound() { return bound() ? 1 : 0; }

// The routines that start a stream bind the library; the others work on a
// stream, which exists only once it is bound.
BZFILE *zlvbz_ReadOpen(int *err, FILE *file, int verbosity, int small, void *unused, int nunused) {
  if (!bound()) {
    if (err != nullptr) *err = BZ_CONFIG_ERROR;
    return nullptr;
  }
  return g_bz.BZ2_bzReadOpen_(err, file, verbosity, small, unused, nunused);
}
void zlvbz_ReadClose(int *err, BZFILE *bz) {
  if (g_bound) g_bz.BZ2_bzReadClose_(err, bz);
  else if (err != nullptr) *err = BZ_CONFIG_ERROR;
}
int zlvbz_Read(int *err, BZFILE *bz, void *buffer, int length) {
  if (g_bound) return g_bz.BZ2_bzRead_(err, bz, buffer, length);
  if (err != nullptr) *err = BZ_CONFIG_ERROR;
  return 0;
}
BZFILE *zlvbz_WriteOpen(int *err, FILE *file, int block_size, int verbosity, int work_factor) {
  if (!bound()) {
    if (err != nullptr) *err = BZ_CONFIG_ERROR;
    return nullptr;
  }
  return g_bz.BZ2_bzWriteOpen_(err, file, block_size, verbosity, work_factor);
}
void zlvbz_Write(int *err, BZFILE *bz, void *buffer, int length) {
  if (g_bound) g_bz.BZ2_bzWrite_(err, bz, buffer, length);
  else if (err != nullptr) *err = BZ_CONFIG_ERROR;
}
void zlvbz_WriteClose64(int *err, BZFILE *bz, int abandon, unsigned *in_lo32, unsigned *in_hi32,
                        unsigned *out_lo32, unsigned *out_hi32) {
  if (g_bound) g_bz.BZ2_bzWriteClose64_(err, bz, abandon, in_lo32, in_hi32, out_lo32, out_hi32);
  else if (err != nullptr) *err = BZ_CONFIG_ERROR;
}
int zlvbz_CompressInit(bz_stream *strm, int block_size, int verbosity, int work_factor) {
  return bound() ? g_bz.BZ2_bzCompressInit_(strm, block_size, verbosity, work_factor) : BZ_CONFIG_ERROR;
}
int zlvbz_Compress(bz_stream *strm, int action) {
  return g_bound ? g_bz.BZ2_bzCompress_(strm, action) : BZ_CONFIG_ERROR;
}
int zlvbz_CompressEnd(bz_stream *strm) { return g_bound ? g_bz.BZ2_bzCompressEnd_(strm) : BZ_CONFIG_ERROR; }
int zlvbz_DecompressInit(bz_stream *strm, int verbosity, int small) {
  return bound() ? g_bz.BZ2_bzDecompressInit_(strm, verbosity, small) : BZ_CONFIG_ERROR;
}
int zlvbz_Decompress(bz_stream *strm) { return g_bound ? g_bz.BZ2_bzDecompress_(strm) : BZ_CONFIG_ERROR; }
int zlvbz_DecompressEnd(bz_stream *strm) { return g_bound ? g_bz.BZ2_bzDecompressEnd_(strm) : BZ_CONFIG_ERROR; }
