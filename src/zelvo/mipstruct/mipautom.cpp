// Detection entries and the symmetric fixing of the root.
#include "zelvo/mipstruct/mipautom.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "zelvo/env/callback.h"
#include "zelvo/env/env.h"
#include "zelvo/env/limits.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/mipbbbound.h"
#include "zelvo/mip/mipbbusr.h"
#include "zelvo/mip/mipbbvar.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/model/load.h"
#include "zelvo/model/load_link.h"
#include "zelvo/model/ouris.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

// Finds symmetries of a model through the coloured graph of its data and uses the resulting block
// structures to fix columns at the root. The detection entries differ in the data they read and
// the results they extract, but all build a graph, set up a workspace on it and release both when
// the scope ends. mipautom_root_step drives the MIP side: mipautom_detect leaves a record with the
// problem, the record is read back, and mipautom_apply passes it with the search state's global
// bounds to mipautom_apply_bounds. Detection must therefore come before fixing. A graph build that
// declines with -1 counts as no symmetry, not as an error.
struct RowCopy {
  std::vector<int64_t> beg, end;
  std::vector<int32_t> ind, cnt;
  std::vector<double> val;
};

// Counts the entries per row, turns the counts into offsets, then scatters the columns in
// ascending order, so each row's indices come out ascending as well. With row counts 2, 0, 3 the
// rows begin at 0, 2, 2 and the copy holds 5 entries.
void transpose(const SymmGraphInput &in, RowCopy *rc) {
  const int32_t m = in.nrows;
  rc->cnt.assign(size_t(m), 0);
  for (int32_t j = 0; j < in.ncols; ++j)
    for (int64_t e = in.matbeg[j]; e < in.matend[j]; ++e)
      if (in.matind[e] >= 0 && in.matind[e] < m) ++rc->cnt[size_t(in.matind[e])];
  rc->beg.assign(size_t(m), 0);
  rc->end.assign(size_t(m), 0);
  int64_t s = 0;
  for (int32_t i = 0; i < m; ++i) {
    // end starts equal to beg and serves as the row's write cursor in the scatter pass; after the
    // last entry it has reached the true row end.
    rc->beg[size_t(i)] = rc->end[size_t(i)] = s;
    s += rc->cnt[size_t(i)];
  }
  rc->ind.resize(size_t(s));
  rc->val.resize(size_t(s));
  for (int32_t j = 0; j < in.ncols; ++j)
    for (int64_t e = in.matbeg[j]; e < in.matend[j]; ++e) {
      const int32_t i = in.matind[e];
      // This must skip exactly the entries the counting pass skipped, because ind and val were
      // sized from those counts.
      if (i < 0 || i >= m) continue;
      const int64_t k = rc->end[size_t(i)]++;
      rc->ind[size_t(k)] = j;
      rc->val[size_t(k)] = in.matval[e];
    }
}

// Hands the graph builder a row-wise copy, so that it works in row mode,
// when memory emphasis is off and there are at least as many columns as
// rows; rc holds the copy for as long as in is used.
void attach_row_copy(ZLVENV *env, SymmGraphInput *in, RowCopy *rc) {
  if (in->rbeg != nullptr || in->ncols < in->nrows || zlvparams_int_or(env, ZLV_PARAM_MEMORYEMPHASIS, 0) != 0) return;
  // Without memory for the copy the graph is built in column mode.
  try {
    transpose(*in, rc);
  } catch (const std::bad_alloc &) {
    *rc = RowCopy{};
    return;
  }
  // The pointers are set after the whole copy succeeded, so the input never refers to a partial
  // one. They point into the vectors of rc, which must not be resized or destroyed while the input
  // is in use.
  in->rbeg = rc->beg.data();
  in->rend = rc->end.data();
  in->rind = rc->ind.data();
  in->rval = rc->val.data();
  in->rcnt = rc->cnt.data();
  // The work goes to the deterministic clock: 5 entries in 3 rows are charged as 2 * 5 + 3 = 13.
  detmt_charge(env, uint64_t(2 * rc->ind.size()) + uint64_t(in->nrows));
}

}  // namespace

int mipautom_search_graph(ZLVENV *env, SymmetryGraph *g, int32_t nrows, const char *types, int32_t mode,
                          int32_t verbose, GeneratorList *list, GeneratorList *full, int64_t budget,
                          double *log10order) {
  // The output is zeroed before anything can fail, so a caller reads 0 on each error path.
  if (log10order != nullptr) *log10order = 0;
  SymmetrySearch *s = mipautom_search_new(env, g, nrows, types, mode);
  if (s == nullptr) return 1001;
  // The guard releases the workspace on every later return; list and full stay with the caller.
  AtScopeEnd free_search{[&] { mipautom_search_free(env, &s); }};
  s->level_param = zlvparams_int_or(env, ZLV_PARAM_SYMMETRY, -1);
  s->verbose = verbose;
  int st = 0;
  // Each requested list is sized by the graph's vertex counts before the search writes to it. A
  // failed initialisation skips the remaining steps and its status is returned.
  if (list != nullptr) {
    s->genlist = list;
    st = mipautom_genlist_init(env, list, g->ncolvert, g->nrowvert, g->nvert);
  }
  if (st == 0 && full != nullptr) {
    s->fulllist = full;
    st = mipautom_genlist_init(env, full, g->ncolvert, g->nrowvert, g->nvert);
  }
  if (st == 0) st = mipautom_report(env, s, g->colour, budget);
  // The group order is computed from the workspace, so it has to be read before the guard frees
  // it.
  if (log10order != nullptr && st == 0) *log10order = mipautom_group_log10(s);
  return st;
}

