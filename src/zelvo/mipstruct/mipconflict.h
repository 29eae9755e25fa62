// Conflict pool (clauses over bound literals, per-column weights, versions,
// merge and purge) and the per-worker conflict state that propagates the
// clauses of one pool through two watched literals per clause.
#pragma once

#include <cstdint>

#include "zelvo.h"
#include "zelvo/mip/mipqueue.h"
#include "zelvo/runtime/zlvlock.h"

struct Allocator;
struct DetClock;

// A literal is (column, sense, value): '0' column <= 0, '1' column >= 1,
// 'L' column <= value, 'G' column >= value. '0' and 'L' are down literals,
// every other sense is up.
struct ConflictPool {
  ZlvRwLock *lock;  // storage right behind the header
  int32_t private_use;
  int32_t ncols;
  int32_t conflict_capacity;
  int64_t entry_capacity;
  int32_t count;
  int32_t sync_count;
  int32_t removed;
  int32_t peer_removed;
  int64_t version;
  int64_t sync_version;
  int32_t peer_count;
  int64_t peer_version;
  int64_t *begins;
  int64_t *ends;
  int32_t *columns;
  double *values;  // null until a literal other than '0' / '1' is stored
  char *senses;
  double *down_weight;
  double *up_weight;
  int64_t *index_down_start;  // ncols + 1, or null
  int64_t *index_up_start;    // ncols + 1, or null
  int32_t *index_conflicts;
  int64_t serial;  // unique per created pool: tells a rebuilt pool from the one a state was made for
};

int mipconflict_pool_create(ZLVENV *env, ConflictPool **pool, int32_t ncols, int32_t conflict_capacity,
                            int64_t entry_capacity);
int mipconflict_pool_create_default(ZLVENV *env, ConflictPool **pool, int32_t ncols);
// Whether the pool was marked private (the clause pool of the rows).
bool mipconflict_pool_is_private(const ConflictPool *pool);
void mipconflict_pool_free(ZLVENV *env, ConflictPool **pool);
// Appends one conflict; values may be null. Columns are range-checked
// (1003 for a bad column or sense, nothing stored). *end gets the entries in use.
int mipconflict_pool_add(ZLVENV *env, ConflictPool *pool, int32_t length, const int32_t *columns,
                         const double *values, const char *senses, int64_t *end);
int32_t mipconflict_pool_count(const ConflictPool *pool);
int32_t mipconflict_pool_ncols(const ConflictPool *pool);
int64_t mipconflict_pool_entries(const ConflictPool *pool);
void mipconflict_pool_weights(const ConflictPool *pool, int32_t column, double *down, double *up);
void mipconflict_pool_rdlock(ZLVENV *env, ConflictPool *pool);
void mipconflict_pool_rdunlock(ConflictPool *pool);
void mipconflict_pool_wrlock(ZLVENV *env, ConflictPool *pool);
void mipconflict_pool_wrunlock(ConflictPool *pool);
void mipconflict_pool_set_private(ConflictPool *pool);
int mipconflict_pool_reserve_conflicts(ZLVENV *env, ConflictPool *pool, int64_t n);
int mipconflict_pool_reserve_entries(ZLVENV *env, ConflictPool *pool, int64_t n);
int mipconflict_pool_copy(ZLVENV *env, ConflictPool *dst, const ConflictPool *src, int with_marks);
int mipconflict_pool_clone(ZLVENV *env, ConflictPool **copy, ConflictPool *src);
struct ConflictState;
// Exchanges conflicts between a worker pool and the shared pool. The
// shared pool's write lock is held for the reads and copies of the shared
// pool, so a concurrent add never shows a half-written clause.
int mipconflict_pool_merge(ZLVENV *env, ConflictPool *shared, ConflictPool *worker, ConflictState *state,
                           DetClock *clock);
// The caller holds the pool's write lock and every clause is attached.
void mipconflict_pool_purge(ConflictPool *pool, ConflictState *state, DetClock *clock);
int mipconflict_pool_purge_if_due(ZLVENV *env, ConflictPool *pool, ConflictState *state, int force);
int mipconflict_pool_build_index(ZLVENV *env, ConflictPool *pool);
void mipconflict_pool_clear(ConflictPool *pool, ConflictState *state, DetClock *clock);

struct ConflictWatchList {
  int32_t *ids;
  int32_t size;  // entries written, unlinked ones included
  int32_t capacity;
  int32_t live;
};

