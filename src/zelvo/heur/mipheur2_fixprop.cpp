// Fix-and-propagate dives over the propagation engine.
#include "zelvo/heur/mipheur2_fixprop.h"

#include <algorithm>
#include <cmath>

#include "zelvo/env/env.h"
#include "zelvo/env/limits.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/heur/heurstat.h"
#include "zelvo/heur/mipheur2_prop.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/miprcfix.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/miptmp.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/mipstruct/mipcliq.h"
#include "zelvo/mipstruct/mipminip.h"
#include "zelvo/model/load.h"
#include "zelvo/model/solution.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/scopeend.h"
#include "zelvo/runtime/sort.h"

namespace {

// Width below which a column's two bounds count as met when fixed columns are counted.
constexpr double kZero = 1e-10;

// The worker's own tolerance wins, so that rounding here agrees with the dives that read
// w->int_tol directly. The parameter, or 1e-5, serves only calls without a worker.
double int_tol_of(ZLVENV *env, MipData *md) {
  const MipWorkerContext *w = md != nullptr ? md->worker : nullptr;
  return w != nullptr ? w->int_tol : zlvparams_dbl_or(env, ZLV_PARAM_EPINT, 1e-5);
}

// Counts the step's trail entries of non-continuous columns.
void count_step(const HeurProp *p, const BoundTrail *t, const double *x, double rho, int flags, int32_t *fixings) {
  for (int32_t k = 0; k < t->count; ++k) {
    const int32_t j = t->col[k];
    if (p->ctype == nullptr || p->ctype[j] == 'C') continue;
    // Without the flag a fixing counts only where the lower bound ends more than rho away from x:
    // a column at x = 1.0 fixed to 1 costs nothing of the limit, one at 0.3 raised to 1 does. The
    // loop counts trail entries, so a column entered twice counts twice.
    if ((flags & kFixCountFixed) != 0) {
      if (std::fabs(p->lb[j] - p->ub[j]) < kZero) ++*fixings;
    } else if (std::fabs(p->lb[j] - x[j]) > rho) {
      ++*fixings;
    }
  }
}

// After a successful flip of a step that first failed on the cutoff, the
// objective row is propagated as well.
int objective_pass(ZLVENV *env, HeurProp *p, double c, double rho, BoundTrail *t) {
  // Index m, one past the last row, holds the objective's minimum activity. The slack is what the
  // objective may still grow: with c = 100 and a minimum of 97 it is 3 plus the tolerance. A
  // negative slack means the cutoff is already missed.
  const double s = c - p->minact[p->m] + p->feastol;
  if (s < 0) return kPropCutoff;
  mipheur2_propagate_row(p, p->m, 0, s, t);
  return mipheur2_propagate(env, p, c, rho, t, nullptr);
}

}  // namespace

