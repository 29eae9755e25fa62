/*
 * Keeps the open nodes of a branch-and-bound search in a slot table whose indices are ordered by
 * up to three heaps. Workers queue nodes in pending arrays of their own, and a flush moves them
 * into the table or discards those the incumbent already rules out. When the byte count would pass
 * the memory threshold, a batch goes to node files; selection reads a block back when the files
 * hold the better value. Code that adds or removes a node must keep heaps, byte count, norms
 * charge and cached best bound in step.
 */
#include "zelvo/mip/mipnode.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <new>

#include "zelvo/env/callback.h"
#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/mipbbeval.h"
#include "zelvo/mip/mipbdchg.h"
#include "zelvo/mip/mipdisk.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/miplclst.h"
#include "zelvo/mip/miplimp.h"
#include "zelvo/mip/mipnorms.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipstat.h"
#include "zelvo/mip/mipuctrl.h"
#include "zelvo/mip/solpool.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/pheap64.h"
#include "zelvo/runtime/util.h"
#include "zelvo/runtime/zeit.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/simplex/simparam.h"

namespace {

// Keys from mipnode_priority are capped here, below the 1e75 that an empty list answers, so a real
// candidate still compares smaller than none. In pool_gap a value from here up means that no gap
// applies.
constexpr double kCap = 1e74;

// Falls back to a dummy clock, so callers can charge work without testing the environment.
DetClock *clock_of(ZLVENV *env) { return env != nullptr ? detmt_env_clock(env) : detmt_dummy_clock(); }

MipRunStats *stats_of(MipSearchState *state) {
  return state != nullptr ? static_cast<MipRunStats *>(state->runstats) : nullptr;
}

void node_done(ZLVENV *env, MipSearchState *state, const MipNode *node, int reason) {
  MipRunStats *rs = stats_of(state);
  if (rs != nullptr) mipstat_node_done(env, rs, node, reason);
}

bool has_store(const MipIncumbentStore *inc) { return inc != nullptr && inc->record != nullptr; }

// The value node bounds are pruned against; 1e75 without an incumbent store.
double prune_value(const MipSearchState *state) {
  const MipIncumbentStore *inc = state != nullptr ? state->incumbent : nullptr;
  return has_store(inc) ? mipincum_get_prune_value(inc) : 1e75;
}

bool has_incumbent(const MipIncumbentStore *inc) { return has_store(inc) && mipincum_has_solution(inc) != 0; }

double relaxed_cutoff(const MipIncumbentStore *inc) {
  return has_store(inc) ? mipincum_get_relaxed_cutoff(inc) : 1e75;
}

// Slack above the objective z within which rule 4 still prefers a node: the smaller of the
// absolute gap and the relative gap times |z|. When the result reaches 1e74, a tenth of |z| + 1
// stands in, so z = 100 gives 10.1.
double pool_gap(const MipSearchState *state, double z) {
  const MipIncumbentStore *inc = state != nullptr ? state->incumbent : nullptr;
  double g = 1e75;
  if (inc != nullptr) g = std::fmin(mipincum_get_poolagap(inc), mipincum_get_poolgap(inc) * std::fabs(z));
  if (g >= kCap) g = (std::fabs(z) + 1.0) * 0.1;
  return g;
}

Allocator *alloc_of(ZLVENV *env) { return env->allocator; }

MipNodeStore *store_of(MipSearchState *state) { return state != nullptr ? state->nodestore : nullptr; }

// The node bound plus a small penalty that grows with depth, so that of two equal bounds the
// shallower node comes first. The depth factor is 0 at depth 0, 0.5 at depth 10 and tends to 1;
// the addition stays below 1e-8 times max(|bound|, 1).
double third_key(const MipNode *n) {
  const double d = double(n->depth);
  return n->bound + (1.0 - 10.0 / (d + 10.0)) * 1e-8 * std::fmax(std::fabs(n->bound), 1.0);
}

// Recomputed after steps that can grow a heap; the callers add only the difference to the store's
// byte count.
double heap_bytes_of(const MipNodeList *l) {
  return double(pheap64_bytes(l->main_heap) + pheap64_bytes(l->bound_heap) + pheap64_bytes(l->third_heap));
}

int64_t top_of(const PHeap64 *h) { return h != nullptr && h->count > 0 ? h->items[0] : -1; }

// Removes the slot from every heap it is in.
void heaps_remove(MipNodeList *l, int64_t slot) {
  if (l->main_heap != nullptr) pheap64_remove(l->main_heap, slot, 1e75);
  if (l->bound_heap != nullptr) pheap64_remove(l->bound_heap, slot, 1e75);
  if (l->third_heap != nullptr) pheap64_remove(l->third_heap, slot, 1e75);
}

// Frees a node that leaves the tree, reporting it as done.
void discard(ZLVENV *env, MipSearchState *state, MipNode **node, int reason) {
  // The report has to come first, because it reads the node that the next call frees.
  node_done(env, state, *node, reason);
  mipnode_free(env, node);
}

// The spill test before a node of `size` bytes enters the list.
int spill_test(ZLVENV *env, MipSearchState *state, double size) {
  MipNodeStore *s = store_of(state);
  // A batch is written only if the new node would pass the threshold, node files are on and the
  // list is not empty. A list of ten nodes or fewer must also hold more bytes than the batch
  // threshold.
  if (s->bytes_mem + size > s->mem_threshold && s->file_mode > 0 && s->list->count >= 1 &&
      (s->list->count > 10 || s->bytes_mem > double(s->batch_threshold)))
    return mipdisk_writebatch(env, state, state->reference_value);
  return 0;
}

int read_back(ZLVENV *env, MipSearchState *state, int by_bound) {
  return mipdisk_readblock(env, state, by_bound);
}

void repair_bestbound(MipNodeStore *s, const MipNode *node) {
  // Only a node that may have set the cached value calls for a new minimum; one with a larger
  // bound leaves the cache valid. The node must already be out of the heaps, since the new minimum
  // is read from them.
  if (s->best_bound >= node->bound) mipnode_storebestbound(s, nullptr);
}

}  // namespace

// ---- Nodes -----------------------------------------------------------------

MipNode *mipnode_alloc(ZLVENV *env) {
  // The record is only zeroed: its seq is 0, which mipnode_report_deleted takes for a real
  // sequence number, unlike the -1 set by mipnode_new.
  return static_cast<MipNode *>(zlvsys_calloc(alloc_of(env), 1, sizeof(MipNode)));
}

// A seq of -1 marks a node without a number, so freeing it calls no delete callback. The bound of
// -1e37 keeps the node below ordinary cutoffs until a real bound is set.
MipNode *mipnode_new(ZLVENV *env) {
  MipNode *n = mipnode_alloc(env);
  if (n == nullptr) return nullptr;
  n->lpobj = -1e37;
  n->bound = -1e37;
  n->branch_var = -1;
  n->set_index = -1;
  n->seq = -1;
  n->state = 'F';
  n->kind = 'N';
  return n;
}

void mipnode_copy(MipNode *dst, const MipNode *src) {
  if (dst == nullptr || src == nullptr) return;
  *dst = *src;
  // Both blocks still belong to src, and keeping the pointers would free them twice. packed_len is
  // copied but has no effect while packed is null. The copy also starts without a sequence number
  // and without a norms charge, as it is in no store.
  dst->data = nullptr;
  dst->packed = nullptr;
  dst->seq = -1;
  dst->norms_charge = 0;
}

// Draws from the pool's own random stream by swapping its state into the environment's generator
// and back afterwards. The environment's stream is left where it was, so these draws do not shift
// other random choices. Without a pool the environment's own stream is used and moves on.
double mipnode_pool_draw(ZLVENV *env, MipSearchState *state) {
  SolutionPool *pool = state != nullptr ? static_cast<SolutionPool *>(state->pool) : nullptr;
  if (pool == nullptr) return util_rand_uniform(env);
  uint64_t saved = 0;
  util_rand_get_seed(env, &saved);
  util_rand_set_seed(env, pool->rng_state);
  const double u = util_rand_uniform(env);
  util_rand_get_seed(env, &pool->rng_state);
  util_rand_set_seed(env, saved);
  return u;
}

