// Symmetric independent components linked in an aggregation forest, and the
// symmetry step of MIP presolve: ordering rows among interchangeable
// continuous columns, or aggregation of the column orbits with the removal
// of the rows that became copies of their orbit's representative.
#include <cmath>
#include <vector>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/mipdbagg.h"
#include "zelvo/mip/miplazy.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mipstruct/mipautom.h"
#include "zelvo/mipstruct/predbagg.h"
#include "zelvo/model/load.h"
#include "zelvo/model/load_link.h"
#include "zelvo/model/ouris.h"
#include "zelvo/presolve/predbagg.h"
#include "zelvo/presolve/presolve.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zeit.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

// Protection bits of a column that keep its generator out of the links.
constexpr int32_t kComponentLocks = 0x3FFFF;

}  // namespace

void predbagg_aggregate_symmetric_components(ZLVENV *env, ZLVLP *lp, const SymmetryRecord *rec,
                                             const int32_t *counts, const int32_t *flags, const char *ctype,
                                             double *lb, double *ub, AggForest *forest, int32_t *rowmarks,
                                             int32_t *rings, int64_t *nlinks) {
  *nlinks = 0;
  if (rec == nullptr || lp == nullptr || lp->lpdata == nullptr || forest == nullptr) return;
  const LpData *d = lp->lpdata;
  const int32_t n = d->cols;
  // Every column of the record must name a column of the problem and of the
  // forest; a record of another model links nothing.
  if (rec->ncols != n || forest->size < n) return;
  for (int64_t e = 0; e < rec->nentries; ++e)
    if (rec->cols[e] < 0 || rec->cols[e] >= n) return;
  DetClock *clock = detmt_env_clock(env);
  uint64_t work = 0;
  for (int32_t s = 0; s < rec->nstructs; ++s)
    for (int64_t e = rec->struct_start[s]; e < rec->struct_start[s + 1]; ++e) rings[rec->cols[e]] = rec->cols[e];
  int64_t links = 0;
  auto col = [&](int32_t s, int32_t l, int32_t k) {
    return rec->cols[rec->struct_start[s] + int64_t(l) * rec->struct_blocksize[s] + k];
  };
  auto rows_of = [&](int32_t c, auto &&fn) {
    for (int64_t e = d->matbeg[c]; e < d->matbeg[c] + d->matcnt[c]; ++e) fn(d->matind[e]);
    work += uint64_t(d->matcnt[c]);
  };
  for (int32_t s = 0; s < rec->nstructs; ++s) {
    const int32_t m = rec->struct_nblocks[s], p = rec->struct_blocksize[s];
    if (m < 2) continue;
    bool ok = true;
    for (int32_t k = 0; k < p && ok; ++k) {
      const int32_t r = col(s, 0, k);
      for (int32_t l = 0; l < m && ok; ++l) {
        const int32_t c = col(s, l, k);
        if (std::fabs(lb[c] - lb[r]) > 1e-10 || std::fabs(ub[c] - ub[r]) > 1e-10) ok = false;
        else if (flags != nullptr && (flags[c] & kComponentLocks) != 0) ok = false;
        // Rows of c's ring carry the set's mark; another set's mark there
        // means the copies share a row.
        for (int32_t x = c; ok;) {
          rows_of(x, [&](int32_t i) {
            if (rowmarks[i] != 0 && rowmarks[i] != l + 1) ok = false;
            else rowmarks[i] = l + 1;
          });
          x = rings[x];
          if (x == c) break;
        }
      }
    }
    for (int32_t l = 0; l < m; ++l)
      for (int32_t k = 0; k < p; ++k)
        for (int32_t c = col(s, l, k), x = c;;) {
          rows_of(x, [&](int32_t i) { rowmarks[i] = 0; });
          x = rings[x];
          if (x == c) break;
        }
    if (!ok) continue;
    for (int32_t k = 0; k < p; ++k) {
      const int32_t g0 = col(s, 0, k);
      if (counts != nullptr && counts[g0] <= 0) continue;
      for (int32_t l = 1; l < m; ++l) {
        const int32_t h = col(s, l, k);
        if (counts != nullptr && counts[h] <= 0) continue;
        bool joined = false;
        for (int32_t x = h;;) {
          ++work;
          if (x == g0) joined = true;
          x = rings[x];
          if (x == h || joined) break;
        }
        if (joined) continue;
        mipdbagg_add_relation(env, forest, ctype, h, g0, lb, 1.0, 0.0, ub, nullptr, nullptr, nullptr);
        const int32_t t = rings[h];
        rings[h] = rings[g0];
        rings[g0] = t;
        ++links;
      }
    }
  }
  detclock_charge(clock, work);
  *nlinks = links;
}

