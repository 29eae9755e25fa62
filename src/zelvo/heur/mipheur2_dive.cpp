// The LP dive family (codes 3 to 6) and the start state of the propagation
// dives.
#include "zelvo/heur/mipheur2_dive.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <numeric>
#include <vector>

#include "zelvo/env/env.h"
#include "zelvo/env/limits.h"
#include "zelvo/heur/heur_sized.h"
#include "zelvo/heur/heurmgr.h"
#include "zelvo/heur/mipheur2_fixprop.h"
#include "zelvo/heur/mipheur2_prop.h"
#include "zelvo/heur/mipheur2_round.h"
#include "zelvo/mip/mipbbsos.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipinfeas.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipslvlp.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/miprcfix.h"
#include "zelvo/mip/miputil.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/mip/mipivar_link.h"
#include "zelvo/mipstruct/mipinf.h"
#include "zelvo/mipstruct/mipminip.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/query.h"
#include "zelvo/model/solution.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/simplex/price.h"

namespace {

constexpr double kBig = 2.1e9;
constexpr int32_t kUnlimited = 2100000000;
constexpr int32_t kMaxSteps = 20;

bool lp_solved(const ZLVLP *lp) { return ouris_has_basis(lp) != 0 && (lp->solstat == 1 || lp->solstat == 5); }

// The objective's minimum over the dive bounds plus its constant; -1e20
// when a contribution is unbounded.
double objective_minimum(const HeurProp *p) {
  double lo = p->objoff;
  for (int32_t k = 0; k < p->objlen; ++k) {
    const int32_t j = p->objind[k];
    const double a = p->objval[k];
    const double b = a > 0 ? p->lb[j] : p->ub[j];
    if (std::fabs(b) >= 1e20) return -1e20;
    lo += a * b;
  }
  return lo;
}

// Shuffles v with the worker's generator: position i swaps with the draw's
// 31-bit integer modulo i + 1, from the last position down to the first
// (whose draw swaps nothing but advances the generator).
void shuffle(MipWorkerContext *w, std::vector<int32_t> &v) {
  uint64_t s = w->random.state;
  for (size_t i = v.size(); i-- > 0;) {
    s = s * 6364136223846793005ULL + 1442695040888963407ULL;
    const size_t r = size_t(((s >> 32) & 0x7fffffff) % uint64_t(i + 1));
    std::swap(v[i], v[r]);
  }
  w->random.state = s;
}

struct Dive {
  ZLVENV *env;
  MipSearchState *state;
  ZLVLP *mip;
  ZLVLP *nodelp;
  MipData *mipdata;
  MipWorkerContext *w;
  const char *ctype;
  HeurProp *prop;
  BoundTrail *trail;
  std::vector<double> score;
  std::vector<int32_t> items;
  int32_t fixings = 0;
  uint64_t work = 0;

  int fix_and_propagate(double c, int32_t limit, int32_t count, int32_t *status) {
    return mipheur2_fix_and_propagate(env, mipdata, state, prop, w->x, c, count, items.data(), limit, trail,
                                      &fixings, status, 0);
  }

  int fractional_step(double c, double g, int32_t limit, int32_t *status) {
    return mipheur2_fractional_step(env, nodelp, mipdata, ctype, state, prop, c, g, limit, score.data(), trail,
                                    &fixings, status, &work);
  }

  // Without a basis or primal values: the clique pass (variant 0), then
  // the open columns at integral LP values and then all open columns, each
  // list in a random order, rounded to the nearer value.
  int random_step(double c, int32_t limit, int variant, int32_t *status) {
    const int32_t n = prop->n;
    const double rho = w->int_tol;
    double *x = w->x;
    int st = solution_getx(env, nodelp, x, 0, n - 1);
    if (st != 0) return st;
    if (variant == 0 && *status == 0 && fixings < limit)
      mipheur2_clique_fixing(env, mipdata, state, prop, x, c, limit, trail, &fixings, status);
    std::vector<int32_t> list;
    for (int pass = 0; pass < 2; ++pass) {
      if (*status != 0 || fixings >= limit) break;
      list.clear();
      for (int32_t j = 0; j < n; ++j)
        if (ctype[j] != 'C' && prop->lb[j] != prop->ub[j] && (pass == 1 || x[j] - std::floor(x[j] + rho) < rho))
          list.push_back(j);
      shuffle(w, list);
      std::copy(list.begin(), list.end(), items.begin());
      work += 3 * uint64_t(n);
      if ((st = fix_and_propagate(c, limit, int32_t(list.size()), status)) != 0) return st;
    }
    if (*status == 0 && objective_minimum(prop) >= c) *status = kPropCutoff;
    return 0;
  }
};

// Infeasibilities of the node LP point: fractional integer columns plus
// infeasible sets, and violated indicator constraints.
void count_infeasible(ZLVENV *env, ZLVLP *mip, ZLVLP *nodelp, const double *x, double tol, int32_t *fracsos,
                      int32_t *ind) {
  int32_t ni = 0;
  if (mip->lpdata->indset != nullptr && mip->lpdata->indset->count > 0)
    mipivar_link->mipivar_count_violated(env, nodelp, mip->lpdata->indset, x, &ni);
  *fracsos = heurmgr_count_infeasible(env, mip, nodelp, x, tol);
  *ind = ni;
}

}  // namespace

