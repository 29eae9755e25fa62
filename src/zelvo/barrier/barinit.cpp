// Constructors and destructors of the barrier model and the sparse factor.
#include "zelvo/barrier/barinit.h"

#include <cmath>
#include <cstring>

#include "zelvo/barrier/barengin.h"
#include "zelvo/barrier/barinit_link.h"
#include "zelvo/barrier/edinit.h"
#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/model/load.h"
#include "zelvo/model/load_link.h"
#include "zelvo/model/ouris.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/par.h"
#include "zelvo/runtime/sort.h"
#include "zelvo/runtime/zlvsys.h"

// Creates, refreshes and frees the barrier model and the records hanging from it. Creation makes
// sure the problem has its column end array, borrows the problem's arrays into a view, then
// derives counts and lists from them and sorts the columns, after which the cone lists can be
// built. The row copy, dense columns, factor, iterate and work record come from separate calls
// that read the sizes in that view, and the work record also looks at the dense columns, so these
// must be made before it. Several constructors attach a record to its owner before filling it, so
// that after a failure the model's destructor can release the part that was built. Cone routines
// are reached through this pointer, which must be set before a model with a problem view is freed.
const BarinitLink *barinit_link = nullptr;

Allocator *barinit_alloc(ZLVENV *env) {
  return env != nullptr && env->allocator != nullptr ? env->allocator : zlvallocator_default;
}

DetClock *barinit_clock(ZLVENV *env) {
  return env != nullptr ? detmt_env_clock(env) : detmt_dummy_clock();
}

