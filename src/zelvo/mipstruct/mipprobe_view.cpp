/*
 * Assembles the view that probing works through, from the LP's data and the slots of the search
 * state. Much of the view is borrowed pointers; computed arrays live in the vectors of
 * ProbeViewData, which must outlive the view and must not be resized while it is in use. The build
 * settles matrix, bounds and tables first, may then swap in a reduced column copy with row
 * clauses, and computes activities last. Conflict clauses are attached by a separate call after
 * the build, since the build starts from a blank view.
 */
#include "zelvo/mipstruct/mipprobe_view.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipzbest.h"
#include "zelvo/mipstruct/mipcliq.h"
#include "zelvo/mipstruct/mipgublink.h"
#include "zelvo/mipstruct/mipimpl.h"
#include "zelvo/mipstruct/mipminip.h"
#include "zelvo/mipstruct/mipconflict.h"
#include "zelvo/mipstruct/mipvargcd.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/runtime/detmt.h"

namespace {

// Room for the bound events of clause propagation and the fixings taken
// back from them (2 x ncols + 2 each); made once per view. 0 or 1001.
int clause_storage(ProbeViewData *data) {
  ProbeView &v = data->view;
  // Row clauses and conflict clauses share this storage, so whichever is attached second finds it
  // ready.
  if (v.cevents != nullptr) return 0;
  const size_t e = 2 * size_t(v.ncols) + 2;
  try {
    data->cev_ring.assign(e, 0);
    data->cev_marks.assign(e, 0);
    data->ckeep.assign(e, 0);
    data->cold.assign(e, 0.0);
    data->ckeepval.assign(e, 0.0);
  } catch (const std::bad_alloc &) {
    return 1001;
  }
  // The view's pointers are set only after all the allocations have succeeded, so a non-null
  // cevents means that the whole set is there. With 10 columns each array has 22 entries.
  mipqueue_init(&data->cevents, int32_t(e), data->cev_ring.data(), data->cev_marks.data(), detmt_dummy_clock());
  v.cevents = &data->cevents;
  v.cold = data->cold.data();
  v.ckeep = data->ckeep.data();
  v.ckeepval = data->ckeepval.data();
  return 0;
}

// The long cover and partition rows go to the worker's row-clause state
// and the matrix becomes the column copy without them and the packing rows
// (the clique rule propagates those), when the search state holds the
// pool, its clause-to-row map, the row kinds and a column copy that matches
// the row-wise matrix, and the clique table has its occurrence lists.
// Otherwise the view keeps the model's matrix. 0 or 1001.
int attach_row_clauses(ZLVENV *env, MipSearchState *st, MipWorkerContext *worker, ProbeViewData *data) {
  ProbeView &v = data->view;
  const int32_t n = v.ncols, m = v.nrows;
  const auto *beg = static_cast<const int64_t *>(st->slots[MIPSLOT_NODEPROP_COLBEG].data);
  const auto *ind = static_cast<const int32_t *>(st->slots[MIPSLOT_NODEPROP_COLIND].data);
  const auto *val = static_cast<const double *>(st->slots[MIPSLOT_NODEPROP_COLVAL].data);
  const auto *kinds = static_cast<const int32_t *>(st->slots[MIPSLOT_ROWCLASS].data);
  const auto *map = static_cast<const int32_t *>(st->slots[MIPSLOT_CONFLICT_AUX].data);
  const CliqueTable *ct = mipcliq_resolve(v.main_cliques);
  if (beg == nullptr || ind == nullptr || val == nullptr || kinds == nullptr || map == nullptr || ct == nullptr ||
      ct->occ0 == nullptr)
    return 0;
  // The copy holds exactly the entries of the rows propagated one by one.
  int64_t kept = 0;
  // Checks that the column copy was made for this same split of the rows. If rows of 3 and 5
  // entries are propagated one by one and a row of 40 is not, kept is 8, and a copy that ends at
  // any other count is refused.
  for (int32_t i = 0; i < m; ++i)
    if (mipminip_row_is_propagated(kinds[i], v.rowend[i] - v.rowbeg[i])) kept += v.rowend[i] - v.rowbeg[i];
  detmt_charge(env, uint64_t(m) + 1);
  if (beg[0] != 0 || beg[n] != kept) return 0;
  ConflictPool *pool = nullptr;
  ConflictState *state = nullptr;
  const uint8_t *side = nullptr;
  int s = mipconflict_row_clauses(env, worker, st, m, n, &pool, &state, &side);
  // No state without an error is a normal outcome: the view stays on the model's matrix and 0 is
  // returned.
  if (s != 0 || state == nullptr) return s;
  try {
    data->colcnt.resize(size_t(n) + 1);
  } catch (const std::bad_alloc &) {
    return 1001;
  }
  // The copy has only column starts, while the view wants a count per column, so the counts are
  // taken from neighbouring starts.
  for (int32_t j = 0; j < n; ++j) data->colcnt[size_t(j)] = int32_t(beg[j + 1] - beg[j]);
  s = clause_storage(data);
  if (s != 0) return s;
  // The matrix is switched only now, when nothing that can fail is left. An earlier return
  // therefore never leaves the view with the reduced matrix but without the clauses that cover its
  // missing rows.
  v.colbeg = beg;
  v.colcnt = data->colcnt.data();
  v.colind = ind;
  v.colval = val;
  v.cenv = env;
  v.rcpool = pool;
  v.rcstate = state;
  v.rcmap = map;
  mipconflict_state_compare(env, state, nullptr, v.lb, v.ub);
  return 0;
}

}  // namespace

