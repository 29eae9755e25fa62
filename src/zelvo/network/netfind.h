// Networks and linear programs: the network rows of an LP found greedily
// (with reflection or general scaling), the maps tying nodes and arcs back
// to rows and columns, basis transfer both ways, and the LP of a whole
// network (one equality row per node, one column per arc).
#pragma once

#include <cstdint>

#include "zelvo.h"

struct ExtractRec {
  int32_t rows;
  int32_t columns;
  int32_t arcs;
  int32_t nodes;
  int32_t *node_map;  // LP row of node k, -3 for the dummy; then the other rows
  int32_t *arc_map;   // LP column of arc k, or -(r+1) for the slack of row r
  int32_t row_order;  // 1 index order, 0 by nonzero count
  int32_t scaling;    // 0 none, 1 reflection, 2 general
  int32_t stop_at_first_rejection;
};

ExtractRec *netfind_new(ZLVENV *env, int *status);
void netfind_free(ZLVENV *env, ExtractRec **rec);
// Finds the network rows of the problem and replaces the network's content
// with them; a problem without network rows leaves the network unchanged.
int netfind_extract(ZLVENV *env, ExtractRec *rec, ZLVLP *lp, ZLVNET *net, int names);
// The problem's basis as the network's starting basis.
int netfind_basis_fromlp(ZLVENV *env, ExtractRec *rec, ZLVLP *lp, ZLVNET *net);
// The network's basis as the problem's starting basis.
int netfind_tolp(ZLVENV *env, ExtractRec *rec, ZLVNET *net, ZLVLP *lp);
int netfind_node_rows(ZLVENV *env, const ExtractRec *rec, int32_t count, int32_t *indices);
int netfind_arc_cols(ZLVENV *env, const ExtractRec *rec, int32_t count, int32_t *indices);

// Replaces the problem's model by the network's LP; arc k is column k and
// node k row k. 0, 1002, 1004, 1001 or an error of the LP copy.
int netfind_nettolp(ZLVENV *env, ZLVNET *net, ZLVLP *lp);
