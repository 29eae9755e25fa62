// The dual simplex work record: creation and reset, release, and the
// copies of the environment's limits and tolerances for a run.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/model/load.h"
#include "zelvo/model/load_link.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/solution.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/dheap.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/simplex/build.h"
#include "zelvo/simplex/disable.h"
#include "zelvo/simplex/dprice.h"
#include "zelvo/simplex/dualopt.h"
#include "zelvo/simplex/perturb.h"
#include "zelvo/simplex/price.h"
#include "zelvo/simplex/primopt.h"
#include "zelvo/simplex/price_core.h"
#include "zelvo/simplex/progress.h"
#include "zelvo/simplex/ratio.h"
#include "zelvo/simplex/sdfprice.h"
#include "zelvo/simplex/sdsprice.h"
#include "zelvo/simplex/siftprice.h"
#include "zelvo/simplex/simparam.h"
#include "zelvo/simplex/faclink_pricing.h"
#include "zelvo/simplex/zlvsift.h"

using namespace pricecore;

namespace {

// Keeps a dual simplex work record on lp->dual and provides the table through which the model code
// reaches the simplex. dualopt_setup_cleanup shows the whole path: dualopt_init_work makes or
// resets the record, dualopt_setup_limits copies parameters into it, and then the row-wise copy,
// the pricing record and the ratio test are set up on top. A record is reused while the problem's
// dimensions match and is rebuilt otherwise. In this code a bound at or beyond 1e20 in magnitude
// counts as infinite.
constexpr double kInf = 1e20;

// Rounds up to a multiple of 16, so that each block packed into the record's single allocation
// starts at a 16-byte offset: 17 becomes 32, while 16 and 0 stay as they are.
uint64_t round16(uint64_t b) { return (b + 15) & ~uint64_t(15); }

// The fixed part, then the row-weight storage, then the heap storage.
uint64_t fixed_bytes() { return round16(sizeof(DualSimplexWork)); }

// Must cope with a half-built record, because dualopt_init_work comes here after any failed
// allocation. The record is allocated zeroed, so arrays not reached yet are still null.
void free_arrays(ZLVENV *env, DualSimplexWork *w) {
  Allocator *a = alloc_of(env);
  ratio_free(env, &w->ratio);
  sparse_vec_free(env, &w->flips);
  sparse_vec_free(env, &w->work_m);
  if (w->work_dm.indices != nullptr || w->work_dm.values != nullptr) sparse_dvec_free(env, &w->work_dm);
  if (w->pivot_row.indices != nullptr || w->pivot_row.values != nullptr) sparse_dvec_free(env, &w->pivot_row);
  sparse_vec_free(env, &w->rho);
  zlvsys_free(a, &w->scratch);
  zlvsys_free(a, &w->cost);
  zlvsys_free(a, &w->dj_work);
  zlvsys_free(a, &w->box_value);
  zlvsys_free(a, &w->box_lower);
  zlvsys_free(a, &w->box_upper);
  zlvsys_free(a, &w->boxed_ok);
  zlvsys_free(a, &w->ray);
  zlvsys_free(a, &w->row_marks);
}

// Common reset of a new or existing record.
void reset(ZLVENV *env, ZLVLP *lp, DualSimplexWork *w, bool existing) {
  const LpData *d = lp->lpdata;
  const int32_t m = d->rows;
  const int32_t n = d->wcols;
  // The bias and heap storage lie behind the record in the same allocation. These offsets must
  // therefore add up in the same way as the total computed in dualopt_init_work, or the heap would
  // run past the end.
  char *base = reinterpret_cast<char *>(w);
  char *bias_block = base + fixed_bytes();
  const int64_t bsize = bias_size(m);
  char *heap_block = bias_block + round16(uint64_t(bsize));
  // Inverts the setting: a value of 0 gives off = 1, and any other value, the default 1 included,
  // gives 0.
  const int32_t off = simparam::int_or<1054>(env, 1) == 0 ? 1 : 0;
  bias_attach(&w->bias, bias_block, m, m, d->cols, off, clock_of(env));
  dheap_attach(&w->col_heap, heap_block, n, nullptr);
  w->col_heap.mode = 2;
  w->phase = 0;
  w->pricing = 0;
  w->recompute_hold = 0;
  w->recompute_request = kDualNotSet;
  w->crash_words[0] = w->crash_words[1] = 0;
  w->tol_primal = 0.0;
  w->tol_phase1 = 1e-7;
  w->word11 = 0;
  w->tol_dual = 0.0;
  w->tol_ratio_bound = 0.0;
  w->tol_ratio = 0.0;
  perturb_init(&w->perturb, env);
  progress_init(&w->progress, env, lp);
  // The default -1 means automatic; flip_decision turns it into an actual limit later.
  w->flip_mode = simparam::int_or<1051>(env, -1);
  w->flips.count = 0;
  w->work_m.count = 0;
  w->advanced = 0;
  w->update_word = -1;
  w->stop_in_phase1 = 0;
  w->infeas_threshold = 0.0;
  w->last_check_iter = -1;
  w->repairs = 0;
  w->tol_adjusts = 0;
  w->tol_checks = 0;
  // A new record skips this part because its arrays do not exist yet. For a reused one, row_marks
  // still has m entries, since dualopt_free_stale_work discards records made for another row
  // count.
  if (existing) {
    // The marks are wiped only if something was rejected, which saves a pass over m rows on the
    // usual reset.
    if (w->rejected_count != 0 && w->row_marks != nullptr) {
      std::memset(w->row_marks, 0, sizeof(int32_t) * size_t(m));
      w->rejected_count = 0;
    }
    if (w->work_dm.dim > 0) sparse_dvec_clear(&w->work_dm, clock_of(env));
    if (w->pivot_row.dim > 0) sparse_dvec_clear(&w->pivot_row, clock_of(env));
  }
}

// Long-step limit of the ratio test from the bound-flip setting.
void flip_decision(ZLVENV *env, ZLVLP *lp, DualSimplexWork *w) {
  const LpData *d = lp->lpdata;
  const int32_t m = d->rows;
  const int32_t N = d->icols_art;
  int32_t setting = w->flip_mode;
  // A basis, or start values alone, on the problem.
  const BasisRecord *b = lp->basis;
  // A status basis counts only when both the column and the row statuses are there, while any one
  // of the start vectors is enough by itself. With the advanced start parameter at 0, none of them
  // counts.
  const bool advanced = simparam::int_or<ZLV_PARAM_ADVIND>(env, 1) != 0 && b != nullptr &&
                        ((b->cstat != nullptr && b->rstat != nullptr) || b->x != nullptr ||
                         b->rowval != nullptr || b->dj != nullptr || b->pi != nullptr);
  // Only the automatic setting gives way to a starting basis or start values; an explicit 2 still
  // lifts the limit below.
  if (setting == -1 && advanced) setting = 0;
  if (setting == 2) {
    w->ratio->longstep_limit = kRatioNoLimit;
  } else if (setting == -1) {
    // Columns past the structural ones are counted as boxed from the outset. With N = 12 and 10
    // structurals the count starts at 2; four boxed structurals make 6, and 2 * 6 <= 12 gives
    // limit 0, while a fifth makes 14 > 12 and leads on to the cost test.
    int64_t boxed = int64_t(N) - int64_t(d->cols);
    for (int32_t j = 0; j < d->cols; ++j)
      if (d->lb[j] > -kInf && d->ub[j] < kInf) ++boxed;
    if (2 * boxed <= int64_t(N)) {
      w->ratio->longstep_limit = 0;
    } else {
      int32_t nz = 0;
      double big = 0.0;
      for (int32_t j = 0; j < d->cols; ++j) {
        if (d->obj[j] != 0.0) ++nz;
        const double a = std::fabs(d->obj[j]);
        if (a > big) big = a;
      }
      // Long steps of up to m are allowed when at least two costs are nonzero and the largest is
      // below 1e9 in magnitude.
      if (nz > 1 && big < 1e9) w->ratio->longstep_limit = m;
    }
  } else {
    w->ratio->longstep_limit = 0;
  }
}

}  // namespace

