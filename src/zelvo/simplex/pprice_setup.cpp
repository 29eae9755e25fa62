// Set-up and release of the four primal pricing records, each one
// allocation: the record, then its arrays, each rounded to 16 bytes.
#include <cstring>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/solution.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/simplex/dualopt.h"
#include "zelvo/simplex/pprice.h"
#include "zelvo/simplex/price.h"
#include "zelvo/simplex/price_core.h"
#include "zelvo/simplex/primopt.h"

using namespace pricecore;

namespace {

// Rounds up to the next multiple of 16 by adding 15 and clearing the low four bits: 20 becomes 32,
// while 32 and 0 stay as they are.
uint64_t round16(uint64_t b) { return (b + 15) & ~uint64_t(15); }

// Offsets of the pieces of one block; ok turns false on overflow.
struct Layout {
  // Bytes handed out so far. It starts at 0 and grows only by rounded sizes, so each offset
  // returned is itself a multiple of 16.
  uint64_t total = 0;
  bool ok = true;
  // Reserves one piece and returns its offset. With total at 48, add(4, 5) needs 20 bytes, returns
  // 48 and moves total to 80. A count below 1 is raised to 1, so an array for an empty model still
  // gets its own place. After an overflow ok stays false, so callers test it once, after the last
  // piece and before they allocate.
  uint64_t add(uint64_t elem, int64_t count) {
    uint64_t bytes = 0;
    if (count < 1) count = 1;
    if (!zlvsys_size_sum(&bytes, 1, size_t(elem), count)) ok = false;
    const uint64_t at = total;
    uint64_t next = 0;
    if (!zlvsys_size_sum(&next, 2, size_t(1), int64_t(total), size_t(1), int64_t(round16(bytes))))
      ok = false;
    total = next;
    return at;
  }
  // For sizes worked out by other modules: a negative one is taken as a failure and clears ok
  // instead of being turned into a huge unsigned count.
  uint64_t add_bytes(int64_t bytes) { return bytes < 0 ? (ok = false, 0) : add(1, bytes); }
};

// Turns an offset into a typed pointer. Offsets are fixed before the block exists, so this may run
// only after the allocation has succeeded.
template <class T>
T *at(char *block, uint64_t off) {
  return reinterpret_cast<T *>(block + off);
}

// Columns of status 3, rebuilt at every set-up.
void rebuild_free_list(const ZLVLP *lp, int32_t *count, int32_t *list, DetClock *clock) {
  const int32_t N = lp->lpdata->icols_art;
  *count = 0;
  // Without a solution record there are no statuses to read, so the list stays empty.
  if (lp->solution == nullptr) return;
  const int32_t *stat = solution_colstat(lp->solution);
  for (int32_t j = 0; j < N; ++j)
    if (stat[j] == 3) list[(*count)++] = j;
  detclock_charge(clock, uint64_t(N > 0 ? N : 0));
}

// Binds the primal work's candidate list to the record's storage.
void bind_list(PrimalSimplexWork *w, int32_t *storage) {
  w->candidate_count = w->list_length;
  w->candidate_list = storage;
}

// Drops the candidate list only when it points into [begin, end), the storage about to be
// released. A list that has been bound to another record's storage is left alone.
void unbind_list(PrimalSimplexWork *w, const void *begin, const void *end) {
  const char *p = reinterpret_cast<const char *>(w->candidate_list);
  if (p != nullptr && p >= static_cast<const char *>(begin) && p < static_cast<const char *>(end)) {
    w->candidate_list = nullptr;
    w->candidate_count = 0;
  }
}

// The heap is reset only when the advanced-start parameter is 0. Otherwise a record that is being
// reused keeps the heap state it had.
void finish_heap(ZLVENV *env, CandidateHeap *h) {
  if (primopt_int_param(env, ZLV_PARAM_ADVIND, 1) == 0) dheap_reset(h);
}

// The pieces the full, devex and edge records share.
struct CommonParts {
  // Byte offsets within the record's block, not pointers. They are computed by common_layout and
  // become pointers in attach_common.
  uint64_t free_list, rho, row, heap;
};

// Per-column pieces have room R; the heap is over the N columns there are.
CommonParts common_layout(Layout *L, int32_t m, int32_t N, int32_t R) {
  CommonParts c;
  // One entry more than there are columns, so the list can hold all R columns with a place to
  // spare.
  c.free_list = L->add(sizeof(int32_t), int64_t(R) + 1);
  c.rho = L->add_bytes(sparse_vec_bytes(m > 0 ? m : 1));
  c.row = L->add_bytes(sparse_dvec_bytes(R > 0 ? R : 1));
  c.heap = L->add_bytes(dheap_bytes(N));
  return c;
}

// Works for the three record types because they use the same member names for these pieces. The
// sizes passed here must equal those given to common_layout, since the vectors and the heap are
// laid out inside the bytes reserved there.
template <class R>
void attach_common(R *r, char *b, const CommonParts &c, PrimalSimplexWork *w, int32_t m, int32_t N,
                   int32_t room) {
  r->room = room;
  r->free_list = at<int32_t>(b, c.free_list);
  sparse_vec_attach(&r->rho, b + c.rho, m > 0 ? m : 1);
  r->rho.count = 0;
  sparse_dvec_attach(&r->row, b + c.row, room > 0 ? room : 1);
  dheap_attach(&r->heap, b + c.heap, N, &w->column_weights.weights);
}

// Runs at every set-up, also for a reused record, so the free list follows the present column
// statuses rather than those at allocation.
template <class R>
void init_common(R *r, const ZLVLP *lp, DetClock *clock) {
  r->pos[0] = 0;
  r->pos[1] = 0;
  r->pos[2] = -1;
  rebuild_free_list(lp, &r->free_count, r->free_list, clock);
}

}  // namespace

