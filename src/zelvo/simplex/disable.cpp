// The disable record: creation, activation and release, the hidden column
// layout, the saved block, the row-copy cache, resizing after row changes
// and the hooks of the model changes.
#include "zelvo/simplex/disable.h"

#include <cstring>
#include <utility>

#include "zelvo/lu/lu.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/simplex/dualopt.h"
#include "zelvo/simplex/disable_core.h"
#include "zelvo/simplex/price.h"
#include "zelvo/simplex/price_core.h"
#include "zelvo/simplex/faclink_pricing.h"

using pricecore::alloc_of;
using pricecore::clock_of;

namespace disablecore {

DisableList *record_of(const ZLVLP *lp) {
  return lp != nullptr && lp->lpdata != nullptr ? lp->lpdata->disable : nullptr;
}

// position[r] is the row's index in the list, or -1 when it is not listed. A row past row_room,
// which the maps do not cover, counts as enabled.
bool is_disabled(const DisableList *rec, int32_t r) {
  return rec != nullptr && r >= 0 && r < rec->row_room && rec->position[r] >= 0;
}

bool is_logical(const LpData *d, int32_t j) {
  if (j < d->cols || j >= d->icols_art) return false;
  if (j < d->wcols) return d->matbeg != nullptr && d->matind != nullptr;
  return d->slack_rows != nullptr && d->slack_coef != nullptr;
}

// Callers need is_logical to hold first, since nothing is checked here. With cols = 5, wcols = 7
// and icols_art = 10, column 6 reads its row from the matrix entry at matbeg[6], and column 8
// reads slack_rows[1].
int32_t logical_row(const LpData *d, int32_t j) {
  return j < d->wcols ? d->matind[d->matbeg[j]] : d->slack_rows[j - d->wcols];
}

double logical_coef(const LpData *d, int32_t j) {
  return j < d->wcols ? d->matval[d->matbeg[j]] : d->slack_coef[j - d->wcols];
}

// Doubling keeps repeated additions from reallocating each time: from capacity 0, a need of 17
// starts at 16 and gives 32. Capacity is stored as an int32, so a larger result is refused with
// 1001.
int grow_list(ZLVENV *env, DisableList *rec, int64_t need, bool exact) {
  if (need <= rec->capacity) return 0;
  // Added rows double the room, from at least 16 entries; an activation
  // makes room for every row at once.
  int64_t cap = need;
  if (!exact) {
    cap = rec->capacity > 16 ? rec->capacity : 16;
    while (cap < need) cap *= 2;
  }
  if (cap > 2147483647) return 1001;
  if (load_realloc(alloc_of(env), &rec->rows, cap) != 0) return 1001;
  rec->capacity = int32_t(cap);
  return 0;
}

void invalidate_factor(ZLVLP *lp) {
  if (lp->factor != nullptr) lp->factor->valid = 0;
}

// Tells whether the row can be brought back in the copy by its saved end. For a row starting at 10
// with the next at 18, a recorded end of 14 and a saved end of 16, the answer is yes while row_end
// is still 14. hidden_end is -1 for a row that was not shortened.
bool row_hidden_in_copy(const ZLVLP *lp, int32_t r) {
  const DisableList *rec = record_of(lp);
  const RowwiseMatrix *c = lp->rowwise;
  if (rec == nullptr || rec->row_ends == nullptr || c == nullptr || !c->valid) return false;
  if (r < 0 || r >= rec->cache_rows || r >= c->rows) return false;
  // A copy rebuilt since the row was hidden gives the row another end or
  // a room that no longer holds the saved end.
  const int64_t at = rec->hidden_end[r];
  const int64_t saved = rec->row_ends[r];
  return at >= 0 && c->row_end[r] == at && saved >= at && saved <= c->row_start[r + 1];
}

namespace {

uint64_t round16(uint64_t n) { return (n + 15) & ~uint64_t(15); }

// Offsets of the arrays of a saved block for C columns and R rows.
struct BlockLayout {
  uint64_t counter, list, rhs, rng, end, cnt, total;
};

// Packs six arrays into one block, each starting on a multiple of 16. For C = 5 and R = 3 the
// offsets are 0 and 32 for the column scratch, 64 and 96 for the row values, 128 for the ends and
// 176 for the counts, 208 bytes in total.
bool layout_of(int64_t C, int64_t R, BlockLayout *l) {
  uint64_t s[6] = {};
  if (!zlvsys_size_sum(&s[0], 1, sizeof(int32_t), C) || !zlvsys_size_sum(&s[2], 1, sizeof(double), R) ||
      !zlvsys_size_sum(&s[4], 1, sizeof(int64_t), C))
    return false;
  s[1] = s[0];
  s[3] = s[2];
  s[5] = s[0];
  uint64_t off = 0;
  uint64_t *at[6] = {&l->counter, &l->list, &l->rhs, &l->rng, &l->end, &l->cnt};
  for (int k = 0; k < 6; ++k) {
    *at[k] = off;
    const uint64_t next = off + round16(s[k]);
    if (next < off) return false;
    off = next;
  }
  l->total = off > 0 ? off : 16;
  return true;
}

// The arrays are views into one allocation, so they are nulled, not freed. The layout must not be
// hidden here, or the LpData would be left with column arrays inside the freed block.
void free_saved_block(ZLVENV *env, DisableList *rec) {
  zlvsys_free(alloc_of(env), &rec->saved);
  rec->col_counter = rec->col_list = nullptr;
  rec->saved_rhs = rec->saved_rng = nullptr;
  rec->full_end = nullptr;
  rec->full_cnt = nullptr;
  rec->col_room = rec->block_rows = 0;
  rec->activation_count = 0;
}

}  // namespace

// from and to count list entries, not rows. The value is saved before it is cleared, and an entry
// must pass through once per hiding: a second pass would save the zero. Range values are saved but
// stay in place.
void zero_rows(ZLVLP *lp, DisableList *rec, int32_t from, int32_t to) {
  LpData *d = lp->lpdata;
  double *nb = lp->simplex != nullptr ? lp->simplex->drow : nullptr;
  for (int32_t k = from; k < to; ++k) {
    const int32_t r = rec->rows[k];
    rec->saved_rhs[r] = d->rhs[r];
    d->rhs[r] = 0.0;
    if (nb != nullptr) nb[r] = 0.0;
    if (d->rngval != nullptr) rec->saved_rng[r] = d->rngval[r];
  }
}

int rebuild_copy(ZLVENV *env, ZLVLP *lp) {
  disable_free_cache(env, lp);
  if (lp->rowwise == nullptr) return 0;
  price_rowcopy_invalidate(env, lp);
  return price_rowcopy_build(env, lp);
}

int ensure_saved_block(ZLVENV *env, ZLVLP *lp, DisableList *rec) {
  const LpData *d = lp->lpdata;
  // Sized by the capacities, so columns and rows added within them need no new block.
  const int32_t C = d->colcap > d->wcols ? d->colcap : d->wcols;
  const int32_t R = d->rowcap > d->rows ? d->rowcap : d->rows;
  if (rec->saved != nullptr && rec->col_room >= C && rec->block_rows >= R) return 0;
  BlockLayout l{};
  if (!layout_of(C, R, &l)) return 1001;
  char *b = static_cast<char *>(zlvsys_malloc(alloc_of(env), l.total));
  if (b == nullptr) return 1001;
  auto *counter = reinterpret_cast<int32_t *>(b + l.counter);
  auto *list = reinterpret_cast<int32_t *>(b + l.list);
  auto *rhs = reinterpret_cast<double *>(b + l.rhs);
  auto *rng = reinterpret_cast<double *>(b + l.rng);
  auto *end = reinterpret_cast<int64_t *>(b + l.end);
  auto *cnt = reinterpret_cast<int32_t *>(b + l.cnt);
  std::memset(counter, 0, sizeof(int32_t) * size_t(C));
  LpData *dd = lp->lpdata;
  if (rec->saved != nullptr) {
    // Keep the saved values and the block's own column arrays (held by the
    // LpData while the layout is hidden).
    std::memcpy(rhs, rec->saved_rhs, sizeof(double) * size_t(rec->block_rows));
    std::memcpy(rng, rec->saved_rng, sizeof(double) * size_t(rec->block_rows));
    // While hidden, the swap has put the block's arrays into the LpData and the model's into
    // full_end, so the flag decides which pointers to copy from. Both move to the new block before
    // the old one is freed.
    int64_t *&own_end = rec->hidden ? dd->matend : rec->full_end;
    int32_t *&own_cnt = rec->hidden ? dd->matcnt : rec->full_cnt;
    std::memcpy(end, own_end, sizeof(int64_t) * size_t(rec->col_room));
    std::memcpy(cnt, own_cnt, sizeof(int32_t) * size_t(rec->col_room));
    own_end = end;
    own_cnt = cnt;
    zlvsys_free(alloc_of(env), &rec->saved);
  } else {
    rec->full_end = end;
    rec->full_cnt = cnt;
  }
  rec->saved = b;
  rec->col_counter = counter;
  rec->col_list = list;
  rec->saved_rhs = rhs;
  rec->saved_rng = rng;
  rec->col_room = C;
  rec->block_rows = R;
  return 0;
}

void hide(ZLVENV *env, ZLVLP *lp) {
  LpData *d = lp->lpdata;
  DisableList *rec = d->disable;
  const int32_t W = d->wcols;
  // The block gets a copy of the full ends and counts, then the pointers trade places: the LpData
  // works on the copy, and the originals stay unshortened in the record. The flag must be set
  // before the partition, which does nothing without it.
  std::memcpy(rec->full_end, d->matend, sizeof(int64_t) * size_t(W));
  std::memcpy(rec->full_cnt, d->matcnt, sizeof(int32_t) * size_t(W));
  std::swap(d->matend, rec->full_end);
  std::swap(d->matcnt, rec->full_cnt);
  rec->hidden = 1;
  rec->activation_count = rec->count;
  detmt_charge(env, uint64_t(W) * 2);
  if (rec->count == 0) return;
  disable_partition_columns(env, lp, rec);
  zero_rows(lp, rec, 0, rec->count);
  // A copy built with the rows present is rebuilt from the shortened columns.
  if (lp->rowwise != nullptr && lp->rowwise->valid) price_rowcopy_invalidate(env, lp);
  disable_free_cache(env, lp);
  invalidate_factor(lp);
}

void unhide(ZLVENV *env, ZLVLP *lp) {
  LpData *d = lp->lpdata;
  DisableList *rec = d->disable;
  if (rec == nullptr || !rec->hidden) return;
  // Swapping back is enough to show the hidden entries again, since the partition moved them to
  // the tail of their columns without removing them. Their order within a column may stay changed.
  std::swap(d->matend, rec->full_end);
  std::swap(d->matcnt, rec->full_cnt);
  rec->hidden = 0;
  for (int32_t k = 0; k < rec->count; ++k) {
    const int32_t r = rec->rows[k];
    d->rhs[r] = rec->saved_rhs[r];
    if (d->rngval != nullptr) d->rngval[r] = rec->saved_rng[r];
  }
  if (rec->count == 0) return;
  RowwiseMatrix *c = lp->rowwise;
  if (c != nullptr && c->valid) {
    // Rows are put back into the copy in place only if the saved ends still fit for the whole
    // list; one mismatch drops the copy. The check reads the cache, so that is freed afterwards.
    bool all = true;
    for (int32_t k = 0; k < rec->count && all; ++k) all = row_hidden_in_copy(lp, rec->rows[k]);
    if (all) {
      const int32_t n = price_rowcopy_restore_rows(env, lp, rec->count, rec->rows, rec->col_list,
                                                   rec->col_counter);
      // The counters start at zero when the block is made and are returned to zero here for the
      // columns the restore listed.
      for (int32_t k = 0; k < n; ++k) rec->col_counter[rec->col_list[k]] = 0;
    } else {
      price_rowcopy_free(env, lp);
    }
  }
  disable_free_cache(env, lp);
  // The basis matrix gains the entries of the rows that come back.
  invalidate_factor(lp);
}

}  // namespace disablecore

