// Solution quality measures: primal (columns, row slacks, row residual,
// integrality), dual (reduced costs, dual values, dual residual), barrier
// (objective gap, complementarity, normalised errors) and the condition of
// the basis. Values are taken in the caller's units from the solution
// queries; the scaled forms apply the problem's scale factors on the fly,
// so the problem's data is never changed.
#include "zelvo/analysis/quality.h"

#include <cmath>
#include <cstring>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/env/limits.h"
#include "zelvo/lu/lu.h"
#include "zelvo/lu/solve.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/constraints.h"
#include "zelvo/model/constraints_ind.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/solution.h"
#include "zelvo/model/sparse.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvallocator.h"
#include "zelvo/qp/qcon.h"
#include "zelvo/qp/qppreso.h"
#include "zelvo/qp/qpsplx.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/simplex/doptutil.h"
#include "zelvo/simplex/dualopt.h"

namespace {

constexpr double kInf = 1e20;

Allocator *alloc_of(ZLVENV *env) {
  return env != nullptr && env->allocator != nullptr ? env->allocator : zlvallocator_default;
}

void charge(ZLVENV *env, uint64_t work) {
  detclock_charge(env != nullptr ? detmt_env_clock(env) : detmt_dummy_clock(), work);
}

// Running total, maximum and index of the first element attaining it.
struct Acc {
  double total = 0.0;
  double max;
  int32_t index = -1;
  explicit Acc(double start) : max(start) {}
  void offer(double v, int32_t i) {
    if (v > max) {
      max = v;
      index = i;
    }
  }
  void add(double v, int32_t i) {
    total += v;
    offer(v, i);
  }
  // A column's bound violation, its distances U above the upper and L below
  // the lower bound for the finite sides: the positive one adds to the
  // total, and the larger finite side is offered, so that a violated lower
  // bound is not hidden behind the (negative) distance to the upper.
  void bound(bool ufin, bool lfin, double U, double L, int32_t i) {
    if (ufin && U > 0.0)
      total += U;
    else if (lfin && L > 0.0)
      total += L;
    if (ufin && lfin)
      offer(std::fmax(U, L), i);
    else if (ufin)
      offer(U, i);
    else if (lfin)
      offer(L, i);
  }
  QualityStat stat() const { return {total, max > 0.0 ? max : 0.0, index}; }
};

void put(QualityStat *out, const QualityStat &v) {
  if (out != nullptr) *out = v;
}

void clear(QualitySet *out) {
  if (out != nullptr) *out = QualitySet{};
}

// Values of one point in the caller's units: x per column and the row
// slacks (a ranged row reads a.x - s = rhs), in one block.
struct Point {
  Allocator *a = nullptr;
  double *x = nullptr;
  double *s = nullptr;
  ~Point() { zlvsys_free(a, &x); }
};

int load_point(ZLVENV *env, ZLVLP *lp, const double *x, Point *p, bool want_slack) {
  const LpData *d = lp->lpdata;
  const int32_t n = d->cols, m = d->rows;
  if (n < 0 || m < 0) return 1001;
  uint64_t size = 0;
  if (!zlvsys_size_sum(&size, 2, sizeof(double), uint64_t(n), sizeof(double), uint64_t(m)))
    return 1001;
  p->a = alloc_of(env);
  p->x = static_cast<double *>(zlvsys_malloc(p->a, size > 0 ? size_t(size) : 16));
  if (p->x == nullptr) return 1001;
  p->s = p->x + ((size_t(n) * sizeof(double) + 15) / 16) * 2;
  int st = 0;
  if (x != nullptr) {
    if (n > 0) std::memcpy(p->x, x, size_t(n) * sizeof(double));
    if (want_slack) st = preutil_slackfromx(env, lp, p->x, p->s, 0);
  } else {
    if (n > 0) st = solution_getx(env, lp, p->x, 0, n - 1);
    else if (ouris_is_mip(lp) || !ouris_has_solution(lp)) st = 1217;
    if (st == 0 && want_slack && m > 0) st = solution_getslack(env, lp, p->s, 0, m - 1);
  }
  return st;
}

// Column and row scale factors (1 when the problem is not held scaled).
double colf(const LpData *d, bool scaled, int32_t j) { return scaled ? d->act_colscale[j] : 1.0; }
double rowf(const LpData *d, bool scaled, int32_t i) { return scaled ? d->act_rowscale[i] : 1.0; }

// User-unit bounds of column j and whether each is finite.
void user_bounds(const LpData *d, bool scaled, int32_t j, double *lo, double *up, bool *lfin,
                 bool *ufin) {
  *lo = d->lb[j];
  *up = d->ub[j];
  *lfin = *lo > -kInf;
  *ufin = *up < kInf;
  if (scaled) {
    if (*lfin) *lo /= d->act_colscale[j];
    if (*ufin) *up /= d->act_colscale[j];
  }
}

double range_value(const LpData *d, int32_t i) { return d->rngval != nullptr ? d->rngval[i] : 0.0; }

// Signed violation of a row slack.
double slack_violation(const LpData *d, int32_t i, double s) {
  switch (d->sense[i]) {
    case 'E': return std::fabs(s);
    case 'G': return s;
    case 'L': return -s;
    case 'R': {
      const double r = range_value(d, i);
      if ((s < 0.0 && r > 0.0) || (s > 0.0 && r < 0.0)) return std::fabs(s);
      if (std::fabs(s) > std::fabs(r) && std::fabs(r) < kInf) return std::fabs(s - r);
      return 0.0;
    }
    default: return 0.0;
  }
}

bool semi_type(const LpData *d, int32_t j) {
  return d->ctype != nullptr && (d->ctype[j] == 'S' || d->ctype[j] == 'N');
}

int check_problem(ZLVLP *lp) { return ouris_is_problem(lp) ? 0 : 1009; }

// Availability of the dual measures.
int dual_available(ZLVLP *lp) {
  if (!ouris_is_problem(lp)) return 1009;
  if (ouris_is_mip(lp)) return 1017;
  if (ouris_is_qcp(lp)) return 1031;
  if (!ouris_has_solution(lp)) return 1217;
  const SolutionRecord *s = lp->solution;
  if (solution_duals(s) == nullptr || solution_redcost(s) == nullptr) return 1232;
  return 0;
}

// Sign factor of the dual measures: the objective sense, or 1 when the
// solution keeps its duals without the sense.
double dual_sigma(const ZLVLP *lp) {
  return ouris_simplex_solution_infeasible(lp) ? 1.0 : double(lp->lpdata->objsen);
}

// x, pi, slacks and reduced costs of the current solution in the caller's
// units, one block.
struct Full {
  Allocator *a = nullptr;
  double *x = nullptr, *pi = nullptr, *s = nullptr, *dj = nullptr;
  ~Full() { zlvsys_free(a, &x); }
};

int load_full(ZLVENV *env, ZLVLP *lp, Full *f, bool duals) {
  const LpData *d = lp->lpdata;
  const int32_t n = d->cols, m = d->rows;
  uint64_t size = 0;
  if (n < 0 || m < 0 ||
      !zlvsys_size_sum(&size, 4, sizeof(double), uint64_t(n), sizeof(double), uint64_t(m),
                       sizeof(double), uint64_t(m), sizeof(double), uint64_t(n)))
    return 1001;
  f->a = alloc_of(env);
  f->x = static_cast<double *>(zlvsys_malloc(f->a, size > 0 ? size_t(size) : 16));
  if (f->x == nullptr) return 1001;
  auto room = [](int32_t k) { return ((size_t(k) * sizeof(double) + 15) / 16) * 2; };
  f->pi = f->x + room(n);
  f->s = f->pi + room(m);
  f->dj = f->s + room(m);
  return solution_compute(env, lp, nullptr, nullptr, f->x, duals ? f->pi : nullptr, f->s,
                          duals ? f->dj : nullptr, 0, m - 1, 0, n - 1);
}

// Model data in the caller's units.
double user_coef(const LpData *d, bool scaled, int32_t i, int32_t j, double v) {
  return scaled ? v * d->act_rowscale[i] * d->act_colscale[j] : v;
}
double user_rhs(const LpData *d, bool scaled, int32_t i) {
  return scaled ? d->rhs[i] * d->act_rowscale[i] : d->rhs[i];
}
double user_obj(const LpData *d, bool scaled, int32_t j) {
  return scaled ? d->obj[j] * d->act_colscale[j] : d->obj[j];
}

// The quadratic objective's part of column j in the caller's units: (Qx)_j
// and, over the column's entries q_jk, the sums of |q_jk x_k|, |q_jk| and
// |x_k|. The stored entries are held in the problem's scaling
// (Q(j,k) / (c_j c_k)). Nothing without a quadratic objective.
struct QColumn {
  long double qx = 0;
  double absqx = 0, absq = 0, absx = 0;
};
QColumn q_column(const ZLVLP *lp, bool scaled, int32_t j, const double *x, uint64_t *work) {
  QColumn r;
  const QMatrix *q = lp->qpdata != nullptr ? lp->qpdata->q : nullptr;
  if (q == nullptr || j >= q->colcap) return r;
  const LpData *d = lp->lpdata;
  auto add = [&](int32_t k, double stored) {
    if (stored == 0.0 || k < 0 || k >= d->cols) return;
    const double v = scaled ? stored * d->act_colscale[j] * d->act_colscale[k] : stored;
    r.qx += (long double)v * x[k];
    r.absqx += std::fabs(v * x[k]);
    r.absq += std::fabs(v);
    r.absx += std::fabs(x[k]);
  };
  if (q->diagonal) {
    if (q->diag != nullptr) add(j, q->diag[j]);
    ++*work;
    return r;
  }
  if (q->beg == nullptr || q->cnt == nullptr) return r;
  const int64_t b = q->beg[j], e = b + q->cnt[j];
  for (int64_t t = b; t < e; ++t) add(q->rowind[t], q->val[t]);
  *work += uint64_t(e - b);
  return r;
}

// The dual measures' quadratic mode: a quadratic program whose solution
// comes from the quadratic simplex, judged by the positions of x and of the
// row slacks instead of by basis statuses.
bool quadratic_mode(const ZLVLP *lp) {
  return ouris_is_qp(lp) != 0 && ouris_has_qp_simplex_solution(lp) != 0;
}

// The range column of each ranged row (-1 for other rows); null when it
// cannot be allocated.
int32_t *range_columns(Allocator *a, const LpData *d) {
  int32_t *rc = static_cast<int32_t *>(
      zlvsys_malloc(a, d->rows > 0 ? size_t(d->rows) * sizeof(int32_t) : 16));
  if (rc == nullptr) return nullptr;
  for (int32_t i = 0; i < d->rows; ++i) rc[i] = -1;
  for (int32_t j = d->cols; j < d->wcols; ++j)
    if (d->matcnt[j] > 0) {
      const int32_t i = d->matind[d->matbeg[j]];
      if (i >= 0 && i < d->rows) rc[i] = j;
    }
  return rc;
}

}  // namespace

