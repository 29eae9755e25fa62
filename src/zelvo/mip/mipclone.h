// Clones of a search state for workers and sub-searches, the slot
// protocol (share, release, replace), the per-slot replace operations and
// the carry-over of search history between passes and problems.
#pragma once

#include <cstdint>

#include "zelvo.h"
#include "zelvo/mip/mipsoln.h"

// Clone mask bits.
inline constexpr int32_t MIPCLONE_COPY = 0x1;
inline constexpr int32_t MIPCLONE_NOCUTS = 0x2;
inline constexpr int32_t MIPCLONE_NEWCLIQUES = 0x4;
inline constexpr int32_t MIPCLONE_NEWIMPL = 0x8;
inline constexpr int32_t MIPCLONE_SHAREIMPL = 0x10;
inline constexpr int32_t MIPCLONE_GRAPH = 0x20;

// A state for lp made from master under mask. clockenv supplies the clock
// charged (the dummy when null); env owns the clone. Null with *status
// 1001 on failure; the master is then as before.
MipSearchState *mipsoln_clonesearchstate(ZLVENV *clockenv, ZLVENV *env, ZLVLP *lp,
                                         MipSearchState *master, int32_t mask, int *status);

// Slot primitives.
void mipsoln_share_slot(MipStateSlot *clone, MipStateSlot *master);
void mipsoln_replace_slot(ZLVENV *env, MipSearchState *state, int slot, void *data);

// Replace family: release the slot, then hold the new datum (null allowed).
void mipsoln_replace_rowclasses(ZLVENV *env, MipSearchState *state, void *data);
void mipsoln_replace_classsummary(ZLVENV *env, MipSearchState *state, void *data);
void mipsoln_replace_proprowvalues(ZLVENV *env, MipSearchState *state, void *data);
void mipsoln_replace_rowvalues(ZLVENV *env, MipSearchState *state, void *data);
void mipsoln_replace_conflictpool(ZLVENV *env, MipSearchState *state, void *data);
void mipsoln_replace_conflictaux(ZLVENV *env, MipSearchState *state, void *data);
void mipsoln_replace_propcolumns(ZLVENV *env, MipSearchState *state, void *beg, void *ind,
                                 void *val);
void mipsoln_replace_columnmarks(ZLVENV *env, MipSearchState *state, void *data);
void mipsoln_replace_mcfdata(ZLVENV *env, MipSearchState *state, void *data);
void mipsoln_replace_coverdata(ZLVENV *env, MipSearchState *state, void *data);
void mipsoln_replace_rcfixdata(ZLVENV *env, MipSearchState *state, void *data);
void mipsoln_replace_propaux(ZLVENV *env, MipSearchState *state, void *data);
void mipsoln_release_varlocks(ZLVENV *env, MipSearchState *state);
void mipsoln_replace_impltable(ZLVENV *env, MipSearchState *state, void *data);
void mipsoln_replace_lattice(ZLVENV *env, MipSearchState *state, void *data);
void mipsoln_release_gublinks(ZLVENV *env, MipSearchState *state);
void mipsoln_release_parity(ZLVENV *env, MipSearchState *state);
void mipsoln_replace_sepadata(ZLVENV *env, MipSearchState *state, void *data);
void mipsoln_replace_sepbdata(ZLVENV *env, MipSearchState *state, void *data);
void mipsoln_replace_sepcdata(ZLVENV *env, MipSearchState *state, void *data);
void mipsoln_replace_conedata(ZLVENV *env, MipSearchState *state, void *data);
// Installs a cone record (a MipConeRecord, or null): the state's own
// record is freed, a shared one only loses this state's reference.
struct MipConeRecord;
void mipsoln_set_conerec(ZLVENV *env, MipSearchState *state, MipConeRecord *rec);
// The state's cone record, or null.
MipConeRecord *mipsoln_conerec(const MipSearchState *state);
void mipsoln_replace_bqpdata(ZLVENV *env, MipSearchState *state, void *data);
// Propagation set-up slots (the same release rule; null installs none).
struct ConflictPool;
void mipsoln_set_row_ranges(ZLVENV *env, MipSearchState *state, double *ranges);
void mipsoln_set_gub_row_ranges(ZLVENV *env, MipSearchState *state, double *ranges);
// The GUB member-row array (int32 per column, -1 none).
void mipsoln_set_gub_member_rows(ZLVENV *env, MipSearchState *state, int32_t *rows);
void mipsoln_set_row_clause_pool(ZLVENV *env, MipSearchState *state, ConflictPool *pool);
void mipsoln_set_clause_row_map(ZLVENV *env, MipSearchState *state, int32_t *map);
void mipsoln_set_prop_column_copy(ZLVENV *env, MipSearchState *state, int64_t *beg, int32_t *ind, double *val);
// Releases the graph group and holds the four new pointers (any may be null).
void mipsoln_install_graph(ZLVENV *env, MipSearchState *state, void *graph, void *endpoints,
                           void *order, void *levels);

