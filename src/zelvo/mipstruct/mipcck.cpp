// Cut rows and the separation context's life cycle: creation, the work
// arrays of the generator groups, release, row growth and bound tightening.
#include "zelvo/mipstruct/mipcck.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "zelvo/env/env.h"
#include "zelvo/env/limits.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mipstruct/mipvargcd.h"
#include "zelvo/model/query.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/sort.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

// Makes pos the inverse of idx. It writes just the columns present, so the other marks must
// already be -1, which is the state mipcck_cutrow_reset_marks leaves behind.
void rebuild_marks(CutRow *row) {
  for (int32_t k = 0; k < row->len; ++k) row->pos[row->idx[k]] = k;
  row->pos_valid = 1;
}

// The caller has looked the column up in valid marks and found it absent. As no column is stored
// twice, len stays within the ncols + nrows entries allocated, and no bound is tested here.
void append_entry(CutRow *row, int32_t j, double v) {
  row->idx[row->len] = j;
  row->val[row->len] = v;
  row->pos[j] = row->len;
  ++row->len;
}

// Rounds up to a multiple of 16: 20 becomes 35 & ~15 = 32, and 32 stays 32.
size_t align16(size_t v) { return (v + 15) & ~size_t(15); }

// An array that exists is kept whatever count says, so a caller that needs a longer one has to
// free the slot first. Likewise zero applies to a fresh allocation and does not clear an old
// array.
template <class T>
bool alloc_array(ZLVENV *env, T **slot, int64_t count, bool zero = false) {
  if (*slot != nullptr) return true;
  if (count < 0) return false;
  uint64_t total = 0;
  if (!zlvsys_size_sum(&total, 1, sizeof(T), count)) return false;
  // An empty array still gets one byte, so that a non-null slot can stand for "allocated".
  if (total == 0) total = 1;
  void *p = zero ? zlvsys_calloc(env->allocator, 1, size_t(total)) : zlvsys_malloc(env->allocator, size_t(total));
  if (p == nullptr) return false;
  *slot = static_cast<T *>(p);
  return true;
}

// A null slot counts as success: optional arrays that were not loaded stay absent when the rows
// grow. The slot is replaced only after the reallocation has succeeded.
template <class T>
bool resize_array(ZLVENV *env, T **slot, int64_t count) {
  if (*slot == nullptr) return true;
  uint64_t total = 0;
  if (count < 0 || !zlvsys_size_sum(&total, 1, sizeof(T), count)) return false;
  void *p = zlvsys_realloc(env->allocator, *slot, size_t(total == 0 ? 1 : total));
  if (p == nullptr) return false;
  *slot = static_cast<T *>(p);
  return true;
}

template <class T>
void free_array(ZLVENV *env, T **slot) {
  if (*slot != nullptr) zlvsys_free(env->allocator, slot);
  *slot = nullptr;
}

}  // namespace

// ---- Cut rows ------------------------------------------------------------------

int mipcck_cutrow_new_sized(ZLVENV *env, CutRow **slot, int32_t ncols, int32_t nrows) {
  if (slot == nullptr) return 1004;
  *slot = nullptr;
  if (ncols < 0 || nrows < 0) return 1003;
  // Summed in 64 bits, since two large int32_t counts can exceed the 32-bit range.
  const int64_t cap = int64_t(ncols) + nrows;
  uint64_t a = 0, b = 0, c = 0, total = 0;
  // Header, indices, values and positions share one block, so a single free releases the row. With
  // cap = 5 the indices take 20 bytes, rounded to 32, and the values 40, rounded to 48; the
  // positions then start 80 bytes after the header.
  const size_t head = align16(sizeof(CutRow));
  if (!zlvsys_size_sum(&a, 1, sizeof(int32_t), cap) || !zlvsys_size_sum(&b, 1, sizeof(double), cap) ||
      !zlvsys_size_sum(&c, 1, sizeof(int32_t), cap))
    return 1001;
  // Each array starts on a 16-byte boundary (the values are doubles).
  a = align16(size_t(a));
  b = align16(size_t(b));
  if (!zlvsys_size_sum(&total, 4, size_t(1), head, size_t(1), a, size_t(1), b, size_t(1), c)) return 1001;
  auto *block = static_cast<char *>(zlvsys_malloc(env->allocator, size_t(total)));
  if (block == nullptr) return 1001;
  auto *row = reinterpret_cast<CutRow *>(block);
  row->ncols = ncols;
  row->nrows = nrows;
  row->idx = reinterpret_cast<int32_t *>(block + head);
  row->val = reinterpret_cast<double *>(block + head + a);
  row->pos = reinterpret_cast<int32_t *>(block + head + a + b);
  // -1 marks a column that is not in the row.
  for (int64_t k = 0; k < cap; ++k) row->pos[k] = -1;
  row->pos_valid = 1;
  row->len = 0;
  row->rhs = 0.0;
  row->level = 0;
  row->origin = 0;
  *slot = row;
  return 0;
}

