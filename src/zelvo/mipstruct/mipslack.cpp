// Zero-cost binary shifting in the node LP.
//
// A round walks the basis and moves every fractional zero-cost basic binary
// whose rows have room to 0 or 1, fixing it there in the LP data. The row
// slacks the moves changed become superbasic at their new values, a primal
// push carries them to bounds or into the basis, the fixings are lifted
// again and the basis is checked: when it is not optimal (or superbasics
// remain) the LP is solved again with the method of its entry solution.
// Every path lifts the round's fixings.
#include "zelvo/mipstruct/mipslack.h"

#include <cmath>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/query.h"
#include "zelvo/model/solution.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/mempool.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/simplex/oddutil.h"
#include "zelvo/simplex/pivot.h"
#include "zelvo/simplex/stubs.h"
#include "zelvo/simplex/superbas.h"

namespace {

constexpr int32_t kMaxRounds = 10;

// Solves lp with ZLV_PARAM_LPMETHOD held at the method code of its entry
// solution (a code that is not a simplex method asks for the automatic
// choice).
int solve_with(ZLVENV *env, ZLVLP *lp, int32_t method) {
  const int32_t code = method == 1 || method == 2 ? method : 0;
  const int32_t saved = zlvparams_int_or(env, ZLV_PARAM_LPMETHOD, 0);
  zlvparams_set_int(env, ZLV_PARAM_LPMETHOD, code);
  const int st = stubs_solve_lp(env, lp, nullptr);
  zlvparams_set_int(env, ZLV_PARAM_LPMETHOD, saved);
  return st;
}

// The round's fixings: column, kind ('L' lower raised, 'U' upper lowered)
// and the bound held before the move.
struct ChangeList {
  int32_t *col = nullptr;
  char *kind = nullptr;
  double *old = nullptr;
  int32_t count = 0;
};

void lift(LpData *d, ChangeList *c) {
  for (int32_t t = c->count - 1; t >= 0; --t) {
    const int32_t j = c->col[t];
    if (c->kind[t] == 'L') d->lb[j] = c->old[t];
    else d->ub[j] = c->old[t];
  }
  c->count = 0;
}

}  // namespace