// Works on a marked copy of the column types, builds the graph with fraction 1.0 and runs a mode 1
// search with a budget argument of 0. The caller's input structure is left unmodified.
int mipautom_detect_data(ZLVENV *env, const SymmGraphInput *in, int32_t verbose, GeneratorList *list,
                         double *log10order) {
  if (log10order != nullptr) *log10order = 0;
  int st = 0;
  char *types = mipautom_mark_column_types(env, in->ncols, in->types, in->sos, in->ind, &st);
  if (types == nullptr) return 1001;
  // A shallow copy: only the types pointer is replaced, the other arrays are still the caller's
  // and must stay alive during the call.
  SymmGraphInput g_in = *in;
  g_in.types = types;
  SymmetryGraph *g = nullptr;
  AtScopeEnd free_graph{[&] {
    mipautom_graph_free(env, &g);
    zlvsys_free(env->allocator, &types);
  }};
  st = mipautom_build_graph(env, &g_in, 1.0, &g);
  if (st == -1) st = 0;
  // Without a graph there is nothing to search; the call succeeds and list is not initialised
  // here.
  if (st == 0 && g != nullptr) {
    if (verbose) message_printf(env, env_results_channel(env), "Detecting symmetries...\n");
    st = mipautom_search_graph(env, g, in->nrows, types, 1, verbose, list, nullptr, 0, log10order);
  }
  return st;
}

// Takes one of two routes: generators saved by presolve are mapped and stored directly, otherwise
// the problem's arrays are gathered into a SymmGraphInput, searched, and the generators handed to
// the store.
int mipautom_detect(ZLVENV *env, ZLVLP *lp, MipSearchState *state) {
  if (env == nullptr || lp == nullptr || lp->lpdata == nullptr) return 1009;
  // The generators the symmetry step of presolve kept for this problem,
  // renumbered, instead of a search.
  ZLVLP *origin = lp->self2 != lp ? lp->self2 : nullptr;
  PresolveState *ops = origin != nullptr ? origin->presolve : nullptr;
  // The saved generators are used only if the presolve state's presolved problem is this very lp,
  // since their column numbers are translated to that problem.
  if (ops != nullptr && ops->presolved == lp && ops->symmetry_rec != nullptr && ops->symmetry_rec->count > 0) {
    int st = mipautom_map_generators(env, ops, ops->symmetry_rec);
    if (st == 0) st = mipautom_store_saved_generators(env, ops->symmetry_rec, lp);
    // The saved list is released whether or not mapping and storing succeeded, and the function
    // returns without falling back to a search.
    mipautom_free_symmetry(env, &ops->symmetry_rec);
    if (st == -1) st = 0;
    return callback_map_lp_status_to_mip(st);
  }
  const LpData *d = lp->lpdata;
  // Quadratic objectives, quadratic constraints and a MIP attachment also end detection with
  // status 0 and no search.
  if (ouris_is_qp(lp) || ouris_is_qcp(lp) || ouris_has_mip_attachment(lp)) return 0;
  // Nor with general constraints, which the graph does not carry (a
  // permutation found could break them), or semi-continuous columns, whose
  // domain {0} and [lb, ub] is not the box the symmetric fixings reason on.
  if (ouris_has_gc_or_semicont(lp, detmt_env_clock(env))) return 0;
  const int32_t n = d->cols, m = d->rows;
  int64_t nz = 0;
  for (int32_t j = 0; j < n; ++j) nz += d->matcnt[j] > 0 ? d->matcnt[j] : 0;
  // Fewer than two columns, two rows or three entries are not worth a graph. Negative column
  // counts were added as 0, so they cannot lower the total.
  if (n < 2 || m < 2 || nz < 3) return 0;
  std::vector<int64_t> matend(static_cast<size_t>(n));
  // A column with count 0 or less gets an end at or before its start, so loops from start to end
  // pass over it.
  for (int32_t j = 0; j < n; ++j) matend[size_t(j)] = d->matbeg[j] + d->matcnt[j];
  SymmGraphInput in{};
  in.ncols = n;
  in.nrows = m;
  in.matbeg = d->matbeg;
  in.matend = matend.data();
  in.matind = d->matind;
  in.matval = d->matval;
  in.matcnt = d->matcnt;
  in.types = d->ctype;
  in.obj = d->obj;
  // The search state's global bounds are taken as a pair or not at all, so lower and upper bounds
  // never come from different sources.
  const bool own = state != nullptr && state->glb != nullptr && state->gub != nullptr;
  in.lb = own ? state->glb : d->lb;
  in.ub = own ? state->gub : d->ub;
  in.rhs = d->rhs;
  in.sense = d->sense;
  in.sos = d->sos != nullptr && d->sos->count > 0 ? d->sos : nullptr;
  in.ind = d->indset != nullptr && d->indset->count > 0 ? d->indset : nullptr;
  // Declared at function scope because the input keeps pointers into it until detection has
  // finished.
  RowCopy rc;
  attach_row_copy(env, &in, &rc);
  // The message appears without a state, or with display on in the first pass; restarts stay
  // quiet.
  const int32_t verbose =
      state == nullptr || (zlvparams_int_or(env, ZLV_PARAM_MIPDISPLAY, 2) > 0 && state->info.pass_index == 0) ? 1 : 0;
  int st = 0;
  GeneratorList *list = mipautom_new_generator_list(env, &st);
  if (list == nullptr) return 1001;
  AtScopeEnd free_list{[&] { mipautom_free_symmetry(env, &list); }};
  st = mipautom_detect_data(env, &in, verbose, list, nullptr);
  // The store takes the generators before the guard frees the list. A -1 from the store, too,
  // means no usable symmetry and becomes 0.
  if (st == 0) st = mipautom_handover_generators(env, list, lp, nullptr);
  if (st == -1) st = 0;
  return callback_map_lp_status_to_mip(st);
}

