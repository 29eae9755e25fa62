// The cone barrier: a homogeneous primal-dual interior-point method in
// Nesterov-Todd scaling for problems whose quadratic constraints are second-
// order cones sum_t x_t^2 - x_h^2 <= 0 (head x_h >= 0, tails free), every
// other column non-negative without an upper bound. The driver, the
// iteration, its residuals and directions, and the algebra of the scaled
// space (scaling, Jordan products, start, step length).
//
// Vectors of the scaled space have n + m entries: the columns, then one
// slack per row; the slack of an equality row is held at 0. A column
// outside the cones without bounds is free: it has no barrier term and its
// dual slack stays 0; it enters the normal matrix with a weight theta set
// from the other entries' weights each iteration (as the barrier of LP and
// QP weighs its free columns), its scaled point is x / sqrt(theta) and its
// step is not limited.
#pragma once
#include <cstdint>

#include "zelvo.h"

struct BarrierModel;
struct BarrierProblem;
struct BarrierIterate;
struct DetClock;

// Cone-barrier work data, kept in the barrier work record.
struct SocpWork {
  int32_t n = 0, m = 0, ncones = 0;
  double *w = nullptr;       // n+m: squared scaling (ordinary), scaling vector (cones)
  double *lam = nullptr;     // n+m: scaled point
  double *ca = nullptr;      // per cone
  double *cb = nullptr;      // per cone
  double *cd = nullptr;      // per column: head scalar of the cone a head leads
  char *isfree = nullptr;    // per column, null without free columns
  int32_t nfree = 0;
  // Cone row patterns (rows in the model's current order) and row vectors.
  int64_t *patbeg = nullptr;   // ncones+1
  int32_t *patrow = nullptr;   // ascending rows per cone
  double *patval = nullptr;    // u on the pattern
  // Per row: the cones whose pattern holds it and the row's place there.
  int64_t *rowconebeg = nullptr;  // m+1
  int32_t *rowcone = nullptr;
  int64_t *rowconepos = nullptr;
  // Residuals and right-hand sides.
  double *rp = nullptr;   // m
  double *rd = nullptr;   // n+m
  double *wrd = nullptr;  // n+m
  double *rc = nullptr;   // n+m
  double rtk = 0.0, rg = 0.0;
  // Direction and its saved copy.
  double *dx = nullptr, *dz = nullptr;  // n+m, scaled space
  double *dy = nullptr;                 // m
  double dtau = 0.0, dkappa = 0.0;
  double *sdx = nullptr, *sdz = nullptr, *sdy = nullptr;
  double sdtau = 0.0, sdkappa = 0.0;
  double sigma = 0.5, beta = 0.1;
  int32_t homogeneous = 1;
  double ring[3][20];
  double minres[4];
  int64_t degree = 0;
  double *scratch = nullptr;  // m: gather of row vectors
  // Big cones: their term u u' - 2 d a_h a_h' stays out of the factor and
  // is added to every solve as a low-rank correction (Woodbury), from the
  // dense columns U (m each, two per big cone), Z = F^-1 U and the LU
  // factor of the capacitance C^-1 + U'Z.
  int32_t nbig = 0;
  int32_t *bigcone = nullptr;  // the big cones' indices
  char *isbig = nullptr;       // per cone
  char *headbig = nullptr;     // per column: head of a big cone
  double *U = nullptr, *Z = nullptr, *cap = nullptr, *cdiag = nullptr;
  int32_t *cappiv = nullptr;
  // Work vectors of the normal solve and of the direction, kept between
  // calls (9 and 7 vectors of the lengths below).
  double *solvebuf = nullptr, *dirbuf = nullptr;
  int64_t solvelen = 0, dirlen = 0;
};

// Whether entry k of the scaled space is a free column.
inline bool socpopt_isfree(const SocpWork *sw, int64_t k) {
  return sw->isfree != nullptr && k < sw->n && sw->isfree[k] != 0;
}
// Whether column j of bp is free in the cone iteration: outside the cones
// and without a lower bound (the cone form gives no column an upper bound).
bool socpopt_free_column(const BarrierProblem *bp, int32_t j);

int socpopt_opt(ZLVENV *env, ZLVLP *lp);
// The cone barrier on a problem the caller presolves: run(ctx) presolves
// lp, solves its presolved problem (socpopt_opt) and postsolves; a run that
// ends short is solved again by the retries the body names, and an optimum
// is checked in lp's terms. 0 or an error (a presolve verdict passes
// through as run returned it).
int socpopt_presolved_opt(ZLVENV *env, ZLVLP *lp, int (*run)(void *ctx), void *ctx);
// socpopt_opt for a cone form built from the caller's problem, whose point
// the builder maps back and checks in the caller's terms itself: an
// optimum of the cone form stands as the iteration ends it.
int socpopt_opt_cone_form(ZLVENV *env, ZLVLP *lp);
// The largest violation of lp's bounds, rows and quadratic constraints at
// x (n entries of lp's columns), a quadratic constraint's excess over its
// gradient's norm when that is above 1; act (m entries, may be null) gets
// A x.
double socpopt_max_violation(const ZLVLP *lp, const double *x, DetClock *clk,
                             double *act = nullptr);
