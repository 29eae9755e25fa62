// The search state of one branch-and-cut search: scalar bookkeeping, the
// sub-objects a search owns, and the shared slots through which worker
// clones use the master's global structures under reference counts. This
// module holds the record, its construction, attachment to a problem,
// release and small accessors.
#pragma once

#include <pthread.h>

#include <cstdint>

#include "zelvo.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/runtime/zlvlock.h"

struct MipNode;
struct HeurStats;
struct MipNodeStore;
struct MipBoundTracker;
struct MipIncumbentStore;
struct KappaStats;
struct CutPool;
struct CutList;
struct MipRcFixing;  // the root bound store
struct MipNodeLog;
struct AggForest;

// Slots of global data that clones share or copy. The first forty are the
// structures every search can hold; the ones behind them are structures
// of later components kept under the same protocol.
enum MipSlot : int32_t {
  MIPSLOT_ROWCLASS = 0,        // i32 per row
  MIPSLOT_ROWCLASS_SUMMARY,    // 16 x i32
  MIPSLOT_NODEPROP_ROWVAL,     // f64 per row
  MIPSLOT_ROWVAL,              // f64 per row
  MIPSLOT_CONFLICT_POOL,
  MIPSLOT_CONFLICT_AUX,        // i32 per pool entry
  MIPSLOT_NODEPROP_COLBEG,     // i64, columns + 1
  MIPSLOT_NODEPROP_COLIND,     // i32
  MIPSLOT_NODEPROP_COLVAL,     // f64
  MIPSLOT_COLMARK,             // i32 per column: the GUB member rows
  MIPSLOT_MCF,
  MIPSLOT_KNAPSACK_ROWS,
  MIPSLOT_RCFIX_DATA,
  MIPSLOT_PROP_COMPANION,
  MIPSLOT_VARLOCKS,
  MIPSLOT_IMPLICATIONS,
  MIPSLOT_LATTICE,
  MIPSLOT_GUBLINKS,
  MIPSLOT_PARITY,
  MIPSLOT_SEP2211,
  MIPSLOT_SEP2214,
  MIPSLOT_SPECIAL_ROWS,
  MIPSLOT_PROP_ROWBEG,         // 23..28: row-wise propagation data
  MIPSLOT_PROP_ROWEND,
  MIPSLOT_PROP_ROWSTORED,
  MIPSLOT_PROP_ROWIND,
  MIPSLOT_PROP_ROWVAL,
  MIPSLOT_PROP_ROWAUX,
  MIPSLOT_CTYPE,               // one char per column
  MIPSLOT_CTYPE_EXT,           // one char per column and row
  MIPSLOT_PROP_OBJIND,         // 31..34: objective row and SOS index
  MIPSLOT_PROP_OBJVAL,
  MIPSLOT_PROP_SOSBEG,
  MIPSLOT_PROP_SOSIND,
  MIPSLOT_CONES,
  MIPSLOT_BQPRLT,
  MIPSLOT_GRAPH,
  MIPSLOT_GRAPH_ENDPOINTS,
  MIPSLOT_GRAPH_ORDER,
  MIPSLOT_GRAPH_LEVELS,
  MIPSLOT_BASE_COUNT,          // 40
  MIPSLOT_BINIMPL_GRAPH = MIPSLOT_BASE_COUNT,
  MIPSLOT_IMPL_STATS,
  MIPSLOT_OBJPROP_ORDER,
  MIPSLOT_COVERS,
  MIPSLOT_ALLDIFF,             // all-different sets of the row implied-bound cuts
  MIPSLOT_BRTYPE,              // one char per column: the branching types
  MIPSLOT_COUNT
};

// Slot record: the mutex guards only the reference count.
struct MipStateSlot {
  pthread_mutex_t mutex;
  pthread_mutex_t *mutex_in_use;  // &mutex once initialised
  MipStateSlot *shared_from;      // the master's slot when shared
  int32_t refcount;               // in a master: clones sharing the datum
  void *data;
};

struct MipLpTrouble {
  int32_t code;
  int32_t detail;
};

// Statistics block of a pass.
struct MipStatsBlock {
  int64_t nodes;
  int64_t children;
  int64_t open_nodes;
  int64_t lp_ticks;
  int64_t lp_iterations;
  int64_t strong_effort;
  int64_t lazy_effort;
  double prop_total;
  int32_t cut_total;
  int32_t cut_counts[30];
  int64_t lpstat_count[9];
  uint64_t lpstat_first[9];
  int64_t lpstat_second[9];
};

