// Feasibility sub-MIPs: a copy of the problem with a zero objective solved
// in a child environment (whole, or without the rows of the objective's
// columns, which a sub-MIP with the true objective then settles); the
// fixing of the columns the node LP already has integral; and the test for
// an integer point of a node whose relaxation is unbounded.
#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/heur/heurmgr.h"
#include "zelvo/heur/mipheur7.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/miplazy.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipnodelog.h"
#include "zelvo/mip/miprunctx.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/miptmp.h"
#include "zelvo/mip/miputil.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/solution.h"
#include "zelvo/model/uchange.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/simplex/oddutil.h"
#include "zelvo/simplex/stubs.h"

namespace {

// The child settings every feasibility copy gets.
void feasibility_params(ZLVENV *env, ZLVENV *child) {
  zlvparams_set_int(child, ZLV_PARAM_SCRIND, 0);
  // The profile comes before the start algorithm is looked at, because it may move the sub-MIP
  // start algorithm into that slot; 1 is then filled in just where the slot still holds 0. The
  // profile also reads the node limit, so callers set that before they come here.
  mipheur7_subparams(child);
  zlvparams_set_int(child, 2014, 1);
  if (zlvparams_int_or(env, ZLV_PARAM_DATACHECK, 0) != 0) zlvparams_set_int(child, ZLV_PARAM_DATACHECK, 1);
  if (zlvparams_int_or(child, ZLV_PARAM_STARTALG, 0) == 0) zlvparams_set_int(child, ZLV_PARAM_STARTALG, 1);
  zlvparams_set_int(child, ZLV_PARAM_THREADS, 1);
}

// Zero objective on lp.
int zero_objective(ZLVENV *env, ZLVLP *lp) {
  const int32_t n = lp->lpdata->cols;
  if (n <= 0) return 0;
  std::vector<int32_t> ind(static_cast<size_t>(n));
  std::vector<double> zero(static_cast<size_t>(n), 0.0);
  for (int32_t j = 0; j < n; ++j) ind[size_t(j)] = j;
  int st = uchange_chgobj(env, lp, n, ind.data(), zero.data());
  // The offset goes too, so that each point of the copy has objective 0.
  if (st == 0) st = uchange_chgobjoffset(env, lp, 0.0);
  return st;
}

// Solves lp on child; true when it ends with status 101 and x (n values)
// was read, false otherwise. A status other than 1001 is dropped.
bool solve_zero(ZLVENV *child, ZLVLP *lp, std::vector<double> *x, int *status, bool need_optimal) {
  // Two levels of success: with need_optimal the solve must end with status 101, without it an
  // incumbent is enough, whatever stopped the solve. *status is written for out of memory alone;
  // on other failures it keeps the caller's 0, and the caller ends without an error.
  const int r = stubs_run_mipopt(child, lp, nullptr);
  if (r == 1001 || r == -1001) *status = 1001;
  if (r != 0) return false;
  if (need_optimal ? lp->solstat != 101 : mip_hasincumbent(lp) == 0) return false;
  const int32_t n = lp->lpdata->cols;
  // At least one entry, so that data() has storage behind it when there are no columns; the read
  // itself is skipped then.
  x->assign(size_t(n > 0 ? n : 1), 0.0);
  return n == 0 || solution_getx(child, lp, x->data(), 0, n - 1) == 0;
}

int quiet(int st) { return st == 0 || st == 1001 ? st : 0; }

}  // namespace

