#include "zelvo/mipext/mipqload.h"

#include <algorithm>
#include <cstring>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/uchange.h"
#include "zelvo/qp/qpblock.h"
#include "zelvo/runtime/nameset32.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

template <class T>
T *copy_array(Allocator *a, const T *src, int64_t n, bool *ok) {
  if (src == nullptr) return nullptr;
  T *p = static_cast<T *>(zlvsys_malloc(a, sizeof(T) * size_t(n > 0 ? n : 1)));
  if (p == nullptr) {
    *ok = false;
    return nullptr;
  }
  if (n > 0) std::memcpy(p, src, sizeof(T) * size_t(n));
  return p;
}

// The KKT problem's LP data loaded into a new problem "kkt", with the
// storage-growth parameters at 0 for the load.
ZLVLP *copy_kkt(ZLVENV *env, ZLVLP *src, int *status) {
  *status = cache_sync_lp(env, src);
  if (*status != 0) return nullptr;
  ZLVLP *k = load_createprob(env, status, "kkt");
  if (k == nullptr) return nullptr;
  const LpData *d = src->lpdata;
  int st = 0;
  {
    ExactCopyParams exact(env, false);
    st = uchange_copylp(env, k, d->cols, d->rows, d->objsen, d->obj, d->rhs, d->sense, d->matbeg, d->matcnt,
                        d->matind, d->matval, d->lb, d->ub, d->rngval,
                        d->colnames != nullptr ? nameset_names(d->colnames) : nullptr,
                        d->rownames != nullptr ? nameset_names(d->rownames) : nullptr);
  }
  if (st == 0) st = uchange_setobjoffset(env, k, d->objoffset);
  if (st != 0) {
    load_freeprob(env, &k);
    *status = st;
    return nullptr;
  }
  k->probtype = ZLV_PROB_NODELP;
  return k;
}

}  // namespace

int mipqload_new(ZLVENV *env, ZLVLP *lp) {
  if (lp->linearisation != nullptr) {
    mipqload_clear(env, lp);
    return 0;
  }
  lp->linearisation = static_cast<LinearisationRecord *>(zlvsys_calloc(env->allocator, 1, sizeof(LinearisationRecord)));
  return lp->linearisation == nullptr ? 1001 : 0;
}

void mipqload_clear(ZLVENV *env, ZLVLP *lp) {
  LinearisationRecord *r = lp != nullptr ? lp->linearisation : nullptr;
  if (r == nullptr) return;
  Allocator *a = env->allocator;
  zlvsys_free(a, &r->diag);
  zlvsys_free(a, &r->sqcols);
  zlvsys_free(a, &r->sqimages);
  zlvsys_free(a, &r->qbeg);
  zlvsys_free(a, &r->qcnt);
  zlvsys_free(a, &r->prodimages);
  zlvsys_free(a, &r->qrows);
  zlvsys_free(a, &r->qvals);
  if (r->kkt != nullptr) load_freeprob(env, &r->kkt);
  r->ncols = r->nsq = r->nproducts = 0;
  r->nq = 0;
}

void mipqload_free(ZLVENV *env, ZLVLP *lp) {
  if (lp == nullptr || lp->linearisation == nullptr) return;
  mipqload_clear(env, lp);
  zlvsys_free(env->allocator, &lp->linearisation);
}

bool mipqload_has_data(const ZLVLP *lp) {
  return lp != nullptr && lp->linearisation != nullptr && lp->linearisation->qbeg != nullptr;
}

bool mipqload_is_empty(const ZLVLP *lp) {
  return lp != nullptr && lp->linearisation != nullptr && lp->linearisation->qbeg == nullptr;
}

ZLVLP *mipqload_kkt_problem(const ZLVLP *lp) {
  return lp != nullptr && lp->linearisation != nullptr ? lp->linearisation->kkt : nullptr;
}