// ---- Symmetric fixing --------------------------------------------------------------

double mipautom_fix_up_activity(int32_t j, const int64_t *beg, const int32_t *cnt, const int32_t *ind,
                                const double *val, const int32_t *relevant, double d, double *minact,
                                double *maxact, DetClock *clock) {
  // The step is shrunk slightly when positive and enlarged in magnitude when negative, so the
  // updated activities stay outward bounds. For d = 1 and coefficient 2 the minimum activity rises
  // by just under 2.
  const double dd = d > 0 ? 0.9999999999999997 * d : 1.0000000000000002 * d;
  for (int64_t e = beg[j]; e < beg[j] + cnt[j]; ++e) {
    const int32_t i = ind[e];
    if (!relevant[i]) continue;
    // Raising the lower bound moves the minimum activity for a positive coefficient and the
    // maximum activity for a negative one; the opposite activity depends on the unchanged upper
    // bound.
    if (val[e] > 0) minact[i] += val[e] * dd;
    else if (val[e] < 0) maxact[i] += val[e] * dd;
  }
  detclock_charge(clock, uint64_t(cnt[j]));
  return dd;
}

// Mirror image of the upward update: the upper bound moves by d, normally negative, which lowers
// the maximum activity for positive coefficients and raises the minimum for negative ones. The
// rounding again goes outward, here by shrinking a negative step.
double mipautom_fix_down_activity(int32_t j, const int64_t *beg, const int32_t *cnt, const int32_t *ind,
                                  const double *val, const int32_t *relevant, double d, double *minact,
                                  double *maxact, DetClock *clock) {
  const double dd = d > 0 ? 1.0000000000000002 * d : 0.9999999999999997 * d;
  for (int64_t e = beg[j]; e < beg[j] + cnt[j]; ++e) {
    const int32_t i = ind[e];
    if (!relevant[i]) continue;
    if (val[e] > 0) maxact[i] += val[e] * dd;
    else if (val[e] < 0) minact[i] += val[e] * dd;
  }
  detclock_charge(clock, uint64_t(cnt[j]));
  return dd;
}