// Basis status of the range variable of each ranged row (-1 for other
// rows), one pass over the range columns; null when it cannot be allocated.
int32_t *quality_range_statuses(Allocator *a, const LpData *d, const int32_t *cstat) {
  int32_t *st = range_columns(a, d);
  if (st == nullptr) return nullptr;
  for (int32_t i = 0; i < d->rows; ++i)
    if (st[i] >= 0) st[i] = cstat[st[i]];
  return st;
}

// ---- KKT working problem ----------------------------------------------------------

namespace {

// The scaled KKT working problem whose values stand for lp's scaled
// outputs: no x given, a quadratic-simplex solution, and a scaled working
// problem laid out over lp's columns and rows. Null otherwise.
ZLVLP *scaled_work(ZLVLP *lp, const double *x) {
  if (x != nullptr || !ouris_has_qp_simplex_solution(lp) || lp->qpdata == nullptr) return nullptr;
  ZLVLP *w = lp->qpdata->kkt;
  if (w == nullptr || w->lpdata == nullptr || !ouris_is_scaled(w)) return nullptr;
  const KktLayout *lay = qppreso_layout(w);
  if (lay == nullptr || lay->n != lp->lpdata->cols || lay->m != lp->lpdata->rows) return nullptr;
  return w;
}

// Column values of a working problem in the caller's units.
struct WorkValues {
  Allocator *a = nullptr;
  double *v = nullptr;
  ~WorkValues() { zlvsys_free(a, &v); }
};

int load_work_values(ZLVENV *env, ZLVLP *w, WorkValues *out) {
  const int32_t W = w->lpdata->cols;
  if (W < 0) return 1001;
  out->a = alloc_of(env);
  out->v = static_cast<double *>(zlvsys_malloc(out->a, W > 0 ? size_t(W) * sizeof(double) : 16));
  if (out->v == nullptr) return 1001;
  return qpsplx_kkt_values(w, out->v);
}

int check_work(ZLVLP *w) {
  return ouris_is_problem(w) && w->lpdata != nullptr && qppreso_layout(w) != nullptr ? 0 : 1009;
}

bool range_ok(int32_t first, int32_t last, int32_t count) {
  return first >= 0 && last >= first - 1 && last < count;
}

// Clears the two outputs, then checks the working problem (1009) and its
// column range first..last (1200).
int open_work(ZLVLP *w, int32_t first, int32_t last, QualityStat *abs, QualityStat *viol) {
  put(abs, {});
  put(viol, {});
  if (check_work(w) != 0) return 1009;
  return range_ok(first, last, w->lpdata->cols) ? 0 : 1200;
}

}  // namespace

