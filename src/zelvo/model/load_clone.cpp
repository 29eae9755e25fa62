// Copies of problems: the model copy every other copy rests on, the full
// clone for the caller, working copies for workers and nodes, the copy of a
// problem's scaling, and the exchange of two problems' contents.
#include <cstring>

#include "zelvo/env/env.h"
#include "zelvo/model/freezer.h"
#include "zelvo/model/load.h"
#include "zelvo/model/load_link.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/uchange.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/nameset32.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/runtime/zlvutility.h"

namespace {

// n counts elements, not bytes, and a zero or negative n leaves both pointers untouched, so
// callers may pass null for an empty range. The copy is a raw memcpy: T must be trivially copyable
// and the two ranges must not overlap.
template <class T>
void copy_n(T *to, const T *from, int64_t n) {
  if (n > 0) std::memcpy(to, from, static_cast<size_t>(n) * sizeof(T));
}

// A new problem holding the source's model as it stands (scaled values if
// the source is scaled): its first n columns, compacted, with the range
// columns rebuilt from the range values. Capacities are the sizes plus the
// given room.
ZLVLP *reload_model(ZLVENV *env, const ZLVLP *src, const LoadGrowthRoom &room, int *status) {
  Allocator *a = env->allocator;
  const LpData *s = src->lpdata;
  const int32_t n = s->cols, m = s->rows;
  // Entry count, and whether every column starts where the one before it
  // ends: such a matrix moves in block copies instead of column by column.
  int64_t nnz = 0;
  // With matbeg {4, 6, 9} and matcnt {2, 3, 1}, base is 4 and the test holds for 4+0, 4+2 and 4+5,
  // so the matrix is packed with nnz 6. With matbeg {0, 5} and matcnt {2, 3} the second column
  // fails it (5 against 2). The loop runs on after a failure because nnz is needed either way.
  bool packed = true;
  const int64_t base = n > 0 ? s->matbeg[0] : 0;
  for (int32_t j = 0; j < n; ++j) {
    packed = packed && s->matbeg[j] == base + nnz;
    nnz += s->matcnt[j];
  }
  // Rows of sense 'R' get a column with one entry when the range columns are rebuilt, so ranged is
  // added to both the column and the entry capacity. Ten columns with three such rows and no extra
  // room give a column capacity of 13.
  int32_t ranged = 0;
  if (s->rngval != nullptr)
    for (int32_t i = 0; i < m; ++i)
      if (s->sense[i] == 'R') ++ranged;
  // The sums are formed in 64 bits so that they can be checked against the 32-bit maximum before
  // they are narrowed. Negative room counts as none.
  const int64_t colcap64 = static_cast<int64_t>(n) + ranged + (room.cols > 0 ? room.cols : 0);
  const int64_t rowcap64 = static_cast<int64_t>(m) + (room.rows > 0 ? room.rows : 0);
  const int64_t nzcap = nnz + ranged + (room.nzs > 0 ? room.nzs : 0);
  if (colcap64 > 2147483647 || rowcap64 > 2147483647) {
    *status = 1001;
    return nullptr;
  }
  // A problem without rows, columns or entries still requests one element per array, so a null
  // result below can be read as a failed allocation.
  const int32_t colcap = colcap64 > 0 ? static_cast<int32_t>(colcap64) : 1;
  const int32_t rowcap = rowcap64 > 0 ? static_cast<int32_t>(rowcap64) : 1;
  const int64_t nzc = nzcap > 0 ? nzcap : 1;

  const char *srcname = s->name != nullptr ? s->name : "";
  const size_t len = std::strlen(srcname);
  char *name = load_alloc<char>(a, static_cast<int64_t>(len) + 1);
  double *obj = load_alloc<double>(a, colcap);
  double *rhs = load_alloc<double>(a, rowcap);
  char *sense = load_alloc<char>(a, rowcap);
  int64_t *beg = load_alloc<int64_t>(a, colcap);
  int32_t *cnt = load_alloc<int32_t>(a, colcap);
  int32_t *ind = load_alloc<int32_t>(a, nzc);
  double *val = load_alloc<double>(a, nzc);
  double *lb = load_alloc<double>(a, colcap);
  double *ub = load_alloc<double>(a, colcap);
  // A null rng is legitimate when the source has no range values, which is why the failure test
  // below looks at s->rngval as well.
  double *rng = s->rngval != nullptr ? load_alloc<double>(a, rowcap) : nullptr;
  NameSet *cn = nullptr, *rn = nullptr;
  int r = 0;
  if (name == nullptr || obj == nullptr || rhs == nullptr || sense == nullptr || beg == nullptr ||
      cnt == nullptr || ind == nullptr || val == nullptr || lb == nullptr || ub == nullptr ||
      (s->rngval != nullptr && rng == nullptr))
    r = 1001;
  // r carries the first error through the rest of the function: once it is set, the later steps
  // are skipped and control falls through to the frees.
  if (r == 0 && s->colnames != nullptr) cn = nameset_copy(a, s->colnames, n, &r);
  if (r == 0 && s->rownames != nullptr) rn = nameset_copy(a, s->rownames, m, &r);
  ZLVLP *lp = nullptr;
  if (r == 0) {
    std::memcpy(name, srcname, len + 1);
    copy_n(obj, s->obj, n);
    copy_n(rhs, s->rhs, m);
    copy_n(sense, s->sense, m);
    copy_n(lb, s->lb, n);
    copy_n(ub, s->ub, n);
    if (rng != nullptr) copy_n(rng, s->rngval, m);
    copy_n(cnt, s->matcnt, n);
    if (packed) {
      // Subtracting base makes the first column start at 0: starts 4, 6, 9 become 0, 2, 5,
      // matching the block copies that begin at base.
      for (int32_t j = 0; j < n; ++j) beg[j] = s->matbeg[j] - base;
      copy_n(ind, s->matind + base, nnz);
      copy_n(val, s->matval + base, nnz);
    } else {
      // Gaps between source columns are dropped here: starts {0, 5} with counts {2, 3} become {0,
      // 2}.
      int64_t pos = 0;
      for (int32_t j = 0; j < n; ++j) {
        beg[j] = pos;
        copy_n(ind + pos, s->matind + s->matbeg[j], s->matcnt[j]);
        copy_n(val + pos, s->matval + s->matbeg[j], s->matcnt[j]);
        pos += s->matcnt[j];
      }
    }
    // The arrays and name sets are passed by address, and the frees below run on success as well
    // as on failure. Whatever the loader keeps must therefore have been taken out of these
    // variables by the time it returns.
    lp = load_problem_from_arrays(env, &r, &name, n, m, s->objsen, &obj, &rhs, &sense, &beg, &cnt,
                                  &ind, &val, &lb, &ub, &rng, &cn, &rn, colcap, rowcap, nzc,
                                  nullptr);
  }
  zlvsys_free(a, &name);
  zlvsys_free(a, &obj);
  zlvsys_free(a, &rhs);
  zlvsys_free(a, &sense);
  zlvsys_free(a, &beg);
  zlvsys_free(a, &cnt);
  zlvsys_free(a, &ind);
  zlvsys_free(a, &val);
  zlvsys_free(a, &lb);
  zlvsys_free(a, &ub);
  zlvsys_free(a, &rng);
  nameset_free(a, &cn);
  nameset_free(a, &rn);
  *status = r;
  return r == 0 ? lp : nullptr;
}

// Takes the problem off the environment's list before freeing it, so the list never holds a freed
// record. A null problem is accepted and ignored.
void discard_copy(ZLVENV *env, ZLVLP **lp) {
  if (*lp == nullptr) return;
  env_unlink_problem(env, load_list_node(*lp));
  load_free_problem_data(env, lp, 1);
}

// Scale factors of src copied into dst (capacities of dst), made active.
int copy_active_factors(ZLVENV *env, ZLVLP *dst, const ZLVLP *src) {
  const int r = load_copy_scale_factors(env, dst, src, true);
  if (r != 0) return r;
  LpData *d = dst->lpdata;
  d->scale_mode = src->lpdata->scale_mode;
  // The range columns were built from the unscaled range values; rebuild
  // them under the factors so that their bounds carry the scaling too.
  return load_build_range_columns(env, dst);
}

}  // namespace

