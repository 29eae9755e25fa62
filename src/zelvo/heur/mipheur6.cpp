// The feasibility pump: the driver and one pump phase.
#include "zelvo/heur/mipheur6.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "zelvo/env/env.h"
#include "zelvo/env/limits.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/heur/heurmgr.h"
#include "zelvo/heur/heurstat.h"
#include "zelvo/heur/mipheur7.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/miprtbds.h"
#include "zelvo/mip/miprunctx.h"
#include "zelvo/mip/mipslvlp.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/mip/mipivar_link.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/constraints_buf.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/query.h"
#include "zelvo/model/solution.h"
#include "zelvo/model/uchange.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/sort.h"
#include "zelvo/runtime/zeit.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/simplex/oddutil.h"
#include "zelvo/simplex/price.h"
#include "zelvo/simplex/stubs.h"

namespace {

constexpr double kNone = 1e75;
constexpr double kBig = 2.1e9;
constexpr int32_t kHistory = 10000;

// The column types the search branches on: its own copy when it keeps one,
// else the MIP's.
const char *search_types(const MipSearchState *state, const ZLVLP *mip) {
  const auto *t = static_cast<const char *>(state->slots[MIPSLOT_CTYPE].data);
  return t != nullptr ? t : mip->lpdata->ctype;
}

// The next 31-bit integer of the worker's generator.
uint32_t draw_int(HeurRandomState *r) {
  r->state = r->state * 6364136223846793005ULL + 1442695040888963407ULL;
  return uint32_t((r->state >> 32) & 0x7fffffff);
}

// A parameter value written straight into its slot, and put back later.
template <class T>
struct DirectParam {
  T *slot;
  T saved;
  DirectParam(ZLVENV *env, int id, T value) : slot(static_cast<T *>(zlvparams_value_ptr(env, id))), saved{} {
    if (slot != nullptr) {
      saved = *slot;
      *slot = value;
    }
  }
  void restore() {
    if (slot != nullptr) *slot = saved;
    slot = nullptr;
  }
  ~DirectParam() { restore(); }
};

// Sum over the considered columns of the distance to the nearer integer.
double fractionality(int32_t n, const char *consider, const double *x, double tol) {
  double F = 0;
  for (int32_t j = 0; j < n; ++j) {
    if (!consider[j]) continue;
    const double f = x[j] - std::floor(x[j] + tol);
    if (f > tol && f < 1.0 - tol) F += std::min(f, 1.0 - f);
  }
  return F;
}

}  // namespace

double mipheur6_nearest(double t) { return std::floor(t + 0.5); }