int mipcck_cutrow_new(ZLVENV *env, CutRow **slot, const SeparationContext *ctx) {
  if (ctx == nullptr) return 1004;
  return mipcck_cutrow_new_sized(env, slot, ctx->ncols, ctx->nrows);
}

void mipcck_free_slot(ZLVENV *env, CutRow **slot) {
  if (slot == nullptr || *slot == nullptr) return;
  zlvsys_free(env->allocator, slot);
  *slot = nullptr;
}

// Costs the row's length, not the number of columns. It must run while idx and len still describe
// the marked entries; once they change, the old marks can no longer be found.
void mipcck_cutrow_reset_marks(CutRow *row) {
  if (row->pos_valid)
    for (int32_t k = 0; k < row->len; ++k) row->pos[row->idx[k]] = -1;
  row->pos_valid = 0;
}

void mipcck_cutrow_clear(CutRow *row) {
  // The marks go first, because clearing them needs the old len.
  mipcck_cutrow_reset_marks(row);
  row->len = 0;
  row->level = 0;
  row->rhs = 0.0;
  row->origin = 0;
}

// dst must have room for src->len entries. Its marks are left invalid and are rebuilt at the first
// lookup, so a copy that is just read does not pay for them.
double mipcck_cutrow_copy(CutRow *dst, const CutRow *src) {
  mipcck_cutrow_clear(dst);
  std::memcpy(dst->idx, src->idx, size_t(src->len) * sizeof(int32_t));
  std::memcpy(dst->val, src->val, size_t(src->len) * sizeof(double));
  dst->len = src->len;
  dst->rhs = src->rhs;
  dst->level = src->level;
  dst->origin = src->origin;
  return dst->rhs;
}

// The level can only rise here. The old value is returned, which lets a caller put it back.
int32_t mipcck_cutrow_raise_level(CutRow *row, int32_t value) {
  const int32_t old = row->level;
  row->level = std::max(row->level, value);
  return old;
}

// The access point for marks: it rebuilds them after a copy or a sort. The returned array stays in
// step with the row as long as changes go through the functions here.
int32_t *mipcck_cutrow_positions(CutRow *row) {
  if (!row->pos_valid) rebuild_marks(row);
  return row->pos;
}

// Fills the gap with the last entry, so the order of entries is not kept. Removing slot 1 of 4
// moves entry 3 into slot 1, and a loop that removes while walking forward has to look at the same
// slot again.
void mipcck_cutrow_remove_at(CutRow *row, int32_t k) {
  const bool marks = row->pos_valid != 0;
  if (marks) row->pos[row->idx[k]] = -1;
  const int32_t last = row->len - 1;
  if (k != last) {
    row->idx[k] = row->idx[last];
    row->val[k] = row->val[last];
    // idx[k] already holds the moved column here, so this corrects that column's mark from last to
    // k.
    if (marks) row->pos[row->idx[k]] = k;
  }
  row->len = last;
}

void mipcck_cutrow_add_coef(CutRow *row, int32_t index, double value) {
  // A negligible value leaves the row alone, including its origin, so the row still counts as a
  // copy of its source row.
  if (std::fabs(value) <= kCckZero) return;
  int32_t *pos = mipcck_cutrow_positions(row);
  const int32_t k = pos[index];
  if (k < 0) {
    append_entry(row, index, value);
  } else {
    row->val[k] += value;
    // Terms that cancel are taken out: 2.5 plus -2.5 leaves no stored zero behind.
    if (std::fabs(row->val[k]) <= kCckZero) mipcck_cutrow_remove_at(row, k);
  }
  row->origin = kCckComposite;
}

// Replaces the coefficient instead of adding to it, and a negligible value deletes the entry.
// Unlike mipcck_cutrow_add_coef, it marks the row as composite even when nothing was stored.
void mipcck_cutrow_set_coef(CutRow *row, int32_t index, double value) {
  int32_t *pos = mipcck_cutrow_positions(row);
  const int32_t k = pos[index];
  if (k >= 0) {
    row->val[k] = value;
    if (std::fabs(value) <= kCckZero) mipcck_cutrow_remove_at(row, k);
  } else if (std::fabs(value) > kCckZero) {
    append_entry(row, index, value);
  }
  row->origin = kCckComposite;
}

double mipcck_cutrow_add_rhs(CutRow *row, double value) {
  row->rhs += value;
  row->origin = kCckComposite;
  return row->rhs;
}

