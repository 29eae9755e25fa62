// Normal-equations primal-dual predictor-corrector barrier for linear
// programs with rows: the driver around the iteration, the iteration with
// its correction schedule, refinement and termination test, and the
// residual, step, right-hand-side and homogeneous tau kernels.
#pragma once
#include <cstdint>

#include "zelvo.h"

struct BarrierModel;
struct BarrierProblem;
struct BarrierIterate;
struct BarrierWork;
struct BarTask;
struct DetClock;

// Outputs of a barrier run, each sized for the problem's working columns
// (x, dj) or rows (slack, pi). Slacks are the row slack variables x[n+i];
// pi and dj are in minimisation form.
struct BarrierOutput {
  double *x = nullptr;
  double *slack = nullptr;
  double *dj = nullptr;
  double *pi = nullptr;
  double objval = 0.0;
  int32_t pfeas = 0;
  int32_t dfeas = 0;
  int32_t solstat = 0;   // 1 when the four vectors were written
  int64_t itcnt = 0;
  int32_t nearfeasible = 0;  // small primal and dual residuals reached
  // Activity indicators for the crossover, when given: the lower and upper
  // bound of each working column and each row's slack; indvalid is 1 when
  // the normal-equations barrier wrote them.
  double *ind_col = nullptr;
  double *ind_upper = nullptr;
  double *ind_row = nullptr;
  int32_t indvalid = 0;
};

int barpdpc_driver(ZLVENV *env, ZLVLP *lp, BarrierModel *model, double *x, double *slack,
                   double *dj, double *pi, double *objval, int32_t *pfeas, int32_t *dfeas,
                   int32_t *solstat, int64_t *itcnt, int32_t *quality, int32_t *indvalid,
                   double *ind_col, double *ind_upper, double *ind_row);
int barpdpc_loop(ZLVENV *env, BarrierModel *model, int32_t reused, double *objval,
                 int32_t *pfeas, int32_t *dfeas, int64_t *itcnt, int32_t *quality,
                 int32_t *permuted);
// Whether the iterate meets the primal feasibility tolerance on the problem
// unscaled: every row residual against the largest of 1, |b_i| and the
// terms |a_ij x_j| of the row, and every upper-bound residual against
// max(1, |u_j|). permuted: rows in the factor's order.
// Returns 0 with *feasible set, or 1001.
int barpdpc_unscaled_feasible(ZLVENV *env, BarrierModel *model, int32_t permuted, bool *feasible);

// Whether the duality gap of the iterate is within 50 times the convergence
// tolerance relative to the objective value with its constant (1e-6 at the
// default tolerance, the accuracy an optimal objective claims).
bool barpdpc_objective_accurate(ZLVENV *env, const BarrierModel *model);

int barpdpc_terminate(ZLVENV *env, BarrierModel *model, double *out_compl, int64_t pairs,
                      int64_t iter, double *out_pinf, double *out_obj, int64_t iter0,
                      int64_t *first_iter, double *best_measure, int64_t minit);
void barpdpc_residuals(ZLVENV *env, BarrierModel *model);
// Residuals over columns [c0, c1) and rows [r0, r1) with their six measures
// (pinf, pinfmax, dinf, dinfmax, uinf, uinfmax) into out.
void barpdpc_residual_range(const BarrierProblem *bp, const BarrierIterate *it, BarrierWork *w,
                            int32_t c0, int32_t c1, int32_t r0, int32_t r1, double *out,
                            int64_t *work);
void barpdpc_residual_task(BarTask *t);
void barpdpc_iterate_norms(ZLVENV *env, const BarrierProblem *bp, BarrierIterate *it);
double barpdpc_step_quality(const BarrierProblem *bp, const BarrierIterate *it, double step_p,
                            double step_d);
void barpdpc_keep_direction(ZLVENV *env, const BarrierProblem *bp, BarrierWork *w, int64_t k,
                            int64_t vars, int32_t save, double alpha_p, double alpha_d,
                            double quality);
void barpdpc_take_step(ZLVENV *env, const BarrierProblem *bp, BarrierIterate *it,
                       BarrierWork *w, double alpha_p, double alpha_d);
// Step lengths of a damped step (after a refinement that did not lower the
// residual): from the infeasibilities P0, U0, D0 before the step (ap, ad)
// and those after it, held in the iterate, the lengths (*fp, *fd) that keep
// their growth within bounds; (ap, ad) when nothing grew past them.
void barpdpc_damped_steps(const BarrierProblem *bp, const BarrierIterate *it, double P0, double U0,
                          double D0, double ap, double ad, double *fp, double *fd);
void barpdpc_rhs_x(ZLVENV *env, BarrierModel *model, double *rhs_x);
void barpdpc_predictor_rhs(ZLVENV *env, BarrierModel *model, double *rhs_x, double *rhs_y);
void barpdpc_add_centring(ZLVENV *env, BarrierModel *model, double target);
int barpdpc_corrector_solve(ZLVENV *env, BarrierModel *model, int64_t k, double target);
void barpdpc_tau_rhs(ZLVENV *env, BarrierModel *model, double *tau_rhs_x);
double barpdpc_tau_step(BarrierModel *model, int64_t k, DetClock *clk, double target);
void barpdpc_tau_update(BarrierModel *model, DetClock *clk, double t);
void barpdpc_tau_update_range(const BarrierProblem *bp, const BarrierIterate *it, BarrierWork *w,
                              int32_t c0, int32_t c1, int32_t r0, int32_t r1, double t,
                              int64_t *work);
void barpdpc_mark_range_rows(BarrierModel *model, char letter, DetClock *clk);
double barpdpc_scale_iterate(BarrierModel *model, int mode, DetClock *clk);
void barpdpc_invert_perm(ZLVENV *env, const int32_t *perm, int32_t count, int32_t *inv);
void barpdpc_copy_results(const BarrierProblem *bp, const BarrierIterate *it, double *x_out,
                          double *slack_out, double *dj_out, double *pi_out, int32_t *available,
                          DetClock *clk);
