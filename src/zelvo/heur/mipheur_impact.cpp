// Propagation-impact fixing (heuristic code 43).
#include "zelvo/heur/mipheur_impact.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <numeric>
#include <vector>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/heur/heur_sized.h"
#include "zelvo/heur/heurmgr.h"
#include "zelvo/heur/mipheur2_fixprop.h"
#include "zelvo/heur/mipheur2_prop.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/miprunctx.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/query.h"
#include "zelvo/runtime/detmt.h"

namespace {

constexpr double kZero = 1e-10;
constexpr double kInf = 1e20;
constexpr int64_t kSubmipNodes = 500;

// Minimum and maximum activity of every row over the bounds with the
// number of infinite contributions of each.
struct Activity {
  std::vector<double> lo, hi;
  std::vector<int32_t> lo_inf, hi_inf;
};

void activities(const HeurProp &p, const double *lb, const double *ub, Activity *a) {
  a->lo.assign(size_t(p.m), 0.0);
  a->hi.assign(size_t(p.m), 0.0);
  a->lo_inf.assign(size_t(p.m), 0);
  a->hi_inf.assign(size_t(p.m), 0);
  for (int32_t i = 0; i < p.m; ++i)
    for (int64_t k = p.rowbeg[i]; k < p.rowend[i]; ++k) {
      const int32_t j = p.rowind[k];
      const double v = p.rowval[k];
      const double minb = v > 0 ? lb[j] : ub[j], maxb = v > 0 ? ub[j] : lb[j];
      if (std::fabs(minb) >= kInf) ++a->lo_inf[size_t(i)];
      else a->lo[size_t(i)] += v * minb;
      if (std::fabs(maxb) >= kInf) ++a->hi_inf[size_t(i)];
      else a->hi[size_t(i)] += v * maxb;
    }
}

}  // namespace

