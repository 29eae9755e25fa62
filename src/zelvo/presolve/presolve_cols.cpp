// Column reductions of the LP presolve passes: free column singletons,
// substituted out together with their row.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/model/constraints_buf.h"
#include "zelvo/model/load.h"
#include "zelvo/presolve/presolve.h"
#include "zelvo/presolve/presolve_mip_link.h"
#include "zelvo/presolve/presolve_lp.h"
#include "zelvo/presolve/presolve_parallel.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/presolve/prework.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

// Removes columns, or turns rows into equalities or inequalities, by weighing a column's price
// against its rows. A removal tests the column, writes a postsolve record while the live counts
// still describe the rows, and then fixes the column or drops the row. The two singleton passes
// share their list of visits and their substitution record; presolve_dual_columns judges a column
// by its price and locks, and presolve_dual_bounds by intervals for the row duals. They rely on
// row activities that match the current bounds and on a negative count marking what is already
// removed.
constexpr double kInf = 1e20;

using prework::clock_of;

// True when v lies within d of an integer on either side: adding d before the floor takes
// 2.99999999999 to 3. d shrinks with a large pivot a, so that the error scaled back by a stays
// within 1e-10.
bool integral(double v, double a) {
  const double d = std::fabs(a) > 1 ? 1e-10 / std::fabs(a) : 1e-10;
  return v - std::floor(v + d) <= d;
}

}  // namespace

// Records how x_j follows from row r after solving: x_j = (b - sum a_k x_k) / a. live counts the
// live columns of r including j and sizes the record, so the call must come before the counts of
// the row's columns are lowered; otherwise a column losing its last row would be missing from the
// entries. A nonzero return comes before any code has been changed.
int presolve_push_singleton_substitution(ZLVENV *env, PresolveState *ps, int32_t j,
                                         int32_t kind, int32_t r, int32_t live, double a,
                                         double b, double cs, double l, double u) {
  bool minus5 = ps->col_code[j] == -5, minus8 = ps->col_code[j] == -8;
  // The computed column takes over a code from the live columns it depends on: -5 anywhere in the
  // row wins, then -8 in a mixed-integer problem, and -4 is left for the plain case.
  for (int64_t k = ps->row_start[r]; k < ps->row_end[r]; ++k) {
    const int32_t c = ps->row_colidx[k];
    if (c == j || ps->col_count0[c] <= 0) continue;
    minus5 = minus5 || ps->col_code[c] == -5;
    minus8 = minus8 || ps->col_code[c] == -8;
  }
  if (ps->is_mip) {
    AuxReductionRecord *x = nullptr;
    const int s = preutil_link_aux_reduction(env, ps, live > 1 ? live - 1 : 1, &x);
    if (s != 0) return s;
    // For 2x + 4y - 6z = 10 with j = x the record holds the value 5 and the entries (y, -2) and
    // (z, 3), that is x = 5 - 2y + 3z.
    x->column = j;
    x->count = live - 1;
    x->value = b / a;
    int32_t w = 0;
    for (int64_t k = ps->row_start[r]; k < ps->row_end[r]; ++k) {
      const int32_t c = ps->row_colidx[k];
      if (c == j || ps->col_count0[c] <= 0) continue;
      x->indices[w] = c;
      x->values[w++] = -ps->row_value[k] / a;
    }
    ps->col_code[j] = minus5 ? -5 : minus8 ? -8 : -4;
  } else {
    ReductionRecord *x = nullptr;
    const int s = preutil_new_reduction(env, ps, int64_t(live) + 2, &x, kind, r, cs, l, u,
                                        live + 2);
    if (s != 0) return s;
    // Three leading entries hold the pivot, the signed cost and the right-hand side. The other
    // live - 1 columns follow with undivided coefficients, which fills the live + 2 entries asked
    // for.
    x->indices[0] = j;
    x->values[0] = a;
    x->indices[1] = -1;
    x->values[1] = cs;
    x->indices[2] = -1;
    x->values[2] = b;
    int32_t w = 3;
    for (int64_t k = ps->row_start[r]; k < ps->row_end[r]; ++k) {
      const int32_t c = ps->row_colidx[k];
      if (c == j || ps->col_count0[c] <= 0) continue;
      x->indices[w] = c;
      x->values[w++] = ps->row_value[k];
    }
    if (ps->col_code[j] != -5) ps->col_code[j] = minus5 ? -5 : -4;
  }
  // Set even when the row survives; presolve_slack_singletons keeps its row and therefore puts the
  // old code back afterwards.
  ps->row_code[r] = -2;
  detclock_charge(clock_of(env), 2 * uint64_t(ps->row_end[r] - ps->row_start[r]));
  return 0;
}

namespace {

// The columns a singleton step visits: the changed singletons when change
// tracking lists them, else every column. The list is the state's borrowed
// work array, returned by the caller.
struct SingletonVisits {
  int32_t *listed = nullptr;
  int32_t nlisted = 0;
  int made = 0;
  int32_t count = 0;
  int32_t column(int32_t at) const { return made != 0 ? listed[at] : at; }
};

// On success the caller holds the borrowed array and has to give it back with preutil_return_work.
// made = 0 means there is no list and all ps->ncols columns are visited; a list that was made but
// is empty visits none.
int singleton_visits(ZLVENV *env, PresolveState *ps, DetClock *clock, SingletonVisits *v) {
  if (preutil_borrow_work(env, ps, &v->listed) != 0) return 1001;
  presolve_collect_changed_singletons(ps, &v->made, v->listed, &v->nlisted, clock);
  v->count = v->made != 0 ? v->nlisted : ps->ncols;
  return 0;
}

}  // namespace

