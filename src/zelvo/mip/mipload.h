// Mixed-integer model data of a problem: the MIP data block with its
// priority order, the column-type array, integer bound rounding and the
// special ordered sets (their record is defined with the problem record,
// model/load.h), with their installation, copying and release.
#pragma once
#include <pthread.h>

#include <cstdint>

#include "zelvo.h"
#include "zelvo/model/load.h"

struct NameSet;
struct MipSearchState;
struct MipWorkerContext;
struct MipRowStore;
struct MipStartSet;
struct MipRunList;

// Branching priority order: count entries of column, priority (larger is
// branched on first) and direction (-1 down, 1 up, 0 automatic). The
// priority and direction arrays may be null.
struct PriorityOrder {
  int32_t count;
  int32_t *indices;
  int32_t *priority;
  int32_t *direction;
};

// Slot of a record that problem clones borrow from their parent block: the
// slot's own mutex guards the reference count of the borrowers.
struct MipSharedSlot {
  pthread_mutex_t mutex;
  pthread_mutex_t *mutex_in_use;  // &mutex once initialised
  MipSharedSlot *shared_from;     // the parent's slot when borrowed
  int32_t refcount;               // borrowers of this slot's record
  void *data;                     // the symmetry record
};

// Link of a node problem to the search it serves: the node problem's
// column count, -1, and the search state and column types of the problem
// it was built from, and that problem (none owned; the node problem lives
// no longer than the problem that holds it).
struct MipPackInfo;

struct NodeLpLink {
  int32_t ncols;
  int32_t minus_one;
  MipSearchState *search;
  const char *ctype;
  ZLVLP *built_from;
};

struct BoundChangeList;

// Row store of a problem's MIP data, kept for the heuristics: a row
// capacity of 12 at creation, counters, row begins (capacity + 1), two
// per-row and two per-column arrays (cols entries each) and a bound-change
// list. Made by the root set-up of a pass, copied for worker clones.
struct MipRowStore {
  int32_t capacity;
  int32_t used;
  int64_t nonzeros;
  int32_t counters[6];
  int32_t cols;
  int32_t *rowbeg;
  int32_t *row_a;
  int32_t *row_b;
  int32_t *col_a;
  int32_t *col_b;
  BoundChangeList *changes;
};

// The MIP data block of a problem (ZLVLP::mipdata). The search state comes
// first: the problem code reads that word to see whether a search is held.
struct MipData {
  MipSearchState *search;
  MipWorkerContext *worker;
  MipRowStore *rowstore;
  PriorityOrder *order;
  MipStartSet *starts;
  int32_t team_level;
  MipSharedSlot symmetry;
  NodeLpLink *nodelink;  // only on node problems, owned
  MipPackInfo *packinfo;  // column buckets of node packing, owned
  MipRunList *runs;       // statistics records of the problem's passes, owned
};


// ---- MIP data block ----------------------------------------------------------
// Replaces the problem's block by a fresh, empty one: 0, 1004 (not a
// problem), 1001 (the problem is left without a block) or 1234.
int mip_resetmipdata(ZLVENV *env, ZLVLP *lp);
// A fresh, empty block in *out with the given team level, not installed
// on any problem (for problem clones); 0, 1001 or 1234.
int mip_newmipdata(ZLVENV *env, MipData **out, int32_t team_level);
// Frees the problem's block and everything it holds; nothing without one.
void mip_freemipdata(ZLVENV *env, ZLVLP *lp);
// Registers the problem's MIP slot (MIP data block, solution pool and its
// filter sets) with the model layer; called when one of these is made.
void mipload_register_slot();
// The same release keeping parts: flag 1 keeps the priority order, flag 2
// the MIP starts; any nonzero flags keep the block itself installed.
void mip_freemipdata_keep(ZLVENV *env, ZLVLP *lp, int flags);
// The block's symmetry slot: replace releases what it held (a borrowed
// record drops its reference, an own one is freed) and holds rec (null
// allowed); release leaves it empty and returns the mutex-unlock status of
// a borrowed slot, else 0 (also for a null block).
struct SymmetryRecord;
void mipdata_replace_symmetry(ZLVENV *env, MipData *md, SymmetryRecord *rec);
int mipdata_release_symmetry(ZLVENV *env, MipData *md);
// Makes clone's symmetry slot borrow parent's record: under the parent
// slot's mutex its reference count rises and the clone points at its
// record; with no record (or no parent) the clone's slot is left empty.
// Whatever the clone's slot held before is released first. 0, or the
// mutex-unlock status.
int mipdata_share_symmetry(ZLVENV *env, MipData *clone, MipData *parent);
// Frees the node link of a node problem, when it has one.
void mip_freenodelplink(ZLVENV *env, ZLVLP *lp);
// A fresh row store for the problem's block (an existing one is freed
// first): 0, 1004 (not a problem or no block) or 1001 (the block is left
// without a store).
int mip_newrowstore(ZLVENV *env, ZLVLP *lp);
// Frees the row store held in *slot with its arrays and list.
void mip_freerowstore(ZLVENV *env, MipRowStore **slot);
// An empty priority order (count 0, null arrays) in *out; 0 or 1001.
int mip_neworder(ZLVENV *env, PriorityOrder **out);
// Frees the priority order held in *slot with its arrays.
void mip_free_auxarrays(ZLVENV *env, PriorityOrder **slot);

