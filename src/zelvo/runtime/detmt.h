// Deterministic tick counters. Work is counted in a DetClock: 2^20 counts
// make one tick. An environment's DetState names the counter charged now
// and keeps a stack of counters saved by uncosted sections.
#pragma once
#include <atomic>
#include <cstdint>

#include "zelvo.h"
#include "zelvo/runtime/zlvallocator.h"

constexpr uint64_t kDetUnlimited = UINT64_MAX;  // all ones: unlimited / not participating
constexpr uint64_t kDetCountsPerTick = uint64_t{1} << 20;
constexpr int kDetSavedMax = 128;

// One counter per 128-byte block so that no two share a cache line.
struct alignas(128) DetClock {
  uint64_t count;
  uint32_t shift;  // work added is shifted left by shift (mod 64)
  char pad[128 - sizeof(uint64_t) - sizeof(uint32_t)];
};
static_assert(sizeof(DetClock) == 128);

struct DetState {
  DetClock *current;  // never null after initialisation
  DetClock *own;      // created and freed by this state; null when shared
  DetClock *saved[kDetSavedMax];
  int64_t depth;
};

// The shared counter charged by uncosted work and by code without an
// environment; its count carries no meaning.
extern DetClock detclock_dummy;
inline DetClock *detmt_dummy_clock() { return &detclock_dummy; }

// Adds work (shifted by the counter's shift) to the counter, saturating at
// all ones. Costed loops sum their work locally and charge it once.
inline void detclock_charge(DetClock *c, uint64_t work) {
  uint32_t sh = c->shift & 63;
  uint64_t w = work << sh;
  if (sh != 0 && (work >> (64 - sh)) != 0) w = kDetUnlimited;
  if (c == detmt_dummy_clock()) {
    std::atomic_ref<uint64_t>(c->count).fetch_add(w, std::memory_order_relaxed);
    return;
  }
  // Only the owner charges its counter, but deterministic locks read it
  // from other threads: the store is atomic (relaxed, no extra cost on x86).
  std::atomic_ref<uint64_t> count(c->count);
  const uint64_t n = count.load(std::memory_order_relaxed) + w;
  count.store(n < w ? kDetUnlimited : n, std::memory_order_relaxed);
}

// The counter's value as another thread may read it (the shared counter
// is charged by every thread).
inline uint64_t detclock_read(DetClock *c) {
  return std::atomic_ref<uint64_t>(c->count).load(std::memory_order_relaxed);
}

// Charges work unless the counter is the dummy. For routines that uncosted
// callers hand the dummy and that charge often: every thread of a team
// would otherwise write the dummy's cache line, for a count that carries
// no meaning.
inline void detclock_charge_costed(DetClock *c, uint64_t work) {
  if (c != detmt_dummy_clock()) detclock_charge(c, work);
}

// The counter a costed routine charges: the state's current counter, or
// the dummy for a null state.
inline DetClock *detmt_state_clock(const DetState *st) {
  return st != nullptr && st->current != nullptr ? st->current : detmt_dummy_clock();
}

// New 128-aligned counter copying count and shift from src (or zero);
// null when the allocation fails.
DetClock *mt_clock_create(Allocator *a, const DetClock *src);
// Frees the aligned block *pp holds (if any) and clears it.
void mt_free_binding(Allocator *a, void **pp);
template <class T>
inline void mt_free_binding(Allocator *a, T **pp) {
  void *p = *pp;
  mt_free_binding(a, &p);
  *pp = nullptr;
}

// Environment-taking forms over the environment's allocator.
DetClock *detmt_clock_create(ZLVENV *env, const DetClock *src);
void detmt_clock_free(ZLVENV *env, DetClock **pp);

// Clears the record; shares *share_current when given, else creates an own
// zero counter. 0, or 1001 with the record cleared.
int detmt_state_init_a(Allocator *a, DetState *st, DetClock *const *share_current);
void detmt_state_free_a(Allocator *a, DetState *st);
int detmt_state_init(ZLVENV *env, DetState *st, DetClock *const *share_current);
void detmt_state_free(ZLVENV *env, DetState *st);

// Uncosted sections: entering saves the current counter and charges the
// dummy; leaving takes the saved counter back. Sections nest up to
// kDetSavedMax deep; entering beyond that, or leaving with none open,
// changes nothing and returns 1003.
int detmt_uncosted_enter(DetState *st);
int detmt_uncosted_leave(DetState *st);
int detmt_env_uncosted_enter(ZLVENV *env);
int detmt_env_uncosted_leave(ZLVENV *env);
// The environment's deterministic state; null for a null environment.
DetState *detmt_env_state(ZLVENV *env);

// Scoped uncosted section: enters on construction, leaves on destruction
// when the entry succeeded. The environment form takes the environment's
// state (none for a null environment).
class DetUncostedScope {
 public:
  explicit DetUncostedScope(DetState *st) : st_(st), status_(detmt_uncosted_enter(st)) {}
  explicit DetUncostedScope(ZLVENV *env) : DetUncostedScope(detmt_env_state(env)) {}
  ~DetUncostedScope() {
    if (status_ == 0) detmt_uncosted_leave(st_);
  }
  DetUncostedScope(const DetUncostedScope &) = delete;
  DetUncostedScope &operator=(const DetUncostedScope &) = delete;
  int status() const { return status_; }

 private:
  DetState *st_;
  int status_;
};

// The counter an environment charges now (the dummy for a null
// environment or state), and a one-off charge to it.
DetClock *detmt_env_clock(ZLVENV *env);
void detmt_charge(ZLVENV *env, uint64_t work);

// Deterministic time of a state plus an offset (counts); 0 or 1003 while
// the dummy is current (or for a null state), *ticks then 0.
int detmt_state_get_dettime(const DetState *st, uint64_t offset, double *ticks);
// Deterministic time of an environment (its current counter plus its tick
// offset); 0, or 1003 for a null environment or while the dummy is current.
int detmt_get_dettime(ZLVENV *env, double *ticks);

double detmt_count_to_ticks(uint64_t count);       // 1e75 for all ones
uint64_t detmt_ticks_to_count(double ticks);       // all ones from 2^44 ticks
uint64_t detmt_count_add_scaled(uint64_t amount, uint64_t base, double factor);
uint64_t detmt_round_up_nice(uint64_t n);
uint64_t detmt_round_up_nice5(uint64_t n);
double detmt_round_ticks_nice(double ticks);
