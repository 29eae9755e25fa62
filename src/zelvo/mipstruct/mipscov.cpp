// Enumerated cover cuts: the root's list of maximal packings per short
// knapsack side and the covering LP over them that each separation round
// solves.
#include "zelvo/mipstruct/mipscov.h"

#include <algorithm>
#include <cmath>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/mipclone.h"
#include "zelvo/mip/mipcpool.h"
#include "zelvo/mip/mipimpr.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/mipstruct/mipcgknap.h"
#include "zelvo/mipstruct/mipimpl.h"
#include "zelvo/mipstruct/mipknap.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/solution.h"
#include "zelvo/model/uchange.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvlock.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/simplex/stubs.h"

namespace {

// Turns short knapsack row sides into cuts in two phases that share one record held by the search
// state. The build loads each marked side as a knapsack over literals, enumerates its packings as
// bit masks and clears the mark of a side it cannot keep. Separation only reads that record: per
// side it solves a covering LP at the given point, and when the optimum passes a threshold the
// LP's duals become the coefficients of a cut. The cut is rewritten from literals to columns,
// strengthened and offered to the pool. The build has to run first; without a record, separation
// returns 0 and adds nothing.
constexpr int32_t kSideRow = 0x10;      // the row's less-or-equal side is short
constexpr int32_t kSideNegated = 0x20;  // its greater-or-equal side is short

// Adds one table lookup per byte of m. For 0x10B the two low bytes give 3 and 1, so the result is
// 4. The top byte needs no mask because shifting an unsigned value brings in zeros.
int popcount32(uint32_t m) {
  static const auto table = [] {
    struct T {
      uint8_t b[256];
    } t{};
    for (int k = 0; k < 256; ++k) t.b[k] = uint8_t(__builtin_popcount(unsigned(k)));
    return t;
  }();
  return table.b[m & 255u] + table.b[(m >> 8) & 255u] + table.b[(m >> 16) & 255u] + table.b[m >> 24];
}

// Asks for at least one element, so that a null result means a failed allocation even when n is 0.
template <typename T>
T *alloc_array(Allocator *a, int64_t n) {
  return static_cast<T *>(zlvsys_malloc(a, sizeof(T) * size_t(std::max<int64_t>(n, 1))));
}

// One block holds the record and its four arrays, so that the search
// state's slot frees it like its other flat data.
EnumCoverData *data_new(Allocator *a, int32_t sides, int64_t items, int64_t masks) {
  // Rounding each part up to a multiple of 16 keeps every array start aligned as long as the block
  // itself is. With 3 sides a begin array has 4 entries, 32 bytes; 5 items take 20 bytes, rounded
  // to 32.
  auto round16 = [](uint64_t v) { return (v + 15) & ~uint64_t(15); };
  const uint64_t hdr = round16(sizeof(EnumCoverData));
  const uint64_t begs = round16(sizeof(int64_t) * (uint64_t(sides) + 1));
  const uint64_t its = round16(sizeof(int32_t) * uint64_t(std::max<int64_t>(items, 1)));
  const uint64_t mks = round16(sizeof(int32_t) * uint64_t(std::max<int64_t>(masks, 1)));
  uint64_t total = 0;
  // A failing size sum gives null just as a failed allocation does, and the build answers 1001 for
  // both.
  if (!zlvsys_size_sum(&total, 5, hdr, 1, begs, 1, its, 1, begs, 1, mks, 1)) return nullptr;
  auto *block = static_cast<char *>(zlvsys_malloc(a, size_t(total)));
  if (block == nullptr) return nullptr;
  auto *d = reinterpret_cast<EnumCoverData *>(block);
  *d = EnumCoverData{};
  d->side_capacity = sides;
  d->item_capacity = items;
  d->mask_capacity = masks;
  d->item_begin = reinterpret_cast<int64_t *>(block + hdr);
  d->items = reinterpret_cast<int32_t *>(block + hdr + begs);
  d->mask_begin = reinterpret_cast<int64_t *>(block + hdr + begs + its);
  // The parts lie in the order record, item_begin, items, mask_begin, masks, so both begin arrays
  // come before this one and begs counts twice.
  d->masks = reinterpret_cast<int32_t *>(block + hdr + 2 * begs + its);
  d->item_begin[0] = 0;
  d->mask_begin[0] = 0;
  return d;
}

// Changing one bit rewrites the row's whole flag word, so the write lock is held around it once
// access_ready is set; otherwise a concurrent change of another bit in the same word could be
// lost.
void clear_flag(ZLVENV *env, MipSearchState *state, int32_t row, int32_t bit) {
  const bool lock = state->access_ready != 0;
  if (lock) zlvlock_rw_wrlock(env, &state->access);
  state->rowflags[row] &= ~bit;
  if (lock) zlvlock_rw_unlock(&state->access);
}

}  // namespace

