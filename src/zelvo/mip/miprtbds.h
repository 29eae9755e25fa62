// Changes of a problem's column types, and implication fixing over the binary
// implication graph of a search.
#pragma once
#include <cstdint>

#include "zelvo.h"

// Sets the types of the listed columns (pending columns of the change cache
// included). A semi-continuous or semi-integer column that becomes binary,
// continuous or integer gets lower bound 0. 0, 1004, 1001 or a check failure.
int miprtbds_chgctype(ZLVENV *env, ZLVLP *lp, int32_t cnt, const int32_t *indices,
                      const char *ctypes);
// Sets the type of every column from ctypes (one per column). Bounds are
// not touched. 0, 1001 or a check failure.
int miprtbds_copyctype(ZLVENV *env, ZLVLP *lp, const char *ctypes);

// ---- Implication fixing -----------------------------------------------------------

struct MipSearchState;

// Binary implication graph of a search (one allocation): one node per
// column; for every column the at-0 list (columns forced to 0 when it is 0)
// and the at-1 list (columns forced to 1 when it is 1), as chains of edges.
struct MipBinImplEdge {
  int32_t tag;     // not used by the fixing
  int32_t column;  // the implied column
  int32_t flag;
  int32_t next;    // next edge of the list, -1 at the end
};
struct MipBinImplGraph {
  int32_t nodes;
  int32_t nedges;
  MipBinImplEdge *edges;
  int32_t *at0;  // per column: first edge or -1
  int32_t *at1;
};
// Implication statistics: the fixing runs when (a + b) * 0.8 < a and
// mode is 3.
struct MipImplStats {
  int32_t a, b, mode;
};
// Column order of the objective propagation (one allocation): the first
// bulk columns are summed as a block, the rest walked one by one.
struct MipObjPropOrder {
  int32_t length;
  int32_t bulk;
  int32_t disabled;
  int32_t *columns;
};

// A graph of the given nodes with room for nedges edges, every list empty
// (nedges counts 0); null on memory failure. Freed with zlvsys_free.
MipBinImplGraph *miprtbds_graph_new(ZLVENV *env, int32_t nodes, int32_t nedges);
// Appends an edge to the at-0 (one = 0) or at-1 list of column from; 1200
// for an index out of range or a full graph.
int miprtbds_graph_add(MipBinImplGraph *g, int32_t from, int one, int32_t column, int32_t flag);
MipObjPropOrder *miprtbds_order_new(ZLVENV *env, int32_t length, int32_t bulk, const int32_t *columns);

// Fixings along the state's binary implication graph and the objective
// propagation over it, into the state's global bounds and root bound
// store. Without a usable graph it clears bit 0x20 of hidden parameter
// 2201 so that later calls skip it. node may be null (no LP pass).
// 0 or 1001.
int miprtbds_implfix(ZLVENV *env, ZLVLP *lp, ZLVLP *node, MipSearchState *state, int lp_pass, double cutoff);
