// Symbolic analysis of a sparse symmetric factor: row lists of L,
// supernodes, amalgamation and renumbering, the factor statistics, the
// in-core or out-of-core decision and the engine set-up.
#pragma once
#include <cstdint>

#include "zelvo.h"

struct BarrierModel;
struct BarrierProblem;
struct SparseFactor;
struct DenseColumns;

// Structure of Q for the 'q' analysis: matrix column c is Q column
// colmap[c] (-1 none) with rows rowind[beg[q] .. beg[q]+cnt[q]); Q row i is
// matrix row rowmap[i].
struct QSymbolic {
  const int32_t *colmap;
  const int64_t *beg;
  const int32_t *cnt;
  const int32_t *rowind;
  const int32_t *rowmap;
};

int barsymbo_stats(ZLVENV *env, BarrierModel *model, int print);
// source: the BarrierProblem (with its row copy) for kind 'b', a QSymbolic
// for kind 'q'.
int barsymbo_report(ZLVENV *env, SparseFactor *f, DenseColumns *dense, int32_t m, int32_t order,
                    int kind, int print, int32_t *perm, int32_t *iperm, void *source,
                    int32_t threads);
int barsymbo_amalgamate(ZLVENV *env, int32_t order, int32_t **colrows, int32_t *colcount,
                        int32_t *supermap, int32_t *perm, int32_t *iperm);
int barsymbo_report_q(ZLVENV *env, SparseFactor *f, int32_t n, const QSymbolic *q, int32_t *perm,
                      int32_t *iperm);
