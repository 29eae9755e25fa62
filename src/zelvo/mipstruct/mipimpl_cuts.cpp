// Implied-bound cuts: implications of the table that the LP point violates,
// as two-term rows (or rows with a row slack substituted) for the cut pool,
// or as local implied bounds of a node for the worker's pending list.
#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/mipcpool.h"
#include "zelvo/mip/miplimp.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/miptmp.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/mipstruct/mipcck.h"
#include "zelvo/mipstruct/mipimpl.h"
#include "zelvo/model/load.h"
#include "zelvo/runtime/detmt.h"

namespace {

// Separates over table entries in which a trigger at 0 or 1 forces a bound on a target. Slots
// below the column count n are columns, and slot n + r is the slack of row r. A column pass, then
// a row pass for global cuts, ask mipimpl_best_bound_in for the strongest bound at the LP point. A
// violated column bound becomes a row through mipimpl_cut_from_entry, and mipimpl_substitute_row
// swaps a trigger slack for its columns; where the node bound is clearly tighter, the entry goes
// to the pending list instead.
constexpr double kInf = 1e20;
// An entry whose bound reaches this magnitude is passed over by the searches here, so it can stay
// linked in its lists.
constexpr double kDeleted = 1e75;
constexpr int kCutType = 8;
constexpr double kRatioLimit = 1e6;

DetClock *clock_or_dummy(DetClock *c) { return c != nullptr ? c : detmt_dummy_clock(); }

const ImplicationTable *state_table(const MipSearchState *st) {
  return st != nullptr ? static_cast<const ImplicationTable *>(st->slots[MIPSLOT_IMPLICATIONS].data) : nullptr;
}

bool finite(double v) { return std::fabs(v) < kInf; }

// Rows of the search state as the separator reads them.
struct Rows {
  int32_t m = 0;
  const int64_t *beg = nullptr;
  const int64_t *end = nullptr;
  const int32_t *ind = nullptr;
  const double *val = nullptr;
  const double *rhs = nullptr;
  const char *sense = nullptr;
  bool usable() const { return m == 0 || (beg != nullptr && end != nullptr && ind != nullptr && val != nullptr); }
  int32_t length(int32_t r) const { return int32_t(end[r] - beg[r]); }
};

// Slack is rhs minus activity, negated for a 'G' row so that a satisfied inequality has a slack of
// at least zero. With 2a + 3b <= 4 at a = 1, b = 0.5 the activity is 3.5 and the slack 0.5.
double slack_of(const Rows &R, int32_t r, const double *x, uint64_t *work) {
  double act = 0.0;
  for (int64_t k = R.beg[r]; k < R.end[r]; ++k) act += R.val[k] * x[R.ind[k]];
  *work += 3 * uint64_t(R.end[r] - R.beg[r]);
  const double v = R.rhs[r] - act;
  return R.sense[r] == 'G' ? -v : v;
}

// The worker's column-length scratch arrays, returned on every path; own
// arrays when the cache has none of that length or a row needs more room.
struct Scratch {
  MipWorkerContext *w;
  int64_t len;
  int32_t *ind = nullptr;
  double *val = nullptr;
  int32_t *bint = nullptr;
  double *bdbl = nullptr;
  std::vector<int32_t> own_ind;
  std::vector<double> own_val;
  Scratch(ZLVENV *env, MipWorkerContext *wc, int64_t n, int64_t need) : w(wc), len(n) {
    if (need <= n) {
      bint = miptmp_borrow_int(env, w, n);
      bdbl = miptmp_borrow_dbl(env, w, n);
    }
    if (bint != nullptr && bdbl != nullptr) {
      ind = bint;
      val = bdbl;
    } else {
      // If only one array could be borrowed it goes back before the vectors grow: a throw inside
      // the constructor would skip the destructor.
      if (bint != nullptr) miptmp_return_int(w, &bint, n);
      if (bdbl != nullptr) miptmp_return_dbl(w, &bdbl, n);
      own_ind.resize(size_t(std::max(n, need)));
      own_val.resize(size_t(std::max(n, need)));
      ind = own_ind.data();
      val = own_val.data();
      len = std::max(n, need);
    }
  }
  ~Scratch() {
    if (bint != nullptr) miptmp_return_int(w, &bint, len);
    if (bdbl != nullptr) miptmp_return_dbl(w, &bdbl, len);
  }
  // A copy would hold the same borrowed pointers, and both destructors would return them.
  Scratch(const Scratch &) = delete;
  Scratch &operator=(const Scratch &) = delete;
};

// Adds to *cuts and *nz without resetting them, so the caller zeroes both first. Its vectors may
// throw bad_alloc, which mipimpl_separate_implbd catches.
int separate_unguarded(ZLVENV *env, ZLVLP *lp, ZLVLP *node_lp, MipSearchState *st, SeparationContext *ctx,
                       MipWorkerContext *w, int32_t max_cuts, int64_t max_nz, uint32_t flags, int32_t slot,
                       int32_t *cuts, int64_t *nz) {
  const bool global = (flags & 0x100u) != 0;
  const bool local = (flags & 0x40000u) != 0;
  const ImplicationTable *t = state_table(st);
  const LpData *d = lp->lpdata;
  const int32_t n = d->cols;
  // A table built for another column count cannot be used, since n + r would name the wrong slot.
  // These cases return 0 with no cuts, whereas a global request without a cut pool is an error.
  if (t == nullptr || t->count == 0 || (!global && !local) || t->ncols != n || st->glb == nullptr ||
      st->gub == nullptr || w->x == nullptr)
    return 0;
  if (global && st->cutpool1 == nullptr) return 1004;
  Rows R;
  // Rows count only as far as the LP, the table and the propagation arrays all reach. Without a
  // usable matrix m becomes 0: entries triggered by a slack are then ignored, while column
  // triggers still work.
  R.m = std::min(d->rows, t->nrows);
  R.beg = static_cast<const int64_t *>(st->slots[MIPSLOT_PROP_ROWBEG].data);
  R.end = static_cast<const int64_t *>(st->slots[MIPSLOT_PROP_ROWEND].data);
  R.ind = static_cast<const int32_t *>(st->slots[MIPSLOT_PROP_ROWIND].data);
  R.val = static_cast<const double *>(st->slots[MIPSLOT_PROP_ROWVAL].data);
  R.rhs = d->rhs;
  R.sense = d->sense;
  if (st->prop_rows < R.m) R.m = std::max(st->prop_rows, 0);
  if (!R.usable()) R.m = 0;
  const char *ctype = static_cast<const char *>(st->slots[MIPSLOT_CTYPE].data);
  if (ctype == nullptr) ctype = d->ctype;
  const double *x = w->x;
  DetClock *clock = clock_or_dummy(detmt_env_clock(env));
  uint64_t work = 0;

  // Scratch arrays: a cut holds at most the longest row plus one entry.
  int32_t longest = 2;
  for (int32_t r = 0; r < R.m; ++r) longest = std::max(longest, R.length(r) + 1);
  Scratch sc(env, w, n, longest);
  std::vector<double> slacks(size_t(R.m), 0.0);
  // Row slacks of the rows the table names.
  {
    // Unmarked rows keep a slack of 0 that no search reads, because a row is reached only through
    // an entry naming it.
    std::vector<char> marked(size_t(R.m), 0);
    for (int64_t e = 0; e < t->count; ++e) {
      if (std::fabs(t->bound[e]) >= kDeleted) continue;
      for (int32_t s : {t->trigger[e], t->target[e]})
        if (s >= n && s - n < R.m) marked[size_t(s - n)] = 1;
    }
    work += 3 * uint64_t(t->count);
    for (int32_t r = 0; r < R.m; ++r)
      if (marked[size_t(r)] != 0) slacks[size_t(r)] = slack_of(R, r, x, &work);
  }
  const double *slack_values = R.m > 0 ? slacks.data() : nullptr;

  // Node bounds for local implied bounds.
  std::vector<double> nlb, nub;
  PendingImplicationList *pending = nullptr;
  if (local) {
    if (node_lp == nullptr || node_lp->lpdata == nullptr || node_lp->lpdata->cols != n) return 1004;
    if (w->pending_impl == nullptr) {
      // The list is made on first use and kept by the worker, so later calls append to it.
      const int s = miplimp_pending_new(env, reinterpret_cast<PendingImplicationList **>(&w->pending_impl));
      if (s != 0) return s;
    }
    pending = static_cast<PendingImplicationList *>(w->pending_impl);
    // The node bounds of the separation context (integers rounded inward,
    // node presolve's bounds taken, within the global bounds); a context is
    // made for the call when the caller has none.
    // Reserved first, so that nothing throws while a context made here is held.
    nlb.reserve(size_t(n) + size_t(R.m));
    nub.reserve(size_t(n) + size_t(R.m));
    SeparationContext *own = nullptr;
    if (ctx == nullptr) {
      const int s = mipcck_context_new(env, &own, lp, node_lp, st, 0, 0, 0);
      if (s != 0) return s;
      ctx = own;
    }
    int s = mipcck_load_context(env, ctx, lp, node_lp, st, w, 0);
    if (s == 0) s = mipcck_load_node_bounds(env, ctx, st, node_lp, w);
    if (s == 0 && (ctx->ncols != n || ctx->local_lb == nullptr || ctx->local_ub == nullptr)) s = 1004;
    if (s == 0) {
      // Copied because the context may be freed just below, while the column pass still needs
      // these bounds.
      nlb.assign(ctx->local_lb, ctx->local_lb + n);
      nub.assign(ctx->local_ub, ctx->local_ub + n);
    }
    // Released before the status is tested, so a failed load does not leak a context made here. A
    // context passed in by the caller is untouched, as own is then still null.
    mipcck_context_free(env, &own);
    if (s != 0) return s;
    // Slots beyond the columns read the global slack bounds.
    nlb.insert(nlb.end(), st->glb + n, st->glb + n + R.m);
    nub.insert(nub.end(), st->gub + n, st->gub + n + R.m);
  }
  const double tol = st->cuts.localimplbd_factor;
  const int32_t level = st->cuts.localimplbd;

  // Adds the cut in the scratch arrays; counts it when the pool keeps it.
  auto offer = [&](int32_t len, double rhs) -> int {
    // A duplicate or rejected cut is no error: the counters stay as they are and separation goes
    // on.
    int dup = 0, rej = 0;
    int32_t pos = -1;
    const int s = mipcpool_addpoolcut(env, st->cutpool1, slot, kCutType, 0, len, 'L', rhs, kRatioLimit, sc.ind,
                                      sc.val, &dup, &pos, &rej);
    if (s == 0 && dup == 0 && rej == 0) {
      ++*cuts;
      *nz += len;
    }
    work += 4 * uint64_t(len);
    return s;
  };

  // Column pass.
  for (int32_t j = 0; j < n && *cuts < max_cuts && *nz < max_nz; ++j) {
    work += 5;
    if (ctype != nullptr && ctype[j] == 'B') continue;
    if (st->gub[j] - st->glb[j] <= 1e-10) continue;
    if (local && nub[size_t(j)] - nlb[size_t(j)] <= 1e-10) continue;
    for (char s : {'L', 'U'}) {
      bool use_local = false;
      if (local) {
        const double g = s == 'L' ? st->glb[j] : st->gub[j];
        // The node bound must beat the global one by a margin relative to its size. With a global
        // upper bound of 10 and a factor of 0.1 the margin is 1, so a node bound of 8.5 counts as
        // local and 9.5 does not.
        const double margin = std::max(0.01, std::fabs(g)) * tol;
        use_local = s == 'L' ? nlb[size_t(j)] > g + margin : nub[size_t(j)] < g - margin;
      }
      // Each side takes one route. A clearly tighter node bound leads to the pending list even
      // when global cuts are wanted too; otherwise the global flag is required.
      if (!use_local && !global) continue;
      const double *lo = use_local ? nlb.data() : st->glb;
      const double *up = use_local ? nub.data() : st->gub;
      int64_t e = -1;
      double best = 0.0;
      mipimpl_best_bound_in(t, j, s, lo, up, x, slack_values, &e, &best, 0, clock);
      if (e < 0) continue;
      // O is how far the point lies beyond the implied bound. It must exceed 1% of the column's
      // range: with bounds 0 and 10, x = 7 and an implied upper bound of 5.5, O is 1.5 against a
      // threshold of 0.1. With one finite bound the scale is that bound plus 1, and with none the
      // entry is refused here.
      const double O = s == 'U' ? x[j] - best : best - x[j];
      if (!(O > 0.0)) continue;
      const double l = lo[j], u = up[j];
      bool accept = false;
      if (finite(l) && finite(u))
        accept = O > 0.01 * (u - l);
      else if (finite(l))
        accept = O > 0.01 * std::fabs(l + 1.0);
      else if (finite(u))
        accept = O > 0.01 * std::fabs(u + 1.0);
      // At level 2 an absolute violation of 0.01 is enough for a local bound, so wide or unbounded
      // columns are not held to the relative test.
      if (use_local && level >= 2 && O > 0.01) accept = true;
      if (!accept) continue;
      const int32_t y = t->trigger[e];
      int32_t pair[2];
      double coef[2], rhs = 0.0;
      mipimpl_cut_from_entry(y, t->trigger_value[e], j, s, pair, coef, s == 'U' ? u : l, t->bound[e], &rhs);
      // Scaling divides by the larger of the two bounds, so a bound above 1e6 in magnitude leaves
      // the target's coefficient under 1e-6. This is also what drops entries whose relaxed bound
      // is infinite.
      if (std::fabs(coef[0]) < 1e-6 || std::fabs(coef[1]) < 1e-6) continue;
      const bool row_trigger = y >= n;
      if (row_trigger && y - n >= R.m) continue;
      int status = 0;
      if (use_local) {
        // Only the entry's index and the node bound are stored, not the row. *nz is raised by the
        // length the row would have if the target did not already occur in the trigger's row.
        status = miplimp_pending_add(env, pending, e, s == 'U' ? nub[size_t(j)] : nlb[size_t(j)]);
        if (status == 0) {
          ++*cuts;
          *nz += row_trigger ? R.length(y - n) + 1 : 2;
        }
      } else if (!row_trigger) {
        sc.ind[0] = pair[0];
        sc.ind[1] = pair[1];
        sc.val[0] = coef[0];
        sc.val[1] = coef[1];
        status = offer(2, rhs);
      } else {
        const int32_t r = y - n;
        int32_t len = 0;
        // pair[0] still names a slack slot here, and rhs must already hold the right side of the
        // two-term cut, because the substitution subtracts from it.
        mipimpl_substitute_row(R.length(r), R.ind + R.beg[r], R.val + R.beg[r], R.sense[r], pair, coef, R.rhs[r],
                               &len, sc.ind, sc.val, &rhs, clock);
        status = offer(len, rhs);
      }
      if (status != 0) {
        detclock_charge(clock, work);
        return status;
      }
    }
  }

  // Row pass: rows whose slack the table bounds from below more than the
  // point allows.
  std::vector<double> dense;
  std::vector<int32_t> order;
  for (int32_t i = 0; global && i < R.m && *cuts < max_cuts && *nz < max_nz; ++i) {
    work += 2;
    if (R.sense[i] != 'L' && R.sense[i] != 'G' && R.sense[i] != 'E') continue;
    int64_t e = -1;
    double best = 0.0;
    mipimpl_best_bound_in(t, n + i, 'L', st->glb, st->gub, x, slack_values, &e, &best, 0, clock);
    // The shortfall has to exceed 5% of best + 1. For best = 1.8 the threshold is 0.14, so a slack
    // of 1.5 qualifies and one of 1.7 does not.
    if (e < 0 || !(best - slacks[size_t(i)] > 0.05 * (best + 1.0))) continue;
    work += 6;
    // N turns a 'G' row into a <= row, so the cut is always offered with sense 'L'.
    const double N = R.sense[i] == 'L' ? 1.0 : -1.0;
    const int32_t y = t->trigger[e], v = t->trigger_value[e];
    const double c = t->bound[e];
    double Q = N * R.rhs[i];
    int32_t len = 0;
    if (y < n) {
      int32_t at = -1;
      for (int64_t k = R.beg[i]; k < R.end[i]; ++k) {
        sc.ind[len] = R.ind[k];
        sc.val[len] = N * R.val[k];
        if (R.ind[k] == y) at = len;
        ++len;
      }
      // A trigger absent from the row gets a zero entry first, so the update below works the same
      // in both cases.
      if (at < 0) {
        sc.ind[len] = y;
        sc.val[len] = 0.0;
        at = len++;
      }
      // The slack must be at least c * y for v = 1 and c * (1 - y) for v = 0. If 2a + 3b <= 4 must
      // keep a slack of 2, the cut is 2a + 3b + 2y <= 4 in the first case and 2a + 3b - 2y <= 2 in
      // the second.
      if (v == 1) {
        sc.val[at] += c;
      } else {
        sc.val[at] -= c;
        Q -= c;
      }
    } else {
      const int32_t r = y - n;
      if (r >= R.m) continue;
      if (dense.empty()) dense.assign(size_t(n), 0.0);
      // F is the multiplier of trigger row r when its slack is written out in columns. For v = 1,
      // slack_i >= c * slack_r puts -c on an 'L' row and c on a 'G' row: with c = 2, twice an 'L'
      // row r is subtracted from row i.
      double F = R.sense[r] == 'G' ? -c : c;
      if (v == 1) F = -F;
      order.clear();
      auto accumulate = [&](int32_t col, double a) {
        double &slotv = dense[size_t(col)];
        if (slotv == 0.0) order.push_back(col);
        slotv += a;
        // An exact cancellation is stored as 1e-100, since a zero would make a later entry push
        // the column into order twice. The 1e-13 test below removes it again.
        if (slotv == 0.0) slotv = 1e-100;
      };
      for (int64_t k = R.beg[i]; k < R.end[i]; ++k) accumulate(R.ind[k], N * R.val[k]);
      for (int64_t k = R.beg[r]; k < R.end[r]; ++k) accumulate(R.ind[k], F * R.val[k]);
      if (int64_t(order.size()) > sc.len) {
        for (int32_t col : order) dense[size_t(col)] = 0.0;
        continue;
      }
      for (int32_t col : order) {
        const double a = dense[size_t(col)];
        // dense is shared by all rows of the pass, so each touched position is cleared as it is
        // read.
        dense[size_t(col)] = 0.0;
        if (std::fabs(a) > 1e-13) {
          sc.ind[len] = col;
          sc.val[len++] = a;
        }
      }
      Q = v == 1 ? N * R.rhs[i] + F * R.rhs[r] : N * R.rhs[i] + (R.rhs[r] - 1.0) * F;
    }
    if (len == 0) continue;
    const int status = offer(len, Q);
    if (status != 0) {
      detclock_charge(clock, work);
      return status;
    }
  }
  detclock_charge(clock, work);
  return 0;
}

}  // namespace