// Works through items in order, one fixing and one propagation per step, on p's live bounds. A
// failed step is undone and tried once the other way; if that fails too, or no flips are left, the
// dive ends with the bounds as that step left them. A dead end is reported in *dive_status with
// return value 0; only a termination request gives another return value. *fixings is added to,
// never reset, so successive calls share one limit.
int mipheur2_fix_and_propagate(ZLVENV *env, MipData *mipdata, MipSearchState *, HeurProp *p, const double *x,
                               double c, int32_t count, const int32_t *items, int32_t limit, BoundTrail *t,
                               int32_t *fixings, int32_t *dive_status, int flags) {
  // A status left by an earlier pass makes the call do nothing, so passes can be chained.
  if (count <= 0 || *dive_status != 0) return 0;
  const double rho = int_tol_of(env, mipdata);
  const int32_t n = p->n;
  // The flips are a budget for the whole call: once ten are spent, the next failure ends the dive
  // at once.
  int32_t flips = (flags & kFixFlipsPerItem) != 0 ? count : 10;
  for (int32_t idx = 0; idx < count && *dive_status == 0 && *fixings < limit; ++idx) {
    if (idx % 100 == 0) {
      const int r = callback_check_termination(env);
      if (r != 0) return callback_map_lp_status_to_mip(r);
    }
    const int32_t item = items[idx];
    if (item < 0 || item >= 3 * n) continue;
    // An item carries column and direction together as column + n * direction. With n = 50, item
    // 107 is column 7 with direction 2.
    const int32_t j = item % n;
    const int dir = item / n;  // 0 nearest, 1 down, 2 up
    const double l = p->lb[j], u = p->ub[j];
    // Propagation of an earlier item may have closed this column since the list was made.
    if (!(l < u)) continue;
    // The trail must hold this step alone, because the undo below takes back what it records.
    t->count = 0;
    // A domain of two neighbouring integers, such as [3, 4], is handled like a binary: moving one
    // bound fixes it.
    const bool binary_like = u - l <= 1.0000000001;
    bool up = false;
    double M = 0.0;
    if (binary_like) {
      up = dir == 2 || (dir == 0 && x[j] - l > 0.5);
      if (up) mipheur2_set_bound(p, t, j, 'L', u);
      else mipheur2_set_bound(p, t, j, 'U', l);
    } else {
      const double v = x[j];
      // B is the lower of the two candidate values B and B + 1. At or above the upper bound it is
      // u - 1, so that rounding up lands on u: in [0, 5], x = 7 gives B = 4 and M = 5. Inside the
      // domain, x = 2.6 gives B = 2 and M = 3.
      const double B = l >= v ? l : u <= v ? u - 1 : std::floor(v);
      up = dir == 2 || (dir == 0 && std::fabs(v - B) > 0.5);
      M = up ? B + 1 : B;
      mipheur2_set_bound(p, t, j, 'L', M);
      mipheur2_set_bound(p, t, j, 'U', M);
    }
    int r = mipheur2_propagate(env, p, c, rho, t, nullptr);
    if (r != kPropFeasible && flips > 0) {
      --flips;
      // The undo comes before the opposite bound is set; l and u, read before the step, are valid
      // for the column again only then.
      mipheur2_undo_step(p, t);
      if (binary_like) {
        if (up) mipheur2_set_bound(p, t, j, 'U', l);
        else mipheur2_set_bound(p, t, j, 'L', u);
      } else {
        // The flip tries the neighbour on the other side of x, or the inner neighbour when M lies
        // on a bound. In [0, 5], M = 3 reached upwards flips to 2, and M = 0 reached downwards
        // flips to 1. No further value is tried.
        const double W = up ? (M == l ? l + 1 : M - 1) : (M == u ? u - 1 : M + 1);
        mipheur2_set_bound(p, t, j, 'L', W);
        mipheur2_set_bound(p, t, j, 'U', W);
      }
      const int first = r;
      r = mipheur2_propagate(env, p, c, rho, t, nullptr);
      if (r == kPropFeasible && first == kPropCutoff) r = objective_pass(env, p, c, rho, t);
    }
    // Counted before the status is tested and before the trail is cleared, so a failing last step
    // adds to *fixings as well.
    count_step(p, t, x, rho, flags, fixings);
    if (r != kPropFeasible) {
      *dive_status = r;
      break;
    }
    // Clearing the trail makes the step final: a later undo cannot reach back past it.
    t->count = 0;
  }
  return 0;
}

