// Sensitivity analysis over the problem's factored simplex basis.
//
// Everything is computed in the form the problem holds (scaled when it is
// held scaled: right-hand sides, bounds and basic values of the stored
// data, solves with the factor of the scaled basis) and converted to the
// caller's units when written: a row quantity times its row factor, a
// column value divided by its column factor, a cost times its column
// factor.
//
// Working columns: structural columns 0..n-1 and range columns n..E-1
// (E = wcols, both matrix columns), logical columns E..L-1 (L = icols, one
// unit entry each, bounded below by 0) and artificial columns L..A-1
// (fixed at 0).
#include "zelvo/analysis/sensit.h"

#include <cmath>
#include <cstring>

#include "zelvo/analysis/sensit_core.h"
#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/lu/lu.h"
#include "zelvo/lu/solve.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/solution.h"
#include "zelvo/model/sparse.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/error.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/sparse.h"
#include "zelvo/runtime/zlvallocator.h"
#include "zelvo/runtime/zlvsys.h"

namespace sensitcore {

Allocator *alloc_of(ZLVENV *env) {
  return env != nullptr && env->allocator != nullptr ? env->allocator : zlvallocator_default;
}

Scratch::~Scratch() {
  for (int k = 0; k < count; ++k) zlvsys_free(a, &blocks[k]);
}

// The block lives until the Scratch is destroyed. Null means that kMax blocks are already held or
// that memory ran out; zero bytes are raised to 16 so that an empty request is not mistaken for a
// failure.
void *Scratch::take(size_t bytes) {
  if (count >= kMax) return nullptr;
  void *p = zlvsys_malloc(a, bytes > 0 ? bytes : 16);
  if (p != nullptr) blocks[count++] = p;
  return p;
}

// Prints a failure once and returns it negated; 0 and already reported
// statuses pass unchanged.
int reported(ZLVENV *env, int status) {
  if (status <= 0) return status;
  int s = status;
  error_report(env, &s);
  return -status;
}

// Row of the single entry of a range, logical or artificial column, or -1 for a structural, empty
// or out-of-range one. Range columns find it in the matrix, the others in slack_rows, which is
// indexed from the end of the matrix columns.
int32_t unit_row(const LpData *d, int32_t h) {
  if (h < 0 || h >= d->icols_art) return -1;
  if (h < d->wcols) {
    if (h < d->cols || d->matcnt[h] < 1) return -1;
    const int32_t r = d->matind[d->matbeg[h]];
    return r >= 0 && r < d->rows ? r : -1;
  }
  if (d->slack_rows == nullptr || h - d->wcols >= d->rowcap) return -1;
  const int32_t r = d->slack_rows[h - d->wcols];
  return r >= 0 && r < d->rows ? r : -1;
}

double unit_coef(const LpData *d, int32_t h) {
  return h < d->wcols ? d->matval[d->matbeg[h]] : d->slack_coef[h - d->wcols];
}

namespace {

// Structural columns pass on their index alone; other basic columns must lead to a row.
// sensit_rangesa relies on this when it indexes by unit_row without testing for -1.
bool head_is_sound(const LpData *d, const int32_t *head) {
  for (int32_t k = 0; k < d->rows; ++k) {
    const int32_t h = head[k];
    if (h < 0 || h >= d->icols_art) return false;
    if (h >= d->cols && unit_row(d, h) < 0) return false;
  }
  return true;
}

// Statuses 1 and 5 pass before the dual test, so that test can turn down only 2 and 3; status 3 is
// also refused for objective ranging.
bool status_accepted(const ZLVLP *lp, Op op) {
  const int32_t s = lp->solstat;
  if (s == 1 || s == 5) return true;
  if (ouris_is_dual_solution(lp)) return false;
  return s == 2 || (op != Op::Objective && s == 3);
}

bool factor_present(const ZLVLP *lp) {
  const LuFactor *f = lp->factor;
  return ouris_has_factor(lp) && f != nullptr && f->valid && f->m == lp->lpdata->rows;
}

}  // namespace

// Returns 0 with c filled, or a positive status with c untouched. The context borrows pointers
// into the problem's data, solution and factor, so it is valid only while these stay in place.
int prepare(ZLVENV *env, ZLVLP *lp, Op op, int32_t begin, int32_t end, Ctx *c) {
  if (!ouris_is_problem(lp)) return 1009;
  if (op != Op::Range && !ouris_is_single_problem(lp)) return 1023;
  int s = cache_sync_lp(env, lp);
  if (s != 0) return s;
  const LpData *d = lp->lpdata;
  const SolutionRecord *r = lp->solution;
  if (!ouris_has_simplex_basis(lp) || r == nullptr || solution_colstat(r) == nullptr ||
      solution_head(r) == nullptr || solution_basicval(r) == nullptr || d->icols < d->wcols ||
      d->icols_art < d->icols || (d->icols > d->wcols && d->slack_rows == nullptr) ||
      !head_is_sound(d, solution_head(r)))
    return 1217;
  // The factor is tested before the status here but after it for Op::Objective: when both tests
  // fail, objective ranging yields 1260 and the other operations 1258.
  if (op != Op::Objective && !factor_present(lp)) return 1258;
  if (!status_accepted(lp, op)) return 1260;
  if (op == Op::Objective && !factor_present(lp)) return 1258;
  const int32_t count = op == Op::Rhs || op == Op::Range ? d->rows : d->cols;
  // end is inclusive, so an empty range cannot be asked for: with count 0, begin 0 and end -1 is
  // caught by begin > end, and end 0 by end >= count.
  if (begin < 0 || begin > end || end >= count) return 1200;
  c->env = env;
  c->lp = lp;
  c->d = d;
  c->f = lp->factor;
  c->m = d->rows;
  c->n = d->cols;
  c->scaled = ouris_is_scaled(lp) != 0;
  c->head = solution_head(r);
  c->stat = solution_colstat(r);
  c->xb = solution_basicval(r);
  c->clock = detmt_env_clock(env);
  detclock_charge(c->clock, uint64_t(c->m));
  return 0;
}

// Solves with the basis factor; out is indexed by basis position, in step with head and xb. The
// factor's extended and narrow flags choose among four versions of the solve.
void ftran(const Ctx &c, DenseIndexedVec *out, const SparseVec *a) {
  LuFactor *f = c.f;
  if (f->extended)
    f->narrow ? solve_q_dim_ftran_sparse(f, out, a, c.clock)
              : solve_q_nnz_ftran_sparse(f, out, a, c.clock);
  else
    f->narrow ? solve_d_dim_ftran_sparse(f, out, a, c.clock)
              : solve_d_nnz_ftran_sparse(f, out, a, c.clock);
}

void btran(const Ctx &c, SparseVec *v) {
  LuFactor *f = c.f;
  if (f->extended)
    f->narrow ? solve_q_dim_btran_sparse(f, v, v, c.clock) : solve_q_nnz_btran_sparse(f, v, v, c.clock);
  else
    f->narrow ? solve_d_dim_btran_sparse(f, v, v, c.clock) : solve_d_nnz_btran_sparse(f, v, v, c.clock);
}

// Gives each basis position the interval its basic value may move in during the ratio tests. The
// arrays belong to s, so the table must not outlive it.
int build_table(const Ctx &c, Scratch *s, BasicTable *t) {
  const int32_t m = c.m;
  t->lo = s->array<double>(m);
  t->hi = s->array<double>(m);
  if (t->lo == nullptr || t->hi == nullptr) return 1001;
  const LpData *d = c.d;
  const bool feasible = ouris_is_primal_feasible(c.lp) != 0;
  for (int32_t k = 0; k < m; ++k) {
    const int32_t h = c.head[k];
    const double v = c.xb[k];
    double lo, hi;
    if (feasible) {
      if (h < d->wcols) {
        lo = d->lb[h];
        hi = d->ub[h];
      } else if (h < d->icols) {
        lo = 0.0;
        hi = kInf;
      } else {
        lo = hi = 0.0;
      }
    } else {
      // Without feasibility, a value past a bound may move on its own side up to the violated
      // bound. With bounds 0 and 10, a value of -2 gets (-inf, 0], 4 gets [0, 10] and 13 gets [10,
      // inf).
      lo = -kInf;
      hi = kInf;
      if (h < d->wcols) {
        if (v < d->lb[h])
          hi = d->lb[h];
        else if (v > d->ub[h])
          lo = d->ub[h];
        else {
          lo = d->lb[h];
          hi = d->ub[h];
        }
      } else if (h < d->icols) {
        if (v < 0.0)
          hi = 0.0;
        else
          lo = 0.0;
      } else {
        // Artificial columns are fixed at 0, where rounding noise would look like a violation, so
        // values within 1e-10 are held to [0, 0].
        if (v < -1e-10)
          hi = 0.0;
        else if (v > 1e-10)
          lo = 0.0;
        else
          lo = hi = 0.0;
      }
    }
    t->lo[k] = lo;
    t->hi[k] = hi;
  }
  detclock_charge(c.clock, uint64_t(m) * 2);
  return 0;
}

namespace {
// Positions of a solved vector worth visiting: its list, or all of them
// when the list is not kept.
template <class F>
void each_nonzero(const DenseIndexedVec &v, int32_t m, DetClock *clock, F f) {
  // A negative nnz means that no index list is kept. Listed entries may still be zero; skipping
  // them keeps the ratio tests from dividing by zero.
  if (v.nnz >= 0) {
    for (int32_t q = 0; q < v.nnz; ++q) {
      const int32_t k = v.indices[q];
      if (v.values[k] != 0.0) f(k, v.values[k]);
    }
    detclock_charge(clock, uint64_t(v.nnz));
  } else {
    for (int32_t k = 0; k < m; ++k)
      if (v.values[k] != 0.0) f(k, v.values[k]);
    detclock_charge(clock, uint64_t(m));
  }
}
}  // namespace

// Finds how far right-hand side i can shift in the held form: a shift d moves basic value k to v +
// d * alpha, which must stay within the table's limits. Results are infinite where nothing limits
// them and are not clamped, so the callers bring 0 into the interval.
void row_ratio(const Ctx &c, const BasicTable &t, DenseIndexedVec *work, int32_t i, double *down,
               double *up) {
  int32_t index = i;
  double one = 1.0;
  const SparseVec unit{1, &index, &one};
  ftran(c, work, &unit);
  double dn = -kInf, u = kInf;
  each_nonzero(*work, c.m, c.clock, [&](int32_t k, double alpha) {
    const double v = c.xb[k], lo = t.lo[k], hi = t.hi[k];
    const bool lf = lo > -kInf, hf = hi < kInf;
    // For v = 4 in [0, 10], alpha = 2 gives down = -2 and up = 3; alpha = -2 swaps the roles of
    // the limits and gives down = -3 and up = 2.
    if (alpha > 0.0) {
      if (lf) dn = std::fmax(dn, (lo - v) / alpha);
      if (hf) u = std::fmin(u, (hi - v) / alpha);
    } else {
      if (lf) u = std::fmin(u, (lo - v) / alpha);
      if (hf) dn = std::fmax(dn, (hi - v) / alpha);
    }
  });
  *down = dn;
  *up = u;
}

// Ratio test for shifting column j, where the basic values move the opposite way, to v - d *
// alpha. For v = 4 in [0, 10] and alpha = 2 this gives down = -3 and up = 2.
void column_ratio(const Ctx &c, const BasicTable &t, DenseIndexedVec *work, int32_t j,
                  double *down, double *up) {
  SparseVec col{};
  sparse_get_column(c.lp, j, &col);
  detclock_charge(c.clock, uint64_t(col.count));
  ftran(c, work, &col);
  double dn = -kInf, u = kInf;
  each_nonzero(*work, c.m, c.clock, [&](int32_t k, double alpha) {
    const double v = c.xb[k], lo = t.lo[k], hi = t.hi[k];
    const bool lf = lo > -kInf, hf = hi < kInf;
    if (alpha > 0.0) {
      if (lf) u = std::fmin(u, (v - lo) / alpha);
      if (hf) dn = std::fmax(dn, (v - hi) / alpha);
    } else {
      if (lf) dn = std::fmax(dn, (v - lo) / alpha);
      if (hf) u = std::fmin(u, (v - hi) / alpha);
    }
  });
  // Basic values slightly past a limit give shifts of the wrong sign. These and shifts smaller
  // than 1e-10 become 0, so that down <= 0 <= up holds for the caller.
  if (u < 0.0 || std::fabs(u) < 1e-10) u = 0.0;
  if (dn > 0.0 || std::fabs(dn) < 1e-10) dn = 0.0;
  *down = dn;
  *up = u;
}

int alloc_work(ZLVENV *env, DenseIndexedVec *v, int32_t m) {
  return sparse_dvec_alloc(env, v, m > 0 ? m : 1) != 0 ? 1001 : 0;
}

}  // namespace sensitcore

