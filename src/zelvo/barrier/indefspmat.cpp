// The indefinite solver record: allocation in three grouped blocks, set-up
// for a supernode partition, the per-thread work pools and release.
#include "zelvo/barrier/indefspmat.h"

#include <cstring>

#include "zelvo/env/env.h"
#include "zelvo/runtime/par.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

Allocator *alloc_of(ZLVENV *env) { return env->allocator; }

// Carves 16-byte aligned sub-arrays out of one block.
struct Carver {
  // Base of the block being carved. Nothing here checks bounds, so the caller must size the block
  // for every take that follows, with the same element types and counts.
  char *mem;
  uint64_t at = 0;
  template <class T>
  T *take(int64_t count) {
    T *p = reinterpret_cast<T *>(mem + at);
    // Rounding each array up to a multiple of 16 bytes keeps the next one aligned relative to the
    // block's start: five int32_t are 20 bytes and advance the offset by 32. A zero or negative
    // count advances it by nothing.
    at += (uint64_t(count > 0 ? count : 0) * sizeof(T) + 15) & ~uint64_t(15);
    return p;
  }
};

void free_pool_chain(ZLVENV *env, WorkPool **slot) {
  WorkPool *b = *slot;
  while (b != nullptr) {
    // The link has to be read before the block holding it is freed.
    WorkPool *prev = b->prev;
    zlvsys_free(alloc_of(env), &b->data);
    zlvsys_free(alloc_of(env), &b);
    b = prev;
  }
  *slot = nullptr;
}

// The per-supernode solve arrays and the task list for nsuper supernodes.
int alloc_supernode_groups(ZLVENV *env, IndefSpMat *sp) {
  Allocator *a = alloc_of(env);
  // Releasing the old groups first lets one routine serve both a fresh record, where both pointers
  // are null, and a resize. Old contents are not carried over; the new arrays start zeroed.
  zlvsys_free(a, &sp->group_sn);
  zlvsys_free(a, &sp->group_task);
  const int64_t ns = sp->nsuper;
  uint64_t bytes = 0;
  // The arguments are pairs of element size and count, one for each take below; a result of 0 is
  // treated as failure. Adding an array means changing the number of pairs, the pairs and the
  // takes together.
  if (zlvsys_size_sum(&bytes, 6, sizeof(int32_t), ns, sizeof(int32_t), ns, sizeof(double *), ns,
                      sizeof(int32_t), ns, sizeof(int32_t), ns, sizeof(int64_t), ns) == 0)
    return 1001;
  sp->group_sn = zlvsys_calloc(a, 1, size_t(bytes) + 16);
  if (sp->group_sn == nullptr) return 1001;
  Carver c{static_cast<char *>(sp->group_sn)};
  sp->sn_ld = c.take<int32_t>(ns);
  sp->sn_npiv = c.take<int32_t>(ns);
  sp->sn_l = c.take<double *>(ns);
  sp->sn_pos = c.take<int32_t>(ns);
  sp->sn_kindpos = c.take<int32_t>(ns);
  sp->sn_rowoff = c.take<int64_t>(ns);
  bytes = 0;
  if (zlvsys_size_sum(&bytes, 4, sizeof(int32_t), ns, sizeof(int32_t), ns, sizeof(uint8_t), ns,
                      sizeof(uint8_t), ns) == 0)
    return 1001;
  sp->group_task = zlvsys_calloc(a, 1, size_t(bytes) + 16);
  if (sp->group_task == nullptr) return 1001;
  Carver t{static_cast<char *>(sp->group_task)};
  sp->task_first = t.take<int32_t>(ns);
  sp->task_last = t.take<int32_t>(ns);
  sp->sn_done = t.take<uint8_t>(ns);
  sp->sn_gang = t.take<uint8_t>(ns);
  sp->ntasks = sp->nsuper;
  // The task list is being replaced, so a plan kept for the old tasks must not be followed.
  sp->plan_state = 0;
  // One supernode per task, as half-open ranges: three supernodes give (0,1), (1,2) and (2,3).
  for (int32_t i = 0; i < sp->nsuper; ++i) {
    sp->task_first[i] = i;
    sp->task_last[i] = i + 1;
  }
  return 0;
}

}  // namespace