// ---- Partial pricing --------------------------------------------------------------------

int32_t sppprice_target(int32_t w, int32_t m, int32_t N, int32_t p) {
  // An explicit setting is cut to the column count but never falls below 1: p = 50 with N = 30
  // gives 30, and N = 0 gives 1. The lower bound matters because partial_setup divides by the
  // result.
  if (p > 0) {
    int32_t a = p < N ? p : N;
    return a < 1 ? 1 : a;
  }
  // True when there is more than one row per 20 working columns. For w = 1500, m = 100 gives 2000
  // > 1500 and a target of 20, while m = 50 gives 1000 and a target of 10. The product is taken in
  // double, so a large m cannot overflow.
  const bool tall = 20.0 * double(m) > double(w);
  if (w < 100) return 5;
  if (w < 500) return tall ? 10 : 5;
  if (w < 1000) return tall ? 15 : 5;
  if (w < 2000) return tall ? 20 : 10;
  if (w < 5000) return tall ? 30 : 10;
  // From 5000 working columns on, a tall model gets 60 at once. The others climb in steps and
  // reach 60 only at 200000.
  if (tall) return 60;
  if (w < 10000) return 10;
  if (w < 20000) return 20;
  if (w < 30000) return 25;
  if (w < 40000) return 30;
  if (w < 60000) return 35;
  if (w < 80000) return 40;
  if (w < 120000) return 45;
  if (w < 160000) return 50;
  if (w < 200000) return 55;
  return 60;
}

