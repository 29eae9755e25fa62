// Parity structure of a mixed-integer problem: parity rows (sum of binaries
// - 2 z = b) solved over GF(2) at the root, linearised exclusive-ors of
// binaries (z >= |x - y| or z >= |1 - x - y| with z costly) found in the
// rows and reduced in the MIP presolve, and the triangle cuts that three
// exclusive-ors around a triangle of inputs give.
#pragma once
#include <cstdint>

#include "zelvo.h"

struct MipSearchState;
struct CutList;
struct PresolveState;

// ---- Parity rows ---------------------------------------------------------------

// One allocation: header and both arrays.
struct ParityRowSet {
  int32_t *parity_rows;  // parity_count, in row order
  int32_t *parity_pos;   // row_count: position in parity_rows or -1
  int32_t col_count;
  int32_t row_count;     // 0 when the set holds no parity row
  int32_t parity_count;
};

// Replaces the search state's set by one built from its row copy: none for
// a problem with fewer than 2 binaries or only binaries, an empty set when
// no row qualifies. 0 or 1001.
int mipxor_parity_detect(ZLVENV *env, ZLVLP *lp, MipSearchState *state);
// Solves the parity system over the global bounds: 101 (with an incumbent)
// or 103 when it has no solution, fixings when it has exactly one. 0,
// 1001, 101, 103 or a stop status.
int mipxor_parity_propagate(ZLVENV *env, ZLVLP *lp, MipSearchState *state);
// The system over the given bounds. *matrix is null and *gf2_cols 0 when
// no parity row has a free column; col_map has one entry per problem
// column (-1 for none), parity one byte per parity row. Both arrays are
// the caller's to free. 0 or 1001.
struct Gf2Matrix;
int mipxor_parity_build_system(ZLVENV *env, const ParityRowSet *set, ZLVLP *lp, MipSearchState *state,
                               const double *lower, const double *upper, Gf2Matrix **matrix, int32_t **col_map,
                               int32_t *gf2_cols, uint8_t **parity);
// What the propagation does, on the given bound arrays, with the verdict
// in *infeasible. 0, 1001 or a stop status.
int mipxor_parity_fix_bounds(ZLVENV *env, const ParityRowSet *set, ZLVLP *lp, MipSearchState *state, double *lower,
                             double *upper, int *infeasible);
// True when the state holds a set with a parity row; *set receives it.
bool mipxor_parity_has_rows(const MipSearchState *state, const ParityRowSet **set);
void mipxor_parity_free(ZLVENV *env, ParityRowSet **set);
int mipxor_parity_clone(ZLVENV *env, ParityRowSet **out, const ParityRowSet *set);

// ---- Exclusive-or triples ------------------------------------------------------

struct XorTriple;
struct XorNode {
  XorNode *prev;
  XorNode *next;
  XorTriple *triple;
  int32_t which;  // 1: in_a's list, 2: in_b's list
};

struct XorTriple {
  int32_t out_col;
  int32_t in_a, in_b;  // in_a < in_b
  int32_t row1, row2;
  int32_t parity;      // 0: z = x XOR y; 1: z = NOT(x XOR y)
  XorNode node_a, node_b;
};

// The problem as the triple detection reads it. A negative column or row
// count marks a removed line. Optional arrays may be null.
struct XorProblemView {
  int32_t ncols;
  const int32_t *col_count;
  const char *ctype;
  const double *obj;
  const double *lb, *ub;
  const int32_t *exclude;        // optional: nonzero excludes a column
  const int64_t *col_begin;
  const int64_t *col_end;        // optional: begin + count
  const int32_t *col_row;
  const double *col_val;
  const char *sense;
  const double *rhs;
  const int64_t *row_begin, *row_end;
  const int32_t *row_col;
  const double *row_val;
  const int32_t *row_count;      // optional: end - begin
  const int32_t *row_int_count;  // optional
  double objsen;                 // +1 minimise, -1 maximise
};

// Head arrays (one list per column, newest first) of the even and the odd
// triples; both are allocated here (null heads when none found). 0 or 1001.
int mipxor_find_triples(ZLVENV *env, const XorProblemView *view, XorNode ***even, int32_t *even_count,
                        XorNode ***odd, int32_t *odd_count);
int mipxor_add_triple(ZLVENV *env, int32_t out, int32_t x, int32_t y, int32_t row1, int32_t row2, int32_t parity,
                      XorNode **heads);
void mipxor_unlink_triple(ZLVENV *env, XorTriple *triple, XorNode **heads);
void mipxor_free_triples(ZLVENV *env, XorNode ***heads, int32_t ncols);

// The other input of a list node's triple.
inline int32_t mipxor_other_input(const XorNode *n) {
  return n->which == 1 ? n->triple->in_b : n->triple->in_a;
}

// Presolve reduction of the triples of lp->presolve: an input free to
// follow its partner is substituted and outputs fixed or merged. 0 or a
// presolve step's status.
int mipxor_presolve(ZLVENV *env, ZLVLP *lp);
// Presolve steps of the reduction (on the presolve state).
int mipxor_substitute_column(ZLVENV *env, PresolveState *ps, int32_t col, int32_t other, double coef,
                             double constant);
int mipxor_fix_zero(ZLVENV *env, PresolveState *ps, int32_t col);
int mipxor_fix_one(ZLVENV *env, PresolveState *ps, int32_t col);
int mipxor_drop_triple_rows(ZLVENV *env, PresolveState *ps, const XorTriple *triple);

// ---- Triangle cuts -------------------------------------------------------------

// Cuts z1 + z2 + z3 >= 1 over the outputs of triangles with an odd number
// of odd triples into the cut list with the given type: at most 2m/3 cuts
// and 3m inner steps for m rows. Nothing for QP or QCP problems, problems
// with special ordered sets or indicators, or without a search state.
// 0, 1001 or the add-cut's status.
int mipxor_triangle_cuts(ZLVENV *env, ZLVLP *lp, CutList *list, int type);
// The root's call: triangle cuts into the search state's cut list under
// the lift-and-project type.
int mipxor_prepare_landp(ZLVENV *env, ZLVLP *lp, MipSearchState *state);
