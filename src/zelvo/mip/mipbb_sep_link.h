// The cut framework and the cut separators as the search calls them: the
// separation context of a round, the separators of the separation round,
// the root's lift-and-project state and face search, the root set-up of
// the cut families, the copies a clone takes of their records and the
// release of those records with the search state. The separators live
// with the MIP structure code, which fills the table at library start-up
// (mipbb_sep_register_links); the search calls through mipsep_link, which
// is set before any environment opens. Field names are the names of the
// functions they hold.
#pragma once

#include <cstdint>

#include "zelvo.h"

// The table uses these types only through pointers, so declarations are enough and a caller can
// include this header without the record layouts. A call site that reads a field needs the header
// that defines the type.
struct MipSearchState;
struct MipWorkerContext;
struct MipData;
struct CutPool;
struct CutList;
struct SeparationContext;
struct LandpState;
struct EnumCoverData;
struct ComplMirRecord;
struct ProcgRecord;
struct AllDiffRecord;
struct BqpAuxRecord;
struct GubLinks;
struct ParityRowSet;
struct McfNetworkList;
struct AggPairs;

// Plain function pointers with no default values: an entry left out of an aggregate initialiser is
// null, and a call through it is undefined. If the table is filled by position, a new entry has to
// take the same place here and in the initialiser. Neighbours with the same signature, such as
// mipxor_parity_detect and mipxor_parity_propagate, can be swapped there without a compile error.
struct MipSepLink {
  // ---- Separation context ----------------------------------------------------
  int (*mipcck_context_new)(ZLVENV *env, SeparationContext **slot, ZLVLP *model, ZLVLP *node_lp, MipSearchState *state,
                            int own_rows, int all_rows, int with_rows);
  // Takes the address of the caller's pointer. mipcck_with_context calls it even when it made no
  // context, so an implementation has to accept a slot that holds null.
  void (*mipcck_context_free)(ZLVENV *env, SeparationContext **slot);

