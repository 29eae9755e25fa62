// Cut pool: the store of rows a mixed-integer solve shares between its LPs
// and threads. Producers add rows to a slot; merging moves them into the
// common list and records the rows that become active; flushing adds a
// slot's pending active rows to its LP as named rows. Index lists hold
// positions into the common list.
#pragma once

#include <cstdint>

#include "zelvo.h"
#include "zelvo/mip/mipcutlist.h"
#include "zelvo/mip/miplclst.h"

struct HashTable;

// A child pool's read-only view of its parent's active rows.
struct CutSnapshot {
  int32_t count;
  int32_t capacity;
  CutRecord **records;
};

struct CutPool {
  CutPool *parent;
  CutIndexList *active;   // positions into the common list, in activation order
  CutList *common;
  CutList **newcuts;      // per slot: rows since the slot's last merge
  CutList **pending;      // per slot: active rows not yet in the slot's LP
  CutIndexList **slotidx; // per slot: common positions of the pending rows
  int32_t size_value;
  int32_t nslots;
  int32_t mode;
  int32_t type_counts[kMipCutTypes];
  int32_t flagged;
  CutSnapshot *snapshot;
  int32_t owns_common;    // stand-alone: frees its common and active lists
  // Deferred child (a worker of a deterministic team): merges stage the
  // rows here, and they reach the common list only at the team's
  // synchronisation (mipcpool_mergepools), in the order the team grants.
  CutList *staged;
  int32_t staged_common;  // common-list length at the last synchronisation
  int32_t staged_active;  // active-list length read at the last synchronisation
  // Merges that ask for their rows' positions stage them too: they answer
  // with staged positions, which mipcpool_installstaged turns into common
  // positions at the worker's next synchronisation.
  int32_t stage_positioned;
  CutIndexList *staged_at;  // per staged row: its common position once installed, else -1
  // Row log of a team worker's node LP: the identity of every row a flush
  // of this pool added to that LP, in order (a common position, a staged
  // position until the worker's synchronisation installs the row, or -1
  // when unknown). Nodes packed from the LP keep these identities, so
  // that another worker can put their row statuses on its own rows of the
  // same cuts. Off (null) outside a team.
  const ZLVLP *rowlog_lp;
  CutIndexList *rowlog;
  int32_t rowlog_base;      // rows of the LP before the log began, local rows not counted
  int32_t rowlog_valid;     // 0 once the LP was seen out of step with the log
  uint64_t rowlog_run;      // the team run the log belongs to
  CutIndexList *staged_map; // per row of the last staged merge: its common position, else -1
  // Index of the row log by identity: slot k holds entry k of the log under
  // its common position, for the first entry of each position only, so
  // that a node load finds the row of a cut without a pass over the log.
  // Kept with every append and rewrite of the log; emptied when the log
  // starts again or is switched off.
  HashTable *rowlog_index;
};

// A staged position names row k of a deferred pool's staged list until the
// team installs it; it is below -1, so that readers unaware of staging take
// it for a position outside the common list.
constexpr int32_t mipcpool_stagedposition(int32_t k) { return -2 - k; }
// The staged row a position names, or -1 for any other position.
constexpr int32_t mipcpool_stagedindex(int32_t position) { return position <= -2 ? -2 - position : -1; }

// ---- Pools --------------------------------------------------------------------
int mipcpool_newpool(ZLVENV *env, int32_t size_value, int32_t mode, CutPool **out);
int mipcpool_newchildpool(ZLVENV *env, int32_t size_value, int32_t mode, CutPool *parent, int share,
                          int snapshot, CutPool **out);
int mipcpool_clonepool(ZLVENV *env, CutPool *source, int independent, int share, int snapshot,
                       CutPool **out);
void mipcpool_freepool(ZLVENV *env, CutPool **pool);
int mipcpool_setslots(ZLVENV *env, CutPool *pool, int32_t n);
void mipcpool_clearcommon(ZLVENV *env, CutPool *pool, int32_t *position);
void mipcpool_clearslot(ZLVENV *env, CutPool *pool, int32_t slot);

