// Engine set-up (panels, update lists, subtree costs, task table, per-worker
// areas) and the factorisation driver.
#include "zelvo/barrier/edinit.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "zelvo/barrier/baradat.h"
#include "zelvo/barrier/barinit.h"
#include "zelvo/barrier/barooc.h"
#include "zelvo/barrier/edfactor.h"
#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/par.h"
#include "zelvo/runtime/zlvblas.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

// pthread_spinlock_t is a volatile int on this platform, so the qualifier is cast away to obtain a
// plain pointer for the allocator. Only the local copy is handed over, which is why the caller's
// slot has to be cleared by hand.
void free_spin(Allocator *a, pthread_spinlock_t **sp) {
  void *p = const_cast<int *>(*sp);
  zlvsys_free(a, &p);
  *sp = nullptr;
}

// Releases only the clocks; the record array itself stays with the caller, which frees it
// afterwards.
void free_records(ZLVENV *env, CholeskyEngine *rec, int32_t n) {
  for (int32_t k = 0; k < n; ++k) detmt_clock_free(env, &rec[k].clock);
}

// One block holds the product areas of the whole team, and replicate cuts it into slices of
// kProdWork doubles. The division test keeps workers * kProdWork within 32 bits (1810 otherwise).
// The old block goes before the new one is taken, so its contents are lost and slices handed out
// earlier are stale until replicate runs again.
int ensure_prodwork(ZLVENV *env, CholeskyEngine *e0, int32_t workers) {
  Allocator *a = barinit_alloc(env);
  if (2147483647 / workers < kProdWork) return 1810;
  zlvsys_free(a, &e0->prodwork);
  e0->prodwork = static_cast<double *>(
      zlvsys_aligned_malloc(a, 32, size_t(workers) * kProdWork * sizeof(double)));
  return e0->prodwork != nullptr ? 0 : 1001;
}

// Per-worker slices, tick counters and work partitions (first and later
// set-ups alike).
int replicate(ZLVENV *env, CholeskyEngine *rec, SparseFactor *f, BarrierProblem *bp) {
  // Record 0 is the template: it must be complete before this runs, since the others take a copy
  // of it and then get their own slices. Its prodwork stays the base of the block, the pointer
  // that edinit_factor_free releases.
  const int32_t W = rec[0].workers;
  double *prod = rec[0].prodwork;
  for (int32_t k = 0; k < W; ++k) {
    if (k > 0) {
      // The copy would overwrite the worker's clock with that of record 0. Keeping the pointer
      // leaves each record with its own clock, so free_records releases each one once.
      DetClock *own = rec[k].clock;
      rec[k] = rec[0];
      rec[k].clock = own;
    }
    rec[k].index = k;
    rec[k].status = 0;
    rec[k].posmap = f->posspace + int64_t(k) * f->order;
    rec[k].idxmap = f->idxspace + int64_t(k) * (int64_t(f->order) + 1);
    rec[k].work = f->workspace + int64_t(k) * f->worksize;
    rec[k].prodwork = prod + int64_t(k) * kProdWork;
    rec[k].worksize = f->worksize;
    // The cone plan's area of this worker (a plan sized for fewer workers
    // leaves the rest without one: they assemble without dense products).
    const ConePlan *cp = f->coneplan;
    rec[k].conework =
        cp != nullptr && cp->area != nullptr && k < cp->areaworkers ? cp->area + int64_t(k) * cp->arealen : nullptr;
    // Clocks carried over from an earlier set-up are reused; only records new to the team get one.
    if (rec[k].clock == nullptr) {
      rec[k].clock = detmt_clock_create(env, nullptr);
      if (rec[k].clock == nullptr) return 1001;
    }
  }
  rec[0].prodwork = prod;
  if (bp != nullptr) {
    // Columns by nonzeros; rows by the row copy's lengths while it holds
    // its values (row-wise products), else evenly.
    const BarrierRowCopy *rc = bp->rowcopy;
    const bool byrows = rc != nullptr && rc->rowval != nullptr;
    int64_t rgiven = 0;
    int32_t i = 0;
    int64_t given = 0;
    int32_t j = 0;
    for (int32_t k = 0; k < W; ++k) {
      // The share is taken anew from what is left, so one heavy column does not starve the later
      // workers. With 100 nonzeros and 4 workers the first aims at 25; if its last column brings
      // it to 31, the second aims at 69 / 3 = 23. The column that crosses the share stays with the
      // worker that reached it.
      const int64_t left = bp->nnz - given;
      const int64_t share = left / (W - k);
      rec[k].colfirst = j;
      int64_t run = given;
      while (j < bp->ncols) {
        run += bp->colcnt[j];
        ++j;
        if (run > given + share) break;
      }
      // The last range is closed at ncols whatever the counts gave, so the ranges cover all
      // columns without a gap.
      if (k == W - 1) j = bp->ncols;
      rec[k].colend = j;
      given = run;
      if (byrows) {
        const int64_t rshare = (rc->rowbeg[bp->rows] - rgiven) / (W - k);
        rec[k].rowfirst = i;
        int64_t rrun = rgiven;
        while (i < bp->rows) {
          rrun += rc->rowbeg[i + 1] - rc->rowbeg[i];
          ++i;
          if (rrun > rgiven + rshare) break;
        }
        if (k == W - 1) i = bp->rows;
        rec[k].rowend = i;
        rgiven = rrun;
      } else {
        // Rounding up to q + 1 rows covers every row, and the clamp makes late ranges short or
        // empty. For 8 rows and 4 workers q is 2, and the ranges are 0..3, 3..6, 6..8 and 8..8,
        // ends excluded.
        const int32_t q = bp->rows / W;
        rec[k].rowfirst = std::min(k * (q + 1), bp->rows);
        rec[k].rowend = std::min((k + 1) * (q + 1), bp->rows);
      }
    }
  }
  // Work positions from order up to baserows lie beyond the factored rows and start at zero for
  // each worker, so worksize must be at least baserows.
  for (int32_t k = 0; k < W; ++k) {
    for (int64_t i = f->order; i < f->baserows; ++i) rec[k].work[i] = 0.0;
    zeit_timer_start(env, &rec[k].setuptimer);
    zeit_timer_start(env, &rec[k].itertimer);
  }
  return 0;
}