void mipscov_free(ZLVENV *env, EnumCoverData **slot) {
  if (slot == nullptr || *slot == nullptr) return;
  zlvsys_free(env->allocator, slot);
}

const EnumCoverData *mipscov_data(const MipSearchState *state) {
  if (state == nullptr) return nullptr;
  return static_cast<const EnumCoverData *>(state->slots[MIPSLOT_KNAPSACK_ROWS].data);
}

int mipscov_build(ZLVENV *env, ZLVLP *lp, MipSearchState *state, int32_t sides, int64_t items) {
  if (env == nullptr || lp == nullptr || lp->lpdata == nullptr || state == nullptr) return 1004;
  // Runs before the other checks, so every later return that installs nothing leaves the state
  // without data instead of with the masks of an earlier build.
  mipsoln_replace_coverdata(env, state, nullptr);
  const LpData *ld = lp->lpdata;
  const auto *beg = static_cast<const int64_t *>(state->slots[MIPSLOT_PROP_ROWBEG].data);
  const auto *end = static_cast<const int64_t *>(state->slots[MIPSLOT_PROP_ROWEND].data);
  const auto *ind = static_cast<const int32_t *>(state->slots[MIPSLOT_PROP_ROWIND].data);
  const auto *val = static_cast<const double *>(state->slots[MIPSLOT_PROP_ROWVAL].data);
  const char *types = static_cast<const char *>(state->slots[MIPSLOT_CTYPE].data);
  if (types == nullptr) types = ld->ctype;
  if (sides <= 0 || items <= 0 || beg == nullptr || end == nullptr || ind == nullptr || val == nullptr ||
      types == nullptr || state->glb == nullptr || state->rowflags == nullptr)
    return 0;
  // Rows from prop_rows on are left out, because the row-wise arrays are read by row index below.
  const int32_t m = std::min(ld->rows, state->prop_rows), n = ld->cols;
  int64_t entries = 0;
  for (int32_t r = 0; r < m; ++r) entries += end[r] - beg[r];
  const int32_t limit_items = zlvparams_int_or(env, 2083, 0);
  const double feastol = zlvparams_dbl_or(env, ZLV_PARAM_EPRHS, 1e-6);
  Allocator *a = env->allocator;
  // All sides share room for 30 masks per row entry, so 200 entries give 6000. Each side is
  // offered what the kept sides before it have left.
  EnumCoverData *d = data_new(a, sides, items, 30 * entries);
  int32_t *cols = alloc_array<int32_t>(a, n);
  double *w = alloc_array<double>(a, n);
  int32_t *comp = alloc_array<int32_t>(a, n);
  auto *dense = static_cast<double *>(zlvsys_calloc(a, size_t(std::max(n, 1)), sizeof(double)));
  int st = 0;
  if (d == nullptr || cols == nullptr || w == nullptr || comp == nullptr || dense == nullptr) st = 1001;
  const auto *impl = static_cast<const ImplicationTable *>(state->slots[MIPSLOT_IMPLICATIONS].data);
  const int32_t *partner = mipimpl_get_data(impl);
  DetClock *clock = detmt_env_clock(env);
  int64_t nitems = 0, nmasks = 0;
  for (int32_t r = 0; st == 0 && r < m; ++r) {
    for (int side = 0; side < 2; ++side) {
      const int32_t bit = side == 0 ? kSideRow : kSideNegated;
      if ((state->rowflags[r] & bit) == 0) continue;
      const char s = ld->sense[r];
      // An 'L' row can only supply side 0 and a 'G' row only side 1, while an 'E' row can supply
      // both and then takes two places in the record.
      if (side == 0 ? !(s == 'L' || s == 'E') : !(s == 'G' || s == 'E')) continue;
      MipKnapsack k{0, cols, w, comp, 0.0};
      mipknap_load_row(env, state, partner, types, state->glb, state->gub, ld->rhs[r], n, r, side == 0 ? 'L' : 'G',
                       end[r] - beg[r], ind + beg[r], val + beg[r], side, 0, dense, &k);
      detclock_charge(clock, uint64_t(end[r] - beg[r]));
      // Sides outside 2..L, beyond the announced room or over 32 items
      // are dropped with their mark.
      bool keep = k.length >= 2 && k.length <= limit_items && k.length <= 32 && d->count < d->side_capacity &&
                  nitems + k.length <= d->item_capacity;
      int64_t got = 0;
      if (keep) {
        // The right-hand side is widened by the feasibility tolerance, so a set that fills the
        // knapsack exactly is not lost to rounding. Masks are written straight behind the kept
        // ones; if the side is dropped, nmasks stays put and the next side overwrites them.
        const int rc = mipcgknap_enum_packings(k.length - 1, k.weights, d->mask_capacity - nmasks, d->masks + nmasks,
                                               &got, clock, k.rhs + feastol);
        keep = rc == 0 && got > 0;
      }
      if (!keep) {
        clear_flag(env, state, r, bit);
        continue;
      }
      // Column 5 is stored as 5 and its complement as -6, which decodes as -1 - (-6) = 5. The
      // shift by one lets column 0 have a complement, -1. Position q matches bit q of the side's
      // masks.
      for (int32_t q = 0; q < k.length; ++q)
        d->items[nitems + q] = k.complemented[q] != 0 ? -1 - k.columns[q] : k.columns[q];
      nitems += k.length;
      nmasks += got;
      // The count goes up first, so the two begin entries written next mark the end of this side
      // and the start of the following one. That is why the begin arrays have one entry more than
      // there are sides.
      ++d->count;
      d->item_begin[d->count] = nitems;
      d->mask_begin[d->count] = nmasks;
    }
  }
  zlvsys_free(a, &cols);
  zlvsys_free(a, &w);
  zlvsys_free(a, &comp);
  zlvsys_free(a, &dense);
  if (st != 0 || d == nullptr || d->count == 0) {
    mipscov_free(env, &d);
    return st;
  }
  mipsoln_replace_coverdata(env, state, d);
  return 0;
}