namespace {

// Arrays of size 0 still take one byte, so "allocated" never means null.
template <class T>
T *alloc_n(Allocator *a, int64_t n) {
  if (n < 0) return nullptr;
  uint64_t bytes = 0;
  // A zero return counts as a failed allocation, so callers see null and report 1001, just as they
  // do for a negative count.
  if (zlvsys_size_sum(&bytes, 1, n, sizeof(T)) == 0) return nullptr;
  return static_cast<T *>(zlvsys_malloc(a, bytes == 0 ? 1 : size_t(bytes)));
}

// As alloc_n but zeroed. The arrays of pointers need this: barinit_factor_free walks their
// elements, and an entry that was not filled in must read as null.
template <class T>
T *calloc_n(Allocator *a, int64_t n) {
  if (n < 0) return nullptr;
  uint64_t bytes = 0;
  if (zlvsys_size_sum(&bytes, 1, n, sizeof(T)) == 0) return nullptr;
  return static_cast<T *>(zlvsys_calloc(a, 1, bytes == 0 ? 1 : size_t(bytes)));
}

// Doubles on a 32-byte boundary, which is four doubles; an empty request still takes 32 bytes.
double *aligned_doubles(Allocator *a, int64_t n) {
  uint64_t bytes = 0;
  if (n < 0 || zlvsys_size_sum(&bytes, 1, n, sizeof(double)) == 0) return nullptr;
  return static_cast<double *>(zlvsys_aligned_malloc(a, 32, bytes == 0 ? 32 : size_t(bytes)));
}

// Walks a list of held columns (increasing) beside a pass over the columns:
// a column the normal-equations driver holds at its value for the run looks
// free (emptied, costless, bounds opened) but takes no part in the
// iteration, so it is left out of the free-column treatment. Any other
// free column, an empty costless one of the caller's included, is listed.
struct HeldCursor {
  const int32_t *cols;
  int32_t count;
  int32_t at = 0;
  // The cursor only moves forward, so calls must come with ascending j, though values may be
  // skipped. With cols {2, 5}, held(3) moves past the 2 and answers false, then held(5) answers
  // true. A whole pass costs one walk of the list.
  bool held(int32_t j) {
    while (at < count && cols[at] < j) ++at;
    return at < count && cols[at] == j;
  }
};

// Thread count, display line, statistics, unit columns, free columns and
// column sorting of a model's problem view (shared by creation and refresh).
int refresh_problem(ZLVENV *env, BarrierProblem *bp, int fresh_lists, const int32_t *held,
                    int32_t nheld) {
  Allocator *a = barinit_alloc(env);
  DetClock *clk = barinit_clock(env);
  const int32_t wanted = par_threads_wanted(env);
  // The count can fall from one refresh to the next but not rise. A model made with 8 threads and
  // refreshed when 4 are wanted stays at 4, even if a later refresh wants 8 again.
  if (wanted < bp->threads) bp->threads = wanted;
  if (bp->threads < 1) bp->threads = 1;
  if (zlvparams_int_or(env, ZLV_PARAM_BARDISPLAY, 1) > 0) {
    if (bp->threads == 1)
      message_printf(env, env_results_channel(env), "Parallel mode: none, using 1 thread for barrier\n");
    else
      message_printf(env, env_results_channel(env),
                     "Parallel mode: using up to %d threads for barrier.\n", bp->threads);
  }
  int32_t ninequal = 0;
  for (int32_t i = 0; i < bp->rows; ++i) ninequal += bp->sense[i] != 'E';
  bp->ninequal = bp->ninequal2 = ninequal;
  const int32_t n = bp->ncols;
  int32_t lbnz = 0, lbfin = 0, ubfin = 0, nfree = 0;
  int64_t nnz = 0;
  // A null list must also have count 0, or the cursor would read through the null pointer.
  if (held == nullptr) nheld = 0;
  HeldCursor hc{held, nheld};
  for (int32_t j = 0; j < n; ++j) {
    const double l = bp->lb[j], u = bp->ub[j];
    // An infinite lower bound counts as nonzero too. A free column with bounds -1e20 and 1e20 adds
    // one here, nothing to the two finite counts, and one to nfree unless it is held.
    if (!(l == 0.0)) ++lbnz;
    if (l > -1e20) ++lbfin;
    if (u < 1e20) ++ubfin;
    if (l <= -1e20 && u >= 1e20 && !hc.held(j)) ++nfree;
    nnz += bp->colcnt[j];
  }
  bp->nlbnonzero = lbnz;
  bp->nlbfinite = lbfin;
  bp->nubfinite = ubfin;
  bp->nnz = nnz;
  // Bit 0 later decides whether iterates get t and w and whether the work record gets its colvec
  // arrays. Three finite upper bounds with all lower bounds 0 give 1; one nonzero lower bound
  // added to that gives 3.
  bp->boundflags = (ubfin > 0 ? 1 : 0) | (lbnz > 0 ? 2 : 0);
  // Dropping the lists forces both to be made again at the present sizes. The null test on unitcol
  // just below relies on zlvsys_free clearing the pointer it is handed.
  if (fresh_lists) {
    zlvsys_free(a, &bp->unitcol);
    zlvsys_free(a, &bp->freecols);
    bp->freecap = 0;
  }
  // Without fresh_lists an existing array is reused at its old length, so a caller whose column
  // count has grown must ask for fresh lists.
  if (bp->unitcol == nullptr) {
    bp->unitcol = alloc_n<int32_t>(a, n);
    if (bp->unitcol == nullptr) return 1001;
  }
  for (int32_t j = 0; j < n; ++j) {
    // A column is marked 1 when all its entries equal 1.0 exactly. An empty column keeps the mark,
    // while a single -1.0 clears it.
    int32_t unit = 1;
    for (int64_t p = bp->colbeg[j]; p < bp->colend[j]; ++p)
      if (!(bp->colval[p] == 1.0)) {
        unit = 0;
        break;
      }
    bp->unitcol[j] = unit;
  }
  // A refresh that meets more free columns than the list holds takes a
  // larger list.
  if (nfree > bp->freecap) {
    zlvsys_free(a, &bp->freecols);
    // The capacity drops to 0 before the new allocation, so a failure does not leave a capacity
    // that claims room in a null list.
    bp->freecap = 0;
    bp->freecols = alloc_n<int32_t>(a, nfree);
    if (bp->freecols == nullptr) {
      // With no list there must be no count either, or a later reader would walk a null pointer.
      bp->nfree = 0;
      return 1001;
    }
    bp->freecap = nfree;
  }
  bp->nfree = nfree;
  // A second cursor is needed because the first has already run through the list. The test is the
  // same as in the counting pass, so exactly nfree entries are written and the list cannot
  // overflow.
  HeldCursor hl{held, nheld};
  for (int32_t j = 0, k = 0; j < n && k < nfree; ++j)
    if (bp->lb[j] <= -1e20 && bp->ub[j] >= 1e20 && !hl.held(j)) bp->freecols[k++] = j;
  // The sort works in place on the problem's own index and value arrays, since the view only
  // borrows them. Row and value move together, so the matrix is unchanged, but entry positions
  // remembered from before this point may no longer match.
  for (int32_t j = 0; j < n; ++j)
    sort_int_dbl_asc(bp->colend[j] - bp->colbeg[j], bp->rowind + bp->colbeg[j],
                     bp->colval + bp->colbeg[j], clk);
  detclock_charge(clk, uint64_t(3 * n + nnz + bp->rows));
  return 0;
}

// Frees the vectors only; the record itself remains for the caller to free.
void iterate_vectors_free(Allocator *a, BarrierIterate *it) {
  zlvsys_free(a, &it->x);
  zlvsys_free(a, &it->y);
  zlvsys_free(a, &it->z);
  zlvsys_free(a, &it->t);
  zlvsys_free(a, &it->w);
}

// The record's doubles have no default initialisers, hence the explicit clearing. Measures then
// start at 1e75, so an iterate that has not been measured looks extremely bad rather than perfect,
// as zeros would. Kappa stays 0 while tau starts at 1.
BarrierIterate *iterate_record(Allocator *a) {
  auto *it = static_cast<BarrierIterate *>(zlvsys_malloc(a, sizeof(BarrierIterate)));
  if (it == nullptr) return nullptr;
  std::memset(static_cast<void *>(it), 0, sizeof(BarrierIterate));
  it->priminf = it->primres1 = it->prevrelprim = it->upperinf = it->primres2 = it->dualinf =
      it->dualres = it->prevreldual = 1e75;
  it->compl_ = it->primobj = it->dualobj = it->gap = 1e75;
  it->tau = it->tausave = 1.0;
  return it;
}

}  // namespace