// Form 0 solves the zero-objective copy and offers its point. Other forms work in two stages: the
// copy without the objective columns' rows gives values for the remaining columns, and a sub-MIP
// of the node LP under those fixings gives the objective columns. Both paths leave a full point of
// n values in x, which the handover at the end either passes to fix-and-solve or submits itself.
int mipheur7_feassubmip(ZLVENV *env, ZLVLP *source, MipData *mipdata, MipSearchState *state, MipWorkerContext *w,
                        ZLVLP *nodelp, MipRunContext *run, MipNode *node, int32_t logarg, int32_t slot, int32_t unused,
                        int handover, int fpheur, int extra, int form, int source_id, int *found, double *objective) {
  (void)unused;
  if (found != nullptr) *found = 0;
  if (objective != nullptr) *objective = 1e75;
  if (env == nullptr || source == nullptr || source->lpdata == nullptr || state == nullptr || w == nullptr ||
      nodelp == nullptr || state->glb == nullptr || state->gub == nullptr || state->incumbent == nullptr)
    return 1004;
  // Raised after the argument check and lowered at the end; everything between runs in a lambda,
  // so an early return there still reaches the cleanup and this count stays balanced.
  ++w->heur_depth;
  const LpData *d = source->lpdata;
  const int32_t n = d->cols, m = d->rows;
  ZLVENV *child = nullptr;
  ZLVLP *copy = nullptr, *sub = nullptr;
  bool packed = false;
  int got = 0;
  double gotobj = 1e75;
  int st = mip_childenv_open(env, MIPCHILD_SELECTED, &child);
  [&]() {
    if (st != 0) return;
    // Set before the profile, which tests the node limit: 100 is within its bound of 2000, so the
    // gate parameter is written.
    zlvparams_set_long(child, ZLV_PARAM_NODELIM, 100);
    feasibility_params(env, child);
    zlvparams_set_int(child, ZLV_PARAM_FPHEUR, fpheur);
    // These follow the profile on purpose: it sets the cut passes just under a condition and may
    // have put 2 into 2149, and the values here replace both.
    if (extra) {
      zlvparams_set_long(child, ZLV_PARAM_CUTPASS, -1);
      zlvparams_set_int(child, 1071, -1);
      zlvparams_set_int(child, 1138, 0);
      zlvparams_set_int(child, 2149, -1);
      zlvparams_set_int(child, 2132, -1);
    }
    std::vector<uint8_t> objcol(size_t(n > 0 ? n : 1), 0);
    if (form != 0) {
      int32_t k = 0;
      for (int32_t j = 0; j < n; ++j)
        if (std::fabs(d->obj[j]) > 1e-10) {
          objcol[size_t(j)] = 1;
          ++k;
        }
      // Too few or too many objective columns make the split pointless. With 50 columns, 3
      // carrying objective end the attempt with status 0, while 25 go on.
      if (double(k) < 0.1 * n || double(k) > 0.9 * n) return;
    }
    copy = load_clone_problem_for_node(child, source, 0, &st);
    if (copy == nullptr) return;
    if ((st = zero_objective(child, copy)) != 0) return;
    std::vector<double> x;
    if (form == 0) {
      // With a zero objective every feasible point is optimal, so asking for 101 asks for no more
      // than a feasible point within the limits.
      if (!solve_zero(child, copy, &x, &st, true)) return;
    } else {
      // The rows touched by objective columns go.
      std::vector<int32_t> del(size_t(m > 0 ? m : 1), 0);
      // Counts distinct rows: del is both the deletion mark and the test that a row met through
      // several columns is counted once.
      int32_t marked = 0;
      for (int32_t j = 0; j < n; ++j) {
        if (!objcol[size_t(j)]) continue;
        for (int64_t p = d->matbeg[j]; p < d->matbeg[j] + d->matcnt[j]; ++p)
          if (del[size_t(d->matind[p])] == 0) {
            del[size_t(d->matind[p])] = 1;
            ++marked;
          }
      }
      detmt_charge(env, uint64_t(n) + uint64_t(m));
      // At least half of the rows must go, but not all of them. With 10 rows, 4 marked rows end
      // the attempt, 5 to 9 go on, and 10 would leave nothing to solve. The doubling is done in 64
      // bits so that it cannot overflow.
      if (2 * int64_t(marked) < int64_t(m) || marked == m) return;
      if ((st = uchange_delsetrows(child, copy, del.data())) != 0) return;
      if (!solve_zero(child, copy, &x, &st, false)) return;
      // Columns outside the objective are fixed at that point.
      std::vector<double> lb(size_t(n > 0 ? n : 1)), ub(lb.size());
      for (int32_t j = 0; j < n; ++j) {
        lb[size_t(j)] = state->glb[j];
        ub[size_t(j)] = state->gub[j];
        // The point is feasible only within tolerances, so it is clamped: 1.0000001 under an upper
        // bound of 1 becomes 1. Equal bounds make the build substitute the column out; objective
        // columns keep their global range.
        if (!objcol[size_t(j)]) lb[size_t(j)] = ub[size_t(j)] = std::min(std::max(x[size_t(j)], state->glb[j]), state->gub[j]);
      }
      // x is read by now, so the copy is released before the second problem is built and the two
      // are not held together.
      load_freeprob(child, &copy);
      if (node != nullptr) {
        if ((st = heurmgr_packnode_norms(env, source, nodelp, mipdata, node, 1)) != 0) return;
        // Set only after the packing succeeded; it tells the cleanup that there is a record to
        // restore from.
        packed = true;
      }
      // The bounds and the column map have n entries, so the node LP must have the same columns as
      // source.
      if (nodelp->lpdata->cols != n) return;
      // Built from the unscaled node LP, whose own factors go back after.
      LoadScaleKeep kept;
      if ((st = load_scale_setaside(env, nodelp, &kept)) != 0) return;
      std::vector<int32_t> map(size_t(n > 0 ? n : 1), -1);
      int infeas = 0;
      int32_t nfree = 0;
      st = mipheur7_build_submip(env, child, source, nodelp, &sub, d->sos, w->int_tol, d->indset, d->ctype,
                                 nodelp->lpdata->obj, lb.data(), ub.data(), nullptr, nullptr, 0, 0, 0, 0, map.data(),
                                 &nfree, nullptr, &infeas);
      // Put back before the build's status is looked at, so that a failed or infeasible build also
      // leaves the node LP with its factors.
      load_scale_putback(env, nodelp, &kept);
      if (st != 0 || infeas) return;
      // Fixed columns have their final value here, free ones their lower bound until the sub-MIP's
      // value replaces it through map. With lb {1, 0, 0}, map {-1, 0, 1} and sub-MIP values {3,
      // 2}, x ends as {1, 3, 2}. When no sub-MIP was built, lb itself is the point.
      x = lb;
      if (sub != nullptr) {
        zlvparams_set_long(child, ZLV_PARAM_NODELIM, w->submip_nodelim / 5);
        std::vector<double> xs;
        // An incumbent is enough here: this sub-MIP carries the true objective, and a good point
        // at the node limit is still worth offering.
        if (!solve_zero(child, sub, &xs, &st, false)) return;
        for (int32_t j = 0; j < n; ++j)
          if (map[size_t(j)] >= 0) x[size_t(j)] = xs[size_t(map[size_t(j)])];
      }
    }
    if (handover == 0) {
      // Form 0 arrives with the node LP untouched and packs it now; the other forms have packed it
      // already and must not do so twice.
      if (node != nullptr && !packed) {
        if ((st = heurmgr_packnode_norms(env, source, nodelp, mipdata, node, 1)) != 0) return;
        packed = true;
      }
      st = heurmgr_fix_and_solve_lp(env, state, source, nodelp, mipdata, run, x.data(), 0, 0, nullptr, nullptr, &got,
                                    nullptr, &gotobj, slot, 1, source_id);
    } else {
      LoadScaleKeep kept;
      if ((st = load_scale_setaside(env, source, &kept)) != 0) return;
      // The sense turns the value into one to be minimised, as the cutoff comparison needs: with
      // objsen -1 and a value of 40, z is -40 and beats a cutoff of -35. A tie with the cutoff is
      // not submitted.
      const double z = double(d->objsen) * preutil_objective_value(source, x.data(), detmt_env_clock(env));
      load_scale_putback(env, source, &kept);
      if (miplazy_list_satisfied(env, miplazy_lazy_list(state), x.data()) &&
          z < mipincum_get_cutoff_locked(env, state->incumbent))
        st = heurmgr_submitsol(env, state, nullptr, source, w, 1, 1, 0, 1, x.data(), source_id, &got, &gotobj);
    }
    // Runs through the dispatcher entry pass logarg -1 and so write no node line.
    if (st == 0 && got && logarg >= 0 && node != nullptr && state->nodelog != nullptr)
      st = mipnodelog_node(env, state->nodelog, state, w, nodelp, node, gotobj, 0, state->stats.lp_iterations, 1);
  }();
  // The problems live in the child environment, so they are freed before it is closed.
  if (sub != nullptr) load_freeprob(child, &sub);
  if (copy != nullptr) load_freeprob(child, &copy);
  mip_childenv_close(env, &child);
  // A saved node is restored also when the heuristic ended before it
  // touched the node LP, so that its packed record is released. Without a
  // node record the node LP keeps the offered point's fixings.
  if (packed)
    st = heurmgr_restorelp(env, source, state, nodelp, mipdata, run, d->ctype, d->sos, d->indset, node, 0, st);
  // Reported whatever the restore returned: a solution already accepted stays accepted, so *found
  // can be 1 next to an error status.
  if (got) {
    if (found != nullptr) *found = 1;
    if (objective != nullptr) *objective = gotobj;
  }
  --w->heur_depth;
  return quiet(st);
}

