// Shared node statistics.
#include "zelvo/mipstruct/mipstats.h"

#include "zelvo/env/env.h"
#include "zelvo/mip/mipprep_link.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/runtime/zlvsys.h"

// The zeroed allocation starts the seven counters at 0. The slot is written only once memory was
// obtained, so status 1001 leaves it as it was.
int mipstats_create(ZLVENV *env, NodeStats **slot) {
  auto *r = static_cast<NodeStats *>(zlvsys_calloc(env->allocator, 1, sizeof(NodeStats)));
  if (r == nullptr) return 1001;
  *slot = r;
  return zlvlock_rw_init(env, &r->lock);
}

// A null source is accepted and gives a record with zero counters.
int mipstats_clone(ZLVENV *env, NodeStats **slot, const NodeStats *source) {
  const int s = mipstats_create(env, slot);
  if (s == 0 && source != nullptr) mipstats_copy(source, *slot);
  return s;
}

void mipstats_free(ZLVENV *env, NodeStats **slot) {
  if (slot == nullptr || *slot == nullptr) return;
  // The lock lives inside the record, so it is destroyed before the memory goes.
  zlvlock_rw_destroy(&(*slot)->lock);
  zlvsys_free(env->allocator, slot);
}

// Copies the counters one by one instead of assigning the struct, which would overwrite the
// destination's lock. No lock is taken here, nor in the add and subtract below;
// mipstats_merge_state brings its own.
void mipstats_copy(const NodeStats *source, NodeStats *destination) {
  for (int k = 0; k < 7; ++k) destination->counter[k] = source->counter[k];
}

void mipstats_add(NodeStats *target, const NodeStats *other) {
  for (int k = 0; k < 7; ++k) target->counter[k] += other->counter[k];
}

// The argument order is the reverse of mipstats_add: the record to be reduced comes second.
void mipstats_subtract(const NodeStats *other, NodeStats *target) {
  for (int k = 0; k < 7; ++k) target->counter[k] -= other->counter[k];
}

int mipstats_add_locked(ZLVENV *env, NodeStats *r, int64_t d0, int64_t d1, int64_t d2, int64_t d3, int64_t d4,
                        int64_t d5, int64_t d6) {
  if (r == nullptr) return 1004;
  const int s = zlvlock_rw_wrlock(env, &r->lock);
  if (s != 0) return s;
  const int64_t d[7] = {d0, d1, d2, d3, d4, d5, d6};
  for (int k = 0; k < 7; ++k) r->counter[k] += d[k];
  return zlvlock_rw_unlock(&r->lock);
}

int mipstats_read_locked(ZLVENV *env, NodeStats *r, int64_t *c0, int64_t *c1, int64_t *c2, int64_t *c3, int64_t *c4,
                         int64_t *c5, int64_t *c6) {
  if (r == nullptr) return 1004;
  const int s = zlvlock_rw_rdlock(env, &r->lock);
  if (s != 0) return s;
  // All seven values are read under one read lock and so belong to the same moment; a caller
  // passes null for a counter it does not want.
  int64_t *out[7] = {c0, c1, c2, c3, c4, c5, c6};
  for (int k = 0; k < 7; ++k)
    if (out[k] != nullptr) *out[k] = r->counter[k];
  return zlvlock_rw_unlock(&r->lock);
}

int mipstats_prepare_state(ZLVENV *env, MipSearchState *st) {
  for (NodeStats *&r : st->nodestats) {
    // A record already present keeps its counts, so a repeated call only fills gaps. On failure
    // the records made before stay in the state.
    if (r != nullptr) continue;
    const int s = mipstats_create(env, &r);
    if (s != 0) return s;
  }
  return 0;
}

int mipstats_clone_state(ZLVENV *env, MipSearchState *c, const MipSearchState *m) {
  for (int k = 0; k < 2; ++k) {
    if (m->nodestats[k] == nullptr || c->nodestats[k] != nullptr) continue;
    int s = mipstats_clone(env, &c->nodestats[k], m->nodestats[k]);
    // Record and mark start equal, so the first merge sees a difference of zero plus whatever the
    // clone counted itself.
    if (s == 0) s = mipstats_clone(env, &c->nodestats_mark[k], m->nodestats[k]);
    if (s != 0) return s;
  }
  return 0;
}

void mipstats_free_state(ZLVENV *env, MipSearchState *st) {
  for (int k = 0; k < 2; ++k) {
    mipstats_free(env, &st->nodestats[k]);
    mipstats_free(env, &st->nodestats_mark[k]);
  }
}

int mipstats_merge_state(ZLVENV *env, MipSearchState *m, MipSearchState *w) {
  if (m == nullptr || w == nullptr || m == w) return 0;
  for (int k = 0; k < 2; ++k) {
    NodeStats *M = m->nodestats[k], *W = w->nodestats[k], *S = w->nodestats_mark[k];
    // A record shared by both sides is skipped, since its counts are already in place.
    if (M == nullptr || W == nullptr || S == nullptr || M == W) continue;
    NodeStats delta{};
    mipstats_copy(W, &delta);
    // Example: master and clone start at 10 with mark 10. The clone counts 4 more and reaches 14,
    // so delta is 4. A master raised to 13 by another worker becomes 17, and the mark moves to 14.
    mipstats_subtract(S, &delta);
    int s = zlvlock_rw_wrlock(env, &M->lock);
    if (s != 0) return s;
    mipstats_add(M, &delta);
    s = zlvlock_rw_unlock(&M->lock);
    if (s != 0) return s;
    // The mark moves only after the addition. When the write lock fails, the function has returned
    // before this and the difference is still there for the next merge.
    mipstats_copy(W, S);
  }
  return 0;
}

namespace {

const MipPrepLink prep_link = {
    .mipstats_prepare_state = mipstats_prepare_state,
    .mipstats_clone_state = mipstats_clone_state,
    .mipstats_merge_state = mipstats_merge_state,
    .mipstats_free_state = mipstats_free_state,
};

}  // namespace

void mipprep_register_links() { mipprep_link = &prep_link; }
