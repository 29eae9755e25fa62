// Postsolve of a mixed-integer solution: the presolved incumbent is
// uncrushed through the presolve state (reduction stack and auxiliary list
// replayed together, then the reformulation slots) and offered to the
// original problem's incumbent store.
#include "zelvo/mipstruct/mippreso_post.h"

#include <cstring>

#include "zelvo/env/env.h"
#include "zelvo/mip/mipbbusr.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipstat.h"
#include "zelvo/mipstruct/mipprereform.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/presolve/preadv.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/presolve/prework.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"

int mippreso_uncrush_point(ZLVENV *env, ZLVLP *lp, const double *prex, double *x, double *objective) {
  PresolveState *ps = lp != nullptr ? lp->presolve : nullptr;
  if (ps == nullptr) return 1103;
  Allocator *a = env->allocator;
  const int32_t n = ps->ncols > lp->lpdata->cols ? ps->ncols : lp->lpdata->cols;
  double *c = prework::alloc_n<double>(a, n);
  if (c == nullptr) return 1001;
  // Presolve that removed everything leaves no presolved columns to read.
  const int32_t pn = ps->presolved != nullptr ? ps->presolved->lpdata->cols : 0;
  double zero = 0.0;
  const double *px = prex != nullptr ? prex : (pn == 0 ? &zero : nullptr);
  int s = preadv_uncrushx(env, lp, c, px, n);
  if (s == 0) {
    std::memcpy(x, c, sizeof(double) * size_t(lp->lpdata->cols));
    if (objective != nullptr) *objective = preutil_objective_value(lp, c, prework::clock_of(env));
  }
  zlvsys_free(a, &c);
  return s;
}

int mippreso_postsolve(ZLVENV *env, ZLVLP *lp) {
  PresolveState *ps = lp != nullptr ? lp->presolve : nullptr;
  if (ps == nullptr) return 1103;
  Allocator *a = env->allocator;
  ZLVLP *r = ps->presolved;
  const int32_t pn = r != nullptr ? r->lpdata->cols : 0;
  double *prex = nullptr;
  if (r != nullptr && pn > 0) {
    MipIncumbentStore *rs =
        r->mipdata != nullptr && r->mipdata->search != nullptr ? r->mipdata->search->incumbent : nullptr;
    if (rs == nullptr || !mipincum_has_solution(rs)) return 1217;
    prex = prework::alloc_n<double>(a, pn);
    if (prex == nullptr) return 1001;
    const int s = mipincum_read_x(env, rs, prex);
    if (s != 0) {
      zlvsys_free(a, &prex);
      return s == 3023 ? 1217 : s;
    }
  }
  const int32_t n = lp->lpdata->cols;
  double *x = prework::alloc_n<double>(a, n);
  if (x == nullptr) {
    zlvsys_free(a, &prex);
    return 1001;
  }
  double value = 0.0;
  int s = mippreso_uncrush_point(env, lp, prex, x, &value);
  zlvsys_free(a, &prex);
  if (s == 0 && lp->mipdata == nullptr) s = mip_resetmipdata(env, lp);
  if (s == 0 && lp->mipdata->search == nullptr) s = mipsoln_setupsearch(env, lp, 0, 1, nullptr);
  MipIncumbentStore *store = s == 0 ? lp->mipdata->search->incumbent : nullptr;
  if (s == 0 && store == nullptr) s = 1001;
  if (s == 0 && r == nullptr) {
    // Presolve removed the whole problem and its records gave the point,
    // which no search showed the application: its incumbent callback
    // judges it as it judges a node's point, and a rejected point leaves
    // the problem without that solution (1117).
    int feasible = 1;
    s = mipbbusr_presolved_incumbentcb(env, lp, x, value, &feasible);
    if (s == 0 && !feasible) s = 1117;
  }
  if (s == 0) {
    const double sense = lp->lpdata->objsen < 0 ? -1.0 : 1.0;
    MipSolution *cand = nullptr;
    s = mipincum_solution_build(env, nullptr, 0, 0, 0, n, sense * value, x, n, x, 0, &cand);
    if (s == 0) {
      mipincum_solution_setinfo(cand, 0, 0, 0, 0, int64_t(detmt_env_clock(env)->count));
      int accepted = 0;
      s = mipincum_offer_solution(store, env, lp, nullptr, cand, 1, 0, &accepted);
      mipincum_solution_free(env, &cand);
    }
  }
  zlvsys_free(a, &x);
  return s;
}

int mippreso_crush_added_columns(ZLVENV *env, const AuxReductionRecord *r, double *x, int32_t n) {
  if (r == nullptr || r->count < 1 || r->indices == nullptr) return 0;
  switch (r->indices[0]) {
    case -8:
      return mipprereform_pattern_crush(env, r, x, n);
    case -9:
      return mipprereform_sos_crush(env, r, x, n);
    default:
      // Any other form would be read as one of these two and write into x.
      return 1200;
  }
}
