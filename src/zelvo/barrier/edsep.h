// Multilevel vertex separators for nested dissection: random-matching
// coarsening, an all-separator start on the coarsest level, and vertex
// Fiduccia-Mattheyses refinement level by level on the way back.
#pragma once
#include <cstdint>

#include "zelvo.h"

struct CoarseLevel {
  int32_t n = 0;
  int64_t nnz = 0;
  int32_t **lists = nullptr;
  int32_t *lengths = nullptr;
  int32_t *adjacency = nullptr;
  int32_t *weights = nullptr;
  int32_t *mstart = nullptr;   // n+1, levels 1 and above
  int32_t *members = nullptr;
  int32_t *map = nullptr;      // vertex of the next coarser level
  bool borrowed = false;       // lists, lengths and weights belong to the caller
};

// Cost of a labelling with part weights A, B and separator weight S.
double edsep_cost(int64_t A, int64_t B, int64_t S);

// Labels the piece (size vertices of the graph given by piece[]) 0, 1 or 2
// (separator) by position; scratch is n int32, zero on entry and on return.
int edsep_nd(ZLVENV *env, int32_t size, int32_t n, int32_t *lengths, int32_t **lists,
             const int32_t *weights, const int32_t *piece, int32_t *labels, int32_t *scratch,
             uint64_t *seed);
// work holds edvfm_work_size(levels[0].n) int32.
int edsep_separator(ZLVENV *env, CoarseLevel *levels, int64_t W, int32_t low, int32_t high,
                    int32_t *labels, int64_t *parts, int32_t *buckets, int32_t *work, int32_t *marks,
                    double *cost, uint64_t *seed);