using namespace disablecore;

// ---- Activation ---------------------------------------------------------------------

int disable_is_active(const ZLVLP *lp) {
  const DisableList *rec = record_of(lp);
  return rec != nullptr && rec->count > 0;
}

// Hands out the record without attaching it to the LpData; the caller does that. Positions start
// at -1, so no row counts as disabled.
int disable_create(ZLVENV *env, ZLVLP *lp, DisableList **where) {
  if (where == nullptr) return 1004;
  if (lp == nullptr || lp->lpdata == nullptr) return 1009;
  dualopt_register_slot();
  Allocator *a = alloc_of(env);
  const int32_t m = lp->lpdata->rows;
  auto *rec = load_alloc<DisableList>(a, 1, true);
  int32_t *position = load_alloc<int32_t>(a, m);
  int32_t *work = load_alloc<int32_t>(a, m, true);
  if (rec == nullptr || position == nullptr || work == nullptr) {
    zlvsys_free(a, &rec);
    zlvsys_free(a, &position);
    zlvsys_free(a, &work);
    return 1001;
  }
  for (int32_t i = 0; i < m; ++i) position[i] = -1;
  rec->position = position;
  rec->work = work;
  rec->row_room = m;
  *where = rec;
  return 0;
}

void disable_free(ZLVENV *env, ZLVLP *lp) {
  DisableList *rec = record_of(lp);
  if (rec == nullptr) return;
  // The LpData must own its column arrays again before the block goes.
  unhide(env, lp);
  Allocator *a = alloc_of(env);
  disable_free_cache(env, lp);
  zlvsys_free(a, &rec->saved);
  zlvsys_free(a, &rec->rows);
  zlvsys_free(a, &rec->position);
  zlvsys_free(a, &rec->work);
  zlvsys_free(a, &lp->lpdata->disable);
}

