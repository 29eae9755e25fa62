// Dual reductions of the mixed-integer presolve through singleton columns:
// dominated singletons fixed at their upper bounds, and column bounds from
// the stepwise dual values that the singletons of a row give it.
#include <cmath>
#include <cstring>

#include "zelvo/env/env.h"
#include "zelvo/mipstruct/mippreso_pass.h"
#include "zelvo/mipstruct/mipvargcd.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/presolve/presolve.h"
#include "zelvo/presolve/presolve_lp.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/presolve/prework.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/sort.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

using prework::alloc_n;
using prework::clock_of;

constexpr double kInf = 1e20;
constexpr double kDown = 0.9999999999999997;  // 1 - 3 * 2^-53
constexpr double kUp = 1.0000000000000002;    // 1 + 2^-52
constexpr double kBig = 1e75;

inline double wide_lb(double l) { return l > 0 ? l * kDown : l * kUp; }
inline double wide_ub(double u) { return u > 0 ? u * kUp : u * kDown; }

inline bool continuous(const PresolveState *ps, int32_t j) {
  return ps->ctype == nullptr || ps->ctype[j] == 'C' || ps->ctype[j] == 'c';
}
inline int32_t flag_word(const PresolveState *ps, int32_t j) {
  return ps->col_lock != nullptr ? ps->col_lock[j] : 0;
}

// The rows a pass visits: the changed rows of the current tracking mode
// when that list is shorter than all rows; -1 for all.
int32_t changed_rows(const PresolveState *ps, const int32_t **list) {
  const PresolveChangeLists &c = ps->changes;
  *list = nullptr;
  if (c.track_mode != 1 && c.track_mode != 2) return -1;
  const int32_t *l = c.track_mode == 1 ? c.rows1_list : c.rows2_list;
  const int32_t len = c.track_mode == 1 ? c.rows1_pass_len : c.rows2_pass_len;
  if (l == nullptr || len >= ps->nrows) return -1;
  *list = l;
  return len;
}

// The one active row of a singleton column (-1 for none).
int32_t singleton_row(const PresolveState *ps, int32_t j) {
  for (int64_t k = ps->col_start[j]; k < ps->col_end[j]; ++k)
    if (ps->row_count[ps->col_rowidx[k]] > 0) return ps->col_rowidx[k];
  return -1;
}

// Contribution a·x over [l, u] with widened bounds to the minimum and the
// maximum (infinite parts left out).
inline void add_range(double a, double l, double u, double *mn, double *mx) {
  const double bl = a > 0 ? l : u, bh = a > 0 ? u : l;
  if (std::fabs(bl) < kInf) *mn += a * (a > 0 ? wide_lb(bl) : wide_ub(bl));
  if (std::fabs(bh) < kInf) *mx += a * (a > 0 ? wide_ub(bh) : wide_lb(bh));
}

}  // namespace

int mippreso_fix_column_at_upper(ZLVENV *env, PresolveState *ps, int32_t row, int32_t j) {
  const double u = ps->ub[j];
  int s = presolve_tighten_column_bounds(env, ps, j, row, 0, &ps->bounds_tightened, u, u);
  if (s == 0) s = preutil_fix_column(env, ps, j, ps->ub[j]);
  if (s == 0) s = presolve_fix_column_at_bound(env, ps, j, 1);
  return s;
}

// ---- Dominated singleton columns ----------------------------------------------

namespace {

struct SingletonWork {
  int64_t *pos_a, *pos_b;  // entry positions: continuous from the front, others from the back
  double *ratio_a, *ratio_b;
  int8_t *marked;
};

void free_work(ZLVENV *env, SingletonWork *w) {
  Allocator *a = env->allocator;
  zlvsys_free(a, &w->pos_a);
  zlvsys_free(a, &w->pos_b);
  zlvsys_free(a, &w->ratio_a);
  zlvsys_free(a, &w->ratio_b);
  zlvsys_free(a, &w->marked);
}

// Fixes candidates pos[0..n) of row i (sorted already) while the running
// activity plus each one's step stays on the right side of b.
int fix_run(ZLVENV *env, PresolveState *ps, int32_t i, const int64_t *pos, int32_t n, double sign,
            double b, double g, double act, bool room) {
  for (int32_t t = 0; t < n; ++t) {
    const int64_t k = pos[t];
    const int32_t j = ps->row_colidx[k];
    const double V = sign * ps->row_value[k];
    const double step = (ps->ub[j] - ps->lb[j]) * V * kUp;
    if (room ? !(b >= act - g + step) : !(b <= g + act + step)) break;
    const int s = mippreso_fix_column_at_upper(env, ps, i, j);
    if (s != 0) return s;
    act += step;
  }
  return 0;
}

}  // namespace

