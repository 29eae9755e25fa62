// Dependency-graph heuristic (code 41) for pure 0/1 problems with short
// rows: columns sharing a row are neighbours; columns are fixed to their
// upper bound one at a time, chosen at random among the free columns with
// the fewest remaining neighbours, and node propagation fixes what follows.
#pragma once

#include <cstdint>

#include "zelvo.h"

struct MipSearchState;
struct MipData;
struct MipRunContext;
struct MipNode;

// The neighbour graph, one block. While list_form is 1 the edges of node v
// are a linked list from start[v] through link (-1 ends); after
// mipheurdepgraph_to_csr they are neighbour[start[v] .. start[v] +
// degree[v] - 1] and link holds each edge's source.
struct DepGraph {
  int32_t n;
  int64_t edges;     // directed edges (each adjacency twice)
  int64_t capacity;  // 4 x nonzeros
  int64_t *neighbour;
  int64_t *link;
  int32_t *start;
  int32_t *degree;
  int32_t list_form;
};

// An empty graph in list form; 0 or 1001.
int mipheurdepgraph_create(ZLVENV *env, DepGraph **out, int32_t n, int64_t capacity);
void mipheurdepgraph_free(ZLVENV *env, DepGraph **g);
// Adds the adjacency a - b unless it is there; 0, or 1 when the graph is
// full (capacity - 1 edges).
int mipheurdepgraph_add_pair(DepGraph *g, int32_t a, int32_t b);
// Turns the list form into the offset form in place.
void mipheurdepgraph_to_csr(ZLVENV *env, DepGraph *g);
// Every neighbour w of a listed column (offset form) that is still free
// (|upper_w - lower_w| > 1e-10) loses one count; listed indices outside
// 0..n-1 are skipped.
void mipheurdepgraph_discount_neighbours(ZLVENV *env, const DepGraph *g, int32_t *count, const int32_t *changed,
                                         int32_t nchanged, const double *lower, const double *upper);

// Code 41: found and objective may be null. 0, 1001 or an error of the
// operations called.
int mipheurdepgraph_run(ZLVENV *env, MipSearchState *state, ZLVLP *lp, ZLVLP *nodelp, MipData *mipdata,
                        MipRunContext *run, MipNode *node, int *found, double *objective, int32_t slot);
