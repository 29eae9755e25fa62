// Supernodes of the indefinite LDL' solver: the supernode record with its
// dense front, the block-diagonal D of its pivots (and D's inverse), the
// blocks of deferred columns handed to a parent, and the pivot choice and
// elimination inside one supernode.
//
// A factored front (nrows x npiv, column-major) holds the unit lower
// triangular L below the diagonal of its pivot block (for a 2x2 pivot the
// two columns hold rows * D^-1); the pivot block's diagonal, and the (k+1,k)
// entry of a 2x2 pivot, are zero, their values having moved into d.
#pragma once
#include <cstdint>

#include "zelvo.h"
#include "zelvo/barrier/indefdependset.h"
#include "zelvo/runtime/detmt.h"

struct IndefSpMat;

// Pivot kinds of the solver (per pivot column, and in pivot order).
inline constexpr uint8_t PIVKIND_1X1 = 0;
inline constexpr uint8_t PIVKIND_2X2_FIRST = 1;
inline constexpr uint8_t PIVKIND_2X2_SECOND = 2;
inline constexpr uint8_t PIVKIND_ZERO = 3;

struct PivotBlocks {
  double *diag;     // [npiv] diagonal of D (or of its inverse)
  double *off;      // per 2x2 block, its off-diagonal entry
  int32_t *second;  // per 2x2 block, local position of its second column
  int32_t *first;   // per 2x2 block, local position of its first column
  int32_t n2x2;
  int32_t npiv;
  void *mem;        // the one allocation holding the four arrays
};

struct IndefSupernode;

struct DeferredBlock {
  IndefSupernode *src;
  int32_t src_index;
  int32_t ncols;
  int32_t nrows;    // deferred columns first, then the source's rows
  int32_t ld;       // leading dimension of values
  int32_t *cols;    // into the source's cols; not owned
  int32_t *rows;    // [nrows - ncols] copy of the source's rows; owned
  double *values;   // into the source's front at the first deferred diagonal; not owned
  DeferredBlock *next;
};

struct IndefSupernode {
  int32_t npiv;
  int32_t nrows;
  int32_t pos;              // first pivot position in the final pivot order
  double *values;           // front, nrows x npiv; pool storage, not owned
  int32_t *cols;            // [npiv] pivot column positions
  uint8_t *kinds;           // [npiv] pivot kinds
  int32_t *rows;            // [nrows - npiv] off-diagonal rows; npiv entries into its allocation
  PivotBlocks *d;
  PivotBlocks *dinv;
  IntList *updaters;        // descendants whose rows update this supernode, ascending
  IntList *waits;           // with two or more threads: supernodes to wait for
  int32_t parent;           // receives deferred columns; -1 without off-diagonal rows
  DeferredBlock **deferred_in;  // [nheads] one list head per thread
  int32_t nheads;
  uint8_t flags;            // 1: deferred columns to the parent; 2: absorbed deferred columns
};

// The allocation that rows points into.
inline int32_t *indefsnode_rows_mem(const IndefSupernode *s) { return s->rows - s->npiv; }

int indefsnode_new(ZLVENV *env, IndefSupernode **out, int32_t npiv, int32_t nrows, int32_t nheads);
int indefsnode_pivots_new(ZLVENV *env, PivotBlocks **out, int32_t npiv);
void indefsnode_pivots_free(ZLVENV *env, PivotBlocks **pp);
void indefsnode_deferred_free(ZLVENV *env, DeferredBlock **pp);
void indefspmat_supernode_free(ZLVENV *env, IndefSupernode **pp);

// W (m x d.npiv, leading dimension m) := L*D for the m x d.npiv panel at l.
void indefsnode_ld_product(const PivotBlocks *d, int32_t m, const double *l, int64_t ldl, double *w,
                           DetClock *clock);
// Rows r0 <= r < r1 of that product into W of leading dimension ldw,
// without the charge; each entry is computed as in the whole product.
void indefsnode_ld_product_rows(const PivotBlocks *d, int32_t r0, int32_t r1, const double *l,
                                int64_t ldl, double *w, int64_t ldw);

// Factors supernode s (index idx) after its descendants were subtracted:
// absorbs deferred blocks, then eliminates with 1x1 and 2x2 pivots.
int indefsnode_factor(ZLVENV *env, IndefSupernode *s, int32_t idx, IndefSpMat *sp, int32_t thread,
                      int32_t *ndeferred, double pivot_tol, int32_t *nperturbed);
int indefsnode_factor_partial(ZLVENV *env, IndefSupernode *s, int32_t idx, IndefSpMat *sp,
                              int32_t thread, int32_t *ndeferred, double pivot_tol,
                              int32_t *nperturbed);
int indefsnode_factor_full(ZLVENV *env, IndefSupernode *s, IndefSpMat *sp, double pivot_tol);
// Symmetric interchange of pivot positions b and c of a front whose lower
// triangle is stored with leading dimension ld (its row count).
int indefsnode_swap(ZLVENV *env, double *a, int32_t ld, int32_t b, int32_t c);
int indefsnode_absorb_deferred(ZLVENV *env, IndefSupernode *t, IndefSpMat *sp, int32_t idx,
                               int32_t thread);
