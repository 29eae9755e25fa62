// Single-pivot services used outside a simplex run: superbasic values on a
// prepared basis, the primal push that removes them, and the finish.
#include "zelvo/env/env.h"
#include "zelvo/lu/lu.h"
#include "zelvo/lu/solve.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/solution.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/simplex/pivot.h"
#include "zelvo/simplex/price_core.h"
#include "zelvo/simplex/primopt.h"
#include "zelvo/simplex/superbas.h"

using namespace pricecore;

namespace {

// The tests run left to right, so lp->factor is known to be non-null before its valid flag is
// read.
bool prepared(const ZLVLP *lp) {
  return ouris_is_problem(lp) && lp->lpdata != nullptr && lp->solution != nullptr && lp->simplex != nullptr &&
         lp->factor != nullptr && lp->factor->valid && solution_colstat(lp->solution) != nullptr;
}

}  // namespace

// Checks the whole list before installing, so one refused code means no value is installed. A
// count of zero or less succeeds even with null arrays.
int superbas_make_superbasic(ZLVENV *env, ZLVLP *lp, int32_t count, const int32_t *codes,
                             const double *values) {
  if (!prepared(lp)) return 1009;
  if (count <= 0) return 0;
  if (codes == nullptr || values == nullptr) return 1004;
  const LpData *d = lp->lpdata;
  const int32_t *stat = solution_colstat(lp->solution);
  for (int32_t k = 0; k < count; ++k) {
    const int32_t c = codes[k];
    if (c >= 0) {
      // Status 1 marks a basic column, which is refused here; row codes get only a range check.
      if (c >= d->cols || stat[c] == 1) return 1003;
    } else {
      // A negative code names row -c - 1: -1 is row 0 and -4 is row 3. Widening first keeps
      // negating INT32_MIN from overflowing.
      const int64_t i = -int64_t(c) - 1;
      if (i >= d->rows) return 1003;
    }
  }
  return superbas_install_values(env, lp, count, codes, values);
}

int superbas_push_superbasics(ZLVENV *env, ZLVLP *lp, void *, double floor) {
  if (!prepared(lp)) return 1009;
  if (lp->solution->plist.count == 0) return 0;
  return sbclean_primal(env, lp, nullptr, floor);
}

// Needs less than prepared(): without a valid factor or basic values, the recomputation is skipped
// and the finishing pivots still run.
int superbas_finish(ZLVENV *env, ZLVLP *lp) {
  if (!ouris_is_problem(lp) || lp->solution == nullptr || lp->simplex == nullptr) return 1009;
  LuFactor *f = lp->factor;
  if (f != nullptr && f->valid && solution_basicval(lp->solution) != nullptr) {
    DetClock *clock = clock_of(env);
    // Borrows drow as scratch, so its earlier contents are lost.
    double *rhs = lp->simplex->drow;
    poptutil_nonbasic_rhs(lp, rhs, clock);
    double *xb = solution_basicval(lp->solution);
    lu_visit(f, [&]<class R, class I>() { solve_ftran<R, I>(lu_as<R, I>(f), xb, rhs, clock); });
  }
  return superbas_finish_pivots(env, lp);
}