static int partial_setup(ZLVENV *env, ZLVLP *lp) {
  if (!ouris_is_problem(lp) || lp->primal == nullptr || lp->lpdata == nullptr) return 1009;
  PrimalSimplexWork *w = lp->primal;
  // The other kinds go first, so a set-up never leaves two pricing records in place and their hold
  // on the candidate list ends before bind_list sets the new one.
  spfprice_free(env, lp);
  spdprice_free(env, lp);
  spsprice_free(env, lp);
  const LpData *d = lp->lpdata;
  const int32_t N = d->icols_art;
  const int32_t room = primopt_column_room(d);
  if (room < 0) return 1001;
  const int32_t a = sppprice_target(d->wcols, d->rows, N, primopt_int_param(env, ZLV_PARAM_PRICELIM, 0));
  // The section count is chosen so that one section holds about as many working columns as the
  // target. With wcols 1000, 100 rows, N 1100 and the automatic setting, the target is 20, b is 50
  // and slots is 20 + 22 + 2 = 44.
  int32_t b = d->wcols / a;
  if (b < 1) b = 1;
  // Space for the kept candidates plus one whole section, which has at most N / b + 1 columns, and
  // one more. The sum is formed in 64 bits and checked against the int32_t range before it is
  // stored.
  const int64_t slots = int64_t(a) + N / b + 2;
  PrimalPartialPricing *r = w->partial_pricing;
  // A record that is large enough is reused even if it is larger than needed. Releasing a smaller
  // one also clears the marks of its listed columns.
  if (r != nullptr && (r->slots < slots || r->room < room)) sppprice_free(env, lp), r = nullptr;
  if (r == nullptr) {
    Layout L;
    const uint64_t head = L.add(sizeof(PrimalPartialPricing), 1);
    const uint64_t cost = L.add(sizeof(double), room);
    const uint64_t order = L.add(sizeof(int32_t), slots);
    const uint64_t dir = L.add(1, slots);
    const uint64_t cols = L.add(sizeof(int32_t), slots);
    const uint64_t keys = L.add(sizeof(double), slots);
    if (!L.ok || slots > INT32_MAX) return 1001;
    // The block comes back zeroed, so a new record has count 0 and the mark loop below does
    // nothing for it.
    char *blk = static_cast<char *>(zlvsys_calloc(alloc_of(env), 1, L.total));
    if (blk == nullptr) return 1001;
    r = at<PrimalPartialPricing>(blk, head);
    r->cost = at<double>(blk, cost);
    r->order = at<int32_t>(blk, order);
    r->dir = at<char>(blk, dir);
    r->cols = at<int32_t>(blk, cols);
    r->keys = at<double>(blk, keys);
    r->slots = int32_t(slots);
    r->room = room;
    w->partial_pricing = r;
  }
  // Marks of columns the old list still holds are cleared with it.
  if (lp->simplex != nullptr && lp->simplex->icol != nullptr)
    for (int32_t k = 0; k < r->count; ++k) {
      // The list may date from an earlier set-up, so each index is checked against the present
      // sizes before it is used. Only the listed mark is cleared; a column marked for another
      // reason keeps its mark.
      const int32_t j = r->cols[k];
      if (j >= 0 && j < N && j < d->icols && lp->simplex->icol[j] == kPriceMarkListed)
        lp->simplex->icol[j] = 0;
    }
  r->pos[0] = r->pos[1] = 0;
  r->keep = a;
  r->limit = a;
  r->sections = b;
  r->section = 0;
  r->count = 0;
  r->chosen = 0.0;
  r->weights = &w->column_weights;
  // The old list is gone and the costs below are written anew, so the next choice must price from
  // current data.
  r->reprice = 1;
  const double sense = double(d->objsen);
  // Multiplying by the sense turns a maximisation into a minimisation. Columns from cols up to the
  // record's room have no objective entry and get 0.
  for (int32_t j = 0; j < r->room; ++j) r->cost[j] = j < d->cols ? sense * d->obj[j] : 0.0;
  detclock_charge(clock_of(env), uint64_t(N > 0 ? N : 0));
  bind_list(w, r->list);
  // Partial pricing does not build the row-wise copy as the other three set-ups do. It is released
  // here unless a dual work record is present.
  if (lp->dual == nullptr) price_rowcopy_free(env, lp);
  return 0;
}

void sppprice_free(ZLVENV *env, ZLVLP *lp) {
  if (!ouris_is_problem(lp) || lp->primal == nullptr || lp->primal->partial_pricing == nullptr) return;
  PrimalSimplexWork *w = lp->primal;
  PrimalPartialPricing *r = w->partial_pricing;
  unbind_list(w, r->list, r->list + kPartialListRoom);
  // The marks must be cleared before the block is freed, because the list of marked columns lies
  // inside that block.
  if (lp->simplex != nullptr && lp->simplex->icol != nullptr && lp->lpdata != nullptr)
    for (int32_t k = 0; k < r->count; ++k) {
      const int32_t j = r->cols[k];
      if (j >= 0 && j < lp->lpdata->icols && lp->simplex->icol[j] == kPriceMarkListed)
        lp->simplex->icol[j] = 0;
    }
  zlvsys_free(alloc_of(env), &w->partial_pricing);
}

// ---- Full pricing -----------------------------------------------------------------------

