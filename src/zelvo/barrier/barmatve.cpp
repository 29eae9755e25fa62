#include "zelvo/barrier/barmatve.h"

#include "zelvo/barrier/barinit.h"
#include "zelvo/barrier/barstart.h"
#include "zelvo/barrier/edinit.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

inline double slack_coef(char s) { return s == 'L' ? 1.0 : s == 'G' ? -1.0 : 0.0; }

// Arguments of one product, shared by its tasks.
struct ProdArgs {
  const BarrierModel *model;
  double *out, *out2;
  const double *x, *y;
  const int32_t *marks;
  bool contiguous;  // the contiguous-column case of the plain product
};

inline bool is_contiguous(const BarrierProblem *bp, int32_t j) {
  const int64_t b = bp->colbeg[j], e = bp->colend[j];
  return e - b >= 2 && bp->rowind[e - 1] - bp->rowind[b] == e - b - 1;
}

// out += A(:, j) v.
inline void axpy_column(const BarrierProblem *bp, int32_t j, double v, double *out, bool contiguous) {
  const int64_t b = bp->colbeg[j], e = bp->colend[j];
  if (bp->unitcol[j]) {
    for (int64_t q = b; q < e; ++q) out[bp->rowind[q]] += v;
  } else if (contiguous && is_contiguous(bp, j)) {
    double *seg = out + bp->rowind[b];
    for (int64_t q = b; q < e; ++q) seg[q - b] += bp->colval[q] * v;
  } else {
    for (int64_t q = b; q < e; ++q) out[bp->rowind[q]] += bp->colval[q] * v;
  }
}

// Columns [c0, c1) of A x into out (m), skipping marked columns.
int64_t ax_columns(const BarrierProblem *bp, int32_t c0, int32_t c1, double *out, const double *x,
                   const int32_t *marks, bool contiguous) {
  int64_t work = 0;
  for (int32_t j = c0; j < c1; ++j) {
    if (marks != nullptr && marks[j] == 1) continue;
    work += bp->colend[j] - bp->colbeg[j] + 1;
    if (x[j] != 0.0) axpy_column(bp, j, x[j], out, contiguous);
  }
  return work;
}

// Rows [r0, r1) of A x + S x_s through the row copy, written into out.
int64_t ax_rows(const BarrierProblem *bp, int32_t r0, int32_t r1, double *out, const double *x) {
  const BarrierRowCopy *rc = bp->rowcopy;
  const int32_t n = bp->ncols;
  for (int32_t i = r0; i < r1; ++i) {
    double t = 0.0;
    if (rc->rowunit[i]) {
      for (int64_t q = rc->rowbeg[i]; q < rc->rowbeg[i + 1]; ++q) t += x[rc->rowcol[q]];
    } else {
      for (int64_t q = rc->rowbeg[i]; q < rc->rowbeg[i + 1]; ++q) t += rc->rowval[q] * x[rc->rowcol[q]];
    }
    out[i] = t + slack_coef(bp->sense[i]) * x[n + i];
  }
  return rc->rowbeg[r1 > r0 ? r1 : r0] - rc->rowbeg[r0] + (r1 > r0 ? r1 - r0 : 0);
}

}  // namespace

int32_t barmatve_workers(const BarrierModel *model) {
  const SparseFactor *f = model->factor;
  const CholeskyEngine *e = f != nullptr ? f->engine : nullptr;
  if (e == nullptr) return 1;
  const int32_t d = e->workers;
  if (d < 2 || d > kBarMaxTasks || model->problem->nnz < 100 * int64_t(d)) return 1;
  return d;
}

void barmatve_engine_tasks(BarTask *tasks, const BarrierModel *model, int32_t d,
                           void (*body)(BarTask *), void *args) {
  const CholeskyEngine *e = model->factor->engine;
  for (int32_t k = 0; k < d; ++k) {
    BarTask &t = tasks[k];
    t.body = body;
    t.ctx = args;
    t.k = k;
    t.T = d;
    t.c0 = e[k].colfirst;
    t.c1 = e[k].colend;
    t.r0 = e[k].rowfirst;
    t.r1 = e[k].rowend;
    t.work = 0;
  }
}

