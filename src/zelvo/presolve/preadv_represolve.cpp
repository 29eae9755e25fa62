// Repeated presolve of a presolved MIP: the presolved problem is presolved
// again and the second presolve state is folded into the first, so that
// the original problem keeps one state whose maps lead straight to the
// newest presolved problem.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/presolve/preadv.h"
#include "zelvo/presolve/preadv_link.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/presolve/prework.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

using prework::alloc_n;
using prework::clock_of;

// Maps of the inner state's rows and columns into the outer state's; the
// records were checked to name lines of the inner space only.
struct Renumber {
  const int32_t *col;  // inner column -> outer column
  const int32_t *row;  // inner row -> outer row
  int32_t ncols, nrows;
  void c(int32_t &j) {
    if (j >= 0 && j < ncols) j = col[j];
  }
  void r(int32_t &i) {
    if (i >= 0 && i < nrows) i = row[i];
  }
};

// Checks that a record names only lines of a space of ncols columns and
// nrows rows.
struct Bounds {
  int32_t ncols, nrows;
  bool ok = true;
  void c(int32_t &j) {
    if (j >= ncols) ok = false;
  }
  void r(int32_t &i) {
    if (i >= nrows) ok = false;
  }
};

// Whether a stack record's kind has a layout the renumbering knows.
bool renumberable(const ReductionRecord *r) {
  switch (r->kind) {
    case 1: case 2: case 3: case 4: case 5: case 6: case 7: case 8: case 9: case 10: case 11:
    case 12: case 13: case 14: case 16: case 17: case 18: case 19: case 20: case 21: case 22:
    case 23: case 24: case 25: case 26: case 43: case 44: case 45: case 46:
      return true;
    case 15:
    case 27:
      // Single records only: the grouped form keeps positions in its payload.
      return r->indices != nullptr && r->count >= 0 && r->indices[1] >= 0;
    default:
      return false;
  }
}

// Marks the columns a record names; rows are passed over.
struct ColumnMarks {
  uint8_t *marks;
  int32_t ncols;
  void c(int32_t &j) {
    if (j >= 0 && j < ncols) marks[j] = 1;
  }
  void r(int32_t &) {}
};

// Rewrites (or, with ColumnMarks, visits) the row and column references of
// one stack record, by kind.
template <class M>
void renumber_record(M &R, ReductionRecord *r) {
  int32_t *I = r->indices;
  const int32_t n = r->count;
  switch (r->kind) {
    case 1:
    case 2: {
      R.c(r->index);
      // After entry 0, each row group is opened by (-1, a) and named by
      // (-1 - row, .); column entries follow.
      bool opener = true;
      for (int32_t k = 1; k < n; ++k) {
        if (I[k] >= 0) {
          R.c(I[k]);
          opener = true;
        } else if (opener) {
          opener = false;
        } else {
          int32_t row = -1 - I[k];
          R.r(row);
          I[k] = -1 - row;
          opener = true;
        }
      }
      break;
    }
    case 3: case 4: case 5: case 12: case 23:
      R.c(r->index);
      for (int32_t k = 0; k < n; ++k) R.r(I[k]);
      break;
    case 24:
      R.c(r->index);
      for (int32_t k = 0; k < n; ++k) R.c(I[k]);
      break;
    case 6: case 7: case 8: case 9: case 10: case 44: case 45: case 46:
      R.r(r->index);
      for (int32_t k = 0; k < n; ++k) R.c(I[k]);
      break;
    case 11: case 13: case 14:
      R.r(r->index);
      if (n >= 1) R.c(I[0]);
      for (int32_t k = 3; k < n; ++k) R.c(I[k]);
      break;
    case 15:
    case 27: {
      R.c(r->index);
      R.r(I[1]);
      for (int32_t k = 2; k < n + 2; ++k) R.r(I[k]);
      for (int32_t k = n + 3; k < I[n + 2]; ++k) R.c(I[k]);
      break;
    }
    case 16: case 17: case 18:
      R.r(r->index);
      if (n >= 2) {
        R.c(I[0]);
        R.c(I[1]);
      }
      break;
    case 19:
    case 21:
      R.c(r->index);
      if (n >= 3) R.c(I[2]);
      break;
    case 20:
      R.c(r->index);
      if (n >= 1) R.r(I[0]);
      break;
    case 22:
      R.r(r->index);
      if (n >= 3) R.r(I[2]);
      break;
    case 25:
      R.c(r->index);
      if (n >= 1) R.r(I[0]);
      for (int32_t k = 1; k < n; ++k) R.c(I[k]);
      break;
    case 26:
      if (r->index >= 0) {
        R.c(r->index);
      } else {
        int32_t j = -1 - r->index;
        R.c(j);
        r->index = -1 - j;
      }
      break;
    case 43:
      R.r(r->index);
      if (n >= 2) R.r(I[1]);
      break;
    default:
      break;
  }
}

