// Loading a separation context for the node LP: rows in equality form with
// their slack entries and levels, global bounds of columns and slacks
// (merged with the search state's slack bounds under its write lock), the
// column-wise copy, the point and the incumbent with their slack values,
// the reduced costs and the basis statuses.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "zelvo/env/env.h"
#include "zelvo/mip/mipcpool.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/miplclst.h"
#include "zelvo/mip/miplimp.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/mipstruct/mipcck.h"
#include "zelvo/mipstruct/mipimpl.h"
#include "zelvo/mipstruct/mipminip.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/query.h"
#include "zelvo/model/solution.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvlock.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

template <class T>
bool alloc_array(ZLVENV *env, T **slot, int64_t count) {
  if (*slot != nullptr) return true;
  uint64_t total = 0;
  if (count < 0 || !zlvsys_size_sum(&total, 1, sizeof(T), count)) return false;
  *slot = static_cast<T *>(zlvsys_malloc(env->allocator, size_t(total == 0 ? 1 : total)));
  return *slot != nullptr;
}

template <class T>
void free_array(ZLVENV *env, T **slot) {
  if (*slot != nullptr) zlvsys_free(env->allocator, slot);
  *slot = nullptr;
}

bool near_int(double v) { return v - std::floor(v + 1e-10) <= 1e-10; }

// Rows of lp (unscaled, through the row query) in equality form into the
// context's own arrays, binary entries first and the slack entry last.
int build_from(ZLVENV *env, SeparationContext *c, ZLVLP *lp, const char *coltypes) {
  const int32_t m = c->nrows, nc = c->ncols;
  if (query_numrows(env, lp) < m || query_numcols(env, lp) != nc) return 1004;
  int64_t nz = 0, surplus = 0;
  if (m > 0) {
    int st = query_getrows(env, lp, &nz, nullptr, nullptr, nullptr, 0, &surplus, 0, m - 1);
    if (st != 0 && st != 1207) return st;
    nz = -surplus;
    if (nz < 0) nz = 0;
  }
  std::vector<int64_t> beg(size_t(m) + 1, 0);
  std::vector<int32_t> ind(static_cast<size_t>(nz));
  std::vector<double> val(static_cast<size_t>(nz));
  std::vector<double> rhs(static_cast<size_t>(m));
  std::vector<char> sense(static_cast<size_t>(m));
  if (m > 0) {
    int64_t got = 0;
    int st = query_getrows(env, lp, &got, beg.data(), ind.data(), val.data(), nz, &surplus, 0, m - 1);
    if (st == 0) st = query_getrhs(env, lp, rhs.data(), 0, m - 1);
    if (st == 0) st = query_getsense(env, lp, sense.data(), 0, m - 1);
    if (st != 0) return st;
    beg[size_t(m)] = got;
    nz = got;
  }
  const int64_t total = nz + m;
  const int64_t cap = c->row_capacity;
  // Nothing is attached on a failure: a half-built set of row arrays would
  // pass for loaded rows on the next call, and a borrowing context would
  // not free them.
  void *before[8] = {c->row_begin, c->row_end, c->row_col, c->row_val,
                     c->row_rhs,   c->row_sense, c->ctype, c->row_level};
  if (!alloc_array(env, &c->row_begin, cap) || !alloc_array(env, &c->row_end, cap) ||
      !alloc_array(env, &c->row_col, total) || !alloc_array(env, &c->row_val, total) ||
      !alloc_array(env, &c->row_rhs, cap) || !alloc_array(env, &c->row_sense, cap) ||
      !alloc_array(env, &c->ctype, int64_t(nc) + cap) || !alloc_array(env, &c->row_level, cap)) {
    if (before[0] == nullptr) free_array(env, &c->row_begin);
    if (before[1] == nullptr) free_array(env, &c->row_end);
    if (before[2] == nullptr) free_array(env, &c->row_col);
    if (before[3] == nullptr) free_array(env, &c->row_val);
    if (before[4] == nullptr) free_array(env, &c->row_rhs);
    if (before[5] == nullptr) free_array(env, &c->row_sense);
    if (before[6] == nullptr) free_array(env, &c->ctype);
    if (before[7] == nullptr) free_array(env, &c->row_level);
    return 1001;
  }
  if (coltypes != nullptr)
    std::memcpy(c->ctype, coltypes, size_t(nc));
  else
    std::memset(c->ctype, 'C', size_t(nc));
  int64_t e = 0;
  c->entries_structural = nz;
  for (int32_t r = 0; r < m; ++r) {
    c->row_begin[r] = e;
    // A ranged row rhs <= a.x <= rhs + range is read as its "G" side: the
    // slack loses the range as upper bound, a relaxation, so every cut
    // derived from it stays valid.
    char s = sense[size_t(r)];
    if (s == 'R') s = 'G';
    const int64_t first = e;
    bool integral = s != 'E' && near_int(rhs[size_t(r)]);
    for (int64_t k = beg[size_t(r)]; k < beg[size_t(r) + 1]; ++k) {
      const int32_t j = ind[size_t(k)];
      c->row_col[e] = j;
      c->row_val[e] = val[size_t(k)];
      if (c->ctype[j] == 'C' || !near_int(val[size_t(k)])) integral = false;
      ++e;
    }
    int64_t front = first;
    for (int64_t k = first; k < e; ++k) {
      if (c->ctype[c->row_col[k]] == 'B') {
        std::swap(c->row_col[k], c->row_col[front]);
        std::swap(c->row_val[k], c->row_val[front]);
        ++front;
      }
    }
    if (s != 'E') {
      c->row_col[e] = nc + r;
      c->row_val[e] = s == 'L' ? 1.0 : -1.0;
      ++e;
    }
    c->row_end[r] = e;
    c->row_rhs[r] = rhs[size_t(r)];
    c->row_sense[r] = s;
    c->ctype[nc + r] = integral ? 'I' : 'C';
    c->row_level[r] = 0;
  }
  c->entries_created = c->entries = c->entry_capacity = e;
  c->model_row_entries = c->model_rows < m ? c->row_end[c->model_rows > 0 ? c->model_rows - 1 : 0] : e;
  if (c->model_rows == 0) c->model_row_entries = 0;
  c->row_col_w = c->row_col;
  c->row_val_w = c->row_val;
  detmt_charge(env, 2 * uint64_t(nz) + 2 * uint64_t(m));
  return 0;
}

}  // namespace