namespace {

// Partial-sum vectors of d workers; null when they cannot be had (the
// product then runs serially).
double *partial_vectors(ZLVENV *env, const BarrierModel *model, int32_t d) {
  BarrierWork *w = model->work;
  if (w == nullptr) return nullptr;
  if (w->prodwork != nullptr && w->prodwork_workers >= d) return w->prodwork;
  Allocator *a = barinit_alloc(env);
  zlvsys_free(a, &w->prodwork);
  w->prodwork_workers = 0;
  uint64_t bytes = 0;
  const int64_t m = model->problem->rows > 0 ? model->problem->rows : 1;
  if (!zlvsys_size_sum(&bytes, 1, int64_t(d) * m, sizeof(double))) return nullptr;
  w->prodwork = static_cast<double *>(zlvsys_malloc(a, size_t(bytes)));
  if (w->prodwork != nullptr) w->prodwork_workers = d;
  return w->prodwork;
}

// Runs the product's tasks on d workers, each writing its own partial
// vector, and adds the partials into out in worker order.
void run_with_partials(ZLVENV *env, BarrierModel *model, int32_t d, void (*body)(BarTask *), ProdArgs *args,
                       double *out, DetClock *clk) {
  const int32_t m = model->problem->rows;
  BarTask tasks[kBarMaxTasks];
  barmatve_engine_tasks(tasks, model, d, body, args);
  barstart_run_tasks(env, tasks, d);
  for (int32_t k = 0; k < d; ++k) {
    const double *part = model->work->prodwork + int64_t(k) * m;
    for (int32_t i = 0; i < m; ++i) out[i] += part[i];
  }
  detclock_charge(clk, uint64_t(int64_t(d) * m));
}

double *task_partial(const BarTask *t) {
  const auto *a = static_cast<const ProdArgs *>(t->ctx);
  return a->model->work->prodwork + int64_t(t->k) * a->model->problem->rows;
}

void barmatve_ax_cols_task(BarTask *t) {
  const auto *a = static_cast<const ProdArgs *>(t->ctx);
  const BarrierProblem *bp = a->model->problem;
  double *part = task_partial(t);
  for (int32_t i = 0; i < bp->rows; ++i) part[i] = 0.0;
  t->work = ax_columns(bp, t->c0, t->c1, part, a->x, a->marks, a->contiguous) + bp->rows;
}

void barmatve_ax_rows_task(BarTask *t) {
  const auto *a = static_cast<const ProdArgs *>(t->ctx);
  t->work = ax_rows(a->model->problem, t->r0, t->r1, a->out, a->x);
}

// Column-wise A x (optionally marked): serial, or on d workers whose
// partial vectors the caller adds in worker order.
void ax_columnwise(ZLVENV *env, BarrierModel *model, double *out, const double *v,
                   const int32_t *marks, bool contiguous) {
  const BarrierProblem *bp = model->problem;
  const int32_t m = bp->rows, n = bp->ncols;
  for (int32_t i = 0; i < m; ++i) out[i] = slack_coef(bp->sense[i]) * v[n + i];
  const int32_t d = barmatve_workers(model);
  if (d > 1 && partial_vectors(env, model, d) != nullptr) {
    ProdArgs args{model, out, nullptr, v, nullptr, marks, contiguous};
    run_with_partials(env, model, d, barmatve_ax_cols_task, &args, out, barinit_clock(env));
    return;
  }
  const int64_t w = ax_columns(bp, 0, n, out, v, marks, contiguous);
  detclock_charge(barinit_clock(env), uint64_t(w + m));
}

}  // namespace

