// Q in model files: the LP readers' quadratic objective terms grouped into
// columns, the QUADOBJ and QMATRIX sections of MPS files, and the QP section
// of SAV files.
#pragma once
#include <cstdint>

#include "zelvo.h"

struct NameSet;
struct SavReader;
struct SavWriter;

// Groups n triplets (row, value, column; permuted in place) by column over
// ncols columns: starts are the prefix sums of the counts, each column is
// sorted by row and repeated rows are summed into the first (the column
// keeps free positions at its end). work holds ncols entries. Returns 0.
int qprw_lpread_q(ZLVENV *env, int64_t n, int32_t ncols, int64_t *beg, int32_t *cnt,
                  int32_t *row, double *val, int32_t *col, int64_t *work);

// Reallocates the three triplet arrays to the new capacity (at least 1, at
// most the triplet limit); 1012 when already at the limit and more is
// asked, 1001 when a reallocation fails.
int qprw_grow_triplets(ZLVENV *env, int64_t capacity, int64_t *current, int32_t **row,
                       double **val, int32_t **col);

// Reads one QUADOBJ or QMATRIX section of an MPS file. The line buffer holds
// the header on entry and the first line after the section on return (an
// empty text at the end of the input). *qcount (in and out) is the reader's
// count of Q entries; on success the four new arrays (colcap starts and
// counts, the entries) replace the outputs. With `fixed` the names and the
// value are taken from the classic columns (names holding blanks). 0, a
// positive code for the caller to report, or a negated code already printed.
int qprw_mpsread_q(ZLVENV *env, ZLVFILE *stream, int32_t ncols, int32_t colcap,
                   const NameSet *colnames, const unsigned char *table, int fixed,
                   int64_t *qcount, int64_t **beg, int32_t **cnt, int32_t **ind, double **val,
                   char *line, int64_t *lineno, int *empty_field);

// Reads one QCMATRIX section: the header names an ordinary row (1486 when
// missing, 1448 when not a row, 1605 when a cut or lazy row; reported and
// negated), the data lines the whole symmetric Q of that constraint. The
// constraint is appended to *block (created when null) under the row's
// name with sense '?' and right-hand side 0 for the reader to complete;
// -5012 when the matrix is not symmetric.
struct QConstrBlock;
int qprw_mpsread_qc(ZLVENV *env, ZLVFILE *stream, int32_t ncols, const NameSet *colnames,
                    const NameSet *rownames, int32_t ordinary_rows, const unsigned char *table,
                    int fixed, QConstrBlock **block, char *line, int64_t *lineno,
                    int *empty_field);

// The QP section of a SAV file: written when the problem holds Q (nothing
// otherwise), read when it is the next element (nothing consumed
// otherwise). A malformed section gives 1564 and installs nothing.
int qprw_write_stream(SavWriter *w, ZLVLP *lp);
int qprw_read_stream(SavReader *r, ZLVLP *lp);

// Item functions of the sequence of quadratic constraints: one constraint
// of a block (user) written as one element; one element read into a new
// record appended to the target's block (user is a QConstrReadTarget), its
// terms checked against the target's column count (1564).
struct QConstrReadTarget {
  QConstrBlock *block;
  int32_t ncols;
};
int qprw_write_qconstr(SavWriter *w, int64_t index, void *user);
int qprw_read_qconstr(SavReader *r, int64_t index, void *user);