// Release and pruning of a store ask this before they drop node files unread, since a node has to
// be in memory to be reported.
bool mipnode_has_delete_callback(ZLVENV *env) {
  const LegacyMipCallbackTable *t = mipuctrl_table(env);
  return t != nullptr && t->deletenode_callback.func != nullptr;
}

// Must run before the node's data is freed, because the user handle is read from it; a node
// without data passes a null handle. The call is made under the callback lock and its result is
// ignored, as the node goes in any case.
void mipnode_report_deleted(ZLVENV *env, const MipNode *node) {
  if (node == nullptr || node->seq == -1) return;
  if (!mipnode_has_delete_callback(env)) return;
  CallbackLock lk{};
  callback_lock(&lk, env);
  // The closure's entry takes the 64-bit sequence number; a plain-family
  // registration narrows it in its adapter.
  (void)mipuctrl_call_deletenode(env, node->seq, node->data != nullptr ? node->data->user_handle : nullptr);
  callback_unlock(&lk);
}

void mipnode_free(ZLVENV *env, MipNode **node) {
  if (node == nullptr || *node == nullptr) return;
  MipNode *n = *node;
  mipnode_report_deleted(env, n);
  mipnode_lpdata_free(env, &n->data);
  zlvsys_free(alloc_of(env), &n->packed);
  zlvsys_free(alloc_of(env), node);
}

namespace {

double norms_bytes(const MipNormsRecord *r) { return double(mipnorms_size(r)) + double(sizeof(MipNormsRecord)); }

}  // namespace

// The size that counts against the memory threshold; a packed array of 100 entries adds 400 bytes.
// Insertion and removal each work it out, so a node's lists must not change while it is in a
// store, or the byte count drifts.
double mipnode_bytes(const MipNode *node) {
  if (node == nullptr) return 0.0;
  double b = double(sizeof(MipNode));
  if (node->packed != nullptr && node->packed_len > 0) b += 4.0 * double(node->packed_len);
  const MipNodeData *d = node->data;
  if (d != nullptr) {
    b += double(sizeof(MipNodeData));
    if (d->norms != nullptr) b += norms_bytes(d->norms);
    if (d->cuts != nullptr) b += double(miplclst_sersize(d->cuts));
    if (d->bounds != nullptr) b += double(mipbdchg_sersize(d->bounds));
    if (d->bounds2 != nullptr) b += double(mipbdchg_sersize(d->bounds2));
    if (d->implications != nullptr) b += double(miplimp_sersize(d->implications));
  }
  return b;
}

// The record's charge moves between stores only through no holder, so the
// holder count is read and written by the holding store's operations
// alone, which run one at a time.
namespace {

// The charge and release with the node's full size `all` given.
double charge_sized(MipNodeStore *store, MipNode *node, double all) {
  if (node == nullptr) return all;
  // Several nodes can share one norms record, and a store counts its bytes once. The first node to
  // claim an unheld record pays its full size, later nodes of the same store pay without the
  // record. With two nodes of 1500 bytes sharing a record of 1000, the store grows by 1500 and
  // then by 500.
  node->norms_charge = 0;
  MipNormsRecord *r = node->data != nullptr ? node->data->norms : nullptr;
  if (r == nullptr) return all;
  std::atomic_ref<uint32_t> holder(r->charge_store);
  uint32_t seen = 0;
  if (holder.compare_exchange_strong(seen, store->charge_id, std::memory_order_acq_rel)) {
    r->charge_holders = 1;
    node->norms_charge = 1;
    return all;
  }
  if (seen == store->charge_id) {
    ++r->charge_holders;
    node->norms_charge = 1;
    return all - norms_bytes(r);
  }
  // Another store holds the record. This store charges the full size, and mark 2 makes the release
  // take the full size off again without touching the other store's holder count.
  node->norms_charge = 2;
  return all;
}

double release_sized(MipNodeStore *store, MipNode *node, double all) {
  if (node == nullptr) return all;
  const char how = node->norms_charge;
  node->norms_charge = 0;
  MipNormsRecord *r = node->data != nullptr ? node->data->norms : nullptr;
  // Only mark 1 took part in the holder count; other nodes were charged in full and are released
  // in full.
  if (r == nullptr || how != 1) return all;
  std::atomic_ref<uint32_t> holder(r->charge_store);
  if (holder.load(std::memory_order_acquire) != store->charge_id) return all;
  // The record's bytes stay charged until its last holder leaves, in whatever order the nodes go.
  // In the example of two nodes of 1500 bytes, the first release gives back 500 and the second
  // 1500.
  if (--r->charge_holders > 0) return all - norms_bytes(r);
  // Holder 0 means unheld, so another store can claim the record from here on. This is why no
  // store may have the charge id 0.
  holder.store(0, std::memory_order_release);
  return all;
}

}  // namespace

// Marks the node and returns the bytes the caller has to add to the store; the store's count is
// not changed here.
double mipnode_store_charge(MipNodeStore *store, MipNode *node) {
  return charge_sized(store, node, mipnode_bytes(node));
}

// Returns the bytes the caller has to subtract. It reads the node's data and charge mark, so it
// must run before the node is freed or charged to another store.
double mipnode_store_release(MipNodeStore *store, MipNode *node) {
  return release_sized(store, node, mipnode_bytes(node));
}

namespace {

// Push figures, summed over lanes of their own cache lines: each thread
// counts in its own lane, so that the workers of a team do not share the
// lines they write at every push. Byte sums are integers; a lane's peak is
// the largest store size one of its pushes saw.
struct alignas(128) PushLane {
  std::atomic<uint64_t> pushed{0}, record{0}, packed{0}, norms{0}, lists{0}, peak{0};
  std::atomic<int64_t> peak_nodes{0};
};
constexpr uint32_t kPushLanes = 64;
PushLane g_lanes[kPushLanes];
std::atomic<uint32_t> g_next_lane{0};

// Threads beyond the lane count share lanes; the counts stay exact.
PushLane &own_lane() {
  // A thread takes its lane at its first push and keeps it: the first thread gets lane 0, and the
  // 65th wraps round to lane 0 as well.
  thread_local const uint32_t lane = g_next_lane.fetch_add(1, std::memory_order_relaxed) % kPushLanes;
  return g_lanes[lane];
}

// Called after the node's bytes are added to the store, so that the peak includes the node just
// pushed.
void note_pushed(const MipNodeStore *s, const MipNode *n) {
  uint64_t rec = sizeof(MipNode), packed = 0, norms = 0, lists = 0;
  if (n->packed != nullptr && n->packed_len > 0) packed = 4 * uint64_t(n->packed_len);
  if (const MipNodeData *d = n->data; d != nullptr) {
    rec += sizeof(MipNodeData);
    // A record that siblings share is counted with the first of them.
    if (d->norms != nullptr && !mipnorms_mark_counted(d->norms))
      norms = uint64_t(mipnorms_size(d->norms)) + sizeof(MipNormsRecord);
    if (d->cuts != nullptr) lists += uint64_t(miplclst_sersize(d->cuts));
    if (d->bounds != nullptr) lists += uint64_t(mipbdchg_sersize(d->bounds));
    if (d->bounds2 != nullptr) lists += uint64_t(mipbdchg_sersize(d->bounds2));
    if (d->implications != nullptr) lists += uint64_t(miplimp_sersize(d->implications));
  }
  PushLane &l = own_lane();
  l.pushed.fetch_add(1, std::memory_order_relaxed);
  l.record.fetch_add(rec, std::memory_order_relaxed);
  l.packed.fetch_add(packed, std::memory_order_relaxed);
  l.norms.fetch_add(norms, std::memory_order_relaxed);
  l.lists.fetch_add(lists, std::memory_order_relaxed);
  // Converting a negative double to an unsigned integer is undefined, so a count at or below zero
  // is taken as 0.
  const uint64_t now = s->bytes_mem > 0 ? uint64_t(s->bytes_mem) : 0;
  uint64_t peak = l.peak.load(std::memory_order_relaxed);
  if (now > peak && l.peak.compare_exchange_strong(peak, now, std::memory_order_relaxed))
    l.peak_nodes.store(s->list != nullptr ? s->list->count : 0, std::memory_order_relaxed);
}

}  // namespace