// Works in stages: find the rows that link blocks, bound their activities, then per structure
// derive from each such row how many of the interchangeable columns must sit at a bound. The best
// single block position is fixed for each structure, and the activities are updated so that later
// structures see the tighter bounds.
int mipautom_apply_bounds(ZLVENV *env, ZLVLP *lp, const SymmetryRecord *rec, double *lb, double *ub,
                          const double *x, const double *pcdown, const double *pcup, int64_t *nfixed,
                          const SymmRowCopy *rowcopy) {
  if (nfixed != nullptr) *nfixed = 0;
  if (!mipsymm_has_generators(rec) || lp == nullptr || lp->lpdata == nullptr) return 0;
  const LpData *d = lp->lpdata;
  const int32_t n = d->cols, m = d->rows;
  // The record's column indices are meaningful only for a problem with the same number of columns;
  // another size leaves the bounds untouched.
  if (rec->ncols != n) return 0;
  DetClock *clock = detmt_env_clock(env);
  const char *ctype = d->ctype;
  auto noncont = [&](int32_t j) { return ctype != nullptr && ctype[j] != 'C'; };
  // All working data is taken before the first bound changes, so that a
  // failed allocation leaves the bounds as they were.
  Allocator *al = env->allocator;
  const size_t rows = size_t(m > 0 ? m : 1);
  // One zeroed block holds five integer arrays of length rows followed by the block order, which
  // needs room for the longest run of blocks. At least one row is allotted so that an empty
  // problem does not ask for zero bytes.
  auto *iw = static_cast<int32_t *>(zlvsys_calloc(al, 5 * rows + size_t(rec->maxblocks > 0 ? rec->maxblocks : 1),
                                                  sizeof(int32_t)));
  auto *dw = static_cast<double *>(zlvsys_calloc(al, 3 * rows, sizeof(double)));
  auto *state = static_cast<int64_t *>(zlvsys_calloc(al, rows, sizeof(int64_t)));
  auto *hascoef = static_cast<char *>(zlvsys_calloc(al, rows, 1));
  AtScopeEnd free_work{[&] {
    zlvsys_free(al, &iw);
    zlvsys_free(al, &dw);
    zlvsys_free(al, &state);
    zlvsys_free(al, &hascoef);
  }};
  if (iw == nullptr || dw == nullptr || state == nullptr || hascoef == nullptr) return 1001;
  int32_t *mark = iw, *ninf_lo = iw + rows, *ninf_hi = iw + 2 * rows, *relevant = iw + 3 * rows;
  int32_t *rowcount = iw + 4 * rows, *order = iw + 5 * rows;
  double *actlo = dw, *acthi = dw + rows, *coef = dw + 2 * rows;
  // Mark values: -1 for a row not reached yet, a block identifier for a row reached from one
  // block, -2 for a linking row.
  for (int32_t i = 0; i < m; ++i) mark[i] = -1;
  uint64_t work = uint64_t(m);
  // Linking rows: non-continuous columns of blocks 0 and 1 of some
  // structure (each block its own identifier) meet in the row.
  int32_t ident = 0;
  for (int32_t s = 0; s < rec->nstructs; ++s)
    for (int32_t k = 0; k < 2 && k < rec->struct_nblocks[s]; ++k, ++ident) {
      const int32_t bm = rec->struct_blocksize[s];
      for (int32_t p = 0; p < bm; ++p) {
        // Columns lie block after block: with start 10 and block size 3, position 2 of block 1 is
        // entry 10 + 3 + 2 = 15.
        const int32_t j = rec->cols[rec->struct_start[s] + int64_t(k) * bm + p];
        if (!noncont(j)) continue;
        for (int64_t e = d->matbeg[j]; e < d->matbeg[j] + d->matcnt[j]; ++e) {
          const int32_t i = d->matind[e];
          if (mark[i] == -1) mark[i] = ident;
          else if (mark[i] != ident) mark[i] = -2;
        }
        work += uint64_t(d->matcnt[j]);
      }
    }
  // Activity bounds of the linking rows, rounded outward.
  auto add_term = [&](int32_t i, int32_t j, double a) {
    // The minimum activity takes the lower bound for a positive coefficient and the upper bound
    // for a negative one; the maximum takes the other.
    const double lo = a > 0 ? lb[j] : ub[j], hi = a > 0 ? ub[j] : lb[j];
    // Infinite bounds are counted instead of added, so the finite sum stays meaningful and a
    // nonzero count tells that the activity is unbounded.
    if (lo <= -1e20 || lo >= 1e20) ++ninf_lo[i];
    else {
      const double t = a * lo;
      actlo[i] += t < 0 ? t * 1.0000000000000002 : t * 0.9999999999999997;
    }
    if (hi <= -1e20 || hi >= 1e20) ++ninf_hi[i];
    else {
      const double t = a * hi;
      acthi[i] += t > 0 ? t * 1.0000000000000002 : t * 0.9999999999999997;
    }
  };
  // The row-wise copy allows reading just the linking rows; without it every column has to be
  // scanned for entries in them.
  if (rowcopy != nullptr) {
    for (int32_t i = 0; i < m; ++i) {
      if (mark[i] != -2) continue;
      for (int64_t p = rowcopy->beg[i]; p < rowcopy->end[i]; ++p) {
        const int32_t j = rowcopy->ind[p];
        if (j >= 0 && j < n) add_term(i, j, rowcopy->val[p]);
      }
      work += uint64_t(rowcopy->end[i] - rowcopy->beg[i]);
    }
  } else {
    for (int32_t j = 0; j < n; ++j) {
      for (int64_t e = d->matbeg[j]; e < d->matbeg[j] + d->matcnt[j]; ++e)
        if (mark[d->matind[e]] == -2) add_term(d->matind[e], j, d->matval[e]);
      work += uint64_t(d->matcnt[j]);
    }
  }
  for (int32_t i = 0; i < m; ++i) {
    if (mark[i] != -2) continue;
    const char sn = d->sense[i];
    int64_t v = 0;
    // Bit 1 means the row limits activity from above and its minimum is finite, bit 2 that it
    // limits from below and its maximum is finite. An 'E' row can have both; any other sense gives
    // 0 and the row is ignored.
    if ((sn == 'L' || sn == 'E') && ninf_lo[i] == 0) v |= 1;
    if ((sn == 'G' || sn == 'E') && ninf_hi[i] == 0) v |= 2;
    state[i] = v;
    // The row states stay as they are: the relevant rows are the same for
    // every structure.
    relevant[i] = v != 0;
  }
  int64_t fixed = 0;
  bool stop = false;
  for (int32_t s = 0; s < rec->nstructs && !stop; ++s) {
    const int32_t L = rec->struct_nblocks[s], bm = rec->struct_blocksize[s];
    // Only a run of two or more blocks can be exchanged.
    if (L < 2) continue;
    auto col = [&](int32_t k, int32_t p) { return rec->cols[rec->struct_start[s] + int64_t(k) * bm + p]; };
    // Blocks may be exchanged only while their bounds agree. Earlier fixings or branching-like
    // changes that treat blocks differently rule the structure out, so every block is compared
    // with block 0.
    bool equal = true;
    for (int32_t p = 0; p < bm && equal; ++p)
      for (int32_t k = 1; k < L && equal; ++k)
        equal = std::fabs(lb[col(k, p)] - lb[col(0, p)]) <= 1e-10 && std::fabs(ub[col(k, p)] - ub[col(0, p)]) <= 1e-10;
    work += uint64_t(L) * bm;
    if (!equal) continue;
    // Block counts of the rows: rows where all blocks carry the same
    // coefficient at a position end with count L.
    for (int32_t p = 0; p < bm; ++p) {
      const int32_t j0 = col(0, p);
      for (int64_t e = d->matbeg[j0]; e < d->matbeg[j0] + d->matcnt[j0]; ++e) {
        const int32_t i = d->matind[e];
        if (state[i] == 0) continue;
        rowcount[i] = 1;
        coef[i] = d->matval[e];
        hascoef[i] = 1;
      }
      for (int32_t k = 1; k < L; ++k) {
        const int32_t j = col(k, p);
        for (int64_t e = d->matbeg[j]; e < d->matbeg[j] + d->matcnt[j]; ++e) {
          const int32_t i = d->matind[e];
          if (state[i] == 0) continue;
          if (hascoef[i] && std::fabs(coef[i] - d->matval[e]) < 1e-10) ++rowcount[i];
          else if (!hascoef[i]) rowcount[i] = 0;
        }
        work += uint64_t(d->matcnt[j]);
      }
      // The flags are cleared through the column that set them, as a stale one would make the next
      // position compare against this position's coefficient.
      for (int64_t e = d->matbeg[j0]; e < d->matbeg[j0] + d->matcnt[j0]; ++e) hascoef[d->matind[e]] = 0;
      work += 2 * uint64_t(d->matcnt[j0]);
    }
    // One run of all L blocks.
    for (int32_t k = 0; k < L; ++k) order[k] = k;
    const int32_t c = L;
    int32_t best_p = -1, best_n = 0, best_k = 0;
    double best_score = 0;
    int64_t best_total = 0;
    for (int32_t p = 0; p < bm && !stop; ++p) {
      const int32_t j0 = col(0, p);
      const double l0 = lb[j0], u0 = ub[j0];
      // The counting argument needs integer steps: a continuous column could leave its bound by a
      // fraction, and many could share one unit of slack. Infinite or already fixed ranges offer
      // nothing to fix.
      if (!noncont(j0) || l0 <= -1e20 || u0 >= 1e20 || l0 == u0) continue;
      int32_t nlo = 0, nup = 0;
      double u = 1, v = 1;
      // Without LP values u and v stay 1 and no column counts as already placed, so the score is
      // simply the number of fixings.
      if (x != nullptr) {
        u = v = 1e75;
        for (int32_t k = 0; k < L; ++k) {
          const int32_t j = col(k, p);
          // Counts the columns already at a bound in the LP solution and keeps, among the others,
          // the cheapest move down (u) and up (v). The value 1e75 remains when no column lies
          // strictly between its bounds.
          if (x[j] < l0 + 1e-6) ++nlo;
          else if (x[j] > u0 - 1e-6) ++nup;
          else {
            const double fd = x[j] - l0, fu = u0 - x[j];
            u = std::min(u, pcdown != nullptr ? pcdown[j] * fd : fd);
            v = std::min(v, pcup != nullptr ? pcup[j] * fu : fu);
          }
        }
      }
      for (int64_t e = d->matbeg[j0]; e < d->matbeg[j0] + d->matcnt[j0]; ++e) {
        const int32_t i = d->matind[e];
        if (state[i] == 0 || rowcount[i] < L) continue;
        const double a = d->matval[e], rhs = d->rhs[i];
        const int64_t bits = state[i];
        int32_t nn = 0, ku = 0;
        // Counts past 2c + 1 only ever mean a contradiction; the cap keeps
        // them within int32.
        if (((bits & 1) && a > 0) || ((bits & 2) && a < 0)) {
          // Starting from the least activity, w is the number of unit steps away from the lower
          // bound that the row still allows, so at least c - w columns must stay there. For four
          // binaries with sum <= 1, w = floor(1 + 1e-6) = 1 and nn = 3.
          const double act = a > 0 ? actlo[i] : acthi[i];
          const double w = std::floor((rhs - act) / a + 1e-6);
          if (double(c) > w) nn = int32_t(std::min<double>(2.0 * c + 1, c - w));
        }
        if (((bits & 2) && a > 0) || ((bits & 1) && a < 0)) {
          // The same count from the other end: w is how many unit steps below the upper bound the
          // row tolerates. For four binaries with sum >= 3 the greatest activity is 4, so w = 1
          // and ku = 3.
          const double act = a > 0 ? acthi[i] : actlo[i];
          const double w = std::floor(-(rhs - act) / a + 1e-6);
          if (double(c) > w) ku = int32_t(std::min<double>(2.0 * c + 1, c - w));
        }
        // No column can sit at both bounds. With c = 4, nn = 3 and ku = 2 more columns are
        // demanded than exist, and the whole pass ends; fixings made for earlier structures remain
        // and the status is still 0.
        if (nn > c - ku) {
          stop = true;
          break;
        }
        double t = 0;
        // The score estimates how much the LP solution must give up: missing columns times the
        // cheapest move. If three must be down, one already is and u = 0.2, this adds 2 * 0.2 =
        // 0.4.
        if (nlo < nn && u < 1e75) t += double(nn - nlo) * u;
        if (nup < ku && v < 1e75) t += double(ku - nup) * v;
        // The choice starts as none with score 0: a zero score wins only
        // with fixings.
        if (t > best_score || (t == best_score && nn + ku > best_n + best_k)) {
          best_score = t;
          best_p = p;
          best_n = nn;
          best_k = ku;
          best_total = std::max(nn - nlo, 0) + std::max(ku - nup, 0);
        }
      }
      work += uint64_t(d->matcnt[j0]);
    }
    // If the LP solution already has enough columns at the required bounds, best_total is 0 and
    // the structure is left free, since fixing would not cut the solution off.
    if (!stop && best_p >= 0 && best_total > 0) {
      // Blocks are ordered by falling LP value at the chosen position, so the largest go up and
      // the smallest go down, close to where the LP has them. The stable sort keeps block order on
      // ties, which makes the result reproducible.
      if (x != nullptr)
        std::stable_sort(order, order + L, [&](int32_t a, int32_t b) { return x[col(a, best_p)] > x[col(b, best_p)]; });
      // The old bounds are saved first because the loops below overwrite them. The blocks shared
      // them within 1e-10, so block 0 stands for all.
      const double l0 = lb[col(0, best_p)], u0 = ub[col(0, best_p)];
      for (int32_t t = 0; t < best_k; ++t) {
        const int32_t j = col(order[t], best_p);
        mipautom_fix_up_activity(j, d->matbeg, d->matcnt, d->matind, d->matval, relevant, u0 - l0, actlo, acthi,
                                 clock);
        lb[j] = u0;
      }
      // Downward fixings are taken from the end of the order. As nn + ku never exceeds L, they
      // cannot meet the columns fixed upward from its front.
      for (int32_t t = 0; t < best_n; ++t) {
        const int32_t j = col(order[L - 1 - t], best_p);
        mipautom_fix_down_activity(j, d->matbeg, d->matcnt, d->matind, d->matval, relevant, l0 - u0, actlo, acthi,
                                   clock);
        ub[j] = l0;
      }
      // All columns set are counted, including those whose LP value was already at the bound.
      fixed += best_n + best_k;
    }
    // Clear the counts where they were set: the rows of the block-0 columns.
    for (int32_t p = 0; p < bm; ++p) {
      const int32_t j0 = col(0, p);
      for (int64_t e = d->matbeg[j0]; e < d->matbeg[j0] + d->matcnt[j0]; ++e) rowcount[d->matind[e]] = 0;
      work += uint64_t(d->matcnt[j0]);
    }
  }
  detclock_charge(clock, work);
  if (nfixed != nullptr) *nfixed = fixed;
  return 0;
}