// Looks for a column j with one live row r that already implies j's bounds, solves r for j and
// puts the result into the objective, so that j and r both disappear. An inequality is accepted
// only when the price does not draw j away from it, as the row can then be taken as tight. The
// tests on a column all come before its first change to the costs.
int presolve_free_column_singletons(ZLVENV *env, PresolveState *ps) {
  const PresolveRemovalScope removal_scope(ps, PRESOLVE_RM_FREE_COLUMN_SINGLETON);
  DetClock *clock = clock_of(env);
  // The slack in the bound tests is at most 1e-8, however loose the feasibility parameter is.
  const double t = std::fmin(env != nullptr ? zlvparams_dbl_or(env, ZLV_PARAM_EPRHS, 1e-6) : 1e-6,
                             1e-8);
  const int32_t reduce = ps->reduce;
  uint64_t work = 0;
  int status = 0;
  SingletonVisits v;
  if (singleton_visits(env, ps, clock, &v) != 0) return 1001;
  for (int32_t at = 0; at < v.count && status == 0; ++at) {
    const int32_t j = v.column(at);
    if (ps->col_count0[j] != 1) continue;
    if (ps->col_lock != nullptr && (ps->col_lock[j] & 0x3ffff) != 0) continue;
    work += 2;
    int32_t r = -1;
    double a = 0;
    for (int64_t k = ps->col_start[j]; k < ps->col_end[j]; ++k) {
      work += 2;
      if (ps->row_count[ps->col_rowidx[k]] > 0) {
        r = ps->col_rowidx[k];
        a = ps->col_value[k];
        break;
      }
    }
    if (r < 0 || r >= ps->nrows || a == 0) continue;
    const double b = ps->rhs[r], c = ps->obj[j], cs = c * ps->obj_sense;
    const double l = ps->lb[j], u = ps->ub[j];
    const char s = ps->sense[r];
    if (s != 'E') {
      if (reduce < 2) continue;
      // d is the coefficient as an 'L' row would have it. With d > 0 the row limits j from above,
      // so a price that draws j down rules the column out; with d < 0 the mirror holds. A price
      // within feas_tol of zero passes either way.
      const double d = s == 'L' ? a : -a;
      if ((d > 0 && cs >= ps->feas_tol) || (d < 0 && cs <= -ps->feas_tol) || std::fabs(b) >= 1e10)
        continue;
    }
    bool lo_inf = l <= -kInf, up_inf = u >= kInf;
    // Asks whether the row alone keeps j within its finite bounds. For x + y = 10 with x in [0, 8]
    // and y in [2, 5], the minimum 2 gives v = 10 - 2 + 0 = 8 and the maximum 13 gives w = 10 - 13
    // + 8 = 5, so both bounds of x are implied and x counts as free.
    if ((!lo_inf || !up_inf) && ps->row_count[r] > 1) {
      const RowActivity &A = ps->activity[r];
      const bool upper_side = s == 'L' || s == 'E', lower_side = s == 'G' || s == 'E';
      bool skip = false;
      // The side that bounds j from above, then the one that bounds it from
      // below, each usable when every other contribution is finite.
      if (!up_inf && (a > 0 ? upper_side : lower_side)) {
        const int32_t ninf = a > 0 ? A.min_inf : A.max_inf;
        const double act = a > 0 ? A.min : A.max;
        // The activity contains j's own share a * l only when l is finite, so it is added back
        // only for ninf = 0. With ninf = 1 the single infinite share has to be j's own, or the
        // other columns have no finite limit.
        if (ninf == 0 || (ninf == 1 && l <= -kInf)) {
          const double v = (b - act + (ninf == 0 ? a * l : 0.0)) / a;
          if (u + t >= v) up_inf = true; else skip = true;
        }
      }
      if (!skip && !lo_inf && (a > 0 ? lower_side : upper_side)) {
        const int32_t ninf = a > 0 ? A.max_inf : A.min_inf;
        const double act = a > 0 ? A.max : A.min;
        if (ninf == 0 || (ninf == 1 && u >= kInf)) {
          const double w = (b - act + (ninf == 0 ? a * u : 0.0)) / a;
          if (w >= l - t) lo_inf = true; else skip = true;
        }
      }
      if (skip) continue;
    }
    // An inequality can vouch for one side of j only, so the other bound must have been infinite
    // from the start.
    if (!lo_inf || !up_inf) continue;
    if (ps->is_mip && ps->ctype != nullptr && ps->ctype[j] != 'C') {
      // An integer j is later computed from the row, so the row has to deliver integers: the other
      // live columns must be integer and their coefficients, like b, multiples of a. 2x + 4y = 6
      // qualifies for x; 2x + 3y = 6 does not.
      if (ps->hidden_1042 == 0 || !integral(b / a, a)) continue;
      bool ok = true;
      for (int64_t k = ps->row_start[r]; k < ps->row_end[r] && ok; ++k) {
        const int32_t q = ps->row_colidx[k];
        if (q == j || ps->col_count0[q] <= 0) continue;
        ok = ps->ctype[q] != 'C' && ps->ctype[q] != 'c' && integral(ps->row_value[k] / a, a);
      }
      work += 2 * uint64_t(ps->row_end[r] - ps->row_start[r]);
      if (!ok) continue;
    }
    const double ratio = c / a;
    // A ratio this large would swamp the costs of the other columns; the column is given up while
    // nothing has been changed yet.
    if (std::fabs(ratio) > 1e10) continue;
    int32_t live = 0;
    for (int64_t k = ps->row_start[r]; k < ps->row_end[r]; ++k) {
      const int32_t q = ps->row_colidx[k];
      if (ps->col_count0[q] <= 0) continue;
      ++live;
      // With 2x + 3y = 12 and cost 4x + y the ratio is 2: y's cost becomes 1 - 6 = -5 and the
      // offset grows by 24, since 4x = 24 - 6y. The loop includes j, whose own cost goes to zero.
      if (std::fabs(ratio) >= 1e-13) ps->obj[q] -= ratio * ps->row_value[k];
    }
    work += 4 * uint64_t(ps->row_end[r] - ps->row_start[r]);
    if (std::fabs(ratio) >= 1e-13) ps->obj_offset += ratio * b;
    // The row's other columns took part of the cost: they are listed as
    // changed for the singleton passes, whichever mode is filling.
    PresolveChangeLists &ch = ps->changes;
    if (ch.track_mode != 0 && ch.cols1_list != nullptr && ch.cols1_flag != nullptr) {
      for (int64_t k = ps->row_start[r]; k < ps->row_end[r]; ++k) {
        const int32_t q = ps->row_colidx[k];
        // Columns with no other live row are left out, because they run empty below and go to
        // presolve_check_column instead.
        if (q == j || ps->col_count0[q] <= 1) continue;
        if (ch.cols1_flag[q] <= 0) ch.cols1_list[ch.cols1_count++] = q;
        ch.cols1_flag[q] = 2;
      }
      work += uint64_t(ps->row_end[r] - ps->row_start[r]);
    }
    status = presolve_push_singleton_substitution(env, ps, j, 11, r, live, a, b, cs, l, u);
    if (status != 0) break;
    // The count of -1 marks j as removed, so the loops below and presolve_mark_changed pass over
    // it.
    ps->col_count0[j] = -1;
    ++ps->cols_removed;
    ps->obj[j] = 0.0;
    ++ps->rows_removed;
    presolve_note_row_removed(ps, r);
    // With j alone in the row there is no other column whose count has to be lowered.
    if (ps->row_count[r] == 1) {
      ps->row_count[r] = -1;
      continue;
    }
    --ps->row_count[r];
    for (int64_t k = ps->row_start[r]; k < ps->row_end[r] && status == 0; ++k) {
      const int32_t q = ps->row_colidx[k];
      if (ps->col_count0[q] <= 0) continue;
      // A column that loses its last row is checked with its cost as shifted above, so the costs
      // have to be moved before this point.
      if (--ps->col_count0[q] == 0)
        status = presolve_check_column(env, ps, 0, q, ps->lb[q], ps->ub[q], ps->obj[q]);
    }
    ps->row_count[r] = -1;
    // The row is gone by now, so skip_self is set and only its remaining columns are queued.
    presolve_mark_changed(ps, r, 0, 1, clock);
  }
  detclock_charge(clock, work);
  // A nonzero status from inside the loop also ends up here, so the borrowed array is returned on
  // failure too.
  preutil_return_work(env, ps, &v.listed);
  return status;
}

// Derives limits on x_j from its live rows without changing the state. They come out as -1e20 and
// 1e20 when no row gives one and may be weaker than the present bounds. lbs and ubs must be the
// bounds that ps->activity was built from, because j's own share is taken out of the activities
// with them. With dual set the price is used too, and the limits then keep an optimum rather than
// all feasible values.
void presolve_implied_column_bounds(const PresolveState *ps, int32_t j, char type, int lattice,
                                    const double *lbs, const double *ubs, double *lower_out,
                                    double *upper_out, int dual, DetClock *clock) {
  const double l = lbs[j], u = ubs[j];
  double lower = -kInf, upper = kInf;
  const bool integer = type != 'C' && type != 'c';
  // Rounding of one result: to integers for an integer type, then, with the
  // lattice flag, onto the column's lattice and to integers again.
  const VarLattice *lat = lattice != 0 ? ps->var_lattice : nullptr;
  const double t = ps->int_tol > 1e-5 ? ps->int_tol : 1e-5;
  auto round_up = [&](double v) {
    if (integer && v > -kInf) v = std::ceil(v - 1e-5);
    if (lat != nullptr && j < lat->count) {
      v = presolve_mip_link->mipvargcd_round_up(lat->entries, j, v, t);
      if (integer && v > -kInf) v = std::ceil(v - 1e-5);
    }
    return v;
  };
  auto round_down = [&](double v) {
    if (integer && v < kInf) v = std::floor(v + 1e-5);
    if (lat != nullptr && j < lat->count) {
      v = presolve_mip_link->mipvargcd_round_down(lat->entries, j, v, t);
      if (integer && v < kInf) v = std::floor(v + 1e-5);
    }
    return v;
  };
  const int64_t b = ps->col_start[j], e = ps->col_end[j];
  for (int64_t k = b; k < e; ++k) {
    const int32_t i = ps->col_rowidx[k];
    if (i < 0 || ps->row_count[i] <= 0) continue;
    const double a = ps->col_value[k];
    if (!(std::fabs(a) > 1e-10)) continue;
    const double r = ps->rhs[i];
    const RowActivity &A = ps->activity[i];
    const char s = ps->sense[i];
    if ((s == 'L' || s == 'E') && A.min_inf <= 1) {
      double R = r - A.min;
      if (a > 0) {
        if (A.min_inf == 0 || l <= -kInf) {
          // Adding j's share back leaves the right-hand side less the minimum of the other
          // columns. For 2x + y <= 10 with x >= 0 and y in [1, 4], R is 9 and the upper limit 4.5,
          // which round_down makes 4 for an integer x.
          if (l > -kInf) R += a * l;
          upper = std::fmin(upper, R / a);
        }
      } else if (A.min_inf == 0 || u >= kInf) {
        if (u < kInf) R += a * u;
        lower = std::fmax(lower, R / a);
      }
    }
    if ((s == 'G' || s == 'E') && A.max_inf <= 1) {
      double R = r - A.max;
      if (a < 0) {
        if (A.max_inf == 0 || l <= -kInf) {
          if (l > -kInf) R += a * l;
          upper = std::fmin(upper, R / a);
        }
      } else if (A.max_inf == 0 || u >= kInf) {
        if (u < kInf) R += a * u;
        lower = std::fmax(lower, R / a);
      }
    }
  }
  auto round_both = [&]() {
    upper = round_down(upper);
    lower = round_up(lower);
  };
  round_both();
  uint64_t work = 4 * uint64_t(e - b);
  const int32_t lock = ps->col_lock != nullptr ? ps->col_lock[j] : 0;
  if (dual && (lock & 0x36db6) == 0) {
    // E is the level from which on the rows that stop j from falling are redundant whatever the
    // other columns do; F is the level up to which those that stop it from rising are. For -x + y
    // <= 0 with x in [0, 10] and y in [0, 3] the row's maximum is 3, T is 3 and E becomes 3: from
    // x = 3 on, the row cannot be violated.
    double E = l, F = u;
    for (int64_t k = b; k < e; ++k) {
      const int32_t i = ps->col_rowidx[k];
      if (i < 0 || ps->row_count[i] <= 0) continue;
      const double a = ps->col_value[k];
      if (a == 0) continue;
      const double r = ps->rhs[i];
      const RowActivity &A = ps->activity[i];
      const char s = ps->sense[i];
      if (s == 'L' || s == 'E') {
        if (A.max_inf == 0) {
          const double T = (A.max - r) / (-a);
          if (a < 0) E = std::fmax(E, T + l);
          if (a > 0) F = std::fmin(F, T + u);
        } else if (a < 0) {
          // With an infinite maximum no level of j makes the row redundant. The fmax of later rows
          // keeps this value, and the test against upper below then rejects it.
          E = kInf;
        } else {
          F = -kInf;
        }
      }
      if (s == 'G' || s == 'E') {
        if (A.min_inf != 0) {
          if (a > 0) E = kInf;
          else F = -kInf;
        } else {
          const double T = (r - A.min) / a;
          if (a > 0) E = std::fmax(E, T + l);
          else F = std::fmin(F, T + u);
        }
      }
    }
    work += 4 * uint64_t(e - b);
    const double g = ps->obj[j] * ps->obj_sense;
    bool unrounded = false;
    // When raising j gains nothing, values above E are not needed. E is rounded up, because a
    // level below it would no longer make the rows redundant.
    if (g > -1e-10 && E < upper && E > -2.1e9) {
      E = round_up(E);
      upper = std::fmin(upper, E);
    }
    if (g < 1e-10) {
      // K respects the upper limit just lowered, so at zero price the two cuts do not cross: with
      // E = 3 and F = 7 on [0, 10] the upper limit becomes 3, K is 3 as well and a continuous j
      // ends fixed at 3.
      double K = std::fmin(F, upper);
      if (K > lower && K < 2.1e9) {
        K = round_down(K);
        lower = std::fmax(lower, K);
        unrounded = type == 'c' && lattice == 0;
      }
    }
    if (!unrounded) round_both();
  }
  detclock_charge(clock, work);
  *lower_out = lower;
  *upper_out = upper;
}

