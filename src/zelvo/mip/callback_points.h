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
// The problem p was reduced from by presolve (p being its presolved
// problem or a worker's clone of that), or null, also once p is the
// context's user problem: the chain of presolve levels between the search
// problem and the user's problem.
ZLVLP *callback_reduced_from(const CallbackContext *q, ZLVLP *p);
// v, a vector of the search problem's columns, carried back level by level
// through every problem the search was reduced from, down to user when it
// lies on the way: *out receives a new vector of the last one's columns
// (*len of them). 0, 1004, 1001 or the uncrush's code.
int callback_uncrushx_chain(ZLVENV *env, ZLVLP *user, ZLVLP *search, const double *v, double **out,
                            int32_t *len);
// values (one per column of user) carried into search's space through
// every presolve level between them, the level search was reduced from
// first: *out receives a new vector of search's columns (*len of them). A
// search that descends from user's linearised working copy starts from the
// copy's columns, completed by user's reformulation records. 0, 1004,
// 1001, 1207 (search descends from no problem of user's space) or the
// crush's code.
int callback_crushx_chain(ZLVENV *env, ZLVLP *user, ZLVLP *search, const double *values, double **out,
                          int32_t *len);
// Bounds of one presolve level: out (one per column of unreduced) takes
// the reduced bound r[k] of a kept column (divided by s[k] when s is given
// and the bound is finite), the recorded value of a removed one, else the
// unreduced problem's own bound in its units. which: 1 lower, 0 upper.
// 0, 1001 or the recorded values' code.
int callback_uncrush_bounds_level(ZLVENV *env, ZLVLP *unreduced, const double *r, const double *s, int which,
                                  double *out);
// The point a candidate call shows, in the columns of the context's user
// problem (q->problem, else the search problem): x_original when it spans
// the user's columns, x (the search problem's columns, xlen of them) when
// the search runs in that space, else x carried back through every
// presolve level into *owned (the caller frees it). 0, 1001, 1004 without
// a point, 1207 for a point of no problem of the user's space, or the
// uncrush's code.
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
// Relaxation and branching contexts; the point (uncrushed through every
// presolve level) and its objective are cached in the context's record.
int callback_getrelaxationpoint(CallbackContext *q, double *x, int32_t begin, int32_t end,
                                double *objective);
// Every context but thread up and down; 1811 also while Benders
// decomposition is in use. Read from the search problem; through presolve
// levels uncrushed level by level (removed columns at their recorded
// values) and cached in the context.
int callback_getgloballb(CallbackContext *q, double *lb, int32_t begin, int32_t end);
int callback_getglobalub(CallbackContext *q, double *ub, int32_t begin, int32_t end);
// The node's column bounds, in the user's units: relaxation, branching,
// and a candidate of a node (kind 111). 0, 1811 (also when the search is
// two presolve levels from the user's problem), 1200, 1004, 1207.
int callback_getlocallb(CallbackContext *q, double *lb, int32_t begin, int32_t end);
int callback_getlocalub(CallbackContext *q, double *ub, int32_t begin, int32_t end);
// Relaxation and branching contexts: the node LP's solution status, after
// solving it again unless bit 1 of flags is set. 0, 1811, 1004 without a
// node LP (or worker to solve it), or the solve's code.
int callback_getrelaxationstatus(CallbackContext *q, int *status, int64_t flags);