void mipnode_figures(MipNodeFigures *out) {
  uint64_t pushed = 0, rec = 0, packed = 0, norms = 0, lists = 0, peak = 0;
  int64_t peak_nodes = 0;
  for (const PushLane &l : g_lanes) {
    pushed += l.pushed.load(std::memory_order_relaxed);
    rec += l.record.load(std::memory_order_relaxed);
    packed += l.packed.load(std::memory_order_relaxed);
    norms += l.norms.load(std::memory_order_relaxed);
    lists += l.lists.load(std::memory_order_relaxed);
    const uint64_t p = l.peak.load(std::memory_order_relaxed);
    // A lane's peak is already the size of a whole store, so the lanes' peaks are compared and not
    // summed. The node count is taken from the lane that gave the largest peak.
    if (p > peak) {
      peak = p;
      peak_nodes = l.peak_nodes.load(std::memory_order_relaxed);
    }
  }
  out->pushed = pushed;
  out->record_bytes = double(rec);
  out->packed_bytes = double(packed);
  out->norms_bytes = double(norms);
  out->list_bytes = double(lists);
  out->peak_bytes = double(peak);
  out->peak_nodes = peak_nodes;
}

// Lanes are cleared one after the other, not in one step, so a push running meanwhile may be
// counted in part.
void mipnode_figures_reset() {
  for (PushLane &l : g_lanes) {
    for (auto *a : {&l.pushed, &l.record, &l.packed, &l.norms, &l.lists, &l.peak}) a->store(0);
    l.peak_nodes.store(0);
  }
}

// Computes the main heap's key for the store's rule; the smallest key is taken first. Without a
// store, rule 1 applies. Under rule 4 each call draws a new random number, so calling again gives
// another key.
double mipnode_priority(ZLVENV *env, MipSearchState *state, MipNode *node) {
  if (node == nullptr) return 0.0;
  MipNodeStore *s = store_of(state);
  const int rule = s != nullptr ? s->rule : 1;
  const int varsel = s != nullptr ? s->varsel : 0;
  // The estimate is derived afresh from its base, so that a new key follows the current weight.
  // Rules 0, 1 and 4 do not use it, and nodes of kind 'X' or stores with varsel 2 or 4 keep the
  // estimate they have.
  if (rule != 0 && rule != 1 && rule != 4 && varsel != 2 && varsel != 4 && node->kind != 'X') {
    const double w = state != nullptr ? state->estimate_weight : 0.5;
    node->estimate = w * std::fmax(0.0, node->estimate_base);
  }
  double key = 0.0;
  switch (rule) {
    case 0:
      // The highest sequence number gives the smallest key, so node 12 (key -12) goes before node
      // 7 (key -7). A node without a number ranks one past the state's counter, ahead of those
      // numbered up to it.
      key = node->seq != -1 ? -double(node->seq)
                            : -double(state != nullptr ? state->node_seq : 0) - 1.0;
      break;
    case 1: {
      // Orders by bound, with the node's ninf relative to the root's as a tie-break. The weight of
      // 1e-14 lets it separate only nearly equal bounds: bound 99, ninf 5 and root 10 add 5e-13. A
      // root value of 0 is replaced by 1 to avoid a division by zero.
      const int32_t r = state != nullptr ? state->root_ninf : -1;
      const double d = r == 0 ? 1.0 : double(r);
      key = node->bound + (double(node->ninf) / d) * 1e-10 * 1e-4 * (std::fabs(node->bound) + 1.0);
      break;
    }
    case 2:
      key = node->lpobj + node->estimate;
      break;
    case 3: {
      const double ref = state != nullptr ? state->reference_value : 1e75;
      // Measures how far the node's estimated value lies from the reference, in units of the
      // estimate. With lpobj 90, reference 100 and estimate 5 the key is about -1; with estimate
      // 20 it is about 0.5, so the first node goes first. The 1e-10 keeps a zero estimate from
      // dividing by zero.
      key = (node->lpobj - ref + node->estimate) / (1e-10 + node->estimate);
      break;
    }
    case 4: {
      // The incumbent's objective (1e75 without one), as node files key
      // their blocks; the reference value of rule 3 may stand elsewhere.
      const MipIncumbentStore *inc = state != nullptr ? state->incumbent : nullptr;
      const double z = has_store(inc) ? inc->record->solution.objective : 1e75;
      const double g = pool_gap(state, z);
      const double u = mipnode_pool_draw(env, state);
      // Random order in two classes: a node within the gap of the incumbent gets u, the others 1 +
      // u, so the first class is used up before the second. The small term absorbs rounding in the
      // comparison.
      key = node->bound <= z + g + (std::fabs(z) + 1.0) * 1e-10 ? u : 1.0 + u;
      break;
    }
    default:
      key = 0.0;
  }
  return std::fmin(key, kCap);
}

int mipnode_lpdata_new(ZLVENV *env, MipNodeData **out) {
  *out = static_cast<MipNodeData *>(zlvsys_calloc(alloc_of(env), 1, sizeof(MipNodeData)));
  return *out != nullptr ? 0 : 1001;
}

// The row ids are reference counted, so this gives up one reference and the ids live on while a
// sibling holds them. The user handle is not freed here; mipnode_free has passed it to the delete
// callback by then.
void mipnode_lpdata_free(ZLVENV *env, MipNodeData **data) {
  if (data == nullptr || *data == nullptr) return;
  MipNodeData *d = *data;
  mipbdchg_free(env, &d->bounds);
  mipbdchg_free(env, &d->bounds2);
  miplimp_free(env, &d->implications);
  miplclst_free(env, &d->cuts);
  mipnorms_free(env, &d->norms);
  mipnode_rowids_release(env, &d->rowids);
  zlvsys_free(alloc_of(env), data);
}

// A user handle alone makes the block non-empty, because dropping the block would lose the handle.
bool mipnode_lpdata_isempty(const MipNodeData *d) {
  return d == nullptr || (d->norms == nullptr && d->cuts == nullptr && d->bounds == nullptr &&
                          d->bounds2 == nullptr && d->implications == nullptr && d->user_handle == nullptr &&
                          d->rowids == nullptr);
}

int mipnode_rowids_new(ZLVENV *env, int32_t count, MipRowIds **out) {
  *out = nullptr;
  if (count < 0) return 1003;
  // Header and ids share one allocation, with ids pointing just behind the header, so a single
  // free releases both. The block starts with one reference for the caller, who also has to fill
  // the ids. A count of 0 is valid.
  const size_t bytes = sizeof(MipRowIds) + sizeof(int32_t) * size_t(count);
  void *block = zlvsys_malloc(alloc_of(env), bytes);
  if (block == nullptr) return 1001;
  auto *r = new (block) MipRowIds{};
  r->refs.store(1, std::memory_order_relaxed);
  r->count = count;
  r->ids = reinterpret_cast<int32_t *>(static_cast<char *>(block) + sizeof(MipRowIds));
  *out = r;
  return 0;
}

MipRowIds *mipnode_rowids_share(MipRowIds *r) {
  // Relaxed order is enough here, because the caller already holds a reference that keeps the
  // block alive.
  if (r != nullptr) r->refs.fetch_add(1, std::memory_order_relaxed);
  return r;
}

