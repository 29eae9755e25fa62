// Ordering graphs, the ordering choice and the permutation of the barrier
// data.
#include "zelvo/barrier/barorder.h"

#include <pthread.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "zelvo/barrier/barinit.h"
#include "zelvo/barrier/barorder_link.h"
#include "zelvo/barrier/edorder.h"
#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/mt.h"
#include "zelvo/runtime/par.h"
#include "zelvo/runtime/sort.h"
#include "zelvo/runtime/zeit.h"
#include "zelvo/runtime/zlvsys.h"

// Builds adjacency graphs of A*A' or Q, runs orderings on them and keeps the permutation with the
// fewest operations. barorder_order and barorder_order_q pack their input for barorder_choose,
// which makes a first run through barorder_run and, if the operations are many for the size of the
// graph, retries with other seeds, one by one or on workers. All runs compete for one best result,
// guarded by a mutex when workers share it. barorder_permute then applies a permutation to the
// problem. The link pointer must be set before a cone model's graph is built.
const BarorderLink *barorder_link = nullptr;

namespace {

template <class T>
T *alloc_n(Allocator *a, int64_t n, bool zero) {
  uint64_t bytes = 0;
  if (n < 0 || zlvsys_size_sum(&bytes, 1, n, sizeof(T)) == 0) return nullptr;
  // One byte is requested for an empty array, so null can only mean failure: a negative count, an
  // overflowing size or no memory.
  if (bytes == 0) bytes = 1;
  return static_cast<T *>(zero ? zlvsys_calloc(a, 1, size_t(bytes)) : zlvsys_malloc(a, size_t(bytes)));
}

// Bit 0 of flags records that this graph owns its weights. After a partial failure the arrays stay
// in g, and barorder_build_graph frees them.
int graph_arrays(Allocator *a, OrderGraph *g, int32_t n) {
  g->n = n;
  g->lengths = alloc_n<int32_t>(a, int64_t(n) + 1, true);
  g->lists = alloc_n<int32_t *>(a, n, true);
  g->weights = alloc_n<int32_t>(a, n, false);
  if (g->weights != nullptr) {
    g->flags |= 1;
    for (int32_t v = 0; v < n; ++v) g->weights[v] = 1;
  }
  return g->lengths && g->lists && g->weights ? 0 : 1001;
}

// Two rows are neighbours when an unmarked column holds both. The row copy leads from row i to its
// columns, whose rows are merged into one list without duplicates.
int build_aat(ZLVENV *env, const OrderArgs *args, OrderGraph *g) {
  Allocator *a = barinit_alloc(env);
  const BarrierProblem *bp = args->problem;
  const DenseColumns *dc = args->dense;
  const BarrierRowCopy *rc = bp->rowcopy;
  const int32_t m = bp->rows;
  int32_t n = m;
  if (dc != nullptr && dc->mode == 2) {
    n = m + dc->nextra;
    g->denseextra = 1;
  }
  if (graph_arrays(a, g, n) != 0) return 1001;
  int32_t *mark = alloc_n<int32_t>(a, n, false);
  int32_t *buf = alloc_n<int32_t>(a, n, false);
  if (mark == nullptr || buf == nullptr || rc == nullptr) {
    zlvsys_free(a, &mark);
    zlvsys_free(a, &buf);
    return rc == nullptr ? 1003 : 1001;
  }
  // mark[r] == i says that r is already listed for row i, so the marks need no clearing between
  // rows. Row i marks itself to stay out of its own list.
  for (int32_t v = 0; v < n; ++v) mark[v] = -1;
  const int32_t *colmark = dc != nullptr ? dc->colmark : nullptr;
  // In a cone model every member column carries its cone's row pattern.
  int32_t *plen = nullptr;
  const int32_t **prow = nullptr;
  if (bp->ncones > 0 && barorder_link->socputil_colpatterns(env, bp, colmark, &plen, &prow) != 0) {
    zlvsys_free(a, &mark);
    zlvsys_free(a, &buf);
    return 1001;
  }
  uint64_t work = uint64_t(n);
  int st = 0;
  for (int32_t i = 0; i < m && st == 0; ++i) {
    mark[i] = i;
    int32_t lo = i, hi = i, count = 0;
    for (int64_t e = rc->rowbeg[i]; e < rc->rowbeg[i + 1]; ++e) {
      // Row i is already linked to all other rows, so further columns can add nothing.
      if (count >= m - 1) break;
      const int32_t c = rc->rowcol[e];
      if (colmark != nullptr && colmark[c] != 0) continue;
      const int32_t *rows = prow != nullptr ? prow[c] : bp->rowind + bp->colbeg[c];
      const int64_t b = 0, end = prow != nullptr ? plen[c] : bp->colend[c] - bp->colbeg[c];
      ++work;
      if (end <= b) continue;
      // If hi - lo equals count, the range holds just row i and rows already listed. With i = 4
      // and rows 3 and 5 listed, 5 - 3 = 2, and a column within 3 to 5 brings nothing new. Only a
      // column's first and last rows are tested, so its rows must be ascending.
      if (hi - lo == count && rows[b] >= lo && rows[end - 1] <= hi) continue;
      for (int64_t p = b; p < end; ++p) {
        const int32_t r = rows[p];
        if (mark[r] != i) {
          mark[r] = i;
          buf[count++] = r;
          if (r < lo) lo = r;
          if (r > hi) hi = r;
        }
      }
      work += uint64_t(end - b);
    }
    if (g->denseextra) {
      // Appended after the scan, because the tests on count, lo and hi hold for row numbers alone.
      for (int64_t e = dc->drowbeg[i]; e < dc->drowbeg[i + 1]; ++e) buf[count++] = m + dc->drowcol[e];
    }
    g->lengths[i] = count;
    g->total += count;
    if (count > 0) st = barorder_copy_list(env, &g->lists[i], buf, count);
  }
  if (st == 0 && g->denseextra) {
    // An extra vertex lists the column's own rows, not a cone member's cone
    // pattern: the rows link back to it through the dense row pattern,
    // which holds the own entries, so the graph stays symmetric.
    for (int32_t k = 0; k < dc->nextra && st == 0; ++k) {
      const int32_t c = dc->extracols[k];
      const int32_t cnt = int32_t(bp->colend[c] - bp->colbeg[c]);
      g->lengths[m + k] = cnt;
      g->total += cnt;
      if (cnt > 0) st = barorder_copy_list(env, &g->lists[m + k], bp->rowind + bp->colbeg[c], cnt);
    }
  }
  detclock_charge(barinit_clock(env), work);
  zlvsys_free(a, &mark);
  zlvsys_free(a, &buf);
  if (prow != nullptr) barorder_link->socputil_colpatterns_free(env, &plen, &prow);
  return st;
}

// node gives the column of vertex i and map takes a row to its vertex; results outside 0 to n - 1
// are dropped. A list comes from the vertex's own column, so a link shows at both ends only if
// both entries are stored.
int build_q(ZLVENV *env, const QGraphArgs *q, OrderGraph *g) {
  Allocator *a = barinit_alloc(env);
  const int32_t n = q->n;
  if (graph_arrays(a, g, n) != 0) return 1001;
  int32_t *mark = alloc_n<int32_t>(a, n, false);
  int32_t *buf = alloc_n<int32_t>(a, n, false);
  int st = mark && buf ? 0 : 1001;
  if (st == 0)
    for (int32_t v = 0; v < n; ++v) mark[v] = -1;
  uint64_t work = 0;
  for (int32_t i = 0; i < n && st == 0; ++i) {
    mark[i] = i;
    int32_t count = 0;
    const int32_t c = q->node[i];
    for (int64_t p = q->beg[c]; p < q->beg[c] + q->cnt[c]; ++p) {
      const int32_t v = q->map[q->rowind[p]];
      if (v < 0 || v >= n) continue;
      if (mark[v] != i) {
        mark[v] = i;
        buf[count++] = v;
      }
    }
    work += uint64_t(q->cnt[c]) + 1;
    g->lengths[i] = count;
    g->total += count;
    if (count > 0) st = barorder_copy_list(env, &g->lists[i], buf, count);
  }
  detclock_charge(barinit_clock(env), work);
  zlvsys_free(a, &mark);
  zlvsys_free(a, &buf);
  return st;
}

// Moves the entry at i to work[i] in place, each swap settling one entry. With perm 2, 0, 1 work
// is 1, 2, 0, and a, b, c becomes c, a, b. work is used up and ends as the identity.
void cycle_walk(int32_t n, int32_t *work, double *v1, char *v2) {
  for (int32_t i = 0; i < n; ++i) {
    while (work[i] != i) {
      const int32_t d = work[i];
      if (v1 != nullptr) {
        const double t = v1[i];
        v1[i] = v1[d];
        v1[d] = t;
      }
      if (v2 != nullptr) {
        const char t = v2[i];
        v2[i] = v2[d];
        v2[d] = t;
      }
      work[i] = work[d];
      work[d] = d;
    }
  }
}

}  // namespace

