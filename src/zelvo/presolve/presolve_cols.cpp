// Column reductions of the LP presolve passes: free column singletons,
// substituted out together with their row.
#include <cmath>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/presolve/presolve.h"
#include "zelvo/presolve/presolve_lp.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/runtime/detmt.h"

namespace {

constexpr double kInf = 1e20;

DetClock *clock_of(ZLVENV *env) { return env != nullptr ? detmt_env_clock(env) : detmt_dummy_clock(); }

bool integral(double v, double a) {
  const double d = std::fabs(a) > 1 ? 1e-10 / std::fabs(a) : 1e-10;
  return v - std::floor(v + d) <= d;
}

}  // namespace

int presolve_push_singleton_substitution(ZLVENV *env, PresolveState *ps, int32_t j,
                                         int32_t kind, int32_t r, int32_t live, double a,
                                         double b, double cs, double l, double u) {
  bool minus5 = ps->col_code[j] == -5, minus8 = ps->col_code[j] == -8;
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
  ps->row_code[r] = -2;
  detclock_charge(clock_of(env), 2 * uint64_t(ps->row_end[r] - ps->row_start[r]));
  return 0;
}

int presolve_free_column_singletons(ZLVENV *env, PresolveState *ps) {
  DetClock *clock = clock_of(env);
  const double t = std::fmin(env != nullptr ? zlvparams_dbl_or(env, ZLV_PARAM_EPRHS, 1e-6) : 1e-6,
                             1e-8);
  const int32_t reduce = ps->reduce;
  uint64_t work = 0;
  int status = 0;
  for (int32_t j = 0; j < ps->ncols && status == 0; ++j) {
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
      const double d = s == 'L' ? a : -a;
      if ((d > 0 && cs >= ps->feas_tol) || (d < 0 && cs <= -ps->feas_tol) || std::fabs(b) >= 1e10)
        continue;
    }
    bool lo_inf = l <= -kInf, up_inf = u >= kInf;
    if ((!lo_inf || !up_inf) && ps->row_count[r] > 1) {
      const RowActivity &A = ps->activity[r];
      const bool upper_side = s == 'L' || s == 'E', lower_side = s == 'G' || s == 'E';
      bool skip = false;
      // The side that bounds j from above, then the one that bounds it from
      // below, each usable when every other contribution is finite.
      if (!up_inf && (a > 0 ? upper_side : lower_side)) {
        const int32_t ninf = a > 0 ? A.min_inf : A.max_inf;
        const double act = a > 0 ? A.min : A.max;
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
    if (!lo_inf || !up_inf) continue;
    if (ps->is_mip && ps->ctype != nullptr && ps->ctype[j] != 'C') {
      if (ps->hidden_1042 == 0 || !integral(b / a, a)) continue;
      bool ok = true;
      for (int64_t k = ps->row_start[r]; k < ps->row_end[r] && ok; ++k) {
        const int32_t q = ps->row_colidx[k];
        if (q == j || ps->col_count0[q] <= 0) continue;
        ok = ps->ctype[q] != 'C' && ps->ctype[q] != 'c' && integral(ps->row_value[k] / a, a);
      }
      if (!ok) continue;
    }
    const double ratio = c / a;
    if (std::fabs(ratio) > 1e10) continue;
    int32_t live = 0;
    for (int64_t k = ps->row_start[r]; k < ps->row_end[r]; ++k) {
      const int32_t q = ps->row_colidx[k];
      if (ps->col_count0[q] <= 0) continue;
      ++live;
      if (std::fabs(ratio) >= 1e-13) ps->obj[q] -= ratio * ps->row_value[k];
    }
    work += 4 * uint64_t(ps->row_end[r] - ps->row_start[r]);
    if (std::fabs(ratio) >= 1e-13) ps->obj_offset += ratio * b;
    status = presolve_push_singleton_substitution(env, ps, j, 11, r, live, a, b, cs, l, u);
    if (status != 0) break;
    ps->col_count0[j] = -1;
    ++ps->cols_removed;
    ps->obj[j] = 0.0;
    ++ps->rows_removed;
    if (ps->row_count[r] == 1) {
      ps->row_count[r] = -1;
      continue;
    }
    --ps->row_count[r];
    for (int64_t k = ps->row_start[r]; k < ps->row_end[r] && status == 0; ++k) {
      const int32_t q = ps->row_colidx[k];
      if (ps->col_count0[q] <= 0) continue;
      if (--ps->col_count0[q] == 0)
        status = presolve_check_column(env, ps, 0, q, ps->lb[q], ps->ub[q], ps->obj[q]);
    }
    ps->row_count[r] = -1;
    presolve_mark_changed(ps, r, 0, 1, clock);
  }
  detclock_charge(clock, work);
  return status;
}

void presolve_implied_column_bounds(const PresolveState *ps, int32_t j, char type, int lattice,
                                    const double *lbs, const double *ubs, double *lower_out,
                                    double *upper_out, int dual, DetClock *clock) {
  // No lattice table is kept by this build's states (scale 0 everywhere),
  // so the lattice rounding leaves both results as they are.
  (void)lattice;
  const double l = lbs[j], u = ubs[j];
  double lower = -kInf, upper = kInf;
  const bool integer = type != 'C' && type != 'c';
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
  auto round_int = [&]() {
    if (!integer) return;
    if (upper < kInf) upper = std::floor(upper + 1e-5);
    if (lower > -kInf) lower = std::ceil(lower - 1e-5);
  };
  round_int();
  uint64_t work = 4 * uint64_t(e - b);
  const int32_t lock = ps->col_lock != nullptr ? ps->col_lock[j] : 0;
  if (dual && (lock & 0x36db6) == 0) {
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
    if (g > -1e-10 && E < upper && E > -2.1e9) {
      if (integer) E = std::ceil(E - 1e-5);
      upper = std::fmin(upper, E);
    }
    if (g < 1e-10) {
      double K = std::fmin(F, upper);
      if (K > lower && K < 2.1e9) {
        if (integer) K = std::floor(K + 1e-5);
        lower = std::fmax(lower, K);
        unrounded = type == 'c';
      }
    }
    if (!unrounded) round_int();
  }
  detclock_charge(clock, work);
  *lower_out = lower;
  *upper_out = upper;
}

int presolve_slack_singletons(ZLVENV *env, PresolveState *ps) {
  DetClock *clock = clock_of(env);
  uint64_t work = 0;
  int status = 0;
  for (int32_t j = 0; j < ps->ncols && status == 0; ++j) {
    if (ps->col_count0[j] != 1) continue;
    if (ps->col_lock != nullptr && (ps->col_lock[j] & 0x3ffff) != 0) continue;
    work += 2;
    const double c = ps->obj[j];
    if (!(std::fabs(c) < 1e-10) && ps->hidden_1042 < 2) continue;
    int32_t i = -1;
    double a = 0;
    for (int64_t k = ps->col_start[j]; k < ps->col_end[j]; ++k) {
      work += 2;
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
    const bool move = std::fabs(c) >= 1e-10;
    for (int64_t k = ps->row_start[i]; k < ps->row_end[i]; ++k) {
      const int32_t q = ps->row_colidx[k];
      if (ps->col_count0[q] <= 0) continue;
      ++live;
      if (move) ps->obj[q] -= ps->row_value[k] * r;
    }
    work += 3 * uint64_t(ps->row_end[i] - ps->row_start[i]);
    if (move) ps->obj_offset += b * r;
    // The row stays (as an inequality), so it keeps its code.
    const int32_t row_code = ps->row_code[i];
    status = presolve_push_singleton_substitution(env, ps, j, kind, i, live, a, b,
                                                  move ? c * ps->obj_sense : 0.0, l, u);
    ps->row_code[i] = row_code;
    if (status == 0) status = presolve_fix_column_at_bound(env, ps, j, kind == 13 ? 0 : 1);
    if (status == 0)
      ps->sense[i] = (kind == 13) == (a > 0) ? 'L' : 'G';
  }
  detclock_charge(clock, work);
  return status;
}

int presolve_dual_fixing(ZLVENV *env, PresolveState *ps) {
  DetClock *clock = clock_of(env);
  uint64_t work = 0;
  int status = 0;
  for (int32_t j = 0; j < ps->ncols && status == 0; ++j) {
    const double l = ps->lb[j], u = ps->ub[j];
    if (u - l < 1e-10 || ps->col_count0[j] < 1) continue;
    const int32_t flags = ps->col_lock != nullptr ? (ps->col_lock[j] & 0x3ffff) : 0;
    const bool up_bit = (flags & 0x12492) != 0, down_bit = (flags & 0x24924) != 0;
    if (up_bit && down_bit) continue;
    if (ps->q_start != nullptr || ps->q_diag != nullptr) continue;
    int up_locks = 0, down_locks = 0;
    bool equality = false;
    for (int64_t k = ps->col_start[j]; k < ps->col_end[j] && !equality; ++k) {
      const int32_t r = ps->col_rowidx[k];
      if (ps->row_count[r] <= 0) continue;
      const char s = ps->sense[r];
      if (s == 'E') {
        equality = true;
        break;
      }
      const double a = s == 'L' ? ps->col_value[k] : -ps->col_value[k];
      if (a > 0) ++up_locks; else ++down_locks;
    }
    work += 2 * uint64_t(ps->col_end[j] - ps->col_start[j]);
    if (equality) continue;
    const double s = ps->obj[j] * ps->obj_sense;
    int which = -1;  // 0 lower, 1 upper
    if (s < -1e-10) {
      if (up_locks == 0 && u < kInf) which = 1;
    } else if (s > 1e-10) {
      if (down_locks == 0 && l > -kInf) which = 0;
    } else if (up_locks == 0 && u >= kInf) {
      // Freeing the column upward removes its rows; not part of the build.
    } else if (down_locks == 0 && l <= -kInf) {
      // Freeing it downward, likewise.
    } else if (up_locks == 0) {
      which = 1;
    } else if (down_locks == 0) {
      which = 0;
    }
    if (which < 0) continue;
    if ((which == 0 && down_bit) || (which == 1 && up_bit)) continue;
    if (ps->is_mip)
      status = preutil_fix_column(env, ps, j, which == 1 ? u : l);
    else
      status = preutil_eliminate_column(env, ps, j, which == 1 ? 5 : 4, ps->col_count0[j],
                                        ps->row_count, ps->obj[j], l, u, ps->col_start,
                                        ps->col_end, ps->col_rowidx, ps->col_value, which);
    if (status == 0) status = presolve_fix_column_at_bound(env, ps, j, which);
  }
  detclock_charge(clock, work);
  return status;
}