// Leaves lp->dual ready for a run, from a reused or a newly built record. It returns 1009 when
// there is no usable problem and 1001 when memory or index range runs out; a build that fails part
// way is released again, so no partial record stays on the problem.
int dualopt_init_work(ZLVENV *env, ZLVLP *lp) {
  if (!ouris_is_problem(lp) || lp->lpdata == nullptr) return 1009;
  const LpData *d = lp->lpdata;
  const int32_t m = d->rows;
  const int32_t n = d->wcols;
  const int32_t N = d->icols_art;
  Allocator *a = alloc_of(env);
  // A record made for other dimensions is rebuilt.
  dualopt_free_stale_work(env, lp);
  DualSimplexWork *w = lp->dual;
  if (w != nullptr) {
    reset(env, lp, w, true);
  } else {
    const int64_t bsize = bias_size(m);
    const int64_t hsize = dheap_bytes(n);
    // A negative size means the storage cannot be had for these dimensions, and is reported like a
    // failed allocation.
    if (bsize < 0 || hsize < 0) return 1001;
    const uint64_t total = fixed_bytes() + round16(uint64_t(bsize)) + round16(uint64_t(hsize));
    w = static_cast<DualSimplexWork *>(zlvsys_calloc(a, 1, total));
    if (w == nullptr) return 1001;
    dualopt_register_slot();
    // The problem owns the record from here on. This has to come before the remaining allocations,
    // because the failure paths release everything through dualopt_free_work, which starts from
    // lp->dual.
    lp->dual = w;
    faclink_pricing_register();
    reset(env, lp, w, false);
    w->rejected_count = 0;
    w->work_dm.dim = 0;
    w->work_dm.nnz = -1;
    w->keep_costs = 0;
    // dualopt_free_stale_work compares this with the problem's column count to tell whether the
    // record still fits.
    w->columns = N;
    // Artificial columns go after the structural ones, at most one per
    // row slot of the LP data.
    const int64_t room64 = std::max<int64_t>(N, int64_t(n) + std::max(d->rowcap, m));
    // The sum is formed in 64 bits because column indices are 32-bit: 2,000,000,000 columns plus
    // 200,000,000 row slots would exceed 2,147,483,647, and the call ends with 1001.
    if (room64 > INT32_MAX) {
      dualopt_free_work(env, lp);
      return 1001;
    }
    const int32_t room = int32_t(room64);
    // The scratch array is sized for the longer of the two dimensions, so it can hold either one
    // entry per row or one per column.
    const int32_t big = m > room ? m : room;
    uint64_t nb = 0, ib = 0, mb = 0, sb = 0;
    // Each size is at least one element, so that a problem without rows or columns still requests
    // real memory and a null result below can only mean failure.
    bool ok = zlvsys_size_sum(&nb, 1, sizeof(double), int64_t(room > 0 ? room : 1)) &&
              zlvsys_size_sum(&ib, 1, sizeof(int32_t), int64_t(room > 0 ? room : 1)) &&
              zlvsys_size_sum(&mb, 1, sizeof(int32_t), int64_t(m > 0 ? m : 1)) &&
              zlvsys_size_sum(&sb, 1, sizeof(int32_t), int64_t(big > 0 ? big : 1));
    int st = ok ? 0 : 1001;
    if (st == 0) {
      w->row_marks = static_cast<int32_t *>(zlvsys_calloc(a, 1, mb));
      w->cost = static_cast<double *>(zlvsys_calloc(a, 1, nb));
      w->dj_work = static_cast<double *>(zlvsys_calloc(a, 1, nb));
      w->box_value = static_cast<double *>(zlvsys_calloc(a, 1, nb));
      w->box_lower = static_cast<int32_t *>(zlvsys_calloc(a, 1, ib));
      w->box_upper = static_cast<int32_t *>(zlvsys_calloc(a, 1, ib));
      w->boxed_ok = static_cast<int32_t *>(zlvsys_calloc(a, 1, ib));
      w->ray = static_cast<double *>(zlvsys_calloc(a, 1, nb));
      w->scratch = static_cast<int32_t *>(zlvsys_calloc(a, 1, sb));
      if (!w->row_marks || !w->cost || !w->dj_work || !w->box_value || !w->box_lower ||
          !w->box_upper || !w->boxed_ok || !w->ray || !w->scratch)
        st = 1001;
    }
    if (st == 0) st = sparse_vec_alloc(env, &w->flips, room > 0 ? room : 1);
    if (st == 0) st = sparse_vec_alloc(env, &w->work_m, m > 0 ? m : 1);
    // Its values serve dual phase 1 as a dense row vector, zero between uses.
    if (st == 0) std::memset(w->work_m.values, 0, sizeof(double) * size_t(m > 0 ? m : 1));
    if (st == 0) st = sparse_dvec_alloc(env, &w->work_dm, m > 0 ? m : 1);
    if (st == 0) st = sparse_dvec_alloc(env, &w->pivot_row, room > 0 ? room : 1);
    if (st == 0) st = sparse_vec_alloc(env, &w->rho, m > 0 ? m : 1);
    if (st == 0) st = ratio_create(env, room, &w->ratio);
    // Whatever code the failing step gave, the caller sees 1001.
    if (st != 0) {
      dualopt_free_work(env, lp);
      return 1001;
    }
    w->work_dm.nnz = 0;
    w->pivot_row.nnz = 0;
    w->flips.count = 0;
    w->work_m.count = 0;
    w->rho.count = 0;
  }
  // Runs for new and reused records alike, since the bounds, costs and basis it looks at may have
  // changed. It writes into w->ratio and so must follow ratio_create.
  flip_decision(env, lp, w);
  // With keep_costs set, the working costs from the previous run survive the reset. Otherwise they
  // are reloaded: the objective for structural columns and 0 for the rest, up to N.
  if (!w->keep_costs) {
    for (int32_t j = 0; j < N; ++j) w->cost[j] = j < d->cols ? d->obj[j] : 0.0;
  }
  // Set last, once everything is in place; dualopt_invalidate_work clears it without releasing
  // anything.
  w->valid = 1;
  return 0;
}

