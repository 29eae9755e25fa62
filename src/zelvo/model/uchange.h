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
// Renumbers the simplex solution for ccnt columns inserted at first:
// statuses, reduced costs and superbasic entries of the old_total working
// columns from first on move ccnt places up, head entries follow, and the
// new columns get statuses from their bounds (lb, ub may be null).
void uchange_shift_solution_cols(ZLVLP *lp, int32_t first, int32_t old_total, int32_t ccnt,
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

// ---- Rollback of additions ------------------------------------------------------------
// Remove the structural columns (rows) from keep on, which must be the last
// ones added to the model (nothing pending in the cache is touched). Used to
// undo a failed addition.
int uchange_truncate_cols(ZLVENV *env, ZLVLP *lp, int32_t keep);
int uchange_truncate_rows(ZLVENV *env, ZLVLP *lp, int32_t keep);

// ---- Deletion, changes, names and bounds ------------------------------------------
// Deletion (uchange_del.cpp). Ranges are inclusive; a delete set holds one
// int per row (column), 1 marking deletion, and is rewritten into the
// old-to-new index map (-1 for deleted items). The public forms synchronise
// the change cache first; the cores work on a synchronised problem.
int uchange_delrows(ZLVENV *env, ZLVLP *lp, int32_t begin, int32_t end);
int uchange_delcols(ZLVENV *env, ZLVLP *lp, int32_t begin, int32_t end);
int uchange_delsetrows(ZLVENV *env, ZLVLP *lp, int32_t *delstat);
int uchange_delsetcols(ZLVENV *env, ZLVLP *lp, int32_t *delstat);
void uchange_delrows_core(ZLVENV *env, ZLVLP *lp, int32_t begin, int32_t end);
void uchange_delcols_core(ZLVENV *env, ZLVLP *lp, int32_t begin, int32_t end);
void uchange_delrows_nosync(ZLVENV *env, ZLVLP *lp, int32_t begin, int32_t end);
void uchange_delcols_nosync(ZLVENV *env, ZLVLP *lp, int32_t begin, int32_t end);

// Names and objective (uchange_chg.cpp).
int uchange_chgprobname(ZLVENV *env, ZLVLP *lp, const char *name);
int uchange_copyobjname(ZLVENV *env, ZLVLP *lp, const char *name);
int uchange_chgrowname(ZLVENV *env, ZLVLP *lp, int32_t cnt, const int32_t *indices,
                       const char *const *names);
int uchange_chgcolname(ZLVENV *env, ZLVLP *lp, int32_t cnt, const int32_t *indices,
                       const char *const *names);
int uchange_chgname(ZLVENV *env, ZLVLP *lp, int key, int32_t index, const char *name);
int uchange_delnames(ZLVENV *env, ZLVLP *lp);
int uchange_chgobj(ZLVENV *env, ZLVLP *lp, int32_t cnt, const int32_t *indices,
                   const double *values);
int uchange_prechgobj(ZLVENV *env, ZLVLP *lp, int32_t cnt, const int32_t *indices,
                      const double *values);
int uchange_setobjoffset(ZLVENV *env, ZLVLP *lp, double offset);
int uchange_chgobjoffset(ZLVENV *env, ZLVLP *lp, double offset);
int uchange_chgobjsen(ZLVENV *env, ZLVLP *lp, int sense);
// The stored form of an objective sense given by a caller: any negative
// value maximises (-1), every other value minimises (1). Every entry that
// takes a sense stores it through this rule.
inline int32_t uchange_objsen_value(int sense) { return sense < 0 ? -1 : 1; }
int uchange_replace_objective(ZLVENV *env, ZLVLP *lp);
// Overwrites the bounds of columns 0 .. n-1 (either array may be null); no
// checks, no invalidation.
void uchange_copybounds(ZLVLP *lp, int32_t n, const double *lb, const double *ub,
                        DetClock *clock);

// Right-hand sides, senses, ranges and coefficients (uchange_chg.cpp).
int uchange_chgrhs(ZLVENV *env, ZLVLP *lp, int32_t cnt, const int32_t *indices,
                   const double *values);
int uchange_chgsense(ZLVENV *env, ZLVLP *lp, int32_t cnt, const int32_t *indices,
                     const char *senses);
int uchange_chgrngval(ZLVENV *env, ZLVLP *lp, int32_t cnt, const int32_t *indices,
                      const double *values);
// Row -1 addresses the objective (column -1 the offset), column -1 the
// right-hand side and column -2 the range value of row i.
int uchange_chgcoef(ZLVENV *env, ZLVLP *lp, int32_t i, int32_t j, double value);
int uchange_chgcoeflist(ZLVENV *env, ZLVLP *lp, int64_t cnt, const int32_t *rowind,
                        const int32_t *colind, const double *values);

// Bounds (uchange_chg.cpp): kinds 'L', 'U', 'B'.
int uchange_chgbds(ZLVENV *env, ZLVLP *lp, int32_t cnt, const int32_t *indices, const char *lu,
                   const double *bd);
int uchange_tightenbds(ZLVENV *env, ZLVLP *lp, int32_t cnt, const int32_t *indices,
                       const char *lu, const double *bd);

// ---- end of deletion, changes, names and bounds -----------------------------------
