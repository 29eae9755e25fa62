// Limit frames (time and tick budgets) and the termination poll.
#pragma once

#include <cstdint>

#include "zelvo/env/env.h"

// Raw tick units per tick.
constexpr double LIMITS_RAW_PER_TICK = 1048576.0;

// Ticks (double) to raw units; all ones when the result reaches 2^64.
uint64_t callback_ticks_to_raw(double ticks);
// Raw units to ticks; all ones gives 1e75.
double callback_raw_to_ticks(uint64_t raw);

// Frame stack.
void callback_limits_push(ZLVENV *env, LimitFrame *frame, double seconds, double ticks);
LimitFrame *callback_limits_pop(ZLVENV *env);
void callback_limits_tighten(ZLVENV *env, double seconds, double ticks);
void callback_limits_replace(ZLVENV *env, double seconds, double ticks);
void callback_limits_copy_to_child(ZLVENV *child, ZLVENV *parent);
void callback_limits_share(ZLVENV *env, ZLVENV *other);
void callback_limits_copy_out(ZLVENV *env, LimitFrame *dst);
double callback_limits_time_budget(ZLVENV *env);
double callback_limits_tick_budget(ZLVENV *env);
uint64_t callback_limits_ticks_used(ZLVENV *env);
int callback_limits_check_ticks(ZLVENV *env);
void callback_limits_set_ticklimit(ZLVENV *env, uint64_t raw);
uint64_t callback_limits_get_ticklimit(ZLVENV *env);

// Termination poll: 0 to go on, else 13 (user stop), 9034 (team aborted),
// 25 (tick limit) or 11 (time limit).
int callback_check_termination(ZLVENV *env);
int callback_check_termination_env(ZLVENV *env, LimitFrame *frame, int pause_eligible,
                                   int call_terminate, DetClock *counter);
int callback_check_termination_frame(ZLVENV *env, DetClock *counter, LimitFrame *frame);
// The same poll with its stop in the statuses of a MIP search
// (callback_map_lp_status_to_mip): 0, 114, 9034, 132 or 108.
int callback_check_termination_mip(ZLVENV *env);

// User hooks.
using EnvTerminateFunc = int (*)(ZLVENV *env, void *handle);
using EnvPauseFunc = int (*)(ZLVENV *env, ZLVLP **problem, uint64_t raw_ticks, void *handle);
void callback_setpausefunc(ZLVENV *env, EnvPauseFunc func, void *handle);
int callback_setterminate(ZLVENV *env, volatile int *flag);
int callback_set_terminate_flag(ZLVENV *env, volatile int *flag);

// Status classification.
int callback_is_time_status(int status);
int callback_is_dettime_status(int status);
int callback_map_lp_status_to_mip(int status);