  // ---- Separators of a round ---------------------------------------------------
  int (*mipscov_separate)(ZLVENV *env, ZLVLP *lp, MipWorkerContext *worker, MipSearchState *state, int32_t max_cuts,
                          int64_t max_nonzeros, CutPool *pool, int32_t slot, int32_t *cuts_out, int64_t *nonzeros_out);
  // The budgets come in by value here and the counts go out through added and nz_added. The caller
  // therefore has to lower its own budgets before the next separator runs, which is the
  // subtraction mipcck_with_context makes for its callable.
  int (*mipcscov_separate_covers)(ZLVENV *env, ZLVLP *model, ZLVLP *node_lp, MipWorkerContext *worker,
                                  MipSearchState *state, SeparationContext *ctx, int32_t m, int32_t cut_limit,
                                  int64_t nz_budget, CutPool *pool, int32_t slot, CutList *list, int gub_on,
                                  int knap_on, int local_on, int32_t *added, int64_t *nz_added);
  int (*mipcsgcs_separate)(ZLVENV *env, ZLVLP *model, ZLVLP *node_lp, MipSearchState *state, SeparationContext *ctx,
                           int32_t cut_limit, int64_t nz_budget, CutPool *pool, int32_t slot, int32_t *cut_count,
                           int64_t *nz_total);
  int (*mipclcut_separate)(ZLVENV *env, ZLVLP *lp, ZLVLP *node, MipSearchState *state, MipWorkerContext *w,
                           int32_t max_cuts, int64_t max_nz, int32_t slot, int32_t *cuts, int64_t *nz);
  int (*mipcsalldiff_separate)(ZLVENV *env, ZLVLP *lp, MipSearchState *state, MipWorkerContext *worker,
                               int32_t cut_budget, int64_t nz_budget, int32_t slot, int32_t *cuts_out, int64_t *nz_out);
  int (*mipcszerohalf_separate)(ZLVENV *env, ZLVLP *lp, ZLVLP *node, MipSearchState *state, SeparationContext *ctx,
                                MipWorkerContext *worker, int unused, int32_t max_cuts, int64_t max_nonzeros,
                                CutPool *pool, CutList *list, int32_t slot, int32_t *cuts_out, int64_t *nonzeros_out);
  // The budgets are pointers in this entry, in mipfpath_separate_round and in
  // mipcsmcf_separate_round, so what is left can be lowered in place and there are no separate
  // count outputs. sepctx is untyped, the form in which mipcck_with_context accepts a context,
  // where null asks for one made for the call.
  int (*mipcsmix_separate_round)(ZLVENV *env, ZLVLP *lp, MipSearchState *state, ZLVLP *node, MipWorkerContext *worker,
                                 void *sepctx, int32_t slot, int32_t worker_no, int at_root, int32_t each_limit,
                                 int32_t agg_limit, int32_t col_copy, int32_t mode, int32_t *cut_budget,
                                 int64_t *nz_budget);
  int (*mipcscomplmir_separate)(ZLVENV *env, ZLVLP *lp, ZLVLP *node_lp, MipWorkerContext *worker, MipSearchState *state,
                                SeparationContext *ctx, int32_t cut_budget, int64_t nz_budget, CutPool *pool,
                                int32_t slot, int32_t *cuts_out, int64_t *nz_out);
  int (*mipfpath_separate_round)(ZLVENV *env, ZLVLP *lp, MipSearchState *state, ZLVLP *node, MipData *pair,
                                 void *sepctx, int32_t slot, int at_root, int32_t each_limit, int32_t *cut_budget,
                                 int64_t *nz_budget);
  int (*mipcsmcf_separate_round)(ZLVENV *env, ZLVLP *lp, MipSearchState *state, ZLVLP *node, MipWorkerContext *worker,
                                 void *sepctx, int32_t slot, int at_root, int32_t each_limit, int32_t *cut_budget,
                                 int64_t *nz_budget);
  int (*mipdisj_separate_objdisj)(ZLVENV *env, ZLVLP *mip, MipData *pair, void *unused, MipSearchState *state,
                                  int32_t cut_limit, int64_t nz_budget, CutPool *pool, int32_t *count, int64_t *nz);
  int (*mipdisj_separate)(ZLVENV *env, ZLVLP *mip, ZLVLP *node_lp, MipData *pair, MipSearchState *state,
                          int32_t cut_limit, int64_t nz_budget, CutPool *pool, int32_t slot, int32_t cbvalue,
                          int at_root, int32_t *count, int64_t *nz);
  // handover and handover_count are writable here, while mipcslandp_separate takes a const array
  // and a count of the same names. A caller that passes the array from one to the other has to run
  // this entry first and keep the array alive until the second call returns.
  int (*mipcsfrac_separate)(ZLVENV *env, ZLVLP *mip, ZLVLP *node_lp, MipWorkerContext *worker, MipSearchState *state,
                            SeparationContext *ctx, int32_t cut_limit, int64_t nz_budget, CutPool *pool, int32_t slot,
                            CutList *list, int root, int32_t *cuts_added, int64_t *nz_added, int32_t *handover,
                            int32_t *handover_count);
  int (*mipcslandp_separate)(ZLVENV *env, ZLVLP *mip, ZLVLP *node_lp, MipSearchState *state, MipWorkerContext *worker,
                             SeparationContext *ctx, int32_t cut_limit, int64_t nz_budget, CutPool *pool, int32_t slot,
                             int root, int32_t *cuts_added, int64_t *nz_added, LandpState *landp,
                             const int32_t *handover, int32_t handover_count);
  int (*mipcsprocg_separate)(ZLVENV *env, ZLVLP *lp, ZLVLP *node_lp, MipWorkerContext *worker, MipSearchState *state,
                             SeparationContext *ctx, int32_t cut_budget, int64_t nz_budget, CutPool *pool, int32_t slot,
                             int32_t global, int32_t *cuts_out, int64_t *nz_out);
  int (*mipqcsbqp_separate)(ZLVENV *env, ZLVLP *lp, ZLVLP *node_lp, MipSearchState *state, SeparationContext *ctx,
                            MipWorkerContext *worker, int32_t cut_budget, int64_t nz_budget, CutPool *pool,
                            int32_t slot, int32_t *cuts, int64_t *nz);
  int (*mipqcsrlt_separate)(ZLVENV *env, ZLVLP *lp, ZLVLP *node_lp, MipSearchState *state, SeparationContext *ctx,
                            MipWorkerContext *worker, int32_t cut_budget, int64_t nz_budget, CutPool *pool,
                            int32_t slot, int global, int32_t *cuts, int64_t *nz);

