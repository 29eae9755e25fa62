// Simplex utilities: tolerance steps, residual tolerances, basis files and
// the stored basis, fixed columns, infeasibilities, artificial columns.
#include "zelvo/lu/simputil.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/lu/faclink.h"
#include "zelvo/lu/lu.h"
#include "zelvo/lu/simputil_link.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/solution.h"
#include "zelvo/model/sparse.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/error.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/nameset32.h"
#include "zelvo/runtime/sparse.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/runtime/zlvio.h"

const SimputilLink *simputil_link = nullptr;

void simputil_raise_markowitz(double *x) {
  double v = *x < 0.1 ? 0.1 : *x + 0.1;
  *x = std::min(v, 0.99999);
}

void simputil_tighten_tol(double *x) {
  double v = *x;
  if (v > 1.0000001e-6) {
    v = std::max(1e-6, v / 10);
  } else if (v > 1.000001e-7) {
    v = std::max(1e-7, v / 3.17);
  } else if (v > 1.00001e-8) {
    v = std::max(1e-8, v / 1.33);
  } else if (v > 1.0001e-9) {
    v = std::max(1e-9, v / 1.16);
  } else if (v > 1.001e-10) {
    v = 0.9 * v + 1e-11;
  } else {
    v = v / 1.01;
  }
  *x = v;
}

void simputil_tighten_tol2(double *x) {
  double v = *x;
  if (v > 1.000001e-7) {
    v = std::max(1e-7, v / 10);
  } else if (v > 1.0001e-9) {
    v = std::max(1e-9, v / 4.64);
  } else if (v > 1.01e-11) {
    v = 0.5 * v + 5e-12;
  } else {
    v = v / 1.01;
  }
  *x = v;
}

void simputil_loosen_tol(double *x) {
  double v = *x;
  *x = v >= 9.99999999e-5 ? 1.1 * v : std::min(1e-4, 2 * v);
}

double simputil_residual_step(double t, double g, int mode1, int32_t *set_once, int raise_when_greater) {
  double cand;
  if (mode1) {
    double tp = std::max(1e-10, g);
    bool take = set_once == nullptr || *set_once == 0 || (raise_when_greater ? tp > t : t < tp);
    double nt = take ? tp : t;
    if (set_once != nullptr) *set_once = 1;
    cand = nt;
  } else {
    cand = std::max(g, t);
  }
  double cap = t < 9.999999e-7 ? 1e-6 : 10 * t;
  return std::min(cand, cap);
}

void simputil_file_stem(char *dest, const char *name) {
  size_t n = std::strlen(name);
  size_t end = n;
  for (size_t i = n; i-- > 0;) {
    char c = name[i];
    if (c == '/' || c == '\\') break;
    if (c == '.') {
      end = i;
      break;
    }
  }
  std::memcpy(dest, name, end);
  dest[end] = '\0';
}

namespace {

// True when some '/'- or '\'-separated component of name[0, len) is "..".
bool has_parent_component(const char *name, size_t len) {
  size_t start = 0;
  for (size_t i = 0; i <= len; ++i) {
    if (i == len || name[i] == '/' || name[i] == '\\') {
      if (i - start == 2 && name[start] == '.' && name[start + 1] == '.') return true;
      start = i + 1;
    }
  }
  return false;
}

}  // namespace

int simputil_basis_file_name(char *dest, size_t cap, const char *name) {
  if (dest == nullptr || name == nullptr || cap == 0) return 1004;
  uint64_t len = 0, sfx = 0;
  zlvio_compression_from_name(name, &len, &sfx);
  size_t n = size_t(len - sfx);
  // Last separator: the directory part is name[0, dir).
  size_t dir = 0;
  for (size_t i = n; i-- > 0;) {
    if (name[i] == '/' || name[i] == '\\') {
      dir = i + 1;
      break;
    }
  }
  // The problem's name comes from the caller or a model file: a directory
  // part that climbs with ".." is not followed, the file goes beside the
  // program instead.
  size_t from = has_parent_component(name, dir) ? dir : 0;
  // A last component ".." itself names no file of its own.
  if (n - dir == 2 && name[dir] == '.' && name[dir + 1] == '.') {
    from = dir;
    n = dir;
  }
  size_t body = n - from;
  if (body + 5 > cap) return 1004;
  std::memcpy(dest, name + from, body);
  dest[body] = '\0';
  // Stem over the kept part, then the extension.
  size_t end = body;
  for (size_t i = body; i-- > 0;) {
    char c = dest[i];
    if (c == '/' || c == '\\') break;
    if (c == '.') {
      end = i;
      break;
    }
  }
  std::memcpy(dest + end, ".xxx", 5);
  return 0;
}

int simputil_write_basis_file(ZLVENV *env, ZLVLP *lp, int kind) {
  if (lp == nullptr || lp->lpdata == nullptr) return 1009;
  const char *name = lp->lpdata->name != nullptr ? lp->lpdata->name : "";
  const size_t cap = std::strlen(name) + 8;
  Allocator *a = env != nullptr && env->allocator != nullptr ? env->allocator : zlvallocator_default;
  char *file = static_cast<char *>(zlvsys_malloc(a, cap));
  int st = file == nullptr ? 1001 : simputil_basis_file_name(file, cap, name);
  if (st == 0) {
    st = kind == 'X' ? simputil_link->mbaserw_write_basis_restart(env, lp, file)
                     : simputil_link->mbaserw_write_solution_restart(env, lp, file);
    if (st == 0) {
      const char *format = kind == 'X'              ? "Basis recovery file written to '%s'.\n"
                           : ouris_has_psb_list(lp) ? "Superbasis written to file '%s'.\n"
                                                    : "Basis written to file '%s'.\n";
      message_printf(env, env_results_channel(env), format, file);
    }
  }
  zlvsys_free(a, &file);
  // A basis file the caller asked for and did not get is reported, not
  // passed over in silence.
  error_report(env, &st);
  return st;
}