int mipheur2_fractional_step(ZLVENV *env, ZLVLP *nodelp, MipData *mipdata, const char *ctype,
                              MipSearchState *state, HeurProp *prop, double c, double g, int32_t limit,
                              double *score, BoundTrail *trail, int32_t *fixings, int32_t *status, uint64_t *work) {
  MipWorkerContext *w = mipdata != nullptr ? mipdata->worker : nullptr;
  if (env == nullptr || nodelp == nullptr || w == nullptr || prop == nullptr || ctype == nullptr ||
      score == nullptr || fixings == nullptr || status == nullptr || prop->n != nodelp->lpdata->cols)
    return 1004;
  const int32_t n = prop->n;
  if (n == 0) return 0;
  const double rho = w->int_tol;
  double *x = w->x;
  int st = solution_getx(env, nodelp, x, 0, n - 1);
  // The scores: each nonbasic column's reduced cost with what its move
  // forces on other columns through the cliques and implications.
  if (st == 0) st = miprcfix_reducedcosts(env, nodelp, state, w, ctype, score, nullptr, nullptr);
  if (st != 0) return st;
  const int32_t *cstat = nodelp->solution != nullptr ? solution_colstat(nodelp->solution) : nullptr;
  auto nonbasic = [&](int32_t j) { return cstat != nullptr && (cstat[j] == 0 || cstat[j] == 2); };
  double *lb = prop->lb, *ub = prop->ub;
  if (g < kBig) {
    for (int32_t j = 0; j < n; ++j) {
      if (ctype[j] == 'C' || !nonbasic(j) || !(lb[j] < ub[j]) || score[j] < g) continue;
      const double v = std::trunc(std::floor(x[j] + rho));
      if (std::fabs(lb[j] - v) > rho) {
        const double old = lb[j];
        lb[j] = v;
        mipheur2_bound_changed(prop, j, 'L', v, v - old);
      }
      if (std::fabs(ub[j] - v) > rho) {
        const double old = ub[j];
        ub[j] = v;
        mipheur2_bound_changed(prop, j, 'U', v, v - old);
      }
      ++*fixings;
    }
  }
  auto candidate = [&](int32_t j) { return ctype[j] != 'C' && ub[j] - lb[j] > 1e-10 && std::fabs(x[j]) < kBig; };
  auto frac = [&](int32_t j) { return std::fabs(x[j] - std::floor(x[j] + rho)); };
  double fmin = 1.0, fmax = 0.0;
  for (int32_t j = 0; j < n; ++j) {
    if (!candidate(j)) continue;
    const double f = frac(j);
    if (f > rho) {
      fmin = std::min(fmin, f);
      fmax = std::max(fmax, f);
    }
  }
  std::vector<int32_t> items;
  std::vector<double> keys;
  items.reserve(size_t(n));
  keys.reserve(size_t(n));
  for (int32_t j = 0; j < n; ++j) {
    if (!candidate(j)) continue;
    const double f = frac(j);
    if (f > rho && f <= fmin + 1e-5) {
      items.push_back(n + j);
      keys.push_back(-1e75);
    } else if (f > rho && f >= fmax - 1e-5) {
      items.push_back(2 * n + j);
      keys.push_back(-1e75);
    }
  }
  for (int32_t j = 0; j < n; ++j) {
    if (!candidate(j)) continue;
    if (frac(j) < rho && std::fabs(x[j]) > rho) {
      items.push_back(j);
      keys.push_back(-score[j]);
    }
  }
  const int32_t k = int32_t(items.size());
  std::vector<int32_t> perm(static_cast<size_t>(k));
  std::iota(perm.begin(), perm.end(), 0);
  std::stable_sort(perm.begin(), perm.end(), [&](int32_t a, int32_t b) { return keys[size_t(a)] < keys[size_t(b)]; });
  std::vector<int32_t> sorted(static_cast<size_t>(k));
  for (int32_t q = 0; q < k; ++q) sorted[size_t(q)] = items[size_t(perm[size_t(q)])];
  const uint64_t done = 6 * uint64_t(n) + 2 * uint64_t(k);
  if (work != nullptr) *work += done;
  else detmt_charge(env, done);
  if ((st = mipheur2_fix_and_propagate(env, mipdata, state, prop, x, c, k, sorted.data(), limit, trail, fixings,
                                       status, 0)) != 0)
    return st;
  if (*status == 0 && objective_minimum(prop) >= c) *status = kPropCutoff;
  return 0;
}