namespace {

// Counts and arrays of s into lp's record (made or emptied first), without
// a KKT problem. 0 or 1001 (the record then goes).
int copy_data(ZLVENV *env, ZLVLP *lp, const LinearisationRecord *s) {
  int st = mipqload_new(env, lp);
  if (st != 0) return st;
  LinearisationRecord *r = lp->linearisation;
  Allocator *a = env->allocator;
  bool ok = true;
  r->ncols = s->ncols;
  r->nsq = s->nsq;
  r->nq = s->nq;
  r->nproducts = s->nproducts;
  r->diag = copy_array(a, s->diag, s->ncols, &ok);
  r->sqcols = copy_array(a, s->sqcols, s->nsq, &ok);
  r->sqimages = copy_array(a, s->sqimages, s->nsq, &ok);
  r->qbeg = copy_array(a, s->qbeg, int64_t(s->ncols) + 1, &ok);
  r->qcnt = copy_array(a, s->qcnt, s->ncols, &ok);
  r->prodimages = copy_array(a, s->prodimages, s->nq, &ok);
  r->qrows = copy_array(a, s->qrows, s->nq, &ok);
  r->qvals = copy_array(a, s->qvals, s->nq, &ok);
  if (!ok) {
    mipqload_free(env, lp);
    return 1001;
  }
  return 0;
}

}  // namespace

int mipqload_copy_data(ZLVENV *env, ZLVLP *dst, const ZLVLP *src) {
  if (!mipqload_has_data(src)) {
    mipqload_free(env, dst);
    return 0;
  }
  return copy_data(env, dst, src->linearisation);
}

int mipqload_copy_for_node(ZLVENV *env, ZLVLP *clone, ZLVLP *source) {
  // A record whose products the search enforces by branching on the
  // problem itself (no reference problem) goes with every copy.
  if (source != nullptr && source->indefqp == nullptr && mipqload_has_data(source))
    return copy_data(env, clone, source->linearisation);
  if (source == nullptr || source->indefqp == nullptr || source->linearisation == nullptr) {
    mipqload_free(env, clone);
    return 0;
  }
  int st = mipqload_new(env, clone);
  if (st != 0) return st;
  const LinearisationRecord *s = source->linearisation;
  LinearisationRecord *r = clone->linearisation;
  Allocator *a = env->allocator;
  bool ok = true;
  if (s->kkt != nullptr) {
    // A KKT problem held scaled goes over with its factors.
    r->kkt = ouris_is_scaled(s->kkt) ? load_clone_problem_for_node(env, s->kkt, 0, &st) : copy_kkt(env, s->kkt, &st);
    if (r->kkt != nullptr) r->kkt->probtype = ZLV_PROB_NODELP;
    if (r->kkt == nullptr) {
      mipqload_free(env, clone);
      return st != 0 ? st : 1001;
    }
  }
  r->ncols = s->ncols;
  r->nsq = s->nsq;
  r->nq = s->nq;
  r->nproducts = s->nproducts;
  r->diag = copy_array(a, s->diag, s->ncols, &ok);
  r->sqcols = copy_array(a, s->sqcols, s->nsq, &ok);
  r->sqimages = copy_array(a, s->sqimages, s->nsq, &ok);
  r->qbeg = copy_array(a, s->qbeg, int64_t(s->ncols) + 1, &ok);
  r->qcnt = copy_array(a, s->qcnt, s->ncols, &ok);
  r->prodimages = copy_array(a, s->prodimages, s->nq, &ok);
  r->qrows = copy_array(a, s->qrows, s->nq, &ok);
  r->qvals = copy_array(a, s->qvals, s->nq, &ok);
  if (!ok) {
    mipqload_free(env, clone);
    return 1001;
  }
  return 0;
}

double mipqload_quad_form(const ZLVLP *lp, const double *r, uint64_t *work) {
  const QMatrix *q = lp != nullptr && lp->qpdata != nullptr ? lp->qpdata->q : nullptr;
  if (q == nullptr || r == nullptr) return 0.0;
  const int32_t n = std::min(lp->lpdata->cols, q->colcap);
  double v = 0.0;
  uint64_t w = 0;
  if (q->diagonal) {
    for (int32_t j = 0; j < n; ++j) v += q->diag[j] * r[j] * r[j];
    w = uint64_t(n);
  } else {
    for (int32_t j = 0; j < n; ++j) {
      double s = 0.0;
      for (int64_t t = q->beg[j]; t < q->beg[j] + q->cnt[j]; ++t) s += q->val[t] * r[q->rowind[t]];
      v += r[j] * s;
      w += uint64_t(q->cnt[j]) + 1;
    }
    v *= 0.5;
  }
  if (work != nullptr) *work += w;
  return v;
}