int indefspmat_alloc(ZLVENV *env, IndefSpMat **handle, int32_t n, int32_t nsuper) {
  *handle = nullptr;
  if (n < 0 || nsuper < 0) return 1003;
  Allocator *a = alloc_of(env);
  // The zeroed record is what makes the shared failure exit work: indefspmat_free can tell from
  // null pointers and zero counts how far the set-up got.
  auto *sp = static_cast<IndefSpMat *>(zlvsys_calloc(a, 1, sizeof(IndefSpMat)));
  if (sp == nullptr) return 1001;
  sp->env = env;
  sp->n = n;
  sp->nsuper = nsuper;
  sp->pivot_tol = 1e-6;
  sp->pivot_tol2 = 1.0;
  int st = 0;
  sp->mutex = static_cast<pthread_mutex_t *>(zlvsys_malloc(a, sizeof(pthread_mutex_t)));
  if (sp->mutex == nullptr) {
    st = 1001;
  } else if (pthread_mutex_init(sp->mutex, nullptr) != 0) {
    zlvsys_free(a, &sp->mutex);
    st = 1234;
  }
  if (st == 0) {
    int32_t T = par_threads_wanted(env);
    if (T < 1) T = 1;
    // Stored before group_n is allocated, because indefspmat_free walks the per-thread arrays in
    // that group by this count.
    sp->nthreads = T;
    uint64_t bytes = 0;
    const int64_t nn = n;
    if (zlvsys_size_sum(&bytes, 15, sizeof(double), nn, sizeof(int32_t), nn, sizeof(int32_t), nn,
                        sizeof(int32_t), nn, sizeof(int32_t), nn, sizeof(double), nn,
                        sizeof(double), nn, sizeof(double), nn, sizeof(double), nn,
                        sizeof(uint8_t), nn, sizeof(double), nn, sizeof(IndefFactorTask), T,
                        sizeof(MtTask), T, sizeof(WorkPool *), T, sizeof(IndexSet *), T) == 0)
      st = 1001;
    if (st == 0) sp->group_n = zlvsys_calloc(a, 1, size_t(bytes) + 16);
    if (st == 0 && sp->group_n == nullptr) st = 1001;
    if (st == 0) {
      Carver c{static_cast<char *>(sp->group_n)};
      sp->offsum = c.take<double>(nn);
      sp->super_of = c.take<int32_t>(nn);
      sp->perm = c.take<int32_t>(nn);
      sp->pivcol = c.take<int32_t>(nn);
      sp->pivpos = c.take<int32_t>(nn);
      sp->diag_static = c.take<double>(nn);
      sp->diag = c.take<double>(nn);
      sp->posacc = c.take<double>(nn);
      sp->negacc = c.take<double>(nn);
      sp->pivkind = c.take<uint8_t>(nn);
      sp->dinv = c.take<double>(nn);
      sp->threads = c.take<IndefFactorTask>(T);
      sp->thread_slots = c.take<MtTask>(T);
      sp->pools = c.take<WorkPool *>(T);
      sp->tsets = c.take<IndexSet *>(T);
      // Until an analysis or a factorisation reorders anything, the three numberings coincide, so
      // all three maps start as the identity.
      for (int32_t i = 0; i < n; ++i) sp->pivcol[i] = sp->pivpos[i] = sp->perm[i] = i;
    }
  }
  // The second family of index sets exists only with two or more threads; elsewhere a null tsets2
  // stands for the one-thread case.
  if (st == 0 && sp->nthreads >= 2) {
    sp->tsets2 = static_cast<IndexSet **>(zlvsys_calloc(a, size_t(sp->nthreads), sizeof(void *)));
    if (sp->tsets2 == nullptr) st = 1001;
  }
  if (st == 0) st = alloc_supernode_groups(env, sp);
  if (st == 0) {
    sp->sn_cap = nsuper;
    // At least one element is requested even for nsuper = 0, so a null result can be read as an
    // allocation failure.
    sp->sn = static_cast<IndefSupernode **>(zlvsys_calloc(a, size_t(nsuper > 0 ? nsuper : 1),
                                                          sizeof(void *)));
    if (sp->sn == nullptr) st = 1001;
  }
  if (st == 0) {
    sp->sn_mutex = static_cast<pthread_mutex_t *>(
        zlvsys_calloc(a, size_t(nsuper > 0 ? nsuper : 1), sizeof(pthread_mutex_t)));
    if (sp->sn_mutex == nullptr) st = 1001;
    for (int32_t i = 0; st == 0 && i < nsuper; ++i) {
      // nmutex counts the mutexes initialised so far, so after a failure part-way indefspmat_free
      // destroys just those and not the untouched rest.
      if (pthread_mutex_init(&sp->sn_mutex[i], nullptr) != 0)
        st = 1234;
      else
        sp->nmutex = i + 1;
    }
  }
  if (st == 0) {
    sp->source = static_cast<IndefMatrixSource *>(zlvsys_calloc(a, 1, sizeof(IndefMatrixSource)));
    if (sp->source == nullptr) st = 1001;
    if (st == 0) {
      sp->source->diag = static_cast<double *>(zlvsys_calloc(a, size_t(n > 0 ? n : 1), sizeof(double)));
      if (sp->source->diag == nullptr) st = 1001;
      // Shared with the record, whose group_n owns the storage; releasing the source must
      // therefore leave perm alone.
      sp->source->perm = sp->perm;
    }
  }
  if (st == 0) {
    for (int32_t t = 0; t < sp->nthreads; ++t) {
      IndefFactorTask *task = &sp->threads[t];
      task->spmat = sp;
      task->status = 0;
      task->thread = t;
      task->clock = nullptr;
      sp->thread_slots[t] = MtTask{nullptr, task};
    }
  }
  // Every step above is skipped once st is set, so failures all arrive here, and the caller's
  // handle stays null.
  if (st != 0) {
    indefspmat_free(env, &sp);
    return st;
  }
  *handle = sp;
  return 0;
}