// Ties model and problem to each other and points the view at the problem's arrays without copying
// them. It has to be called again whenever those arrays are reallocated, as the view would
// otherwise keep the old addresses. The two-way link is made even if the view or the problem data
// is null.
void zlvbar_link_model(BarrierModel *model, ZLVLP *lp) {
  if (model == nullptr || lp == nullptr) return;
  model->lp = lp;
  lp->barrier = model;
  BarrierProblem *bp = model->problem;
  LpData *d = lp->lpdata;
  if (bp == nullptr || d == nullptr) return;
  bp->rows = d->rows;
  bp->objsense = d->objsen;
  bp->objoffset = d->objoffset;
  bp->obj = d->obj;
  bp->rhs = d->rhs;
  bp->sense = d->sense;
  bp->colbeg = d->matbeg;
  bp->colcnt = d->matcnt;
  bp->rowind = d->matind;
  bp->colval = d->matval;
  bp->lb = d->lb;
  bp->ub = d->ub;
  bp->cols = d->cols;
  bp->ncols = d->wcols;
  bp->colend = d->matend;
  // A quadratic objective held as its diagonal; the entries of the range
  // columns past the structural ones are zero.
  bp->qobj = nullptr;
  if (const QMatrix *q = barinit_diag_q(lp); q != nullptr) {
    // This writes into the problem's own Q. barinit_diag_q has checked that the diagonal has room
    // for wcols entries; with cols 10 and wcols 12, entries 10 and 11 are cleared.
    for (int32_t j = d->cols; j < d->wcols; ++j) q->diag[j] = 0.0;
    bp->qobj = q->diag;
  }
}

// The problem must have its lpdata when it is a QP with a Q matrix, since wcols is read from
// there. Null does not prove the objective linear: a Q that is not held as a diagonal, or whose
// diagonal is too short, gives null as well.
const QMatrix *barinit_diag_q(const ZLVLP *lp) {
  if (!ouris_is_qp(lp) || lp->qpdata == nullptr || lp->qpdata->q == nullptr) return nullptr;
  const QMatrix *q = lp->qpdata->q;
  return q->diagonal && q->diag != nullptr && q->colcap >= lp->lpdata->wcols ? q : nullptr;
}

// Clears the problem's side only; the model still remembers its lp.
void zlvbar_unlink_model(ZLVLP *lp) {
  if (lp != nullptr) lp->barrier = nullptr;
}

namespace {

// The barrier model kept on the problem (its free also clears the slot).
void slot_free(ZLVENV *env, ZLVLP *lp) {
  // The address of the problem's own link is passed, so barinit_model_free clears that link
  // itself.
  if (lp != nullptr && lp->barrier != nullptr) barinit_model_free(env, &lp->barrier);
}

constexpr LoadBarrierSlot kBarrierSlot = {slot_free, barengin_best_unscale, barengin_best_unscale2};

}  // namespace

