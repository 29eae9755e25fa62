// The quadratic objective of a problem: the QP block that hangs on the
// problem record and the Q matrix it owns, with the records derived from Q.
//
// Q is ½·x'Qx over the structural columns, held either as the full
// symmetric matrix column-wise (both triangles, each column sorted by row,
// gaps between columns allowed) or as a diagonal only. Values are held in
// the problem's current scaling: a stored entry is Q(i,j) / (c_i c_j).
#pragma once
#include <cstdint>

#include "zelvo.h"

struct QFactor;
struct QLdlFactor;

// The Q matrix. Arrays are sized by the problem's column capacity unless
// noted; the column-wise arrays are null in diagonal form.
struct QMatrix {
  int64_t nzcap;     // length of rowind and val; 0 in diagonal form
  int64_t *beg;      // column starts
  int32_t *cnt;      // column counts
  int32_t *rowind;   // [nzcap] row indices
  double *val;       // [nzcap] values
  double *diag;      // Q(j,j) per column, 0 where absent; all of Q in diagonal form
  int32_t nquad;     // quadratic columns (entries stored / nonzero diagonal)
  int64_t nnz;       // stored entries (column-wise) or nquad (diagonal)
  int64_t offdiag;   // stored off-diagonal entries with nonzero value
  int32_t diagonal;  // 1: held as the diagonal array only
  int32_t *qlist;    // quadratic columns in increasing order [nquad used]
  int32_t *qpos;     // position of each column in qlist, or -1
  int32_t colcap;    // columns the per-column arrays are sized for
};

// The quadratic objective of a problem. A new block is all null but for
// the Q matrix; the derived records are dropped whenever Q changes.
struct QpBlock {
  QMatrix *q;        // present while the block exists
  QFactor *factor;   // factor of sense·Q, built on demand
  QLdlFactor *ldl;   // indefinite factor of Q, built on demand
  ZLVLP *kkt;        // KKT problem of the QP simplex, built on demand
};
