// Sparse 0/1 matrices over GF(2) kept in a row file and a column file (each
// line a contiguous run of slots with free gaps behind it), and Gaussian
// elimination on them: a weighted form whose pivot history tells which row
// combinations sum to zero, and an exact solve of A x = b that reports
// inconsistency and uniqueness. Entries are implicit ones; the right-hand
// side bits and the row weights belong to the caller.
#pragma once
#include <cstdint>

#include "zelvo.h"

struct PHeap;

// One allocation holds the header and the eight per-line arrays; the two
// files are separate allocations.
struct Gf2Matrix {
  int32_t nrows;
  int32_t ncols;
  int32_t first_row, last_row;  // row-file order; -1 ends the lists
  int32_t *row_next, *row_prev;
  int32_t first_col, last_col;
  int32_t *col_next, *col_prev;
  int64_t *row_begin, *row_end;
  int32_t *row_file;
  int64_t row_file_capacity;
  int64_t *col_begin, *col_end;
  int32_t *col_file;
  int64_t col_file_capacity;
};

struct Gf2EliminationWork {
  PHeap *heap;          // candidate rows, smallest key on top
  int32_t order_count;  // rows taken, set when elimination ends normally
  int32_t *order;       // rows in the order taken
  uint8_t *mark;        // scratch, all 0 between operations
  int32_t nmarks;
  int32_t nrows;
};

// An empty matrix with both lists in index order and files of the given
// capacity; the caller lays out the lines and fills both files. 0 or 1001.
int lu_mod2_create(ZLVENV *env, int32_t nrows, int32_t ncols, int64_t capacity, Gf2Matrix **out);
void lu_mod2_free(ZLVENV *env, Gf2Matrix **matrix);
// A matrix of the given rows (row i's columns are cols[start[i]] ..
// cols[start[i+1]-1], each in range and once) with room of twice each
// line's length behind it in both files. 0, 1001 or 1003 (a column out of
// range).
int lu_mod2_load(ZLVENV *env, int32_t nrows, int32_t ncols, const int64_t *start, const int32_t *cols,
                 Gf2Matrix **out);
int lu_mod2_work_create(ZLVENV *env, int32_t nrows, int32_t nmarks, Gf2EliminationWork **out);
void lu_mod2_work_free(ZLVENV *env, Gf2EliminationWork **work);

// Room for need more entries behind line `line` of one file; the line moves
// to the end (gap free slots before it) when its successor is too close,
// and the file doubles when the end is too short. 0 or 1001.
int lu_mod2_make_room(ZLVENV *env, int32_t *next, int32_t *prev, int32_t *first, int32_t *last, int64_t *begin,
                      int64_t *end, int32_t **file, int64_t *capacity, int32_t line, int64_t need, int64_t gap);

// One elimination step: row p with pivot column c is added to every other
// row of column c. Column c's list keeps those rows as the history; row p
// keeps its entries with c in its first slot. parity and weight may be
// null. 0 or 1001.
int lu_mod2_pivot(ZLVENV *env, Gf2EliminationWork *work, Gf2Matrix *m, PHeap *heap, uint8_t *parity, double *weight,
                  int32_t p, int32_t c);

// Elimination with pivot rows taken lightest first (weight, then entry
// count). 0, a stop status in its MIP form, or 1001.
int lu_mod2_eliminate_weighted(ZLVENV *env, Gf2Matrix *m, Gf2EliminationWork *work, uint8_t *parity,
                               double *weight);

// Solves m x = rhs over GF(2): rhs one byte per row (updated in place),
// x one byte per column (free columns 0). *inconsistent when some row
// reduces to 0 = 1; *unique when every column is a pivot of a consistent
// system. 0, a stop status in its MIP form, or 1001.
int lu_mod2_solve(ZLVENV *env, Gf2Matrix *m, uint8_t *rhs, uint8_t *x, int *inconsistent, int *unique);