  // ---- The families' records a search state holds (null when none) -------------
  const EnumCoverData *(*mipscov_data)(const MipSearchState *state);
  const ComplMirRecord *(*mipcscomplmir_data)(const MipSearchState *state);
  const ProcgRecord *(*mipcsprocg_data)(const MipSearchState *state);
  // This lookup and mipagg_state_pairs return a pointer to non-const, unlike the three above, so a
  // caller can change the record in place; mipagg_drop_row needs such a pointer. The record still
  // belongs to the search state.
  BqpAuxRecord *(*mipqcsbqp_data)(const MipSearchState *state);
  AggPairs *(*mipagg_state_pairs)(const MipSearchState *state);
  int32_t (*mipcscomplmir_count)(const ComplMirRecord *record);
  int64_t (*mipcsprocg_count_stored)(const ProcgRecord *record);

  // ---- Root node --------------------------------------------------------------
  int64_t (*mipcslandp_root_passes)(ZLVENV *env, ZLVLP *lp, const MipSearchState *state, int dense);
  int (*mipcslandp_state_new)(ZLVENV *env, LandpState **out, int64_t call_limit);
  void (*mipcslandp_state_free)(ZLVENV *env, LandpState **state);
  int (*mipslack_face_search)(ZLVENV *env, MipSearchState *state, ZLVLP *root, const char *ctype);
  int (*mipslack_shift_binaries)(ZLVENV *env, ZLVLP *lp, const char *ctype, double eps);

  // ---- Root set-up of the cut families ----------------------------------------
  int (*mipknap_classify_rows)(ZLVENV *env, ZLVLP *lp, MipSearchState *state, int32_t *knapsacks_out,
                               int32_t *short_out, int64_t *short_length_out);
  int (*mipxor_parity_detect)(ZLVENV *env, ZLVLP *lp, MipSearchState *state);
  int (*mipxor_parity_propagate)(ZLVENV *env, ZLVLP *lp, MipSearchState *state);
  int (*mipxor_prepare_landp)(ZLVENV *env, ZLVLP *lp, MipSearchState *state);
  int (*mipgublink_build)(ZLVENV *env, ZLVLP *lp, MipSearchState *state);
  int (*mipqcsbqp_prepare)(ZLVENV *env, ZLVLP *lp, MipSearchState *state);
  int (*mipcsprocg_detect)(ZLVENV *env, ZLVLP *lp, MipSearchState *state);
  // Returns void, unlike the other set-up entries in this group, so a caller gets no status from
  // it to act on.
  void (*mipcsprocg_setup)(ZLVENV *env, ZLVLP *lp, MipSearchState *state);
  int (*mipagg_build)(ZLVENV *env, ZLVLP *lp, MipSearchState *state);
  int (*mipcscov_prepare_root)(ZLVENV *env, ZLVLP *lp, MipSearchState *state);
  int (*mipscov_build_root)(ZLVENV *env, ZLVLP *lp, MipSearchState *state);
  int (*mipcscomplmir_setup)(ZLVENV *env, ZLVLP *lp, MipSearchState *state);
  int (*mipcsalldiff_setup)(ZLVENV *env, ZLVLP *lp, MipSearchState *state);
  int (*mipcsmcf_root_detect)(ZLVENV *env, ZLVLP *lp, ZLVLP *node, MipSearchState *state);
  int (*subgradient_prepare_kkt)(ZLVENV *env, ZLVLP *node);

