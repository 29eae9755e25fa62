// Basis files: the reader of the MPS basis format, the writers of a
// simplex solution's basis and of a problem's stored basis, and the
// restart files named after the problem with ".xxx".
#pragma once

#include <cstdint>

#include "zelvo.h"

// Reader modes.
enum : char {
  MBASERW_BASIS = 'b',    // unknown names warn, a missing ENDATA warns
  MBASERW_RESTART = 'x',  // header counts checked, unknown names and a missing ENDATA fail
};

// Reads a basis file into the status arrays (one per column and row).
// *col_values and *row_values receive two new arrays, owned by the caller,
// exactly when an SC or SR record set a status, else null. row_senses may be
// null: SC, BR and SR records then fail with 1554. Printed errors come back
// negated.
int mbaserw_read(ZLVENV *env, ZLVFILE *stream, int32_t ncols, int32_t nrows,
                 const char *const *col_names, const char *const *row_names, int32_t *cstat,
                 int32_t *rstat, double **col_values, double **row_values,
                 const char *row_senses, char mode);
// Basis mode without row senses; value arrays are never handed out.
int mbaserw_read_statuses(ZLVENV *env, ZLVFILE *stream, int32_t ncols, int32_t nrows,
                          const char *const *col_names, const char *const *row_names,
                          int32_t *cstat, int32_t *rstat);
// Basis mode; a failure is reported once and its positive code returned.
int mbaserw_read_report(ZLVENV *env, ZLVFILE *stream, int32_t ncols, int32_t nrows,
                        const char *const *col_names, const char *const *row_names,
                        int32_t *cstat, int32_t *rstat, double **col_values,
                        double **row_values, const char *row_senses);
unsigned char mbaserw_toupper(unsigned char c);

// Body of the basis-file write: the current simplex solution's basis when
// there is one, else the stored basis. 1262 without either, 1220 when the
// names would not read back.
int mbaserw_mbasewrite(ZLVENV *env, ZLVLP *lp, const char *filename);
int mbaserw_write_solution(ZLVENV *env, ZLVLP *lp, const char *filename);
int mbaserw_write_solution_restart(ZLVENV *env, ZLVLP *lp, const char *filename);
int mbaserw_write_basis(ZLVENV *env, ZLVLP *lp, const char *filename);
int mbaserw_write_basis_restart(ZLVENV *env, ZLVLP *lp, const char *filename);

// Reads the restart file of the problem (its stem and ".xxx") and installs
// it as the start; method 1 primal, 2 dual (superbasic values refused with
// 1554). Prints whether the load succeeded.
int mbaserw_load_restart(ZLVENV *env, ZLVLP *lp, int method);
