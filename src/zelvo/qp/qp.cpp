// Quadratic objective hooks of the model changes, the block's life cycle and
// single-coefficient access.
#include "zelvo/qp/qp.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "zelvo/barrier/barinit.h"
#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/freezer.h"
#include "zelvo/model/load.h"
#include "zelvo/model/load_link.h"
#include "zelvo/model/ouris.h"
#include "zelvo/barrier/qldl.h"
#include "zelvo/qp/qpfactor.h"
#include "zelvo/qp/qcon.h"
#include "zelvo/qp/qpload.h"
#include "zelvo/qp/qppreso.h"
#include "zelvo/qp/qpsplx_state.h"
#include "zelvo/qp/qpqrychg.h"
#include "zelvo/qp/qpscale.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/runtime/zlvutility.h"

namespace {

// Keeps the quadratic objective of a problem in step with edits to its model. Q hangs off
// lp->qpdata either as a bare diagonal or as columns that hold both triangles, and the routines
// that touch its arrays branch on that form. The model layer reaches the hooks through the kQpSlot
// table, which qp_register_slot hands over. qp_chgqpcoef overwrites a stored entry in place but
// sends a new entry of the column form to the change cache as pending, with qp_merge_entries as
// the hook that puts pending entries into Q.
Allocator *alloc_of_lp(ZLVENV *env, const ZLVLP *lp) {
  if (env != nullptr) return env->allocator;
  return lp->root_env != nullptr ? lp->root_env->allocator : nullptr;
}

// Grows *p from old to now elements (a null array is allocated afresh).
template <class T>
int grow(Allocator *a, T **p, int64_t now) {
  // On failure *p is not written, so the caller still holds its old pointer. A count of 0 is
  // raised to one element, so a null from the allocator can be read as failure alone.
  uint64_t bytes = 0;
  if (!zlvsys_size_sum(&bytes, 1, sizeof(T), now > 0 ? now : 1)) return 1001;
  void *q = *p == nullptr ? zlvsys_malloc(a, bytes) : zlvsys_realloc(a, *p, bytes);
  if (q == nullptr) return 1001;
  *p = static_cast<T *>(q);
  return 0;
}

// True for -0.0 as well, false for NaN.
bool is_zero(double v) { return v == 0.0; }

}  // namespace

void qp_free(ZLVENV *env, ZLVLP *lp) {
  if (lp == nullptr || lp->qpdata == nullptr) return;
  // A problem released without an environment handle uses its own.
  if (env == nullptr) env = lp->root_env;
  Allocator *a = alloc_of_lp(env, lp);
  QpBlock *qp = lp->qpdata;
  // The parts go before the block because each is reached through lp->qpdata, which the last call
  // frees.
  qp_dropfactor(env, lp);
  qpload_freeq(env, lp);
  if (qp->kkt != nullptr) load_freeprob(env, &qp->kkt);
  zlvsys_free(a, &lp->qpdata);
}

// Builds an empty column-wise matrix, with each start and count 0, and lets qpload_takeq turn it
// into the problem's Q.
int qp_newq(ZLVENV *env, ZLVLP *lp) {
  Allocator *a = env->allocator;
  const LpData *d = lp->lpdata;
  const int32_t colcap = std::max(d->colcap, 1);
  const int64_t cap = std::max<int64_t>(1, zlvparams_long_or(env, ZLV_PARAM_QPNZREADLIM, 5000));
  int64_t *beg = nullptr;
  int32_t *cnt = nullptr, *ind = nullptr;
  double *val = nullptr;
  if (grow(a, &beg, colcap) || grow(a, &cnt, colcap) || grow(a, &ind, cap) || grow(a, &val, cap)) {
    zlvsys_free(a, &beg);
    zlvsys_free(a, &cnt);
    zlvsys_free(a, &ind);
    zlvsys_free(a, &val);
    return 1001;
  }
  // Just the existing columns are set; the spare capacity behind them stays uninitialised.
  for (int32_t j = 0; j < d->cols; ++j) {
    beg[j] = 0;
    cnt[j] = 0;
  }
  const int s = qpload_takeq(env, lp, &beg, &cnt, &ind, &val, cap);
  // These frees run on success and on failure, so an array the problem keeps must have been taken
  // out of these locals by qpload_takeq.
  zlvsys_free(a, &beg);
  zlvsys_free(a, &cnt);
  zlvsys_free(a, &ind);
  zlvsys_free(a, &val);
  return s;
}