int indefspmat_create(ZLVENV *env, IndefSpMat **handle, int32_t n, int32_t nsuper,
                      const int32_t *npiv, const int32_t *nrows, int32_t withq) {
  int st = 0;
  IndefSpMat *sp = *handle;
  // A record is reused only when its order and supernode count match exactly. Otherwise it is
  // freed, which leaves the handle null and leads to a fresh allocation below.
  if (sp != nullptr && (sp->n != n || sp->nsuper != nsuper || sp->sn_cap < nsuper))
    indefspmat_free(env, handle);
  sp = *handle;
  Allocator *a = alloc_of(env);
  if (sp == nullptr) {
    st = indefspmat_alloc(env, handle, n, nsuper);
    if (st != 0) return st;
    sp = *handle;
  } else {
    // On reuse, whatever depends on the previous partition or factorisation is dropped here, since
    // the pools, index sets and clocks are created anew further down. The n-sized arrays and
    // mutexes are kept.
    for (int32_t t = 0; t < sp->nthreads; ++t) {
      free_pool_chain(env, &sp->pools[t]);
      indefdependset_set_free(env, &sp->tsets[t]);
      if (sp->tsets2 != nullptr) indefdependset_set_free(env, &sp->tsets2[t]);
      detmt_clock_free(env, &sp->threads[t].clock);
    }
    zlvsys_free(a, &sp->lrows);
    zlvsys_free(a, &sp->dinv_off);
    if (sp->source->assembled != nullptr) {
      zlvsys_free(a, &sp->source->assembled->mem);
      zlvsys_free(a, &sp->source->assembled);
    }
  }
  for (int32_t t = 0; t < sp->nthreads; ++t) {
    sp->tsets[t] = nullptr;
    sp->pools[t] = nullptr;
  }
  sp->shift_q = withq;
  sp->plan_state = 0;
  sp->norm_state = 0;
  sp->diag_valid = 0;
  int32_t p = 0;
  int64_t total = 0;
  for (int32_t i = 0; st == 0 && i < nsuper; ++i) {
    const int32_t r = nrows[i], c = npiv[i];
    // nrows counts the pivot rows too, so it cannot be less than npiv. The sum is formed in 64
    // bits so that a bad partition cannot wrap past the test against n.
    if (r < c || c < 0 || int64_t(p) + c > n) {
      st = 1003;
      break;
    }
    const int64_t rc = int64_t(r) * int64_t(c);
    // total adds up the entries of all fronts and sizes the pools below. The test comes before the
    // addition, because signed overflow would be undefined.
    if (total > INT64_MAX - rc) {
      st = 1001;
      break;
    }
    total += rc;
    for (int32_t k = 0; k < c; ++k) {
      sp->pivcol[p + k] = p + k;
      sp->super_of[p + k] = i;
    }
    indefspmat_supernode_free(env, &sp->sn[i]);
    st = indefsnode_new(env, &sp->sn[i], c, r, sp->nthreads);
    if (st != 0) break;
    IndefSupernode *s = sp->sn[i];
    // Supernodes take consecutive positions: with npiv = {2, 3} the first gets 0 and 1, the second
    // 2 to 4, and p ends at 5.
    s->pos = p;
    for (int32_t k = 0; k < c; ++k) s->cols[k] = p + k;
    s->flags = 0;
    p += c;
  }
  // The pivot counts must cover every position; a sum short of n would leave columns without a
  // supernode.
  if (st == 0 && p != n) st = 1003;
  const int32_t T = sp->nthreads;
  for (int32_t t = 0; st == 0 && t < T; ++t) {
    // One thread gets a tenth of headroom over the planned fronts, for growth through deferred
    // columns; several threads share the total plus a fifth. For total = 1000 that is 1100
    // entries, or 300 per pool with four threads.
    int64_t cap;
    if (T == 1)
      cap = total > INT64_MAX - total / 10 ? total : total + total / 10;
    else
      cap = (total > INT64_MAX - total / 5 ? total : total + total / 5) / T;
    st = indefspmat_pool_new(env, &sp->pools[t], cap);
    // If the roomier block cannot be had, a second attempt asks for the bare share. The failed
    // call left the slot unchanged, so trying again is harmless.
    if (st != 0) st = indefspmat_pool_new(env, &sp->pools[t], T == 1 ? total : total / T);
    if (st == 0 && T >= 2) {
      sp->threads[t].clock = detmt_clock_create(env, detmt_env_clock(env));
      if (sp->threads[t].clock == nullptr) st = 1001;
    }
  }
  for (int32_t t = 0; st == 0 && t < T; ++t) {
    st = indefdependset_set_new(env, &sp->tsets[t], n);
    if (st == 0 && T >= 2) st = indefdependset_set_new(env, &sp->tsets2[t], n);
  }
  sp->nperturbed = 0;
  sp->pending_raises = 0;
  // Both tolerances return to their defaults on each create, even for a reused record, so a caller
  // wanting other values must set them afterwards.
  sp->pivot_tol = 1e-6;
  sp->pivot_tol2 = 1.0;
  if (st != 0) indefspmat_free(env, handle);
  return st;
}

