// Cut lists: growable arrays of normalised sparse rows derived during the
// mixed-integer search, each with a read-write lock, a duplicate table, a
// memory pool for the row copies and per-type live-row counters.
#pragma once

#include <cstdint>

#include "zelvo.h"
#include "zelvo/mip/mipcuttype.h"
#include "zelvo/runtime/zlvlock.h"

struct MemPool;
struct HashTable;
struct DetClock;

// One stored row. Stored rows have sense 'L' or 'E'; level -1 marks a
// deleted row.
struct CutRecord {
  double rhs;
  int32_t level;
  int32_t nnz;
  int32_t *indices;  // strictly ascending
  double *values;
  uint8_t shared;    // memory belongs to a shared list: never modified or freed by others
  int8_t type;       // 0..29
  char sense;
  double dynamism;   // largest over smallest absolute coefficient
};

// Duplicate-detection modes.
inline constexpr int32_t kCutDupNone = -2;
inline constexpr int32_t kCutDupExact = -1;
inline constexpr int32_t kCutDupScaled = 0;
inline constexpr int32_t kCutDupParallel = 1;

struct CutList {
  ZlvRwLock *lock;
  int32_t count;            // entries, live and deleted
  uint32_t duplicate_hits;
  int32_t deleted;          // deleted entries since the last compaction
  int32_t capacity;
  int64_t nz_added;
  int64_t nz_deleted;
  CutRecord **rows;         // null only for a deleted shared row
  MemPool *pool;
  HashTable *dup;           // null in mode -2
  int32_t mode;
  uint32_t shared;
  CutList *parent;
  int32_t type_counts[kMipCutTypes];
  CutRecord **saved_rows;   // prefix hidden by cut selection
  int32_t saved_count;
  // Position of the list in the global lock order: when two lists are
  // locked together the one of smaller rank is locked first.
  uint64_t lock_rank;
};

// Rank given to a cut pool's common list: it is always locked last.
inline constexpr uint64_t kCutListRankLast = ~uint64_t(0);

// ---- Creation and release ---------------------------------------------------
int mipcpool_newcutlist(ZLVENV *env, int32_t row_capacity, int64_t nz_capacity, int32_t mode,
                        uint32_t shared, CutList *parent, CutList **out);
void mipcpool_freecutlist(ZLVENV *env, CutList **list);
int mipcpool_clonecutlist(ZLVENV *env, CutList *source, int no_parent, uint32_t shared,
                          CutList **out);
void mipcpool_clearcutlist(ZLVENV *env, CutList *list);
// The same for a caller that holds the write lock or owns the list.
void mipcpool_clearheld(CutList *list);
int mipcpool_setdupmode(ZLVENV *env, CutList *list, int32_t mode);
int mipcpool_builddup(ZLVENV *env, CutList *list, int32_t mode);

// ---- Adding rows ------------------------------------------------------------
// The caller's arrays are normalised in place. Output pointers may be null.
int mipcpool_addcut(ZLVENV *env, CutList *list, int type, int32_t level, int32_t nnz, char sense,
                    double rhs, double max_dynamism, int32_t *indices, double *values,
                    int *duplicate, int32_t *position, int *rejected);
// Normalises a row; the kept entry count is the return of *nnz. Sets
// *rejected when the dynamism exceeds max_dynamism; *dynamism receives M/m.
void mipcpool_normalise(DetClock *clock, int type, int32_t *nnz, char *sense, double *rhs, double max_dynamism,
                        int32_t *indices, double *values, double *dynamism, int *rejected);
int mipcpool_newcutrow(ZLVENV *env, CutRecord **out, int type, int32_t level, char sense,
                       int32_t nnz, double rhs, double max_dynamism, int32_t *indices,
                       double *values, int *rejected);
void mipcpool_freecutrow(ZLVENV *env, CutRecord **record);
int mipcpool_locatecut(ZLVENV *env, CutList *list, const CutRecord *record, int *duplicate,
                       int32_t *position);
int mipcpool_addcutarray(ZLVENV *env, CutList *list, int32_t n, CutRecord *const *records);
// The caller holds the list's write lock.
int mipcpool_insertcut(ZLVENV *env, CutList *list, const CutRecord *record, int *duplicate,
                       int32_t *position);
int mipcpool_synclists(ZLVENV *env, CutList *a, CutList *b, int32_t *pos_a, int32_t *pos_b);

// ---- Reading ----------------------------------------------------------------
int mipcpool_getcut(const CutList *list, int32_t position, CutRecord **out);
// 1200 for a position outside the list.
int mipcpool_readcut(ZLVENV *env, CutList *list, int32_t position, int *type, int32_t *level,
                     int32_t *nnz, double *rhs, char *sense, int32_t *indices, double *values);
int32_t mipcpool_liverows(const CutList *list);
uint32_t mipcpool_dupcount(const CutList *list);
int64_t mipcpool_sizedelta(const CutList *list);
int32_t mipcpool_cutcount(const CutList *list);
bool mipcpool_cutislive(const CutRecord *record);
inline int mipcpool_cuttype(const CutRecord *r) { return r->type; }
inline int32_t mipcpool_cutlevel(const CutRecord *r) { return r->level; }
inline char mipcpool_cutsense(const CutRecord *r) { return r->sense; }
inline double mipcpool_cutrhs(const CutRecord *r) { return r->rhs; }
inline int32_t mipcpool_cutnnz(const CutRecord *r) { return r->nnz; }
inline const int32_t *mipcpool_cutindices(const CutRecord *r) { return r->indices; }
inline const double *mipcpool_cutvalues(const CutRecord *r) { return r->values; }

// Violation of a row at x: activity - rhs, absolute for an 'E' row.
double mipcpool_rowviolation(const CutRecord *r, const double *x);

// ---- Testing against a point ------------------------------------------------
int mipcpool_collectviolated(ZLVENV *env, CutList *list, const double *x, int32_t max_rows,
                             int64_t max_nz, CutList *target, double tolerance,
                             int32_t *rows_copied, int64_t *nz_copied, int *violated);
bool mipcpool_allsatisfied(ZLVENV *env, CutList *list, const double *x, double tolerance);

// ---- Deleting and compacting ------------------------------------------------
void mipcpool_deletecut(ZLVENV *env, CutList *list, int32_t position);
// Marks a row deleted; the caller holds the write lock.
void mipcpool_markdeleted(CutList *list, int32_t position);
void mipcpool_compactlocked(ZLVENV *env, CutList *list);
void mipcpool_compact(CutList *list);
int mipcpool_deleteat(ZLVENV *env, CutList *list, int32_t n, const int32_t *positions);
int mipcpool_deleterange(ZLVENV *env, CutList *list, int32_t start, int32_t end);
int mipcpool_truncate(ZLVENV *env, CutList *list, int32_t start);

// ---- Locking ----------------------------------------------------------------
// Timed take of one list's lock (try first, then block and add the wait to
// the environment's lock-wait total).
void mipcpool_rdlock(ZLVENV *env, CutList *list);
void mipcpool_wrlock(ZLVENV *env, CutList *list);
void mipcpool_unlock(CutList *list);
// Takes the locks of two lists in the global order whatever their roles;
// a list given twice is locked once, for writing when either asks it.
void mipcpool_lockpair(ZLVENV *env, CutList *a, bool a_write, CutList *b, bool b_write);
void mipcpool_unlockpair(CutList *a, CutList *b);