namespace {

// Column types of the search: the search state's, else the LP's own.
const char *search_types(MipSearchState *state, ZLVLP *lp) {
  const char *t = state != nullptr ? static_cast<const char *>(state->slots[MIPSLOT_CTYPE].data) : nullptr;
  if (t == nullptr && lp != nullptr && lp->lpdata != nullptr) t = lp->lpdata->ctype;
  return t;
}

}  // namespace

int mipcck_cut_levels(ZLVENV *env, MipSearchState *state, MipWorkerContext *worker, int32_t first,
                      int32_t nrows, int32_t *level, uint8_t *known, double *range) {
  if (level == nullptr || first < 0 || nrows <= first) return 0;
  const int32_t m = nrows - first;
  // Rows the worker keeps for this node alone: its local cuts and its
  // local implication rows (node LP row numbers).
  std::vector<uint8_t> local(size_t(m), 0);
  const auto *cuts = worker != nullptr ? static_cast<const LocalCutList *>(worker->localcuts91) : nullptr;
  const auto *impl = worker != nullptr ? static_cast<const LocalImplicationList *>(worker->localimpl92) : nullptr;
  const int32_t ncuts = cuts != nullptr && cuts->rows != nullptr ? cuts->cuts.count : 0;
  const int32_t nimpl = impl != nullptr && impl->rows != nullptr ? impl->count : 0;
  for (int32_t k = 0; k < ncuts; ++k)
    if (cuts->rows[k] >= first && cuts->rows[k] < nrows) local[size_t(cuts->rows[k] - first)] = 1;
  for (int32_t k = 0; k < nimpl; ++k)
    if (impl->rows[k] >= first && impl->rows[k] < nrows) local[size_t(impl->rows[k] - first)] = 1;
  CutPool *pool = state != nullptr ? state->cutpool1 : nullptr;
  // The pool numbers the node LP's cut rows without the local ones.
  int32_t entry = 0;
  for (int32_t i = 0; i < m; ++i) {
    if (known != nullptr) known[i] = 0;
    if (range != nullptr) range[i] = 0.0;
    if (local[size_t(i)]) {
      level[i] = kCckLocalLevel;
      continue;
    }
    int32_t l = -1;
    double dyn = -1.0;
    const bool live = pool != nullptr && mipcpool_activecutinfo(env, pool, entry, nullptr, nullptr, &l, &dyn);
    ++entry;
    level[i] = live ? l : 0;
    if (known != nullptr) known[i] = live ? 1 : 0;
    if (range != nullptr) range[i] = live ? dyn : 0.0;
  }
  detmt_charge(env, uint64_t(m) + uint64_t(ncuts) + uint64_t(nimpl));
  return 0;
}

