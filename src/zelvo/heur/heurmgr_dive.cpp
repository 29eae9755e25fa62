// The randomised rounding dive: batches of integer columns fixed at rounded
// LP values, the node LP re-solved after each, by a deterministic, a
// randomised or a nearest-value rule; the probability of starting with the
// randomised rule learns from the dive's successes.
#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "zelvo/env/env.h"
#include "zelvo/heur/heurmgr.h"
#include "zelvo/heur/heurstat.h"
#include "zelvo/mip/mipbbsos.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipinfeas.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipnode.h"
#include "zelvo/mip/mipslvlp.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/miputil.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/solution.h"
#include "zelvo/runtime/detmt.h"

namespace {

// Columns whose LP value reaches this magnitude are passed over by every rounding rule below and
// stay free.
constexpr double kBig = 2.1e9;

// Both a basis and status 1 or 5 are required; the dive stops as soon as a re-solve leaves the
// node LP without either.
bool lp_solved(const ZLVLP *lp) { return ouris_has_basis(lp) != 0 && (lp->solstat == 1 || lp->solstat == 5); }

bool integer_type(char t) { return t == 'B' || t == 'I' || t == 'N'; }

// Column j's node-LP bounds in user units.
void node_bounds(const ZLVLP *lp, int32_t j, double *lo, double *hi) {
  const LpData *d = lp->lpdata;
  // The LP holds bounds multiplied by the column scale, so dividing gives user units: a stored 6
  // with scale 2 is 3. Bounds at or beyond 1e20 skip the division, which could otherwise make an
  // infinite bound look finite.
  const double s = d->scale_mode >= 0 && d->colscale != nullptr ? d->colscale[j] : 1.0;
  *lo = d->lb[j] > -1e20 ? d->lb[j] / s : -1e20;
  *hi = d->ub[j] < 1e20 ? d->ub[j] / s : 1e20;
}

// One round's bound changes as parallel arrays, handed over as they are to miputil_chgbds_lp; the
// three must stay equally long. Kind 'B' moves both bounds to the value.
struct Fixings {
  std::vector<int32_t> ind;
  std::vector<char> kind;
  std::vector<double> val;
  void clear() {
    ind.clear();
    kind.clear();
    val.clear();
  }
  void fix(int32_t j, double v) {
    ind.push_back(j);
    kind.push_back('B');
    val.push_back(v);
  }
};

}  // namespace