void mipcck_cutrow_set_rhs(CutRow *row, double value) {
  row->rhs = value;
  row->origin = kCckComposite;
}

// Multiplying by -1 turns a row into its mirrored form, so the origin changes sign and still names
// the same row: 4 becomes -4. Another factor other than 1 makes the row composite. Entries stay
// stored even if scaling makes them tiny.
double mipcck_cutrow_scale(CutRow *row, double factor) {
  if (factor == 1.0) return row->rhs;
  for (int32_t k = 0; k < row->len; ++k) row->val[k] *= factor;
  row->rhs *= factor;
  if (factor == -1.0 && row->origin != kCckComposite)
    row->origin = -row->origin;
  else
    row->origin = kCckComposite;
  return row->rhs;
}

// A positive origin o means row o - 1 with sense 'L', a negative one row -o - 1 with sense 'G';
// both 4 and -4 name row 3. The shift by one keeps 0 free for "no origin". A return value of 0 can
// also be row 0, and out_sense 'N' or out_row -1 tells the cases apart.
int32_t mipcck_cutrow_origin_row(const CutRow *row, int32_t *out_row, char *out_sense) {
  const int32_t o = row->origin;
  int32_t r = -1;
  char s = 'N';
  if (o != 0 && o != kCckComposite) {
    r = o > 0 ? o - 1 : -o - 1;
    s = o > 0 ? 'L' : 'G';
  }
  if (out_row != nullptr) *out_row = r;
  if (out_sense != nullptr) *out_sense = s;
  return (o == 0 || o == kCckComposite) ? o : r;
}

// Takes a non-const row because the lookup may have to rebuild the marks.
double mipcck_cutrow_get_coef(CutRow *row, int32_t index) {
  const int32_t k = mipcck_cutrow_positions(row)[index];
  return k < 0 ? 0.0 : row->val[k];
}

double mipcck_cutrow_max_abs(const CutRow *row) {
  double m = 0.0;
  for (int32_t k = 0; k < row->len; ++k) m = std::max(m, std::fabs(row->val[k]));
  return m;
}

// An empty row yields kCckNoValue as the smallest and 0 as the largest value, so a caller must not
// form their ratio without checking.
void mipcck_cutrow_abs_range(const CutRow *row, double *smallest, double *largest) {
  double lo = kCckNoValue, hi = 0.0;
  for (int32_t k = 0; k < row->len; ++k) {
    const double a = std::fabs(row->val[k]);
    lo = std::min(lo, a);
    hi = std::max(hi, a);
  }
  if (smallest != nullptr) *smallest = lo;
  if (largest != nullptr) *largest = hi;
}

double mipcck_cutrow_dot(const CutRow *row, const double *v) {
  double s = 0.0;
  for (int32_t k = 0; k < row->len; ++k) s += row->val[k] * v[row->idx[k]];
  return s;
}

// Positive when v violates the row read as "at most rhs".
double mipcck_cutrow_excess(const CutRow *row, const double *v) { return mipcck_cutrow_dot(row, v) - row->rhs; }

void mipcck_cutrow_sort(CutRow *row) {
  // Sorting moves the entries, so positions recorded before would be wrong. They are dropped while
  // idx still matches them and are rebuilt on demand.
  mipcck_cutrow_reset_marks(row);
  // In place with the values as payload: no scratch memory outside the
  // environment's allocator. A cut row has no environment, so the work goes
  // to the process-wide counter.
  sort_int_dbl_asc(row->len, row->idx, row->val, detmt_dummy_clock());
}

// ---- Context -----------------------------------------------------------------------

