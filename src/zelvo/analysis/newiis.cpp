// LP infeasibility finder: reuse of a stored record, screening by the
// stored solution, the single-row activity test, the sensitivity filter
// over the stored infeasibility proof, numbering of the infeasibility LP
// and the partial record of a stopped analysis.
#include "zelvo/analysis/newiis.h"

#include <cmath>
#include <cstring>

#include "zelvo/analysis/explain.h"
#include "zelvo/env/env.h"
#include "zelvo/env/limits.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/query.h"
#include "zelvo/model/solution.h"
#include "zelvo/model/uchange.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/zlvallocator.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/simplex/advance.h"
#include "zelvo/simplex/binvert.h"
#include "zelvo/simplex/stubs.h"

namespace {

constexpr double kInf = 1e20;

// Allocation and release must both resolve the allocator here, so that a block goes back to where
// it came from.
Allocator *alloc_of(ZLVENV *env) {
  return env != nullptr && env->allocator != nullptr ? env->allocator : zlvallocator_default;
}

DetClock *clock_of(ZLVENV *env) {
  return env != nullptr ? detmt_env_clock(env) : detmt_dummy_clock();
}

bool display_on(ZLVENV *env) { return zlvparams_int_or(env, ZLV_PARAM_CONFLICTDISPLAY, 1) != 0; }

// Owned scratch arrays of one call, freed together.
struct Arrays {
  Allocator *a;
  // Twelve slots bound the number of takes per instance; the largest user, newiis_setup, needs
  // nine.
  void *p[12] = {};
  int k = 0;
  explicit Arrays(Allocator *al) : a(al) {}
  ~Arrays() {
    for (int i = 0; i < k; ++i) zlvsys_free(a, &p[i]);
  }
  template <class T>
  T *take(int64_t n) {
    uint64_t bytes = 0;
    // A zero count still allocates one element, so null means failure and not an empty array.
    // Running out of slots is reported the same way as running out of memory.
    if (k >= 12 || n < 0 || !zlvsys_size_sum(&bytes, 1, sizeof(T), n > 0 ? n : 1))
      return nullptr;
    void *q = zlvsys_calloc(a, size_t(n > 0 ? n : 1), sizeof(T));
    if (q != nullptr) p[k++] = q;
    return static_cast<T *>(q);
  }
};

// A complete record of one crossing column.
int crossing_record(ZLVENV *env, int32_t j, IisRecord **out) {
  // Column j with crossing bounds is a complete conflict by itself: no rows, and status 3 because
  // it takes both bounds to contradict.
  IisRecord *r = newiis_record_new(env, 0, 1);
  if (r == nullptr) return 1001;
  r->colind[0] = j;
  r->colstat[0] = 3;
  r->ncols = 1;
  r->kind = 1;
  r->stamp = zlvparams_int_or(env, NEWIIS_PARAM_PRIORITY, 0);
  *out = r;
  return 0;
}

// The partial record: every candidate with a side or bound row.
int partial_record(ZLVENV *env, IisState *st, IisRecord **out) {
  // The counts size the record, so these tests must match the ones in the filling loops below.
  int32_t nr = 0, nc = 0;
  for (int32_t i = 0; i < st->m; ++i)
    if (st->rowcand[i] && (st->first[i] >= 0 || st->second[i] >= 0)) ++nr;
  for (int32_t j = 0; j < st->n; ++j)
    if (st->lbrow[j] >= 0 || st->ubrow[j] >= 0) ++nc;
  IisRecord *r = newiis_record_new(env, nr, nc);
  if (r == nullptr) return 1001;
  for (int32_t i = 0; i < st->m; ++i) {
    const bool f = st->first[i] >= 0, s = st->second[i] >= 0;
    if (!st->rowcand[i] || (!f && !s)) continue;
    r->rowind[r->nrows] = i;
    // A first side alone means '>=' for a 'G' row and '<=' otherwise. For example, a 'G' row gives
    // 4, an 'L' row 5, and an 'E' row, which has both sides numbered, 3.
    r->rowstat[r->nrows++] = f && s ? 3 : f ? (st->gflag[i] ? 4 : 5) : 4;
  }
  for (int32_t j = 0; j < st->n; ++j) {
    const bool l = st->lbrow[j] >= 0, u = st->ubrow[j] >= 0;
    if (!l && !u) continue;
    r->colind[r->ncols] = j;
    r->colstat[r->ncols++] = l && u ? 3 : l ? 4 : 5;
  }
  r->kind = 2;
  r->stamp = zlvparams_int_or(env, NEWIIS_PARAM_PRIORITY, 0);
  st->nrow_members = nr;
  st->ncol_members = nc;
  *out = r;
  return 0;
}

// Solves the caller's problem in this thread and maps its stop statuses.
int solve_problem(ZLVENV *env, ZLVLP *lp) {
  // The poll comes first so that a pending stop costs no solve. A return of 0 does not mean
  // optimal or infeasible; the caller still has to read lp->solstat.
  const int poll = newiis_stop_code(callback_check_termination(env));
  if (poll != 0) return poll;
  const int s = stubs_solve_lp(env, lp, nullptr);
  if (s != 0) return s;
  return newiis_solve_stop(lp->solstat);
}

// Priority columns of the sensitivity filter: one per row, coefficient 1.
int add_priority_columns(ZLVENV *env, IisState *st, const char *sense, const double *rhs) {
  Arrays work(alloc_of(env));
  const int32_t m = st->m;
  // obj is not written below and relies on the zero fill: the added columns carry no cost and only
  // widen the rows.
  double *lo = work.take<double>(m), *up = work.take<double>(m), *obj = work.take<double>(m);
  double *val = work.take<double>(m);
  int64_t *beg = work.take<int64_t>(m);
  int32_t *ind = work.take<int32_t>(m);
  if (lo == nullptr || up == nullptr || obj == nullptr || val == nullptr || beg == nullptr ||
      ind == nullptr)
    return 1001;
  for (int32_t i = 0; i < m; ++i) {
    // Half-width of the slack given to the row. With rhs 99, multiplier 1 and priority 1 it is
    // min(100, 10000) * 1 / 2 = 50; a higher priority gives less slack, so that row stays harder
    // to satisfy.
    double w = std::fmin(std::fabs(rhs[i]) + 1.0, 10000.0) * st->multiplier;
    if (st->prio != nullptr) w /= double(st->prio[i]) + 1.0;
    // The slack may move only in the direction that relaxes the row: upwards for 'G', downwards
    // for 'L', both ways for the other senses.
    lo[i] = sense[i] == 'G' ? 0.0 : -w;
    up[i] = sense[i] == 'L' ? 0.0 : w;
    beg[i] = i;
    ind[i] = i;
    val[i] = 1.0;
  }
  detclock_charge(clock_of(env), uint64_t(m) * 4);
  if (display_on(env))
    message_printf(env, env_results_channel(env),
                   "Setting variable priorities with row multiplier : %.8f.\n", st->multiplier);
  return uchange_addcols(env, st->lp, m, m, obj, beg, ind, val, lo, up, nullptr);
}

// The added columns sit behind the original st->n, so deleting from st->n to the end restores the
// problem. With nothing added it does nothing, which lets failure paths call it unconditionally.
int remove_priority_columns(ZLVENV *env, IisState *st) {
  const int32_t n = query_numcols(env, st->lp);
  if (n <= st->n) return 0;
  return uchange_delcols(env, st->lp, st->n, n - 1);
}

// Sensitivity filter: drops the rows and columns that the stored proof of
// infeasibility does not use.
int sensitivity_filter(ZLVENV *env, IisState *st, const char *sense, const double *rhs) {
  ZLVLP *lp = st->lp;
  Arrays work(alloc_of(env));
  if (display_on(env)) message_printf(env, env_results_channel(env), "Using sensitivity filter.\n");
  int s = 0;
  if (st->priority_mode) {
    s = add_priority_columns(env, st, sense, rhs);
    // Optimal means the slack still hides the infeasibility, so the slack is cut tenfold and the
    // columns are rebuilt. Any other status leaves the loop with the columns in place, because the
    // proof read below belongs to that widened problem.
    while (s == 0) {
      s = solve_problem(env, lp);
      if (s != 0 || lp->solstat != 1) break;
      // The reduced multiplier stays in the state, and newiis_set_priority_rhs later continues
      // from it.
      st->multiplier /= 10.0;
      if (!(st->multiplier > 1e-10)) {
        // Still optimal at the last multiplier: solve once more with the
        // columns at it; optimal again means the stored proof would be of
        // a changed problem, so the filter keeps every candidate.
        s = remove_priority_columns(env, st);
        if (s == 0) s = add_priority_columns(env, st, sense, rhs);
        if (s == 0) s = solve_problem(env, lp);
        if (s == 0 && lp->solstat == 1) {
          if (display_on(env))
            message_printf(env, env_results_channel(env), "Removing variable priorities.\n");
          const int r = remove_priority_columns(env, st);
          if (r != 0) return r;
          return solve_problem(env, lp);
        }
        break;
      }
      s = remove_priority_columns(env, st);
      if (s == 0) s = add_priority_columns(env, st, sense, rhs);
    }
    // The first error is the one reported; the result of the clean-up is dropped. The columns
    // still have to come out, since lp is the caller's problem.
    if (s != 0) {
      remove_priority_columns(env, st);
      return s;
    }
  }
  const int32_t m = st->m;
  // Counted after the loop, so it includes any priority columns still present; d needs room for
  // them too.
  const int32_t ncols = query_numcols(env, lp);
  double *y = work.take<double>(m), *d = work.take<double>(ncols);
  // No early return here: the priority columns must still be removed at the end of the function.
  if (y == nullptr || d == nullptr) s = 1001;
  const SolutionRecord *r = lp->solution;
  // The solution's method decides how the proof is read. Method 2 provides a Farkas vector over
  // the rows, from which the column part has to be computed; otherwise the stored duals and
  // reduced costs are used.
  if (s == 0 && r != nullptr && r->method == 2) {
    s = advance_dualfarkas(env, lp, y, nullptr);
    if (s == 0) {
      // d = y^T A over the columns of the working problem.
      Arrays cols(alloc_of(env));
      int64_t nzc = 0, sur = 0;
      const int64_t nz = query_getnumnz(env, lp, &s);
      int64_t *cb = cols.take<int64_t>(ncols + 1);
      int32_t *ci = cols.take<int32_t>(nz);
      double *cv = cols.take<double>(nz);
      if (cb == nullptr || ci == nullptr || cv == nullptr) s = 1001;
      if (s == 0 && ncols > 0)
        s = query_getcols(env, lp, &nzc, cb, ci, cv, nz, &sur, 0, ncols - 1);
      if (s == 0) {
        // The query fills one start per column; the closing entry lets the loop find the end of
        // the last column.
        cb[ncols] = nzc;
        for (int32_t j = 0; j < ncols; ++j) {
          double t = 0;
          for (int64_t k = cb[j]; k < cb[j + 1]; ++k) t += y[ci[k]] * cv[k];
          d[j] = t;
        }
        detclock_charge(clock_of(env), uint64_t(nzc) * 2);
      }
    }
  } else if (s == 0) {
    s = solution_getpi(env, lp, y, 0, m - 1);
    if (s == 0 && ncols > 0) s = solution_getdj(env, lp, d, 0, ncols - 1);
    // Basic variables that carry a phase-one cost belong to the proof too.
    if (s == 0 && r != nullptr && r->irow != nullptr && r->drow[2] != nullptr &&
        r->basic_costs_set && lp->lpdata != nullptr) {
      const LpData *ld = lp->lpdata;
      for (int32_t k = 0; k < m; ++k) {
        // A basic variable has reduced cost zero, so without this step it would look unused and be
        // dropped. Its cost is written in as a nonzero marker instead.
        const double c = solution_basiccost(r)[k];
        if (std::fabs(c) <= 1e-18) continue;
        const int32_t h = solution_head(r)[k];
        if (h >= 0 && h < ncols) {
          d[h] = c;
        } else {
          // A head entry outside the column range stands for a row's unit column and is mapped
          // back to that row, which marks the row as used.
          const int32_t row = advance_unit_row(ld, h);
          if (row >= 0 && row < m) y[row] = c;
        }
      }
    }
  }
  if (s == 0) {
    // The tolerance is close to exact zero on purpose, so a small but real multiplier keeps its
    // row. Flags are only cleared here, and the loop over d stops at st->n so that priority
    // columns are ignored.
    for (int32_t i = 0; i < m; ++i)
      if (std::fabs(y[i]) < 1e-18) st->rowcand[i] = 0;
    for (int32_t j = 0; j < st->n; ++j)
      if (std::fabs(d[j]) < 1e-18) st->colcand[j] = 0;
    detclock_charge(clock_of(env), uint64_t(m + st->n));
  }
  if (st->priority_mode) {
    if (display_on(env))
      message_printf(env, env_results_channel(env), "Removing variable priorities.\n");
    const int rs = remove_priority_columns(env, st);
    if (s == 0) s = rs;
    // Solving again without the extra columns makes the solution stored on the caller's problem
    // belong to that problem once more.
    if (s == 0) s = solve_problem(env, lp);
  }
  return s;
}

// Single-row activity test; 1 on a hit (the row's columns become the only
// column candidates).
void row_test(ZLVENV *env, IisState *st, const char *sense, const double *rhs, const double *lb,
              const double *ub, const int64_t *rb, const int32_t *ri, const double *rv) {
  double threshold = -1.0;
  int32_t hit = -1;
  // With priorities the scan goes on to find the infeasible row of highest priority; the strict
  // comparison lets the lowest index win a tie. Without them the first infeasible row ends the
  // scan.
  const bool prio = st->priority_mode && st->prio != nullptr;
  for (int32_t i = 0; i < st->m; ++i) {
    if (prio && !(double(st->prio[i]) > threshold)) continue;
    if (sense[i] == 'R') continue;
    // Smallest and largest value the row can take within the column bounds. For x - y >= 10 with x
    // in [0,3] and y in [0,5], mn is -5 and mx is 3; since 10 > 3 the row cannot be met.
    double mn = 0, mx = 0;
    bool mninf = false, mxinf = false;
    for (int64_t k = rb[i]; k < rb[i + 1]; ++k) {
      const double a = rv[k], l = lb[ri[k]], u = ub[ri[k]];
      // A positive coefficient reaches its minimum at the lower bound, a negative one at the upper
      // bound, and the reverse for the maximum.
      const double tomin = a > 0 ? l : u, tomax = a > 0 ? u : l;
      if (tomin == -kInf || tomin == kInf) mninf = true;
      else if (!mninf) mn += a * tomin;
      if (tomax == -kInf || tomax == kInf) mxinf = true;
      else if (!mxinf) mx += a * tomax;
    }
    detclock_charge(clock_of(env), uint64_t(rb[i + 1] - rb[i]) * 3);
    // An infinite sum is never compared: a side whose activity is unbounded
    // meets any right-hand side (read as -1e20 or 1e20 it would isolate a
    // feasible row whose right-hand side lies beyond 1e20).
    const bool g = !mxinf && rhs[i] > mx + 1e-6;
    const bool l = !mninf && mn > rhs[i] + 1e-6;
    const bool infeasible = sense[i] == 'G' ? g : sense[i] == 'L' ? l : (g || l);
    if (!infeasible) continue;
    hit = i;
    if (!prio) break;
    threshold = double(st->prio[i]);
  }
  // Without a hit the candidate flags stay as they were.
  if (hit < 0) return;
  // The row and the bounds of its columns contradict each other on their own, so everything else
  // stops being a candidate. The hit flag also makes newiis_setup skip the sensitivity filter.
  for (int32_t i = 0; i < st->m; ++i) st->rowcand[i] = i == hit;
  for (int32_t j = 0; j < st->n; ++j) st->colcand[j] = 0;
  for (int64_t k = rb[hit]; k < rb[hit + 1]; ++k) st->colcand[ri[k]] = 1;
  st->rowtest_hit = 1;
}

}  // namespace

