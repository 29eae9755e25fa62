// Quadratic objective of a problem: the block's life cycle, the hooks the
// model changes and the invalidation call, and single-coefficient access.
#pragma once
#include <cstdint>

#include "zelvo.h"

struct DetClock;

// Frees the whole QP block (factors, Q matrix, KKT problem) and clears the
// problem's pointer; nothing without a block.
void qp_free(ZLVENV *env, ZLVLP *lp);
// Registers the problem's quadratic slot (quadratic objective, objective
// scale link, QP simplex state, quadratic constraints) with the model
// layer; called when one of these records is made.
void qp_register_slot();
// Gives the problem an empty Q (a diagonal-form Q with no quadratic column).
int qp_newq(ZLVENV *env, ZLVLP *lp);
// Grows the per-column arrays of Q to colcap columns and the entry arrays to
// nzcap positions; never shrinks. 0 without a block, else 0 or 1001.
int qp_resize(ZLVENV *env, ZLVLP *lp, int32_t colcap, int64_t nzcap);
// Invalidation hooks: drop the factors of Q, free the KKT problem, pass an
// invalidation on to the KKT problem.
void qp_dropfactor(ZLVENV *env, ZLVLP *lp);
void qp_freecache(ZLVENV *env, ZLVLP *lp);
void qp_invalidate_kkt(ZLVENV *env, ZLVLP *lp);
// 1 when the problem holds its Q in diagonal form.
int qp_is_diagonal(const ZLVLP *lp);
// The working columns first..end-1 past the structural ones (range columns)
// carry no quadratic entries.
void qp_range_columns(ZLVLP *lp, int32_t first, int32_t end);

// Gives the columns from the old total on empty quadratic columns; nothing
// for a problem without quadratic data.
void qp_newcols(ZLVLP *lp, int32_t total, DetClock *clock);
// Merges pending quadratic objective entries (both triangles given, user
// scaling) into the problem's Q.
int qp_merge_entries(ZLVENV *env, ZLVLP *lp, int64_t count, const int32_t *i, const int32_t *j,
                     const double *val);
// The entry points of the column deletions (old column counts).
void qp_delcols(ZLVLP *lp, int32_t first, int32_t last, DetClock *clock);
void qp_delset(ZLVLP *lp, const int32_t *marks, const int32_t *newindex, DetClock *clock);

// Q(i,j) in the user's scaling (0 without Q); 1200 for an index outside the
// structural columns.
int qp_getqpcoef(ZLVENV *env, ZLVLP *lp, int32_t i, int32_t j, double *coef);
// Sets Q(i,j) and Q(j,i); indices may name columns still pending in the
// change cache (checked by the caller). Creates Q when there is none.
int qp_chgqpcoef(ZLVENV *env, ZLVLP *lp, int32_t i, int32_t j, double value);
