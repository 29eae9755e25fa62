// The problem's side of the callbacks: its generic callback registration,
// its model-assistance callback slot, and the thread-up context of a run
// on it.
#pragma once

#include <cstdint>

#include "zelvo/env/callback.h"

int callback_setmodelasstcallback(ZLVENV *env, ZLVLP *problem, void *func, void *handle);
int callback_getmodelasstcallback(ZLVENV *env, ZLVLP *problem, void **func, void **handle);
// 1060 when the problem has a generic callback with a nonzero mask and any
// legacy LP, network, MIP or MIP-control callback is set; else 0.
int callback_check_callback_config(ZLVENV *env, ZLVLP *problem);
int callback_print_callback_settings(ZLVENV *env, ZLVLP *problem, ZLVCHNL *channel);
// The problem's registration record in force (its own unless it shares
// another problem's); null for a null problem.
GenericCallback *callback_problem_generic(ZLVLP *problem);
int callback_callbacksetfunc(ZLVENV *env, ZLVLP *problem, uint64_t mask,
                             GenericCallbackFunc func, void *handle);
int callback_callbackgetfunc(ZLVENV *env, ZLVLP *problem, uint64_t *mask,
                             GenericCallbackFunc *func, void **handle);
int callback_invoke_ctx2_incumbent(ZLVENV *env, ZLVLP *problem, int32_t flags, int *status);
// The test of a problem's MIP search for an incumbent that a stop of a MIP
// run's thread-up context reads (113 with one, 114 without). The search
// registers it when it makes a search state; unregistered, no problem has
// a search and the answer is 114.
void callback_register_search_incumbent(int (*func)(const ZLVLP *problem));
