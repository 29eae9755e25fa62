// The primal crossover: from the basis and superbasic lists the primal
// simplex driver builds out of stored primal and dual values (an interior
// point) to a basis from which the primal simplex finishes. It pushes every
// primal superbasic column to a bound or into the basis, gives every basic
// variable a target status, and drives the reduced costs of the chosen
// dual superbasic positions to zero by dual moves.
//
// The primal push is shared with the dual crossover (dmegiddo.h), which
// runs it with the reduced costs as objective rates and gives the entries
// it cannot move their target statuses.
#pragma once
#include <cstdint>

#include "zelvo.h"
#include "zelvo/runtime/sparse.h"

// Arrays of one push pass: candidate rows, ratios, magnitudes and ties of
// the ratio tests (room for m each) and the infeasibility indicator of each
// basis position.
struct MegScratch {
  int32_t *rows = nullptr;
  double *ratios = nullptr;
  double *mags = nullptr;
  int32_t *ties = nullptr;
  double *ind = nullptr;
  int32_t room = 0;
};
int megscratch_alloc(ZLVENV *env, MegScratch *sc, int32_t m);
void megscratch_free(ZLVENV *env, MegScratch *sc);

// The primal crossover. *interrupted becomes 1 when a termination request
// or the LP callback stopped a push pass (the problem's status is then
// set). 0 or an error code.
int pmegiddo_crossover(ZLVENV *env, ZLVLP *lp, int32_t *interrupted);

// Refreshes the factorisation when needed (none, or iterations ran while
// it carries updates), in repair mode `refactor` (1 counts a repair and
// raises the Markowitz threshold, 0 repairs uncounted), and computes the
// basic values
// from the right-hand side minus the nonbasic and superbasic columns, the
// bounds and indicators of every position (ind may be null) and, when
// bcost is given, the basic costs (objective times sense, 0 for logical
// columns). 0, 9002 after a repaired factorisation, or a code.
int pmegiddo_basic_values(ZLVENV *env, ZLVLP *lp, double *bcost, const double *lower,
                          const double *upper, const double *rhs, int32_t refactor, double *ind);

// Rebuilds the dual superbasic list: the basis positions whose ratio
// (distance to the nearer bound over reduced cost, negative) exceeds the
// threshold (0.09 x it for a continuous or logical column) and whose
// reduced cost exceeds tol. 0 or the failed insertion's code.
int pmegiddo_select_dual_superbasics(ZLVENV *env, ZLVLP *lp, const double *red, const double *ratio,
                                     double threshold, double tol);

// Stable sort of the primal superbasic list by column length, longest
// first (nothing for fewer than 100 rows). 0 or 1001.
int pmegiddo_sort_primal_list(ZLVENV *env, ZLVLP *lp);

// Many pushes on one factorisation for a long primal superbasic list:
// only moves whose column cannot have been changed by the exchanges of the
// pass are made; one refactorisation at the end. 0, 1001 or a code of the
// refactorisation.
int pmegiddo_batch_push(ZLVENV *env, ZLVLP *lp, double *bcost, const double *lower,
                        const double *upper, MegScratch *sc);

// One move of a primal superbasic column enter (value x, forward solve
// alpha with its spike kept) in direction dir ('I' up, 'D' down) after the
// ratio test (candidates and step bound in the scratch arrays): the step
// length and the leaving position (-1 for a push to the own bound).
struct PrimalMove {
  int32_t enter = -1;
  double x = 0.0;
  int dir = 'I';
  double step = 0.0;
  int32_t leave = -1;
  int32_t count = 0;
  double bound = 1e75;
  int32_t ntie = 0;
  DenseIndexedVec *alpha = nullptr;
  double *bcost = nullptr;        // primal crossover: basic costs kept up to date
  const double *lower = nullptr;  // bounds pushed against
  const double *upper = nullptr;
  MegScratch *sc = nullptr;
};

// The primal crossover's primal push: every primal superbasic column is
// pushed to a bound or exchanged with a basic variable that reaches a
// bound first, with objective rates from the basic costs bcost (kept up to
// date by the exchanges); lower and upper are the primal work's bounds,
// red a reduced cost per working column. Long lists first run batch
// passes. 0 or a code.
int pmegiddo_primal_push(ZLVENV *env, ZLVLP *lp, double *bcost, const double *lower, const double *upper,
                         double *red, int32_t *interrupted, MegScratch *sc);

