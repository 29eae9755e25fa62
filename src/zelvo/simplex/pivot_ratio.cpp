// Ratio queries of the current basis: dual ratio tests of basic rows
// (how far a basic variable can leave), primal ratio tests of nonbasic
// columns (how far a column can enter), and their interface bodies.
#include <cmath>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/lu/lu.h"
#include "zelvo/lu/simputil.h"
#include "zelvo/lu/solve.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/solution.h"
#include "zelvo/model/sparse.h"
#include "zelvo/runtime/error.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/simplex/dualopt.h"
#include "zelvo/simplex/pivot.h"
#include "zelvo/simplex/pivot_core.h"
#include "zelvo/simplex/pprice.h"
#include "zelvo/simplex/price.h"
#include "zelvo/simplex/price_core.h"
#include "zelvo/simplex/primopt.h"
#include "zelvo/simplex/ratio.h"
#include "zelvo/simplex/ratio_primal.h"
#include "zelvo/simplex/simparam.h"
#include "zelvo/simplex/stubs.h"
#include "zelvo/simplex/superbas.h"

using namespace pricecore;

namespace {

constexpr double kInf = 1e20;
constexpr double kNone = 1e75;
constexpr int kIllegalPivot = 1267;

int32_t outcome(int st) { return st == kPivotIllegal ? kIllegalPivot : st; }

// The pivoting settings of a ratio-test record for one query: no long
// step, pivot tolerance 1e-8, EPRHS as the Harris tolerance, no shifts.
struct RatioSettings {
  RatioTest *rec;
  PerturbState *perturb;
  int32_t longstep, relaxed;
  double pivot_tol, tol;
  int64_t shift_limit;
  RatioSettings(ZLVENV *env, RatioTest *r, PerturbState *p, bool relax)
      : rec(r), perturb(p) {
    longstep = rec->longstep;
    relaxed = rec->relaxed;
    if (relax) rec->relaxed = 1;
    pivot_tol = rec->pivot_tol;
    tol = rec->tol;
    shift_limit = perturb->shift_limit;
    rec->longstep = 0;
    rec->pivot_tol = 1e-8;
    rec->tol = simparam::dbl_or<ZLV_PARAM_EPRHS>(env, 1e-6);
    perturb->shift_limit = 0;
  }
  ~RatioSettings() {
    rec->pivot_tol = pivot_tol;
    rec->tol = tol;
    if (longstep != 0) rec->longstep = 1;
    rec->relaxed = relaxed;
    perturb->shift_limit = shift_limit;
  }
};

// Coefficient of a logical or artificial column, 0 for a matrix column.
double logical_coef(const LpData *d, int32_t j) {
  return j >= d->wcols ? d->slack_coef[j - d->wcols] : 0.0;
}

// Down and up of a row's variable follow the row's activity. A logical
// with a positive coefficient (the logical of an 'L' row, an artificial
// column) grows as the activity falls, so its down is its own 'I' and its
// up its own 'D'; every other column moves in its own directions.
bool mirrored(const LpData *d, int32_t j) { return j >= d->wcols && logical_coef(d, j) > 0.0; }

// Distance that nonbasic column j can move in direction dir ('I' or 'D')
// from where it rests, kNone when unlimited: the room up to its bound in
// that direction, v - lo or up - v for a listed superbasic value v and no
// limit for a free column. The logical of an inequality row (bounds 0 and
// infinity) has no upper bound to rest at: at status 2 it may rise without
// limit and, when its coefficient is positive, not fall.
double column_room(const ZLVLP *lp, int32_t j, int dir) {
  const LpData *d = lp->lpdata;
  const SolutionRecord *s = lp->solution;
  const int32_t st = solution_colstat(s)[j];
  const bool logical = j >= d->wcols;
  if (logical && j < d->icols && st == 2) return dir == 'D' && logical_coef(d, j) > 0.0 ? 0.0 : kNone;
  const double lo = logical ? 0.0 : d->lb[j];
  const double up = logical ? (j < d->icols ? kInf : 0.0) : d->ub[j];
  double v = 0.0;
  if (st == 0) {
    v = lo;
  } else if (st == 2) {
    v = up;
  } else {
    const int32_t p = superbas_list_find(&s->plist, j);
    if (p < 0) return kNone;  // free: nothing stops it but the rows
    v = s->plist.value[p];
  }
  if (dir == 'I') return up < kInf ? up - v : kNone;
  return lo > -kInf ? v - lo : kNone;
}

template <class T>
void put(T *a, int32_t k, T v) {
  if (a != nullptr) a[k] = v;
}

// Working columns of a caller's variable list: out-of-range entries and
// the no-variable value become kPivotNoVariable. 0 or 1001.
int list_columns(ZLVENV *env, ZLVLP *lp, const int32_t *vars, int32_t count, int32_t *cols) {
  const LpData *d = lp->lpdata;
  const int32_t before = d->icols_art;
  for (int32_t k = 0; k < count; ++k) {
    const int32_t v = vars[k];
    if (v == kPivotNoVariable || v >= d->cols || v < -d->rows) {
      cols[k] = kPivotNoVariable;
    } else if (v >= 0) {
      cols[k] = v;
    } else {
      cols[k] = pivot_row_column(env, lp, -v - 1);
      if (cols[k] < 0) return 1001;
    }
  }
  return d->icols_art != before ? pivot_fit_columns(env, lp) : 0;
}

int32_t *alloc_ints(ZLVENV *env, int64_t n) {
  uint64_t bytes = 0;
  if (!zlvsys_size_sum(&bytes, 1, sizeof(int32_t), n > 0 ? n : 1)) return nullptr;
  return static_cast<int32_t *>(zlvsys_malloc(alloc_of(env), bytes));
}

void free_ints(ZLVENV *env, int32_t **p) { zlvsys_free(alloc_of(env), reinterpret_cast<void **>(p)); }

// Position of each working column in the basis, -1 when nonbasic.
int32_t *position_map(ZLVENV *env, const ZLVLP *lp) {
  const LpData *d = lp->lpdata;
  int32_t *map = alloc_ints(env, d->icols_art);
  if (map == nullptr) return nullptr;
  for (int32_t j = 0; j < d->icols_art; ++j) map[j] = -1;
  const int32_t *head = solution_head(lp->solution);
  for (int32_t i = 0; i < d->rows; ++i)
    if (head[i] >= 0 && head[i] < d->icols_art) map[head[i]] = i;
  return map;
}

}  // namespace

