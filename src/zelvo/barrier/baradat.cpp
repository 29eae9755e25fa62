/*
 * Builds the normal-equations matrix one column at a time and estimates what that costs.
 * baradat_column scatters column k into a vector indexed by factor position: the row copy gives
 * the columns that meet the row, and the column arrays give the rows each of them adds to. Rows
 * are taken in their own order or, with a mode 2 dense record, through the factor's permutation.
 * Columns marked dense stay out of these products, and those kept as extra rows enter through
 * their own entries instead.
 */
#include "zelvo/barrier/baradat.h"

#include "zelvo/barrier/barinit.h"
#include "zelvo/barrier/edinit.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/par.h"

namespace {

// A long column reads the team's stop flag once per this much work, so
// that a stopped run leaves a matrix build of milliseconds at once; the
// iteration reads the flag again after the factorisation and drops the
// half-built matrix.
constexpr uint64_t kStopPollWork = uint64_t(1) << 14;

bool team_stopped(const FactorRequest *req) {
  // A request without a factor or an engine has no team to ask and counts as running.
  const CholeskyEngine *e = req->factor != nullptr ? req->factor->engine : nullptr;
  return e != nullptr && par_team_aborted(e->env) != 0;
}

}  // namespace

void baradat_column(const FactorRequest *req, int32_t k, double *v, DetClock *clk) {
  const BarrierModel *model = req->model;
  const BarrierProblem *bp = model->problem;
  const BarrierRowCopy *rc = bp->rowcopy;
  const SparseFactor *f = req->factor;
  const DenseColumns *dc = model->dense;
  const double *theta = barwork_theta(model->work);
  const int32_t n = bp->ncols, t = bp->rows;
  const int32_t E = dc != nullptr && dc->kind == 1 ? dc->nextra : 0;
  const int32_t *marks = dc != nullptr ? dc->colmark : nullptr;
  uint64_t work = 1, poll = kStopPollWork;
  if (dc == nullptr || dc->mode != 2) {
    if (k < t) {
      v[k] += theta[n + k];
      for (int64_t q = rc->rowbeg[k]; q < rc->rowbeg[k + 1]; ++q) {
        const int32_t j = rc->rowcol[q];
        if (marks != nullptr && marks[j] != 0) continue;
        // The entry of row k sits at p and the loops below take just the entries after it, so row
        // indices must ascend within a column for these to be the rows below the diagonal. With
        // theta 0.5, a value 2 at p and a 3 further down, g is 1, v[k] gains 2 and the lower row
        // gains 3.
        const int64_t p = rc->rowpos[q], end = bp->colend[j];
        if (bp->unitcol[j]) {
          const double g = theta[j];
          v[k] += g;
          for (int64_t r = p + 1; r < end; ++r) v[bp->rowind[r]] += g;
        } else {
          const double a = bp->colval[p], g = theta[j] * a;
          v[k] += a * g;
          for (int64_t r = p + 1; r < end; ++r) v[bp->rowind[r]] += bp->colval[r] * g;
        }
        work += uint64_t(end - p);
        if (work >= poll) {
          // Leaving here still adds the extra-row entries and charges the work done so far, but
          // the column is incomplete.
          if (team_stopped(req)) break;
          poll = work + kStopPollWork;
        }
      }
      if (E > 0)
        for (int64_t q = dc->drowbeg[k]; q < dc->drowbeg[k + 1]; ++q) v[t + dc->drowcol[q]] += dc->drowval[q];
    } else {
      // Eliminating a row with this pivot adds theta times the outer product of its column, which
      // is the product skipped above.
      v[k] += -1.0 / theta[dc->extracols[k - t]];
    }
  } else {
    const int32_t *perm = f->perm, *iperm = f->iperm;
    const int32_t i = perm[k];
    if (i < t) {
      v[k] += theta[n + i];
      for (int64_t q = rc->rowbeg[i]; q < rc->rowbeg[i + 1]; ++q) {
        const int32_t j = rc->rowcol[q];
        if (marks != nullptr && marks[j] != 0) continue;
        const int64_t p = rc->rowpos[q];
        const bool unit = bp->unitcol[j] != 0;
        const double g = unit ? theta[j] : theta[j] * bp->colval[p];
        v[k] += unit ? g : bp->colval[p] * g;
        // Under a permutation the entries after p need not lie below the diagonal, so the whole
        // column is scanned and filtered by position. A pair of rows is thus added once, by
        // whichever of the two comes first in the factor.
        for (int64_t r = bp->colbeg[j]; r < bp->colend[j]; ++r) {
          const int32_t pos = iperm[bp->rowind[r]];
          if (pos > k) v[pos] += unit ? g : bp->colval[r] * g;
        }
        work += uint64_t(bp->colend[j] - bp->colbeg[j]);
        if (work >= poll) {
          if (team_stopped(req)) break;
          poll = work + kStopPollWork;
        }
      }
      if (E > 0)
        for (int64_t q = dc->drowbeg[k]; q < dc->drowbeg[k + 1]; ++q) {
          const int32_t pos = iperm[t + dc->drowcol[q]];
          if (pos > k) v[pos] += dc->drowval[q];
        }
    } else {
      const int32_t c = dc->extracols[i - t];
      v[k] += -1.0 / theta[c];
      // An extra row placed ahead of rows of its column owns those entries; where the ordinary row
      // comes first, the branch above has added them.
      for (int64_t r = bp->colbeg[c]; r < bp->colend[c]; ++r) {
        const int32_t pos = iperm[bp->rowind[r]];
        if (pos > k) v[pos] += bp->colval[r];
      }
    }
  }
  detclock_charge(clk, work);
}

void baradat_row_work(const BarrierProblem *bp, double *w, const int32_t *marks, DetClock *clk) {
  for (int32_t j = 0; j < bp->ncols; ++j) {
    if (marks != nullptr && marks[j] != 0) continue;
    const int64_t kj = bp->colend[j] - bp->colbeg[j];
    // An entry pays for itself and the entries after it. A column of three adds 6, 4 and 2, in all
    // 12, which is the 3 * 4 that baradat_total_work counts for it.
    for (int64_t e = 0; e < kj; ++e) w[bp->rowind[bp->colbeg[j] + e]] += 2.0 * double(kj - e);
  }
  detclock_charge(clk, uint64_t(bp->nnz) + uint64_t(bp->ncols));
}

double baradat_total_work(const BarrierProblem *bp, const int32_t *marks, DetClock *clk) {
  double s = 0.0;
  for (int32_t j = 0; j < bp->ncols; ++j) {
    if (marks != nullptr && marks[j] != 0) continue;
    const double kj = double(bp->colend[j] - bp->colbeg[j]);
    s += kj * (kj + 1.0);
  }
  detclock_charge(clk, uint64_t(bp->ncols));
  return s;
}
