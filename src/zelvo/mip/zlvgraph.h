// Adjacency graph of two-term rows a x_u - b x_v <= 0: directed edges
// u -> v between columns with in- and out-lists, built from a row-wise
// matrix, compacted, and ordered topologically with cycle detection.
#pragma once

#include <cstdint>

#include "zelvo.h"

struct GraphEdge {
  int32_t u;
  int32_t v;
  int32_t next_in;   // next edge entering v, -1 ends
  int32_t next_out;  // next edge leaving u, -1 ends
};

struct AdjacencyGraph {
  int32_t nnodes;
  int32_t nedges;
  GraphEdge *edges;
  int32_t *in_head;
  int32_t *out_head;
  int32_t edge_capacity;
  int32_t node_capacity;
};

AdjacencyGraph *zlvgraph_new(ZLVENV *env);
AdjacencyGraph *zlvgraph_copy(ZLVENV *env, const AdjacencyGraph *src, int *status);
void zlvgraph_free(ZLVENV *env, AdjacencyGraph **g);
// Rows of the row-wise matrix (begins, ends, indices, values; counts may
// be null) become edges. Column indices outside [0, ncols) reject the row.
// edge_rows and row_order may be null (m entries each). 0 or 1001.
int zlvgraph_build(ZLVENV *env, int32_t m, const int64_t *rbeg, const int64_t *rend, const int32_t *rind,
                   const double *rval, const int32_t *rcnt, const char *sense, const double *rhs,
                   const char *types, int32_t ncols, const int32_t *active, int32_t *edge_rows,
                   int32_t *row_order, int32_t *nedges, int32_t *nrejected, int32_t *binflags,
                   AdjacencyGraph **out);
int zlvgraph_reserve(ZLVENV *env, AdjacencyGraph *g, int32_t n);
void zlvgraph_unlink_out(AdjacencyGraph *g, int32_t prev, int32_t e);
int zlvgraph_compact(ZLVENV *env, AdjacencyGraph *g, int32_t *keep);
// Kahn's order (isolated nodes first); cycle 1 when some edge was not
// traversed. Scratch arrays may be null (indeg must hold zeros). 0 or 1001.
int zlvgraph_toposort(ZLVENV *env, const AdjacencyGraph *g, int32_t *order, int32_t *isolated,
                      int32_t *cycle, int32_t *indeg, int32_t *queue);

struct MipSearchState;
// zlvgraph_build on the state's row-wise copy (structural entries), with
// the state's column types (the problem's when it has none) and the
// problem's senses and right-hand sides.
int zlvgraph_build_state(ZLVENV *env, ZLVLP *lp, MipSearchState *state, int32_t *edge_rows, int32_t *row_order,
                         int32_t *nedges, int32_t *nrejected, int32_t *binflags, AdjacencyGraph **out);

struct PresolveState;
// The precedence graph of a presolve state: one node per column, one edge
// per live two-entry row a x_u - b x_v <= 0 (a 'G' row read negated; rhs
// within 1e-13 of 0; a, b > 1e-10; both columns binary or a = b within
// 1e-13; a <= b + 1e-13). *prec_rows (edge count entries) holds each
// edge's row; *row_list (one entry per row) holds the *P precedence rows
// first and the *R other rows with live entries from its end backwards.
// *code: 1 when every forcing column is binary, plus 2 when every forced
// one is. The caller frees both lists and the graph. 0 or 1001.
int zlvgraph_build_precedence(ZLVENV *env, PresolveState *ps, int32_t **prec_rows, int32_t **row_list,
                              int32_t *P, int32_t *R, int32_t *code, AdjacencyGraph **out);
