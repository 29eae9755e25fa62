/*
 * Chooses the column a node is branched on and writes its two child records. mipbbvar_collect
 * fills the worker's candidate list from the node point; mipbbvar_select then filters it by
 * priority, scores it by the rule in force, breaks near ties level by level, picks a direction and
 * builds the branches. The list's arrays run in parallel by position, and a negative down score
 * marks a candidate the scoring loops pass over. Pseudo-costs are read under their own lock, while
 * fixings found on the way are applied to the LP and kept in the worker's bc90 list. Functions
 * returning a status give 1001 when memory runs out.
 */
#include "zelvo/mip/mipbb_link.h"
#include "zelvo/mip/mipbbsel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <numeric>
#include <vector>

#include "zelvo/env/env.h"
#include "zelvo/env/limits.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/mipbbbound.h"
#include "zelvo/mip/mipbbeval.h"
#include "zelvo/mip/mipbbsos.h"
#include "zelvo/mip/mipbbspc.h"
#include "zelvo/mip/mipbbsplit.h"
#include "zelvo/mip/mipbbvar.h"
#include "zelvo/mip/mipbdchg.h"
#include "zelvo/mip/mipbrnch.h"
#include "zelvo/mip/mipcliq.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipivar_link.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/miplock.h"
#include "zelvo/mip/miprcfix.h"
#include "zelvo/mip/miprunctx.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipsymm.h"
#include "zelvo/mip/miputil.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/model/constraints_buf.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/solution.h"
#include "zelvo/qp/qpsutil.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/error.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/nameset32.h"
#include "zelvo/runtime/scopeend.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/simplex/pivot.h"
#include "zelvo/simplex/price.h"
#include "zelvo/simplex/simparam.h"
#include "zelvo/simplex/strongbr.h"

namespace {

constexpr double kHuge = 1e75;
// The penalty from which a child counts as closed even without a cutoff. Gaps are capped at this
// value, and 9.999e36 is used below as the largest penalty that does not close one.
constexpr double kInfPen = 1e37;
constexpr double kEps51 = 4.440892098500626e-16;  // 2^-51
constexpr double kMinFracTol = 1e-10;               // as in the fractionality test of mipinfeas

DetClock *clock_of(ZLVENV *env) { return detmt_env_clock(env); }

template <class T>
bool grow(ZLVENV *env, T **p, int32_t n) {
  // At least one element is requested, so that a null result means failure and not an empty array.
  // The caller's pointer changes on success alone and otherwise keeps its old value.
  const size_t bytes = sizeof(T) * size_t(n > 0 ? n : 1);
  void *q = *p != nullptr ? zlvsys_realloc(env->allocator, *p, bytes) : zlvsys_malloc(env->allocator, bytes);
  if (q == nullptr) return false;
  *p = static_cast<T *>(q);
  return true;
}

bool has_head(const ZLVLP *lp) {
  // Decides whether candidates are stored as basis rows or as columns, so the header must exist
  // and belong to a simplex solution.
  return lp->solution != nullptr && solution_head(lp->solution) != nullptr && ouris_has_simplex_solution(lp);
}

double unscale_bound(const LpData *d, int32_t j, double v) {
  // Magnitudes of 1e20 and above stand for infinity and pass unscaled. A stored bound of 6 with a
  // column factor of 2 reads as 3.
  if (d->act_colscale != nullptr && std::fabs(v) < 1e20) return v / d->act_colscale[j];
  return v;
}

double col_scale(const ZLVLP *lp, int32_t j) {
  const LpData *d = lp->lpdata;
  return ouris_is_scaled(lp) && d->act_colscale != nullptr && j < d->cols ? d->act_colscale[j] : 1.0;
}

MipPseudoCosts *pcost_of(MipSearchState *s) {
  return s != nullptr ? static_cast<MipPseudoCosts *>(s->pseudocosts) : nullptr;
}

double cutoff_of(ZLVENV *env, MipSearchState *s) { return s != nullptr ? mipbb_cutoff_locked(env, s) : kHuge; }

// The store holds a solution whose record is filled or whose status is
// positive.
bool incumbent_test(MipSearchState *s) {
  return s != nullptr && s->incumbent != nullptr && mipincum_has_solution(s->incumbent) &&
         mipincum_has_solution_or_status(s->incumbent);
}

void add_sb_iterations(ZLVENV *env, MipSearchState *state, int64_t iters) {
  // Both counters change under the search's write lock once that lock exists.
  // mipbbvar_dynamic_threshold weighs sb_iterations against the ordinary iterations later.
  if (state == nullptr) return;
  int st = 0;
  MipBranchState *b = mipbbvar_branchstate(env, state, &st);
  if (b == nullptr) return;
  if (state->access_ready) mip_rwlock_wrlock_timed(env, &state->access);
  b->sb_iterations += iters;
  state->stats.strong_effort += iters;
  if (state->access_ready) zlvlock_rw_unlock(&state->access);
}

// The column an entry of the candidate list names.
int32_t entry_column(const ZLVLP *lp, const MipBranchCands *c, int32_t k) {
  const int32_t e = c->entry[k];
  // Integer candidates may be stored by basis row: entry 4 with head[4] = 17 names column 17.
  // Indicator candidates are stored as columns in either case. Callers have to expect -1.
  if (k < c->nint && c->by_position) {
    const int32_t *head = solution_head(lp->solution);
    const int32_t j = e >= 0 && e < lp->lpdata->rows ? head[e] : -1;
    return j < lp->lpdata->cols ? j : -1;  // a row's own column is no candidate
  }
  return e;
}

// Penalties from the indicator layer for the candidates ks[0..n) of the
// list: on their columns at the node point, raised by the repair costs of
// the indicator constraints each child activates (the QP simplex's
// estimates on a quadratic node). False, with nothing written, when the
// node problem holds no indicator constraints or the point does not cover
// its columns: the callers then use the LP or QP ratio tests.
bool indicator_penalties(ZLVENV *env, ZLVLP *lp, const MipWorkerContext *w, const MipBranchCands *c, int32_t n,
                         const int32_t *ks, double tol, double *down, double *up) {
  const IndicatorSet *set = lp->lpdata->indset;
  const int32_t ncols = lp->lpdata->cols;
  // The arrays are indexed by the LP's columns, so a worker point shorter than those cannot be
  // used.
  if (set == nullptr || set->count <= 0 || w->x == nullptr || w->ncols < ncols || n <= 0) return false;
  std::vector<int32_t> cols(static_cast<size_t>(n)), marks(static_cast<size_t>(std::max(ncols, 1)), 0);
  for (int32_t i = 0; i < n; ++i) cols[size_t(i)] = entry_column(lp, c, ks[i]);
  mipivar_link->mipivar_branch_penalties(env, lp, set, n, cols.data(), w->x, tol, down, up, marks.data());
  detclock_charge(clock_of(env), 4 * uint64_t(n));
  return true;
}

// Cliques of the search state's table holding column j at zero and at one
// (the table counts them while it keeps its occurrence lists).
void clique_counts(const MipSearchState *st, int32_t j, int32_t *at0, int32_t *at1) {
  *at0 = *at1 = 0;
  const CliqueTable *t = mipcliq_resolve(static_cast<const CliqueTable *>(st != nullptr ? st->cliques : nullptr));
  // Without the occurrence lists, or for a column added after the table was built, both counts
  // stay 0, which reads as a tie in the callers.
  if (t == nullptr || t->occ0 == nullptr || j < 0 || j >= t->ncols) return;
  *at0 = t->occ_count0[j];
  *at1 = t->occ_count1[j];
}

// The search's pool of learned conflicts (the clause pool of the long
// cover and partition rows in the propagation slots is not one branching
// scores by).
ConflictPool *conflict_pool_of(const MipSearchState *st) {
  return st != nullptr ? static_cast<ConflictPool *>(st->conflicts) : nullptr;
}

int map_strong_status(int st) {
  // Three codes of the strong-branching layer are translated to statuses the callers hand on.
  // Anything else passes unchanged, and the callers answer it with an untested candidate.
  if (st == 1263) return 114;
  if (st == 1266) return 108;
  if (st == 1270) return 132;
  return st;
}

}  // namespace

// ---- Candidate list ------------------------------------------------------------------------

int mipbbvar_cands_reserve(ZLVENV *env, MipBranchCands *c, int32_t n) {
  if (n <= c->capacity) return 0;
  // The capacity is raised after every array has grown. When one of them fails, the old and
  // smaller capacity still holds for all of them.
  const bool ok = grow(env, &c->entry, n) && grow(env, &c->value, n) && grow(env, &c->down, n) &&
                  grow(env, &c->up, n) && grow(env, &c->dpen, n) && grow(env, &c->upen, n) &&
                  grow(env, &c->sbdown, n) && grow(env, &c->sbup, n);
  if (!ok) return 1001;
  c->capacity = n;
  return 0;
}

int mipbbvar_cands_get(ZLVENV *env, MipWorkerContext *w, MipBranchCands **out) {
  *out = nullptr;
  if (w == nullptr) return 1004;
  if (w->cands == nullptr) {
    auto *c = static_cast<MipBranchCands *>(zlvsys_calloc(env->allocator, 1, sizeof(MipBranchCands)));
    if (c == nullptr) return 1001;
    // Zero would be a real value for both fields: a node_count of 0 is read as the root, and a
    // stamp of 0 would match the first iteration count and suppress the trials.
    c->last_sb_stamp = -1;
    c->node_count = -1;
    w->cands = c;
  }
  *out = w->cands;
  return 0;
}

void mipbbvar_cands_free(ZLVENV *env, MipBranchCands **cp) {
  if (cp == nullptr || *cp == nullptr) return;
  MipBranchCands *c = *cp;
  Allocator *a = env->allocator;
  zlvsys_free(a, &c->entry);
  zlvsys_free(a, &c->value);
  zlvsys_free(a, &c->down);
  zlvsys_free(a, &c->up);
  zlvsys_free(a, &c->dpen);
  zlvsys_free(a, &c->upen);
  zlvsys_free(a, &c->sbdown);
  zlvsys_free(a, &c->sbup);
  zlvsys_free(a, &c->priority);
  zlvsys_free(a, &c->prefdir);
  zlvsys_free(a, &c->rownorm);
  zlvsys_free(a, cp);
}

// Rebuilds the list from the worker's point, integer and binary columns alone; the indicator count
// is reset to 0. The point has to be in w->x already. With within_bounds set, columns whose value
// has left their LP bounds are passed over, as happens after fixings.
int mipbbvar_collect(ZLVENV *env, ZLVLP *lp, MipWorkerContext *w, const char *ctype, int within_bounds) {
  MipBranchCands *c = nullptr;
  int st = mipbbvar_cands_get(env, w, &c);
  if (st != 0) return st;
  const LpData *d = lp->lpdata;
  const int32_t n = std::min(d->cols, w->ncols);
  st = mipbbvar_cands_reserve(env, c, std::max(n, 1));
  if (st != 0) return st;
  c->nint = c->nind = 0;
  c->suminf = 0;
  const bool pos = has_head(lp);
  c->by_position = pos ? 1 : 0;
  // Basis position of each basic column.
  GcBuf<int32_t> where(env);
  // The inverse of the basis header, made once so that the row of each fractional column is found
  // without a search. Without a header a single unused cell is taken.
  if (!gcbuf_room(where, pos ? n : 1)) return 1001;
  if (pos) {
    for (int32_t j = 0; j < n; ++j) where.p[j] = -1;
    const int32_t *head = solution_head(lp->solution);
    for (int32_t i = 0; i < d->rows; ++i)
      if (head[i] >= 0 && head[i] < n) where.p[head[i]] = i;
  }
  const double tol = std::max(kMinFracTol, w->int_tol);
  for (int32_t j = 0; ctype != nullptr && j < n; ++j) {
    if (ctype[j] != 'B' && ctype[j] != 'I') continue;
    const double x = w->x[j];
    // The tolerance inside floor folds values just below an integer onto it: with 1e-5, 2.999995
    // gives a slightly negative f and is dropped, while 2.3 gives 0.3.
    const double f = x - std::floor(x + tol);
    // A general integer also has to beat the rounding error of its own size: near 1e12 the
    // fraction must exceed about 4.4e-4.
    if (!(f > tol) || (ctype[j] == 'I' && !(f > (std::fabs(x) + 1) * kEps51))) continue;
    if (within_bounds) {
      // The LP's bounds are scaled while the worker's point is not, so the bounds are converted
      // before the comparison.
      const double lb = unscale_bound(d, j, d->lb[j]), ub = unscale_bound(d, j, d->ub[j]);
      if (x < lb - tol || x > ub + tol) continue;
    }
    int32_t e = j;
    if (pos) {
      if (where.p[j] < 0) continue;  // a nonbasic fractional column sits at no usable row
      e = where.p[j];
    }
    c->entry[c->nint] = e;
    c->value[c->nint] = f;
    // Zero scores also clear any negative mark an earlier selection left at this position.
    c->down[c->nint] = c->up[c->nint] = 0;
    // Sums the distances to the nearest integer; the node estimate uses the sum for the rules
    // without gain scores.
    c->suminf += std::min(f, 1 - f);
    ++c->nint;
  }
  detclock_charge(clock_of(env), 3 * uint64_t(n));
  return 0;
}

