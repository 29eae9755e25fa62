// Limit frames and the termination poll. A frame records a deadline on the
// environment's clock and a tick limit on its current tick counter; pushed
// frames inherit the limits below them and can only tighten them. The poll
// reads the clock only at points scheduled from the measured pace of the
// tick counter.
#include "zelvo/env/limits.h"

#include <atomic>
#include <cmath>

#include "zelvo/env/zlvparams.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/mt.h"
#include "zelvo/runtime/par.h"
#include "zelvo/runtime/zeit.h"

namespace {

// Keeps a stack of limit frames on each environment, linked through limit_head and prev, and
// decides whether a solve must stop. Frames are the caller's storage: push links them and pop
// unlinks them. Budgets are offsets from the start time and tick base that push records, while the
// frame stores the resulting absolute limits. The poll walks from an environment up its parents,
// asking user hooks and stop flags on the way, and tests the frame only at the environment it
// started from.
constexpr double kTwo64 = 18446744073709551616.0;
constexpr uint64_t kMaxReadStep = 1000000000ull;

DetClock *current_counter(ZLVENV *env) { return detmt_state_clock(env->det); }

// Read whole: a shared counter may be charged by other threads meanwhile.
uint64_t raw_count(ZLVENV *env) {
  return std::atomic_ref<uint64_t>(current_counter(env)->count).load(std::memory_order_relaxed);
}

bool is_live(ZLVENV *env) {
  return env != nullptr && env->params1 != nullptr && env->self == env;
}

// Carries the frame's absolute times over to the environment's clock kind
// when it changed since the last read.
void apply_clock_kind(ZLVENV *env, LimitFrame *f, double now) {
  int kind = zeit_uses_cpu_clock(env) ? 1 : 0;
  if (kind == f->clock_kind) return;
  // The two clocks count from different origins, so the times shift by their present difference.
  // With wall time 1000 and CPU time 40, a switch to the CPU clock gives d = -960, and a deadline
  // of 1060 becomes 100, still 60 seconds away.
  double other = kind == 1 ? zeit_wallclock() : zeit_cpu_seconds();
  double d = now - other;
  if (f->deadline < ZLV_NO_DEADLINE) f->deadline += d;
  f->start_time += d;
  f->last_time += d;
  f->clock_kind = kind;
}

int stop_flags(ZLVENV *env) {
  auto *b1 = static_cast<ParamBlock1 *>(env->params1);
  if (b1 == nullptr) return 0;
  // The caller may raise a flag from any thread while a solve runs: read
  // it as a relaxed atomic load, which a store of the same kind pairs with.
  for (volatile int *flag : b1->stop_flag)
    if (flag != nullptr && __atomic_load_n(flag, __ATOMIC_RELAXED) != 0) return 13;
  return 0;
}

// Team abort, tick limit and deadline of one frame against counter k.
int frame_limits(ZLVENV *env, LimitFrame *f, DetClock *k) {
  if (par_team_aborted(env)) return 9034;
  // The dummy counter gives no usable count: the tick limit is skipped and the clock is read on
  // each call that has a deadline.
  const bool dummy = k == detmt_dummy_clock();
  if (f->tick_limit != ZLV_NO_TICK_LIMIT && !dummy && k->count >= f->tick_limit) return 25;
  // Written as a negated comparison so that a NaN deadline also counts as none.
  if (!(f->deadline < ZLV_NO_DEADLINE)) return 0;
  if (dummy) {
    double now = zeit_now_by_clock(env);
    apply_clock_kind(env, f, now);
    return now > f->deadline ? 11 : 0;
  }
  const uint64_t c = k->count;
  // A next_read_ticks of 0 forces a clock read at the next poll; new frames without a predecessor
  // start that way.
  if (c < f->next_read_ticks) return 0;
  double now = zeit_now_by_clock(env);
  apply_clock_kind(env, f, now);
  double d = zeit_clock_diff(f->clock_kind, now, f->last_time);
  // Ticks from an interval in which the clock did not advance stay out of the pace, since
  // last_ticks moves on regardless.
  if (d > 0) {
    f->measured_seconds += d;
    f->measured_ticks += c - f->last_ticks;
  }
  f->last_time = now;
  f->last_ticks = c;
  if (now > f->deadline) return 11;
  // Seconds per raw tick; the added 0.1 makes a short measurement look slower, so the next read
  // comes sooner. With 0.9 seconds over 1000000 ticks, q is 1e-6; 10 seconds left then give e =
  // 1e7 and a next read 2500000 ticks on. Without measured ticks q is huge, step becomes 0 and the
  // next poll reads again.
  double q = f->measured_ticks > 0 ? (0.1 + f->measured_seconds) / double(f->measured_ticks)
                                   : ZLV_NO_DEADLINE;
  double e = (f->deadline - now) / q;
  uint64_t step;
  // Compared as doubles first, because converting a value of 2^64 or more to uint64_t is
  // undefined.
  if (e < double(ZLV_NO_TICK_LIMIT - c))
    step = e > 0 ? uint64_t(e) : 0;
  else
    step = ZLV_NO_TICK_LIMIT;
  // Going only a quarter of the estimated way leaves room for the pace to change, and reads grow
  // denser as the deadline nears.
  uint64_t quarter = step / 4;
  f->next_read_ticks = c + (quarter < kMaxReadStep ? quarter : kMaxReadStep);
  return 0;
}

}  // namespace