// ---- Shared with the pivoting functions ---------------------------------------------------

int32_t pivot_row_column(ZLVENV *env, ZLVLP *lp, int32_t row) {
  const int32_t before = lp->lpdata->icols_art;
  const int32_t j = simputil_find_or_add_artificial(env, lp, row, clock_of(env));
  // A new column is missing from the row-wise copy.
  if (lp->lpdata->icols_art != before) price_rowcopy_invalidate(env, lp);
  return j;
}

int32_t pivot_column_variable(const ZLVLP *lp, int32_t j) {
  const LpData *d = lp->lpdata;
  if (j < 0 || j == kPivotNoVariable) return kPivotNoVariable;
  if (j < d->cols) return j;
  if (j < d->wcols) return -d->matind[d->matbeg[j]] - 1;
  return -d->slack_rows[j - d->wcols] - 1;
}

int pivot_index_error(ZLVENV *env, int code, int64_t index) {
  message_printf(env, env_error_channel(env), error_format(env, code), static_cast<long long>(index));
  return -code;
}

int pivot_list_entry(ZLVENV *env, ZLVLP *lp, const int32_t *list, int32_t count, bool rows,
                     const char *empty_warning, bool *done) {
  *done = false;
  if (!ouris_is_env(env)) return 1002;
  if (!ouris_is_problem(lp)) return 1009;
  int st = pivot_type_status(lp);
  if (st == 0) st = cache_sync_lp(env, lp);
  if (st != 0) return st;
  if (!ouris_has_basis(lp) && !ouris_has_simplex_basis(lp)) return 1262;
  const int32_t limit = rows ? lp->lpdata->rows : lp->lpdata->cols;
  if (count < 0 || count > limit) return 1003;
  if (count > 0 && list == nullptr) return 1004;
  if (count == 0 && simparam::int_or<ZLV_PARAM_SIMDISPLAY>(env, 1) != 0) {
    message_printf(env, env_warning_channel(env), "%s", empty_warning);
    *done = true;
    return 0;
  }
  for (int32_t t = 0; t < count; ++t)
    if (list[t] < 0 || list[t] >= limit) return pivot_index_error(env, rows ? 1203 : 1201, list[t]);
  return 0;
}