// Fills record 0 step by step and lets replicate spread it at the end. An error return leaves the
// finished parts in the record, and edinit_factor_setup then releases them through
// edinit_factor_free.
int first_setup(ZLVENV *env, BarrierProblem *bp, SparseFactor *f, DenseColumns *dense,
                int32_t W, CholeskyEngine *rec) {
  Allocator *a = barinit_alloc(env);
  DetClock *clk = barinit_clock(env);
  CholeskyEngine &e = rec[0];
  const int32_t N = f->order;
  e.colrows = f->colrows;
  e.colcount = f->colcount;
  e.colstart = f->colstart;
  e.supermap = f->supermap;
  e.updbeg = f->updbeg;
  e.env = env;
  e.problem = bp;
  const int32_t ko = zlvparams_int_or(env, 3026, 0);
  // Zero or unset turns on both kernel bits (3), a negative value turns all off, and a positive
  // value is used as the mask itself. Bit value 2 is the one edinit_factor clears when the BLAS
  // library may not be called by several workers at once.
  e.kernelopts = ko == 0 ? 3 : ko < 0 ? 0 : ko;
  e.workers = W;
  e.teammin = kTeamMinWork;
  e.index = 0;
  e.mutex = static_cast<pthread_mutex_t *>(zlvsys_malloc(a, sizeof(pthread_mutex_t)));
  if (e.mutex == nullptr) return 1001;
  if (pthread_mutex_init(e.mutex, nullptr) != 0) {
    // Given back here because the general clean-up destroys the mutex it finds, and this one was
    // never initialised.
    zlvsys_free(a, &e.mutex);
    return 1234;
  }
  e.spin = static_cast<pthread_spinlock_t *>(zlvsys_malloc(a, sizeof(pthread_spinlock_t)));
  if (e.spin == nullptr) return 1001;
  if (pthread_spin_init(e.spin, PTHREAD_PROCESS_PRIVATE) != 0) {
    free_spin(a, &e.spin);
    return 1809;
  }
  const int32_t lm = zlvparams_int_or(env, 3041, 0);
  // A bit mask by lock number: a set bit selects the spin lock, a clear one the mutex. The value 4
  // makes only lock 2 spin, the one the forward solve uses for its task counter.
  e.lockmode = lm > 0 ? lm : 0;
  e.jobs = static_cast<MtTask *>(zlvsys_malloc(a, size_t(W) * sizeof(MtTask)));
  if (e.jobs == nullptr) return 1001;
  // The job arguments point into the record array, so a new array needs a new job table.
  for (int32_t k = 0; k < W; ++k) e.jobs[k] = MtTask{nullptr, &rec[k]};
  e.order = N;
  e.lnz = f->lnz;
  e.flops = f->flops;
  e.formflops = bp != nullptr ? baradat_total_work(bp, dense != nullptr ? dense->colmark : nullptr, clk) : 0.0;
  e.panelmap = f->panelmap;
  e.taskbeg = f->taskbeg;
  e.taskend = f->taskend;
  e.done = f->done;
  e.densefactor = dense != nullptr && dense->kind == 1 ? 1 : 0;
  // Panel width from the critical path of the elimination tree.
  double *path = static_cast<double *>(zlvsys_calloc(a, size_t(N) + 1, sizeof(double)));
  if (path == nullptr) return 1001;
  // Each column passes its longest path, plus 3 times its count, to its parent, the first row
  // below the diagonal; roots pass theirs to slot N. Parents have higher numbers than their
  // children, so path[j] is final when column j is reached.
  for (int32_t j = 0; j < N; ++j) {
    const int32_t c = f->colcount[j];
    const int32_t p = c > 1 ? f->colrows[j][1] : N;
    path[p] = std::max(path[p], 3.0 * c + path[j]);
  }
  const double M = path[N];
  zlvsys_free(a, &path);
  int64_t cand = 112;
  if (M > 0) {
    // Half the average parallelism per worker, rounded down to an even number. With 6e8 flops, a
    // path of 2e6 and 4 workers, t is 75, its half 37 and the candidate 36. More workers or a
    // longer path give narrower panels, down to the lower bound.
    const double t = std::floor(f->flops / M / W);
    cand = (int64_t(t) / 2) & ~int64_t(1);
  }
  // Where forming the matrix costs more than factoring it, panels may be as narrow as 2 columns;
  // otherwise they have at least 24, if the supernode is that wide.
  const int64_t lower = f->flops < e.formflops ? 2 : 24;
  e.panelwidth = int32_t(std::clamp<int64_t>(cand, lower, 112));
  const int32_t pw = e.panelwidth;
  // Panels: supernodes cut into pieces of at most the panel width.
  for (int32_t j = 0; j < N; ++j) f->panelmap[j] = f->supermap[j];
  // In both maps the first column of a group holds the last one, and the other columns hold the
  // first. A supernode 10..259 cut at width 112 gives 10..121, 122..233 and 234..259, so
  // panelmap[10] is 121 and panelmap[11] is 10. Supernodes that fit keep the entries copied above.
  for (int32_t s = 0; s < N;) {
    const int32_t l = f->supermap[s] >= s ? f->supermap[s] : s;
    if (l - s + 1 > pw) {
      for (int32_t b = s; b <= l; b += pw) {
        const int32_t be = std::min(b + pw - 1, l);
        f->panelmap[b] = be;
        for (int32_t c = b + 1; c <= be; ++c) f->panelmap[c] = b;
      }
    }
    s = l + 1;
  }
  // A first column maps to its last (not below c) and an inner column to its first (below c), so
  // the minimum is the panel's first column in both cases.
  auto first_of = [&](int32_t c) { return std::min(f->panelmap[c], c); };
  // Largest panel block.
  e.maxblock = 0;
  for (int32_t s = 0; s < N; s = f->panelmap[s] + 1) {
    const int64_t w = f->panelmap[s] - s + 1, c = f->colcount[s];
    int64_t cw = 0;
    if (__builtin_mul_overflow(c, w, &cw)) return 1810;
    // A panel stores a packed triangle and full rows under it. With w = 3 and c = 5 that is 15 - 3
    // = 12 values: 6 in the triangle and two rows of 3.
    e.maxblock = std::max(e.maxblock, cw - w * (w - 1) / 2);
  }
  // Update lists: each maximal run of a source panel's lower rows inside
  // one target panel names the source once for that target.
  for (int32_t j = 0; j <= N; ++j) f->updbeg[j] = 0;
  uint64_t work = uint64_t(N);
  // The first pass counts entries per target, one slot ahead, so that the running sum turns counts
  // into starts; the second places them. Sources are visited in column order, so each target's
  // list is sorted by source.
  for (int pass = 0; pass < 2; ++pass) {
    for (int32_t s = 0; s < N; s = f->panelmap[s] + 1) {
      const int32_t w = f->panelmap[s] - s + 1, c = f->colcount[s];
      const int32_t *R = f->colrows[s];
      for (int32_t p = w; p < c;) {
        const int32_t t = first_of(R[p]);
        const int32_t tl = f->panelmap[t] >= t ? f->panelmap[t] : t;
        if (pass == 0) {
          ++f->updbeg[t + 1];
        } else {
          // The start itself serves as the cursor. Counts 0, 2, 1 give starts 0, 0, 2, 3; after
          // the fill they read 0, 2, 3, 3, and the shift below restores 0, 0, 2, 3.
          const int64_t at = f->updbeg[t]++;
          f->updsrc[at] = s;
          // The position in the source's row list where the run begins. A reader such as
          // edfsolve_pull walks on from there until a row passes the target's last column.
          f->updpos[at] = p;
        }
        while (p < c && R[p] <= tl) ++p;
      }
      work += uint64_t(c);
    }
    if (pass == 0) {
      for (int32_t j = 0; j < N; ++j) f->updbeg[j + 1] += f->updbeg[j];
      const int64_t total = f->updbeg[N];
      zlvsys_free(a, &f->updsrc);
      zlvsys_free(a, &f->updpos);
      // At least one element is requested, because an allocation of zero bytes may return null and
      // would be taken for a failure.
      f->updsrc = static_cast<int32_t *>(zlvsys_malloc(a, size_t(total > 0 ? total : 1) * sizeof(int32_t)));
      f->updpos = static_cast<int32_t *>(zlvsys_malloc(a, size_t(total > 0 ? total : 1) * sizeof(int32_t)));
      if (f->updsrc == nullptr || f->updpos == nullptr) {
        zlvsys_free(a, &f->updsrc);
        zlvsys_free(a, &f->updpos);
        return 1001;
      }
    }
  }
  // The fill advanced each start to its end: shift back by one place.
  for (int32_t j = N; j > 0; --j) f->updbeg[j] = f->updbeg[j - 1];
  f->updbeg[0] = 0;
  e.updsrc = f->updsrc;
  e.updpos = f->updpos;
  // Subtree costs in a scratch array.
  // Rows past the factored positions (dependent rows moved to the end)
  // still get their work written; it is dropped.
  const int32_t span = bp != nullptr ? std::max(N, bp->rows) : N;
  double *cost = static_cast<double *>(zlvsys_calloc(a, size_t(span) + 1, sizeof(double)));
  if (cost == nullptr) return 1001;
  if (bp != nullptr) baradat_row_work(bp, cost, dense != nullptr ? dense->colmark : nullptr, clk);
  // Slot N is the root that collects the whole tree's cost, so it must not start with the work of
  // a dependent row.
  for (int32_t k = N; k <= span; ++k) cost[k] = 0.0;
  // First column of the supernode that holds the first row below this one, or N for a root.
  // Supernodes are used here rather than panels, so a cut supernode is still one node of the tree.
  auto parent_of = [&](int32_t s) {
    const int32_t l = f->supermap[s] >= s ? f->supermap[s] : s;
    const int32_t w = l - s + 1;
    if (f->colcount[s] <= w) return N;
    const int32_t r = f->colrows[s][w];
    return f->supermap[r] >= r ? r : f->supermap[r];
  };
  for (int32_t s = 0; s < N;) {
    const int32_t l = f->supermap[s] >= s ? f->supermap[s] : s;
    const double w = l - s + 1, c = f->colcount[s];
    // The triangle costs the sum of squares 1..w and the lower rows w * w each. For w = 2 and c =
    // 5 this is 5 + 12 = 17.
    cost[s] += (w + 1) * w * (2 * w + 1) / 6 + (c - w) * w * w;
    const int32_t *R = f->colrows[s];
    // Update work is charged to the column that receives it, falling with the rows left below. In
    // the same example the three lower rows are charged 12, 8 and 4.
    for (int32_t m = 0; m < int32_t(c - w); ++m) cost[R[int32_t(w) + m]] += (c - w - m) * 2 * w;
    s = l + 1;
  }
  // Ascending order finishes every child before its parent, so cost[s] ends as the cost of the
  // whole subtree and cost[N] as the total.
  for (int32_t s = 0; s < N;) {
    const int32_t l = f->supermap[s] >= s ? f->supermap[s] : s;
    double sum = 0;
    for (int32_t c = s; c <= l; ++c) sum += cost[c];
    cost[s] = sum;
    cost[parent_of(s)] += sum;
    s = l + 1;
  }
  // Read only after the sweep above, when all roots have added their subtrees.
  const double T = cost[N];
  // Task boundaries.
  int32_t *bnd = f->idxspace;  // worker 0's index map, order+1 entries
  // Borrowing the index map is possible because no worker uses it yet. The boundaries rise
  // strictly from 0 to at most N, so order + 1 entries are enough.
  int32_t nb = 0;
  bnd[nb++] = 0;
  if (T >= 5e6) {
    // A tenth of one worker's share, but at least 5e6, keeps tasks numerous enough to balance and
    // large enough to be worth handing out. A total of 8e8 with 4 workers gives 2e7.
    const double thr = std::max(T / W / 10, 5e6);
    for (int32_t s = 0; s < N;) {
      const int32_t l = f->supermap[s] >= s ? f->supermap[s] : s;
      const int32_t par = parent_of(s);
      // A supernode with a heavy subtree is split into one task per panel. A light one under a
      // heavy parent closes a task after itself, and a light one under a light parent adds no
      // boundary, so its columns run on into the same task.
      if (cost[s] >= thr) {
        for (int32_t b = s; b <= l; b = f->panelmap[b] + 1) bnd[nb++] = f->panelmap[b] + 1;
      } else if ((par == N ? T : cost[par]) >= thr) {
        bnd[nb++] = l + 1;
      }
      s = l + 1;
    }
  }
  // Closes the last task. If the total is under 5e6 this is the only boundary added, and the whole
  // factor is one task; an order of zero gives no task.
  if (bnd[nb - 1] != N) bnd[nb++] = N;
  zlvsys_free(a, &cost);
  e.ntasks = nb - 1;
  if (f->taskbeg != nullptr) {
    int32_t k = 0;
    // Tasks of several panels come first, single panels after them, each kind in column order. In
    // the forward solve a single panel waits for the done flags of its sources; this order means
    // that the shared counter has already handed those sources out, so the wait can end even when
    // one thread runs all jobs in turn.
    for (int pass = 0; pass < 2; ++pass)
      for (int32_t t = 0; t + 1 < nb; ++t) {
        const bool single = f->panelmap[bnd[t]] + 1 == bnd[t + 1];
        if ((pass == 0) == !single) {
          f->taskbeg[k] = bnd[t];
          f->taskend[k] = bnd[t + 1];
          ++k;
        }
      }
  }
  detclock_charge(clk, work);
  int st = ensure_prodwork(env, &e, W);
  if (st != 0) return st;
  if (f->ooc) {
    e.store = &f->oocstore;  // set first, so a failed open is cleaned up
    st = barooc_open(env, &e, &f->oocstore);
    if (st != 0) return st;
    // Out of core the products go by columns: the row copy keeps only
    // its pattern.
    if (bp != nullptr && bp->rowcopy != nullptr) {
      zlvsys_free(a, &bp->rowcopy->rowval);
      zlvsys_free(a, &bp->rowcopy->rowunit);
    }
  }
  return replicate(env, rec, f, bp);
}