int mippreso_fix_dominated_singletons(ZLVENV *env, ZLVLP *lp) {
  if (lp == nullptr || lp->presolve == nullptr) return 0;
  PresolveState *ps = lp->presolve;
  DetClock *clock = clock_of(env);
  const double nb = ps->num_binary;
  if (nb / (ps->num_integer + 1e-10 + ps->num_other_columns + nb) > 0.99) return 0;
  if (ouris_is_miqp(lp) || ouris_is_miqcp(lp)) return 0;
  const int32_t m = ps->nrows, n = ps->ncols;
  Allocator *al = env->allocator;
  SingletonWork w{};
  w.marked = alloc_n<int8_t>(al, m);
  if (w.marked == nullptr) return 1001;
  std::memset(w.marked, 0, size_t(m > 0 ? m : 1));
  bool any = false;
  for (int32_t j = 0; j < n; ++j) {
    if (ps->col_count0[j] != 1 || flag_word(ps, j) != 0) continue;
    const int32_t i = singleton_row(ps, j);
    if (i >= 0) {
      w.marked[i] = 1;
      any = true;
    }
  }
  detclock_charge(clock, 2 * uint64_t(n));
  if (!any) {
    free_work(env, &w);
    return 0;
  }
  w.pos_a = alloc_n<int64_t>(al, n);
  w.pos_b = alloc_n<int64_t>(al, n);
  w.ratio_a = alloc_n<double>(al, n);
  w.ratio_b = alloc_n<double>(al, n);
  if (w.pos_a == nullptr || w.pos_b == nullptr || w.ratio_a == nullptr || w.ratio_b == nullptr) {
    free_work(env, &w);
    return 1001;
  }
  const int32_t *list = nullptr;
  const int32_t nlist = changed_rows(ps, &list);
  const int32_t total = nlist >= 0 ? nlist : m;
  const double g = 0.5 * ps->feas_tol;
  int status = 0;
  uint64_t work = 0;
  for (int32_t t = 0; t < total && status == 0; ++t) {
    const int32_t i = nlist >= 0 ? list[t] : t;
    if (!w.marked[i] || ps->row_count[i] <= 0 || ps->sense[i] == 'E') continue;
    const RowActivity &act = ps->activity[i];
    if (act.min_inf != 0 || act.max_inf != 0) continue;
    const double sign = ps->sense[i] == 'G' ? -1.0 : 1.0;
    const double b = sign * ps->rhs[i];
    // Candidates of class A (raising uses room and pays) and class B
    // (raising frees room and costs); continuous ones from the front of
    // their arrays, the others from the back.
    int32_t ca = 0, ia = 0, cb = 0, ib = 0;
    double common_a = 0, common_b = 0;
    double mx = 0, mn = 0, kc = 0, ki = 0, mc = 0, mi = 0;
    bool abandon = false;
    for (int64_t k = ps->row_start[i]; k < ps->row_end[i]; ++k) {
      const int32_t j = ps->row_colidx[k];
      if (ps->col_count0[j] <= 0) continue;
      const double V = sign * ps->row_value[k];
      if (std::fabs(V) <= 1e-10) {
        abandon = true;
        break;
      }
      const double l = ps->lb[j], u = ps->ub[j];
      double cmin = 0, cmax = 0;
      add_range(V, l, u, &cmin, &cmax);
      mn += cmin;
      mx += cmax;
      if (ps->col_count0[j] != 1 || flag_word(ps, j) != 0 || !(u - l > 1e-10)) continue;
      const double cost = ps->obj[j] * ps->obj_sense;
      const bool cont = continuous(ps, j);
      double at_lower = 0, dummy = 0;
      if (V > 1e-10 && cost < -1e-10) {
        add_range(V, l, l, &dummy, &at_lower);
        const double shift = at_lower - cmax;
        if (cont) {
          w.pos_a[ca] = k;
          w.ratio_a[ca++] = cost / V;
          kc += shift;
        } else {
          ++ia;
          w.pos_a[n - ia] = k;
          w.ratio_a[n - ia] = cost / V;
          ki += shift;
          if (ia == 1) common_a = V;
          else if (common_a != -1 && std::fabs(V - common_a) > 1e-13) common_a = -1;
        }
      } else if (V < -1e-10 && cost > 1e-10) {
        add_range(V, l, l, &at_lower, &dummy);
        const double shift = at_lower - cmin;
        if (cont) {
          w.pos_b[cb] = k;
          w.ratio_b[cb++] = cost / V;
          mc += shift;
        } else {
          ++ib;
          w.pos_b[n - ib] = k;
          w.ratio_b[n - ib] = cost / V;
          mi += shift;
          if (ib == 1) common_b = V;
          else if (common_b != 1 && std::fabs(V - common_b) > 1e-13) common_b = 1;
        }
      }
    }
    work += 4 * uint64_t(ps->row_end[i] - ps->row_start[i]);
    if (abandon) continue;
    kc += mx;
    ki += mx;
    mc += mn;
    mi += mn;
    // Class A: the row stays redundant with the best of them raised.
    if (ca > 0 && b >= kc - g) {
      sort_dbl_long_asc(ca, w.ratio_a, w.pos_a, clock);
      status = fix_run(env, ps, i, w.pos_a, ca, sign, b, g, kc, true);
    } else if (ca == 0 && ia > 0 && common_a > 0 && b >= ki - g) {
      sort_dbl_long_asc(ia, w.ratio_a + (n - ia), w.pos_a + (n - ia), clock);
      status = fix_run(env, ps, i, w.pos_a + (n - ia), ia, sign, b, g, ki, true);
    }
    if (status != 0) break;
    // Class B: the row cannot be met without the cheapest of them raised.
    if (cb > 0 && b <= g + mc) {
      sort_dbl_long_desc(cb, w.ratio_b, w.pos_b, clock);
      status = fix_run(env, ps, i, w.pos_b, cb, sign, b, g, mc, false);
    } else if (cb == 0 && ib > 0 && common_b < 0 && b <= g + mi) {
      sort_dbl_long_desc(ib, w.ratio_b + (n - ib), w.pos_b + (n - ib), clock);
      status = fix_run(env, ps, i, w.pos_b + (n - ib), ib, sign, b, g, mi, false);
    }
  }
  detclock_charge(clock, work + uint64_t(total));
  free_work(env, &w);
  return status;
}