int mipscov_build_root(ZLVENV *env, ZLVLP *lp, MipSearchState *state) {
  if (env == nullptr || lp == nullptr || lp->lpdata == nullptr || state == nullptr) return 1004;
  if (state->rowflags == nullptr) return 0;
  // Capped at 32 because a packing is a 32-bit mask. Below 2 no side could pass the length test of
  // the build, so nothing is built.
  const int32_t limit_items = std::min(zlvparams_int_or(env, 2083, 0), 32);
  if (limit_items < 2) return 0;
  const int32_t m = std::min(lp->lpdata->rows, state->prop_rows);
  int32_t sides = 0;
  for (int32_t r = 0; r < m; ++r)
    sides += ((state->rowflags[r] & kSideRow) != 0) + ((state->rowflags[r] & kSideNegated) != 0);
  if (sides == 0) return 0;
  // The item room assumes that every marked side is full: 3 sides with a limit of 10 reserve 30
  // items. The product is formed in 64 bits.
  return mipscov_build(env, lp, state, sides, int64_t(sides) * limit_items);
}

namespace {

// Buffers sized once for the largest side and reused for all. obj, lb, ub, beg and cnt are per
// packing, rhs, pi, coef, col and sense per item, and ind and val per set mask bit.
struct SepWork {
  double *obj, *lb, *ub, *rhs, *val, *pi, *coef;
  int64_t *beg;
  int32_t *cnt, *ind, *col;
  char *sense;
};

void work_free(Allocator *a, SepWork *w) {
  zlvsys_free(a, &w->obj);
  zlvsys_free(a, &w->lb);
  zlvsys_free(a, &w->ub);
  zlvsys_free(a, &w->rhs);
  zlvsys_free(a, &w->val);
  zlvsys_free(a, &w->pi);
  zlvsys_free(a, &w->coef);
  zlvsys_free(a, &w->beg);
  zlvsys_free(a, &w->cnt);
  zlvsys_free(a, &w->ind);
  zlvsys_free(a, &w->col);
  zlvsys_free(a, &w->sense);
}

// Solves the covering LP of side s at the item values in w->rhs; *found
// is set when its optimum exceeds threshold, w->pi then holds the duals.
int solve_side(ZLVENV *env, const EnumCoverData *d, int32_t s, SepWork *w, double threshold, bool *found) {
  *found = false;
  // Packings are the LP's columns and items its rows; the weights of the packings holding item i
  // must add up to at least its value. If three items exclude each other, the masks are 1, 2 and
  // 4, and at values 0.5 each the optimum is 1.5. The duals (1, 1, 1) then give y0 + y1 + y2 <= 1,
  // which every packing satisfies and the point violates by 0.5.
  const int32_t n = int32_t(d->item_begin[s + 1] - d->item_begin[s]);
  const int64_t m0 = d->mask_begin[s], nm = d->mask_begin[s + 1] - m0;
  int64_t e = 0;
  for (int64_t k = 0; k < nm; ++k) {
    w->beg[k] = e;
    const uint32_t mk = uint32_t(d->masks[m0 + k]);
    for (int32_t i = 0; i < n; ++i)
      if (mk & (uint32_t(1) << i)) w->ind[e++] = i;
    w->cnt[k] = int32_t(e - w->beg[k]);
  }
  detclock_charge(detmt_env_clock(env), uint64_t(e) + uint64_t(n));
  int st = 0;
  ZLVLP *clp = load_createprob(env, &st, "clp");
  if (clp == nullptr) return st != 0 ? st : 1001;
  clp->probtype = ZLV_PROB_NODELP;
  st = uchange_copylp(env, clp, int32_t(nm), n, 1, w->obj, w->rhs, w->sense, w->beg, w->cnt, w->ind, w->val, w->lb,
                      w->ub, nullptr, nullptr, nullptr);
  if (st == 0) st = stubs_run_primal(env, clp, nullptr);
  // An LP that ends without such a solution is no error: found stays false and the caller goes on
  // to the next side.
  if (st == 0 && ouris_has_simplex_solution(clp) && clp->solstat == 1) {
    double z = 0;
    st = solution_getobjval(env, clp, &z);
    if (st == 0 && z > threshold) {
      st = solution_getpi(env, clp, w->pi, 0, n - 1);
      *found = st == 0;
    }
  }
  load_freeprob(env, &clp);
  return st;
}

}  // namespace

