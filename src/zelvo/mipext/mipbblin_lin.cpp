// Linearisation of a problem's general constraints in place, with roll
// back to the counts before the call on failure; the linearised copy that
// writers use; the problem's list of reformulation records.
#include <algorithm>
#include <cstring>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mipext/mipbblin.h"
#include "zelvo/mipstruct/mipsemi.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/load.h"
#include "zelvo/model/load_link.h"
#include "zelvo/model/query.h"
#include "zelvo/model/uchange.h"
#include "zelvo/presolve/preind.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/presolve/propagate.h"
#include "zelvo/qp/qcon.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

// Per-call value of the presolve-indicator switch seen by the kinds'
// linearise entries on this thread (-1: none, read the environment).
thread_local int32_t t_preind = -1;

// Swaps the thread's override in and puts the earlier value back on destruction, so nested scopes
// and early returns leave it as it was.
struct PreindScope {
  int32_t saved;
  explicit PreindScope(int32_t v) : saved(t_preind) { t_preind = v; }
  ~PreindScope() { t_preind = saved; }
};

int32_t sos_count(const ZLVLP *lp) {
  return lp->lpdata->sos != nullptr ? lp->lpdata->sos->count : 0;
}

// Deletes everything added since the snapshot.
void roll_back(ZLVENV *env, ZLVLP *lp) {
  GconstrBlock *b = lp->lpdata->gconstr;
  // A negative snap_cols means this call never reached its snapshot, so there is nothing known to
  // be new and nothing is deleted.
  if (b == nullptr || b->snap_cols < 0) return;
  // The deletions below work on the problem's own counts, so changes still pending are flushed
  // first, or discarded when the flush fails.
  if (cache_sync_lp(env, lp) != 0 && lp->lpdata->cache != nullptr)
    cache_clear(env, lp->lpdata->cache);
  // Copied to locals because mipbblin_gc_delrange frees the whole block once its last constraint
  // goes; b must not be read after the first deletion.
  const int32_t cols = b->snap_cols, rows = b->snap_rows, nsos = b->snap_sos, nqc = b->snap_qcons;
  int32_t snaps[GC_NKINDS];
  for (int32_t k = 0; k < GC_NKINDS; ++k) snaps[k] = k < b->nkinds ? b->kinds[k].snap_count : 0;
  // The block is looked up again on each pass, for the same reason. With 2 elements at the
  // snapshot and 5 now, elements 2 to 4 are deleted.
  for (int32_t k = GC_KIND_INDICATOR; k < GC_NKINDS && lp->lpdata->gconstr != nullptr; ++k) {
    const int32_t count = lp->lpdata->gconstr->kinds[k].count;
    if (count > snaps[k]) mipbblin_gc_delrange(env, lp, k, snaps[k], count - 1);
  }
  if (sos_count(lp) > nsos) mipload_delsos(env, lp, nsos, sos_count(lp) - 1);
  if (lp->lpdata->rows > rows) uchange_delrows_core(env, lp, rows, lp->lpdata->rows - 1);
  const int32_t qc = load_link_qc_count(lp);
  if (qc > nqc) socpload_delqconstrs(env, lp, nqc, qc - 1);
  // Columns go last, when the added constraints, sets and rows that could refer to them are
  // already gone.
  if (lp->lpdata->cols > cols) uchange_delcols_core(env, lp, cols, lp->lpdata->cols - 1);
}