// Treats a singleton in an equality row as that row's slack: j is fixed at a finite bound and the
// row stays as an inequality that leaves room for j's movement. x + y = 10 with x >= 2 becomes an
// 'L' row holding y to at most 8; with -x + y = 10 it becomes a 'G' row with y at least 12.
int presolve_slack_singletons(ZLVENV *env, PresolveState *ps) {
  const PresolveRemovalScope removal_scope(ps, PRESOLVE_RM_SLACK_SINGLETON);
  DetClock *clock = clock_of(env);
  uint64_t work = 0;
  int status = 0;
  SingletonVisits v;
  if (singleton_visits(env, ps, clock, &v) != 0) return 1001;
  for (int32_t at = 0; at < v.count && status == 0; ++at) {
    const int32_t j = v.column(at);
    if (ps->col_count0[j] != 1) continue;
    if (ps->col_lock != nullptr && (ps->col_lock[j] & 0x3ffff) != 0) continue;
    work += 2;
    const double c = ps->obj[j];
    // A singleton with a price is taken only when hidden_1042 is 2 or more; the price then moves
    // to the row's other columns.
    if (!(std::fabs(c) < 1e-10) && ps->hidden_1042 < 2) continue;
    int32_t i = -1;
    double a = 0;
    for (int64_t k = ps->col_start[j]; k < ps->col_end[j]; ++k) {
      work += 2;
      // A row that holds j alone is passed over, as no column would be left in the inequality.
      if (ps->row_count[ps->col_rowidx[k]] >= 2) {
        i = ps->col_rowidx[k];
        a = ps->col_value[k];
        break;
      }
    }
    if (i < 0 || i >= ps->nrows || ps->sense[i] != 'E') continue;
    const double l = ps->lb[j], u = ps->ub[j];
    if (l <= -kInf && u >= kInf) continue;
    const double b = ps->rhs[i];
    const RowActivity &A = ps->activity[i];
    // A row whose least or greatest activity already sits at b, up to 0.001, leaves its columns
    // almost no room, and it stays an equality.
    if ((A.min_inf == 0 && -1e-10 < A.min - b && A.min - b < 0.001) ||
        (A.max_inf == 0 && -1e-10 < b - A.max && b - A.max < 0.001))
      continue;
    const char type = ps->ctype != nullptr ? ps->ctype[j] : 'C';
    if (ps->is_mip && type != 'C') {
      if (ps->hidden_1042 == 0 || !integral(b / a, a)) continue;
      bool ok = true;
      for (int64_t k = ps->row_start[i]; k < ps->row_end[i] && ok; ++k) {
        const int32_t q = ps->row_colidx[k];
        if (q == j || ps->col_count0[q] <= 0) continue;
        ok = ps->ctype[q] != 'C' && ps->ctype[q] != 'c' && integral(ps->row_value[k] / a, a);
      }
      work += 2 * uint64_t(ps->row_end[i] - ps->row_start[i]);
      if (!ok) continue;
    }
    int kind = 0;
    double v = 0;
    if (u >= kInf) {
      kind = 13;
      v = l;
    } else if (l <= -kInf) {
      kind = 14;
      v = u;
    } else {
      double il = 0, iu = 0;
      // The inequality can stand for only one of two finite bounds, so the other must follow from
      // the row itself. If the implied upper limit lies within u, the lower bound is the one to
      // keep, and the other way round for kind 14.
      presolve_implied_column_bounds(ps, j, type, 0, ps->lb, ps->ub, &il, &iu, 0, clock);
      if (iu - 1e-8 < u) {
        kind = 13;
        v = l;
      } else if (il + 1e-8 > l) {
        kind = 14;
        v = u;
      } else {
        continue;
      }
    }
    if (std::fabs(v * a) < 0.001) continue;
    int32_t live = 0;
    const double r = c / a;
    // The price is spread over the row as in presolve_free_column_singletons, which also brings
    // j's own cost to zero before j is fixed.
    const bool move = std::fabs(c) >= 1e-10;
    for (int64_t k = ps->row_start[i]; k < ps->row_end[i]; ++k) {
      const int32_t q = ps->row_colidx[k];
      if (ps->col_count0[q] <= 0) continue;
      ++live;
      if (move) ps->obj[q] -= ps->row_value[k] * r;
    }
    work += 3 * uint64_t(ps->row_end[i] - ps->row_start[i]);
    if (move) ps->obj_offset += b * r;
    // The row's other columns see a changed row: queued for the next pass.
    PresolveChangeLists &ch = ps->changes;
    if (ch.track_mode != 0 && ch.cols1_list != nullptr && ch.cols1_flag != nullptr) {
      for (int64_t k = ps->row_start[i]; k < ps->row_end[i]; ++k) {
        const int32_t q = ps->row_colidx[k];
        // j itself has count 1, so this test leaves it out as well.
        if (ps->col_count0[q] <= 1) continue;
        if (ch.cols1_flag[q] <= 0) ch.cols1_list[ch.cols1_count++] = q;
        ch.cols1_flag[q] = 2;
      }
      work += 2 * uint64_t(ps->row_end[i] - ps->row_start[i]);
    }
    // The row stays (as an inequality), so it keeps its code.
    const int32_t row_code = ps->row_code[i];
    status = presolve_push_singleton_substitution(env, ps, j, kind, i, live, a, b,
                                                  move ? c * ps->obj_sense : 0.0, l, u);
    ps->row_code[i] = row_code;
    if (status == 0) status = presolve_fix_column_at_bound(env, ps, j, kind == 13 ? 0 : 1);
    // Kind 13 lets j only rise from its bound, so with a > 0 the rest of the row can only fall
    // short of what remains: 'L'. A negative a or kind 14 turns the sense round, and both together
    // turn it back.
    if (status == 0)
      ps->sense[i] = (kind == 13) == (a > 0) ? 'L' : 'G';
  }
  detclock_charge(clock, work);
  preutil_return_work(env, ps, &v.listed);
  return status;
}

// Drops one bound and moves its share in the activities from the finite sums to the infinite
// counts. The early return keeps a bound that is already infinite from being counted twice. No
// record is written, so the bound must be one that the rows imply anyway.
void presolve_relax_column_bound(PresolveState *ps, int32_t j, int upper, DetClock *clock) {
  const double x = upper ? ps->ub[j] : ps->lb[j];
  if (upper ? x >= kInf : x <= -kInf) return;
  const int64_t b = ps->col_start[j];
  activity_bound_to_infinite(ps->col_rowidx + b, ps->col_value + b, ps->col_end[j] - b, ps->row_count,
                             ps->activity, x, upper ? -1 : 1, clock);
  if (upper) ps->ub[j] = kInf; else ps->lb[j] = -kInf;
}

// col_counts may not be null here, unlike in presolve_integral_row_test, and a must not be zero.
// For a = 3 the row 3x + 6y = 9 on integer columns gives 3, 1 and 2 and returns 1; a right-hand
// side of 10 gives 3.33 and returns 0.
int presolve_row_is_integral_multiple(int32_t count, const int32_t *cols, const double *values,
                                      const int32_t *col_counts, const char *ctype,
                                      DetClock *clock, double a, double rhs) {
  detclock_charge(clock, 2 * uint64_t(count > 0 ? count : 0));
  if (!integral(rhs / a, a)) return 0;
  for (int32_t k = 0; k < count; ++k) {
    const int32_t c = cols[k];
    if (col_counts[c] <= 0) continue;
    if (ctype == nullptr || ctype[c] == 'C' || ctype[c] == 'c') return 0;
    if (!integral(values[k] / a, a)) return 0;
  }
  return 1;
}