// Any pointer to the record taken before this call may be dangling afterwards, which is why
// dualopt_init_work reads lp->dual only once it has returned.
void dualopt_free_stale_work(ZLVENV *env, ZLVLP *lp) {
  if (!ouris_is_problem(lp) || lp->lpdata == nullptr || lp->dual == nullptr) return;
  const LpData *d = lp->lpdata;
  const DualSimplexWork *w = lp->dual;
  // The bias and heap storage are part of the record's allocation and cannot grow in place, so a
  // change in the row or column count forces a rebuild. A missing ratio record does too.
  if (w->bias.n != d->rows || w->col_heap.n != d->wcols || w->ratio == nullptr || w->columns != d->icols_art)
    dualopt_free_work(env, lp);
}

void dualopt_free_work(ZLVENV *env, ZLVLP *lp) {
  if (!ouris_is_problem(lp) || lp->dual == nullptr) return;
  // The pricing records and dynamic rows are released through lp, so they go first, while lp->dual
  // is still there; the record itself goes last.
  sdsprice_free(env, lp);
  sdfprice_free(env, lp);
  dualopt_dynrows_free(env, lp);
  siftprice_free(env, lp);
  free_arrays(env, lp->dual);
  zlvsys_free(alloc_of(env), &lp->dual);
}