// Truncates after scaling: 2.5 ticks give 2621440, and 2^44 ticks or more give the no-limit
// marker. A zero or negative budget gives 0, which puts the limit at the tick base.
uint64_t callback_ticks_to_raw(double ticks) {
  double r = ticks * LIMITS_RAW_PER_TICK;
  if (!(r < kTwo64)) return ZLV_NO_TICK_LIMIT;  // also NaN
  if (r <= 0) return 0;
  return uint64_t(r);
}

double callback_raw_to_ticks(uint64_t raw) {
  // Without this test the marker would come out as about 2^44 ticks, an ordinary finite limit.
  if (raw == ZLV_NO_TICK_LIMIT) return ZLV_NO_DEADLINE;
  return double(raw) / LIMITS_RAW_PER_TICK;
}

// ---- Frame stack ----------------------------------------------------------

void callback_limits_push(ZLVENV *env, LimitFrame *f, double seconds, double ticks) {
  LimitFrame *h = env->limit_head;
  if (h != nullptr) {
    // The pace measured so far is inherited too, so a nested frame need not learn it again.
    f->deadline = h->deadline;
    f->measured_seconds = h->measured_seconds;
    f->tick_limit = h->tick_limit;
    f->measured_ticks = h->measured_ticks;
    f->next_read_ticks = h->next_read_ticks;
  } else {
    f->deadline = ZLV_NO_DEADLINE;
    f->measured_seconds = 0;
    f->tick_limit = ZLV_NO_TICK_LIMIT;
    f->measured_ticks = 0;
    f->next_read_ticks = 0;
  }
  f->prev = h;
  // The frame must be the head, with its start time and tick base set, before the tighten call
  // below, which works on limit_head and adds the budgets to those two.
  env->limit_head = f;
  uint64_t c = raw_count(env);
  double now = zeit_now_by_clock(env);
  f->clock_kind = zeit_uses_cpu_clock(env) ? 1 : 0;
  f->start_time = f->last_time = now;
  f->tick_base = f->last_ticks = c;
  callback_limits_tighten(env, seconds, ticks);
}

// The returned frame keeps its contents, but the pace it measured is not handed down to the frame
// below.
LimitFrame *callback_limits_pop(ZLVENV *env) {
  if (env == nullptr || env->limit_head == nullptr) return nullptr;
  LimitFrame *f = env->limit_head;
  env->limit_head = f->prev;
  return f;
}

void callback_limits_tighten(ZLVENV *env, double seconds, double ticks) {
  LimitFrame *f = env->limit_head;
  if (f == nullptr) return;
  uint64_t r = callback_ticks_to_raw(ticks);
  if (seconds < ZLV_NO_DEADLINE) {
    // Counted from the frame's start, not from now: with a start of 100, a budget of 30 gives 130,
    // and an earlier deadline of 120 stands.
    double candidate = f->start_time + seconds;
    if (f->deadline - 1e-10 > candidate) {
      f->deadline = candidate;
      // The scheduled read was worked out for a later deadline and could fall after the new one.
      f->next_read_ticks = 0;
    }
  }
  // Keeps the sum below the no-limit marker, and so from wrapping; a budget too large for that
  // leaves the present limit in place.
  if (r != ZLV_NO_TICK_LIMIT && f->tick_base < ZLV_NO_TICK_LIMIT - r) {
    uint64_t limit = f->tick_base + r;
    if (limit < f->tick_limit) f->tick_limit = limit;
  }
}