// ---- Adding to a slot -----------------------------------------------------------
int mipcpool_addpoolcut(ZLVENV *env, CutPool *pool, int32_t slot, int type, int32_t level,
                        int32_t nnz, char sense, double rhs, double max_dynamism, int32_t *indices,
                        double *values, int *duplicate, int32_t *position, int *rejected);
int mipcpool_locatepoolcut(ZLVENV *env, CutPool *pool, int32_t slot, const CutRecord *record,
                           int *duplicate, int32_t *position);
int mipcpool_addlisttoslot(ZLVENV *env, CutPool *pool, int32_t slot, CutList *list,
                           int32_t *rows_added, int64_t *nz_added);

// ---- Merging ------------------------------------------------------------------
int mipcpool_mergeslot(ZLVENV *env, CutPool *pool, int32_t slot, int flag, int32_t *active_pos,
                       CutIndexList *positions);
int mipcpool_mergelist(ZLVENV *env, CutPool *pool, CutList *list, int flag, int32_t start,
                       int32_t end, int clear, CutIndexList *positions, int32_t *active_pos,
                       CutList *pending, CutIndexList *slotidx);
// Makes a child pool deferred: later merges stage their rows; active_pos
// is the active-list length the worker's LP already holds.
int mipcpool_setdeferred(ZLVENV *env, CutPool *pool, int32_t active_pos);
// Makes a child pool deferred with staged positions (a worker's second pool
// in a deterministic team): every merge stages its rows, and a position list
// receives staged positions, except for rows the common list had made
// active by the last synchronisation, which keep their common position.
// Such merges pass no rows to the pending list; mipcpool_installstaged
// (not mipcpool_mergepools, 1003) brings the rows into the common list.
int mipcpool_setdeferredpositions(ZLVENV *env, CutPool *pool);
// Installs a deferred pool's staged rows into the common list in staging
// order, under its write lock: each becomes active unless the common list
// holds it as an active row already, and the pool's view of the common list
// moves to its present length. *map (bound to the common list) receives,
// per staged row, its common position. Called at the worker's
// synchronisation, in the team's order. When every row is in, the staged
// rows are emptied; after a failed insertion (1001) the rows installed keep
// their positions in the map, the others -1, and stay staged for the next
// call, which installs only those.
int mipcpool_installstaged(ZLVENV *env, CutPool *pool, CutIndexList *map);
// Rewrites the staged positions of one of the worker's index lists by the
// map of mipcpool_installstaged: those of installed rows; the others stay.
// (Only the worker's own merges hand out staged positions, so whatever list
// of the worker holds one, it names a row of this pool.) Returns the
// entries examined.
int64_t mipcpool_remapstaged(CutIndexList *list, const CutPool *pool, const CutIndexList *map);
// Merges a worker's child pool into the master pool at a synchronisation
// of the team. A deferred child's staged rows go into the common list in
// staging order, and the active rows from *active_pos on that the worker's
// LP lacks go to its slot 0 pending list. Any other child merges its slot
// 0 rows start..end-1 as mipcpool_mergechild does (clear: empty the slot
// afterwards). *active_pos advances to the active list's length (none: no
// rows are passed). A worker that is the master, or none, does nothing.
// Runs under the team's lock, so the order of merges follows the team's
// grants.
int mipcpool_mergepools(ZLVENV *env, CutPool *master, CutPool *worker, int flag, int32_t start, int32_t end,
                        int clear, int32_t *active_pos);