int newiis_stop_code(int poll) {
  if (poll == 11) return 1712;
  if (poll == 25) return 1715;
  return poll;
}

int newiis_solve_stop(int solstat) {
  switch (solstat) {
    case 11: return 1712;
    case 25: return 1715;
    case 10: return 1711;
    case 21:
    case 22: return 1710;
    case 13: return 1714;
    // Optimal and infeasible both land here, so 0 only says that no limit ended the solve.
    default: return 0;
  }
}

// The record's counts start at zero, and the callers use them as write positions while filling.
// The capacity is not stored, so a caller must not write more entries than it asked for.
IisRecord *newiis_record_new(ZLVENV *env, int32_t nrows, int32_t ncols) {
  Allocator *a = alloc_of(env);
  auto *r = static_cast<IisRecord *>(zlvsys_calloc(a, 1, sizeof(IisRecord)));
  if (r == nullptr) return nullptr;
  const size_t nr = size_t(nrows > 0 ? nrows : 1), nc = size_t(ncols > 0 ? ncols : 1);
  r->rowind = static_cast<int32_t *>(zlvsys_calloc(a, nr, sizeof(int32_t)));
  r->rowstat = static_cast<int32_t *>(zlvsys_calloc(a, nr, sizeof(int32_t)));
  r->colind = static_cast<int32_t *>(zlvsys_calloc(a, nc, sizeof(int32_t)));
  r->colstat = static_cast<int32_t *>(zlvsys_calloc(a, nc, sizeof(int32_t)));
  if (r->rowind == nullptr || r->rowstat == nullptr || r->colind == nullptr ||
      r->colstat == nullptr)
    newiis_free_record(env, &r);
  return r;
}