int quality_work_bound_measures(ZLVENV *env, ZLVLP *w, int32_t first, int32_t last,
                                QualityStat *abs, QualityStat *viol) {
  int st = open_work(w, first, last, abs, viol);
  if (st != 0) return st;
  const LpData *d = w->lpdata;
  WorkValues v;
  st = load_work_values(env, w, &v);
  if (st != 0) return st;
  const bool scaled = ouris_is_scaled(w) != 0;
  Acc ab(-1.0), vi(-1.0);
  for (int32_t j = first; j <= last; ++j) {
    const double cv = colf(d, scaled, j) * v.v[j];
    ab.add(std::fabs(cv), j);
    const double lo = d->lb[j], up = d->ub[j];
    const bool lfin = lo > -kInf, ufin = up < kInf;
    const double U = cv - up, L = lo - cv;
    const int32_t k = j - first;
    vi.bound(ufin, lfin, U, L, k);
  }
  charge(env, 6 * uint64_t(last - first + 1) + uint64_t(d->cols));
  put(abs, ab.stat());
  put(viol, vi.stat());
  return 0;
}

// The working rows are equalities over explicit slack columns and hold no
// slack of their own, so each residual starts at its right-hand side.
int quality_work_residual(ZLVENV *env, ZLVLP *w, int32_t first_row, int32_t last_row,
                          int32_t first_col, int32_t last_col, QualityStat *out) {
  put(out, {});
  int st = check_work(w);
  if (st != 0) return st;
  const LpData *d = w->lpdata;
  if (!range_ok(first_row, last_row, d->rows) || !range_ok(first_col, last_col, d->cols))
    return 1200;
  WorkValues v;
  st = load_work_values(env, w, &v);
  if (st != 0) return st;
  const int32_t nr = last_row - first_row + 1;
  long double *r = static_cast<long double *>(
      zlvsys_malloc(v.a, nr > 0 ? size_t(nr) * sizeof(long double) : 16));
  if (r == nullptr) return 1001;
  const bool scaled = ouris_is_scaled(w) != 0;
  for (int32_t i = 0; i < nr; ++i) r[i] = d->rhs[first_row + i];
  uint64_t work = uint64_t(nr);
  for (int32_t j = first_col; j <= last_col; ++j) {
    const double cv = colf(d, scaled, j) * v.v[j];
    if (cv == 0.0) continue;
    const int64_t b = d->matbeg[j], e = b + d->matcnt[j];
    for (int64_t t = b; t < e; ++t) {
      const int32_t i = d->matind[t];
      if (i >= first_row && i <= last_row) r[i - first_row] -= (long double)d->matval[t] * cv;
    }
    work += uint64_t(e - b);
  }
  Acc acc(-1.0);
  for (int32_t i = 0; i < nr; ++i) acc.add(std::fabs(double(r[i])), i);
  zlvsys_free(v.a, &r);
  charge(env, work + uint64_t(nr) + uint64_t(d->cols));
  put(out, acc.stat());
  return 0;
}

int quality_work_dual_measures(ZLVENV *env, ZLVLP *w, int32_t first, int32_t last, int32_t base,
                               QualityStat *abs, QualityStat *viol) {
  int st = open_work(w, first, last, abs, viol);
  if (st != 0) return st;
  const LpData *d = w->lpdata;
  if (base < 0 || base + (last - first) >= d->cols) return 1200;
  const SolutionRecord *sol = w->solution;
  const SimplexWork *sw = w->simplex;
  if (sol == nullptr || solution_colstat(sol) == nullptr || sw == nullptr || sw->icol == nullptr)
    return 0;
  WorkValues v;
  st = load_work_values(env, w, &v);
  if (st != 0) return st;
  const bool scaled = ouris_is_scaled(w) != 0;
  const int32_t *stat = solution_colstat(sol);
  Acc ab(-1.0), vi(-1.0);
  for (int32_t j = first; j <= last; ++j) {
    if (j < d->icols && sw->icol[j] != 0) continue;
    const int32_t k = j - first;
    const double cv = colf(d, scaled, j) * v.v[j];
    ab.add(std::fabs(cv), j);
    const int32_t s = stat[base + k];
    const double u = s == 0 && cv < 0.0 ? -cv : s == 2 && cv > 0.0 ? cv : s == 3 ? std::fabs(cv) : 0.0;
    if (u != 0.0) vi.add(u, k);
  }
  charge(env, 4 * uint64_t(last - first + 1) + uint64_t(d->cols));
  put(abs, ab.stat());
  put(viol, vi.stat());
  return 0;
}

namespace {

// Index of a magnitude maximum over working columns, made to name the
// problem's own column or row: the working column less the first one
// (the working column itself lies outside the problem's ranges).
QualityStat relative(QualityStat v, int32_t first) {
  if (v.index >= 0) v.index -= first;
  return v;
}

// The scaled outputs of a set from working columns first..first+count-1,
// when the scaled working problem stands for them; `measure` fills the
// magnitude and violation maxima over those working columns.
template <class Measure>
int work_set(ZLVLP *w, int32_t first, QualitySet *r, Measure measure) {
  if (w == nullptr) return 0;
  QualityStat ab, vi;
  const int st = measure(w, &ab, &vi);
  if (st == 0) {
    r->abs_scaled = relative(ab, first);
    r->viol_scaled = vi;
  }
  return st;
}

int work_bounds(ZLVENV *env, ZLVLP *lp, const double *x, int32_t first, int32_t count,
                QualitySet *r) {
  return work_set(scaled_work(lp, x), first, r, [&](ZLVLP *w, QualityStat *ab, QualityStat *vi) {
    return quality_work_bound_measures(env, w, first, first + count - 1, ab, vi);
  });
}

int work_duals(ZLVENV *env, ZLVLP *lp, int32_t first, int32_t count, int32_t base,
               QualitySet *r) {
  return work_set(scaled_work(lp, nullptr), first, r, [&](ZLVLP *w, QualityStat *ab, QualityStat *vi) {
    return quality_work_dual_measures(env, w, first, first + count - 1, base, ab, vi);
  });
}

}  // namespace

// ---- Primal measures ------------------------------------------------------------

int quality_x_measures(ZLVENV *env, ZLVLP *lp, const double *x, QualitySet *out) {
  clear(out);
  int st = check_problem(lp);
  if (st != 0) return st;
  st = cache_sync_lp(env, lp);
  if (st != 0) return st;
  Point p;
  st = load_point(env, lp, x, &p, false);
  if (st != 0) return st;
  const LpData *d = lp->lpdata;
  const bool scaled = ouris_is_scaled(lp) != 0;
  Acc ab(-1.0), sab(-1.0), vi(-1e75), svi(-1.0);
  for (int32_t j = 0; j < d->cols; ++j) {
    const double v = p.x[j], c = colf(d, scaled, j);
    ab.add(std::fabs(v), j);
    sab.add(std::fabs(v * c), j);
    double lo, up;
    bool lfin, ufin;
    user_bounds(d, scaled, j, &lo, &up, &lfin, &ufin);
    double U = v - up, L = lo - v;
    if (semi_type(d, j) && v < lo) {
      L = 0.0;
      U = v <= 0.0 ? -v : std::fmin(lo - v, v);
    }
    for (int pass = 0; pass < 2; ++pass) {
      Acc &acc = pass == 0 ? vi : svi;
      const double f = pass == 0 ? 1.0 : c;
      const double u = U * f, l = L * f;
      acc.bound(ufin, lfin, u, l, j);
    }
  }
  charge(env, uint64_t(d->cols) * 6);
  QualitySet r{ab.stat(), sab.stat(), vi.stat(), svi.stat()};
  // A scaled KKT working problem gives the scaled outputs: columns 0..n-1.
  st = work_bounds(env, lp, x, 0, d->cols, &r);
  if (out != nullptr) *out = r;
  return st;
}

