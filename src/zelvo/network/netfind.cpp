#include "zelvo/network/netfind.h"

#include <cstdint>

#include "zelvo/env/env.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/uchange.h"
#include "zelvo/network/network.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/nameset32.h"
#include "zelvo/runtime/zlvsys.h"

int netfind_nettolp(ZLVENV *env, ZLVNET *net, ZLVLP *lp) {
  if (env == nullptr || env->self != env) return 1002;
  if (!network_isvalid(net) || !ouris_is_problem(lp)) return 1004;
  Allocator *a = env->allocator;
  const int32_t n = net->num_arcs, m = net->num_nodes;
  const size_t cols = size_t(n > 0 ? n : 1), rows = size_t(m > 0 ? m : 1);
  auto *obj = static_cast<double *>(zlvsys_malloc(a, sizeof(double) * cols));
  auto *lb = static_cast<double *>(zlvsys_malloc(a, sizeof(double) * cols));
  auto *ub = static_cast<double *>(zlvsys_malloc(a, sizeof(double) * cols));
  auto *beg = static_cast<int64_t *>(zlvsys_malloc(a, sizeof(int64_t) * cols));
  auto *cnt = static_cast<int32_t *>(zlvsys_malloc(a, sizeof(int32_t) * cols));
  auto *ind = static_cast<int32_t *>(zlvsys_malloc(a, sizeof(int32_t) * 2 * cols));
  auto *val = static_cast<double *>(zlvsys_malloc(a, sizeof(double) * 2 * cols));
  auto *rhs = static_cast<double *>(zlvsys_malloc(a, sizeof(double) * rows));
  auto *sense = static_cast<char *>(zlvsys_malloc(a, rows));
  int s = 0;
  if (obj == nullptr || lb == nullptr || ub == nullptr || beg == nullptr || cnt == nullptr ||
      ind == nullptr || val == nullptr || rhs == nullptr || sense == nullptr) {
    s = 1001;
  } else {
    int64_t nz = 0;
    for (int32_t j = 0; j < n; ++j) {
      const NetArc &arc = net->arcs[j];
      obj[j] = arc.cost * net->objsense;
      lb[j] = arc.lower;
      ub[j] = arc.upper;
      beg[j] = nz;
      const int32_t t = net_node_index(net, arc.tail), h = net_node_index(net, arc.head);
      if (t != h) {
        // Lower row index first.
        const bool tail_first = t < h;
        ind[nz] = tail_first ? t : h;
        val[nz++] = tail_first ? 1.0 : -1.0;
        ind[nz] = tail_first ? h : t;
        val[nz++] = tail_first ? -1.0 : 1.0;
      }
      cnt[j] = int32_t(nz - beg[j]);
    }
    for (int32_t i = 0; i < m; ++i) {
      rhs[i] = net->nodes[i].supply;
      sense[i] = 'E';
    }
    detmt_charge(env, uint64_t(4) * uint64_t(n + m));
    const bool names = net_hasnames(net) != 0;
    s = uchange_copylp(env, lp, n, m, net->objsense, obj, rhs, sense, beg, cnt, ind, val, lb, ub,
                       nullptr, names ? nameset_names(net->arc_names) : nullptr,
                       names ? nameset_names(net->node_names) : nullptr);
    if (s == 0) s = uchange_chgprobname(env, lp, net->name != nullptr ? net->name : "");
  }
  zlvsys_free(a, &obj);
  zlvsys_free(a, &lb);
  zlvsys_free(a, &ub);
  zlvsys_free(a, &beg);
  zlvsys_free(a, &cnt);
  zlvsys_free(a, &ind);
  zlvsys_free(a, &val);
  zlvsys_free(a, &rhs);
  zlvsys_free(a, &sense);
  return s;
}