// Walks the cliques cyclically from a random start. Where the LP point spreads over a clique's
// literals, the one with the largest value is made true and the others false, then propagated,
// with the same single flip as in mipheur2_fix_and_propagate. Bounds, *fixings and *dive_status
// carry over to the caller's next pass.
void mipheur2_clique_fixing(ZLVENV *env, MipData *mipdata, MipSearchState *state, HeurProp *p, const double *x,
                            double c, int32_t limit, BoundTrail *t, int32_t *fixings, int32_t *dive_status) {
  const CliqueTable *table = state != nullptr ? mipcliq_resolve(static_cast<const CliqueTable *>(state->cliques))
                                              : nullptr;
  if (table == nullptr || table->count <= 0 || *dive_status != 0) return;
  MipWorkerContext *w = mipdata != nullptr ? mipdata->worker : nullptr;
  const double rho = int_tol_of(env, mipdata);
  const int32_t Q = table->count, n = p->n;
  uint64_t s = w != nullptr ? w->random.state : 0;
  s = s * 6364136223846793005ULL + 1442695040888963407ULL;
  // The advanced state is stored back so that the worker's next draw differs. Without a worker the
  // seed is 0 and the start is the same in each call over the same number of cliques.
  if (w != nullptr) w->random.state = s;
  const int32_t r0 = int32_t(((s >> 32) & 0x7fffffff) % uint64_t(Q));
  int32_t flips = 10, visited = 0, at = r0;
  uint64_t work = 0;
  // Literal v > 0 stands for column v - 1, a negative one for the complement of column ~v. So 3
  // and -3 both name column 2; at x = 0.2 they are worth 0.2 and 0.8.
  auto value = [&](int32_t v) { return v > 0 ? x[v - 1] : 1.0 - x[~v]; };
  while (visited < Q && *dive_status == 0 && *fixings < limit) {
    const int32_t len = table->lengths[at];
    const int32_t *lits = table->literals[at];
    work += uint64_t(len) + 1;
    bool pass = len <= 0;
    double sum = 0.0, bestv = 0.0;
    int32_t best = 0;
    for (int32_t k = 0; k < len && !pass; ++k) {
      const int32_t v = lits[k];
      const int32_t j = mipcliq_literal_column(v);
      if (j < 0 || j >= n) {
        pass = true;
        break;
      }
      // A literal already true settles the clique, which is then skipped; the partial sum no
      // longer matters.
      if ((v > 0 && p->lb[j] == 1.0) || (v < 0 && p->ub[j] == 0.0)) pass = true;
      const double val = value(v);
      sum += val;
      const bool can = v > 0 ? p->ub[j] == 1.0 : p->lb[j] == 0.0;
      if (can && val > 0 && val > bestv) {
        bestv = val;
        best = v;
      }
    }
    // Taken are cliques the LP point overfills, or fills without one literal near 1. Values 0.5
    // and 0.5 qualify; 1.0 and 0.0 do not, nor do 0.3 and 0.3.
    if (pass || best == 0 || !(sum > 1.05 || (sum > 0.9999 && bestv < 0.9999))) {
      ++visited;
      at = (at + 1) % Q;
      continue;
    }
    t->count = 0;
    const int32_t bj = mipcliq_literal_column(best);
    if (best > 0) mipheur2_set_bound(p, t, bj, 'L', 1.0);
    else mipheur2_set_bound(p, t, bj, 'U', 0.0);
    for (int32_t k = 0; k < len; ++k) {
      const int32_t v = lits[k];
      if (v == best) continue;
      const int32_t j = mipcliq_literal_column(v);
      if (v > 0 && p->ub[j] != 0.0) mipheur2_set_bound(p, t, j, 'U', 0.0);
      else if (v < 0 && p->lb[j] != 1.0) mipheur2_set_bound(p, t, j, 'L', 1.0);
    }
    int r = mipheur2_propagate(env, p, c, rho, t, nullptr);
    bool again = false;
    if (r != kPropFeasible && flips > 0) {
      --flips;
      mipheur2_undo_step(p, t);
      if (best > 0) mipheur2_set_bound(p, t, bj, 'U', 0.0);
      else mipheur2_set_bound(p, t, bj, 'L', 1.0);
      const int first = r;
      r = mipheur2_propagate(env, p, c, rho, t, nullptr);
      if (r == kPropFeasible && first == kPropCutoff) r = objective_pass(env, p, c, rho, t);
      // The flip made only the chosen literal false, so the clique may still offer another one.
      // Staying on it cannot loop forever, since each repeat uses up one of the ten flips.
      again = true;
    }
    for (int32_t k = 0; k < t->count; ++k) {
      const int32_t j = t->col[k];
      if (p->ctype != nullptr && p->ctype[j] != 'C' && std::fabs(p->lb[j] - x[j]) > rho) ++*fixings;
    }
    if (r != kPropFeasible) {
      *dive_status = r;
      break;
    }
    t->count = 0;
    // A flipped clique is visited again.
    if (!again) {
      ++visited;
      at = (at + 1) % Q;
    }
  }
  detmt_charge(env, work);
}