// ---- Dual bounds from singleton columns -------------------------------------------

namespace {

// Work data of the pass, freed on every path.
struct DualWork {
  int8_t *status;     // per row: -1 unusable, 1 minimum finite, 2 maximum finite, 3 both
  int64_t *bp_start;  // per row: first breakpoint (rows + 1 entries)
  double *bp_u;       // breakpoint: level of the other entries' activity
  double *bp_v;       // and the negated dual value from there on
  int64_t *cls;       // entry positions of one row's stepping singletons
  double *step_r, *step_w;
  int32_t *cur;       // per row: current breakpoint of the column under study
  double *coef;       // per row: the column's coefficient in the walk's direction
  int32_t *rows;      // usable rows of the column
  double *ev_pos;     // events of the walk: position and row
  int32_t *ev_row;
};

void free_dual(ZLVENV *env, DualWork *w) {
  Allocator *a = env->allocator;
  zlvsys_free(a, &w->status);
  zlvsys_free(a, &w->bp_start);
  zlvsys_free(a, &w->bp_u);
  zlvsys_free(a, &w->bp_v);
  zlvsys_free(a, &w->cls);
  zlvsys_free(a, &w->step_r);
  zlvsys_free(a, &w->step_w);
  zlvsys_free(a, &w->cur);
  zlvsys_free(a, &w->coef);
  zlvsys_free(a, &w->rows);
  zlvsys_free(a, &w->ev_pos);
  zlvsys_free(a, &w->ev_row);
}

inline bool integral_value(double a) { return a - std::floor(a + 1e-10) <= 1e-10; }
inline bool near_int(double v) { return std::fabs(v - std::round(v)) <= 1e-10; }

// Reduced cost of a column walking through its rows' breakpoints: the
// finite part, the rows whose term is minus infinity (open) and the terms
// of plus infinity.
struct Walk {
  double sum;
  int32_t open;
  int32_t plus;
  double value() const { return plus > 0 ? kBig : sum; }
};

inline void add_term(Walk *w, double a, double v, int sign) {
  if ((v < -5e74 && a > 0) || (v > 5e74 && a < 0))
    w->open += sign;
  else if (v > 5e74 || v < -5e74)
    w->plus += sign;
  else
    w->sum += sign * a * v;
}

// Moves row r's breakpoint one step with the column (forward) or back.
inline void move_row(const DualWork &d, Walk *w, int32_t r, bool forward) {
  const double a = d.coef[r];
  const int step = (a > 0) == forward ? -1 : 1;
  const int64_t base = d.bp_start[r];
  add_term(w, a, d.bp_v[base + d.cur[r]], -1);
  d.cur[r] += step;
  add_term(w, a, d.bp_v[base + d.cur[r]], 1);
}

// Rows of column j that the walk may use, and the directions they allow:
// returns the number of usable rows (listed in d.rows), 0 for none.
int32_t column_rows(const PresolveState *ps, const DualWork &d, int32_t j, bool *up, bool *down) {
  int32_t nr = 0;
  for (int64_t k = ps->col_start[j]; k < ps->col_end[j]; ++k) {
    const int32_t i = ps->col_rowidx[k];
    if (ps->row_count[i] <= 0) continue;
    const double a = ps->col_value[k];
    const int8_t st = d.status[i];
    if (st < 0) {
      const char s = ps->sense[i];
      if (s == 'E') {
        *up = *down = false;
      } else if ((s == 'L' && a > 0) || (s == 'G' && a < 0)) {
        *down = false;
      } else {
        *up = false;
      }
      continue;
    }
    if (a > 0) {
      if ((st & 1) == 0) *up = false;
      if ((st & 2) == 0) *down = false;
    } else {
      if ((st & 2) == 0) *up = false;
      if ((st & 1) == 0) *down = false;
    }
    d.rows[nr++] = i;
    d.coef[i] = a;
  }
  return nr;
}

// The bound that the walk gives column j moving up from l in [l, h], in the
// direction's own sign (sign -1: the column negated); false for none.
bool walk_bound(const PresolveState *ps, const DualWork &d, int32_t nr, double sign, double l,
                double h, double cost, bool cont, double *bound, DetClock *clock) {
  Walk w{cost, 0, 0};
  int32_t ne = 0;
  uint64_t work = 0;
  for (int32_t t = 0; t < nr; ++t) {
    const int32_t r = d.rows[t];
    d.coef[r] *= sign;
    const double a = d.coef[r];
    const int64_t base = d.bp_start[r];
    const int32_t nb = int32_t(d.bp_start[r + 1] - base);
    const RowActivity &act = ps->activity[r];
    const double S = a > 0 ? act.min : act.max;
    d.cur[r] = a > 0 ? nb - 1 : 0;
    add_term(&w, a, d.bp_v[base + d.cur[r]], 1);
    for (int32_t k = 0; k + 1 < nb; ++k) {
      const double pos = (d.bp_u[base + k] - S) / a + l;
      d.ev_row[ne] = r;
      d.ev_pos[ne++] = pos;
    }
    work += uint64_t(nb);
  }
  sort_dbl_int_asc(ne, d.ev_pos, d.ev_row, clock);
  int32_t idx = 0;
  if (w.plus > 0) {
    detclock_charge(clock, work);
    return false;  // a term of plus infinity at l: the direction is rejected
  }
  while (idx < ne && d.ev_pos[idx] <= l) move_row(d, &w, d.ev_row[idx++], true);
  const int32_t first = idx;
  double W = l;
  // The reduced cost still favours moving when the next event lies at or
  // beyond h: the column may well sit at h at an optimum, so no bound is
  // set (W itself would cut that point off).
  bool at_end = false;
  while (idx < ne) {
    const double c = w.value();
    const bool go = w.open == 0 ? c <= -1e-13 : c <= 5e74;
    if (!go) break;
    if (d.ev_pos[idx] >= h) {
      at_end = true;
      break;
    }
    W = d.ev_pos[idx];
    move_row(d, &w, d.ev_row[idx++], true);
  }
  detclock_charge(clock, work + 2 * uint64_t(idx));
  const double c = w.value();
  if (w.open > 0 || at_end || W >= h - 1e-13) return false;
  if (idx == ne && c <= 0) return false;
  if (idx == first || cont) {
    *bound = W;
    return true;
  }
  const double cw = std::ceil(W), fw = std::floor(W);
  if (cw - W < 1e-13) {
    *bound = cw;
    return true;
  }
  if (c > 5e74 || W - fw < 1e-13) {
    *bound = fw;
    return true;
  }
  // Objective change from W up to ceil(W) and over [floor(W), ceil(W)]; an
  // event at ceil(W) itself acts only beyond it.
  double F = 0, x = W;
  while (idx < ne && d.ev_pos[idx] < cw) {
    F += w.value() * (d.ev_pos[idx] - x);
    x = d.ev_pos[idx];
    move_row(d, &w, d.ev_row[idx++], true);
    if (w.value() > 5e74) {
      *bound = fw;
      return true;
    }
  }
  F += w.value() * (cw - x);
  double I = 0;
  x = cw;
  while (idx > first && d.ev_pos[idx - 1] > fw) {
    --idx;
    I += w.value() * (x - d.ev_pos[idx]);
    x = d.ev_pos[idx];
    move_row(d, &w, d.ev_row[idx], false);
    if (w.open > 0 || w.value() > 5e74) {
      *bound = cw;
      return true;
    }
  }
  I += w.value() * (x - fw);
  // F(ceil) - F(floor) is the integral over [floor(W), ceil(W)].
  (void)F;
  *bound = I > 1e-13 ? fw : cw;
  return true;
}

// Moves the stored activities of column j's rows with its new bound.
void move_activities(PresolveState *ps, int32_t j, bool upper, double old_b, double new_b) {
  for (int64_t k = ps->col_start[j]; k < ps->col_end[j]; ++k) {
    const int32_t i = ps->col_rowidx[k];
    if (ps->row_count[i] <= 0) continue;
    const double a = ps->col_value[k];
    RowActivity &act = ps->activity[i];
    const bool max_side = (a > 0) == upper;
    double &side = max_side ? act.max : act.min;
    int32_t &inf = max_side ? act.max_inf : act.min_inf;
    if (std::fabs(old_b) >= kInf) {
      --inf;
      side += a * new_b;
    } else {
      side += a * (new_b - old_b);
    }
  }
}

// Retypes continuous singleton j of row i as an integer column, with its
// type's lattice when its own is finer than the integers.
void retype(PresolveState *ps, int32_t j, int32_t i) {
  const double l = ps->lb[j], u = ps->ub[j];
  if (!(l > -2.1e9 && u < 2.1e9)) return;
  const bool binary = std::fabs(l) <= 1e-10 && std::fabs(u - 1) <= 1e-10;
  ps->ctype[j] = binary ? 'B' : 'I';
  if (near_int(l)) ps->lb[j] = std::round(l);
  if (near_int(u)) ps->ub[j] = std::round(u);
  --ps->num_other_columns;
  if (binary) ++ps->num_binary; else ++ps->num_integer;
  if (ps->row_int_count != nullptr) ++ps->row_int_count[i];
  if (mipvargcd_get_scale(ps->var_lattice, j) < 1) mipvargcd_set_default(ps->var_lattice, j, ps->ctype[j]);
}

// Breakpoints of row i, from the classes of its entries: returns 0 when the
// row is usable or unusable, 1 when the row's dual interval is empty (the
// pass ends).
int row_breakpoints(PresolveState *ps, DualWork &d, int32_t i, int64_t *nbp, int32_t *reached,
                    DetClock *clock) {
  d.bp_start[i] = *nbp;
  d.status[i] = -1;
  const double b = ps->rhs[i];
  bool integral = b - std::floor(b + 1e-10) <= 1e-10;
  int32_t n2 = 0, n1 = 0;
  const int64_t rb = ps->row_start[i], re = ps->row_end[i];
  const int32_t len = int32_t(re - rb);
  // Class-2 entries from the front of cls, class-1 entries from the back.
  for (int64_t k = rb; k < re; ++k) {
    const int32_t j = ps->row_colidx[k];
    if (ps->col_count0[j] <= 0) continue;
    const double a = ps->row_value[k], l = ps->lb[j], u = ps->ub[j];
    if ((l <= -kInf && u >= kInf) || (l > -kInf && l * a < -1e9) || (u < kInf && u * a > 1e9)) {
      detclock_charge(clock, 3 * uint64_t(len));
      return 0;
    }
    const bool single = ps->col_count0[j] == 1;
    if (single && continuous(ps, j)) {
      d.cls[n2++] = k;
      if (!(std::fabs(std::fabs(a) - 1) <= 1e-10) || (l > -kInf && !near_int(l)) ||
          (u < kInf && !near_int(u)))
        integral = false;
    } else if (single && integral && std::fabs(std::fabs(a) - 1) <= 1e-10) {
      d.cls[len - 1 - n1++] = k;
    } else if (continuous(ps, j) || !integral_value(a)) {
      integral = false;
    }
  }
  detclock_charge(clock, 3 * uint64_t(len));
  if (integral && (n2 > 0 || n1 > 0)) {
    for (int32_t t = 0; t < n2; ++t) retype(ps, ps->row_colidx[d.cls[t]], i);
    std::memmove(d.cls + n2, d.cls + (len - n1), sizeof(int64_t) * size_t(n1));
    n2 += n1;
    sort_long_asc(n2, d.cls, clock);
  } else if (n2 == 0) {
    return 0;
  }
  // Activity of the other entries.
  RowActivity act{0, 0, 0, 0};
  int32_t s = 0;
  for (int64_t k = rb; k < re; ++k) {
    const int32_t j = ps->row_colidx[k];
    if (ps->col_count0[j] <= 0) continue;
    if (s < n2 && d.cls[s] == k) {
      ++s;
      continue;
    }
    const double a = ps->row_value[k], l = ps->lb[j], u = ps->ub[j];
    const double bl = a > 0 ? l : u, bh = a > 0 ? u : l;
    if (std::fabs(bl) < kInf) act.min += a * (a > 0 ? wide_lb(bl) : wide_ub(bl)); else ++act.min_inf;
    if (std::fabs(bh) < kInf) act.max += a * (a > 0 ? wide_ub(bh) : wide_lb(bh)); else ++act.max_inf;
  }
  ps->activity[i] = act;
  ++*reached;
  const int8_t st = int8_t((act.min_inf == 0 ? 1 : 0) | (act.max_inf == 0 ? 2 : 0));
  if (st == 0) return 0;
  const char sense = ps->sense[i];
  double L = sense == 'G' ? 0.0 : -kBig, U = sense == 'L' ? 0.0 : kBig;
  double u = b;
  int32_t ns = 0;
  for (int32_t t = 0; t < n2; ++t) {
    const int64_t k = d.cls[t];
    const int32_t j = ps->row_colidx[k];
    const double a = ps->row_value[k], l = ps->lb[j], h = ps->ub[j];
    const double r = ps->obj[j] * ps->obj_sense / a;
    if (l <= -kInf) {
      u -= a * h;
      if (a > 0) L = std::fmax(L, r); else U = std::fmin(U, r);
    } else if (h >= kInf) {
      u -= a * l;
      if (a > 0) U = std::fmin(U, r); else L = std::fmax(L, r);
    } else {
      u -= a > 0 ? a * l : a * h;
      d.step_r[ns] = r;
      d.step_w[ns++] = std::fabs(a) * (h - l);
    }
  }
  if (U < L - 1e-10) return 1;
  int32_t kept = 0;
  for (int32_t t = 0; t < ns; ++t) {
    if (d.step_w[t] <= 1e-10 || d.step_r[t] >= U) continue;
    if (d.step_r[t] <= L) {
      u -= d.step_w[t];
      continue;
    }
    d.step_r[kept] = d.step_r[t];
    d.step_w[kept++] = d.step_w[t];
  }
  sort_dbl_dbl_asc(kept, d.step_r, d.step_w, clock);
  int64_t p = *nbp;
  d.bp_u[p] = u;
  d.bp_v[p++] = -L;
  double level = u;
  for (int32_t t = 0; t < kept; ++t) {
    level -= d.step_w[t];
    d.bp_u[p] = level;
    d.bp_v[p++] = -d.step_r[t];
  }
  d.bp_u[p] = level;
  d.bp_v[p++] = -U;
  *nbp = p;
  d.status[i] = st;
  return 0;
}

}  // namespace