// w is tested here because the depth is raised before the inner function checks its arguments; for
// the length of the run the depth is up by two. No outputs are passed, so an accepted solution
// shows in the search state alone.
int mipheur7_feassubmip_task(ZLVENV *env, ZLVLP *source, MipData *mipdata, MipSearchState *state,
                             MipWorkerContext *w, ZLVLP *nodelp, MipRunContext *run, MipNode *node, int32_t logarg,
                             int handover, int32_t slot) {
  if (w == nullptr) return 1004;
  ++w->heur_depth;
  const int st = mipheur7_feassubmip(env, source, mipdata, state, w, nodelp, run, node, logarg, slot, 100, handover, 1,
                                     0, 0, 31, nullptr, nullptr);
  --w->heur_depth;
  return st;
}

// The selector is passed on as the handover and also picks the source number, so the two cannot
// disagree. The same null test on w as in the task form guards the depth count.
int mipheur7_feassubmip_heur(ZLVENV *env, ZLVLP *source, MipData *mipdata, MipSearchState *state,
                             MipWorkerContext *w, ZLVLP *nodelp, MipRunContext *run, MipNode *node, int32_t logarg,
                             int selector, int form, int32_t slot, int *found, double *objective) {
  if (w == nullptr) return 1004;
  ++w->heur_depth;
  const int st = mipheur7_feassubmip(env, source, mipdata, state, w, nodelp, run, node, logarg, slot, 100, selector, 0,
                                     1, form, selector != 0 ? 53 : 29, found, objective);
  --w->heur_depth;
  return st;
}