void mipprobe_setup_objective_row(ZLVENV *env, const ZLVLP *lp, ProbeView *v, const MipSearchState *st) {
  // Reset first, so that a repeated call on the same view drops old limits even when the row is
  // not used this time. The caller must have set objlen and ncols.
  v->objlo = -1e75;
  v->objup = 1e75;
  v->obj_active = 0;
  // The cutoff row is used when the objective is short and the incumbent
  // store knows the objective's lattice step.
  const MipIncumbentStore *inc = st->incumbent;
  // The length limit is 1000 entries up to 10000 columns and a tenth of the columns beyond that,
  // so 5000 entries for 50000 columns.
  if (zlvparams_int_or(env, 2112, 1) != 0 && zlvparams_int_or(env, 2114, 0) == 0 && !ouris_is_qcp(lp) &&
      !ouris_is_qp(lp) && double(v->objlen) <= std::max(1000.0, 0.1 * v->ncols) && inc != nullptr &&
      inc->objective_step != 0.0) {
    double b = mipincum_get_cutoff_locked(env, const_cast<MipIncumbentStore *>(inc));
    // Values from 1e20 up in size are mapped to the 1e75 used here for no limit. The row is
    // switched on only if at least one of its two sides is finite.
    if (b >= 1e20) b = 1e75;
    double c = st->tracker != nullptr ? st->tracker->own : -1e75;
    if (c <= -1e20) c = -1e75;
    if (!(b == 1e75 && c == -1e75)) {
      v->objup = b;
      v->objlo = c;
      v->obj_active = 1;
    }
  }
}