// Cuts of a list not yet processed: every list counts its entries as
// pending until a merge records the count as its mark (0 for none).
int32_t mipcpool_pendingcount(const CutList *list);
// Merges the rows a worker added to its copy of one of the search's cut
// lists since *worker_mark into the master's list (duplicates found by
// the master's table), under both lists' locks; then the marks become the
// two lists' counts. A failed insertion ends the merge with its status;
// the worker's mark then names the row that failed, so the next merge
// goes on from there.
int mipcpool_mergelists(ZLVENV *env, CutList *master, CutList *worker, int32_t *master_mark, int32_t *worker_mark);
int mipcpool_mergechild(ZLVENV *env, CutPool *target, CutPool *child, int flag, int32_t start,
                        int32_t end, int clear, int32_t *active_pos);

// ---- Adding to an LP ------------------------------------------------------------
int mipcpool_flushslot(ZLVENV *env, ZLVLP *lp, CutPool *pool, int32_t slot);
// Starts the pool's row log for lp: base is the count of lp's rows that are
// not node-local, run names the team run. 0 or 1001.
int mipcpool_rowlog_start(ZLVENV *env, CutPool *pool, const ZLVLP *lp, int32_t base, uint64_t run);
// Rewrites staged positions among ids[0..n-1] by the pool's last staged
// merge: the common position of an installed row, -1 for any other. Entries
// that are not staged positions are not written. Returns n.
int64_t mipcpool_rowlog_remap(const CutPool *pool, int32_t *ids, int32_t n);
// The first entry of the pool's row log that names common position q, or
// -1 (none, q negative, or no log). The log must be in step (rowlog_valid).
int32_t mipcpool_rowlog_find(const CutPool *pool, int32_t q);
// Switches the row log off: the LP was seen out of step with it. Its index
// is emptied; mipcpool_rowlog_start begins a new log.
void mipcpool_rowlog_stop(CutPool *pool);
int mipcpool_flushlist(ZLVENV *env, ZLVLP *lp, CutList *list, const CutIndexList *idx, int32_t start);
int mipcpool_addcutrows(ZLVENV *env, ZLVLP *lp, CutPool *pool, int32_t slot, int32_t start);

// ---- Filtering into private lists ---------------------------------------------
int mipcpool_copynewcuts(ZLVENV *env, CutList *target, CutList *source, CutPool *pool,
                         int32_t *start, int copy, int32_t *rows_added);
int mipcpool_copyactivecuts(ZLVENV *env, CutList *target, CutPool *pool, int32_t min_position,
                            int32_t *count, int copy);

// ---- Reading --------------------------------------------------------------------
CutList *mipcpool_cutlist(const CutPool *pool, int32_t slot);
CutIndexList *mipcpool_activelist(const CutPool *pool);
CutPool *mipcpool_parent(const CutPool *pool);
CutIndexList *mipcpool_parentactivelist(const CutPool *pool);
CutSnapshot *mipcpool_snapshot(const CutPool *pool);
// The common list readers of active rows use (the parent's for a separate child).
CutList *mipcpool_commonlist(const CutPool *pool);
int32_t mipcpool_livecount(const CutPool *pool);
bool mipcpool_isempty(const CutPool *pool);
const int32_t *mipcpool_typecounts(const CutPool *pool);
int32_t mipcpool_flaggedcount(const CutPool *pool);
void mipcpool_addtypecount(CutPool *pool, int type, int32_t amount, int flag);
void mipcpool_slottypecounts(const CutPool *pool, int32_t slot, int32_t *counts);
int32_t mipcpool_slottypecount(const CutPool *pool, int32_t slot, int type);
bool mipcpool_activecutinfo(ZLVENV *env, CutPool *pool, int32_t entry, int *type, int32_t *nnz,
                            int32_t *level, double *dynamism);
int32_t mipcpool_activecutlevel(ZLVENV *env, CutPool *pool, int32_t entry);
int32_t mipcpool_snapshotlen(const CutSnapshot *snap);
int mipcpool_snapshotget(const CutSnapshot *snap, int32_t i, CutRecord **out);
int mipcpool_snapshotfill(ZLVENV *env, CutPool *pool, const CutIndexList *idx, int32_t start);