// ---- Artificial columns -------------------------------------------------------------

int32_t simputil_add_artificial(ZLVLP *lp, int32_t row) {
  if (lp == nullptr || lp->lpdata == nullptr) return -1;
  LpData *d = lp->lpdata;
  if (row < 0 || row >= d->rows || d->slack_rows == nullptr || d->slack_coef == nullptr) return -1;
  int32_t at = d->icols_art - d->wcols;
  if (at < 0 || at >= d->rowcap) return -1;
  d->slack_rows[at] = row;
  d->slack_coef[at] = 1.0;
  int32_t j = d->icols_art;
  d->icols_art = j + 1;
  SolutionRecord *sol = lp->solution;
  if (sol != nullptr && sol->icol != nullptr && sol->irow != nullptr &&
      int64_t(j) < 3 * int64_t(d->rows) + d->colcap)
    sol->icol[j] = 0;
  return j;
}

void simputil_drop_artificials(ZLVLP *lp) {
  if (lp == nullptr || lp->lpdata == nullptr) return;
  lp->lpdata->icols_art = lp->lpdata->icols;
}

int32_t simputil_find_row_column(ZLVLP *lp, int32_t row, DetClock *clock) {
  if (lp == nullptr || lp->lpdata == nullptr) return -1;
  const LpData *d = lp->lpdata;
  if (row < 0 || row >= d->rows || d->slack_rows == nullptr) return -1;
  const int32_t slacks = d->icols - d->wcols, arts = d->icols_art - d->icols;
  uint64_t work = 0;
  int32_t found = -1;
  auto scan = [&](int32_t lo, int32_t hi) {
    for (int32_t k = lo; k < hi && found < 0; ++k, ++work)
      if (d->slack_rows[k] == row) found = d->wcols + k;
  };
  if (d->sense != nullptr && d->sense[row] == 'R') {
    // A ranged row's unit column is its range column, a matrix column
    // behind the model's columns with its one entry in the row.
    for (int32_t j = d->cols; j < d->wcols && found < 0; ++j, ++work)
      if (d->matcnt[j] > 0 && d->matind[d->matbeg[j]] == row) found = j;
  } else {
    scan(slacks, slacks + arts);
    if (found < 0) scan(0, slacks);
  }
  detclock_charge(clock != nullptr ? clock : detmt_dummy_clock(), work);
  return found;
}

int32_t simputil_find_or_add_artificial(ZLVENV *env, ZLVLP *lp, int32_t row, DetClock *clock) {
  (void)env;
  if (lp == nullptr || lp->lpdata == nullptr || row < 0 || row >= lp->lpdata->rows) return -1;
  int32_t j = simputil_find_row_column(lp, row, clock);
  if (j >= 0) return j;
  return simputil_add_artificial(lp, row);
}

// ---- Bounds check -------------------------------------------------------------------


namespace {

// The bounds check; with moved, marks holds the previous marks and *moved
// counts the columns whose fixed mark (2) comes or goes.
int check_bounds(ZLVENV *env, ZLVLP *lp, int32_t *marks, SimpBoundsCounts *counts, int64_t *moved) {
  if (lp == nullptr || lp->lpdata == nullptr) return 1009;
  // A valid simplex work record already holds the marks of these bounds.
  if (ouris_has_simplex_work(lp)) return 0;
  const LpData *d = lp->lpdata;
  const double eprhs = zlvparams_dbl_or(env, ZLV_PARAM_EPRHS, 1e-6);
  const int32_t total = std::max(d->icols_art, d->wcols);
  SimpBoundsCounts c{int64_t(total - d->wcols), 0, 0};
  int st = 0;
  bool warned = false;
  uint64_t work = 0;
  for (int32_t j = 0; j < total; ++j) {
    double l, u;
    int64_t len;
    if (j < d->wcols) {
      l = d->lb[j];
      u = d->ub[j];
      len = d->matcnt != nullptr && j < d->colcap ? d->matcnt[j] : 0;
    } else if (j < d->icols) {
      l = 0;
      u = 1e20;
      len = 1;
    } else {
      l = 0;
      u = 0;
      len = 1;
    }
    if (j < d->wcols) c.entries += len;
    int32_t mark = 0;
    if (l <= -1e20 && u >= 1e20) {
      c.free_cols += 1;
    } else if (u < 1e20 && u - l < 1e-10) {
      if (u - l < -eprhs) {
        st = 9022;
        if (!warned) {
          warned = true;
          const int32_t type = lp->probtype;
          if (type != 4 && type != 9 && type != 12) {
            char buf[16];
            const char *name;
            if (j < d->cols) {
              name = nameset_name_or_default(d->colnames, 'x', j, buf);
            } else {
              int32_t k = j - d->wcols;
              int32_t row = j >= d->wcols && d->slack_rows != nullptr && k >= 0 && k < d->rowcap ? d->slack_rows[k] : -1;
              name = row >= 0 ? nameset_name_or_default(d->rownames, 'c', row, buf)
                              : nameset_name_or_default(d->colnames, 'x', j, buf);
            }
            message_printf(env, env_warning_channel(env), "Warning:  Bounds on '%s' contradictory.\n", name);
          }
        }
      } else {
        mark = 2;
        c.fixed_cols += 1;
        c.entries -= len;
      }
    }
    // The marks array of the simplex work covers the internal columns;
    // artificial columns behind them are fixed at zero and never priced.
    if (marks != nullptr && j < d->icols) {
      if (moved != nullptr && (marks[j] == 2) != (mark == 2)) ++*moved;
      marks[j] = mark;
    }
    work += 2;
  }
  detclock_charge(env != nullptr ? detmt_env_clock(env) : detmt_dummy_clock(), work);
  if (counts != nullptr) *counts = c;
  load_invalidate_simplex_work_aux(lp);
  return st;
}

}  // namespace

