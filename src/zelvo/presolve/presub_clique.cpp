// Clique coefficient strengthening of the mixed-integer presolve.
#include <cmath>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/presolve/presolve.h"
#include "zelvo/presolve/presub.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

// Writes value into the column-wise entry (row, col); a zero value takes
// the entry out of the column.
void set_column_entry(PresolveState *ps, int32_t row, int32_t col, double value) {
  const int64_t e = ps->col_end[col];
  int64_t k = ps->col_start[col];
  while (k < e && ps->col_rowidx[k] != row) ++k;
  if (k == e) return;
  if (value != 0.0) {
    ps->col_value[k] = value;
    return;
  }
  for (int64_t t = k + 1; t < e; ++t) {
    ps->col_rowidx[t - 1] = ps->col_rowidx[t];
    ps->col_value[t - 1] = ps->col_value[t];
  }
  --ps->col_end[col];
  --ps->col_count0[col];
  if (ps->col_count[col] > 0) --ps->col_count[col];
}

struct CliqueWork {
  PresolveState *ps;
  DetClock *clock;
  double *A;     // per row: rise of the <= activity when a clique literal switches
  double *P;     // per row: rise of the minimum when no clique literal switches
  int32_t *side; // per column: -1, 0 the column itself, 1 its complement
  // Rows whose A or P the current side changed (flag per row), so that
  // all are reset even when their entry left a clique column.
  int32_t *touched;
  uint8_t *is_touched;
  int32_t n_touched;
};

void touch(CliqueWork &w, int32_t r) {
  if (w.is_touched[r]) return;
  w.is_touched[r] = 1;
  w.touched[w.n_touched++] = r;
}

// Row r (t = 1 for <=, -1 for >=) holds with room to spare unless a
// literal of the clique switches: its clique coefficients and right-hand
// side come down by that room.
void strengthen_row(CliqueWork &w, int32_t r, double t, double M) {
  PresolveState *ps = w.ps;
  double v = M, squares = 0;
  const int64_t b = ps->row_start[r], e = ps->row_end[r];
  for (int64_t k = b; k < e; ++k) {
    const double c = t * ps->row_value[k];
    const int32_t sd = w.side[ps->row_colidx[k]];
    squares += c * c;
    if (sd == 0 && c > 0) v -= c;
    if (sd == 1 && c < 0) v += c;
  }
  const double X = std::fmin(std::fmax(0.01 * std::sqrt(squares), 1.0), 10000.0);
  const double Y = t * ps->rhs[r] - v;
  ps->rhs[r] -= t * Y;
  for (int64_t k = b; k < e; ++k) {
    const int32_t j = ps->row_colidx[k];
    const double c = t * ps->row_value[k];
    const int32_t sd = w.side[j];
    double nc;
    if (sd == 0 && c > 0) {
      nc = c - Y;
      if (nc < 1e-10 * X) nc = 0;
    } else if (sd == 1 && c < 0) {
      nc = c + Y;
      ps->rhs[r] += t * Y;
      if (nc > -1e-10 * X) {
        ps->rhs[r] -= t * nc;
        nc = 0;
      }
    } else {
      continue;
    }
    ++ps->coefs_modified;
    ps->row_value[k] = t * nc;
    set_column_entry(ps, r, j, t * nc);
  }
  detclock_charge(w.clock, 4 * uint64_t(e - b));
  w.A[r] = -1e75;
  presub_refresh_row(ps, r, w.clock);
  presolve_mark_changed(ps, r, 0, 0, w.clock);
}