int mipcck_build_rows(ZLVENV *env, SeparationContext *ctx, ZLVLP *node_lp, MipSearchState *state,
                      MipWorkerContext *worker) {
  if (ctx == nullptr || node_lp == nullptr) return 1004;
  int st = build_from(env, ctx, node_lp, search_types(state, node_lp));
  // Model rows keep level 0; the cut rows take the levels the cut pool
  // stores for them, rows local to the node 2100000000.
  if (st == 0 && ctx->nrows > ctx->model_rows)
    st = mipcck_cut_levels(env, state, worker, ctx->model_rows, ctx->nrows, ctx->row_level + ctx->model_rows,
                           nullptr, nullptr);
  return st;
}

// The column types for a context built without a search state.
int mipcck_load_types(ZLVENV *env, SeparationContext *ctx, ZLVLP *lp, const char *coltypes) {
  if (ctx == nullptr || lp == nullptr) return 1004;
  if (ctx->row_begin != nullptr) return 0;
  return build_from(env, ctx, lp, coltypes);
}

void mipcck_slack_bounds(SeparationContext *c, double *lower, double *upper) {
  for (int32_t r = 0; r < c->nrows; ++r) {
    const int32_t p = c->ncols + r;
    lower[p] = 0.0;
    upper[p] = kCckInf;
    if (c->row_sense[r] == 'E') {
      upper[p] = 0.0;
      continue;
    }
    const int64_t b = c->row_begin[r], e = c->row_end[r];
    const double t = c->row_val[e - 1];
    double v = t * c->row_rhs[r];
    bool all = true;
    for (int64_t k = b; k < e - 1; ++k) {
      const int32_t j = c->row_col[k];
      const double f = t * c->row_val[k];
      if (f > 0) {
        if (!(lower[j] > -kCckInf)) {
          all = false;
          break;
        }
        v -= f * lower[j];
      } else {
        if (!(upper[j] < kCckInf)) {
          all = false;
          break;
        }
        v -= f * upper[j];
      }
    }
    if (all && v < kCckInf) upper[p] = c->ctype != nullptr && c->ctype[p] != 'C' ? std::floor(v + 1e-10) : v;
  }
}

int mipcck_load_bounds(ZLVENV *env, SeparationContext *ctx, const double *lb, const double *ub) {
  if (ctx == nullptr || lb == nullptr || ub == nullptr) return 1004;
  const int64_t n = int64_t(ctx->ncols) + ctx->row_capacity;
  if (!alloc_array(env, &ctx->lb, n) || !alloc_array(env, &ctx->ub, n)) return 1001;
  std::memcpy(ctx->lb, lb, size_t(ctx->ncols) * sizeof(double));
  std::memcpy(ctx->ub, ub, size_t(ctx->ncols) * sizeof(double));
  if (ctx->row_begin != nullptr) mipcck_slack_bounds(ctx, ctx->lb, ctx->ub);
  return 0;
}