// ---- Column types --------------------------------------------------------------
// Takes *ctype (column-capacity bytes) into the model data and nulls the
// holder: counts the types other than 'C', marks the range columns 'C',
// invalidates with change code 10 and recomputes the problem type.
void mip_setctype(ZLVENV *env, ZLVLP *lp, char **ctype);
// Creates an all-'C' column-type array with the column capacity; 0 or 1001.
int mipload_newctype(ZLVENV *env, ZLVLP *lp);
// Rounds the bounds of the integer-like columns (types other than 'C' and
// 'S') to integers, warning once when a bound moved by more than the
// integrality tolerance.
void mipload_roundintbounds(ZLVENV *env, double *lb, double *ub, const char *types, int32_t n);
// Copies the LP data of src (dimensions, objective, right-hand sides,
// senses, matrix, bounds, ranges, names) into dst with the hidden copy
// parameters 1046 to 1048 at 0 for the copy; with_maps also copies the
// integer row and column maps and the flag word. 0 or the copy's status.
int mipload_copy_lpdata(ZLVENV *env, ZLVLP *src, ZLVLP *dst, bool with_maps);
// Builds the node problem of a mixed-integer problem (held through its
// presolved-problem link, type 4): a copy of the LP data with the integer
// bounds rounded and the objective offset. On failure the problem has no
// node problem.
int mipload_probtypeswitch(ZLVENV *env, ZLVLP *lp);
// Frees the special ordered sets and the column types of the model data
// (with the MIP constraint blocks of their owners) and zeroes the
// non-continuous count.
void mipload_freesos(ZLVENV *env, ZLVLP *lp);
// Copies the column types and special ordered sets of src into dst when
// src is mixed-integer; 0 or 1001.
int mipload_copymipdata(ZLVENV *env, ZLVLP *dst, const ZLVLP *src);

// ---- Special ordered sets ------------------------------------------------------
// Frees an SOS record held in *slot.
void mipload_freesosdata(ZLVENV *env, SosData **slot);
// Replaces every set of the problem (a set count of 0 removes them all).
// The arguments are checked before anything changes: on failure the
// problem keeps the sets it had.
int mipload_copysos(ZLVENV *env, ZLVLP *lp, int32_t numsos, int64_t numsosnz, const char *types,
                    const int64_t *begins, const int32_t *members, const double *weights,
                    const char *const *names);
// Appends sets after checking them; on failure the problem keeps the sets
// it had.
int mipload_addsos(ZLVENV *env, ZLVLP *lp, int32_t numsos, int64_t numsosnz, const char *types,
                   const int64_t *begins, const int32_t *members, const double *weights,
                   const char *const *names);
// The append step without the argument checks (member indices are still
// range-checked); same failure rule.
int mipload_sos_append(ZLVENV *env, ZLVLP *lp, int32_t numsos, int64_t numsosnz,
                       const char *types, const int64_t *begins, const int32_t *members,
                       const double *weights, const char *const *names);
// Deletes sets begin..end (nothing when end < begin or without sets).
void mipload_delsos(ZLVENV *env, ZLVLP *lp, int32_t begin, int32_t end);
// Deletes the sets whose mark is nonzero and rewrites the marks: -1 for a
// deleted set, else its new index. A failed cache flush changes nothing.
int mipload_delsetsos(ZLVENV *env, ZLVLP *lp, int32_t *marks);
// Changes the names of the listed sets.
int mipload_chgsosname(ZLVENV *env, ZLVLP *lp, int32_t cnt, const int32_t *indices,
                       const char *const *names);
// Frees the names of the sets.
int mipload_delsosnames(ZLVENV *env, ZLVLP *lp);
// Marks, in a copy of the column types, every continuous SOS member 'c'.
void mipload_marksoscolumns(char *types, const SosData *sos);

// ---- Priority order --------------------------------------------------------------
// Frees dst's priority order and gives it a copy of src's, when src has one.
int mipload_copy_order_from(ZLVENV *env, const ZLVLP *src, ZLVLP *dst);
// Replaces the priority order (count 0 removes it). The arguments are
// checked before anything changes: on failure the problem keeps its order.
int mipload_copyorder(ZLVENV *env, ZLVLP *lp, int32_t cnt, const int32_t *indices,
                      const int32_t *priority, const int32_t *direction);