// Solves the node LP, packs the node, then repeats rounds of fixing and re-solving until a
// solution is accepted, nothing is left to fix, or the LP is lost, cut off or too infeasible.
// Fixings pile up on the node LP from round to round and are undone together by heurmgr_restorelp
// at the end. Returns 1004 on missing inputs and 1001 when memory runs out.
int heurmgr_rounding_dive(ZLVENV *env, MipSearchState *state, ZLVLP *mip, ZLVLP *nodelp, MipData *mipdata,
                          MipRunContext *run, MipNode *node, int *found, double *objective, int32_t slot) {
  if (found != nullptr) *found = 0;
  if (objective != nullptr) *objective = 1e75;
  MipWorkerContext *w = mipdata != nullptr ? mipdata->worker : nullptr;
  if (env == nullptr || state == nullptr || mip == nullptr || nodelp == nullptr || w == nullptr ||
      state->incumbent == nullptr || state->glb == nullptr || state->gub == nullptr)
    return 1004;
  // Paired with the decrement at the end, so no path after this point may return early.
  ++w->heur_depth;
  const char *ctype = mip->lpdata->ctype;
  // Column indices below n are valid in both the MIP's type array and the node LP's bounds.
  const int32_t n = std::min(mip->lpdata->cols, nodelp->lpdata->cols);
  const double tol = w->int_tol;
  const double *gl = state->glb, *gu = state->gub;
  HeurRandomState &rs = w->random;
  double p = rs.rand_rule_prob;
  int got = 0;
  uint64_t work = 0;
  bool packed = false, touched = false;
  NodeLpOutcome out{0, -1};
  int64_t its = 0, ticks = 0;
  double z = w->node_obj;
  int st = mipslvlp_solvenodelp(env, state, nodelp, mipdata, run, ctype, w->node_alg, &out, &its, &ticks, &z, w->x);
  if (st == 0) w->node_obj = z;
  int32_t m0 = 0;
  int32_t F0 = 0;
  // The dive's work arrays throw when memory runs out; the node LP is
  // restored below all the same.
  try {
    if (st == 0 && lp_solved(nodelp)) {
      // Without a node (none exists yet) there is nothing to pack: the dive
      // still runs and its fixings are undone by the restore below, instead
      // of the run failing on the missing node.
      if (node != nullptr) {
        st = heurmgr_packnode(env, mip, nodelp, mipdata, node);
        packed = st == 0;
      }
      // A failed packing ends the run before the rule is drawn.
      if (st == 0) {
        // F0, the infeasibility count at the start, later limits both the violations tolerated and
        // the number of rounds. A negative node_ninf means no count is at hand, so it is taken
        // here.
        F0 = w->node_ninf >= 0 ? w->node_ninf : heurmgr_count_infeasible(env, mip, nodelp, w->x, tol);
        m0 = heurmgr_rand_draw(&rs) < p ? 1 : 0;
      }
    }
    if (st == 0 && lp_solved(nodelp)) {
      int32_t m = m0;
      int32_t rounds = 0;
      Fixings fx;
      fx.ind.reserve(size_t(2 * n));
      std::vector<double> lo(static_cast<size_t>(n)), hi(static_cast<size_t>(n));
      for (;;) {
        // Read anew each round, so that a changed incumbent tightens the test after the re-solve.
        const double cutoff = mipincum_get_effective_cutoff(state->incumbent);
        fx.clear();
        const double *x = w->x;
        const bool have_x = ouris_has_simplex_solution(nodelp) != 0;
        const SolutionRecord *sr = nodelp->solution;
        const bool have_head = have_x && sr != nullptr && sr->irow != nullptr;
        const int32_t rows = nodelp->lpdata->rows;
        // Reading the bounds again is what takes columns fixed in earlier rounds out of the
        // candidates, through is_free.
        for (int32_t j = 0; j < n; ++j) node_bounds(nodelp, j, &lo[size_t(j)], &hi[size_t(j)]);
        work += 2 * uint64_t(n);
        // Distance above the integer below, with values just under an integer counted as integral:
        // 3.4 gives 0.4, while 2.9999999 with a tolerance of 1e-5 gives about 1e-7, not nearly 1.
        auto V = [&](int32_t j) { return std::fabs(x[j] - std::floor(x[j] + tol)); };
        auto is_free = [&](int32_t j) { return hi[size_t(j)] - lo[size_t(j)] > 1e-10; };
        auto down = [&](int32_t j) { return std::floor(x[j] + 1e-10); };
        auto up = [&](int32_t j) { return std::floor(x[j] + 1e-10) + 1.0; };
        // Rule 0 rounds only the extremes: with fractions 0.2, 0.5 and 0.9, the first goes down,
        // the last goes up and the middle one waits for the next LP. When all fractions agree
        // within the tolerance there are no extremes, and a single column is rounded up instead.
        if (have_x && m == 0) {
          double vmin = 1.0, vmax = 0.0;
          for (int32_t j = 0; j < n; ++j) {
            if (!integer_type(ctype[j]) || !is_free(j) || std::fabs(x[j]) >= kBig) continue;
            const double v = V(j);
            if (v <= tol) continue;
            vmin = std::min(vmin, v);
            vmax = std::max(vmax, v);
          }
          if (vmax - vmin >= tol) {
            for (int32_t j = 0; j < n; ++j) {
              if (!integer_type(ctype[j]) || !is_free(j) || std::fabs(x[j]) >= kBig) continue;
              const double v = V(j);
              if (v <= tol || !(gl[j] < x[j] && x[j] < gu[j])) continue;
              if (v <= vmin) fx.fix(j, down(j));
              else if (v >= vmax) fx.fix(j, up(j));
            }
          } else if (have_head && rows > 0) {
            // The basic fractional column of the narrowest node-LP domain,
            // scanning the rows cyclically from the middle.
            int32_t best = -1;
            double width = 1e75;
            const int32_t *head = solution_head(sr);
            for (int32_t k = 0; k < rows; ++k) {
              // With 5 rows the order is 2, 3, 4, 0, 1. The strict comparison on the width keeps
              // the first column met among equals.
              const int32_t j = head[(rows / 2 + k) % rows];
              if (j < 0 || j >= n || !integer_type(ctype[j])) continue;
              if (!(hi[size_t(j)] > lo[size_t(j)]) || V(j) <= tol || std::fabs(x[j]) >= kBig) continue;
              if (!(gl[j] < x[j] && x[j] < gu[j])) continue;
              const double wd = std::fabs(hi[size_t(j)] - lo[size_t(j)]);
              if (wd < width) {
                width = wd;
                best = j;
              }
            }
            work += uint64_t(rows);
            if (best >= 0) fx.fix(best, std::ceil(x[best]));
          } else {
            for (int32_t j = 0; j < n; ++j) {
              if (!integer_type(ctype[j]) || !is_free(j) || std::fabs(x[j]) >= kBig) continue;
              if (V(j) <= tol || !(gl[j] < x[j] && x[j] < gu[j])) continue;
              fx.fix(j, up(j));
              break;
            }
          }
          // Columns already integral at a nonzero value are fixed there too; those at zero stay
          // free, so later rounds can still raise them. The fractional test keeps this set apart
          // from the columns rounded above, so none is listed twice.
          for (int32_t j = 0; j < n; ++j) {
            if (!integer_type(ctype[j]) || !is_free(j)) continue;
            const double a = std::fabs(x[j]);
            if (V(j) < tol && tol < a && a < kBig) fx.fix(j, std::floor(x[j] + tol));
          }
        } else if (have_x && m == 1) {
          std::vector<int32_t> cands;
          if (have_head) {
            const int32_t *head = solution_head(sr);
            for (int32_t k = 0; k < rows; ++k)
              if (head[k] >= 0 && head[k] < n) cands.push_back(head[k]);
          } else {
            for (int32_t j = 0; j < n; ++j) cands.push_back(j);
          }
          work += uint64_t(cands.size());
          for (int32_t j : cands) {
            if (!integer_type(ctype[j]) || !is_free(j) || std::fabs(x[j]) >= kBig) continue;
            const double v = V(j);
            if (v <= tol) continue;
            // A larger fraction makes rounding up likelier. With v = 0.7 a first draw of 0.5
            // rounds up; after a draw of 0.8, type 'I' goes down if the second draw is below 0.3,
            // other types only below 0.06. Otherwise the column stays free this round.
            const double u1 = heurmgr_rand_draw(&rs);
            if (v > u1) {
              fx.fix(j, up(j));
              continue;
            }
            const double u2 = heurmgr_rand_draw(&rs);
            if ((ctype[j] == 'I' && 1.0 - v > u2) || (ctype[j] != 'I' && u2 < 0.2 * (1.0 - v))) fx.fix(j, down(j));
          }
          // An empty round would end the dive, so the binaries get another chance, stopping at the
          // first one rounded down.
          if (fx.ind.empty()) {
            for (int32_t j : cands) {
              if (ctype[j] != 'B' || !is_free(j)) continue;
              const double v = V(j);
              if (v <= tol) continue;
              const double u = heurmgr_rand_draw(&rs);
              if (1.0 - v > u && std::fabs(x[j]) < kBig) {
                fx.fix(j, down(j));
                break;
              }
            }
          }
        } else if (have_x) {
          // Rule 2 fixes the free integer columns at their nearest integers, zeros included: 3.4
          // goes to 3 and 3.5 to 4.
          for (int32_t j = 0; j < n; ++j) {
            if (!integer_type(ctype[j]) || !is_free(j) || std::fabs(x[j]) >= kBig) continue;
            const double v = V(j);
            if (v > tol && v < 0.5) fx.fix(j, down(j));
            else if (v >= 0.5) fx.fix(j, up(j));
            else fx.fix(j, std::floor(x[j] + tol));
          }
        }
        ++rounds;
        if (fx.ind.empty()) break;
        work += 3 * uint64_t(fx.ind.size());
        miputil_chgbds_lp(env, nodelp, int32_t(fx.ind.size()), fx.ind.data(), fx.kind.data(), fx.val.data(), nullptr);
        touched = true;
        st = mipslvlp_solvenodelp(env, state, nodelp, mipdata, run, ctype, w->node_alg, &out, &its, &ticks, &z, w->x);
        if (st != 0) break;
        w->node_obj = z;
        // Further fixings only tighten the LP, so neither an unsolved LP nor an objective at the
        // cutoff can recover.
        if (!lp_solved(nodelp) || z >= cutoff) break;
        const int32_t R = heurmgr_count_violations(env, mip, nodelp, w->x, tol);
        if (R > 0) {
          // With F0 = 3, up to three violations are tolerated. Rounds 1 to 3 keep the rule;
          // violations left after round 4 switch to rule 2, and any left after round 5 end the
          // dive.
          if (R > F0) break;
          if (rounds <= F0) continue;
          if (m == 2) break;
          m = 2;
          continue;
        }
        double lpobj = z;
        st = heurmgr_try_lp_solution(env, state, mip, nodelp, mipdata, run, 0, 0, &lpobj, &got, nullptr, objective, slot,
                                     1, 11);
        if (st != 0 || got) break;
        // A rejected candidate does not end the dive, but the objective and solve state are read
        // again as the attempt left them.
        z = w->node_obj;
        if (!lp_solved(nodelp) || z >= cutoff) break;
      }
    }
  } catch (const std::bad_alloc &) {
    st = 1001;
  }
  // Success credits the rule drawn at the start, even if rule 2 finished the dive: 0.5 becomes
  // 0.55 after a randomised start and 0.45 after a deterministic one. Failed dives, and starts
  // with at most one infeasibility, teach nothing.
  if (got && F0 > 1 && p > 1e-10) p = m0 == 1 ? 1.1 * p : 0.9 * p;
  detmt_charge(env, work);
  // The node is passed only if it was packed here. An earlier error goes in as the status and
  // comes back unchanged, even when the restore succeeds.
  if (packed || touched)
    st = heurmgr_restorelp(env, mip, state, nodelp, mipdata, run, ctype, mip->lpdata->sos, nullptr,
                           packed ? node : nullptr, 0, st);
  rs.rand_rule_prob = p;
  if (found != nullptr) *found = got;
  if (!got && objective != nullptr) *objective = 1e75;
  --w->heur_depth;
  return st;
}
