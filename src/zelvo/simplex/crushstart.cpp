// Starts carried into the presolved problem.
#include "zelvo/simplex/crushstart.h"

#include "zelvo/env/env.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/solution.h"
#include "zelvo/presolve/preadv.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/simplex/oddutil.h"
#include "zelvo/simplex/pivot.h"

namespace {

// Values of a start that holds only a basis: a copy of the problem takes
// the basis, is set up for single pivots (basic values and duals from the
// factored basis) and hands out its solution. The values are not installed
// as the problem's own start: that install replaces its basis and frees its
// derived data, the presolve state and presolved problem among it, which
// the crush below needs.
int values_from_basis(ZLVENV *env, ZLVLP *lp, double *x, double *pi) {
  int s = 0;
  ZLVLP *copy = load_cloneprob(env, lp, &s);
  if (copy == nullptr) return s != 0 ? s : 1001;
  if (s == 0 && copy->presolve != nullptr) preutil_free_presolve(env, copy);
  if (s == 0 && !ouris_has_basis(copy)) s = oddutil_transfer_basis(env, lp, copy);
  if (s == 0) s = superbas_setup_simplex(env, copy, 1, 1);
  if (s == 0) s = solution_solution(env, copy, nullptr, nullptr, x, pi, nullptr, nullptr);
  load_freeprob(env, &copy);
  return s;
}

}  // namespace

int crushstart_crush_start(ZLVENV *env, ZLVLP *lp, int32_t method) {
  PresolveState *ps = lp->presolve;
  if (ps == nullptr || lp->basis == nullptr) return 0;
  int s = load_unscale(env, lp);
  if (s != 0) return s;
  ZLVLP *q = ps->presolved;
  if (q == nullptr) return 0;
  const LpData *d = lp->lpdata;
  Allocator *a = env->allocator;
  const BasisRecord *b = lp->basis;
  bool has_x = b->x != nullptr && b->rowval != nullptr;
  bool has_pi = b->pi != nullptr && b->dj != nullptr;
  double *x = nullptr, *pi = nullptr;
  auto release = [&]() {
    zlvsys_free(a, &x);
    zlvsys_free(a, &pi);
  };
  x = load_alloc<double>(a, d->cols > 0 ? d->cols : 1, true);
  pi = load_alloc<double>(a, d->rows > 0 ? d->rows : 1, true);
  if (x == nullptr || pi == nullptr) {
    release();
    return 1001;
  }
  if (!has_x && !has_pi) {
    if (!ouris_has_basis(lp)) {
      release();
      return 0;
    }
    s = values_from_basis(env, lp, x, pi);
    if (s != 0) {
      release();
      return s;
    }
    has_x = method == 1;
    has_pi = method != 1;
  } else {
    // The stored start in the caller's form.
    const bool sc = ouris_is_scaled(lp) != 0;
    const double sense = d->objsen < 0 ? -1.0 : 1.0;
    for (int32_t j = 0; has_x && j < d->cols; ++j)
      x[j] = sc ? b->x[j] / d->act_colscale[j] : b->x[j];
    for (int32_t i = 0; has_pi && i < d->rows; ++i)
      pi[i] = sense * (sc ? b->pi[i] / d->act_rowscale[i] : b->pi[i]);
  }
  const LpData *qd = q->lpdata;
  const int32_t pd = qd->cols, pe = qd->rows;
  double *buf = load_alloc<double>(a, int64_t(pd) + pe > 0 ? int64_t(pd) + pe : 1, true);
  if (buf == nullptr) {
    release();
    return 1001;
  }
  if (has_x) s = preadv_crushx(env, lp, x, buf);
  if (s == 0 && has_pi) s = preadv_crushpi(env, lp, pi, buf + pd);
  if (s == 0 && (has_x || has_pi))
    s = oddutil_install_start(env, q, nullptr, nullptr, has_x ? buf : nullptr, nullptr, nullptr,
                              has_pi ? buf + pd : nullptr, 0);
  zlvsys_free(a, &buf);
  release();
  return s;
}

int crushstart_lp_start(ZLVENV *env, ZLVLP *lp, int32_t method) {
  // The crushed start holds values without statuses: the engines take it
  // through their crossovers.
  return crushstart_crush_start(env, lp, method);
}