void barinit_register_slot() { load_link_register(&kBarrierSlot); }

BarrierModel *barinit_model_new(ZLVENV *env, ZLVLP *lp, int *status) {
  return barinit_model_new_held(env, lp, nullptr, 0, status);
}

// Returns null on any failure, with the code in status when status is given: 1009 without a
// problem or its data, 1001 when memory runs out, otherwise the code of the step that failed. On
// success the model is already linked as the problem's barrier model.
BarrierModel *barinit_model_new_held(ZLVENV *env, ZLVLP *lp, const int32_t *held, int32_t nheld,
                                     int *status) {
  Allocator *a = barinit_alloc(env);
  barinit_register_slot();
  int st = 0;
  BarrierModel *model = nullptr;
  // The conditions of this chain do the work in order. The second builds the column ends if they
  // are missing, and its empty branch just keeps the error in st; the third allocates the model.
  if (lp == nullptr || lp->lpdata == nullptr) {
    st = 1009;
  } else if (lp->lpdata->matend == nullptr && (st = load_build_column_ends(env, lp)) != 0) {
  } else if ((model = static_cast<BarrierModel *>(zlvsys_malloc(a, sizeof(BarrierModel)))) ==
             nullptr) {
    st = 1001;
  } else {
    *model = BarrierModel{};
    model->problem = static_cast<BarrierProblem *>(zlvsys_malloc(a, sizeof(BarrierProblem)));
    if (model->problem == nullptr) {
      st = 1001;
    } else {
      *model->problem = BarrierProblem{};
      // Starts above any real thread count, because the refresh only lowers this value; the first
      // refresh therefore takes the number wanted.
      model->problem->threads = 2100000000;
      zlvbar_link_model(model, lp);
      st = refresh_problem(env, model->problem, 0, held, nheld);
      // Cone lists of the quadratic constraints (entries are sorted now).
      if (st == 0 && ouris_is_qcp(lp)) st = barinit_link->socp_bar_conesetup(env, lp, model->problem);
    }
  }
  // Also clears the caller's pointer, which makes the function return null, and removes the link
  // if it was already set on the problem.
  if (st != 0 && model != nullptr) barinit_model_free(env, &model);
  if (status != nullptr) *status = st;
  return model;
}

int barinit_setthreads(ZLVENV *env, ZLVLP *lp, BarrierProblem *bp, int reallocate) {
  return barinit_setthreads_held(env, lp, bp, reallocate, nullptr, 0);
}

// Recomputes counts and lists from the arrays the view already points at. It does not renew those
// pointers, so if the problem's arrays have moved, zlvbar_link_model must run first.
int barinit_setthreads_held(ZLVENV *env, ZLVLP *lp, BarrierProblem *bp, int reallocate,
                            const int32_t *held, int32_t nheld) {
  if (bp == nullptr) return 0;
  int st = refresh_problem(env, bp, reallocate, held, nheld);
  // A reallocating refresh builds the cone lists anew from the problem's
  // quadratic constraints, as creation does.
  if (st == 0 && reallocate) {
    // The old cone lists go even when the problem no longer has quadratic constraints, so none
    // survive from an earlier state.
    barinit_link->socp_bar_conefree(env, bp);
    if (lp != nullptr && ouris_is_qcp(lp)) st = barinit_link->socp_bar_conesetup(env, lp, bp);
  }
  return st;
}

// Makes the row-wise copy's arrays but does not fill them. They are sized from the view's nnz, so
// a refresh must have run, and no row copy may be attached yet because the pointer is simply
// replaced. After a failure the partial copy stays on the view for barinit_model_free.
int barinit_dense_new(ZLVENV *env, BarrierModel *model) {
  Allocator *a = barinit_alloc(env);
  BarrierProblem *bp = model->problem;
  auto *rc = static_cast<BarrierRowCopy *>(zlvsys_malloc(a, sizeof(BarrierRowCopy)));
  if (rc == nullptr) return 1001;
  *rc = BarrierRowCopy{};
  bp->rowcopy = rc;
  rc->rowbeg = alloc_n<int64_t>(a, int64_t(bp->rows) + 1);
  rc->rowcol = alloc_n<int32_t>(a, bp->nnz);
  rc->rowpos = alloc_n<int64_t>(a, bp->nnz);
  rc->rowval = alloc_n<double>(a, bp->nnz);
  rc->rowunit = alloc_n<int32_t>(a, bp->rows);
  return rc->rowbeg && rc->rowcol && rc->rowpos && rc->rowval && rc->rowunit ? 0 : 1001;
}

