// Multi-commodity-flow cuts (cut type 10). Detection finds, among the
// model rows, commodities (copies of one network: a flow-conservation row
// per node and arc columns leaving one row and entering another) and the
// capacity rows that bound the sum of the commodities' flows on an edge;
// it matches the node rows of different commodities to physical nodes,
// decides the ends of every edge and keeps up to four connected networks.
// The separator aggregates, for node sets of a network, the conservation
// rows on one side of the cut and the capacity rows of the nearly tight
// crossing edges into base rows for the rounding generators.
#pragma once

#include <cstdint>

#include "zelvo.h"

struct MipSearchState;
struct MipWorkerContext;
struct SeparationContext;
struct CutPool;
struct CutList;
struct CutRow;
struct DetClock;

// One network: V nodes, E edges, K commodities; immutable once built.
struct McfNetwork {
  int32_t nnodes, nedges, ncomm;
  int32_t nnoderows, narcs, ncaprows;
  double avg_inconsistency;
  int32_t mode;  // 1 directed edges, 2 undirected
  int32_t ncols;
  // Per node, per commodity: the node row (-1 none), its multiplier (times
  // the row, negated once more when reversed, the row reads as outflow
  // minus inflow) and the reversed mark.
  int32_t **node_row;
  double **node_mult;
  uint8_t **node_rev;
  // In- and out-degree per node; entry 0 counts the edges whose head or
  // tail is missing, node v is at v + 1.
  int32_t *indeg, *outdeg;
  // Per edge.
  int32_t *edge_caprow;  // -1 for an edge without capacity row
  double *edge_capcoef;
  double *edge_maxabs;
  int32_t *edge_tail, *edge_head;  // -1 when missing
  int32_t *col_comm;               // per column: local commodity, -1 no arc
};

struct McfNetworkList {
  McfNetwork **items;
  int32_t count;  // 0 to 4, largest first; 0 records that nothing was found
};

// ---- Records ---------------------------------------------------------------------
void mipcsmcf_free_network(ZLVENV *env, McfNetwork **net);
// Frees every network of the list, its item array and the list; clears the
// pointer (nothing when null).
void mipcsmcf_free_networks(ZLVENV *env, McfNetworkList **list);
// The list held by the search state, or null when detection has not run.
const McfNetworkList *mipcsmcf_state_networks(const MipSearchState *state);

// ---- Detection ---------------------------------------------------------------------
// The networks of lp (the search problem) with the node LP's duals (zeros
// without a solution). 0 with a new list (possibly empty), or an error with
// none (1001, a stop in its MIP form).
int mipcsmcf_detect_networks(ZLVENV *env, ZLVLP *lp, ZLVLP *node, MipSearchState *state, McfNetworkList **out);
// The root set-up's detection: when the family is on and the search state
// holds no list yet, detection runs and its list (empty when none) is
// installed; an empty one switches the family off in the search state.
int mipcsmcf_root_detect(ZLVENV *env, ZLVLP *lp, ZLVLP *node, MipSearchState *state);

// ---- Separation --------------------------------------------------------------------
struct McfSepWork {
  ZLVLP *lp;
  MipSearchState *state;
  SeparationContext *ctx;
  CutList *list;
  int32_t slot;
  int32_t nrows;
  double *dual;  // per model row
  CutRow *A;     // the working base row
  CutRow *B;     // the aggregation of the tight node rows
};

// Separates the node sets of one network: single nodes without partition,
// unions of groups with one. found grows by the cuts added to w->list.
struct McfNodePartition {
  int32_t *root;   // per node
  int32_t *group;  // per node
  int32_t *order;  // nodes by group
  int32_t start[6];
  int32_t ngroups;  // at most 5
};
int mipcsmcf_separate_cutsets(ZLVENV *env, McfSepWork *w, const McfNetwork *net, const McfNodePartition *part,
                              uint64_t deadline, int32_t target, int32_t *found);
bool mipcsmcf_node_in_set(const McfNodePartition *part, int32_t j, int side, int32_t v);
void mipcsmcf_aggregate_rows(const SeparationContext *ctx, const double *mult, CutRow *row, DetClock *clock);
int mipcsmcf_partition_nodes(ZLVENV *env, McfSepWork *w, const McfNetwork *net, McfNodePartition **out,
                             DetClock *clock);
void mipcsmcf_free_partition(ZLVENV *env, McfNodePartition **part);
uint32_t mipcsmcf_pair_hash(int32_t lo, int32_t hi, uint32_t size);
bool mipcsmcf_pair_equal(int32_t lo1, int32_t hi1, int32_t lo2, int32_t hi2);

// The separator: cuts of type 10 into the pool slot within the budgets.
// The context is loaded here; detection runs when the search state holds
// no list. 0 or an error (1001, a loading, detection or selection status).
int mipcsmcf_separate(ZLVENV *env, ZLVLP *lp, ZLVLP *node, MipSearchState *state, SeparationContext *ctx,
                      MipWorkerContext *worker, int32_t cut_budget, int64_t nz_budget, CutPool *pool, int32_t slot,
                      int32_t *cuts_out, int64_t *nz_out);
// The separation round's call: the family's setting gates nodes (only 2
// separates away from the root), a context is made when sepctx is null, and
// both budgets drop by what was added.
int mipcsmcf_separate_round(ZLVENV *env, ZLVLP *lp, MipSearchState *state, ZLVLP *node, MipWorkerContext *worker,
                            void *sepctx, int32_t slot, int at_root, int32_t each_limit, int32_t *cut_budget,
                            int64_t *nz_budget);
