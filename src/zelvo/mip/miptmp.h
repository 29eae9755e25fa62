// Per-thread scratch arrays of a worker: five last-in first-out free lists
// of column- or row-length blocks, borrowed and returned without
// allocating once a list holds a block. Requests of any other length are
// refused.
#pragma once

#include <cstdint>

#include "zelvo.h"

struct MipWorkerContext;

struct MipScratchCache {
  int32_t slot_tag;
  int32_t ncols;
  int32_t nrows;
  void *free_dbl;
  void *free_int;
  void *free_int_b;
  void *free_row_int;
  void *free_dbl_b;
  int64_t bytes_dbl;
  int64_t bytes_int;
  int64_t bytes_int_b;
  int64_t bytes_row_int;
  int64_t bytes_dbl_b;
};

// Creates the cache of ctx; 0 or 1001.
int miptmp_init(ZLVENV *env, MipWorkerContext *ctx, int32_t slot_tag, int32_t ncols, int32_t nrows);
void miptmp_free(ZLVENV *env, MipScratchCache **cache);
double *miptmp_borrow_dbl(ZLVENV *env, MipWorkerContext *ctx, int64_t len);
double *miptmp_borrow_dbl_b(ZLVENV *env, MipWorkerContext *ctx, int64_t len);
int32_t *miptmp_borrow_int(ZLVENV *env, MipWorkerContext *ctx, int64_t len);
int32_t *miptmp_borrow_int_b(ZLVENV *env, MipWorkerContext *ctx, int64_t len);
int32_t *miptmp_borrow_row_int(ZLVENV *env, MipWorkerContext *ctx, int64_t len);
void miptmp_return_dbl(MipWorkerContext *ctx, double **arr, int64_t len);
void miptmp_return_dbl_b(MipWorkerContext *ctx, double **arr, int64_t len);
void miptmp_return_int(MipWorkerContext *ctx, int32_t **arr, int64_t len);
void miptmp_return_int_b(MipWorkerContext *ctx, int32_t **arr, int64_t len);
void miptmp_return_row_int(MipWorkerContext *ctx, int32_t **arr, int64_t len);