int simputil_check_bounds(ZLVENV *env, ZLVLP *lp, int32_t *marks, SimpBoundsCounts *counts) {
  return check_bounds(env, lp, marks, counts, nullptr);
}

int simputil_mark_columns(ZLVENV *env, ZLVLP *lp) {
  SimplexWork *sw = lp->simplex;
  // Every mark is written again; a column whose fixed mark comes or goes
  // changes the row-wise copy, which leaves fixed columns out.
  sw->valid = 0;
  SimpBoundsCounts counts{};
  int64_t moved = 0;
  const int st = check_bounds(env, lp, sw->icol, &counts, &moved);
  if (moved > 0) factor_rowcopy_invalidate(env, lp);
  sw->counter[0] = counts.fixed_cols;
  sw->counter[1] = counts.free_cols;
  sw->counter[2] = counts.entries;
  sw->valid = st == 0 ? 1 : 0;
  return st;
}

int simputil_finish_solve(ZLVENV *env, ZLVLP *lp, int32_t solution_type) {
  (void)solution_type;
  if (lp == nullptr || lp->lpdata == nullptr) return 1009;
  int32_t emphasis = 0;
  if (env != nullptr) zlvparams_get_int(env, ZLV_PARAM_MEMORYEMPHASIS, &emphasis);
  // The MIP data keeps no reference problem, so there is never a verified
  // reference solution to install: the run's own result stands.
  return 1;
}

// ---- Shared views of the working LP ---------------------------------------------------

namespace {

Allocator *su_alloc(ZLVENV *env) {
  return env != nullptr && env->allocator != nullptr ? env->allocator : zlvallocator_default;
}

DetClock *su_clock(ZLVENV *env, DetClock *clock) {
  if (clock != nullptr) return clock;
  return env != nullptr ? detmt_env_clock(env) : detmt_dummy_clock();
}

// Bounds of working column k: structural and range columns their own,
// slack columns [0, 1e20], artificial columns [0, 0].
void column_bounds(const LpData *d, int32_t k, double *l, double *u) {
  if (k < d->wcols) {
    *l = d->lb[k];
    *u = d->ub[k];
  } else if (k < d->icols) {
    *l = 0;
    *u = 1e20;
  } else {
    *l = 0;
    *u = 0;
  }
}

// Row of a range, slack or artificial column; -1 for a model column or an
// index outside the working columns.
int32_t column_row(const LpData *d, int32_t k) {
  if (k < d->cols || k >= d->icols_art) return -1;
  if (k < d->wcols) {
    int64_t b = d->matbeg[k];
    return d->matcnt[k] > 0 ? d->matind[b] : -1;
  }
  int32_t t = k - d->wcols;
  if (d->slack_rows == nullptr || t >= d->rowcap) return -1;
  int32_t r = d->slack_rows[t];
  return r >= 0 && r < d->rows ? r : -1;
}

// The solution carries statuses, a head and basic values over the current
// working columns.
bool has_basic_solution(const ZLVLP *lp) {
  const SolutionRecord *s = lp->solution;
  return s != nullptr && s->icol != nullptr && s->irow != nullptr && s->drow[1] != nullptr;
}

bool head_ok(const LpData *d, int32_t k) { return k >= 0 && k < d->icols_art; }

// Value of nonbasic working column k by its status (superbasic values come
// from the primal superbasic list, 0 otherwise).
double nonbasic_value(const LpData *d, const SolutionRecord *s, int32_t k) {
  double l, u;
  column_bounds(d, k, &l, &u);
  int32_t st = s->icol[k];
  if (st == 0) return l > -1e20 ? l : 0.0;
  if (st == 2) return u < 1e20 ? u : 0.0;
  return 0.0;
}

// Largest |b - A x| over the rows at the solution's point, formed in w:
// basic columns at their basic values, subtracted from the simplex work
// record's right-hand side (b less the nonbasic columns at their values,
// kept current by the iterations). Without a work record the nonbasic
// columns at their bound values and the superbasic columns at their
// listed values are subtracted from b first.
template <class R>
double primal_residual(ZLVLP *lp, R *w, uint64_t *work) {
  const LpData *d = lp->lpdata;
  const SolutionRecord *s = lp->solution;
  const int32_t m = d->rows;
  const double *nbrhs = lp->simplex != nullptr ? lp->simplex->drow : nullptr;
  for (int32_t i = 0; i < m; ++i) w[i] = R(nbrhs != nullptr ? nbrhs[i] : d->rhs[i]);
  SparseVec col{};
  auto subtract = [&](int32_t k, double v) {
    if (v == 0 || k < 0 || k >= d->icols_art) return;
    sparse_get_column(lp, k, &col);
    for (int32_t q = 0; q < col.count; ++q) {
      int32_t i = col.indices[q];
      if (i >= 0 && i < m) w[i] -= R(col.values[q]) * R(v);
    }
    *work += 3 * uint64_t(col.count);
  };
  if (nbrhs == nullptr) {
    for (int32_t k = 0; k < d->icols_art; ++k)
      if (s->icol[k] == 0 || s->icol[k] == 2) subtract(k, nonbasic_value(d, s, k));
    const IndexValueList &pl = s->plist;
    if (pl.index != nullptr && pl.value != nullptr)
      for (int32_t t = 0; t < pl.count; ++t)
        if (pl.index[t] >= 0 && pl.index[t] < d->icols_art && s->icol[pl.index[t]] == 3)
          subtract(pl.index[t], pl.value[t]);
  }
  for (int32_t p = 0; p < m; ++p) subtract(s->irow[p], s->drow[1][p]);
  double g = 0;
  for (int32_t i = 0; i < m; ++i) {
    g = std::max(g, double(w[i] < 0 ? -w[i] : w[i]));
    w[i] = 0;
  }
  *work += 4 * uint64_t(m);
  return g;
}

}  // namespace