struct ConflictState {
  Allocator *allocator;  // of the watch lists
  int32_t ncols;
  int32_t capacity;
  int32_t attached;
  int32_t deleted;
  int64_t seen_version;
  double *seen_lb;
  double *seen_ub;
  int64_t *watch1;  // -1 none, -2 deletion mark
  int64_t *watch2;
  // Watch lists, four per column (first and second watch, each on the
  // column's down and up side): clause numbers in the order linked, -1 where
  // one was unlinked, read from the back so that the newest comes first.
  ConflictWatchList *watch_lists;
  // A copy's lists hold their entries in this one block (null when none);
  // a list that grows past its share moves to a block of its own.
  int32_t *lists_block;
  int64_t lists_block_len;
  int64_t lists_owned;    // lists with a block of their own
  int64_t *owned_lists;   // their places in watch_lists, lists_owned of them
  int64_t owned_capacity;
  int64_t lists_entries;  // the lists' sizes added up
  int32_t *slot1;  // per clause: its place in the list of its first watch
  int32_t *slot2;
  int32_t *queue_marks;
  int32_t *queue_ring;
  IndexQueue queue;
  int32_t last_violated;
  double *uselessness;  // null without scores
  double usefulness_average;
  int32_t *rowq_marks;  // null without a row-clause queue
  int32_t *rowq_ring;
  IndexQueue rowqueue;
  // Work arrays of the disjunction probing of derived clauses (made on
  // first use for disj_cols columns): two lists and two zeroed stamp
  // arrays (int32), two value arrays (f64).
  void *disj_block;
  int32_t disj_cols;
  // While set (2 x ncols, by event number): the bound an event replaced,
  // written when the event is first reported, so that a caller keeping
  // its own change lists can take the fixing back and apply it itself.
  double *event_old;
};

int mipconflict_state_new(ZLVENV *env, ConflictState **state, int32_t ncols, int32_t capacity, int with_scores,
                          int with_row_queue);
int mipconflict_state_create(ZLVENV *env, ConflictState **state, int32_t ncols, int with_scores,
                             int with_row_queue);
void mipconflict_state_free(ZLVENV *env, ConflictState **state);
int mipconflict_state_copy(ZLVENV *env, ConflictState **copy, const ConflictState *src);
int mipconflict_state_reserve(ZLVENV *env, ConflictState *state, int32_t n);
int mipconflict_state_grow(ZLVENV *env, ConflictState *state, const ConflictPool *pool);
void mipconflict_state_reset(ZLVENV *env, ConflictState *state, const ConflictPool *pool);
// Takes clause c off its two watch lists and marks it deleted.
void mipconflict_state_delete(const ConflictPool *pool, ConflictState *state, int32_t c);
void mipconflict_state_detach_unsynced(const ConflictPool *pool, ConflictState *state, DetClock *clock);
int mipconflict_state_attach_new(ZLVENV *env, ConflictState *state, const ConflictPool *pool);
int32_t mipconflict_state_attached(const ConflictState *state);
int32_t mipconflict_state_ncols(const ConflictState *state);
void mipconflict_state_snapshot(ConflictState *state, const double *lb, const double *ub, DetClock *clock);
void mipconflict_state_compare(ZLVENV *env, ConflictState *state, const ConflictPool *row_pool, const double *lb,
                               const double *ub);
void mipconflict_state_wake(ConflictState *state, int32_t column, char event, DetClock *clock);
void mipconflict_state_on_tighten(ConflictState *state, const ConflictPool *row_pool, int32_t column, char event,
                                  DetClock *clock);
void mipconflict_state_on_relax(ConflictState *state, int32_t column, char event, DetClock *clock);
void mipconflict_state_clear_queue(ConflictState *state, DetClock *clock);
void mipconflict_state_clear_rowqueue(ConflictState *state, DetClock *clock);
void mipconflict_state_drop_rowqueue(ZLVENV *env, ConflictState *state);
int32_t mipconflict_state_pop_flagged_row(ConflictState *state, DetClock *clock);
// Examines one clause; bound events go to events (2 x ncols: j upper
// bound of j changed, ncols + j lower bound), when given.
void mipconflict_examine(const ConflictPool *pool, ConflictState *state, IndexQueue *events, int32_t clause,
                         double *lb, double *ub, int *infeasible, int64_t *propagated, DetClock *clock);
int mipconflict_propagate(ZLVENV *env, ConflictPool *pool, ConflictState *state, IndexQueue *events, double *lb,
                          double *ub, int *infeasible, int64_t *propagated);

// ---- Conflict analysis at nodes -------------------------------------------------------
struct MipSearchState;
struct MipWorkerContext;

// Proof-row derivation outcome.
struct ConflictDerivation {
  int32_t nlits;  // -1: no conflict; 0: the empty clause; else the literal count
  int32_t *columns;
  char *senses;
  double *values;
};

// Derives the clause of a proof row sum a_j x_j >= r (k entries; errors
// or null) under the node bounds nlb / nub against the global bounds
// glb / gub: the bound changes the row cannot do without, each negated.
// out's arrays hold k entries. 0, 1001, or 1003 for a column outside
// 0 .. ncols-1.
int mipconflict_derive(ZLVENV *env, int32_t ncols, const char *ctype, const double *nlb, const double *nub,
                       const double *glb, const double *gub, double feastol, double r, int32_t k,
                       const int32_t *columns, const double *coefs, const double *errors, ConflictDerivation *out);