namespace {

// Borrows the search state's row-wise model copy (equality form, binary
// entries first, slack entry last); the
// right-hand sides and senses are copied from lp, a ranged row read as its
// "G" side as the copy's slack coefficient has it. 9000 when the state
// holds no copy of the context's rows and columns.
int borrow_model_rows(ZLVENV *env, SeparationContext *ctx, ZLVLP *lp, MipSearchState *state) {
  const int32_t m = ctx->nrows, nc = ctx->ncols;
  auto *rb = static_cast<int64_t *>(state->slots[MIPSLOT_PROP_ROWBEG].data);
  auto *re = static_cast<int64_t *>(state->slots[MIPSLOT_PROP_ROWSTORED].data);
  auto *ri = static_cast<int32_t *>(state->slots[MIPSLOT_PROP_ROWIND].data);
  auto *rv = static_cast<double *>(state->slots[MIPSLOT_PROP_ROWVAL].data);
  const char *types = search_types(state, lp);
  if (rb == nullptr || re == nullptr || ri == nullptr || rv == nullptr || types == nullptr || lp == nullptr ||
      state->prop_rows != m || state->prop_cols != nc || m != ctx->model_rows || m != ctx->row_capacity ||
      query_numrows(env, lp) < m || query_numcols(env, lp) != nc || state->prop_stored < 0)
    return 9000;
  if (!alloc_array(env, &ctx->row_rhs, m) || !alloc_array(env, &ctx->row_sense, m) ||
      !alloc_array(env, &ctx->row_level, m)) {
    free_array(env, &ctx->row_rhs);
    free_array(env, &ctx->row_sense);
    free_array(env, &ctx->row_level);
    return 1001;
  }
  int st = m > 0 ? query_getrhs(env, lp, ctx->row_rhs, 0, m - 1) : 0;
  if (st == 0 && m > 0) st = query_getsense(env, lp, ctx->row_sense, 0, m - 1);
  if (st != 0) {
    free_array(env, &ctx->row_rhs);
    free_array(env, &ctx->row_sense);
    free_array(env, &ctx->row_level);
    return st;
  }
  for (int32_t r = 0; r < m; ++r) {
    if (ctx->row_sense[r] == 'R') ctx->row_sense[r] = 'G';
    ctx->row_level[r] = 0;
  }
  ctx->row_begin = rb;
  ctx->row_end = re;
  ctx->row_col = ri;
  ctx->row_val = rv;
  // Types: the search state's column types, then each slack's by the rows
  // (the state's own slack types are not relied on): "I" for a row that is
  // not "E" with an integral rhs and integral coefficients on integer
  // columns only, else "C". They are the context's own.
  if (!alloc_array(env, &ctx->ctype, int64_t(nc) + m)) {
    free_array(env, &ctx->row_rhs);
    free_array(env, &ctx->row_sense);
    free_array(env, &ctx->row_level);
    return 1001;
  }
  ctx->ctype_owned = 1;
  std::memcpy(ctx->ctype, types, size_t(nc));
  for (int32_t r = 0; r < m; ++r) {
    bool integral = ctx->row_sense[r] != 'E' && near_int(ctx->row_rhs[r]);
    for (int64_t k = rb[r]; integral && k < re[r]; ++k) {
      const int32_t j = ri[k];
      if (j < nc && (types[j] == 'C' || !near_int(rv[k]))) integral = false;
    }
    ctx->ctype[nc + r] = integral ? 'I' : 'C';
  }
  ctx->entries_structural = state->prop_nz;
  ctx->model_row_entries = ctx->entries_created = ctx->entries = ctx->entry_capacity = state->prop_stored;
  detmt_charge(env, 2 * uint64_t(m) + uint64_t(state->prop_stored));
  return 0;
}

}  // namespace