// A capacity field is raised only after the arrays it describes have grown. If growing from 10 to
// 20 columns fails halfway, colcap still says 10, which holds for each array, and a later call
// simply grows them again.
int qp_resize(ZLVENV *env, ZLVLP *lp, int32_t colcap, int64_t nzcap) {
  if (lp == nullptr || lp->qpdata == nullptr || lp->qpdata->q == nullptr) return 0;
  Allocator *a = alloc_of_lp(env, lp);
  QMatrix *q = lp->qpdata->q;
  const bool more_cols = colcap > q->colcap;
  if (more_cols) {
    if (colcap < 0) return 1001;
    if (grow(a, &q->qlist, colcap) || grow(a, &q->qpos, colcap)) return 1001;
  }
  // The diagonal form keeps no entry arrays here, so nzcap plays no part.
  if (q->diagonal) {
    if (more_cols) {
      if (grow(a, &q->diag, colcap)) return 1001;
      q->colcap = colcap;
    }
    return 0;
  }
  if (more_cols) {
    if (grow(a, &q->beg, colcap) || grow(a, &q->cnt, colcap) || grow(a, &q->diag, colcap))
      return 1001;
    q->colcap = colcap;
  }
  if (q->nzcap >= nzcap) return 0;
  // Each grown pointer is stored back at once, since reallocation may have moved the array and
  // left the old address dead. nzcap follows last, when both arrays have the new size.
  int32_t *ind = q->rowind;
  double *val = q->val;
  if (grow(a, &ind, nzcap)) return 1001;
  q->rowind = ind;
  if (grow(a, &val, nzcap)) return 1001;
  q->val = val;
  q->nzcap = nzcap;
  return 0;
}

void qp_dropfactor(ZLVENV *env, ZLVLP *lp) {
  if (lp == nullptr || lp->qpdata == nullptr) return;
  if (env == nullptr) env = lp->root_env;
  qpfactor_free(env, &lp->qpdata->factor);
  nbd_free_augdata(env, &lp->qpdata->ldl);
}

void qp_freecache(ZLVENV *env, ZLVLP *lp) {
  if (lp == nullptr || lp->qpdata == nullptr || lp->qpdata->kkt == nullptr) return;
  load_freeprob(env, &lp->qpdata->kkt);
}

void qp_invalidate_kkt(ZLVENV *env, ZLVLP *lp) {
  if (lp == nullptr || lp->qpdata == nullptr || lp->qpdata->kkt == nullptr) return;
  freezer_invalidate(env, lp->qpdata->kkt, 44);
}

int qp_is_diagonal(const ZLVLP *lp) {
  return lp != nullptr && lp->qpdata != nullptr && lp->qpdata->q != nullptr &&
                 lp->qpdata->q->diagonal
             ? 1
             : 0;
}

void qp_range_columns(ZLVLP *lp, int32_t first, int32_t end) {
  if (lp == nullptr || lp->qpdata == nullptr || lp->qpdata->q == nullptr) return;
  QMatrix *q = lp->qpdata->q;
  const int32_t n = lp->lpdata->cols;
  int64_t at = 0;
  // Empty columns start where the last structural column ends, which keeps the starts in ascending
  // order: with beg 7 and cnt 3 for the last column, they start at 10.
  if (!q->diagonal && n > 0) at = q->beg[n - 1] + q->cnt[n - 1];
  for (int32_t j = std::max(first, 0); j < end && j < q->colcap; ++j) {
    // Position -1 marks a column that is not in qlist.
    q->qpos[j] = -1;
    q->diag[j] = 0.0;
    if (!q->diagonal) {
      q->beg[j] = at;
      q->cnt[j] = 0;
    }
  }
}

void qp_newcols(ZLVLP *lp, int32_t total, DetClock *clock) {
  if (lp == nullptr || lp->qpdata == nullptr || lp->qpdata->q == nullptr) return;
  qpqrychg_addcols(lp, total, clock);
}

int qp_merge_entries(ZLVENV *env, ZLVLP *lp, int64_t count, const int32_t *i, const int32_t *j,
                     const double *val) {
  if (count <= 0) return 0;
  if (lp == nullptr || lp->qpdata == nullptr || lp->qpdata->q == nullptr) return 0;
  return qpqrychg_addnz(env, lp, count, i, j, val);
}

void qp_delcols(ZLVLP *lp, int32_t first, int32_t last, DetClock *clock) {
  if (lp == nullptr || lp->qpdata == nullptr || lp->qpdata->q == nullptr || last < first) return;
  qpqrychg_delcols(lp, first, last, clock);
}