using namespace sensitcore;

// ---- Right-hand-side ranging ------------------------------------------------------

int sensit_rhssa(ZLVENV *env, ZLVLP *lp, int32_t begin, int32_t end, double *lower,
                 double *upper) {
  if (!ouris_is_env(env)) return -1002;
  if (lower == nullptr || upper == nullptr) return reported(env, 1004);
  Ctx c;
  int s = prepare(env, lp, Op::Rhs, begin, end, &c);
  if (s != 0) return reported(env, s);
  Scratch sc(alloc_of(env));
  BasicTable t;
  DenseIndexedVec w{};
  s = build_table(c, &sc, &t);
  if (s == 0) s = alloc_work(env, &w, c.m);
  if (s != 0) return reported(env, s);
  const LpData *d = c.d;
  for (int32_t i = begin; i <= end; ++i) {
    double down, up;
    row_ratio(c, t, &w, i, &down, &up);
    const double b = d->rhs[i], f = c.rowf(i);
    // Clamping keeps the present right-hand side inside its own range: b = 10 with down = -2 and
    // up = 3 gives 8 to 13, while a positive down would leave the lower end at 10.
    double lo = std::fmin(0.0, down) + b, hi = b + std::fmax(0.0, up);
    if (std::fabs(lo) < 1e-10) lo = 0.0;
    if (std::fabs(hi) < 1e-10) hi = 0.0;
    // Infinity is judged before the row factor is applied, so scaling does not decide which ends
    // count as infinite.
    lower[i - begin] = lo < -1e19 ? -kInf : lo * f;
    upper[i - begin] = hi > 1e19 ? kInf : hi * f;
  }
  sparse_dvec_free(env, &w);
  detclock_charge(c.clock, uint64_t(end - begin + 1) * 4);
  return 0;
}

