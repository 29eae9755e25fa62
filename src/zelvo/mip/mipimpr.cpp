// The fix-and-re-solve of an LP point improved by the local improvement.
#include "zelvo/mip/mipimpr.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipslvlp.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/miputil.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/query.h"
#include "zelvo/model/solution.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/simplex/price.h"

int mipimpr_fixandresolve(ZLVENV *env, MipSearchState *state, ZLVLP *problem, ZLVLP *lp, MipData *mipdata, void *run,
                          NodeLpOutcome *outcome) {
  MipWorkerContext *w = mipdata != nullptr ? mipdata->worker : nullptr;
  if (problem == nullptr || lp == nullptr || w == nullptr) return 1004;
  const int32_t n = problem->lpdata->cols;
  if (n <= 0 || n != lp->lpdata->cols || !ouris_has_basis(lp)) return 0;
  if (ouris_has_zero_objective(lp, detmt_env_clock(env))) return 0;
  std::vector<double> x(static_cast<size_t>(n));
  double obj = 0;
  int st = solution_getx(env, lp, x.data(), 0, n - 1);
  if (st == 0) st = solution_getobjval(env, lp, &obj);
  if (st != 0) return st;
  obj *= problem->lpdata->objsen < 0 ? -1.0 : 1.0;
  int improved = 0;
  if ((st = mipimpr_improve_solution(env, state, problem, w, x.data(), &obj, &improved)) != 0 || !improved) return st;
  std::vector<int32_t> ind;
  std::vector<char> kind;
  std::vector<double> val;
  const char *ctype = problem->lpdata->ctype;
  for (int32_t j = 0; j < n; ++j) {
    if (ctype == nullptr || ctype[j] == 'C') continue;
    ind.push_back(j);
    kind.push_back('B');
    val.push_back(std::floor(x[size_t(j)] + w->int_tol));
  }
  if (!ind.empty()) {
    price_rowcopy_invalidate(env, lp);
    miputil_chgbds_lp(env, lp, int32_t(ind.size()), ind.data(), kind.data(), val.data(), nullptr);
  }
  NodeLpOutcome own{0, -1};
  int64_t its = 0, ticks = 0;
  double z = 0;
  return mipslvlp_solvenodelp(env, state, lp, mipdata, run, ctype, w->node_alg, outcome != nullptr ? outcome : &own,
                              &its, &ticks, &z, w->x);
}