void qp_delset(ZLVLP *lp, const int32_t *marks, const int32_t *newindex, DetClock *clock) {
  if (lp == nullptr || lp->qpdata == nullptr || lp->qpdata->q == nullptr) return;
  qpqrychg_delset(lp, marks, newindex, clock);
}

int qp_getqpcoef(ZLVENV *env, ZLVLP *lp, int32_t i, int32_t j, double *coef) {
  // Cleared before the checks, so an error return leaves 0 in *coef.
  if (coef != nullptr) *coef = 0.0;
  int s = api_check_env_lp(env, lp);
  if (s != 0) return s;
  // Pending changes are brought in first, so that the column count and Q read below include them.
  s = cache_sync_lp(env, lp);
  if (s != 0) return s;
  const int32_t n = lp->lpdata->cols;
  if (i < 0 || i >= n || j < 0 || j >= n) return 1200;
  if (lp->qpdata == nullptr || lp->qpdata->q == nullptr) return 0;
  const QMatrix *q = lp->qpdata->q;
  double v = 0.0;
  if (q->diagonal) {
    if (i == j) v = q->diag[j];
  } else {
    const int64_t b = q->beg[j];
    // The row indices are not assumed to be sorted, hence the linear scan.
    for (int64_t p = b; p < b + q->cnt[j]; ++p)
      if (q->rowind[p] == i) {
        v = q->val[p];
        break;
      }
    detmt_charge(env, uint64_t(q->cnt[j]) + 1);
  }
  // Undoes the division made in qp_chgqpcoef: a user value of 12 with column scales 2 and 3 is
  // stored as 2 and comes back as 2 * 2 * 3 = 12.
  if (v != 0.0 && ouris_is_scaled(lp)) v *= lp->lpdata->act_colscale[i] * lp->lpdata->act_colscale[j];
  if (coef != nullptr) *coef = v;
  return 0;
}

// Handles three cases: a diagonal entry in diagonal form, an entry already stored in column form,
// and anything else, which becomes a pending change. lp and the indices are used unchecked, so the
// caller must have validated them.
int qp_chgqpcoef(ZLVENV *env, ZLVLP *lp, int32_t i, int32_t j, double v) {
  int s = 0;
  if (lp->qpdata == nullptr || lp->qpdata->q == nullptr) {
    s = qp_newq(env, lp);
    if (s != 0) return s;
    load_update_probtype(lp);
  }
  QMatrix *q = lp->qpdata->q;
  LpData *d = lp->lpdata;
  const int32_t n = d->cols;
  const double *c = ouris_is_scaled(lp) ? d->act_colscale : nullptr;
  DetClock *clock = detmt_env_clock(env);
  if (v == 0.0) v = 0.0;  // -0.0 is stored as 0
  if (q->diagonal) {
    // The diagonal form already implies this zero, so neither Q nor the KKT problem needs
    // touching.
    if (i != j && is_zero(v)) return 0;
    // An off-diagonal value does not fit the diagonal form, and a pending column has no slot in it
    // yet. Q is converted and control falls through to the column-wise part.
    if (i != j || i >= n || j >= n) {
      s = qpqrychg_to_columns(env, lp);
      if (s != 0) return s;
    } else {
      double w = c != nullptr ? v / (c[i] * c[i]) : v;
      // The division can underflow to -0.0, as -1e-320 / 1e10 does, so the sign is cleared again.
      if (w == 0.0) w = 0.0;
      // qlist and nnz must follow the change between zero and nonzero. Overwriting 4 with 0 takes
      // the column off the list and lowers nnz by one, while overwriting 4 with 5 leaves both
      // alone.
      if (q->diag[i] != 0.0) {
        q->diag[i] = w;
        if (is_zero(w)) {
          qpqrychg_list_remove(q->qlist, q->qpos, i, &q->nquad, clock);
          q->nnz -= 1;
        }
      } else if (std::fabs(v) > 0.0) {  // an empty diagonal takes no NaN
        q->diag[i] = w;
        qpqrychg_list_insert(q->qlist, q->qpos, i, &q->nquad, clock);
        q->nnz += 1;
      }
      freezer_invalidate(env, lp, 28);
      return 0;
    }
  }
  // Column-wise form.
  bool stored = false;
  // A pending column has no stored entries, and reading beg or cnt at its index would go past the
  // structural columns.
  if (i < n && j < n) {
    const int64_t bi = q->beg[i];
    int64_t pi = -1;
    for (int64_t p = bi; p < bi + q->cnt[i]; ++p)
      if (q->rowind[p] == j) {
        pi = p;
        break;
      }
    detmt_charge(env, uint64_t(q->cnt[i]) + 1);
    if (pi >= 0) {
      stored = true;
      double w = c != nullptr ? v / (c[i] * c[j]) : v;
      if (w == 0.0) w = 0.0;
      q->val[pi] = w;
      if (is_zero(w)) {
        qpqrychg_remove_entry(q->beg, q->cnt, q->rowind, q->val, i, pi, clock);
        q->nnz -= 1;
        // qlist holds columns with entries, so a column leaves it with its last one.
        if (q->cnt[i] == 0) qpqrychg_list_remove(q->qlist, q->qpos, i, &q->nquad, clock);
      }
      if (i == j) {
        // diag repeats the diagonal entry in the column-wise form too, so both copies are written.
        q->diag[i] = w;
      } else {
        // Q is stored with both triangles, so the mirror entry in column j must get the same value
        // or the matrix would lose its symmetry.
        const int64_t bj = q->beg[j];
        for (int64_t p = bj; p < bj + q->cnt[j]; ++p)
          if (q->rowind[p] == i) {
            q->val[p] = w;
            if (is_zero(w)) {
              qpqrychg_remove_entry(q->beg, q->cnt, q->rowind, q->val, j, p, clock);
              q->nnz -= 1;
              if (q->cnt[j] == 0) qpqrychg_list_remove(q->qlist, q->qpos, j, &q->nquad, clock);
              // offdiag counts both triangles, while nnz drops once per column. With 3 diagonal
              // entries and 2 pairs, clearing one pair takes nnz from 7 to 5 and offdiag from 4 to
              // 2.
              q->offdiag -= 2;
            }
            break;
          }
        detmt_charge(env, uint64_t(q->cnt[j]) + 1);
      }
    }
  }
  if (!stored) {
    const ChangeCache *cc = d->cache;
    // A zero is normally nothing to add, but when quadratic changes are already pending it has to
    // be queued, as one of them may have set this same pair.
    if (!is_zero(v) || (cc != nullptr && cc->qcnt > 0)) {
      qp_register_slot();
      // The value goes in unscaled, because pending entries are kept in the user's scaling.
      s = cache_add_quad(env, lp, 1, &i, &j, &v);
      if (s != 0) return s;
    }
  }
  freezer_invalidate(env, lp, 28);
  return 0;
}