void barinit_densecols_free(ZLVENV *env, DenseColumns **slot) {
  DenseColumns *dc = *slot;
  if (dc == nullptr) return;
  Allocator *a = barinit_alloc(env);
  zlvsys_free(a, &dc->updcols);
  zlvsys_free(a, &dc->extracols);
  zlvsys_free(a, &dc->colmark);
  zlvsys_free(a, &dc->drowbeg);
  zlvsys_free(a, &dc->drowcol);
  zlvsys_free(a, &dc->drowval);
  zlvsys_free(a, slot);
}

// Attaches the record to the model only once every array exists; on failure it frees its own
// partial work and leaves model->dense as it was.
int barinit_densecols_new(ZLVENV *env, BarrierModel *model, int mode, int32_t nextra,
                          int32_t nupd, int64_t patlen) {
  Allocator *a = barinit_alloc(env);
  BarrierProblem *bp = model->problem;
  auto *dc = static_cast<DenseColumns *>(zlvsys_malloc(a, sizeof(DenseColumns)));
  if (dc == nullptr) return 1001;
  *dc = DenseColumns{};
  // Modes 1 and 2 give kind 1, and every other value is stored as mode 3 with kind 2. Only kind 1
  // needs the extra-row arrays below: with 100 rows and 3 extra columns, drowbeg takes 104
  // entries.
  dc->kind = (mode == 1 || mode == 2) ? 1 : 2;
  dc->mode = mode == 1 ? 1 : mode == 2 ? 2 : 3;
  dc->nextra = nextra;
  dc->nupd = nupd;
  dc->ntotal = nextra + nupd;
  dc->updcols = alloc_n<int32_t>(a, nupd);
  dc->extracols = alloc_n<int32_t>(a, nextra);
  dc->colmark = calloc_n<int32_t>(a, bp->ncols);
  bool ok = dc->updcols && dc->extracols && dc->colmark;
  if (ok && dc->kind == 1) {
    dc->drowbeg = alloc_n<int64_t>(a, int64_t(bp->rows) + nextra + 1);
    dc->drowcol = alloc_n<int32_t>(a, patlen);
    dc->drowval = alloc_n<double>(a, patlen);
    ok = dc->drowbeg && dc->drowcol && dc->drowval;
  }
  if (!ok) {
    barinit_densecols_free(env, &dc);
    return 1001;
  }
  model->dense = dc;
  return 0;
}

