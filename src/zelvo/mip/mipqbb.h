// Products of a linearised quadratic objective in the search: the
// product columns of the problem's linearisation record must equal the
// products of their factors. Scoring and branching on factors, McCormick
// envelopes for the children, the consistency test of points and the
// repair of candidate solutions.
#pragma once
#include <cstdint>

#include "zelvo.h"

struct BranchRecord;
struct IndicatorSet;
struct SosData;
struct CutList;
struct MipSearchState;
struct MipWorkerContext;

// The scorer's record of one candidate column (and of the best so far).
struct MipQuadCandidate {
  const double *point = nullptr;   // values of all columns (unscaled)
  const double *scales = nullptr;  // unused: points and bounds are unscaled
  int32_t column = -1;
  double lower = 0, upper = 0;
  double range = 0;
  int64_t entry = 0;
  int32_t nterms = 0;
  const int32_t *factors = nullptr;   // per term: the other factor
  const int32_t *products = nullptr;  // per term: the product column, -1 none
  const double *coefs = nullptr;      // per term: the product column's objective coefficient
  double sense = 1;
  double value = 0;  // branching value
  double largest_violation = 0;
  double largest_contribution = 0;
  double smallest_contribution = 0;
  double total = 0;
  double total_kept = 0;
  double down_measure = 0, up_measure = 0;
  double least_implied = 0, most_implied = 0;
  double score = 0;
};

// Evaluates cand (column to sense filled) and copies it over *best when
// its total exceeds minrange and its score is strictly greater. Score mode
// 0 takes the search's pseudo-costs; without a search or pseudo-cost table
// it scores as mode 2.
void mipqbb_scorecandidate(ZLVENV *env, MipSearchState *search, MipQuadCandidate *cand, int score_mode,
                           int measure_mode, double minrange, double weight, MipQuadCandidate *best);

// Adds the McCormick rows of the terms of column i to list. side 'U'
// (i's lower bound was raised), 'D' (its upper bound lowered) or 'B'.
// pairs_once skips partners j <= i. Bounds are unscaled (scales null) or
// divided by scales. 0 or the insertion's status.
int mipqcuts_mccormick(ZLVENV *env, int32_t i, char side, int pairs_once, int32_t nterms, const int32_t *factors,
                       double sense, const int32_t *products, const double *coefs, const double *lb,
                       const double *ub, const double *scales, int32_t *ind, double *val, int type, CutList *list);

// The envelopes of a child of a product branching on column (side 'U':
// lower bound raised to value, 'D': upper bound lowered), into list
// (local cuts); the LP's bounds are as they were afterwards.
int mipqcuts_branchcuts(ZLVENV *env, ZLVLP *lp, int32_t column, int64_t entry, char side, CutList *list,
                        double value);

// The envelopes of every product of lp's record at lp's bounds (the
// secant of each square, the rows of each pair once, from its factor of
// the smaller index) as McCormick cuts into the given slot of the
// search's first pool, merged into the pool and added to lp; the slot is
// emptied afterwards, also after a failure. 0 or the first failing status.
int mipqcuts_rootcuts(ZLVENV *env, MipSearchState *search, ZLVLP *lp, MipWorkerContext *w, int32_t slot);

// Divides the node on the best product factor (two children with their
// envelopes) unless a variable branching on a column of range below 3 was
// already made; *outcome becomes 1 for crossed bounds.
int mipbbspc_branch_products(ZLVENV *env, MipSearchState *search, ZLVLP *lp, MipWorkerContext *w, int32_t *outcome,
                             BranchRecord **records, int32_t *capacity, int32_t *made);

// Whether every product column of lp's record equals its product at x
// within hidden parameter 2170 (true without a record).
bool miplazy_products_consistent(ZLVENV *env, const ZLVLP *lp, const double *x);
bool miplazy_pairs_consistent(ZLVENV *env, int32_t ncols, const int64_t *beg, const int32_t *cnt,
                              const int32_t *prod, const int32_t *partner, const double *x, double tol);
bool miplazy_squares_consistent(ZLVENV *env, int32_t n, const int32_t *sqcols, const int32_t *basecols,
                                const double *x, double tol);

// Violated products at x that branching can still divide (one factor of
// range above hidden parameter 2170); *sum the total violation.
int32_t mipqbb_count_violated(ZLVENV *env, const ZLVLP *lp, const double *x, double *sum);

// Sets every product column of lp's record to its product at x (n
// entries) and moves *objective (minimisation form) by the change times
// the columns' objective coefficients. *changed: whether any moved.
void miplazy_repair_products(ZLVENV *env, const ZLVLP *lp, double *x, int32_t n, double *objective, int *changed);

// A candidate x (n entries, lp's columns; lp carries the record and the
// problem over the model columns with the whole quadratic objective beside
// it or beside its node problem) with *objective in minimisation form:
// product columns set to their products (the objective follows), then,
// unless the problem has quadratic rows or the solves so far cost more
// than hidden parameter 4016 (default 0.5) ticks per call on average,
// the continuous problem left with every 'B' and 'I' column fixed at its
// rounded value is solved by the barrier (optimality target 2) on a
// private copy; a better point it finds replaces x and the objective.
// flags[0] 1 when x was replaced by the solve, flags[1] 1 (the products
// hold), flags[2] 1 when x already held them. 0 or 1001; failures of the
// solve leave x as repaired.
// Bounds of the improvement step from the indicator constraints whose
// indicator value at x activates them; count grows by the entries scanned.
void miplazy_indicator_bounds(const IndicatorSet *set, double *lb, double *ub, const double *ownlb,
                              const double *ownub, const double *x, double tol, const double *scale, int32_t ncols,
                              int32_t *count);
// Bounds (n columns) of the improvement step at x: 'B' and 'I' columns
// fixed at x rounded to the nearest integer when within tol, else at x;
// the others at the problem's own bounds (over the scale factors, when
// given, unless infinite); 'C' members of special ordered sets at zero
// fixed there; then the indicator bounds. *fixed grows by the columns
// fixed and the indicator entries scanned.
void miplazy_fix_bounds(double *lb, double *ub, int32_t n, const char *ctype, const SosData *sos,
                        const IndicatorSet *indset, const double *ownlb, const double *ownub, double tol,
                        const double *x, const double *scale, int32_t *fixed);
int miplazy_repair_solution(ZLVENV *env, ZLVLP *lp, double *x, int32_t n, double *objective, int flags[3]);
