// The fix-and-re-solve of an LP point improved by the local improvement.
#include "zelvo/mip/mipimpr.h"

#include <algorithm>
#include <cmath>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipslvlp.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/miptmp.h"
#include "zelvo/mip/miputil.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/query.h"
#include "zelvo/model/solution.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/simplex/price.h"

// Improves the LP's current point, fixes the integer columns at the improved values and solves the
// node LP again over the continuous ones. A return of 0 does not tell whether a re-solve took
// place; without one, outcome is left untouched.
int mipimpr_fixandresolve(ZLVENV *env, MipSearchState *state, ZLVLP *problem, ZLVLP *lp, MipData *mipdata, void *run,
                          NodeLpOutcome *outcome) {
  MipWorkerContext *w = mipdata != nullptr ? mipdata->worker : nullptr;
  if (problem == nullptr || lp == nullptr || w == nullptr) return 1004;
  const int32_t n = problem->lpdata->cols;
  if (n <= 0 || n != lp->lpdata->cols || !ouris_has_basis(lp)) return 0;
  if (ouris_has_zero_objective(lp, detmt_env_clock(env))) return 0;
  // The point and the bound kinds in one block of our own; the fixed
  // columns and values from the worker's scratch.
  uint64_t bytes = 0;
  // The doubles come first so that x is aligned; the characters behind them need no alignment.
  if (!zlvsys_size_sum(&bytes, 2, sizeof(double), int64_t(n), sizeof(char), int64_t(n))) return 1001;
  void *block = zlvsys_malloc(env->allocator, bytes);
  if (block == nullptr) return 1001;
  double *x = static_cast<double *>(block);
  char *kind = reinterpret_cast<char *>(x + n);
  double obj = 0;
  int st = solution_getx(env, lp, x, 0, n - 1);
  if (st == 0) st = solution_getobjval(env, lp, &obj);
  // The objective value is turned to minimisation form before it goes to the improvement.
  obj *= problem->lpdata->objsen < 0 ? -1.0 : 1.0;
  int improved = 0;
  if (st == 0) st = mipimpr_improve_solution(env, state, problem, w, x, &obj, &improved);
  if (st == 0 && improved) {
    int32_t *ind = miptmp_borrow_int(env, w, n);
    double *val = miptmp_borrow_dbl(env, w, n);
    if (ind == nullptr || val == nullptr) {
      st = 1001;
    } else {
      int32_t count = 0;
      const char *ctype = problem->lpdata->ctype;
      for (int32_t j = 0; j < n; ++j) {
        if (ctype == nullptr || ctype[j] == 'C') continue;
        ind[count] = j;
        kind[count] = 'B';
        // Adding the tolerance keeps 2.9999999 at 3, where plain rounding down would give 2. Kind
        // 'B' sets both bounds, which fixes the column.
        val[count++] = std::floor(x[j] + w->int_tol);
      }
      // The row copy used for pricing is dropped before the bounds change. This function does not
      // put the old bounds back, so the caller must expect an altered lp.
      if (count > 0) {
        price_rowcopy_invalidate(env, lp);
        miputil_chgbds_lp(env, lp, count, ind, kind, val, nullptr);
      }
      NodeLpOutcome own{0, -1};
      int64_t its = 0, ticks = 0;
      double z = 0;
      st = mipslvlp_solvenodelp(env, state, lp, mipdata, run, ctype, w->node_alg,
                                outcome != nullptr ? outcome : &own, &its, &ticks, &z, w->x);
    }
    // Both buffers are handed back here whatever the solve returned, including when only one of
    // them could be borrowed.
    if (ind != nullptr) miptmp_return_int(w, &ind, n);
    if (val != nullptr) miptmp_return_dbl(w, &val, n);
  }
  zlvsys_free(env->allocator, &block);
  return st;
}