static int full_setup(ZLVENV *env, ZLVLP *lp) {
  if (!ouris_is_problem(lp) || lp->primal == nullptr || lp->lpdata == nullptr) return 1009;
  PrimalSimplexWork *w = lp->primal;
  sppprice_free(env, lp);
  spdprice_free(env, lp);
  spsprice_free(env, lp);
  const int32_t m = lp->lpdata->rows, N = lp->lpdata->icols_art;
  const int32_t room = primopt_column_room(lp->lpdata);
  if (room < 0) return 1001;
  PrimalFullPricing *r = w->full_pricing;
  // The heap covers exactly N columns, so any change of N forces a new record. The per-column
  // arrays only need enough room, so there a larger size is accepted.
  if (r != nullptr && (r->heap.n != N || r->room < room)) spfprice_free(env, lp), r = nullptr;
  if (r == nullptr) {
    Layout L;
    const uint64_t head = L.add(sizeof(PrimalFullPricing), 1);
    const uint64_t cost = L.add(sizeof(double), room);
    const CommonParts c = common_layout(&L, m, N, room);
    if (!L.ok) return 1001;
    char *blk = static_cast<char *>(zlvsys_calloc(alloc_of(env), 1, L.total));
    if (blk == nullptr) return 1001;
    r = at<PrimalFullPricing>(blk, head);
    r->cost = at<double>(blk, cost);
    attach_common(r, blk, c, w, m, N, room);
    w->full_pricing = r;
  }
  init_common(r, lp, clock_of(env));
  finish_heap(env, &r->heap);
  // The heap's keys are the reduced costs, which may have changed since it was last ordered. This
  // record has no stale flag, so invalidating the heap does that job.
  dheap_invalidate(&r->heap);
  bind_list(w, r->list);
  // Full, devex and edge pricing need the row-wise copy. If it cannot be built, the record and
  // whatever was built of the copy are both released, so no half-finished set-up remains.
  if (price_rowcopy_build(env, lp) != 0) {
    spfprice_free(env, lp);
    price_rowcopy_free(env, lp);
    return 1001;
  }
  return 0;
}

void spfprice_free(ZLVENV *env, ZLVLP *lp) {
  if (!ouris_is_problem(lp) || lp->primal == nullptr || lp->primal->full_pricing == nullptr) return;
  PrimalSimplexWork *w = lp->primal;
  PrimalFullPricing *r = w->full_pricing;
  unbind_list(w, r->list, r->list + kPrimalListRoom);
  zlvsys_free(alloc_of(env), &w->full_pricing);
}

void pfprice_invalidate(PrimalFullPricing *rec) {
  if (rec != nullptr) dheap_invalidate(&rec->heap);
}

// ---- Devex pricing ----------------------------------------------------------------------

static int devex_setup(ZLVENV *env, ZLVLP *lp) {
  if (!ouris_is_problem(lp) || lp->primal == nullptr || lp->lpdata == nullptr) return 1009;
  PrimalSimplexWork *w = lp->primal;
  sppprice_free(env, lp);
  spfprice_free(env, lp);
  spsprice_free(env, lp);
  const int32_t m = lp->lpdata->rows, N = lp->lpdata->icols_art;
  const int32_t room = primopt_column_room(lp->lpdata);
  if (room < 0) return 1001;
  PrimalDevexPricing *r = w->devex_pricing;
  if (r != nullptr && (r->heap.n != N || r->room < room)) spdprice_free(env, lp), r = nullptr;
  if (r == nullptr) {
    Layout L;
    const uint64_t head = L.add(sizeof(PrimalDevexPricing), 1);
    const uint64_t cost = L.add(sizeof(double), room);
    const uint64_t weight = L.add(sizeof(double), room);
    const uint64_t key = L.add(sizeof(double), room);
    const CommonParts c = common_layout(&L, m, N, room);
    if (!L.ok) return 1001;
    char *blk = static_cast<char *>(zlvsys_calloc(alloc_of(env), 1, L.total));
    if (blk == nullptr) return 1001;
    r = at<PrimalDevexPricing>(blk, head);
    r->cost = at<double>(blk, cost);
    r->weight = at<double>(blk, weight);
    r->key = at<double>(blk, key);
    // Only a new record gets unit weights here. A reused one keeps the weights it has gathered
    // until spdprice_reset_weights is called.
    for (int32_t j = 0; j < room; ++j) r->weight[j] = 1.0;
    attach_common(r, blk, c, w, m, N, room);
    w->devex_pricing = r;
  }
  init_common(r, lp, clock_of(env));
  finish_heap(env, &r->heap);
  // The keys are reduced costs divided by weights and none has been computed for this set-up, so
  // all must be formed before the heap can be relied on.
  r->stale = 1;
  bind_list(w, r->list);
  if (price_rowcopy_build(env, lp) != 0) {
    spdprice_free(env, lp);
    price_rowcopy_free(env, lp);
    return 1001;
  }
  return 0;
}