// Gives either a complete copy or null with the error in status; a half-built copy is discarded. A
// scaled source yields scaled values without factors, so the caller must finish the job:
// load_cloneprob unscales the copy, load_clone_problem_for_node attaches factors.
ZLVLP *load_copy_model_room(ZLVENV *env, ZLVLP *src, const LoadGrowthRoom &room, int *status) {
  int dummy = 0;
  if (status == nullptr) status = &dummy;
  if (!ouris_is_problem(src)) {
    *status = 1009;
    return nullptr;
  }
  ZLVLP *lp = reload_model(env, src, room, status);
  if (lp == nullptr) return nullptr;
  LpData *d = lp->lpdata;
  const LpData *s = src->lpdata;
  d->objoffset = s->objoffset;
  int r = load_link_objset_clone(env, lp, src);
  if (r == 0) r = load_link->mipload_copymipdata(env, lp, src);
  if (r == 0) r = load_link_qp_clone(env, lp, src);
  if (r == 0) r = load_link_qc_clone(env, lp, src, 1);
  if (r == 0) {
    lp->probtype = src->probtype;
    lp->low_memory_mark = src->low_memory_mark;
  }
  // The presence of rowsym decides whether either array is made. A source with rowsym but no
  // colsym gives the copy a zero-filled colsym.
  if (r == 0 && s->rowsym != nullptr) {
    d->rowsym = load_alloc<int32_t>(env->allocator, d->rows);
    d->colsym = load_alloc<int32_t>(env->allocator, d->wcols);
    if (d->rowsym == nullptr || d->colsym == nullptr) {
      r = 1001;
    } else {
      copy_n(d->rowsym, s->rowsym, d->rows);
      if (s->colsym != nullptr) copy_n(d->colsym, s->colsym, d->wcols);
      else std::memset(d->colsym, 0, static_cast<size_t>(d->wcols) * sizeof(int32_t));
    }
  }
  // The cardinality set of the source's owner goes to the copy (its own
  // owner) with the owner's detection-off flag.
  if (r == 0 && src->owner != nullptr && src->owner->cardset != nullptr)
    r = load_link_cardset_copy(env, lp, src->owner->cardset);
  if (r == 0 && src->owner != nullptr) lp->card_word = src->owner->card_word;
  if (r != 0) {
    discard_copy(env, &lp);
    *status = r;
    return nullptr;
  }
  // This shares the source's registration instead of copying it. If the pointer leads into the
  // source's own record, the copy depends on that record staying alive until it is given its own
  // registration.
  lp->active_callback = src->active_callback;
  *status = 0;
  return lp;
}