void simputil_set_basic_costs(ZLVLP *lp, const double *lo, const double *up, const double *cost,
                              DetClock *clock) {
  const LpData *d = lp->lpdata;
  SolutionRecord *s = lp->solution;
  const int32_t *head = solution_head(s);
  double *cb = solution_basiccost(s);
  // The basic bounds per position are the record's drow[3] and drow[4].
  double *bl = s->drow[3], *bu = s->drow[4];
  const double sense = double(d->objsen);
  for (int32_t i = 0; i < d->rows; ++i) {
    const int32_t j = head[i];
    if (j >= d->icols || j < 0) {
      cb[i] = 0.0;
      bl[i] = bu[i] = 0.0;
    } else {
      cb[i] = cost != nullptr ? cost[j] * sense : (j < d->cols ? d->obj[j] * sense : 0.0);
      if (j < d->wcols) {
        bl[i] = lo[j];
        bu[i] = up[j];
      } else {
        bl[i] = 0.0;
        bu[i] = 1e20;
      }
    }
  }
  const IndexValueList *dl = &s->dlist;
  for (int32_t p = 0; p < dl->count; ++p)
    if (dl->index[p] >= 0 && dl->index[p] < d->rows) cb[dl->index[p]] -= dl->value[p];
  s->basic_costs_set = 1;
  if (d->rows > 0) detclock_charge(clock, 3 * uint64_t(d->rows));
}

// ---- Residual tolerances and degeneracy ---------------------------------------------------

int simputil_residual_tol(ZLVENV *env, ZLVLP *lp, double *tol, DetClock *clock) {
  if (lp == nullptr || lp->lpdata == nullptr || tol == nullptr) return 1009;
  if (!has_basic_solution(lp)) return 1217;
  const LpData *d = lp->lpdata;
  uint64_t work = 0;
  double g = 0;
  LuFactor *f = lp->factor;
  if (f != nullptr && f->m == d->rows && f->m > 0) {
    // The factor's dense work array is scratch between solves.
    g = lu_visit(f, [&]<class R, class I>() { return primal_residual<R>(lp, lu_as<R, I>(f)->dense_work, &work); });
  } else {
    double *w = static_cast<double *>(zlvsys_malloc(su_alloc(env), sizeof(double) * size_t(d->rows > 0 ? d->rows : 1)));
    if (w == nullptr) return 1001;
    g = primal_residual<double>(lp, w, &work);
    zlvsys_free(su_alloc(env), &w);
  }
  simputil_residual_apply(lp, tol, g);
  detclock_charge(su_clock(env, clock), work);
  return 0;
}

void simputil_residual_apply(ZLVLP *lp, double *tol, double g) {
  // Under standard dual pricing the residual sets the tolerance outright
  // the first time in a run; later calls only raise it.
  int32_t *once = lp->dual != nullptr ? factor_simplex_ops()->residual_tol_flag(lp, 1) : nullptr;
  *tol = simputil_residual_step(*tol, 2 * g, once != nullptr, once, 1);
}

int simputil_dual_residual_tol(ZLVENV *env, ZLVLP *lp, double *tol, DetClock *clock) {
  if (lp == nullptr || lp->lpdata == nullptr || tol == nullptr) return 1009;
  const SolutionRecord *s = lp->solution;
  if (s == nullptr || s->irow == nullptr || s->drow[0] == nullptr || s->drow[2] == nullptr) return 1217;
  const LpData *d = lp->lpdata;
  const double *y = s->drow[0];
  uint64_t work = 0;
  double r = 0;
  SparseVec col{};
  for (int32_t p = 0; p < d->rows; ++p) {
    int32_t k = s->irow[p];
    if (!head_ok(d, k)) continue;
    sparse_get_column(lp, k, &col);
    double v = s->drow[2][p];
    for (int32_t q = 0; q < col.count; ++q) {
      int32_t i = col.indices[q];
      if (i >= 0 && i < d->rows) v -= y[i] * col.values[q];
    }
    r = std::max(r, v < 0 ? -v : v);
    work += 3 * uint64_t(col.count) + 4;
  }
  // As above, under primal devex pricing.
  int32_t *once = lp->primal != nullptr ? factor_simplex_ops()->residual_tol_flag(lp, 0) : nullptr;
  const int mode1 = once != nullptr;
  *tol = simputil_residual_step(*tol, 2 * r, mode1, once, 0);
  detclock_charge(su_clock(env, clock), work);
  return 0;
}

double simputil_primal_degeneracy(ZLVENV *env, ZLVLP *lp) {
  if (lp == nullptr || lp->lpdata == nullptr || !has_basic_solution(lp)) return 0;
  const LpData *d = lp->lpdata;
  const SolutionRecord *s = lp->solution;
  if (d->rows <= 0) return 0;
  const double e = zlvparams_dbl_or(env, ZLV_PARAM_EPRHS, 1e-6);
  int32_t n = 0;
  for (int32_t p = 0; p < d->rows; ++p) {
    int32_t k = s->irow[p];
    if (!head_ok(d, k)) continue;
    double l, u, x = s->drow[1][p];
    column_bounds(d, k, &l, &u);
    if ((l > -1e20 && std::fabs(x - l) <= e) || (u < 1e20 && std::fabs(x - u) <= e)) ++n;
  }
  detclock_charge(su_clock(env, nullptr), 2 * uint64_t(d->rows));
  return double(n) / double(d->rows);
}