// One side of row i (s = 1 its <= side, -1 its >= side, slack d). Returns
// the work measured.
double clique_side(CliqueWork &w, int32_t i, double s, double d) {
  PresolveState *ps = w.ps;
  const double tol = ps->feas_tol;
  const int64_t b = ps->row_start[i], e = ps->row_end[i];
  double measure = 0;
  int32_t nk = 0;
  bool all_in = true;
  for (int64_t k = b; k < e; ++k) {
    const int32_t j = ps->row_colidx[k];
    const double a = ps->row_value[k];
    if (ps->col_count0[j] > 0 && ps->ctype[j] == 'B' && ps->lb[j] == 0.0 && ps->ub[j] == 1.0 &&
        std::fabs(a) > d - tol) {
      w.side[j] = s * a > 0 ? 0 : 1;
      ++nk;
    } else {
      all_in = false;
    }
  }
  if (nk >= 2) {
    bool clique_row = ps->sense[i] != 'E' && all_in;
    for (int64_t k = b; k < e; ++k) {
      const int32_t j = ps->row_colidx[k];
      const int32_t sd = w.side[j];
      if (sd < 0) continue;
      measure += double(ps->col_end[j] - ps->col_start[j]);
      int64_t q = ps->col_start[j];
      while (q < ps->col_end[j]) {
        const int32_t r = ps->col_rowidx[q];
        const RowActivity &act = ps->activity[r];
        if (r == i || ps->row_count[r] <= 0 || act.min_inf != 0 || act.max_inf != 0 ||
            ps->sense[r] == 'E') {
          ++q;
          continue;
        }
        const double t = ps->sense[r] == 'G' ? -1.0 : 1.0;
        const double bv = t * ps->col_value[q];
        touch(w, r);
        if (sd == 0 && bv > 0) w.A[r] += bv;
        if (sd == 1 && bv < 0) w.A[r] -= bv;
        const double M = t > 0 ? act.max : -act.min;
        const double m = t > 0 ? act.min : -act.max;
        if (clique_row) {
          if (sd == 1 && bv > 0) w.P[r] += bv;
          if (sd == 0 && bv < 0) w.P[r] -= bv;
          if (t * ps->rhs[r] + 100 * tol < m + w.P[r]) {
            // r needs a literal of the clique to switch: the clique row
            // holds with equality.
            ps->sense[i] = 'E';
            clique_row = false;
          }
        }
        if (t * ps->rhs[r] + w.A[r] - M > 100 * tol && ps->row_count[r] > 1) {
          strengthen_row(w, r, t, M);
          // The entry of j in r may have left the column.
          if (q < ps->col_end[j] && ps->col_rowidx[q] == r) ++q;
          continue;
        }
        ++q;
      }
    }
  }
  // Reset the sides and the per-row sums of the rows this side touched.
  for (int64_t k = b; k < e; ++k) w.side[ps->row_colidx[k]] = -1;
  for (int32_t t = 0; t < w.n_touched; ++t) {
    const int32_t r = w.touched[t];
    w.A[r] = w.P[r] = 0;
    w.is_touched[r] = 0;
  }
  measure += double(w.n_touched);
  w.n_touched = 0;
  measure += double(e - b);
  return measure;
}

}  // namespace

int presub_clique_coefficients(ZLVENV *env, PresolveState *ps) {
  const int32_t m = ps->nrows, n = ps->ncols;
  if (m <= 0 || n <= 0 || ps->ctype == nullptr || ps->row_int_count == nullptr) return 0;
  DetClock *clock = env != nullptr ? detmt_env_clock(env) : detmt_dummy_clock();
  CliqueWork w{ps, clock, nullptr, nullptr, nullptr, nullptr, nullptr, 0};
  w.A = static_cast<double *>(zlvsys_calloc(env->allocator, size_t(m), sizeof(double)));
  w.P = static_cast<double *>(zlvsys_calloc(env->allocator, size_t(m), sizeof(double)));
  w.side = static_cast<int32_t *>(zlvsys_malloc(env->allocator, size_t(n) * sizeof(int32_t)));
  w.touched = static_cast<int32_t *>(zlvsys_malloc(env->allocator, size_t(m) * sizeof(int32_t)));
  w.is_touched = static_cast<uint8_t *>(zlvsys_calloc(env->allocator, size_t(m), 1));
  int status = 0;
  if (w.A == nullptr || w.P == nullptr || w.side == nullptr || w.touched == nullptr ||
      w.is_touched == nullptr) {
    status = 1001;
  } else {
    for (int32_t j = 0; j < n; ++j) w.side[j] = -1;
    double nnz = 0;
    for (int32_t j = 0; j < n; ++j)
      if (ps->col_count0[j] > 0) nnz += ps->col_count0[j];
    const double budget = (zlvparams_int_or(env, 1159, 0) & 2) != 0
                              ? 1e75
                              : 100.0 * (double(n) + nnz) + 100000.0;
    double measure = 0;
    const double tol = ps->feas_tol;
    for (int32_t i = 0; i < m && measure < budget; ++i) {
      if (ps->row_count[i] <= 1 || ps->row_int_count[i] <= 1) continue;
      const char sn = ps->sense[i];
      if (sn == 'L' || sn == 'E') {
        const RowActivity &act = ps->activity[i];
        if (act.min_inf != 0 || act.max_inf != 0) continue;
        const double d = ps->rhs[i] - act.min;
        if (d >= 3 * tol) measure += clique_side(w, i, 1.0, d);
      }
      if (sn == 'G' || sn == 'E') {
        const RowActivity &act = ps->activity[i];
        if (act.min_inf != 0 || act.max_inf != 0) continue;
        const double d = act.max - ps->rhs[i];
        if (d >= 3 * tol) measure += clique_side(w, i, -1.0, d);
      }
    }
    detclock_charge(clock, uint64_t(measure) + uint64_t(m));
  }
  if (w.A != nullptr) zlvsys_free(env->allocator, &w.A);
  if (w.P != nullptr) zlvsys_free(env->allocator, &w.P);
  if (w.side != nullptr) zlvsys_free(env->allocator, &w.side);
  if (w.touched != nullptr) zlvsys_free(env->allocator, &w.touched);
  if (w.is_touched != nullptr) zlvsys_free(env->allocator, &w.is_touched);
  return status;
}
