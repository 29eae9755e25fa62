// Tightening of a node through the companion LP of its problem's
// quadratic-linearisation record: the optimality system of the problem
// over its model columns, whose first columns are the problem's and whose
// columns pair with a multiplier column each. The node's bounds go into
// the companion, basic presolve, complementarity fixings and integer
// rounding tighten it, an LP solve checks it still has a point, and every
// problem column it forces onto a bound becomes a local cut of the node.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "zelvo/env/env.h"
#include "zelvo/mip/mipbbcut.h"
#include "zelvo/mip/mipcuttype.h"
#include "zelvo/mip/mipcutlist.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/mip/mipqload.h"
#include "zelvo/mipstruct/mipminip.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/load.h"
#include "zelvo/model/query.h"
#include "zelvo/model/solution.h"
#include "zelvo/model/uchange.h"
#include "zelvo/presolve/propagate.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/simplex/stubs.h"

namespace {

// A bound counts as moved off its original value, and a multiplier as
// nonzero, beyond this.
constexpr double kPairTol = 1e-10;
// Integer bounds are rounded with this slack.
constexpr double kRoundTol = 1e-05;
// Presolve passes of one call: each pass after the first follows a bound
// change, and rounding chains through unbounded integer columns could
// otherwise go on without end.
constexpr int32_t kMaxPasses = 100;

// Per-call arrays of e entries in one block.
struct CompanionWork {
  double *olb, *oub;  // the companion's bounds on entry
  double *plb, *pub;  // presolved bounds
  double *nlb, *nub;  // the node's bounds of the problem columns
  int32_t *index;     // 0 .. e-1
  char *lower, *upper;
};

bool integer_type(char t) { return t == 'B' || t == 'I'; }

// Deletes the rows from index first on of lp, with the worker's local
// row lists renumbered.
void drop_rows_from(ZLVENV *env, ZLVLP *lp, MipWorkerContext *w, int32_t first) {
  if (cache_sync_lp(env, lp) != 0) return;
  const int32_t m = lp->lpdata->rows;
  if (m <= first) return;
  auto *map = static_cast<int32_t *>(zlvsys_calloc(env->allocator, size_t(m), sizeof(int32_t)));
  if (map == nullptr) return;
  for (int32_t i = first; i < m; ++i) map[i] = 1;
  mipbb_delrows_remap(env, lp, w, map, detmt_env_clock(env));
  zlvsys_free(env->allocator, &map);
}

}  // namespace