void barmatve_rowcopy(BarrierProblem *bp, DetClock *clk) {
  BarrierRowCopy *rc = bp->rowcopy;
  const int32_t m = bp->rows;
  for (int32_t i = 0; i <= m; ++i) rc->rowbeg[i] = 0;
  rc->colsorted = 1;
  for (int32_t j = 0; j < bp->ncols; ++j)
    for (int64_t q = bp->colbeg[j]; q < bp->colend[j]; ++q) {
      ++rc->rowbeg[bp->rowind[q] + 1];
      if (q > bp->colbeg[j] && bp->rowind[q] <= bp->rowind[q - 1]) rc->colsorted = 0;
    }
  for (int32_t i = 0; i < m; ++i) rc->rowbeg[i + 1] += rc->rowbeg[i];
  // Out of core the copy keeps only its pattern (no values, no unit rows).
  if (rc->rowunit != nullptr)
    for (int32_t i = 0; i < m; ++i) rc->rowunit[i] = 1;
  // Fill from the back so each row's start stays in rowbeg.
  for (int32_t j = bp->ncols - 1; j >= 0; --j)
    for (int64_t q = bp->colend[j] - 1; q >= bp->colbeg[j]; --q) {
      const int32_t row = bp->rowind[q];
      const int64_t at = --rc->rowbeg[row + 1];
      rc->rowcol[at] = j;
      rc->rowpos[at] = q;
      if (rc->rowval != nullptr) rc->rowval[at] = bp->colval[q];
      if (rc->rowunit != nullptr && bp->colval[q] != 1.0) rc->rowunit[row] = 0;
    }
  // rowbeg[i+1] now holds the start of row i; shift back.
  for (int32_t i = 0; i < m; ++i) rc->rowbeg[i] = rc->rowbeg[i + 1];
  rc->rowbeg[m] = bp->nnz;
  detclock_charge(clk, uint64_t(2 * bp->nnz + m));
}

void barmatve_ax_dir(ZLVENV *env, BarrierModel *model, double *out, const double *v,
                     const int32_t *marks) {
  ax_columnwise(env, model, out, v, marks, false);
}

// Whether A x goes by columns: without a row copy with values, or when the
// columns far outnumber the rows.
static bool ax_by_columns(const BarrierProblem *bp) {
  const BarrierRowCopy *rc = bp->rowcopy;
  return rc == nullptr || rc->rowval == nullptr || double(bp->ncols) > 10.0 * double(bp->rows);
}

void barmatve_ax(ZLVENV *env, BarrierModel *model, double *out, const double *v) {
  const BarrierProblem *bp = model->problem;
  if (ax_by_columns(bp)) {
    ax_columnwise(env, model, out, v, nullptr, true);
    return;
  }
  const int32_t d = barmatve_workers(model);
  if (d > 1) {
    ProdArgs args{model, out, nullptr, v, nullptr, nullptr, true};
    BarTask tasks[kBarMaxTasks];
    barmatve_engine_tasks(tasks, model, d, barmatve_ax_rows_task, &args);
    barstart_run_tasks(env, tasks, d);
    return;
  }
  detclock_charge(barinit_clock(env), uint64_t(ax_rows(bp, 0, bp->rows, out, v)));
}