ZLVLP *load_copy_model(ZLVENV *env, ZLVLP *src, int *status) {
  return load_copy_model_room(env, src, LoadGrowthRoom{}, status);
}

// The clone handed to the caller stands apart from the source: its values are unscaled, its
// problem type is an ordinary one and its callback registration is its own. The handle passed in
// is first resolved to the problem behind it.
ZLVLP *load_cloneprob(ZLVENV *env, ZLVLP *lp, int *status) {
  int dummy = 0;
  if (status == nullptr) status = &dummy;
  int r = api_check_env_lp(env, nullptr);
  if (r != 0) {
    *status = r;
    return nullptr;
  }
  ZLVLP *src = lp;
  if (!ouris_lp_of_nocheck(lp, &src)) {
    *status = 1009;
    return nullptr;
  }
  // The sync has to precede the copy, because the copy reads the source's lpdata arrays as they
  // stand.
  r = load_link_cache_sync(env, src);
  if (r != 0) {
    *status = r;
    return nullptr;
  }
  ZLVLP *copy = load_copy_model(env, src, &r);
  if (copy == nullptr) {
    *status = r;
    return nullptr;
  }
  if (ouris_is_scaled(src)) {
    // The copy holds scaled values: unscale them with the source's factors
    // (borrowed, never owned), then rebuild the range columns, whose bounds
    // came from the unscaled range values.
    LpData *d = copy->lpdata;
    d->rowscale = d->act_rowscale = src->lpdata->rowscale;
    d->colscale = d->act_colscale = src->lpdata->colscale;
    freezer_invalidate(env, copy, 53);
    load_unscale_matrix(copy, detmt_env_clock(env));
    load_unscale_vectors(copy, detmt_env_clock(env));
    // The borrowed pointers are cleared before the rebuild for two reasons: the new range bounds
    // must come out unscaled, and the rebuild can fail, in which case discard_copy must not find
    // the source's arrays in the copy.
    d->rowscale = d->act_rowscale = nullptr;
    d->colscale = d->act_colscale = nullptr;
    r = load_build_range_columns(env, copy);
    if (r != 0) {
      discard_copy(env, &copy);
      *status = r;
      return nullptr;
    }
  }
  // The node types belong to problems inside the solver, so the clone takes the matching ordinary
  // type. Other types pass through unchanged.
  if (copy->probtype == ZLV_PROB_NODELP) copy->probtype = ZLV_PROB_LP;
  else if (copy->probtype == ZLV_PROB_NODEQP) copy->probtype = ZLV_PROB_QP;
  else if (copy->probtype == ZLV_PROB_NODEQCP) copy->probtype = ZLV_PROB_QCP;
  // The registration is copied by value and the active pointer aimed at the clone's own record, so
  // later changes to the source's registration do not reach the clone.
  if (src->active_callback != nullptr) copy->own_callback = *src->active_callback;
  copy->active_callback = &copy->own_callback;
  copy->extension_flag = src->extension_flag;
  *status = 0;
  return copy;
}