// Returns the entry giving the strongest bound at x, or -1. Each candidate is interpolated between
// the implied bound c and the column's own bound: with upper 10, c = 4, trigger value 1 and x[y] =
// 0.75, the bound is 4 + 6 * 0.25 = 5.5.
int64_t mipimpl_best_bound_in(const ImplicationTable *t, int32_t j, char s, const double *lower, const double *upper,
                              const double *x, const double *slacks, int64_t *entry, double *bound,
                              int32_t min_source, DetClock *clock) {
  if (entry != nullptr) *entry = -1;
  if (t == nullptr || j < 0 || j >= t->ncols + t->nrows || (s != 'L' && s != 'U')) return -1;
  const int32_t n = t->ncols;
  const bool row_target = j >= n;
  // A slack has only a lower side, so an 'U' request on a row slot finds nothing.
  if (row_target && s != 'L') return -1;
  // Starting 1e-6 inside the current bound means an entry must improve on it noticeably. A slack
  // starts from its natural lower bound of 0.
  double e = row_target ? 1e-6 : s == 'U' ? upper[j] - 1e-6 : lower[j] + 1e-6;
  int64_t best = -1;
  uint64_t visited = 0;
  // The target list of j; a slot's head may start its trigger list instead,
  // so every entry is checked to name j as target in this sense.
  for (int64_t k = (s == 'U' ? t->head0 : t->head1)[j]; k >= 0; k = t->next_by_target[k]) {
    ++visited;
    if (t->target[k] != j || t->sense[k] != s) continue;
    const double c = t->bound[k];
    if (std::fabs(c) >= kDeleted || t->source[k] < min_source) continue;
    const int32_t y = t->trigger[k];
    double m;
    if (y < n) {
      m = x[y];
    } else {
      // Entries triggered by a row can be judged only if the caller supplied slacks.
      if (slacks == nullptr || y - n >= t->nrows) continue;
      m = slacks[y - n];
    }
    // o is the distance from the trigger value: 0 gives the full implied bound, 1 the column's own
    // bound.
    const double o = t->trigger_value[k] == 1 ? 1.0 - m : m;
    double at;
    if (row_target)
      at = c - c * o;
    else if (s == 'U')
      at = upper[j] - c <= 1e-10 ? kInf : c + (upper[j] - c) * o;
    else
      at = c - lower[j] <= 1e-10 ? -kInf : c - (c - lower[j]) * o;
    // The comparison is strict, so among equal candidates the first in the list stays.
    if (s == 'L' ? at > e : at < e) {
      e = at;
      best = k;
    }
  }
  detclock_charge(clock_or_dummy(clock), 2 * visited);
  if (entry != nullptr) *entry = best;
  // With no entry found, *bound holds only the starting threshold, so callers must look at the
  // entry first. The early returns above leave *bound unwritten.
  if (bound != nullptr) *bound = e;
  return best;
}

