// Completion of a partial fixing by a sub-MIP in a child environment.
#include <vector>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/heur/mipheur2_fixprop.h"
#include "zelvo/heur/mipheur7.h"
#include "zelvo/mip/miprunctx.h"
#include "zelvo/model/load.h"
#include "zelvo/model/solution.h"
#include "zelvo/model/uchange.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/simplex/stubs.h"

int mipheur2_solve_submip(ZLVENV *env, ZLVENV **child, const double *lb, const double *ub, ZLVLP *mip,
                          int64_t node_limit, double *out, const double **point, int *infeasible) {
  *point = nullptr;
  *infeasible = 0;
  if (env == nullptr || mip == nullptr || mip->lpdata == nullptr) return 1004;
  const int32_t n = mip->lpdata->cols;
  const char *ctype = mip->lpdata->ctype;
  bool open = false;
  for (int32_t j = 0; j < n && !open; ++j) open = ctype != nullptr && ctype[j] != 'C' && lb[j] < ub[j];
  if (!open) {
    *point = lb;
    return 0;
  }
  int st = 0;
  if (*child == nullptr && (st = mip_childenv_open(env, MIPCHILD_SELECTED, child)) != 0) return st;
  ZLVENV *c = *child;
  ZLVLP *sub = load_clone_problem_for_node(c, mip, 0, &st);
  if (sub == nullptr) return st != 0 ? st : 1001;
  [&]() {
    // The whole problem under the fixing's bounds: the sub-MIP's presolve
    // removes what the fixing settled.
    std::vector<int32_t> ind;
    std::vector<char> kind;
    std::vector<double> val;
    ind.reserve(2 * size_t(n));
    for (int32_t j = 0; j < n; ++j) {
      ind.push_back(j);
      kind.push_back('L');
      val.push_back(lb[j]);
      ind.push_back(j);
      kind.push_back('U');
      val.push_back(ub[j]);
    }
    if (n > 0 && (st = uchange_chgbds(c, sub, int32_t(ind.size()), ind.data(), kind.data(), val.data())) != 0) return;
    // One solution within the node limit, then the sub-MIP profile (it
    // reads the node limit). The sub-MIP runs no heuristics of its own, so
    // that it cannot start another sub-MIP.
    if ((st = zlvparams_set_int(c, ZLV_PARAM_SCRIND, 0)) != 0 || (st = zlvparams_set_long(c, ZLV_PARAM_INTSOLLIM, 1)) != 0 ||
        (node_limit >= 0 && (st = zlvparams_set_long(c, ZLV_PARAM_NODELIM, node_limit)) != 0))
      return;
    mipheur7_subparams(c);
    if ((st = zlvparams_set_dbl(c, ZLV_PARAM_HEUREFFORT, 0.0)) != 0) return;
    if ((st = stubs_run_mipopt(c, sub, nullptr)) != 0) return;
    if (sub->solstat == 103 || sub->solstat == 119) {
      *infeasible = 1;
      return;
    }
    auto *x = static_cast<double *>(zlvsys_malloc(env->allocator, sizeof(double) * size_t(n > 0 ? n : 1)));
    if (x == nullptr) {
      st = 1001;
      return;
    }
    if (solution_getx(c, sub, x, 0, n - 1) == 0) {
      for (int32_t j = 0; j < n; ++j)
        if (ctype[j] != 'C') out[j] = x[j];
      *point = out;
      detmt_charge(env, 2 * uint64_t(n));
    }
    zlvsys_free(env->allocator, &x);
  }();
  load_freeprob(c, &sub);
  return st;
}
