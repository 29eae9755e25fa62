// Presolve passes that find variable lattices: from equality rows whose
// other columns lie on lattices, and from the inequality rows that bound a
// column on the side its cost pushes it to.
#include <algorithm>
#include <cmath>

#include "zelvo/env/env.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/miputil.h"
#include "zelvo/mipstruct/mipvargcd.h"
#include "zelvo/presolve/presolve.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/sort.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

constexpr double kInf = 1e20;

DetClock *clock_of(ZLVENV *env) { return env != nullptr ? detmt_env_clock(env) : detmt_dummy_clock(); }

bool is_integral(double x) { return std::fabs(x - std::round(x)) <= 1e-10; }

// The state's table covering every working column: made from the column
// types when missing; columns appended since it was sized get their type
// defaults. 1004 when the state lacks its matrix copies.
int sync_table(ZLVENV *env, PresolveState *ps) {
  // Both passes read the row-wise and the column-wise copy.
  if ((ps->nrows > 0 && (ps->row_start == nullptr || ps->row_end == nullptr)) ||
      (ps->ncols > 0 && (ps->col_start == nullptr || ps->col_end == nullptr)))
    return 1004;
  if (ps->var_lattice == nullptr) return mipvargcd_table_new(env, ps->ncols, ps->ctype, &ps->var_lattice);
  VarLattice *t = ps->var_lattice;
  const int32_t old = t->count;
  if (old >= ps->ncols) return 0;
  const int s = mipvargcd_ensure(env, t, ps->ncols);
  if (s != 0) return s;
  for (int32_t j = old; j < ps->ncols; ++j)
    mipvargcd_set_default(t, j, ps->ctype != nullptr ? ps->ctype[j] : 'C');
  return 0;
}

// The changed columns (rows) of the current tracking phase: their count and
// list, or -1 when every one is to be visited.
int32_t changed_lines(const PresolveState *ps, bool cols, const int32_t **list) {
  const PresolveChangeLists &c = ps->changes;
  *list = nullptr;
  if (c.track_mode == 0) return -1;
  const bool one = c.track_mode == 1;
  const int32_t *l = cols ? (one ? c.cols1_list : c.cols2_list) : (one ? c.rows1_list : c.rows2_list);
  if (l == nullptr) return -1;
  *list = l;
  return cols ? (one ? c.cols1_pass_len : c.cols2_pass_len)
              : (one ? c.rows1_pass_len : c.rows2_pass_len);
}

// Visits every line or, when a list is given, the listed ones in range.
template <class F>
void for_lines(int32_t total, int32_t len, const int32_t *list, F &&f) {
  if (len < 0) {
    for (int32_t k = 0; k < total; ++k)
      if (!f(k)) return;
    return;
  }
  for (int32_t t = 0; t < len; ++t) {
    const int32_t k = list[t];
    if (k >= 0 && k < total && !f(k)) return;
  }
}

// gcd of two partial gcds where -1 stands for "no value yet".
double join_gcd(double a, double b) {
  if (a < 0) return b;
  if (b < 0) return a;
  return miputil_gcd2(a, b, 1e-10);
}

}  // namespace