// The proof row of a Farkas multiplier vector y (node_lp's rows, unscaled
// terms) over node_lp's columns; the arrays hold the column count. 0 or
// 1001.
int mipconflict_farkas_proof(ZLVENV *env, ZLVLP *node_lp, const double *y, int32_t *k, int32_t *columns,
                             double *coefs, double *errors, double *r);
// Derives the conflict of a proof row at the node of node_lp and stores
// it: the empty clause crosses column 0's global bounds, one literal
// becomes a global bound, longer clauses go to the pool. *learned (or
// null) gets the literal count, -1 for none.
int mipconflict_from_proof(ZLVENV *env, ZLVLP *mip_problem, ZLVLP *node_lp, MipSearchState *s, ConflictPool *pool,
                           ConflictState *state, double r, int32_t k, const int32_t *columns, const double *coefs,
                           const double *errors, int32_t *learned);
// After a node LP ended infeasible or at the objective limit: a proof row
// from the Farkas ray or the duals, and its conflict. w (or null) gives
// the node's local rows; node_extra is passed to a re-solve. 0 when
// nothing was learned or it was stored, else a status.
int mipconflict_analyze_node(ZLVENV *env, ZLVLP *mip_problem, ZLVLP *node_lp, MipSearchState *s,
                             MipWorkerContext *w, void *node_extra, ConflictPool *pool, ConflictState *state);
// The search state's pool (created on first use) and the worker's state
// over it; null when memory ran out.
ConflictPool *mipconflict_search_pool(ZLVENV *env, MipSearchState *s, int32_t ncols);
ConflictState *mipconflict_worker_state(ZLVENV *env, MipWorkerContext *w, const ConflictPool *pool);
void mipconflict_free_search_pool(ZLVENV *env, MipSearchState *s);
// Whether column 0's global bounds cross: the search has proved that no
// point of interest is left.
bool mipconflict_global_infeasible(const MipSearchState *s);

// Translates conflicts over the columns of an unpresolved model into the
// presolved one: map[j] >= 0 the presolved column, -1 removed at lower
// bound lb[j], -2 at upper bound ub[j], other negative values removed
// otherwise. Clauses of two or more literals go to dst, single literals
// tighten plb / pub (presolved columns). 0, 1001, 1117 for a clause
// left empty.
int mipconflict_crush_clauses(ZLVENV *env, const ConflictPool *src, int32_t ncols, const int32_t *map,
                              const double *lb, const double *ub, int32_t pcols, ConflictPool *dst, double *plb,
                              double *pub);
// Carries a pool into the search state of the presolved model of
// unpresolved; 0, 1001 or 1117.
int mipconflict_pool_crush(ZLVENV *env, ZLVLP *unpresolved, ZLVLP *presolved, ConflictPool *pool);

// ---- Carrying conflicts over a second presolve ----------------------------------------
// Carries the conflicts of a search on r onto r's presolved problem rp
// through r's crush map and the values of its removed columns: an entry on
// a removed column with a value drops its conflict when it holds there and
// goes itself otherwise; a conflict on a column removed without a value is
// dropped. Single entries tighten rp's bounds; longer conflicts go to *out
// (a new pool over rp's columns; null when none is left). 0, 1001, 1004,
// or 1117 when a conflict is left empty or the bounds cross.
int mipconflict_transfer(ZLVENV *env, ZLVLP *r, ZLVLP *rp, ConflictPool *pool, ConflictPool **out);
// Moves carried conflicts into the search state's pool (the pool itself
// when the state has none); *carried is freed. 0, 1001, 1003, 1004.
int mipconflict_carry_install(ZLVENV *env, MipSearchState *s, ConflictPool **carried);

// ---- Clauses of the rows at search nodes ----------------------------------------------
// The worker's clause state over the search state's row-clause pool, made
// (without scores, with a row-clause queue until the worker's queue was
// dropped) or remade when the pool was rebuilt, every clause
// attached. *side gets, per row of the pool's problem, which side of the
// row its clause stands for: 0 none, 1 the <= side, 2 the >= side. All
// three outputs are null when the state holds no row clauses over rows
// rows and cols columns. 0 or 1001.
int mipconflict_row_clauses(ZLVENV *env, MipWorkerContext *w, const MipSearchState *s, int32_t rows, int32_t cols,
                            ConflictPool **pool, ConflictState **state, const uint8_t **side);
void mipconflict_row_clauses_free(ZLVENV *env, void **holder);
// The state's queue of row clauses that gained a true literal (read by
// root probing for row slacks) is freed; a state remade for the same pool
// has none either, one made for a rebuilt pool has one again.
void mipconflict_row_clauses_drop_queue(ZLVENV *env, MipWorkerContext *w);
