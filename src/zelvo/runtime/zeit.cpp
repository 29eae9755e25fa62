// Clocks and timers.
#include "zelvo/runtime/zeit.h"

#include <atomic>

#include <sys/time.h>
#include <sys/times.h>
#include <unistd.h>

#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/envcore.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/par.h"

namespace {

constexpr int kParamClockType = 1006;
constexpr int kParamThreads = 1067;

// Clock-tick rate of times(); read on first use. Concurrent first readers
// store the same value. A failed sysconf would give -1 and turn every CPU
// reading negative, so the common rate of 100 stands in.
double clk_tck = 0.0;

double clock_tick_rate() {
  double rate = std::atomic_ref<double>(clk_tck).load(std::memory_order_relaxed);
  if (rate == 0.0) {
    long r = sysconf(_SC_CLK_TCK);
    rate = r > 0 ? static_cast<double>(r) : 100.0;
    // Relaxed order is enough because no other data depends on seeing this store.
    std::atomic_ref<double>(clk_tck).store(rate, std::memory_order_relaxed);
  }
  return rate;
}

// Deterministic time of the environment; ZEIT_NO_TICKS when unavailable.
double dettime_or_none(ZLVENV *env) {
  double ticks = 0.0;
  if (detmt_get_dettime(env, &ticks) != 0) return ZEIT_NO_TICKS;
  return ticks;
}

double clamp0(double v) { return v > 0.0 ? v : 0.0; }

}  // namespace

double zeit_wallclock() {
  struct timeval tv;
  gettimeofday(&tv, nullptr);
  return static_cast<double>(tv.tv_sec) + static_cast<double>(tv.tv_usec) * 1e-6;
}

double zeit_wallclock_since(double start) { return clamp0(zeit_wallclock() - start); }

double zeit_cpu_seconds() {
  struct tms t;
  times(&t);
  // Counts user time of this process only; system time and child processes are left out.
  return static_cast<double>(t.tms_utime) / clock_tick_rate();
}

// Clock type 1 selects CPU time. Type 0 selects it only when the thread parameter is 1 or there is
// a single core. Everything else, including a null environment or a failed parameter read, means
// wall clock.
int zeit_uses_cpu_clock(ZLVENV *env) {
  int32_t clock_type = 2;
  if (env == nullptr || envcore_get_int(env, kParamClockType, &clock_type) != 0) clock_type = 2;
  if (clock_type == 1) return 1;
  if (clock_type != 0) return 0;
  int32_t threads = 0;
  if (envcore_get_int(env, kParamThreads, &threads) != 0) threads = 0;
  if (threads == 1 || par_core_count(env) == 1) return 1;
  return 0;
}

double zeit_now_by_clock(ZLVENV *env) {
  return zeit_uses_cpu_clock(env) ? zeit_cpu_seconds() : zeit_wallclock();
}

void zeit_gettime(ZLVENV *env, double *out) {
  if (out != nullptr) *out = zeit_now_by_clock(env);
}

double zeit_clock_diff(int cpu_flag, double a, double b) {
  const double d = a - b;
  // The wall clock can be set back between two readings, so a negative difference becomes 0; CPU
  // differences are returned as they are.
  return cpu_flag ? d : clamp0(d);
}

double zeit_elapsed_by_clock(ZLVENV *env, double start) {
  // Asked once, so that the reading and the clamping rule belong to the same clock.
  const int cpu = zeit_uses_cpu_clock(env);
  const double now = cpu ? zeit_cpu_seconds() : zeit_wallclock();
  return zeit_clock_diff(cpu, now, start);
}

void zeit_timer_zero(TimerRecord *timer) {
  timer->seconds = 0.0;
  timer->ticks = 0.0;
  timer->tick_mark = 0.0;
  timer->running = 0;
  // Without the magic number zeit_timer_is_valid rejects the record until it is cleared or
  // started.
  timer->magic = 0;
}

void zeit_timer_clear(TimerRecord *timer) {
  zeit_timer_zero(timer);
  timer->magic = ZEIT_TIMER_MAGIC;
}

void zeit_timer_start(ZLVENV *env, TimerRecord *timer) {
  zeit_timer_clear(timer);
  // While a timer runs, seconds holds the earlier total minus the clock reading at the start, so
  // adding the current reading gives the elapsed time. Started at 100 and stopped at 130 it holds
  // 30; resumed at 200 it holds -170, and a reading at 205 gives 35. The clock type must not
  // change in between, or readings of two clocks would mix.
  timer->seconds = -zeit_now_by_clock(env);
  const double t = dettime_or_none(env);
  timer->ticks = t == ZEIT_NO_TICKS ? ZEIT_NO_TICKS : -t;
  timer->running = 1;
}

// Expects a running timer: a second stop would add the whole clock reading again.
void zeit_timer_stop(ZLVENV *env, TimerRecord *timer) {
  timer->seconds += zeit_now_by_clock(env);
  // Once ticks are unavailable they stay so through stop and resume, since a total with a gap
  // would be wrong; only a new start or clear brings them back.
  if (timer->ticks != ZEIT_NO_TICKS) {
    const double t = dettime_or_none(env);
    timer->ticks = t == ZEIT_NO_TICKS ? ZEIT_NO_TICKS : timer->ticks + t;
  }
  timer->running = 0;
}