// ---- Index lists ------------------------------------------------------------------
int mipcpool_indexlist_new(ZLVENV *env, int32_t capacity, const CutPool *pool, CutIndexList **list);
void mipcpool_indexlist_free(ZLVENV *env, CutIndexList **list);
void mipcpool_indexlist_clear(CutIndexList *list);
int mipcpool_indexlist_append(ZLVENV *env, CutIndexList *list, int32_t position);
int mipcpool_indexlist_copy(ZLVENV *env, CutIndexList *target, const CutIndexList *source);
void mipcpool_indexlist_rebind(CutIndexList *list, const CutPool *pool);
bool mipcpool_indexlist_contains(const CutIndexList *list, int32_t position);
int32_t mipcpool_activelen(const CutIndexList *list);
int mipcpool_listget(const CutIndexList *list, int32_t entry, int32_t *position);
int mipcpool_activegetcut(const CutIndexList *list, int32_t entry, CutRecord **out);
// 1200 for an entry outside the list or a position outside the bound list.
int mipcpool_listreadcut(ZLVENV *env, const CutIndexList *list, int32_t entry, int *type,
                         int32_t *level, int32_t *nnz, double *rhs, char *sense, int32_t *indices,
                         double *values);
// As mipcpool_listreadcut for a list bound to the pool's common list, a
// staged position reading the pool's staged row.
int mipcpool_poolreadcut(ZLVENV *env, const CutPool *pool, const CutIndexList *list, int32_t entry, int *type,
                         int32_t *level, int32_t *nnz, double *rhs, char *sense, int32_t *indices,
                         double *values);
// The row a position of the list names (a staged one through the pool),
// read under the list's lock; null when there is none. Rows stay where
// they are while their list lives.
const CutRecord *mipcpool_poolrow(ZLVENV *env, const CutPool *pool, const CutIndexList *list, int32_t position);
int mipcpool_listdelete(CutIndexList *list, int32_t entry);
int mipcpool_listdeletesorted(CutIndexList *list, int32_t n, const int32_t *entries);
int mipcpool_activedeletesorted(CutPool *pool, int32_t n, const int32_t *entries);
// Removes the n entries at the given strictly increasing entry positions
// and compacts the list, charging the entries moved to the clock (none for
// no charge); a position outside the list gives 1200 and removes nothing.
int mipcpool_indexlist_remove(CutIndexList *list, int32_t n, const int32_t *entries, DetClock *clock);
int64_t mipcpool_indexlist_bytes(const CutIndexList *list);
uint8_t *mipcpool_indexlist_write(const CutIndexList *list, uint8_t *cursor);
// Reads at most avail bytes; a record that does not fit gives 1003.
CutIndexList *mipcpool_indexlist_read(ZLVENV *env, const uint8_t **cursor, int64_t avail, int *status);

// ---- Carrying cuts over a second presolve ------------------------------------------
struct MipSearchState;
// Whether the search's first cut pool holds rows (the global cut list is
// carried only with them).
bool mipcpool_carry_has_cuts(const MipSearchState *state);
// The cuts of state, a search on r, crushed through r's presolve state onto
// the columns of r's presolved problem, the offset of fixed columns moved
// to the right-hand side: the rows of the first pool that were in the node
// LP (all its rows when none was) into *main, the global cut list's rows
// into *second (each null when nothing is carried). Rows the presolved
// columns cannot express are dropped; the transfer stops after budget
// tick-counter units or at a termination request. 0, 1001, or a crush
// status.
int mipcpool_carry_crush(ZLVENV *env, ZLVLP *r, const MipSearchState *state, uint64_t budget, CutList **main,
                         CutList **second);
// Hands carried rows to a new search state: *main to slot 0 of its first
// cut pool (made when missing), which the root set-up adds to the node LP
// before the root LP is solved, *second to its global cut list. Both lists
// are freed.
int mipcpool_carry_install(ZLVENV *env, MipSearchState *state, CutList **main, CutList **second);