int mipheur6_pump(ZLVENV *env, MipSearchState *state, ZLVLP *mip, ZLVLP *nodelp, MipData *mipdata, int phase,
                  TimerRecord *timer, double *alpha, double *point, double *best, int32_t *iterations,
                  int32_t *perturbations, int *stop) {
  MipWorkerContext *w = mipdata != nullptr ? mipdata->worker : nullptr;
  if (env == nullptr || state == nullptr || mip == nullptr || nodelp == nullptr || w == nullptr || alpha == nullptr ||
      point == nullptr || best == nullptr || iterations == nullptr || perturbations == nullptr || stop == nullptr ||
      (phase != 1 && phase != 2))
    return 1004;
  *best = kNone;
  *perturbations = 0;
  *iterations = 0;
  int st = cache_sync_lp(env, nodelp);
  if (st != 0) return st;
  const int32_t n = std::min(nodelp->lpdata->cols, mip->lpdata->cols);
  const int32_t m = nodelp->lpdata->rows;
  const char *stype = search_types(state, mip);
  const double tol = w->int_tol;
  const double s = mip->lpdata->objsen < 0 ? -1.0 : 1.0;
  const bool lpmax = nodelp->lpdata->objsen < 0;
  DirectParam<double> objllim(env, ZLV_PARAM_OBJLLIM, -1e75);
  DirectParam<double> objulim(env, ZLV_PARAM_OBJULIM, 1e75);
  DirectParam<int32_t> soltype(env, ZLV_PARAM_SOLUTIONTYPE, 1);
  // The LP routines read only the node LP's own bounds, so the added
  // distance columns of phase 2 need no detaching from the search.
  GcBuf<double> x(env), xr(env), saved(env), raw(env), keys(env), hkey(env), hwt(env), lb(env), ub(env), obj(env),
      c(env);
  GcBuf<int32_t> idx(env), cstat(env), rstat(env), addind(env), cstat0(env), rstat0(env);
  bool have_basis0 = false, grown = false;
  GcBuf<char> consider(env);
  uint64_t work = 0;
  bool objective_changed = false;
  int32_t it = 0;
  auto phase_body = [&]() {
    if (!gcbuf_zeroed(x, n) || !gcbuf_zeroed(xr, n) || !gcbuf_zeroed(saved, n) || !gcbuf_zeroed(keys, n) ||
        !gcbuf_zeroed(idx, n) || !gcbuf_zeroed(hkey, kHistory) || !gcbuf_zeroed(hwt, kHistory) ||
        !gcbuf_zeroed(lb, n) || !gcbuf_zeroed(ub, n) || !gcbuf_zeroed(consider, n) || !gcbuf_zeroed(c, n)) {
      st = 1001;
      return;
    }
    if (!gcbuf_zeroed(raw, n)) {
      st = 1001;
      return;
    }
    std::memcpy(raw.p, nodelp->lpdata->obj, sizeof(double) * size_t(n));
    if (ouris_has_basis(nodelp) != 0) {
      if (!gcbuf_zeroed(cstat0, n) || !gcbuf_zeroed(rstat0, m)) {
        st = 1001;
        return;
      }
      if ((st = query_getbase(env, nodelp, cstat0.p, rstat0.p)) != 0) return;
      have_basis0 = true;
    }
    if (n > 0 && ((st = query_getobj(env, nodelp, saved.p, 0, n - 1)) != 0 ||
                  (st = query_getlb(env, nodelp, lb.p, 0, n - 1)) != 0 ||
                  (st = query_getub(env, nodelp, ub.p, 0, n - 1)) != 0))
      return;
    std::memcpy(c.p, mip->lpdata->obj, sizeof(double) * size_t(n));
    int32_t K = 0, g = 0;
    for (int32_t j = 0; j < n; ++j) {
      consider[j] = phase == 1 ? stype[j] == 'B' : stype[j] != 'C';
      K += consider[j] != 0;
      if (phase == 2 && stype[j] == 'I' && ub[j] - lb[j] > 1.5) ++g;
    }
    // Phase 2 hands a basis to each LP over the grown rows and columns.
    const bool with_basis = phase == 2 && g > 0 && ouris_has_basis(nodelp) != 0;
    if (phase == 2 && (int64_t(n) + g > INT32_MAX || int64_t(m) + 2 * int64_t(g) > INT32_MAX)) {
      st = 1810;
      return;
    }
    if (with_basis && (!gcbuf_zeroed(cstat, int64_t(n) + g) || !gcbuf_zeroed(rstat, int64_t(m) + 2 * int64_t(g)))) {
      st = 1001;
      return;
    }
    if (phase == 2 && (!gcbuf_zeroed(addind, g) || !gcbuf_zeroed(obj, int64_t(n) + g))) {
      st = 1001;
      return;
    }
    if (phase == 1 && !gcbuf_zeroed(obj, n)) {
      st = 1001;
      return;
    }
    double S = 0;
    for (int32_t j = 0; j < mip->lpdata->cols; ++j) S += mip->lpdata->obj[j] * mip->lpdata->obj[j];
    double wgt = 1.0;
    if (S < 1e-10) *alpha = 0.0;
    else wgt = std::sqrt(double(K) / S);
    std::memcpy(x.p, point, sizeof(double) * size_t(n));
    for (int32_t j = 0; j < n; ++j) xr[j] = kNone;
    work += 6 * uint64_t(n) + uint64_t(mip->lpdata->cols);
    const int32_t limit = phase == 1 ? 10000 : 2000;
    const int32_t patience = phase == 1 ? 71 : 601;
    int32_t L = -1, hcount = 0;
    HeurRandomState *rs = &w->random;
    // Rows and columns of the current distance model, kept for the
    // argument arrays of one add call.
    GcBuf<double> rrhs(env), rval(env);
    GcBuf<char> rsense(env);
    GcBuf<int64_t> rbeg(env);
    GcBuf<int32_t> rind(env);
    if (phase == 2 && (!gcbuf_zeroed(rrhs, 2 * int64_t(g)) || !gcbuf_zeroed(rval, 4 * int64_t(g)) ||
                       !gcbuf_zeroed(rsense, 2 * int64_t(g)) || !gcbuf_zeroed(rbeg, 2 * int64_t(g) + 1) ||
                       !gcbuf_zeroed(rind, 4 * int64_t(g)))) {
      st = 1001;
      return;
    }
    for (;;) {
      const int term = callback_check_termination(env);
      if (term != 0) {
        st = callback_map_lp_status_to_mip(term);
        return;
      }
      if (it >= limit) return;
      *alpha *= 0.9;
      for (int32_t j = 0; j < n; ++j)
        if (consider[j] && (x[j] > kBig || x[j] < -kBig)) return;
      // Randomised rounding of the columns that moved.
      int32_t changed = 0;
      for (int32_t j = 0; j < n; ++j) {
        if (!consider[j] || !(std::fabs(x[j] - xr[j]) > tol)) continue;
        const double u = heurmgr_rand_draw(rs);
        const double tau = u <= 0.5 ? 2.0 * u * (1.0 - u) : 1.0 - 2.0 * u * (1.0 - u);
        const double v = std::floor(x[j] + tau);
        if (v != xr[j]) ++changed;
        xr[j] = v;
      }
      bool flipped = false;
      if (changed == 0) {
        int32_t cnt = 0;
        for (int32_t j = 0; j < n; ++j) {
          if (!consider[j]) continue;
          const double d = std::fabs(x[j] - xr[j]);
          if (d > tol) {
            idx[cnt] = j;
            keys[cnt++] = d;
          }
        }
        if (cnt > 0) {
          sort_dbl_int_desc(cnt, keys.p, idx.p, detmt_env_clock(env));
          const uint32_t r = draw_int(rs);
          const int32_t T = cnt <= 20 ? int32_t(r % uint32_t(cnt)) + 1 : std::min(int32_t(r % 21U) + 10, cnt);
          for (int32_t q = 0; q < T; ++q) {
            const int32_t j = idx[q];
            xr[j] += x[j] > xr[j] ? 1.0 : -1.0;
          }
          flipped = T >= 1;
        }
      }
      // Cycle detection over the history of rounded points.
      double k = 0;
      for (int32_t j = 0; j < n; ++j)
        if (consider[j]) k += (std::floor(x[j] + 0.5) + 0.5) / double(j + 1);
      int32_t h = -1;
      for (int32_t q = 0; q < hcount && h < 0; ++q)
        if (std::fabs(hkey[q] - k) < 1e-13) h = q;
      work += 6 * uint64_t(n) + uint64_t(hcount);
      bool perturb = false;
      if (h < 0) {
        if (hcount < kHistory) {
          hkey[hcount] = k;
          hwt[hcount++] = *alpha;
        }
      } else if (std::fabs(hwt[h] - *alpha) >= 0.005) {
        hwt[h] = *alpha;
        perturb = true;
      } else {
        perturb = h > 0;
      }
      if (perturb && !flipped) {
        for (int32_t j = 0; j < n; ++j) {
          if (!consider[j]) continue;
          const double u = heurmgr_rand_draw(rs);
          if (std::fabs(x[j] - xr[j]) + 0.03 > u && lb[j] != ub[j]) {
            if (xr[j] == lb[j] || (xr[j] != ub[j] && xr[j] + 1e-10 < x[j])) xr[j] += 1.0;
            else xr[j] -= 1.0;
          }
        }
        ++*perturbations;
      }
      // Distance columns of the general integers strictly inside their
      // bounds: z >= |x_j - xr_j| through two rows.
      int32_t added = 0;
      if (phase == 2) {
        // At most g columns: the arrays are sized by it (a column whose
        // fractional bounds lie less than 1.5 apart can still hold an
        // integer strictly inside them).
        for (int32_t j = 0; j < n && added < g; ++j)
          if (stype[j] == 'I' && lb[j] < xr[j] && xr[j] < ub[j]) addind[added++] = j;
        if (with_basis && ouris_has_basis(nodelp) != 0 && (st = query_getbase(env, nodelp, cstat.p, rstat.p)) != 0)
          return;
        if (added > 0) {
          for (int32_t q = 0; q < added; ++q) {
            const int32_t j = addind[q];
            const int32_t z = n + q;
            rbeg[2 * q] = 4 * int64_t(q);
            rbeg[2 * q + 1] = 4 * int64_t(q) + 2;
            rind[4 * q] = j;
            rval[4 * q] = 1.0;
            rind[4 * q + 1] = z;
            rval[4 * q + 1] = -1.0;
            rind[4 * q + 2] = j;
            rval[4 * q + 2] = -1.0;
            rind[4 * q + 3] = z;
            rval[4 * q + 3] = -1.0;
            rrhs[2 * q] = xr[j];
            rrhs[2 * q + 1] = -xr[j];
            rsense[2 * q] = 'L';
            rsense[2 * q + 1] = 'L';
          }
          rbeg[2 * added] = 4 * int64_t(added);
          grown = true;
          if ((st = uchange_addrows(env, nodelp, added, 2 * added, 4 * int64_t(added), rrhs.p, rsense.p, rbeg.p,
                                    rind.p, rval.p, nullptr, nullptr)) != 0 ||
              (st = cache_sync_lp(env, nodelp)) != 0)
            return;
        }
        if (with_basis) {
          for (int32_t q = 0; q < added; ++q) {
            const int32_t j = addind[q];
            int32_t *zc = &cstat[n + q], *r1 = &rstat[m + 2 * q], *r2 = &rstat[m + 2 * q + 1];
            if (std::fabs(x[j] - xr[j]) < 1e-10) {
              *zc = 0;
              *r1 = 1;
              *r2 = 0;
            } else {
              *zc = 1;
              *r1 = x[j] <= xr[j] ? 1 : 0;
              *r2 = x[j] <= xr[j] ? 0 : 1;
            }
          }
          for (int32_t j = 0; j < n; ++j) {
            if (x[j] < lb[j] + 1e-10) cstat[j] = 0;
            else if (x[j] > ub[j] - 1e-10) cstat[j] = 2;
          }
          if ((st = oddutil_copybase(env, nodelp, cstat.p, rstat.p)) != 0) return;
        }
        work += 4 * uint64_t(n) + 8 * uint64_t(added);
      }
      // The distance objective blended with the original one; the change
      // operation takes values in the model's own scale.
      const double one = 1.0 - *alpha;
      for (int32_t j = 0; j < n; ++j) {
        double d = s * wgt * *alpha * c[j];
        if (consider[j]) {
          if (xr[j] == lb[j]) d += one;
          if (xr[j] == ub[j]) d -= one;
        }
        obj[j] = lpmax ? -d : d;
        idx[j] = j;
      }
      if ((st = uchange_chgobj(env, nodelp, n, idx.p, obj.p)) != 0) return;
      objective_changed = true;
      if (added > 0) {
        for (int32_t q = 0; q < added; ++q) {
          addind[q] = n + q;
          obj[q] = lpmax ? -one : one;
        }
        if ((st = uchange_chgobj(env, nodelp, added, addind.p, obj.p)) != 0) return;
      }
      // Solve: barrier with quadratic rows, else dual first and primal from
      // the previous basis after.
      if (ouris_has_qconstraints(mip) != 0) {
        st = stubs_run_barrier(env, nodelp, nullptr, 0);
      } else if (it == 0) {
        // From the node LP's basis: a solve from scratch with presolve
        // replaces the basis record and warm-start data that the search
        // keeps with the node LP, and the node solves after it went wrong.
        st = stubs_run_dual(env, nodelp, nullptr);
      } else {
        st = stubs_run_primal(env, nodelp, nullptr);
      }
      if (st != 0) return;
      const int ls = nodelp->solstat;
      if (ls == 10 || ls == 11 || ls == 13 || ls == 25) *stop = 1;
      if (ls != 1 && ls != 5) return;
      if ((st = solution_getx(env, nodelp, x.p, 0, n - 1)) != 0) return;
      if (nodelp->lpdata->rows > m && (st = uchange_delrows(env, nodelp, m, nodelp->lpdata->rows - 1)) != 0) return;
      if (nodelp->lpdata->cols > n && (st = uchange_delcols(env, nodelp, n, nodelp->lpdata->cols - 1)) != 0) return;
      const double F = fractionality(n, consider.p, x.p, tol);
      work += 3 * uint64_t(n);
      if (F < 0.9 * *best) L = it;
      if (F >= *best) {
        if (it - L >= patience) return;
      } else {
        *best = F;
        std::memcpy(point, x.p, sizeof(double) * size_t(n));
      }
      if (state->info.pass_index == 0 && w->display > 0 && timer != nullptr &&
          zeit_ticks_interval_passed(env, timer, -1.0) != 0)
        message_printf(env, env_results_channel(env),
                       "Feasibility pump: elapsed %.2f sec., %.2f ticks, phase %d, iter %d, best infeas %.2f\n",
                       zeit_elapsed(env, timer), zeit_ticks_elapsed(env, timer), phase, it, *best);
      if (F < 1e-10) return;
      ++it;
    }
  };
  // Library allocations inside the solves throw when memory runs out: the
  // clean-up below still puts the node LP's rows, columns and objective back.
  try {
    phase_body();
  } catch (const std::bad_alloc &) {
    st = 1001;
  }
  *iterations = it;
  detmt_charge(env, work);
  // Clean-up on every path: the node LP gets its rows, columns and
  // objective back.
  int r = cache_sync_lp(env, nodelp);
  if (st == 0) st = r;
  if (nodelp->lpdata->rows > m) {
    r = uchange_delrows(env, nodelp, m, nodelp->lpdata->rows - 1);
    if (st == 0) st = r;
  }
  if (nodelp->lpdata->cols > n) {
    r = uchange_delcols(env, nodelp, n, nodelp->lpdata->cols - 1);
    if (st == 0) st = r;
  }
  if (objective_changed && idx.p != nullptr && saved.p != nullptr) {
    for (int32_t j = 0; j < n; ++j) idx[j] = j;
    r = uchange_chgobj(env, nodelp, n, idx.p, saved.p);
    if (st == 0) st = r;
    // Through the column scale the values come back only to the last bit;
    // the held coefficients are put back exactly.
    if (r == 0 && raw.p != nullptr && nodelp->lpdata->cols >= n)
      std::memcpy(nodelp->lpdata->obj, raw.p, sizeof(double) * size_t(n));
  }
  // The simplex working data is rebuilt from the basis at the next solve.
  load_invalidate_simplex_work(nodelp);
  if (nodelp->solution != nullptr) load_clear_solution_valid(nodelp);
  // Deleting the distance rows and columns can leave more basic columns
  // than rows: after a phase that added them the basis of the phase's
  // start, which holds for the LP as it is again, is put back. Otherwise
  // the last pump LP's basis stays for the next phase.
  if (grown && have_basis0 && nodelp->lpdata->rows == m && nodelp->lpdata->cols == n) {
    r = oddutil_copybase(env, nodelp, cstat0.p, rstat0.p);
    if (st == 0) st = r;
  }
  return st;
}

