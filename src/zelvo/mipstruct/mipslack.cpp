// Zero-cost binary shifting in the node LP.
//
// A move fixes the binary at its new value in the LP, lets the primal
// simplex carry the basis there from the current one (the moved point is
// feasible and has the same objective, so the optimum is unchanged), then
// frees the bound again with the column kept at its value and checks the
// basis by a warm primal solve.
#include "zelvo/mipstruct/mipslack.h"

#include <cmath>
#include <vector>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/query.h"
#include "zelvo/model/solution.h"
#include "zelvo/model/uchange.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/simplex/oddutil.h"
#include "zelvo/simplex/stubs.h"

namespace {

constexpr int32_t kMaxRounds = 10;

// Runs fn with the integer parameter id at value, restoring it after.
template <class Fn>
int with_int(ZLVENV *env, int id, int32_t value, Fn fn) {
  const int32_t saved = zlvparams_int_or(env, id, value);
  zlvparams_set_int(env, id, value);
  const int st = fn();
  zlvparams_set_int(env, id, saved);
  return st;
}

// Solves lp from its basis with the method code of a simplex solution
// (1 primal, 2 dual, else the LP optimiser under that method).
int solve_with(ZLVENV *env, ZLVLP *lp, int32_t method) {
  return with_int(env, ZLV_PARAM_ADVIND, 1, [&] {
    if (method == 1) return stubs_primopt(env, lp, nullptr);
    if (method == 2) return stubs_dualopt(env, lp, nullptr);
    return with_int(env, ZLV_PARAM_LPMETHOD, method, [&] { return stubs_lpopt(env, lp, nullptr); });
  });
}

bool optimal(const ZLVLP *lp) { return (lp->solstat == 1 || lp->solstat == 5) && ouris_has_simplex_solution(lp); }

}  // namespace