void callback_limits_replace(ZLVENV *env, double seconds, double ticks) {
  LimitFrame *f = env->limit_head;
  if (f == nullptr) return;
  // Clearing first lets the new budgets exceed the old ones, even those inherited from the frame
  // below.
  f->deadline = ZLV_NO_DEADLINE;
  f->tick_limit = ZLV_NO_TICK_LIMIT;
  callback_limits_tighten(env, seconds, ticks);
}

void callback_limits_copy_to_child(ZLVENV *child, ZLVENV *parent) {
  LimitFrame *c = child->limit_head;
  LimitFrame *p = parent != nullptr ? parent->limit_head : nullptr;
  if (c == nullptr || p == nullptr) return;
  // Start time and tick base are not copied, so the child's budgets are still reckoned from its
  // own start.
  c->deadline = p->deadline;
  c->tick_limit = p->tick_limit;
}

// Takes over the other frame's origins but not its limits, so later budgets and ticks used count
// from the other's start.
void callback_limits_share(ZLVENV *env, ZLVENV *other) {
  LimitFrame *f = env->limit_head;
  LimitFrame *o = other != nullptr ? other->limit_head : nullptr;
  if (f == nullptr || o == nullptr) return;
  f->start_time = o->start_time;
  f->tick_base = o->tick_base;
}

// With an empty stack dst is left untouched, so the caller must have set it beforehand.
void callback_limits_copy_out(ZLVENV *env, LimitFrame *dst) {
  if (env->limit_head != nullptr) *dst = *env->limit_head;
}

double callback_limits_time_budget(ZLVENV *env) {
  LimitFrame *f = env->limit_head;
  if (f == nullptr || !(f->deadline < ZLV_NO_DEADLINE)) return ZLV_NO_DEADLINE;
  // The whole allowance since the start, not what remains: it does not shrink as time passes.
  return f->deadline - f->start_time;
}

double callback_limits_tick_budget(ZLVENV *env) {
  LimitFrame *f = env->limit_head;
  if (f == nullptr || f->tick_limit == ZLV_NO_TICK_LIMIT) return ZLV_NO_DEADLINE;
  return double(f->tick_limit - f->tick_base) / LIMITS_RAW_PER_TICK;
}

uint64_t callback_limits_ticks_used(ZLVENV *env) {
  LimitFrame *f = env->limit_head;
  return raw_count(env) - (f != nullptr ? f->tick_base : 0);
}

// Asks no user hook or flag and reads no clock, so it can return neither 13 nor 11.
int callback_limits_check_ticks(ZLVENV *env) {
  if (par_team_aborted(env)) return 9034;
  LimitFrame *f = env->limit_head;
  DetClock *k = current_counter(env);
  if (f != nullptr && f->tick_limit != ZLV_NO_TICK_LIMIT && k != detmt_dummy_clock() &&
      k->count >= f->tick_limit)
    return 25;
  return 0;
}

// Takes an absolute counter value, not a budget, and may raise the limit as well as lower it.
void callback_limits_set_ticklimit(ZLVENV *env, uint64_t raw) {
  if (env->limit_head != nullptr) env->limit_head->tick_limit = raw;
}

uint64_t callback_limits_get_ticklimit(ZLVENV *env) {
  return env->limit_head != nullptr ? env->limit_head->tick_limit : ZLV_NO_TICK_LIMIT;
}

// ---- Termination ------------------------------------------------------------

int callback_check_termination_env(ZLVENV *env, LimitFrame *frame, int pause_eligible,
                                   int call_terminate, DetClock *counter) {
  for (ZLVENV *e = env; e != nullptr; e = e->parent) {
    if (pause_eligible && e->pause_func != nullptr && e->current_problem != nullptr) {
      // The hook gets the address of a local copy, so a pointer it changes does not reach
      // current_problem.
      ZLVLP *problem = e->current_problem;
      uint64_t raw = counter == detmt_dummy_clock() ? 0 : counter->count;
      int r = e->pause_func(e, &problem, raw, e->pause_handle);
      // At most one pause hook runs per poll, the nearest one up the chain with a current problem.
      pause_eligible = 0;
      if (r != 0) return 13;
    }
    if (call_terminate && e->terminate_func != nullptr &&
        e->terminate_func(e, e->terminate_handle) != 0)
      return 13;
    if (stop_flags(e) != 0) return 13;
    // Limits are tested before moving to the parent, so a limit reached here is reported ahead of
    // a parent's stop.
    if (e == env && frame != nullptr) {
      int r = frame_limits(e, frame, counter);
      if (r != 0) return r;
    }
  }
  return 0;
}