int mipcck_load_rows_bounds(ZLVENV *env, SeparationContext *ctx, ZLVLP *model, ZLVLP *node_lp,
                            MipSearchState *state, MipWorkerContext *worker) {
  if (ctx == nullptr || state == nullptr) return 1004;
  int st = 0;
  if (ctx->row_begin == nullptr && ctx->with_rows) {
    if (ctx->own_rows) {
      st = mipcck_build_rows(env, ctx, node_lp, state, worker);
    } else {
      // The model rows: the search state's row-wise copy is borrowed when
      // it describes them; otherwise they are read into arrays of the
      // context's own.
      ZLVLP *from = model != nullptr ? model : node_lp;
      st = borrow_model_rows(env, ctx, from, state);
      if (st == 9000) {
        st = build_from(env, ctx, from, search_types(state, from));
        if (st == 0) ctx->private_rows = 1;
      }
    }
    if (st != 0) return st;
  }
  if (ctx->ctype == nullptr) {
    const char *types = static_cast<const char *>(state->slots[MIPSLOT_CTYPE].data);
    if (!alloc_array(env, &ctx->ctype, int64_t(ctx->ncols) + ctx->row_capacity)) return 1001;
    // A context without rows of its own frees only the types it owns.
    ctx->ctype_owned = !(ctx->own_rows || ctx->private_rows);
    if (types != nullptr)
      std::memcpy(ctx->ctype, types, size_t(ctx->ncols));
    else
      std::memset(ctx->ctype, 'C', size_t(ctx->ncols));
  }
  const int64_t n = int64_t(ctx->ncols) + ctx->row_capacity;
  if (!alloc_array(env, &ctx->lb, n) || !alloc_array(env, &ctx->ub, n)) return 1001;
  if (state->glb == nullptr || state->gub == nullptr) return 1004;
  // The global bounds are copied under the write lock that the slack-bound
  // merge takes anyway, so no writer changes them half way.
  const bool locked = ctx->lock_bounds && state->access_ready && zlvlock_rw_wrlock(env, &state->access) == 0;
  std::memcpy(ctx->lb, state->glb, size_t(ctx->ncols) * sizeof(double));
  std::memcpy(ctx->ub, state->gub, size_t(ctx->ncols) * sizeof(double));
  if (ctx->row_begin != nullptr) {
    mipcck_slack_bounds(ctx, ctx->lb, ctx->ub);
    // The search state's slack bounds follow its columns; they are merged
    // only when they sit where this context's slacks do.
    const int32_t rows = state->slack_offset == ctx->ncols ? std::min(ctx->model_rows, ctx->nrows) : 0;
    for (int32_t i = 0; i < rows; ++i) {
      const int32_t p = ctx->ncols + i;
      // A row without structural entries has the slack its rhs gives. The
      // search state's bounds there describe the model row, which the LP no
      // longer holds when the row was moved out of it and left empty in its
      // place (lazy rows): merged, they would cross the empty row's bounds,
      // and written back, bind the model row to the empty row's slack.
      if (ctx->row_end[i] - ctx->row_begin[i] <= (ctx->row_sense[i] == 'E' ? 0 : 1)) continue;
      ctx->lb[p] = std::max(ctx->lb[p], state->glb[p]);
      ctx->ub[p] = std::min(ctx->ub[p], state->gub[p]);
      if (locked) state->gub[p] = ctx->ub[p];
    }
  }
  if (locked) zlvlock_rw_unlock(&state->access);
  // The refresh runs on every call: the copy, the slack bounds over the
  // entries and the merge.
  detmt_charge(env, 2 * uint64_t(ctx->ncols) + uint64_t(ctx->entries) + 2 * uint64_t(ctx->nrows));
  return 0;
}

int mipcck_load_node_bounds(ZLVENV *env, SeparationContext *ctx, MipSearchState *state, ZLVLP *node_lp,
                            MipWorkerContext *worker) {
  if (ctx == nullptr || node_lp == nullptr || ctx->lb == nullptr || ctx->ub == nullptr) return 1004;
  const int64_t n = int64_t(ctx->ncols) + ctx->row_capacity;
  if (!alloc_array(env, &ctx->local_lb, n) || !alloc_array(env, &ctx->local_ub, n)) return 1001;
  // The node's column bounds: the node LP's, integer columns rounded inward
  // with the integrality tolerance, binaries within [0, 1], within what
  // node presolve cached for the worker's current node and never outside
  // the global bounds.
  int st = 0;
  uint64_t ticks = 0;
  if (ctx->ncols > 0 && state != nullptr) {
    int cached = 0;
    st = mipminip_get_node_bounds(env, state, node_lp, worker, ctx->ctype, mipminip_current_node_id(worker),
                                  ctx->local_lb, ctx->local_ub, nullptr, 0, ctx->ncols - 1, &cached);
  } else if (ctx->ncols > 0) {
    st = query_getlb(env, node_lp, ctx->local_lb, 0, ctx->ncols - 1);
    if (st == 0) st = query_getub(env, node_lp, ctx->local_ub, 0, ctx->ncols - 1);
    if (st == 0 && ctx->ctype != nullptr)
      mipminip_round_int_bounds(ctx->ncols, ctx->ctype, ctx->local_lb, ctx->local_ub, &ticks,
                                zlvparams_dbl_or(env, ZLV_PARAM_EPINT, 1e-5));
  }
  if (st != 0) {
    free_array(env, &ctx->local_lb);
    free_array(env, &ctx->local_ub);
    return st;
  }
  for (int32_t j = 0; j < ctx->ncols; ++j) {
    ctx->local_lb[j] = std::max(ctx->local_lb[j], ctx->lb[j]);
    ctx->local_ub[j] = std::min(ctx->local_ub[j], ctx->ub[j]);
  }
  // Slack bounds by the rows over the node bounds alone.
  if (ctx->row_begin != nullptr) mipcck_slack_bounds(ctx, ctx->local_lb, ctx->local_ub);
  detmt_charge(env, ticks + uint64_t(ctx->entries) + 2 * uint64_t(ctx->ncols + ctx->nrows));
  return 0;
}