int mipheur2_dive_init(ZLVENV *env, ZLVLP *nodelp, MipSearchState *state, MipWorkerContext *w, HeurProp *prop,
                       double *x, double rho, int mode) {
  const int32_t n = prop->n;
  if (n == 0) {
    mipheur2_init_activities(env, prop);
    return 0;
  }
  int st = 0;
  if (x != nullptr && (st = solution_getx(env, nodelp, x, 0, n - 1)) != 0) return st;
  double *lb = prop->lb, *ub = prop->ub;
  // The bounds of the current node: the node LP's, integer bounds rounded,
  // within the global bounds and the node's own tightenings.
  if ((st = mipminip_get_node_bounds(env, state, nodelp, w, prop->ctype, mipminip_current_node_id(w), lb, ub, nullptr,
                                     0, n - 1, nullptr)) != 0)
    return st;
  for (int32_t j = 0; j < n; ++j) {
    if (lb[j] <= -kBig && ub[j] > -kBig) lb[j] = -kBig;
    if (ub[j] >= kBig && lb[j] < kBig) ub[j] = kBig;
  }
  if (x != nullptr && mode != 1 && mode != 3 && prop->ctype != nullptr) {
    for (int32_t j = 0; j < n; ++j) {
      if (prop->ctype[j] != 'I' || ub[j] - lb[j] < 1.0) continue;
      const double v = x[j];
      double h;
      if (v > kBig) h = 2100000000.0;
      else if (v > ub[j]) h = ub[j];
      else if (v < -kBig) h = -2100000000.0;
      else if (v < lb[j]) h = lb[j];
      else h = std::trunc(std::floor(v + rho));
      // Keep the two values inside the node's domain.
      h = std::min(std::max(h, lb[j]), ub[j]);
      if (h != ub[j]) {
        lb[j] = h;
        ub[j] = h + 1.0;
      } else {
        lb[j] = h - 1.0;
      }
    }
  }
  mipheur2_init_activities(env, prop);
  detmt_charge(env, 4 * uint64_t(n));
  return 0;
}