// Fills data->view for the given bounds, or for the global ones where lb or ub is null. A nonzero
// ensure_lists completes the clique lists and lets the view write to the clique, implication and
// aggregation tables; a non-null worker asks for row clauses. Returns 0, 1004 if the row-wise
// matrix is absent or has other dimensions, or the error of a helper.
int mipprobe_view_build(ZLVENV *env, ZLVLP *lp, MipSearchState *st, ProbeViewData *data, double *lb, double *ub,
                        int ensure_lists, MipWorkerContext *worker) {
  LpData *d = lp->lpdata;
  const int32_t n = d->cols, m = d->rows;
  ProbeView &v = data->view;
  // Clears pointers from an earlier build, including attached conflict states and clause storage,
  // which have to be set up again.
  v = ProbeView{};
  const auto *rb = static_cast<const int64_t *>(st->slots[MIPSLOT_PROP_ROWBEG].data);
  const auto *re = static_cast<const int64_t *>(st->slots[MIPSLOT_PROP_ROWEND].data);
  const auto *ri = static_cast<const int32_t *>(st->slots[MIPSLOT_PROP_ROWIND].data);
  const auto *rv = static_cast<const double *>(st->slots[MIPSLOT_PROP_ROWVAL].data);
  if (rb == nullptr || re == nullptr || ri == nullptr || rv == nullptr || st->prop_rows != m || st->prop_cols != n)
    return 1004;
  v.ncols = n;
  v.nrows = m;
  // These are the model's own columns; attach_row_clauses may replace them further down.
  v.colbeg = d->matbeg;
  v.colcnt = d->matcnt;
  v.colind = d->matind;
  v.colval = d->matval;
  v.rowbeg = rb;
  v.rowend = re;
  v.rowind = ri;
  v.rowval = rv;
  v.rhs = d->rhs;
  v.sense = d->sense;
  const char *types = static_cast<const char *>(st->slots[MIPSLOT_CTYPE].data);
  // Types come from the search state if it has them, then from the model; with neither, the
  // columns are all taken as continuous.
  v.ctype = types != nullptr ? types : d->ctype;
  if (v.ctype == nullptr) {
    data->ctype_copy.assign(size_t(n), 'C');
    v.ctype = data->ctype_copy.data();
  }
  v.slottype = static_cast<const char *>(st->slots[MIPSLOT_CTYPE_EXT].data);
  const VarLattice *lat = mipvargcd_state_table(st);
  // A table with fewer entries than columns is ignored, since it would be read past its end.
  v.lattice = lat != nullptr && lat->count >= n ? lat->entries : nullptr;
  v.lb = lb != nullptr ? lb : st->glb;
  v.ub = ub != nullptr ? ub : st->gub;
  // Row ranges over the global bounds; GUB-linked rows take the rule of the links.
  data->range.resize(size_t(m) + 1);
  mipminip_row_ranges(m, rb, re, ri, rv, st->glb, st->gub, data->range.data());
  v.gub = static_cast<const GubLinks *>(st->slots[MIPSLOT_GUBLINKS].data);
  // Links made for other dimensions are dropped, and the scratch array is then not set up either.
  if (v.gub != nullptr && v.gub->nlinks > 0 && v.gub->nrows == m && v.gub->ncols == n) {
    for (int32_t i = 0; i < m; ++i)
      if (v.gub->row_link[i] >= 0) data->range[size_t(i)] = 1e76;
    data->scratch.assign(size_t(n) + 1, 0);
    v.scratch = data->scratch.data();
  } else {
    v.gub = nullptr;
  }
  v.range = data->range.data();
  // Objective row in minimisation form.
  v.objlen = st->objrow_len;
  v.objind = static_cast<const int32_t *>(st->slots[MIPSLOT_PROP_OBJIND].data);
  v.objval = static_cast<const double *>(st->slots[MIPSLOT_PROP_OBJVAL].data);
  v.objconst = st->obj_constant;
  v.objlo = -1e75;
  v.objup = 1e75;
  if (v.objind != nullptr && v.objval != nullptr && v.objlen > 0) {
    data->objcoef.assign(size_t(n), 0.0);
    double range = 0;
    for (int32_t k = 0; k < v.objlen; ++k) {
      const int32_t j = v.objind[k];
      if (j < 0 || j >= n) continue;
      data->objcoef[size_t(j)] = v.objval[k];
      // The largest change a single column can make to the objective, capped at 1e20 for unbounded
      // columns. Coefficient 3 over [0, 4] and -5 over [0, 1] give 12 and 5, so the range is 12.
      range = std::max(range, std::min(1e20, std::fabs(v.objval[k] * (st->gub[j] - st->glb[j]))));
    }
    v.objcoef = data->objcoef.data();
    v.objrange = range;
    mipprobe_setup_objective_row(env, lp, &v, st);
  } else {
    v.objlen = 0;
  }
  // Special ordered sets.
  if (d->sos != nullptr && d->sos->count > 0) {
    v.nsos = d->sos->count;
    v.sostype = d->sos->types;
    v.sosbeg = d->sos->begins;
    v.sosmem = d->sos->members;
    v.colsosbeg = static_cast<const int64_t *>(st->slots[MIPSLOT_PROP_SOSBEG].data);
    v.colsosind = static_cast<const int32_t *>(st->slots[MIPSLOT_PROP_SOSIND].data);
    // The sets are usable only with the lists from column to set; without them the count goes to
    // 0, which hides the set arrays assigned above.
    if (v.colsosbeg == nullptr || v.colsosind == nullptr) {
      v.nsos = 0;
      v.colsosbeg = nullptr;
      v.colsosind = nullptr;
    }
  }
  // Single-variable indicator constraints by binary column.
  const IndicatorSet *is = d->indset;
  if (is != nullptr && is->count > 0 && is->indcol != nullptr && is->lincol != nullptr && is->state != nullptr) {
    // Groups the constraints by binary column with a counting pass, running sums and a filling
    // pass. For 3 columns and constraints on columns 2, 0, 2 the starts become 0, 1, 1, 3.
    data->indbeg.assign(size_t(n) + 1, 0);
    for (int32_t k = 0; k < is->count; ++k) {
      const int32_t b = is->indcol[k];
      if (b >= 0 && b < n && (is->state[k] == 1 || is->state[k] == -1)) ++data->indbeg[size_t(b) + 1];
    }
    for (int32_t j = 0; j < n; ++j) data->indbeg[size_t(j) + 1] += data->indbeg[size_t(j)];
    const size_t total = size_t(data->indbeg[size_t(n)]);
    data->indact.resize(total + 1);
    data->indtarget.resize(total + 1);
    data->indsense.resize(total + 1);
    data->indrhs.resize(total + 1);
    // A separate cursor per column moves during the fill, so indbeg keeps the starts.
    std::vector<int64_t> fill(data->indbeg.begin(), data->indbeg.end() - 1);
    for (int32_t k = 0; k < is->count; ++k) {
      const int32_t b = is->indcol[k];
      // Must accept exactly what the counting pass accepted, or entries would run into the next
      // column's range.
      if (!(b >= 0 && b < n && (is->state[k] == 1 || is->state[k] == -1))) continue;
      const size_t p = size_t(fill[size_t(b)]++);
      data->indact[p] = is->state[k];
      data->indtarget[p] = is->lincol[k];
      data->indsense[p] = is->sense[k];
      data->indrhs[p] = is->rhs[k];
    }
    v.indbeg = data->indbeg.data();
    v.indact = data->indact.data();
    v.indtarget = data->indtarget.data();
    v.indsense = data->indsense.data();
    v.indrhs = data->indrhs.data();
  }
  // Tables.
  auto *cliques = static_cast<CliqueTable *>(st->cliques);
  if (cliques != nullptr && mipcliq_resolve(cliques)->ncols == n) {
    // The lists have to exist before the exclusion marks and attach_row_clauses, as both look at
    // occ0.
    if (ensure_lists != 0) {
      const int s = mipcliq_ensure_lists(env, mipcliq_resolve(cliques));
      if (s != 0) return s;
    }
    v.main_cliques = cliques;
    // Only a table without a parent may be extended through the view. With own_cliques null,
    // mipprobe_probe_column stores no pairs; own_impl and forest work the same way for their
    // tables.
    v.own_cliques = cliques->parent == nullptr && ensure_lists != 0 ? cliques : nullptr;
  }
  auto *impl = static_cast<ImplicationTable *>(st->slots[MIPSLOT_IMPLICATIONS].data);
  if (impl != nullptr && impl->ncols == n && impl->nrows == m) {
    v.main_impl = impl;
    v.own_impl = ensure_lists != 0 ? impl : nullptr;
  }
  v.forest = ensure_lists != 0 ? st->aggforest : nullptr;
  // Literal-exclusion marks: a literal with no clique and no indicator is
  // never queued for the clique and indicator rules.
  data->excluded.assign(2 * size_t(n), 1);
  const CliqueTable *ct = mipcliq_resolve(v.main_cliques);
  for (int32_t j = 0; j < n; ++j) {
    if (v.ctype[j] != 'B') continue;
    for (int side = 0; side < 2; ++side) {
      bool used = ct != nullptr && ct->occ0 != nullptr && (side == 0 ? ct->occ_count0[j] : ct->occ_count1[j]) > 0;
      if (!used && v.indbeg != nullptr)
        for (int64_t p = v.indbeg[j]; p < v.indbeg[j + 1] && !used; ++p)
          used = v.indact[p] == (side == 0 ? -1 : 1);
      if (used) data->excluded[size_t(side == 0 ? j : n + j)] = 0;
    }
  }
  v.excluded = data->excluded.data();
  // Needs the bounds and the clique table set above, and comes before the activities so that they
  // are computed on the finished view.
  if (worker != nullptr) {
    const int s = attach_row_clauses(env, st, worker, data);
    if (s != 0) return s;
  }
  // Activities.
  data->minact.resize(size_t(m) + 1);
  data->maxact.resize(size_t(m) + 1);
  data->mininf.resize(size_t(m) + 1);
  data->maxinf.resize(size_t(m) + 1);
  v.minact = data->minact.data();
  v.maxact = data->maxact.data();
  v.mininf = data->mininf.data();
  v.maxinf = data->maxinf.data();
  mipprobe_row_activities(&v, static_cast<const int32_t *>(st->slots[MIPSLOT_ROWCLASS].data));
  return 0;
}

