// Callback information: the answers of the legacy callbacks' origins
// (simplex, barrier, crossover, presolve, network, QP simplex, tuning and
// the MIP search) and the generic callback context's information queries.
#pragma once

#include <cstdint>

#include "zelvo/env/callback.h"

// Sum of the dual infeasibilities of the primal simplex's nonbasic
// variables, from reduced costs brought up to date when they are stale.
double callback_dual_infeasibility(ZLVENV *env, ZLVLP *lp, DetClock *clock);
int callback_getcallbackinfo(ZLVENV *env, void *cbdata, int wherefrom, int which,
                             void *result);

// The MIP origins of callback_getcallbackinfo: cbdata is the search's
// MipRunContext. 1006 without its search state or environment, 1003 for a
// code the origins do not answer, 1810 with a clamped int, 1269 for kappa
// statistics that cannot be read.
int callback_mip_origin_info(ZLVENV *env, void *cbdata, int which, void *result);
// The problem a MIP origin's callback data belongs to (null for none).
const void *callback_mip_origin_problem(const void *cbdata);

// Information of a generic callback context (which: the context's
// information code).
int callback_getinfovalue(CallbackContext *context, int which, int64_t *value);
int callback_getinfoint(CallbackContext *context, int which, int32_t *value);
int callback_getinfolong(CallbackContext *context, int which, int64_t *value);
int callback_getinfodbl(CallbackContext *context, int which, double *value);
