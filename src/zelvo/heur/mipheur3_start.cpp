// Start points and their completion: an integral point from a stored MIP
// start (heuristic code 11), repaired by unit shifts of single integer
// columns until every row can still be met, then propagated, fixed and
// finished by a fix-and-solve LP.
#include <algorithm>
#include <cmath>
#include <vector>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/heur/heurmgr.h"
#include "zelvo/heur/mipheur3.h"
#include "zelvo/mip/mipclone.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipnode.h"
#include "zelvo/mip/miprunctx.h"
#include "zelvo/mip/mipslvlp.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/miptmp.h"
#include "zelvo/mip/mipuctrl.h"
#include "zelvo/mip/mipvarlocks.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/mipstruct/mipminip.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/scopeend.h"

namespace {

// Marks an absent row side or an unbounded activity. It lies far beyond kInf, so a test against it
// picks out the marker and not a large finite limit.
constexpr double kNone = 1e75;
// Integer bounds of this size or more count as open when a start value is chosen, which keeps
// later values near the int32 range.
constexpr double kBig = 2.1e9;
constexpr double kInf = 1e20;

// Other type letters, semi-continuous ones included, count as continuous here: they are not
// rounded or shifted, and their values are left to the LP.
bool integer_type(char t) { return t == 'B' || t == 'I' || t == 'N'; }

// The two sides of a row as limits: lower limit rl and upper limit ru
// (+-1e75 when the side is missing).
void row_limits(const LpData *d, int32_t i, double *rl, double *ru) {
  const double r = d->rhs[i];
  switch (d->sense[i]) {
    case 'L': *rl = -kNone, *ru = r; break;
    case 'G': *rl = r, *ru = kNone; break;
    case 'R': {
      // The sign of the range value says on which side of the right-hand side the interval lies:
      // with r = 10, g = 3 gives [10, 13] and g = -3 gives [7, 10]. Without a range array the row
      // acts as an equality.
      const double g = d->rngval != nullptr ? d->rngval[i] : 0.0;
      *rl = r + std::min(g, 0.0);
      *ru = r + std::max(g, 0.0);
      break;
    }
    default: *rl = *ru = r; break;
  }
}

// The effect of one move on a row given by its limits (see
// mipheur3_row_shift_effect).
void shift_effect(double rl, double ru, int *dn, double *dviol, double *step, double eprhs, double minact,
                  double maxact, double change) {
  // A row fails its upper limit when even the smallest activity exceeds it, and its lower limit
  // when even the largest falls short. For x + y <= 4 with minact 6 and change -3, the violation
  // goes from 2 to -1, so dn drops by 1 and dviol by 2. Negative values are slack.
  const bool lower = ru < kNone, upper = rl > -kNone;
  const double bl = lower ? minact - ru : -kNone, al = lower ? bl + change : -kNone;
  const double bu = upper ? rl - maxact : -kNone, au = upper ? bu - change : -kNone;
  const double before = std::max(bl, bu), after = std::max(al, au);
  const bool sat_before = before <= eprhs, sat_after = after <= eprhs;
  if (sat_before != sat_after) {
    if (dn != nullptr) *dn += sat_after ? -1 : 1;
    if (step != nullptr) *step = 1.0;
  } else if (step != nullptr) {
    // Counts how many repeats of the unit move fit before this side changes state. A violation of
    // 6 falling by 2 per move gives 3, and a slack of 9 used up by 3 per move also gives 3. step
    // keeps the minimum over the rows seen.
    auto side = [&](bool has, double b, double c) {
      if (!has) return;
      if ((b > eprhs && c < -1e-10) || (b <= eprhs && c > 1e-10)) *step = std::min(*step, b / -c);
    };
    side(lower, bl, change);
    // The distance to the lower limit shrinks when the activity grows, hence the opposite sign.
    side(upper, bu, -change);
  }
  // Slack is cut off at zero on both sides of the difference, so a move earns nothing for making a
  // satisfied row looser.
  if (dviol != nullptr) *dviol += std::max(0.0, after) - std::max(0.0, before);
}

// Lazy constraints, a Benders partition, quadratic constraints, or a
// legacy lazy-constraint or incumbent callback: conditions that the rows
// and the variable locks do not show.
bool side_conditions(ZLVENV *env, const ZLVLP *lp) {
  if (lp == nullptr || lp->lpdata == nullptr) return false;
  if (lp->lpdata->lazycons != nullptr || lp->benders != nullptr || ouris_has_qconstraints(lp) != 0) return true;
  void *f = nullptr;
  // A nonzero return from the query is taken as no callback, so f counts only together with status
  // 0.
  if (mipuctrl_getlazycb(env, &f, nullptr) == 0 && f != nullptr) return true;
  f = nullptr;
  return mipuctrl_getincumbentcb(env, &f, nullptr) == 0 && f != nullptr;
}

// Activity of a row over [lo, hi]: the finite part and the number of
// unbounded contributions, for each side.
struct Activity {
  // Unbounded terms are counted and not added, so the finite part stays exact under later shifts.
  // With x in [0, inf) and y in [2, 3], the row x + y has min 2 and max 3 with max_inf 1, so lo()
  // is 2 and hi() is 1e75.
  double min = 0, max = 0;
  int32_t min_inf = 0, max_inf = 0;
  double lo() const { return min_inf > 0 ? -kNone : min; }
  double hi() const { return max_inf > 0 ? kNone : max; }
};

}  // namespace