// Collects the weights and row data, then tightens state->glb and state->gub in place. Those
// bounds stay tightened even when the call ends without touching the node LP.
int mipautom_apply(ZLVENV *env, ZLVLP *lp, MipSearchState *state, const SymmetryRecord *rec, const double *x,
                   ZLVLP *node_lp) {
  if (state == nullptr || state->glb == nullptr || state->gub == nullptr || lp == nullptr) return 0;
  // The blocks' moves are weighed by the pseudo-cost estimates per unit of
  // distance (the table's default for a direction without observations).
  double *pcdown = nullptr, *pcup = nullptr;
  // Both weight arrays share one allocation, with pcup starting n entries after pcdown, so freeing
  // pcdown releases both.
  AtScopeEnd free_pc{[&] { zlvsys_free(env->allocator, &pcdown); }};
  auto *pc = static_cast<MipPseudoCosts *>(state->pseudocosts);
  // Without LP values, or with a pseudo-cost table smaller than the column count, the weights stay
  // null and plain distances are used.
  if (x != nullptr && pc != nullptr && lp->lpdata != nullptr && mipbbvar_pcost_count(pc) >= lp->lpdata->cols) {
    const int32_t n = lp->lpdata->cols;
    pcdown = static_cast<double *>(zlvsys_calloc(env->allocator, 2 * size_t(n > 0 ? n : 1), sizeof(double)));
    if (pcdown == nullptr) return 1001;
    pcup = pcdown + n;
    // Only the columns of the structures' blocks are weighed.
    uint64_t asked = 0;
    if (mipsymm_has_generators(rec) && rec->ncols == n)
      for (int32_t s = 0; s < rec->nstructs; ++s) {
        const int64_t first = rec->struct_start[s];
        const int64_t last = first + int64_t(rec->struct_nblocks[s]) * rec->struct_blocksize[s];
        for (int64_t q = first; q < last; ++q) {
          const int32_t j = rec->cols[q];
          if (j < 0 || j >= n) continue;
          pcdown[j] = mipbbvar_pcost_estimate(env, pc, j, -1.0);
          pcup[j] = mipbbvar_pcost_estimate(env, pc, j, 1.0);
          asked += 2;
        }
      }
    detmt_charge(env, asked);
  }
  int64_t fixed = 0;
  // The linking rows are read from the state's row-wise copy when it holds
  // the problem's rows and columns (its row ends are those of the
  // structural entries).
  SymmRowCopy rows{static_cast<const int64_t *>(state->slots[MIPSLOT_PROP_ROWBEG].data),
                   static_cast<const int64_t *>(state->slots[MIPSLOT_PROP_ROWEND].data),
                   static_cast<const int32_t *>(state->slots[MIPSLOT_PROP_ROWIND].data),
                   static_cast<const double *>(state->slots[MIPSLOT_PROP_ROWVAL].data)};
  // The copy is accepted only if all four arrays exist and its dimensions equal those of the
  // problem; otherwise the activities are summed from the columns.
  const bool have_rows = rows.beg != nullptr && rows.end != nullptr && rows.ind != nullptr && rows.val != nullptr &&
                         lp->lpdata != nullptr && state->prop_rows == lp->lpdata->rows &&
                         state->prop_cols == lp->lpdata->cols;
  const int st = mipautom_apply_bounds(env, lp, rec, state->glb, state->gub, x, pcdown, pcup, &fixed,
                                       have_rows ? &rows : nullptr);
  // The node LP needs new bounds only if something was fixed and LP values were given; a failed
  // status is passed on before any installation.
  if (st != 0 || fixed == 0 || x == nullptr || node_lp == nullptr || node_lp->lpdata == nullptr) return st;
  // Only column bounds moved: the columns are installed, the rows left.
  return mipbb_installbounds(env, node_lp, 0, state->glb, state->gub, nullptr);
}