void mipnode_rowids_release(ZLVENV *env, MipRowIds **r) {
  if (r == nullptr || *r == nullptr) return;
  MipRowIds *p = *r;
  *r = nullptr;
  // Only the holder that brings the count from 1 to 0 goes on. The acquire-release order lets it
  // see what the earlier holders wrote before the memory is given back.
  if (p->refs.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
  // The record was built by placement new inside the allocated block, so its destructor is called
  // by hand and the memory is returned separately.
  p->~MipRowIds();
  void *block = p;
  zlvsys_free(alloc_of(env), &block);
}

// ---- Node list -------------------------------------------------------------

double mipnodel_bytes(const MipNodeList *l) {
  // Covers the list, its slot table and its heaps; the nodes are charged one at a time as they
  // enter.
  if (l == nullptr) return 0.0;
  return double(sizeof(MipNodeList)) + double(l->capacity) * double(sizeof(MipNodeSlot)) + l->heap_bytes;
}

int mipnodel_new(ZLVENV *env, MipNodeList **out, int64_t capacity, int third) {
  *out = nullptr;
  if (capacity <= 0) capacity = 1;
  Allocator *a = alloc_of(env);
  auto *l = static_cast<MipNodeList *>(zlvsys_calloc(a, 1, sizeof(MipNodeList)));
  if (l == nullptr) return 1001;
  uint64_t bytes = 0;
  int st = 0;
  if (!zlvsys_size_sum(&bytes, 1, sizeof(MipNodeSlot), capacity)) st = 1001;
  if (st == 0) {
    l->slots = static_cast<MipNodeSlot *>(zlvsys_malloc(a, bytes));
    if (l->slots == nullptr) st = 1001;
  }
  if (st == 0) l->main_heap = pheap64_create(env, capacity, &st);
  if (st == 0) l->bound_heap = pheap64_create(env, capacity, &st);
  if (st == 0 && third) l->third_heap = pheap64_create(env, capacity, &st);
  // The zeroed list record leaves the parts not yet made as null pointers, so one clean-up serves
  // a failure at any step.
  if (st != 0) {
    pheap64_free(env, &l->main_heap);
    pheap64_free(env, &l->bound_heap);
    pheap64_free(env, &l->third_heap);
    zlvsys_free(a, &l->slots);
    zlvsys_free(a, &l);
    return st;
  }
  l->capacity = uint64_t(capacity);
  // Links all slots into a free list. In a free slot link is the index of the next free one, and
  // the last points at the capacity, which means none left: four slots get the links 1, 2, 3 and
  // 4. In a used slot link holds the node's sequence number instead.
  for (int64_t k = 0; k < capacity; ++k) {
    l->slots[k].node = nullptr;
    l->slots[k].link = k + 1;
  }
  l->free_head = 0;
  l->heap_bytes = heap_bytes_of(l);
  *out = l;
  return 0;
}

namespace {

// Grows the slot table (and the heaps with it); bytes gained are added to
// *bytes. 0, 1001 or 9012.
int grow_slots(ZLVENV *env, MipNodeList *l, double *bytes) {
  const int64_t c = int64_t(l->capacity);
  int64_t nc;
  // Doubles the table up to 99999 slots and adds a fifth beyond that: 128 becomes 256, 100000
  // becomes 120000.
  if (c <= 99999) {
    nc = 2 * c;
  } else {
    const double p = 1.2 * double(c);
    // Converting a double of 2^63 or more to int64_t is undefined, so the new capacity is clamped
    // first.
    nc = p >= 9.2233720368547758e18 ? INT64_MAX : int64_t(p);
  }
  if (nc <= c) return 1001;
  Allocator *a = alloc_of(env);
  uint64_t b = 0;
  MipNodeSlot *ns = nullptr;
  if (zlvsys_size_sum(&b, 1, sizeof(MipNodeSlot), nc))
    ns = static_cast<MipNodeSlot *>(zlvsys_realloc(a, l->slots, b));
  if (ns == nullptr) {
    // If the large step cannot be had, ten more slots are tried before giving up with 9012.
    // l->slots is assigned only after a success.
    nc = c + 10;
    if (zlvsys_size_sum(&b, 1, sizeof(MipNodeSlot), nc))
      ns = static_cast<MipNodeSlot *>(zlvsys_realloc(a, l->slots, b));
    if (ns == nullptr) return 9012;
  }
  l->slots = ns;
  PHeap64 *heaps[3] = {l->main_heap, l->bound_heap, l->third_heap};
  for (PHeap64 *h : heaps)
    if (h != nullptr && pheap64_resize(env, h, nc) != 0) {
      // The slots stay usable; the heaps grow on insertion when they must.
      break;
    }
  for (int64_t k = c; k < nc; ++k) {
    ns[k].node = nullptr;
    ns[k].link = k + 1;
  }
  // The free list was empty (the head pointed past the table): the new
  // slots form it, ending past the new table.
  l->free_head = c;
  const double old_heap = l->heap_bytes;
  l->heap_bytes = heap_bytes_of(l);
  *bytes += double(nc - c) * double(sizeof(MipNodeSlot)) + (l->heap_bytes - old_heap);
  l->capacity = uint64_t(nc);
  return 0;
}

}  // namespace

int mipnodel_reserve(ZLVENV *env, MipNodeStore *store, int64_t n) {
  MipNodeList *l = store->list;
  while (int64_t(l->capacity) - l->count < n) {
    const int st = grow_slots(env, l, &store->bytes_mem);
    if (st != 0) return st;
  }
  // Heaps that could not follow the slot table earlier catch up here.
  PHeap64 *heaps[3] = {l->main_heap, l->bound_heap, l->third_heap};
  const double old = l->heap_bytes;
  for (PHeap64 *h : heaps)
    if (h != nullptr && h->capacity < int64_t(l->capacity) && pheap64_resize(env, h, int64_t(l->capacity)) != 0)
      return 9012;
  l->heap_bytes = heap_bytes_of(l);
  store->bytes_mem += l->heap_bytes - old;
  return 0;
}

// Charges the store for growth of the table and heaps, but not for the node; the caller adds the
// node's bytes after success. On failure the node is not in the list and still belongs to the
// caller.
int mipnodel_insert(ZLVENV *env, MipNodeStore *store, MipNode *node, double key, int64_t *slot_out) {
  MipNodeList *l = store->list;
  if (l->free_head >= int64_t(l->capacity)) {
    const int st = grow_slots(env, l, &store->bytes_mem);
    if (st != 0) return st;
  }
  const int64_t slot = l->free_head;
  const double old_heap = l->heap_bytes;
  // The slot enters all heaps or none: when a later heap fails, it is taken out of the earlier
  // ones. The table and the free list change only after the last heap has accepted it, so after a
  // failure the slot is still the first free one.
  int st = pheap64_insert(env, l->main_heap, slot, key);
  if (st == 0) {
    st = pheap64_insert(env, l->bound_heap, slot, node->bound);
    if (st != 0) pheap64_remove(l->main_heap, slot, 1e75);
  }
  if (st == 0 && l->third_heap != nullptr) {
    st = pheap64_insert(env, l->third_heap, slot, third_key(node));
    if (st != 0) {
      pheap64_remove(l->main_heap, slot, 1e75);
      pheap64_remove(l->bound_heap, slot, 1e75);
    }
  }
  l->heap_bytes = heap_bytes_of(l);
  store->bytes_mem += l->heap_bytes - old_heap;
  if (st != 0) return st;
  l->slots[slot].node = node;
  // The next free index has to be read before the following line overwrites link with the sequence
  // number.
  l->free_head = l->slots[slot].link;
  l->slots[slot].link = node->seq;
  ++l->count;
  // One past the highest slot used so far; the scans over the table stop here instead of at the
  // capacity.
  if (slot + 1 > l->high_water) l->high_water = slot + 1;
  if (slot_out != nullptr) *slot_out = slot;
  return 0;
}

// Hands the node to the caller, who must also correct the store's byte count and, where needed,
// the cached best bound. The freed slot becomes the head of the free list and is the next one
// used.
MipNode *mipnodel_remove(MipNodeList *l, int64_t slot) {
  if (l == nullptr || slot < 0 || slot >= l->high_water || l->slots[slot].node == nullptr) return nullptr;
  heaps_remove(l, slot);
  MipNode *n = l->slots[slot].node;
  l->slots[slot].node = nullptr;
  l->slots[slot].link = l->free_head;
  l->free_head = slot;
  --l->count;
  return n;
}

int mipnodel_setrule(ZLVENV *env, MipSearchState *state, int rule) {
  MipNodeStore *s = store_of(state);
  MipNodeList *l = s->list;
  // The rule must be stored before the heap is refilled, since mipnode_priority reads it from the
  // store. Only the main heap depends on it; the bound heap is keyed by node bounds and stays as
  // it is.
  s->rule = rule;
  int st = 0;
  if (l->main_heap != nullptr) {
    pheap64_clear(l->main_heap);
  } else {
    l->main_heap = pheap64_create(env, int64_t(l->capacity), &st);
    if (st != 0) return st;
  }
  for (int64_t k = 0; k < l->high_water; ++k) {
    MipNode *n = l->slots[k].node;
    if (n == nullptr) continue;
    st = pheap64_insert(env, l->main_heap, k, mipnode_priority(env, state, n));
    if (st != 0) break;
  }
  // Work is charged by the slots scanned, not by the nodes found in them.
  detclock_charge(clock_of(env), uint64_t(l->high_water));
  const double old = l->heap_bytes;
  l->heap_bytes = heap_bytes_of(l);
  s->bytes_mem += l->heap_bytes - old;
  return st;
}

// Keys are computed when a node enters and do not follow later changes of the reference value, the
// estimate weight or the incumbent. This brings the main heap up to date in place, without
// emptying it.
void mipnodel_rekey(ZLVENV *env, MipSearchState *state) {
  MipNodeStore *s = store_of(state);
  if (s == nullptr || s->list == nullptr || s->list->main_heap == nullptr) return;
  MipNodeList *l = s->list;
  for (int64_t k = 0; k < l->high_water; ++k)
    if (l->slots[k].node != nullptr) pheap64_rekey(l->main_heap, k, mipnode_priority(env, state, l->slots[k].node));
  detclock_charge(clock_of(env), uint64_t(l->high_water));
}

int64_t mipnodel_prune(ZLVENV *env, MipNodeStore *s, MipSearchState *state, double cutoff) {
  MipNodeList *l = s->list;
  if (l == nullptr) return 0;
  // A cutoff at or below the global lower bound leaves nothing worth keeping, so the whole list is
  // cleared and the nodes are reported with reason 6 instead of 3. With a lower bound of 50, a
  // cutoff of 50 clears the list, while 60 removes the nodes with bounds of 60 or more.
  if (cutoff <= state->info.global_lower_bound) cutoff = -1e75;
  const int reason = cutoff == -1e75 ? 6 : 3;
  int64_t count = 0;
  for (int64_t k = 0; k < l->high_water; ++k) {
    MipNode *n = l->slots[k].node;
    if (n == nullptr || n->bound < cutoff) continue;
    // Removal empties the slot without moving other nodes, so the scan can go on. The charge is
    // released next, because discard frees the data it reads. The cached best bound is left to the
    // caller.
    mipnodel_remove(l, k);
    s->bytes_mem -= mipnode_store_release(s, n);
    discard(env, state, &n, reason);
    ++count;
  }
  detclock_charge(clock_of(env), uint64_t(l->high_water));
  return count;
}

int mipnodel_heapcopy(ZLVENV *env, MipNodeList *l, PHeapPair **pairs, int64_t *count) {
  *pairs = nullptr;
  *count = 0;
  const int64_t n = l->main_heap != nullptr ? l->main_heap->count : 0;
  uint64_t b = 0;
  // Room for at least one pair is requested, so an empty heap also yields an array for the caller
  // to free, with a count of 0.
  if (!zlvsys_size_sum(&b, 1, sizeof(PHeapPair), n > 0 ? n : 1)) return 1001;
  *pairs = static_cast<PHeapPair *>(zlvsys_malloc(alloc_of(env), b));
  if (*pairs == nullptr) return 1001;
  if (n > 0) pheap64_export(l->main_heap, *pairs, clock_of(env));
  *count = n;
  return 0;
}

bool mipnodel_pendingfree_flag(ZLVENV *env, MipNodeList *l) {
  bool freed = false;
  if (l == nullptr || l->pending == nullptr) return false;
  Allocator *a = alloc_of(env);
  for (int32_t w = 0; w < l->workers; ++w) {
    // This also cleans up after a failed set-up, when pending_count may be null. It is read only
    // for a worker that has an array, and those arrays are made after the count array exists.
    if (l->pending[w] != nullptr)
      for (int64_t k = 0; k < l->pending_count[w]; ++k)
        if (l->pending[w][k] != nullptr) {
          mipnode_free(env, &l->pending[w][k]);
          freed = true;
        }
    zlvsys_free(a, &l->pending[w]);
    if (l->pending_keys != nullptr) zlvsys_free(a, &l->pending_keys[w]);
  }
  zlvsys_free(a, &l->pending);
  zlvsys_free(a, &l->pending_keys);
  zlvsys_free(a, &l->pending_count);
  l->workers = 0;
  return freed;
}

void mipnodel_pendingfree(ZLVENV *env, MipNodeList *l) { (void)mipnodel_pendingfree_flag(env, l); }

int mipnodel_pendingnew(ZLVENV *env, MipNodeList *l, int32_t workers) {
  // Enough queues are kept as they are, with the nodes in them. Asking for more workers frees the
  // old queues together with their nodes, so they have to be flushed before.
  if (l->pending != nullptr && l->workers >= workers) return 0;
  mipnodel_pendingfree(env, l);
  if (workers <= 0) return 0;
  Allocator *a = alloc_of(env);
  l->pending = static_cast<MipNode ***>(zlvsys_calloc(a, size_t(workers), sizeof(MipNode **)));
  l->pending_keys = static_cast<double **>(zlvsys_calloc(a, size_t(workers), sizeof(double *)));
  l->pending_count = static_cast<int64_t *>(zlvsys_calloc(a, size_t(workers), sizeof(int64_t)));
  if (l->pending == nullptr || l->pending_keys == nullptr || l->pending_count == nullptr) {
    l->workers = workers;
    mipnodel_pendingfree(env, l);
    return 1001;
  }
  l->workers = workers;
  for (int32_t w = 0; w < workers; ++w) {
    l->pending[w] = static_cast<MipNode **>(zlvsys_calloc(a, kMipPendingCap, sizeof(MipNode *)));
    l->pending_keys[w] = static_cast<double *>(zlvsys_calloc(a, kMipPendingCap, sizeof(double)));
    if (l->pending[w] == nullptr || l->pending_keys[w] == nullptr) {
      mipnodel_pendingfree(env, l);
      return 1001;
    }
  }
  // The mutex is made once and survives a later change of the worker count; mipnodel_free destroys
  // it. A null pointer means that it is not initialised.
  if (l->mutex == nullptr) {
    if (pthread_mutex_init(&l->mutex_storage, nullptr) != 0) {
      mipnodel_pendingfree(env, l);
      return 1234;
    }
    l->mutex = &l->mutex_storage;
  }
  return 0;
}

void mipnodel_free(ZLVENV *env, MipNodeList **list, MipSearchState *state) {
  if (list == nullptr || *list == nullptr) return;
  MipNodeList *l = *list;
  if (l->mutex != nullptr) {
    pthread_mutex_destroy(l->mutex);
    l->mutex = nullptr;
  }
  mipnodel_pendingfree(env, l);
  if (l->main_heap != nullptr) {
    pheap64_clear(l->main_heap);
    const int display = simparam::int_or<ZLV_PARAM_MIPDISPLAY>(env, 0);
    double started = zeit_wallclock();
    bool reported = false;
    int64_t freed = 0;
    const int64_t total = l->count;
    // Nodes are taken straight from the table without removing them from the heaps one by one, as
    // the heaps are freed whole below.
    for (int64_t k = 0; k < l->high_water; ++k) {
      MipNode *n = l->slots[k].node;
      if (n == nullptr) continue;
      l->slots[k].node = nullptr;
      discard(env, state, &n, 6);
      ++freed;
      if (display > 0 && freed % 1000 == 0) {
        const double now = zeit_wallclock();
        // The start time is reset at each check, so a message appears only when the last 1000
        // nodes took more than five seconds. A fast release prints nothing.
        if (now - started > 5.0) {
          ZLVCHNL *ch = env_results_channel(env);
          if (!reported)
            message_printf(env, ch, "Freeing branch-and-bound tree with %lld nodes\n", (long long)total);
          reported = true;
          message_printf(env, ch, "%lld nodes freed\n", (long long)freed);
        }
        started = now;
      }
    }
  }
  pheap64_free(env, &l->main_heap);
  pheap64_free(env, &l->bound_heap);
  pheap64_free(env, &l->third_heap);
  zlvsys_free(alloc_of(env), &l->slots);
  zlvsys_free(alloc_of(env), list);
}

int64_t mipnodel_size(const MipNodeList *l) {
  return l != nullptr && l->main_heap != nullptr ? l->main_heap->count : 0;
}
int64_t mipnodel_top(const MipNodeList *l) { return l != nullptr ? top_of(l->main_heap) : -1; }
// Falls back to the main heap's top when the bound heap is missing or empty.
int64_t mipnodel_topbound(const MipNodeList *l) {
  if (l == nullptr) return -1;
  if (l->bound_heap != nullptr && l->bound_heap->count > 0) return top_of(l->bound_heap);
  return top_of(l->main_heap);
}
int64_t mipnodel_topthird(const MipNodeList *l) {
  if (l == nullptr) return -1;
  if (l->third_heap != nullptr && l->third_heap->count > 0) return top_of(l->third_heap);
  return mipnodel_topbound(l);
}
double mipnodel_bestbound(const MipNodeList *l) {
  if (l == nullptr) return 1e75;
  // keys is indexed by slot and items by heap position, so items[0] is the slot with the smallest
  // key.
  if (l->bound_heap != nullptr && l->bound_heap->count > 0) return l->bound_heap->keys[l->bound_heap->items[0]];
  if (l->main_heap != nullptr && l->main_heap->count > 0) return l->main_heap->keys[l->main_heap->items[0]];
  return 1e75;
}
double mipnodel_slotbound(const MipNodeList *l, int64_t slot) {
  if (l == nullptr || slot < 0 || slot >= l->high_water || l->slots[slot].node == nullptr) return 1e75;
  if (l->bound_heap != nullptr) return l->bound_heap->keys[slot];
  if (mipnodel_size(l) == 0) return 1e75;
  return l->slots[slot].node->bound;
}
double mipnodel_topkey(const MipNodeList *l) {
  if (l == nullptr || l->main_heap == nullptr || l->main_heap->count == 0) return 1e75;
  return l->main_heap->keys[l->main_heap->items[0]];
}

// ---- Store -----------------------------------------------------------------

namespace {

// Turns megabytes into bytes: 128 gives 134217728. Values from about 1e69 up are returned
// unscaled.
double to_bytes(double mb) { return mb < 9.999999999999999e68 ? mb * 1048576.0 : mb; }

// Takes the nodes still in memory off the store's byte count, so that no
// norms record keeps a charge in a store that is going away.
void release_all(MipNodeStore *s) {
  MipNodeList *l = s->list;
  for (int64_t k = 0; l != nullptr && k < l->high_water; ++k)
    if (MipNode *n = l->slots[k].node; n != nullptr) s->bytes_mem -= mipnode_store_release(s, n);
}

void store_destroy(ZLVENV *env, MipNodeStore **sp, MipSearchState *state) {
  MipNodeStore *s = *sp;
  // store_make also calls this for a store that is only partly built, so the lock is destroyed
  // only if its initialisation succeeded.
  if (s->lock_ready) zlvlock_rw_destroy(&s->lock);
  s->lock_ready = 0;
  if (!mipnode_has_delete_callback(env)) mipdisk_prune(env, s, -1e75);
  // Must come before mipnodel_free, which frees the nodes whose size and norms records are read
  // here.
  release_all(s);
  mipnodel_free(env, &s->list, state);
  mipdisk_release(env, s);
  zlvsys_free(alloc_of(env), sp);
}

int store_make(ZLVENV *env, MipNodeStore **out, int64_t capacity, int rule, int varsel, int filemode,
               double workmem, double trelim, const char *dir, MipNodeStore *parent) {
  *out = nullptr;
  auto *s = static_cast<MipNodeStore *>(zlvsys_calloc(alloc_of(env), 1, sizeof(MipNodeStore)));
  if (s == nullptr) return 1001;
  s->parent = parent;
  s->mem_threshold = to_bytes(workmem);
  s->rule = rule;
  s->varsel = varsel;
  // 1e75 stands for no node, so the first node pushed sets the cached bound through the minimum.
  s->best_bound = 1e75;
  s->file_best_key = 1e75;
  // Ids are handed out once per store; after a wrap-around 0 is skipped.
  static std::atomic<uint32_t> next_id{0};
  do {
    s->charge_id = next_id.fetch_add(1, std::memory_order_relaxed) + 1;
  } while (s->charge_id == 0);
  int st = zlvlock_rw_init(env, &s->lock);
  if (st == 0) s->lock_ready = 1;
  // No setting switches the bound-and-depth heap on; selections that would
  // prefer it use the bound heap.
  if (st == 0) st = mipnodel_new(env, &s->list, capacity > 0 ? capacity : 128, 0);
  // The count starts with the list's own size, so the memory threshold covers tables and heaps as
  // well as nodes.
  if (st == 0) s->bytes_mem += mipnodel_bytes(s->list);
  // A store with a parent is given file mode 0, so the spill test never writes a batch for it.
  if (st == 0) st = mipdisk_init(env, s, parent != nullptr ? 0 : filemode, dir, trelim);
  if (st != 0) {
    store_destroy(env, &s, nullptr);
    return st;
  }
  *out = s;
  return 0;
}

}  // namespace

int mipnode_storenew(ZLVENV *env, MipNodeStore **store, int64_t capacity, int rule, int varsel,
                     int filemode, double workmem, double trelim, const char *dir) {
  return store_make(env, store, capacity, rule, varsel, filemode, workmem, trelim, dir, nullptr);
}

int mipnode_storeclone(ZLVENV *env, MipNodeStore **store, const MipNodeStore *from) {
  *store = nullptr;
  if (from == nullptr) return 1003;
  // The clone takes over settings but no nodes. The limits are copied afterwards, because
  // store_make converts its memory limit from megabytes while those of from are already in bytes.
  int st = store_make(env, store, 128, from->rule, from->varsel, 0, 0.0, 0.0, from->dir,
                      const_cast<MipNodeStore *>(from));
  if (st != 0) return st;
  (*store)->mem_threshold = from->mem_threshold;
  (*store)->tree_limit = from->tree_limit;
  return 0;
}

int mipnode_storesettings(ZLVENV *env, MipSearchState *state, int rule, int varsel, int filemode,
                          const char *dir, double workmem, double trelim, int64_t interval) {
  MipNodeStore *s = store_of(state);
  if (s == nullptr) return 1003;
  s->mem_threshold = to_bytes(workmem);
  s->tree_limit = to_bytes(trelim);
  s->file_mode = s->parent != nullptr ? 0 : filemode;
  s->bb_interval = interval;
  // The directory is fixed when the store is made. A different one brings warnings but no error,
  // and the other settings still take effect.
  if (dir != nullptr && std::strncmp(dir, s->dir, sizeof s->dir) != 0) {
    ZLVCHNL *ch = env_warning_channel(env);
    message_printf(env, ch, "Warning:  Cannot change node file directory during solution.\n");
    message_printf(env, ch, "Using original directory\n");
  }
  // Must be stored before the heap is rebuilt, as mipnode_priority reads it.
  s->varsel = varsel;
  if (rule == s->rule) return 0;
  int st = mipnodel_setrule(env, state, rule);
  // The keys kept for the node files must follow the same rule as the heap, or selection would
  // compare values of different kinds.
  if (st == 0) mipdisk_rekey(s, clock_of(env));
  return st;
}

void mipnode_storefree(ZLVENV *env, MipSearchState *state) {
  MipNodeStore *s = store_of(state);
  if (s == nullptr) return;
  if (s->lock_ready) zlvlock_rw_destroy(&s->lock);
  s->lock_ready = 0;
  if (!mipnode_has_delete_callback(env)) {
    mipdisk_prune(env, s, -1e75);
  } else {
    // With a delete callback the spilled nodes are to be reported too, so the blocks are read back
    // one at a time and their nodes freed through the pruning, which calls the callback.
    while (s->block_count > 0) {
      const int64_t before = s->block_count;
      (void)mipdisk_readblock(env, state, 0);
      mipnodel_prune(env, s, state, -1e75);
      detclock_charge(clock_of(env), 1);
      // Ends the loop when a pass has not lowered the block count, so a read that keeps failing
      // cannot repeat for ever.
      if (s->block_count >= before) break;
    }
    // Blocks that could not be read back are dropped with their files.
    mipdisk_prune(env, s, -1e75);
  }
  release_all(s);
  mipnodel_free(env, &s->list, state);
  mipdisk_release(env, s);
  zlvsys_free(alloc_of(env), &state->nodestore);
}

// Queues the node for one worker. Selection does not see it and its bytes are not counted until
// mipnode_storeflush runs. On success the queue owns the node; with 1200, for a bad worker or a
// full queue, the caller keeps it.
int mipnode_storeinsert(ZLVENV *env, MipSearchState *state, int32_t worker, MipNode *node) {
  if (node == nullptr) return 0;
  MipNodeStore *s = store_of(state);
  MipNodeList *l = s != nullptr ? s->list : nullptr;
  if (l == nullptr || l->pending == nullptr || worker < 0 || worker >= l->workers) return 1200;
  const double key = std::fmin(mipnode_priority(env, state, node), kCap);
  pthread_mutex_lock(l->mutex);
  int st = 0;
  const int64_t c = l->pending_count[worker];
  if (c >= kMipPendingCap) {
    st = 1200;
  } else {
    l->pending[worker][c] = node;
    l->pending_keys[worker][c] = key;
    l->pending_count[worker] = c + 1;
  }
  pthread_mutex_unlock(l->mutex);
  return st;
}

int mipnode_storeflush(ZLVENV *env, MipSearchState *state, int32_t worker) {
  MipNodeStore *s = store_of(state);
  MipNodeList *l = s != nullptr ? s->list : nullptr;
  if (l == nullptr || l->pending == nullptr || worker < 0 || worker >= l->workers) return 1200;
  const double p = prune_value(state);
  int first_error = 0;
  for (int64_t k = l->pending_count[worker] - 1; k >= 0; --k) {
    MipNode *n = l->pending[worker][k];
    l->pending[worker][k] = nullptr;
    if (n == nullptr) continue;
    // Only a bound strictly below the prune value survives: with a prune value of 100, a node of
    // bound 100 is discarded with reason 4. The incumbent may have improved since the node was
    // queued.
    if (p > n->bound) {
      s->best_bound = std::fmin(s->best_bound, n->bound);
      const double size = mipnode_bytes(n);
      // The test runs before the insertion, so the new node is not yet in the list a batch is
      // taken from.
      int st = spill_test(env, state, size);
      if (st == 0) st = mipnodel_insert(env, s, n, l->pending_keys[worker][k], nullptr);
      if (st == 0) {
        s->bytes_mem += charge_sized(s, n, size);
        note_pushed(s, n);
        continue;
      }
      // A node that cannot be stored is freed and the loop goes on with the rest, so no node stays
      // behind in the queue. The caller gets the first error, with 1001 turned into 9012.
      if (first_error == 0) first_error = st == 1001 ? 9012 : st;
      mipnode_free(env, &n);
    } else {
      discard(env, state, &n, 4);
    }
  }
  l->pending_count[worker] = 0;
  return first_error;
}

// Takes the node over only on success and then nulls the caller's pointer; after an error the
// caller still owns it. The key is used as given, without the cap of mipnode_priority.
int mipnode_storepush(ZLVENV *env, MipSearchState *state, MipNode **node, double key) {
  MipNodeStore *s = store_of(state);
  if (s == nullptr || node == nullptr || *node == nullptr) return 1003;
  MipNode *n = *node;
  s->best_bound = std::fmin(s->best_bound, n->bound);
  // Nothing in spilling or insertion changes the node's lists.
  const double size = mipnode_bytes(n);
  int st = spill_test(env, state, size);
  if (st == 0) st = mipnodel_insert(env, s, n, key, nullptr);
  if (st != 0) return st;
  s->bytes_mem += charge_sized(s, n, size);
  note_pushed(s, n);
  *node = nullptr;
  return 0;
}

namespace {

// Takes the node of a slot out of the store with the byte and bound
// bookkeeping; counts the pick.
MipNode *take_slot(MipNodeStore *s, int64_t slot) {
  // This count decides in decide() when a best-bound turn is due.
  ++s->selections;
  MipNode *n = mipnodel_remove(s->list, slot);
  if (n == nullptr) return nullptr;
  s->bytes_mem -= mipnode_store_release(s, n);
  repair_bestbound(s, n);
  return n;
}

// The common decision of take next and selection: the candidate slot of
// memory (-1 none), its value b, the node files' value c and the read-back
// mode.
struct Pick {
  int64_t slot;
  double b;
  double c;
  int by_bound;
  // True when b and c are priority keys, false when they are bounds. The two kinds must not be
  // compared with each other.
  bool key_path;
};

Pick decide(ZLVENV *env, MipSearchState *state, int usethird, bool third_b) {
  MipNodeStore *s = store_of(state);
  MipNodeList *l = s->list;
  Pick p{-1, 1e75, s->file_best_key, 0, true};
  if (mipnodel_size(l) == 0) return p;
  // Under rule 2 each bb_interval-th pick goes by best bound instead of by estimate: with an
  // interval of 7, when the selection count is 0, 7, 14 and so on.
  const bool bb_turn = s->rule == 2 && s->bb_interval > 0 && s->selections % s->bb_interval == 0;
  if (!bb_turn) {
    const int h2112 = simparam::int_or<2112>(env, 1);
    const int h2113 = simparam::int_or<2113>(env, 0);
    const int h2114 = simparam::int_or<2114>(env, 0);
    const MipIncumbentStore *inc = state->incumbent;
    const MipNode *top = l->slots[mipnodel_top(l)].node;
    bool skip = false;
    // With parameter 2113 positive, an incumbent and a pool gap set, a top node whose bound lies
    // above the relaxed cutoff is passed over, and the choice falls to the best bound.
    if (h2113 > 0 && has_incumbent(inc) && (mipincum_get_poolgap(inc) < 1e75 || mipincum_get_poolagap(inc) < 1e75) &&
        top->bound > relaxed_cutoff(inc))
      skip = true;
    // The key path also needs the top node's bound to be still open. With the fallback values 1, 0
    // and 0 of the three parameters it is allowed, and 2114 nonzero turns it off unless 2113 is
    // nonzero.
    if (!skip && (h2113 != 0 || (h2112 != 0 && h2114 == 0)) && mipbb_bound_is_open(env, state, top->bound) != 0) {
      if (usethird) {
        p.slot = mipnodel_topthird(l);
        // With third_b the value is -1e75, below ordinary file keys, so the caller's test c < b
        // does not lead to reading a block.
        p.b = third_b ? -1e75 : mipnodel_topkey(l);
      } else {
        p.slot = mipnodel_top(l);
        p.b = mipnodel_topkey(l);
      }
      p.c = s->file_best_key;
      return p;
    }
  }
  p.key_path = false;
  p.by_bound = 1;
  const double mem = mipnodel_bestbound(l);
  // The cached best bound covers memory and files. If memory offers only 105 while the cache says
  // 100, the better node lies in a file, and slot -1 makes the caller read a block back.
  if (s->block_count > 0 && mem > s->best_bound) {
    p.slot = -1;
    p.b = 1e75;
  } else {
    p.slot = mipnodel_topbound(l);
    p.b = mem;
  }
  // On this path the files must answer with their best bound, not with the key used above.
  p.c = mipdisk_bestbound(s, clock_of(env));
  return p;
}

int take_next(ZLVENV *env, MipSearchState *state, MipNode **node, int usethird) {
  *node = nullptr;
  MipNodeStore *s = store_of(state);
  if (s == nullptr || s->list == nullptr) return 0;
  Pick p = decide(env, state, usethird, true);
  // Nothing in memory and no blocks in files: success with a null node.
  if (p.slot < 0 && s->block_count == 0) return 0;
  // The smaller value wins, so a block is read when the files beat the candidate or when memory
  // has none.
  if (p.slot < 0 || p.c < p.b) {
    const int st = read_back(env, state, p.by_bound);
    if (st != 0) return st;
    // Reading a block changes the list, so the earlier slot is dropped and the best bound among
    // the nodes now in memory is taken.
    p.slot = mipnodel_topbound(s->list);
    if (p.slot < 0) return 0;
  }
  *node = take_slot(s, p.slot);
  return 0;
}

}  // namespace

int mipnode_storetakenext(ZLVENV *env, MipSearchState *state, MipNode **node) {
  return take_next(env, state, node, 0);
}

// Differs from mipnode_storetakenext only on the key path: it takes the top of the third heap, or
// of the bound heap when there is no third.
int ZLVPremovebestdistmipbbnode(ZLVENV *env, MipSearchState *state, MipNode **node) {
  return take_next(env, state, node, 1);
}

int mipnode_storeselect(ZLVENV *env, MipSearchState *state, int peekonly, int usethird, int take,
                        int64_t *slot, double *value, MipNode **node) {
  if (slot != nullptr) *slot = -1;
  if (node != nullptr) *node = nullptr;
  MipNodeStore *s = store_of(state);
  if (s == nullptr || s->list == nullptr) {
    if (value != nullptr) *value = 1e75;
    return 0;
  }
  MipNodeList *l = s->list;
  // Peeking returns a value only: it reads no block, counts no pick and leaves slot at -1 and node
  // at null.
  if (peekonly) {
    double v;
    if (mipnodel_size(l) == 0) {
      v = std::fmin(s->file_best_key, 1e75);
    } else {
      Pick p = decide(env, state, usethird, false);
      v = p.key_path ? std::fmin(s->file_best_key, mipnodel_topkey(l))
                     : std::fmin(mipnodel_bestbound(l), mipdisk_bestbound(s, clock_of(env)));
    }
    if (value != nullptr) *value = v;
    return 0;
  }
  // An empty list is refilled from the files first, so that the decision below has nodes in memory
  // to compare.
  if (mipnodel_size(l) == 0 && s->block_count > 0) {
    const int st = read_back(env, state, 0);
    if (st != 0) return st;
  }
  Pick p = decide(env, state, usethird, true);
  if (!p.key_path && s->block_count == 0) {
    p.slot = mipnodel_topbound(l);
    p.b = mipnodel_bestbound(l);
  }
  if (p.slot >= 0 || s->block_count > 0) {
    if (p.slot < 0 || p.c < p.b) {
      const int st = read_back(env, state, p.by_bound);
      if (st != 0) return st;
      p.slot = mipnodel_topbound(l);
      p.b = mipnodel_bestbound(l);
    }
  }
  if (value != nullptr) *value = p.slot >= 0 ? p.b : 1e75;
  if (slot != nullptr) *slot = p.slot;
  if (p.slot < 0) return 0;
  // Without take the node stays in the store, which still owns it; slot and pointer hold only
  // until the store changes. mipnode_storesteal relies on this form.
  MipNode *n = take ? take_slot(s, p.slot) : l->slots[p.slot].node;
  if (node != nullptr) *node = n;
  return 0;
}

// Returns the value of the node files alone, while *out receives the smaller of files and memory.
// Both are priority keys on the key path and bounds on the other.
double mipnode_storepeekbound(ZLVENV *env, MipSearchState *state, double *out) {
  MipNodeStore *s = store_of(state);
  if (s == nullptr || s->list == nullptr) {
    if (out != nullptr) *out = 1e75;
    return 1e75;
  }
  MipNodeList *l = s->list;
  double ret, mem;
  if (mipnodel_size(l) == 0) {
    ret = s->file_best_key;
    mem = 1e75;
  } else {
    Pick p = decide(env, state, 0, false);
    if (p.key_path) {
      ret = s->file_best_key;
      mem = mipnodel_topkey(l);
    } else {
      ret = mipdisk_bestbound(s, clock_of(env));
      mem = mipnodel_bestbound(l);
    }
  }
  if (out != nullptr) *out = std::fmin(ret, mem);
  return ret;
}

int mipnode_storesteal(ZLVENV *env, MipSearchState *state, MipSearchState *other, MipNode **node) {
  if (node != nullptr) *node = nullptr;
  MipNodeStore *s = store_of(state);
  MipNodeStore *o = store_of(other);
  if (s == nullptr || o == nullptr) return 1003;
  int64_t slot = -1;
  double v = 0;
  MipNode *n = nullptr;
  int st = mipnode_storeselect(env, other, 0, 0, 0, &slot, &v, &n);
  if (st != 0 || n == nullptr) return st;
  // The key follows the receiving store's rule and state, not those of the store the node comes
  // from.
  const double key = std::fmin(mipnode_priority(env, state, n), kCap);
  s->best_bound = std::fmin(s->best_bound, n->bound);
  const double size = mipnode_bytes(n);
  st = spill_test(env, state, size);
  // The node enters the new store before it leaves the old one, so a failure up to here leaves it
  // where it was.
  if (st == 0) st = mipnodel_insert(env, s, n, key, nullptr);
  if (st != 0) return st;
  mipnodel_remove(o->list, slot);
  repair_bestbound(o, n);
  // The release must precede the charge, because charging overwrites the mark that the release
  // reads. A norms record that loses its last holder here can then be claimed by the new store.
  o->bytes_mem -= release_sized(o, n, size);
  s->bytes_mem += charge_sized(s, n, size);
  if (node != nullptr) *node = n;
  return 0;
}

// Like take_slot, but the removal does not count as a selection. The caller owns the returned
// node.
MipNode *mipnode_storeremove(MipNodeStore *s, int64_t slot, DetClock *) {
  if (s == nullptr || s->list == nullptr) return nullptr;
  MipNode *n = mipnodel_remove(s->list, slot);
  if (n == nullptr) return nullptr;
  s->bytes_mem -= mipnode_store_release(s, n);
  repair_bestbound(s, n);
  return n;
}

int64_t mipnode_storeprune(ZLVENV *env, MipNodeStore *s, MipSearchState *state, double cutoff) {
  if (s == nullptr) return 0;
  int64_t total = mipnodel_prune(env, s, state, cutoff);
  // With a delete callback, nodes in files are left there, as they cannot be reported unread.
  // Otherwise the files' losses reach the statistics as one sum, while nodes in memory were
  // reported singly by discard.
  if (!mipnode_has_delete_callback(env)) {
    const int64_t gone = mipdisk_prune(env, s, cutoff);
    if (gone > 0 && stats_of(state) != nullptr) mipstat_nodes_removed(env, stats_of(state), gone);
    total += gone;
  }
  mipnode_storebestbound(s, nullptr);
  return total;
}

void mipnode_storebestbound(MipNodeStore *s, DetClock *clock) {
  if (s == nullptr) return;
  s->best_bound = std::fmin(1e75, std::fmin(mipdisk_bestbound(s, clock), mipnodel_bestbound(s->list)));
}

// Nodes still waiting in the workers' queues are not counted, so a store can be empty here while
// mipnode_storecount is above 0.
bool mipnode_storeempty(const MipNodeStore *s, int64_t *count) {
  if (s == nullptr) {
    if (count != nullptr) *count = 0;
    return true;
  }
  const int64_t c = (s->list != nullptr ? s->list->count : 0) + s->file_nodes;
  if (count != nullptr) *count = c;
  return c == 0;
}

int64_t mipnode_storecount(MipNodeStore *s) {
  if (s == nullptr || s->list == nullptr) return 0;
  MipNodeList *l = s->list;
  int64_t c = l->count + s->file_nodes;
  // mipnode_storeinsert changes the pending counts under this mutex. It exists only once the
  // queues have been set up, hence the test for null.
  if (l->mutex != nullptr) pthread_mutex_lock(l->mutex);
  for (int32_t w = 0; w < l->workers && l->pending_count != nullptr; ++w) c += l->pending_count[w];
  if (l->mutex != nullptr) pthread_mutex_unlock(l->mutex);
  return c;
}

int64_t mipnode_store_memcount(const MipNodeStore *s) { return s != nullptr && s->list != nullptr ? s->list->count : 0; }
int64_t mipnode_store_filecount(const MipNodeStore *s) { return s != nullptr ? s->file_nodes : 0; }
double mipnode_store_membytes(const MipNodeStore *s) { return s != nullptr ? s->bytes_mem : 0.0; }
double mipnode_store_filebytes(const MipNodeStore *s) { return s != nullptr ? s->bytes_written : 0.0; }
double mipnode_store_filebytes_packed(const MipNodeStore *s) { return s != nullptr ? s->bytes_files : 0.0; }

void mipnode_storesetworkers(MipNodeStore *s, int32_t count) {
  if (s == nullptr) return;
  s->worker_count = count;
  s->worker_counter1 = 0;
  s->worker_counter2 = 0;
}
