// Strong branching for problems with a quadratic objective: the objective
// each child of a branch on a fractional column (or on a split of a
// special ordered set) reaches within a limited number of dual QP simplex
// iterations, each trial started from the node's optimal basis.
#pragma once
#include <cstdint>

#include "zelvo.h"

struct StrongRequest;

// Runs the candidates of the request on lp, which must hold an optimal QP
// simplex solution (1252 otherwise). The trials run on one working copy of
// lp: the copy is re-solved from lp's basis (its objective is the
// reference), and before every trial the copy gets that basis back, the
// branch's bounds, and a run of the dual QP simplex within the trial
// iteration limit. lp, its solution and the parameters are left as they
// were on every exit.
//
// Outputs per candidate as the LP engine gives them: a nonbasic column
// candidate gets -sense*1e20 on both sides; an infeasible side sense*1e75;
// a side stopped by the objective limit the run's cut-off bound; a side
// that did not end dual feasible the reference objective; candidates the
// run did not reach keep the reference objective. Marks, when given, are
// -1 for a side not evaluated, the number of fractional integer columns
// of an optimal child (raised by violated sets when there is none), and
// kStrongMarkUnsolved for a child that did not end optimal.
// The stop rules of the request (look-ahead, tick budget, both sides at
// the cut-off bound) apply after each candidate. With indicator
// implications an indicator column is branched to 0 and 1, its up branch
// with the bounds its constraints imply at 1 (infeasible without a trial
// when they cross). Returns 0, an error, or -1201 after printing a
// candidate out of range.
int qpstrong_branch(ZLVENV *env, ZLVLP *lp, const StrongRequest &req);

// Fractional integer columns ("B" or "I") of x over n columns: f = x -
// floor(inttol + x) above inttol counts, with its distance d to the
// nearest integer added to *sum. With the column scale factors of a scaled
// KKT problem (scale non-null), a column counts only when scale[j]·d is at
// least eprhs or d itself is at most eprhs.
void qpstrong_count_fractional(double inttol, const double *x, int32_t n, const char *ctype,
                               const double *scale, double eprhs, int32_t *count, double *sum);