int indefspmat_resize_supernode_arrays(ZLVENV *env, IndefSpMat *sp) {
  return alloc_supernode_groups(env, sp);
}

void indefspmat_free(ZLVENV *env, IndefSpMat **handle) {
  if (handle == nullptr || *handle == nullptr) return;
  IndefSpMat *sp = *handle;
  Allocator *a = alloc_of(env);
  // The loop runs to sn_cap, not nsuper, because merging supernodes can lower nsuper while the
  // array keeps its allocated length.
  if (sp->sn != nullptr)
    for (int32_t i = 0; i < sp->sn_cap; ++i) indefspmat_supernode_free(env, &sp->sn[i]);
  if (sp->sn_mutex != nullptr) {
    for (int32_t i = 0; i < sp->nmutex; ++i) pthread_mutex_destroy(&sp->sn_mutex[i]);
    zlvsys_free(a, &sp->sn_mutex);
  }
  // The pool, clock and index-set pointers live inside group_n, so what they refer to must go
  // before the group itself; otherwise it would be leaked.
  if (sp->group_n != nullptr) {
    for (int32_t t = 0; t < sp->nthreads; ++t) {
      free_pool_chain(env, &sp->pools[t]);
      detmt_clock_free(env, &sp->threads[t].clock);
      indefdependset_set_free(env, &sp->tsets[t]);
      if (sp->tsets2 != nullptr) indefdependset_set_free(env, &sp->tsets2[t]);
    }
  }
  zlvsys_free(a, &sp->tsets2);
  zlvsys_free(a, &sp->group_n);
  zlvsys_free(a, &sp->sn);
  zlvsys_free(a, &sp->lrows);
  zlvsys_free(a, &sp->dinv_off);
  zlvsys_free(a, &sp->group_sn);
  zlvsys_free(a, &sp->group_task);
  if (sp->mutex != nullptr) {
    pthread_mutex_destroy(sp->mutex);
    zlvsys_free(a, &sp->mutex);
  }
  if (IndefMatrixSource *src = sp->source) {
    if (src->assembled != nullptr) {
      zlvsys_free(a, &src->assembled->mem);
      zlvsys_free(a, &src->assembled);
    }
    zlvsys_free(a, &src->diag);
    zlvsys_free(a, &src->at_start);
    zlvsys_free(a, &src->at_col);
    zlvsys_free(a, &src->at_val);
    zlvsys_free(a, &sp->source);
  }
  zlvsys_free(a, handle);
}

