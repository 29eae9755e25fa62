// The incumbent store of a search: the incumbent solution, the cutoffs and
// the acceptance parameters that every thread of the search agrees on.
// This module holds the records, the store's set-up for a fresh search and
// its release, and the provenance setters of a solution record.
#pragma once

#include <cstdint>

#include "zelvo.h"
#include "zelvo/runtime/zlvlock.h"

struct MipSearchState;
struct MipPendingSolution;
struct MipWarmStart;

// One stored solution. Objectives are internal (minimisation) values.
struct MipSolution {
  int32_t origin;         // producer code, -1 unset
  int64_t seq;            // first provenance counter; -1 in an empty record
  int64_t node_found;     // node at which the solution was found
  int64_t aux_count;      // third provenance counter
  uint64_t tick_stamp;    // deterministic tick count when recorded
  int32_t filled;         // x holds the values
  int32_t unchecked;      // not verified, or objective not backed by x
  int32_t stale;          // objective to be recomputed in another space
  int32_t producer_flag;  // carried unchanged
  double objective;       // 1e75 none
  double *x;              // search-problem space
  double *x_original;     // original-model space
  int32_t x_len;          // -1 none
  int32_t x_original_len; // -1 none
  int32_t col_status_len;
  int32_t *col_status;
  int32_t row_status_len;
  int32_t *row_status;
  MipWarmStart *warm_start;  // owned; null none
  int32_t source_kind;       // node solutions 6, objective-only offers 1, -1 unset
};

struct MipHistoryEntry;

// Incumbent, cutoffs and history ring.
struct MipIncumbentRecord {
  double cutoff;          // never above initial_cutoff; 1e75 none
  double initial_cutoff;  // the user's cutoff after relaxation; 1e75 none
  MipSolution solution;
  int32_t history_fill;
  int32_t history_capacity;
  MipHistoryEntry *history;
  int32_t pushes_since_sync;
  int32_t master_pushes_at_sync;
};

struct MipIncumbentStore {
  ZlvRwLock *lock;  // guards record, update_count, the parameters and the pending list
  MipIncumbentRecord *record;
  int32_t node_report_mode;     // hidden 2113
  int32_t incumbent_prunes;     // hidden 2112
  int32_t initial_cutoff_only;  // hidden 2114
  int32_t relaxed_cutoff_on;    // hidden 2115
  double pool_relgap;
  double pool_absgap;
  int64_t update_count;
  double int_tolerance;
  double objective_step;  // 0 none
  double objective_base;
  double objective_offset;
  double objdif;
  double relobjdif;
  double accuracy_shift;
  int32_t ncols;
  int32_t ncols_original;
  ZLVLP *owner;  // not owned; may be null
  int32_t owner_flag;
  MipSearchState *search;  // not owned; may be null
  MipPendingSolution *pending_head;
  MipPendingSolution *pending_tail;
  int64_t pending_count;
};

// A store for a fresh search on lp: parameters copied, the initial cutoff
// derived from the user cutoff. 0 or 1001 (*store then null).
int mipincum_store_setup(MipIncumbentStore **store, ZLVENV *env, ZLVLP *lp);
// Frees a store with its record and lock; null is accepted.
void mipincum_store_free(ZLVENV *env, MipIncumbentStore **store);
// An empty solution record for the given column counts; 0.
int mipincum_solution_init(ZLVENV *env, MipSolution *sol, int32_t ncols, int32_t ncols_original);
// Frees what a solution record holds and leaves it empty.
void mipincum_solution_clear(ZLVENV *env, MipSolution *sol);
void mipincum_solution_setinfo(MipSolution *sol, int32_t origin, int64_t a, int64_t nodes,
                               int64_t b, int64_t ticks);
void mipincum_solution_clearinfo(MipSolution *sol);