// Copies the parameters into whichever work records exist; either may be absent. Parameters
// changed after this call have no effect on these fields until it runs again.
void dualopt_setup_limits(ZLVENV *env, ZLVLP *lp, int32_t mode) {
  DualSimplexWork *w = lp->dual;
  SimplexWork *s = lp->simplex;
  const LpData *d = lp->lpdata;
  const int32_t m = d->rows;
  if (s != nullptr) {
    s->iter_limit = simparam::long_or<ZLV_PARAM_ITLIM>(env, 9223372036800000000LL);
    s->rows = m;
    s->time_limit = simparam::dbl_or<ZLV_PARAM_TILIM>(env, 1e75);
    s->sing_tol = simparam::dbl_or<ZLV_PARAM_SINGTOL>(env, 1e-11);
    const int32_t singlim = simparam::int_or<ZLV_PARAM_SINGLIM>(env, 10);
    s->sing_limit = singlim;
    s->repair_count = 0;
    // The number of repair passes grows with the order of magnitude of the row count: 0 up to 9
    // rows, 1 below 100, 2 below 1000, 3 below 10000, then 4.
    const int32_t k = m <= 9 ? 0 : m < 100 ? 1 : m < 1000 ? 2 : m < 10000 ? 3 : 4;
    // A nonzero singularity limit keeps the passes below it. With 5000 rows k is 3; a limit of 2
    // cuts that to 1, while the default 10 leaves it at 3.
    s->repair_passes = (singlim != 0 && k >= singlim) ? (k < singlim - 1 ? k : singlim - 1) : k;
    // For a maximisation the lower objective limit is used with its sign turned, so the stored
    // limit is an upper one in both directions. The defaults give 1e75 either way.
    s->obj_limit = d->objsen == -1 ? -simparam::dbl_or<ZLV_PARAM_OBJLLIM>(env, -1e75) : simparam::dbl_or<ZLV_PARAM_OBJULIM>(env, 1e75);
  }
  if (w == nullptr) return;
  w->tol_primal = simparam::dbl_or<ZLV_PARAM_EPRHS>(env, 1e-6);
  w->tol_dual = simparam::dbl_or<ZLV_PARAM_EPOPT>(env, 1e-6);
  const double cap = d->tol[1];
  // The problem's own tolerance can only tighten the ratio test: 1e-9 replaces a dual tolerance of
  // 1e-6, while 0 or 1e-5 leaves 1e-6 in force.
  const double t = (cap > 0.0 && cap < w->tol_dual) ? cap : w->tol_dual;
  w->tol_ratio_bound = t;
  w->tol_ratio = t;
  // Any basis record counts, one of start values alone included.
  w->advanced = ouris_has_basis_record(lp) && simparam::int_or<ZLV_PARAM_ADVIND>(env, 1) != 0 ? 1 : 0;
  w->pricing = mode;
}