double simputil_dual_degeneracy(ZLVENV *env, ZLVLP *lp) {
  if (lp == nullptr || lp->lpdata == nullptr || lp->solution == nullptr || lp->solution->dcol == nullptr) return 0;
  const LpData *d = lp->lpdata;
  const int32_t n = d->icols_art;
  if (n <= 0) return 0;
  const double e = zlvparams_dbl_or(env, ZLV_PARAM_EPOPT, 1e-6);
  int32_t c = 0;
  for (int32_t j = 0; j < n; ++j)
    if (std::fabs(lp->solution->dcol[j]) < e) ++c;
  detclock_charge(su_clock(env, nullptr), 2 * uint64_t(n));
  return double(c) / double(n);
}

// ---- The stored basis ---------------------------------------------------------------

namespace {

// The basis record's arrays are sized by the model's capacities, like every
// other record that grows with the model: additions write the new rows' and
// columns' entries in place and capacity growth reallocates from there.
int64_t basis_col_room(const LpData *d) { return std::max<int64_t>({d->colcap, d->cols, 1}); }
int64_t basis_row_room(const LpData *d) { return std::max<int64_t>({d->rowcap, d->rows, 1}); }

}  // namespace

int simputil_store_head(ZLVENV *env, ZLVLP *lp, const double *dnorm) {
  if (lp == nullptr || lp->lpdata == nullptr) return 1009;
  const SolutionRecord *s = lp->solution;
  if (s == nullptr || s->irow == nullptr) return 1217;
  const LpData *d = lp->lpdata;
  Allocator *a = su_alloc(env);
  if (lp->basis == nullptr && load_alloc_basis(env, lp) != 0) return 1001;
  BasisRecord *b = lp->basis;
  const int32_t m = d->rows;
  zlvsys_free(a, &b->rowint);
  zlvsys_free(a, &b->dnorm);
  b->last_word = 0;
  b->rowint = load_alloc<int32_t>(a, basis_row_room(d));
  b->dnorm = load_alloc<double>(a, basis_row_room(d));
  if (b->rowint == nullptr || b->dnorm == nullptr) {
    zlvsys_free(a, &b->rowint);
    zlvsys_free(a, &b->dnorm);
    return 1001;
  }
  for (int32_t p = 0; p < m; ++p) {
    int32_t k = s->irow[p];
    int32_t row = column_row(d, k);
    b->rowint[p] = k >= 0 && k < d->cols ? k : -1 - (row >= 0 ? row : p);
    b->dnorm[p] = dnorm != nullptr ? dnorm[p] : 1.0;
  }
  b->last_word = m;
  detclock_charge(su_clock(env, nullptr), 2 * uint64_t(m));
  return 0;
}

namespace {

// The values of an available barrier solution become the basis record's
// start values (no statuses), in the problem's current form: column values
// and duals in minimisation form, row values as the simplex keeps them.
int store_barrier_values(ZLVENV *env, ZLVLP *lp) {
  const SolutionRecord *s = lp->solution;
  const LpData *d = lp->lpdata;
  if (s->x == nullptr || s->slack == nullptr) return 0;
  Allocator *a = su_alloc(env);
  if (lp->basis == nullptr && load_alloc_basis(env, lp) != 0) return 1001;
  BasisRecord *b = lp->basis;
  const int32_t n = d->cols, m = d->rows;
  const bool duals = s->dcol != nullptr && s->drow[0] != nullptr;
  // The crossover's indicators of the run (lower and upper bound of each
  // working column, one per row), when the run wrote them.
  const bool indicators = s->barind_filled != 0 && s->barind_col != nullptr &&
                          s->barind_upper != nullptr && s->barind_row != nullptr;
  zlvsys_free(a, &b->cstat);
  zlvsys_free(a, &b->rstat);
  zlvsys_free(a, &b->x);
  zlvsys_free(a, &b->rowval);
  zlvsys_free(a, &b->dj);
  zlvsys_free(a, &b->pi);
  for (void *&p : b->aux) zlvsys_free(a, &p);
  b->x = load_alloc<double>(a, basis_col_room(d), true);
  b->rowval = load_alloc<double>(a, basis_row_room(d), true);
  if (duals) {
    b->dj = load_alloc<double>(a, basis_col_room(d), true);
    b->pi = load_alloc<double>(a, basis_row_room(d), true);
  }
  double *ilow = nullptr, *iup = nullptr, *irow = nullptr;
  if (indicators) {
    b->aux[0] = ilow = load_alloc<double>(a, basis_col_room(d), true);
    b->aux[1] = iup = load_alloc<double>(a, basis_col_room(d), true);
    b->aux[2] = irow = load_alloc<double>(a, basis_row_room(d), true);
  }
  if (b->x == nullptr || b->rowval == nullptr || (duals && (b->dj == nullptr || b->pi == nullptr)) ||
      (indicators && (ilow == nullptr || iup == nullptr || irow == nullptr))) {
    load_free_basis(env, lp);
    return 1001;
  }
  // The solution record holds the problem's own (scaled while it is held
  // scaled) form, which is also the form of the stored values: copied as
  // they are.
  for (int32_t j = 0; j < n; ++j) b->x[j] = s->x[j];
  for (int32_t i = 0; i < m; ++i) b->rowval[i] = s->slack[i];
  if (duals) {
    for (int32_t j = 0; j < n; ++j) b->dj[j] = s->dcol[j];
    for (int32_t i = 0; i < m; ++i) b->pi[i] = s->drow[0][i];
  }
  uint64_t work = 4 * uint64_t(n) + 4 * uint64_t(m);
  if (indicators) {
    // The indicators go to the record's three spare arrays: the model's
    // columns and the rows as they are; the unit column of a ranged row
    // stands for its row, with the sum of its two indicators.
    for (int32_t j = 0; j < n; ++j) {
      ilow[j] = s->barind_col[j];
      iup[j] = s->barind_upper[j];
    }
    for (int32_t i = 0; i < m; ++i) irow[i] = s->barind_row[i];
    for (int32_t k = n; k < d->wcols; ++k) {
      const int32_t row = column_row(d, k);
      if (row >= 0) irow[row] = s->barind_col[k] + s->barind_upper[k];
    }
    work += 3 * uint64_t(n) + uint64_t(m) + 2 * uint64_t(d->wcols - n);
  }
  detclock_charge(su_clock(env, nullptr), work);
  return 0;
}

}  // namespace