namespace {

// Writes the live rows of free column j into a record's entries from
// entry w (room for n): per row (-1, a) when with_coef, then (-1 - r, rhs / a) and
// (k, -a_rk / a) for its other live columns; the rows are marked removed.
// Returns the next free entry.
int64_t free_column_rows(PresolveState *ps, int32_t j, int32_t *indices, double *values, int64_t w, int64_t n,
                         bool with_coef) {
  for (int64_t k = ps->col_start[j]; k < ps->col_end[j]; ++k) {
    const int32_t r = ps->col_rowidx[k];
    if (ps->row_count[r] <= 0) continue;
    const double a = ps->col_value[k];
    if (with_coef) {
      indices[w] = -1;
      values[w++] = a;
    }
    // Row r is coded as -1 - r, so row 0 gives -1 and row 4 gives -5, which no column index can
    // equal. For 2x + 4y <= 6 in row 4 the entries are (-5, 3) and (y, -2): the value of x at
    // which the row is tight.
    indices[w] = -1 - r;
    values[w++] = ps->rhs[r] / a;
    for (int64_t q = ps->row_start[r]; q < ps->row_end[r] && w < n; ++q) {
      const int32_t c = ps->row_colidx[q];
      if (c == j || ps->col_count0[c] <= 0) continue;
      indices[w] = c;
      values[w++] = -ps->row_value[q] / a;
    }
    ps->row_code[r] = -3;
  }
  return w;
}

// Takes free column j out at zero, with its rows.
int remove_free_column(ZLVENV *env, PresolveState *ps, int32_t j) {
  // Runs only after the record is written: dropping the rows lowers the counts by which
  // free_column_rows picks the live entries.
  ps->col_code[j] = -5;
  int status = presolve_fix_column_at_bound(env, ps, j, 2);
  for (int64_t k = ps->col_start[j]; k < ps->col_end[j] && status == 0; ++k) {
    const int32_t r = ps->col_rowidx[k];
    if (ps->row_count[r] < 0) continue;
    status = presolve_drop_vector(env, ps, ps->row_start, ps->row_end, ps->row_colidx,
                                  ps->row_count, ps->col_count0, r, 1, 1);
  }
  return status;
}

// Removes column j, free to run up (upward) or down without upsetting any
// of its rows, together with those rows; the record lets postsolve compute
// the column from the removed rows.
// In a mixed-integer problem the record is an auxiliary one: uncrushing
// sets the column to the rounded maximum (upward) or minimum (downward) of
// its bound, the values the removed rows ask of it, and the values of the
// indicator constraints on it, which are removed with it.
int free_mip_column(ZLVENV *env, PresolveState *ps, int32_t j, bool upward) {
  auto *ind = static_cast<IndicatorSet *>(ps->ind_copy);
  auto listed = [&](int32_t i) { return ind->lincol[i] == j && ind->state[i] != MIPIVAR_REMOVED; };
  // Counts the entries: one for the direction, row_count for each live row (its head entry and the
  // other columns) and one for each indicator on j. Two rows with 3 and 2 live columns and no
  // indicator make 1 + 3 + 2 = 6.
  int64_t n = 1;
  for (int64_t k = ps->col_start[j]; k < ps->col_end[j]; ++k) {
    const int32_t r = ps->col_rowidx[k];
    if (ps->row_count[r] > 0) n += ps->row_count[r];
  }
  if (ind != nullptr)
    for (int32_t i = 0; i < ind->count; ++i) n += listed(i);
  AuxReductionRecord *x = nullptr;
  const int s = preutil_link_aux_reduction(env, ps, n, &x);
  if (s != 0) return s;
  const double l = ps->lb[j], u = ps->ub[j];
  x->column = j;
  // The starting value is the bound on the side that j runs away from, with 1e75 standing in for
  // an infinite one.
  x->value = upward ? (l <= -kInf ? -1e75 : l) : (u >= kInf ? 1e75 : u);
  int64_t w = 0;
  x->indices[w] = upward ? -1 : -2;
  x->values[w++] = 0.0;
  w = free_column_rows(ps, j, x->indices, x->values, w, n, false);
  if (ind != nullptr)
    for (int32_t i = 0; i < ind->count && w < n; ++i) {
      if (!listed(i)) continue;
      x->indices[w] = -1;
      x->values[w++] = ind->rhs[i];
      ind->state[i] = MIPIVAR_REMOVED;
    }
  x->count = int32_t(w);
  return 0;
}

// Writes the record that suits the problem type and then removes the column with its rows. When no
// record can be had, the column and its rows are still in place.
int free_column(ZLVENV *env, PresolveState *ps, int32_t j, bool upward) {
  if (ps->is_mip) {
    int status = free_mip_column(env, ps, j, upward);
    if (status != 0) return status;
    return remove_free_column(env, ps, j);
  }
  // Each live row needs one entry more than in the mixed-integer record, for its coefficient: rows
  // with 3 and 2 live columns make 1 + 4 + 3 = 8.
  int64_t n = 1;
  for (int64_t k = ps->col_start[j]; k < ps->col_end[j]; ++k) {
    const int32_t r = ps->col_rowidx[k];
    if (ps->row_count[r] > 0) n += 1 + ps->row_count[r];
  }
  ReductionRecord *x = preutil_push_reduction(env, ps, n);
  if (x == nullptr) return 1001;
  const double l = ps->lb[j], u = ps->ub[j];
  x->kind = upward ? 2 : 1;
  x->index = j;
  x->count = int32_t(n);
  x->val0 = 0.0;
  x->val1 = l <= -kInf ? -1e75 : l;
  x->val2 = u >= kInf ? 1e75 : u;
  x->prev = ps->reduction_top;
  ps->reduction_top = x;
  int64_t w = 0;
  x->indices[w] = upward ? -1 : -2;
  x->values[w++] = 0.0;
  w = free_column_rows(ps, j, x->indices, x->values, w, n, true);
  // The count is set again from what was really written, because n was only the room asked for.
  x->count = int32_t(w);
  return remove_free_column(env, ps, j);
}

// The sign of column j's objective gradient c_j + (Qx)_j over the current
// bounds, times the objective sense, into s (+-1); false when the range
// holds 0 inside. A binary column's own square counts as the linear q/2.
bool gradient_sign(const PresolveState *ps, int32_t j, double *s, uint64_t *work) {
  constexpr double kBig = 1e75;
  const double c = ps->obj[j];
  const bool binary = ps->ctype != nullptr && ps->ctype[j] == 'B';
  double gmin = c, gmax = c;
  auto add = [&](double q, double lk, double uk) {
    if (q > 0) {
      // An infinite bound sets this end to 1e75 outright, far enough out that terms of ordinary
      // size do not bring it back.
      gmin = lk <= -kInf ? -kBig : gmin + q * lk;
      gmax = uk >= kInf ? kBig : gmax + q * uk;
    } else if (q < 0) {
      gmin = uk >= kInf ? -kBig : gmin + q * uk;
      gmax = lk <= -kInf ? kBig : gmax + q * lk;
    }
  };
  if (ps->q_start != nullptr) {
    for (int64_t t = ps->q_start[j]; t < ps->q_start[j] + ps->q_count[j]; ++t) {
      const int32_t k = ps->q_rowidx[t];
      const double q = ps->q_value[t];
      // A removed column's term is already in the linear cost.
      if (k != j && ps->col_count0[k] < 0) continue;
      if (k == j && binary) {
        gmin += q / 2;
        gmax += q / 2;
      } else {
        add(q, ps->lb[k], ps->ub[k]);
      }
    }
    *work += 2 * uint64_t(ps->q_count[j]);
  } else if (ps->q_diag != nullptr) {
    const double d = ps->q_diag[j];
    if (binary) {
      gmin += d / 2;
      gmax += d / 2;
    } else {
      add(d, ps->lb[j], ps->ub[j]);
    }
  }
  if (gmin >= 0) *s = ps->obj_sense;
  else if (gmax <= 0) *s = -ps->obj_sense;
  else return false;
  return true;
}

}  // namespace