void spdprice_free(ZLVENV *env, ZLVLP *lp) {
  if (!ouris_is_problem(lp) || lp->primal == nullptr || lp->primal->devex_pricing == nullptr) return;
  PrimalSimplexWork *w = lp->primal;
  PrimalDevexPricing *r = w->devex_pricing;
  unbind_list(w, r->list, r->list + kPrimalListRoom);
  zlvsys_free(alloc_of(env), &w->devex_pricing);
}

void spdprice_reset_weights(ZLVLP *lp, DetClock *clock) {
  if (lp == nullptr || lp->primal == nullptr || lp->primal->devex_pricing == nullptr) return;
  PrimalDevexPricing *r = lp->primal->devex_pricing;
  const int32_t N = r->room;
  // Runs over the whole room, not just the present columns, so a column added later within that
  // room also starts at 1. The keys depend on the weights, hence the stale flag that follows.
  for (int32_t j = 0; j < N; ++j) r->weight[j] = 1.0;
  r->stale = 1;
  detclock_charge(clock, uint64_t(N > 0 ? N : 0));
}

// ---- Steepest-edge pricing -------------------------------------------------------------

static int steepest_setup(ZLVENV *env, ZLVLP *lp) {
  if (!ouris_is_problem(lp) || lp->primal == nullptr || lp->lpdata == nullptr) return 1009;
  PrimalSimplexWork *w = lp->primal;
  sppprice_free(env, lp);
  spfprice_free(env, lp);
  spdprice_free(env, lp);
  const int32_t m = lp->lpdata->rows, N = lp->lpdata->icols_art;
  const int32_t room = primopt_column_room(lp->lpdata);
  if (room < 0) return 1001;
  // The norm work arrays are indexed by rows as well as by columns, so they take the larger of the
  // two sizes.
  const int32_t big = m > room ? m : room;
  PrimalEdgePricing *r = w->steepest_pricing;
  if (r != nullptr && (r->heap.n != N || r->room < room)) spsprice_free(env, lp), r = nullptr;
  if (r == nullptr) {
    Layout L;
    const uint64_t head = L.add(sizeof(PrimalEdgePricing), 1);
    const uint64_t cost = L.add(sizeof(double), room);
    const uint64_t gamma = L.add(sizeof(double), room);
    const uint64_t key = L.add(sizeof(double), room);
    const uint64_t mark = L.add(sizeof(int32_t), room);
    const uint64_t nwork = L.add_bytes(sparse_dvec_bytes(big > 0 ? big : 1));
    const uint64_t nvals = L.add(sizeof(double), big);
    const CommonParts c = common_layout(&L, m, N, room);
    if (!L.ok) return 1001;
    char *blk = static_cast<char *>(zlvsys_calloc(alloc_of(env), 1, L.total));
    if (blk == nullptr) return 1001;
    r = at<PrimalEdgePricing>(blk, head);
    r->cost = at<double>(blk, cost);
    r->gamma = at<double>(blk, gamma);
    r->key = at<double>(blk, key);
    r->mark = at<int32_t>(blk, mark);
    sparse_dvec_attach(&r->nwork, blk + nwork, big > 0 ? big : 1);
    r->nvals = at<double>(blk, nvals);
    attach_common(r, blk, c, w, m, N, room);
    w->steepest_pricing = r;
  }
  init_common(r, lp, clock_of(env));
  // Unlike the devex weights, the edge norms go back to 1 at every set-up, also on a reused
  // record. Better starting values have to come from spsprice_init_norms afterwards.
  for (int32_t j = 0; j < r->room; ++j) {
    r->gamma[j] = 1.0;
    r->mark[j] = 0;
  }
  finish_heap(env, &r->heap);
  r->stale = 1;
  // The flags of an earlier set-up are dropped in any mode, since their size depends on the row
  // count and a mode other than 3 does not use them.
  zlvsys_free(alloc_of(env), &r->ref);
  if (w->pricing_mode == 3) {
    uint64_t bytes = 0;
    if (!zlvsys_size_sum(&bytes, 1, sizeof(int32_t), int64_t(r->room) + m + 1)) {
      spsprice_free(env, lp);
      return 1001;
    }
    r->ref = static_cast<int32_t *>(zlvsys_calloc(alloc_of(env), 1, bytes));
    if (r->ref == nullptr) {
      spsprice_free(env, lp);
      return 1001;
    }
    const int32_t *stat = lp->solution != nullptr ? solution_colstat(lp->solution) : nullptr;
    // Columns whose status is not 1 are flagged, or all N columns when there is no solution. The
    // zeroed allocation leaves the remaining column flags and all position flags at 0.
    for (int32_t j = 0; j < N; ++j) r->ref[j] = (stat == nullptr || stat[j] != 1) ? 1 : 0;
  }
  detclock_charge(clock_of(env), 2 * uint64_t(N > 0 ? N : 0));
  bind_list(w, r->list);
  if (price_rowcopy_build(env, lp) != 0) {
    spsprice_free(env, lp);
    price_rowcopy_free(env, lp);
    return 1001;
  }
  return 0;
}