int barorder_copy_list(ZLVENV *env, int32_t **out, const int32_t *list, int32_t count) {
  *out = alloc_n<int32_t>(barinit_alloc(env), count, false);
  if (*out == nullptr) return 1001;
  if (count > 0) std::memcpy(*out, list, size_t(count) * sizeof(int32_t));
  return 0;
}

// Weights are freed only through the graph that owns them. The closing reset leaves nothing for a
// second call to free.
void barorder_free_graph(ZLVENV *env, OrderGraph *g) {
  if (g == nullptr) return;
  Allocator *a = barinit_alloc(env);
  if (g->flags & 1) zlvsys_free(a, &g->weights);
  if (g->lists != nullptr)
    for (int32_t v = 0; v < g->n; ++v) zlvsys_free(a, &g->lists[v]);
  zlvsys_free(a, &g->lengths);
  zlvsys_free(a, &g->lists);
  *g = OrderGraph{};
}

// A kind other than 'b' or 'q' gives 1003. On failure the graph is emptied, so the caller has
// nothing to free.
int barorder_build_graph(ZLVENV *env, const OrderArgs *args, int kind, OrderGraph *graph) {
  *graph = OrderGraph{};
  int st;
  if (kind == 'b')
    st = build_aat(env, args, graph);
  else if (kind == 'q')
    st = build_q(env, args->q, graph);
  else
    st = 1003;
  if (st != 0) barorder_free_graph(env, graph);
  return st;
}