// Expects a stopped timer, whose total is turned back into the running form.
void zeit_timer_resume(ZLVENV *env, TimerRecord *timer) {
  timer->seconds -= zeit_now_by_clock(env);
  if (timer->ticks != ZEIT_NO_TICKS) {
    const double t = dettime_or_none(env);
    timer->ticks = t == ZEIT_NO_TICKS ? ZEIT_NO_TICKS : timer->ticks - t;
  }
  timer->running = 1;
}

int zeit_timer_is_valid(const TimerRecord *timer) {
  return timer != nullptr && timer->magic == ZEIT_TIMER_MAGIC ? 1 : 0;
}

int zeit_timer_is_running(const TimerRecord *timer) { return timer->running; }

double zeit_elapsed(ZLVENV *env, const TimerRecord *timer) {
  double s = timer->seconds;
  if (timer->running) s += zeit_now_by_clock(env);
  return clamp0(s);
}

double zeit_ticks_elapsed(ZLVENV *env, const TimerRecord *timer) {
  // Callers get 0 instead of the marker, so sums and printed values are not spoiled by it.
  if (timer->ticks == ZEIT_NO_TICKS) return 0.0;
  double t = timer->ticks;
  if (timer->running) {
    const double now = dettime_or_none(env);
    if (now == ZEIT_NO_TICKS) return 0.0;
    t += now;
  }
  return clamp0(t);
}

// Meaningful only while the timer runs. After a resume it is the start shifted back by the time
// already collected: 200 - 30 = 170 in the example at zeit_timer_start.
double zeit_timer_start_seconds(const TimerRecord *timer) { return -timer->seconds; }

double zeit_timer_start_ticks(const TimerRecord *timer) {
  return timer->ticks == ZEIT_NO_TICKS ? 0.0 : -timer->ticks;
}

double zeit_ticks_mark(ZLVENV *env, TimerRecord *timer) {
  timer->tick_mark = zeit_ticks_elapsed(env, timer);
  return timer->tick_mark;
}

double zeit_timer_mark(const TimerRecord *timer) { return timer->tick_mark; }

int zeit_ticks_interval_passed(ZLVENV *env, TimerRecord *timer, double interval) {
  if (!zeit_timer_is_valid(timer)) return 0;
  // A negative interval selects the default of 10000 ticks.
  if (interval < 0.0) interval = 10000.0;
  const double e = zeit_ticks_elapsed(env, timer);
  if (e - timer->tick_mark >= interval) {
    // The mark moves to the present, not by one interval, so several missed intervals count once:
    // with mark 0, interval 100 and 350 ticks elapsed, the next success comes at 450.
    timer->tick_mark = e;
    return 1;
  }
  return 0;
}

void zeit_timer_accumulate(ZLVENV *env, double totals[2], const TimerRecord *timer) {
  totals[0] += zeit_elapsed(env, timer);
  totals[1] += zeit_ticks_elapsed(env, timer);
}

void zeit_timer_snapshot(ZLVENV *env, TimerRecord *out, const TimerRecord *timer) {
  // Both values are read before out is cleared, so out and timer may be the same record. The
  // result is a stopped timer holding the totals, with unavailable ticks recorded as 0.
  const double s = zeit_elapsed(env, timer);
  const double t = zeit_ticks_elapsed(env, timer);
  zeit_timer_clear(out);
  out->seconds = s;
  out->ticks = t;
}

void zeit_timer_copy(TimerRecord *dst, const TimerRecord *src) { *dst = *src; }

// Adds the elapsed time of the earlier timer to this one. It works for a running timer too,
// because a larger stored offset raises every later reading by the same amount.
void zeit_elapsed_since(ZLVENV *env, TimerRecord *timer, const TimerRecord *earlier) {
  timer->seconds += zeit_elapsed(env, earlier);
  if (timer->ticks != ZEIT_NO_TICKS) timer->ticks += zeit_ticks_elapsed(env, earlier);
}

int zeit_print_dettime(ZLVENV *env, ZLVCHNL *channel, const TimerRecord *timer) {
  const double e = zeit_elapsed(env, timer);
  const double t = zeit_ticks_elapsed(env, timer);
  // The floor of one millisecond avoids dividing by zero: 5 ticks in 0 seconds print as 5000
  // ticks/sec.
  const double rate_base = e > 0.001 ? e : 0.001;
  return message_printf(env, channel, "Deterministic time = %.2f ticks  (%.2f ticks/sec)\n", t,
                        t / rate_base);
}

int zeit_print_elapsed(ZLVENV *env, ZLVCHNL *channel, const char *label,
                       const TimerRecord *timer, int64_t count, const char *unit) {
  const double e = zeit_elapsed(env, timer);
  const double t = zeit_ticks_elapsed(env, timer);
  if (label == nullptr) label = "";
  // A negative count leaves out the count and its unit.
  if (count < 0) {
    message_printf(env, channel, "%s%.2f sec. (%.2f ticks)\n", label, e, t);
  } else {
    message_printf(env, channel, "%s%.2f sec. (%.2f ticks, %lld %s)\n", label, e, t,
                   static_cast<long long>(count), unit != nullptr ? unit : "");
  }
  // The result is that of the flush; the results of the prints above are not passed on.
  return message_flush_channel(channel);
}
