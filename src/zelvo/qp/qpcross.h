// Crossover of a barrier point of a QP to a complementary basis of its KKT
// problem: the measures that judge a crossover basis (basis-position
// limits, relative primal residual, 2-norm, largest infeasibilities) and
// the bounded ratio test of a crossover step.
//
// KKT indices: j < P primal (QP columns, then one logical per row),
// P <= j < K row duals, j >= K the reduced cost of primal j - K (P and K
// from the KKT layout). The partner of a primal variable is its reduced
// cost and the other way round.
#pragma once
#include <cstdint>

#include "zelvo.h"

struct DetClock;
struct DenseIndexedVec;
struct QpRatioTest;
struct TimerRecord;

// Limits of basis positions first..last (inclusive) into the solution
// record: free for a primal whose reduced cost is dropped (kind 32); the
// sign its bound asks for on the reduced cost of the open pair's variable
// and on that of a primal variable with distinct working bounds that has
// no superbasic entry of its own; otherwise the working bounds.
void mqputil_position_limits(ZLVLP *kkt, int32_t first, int32_t last, DetClock *clock);
// ||r|| / ||rhs|| (||r|| when ||rhs|| <= 1) of r = rhs - A x over the
// working right-hand sides, with x the basic values, the working bounds of
// the nonbasic variables and the superbasic list's values. 0, 1001 or 1009
// for a problem without a state or solution record.
int mqputil_primal_residual(ZLVENV *env, ZLVLP *kkt, double *result);
// 2-norm by a scaled sum of squares (no overflow for large values).
double mqputil_norm2(int64_t count, const double *values, DetClock *clock);
// Largest primal infeasibility of a basic primal variable against its
// working bounds and largest dual infeasibility of a basic reduced cost
// against the bound its primal variable (with distinct bounds) sits at;
// violations at most tolerance do not count.
void mqputil_max_infeas(ZLVENV *env, ZLVLP *kkt, double *primal, double *dual, double tolerance);

// Bounded ratio test of a crossover step of the entering variable, whose
// FTRAN is spike (indexed by basis position). direction -1, +1, or 0 (the
// routine chooses from the open pair). partner_value: the value of the
// entering variable's partner for the objective change of the step;
// max_step: the distance the entering variable may move by itself (1e75 or
// more: none). Results in the record. 0, 2 (no finite step) or 9003 (no
// acceptable pivot).
int qpcross_ratio_test(double partner_value, double max_step, ZLVENV *env, QpRatioTest *record,
                       ZLVLP *kkt, int32_t direction, const DenseIndexedVec *spike, int32_t entering);

// Starting statuses of the KKT problem's P primal variables from a barrier
// point of the QP (x, pi, dj in the user's scaling, over its columns and
// rows): a variable whose distance to its nearer bound exceeds the
// tolerance and is at least the magnitude of its reduced cost is basic
// (1), a free one too; the others sit at the nearer bound (0 or 2). 0,
// 1001, or 1009 for a KKT problem that does not belong to qp.
int qpcross_start_statuses(ZLVENV *env, ZLVLP *qp, ZLVLP *kkt, const double *x, const double *pi,
                           const double *dj, int32_t *status);
// Crossover of the barrier point stored on a convex QP to an optimal basis:
// the QP simplex (method 1 primal, 2 dual) runs on the KKT problem from the
// statuses above; a singular start prints the crossover warning and the
// run starts from the ordinary starting basis instead. 0 (the problem's
// status tells the outcome), 1217 without a solution, 1292 for another
// method, or an error of the run.
int qpcross_opt(ZLVENV *env, ZLVLP *qp, TimerRecord *timer, int32_t method);