// Dual fixing: a column whose price and rows both let it move one way is fixed at its bound there.
// If a single inequality stops it, that row may become an equality, and if it can run to infinity
// at no cost it is removed with its rows. With cand given, the pass gathers candidates and leaves
// the inequalities as they are, while fixing goes on.
int presolve_dual_columns(ZLVENV *env, PresolveState *ps, DualPassCandidates *cand) {
  const PresolveRemovalScope removal_scope(ps, PRESOLVE_RM_DUAL_FIXING);
  if (cand != nullptr) presolve_reset_dual_candidates(cand);
  DetClock *clock = clock_of(env);
  uint64_t work = 0;
  int status = 0;
  // Largest finite bound a fixing or a dropped bound took out of the row
  // activities: beyond 1e10 the subtractions lose the small terms, and the
  // activities are recomputed at the end.
  double largest = 0.0;
  auto seen = [&](double b) {
    if (std::fabs(b) < kInf) largest = std::fmax(largest, std::fabs(b));
  };
  // The locks are read from the senses as the pass found them: a row this
  // pass makes an equality keeps locking in its old direction for the later
  // columns (and counts among their equality rows).
  GcBuf<char> start_sense_store(env);
  if (!gcbuf_room(start_sense_store, ps->nrows)) return 1001;
  char *start_sense = start_sense_store.p;
  // The columns near the recent changes, when they are fewer than a third
  // of all; otherwise every column in index order.
  int32_t *listed = nullptr, nlisted = 0;
  int made = 0;
  if (preutil_borrow_work(env, ps, &listed) != 0) return 1001;
  presolve_collect_changed_columns(ps, 1, &made, listed, &nlisted, clock);
  const bool use_list = made != 0 && 3 * int64_t(nlisted) < int64_t(ps->ncols);
  const int32_t visits = use_list ? nlisted : ps->ncols;
  // Only the rows of the visited columns are read from the copy: a short
  // list with few entries copies just those rows' senses.
  int64_t listed_entries = 0;
  if (use_list && 5 * int64_t(nlisted) < int64_t(ps->ncols)) {
    for (int32_t t = 0; t < nlisted; ++t) listed_entries += ps->col_count0[listed[t]];
    work += uint64_t(nlisted);
  }
  if (use_list && 5 * int64_t(nlisted) < int64_t(ps->ncols) && 4 * listed_entries < int64_t(ps->nrows)) {
    for (int32_t t = 0; t < nlisted; ++t) {
      const int32_t j = listed[t];
      for (int64_t k = ps->col_start[j]; k < ps->col_end[j]; ++k) {
        const int32_t r = ps->col_rowidx[k];
        start_sense[r] = ps->sense[r];
      }
      work += uint64_t(ps->col_end[j] - ps->col_start[j]);
    }
  } else {
    std::memcpy(start_sense, ps->sense, size_t(ps->nrows > 0 ? ps->nrows : 0));
    work += uint64_t(ps->nrows > 0 ? ps->nrows : 0);
  }
  for (int32_t t = 0; t < visits && status == 0; ++t) {
    const int32_t j = use_list ? listed[t] : t;
    const double l = ps->lb[j], u = ps->ub[j];
    if (u - l < 1e-10) continue;
    int32_t flags = ps->col_lock != nullptr ? (ps->col_lock[j] & 0x3ffff) : 0;
    const int32_t lock_flags = flags;
    // A column held only by the quadratic objective is judged by the sign
    // of its objective gradient over the box instead of its flags.
    const bool quad_only = (flags & PRESOLVE_LOCK_QOBJ) != 0 && (flags & ~PRESOLVE_LOCK_QOBJ) == 0;
    bool up_bit = (flags & 0x12492) != 0, down_bit = (flags & 0x24924) != 0;
    if (!quad_only && up_bit && down_bit) continue;
    // A removed column has count -1 and fails even with the 1 added. The 1 lets an empty column
    // through when the quadratic objective still gives it a price.
    if (ps->col_count0[j] + (quad_only ? 1 : 0) < 1) continue;
    int up_locks = 0, down_locks = 0, equalities = 0;
    int32_t up_row = -1, down_row = -1;
    double down_coef = 0.0;
    // The first equality rows (the candidate lists take at most four).
    int32_t eq_rows[4];
    double eq_coefs[4];
    bool equality = false, singleton_lock = false, singleton_eq = false;
    for (int64_t k = ps->col_start[j]; k < ps->col_end[j]; ++k) {
      const int32_t r = ps->col_rowidx[k];
      if (ps->row_count[r] <= 0) continue;
      // The count uses the present sense, the locks below the sense at the start. A row made an
      // equality earlier in this pass therefore still allows its other columns to be fixed, but
      // stops them from turning a second row into an equality.
      if (ps->sense[r] == 'E') {
        if (cand != nullptr) {
          if (equalities < 4) {
            eq_rows[equalities] = r;
            eq_coefs[equalities] = ps->col_value[k];
          }
          if (ps->row_count[r] == 1) singleton_eq = true;
        }
        ++equalities;
      }
      const char s = start_sense[r];
      if (s == 'E') {
        equality = true;
        // Only the candidate lists need the rest of the column.
        if (cand == nullptr) break;
        continue;
      }
      // Seen as an 'L' row, a positive coefficient stops j from rising and a negative one stops it
      // from falling.
      const double a = s == 'L' ? ps->col_value[k] : -ps->col_value[k];
      if (ps->row_count[r] == 1) singleton_lock = true;
      if (a > 0) {
        if (up_locks++ == 0) up_row = r;
      } else if (down_locks++ == 0) {
        down_row = r;
        down_coef = ps->col_value[k];
      }
    }
    work += 2 * uint64_t(ps->col_end[j] - ps->col_start[j]);
    if (cand != nullptr) {
      const double cs = ps->obj[j] * ps->obj_sense;
      const bool binary = ps->ctype != nullptr && ps->ctype[j] == 'B';
      // The price does not hold x up, and a single row keeps it from falling. In -x + y <= 0 that
      // is the work of y alone, so the pair (x, y) is noted.
      if (binary && down_locks == 1 && equalities == 0 && cs >= 0 && l == 0 && u > 1e-10 &&
          lock_flags == 0) {
        // A two-entry row with right-hand side 0 pairs the column with the
        // first other live column of the opposite sign.
        if (ps->rhs[down_row] == 0 && ps->row_count[down_row] == 2) {
          for (int64_t q = ps->row_start[down_row]; q < ps->row_end[down_row]; ++q) {
            const int32_t k = ps->row_colidx[q];
            if (k == j || ps->col_count0[k] <= 0 || !((ps->row_value[q] > 0) != (down_coef > 0)))
              continue;
            status = presolve_add_dual_pair(env, cand, j, k, down_row);
            break;
          }
          work += uint64_t(ps->row_end[down_row] - ps->row_start[down_row]);
        }
      } else if (down_locks == 0 && (lock_flags & (PRESOLVE_LOCK_QOBJ | 0x24924)) == 0 && cs >= 0 &&
                 equalities >= 1 && equalities <= 4 && !singleton_eq && l == 0) {
        status = presolve_add_dual_equality_list(env, cand, j, equalities, eq_rows, eq_coefs);
      }
      if (status != 0) break;
    }
    // A row that was an equality at the start blocks j in both directions, so none of the moves
    // below applies.
    if (equality) continue;
    double s = ps->obj[j] * ps->obj_sense;
    if (quad_only) {
      if (!gradient_sign(ps, j, &s, &work)) continue;
      flags = 0;
      up_bit = down_bit = false;
    }
    int which = -1;  // 0 lower, 1 upper
    int row_side = -1;  // 0 the down-lock row, 1 the up-lock row, 2 either
    const bool no_eq = equalities == 0;
    // A negative price draws j up. With no row in the way it goes to a finite upper bound; with an
    // infinite one this branch leaves the column alone.
    if (s < -1e-10) {
      if (up_locks == 0 && u < kInf) which = 1;
      else if (up_locks == 1 && no_eq) row_side = 1;
    } else if (s > 1e-10) {
      if (down_locks == 0 && l > -kInf) which = 0;
      else if (down_locks == 1 && no_eq) row_side = 0;
    } else if ((up_locks == 0 && u >= kInf) || (down_locks == 0 && l <= -kInf)) {
      // Without a price, a lock or a bound on this side, j can be moved far enough to satisfy its
      // rows whatever the other columns do. The rows then restrict nothing and leave together with
      // j.
      const bool upward = up_locks == 0 && u >= kInf;
      if ((upward ? up_bit : down_bit) || (flags & PRESOLVE_LOCK_SOS) != 0 || singleton_lock ||
          ps->linear == 0 || (ps->reformulations & 3) != 3 || ps->reduce != 3)
        continue;
      status = free_column(env, ps, j, upward);
      continue;
    } else if (up_locks == 0) {
      // The upper bound is finite here, since an infinite one without an up lock was taken by the
      // branch above; the same holds for the lower bound in the next branch.
      which = 1;
    } else if (down_locks == 0) {
      which = 0;
    } else if (up_locks == 1 && down_locks == 1 && no_eq) {
      row_side = 2;
    } else if (up_locks == 1 && no_eq) {
      row_side = 1;
    } else if (down_locks == 1 && no_eq) {
      row_side = 0;
    }
    // When both rows are open to the change, a lock bit on one direction leaves the row of the
    // other direction.
    if (row_side == 2 && down_bit) row_side = 1;
    else if (row_side == 2 && up_bit) row_side = 0;
    if (row_side >= 0 && which < 0) {
      if ((row_side == 0 && down_bit) || (row_side == 1 && up_bit) || ps->reduce != 3 ||
          cand != nullptr)
        continue;
      // The lock row holds the column at every optimum when the column's own
      // bound on that side is implied anyway: the row becomes an equality.
      double il = -kInf, iu = kInf;
      if (l > -kInf || u < kInf)
        presolve_implied_column_bounds(ps, j, 'C', 0, ps->lb, ps->ub, &il, &iu, 0, clock);
      // To minimise -x with x + y <= 4, x in [0, 10] and y in [0, 3], the row implies x <= 4. The
      // bound of 10 never comes into play, so the row is what stops x and may become x + y = 4.
      const bool up_ok = u >= kInf || u >= iu - 1e-10;
      const bool down_ok = l <= -kInf || l <= il + 1e-10;
      int32_t row = -1;
      int side = -1;
      if (row_side == 2) {
        if (up_ok && down_ok) {
          // With both rows usable the one with fewer live columns is taken, and a tie goes to the
          // up-lock row.
          const bool up_shorter = ps->row_count[up_row] <= ps->row_count[down_row];
          side = up_shorter ? 1 : 0;
        } else if (up_ok) {
          side = 1;
        } else if (down_ok) {
          side = 0;
        }
      } else if (row_side == 1 ? up_ok : down_ok) {
        side = row_side;
      }
      if (side < 0) continue;
      row = side == 1 ? up_row : down_row;
      if (std::fabs(ps->rhs[row]) >= 1e10) continue;
      // An integer column needs a row that is an integral multiple of its
      // coefficient; of two rows that passed their bound test, the other
      // is tried when the chosen one is not.
      auto integral_row = [&](int32_t r) {
        double a = 0;
        for (int64_t k = ps->col_start[j]; k < ps->col_end[j]; ++k)
          if (ps->col_rowidx[k] == r) a = ps->col_value[k];
        const int64_t rb = ps->row_start[r];
        return a != 0 && presolve_row_is_integral_multiple(int32_t(ps->row_end[r] - rb), ps->row_colidx + rb,
                                                           ps->row_value + rb, ps->col_count0, ps->ctype, clock,
                                                           a, ps->rhs[r]) != 0;
      };
      if (ps->ctype != nullptr && ps->ctype[j] != 'C' && ps->ctype[j] != 'c' && !integral_row(row)) {
        const int32_t other = side == 1 ? down_row : up_row;
        if (row_side != 2 || !(side == 1 ? down_ok : up_ok) || std::fabs(ps->rhs[other]) >= 1e10 ||
            !integral_row(other))
          continue;
        // Switching sides has to change both variables, because side later decides which bound of
        // j is relaxed.
        side = 1 - side;
        row = other;
      }
      ps->sense[row] = 'E';
      ++ps->bounds_tightened;
      // In an LP the equality now implies this bound, so it is dropped and j comes closer to being
      // a free column. A mixed-integer problem keeps the bound.
      if (!ps->is_mip) {
        seen(side == 1 ? u : l);
        presolve_relax_column_bound(ps, j, side == 1, clock);
      }
      presolve_mark_changed(ps, row, 0, 0, clock);
      continue;
    }
    if (which < 0) continue;
    if ((which == 0 && down_bit) || (which == 1 && up_bit)) continue;
    seen(l);
    seen(u);
    // The record comes before the fixing, while the live count of j still holds. For an LP it is
    // given the cost, both bounds and the column's entries; for a mixed-integer problem just the
    // value.
    if (ps->is_mip)
      status = preutil_fix_column(env, ps, j, which == 1 ? u : l);
    else
      status = preutil_eliminate_column(env, ps, j, which == 1 ? 5 : 4, ps->col_count0[j],
                                        ps->row_count, ps->obj[j], l, u, ps->col_start,
                                        ps->col_end, ps->col_rowidx, ps->col_value, which);
    if (status == 0) status = presolve_fix_column_at_bound(env, ps, j, which);
  }
  detclock_charge(clock, work);
  // Doubles near 1e10 lie about 2e-6 apart, so a sum that once held such a term can be off by that
  // much after the term is taken out.
  if (largest > 1e10) preutil_row_activities(ps, clock);
  preutil_return_work(env, ps, &listed);
  return status;
}