// Copies are needed because barorder_run frees the graph it is given. The weights are shared
// without the owner flag, so g must outlive the copy.
int barorder_copy_graph(ZLVENV *env, OrderGraph *copy, const OrderGraph *g) {
  Allocator *a = barinit_alloc(env);
  *copy = OrderGraph{};
  copy->n = g->n;
  copy->total = g->total;
  copy->denseextra = g->denseextra;
  copy->weights = g->weights;
  copy->lengths = alloc_n<int32_t>(a, int64_t(g->n) + 1, true);
  copy->lists = alloc_n<int32_t *>(a, g->n, true);
  int st = copy->lengths && copy->lists ? 0 : 1001;
  for (int32_t v = 0; v < g->n && st == 0; ++v) {
    copy->lengths[v] = g->lengths[v];
    if (g->lists[v] != nullptr && g->lengths[v] > 0)
      st = barorder_copy_list(env, &copy->lists[v], g->lists[v], g->lengths[v]);
  }
  if (st != 0) barorder_free_graph(env, copy);
  return st;
}

// perm[k] is the old number of the row that moves to position k. The row copy is not touched and
// keeps the old numbering.
void barorder_permute(ZLVENV *env, BarrierProblem *bp, const int32_t *perm, int32_t *work) {
  DetClock *clk = barinit_clock(env);
  const int32_t m = bp->rows;
  for (int32_t k = 0; k < m; ++k) work[perm[k]] = k;
  for (int32_t j = 0; j < bp->ncols; ++j) {
    for (int64_t p = bp->colbeg[j]; p < bp->colend[j]; ++p) bp->rowind[p] = work[bp->rowind[p]];
    // build_aat relies on ascending rows within a column, and renumbering breaks that order.
    sort_int_dbl_asc(bp->colend[j] - bp->colbeg[j], bp->rowind + bp->colbeg[j],
                     bp->colval + bp->colbeg[j], clk);
  }
  // Comes after the renumbering because cycle_walk consumes work.
  cycle_walk(m, work, bp->rhs, bp->sense);
  detclock_charge(clk, uint64_t(bp->nnz) + 3 * uint64_t(m));
}