int quality_slack_measures(ZLVENV *env, ZLVLP *lp, const double *x, QualitySet *out) {
  clear(out);
  int st = check_problem(lp);
  if (st != 0) return st;
  st = cache_sync_lp(env, lp);
  if (st != 0) return st;
  Point p;
  st = load_point(env, lp, x, &p, true);
  if (st != 0) return st;
  const LpData *d = lp->lpdata;
  const bool scaled = ouris_is_scaled(lp) != 0;
  Acc ab(-1.0), sab(-1.0), vi(-1e75), svi(-1.0);
  for (int32_t i = 0; i < d->rows; ++i) {
    const double s = p.s[i], r = rowf(d, scaled, i);
    ab.add(std::fabs(s), i);
    sab.total += std::fabs(s / r);
    if (d->sense[i] != 'E') sab.offer(std::fabs(s / r), i);
    const double v = slack_violation(d, i, s);
    if (v > 0.0) vi.total += v;
    vi.offer(v, i);
    if (v / r > 0.0) svi.total += v / r;
    svi.offer(v / r, i);
  }
  charge(env, uint64_t(d->rows) * 6);
  QualitySet r{ab.stat(), sab.stat(), vi.stat(), svi.stat()};
  // A scaled KKT working problem gives the scaled outputs: the slack
  // columns n..n+m-1, each measured against its own bounds.
  st = work_bounds(env, lp, x, d->cols, d->rows, &r);
  if (out != nullptr) *out = r;
  return st;
}

int quality_row_residual(ZLVENV *env, ZLVLP *lp, const double *x, QualityStat *res,
                         QualityStat *scaled_res) {
  put(res, {});
  put(scaled_res, {});
  int st = check_problem(lp);
  if (st != 0) return st;
  st = cache_sync_lp(env, lp);
  if (st != 0) return st;
  const LpData *d = lp->lpdata;
  const int32_t m = d->rows;
  const bool scaled = ouris_is_scaled(lp) != 0;
  Allocator *a = alloc_of(env);
  long double *r = static_cast<long double *>(
      zlvsys_malloc(a, m > 0 ? size_t(m) * sizeof(long double) : 16));
  if (r == nullptr) return 1001;
  uint64_t work = 0;
  const DualSimplexWork *dw = lp->dual;
  const bool dual_form = x == nullptr && !ouris_is_qp(lp) && !ouris_is_qcp(lp) &&
                         ouris_is_dual_solution(lp) && dw != nullptr && dw->phase == 1 &&
                         lp->solution != nullptr && solution_head(lp->solution) != nullptr &&
                         solution_basicval(lp->solution) != nullptr;
  if (dual_form) {
    // The dual simplex's own right-hand side net of the nonbasic columns,
    // less the basic columns at their basic values.
    double *rhs = static_cast<double *>(zlvsys_malloc(a, m > 0 ? size_t(m) * sizeof(double) : 16));
    if (rhs == nullptr) {
      zlvsys_free(a, &r);
      return 1001;
    }
    DetClock *clock = env != nullptr ? detmt_env_clock(env) : detmt_dummy_clock();
    doptutil_nonbasic_rhs(lp, rhs, clock);
    for (int32_t i = 0; i < m; ++i) r[i] = rhs[i];
    zlvsys_free(a, &rhs);
    const int32_t *head = solution_head(lp->solution);
    const double *bval = solution_basicval(lp->solution);
    for (int32_t k = 0; k < m; ++k) {
      const int32_t j = head[k];
      if (j < 0 || j >= d->icols_art) continue;
      SparseVec col{};
      sparse_get_column(lp, j, &col);
      for (int32_t t = 0; t < col.count; ++t) {
        const int32_t i = col.indices[t];
        if (i >= 0 && i < m) r[i] -= (long double)col.values[t] * bval[k];
      }
      work += uint64_t(col.count);
    }
  } else {
    Point p;
    st = load_point(env, lp, x, &p, true);
    if (st != 0) {
      zlvsys_free(a, &r);
      return st;
    }
    // In the scaled model: x times c_j, slack divided by r_i.
    for (int32_t i = 0; i < m; ++i) {
      const double s = p.s[i] / rowf(d, scaled, i);
      r[i] = d->sense[i] == 'R' ? (long double)d->rhs[i] + s : (long double)d->rhs[i] - s;
    }
    for (int32_t j = 0; j < d->cols; ++j) {
      const double v = p.x[j] * colf(d, scaled, j);
      if (v == 0.0) continue;
      const int64_t b = d->matbeg[j], e = b + d->matcnt[j];
      for (int64_t t = b; t < e; ++t) r[d->matind[t]] -= (long double)d->matval[t] * v;
      work += uint64_t(e - b);
    }
  }
  Acc us(-1.0), sc(-1.0);
  for (int32_t i = 0; i < m; ++i) {
    double rs, ru;
    if (dual_form) {
      ru = std::fabs(double(r[i]));
      rs = ru / rowf(d, scaled, i);
    } else {
      rs = std::fabs(double(r[i]));
      ru = std::fabs(double(r[i] * rowf(d, scaled, i)));
    }
    sc.add(rs, i);
    us.add(ru, i);
  }
  zlvsys_free(a, &r);
  charge(env, work + uint64_t(d->cols) + 4 * uint64_t(m));
  QualityStat scaled_stat = sc.stat();
  // A scaled KKT working problem gives the scaled outputs: its primal rows
  // 0..m-1 over the columns of x and the slacks.
  if (ZLVLP *w = scaled_work(lp, x)) st = quality_work_residual(env, w, 0, m - 1, 0, d->cols + m - 1, &scaled_stat);
  put(res, us.stat());
  put(scaled_res, scaled_stat);
  return st;
}

int quality_integrality(ZLVENV *env, ZLVLP *lp, const double *x, QualityStat *out) {
  put(out, {});
  int st = check_problem(lp);
  if (st != 0) return st;
  if (!ouris_is_mip(lp)) return 3003;
  st = cache_sync_lp(env, lp);
  if (st != 0) return st;
  Point p;
  st = load_point(env, lp, x, &p, false);
  if (st != 0) return st;
  const LpData *d = lp->lpdata;
  Acc acc(-1.0);
  for (int32_t j = 0; j < d->cols; ++j) {
    const char t = d->ctype != nullptr ? d->ctype[j] : 'C';
    if (t == 'C' || t == 'S') continue;
    double f = p.x[j] - std::floor(p.x[j]);
    if (f > 0.5) f = 1.0 - f;
    acc.add(f, j);
  }
  charge(env, uint64_t(d->cols) * 2);
  put(out, acc.stat());
  return 0;
}