int mipvargcd_detect_rows(ZLVENV *env, PresolveState *ps, int full) {
  DetClock *clock = clock_of(env);
  const double tol = ps->int_tol > 1e-5 ? ps->int_tol : 1e-5;
  int status = sync_table(env, ps);
  if (status != 0) return status;
  VarLattice *lat = ps->var_lattice;
  const int32_t n = ps->ncols;
  // Scratch: per kept entry its position and value; per distinct value its
  // multiplicity, the position of its entry and the gcds of the values
  // before and after it.
  uint64_t bytes = 0;
  const int64_t m = n > 0 ? n : 1;
  if (!zlvsys_size_sum(&bytes, 6, sizeof(int64_t), m, sizeof(double), m, sizeof(int32_t), m,
                       sizeof(int64_t), m, sizeof(double), m + 1, sizeof(double), m + 1))
    return 1001;
  auto *block = static_cast<char *>(zlvsys_malloc(env->allocator, size_t(bytes)));
  if (block == nullptr) return 1001;
  char *at = block;
  auto *pos = reinterpret_cast<int64_t *>(zlvsys_carve(&at, sizeof(int64_t), m));
  auto *val = reinterpret_cast<double *>(zlvsys_carve(&at, sizeof(double), m));
  auto *mult = reinterpret_cast<int32_t *>(zlvsys_carve(&at, sizeof(int32_t), m));
  auto *dpos = reinterpret_cast<int64_t *>(zlvsys_carve(&at, sizeof(int64_t), m));
  auto *pre = reinterpret_cast<double *>(zlvsys_carve(&at, sizeof(double), m + 1));
  auto *suf = reinterpret_cast<double *>(zlvsys_carve(&at, sizeof(double), m + 1));

  // Integer columns lie on the integers.
  const int32_t *list = nullptr;
  int32_t len = changed_lines(ps, true, &list);
  uint64_t work = 0;
  if (ps->ctype != nullptr) {
    for_lines(n, len, list, [&](int32_t j) {
      if (ps->col_count0[j] >= 0 && mipvargcd_type_has_lattice(ps->ctype[j]))
        mipvargcd_intersect(env, lat, j, 1, 0, nullptr, nullptr);
      ++work;
      return true;
    });
  }

  int64_t changes = 0;
  len = full ? -1 : changed_lines(ps, false, &list);
  double *E = lat->entries;
  for_lines(ps->nrows, len, list, [&](int32_t i) {
    if (ps->row_count[i] < 0 || ps->sense[i] != 'E') return true;
    // Collect the row's live entries: v = |a| s_j, b' = b - sum a o_j.
    double b = ps->rhs[i];
    int32_t kept = 0, zeros = 0;
    for (int64_t k = ps->row_start[i]; k < ps->row_end[i]; ++k) {
      const int32_t j = ps->row_colidx[k];
      if (j < 0 || j >= n || ps->col_count0[j] < 0) continue;
      const double a = ps->row_value[k];
      const double v = std::fabs(a) * E[2 * j];
      // A row longer than the column count (repeated columns) is left alone.
      if ((v == 0 && ++zeros == 2) || kept == m) {
        zeros = 2;
        break;
      }
      pos[kept] = k;
      val[kept++] = v;
      b -= a * E[2 * j + 1];
    }
    work += uint64_t(ps->row_end[i] - ps->row_start[i]);
    if (zeros >= 2 || kept == 0) return true;
    sort_dbl_long_asc(kept, val, pos, clock);
    int32_t l = 0;
    for (int32_t k = 0; k < kept; ++k) {
      if (l > 0 && std::fabs(val[k] - val[l - 1]) <= 1e-10) {
        ++mult[l - 1];
        continue;
      }
      val[l] = val[k];
      dpos[l] = pos[k];
      mult[l++] = 1;
    }
    double g = 1;
    if (val[0] > 0) {
      g = miputil_coefgcd(l, val, nullptr, clock, 1e-10);
      if (g == 0) return true;
      for (int32_t k = 0; k < l; ++k) val[k] = std::floor(val[k] / g + 0.5);
      if (val[0] == 1 && mult[0] >= 2) return true;
    }
    const bool first_only = val[0] == 0 || val[0] == 1;
    // gcds of the distinct values before and after each one.
    pre[0] = -1;
    for (int32_t k = 0; k < l; ++k) pre[k + 1] = join_gcd(pre[k], val[k]);
    suf[l] = -1;
    for (int32_t k = l - 1; k >= 0; --k) suf[k] = join_gcd(suf[k + 1], val[k]);
    work += 4 * uint64_t(l);
    for (int32_t k = 0; k < l; ++k) {
      if (mult[k] != 1) continue;
      const double others = join_gcd(pre[k], suf[k + 1]);
      const double G = others > 0 ? g * others : 0;
      const int64_t e = dpos[k];
      const int32_t j = ps->row_colidx[e];
      const double a = ps->row_value[e];
      const double s = E[2 * j], o = E[2 * j + 1];
      if (G != 0 && (s == 0 || G / g >= 1.9999999999)) {
        double s1, o1;
        if (s <= 0) {
          s1 = G / std::fabs(a);
          o1 = b / a;
        } else if (std::fabs(b) <= 1e-10) {
          s1 = G * s / g;
          o1 = o;
        } else {
          s1 = G / std::fabs(a);
          o1 = o + b / a;
        }
        int32_t changed = 0, conflict = 0;
        mipvargcd_intersect(env, lat, j, s1, o1, &changed, &conflict);
        if (conflict) {
          status = 1117;
          return false;
        }
        if (changed) {
          const double lo = mipvargcd_round_up(E, j, ps->lb[j], tol);
          const double hi = mipvargcd_round_down(E, j, ps->ub[j], tol);
          status = presolve_tighten_column_bounds(env, ps, j, -1, 0, &changes, lo, hi);
          if (status != 0) return false;
        }
      }
      if (first_only) break;
    }
    return true;
  });
  detclock_charge(clock, work);
  zlvsys_free(env->allocator, &block);
  if (status == 0) ps->bounds_tightened += changes;
  return status;
}