namespace {

// The sub-MIP around t: distance columns for the general integers that t
// leaves inside their bounds, an objective that pulls the binaries and
// bound-near integers to their nearer bound, stopped at its first
// solution; a solution goes back through the fix-and-solve LP.
int pump_submip(ZLVENV *env, MipSearchState *state, ZLVLP *mip, ZLVLP *nodelp, MipData *mipdata, MipRunContext *run,
                double *t, const double *lb, const double *ub, int *found, double *objective, int32_t slot) {
  MipWorkerContext *w = mipdata->worker;
  const char *stype = search_types(state, mip);
  const int32_t n = std::min(nodelp->lpdata->cols, mip->lpdata->cols);
  ZLVENV *child = nullptr;
  int st = mip_childenv_open(env, MIPCHILD_SELECTED, &child);
  if (st != 0) return st;
  ZLVLP *sub = nullptr;
  auto submip_body = [&]() {
    if ((st = zlvparams_set_int(child, ZLV_PARAM_SCRIND, 0)) != 0 ||
        (st = zlvparams_set_long(child, ZLV_PARAM_INTSOLLIM, 1)) != 0 ||
        (st = zlvparams_set_long(child, ZLV_PARAM_NODELIM, w->submip_nodelim)) != 0)
      return;
    mipheur7_subparams(child);
    // Below the parameter's range: the sub-MIP keeps no pool.
    if ((st = mipheur7_setraw(child, ZLV_PARAM_SOLNPOOLCAPACITY, -1)) != 0 ||
        (st = zlvparams_set_int(child, ZLV_PARAM_MIPKAPPASTATS, -1)) != 0)
      return;
    // The node LP copied unscaled into the child, under the node's bounds.
    sub = load_cloneprob(child, nodelp, &st);
    if (sub == nullptr) {
      if (st == 0) st = 1001;
      return;
    }
    const int32_t subn = sub->lpdata->cols;
    // Work arrays from the environment's allocator: a failed allocation
    // answers 1001 and the node LP is still restored by the driver.
    int32_t cand = 0;
    for (int32_t j = 0; j < n; ++j) cand += stype[j] == 'I' && lb[j] + 0.5 < t[j] && t[j] < ub[j] - 0.5;
    GcBuf<int32_t> ind(env), rind(env), oind(env);
    GcBuf<char> kind(env), sense(env), types(env);
    GcBuf<double> val(env), rhs(env), rval(env), oval(env);
    GcBuf<int64_t> beg(env);
    if (!gcbuf_zeroed(ind, 2 * int64_t(n)) || !gcbuf_zeroed(kind, 2 * int64_t(n)) ||
        !gcbuf_zeroed(val, 2 * int64_t(n)) || !gcbuf_zeroed(rhs, 2 * int64_t(cand)) ||
        !gcbuf_zeroed(sense, 2 * int64_t(cand)) || !gcbuf_zeroed(beg, 2 * int64_t(cand) + 1) ||
        !gcbuf_zeroed(rind, 4 * int64_t(cand)) || !gcbuf_zeroed(rval, 4 * int64_t(cand))) {
      st = 1001;
      return;
    }
    for (int32_t j = 0; j < n; ++j) {
      ind[2 * j] = j;
      kind[2 * j] = 'L';
      val[2 * j] = lb[j];
      ind[2 * j + 1] = j;
      kind[2 * j + 1] = 'U';
      val[2 * j + 1] = ub[j];
    }
    if (n > 0 && (st = uchange_chgbds(child, sub, 2 * n, ind.p, kind.p, val.p)) != 0) return;
    // Distance columns z_j >= |x_j - r_j| for the general integers t leaves
    // inside their bounds.
    int32_t added = 0;
    for (int32_t j = 0; j < n; ++j) {
      if (stype[j] != 'I' || !(lb[j] + 0.5 < t[j] && t[j] < ub[j] - 0.5)) continue;
      const double r = mipheur6_nearest(t[j]);
      const int32_t z = subn + added;
      const int64_t e = 4 * int64_t(added);
      beg[2 * added] = e;
      beg[2 * added + 1] = e + 2;
      rind[e] = j, rval[e] = 1.0;
      rind[e + 1] = z, rval[e + 1] = -1.0;
      rind[e + 2] = j, rval[e + 2] = -1.0;
      rind[e + 3] = z, rval[e + 3] = -1.0;
      rhs[2 * added] = r, rhs[2 * added + 1] = -r;
      sense[2 * added] = 'L', sense[2 * added + 1] = 'L';
      ++added;
    }
    if (added > 0 && (st = uchange_addrows(child, sub, added, 2 * added, 4 * int64_t(added), rhs.p, sense.p, beg.p,
                                           rind.p, rval.p, nullptr, nullptr)) != 0)
      return;
    if ((st = cache_sync_lp(child, sub)) != 0) return;
    const int32_t total = sub->lpdata->cols;
    if (!gcbuf_zeroed(types, total) || !gcbuf_zeroed(oind, total) || !gcbuf_zeroed(oval, total)) {
      st = 1001;
      return;
    }
    for (int32_t j = 0; j < total; ++j) types[j] = j < n ? stype[j] : 'C';
    if ((st = miprtbds_copyctype(child, sub, types.p)) != 0) return;
    const bool lpmax = sub->lpdata->objsen < 0;
    for (int32_t j = 0; j < total; ++j) {
      oind[j] = j;
      double v = 0;
      if (j >= subn) v = 1.0;
      else if (j < n && stype[j] != 'C') v = t[j] <= lb[j] + 0.5 ? 1.0 : t[j] >= ub[j] - 0.5 ? -1.0 : 0.0;
      oval[j] = lpmax ? -v : v;
    }
    if (total > 0 && (st = uchange_chgobj(child, sub, total, oind.p, oval.p)) != 0) return;
    detmt_charge(env, 8 * uint64_t(total) + 4 * uint64_t(added));
    const int ms = stubs_run_mipopt(child, sub, nullptr);
    if (ms != 0 || (sub->solstat != 101 && sub->solstat != 102 && sub->solstat != 104)) return;
    if (solution_getx(child, sub, t, 0, n - 1) != 0) return;
    st = heurmgr_fix_and_solve_lp(env, state, mip, nodelp, mipdata, run, t, 0, 0, nullptr, nullptr, found, nullptr,
                                  objective, slot, 0, 10);
  };
  // A throwing allocation still frees the sub-MIP and closes its environment.
  try {
    submip_body();
  } catch (const std::bad_alloc &) {
    st = 1001;
  }
  if (sub != nullptr) load_freeprob(child, &sub);
  mip_childenv_close(env, &child);
  return st;
}

}  // namespace

