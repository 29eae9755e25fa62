// Propagation-impact fixing (heuristic code 43).
#include "zelvo/heur/mipheur_impact.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/heur/heurmgr.h"
#include "zelvo/heur/mipheur2_fixprop.h"
#include "zelvo/heur/mipheur2_prop.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/miprunctx.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/model/constraints_buf.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/query.h"
#include "zelvo/runtime/detmt.h"

namespace {

// Scores each binary by how many other row entries become forced when it goes to 1 (U) or to 0
// (D), then fixes binaries in up to five passes and has a sub-MIP fill in what is left. The node's
// bounds are propagated first; after that the passes share lb, ub, the trail and the fixing count,
// so each builds on the one before. The first point from the sub-MIP ends the passes and goes to
// the fix-and-solve LP, which sets got and obj. The steps run inside a lambda, so an early return
// still reaches the clean-up below it.
constexpr double kZero = 1e-10;
constexpr double kInf = 1e20;
constexpr int64_t kSubmipNodes = 500;

// Zeroed work arrays of the environment's allocator hold one entry at
// least, so that none is null when allocated.
size_t at_least_one(int32_t n) { return size_t(std::max(n, 1)); }

// Minimum and maximum activity of every row over the bounds with the
// number of infinite contributions of each.
struct Activity {
  GcBuf<double> lo, hi;
  GcBuf<int32_t> lo_inf, hi_inf;
  Activity(ZLVENV *env, int32_t m)
      : lo(env, at_least_one(m)), hi(env, at_least_one(m)), lo_inf(env, at_least_one(m)),
        hi_inf(env, at_least_one(m)) {}
  bool ok() const { return lo.p != nullptr && hi.p != nullptr && lo_inf.p != nullptr && hi_inf.p != nullptr; }
};

// Adds onto the arrays, so it relies on their being zeroed. Infinite bounds are counted rather
// than summed, because a sum holding 1e20 would lose the finite part. For the row 2x - 3y with x
// in [0, 4] and y in [1, 1e20], lo stays 0 with lo_inf = 1, while hi = 8 - 3 = 5 with hi_inf = 0.
void activities(const HeurProp &p, const double *lb, const double *ub, Activity *a) {
  for (int32_t i = 0; i < p.m; ++i)
    for (int64_t k = p.rowbeg[i]; k < p.rowend[i]; ++k) {
      const int32_t j = p.rowind[k];
      const double v = p.rowval[k];
      const double minb = v > 0 ? lb[j] : ub[j], maxb = v > 0 ? ub[j] : lb[j];
      if (std::fabs(minb) >= kInf) ++a->lo_inf[i];
      else a->lo[i] += v * minb;
      if (std::fabs(maxb) >= kInf) ++a->hi_inf[i];
      else a->hi[i] += v * maxb;
    }
}

}  // namespace

