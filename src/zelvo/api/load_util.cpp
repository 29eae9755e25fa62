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
#include "zelvo/network/network.h"
#include "zelvo/qp/qcon.h"
#include "zelvo/qp/qpqrychg.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"

int load_copynettolp(ZLVENV *env, ZLVLP *lp, ZLVNET *net) {
  int r = load_link_cache_sync(env, lp);
  if (r != 0) return r;
  r = netfind_nettolp(env, net, lp);
  if (r != 0 || !net_hassolution(net)) return r;
  // A solved network hands its basis to the LP: arc k is column k and node
  // k row k.
  ExtractRec *rec = netfind_new(env, &r);
  if (rec == nullptr) return r;
  const int32_t arcs = net->num_arcs, nodes = net->num_nodes;
  Allocator *a = env->allocator;
  rec->arc_map = static_cast<int32_t *>(zlvsys_malloc(a, sizeof(int32_t) * size_t(arcs > 0 ? arcs : 1)));
  rec->node_map = static_cast<int32_t *>(zlvsys_malloc(a, sizeof(int32_t) * size_t(nodes > 0 ? nodes : 1)));
  if (rec->arc_map == nullptr || rec->node_map == nullptr) {
    r = 1001;
  } else {
    for (int32_t k = 0; k < arcs; ++k) rec->arc_map[k] = k;
    for (int32_t k = 0; k < nodes; ++k) rec->node_map[k] = k;
    rec->arcs = rec->columns = arcs;
    rec->nodes = rec->rows = nodes;
    r = netfind_tolp(env, rec, net, lp);
  }
  netfind_free(env, &rec);
  return r;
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
    o->objective_drop_small(d->objset, detmt_env_clock(env), x);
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
