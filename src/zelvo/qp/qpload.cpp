/*
 * Builds a problem's Q from caller arrays, from a diagonal or from another problem, and attaches
 * it to the problem. The copying loads apply the pending cache, check their input and work on
 * private copies; column input is then sorted and tested for symmetry before the common installer
 * runs. The installer takes over the arrays, drops the Q held before, derives the remaining
 * members and links the new block last. Since it clears the caller's pointers, a caller frees
 * afterwards just what was not handed over.
 */
#include "zelvo/qp/qpload.h"

#include <algorithm>
#include <cstring>

#include "zelvo/env/zlvcheck.h"
#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/freezer.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/qp/qp.h"
#include "zelvo/qp/qpfactor.h"
#include "zelvo/qp/qpscale.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/error.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/sort.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

// Returns uninitialised room for n elements. A count of 0 still asks for one element, so a null
// result means failure and not an empty array; a negative count or a size the sum helper rejects
// also gives null.
template <class T>
T *alloc_n(Allocator *a, int64_t n) {
  uint64_t bytes = 0;
  if (n < 0 || !zlvsys_size_sum(&bytes, 1, sizeof(T), n > 0 ? n : 1)) return nullptr;
  return static_cast<T *>(zlvsys_malloc(a, bytes));
}

// Sorts each of the n columns by row and tests exact symmetry; 5012 is
// printed and returned negated.
int sort_and_check(ZLVENV *env, int32_t n, int64_t *beg, int32_t *cnt, int32_t *ind,
                   double *val, int64_t nzcap) {
  DetClock *clock = detmt_env_clock(env);
  // The symmetry test expects columns sorted by row, so sorting comes first; a column of one entry
  // needs none.
  for (int32_t j = 0; j < n; ++j)
    if (cnt[j] > 1) sort_int_dbl_asc(cnt[j], ind + beg[j], val + beg[j], clock);
  int s = qpfactor_symcheck(env, beg, cnt, ind, val, nzcap, n);
  if (s == 5012) {
    message_printf(env, env->chnl_error, error_format(env, 5012));
    s = -5012;
  }
  return s;
}

// Least number of entry positions a loaded Q is given, 5000 unless the parameter says otherwise.
// The floor of 1 keeps the capacity positive even for an empty Q, which the symmetry test demands.
int64_t read_limit(ZLVENV *env) {
  const int64_t lim = zlvparams_long_or(env, ZLV_PARAM_QPNZREADLIM, 5000);
  return std::max<int64_t>(1, lim);
}

// Copies n columns given by starts and counts into new arrays, dropping
// zero values, and hands them to the symmetry test and installer. Columns
// whose ranges lie in increasing column order without overlap keep their
// starts (and the gaps between them); any other layout is packed in column
// order, which keeps the storage's ordering invariant. The capacity covers
// the furthest column end.
int copy_columns(ZLVENV *env, ZLVLP *lp, const int64_t *beg, const int32_t *cnt,
                 const int32_t *ind, const double *val) {
  Allocator *a = env->allocator;
  const LpData *d = lp->lpdata;
  const int32_t n = d->cols;
  int64_t cap = read_limit(env), total = 0;
  bool ordered = true;
  for (int32_t j = 0; j < n; ++j) {
    // Written as a subtraction so that the sum beg + cnt, formed on the next line, cannot
    // overflow; the count is known not to be negative by then.
    if (cnt[j] < 0 || beg[j] < 0 || beg[j] > INT64_MAX - cnt[j]) return 1003;
    cap = std::max(cap, beg[j] + cnt[j]);
    total += cnt[j];
    // Starts {0, 5} with counts {3, 2} are ordered, as 3 <= 5, and need 7 positions. Starts {4, 0}
    // with counts {2, 3} are not, as 6 > 0, and are packed to starts 0 and 2. The start of an
    // empty column takes part in the test too.
    if (j + 1 < n && beg[j] + cnt[j] > beg[j + 1]) ordered = false;
  }
  // A packed copy has no gaps, so the entry total replaces the furthest column end found above.
  if (!ordered) cap = std::max(read_limit(env), total);
  // The per-column arrays get the column capacity, not the column count, because the installer
  // records that capacity for them.
  const int32_t colcap = std::max(d->colcap, 1);
  int64_t *b = alloc_n<int64_t>(a, colcap);
  int32_t *c = alloc_n<int32_t>(a, colcap);
  int32_t *r = alloc_n<int32_t>(a, cap);
  double *v = alloc_n<double>(a, cap);
  auto release = [&](int s) {
    zlvsys_free(a, &b);
    zlvsys_free(a, &c);
    zlvsys_free(a, &r);
    zlvsys_free(a, &v);
    return s;
  };
  if (b == nullptr || c == nullptr || r == nullptr || v == nullptr) return release(1001);
  // Positions no column holds read as row 0 and value 0.
  std::memset(r, 0, size_t(cap) * sizeof(int32_t));
  std::memset(v, 0, size_t(cap) * sizeof(double));
  uint64_t work = 0;
  int64_t at = 0;
  // Kept entries close up at the front of their column: values {2, 0, 3} starting at 10 end up at
  // 10 and 11 with count 2, and position 12 stays zero. In the packed layout the next column
  // begins right after them.
  for (int32_t j = 0; j < n; ++j) {
    b[j] = ordered ? beg[j] : at;
    int32_t kept = 0;
    for (int32_t k = 0; k < cnt[j]; ++k) {
      const int64_t p = beg[j] + k;
      const int32_t row = ind[p];
      // Tested before the zero check, so a row out of range is refused even when its value is 0.
      if (row < 0 || row >= n) return release(1200);
      const double x = val[p];
      if (x == 0.0) continue;
      r[b[j] + kept] = row;
      v[b[j] + kept] = x;
      ++kept;
    }
    c[j] = kept;
    at = b[j] + kept;
    work += uint64_t(cnt[j]) + 2;
  }
  detmt_charge(env, work);
  // The Q held is replaced only once the new one has passed its test.
  int s = sort_and_check(env, n, b, c, r, v, cap);
  if (s == 0) s = qpload_install(env, lp, &b, &c, &r, &v, cap, nullptr);
  load_update_probtype(lp);
  return release(s);
}

}  // namespace