int mipcck_context_new(ZLVENV *env, SeparationContext **slot, ZLVLP *model, ZLVLP *node_lp,
                       MipSearchState *state, int own_rows, int all_rows, int with_rows) {
  if (slot == nullptr) return 1004;
  *slot = nullptr;
  if (node_lp == nullptr && model == nullptr) return 1004;
  auto *ctx = static_cast<SeparationContext *>(zlvsys_calloc(env->allocator, 1, sizeof(SeparationContext)));
  if (ctx == nullptr) return 1001;
  ctx->lattice = state != nullptr ? mipvargcd_state_table(state) : nullptr;
  ctx->own_rows = own_rows ? 1 : 0;
  ctx->all_rows_flag = all_rows ? 1 : 0;
  ctx->with_rows = with_rows ? 1 : 0;
  // Columns come from the node problem if there is one. Rows come from the model unless own_rows
  // is set or no model was given, so the two counts can stem from different problems.
  ZLVLP *cols_from = node_lp != nullptr ? node_lp : model;
  ctx->ncols = query_numcols(env, cols_from);
  int32_t rows = 0;
  if (with_rows) {
    ZLVLP *rows_from = (own_rows || model == nullptr) ? cols_from : model;
    rows = query_numrows(env, rows_from);
  }
  if (ctx->ncols < 0 || rows < 0) {
    // The slot is still null at this point, so a failed creation leaves the caller nothing to
    // free.
    zlvsys_free(env->allocator, &ctx);
    return 1004;
  }
  // nrows_created stays as the mark to which mipcck_drop_appended_rows returns, while nrows grows
  // with appended rows.
  ctx->nrows_created = ctx->nrows = ctx->row_capacity = rows;
  ctx->n = ctx->ncols + rows;
  ctx->model_rows = model != nullptr ? query_numrows(env, model) : rows;
  // Keeps model_rows within the rows of the context; without rows it becomes 0.
  if (ctx->model_rows > rows) ctx->model_rows = rows;
  // The structural entries of the search state's model rows; loading
  // replaces it by the count with slack entries.
  ctx->model_row_entries = state != nullptr ? state->prop_nz : 0;
  ctx->lock_bounds = 1;
  *slot = ctx;
  return 0;
}

// Each bit of mask asks for one group of work arrays. Groups share many arrays, and alloc_array
// passes over those already present, so groups can be requested in any order or repeatedly. A bit
// enters work_groups once its whole group exists. After a failure the arrays obtained so far stay
// in the context until mipcck_context_release_work.
int mipcck_context_ensure(ZLVENV *env, SeparationContext *ctx, int32_t gub_capacity, int32_t path_capacity,
                          int32_t mask) {
  if (ctx == nullptr) return 1004;
  // A capacity only grows to a larger request; a negative length fails
  // when its array is allocated.
  const int64_t n = ctx->n;
  // Noted before allocating, because the clearing of dz1 is charged just for the call that creates
  // it.
  const bool fill_zero = (mask & 3) != 0 && ctx->dz1 == nullptr;
  bool ok = true;
  if (mask & 1) {
    // The short array is freed so that alloc_array creates a longer one; its contents are lost.
    // With 50 columns the capacity becomes 100.
    if (ctx->cw1_capacity < 2 * ctx->ncols) {
      ctx->cw1_capacity = 2 * ctx->ncols;
      free_array(env, &ctx->cw1);
    }
    ok = ok && alloc_array(env, &ctx->cw1, ctx->cw1_capacity) && alloc_array(env, &ctx->iw1, n) &&
         alloc_array(env, &ctx->iw5, n) && alloc_array(env, &ctx->iw6, n) && alloc_array(env, &ctx->iw7, n) &&
         alloc_array(env, &ctx->iw8, n) && alloc_array(env, &ctx->iw9, n) && alloc_array(env, &ctx->dw1, n) &&
         alloc_array(env, &ctx->dw2, n) && alloc_array(env, &ctx->dw3, n) && alloc_array(env, &ctx->dw4, n) &&
         alloc_array(env, &ctx->dw5, n) && alloc_array(env, &ctx->dz1, n, true);
    if (ok) ctx->work_groups |= 1;
  }
  if (ok && (mask & 2)) {
    if (ctx->gub_capacity < gub_capacity) {
      ctx->gub_capacity = gub_capacity;
      free_array(env, &ctx->gw1);
      free_array(env, &ctx->gw2);
      // The group arrays are new and hold nothing yet, so the state that describes their contents
      // starts over.
      ctx->gub_state = 0;
    }
    ok = alloc_array(env, &ctx->iw1, n) && alloc_array(env, &ctx->iw2, n) && alloc_array(env, &ctx->iw3, n) &&
         alloc_array(env, &ctx->iw4, n) && alloc_array(env, &ctx->iw5, n) && alloc_array(env, &ctx->iw6, n) &&
         alloc_array(env, &ctx->iw7, n) && alloc_array(env, &ctx->iw8, n) && alloc_array(env, &ctx->lw1, n) &&
         alloc_array(env, &ctx->iw10, n) && alloc_array(env, &ctx->gw1, ctx->gub_capacity) &&
         alloc_array(env, &ctx->gw2, ctx->gub_capacity) && alloc_array(env, &ctx->dw1, n) &&
         alloc_array(env, &ctx->dw2, n) && alloc_array(env, &ctx->dw3, n) && alloc_array(env, &ctx->dw4, n) &&
         alloc_array(env, &ctx->dw5, n) && alloc_array(env, &ctx->dw6, n) && alloc_array(env, &ctx->dz1, n, true);
    if (ok) ctx->work_groups |= 2;
  }
  if (ok && (mask & 4)) {
    ok = alloc_array(env, &ctx->iw1, n) && alloc_array(env, &ctx->iw5, n) && alloc_array(env, &ctx->iw6, n) &&
         alloc_array(env, &ctx->iw7, n) && alloc_array(env, &ctx->dw1, n) && alloc_array(env, &ctx->dw2, n) &&
         alloc_array(env, &ctx->dw3, n) && alloc_array(env, &ctx->dw4, n) && alloc_array(env, &ctx->dw5, n) &&
         alloc_array(env, &ctx->dw6, n) && alloc_array(env, &ctx->dw7, n) && alloc_array(env, &ctx->dw8, n);
    if (ok) ctx->work_groups |= 4;
  }
  if (ok && (mask & 8)) {
    ok = alloc_array(env, &ctx->iw1, n) && alloc_array(env, &ctx->iw5, n) && alloc_array(env, &ctx->iw6, n) &&
         alloc_array(env, &ctx->iw7, n) && alloc_array(env, &ctx->iw8, n) && alloc_array(env, &ctx->iw9, n) &&
         alloc_array(env, &ctx->bw1, n) && alloc_array(env, &ctx->dw1, n) && alloc_array(env, &ctx->dw2, n) &&
         alloc_array(env, &ctx->dw3, n) && alloc_array(env, &ctx->dw4, n) && alloc_array(env, &ctx->dw5, n);
    if (ok) ctx->work_groups |= 8;
  }
  if (ok && (mask & 16)) {
    if (ctx->path_capacity < path_capacity) {
      ctx->path_capacity = path_capacity;
      free_array(env, &ctx->pw1);
      free_array(env, &ctx->pw2);
      free_array(env, &ctx->pw3);
      free_array(env, &ctx->pd1);
      free_array(env, &ctx->pd2);
      ctx->path_state = 0;
    }
    // pd1 and pd2 also have to cover the n positions: a path capacity of 40 with n = 100 gives 100
    // doubles.
    const int64_t pd = std::max<int64_t>(ctx->path_capacity, n);
    ok = alloc_array(env, &ctx->pw1, ctx->path_capacity) && alloc_array(env, &ctx->pw2, ctx->path_capacity) &&
         alloc_array(env, &ctx->pw3, ctx->path_capacity) && alloc_array(env, &ctx->iw5, n) &&
         alloc_array(env, &ctx->iw6, n) && alloc_array(env, &ctx->iw11, n) && alloc_array(env, &ctx->iw12, n) &&
         alloc_array(env, &ctx->pd1, pd) && alloc_array(env, &ctx->pd2, pd);
    if (ok) ctx->work_groups |= 16;
  }
  if (fill_zero && ctx->dz1 != nullptr) detmt_charge(env, uint64_t(n));
  return ok ? 0 : 1001;
}