// Carries the search history of src into dst between two passes; 0.
int mipsoln_copystats(ZLVENV *env, MipSearchState *dst, const MipSearchState *src,
                      int withincumbent);
// Carries the history of fromstate (of problem from) into the state of to
// (from's own state when to is null), attaching one when needed. 0, 1004
// or the attach status.
int mipsoln_carrysearch(ZLVENV *env, ZLVLP *from, ZLVLP *to, MipSearchState *fromstate);

// ---- Worker and solution clones ------------------------------------------------
struct MipData;
struct MipRowStore;
struct MipWorkerContext;
struct SosData;

// A worker's own copy of the master's node LP in the worker environment,
// with its own MIP data block holding a worker context made for the clone
// and carrying the master's settings and node state. On error *md is null.
int mipclone_createworker(ZLVENV *master_env, ZLVLP *master, ZLVENV *worker_env, ZLVLP **clone,
                          MipData **md, int32_t worker, int log);
// The same with the master's worker context given: the search's context,
// which hangs from the working problem rather than from its node LP. A
// null context gives the worker one from the worker environment's
// parameters.
int mipclone_createworker_from(ZLVENV *master_env, ZLVLP *master, const MipWorkerContext *master_ctx,
                               ZLVENV *worker_env, ZLVLP **clone, MipData **md);
// A new worker context for lp carrying src's settings, timer, node state
// and local bound-change lists, with counters and scratch of its own. 0,
// 1004 (no source) or 1001; *out null on error, nothing left allocated.
int mipclone_copyworkerctx(ZLVENV *env, ZLVLP *lp, const MipWorkerContext *src, MipWorkerContext **out);
// A copy of a row store into the target block (its own store freed
// first): header, counters but the used count, and arrays with the
// source's sizes, with a new empty bound-change list; nothing for a null
// source. 0 or 1001 (the target is then left without a store).
int mipclone_copyrowstore(ZLVENV *env, MipData *target, const MipRowStore *src);
// The simplex solution of source (when it holds one) copied onto target.
int mipclone_copysolution(ZLVENV *env, ZLVLP *source, ZLVLP *target);
// The LP state of a master node LP that a worker's clone made by
// mipclone_createworker_from lacks once the basis is transferred: its
// simplex solution record. 0, 1009 for a missing LP, or the copy's status.
int mipclone_copy_lpdata(ZLVENV *env, ZLVLP *master, ZLVLP *clone);
void mipclone_freeworker(ZLVENV *env, MipData **md, int32_t count);
// A problem "solclone" with the source's LP data, basis and solution,
// solved by the dual simplex; *clone is refreshed when it is given. 1009
// for an invalid source; on error the clone is freed and *clone null.
int mipclone_solclone(ZLVENV *env, ZLVLP *source, ZLVLP **clone);
// A worker problem with the source's data, scaling, quadratic parts, basis
// and solution, re-solved by the dual simplex in its plain mode (hidden
// 1017 at 0, advanced start on). A worker problem given in *copy is
// replaced by the fresh copy. On error *copy is freed and null; a re-solve
// that stops at a limit returns 0 with the copy's status telling it.
int mipclone_solve_copy(ZLVENV *env, ZLVLP *source, ZLVLP **copy);
// Deep copy of a set record; sets without weights get 1, 2, 3, ... per
// set. No sets gives a null copy.
int mipclone_copysos(ZLVENV *env, const SosData *source, SosData **out);