// Unlike load_cloneprob, this keeps the source's scaling and problem type, and also brings along
// the sub-problems in the nodeqcp and indefqp slots. With keep_callback nonzero the copy goes on
// sharing the source's callback registration.
ZLVLP *load_clone_problem_for_node(ZLVENV *env, ZLVLP *src, int32_t keep_callback, int *status) {
  int dummy = 0;
  if (status == nullptr) status = &dummy;
  int r = 0;
  ZLVLP *copy = load_copy_model(env, src, &r);
  if (copy == nullptr) {
    *status = r;
    return nullptr;
  }
  if (!keep_callback) {
    copy->own_callback = GenericCallback{};
    copy->active_callback = &copy->own_callback;
  }
  // Node QCP and indefinite QP problems: models re-loaded under their slot
  // names, offsets copied.
  auto copy_sub = [&](ZLVLP *from, ZLVLP **slot, int32_t type, const char *name) {
    // The lambda shares r with the enclosing function, so after a first error the remaining calls
    // do nothing. A source slot that is empty or holds no valid problem is not an error; the
    // copy's slot is just left alone.
    if (r != 0 || from == nullptr || !ouris_is_problem(from)) return;
    *slot = reload_model(env, from, LoadGrowthRoom{}, &r);
    if (*slot == nullptr) return;
    r = uchange_chgprobname(env, *slot, name);
    if (r != 0) return;
    (*slot)->lpdata->objoffset = from->lpdata->objoffset;
    (*slot)->probtype = type;
    // reload_model has brought over scaled values, so the factors are attached without being
    // applied.
    if (ouris_is_scaled(from)) r = copy_active_factors(env, *slot, from);
  };
  copy_sub(src->nodeqcp, &copy->nodeqcp, ZLV_PROB_NODEQCP, "nodeqcp");
  // The node QCP problem's quadratic rows and objective go with it.
  if (r == 0 && copy->nodeqcp != nullptr) {
    if (ouris_has_qpdata(src->nodeqcp)) r = load_link_qp_clone(env, copy->nodeqcp, src->nodeqcp);
    if (r == 0) r = load_link_qc_clone(env, copy->nodeqcp, src->nodeqcp, 1);
    copy->nodeqcp->probtype = ZLV_PROB_NODEQCP;
  }
  copy_sub(src->indefqp, &copy->indefqp, ZLV_PROB_NODEQP, "indefqp");
  if (r == 0 && copy->indefqp != nullptr) {
    r = load_link_qp_clone(env, copy->indefqp, src->indefqp);
    copy->indefqp->probtype = ZLV_PROB_NODEQP;
  }
  // The record of a linearised quadratic objective, with its KKT problem.
  if (r == 0) r = load_link_linearisation_copy(env, copy, src);
  if (r == 0 && ouris_is_scaled(src)) r = copy_active_factors(env, copy, src);
  if (r == 0) {
    copy->probtype = src->probtype;
    if (src->mode_word == 2 || src->mode_word == 4) copy->mode_word = src->mode_word;
    // The copy keeps the source's disabled rows out of its simplex too.
    r = load_link_disable_copy(env, copy, src);
  }
  // One exit serves the errors of the steps above. The sub-problems are released while the copy
  // that holds them still exists, then the copy itself goes.
  if (r != 0) {
    load_free_nodeqcp(env, copy);
    load_free_indefqp(env, copy);
    discard_copy(env, &copy);
    *status = r;
    return nullptr;
  }
  *status = 0;
  return copy;
}

