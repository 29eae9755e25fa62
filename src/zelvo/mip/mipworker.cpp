/*
 * Builds and frees the per-worker context of a MIP search. Control runs from the block-level
 * constructor, which drops the old context, through a detached constructor that synchronises the
 * problem and allocates a zeroed record, to a private build step that snapshots the parameters and
 * then sizes and allocates the work arrays. The snapshot has to come first because the adjusted
 * variable selection decides which arrays exist. A build that fails halfway hands the record to
 * the ordinary free routine, so a new member must be freeable while still null or zero.
 */
#include "zelvo/mip/mipbb_link.h"
#include "zelvo/mip/mipworker.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/mipbb_heur_link.h"
#include "zelvo/mip/mipbbsel.h"
#include "zelvo/mip/mipbbvar.h"
#include "zelvo/mip/mipbrnch.h"
#include "zelvo/mip/mipcutlist.h"
#include "zelvo/mip/miplclst.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/miplimp.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/miptmp.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/constraints_ind.h"
#include "zelvo/model/load.h"
#include "zelvo/model/load_link.h"
#include "zelvo/model/ouris.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/par.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

int32_t ip(ZLVENV *env, int id) { return zlvparams_int_or(env, id, 0); }
int64_t lp_(ZLVENV *env, int id) { return zlvparams_long_or(env, id, 0); }
double dp(ZLVENV *env, int id) { return zlvparams_dbl_or(env, id, 0.0); }

// Tells whether a parameter still has its default value, which lets the adjustments below leave a
// user's setting alone. A failed lookup answers false, so the value is then kept. A value set
// explicitly to the default cannot be told from an untouched one.
bool long_at_default(ZLVENV *env, int id) {
  int64_t def = 0, lo = 0, hi = 0;
  return zlvparams_info_long(env, id, &def, &lo, &hi) == 0 && lp_(env, id) == def;
}
bool int_at_default(ZLVENV *env, int id) {
  int32_t def = 0, lo = 0, hi = 0;
  return zlvparams_info_int(env, id, &def, &lo, &hi) == 0 && ip(env, id) == def;
}
bool dbl_at_default(ZLVENV *env, int id) {
  double def = 0, lo = 0, hi = 0;
  return zlvparams_info_dbl(env, id, &def, &lo, &hi) == 0 && dp(env, id) == def;
}

// Double to unsigned 64-bit by truncation, without overflow above 2^63.
uint64_t to_u64(double v) {
  // Written as a negated test so that NaN, which fails the comparison, also gives 0.
  if (!(v > 0)) return 0;
  if (v >= 18446744073709551615.0) return UINT64_MAX;
  // Values from 2^63 on do not fit a signed cast, so 2^63 is taken off first and added back as an
  // integer: 2^63 + 2048 becomes 2048, then 2^63 + 2048 again.
  if (v >= 9223372036854775808.0) return uint64_t(int64_t(v - 9223372036854775808.0)) + (uint64_t(1) << 63);
  return uint64_t(v);
}

template <class T>
T *arr(ZLVENV *env, int64_t n, bool *ok) {
  // At least one element is requested, so null means failure and not an empty array. The flag is
  // only ever lowered, which lets a caller make a batch of arrays and test once.
  void *p = zlvsys_calloc(env->allocator, size_t(n > 0 ? n : 1), sizeof(T));
  if (p == nullptr) *ok = false;
  return static_cast<T *>(p);
}