  // ---- Copies for a clone ---------------------------------------------------------
  int (*mipgublink_copy)(ZLVENV *env, GubLinks **out, const GubLinks *record);
  int (*mipxor_parity_clone)(ZLVENV *env, ParityRowSet **out, const ParityRowSet *set);
  int (*mipcscomplmir_copy)(ZLVENV *env, ComplMirRecord **out, const ComplMirRecord *source);
  // The source comes before out here and in mipcsprocg_copy_detected, whereas the other copies
  // take out first. The pointer types turn a swapped call into a compile error.
  int (*mipcsprocg_copy)(ZLVENV *env, const ProcgRecord *source, ProcgRecord **out);
  // The source is untyped, so the compiler accepts a pointer to any object type. The caller alone
  // ensures that it is the right record and that the result is read back as that same type.
  int (*mipcsprocg_copy_detected)(ZLVENV *env, const void *source, void **out);
  int (*mipcsalldiff_copy)(ZLVENV *env, AllDiffRecord **out, const AllDiffRecord *source);
  int (*mipqcsbqp_data_clone)(ZLVENV *env, BqpAuxRecord **out, const BqpAuxRecord *src);
  int (*mipagg_copy)(ZLVENV *env, AggPairs **out, const AggPairs *source);
  // Words a copy moves, as the clone's clock counts them.
  uint64_t (*mipcscomplmir_copy_words)(const ComplMirRecord *record);
  uint64_t (*mipcsprocg_copy_words)(const ProcgRecord *record);
  uint64_t (*mipcsalldiff_copy_words)(const AllDiffRecord *record);
  uint64_t (*mipqcsbqp_data_copy_words)(const BqpAuxRecord *rec);

  // ---- Release and upkeep ----------------------------------------------------------
  void (*mipgublink_free)(ZLVENV *env, GubLinks **record);
  void (*mipcsprocg_free)(ZLVENV *env, ProcgRecord **record);
  void (*mipcsalldiff_free)(ZLVENV *env, AllDiffRecord **record);
  void (*mipcsmcf_free_networks)(ZLVENV *env, McfNetworkList **list);
  void (*mipqcsbqp_data_free)(ZLVENV *env, BqpAuxRecord **rec);
  void (*mipagg_free)(ZLVENV *env, AggPairs **slot);
  // Takes a plain pointer, unlike the releases above, so the holder's pointer stays as it was and
  // the pairs still have to be released with mipagg_free.
  void (*mipagg_drop_row)(ZLVENV *env, AggPairs *pairs, int32_t row);
};

// Filled at library start-up, before any environment opens.
extern const MipSepLink *mipsep_link;

// Runs sep(ctx, &added, &nz) on the caller's context, or on one made for
// the call (node_rows: the node LP's own rows; otherwise the model rows
// are borrowed) and freed before returning, then charges what it added to
// the budgets.
template <class Sep>
int mipcck_with_context(ZLVENV *env, ZLVLP *model, ZLVLP *node_lp, MipSearchState *state, void *sepctx,
                        int node_rows, int32_t *cut_budget, int64_t *nz_budget, Sep &&sep) {
  SeparationContext *ctx = static_cast<SeparationContext *>(sepctx);
  // Stays null when the caller supplied a context. That keeps the release below away from the
  // caller's object, which may serve further separators after this one.
  SeparationContext *own = nullptr;
  if (ctx == nullptr) {
    // node_rows fills both own_rows and all_rows, and with_rows is fixed at 1. On failure sep is
    // not run and the budgets keep their values. The early return also skips the release, so the
    // constructor must not leave a half-built context behind in own.
    const int made = mipsep_link->mipcck_context_new(env, &own, model, node_lp, state, node_rows, node_rows, 1);
    if (made != 0) return made;
    ctx = own;
  }
  // Both counts start at zero, so a sep that fails before it writes them charges nothing.
  int32_t added = 0;
  int64_t nz = 0;
  // The status is held until the context is released and the budgets are charged, since returning
  // here on failure would leak a context made for the call. Cuts added before a failure are
  // charged too. With a cut budget of 50 and 8 cuts added, 42 remain; nothing clamps the result,
  // so a sep that overshoots leaves a negative budget.
  const int st = sep(ctx, &added, &nz);
  mipsep_link->mipcck_context_free(env, &own);
  *cut_budget -= added;
  *nz_budget -= nz;
  return st;
}