// Fills cols and keys, which need room for n entries, and returns how many were written. Integral
// values are not left out; with keys near 0 they come first.
int32_t mipheur2_fractional_order(ZLVLP *lp, MipData *mipdata, const MipSearchState *state, const HeurProp *p,
                                  const double *x, int32_t *cols, double *keys) {
  const int32_t n = p->n;
  const double rho = mipdata != nullptr && mipdata->worker != nullptr ? mipdata->worker->int_tol : 1e-5;
  const char *stype = state != nullptr ? static_cast<const char *>(state->slots[MIPSLOT_CTYPE].data) : nullptr;
  if (stype == nullptr) stype = p->ctype;
  int32_t count = 0;
  auto consider = [&](int32_t j) {
    if (j < 0 || j >= n || stype == nullptr || stype[j] == 'C' || !(p->lb[j] < p->ub[j]) || !(std::fabs(x[j]) < 2.1e9))
      return;
    // Distance to the nearest integer: 2.7 gives 0.7, then 0.3. Adding rho before the floor keeps
    // 2.999999 at a distance of 0.000001 from 3.
    double d = std::fabs(x[j] - std::floor(x[j] + rho));
    if (d >= 0.5) d = 1.0 - d;
    cols[count] = j;
    keys[count] = d;
    ++count;
  };
  const int32_t *head = lp != nullptr && lp->solution != nullptr ? solution_head(lp->solution) : nullptr;
  if (head != nullptr) {
    // With a basis only its members are candidates; head entries outside 0 to n - 1 are dropped by
    // consider.
    for (int32_t i = 0; i < lp->lpdata->rows; ++i) consider(head[i]);
  } else {
    for (int32_t j = 0; j < n; ++j) consider(j);
  }
  // Nearest to an integer first.
  sort_dbl_int_asc(count, keys, cols, p->clock);
  return count;
}