int64_t mipimpl_best_bound(const MipSearchState *state, int32_t slot, char sense, const double *lower,
                           const double *upper, const double *x, const double *slacks, int64_t *entry,
                           double *bound, int32_t min_source, DetClock *clock) {
  return mipimpl_best_bound_in(state_table(state), slot, sense, lower, upper, x, slacks, entry, bound, min_source,
                               clock);
}

// Writes the implication as coef[0] * trigger + coef[1] * target <= rhs, where b is the target's
// own bound and c the implied one. For 'U', trigger value 1, b = 10 and c = 4 this is 6y + x <=
// 10, scaled to 0.6y + 0.1x <= 1. 'L' negates the target to keep the <= form.
void mipimpl_cut_from_entry(int32_t trigger, int32_t trigger_value, int32_t target, char sense, int32_t *ind,
                            double *coef, double b, double c, double *rhs) {
  ind[0] = trigger;
  ind[1] = target;
  if (trigger_value == 1) {
    coef[0] = sense == 'U' ? b - c : c - b;
    *rhs = sense == 'U' ? b : -b;
  } else {
    coef[0] = sense == 'U' ? c - b : b - c;
    *rhs = sense == 'U' ? c : -c;
  }
  coef[1] = sense == 'U' ? 1.0 : -1.0;
  const double scale = std::max(std::fabs(b), std::fabs(c));
  if (scale > 1.0) {
    coef[0] /= scale;
    coef[1] /= scale;
    *rhs /= scale;
  }
}