namespace {

const char *default_name(char **names, int32_t i, char prefix, char *buf) {
  if (names != nullptr && names[i] != nullptr) return names[i];
  std::snprintf(buf, 32, "%c%lld", prefix, static_cast<long long>(i) + 1);
  return buf;
}

// Stays silent for a null env, for a state whose origin is not 0, when parameter 1043 is 0, and
// for an index outside 0 to limit - 1.
void dual_bound_message(ZLVENV *env, const PresolveState *ps, const char *format, char **names,
                        int32_t i, int32_t limit, char prefix) {
  if (env == nullptr || ps->origin != 0 || i < 0 || i >= limit ||
      zlvparams_int_or(env, 1043, 1) == 0)
    return;
  char buf[32];
  message_printf(env, env_results_channel(env), format, default_name(names, i, prefix, buf));
}

constexpr double kDownF = 0.9999999999999997;
constexpr double kUpF = 1.0000000000000002;

// Product K*y rounded outward: downward when low is set, else upward.
double outward(double K, double y, bool low) {
  const double p = K * y;
  const double f = (p >= 0) == low ? kDownF : kUpF;
  return p * f;
}

}  // namespace

// Called once the dual interval of row r has narrowed. Its live columns go on the list for the
// next pass: bit 4 marks a column listed for the current pass and bit 8 one to look at again. A
// column with either bit is not appended again, so one place per column is enough. The other bits
// of the flag byte are kept.
void presolve_dual_row_tightened(PresolveState *ps, int32_t r, int32_t *list, int32_t *count,
                                 int8_t *flags, const double *ylo, const double *yhi,
                                 double opt_tol, const int64_t *row_start,
                                 const int64_t *row_end, const int32_t *row_colidx,
                                 const int32_t *col_count, char *sense, int *fixes,
                                 DetClock *clock) {
  // A row whose dual keeps away from zero is tight at every optimum.
  if (sense[r] != 'E' && (ylo[r] > opt_tol || yhi[r] < -opt_tol)) {
    sense[r] = 'E';
    ++*fixes;
    // The next pass looks at the row again.
    PresolveChangeLists &ch = ps->changes;
    if (ch.track_mode != 0 && ch.rows2_flag != nullptr && ch.rows2_list != nullptr) {
      if (ch.rows2_flag[r] < 2) ch.rows2_list[ch.rows2_count++] = r;
      ch.rows2_flag[r] = 3;
    }
  }
  for (int64_t q = row_start[r]; q < row_end[r]; ++q) {
    const int32_t c = row_colidx[q];
    if (col_count[c] <= 0) continue;
    if ((flags[c] & 12) == 0) list[(*count)++] = c;
    flags[c] = int8_t(flags[c] | 8);
  }
  detclock_charge(clock, uint64_t(row_end[r] - row_start[r]));
}