int mipscov_separate_at(ZLVENV *env, ZLVLP *lp, const double *x, MipSearchState *state, int32_t max_cuts,
                        int64_t max_nonzeros, CutPool *pool, int32_t slot, int32_t *cuts_out, int64_t *nonzeros_out) {
  if (cuts_out != nullptr) *cuts_out = 0;
  if (nonzeros_out != nullptr) *nonzeros_out = 0;
  const EnumCoverData *d = mipscov_data(state);
  // This test comes before the argument checks, so a null state or an absent record is a normal
  // empty result. Past it, state is known to be non-null.
  if (d == nullptr || d->count <= 0 || max_cuts <= 0 || max_nonzeros <= 0) return 0;
  if (env == nullptr || x == nullptr || pool == nullptr) return 1004;
  const int32_t ncols = lp != nullptr && lp->lpdata != nullptr ? lp->lpdata->cols : 0;
  const double feastol = zlvparams_dbl_or(env, ZLV_PARAM_EPRHS, 1e-6);
  const double inttol = zlvparams_dbl_or(env, ZLV_PARAM_EPINT, 1e-5);
  // A cut normally needs an optimum above 1.03. Only when both tolerances are at most 1e-9 does
  // the limit drop to 1 plus the larger of them.
  const double threshold = feastol <= 1e-9 && inttol <= 1e-9 ? 1.0 + std::max(feastol, inttol) : 1.03;
  // Room for the largest side.
  int32_t items = 0;
  int64_t masks = 0, bits = 0;
  DetClock *clock = detmt_env_clock(env);
  for (int32_t s = 0; s < d->count; ++s) {
    // The three maxima are taken separately and may come from different sides, so the buffers fit
    // each side.
    items = std::max(items, int32_t(d->item_begin[s + 1] - d->item_begin[s]));
    const int64_t nm = d->mask_begin[s + 1] - d->mask_begin[s];
    masks = std::max(masks, nm);
    int64_t b = 0;
    for (int64_t k = d->mask_begin[s]; k < d->mask_begin[s + 1]; ++k) b += popcount32(uint32_t(d->masks[k]));
    bits = std::max(bits, b);
    detclock_charge(clock, uint64_t(nm) + uint64_t(items));
  }
  Allocator *a = env->allocator;
  SepWork w{};
  w.obj = alloc_array<double>(a, masks);
  w.lb = alloc_array<double>(a, masks);
  w.ub = alloc_array<double>(a, masks);
  w.beg = alloc_array<int64_t>(a, masks + 1);
  w.cnt = alloc_array<int32_t>(a, masks);
  w.val = alloc_array<double>(a, bits);
  w.ind = alloc_array<int32_t>(a, bits);
  w.rhs = alloc_array<double>(a, items);
  w.pi = alloc_array<double>(a, items);
  w.coef = alloc_array<double>(a, items);
  w.col = alloc_array<int32_t>(a, items);
  w.sense = alloc_array<char>(a, items);
  if (w.obj == nullptr || w.lb == nullptr || w.ub == nullptr || w.beg == nullptr || w.cnt == nullptr ||
      w.val == nullptr || w.ind == nullptr || w.rhs == nullptr || w.pi == nullptr || w.coef == nullptr ||
      w.col == nullptr || w.sense == nullptr) {
    work_free(a, &w);
    return 1001;
  }
  std::fill(w.obj, w.obj + masks, 1.0);
  std::fill(w.lb, w.lb + masks, 0.0);
  std::fill(w.ub, w.ub + masks, 1e20);
  std::fill(w.val, w.val + bits, 1.0);
  std::fill(w.sense, w.sense + items, 'G');
  const char *types = static_cast<const char *>(state->slots[MIPSLOT_CTYPE].data);
  if (types == nullptr && lp != nullptr && lp->lpdata != nullptr) types = lp->lpdata->ctype;
  int32_t cuts = 0;
  int64_t nz = 0;
  int st = 0;
  for (int32_t s = 0; st == 0 && s < d->count && cuts < max_cuts && nz < max_nonzeros; ++s) {
    const int64_t i0 = d->item_begin[s];
    const int32_t n = int32_t(d->item_begin[s + 1] - i0);
    // A side naming a column outside lp is skipped before x is read at that index. Without an lp
    // ncols is 0, which skips every side.
    bool inside = true;
    for (int32_t k = 0; k < n; ++k) {
      const int32_t lit = d->items[i0 + k];
      const int32_t j = lit >= 0 ? lit : -1 - lit;
      if (j >= ncols) inside = false;
    }
    if (!inside) continue;
    for (int32_t k = 0; k < n; ++k) {
      const int32_t lit = d->items[i0 + k];
      const double v = lit >= 0 ? x[lit] : 1.0 - x[-1 - lit];
      // An item with value 0 would have no weight in the dual objective, so its dual could stay at
      // 0 without loss. The small floor rewards a larger coefficient for it.
      w.rhs[k] = std::max(v, 1e-5);
    }
    bool found = false;
    st = solve_side(env, d, s, &w, threshold, &found);
    if (st != 0 || !found) continue;
    // sum pi_k y_k <= 1 over the literals, in columns.
    double rhs = 1.0;
    int32_t len = 0;
    for (int32_t k = 0; k < n; ++k) {
      const int32_t lit = d->items[i0 + k];
      if (std::fabs(w.pi[k]) <= 1e-10) continue;
      if (lit >= 0) {
        w.col[len] = lit;
        w.coef[len++] = w.pi[k];
      } else {
        // A complemented literal contributes pi (1 - x), so its constant moves to the right. With
        // duals 0.5 on x3 and on the complement of x7, the cut becomes 0.5 x3 - 0.5 x7 <= 0.5.
        w.col[len] = -1 - lit;
        w.coef[len++] = -w.pi[k];
        rhs -= w.pi[k];
      }
    }
    if (types != nullptr && state->glb != nullptr && state->gub != nullptr)
      mipimpr_strengthenrow(env, types, state->glb, state->gub, 3, &len, &rhs, w.col, w.coef, nullptr, nullptr);
    // Tested after the strengthening, which receives len by address, as well as for the case that
    // every dual was negligible.
    if (len <= 0) continue;
    int dup = 0, rejected = 0;
    int32_t pos = -1;
    st = mipcpool_addpoolcut(env, pool, slot, 25, 1, len, 'L', rhs, 1e75, w.col, w.coef, &dup, &pos, &rejected);
    // Duplicates and rejected cuts do not use up the budgets.
    if (st == 0 && !dup && !rejected) {
      ++cuts;
      nz += len;
    }
  }
  work_free(a, &w);
  // Also reached after a failure, so the counts cover the cuts added before it.
  if (cuts_out != nullptr) *cuts_out = cuts;
  if (nonzeros_out != nullptr) *nonzeros_out = nz;
  return st;
}

int mipscov_separate(ZLVENV *env, ZLVLP *lp, MipWorkerContext *worker, MipSearchState *state, int32_t max_cuts,
                     int64_t max_nonzeros, CutPool *pool, int32_t slot, int32_t *cuts_out, int64_t *nonzeros_out) {
  if (cuts_out != nullptr) *cuts_out = 0;
  if (nonzeros_out != nullptr) *nonzeros_out = 0;
  if (worker == nullptr) return mipscov_data(state) == nullptr ? 0 : 1004;
  return mipscov_separate_at(env, lp, worker->x, state, max_cuts, max_nonzeros, pool, slot, cuts_out, nonzeros_out);
}