template <class M>
void renumber_aux(M &R, AuxReductionRecord *r) {
  R.c(r->column);
  if (r->count < 1 || r->indices == nullptr) return;
  if (r->indices[0] == -3 || r->indices[0] == -4) {
    if (r->count >= 3) R.c(r->indices[2]);
    return;
  }
  for (int32_t k = 0; k < r->count; ++k) R.c(r->indices[k]);
}

int grow_codes(ZLVENV *env, int32_t **codes, int32_t used, int32_t *capacity, int32_t need) {
  if (need <= *capacity) return 0;
  const int s = preutil_grow_i32(env, codes, used, *capacity, need);
  if (s == 0) *capacity = need;
  return s;
}

void drop_caches(ZLVENV *env, PresolveState *P) {
  Allocator *a = env->allocator;
  P->form_record_count = -1;
  P->uncrush_form_count = -1;
  zlvsys_free(a, &P->form_records);
  zlvsys_free(a, &P->uncrush_forms);
  zlvsys_free(a, &P->crush_map);
  zlvsys_free(a, &P->uncrush_col_map);
  zlvsys_free(a, &P->fixed_values);
}

}  // namespace

int preadv_compose_presolve(ZLVENV *env, ZLVLP *q, ZLVLP *r, MipSearchState **kept) {
  if (kept != nullptr) *kept = nullptr;
  PresolveState *P = q != nullptr ? q->presolve : nullptr;
  PresolveState *S = r != nullptr ? r->presolve : nullptr;
  if (P == nullptr || S == nullptr || P->presolved != r) return 9013;
  Allocator *a = env->allocator;
  const LpData *rd = r->lpdata;
  const int32_t oldn = P->ncols, oldm = P->nrows;
  // The inner space holds r's columns and rows first; an outer code past
  // them does not name r.
  if (S->ncols < rd->cols || S->nrows < rd->rows) return 9013;
  for (int32_t j = 0; j < oldn; ++j)
    if (P->col_code[j] >= rd->cols) return 9013;
  for (int32_t i = 0; i < oldm; ++i)
    if (P->row_code[i] >= rd->rows) return 9013;
  // Every record must name lines of the inner space, in a layout the
  // renumbering knows, before anything changes.
  {
    Bounds B{S->ncols, S->nrows};
    for (ReductionRecord *x = S->reduction_top; x != nullptr && B.ok; x = x->prev) {
      if (!renumberable(x)) B.ok = false;
      else renumber_record(B, x);
    }
    for (AuxReductionRecord *x = S->aux_reduction_top; x != nullptr && B.ok; x = x->next) renumber_aux(B, x);
    if (!B.ok) return 9013;
  }
  // Inner columns and rows to outer ones: r's lines through the outer
  // codes; every inner line without an outer one (the columns and rows the
  // inner presolve added, range columns of r, lines r gained after the
  // outer presolve) is appended to the outer space, in inner order.
  int32_t *cmap = alloc_n<int32_t>(a, S->ncols), *rmap = alloc_n<int32_t>(a, S->nrows);
  if (cmap == nullptr || rmap == nullptr) {
    zlvsys_free(a, &cmap);
    zlvsys_free(a, &rmap);
    return 1001;
  }
  for (int32_t k = 0; k < S->ncols; ++k) cmap[k] = -1;
  for (int32_t i = 0; i < S->nrows; ++i) rmap[i] = -1;
  for (int32_t j = 0; j < oldn; ++j)
    if (P->col_code[j] >= 0) cmap[P->col_code[j]] = j;
  for (int32_t i = 0; i < oldm; ++i)
    if (P->row_code[i] >= 0) rmap[P->row_code[i]] = i;
  int32_t addc = 0, addr = 0;
  for (int32_t k = 0; k < S->ncols; ++k)
    if (cmap[k] < 0) cmap[k] = oldn + addc++;
  for (int32_t i = 0; i < S->nrows; ++i)
    if (rmap[i] < 0) rmap[i] = oldm + addr++;
  // An appended column the inner presolve fixed at a bound of r keeps that
  // value through a record; the bound must be known here.
  auto inner_bound = [&](int32_t c, int32_t code, double *v) {
    const bool upper = code == -2;
    if (c < S->orig_ncols_full && (upper ? S->orig_ub : S->orig_lb) != nullptr) {
      *v = upper ? S->orig_ub[c] : S->orig_lb[c];
      return true;
    }
    if (c < rd->wcols || c < rd->cols) {
      *v = upper ? rd->ub[c] : rd->lb[c];
      return true;
    }
    return false;
  };
  int s = 0;
  for (int32_t k = 0; k < S->ncols && s == 0; ++k) {
    double v = 0;
    const int32_t code = S->col_code[k];
    if (cmap[k] >= oldn && (code == -1 || code == -2) && !inner_bound(k, code, &v)) s = 9013;
  }
  // Range columns of r among the appended ones: the row each stands for.
  struct RangeCol {
    int32_t col, row;
  };
  std::vector<RangeCol> ranges;
  for (int32_t k = rd->cols; k < rd->wcols && k < S->ncols && s == 0; ++k)
    if (cmap[k] >= oldn && rd->matcnt[k] >= 1) ranges.push_back({k, rd->matind[rd->matbeg[k]]});
  const int64_t needc = std::max<int64_t>(int64_t(oldn) + addc, S->ncols);
  if (s == 0 && needc > INT32_MAX) s = 1012;
  if (s == 0) s = grow_codes(env, &P->col_code, oldn, &P->col_capacity, int32_t(needc));
  if (s == 0) s = grow_codes(env, &P->row_code, oldm, &P->row_capacity, oldm + addr);
  if (s != 0) {
    zlvsys_free(a, &cmap);
    zlvsys_free(a, &rmap);
    return s;
  }
  // From here on the composition runs to its end; a failure on the way is
  // returned after it.
  uint64_t work = 4 * (uint64_t(S->ncols) + uint64_t(S->nrows)) + uint64_t(oldn) + uint64_t(oldm);
  // A range column of r holds its row's activity less the right-hand side:
  // an added affine column of the outer space, over r's columns, computed
  // before the inner records read it.
  if (!ranges.empty()) {
    const bool scaled = ouris_is_scaled(r) != 0;
    std::vector<int32_t> slot(size_t(rd->rows), -1);
    for (size_t t = 0; t < ranges.size(); ++t)
      if (ranges[t].row >= 0 && ranges[t].row < rd->rows) slot[size_t(ranges[t].row)] = int32_t(t);
    std::vector<std::vector<std::pair<int32_t, double>>> terms(ranges.size());
    for (int32_t j = 0; j < rd->cols; ++j)
      for (int64_t t = rd->matbeg[j], e = t + rd->matcnt[j]; t < e; ++t) {
        const int32_t i = rd->matind[t];
        if (i < 0 || i >= rd->rows || slot[size_t(i)] < 0) continue;
        const double f = scaled ? rd->act_colscale[j] * rd->act_rowscale[i] : 1.0;
        terms[size_t(slot[size_t(i)])].push_back({cmap[j], rd->matval[t] * f});
        ++work;
      }
    std::vector<int32_t> ind;
    std::vector<double> val;
    for (size_t t = 0; t < ranges.size() && s == 0; ++t) {
      const int32_t i = ranges[t].row;
      if (i < 0 || i >= rd->rows) continue;
      ind.assign(1, -5);
      val.assign(1, 0.0);
      for (const auto &[j, v] : terms[t]) {
        ind.push_back(j);
        val.push_back(v);
      }
      const double rhs = rd->rhs[i] * (scaled ? rd->act_rowscale[i] : 1.0);
      s = preutil_push_sparse_reduction(env, P, cmap[ranges[t].col], int32_t(ind.size()), ind.data(), val.data(),
                                        -rhs, nullptr);
    }
  }
  // The appended lines take their inner indices as codes for now; the
  // composition below turns every code into the inner state's.
  for (int32_t k = 0; k < S->ncols; ++k)
    if (cmap[k] >= oldn) P->col_code[cmap[k]] = k;
  for (int32_t i = 0; i < S->nrows; ++i)
    if (rmap[i] >= oldm) P->row_code[rmap[i]] = i;
  P->ncols += addc;
  P->cols_added += addc;
  P->nrows += addr;
  P->rows_added += addr;
  zlvsys_free(a, &P->crush_map);
  zlvsys_free(a, &P->uncrush_col_map);
  // The inner lattices join the outer columns through the origin map over
  // the inner space, appended columns included.
  if (P->var_lattice != nullptr) {
    const int ls = preadv_link->mipvargcd_ensure(env, P->var_lattice, P->ncols);
    if (s == 0) s = ls;
  }
  if (S->var_lattice != nullptr) {
    const int ls = preadv_link->mipvargcd_to_presolve(env, q, S->var_lattice);
    if (s == 0) s = ls;
  }
  zlvsys_free(a, &P->uncrush_col_map);
  Renumber R{cmap, rmap, S->ncols, S->nrows};
  for (AuxReductionRecord *x = S->aux_reduction_top; x != nullptr; x = x->next) renumber_aux(R, x);
  for (ReductionRecord *x = S->reduction_top; x != nullptr; x = x->prev) renumber_record(R, x);
  // The inner records go on top of the outer lists, and their blocks to the
  // head of the outer block list (the newest blocks come first there).
  if (S->aux_reduction_top != nullptr) {
    AuxReductionRecord *bottom = S->aux_reduction_top;
    while (bottom->next != nullptr) bottom = bottom->next;
    bottom->next = P->aux_reduction_top;
    P->aux_reduction_top = S->aux_reduction_top;
    S->aux_reduction_top = nullptr;
  }
  if (S->reduction_top != nullptr) {
    ReductionRecord *bottom = S->reduction_top;
    while (bottom->prev != nullptr) bottom = bottom->prev;
    bottom->prev = P->reduction_top;
    P->reduction_top = S->reduction_top;
    S->reduction_top = nullptr;
  }
  if (S->pool_blocks != nullptr) {
    PoolBlockNode *tail = S->pool_blocks;
    while (tail->next != nullptr) tail = tail->next;
    tail->next = P->pool_blocks;
    P->pool_blocks = S->pool_blocks;
    S->pool_blocks = nullptr;
  }
  // Records pushed from now on take fresh blocks, newer than the inner ones.
  if (P->reduction_pool != nullptr) {
    P->reduction_pool->record_block = nullptr;
    P->reduction_pool->value_block = nullptr;
    P->reduction_pool->index_block = nullptr;
  }
  // From here on the outer state fixes columns by records only.
  P->origin = 1;
  // Outer codes composed with the inner ones. A column the inner presolve
  // fixed at a bound of r is at the outer original bound only when the two
  // agree; otherwise it is fixed by a record.
  for (int32_t j = 0; j < P->ncols; ++j) {
    const int32_t c = P->col_code[j];
    if (c < 0 || c >= S->ncols) continue;
    int32_t code = S->col_code[c];
    double v = 0;
    if ((code == -1 || code == -2) && inner_bound(c, code, &v)) {
      const bool own = j < P->orig_ncols_full && P->orig_lb != nullptr && P->orig_ub != nullptr;
      const double o = own ? (code == -1 ? P->orig_lb[j] : P->orig_ub[j]) : 1e75;
      if (!own || v != o) {
        const int fs = preutil_fix_column(env, P, j, v);
        if (s == 0) s = fs;
        code = -3;
      }
    }
    P->col_code[j] = code;
  }
  for (int32_t i = 0; i < P->nrows; ++i) {
    const int32_t c = P->row_code[i];
    if (c >= 0) P->row_code[i] = c < S->nrows ? S->row_code[c] : -1;
  }
  if (P->sos_map != nullptr)
    for (int32_t k = 0; k < P->num_sos; ++k) {
      const int32_t c = P->sos_map[k];
      P->sos_map[k] = c >= 0 && S->sos_map != nullptr && c < S->num_sos ? S->sos_map[c] : -1;
    }
  // The generators the second presolve kept name its own columns: renumbered
  // into the outer space they replace the outer ones, whose presolved
  // problem goes. Entries outside the inner space keep distinct numbers
  // beyond the outer columns, which the generators' users pass over.
  preadv_link->mipautom_free_symmetry(env, &P->symmetry_rec);
  if (GeneratorList *L = S->symmetry_rec; L != nullptr) {
    const int64_t beyond = int64_t(P->ncols) + int64_t(S->ncols);
    for (int32_t g = 0; g < L->count; ++g) {
      int64_t *e = L->gens != nullptr ? L->gens[g] : nullptr;
      for (int64_t k = 0; e != nullptr && k < L->lengths[g]; ++k) {
        const int64_t v = e[k];
        const bool mapped = v >= 0 && v < S->ncols;
        e[k] = mapped ? cmap[v] : beyond + (v >= 0 ? v : -v);
      }
      work += uint64_t(L->lengths[g] > 0 ? L->lengths[g] : 0);
    }
    L->ncols = P->ncols;
    P->symmetry_rec = L;
    S->symmetry_rec = nullptr;
  }
  // So do the orbits the second presolve found.
  zlvsys_free(a, &P->col_orbit);
  zlvsys_free(a, &P->row_orbit);
  P->col_orbit = std::exchange(S->col_orbit, nullptr);
  P->row_orbit = std::exchange(S->row_orbit, nullptr);
  zlvsys_free(a, &cmap);
  zlvsys_free(a, &rmap);
  P->reduce |= S->reduce;
  P->reformulations &= S->reformulations;
  P->rows_removed += S->rows_removed;
  P->cols_removed += S->cols_removed;
  P->coefs_modified += S->coefs_modified;
  P->agg_substitutions += S->agg_substitutions;
  P->binary_conversions += S->binary_conversions;
  P->obj_offset = S->obj_offset;
  // The newest presolved problem moves to the outer state; the middle one
  // and the inner state go.
  ZLVLP *newest = S->presolved;
  S->presolved = nullptr;
  // r's search outlives r for the caller, which hands it to the newest
  // problem.
  if (kept != nullptr) *kept = preadv_link->preadv_take_search(r);
  S->updatable = 0;
  preutil_free_presolve(env, r);
  P->presolved = newest;
  load_freeprob(env, &r);
  drop_caches(env, P);
  if (newest != nullptr) {
    newest->self2 = q;
    // Like the problem of the first presolve it owns itself: the pools its
    // search makes take its own columns, not the user problem's.
    newest->owner = newest;
  }
  detclock_charge(clock_of(env), 3 * work);
  if (s != 0) return s;
  const int32_t *crush = nullptr;
  s = preadv_crush_map(env, q, &crush);
  if (s == 0) s = preadv_fixed_values(env, q, nullptr);
  return s;
}