// Before a full linearisation: bounds tightened by the basic presolve when
// presolve and primal reductions are on (row flags kept for the indicator
// rewriting), then semi-continuous and semi-integer columns rewritten.
int full_prepare(ZLVENV *env, ZLVLP *lp, int32_t preind, const int64_t options[2],
                 int32_t **row_flags, int32_t *flag_rows) {
  int32_t reduce = 3;
  zlvparams_get_int(env, ZLV_PARAM_REDUCE, &reduce);
  // Tightening needs preind to be exactly 1, the reduction parameter to be 1 or 3, and bit 55 of
  // options[0] to be clear; null options count as clear.
  const bool tighten = preind == 1 && (reduce == 1 || reduce == 3) &&
                       (options == nullptr || (uint64_t(options[0]) & (uint64_t(1) << 55)) == 0);
  mipsemi_warn_negative_bounds(env, lp);
  int s = 0;
  if (tighten) {
    // Flushed before the column and row counts are read, since they size the arrays that the
    // presolve fills.
    s = cache_sync_lp(env, lp);
    if (s != 0) return s;
    load_prepare_for_change(env, lp);
    LpData *d = lp->lpdata;
    const int32_t n = d->cols, m = d->rows;
    Allocator *a = env->allocator;
    // At least one entry is requested, so that a problem without columns is not mistaken for a
    // failed allocation.
    auto *lo = static_cast<double *>(zlvsys_malloc(a, size_t(n > 0 ? n : 1) * sizeof(double)));
    auto *hi = static_cast<double *>(zlvsys_malloc(a, size_t(n > 0 ? n : 1) * sizeof(double)));
    *row_flags = static_cast<int32_t *>(zlvsys_calloc(a, size_t(m > 0 ? m : 1), sizeof(int32_t)));
    if (lo == nullptr || hi == nullptr || *row_flags == nullptr) s = 1001;
    // The row flags stay with the caller even on failure; mipbblin_linearize frees them on both
    // paths.
    if (s == 0) s = presolve_basicpresolve(env, lp, nullptr, nullptr, lo, hi, *row_flags);
    if (s == 0) {
      // The working problem's bounds are tightened in place.
      for (int32_t j = 0; j < n; ++j) {
        // Taking the maximum and minimum can only narrow the interval: bounds [0, 10] with
        // presolve bounds [2, 12] become [2, 10].
        d->lb[j] = std::max(d->lb[j], lo[j]);
        d->ub[j] = std::min(d->ub[j], hi[j]);
      }
      *flag_rows = m;
    }
    zlvsys_free(a, &lo);
    zlvsys_free(a, &hi);
    if (s != 0) return s;
  }
  // Runs whether or not bounds were tightened, and after the tightening, so it works from the
  // narrowed bounds.
  return mipsemi_reformulate(env, lp);
}

// Row flags grown to the current row count; new rows get 0.
int extend_row_flags(ZLVENV *env, ZLVLP *lp, int32_t **flags, int32_t old) {
  // Going from 5 to 8 rows keeps flags 0 to 4 and clears 5 to 7. On failure the caller's pointer
  // is unchanged and still has to be freed by the caller.
  const int32_t m = lp->lpdata->rows;
  if (m <= old) return 0;
  void *p = zlvsys_realloc(env->allocator, *flags, size_t(m) * sizeof(int32_t));
  if (p == nullptr) return 1001;
  *flags = static_cast<int32_t *>(p);
  for (int32_t i = old; i < m; ++i) (*flags)[i] = 0;
  return 0;
}

bool has_kind(const ZLVLP *lp, int32_t kind) {
  const GconstrBlock *b = lp->lpdata->gconstr;
  return b != nullptr && kind < b->nkinds && b->kinds[kind].count > 0;
}

}  // namespace

// A value of 0 or more takes precedence in mipbblin_param_preind; a negative one makes it read the
// environment until the destructor restores the previous value.
MipbblinPreindOverride::MipbblinPreindOverride(int32_t value) : saved(t_preind) { t_preind = value; }
MipbblinPreindOverride::~MipbblinPreindOverride() { t_preind = saved; }

int32_t mipbblin_param_preind(ZLVENV *env) {
  if (t_preind >= 0) return t_preind;
  int32_t v = 1;
  zlvparams_get_int(env, ZLV_PARAM_PREIND, &v);
  return v;
}

// Records are appended at the tail, so mipbblin_reform_extend replays them in the order they were
// made. On 1001 nothing is linked and data is not freed, so it stays with the caller.
int mipbblin_list_append(ZLVENV *env, ZLVLP *lp, const GcReformOps *ops, void *data) {
  auto *r = static_cast<ReformulationRecord *>(zlvsys_calloc(env->allocator, 1, sizeof(ReformulationRecord)));
  if (r == nullptr) return 1001;
  preutil_register_slot();
  r->ops = ops;
  r->data = data;
  r->prev = lp->attach_tail;
  if (lp->attach_tail != nullptr) lp->attach_tail->next = r;
  else lp->attach_head = r;
  lp->attach_tail = r;
  return 0;
}

// Lets each record's crush entry fill in the point, oldest first. The point must already have room
// for the current columns; an error stops the walk and leaves the point partly extended.
int mipbblin_reform_extend(ZLVENV *env, ZLVLP *lp, double *point) {
  for (ReformulationRecord *r = lp->attach_head; r != nullptr; r = r->next) {
    if (r->ops == nullptr || r->ops->crush == nullptr) continue;
    int s = r->ops->crush(env, r->data, point, 0);
    if (s != 0) return s;
  }
  return 0;
}