// Detection and fixing have separate conditions: setting -1, 2 or 3 can detect and store a record,
// while fixing additionally requires setting 4 and a usable node basis.
int mipautom_root_step(ZLVENV *env, ZLVLP *lp, MipSearchState *state, const double *x, ZLVLP *node_lp, int lazy) {
  if (env == nullptr || lp == nullptr || state == nullptr || lazy) return 0;
  if (zlvparams_int_or(env, 2112, 1) == 0 || zlvparams_int_or(env, ZLV_PARAM_REDUCE, 3) != 3) return 0;
  const int32_t sym = zlvparams_int_or(env, ZLV_PARAM_SYMMETRY, -1);
  int st = 0;
  // Once per pass: a restart searches the problem presolved again.
  const int32_t pass = state->info.pass_index + 1;
  if (state->symmetry_done != pass && mipsymm_record_of(lp) == nullptr && (sym == -1 || sym >= 2)) {
    // The pass is noted before the search runs, so a detection that fails or finds nothing is not
    // repeated in the same pass.
    state->symmetry_done = pass;
    st = mipautom_detect(env, lp, state);
    if (st != 0) return st;
  }
  // Read again, because the detection above may just have installed the record.
  const SymmetryRecord *rec = mipsymm_record_of(lp);
  const bool basis = node_lp != nullptr && ouris_has_basis(node_lp) != 0 && (node_lp->solstat == 1 || node_lp->solstat == 5);
  // Bit 4 of the reduction mask switches the application off; a problem
  // with a usable Benders partition reads its own mask, with only the basic
  // reductions on.
  uint64_t mask = uint64_t(zlvparams_long_or(env, 2200, 0));
  if (load_link_benders_usable(lp) != 0) {
    uint64_t masks[2] = {uint64_t(zlvparams_long_or(env, 1505, 0)), uint64_t(zlvparams_long_or(env, 1506, 0))};
    preutil_mask_basic_mip_reductions(masks);
    mask = masks[1];
  }
  if (mipsymm_has_generators(rec) && sym == 4 && basis && (mask & 16) == 0)
    st = mipautom_apply(env, lp, state, rec, x, node_lp);
  return st;
}

