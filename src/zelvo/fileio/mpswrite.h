// Writer of column-oriented model files: names padded to one width,
// numbers right-aligned in fields of 12 or 23 characters, two entries per
// line when they fit in 80 characters.
#pragma once

#include <cstdint>
#include <vector>

#include "zelvo.h"

struct ObjectiveSet;

// generic 0 writes the problem's names, 1 generated names. The device may
// be null (write to the file path). 0, or an error code (negative when
// already printed).
int mpswrite_write(ZLVENV *env, ZLVLP *lp, const char *file_name, ZLVIODEV *device, int generic);
int mpswrite_write_file(ZLVENV *env, ZLVLP *lp, const char *file_name);
int mpswrite_write_device(ZLVENV *env, ZLVLP *lp, const char *file_name, ZLVIODEV *device);
int mpswrite_write_generic(ZLVENV *env, ZLVLP *lp, const char *file_name);
int mpswrite_write_generic_device(ZLVENV *env, ZLVLP *lp, const char *file_name,
                                  ZLVIODEV *device);

// One number field: the long form right-aligned in 23 characters, the short
// form in 12. 0, or 1650 when datacheck is on and the value is not finite.
int mpswrite_format_value(ZLVENV *env, char *dest, int long_form, int32_t datacheck,
                          double value);

// ---- section writers ----
// Each takes the environment, the open stream, the long-number flag, the
// name width with its buffers (MpsFields) and an in/out status, and writes
// nothing once the status is nonzero.

// The name and number fields of one file.
struct MpsFields {
  int width;          // every name field is filled to this many characters
  char *buf[5];       // five buffers of width + 1 bytes
  int32_t datacheck;  // nonzero: a value that is not finite stops with 1650
  // Names hold blanks: the classic column layout, with the shortest exact
  // text of each number when it fits the 12-character field.
  bool exact;
};

// The model as the section writers read it: column-wise, with the names to
// write (every list complete).
struct MpsModel {
  int32_t rows, cols;
  const char *const *rownames;
  const char *const *colnames;
  const char *rhsname;  // the vector names "rhs " and "bnd "
  const char *bndname;
  const char *senses;  // row senses as written
  const double *rhs;
  const double *obj;  // the first objective's coefficients
  double objsen;      // coefficients and constants are written times this
  double objoffset;   // the first objective's constant
  const int64_t *beg;
  const int64_t *end;  // null: beg + cnt
  const int32_t *cnt;
  const int32_t *ind;
  const double *val;
  const double *rowscale;  // null: the data is not held scaled
  const double *colscale;
  const char *ctype;  // null: no column types
  // Objectives: every objective's name; the further ones' records.
  int32_t nobj;
  bool multi;
  const char *const *objnames;
  const ObjectiveSet *objset;
  // Rows written after the ordinary ones (indicator constraints): names,
  // senses, right-hand sides, and the linear parts turned column-wise.
  // The first nqc of them are the quadratic constraints, the rest the
  // indicator constraints.
  int32_t nextra;
  int32_t nqc;
  // Piecewise-linear constraints and the names they are written with.
  int32_t npwl;
  const char *const *pwlnames;
  const char *const *extranames;
  const char *extrasenses;
  const double *extrarhs;
  const int64_t *xbeg;
  const int32_t *xcnt;
  const int32_t *xrow;
  const double *xval;
  // User cuts [0] and lazy constraints [1]: names, senses, right-hand sides
  // and their rows turned column-wise (row index = cut index).
  struct CutRows {
    int32_t count;
    const char *const *names;
    const char *senses;
    const double *rhs;
    const int64_t *cbeg;
    const int32_t *ccnt;
    const int32_t *crow;
    const double *cval;
  } cuts[2];
};

// The whole symmetric matrix of a quadratic constraint's terms, column-wise
// over ncols columns: a square term once, a product (i, j, v) as v/2 in both
// (i, j) and (j, i); each column's entries in the order of the terms. The
// arrays are grown as needed and kept by the caller across constraints.
struct QcSymmetric {
  std::vector<int64_t> beg;
  std::vector<int32_t> row;
  std::vector<double> val;
};
void mpswrite_qc_symmetric(int32_t ncols, int64_t nterms, const int32_t *rows,
                           const int32_t *cols, const double *vals, QcSymmetric *out);

// The USERCUTS (which 0) or LAZYCONS (which 1) section of the cut rows'
// senses and names; nothing for an empty table.
void mpswrite_cut_rows(ZLVENV *env, ZLVFILE *out, MpsFields *f, int *status, const MpsModel *m, int which);

// A new copy of name from the environment's allocator, freed by the
// caller; null with 1001 in *status when memory runs out.
char *mpswrite_copy_name(ZLVENV *env, const char *name, int *status);

// One (column name, objective name, value) entry in the entry layout;
// *pairing counts the entries on the current line of the two-per-line
// layout.
void mpswrite_objective_entry(ZLVENV *env, ZLVFILE *out, int long_form, MpsFields *f,
                              int *status, const char *col, const char *objname, double value,
                              int *pairing);
// The entries beg .. end-1 of one column, (column name, row name, value):
// rows outside 0 .. nrows-1 are skipped, values are multiplied by the row
// factor (when rowscale is given) and by colfactor. With work arrays of
// nrows entries (first positions, sums; first may hold anything below beg
// or from other columns) a repeated row is written once with its summed value.
void mpswrite_column_entries(ZLVENV *env, ZLVFILE *out, int long_form, MpsFields *f,
                             int *status, const char *col, int64_t beg, int64_t end,
                             const int32_t *ind, const double *val, const char *const *rownames,
                             int32_t nrows, const double *rowscale, double colfactor,
                             int *pairing, int64_t *first, double *sum);
// The nonzero right-hand sides of count rows, (vector name, row name,
// value), multiplied by the row factor when rowscale is given; infinite
// values are written as the infinity threshold.
void mpswrite_rhs_entries(ZLVENV *env, ZLVFILE *out, int long_form, MpsFields *f, int *status,
                          const char *rhsname, int32_t count, const double *rhs,
                          const char *const *names, const double *rowscale, int *pairing);
// Ends a line that holds only a first entry.
void mpswrite_end_entries(ZLVENV *env, ZLVFILE *out, int *status, int *pairing);

// ROWS: the objective rows, the rows, then the further rows.
void mpswrite_rows(ZLVENV *env, ZLVFILE *out, int long_form, MpsFields *f, int *status,
                   const MpsModel *m);
// COLUMNS: integer markers, objective entries, matrix entries and the
// further rows' entries, column by column.
void mpswrite_columns(ZLVENV *env, ZLVFILE *out, int long_form, MpsFields *f, int *status,
                      const MpsModel *m);
// RHS: the objective constants, negated, then the nonzero right-hand sides.
void mpswrite_rhs(ZLVENV *env, ZLVFILE *out, int long_form, MpsFields *f, int *status,
                  const MpsModel *m);
// The bound records of one column (bnd and col are the vector's and the
// column's names), lower and upper as they are to be read back; after_sc
// when an SC record already gave the upper bound.
void mpswrite_bound_records(ZLVENV *env, ZLVFILE *out, int long_form, MpsFields *f,
                            int *status, const char *bnd, const char *col, double lo, double up,
                            bool after_sc);
