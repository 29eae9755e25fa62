#include "zelvo/mipext/mipqload.h"

#include <algorithm>
#include <cstring>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/model/cache.h"
#include "zelvo/mipext/mipbblin.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/uchange.h"
#include "zelvo/runtime/nameset32.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/env/limits.h"
#include "zelvo/mip/mipbbeval.h"
#include "zelvo/mip/miprtbds.h"
#include "zelvo/mip/miprunctx.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipuchg.h"
#include "zelvo/model/solution.h"
#include "zelvo/presolve/propagate.h"
#include "zelvo/simplex/advance.h"
#include "zelvo/simplex/stubs.h"
#include "zelvo/runtime/detmt.h"

#include <cmath>
#include <initializer_list>
#include <vector>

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
  mipbblin_register_slot();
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

namespace {

// The counts and product arrays of s into r; *ok turns false when an array
// cannot be allocated.
void copy_counts_and_arrays(Allocator *a, LinearisationRecord *r, const LinearisationRecord *s,
                            bool *ok) {
  r->ncols = s->ncols;
  r->nsq = s->nsq;
  r->nq = s->nq;
  r->nproducts = s->nproducts;
  r->diag = copy_array(a, s->diag, s->ncols, ok);
  r->sqcols = copy_array(a, s->sqcols, s->nsq, ok);
  r->sqimages = copy_array(a, s->sqimages, s->nsq, ok);
  r->qbeg = copy_array(a, s->qbeg, int64_t(s->ncols) + 1, ok);
  r->qcnt = copy_array(a, s->qcnt, s->ncols, ok);
  r->prodimages = copy_array(a, s->prodimages, s->nq, ok);
  r->qrows = copy_array(a, s->qrows, s->nq, ok);
  r->qvals = copy_array(a, s->qvals, s->nq, ok);
}

// Counts and arrays of s into lp's record (made or emptied first), without
// a KKT problem. 0 or 1001 (the record then goes).
int copy_data(ZLVENV *env, ZLVLP *lp, const LinearisationRecord *s) {
  int st = mipqload_new(env, lp);
  if (st != 0) return st;
  LinearisationRecord *r = lp->linearisation;
  Allocator *a = env->allocator;
  bool ok = true;
  copy_counts_and_arrays(a, r, s, &ok);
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
  copy_counts_and_arrays(a, r, s, &ok);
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

namespace {

// How one direction of one column ended over the relaxation.
enum class Dir { value, infeasible, unbounded, stop_infeasible };

// A limit end of the child's solves or its termination poll as the
// search's status (0 for none): time 108, deterministic time 132, abort
// 114.
int limit_status(int32_t code) {
  switch (code) {
    case 11: return 108;
    case 25: return 132;
    case 13:
    case 9034: return 114;
    default: return 0;
  }
}

// Minimises (sense 1) or maximises (-1) column j over the relaxation w.
// Not primal feasible: neither verdict gives a run without presolve; still
// not primal feasible is stop_infeasible when stop_first, else one more run
// without presolve and advanced start, and infeasible when that fails too.
// Primal but not dual feasible is unbounded, its ray in ray (one value per
// column of w). *v the objective value otherwise; *err an error or limit
// status (the child's limit ends and its termination poll).
Dir optimise(ZLVENV *child, ZLVLP *w, int32_t j, int sense, bool stop_first, double *v, double *ray, int *err) {
  *err = 0;
  const double one = 1.0, zero = 0.0;
  int st = uchange_chgobj(child, w, 1, &j, &one);
  if (st == 0) st = uchange_chgobjsen(child, w, sense);
  auto run = [&](int *pfeas, int *dfeas) {
    *pfeas = *dfeas = 0;
    int s = stubs_run_primal(child, w, nullptr);
    if (s >= 1000 || s <= -1000) return s;
    if (const int lim = limit_status(w->solstat)) return lim;
    if (const int lim = limit_status(callback_check_termination(child))) return lim;
    int method = 0, type = 0;
    s = solution_solninfo(child, w, &method, &type, pfeas, dfeas);
    return s == 1217 ? 0 : s;
  };
  // A run with parameters set to 0, then back to their values.
  auto run_without = [&](std::initializer_list<int> which, int *pfeas, int *dfeas) {
    std::vector<int> saved;
    for (int p : which) {
      int val = 1;
      zlvparams_get_int(child, p, &val);
      saved.push_back(val);
      zlvparams_set_int(child, p, 0);
    }
    const int s = run(pfeas, dfeas);
    size_t k = 0;
    for (int p : which) zlvparams_set_int(child, p, saved[k++]);
    return s;
  };
  int pf = 0, df = 0;
  Dir kind = Dir::value;
  if (st == 0) st = run(&pf, &df);
  if (st == 0 && !pf && !df) st = run_without({ZLV_PARAM_PREIND}, &pf, &df);
  if (st == 0 && !pf) {
    if (stop_first) kind = Dir::stop_infeasible;
    else st = run_without({ZLV_PARAM_PREIND, ZLV_PARAM_ADVIND}, &pf, &df);
  }
  if (st == 0 && kind == Dir::value) {
    if (!pf) {
      kind = Dir::infeasible;
    } else if (!df) {
      kind = Dir::unbounded;
      st = advance_getray(child, w, ray);
    } else {
      st = solution_getobjval(child, w, v);
    }
  }
  const int s2 = uchange_chgobj(child, w, 1, &j, &zero);
  if (st == 0) st = s2;
  *err = st;
  return kind;
}

// -2 at or below -1e20, -1 negative, 0, 1 positive, 2 at or above 1e20.
int value_class(double v) {
  if (v >= 1e20) return 2;
  if (v <= -1e20) return -2;
  return v > 0 ? 1 : v < 0 ? -1 : 0;
}

}  // namespace

int mipqload_tighten_bounds(ZLVENV *env, ZLVLP *lp, MipSearchState *state, int *status, const char *ctype) {
  if (status != nullptr) *status = 0;
  if (!mipqload_has_data(lp) || state == nullptr || state->glb == nullptr || state->gub == nullptr) return 0;
  const LinearisationRecord *r = lp->linearisation;
  const int32_t n = lp->lpdata->cols;
  const int32_t base = std::min(r->ncols, n);
  double *L = state->glb, *U = state->gub;
  // The reference problem's curvature along a ray decides whether an
  // unbounded relaxation means an unbounded problem.
  const ZLVLP *ref = lp->indefqp != nullptr ? lp->indefqp : lp;
  const double ref_sense = ref->lpdata != nullptr && ref->lpdata->objsen < 0 ? -1.0 : 1.0;
  ZLVENV *child = nullptr;
  int st = mip_childenv_openplain(env, 4, &child);
  if (st != 0) return st;
  ZLVLP *w = load_clone_problem_for_node(child, lp, 0, &st);
  if (w == nullptr) {
    mip_childenv_closeplain(env, &child);
    return st != 0 ? st : 1001;
  }
  std::vector<int32_t> idx;
  const size_t cols = static_cast<size_t>(n);
  const int32_t ref_cols = ref->lpdata != nullptr ? ref->lpdata->cols : 0;
  std::vector<double> zero(cols, 0.0), nlb(cols), nub(cols), ray(size_t(std::max({n, ref_cols, 1})), 0.0);
  std::vector<char> lo(cols, 'L'), up(cols, 'U');
  for (int32_t j = 0; j < n; ++j) idx.push_back(j);
  auto push_bounds = [&](ZLVLP *p) {
    int s = uchange_chgbds(child, p, n, idx.data(), lo.data(), L);
    if (s == 0) s = uchange_chgbds(child, p, n, idx.data(), up.data(), U);
    return s;
  };
  st = mipuchg_chgprobtype(child, w, 0, nullptr);
  if (st == 0) st = uchange_setobjoffset(child, w, 0.0);
  if (st == 0 && n > 0) st = uchange_chgobj(child, w, n, idx.data(), zero.data());
  if (st == 0) st = push_bounds(w);
  if (st == 0) {
    const int s = stubs_run_dual(child, w, nullptr);
    if (s >= 1000 || s <= -1000) st = s;
  }
  // Bound propagation over the rows, into the global bounds; with the
  // column types given it rounds the integer columns' bounds as it goes.
  if (st == 0 && ctype != nullptr) st = miprtbds_copyctype(child, w, ctype);
  if (st == 0 && presolve_basicpresolve(child, w, L, U, nlb.data(), nub.data(), nullptr) == 0) {
    for (int32_t j = 0; j < n; ++j) {
      L[j] = std::max(L[j], nlb[size_t(j)]);
      U[j] = std::min(U[j], nub[size_t(j)]);
    }
    st = push_bounds(w);
  }
  if (st == 0) st = mipuchg_chgprobtype(child, w, 0, nullptr);
  int verdict = 0;
  bool nonneg_ray = false;
  uint64_t work = 0;
  // Minimises (sense 1) or maximises (-1) column j, moving its bound; an
  // unbounded direction decides 118 (negative curvature along its ray) or
  // 133, or with remember only notes a nonnegative one.
  auto tighten = [&](int32_t j, int sense, bool stop_first, bool remember) {
    double v = 0;
    int err = 0;
    const Dir kind = optimise(child, w, j, sense, stop_first, &v, ray.data(), &err);
    ++work;
    if (err != 0) return err;
    if (kind == Dir::stop_infeasible) {
      verdict = 103;
      return 0;
    }
    if (kind == Dir::infeasible) return 0;
    if (kind == Dir::unbounded) {
      const double curv = ref_sense * mipqload_quad_form(ref, ray.data(), &work);
      if (curv < 0) verdict = 118;
      else if (remember) nonneg_ray = true;
      else verdict = 133;
      return 0;
    }
    if (sense > 0) L[j] = std::max(L[j], std::min(U[j], v));
    else U[j] = std::min(U[j], std::max(L[j], v));
    const char k = sense > 0 ? 'L' : 'U';
    return uchange_chgbds(child, w, 1, &j, &k, sense > 0 ? &L[j] : &U[j]);
  };
  // Concave squares: both directions; the first one's infeasible
  // maximisation means an infeasible problem.
  for (int32_t k = 0; st == 0 && verdict == 0 && k < r->nsq; ++k) {
    const int32_t j = r->sqcols[k], y = r->sqimages[k];
    if (j < 0 || j >= n || y < 0 || y >= n) continue;
    if (U[j] - L[j] > 1e-10) {
      st = tighten(j, 1, false, false);
      if (st == 0 && verdict == 0) st = tighten(j, -1, k == 0, false);
    }
    if (st == 0 && verdict == 0) {
      const double cap = std::max(L[j] * L[j], U[j] * U[j]);
      U[y] = std::min({U[y], 1e20, cap});
      const char k2 = 'U';
      st = uchange_chgbds(child, w, 1, &y, &k2, &U[y]);
    }
  }
  // Factors of products with an infinite bound (an infeasible first one
  // means an infeasible problem only without square columns); one left
  // with both bounds infinite leaves the relaxation unbounded.
  bool first_factor = true;
  for (int32_t i = 0; st == 0 && verdict == 0 && r->qbeg != nullptr && i < base; ++i) {
    if (r->qcnt[i] <= 0 || (L[i] > -1e20 && U[i] < 1e20)) continue;
    const bool stop_first = first_factor && r->nsq == 0;
    first_factor = false;
    if (L[i] <= -1e20) st = tighten(i, 1, stop_first, true);
    if (st == 0 && verdict == 0 && U[i] >= 1e20) st = tighten(i, -1, stop_first, true);
    if (st == 0 && verdict == 0 && L[i] <= -1e20 && U[i] >= 1e20) verdict = 133;
  }
  // After a ray of nonnegative curvature: a product term whose sign and
  // bounds let it fall without limit makes the relaxation unbounded.
  if (st == 0 && verdict == 0 && nonneg_ray) {
    const double qsign = lp->lpdata->objsen < 0 ? -1.0 : 1.0;
    for (int32_t j = 0; verdict == 0 && j < base; ++j) {
      for (int64_t t = r->qbeg[j]; verdict == 0 && t < r->qbeg[j] + r->qcnt[j]; ++t) {
        const int32_t i = r->qrows[t];
        if (i <= j || i >= n) continue;
        const int cq = value_class(qsign * r->qvals[t]);
        for (double bi : {L[i], U[i]})
          for (double bj : {L[j], U[j]})
            if (cq * value_class(bi) * value_class(bj) < -1) verdict = 133;
      }
      work += uint64_t(r->qcnt[j]);
    }
  }
  // Integer bounds rounded inward.
  if (st == 0 && verdict == 0 && ctype != nullptr) {
    const double eps = zlvparams_dbl_or(env, ZLV_PARAM_EPINT, 1e-5);
    for (int32_t j = 0; j < base; ++j) {
      if (ctype[j] == 'C') continue;
      if (U[j] < 1e20) U[j] = std::floor(U[j] + eps);
      if (L[j] > -1e20) L[j] = std::ceil(L[j] - eps);
    }
  }
  load_freeprob(child, &w);
  mip_childenv_closeplain(env, &child);
  if (status != nullptr) *status = verdict;
  detmt_charge(env, work * uint64_t(n > 0 ? n : 1));
  // Limit ends as the search's: with a solution in the store, 107, 131 and
  // 113.
  if ((st == 108 || st == 132 || st == 114) && mipbb_incumbent_objective(state) < 1e75)
    st = st == 108 ? 107 : st == 132 ? 131 : 113;
  return st;
}