// ---- Branching record of the search ------------------------------------------------------------

MipBranchState *mipbbvar_branchstate(ZLVENV *env, MipSearchState *state, int *status) {
  *status = 0;
  if (state == nullptr) {
    *status = 1004;
    return nullptr;
  }
  // Made on first use and zeroed by the allocation, so counters start at 0 and the optional arrays
  // at null.
  if (state->branching == nullptr) {
    auto *b = static_cast<MipBranchState *>(zlvsys_calloc(env->allocator, 1, sizeof(MipBranchState)));
    if (b == nullptr) {
      *status = 1001;
      return nullptr;
    }
    state->branching = b;
  }
  return static_cast<MipBranchState *>(state->branching);
}

void mipbbvar_branchstate_free(ZLVENV *env, MipSearchState *state) {
  if (state == nullptr || state->branching == nullptr) return;
  auto *b = static_cast<MipBranchState *>(state->branching);
  // The record owns the chain-row array and the SOS pseudo-costs, so both go before the record
  // itself.
  zlvsys_free(env->allocator, &b->chainrow);
  mipbbsos_pcost_free(env, &b->sospc);
  zlvsys_free(env->allocator, &state->branching);
}

// Gives dst its own deep copy. dst's old record is released first, so dst and src must be
// different searches. The strong-branching iteration count is not carried over and starts at 0; a
// failure part way leaves dst with no record at all.
int mipbbvar_branchstate_clone(ZLVENV *env, MipSearchState *dst, const MipSearchState *src) {
  if (dst == nullptr || src == nullptr) return 1004;
  mipbbvar_branchstate_free(env, dst);
  const auto *b = static_cast<const MipBranchState *>(src->branching);
  // A source without a record is no error: dst simply ends without one.
  if (b == nullptr) return 0;
  int st = 0;
  MipBranchState *c = mipbbvar_branchstate(env, dst, &st);
  if (c == nullptr) return st;
  c->restarts = b->restarts;
  // Array and length are copied together or not at all, so chain_cols stays a valid limit for
  // chainrow.
  if (b->chainrow != nullptr && b->chain_cols > 0) {
    c->chainrow = static_cast<int32_t *>(zlvsys_malloc(env->allocator, sizeof(int32_t) * size_t(b->chain_cols)));
    if (c->chainrow == nullptr) {
      mipbbvar_branchstate_free(env, dst);
      return 1001;
    }
    std::memcpy(c->chainrow, b->chainrow, sizeof(int32_t) * size_t(b->chain_cols));
    c->chain_cols = b->chain_cols;
  }
  if (b->sospc != nullptr) {
    c->sospc = mipbbsos_pcost_clone(env, b->sospc, &st);
    if (c->sospc == nullptr) {
      mipbbvar_branchstate_free(env, dst);
      return st != 0 ? st : 1001;
    }
  }
  return 0;
}

// ---- Penalties ------------------------------------------------------------------------------

void mipbbvar_penalties(ZLVENV *env, ZLVLP *lp, int32_t n, const int32_t *entries, const double *f,
                        double *down, double tol, double *up) {
  if (n <= 0) return;
  auto zero_from = [&](int32_t k) {
    for (int32_t i = k; i < n; ++i) down[i] = up[i] = 0.0;
  };
  // On a quadratic problem the entries are column numbers and no longer basis rows, which the
  // other routine expects.
  if (ouris_is_qp(lp)) {
    mipbbvar_qppenalties(env, lp, n, entries, f, down, tol, up);
    return;
  }
  // Fractions of a point that is not the LP's own: the LP's tableau says
  // nothing of a step from it (read so, it can call a child holding the
  // point infeasible).
  const MipWorkerContext *wk = lp->mipdata != nullptr ? lp->mipdata->worker : nullptr;
  if (wk != nullptr && wk->x_off_lp != 0) {
    zero_from(0);
    return;
  }
  // The ratio tests need a basis, a simplex setup that succeeded and dual values. With any of them
  // missing every penalty is 0, which claims nothing about the children.
  if (!ouris_has_basis(lp) || superbas_setup_simplex(env, lp, 0, 1) != 0 || lp->dual == nullptr) {
    zero_from(0);
    return;
  }
  const int32_t m = lp->lpdata->rows;
  for (int32_t i = 0; i < n; ++i) {
    const double fi = f[i];
    // Nearly integral fractions and entries that are no basis row get no penalty, but their cells
    // are still written, since callers read the whole array.
    if (!(tol < fi && fi < 1 - tol) || entries[i] < 0 || entries[i] >= m) {
      down[i] = up[i] = 0.0;
      continue;
    }
    // On termination the candidates not yet reached are zeroed, so no stale penalty is read; those
    // already computed stay.
    if (callback_check_termination(env) != 0) {
      zero_from(i);
      return;
    }
    double rd = kHuge, ru = kHuge;
    int32_t sd = 0, su = 0;
    pivot_row_ratio(env, lp, &entries[i], 1, &rd, &ru, nullptr, nullptr, &sd, &su);
    // The negated comparison turns a NaN ratio into a blocked direction as well as capping the
    // large ones.
    if (!(rd < kHuge)) rd = kHuge;
    if (!(ru < kHuge)) ru = kHuge;
    // Ratio times distance: with f = 0.25, a down ratio of 8 gives 2 and an up ratio of 4 gives
    // 0.75 * 4 = 3. A blocked direction stays far above kInfPen even after the multiplication.
    down[i] = fi * std::fmax(rd, 0.0);
    up[i] = (1 - fi) * std::fmax(ru, 0.0);
  }
}

// The quadratic counterpart, with entries holding columns. All results are zeroed before anything
// can fail, so every early end leaves defined values.
void mipbbvar_qppenalties(ZLVENV *env, ZLVLP *lp, int32_t n, const int32_t *entries, const double *f,
                          double *down, double tol, double *up) {
  for (int32_t i = 0; i < n; ++i) down[i] = up[i] = 0.0;
  if (n <= 0) return;
  // The basis of the QP simplex's last run on the node's KKT problem,
  // factored afresh; without one every penalty stays 0.
  QpBranchWork work;
  if (qpsutil_branch_prepare(env, lp, &work) == 0) {
    const int32_t cols = lp->lpdata->cols;
    for (int32_t i = 0; i < n; ++i) {
      const int32_t j = entries[i];
      const double fi = f[i];
      if (j < 0 || j >= cols || fi < tol || fi > 1 - tol) continue;
      double v = 0;
      // A column absent from the factored basis, or one whose value there already sits at an
      // integer, has no two children to price.
      if (qpsutil_branch_position(&work, j, &v) < 0 || v > std::ceil(v) - tol) continue;
      if (callback_check_termination(env) != 0) {
        for (int32_t k = i; k < n; ++k) down[k] = up[k] = 0.0;
        break;
      }
      // A failed pair is cleared on both sides, because one child's estimate alone would distort
      // the product score.
      if (qpsutil_branch_pair(env, &work, j, std::floor(v), std::ceil(v), &down[i], &up[i]) != 0)
        down[i] = up[i] = 0.0;
    }
    detclock_charge(clock_of(env), 4 * uint64_t(n));
  }
  // Called whether or not the preparation succeeded.
  qpsutil_branch_release(env, &work);
}

// ---- Priority filter --------------------------------------------------------------------------

void mipbbvar_priorityfilter(MipBranchCands *c, int32_t *priority, int32_t *cols, DetClock *clock) {
  if (c->priority == nullptr) return;
  // The caller's priority is the lower limit: candidates below it are dropped even when nothing
  // reaches it, and the list then ends up empty.
  const int32_t p0 = *priority;
  int32_t e = p0, top = p0;
  auto prio = [&](int32_t k) {
    const int32_t j = cols[k];
    return j >= 0 && j < c->ncols ? c->priority[j] : 0;
  };
  for (int32_t k = 0; k < c->nint; ++k) e = std::max(e, prio(k));
  top = e;
  for (int32_t k = c->nint; k < c->nint + c->nind; ++k) top = std::max(top, prio(k));
  // Indicator candidates win with a strictly higher priority or when no integer ones exist. With
  // integers at 2, 5, 5 an indicator at 5 loses and the two integers at 5 stay; an indicator at 6
  // is kept alone.
  const bool indicators = top > e || (c->nint == 0 && c->nind > 0);
  const int32_t from = indicators ? c->nint : 0, to = indicators ? c->nint + c->nind : c->nint;
  int32_t kept = 0;
  for (int32_t k = from; k < to; ++k) {
    if (prio(k) != top) continue;
    // Compacts in place, which works because kept never runs ahead of k. The penalty arrays are
    // not moved, so they have to be filled after this filter.
    c->entry[kept] = c->entry[k];
    cols[kept] = cols[k];
    c->value[kept] = c->value[k];
    c->down[kept] = c->down[k];
    c->up[kept] = c->up[k];
    ++kept;
  }
  // One kind survives at most, and the kept entries start at position 0 for either kind.
  if (indicators) {
    c->nint = 0;
    c->nind = kept;
  } else {
    c->nint = kept;
    c->nind = 0;
  }
  *priority = top;
  detclock_charge(clock, 4 * uint64_t(to));
}

// ---- Direction rule -------------------------------------------------------------------------------

