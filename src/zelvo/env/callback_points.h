// Generic-callback queries of the incumbent, a candidate, the node
// relaxation and the column bounds, answered in the space of the user's
// problem. Contexts and codes: 1811 outside the
// contexts that have the data, 1200 for a column range outside the user's
// problem, 1004 for a missing array when the range is not empty.
#pragma once

#include <cstdint>

#include "zelvo/env/callback.h"
#include "zelvo/env/env.h"

// The problem whose first columns are the user's and from which the search
// problem descends: the user's problem, or the linearised working copy of
// it that the search runs on (or was presolved from) when the model needs
// one. Its extra columns are the linearisation's.
ZLVLP *callback_space_root(const CallbackContext *q);
// The same for a user problem and a search problem.
ZLVLP *callback_space_root_of(ZLVLP *user, ZLVLP *search);

// 0 when end < begin or [begin, end] lies in the user's columns and the
// array is given; else 1200 or 1004.
int callback_range_check(const CallbackContext *q, const void *array, int32_t begin, int32_t end);
// The point a candidate call shows, in the columns of the context's user
// problem (q->problem, else the search problem): x (the search problem's
// columns, xlen of them) when the search runs in that space, x_original
// when it spans the user's columns, else x carried back through the
// presolve into *owned (the caller frees it). 0, 1001, or 1811 when no
// point of the user's width can be made.
int callback_candidate_user_point(ZLVENV *env, const CallbackContext *q, ZLVLP *search, const double *x,
                                  int32_t xlen, const double *x_original, int32_t x_original_len,
                                  const double **point, double **owned);
// Candidate contexts only.
int callback_candidateispoint(CallbackContext *q, int *ispoint);
int callback_candidateisray(CallbackContext *q, int *isray);
// 3025 when the candidate is a ray; the objective is computed once per call.
int callback_getcandidatepoint(CallbackContext *q, double *x, int32_t begin, int32_t end,
                               double *objective);
// Any context with a search state. Without an incumbent the objective is
// 1e75 in the problem's sense and the answer 1217 when x was given.
int callback_getincumbent(CallbackContext *q, double *x, int32_t begin, int32_t end,
                          double *objective);
// 3026 without a ray. The direction is cached once per call; an empty
// range only builds the cache.
int callback_getcandidateray(CallbackContext *q, double *ray, int32_t begin, int32_t end);
// Relaxation and branching contexts; the point and its objective are
// cached in the context's record.
int callback_getrelaxationpoint(CallbackContext *q, double *x, int32_t begin, int32_t end,
                                double *objective);
// Every context but thread up and down; 1811 also while Benders
// decomposition is in use. Read from the search problem, through the
// user's presolve state when one lies between them (removed columns at
// their recorded values); nothing is cached.
int callback_getgloballb(CallbackContext *q, double *lb, int32_t begin, int32_t end);
int callback_getglobalub(CallbackContext *q, double *ub, int32_t begin, int32_t end);
// The node's column bounds, in the user's units: relaxation, branching,
// and a candidate of a node (kind 111). 0, 1811, 1200, 1004.
int callback_getlocallb(CallbackContext *q, double *lb, int32_t begin, int32_t end);
int callback_getlocalub(CallbackContext *q, double *ub, int32_t begin, int32_t end);
// Relaxation and branching contexts: the node LP's solution status, after
// solving it again unless bit 1 of flags is set. 0, 1811, or the solve's code.
int callback_getrelaxationstatus(CallbackContext *q, int *status, int64_t flags);
// Relaxation and branching contexts: the row duals of the node's
// continuous relaxation over the user's problem with the node's bounds,
// solved on a copy in a child environment. Quadratic constraints are
// addressed by qcpi, qcmark, qbegin and qend. The tolerance used is
// written back when the pointer is given. 0, 1232 when the relaxation
// stays infeasible or the solve's status when it stops (outputs untouched
// in both), 1200, 1004, 1811, 1 (the user's problem has no continuous
// relaxation), or a code of the copy or solve. The node's bounds reach
// the user's columns through the presolve maps.
int callback_getrelaxationpi(CallbackContext *q, double *pi, int32_t begin, int32_t end, double *qcpi,
                             int32_t *qcmark, int32_t qbegin, int32_t qend, double *tolerance);