// Takes no range value, so a sense other than 'L' or 'G' is handled as an equality at rhs. Rows
// with two distinct limits go to shift_effect directly.
void mipheur3_row_shift_effect(char sense, int *dn, double *dviol, double *step, double eprhs, double rhs,
                               double minact, double maxact, double change) {
  const double rl = sense == 'L' ? -kNone : rhs, ru = sense == 'G' ? kNone : rhs;
  shift_effect(rl, ru, dn, dviol, step, eprhs, minact, maxact, change);
}

// Success is reported through *found and not through the return value: a box that propagation
// empties, or one that cannot beat the cutoff, gives status 0 with *found 0. The cutoff is a
// minimisation value, whatever the model's sense.
int mipheur3_propagate_and_solve(ZLVENV *env, MipSearchState *state, ZLVLP *mip, ZLVLP *nodelp, MipData *mipdata,
                                 MipRunContext *run, MipNode *node, double cutoff, const double *lo,
                                 const double *hi, int *found, double *objective, int32_t slot) {
  *found = 0;
  *objective = kNone;
  MipWorkerContext *w = mipdata->worker;
  const LpData *d = mip->lpdata;
  const int32_t n = std::min(d->cols, nodelp->lpdata->cols);
  // The bounds to propagate and, with a node, the node LP's values: column
  // arrays of the worker's scratch (sized by the MIP's columns).
  const int64_t len = d->cols;
  double *lb = miptmp_borrow_dbl(env, w, len), *ub = miptmp_borrow_dbl_b(env, w, len);
  double *v = node != nullptr ? miptmp_borrow_dbl(env, w, len) : nullptr;
  // Runs on each way out, also after a failed borrow, which is why it tests the pointers one by
  // one.
  AtScopeEnd give_back{[&] {
    if (lb != nullptr) miptmp_return_dbl(w, &lb, len);
    if (ub != nullptr) miptmp_return_dbl_b(w, &ub, len);
    if (v != nullptr) miptmp_return_dbl(w, &v, len);
  }};
  if (lb == nullptr || ub == nullptr || (node != nullptr && v == nullptr)) return 1001;
  // Propagation and the fixings below overwrite these copies. The caller's lo and hi stay as they
  // are, since mipheur3_complete_point goes on shifting them and may come back with them.
  std::copy(lo, lo + n, lb);
  std::copy(hi, hi + n, ub);
  int infeasible = 0;
  int64_t moved = 0;
  int st = mipminip_propagate_bounds(env, mip, lb, ub, &w->nodeprop, &infeasible, &moved);
  if (st != 0 || infeasible) return st;
  const double s = d->objsen < 0 ? -1.0 : 1.0;
  // Lowest objective the propagated box allows: with cost 3 and lower bound 2 a column adds 6. One
  // needed bound of 1e20 or more drops the sum to -1e75, and the box can no longer be rejected by
  // the cutoff.
  double zmin = s * d->objoffset;
  for (int32_t j = 0; j < n && zmin > -kNone; ++j) {
    const double c = s * d->obj[j];
    const double b = c > 0 ? lb[j] : ub[j];
    if (c == 0) continue;
    zmin = std::fabs(b) >= kInf ? -kNone : zmin + c * b;
  }
  if (zmin >= cutoff) return 0;
  bool packed = false;
  [&]() {
    if (node != nullptr) {
      std::fill(v, v + n, 0.0);
      NodeLpOutcome out{0, -1};
      int64_t its = 0, ticks = 0;
      double z = kNone;
      st = mipslvlp_solvenodelp(env, state, nodelp, mipdata, run, d->ctype, w->node_alg, &out, &its, &ticks, &z, v);
      if (st != 0 || ouris_has_basis(nodelp) == 0) return;
      if ((st = heurmgr_packnode_norms(env, mip, nodelp, mipdata, node, 1)) != 0) return;
      // Set before the cutoff test, so that a node LP given up for its value is still restored
      // from its record below.
      packed = true;
      if (z >= cutoff) return;
    }
    for (int32_t j = 0; j < n; ++j) {
      double &l = lb[j], &u = ub[j];
      if (!integer_type(d->ctype[j]) || l == u) continue;
      if (v != nullptr) {
        const double x = v[j];
        // Propagation may have tightened the box past the LP's value; the column then goes to the
        // nearer bound. Inside the box the value is bracketed: 2.3 gives [2, 3], while 2.9999999
        // gives [3, 3] because of the 1e-6.
        if (x < l) u = l;
        else if (x > u) l = u;
        else {
          l = std::floor(x + 1e-6);
          u = std::ceil(x - 1e-6);
        }
      }
      const bool fl = std::fabs(l) < kInf, fu = std::fabs(u) < kInf;
      // A bracket closes on its cheaper end, so [2, 3] becomes 2 at positive cost. Zero cost takes
      // the upper end.
      if (fl && fu) l = u = s * d->obj[j] > 0 ? l : u;
      else if (fl) u = l;
      else if (fu) l = u;
      else l = u = 0.0;
    }
    detmt_charge(env, 4 * uint64_t(n));
    // Near the root the node LP's point is the target of proof cuts from an
    // infeasible fixing.
    double *target = v != nullptr && node->depth < 20 ? v : nullptr;
    // By now lb and ub agree on the integer columns handled above, so lb alone carries the fixing.
    st = heurmgr_fix_and_solve_lp(env, state, mip, nodelp, mipdata, run, lb, 0, 0, target, nullptr, found, nullptr,
                                  objective, slot, 0, 13);
  }();
  // A packed node comes back from its record; without one the node LP
  // keeps the fixings of the fix-and-solve LP, for the caller to undo.
  if (packed) st = heurmgr_restorelp(env, mip, state, nodelp, mipdata, run, d->ctype, d->sos, nullptr, node, 0, st);
  if (*found == 0) *objective = kNone;
  return st;
}