namespace {

// A'in over columns [c0, c1), skipping marked columns, and the slack
// entries of rows [r0, r1). The contiguous-column case only in the plain
// product.
int64_t aty_columns(const BarrierProblem *bp, int32_t c0, int32_t c1, int32_t r0, int32_t r1,
                    double *out, const double *in, const int32_t *marks, bool contiguous) {
  const int32_t n = bp->ncols;
  int64_t work = 0;
  for (int32_t j = c0; j < c1; ++j) {
    if (marks != nullptr && marks[j] == 1) continue;
    double t = 0.0;
    const int64_t b = bp->colbeg[j], e = bp->colend[j];
    if (bp->unitcol[j]) {
      for (int64_t q = b; q < e; ++q) t += in[bp->rowind[q]];
    } else if (contiguous && is_contiguous(bp, j)) {
      const double *seg = in + bp->rowind[b];
      for (int64_t q = b; q < e; ++q) t += bp->colval[q] * seg[q - b];
    } else {
      for (int64_t q = b; q < e; ++q) t += bp->colval[q] * in[bp->rowind[q]];
    }
    out[j] = t;
    work += e - b + 1;
  }
  for (int32_t i = r0; i < r1; ++i) out[n + i] = slack_coef(bp->sense[i]) * in[i];
  return work + (r1 > r0 ? r1 - r0 : 0);
}

void barmatve_aty_task(BarTask *t) {
  const auto *a = static_cast<const ProdArgs *>(t->ctx);
  t->work = aty_columns(a->model->problem, t->c0, t->c1, t->r0, t->r1, a->out, a->y, a->marks, a->contiguous);
}

// A'y over the columns marks leaves (all of them when null): serial, or on
// the engine's workers.
void aty_run(ZLVENV *env, BarrierModel *model, double *out, const double *y, const int32_t *marks,
             bool contiguous) {
  const BarrierProblem *bp = model->problem;
  const int32_t d = barmatve_workers(model);
  if (d > 1) {
    ProdArgs args{model, out, nullptr, nullptr, y, marks, contiguous};
    BarTask tasks[kBarMaxTasks];
    barmatve_engine_tasks(tasks, model, d, barmatve_aty_task, &args);
    barstart_run_tasks(env, tasks, d);
    return;
  }
  const int64_t w = aty_columns(bp, 0, bp->ncols, 0, bp->rows, out, y, marks, contiguous);
  detclock_charge(barinit_clock(env), uint64_t(w));
}

}  // namespace

void barmatve_ax_aty(ZLVENV *env, BarrierModel *model, double *rowout, double *colout,
                     const double *x, const double *y) {
  const BarrierProblem *bp = model->problem;
  const BarrierRowCopy *rc = bp->rowcopy;
  const int32_t m = bp->rows, n = bp->ncols;
  // The cases in which barmatve_ax goes by columns or either product is
  // split over workers keep the two products, so that every sum adds its
  // terms in the same order whichever way it is formed.
  if (ax_by_columns(bp) || barmatve_workers(model) > 1 || rc->colsorted == 0) {
    barmatve_ax(env, model, rowout, x);
    barmatve_aty(env, model, colout, y);
    return;
  }
  for (int32_t j = 0; j < n; ++j) colout[j] = 0.0;
  for (int32_t i = 0; i < m; ++i) {
    const double s = slack_coef(bp->sense[i]), yi = y[i];
    double t = 0.0;
    if (rc->rowunit[i]) {
      for (int64_t q = rc->rowbeg[i]; q < rc->rowbeg[i + 1]; ++q) {
        const int32_t j = rc->rowcol[q];
        t += x[j];
        colout[j] += yi;
      }
    } else {
      for (int64_t q = rc->rowbeg[i]; q < rc->rowbeg[i + 1]; ++q) {
        const int32_t j = rc->rowcol[q];
        t += rc->rowval[q] * x[j];
        colout[j] += rc->rowval[q] * yi;
      }
    }
    rowout[i] = t + s * x[n + i];
    colout[n + i] = s * yi;
  }
  detclock_charge(barinit_clock(env), uint64_t(2 * bp->nnz + 2 * m + n));
}

int64_t barmatve_aty_range(const BarrierProblem *bp, int32_t c0, int32_t c1, int32_t r0,
                           int32_t r1, double *out, const double *in) {
  return aty_columns(bp, c0, c1, r0, r1, out, in, nullptr, true);
}

void barmatve_aty_skip(ZLVENV *env, BarrierModel *model, double *out, const double *y,
                       const int32_t *marks) {
  aty_run(env, model, out, y, marks, false);
}

void barmatve_aty(ZLVENV *env, BarrierModel *model, double *out, const double *y) {
  aty_run(env, model, out, y, nullptr, true);
}

