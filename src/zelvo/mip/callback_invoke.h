// Invocation of the generic callback contexts of a MIP search: progress,
// candidate, relaxation and branching. Solutions posted in a context go to
// the search's incumbent store when the call succeeds.
#pragma once

#include <cstdint>

#include "zelvo/env/callback.h"

struct MipSearchState;

int callback_invoke_ctx8(ZLVENV *env, ZLVLP *search_problem, void *store_search,
                         void *context_search, GenericCallbackFunc func, void *handle,
                         CallbackContext *context, PostedList *list, int32_t flags);
// The problem's generic callback in its local-progress context, shown lp
// and the search st, when it is registered for that context (0 at once
// otherwise). Solutions it posts go to st's incumbent store.
int callback_invoke_local_progress(ZLVENV *env, ZLVLP *lp, MipSearchState *st);
int callback_invoke_ctx16(ZLVENV *env, ZLVLP *search_problem, void *store_search,
                          void *context_search, GenericCallbackFunc func, void *handle,
                          CallbackContext *context, PostedList *list, int32_t flags);
int callback_invoke_candidate(ZLVENV *env, ZLVLP *search_problem, void *search,
                              ZLVLP *node_lp, void *worker, void *node,
                              GenericCallbackFunc func, void *handle, CallbackContext *context,
                              CandidateRecord *record, const double *point, int32_t flags);
int callback_invoke_candidate_ray(ZLVENV *env, ZLVLP *search_problem, void *search,
                                  ZLVLP *node_lp, void *worker, void *node,
                                  GenericCallbackFunc func, void *handle,
                                  CallbackContext *context, CandidateRecord *record,
                                  const double *ray, int32_t flags);
int callback_invoke_relaxation(ZLVENV *env, ZLVLP *search_problem, void *search,
                               ZLVLP *node_lp, void *worker, void *node, void *node_array1,
                               void *node_array2, GenericCallbackFunc func, void *handle,
                               CallbackContext *context, RelaxationRecord *record,
                               const double *point, int32_t after_cut_loop, int32_t flags);
int callback_invoke_branching(ZLVENV *env, ZLVLP *search_problem, void *search,
                              ZLVLP *node_lp, void *worker, void *node, void *branch_data,
                              GenericCallbackFunc func, void *handle, CallbackContext *context,
                              BranchingRecord *record, const double *point, void **branches,
                              int32_t *capacity, int32_t *count, int32_t flags);