// A result of 0 does not mean that anything was attached: a null, empty or differently sized pool
// or state is passed over and cstate stays as it was. Call it after mipprobe_view_build, which
// would wipe the attachment.
int mipprobe_view_attach_conflicts(ZLVENV *env, ProbeViewData *data, ConflictPool *pool, ConflictState *state) {
  ProbeView &v = data->view;
  if (pool == nullptr || state == nullptr || mipconflict_pool_count(pool) == 0 || state->ncols != v.ncols ||
      pool->ncols != v.ncols)
    return 0;
  const int s = clause_storage(data);
  if (s != 0) return s;
  v.cenv = env;
  v.cpool = pool;
  v.cstate = state;
  mipconflict_state_compare(env, state, nullptr, v.lb, v.ub);
  return 0;
}

// Takes the snapshot at the view's bounds as they stand now, for whichever clause states are
// attached. Both ways of attaching also set cenv, which supplies the clock here.
void mipprobe_view_conflicts_seen(ProbeViewData *data) {
  ProbeView &v = data->view;
  if (v.cstate != nullptr) mipconflict_state_snapshot(v.cstate, v.lb, v.ub, detmt_env_clock(v.cenv));
  if (v.rcstate != nullptr) mipconflict_state_snapshot(v.rcstate, v.lb, v.ub, detmt_env_clock(v.cenv));
}