char mipbbvar_direction(ZLVENV *env, MipSearchState *state, MipWorkerContext *w, int32_t j, int force, double x) {
  // The margin grows with the objective: at a node objective of 1e6 the two costs must differ by
  // about 1 before they decide the direction, at small ones by 1e-4.
  const double tol = std::max(1e-4, (std::fabs(w->node_obj) + 1) * 1e-6);
  const double f = x - std::floor(w->int_tol + x);
  MipPseudoCosts *t = pcost_of(state);
  double em = 0, ep = 0;
  if (t != nullptr && j >= 0 && j < t->ncols) {
    mipbbvar_pcost_rdlock(env, t);
    // A side without observations uses the table's default, so both moves have a price from the
    // first node on.
    double pd = t->work.down_count[j] != 0 ? t->work.down[j] : t->work.default_down;
    double pu = t->work.up_count[j] != 0 ? t->work.up[j] : t->work.default_up;
    mipbbvar_pcost_unlock(t);
    // Values seen at this very node replace the averages; the stamp comparison rejects those left
    // by another node.
    const MipSameNode *sn = w->samenode;
    if (sn != nullptr && j < sn->capacity && sn->node_stamp[j] == w->node_stamp) {
      if (sn->down[j] >= 1e-4) pd = sn->down[j];
      if (sn->up[j] >= 1e-4) pu = sn->up[j];
    }
    // Each move costs by its signed distance: the down move by -f, the up
    // move by 1 - f (a distance that changes sign is priced the other way).
    em = f > 0 ? f * pd : -f * pu;
    ep = f <= 1 ? (1 - f) * pu : (f - 1) * pd;
  }
  // The cheaper child goes first. With f = 0.3 and unit costs of 10 down and 2 up, em is 3 and ep
  // is 1.4, so the answer is up. With force set the tie-breaks below are not consulted.
  if (std::fabs(em - ep) >= tol || force) return ep < em ? 'U' : 'D';
  // Near ties fall to the clique counts, then to the recorded conflicts and last to rounding,
  // where exactly 0.5 goes down.
  int32_t at0 = 0, at1 = 0;
  clique_counts(state, j, &at0, &at1);
  if (at0 != at1) return at1 > at0 ? 'U' : 'D';
  if (ConflictPool *pool = conflict_pool_of(state); pool != nullptr) {
    double s0 = 0, s1 = 0;
    // The pool is shared, so both weights are read under one lock and belong to the same state of
    // it.
    mipbb_link->mipconflict_pool_rdlock(env, pool);
    mipbb_link->mipconflict_pool_weights(pool, j, &s0, &s1);
    mipbb_link->mipconflict_pool_rdunlock(pool);
    if (s0 != s1) return s0 > s1 ? 'U' : 'D';
  }
  return f > 0.5 ? 'U' : 'D';
}

// ---- Scores -----------------------------------------------------------------------------------

void mipbbvar_pseudoredcost_col(const ZLVLP *lp, int32_t j, const double *downprice, const double *upprice,
                                double *down, double *up, double f, DetClock *clock) {
  const LpData *d = lp->lpdata;
  if (j >= 0 && j < d->cols) {
    const double sigma = d->objsen == -1 ? -1.0 : 1.0;
    // Rates are kept in minimisation form: a positive cost burdens the up move, a negative one the
    // down move, and the other side starts at 0.
    double U = std::fmax(sigma * d->obj[j], 0.0), D = std::fmax(-sigma * d->obj[j], 0.0);
    for (int64_t p = d->matbeg[j]; p < d->matbeg[j] + d->matcnt[j]; ++p) {
      const int32_t i = d->matind[p];
      const double a = d->matval[p];
      if (i < 0 || i >= d->rows) continue;
      // With cost 3, one coefficient of 2, an up price of 0.5 and f = 0.25, the up rate is 3 + 1 =
      // 4 and the up score gains 0.75 * 4 = 3. A negative coefficient swaps the two row prices.
      if (a > 0) {
        U += a * upprice[i];
        D += a * downprice[i];
      } else if (a < 0) {
        U += -a * downprice[i];
        D += -a * upprice[i];
      }
    }
    // The rates belong to the scaled column while f is measured unscaled; the column factor joins
    // the two.
    const double s = col_scale(lp, j);
    *down += f * D * s;
    *up += (1 - f) * U * s;
    if (clock != nullptr) detclock_charge(clock, uint64_t(d->matcnt[j]));
  }
  *down += 1e-4;
  *up += 1e-4;
}

// Scores by objective and split row prices. With withpcost set the pseudo-cost gains are added,
// which serves as a first ranking; without it the result is the first tie-break after reliability.
// Scores are overwritten, not accumulated.
int mipbbvar_pseudoredcost(ZLVENV *env, ZLVLP *lp, MipSearchState *state, MipWorkerContext *w, int withpcost) {
  MipBranchCands *c = w->cands;
  if (c == nullptr) return 0;
  // The row prices must be current before they are read. The worker's dualsplit_ready flag is
  // cleared elsewhere in this code when a new selection starts or the bounds have moved.
  int st = mipbbvar_dualsplit(env, lp, w);
  if (st != 0) return st;
  const LpData *d = lp->lpdata;
  // Without rows the split arrays may never have been made; nothing reads
  // them then, but the indicator terms want row weights to be given.
  static const double kNoRows[1] = {0.0};
  const double *dp = w->dualsplit_down != nullptr ? w->dualsplit_down : kNoRows;
  const double *upr = w->dualsplit_up != nullptr ? w->dualsplit_up : kNoRows;
  const IndicatorSet *set = d->indset;
  // Indicator terms read the node point by column.
  const double *x = w->x != nullptr && w->ncols >= d->cols ? w->x : nullptr;
  MipPseudoCosts *t = withpcost ? pcost_of(state) : nullptr;
  // The read lock spans the whole loop, so every candidate is scored against the same state of the
  // table. The loop has no early return, which keeps the unlock below reachable.
  if (t != nullptr) mipbbvar_pcost_rdlock(env, t);
  DetClock *clock = clock_of(env);
  const int32_t total = c->nint + c->nind;
  for (int32_t k = 0; k < total; ++k) {
    if (c->down[k] < 0) continue;
    const double f = c->value[k];
    const int32_t j = entry_column(lp, c, k);
    if (withpcost) {
      double pd = 1e-4, pu = 1e-4;
      if (t != nullptr && j >= 0 && j < t->ncols) {
        pd = t->work.down_count[j] != 0 ? t->work.down[j] : t->work.default_down;
        pu = t->work.up_count[j] != 0 ? t->work.up[j] : t->work.default_up;
      }
      c->down[k] = f * pd;
      c->up[k] = (1 - f) * pu;
    } else {
      // Without pseudo-costs a small share of the fraction stays in, so that candidates with equal
      // row prices still differ.
      c->down[k] = 1e-4 * f;
      c->up[k] = 1e-4 * (1 - f);
    }
    if (k >= c->nint) {
      // Indicator candidates: the indicator layer's estimate over the same
      // row weights (the column's own rates and the repair of the
      // conditions each branch activates), then the common 1e-4.
      if (x != nullptr)
        mipivar_link->mipivar_branch_estimate(state, lp, set, j, x, dp, upr, &c->down[k], &c->up[k]);
      c->down[k] += 1e-4;
      c->up[k] += 1e-4;
      continue;
    }
    mipbbvar_pseudoredcost_col(lp, j, dp, upr, &c->down[k], &c->up[k], f, clock);
  }
  if (t != nullptr) mipbbvar_pcost_unlock(t);
  detclock_charge(clock, uint64_t(total));
  return 0;
}

void mipbbvar_conflictboost(ZLVENV *env, MipSearchState *state, ZLVLP *lp, MipWorkerContext *w, double *down,
                            double *up) {
  const MipBranchCands *c = w != nullptr ? w->cands : nullptr;
  ConflictPool *pool = conflict_pool_of(state);
  if (c == nullptr || pool == nullptr || lp == nullptr || lp->lpdata == nullptr) return;
  const int32_t total = c->nint + c->nind;
  double top = 0;
  // The largest score on either side sets the scale of the boost; starting from 0 keeps the
  // negative marks out of it.
  for (int32_t k = 0; k < total; ++k) top = std::max({top, down[k], up[k]});
  mipbb_link->mipconflict_pool_rdlock(env, pool);
  // The score arrays are made under the read lock: a throw must not
  // leave it held (a writer would wait for ever); the caller answers 1001.
  AtScopeEnd read_unlock{[&] { mipbb_link->mipconflict_pool_rdunlock(pool); }};
  if (top >= 1e-4 && mipbb_link->mipconflict_pool_count(pool) > 0) {
    // Candidates in many recorded conflicts gain in proportion to the
    // largest score: s1 (fixings up) raises the down score, s0 the up score.
    std::vector<double> s0(size_t(total), 0.0), s1(size_t(total), 0.0);
    double g = 0;
    for (int32_t k = 0; k < total; ++k) {
      mipbb_link->mipconflict_pool_weights(pool, entry_column(lp, c, k), &s0[size_t(k)], &s1[size_t(k)]);
      g = std::max({g, s0[size_t(k)], s1[size_t(k)]});
    }
    // With a top score of 9 and a largest weight of 4.5 the factor is 10 * 0.1 / 5 = 0.2, so that
    // candidate gains 0.9. The division by 1 + floor(g) keeps any gain below a tenth of top + 1.
    const double weight = (top + 1) * 0.1 / (1 + std::floor(g));
    for (int32_t k = 0; k < total; ++k) {
      // Scores under 1e-4 belong to marked or nearly integral candidates; a boost must not lift
      // those above the real ones.
      if (down[k] < 1e-4 || up[k] < 1e-4) continue;
      down[k] += s1[size_t(k)] * weight;
      up[k] += s0[size_t(k)] * weight;
    }
  }
}

// Scores a candidate by how far each rounding would push the rows beyond their slack, each row
// divided by its norm. Indicator candidates are not scored and keep their previous values.
int mipbbvar_rowviolation(ZLVENV *env, ZLVLP *lp, MipSearchState *state, MipWorkerContext *w) {
  MipBranchCands *c = w->cands;
  if (c == nullptr) return 0;
  const LpData *d = lp->lpdata;
  // Covers the first prop_rows rows when the search gives that number, and every row of the LP
  // otherwise.
  int32_t m = state != nullptr ? std::min(state->prop_rows, d->rows) : d->rows;
  if (m <= 0) m = d->rows;
  GcBuf<double> slack(env);
  if (!gcbuf_room(slack, m)) return 1001;
  if (m > 0) {
    const int st = solution_compute(env, lp, nullptr, nullptr, nullptr, nullptr, slack.p, nullptr, 0, m - 1, 0, -1);
    if (st != 0) return st;
  }
  // Row norms from the matrix (one pass over the columns), kept with the
  // candidate list while the LP data and its model rows stay the same.
  uint64_t norm_work = 0;
  // The cached norms hold for one LP data object with the same row and column counts; a difference
  // in any of them forces a new pass.
  if (c->rownorm == nullptr || c->rownorm_of != d || c->rownorm_rows != m || c->rownorm_cols != d->cols) {
    zlvsys_free(env->allocator, &c->rownorm);
    c->rownorm = static_cast<double *>(zlvsys_malloc(env->allocator, sizeof(double) * size_t(m > 0 ? m : 1)));
    if (c->rownorm == nullptr) return 1001;
    c->rownorm_of = d;
    c->rownorm_rows = m;
    c->rownorm_cols = d->cols;
    double *nr = c->rownorm;
    for (int32_t i = 0; i < m; ++i) nr[i] = 0;
    for (int32_t j = 0; j < d->cols; ++j) {
      for (int64_t p = d->matbeg[j]; p < d->matbeg[j] + d->matcnt[j]; ++p)
        if (d->matind[p] < m) {
          const double a = d->matval[p];
          nr[d->matind[p]] += a * a;
        }
      norm_work += uint64_t(d->matcnt[j] > 0 ? d->matcnt[j] : 0);
    }
    // The lower limit keeps the divisions below defined for empty rows and stops tiny coefficients
    // from dominating the score.
    for (int32_t i = 0; i < m; ++i) nr[i] = std::max(1e-6, std::sqrt(nr[i]));
  }
  struct {
    const double *p;
  } norm{c->rownorm};
  const double *rs = ouris_is_scaled(lp) ? d->act_rowscale : nullptr;
  // The work is charged by the entries scanned (norm pass, candidate
  // columns), not by candidates and rows; the slack query charges its own.
  uint64_t scanned = 0;
  for (int32_t k = 0; k < c->nint; ++k) {
    if (c->down[k] < 0) continue;
    const int32_t j = entry_column(lp, c, k);
    const double f = c->value[k];
    double D = 0, U = 0;
    if (j >= 0 && j < d->cols) {
      const double cs = col_scale(lp, j);
      for (int64_t p = d->matbeg[j]; p < d->matbeg[j] + d->matcnt[j]; ++p) {
        const int32_t i = d->matind[p];
        if (i >= m) break;
        ++scanned;
        double a = d->matval[p] * cs * (rs != nullptr ? rs[i] : 1.0);
        double s = slack.p[i];
        const double nn = norm.p[i];
        const char sense = d->sense[i];
        // An equality row has no slack to use up, so either move violates it by its full length.
        if (sense == 'E') {
          U += std::fabs(a * (1 - f)) / nn;
          D += std::fabs(a * f) / nn;
          continue;
        }
        // A greater-or-equal row is negated into a less-or-equal one, so one formula serves both.
        if (sense == 'G') {
          a = -a;
          s = -s;
        }
        // With a = 2, f = 0.25 and slack 0.5 the up move adds 1.5 and overshoots by 1; a norm of 2
        // makes that 0.5. The down move relaxes this row and adds nothing.
        if (a > 0) U += std::fmax(0.0, a * (1 - f) - s) / nn;
        else D += std::fmax(0.0, -a * f - s) / nn;
      }
    }
    c->down[k] = D;
    c->up[k] = U;
  }
  detclock_charge(clock_of(env), norm_work + scanned);
  return 0;
}