void snapshot(ZLVENV *env, ZLVLP *lp, MipWorkerContext *w) {
  const LpData *d = lp->lpdata;
  const MipSearchState *st = lp->mipdata != nullptr ? lp->mipdata->search : nullptr;
  const bool qc = ouris_has_qconstraints(lp) != 0;
  // The strategy held by an existing search state takes precedence over the parameter.
  const int32_t qcstrat = st != nullptr ? st->miqcpstrat : ip(env, ZLV_PARAM_MIQCPSTRAT);
  w->bestbound_search = ip(env, ZLV_PARAM_MIPSEARCH) == 2;
  w->branch_dir = ip(env, ZLV_PARAM_BRDIR);
  w->dive_type = ip(env, ZLV_PARAM_DIVETYPE);
  w->heur_freq = lp_(env, ZLV_PARAM_HEURFREQ);
  w->display = ip(env, ZLV_PARAM_MIPDISPLAY);
  w->log_interval = w->display == 5 ? 1 : lp_(env, ZLV_PARAM_MIPINTERVAL);
  w->nodefile_mode = ip(env, ZLV_PARAM_NODEFILEIND);
  w->hidden2133 = lp_(env, 2133);
  w->node_limit = lp_(env, ZLV_PARAM_NODELIM);
  w->use_order = ip(env, ZLV_PARAM_MIPORDIND);
  w->solution_limit = lp_(env, ZLV_PARAM_INTSOLLIM);
  const int32_t subalg = ip(env, ZLV_PARAM_SUBALG);
  // An explicit algorithm wins; otherwise a problem without quadratic constraints gets 2, and one
  // with them gets 4 under strategy 1 and 0 under the others.
  w->node_alg = subalg != 0 ? subalg : !qc ? 2 : qcstrat == 1 ? 4 : 0;
  w->auto_subalg = subalg == 0 && w->node_alg != 4;
  int32_t nonc = 0;
  if (d->ctype != nullptr)
    for (int32_t j = 0; j < d->cols; ++j) nonc += d->ctype[j] == 'B' || d->ctype[j] == 'I';
  const int32_t relax = ip(env, ZLV_PARAM_RELAXPREIND);
  // Left at -1, the setting is 1 when more than a tenth of the columns are B or I: of 100 columns,
  // 10 give 0 and 11 give 1. The 64-bit product avoids overflow.
  w->node_presolve = relax != -1 ? relax : (10 * int64_t(nonc) > d->cols ? 1 : 0);
  w->node_select = ip(env, ZLV_PARAM_NODESEL);
  w->var_select = ip(env, ZLV_PARAM_VARSEL);
  w->strong_itlim = lp_(env, ZLV_PARAM_STRONGITLIM);
  w->strong_candlim = ip(env, ZLV_PARAM_STRONGCANDLIM);
  w->dgradient = ip(env, ZLV_PARAM_DPRIIND);
  w->hidden2222 = to_u64(dp(env, 2222));
  w->hidden2117 = lp_(env, 2117);
  w->hidden2221 = ip(env, 2221);
  w->repair_tries = lp_(env, ZLV_PARAM_REPAIRTRIES);
  const int64_t rins = lp_(env, ZLV_PARAM_RINSHEUR);
  // Maps 0 to -1 and -2 to 100 and keeps the rest; the emphasis and heuristic rules below may
  // still replace the result.
  w->rins_freq = rins == 0 ? -1 : rins == -2 ? 100 : rins;
  w->hidden2089 = lp_(env, 2089);
  w->hidden2090 = lp_(env, 2090);
  w->submip_nodelim = w->submip_nodelim2 = lp_(env, ZLV_PARAM_SUBMIPNODELIMIT);
  w->auto_pgradient = ip(env, ZLV_PARAM_PPRIIND) == 0;
  w->auto_dgradient = w->dgradient == 0;
  w->hidden2070 = ip(env, 2070);
  w->int_tol = w->int_tol2 = dp(env, ZLV_PARAM_EPINT);
  w->backtrack = dp(env, ZLV_PARAM_BTTOL);
  // The legacy MIP callbacks installed on the environment, null when not set.
  if (const ParamBlock2 *m = zlvparams_block2(env); m != nullptr) {
    // The order must match the one listed at the callbacks member, since the array carries no
    // other sign of which callback an entry is.
    void *const cbs[8] = {m->branch_callback.func,  m->branchnosoln_callback.func, m->lazyconstraint_callback.func,
                          m->usercut_callback.func, m->node_callback.func,         m->heuristic_callback.func,
                          m->incumbent_callback.func, m->solve_callback.func};
    for (int k = 0; k < 8; ++k) w->callbacks[k] = cbs[k];
  }
  w->heur_mask = ip(env, 2220);

  // Variable selection.
  const int32_t vs = w->var_select;
  if (qc && qcstrat == 1) {
    if (vs == 2 || vs == 3 || vs == 4)
      message_printf(env, env_warning_channel(env),
                     "Warning: Variable selection %d not available for solving MIQCP\n"
                     "   problems using QCP relaxation.\n",
                     vs);
    if (vs == 0 || vs == 2 || vs == 3 || vs == 4) w->var_select = 1;
  } else if (vs == 0) {
    w->var_select = 2;
  }
  // MIP emphasis.
  switch (ip(env, ZLV_PARAM_MIPEMPHASIS)) {
    case 1:
      // Applies only to an automatic choice that became 2; under the QCP relaxation var_select is
      // 1 by now and stays so.
      if (vs == 0 && w->var_select == 2) w->var_select = 4;
      if (w->node_select == 1) w->node_select = 2;
      if (dbl_at_default(env, ZLV_PARAM_BTTOL)) w->backtrack = 1.0;
      break;
    case 2:
      if (dbl_at_default(env, ZLV_PARAM_BTTOL)) w->backtrack = 0.01;
      if (w->strong_itlim == 0) w->strong_itlim = 100;
      break;
    case 3:
      if (dbl_at_default(env, ZLV_PARAM_BTTOL)) w->backtrack = 0.0;
      if (w->strong_itlim == 0) w->strong_itlim = 100000;
      break;
    case 4:
      // A heuristic frequency of -1 keeps rins_freq and hidden2089 from being raised here, while
      // the dive type and the repair tries do not depend on it.
      if (rins == 0 && w->heur_freq != -1) w->rins_freq = 100;
      if (ip(env, ZLV_PARAM_DIVETYPE) == 0) w->dive_type = 3;
      if (lp_(env, 2089) == 0 && w->heur_freq != -1) w->hidden2089 = 20000;
      if (lp_(env, ZLV_PARAM_REPAIRTRIES) == 0) w->repair_tries = 10;
      break;
    case 5:
      // Setting all bits includes 0x80, so this case also triggers the rule below, which therefore
      // has to follow the switch.
      if (int_at_default(env, 2220)) w->heur_mask = -1;
      break;
    default: break;
  }
  // Heuristic rule.
  if (lp_(env, ZLV_PARAM_HEURFREQ) != -1 && (w->heur_mask & 0x80) != 0) {
    if (long_at_default(env, ZLV_PARAM_HEURFREQ)) w->heur_freq = 8;
    // The test for more than 50 leaves -1 alone and cuts the 100 that emphasis 4 may have set to
    // 50.
    if (long_at_default(env, ZLV_PARAM_RINSHEUR) && w->rins_freq > 50) w->rins_freq = 50;
    if (long_at_default(env, 2089)) w->hidden2089 = 1000;
    if (long_at_default(env, 2090)) w->hidden2090 = 1000;
  }
  // Memory emphasis.
  if (ip(env, ZLV_PARAM_MEMORYEMPHASIS) != 0) {
    if (relax == -1) w->node_presolve = 0;
    if (w->nodefile_mode == 1) w->nodefile_mode = 3;
  }
  const int32_t kappa = ip(env, ZLV_PARAM_MIPKAPPASTATS);
  // An explicit value is kept; 0 becomes 1 under numerical emphasis and -1 otherwise.
  w->kappa_stats = kappa != 0 ? kappa : ip(env, ZLV_PARAM_NUMERICALEMPHASIS) != 0 ? 1 : -1;
}

