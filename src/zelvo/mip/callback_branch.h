// Branching requests of a generic callback: the children a callback makes
// at the node of a branching context.
#pragma once

#include <cstdint>

#include "zelvo/env/callback.h"

// Adds a child of the node in the branching context: bound changes
// (kinds 'L', 'U', 'B') and rows become the child's branch record; the
// child's node id goes to *nodeid (-1 when no record was made). Row
// begins are 64-bit. 0, 1811, 1004, 1003, 1006, 1200, 1622, 1215, 1201,
// 1121, 1001.
struct BranchRecord;
int callback_makebranch(ZLVENV *env, CallbackContext *context, int32_t varcnt, const int32_t *varind,
                        const char *varlu, const double *varbd, double estimate, int32_t rcnt, int64_t nzcnt,
                        const double *rhs, const char *sense, const int64_t *rmatbeg, const int32_t *rmatind,
                        const double *rmatval, int64_t *nodeid);
// One branching row over the user's columns, crushed into the search
// space and stored as a local cut in the branch's cut list.
int callback_add_branch_constraint(ZLVENV *env, CallbackContext *context, int32_t count, char sense,
                                   const int32_t *ind, const double *val, double rhs, BranchRecord *branch);