int simputil_store_basis(ZLVENV *env, ZLVLP *lp, const double *dnorm) {
  if (lp == nullptr || lp->lpdata == nullptr) return 1009;
  const SolutionRecord *s = lp->solution;
  if (s == nullptr) return 0;
  if (s->method == 4 && s->available != 0) return store_barrier_values(env, lp);
  if (!ouris_solution_is_lp_simplex_kind(lp) || !has_basic_solution(lp)) return 0;
  const LpData *d = lp->lpdata;
  Allocator *a = su_alloc(env);
  if (lp->basis == nullptr && load_alloc_basis(env, lp) != 0) return 1001;
  BasisRecord *b = lp->basis;
  const int32_t n = d->cols, m = d->rows;
  int32_t want_values = 0;
  if (env != nullptr && zlvparams_get_int(env, 1085, &want_values) != 0) want_values = 0;
  const bool values = want_values == 2 || ouris_has_psb_list(lp);
  zlvsys_free(a, &b->cstat);
  zlvsys_free(a, &b->rstat);
  zlvsys_free(a, &b->x);
  zlvsys_free(a, &b->rowval);
  b->cstat = load_alloc<int32_t>(a, basis_col_room(d));
  b->rstat = load_alloc<int32_t>(a, basis_row_room(d), true);
  if (values) {
    b->x = load_alloc<double>(a, basis_col_room(d));
    b->rowval = load_alloc<double>(a, basis_row_room(d), true);
  }
  if (b->cstat == nullptr || b->rstat == nullptr || (values && (b->x == nullptr || b->rowval == nullptr))) {
    load_free_basis(env, lp);
    return 1001;
  }
  for (int32_t j = 0; j < n; ++j) b->cstat[j] = s->icol[j];
  for (int32_t k = n; k < d->icols_art; ++k) {
    int32_t row = column_row(d, k);
    if (row < 0) continue;
    if (s->icol[k] == 1) {
      b->rstat[row] = 1;
    } else if (s->icol[k] == 2 && k < d->icols && b->rstat[row] != 1) {
      b->rstat[row] = 2;
    }
  }
  if (values) {
    // The stored values keep the scaled form while the problem is held
    // scaled: a structural column's and a logical's scaled values are
    // already that form; a range column's value is unscaled by its column
    // divisor and then divided by its row's.
    const bool scaled = ouris_is_scaled(lp) != 0 && d->act_colscale != nullptr && d->act_rowscale != nullptr;
    auto put = [&](int32_t k, double v, bool add) {
      if (k < n) {
        b->x[k] = v;
        return;
      }
      int32_t row = column_row(d, k);
      if (row < 0) return;
      if (scaled && k < d->wcols) v = v / d->act_colscale[k] / d->act_rowscale[row];
      b->rowval[row] = add ? b->rowval[row] + v : v;
    };
    for (int32_t k = 0; k < d->icols; ++k)
      if (s->icol[k] != 1) put(k, nonbasic_value(d, s, k), false);
    const IndexValueList &pl = s->plist;
    if (pl.index != nullptr && pl.value != nullptr)
      for (int32_t t = 0; t < pl.count; ++t)
        if (pl.index[t] >= 0 && pl.index[t] < d->icols) put(pl.index[t], pl.value[t], false);
    for (int32_t p = 0; p < m; ++p) {
      int32_t k = s->irow[p];
      if (head_ok(d, k)) put(k, s->drow[1][p], k >= d->icols);
    }
  }
  detclock_charge(su_clock(env, nullptr), 2 * uint64_t(d->icols_art) + uint64_t(m));
  int st = simputil_store_head(env, lp, dnorm);
  if (st != 0) load_free_basis(env, lp);
  return st;
}

// ---- Fixed columns ---------------------------------------------------------------------

void simputil_fixed_init(SimpFixedColumns *list) { std::memset(list, 0, sizeof(*list)); }

void simputil_fixed_free(ZLVENV *env, SimpFixedColumns *list) {
  Allocator *a = su_alloc(env);
  zlvsys_free(a, &list->index);
  zlvsys_free(a, &list->lower);
  zlvsys_free(a, &list->upper);
  zlvsys_free(a, &list->rhs);
  simputil_fixed_init(list);
}