namespace {

// Columns [c0, c1): their A v contributions into part (m), A'u into
// colout; slack entries of colout for rows [r0, r1).
int64_t dense_update_columns(const BarrierProblem *bp, int32_t c0, int32_t c1, int32_t r0, int32_t r1,
                             double *part, double *colout, const double *v, const double *u) {
  const int32_t n = bp->ncols;
  int64_t work = 0;
  for (int32_t j = c0; j < c1; ++j) {
    const int64_t b = bp->colbeg[j], e = bp->colend[j];
    const double vj = v[j];
    double t = 0.0;
    if (bp->unitcol[j]) {
      for (int64_t q = b; q < e; ++q) {
        part[bp->rowind[q]] += vj;
        t += u[bp->rowind[q]];
      }
    } else {
      for (int64_t q = b; q < e; ++q) {
        part[bp->rowind[q]] += bp->colval[q] * vj;
        t += bp->colval[q] * u[bp->rowind[q]];
      }
    }
    colout[j] = t;
    work += 2 * (e - b) + 1;
  }
  for (int32_t i = r0; i < r1; ++i) colout[n + i] = slack_coef(bp->sense[i]) * u[i];
  return work + (r1 > r0 ? r1 - r0 : 0);
}

void barmatve_dense_update_task(BarTask *t) {
  const auto *a = static_cast<const ProdArgs *>(t->ctx);
  const BarrierProblem *bp = a->model->problem;
  double *part = task_partial(t);
  for (int32_t i = 0; i < bp->rows; ++i) part[i] = 0.0;
  t->work = dense_update_columns(bp, t->c0, t->c1, t->r0, t->r1, part, a->out2, a->x, a->y) + bp->rows;
}

}  // namespace

void barmatve_dense_update(ZLVENV *env, BarrierModel *model, double *rowout, double *colout,
                           const double *v, const double *u) {
  const BarrierProblem *bp = model->problem;
  const BarrierRowCopy *rc = bp->rowcopy;
  const int32_t m = bp->rows, n = bp->ncols;
  DetClock *clk = barinit_clock(env);
  const int32_t d = barmatve_workers(model);
  // The sweep over the row copy serves a factor set up for one worker; with
  // more workers the update goes by columns, serially when the matrix is
  // too small to split.
  const CholeskyEngine *eng = model->factor != nullptr ? model->factor->engine : nullptr;
  if (rc != nullptr && rc->rowval != nullptr && (eng == nullptr || eng->workers < 2)) {
    // One sweep over the row copy.
    for (int32_t j = 0; j < n; ++j) colout[j] = 0.0;
    for (int32_t i = 0; i < m; ++i) {
      const double s = slack_coef(bp->sense[i]);
      const double ui = u[i];
      double t = 0.0;
      if (rc->rowunit[i]) {
        for (int64_t q = rc->rowbeg[i]; q < rc->rowbeg[i + 1]; ++q) {
          const int32_t j = rc->rowcol[q];
          colout[j] += ui;
          t += v[j];
        }
      } else {
        for (int64_t q = rc->rowbeg[i]; q < rc->rowbeg[i + 1]; ++q) {
          const int32_t j = rc->rowcol[q];
          colout[j] += rc->rowval[q] * ui;
          t += rc->rowval[q] * v[j];
        }
      }
      colout[n + i] = ui * s;
      rowout[i] = t + v[n + i] * s;
    }
    detclock_charge(clk, uint64_t(2 * bp->nnz + 2 * m + n));
    return;
  }
  for (int32_t i = 0; i < m; ++i) rowout[i] = slack_coef(bp->sense[i]) * v[n + i];
  if (d > 1 && partial_vectors(env, model, d) != nullptr) {
    ProdArgs args{model, rowout, colout, v, u, nullptr, false};
    run_with_partials(env, model, d, barmatve_dense_update_task, &args, rowout, clk);
    return;
  }
  const int64_t w = dense_update_columns(bp, 0, n, 0, m, rowout, colout, v, u);
  detclock_charge(clk, uint64_t(w + m));
}