int32_t predbagg_count_symmetric_aggregations(ZLVENV *env, ZLVLP *lp, const SymmetryRecord *rec) {
  if (lp == nullptr || lp->lpdata == nullptr || lp->mipdata == nullptr || lp->mipdata->search == nullptr) return 0;
  const MipSearchState *search = lp->mipdata->search;
  if (search->glb == nullptr || search->gub == nullptr || !mipsymm_has_generators(rec)) return 0;
  // The search links only after a positive count, and without column flags
  // the row test alone decides that the copies are independent. Special
  // ordered sets and indicator constraints couple columns outside the rows
  // (an SOS1 over one column of each copy would force every copy to 0), so
  // such problems count no links.
  const LpData *d = lp->lpdata;
  if ((d->sos != nullptr && d->sos->count > 0) || (d->indset != nullptr && d->indset->count > 0)) return 0;
  const int32_t n = d->cols, m = d->rows;
  uint64_t masks[2];
  if (load_link_benders_usable(lp) != 0) {
    masks[0] = uint64_t(zlvparams_long_or(env, 1505, 0));
    masks[1] = uint64_t(zlvparams_long_or(env, 1506, 0));
    preutil_mask_basic_mip_reductions(masks);
  } else {
    masks[0] = uint64_t(zlvparams_long_or(env, 2189, 0));
    masks[1] = uint64_t(zlvparams_long_or(env, 2200, 0));
  }
  if ((masks[1] & 0x80) != 0) return 0;
  Allocator *a = env->allocator;
  auto *marks = static_cast<int32_t *>(zlvsys_calloc(a, size_t(m > 0 ? m : 1), sizeof(int32_t)));
  auto *rings = static_cast<int32_t *>(zlvsys_calloc(a, size_t(n > 0 ? n : 1), sizeof(int32_t)));
  auto *lb = static_cast<double *>(zlvsys_malloc(a, size_t(n > 0 ? n : 1) * sizeof(double)));
  auto *ub = static_cast<double *>(zlvsys_malloc(a, size_t(n > 0 ? n : 1) * sizeof(double)));
  AggForest *forest = nullptr;
  AtScopeEnd free_blocks{[&] {
    mipdbagg_free(env, &forest);
    zlvsys_free(a, &marks);
    zlvsys_free(a, &rings);
    zlvsys_free(a, &lb);
    zlvsys_free(a, &ub);
  }};
  int64_t links = 0;
  if (marks && rings && lb && ub && mipdbagg_create(env, &forest, m, n, n) == 0) {
    for (int32_t j = 0; j < n; ++j) {
      lb[j] = search->glb[j];
      ub[j] = search->gub[j];
    }
    predbagg_aggregate_symmetric_components(env, lp, rec, nullptr, nullptr, lp->lpdata->ctype, lb, ub, forest,
                                            marks, rings, &links);
  }
  return int32_t(links);
}

