// The augmented-system barrier: a primal-dual predictor-corrector iteration
// whose directions come from the KKT matrix
//   K = [[Dx - sense*Q, A'], [A, Dy]]
// factored as LDL' (qldl.h). It serves QPs whose Q is not a diagonal vector,
// QPs whose convexity is not confirmed under the first-order optimality
// target, and every problem when hidden parameter 3027 is 0.
//
// Notation: m rows, n working columns (structural, then range columns),
// c = n + m; the slack of row i is entry n+i; g_i = +1 'L', -1 'G', 0 'E'.
#pragma once
#include <cstdint>

#include "zelvo.h"

struct DetClock;
struct QLdlFactor;

struct NbdIterate {
  double *x = nullptr;  // c: columns, then row slacks
  double *y = nullptr;  // m: row duals
  double *z = nullptr;  // c: lower-bound duals, then the slack duals
  double *w = nullptr;  // n used: upper slacks u - x
  double *s = nullptr;  // n used: upper-bound duals
};

struct NbdWork {
  double *dx = nullptr, *dy = nullptr, *dz = nullptr, *dw = nullptr, *ds = nullptr;
  double *rp = nullptr;    // m: b - A x - g x_slack
  double *rd = nullptr;    // c: dual residual
  double *cl = nullptr;    // c: complementarity right-hand side, lower and slack pairs
  double *cu = nullptr;    // n used: upper pairs
  int64_t *at_start = nullptr;  // m+1: row-wise copy of A
  int32_t *at_col = nullptr;
  double *at_val = nullptr;
  int64_t at_nnz = 0;
  double *diag = nullptr;  // c: the diagonal D handed to the factorisation
  int32_t *qcol = nullptr; // c: 1 for a column holding a Q entry
  double reg_p = 0.0, reg_e = 0.0;
  int64_t itlim = 0;
  double tol = 1e-8, objrng = 1e20;
  double xnorm = 0, ynorm = 0, znorm = 0, rpnorm = 0, rdnorm = 0;
  double alpha_p = 0, alpha_d = 0;
  double ring[4][20];
  double *saved_dx = nullptr, *saved_dy = nullptr, *saved_dz = nullptr, *saved_dw = nullptr,
         *saved_ds = nullptr;
  double saved_alpha_p = 0, saved_alpha_d = 0, saved_merit = 0;
  int64_t ncorr = -1;
  int64_t nadjusted = 0;
  // Refactorisations of the inertia correction: the most in one iteration,
  // and over the run.
  int32_t inertia_refactors_max = 0;
  int64_t inertia_refactors = 0;
  double *block = nullptr;  // the one allocation all vectors live in
};

// ---- Storage and row marks ---------------------------------------------------------

int nbd_work_new(ZLVENV *env, NbdIterate *it, NbdWork *w, int32_t m, int32_t n);
void nbd_work_free(ZLVENV *env, NbdIterate *it, NbdWork *w);
void nbd_mark_range_rows(ZLVLP *lp, char letter, DetClock *clock);
// The row-wise copy of A over all working columns into the work record
// (at_start allocated by nbd_work_new); 0 or 1001.
int nbd_row_copy(ZLVENV *env, ZLVLP *lp, NbdWork *w);

// ---- Products and vector kernels ---------------------------------------------------

void nbd_amul(ZLVLP *lp, const double *v, double *r, DetClock *clock);
void nbd_amul_cols(ZLVLP *lp, const double *v, double *r, DetClock *clock);
void nbd_atmul(ZLVLP *lp, const double *v, double *r, DetClock *clock);
void nbd_sub_qmul(ZLVLP *lp, const double *v, double *r, DetClock *clock);
void nbd_augmul(ZLVLP *lp, const NbdWork *w, const double *v, double *r, DetClock *clock);
double nbd_vec_norm1(int64_t len, const double *v);
double nbd_vec_dot(int64_t len, const double *a, const double *b);
void nbd_vec_axpy(int64_t len, const double *a, const double *b, double *out, double alpha);

// ---- Iteration services --------------------------------------------------------------

double nbd_complementarity(ZLVLP *lp, const NbdIterate *it, const NbdWork *w, DetClock *clock,
                           double ap, double ad);
int nbd_barrier_diag(ZLVENV *env, ZLVLP *lp, const NbdIterate *it, NbdWork *w);
void nbd_compl_rhs(ZLVLP *lp, const NbdIterate *it, NbdWork *w, int corrector, DetClock *clock,
                   double t);
int nbd_direction(ZLVENV *env, ZLVLP *lp, const NbdIterate *it, NbdWork *w, QLdlFactor *f,
                  int mode, int proximal);
void nbd_step_lengths(ZLVENV *env, ZLVLP *lp, const NbdIterate *it, NbdWork *w);

// Whether the problem carries a quadratic objective block.
bool nbd_has_q(const ZLVLP *lp);

// A column whose bounds are within 1e-10 of each other is held at their
// midpoint: its direction is zero, its bound pairs take no step, and its
// reduced cost is what the dual residual leaves (the pair products, with
// zero duals and zero width, would give 0/0 in the diagonal and the
// right-hand side). Its diagonal entry pins the column in the factor.
inline bool nbd_is_fixed(const double *lb, const double *ub, int32_t j) {
  return lb[j] > -1e20 && ub[j] < 1e20 && ub[j] - lb[j] <= 1e-10;
}
constexpr double kNbdFixedDiag = -1e20;

// ---- The loop -------------------------------------------------------------------------

// x (n), slack (m), dj (n), pi (m) receive the last iterate; objval its
// objective. Convergence is reported as 24. has_solution is 1 when the
// outputs were written.
int nbd_loop(ZLVENV *env, ZLVLP *lp, double *x, double *slack, double *dj, double *pi,
             double *objval, int32_t *primal_reached, int32_t *dual_reached,
             int32_t *has_solution, int64_t *iterations, int32_t *both_reached);

// Counters of the last nbd_loop run on the calling thread, kept for
// diagnostics: the inertia correction's refactorisations.
struct NbdRunCounters {
  int64_t iterations = 0;
  int32_t inertia_refactors_max = 0;
  int64_t inertia_refactors = 0;
};
NbdRunCounters nbd_last_run_counters();
