// Worker context of a MIP search: the per-thread snapshot of the MIP
// parameters with the adjustments the emphasis settings and the problem
// imply, and the scratch arrays, bound-change lists and counters one
// worker needs. It hangs from the problem's MIP data block.
#pragma once

#include <cstdint>

#include "zelvo.h"
#include "zelvo/mip/mipbdchg.h"
#include "zelvo/runtime/zeit.h"

struct MipSearchState;
struct BranchRecord;

// The heuristics' generator and the node schedule's memory: the LCG state
// and its seed, the probability that the rounding dive starts randomised,
// the failure streak of the node schedule and one success count per dive
// of its map (codes 3, 4, 5, 6, 7).
struct HeurRandomState {
  uint64_t state;
  uint64_t seed;
  double rand_rule_prob;
  int64_t fail_streak;
  int64_t dive_success[5];
};

struct MipWorkerContext {
  // Parameter snapshot and derived settings.
  int32_t bestbound_search;   // 1 when the MIP search parameter is 2
  int32_t branch_dir;
  int32_t dive_type;
  int32_t recount_infeas;
  int64_t heur_freq;
  int32_t display;
  int64_t log_interval;       // 1 at display level 5
  int32_t nodefile_mode;
  int64_t hidden2133;
  int64_t node_limit;
  int32_t use_order;
  int64_t solution_limit;
  int32_t node_alg;
  int32_t node_presolve;
  int32_t node_select;
  int32_t var_select;
  int32_t kappa_stats;
  int64_t strong_itlim;
  int32_t strong_candlim;
  int32_t dgradient;
  uint64_t hidden2222;
  int64_t hidden2117;
  int32_t hidden2221;
  int64_t repair_tries;
  int64_t rins_freq;
  int64_t hidden2089;
  int64_t hidden2090;
  int64_t submip_nodelim;
  int64_t submip_nodelim2;
  int32_t auto_subalg;
  int32_t auto_pgradient;
  int32_t auto_dgradient;
  int32_t hidden2070;
  int32_t zero34;
  double int_tol;
  double int_tol2;
  double backtrack;
  void *callbacks[8];  // branch, branch without solution, lazy, user cut, node, heuristic, incumbent, solve
  int64_t prev_nodes;
  // The tree search's two node-numbering counters: [0] the number of the
  // last node this worker processed, numbered in its residue class with
  // the node stride, [1] the nodes it processed; both continue the search
  // state's branch-and-cut progress counters.
  int64_t node_numbers[2];
  int32_t zero49;
  TimerRecord timer;
  // Working state.
  int32_t ntypes;            // larger of non-continuous columns and SOS count, at least 1
  int32_t zero52;
  int32_t node_ninf;
  int32_t user54[2];
  int32_t zero56;
  double node_suminf;
  double user58;
  double node_obj;           // -1e37 at creation
  double zero60[2];
  int32_t ncols;
  double *x;                 // f64 per column
  void *colwork;             // 8 bytes per column
  int32_t rowcap_sel;        // row capacity when the variable selection needs row arrays
  int32_t zero66;
  void *rowsel[2];           // 8 bytes per row capacity
  void *typesel[2];          // 8 bytes per type entry
  void *null71[2];
  int32_t *typeints;         // i32 per type entry
  void *typework[3];         // 8 bytes per type entry
  int64_t *colmark_neg;      // all -1
  int64_t *colmark_zero;     // all 0
  double *colval[2];         // all 0
  int32_t *indcols;          // only with indicator constraints
  double zero82[2];
  int64_t next_node;         // next node sequence number
  int64_t node_stride;       // 1
  int32_t threads;
  int32_t parallel_mode;
  uint8_t cutpool_slot[24];
  int32_t zero88;
  int64_t minus89;
  BoundChangeList bc90;      // reserved for the type entries
  void *localcuts91;
  void *localimpl92;
  BoundChangeList *bc93;
  BoundChangeList bc94;
  void *localcuts95;
  void *localimpl96;
  BoundChangeList *bc97;
  BoundChangeList bc98;      // indicator implications
  int32_t zero99;
  HeurRandomState random;    // the heuristics' generator of this worker
  int64_t zero101;
  int64_t prev_iterations;
  int64_t zero103;
  int32_t zero104;
  int64_t zero105[3];
  int64_t minus108[3];
  void *scratch_borrowed[8];
  BoundChangeList *bc119;
  double fixrate[49];
  double fixstep[49];
  int64_t zero122[3];
  double minus125;
  void *owned126;
  int32_t slots_a;           // 2 rows + 2 + SOS + 2 indicators + quadratic constraints
  int32_t *arr_a[2];
  int32_t slots_b;           // 2 columns
  int32_t *arr_b[4];
  void *conflict_cols;
  void *conflict_pool;        // ConflictState kept in step with the search state's conflict pool
  void *row_clauses;          // clause state over the search state's row-clause pool (mipconflict_rows)
  int64_t zero137;
  // LP-probing marks: a column j or a row's slack (columns + row) probed on
  // the root LP, not probed there again; lp_probe_len entries (columns + rows).
  int32_t *lp_probe_marks;
  int32_t lp_probe_len;
  int32_t *col_zero;
  void *null140[2];
  int32_t zero142;
  void *scratch;             // scratch cache of the worker
  int32_t *orbit_probed;     // processed marks of symmetric probing (columns), kept between calls
  int32_t orbit_probed_len;
  void *held_node;
  uint8_t held_extra[40];
  int32_t held_flag;
  int32_t zero147;
  int64_t zero148;
  void *branch_records;
  int32_t zero150;
  int32_t nbranch;
  void *cutlist;
  // Boolean-quadric separation: the stable point of its in-out passes (one
  // value per column, made on first use) and its state: -1 the stable
  // point is to be reset, 0 separating, 1 finished at this node.
  double *bqp_stable;
  int32_t bqp_state;
  void *pending_impl;
  void *impl_posmap;
  void *null155;
  int32_t zero156;
  void *benders;
  int32_t zero158[2];
  int32_t heur_mask;
  uint8_t zero161[16];
  // Basis kept across node-LP solves (allocated once, only grown).
  int32_t *basis_cstat;
  int32_t *basis_rstat;
  int32_t basis_rcap;
  // Gains measured at the current node, and the stamp naming that node.
  int64_t node_stamp;
  struct MipSameNode *samenode;
  // Row duals split into their down and up parts, once per LP point.
  int32_t dualsplit_ready;
  int32_t dualsplit_cap;
  double *dualsplit_down;
  double *dualsplit_up;
  // Nodes this worker has processed (the periodic cut-family test reads it)
  // and its read position in the cut pool's common list.
  int64_t nodes_processed;
  int32_t cut_readpos;
  // Branching candidates of the current LP point (created on first use).
  struct MipBranchCands *cands;
  // Dive counters of the tree search: nodes processed in dives, dives
  // started, the dive count at the last jump, the length of the current
  // dive (children continued with since the last backtrack), and whether a
  // jump waits to be recorded at the next take from the store.
  int64_t dive_nodes;
  int64_t dives;
  int64_t dives_at_jump;
  int64_t dive_length;
  int32_t jump_pending;
  // Legacy MIP callbacks. Children the application creates in one callback
  // call (records reused from call to call: capacity, and the count made in
  // the current call), the search's own proposal for the current node, the
  // current node's estimate, the local cuts a cut callback adds at the
  // node, and the bounds that branching placed on columns presolve removed
  // (original space). The search owns and consumes them.
  struct BranchRecord *user_children;
  int32_t user_child_cap;
  int32_t user_child_count;
  struct BranchRecord *proposed;
  int32_t proposed_count;
  double node_estimate;
  struct CutList *user_local_cuts;
  BoundChangeList *orig_bounds;
  int32_t heur_cb_depth;
  void *nodeprop;            // node propagation data of the worker (mipminip_node)
  // Heuristics: their nesting depth on this worker, and the mark set when a
  // point recorded as integral turned out fractional after a node-LP
  // restore.
  int32_t heur_depth;
  double fractional_mark;
  // Where the candidates this worker offers come from, for the candidate
  // callback: 1 while MIP starts are offered, 2 while posted solutions are
  // completed, else 0.
  int32_t candidate_source;
  // Once-flags of the node schedule: the local-search starts cannot run,
  // code 42 has run, code 43's second call is off.
  int32_t ls_starts_off;
  int32_t code42_done;
  int32_t code43_off;
  struct MipNodePresolve *nodepresolve;  // node presolve: bound cache, postponed list, counters
  // Sub-MIP heuristics: the cyclic counter choosing the reference of the
  // neighbourhood's second try, the incumbent update count the agreement
  // heuristic last ran at (-1 none), and the node sequence number and node
  // count at which the crossover last started.
  int32_t nbhd_cycle;
  int64_t agree_seen;
  int64_t cross_seq;
  int64_t cross_events;
  // 1 while x holds a point solved beside the node LP (the continuous
  // relaxation of an outer-approximation node), not the LP's own: the
  // LP's one-pivot penalties and tableau splits do not describe it.
  int32_t x_off_lp;
  // 1 while the root candidate evaluation runs the branching selection:
  // set strong branching then uses the worker's thread count.
  int32_t root_candidates;
};

// Builds a new context for lp (freeing the block's old one) and stores it
// in the block. 0, 1004 (not a problem or no MIP data block) or 1001; on
// failure the block holds no context.
int mip_newworkerctx(ZLVENV *env, ZLVLP *lp);
// A new worker context for lp from the environment's parameters, not
// attached to any block; *out null on error.
int mip_buildworkerctx(ZLVENV *env, ZLVLP *lp, MipWorkerContext **out);
// Frees the context held in *slot; nothing for an empty slot.
void mip_freeworkerctx(ZLVENV *env, MipWorkerContext **slot, int32_t working_cols);
// Neighbourhood fixing rates back to 0.8 (codes 19 to 22 at 0) and their
// steps to 0.15.
void mip_resetneighbourrates(MipWorkerContext *ctx);
// Settles the conflict state kept in step with the state's conflict pool.
int mip_syncconflictstate(ZLVENV *env, MipSearchState *state, MipWorkerContext *ctx);