// Rounds the integral columns of the node LP's solution, fixes them in a zero-objective copy and
// solves that for the rest. The returns before the child is opened lower heur_depth themselves;
// from there on the shared end does it.
int mipheur7_lpintfix(ZLVENV *env, ZLVLP *source, MipData *mipdata, MipSearchState *state, MipWorkerContext *w,
                      ZLVLP *nodelp, MipRunContext *run, MipNode *node, int32_t slot, int *found, double *objective) {
  if (found != nullptr) *found = 0;
  if (objective != nullptr) *objective = 1e75;
  if (env == nullptr || source == nullptr || source->lpdata == nullptr || state == nullptr || w == nullptr ||
      nodelp == nullptr || state->glb == nullptr || state->gub == nullptr || state->incumbent == nullptr)
    return 1004;
  ++w->heur_depth;
  const LpData *d = source->lpdata;
  const int32_t n = d->cols;
  const int32_t nint = state->nbin + state->nint;
  int64_t nz = 0;
  for (int32_t j = 0; j < n; ++j) nz += d->matcnt[j];
  // The last test protects the read of n values from the node LP; more columns than n are
  // accepted.
  if (nint < 10 || nz > 100000 || nodelp->lpdata->cols < n) {
    --w->heur_depth;
    return 0;
  }
  const double eps = zlvparams_dbl_or(env, ZLV_PARAM_EPINT, 1e-5);
  // The scratch vectors failing is out of memory: 1001, no exception out.
  std::vector<double> x;
  std::vector<int32_t> ind;
  std::vector<double> val;
  int st = 0;
  try {
    x.assign(size_t(n > 0 ? n : 1), 0.0);
    ind.reserve(size_t(n > 0 ? n : 1));
    val.reserve(size_t(n > 0 ? n : 1));
  } catch (const std::bad_alloc &) {
    --w->heur_depth;
    return 1001;
  }
  st = solution_getx(env, nodelp, x.data(), 0, n - 1);
  // A node LP without a readable solution is no error, just nothing to round.
  if (st != 0) {
    --w->heur_depth;
    return 0;
  }
  for (int32_t j = 0; j < n; ++j) {
    // Integer columns whose global range is already closed are passed over: they are neither fixed
    // again nor counted in k.
    if (d->ctype[j] == 'C' || !(state->gub[j] - state->glb[j] > 0.5)) continue;
    // Rounds halves away from zero, so both signs are treated alike: 2.5 gives 3 and -2.5 gives
    // -3.
    const double r = x[size_t(j)] >= 0 ? std::floor(x[size_t(j)] + 0.5) : std::ceil(x[size_t(j)] - 0.5);
    if (std::fabs(x[size_t(j)] - r) > eps) continue;
    ind.push_back(j);
    // For an accepted column this floor is the nearest integer: with eps 1e-5, 2.999995 becomes
    // 3.000005 and then 3, and 3.000004 also gives 3.
    val.push_back(std::min(std::max(std::floor(x[size_t(j)] + eps), state->glb[j]), state->gub[j]));
  }
  detmt_charge(env, 2 * uint64_t(n));
  const int32_t k = int32_t(ind.size());
  // With 20 integer columns, 17 integral ones end the attempt and 19 go on.
  if (double(k) < 0.9 * nint) {
    --w->heur_depth;
    return 0;
  }
  ZLVENV *child = nullptr;
  ZLVLP *copy = nullptr;
  bool packed = false;
  int got = 0;
  double gotobj = 1e75;
  st = mip_childenv_open(env, MIPCHILD_SELECTED, &child);
  // The try encloses the lambda, so a failed allocation lands in front of the cleanup and the
  // copy, the child and the packed node are still released.
  try {
    [&]() {
      if (st != 0) return;
      zlvparams_set_long(child, ZLV_PARAM_NODELIM, w->submip_nodelim / 5);
      feasibility_params(env, child);
      zlvparams_set_long(child, ZLV_PARAM_CUTPASS, -1);
      zlvparams_set_int(child, 2132, -1);
      // Fewer than 10 integer columns are left open, for example 50 with 45 fixed, so the
      // remaining search is small and goes without periodic heuristics.
      if (nint - k < 10) {
        zlvparams_set_long(child, ZLV_PARAM_HEURFREQ, -1);
        zlvparams_set_int(child, ZLV_PARAM_VARSEL, 1);
        zlvparams_set_int(child, ZLV_PARAM_BNDSTRENIND, 0);
        zlvparams_set_int(child, ZLV_PARAM_NODESEL, 0);
      }
      copy = load_clone_problem_for_node(child, source, 0, &st);
      if (copy == nullptr) return;
      if ((st = zero_objective(child, copy)) != 0) return;
      std::vector<char> kinds(size_t(k > 0 ? k : 1), 'B');
      // Kind 'B' moves both bounds to the value, so one entry per column fixes it.
      if (k > 0 && (st = uchange_chgbds(child, copy, k, ind.data(), kinds.data(), val.data())) != 0) return;
      // Few fixings: the copy is solved without presolve from the node LP's
      // basis and pricing norms. A node LP that carries rows of its own (cuts)
      // has another shape, and its basis cannot be the copy's.
      if (double(k) < 0.1 * n) {
        // Happens when most columns are continuous: of 1000 columns 100 are integer and 95 of them
        // fixed, and 95 is below 100. Presolve is off because the basis describes the unreduced
        // columns and rows. A node LP without a basis or of another shape skips the transfer; a
        // transfer that fails ends the attempt.
        zlvparams_set_int(child, ZLV_PARAM_PREIND, 0);
        if (ouris_has_basis(nodelp) != 0 && nodelp->lpdata->rows == copy->lpdata->rows &&
            nodelp->lpdata->cols == copy->lpdata->cols && (st = oddutil_transfer_basis(child, nodelp, copy)) != 0)
          return;
      }
      std::vector<double> xs;
      if (!solve_zero(child, copy, &xs, &st, true)) return;
      if (node != nullptr) {
        // Packed only now, since the steps before it work on the copy and merely read the node LP;
        // fix-and-solve is the first to change it.
        if ((st = heurmgr_packnode_norms(env, source, nodelp, mipdata, node, 1)) != 0) return;
        packed = true;
      }
      st = heurmgr_fix_and_solve_lp(env, state, source, nodelp, mipdata, run, xs.data(), 0, 0, nullptr, nullptr, &got,
                                    nullptr, &gotobj, slot, 1, 30);
    }();
  } catch (const std::bad_alloc &) {
    // The kind array, the zero objective's or the solution's vector.
    st = 1001;
  }
  if (copy != nullptr) load_freeprob(child, &copy);
  mip_childenv_close(env, &child);
  // Without a node record the node LP keeps the offered point's fixings.
  if (packed)
    st = heurmgr_restorelp(env, source, state, nodelp, mipdata, run, d->ctype, d->sos, d->indset, node, 0, st);
  if (got) {
    if (found != nullptr) *found = 1;
    if (objective != nullptr) *objective = gotobj;
  }
  --w->heur_depth;
  return quiet(st);
}