// The factor's per-worker areas were sized for its worker count at
// creation; more workers take larger areas (without a task table the
// factorisation still runs on one thread).
int grow_worker_areas(ZLVENV *env, SparseFactor *f, int32_t workers) {
  // Areas only grow; a smaller team uses the first slices of the larger ones.
  if (workers <= f->areaworkers) return 0;
  Allocator *a = barinit_alloc(env);
  const int64_t b = f->order;
  uint64_t pb = 0, ib = 0, wb = 0;
  if (zlvsys_size_sum(&pb, 1, int64_t(workers) * b, sizeof(int32_t)) == 0 ||
      zlvsys_size_sum(&ib, 1, int64_t(workers) * (b + 1), sizeof(int32_t)) == 0 ||
      zlvsys_size_sum(&wb, 1, int64_t(workers) * f->worksize, sizeof(double)) == 0)
    return 1001;
  // All three new areas are obtained before an old one is released, so a failure leaves the
  // factor's areas and areaworkers consistent. Nothing is copied over, and the records' slice
  // pointers are stale until replicate sets them again.
  auto *pos = static_cast<int32_t *>(zlvsys_malloc(a, pb == 0 ? 1 : size_t(pb)));
  auto *idx = static_cast<int32_t *>(zlvsys_malloc(a, ib == 0 ? 1 : size_t(ib)));
  auto *work = static_cast<double *>(zlvsys_aligned_malloc(a, 32, wb == 0 ? 32 : size_t(wb)));
  if (pos == nullptr || idx == nullptr || work == nullptr) {
    zlvsys_free(a, &pos);
    zlvsys_free(a, &idx);
    zlvsys_free(a, &work);
    return 1001;
  }
  zlvsys_free(a, &f->posspace);
  zlvsys_free(a, &f->idxspace);
  zlvsys_free(a, &f->workspace);
  f->posspace = pos;
  f->idxspace = idx;
  f->workspace = work;
  f->areaworkers = workers;
  return 0;
}

}  // namespace