// ---- Strong-branching helpers -----------------------------------------------------------------

int mipbbvar_integralchild(ZLVENV *, ZLVLP *lp, int32_t n, const int32_t *columns, const double *values,
                           const int32_t *downcount, double nodeobj, const int32_t *upcount, const double *downobj,
                           const double *upobj, int32_t *column, char *direction, double *downdelta,
                           double *updelta, double *score, double *value) {
  const double sigma = lp->lpdata->objsen == -1 ? -1.0 : 1.0;
  double best = kHuge;
  int32_t pick = -1;
  char dir = 'N';
  for (int32_t k = 0; k < n; ++k) {
    // A count of 0 means the child's point has no fractional integer column. The strict comparison
    // keeps the earlier candidate on equal objectives, and the up child before the down child of
    // the same one.
    if (upcount[k] == 0 && sigma * upobj[k] < best) {
      best = sigma * upobj[k];
      pick = k;
      dir = 'U';
    }
    if (downcount[k] == 0 && sigma * downobj[k] < best) {
      best = sigma * downobj[k];
      pick = k;
      dir = 'D';
    }
  }
  // The outputs stay untouched when no child is integral, so the caller can go on with its own
  // values.
  if (pick < 0) return 0;
  *column = columns[pick];
  *direction = dir;
  *updelta = sigma * upobj[pick] - nodeobj;
  *downdelta = sigma * downobj[pick] - nodeobj;
  *value = values[pick];
  *score = 10 * std::min(*updelta, *downdelta) + std::max(*updelta, *downdelta);
  return 1;
}

// Turns trial children that reach the cutoff into bound changes: a column whose up child is closed
// must stay at or below the rounded-down value, and the other way round. When nothing is fixed the
// outputs apart from nfixed stay as they were, and the caller chooses by score.
int mipbbvar_sbfixings(ZLVENV *env, ZLVLP *lp, MipWorkerContext *w, const char *ctype, int32_t n, double cutoff,
                       const int32_t *columns, const double *values, const double *downobj, const double *upobj,
                       int32_t *column, char *direction, double *downdelta, double *updelta, double *score,
                       double *value, int32_t *nfixed) {
  *nfixed = 0;
  const LpData *d = lp->lpdata;
  const double sigma = d->objsen == -1 ? -1.0 : 1.0;
  // Two lists receive the same changes: buf is applied to the LP here in one step and then
  // released, while the worker's bc90 list keeps them for the node.
  BoundChangeList *buf = mipbdchg_new(env, nullptr);
  if (buf == nullptr) return 1001;
  int st = mipbdchg_reserve(env, buf, 2 * std::max(d->cols, 1));
  double h = w->node_obj;
  int32_t first = -1;
  bool both = false;
  for (int32_t k = 0; st == 0 && k < n; ++k) {
    const int32_t j = columns[k];
    if (j < 0 || j >= d->cols) continue;
    const double x = values[k];
    const bool bin = ctype != nullptr && ctype[j] == 'B';
    char type = ctype != nullptr ? ctype[j] : 'I';
    const double lb = unscale_bound(d, j, d->lb[j]), ub = unscale_bound(d, j, d->ub[j]);
    if (bin && ub - lb <= 1e-10) type = 'I';
    const bool upcut = cutoff <= sigma * upobj[k], downcut = cutoff <= sigma * downobj[k];
    // For x = 2.4 a closed up child sets the upper bound to 2, and a closed down child sets the
    // lower bound to 3.
    if (upcut) {
      const double v = bin ? 0.0 : std::floor(x + w->int_tol);
      st = mipbdchg_set(env, &w->bc90, j, 'U', type, v);
      if (st == 0) st = mipbdchg_set(env, buf, j, 'U', type, v);
      // With one child gone the node is worth at least what the other one costs, so the largest of
      // these values becomes the new node objective.
      h = std::max(h, sigma * downobj[k]);
      ++*nfixed;
    }
    if (st == 0 && downcut) {
      const double v = bin ? 1.0 : std::ceil(x - w->int_tol);
      st = mipbdchg_set(env, &w->bc90, j, 'L', type, v);
      if (st == 0) st = mipbdchg_set(env, buf, j, 'L', type, v);
      h = std::max(h, sigma * upobj[k]);
      ++*nfixed;
    }
    if ((upcut || downcut) && first < 0) first = k;
    // Both children closed means the node itself is: its objective has reached the cutoff through
    // h, and further fixings would be wasted.
    if (upcut && downcut) {
      first = k;
      both = true;
      break;
    }
  }
  (void)both;
  if (st == 0 && *nfixed > 0) {
    price_rowcopy_invalidate(env, lp);
    st = mipbb_changebounds(env, lp, buf);
    // Set even when applying the bounds failed; the caller has to look at the status first.
    w->node_obj = h;
    *column = columns[first];
    *value = values[first];
    *score = 0;
    // Names the child that survived for the first fixed column; the closed side gets kHuge. With
    // both closed the up test comes first and reports down.
    if (cutoff <= sigma * upobj[first]) {
      *direction = 'D';
      *downdelta = 0;
      *updelta = kHuge;
    } else {
      *direction = 'U';
      *updelta = 0;
      *downdelta = kHuge;
    }
  }
  mipbdchg_free(env, &buf);
  return st;
}

namespace {

// Threads for strong branching: the worker's count when the current team
// can supply a second thread, else one.
int32_t strong_threads(ZLVENV *env, const MipWorkerContext *w) {
  return strong_parallel_possible(env, w->threads) ? w->threads : 1;
}

// Runs strong branching on k columns with the worker's settings and the
// dual pricing given (-1: the environment's); the counts receive the
// children's marks (-1 not solved, else the number of fractional integer
// columns of the child's point, 2147483647 for a child that did not end
// optimal).
int run_strong(ZLVENV *env, ZLVLP *lp, MipWorkerContext *w, MipSearchState *state, const SosData *sos,
               const char *ctype, const int32_t *cols, int32_t k, double tol, double *down, double *up,
               int32_t *dcount, int32_t *ucount, const char *pref = nullptr,
               int32_t lookahead = kStrongNoLookahead, int32_t pricing = -1, int32_t free_limits = 0) {
  int64_t iters = 0;
  int32_t threads = strong_threads(env, w);
  // Parameter 2047 can lower the thread count but not raise it.
  const int64_t h2047 = simparam::int_or<2047>(env, 0);
  if (h2047 > 0 && h2047 < threads) threads = int32_t(h2047);
  const int64_t itlim = w->strong_itlim > 0 ? w->strong_itlim : 100;
  // Indicator columns among the candidates branch with the bounds their
  // constraints imply.
  const IndicatorSet *ind = lp->lpdata->indset != nullptr && lp->lpdata->indset->count > 0 ? lp->lpdata->indset : nullptr;
  const int st = strong_mip_variables(env, lp, sos, ind, ctype, cols, tol, k, down, up, dcount, ucount, pref,
                                      itlim, w->hidden2222,
                                      pricing >= 0 ? pricing : simparam::int_or<ZLV_PARAM_DPRIIND>(env, 0), lookahead,
                                      free_limits, threads, &iters);
  // The iterations are counted before the status is returned, so a failed run still weighs on
  // later thresholds.
  add_sb_iterations(env, state, iters);
  return st;
}

}  // namespace