// Propagates bounds on the dual side. Each row has an interval for its dual y, which gives each
// column a range [dmin, dmax] for its reduced cost, c less the sum of a y. A range clear of zero
// fixes the column; an infinite column bound demands a sign of the reduced cost, which narrows the
// row intervals in turn. Passes repeat on the columns affected. Without memory the result is 0 and
// the problem stays as it is; 1101 means the bounds contradict one another.
int presolve_dual_bounds(ZLVENV *env, PresolveState *ps) {
  DetClock *clock = clock_of(env);
  Allocator *al = env->allocator;
  const int32_t m = ps->nrows, n = ps->ncols;
  PresolveChangeLists &ch = ps->changes;
  // Under change tracking the pass visits the pass portion of the mode-2
  // column list, with the mode-2 flags as its flag byte, and sets rows up
  // as listed columns meet them.
  const bool tracked = ch.track_mode != 0 && ch.cols2_list != nullptr && ch.cols2_flag != nullptr &&
                       ch.cols2_pass_len < n;
  double *ylo = static_cast<double *>(zlvsys_malloc(al, sizeof(double) * size_t(m > 0 ? m : 1)));
  double *yhi = static_cast<double *>(zlvsys_malloc(al, sizeof(double) * size_t(m > 0 ? m : 1)));
  uint8_t *ready = static_cast<uint8_t *>(zlvsys_calloc(al, size_t(m > 0 ? m : 1), 1));
  int32_t *list = nullptr;
  int8_t *own_flag = nullptr;
  bool borrowed = false;
  if (tracked) {
    borrowed = preutil_borrow_work(env, ps, &list) == 0;
  } else {
    list = static_cast<int32_t *>(zlvsys_malloc(al, sizeof(int32_t) * size_t(n > 0 ? n : 1)));
    own_flag = static_cast<int8_t *>(zlvsys_calloc(al, size_t(n > 0 ? n : 1), 1));
  }
  int8_t *flag = tracked ? ch.cols2_flag : own_flag;
  int32_t count = 0;
  // Every way out after the allocations goes through here. The bits are cleared first, as that
  // needs both the list and the flags.
  auto release = [&]() {
    // Listed columns give their pass bits back.
    if (list != nullptr && flag != nullptr)
      for (int32_t t = 0; t < count; ++t) flag[list[t]] = int8_t(flag[list[t]] & ~12);
    zlvsys_free(al, &ylo);
    zlvsys_free(al, &yhi);
    zlvsys_free(al, &ready);
    if (borrowed) preutil_return_work(env, ps, &list);
    else zlvsys_free(al, &list);
    zlvsys_free(al, &own_flag);
  };
  if (ylo == nullptr || yhi == nullptr || ready == nullptr || list == nullptr || flag == nullptr) {
    release();
    return 0;
  }
  const double tol = ps->opt_tol, sense = ps->obj_sense;
  const bool mip = ps->is_mip != 0;
  const double h = (mip && ps->origin < 2) ||
                           (ps->mode == 4 && env != nullptr &&
                            zlvparams_int_or(env, ZLV_PARAM_SOLUTIONTYPE, 0) == 2)
                       ? sense
                       : 0.0;
  // True when the price pulls j towards an infinite bound. With h = 0 the product is 0 and no
  // column counts as pushed.
  auto pushed = [&](int32_t j) {
    const double w = h * ps->obj[j];
    return (w > 0 && ps->lb[j] <= -kInf) || (w < 0 && ps->ub[j] >= kInf);
  };
  uint64_t work = 0;
  // With the objective read as a minimisation, a 'G' row has a dual of at least 0, an 'L' row one
  // of at most 0, and an equality has no limit. Under tracking, ylo and yhi hold nothing usable
  // for a row until this has run, which ready records.
  auto open_row = [&](int32_t i) {
    const char s = ps->sense[i];
    ylo[i] = s == 'G' ? 0.0 : -kInf;
    yhi[i] = s == 'L' ? 0.0 : kInf;
    ready[i] = 1;
  };
  auto singleton_skipped = [&](int32_t j) {
    return mip && ((ps->ctype != nullptr && ps->ctype[j] != 'C') ||
                   (ps->col_lock != nullptr && (ps->col_lock[j] & 0x3ffff) != 0));
  };
  // Column singleton j (coefficient a in row r) narrows the row's dual
  // interval; 1101 when the interval crosses.
  auto apply_singleton = [&](int32_t j, int32_t r, double a) {
    // The reduced cost cs - a y must be at least 0 if j has only a lower bound, at most 0 if it
    // has only an upper one, and 0 if j is free. With cs = 6, a = 2 and j >= 0 this gives y <= 3.
    // A column bounded on both sides says nothing.
    const double v = ps->obj[j] * sense / a;
    // A bound beyond the infinity is none: the pass below reads it so, and
    // against the infinite side of the interval it would look contradictory.
    if (std::fabs(v) >= kInf) return 0;
    const bool lf = ps->lb[j] > -kInf, uf = ps->ub[j] < kInf;
    if (lf && !uf) {
      if (a > 0) yhi[r] = std::fmin(yhi[r], v); else ylo[r] = std::fmax(ylo[r], v);
    } else if (!lf && !uf) {
      ylo[r] = std::fmax(ylo[r], v);
      yhi[r] = std::fmin(yhi[r], v);
    } else if (!lf && uf) {
      if (a > 0) ylo[r] = std::fmax(ylo[r], v); else yhi[r] = std::fmin(yhi[r], v);
    }
    if (ylo[r] > yhi[r] + tol) {
      dual_bound_message(env, ps, "Primal unbounded due to dual bounds, variable '%.255s'.\n",
                         ps->col_names, j, ps->orig_ncols_full, 'x');
      return 1101;
    }
    return 0;
  };
  // A row met first by a listed column: its interval with all its
  // singletons, pushed ones included.
  auto set_up_row = [&](int32_t r) {
    open_row(r);
    work += 2 * uint64_t(ps->row_end[r] - ps->row_start[r]) + 1;
    for (int64_t q = ps->row_start[r]; q < ps->row_end[r]; ++q) {
      const int32_t j = ps->row_colidx[q];
      if (ps->col_count0[j] != 1 || singleton_skipped(j) || ps->row_value[q] == 0) continue;
      const int s = apply_singleton(j, r, ps->row_value[q]);
      if (s != 0) return s;
    }
    return 0;
  };
  if (tracked) {
    for (int32_t t = 0; t < ch.cols2_pass_len; ++t) {
      const int32_t j = ch.cols2_list[t];
      // Skips removed columns, and by bit 4 also those already taken over, so that a repeated
      // entry is copied once.
      if (j < 0 || j >= n || ps->col_count0[j] < 0 || (flag[j] & 4) != 0) continue;
      list[count++] = j;
      flag[j] = int8_t(flag[j] | 4);
    }
    work += uint64_t(ch.cols2_pass_len);
  } else {
    // The intervals of all rows must be open before the singletons below narrow them; opening a
    // row later would wipe out what they found.
    for (int32_t i = 0; i < m; ++i) open_row(i);
    // Column singletons narrow the dual interval of their row.
    for (int32_t j = 0; j < n; ++j) {
      if (ps->col_count0[j] < 0) continue;
      list[count++] = j;
      flag[j] = 4;
      if (ps->col_count0[j] != 1 || pushed(j) || singleton_skipped(j)) continue;
      int32_t r = -1;
      double a = 0;
      for (int64_t k = ps->col_start[j]; k < ps->col_end[j]; ++k)
        if (ps->row_count[ps->col_rowidx[k]] > 0) {
          r = ps->col_rowidx[k];
          a = ps->col_value[k];
          break;
        }
      if (r < 0 || a == 0) continue;
      if (apply_singleton(j, r, a) != 0) {
        release();
        return 1101;
      }
    }
    work += 2 * uint64_t(n) + uint64_t(m);
  }
  int status = 0;
  int tighten_only_passes = 0;
  while (count > 0 && status == 0) {
    int fixes = 0, tightenings = 0;
    // Columns appended during the pass lie beyond pass_count and wait for the next one.
    const int32_t pass_count = count;
    for (int32_t t = 0; t < pass_count && status == 0; ++t) {
      const int32_t o = list[t];
      if (ps->col_count0[o] <= 0) continue;
      // eligible governs the unboundedness test and the narrowing. An integer column may still be
      // fixed, but it is not allowed to put limits on the duals.
      bool eligible = !pushed(o);
      if (mip) {
        if (ps->col_lock != nullptr && (ps->col_lock[o] & 0x36db6) != 0) continue;
        if (ps->ctype != nullptr && ps->ctype[o] != 'C') eligible = false;
      }
      double v = 0, w = 0;
      bool v_inf = false, w_inf = false;
      for (int64_t k = ps->col_start[o]; k < ps->col_end[o] && status == 0; ++k) {
        const int32_t r = ps->col_rowidx[k];
        if (ps->row_count[r] <= 0) continue;
        // Has to come before the interval is read. Without tracking each row is ready from the
        // start.
        if (!ready[r]) status = set_up_row(r);
        const double K = ps->col_value[k];
        const double lo_y = K > 0 ? ylo[r] : yhi[r], hi_y = K > 0 ? yhi[r] : ylo[r];
        // v is the least and w the greatest value of the sum of K y. The products are pushed
        // outward so that their rounding does not narrow the range, and one infinite end makes
        // that whole side infinite.
        if (std::fabs(lo_y) >= kInf) v_inf = true; else if (!v_inf) v += outward(K, lo_y, true);
        if (std::fabs(hi_y) >= kInf) w_inf = true; else if (!w_inf) w += outward(K, hi_y, false);
      }
      work += 4 * uint64_t(ps->col_end[o] - ps->col_start[o]);
      if (status != 0) break;
      const double cs = ps->obj[o] * sense;
      // The least sum gives the greatest reduced cost, so the ends change places. With cs = 5, K =
      // 2 and y in [0, 1] the range is 3 to 5, which is above zero and sends the column to its
      // lower bound.
      double dmax = v_inf ? kInf : cs - v;
      double dmin = w_inf ? -kInf : cs - w;
      const double l = ps->lb[o], u = ps->ub[o];
      // A reduced cost that is surely positive wants the column lower, and without a lower bound
      // that never ends; the second half is the mirror case.
      if (eligible && ((dmin > tol && l <= -kInf) || (dmax < -tol && u >= kInf))) {
        dual_bound_message(env, ps, "Primal unbounded due to dual bounds, variable '%.255s'.\n",
                           ps->col_names, o, ps->orig_ncols_full, 'x');
        status = 1101;
        break;
      }
      int which = -1;
      if (l > -kInf && dmin > tol) which = 0;
      else if (u < kInf && dmax < -tol) which = 1;
      if (which >= 0) {
        if (mip)
          status = preutil_fix_column(env, ps, o, which == 0 ? l : u);
        else
          status = preutil_eliminate_column(env, ps, o, which == 0 ? 4 : 5, ps->col_count0[o],
                                            ps->row_count, ps->obj[o], l, u, ps->col_start,
                                            ps->col_end, ps->col_rowidx, ps->col_value, which);
        if (status == 0) status = presolve_fix_column_at_bound(env, ps, o, which);
        ++fixes;
        continue;
      }
      // Singletons act on their row through apply_singleton and are not used again here.
      if (!eligible || ps->col_count0[o] <= 1) continue;
      // The upper side first (it may raise dmin), then the lower side; a
      // free column can narrow through both.
      for (int side = 0; side < 2 && status == 0; ++side) {
      // An infinite upper bound demands a reduced cost of at least 0, and dmax is the room left
      // for it when the duals sit at the ends that make it greatest. An infinite lower bound
      // demands at most 0, and dmin plays that part.
      const bool narrow_up = side == 0 && u >= kInf && dmax >= 0 && dmax < kInf;
      const bool narrow_down = side == 1 && l <= -kInf && dmin > -kInf && dmin <= 0;
      if (!narrow_up && !narrow_down) continue;
      for (int64_t k = ps->col_start[o]; k < ps->col_end[o] && status == 0; ++k) {
        const int32_t r = ps->col_rowidx[k];
        if (ps->row_count[r] <= 0) continue;
        const double L = ps->col_value[k];
        if (std::fabs(L) <= 1e-10) continue;
        bool moved = false;
        if (narrow_up) {
          if (L > 1e-10 && ylo[r] > -kInf) {
            // With dmax = 4, L = 2 and ylo = 1 the dual can be at most 4 / 2 + 1 = 3. dmax stays
            // right through the loop: for L > 0 it was built on ylo, and only yhi moves here.
            const double cand = dmax / L + ylo[r];
            // Gains of about a thousandth or less are ignored, so that passes do not creep on in
            // tiny steps: yhi = 9 has to fall by more than 0.01.
            if (cand < yhi[r] - 0.001 * (std::fabs(yhi[r]) + 1)) {
              // The greatest sum shrinks along with yhi, so dmin rises by L times the drop. This
              // needs the old yhi and must come before it is overwritten; side 1 then works with
              // the better dmin.
              if (dmin > -kInf && yhi[r] < kInf) dmin += L * (yhi[r] - cand);
              yhi[r] = cand;
              moved = true;
            }
          } else if (L < -1e-10 && yhi[r] < kInf) {
            const double cand = dmax / L + yhi[r];
            if (cand > ylo[r] + 0.001 * (std::fabs(ylo[r]) + 1)) {
              if (dmin > -kInf && ylo[r] > -kInf) dmin += L * (ylo[r] - cand);
              ylo[r] = cand;
              moved = true;
            }
          }
        } else {
          if (L > 1e-10 && yhi[r] < kInf) {
            // The mirror case, with a reduced cost of at most 0: dmin = -4, L = 2 and yhi = 5 put
            // the dual at no less than -2 + 5 = 3.
            const double cand = dmin / L + yhi[r];
            if (cand > ylo[r] + 0.001 * (std::fabs(ylo[r]) + 1)) {
              ylo[r] = cand;
              moved = true;
            }
          } else if (L < -1e-10 && ylo[r] > -kInf) {
            const double cand = dmin / L + ylo[r];
            if (cand < yhi[r] - 0.001 * (std::fabs(yhi[r]) + 1)) {
              yhi[r] = cand;
              moved = true;
            }
          }
        }
        if (!moved) continue;
        // A crossing within tol is let pass; beyond it no dual value is left for the row.
        if (ylo[r] > yhi[r] + tol) {
          dual_bound_message(env, ps, "Dual infeasible due to dual bounds, row '%.255s'.\n",
                             ps->row_names, r, ps->nrows - ps->rows_added, 'c');
          status = 1101;
          break;
        }
        presolve_dual_row_tightened(ps, r, list, &count, flag, ylo, yhi, tol, ps->row_start,
                                    ps->row_end, ps->row_colidx, ps->col_count0, ps->sense,
                                    &fixes, clock);
        ++tightenings;
      }
      }
    }
    // Keep the columns to be looked at again.
    int32_t kept = 0;
    // Compacts the list in place, which works because kept never overtakes t. Columns with bit 8
    // enter the next pass with bit 4; the others lose bit 4, so that a later narrowing can list
    // them again.
    for (int32_t t = 0; t < count; ++t) {
      const int32_t c = list[t];
      // Only the pass bits change: under tracking the byte's low bits
      // belong to the change lists.
      if (flag[c] & 8) {
        list[kept++] = c;
        flag[c] = int8_t((flag[c] & ~8) | 4);
      } else {
        flag[c] = int8_t(flag[c] & ~4);
      }
    }
    count = kept;
    // A pass that fixed a column or made a row an equality earns another one. Passes that only
    // narrowed are counted over the whole call without a reset, and the fifth of them ends the
    // loop.
    if (fixes > 0) continue;
    if (tightenings > 0 && ++tighten_only_passes < 5) continue;
    break;
  }
  detclock_charge(clock, work);
  release();
  return status;
}