int mipheur_impact_fixing(ZLVENV *env, MipSearchState *state, ZLVLP *mip, ZLVLP *nodelp, MipData *mipdata,
                          MipRunContext *run, MipNode *node, int32_t mask, void *pass_through, int source,
                          int32_t slot, int *found, double *objective) {
  MipWorkerContext *w = mipdata != nullptr ? mipdata->worker : nullptr;
  if (env == nullptr || state == nullptr || mip == nullptr || nodelp == nullptr || w == nullptr) return 1004;
  // Every return from here on has to take the depth down again by hand; the lambda below keeps its
  // own returns away from that duty. The parameter exit just after this also leaves *found and
  // *objective as the caller set them.
  ++w->heur_depth;
  if (zlvparams_int_or(env, 2142, 1) == 0) {
    --w->heur_depth;
    return 0;
  }
  int got = 0;
  double obj = 1e75;
  // A run that goes on answers for itself, also when it fails.
  if (found != nullptr) *found = 0;
  if (objective != nullptr) *objective = 1e75;
  const int32_t n = mip->lpdata->cols;
  if (n != nodelp->lpdata->cols || !mipheur2_prop_covers(mip, state) || n == 0) {
    --w->heur_depth;
    return 0;
  }
  const char *ctype = mip->lpdata->ctype;
  GcBuf<double> lb(env, at_least_one(n)), ub(env, at_least_one(n)), out(env, at_least_one(n));
  if (lb.p == nullptr || ub.p == nullptr || out.p == nullptr) {
    --w->heur_depth;
    return 1001;
  }
  HeurProp prop{};
  BoundTrail trail{};
  ZLVENV *child = nullptr;
  bool packed = false;
  uint64_t work = 0;
  int st = 0;
  // The node LP is restored below whatever ends the fixing, a callee's
  // failed allocation included.
  try {
    [&]() {
      if ((st = query_getlb(env, nodelp, lb.p, 0, n - 1)) != 0 || (st = query_getub(env, nodelp, ub.p, 0, n - 1)) != 0)
        return;
      if (node != nullptr) {
        if ((st = heurmgr_packnode_norms(env, mip, nodelp, mipdata, node, 1)) != 0) return;
        packed = true;
      }
      const int ps = mipheur2_prop_create_search(env, &prop, mip, state, lb.p, ub.p, &trail);
      if (ps == 1004) return;  // no row-wise copy: nothing to propagate over
      if ((st = ps) != 0) return;
      mipheur2_init_activities(env, &prop);
      // The node's own consequences first.
      int32_t fixed_before = 0, fixed_after = 0;
      // Propagation tightens lb and ub in place, so counting the fixed non-continuous columns
      // before and after gives the fixings the node implies by itself. They count towards the
      // threshold of pass 5 but not towards the budgets of the passes.
      for (int32_t j = 0; j < n; ++j) fixed_before += ctype[j] != 'C' && lb[j] == ub[j];
      mipheur2_queue_all_rows(&prop);
      int32_t status = mipheur2_propagate(env, &prop, 1e75, w->int_tol, &trail, nullptr);
      // Emptying the trail makes the node's own deductions the base state: what the dive calls
      // record afterwards starts from here.
      trail.count = 0;
      for (int32_t j = 0; j < n; ++j) fixed_after += ctype[j] != 'C' && lb[j] == ub[j];
      const int32_t prop_fixings = fixed_after - fixed_before;
      if (status != kPropFeasible) return;
      // The MIP's own bounds, the up and down impacts, the first
      // candidates and the candidate lists of the later passes.
      const size_t cols = at_least_one(n);
      GcBuf<double> glb(env, cols), gub(env, cols), U(env, cols), D(env, cols);
      GcBuf<int32_t> first(env, cols), cands(env, cols);
      Activity act(env, prop.m);
      if (glb.p == nullptr || gub.p == nullptr || U.p == nullptr || D.p == nullptr || first.p == nullptr ||
          cands.p == nullptr || !act.ok()) {
        st = 1001;
        return;
      }
      // Impacts are measured from the MIP's bounds, not the node's. A column the node has already
      // fixed can therefore score high and enter first; dive_over skips it by looking at lb and
      // ub.
      for (int32_t j = 0; j < n; ++j) query_unscaled_bounds(mip->lpdata, j, &glb[j], &gub[j]);
      activities(prop, glb.p, gub.p, &act);
      // Both scores start at 1, so a binary that propagates in one direction only keeps a non-zero
      // product U * D.
      std::fill(U.p, U.p + n, 1.0);
      std::fill(D.p, D.p + n, 1.0);
      bool all_binary = true;
      int32_t nfirst = 0;
      for (int32_t j = 0; j < n; ++j) {
        all_binary = all_binary && ctype[j] == 'B';
        if (ctype[j] != 'B') continue;
        if (!(gub[j] - glb[j] > kZero)) {
          U[j] = D[j] = 0.0;
          continue;
        }
        for (int64_t k = prop.colbeg[j]; k < prop.colbeg[j + 1]; ++k) {
          const int32_t r = prop.colrow[k];
          const double a = prop.colval[k];
          const double len = double(prop.rowend[r] - prop.rowbeg[r]);
          const char s = prop.sense[r];
          const double b = prop.rhs[r];
          // A row forces its other entries once fixing j brings its extreme activity to the
          // right-hand side. In x1 + ... + x10 <= 1 over binaries lo is 0, so raising x1 gives 0 +
          // 1 >= 1 and U grows by 9, while D gains nothing. An infinite contribution rules the
          // test out, since the sum in lo is then not the row's minimum.
          if ((s == 'L' || s == 'E') && act.lo_inf[r] == 0) {
            if (a > 0 && act.lo[r] + a >= b - 1e-13) U[j] += len - 1;
            if (a < 0 && act.lo[r] - a >= b - 1e-13) D[j] += len - 1;
          }
          if ((s == 'E' || s == 'G') && act.hi_inf[r] == 0) {
            if (a < 0 && act.hi[r] + a <= b + 1e-13) U[j] += len - 1;
            if (a > 0 && act.hi[r] - a <= b + 1e-13) D[j] += len - 1;
          }
        }
        work += uint64_t(prop.colbeg[j + 1] - prop.colbeg[j]);
        // With rows of ten binaries as above, seven rows give U = 64 and D = 1, which is not
        // enough; the eighth makes U = 73 and the column a first candidate.
        if (U[j] * D[j] > 64) first[nfirst++] = j;
      }
      if (nfirst == 0) return;
      auto key = [&](int32_t j) { return U[j] * D[j]; };
      auto nnz = [&](int32_t j) { return prop.colbeg[j + 1] - prop.colbeg[j]; };
      // The lists are built in column order and ties keep it: the order of
      // a stable sort, without the buffer one takes.
      std::sort(first.p, first.p + nfirst,
                [&](int32_t a, int32_t b) { return key(a) > key(b) || (key(a) == key(b) && a < b); });
      // F is the length of the leading group of candidates whose keys fall by a factor of at most
      // 1.5 from one to the next. Keys 900, 700, 300, 290 give F = 2, because 700 > 1.5 * 300.
      int32_t F = 1;
      while (F < nfirst && key(first[F - 1]) <= 1.5 * key(first[F])) ++F;
      int32_t fixings = 0, dive = 0;
      // One literal per dive call: up fixes the binary to 1.
      auto dive_over = [&](const int32_t *list, int32_t count, int32_t budget, bool towards_more) -> int {
        // The budget is compared with the fixings of all passes so far, those made by propagation
        // included. A non-zero dive stops the loop, and as nothing resets it, later passes then
        // fix nothing more. Columns with equal scores are skipped, having no preferred direction.
        for (int32_t t = 0; t < count; ++t) {
          const int32_t j = list[t];
          if (dive != 0 || fixings >= budget) break;
          const double u = U[j], d = D[j];
          if (u == d || !(lb[j] < ub[j])) continue;
          const bool up = towards_more ? u > d : u < d;
          const int32_t item = up ? 2 * n + j : n + j;
          const int r = mipheur2_fix_and_propagate(env, mipdata, state, &prop, w->x, 1e75, 1, &item, budget, &trail,
                                                   &fixings, &dive, kFixCountFixed);
          if (r != 0) return r;
        }
        return 0;
      };
      // The candidates of a later pass into cands; their count.
      auto rebuild = [&](bool by_nnz) {
        int32_t c = 0;
        for (int32_t j = 0; j < n; ++j)
          if (ctype[j] == 'B' && lb[j] < ub[j] && (U[j] > 1 || D[j] > 1)) cands[c++] = j;
        if (by_nnz)
          std::sort(cands.p, cands.p + c,
                    [&](int32_t a, int32_t b) { return nnz(a) < nnz(b) || (nnz(a) == nnz(b) && a < b); });
        else
          std::sort(cands.p, cands.p + c,
                    [&](int32_t a, int32_t b) { return key(a) > key(b) || (key(a) == key(b) && a < b); });
        work += uint64_t(c);
        return c;
      };
      const double* point = nullptr;
      auto complete = [&]() -> bool {
        // True means only that the sub-MIP did not fail and did not prove infeasibility. The point
        // may still be null, in which case the next pass fixes more and tries again.
        int infeasible = 0;
        st = mipheur2_solve_submip(env, &child, lb.p, ub.p, mip, kSubmipNodes, out.p, &point, &infeasible);
        return st == 0 && infeasible == 0;
      };
      for (int pass = 1; pass <= 5 && point == nullptr; ++pass) {
        int r = 0;
        switch (pass) {
          case 1: {
            // For F = 10 this looks at 6 candidates with a budget of 7 fixings. For F = 1 both
            // values are 0, so pass 1 fixes nothing.
            const int32_t consider = 3 * F / 5;
            r = dive_over(first.p, std::min(consider, nfirst), 3 * F / 4, true);
            break;
          }
          case 2: r = dive_over(cands.p, rebuild(true), n / 2, true); break;
          case 3: r = dive_over(cands.p, rebuild(false), int32_t(0.6 * n), false); break;
          case 4: r = dive_over(cands.p, rebuild(true), int32_t(0.8 * n), false); break;
          default: r = dive_over(cands.p, rebuild(true), int32_t(0.9 * n), true); break;
        }
        if (r != 0) {
          st = r;
          return;
        }
        if (dive != kPropFeasible && all_binary) return;
        if (pass <= 4) {
          // With mask 0 the first four passes only fix, and the sub-MIP runs after pass 5 alone.
          if ((mask & (1 << (pass - 1))) != 0 && !complete()) return;
        } else {
          // For n = 100 at least 76 columns must be fixed, by the node's propagation and the
          // passes together, before the last sub-MIP is worth its cost.
          if (prop_fixings + fixings <= 3 * n / 4 || !complete()) return;
        }
      }
      if (point == nullptr) return;
      st = heurmgr_fix_and_solve_lp(env, state, mip, nodelp, mipdata, run, point, 0, 0, pass_through, nullptr, &got,
                                    nullptr, &obj, slot, 1, source);
    }();
  } catch (const std::bad_alloc &) {
    st = 1001;
  }
  detmt_charge(env, work);
  // prop and child start out empty, so these tests tell how far the lambda came before it returned
  // or threw.
  if (prop.block != nullptr) mipheur2_prop_free(env, &prop, &trail);
  if (child != nullptr) mip_childenv_close(env, &child);
  // Only a packed node is restored; without one the node LP keeps the
  // fixings of the fix-and-solve LP.
  if (packed)
    st = heurmgr_restorelp(env, mip, state, nodelp, mipdata, run, ctype, mip->lpdata->sos, nullptr, node, 0, st);
  if (found != nullptr) *found = got;
  if (objective != nullptr) *objective = got ? obj : 1e75;
  --w->heur_depth;
  return st;
}

int mipheur_impact_code43(const HeurCall *c, int *found, double *objective) {
  const int32_t mask = c->options != nullptr ? *static_cast<const int32_t *>(c->options) : 0;
  return mipheur_impact_fixing(c->env, c->state, c->mip, c->nodelp, c->mipdata, c->run, c->node, mask, nullptr, 14,
                               c->slot, found, objective);
}