// ---- Bound ranging -----------------------------------------------------------------

int sensit_boundsa(ZLVENV *env, ZLVLP *lp, int32_t begin, int32_t end, double *lblower,
                   double *lbupper, double *ublower, double *ubupper) {
  if (!ouris_is_env(env)) return -1002;
  // A pair is computed only when both of its arrays are given; one complete pair is enough for the
  // call.
  const bool want_l = lblower != nullptr && lbupper != nullptr;
  const bool want_u = ublower != nullptr && ubupper != nullptr;
  if (!want_l && !want_u) return reported(env, 1004);
  Ctx c;
  int s = prepare(env, lp, Op::Bound, begin, end, &c);
  if (s != 0) return reported(env, s);
  Scratch sc(alloc_of(env));
  const LpData *d = c.d;
  double *x = sc.array<double>(c.n);
  if (x == nullptr) return reported(env, 1001);
  s = c.n > 0 ? solution_getx(env, lp, x, 0, c.n - 1) : 0;
  if (s != 0) return reported(env, s);
  const bool feasible = ouris_is_primal_feasible(lp) != 0;
  for (int32_t j = 0; j < c.n; ++j) {
    // The column factor takes the value back to the held form, in which lb and ub are kept.
    // Clamping removes small overshoots of a feasible solution; in an infeasible one the violation
    // must survive, because the status 1 case below depends on it.
    x[j] *= c.colf(j);
    if (feasible) {
      if (x[j] < d->lb[j])
        x[j] = d->lb[j];
      else if (x[j] > d->ub[j])
        x[j] = d->ub[j];
    }
  }
  BasicTable t;
  DenseIndexedVec w{};
  s = build_table(c, &sc, &t);
  if (s == 0) s = alloc_work(env, &w, c.m);
  if (s != 0) return reported(env, s);
  double tol = 1e-6;
  zlvparams_get_dbl(env, ZLV_PARAM_EPRHS, &tol);
  int result = 0;
  for (int32_t j = begin; j <= end; ++j) {
    const int32_t st = c.stat[j];
    const double l = d->lb[j], u = d->ub[j], xj = x[j], f = c.colf(j);
    // Values in the held form, then in the caller's units.
    double ll = -kInf, lh = kInf, ul = -kInf, uh = kInf;
    bool solved_free = false;  // finished without a solve
    auto plus = [](double base, double shift, bool finite, double inf) {
      return finite ? base + shift : inf;
    };
    // No solve is needed here: a bound can move until it meets the value. For xj = 4 in [0, 10]
    // the lower bound ranges over (-inf, 4] and the upper over [4, inf). A value of -2 under a
    // lower bound of 0 stays violated while that bound is above -2, hence [-2, inf) before the cut
    // at the upper bound.
    if (st == 1) {
      if (xj < l - tol) {
        ll = xj;
        lh = kInf;
      } else {
        ll = -kInf;
        lh = xj;
      }
      if (xj > u + tol) {
        ul = -kInf;
        uh = xj;
      } else {
        ul = xj;
        uh = kInf;
      }
    } else if (st == 0 || st == 2 || st == 3) {
      const bool need = st == 3 ? true : st == 0 ? want_l : want_u;
      double down = -kInf, up = kInf;
      if (need) column_ratio(c, t, &w, j, &down, &up);
      const bool dfin = down >= -1e19, ufin = up <= 1e19;
      // The column sits at its lower bound, so moving that bound moves the column and the ratio
      // test limits it; the upper bound has no effect until it comes down to l. Status 2 mirrors
      // this.
      if (st == 0) {
        ll = plus(l, down, dfin, -kInf);
        lh = plus(l, up, ufin, kInf);
        ul = l;
        uh = kInf;
        solved_free = !want_l;
      } else if (st == 2) {
        ll = -kInf;
        lh = u;
        ul = plus(u, down, dfin, -kInf);
        uh = plus(u, up, ufin, kInf);
        solved_free = !want_u;
      } else {
        ll = -kInf;
        // Neither bound holds the column at xj, so a lower bound may rise past xj by up, and an
        // upper bound may sink below it by down.
        lh = plus(xj, up, ufin, kInf);
        ul = plus(xj, down, dfin, -kInf);
        uh = kInf;
      }
    } else {
      const char *fmt = error_format(env, 1253);
      if (fmt != nullptr)
        message_printf(env, env_error_channel(env), fmt, static_cast<long long>(j));
      // Leaves the loop instead of returning so that w is still freed; results already written for
      // earlier columns remain.
      result = -1253;
      break;
    }
    auto user = [f](double v) { return v <= -kInf ? -kInf : v >= kInf ? kInf : v / f; };
    ll = user(ll);
    lh = user(lh);
    ul = user(ul);
    uh = user(uh);
    if (!solved_free) {
      // Keeps a moved bound from crossing the opposite one. lh is in the caller's units but u is
      // held, hence the factor: with u = 10 and f = 2, lh = 8 stands for 16 and is cut to 5.
      if (want_l && u < kInf && f * lh > u) lh = u / f;
      if (want_u && l > -kInf && l > f * ul) ul = l / f;
    }
    if (want_l) {
      lblower[j - begin] = ll;
      lbupper[j - begin] = lh;
    }
    if (want_u) {
      ublower[j - begin] = ul;
      ubupper[j - begin] = uh;
    }
  }
  sparse_dvec_free(env, &w);
  detclock_charge(c.clock, uint64_t(end - begin + 1) * 6 + uint64_t(c.n));
  return result;
}