void spsprice_free(ZLVENV *env, ZLVLP *lp) {
  if (!ouris_is_problem(lp) || lp->primal == nullptr || lp->primal->steepest_pricing == nullptr) return;
  PrimalSimplexWork *w = lp->primal;
  PrimalEdgePricing *r = w->steepest_pricing;
  unbind_list(w, r->list, r->list + kPrimalListRoom);
  // The flags are a separate block whose only pointer is in the record, so they must be released
  // before it.
  zlvsys_free(alloc_of(env), &r->ref);
  zlvsys_free(alloc_of(env), &w->steepest_pricing);
}

// ---- Exact reduced cost ------------------------------------------------------------------

void spdprice_reduced_cost(ZLVLP *lp, int32_t j, double *out, const double *y, DetClock *clock) {
  *out = 0.0;
  // An invalid index or a problem without data leaves the 0 already stored in *out.
  if (lp == nullptr || lp->lpdata == nullptr || j < 0 || j >= lp->lpdata->icols_art) return;
  const LpData *d = lp->lpdata;
  double v = 0.0;
  if (j < d->wcols) {
    // The primal work record decides the phase when present, then the dual one; with neither,
    // phase 2 applies and the objective counts.
    int32_t phase = 2;
    if (lp->primal != nullptr)
      phase = lp->primal->phase;
    else if (lp->dual != nullptr)
      phase = lp->dual->phase;
    if (phase != 1 && j < d->cols) v = double(d->objsen) * d->obj[j];
    const int64_t beg = d->matbeg[j], end = d->matend[j];
    // Subtracts y times the column. With sense 1, objective 3, one entry 4 and y = 2 the value is
    // 3 - 8 = -5, which is attractive. Zero duals and rows outside the model add nothing.
    for (int64_t k = beg; k < end; ++k) {
      const int32_t i = d->matind[k];
      if (i >= 0 && i < d->rows && y[i] != 0.0) v -= y[i] * d->matval[k];
    }
    // For status 2 the sign is turned so that negative still means attractive: the -5 of such a
    // column becomes 5.
    if (status(lp, j) == 2) v = -v;
    detclock_charge(clock, 2 * uint64_t(end - beg) + 4);
  } else {
    // Columns from wcols on are not stored in the matrix. Each has a single coefficient in one row
    // and no objective part, so a coefficient of 1 with y = 2 gives -2.
    const int32_t k = j - d->wcols;
    const int32_t i = d->slack_rows[k];
    if (i >= 0 && i < d->rows) v = -d->slack_coef[k] * y[i];
  }
  if (v > 1e75) v = 1e75;
  if (v < -1e75) v = -1e75;
  *out = v;
}

// The set-ups as the simplex calls them: a memory shortage marks the problem.
int sppprice_setup(ZLVENV *env, ZLVLP *lp) { return pricing_setup_result(lp, partial_setup(env, lp)); }
int spfprice_setup(ZLVENV *env, ZLVLP *lp) { return pricing_setup_result(lp, full_setup(env, lp)); }
int spdprice_setup(ZLVENV *env, ZLVLP *lp) { return pricing_setup_result(lp, devex_setup(env, lp)); }
int spsprice_setup(ZLVENV *env, ZLVLP *lp) { return pricing_setup_result(lp, steepest_setup(env, lp)); }