int pivot_mirrored(const ZLVLP *lp, int32_t j) { return mirrored(lp->lpdata, j) ? 1 : 0; }

int pivot_type_status(const ZLVLP *lp) {
  if (ouris_is_mip(lp)) return 1017;
  if (ouris_is_qcp(lp)) return 1031;
  if (ouris_is_qp(lp)) return 1018;
  return 0;
}

// ---- Ratio routines ------------------------------------------------------------------------

void pivot_row_ratio(ZLVENV *env, ZLVLP *lp, const int32_t *pos, int32_t count, double *down,
                     double *up, int32_t *down_enter, int32_t *up_enter, int32_t *down_stat,
                     int32_t *up_stat) {
  DualSimplexWork *w = lp->dual;
  if (w == nullptr || w->ratio == nullptr || count <= 0) return;
  const LpData *d = lp->lpdata;
  DetClock *clock = clock_of(env);
  const int32_t *head = solution_head(lp->solution);
  const double *cscale = ouris_is_scaled(lp) ? d->act_colscale : nullptr;
  const bool want_down = down != nullptr || down_enter != nullptr || down_stat != nullptr;
  const bool want_up = up != nullptr || up_enter != nullptr || up_stat != nullptr;
  RatioSettings settings(env, w->ratio, &w->perturb, false);
  RatioTest *rec = w->ratio;
  LuFactor *f = lp->factor;
  for (int32_t k = 0; k < count; ++k) {
    const int32_t r = pos[k];
    if (r < 0 || r >= d->rows) {
      put(down_stat, k, int32_t(kIllegalPivot));
      put(up_stat, k, int32_t(kIllegalPivot));
      put(down_enter, k, kPivotNoVariable);
      put(up_enter, k, kPivotNoVariable);
      continue;
    }
    sparse_dvec_clear(&w->pivot_row, clock);
    lu_visit(f, [&]<class R, class I>() { solve_btran_unit<R, I>(lu_as<R, I>(f), &w->rho, r, clock); });
    const int32_t j = head[r];
    const bool flip = j >= 0 && mirrored(d, j);
    const double scale = cscale != nullptr && j >= 0 && j < d->cols ? cscale[j] : 1.0;
    auto test = [&](int dir, double *ratio, int32_t *enter, int32_t *stat) {
      const int st = ratio_dual(env, rec, lp, dir, &w->rho, &w->pivot_row, kNone, 0.0);
      put(stat, k, outcome(st));
      put(enter, k, rec->chosen);
      put(ratio, k, rec->step * scale);
    };
    if (want_down) test(flip ? 'I' : 'D', down, down_enter, down_stat);
    if (want_up) test(flip ? 'D' : 'I', up, up_enter, up_stat);
  }
}

