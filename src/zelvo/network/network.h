// The network problem: a minimum-cost flow model (nodes with supplies,
// arcs with bounds and costs) kept apart from the LP problem object, with
// the spanning-tree state of the network simplex, so that a solved network
// can be changed and solved again from its old basis.
#pragma once

#include <cstdint>

#include "zelvo.h"
#include "zelvo/env/env.h"
#include "zelvo/runtime/zeit.h"

struct NameSet;
struct NetPricer;

struct NetNode;

struct NetArc {
  double cost;   // minimisation form: the caller's cost times objsense
  double lower;  // never below -1e20
  double upper;  // never above 1e20
  NetNode *head;
  NetNode *tail;
  int32_t status;  // 0 lower, 1 basic, 2 upper, 3 free at zero, 4 fixed
};

// The fields a subtree walk reads (potential and the three links) come
// first, so that they share a cache line for most nodes.
struct NetNode {
  double potential;
  NetNode *first_child;
  NetNode *next_sibling;
  NetNode *parent;
  double tree_flow;  // flow on the tree arc from this node towards its parent
  uint32_t descendants;
  int32_t tree_arc;  // -(k+1): the artificial arc of node k
  int32_t infeasible_mark;
  int32_t status;  // 1 artificial arc basic, 4 (or 0) nonbasic
  NetNode *prev_sibling;
  double supply;
};

// Work counters of the last network simplex run (reset at its start): what
// the pivots touched, for benchmarks and profiling.
struct NetRunStats {
  int64_t pivots;        // pivots with a leaving tree arc
  int64_t flips;         // steps without one (bound flips, fixed arcs)
  int64_t degenerate;    // pivots of zero step
  int64_t pivots2;       // pivots of phase two
  int64_t degenerate2;   // degenerate pivots of phase two
  int64_t qside_leaves;  // pivots whose leaving arc is on the q side of the cycle
  int64_t ratio_steps;   // walker climbs of the ratio tests
  int64_t cycle_nodes;   // tree flows updated on the cycles
  int64_t path_nodes;    // descendant counts updated on the ancestor paths
  int64_t reversed;      // nodes on the reversed paths
  int64_t shift2;        // potentials shifted in phase two
  int64_t shift1;        // potentials shifted after a phase-one pivot
  int64_t recompute1;    // nodes of the phase-one recomputations from recorded nodes
  int64_t sweeps;        // nodes of the full potential sweeps
  int64_t passes;        // phase-one passes
  int64_t priced;        // arcs and list entries priced
  int64_t max_shift;     // largest single shift
  int64_t art_leaves;    // pivots whose leaving arc is artificial
  int64_t art_shift;     // potentials shifted by those pivots
  int64_t small_side;    // sum over pivots of the smaller of L's subtree and the rest of the tree
  int64_t degen_shift;   // potentials shifted by degenerate pivots
  int64_t big_shift;     // potentials shifted by pivots moving more than 1/16 of the nodes
};

// Solution states.
constexpr int32_t NET_STATE_NONE = 0;
constexpr int32_t NET_STATE_BASIS = 1;
constexpr int32_t NET_STATE_PHASE1 = 2;
constexpr int32_t NET_STATE_PHASE2 = 6;
constexpr int32_t NET_STATE_OPTIMAL = 10;
constexpr int32_t NET_STATE_INFEASIBLE = 11;
constexpr int32_t NET_STATE_UNBOUNDED = 12;
constexpr int32_t NET_STATE_INFORUNBD = 13;

// The record. The list node comes first: its object word is the validity
// mark (it points to the record itself while the record is alive).
struct zlvnet {
  EnvListNode node;  // object = self, root_env = env, kind 4, prev, next
  char *name;
  int32_t state;
  int32_t quiet;
  int32_t objsense;
  int32_t arc_capacity;
  int32_t node_capacity;
  int32_t num_arcs;
  int32_t num_nodes;
  NetArc *arcs;
  NetNode *nodes;
  NameSet *arc_names;
  NameSet *node_names;
  NetPricer *pricing;
  int32_t root;
  int32_t display;
  int64_t log_interval;
  int32_t log_lines;
  double phase_weight;
  double opt_tol;
  double feas_tol;
  int64_t phase1_iterations;
  int64_t iterations;
  int32_t stop_flag;
  TimerRecord timer;
  int32_t infeasible_marks;
  double objective_offset;
  double objective;
  double phase1_objective;
  double infeasibility_sum;
  NetRunStats stats;
};

