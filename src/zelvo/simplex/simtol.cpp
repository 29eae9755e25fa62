// Tolerance record of a simplex run and its post-run adjustment.
//
// The LP data keep the working values in tol[0] (hidden parameter 1050)
// and tol[1] (1049), the parameter values they were recorded from in
// tol[2] and tol[3], and the adjustment switch in the int32 word set to 1
// when the data are built.
#include "zelvo/simplex/simtol.h"

#include <algorithm>

#include "zelvo/model/load.h"
#include "zelvo/model/solution.h"
#include "zelvo/simplex/progress.h"
#include "zelvo/simplex/simparam.h"

namespace {

double param_1050(ZLVENV *env) { return simparam::dbl_or<1050>(env, 1e-6); }
double param_1049(ZLVENV *env) { return simparam::dbl_or<1049>(env, 1e-6); }

}  // namespace

// Recording and marking are the LP engines' own rules.
void simplex_tol_record(int64_t *first_pass_mark, ZLVENV *env, ZLVLP *lp) {
  progress_sync_caps(first_pass_mark, env, lp);
}

void simplex_first_pass_mark(int64_t *mark, int64_t iterations) { progress_mark(mark, iterations); }

void simplex_tol_adjust(int64_t mark, ZLVENV *env, ZLVLP *lp) {
  if (lp == nullptr || lp->lpdata == nullptr || lp->simplex == nullptr || lp->solution == nullptr) return;
  LpData *d = lp->lpdata;
  int32_t &adjust = d->one_c;
  // A run that met singular factorisations gives up the lowered values for
  // good: the switch goes off and both working values are the parameters.
  if (lp->simplex->repair_count > 0) {
    adjust = 0;
    d->tol[0] = param_1050(env);
    d->tol[1] = param_1049(env);
    return;
  }
  const bool primal_side = lp->primal != nullptr || lp->qpsimplex != nullptr;
  if ((!primal_side && lp->dual == nullptr) || adjust == 0 || mark < 100) return;
  const int64_t n = lp->solution->lscalar[0];
  if (n < 200) return;
  // A run that spent far more iterations after its first finish than before
  // it lowers the working value of its side for the next run.
  const double c = double(n + 1) / double(mark + 1);
  const double divisor = c >= 50.0 ? 1000.0 : c >= 10.0 ? 100.0 : c >= 2.0 ? 10.0 : 0.0;
  if (divisor == 0.0) return;
  double &v = primal_side ? d->tol[0] : d->tol[1];
  v = std::max(v / divisor, 1e-9);
}