// Copes with an engine that is only partly set up, since the records start zeroed and the locks
// are tested before they are destroyed. Areas shared by the team are released through record 0
// only, and the clocks go before the array that holds their pointers.
void edinit_factor_free(ZLVENV *env, CholeskyEngine **slot) {
  if (slot == nullptr || *slot == nullptr) return;
  Allocator *a = barinit_alloc(env);
  CholeskyEngine *e = *slot;
  if (e->store != nullptr) barooc_close(e->store, nullptr);
  zlvsys_free(a, &e->prodwork);
  zlvsys_free(a, &e->jobs);
  if (e->spin != nullptr) {
    pthread_spin_destroy(e->spin);
    free_spin(a, &e->spin);
  }
  if (e->mutex != nullptr) {
    pthread_mutex_destroy(e->mutex);
    zlvsys_free(a, &e->mutex);
  }
  free_records(env, e, e->workers);
  zlvsys_free(a, slot);
}

// Creates the engine on the first call and resizes it on later ones. Worker counts below 1 count
// as 1. If a step fails, the engine is released and the code returned.
int edinit_factor_setup(ZLVENV *env, BarrierProblem *bp, SparseFactor *f, DenseColumns *dense,
                        int32_t workers) {
  Allocator *a = barinit_alloc(env);
  if (workers < 1) workers = 1;
  const int gst = grow_worker_areas(env, f, workers);
  if (gst != 0) {
    edinit_factor_free(env, &f->engine);
    return gst;
  }
  f->nthreads = workers;
  if (f->engine != nullptr) {
    // New worker count: records and job table resized, structure kept.
    CholeskyEngine *old = f->engine;
    // The old count is needed to decide which clocks survive, as the new records already follow
    // the new count.
    const int32_t oldw = old->workers;
    auto *rec = static_cast<CholeskyEngine *>(zlvsys_calloc(a, size_t(workers), sizeof(CholeskyEngine)));
    MtTask *jobs = static_cast<MtTask *>(zlvsys_malloc(a, size_t(workers) * sizeof(MtTask)));
    if (rec == nullptr || jobs == nullptr) {
      zlvsys_free(a, &rec);
      zlvsys_free(a, &jobs);
      edinit_factor_free(env, &f->engine);
      return 1001;
    }
    // Ownership of the locks, lists and store moves with this shallow copy, so the old array is
    // later freed as bare memory and not through edinit_factor_free.
    rec[0] = old[0];
    // Going from 2 to 4 workers leaves records 2 and 3 without a clock, and replicate creates
    // them. Going from 4 to 2 keeps clocks 0 and 1, and the next loop frees the other two.
    for (int32_t k = 1; k < workers; ++k) rec[k].clock = k < oldw ? old[k].clock : nullptr;
    for (int32_t k = workers; k < oldw; ++k) detmt_clock_free(env, &old[k].clock);
    zlvsys_free(a, &rec[0].jobs);
    rec[0].jobs = jobs;
    zlvsys_free(a, &old);
    f->engine = rec;
    rec[0].env = env;
    rec[0].workers = workers;
    for (int32_t k = 0; k < workers; ++k) jobs[k] = MtTask{nullptr, &rec[k]};
    rec[0].taskbeg = f->taskbeg;
    rec[0].taskend = f->taskend;
    rec[0].done = f->done;
    int st = ensure_prodwork(env, &rec[0], workers);
    if (st == 0) st = replicate(env, rec, f, bp);
    if (st != 0) edinit_factor_free(env, &f->engine);
    return st;
  }
  auto *rec = static_cast<CholeskyEngine *>(zlvsys_calloc(a, size_t(workers), sizeof(CholeskyEngine)));
  if (rec == nullptr) return 1001;
  // Set before the set-up starts, so that a clean-up after an early failure knows how many records
  // there are.
  rec[0].workers = workers;
  f->engine = rec;
  const int st = first_setup(env, bp, f, dense, workers, rec);
  if (st != 0) edinit_factor_free(env, &f->engine);
  return st;
}

