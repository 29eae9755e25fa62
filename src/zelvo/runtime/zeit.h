// Clocks and timers: wall-clock and process CPU readings, the clock an
// environment measures with, and TimerRecord, a stopwatch that measures
// seconds and deterministic ticks together.
#pragma once

#include <cstdint>

#include "zelvo.h"

// Validity magic of a TimerRecord.
inline constexpr int32_t ZEIT_TIMER_MAGIC = 0x12dfa54;
// Tick field value meaning "no deterministic time was available at start".
inline constexpr double ZEIT_NO_TICKS = 1e100;

// A stopwatch of seconds and ticks. While running, `seconds` and `ticks` hold
// the accumulated amount minus the reading at the last start or resume;
// while stopped they hold the accumulated amounts.
struct TimerRecord {
  double seconds;
  double ticks;      // ZEIT_NO_TICKS when no deterministic time is measured
  double tick_mark;  // elapsed ticks remembered by the last interval test
  int32_t running;
  int32_t magic;     // ZEIT_TIMER_MAGIC in a valid record
};

// Clock readings.
double zeit_wallclock();
double zeit_wallclock_since(double start);
double zeit_cpu_seconds();
int zeit_uses_cpu_clock(ZLVENV *env);
double zeit_now_by_clock(ZLVENV *env);
void zeit_gettime(ZLVENV *env, double *out);
double zeit_clock_diff(int cpu_flag, double a, double b);
double zeit_elapsed_by_clock(ZLVENV *env, double start);

// Timer operations.
void zeit_timer_zero(TimerRecord *timer);
void zeit_timer_clear(TimerRecord *timer);
void zeit_timer_start(ZLVENV *env, TimerRecord *timer);
void zeit_timer_stop(ZLVENV *env, TimerRecord *timer);
void zeit_timer_resume(ZLVENV *env, TimerRecord *timer);
int zeit_timer_is_valid(const TimerRecord *timer);
int zeit_timer_is_running(const TimerRecord *timer);
double zeit_elapsed(ZLVENV *env, const TimerRecord *timer);
double zeit_ticks_elapsed(ZLVENV *env, const TimerRecord *timer);
double zeit_timer_start_seconds(const TimerRecord *timer);
double zeit_timer_start_ticks(const TimerRecord *timer);
double zeit_ticks_mark(ZLVENV *env, TimerRecord *timer);
double zeit_timer_mark(const TimerRecord *timer);
int zeit_ticks_interval_passed(ZLVENV *env, TimerRecord *timer, double interval);
void zeit_timer_accumulate(ZLVENV *env, double totals[2], const TimerRecord *timer);
void zeit_timer_snapshot(ZLVENV *env, TimerRecord *out, const TimerRecord *timer);
void zeit_timer_copy(TimerRecord *dst, const TimerRecord *src);
// Adds what `earlier` has measured so far (seconds, and ticks when `timer`
// measures ticks) to `timer`: its start moves back by that amount.
void zeit_elapsed_since(ZLVENV *env, TimerRecord *timer, const TimerRecord *earlier);

// Log lines. Each returns the status of the channel operation.
int zeit_print_dettime(ZLVENV *env, ZLVCHNL *channel, const TimerRecord *timer);
int zeit_print_elapsed(ZLVENV *env, ZLVCHNL *channel, const char *label,
                       const TimerRecord *timer, int64_t count, const char *unit);