// Afterwards vec[k] holds the former vec[perm[k]], the same move that barorder_permute makes for
// rhs. A null vec is ignored.
void barorder_invperm(int32_t n, const int32_t *perm, double *vec, int32_t *work, DetClock *clk) {
  if (vec == nullptr) return;
  for (int32_t k = 0; k < n; ++k) work[perm[k]] = k;
  cycle_walk(n, work, vec, nullptr);
  if (clk != nullptr) detclock_charge(clk, 2 * uint64_t(n));
}

// Builds the row-wise pattern of the extra columns by counting sort: count per position, turn
// counts into starts, then fill. Taking the columns in order keeps each row's entries ascending in
// k.
void barsymbo_dense_pattern(ZLVENV *env, BarrierProblem *bp, DenseColumns *dc,
                            const int32_t *iperm) {
  const int32_t m = bp->rows;
  const int64_t g = int64_t(m) + dc->nextra;
  int64_t *beg = dc->drowbeg;
  for (int64_t p = 0; p <= g; ++p) beg[p] = 0;
  for (int32_t k = 0; k < dc->nextra; ++k) {
    const int32_t c = dc->extracols[k];
    for (int64_t p = bp->colbeg[c]; p < bp->colend[c]; ++p) ++beg[iperm[bp->rowind[p]]];
  }
  int64_t sum = 0;
  for (int64_t p = 0; p < g; ++p) {
    const int64_t c = beg[p];
    beg[p] = sum;
    sum += c;
  }
  beg[g] = sum;
  for (int32_t k = 0; k < dc->nextra; ++k) {
    const int32_t c = dc->extracols[k];
    for (int64_t p = bp->colbeg[c]; p < bp->colend[c]; ++p) {
      const int32_t pos = iperm[bp->rowind[p]];
      const int64_t at = beg[pos]++;
      dc->drowcol[at] = k;
      dc->drowval[at] = bp->colval[p];
    }
  }
  // The fill moved each start to the next row's start, so a shift by one restores them. Counts 2,
  // 0, 1 give starts 0, 2, 2; the fill leaves 2, 2, 3, and the shift gives 0, 2, 2 with end 3.
  for (int64_t p = g; p > 0; --p) beg[p] = beg[p - 1];
  beg[0] = 0;
  beg[g] = sum;
  detclock_charge(barinit_clock(env), uint64_t(2 * sum + g));
}