// Builds the sub-MIP from the node LP's own bounds without an objective, so whether some point
// exists is the whole question. The answer goes to *exists and a limit status to the return value,
// which lets a caller tell "no" from "undecided". *exists is written before the arguments are
// checked and must not be null.
int mipheur7_unbounded_point(ZLVENV *env, ZLVLP *problem, ZLVLP *lp, MipWorkerContext *w, const char *ctype,
                             const SosData *sos, const IndicatorSet *ind, double tol, int *exists) {
  *exists = 0;
  if (env == nullptr || problem == nullptr || lp == nullptr || lp->lpdata == nullptr || w == nullptr) return 1004;
  const int32_t n = lp->lpdata->cols;
  ZLVENV *child = nullptr;
  ZLVLP *sub = nullptr;
  // This child does not get the sub-MIP profile, just the few settings made below.
  int st = mip_childenv_open(env, 0, &child);
  if (st != 0) return st;
  // Both arrays are borrowed from the worker and go back at the end, each if it was obtained; a
  // null one ends the work with 1001.
  int32_t *map = miptmp_borrow_int(env, w, n);
  double *lb = miptmp_borrow_dbl(env, w, n);
  int result = 0;
  [&]() {
    if (map == nullptr || lb == nullptr) {
      st = 1001;
      return;
    }
    // The same tol decides integrality in the child and, in the build below, when a set member
    // counts as nonzero.
    zlvparams_set_dbl(child, ZLV_PARAM_EPINT, tol);
    zlvparams_set_dbl(child, ZLV_PARAM_EPRHS, zlvparams_dbl_or(env, ZLV_PARAM_EPRHS, 1e-6));
    zlvparams_set_int(child, ZLV_PARAM_MIPDISPLAY, 0);
    zlvparams_set_int(child, ZLV_PARAM_SCRIND, 0);
    zlvparams_set_int(child, ZLV_PARAM_THREADS, 1);
    // Built from the unscaled LP, whose own factors go back after.
    LoadScaleKeep kept;
    if ((st = load_scale_setaside(env, lp, &kept)) != 0) return;
    // Copied after the factors are set aside, so that these are bounds of the unscaled problem.
    std::copy(lp->lpdata->lb, lp->lpdata->lb + n, lb);
    std::vector<double> ub(lp->lpdata->ub, lp->lpdata->ub + n);
    int infeas = 0;
    st = mipheur7_build_submip(env, child, problem, lp, &sub, sos, tol, ind, ctype, nullptr, lb, ub.data(), nullptr,
                               nullptr, 0, 0, 0, 0, map, nullptr, nullptr, &infeas);
    load_scale_putback(env, lp, &kept);
    if (st != 0) return;
    // Tested before the null sub-problem: infeasible fixings may also leave nothing built, and
    // that must not count as a point.
    if (infeas) return;
    if (sub == nullptr) {
      *exists = 1;
      return;
    }
    mipheur7_setraw(child, ZLV_PARAM_SOLNPOOLCAPACITY, -1);
    // Apart from out of memory the return code is not used; the solution status decides.
    const int r = stubs_run_mipopt(child, sub, nullptr);
    if (r == 1001 || r == -1001) {
      st = 1001;
      return;
    }
    const int s = sub->solstat;
    // Statuses outside both lists leave *exists at 0 with return value 0.
    if (s == 101 || s == 102 || s == 104 || s == 128 || s == 129 || s == 130) *exists = 1;
    else if (s == 108 || s == 132) result = s;
  }();
  if (map != nullptr) miptmp_return_int(w, &map, n);
  if (lb != nullptr) miptmp_return_dbl(w, &lb, n);
  if (sub != nullptr) load_freeprob(child, &sub);
  mip_childenv_close(env, &child);
  return st != 0 ? st : result;
}

// A call without node data gives a null worker, which both heuristics answer with 1004. Code 35
// runs here with selector 0 and form 1, that is in two stages with fix-and-solve as the handover.
// Other codes run nothing and return 0.
int mipheur7_code_feasibility(const HeurCall *c, int *found, double *objective) {
  MipWorkerContext *w = c->mipdata != nullptr ? c->mipdata->worker : nullptr;
  int st = 0;
  if (c->code == 35)
    st = mipheur7_feassubmip_heur(c->env, c->mip, c->mipdata, c->state, w, c->nodelp, c->run, c->node, -1, 0, 1,
                                  c->slot, found, objective);
  else if (c->code == 37)
    st = mipheur7_lpintfix(c->env, c->mip, c->mipdata, c->state, w, c->nodelp, c->run, c->node, c->slot, found,
                           objective);
  // Counted after the run because success is read from *found; a failed run still counts as a
  // call.
  mipheur7_count_call(c->code, found != nullptr && *found);
  return st;
}