struct LpData;
// Row i's interval [lo, hi] in d (an absent side at -1e20 or 1e20).
void socpopt_row_interval(const LpData *d, int32_t i, double *lo, double *hi);
// The solution on lp measured in lp's own terms: the largest violation of
// its bounds, rows and quadratic constraints; the largest entry of the
// Lagrangian's gradient with every multiplier (row duals, reduced costs,
// the quadratic constraints' multipliers read from their dual vectors) cut
// to its sign-correct part, over 1 + the largest entry of s (c + Q x); the
// multipliers' complementarity with their slacks over max(1, |objective|).
// Without duals only the primal side is measured.
struct SocpoptCheck {
  bool has_duals = false;
  double primal = 0.0, dual = 0.0, gap = 0.0, objective = 0.0;
};
// dj_keeps_vectors: the reduced costs hold the constraints' dual vectors
// (hidden 1140 on a mapped-back solution); they are taken out first.
SocpoptCheck socpopt_check_point(const ZLVLP *lp, DetClock *clk, bool dj_keeps_vectors = false);
// The number of dense columns the model carries as extra unknowns of its
// factored system (0 without).
int32_t socpopt_carried(const BarrierModel *model);
// The iteration's measures (objectives, gap, infeasibilities) with the
// complementarity of the cone form, tau kappa included: every cone member's
// x z counts. The shared measure leaves out the columns without a finite
// lower bound once some lower bound is nonzero, which keeps a cone head's
// term without the members' that offset it.
void socpopt_measures(ZLVENV *env, BarrierModel *model, int64_t k);
int socpopt_loop(ZLVENV *env, BarrierModel *model, int32_t resumed, double *objective,
                 int32_t *pfeas, int32_t *dfeas, int64_t *itcnt);
void socpopt_copy_solution(const BarrierProblem *bp, const BarrierIterate *it, double *x,
                           double *slack, double *dj, double *pi, DetClock *clk);
// Direction 0: from the solution scale to the homogeneous scale (times
// tau); 1: back (divided by tau).
void socpopt_scale_iterate(BarrierModel *model, int direction, DetClock *clk);
int socpopt_work_new(ZLVENV *env, BarrierModel *model);
// The scaling of the iterate's x and z from scratch (a resumed run).
int socpopt_rescale_from_iterate(ZLVENV *env, BarrierModel *model);
// Whether the problem is in the form the cone iteration takes: every
// quadratic constraint sum_t x_t^2 - x_h^2 <= 0 over distinct columns, tails
// free, heads in [0, inf), all other columns in [0, inf) or free, no
// ranged rows and no quadratic objective.
bool socpopt_in_cone_form(const ZLVLP *lp);
void socpopt_work_free(ZLVENV *env, SocpWork **slot);

// ---- residuals and directions ----
int socpopt_residuals(ZLVENV *env, BarrierModel *model);
int socpopt_centring_rhs(ZLVENV *env, BarrierModel *model, int corrector, double mu);
int socpopt_direction(ZLVENV *env, BarrierModel *model);
int socpopt_normal_solve(ZLVENV *env, BarrierModel *model, double *x, double *y, const double *h,
                         const double *g);
// lam^-1 o r; 0 on equality-row slacks and on the free columns (free, may
// be null).
void socpopt_jordan_divide(const BarrierProblem *bp, const char *free, const double *lam,
                           const double *r, double *out, DetClock *clk);
double socpopt_dot(int64_t len, const double *u, const double *v, DetClock *clk);
int socpopt_solve_level(ZLVENV *env);

// ---- the scaled space ----
void socpopt_apply_scaling(const BarrierProblem *bp, const SocpWork *sw, const double *v,
                           double *out, DetClock *clk);
// As socpopt_apply_scaling, but the ordinary columns flagged 1 in carried
// (per column, null for none: the carried dense columns) are left unwritten.
void socpopt_apply_scaling_skip(const BarrierProblem *bp, const SocpWork *sw, const double *v,
                                double *out, const int32_t *carried, DetClock *clk);
void socpopt_apply_inverse_scaling(const BarrierProblem *bp, const SocpWork *sw, const double *v,
                                   double *out, DetClock *clk);
void socpopt_cone_scale_product(double a, double b, const double *w, int64_t cnt,
                                const int32_t *members, const double *v, double *out,
                                DetClock *clk);
double socpopt_cone_jdot(int64_t cnt, const int32_t *members, const double *u, const double *v,
                         DetClock *clk);
void socpopt_jordan_product(const BarrierProblem *bp, const double *u, const double *v,
                            double *out, DetClock *clk);
void socpopt_start(const BarrierProblem *bp, SocpWork *sw, BarrierIterate *it, DetClock *clk);
int socpopt_cone_patterns(ZLVENV *env, BarrierModel *model);
void socpopt_cone_vectors(ZLVENV *env, BarrierModel *model);
int socpopt_update_scaling(ZLVENV *env, BarrierModel *model, const double *xt, const double *zt);
void socpopt_max_step(const BarrierProblem *bp, const BarrierIterate *it, const SocpWork *sw,
                      double *alpha, DetClock *clk);
void socpopt_neighbourhood_search(BarrierModel *model, double *alpha, DetClock *clk);
// x = W*lam and z = W^-1*lam into the iterate.
void socpopt_rebuild_point(BarrierModel *model, DetClock *clk);
// Solves with the normal matrix: the factor and the big cones' correction
// (out may equal in).
int socpopt_msolve(ZLVENV *env, BarrierModel *model, double *out, const double *in);
// After each factorisation: the big cones' correction for the solves.
int socpopt_big_cones_setup(ZLVENV *env, BarrierModel *model);
// The exact product M*p of the scaled normal matrix, term by term as the
// factor assembles it, from the cone row vectors of the current iterate
// (p, out: m entries).
void socpopt_normal_product(ZLVENV *env, BarrierModel *model, const double *p, double *out);