int simputil_save_bounds(ZLVENV *env, ZLVLP *lp, SimpFixedColumns *list, const int32_t *marks,
                         int32_t f, double *lb, double *ub, double *rhs, double offset) {
  if (lp == nullptr || lp->lpdata == nullptr || list == nullptr) return 1009;
  // Saving twice would move the lower bounds into the right-hand side twice.
  if (list->saved) return 0;
  const LpData *d = lp->lpdata;
  const int32_t m = d->rows;
  const int32_t total = std::max(d->icols_art, d->wcols);
  Allocator *a = su_alloc(env);
  if (f < 0 || (f > 0 && marks == nullptr)) return 1003;
  if (f > 0 && (list->capacity < f || list->capacity > f + 200)) {
    simputil_fixed_free(env, list);
    list->index = load_alloc<int32_t>(a, f);
    list->lower = load_alloc<double>(a, f);
    list->upper = load_alloc<double>(a, f);
    if (list->index == nullptr || list->lower == nullptr || list->upper == nullptr) {
      simputil_fixed_free(env, list);
      return 1001;
    }
    list->capacity = f;
  }
  if (list->rhs == nullptr || list->rhs_rows < m) {
    zlvsys_free(a, &list->rhs);
    list->rhs = load_alloc<double>(a, m);
    if (list->rhs == nullptr) {
      simputil_fixed_free(env, list);
      return 1001;
    }
  }
  list->rhs_rows = m;
  uint64_t work = uint64_t(m);
  list->count = 0;
  // Only structural and range columns carry bounds of their own.
  for (int32_t j = 0; j < total && j < d->wcols && list->count < f; ++j) {
    if (marks[j] != 2) continue;
    int32_t c = list->count++;
    list->index[c] = j;
    list->lower[c] = lb[j];
    list->upper[c] = ub[j];
    lb[j] = 0;
    ub[j] = 0;
  }
  if (m > 0) std::memcpy(list->rhs, rhs, sizeof(double) * size_t(m));
  double off = offset;
  SparseVec col{};
  for (int32_t c = 0; c < list->count; ++c) {
    double v = list->lower[c];
    if (v == 0) continue;
    int32_t j = list->index[c];
    sparse_get_column(lp, j, &col);
    for (int32_t q = 0; q < col.count; ++q)
      if (col.indices[q] >= 0 && col.indices[q] < m) rhs[col.indices[q]] -= v * col.values[q];
    off += d->obj[j] * v;
    work += uint64_t(col.count);
  }
  list->offset = off;
  list->lb = lb;
  list->ub = ub;
  list->work_rhs = rhs;
  list->saved = 1;
  detclock_charge(su_clock(env, nullptr), work + 2 * uint64_t(total));
  return 0;
}

void simputil_restore_bounds(ZLVENV *env, ZLVLP *lp, SimpFixedColumns *list, int32_t method,
                             DetClock *clock) {
  if (lp == nullptr || lp->lpdata == nullptr || list == nullptr || !list->saved) return;
  const LpData *d = lp->lpdata;
  const int32_t m = d->rows;
  uint64_t work = 0;
  for (int32_t c = 0; c < list->count; ++c) {
    int32_t j = list->index[c];
    list->lb[j] = list->lower[c];
    list->ub[j] = list->upper[c];
  }
  if (m > 0 && list->rhs_rows >= m) std::memcpy(list->work_rhs, list->rhs, sizeof(double) * size_t(m));
  work += uint64_t(list->count) + uint64_t(m);
  const int32_t status = lp->solstat;
  const bool dual = ouris_is_dual_solution(lp) != 0;
  // A dual simplex solution keeps its values only with its dual flag set.
  const bool keep = (method <= 0 || status == 1 || status == 5 ||
                     (status == 3 && (method == 1 || method == 2) && dual)) &&
                    (!dual || ouris_is_dual_feasible(lp) != 0);
  SolutionRecord *s = lp->solution;
  if (keep && list->count > 0 && has_basic_solution(lp)) {
    bool any = true;
    if (list->count < m / 2) {
      any = false;
      for (int32_t c = 0; c < list->count && !any; ++c) any = s->icol[list->index[c]] == 1;
      work += uint64_t(list->count);
    }
    if (any) {
      // The list is in index order: find each basic column by bisection.
      const int32_t *first = list->index, *last = list->index + list->count;
      for (int32_t p = 0; p < m; ++p) {
        int32_t k = s->irow[p];
        if (k < 0 || k >= d->wcols || s->icol[k] != 1) continue;
        const int32_t *at = std::lower_bound(first, last, k);
        if (at != last && *at == k) s->drow[1][p] += list->lower[at - first];
      }
      work += 4 * uint64_t(m);
    }
  }
  list->offset = d->objoffset;
  list->saved = 0;
  detclock_charge(su_clock(env, clock), work);
}

int simputil_max_infeasibilities(ZLVENV *env, ZLVLP *lp) {
  if (lp == nullptr || lp->lpdata == nullptr) return 1009;
  if (!has_basic_solution(lp) || lp->solution->dcol == nullptr) return 1217;
  const LpData *d = lp->lpdata;
  SolutionRecord *s = lp->solution;
  const bool scaled = ouris_is_scaled(lp) != 0 && d->act_colscale != nullptr && d->act_rowscale != nullptr;
  double G = 0, H = 0, v = 0, h = 0;
  for (int32_t p = 0; p < d->rows; ++p) {
    int32_t k = s->irow[p];
    if (!head_ok(d, k)) continue;
    double l, u, x = s->drow[1][p];
    column_bounds(d, k, &l, &u);
    double viol = k >= d->icols ? std::fabs(x) : std::max({0.0, l > -1e20 ? l - x : 0.0, u < 1e20 ? x - u : 0.0});
    double un = viol;
    if (scaled) {
      int32_t row = column_row(d, k);
      if (k < d->wcols) {
        un = viol / d->act_colscale[k];
      } else if (row >= 0) {
        un = viol * d->act_rowscale[row];
      }
    }
    G = std::max(G, viol);
    H = std::max(H, un);
  }
  // Reduced costs are sign-adjusted: negative means the column improves.
  for (int32_t k = 0; k < d->icols; ++k) {
    int32_t st = s->icol[k];
    if (st == 1) continue;
    double dj = s->dcol[k];
    double inf = st == 3 ? std::fabs(dj) : std::max(0.0, -dj);
    if (inf == 0) continue;
    double un = inf;
    if (scaled) {
      int32_t row = column_row(d, k);
      if (k < d->wcols) {
        un = inf * d->act_colscale[k];
      } else if (row >= 0) {
        un = inf / d->act_rowscale[row];
      }
    }
    v = std::max(v, inf);
    h = std::max(h, un);
  }
  s->dscalar[1] = G;
  s->dscalar[2] = H;
  s->dscalar[3] = v;
  s->dscalar[4] = h;
  const double e = zlvparams_dbl_or(env, ZLV_PARAM_EPRHS, 1e-6), o = zlvparams_dbl_or(env, ZLV_PARAM_EPOPT, 1e-6);
  if (lp->solstat == 1 && (G > e || H > e || v > o || h > o)) lp->solstat = 5;
  detclock_charge(su_clock(env, nullptr), 2 * uint64_t(d->rows) + 2 * uint64_t(d->icols));
  return 0;
}