// Orders one graph and offers the result to the shared best. A graph passed in is freed here, and
// without one the method builds its own. bestops and bestseed must hold starting values.
int barorder_run(ZLVENV *env, ZLVENV *printenv, const OrderArgs *args, int method, int kind,
                 int print, uint64_t seed, TimerRecord *timer, int32_t *bestperm,
                 int64_t *lowercount, int64_t *bestops, uint64_t *bestseed, int32_t *bestmethod,
                 OrderGraph *given, pthread_mutex_t *lock) {
  Allocator *a = barinit_alloc(env);
  OrderGraph local{};
  OrderGraph *g = given;
  if (g == nullptr) {
    g = &local;
    const int st = barorder_build_graph(env, args, kind, g);
    if (st != 0) return st;
  }
  const int32_t n = g->n;
  int32_t *levels = alloc_n<int32_t>(a, n, true);
  int32_t *perm = alloc_n<int32_t>(a, n, false);
  int st = levels && perm ? 0 : 1001;
  if (st == 0) {
    // The total counts each link from both ends, so half of it plus the diagonal is the lower
    // triangle: a total of 6 on 4 vertices gives 7.
    if (lowercount != nullptr) *lowercount = int64_t(g->total * 0.5 + n);
    if (print && zlvparams_int_or(printenv, ZLV_PARAM_BARDISPLAY, 1) > 0) {
      ZLVCHNL *ch = env_results_channel(printenv);
      message_printf(printenv, ch, "Number of nonzeros in lower triangle of %s = %.0f\n",
                     kind == 'b' ? "A*A'" : "Q", g->total * 0.5);
      message_flush_channel(ch);
    }
    int64_t lnz = 0, ops = 0;
    st = edorder_order(env, n, g->lengths, g->lists, g->weights, method, levels, int64_t(seed),
                       perm, &lnz, &ops, timer, g->denseextra);
    if (st == 0) {
      if (lock != nullptr) pthread_mutex_lock(lock);
      // A tie goes to the smaller seed, so the winner does not depend on which worker finishes
      // first.
      if (ops < *bestops || (ops == *bestops && seed < *bestseed)) {
        std::memcpy(bestperm, perm, size_t(n) * sizeof(int32_t));
        *bestops = ops;
        *bestseed = seed;
        *bestmethod = method;
      }
      if (lock != nullptr) pthread_mutex_unlock(lock);
    }
  }
  zlvsys_free(a, &levels);
  zlvsys_free(a, &perm);
  barorder_free_graph(env, g);
  return st;
}

namespace {

// counter is not reset between batches; it keeps growing and batch_barrier compares it with rising
// targets.
struct OrderShared {
  MtCondMutex cm;  // the mutex and its condition variable
  int32_t counter = 0;
  int32_t stop = 0;
  uint64_t tickmax = 0;
};

// perm, bestops, bestseed and bestmethod point to one result shared by the team and change under
// the mutex. batchbest is the worker's own copy of bestops from the start of the batch.
struct OrderWorker {
  ZLVENV *env;
  ZLVENV *parent;
  const OrderArgs *args;
  uint64_t *tickmax;
  int32_t threads;
  int32_t kind;
  uint64_t seedbase;
  TimerRecord *timer;
  int32_t *perm;
  int64_t lower;
  int64_t batchbest;
  int32_t *counter;
  int32_t *stop;
  int64_t *bestops;
  uint64_t *bestseed;
  int32_t *bestmethod;
  int32_t firstmethod;
  const OrderGraph *master;
  int32_t index;
  OrderShared *lock;
};

// Waits at a barrier of the batch: the counter reaches target.
void batch_barrier(OrderWorker *w, int32_t target, const DetClock *clk, bool snapshot) {
  // With T = 2 the targets are 2, 4, 6, 8, two barriers per batch. The last to arrive wakes the
  // others, and the loop copes with early wake-ups.
  OrderShared *sh = w->lock;
  pthread_mutex_lock(&sh->cm.mutex);
  if (clk != nullptr && clk->count > sh->tickmax) sh->tickmax = clk->count;
  if (snapshot) w->batchbest = *w->bestops;  // before anyone starts the next batch
  if (++sh->counter >= target)
    pthread_cond_broadcast(&sh->cm.cond);
  else
    while (sh->counter < target) pthread_cond_wait(&sh->cm.cond, &sh->cm.mutex);
  pthread_mutex_unlock(&sh->cm.mutex);
}

}  // namespace