int disable_build(ZLVENV *env, ZLVLP *lp) {
  if (!ouris_is_problem(lp) || lp->lpdata == nullptr) return 1009;
  LpData *d = lp->lpdata;
  if (d->matend == nullptr) {
    const int st = load_build_column_ends(env, lp);
    if (st != 0) return st;
  }
  DisableList *rec = d->disable;
  if (rec == nullptr) {
    if (disable_create(env, lp, &rec) != 0) return 1001;
    d->disable = rec;
    faclink_pricing_register();
  }
  int st = 0;
  if (rec->row_room < d->rows) st = disable_resize_rows(env, lp);
  // A failed resize may have freed the record, so the pointer is read anew before use.
  rec = d->disable;
  if (rec == nullptr) return 1001;
  if (st == 0 && rec->capacity < d->rows) st = grow_list(env, rec, d->rows, true);
  if (st == 0 && !rec->hidden) st = ensure_saved_block(env, lp, rec);
  if (st != 0) {
    // Only a record no activation uses may go; under an activation the
    // engines work on its arrays.
    if (rec->refcount == 0) disable_free(env, lp);
    return 1001;
  }
  // Activations nest: after two builds, the first release lowers the count to 1 and leaves the
  // rows hidden, and the second restores the full layout. Only a build that finds the layout
  // unhidden shortens the columns.
  ++rec->refcount;
  if (!rec->hidden) hide(env, lp);
  return 0;
}