// Frees the scratch arrays but keeps rows, bounds and points. n drops to 0, so code that goes on
// using the context must set it again, as mipcck_reserve_rows and mipcck_drop_appended_rows do.
void mipcck_context_release_work(ZLVENV *env, SeparationContext *ctx) {
  if (ctx == nullptr) return;
  int32_t **ints[] = {&ctx->iw1, &ctx->iw2, &ctx->iw3, &ctx->iw4,  &ctx->iw5,  &ctx->iw6,
                      &ctx->iw7, &ctx->iw8, &ctx->iw9, &ctx->iw10, &ctx->iw11, &ctx->iw12,
                      &ctx->gw1, &ctx->gw2, &ctx->pw1, &ctx->pw2,  &ctx->pw3,  &ctx->tw1};
  for (int32_t **p : ints) free_array(env, p);
  double **dbls[] = {&ctx->dw1, &ctx->dw2, &ctx->dw3, &ctx->dw4, &ctx->dw5, &ctx->dw6,
                     &ctx->dw7, &ctx->dw8, &ctx->dz1, &ctx->pd1, &ctx->pd2, &ctx->cw1};
  for (double **p : dbls) free_array(env, p);
  free_array(env, &ctx->lw1);
  free_array(env, &ctx->bw1);
  for (void *&p : ctx->spare)
    if (p != nullptr) zlvsys_free(env->allocator, &p);
  mipcck_free_slot(env, &ctx->candidate);
  mipcck_free_slot(env, &ctx->best);
  ctx->n = 0;
  ctx->cw1_capacity = ctx->gub_capacity = ctx->path_capacity = 0;
  ctx->work_groups = ctx->gub_state = ctx->path_state = 0;
}