// Searches in mode 3 and then reads two sets of orbits from the workspace: the saved map, which
// feeds the column classes and rowrep, and the final union-find, which gives the roots.
int mipautom_detect_presolve(ZLVENV *env, const SymmGraphInput *in, MipSearchState *state, GeneratorList *list,
                             OrbitClassRecord *orbits, int32_t *rowrep, int32_t *rowroot, int32_t *colroot,
                             int64_t budget) {
  const int32_t n = in->ncols, m = in->nrows;
  // The outputs start as the identity, so they are valid trivial maps if no graph arises, an
  // allocation fails or the search stops early.
  for (int32_t i = 0; i < m; ++i) {
    if (rowrep != nullptr) rowrep[i] = i;
    if (rowroot != nullptr) rowroot[i] = i;
  }
  for (int32_t j = 0; j < n; ++j)
    if (colroot != nullptr) colroot[j] = j;
  if (orbits != nullptr && orbits->size < n) return 1003;
  int st = 0;
  char *types = mipautom_mark_column_types(env, n, in->types, in->sos, in->ind, &st);
  if (types == nullptr) return 1001;
  SymmGraphInput g_in = *in;
  g_in.types = types;
  SymmetryGraph *g = nullptr;
  SymmetrySearch *s = nullptr;
  AtScopeEnd free_search{[&] {
    mipautom_search_free(env, &s);
    mipautom_graph_free(env, &g);
    zlvsys_free(env->allocator, &types);
  }};
  st = mipautom_build_graph(env, &g_in, 1.0, &g);
  if (st == 0 && g != nullptr) {
    s = mipautom_search_new(env, g, m, types, 3);
    if (s == nullptr) st = 1001;
  }
  if (s != nullptr) {
    s->level_param = zlvparams_int_or(env, ZLV_PARAM_SYMMETRY, -1);
    s->verbose =
        state == nullptr || (zlvparams_int_or(env, ZLV_PARAM_MIPDISPLAY, 2) > 0 && state->info.pass_index == 0) ? 1 : 0;
    if (list != nullptr) {
      s->genlist = list;
      st = mipautom_genlist_init(env, list, g->ncolvert, g->nrowvert, g->nvert);
    }
    if (st == 0 && s->verbose) message_printf(env, env_results_channel(env), "Detecting symmetries...\n");
    if (st == 0) st = mipautom_report(env, s, g->colour, budget);
  }
  // Orbits are copied only after a search with status 0; after a limit the caller keeps the
  // identity maps.
  if (st == 0 && s != nullptr) {
    DetClock *clock = detmt_env_clock(env);
    const int32_t c = g->ncolvert;
    if (s->orbit_map_saved && orbits != nullptr) {
      for (int32_t i = 0; i < n && i < c; ++i) {
        const int32_t u = s->orbit_map[i];
        if (u == i || u < 0 || u >= n) continue;
        // Each class is a ring through link, with a negative link for a column in no class. If 5
        // maps to 2 and both are new, the ring is 2, 5 and column 2 is flagged; if 7 then maps to
        // 2, it becomes 2, 7, 5.
        int32_t *link = orbits->link;
        if (link[u] < 0) {
          if (link[i] < 0) {
            link[u] = i;
            orbits->flags[u] = 1;
          } else {
            // The target is new but i already has a class: the target is inserted right after i,
            // and no further flag is set.
            link[u] = link[i];
          }
          link[i] = u;
          ++orbits->count;
        } else if (link[i] < 0) {
          link[i] = link[u];
          link[u] = i;
          ++orbits->count;
        } else {
          // Both columns already belong to classes, so these are joined by the helper; rewriting
          // the links here could break a ring.
          mipsymm_orbits_join(orbits, u, i, clock);
        }
      }
    }
    for (int32_t i = 0; i < m; ++i) {
      // Row vertices follow the c column vertices, so c is added to look a row up and subtracted
      // to return to row numbering.
      if (rowrep != nullptr && s->orbit_map_saved) rowrep[i] = s->orbit_map[c + i] - c;
      if (rowroot != nullptr) rowroot[i] = int32_t(mipautom_orbit_find(s, c + i, clock) - c);
    }
    for (int32_t j = 0; j < n; ++j)
      if (colroot != nullptr) colroot[j] = int32_t(mipautom_orbit_find(s, j, clock));
  }
  if (st == 11) return 1123;
  if (st == 25) return 1124;
  if (st == -1) return 0;
  return st;
}