int mipcck_load_vub_partners(ZLVENV *env, SeparationContext *ctx, MipSearchState *state) {
  if (ctx->vub_partner != nullptr) return 0;
  if (!alloc_array(env, &ctx->vub_partner, int64_t(ctx->ncols) + ctx->row_capacity)) return 1001;
  for (int32_t p = 0; p < ctx->ncols + ctx->nrows; ++p) ctx->vub_partner[p] = -1;
  detmt_charge(env, uint64_t(ctx->ncols + ctx->nrows));
  // A column's partner is the binary whose value 0 forces it to 0 in the
  // implication table, for a column whose global lower bound is 0; slacks
  // have none.
  const auto *impl = state != nullptr ? static_cast<const ImplicationTable *>(state->slots[MIPSLOT_IMPLICATIONS].data)
                                      : nullptr;
  if (impl == nullptr || impl->vub_binary == nullptr || state->glb == nullptr) return 0;
  const int32_t cols = std::min(ctx->ncols, impl->ncols);
  for (int32_t j = 0; j < cols; ++j) {
    const int32_t y = impl->vub_binary[j];
    if (y < 0 || y >= ctx->ncols || y == j || std::fabs(state->glb[j]) > 1e-10) continue;
    if (ctx->ctype != nullptr && ctx->ctype[y] != 'B') continue;
    ctx->vub_partner[j] = y;
  }
  detmt_charge(env, uint64_t(cols));
  return 0;
}

int mipcck_load_columns(ZLVENV *env, SeparationContext *ctx, MipSearchState *state) {
  if (ctx == nullptr || state == nullptr) return 1004;
  if (ctx->ctype == nullptr) {
    const char *types = static_cast<const char *>(state->slots[MIPSLOT_CTYPE].data);
    if (!alloc_array(env, &ctx->ctype, ctx->ncols)) return 1001;
    ctx->ctype_owned = !(ctx->own_rows || ctx->private_rows);
    if (types != nullptr)
      std::memcpy(ctx->ctype, types, size_t(ctx->ncols));
    else
      std::memset(ctx->ctype, 'C', size_t(ctx->ncols));
  }
  if (ctx->lb == nullptr) {
    if (!alloc_array(env, &ctx->lb, ctx->ncols) || !alloc_array(env, &ctx->ub, ctx->ncols)) return 1001;
    if (state->glb == nullptr || state->gub == nullptr) return 1004;
    std::memcpy(ctx->lb, state->glb, size_t(ctx->ncols) * sizeof(double));
    std::memcpy(ctx->ub, state->gub, size_t(ctx->ncols) * sizeof(double));
    detmt_charge(env, 2 * uint64_t(ctx->ncols));
  }
  return mipcck_load_vub_partners(env, ctx, state);
}

namespace {

// Slack values of every row at v (columns filled): 0 for "E", else
// (rhs - structural activity) times the slack coefficient.
void fill_slacks(SeparationContext *ctx, double *v) {
  for (int32_t r = 0; r < ctx->nrows; ++r) {
    const int32_t p = ctx->ncols + r;
    if (ctx->row_sense[r] == 'E') {
      v[p] = 0.0;
      continue;
    }
    const int64_t e = ctx->row_end[r];
    double act = 0.0;
    for (int64_t k = ctx->row_begin[r]; k < e - 1; ++k) act += ctx->row_val[k] * v[ctx->row_col[k]];
    v[p] = (ctx->row_rhs[r] - act) * ctx->row_val[e - 1];
  }
}

}  // namespace