// ---- pools ---------------------------------------------------------------------

int indefspmat_pool_new(ZLVENV *env, WorkPool **slot, int64_t capacity) {
  if (capacity < 0) capacity = 0;
  if (uint64_t(capacity) > (SIZE_MAX - 16) / sizeof(double)) return 1001;
  auto *b = static_cast<WorkPool *>(zlvsys_calloc(alloc_of(env), 1, sizeof(WorkPool)));
  if (b == nullptr) return 1001;
  // The storage is not zeroed, so whoever takes a front from it must initialise the entries.
  b->data = static_cast<double *>(
      zlvsys_malloc(alloc_of(env), size_t(capacity > 0 ? capacity : 1) * sizeof(double)));
  if (b->data == nullptr) {
    zlvsys_free(alloc_of(env), &b);
    return 1001;
  }
  b->capacity = capacity;
  b->used = 0;
  // The new block goes on top of the chain. Older blocks stay where they are, so fronts already
  // handed out keep their addresses.
  b->prev = *slot;
  *slot = b;
  return 0;
}

int indefspmat_pool_take(ZLVENV *env, IndefSpMat *sp, double **out, int64_t count, int32_t thread) {
  *out = nullptr;
  if (count < 0) return 1001;
  // Counts are rounded up to even, 7 becoming 8, so each piece starts a multiple of 16 bytes from
  // the block's start. indefspmat_pool_release rounds the same way, and the two must agree.
  if (count & 1) ++count;
  WorkPool *top = sp->pools[thread];
  // Only the top block is tried, without a lock, so threads running together must pass different
  // thread indices. The comparison is strict: with capacity 100 and 90 used, a request for 10
  // opens a new block.
  if (top != nullptr && count + top->used < top->capacity) {
    *out = top->data + top->used;
    top->used += count;
    return 0;
  }
  const int64_t c0 = top != nullptr ? top->capacity : 0;
  int64_t cap;
  // A serial run on a record of several threads takes all its fronts from
  // pool 0 and grows it as a one-thread record does.
  if (sp->nthreads <= 1 || sp->serial_run != 0)
    cap = c0 > INT64_MAX - c0 / 10 ? 0 : c0 + c0 / 10;
  else
    cap = c0 > INT64_MAX - c0 / 5 ? 0 : (c0 + c0 / 5) / sp->nthreads;
  // The growth rule is only a suggestion: with four threads a top block of 300 suggests 360 / 4 =
  // 90, and a request for 200 raises that to 200. An overflowing suggestion was set to 0 and also
  // ends as the request.
  if (cap < count) cap = count;
  int st = indefspmat_pool_new(env, &sp->pools[thread], cap);
  if (st != 0 && cap != count) st = indefspmat_pool_new(env, &sp->pools[thread], count);
  if (st != 0) return st;
  top = sp->pools[thread];
  top->used = count;
  *out = top->data;
  return 0;
}

void indefspmat_pool_release(IndefSpMat *sp, int64_t count, int32_t thread) {
  if (count & 1) ++count;
  WorkPool *top = sp->pools[thread];
  // Space goes back by lowering the top block's fill mark, so releases must run in reverse order
  // of the takes and happen before another take chains a new block on top.
  if (top != nullptr) top->used -= count;
}

int indefspmat_pool_reset(ZLVENV *env, WorkPool **slot) {
  WorkPool *top = *slot;
  if (top == nullptr) return 0;
  if (top->prev == nullptr) {
    // The fronts of the previous factorisation are dead: rewind. A block
    // left filled would make every factorisation chain its fronts after
    // the last one's, and the pool would grow with each factorisation.
    top->used = 0;
    return 0;
  }
  // A chain is replaced by one block of the combined capacity, so blocks of 300 and 90 become one
  // of 390 and the next factorisation can start in a single block.
  int64_t sum = 0;
  for (WorkPool *b = top; b != nullptr; b = b->prev) {
    if (sum > INT64_MAX - b->capacity) return 1001;
    sum += b->capacity;
  }
  // Freeing first avoids holding both the old and new storage, but it invalidates every front
  // taken from this pool. If the allocation then fails, the slot is left null.
  free_pool_chain(env, slot);
  return indefspmat_pool_new(env, slot, sum);
}