void mipcck_context_free(ZLVENV *env, SeparationContext **slot) {
  if (slot == nullptr || *slot == nullptr) return;
  SeparationContext *ctx = *slot;
  mipcck_context_release_work(env, ctx);
  // Row arrays are freed only if the context owns them, from the start or since
  // mipcck_reserve_rows copied them. Borrowed ones belong to the search state and are merely
  // forgotten.
  if (ctx->own_rows || ctx->private_rows) {
    free_array(env, &ctx->row_begin);
    free_array(env, &ctx->row_end);
    free_array(env, &ctx->row_col);
    free_array(env, &ctx->row_val);
    free_array(env, &ctx->row_rhs);
    free_array(env, &ctx->row_sense);
    free_array(env, &ctx->ctype);
    // In this branch the writable pointers are treated as aliases of the arrays just freed;
    // freeing them as well would release the same memory twice.
    ctx->row_col_w = nullptr;
    ctx->row_val_w = nullptr;
  } else {
    ctx->row_begin = ctx->row_end = nullptr;
    ctx->row_col = nullptr;
    ctx->row_val = nullptr;
    if (ctx->ctype_owned) free_array(env, &ctx->ctype);
    ctx->ctype = nullptr;
    // Borrowed rows keep their own rhs and sense copies (the model's).
    free_array(env, &ctx->row_rhs);
    free_array(env, &ctx->row_sense);
    free_array(env, &ctx->row_col_w);
    free_array(env, &ctx->row_val_w);
  }
  if (ctx->col_owned) {
    free_array(env, &ctx->col_begin);
    free_array(env, &ctx->col_end);
    free_array(env, &ctx->col_row);
    free_array(env, &ctx->col_val);
  } else {
    ctx->col_begin = ctx->col_end = nullptr;
    ctx->col_row = nullptr;
    ctx->col_val = nullptr;
  }
  free_array(env, &ctx->row_level);
  free_array(env, &ctx->lb);
  free_array(env, &ctx->ub);
  free_array(env, &ctx->local_lb);
  free_array(env, &ctx->local_ub);
  free_array(env, &ctx->vub_partner);
  free_array(env, &ctx->x);
  free_array(env, &ctx->x_incumbent);
  free_array(env, &ctx->redcost);
  free_array(env, &ctx->basis_status);
  zlvsys_free(env->allocator, slot);
  *slot = nullptr;
}