// Brings dst to the source's scaling state in two stages: dst is first returned to unscaled
// values, then receives the source's factors. They are applied only if the source is itself
// scaled; otherwise they are merely stored.
int load_copy_scaling(ZLVENV *env, ZLVLP *dst, ZLVLP *src) {
  if (!ouris_is_problem(dst) || !ouris_is_problem(src)) return 1009;
  LpData *d = dst->lpdata;
  const LpData *s = src->lpdata;
  DetClock *clock = detmt_env_clock(env);
  if (ouris_is_scaled(dst)) {
    freezer_invalidate(env, dst, 53);
    load_unscale_matrix(dst, clock);
    load_unscale_vectors(dst, clock);
    // The active pointers are cleared only after unscaling, which needs the factors. The arrays
    // stay in rowscale and colscale for reuse below.
    d->act_rowscale = d->act_colscale = nullptr;
  }
  Allocator *a = env->allocator;
  // A source without stored factors leaves dst unscaled and without factors, which counts as
  // success.
  if (s->rowscale == nullptr) {
    zlvsys_free(a, &d->rowscale);
    zlvsys_free(a, &d->colscale);
    return 0;
  }
  // The two factor arrays exist as a pair, so if one is missing the other is dropped and both are
  // allocated afresh at full capacity.
  if (d->rowscale == nullptr || d->colscale == nullptr) {
    zlvsys_free(a, &d->rowscale);
    zlvsys_free(a, &d->colscale);
    d->rowscale = load_alloc<double>(a, d->rowcap);
    d->colscale = load_alloc<double>(a, d->colcap);
    if (d->rowscale == nullptr || d->colscale == nullptr) {
      zlvsys_free(a, &d->rowscale);
      zlvsys_free(a, &d->colscale);
      return 1001;
    }
    // A factor of 1.0 changes nothing. For a new array with rowcap 5 and a source of 3 rows, rows
    // 3 and 4 keep 1.0 after the copy below.
    for (int32_t j = 0; j < d->colcap; ++j) d->colscale[j] = 1.0;
    for (int32_t i = 0; i < d->rowcap; ++i) d->rowscale[i] = 1.0;
  }
  // Limits the copy to what dst can hold: 8 source rows against a rowcap of 5 copy 5 factors.
  const int32_t m = s->rows < d->rowcap ? s->rows : d->rowcap;
  const int32_t w = s->wcols < d->colcap ? s->wcols : d->colcap;
  copy_n(d->rowscale, s->rowscale, m);
  if (s->colscale != nullptr) copy_n(d->colscale, s->colscale, w);
  if (ouris_is_scaled(src)) {
    // The active pointers alias the stored arrays and own nothing; they must be set before the
    // scaling calls, which work from them.
    d->act_rowscale = d->rowscale;
    d->act_colscale = d->colscale;
    load_scale_matrix(dst, clock);
    load_scale_vectors(dst, clock);
  }
  return 0;
}

// Carries the caller's registrations over to a fresh problem. An active pointer into the old
// record is redirected to the fresh one's own copy, since it would otherwise still refer to the
// old record; a pointer to a registration elsewhere is kept as it is.
void load_keep_caller_settings(ZLVLP *fresh, const ZLVLP *lp) {
  fresh->own_callback = lp->own_callback;
  fresh->active_callback =
      lp->active_callback == &lp->own_callback ? &fresh->own_callback : lp->active_callback;
  fresh->modelasst_func = lp->modelasst_func;
  fresh->modelasst_handle = lp->modelasst_handle;
  fresh->mode_word = lp->mode_word;
}

