// Generic-callback requests that change the search: candidate rejections,
// user cuts and posted heuristic solutions, queued in the context's record for the
// search code that invoked the callback.
#pragma once

#include <cstdint>

#include "zelvo/env/callback.h"
#include "zelvo/env/env.h"

struct CallbackRow;

// A posted solution: one allocation, the header then one value per column
// of the user's problem (NaN where none was given). Its layout is that of
// the incumbent store's pending list, which takes the record as it is.
struct PostedSolution {
  PostedNode *prev;
  PostedNode *next;
  double *values;
  double objective;  // as the user gave it
  int64_t strategy;  // -1, 0: complete solution; 1, 2: partial, to be completed
  ZLVLP *problem;    // the user's problem
};

// A row of the user's space as a queued row of the search problem's
// space, crushed through every presolve level between them: 0, 1200
// (index outside the user's problem), 1003 (rhs not finite), 1121 (the
// presolved columns cannot express the row), 1207 (an index the search
// problem's space does not hold), 1001, or the form crush's code.
int callback_crush_row_chain(ZLVENV *env, CallbackContext *context, int32_t count, const int32_t *ind,
                             const double *val, double rhs, char sense, CallbackRow **out);

// Candidate context only (local: a candidate of a node, kind 111). Marks the
// candidate rejected, also for rcnt 0, then queues the rows; a failing row
// keeps the rows queued before it. 0, 1811, 1003, 1004, 1200, 1121, 1207, 1001.
int callback_rejectcandidate(ZLVENV *env, CallbackContext *context, int32_t rcnt, int64_t nzcnt,
                             const double *rhs, const char *sense, const int64_t *rmatbeg,
                             const int32_t *rmatind, const double *rmatval, int local);

// Relaxation context only. Queues user cuts (rows of the user's space)
// with the user's purgeable and local marks; a failing row keeps the rows
// queued before it. Row begins are 64-bit. 0, 1811, 1003, 1004, 1200,
// 1121, 1207, 1001.
int callback_addusercuts(ZLVENV *env, CallbackContext *context, int32_t rcnt, int64_t nzcnt, const double *rhs,
                         const char *sense, const int64_t *rmatbeg, const int32_t *rmatind, const double *rmatval,
                         const int32_t *purgeable, const int32_t *local);

// Queues a solution of the user's problem on the context's posted list;
// strategies -1 and 0 need a value for every column. 0, 1811, 1004, 1003,
// 3003, 1200, 1001, or the data check's code (negative when it printed it).
int callback_postheursoln(ZLVENV *env, CallbackContext *context, int32_t count, const int32_t *ind,
                          const double *val, int32_t strategy, double objective);