int mipheur_impact_fixing(ZLVENV *env, MipSearchState *state, ZLVLP *mip, ZLVLP *nodelp, MipData *mipdata,
                          MipRunContext *run, MipNode *node, int32_t mask, void *pass_through, int source,
                          int32_t slot, int *found, double *objective) {
  MipWorkerContext *w = mipdata != nullptr ? mipdata->worker : nullptr;
  if (env == nullptr || state == nullptr || mip == nullptr || nodelp == nullptr || w == nullptr) return 1004;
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
  std::vector<double> lb, ub, out;
  if (!heur_sized(size_t(n), lb, ub, out)) {
    --w->heur_depth;
    return 1001;
  }
  HeurProp prop{};
  BoundTrail trail{};
  ZLVENV *child = nullptr;
  bool packed = false;
  uint64_t work = 0;
  int st = 0;
  // The fixing's work arrays throw when memory runs out; the node LP is
  // restored below all the same.
  try {
    [&]() {
      if ((st = query_getlb(env, nodelp, lb.data(), 0, n - 1)) != 0 || (st = query_getub(env, nodelp, ub.data(), 0, n - 1)) != 0)
        return;
      if (node != nullptr) {
        if ((st = heurmgr_packnode_norms(env, mip, nodelp, mipdata, node, 1)) != 0) return;
        packed = true;
      }
      const int ps = mipheur2_prop_create_search(env, &prop, mip, state, lb.data(), ub.data(), &trail);
      if (ps == 1004) return;  // no row-wise copy: nothing to propagate over
      if ((st = ps) != 0) return;
      mipheur2_init_activities(env, &prop);
      // The node's own consequences first.
      int32_t fixed_before = 0, fixed_after = 0;
      for (int32_t j = 0; j < n; ++j) fixed_before += ctype[j] != 'C' && lb[size_t(j)] == ub[size_t(j)];
      mipheur2_queue_all_rows(&prop);
      int32_t status = mipheur2_propagate(env, &prop, 1e75, w->int_tol, &trail, nullptr);
      trail.count = 0;
      for (int32_t j = 0; j < n; ++j) fixed_after += ctype[j] != 'C' && lb[size_t(j)] == ub[size_t(j)];
      const int32_t prop_fixings = fixed_after - fixed_before;
      if (status != kPropFeasible) return;
      // Impact counts over the MIP's own bounds.
      std::vector<double> glb(static_cast<size_t>(n)), gub(glb);
      for (int32_t j = 0; j < n; ++j) query_unscaled_bounds(mip->lpdata, j, &glb[size_t(j)], &gub[size_t(j)]);
      Activity act;
      activities(prop, glb.data(), gub.data(), &act);
      std::vector<double> U(static_cast<size_t>(n), 1.0), D(U);
      bool all_binary = true;
      std::vector<int32_t> first;
      for (int32_t j = 0; j < n; ++j) {
        all_binary = all_binary && ctype[j] == 'B';
        if (ctype[j] != 'B') continue;
        if (!(gub[size_t(j)] - glb[size_t(j)] > kZero)) {
          U[size_t(j)] = D[size_t(j)] = 0.0;
          continue;
        }
        for (int64_t k = prop.colbeg[j]; k < prop.colbeg[j + 1]; ++k) {
          const int32_t r = prop.colrow[k];
          const double a = prop.colval[k];
          const double len = double(prop.rowend[r] - prop.rowbeg[r]);
          const char s = prop.sense[r];
          const double b = prop.rhs[r];
          if ((s == 'L' || s == 'E') && act.lo_inf[size_t(r)] == 0) {
            if (a > 0 && act.lo[size_t(r)] + a >= b - 1e-13) U[size_t(j)] += len - 1;
            if (a < 0 && act.lo[size_t(r)] - a >= b - 1e-13) D[size_t(j)] += len - 1;
          }
          if ((s == 'E' || s == 'G') && act.hi_inf[size_t(r)] == 0) {
            if (a < 0 && act.hi[size_t(r)] + a <= b + 1e-13) U[size_t(j)] += len - 1;
            if (a > 0 && act.hi[size_t(r)] - a <= b + 1e-13) D[size_t(j)] += len - 1;
          }
        }
        work += uint64_t(prop.colbeg[j + 1] - prop.colbeg[j]);
        if (U[size_t(j)] * D[size_t(j)] > 64) first.push_back(j);
      }
      if (first.empty()) return;
      auto key = [&](int32_t j) { return U[size_t(j)] * D[size_t(j)]; };
      auto nnz = [&](int32_t j) { return prop.colbeg[j + 1] - prop.colbeg[j]; };
      std::stable_sort(first.begin(), first.end(), [&](int32_t a, int32_t b) { return key(a) > key(b); });
      int32_t F = 1;
      while (F < int32_t(first.size()) && key(first[size_t(F - 1)]) <= 1.5 * key(first[size_t(F)])) ++F;
      int32_t fixings = 0, dive = 0;
      // One literal per dive call: up fixes the binary to 1.
      auto dive_over = [&](const std::vector<int32_t> &cands, int32_t budget, bool towards_more) -> int {
        for (int32_t j : cands) {
          if (dive != 0 || fixings >= budget) break;
          const double u = U[size_t(j)], d = D[size_t(j)];
          if (u == d || !(lb[size_t(j)] < ub[size_t(j)])) continue;
          const bool up = towards_more ? u > d : u < d;
          const int32_t item = up ? 2 * n + j : n + j;
          const int r = mipheur2_fix_and_propagate(env, mipdata, state, &prop, w->x, 1e75, 1, &item, budget, &trail,
                                                   &fixings, &dive, kFixCountFixed);
          if (r != 0) return r;
        }
        return 0;
      };
      auto rebuild = [&](bool by_nnz) {
        std::vector<int32_t> c;
        for (int32_t j = 0; j < n; ++j)
          if (ctype[j] == 'B' && lb[size_t(j)] < ub[size_t(j)] && (U[size_t(j)] > 1 || D[size_t(j)] > 1)) c.push_back(j);
        if (by_nnz) std::stable_sort(c.begin(), c.end(), [&](int32_t a, int32_t b) { return nnz(a) < nnz(b); });
        else std::stable_sort(c.begin(), c.end(), [&](int32_t a, int32_t b) { return key(a) > key(b); });
        work += c.size();
        return c;
      };
      const double* point = nullptr;
      auto complete = [&]() -> bool {
        int infeasible = 0;
        st = mipheur2_solve_submip(env, &child, lb.data(), ub.data(), mip, kSubmipNodes, out.data(), &point, &infeasible);
        return st == 0 && infeasible == 0;
      };
      for (int pass = 1; pass <= 5 && point == nullptr; ++pass) {
        int r = 0;
        switch (pass) {
          case 1: {
            const int32_t consider = 3 * F / 5;
            std::vector<int32_t> c(first.begin(), first.begin() + std::min<size_t>(size_t(consider), first.size()));
            r = dive_over(c, 3 * F / 4, true);
            break;
          }
          case 2: r = dive_over(rebuild(true), n / 2, true); break;
          case 3: r = dive_over(rebuild(false), int32_t(0.6 * n), false); break;
          case 4: r = dive_over(rebuild(true), int32_t(0.8 * n), false); break;
          default: r = dive_over(rebuild(true), int32_t(0.9 * n), true); break;
        }
        if (r != 0) {
          st = r;
          return;
        }
        if (dive != kPropFeasible && all_binary) return;
        if (pass <= 4) {
          if ((mask & (1 << (pass - 1))) != 0 && !complete()) return;
        } else {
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