int predbagg_symmetric_components(ZLVENV *env, ZLVLP *lp, PresolveState *ps, int64_t *nlinks) {
  *nlinks = 0;
  const SymmetryRecord *rec = mipsymm_record_of(lp);
  if (!mipsymm_has_generators(rec) || ps->agg_forest == nullptr) return 0;
  const int32_t n = ps->ncols, m = ps->nrows;
  const int32_t rows = lp->lpdata != nullptr && lp->lpdata->rows > m ? lp->lpdata->rows : m;
  const int32_t size = rows > n ? rows : n;
  Allocator *a = env->allocator;
  auto *marks = static_cast<int32_t *>(zlvsys_calloc(a, size_t(size > 0 ? size : 1), sizeof(int32_t)));
  auto *rings = static_cast<int32_t *>(zlvsys_calloc(a, size_t(n > 0 ? n : 1), sizeof(int32_t)));
  AtScopeEnd free_blocks{[&] {
    zlvsys_free(a, &marks);
    zlvsys_free(a, &rings);
  }};
  int st = marks && rings ? 0 : 1001;
  if (st == 0 && (ps->mask3 & 0x80) == 0)
    predbagg_aggregate_symmetric_components(env, lp, rec, ps->col_count0, ps->col_lock, ps->ctype, ps->lb, ps->ub,
                                            ps->agg_forest, marks, rings, nlinks);
  return st;
}

// ---- Symmetry step of MIP presolve -----------------------------------------------------

namespace {

// Whether the automorphism graph sees every constraint of the presolved
// model: general constraints and quadratic data are not part of it, so
// symmetries found without them are not the model's. Indicator constraints
// enter the graph through the state's own set; a problem whose indicators
// the state does not hold is declined.
bool graph_covers_model(ZLVENV *env, const ZLVLP *lp, const PresolveState *ps) {
  if (ps->has_q || ps->q_start != nullptr || ps->q_diag != nullptr || ps->num_qconstrs > 0) return false;
  if (ps->ind_copy == nullptr && lp->lpdata != nullptr && lp->lpdata->indset != nullptr &&
      lp->lpdata->indset->count > 0)
    return false;
  return ouris_has_gc_or_semicont(lp, detmt_env_clock(env)) == 0;
}

SymmGraphInput presolve_graph_input(ZLVENV *env, const PresolveState *ps) {
  SymmGraphInput in{};
  in.ncols = ps->ncols;
  in.nrows = ps->nrows;
  in.matbeg = ps->col_start;
  in.matend = ps->col_end;
  in.matind = ps->col_rowidx;
  in.matval = ps->col_value;
  in.matcnt = ps->col_count0;
  in.types = ps->ctype;
  in.obj = ps->obj;
  in.lb = ps->lb;
  in.ub = ps->ub;
  in.rhs = ps->rhs;
  in.sense = ps->sense;
  // The row-wise matrix (the builder's row mode) unless memory emphasis is
  // on or there are fewer columns than rows.
  if (zlvparams_int_or(env, ZLV_PARAM_MEMORYEMPHASIS, 0) == 0 && ps->ncols >= ps->nrows) {
    in.rbeg = ps->row_start;
    in.rend = ps->row_end;
    in.rind = ps->row_colidx;
    in.rval = ps->row_value;
    in.rcnt = ps->row_count;
  }
  in.sos = static_cast<const SosData *>(ps->sos_copy);
  if (in.sos != nullptr && in.sos->count <= 0) in.sos = nullptr;
  // Indicator gadgets: every generator maps each indicator constraint onto
  // an equal one, and the linked columns are marked, so the orbits saved
  // once every non-continuous column is fixed hold no column of an
  // indicator constraint and orbit aggregation leaves the constraints as
  // they are.
  in.ind = static_cast<const IndicatorSet *>(ps->ind_copy);
  if (in.ind != nullptr && in.ind->count <= 0) in.ind = nullptr;
  return in;
}

// Whether row i holds the entries, sense and right-hand side of row r (rows
// sorted by column, values within a relative 1e-9).
bool same_row(const PresolveState *ps, int32_t i, int32_t r) {
  auto close = [](double x, double y) { return std::fabs(x - y) <= 1e-9 * std::fmax(1.0, std::fabs(x)); };
  if (ps->row_count[r] < 0 || ps->row_count[i] != ps->row_count[r] || ps->sense[i] != ps->sense[r] ||
      !close(ps->rhs[i], ps->rhs[r]))
    return false;
  const int64_t bi = ps->row_start[i], br = ps->row_start[r], len = ps->row_end[i] - bi;
  if (ps->row_end[r] - br != len) return false;
  for (int64_t k = 0; k < len; ++k)
    if (ps->row_colidx[bi + k] != ps->row_colidx[br + k] || !close(ps->row_value[bi + k], ps->row_value[br + k]))
      return false;
  return true;
}

void free_orbit_arrays(ZLVENV *env, PresolveState *ps) {
  mipsymm_free_array(env, &ps->row_orbit);
  mipsymm_free_array(env, &ps->col_orbit);
}

}  // namespace