// The slot is set before the arguments are checked, so after 1001 or 1003 the caller still owns
// whatever was made and must pass it to barinit_factor_free. The record starts zeroed, so arrays
// not reached are null.
int barinit_factor_new(ZLVENV *env, SparseFactor **slot, int32_t baserows, int32_t order,
                       int64_t nrank1, int32_t workers) {
  Allocator *a = barinit_alloc(env);
  auto *f = static_cast<SparseFactor *>(zlvsys_calloc(a, 1, sizeof(SparseFactor)));
  *slot = f;
  if (f == nullptr) return 1001;
  if (order < 0 || baserows < 0 || workers < 1 || nrank1 < 0) return 1003;
  f->order = order;
  f->baserows = baserows;
  f->nthreads = workers;
  f->areaworkers = workers;
  f->pivratio = 1.0;
  f->pivmin = 1e75;
  f->ooc = zlvparams_int_or(env, ZLV_PARAM_MEMORYEMPHASIS, 0) != 0 ? 1 : 0;
  barooc_init(&f->oocstore);
  // The order can be larger or smaller than the base row count, and the permutations must cover
  // both. Order 103 over 100 base rows gives 103 entries.
  const int64_t b = order, pmax = order > baserows ? order : baserows;
  f->colrows = calloc_n<int32_t *>(a, b);
  f->colcount = alloc_n<int32_t>(a, b);
  f->colstart = alloc_n<int64_t>(a, b + 1);
  f->updbeg = alloc_n<int64_t>(a, b + 1);
  f->perm = alloc_n<int32_t>(a, pmax);
  f->iperm = alloc_n<int32_t>(a, pmax);
  f->pivots = alloc_n<double>(a, b);
  // Zeroed because barinit_factor_free reads it even if no supernodes were ever found; with zeros,
  // each column's list is freed on its own.
  f->supermap = calloc_n<int32_t>(a, b);
  f->panelmap = alloc_n<int32_t>(a, b);
  f->diag = alloc_n<double>(a, b);
  bool ok = f->colrows && f->colcount && f->colstart && f->updbeg && f->perm && f->iperm &&
            f->pivots && f->supermap && f->panelmap && f->diag;
  if (nrank1 > 0) {
    // Set before the arrays exist, as the destructor loops up to this capacity and tests each
    // outer array for null. When nrank1 is 0 it stays 0 and that loop does nothing.
    f->updcap = nrank1;
    f->updlen = alloc_n<int32_t>(a, nrank1);
    f->updalloc = calloc_n<int32_t>(a, nrank1);
    f->updidx = calloc_n<int32_t *>(a, nrank1);
    f->updp = calloc_n<double *>(a, nrank1);
    f->updbeta = calloc_n<double *>(a, nrank1);
    ok = ok && f->updlen && f->updalloc && f->updidx && f->updp && f->updbeta;
  }
  if (workers >= 2) {
    f->taskbeg = alloc_n<int32_t>(a, b);
    f->taskend = alloc_n<int32_t>(a, b);
    f->done = alloc_n<int32_t>(a, b);
    ok = ok && f->taskbeg && f->taskend && f->done;
  }
  // Doubles per worker: at least 13664 and at least twice the order and twice the base rows. All
  // candidates are even, so the remainder by 4 can only be 0 or 2, and adding 2 makes a multiple
  // of four doubles. Consecutive areas then all start on the 32-byte boundary of the whole block.
  // Order 7001 gives 14002, rounded up to 14004.
  int64_t ws = 13664;
  if (2 * b > ws) ws = 2 * b;
  if (2 * int64_t(baserows) > ws) ws = 2 * int64_t(baserows);
  if (ws % 4 == 2) ws += 2;
  f->worksize = ws;
  int64_t cnt = 0;
  // The product with b + 1 also bounds the one with b, so one test covers both arrays. On overflow
  // they stay null and the final check returns 1001.
  if (!__builtin_mul_overflow(int64_t(workers), b + 1, &cnt)) {
    f->posspace = alloc_n<int32_t>(a, int64_t(workers) * b);
    f->idxspace = alloc_n<int32_t>(a, cnt);
  }
  if (!__builtin_mul_overflow(int64_t(workers), ws, &cnt)) f->workspace = aligned_doubles(a, cnt);
  ok = ok && f->posspace && f->idxspace && f->workspace;
  return ok ? 0 : 1001;
}

// All vectors start at zero. On failure the vectors already made stay in the record, and releasing
// them is left to the caller.
int barinit_iterate_alloc(ZLVENV *env, BarrierIterate *it, int32_t n, int64_t mn, int upper) {
  Allocator *a = barinit_alloc(env);
  it->x = calloc_n<double>(a, mn);
  it->y = calloc_n<double>(a, mn);
  it->z = calloc_n<double>(a, mn);
  if (upper) {
    it->t = calloc_n<double>(a, n);
    it->w = calloc_n<double>(a, n);
  }
  const bool ok = it->x && it->y && it->z && (!upper || (it->t && it->w));
  return ok ? 0 : 1001;
}

int barinit_iterate_new(ZLVENV *env, BarrierModel *model) {
  BarrierIterate *it = iterate_record(barinit_alloc(env));
  if (it == nullptr) return 1001;
  // Attached before its vectors are allocated, so a failure leaves a partial iterate that
  // barinit_model_free releases.
  model->iterate = it;
  BarrierProblem *bp = model->problem;
  return barinit_iterate_alloc(env, it, bp->ncols, int64_t(bp->rows) + bp->ncols,
                               bp->boundflags & 1);
}

// Unlike barinit_iterate_new, this cleans up after itself: on failure the slot's iterate pointer
// is not touched.
int barinit_slot_new(ZLVENV *env, BarrierModel *model, IterateSlot *slot) {
  Allocator *a = barinit_alloc(env);
  slot->measure = 1e75;
  BarrierIterate *it = iterate_record(a);
  if (it == nullptr) return 1001;
  // Sets a slot's empty iterate apart from a record fresh from iterate_record, whose number is 0.
  it->iternum = -1;
  BarrierProblem *bp = model->problem;
  if (barinit_iterate_alloc(env, it, bp->ncols, int64_t(bp->rows) + bp->ncols,
                            bp->boundflags & 1) != 0) {
    iterate_vectors_free(a, it);
    zlvsys_free(a, &it);
    return 1001;
  }
  slot->iterate = it;
  return 0;
}