// Pass record: carried between passes and problems.
struct MipPassInfo {
  int32_t in_progress;
  int32_t pass_index;
  int32_t restart_reason;
  int64_t node_horizon;
  double progress_threshold;
  int64_t prev_nodes;
  int32_t prev_cuts;
  int64_t deferred_horizon;
  int64_t progress_counter;
  int64_t nodes_left_at_restart;
  double nodestore_memory;
  int64_t counter_first_restart;
  int64_t prev_iterations;
  int64_t nodelog_total;
  int64_t incfile_total;  // incumbent files of earlier passes: the next file's base
  // The best incumbent the node logs of earlier passes showed, when shown.
  int32_t inc_shown;
  double inc_shown_best;
  double bound_at_restart;
  double global_lower_bound;
  int32_t mipsearch;
  int32_t depth_first;
  // Root-phase parameter snapshot.
  int32_t probe;
  int32_t hidden2201;
  int64_t heurfreq;
  int64_t rinsheur;
  int64_t cutpass;
  int32_t hidden2135;
  int32_t nodecuts;
  int32_t aggcutlim;
  int32_t preslvnd;
  int32_t hidden2132, hidden2180, hidden2100, hidden2092;
  int32_t startalg;
  int32_t hidden2141;
  int32_t coeredind;
  double cutsfactor;
  double hidden2131, hidden2144, hidden2147;
  int32_t hidden1071;
  // Branch-and-cut timing.
  int32_t bc_threads;
  double bc_wait;
  double bc_sync;
  double bc_extra;
  // Special-heuristic schedule.
  int32_t special_flags, special_done, special_running, special_tickets;
  int32_t cut_levels[16];
  int32_t heur_flags;
  // Smallest bound of the nodes dropped because their bound closed the gap
  // tolerances while still below the cutoff (1e75 none): the search's best
  // bound never passes it.
  double gap_pruned_bound;
};

// Cut-family settings; -1 is off for this search.
struct MipCutSettings {
  int32_t covers, bqp, rlt, cliques, cover_mir;
  int32_t flowcovers, flowpaths, implbd, localimplbd;
  double localimplbd_factor;
  int32_t gubcovers, fraccuts, disjcuts, mircuts;
  int32_t h2211, h2075, h2080, h2081;
  int32_t zerohalf, mcf, h2214, landp;
};

struct MipRootTiming {
  int64_t root_iterations;
  int64_t root_lp_ticks;
  int64_t root_ticks;
  double root_seconds;
  uint64_t start_ticks;  // 0 on the dummy clock
  double start_wall;
  int64_t clique_total;
  // Branch-and-cut progress counters: the largest values the workers'
  // two node-numbering counters reached.
  int64_t progress[2];
};

struct MipCutBudgets {
  int32_t row_limit;
  int32_t row_capacity;
  int64_t nz_cap;
  int64_t nz_capacity;
  int64_t nz_min;
};

struct MipSearchState {
  ZlvRwLock access;
  int32_t access_ready;  // the access lock was initialised
  void *spare;
  int32_t kind;
  MipNodeLog *nodelog;
  MipNode *root;
  void *cliques;
  double **delayed_starts;
  int32_t delayed_count;
  int32_t delayed_flag;
  void *root_agg;
  int32_t represolve_done;
  AggForest *aggforest;
  double reference_value;  // incumbent objective of the estimate keys; 1e75 none
  int32_t merge_counter;
  int32_t root_pending;
  int32_t third_int;
  HeurStats *heur2;
  int64_t node_seq;
  MipStatsBlock stats;
  MipLpTrouble trouble;
  double gapref_sum;
  double gapref_count;
  double gapref_value;
  MipPassInfo info;
  MipBoundTracker *tracker;
  HeurStats *heur;
  MipIncumbentStore *incumbent;
  void *pool;
  void *runstats;  // owned by the problem's run list; a team worker owns its copy
  KappaStats *kappa;
  MipNodeStore *nodestore;
  void *pseudocosts;
  void *branching;
  MipRcFixing *rcfix;
  double *glb;  // columns + rows
  double *gub;
  CutPool *cutpool2;
  CutPool *cutpool1;
  CutList *cutlists[3];
  int64_t cut_failures[30];
  int64_t cut_successes[30];
  int32_t *rowflags;
  void *conflicts;
  struct BranchBoundRecord *brbound;  // bounds probing proved for branching, or null
  // Pooled node statistics: [0] node probing, [1] node presolve; on a
  // worker's clone, its own counters at its last merge in *_mark.
  struct NodeStats *nodestats[2];
  struct NodeStats *nodestats_mark[2];
  MipCutSettings cuts;
  int32_t probe_level;
  int32_t orbital;
  int32_t symmetry_done;  // pass index + 1 of the last symmetry detection
  int32_t slack_offset;
  int32_t nbin;
  int32_t nint;
  int32_t nrows_eq;
  int32_t nrows_low;
  int32_t nrows_high;
  double objterm_range;
  int32_t root_pending_cuts;
  int32_t root_active_cuts;
  int32_t root_ninf;
  double root_suminf;
  double root_obj;
  double root_obj_shared;
  double root_obj_first;
  double max_intviol;
  MipRootTiming timing;
  HeurRandomState random;
  int32_t pool_capacity;
  MipCutBudgets budgets;
  int32_t final_status;
  int32_t prop_cols;
  int32_t prop_rows;
  int64_t prop_nz;
  int64_t prop_stored;
  int32_t no_linearisation;
  int32_t objrow_len;
  double obj_constant;
  MipStateSlot slots[MIPSLOT_COUNT];
  int32_t miqcpstrat;
  int32_t qrelax_decided;
  // Members of later components.
  int32_t positive_count;
  int32_t mipstart_flag;
  // Weight of the estimate base in node estimates: the gap of the cutoff
  // or incumbent to the root objective per unit of the root's
  // infeasibility sum (0.5 until the root sets it).
  double estimate_weight;
  // Column dominance found at the root (owned; null none).
  struct MipDominance *dominance;
  // 1 when this state came from the before-LP workers' shared state, which
  // a worker's solution made the problem's search state: the root set-up's
  // node LP and worker context are gone.
  int32_t taken_over;
  // Method and LP status of the last node LP this state's search solved
  // (0, 0 before any); a worker's pair reaches the master when it merges.
  int32_t sub_method;
  int32_t sub_status;
  int32_t sub_fresh;  // recorded since the state last gave its pair on
};