// ---- Extended ranging of the row intervals -----------------------------------------

int sensit_rangesa(ZLVENV *env, ZLVLP *lp, int32_t begin, int32_t end, double *lelow,
                   double *lehigh, double *uelow, double *uehigh) {
  // Unlike the two functions above, failures come back positive and unreported, and all four
  // output arrays are needed, since every row writes to each of them.
  Ctx c;
  int s = prepare(env, lp, Op::Range, begin, end, &c);
  if (s != 0) return s;
  Scratch sc(alloc_of(env));
  const LpData *d = c.d;
  const int32_t m = c.m;
  BasicTable t;
  DenseIndexedVec w{};
  int32_t *pos = sc.array<int32_t>(m);
  int32_t *rstat = sc.array<int32_t>(m);
  if (pos == nullptr || rstat == nullptr) return 1001;
  s = build_table(c, &sc, &t);
  if (s == 0) s = alloc_work(env, &w, m);
  if (s != 0) return s;
  // pos[i] becomes the basis position of row i's own range, logical or artificial column, or stays
  // -1 when none is basic.
  for (int32_t i = 0; i < m; ++i) pos[i] = -1;
  for (int32_t k = 0; k < m; ++k)
    if (c.head[k] >= c.n) pos[unit_row(d, c.head[k])] = k;
  // Row statuses of the problem's basis; without a basis record they
  // follow from the column statuses of the row's own working column.
  if (ouris_has_basis(lp)) {
    std::memcpy(rstat, lp->basis->rstat, sizeof(int32_t) * size_t(m));
  } else {
    for (int32_t i = 0; i < m; ++i) rstat[i] = pos[i] >= 0 ? 1 : 0;
    for (int32_t q = c.n; q < d->icols; ++q) {
      const int32_t r = unit_row(d, q);
      if (r >= 0 && pos[r] < 0) rstat[r] = c.stat[q] == 2 ? 2 : 0;
    }
  }
  detclock_charge(c.clock, uint64_t(m) * 3 + uint64_t(d->icols - c.n));
  double tol = 1e-6;
  zlvparams_get_dbl(env, ZLV_PARAM_EPRHS, &tol);
  for (int32_t i = begin; i <= end; ++i) {
    const char sense = d->sense[i];
    const double f = c.rowf(i), b = d->rhs[i], bf = b * f;
    // The ends of a ranged row in the held form (range values are kept in
    // user units); a negative range lies below the right-hand side.
    const double rng = sense == 'R' && d->rngval != nullptr ? d->rngval[i] / f : 0.0;
    // With b = 10, a range value of -4 gives 6 to 10 and one of 4 gives 10 to 14; for other senses
    // both ends equal b.
    const double rlo = b + std::fmin(0.0, rng), rhi = b + std::fmax(0.0, rng);
    double le_lo, le_hi, ue_lo, ue_hi;
    if (rstat[i] == 1 && pos[i] >= 0) {
      const double K = c.xb[pos[i]];
      // Row activity in the caller's units, recovered from the row's own basic column: an 'L' row
      // with b = 10 and K = 3 has activity 7.
      const double M = sense == 'L' ? (b - K) * f : (b + K) * f;
      double low_end = -kInf, high_end = kInf;
      if (sense == 'G' || sense == 'E') low_end = bf;
      if (sense == 'L' || sense == 'E') high_end = bf;
      if (sense == 'R') {
        low_end = rlo * f;
        high_end = rhi * f;
      }
      // An end may move until it meets the activity. For activity 7 within 5 to 10, the lower end
      // ranges over (-inf, 7] and the upper over [7, inf). Outside the interval both ends get the
      // same range, so the row stays violated on the same side.
      if (M < low_end - tol) {
        le_lo = M;
        le_hi = kInf;
        ue_lo = M;
        ue_hi = kInf;
      } else {
        le_lo = -kInf;
        le_hi = M;
        if (M > high_end + tol) {
          ue_lo = -kInf;
          ue_hi = M;
        } else {
          ue_lo = M;
          ue_hi = kInf;
        }
      }
    } else {
      double down, up;
      row_ratio(c, t, &w, i, &down, &up);
      // Basic values inside their tolerance but past a bound give shifts
      // of the wrong sign, which would leave the row's own value outside
      // its range: the current value always keeps the basis.
      down = std::fmin(0.0, down);
      up = std::fmax(0.0, up);
      auto shifted = [f](double base, double v, bool is_down) {
        if (is_down) return v > -kInf ? (base + v) * f : v;
        return v < kInf ? (base + v) * f : v;
      };
      const double dn1 = shifted(b, down, true), up1 = shifted(b, up, false);
      const int32_t rs = rstat[i];
      switch (sense) {
        case 'L':
          le_lo = -kInf, le_hi = bf, ue_lo = dn1, ue_hi = up1;
          break;
        case 'G':
          le_lo = dn1, le_hi = up1, ue_lo = bf, ue_hi = kInf;
          break;
        case 'E':
          // Both ends coincide here, so the status decides which one holds the row. For status 0
          // the lower end can fall to dn1 while the upper end rises without limit; otherwise the
          // roles are swapped and up1 limits the upper end.
          if (rs == 0)
            le_lo = dn1, le_hi = bf, ue_lo = bf, ue_hi = kInf;
          else
            le_lo = -kInf, le_hi = bf, ue_lo = bf, ue_hi = up1;
          break;
        default:  // 'R': at its lower end for status 0, else at its upper end
          if (rs == 0) {
            const double dn2 = shifted(rlo, down, true), up2 = shifted(rlo, up, false);
            le_lo = dn2, le_hi = up2, ue_lo = dn2, ue_hi = kInf;
          } else {
            const double dn2 = shifted(rhi, down, true), up2 = shifted(rhi, up, false);
            le_lo = -kInf, le_hi = up2, ue_lo = dn2, ue_hi = up2;
          }
          // Keeps the two ends from crossing. For a row at the lower end of 6 to 10 with shifts -2
          // and 5, the lower end's range of 4 to 11 is cut at 10, and the upper end's range starts
          // at 6 instead of 4.
          le_hi = std::fmin(rhi * f, le_hi);
          ue_lo = std::fmax(rlo * f, ue_lo);
          break;
      }
    }
    lelow[i - begin] = le_lo;
    lehigh[i - begin] = le_hi;
    uelow[i - begin] = ue_lo;
    uehigh[i - begin] = ue_hi;
  }
  sparse_dvec_free(env, &w);
  detclock_charge(c.clock, uint64_t(end - begin + 1) * 6);
  return 0;
}