// Exchanges contents while both addresses stay valid: whoever holds a finds b's former model
// there, and the reverse. Null arguments or the same problem twice make it a no-op.
void load_swap_problems(ZLVENV *env, ZLVLP *a, ZLVLP *b) {
  if (a == nullptr || b == nullptr || a == b) return;
  load_free_problem_data(env, &a, 0);
  // Both records leave the environment's list before their bytes move and rejoin it only when
  // their identity fields are right again.
  env_unlink_problem(env, load_list_node(a));
  env_unlink_problem(env, load_list_node(b));
  // These fields belong to the record at its address, not to the model in it, so they are saved
  // here and put back after the exchange.
  ZLVLP *const a_owner = a->owner, *const b_owner = b->owner;
  ZLVLP *const a_self2 = a->self2, *const b_self2 = b->self2;
  const int32_t a_word = a->record_word, b_word = b->record_word;
  const int32_t a_busy = a->busy_count, b_busy = b->busy_count;
  // This must be tested before the exchange. Afterwards a holds b's old pointer, which still leads
  // to b->own_callback, and the test would no longer tell an own registration from an outside one.
  const bool a_own_active = a->active_callback == &a->own_callback;
  const bool b_own_active = b->active_callback == &b->own_callback;
  ZLVLP tmp;
  // The records are exchanged as raw bytes, so what their pointer members refer to changes hands
  // without being duplicated or freed.
  std::memcpy(static_cast<void *>(&tmp), a, sizeof(ZLVLP));
  std::memcpy(static_cast<void *>(a), b, sizeof(ZLVLP));
  std::memcpy(static_cast<void *>(b), &tmp, sizeof(ZLVLP));
  // The bytes brought in the other record's self pointer, so it is set again to the record's own
  // address.
  a->self = a;
  b->self = b;
  a->owner = a_owner;
  b->owner = b_owner;
  a->self2 = a_self2;
  b->self2 = b_self2;
  a->record_word = a_word;
  b->record_word = b_word;
  a->busy_count = a_busy;
  b->busy_count = b_busy;
  // A registration that pointed into its own record follows the contents.
  if (b_own_active) a->active_callback = &a->own_callback;
  if (a_own_active) b->active_callback = &b->own_callback;
  env_link_problem(env, load_list_node(a));
  env_link_problem(env, load_list_node(b));
}

// Copies factors without touching the matrix or vectors, so with active set the values in dst must
// already be scaled. dst must hold no factor arrays on entry, because its pointers are
// overwritten, and src must have both arrays.
int load_copy_scale_factors(ZLVENV *env, ZLVLP *dst, const ZLVLP *src, bool active) {
  LpData *d = dst->lpdata;
  const LpData *s = src->lpdata;
  Allocator *a = env->allocator;
  d->rowscale = load_alloc<double>(a, d->rowcap);
  d->colscale = load_alloc<double>(a, d->colcap);
  if (d->rowscale == nullptr || d->colscale == nullptr) {
    zlvsys_free(a, &d->rowscale);
    zlvsys_free(a, &d->colscale);
    return 1001;
  }
  // The whole capacity of dst is filled, so rows added later find a neutral factor: with rowcap 6
  // here and 4 in the source, entries 4 and 5 become 1.0. A larger source is cut off at the
  // capacity of dst.
  for (int32_t i = 0; i < d->rowcap; ++i) d->rowscale[i] = i < s->rowcap ? s->rowscale[i] : 1.0;
  for (int32_t j = 0; j < d->colcap; ++j) d->colscale[j] = j < s->colcap ? s->colscale[j] : 1.0;
  d->min_rowscale = s->min_rowscale;
  d->min_colscale = s->min_colscale;
  if (active) {
    d->act_rowscale = d->rowscale;
    d->act_colscale = d->colscale;
  }
  return 0;
}