int mipheur2_dive(ZLVENV *env, MipSearchState *state, ZLVLP *mip, ZLVLP *nodelp, MipData *mipdata, MipRunContext *run,
                  MipNode *node, int *found, double *objective, int variant, int32_t slot) {
  if (found != nullptr) *found = 0;
  if (objective != nullptr) *objective = 1e75;
  MipWorkerContext *w = mipdata != nullptr ? mipdata->worker : nullptr;
  if (env == nullptr || state == nullptr || mip == nullptr || nodelp == nullptr || w == nullptr ||
      state->incumbent == nullptr || found == nullptr || objective == nullptr || variant < 0 || variant > 3)
    return 1004;
  const int32_t n = mip->lpdata->cols;
  // The propagation covers the linear rows and the cones only.
  if (n != nodelp->lpdata->cols || n == 0 || !mipheur2_prop_covers(mip, state)) return 0;
  std::vector<double> lb, ub;
  if (!heur_sized(size_t(n), lb, ub)) return 1001;
  ++w->heur_depth;
  const char *ctype = mip->lpdata->ctype;
  const double rho = w->int_tol;
  HeurProp prop{};
  BoundTrail trail{};
  Dive d{env, state, mip, nodelp, mipdata, w, ctype, &prop, &trail, {}, {}};
  bool packed = false, touched = false;
  // The node's objective value as the caller has it; the dive's LP values
  // do not outlive the restore.
  const double node_obj = w->node_obj;
  int st = 0;
  // The dive's work arrays throw when memory runs out; the node LP is
  // restored below all the same.
  try {
    [&]() {
      NodeLpOutcome out{0, -1};
      int64_t its = 0, ticks = 0;
      double z = 1e75;
      st = mipslvlp_solvenodelp(env, state, nodelp, mipdata, run, ctype, w->node_alg, &out, &its, &ticks, &z, w->x);
      if (st != 0 || !lp_solved(nodelp)) return;
      // The reference point of proof cuts: the latest solved LP point.
      std::vector<double> xref(w->x, w->x + n);
      int32_t fs = 0, ni = 0;
      count_infeasible(env, mip, nodelp, w->x, rho, &fs, &ni);
      const int32_t M = fs + ni;
      if (node != nullptr) {
        if ((st = heurmgr_packnode_norms(env, mip, nodelp, mipdata, node, 1)) != 0) return;
        packed = true;
      }
      // Without the search's row-wise copy there is nothing to propagate over.
      const int ps = mipheur2_prop_create_search(env, &prop, mip, state, lb.data(), ub.data(), &trail);
      if (ps == 1004) return;
      if ((st = ps) != 0) return;
      d.score.assign(size_t(n), 0.0);
      d.items.assign(size_t(3 * n), 0);
      if ((st = mipheur2_dive_init(env, nodelp, state, w, &prop, w->x, rho, variant)) != 0) return;
      int32_t status = 0;
      mipheur2_queue_all_rows(&prop);
      trail.count = 0;
      status = mipheur2_propagate(env, &prop, 1e75, rho, &trail, nullptr);
      trail.count = 0;
      // A conflict at the node's own bounds leaves nothing to dive on.
      if (status != 0) return;
      std::vector<int32_t> bind;
      std::vector<char> bkind;
      std::vector<double> bval;
      int v = variant;
      for (int64_t N = 0;;) {
        int32_t L = v == 1 ? std::max(5, M / 20) : v == 3 ? std::max(10, M / 10) : kUnlimited;
        if (N >= M || N >= kMaxSteps) {
          L = kUnlimited;
          v = 0;
        }
        const double c = mipincum_get_effective_cutoff(state->incumbent);
        const double g = c < 1e75 ? c - z : 1e75;
        d.fixings = 0;
        if (ouris_has_simplex_solution(nodelp) != 0) {
          if (ouris_has_basis(nodelp) != 0 && ouris_has_primal_solution(nodelp) != 0) {
            if (v == 2) st = d.fractional_step(c, g, L, &status);
            else
              st = mipheur2_fixprop_dive(env, nodelp, mipdata, ctype, state, &prop, c, g, L, v, d.score.data(), &trail,
                                         &d.fixings, &status);
          } else {
            st = d.random_step(c, L, v, &status);
          }
        }
        if (st != 0) return;
        ++N;
        ++d.work;
        if (status != 0 || d.fixings <= 0) return;
        // Only complete fixings go to the node LP, in one batch.
        mipheur2_collect_fixings(nodelp, ctype, lb.data(), ub.data(), n, 0.0, bind, bkind, bval);
        d.work += 5 * uint64_t(n) + 3 * uint64_t(bind.size());
        if (!bind.empty()) {
          price_rowcopy_invalidate(env, nodelp);
          miputil_chgbds_lp(env, nodelp, int32_t(bind.size()), bind.data(), bkind.data(), bval.data(), nullptr);
          touched = true;
        }
        // Each re-solve may take at most half of the ticks left.
        st = mipheur2_solve_half_budget(env, state, nodelp, mipdata, run, ctype, w, &z);
        if (st != 0) return;
        if (!lp_solved(nodelp)) {
          const int32_t level = state->cuts.cover_mir;
          const int ls = nodelp->solstat;
          if (level >= 0 && (ls == 3 || (level >= 2 && ouris_status_is_objlimit(nodelp) != 0)))
            st = mipinf_proof_cuts(env, mip, nodelp, xref.data(), run, state, state->cutpool1);
          return;
        }
        std::copy(w->x, w->x + n, xref.begin());
        if (z >= c) return;
        count_infeasible(env, mip, nodelp, w->x, rho, &fs, &ni);
        if (fs + ni == 0) {
          double lpobj = z;
          st = heurmgr_try_lp_solution(env, state, mip, nodelp, mipdata, run, 0, 0, &lpobj, found, nullptr, objective,
                                       slot, 1, 16);
          if (st != 0 || *found != 0 || !lp_solved(nodelp)) return;
          if (z >= mipincum_get_effective_cutoff(state->incumbent)) return;
          continue;
        }
        if ((v == 2 && fs > M) || N > M || N > kMaxSteps) return;
      }
    }();
  } catch (const std::bad_alloc &) {
    st = 1001;
  }
  detmt_charge(env, d.work);
  if (prop.block != nullptr) mipheur2_prop_free(env, &prop, &trail);
  // A dive without a node record packs nothing, but the fixings it sent
  // to the node LP must not stay there: the LP is put back all the same.
  if (packed || touched)
    st = heurmgr_restorelp(env, mip, state, nodelp, mipdata, run, ctype, mip->lpdata->sos, nullptr,
                           packed ? node : nullptr, 0, st);
  if (*found == 0) *objective = 1e75;
  w->node_obj = node_obj;
  --w->heur_depth;
  return st;
}