// Keeps V, the number of rows the current box cannot meet, and lowers it by shifts that update the
// row activities in place. Once V is 0 the box goes to mipheur3_propagate_and_solve. Like there,
// status 0 does not mean that a point was found.
int mipheur3_complete_point(ZLVENV *env, MipSearchState *state, ZLVLP *mip, ZLVLP *nodelp, MipData *mipdata,
                            MipRunContext *run, MipNode *node, const double *point, int shuffle_first, int *found,
                            double *objective, int32_t slot) {
  *found = 0;
  *objective = kNone;
  MipWorkerContext *w = mipdata->worker;
  // Stands before the depth counter is raised, so this return needs no matching decrement.
  if (w->hidden2070 != 0) return 0;
  ++w->heur_depth;
  const LpData *d = mip->lpdata;
  const int32_t n = std::min(d->cols, nodelp->lpdata->cols), m = d->rows;
  const double eprhs = zlvparams_dbl_or(env, ZLV_PARAM_EPRHS, 1e-6);
  const double cutoff = mipincum_get_effective_cutoff(state->incumbent);
  const double s = d->objsen < 0 ? -1.0 : 1.0;
  const double *L = state->glb, *U = state->gub;
  uint64_t work = 0;
  int st = 0;
  // The column arrays come from the worker's scratch (sized by the MIP's
  // columns): the current values lo, hi and the candidate list.
  const int64_t len = d->cols;
  double *lo = miptmp_borrow_dbl(env, w, len), *hi = miptmp_borrow_dbl_b(env, w, len);
  int32_t *cand = miptmp_borrow_int(env, w, len);
  AtScopeEnd give_back{[&] {
    if (lo != nullptr) miptmp_return_dbl(w, &lo, len);
    if (hi != nullptr) miptmp_return_dbl_b(w, &hi, len);
    if (cand != nullptr) miptmp_return_int(w, &cand, len);
  }};
  const auto *locks = static_cast<const VarLocks *>(state->slots[MIPSLOT_VARLOCKS].data);
  // The search runs in a lambda so that its early returns still reach the work charge and the
  // decrement of heur_depth at the end.
  [&]() {
    if (lo == nullptr || hi == nullptr || cand == nullptr) {
      st = 1001;
      return;
    }
    if (locks == nullptr) {
      // Built once and kept by the search state for later calls.
      VarLocks *built = nullptr;
      if ((st = mipvarlocks_build(env, &built, mip)) != 0) return;
      mipsoln_replace_slot(env, state, MIPSLOT_VARLOCKS, built);
      locks = built;
    }
    const bool sides = side_conditions(env, mip) || (run != nullptr && side_conditions(env, run->original));
    int32_t ncand = 0;
    for (int32_t j = 0; j < n; ++j) {
      if (!integer_type(d->ctype[j])) continue;
      // A column without locks in one direction can move that way without hurting a row. It keeps
      // its full range and is left to the completion, unless side conditions exist that the locks
      // do not reflect.
      if (!sides && (mipvarlocks_down(locks, j) == 0 || mipvarlocks_up(locks, j) == 0)) continue;
      cand[ncand++] = j;
    }
    const bool all_candidates = ncand == n;
    std::copy(L, L + n, lo);
    std::copy(U, U + n, hi);
    for (int32_t q = 0; q < ncand; ++q) {
      const int32_t j = cand[q];
      const double p = point[j];
      double val;
      // Values inside the bounds round half up: 2.5 becomes 3 and -2.5 becomes -2. Values outside
      // go to the bound they cross.
      if (p > kBig) val = 2100000000.0;
      else if (p > U[j]) val = std::trunc(U[j]);
      else if (p < -kBig) val = -2100000000.0;
      else if (p < L[j]) val = std::trunc(L[j]);
      else val = std::floor(p + 0.5);
      // From here on a candidate has lo equal to hi; the move loop reads lo[j] as its current
      // value and must write both.
      lo[j] = hi[j] = val;
    }
    // Row activities over [lo, hi] and the objective's minimum.
    std::vector<Activity> act(static_cast<size_t>(m));
    std::vector<double> rl(static_cast<size_t>(m)), ru(static_cast<size_t>(m));
    for (int32_t i = 0; i < m; ++i) row_limits(d, i, &rl[size_t(i)], &ru[size_t(i)]);
    Activity zact;
    // The offset in the minimised form, like the coefficients: the cutoff
    // it is held against is a minimisation value in either sense.
    zact.min = s * d->objoffset;
    for (int32_t j = 0; j < n; ++j) {
      for (int64_t p = d->matbeg[j]; p < d->matbeg[j] + d->matcnt[j]; ++p) {
        const double a = d->matval[p];
        Activity &r = act[size_t(d->matind[p])];
        // A positive coefficient reaches its smallest term at the lower bound, a negative one at
        // the upper. For -2x with x in [1, 4] the terms run from -8 to -2.
        const double bmin = a > 0 ? lo[j] : hi[j], bmax = a > 0 ? hi[j] : lo[j];
        if (std::fabs(bmin) >= kInf) ++r.min_inf;
        else r.min += a * bmin;
        if (std::fabs(bmax) >= kInf) ++r.max_inf;
        else r.max += a * bmax;
      }
      const double c = s * d->obj[j];
      if (c != 0) {
        const double b = c > 0 ? lo[j] : hi[j];
        if (std::fabs(b) >= kInf) ++zact.min_inf;
        else zact.min += c * b;
      }
      work += uint64_t(d->matcnt[j]) + 1;
    }
    auto violated = [&](double rlv, double ruv, const Activity &a) {
      const double v = std::max(ruv < kNone ? a.lo() - ruv : 0.0, rlv > -kNone ? rlv - a.hi() : 0.0);
      return std::max(0.0, v) >= eprhs;
    };
    int32_t V = 0;
    for (int32_t i = 0; i < m; ++i) V += violated(rl[size_t(i)], ru[size_t(i)], act[size_t(i)]);
    // The objective held against the cutoff counts as one more row, so V = 0 also asks for a value
    // that can still improve.
    V += zact.lo() > cutoff - eprhs;
    // Phase 0 repairs, phase 1 makes one improving pass once the rows can be met, and phase 2
    // loosens the acceptance after a pass without progress.
    int phase = V == 0 ? 1 : 0;
    bool completed = false, moved_last = false;
    auto complete = [&]() -> int {
      completed = true;
      int f = 0;
      double o = kNone;
      const int r =
          mipheur3_propagate_and_solve(env, state, mip, nodelp, mipdata, run, node, cutoff, lo, hi, &f, &o, slot);
      // A completion that fails leaves an earlier success in place; a later success replaces it.
      if (f) {
        *found = 1;
        *objective = o;
      }
      return r;
    };
    // With columns still free or side conditions present, the box is completed before shifts
    // change it. Otherwise the completion waits until the improving pass is done.
    if (V == 0 && (sides || !all_candidates) && (st = complete()) != 0) return;
    HeurRandomState &rs = w->random;
    int32_t passes = 0;
    for (int pass = 0;; ++pass) {
      if (pass > 0 || shuffle_first) {
        for (int32_t k = ncand - 1; k >= 0; --k) {
          // The state lives in the worker, so successive calls go on with one sequence. The draw
          // uses the upper half of the state, as the low bits of such a generator have short
          // periods.
          rs.state = rs.state * 6364136223846793005ULL + 1442695040888963407ULL;
          const int32_t q = int32_t(((rs.state >> 32) & 0x7fffffff) % uint64_t(k + 1));
          std::swap(cand[k], cand[q]);
        }
        work += uint64_t(ncand);
      }
      const int32_t v_start = V;
      int32_t moves = 0;
      for (int32_t q = 0; q < ncand; ++q) {
        const int32_t j = cand[q];
        const double val = lo[j];
        const double c = s * d->obj[j];
        for (double dir : {1.0, -1.0}) {
          if (val + dir > U[j] + eprhs || val + dir < L[j] - eprhs) continue;
          int dn = 0;
          double dv = 0, step = 1e75;
          for (int64_t p = d->matbeg[j]; p < d->matbeg[j] + d->matcnt[j]; ++p) {
            const int32_t i = d->matind[p];
            const Activity &a = act[size_t(i)];
            shift_effect(rl[size_t(i)], ru[size_t(i)], &dn, &dv, &step, eprhs, a.lo(), a.hi(), dir * d->matval[p]);
          }
          const double dz = c * dir;
          // The objective is passed as a row with the cutoff as upper limit and no lower limit, so
          // its largest activity plays no part.
          shift_effect(-kNone, cutoff, &dn, &dv, &step, eprhs, zact.lo(), kNone, dz);
          work += uint64_t(d->matcnt[j]) + 2;
          bool accept;
          if (phase == 0) accept = dn < 0 || (dn == 0 && dv < -eprhs);
          else if (phase == 1) accept = dn < 0 || (dn == 0 && (dz < 0 || dv < -eprhs));
          else accept = dn < 0 || (dn > 0 && dv < -eprhs) || (dn == 0 && (V > 0 || dz < 0 || dv < -eprhs));
          if (!accept) continue;
          // The trial was for one unit, the move may be longer: from value 2 with step 3.4 and
          // upper bound 10, delta is 3, and with upper bound 4 it is 2. The cap of 1e6 covers a
          // step that no row limits.
          const double R = std::min(1e6, std::max(1.0, step));
          const double delta = std::max(L[j] - val, std::min(U[j] - val, dir * std::floor(R + 0.5)));
          if (delta == 0) continue;
          int dV = 0;
          for (int64_t p = d->matbeg[j]; p < d->matbeg[j] + d->matcnt[j]; ++p) {
            const int32_t i = d->matind[p];
            Activity &a = act[size_t(i)];
            const double ch = delta * d->matval[p];
            // The effect is worked out again for the full delta, since dn described a single unit.
            // It has to come before the two sums below change, as it reads the old activity.
            shift_effect(rl[size_t(i)], ru[size_t(i)], &dV, nullptr, nullptr, eprhs, a.lo(), a.hi(), ch);
            a.min += ch;
            a.max += ch;
          }
          shift_effect(-kNone, cutoff, &dV, nullptr, nullptr, eprhs, zact.lo(), kNone, c * delta);
          zact.min += c * delta;
          V += dV;
          lo[j] = hi[j] = val + delta;
          ++moves;
          // One accepted shift per column and pass: +1 is tried first, and -1 gets its turn only
          // if +1 was not carried out.
          break;
        }
      }
      moved_last = moves > 0;
      if (phase == 1) break;
      if (phase == 2 && !(V < v_start)) break;
      // As an example, V going 5, 3, 3, 3 gives phase 0 after the first pass, phase 2 after the
      // second and the end after the third.
      phase = V < v_start ? 0 : 2;
      ++passes;
      if (V != 0) {
        if (passes >= 10) break;
        continue;
      }
      phase = 1;
      if (passes >= 10) break;
      if ((sides || !all_candidates) && !completed && (st = complete()) != 0) return;
    }
    // Completes a box that has not been tried yet, or one that the last pass changed after an
    // earlier completion.
    if (V == 0 && (!completed || moved_last)) st = complete();
  }();
  detmt_charge(env, work);
  --w->heur_depth;
  if (*found == 0) *objective = kNone;
  return st;
}