void disable_release(ZLVENV *env, ZLVLP *lp) {
  DisableList *rec = record_of(lp);
  if (rec == nullptr || rec->refcount <= 0) return;
  if (--rec->refcount == 0) unhide(env, lp);
}

// ---- Column partition -------------------------------------------------------------------

void disable_partition_columns(ZLVENV *env, ZLVLP *lp, DisableList *rec) {
  if (rec == nullptr || !rec->hidden) return;
  LpData *d = lp->lpdata;
  int64_t work = 0;
  for (int32_t j = 0; j < d->cols; ++j) {
    const int64_t b = d->matbeg[j];
    // The pass starts from the full end, so entries hidden earlier are sorted anew after the list
    // changes. With rows 2, 5, 7, 3 and rows 5 and 7 disabled, 5 trades with 3, giving 2, 3, 7, 5;
    // then hi drops to 2, 7 trades with itself, and the new end is 2.
    int64_t lo = b, hi = rec->full_end[j];
    work += hi - b;
    while (lo < hi) {
      if (!is_disabled(rec, d->matind[lo])) {
        ++lo;
        continue;
      }
      --hi;
      std::swap(d->matind[lo], d->matind[hi]);
      std::swap(d->matval[lo], d->matval[hi]);
    }
    d->matend[j] = lo;
    d->matcnt[j] = int32_t(lo - b);
  }
  detmt_charge(env, uint64_t(work) * 2 + uint64_t(d->cols));
}

// ---- Saved block, cache and queries ---------------------------------------------------

void disable_reset_saved(ZLVENV *env, ZLVLP *lp) {
  DisableList *rec = record_of(lp);
  if (rec == nullptr) return;
  // Under an activation the LpData works on arrays of the block: give the
  // model its full layout back first. The next activation hides again.
  unhide(env, lp);
  free_saved_block(env, rec);
}