// Fills a zeroed context and returns 0 or 1001. It frees nothing on failure: the caller does that
// with whatever was made so far.
int build(ZLVENV *env, ZLVLP *lp, MipWorkerContext *w) {
  const LpData *d = lp->lpdata;
  const int64_t rows = d->rows, cols = d->cols;
  snapshot(env, lp, w);
  zeit_timer_start(env, &w->timer);
  mipheur_link->heurmgr_randstate_init(env, &w->random);
  w->node_obj = -1e37;
  w->ncols = d->cols;
  mip_resetneighbourrates(w);
  w->node_stride = 1;
  w->minus89 = -1;
  for (int64_t &v : w->minus108) v = -1;
  w->minus125 = -1e75;
  w->agree_seen = -1;
  w->threads = par_threads_for(env, 3, &w->parallel_mode);

  const int32_t nsos = d->sos != nullptr ? d->sos->count : 0;
  int32_t nonc = 0;
  if (d->ctype != nullptr)
    for (int32_t j = 0; j < d->cols; ++j) nonc += d->ctype[j] != 'C';
  // With 3 columns of a type other than C and 5 sets this is 5. A problem with neither still gets
  // 1, so the arrays per type entry are never empty.
  w->ntypes = nonc > nsos ? nonc : nsos;
  if (w->ntypes < 1) w->ntypes = 1;
  // The conflict state is made on first use. Benders decomposition keeps
  // its per-thread copies of the subproblems with its candidate check; the
  // root and node cut loops of a master's search point the Benders member
  // at the thread's copy, which the context never owns.
  // The scratch blocks serve the worker's column vectors, which span the
  // structural columns (w->ncols); range columns of ranged rows are not
  // among them, and the cache refuses any other length.
  if (miptmp_init(env, w, d->rows, d->cols, nsos) != 0) return 1001;
  mipbdchg_initempty(&w->bc90);
  mipbdchg_initempty(&w->bc94);
  mipbdchg_initempty(&w->bc98);
  // Indicator constraints get their implication list and column marks.
  const int64_t nind = constraints_ind_count(lp);
  if (nind > 0) {
    // The range test runs before the narrowing cast: two entries per indicator constraint must fit
    // a 32-bit count.
    if (2 * nind > INT32_MAX || mipbdchg_reserve(env, &w->bc98, int32_t(2 * nind)) != 0) return 1001;
    w->indcols = static_cast<int32_t *>(zlvsys_calloc(env->allocator, size_t(cols > 0 ? cols : 1), sizeof(int32_t)));
    if (w->indcols == nullptr) return 1001;
  }
  if (mipbdchg_reserve(env, &w->bc90, w->ntypes) != 0) return 1001;

  // Summed in 64 bits and checked before narrowing. With 100 rows, 2 sets, 3 indicators and 1
  // quadratic constraint it is 200 + 2 + 2 + 6 + 1 = 211.
  const int64_t slots_a = 2 * rows + 2 + nsos + 2 * nind + load_link_qc_count(lp);
  if (slots_a > INT32_MAX) return 1001;
  w->slots_a = int32_t(slots_a);
  w->slots_b = int32_t(2 * cols);
  bool ok = true;
  w->x = arr<double>(env, cols, &ok);
  w->colwork = arr<double>(env, cols, &ok);
  w->typeints = arr<int32_t>(env, w->ntypes, &ok);
  for (void *&p : w->typework) p = arr<double>(env, w->ntypes, &ok);
  w->colmark_neg = arr<int64_t>(env, cols, &ok);
  w->colmark_zero = arr<int64_t>(env, cols, &ok);
  for (double *&p : w->colval) p = arr<double>(env, cols, &ok);
  w->lp_probe_marks = arr<int32_t>(env, cols + rows, &ok);
  w->lp_probe_len = cols + rows <= INT32_MAX ? int32_t(cols + rows) : 0;
  w->col_zero = arr<int32_t>(env, cols, &ok);
  for (int32_t *&p : w->arr_a) p = arr<int32_t>(env, w->slots_a, &ok);
  for (int32_t *&p : w->arr_b) p = arr<int32_t>(env, w->slots_b, &ok);
  // Must precede the loop below, which would otherwise write through a null array.
  if (!ok) return 1001;
  for (int64_t j = 0; j < cols; ++j) w->colmark_neg[j] = -1;
  // Tests the adjusted selection, not the parameter, so an automatic choice that became 2 or 4
  // gets these arrays too. The row arrays span the row capacity rather than the current row count.
  if (w->var_select == 2 || w->var_select == 3 || w->var_select == 4) {
    w->rowcap_sel = d->rowcap;
    for (void *&p : w->rowsel) p = arr<double>(env, d->rowcap, &ok);
    for (void *&p : w->typesel) p = arr<double>(env, w->ntypes, &ok);
    if (!ok) return 1001;
  }
  detmt_charge(env, 4 * uint64_t(cols));
  return 0;
}

}  // namespace