// The unlock must be given the same bit. Numbers set to the same kind share one lock and exclude
// each other; a spinning number and a mutex number do not.
void edinit_lock(CholeskyEngine *e, int bit) {
  if (e->lockmode & (1 << bit))
    pthread_spin_lock(e->spin);
  else
    pthread_mutex_lock(e->mutex);
}

void edinit_unlock(CholeskyEngine *e, int bit) {
  if (e->lockmode & (1 << bit))
    pthread_spin_unlock(e->spin);
  else
    pthread_mutex_unlock(e->mutex);
}

void edinit_run_jobs(CholeskyEngine *e, ZLVENV *env, int64_t work) {
  const int32_t W = e->workers;
  // The team is used only for more than one worker, enough work and a zero return from the thread
  // pool. The fallback below passes a null member, so a job must not depend on it, and it must
  // finish without help from the jobs after it.
  if (W > 1 && work >= e->teammin && par_take_idle_threads(env, uint32_t(W), e->jobs) == 0) return;
  // The team cannot take the table: the same jobs one after another here.
  for (int32_t k = 0; k < W; ++k) e->jobs[k].fn(nullptr, e->jobs[k].arg);
}

// Resets the per-call state of all records, picks the schedule, runs the factorisation and gathers
// counts, ticks and pivot figures into the factor. The setup must have run before; without an
// engine the result is 1004.
int edinit_factor(FactorRequest *req, DetClock *caller) {
  SparseFactor *f = req->factor;
  CholeskyEngine *rec = f->engine;
  if (rec == nullptr) return 1004;
  ZLVENV *env = rec[0].env;
  Allocator *a = barinit_alloc(env);
  const int32_t W = rec[0].workers, N = f->order;
  for (int32_t k = 0; k < W; ++k) {
    rec[k].call = req;
    rec[k].lval = f->lval;
    rec[k].pivots = f->pivots;
    rec[k].diag = f->diag;
    rec[k].nneg = rec[k].nunres = rec[k].nzero = 0;
    rec[k].status = 0;
    // A start above ordinary pivots, so the first one a worker records replaces it; a worker
    // without pivots does not lower the minimum taken over the team.
    rec[k].minpivot = 1e75;
    rec[k].ratioout = &f->pivratio;
  }
  const int display = zlvparams_int_or(env, ZLV_PARAM_BARDISPLAY, 1);
  TimerRecord local;
  if (display >= 2)
    zeit_timer_start(env, &local);
  else
    zeit_timer_zero(&local);
  // Flags left from the previous factorisation would tell a worker that a panel is ready while it
  // still holds old values, so they are cleared before any job starts.
  if (f->done != nullptr) {
    for (int32_t j = 0; j < N; ++j) f->done[j] = 0;
    std::atomic_thread_fence(std::memory_order_seq_cst);
  }
  // Q columns come from the quadratic objective's column provider, cone
  // columns from the cone assembly.
  if (f->lval == nullptr && rec[0].store == nullptr) return 1004;
  const int32_t choice = zlvparams_int_or(env, 3038, 0);
  const int32_t sched = zlvparams_int_or(env, 3036, 0);
  // A setting of 1 forces the ordered worker and 0 uses it only for a single task; other values
  // give the dynamic worker, the only one that receives the resume arrays.
  const bool ordered = sched == 1 || (sched == 0 && rec[0].ntasks == 1);
  const int64_t nt = N > 0 ? N : 1;
  uint64_t bytes = 0;
  if (zlvsys_size_sum(&bytes, 4, nt, sizeof(int64_t), nt, sizeof(int32_t), nt, sizeof(int32_t),
                      nt, sizeof(int64_t)) == 0)
    return 1001;
  auto *block = static_cast<char *>(zlvsys_malloc(a, size_t(bytes)));
  if (block == nullptr) return 1001;
  // The 64-bit arrays are laid out first, so the 32-bit ones cannot disturb their alignment. For
  // nt = 10 the byte offsets are 0, 80, 160 and 200 in a block of 240. One slot per column is
  // enough, as there are never more tasks than columns.
  auto *taskwork = reinterpret_cast<int64_t *>(block);
  auto *resumepos = taskwork + nt;
  auto *taskstate = reinterpret_cast<int32_t *>(resumepos + nt);
  auto *resumecol = taskstate + nt;
  for (int64_t k = 0; k < nt; ++k) {
    taskwork[k] = 0;
    taskstate[k] = -1;
    resumecol[k] = -1;
    resumepos[k] = -1;
  }
  int32_t nexttask = 0, ticked = 0;
  DetClock acc{};
  // A factor made for one worker (no task table or done flags) runs on the
  // calling thread by one range call.
  const bool alone = W == 1 || f->done == nullptr || f->taskbeg == nullptr || rec[0].store != nullptr;
  // A factor that is one task goes through the schedule like any other (its
  // ticks charged as a team's), but its jobs run in turn on this thread:
  // there is nothing for a second thread to do.
  const bool one_task = rec[0].ntasks <= 1;
  // Workers call the BLAS library at once only where it is safe for that
  // (the single-threaded OpenBLAS is not: wrong, unrepeatable products);
  // otherwise the panels use the engine's own kernels.
  const bool blas = alone || one_task || (rec[0].kernelopts & 2) == 0 || zlvblas_concurrent_calls();
  const int32_t opts = blas ? rec[0].kernelopts : (rec[0].kernelopts & ~2);
  // Kernel choice 2 is replaced by 3 together with clearing the BLAS bit, so both settings agree
  // when library calls must be avoided.
  const int32_t kchoice = !blas && choice == 2 ? 3 : choice;
  for (int32_t k = 0; k < W; ++k) {
    rec[k].kernelchoice = kchoice;
    rec[k].guarded = zlvparams_int_or(env, 3024, 0) == 0 && (req->qdata != nullptr || req->conedata != nullptr ||
                                                              req->qcdata != nullptr);
    rec[k].sigma = zlvparams_dbl_or(env, 3031, 0.0);
    rec[k].runopts = opts;
    rec[k].commit = &acc;
    rec[k].nexttask = &nexttask;
    rec[k].ticked = &ticked;
    rec[k].taskwork = taskwork;
    rec[k].taskstate = taskstate;
    rec[k].resumecol = ordered ? nullptr : resumecol;
    rec[k].resumepos = ordered ? nullptr : resumepos;
    rec[k].callerclock = caller;
    // Worker clocks start at the caller's count and scale, so their charges are in the caller's
    // units. Their counts are not added back as a whole; the caller receives the task ticks summed
    // below.
    rec[k].clock->count = caller->count;
    rec[k].clock->shift = caller->shift;
    rec[k].runworkers = W;
    rec[0].jobs[k].fn = ordered ? edfactor_worker_ordered : edfactor_worker_dynamic;
  }
  if (rec[0].store != nullptr) {
    const int st = barooc_factor(&rec[0], caller);
    if (st != 0) {
      zlvsys_free(a, &block);
      return st;
    }
  } else if (alone) {
    edfactor_range(&rec[0], 0, N, caller);
  } else {
    DetState *ds = env->det;
    // Kept so that the caller's current clock is in place again after the jobs, whatever they
    // leave there.
    DetClock *saved = ds != nullptr ? ds->current : nullptr;
    if (one_task) {
      for (int32_t k = 0; k < W; ++k) rec[0].jobs[k].fn(nullptr, rec[0].jobs[k].arg);
    } else {
      // The largest work value passes the minimum-work test, so only the worker count and the
      // thread pool decide whether a team is used.
      edinit_run_jobs(&rec[0], env, INT64_MAX);
    }
    if (ds != nullptr) ds->current = saved;
    // Ticks already committed in order are in acc. Tasks that finished beyond that point are added
    // here, each divided by the team size: 1000 ticks of work with 4 workers count as 250.
    uint64_t total = acc.count;
    for (int32_t t = ticked; t < rec[0].ntasks; ++t)
      if (taskstate[t] == 1) total += uint64_t(taskwork[t]) / uint64_t(W);
    // Task ticks are counter units already shifted: added as they are.
    const uint64_t v = caller->count + total;
    // An unsigned sum smaller than one of its terms has wrapped, and the clock is then set to its
    // unlimited value instead of a small one.
    caller->count = v < total ? kDetUnlimited : v;
  }
  zlvsys_free(a, &block);
  int64_t nneg = 0, nunres = 0, nzero = 0;
  double pmin = 1e75;
  for (int32_t k = 0; k < W; ++k) {
    nneg += rec[k].nneg;
    nunres += rec[k].nunres;
    nzero += rec[k].nzero;
    pmin = std::min(pmin, rec[k].minpivot);
    // Stored inside the loop, so when a worker reports an error the factor holds the counts up to
    // and including that worker. The first failing record by index decides the return code.
    f->npivneg = int32_t(nneg);
    f->npivunres = int32_t(nunres);
    f->npivzero = int32_t(nzero);
    f->pivmin = pmin;
    if (rec[k].status != 0) return rec[k].status;
  }
  // Ratio of the largest to the smallest nonzero pivot magnitude, every
  // pivot counted on both sides: a pivot that raises the maximum may also be
  // the smallest, and leaving it out of the minimum would report a ratio
  // below 1 for growing pivots (a single pivot over 1e75) and hide a badly
  // conditioned factor from the iterations that test it.
  double mx = 0.0, mn = 1e75;
  for (int32_t j = 0; j < N; ++j) {
    const double v = std::fabs(f->pivots[j]);
    // Zero pivots are left out, as they would make the ratio infinite; if no other pivot remains
    // the ratio is 1.
    if (v == 0.0) continue;
    mx = std::max(mx, v);
    mn = std::min(mn, v);
  }
  *rec[0].ratioout = mx > 0.0 ? mx / mn : 1.0;
  if (display >= 2) {
    double secs = zeit_elapsed(env, &local);
    // A floor on the time keeps the reported rate finite for very short factorisations.
    if (secs < 0.01) secs = 0.01;
    message_printf(env, env_results_channel(env),
                   "       %.2fs (%.2f ticks) for iteration (%.2fs, %.0f Mflops for lin. solve)\n",
                   zeit_elapsed(env, &rec[0].itertimer), zeit_ticks_elapsed(env, &rec[0].itertimer),
                   secs, (rec[0].flops + rec[0].formflops) / secs / 1e6);
    // Restarted here, so the next message gives the time from this point to the end of the next
    // factorisation.
    for (int32_t k = 0; k < W; ++k) zeit_timer_start(env, &rec[k].itertimer);
  }
  return 0;
}