// ---- the whole network ----
ZLVNET *network_new(ZLVENV *env, int *status, const char *name);
void network_free(ZLVENV *env, ZLVNET **netp);
int network_isvalid(const ZLVNET *net);
void net_clear(ZLVENV *env, ZLVNET *net);
int net_reserve(ZLVENV *env, ZLVNET *net, int64_t nodes, int64_t arcs);
int net_copynet(ZLVENV *env, ZLVNET *net, int objsense, int32_t nnodes, const double *supply,
                const char *const *nnames, int32_t narcs, const int32_t *tail,
                const int32_t *head, const double *lb, const double *ub, const double *obj,
                const char *const *anames);
int net_setname(ZLVENV *env, ZLVNET *net, const char *name);
int net_ensurenames(ZLVENV *env, ZLVNET *net);
void net_clearnames(ZLVNET *net);

// ---- nodes and arcs ----
int net_addnodes(ZLVENV *env, ZLVNET *net, int32_t count, const double *supply,
                 const char *const *names);
int net_addblanknodes(ZLVENV *env, ZLVNET *net, int32_t count);
int net_addarcs(ZLVENV *env, ZLVNET *net, int32_t count, const int32_t *tail,
                const int32_t *head, const double *lb, const double *ub, const double *obj,
                const char *const *names);
int net_delnodes(ZLVENV *env, ZLVNET *net, int32_t begin, int32_t end);
int net_delarcs(ZLVENV *env, ZLVNET *net, int32_t begin, int32_t end);
int net_delset(ZLVENV *env, ZLVNET *net, int32_t *node_marks, int32_t *arc_marks);
void net_initnode(ZLVNET *net, NetNode *node, double supply);
void net_initarc(ZLVNET *net, NetArc *arc, int32_t tail, int32_t head, double lower,
                 double upper, double cost);

// ---- queries ----
int32_t net_numnodes(ZLVENV *env, const ZLVNET *net);
int32_t net_numarcs(ZLVENV *env, const ZLVNET *net);
int net_getsupply(ZLVENV *env, const ZLVNET *net, double *dst, int32_t begin, int32_t end);
int net_getlb(ZLVENV *env, const ZLVNET *net, double *dst, int32_t begin, int32_t end);
int net_getub(ZLVENV *env, const ZLVNET *net, double *dst, int32_t begin, int32_t end);
int net_getobj(ZLVENV *env, const ZLVNET *net, double *dst, int32_t begin, int32_t end);
int net_getarcnodes(ZLVENV *env, const ZLVNET *net, int32_t *tail, int32_t *head,
                    int32_t begin, int32_t end);
int net_getnodearcs(ZLVENV *env, const ZLVNET *net, int32_t *count, int32_t *begins,
                    int32_t *list, int32_t space, int32_t *surplus, int32_t begin, int32_t end);
int net_getarcname(ZLVENV *env, const ZLVNET *net, char **names, char *store, int64_t space,
                   int64_t *surplus, int32_t begin, int32_t end);
int net_getnodename(ZLVENV *env, const ZLVNET *net, char **names, char *store, int64_t space,
                    int64_t *surplus, int32_t begin, int32_t end);
int net_getarcindex(ZLVENV *env, const ZLVNET *net, const char *name, int32_t *index);
int net_getnodeindex(ZLVENV *env, const ZLVNET *net, const char *name, int32_t *index);
int net_getprobname(ZLVENV *env, const ZLVNET *net, char *buffer, int64_t space,
                    int64_t *surplus);
int net_hasnames(const ZLVNET *net);
int net_hassolution(const ZLVNET *net);
int net_status_is_stop(int status);