int mipheur3_start_point(ZLVENV *env, MipSearchState *state, ZLVLP *mip, ZLVLP *nodelp, MipData *mipdata,
                         MipRunContext *run, MipNode *node, int mode, int *found, double *objective, int32_t slot,
                         int32_t start) {
  // The outputs are set before the argument check, so they are defined on status 1004 too, as far
  // as their pointers are given.
  if (found != nullptr) *found = 0;
  if (objective != nullptr) *objective = kNone;
  MipWorkerContext *w = mipdata != nullptr ? mipdata->worker : nullptr;
  if (env == nullptr || state == nullptr || mip == nullptr || nodelp == nullptr || w == nullptr || found == nullptr ||
      objective == nullptr || state->incumbent == nullptr || state->glb == nullptr || state->gub == nullptr)
    return 1004;
  ++w->heur_depth;
  const LpData *d = mip->lpdata;
  const int32_t n = std::min(d->cols, nodelp->lpdata->cols);
  // A stored start by its index (range-checked); otherwise the lower bounds.
  const double *stored = mode == 2100000000 && state->delayed_starts != nullptr && start >= 0 &&
                                 start < state->delayed_count
                             ? state->delayed_starts[start]
                             : nullptr;
  // Without a usable stored start the mode falls back to one that takes the lower bounds.
  if (mode == 2100000000 && stored == nullptr) mode = -1;
  std::vector<double> p(static_cast<size_t>(n > 0 ? n : 1));
  bool complete = true;
  for (int32_t j = 0; j < n && complete; ++j) {
    const double lb = state->glb[j], ub = state->gub[j];
    double v;
    if (!integer_type(d->ctype[j])) {
      v = lb;
    } else if (lb <= -kBig && ub >= kBig) {
      // An integer column open on both sides has no bound to start from. The call then ends with
      // status 0 and *found 0.
      complete = false;
      break;
    } else if (lb <= -kBig) {
      v = ub;
    } else if (ub >= kBig) {
      v = lb;
    } else {
      v = stored != nullptr ? stored[j] : mode == 1 ? ub : lb;
    }
    if (integer_type(d->ctype[j])) {
      // The tolerance lifts values just below an integer: with int_tol 1e-5, 2.999999 becomes 3
      // and not 2. The result is then held within the int32 range.
      const double f = std::floor(v + w->int_tol);
      v = f > 2147483647.0 ? 2147483647.0 : f < -2147483648.0 ? -2147483648.0 : f;
    }
    p[size_t(j)] = v;
  }
  detmt_charge(env, 2 * uint64_t(n));
  int st = 0;
  if (complete)
    st = mipheur3_complete_point(env, state, mip, nodelp, mipdata, run, node, p.data(),
                                 w->nodes_processed >= 1 || stored != nullptr, found, objective, slot);
  --w->heur_depth;
  return st;
}