int mipslack_shift_binaries(ZLVENV *env, ZLVLP *lp, const char *ctype, double eps) {
  if (env == nullptr || lp == nullptr || lp->lpdata == nullptr || ctype == nullptr) return 0;
  if (!ouris_has_simplex_solution(lp) || lp->solution == nullptr || solution_head(lp->solution) == nullptr ||
      solution_basicval(lp->solution) == nullptr)
    return 0;
  const LpData *d = lp->lpdata;
  const int32_t n = d->cols, m = d->rows;
  if (n <= 0 || m <= 0) return 0;
  DetClock *clock = detmt_env_clock(env);
  const bool scaled = ouris_is_scaled(lp) != 0 && d->act_colscale != nullptr && d->act_rowscale != nullptr;
  double eprhs = 1e-6;
  zlvparams_get_dbl(env, ZLV_PARAM_EPRHS, &eprhs);
  const int32_t method = lp->solution->method;
  // Basis position p holds a candidate: a fractional zero-cost binary.
  auto candidate = [&](const double *xb, int32_t p, double *x) {
    const int32_t j = solution_head(lp->solution)[p];
    if (j < 0 || j >= n || ctype[j] != 'B' || d->obj[j] != 0) return -1;
    const double v = xb[p];
    *x = scaled ? v / d->act_colscale[j] : v;
    return eps < *x && *x < 1 - eps && eprhs < v && v < d->ub[j] - eprhs ? j : -1;
  };
  {
    int32_t count = 0;
    double x = 0;
    for (int32_t p = 0; p < m; ++p) count += candidate(solution_basicval(lp->solution), p, &x) >= 0;
    detclock_charge(clock, uint64_t(m));
    if (count == 0) return 0;
  }
  auto coef = [&](int64_t e, int32_t j) {
    const int32_t i = d->matind[e];
    double a = scaled ? d->matval[e] * d->act_rowscale[i] * d->act_colscale[j] : d->matval[e];
    return d->sense[i] == 'G' ? -a : a;
  };
  std::vector<int32_t> cstat0(static_cast<size_t>(n)), rstat0(static_cast<size_t>(m)), cstat(cstat0), rstat(rstat0);
  int st = query_getbase(env, lp, cstat0.data(), rstat0.data());
  const bool have_basis = st == 0;
  if (!have_basis) st = 0;
  std::vector<double> xb(static_cast<size_t>(m)), slack(static_cast<size_t>(m));
  std::vector<char> marked(static_cast<size_t>(m));
  std::vector<int32_t> touched, cols;
  std::vector<char> kinds, undo_kinds;
  std::vector<double> vals, undo_vals;
  bool applied = false;  // the LP holds this round's fixings
  uint64_t work = 0;
  for (int32_t round = 0; round < kMaxRounds && st == 0; ++round) {
    if (!ouris_has_basis(lp) || solution_head(lp->solution) == nullptr) {
      st = 1262;
      break;
    }
    const double *cur = solution_basicval(lp->solution);
    xb.assign(cur, cur + m);
    st = query_getbase(env, lp, cstat.data(), rstat.data());
    if (st == 0) st = solution_getslack(env, lp, slack.data(), 0, m - 1);
    if (st != 0) break;
    for (int32_t i = 0; i < m; ++i) {
      if (d->sense[i] == 'G') slack[size_t(i)] = -slack[size_t(i)];
      marked[size_t(i)] = 0;
    }
    touched.clear();
    cols.clear();
    kinds.clear();
    vals.clear();
    undo_kinds.clear();
    undo_vals.clear();
    // Passes over the basis until one moves nothing.
    for (bool moved = true; moved;) {
      moved = false;
      for (int32_t p = 0; p < m; ++p) {
        double x = 0;
        const int32_t j = candidate(xb.data(), p, &x);
        if (j < 0) continue;
        bool up = true, down = true;
        const int64_t b = d->matbeg[j], e = b + d->matcnt[j];
        for (int64_t k = b; k < e && (up || down); ++k) {
          const int32_t i = d->matind[k];
          if (i < 0 || i >= m) continue;
          if (d->sense[i] == 'E') up = down = false;
          const double a = coef(k, j);
          if (a > 0 && a * (1 - x) > slack[size_t(i)]) up = false;
          if (a < 0 && -a * x > slack[size_t(i)]) down = false;
        }
        work += uint64_t(e - b);
        if (!up && !down) continue;
        const double dx = up ? 1 - x : -x;
        cols.push_back(j);
        kinds.push_back(up ? 'L' : 'U');
        vals.push_back(up ? 1.0 : 0.0);
        undo_kinds.push_back(up ? 'L' : 'U');
        undo_vals.push_back(up ? 0.0 : 1.0);
        xb[size_t(p)] = up ? d->ub[j] : d->lb[j];
        for (int64_t k = b; k < e; ++k) {
          const int32_t i = d->matind[k];
          if (i < 0 || i >= m) continue;
          slack[size_t(i)] -= coef(k, j) * dx;
          if (rstat[size_t(i)] != 1 && !marked[size_t(i)]) {
            marked[size_t(i)] = 1;
            touched.push_back(i);
          }
        }
        moved = true;
      }
      work += uint64_t(m);
    }
    // Moves that touch no nonbasic row leave the basis as it is.
    if (touched.empty()) break;
    const int32_t k = int32_t(cols.size());
    st = uchange_chgbds(env, lp, k, cols.data(), kinds.data(), vals.data());
    if (st != 0) break;
    applied = true;
    st = solve_with(env, lp, 1);
    if (st != 0) break;
    bool done = optimal(lp) && query_getbase(env, lp, cstat.data(), rstat.data()) == 0;
    if (done)
      for (int32_t t = 0; t < k; ++t)
        if (cstat[size_t(cols[size_t(t)])] != 1) cstat[size_t(cols[size_t(t)])] = kinds[size_t(t)] == 'L' ? 2 : 0;
    st = uchange_chgbds(env, lp, k, cols.data(), undo_kinds.data(), undo_vals.data());
    if (st != 0) break;
    applied = false;
    if (done) st = oddutil_copybase(env, lp, cstat.data(), rstat.data());
    else if (have_basis) st = oddutil_copybase(env, lp, cstat0.data(), rstat0.data());
    if (st != 0) break;
    // From the basis at the moved point, or from the entry basis with the
    // entry method when the fixed solve did not end optimal.
    st = solve_with(env, lp, done ? 1 : method);
    if (st != 0 || !done || !optimal(lp)) break;
    if (int32_t(touched.size()) == k) break;
  }
  detclock_charge(clock, work);
  if (st != 0) {
    if (applied) uchange_chgbds(env, lp, int32_t(cols.size()), cols.data(), undo_kinds.data(), undo_vals.data());
    if (have_basis) oddutil_copybase(env, lp, cstat0.data(), rstat0.data());
    solve_with(env, lp, method);
  }
  return st;
}