namespace {

// Rows waiting for a sweep, each listed at most once. flag is 0 for a row outside the list, 1 for
// a listed row and 2 for one whose activity has changed, which is kept for the next sweep.
struct RowQueue {
  int32_t *list;
  uint8_t *flag;
  int32_t count;
};

// Gives an infinite bound of column k the finite value x in the caller's array and moves its share
// in the row activities from the count to the sum. bounds[k] must be infinite at the call, as the
// count is lowered without a check. Values of magnitude 1e10 or more are ignored, and so is NaN,
// for which the comparison is false.
void presolve_set_implied_bound(PresolveState *ps, RowQueue &q, int32_t k, double *bounds,
                                double x, bool upper, DetClock *clock) {
  if (!(std::fabs(x) < 1e10)) return;
  bounds[k] = x;
  for (int64_t t = ps->col_start[k]; t < ps->col_end[k]; ++t) {
    const int32_t i = ps->col_rowidx[t];
    if (ps->row_count[i] <= 0) continue;
    const double a = ps->col_value[t];
    RowActivity &act = ps->activity[i];
    // An upper bound feeds the maximum when a > 0 and the minimum when a < 0; a lower bound does
    // the reverse.
    if ((a > 0) == upper) {
      --act.max_inf;
      act.max += a * x;
    } else {
      --act.min_inf;
      act.min += a * x;
    }
    if (q.flag[i] == 0) q.list[q.count++] = i;
    q.flag[i] = 2;
  }
  detclock_charge(clock, 4 * uint64_t(ps->col_end[k] - ps->col_start[k]));
}

}  // namespace

// Copies the bounds into upper and lower, one element per column, and replaces infinite ones by
// what the rows imply. ps->lb and ps->ub stay as they are, while ps->activity moves along with the
// two arrays. Each step of the sweeps turns an infinite bound finite, so there are at most two per
// column and the sweeps end. On 1001 the arrays hold the plain copies.
int presolve_implied_finite_bounds(ZLVENV *env, PresolveState *ps, double *upper,
                                   double *lower, int size_flag) {
  DetClock *clock = clock_of(env);
  Allocator *al = env->allocator;
  const int32_t m = ps->nrows, n = ps->ncols;
  for (int32_t j = 0; j < n; ++j) {
    upper[j] = ps->ub[j];
    lower[j] = ps->lb[j];
  }
  RowQueue q{static_cast<int32_t *>(zlvsys_malloc(al, sizeof(int32_t) * size_t(m > 0 ? m : 1))),
             static_cast<uint8_t *>(zlvsys_calloc(al, size_t(m > 0 ? m : 1), 1)), 0};
  if (q.list == nullptr || q.flag == nullptr) {
    zlvsys_free(al, &q.list);
    zlvsys_free(al, &q.flag);
    return 1001;
  }
  for (int32_t i = 0; i < m; ++i)
    if (ps->row_count[i] >= 1) {
      q.list[q.count++] = i;
      q.flag[i] = 1;
    }
  uint64_t work = 0;
  while (q.count > 0) {
    const int32_t sweep = q.count;
    for (int32_t t = 0; t < sweep; ++t) {
      const int32_t i = q.list[t];
      if (ps->row_count[i] <= 0) continue;
      const RowActivity &A0 = ps->activity[i];
      // With two or more infinite shares at both ends, neither side of the row can limit a single
      // column.
      if (A0.min_inf > 1 && A0.max_inf > 1) continue;
      const int64_t b = ps->row_start[i], e = ps->row_end[i];
      work += 2 * uint64_t(e - b);
      if (size_flag == 0) {
        // With size_flag 0 only rows of moderate size are used: live coefficients from 0.01 to 100
        // in magnitude and finite bounds up to 100. The bounds come from the working arrays, so a
        // large limit found earlier can rule a row out.
        bool tame = true;
        for (int64_t k = b; k < e && tame; ++k) {
          const int32_t c = ps->row_colidx[k];
          if (ps->col_count0[c] <= 0) continue;
          const double a = std::fabs(ps->row_value[k]);
          if (a < 0.01 || a > 100) tame = false;
          if ((lower[c] > -kInf && std::fabs(lower[c]) > 100) ||
              (upper[c] < kInf && std::fabs(upper[c]) > 100))
            tame = false;
        }
        if (!tame) continue;
      }
      const double r = ps->rhs[i];
      const char s = ps->sense[i];
      for (int side = 0; side < 2; ++side) {
        // side 0: the upper side against the minimum; 1: the lower side
        // against the maximum.
        if (side == 0 ? !(s == 'L' || s == 'E') : !(s == 'G' || s == 'E')) continue;
        const RowActivity &A = ps->activity[i];
        // Read once for the side, although the calls below change this row's activity. Side 0
        // works from the minimum and its new bounds move only the maximum, and side 1 the reverse,
        // so ninf and D stay right.
        const int32_t ninf = side == 0 ? A.min_inf : A.max_inf;
        if (ninf > 1) continue;
        const double D = r - (side == 0 ? A.min : A.max);
        for (int64_t k = b; k < e; ++k) {
          const int32_t c = ps->row_colidx[k];
          if (ps->col_count0[c] <= 0) continue;
          const double a = ps->row_value[k];
          const bool pos = side == 0 ? a > 1e-10 : a < -1e-10;
          const bool neg = side == 0 ? a < -1e-10 : a > 1e-10;
          if (ninf == 0) {
            // For 2x + y <= 10 with x and y at least 0 and unbounded above, D is 10, which gives x
            // <= 5 and y <= 10. The row's maximum then becomes finite at 20.
            if (pos && upper[c] >= kInf)
              presolve_set_implied_bound(ps, q, c, upper, D / a + lower[c], true, clock);
            else if (neg && lower[c] <= -kInf)
              presolve_set_implied_bound(ps, q, c, lower, D / a + upper[c], false, clock);
          } else if (lower[c] <= -kInf && upper[c] >= kInf) {
            // A column without any bound is the one infinite share itself, so D has no share of it
            // to add back. For x + y <= 10 with x free and y in [3, 5], D is 7 and x <= 7.
            if (pos) presolve_set_implied_bound(ps, q, c, upper, D / a, true, clock);
            else if (neg) presolve_set_implied_bound(ps, q, c, lower, D / a, false, clock);
            // No second column can be the single infinite share, so the rest of the row need not
            // be searched.
            break;
          }
        }
      }
    }
    int32_t kept = 0;
    for (int32_t t = 0; t < q.count; ++t) {
      const int32_t i = q.list[t];
      // Only rows touched during this sweep stay; the others get flag 0 and can be listed again
      // later.
      if (q.flag[i] == 2) {
        q.list[kept++] = i;
        q.flag[i] = 1;
      } else {
        q.flag[i] = 0;
      }
    }
    q.count = kept;
  }
  for (int32_t j = 0; j < n; ++j) {
    // Also sharpens bounds that were finite from the start. The activities are not moved here:
    // each column is visited once, so its own bounds still match them, and the older, wider bounds
    // of the other columns can only make a limit weaker, not wrong.
    if (ps->col_count0[j] < 0 || !(upper[j] - lower[j] > 1e-10)) continue;
    double il = 0, iu = 0;
    presolve_implied_column_bounds(ps, j, 'C', 0, lower, upper, &il, &iu, 0, clock);
    if (il > lower[j] + 1e-10) lower[j] = il;
    if (iu < upper[j] - 1e-10) upper[j] = iu;
  }
  detclock_charge(clock, work + 2 * uint64_t(n));
  zlvsys_free(al, &q.list);
  zlvsys_free(al, &q.flag);
  return 0;
}
