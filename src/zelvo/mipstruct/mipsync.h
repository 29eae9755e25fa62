// Synchronisation of the participants of a parallel root: one shared
// exchange area (a copy of the master's search state with its incumbent
// store, bound tracker, global bounds and counters, a cut list and two
// published root bounds) and one plan per participant saying what it
// exchanges, in which direction and how often.
#pragma once

#include <cstdint>

#include "zelvo.h"
#include "zelvo/mip/mipsync.h"

struct MipSearchState;

// An exchange over a copy of master (share mask 15). Null with *status on
// failure (1001 when the record cannot be allocated).
MipSyncExchange *mipsync_exchange_new(ZLVENV *env, ZLVLP *problem, MtTeam *lock, MipSearchState *master,
                                      int *status);
void mipsync_exchange_free(ZLVENV *env, MipSyncExchange **exchange);

// A plan with the defaults (both directions, items 15); with a problem a
// copy of its search state rides along. Null with *status on failure.
MipSyncPlan *mipsync_plan_new(ZLVENV *env, ZLVLP *problem, int *status);
void mipsync_plan_free(ZLVENV *env, MipSyncPlan **plan);

int32_t mipsync_plan_items(const MipSyncPlan *plan);
void mipsync_plan_set_items(MipSyncPlan *plan, int32_t items);
int32_t mipsync_plan_direction(const MipSyncPlan *plan);
void mipsync_plan_set_direction(MipSyncPlan *plan, int32_t direction);
void mipsync_plan_set_force(MipSyncPlan *plan, int32_t force);
void mipsync_plan_set_supplier(MipSyncPlan *plan, int32_t supplier);
void mipsync_plan_set_main(MipSyncPlan *plan, int32_t main);
void mipsync_plan_set_cut_start(MipSyncPlan *plan, int32_t start);
int64_t mipsync_plan_interval(const MipSyncPlan *plan);
void mipsync_plan_set_interval(MipSyncPlan *plan, int64_t interval);

// One synchronisation of the participant's state under the plan: its
// incumbent, bounds, counters and cuts against the exchange's, then the
// progress callback and the pending lists. problem (may be null) is the
// participant's problem on which pulled solutions are checked; kind the
// source code stamped into pushed solutions. aux (a MipRunContext) and
// spare (the participant's node LP), both optional, let a pulled point
// that one-variable shifts improved be repaired on the participant's
// current node: its integer columns fixed, the LP over the rest solved,
// the node LP put back. Pending solutions given to the exchange that were
// posted on the participant's copy of the problem are re-pointed to the
// exchange's problem. 0, an error status, or 114 once any participant
// asked for an abort (stop_request or a callback).
int mipsync_synchronize(ZLVENV *env, MipSyncExchange *exchange, MipSearchState *state, ZLVLP *problem, void *aux,
                        MipSyncPlan *plan, void *spare, int32_t stop_request, int32_t kind);