int preadv_represolve_mip(ZLVENV *env, ZLVLP *q, ZLVLP *r, double *fraction) {
  if (env == nullptr) return 1002;
  if (!ouris_is_single_problem(q)) return 1023;
  if (!ouris_is_mip(q)) return 3003;
  const int32_t prereform = zlvparams_int_or(env, ZLV_PARAM_PREREFORM, 3);
  const int32_t h1079 = zlvparams_int_or(env, 1079, 0), h2145 = zlvparams_int_or(env, 2145, 0);
  // r's search once the composition has taken it out of r: freed on every
  // way out.
  MipSearchState *old = nullptr;
  auto restore = [&](int status) {
    preadv_link->mipsoln_freesearchstate(env, &old);
    zlvparams_set_int(env, ZLV_PARAM_PREREFORM, prereform);
    zlvparams_set_int(env, 1079, h1079);
    zlvparams_set_int(env, 2145, h2145);
    return status;
  };
  if (r == nullptr) {
    if (q->presolve == nullptr) {
      return restore(preadv_mip_presolve(env, q, nullptr, 1, fraction, -1));
    }
    r = q->presolve->presolved;
    if (r == nullptr) return restore(0);
  }
  if (!ouris_is_mip(r)) return restore(3003);
  if (q->presolve == nullptr || q->presolve->presolved != r || r->presolve != nullptr) return restore(9013);
  // Cuts are carried only through reductions that crushing can follow.
  MipSearchState *ws = preadv_link->preadv_search_of(r);
  const bool had_cuts = preadv_link->mipcpool_carry_has_cuts(ws);
  if (had_cuts) zlvparams_set_int(env, ZLV_PARAM_PREREFORM, prereform & ~1);
  const uint64_t t0 = clock_of(env)->count;
  int s = preadv_mip_presolve(env, r, nullptr, 1, fraction, -1);
  auto drop_inner = [&]() {
    if (r->presolve != nullptr) {
      r->presolve->updatable = 0;
      preutil_free_presolve(env, r);
    }
  };
  if (s != 0) {
    drop_inner();
    return restore(s);
  }
  if (r->presolve == nullptr) return restore(0);
  // Cuts and conflicts of the search on r, rewritten over the new presolved
  // problem while r's presolve state still maps onto it.
  ZLVLP *rp = r->presolve->presolved;
  CutList *cuts = nullptr, *global_cuts = nullptr;
  ConflictPool *conflicts = nullptr;
  if (rp != nullptr && had_cuts) {
    const uint64_t spent = clock_of(env)->count - t0;
    const double b = std::floor(std::max(1e11, 20.0 * double(spent) + 5e10));
    const uint64_t budget = b >= 1.8e19 ? UINT64_MAX : uint64_t(b);
    s = preadv_link->mipcpool_carry_crush(env, r, ws, budget, &cuts, &global_cuts);
  }
  // Cliques and implications of r's search, in r''s columns through r's
  // crush map.
  PreadvCarried *carried = nullptr;
  if (s == 0 && rp != nullptr && ws != nullptr) {
    const int32_t *crush = nullptr;
    s = preadv_crush_map(env, r, &crush);
    if (s == 0) s = preadv_link->preadv_carry_collect(env, r, rp, ws, crush, &carried);
  }
  if (s == 0 && rp != nullptr && ws != nullptr)
    s = preadv_link->mipconflict_transfer(env, r, rp, preadv_link->preadv_search_conflicts(ws), &conflicts);
  auto drop_carried = [&]() {
    preadv_link->mipcpool_freecutlist(env, &cuts);
    preadv_link->mipcpool_freecutlist(env, &global_cuts);
    preadv_link->mipconflict_pool_free(env, &conflicts);
    preadv_link->preadv_carry_free(&carried);
  };
  // Solutions waiting in r's store over r's own columns would name a
  // problem that goes: they move to q's columns while q's state still
  // leads to r.
  if (s == 0) s = preadv_link->preadv_pending_to_original(env, ws, r, q);
  if (s != 0) {
    drop_carried();
    drop_inner();
    return restore(s);
  }
  s = preadv_compose_presolve(env, q, r, &old);
  // Not composed (a state the composition refuses, 9013, or no memory for
  // its maps): q's first presolve stays as it was.
  if (s != 0 && q->presolve->presolved == r) drop_inner();
  const bool composed = s == 0 && rp != nullptr && q->presolve->presolved == rp;
  // Sets of binaries of type 1 that the second presolve left become rows
  // now: rows added to a problem free its search state, so this comes
  // before the search that r's is handed to.
  if (composed) s = preadv_binary_sos1_rows(env, q, rp, nullptr);
  if (composed && s == 0 && old != nullptr) {
    // The search goes on on the new problem: its node log continues r's,
    // and the solutions still waiting in r's store wait in the new one.
    s = rp->mipdata == nullptr ? preadv_link->mip_resetmipdata(env, rp) : 0;
    if (s == 0) s = preadv_link->mipsoln_setupsearch_from(env, q, rp, old);
    if (s == 0) preadv_link->preadv_hand_pending(env, preadv_link->preadv_search_of(rp), old);
  }
  if (s == 0 && composed && carried != nullptr)
    s = preadv_link->preadv_carry_install(env, rp, &carried);
  if (s == 0 && composed && (cuts != nullptr || global_cuts != nullptr || conflicts != nullptr)) {
    // The carried rows and clauses go to the new problem's search state.
    s = rp->mipdata == nullptr ? preadv_link->mip_resetmipdata(env, rp) : 0;
    if (s == 0 && preadv_link->preadv_search_of(rp) == nullptr)
      s = preadv_link->mipsoln_setupsearch(env, rp, 0, 1, nullptr);
    MipSearchState *ns = s == 0 ? preadv_link->preadv_search_of(rp) : nullptr;
    if (s == 0) s = preadv_link->mipcpool_carry_install(env, ns, &cuts, &global_cuts);
    if (s == 0) s = preadv_link->mipconflict_carry_install(env, ns, &conflicts);
  }
  drop_carried();
  return restore(s);
}

void preadv_mark_record_columns(const PresolveState *P, const ReductionRecord *below, const AuxReductionRecord *aux_below,
                                uint8_t *marks, int32_t ncols) {
  if (P == nullptr || marks == nullptr) return;
  ColumnMarks M{marks, ncols};
  for (ReductionRecord *x = P->reduction_top; x != nullptr && x != below; x = x->prev) {
    if (!renumberable(x)) {
      // A layout the walk does not know: every column counts as named.
      std::memset(marks, 1, size_t(ncols > 0 ? ncols : 0));
      return;
    }
    renumber_record(M, x);
  }
  for (AuxReductionRecord *x = P->aux_reduction_top; x != nullptr && x != aux_below; x = x->next) renumber_aux(M, x);
}