void mip_resetneighbourrates(MipWorkerContext *w) {
  for (int k = 0; k < 49; ++k) {
    w->fixrate[k] = (k >= 19 && k <= 22) ? 0.0 : 0.8;
    w->fixstep[k] = 0.15;
  }
}

// Without a pool the worker's state is dropped and the result is 0; with one the state is fetched
// and then grown to the pool. A null state is reported as 1001.
int mip_syncconflictstate(ZLVENV *env, MipSearchState *state, MipWorkerContext *ctx) {
  auto *pool = state != nullptr ? static_cast<ConflictPool *>(state->conflicts) : nullptr;
  if (pool == nullptr) {
    auto *cs = static_cast<ConflictState *>(ctx->conflict_pool);
    mipbb_link->mipconflict_state_free(env, &cs);
    ctx->conflict_pool = nullptr;
    return 0;
  }
  ConflictState *cs = mipbb_link->mipconflict_worker_state(env, ctx, pool);
  return cs != nullptr ? mipbb_link->mipconflict_state_grow(env, cs, pool) : 1001;
}

// Also takes a half-built context, relying on the members not yet reached being zero. The
// working_cols argument is the vector length given to the scratch cache when borrowed vectors go
// back.
void mip_freeworkerctx(ZLVENV *env, MipWorkerContext **slot, int32_t working_cols) {
  if (slot == nullptr || *slot == nullptr) return;
  Allocator *a = env->allocator;
  MipWorkerContext *w = *slot;
  mipbbvar_samenode_free(env, &w->samenode);
  mipbbvar_cands_free(env, &w->cands);
  zlvsys_free(a, &w->dualsplit_down);
  zlvsys_free(a, &w->dualsplit_up);
  zlvsys_free(a, &w->x);
  zlvsys_free(a, &w->bqp_stable);
  zlvsys_free(a, &w->orbit_probed);
  zlvsys_free(a, &w->colwork);
  for (void *&p : w->rowsel) zlvsys_free(a, &p);
  for (void *&p : w->typesel) zlvsys_free(a, &p);
  for (void *&p : w->null71) zlvsys_free(a, &p);
  zlvsys_free(a, &w->typeints);
  for (void *&p : w->typework) zlvsys_free(a, &p);
  zlvsys_free(a, &w->colmark_neg);
  zlvsys_free(a, &w->colmark_zero);
  for (double *&p : w->colval) zlvsys_free(a, &p);
  zlvsys_free(a, &w->indcols);
  mipbdchg_freearrays(env, &w->bc90);
  mipbdchg_free(env, &w->bc93);
  mipbdchg_freearrays(env, &w->bc94);
  mipbdchg_free(env, &w->bc97);
  mipbdchg_freearrays(env, &w->bc98);
  zlvsys_free(a, &w->owned126);
  zlvsys_free(a, &w->lp_probe_marks);
  w->lp_probe_len = 0;
  zlvsys_free(a, &w->col_zero);
  zlvsys_free(a, &w->basis_cstat);
  zlvsys_free(a, &w->basis_rstat);
  // The capacity goes into this call, so it is zeroed only afterwards.
  mipbrnch_freebranches(env, &w->user_children, w->user_child_cap);
  w->user_child_cap = w->user_child_count = 0;
  mipcpool_freecutlist(env, &w->user_local_cuts);
  mipbdchg_free(env, &w->orig_bounds);
  for (int32_t *&p : w->arr_a) zlvsys_free(a, &p);
  for (int32_t *&p : w->arr_b) zlvsys_free(a, &p);
  if (w->scratch != nullptr) {
    // Borrowed vectors are handed back before their cache is freed, slots 0 to 3 as doubles and 4
    // to 7 as 32-bit integers.
    for (int k = 0; k < 4; ++k)
      miptmp_return_dbl(w, reinterpret_cast<double **>(&w->scratch_borrowed[k]), working_cols);
    for (int k = 4; k < 8; ++k)
      miptmp_return_int(w, reinterpret_cast<int32_t **>(&w->scratch_borrowed[k]), working_cols);
    auto *cache = static_cast<MipScratchCache *>(w->scratch);
    miptmp_free(env, &cache);
    w->scratch = nullptr;
  }
  // Stands outside the test above, so slots still set are freed directly even when there is no
  // scratch cache.
  for (void *&p : w->scratch_borrowed) zlvsys_free(a, &p);
  mipbdchg_free(env, &w->bc119);
  mipbb_link->mipminip_free_node_data(env, &w->nodeprop);
  {
    // An untyped member is freed through a typed local copy, which leaves the member itself
    // unchanged; hence the clearing after each such free.
    auto *cs = static_cast<ConflictState *>(w->conflict_pool);
    mipbb_link->mipconflict_state_free(env, &cs);
    w->conflict_pool = nullptr;
  }
  mipbb_link->mipconflict_row_clauses_free(env, &w->row_clauses);
  mipbb_link->mipminip_node_presolve_free(env, &w->nodepresolve);
  // The node's local implication list and the children's list that
  // branching builds.
  auto *limp = static_cast<LocalImplicationList *>(w->localimpl92);
  miplimp_free(env, &limp);
  w->localimpl92 = nullptr;
  auto *child_impl = static_cast<LocalImplicationList *>(w->localimpl96);
  miplimp_free(env, &child_impl);
  w->localimpl96 = nullptr;
  auto *pimp = static_cast<PendingImplicationList *>(w->pending_impl);
  miplimp_pending_free(env, &pimp);
  w->pending_impl = nullptr;
  miplimp_free_posmap(env, &w->impl_posmap);
  // The node's local cut list, the children's list that branching builds,
  // and the pending local cuts of the cut loop.
  auto *lcuts = static_cast<LocalCutList *>(w->localcuts91);
  miplclst_free(env, &lcuts);
  w->localcuts91 = nullptr;
  auto *child_cuts = static_cast<LocalCutList *>(w->localcuts95);
  miplclst_free(env, &child_cuts);
  w->localcuts95 = nullptr;
  auto *pending = static_cast<CutList *>(w->cutlist);
  mipcpool_freecutlist(env, &pending);
  w->cutlist = nullptr;
  // The conflict-column and branch-record pointers are never made: they
  // stay null. The Benders member points at a record the context does not
  // own.
  zlvsys_free(a, slot);
}