void pivot_column_ratio(ZLVENV *env, ZLVLP *lp, const int32_t *cols, int32_t count, double *down,
                        double *up, int32_t *down_leave, int32_t *up_leave,
                        int32_t *down_leave_stat, int32_t *up_leave_stat, int32_t *down_stat,
                        int32_t *up_stat) {
  PrimalSimplexWork *pw = lp->primal;
  if (pw == nullptr || pw->ratio == nullptr || count <= 0) return;
  const LpData *d = lp->lpdata;
  SolutionRecord *s = lp->solution;
  DetClock *clock = clock_of(env);
  const bool want_down = down != nullptr || down_leave != nullptr || down_leave_stat != nullptr ||
                         down_stat != nullptr;
  const bool want_up =
      up != nullptr || up_leave != nullptr || up_leave_stat != nullptr || up_stat != nullptr;
  // A column may be asked about in a direction that does not improve the
  // objective: the test's final check of the objective change is skipped.
  RatioSettings settings(env, pw->ratio, &pw->perturbation, true);
  RatioTest *rec = pw->ratio;
  DenseIndexedVec *alpha = &lp->simplex->vec;
  LuFactor *f = lp->factor;
  for (int32_t k = 0; k < count; ++k) {
    const int32_t j = cols[k];
    if (j < 0 || j >= d->icols_art || solution_colstat(s)[j] == 1) {
      put(down_stat, k, int32_t(kIllegalPivot));
      put(up_stat, k, int32_t(kIllegalPivot));
      put(down_leave, k, kPivotNoVariable);
      put(up_leave, k, kPivotNoVariable);
      continue;
    }
    double dj = 0.0;
    spdprice_reduced_cost(lp, j, &dj, solution_duals(s), clock);
    SparseVec col;
    sparse_get_column(lp, j, &col);
    sparse_dvec_clear(alpha, clock);
    // The spike stays in the factor: a pivot on the column updates the
    // factor with this solve instead of solving the column again.
    lu_visit(f, [&]<class R, class I>() { solve_ftran_spike<R, I>(lu_as<R, I>(f), alpha, &col, clock); });
    // On scaled data the step is in scaled units: a matrix column's model
    // value is its value over its column factor, a logical's its value
    // times its row's factor.
    double unit = 1.0;
    if (ouris_is_scaled(lp))
      unit = j < d->wcols ? 1.0 / d->act_colscale[j] : d->act_rowscale[d->slack_rows[j - d->wcols]];
    const int dir_down = mirrored(d, j) ? 'I' : 'D';
    const int dir_up = dir_down == 'I' ? 'D' : 'I';
    const double dist_down = column_room(lp, j, dir_down);
    const double dist_up = column_room(lp, j, dir_up);
    auto test = [&](int dir, double dist, double *ratio, int32_t *leave, int32_t *lstat,
                    int32_t *stat) {
      const int st = ratio_primal(env, rec, lp, dir, alpha, j, dj, dist);
      put(stat, k, outcome(st));
      put(lstat, k, rec->leaving_bound);
      put(ratio, k, rec->step < kNone ? rec->step * unit : rec->step);
      put(leave, k, rec->chosen);
    };
    if (want_down) test(dir_down, dist_down, down, down_leave, down_leave_stat, down_stat);
    if (want_up) test(dir_up, dist_up, up, up_leave, up_leave_stat, up_stat);
  }
}

// ---- Interface bodies ------------------------------------------------------------------------