// Missing or out-of-range input gives 0.0, which a caller cannot tell from a tight row.
double mipimpl_row_slack(const MipSearchState *state, int32_t row, char sense, const double *x, DetClock *clock,
                         double rhs) {
  if (state == nullptr || x == nullptr || row < 0 || row >= state->prop_rows) return 0.0;
  const auto *beg = static_cast<const int64_t *>(state->slots[MIPSLOT_PROP_ROWBEG].data);
  const auto *end = static_cast<const int64_t *>(state->slots[MIPSLOT_PROP_ROWEND].data);
  const auto *ind = static_cast<const int32_t *>(state->slots[MIPSLOT_PROP_ROWIND].data);
  const auto *val = static_cast<const double *>(state->slots[MIPSLOT_PROP_ROWVAL].data);
  if (beg == nullptr || end == nullptr || ind == nullptr || val == nullptr) return 0.0;
  double act = 0.0;
  for (int64_t k = beg[row]; k < end[row]; ++k) act += val[k] * x[ind[k]];
  detclock_charge(clock_or_dummy(clock), 3 * uint64_t(end[row] - beg[row]));
  const double v = rhs - act;
  return sense == 'G' ? -v : v;
}

// Replaces the slack ind[0] by its row. With 0.6s + 0.1x <= 1 and s = 4 - 2a - 3b, the result is
// -1.2a - 1.8b + 0.1x <= -1.4. *cut_rhs is updated in place, and the output arrays need room for
// len + 1 entries.
void mipimpl_substitute_row(int32_t len, const int32_t *cols, const double *coefs, char sense, const int32_t *ind,
                            const double *coef, double row_rhs, int32_t *out_len, int32_t *out_cols,
                            double *out_coefs, double *cut_rhs, DetClock *clock) {
  const double d = sense == 'L' ? coef[0] : -coef[0];
  const int32_t x = ind[1];
  int32_t k = 0;
  bool merged = false;
  for (; k < len; ++k) {
    out_cols[k] = cols[k];
    out_coefs[k] = -d * coefs[k];
    // A target that also occurs in the row is added to that entry once, instead of being listed a
    // second time.
    if (cols[k] == x && !merged) {
      out_coefs[k] += coef[1];
      merged = true;
    }
  }
  if (!merged) {
    out_cols[k] = x;
    out_coefs[k++] = coef[1];
  }
  *out_len = k;
  *cut_rhs -= row_rhs * d;
  detclock_charge(clock_or_dummy(clock), 4 * uint64_t(len));
}

// Both counters are zeroed before any check, so a refused call reports no cuts.
int mipimpl_separate_implbd(ZLVENV *env, ZLVLP *lp, ZLVLP *node_lp, MipSearchState *state, SeparationContext *ctx,
                            MipWorkerContext *worker, int32_t max_cuts, int64_t max_nz, uint32_t flags,
                            int32_t slot, int32_t *cuts, int64_t *nz) {
  if (cuts != nullptr) *cuts = 0;
  if (nz != nullptr) *nz = 0;
  if (env == nullptr || lp == nullptr || lp->lpdata == nullptr || state == nullptr || worker == nullptr ||
      cuts == nullptr || nz == nullptr)
    return 1004;
  try {
    return separate_unguarded(env, lp, node_lp, state, ctx, worker, max_cuts, max_nz, flags, slot, cuts, nz);
  } catch (const std::bad_alloc &) {
    // Counters keep what was added before memory ran out, since those cuts were already handed
    // over.
    return 1001;
  }
}