// ---- Life cycle -------------------------------------------------------------
// A fresh state for lp; null with *status 1001 (memory) or 1234/1809 (a
// slot mutex or the access lock could not be initialised).
MipSearchState *mipsoln_newsearch(ZLVENV *env, ZLVLP *lp, int *status);
// Attaches a state to lp, reusing the one held when kind is 0, equals its
// kind and flags has bit 1. 0, 1004 (not a problem or no MIP data block),
// 1001; on failure lp holds no state.
int mipsoln_setupsearch(ZLVENV *env, ZLVLP *lp, int kind, int flags, MipSearchState *source);
// The search state of original's presolved problem, made when it has none
// and continuing the given search data (another search's node log; may be
// null). 0, 1004 (not original's presolved problem, or no MIP data block)
// or the set-up's status.
int mipsoln_setupsearch_from(ZLVENV *env, ZLVLP *original, ZLVLP *presolved, MipSearchState *data);
void mipsoln_freesearchstate(ZLVENV *env, MipSearchState **state);
void mipsoln_freeproblemsearch(ZLVENV *env, ZLVLP *lp);
// Releases every slot and every owned sub-object but those the destructor
// frees itself; safe on a partly built state and on null.
void mipsoln_release_all(ZLVENV *env, MipSearchState *state);

// ---- Settings ---------------------------------------------------------------
void mipsoln_take_cutsettings(ZLVENV *env, MipSearchState *state);
// Records the sixteen cut-level parameters in the pass record's snapshot.
void mipsoln_take_cutlevels(ZLVENV *env, MipSearchState *state);
void mipsoln_refresh_settings(ZLVENV *env, MipSearchState *state);
void mipsoln_initinfo(MipPassInfo *info);
int mipsoln_set_horizon(ZLVENV *env, MipSearchState *state, int64_t n);

// ---- Accessors --------------------------------------------------------------
MipIncumbentStore *mipsoln_incumbentmgr(const MipSearchState *state);
MipStatsBlock *mipsoln_statsblock(MipSearchState *state);
int64_t mipsoln_nodecount(const MipSearchState *state);
int64_t mipsoln_itcount(const MipSearchState *state);
int64_t mipsoln_cutcount_total(const MipSearchState *state);
int32_t mipsoln_cutcount(const MipSearchState *state);
void mipsoln_lpstat_add(MipSearchState *state, int kind, uint64_t a, int64_t b);
double mipsoln_lpstat_mean_first(const MipSearchState *state, int kind, int64_t extra);
double mipsoln_lpstat_mean_second(const MipSearchState *state, int kind);
void mipsoln_lpstat_max(MipSearchState *dst, const MipSearchState *src);
// Records the method and status of a node LP just solved. Relaxed atomic
// stores: threads sharing one state may record at the same time.
void mipsoln_note_sublp(MipSearchState *state, int method, int status);
// Gives dst the last node LP src recorded, when src recorded one since it
// last gave it (a worker's record goes to the master once, so an older
// record of one worker cannot replace a newer one of another).
void mipsoln_take_sublp(MipSearchState *dst, MipSearchState *src);

// Lower bound of the objective (minimisation sense) from the column bounds
// alone; -1e75 when none exists.
double mipsoln_objective_floor(ZLVENV *env, ZLVLP *lp);

// ---- Slots ------------------------------------------------------------------
// Releases one slot: a shared slot drops its reference under the master
// slot's mutex, a private one frees its datum. The data pointer ends null.
void mipsoln_release_slot(ZLVENV *env, MipSearchState *state, int slot);