// One primal move after the ratio test: the own bound first (a push; 9003
// when it is infinite) or the blocking candidate with the largest pivot
// (9003 when that pivot is too small or the factor's check refuses it).
// With trial set nothing changes but mv's step and leaving position.
// 0, 9003 or the factor update's code.
int pmegiddo_push_step(ZLVENV *env, ZLVLP *lp, PrimalMove *mv, int32_t trial);
// Carries out a push or an exchange; the basic costs follow. 0 or a code.
int pmegiddo_apply_primal_move(ZLVENV *env, ZLVLP *lp, PrimalMove *mv);

// Rates of a forward-solved column: h -= sum alpha_i c_i (c may be null)
// and g -= sum alpha_i ind_i over the column's nonzeros.
void pmegiddo_column_rates(const DenseIndexedVec *alpha, const double *c, const double *ind, double *h,
                           double *g);

// One dual move of a dual superbasic position p (basic variable k,
// reduced cost delta) in direction dir ('I' raises delta, 'D' lowers it)
// with the row of the inverse in the dual work: the ratio test's
// candidates (columns, ratios, magnitudes; room for every column) and
// step bound, the entering column (-1 for a push) and the step.
struct DualMove {
  int32_t pos = -1;
  int32_t leave = -1;
  double delta = 0.0;
  int dir = 'D';
  double bound = 1e75;
  int32_t count = 0;
  int32_t *cols = nullptr;
  double *ratios = nullptr;
  double *mags = nullptr;
  int32_t *ties = nullptr;
  int32_t ntie = 0;
  int32_t enter = -1;
  double step = 0.0;
  int32_t leave_stat = 0;            // status k takes when it leaves
  const int32_t *target = nullptr;   // primal crossover: target statuses
  const double *lower = nullptr;     // bounds an entering column brings
  const double *upper = nullptr;
  double *q = nullptr;               // dual crossover: the row vector
  double mark_tol = 0.0;             // tolerance of the phase-1 re-marking
};
using DualApply = int (*)(ZLVENV *env, ZLVLP *lp, DualMove *mv);

// The primal crossover's dual push over the dual superbasic list: each
// position takes row p of the inverse (one entry from a singleton row of
// its basic column, else a backward solve), a direction from its phase-1
// value and the pull of its target status, and one dual move: a push when
// the reduced cost reaches zero within the ratio test's bound, else an
// exchange in which the basic variable leaves at its target status
// (target 3 joins the primal superbasic list at its interior value).
// lower, upper and rhs are the primal work's arrays. 0 or a code.
int pmegiddo_dual_push(ZLVENV *env, ZLVLP *lp, const double *lower, const double *upper,
                       const double *rhs, const int32_t *target, int32_t *interrupted);

// Carries out a push or an exchange of the primal crossover's dual push;
// an exchange whose factor update rebuilt the factor sorts the list again
// (internal parameter 1054 at least 2). 0, 1001 or the factor update's
// code.
int pmegiddo_apply_dual_move(ZLVENV *env, ZLVLP *lp, DualMove *mv);

// Dual infeasibility (beyond tol) of the current basis when the dual
// superbasic variables leave at their target statuses; *count (may be
// null) the number of infeasible items. Flagged columns are skipped.
double pmegiddo_trial_dual_infeasibility(const ZLVLP *lp, const int32_t *target, int32_t *count, double tol);

// Stable sort of the dual superbasic list by the dual pricing weight of
// each position, heavy rows first (nothing for fewer than 100 rows). 0 or
// 1001.
int pmegiddo_sort_dual_list(ZLVENV *env, ZLVLP *lp);

// Log values of the primal crossover's dual push: the dual infeasibility
// with the dual superbasic entries under their targets, and the dual
// objective of the current basis (the duals are recomputed).
double pmegiddo_dual_infeasibility(const ZLVLP *lp, const int32_t *target);
double pmegiddo_dual_objective(ZLVENV *env, ZLVLP *lp, const double *lower, const double *upper,
                               const double *rhs, const int32_t *target);