namespace {

// Scales (sign +1) or unscales (-1) what is hidden.
void rescale_hidden(ZLVLP *lp, DetClock *clock, int dir) {
  DisableList *rec = record_of(lp);
  if (rec == nullptr || !rec->hidden || rec->count == 0) return;
  LpData *d = lp->lpdata;
  const double *rs = d->act_rowscale;
  const double *cs = d->act_colscale;
  if (rs == nullptr || cs == nullptr) return;
  int64_t work = 0;
  for (int32_t j = 0; j < d->cols; ++j) {
    // Entries from the shortened end to the full end are the hidden ones; visible entries are
    // untouched. With row factor 2 and column factor 4, a stored 16 scales to 2 and unscales back
    // to 16.
    for (int64_t k = d->matend[j]; k < rec->full_end[j]; ++k) {
      const double f = rs[d->matind[k]] * cs[j];
      d->matval[k] = dir > 0 ? d->matval[k] / f : d->matval[k] * f;
    }
    work += rec->full_end[j] - d->matend[j];
  }
  for (int32_t k = 0; k < rec->count; ++k) {
    const int32_t r = rec->rows[k];
    // Saved right-hand sides are scaled with their rows, because unhide writes them back as they
    // are.
    rec->saved_rhs[r] = dir > 0 ? rec->saved_rhs[r] / rs[r] : rec->saved_rhs[r] * rs[r];
    if (d->rngval != nullptr)
      rec->saved_rng[r] = dir > 0 ? rec->saved_rng[r] / rs[r] : rec->saved_rng[r] * rs[r];
  }
  if (clock != nullptr) detclock_charge(clock, uint64_t(2 * work + d->cols + rec->count));
}

}  // namespace

void disable_scale_hidden(ZLVLP *lp, DetClock *clock) { rescale_hidden(lp, clock, 1); }

void disable_unscale_hidden(ZLVLP *lp, DetClock *clock) { rescale_hidden(lp, clock, -1); }

int disable_alloc_cache(ZLVENV *env, ZLVLP *lp) {
  DisableList *rec = record_of(lp);
  if (rec == nullptr) return 0;
  const int32_t m = lp->lpdata->rows;
  if (rec->row_ends != nullptr && rec->cache_rows >= m) return 0;
  disable_free_cache(env, lp);
  // One block: the saved row ends, then the end each hidden row had.
  int64_t *b = load_alloc<int64_t>(alloc_of(env), 2 * int64_t(m > 0 ? m : 1), true);
  if (b == nullptr) return 1001;
  rec->row_ends = b;
  // hidden_end lies in the second half of the same block, so freeing row_ends releases both.
  rec->hidden_end = b + m;
  for (int32_t i = 0; i < m; ++i) rec->hidden_end[i] = -1;
  rec->cache_rows = m;
  return 0;
}

void disable_free_cache(ZLVENV *env, ZLVLP *lp) {
  DisableList *rec = record_of(lp);
  if (rec == nullptr) return;
  zlvsys_free(alloc_of(env), &rec->row_ends);
  rec->hidden_end = nullptr;
  rec->cache_rows = 0;
}

const int32_t *disable_get_list(const ZLVLP *lp, int32_t *count) {
  const DisableList *rec = record_of(lp);
  if (count != nullptr) *count = rec != nullptr ? rec->count : 0;
  return rec != nullptr ? rec->rows : nullptr;
}

void disable_get_hidden_ranges(const ZLVLP *lp, const int64_t **ends, const int64_t **full_ends) {
  const DisableList *rec = record_of(lp);
  // For column j the hidden entries run from ends[j] up to, but not including, full_ends[j]. Both
  // are null when no row is hidden.
  const bool on = rec != nullptr && rec->hidden && rec->count > 0;
  if (ends != nullptr) *ends = on ? lp->lpdata->matend : nullptr;
  if (full_ends != nullptr) *full_ends = on ? rec->full_end : nullptr;
}

void disable_get_arrays(const ZLVLP *lp, int64_t **row_ends, const int32_t **position) {
  const DisableList *rec = record_of(lp);
  // Saved row ends mean something only next to a valid row copy, so both results are null without
  // one. row_ends can also be null when no cache has been allocated.
  const bool on = rec != nullptr && lp->rowwise != nullptr && lp->rowwise->valid;
  if (row_ends != nullptr) *row_ends = on ? rec->row_ends : nullptr;
  if (position != nullptr) *position = on ? rec->position : nullptr;
}

// ---- Row count changes ----------------------------------------------------------------