int quality_indicator_measures(ZLVENV *env, ZLVLP *lp, const double *x, QualityStat *out) {
  put(out, {});
  int st = check_problem(lp);
  if (st == 0) st = cache_sync_lp(env, lp);
  if (st != 0) return st;
  const int32_t count = constraints_ind_count(lp);
  if (count <= 0) return 0;
  Point p;
  st = load_point(env, lp, x, &p, false);
  if (st != 0) return st;
  double t = 1e-6;
  zlvparams_get_dbl(env, ZLV_PARAM_EPRHS, &t);
  const int32_t n = lp->lpdata->cols;
  Acc acc(-1e75);
  uint64_t work = 0;
  for (int32_t k = 0; k < count; ++k) {
    IndConstrView v{};
    if (constraints_ind_view(lp, k, &v) == 0) continue;
    const double z = v.indcol >= 0 && v.indcol < n ? p.x[v.indcol] : 0.0;
    double lhs = 0.0;
    for (int32_t q = 0; q < v.nz; ++q)
      if (v.ind[q] >= 0 && v.ind[q] < n) lhs += v.val[q] * p.x[v.ind[q]];
    work += uint64_t(v.nz) + 1;
    const double o = v.rhs - lhs;
    double viol = 0.0;
    const bool on = v.complemented != 0 ? z < 0.99999 : z > 1e-5;
    const bool off = v.complemented != 0 ? z > 1e-5 : z < 0.99999;
    if ((v.type & 1) != 0 && on) {
      if (v.sense == 'G') viol = std::fmax(0.0, o);
      else if (v.sense == 'L') viol = std::fmax(0.0, -o);
      else viol = std::fabs(o);
    }
    if ((v.type & 2) != 0 && off) {
      if (v.sense == 'L') viol = std::fmax(viol, o + t);
      else if (v.sense == 'G') viol = std::fmax(viol, t - o);
      else viol = std::fabs(o) <= t ? t - std::fabs(o) : 0.0;
    }
    if (viol > 0.0) acc.total += viol;
    acc.offer(viol, k);
  }
  charge(env, work);
  put(out, acc.stat());
  return 0;
}

namespace {

// Slacks of every quadratic constraint at x, or at the current solution.
int qc_slacks(ZLVENV *env, ZLVLP *lp, const double *x, int32_t count, double *s) {
  if (x != nullptr) return socpqry_qconstrslackfromx(env, lp, x, s);
  return socpqry_getqconstrslack(env, lp, s, 0, count - 1);
}

}  // namespace

int quality_qconstr_slack_measures(ZLVENV *env, ZLVLP *lp, const double *x, QualityStat *abs,
                                   QualityStat *viol) {
  put(abs, {});
  put(viol, {});
  int st = check_problem(lp);
  if (st == 0) st = cache_sync_lp(env, lp);
  if (st != 0) return st;
  const int32_t count = socpqry_numqconstrs(env, lp);
  if (count <= 0) return 0;
  Allocator *a = alloc_of(env);
  double *s = static_cast<double *>(zlvsys_malloc(a, size_t(count) * sizeof(double)));
  if (s == nullptr) return 1001;
  st = qc_slacks(env, lp, x, count, s);
  if (st == 0) {
    Acc mag(-1.0), vio(-1e75);
    for (int32_t i = 0; i < count; ++i) {
      const char sense = lp->qcdata->records[i]->sense;
      const double v = sense == 'G' ? s[i] : sense == 'L' ? -s[i] : std::fabs(s[i]);
      mag.add(std::fabs(s[i]), i);
      if (v > 0.0) vio.total += v;
      vio.offer(v, i);
    }
    charge(env, uint64_t(count) * 2);
    put(abs, mag.stat());
    put(viol, vio.stat());
  }
  zlvsys_free(a, &s);
  return st;
}

// The slack is taken at the same point as the activity, so the residual
// measures the rounding of the two evaluations: the stored slacks belong
// to the current solution, and against a given x they would report the
// distance between the two points instead.
int quality_qconstr_residual(ZLVENV *env, ZLVLP *lp, const double *x, QualityStat *out) {
  put(out, {});
  int st = check_problem(lp);
  if (st == 0) st = cache_sync_lp(env, lp);
  if (st != 0) return st;
  const int32_t count = socpqry_numqconstrs(env, lp);
  if (count <= 0) return 0;
  Point p;
  st = load_point(env, lp, x, &p, false);
  if (st != 0) return st;
  Allocator *a = alloc_of(env);
  double *s = static_cast<double *>(zlvsys_malloc(a, size_t(count) * sizeof(double)));
  if (s == nullptr) return 1001;
  socpqry_qconstrslackfromx(env, lp, p.x, s);
  Acc acc(-1.0);
  uint64_t work = 0;
  for (int32_t i = 0; i < count; ++i) {
    const QConstr *q = lp->qcdata->records[i];
    double r = q->rhs - s[i];
    for (int32_t k = 0; k < q->lincnt; ++k) r -= q->linval[k] * p.x[q->linind[k]];
    for (int64_t k = 0; k < q->quadcnt; ++k)
      r -= q->quadval[k] * p.x[q->quadrow[k]] * p.x[q->quadcol[k]];
    acc.add(std::fabs(r), i);
    work += uint64_t(q->lincnt) + uint64_t(q->quadcnt) + 1;
  }
  charge(env, work);
  put(out, acc.stat());
  zlvsys_free(a, &s);
  return 0;
}

int quality_pwl_measures(ZLVENV *env, ZLVLP *lp, const double *x, QualityStat *out) {
  put(out, {});
  int st = check_problem(lp);
  if (st == 0) st = cache_sync_lp(env, lp);
  if (st != 0) return st;
  QualityStat q;
  st = constraints_pwl_quality(env, lp, x, &q.total, &q.max, &q.index);
  if (st == 0) put(out, q);
  return st;
}

// ---- Dual measures --------------------------------------------------------------

int quality_redcost_measures(ZLVENV *env, ZLVLP *lp, QualitySet *out) {
  clear(out);
  int st = check_problem(lp);
  if (st == 0) st = cache_sync_lp(env, lp);
  if (st == 0) st = dual_available(lp);
  if (st != 0) return st;
  Full f;
  st = load_full(env, lp, &f, true);
  if (st != 0) return st;
  const LpData *d = lp->lpdata;
  const bool scaled = ouris_is_scaled(lp) != 0;
  const double sg = dual_sigma(lp);
  const bool simplex = ouris_has_simplex_solution(lp) || ouris_has_qp_simplex_solution(lp);
  const bool quad = quadratic_mode(lp);
  const int32_t *cstat = solution_colstat(lp->solution);
  Acc ab(-1.0), sab(-1.0), vi(-1.0), svi(-1.0);
  for (int32_t j = 0; j < d->cols; ++j) {
    const double dj = f.dj[j], c = colf(d, scaled, j);
    ab.add(std::fabs(dj), j);
    sab.add(std::fabs(dj / c), j);
    double lo, up;
    bool lfin, ufin;
    user_bounds(d, scaled, j, &lo, &up, &lfin, &ufin);
    double v;
    if (!lfin)
      v = ufin ? sg * dj : std::fabs(sg * dj);
    else if (!ufin)
      v = -sg * dj;
    else if (up - lo < 1e-10 || !simplex)
      v = 0.0;
    else if (quad)
      // A boxed column by where x lies: at a bound, or between them.
      v = f.x[j] - lo < 1e-11 ? -sg * dj : up - f.x[j] < 1e-11 ? sg * dj : std::fabs(dj);
    else if (cstat == nullptr || cstat[j] == 1)
      v = 0.0;
    else if (cstat[j] == 0)
      v = -sg * dj;
    else if (cstat[j] == 2)
      v = sg * dj;
    else
      v = std::fabs(sg * dj);
    if (v > 0.0) {
      vi.add(v, j);
      svi.add(v / c, j);
    }
  }
  charge(env, uint64_t(d->cols) * 6);
  QualitySet r{ab.stat(), sab.stat(), vi.stat(), svi.stat()};
  // A scaled KKT working problem gives the scaled outputs: the reduced
  // costs of the columns, n+2m..2n+2m-1, with the columns' statuses.
  st = work_duals(env, lp, d->cols + 2 * d->rows, d->cols, 0, &r);
  if (out != nullptr) *out = r;
  return st;
}