int mipcck_load_points(ZLVENV *env, SeparationContext *ctx, MipSearchState *state, const double *point) {
  if (ctx == nullptr || point == nullptr) return 1004;
  if (ctx->x != nullptr) return 0;
  // The incumbent, when the store holds a checked solution vector in the
  // context's columns.
  MipIncumbentStore *inc = state != nullptr ? state->incumbent : nullptr;
  const bool take = inc != nullptr && inc->record != nullptr && mipincum_get_sol_valid(inc) != 0 &&
                    mipincum_get_sol_unchecked(inc) == 0 && inc->ncols == ctx->ncols &&
                    inc->record->solution.x_len >= ctx->ncols;
  const int64_t len = int64_t(ctx->ncols) + ctx->row_capacity;
  if (!take) {
    free_array(env, &ctx->x_incumbent);
  } else {
    if (!alloc_array(env, &ctx->x_incumbent, len)) return 1001;
    const int st = mipincum_read_x(env, inc, ctx->x_incumbent);
    if (st != 0) {
      free_array(env, &ctx->x_incumbent);
      return st;
    }
  }
  if (!alloc_array(env, &ctx->x, len)) return 1001;
  std::memcpy(ctx->x, point, size_t(ctx->ncols) * sizeof(double));
  if (ctx->row_begin != nullptr) {
    fill_slacks(ctx, ctx->x);
    if (ctx->x_incumbent != nullptr) fill_slacks(ctx, ctx->x_incumbent);
  }
  detmt_charge(env, uint64_t(ctx->entries) * (ctx->x_incumbent != nullptr ? 2 : 1) + uint64_t(ctx->ncols));
  return 0;
}

int mipcck_load_redcosts(ZLVENV *env, SeparationContext *ctx, ZLVLP *node_lp) {
  // Only a node LP that holds primal values (stored, or a simplex basis
  // with its values) is read.
  if (ctx == nullptr || ctx->redcost != nullptr || node_lp == nullptr || node_lp->lpdata == nullptr ||
      ouris_has_primal_solution(node_lp) == 0)
    return 0;
  if (!alloc_array(env, &ctx->redcost, int64_t(ctx->ncols) + ctx->row_capacity)) return 1001;
  double *rc = ctx->redcost;
  const int32_t n = ctx->ncols + ctx->nrows;
  for (int32_t p = 0; p < n; ++p) rc[p] = 0.0;
  // Columns and rows the node LP holds; a failed query leaves the context
  // without reduced costs, which its users do without.
  const int32_t cols = std::min(ctx->ncols, node_lp->lpdata->cols);
  const int32_t rows = std::min(ctx->nrows, node_lp->lpdata->rows);
  if (cols > 0 || rows > 0) {
    const int st = solution_compute(env, node_lp, nullptr, nullptr, nullptr, rows > 0 ? rc + ctx->ncols : nullptr,
                                    nullptr, cols > 0 ? rc : nullptr, 0, rows - 1, 0, cols - 1);
    if (st != 0) {
      free_array(env, &ctx->redcost);
      return 0;
    }
  }
  // The slack positions hold the slack's reduced cost: the row dual
  // negated for every row but a 'G' row, whose slack enters with -1.
  for (int32_t r = 0; r < ctx->nrows; ++r)
    if (ctx->row_sense[r] != 'G') rc[ctx->ncols + r] = -rc[ctx->ncols + r];
  for (int32_t p = 0; p < n; ++p)
    if (std::fabs(rc[p]) < 1e-6) rc[p] = 0.0;
  detmt_charge(env, uint64_t(n));
  return 0;
}

int mipcck_load_basis(ZLVENV *env, SeparationContext *ctx, ZLVLP *node_lp) {
  if (ctx->basis_status != nullptr || node_lp == nullptr) return 0;
  if (!alloc_array(env, &ctx->basis_status, int64_t(ctx->ncols) + ctx->row_capacity)) return 1001;
  std::vector<int32_t> rstat(size_t(query_numrows(env, node_lp)) + 1);
  int st = query_getbase(env, node_lp, ctx->basis_status, rstat.data());
  if (st != 0 || int32_t(rstat.size()) - 1 < ctx->nrows) {
    free_array(env, &ctx->basis_status);
    return 0;
  }
  for (int32_t r = 0; r < ctx->nrows; ++r) ctx->basis_status[ctx->ncols + r] = rstat[size_t(r)];
  detmt_charge(env, uint64_t(ctx->nrows));
  return 0;
}

