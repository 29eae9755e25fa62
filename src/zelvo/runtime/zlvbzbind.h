// The libbz2 routines of the bzip2 streams, bound to libbz2 at the first
// bzip2 stream rather than when the library is loaded, so that processes
// that never read or write a bzip2 file do not load it.
//
// Each routine has the signature and result codes of its libbz2 namesake
// (zlvbz_Read for BZ2_bzRead). While libbz2 cannot be opened, the routines
// that start a stream answer BZ_CONFIG_ERROR and start none, so no other
// routine is reached. The archive's copy calls libbz2 directly (a static
// program links it).
#pragma once

#include <bzlib.h>

// 1 when libbz2 is bound (opening it now if it was not yet tried), else 0.
int zlvbz_bound();

BZFILE *zlvbz_ReadOpen(int *err, FILE *file, int verbosity, int small, void *unused, int nunused);
void zlvbz_ReadClose(int *err, BZFILE *bz);
int zlvbz_Read(int *err, BZFILE *bz, void *buffer, int length);
BZFILE *zlvbz_WriteOpen(int *err, FILE *file, int block_size, int verbosity, int work_factor);
void zlvbz_Write(int *err, BZFILE *bz, void *buffer, int length);
void zlvbz_WriteClose64(int *err, BZFILE *bz, int abandon, unsigned *in_lo32, unsigned *in_hi32,
                        unsigned *out_lo32, unsigned *out_hi32);
int zlvbz_CompressInit(bz_stream *strm, int block_size, int verbosity, int work_factor);
int zlvbz_Compress(bz_stream *strm, int action);
int zlvbz_CompressEnd(bz_stream *strm);
int zlvbz_DecompressInit(bz_stream *strm, int verbosity, int small);
int zlvbz_Decompress(bz_stream *strm);
int zlvbz_DecompressEnd(bz_stream *strm);