// ---- The problem's quadratic slot ---------------------------------------------------

namespace {

int32_t slot_qc_count(const ZLVLP *lp) { return socpqry_numqconstrs(nullptr, lp); }
void slot_kkt_flag_clear(ZLVENV *, ZLVLP *lp) { qp_mark_kkt_stale(lp); }
int slot_qpsimplex_rejecting(const ZLVLP *lp) {
  return lp->qpsimplex != nullptr && lp->qpsimplex->refused != 0 ? 1 : 0;
}
int slot_qpsimplex_perturbed(const ZLVLP *lp) {
  return lp->qpsimplex != nullptr && lp->qpsimplex->perturb.state != 0 ? 1 : 0;
}
void slot_range_columns(ZLVENV *, ZLVLP *lp, int32_t first, int32_t end) {
  qp_range_columns(lp, first, end);
}

// The initialisers are positional, so their order must match the members of LoadQpSlot. Two hooks
// of the same signature swapped by mistake would still compile.
constexpr LoadQpSlot kQpSlot = {
    socpload_freeqconstrs,
    slot_qc_count,
    qp_free,
    qp_free_kktlink,
    qpsplx_free_state,
    qp_freecache,
    qp_dropfactor,
    qp_invalidate_kkt,
    slot_kkt_flag_clear,
    qp_is_diagonal,
    slot_range_columns,
    qp_resize,
    qp_merge_entries,
    qpload_cloneq,
    socpload_cloneqconstrs,
    qpscale_apply,
    qpscale_unapply,
    qpscale_kkt,
    qpscale_kkt_apply_offset,
    qpscale_kkt_unapply_offset,
    qp_delcols,
    qp_delset,
    socputil_delcolrange,
    socputil_delcolset,
    qp_newcols,
    qcon_delnames,
    qppreso_kkt,
    slot_qpsimplex_rejecting,
    slot_qpsimplex_perturbed,
};

}  // namespace

// The table has static storage, so the registered pointer stays valid for the whole run.
void qp_register_slot() { load_link_register(&kQpSlot); }
