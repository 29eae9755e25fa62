// Heuristic statistics blocks and the heuristics' random state.
#include "zelvo/heur/heurstat.h"

#include <cstring>

#include "zelvo/env/env.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/model/load.h"
#include "zelvo/runtime/zlvsys.h"

int heurstat_new(ZLVENV *env, HeurStats **out) {
  *out = nullptr;
  auto *h = static_cast<HeurStats *>(zlvsys_calloc(env->allocator, 1, sizeof(HeurStats)));
  if (h == nullptr) return 1001;
  const int st = zlvlock_rw_init(env, &h->lock);
  if (st != 0) {
    // The failed lock makes the block useless, so it is released here and the caller gets the
    // lock's own status, with *out still null from the top.
    zlvsys_free(env->allocator, &h);
    return st;
  }
  std::memset(h->entry, 0, sizeof h->entry);
  *out = h;
  return 0;
}

void heurstat_free(ZLVENV *env, HeurStats **stats) {
  if (stats == nullptr || *stats == nullptr) return;
  zlvlock_rw_destroy(&(*stats)->lock);
  zlvsys_free(env->allocator, stats);
}

ZlvRwLock *heurstat_lock(HeurStats *stats) { return &stats->lock; }

// Copies the counters and leaves dst's lock as it is. Like heurstat_add and heurstat_sub it takes
// neither lock, so a caller sharing a block between threads must hold them itself.
void heurstat_copy(const HeurStats *src, HeurStats *dst) {
  if (src == nullptr || dst == nullptr || src == dst) return;
  std::memcpy(dst->entry, src->entry, sizeof dst->entry);
}

void heurstat_add(HeurStats *dst, const HeurStats *src) {
  if (src == nullptr || dst == nullptr || src == dst) return;
  for (int c = 0; c < kHeurCodes; ++c) {
    dst->entry[c].found += src->entry[c].found;
    dst->entry[c].failed += src->entry[c].failed;
    dst->entry[c].ticks += src->entry[c].ticks;
    dst->entry[c].ticks_failed += src->entry[c].ticks_failed;
  }
}

// The argument order is the reverse of heurstat_add: the block taken away comes first and the
// second one changes. With an earlier copy as subtrahend, dst is left with the growth since then,
// such as 12 - 9 = 3 found.
void heurstat_sub(const HeurStats *subtrahend, HeurStats *dst) {
  if (subtrahend == nullptr || dst == nullptr || subtrahend == dst) return;
  for (int c = 0; c < kHeurCodes; ++c) {
    dst->entry[c].found -= subtrahend->entry[c].found;
    dst->entry[c].failed -= subtrahend->entry[c].failed;
    dst->entry[c].ticks -= subtrahend->entry[c].ticks;
    dst->entry[c].ticks_failed -= subtrahend->entry[c].ticks_failed;
  }
}

namespace {

MipSearchState *search_of(ZLVLP *lp) {
  return lp != nullptr && lp->mipdata != nullptr ? lp->mipdata->search : nullptr;
}

}  // namespace

void heurstat_accumulate(ZLVENV *env, ZLVLP *dst, ZLVLP *src) {
  MipSearchState *d = search_of(dst);
  MipSearchState *s = search_of(src);
  if (d != nullptr && d->heur2 == nullptr) {
    HeurStats *made = nullptr;
    // A failed allocation is not reported: heur2 stays null and the source's counts are then
    // cleared below without being added anywhere.
    if (heurstat_new(env, &made) == 0) d->heur2 = made;
  }
  // Tested only after heur2 was made, so dst's search gets its block even when the source has
  // nothing to add.
  if (s == nullptr || s->heur == nullptr) return;
  const bool same = d != nullptr && d->heur2 == s->heur;
  if (d != nullptr && d->heur2 != nullptr && !same) heurstat_add(d->heur2, s->heur);
  // The run's counters start again from zero, also when there was nowhere
  // to add them; a block that is both (never made so) is not wiped.
  if (!same) std::memset(s->heur->entry, 0, sizeof s->heur->entry);
}

void heurmgr_randstate_init(ZLVENV *env, HeurRandomState *r) {
  // Without an environment the seed is 0, which still gives a usable sequence because the step in
  // heurmgr_rand_draw adds a non-zero constant.
  const uint64_t seed = env != nullptr ? env->rand_seed : 0;
  r->state = seed;
  r->seed = seed;
  r->rand_rule_prob = 0.5;
  r->fail_streak = 0;
  for (int64_t &c : r->dive_success) c = 0;
}

void heurmgr_randstate_to_worker(MipSearchState *state, MipWorkerContext *w) {
  if (state != nullptr && w != nullptr) w->random = state->random;
}

void heurmgr_randstate_from_worker(MipSearchState *state, const MipWorkerContext *w) {
  if (state != nullptr && w != nullptr) state->random = w->random;
}

double heurmgr_rand_draw(HeurRandomState *r) {
  // Unsigned arithmetic wraps modulo 2^64 by definition. From state 0 the new state is
  // 0x14057B7EF767814F, its upper half 0x14057B7E is 335903614, and the draw is about 0.1564.
  r->state = r->state * 0x5851F42D4C957F2DULL + 0x14057B7EF767814FULL;
  return double((r->state >> 32) & 0x7FFFFFFFULL) * (1.0 / 2147483648.0);
}