int mipheur6_fpump(ZLVENV *env, MipSearchState *state, ZLVLP *mip, ZLVLP *nodelp, MipData *mipdata,
                   MipRunContext *run, MipNode *node, int *found, double *objective, int32_t slot) {
  if (found != nullptr) *found = 0;
  if (objective != nullptr) *objective = kNone;
  MipWorkerContext *w = mipdata != nullptr ? mipdata->worker : nullptr;
  if (env == nullptr || state == nullptr || mip == nullptr || nodelp == nullptr || w == nullptr || found == nullptr ||
      objective == nullptr || state->incumbent == nullptr)
    return 1004;
  const int32_t fp = zlvparams_int_or(env, ZLV_PARAM_FPHEUR, 0);
  if (fp == 0 && mip->lpdata->sos != nullptr && mip->lpdata->sos->count > 0) return 0;
  // A node LP that stopped at its objective limit holds no point better
  // than the cutoff, and solving it again moves its basis on by further
  // dual iterations, which the restore would then keep: it is left as it
  // came.
  if (ouris_has_basis(nodelp) != 0 && ouris_status_is_objlimit(nodelp) != 0) return 0;
  ++w->heur_depth;
  const RowwiseMatrix *rowcopy = nodelp->rowwise;
  const char *stype = search_types(state, mip);
  const double tol = w->int_tol;
  const int32_t n = std::min(nodelp->lpdata->cols, mip->lpdata->cols);
  GcBuf<double> t(env), lb(env), ub(env);
  bool packed = false, touched = false;
  // Rows of the node LP before and after its big-M rows (-1, 0: none).
  int32_t rows0 = -1, rows_noted = 0;
  const double node_obj = w->node_obj;
  int st = 0;
  auto driver_body = [&]() {
    if (!gcbuf_zeroed(t, n) || !gcbuf_zeroed(lb, n) || !gcbuf_zeroed(ub, n)) {
      st = 1001;
      return;
    }
    NodeLpOutcome out{0, -1};
    int64_t its = 0, ticks = 0;
    double z = kNone;
    st = mipslvlp_solvenodelp(env, state, nodelp, mipdata, run, mip->lpdata->ctype, w->node_alg, &out, &its, &ticks,
                              &z, w->x);
    if (st != 0 || ouris_has_basis(nodelp) == 0) return;
    if (node != nullptr) {
      if ((st = heurmgr_packnode_norms(env, mip, nodelp, mipdata, node, 1)) != 0) return;
      packed = true;
    }
    touched = true;
    // Indicator constraints enter the pump's LPs as big-M rows (M capped at
    // 10000, so they may cut off part of the region: only this working
    // copy holds them).
    if (const IndicatorSet *ind = mip->lpdata->indset; ind != nullptr && ind->count > 0) {
      rows0 = nodelp->lpdata->rows;
      if ((st = mipivar_link->mipivar_add_bigm_rows(env, ind, nodelp, 10000.0)) != 0) return;
      rows_noted = nodelp->lpdata->rows;
      st = mipslvlp_solvenodelp(env, state, nodelp, mipdata, run, mip->lpdata->ctype, w->node_alg, &out, &its,
                                &ticks, &z, w->x);
      if (st != 0 || ouris_has_basis(nodelp) == 0) return;
    }
    if (n > 0 && ((st = query_getlb(env, nodelp, lb.p, 0, n - 1)) != 0 ||
                  (st = query_getub(env, nodelp, ub.p, 0, n - 1)) != 0 ||
                  (st = solution_getx(env, nodelp, t.p, 0, n - 1)) != 0))
      return;
    TimerRecord timer;
    zeit_timer_start(env, &timer);
    int32_t nint = 0;
    for (int32_t j = 0; j < n; ++j) nint += stype[j] == 'I';
    double alpha = fp == 2 ? 1.0 : 0.0;
    double best = kNone;
    int32_t iters = 0, perturbs = 0;
    int stop = 0;
    st = mipheur6_pump(env, state, mip, nodelp, mipdata, 1, &timer, &alpha, t.p, &best, &iters, &perturbs, &stop);
    if (st == 0 && nint > 0 && stop == 0)
      st = mipheur6_pump(env, state, mip, nodelp, mipdata, 2, &timer, &alpha, t.p, &best, &iters, &perturbs, &stop);
    if (st != 0 || stop != 0) return;
    if (best < tol) {
      for (int32_t j = 0; j < n; ++j)
        if (stype[j] != 'C' && std::fabs(t[j] - std::floor(t[j] + tol)) > tol) return;
      if (nodelp->rowwise != rowcopy) price_rowcopy_free(env, nodelp);
      st = heurmgr_fix_and_solve_lp(env, state, mip, nodelp, mipdata, run, t.p, 0, 0, nullptr, nullptr, found, nullptr,
                                    objective, slot, 0, 10);
      return;
    }
    st = pump_submip(env, state, mip, nodelp, mipdata, run, t.p, lb.p, ub.p, found, objective, slot);
  };
  // A throwing allocation (the solves and the packing use the standard
  // library) still restores the node LP below.
  try {
    driver_body();
  } catch (const std::bad_alloc &) {
    st = 1001;
  }
  if (nodelp->rowwise != rowcopy) price_rowcopy_free(env, nodelp);
  // Without a packed node the restore keeps the rows: the big-M rows go here.
  if (!packed && rows0 >= 0 && nodelp->lpdata->rows > rows0) {
    const int ds = uchange_delrows(env, nodelp, rows0, nodelp->lpdata->rows - 1);
    if (st == 0) st = ds;
  }
  if (touched)
    st = heurmgr_restorelp(env, mip, state, nodelp, mipdata, run, mip->lpdata->ctype, mip->lpdata->sos,
                           mip->lpdata->indset, packed ? node : nullptr, packed ? rows_noted : 0, st);
  if (*found == 0) *objective = kNone;
  w->node_obj = node_obj;
  --w->heur_depth;
  return st;
}