int qpload_install(ZLVENV *env, ZLVLP *lp, int64_t **begp, int32_t **cntp, int32_t **indp,
                   double **valp, int64_t nzcap, double **diagp) {
  Allocator *a = env->allocator;
  // The arrays move into locals and the caller's pointers are cleared before anything can fail,
  // which makes the ownership rule hold on every return.
  int64_t *beg = begp ? *begp : nullptr;
  int32_t *cnt = cntp ? *cntp : nullptr;
  int32_t *ind = indp ? *indp : nullptr;
  double *val = valp ? *valp : nullptr;
  double *diag = diagp ? *diagp : nullptr;
  if (begp) *begp = nullptr;
  if (cntp) *cntp = nullptr;
  if (indp) *indp = nullptr;
  if (valp) *valp = nullptr;
  if (diagp) *diagp = nullptr;

  qp_free(env, lp);
  freezer_invalidate(env, lp, 26);
  const LpData *d = lp->lpdata;
  const int32_t n = d->cols, wcols = std::max(d->wcols, d->cols), colcap = std::max(d->colcap, 1);

  QpBlock *qp = static_cast<QpBlock *>(zlvsys_calloc(a, 1, sizeof(QpBlock)));
  qp_register_slot();
  QMatrix *q = static_cast<QMatrix *>(zlvsys_calloc(a, 1, sizeof(QMatrix)));
  // An array is held either by its local or by q, not by both, since the locals are cleared at the
  // handover below; freeing both sets therefore frees nothing twice.
  auto fail = [&](int s) {
    zlvsys_free(a, &beg);
    zlvsys_free(a, &cnt);
    zlvsys_free(a, &ind);
    zlvsys_free(a, &val);
    zlvsys_free(a, &diag);
    if (q != nullptr) {
      zlvsys_free(a, &q->beg);
      zlvsys_free(a, &q->cnt);
      zlvsys_free(a, &q->rowind);
      zlvsys_free(a, &q->val);
      zlvsys_free(a, &q->diag);
      zlvsys_free(a, &q->qlist);
      zlvsys_free(a, &q->qpos);
    }
    zlvsys_free(a, &q);
    zlvsys_free(a, &qp);
    load_update_probtype(lp);
    return s;
  };
  if (qp == nullptr || q == nullptr) return fail(1001);
  q->colcap = colcap;
  q->nzcap = nzcap;
  q->beg = beg;
  q->cnt = cnt;
  q->rowind = ind;
  q->val = val;
  beg = nullptr;
  cnt = nullptr;
  ind = nullptr;
  val = nullptr;
  if (diag != nullptr) {
    q->diag = diag;
    q->diagonal = 1;
    diag = nullptr;
    q->nzcap = 0;
  } else {
    // Column form carries a diagonal array as well, zeroed over the n columns in use before the
    // recount.
    q->diag = alloc_n<double>(a, colcap);
    if (q->diag == nullptr) return fail(1001);
    std::fill(q->diag, q->diag + n, 0.0);
  }
  if (wcols > colcap) return fail(1001);
  const int s = qpfactor_recount(env, q, n, wcols, colcap);
  if (s != 0) return fail(s);
  // The flag in q decides here, not the diag argument, so column arrays handed in are also
  // released if the recount has marked Q diagonal.
  if (q->diagonal) {
    // Diagonal form keeps no column arrays.
    zlvsys_free(a, &q->beg);
    zlvsys_free(a, &q->cnt);
    zlvsys_free(a, &q->rowind);
    zlvsys_free(a, &q->val);
    q->nzcap = 0;
  }
  // Linked after the last step that can fail; a failed install leaves the problem without a Q.
  qp->q = q;
  lp->qpdata = qp;
  // The arrays come in the user's scaling, so a problem held scaled has its column factors applied
  // to the new Q now.
  if (ouris_is_scaled(lp)) qpscale_apply(lp, d->act_colscale, detmt_env_clock(env));
  load_update_probtype(lp);
  return 0;
}