int callback_check_termination(ZLVENV *env) {
  if (env == nullptr) return 0;
  // Within a team only thread 0 may run the pause hook; the terminate hook has no such
  // restriction.
  int eligible = env->team_context == nullptr || mt_thread_index(env->team_context) == 0 ? 1 : 0;
  return callback_check_termination_env(env, env->limit_head, eligible, 1, current_counter(env));
}

int callback_check_termination_mip(ZLVENV *env) {
  return callback_map_lp_status_to_mip(callback_check_termination(env));
}

// Uses the given counter and frame and calls no user hooks, here or in the parents, whose stop
// flags still count.
int callback_check_termination_frame(ZLVENV *env, DetClock *counter, LimitFrame *frame) {
  if (env == nullptr) return 0;
  if (stop_flags(env) != 0) return 13;
  if (frame != nullptr) {
    int r = frame_limits(env, frame, counter);
    if (r != 0) return r;
  }
  if (env->parent != nullptr)
    return callback_check_termination_env(env->parent, nullptr, 0, 0, counter);
  return 0;
}

// ---- User hooks -------------------------------------------------------------

void callback_setpausefunc(ZLVENV *env, EnvPauseFunc func, void *handle) {
  if (env == nullptr) return;
  env->pause_func = func;
  env->pause_handle = handle;
}

int callback_setterminate(ZLVENV *env, volatile int *flag) {
  if (!is_live(env)) return 1002;
  // Only the pointer is kept, so the flag must outlive its use; null clears it. This slot and the
  // one of callback_set_terminate_flag are independent, and either can stop a solve.
  static_cast<ParamBlock1 *>(env->params1)->stop_flag[1] = flag;
  return 0;
}

int callback_set_terminate_flag(ZLVENV *env, volatile int *flag) {
  if (!is_live(env)) return 1002;
  static_cast<ParamBlock1 *>(env->params1)->stop_flag[0] = flag;
  return 0;
}

extern "C" {

ZLVLIBAPI void ZLVEsetterminatefunc(ZLVENVptr handle, int (*func)(ZLVENVptr env, void *handle),
                                    void *user) {
  // There is no status to return, so an invalid handle is ignored silently.
  if (handle == nullptr || handle->magic != ZLVENV_MAGIC) return;
  ZLVENV *env = handle->inner;
  if (env == nullptr) return;
  env->terminate_func = func;
  env->terminate_handle = user;
}

ZLVLIBAPI void ZLVEsetpausecallbackfunc(ZLVENVptr handle,
                                        int (*func)(ZLVENVptr env, ZLVLPptr *problem,
                                                    uint64_t ticks, void *handle),
                                        void *user) {
  if (handle == nullptr || handle->magic != ZLVENV_MAGIC) return;
  callback_setpausefunc(handle->inner, func, user);
}

// The wider widths take the same arguments: their exports are the plain ones.
ZLVLIBAPI void ZLVSEsetterminatefunc(ZLVENVptr handle, int (*func)(ZLVENVptr env, void *handle),
                                     void *user) {
  ZLVEsetterminatefunc(handle, func, user);
}
ZLVLIBAPI void ZLVLEsetterminatefunc(ZLVENVptr handle, int (*func)(ZLVENVptr env, void *handle),
                                     void *user) {
  ZLVEsetterminatefunc(handle, func, user);
}
ZLVLIBAPI void ZLVSEsetpausecallbackfunc(ZLVENVptr handle,
                                         int (*func)(ZLVENVptr env, ZLVLPptr *problem,
                                                     uint64_t ticks, void *handle),
                                         void *user) {
  ZLVEsetpausecallbackfunc(handle, func, user);
}
ZLVLIBAPI void ZLVLEsetpausecallbackfunc(ZLVENVptr handle,
                                         int (*func)(ZLVENVptr env, ZLVLPptr *problem,
                                                     uint64_t ticks, void *handle),
                                         void *user) {
  ZLVEsetpausecallbackfunc(handle, func, user);
}

}  // extern "C"

// ---- Status classification ----------------------------------------------------

int callback_is_time_status(int status) {
  switch (status) {
    case 11: case 33: case 107: case 108: case 1123: case 1712: return 1;
  }
  return 0;
}

int callback_is_dettime_status(int status) {
  switch (status) {
    case 25: case 39: case 131: case 132: case 1124: case 1715: return 1;
  }
  return 0;
}

// Statuses without a case, such as 0 and 9034, pass through unchanged.
int callback_map_lp_status_to_mip(int status) {
  switch (status) {
    case 11: return 108;
    case 25: return 132;
    case 13: return 114;
  }
  return status;
}
