// Out-of-core store of a sparse factor: L kept in temporary files under a
// private directory of the working directory, the out-of-core
// factorisation by groups of panels that fit the working storage, and the
// paging of factor blocks for the solves.
#pragma once
#include <cstdint>
#include <cstdio>

#include "zelvo.h"

struct CholeskyEngine;
struct DetClock;

constexpr int64_t kOocChunk = int64_t(1) << 27;

struct OocStore {
  int64_t budget;
  int64_t capacity;
  char dir[532];
  FILE **files;
  int64_t nfactorfiles;
  int64_t nupdatefiles;
  int64_t chunk;
  int32_t *panelclass;
  double *buffer;
  double *updarea;
  int64_t *updstart;
  int64_t *applied;
  int32_t buffirst;
  int32_t bufend;
  int64_t factorsize;
  int64_t updatesize;
};

void barooc_init(OocStore *store);
int barooc_open(ZLVENV *env, CholeskyEngine *e, OocStore *store);
int barooc_factor(CholeskyEngine *e, DetClock *clk);
int barooc_write(OocStore *store, int stream, int64_t pos, int64_t count, const double *data,
                 DetClock *clk);
int barooc_read(OocStore *store, int stream, int64_t pos, int64_t count, double *dst, DetClock *clk);
// Part of panel j's block from row position a: mode 0 a single block,
// 1 a forward window, 2 a backward window. Null with *status on failure.
double *barooc_fetch(CholeskyEngine *e, int32_t j, int32_t a, int mode, int *status, DetClock *clk);
void barooc_close(OocStore *store, DetClock *clk);
void barooc_release(ZLVENV *env, OocStore *store);
int32_t barooc_group(CholeskyEngine *e, int64_t limit, int32_t first, DetClock *clk);
