// The QP simplex: the driver, its main loop on the KKT problem of a QP,
// the starting basis, the solution transfer and the bounds of the KKT
// problem kept in step with the QP.
#pragma once
#include <cstdint>

#include "zelvo.h"

struct TimerRecord;

// Copies the QP's column bounds onto the KKT problem's x columns and the
// bounds of each range column onto the slack of its own row, then repairs
// the statuses of a stored KKT basis against the new bounds.
void qpsplx_sync_bounds(ZLVENV *env, ZLVLP *qp);
// The bound repair of a nonbasic primal status against the bounds l, u:
// free gives 3, 0 at an infinite lower bound 2, 2 at an infinite upper
// bound 0, and 3 the finite bound (0 first). A basic status stays.
int32_t qpsplx_bound_repair(int32_t status, double l, double u);

// Solves a convex QP by the primal (method 1) or the dual (method 2) QP
// simplex, presolving it first when asked. network_start has the primal
// method's starting LP solved by the network simplex.
// 0 (the problem's status tells the outcome) or an error code; a code
// already printed travels negated.
int qpsplx_opt(ZLVENV *env, ZLVLP *qp, TimerRecord *timer, int32_t method, int32_t network_start);
// As qpsplx_opt, with the Markowitz tolerance carried from run to run:
// a positive *markowitz starts the run in place of the parameters'
// threshold, and *markowitz receives the threshold the run ended with.
// Null gives qpsplx_opt.
int qpsplx_opt_carry(ZLVENV *env, ZLVLP *qp, TimerRecord *timer, int32_t method, int32_t network_start,
                     double *markowitz);

// Runs the QP simplex on the KKT problem of qp and, on success, stores the
// solution and basis on qp. The counters start the solution record's
// iteration counts; *markowitz is the Markowitz tolerance of the
// factorisation (it receives the threshold the run ended with). aborted
// nonzero makes no iteration and sets status 13. The starting basis is
// qpsplx_start_basis's under ZLV_PARAM_ADVIND, with network_start. A
// barrier point the QP holds without a basis (ZLV_PARAM_ADVIND on) is
// crossed over at the start of the first pass, on the scaled KKT problem
// with its fixed columns out (qpbuild_basis_prepared, qpcross_run), and
// its basis starts the run; a crossover stopped by a limit leaves the
// barrier point as the solution. timer drives the
// elapsed-time lines; extended nonzero starts the factor in extended
// precision. Iterations: pricing over the size table's candidates, the
// phase test, perturbations and shifts, the progress monitor, the objective
// limits, and the resumptions after perturbations are taken back (a limit
// stop among them), after at most two tolerance tightenings and after one
// reinclusion of dropped variables. 0 when a status was reached (qp->solstat / kkt->solstat),
// 1256 for a singular basis, or an error code.
int qpsplx_loop(ZLVENV *env, ZLVLP *qp, ZLVLP *kkt, int64_t iterations, int64_t phase_one,
                int64_t third, TimerRecord *timer, double *markowitz, int32_t aborted,
                int32_t method, int32_t network_start, int32_t extended);

// Mode 0 writes the statuses of the KKT problem's primal variables into
// the QP's basis record (an equality row's upper status as 0; the
// record's values go); mode 1 writes them and closes the open pair of the
// KKT basis; mode 2 and above only close it: the open pair's reduced cost
// becomes nonbasic at zero and the reduced cost of the highest primal
// variable with neither member basic takes its basis position (the KKT
// factor is discarded). 0, 1001, or 1009 without a KKT basis.
// Values of every column of the KKT problem kkt at its stored basis, in the
// caller's units (a scaled column's stored value over its scale factor):
// basic columns at their basic values, nonbasic primal columns at the
// stored bound of their status (0 at an infinite bound or when free),
// nonbasic reduced costs 0. values holds the KKT problem's column count.
// 0; 1009 without a KKT layout; 1217 without statuses, head and values.
int qpsplx_kkt_values(const ZLVLP *kkt, double *values);
int qpsplx_copy_basis(ZLVENV *env, ZLVLP *qp, int32_t mode);
int qpsplx_copy_basis_only(ZLVENV *env, ZLVLP *qp);
int qpsplx_close_pair(ZLVENV *env, ZLVLP *qp);

// Starting basis of the KKT problem of qp, always complementary with the
// row duals basic. With advanced nonzero a QP simplex basis the KKT
// problem holds is kept when it is complementary; otherwise the primal
// method (method code of the KKT solution record) takes the "qstart" LP's
// basis (solved by the network simplex when network is 1) when advanced
// is 0 or the QP has no basis; then the QP's basis mapped over when
// advanced is nonzero, else the KKT problem's basis record; else the
// crash. Nonbasic primal statuses fit the KKT bounds; the head, position
// map and checkpoint follow. 0 or 1009.
int qpsplx_start_basis(ZLVENV *env, ZLVLP *qp, ZLVLP *kkt, int32_t advanced, int32_t network);

// The reduced costs of the quadratic columns of a postsolved start in the
// problem's sense, d = c + Qx - A'pi, from its x and pi (the replay of the
// linear reductions leaves the Q term out). Unscaled data.
void qpsplx_postsolve_dj(ZLVENV *env, const ZLVLP *lp, const double *x, const double *pi,
                         double *dj);