// Needs no automorphism search: the refined initial partition alone gives the classes. colmap and
// rowmap are written only when refinement stays within the cell limit, so the caller must test
// *done before reading them.
int mipautom_detect_lp(ZLVENV *env, const SymmGraphInput *in, int32_t algorithm, int32_t *colmap, int32_t *rowmap,
                       int32_t *done) {
  *done = 0;
  const int32_t fold = zlvparams_int_or(env, ZLV_PARAM_FOLDING, -1);
  const bool wide = algorithm == 4 || zlvparams_int_or(env, ZLV_PARAM_SOLUTIONTYPE, 0) == 2;
  double f;
  // f is the share of vertices that may become separate cells before folding is given up; a larger
  // value accepts less reduction. Unlisted settings, such as 3, take the default branch.
  switch (fold) {
    case 0: f = 0; break;
    case 1: f = 0.3; break;
    case 2: f = 0.6; break;
    case 4: f = wide ? 0.98 : 0.95; break;
    case 5: f = 1.0; break;
    default: f = wide ? 0.95 : 0.9; break;
  }
  if (f <= 0) return 0;
  SymmGraphInput g_in = *in;
  // The LP ignores integrality, sets and indicators, so columns differing only in those may share
  // a class.
  g_in.types = nullptr;
  g_in.sos = nullptr;
  g_in.ind = nullptr;
  // Row mode as for the other entries: one coefficient vertex per row and
  // value instead of one per column and value, the smaller graph on the
  // wide models where folding is tried.
  RowCopy rc;
  attach_row_copy(env, &g_in, &rc);
  SymmetryGraph *g = nullptr;
  SymmetrySearch *s = nullptr;
  AtScopeEnd free_search{[&] {
    mipautom_search_free(env, &s);
    mipautom_graph_free(env, &g);
  }};
  int st = mipautom_build_graph(env, &g_in, f, &g);
  if (st == -1) st = 0;
  if (st != 0 || g == nullptr) return st;
  s = mipautom_search_new(env, g, in->nrows, nullptr, 0);
  if (s == nullptr) return 1001;
  // With 1000 vertices and f = 0.9, refinement gives up once more than 900 cells arise.
  const int64_t limit = int64_t(f * double(g->nvert));
  st = mipautom_initial_partition(s, g->colour, limit, detmt_env_clock(env));
  if (st == 0) {
    const int64_t c = g->ncolvert, r = in->nrows;
    // Walks the partition cell by cell: p stands at the start of a cell and jumps past its end, so
    // each position belongs to exactly one visit.
    for (int64_t p = 0; p < s->n;) {
      const SymmCell *cell = s->cellof[p];
      int64_t lo = s->order[cell->start];
      for (int64_t q = cell->start; q < cell->start + cell->size; ++q) lo = std::min(lo, s->order[q]);
      const int64_t first = s->order[cell->start];
      for (int64_t q = cell->start; q < cell->start + cell->size; ++q) {
        const int64_t v = s->order[q];
        // Members of a cell get its smallest vertex as representative; auxiliary vertices are
        // passed over. With c = 4, column cell {1, 3} maps both to 1, and row cell {5, 6} maps
        // rows 1 and 2 to row 1.
        if (first < c && v < c) colmap[v] = int32_t(lo);
        else if (first >= c && first < c + r && v >= c && v < c + r) rowmap[v - c] = int32_t(lo - c);
      }
      p = cell->start + cell->size;
    }
    *done = 1;
  }
  if (st == -1) st = 0;
  return st;
}

// Checks the user's problem and the solved one alike, skipping a null one, then the worker's
// callback slots. One hit is enough to return 1, and a null worker context adds nothing.
int mipautom_rows_incomplete(const ZLVLP *user, const ZLVLP *lp, const MipWorkerContext *w) {
  for (const ZLVLP *p : {user, lp}) {
    if (p == nullptr) continue;
    if (p->lpdata != nullptr && p->lpdata->lazycons != nullptr) return 1;
    const GenericCallback *g = p->active_callback;
    if (g != nullptr && g->func != nullptr && (g->mask & uint64_t(ZLVCB_CTX_CANDIDATE)) != 0) return 1;
  }
  if (w != nullptr && (mipbbusr_has(w, MIPCB_SLOT_LAZY) || mipbbusr_has(w, MIPCB_SLOT_INCUMBENT))) return 1;
  return 0;
}