// Fixes columns by reduced cost, then runs up to four passes on the same bounds, limit and status:
// cliques, nonbasic columns by score, fractional columns, and whatever is still open in random
// order. Mode 3 moves the fractional pass to the front. The worker's point and score are
// overwritten with the LP's values.
int mipheur2_fixprop_dive(ZLVENV *env, ZLVLP *lp, MipData *mipdata, const char *ctype, MipSearchState *state,
                          HeurProp *p, double c, double g, int32_t limit, int mode, double *score, BoundTrail *t,
                          int32_t *fixings, int32_t *dive_status) {
  MipWorkerContext *w = mipdata != nullptr ? mipdata->worker : nullptr;
  const int32_t n = p->n;
  if (w == nullptr || lp == nullptr || lp->solution == nullptr || n != lp->lpdata->cols || ctype == nullptr) return 1004;
  if (n == 0) return 0;
  // The candidate work list: columns and keys from the worker's scratch.
  int32_t *cols = miptmp_borrow_int(env, w, n);
  double *keys = miptmp_borrow_dbl(env, w, n);
  // Set up before the null test, so that one successful borrow is returned even when the other
  // failed.
  AtScopeEnd give_back{[&] {
    if (cols != nullptr) miptmp_return_int(w, &cols, n);
    if (keys != nullptr) miptmp_return_dbl(w, &keys, n);
  }};
  if (cols == nullptr || keys == nullptr) return 1001;
  const double rho = w->int_tol;
  double *x = w->x;
  int st = solution_getx(env, lp, x, 0, n - 1);
  // The scores: each nonbasic column's reduced cost with what its move
  // forces on other columns through the cliques and implications.
  if (st == 0) st = miprcfix_reducedcosts(env, lp, state, w, ctype, score, nullptr, nullptr);
  if (st != 0) return st;
  const int32_t *stat = solution_colstat(lp->solution);
  // Without column statuses no column counts as nonbasic, and both the reduced-cost fixing and the
  // score pass find nothing.
  auto nonbasic = [&](int32_t j) { return stat != nullptr && (stat[j] == 0 || stat[j] == 2); };
  uint64_t work = 3 * uint64_t(n);
  if (g < 2.1e9) {
    for (int32_t j = 0; j < n; ++j) {
      // A score of at least the gap means that moving the column uses up all the room to the
      // cutoff: with cutoff 100 and LP value 90 the gap is 10, and a column scoring 12 stays at
      // its LP value.
      if (ctype[j] == 'C' || !nonbasic(j) || !(p->lb[j] < p->ub[j]) || score[j] < g) continue;
      const double v = std::trunc(std::floor(x[j] + rho));
      if (std::fabs(p->lb[j] - v) > rho) {
        const double old = p->lb[j];
        p->lb[j] = v;
        // These bounds bypass the trail, so no later undo takes them back; the propagation is told
        // the new bound and its change instead.
        mipheur2_bound_changed(p, j, 'L', v, v - old);
      }
      if (std::fabs(p->ub[j] - v) > rho) {
        const double old = p->ub[j];
        p->ub[j] = v;
        mipheur2_bound_changed(p, j, 'U', v, v - old);
      }
      ++*fixings;
    }
  }
  auto dive = [&](int32_t count) {
    return mipheur2_fix_and_propagate(env, mipdata, state, p, x, c, count, cols, limit, t, fixings, dive_status, 0);
  };
  auto open = [&]() { return *dive_status == 0 && *fixings < limit; };
  // The columns the search branches on: its own types when it keeps them.
  const auto *own = state != nullptr ? static_cast<const char *>(state->slots[MIPSLOT_CTYPE].data) : nullptr;
  const char *stype = own != nullptr ? own : ctype;
  auto fractional = [&]() {
    const int32_t k = mipheur2_fractional_order(lp, mipdata, state, p, x, cols, keys);
    work += uint64_t(n);
    return dive(k);
  };
  if (mode == 3 && open() && (st = fractional()) != 0) return st;
  if (*dive_status == 0) mipheur2_clique_fixing(env, mipdata, state, p, x, c, limit, t, fixings, dive_status);
  if (open()) {
    int32_t k = 0;
    for (int32_t j = 0; j < n; ++j)
      if (stype[j] != 'C' && nonbasic(j) && p->lb[j] < p->ub[j] && std::fabs(x[j]) < 2.1e9) {
        cols[k] = j;
        // Negated because the sort is ascending: scores 5 and 2 become -5 and -2, and 5 comes
        // first.
        keys[k] = -score[j];
        ++k;
      }
    // Largest score first.
    sort_dbl_int_asc(k, keys, cols, p->clock);
    work += uint64_t(k);
    if ((st = dive(k)) != 0) return st;
  }
  if (mode != 3 && open() && (st = fractional()) != 0) return st;
  if (open()) {
    int32_t k = 0;
    for (int32_t j = 0; j < n; ++j)
      if (stype[j] != 'C' && p->lb[j] < p->ub[j]) cols[k++] = j;
    // One draw per position, from the last down to the first.
    uint64_t s = w->random.state;
    for (int32_t i = k - 1; i >= 0; --i) {
      s = s * 6364136223846793005ULL + 1442695040888963407ULL;
      const int32_t r = int32_t(((s >> 32) & 0x7fffffff) % uint64_t(i + 1));
      std::swap(cols[i], cols[r]);
    }
    w->random.state = s;
    work += uint64_t(n);
    if ((st = dive(k)) != 0) return st;
  }
  // The objective's minimum over the final bounds.
  double sum = 0.0;
  int32_t ninf = 0;
  mipminip_row_minactivity(p->objlen, p->objind, p->objval, p->lb, p->ub, 0, &sum, &ninf, &work);
  // One unbounded contribution makes the minimum -1e20, which keeps the cutoff test from firing
  // for ordinary cutoffs. The constant is added because c is measured with it.
  const double lo = (ninf > 0 ? -1e20 : sum) + p->objoff;
  if (lo >= c) *dive_status = kPropCutoff;
  detmt_charge(env, work);
  return 0;
}