void barorder_worker(MtThread *member, void *arg) {
  auto *w = static_cast<OrderWorker *>(arg);
  ZLVENV *env = w->env;
  DetState *ds = env->det;
  DetClock *prev = ds != nullptr ? ds->current : nullptr;
  DetClock *own = mt_thread_clock(member);
  // Charges go to this thread's own clock during the retries; the former one is put back at the
  // end.
  if (ds != nullptr && own != nullptr) ds->current = own;
  const DetClock *clk = ds != nullptr ? ds->current : nullptr;
  const int32_t T = w->threads;
  int32_t failed = 0;
  for (int32_t b = 0;; ++b) {
    const int method = b == 0 ? w->firstmethod : 3;
    // No seed repeats across workers or batches. With T = 2 and base 0, batch 0 uses 1 and 2 and
    // batch 1 uses 3 and 4; from T = 3 on the numbering starts at the base.
    const uint64_t seed = w->seedbase + uint64_t(b) * uint64_t(T) + uint64_t(w->index) + (T < 3 ? 1 : 0);
    OrderGraph copy{};
    int rc = 0;
    // A retry that runs out of memory stops the retries as any failed one
    // does; the batch barriers are still passed.
    try {
      if (w->master != nullptr && barorder_copy_graph(env, &copy, w->master) != 0) rc = 1001;
      if (rc == 0)
        rc = barorder_run(env, w->parent, w->args, method, w->kind, 0, seed, w->timer, w->perm, nullptr,
                          w->bestops, w->bestseed, w->bestmethod, w->master != nullptr ? &copy : nullptr,
                          &w->lock->cm.mutex);
    } catch (const std::bad_alloc &) {
      rc = 1001;
    }
    // Once this opens, all orders of the batch are in, so the workers compare the same numbers
    // below and reach the same verdict.
    batch_barrier(w, T * (2 * b + 1), clk, false);
    pthread_mutex_lock(&w->lock->cm.mutex);
    // A batch counts as failed unless it saves at least a tenth: from 1000, a new best of 950
    // fails and 880 does not.
    const bool fail = 0.9 * double(w->batchbest) < double(*w->bestops);
    if (rc != 0) *w->stop = 1;
    // More operations per nonzero earn more patience: a ratio of 2500 gives 2, and 5 is the cap.
    // lower must be positive, which barorder_choose checks.
    const int32_t x = std::min<int32_t>(5, int32_t(double(int64_t(w->batchbest / w->lower)) / 1000.0));
    if (fail) ++failed;
    // A batch makes T attempts at once, so x / T is rounded up: x = 5 and T = 2 stop at the third
    // failed batch. With x = 0 the first batch is the last.
    if (failed >= (T - 1 + x) / T || (b == 0 && fail)) *w->stop = 1;
    pthread_mutex_unlock(&w->lock->cm.mutex);
    batch_barrier(w, T * (2 * b + 2), clk, true);
    pthread_mutex_lock(&w->lock->cm.mutex);
    // Read after the second barrier, when stop is settled for this batch, so the team leaves
    // together. A worker leaving alone would keep the others waiting for a full count.
    const bool leave = *w->stop != 0;
    pthread_mutex_unlock(&w->lock->cm.mutex);
    if (leave) break;
  }
  pthread_mutex_lock(&w->lock->cm.mutex);
  if (clk != nullptr && clk->count > w->lock->tickmax) w->lock->tickmax = clk->count;
  pthread_mutex_unlock(&w->lock->cm.mutex);
  if (ds != nullptr) ds->current = prev;
}