int mipvargcd_detect_dual(ZLVENV *env, PresolveState *ps, int full) {
  DetClock *clock = clock_of(env);
  const double tol = ps->int_tol > 1e-5 ? ps->int_tol : 1e-5;
  int status = sync_table(env, ps);
  if (status != 0) return status;
  VarLattice *lat = ps->var_lattice;
  const int32_t n = ps->ncols, nr = ps->nrows;
  const auto *ind = static_cast<const IndicatorSet *>(ps->ind_copy);
  const int32_t nind = ind != nullptr && ind->count > 0 ? ind->count : 0;
  const int64_t n1 = n > 0 ? n : 1;
  // Scratch: one row's coefficients, row marks, set marks and, with
  // indicator constraints, their index by bounded column.
  uint64_t bytes = 0;
  if (!zlvsys_size_sum(&bytes, 5, sizeof(double), n1, sizeof(int32_t), int64_t(nr > 0 ? nr : 1),
                       sizeof(int32_t), n1, sizeof(int32_t), nind > 0 ? n1 + 1 : 1, sizeof(int32_t),
                       int64_t(nind > 0 ? nind : 1)))
    return 1001;
  auto *block = static_cast<char *>(zlvsys_calloc(env->allocator, 1, size_t(bytes)));
  if (block == nullptr) return 1001;
  char *next = block;
  auto *buf = reinterpret_cast<double *>(zlvsys_carve(&next, sizeof(double), n1));
  auto *rowmark = reinterpret_cast<int32_t *>(zlvsys_carve(&next, sizeof(int32_t), nr > 0 ? nr : 1));
  auto *setmark = reinterpret_cast<int32_t *>(zlvsys_carve(&next, sizeof(int32_t), n1));
  auto *ind_beg = reinterpret_cast<int32_t *>(zlvsys_carve(&next, sizeof(int32_t), nind > 0 ? n1 + 1 : 1));
  auto *ind_pos = reinterpret_cast<int32_t *>(zlvsys_carve(&next, sizeof(int32_t), nind > 0 ? nind : 1));
  uint64_t work = uint64_t(n);
  // The live indicator constraints of each bounded column, in set order.
  if (nind > 0) {
    auto live = [ind, n](int32_t t) {
      const int32_t j = ind->lincol[t];
      return j >= 0 && j < n && (ind->state == nullptr || ind->state[t] != MIPIVAR_REMOVED);
    };
    for (int32_t t = 0; t < nind; ++t)
      if (live(t)) ++ind_beg[ind->lincol[t]];
    for (int32_t j = 1; j < n; ++j) ind_beg[j] += ind_beg[j - 1];
    ind_beg[n] = n > 0 ? ind_beg[n - 1] : 0;
    for (int32_t t = nind - 1; t >= 0; --t)
      if (live(t)) ind_pos[--ind_beg[ind->lincol[t]]] = t;
    work += 2 * uint64_t(nind) + uint64_t(n);
  }
  const int32_t *lock = ps->col_lock;
  // Members of the special ordered sets: those the set list names and
  // those carrying the set lock bits.
  if (const auto *sos = static_cast<const SosData *>(ps->sos_copy); sos != nullptr) {
    for (int32_t t = 0; t < sos->count; ++t)
      for (int64_t k = sos->begins[t]; k < sos->begins[t + 1]; ++k) {
        const int32_t j = sos->members[k];
        if (j >= 0 && j < n) setmark[j] = 1;
      }
    work += uint64_t(sos->count > 0 ? sos->begins[sos->count] : 0);
  }
  if (lock != nullptr)
    for (int32_t j = 0; j < n; ++j) setmark[j] |= (lock[j] & PRESOLVE_LOCK_SOS) != 0;
  int64_t changes = 0;
  double *E = lat->entries;
  const int32_t *list = nullptr;
  const int32_t len = full ? -1 : changed_lines(ps, true, &list);
  for_lines(n, len, list, [&](int32_t j) {
    if (ps->col_count0[j] < 0) return true;
    // Columns with quadratic terms are bounded by more than their rows.
    if (lock != nullptr && (lock[j] & (PRESOLVE_LOCK_QOBJ | PRESOLVE_LOCK_QCONSTR)) != 0) return true;
    const double sj = E[2 * j], oj = E[2 * j + 1];
    const int32_t c = sj == 0 ? 1 : 0;
    const double cost = ps->obj[j] * ps->obj_sense;
    int dir = cost > 0 ? 1 : cost < 0 ? -1 : 0;
    const int64_t cb = ps->col_start[j], ce = ps->col_end[j];
    work += uint64_t(ce - cb);
    // Every row must bound the column from the side the cost pushes to.
    for (int64_t k = cb; k < ce; ++k) {
      const int32_t i = ps->col_rowidx[k];
      if (i < 0 || i >= nr || ps->row_count[i] < 0) continue;
      const double a = ps->col_value[k];
      if (a == 0) continue;
      const char s = ps->sense[i];
      if (rowmark[i] - c > 0 || (c == 0 && ps->row_count[i] > 100) || (s != 'L' && s != 'G'))
        return true;
      const int d = (s == 'G') == (a > 0) ? 1 : -1;
      if (dir != 0 && d != dir) return true;
      dir = d;
    }
    // The values that make each row tight must share one progression O + G Z.
    double G = -1, O = -1;
    bool first = true;
    for (int64_t k = cb; k < ce; ++k) {
      const int32_t i = ps->col_rowidx[k];
      if (i < 0 || i >= nr || ps->row_count[i] < 0) continue;
      const double a = ps->col_value[k];
      if (a == 0) continue;
      double r = ps->rhs[i] / a;
      int32_t nk = 0;
      for (int64_t e = ps->row_start[i]; e < ps->row_end[i]; ++e) {
        const int32_t l = ps->row_colidx[e];
        if (l == j || l < 0 || l >= n || ps->col_count0[l] < 0) continue;
        const double w = ps->row_value[e] / a;
        const double v = E[2 * l] * w;
        if (v == 0 || nk == n) {
          rowmark[i] = std::max(rowmark[i], c + 1);
          return true;
        }
        buf[nk++] = v;
        r -= E[2 * l + 1] * w;
      }
      work += uint64_t(ps->row_end[i] - ps->row_start[i]);
      rowmark[i] = std::max(rowmark[i], c);
      const double g = nk > 0 ? miputil_coefgcd(nk, buf, nullptr, clock, 1e-10) : 0;
      if (g == 0) return true;
      if (first) {
        first = false;
        G = g;
        O = r;
        if ((setmark[j] && std::fabs(r) > 1e-10) || (c == 0 && std::fabs(oj - r) > 1e-10))
          return true;
      } else {
        if (std::fabs(O - r) > 1e-10) return true;
        G = miputil_gcd2(G, g, 1e-10);
        if (G == 0) return true;
      }
      if (c == 0 && !(sj < G && is_integral(G / sj))) return true;
    }
    // Finite bounds and the right-hand sides of indicator constraints on the
    // column are values it takes as well.
    const double lb = ps->lb[j], ub = ps->ub[j];
    if (G > 0 && lb > -kInf && std::fabs(lb - O) > 1e-10) G = miputil_gcd2(G, std::fabs(lb - O), 1e-10);
    if (G > 0 && ub < kInf && std::fabs(ub - O) > 1e-10) G = miputil_gcd2(G, std::fabs(ub - O), 1e-10);
    if (nind > 0) {
      for (int32_t q = ind_beg[j]; q < ind_beg[j + 1] && G > 0; ++q) {
        const double rhs = ind->rhs[ind_pos[q]];
        if (std::fabs(rhs - O) > 1e-10) G = miputil_gcd2(G, rhs - O, 1e-10);
      }
      work += uint64_t(ind_beg[j + 1] - ind_beg[j]);
    }
    if (is_integral(G)) G = std::floor(G + 0.5);
    if (is_integral(O)) O = std::floor(O + 0.5);
    if (G != 0 && c == 0 && !(sj < G && is_integral(G / sj))) return true;
    if (G > 0) {
      int32_t changed = 0;
      mipvargcd_intersect(env, lat, j, G, O, &changed, nullptr);
      if (changed) {
        const double lo = mipvargcd_round_up(E, j, lb, tol);
        const double hi = mipvargcd_round_down(E, j, ub, tol);
        status = presolve_tighten_column_bounds(env, ps, j, -1, 0, &changes, lo, hi);
        if (status != 0) return false;
      }
      if (c == 1)
        for (int64_t k = cb; k < ce; ++k) {
          const int32_t i = ps->col_rowidx[k];
          if (i >= 0 && i < nr && ps->row_count[i] >= 0) --rowmark[i];
        }
    }
    return true;
  });
  detclock_charge(clock, work);
  zlvsys_free(env->allocator, &block);
  if (status == 0) ps->bounds_tightened += changes;
  return status;
}