// Makes room for k more rows and e more entries ahead of mipcck_append_row. That function writes
// an extra slack entry for an 'L' or 'G' row, so e has to count it. A call with k <= 0 returns
// before anything is touched; otherwise the work arrays and local bounds are gone afterwards, even
// on failure further down.
int mipcck_reserve_rows(ZLVENV *env, SeparationContext *ctx, int32_t k, int64_t e) {
  if (ctx == nullptr) return 1004;
  if (k <= 0) return 0;
  // A context that borrows the search state's rows takes its own copies
  // (keeping its private entry copy) before anything is resized: the
  // shared arrays are never grown through a context.
  if (!ctx->own_rows && !ctx->private_rows && ctx->row_begin != nullptr) {
    // The borrowed pointers are set aside and the members nulled, because alloc_array would take a
    // non-null slot as already allocated. If a copy fails, they are put back and the context
    // borrows as before.
    int64_t *rb = ctx->row_begin, *re = ctx->row_end;
    int32_t *rc = ctx->row_col;
    double *rv = ctx->row_val;
    char *ct = ctx->ctype;
    ctx->row_begin = ctx->row_end = nullptr;
    ctx->row_col = nullptr;
    ctx->row_val = nullptr;
    ctx->ctype = nullptr;
    bool ok = alloc_array(env, &ctx->row_begin, ctx->row_capacity) && alloc_array(env, &ctx->row_end, ctx->row_capacity) &&
              alloc_array(env, &ctx->row_col, ctx->entries) && alloc_array(env, &ctx->row_val, ctx->entries) &&
              alloc_array(env, &ctx->ctype, int64_t(ctx->ncols) + ctx->row_capacity);
    if (!ok) {
      free_array(env, &ctx->row_begin);
      free_array(env, &ctx->row_end);
      free_array(env, &ctx->row_col);
      free_array(env, &ctx->row_val);
      free_array(env, &ctx->ctype);
      ctx->row_begin = rb;
      ctx->row_end = re;
      ctx->row_col = rc;
      ctx->row_val = rv;
      ctx->ctype = ct;
      return 1001;
    }
    std::memcpy(ctx->row_begin, rb, size_t(ctx->nrows) * sizeof(int64_t));
    std::memcpy(ctx->row_end, re, size_t(ctx->nrows) * sizeof(int64_t));
    std::memcpy(ctx->row_col, rc, size_t(ctx->entries) * sizeof(int32_t));
    std::memcpy(ctx->row_val, rv, size_t(ctx->entries) * sizeof(double));
    std::memcpy(ctx->ctype, ct, size_t(ctx->ncols + ctx->nrows));
    // The old ctype is released only if it was the context's own. From here on private_rows
    // governs the new one, so ctype_owned is cleared.
    if (ctx->ctype_owned) free_array(env, &ct);
    ctx->ctype_owned = 0;
    ctx->entry_capacity = ctx->entries;
    ctx->private_rows = 1;
    detmt_charge(env, 2 * uint64_t(ctx->nrows) + uint64_t(ctx->entries) + uint64_t(ctx->ncols));
  }
  // Private entries of a borrowing context are dropped only once the rows
  // are its own (then they are freed); an owning context's alias them, and
  // so do a borrowing context's once it holds its own rows (freeing them
  // here would free the rows themselves).
  if (ctx->own_rows || ctx->row_col_w == ctx->row_col) {
    ctx->row_col_w = nullptr;
    ctx->row_val_w = nullptr;
  } else {
    free_array(env, &ctx->row_col_w);
    free_array(env, &ctx->row_val_w);
  }
  free_array(env, &ctx->local_lb);
  free_array(env, &ctx->local_ub);
  mipcck_context_release_work(env, ctx);
  int st = 0;
  if (ctx->row_capacity < ctx->nrows + int64_t(k)) {
    // Evaluated in double, so the test cannot overflow, and it keeps the sizes computed below
    // within int32_t.
    if (3.0 * k + ctx->ncols + ctx->nrows >= 2.1e9) {
      st = 1001;
    } else {
      // Reserves three times the request to make repeated growth rarer: with 100 rows and k = 10
      // the capacity becomes 130, unless 110 rows already fit.
      const int32_t cap = ctx->nrows + 3 * k;
      const int64_t pcap = int64_t(ctx->ncols) + cap;
      bool ok = resize_array(env, &ctx->row_begin, cap) && resize_array(env, &ctx->row_end, cap) &&
                resize_array(env, &ctx->row_rhs, cap) && resize_array(env, &ctx->row_sense, cap) &&
                resize_array(env, &ctx->row_level, cap) && resize_array(env, &ctx->ctype, pcap) &&
                resize_array(env, &ctx->lb, pcap) && resize_array(env, &ctx->ub, pcap) &&
                resize_array(env, &ctx->vub_partner, pcap) && resize_array(env, &ctx->x, pcap) &&
                resize_array(env, &ctx->x_incumbent, pcap) && resize_array(env, &ctx->redcost, pcap) &&
                resize_array(env, &ctx->basis_status, pcap);
      // The capacity is raised after every array has grown. If one fails midway, some arrays are
      // longer than row_capacity says, which does no harm.
      if (ok)
        ctx->row_capacity = cap;
      else
        st = 1001;
    }
  }
  if (st == 0 && ctx->entry_capacity < ctx->entries + e) {
    if (3.0 * double(e) + double(ctx->entries) >= 9.2233720368e18) {
      st = 1001;
    } else {
      const int64_t cap = ctx->entries + 3 * e;
      if (resize_array(env, &ctx->row_col, cap) && resize_array(env, &ctx->row_val, cap))
        ctx->entry_capacity = cap;
      else
        st = 1001;
    }
  }
  // Set again even if nothing grew: resizing may have moved the arrays, and the writable pointers
  // were cleared above.
  ctx->row_col_w = ctx->row_col;
  ctx->row_val_w = ctx->row_val;
  // Releasing the work arrays set n to 0; this restores it for the rows now present.
  ctx->n = ctx->ncols + ctx->nrows;
  return st;
}