namespace {

// Nested-dissection retries on T workers with child environments; the
// first order stands when the team cannot take the workers.
int parallel_retries(ZLVENV *env, const OrderArgs *args, int kind, int32_t T, uint64_t seedbase,
                     TimerRecord *timer, int32_t *perm, int64_t lower, int64_t *bestops,
                     uint64_t *bestseed, int32_t *bestmethod, const OrderGraph *master) {
  Allocator *a = barinit_alloc(env);
  auto *workers = static_cast<OrderWorker *>(zlvsys_calloc(a, size_t(T), sizeof(OrderWorker)));
  auto *tasks = static_cast<MtTask *>(zlvsys_calloc(a, size_t(T), sizeof(MtTask)));
  auto *sh = static_cast<OrderShared *>(zlvsys_calloc(a, 1, sizeof(OrderShared)));
  int st = workers && tasks && sh ? 0 : 1001;
  bool locks = false;
  if (st == 0) {
    st = mt_condmutex_init(&sh->cm);
    locks = st == 0;
  }
  int32_t made = 0;
  for (int32_t k = 0; k < T && st == 0; ++k) {
    OrderWorker &w = workers[k];
    w.env = env_clone(env, k == 0 ? 1 : 0, 1, 0, &st);
    if (st != 0 || w.env == nullptr) {
      if (st == 0) st = 1001;
      break;
    }
    // Only environments that were made are unlinked if a later clone fails.
    ++made;
    w.parent = env;
    w.args = args;
    w.threads = T;
    w.kind = kind;
    w.seedbase = seedbase;
    w.timer = k == 0 ? timer : nullptr;
    w.perm = perm;
    w.lower = lower;
    w.batchbest = *bestops;
    w.counter = &sh->counter;
    w.stop = &sh->stop;
    w.bestops = bestops;
    w.bestseed = bestseed;
    w.bestmethod = bestmethod;
    // In a team of four or more the last worker tries method 2 in the first batch; the others use
    // method 3.
    w.firstmethod = (T > 3 && k == T - 1) ? 2 : 3;
    w.master = master;
    w.index = k;
    w.lock = sh;
    tasks[k] = MtTask{barorder_worker, &w};
  }
  if (st == 0) {
    DetState *ds = env->det;
    DetClock *saved = ds != nullptr ? ds->current : nullptr;
    if (par_take_idle_threads_ticked(env, uint32_t(T), tasks) != 0) {
      // The team cannot take the workers: the first order stands.
    }
    if (ds != nullptr) ds->current = saved;
    DetClock *clk = barinit_clock(env);
    // The workers run side by side, so the caller's clock moves up to the furthest one's count,
    // not to their sum.
    if (sh->tickmax > clk->count && sh->tickmax != kDetUnlimited) clk->count = sh->tickmax;
  }
  for (int32_t k = 0; k < made; ++k) env_unlink_child(env, &workers[k].env);
  if (locks) mt_condmutex_destroy(&sh->cm);
  zlvsys_free(a, &workers);
  zlvsys_free(a, &tasks);
  zlvsys_free(a, &sh);
  return st;
}

}  // namespace