namespace {

template <typename T>
T *plan_alloc(Allocator *a, int64_t n, bool zero) {
  // Null is returned for a negative count, a size that cannot be formed or a failed allocation. An
  // empty array still gets one element's room, so callers can read null as failure even for n = 0.
  uint64_t bytes = 0;
  if (n < 0 || zlvsys_size_sum(&bytes, 1, n, sizeof(T)) == 0) return nullptr;
  const size_t b = bytes == 0 ? sizeof(T) : size_t(bytes);
  return static_cast<T *>(zero ? zlvsys_calloc(a, 1, b) : zlvsys_malloc(a, b));
}

// Runs of one sorted row list per panel: counts (fill false) or entries.
// Returns the list's work.
uint64_t add_runs(ConePlan *p, const int32_t *rows, int64_t b, int64_t e, int32_t owner, bool cone,
                  bool fill, int64_t *next) {
  // The same walk serves matrix columns and cone patterns; the flag selects which set of segment
  // arrays is used.
  int64_t *beg = cone ? p->conesegbeg : p->colsegbeg;
  int64_t q = b;
  while (q < e) {
    // Because the rows are sorted, those of one panel are adjacent. With panels of 3 columns, rows
    // 1, 2, 4, 8 lie in panels 0, 0, 1, 2 and give the runs 0..2, 2..3 and 3..4, ends excluded.
    const int32_t P = p->panelof[rows[q]];
    int64_t t = q + 1;
    while (t < e && p->panelof[rows[t]] == P) ++t;
    if (!fill) {
      ++beg[P + 1];
    } else {
      // The cursor of the panel gives the place. The stored bounds are positions in the whole row
      // array, not offsets within this list.
      const int64_t k = next[P]++;
      (cone ? p->conesegcone : p->colsegcol)[k] = owner;
      (cone ? p->conesegfirst : p->colsegfirst)[k] = q;
      (cone ? p->conesegend : p->colsegend)[k] = t;
    }
    q = t;
  }
  return uint64_t(e - b) + 1;
}

}  // namespace