int mipslack_shift_binaries(ZLVENV *env, ZLVLP *lp, const char *ctype, double eps) {
  if (env == nullptr || lp == nullptr || lp->lpdata == nullptr || ctype == nullptr) return 0;
  if (!ouris_has_simplex_solution(lp) || lp->solution == nullptr || solution_head(lp->solution) == nullptr ||
      solution_basicval(lp->solution) == nullptr)
    return 0;
  LpData *d = lp->lpdata;
  const int32_t n = d->cols, m = d->rows;
  if (n <= 0 || m <= 0) return 0;
  DetClock *clock = detmt_env_clock(env);
  const bool scaled = ouris_is_scaled(lp) != 0 && d->act_colscale != nullptr && d->act_rowscale != nullptr;
  double eprhs = 1e-6;
  zlvparams_get_dbl(env, ZLV_PARAM_EPRHS, &eprhs);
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
    const double a = scaled ? d->matval[e] * d->act_rowscale[i] * d->act_colscale[j] : d->matval[e];
    return d->sense[i] == 'G' ? -a : a;
  };
  // One block: x_B, slacks, touched values, old bounds (f64); row and
  // column statuses, saved basis, marks, touched rows, codes, change
  // columns (i32); change kinds (char).
  uint64_t bytes = 0;
  if (!zlvsys_size_sum(&bytes, 3, sizeof(double), int64_t(m) * 4, sizeof(int32_t), int64_t(n) * 2 + int64_t(m) * 6,
                       sizeof(char), int64_t(m)))
    return 1001;
  // The work block comes from the environment's recycler: this runs after
  // every node-LP solve, and the block is the same size node after node.
  void *block = nullptr;
  if (const int rs = mempool_work_get(env, &block, bytes, 0); rs != 0) return rs;
  double *xb = static_cast<double *>(block);
  double *slack = xb + m;
  double *tval = slack + m;
  ChangeList ch;
  ch.old = tval + m;
  int32_t *cstat = reinterpret_cast<int32_t *>(ch.old + m);
  int32_t *cstat0 = cstat + n;
  int32_t *rstat = cstat0 + n;
  int32_t *rstat0 = rstat + m;
  int32_t *mark = rstat0 + m;
  int32_t *touched = mark + m;
  int32_t *code = touched + m;
  ch.col = code + m;
  ch.kind = reinterpret_cast<char *>(ch.col + m);

  const bool have_basis = query_getbase(env, lp, cstat0, rstat0) == 0;
  const int32_t method = lp->solution->method;
  const int32_t advind = zlvparams_int_or(env, ZLV_PARAM_ADVIND, 1);
  zlvparams_set_int(env, ZLV_PARAM_ADVIND, 1);
  lp->solution->lscalar[QUERY_CNT_SIMPLEX] = 0;
  lp->solution->lscalar[QUERY_CNT_PHASE1] = 0;
  lp->solution->lscalar[QUERY_CNT_DEGENERATE] = 0;

  int st = 0;
  uint64_t work = 0;
  for (int32_t round = 0; round < kMaxRounds; ++round) {
    if (!ouris_has_basis(lp) || solution_head(lp->solution) == nullptr || solution_basicval(lp->solution) == nullptr) {
      st = 1262;
      break;
    }
    const double *cur = solution_basicval(lp->solution);
    for (int32_t p = 0; p < m; ++p) xb[p] = cur[p];
    st = query_getbase(env, lp, cstat, rstat);
    if (st == 0) st = solution_getslack(env, lp, slack, 0, m - 1);
    if (st != 0) break;
    for (int32_t i = 0; i < m; ++i) {
      if (d->sense[i] == 'G') slack[i] = -slack[i];
      mark[i] = 0;
    }
    ch.count = 0;
    int32_t ntouched = 0;
    // Passes over the basis until one moves nothing.
    for (bool moved = true; moved;) {
      moved = false;
      for (int32_t p = 0; p < m; ++p) {
        double x = 0;
        const int32_t j = candidate(xb, p, &x);
        if (j < 0) continue;
        bool up = true, down = true;
        const int64_t b = d->matbeg[j], e = b + d->matcnt[j];
        for (int64_t k = b; k < e && (up || down); ++k) {
          const int32_t i = d->matind[k];
          if (d->sense[i] == 'E') {
            up = down = false;
            break;
          }
          const double a = coef(k, j);
          if (a > 0 && a * (1 - x) > slack[i]) up = false;
          if (a < 0 && -a * x > slack[i]) down = false;
        }
        work += uint64_t(e - b);
        if (!up && !down) continue;
        // The upward move is preferred.
        const double dx = up ? 1 - x : -x;
        ch.col[ch.count] = j;
        ch.kind[ch.count] = up ? 'L' : 'U';
        ch.old[ch.count] = up ? d->lb[j] : d->ub[j];
        ++ch.count;
        if (up) {
          d->lb[j] = d->ub[j];
          xb[p] = d->ub[j];
        } else {
          d->ub[j] = d->lb[j];
          xb[p] = d->lb[j];
        }
        for (int64_t k = b; k < e; ++k) {
          const int32_t i = d->matind[k];
          slack[i] -= coef(k, j) * dx;
          if (rstat[i] != 1 && !mark[i]) {
            mark[i] = 1;
            touched[ntouched++] = i;
          }
        }
        work += uint64_t(e - b);
        moved = true;
      }
      work += uint64_t(m);
    }
    // Moves that touch no nonbasic row change no nonbasic value: the basis
    // stays as it is, and so do the LP's bounds.
    if (ntouched == 0) {
      lift(d, &ch);
      break;
    }
    for (int32_t t = 0; t < ntouched; ++t) {
      const int32_t i = touched[t];
      tval[t] = scaled ? slack[i] / d->act_rowscale[i] : slack[i];
      code[t] = -i - 1;
    }
    st = superbas_setup_simplex(env, lp, 1, 0);
    if (st == 0) st = superbas_make_superbasic(env, lp, ntouched, code, tval);
    if (st == 0) st = superbas_push_superbasics(env, lp, nullptr, -1e75);
    if (st != 0) {
      if (std::abs(st) >= 1000) {
        superbas_finish(env, lp);
        break;
      }
      st = 0;
    }
    st = superbas_finish(env, lp);
    if (st != 0) break;
    // A moved column the push took out of the basis sits at its moved
    // value: at its upper bound after a move up, at its lower one after a
    // move down, so that it keeps that value once its bounds are lifted.
    st = query_getbase(env, lp, cstat, rstat);
    if (st != 0) break;
    bool restate = false;
    for (int32_t t = 0; t < ch.count; ++t) {
      const int32_t j = ch.col[t], want = ch.kind[t] == 'L' ? 2 : 0;
      if (cstat[j] != 1 && cstat[j] != want) {
        cstat[j] = want;
        restate = true;
      }
    }
    if (restate) st = oddutil_copybase(env, lp, cstat, rstat);
    if (st != 0) break;
    const int32_t moved_cols = ch.count;
    lift(d, &ch);
    st = superbas_setup_simplex(env, lp, 1, 0);
    if (st != 0) break;
    const int32_t opt = superbas_check_optimal(env, lp);
    st = superbas_finish(env, lp);
    if (st != 0) break;
    if (opt != 1 || lp->solution->plist.count > 0) {
      st = solve_with(env, lp, method);
      break;
    }
    if (ntouched == moved_cols) break;
  }
  detclock_charge(clock, work);
  lp->solution->method = method;
  zlvparams_set_int(env, ZLV_PARAM_ADVIND, advind);
  if (st != 0) {
    if (have_basis) oddutil_copybase(env, lp, cstat0, rstat0);
    lift(d, &ch);
    solve_with(env, lp, method);
  }
  lift(d, &ch);
  mempool_work_put(env, &block);
  return st;
}
