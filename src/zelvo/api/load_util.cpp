#include "zelvo/api/load_util.h"

#include <cmath>

#include "zelvo/env/env.h"
#include "zelvo/mip/miplazy.h"
#include "zelvo/mipext/mipbblin.h"
#include "zelvo/model/freezer.h"
#include "zelvo/model/load.h"
#include "zelvo/model/load_link.h"
#include "zelvo/model/ouris.h"
#include "zelvo/network/netfind.h"
#include "zelvo/qp/qcon.h"
#include "zelvo/qp/qpqrychg.h"
#include "zelvo/runtime/detmt.h"

int load_copynettolp(ZLVENV *env, ZLVLP *lp, ZLVNET *net) {
  int r = load_link_cache_sync(env, lp);
  if (r != 0) return r;
  return netfind_nettolp(env, net, lp);
}

int load_cleanup(ZLVENV *env, ZLVLP *lp, double x) {
  if (!ouris_is_problem(lp)) return 1009;
  int r = load_link_cache_sync(env, lp);
  if (r != 0) return r;
  if (!(x > 0)) return 0;
  // The tolerance applies to the model as given, not to scaled values.
  load_prepare_for_change(env, lp);
  freezer_invalidate(env, lp, 36);
  freezer_invalidate(env, lp, 7);
  LpData *d = lp->lpdata;
  for (int32_t j = 0; j < d->cols; ++j) {
    const int64_t beg = d->matbeg[j];
    const int64_t end = beg + d->matcnt[j];
    int64_t out = beg;
    for (int64_t k = beg; k < end; ++k) {
      if (std::fabs(d->matval[k]) < x) continue;
      d->matind[out] = d->matind[k];
      d->matval[out++] = d->matval[k];
    }
    d->matcnt[j] = static_cast<int32_t>(out - beg);
    if (d->matend != nullptr) d->matend[j] = out;
  }
  if (const LoadAnalysisSlot *o = load_link_slot<LoadAnalysisSlot>(); o != nullptr)
    o->objective_drop_small(d->objset, x);
  for (int32_t j = 0; j < d->cols; ++j) {
    if (std::fabs(d->obj[j]) < x) d->obj[j] = 0.0;
    if (std::fabs(d->ub[j]) < x) d->ub[j] = 0.0;
    if (std::fabs(d->lb[j]) < x) d->lb[j] = 0.0;
  }
  for (int32_t i = 0; i < d->rows; ++i) {
    if (std::fabs(d->rhs[i]) < x) d->rhs[i] = 0.0;
    if (d->rngval != nullptr && std::fabs(d->rngval[i]) < x) d->rngval[i] = 0.0;
  }
  // The quadratic objective and the quadratic constraints drop their small
  // entries; a changed Q also drops its factor.
  const int qs = qpqrychg_drop_small(env, lp, x, detmt_env_clock(env));
  if (qs < 0) return -qs;
  if (qs > 0) freezer_invalidate(env, lp, 28);
  socputil_drop_small(env, lp, x);
  // General constraints, user cuts and lazy constraints drop their small
  // coefficients too.
  mipbblin_gc_drop_small(d->gconstr, detmt_env_clock(env), x);
  rowtable_cleanup(d->usercuts, x);
  rowtable_cleanup(d->lazycons, x);
  return 0;
}