int pivot_pratio(ZLVENV *env, ZLVLP *lp, int32_t *vars, int32_t count, double *down, double *up,
                 int32_t *down_leave, int32_t *up_leave, int32_t *down_leave_stat,
                 int32_t *up_leave_stat, int32_t *down_stat, int32_t *up_stat) {
  int st = cache_sync_lp(env, lp);
  if (st != 0) return st;
  if (count == 0) {
    message_printf(env, env_warning_channel(env), "Variable list empty.\n");
    return 0;
  }
  if (down == nullptr && down_leave == nullptr && up == nullptr && up_leave == nullptr) return 0;
  st = pivot_setup_scaled(env, lp, 1, 0);
  if (st != 0) return st;
  // The caller's list stays as given; the tests run on a copy of columns.
  int32_t *cols = alloc_ints(env, count);
  if (cols == nullptr) return 1001;
  st = list_columns(env, lp, vars, count, cols);
  if (st == 0) {
    pivot_column_ratio(env, lp, cols, count, down, up, down_leave, up_leave, down_leave_stat,
                       up_leave_stat, down_stat, up_stat);
    const int32_t *head = solution_head(lp->solution);
    auto back = [&](int32_t *leave, int32_t k) {
      if (leave == nullptr || leave[k] == kPivotNoVariable) return;
      leave[k] = leave[k] < 0 ? vars[k] : pivot_column_variable(lp, head[leave[k]]);
    };
    for (int32_t k = 0; k < count; ++k) {
      back(down_leave, k);
      back(up_leave, k);
    }
  }
  free_ints(env, &cols);
  const int fin = superbas_finish_pivots(env, lp);
  return st != 0 ? st : fin;
}

int pivot_dratio(ZLVENV *env, ZLVLP *lp, int32_t *vars, int32_t count, double *down, double *up,
                 int32_t *down_enter, int32_t *up_enter, int32_t *down_stat, int32_t *up_stat) {
  int st = cache_sync_lp(env, lp);
  if (st != 0) return st;
  if (count == 0) {
    message_printf(env, env_warning_channel(env), "Variable list empty.\n");
    return 0;
  }
  if (down == nullptr && down_enter == nullptr && up == nullptr && up_enter == nullptr) return 0;
  st = pivot_setup_scaled(env, lp, 0, 1);
  if (st != 0) return st;
  int32_t *cols = alloc_ints(env, count);
  if (cols == nullptr) return 1001;
  st = list_columns(env, lp, vars, count, cols);
  int32_t *map = st == 0 ? position_map(env, lp) : nullptr;
  if (st == 0 && map == nullptr) st = 1001;
  if (st == 0) {
    for (int32_t k = 0; k < count; ++k)
      cols[k] = cols[k] == kPivotNoVariable ? -1 : map[cols[k]];
    pivot_row_ratio(env, lp, cols, count, down, up, down_enter, up_enter, down_stat, up_stat);
    for (int32_t k = 0; k < count; ++k) {
      if (down_enter != nullptr) down_enter[k] = pivot_column_variable(lp, down_enter[k]);
      if (up_enter != nullptr) up_enter[k] = pivot_column_variable(lp, up_enter[k]);
    }
  }
  free_ints(env, &map);
  free_ints(env, &cols);
  const int fin = superbas_finish_pivots(env, lp);
  return st != 0 ? st : fin;
}

int pivot_mdleave(ZLVENV *env, ZLVLP *lp, const int32_t *cols, int32_t count, double *down,
                  double *up) {
  if (count < 0) return 1003;
  if (count == 0) {
    message_printf(env, env_warning_channel(env), "Variable list empty.\n");
    return 0;
  }
  if (cols == nullptr) return 1004;
  int st = cache_sync_lp(env, lp);
  if (st == 0) st = superbas_setup_simplex(env, lp, 0, 1);
  if (st != 0) return st;
  int32_t *map = position_map(env, lp);
  if (map == nullptr) return 1001;
  const int32_t n = lp->lpdata->cols;
  for (int32_t k = 0; k < count && st == 0; ++k) {
    const int32_t j = cols[k];
    if (j < 0 || j >= n) {
      st = pivot_index_error(env, 1201, j);
      break;
    }
    if (map[j] < 0) {
      st = 1251;
      break;
    }
    const int32_t p = map[j];
    pivot_row_ratio(env, lp, &p, 1, down != nullptr ? down + k : nullptr,
                    up != nullptr ? up + k : nullptr, nullptr, nullptr, nullptr, nullptr);
  }
  free_ints(env, &map);
  return st;
}