// Call it after the dense columns are settled, because both the choice of algorithm and the length
// of the row vectors depend on them. The record is attached at once, so a failure part of the way
// through is left for barinit_model_free.
int barinit_work_new(ZLVENV *env, BarrierModel *model, int conegroup) {
  Allocator *a = barinit_alloc(env);
  auto *w = static_cast<BarrierWork *>(zlvsys_calloc(a, 1, sizeof(BarrierWork)));
  if (w == nullptr) return 1001;
  model->work = w;
  BarrierProblem *bp = model->problem;
  // Values 1 and 2 are taken as they are and 3 selects algorithm 0. Any other value chooses from
  // the model: without a diagonal Q the result is 1, with one it is 0, except that dense columns
  // in mode 2 bring it back to 1.
  const int32_t alg = zlvparams_int_or(env, ZLV_PARAM_BARALG, 0);
  if (alg == 1 || alg == 2)
    w->algorithm = alg;
  else if (alg == 3)
    w->algorithm = 0;
  else
    w->algorithm = bp->qobj == nullptr || (model->dense != nullptr && model->dense->mode == 2) ? 1 : 0;
  if (w->algorithm == 0) {
    w->centering = 0;
  } else {
    // Negative switches centering off and positive switches it on; 0 turns it on only when the
    // view has no diagonal Q. Algorithm 0 does not read this parameter.
    const int32_t c = zlvparams_int_or(env, 3034, 0);
    w->centering = c < 0 ? 0 : c > 0 ? 1 : (bp->qobj == nullptr ? 1 : 0);
  }
  w->nworkers = par_threads_wanted(env);
  const int64_t mn = int64_t(bp->rows) + bp->ncols;
  bool ok = true;
  // After the first failure the short-circuit skips the remaining allocations, whose pointers stay
  // null from the zeroed record. The vectors themselves are not initialised and must be written
  // before they are read.
  for (double *&v : w->vec) ok = ok && (v = alloc_n<double>(a, mn)) != nullptr;
  // Row vectors hold one more entry per dense column carried as a factor row.
  const int64_t extra = model->dense != nullptr && model->dense->kind == 1 ? model->dense->nextra : 0;
  for (double *&v : w->rowvec) ok = ok && (v = alloc_n<double>(a, bp->rows + extra)) != nullptr;
  if (bp->boundflags & 1)
    for (double *&v : w->colvec) ok = ok && (v = alloc_n<double>(a, bp->ncols)) != nullptr;
  if (!ok) return 1001;
  // The cone barrier keeps its own work record (made by its driver).
  w->conegroup = conegroup ? 1 : 0;
  if (barinit_slot_new(env, model, &w->spare) != 0) return 1001;
  if (barinit_slot_new(env, model, &w->best) != 0) return 1001;
  return 0;
}

// The spare and best iterates belong to this record and go with it, as does prodwork, which is
// made later, at the first parallel product.
void barinit_work_free(ZLVENV *env, BarrierWork **slot) {
  if (slot == nullptr || *slot == nullptr) return;
  Allocator *a = barinit_alloc(env);
  BarrierWork *w = *slot;
  barinit_link->socpopt_work_free(env, &w->socp);
  for (IterateSlot *s : {&w->spare, &w->best})
    if (s->iterate != nullptr) {
      iterate_vectors_free(a, s->iterate);
      zlvsys_free(a, &s->iterate);
    }
  for (double *&v : w->vec) zlvsys_free(a, &v);
  for (double *&v : w->rowvec) zlvsys_free(a, &v);
  for (double *&v : w->colvec) zlvsys_free(a, &v);
  zlvsys_free(a, &w->prodwork);
  zlvsys_free(a, slot);
}

