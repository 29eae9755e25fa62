// Changes of a problem carried into the presolved problem its presolve
// state keeps in step (the presolve slot's change operations). Each
// returns 0 or a status; a change the reductions do not allow drops the
// presolve state with a warning and returns 0.
#pragma once
#include <cstdint>

#include "zelvo.h"

// After a change carried into a kept presolved problem: the update mode
// goes back to 1, and a failed change (s nonzero) drops the presolve state.
// Returns s.
int uchange_presolved_finish(ZLVENV *env, ZLVLP *lp, int s);
// Columns about to be added: under dual reductions only they go to the
// presolved problem too.
int uchange_presolved_cols(ZLVENV *env, ZLVLP *lp, int32_t ccnt, int64_t nzcnt, const double *obj,
                           const int64_t *cmatbeg, const int32_t *cmatind, const double *cmatval,
                           const double *lb, const double *ub, const char *const *colname);
// Rows about to be added: under primal reductions each is crushed into the
// presolved columns and added there too.
int uchange_presolved_rows(ZLVENV *env, ZLVLP *lp, int32_t ccnt, int32_t rcnt, int64_t nzcnt,
                           const double *rhs, const char *sense, const int64_t *rmatbeg,
                           const int32_t *rmatind, const double *rmatval,
                           const char *const *rowname);
// Rows given over the problem's columns, added to a problem that holds a
// presolve state: each is rewritten over the columns presolve keeps.
int uchange_presolved_preaddrows(ZLVENV *env, ZLVLP *lp, int32_t rcnt, int64_t nzcnt,
                                 const double *rhs, const char *sense, const int64_t *rmatbeg,
                                 const int32_t *rmatind, const double *rmatval,
                                 const char *const *rowname);
// Objective coefficients, right-hand sides and bounds about to change.
int uchange_presolved_objective(ZLVENV *env, ZLVLP *lp, int32_t cnt, const int32_t *indices,
                                const double *values);
int uchange_presolved_rhs(ZLVENV *env, ZLVLP *lp, int32_t cnt, const int32_t *indices,
                          const double *values);
int uchange_presolved_bounds(ZLVENV *env, ZLVLP *lp, int32_t cnt, const int32_t *indices,
                             const char *lu, const double *bd);
// Objective coefficients given over the problem's columns, changed on a
// problem that holds a presolve state.
int uchange_presolved_prechgobj(ZLVENV *env, ZLVLP *lp, int32_t cnt, const int32_t *indices,
                                const double *values);
// Moves the presolved problem's objective by the changes of the problem's
// coefficients: 0, 1009, 1103 (no presolved problem), 1121 (a column the
// presolved problem does not keep) or the change's status.
int uchange_objective_to_presolved(ZLVENV *env, ZLVLP *lp, int32_t cnt, const int32_t *indices,
                                   const double *values);
// The objective sense about to become value (sense as given).
int uchange_presolved_objsen(ZLVENV *env, ZLVLP *lp, int sense, int32_t value);
// The problem's objective offset old_offset was cleared.
void uchange_presolved_offset_cleared(ZLVLP *lp, double old_offset);