int mipminip_companion_tighten(ZLVENV *env, ZLVLP *problem, MipSearchState *s, MipWorkerContext *w,
                               const char *ctype, int *infeasible, void *) {
  *infeasible = 0;
  ZLVLP *comp = mipqload_companion_lp(problem);
  if (comp == nullptr || comp->lpdata == nullptr || problem->lpdata == nullptr || w == nullptr || s == nullptr)
    return 0;
  int st = cache_sync_lp(env, comp);
  if (st != 0) return st;
  const int64_t e = comp->lpdata->cols, f = comp->lpdata->rows;
  if (e <= 0) return 0;
  // Pairs j <-> f + j for j < P; the first L columns are the problem's.
  const int64_t P = std::max<int64_t>(e - f, 0), L = std::max<int64_t>(2 * e - 3 * f, 0);
  // A companion whose layout does not fit the problem is not used.
  if (L > e || L > problem->lpdata->cols || f + P > e) return 0;
  const int32_t ne = int32_t(e), nl = int32_t(L), np = int32_t(P), nf = int32_t(f);
  uint64_t bytes = 0;
  if (!zlvsys_size_sum(&bytes, 4, sizeof(double), 6 * e, sizeof(int32_t), e, sizeof(char), 2 * e, size_t(1), 16))
    return 1012;
  void *block = zlvsys_malloc(env->allocator, bytes);
  if (block == nullptr) return 1001;
  CompanionWork k{};
  k.olb = static_cast<double *>(block);
  k.oub = k.olb + e;
  k.plb = k.oub + e;
  k.pub = k.plb + e;
  k.nlb = k.pub + e;
  k.nub = k.nlb + e;
  k.index = reinterpret_cast<int32_t *>(k.nub + e);
  k.lower = reinterpret_cast<char *>(k.index + e);
  k.upper = k.lower + e;
  for (int32_t j = 0; j < ne; ++j) {
    k.index[j] = j;
    k.lower[j] = 'L';
    k.upper[j] = 'U';
  }
  uint64_t work = 4 * uint64_t(e);
  auto finish = [&](int status) {
    zlvsys_free(env->allocator, &block);
    detmt_charge(env, work);
    return status;
  };
  auto restore = [&]() {
    int r = uchange_chgbds(env, comp, ne, k.index, k.lower, k.olb);
    if (r == 0) r = uchange_chgbds(env, comp, ne, k.index, k.upper, k.oub);
    return r;
  };
  // A failure once the companion's bounds have been changed puts them
  // back first: the next call reads them as the companion's own.
  auto fail = [&](int status) {
    restore();
    return finish(status);
  };
  auto change = [&](int32_t j, char which, double v) {
    return uchange_chgbds(env, comp, 1, &j, which == 'L' ? "L" : "U", &v);
  };
  // The companion's own bounds are kept; the node's bounds go on its
  // first L columns.
  st = query_getlb(env, comp, k.olb, 0, ne - 1);
  if (st == 0) st = query_getub(env, comp, k.oub, 0, ne - 1);
  if (st == 0 && nl > 0) st = query_getlb(env, problem, k.nlb, 0, nl - 1);
  if (st == 0 && nl > 0) st = query_getub(env, problem, k.nub, 0, nl - 1);
  if (st != 0) return finish(st);
  if (nl > 0) st = uchange_chgbds(env, comp, nl, k.index, k.lower, k.nlb);
  if (st == 0 && nl > 0) st = uchange_chgbds(env, comp, nl, k.index, k.upper, k.nub);
  if (st != 0) return fail(st);
  // The multiplier of a column that is not continuous obeys no sign
  // condition at an optimum (the column cannot move by small steps): it is
  // left free for the call.
  for (int32_t j = 0; ctype != nullptr && j < std::min(nl, np) && st == 0; ++j) {
    const int32_t p = nf + j;
    if (ctype[j] == 'C') continue;
    if (k.olb[p] > -1e20) st = change(p, 'L', -1e20);
    if (st == 0 && k.oub[p] < 1e20) st = change(p, 'U', 1e20);
  }
  if (st != 0) return fail(st);
  // Presolve with complementarity fixings and integer rounding until
  // nothing changes.
  bool empty = false;
  for (int32_t pass = 0; pass < kMaxPasses; ++pass) {
    st = cache_sync_lp(env, comp);
    if (st == 0) st = presolve_basicpresolve(env, comp, nullptr, nullptr, k.plb, k.pub, nullptr);
    if (st == 1117) {
      empty = true;
      break;
    }
    if (st != 0) return fail(st);
    double *lb = k.plb, *ub = k.pub;
    const double *olb = k.olb, *oub = k.oub;
    bool changed = false;
    for (int32_t j = 0; j < np && st == 0; ++j) {
      const char t = j < nl && ctype != nullptr ? ctype[j] : 'C';
      if (integer_type(t)) {
        const double up = std::ceil(lb[j] - kRoundTol), down = std::floor(ub[j] + kRoundTol);
        if (lb[j] > -1e20 && up > lb[j]) {
          st = change(j, 'L', up);
          changed = true;
        }
        if (st == 0 && ub[j] < 1e20 && down < ub[j]) {
          st = change(j, 'U', down);
          changed = true;
        }
        continue;
      }
      if (t != 'C') continue;
      const int32_t p = nf + j;
      // j above its original lower bound: its multiplier is not positive;
      // below its original upper bound: not negative.
      if (lb[j] > olb[j] + kPairTol && ub[p] > kPairTol) {
        st = change(p, 'U', 0.0);
        ub[p] = 0.0;
        changed = true;
      }
      if (st == 0 && ub[j] < oub[j] - kPairTol && lb[p] < -kPairTol) {
        st = change(p, 'L', 0.0);
        lb[p] = 0.0;
        changed = true;
      }
      // A positive multiplier holds j at its original lower bound, a
      // negative one at its original upper bound.
      if (st == 0 && lb[p] > kPairTol && ub[j] > olb[j] + kPairTol) {
        st = change(j, 'U', olb[j]);
        changed = true;
      }
      if (st == 0 && ub[p] < -kPairTol && lb[j] < oub[j] - kPairTol) {
        st = change(j, 'L', oub[j]);
        changed = true;
      }
    }
    work += uint64_t(np) + 1;
    if (st != 0) return fail(st);
    if (!changed || np < 1) break;
  }
  // The presolved bounds go in and the companion must still have a
  // point; only a solve that proves it has none makes the node empty.
  if (!empty) {
    st = uchange_chgbds(env, comp, ne, k.index, k.lower, k.plb);
    if (st == 0) st = uchange_chgbds(env, comp, ne, k.index, k.upper, k.pub);
    if (st == 0) st = stubs_solve_lp(env, comp, nullptr);
    int method = 0, type = 0, pfeas = 0, dfeas = 0;
    if (st == 0) st = solution_solninfo(env, comp, &method, &type, &pfeas, &dfeas);
    if (st != 0) return fail(st);
    if (pfeas == 0 && (comp->solstat == 3 || comp->solstat == 4)) empty = true;
  }
  // The companion's own bounds come back, ahead of the cuts so that a
  // failure there leaves the node LP as it was.
  st = restore();
  if (st != 0) return finish(st);
  // Problem columns the companion holds on a bound of the node become
  // one-column local cuts, gathered in a list of the call's own so that
  // nothing another separator left pending goes in with them.
  if (!empty && nl > 0) {
    CutList *list = nullptr;
    int32_t added = 0;
    for (int32_t i = 0; i < nl && st == 0; ++i) {
      if (!(k.nlb[i] < k.nub[i])) continue;  // fixed at the node already
      double coef = 0.0, rhs = 0.0;
      if (k.plb[i] == k.nub[i]) {
        coef = -1.0, rhs = -k.plb[i];
      } else if (k.pub[i] == k.nlb[i]) {
        coef = 1.0, rhs = k.pub[i];
      } else {
        continue;
      }
      if (list == nullptr) {
        st = mipcpool_newcutlist(env, 4, 4, kCutDupNone, 0, nullptr, &list);
        if (st != 0) break;
      }
      int32_t col = i;
      int dup = 0, rejected = 0;
      int32_t pos = -1;
      st = mipcpool_addcut(env, list, kCutLocal, 0, 1, 'L', rhs, 1e75, &col, &coef, &dup, &pos, &rejected);
      ++added;
    }
    work += uint64_t(nl);
    const int32_t rows = problem->lpdata->rows;
    if (st == 0 && added > 0) st = mipbb_addcutstolp(env, w, problem, list, s->cutpool2, 0);
    mipcpool_freecutlist(env, &list);
    if (st != 0) {
      // Rows an interrupted installation left in the node LP go again.
      drop_rows_from(env, problem, w, rows);
      return finish(st);
    }
  }
  if (empty) *infeasible = 1;
  return finish(0);
}