// The order matters: the limits and the ratio setup need the record that dualopt_init_work makes.
// If a later step fails, its code is returned and the record stays on the problem.
int dualopt_setup_cleanup(ZLVENV *env, ZLVLP *lp, int32_t mode) {
  if (mode < 0 || mode > 6) return 1257;
  int st = dualopt_init_work(env, lp);
  if (st != 0) return st;
  dualopt_setup_limits(env, lp, mode);
  st = price_rowcopy_build(env, lp);
  if (st != 0) return st;
  // Modes 1 and 6 use the sdfprice record; the other accepted modes use sdsprice.
  st = (mode == 1 || mode == 6) ? sdfprice_setup(env, lp) : sdsprice_setup(env, lp);
  if (st != 0) return st;
  ratio_setup_dual(env, lp->dual->ratio, lp);
  return 0;
}

// The next dualopt_init_work will then reload the working costs from the objective.
void dualopt_clear_keep_costs(ZLVLP *lp) {
  if (lp != nullptr && lp->dual != nullptr) lp->dual->keep_costs = 0;
}

void dualopt_mark_norms_stale(DualWeightedPricing *rec) {
  if (rec != nullptr) rec->stale = 1;
}

void dualopt_invalidate_work(ZLVLP *lp) {
  if (lp != nullptr && lp->dual != nullptr) lp->dual->valid = 0;
}

// ---- The problem's simplex slot --------------------------------------------------

namespace {

void slot_dual_invalidate(ZLVENV *, ZLVLP *lp) { dualopt_invalidate_work(lp); }
void slot_norms_invalidate(ZLVENV *, ZLVLP *lp) { sdprice_invalidate_norms(lp); }
int slot_rows_out(const ZLVLP *lp) { return siftprice_rows_out(lp) != 0 ? 1 : 0; }
// The primal or the dual work record counts rejected columns or rows.
int slot_rejecting(const ZLVLP *lp) {
  return (lp->primal != nullptr && lp->primal->rejected_count != 0) ||
                 (lp->dual != nullptr && lp->dual->rejected_count != 0)
             ? 1
             : 0;
}

// The copy keeps the source's disabled rows out of its simplex too.
int slot_disable_copy(ZLVENV *env, ZLVLP *dst, const ZLVLP *src) {
  int32_t disabled = 0;
  const int32_t *rows = disable_get_list(src, &disabled);
  if (rows != nullptr && disabled > 0) {
    // The list borrows the source's row array, so src must stay unchanged until disable_add_list
    // returns.
    const DisableRowList list{disabled, rows};
    return disable_add_list(env, dst, &list);
  }
  return 0;
}

int slot_perturbed(const ZLVLP *lp) {
  return (lp->primal != nullptr && lp->primal->perturbation.state != 0) ||
                 (lp->dual != nullptr && lp->dual->perturb.state != 0)
             ? 1
             : 0;
}

int slot_rowwise_built(const ZLVLP *lp) {
  // A row-wise record may exist without holding a copy; kind -1 marks that state and is reported
  // as not built.
  return lp->rowwise != nullptr && price_rowcopy_kind(lp->rowwise) != -1 ? 1 : 0;
}

const int64_t *slot_hidden_ends(const ZLVLP *lp) {
  // Stays null if the call below has no ranges to hand out, so a null result means none. The
  // second output is not wanted here.
  const int64_t *ends = nullptr;
  disable_get_hidden_ranges(lp, &ends, nullptr);
  return ends;
}

// The entries are matched to the members of LoadSimplexSlot by position, so they must keep its
// order. Two neighbours of the same signature could be exchanged without a compile error.
constexpr LoadSimplexSlot kSimplexSlot = {
    poptutil_free_work,
    dualopt_free_work,
    slot_dual_invalidate,
    slot_norms_invalidate,
    dualopt_dynrows_free,
    slot_rows_out,
    slot_rejecting,
    price_rowcopy_free,
    price_rowcopy_invalidate,
    price_rowcopy_invalidate_all,
    disable_free,
    disable_reset,
    build_free_basis_position_map,
    zlvsift_discard_state,
    slot_disable_copy,
    slot_hidden_ends,
    disable_scale_hidden,
    disable_unscale_hidden,
    disable_note_deleted_rows,
    disable_note_deleted_row_set,
    disable_rebuild_rowmap,
    build_position_map,
    disable_free_cache,
    slot_rowwise_built,
    slot_perturbed,
};

}  // namespace

void dualopt_register_slot() { load_link_register(&kSimplexSlot); }
