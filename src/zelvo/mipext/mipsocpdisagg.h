// Linearisation of the cones and separable quadratic constraints of a
// presolved mixed-integer problem: a cone with more than three members (or
// a constant) is disaggregated into one rotated three-term cone per member
// plus one linear row, a separable quadratic constraint becomes a linear
// row over added square columns, small cones are kept as cones. The added
// columns ("QL%lld") and the rows are described by a ConeData record, which
// the outer-approximation separator enforces with cuts.
#pragma once
#include <cstdint>

#include "zelvo.h"

struct ConeData;

// What the linearisation reads of a presolve. Columns are presolved
// columns 0 .. ncols - 1; rows of the original problem are given row-wise
// in original column numbers.
struct DisaggInput {
  int32_t ncols;               // presolved columns
  const int32_t *col_orig;     // [ncols] original column of each
  int32_t orig_ncols;
  const int32_t *orig_col;     // [orig_ncols] presolved column, or -1 when removed
  int32_t orig_nrows;
  const int32_t *orig_row;     // [orig_nrows] presolved row, or -1 when removed
  const int64_t *row_beg;      // [orig_nrows] original rows, row-wise
  const int32_t *row_len;      // [orig_nrows]
  const int32_t *row_ind;      // original column indices
  const double *row_val;
  const double *row_rhs;       // [orig_nrows]
  const char *row_sense;       // [orig_nrows]
  int32_t nrows;               // presolved rows
  const int32_t *row_orig;     // [nrows] original row of each presolved row
  const int64_t *col_beg;      // [ncols] presolved column-wise rows
  const int32_t *col_cnt;      // [ncols]
  const int32_t *col_row;      // presolved row indices
  // Cone entries per presolved column: a constraint index k for a member,
  // -1 - k for the constraint's head.
  const int64_t *cone_beg;     // [ncols + 1]
  const int32_t *cone_ref;
  int32_t ncons;
  const double *constant;      // [ncons]: sum member^2 + constant <= head^2 (or <= 0)
  int32_t reduce;              // ZLV_PARAM_REDUCE; 1 and 3 allow primal reductions
};

// One added column: the original column whose square (or square over the
// head) it carries, -1 for a constant column (1/head), and the original
// head column, -1 for a square column.
struct DisaggColumn {
  int32_t source;
  int32_t head;
};

// Builds the linearisation of in's constraints: *added receives the added
// columns (numbered in->ncols on, continuous, bounds 0 and 1e20, objective
// 0, no entries; free it with the allocator) and *nadded their count,
// *record the ConeData record before installation. Nothing (status 0,
// null record, no columns) when there is no constraint, internal parameter
// 2188 is -1, a headless constraint has a right-hand side below -1e-10, or
// no column or more than 2147483 columns would be added. 1001 when memory
// runs out, 1003 for an index of in out of range.
int mipsocpdisagg_linearize(ZLVENV *env, const DisaggInput *in, int32_t *nadded,
                            DisaggColumn **added, ConeData **record);

// Appends one row 'L' per disaggregated cone and separable row to the
// presolved problem lp (whose columns include the added ones), fills the
// record's heads, rows and row range, compacts its kept cones and installs
// it on lp's quadratic-constraint block. Consumes *record: on success it is
// installed and *record cleared, on failure it is freed.
int mipsocpdisagg_install(ZLVENV *env, ZLVLP *lp, ConeData **record);

// Root of col in the parent forest, with *scale the factor from the column
// to its root (x_col = scale * x_root). Shortens the path to the root where
// the product of the scales stays within (1e-5, 1e5) in magnitude.
int32_t mipsocpdisagg_find_root(int32_t col, int32_t *parents, double *scales, double *scale);

// Name of added column k ("QL" and k) into buf of size n; the text length.
int mipsocpdisagg_colname(int64_t k, char *buf, size_t n);

struct PresolveState;

// The linearisation as a step of the mixed-integer presolve: over the
// presolved problem p, whose quadratic constraints are the state's cones
// (sum members^2 - head^2 <= rhs), adds the columns to p and to the state
// (each with its postsolve record) and installs the rows and the record on
// p. col_keep maps p's first n columns to the state's. Runs only for a
// mixed-integer state with presolve on, internal parameter 2188 not -1 and
// ZLV_PARAM_MIQCPSTRAT 0 or 2; nothing is done when a constraint of p is
// not of that form. 0 or an error (p then stays partly extended; the
// caller frees the state).
int mipsocpdisagg_presolve(ZLVENV *env, PresolveState *ps, ZLVLP *p, const int32_t *col_keep, int32_t n);