int quality_pi_measures(ZLVENV *env, ZLVLP *lp, QualitySet *out) {
  clear(out);
  int st = check_problem(lp);
  if (st == 0) st = cache_sync_lp(env, lp);
  if (st == 0) st = dual_available(lp);
  if (st != 0) return st;
  Full f;
  st = load_full(env, lp, &f, true);
  if (st != 0) return st;
  const LpData *d = lp->lpdata;
  const bool scaled = ouris_is_scaled(lp) != 0;
  const double sg = dual_sigma(lp);
  const bool simplex = ouris_has_simplex_solution(lp) != 0;
  const bool quad = quadratic_mode(lp);
  const int32_t *cstat = solution_colstat(lp->solution);
  int32_t *rstat = nullptr, *rcol = nullptr;
  uint64_t work = 0;
  if (simplex && cstat != nullptr && d->wcols > d->cols) {
    rstat = quality_range_statuses(f.a, d, cstat);
    if (rstat == nullptr) return 1001;
    work += uint64_t(d->wcols - d->cols);
  } else if (quad && d->wcols > d->cols) {
    rcol = range_columns(f.a, d);
    if (rcol == nullptr) return 1001;
    work += uint64_t(d->wcols - d->cols);
  }
  Acc ab(-1.0), sab(-1.0), vi(-1.0), svi(-1.0);
  for (int32_t i = 0; i < d->rows; ++i) {
    const double pi = f.pi[i], r = rowf(d, scaled, i);
    ab.add(std::fabs(pi), i);
    sab.add(std::fabs(pi * r), i);
    double v = 0.0;
    switch (d->sense[i]) {
      case 'L': v = sg * pi; break;
      case 'G': v = -sg * pi; break;
      case 'R':
        if (rstat != nullptr) {
          v = rstat[i] == 2 ? sg * pi : -sg * pi;
        } else if (rcol != nullptr && rcol[i] >= 0) {
          // By the slack's place in the range variable's bounds: nearer
          // the upper one reads as at upper.
          double lo, up;
          bool lfin, ufin;
          user_bounds(d, scaled, rcol[i], &lo, &up, &lfin, &ufin);
          if (up - lo >= 1e-10) v = 2.0 * f.s[i] > lo + up ? sg * pi : -sg * pi;
        }
        break;
      default: break;
    }
    if (v > 0.0) {
      vi.add(v, i);
      svi.add(v * r, i);
    }
  }
  zlvsys_free(f.a, &rstat);
  zlvsys_free(f.a, &rcol);
  charge(env, work + uint64_t(d->rows) * 6);
  QualitySet r{ab.stat(), sab.stat(), vi.stat(), svi.stat()};
  // A scaled KKT working problem gives the scaled outputs: the reduced
  // costs of the slacks, 2n+2m..2n+3m-1, with the slacks' statuses.
  st = work_duals(env, lp, 2 * d->cols + 2 * d->rows, d->rows, d->cols, &r);
  if (out != nullptr) *out = r;
  return st;
}

int quality_dual_residual(ZLVENV *env, ZLVLP *lp, QualityStat *res, QualityStat *scaled_res) {
  put(res, {});
  put(scaled_res, {});
  int st = check_problem(lp);
  if (st == 0) st = cache_sync_lp(env, lp);
  if (st == 0) st = dual_available(lp);
  if (st != 0) return st;
  const LpData *d = lp->lpdata;
  const bool scaled = ouris_is_scaled(lp) != 0;
  const SolutionRecord *sol = lp->solution;
  const int32_t m = d->rows;
  Acc us(-1.0), sc(-1.0);
  uint64_t work = 0;
  if (ouris_has_simplex_solution(lp) && solution_head(sol) != nullptr &&
      solution_basiccost(sol) != nullptr) {
    // On the data as stored: R = g_k - (column j) . pi for each basic
    // position k, less the listed dual superbasic value of k.
    const int32_t *head = solution_head(sol);
    const double *g = solution_basiccost(sol), *pi = solution_duals(sol);
    // Listed dual superbasic values by basic position.
    const IndexValueList &dl = sol->dlist;
    Allocator *a = alloc_of(env);
    double *listed = static_cast<double *>(zlvsys_calloc(a, size_t(m > 0 ? m : 1), sizeof(double)));
    if (listed == nullptr) return 1001;
    if (dl.index != nullptr)
      for (int32_t t = 0; t < dl.count; ++t)
        if (dl.index[t] >= 0 && dl.index[t] < m) listed[dl.index[t]] = dl.value[t];
    work += uint64_t(dl.count > 0 ? dl.count : 0);
    for (int32_t k = 0; k < m; ++k) {
      const int32_t j = head[k];
      if (j < 0 || j >= d->icols) continue;
      long double R = g[k];
      int32_t row = -1;
      double uf;
      if (j < d->wcols) {
        const int64_t b = d->matbeg[j], e = b + d->matcnt[j];
        for (int64_t t = b; t < e; ++t) R -= (long double)d->matval[t] * pi[d->matind[t]];
        work += uint64_t(e - b);
        if (j >= d->cols) row = d->matind[b];
        uf = colf(d, scaled, j);
      } else {
        row = d->slack_rows[j - d->wcols];
        R -= (long double)d->slack_coef[j - d->wcols] * pi[row];
        uf = 1.0 / rowf(d, scaled, row);
      }
      const double rs = std::fabs(double(R - listed[k]));
      const int32_t idx = j < d->cols ? j : -row - 1;
      sc.add(rs, idx);
      us.add(rs * uf, idx);
    }
    zlvsys_free(a, &listed);
  } else {
    Full f;
    st = load_full(env, lp, &f, true);
    if (st != 0) return st;
    const double sg = double(d->objsen);
    for (int32_t j = 0; j < d->cols; ++j) {
      long double R = user_obj(d, scaled, j) - f.dj[j];
      const int64_t b = d->matbeg[j], e = b + d->matcnt[j];
      for (int64_t t = b; t < e; ++t) {
        const int32_t i = d->matind[t];
        R -= (long double)user_coef(d, scaled, i, j, d->matval[t]) * f.pi[i];
      }
      work += uint64_t(e - b);
      // The reduced cost of a quadratic program holds the objective's
      // gradient c + Qx.
      R += q_column(lp, scaled, j, f.x, &work).qx;
      const double r = std::fabs(double(sg * R));
      us.add(r, j);
    }
    sc = us;
  }
  charge(env, work + 4 * uint64_t(m));
  QualityStat scaled_stat = sc.stat();
  // A scaled KKT working problem gives the scaled outputs: its dual rows
  // m..2m+n-1 over all its columns. The position p of the worst row is
  // that of primal p: column p, or the slack of row p-n (reported -i-1),
  // so that the index names the problem's own column or row.
  if (ZLVLP *w = scaled_work(lp, nullptr)) {
    const int32_t n = d->cols;
    st = quality_work_residual(env, w, m, 2 * m + n - 1, 0, 2 * n + 3 * m - 1, &scaled_stat);
    if (scaled_stat.index >= n) scaled_stat.index = -(scaled_stat.index - n) - 1;
  }
  put(res, us.stat());
  put(scaled_res, scaled_stat);
  return st;
}