// Null and already released records are accepted. The arrays go first because they are reached
// through the record.
void newiis_free_record(ZLVENV *env, IisRecord **rec) {
  if (rec == nullptr || *rec == nullptr) return;
  Allocator *a = alloc_of(env);
  zlvsys_free(a, &(*rec)->rowind);
  zlvsys_free(a, &(*rec)->colind);
  zlvsys_free(a, &(*rec)->rowstat);
  zlvsys_free(a, &(*rec)->colstat);
  zlvsys_free(a, rec);
}

void newiis_state_free(ZLVENV *env, IisState **state) {
  if (state == nullptr || *state == nullptr) return;
  // The infeasibility LP belongs to the state; lp and prio are borrowed and left alone. The index
  // arrays share the state's block and need no release of their own.
  if ((*state)->iislp != nullptr) load_freeprob(env, &(*state)->iislp);
  zlvsys_free(alloc_of(env), state);
}

int newiis_setup(ZLVENV *env, ZLVLP *lp, IisState **state, int32_t soltype, int32_t filter,
                 int32_t warm, int32_t rowtest, const int32_t *prio) {
  *state = nullptr;
  const int32_t n = query_numcols(env, lp), m = query_numrows(env, lp);
  int s = 0;
  const int64_t nz = query_getnumnz(env, lp, &s);
  if (s != 0) return s;
  uint64_t total = 0;
  // Eight int32 arrays, four of length m and four of length n, follow the struct in one block. For
  // m = 2 and n = 3 that is 20 entries; a new array must be added here and to the pointer walk
  // below.
  const uint64_t per = uint64_t(m) * 3 + uint64_t(n) * 3 + uint64_t(m) + uint64_t(n);
  if (!zlvsys_size_sum(&total, 2, sizeof(IisState), 1, sizeof(int32_t), per)) return 1001;
  auto *st = static_cast<IisState *>(zlvsys_calloc(alloc_of(env), 1, size_t(total)));
  if (st == nullptr) return 1001;
  *state = st;
  auto *p = reinterpret_cast<int32_t *>(reinterpret_cast<char *>(st) + sizeof(IisState));
  st->env = env;
  st->lp = lp;
  st->n = n;
  st->m = m;
  st->nz = nz;
  st->first = p, p += m;
  st->second = p, p += m;
  st->gflag = p, p += m;
  st->kept = p, p += n;
  st->lbrow = p, p += n;
  st->ubrow = p, p += n;
  st->rowcand = p, p += m;
  st->colcand = p;
  for (int32_t i = 0; i < m; ++i) st->first[i] = st->second[i] = -1, st->rowcand[i] = 1;
  for (int32_t j = 0; j < n; ++j)
    st->kept[j] = st->lbrow[j] = st->ubrow[j] = -1, st->colcand[j] = 1;
  // Borrowed, so the caller's array must outlive the state.
  st->prio = prio;
  st->multiplier = 1.0;
  st->crossing = -1;
  st->priority_mode = zlvparams_int_or(env, NEWIIS_PARAM_PRIORITY, 0) == 1;

  Arrays work(alloc_of(env));
  char *sense = work.take<char>(m);
  double *rhs = work.take<double>(m);
  // For a problem without ranges rng stays null, which newiis_build_lp checks before reading it.
  const bool ranged = lp->lpdata != nullptr && lp->lpdata->rngval != nullptr;
  double *rng = ranged ? work.take<double>(m) : nullptr;
  int64_t *rb = work.take<int64_t>(int64_t(m) + 1);
  int32_t *ri = work.take<int32_t>(nz);
  double *rv = work.take<double>(nz);
  double *lb = work.take<double>(n), *ub = work.take<double>(n);
  char *ctype = work.take<char>(n);
  if (sense == nullptr || rhs == nullptr || (ranged && rng == nullptr) || rb == nullptr ||
      ri == nullptr || rv == nullptr || lb == nullptr || ub == nullptr || ctype == nullptr)
    return 1001;
  if (m > 0) {
    s = query_getsense(env, lp, sense, 0, m - 1);
    if (s == 0) s = query_getrhs(env, lp, rhs, 0, m - 1);
    if (s == 0 && ranged) s = query_getrngval(env, lp, rng, 0, m - 1);
    int64_t got = 0, sur = 0;
    if (s == 0) s = query_getrows(env, lp, &got, rb, ri, rv, nz, &sur, 0, m - 1);
    // Closing entry for the last row, for which rb was given m + 1 elements.
    rb[m] = got;
    if (s != 0) return s;
  }
  if (n > 0) {
    s = query_getlb(env, lp, lb, 0, n - 1);
    if (s == 0) s = query_getub(env, lp, ub, 0, n - 1);
    if (s != 0) return s;
  }
  // Runs before the sensitivity filter because a single infeasible row makes that filter
  // pointless.
  if (rowtest) row_test(env, st, sense, rhs, lb, ub, rb, ri, rv);
  // The filter reads the stored solution, so it needs Advance on and a stored status of 3. It has
  // to run before the numbering, which gives indices to the remaining candidates only.
  if (filter && zlvparams_int_or(env, ZLV_PARAM_ADVIND, 1) != 0 && (soltype == 1 || soltype == 2) &&
      lp->solstat == 3 && lp->solution != nullptr && lp->solution->minus_one >= 0 &&
      !st->rowtest_hit) {
    s = sensitivity_filter(env, st, sense, rhs);
    if (s != 0) return s;
  }
  // Numbering of the infeasibility LP's rows and columns.
  for (int32_t i = 0; i < m; ++i)
    if (st->rowcand[i]) st->first[i] = st->F++, st->gflag[i] = sense[i] == 'G';
  // Second sides follow all first sides, so F must be final. Candidate rows G, E, L get first
  // sides 0, 1, 2, and the E row gets second side 3; bound rows then start at 4.
  for (int32_t i = 0; i < m; ++i)
    if (st->rowcand[i] && (sense[i] == 'E' || sense[i] == 'R')) st->second[i] = st->F + st->S++;
  if (n > 0) std::memset(ctype, 'C', size_t(n));
  if (n > 0 && lp->lpdata != nullptr && lp->lpdata->ctype != nullptr)
    std::memcpy(ctype, lp->lpdata->ctype, size_t(n));
  for (int32_t j = 0; j < n; ++j) {
    // For types 'N' and 'S' a positive lower bound is lowered to 0, so a column with bounds [5,10]
    // is treated as [0,10] in the crossing test and in its bound row.
    if (ctype[j] == 'N' || ctype[j] == 'S') lb[j] = std::fmin(lb[j], 0.0);
    if (lb[j] > ub[j] + 1e-6) {
      st->crossing = j;
      // Returns success without an infeasibility LP. The caller must look at crossing before
      // newiis_solve, which uses iislp.
      return 0;
    }
  }
  // A column takes part if a candidate row uses it; 1 is a mere mark until the next loop replaces
  // it with an index. Each entry is read before it is overwritten, so index 1 is not mistaken for
  // the mark.
  for (int32_t i = 0; i < m; ++i)
    if (st->rowcand[i])
      for (int64_t k = rb[i]; k < rb[i + 1]; ++k) st->kept[ri[k]] = 1;
  for (int32_t j = 0; j < n; ++j)
    if (st->kept[j] == 1) st->kept[j] = st->K++;
    else st->kept[j] = -1;
  int32_t next = st->F + st->S;
  // Infinite bounds and non-candidate columns get no row. A kept column without bound rows is free
  // in the infeasibility LP.
  for (int32_t j = 0; j < n; ++j)
    if (st->kept[j] >= 0 && st->colcand[j] && lb[j] != -kInf) st->lbrow[j] = next++, ++st->L;
  for (int32_t j = 0; j < n; ++j)
    if (st->kept[j] >= 0 && st->colcand[j] && ub[j] != kInf) st->ubrow[j] = next++, ++st->U;
  detclock_charge(clock_of(env), uint64_t(m + n) * 4 + uint64_t(nz));
  s = newiis_stop_code(callback_check_termination(env));
  if (s != 0) return s;
  return newiis_build_lp(env, st, sense, rhs, rng, lb, ub, rb, ri, rv, warm);
}