int mipbblin_linearize(ZLVENV *env, ZLVLP *lp, double **point, int32_t mode,
                       const int64_t options[2]) {
  // A problem already linearised is left alone, so a repeated call succeeds without touching point
  // or adding records.
  if ((lp->mode_word & MIPBBLIN_MARK_LINEARISED) != 0) {
    if (lp->lpdata->gconstr != nullptr) lp->lpdata->gconstr->linearised = 1;
    return 0;
  }
  const bool keep_ind = (mode & MIPBBLIN_KEEP_INDICATORS) != 0;
  int32_t preind = mipbblin_param_preind(env);
  int32_t *row_flags = nullptr;
  int32_t flag_rows = 0;
  // With either keep flag the linearisation is partial: bounds are not tightened, semi-continuous
  // columns are not rewritten, and row_flags stays null.
  if (keep_ind || (mode & MIPBBLIN_KEEP_PWL) != 0) {
    preind = 0;
  } else {
    int s = full_prepare(env, lp, preind, options, &row_flags, &flag_rows);
    // A failure here comes before this call's snapshot: the block's counts
    // are from an earlier call (or 0 at creation), and rolling back to them
    // would delete the model's own columns and rows, so nothing is rolled
    // back.
    if (s != 0) {
      zlvsys_free(env->allocator, &row_flags);
      return s;
    }
  }
  PreindScope scope(preind);
  // Everything linked after this record belongs to this call; null means the list was empty. The
  // failure path cuts the list here.
  ReformulationRecord *const tail = lp->attach_tail;
  int s = 0;
  GconstrBlock *b = lp->lpdata->gconstr;
  if (b != nullptr) {
    int32_t reduce = 3;
    zlvparams_get_int(env, ZLV_PARAM_REDUCE, &reduce);
    b->reduce = reduce;
    // Stays -1 until the flush succeeds, which keeps roll_back from using counts of an earlier
    // call.
    b->snap_cols = -1;
    s = cache_sync_lp(env, lp);
    if (s == 0) {
      mipbblin_apply_colmap(b, detmt_env_clock(env));
      b->snap_cols = lp->lpdata->cols;
      b->snap_rows = lp->lpdata->rows;
      b->snap_qcons = load_link_qc_count(lp);
      b->snap_sos = sos_count(lp);
      for (int32_t k = 0; k < b->nkinds; ++k) {
        // The cursor counts the elements of a kind already handed to its linearise entry, so each
        // call starts from the first one.
        b->kinds[k].cursor = 0;
        b->kinds[k].snap_count = b->kinds[k].count;
      }
    }
    // Rewriting one constraint may add others, also of a kind already passed, so passes repeat
    // until one finds no new element. If kind k had 2 elements and a later kind adds one, the next
    // pass starts at 2 and handles just that one.
    bool any = true;
    while (s == 0 && any) {
      any = false;
      for (int32_t k = GC_KIND_INDICATOR; s == 0 && k < GC_NKINDS; ++k) {
        if (k == GC_KIND_INDICATOR && keep_ind) continue;
        if (k == GC_KIND_PWL && (mode & MIPBBLIN_KEEP_PWL) != 0) continue;
        const GcKindOps *ops = mipbblin_kind_registry[k];
        b = lp->lpdata->gconstr;
        if (ops == nullptr || ops->linearise == nullptr || b == nullptr) continue;
        // Makes the columns and rows added by the previous kind part of the problem before this
        // kind reads it.
        if ((s = cache_sync_lp(env, lp)) != 0) break;
        const int32_t start = b->kinds[k].cursor;
        // The cursor moves before the elements are processed, so those appended meanwhile wait for
        // the next pass. The loop reads block and element array afresh each time, as linearise may
        // change them.
        b->kinds[k].cursor = b->kinds[k].count;
        for (int32_t i = start; s == 0 && i < lp->lpdata->gconstr->kinds[k].cursor; ++i) {
          s = ops->linearise(env, lp, lp->lpdata->gconstr->kinds[k].elements[i]->data);
          any = true;
        }
      }
    }
    if (s == 0) s = cache_sync_lp(env, lp);
  }
  // Indicator constraints are rewritten by the indicator presolve and
  // reformulation.
  if (s == 0 && !keep_ind && has_kind(lp, GC_KIND_INDICATOR)) {
    const int64_t none[2] = {0, 0};
    // Rows added by the linearisation have no flag from the basic presolve, so the array must
    // reach the new row count first.
    if (row_flags != nullptr) s = extend_row_flags(env, lp, &row_flags, flag_rows);
    if (s == 0)
      s = preutil_indicator_presolve_entry(env, lp, options != nullptr ? options : none, row_flags);
  }
  zlvsys_free(env->allocator, &row_flags);
  if (s == 0) s = cache_sync_lp(env, lp);
  // The array may move, hence the double pointer. It is sized for the columns added above, whose
  // entries are then left to the records' crush entries.
  if (s == 0 && point != nullptr && *point != nullptr) {
    const int32_t n = query_numcols(env, lp);
    void *p = zlvsys_realloc(env->allocator, *point, size_t(n > 0 ? n : 1) * sizeof(double));
    if (p == nullptr) {
      s = 1001;
    } else {
      *point = static_cast<double *>(p);
      s = mipbblin_reform_extend(env, lp, *point);
    }
  }
  // Looked up again because the block may have changed since. A problem without one gets no mark,
  // so a later call goes through the steps again.
  b = lp->lpdata->gconstr;
  if (b != nullptr) {
    if (s == 0) {
      b->linearised = 1;
      lp->mode_word |= MIPBBLIN_MARK_LINEARISED;
    } else {
      roll_back(env, lp);
    }
  }
  if (s != 0) {
    // Records of the failed call describe columns that are gone.
    ReformulationRecord *r = tail != nullptr ? tail->next : lp->attach_head;
    while (r != nullptr) {
      // The link is read before the record is freed. If A and B existed and the call added C and
      // D, then C and D are freed and B becomes the tail again.
      ReformulationRecord *next = r->next;
      if (r->ops != nullptr && r->ops->free != nullptr) r->ops->free(env, &r->data);
      zlvsys_free(env->allocator, &r);
      r = next;
    }
    if (tail != nullptr) tail->next = nullptr;
    else lp->attach_head = nullptr;
    lp->attach_tail = tail;
  }
  return s;
}