// ---- Barrier measures -----------------------------------------------------------

namespace {

int barrier_available(ZLVLP *lp, bool duals) {
  if (!ouris_is_problem(lp)) return 1009;
  if (!ouris_has_barrier_result(lp)) return 1223;
  if (duals) {
    if (ouris_is_qcp(lp)) return 1031;
    const SolutionRecord *s = lp->solution;
    if (solution_duals(s) == nullptr || solution_redcost(s) == nullptr) return 1232;
  }
  return 0;
}

}  // namespace

int quality_objective_gap(ZLVENV *env, ZLVLP *lp, double *gap, double *primal, double *dual) {
  if (gap != nullptr) *gap = 0.0;
  if (primal != nullptr) *primal = 0.0;
  if (dual != nullptr) *dual = 0.0;
  int st = check_problem(lp);
  if (st == 0) st = cache_sync_lp(env, lp);
  const bool want_dual = gap != nullptr || dual != nullptr;
  if (st == 0) st = barrier_available(lp, want_dual);
  if (st != 0) return st;
  Full f;
  st = load_full(env, lp, &f, want_dual);
  if (st != 0) return st;
  const LpData *d = lp->lpdata;
  const bool scaled = ouris_is_scaled(lp) != 0;
  const double sg = double(d->objsen);
  long double P = sg * d->objoffset, D = sg * d->objoffset;
  for (int32_t j = 0; j < d->cols; ++j) P += (long double)sg * user_obj(d, scaled, j) * f.x[j];
  // A quadratic objective x'Qx = q adds half of it to the primal value and
  // takes half of it from the dual one.
  uint64_t qwork = 0;
  long double xqx = 0;
  if (lp->qpdata != nullptr && lp->qpdata->q != nullptr)
    for (int32_t j = 0; j < d->cols; ++j) xqx += (long double)f.x[j] * q_column(lp, scaled, j, f.x, &qwork).qx;
  P += 0.5L * sg * xqx;
  if (want_dual) D -= 0.5L * sg * xqx;
  if (want_dual) {
    for (int32_t j = 0; j < d->cols; ++j) {
      double lo, up;
      bool lfin, ufin;
      user_bounds(d, scaled, j, &lo, &up, &lfin, &ufin);
      const double sd = sg * f.dj[j];
      if (sd > 0.0 && lfin) D += (long double)lo * sd;
      else if (sd < 0.0 && ufin) D += (long double)up * sd;
    }
    for (int32_t i = 0; i < d->rows; ++i) {
      const double sp = sg * f.pi[i];
      D += (long double)user_rhs(d, scaled, i) * sp;
      if (d->sense[i] == 'R') {
        const double r = range_value(d, i);
        if ((r > 0.0 && sp < 0.0) || (r < 0.0 && sp > 0.0)) D += (long double)r * sp;
      }
    }
  }
  charge(env, 3 * uint64_t(d->cols) + 2 * uint64_t(d->rows) + qwork);
  if (primal != nullptr) *primal = double(sg * P);
  if (dual != nullptr) *dual = double(sg * D);
  if (gap != nullptr) *gap = double(sg * (P - D));
  return 0;
}

int quality_complementarity(ZLVENV *env, ZLVLP *lp, QualityComplementarity *out) {
  if (out != nullptr) *out = QualityComplementarity{};
  int st = check_problem(lp);
  if (st == 0) st = cache_sync_lp(env, lp);
  if (st == 0 && ouris_is_qcp(lp)) st = 1031;
  if (st == 0) st = barrier_available(lp, true);
  if (st != 0) return st;
  Full f;
  st = load_full(env, lp, &f, true);
  if (st != 0) return st;
  const LpData *d = lp->lpdata;
  const bool scaled = ouris_is_scaled(lp) != 0;
  const double sg = double(d->objsen);
  Acc col(-1.0), row(-1.0);
  for (int32_t j = 0; j < d->cols; ++j) {
    double lo, up;
    bool lfin, ufin;
    user_bounds(d, scaled, j, &lo, &up, &lfin, &ufin);
    const double dd = sg * f.dj[j], x = f.x[j];
    double t;
    bool term = true;
    if (lfin && dd > 0.0 && x > lo) t = (x - lo) * dd;
    else if (!lfin && !ufin) t = std::fabs(dd) * std::fabs(x);
    else if (ufin && dd < 0.0 && x < up) t = (x - up) * dd;
    else term = false;
    if (term) {
      col.add(t, j);
    }
  }
  for (int32_t i = 0; i < d->rows; ++i) {
    const double pp = sg * f.pi[i], s = f.s[i];
    if ((d->sense[i] == 'L' && s > 0.0 && pp < 0.0) || (d->sense[i] == 'G' && s < 0.0 && pp > 0.0)) {
      const double t = -s * pp;
      row.add(t, i);
    }
  }
  charge(env, 3 * uint64_t(d->cols) + 2 * uint64_t(d->rows));
  if (out != nullptr) {
    out->col = col.stat();
    out->row = row.stat();
    out->total = col.total + row.total;
    if (col.index < 0 && row.index < 0) {
      out->all = {out->total, 0.0, -1};
    } else if (col.index >= 0 && (row.index < 0 || col.max > row.max)) {
      out->all = {out->total, out->col.max, col.index};
    } else {
      out->all = {out->total, out->row.max, -row.index - 1};
    }
  }
  return 0;
}