int newiis_analyze(ZLVENV *env, ZLVLP *lp, int32_t *nrows, int32_t *ncols, int32_t filter,
                   int32_t warm, int32_t rowtest, const int32_t *prio, IisRecord **out) {
  if (nrows == nullptr || ncols == nullptr || out == nullptr) return 1004;
  if (!ouris_is_env(env)) return 1002;
  if (!ouris_is_problem(lp)) return 1009;
  *out = nullptr;
  // Done before anything is read from the problem; a failure here ends the analysis.
  int s = cache_sync_lp(env, lp);
  if (s != 0) return s;
  const int32_t advance = zlvparams_int_or(env, ZLV_PARAM_ADVIND, 1);
  IisRecord *held = newiis_problem_record(lp);
  if (held != nullptr) {
    // The stamp shows whether the record was made under the current priority mode. What is handed
    // out is the problem's own record, not a copy.
    if (advance != 0 && held->stamp == zlvparams_int_or(env, NEWIIS_PARAM_PRIORITY, 0)) {
      *nrows = held->nrows;
      *ncols = held->ncols;
      *out = held;
      return 0;
    }
    lp->solstat = 0;
    newiis_free_problem_record(env, lp);
  }
  int32_t soltype = 0;
  // For other problem types soltype stays 0, which skips both the status screening below and the
  // sensitivity filter in setup.
  if (lp->probtype == 0) {
    int method = 0, type = 0, pfeas = 0, dfeas = 0;
    if (solution_solninfo(env, lp, &method, &type, &pfeas, &dfeas) == 0) soltype = type;
  }
  if (advance != 0 && (soltype == 1 || soltype == 2)) {
    switch (lp->solstat) {
      // These statuses leave infeasibility possible, so the analysis goes on; the remaining cases
      // return a code without solving.
      case 2: case 3: case 10: case 11: case 12: case 13: case 21: case 22: case 25: break;
      case 1:
      case 30: {
        int method = 0, type = 0, pfeas = 0, dfeas = 0;
        solution_solninfo(env, lp, &method, &type, &pfeas, &dfeas);
        return pfeas ? 1703 : 1704;
      }
      case 6: return 1704;
      case 5: return 1705;
      default: return 1706;
    }
  }
  // Starts as null so that the release at the end also works when setup fails before allocating.
  IisState *st = nullptr;
  s = newiis_setup(env, lp, &st, soltype, filter, warm, rowtest, prio);
  IisRecord *rec = nullptr;
  // Must come before the solve, since a crossing column means that no infeasibility LP was built.
  if (s == 0 && st != nullptr && st->crossing >= 0) {
    s = crossing_record(env, st->crossing, &rec);
    if (s == 0) *nrows = 0, *ncols = 1;
  } else if (s == 0) {
    s = newiis_stop_code(callback_check_termination(env));
    if (s == 0) s = newiis_solve(env, st, warm, &rec);
    const bool stop = s == 1710 || s == 1711 || s == 1712 || s == 1714 || s == 1715;
    if (stop && filter) {
      const int ps = partial_record(env, st, &rec);
      // The stop code is kept when the partial record succeeds, so the caller gets both; a failure
      // to build it replaces the code.
      if (ps != 0) s = ps;
    }
    // The counts are written only when there is a record, and otherwise keep the caller's values.
    if (rec != nullptr) *nrows = rec->nrows, *ncols = rec->ncols;
  }
  *out = rec;
  newiis_state_free(env, &st);
  return s;
}
