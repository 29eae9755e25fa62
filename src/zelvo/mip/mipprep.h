// Preparing a search state for a solve: the global bounds of columns and
// row slacks, the search copies of the column types, the cut budgets, the
// aggregation forest, the singleton-row bound pass and the integer counts.
#pragma once

#include "zelvo.h"
#include "zelvo/mip/mipsoln.h"

struct DetClock;

// The operations here read lp's LP data as it stands: pending changes are
// synchronised by the caller (attach does it).
// Builds what the state lacks for a search on lp; 0 or 1001 (the state's
// sub-objects are then released).
int mipsoln_preparesearch(ZLVENV *env, ZLVLP *lp, MipSearchState *state);
// Recomputes the cut budgets of state for lp.
void mipsoln_cutbudgets(ZLVENV *env, ZLVLP *lp, MipSearchState *state);
// Tightens the global bounds from the rows of lp with one usable entry in
// the state's row-wise propagation copy (nothing without that copy).
void mipsoln_singletonbounds(ZLVENV *env, ZLVLP *lp, MipSearchState *state, DetClock *clock);
// Stores the binary and general-integer column counts of lp.
void mipsoln_countintvars(ZLVENV *env, ZLVLP *lp, MipSearchState *state);

// Sense change and constraint tightening over the global bounds: rows
// made redundant by the bounds are emptied, rows whose slack is forced to
// 0 become equalities, rows whose slack has a positive lower bound are
// tightened, and columns fixed by the global bounds are moved into the
// right-hand sides. 0, 103 (an equality row cannot hold) or 1001. Does
// nothing for a problem without an owner or MIP data.
int mipsoln_reportsense(ZLVENV *env, ZLVLP *lp, MipSearchState *state);

// The propagation row copy of state (over m rows) without the slack
// entries it keeps behind the given rows, which have become equalities;
// rows ascending. Nothing for a copy of another row count.
void mipsoln_drop_slack_entries(MipSearchState *state, int32_t m, const int32_t *rows, int32_t count);

// Records of the adjacency-graph group; each is one block (plain free).
struct MipGraphEndpoints {
  int32_t a;  // rows that gave an edge
  int32_t b;  // rows that did not
  int32_t c;  // binary flags of the graph
  int32_t pad;
  // followed by a + b ints: the edge rows, then the rejected rows
};
inline int32_t *mipgraph_endpoint_rows(MipGraphEndpoints *e) { return reinterpret_cast<int32_t *>(e + 1); }
struct MipGraphOrder {
  int32_t *order;  // one per node, behind the record, or null after a cycle
  int32_t count;   // isolated nodes, at the front of the order
  int32_t flag;    // 1 when the graph has a cycle
};
struct MipGraphLevels {
  int32_t *level;   // per node; -1 for isolated nodes
  int32_t *sorted;  // nodes by ascending level
  int32_t *starts;  // max_level + 2 entries
  int32_t max_level;
};
// Bytes of a record as allocated (for copies).
int64_t mipgraph_endpoints_bytes(const MipGraphEndpoints *e);
int64_t mipgraph_order_bytes(const MipGraphOrder *o, int32_t nodes);
int64_t mipgraph_levels_bytes(const MipGraphLevels *l, int32_t nodes);
// Copies of the records with their inner pointers moved onto the copy.
void *mipgraph_copyrecord(ZLVENV *env, const void *record, int64_t bytes, int kind, int32_t nodes);

// Builds the adjacency graph of the two-term rows and its endpoint, order
// and level records, and installs them in the state; 0 or 1001.
int mipsoln_buildgraph(ZLVENV *env, ZLVLP *lp, MipSearchState *state);