// Works in stages, each of which can end the choice: a single candidate, penalties that fix
// columns, a choice by penalties alone, then real trials on the best candidates. After the trials
// an integral child comes first, then fixings, then the best product of gains. A returned column
// of -1 means there was no candidate.
int mipbbvar_strongbranch(ZLVENV *env, MipSearchState *state, ZLVLP *lp, MipWorkerContext *w, const char *ctype,
                          const SosData *sos, int32_t *column, char *direction, double *downdelta,
                          double *updelta, double *score, double *value, int32_t *decided, int64_t itstamp) {
  *column = -1;
  MipBranchCands *c = w->cands;
  if (c == nullptr) return 0;
  const LpData *d = lp->lpdata;
  const int32_t ntot = c->nint + c->nind;
  const double z = w->node_obj;
  const double sigma = d->objsen == -1 ? -1.0 : 1.0;
  double cutoff = cutoff_of(env, state);
  // Capped at kInfPen, so without a cutoff the gap has exactly that value and the comparisons
  // below can recognise the case.
  const double gap = std::min(kInfPen, cutoff - z);
  GcBuf<int32_t> cols(env);
  GcBuf<double> vals(env);
  if (!gcbuf_room(cols, ntot) || !gcbuf_room(vals, ntot)) return 1001;
  for (int32_t k = 0; k < ntot; ++k) {
    // The original values are kept beside the columns because the trials and the fixings need x
    // itself and not its fraction.
    cols.p[k] = entry_column(lp, c, k);
    vals.p[k] = cols.p[k] >= 0 && cols.p[k] < w->ncols ? w->x[cols.p[k]] : 0.0;
  }
  {
    // With indicator constraints the indicator layer has the penalties of
    // every candidate; otherwise the integer candidates' come from the
    // ratio tests and the indicator candidates have none.
    std::vector<int32_t> all(static_cast<size_t>(std::max(ntot, 1)));
    std::iota(all.begin(), all.end(), 0);
    if (!indicator_penalties(env, lp, w, c, ntot, all.data(), w->int_tol, c->dpen, c->upen)) {
      mipbbvar_penalties(env, lp, c->nint, c->entry, c->value, c->dpen, w->int_tol, c->upen);
      for (int32_t k = c->nint; k < ntot; ++k) c->dpen[k] = c->upen[k] = 0;
    }
  }
  if (ntot == 0) return 0;
  auto choose = [&](int32_t k, double dm, double dp, double sc) {
    *column = cols.p[k];
    *value = vals.p[k];
    *downdelta = dm;
    *updelta = dp;
    *score = sc;
  };
  // With one candidate there is nothing to compare, so the trials are saved; the side with the
  // smaller penalty is explored first.
  if (ntot == 1) {
    choose(0, c->dpen[0], c->upen[0], mipbb_productscore(c->dpen[0], c->upen[0]));
    *direction = c->upen[0] > c->dpen[0] ? 'D' : 'U';
    return 0;
  }
  // At a point that is not the LP's own (a relaxation's at an integral
  // node) the trials would branch from the LP's values, where a child
  // holding the point can read as infeasible: the most fractional
  // candidate is taken without trials.
  if (w->x_off_lp != 0) {
    int32_t pick = 0;
    double most = -1;
    for (int32_t k = 0; k < c->nint; ++k) {
      const double f = vals.p[k] - std::floor(vals.p[k]);
      const double s = std::min(f, 1 - f);
      if (s > most) {
        most = s;
        pick = k;
      }
    }
    // Deltas of 0 claim no bound improvement, since none was measured. A list holding indicator
    // candidates alone yields its first entry.
    choose(pick, 0, 0, 0);
    *direction = 'U';
    return 0;
  }
  // Penalty fixings.
  BoundChangeList *buf = mipbdchg_new(env, nullptr);
  if (buf == nullptr) return 1001;
  int st = mipbdchg_reserve(env, buf, 2 * std::max(d->cols, 1));
  const double ftol = std::max(w->int_tol, 1e-4);
  // Without a cutoff an infinite penalty claims the child is infeasible. That is not believed when
  // x already lies within ftol of the bound: at x = 0.99995 with an upper bound of 1 the distance
  // of 5e-5 lowers the penalty to 9.999e36, just under the gap.
  if (gap == kInfPen) {
    for (int32_t k = 0; k < ntot; ++k) {
      const int32_t j = cols.p[k];
      if (j < 0 || j >= d->cols) continue;
      const double x = vals.p[k];
      const double lb = unscale_bound(d, j, d->lb[j]), ub = unscale_bound(d, j, d->ub[j]);
      const double du = k >= c->nint ? 1 - x : ub - x, dl = k >= c->nint ? x : x - lb;
      if (c->upen[k] >= kInfPen && du <= ftol) c->upen[k] = 9.999e36;
      if (c->dpen[k] >= kInfPen && dl <= ftol) c->dpen[k] = 9.999e36;
    }
  }
  int32_t lastfix = -1;
  double mfix = 0;
  for (int32_t k = 0; st == 0 && k < ntot; ++k) {
    const int32_t j = cols.p[k];
    if (j < 0 || j >= d->cols) continue;
    const char type = ctype != nullptr ? ctype[j] : 'I';
    const bool upg = c->upen[k] >= gap, dng = c->dpen[k] >= gap;
    // A penalty that closes the gap rules its child out, so the column is bounded to the other
    // side. The node may then rise by the penalty of the child that remains.
    if (upg) {
      const double v = k >= c->nint ? 0.0 : std::floor(vals.p[k] + w->int_tol);
      st = mipbdchg_set(env, &w->bc90, j, 'U', type, v);
      if (st == 0) st = mipbdchg_set(env, buf, j, 'U', type, v);
      mfix = std::max(mfix, c->dpen[k]);
    }
    if (st == 0 && dng) {
      const double v = k >= c->nint ? 1.0 : std::ceil(vals.p[k] - w->int_tol);
      st = mipbdchg_set(env, &w->bc90, j, 'L', type, v);
      if (st == 0) st = mipbdchg_set(env, buf, j, 'L', type, v);
      if (!upg) mfix = std::max(mfix, c->upen[k]);
    }
    if (upg || dng) lastfix = k;
    // Stopping here keeps lastfix on the candidate with two closed children, which the code below
    // needs to see to close the node.
    if (upg && dng) break;
  }
  // Fixings change the LP, so the selection ends here with the last fixed column; its surviving
  // side gets a delta of 0 because node_obj already includes the gain.
  if (st == 0 && buf->count > 0) {
    price_rowcopy_invalidate(env, lp);
    st = mipbb_changebounds(env, lp, buf);
    const int32_t k = lastfix;
    choose(k, 0, 0, 0);
    w->node_obj += mfix;
    if (c->upen[k] >= gap) {
      *direction = 'D';
      *downdelta = 0;
      *updelta = kHuge;
      if (c->dpen[k] >= gap) w->node_obj = kHuge;
    } else {
      *direction = 'U';
      *updelta = 0;
      *downdelta = kHuge;
    }
    mipbdchg_free(env, &buf);
    return st;
  }
  mipbdchg_free(env, &buf);
  if (st != 0) return st;
  // A limit of one iteration means penalties alone: the best product is taken without running any
  // trial.
  if (w->strong_itlim == 1) {
    double best = -1;
    int32_t pick = 0;
    for (int32_t k = 0; k < ntot; ++k) {
      const double p = mipbb_productscore(c->dpen[k], c->upen[k]);
      if (p > best) {
        best = p;
        pick = k;
      }
    }
    choose(pick, c->dpen[pick], c->upen[pick], best);
    *direction = c->upen[pick] > c->dpen[pick] ? 'D' : 'U';
    return 0;
  }
  // Candidates to evaluate, integer and indicator alike, by decreasing
  // penalty product (the trials branch an indicator column to 0 and 1).
  const int32_t K = std::min<int32_t>(std::max(w->strong_candlim, 1), ntot);
  // Reuses upen for the ranking score; from here on the up penalties themselves are gone.
  for (int32_t k = 0; k < ntot; ++k) c->upen[k] = mipbb_productscore(c->dpen[k], c->upen[k]);
  GcBuf<int32_t> list(env), lcols(env), dcnt(env), ucnt(env);
  GcBuf<double> lvals(env), dobj(env), uobj(env);
  if (!gcbuf_room(list, K) || !gcbuf_room(lcols, K) || !gcbuf_room(dcnt, K) || !gcbuf_room(ucnt, K) ||
      !gcbuf_room(lvals, K) || !gcbuf_room(dobj, K) || !gcbuf_room(uobj, K))
    return 1001;
  // Picks the K best by repeated search. A chosen entry drops to -kHuge so it is not found again,
  // and list keeps its position in the candidate list.
  for (int32_t t = 0; t < K; ++t) {
    int32_t pick = -1;
    double best = -kHuge;
    for (int32_t k = 0; k < ntot; ++k)
      if (c->upen[k] > best) {
        best = c->upen[k];
        pick = k;
      }
    if (pick < 0) pick = 0;
    c->upen[pick] = -kHuge;
    list.p[t] = pick;
    lcols.p[t] = cols.p[pick];
    lvals.p[t] = vals.p[pick];
  }
  st = run_strong(env, lp, w, state, sos, ctype, lcols.p, K, w->int_tol, dobj.p, uobj.p, dcnt.p, ucnt.p);
  if (st != 0) {
    // Three statuses end the selection. Any other failure yields the middle candidate of the
    // ranking with no gains claimed, so the search can go on.
    const int m = map_strong_status(st);
    if (m == 114 || m == 108 || m == 132) return m;
    choose(list.p[K / 2], 0, 0, 0);
    *direction = 'U';
    return 0;
  }
  // Read again because another worker may have improved the incumbent while the trials ran.
  cutoff = cutoff_of(env, state);
  // Lets a second selection at the same iteration count see that trials were already made.
  c->last_sb_stamp = itstamp;
  // An integral child comes before the fixings; setting decided tells mipbbvar_select to keep this
  // direction against preferences and diving rules.
  if (mipbbvar_integralchild(env, lp, K, lcols.p, lvals.p, dcnt.p, z, ucnt.p, dobj.p, uobj.p, column, direction,
                             downdelta, updelta, score, value)) {
    *decided = 1;
    return 0;
  }
  int32_t nfixed = 0;
  st = mipbbvar_sbfixings(env, lp, w, ctype, K, cutoff, lcols.p, lvals.p, dobj.p, uobj.p, column, direction,
                          downdelta, updelta, score, value, &nfixed);
  // Fixings have already changed the LP's bounds and filled the outputs, so the measured gains are
  // not ranked any more.
  if (st != 0 || nfixed > 0) return st;
  double best = -kHuge;
  int32_t pick = 0;
  MipPseudoCosts *pc = pcost_of(state);
  for (int32_t t = 0; t < K; ++t) {
    // From here the arrays hold gains over the node objective and no longer objectives. Gains
    // below 0, which can come from rounding, count as 0.
    const double gm = std::fmax(0.0, sigma * dobj.p[t] - z), gp = std::fmax(0.0, sigma * uobj.p[t] - z);
    dobj.p[t] = gm;
    uobj.p[t] = gp;
    const double p = mipbb_productscore(gm, gp);
    if (p > best) {
      best = p;
      pick = t;
    }
    // Both gains teach the table with their signed steps, so the sign tells the two directions
    // apart: -fr for down, 1 - fr for up.
    if (pc != nullptr) {
      double fd = 0, fu = 0, fr = 0;
      mipbbvar_fracsplit(&fd, &fu, &fr, lvals.p[t], w->int_tol);
      mipbbvar_pcost_update(env, pc, w, lcols.p[t], itstamp, 1, gm, -fr, 0, 0);
      mipbbvar_pcost_update(env, pc, w, lcols.p[t], itstamp, 1, gp, 1 - fr, 0, 0);
    }
  }
  *column = lcols.p[pick];
  *value = lvals.p[pick];
  *downdelta = dobj.p[pick];
  *updelta = uobj.p[pick];
  *score = best;
  *direction = dobj.p[pick] < uobj.p[pick] ? 'D' : 'U';
  return 0;
}

// ---- Reliability ------------------------------------------------------------------------------

int64_t mipbbvar_dynamic_threshold(ZLVLP *lp, MipSearchState *state, int64_t itstamp) {
  // A node LP with a node-QCP companion problem attached.
  if (lp != nullptr && ouris_has_mip_attachment(lp)) return 2;
  const MipBranchState *b = state != nullptr && state->branching != nullptr
                                ? static_cast<const MipBranchState *>(state->branching)
                                : nullptr;
  const int32_t k = b != nullptr ? b->restarts : 0;
  const double S = b != nullptr ? double(b->sb_iterations) : 0.0;
  const double I = double(itstamp);
  // Q is the share of strong-branching work regarded as cheap and A the amount at which it stops
  // paying; both grow with the iterations, and from two restarts on with their number too.
  double Q = 0.25 * I, A = 25000 + Q, n = 4, base = 1;
  if (k >= 2) {
    base = k;
    n = 4.0 * k;
    A = 10.0 * k * A;
    Q = k * Q;
  }
  double R;
  // With 40000 iterations Q is 10000 and A is 35000. After 5000 strong iterations R is about 2,
  // and the threshold 8; after 22500 R is 0.5, and the threshold 2; beyond 35000 it falls to 1. A
  // stays above Q, so the division is defined.
  if (S > Q) R = std::max(0.0, std::min(1.0, (A - S) / (A - Q)));
  else R = Q / (1 + S);
  return int64_t(std::max(base, std::trunc(n * R + 0.5)));
}

// Tells whether a column has enough observations to skip its trials; both directions must reach
// the threshold. The setting -1 asks for one observation, -2 takes the dynamic threshold, and
// other values are used as given. An unknown column is not reliable. It reads the counts without
// locking, so the caller holds the read lock.
int mipbbvar_pcost_reliable(MipSearchState *state, MipWorkerContext *w, int64_t itstamp, int64_t threshold,
                            int32_t j) {
  MipPseudoCosts *t = pcost_of(state);
  if (t == nullptr || j < 0 || j >= t->ncols) return 0;
  const int64_t r = w->hidden2117;
  int64_t th = r;
  if (r == -1) th = 1;
  else if (r == -2) {
    th = threshold;
    // A column measured at this same node within the last 200 iterations counts as reliable
    // whatever its counts, which prevents an immediate repeat.
    const MipSameNode *sn = w->samenode;
    if (sn != nullptr && j < sn->capacity && sn->node_stamp[j] == w->node_stamp &&
        itstamp - sn->iter_stamp[j] < 200)
      th = 0;
  }
  return t->work.down_count[j] >= th && t->work.up_count[j] >= th ? 1 : 0;
}