// Writes without testing capacity, so mipcck_reserve_rows must have made room. The new row r gets
// the slack position ncols + r, and the return value is the row's slack at x, or rhs - act for
// other senses.
double mipcck_append_row(SeparationContext *ctx, int32_t count, const int32_t *indices, const double *values,
                         char sense, int32_t level, double rhs) {
  const int32_t r = ctx->nrows;
  const int32_t p = ctx->ncols + r;
  int64_t e = ctx->entries;
  ctx->row_begin[r] = e;
  double act = 0.0, act_inc = 0.0;
  for (int32_t k = 0; k < count; ++k) {
    ctx->row_col[e] = indices[k];
    ctx->row_val[e] = values[k];
    ++e;
    if (ctx->x != nullptr) act += values[k] * ctx->x[indices[k]];
    if (ctx->x_incumbent != nullptr) act_inc += values[k] * ctx->x_incumbent[indices[k]];
  }
  double v = rhs - act;
  if (sense == 'L' || sense == 'G') {
    // The sign makes the slack nonnegative when the row holds, and act + t * slack = rhs. With act
    // = 8, an 'L' row with rhs 10 has slack 2, and a 'G' row with rhs 5 has slack 3, since 8 - 3 =
    // 5.
    const double t = sense == 'L' ? 1.0 : -1.0;
    v = t * (rhs - act);
    if (ctx->x != nullptr) ctx->x[p] = v;
    if (ctx->x_incumbent != nullptr) ctx->x_incumbent[p] = t * (rhs - act_inc);
    ctx->row_col[e] = p;
    ctx->row_val[e] = t;
    ++e;
  } else {
    // No slack entry is stored here, yet the position exists, so arrays indexed by column and row
    // stay aligned.
    if (ctx->x != nullptr) ctx->x[p] = 0.0;
    if (ctx->x_incumbent != nullptr) ctx->x_incumbent[p] = 0.0;
  }
  ctx->row_end[r] = e;
  ctx->row_sense[r] = sense;
  ctx->row_rhs[r] = rhs;
  if (ctx->row_level != nullptr) ctx->row_level[r] = level;
  if (ctx->vub_partner != nullptr) ctx->vub_partner[p] = -1;
  if (ctx->ctype != nullptr) ctx->ctype[p] = 'C';
  if (ctx->lb != nullptr) ctx->lb[p] = 0.0;
  if (ctx->ub != nullptr) ctx->ub[p] = sense == 'E' ? 0.0 : kCckInf;
  if (ctx->redcost != nullptr) ctx->redcost[p] = 0.0;
  if (ctx->basis_status != nullptr) ctx->basis_status[p] = 1;
  ctx->entries = e;
  ctx->nrows += 1;
  ctx->n = ctx->ncols + ctx->nrows;
  return v;
}

// Appended rows lie behind the original ones, so cutting the counts back is enough; the capacity
// stays for later rows. Work arrays are released only if there were rows to drop.
int64_t mipcck_drop_appended_rows(ZLVENV *env, SeparationContext *ctx) {
  if (ctx->nrows > ctx->nrows_created) mipcck_context_release_work(env, ctx);
  ctx->nrows = ctx->nrows_created;
  ctx->entries = ctx->entries_created;
  ctx->n = ctx->ncols + ctx->nrows_created;
  return ctx->entries_created;
}

// Gives a borrowing context its own copy of the entries, so that they can be changed without
// touching the shared rows. It does nothing if the rows are already its own or a copy exists.
int mipcck_private_entries(ZLVENV *env, SeparationContext *ctx) {
  if (ctx->own_rows || ctx->private_rows || ctx->row_col_w != nullptr) return 0;
  if (!alloc_array(env, &ctx->row_col_w, ctx->entries) || !alloc_array(env, &ctx->row_val_w, ctx->entries)) {
    // Both are freed, so that a non-null row_col_w means that both copies exist.
    free_array(env, &ctx->row_col_w);
    free_array(env, &ctx->row_val_w);
    return 1001;
  }
  if (ctx->entries > 0) {
    std::memcpy(ctx->row_col_w, ctx->row_col, size_t(ctx->entries) * sizeof(int32_t));
    std::memcpy(ctx->row_val_w, ctx->row_val, size_t(ctx->entries) * sizeof(double));
  }
  detmt_charge(env, uint64_t(ctx->entries));
  return 0;
}

// The bound can only rise. The caller's array covers the columns alone, so a slack position
// updates just the context. With 0 in the context, 3 at the caller and a value of 2, both end up
// at 3.
void mipcck_tighten_lb(SeparationContext *ctx, double *caller, int32_t position, double value) {
  double v = std::max(ctx->lb[position], value);
  const bool column = position < ctx->ncols;
  if (caller != nullptr && column) v = std::max(v, caller[position]);
  ctx->lb[position] = v;
  if (caller != nullptr && column) caller[position] = v;
}

// The mirror image for upper bounds: the smallest of the stored bound, the value and the caller's
// bound wins and is written to both places.
void mipcck_tighten_ub(SeparationContext *ctx, double *caller, int32_t position, double value) {
  double v = std::min(ctx->ub[position], value);
  if (caller != nullptr) v = std::min(v, caller[position]);
  ctx->ub[position] = v;
  if (caller != nullptr) caller[position] = v;
}

int mipcck_stop_status(const MipSearchState *state, int status) {
  int st = callback_map_lp_status_to_mip(status);
  // With a solution at hand, three codes move to the one below. The results 107, 131 and 113 match
  // none of the tests, so at most one of them applies.
  if (state != nullptr && state->incumbent != nullptr && mipincum_has_solution(state->incumbent)) {
    if (st == 108) st = 107;
    if (st == 132) st = 131;
    if (st == 114) st = 113;
  }
  return st;
}
