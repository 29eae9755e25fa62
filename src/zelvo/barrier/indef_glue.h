// Glue between the augmented-system LDL' factor of the nonconvex barrier
// and the indefinite solver (solver mode of the factor record): set-up from
// the symbolic supernodes, the fixed diagonal part, the refreshed barrier
// diagonal and test solve with tolerance raises before every
// factorisation, refined solves in matrix-index order, release.
//
// The operations are templates over the factor record and the barrier's
// work record so that they read the members by name: the factor record
// supplies dim, nsuper, where, sn_rows, sn_cols, sn_index, sn_block and
// solver (an IndefSpMat *); the work record supplies diag (D by matrix
// index) and the row-wise A (at_start, at_col, at_val).
#pragma once
#include <cstdint>

#include "zelvo.h"
#include "zelvo/barrier/indefspmat.h"

// The records' members as the glue reads them.
struct IndefGlueFactor {
  int32_t dim;
  int32_t nsuper;
  int32_t *where;       // matrix index -> position
  const int32_t *sn_rows;
  const int32_t *sn_cols;
  int32_t **sn_index;   // per supernode its rows' matrix indices, pivot columns first
  double **sn_block;    // per supernode its block (temporary storage at set-up)
  IndefSpMat **solver;
};

struct IndefGlueWork {
  const double *diag;   // D of the augmented system by matrix index
  const int64_t *at_start;
  const int32_t *at_col;
  const double *at_val;
};

int indef_glue_setup(ZLVENV *env, ZLVLP *lp, const IndefGlueWork *w, IndefGlueFactor *f,
                     int withq);
int indef_glue_factor(ZLVENV *env, const IndefGlueWork *w, IndefGlueFactor *f);
int indef_glue_solve(ZLVENV *env, IndefGlueFactor *f, double *v);
void indef_glue_assemble_column(const ZLVLP *lp, const IndefGlueWork *w, int32_t index,
                                const int32_t *pos, double *column, int withq, int adddiag,
                                DetClock *clock);

template <class Factor>
IndefGlueFactor indef_glue_view(Factor *f) {
  return IndefGlueFactor{f->dim,   f->nsuper,  f->where,    f->sn_rows,
                         f->sn_cols, f->sn_index, f->sn_block, &f->solver};
}

template <class Work>
IndefGlueWork indef_glue_work(const Work *w) {
  return IndefGlueWork{w->diag, w->at_start, w->at_col, w->at_val};
}

// After each symbolic phase of a solver-mode record. withq: the quadratic
// term belongs to the matrix.
template <class Work, class Factor>
int nbd_augsetup(ZLVENV *env, ZLVLP *lp, const Work *data, Factor *factor, int withq) {
  IndefGlueFactor f = indef_glue_view(factor);
  const IndefGlueWork w = indef_glue_work(data);
  return indef_glue_setup(env, lp, &w, &f, withq);
}

// Numeric factorisation of a solver-mode record.
template <class Work, class Factor>
int nbd_augfactor(ZLVENV *env, const Work *data, Factor *factor) {
  IndefGlueFactor f = indef_glue_view(factor);
  const IndefGlueWork w = indef_glue_work(data);
  return indef_glue_factor(env, &w, &f);
}

// v (dim doubles, matrix-index order): right-hand side in, solution out.
template <class Factor>
int nbd_augsolve(ZLVENV *env, Factor *factor, double *v) {
  IndefGlueFactor f = indef_glue_view(factor);
  return indef_glue_solve(env, &f, v);
}

template <class Factor>
void nbd_augfree(ZLVENV *env, Factor *factor) {
  indefspmat_free(env, &factor->solver);
}

// Adds column index of the augmented matrix into column at the positions
// pos gives (-1: row not present).
template <class Work>
void nbd_assemble_column(const ZLVLP *lp, const Work *data, int32_t index, const int32_t *pos,
                         double *column, int withq, int adddiag, DetClock *clock) {
  const IndefGlueWork w = indef_glue_work(data);
  indef_glue_assemble_column(lp, &w, index, pos, column, withq, adddiag, clock);
}
