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

// Counters of a crossover run: pushes and exchanges of primal variables
// and of reduced costs.
struct QpCrossCounts {
  int64_t primal_push;
  int64_t primal_exchange;
  int64_t dual_push;
  int64_t dual_exchange;
};

// Crossover starting basis of the KKT problem kkt of the QP qp from the
// barrier point x, pi, dj (user's scaling). Each primal variable scores
// its distance inside its bounds over the magnitude of its reduced cost.
// When Q has at least as many quadratic columns as there are rows, the
// columns with a significant part of Q (a diagonal entry, or a pivot of
// the factor of sense·Q, of at least 1e-13 times the largest) among the
// leading entries of the score order are basic with the leading logicals
// when their columns span the rows (the marked columns of all scores once
// more when few score below 0.001); otherwise the leading variables
// scoring at least 1 are completed to a basis by a crash. The other
// primal variables have their reduced cost basic; every row dual is
// basic. The basis is factorised, nonbasic primal variables are placed at
// a bound or kept superbasic with their barrier values (listed in the
// primal superbasic list with the nonbasic reduced costs above EPRHS),
// and the basis must reproduce the barrier point (change, infeasibilities
// and primal residual at most 1). A singular or poor basis is replaced
// once by the logical basis. Small infeasibilities left are absorbed by
// shifting working bounds and stationarity right-hand sides. A node's
// copy of the QP (type 9) prints no warnings. 0, 1001, 1009, 1256, 9001,
// 9022 or an error.
int qpbuild_basis(ZLVENV *env, ZLVLP *qp, ZLVLP *kkt, const double *x, const double *pi, const double *dj);
// qpbuild_basis on a KKT problem whose QP simplex state, solution record
// and factor the caller has prepared (the QP simplex pass, after scaling
// and taking the fixed columns out): the barrier point is taken into the
// KKT problem's scale, the working data come from its bounds and
// right-hand side, and the shifts go into its simplex work record.
int qpbuild_basis_prepared(ZLVENV *env, ZLVLP *qp, ZLVLP *kkt, const double *x, const double *pi,
                           const double *dj);
// Removes the superbasic entries of the KKT problem left by qpbuild_basis
// one by one: each is pushed to a bound (or to 0 for a reduced cost) or
// exchanged into the basis, and a complementary pair opened by an
// exchange is closed by restoring pivots (at most 200 per entry; an entry
// that cannot be removed is given up and stays superbasic). Ends with a
// factorised basis, every working bound and right-hand side restored from
// the KKT problem, and nonbasic primal statuses fitting their bounds.
// *aborted is 1 when a limit or termination stopped it (the KKT status
// holds the code). 0, 1256 (singular: the caller starts afresh), or an
// error. The run's pushes and exchanges are added to the counters of the
// KKT problem's solution record (qpbuild_basis clears them); counts (may
// be null) receives the run's own.
int qpcross_run(ZLVENV *env, ZLVLP *kkt, int32_t *aborted, QpCrossCounts *counts);

// Starting statuses of the KKT problem's P primal variables from a barrier
// point of the QP (x, pi, dj in the user's scaling, over its columns and
// rows): a variable whose distance to its nearer bound exceeds the
// tolerance and is at least the magnitude of its reduced cost is basic
// (1), a free one too; the others sit at the nearer bound (0 or 2). 0,
// 1001, or 1009 for a KKT problem that does not belong to qp.
int qpcross_start_statuses(ZLVENV *env, ZLVLP *qp, ZLVLP *kkt, const double *x, const double *pi,
                           const double *dj, int32_t *status);
// Crossover of the barrier point stored on a convex QP to an optimal basis:
// the point is held with the QP's basis record and the QP simplex (method
// 1 primal, 2 dual) crosses it over at the start of its first pass
// (qpbuild_basis_prepared and qpcross_run, under ZLV_PARAM_ADVIND) and
// continues from the crossover basis; when no crossover basis comes of it
// the QP simplex starts from its ordinary starting basis. A QP whose objective fails the strict convexity test
// keeps the barrier's result; a limit or termination request that stops
// the crossover, or the QP simplex before its first iteration, leaves its
// status with the barrier point as the solution. The crossover's push and
// exchange counters end in the solution records of the QP and of its KKT
// problem. 0 (the problem's status tells the outcome), 1217 without a
// solution, 1292 for another method, or an error of the run.
int qpcross_opt(ZLVENV *env, ZLVLP *qp, TimerRecord *timer, int32_t method);