int qpload_takeq(ZLVENV *env, ZLVLP *lp, int64_t **beg, int32_t **cnt, int32_t **ind,
                 double **val, int64_t nzcap) {
  int s = sort_and_check(env, lp->lpdata->cols, *beg, *cnt, *ind, *val, nzcap);
  if (s == 0) s = qpload_install(env, lp, beg, cnt, ind, val, nzcap, nullptr);
  // Any failure, a refused symmetry test included, also drops the Q the problem held before,
  // whereas qpload_copyquad keeps it when that test fails.
  if (s != 0) qp_free(env, lp);
  load_update_probtype(lp);
  return s;
}

int qpload_takesep(ZLVENV *env, ZLVLP *lp, double **diag) {
  const int s = qpload_install(env, lp, nullptr, nullptr, nullptr, nullptr, 0, diag);
  if (s != 0) qp_free(env, lp);
  load_update_probtype(lp);
  return s;
}

// The loads check what they are given before the Q held is touched, so a
// refused load leaves the problem as it was; the cache is applied first, its
// pending quadratic entries to the Q they were made on.
int qpload_copyquad(ZLVENV *env, ZLVLP *lp, const int64_t *beg, const int32_t *cnt,
                    const int32_t *ind, const double *val) {
  int s = cache_sync_lp(env, lp);
  if (s == 0 && lp->lpdata->cols > 0 && (beg == nullptr || cnt == nullptr)) s = 1004;
  if (s == 0 && zlvparams_int_or(env, ZLV_PARAM_DATACHECK, 0) != 0) {
    const int32_t n = lp->lpdata->cols;
    s = zlvcheck_matrix_begcnt(env, 'c', n, n, beg, cnt, ind, val);
  }
  if (s == 0) {
    bool any = false;
    // Index and value arrays may be null when every count is 0, which loads an empty Q.
    for (int32_t j = 0; j < lp->lpdata->cols && !any; ++j) any = cnt[j] != 0;
    if (any && (ind == nullptr || val == nullptr)) s = 1004;
  }
  if (s == 0) s = copy_columns(env, lp, beg, cnt, ind, val);
  load_update_probtype(lp);
  return s;
}

int qpload_copyqpsep(ZLVENV *env, ZLVLP *lp, const double *values) {
  int s = cache_sync_lp(env, lp);
  // Read after the cache has been applied, so the count matches the problem being loaded.
  const int32_t n = lp->lpdata->cols;
  if (s == 0 && n > 0 && values == nullptr) s = 1004;
  if (s == 0 && zlvparams_int_or(env, ZLV_PARAM_DATACHECK, 0) != 0)
    s = zlvcheck_finite(env, n, values);
  if (s != 0) {
    load_update_probtype(lp);
    return s;
  }
  // A private copy is needed because the installer takes ownership, and it has the column capacity
  // the installer assumes. If it cannot be allocated, the Q held before is still intact.
  double *diag = alloc_n<double>(env->allocator, std::max(lp->lpdata->colcap, 1));
  if (diag == nullptr) {
    load_update_probtype(lp);
    return 1001;
  }
  for (int32_t j = 0; j < n; ++j) diag[j] = values[j];
  s = qpload_install(env, lp, nullptr, nullptr, nullptr, nullptr, 0, &diag);
  if (s != 0) qp_free(env, lp);
  zlvsys_free(env->allocator, &diag);
  load_update_probtype(lp);
  return s;
}

// The copy runs through the public loads, so dst gets its cache applied and, for column form, the
// symmetry test repeated.
int qpload_cloneq(ZLVENV *env, ZLVLP *dst, const ZLVLP *src) {
  if (src == nullptr || src->qpdata == nullptr || src->qpdata->q == nullptr) return 0;
  const QMatrix *q = src->qpdata->q;
  if (dst->lpdata->cols != src->lpdata->cols) return 1003;
  // Stored values are copied as they stand, like the rest of a copied
  // model's data.
  if (!q->diagonal) return qpload_copyquad(env, dst, q->beg, q->cnt, q->rowind, q->val);
  return qpload_copyqpsep(env, dst, q->diag);
}

void qpload_freeq(ZLVENV *env, ZLVLP *lp) {
  if (lp == nullptr || lp->qpdata == nullptr || lp->qpdata->q == nullptr) return;
  Allocator *a = env->allocator;
  QMatrix *q = lp->qpdata->q;
  zlvsys_free(a, &q->qlist);
  zlvsys_free(a, &q->qpos);
  zlvsys_free(a, &q->diag);
  zlvsys_free(a, &q->beg);
  zlvsys_free(a, &q->cnt);
  zlvsys_free(a, &q->rowind);
  zlvsys_free(a, &q->val);
  zlvsys_free(a, &lp->qpdata->q);
}
