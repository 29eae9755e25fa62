// Rounding into row slack with single-row columns.
#include "zelvo/heur/mipheur3.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/heur/heurmgr.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipslvlp.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/solution.h"
#include "zelvo/runtime/detmt.h"

namespace {

// Rounds the fractional integer columns of the node LP point while tracking how far each row's
// activity may still move. A row's room is its slack plus what its single-row columns can absorb,
// so the first pass rounds the columns in several rows and lets the single-row ones compensate.
// The second pass rounds the integer single-row columns, which that compensation may itself have
// made fractional. Only a complete rounding whose running objective stays below the cutoff goes on
// to the fix-and-solve LP.
constexpr double kNoRoom = 1e75;

// The rounding starts from any node LP point with a basis: a solve stopped
// at a limit still gives a point the rows and the fix-and-solve judge.
bool lp_solved(const ZLVLP *lp) { return ouris_has_basis(lp) != 0; }

// Columns of other types are never rounded here; they move only as single-row columns that absorb
// a row's change.
bool integer_type(char t) { return t == 'B' || t == 'I' || t == 'N'; }

}  // namespace

int mipheur3_round_with_slack(ZLVENV *env, MipSearchState *state, ZLVLP *mip, ZLVLP *nodelp, MipData *mipdata,
                              MipRunContext *run, MipNode *node, int *found, double *objective, int32_t slot) {
  if (found != nullptr) *found = 0;
  if (objective != nullptr) *objective = 1e75;
  MipWorkerContext *w = mipdata != nullptr ? mipdata->worker : nullptr;
  if (env == nullptr || state == nullptr || mip == nullptr || nodelp == nullptr || w == nullptr ||
      state->incumbent == nullptr || state->glb == nullptr || state->gub == nullptr)
    return 1004;
  ++w->heur_depth;
  const LpData *d = mip->lpdata;
  const char *ctype = d->ctype;
  const int32_t n = std::min(d->cols, nodelp->lpdata->cols);
  const int32_t m = d->rows;
  const double cutoff = mipincum_get_effective_cutoff(state->incumbent);
  const double eprhs = zlvparams_dbl_or(env, ZLV_PARAM_EPRHS, 1e-6);
  const double epint = w->int_tol;
  const double *L = state->glb, *U = state->gub;
  // Objective changes are multiplied by this sign, so z is kept in minimisation form and compares
  // directly with the cutoff.
  const double sense = d->objsen < 0 ? -1.0 : 1.0;
  NodeLpOutcome out{0, -1};
  int64_t its = 0, ticks = 0;
  double z = w->node_obj;
  bool packed = false;
  uint64_t work = 0;
  int st = mipslvlp_solvenodelp(env, state, nodelp, mipdata, run, ctype, w->node_alg, &out, &its, &ticks, &z, w->x);
  if (st == 0) w->node_obj = z;
  // The work arrays throw when memory runs out; the node LP is restored
  // below all the same.
  if (st == 0 && lp_solved(nodelp)) {
    try {
      // The node solve hands its values over only for an optimum; the point
      // of a solve stopped at a limit is read from the LP itself.
      std::vector<double> x(size_t(n > 0 ? n : 1), 0.0);
      if (nodelp->solstat == 1 || nodelp->solstat == 5) std::copy(w->x, w->x + n, x.begin());
      else if (n > 0) st = solution_getx(env, nodelp, x.data(), 0, n - 1);
      // Row slacks of the model rows, normalised to '<=' form.
      std::vector<double> slack(size_t(m), 0.0), up(size_t(m), 0.0), down(size_t(m), 0.0);
      std::vector<double> rsign(size_t(m), 1.0);
      for (int32_t i = 0; i < m; ++i) slack[size_t(i)] = d->rhs[i];
      std::vector<int32_t> cnt(size_t(n), 0);
      for (int32_t j = 0; j < n; ++j) {
        for (int64_t p = d->matbeg[j]; p < d->matbeg[j] + d->matcnt[j]; ++p) {
          slack[size_t(d->matind[p])] -= d->matval[p] * x[size_t(j)];
          // Stored zeros are not counted, so a column with one nonzero and several explicit zeros
          // still qualifies as a single-row column.
          if (d->matval[p] != 0.0) ++cnt[size_t(j)];
        }
        work += uint64_t(d->matcnt[j]);
      }
      auto is_eq = [&](int32_t i) { return d->sense[i] != 'L' && d->sense[i] != 'G'; };
      for (int32_t i = 0; i < m; ++i) {
        if (d->sense[i] == 'G') {
          rsign[size_t(i)] = -1.0;
          // For a row x >= 2 at x = 3 the raw slack is 2 - 3 = -1 and becomes 1. From here on each
          // coefficient of the row must be multiplied by rsign as well.
          slack[size_t(i)] = -slack[size_t(i)];
        }
        if (is_eq(i)) {
          // Any sense other than L or G is treated as an equality: the row has no slack of its
          // own, so only its single-row columns can take up a change.
          slack[size_t(i)] = 0.0;
          up[size_t(i)] = down[size_t(i)] = 0.0;
        } else {
          // A negative slack (a row the point violates, as after a solve
          // stopped at a limit, or within the tolerance) is kept: it takes
          // its violation off the row's room.
          up[size_t(i)] = slack[size_t(i)];
          // In '<=' form the activity may fall without limit. The marker is tested before each
          // update so that it is never altered by arithmetic.
          down[size_t(i)] = kNoRoom;
        }
      }
      // Single-row columns per row, walked from the highest column down.
      std::vector<int32_t> first(size_t(m), -1), next(size_t(n), -1);
      std::vector<double> scoef(size_t(n), 0.0);
      std::vector<int32_t> srow(size_t(n), -1);
      for (int32_t j = 0; j < n; ++j) {
        if (cnt[size_t(j)] != 1) continue;
        for (int64_t p = d->matbeg[j]; p < d->matbeg[j] + d->matcnt[j]; ++p) {
          if (d->matval[p] == 0.0) continue;
          const int32_t i = d->matind[p];
          const double a = rsign[size_t(i)] * d->matval[p];
          scoef[size_t(j)] = a;
          srow[size_t(j)] = i;
          next[size_t(j)] = first[size_t(i)];
          first[size_t(i)] = j;
          const double xv = x[size_t(j)];
          if (a > 0) {
            // Lowering the column to its bound frees activity that other columns may use. With a =
            // 2, value 3 and lower bound 1, up grows by 4. A negative coefficient frees activity
            // by rising instead, so the two bounds swap roles below.
            up[size_t(i)] += a * (xv - L[j]);
            if (down[size_t(i)] != kNoRoom) down[size_t(i)] += a * (U[j] - xv);
          } else {
            up[size_t(i)] += -a * (U[j] - xv);
            if (down[size_t(i)] != kNoRoom) down[size_t(i)] += -a * (xv - L[j]);
          }
        }
      }
      auto fractional = [&](double v, double *f) {
        *f = v - std::floor(v + epint);
        return *f > epint && *f < 1.0 - epint;
      };
      bool failed = false;
      // First pass: integer columns in several rows.
      for (int32_t j = 0; j < n && !failed; ++j) {
        double f = 0;
        if (!integer_type(ctype[j]) || cnt[size_t(j)] <= 1 || !fractional(x[size_t(j)], &f)) continue;
        if (x[size_t(j)] < L[j] || x[size_t(j)] > U[j]) {
          failed = true;
          break;
        }
        bool can_up = true, can_down = true;
        for (int64_t p = d->matbeg[j]; p < d->matbeg[j] + d->matcnt[j]; ++p) {
          const int32_t i = d->matind[p];
          const double a = rsign[size_t(i)] * d->matval[p];
          if (a > 0) {
            // Every row must accept the whole step. With a = 2 and x = 1.25, f is 0.25, so
            // rounding up needs 1.5 of room in up and rounding down needs 0.5 in down.
            can_up = can_up && up[size_t(i)] + eprhs >= a * (1 - f);
            can_down = can_down && down[size_t(i)] + eprhs >= a * f;
          } else if (a < 0) {
            can_up = can_up && down[size_t(i)] + eprhs >= -a * (1 - f);
            can_down = can_down && up[size_t(i)] + eprhs >= -a * f;
          }
        }
        work += uint64_t(d->matcnt[j]);
        const double c = sense * d->obj[j];
        double move = 0;
        if (can_up && can_down) move = c > 0 ? 1 - f : -f;
        else if (can_up) move = 1 - f;
        else if (can_down) move = -f;
        else {
          failed = true;
          break;
        }
        x[size_t(j)] += move;
        z += c * move;
        for (int64_t p = d->matbeg[j]; p < d->matbeg[j] + d->matcnt[j]; ++p) {
          const int32_t i = d->matind[p];
          const double dd = rsign[size_t(i)] * d->matval[p] * move;
          // The room drops by the full change whether slack or single-row columns absorb it, since
          // both are part of up. The shifts below therefore need no further update of up or down.
          up[size_t(i)] -= dd;
          if (down[size_t(i)] != kNoRoom) down[size_t(i)] += dd;
          double rest = 0;
          if (!is_eq(i)) {
            if (slack[size_t(i)] > dd - eprhs) {
              slack[size_t(i)] -= dd;
            } else {
              // Slack is used up first and the remainder goes to the single-row columns: slack 1
              // and a rise of 3 leave 2. A negative slack increases the remainder, so an existing
              // violation is repaired along with the change.
              rest = dd - slack[size_t(i)];
              slack[size_t(i)] = 0;
            }
          } else {
            rest = dd;
          }
          for (int32_t s = first[size_t(i)]; s >= 0 && std::fabs(rest) > eprhs; s = next[size_t(s)]) {
            const double a = scoef[size_t(s)];
            // The shift that would cancel the whole remainder is cut off at the column's bounds,
            // and what is left passes to the next column. With rest 2, a = 1, value 5 and lower
            // bound 4, the shift is -1 and rest becomes 1.
            double shift = -rest / a;
            const double v = x[size_t(s)] + shift;
            if (v < L[s] - eprhs) shift = L[s] - x[size_t(s)];
            else if (v > U[s] + eprhs) shift = U[s] - x[size_t(s)];
            if (shift != 0.0) {
              x[size_t(s)] += shift;
              rest += a * shift;
              z += sense * d->obj[s] * shift;
            }
            ++work;
          }
        }
      }
      // Second pass: integer single-row columns.
      for (int32_t j = 0; j < n && !failed; ++j) {
        double f = 0;
        if (!integer_type(ctype[j]) || cnt[size_t(j)] != 1 || !fractional(x[size_t(j)], &f)) continue;
        const int32_t i = srow[size_t(j)];
        // Such a column has no other row to balance it, and an equality row has no slack to take
        // its rounding, so this case ends the attempt.
        if (x[size_t(j)] < L[j] || x[size_t(j)] > U[j] || is_eq(i)) {
          failed = true;
          break;
        }
        const double a = scoef[size_t(j)];
        // Rising uses slack only when a is positive: a = 2 and f = 0.25 need 1.5. With slack 1 the
        // column goes down by 0.25 instead, which frees slack.
        const bool can_up = !(a > 0 && a * (1 - f) > slack[size_t(i)] + eprhs);
        const bool can_down = !(a < 0 && -a * f > slack[size_t(i)] + eprhs);
        double move = 0;
        if (can_up) move = 1 - f;
        else if (can_down) move = -f;
        else {
          failed = true;
          break;
        }
        x[size_t(j)] += move;
        z += sense * d->obj[j] * move;
        // Later columns of the same row must see what this move used or freed, so the slack is
        // updated at once.
        slack[size_t(i)] -= a * move;
      }
      work += uint64_t(n) + uint64_t(m);
      // The running z allows a rounding that is too expensive to be rejected before any further LP
      // is solved.
      if (st == 0 && !failed && z < cutoff) {
        double z2 = w->node_obj;
        st = mipslvlp_solvenodelp(env, state, nodelp, mipdata, run, ctype, w->node_alg, &out, &its, &ticks, &z2, w->x);
        if (st == 0) w->node_obj = z2;
        if (st == 0 && lp_solved(nodelp)) {
          if (node != nullptr) st = heurmgr_packnode_norms(env, mip, nodelp, mipdata, node, 1);
          // Up to this point the node LP has only been solved, not changed, so packed alone
          // decides whether the tail restores it. It is also set when there is no node to pack.
          packed = st == 0;
          if (st == 0)
            st = heurmgr_fix_and_solve_lp(env, state, mip, nodelp, mipdata, run, x.data(), 0, 0, nullptr, nullptr, found,
                                          nullptr, objective, slot, 1, 12);
        }
      }
    } catch (const std::bad_alloc &) {
      st = 1001;
    }
  }
  // Work is charged after failed roundings too, since the counting took place regardless of the
  // outcome.
  detmt_charge(env, work);
  if (packed)
    st = heurmgr_restorelp(env, mip, state, nodelp, mipdata, run, ctype, d->sos, nullptr, node, 0, st);
  --w->heur_depth;
  return st;
}