int mippreso_dual_bounds_from_singletons(ZLVENV *env, PresolveState *ps, int32_t *counter) {
  DetClock *clock = clock_of(env);
  const int32_t m = ps->nrows, n = ps->ncols;
  int32_t singles = 0;
  for (int32_t j = 0; j < n; ++j)
    if (ps->col_count0[j] == 1) ++singles;
  detclock_charge(clock, uint64_t(n));
  if (n == 0 || singles < 5) {
    *counter = -1;
    return 0;
  }
  *counter = 0;
  Allocator *al = env->allocator;
  DualWork d{};
  int64_t maxlen = 1, entries = 0;
  for (int32_t i = 0; i < m; ++i) {
    if (ps->row_count[i] <= 0) continue;
    const int64_t len = ps->row_end[i] - ps->row_start[i];
    maxlen = len > maxlen ? len : maxlen;
    entries += len;
  }
  const int64_t nbp_cap = entries + 2 * int64_t(m) + 1;
  d.status = alloc_n<int8_t>(al, m);
  d.bp_start = alloc_n<int64_t>(al, int64_t(m) + 1);
  d.bp_u = alloc_n<double>(al, nbp_cap);
  d.bp_v = alloc_n<double>(al, nbp_cap);
  d.cls = alloc_n<int64_t>(al, maxlen);
  d.step_r = alloc_n<double>(al, maxlen);
  d.step_w = alloc_n<double>(al, maxlen);
  d.cur = alloc_n<int32_t>(al, m);
  d.coef = alloc_n<double>(al, m);
  d.rows = alloc_n<int32_t>(al, m);
  d.ev_pos = alloc_n<double>(al, nbp_cap);
  d.ev_row = alloc_n<int32_t>(al, nbp_cap);
  if (!d.status || !d.bp_start || !d.bp_u || !d.bp_v || !d.cls || !d.step_r || !d.step_w ||
      !d.cur || !d.coef || !d.rows || !d.ev_pos || !d.ev_row) {
    free_dual(env, &d);
    return 1001;
  }
  int64_t nbp = 0;
  int32_t reached = 0;
  for (int32_t i = 0; i < m; ++i) {
    if (ps->row_count[i] <= 0) {
      d.bp_start[i] = nbp;
      d.status[i] = -1;
      continue;
    }
    if (row_breakpoints(ps, d, i, &nbp, &reached, clock) != 0) {
      free_dual(env, &d);
      return 0;
    }
  }
  d.bp_start[m] = nbp;
  if (reached < 5 && int64_t(m) > 10 * int64_t(reached)) {
    free_dual(env, &d);
    return 0;
  }
  for (int32_t j = 0; j < n; ++j) {
    if (ps->col_count0[j] <= 1) continue;
    if (ps->lb[j] <= -kInf && ps->ub[j] >= kInf) continue;
    bool up = ps->lb[j] > -kInf, down = ps->ub[j] < kInf;
    const int32_t nr = column_rows(ps, d, j, &up, &down);
    if (nr == 0) continue;
    const double cost = ps->obj[j] * ps->obj_sense;
    const bool cont = continuous(ps, j);
    for (int dir = 0; dir < 2; ++dir) {
      if (dir == 0 ? !up : !down) continue;
      const double sign = dir == 0 ? 1.0 : -1.0;
      const double l = dir == 0 ? ps->lb[j] : -ps->ub[j];
      const double h = dir == 0 ? ps->ub[j] : -ps->lb[j];
      // The walk turns coef into the direction's sign; start from the
      // column's own coefficients each time.
      if (dir == 1) {
        bool u2 = true, d2 = true;
        column_rows(ps, d, j, &u2, &d2);
      }
      double bound = 0;
      if (!walk_bound(ps, d, nr, sign, l, h, sign * cost, cont, &bound, clock)) continue;
      if (!(bound < h - 1e-10 && bound > l - 1e-10)) continue;
      if (dir == 0) {
        const double old = ps->ub[j];
        ps->ub[j] = bound;
        move_activities(ps, j, true, old, bound);
      } else {
        const double old = ps->lb[j];
        ps->lb[j] = -bound;
        move_activities(ps, j, false, old, -bound);
      }
      ++ps->bounds_tightened;
      ++*counter;
      presolve_mark_changed(ps, j, 1, 0, clock);
    }
    detclock_charge(clock, 4 * uint64_t(ps->col_end[j] - ps->col_start[j]));
  }
  free_dual(env, &d);
  return 0;
}
