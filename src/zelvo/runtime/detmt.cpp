/*
 * Manages work counters and converts their integer counts to and from ticks. A DetState points to
 * the clock in use, either its own or one handed in at initialisation. Entering an uncosted
 * section pushes that pointer and puts the dummy clock in its place, and leaving pops it, so the
 * two calls must pair. The forms that take an environment fetch its allocator or state and pass
 * the work on to the same functions.
 */
#include "zelvo/runtime/detmt.h"

#include <cstring>

#include "zelvo/runtime/envcore.h"
#include "zelvo/runtime/zlvsys.h"

DetClock detclock_dummy = {};

namespace {
constexpr double kNoValue = 1e75;
constexpr double kTwoTo64 = 18446744073709551616.0;
}  // namespace


DetClock *mt_clock_create(Allocator *a, const DetClock *src) {
  DetClock *c = static_cast<DetClock *>(zlvsys_aligned_malloc(a, alignof(DetClock), sizeof(DetClock)));
  if (c == nullptr) return nullptr;
  std::memset(static_cast<void *>(c), 0, sizeof(DetClock));
  if (src != nullptr) {
    c->count = src->count;
    c->shift = src->shift;
  }
  return c;
}

void mt_free_binding(Allocator *a, void **pp) { zlvsys_free(a, pp); }


int detmt_state_init_a(Allocator *a, DetState *st, DetClock *const *share_current) {
  std::memset(static_cast<void *>(st), 0, sizeof(DetState));
  // A shared clock is not recorded in own, so detmt_state_free_a does not free it. The pointer is
  // read once here; later changes to *share_current are not followed.
  if (share_current != nullptr) {
    st->current = *share_current;
    return 0;
  }
  DetClock *c = mt_clock_create(a, nullptr);
  if (c == nullptr) return 1001;
  st->own = c;
  st->current = c;
  return 0;
}

void detmt_state_free_a(Allocator *a, DetState *st) {
  if (st == nullptr) return;
  mt_free_binding(a, &st->own);
  std::memset(static_cast<void *>(st), 0, sizeof(DetState));
}

int detmt_uncosted_enter(DetState *st) {
  if (st == nullptr || st->current == nullptr) return 0;
  // Sections may nest up to kDetSavedMax deep. An inner enter saves the dummy clock itself, so
  // only the outermost leave brings the real clock back.
  if (st->depth < 0 || st->depth >= kDetSavedMax) return 1003;
  st->saved[st->depth++] = st->current;
  st->current = &detclock_dummy;
  return 0;
}

int detmt_uncosted_leave(DetState *st) {
  if (st == nullptr || st->current == nullptr) return 0;
  if (st->depth <= 0 || st->depth > kDetSavedMax) return 1003;
  st->current = st->saved[--st->depth];
  return 0;
}

// Inside an uncosted section this gives 0 ticks and 1003. Otherwise count and offset are converted
// separately, so their sum cannot wrap around in 64 bits.
int detmt_state_get_dettime(const DetState *st, uint64_t offset, double *ticks) {
  const DetClock *c = st != nullptr && st->current != nullptr ? st->current : &detclock_dummy;
  if (c == &detclock_dummy) {
    *ticks = 0.0;
    return 1003;
  }
  *ticks = detmt_count_to_ticks(c->count) + detmt_count_to_ticks(offset);
  return 0;
}

double detmt_count_to_ticks(uint64_t count) {
  if (count == kDetUnlimited) return kNoValue;
  return static_cast<double>(count) * (1.0 / static_cast<double>(kDetCountsPerTick));
}

uint64_t detmt_ticks_to_count(double ticks) {
  double c = ticks * static_cast<double>(kDetCountsPerTick);
  if (!(c >= 0.0)) return 0;  // negative or NaN: nothing
  // Converting a double of 2^64 or more to uint64_t is undefined, so such values saturate first.
  if (c >= kTwoTo64) return kDetUnlimited;
  return static_cast<uint64_t>(c);
}

uint64_t detmt_count_add_scaled(uint64_t amount, uint64_t base, double factor) {
  double x = static_cast<double>(amount) * factor;
  uint64_t d;
  if (!(x > 0.0))
    d = 0;
  else if (x >= kTwoTo64)
    d = kDetUnlimited;
  else
    d = static_cast<uint64_t>(x);
  // Compared by subtraction because base + d could wrap around. Amount 10, base 5 and factor 2.5
  // give 30.
  if (d >= kDetUnlimited - base) return kDetUnlimited;
  return base + d;
}

namespace {
// Next multiple of step strictly above n, saturating at all ones.
inline uint64_t next_step(uint64_t n, uint64_t step) {
  // An exact multiple still moves up: 120 with step 10 gives 130.
  uint64_t r = (n / step) * step;
  return r > kDetUnlimited - step ? kDetUnlimited : r + step;
}
}  // namespace

uint64_t detmt_round_up_nice(uint64_t n) {
  if (n < 100) return n;
  if (n < 1000) return next_step(n, 10);
  return next_step(n, 100);
}

// For example, 12345 becomes 13000 and 100000 becomes 110000.
uint64_t detmt_round_up_nice5(uint64_t n) {
  if (n < 10000) return detmt_round_up_nice(n);
  if (n < 100000) return next_step(n, 1000);
  return next_step(n, 10000);
}

double detmt_round_ticks_nice(double ticks) {
  uint64_t c = detmt_ticks_to_count(ticks);
  // A saturated count would come back as 1e75, so the caller's own value is returned instead.
  if (c == kDetUnlimited) return ticks;
  return detmt_count_to_ticks(detmt_round_up_nice5(c));
}

// ---- environment-taking forms ----

DetClock *detmt_clock_create(ZLVENV *env, const DetClock *src) { return mt_clock_create(envcore(env)->allocator, src); }

void detmt_clock_free(ZLVENV *env, DetClock **pp) { mt_free_binding(envcore(env)->allocator, pp); }

int detmt_state_init(ZLVENV *env, DetState *st, DetClock *const *share_current) {
  return detmt_state_init_a(envcore(env)->allocator, st, share_current);
}

void detmt_state_free(ZLVENV *env, DetState *st) {
  if (st == nullptr) return;
  detmt_state_free_a(envcore(env)->allocator, st);
}

DetClock *detmt_env_clock(ZLVENV *env) { return detmt_state_clock(env != nullptr ? envcore(env)->det : nullptr); }

void detmt_charge(ZLVENV *env, uint64_t work) { detclock_charge(detmt_env_clock(env), work); }

DetState *detmt_env_state(ZLVENV *env) { return env != nullptr ? envcore(env)->det : nullptr; }

int detmt_env_uncosted_enter(ZLVENV *env) { return env != nullptr ? detmt_uncosted_enter(envcore(env)->det) : 0; }

int detmt_env_uncosted_leave(ZLVENV *env) { return env != nullptr ? detmt_uncosted_leave(envcore(env)->det) : 0; }

int detmt_get_dettime(ZLVENV *env, double *ticks) {
  if (env == nullptr) {
    *ticks = 0.0;
    return 1003;
  }
  return detmt_state_get_dettime(envcore(env)->det, static_cast<uint64_t>(envcore(env)->tick_offset), ticks);
}