int predbagg_symmetry_presolve(ZLVENV *env, ZLVLP *lp, PresolveState *ps, const TimerRecord *timer) {
  mipautom_free_symmetry(env, &ps->symmetry_rec);
  const int32_t level = zlvparams_int_or(env, ZLV_PARAM_SYMMETRY, -1);
  const bool lazy = miplazy_count(lp) > 0;
  if (!(level == -1 || level >= 3) || lazy || zlvparams_int_or(env, 2112, 1) == 0 ||
      zlvparams_int_or(env, ZLV_PARAM_REDUCE, 3) != 3 || !graph_covers_model(env, lp, ps))
    return 0;
  Allocator *a = env->allocator;
  DetClock *clock = detmt_env_clock(env);
  const int32_t m = ps->nrows, n = ps->ncols;
  free_orbit_arrays(env, ps);
  auto *rowrep = static_cast<int32_t *>(zlvsys_malloc(a, size_t(m > 0 ? m : 1) * sizeof(int32_t)));
  OrbitClassRecord *orbits = nullptr;
  int32_t *pairs = nullptr;
  // The pass's own blocks go also when a work array throws; the orbit
  // arrays are the state's, which the presolve frees on that path.
  AtScopeEnd free_blocks{[&] {
    zlvsys_free(a, &pairs);
    zlvsys_free(a, &orbits);
    zlvsys_free(a, &rowrep);
  }};
  ps->row_orbit = static_cast<int32_t *>(zlvsys_malloc(a, size_t(m > 0 ? m : 1) * sizeof(int32_t)));
  ps->col_orbit = static_cast<int32_t *>(zlvsys_malloc(a, size_t(n > 0 ? n : 1) * sizeof(int32_t)));
  if (rowrep == nullptr || ps->row_orbit == nullptr || ps->col_orbit == nullptr) return 1001;
  double ticks = timer != nullptr ? zeit_ticks_elapsed(env, timer) : 0.0;
  if (level == 3 || level == 4) ticks /= double(level);
  int64_t budget = 0;
  if (level != 5) {
    const uint64_t c = detmt_ticks_to_count(ticks);
    budget = c > uint64_t(INT64_MAX) ? INT64_MAX : int64_t(c);
  }
  int st = 0;
  int32_t npairs = 0;
  ps->symmetry_rec = mipautom_new_generator_list(env, &st);
  if (st == 0) st = preutil_compact_rows(env, ps);
  if (st == 0) orbits = mipsymm_orbits_new(env, n, &st);
  if (st == 0) {
    if ((ps->mask3 & 0x200) == 0) {
      const SymmGraphInput in = presolve_graph_input(env, ps);
      MipSearchState *search = lp->mipdata != nullptr ? lp->mipdata->search : nullptr;
      st = mipautom_detect_presolve(env, &in, search, ps->symmetry_rec, orbits, rowrep, ps->row_orbit,
                                    ps->col_orbit, budget);
    } else {
      for (int32_t i = 0; i < m; ++i) rowrep[i] = ps->row_orbit[i] = i;
      for (int32_t j = 0; j < n; ++j) ps->col_orbit[j] = j;
    }
  }
  if (st == 0 && zlvparams_int_or(env, 1160, 1) != 0)
    st = mipautom_continuous_order_pairs(env, ps->ctype, ps->lb, ps->ub, ps->symmetry_rec, &npairs, &pairs);
  if (st == 0 && npairs > 0) {
    // One row x_i - x_j >= 0 per pair, right after the last row.
    st = preutil_add_rows(env, ps, npairs, 'G', 0.0);
    if (st == 0) st = preutil_grow_matrix(env, ps, 2 * int64_t(npairs));
    if (st == 0) {
      std::vector<int32_t> touched;
      std::vector<char> mark(size_t(n), 0);
      int64_t at = m > 0 ? ps->row_end[m - 1] : 0;
      for (int32_t r = 0; r < npairs; ++r) {
        const int32_t i = m + r, ci = pairs[2 * r], cj = pairs[2 * r + 1];
        ps->row_start[i] = at;
        ps->row_colidx[at] = ci;
        ps->row_value[at] = 1.0;
        ps->row_colidx[at + 1] = cj;
        ps->row_value[at + 1] = -1.0;
        at += 2;
        ps->row_end[i] = at;
        ps->row_count[i] = 2;
        if (ps->row_int_count != nullptr) ps->row_int_count[i] = 0;
        ps->rhs[i] = 0.0;
        ++ps->col_count0[ci];
        ++ps->col_count0[cj];
        rowactivity_refresh(ps, i, clock);
        for (int32_t c : {ci, cj})
          if (!mark[size_t(c)]) {
            mark[size_t(c)] = 1;
            touched.push_back(c);
          }
      }
      ps->row_start[m + npairs] = at;
      st = preutil_compact_rows(env, ps);
      if (st == 0) {
        for (int32_t r = 0; r < npairs; ++r) presolve_mark_changed(ps, m + r, 0, 0, clock);
        for (int32_t c : touched) presolve_mark_changed(ps, c, 1, 0, clock);
        free_orbit_arrays(env, ps);
        mipautom_free_symmetry(env, &ps->symmetry_rec);
      }
    }
  } else if (st == 0) {
    if (ps->agg_forest == nullptr) st = predbagg_init_forest(env, ps, nullptr);
    int64_t substituted = 0;
    if (st == 0) {
      mipautom_aggregate_orbits(env, orbits, ps->agg_forest, ps->ctype, ps->lb, ps->ub);
      if (ps->agg_forest->links > 0) st = predbagg_substitute_forest(env, lp, ps, 1, &substituted);
    }
    if (st == 0) {
      // Rows that are copies of their orbit's representative go. A row whose
      // columns kept a link back (protected columns) is no copy and stays.
      for (int32_t i = 0; i < m; ++i) {
        const int32_t r = rowrep[i];
        if (ps->row_count[i] < 0 || r == i || r < 0 || r >= m || !same_row(ps, i, r)) continue;
        detclock_charge(clock, 2 * uint64_t(ps->row_count[i]));
        for (int64_t k = ps->row_start[i]; k < ps->row_end[i]; ++k) {
          const int32_t c = ps->row_colidx[k];
          if (ps->col_count0[c] >= 0) --ps->col_count0[c];
        }
        presolve_note_row_removed(ps, i);
        ps->row_count[i] = -1;
        ++ps->rows_removed;
      }
      // The generators are kept for the search only while they are still
      // symmetries: once orbits were merged a generator may map a kept
      // column onto an eliminated one.
      if (!(ps->symmetry_rec != nullptr && ps->symmetry_rec->count > 0) || substituted > 0) {
        mipautom_free_symmetry(env, &ps->symmetry_rec);
        free_orbit_arrays(env, ps);
      }
    }
  }
  return st;
}