// Also used on a plan that is only partly built, whose remaining pointers are null. The workers'
// conework pointers lead into the area released here, so they must not be used afterwards.
void edinit_coneplan_free(ZLVENV *env, ConePlan **slot) {
  if (slot == nullptr || *slot == nullptr) return;
  Allocator *a = barinit_alloc(env);
  ConePlan *p = *slot;
  zlvsys_free(a, &p->panelof);
  zlvsys_free(a, &p->colsegbeg);
  zlvsys_free(a, &p->colsegcol);
  zlvsys_free(a, &p->colsegfirst);
  zlvsys_free(a, &p->colsegend);
  zlvsys_free(a, &p->conesegbeg);
  zlvsys_free(a, &p->conesegcone);
  zlvsys_free(a, &p->conesegfirst);
  zlvsys_free(a, &p->conesegend);
  zlvsys_free(a, &p->dcolidx);
  zlvsys_free(a, &p->dcolpanel);
  zlvsys_free(a, &p->dconeidx);
  zlvsys_free(a, &p->dconepanel);
  zlvsys_free(a, &p->area);
  zlvsys_free(a, slot);
}

// Sorts the entries of the matrix columns and cone patterns by panel, so that a panel can be
// assembled without searching the lists. The row lists must be ascending. The plan reaches the
// caller only when complete, and a null patbeg means there are no cones.
int edinit_coneplan_build(ZLVENV *env, int32_t order, const int32_t *panelmap,
                          const BarrierProblem *bp, int32_t ncones, const int64_t *patbeg,
                          const int32_t *patrow, const char *skip, int32_t workers,
                          ConePlan **out, const int32_t *colskip) {
  Allocator *a = barinit_alloc(env);
  DetClock *clk = barinit_clock(env);
  *out = nullptr;
  auto *p = static_cast<ConePlan *>(zlvsys_malloc(a, sizeof(ConePlan)));
  if (p == nullptr) return 1001;
  *p = ConePlan{};
  const int32_t n = bp->ncols, K = patbeg != nullptr ? ncones : 0;
  auto fail = [&]() {
    edinit_coneplan_free(env, &p);
    return 1001;
  };
  p->order = order;
  p->ncones = K;
  p->panelof = plan_alloc<int32_t>(a, order, false);
  if (p->panelof == nullptr) return fail();
  // Panels in column order; the widest sizes the areas.
  int32_t widest = 0;
  for (int32_t j = 0; j < order;) {
    const int32_t last = panelmap[j] >= j ? panelmap[j] : j;
    for (int32_t k = j; k <= last; ++k) p->panelof[k] = p->npanels;
    widest = std::max(widest, last - j + 1);
    ++p->npanels;
    j = last + 1;
  }
  const int32_t NP = p->npanels;
  p->widest = widest;
  // One slot more than there are panels, zeroed, because counts are added one place ahead and then
  // summed into starts.
  p->colsegbeg = plan_alloc<int64_t>(a, int64_t(NP) + 1, true);
  p->conesegbeg = plan_alloc<int64_t>(a, int64_t(NP) + 1, true);
  if (p->colsegbeg == nullptr || p->conesegbeg == nullptr) return fail();
  uint64_t work = uint64_t(order) + uint64_t(NP);
  double est = 0.0;
  // Segments: counted, then placed.
  for (int32_t j = 0; j < n; ++j) {
    // The fill pass below has to skip exactly the same columns and cones, otherwise its cursors
    // would run past the places counted here.
    if (colskip != nullptr && colskip[j] != 0) continue;
    work += add_runs(p, bp->rowind, bp->colbeg[j], bp->colend[j], j, false, false, nullptr);
    const double c = double(bp->colend[j] - bp->colbeg[j]);
    // A column with c entries contributes c * c products, half of them by symmetry: 10 entries add
    // 50 to the estimate after the factor 0.5.
    est += c * c;
  }
  for (int32_t c = 0; c < K; ++c) {
    if (skip != nullptr && skip[c] != 0) continue;
    work += add_runs(p, patrow, patbeg[c], patbeg[c + 1], c, true, false, nullptr);
    const double l = double(patbeg[c + 1] - patbeg[c]);
    est += l * l;
  }
  p->assemblywork = 0.5 * est;
  for (int32_t P = 0; P < NP; ++P) {
    p->colsegbeg[P + 1] += p->colsegbeg[P];
    p->conesegbeg[P + 1] += p->conesegbeg[P];
  }
  const int64_t ncs = p->colsegbeg[NP], nks = p->conesegbeg[NP];
  p->colsegcol = plan_alloc<int32_t>(a, ncs, false);
  p->colsegfirst = plan_alloc<int64_t>(a, ncs, false);
  p->colsegend = plan_alloc<int64_t>(a, ncs, false);
  p->conesegcone = plan_alloc<int32_t>(a, nks, false);
  p->conesegfirst = plan_alloc<int64_t>(a, nks, false);
  p->conesegend = plan_alloc<int64_t>(a, nks, false);
  auto *next = plan_alloc<int64_t>(a, NP, false);
  if (!p->colsegcol || !p->colsegfirst || !p->colsegend || !p->conesegcone || !p->conesegfirst ||
      !p->conesegend || next == nullptr) {
    // The cursor array does not belong to the plan, so the common failure path would not release
    // it.
    zlvsys_free(a, &next);
    return fail();
  }
  // Separate cursors leave the segment starts untouched, so no shift is needed after the fill.
  for (int32_t P = 0; P < NP; ++P) next[P] = p->colsegbeg[P];
  for (int32_t j = 0; j < n; ++j)
    if (colskip == nullptr || colskip[j] == 0)
      add_runs(p, bp->rowind, bp->colbeg[j], bp->colend[j], j, false, true, next);
  for (int32_t P = 0; P < NP; ++P) next[P] = p->conesegbeg[P];
  for (int32_t c = 0; c < K; ++c)
    if (skip == nullptr || skip[c] == 0)
      add_runs(p, patrow, patbeg[c], patbeg[c + 1], c, true, true, next);
  zlvsys_free(a, &next);
  // Dense groups: more entries than 0.4 x order; none beside carried dense
  // columns, whose model assembles every column by rank-one terms.
  const double dense = 0.4 * double(order);
  const bool groups = colskip == nullptr;
  p->dcolidx = plan_alloc<int32_t>(a, n, false);
  p->dconeidx = plan_alloc<int32_t>(a, K, false);
  if (p->dcolidx == nullptr || p->dconeidx == nullptr) return fail();
  for (int32_t j = 0; j < n; ++j)
    p->dcolidx[j] = groups && double(bp->colend[j] - bp->colbeg[j]) > dense ? p->ndcol++ : -1;
  for (int32_t c = 0; c < K; ++c)
    p->dconeidx[c] = groups && (skip == nullptr || skip[c] == 0) && double(patbeg[c + 1] - patbeg[c]) > dense
                         ? p->ndcone++
                         : -1;
  if (p->ndcol > 0) {
    // Stored by rows: the value of row r for group member g is at r * ndcol + g, so a panel's rows
    // are contiguous. Rows a column lacks stay at zero from the allocation.
    p->dcolpanel = plan_alloc<double>(a, int64_t(order) * p->ndcol, true);
    if (p->dcolpanel == nullptr) return fail();
    for (int32_t j = 0; j < n; ++j) {
      const int32_t g = p->dcolidx[j];
      if (g < 0) continue;
      for (int64_t q = bp->colbeg[j]; q < bp->colend[j]; ++q)
        p->dcolpanel[int64_t(bp->rowind[q]) * p->ndcol + g] = bp->colval[q];
      work += uint64_t(bp->colend[j] - bp->colbeg[j]);
    }
  }
  if (p->ndcone > 0) {
    // Only zeroed space is made for the cones here; unlike the column panel it gets no values
    // during the build.
    p->dconepanel = plan_alloc<double>(a, int64_t(order) * p->ndcone, true);
    if (p->dconepanel == nullptr) return fail();
  }
  // Areas: the group's rows gathered at a panel's pattern rows below (at
  // most order x group size), the scaled panel (widest x leading
  // dimension) and the kernels' packing.
  if ((p->ndcol > 0 || p->ndcone > 0) && workers > 0) {
    const int64_t G = std::max(p->ndcol, p->ndcone), ld = edinit_cone_ld(int32_t(G), 2);
    // Lengths are rounded up to multiples of 4 doubles, or 32 bytes, so each part and each
    // worker's slice keeps the block's alignment. An order of 1001 with a group of 3 needs 3003
    // values and gets 3004.
    p->gatherlen = (int64_t(order) * G + 3) & ~int64_t(3);
    p->arealen = (p->gatherlen + int64_t(widest) * ld + 784 + 3) & ~int64_t(3);
    int64_t total = 0;
    if (__builtin_mul_overflow(p->arealen, int64_t(workers), &total)) return fail();
    uint64_t bytes = 0;
    if (zlvsys_size_sum(&bytes, 1, total, sizeof(double)) == 0) return fail();
    p->area = static_cast<double *>(zlvsys_aligned_malloc(a, 32, size_t(bytes)));
    if (p->area == nullptr) return fail();
    p->areaworkers = workers;
  }
  detclock_charge(clk, work);
  *out = p;
  return 0;
}

// Replaces the factor's cone plan. The panel map must already be final, since the segments are cut
// along it, so the engine set-up comes first; with no engine the areas are sized for one worker.
int edinit_cone_setup(ZLVENV *env, SparseFactor *f, const BarrierProblem *bp, int32_t ncones,
                      const int64_t *patbeg, const int32_t *patrow, const char *skip,
                      const int32_t *colskip) {
  edinit_coneplan_free(env, &f->coneplan);
  CholeskyEngine *e = f->engine;
  const int32_t W = e != nullptr ? e->workers : 1;
  ConePlan *p = nullptr;
  const int st = edinit_coneplan_build(env, f->order, f->panelmap, bp, ncones, patbeg, patrow, skip,
                                       W, &p, colskip);
  if (st != 0) return st;
  f->coneplan = p;
  // The records exist already, so they are given their slices of the new area here; a later
  // replicate works them out again from the plan.
  if (e != nullptr)
    for (int32_t k = 0; k < W; ++k)
      e[k].conework = p->area != nullptr ? p->area + int64_t(k) * p->arealen : nullptr;
  return 0;
}