namespace {

// Refills the position map from the row list.
void refill_positions(DisableList *rec) {
  // Clearing first removes the places of rows that left the list. A list of 4, 1 gives position[4]
  // = 0 and position[1] = 1.
  for (int32_t i = 0; i < rec->row_room; ++i) rec->position[i] = -1;
  for (int32_t k = 0; k < rec->count; ++k) rec->position[rec->rows[k]] = k;
}

}  // namespace

int disable_resize_rows(ZLVENV *env, ZLVLP *lp) {
  DisableList *rec = record_of(lp);
  if (rec == nullptr) return 0;
  const int32_t m = lp->lpdata->rows;
  // Rows past the end (after a truncation) leave the list.
  int32_t kept = 0;
  for (int32_t k = 0; k < rec->count; ++k)
    if (rec->rows[k] < m) rec->rows[kept++] = rec->rows[k];
  rec->count = kept;
  if (m > rec->row_room) {
    Allocator *a = alloc_of(env);
    int32_t *position = load_alloc<int32_t>(a, m);
    int32_t *work = load_alloc<int32_t>(a, m, true);
    if (position == nullptr || work == nullptr) {
      zlvsys_free(a, &position);
      zlvsys_free(a, &work);
      // Under an activation the record stays (with maps for the old rows).
      if (rec->refcount == 0) disable_free(env, lp);
      return 1001;
    }
    zlvsys_free(a, &rec->position);
    zlvsys_free(a, &rec->work);
    rec->position = position;
    rec->work = work;
    rec->row_room = m;
  }
  refill_positions(rec);
  // The second half of the cache starts at the row count it was built for, so another count calls
  // for a new one.
  if (rec->cache_rows != m) disable_free_cache(env, lp);
  return 0;
}

// ---- Hooks of the model changes ----------------------------------------------------------

int disable_note_new_columns(ZLVLP *, int32_t, int32_t) { return 0; }

int disable_note_deleted_rows(ZLVENV *env, ZLVLP *lp, int32_t begin, int32_t end) {
  DisableList *rec = record_of(lp);
  if (rec == nullptr || end < begin) return 0;
  if (begin < 0) begin = 0;
  // unhide writes the saved values back by the old row numbers, so it must run before the list is
  // renumbered.
  disable_reset_saved(env, lp);
  disable_free_cache(env, lp);
  const int32_t n = end - begin + 1;
  int32_t kept = 0;
  for (int32_t k = 0; k < rec->count; ++k) {
    const int32_t r = rec->rows[k];
    if (r >= begin && r <= end) continue;
    // begin and end are both deleted. Removing 2 to 4 from a list of 1, 3, 7 drops 3 and moves 7
    // down by three, leaving 1, 4.
    rec->rows[kept++] = r > end ? r - n : r;
  }
  rec->count = kept;
  refill_positions(rec);
  return 0;
}

int disable_note_deleted_row_set(ZLVENV *env, ZLVLP *lp, const int32_t *delstat) {
  DisableList *rec = record_of(lp);
  if (rec == nullptr || delstat == nullptr) return 0;
  disable_reset_saved(env, lp);
  disable_free_cache(env, lp);
  // New index of every row the maps cover (listed rows are among them).
  const int32_t m = lp->lpdata->rows < rec->row_room ? lp->lpdata->rows : rec->row_room;
  int32_t next = 0;
  // With delstat 0, 1, 0, 0 the map is 0, -1, 1, 2, so a list of 1, 3 becomes just 2. The map is
  // cleared below, returning the array to the zeros it was allocated with.
  for (int32_t i = 0; i < m; ++i) rec->work[i] = delstat[i] == 1 ? -1 : next++;
  int32_t kept = 0;
  for (int32_t k = 0; k < rec->count; ++k) {
    const int32_t r = rec->rows[k];
    if (r < m && rec->work[r] >= 0) rec->rows[kept++] = rec->work[r];
  }
  rec->count = kept;
  std::memset(rec->work, 0, sizeof(int32_t) * size_t(m));
  refill_positions(rec);
  return 0;
}

void disable_reset(ZLVENV *env, ZLVLP *lp) {
  disable_reset_saved(env, lp);
  // The reset above leaves the cache alone when nothing was hidden, so it is freed here in its own
  // right.
  disable_free_cache(env, lp);
}

int disable_rebuild_rowmap(ZLVENV *env, ZLVLP *lp) { return disable_resize_rows(env, lp); }