// The override also covers the preparation step, but with a keep flag mipbblin_linearize still
// sets the switch to 0.
int mipbblin_linearize_preind(ZLVENV *env, ZLVLP *lp, double **point, int32_t mode,
                              const int64_t options[2], int32_t preind) {
  MipbblinPreindOverride scope(preind);
  return mipbblin_linearize(env, lp, point, mode, options);
}

// Returns lp itself when its mode word equals the working mark exactly, otherwise a new clone. The
// caller must compare the result with lp before freeing it. On failure the result is null and
// status is nonzero.
ZLVLP *mipbblin_working_copy(ZLVENV *env, ZLVLP *lp, int *status) {
  *status = 0;
  if (lp->mode_word == MIPBBLIN_MARK_WORKING) return lp;
  ZLVLP *copy = load_cloneprob(env, lp, status);
  if (copy == nullptr) {
    if (*status == 0) *status = 1001;
    return nullptr;
  }
  // The clone can arrive without the general constraints; they are then copied separately, and a
  // failure there frees the clone.
  if (lp->lpdata->gconstr != nullptr && copy->lpdata->gconstr == nullptr) {
    *status = mipbblin_gc_copy(env, copy, nullptr, lp->lpdata->gconstr);
    if (*status != 0) {
      load_freeprob(env, &copy);
      return nullptr;
    }
  }
  copy->mode_word = MIPBBLIN_MARK_WORKING;
  return copy;
}

// On success the result is either lp itself or a new problem; mipbblin_free_linearized_copy tells
// the two apart and must be given the same lp.
int mipbblin_linearized_copy(ZLVENV *env, ZLVLP *lp, ZLVLP **result) {
  *result = nullptr;
  int s = cache_sync_lp(env, lp);
  if (s != 0) return s;
  // Keeping indicator and piecewise-linear constraints, the linearisation
  // changes only min and max constraints: without them the copy would
  // equal the problem, so none is made. With them a copy is made also for
  // a problem without integer columns, whose min and max constraints the
  // file formats could not hold.
  const bool needed = has_kind(lp, GC_KIND_MIN) || has_kind(lp, GC_KIND_MAX);
  if (!needed) {
    *result = lp;
    return 0;
  }
  ZLVLP *copy = load_cloneprob(env, lp, &s);
  if (copy == nullptr) return s != 0 ? s : 1001;
  if (s == 0 && lp->lpdata->gconstr != nullptr && copy->lpdata->gconstr == nullptr)
    s = mipbblin_gc_copy(env, copy, nullptr, lp->lpdata->gconstr);
  // Assigned, not or-ed, so marks the clone took over are dropped and do not make the
  // linearisation return early.
  copy->mode_word = MIPBBLIN_MARK_WORKING;
  preutil_free_attachments(env, copy);
  const int64_t zero[2] = {0, 0};
  if (s == 0) s = mipbblin_linearize(env, copy, nullptr, MIPBBLIN_KEEP_INDICATORS | MIPBBLIN_KEEP_PWL, zero);
  if (s != 0) {
    preutil_free_attachments(env, copy);
    load_freeprob(env, &copy);
    return s;
  }
  *result = copy;
  return 0;
}

// When the copy is lp itself just the pointer is cleared; the caller's problem and its records
// survive.
void mipbblin_free_linearized_copy(ZLVENV *env, ZLVLP *lp, ZLVLP **copy) {
  if (copy == nullptr || *copy == nullptr) return;
  if (*copy != lp) {
    preutil_free_attachments(env, *copy);
    load_freeprob(env, copy);
  }
  *copy = nullptr;
}
