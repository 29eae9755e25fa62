// Supernodal LDL' factor of a sparse symmetric indefinite matrix with 1x1
// and 2x2 pivots: the augmented (KKT) system of the augmented-system
// barrier (kind 'b') or sense*Q over the quadratic columns (kind 'q').
//
// Matrix index: for kind 'b' 0..n-1 are the working columns, n..n+m-1 the
// rows; for kind 'q' the position in the Q matrix's list of quadratic
// columns. Pivot kinds: 1 a 1x1 pivot, 2 and -1 the two columns of a 2x2
// pivot, 3 a dropped column, -2 undecided.
//
// A factored block, column-major sn_rows x sn_cols: a 1x1 pivot holds d on
// the diagonal and L below; a 2x2 pivot holds D = [[a, b], [b, c]] at
// (j,j), (j+1,j), (j+1,j+1) and the rows of W = L*D below; rows above a
// pivot are zero.
#pragma once
#include <cstdint>

#include "zelvo.h"

struct DetClock;
struct IndefSpMat;
struct NbdWork;
struct QpBlock;

struct QLdlFactor {
  int32_t dim = 0;            // order of the matrix
  int32_t nsuper = 0;         // supernodes, children before parents
  int32_t *order = nullptr;   // position -> matrix index; one block with where
  int32_t *where = nullptr;   // matrix index -> position; numeric state while factoring
  int32_t *super_of = nullptr;
  int32_t *sn_rows = nullptr;   // rows of each block (its leading dimension)
  int32_t *rowcount = nullptr;  // significant L entries per row (row-count query)
  int32_t *sn_cols = nullptr;   // pivot columns of each block
  int32_t **pivtype = nullptr;  // per supernode, sn_cols kinds
  int32_t **sn_index = nullptr; // per supernode, sn_rows matrix indices (pivots first)
  double **sn_block = nullptr;  // per supernode, the dense block
  double *posacc = nullptr;     // positive terms of each diagonal; one block with negacc
  double *negacc = nullptr;
  int32_t *parent = nullptr;    // nsuper for a root
  int32_t *first_child = nullptr;
  int32_t *next_sibling = nullptr;
  double int_space = 0.0;
  double factor_nnz = 0.0;
  double factor_flops = 0.0;
  int64_t l_nnz = 0;
  int32_t mode = 0;             // 0 this record's factorisation, 1 the indefinite solver
  IndefSpMat *solver = nullptr;
  int32_t n2x2 = 0;             // row-count query: 2x2 pivots
  int32_t nneg1 = 0;            // row-count query: negative 1x1 pivots
};

// ---- Record ------------------------------------------------------------------

// An empty record of order n stored at *out; 1001 for n < 0 (nothing stored)
// or when an allocation fails (the record is then left at *out).
int nbd_factor_new(ZLVENV *env, QLdlFactor **out, int32_t n);
// Releases every block and kind array (and the indefinite solver in mode 1).
void nb_qdata_reset(ZLVENV *env, QLdlFactor *f);
// Frees the whole record and clears the pointer; null is accepted.
void nbd_free_augdata(ZLVENV *env, QLdlFactor **pf);

// ---- Symbolic phase -------------------------------------------------------------

int nbsymb_aug_order(ZLVENV *env, ZLVLP *lp, NbdWork *work, QLdlFactor *f, int withq);
int nbsymb_q_order(ZLVENV *env, QpBlock *qp);
int nbsymb_analyse(ZLVENV *env, ZLVLP *lp, NbdWork *work, QLdlFactor *f, int withq, int print,
                   int kind);
void nbsymb_free(ZLVENV *env, QLdlFactor *f);

// ---- Numeric factorisation and solves ------------------------------------------

// Numeric factorisation; work supplies the barrier diagonal and the row copy
// (null for kind 'q'). In solver mode the glue's factorisation.
int nbd_factor(ZLVENV *env, ZLVLP *lp, NbdWork *work, QLdlFactor *f, int withq, int kind);
int nbd_factor_supernode(double pivtol, ZLVENV *env, QLdlFactor *f, int32_t s, int32_t ncolvars);
int nbd_choose_pivot(double pivtol, ZLVENV *env, QLdlFactor *f, int32_t ncolvars, int32_t s,
                     int32_t j);
void nbd_swap_pivots(QLdlFactor *f, int32_t s, int32_t a, int32_t b, DetClock *clock);

// The three steps of a solve with this record's factor, in place on v
// (matrix-index order).
void nbd_solve_forward_builtin(QLdlFactor *f, double *v, DetClock *clock);
void nbd_solve_diag(QLdlFactor *f, double *v, DetClock *clock);
void nbd_solve_back_builtin(QLdlFactor *f, double *v, DetClock *clock);
// The same steps choosing by mode; work (dim doubles) is used in solver
// mode only, where v is in the solver's position order between the forward
// and the backward step.
void nbd_solve_forward(QLdlFactor *f, double *v, double *work, DetClock *clock);
void nbd_solve_diag_dispatch(QLdlFactor *f, double *v, DetClock *clock);
void nbd_solve_back(QLdlFactor *f, double *v, double *work, DetClock *clock);
// Pivot counts of the last factorisation; a 2x2 block counts by the signs of
// its eigenvalues. In solver mode the indefinite solver's counts.
int nbd_inertia(ZLVENV *env, QLdlFactor *f, int32_t *pos, int32_t *neg, int32_t *zero);

// ---- Factor of Q ----------------------------------------------------------------

// (Re)builds the QP block's factor of sense*Q over the quadratic columns.
int nb_qfactor_build(ZLVENV *env, ZLVLP *lp);
void nb_qfactor_inertia(const QLdlFactor *f, DetClock *clock, int32_t *npos, int32_t *nneg,
                        double *smallest, double tol);
void nb_qfactor_rowcounts(QLdlFactor *f, DetClock *clock, int32_t *n2x2, int32_t *nneg1);
void nb_eigen2x2(double *l1, double *l2, double *ux, double *uy, double *vx, double *vy, double a,
                 double b, double c);
void nb_qfactor_arrays(ZLVLP *lp, const int32_t **map, const int32_t **counts);