namespace {

// A choice with its measurements. Column -1 means no choice yet, and the score starts low enough
// for any real one to replace it.
struct Decision {
  int32_t column = -1;
  char direction = 'N';
  double downdelta = 0, updelta = 0, value = 0, score = -kHuge;
};

// Measures candidates with too few observations, learns from the results, then scores the whole
// list by measured gains where they exist and by pseudo-costs elsewhere. flags, dgain and ugain
// are indexed by column, so they survive the new collection after the trials. An empty list on
// return tells the caller to take dec as it stands.
int mipbbvar_reliability(ZLVENV *env, ZLVLP *lp, MipSearchState *state, MipWorkerContext *w, const char *ctype,
                         const SosData *sos, int64_t itstamp, int32_t *hasresults, std::vector<int32_t> &flags,
                         std::vector<double> &dgain, std::vector<double> &ugain, Decision *dec, int32_t *decided,
                         int32_t *priority, int32_t rootflag) {
  MipBranchCands *c = w->cands;
  *hasresults = 0;
  const LpData *d = lp->lpdata;
  const double sigma = d->objsen == -1 ? -1.0 : 1.0;
  // A quadratic node solved by the QP simplex has no basis header: its
  // candidates are columns and its values unscaled. Any other LP without a
  // header is scored by pseudo-reduced costs alone.
  const bool qp_columns = !c->by_position && ouris_has_qp_simplex_solution(lp) != 0;
  if (!c->by_position && !qp_columns) return mipbbvar_pseudoredcost(env, lp, state, w, 1);
  MipPseudoCosts *pc = pcost_of(state);
  const int64_t thr = w->hidden2117 == -2 ? mipbbvar_dynamic_threshold(lp, state, itstamp) : 1;
  std::vector<int32_t> lk, lcols;
  std::vector<double> lvals;
  int32_t c0 = 0;
  // At an iteration count already served no candidate is gathered for trials, and scoring goes
  // straight to the pseudo-costs.
  if (itstamp != c->last_sb_stamp && pc != nullptr) {
    c->last_sb_stamp = itstamp;
    mipbbvar_pcost_rdlock(env, pc);
    // The vectors can throw while the read lock is held; the handler releases it before the
    // exception travels on to mipbbvar_select.
    try {
      // Integer candidates first, then indicator candidates.
      for (int32_t k = 0; k < c->nint + c->nind; ++k) {
        if (c->down[k] < 0) continue;
        const int32_t j = entry_column(lp, c, k);
        if (j < 0 || j >= d->cols || mipbbvar_pcost_reliable(state, w, itstamp, thr, j)) continue;
        lk.push_back(k);
        lcols.push_back(j);
        lvals.push_back(w->x[j]);
        // Counts the candidates that lack observations in at least one direction; many of them
        // lengthen the lookahead below.
        if (pc->work.down_count[j] == 0 || pc->work.up_count[j] == 0) ++c0;
      }
    } catch (...) {
      mipbbvar_pcost_unlock(pc);
      throw;
    }
    mipbbvar_pcost_unlock(pc);
  }
  const double z = w->node_obj;
  bool newcollect = false;
  if (!lk.empty()) {
    // Fallback decision: the most fractional integer candidate, then
    // indicator candidates by their value (down when the indicator column
    // lies below 0.5 in the LP).
    double best = -1;
    for (int32_t k = 0; k < c->nint + c->nind; ++k) {
      if (c->down[k] < 0) continue;
      const int32_t j = entry_column(lp, c, k);
      const double xj = j >= 0 && j < w->ncols ? w->x[j] : 0;
      // An integer candidate is measured by its distance to the nearest integer, an indicator
      // candidate by its stored violation.
      const double m = k < c->nint ? std::min(c->value[k], 1 - c->value[k]) : c->value[k];
      if (m > best) {
        best = m;
        dec->column = j;
        dec->value = j >= 0 ? xj : 0;
        dec->downdelta = dec->updelta = 0;
        dec->score = m;
        dec->direction = (k < c->nint ? c->value[k] : xj) < 0.5 ? 'D' : 'U';
      }
    }
    const int32_t n = int32_t(lk.size());
    std::vector<double> dobj(static_cast<size_t>(n), z), uobj(static_cast<size_t>(n), z);
    std::vector<int32_t> dcnt(static_cast<size_t>(n), kStrongMarkUnsolved), ucnt(static_cast<size_t>(n), kStrongMarkUnsolved);
    const double ptol = std::max(w->int_tol, 0.001);
    int32_t listed = n;
    bool measured = false;
    // One iteration per trial is replaced by the ratio tests. The counts stay at the unsolved
    // mark, so these estimates feed the fixings but not the table, and no child can pass for
    // integral.
    if (w->strong_itlim == 1) {
      std::vector<int32_t> ent(static_cast<size_t>(n));
      std::vector<double> fr(static_cast<size_t>(n)), dp(static_cast<size_t>(n)), up(static_cast<size_t>(n));
      for (int32_t i = 0; i < n; ++i) {
        ent[size_t(i)] = c->entry[lk[size_t(i)]];
        fr[size_t(i)] = c->value[lk[size_t(i)]];
      }
      if (!indicator_penalties(env, lp, w, c, n, lk.data(), ptol, dp.data(), up.data()))
        mipbbvar_penalties(env, lp, n, ent.data(), fr.data(), dp.data(), ptol, up.data());
      const double gap = std::min(kInfPen, cutoff_of(env, state) - z);
      const double btol = std::max(w->int_tol, 1e-4);
      for (int32_t i = 0; i < n; ++i) {
        const int32_t j = lcols[size_t(i)];
        if (gap == kInfPen) {
          const double lb = unscale_bound(d, j, d->lb[j]), ub = unscale_bound(d, j, d->ub[j]);
          if (dp[size_t(i)] >= kInfPen && lvals[size_t(i)] - lb <= btol) dp[size_t(i)] = 0.9999e37;
          if (up[size_t(i)] >= kInfPen && ub - lvals[size_t(i)] <= btol) up[size_t(i)] = 0.9999e37;
        }
        // Turns a penalty back into a child objective in the LP's own sense, the form the trials
        // return, so the steps below treat both alike.
        dobj[size_t(i)] = (dp[size_t(i)] + z) * sigma;
        uobj[size_t(i)] = (up[size_t(i)] + z) * sigma;
      }
      add_sb_iterations(env, state, 2 * int64_t(n));
      measured = true;
    } else if (w->x_off_lp == 0) {
      // Trials branch from the LP's values: at a point that is not the
      // LP's own the most fractional candidate above stands.
      // Pre-scores and order.
      std::vector<double> pre(static_cast<size_t>(n));
      // At the root the pseudo-costs have seen little, so the trial order comes from the ratio
      // tests there and from the pseudo-costs deeper in the tree.
      const bool root_pen = (rootflag != 0 || c->node_count == 0) && (w->hidden2117 == -2 || w->hidden2117 >= 2);
      if (root_pen) {
        std::vector<int32_t> ent(static_cast<size_t>(n));
        std::vector<double> fr(static_cast<size_t>(n)), dp(static_cast<size_t>(n)), up(static_cast<size_t>(n));
        for (int32_t i = 0; i < n; ++i) {
          ent[size_t(i)] = c->entry[lk[size_t(i)]];
          fr[size_t(i)] = c->value[lk[size_t(i)]];
        }
        if (!indicator_penalties(env, lp, w, c, n, lk.data(), ptol, dp.data(), up.data()))
          mipbbvar_penalties(env, lp, n, ent.data(), fr.data(), dp.data(), ptol, up.data());
        for (int32_t i = 0; i < n; ++i) {
          const double f = fr[size_t(i)];
          // The small share of the fraction keeps a product from vanishing when one penalty is 0,
          // so such candidates still have an order.
          pre[size_t(i)] = mipbb_productscore(std::fmax(dp[size_t(i)], 0.0) + 0.001 * f,
                                              std::fmax(up[size_t(i)], 0.0) + 0.001 * (1 - f));
        }
      } else {
        mipbbvar_pcost_rdlock(env, pc);
        for (int32_t i = 0; i < n; ++i) {
          const double f = c->value[lk[size_t(i)]];
          pre[size_t(i)] = mipbb_productscore(mipbbvar_pcost_gain(pc, nullptr, lcols[size_t(i)], -f),
                                              mipbbvar_pcost_gain(pc, nullptr, lcols[size_t(i)], 1 - f));
        }
        mipbbvar_pcost_unlock(pc);
      }
      std::vector<int32_t> ord(static_cast<size_t>(n));
      std::iota(ord.begin(), ord.end(), 0);
      // A stable sort keeps candidates with equal scores in list order, which makes the trial
      // order repeatable.
      std::stable_sort(ord.begin(), ord.end(), [&](int32_t a, int32_t b) { return pre[size_t(a)] > pre[size_t(b)]; });
      std::vector<int32_t> k2, c2;
      std::vector<double> v2;
      for (int32_t i : ord) {
        k2.push_back(lk[size_t(i)]);
        c2.push_back(lcols[size_t(i)]);
        v2.push_back(lvals[size_t(i)]);
      }
      lk.swap(k2);
      lcols.swap(c2);
      lvals.swap(v2);
      int32_t lookahead = w->hidden2221;
      // In parallel the list is cut to the candidate limit; in serial it may be longer, and the
      // lookahead ends the trials early instead.
      if (strong_parallel_possible(env, w->threads)) {
        listed = std::min(n, std::max(1, w->strong_candlim));
      } else if (w->hidden2221 != 0) {
        lookahead = std::min(w->hidden2221, n);
      } else {
        listed = std::min(n, 100);
        // Half of the listed candidates without observations give (1 + 1) * 8 = 16, and none gives
        // 8. The value is capped before the conversion because a larger double would not fit the
        // integer.
        const double la = std::trunc((2.0 * c0 / listed + 1) * 8);
        lookahead = int32_t(std::min(la, 2147483647.0));
        if (ouris_is_qp(lp)) lookahead = int32_t(std::min(2.0 * lookahead, 2147483647.0));
      }
      std::vector<char> pref(static_cast<size_t>(listed));
      mipbbvar_pcost_rdlock(env, pc);
      for (int32_t i = 0; i < listed; ++i) {
        const int32_t j = lcols[size_t(i)];
        const bool dn = pc->work.down_count[j] != 0, upc = pc->work.up_count[j] != 0;
        // Asks first for the direction without observations: U when down alone is known, D when up
        // alone is, N when both are and B when neither is.
        pref[size_t(i)] = dn && !upc ? 'U' : upc && !dn ? 'D' : dn ? 'N' : 'B';
      }
      mipbbvar_pcost_unlock(pc);
      const int st = run_strong(env, lp, w, state, sos, ctype, lcols.data(), listed, w->int_tol, dobj.data(),
                                uobj.data(), dcnt.data(), ucnt.data(), pref.data(), lookahead, w->dgradient,
                                /*free_limits=*/1);
      if (st != 0) {
        const int m = map_strong_status(st);
        if (m == 114 || m == 108 || m == 132) return m;
        // Any other failure: the candidate list is emptied so that the
        // selection takes the most fractional candidate above.
        c->nint = c->nind = 0;
        return 0;
      } else {
        measured = true;
        newcollect = true;
      }
    }
    if (measured && listed > 0) {
      double cutoff = cutoff_of(env, state);
      // At the root the children's objectives bound the binaries at one
      // and at zero. The store keys a bound by the value the column keeps:
      // the up child's objective is the cutoff at which one becomes
      // impossible, recorded for the column at zero, and the other way round.
      if (rootflag != 0 && simparam::int_or<2112>(env, 1) != 0 && state != nullptr && state->rcfix != nullptr) {
        for (int32_t i = 0; i < listed; ++i) {
          const int32_t j = lcols[size_t(i)];
          if (ctype == nullptr || ctype[j] != 'B') continue;
          if (sigma * uobj[size_t(i)] > z + 1e-10) miprtbds_update(env, state->rcfix, j, 0, sigma * uobj[size_t(i)]);
          if (sigma * dobj[size_t(i)] > z + 1e-10) miprtbds_update(env, state->rcfix, j, 1, sigma * dobj[size_t(i)]);
        }
      }
      // Results go to a temporary, so the fallback stays intact when neither an integral child nor
      // a fixing is found.
      Decision tmp;
      if (mipbbvar_integralchild(env, lp, listed, lcols.data(), lvals.data(), dcnt.data(), z, ucnt.data(),
                                 dobj.data(), uobj.data(), &tmp.column, &tmp.direction, &tmp.downdelta,
                                 &tmp.updelta, &tmp.score, &tmp.value)) {
        *dec = tmp;
        *decided = 1;
      } else {
        int32_t nfixed = 0;
        const int st = mipbbvar_sbfixings(env, lp, w, ctype, listed, cutoff, lcols.data(), lvals.data(),
                                          dobj.data(), uobj.data(), &tmp.column, &tmp.direction, &tmp.downdelta,
                                          &tmp.updelta, &tmp.score, &tmp.value, &nfixed);
        if (st != 0) return st;
        if (nfixed > 0) {
          *dec = tmp;
          *decided = 1;
        }
      }
      // Gains are capped at the distance to the cutoff, since a child beyond it is closed and a
      // larger gain says no more.
      const double gap = std::fmax(0.0, cutoff - z);
      for (int32_t i = 0; i < listed; ++i) {
        const int32_t j = lcols[size_t(i)];
        // Bit 4 marks a column put up for a trial, bits 1 and 2 a solved down and up child. A
        // column with 4 alone was listed but not solved.
        int32_t fl = 4;
        if (dcnt[size_t(i)] >= 0) fl |= 1;
        if (ucnt[size_t(i)] >= 0) fl |= 2;
        flags[size_t(j)] = fl;
        dgain[size_t(j)] = std::min(std::fmax(0.0, sigma * dobj[size_t(i)] - z), gap);
        ugain[size_t(j)] = std::min(std::fmax(0.0, sigma * uobj[size_t(i)] - z), gap);
        *hasresults = 1;
        double fd = 0, fu = 0, fr = 0;
        mipbbvar_fracsplit(&fd, &fu, &fr, lvals[size_t(i)], w->int_tol);
        // A side without a solved child teaches nothing, because its gain is no measurement.
        if (fl & 1) mipbbvar_pcost_update(env, pc, w, j, itstamp, 1, dgain[size_t(j)], -fr, 0, 0);
        if (fl & 2) mipbbvar_pcost_update(env, pc, w, j, itstamp, 1, ugain[size_t(j)], 1 - fr, 0, 0);
      }
    }
    if (newcollect) {
      // Fixings may have moved columns out of their bounds: the candidates
      // are collected again, within bounds, and filtered by priority.
      const int st = mipbbvar_collect(env, lp, w, ctype, 1);
      if (st != 0) return st;
      if (c->priority != nullptr && c->nint + c->nind > 0) {
        std::vector<int32_t> cols(static_cast<size_t>(c->nint + c->nind));
        for (int32_t k = 0; k < c->nint + c->nind; ++k) cols[size_t(k)] = entry_column(lp, c, k);
        mipbbvar_priorityfilter(c, priority, cols.data(), clock_of(env));
      }
      // The fixings changed the LP, so the split row prices have to be computed again before the
      // next tie-break reads them.
      w->dualsplit_ready = 0;
    }
  }
  // Final scores.
  bool raised = false;
  const double eprhs = simparam::dbl_or<ZLV_PARAM_EPRHS>(env, 1e-6);
  for (int32_t k = 0; k < c->nint + c->nind; ++k) {
    if (c->down[k] < 0) continue;
    const int32_t j = entry_column(lp, c, k);
    if (j < 0 || j >= d->cols) continue;
    double fd = 0, fu = 0, f = 0;
    mipbbvar_fracsplit(&fd, &fu, &f, w->x[j], w->int_tol);
    const int32_t fl = flags[size_t(j)];
    // Each side is taken from the trial where one was solved and otherwise estimated for the step
    // the column would make.
    double ds = (*hasresults && (fl & 1)) ? dgain[size_t(j)] : mipbbvar_pcost_gain(pc, w, j, -f);
    double us = (*hasresults && (fl & 2)) ? ugain[size_t(j)] : mipbbvar_pcost_gain(pc, w, j, 1 - f);
    // A column listed for trials with a side left unmeasured drops by 1e-6, so it ranks behind the
    // fully measured ones but stays available.
    if ((fl & 4) && !((fl & 1) && (fl & 2))) {
      ds *= 1e-6;
      us *= 1e-6;
    }
    const double m = std::min(f, 1 - f);
    const double s = qp_columns ? 1.0 : col_scale(lp, j);
    // A fraction too small to matter, also once scaled against the feasibility tolerance, is held
    // at 1e-5 or less. The others get 1e-4 added, so the two groups cannot mix and the boost for
    // conflicts can tell them apart.
    if (m <= w->int_tol || (s != 1.0 && eprhs > s * m)) {
      ds = std::min(ds * 1e-10, 1e-5);
      us = std::min(us * 1e-10, 1e-5);
    } else {
      ds += 1e-4;
      us += 1e-4;
      raised = true;
    }
    c->down[k] = ds;
    c->up[k] = us;
  }
  // With no candidate worth branching on, or with the choice already decided, the list is emptied
  // so that the caller keeps dec instead of ranking again.
  if ((!raised && dec->column >= 0) || *decided == 1) c->nint = c->nind = 0;
  return 0;
}

void report_magnitude(ZLVENV *env, ZLVLP *lp, int32_t j, double x) {
  const char *f = error_format(env, 3018);
  char format[ERROR_TEXT_CAPACITY];
  // The error line ends with its own newline.
  std::snprintf(format, sizeof format, "%s", f != nullptr ? f : "");
  const char *name = lp->lpdata->colnames != nullptr ? nameset_getname(lp->lpdata->colnames, j) : nullptr;
  char fallback[32];
  if (name == nullptr) {
    // Unnamed columns are shown counted from 1, so column 0 appears as x1.
    std::snprintf(fallback, sizeof fallback, "x%d", j + 1);
    name = fallback;
  }
  message_printf(env, env_error_channel(env), format, name, x, 2100000000);
}

// Best by the near-tie filter over the candidates; returns the chosen
// position and whether near ties remain.
int32_t filter(MipBranchCands *c, int32_t preferred, double *best, int32_t *ties, DetClock *clock) {
  int32_t chosen = -1;
  mipbbvar_bestproduct(c->nint, c->nind, c->down, c->up, preferred, &chosen, best, ties, clock);
  return chosen;
}

}  // namespace