int mip_buildworkerctx(ZLVENV *env, ZLVLP *lp, MipWorkerContext **out) {
  *out = nullptr;
  if (!ouris_is_problem(lp) || lp->lpdata == nullptr) return 1004;
  const int synced = cache_sync_lp(env, lp);
  // Brings pending changes into the LP data before sizes are read from it; an error code from here
  // goes back unchanged.
  if (synced != 0) return synced;
  // The zero fill is what lets the cleanup below run at whichever step build stops.
  auto *w = static_cast<MipWorkerContext *>(zlvsys_calloc(env->allocator, 1, sizeof(MipWorkerContext)));
  if (w == nullptr) return 1001;
  const int s = build(env, lp, w);
  if (s != 0) {
    mip_freeworkerctx(env, &w, lp->lpdata->wcols);
    return s;
  }
  *out = w;
  return 0;
}

int mip_newworkerctx(ZLVENV *env, ZLVLP *lp) {
  if (!ouris_is_problem(lp) || lp->mipdata == nullptr || lp->lpdata == nullptr) return 1004;
  const int synced = cache_sync_lp(env, lp);
  if (synced != 0) return synced;
  MipData *b = lp->mipdata;
  // Freed only once the checks and the sync have passed, so an earlier error leaves the old
  // context in place. If the build then fails, the member is null, because the constructor clears
  // it first.
  mip_freeworkerctx(env, &b->worker, lp->lpdata->wcols);
  return mip_buildworkerctx(env, lp, &b->worker);
}