void barinit_factor_free(ZLVENV *env, SparseFactor **slot) {
  if (slot == nullptr || *slot == nullptr) return;
  Allocator *a = barinit_alloc(env);
  SparseFactor *f = *slot;
  edinit_factor_free(env, &f->engine);
  // The inner arrays must go before the outer pointer arrays below, which hold the only way to
  // reach them. Each outer array is tested because construction may have stopped between them.
  for (int64_t k = 0; k < f->updcap; ++k) {
    if (f->updidx != nullptr) zlvsys_free(a, &f->updidx[k]);
    if (f->updp != nullptr) zlvsys_free(a, &f->updp[k]);
    if (f->updbeta != nullptr) zlvsys_free(a, &f->updbeta[k]);
  }
  zlvsys_free(a, &f->updlen);
  zlvsys_free(a, &f->updalloc);
  zlvsys_free(a, &f->updidx);
  zlvsys_free(a, &f->updp);
  zlvsys_free(a, &f->updbeta);
  zlvsys_free(a, &f->lval);
  if (f->colrows != nullptr) {
    detclock_charge(barinit_clock(env), uint64_t(f->order > 0 ? f->order : 0));
    // Each supernode's list is owned by its first column; the others point
    // into it.
    for (int32_t k = 0; k < f->order;) {
      // The map gives the last column of the supernode that starts at k. With {2, 2, 2, 3}, column
      // 0 is freed, columns 1 and 2 are set to null without freeing because they point inside its
      // block, and the walk goes on at column 3. Freeing every entry would release addresses that
      // were never allocated.
      const int32_t s = f->supermap != nullptr ? f->supermap[k] : 0;
      zlvsys_free(a, &f->colrows[k]);
      if (s > k) {
        for (int32_t c = k + 1; c <= s && c < f->order; ++c) f->colrows[c] = nullptr;
        k = s + 1;
      } else {
        ++k;
      }
    }
  }
  zlvsys_free(a, &f->colrows);
  zlvsys_free(a, &f->colcount);
  zlvsys_free(a, &f->colstart);
  zlvsys_free(a, &f->supermap);
  zlvsys_free(a, &f->updbeg);
  zlvsys_free(a, &f->updsrc);
  zlvsys_free(a, &f->updpos);
  zlvsys_free(a, &f->pivots);
  zlvsys_free(a, &f->diag);
  zlvsys_free(a, &f->perm);
  zlvsys_free(a, &f->iperm);
  zlvsys_free(a, &f->panelmap);
  zlvsys_free(a, &f->taskbeg);
  zlvsys_free(a, &f->taskend);
  zlvsys_free(a, &f->done);
  zlvsys_free(a, &f->posspace);
  zlvsys_free(a, &f->idxspace);
  zlvsys_free(a, &f->workspace);
  edinit_coneplan_free(env, &f->coneplan);
  barooc_close(&f->oocstore, nullptr);
  barooc_release(env, &f->oocstore);
  zlvsys_free(a, slot);
}

// Frees the model with everything it owns and leaves the problem itself alone. The pointer is
// copied to a local first, since clearing the slot may remove the last reference to the model.
void barinit_model_free(ZLVENV *env, BarrierModel **slot) {
  if (slot == nullptr || *slot == nullptr) return;
  Allocator *a = barinit_alloc(env);
  BarrierModel *m = *slot;
  *slot = nullptr;  // the slot may be the problem's own link
  barinit_work_free(env, &m->work);
  if (m->iterate != nullptr) {
    iterate_vectors_free(a, m->iterate);
    zlvsys_free(a, &m->iterate);
  }
  barinit_factor_free(env, &m->factor);
  barinit_densecols_free(env, &m->dense);
  // Only the view's own arrays are freed here. Objective, bounds, matrix and the diagonal of Q are
  // borrowed from the problem and stay with it.
  if (BarrierProblem *bp = m->problem) {
    barinit_link->socp_bar_conefree(env, bp);
    zlvsys_free(a, &bp->freecols);
    zlvsys_free(a, &bp->unitcol);
    if (BarrierRowCopy *rc = bp->rowcopy) {
      zlvsys_free(a, &rc->rowbeg);
      zlvsys_free(a, &rc->rowcol);
      zlvsys_free(a, &rc->rowpos);
      zlvsys_free(a, &rc->rowval);
      zlvsys_free(a, &rc->rowunit);
      zlvsys_free(a, &bp->rowcopy);
    }
    zlvsys_free(a, &m->problem);
  }
  // Needed when the model is freed through a pointer other than the problem's link. The comparison
  // keeps a different model that has since been linked to the problem in place. The problem must
  // still exist at this point.
  if (m->lp != nullptr && m->lp->barrier == m) zlvbar_unlink_model(m->lp);
  zlvsys_free(a, &m);
}