// ---- Selection --------------------------------------------------------------------------------

int mipbbvar_select(ZLVENV *env, MipSearchState *state, ZLVLP *lp, void *runctx, const char *ctype,
                    const SosData *sos, double infeasweight, const void *indicators, double *estimate,
                    int32_t *priority, double *score, int32_t *decided, int32_t rootflag, int64_t depth,
                    int64_t itstamp, BranchRecord **branches, int32_t *capacity, int32_t *nbranches) {
  *score = -kHuge;
  *decided = 0;
  // The candidate list must have been collected for the current point before this call; it is read
  // here and not rebuilt at the start.
  if (env == nullptr || lp == nullptr || lp->lpdata == nullptr || lp->mipdata == nullptr ||
      lp->mipdata->worker == nullptr)
    return 1004;
  MipWorkerContext *w = lp->mipdata->worker;
  MipBranchCands *c = nullptr;
  int st = mipbbvar_cands_get(env, w, &c);
  if (st != 0) return st;
  // A point integral in every column that violates indicator constraints
  // is branched on an indicator column; with integer candidates those are
  // branched on first.
  if (indicators != nullptr && c->nint == 0 && w->zero56 > 0) {
    st = mipivar_link->mipivar_branch_choose(env, lp, w, w->x, w->node_obj, static_cast<const IndicatorSet *>(indicators), 1,
                               branches, capacity, nbranches);
    // The indicator layer has written the branches itself, so nothing of the column selection
    // below applies; an empty result falls through to it.
    if (st != 0 || *nbranches > 0) {
      *estimate = w->node_obj;
      *decided = *nbranches > 0 ? 1 : 0;
      return st;
    }
  }
  const LpData *d = lp->lpdata;
  DetClock *clock = clock_of(env);
  const int32_t saved_rule = w->var_select;
  const double saved_tol = w->int_tol;
  int32_t rule = w->var_select;
  w->dualsplit_ready = 0;
  Decision dec;
  // The rule and the tolerance may be changed for this selection alone. Every later return has to
  // pass through here, or the worker would keep the changed values.
  auto finish = [&](int status) {
    w->var_select = saved_rule;
    w->int_tol = saved_tol;
    return status;
  };
  // Reliability branching looks more closely: with the tolerance lowered from 1e-5 to 1e-6 a value
  // of 3.000005 becomes a candidate as well. Sets and indicators rule this out, because the new
  // collection holds integer columns alone.
  if (rule == 2 && c->nint + c->nind >= 1 && w->strong_itlim > 1 && w->int_tol > 1e-6 && sos == nullptr &&
      indicators == nullptr) {
    w->int_tol = 1e-6;
    st = mipbbvar_collect(env, lp, w, ctype, 1);
    if (st != 0) return finish(st);
  }
  // Trials at an unchanged iteration count would repeat the last ones. Rule 2 sees the same stamp
  // and scores by pseudo-costs.
  if (rule == 3 && itstamp == c->last_sb_stamp) rule = 2;
  const int32_t ntot0 = c->nint + c->nind;
  std::vector<int32_t> flags;
  std::vector<double> dgain, ugain;
  int32_t hasresults = 0;
  if (ntot0 >= 1) {
    // Clears negative marks from an earlier tie-break; otherwise those candidates would stay out
    // of this selection.
    for (int32_t k = 0; k < ntot0; ++k) c->down[k] = c->up[k] = 0;
    if (c->priority != nullptr) {
      GcBuf<int32_t> cols(env);
      if (!gcbuf_room(cols, ntot0)) return finish(1001);
      for (int32_t k = 0; k < ntot0; ++k) cols.p[k] = entry_column(lp, c, k);
      mipbbvar_priorityfilter(c, priority, cols.p, clock);
    }
    int32_t k = -1;
    const int32_t ntot = c->nint + c->nind;
    auto pick_value = [&](int32_t pos) {
      dec.column = entry_column(lp, c, pos);
      dec.value = dec.column >= 0 && dec.column < w->ncols ? w->x[dec.column] : 0.0;
    };
    auto penalties_of = [&](int32_t pos) {
      // An integer candidate's from the ratio tests, an indicator
      // candidate's from the indicator layer.
      if (pos < c->nint) {
        mipbbvar_penalties(env, lp, 1, &c->entry[pos], &c->value[pos], &c->dpen[pos], w->int_tol, &c->upen[pos]);
      } else if (!indicator_penalties(env, lp, w, c, 1, &pos, w->int_tol, &c->dpen[pos], &c->upen[pos])) {
        c->dpen[pos] = c->upen[pos] = 0;
      }
      dec.downdelta = c->dpen[pos];
      dec.updelta = c->upen[pos];
    };
    if (ntot > 0 && (rule == -1 || rule == 1)) {
      double best = -kHuge;
      for (int32_t i = 0; i < c->nint; ++i) {
        // Rule 1 wants the most fractional value. Rule -1 wants the one nearest to an integer, or
        // nearest in the set direction: without a direction, 0.02 scores 0.98, while 0.005 is held
        // back for the second pass.
        const double f = c->value[i], m = std::min(f, 1 - f);
        double s;
        if (rule == 1) s = m;
        else if (w->branch_dir == 1) s = f;
        else if (w->branch_dir == -1) s = 1 - f;
        else s = m > 0.01 ? 1 - m : -kHuge;
        if (s > best) {
          best = s;
          k = i;
        }
      }
      // Indicator candidates after the integer ones, by their violation v;
      // under rule -1 with a direction only those whose binary column lies
      // on that side of 0.5.
      auto indicator_pass = [&](bool filtered) {
        for (int32_t i = c->nint; i < ntot; ++i) {
          const double v = c->value[i];
          double s;
          if (rule == 1) {
            s = v;
          } else {
            const int32_t col = entry_column(lp, c, i);
            const double xv = col >= 0 && col < w->ncols ? w->x[col] : 0.0;
            if (w->branch_dir == 1 && !(xv >= 0.5)) continue;
            if (w->branch_dir == -1 && !(xv < 0.5)) continue;
            if (w->branch_dir == 0 && filtered && !(v > 0.01)) continue;
            s = 1 - v;
          }
          if (s > best) {
            best = s;
            k = i;
          }
        }
      };
      indicator_pass(true);
      // Nothing lay more than 0.01 from an integer, so the nearly integral candidates are admitted
      // after all; indicator candidates follow if there are no integer ones.
      if (rule == -1 && w->branch_dir == 0 && k < 0) {
        for (int32_t i = 0; i < c->nint; ++i) {
          const double m = std::min(c->value[i], 1 - c->value[i]);
          if (1 - m > best) {
            best = 1 - m;
            k = i;
          }
        }
        if (k < 0) indicator_pass(false);
      }
      if (k >= 0) {
        pick_value(k);
        dec.score = best;
        penalties_of(k);
        // An indicator candidate's direction is forced from the costs alone, without the
        // tie-breaks by cliques, conflicts and rounding.
        dec.direction = mipbbvar_direction(env, state, w, dec.column, k >= c->nint ? 1 : 0, dec.value);
      }
    } else if (ntot > 0 && rule == 3) {
      st = mipbbvar_strongbranch(env, state, lp, w, ctype, sos, &dec.column, &dec.direction, &dec.downdelta,
                                 &dec.updelta, &dec.score, &dec.value, decided, itstamp);
      if (st != 0) return finish(st);
    } else if (ntot > 0 && (rule == 2 || rule == 4)) {
      if (rule == 2) {
        // Its work arrays throw when memory runs out (no lock is held
        // then): the selection ends with 1001.
        try {
          // Sized by the LP's columns because positions in the list change when it is collected
          // again.
          flags.assign(size_t(d->cols), 0);
          dgain.assign(size_t(d->cols), 0);
          ugain.assign(size_t(d->cols), 0);
          st = mipbbvar_reliability(env, lp, state, w, ctype, sos, itstamp, &hasresults, flags, dgain, ugain, &dec, decided,
                           priority, rootflag);
        } catch (const std::bad_alloc &) {
          st = 1001;
        }
        if (st != 0) return finish(st);
      } else {
        st = mipbbvar_pseudoredcost(env, lp, state, w, 1);
        if (st != 0) return finish(st);
      }
      // An empty list means reliability branching has already settled on dec; resetting it here
      // would lose that choice.
      if (c->nint + c->nind > 0) {
        dec = Decision();
        double best = -kHuge;
        int32_t ties = 0;
        // Candidates in many recorded conflicts gain before the level-1 choice.
        try {
          mipbbvar_conflictboost(env, state, lp, w, c->down, c->up);
        } catch (const std::bad_alloc &) {
          return finish(1001);
        }
        // No candidate is preferred in the first ranking. Its best value becomes the reported
        // score, whatever the later levels compare.
        int32_t k1 = filter(c, -1, &best, &ties, clock);
        if (k1 >= 0 && best > -kHuge) {
          k = k1;
          // Rule 4 has already used the split row prices in its first ranking, so it starts with
          // the row violations. Both rules end after the clique counts at level 4.
          int32_t level = rule == 2 ? 2 : 3;
          while (ties && level <= 4) {
            int32_t kn = -1, t2 = 0;
            double b2 = 0;
            if (level == 2) st = mipbbvar_pseudoredcost(env, lp, state, w, 0);
            else if (level == 3) st = mipbbvar_rowviolation(env, lp, state, w);
            else {
              // Clique counts: cliques holding the column at zero (down)
              // and at one (up).
              for (int32_t i = 0; i < c->nint + c->nind; ++i) {
                if (c->down[i] < 0) continue;
                int32_t at0 = 0, at1 = 0;
                clique_counts(state, entry_column(lp, c, i), &at0, &at1);
                c->down[i] = at0;
                c->up[i] = at1;
              }
            }
            if (st != 0) return finish(st);
            // The leader so far is passed as the preferred one, and if a level yields no choice it
            // stays.
            kn = filter(c, k, &b2, &t2, clock);
            if (kn >= 0) k = kn;
            ties = t2;
            ++level;
          }
          pick_value(k);
          dec.score = best;
          // Gains measured in both directions serve as the child deltas; otherwise the ratio tests
          // supply them for the chosen column alone.
          const bool meas = hasresults && dec.column >= 0 && (flags[size_t(dec.column)] & 3) == 3;
          if (meas) {
            c->dpen[k] = dec.downdelta = dgain[size_t(dec.column)];
            c->upen[k] = dec.updelta = ugain[size_t(dec.column)];
          } else {
            penalties_of(k);
          }
          dec.direction = mipbbvar_direction(env, state, w, dec.column, 0, dec.value);
        }
      }
    }
  }
  // Magnitude check.
  if (dec.column >= 0 && std::fabs(dec.value) > 2.1e9) {
    report_magnitude(env, lp, dec.column, dec.value);
    return finish(-3018);
  }
  // Node estimate.
  if (rule == 2 || rule == 4) {
    double e = 0;
    // Adds up the smaller score of each integer candidate. The second term counts them lightly: at
    // a node objective of 99 three candidates add 3e-4.
    for (int32_t k = 0; k < c->nint; ++k) e += std::min(c->down[k], c->up[k]);
    *estimate = e + (std::fabs(w->node_obj) + 1) * 1e-6 * c->nint;
  } else {
    *estimate = c->suminf * infeasweight;
  }
  bool special = false;
  if (dec.column >= 0) {
    *score = dec.score;
    const int32_t j = dec.column;
    char dir = dec.direction;
    const int32_t pref = c->prefdir != nullptr && j < c->ncols ? c->prefdir[j] : 0;
    // For a general integer without any preference the side is changed when the path has moved
    // just one of its bounds: after a raised lower bound it goes down, after a lowered upper bound
    // it goes up.
    if (ctype != nullptr && ctype[j] == 'I' && w->branch_dir == 0 && pref == 0) {
      int32_t lo = -1, hi = -1;
      mipbdchg_findlu(&w->bc90, j, &lo, &hi, clock);
      if (dir == 'U' && lo >= 0 && hi < 0) dir = 'D';
      else if (dir == 'D' && hi >= 0 && lo < 0) dir = 'U';
    }
    if (*capacity < 2 || *branches == nullptr) {
      st = mipbrnch_growbranches(env, branches, capacity, 2);
      if (st != 0) return finish(st);
    }
    *nbranches = 2;
    // Order of authority: a decided choice, the column's own preference, the worker's direction,
    // then the incumbent's value in a dive, and last the direction found above.
    if (*decided == 1) {
      dir = dec.direction;
    } else if (pref != 0) {
      dir = pref == 1 ? 'U' : 'D';
    } else if (w->branch_dir == 1 || w->branch_dir == -1) {
      dir = w->branch_dir == 1 ? 'U' : 'D';
    } else if ((w->dive_type == 3 && incumbent_test(state)) ||
               (w->dive_type == 0 && w->node_stamp % 19 == 18 && incumbent_test(state))) {
      dir = mipincum_get_x_entry_locked(env, state->incumbent, j) < dec.value + w->int_tol ? 'D' : 'U';
    }
    if (dir != 'U' && dir != 'D') dir = 'D';
    BranchRecord *r = *branches;
    // The first record is the child explored first, so the chosen direction decides which of the
    // two it is.
    BranchRecord *uprec = dir == 'U' ? &r[0] : &r[1];
    BranchRecord *dnrec = dir == 'U' ? &r[1] : &r[0];
    // The down child draws its number first whichever child comes first, so the numbering does not
    // depend on the direction.
    const int64_t dseq = mipbb_nextnodeid(w), useq = mipbb_nextnodeid(w);
    MipBranchState *bs = state != nullptr ? static_cast<MipBranchState *>(state->branching) : nullptr;
    // A column on a chain row may be divided over the whole row; if that does not take it, the
    // branch goes on as for any other column.
    if (bs != nullptr && bs->chainrow != nullptr && j < bs->chain_cols && bs->chainrow[j] >= 0) {
      int handled = 0;
      st = mipbbspc_branch_chain(env, lp, state, w->x, dnrec, dseq, w->node_obj, dec.value, uprec, useq,
                                 bs->chainrow[j], j, &handled);
      if (st != 0) return finish(st);
      special = handled != 0;
    }
    bool split = false;
    const int64_t p2086 = simparam::long_or<2086>(env, 0);
    // A negative parameter tries the split at every depth. A positive one tries it above that
    // depth and when the up gain is finite and more than three times the down gain.
    if (!special && p2086 != 0 && c->by_position && w->x_off_lp == 0 &&
        (p2086 < 0 || (p2086 > depth && dec.updelta > 1e-6 && dec.updelta < kHuge && dec.updelta > 3 * dec.downdelta))) {
      int32_t position = -1;
      // The split needs the basis row of the column, which is known only while the column is still
      // in the list; otherwise the plain branch is used.
      for (int32_t i = 0; i < c->nint && position < 0; ++i)
        if (entry_column(lp, c, i) == j) position = c->entry[i];
      if (position >= 0) {
        int done = 0;
        st = mipbbvar_try_split(env, lp, ctype, j, position, dec.value, w->node_obj, p2086, dnrec, dseq, uprec, useq,
                                &done);
        if (st != 0) return finish(st);
        split = done != 0;
      }
    }
    if (!special && !split) {
      // Each child starts from the node objective plus the gain found for its side, which gives it
      // a bound before its own LP is solved.
      double db = w->node_obj + dec.downdelta, ub = w->node_obj + dec.updelta;
      if (ctype != nullptr && ctype[j] == 'B' && simparam::int_or<2112>(env, 1) != 0 && state != nullptr &&
          state->rcfix != nullptr) {
        const double one = miprtbds_threshold(state->rcfix, j, 1), zero = miprtbds_threshold(state->rcfix, j, 0);
        if (one > ub) ub = one;
        if (zero > db) db = zero;
      }
      mipbrnch_setbranch(env, uprec, 'U', j, -1, useq, dec.value, ub, 0.0);
      mipbrnch_setbranch(env, dnrec, 'D', j, -1, dseq, dec.value, db, 0.0);
      // Orbit fixing: the down child bounds the branching column's orbit
      // under the blocks that agree on the node's bounds.
      const SymmetryRecord *rec =
          runctx != nullptr ? mipbb_link->mipsymm_record_of(static_cast<const MipRunContext *>(runctx)->solved)
                            : nullptr;
      // The record must describe the same columns as this LP, and a column with an empty range in
      // col_start gives no orbit to bound.
      if (mipbb_link->mipsymm_has_generators(rec) && rec->ncols == d->cols && j < rec->ncols &&
          rec->col_start[j + 1] > rec->col_start[j]) {
        std::vector<double> lbu(static_cast<size_t>(d->cols)), ubu(static_cast<size_t>(d->cols));
        for (int32_t k = 0; k < d->cols; ++k) {
          lbu[size_t(k)] = unscale_bound(d, k, d->lb[k]);
          ubu[size_t(k)] = unscale_bound(d, k, d->ub[k]);
        }
        st = mipbb_link->mipsymm_branch_orbit(env, rec, ctype, lbu.data(), ubu.data(), j, dec.value, dnrec);
        if (st != 0) return finish(st);
      }
    }
  }
  // Fixings found at the root hold for the whole tree, so they go into the search's own bounds as
  // well. Deeper down they are valid for the node alone and stay in its list.
  if (!special && (rootflag != 0 || c->node_count == 0) && state != nullptr && w->bc90.count > 0)
    mipbdchg_apply_state(env, state, &w->bc90);
  (void)hasresults;
  return finish(0);
}
