#include "zelvo/barrier/barmatve.h"

#include "zelvo/barrier/barinit.h"
#include "zelvo/runtime/detmt.h"

namespace {

inline double slack_coef(char s) { return s == 'L' ? 1.0 : s == 'G' ? -1.0 : 0.0; }

}  // namespace

void barmatve_rowcopy(BarrierProblem *bp, DetClock *clk) {
  BarrierRowCopy *rc = bp->rowcopy;
  const int32_t m = bp->rows;
  for (int32_t i = 0; i <= m; ++i) rc->rowbeg[i] = 0;
  for (int32_t j = 0; j < bp->ncols; ++j)
    for (int64_t q = bp->colbeg[j]; q < bp->colend[j]; ++q) ++rc->rowbeg[bp->rowind[q] + 1];
  for (int32_t i = 0; i < m; ++i) rc->rowbeg[i + 1] += rc->rowbeg[i];
  for (int32_t i = 0; i < m; ++i) rc->rowunit[i] = 1;
  // Fill from the back so each row's start stays in rowbeg.
  for (int32_t j = bp->ncols - 1; j >= 0; --j)
    for (int64_t q = bp->colend[j] - 1; q >= bp->colbeg[j]; --q) {
      const int32_t row = bp->rowind[q];
      const int64_t at = --rc->rowbeg[row + 1];
      rc->rowcol[at] = j;
      rc->rowpos[at] = q;
      rc->rowval[at] = bp->colval[q];
      if (bp->colval[q] != 1.0) rc->rowunit[row] = 0;
    }
  // rowbeg[i+1] now holds the start of row i; shift back.
  for (int32_t i = 0; i < m; ++i) rc->rowbeg[i] = rc->rowbeg[i + 1];
  rc->rowbeg[m] = bp->nnz;
  detclock_charge(clk, uint64_t(2 * bp->nnz + m));
}

void barmatve_ax_dir(ZLVENV *env, BarrierModel *model, double *out, const double *v,
                     const int32_t *marks) {
  const BarrierProblem *bp = model->problem;
  const int32_t m = bp->rows, n = bp->ncols;
  for (int32_t i = 0; i < m; ++i) out[i] = slack_coef(bp->sense[i]) * v[n + i];
  for (int32_t j = 0; j < n; ++j) {
    if (marks != nullptr && marks[j] == 1) continue;
    const double t = v[j];
    if (t == 0.0) continue;
    for (int64_t q = bp->colbeg[j]; q < bp->colend[j]; ++q) out[bp->rowind[q]] += bp->colval[q] * t;
  }
  detclock_charge(barinit_clock(env), uint64_t(bp->nnz + m + n));
}

void barmatve_ax(ZLVENV *env, BarrierModel *model, double *out, const double *v) {
  barmatve_ax_dir(env, model, out, v, nullptr);
}

int64_t barmatve_aty_range(const BarrierProblem *bp, int32_t c0, int32_t c1, int32_t r0,
                           int32_t r1, double *out, const double *in) {
  const int32_t n = bp->ncols;
  int64_t work = 0;
  for (int32_t j = c0; j < c1; ++j) {
    double t = 0.0;
    const int64_t b = bp->colbeg[j], e = bp->colend[j];
    if (bp->unitcol[j]) {
      for (int64_t q = b; q < e; ++q) t += in[bp->rowind[q]];
    } else if (e > b && bp->rowind[e - 1] - bp->rowind[b] == e - b - 1) {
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

void barmatve_aty(ZLVENV *env, BarrierModel *model, double *out, const double *y) {
  const BarrierProblem *bp = model->problem;
  const int64_t w = barmatve_aty_range(bp, 0, bp->ncols, 0, bp->rows, out, y);
  detclock_charge(barinit_clock(env), uint64_t(w));
}

void barmatve_dense_update(ZLVENV *env, BarrierModel *model, double *rowout, double *colout,
                           const double *v, const double *u) {
  const BarrierProblem *bp = model->problem;
  const BarrierRowCopy *rc = bp->rowcopy;
  const int32_t m = bp->rows, n = bp->ncols;
  for (int32_t j = 0; j < n; ++j) colout[j] = 0.0;
  for (int32_t i = 0; i < m; ++i) {
    const double d = slack_coef(bp->sense[i]);
    double t = d * v[n + i];
    const double ui = u[i];
    for (int64_t q = rc->rowbeg[i]; q < rc->rowbeg[i + 1]; ++q) {
      const int32_t j = rc->rowcol[q];
      t += rc->rowval[q] * v[j];
      colout[j] += rc->rowval[q] * ui;
    }
    rowout[i] = t;
    colout[n + i] = d * ui;
  }
  detclock_charge(barinit_clock(env), uint64_t(2 * bp->nnz + 2 * m + n));
}