int quality_normalized_errors(ZLVENV *env, ZLVLP *lp, double *primal, double *dual) {
  if (primal != nullptr) *primal = 0.0;
  if (dual != nullptr) *dual = 0.0;
  int st = check_problem(lp);
  if (st == 0) st = cache_sync_lp(env, lp);
  if (st == 0) st = barrier_available(lp, dual != nullptr);
  if (st != 0) return st;
  Full f;
  st = load_full(env, lp, &f, dual != nullptr);
  if (st != 0) return st;
  const LpData *d = lp->lpdata;
  const int32_t m = d->rows, n = d->cols;
  const bool scaled = ouris_is_scaled(lp) != 0;
  uint64_t work = 0;
  if (primal != nullptr) {
    // Per row: residual and the three denominator sums.
    Allocator *a = alloc_of(env);
    uint64_t size = 0;
    if (!zlvsys_size_sum(&size, 1, sizeof(long double) * 4, uint64_t(m))) return 1001;
    long double *w = static_cast<long double *>(zlvsys_calloc(a, size_t(m > 0 ? m : 1), sizeof(long double) * 4));
    if (w == nullptr) return 1001;
    for (int32_t j = 0; j < n; ++j) {
      const int64_t b = d->matbeg[j], e = b + d->matcnt[j];
      for (int64_t t = b; t < e; ++t) {
        const int32_t i = d->matind[t];
        const double aij = user_coef(d, scaled, i, j, d->matval[t]);
        w[4 * i] += (long double)aij * f.x[j];
        w[4 * i + 1] += std::fabs(aij * f.x[j]);
        w[4 * i + 2] += std::fabs(aij);
        w[4 * i + 3] += std::fabs(f.x[j]);
      }
      work += uint64_t(e - b);
    }
    double worst = 0.0;
    for (int32_t i = 0; i < m; ++i) {
      const double rhs = user_rhs(d, scaled, i), s = f.s[i];
      const long double base = d->sense[i] == 'R' ? (long double)rhs + s : (long double)rhs - s;
      const double e = std::fabs(double(base - w[4 * i]));
      double den = std::fabs(rhs) + std::fabs(s) + double(w[4 * i + 1]);
      den = std::fmax(den, 1.0 + std::fabs(rhs) + double(w[4 * i + 2]));
      den = std::fmax(den, 1.0 + std::fabs(s) + double(w[4 * i + 3]));
      if (den == 0.0) den = 1.0;
      worst = std::fmax(worst, e / den);
    }
    zlvsys_free(a, &w);
    *primal = worst;
  }
  if (dual != nullptr) {
    const double sg = double(d->objsen);
    double worst = 0.0;
    for (int32_t j = 0; j < n; ++j) {
      const double c = user_obj(d, scaled, j);
      long double e = (long double)sg * (c - f.dj[j]);
      double s1 = std::fabs(c) + std::fabs(f.dj[j]), s2 = 1.0 + std::fabs(c),
             s3 = 1.0 + std::fabs(f.dj[j]);
      const int64_t b = d->matbeg[j], en = b + d->matcnt[j];
      for (int64_t t = b; t < en; ++t) {
        const int32_t i = d->matind[t];
        const double aij = user_coef(d, scaled, i, j, d->matval[t]);
        e -= (long double)sg * aij * f.pi[i];
        s1 += std::fabs(aij * f.pi[i]);
        s2 += std::fabs(aij);
        s3 += std::fabs(f.pi[i]);
      }
      work += uint64_t(en - b);
      const QColumn qc = q_column(lp, scaled, j, f.x, &work);
      e += (long double)sg * qc.qx;
      s1 += qc.absqx;
      s2 += qc.absq;
      s3 += qc.absx;
      double den = std::fmax(s1, std::fmax(s2, s3));
      if (den == 0.0) den = 1.0;
      worst = std::fmax(worst, std::fabs(double(e)) / den);
    }
    *dual = worst;
  }
  charge(env, 2 * work + 4 * (uint64_t(m) + uint64_t(n)));
  return 0;
}

// ---- Condition of the basis -----------------------------------------------------

// The estimate of the factorised basis: simplex/quality.cpp.

int quality_exact_kappa(ZLVENV *env, ZLVLP *problem, double *kappa) {
  if (kappa != nullptr) *kappa = -1.0;
  if (!ouris_is_problem(problem)) return 1009;
  int st = cache_sync_lp(env, problem);
  if (st != 0) return st;
  // A quadratic program's basis lives in the KKT working problem of its
  // quadratic simplex.
  ZLVLP *lp = ouris_is_qp(problem) ? (problem->qpdata != nullptr ? problem->qpdata->kkt : nullptr) : problem;
  if (lp == nullptr || !ouris_has_factor(lp)) return 1258;
  const LpData *d = lp->lpdata;
  const SolutionRecord *sol = lp->solution;
  const int32_t m = d->rows;
  if (lp->factor->m != m || (m > 0 && (sol == nullptr || solution_head(sol) == nullptr))) return 1258;
  const int32_t *head = solution_head(sol);
  Allocator *a = alloc_of(env);
  uint64_t size = 0;
  if (!zlvsys_size_sum(&size, 4, sizeof(double), uint64_t(m), sizeof(double), uint64_t(m),
                       sizeof(double), uint64_t(m), sizeof(double), uint64_t(m)))
    return 1001;
  double *rs = static_cast<double *>(zlvsys_calloc(a, size_t(size > 0 ? size : 16), 1));
  if (rs == nullptr) return 1001;
  const size_t room = ((size_t(m) * sizeof(double) + 15) / 16) * 2;
  double *inv = rs + room, *e = inv + room, *y = e + room;
  uint64_t work = 0;
  // Row sums of |B|.
  for (int32_t k = 0; k < m; ++k) {
    const int32_t j = head[k];
    if (j >= 0 && j < d->wcols) {
      const int64_t b = d->matbeg[j], en = b + d->matcnt[j];
      for (int64_t t = b; t < en; ++t) rs[d->matind[t]] += std::fabs(d->matval[t]);
      work += uint64_t(en - b);
    } else if (j >= d->wcols && j < d->icols) {
      rs[d->slack_rows[j - d->wcols]] += 1.0;
    } else {
      zlvsys_free(a, &rs);
      return 1258;
    }
  }
  double bnorm = 0.0;
  for (int32_t i = 0; i < m; ++i) bnorm = std::fmax(bnorm, rs[i]);
  charge(env, work + uint64_t(m));
  // Row sums of |B^-1|, one column of the inverse per solve.
  DetClock *clock = env != nullptr ? detmt_env_clock(env) : detmt_dummy_clock();
  for (int32_t k = 0; k < m && st == 0; ++k) {
    e[k] = 1.0;
    lu_visit(lp->factor, [&]<class R, class I>() {
      solve_ftran<R, I>(lu_as<R, I>(lp->factor), y, e, clock);
    });
    e[k] = 0.0;
    for (int32_t p = 0; p < m; ++p) inv[p] += std::fabs(y[p]);
    charge(env, uint64_t(m));
    // An error stops with its code; a limit, a user stop or an internal
    // team abort (which never leaves the library) stops with 1268.
    const int t = callback_check_termination(env);
    if (t >= 1000 && t < 9000) st = t;
    else if (t != 0) st = 1268;
  }
  double inorm = 0.0;
  for (int32_t p = 0; p < m; ++p) inorm = std::fmax(inorm, inv[p]);
  zlvsys_free(a, &rs);
  if (st != 0) return st;
  if (kappa != nullptr) *kappa = bnorm * inorm;
  return 0;
}
