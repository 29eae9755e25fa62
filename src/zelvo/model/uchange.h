// Model changes of a problem: adding rows and columns (in place or through
// the change cache), merging pending matrix entries, copying a whole LP,
// and (in the section below) deleting and changing model items.
//
// Begin arrays are 64-bit: vector k holds the entries beg[k] up to beg[k+1],
// the last one up to nzcnt.
#pragma once
#include <cstdint>

#include "zelvo.h"

struct DetClock;

// ---- Adding rows ----------------------------------------------------------------
int uchange_newrows(ZLVENV *env, ZLVLP *lp, int32_t rcnt, const double *rhs, const char *sense,
                    const double *rngval, const char *const *rowname);
int uchange_addrows(ZLVENV *env, ZLVLP *lp, int32_t ccnt, int32_t rcnt, int64_t nzcnt,
                    const double *rhs, const char *sense, const int64_t *rmatbeg,
                    const int32_t *rmatind, const double *rmatval, const char *const *colname,
                    const char *const *rowname);
int uchange_preaddrows(ZLVENV *env, ZLVLP *lp, int32_t rcnt, int64_t nzcnt, const double *rhs,
                       const char *sense, const int64_t *rmatbeg, const int32_t *rmatind,
                       const double *rmatval, const char *const *rowname);
// True when the rows can be appended in place.
bool uchange_rows_fit(ZLVLP *lp, int32_t rcnt, int64_t nzcnt, const char *sense,
                      const int64_t *rmatbeg, const int32_t *rmatind, DetClock *clock);
// Appends rows to the row arrays; direct 1 in place, 0 from the flush.
int uchange_appendrows(ZLVENV *env, ZLVLP *lp, int32_t rcnt, const double *rhs,
                       const char *sense, const double *rngval, const char *const *rowname,
                       int direct);
// Inserts the entries of rows first .. first+rcnt-1 into the columns.
int uchange_insert_rowvectors(ZLVENV *env, ZLVLP *lp, int32_t first, int32_t rcnt,
                              int64_t nzcnt, const int64_t *rmatbeg, const int32_t *rmatind,
                              const double *rmatval, int direct);
// Slack values of the rows from first on, from the basis record's primal values.
void uchange_newrow_slacks(ZLVENV *env, ZLVLP *lp, int32_t first);

// ---- Adding columns -----------------------------------------------------------------
int uchange_newcols(ZLVENV *env, ZLVLP *lp, int32_t ccnt, const double *obj, const double *lb,
                    const double *ub, const char *xctype, const char *const *colname);
int uchange_addcols(ZLVENV *env, ZLVLP *lp, int32_t ccnt, int64_t nzcnt, const double *obj,
                    const int64_t *cmatbeg, const int32_t *cmatind, const double *cmatval,
                    const double *lb, const double *ub, const char *const *colname);
// Appends columns after the last structural column.
int uchange_appendcols(ZLVENV *env, ZLVLP *lp, int32_t ccnt, const double *obj,
                       const double *lb, const double *ub, const char *xctype,
                       const char *const *colname);
// Fills the entries of the just-appended columns first .. first+ccnt-1.
int uchange_insert_colvectors(ZLVENV *env, ZLVLP *lp, int32_t first, int32_t ccnt,
                              int64_t nzcnt, const int64_t *cmatbeg, const int32_t *cmatind,
                              const double *cmatval);
// Renumbers the simplex solution for ccnt columns inserted at first.
void uchange_shift_solution_cols(ZLVLP *lp, int32_t first, int32_t old_icols, int32_t ccnt,
                                 const double *lb, const double *ub, DetClock *clock);
// Reduced costs of the columns from first on, from the basis record's duals.
void uchange_newcol_redcosts(ZLVENV *env, ZLVLP *lp, int32_t first);

// ---- Merging pending entries and copying a whole LP ---------------------------------
// Inserts (row, column, value) entries that the model does not hold yet; for
// a repeated pair the last value wins.
int uchange_merge_entries(ZLVENV *env, ZLVLP *lp, int64_t count, const int32_t *rowind,
                          const int32_t *colind, const double *val);
int uchange_copylp(ZLVENV *env, ZLVLP *lp, int32_t ccnt, int32_t rcnt, int32_t objsense,
                   const double *obj, const double *rhs, const char *sense,
                   const int64_t *matbeg, const int32_t *matcnt, const int32_t *matind,
                   const double *matval, const double *lb, const double *ub,
                   const double *rngval, const char *const *colname,
                   const char *const *rowname);

// ---- Deletion, changes, names and bounds ------------------------------------------
// (declared by the owner of uchange_del.cpp and uchange_chg.cpp)

// ---- end of deletion, changes, names and bounds -----------------------------------