// The status comes from the graph build, the first run or the setup of the workers. A failed retry
// merely ends the retries, and the best order so far stays in perm.
int barorder_choose(ZLVENV *env, int32_t *perm, int32_t param, int kind, const OrderArgs *args) {
  TimerRecord timer;
  zeit_timer_start(env, &timer);
  const uint64_t seedbase = uint64_t(zlvparams_int_or(env, ZLV_PARAM_RANDOMSEED, 0));
  int64_t bestops = INT64_MAX;
  uint64_t bestseed = 2100000000;
  int32_t bestmethod = 0;
  int64_t lower = 0;
  OrderGraph master{};
  bool have_master = false, retries_barred = false;
  OrderGraph early{};
  bool have_early = false;
  int status = 0;
  DetClock *clk = barinit_clock(env);
  // Building the graph ahead of the first run lets its cost be measured on the clock.
  if (zlvparams_int_or(env, ZLV_PARAM_MEMORYEMPHASIS, 0) == 0 && zlvparams_int_or(env, 3040, 1) != 0 &&
      kind == 'b') {
    const uint64_t before = clk->count;
    status = barorder_build_graph(env, args, kind, &early);
    if (status == 0) {
      have_early = true;
      if (clk->count - before >= 1000000000ull && param == 0) {
        // Expensive to build: kept as master (owning the weights) for every
        // later run; the first run takes a copy. When no copy can be made
        // the first run builds its own graph and no retries follow.
        master = early;
        // master owns the arrays now; clearing early keeps them from being freed twice.
        early = OrderGraph{};
        have_master = true;
        have_early = barorder_copy_graph(env, &early, &master) == 0;
        retries_barred = !have_early;
      }
    }
  }
  if (status == 0) {
    status = barorder_run(env, env, args, param != 0 ? param : 1, kind, 1, seedbase, &timer, perm,
                          &lower, &bestops, &bestseed, &bestmethod, have_early ? &early : nullptr, nullptr);
    have_early = false;  // consumed by the run
  }
  // One further run with a fresh copy of the master graph when there is one.
  auto run = [&](int method, uint64_t seed) {
    OrderGraph copy{};
    if (have_master) {
      if (barorder_copy_graph(env, &copy, &master) != 0) return 1001;
    }
    return barorder_run(env, env, args, method, kind, 0, seed, &timer, perm, nullptr, &bestops,
                        &bestseed, &bestmethod, have_master ? &copy : nullptr, nullptr);
  };
  if (status == 0 && param == 0 && !retries_barred && lower > 0) {
    // Operations per nonzero of the lower triangle. With 5000000 operations and 8000 nonzeros the
    // ratio is 625, above the default threshold of 500, so retries follow.
    const int64_t ratio = bestops / lower;
    const int64_t x = zlvparams_long_or(env, 3039, 500);
    const int64_t tparam = zlvparams_int_or(env, 3022, 0);
    // A nonzero parameter sets the worker count up to a cap; otherwise at most two are used.
    const int32_t T = tparam != 0 ? int32_t(std::min<int64_t>(tparam, 2100000000))
                                  : std::min<int32_t>(par_threads_wanted(env), 2);
    if (ratio > std::llabs(x) && T > 1) {
      status = parallel_retries(env, args, kind, T, seedbase, &timer, perm, lower, &bestops, &bestseed,
                                &bestmethod, have_master ? &master : nullptr);
    } else if (ratio > std::llabs(x)) {
      // Nested-dissection retries with fresh seeds, one after another.
      int failed = 0;
      for (uint64_t t = 0;; ++t) {
        const int64_t before = bestops;
        const int rc = run(3, seedbase + t + 1);
        if (rc != 0) break;
        // The same test as in barorder_worker, for one attempt at a time: a failed first attempt
        // ends the loop, later failures end it once they reach limit.
        const bool fail = 0.9 * double(before) < double(bestops);
        const int limit = std::min<int>(5, int(double(int64_t(before / lower)) / 1000.0));
        if (fail) ++failed;
        if ((fail && t == 0) || failed >= limit) break;
      }
    } else if (x < 0) {
      // A negative parameter asks for one try each of methods 2 and 3 when the ratio stays within
      // the threshold, both with the first run's seed.
      if (run(2, seedbase) == 0) run(3, seedbase);
    }
  }
  const int display = zlvparams_int_or(env, ZLV_PARAM_BARDISPLAY, 1);
  ZLVCHNL *ch = env_results_channel(env);
  if (display > 0 && status == 0)
    message_printf(env, ch, "%s",
                   bestmethod == 1   ? "Using Approximate Minimum Degree ordering\n"
                   : bestmethod == 2 ? "Using Approximate Minimum Fill ordering\n"
                                     : "Using Nested Dissection ordering\n");
  if (have_early) barorder_free_graph(env, &early);
  // Released after the last run, because the copies borrow its weights.
  if (have_master) barorder_free_graph(env, &master);
  zeit_timer_stop(env, &timer);
  if (display > 0) {
    const char *name = param == 0   ? "automatic"
                       : param == 1 ? "approximate-min-degree"
                       : param == 2 ? "approximate-min-fill"
                                    : "nested dissection";
    message_printf(env, ch, "Total time for %s", name);
    zeit_print_elapsed(env, ch, " ordering = ", &timer, -1, nullptr);
  }
  return status;
}

// The permutation goes to factor->perm. An empty problem returns zero and leaves it as it was.
int barorder_order(ZLVENV *env, BarrierProblem *problem, SparseFactor *factor, DenseColumns *dense) {
  if (problem == nullptr || problem->rows <= 0) return 0;
  OrderArgs args;
  args.problem = problem;
  args.factor = factor;
  args.dense = dense;
  return barorder_choose(env, factor->perm, zlvparams_int_or(env, ZLV_PARAM_BARORDER, 0), 'b',
                         &args);
}

int barorder_order_q(ZLVENV *env, int32_t n, const int32_t *node, const int64_t *beg,
                     const int32_t *cnt, const int32_t *rowind, const int32_t *map, int32_t *perm) {
  if (n <= 0) return 0;
  QGraphArgs q{n, node, beg, cnt, rowind, map};
  OrderArgs args;
  args.q = &q;
  return barorder_choose(env, perm, zlvparams_int_or(env, ZLV_PARAM_BARORDER, 0), 'q', &args);
}