namespace {

// Column-wise copy of the context's rows. Cut rows of an own-rows context
// are left out when local, unknown to the cut pool, of a stored level above
// 2 or of a stored coefficient range above 10000; model rows always stay.
// The copy is built from the context rows (unscaled) and owned.
int load_column_copy(ZLVENV *env, SeparationContext *ctx, MipSearchState *state, MipWorkerContext *worker) {
  const int32_t m = ctx->nrows_created, nc = ctx->ncols;
  std::vector<uint8_t> keep(size_t(m), 1);
  if (ctx->own_rows && m > ctx->model_rows) {
    const int32_t k = m - ctx->model_rows;
    std::vector<int32_t> level(static_cast<size_t>(k));
    std::vector<uint8_t> known(static_cast<size_t>(k));
    std::vector<double> range(static_cast<size_t>(k));
    int st = mipcck_cut_levels(env, state, worker, ctx->model_rows, m, level.data(), known.data(), range.data());
    if (st != 0) return st;
    for (int32_t i = 0; i < k; ++i)
      if (level[size_t(i)] >= kCckLocalLevel || !known[size_t(i)] || level[size_t(i)] > 2 || range[size_t(i)] > 10000.0)
        keep[size_t(ctx->model_rows + i)] = 0;
  }
  if (!alloc_array(env, &ctx->col_begin, nc) || !alloc_array(env, &ctx->col_end, nc)) return 1001;
  ctx->col_owned = 1;
  std::vector<int64_t> count(size_t(nc) + 1, 0);
  uint64_t work = 0;
  for (int32_t r = 0; r < m; ++r) {
    if (!keep[size_t(r)]) continue;
    for (int64_t q = ctx->row_begin[r]; q < ctx->row_end[r]; ++q)
      if (ctx->row_col[q] < nc) ++count[size_t(ctx->row_col[q]) + 1];
    work += uint64_t(ctx->row_end[r] - ctx->row_begin[r]);
  }
  for (int32_t j = 0; j < nc; ++j) count[size_t(j) + 1] += count[size_t(j)];
  const int64_t total = count[size_t(nc)];
  if (!alloc_array(env, &ctx->col_row, total) || !alloc_array(env, &ctx->col_val, total)) return 1001;
  for (int32_t j = 0; j < nc; ++j) ctx->col_begin[j] = ctx->col_end[j] = count[size_t(j)];
  for (int32_t r = 0; r < m; ++r) {
    if (!keep[size_t(r)]) continue;
    for (int64_t q = ctx->row_begin[r]; q < ctx->row_end[r]; ++q) {
      const int32_t j = ctx->row_col[q];
      if (j >= nc) continue;
      ctx->col_row[ctx->col_end[j]] = r;
      ctx->col_val[ctx->col_end[j]++] = ctx->row_val[q];
    }
  }
  ctx->col_entries = total;
  detmt_charge(env, 2 * work + uint64_t(nc));
  return 0;
}

}  // namespace

int mipcck_load_context(ZLVENV *env, SeparationContext *ctx, ZLVLP *model, ZLVLP *node_lp,
                        MipSearchState *state, MipWorkerContext *worker, int column_copy) {
  if (ctx == nullptr) return 1004;
  int st = mipcck_load_rows_bounds(env, ctx, model, node_lp, state, worker);
  if (st == 0 && column_copy && ctx->col_begin == nullptr && ctx->row_begin != nullptr)
    st = load_column_copy(env, ctx, state, worker);
  if (st == 0) st = mipcck_load_vub_partners(env, ctx, state);
  if (st == 0 && ctx->x == nullptr) {
    if (worker == nullptr || worker->x == nullptr) return 1004;
    st = mipcck_load_points(env, ctx, state, worker->x);
  }
  if (st == 0) st = mipcck_load_redcosts(env, ctx, node_lp);
  if (st == 0) st = mipcck_load_basis(env, ctx, node_lp);
  return st;
}