// ---- single elements ----
int32_t net_arcstat(const ZLVNET *net, int32_t i);
int32_t net_nodestat(const ZLVNET *net, int32_t i);
const char *net_arcname_or_default(const ZLVNET *net, int32_t i);
const char *net_nodename_or_default(const ZLVNET *net, int32_t i);
int64_t net_maxnodenamelen(const ZLVNET *net, int32_t begin, int32_t end);
const char *net_name(const ZLVNET *net);
// Match flags (a new array of count entries) of the node ('r') or arc names
// 0..count-1 against a pattern with '*' and '?', default names standing in;
// the first and last matching index, -1 when none. A negative count gives
// 1001 and no array; a count beyond the network or no pattern 1003.
int32_t *net_matchnames(ZLVENV *env, const ZLVNET *net, char key, int32_t count,
                        const char *pattern, int32_t *first, int32_t *last, int *status);
double net_elapsed(ZLVENV *env, const ZLVNET *net);
int32_t net_nodecapacity(const ZLVNET *net);
int32_t net_arccapacity(const ZLVNET *net);
void net_setquiet(ZLVNET *net);

// A caller's value source or sink: one function that fills (source) or takes
// (sink) a value of the given kind in a buffer of three words. A network
// handle travels as kind 16 with the pointer in the first word.
struct NetValuePort {
  void *context;
  int (*value)(void *context, int kind, uint64_t words[3]);
};
constexpr int NET_VALUE_KIND_HANDLE = 16;
// Reads a handle from the source: null, or a live network whose environment
// root is the calling environment's (else 1003, handle null).
int net_readhandle(ZLVENV *env, const NetValuePort *source, ZLVNET **handle);
// Passes the handle (or null) to the sink in a zeroed buffer.
int net_writehandle(const NetValuePort *sink, const ZLVNET *handle);
inline int32_t net_node_index(const ZLVNET *net, const NetNode *n) {
  return static_cast<int32_t>(n - net->nodes);
}

// ---- changes ----
int net_chgbds(ZLVENV *env, ZLVNET *net, int32_t count, const int32_t *ind, const char *kind,
               const double *val);
int net_chgobj(ZLVENV *env, ZLVNET *net, int32_t count, const int32_t *ind, const double *val);
int net_chgobjsen(ZLVENV *env, ZLVNET *net, int sense);
int net_chgsupply(ZLVENV *env, ZLVNET *net, int32_t count, const int32_t *ind,
                  const double *val);
int net_chgarcnodes(ZLVENV *env, ZLVNET *net, int32_t count, const int32_t *ind,
                    const int32_t *tail, const int32_t *head);
int net_chgnodename(ZLVENV *env, ZLVNET *net, int32_t count, const int32_t *ind,
                    const char *const *names);
int net_chgarcname(ZLVENV *env, ZLVNET *net, int32_t count, const int32_t *ind,
                   const char *const *names);
int net_chgname(ZLVENV *env, ZLVNET *net, int key, int32_t index, const char *name);

// ---- solution access ----
int net_getstat(ZLVENV *env, const ZLVNET *net);
int net_solninfo(ZLVENV *env, const ZLVNET *net, int *pfeas, int *dfeas);
int net_getobjval(ZLVENV *env, ZLVNET *net, double *value);
int net_getx(ZLVENV *env, const ZLVNET *net, double *x, int32_t begin, int32_t end);
int net_getpi(ZLVENV *env, const ZLVNET *net, double *pi, int32_t begin, int32_t end);
int net_getslack(ZLVENV *env, const ZLVNET *net, double *slack, int32_t begin, int32_t end);
int net_getdj(ZLVENV *env, const ZLVNET *net, double *dj, int32_t begin, int32_t end);
int64_t net_getitcnt(ZLVENV *env, const ZLVNET *net, int *status);
int64_t net_getphase1cnt(ZLVENV *env, const ZLVNET *net, int *status);
int net_solution(ZLVENV *env, ZLVNET *net, int *status, double *obj, double *x, double *pi,
                 double *slack, double *dj);
int net_getinfeas(ZLVENV *env, ZLVNET *net, double *infeas);
int net_copybase(ZLVENV *env, ZLVNET *net, const int32_t *arc_stat, const int32_t *node_stat);
int net_getbase(ZLVENV *env, const ZLVNET *net, int32_t *arc_stat, int32_t *node_stat);
// Composite, cost and infeasibility sums of the current flows.
void net_objvalues(const ZLVNET *net, double *composite, double *cost, double *infeas);
void net_updateobjvalues(ZLVNET *net);