// ---- Reloading the stored solution ----------------------------------------------------

int simputil_reload_solution(ZLVENV *env, ZLVLP *lp) {
  if (lp == nullptr || lp->lpdata == nullptr) return 1009;
  const BasisRecord *b = lp->basis;
  if (b == nullptr || b->cstat == nullptr || b->rstat == nullptr || b->x == nullptr) return 0;
  LpData *d = lp->lpdata;
  const int32_t n = d->cols, m = d->rows;
  if (lp->factor != nullptr) lu_visit(lp->factor, [&]<class R, class I>() { lu_discard<R, I>(env, lp); });
  int32_t method = lp->solution != nullptr && ouris_solution_is_lp_simplex_kind(lp) ? lp->solution->method : 1;
  int st = load_set_solution(env, lp, method);
  if (st != 0) return st;
  SolutionRecord *s = lp->solution;
  if (s->icol == nullptr || s->irow == nullptr) return 1001;
  Allocator *a = su_alloc(env);
  // Room for the artificial columns the head may need.
  const int64_t width = int64_t(d->icols) + m;
  zlvsys_free(a, &s->owned);
  s->x = s->slack = nullptr;
  double *block = load_alloc<double>(a, width + m, true);
  if (block == nullptr) return 1001;
  s->owned = block;
  s->x = block;
  s->slack = block + width;
  simputil_drop_artificials(lp);
  // The stored values are in the problem's internal form (scaled while it
  // is held scaled), except a range column's, which is stored as its row's
  // value divided by the row's divisor.
  const bool scaled = ouris_is_scaled(lp) != 0 && d->act_colscale != nullptr && d->act_rowscale != nullptr;
  // Row values onto the slack or range column of each row.
  int32_t *rowcol = load_alloc<int32_t>(a, m);
  if (rowcol == nullptr) return 1001;
  for (int32_t i = 0; i < m; ++i) rowcol[i] = -1;
  for (int32_t k = n; k < d->icols; ++k) {
    int32_t row = column_row(d, k);
    if (row >= 0 && rowcol[row] < 0) rowcol[row] = k;
  }
  for (int32_t j = 0; j < n; ++j) {
    double v = d->ub[j] - d->lb[j] < 1e-10 ? d->lb[j] : b->x[j];
    s->x[j] = v;
    s->icol[j] = b->cstat[j];
  }
  for (int32_t k = n; k < d->icols; ++k) s->icol[k] = 0;
  for (int32_t i = 0; i < m; ++i) {
    int32_t k = rowcol[i];
    double v = b->rowval != nullptr ? b->rowval[i] : 0.0;
    if (k < 0) continue;
    if (scaled && k < d->wcols) v = v * d->act_rowscale[i] * d->act_colscale[k];
    if (k < d->wcols && d->ub[k] - d->lb[k] < 1e-10) v = d->lb[k];
    s->x[k] = v;
    s->slack[i] = v;
    s->icol[k] = b->rstat[i] == 1 ? 1 : b->rstat[i] == 2 ? 2 : 0;
  }
  // Head: the stored one when complete, else the basic columns in order.
  int32_t pos = 0;
  auto place = [&](int32_t k) {
    if (pos < m && k >= 0) {
      s->irow[pos] = k;
      s->drow[1][pos] = k < d->icols ? s->x[k] : 0.0;
      ++pos;
    }
  };
  if (b->rowint != nullptr && b->last_word == m) {
    for (int32_t p = 0; p < m; ++p) {
      int32_t h = b->rowint[p];
      if (h >= 0 && h < n) {
        place(h);
      } else if (h < 0 && -1 - h < m) {
        int32_t row = -1 - h;
        int32_t k = rowcol[row];
        if (k < 0) k = simputil_add_artificial(lp, row);
        if (k >= 0) s->icol[k] = 1;
        place(k);
      }
    }
  } else {
    for (int32_t k = 0; k < d->icols; ++k)
      if (s->icol[k] == 1) place(k);
  }
  zlvsys_free(a, &rowcol);
  st = pos == m ? 0 : 1217;
  // Duals and reduced costs.
  for (int32_t i = 0; i < m; ++i) {
    double v = b->pi != nullptr ? b->pi[i] : 0.0;
    s->drow[0][i] = v;
  }
  for (int32_t j = 0; j < n; ++j) {
    double v = b->dj != nullptr ? b->dj[j] : 0.0;
    s->dcol[j] = v;
  }
  double obj = d->objoffset;
  for (int32_t j = 0; j < n; ++j) obj += d->obj[j] * s->x[j];
  s->dscalar[0] = obj;
  if (st == 0) load_mark_solution_valid(lp);
  detclock_charge(su_clock(env, nullptr), 4 * uint64_t(d->icols) + 6 * uint64_t(m));
  return st;
}
