/*
 * Sorts a solved node LP into an outcome and answers the bound questions the search asks around
 * it. The classifier tests status and bounds before it reads the point, then leaves the point and
 * the infeasibility marks in the worker, where branching picks them up. The root variant fetches
 * the cutoff under the incumbent store's lock and runs the same classifier. An absent store or
 * record reads as a bound of 1e75, so a search without one is not pruned by accident. The child
 * holder keeps a worker's nodes in six slots, and their bounds join those of the node store in the
 * tree bound.
 */
#include "zelvo/mip/mipbbeval.h"

#include <cmath>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/mipbbvar.h"
#include "zelvo/mip/mipdisk.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipnode.h"
#include "zelvo/mip/mipinfeas.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/miprunctx.h"
#include "zelvo/mip/miplock.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipslvlp.h"
#include "zelvo/mip/miputil.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/mip/mipzbest.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/solution.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/simplex/simparam.h"

namespace {

// A record can exist before any solution does, holding just a cutoff, so the objective decides:
// 1e75 or more means none.
bool store_has_solution(const MipIncumbentStore *s) {
  return s != nullptr && s->record != nullptr && s->record->solution.objective < 1e75;
}

// Reads the record's cutoff without the lock and whatever incumbent_prunes says, unlike
// mipbb_cutoff_locked, which may answer with the initial cutoff instead.
double unlocked_cutoff(const MipIncumbentStore *s) {
  return s != nullptr && s->record != nullptr ? s->record->cutoff : 1e75;
}

bool at_objlimit(const ZLVLP *lp) { return ouris_status_is_objlimit(lp) != 0; }

// A node QCP, solved by the barrier, has an optimal point and no basis.
bool usable_basis(const ZLVLP *lp) {
  // Both conditions are needed: a basis left by an unfinished solve fails on the status, and a
  // status of 1 or 5 without a basis or barrier point fails on the point.
  const int s = lp->solstat;
  const bool point = ouris_has_basis(lp) != 0 || (ouris_is_qcp(lp) != 0 && ouris_has_barrier_solution(lp) != 0);
  return point && (s == 1 || s == 5);
}

// A set violated by the LP bounds: type 1 with more than one member whose
// bounds allow a nonzero, type 2 with more than two or two not adjacent.
bool sos_violated_by_bounds(const SosData *r, int32_t k, const LpData *d) {
  // Adjacency is measured in positions of the set, not in column numbers. With open members at
  // positions 3 and 4 a type 2 set holds (last is first + 1); with 3 and 5 it is violated. A
  // member fixed at a nonzero value counts as open too.
  int64_t cnt = 0, first = -1, last = -1;
  for (int64_t i = r->begins[k]; i < r->begins[k + 1]; ++i) {
    const int32_t j = r->members[i];
    if (d->lb[j] != 0.0 || d->ub[j] != 0.0) {
      if (cnt == 0) first = i;
      last = i;
      ++cnt;
    }
  }
  if (r->types[k] != '2') return cnt > 1;
  return cnt > 2 || (cnt == 2 && last != first + 1);
}

}  // namespace

int mipbb_lp_usable(const ZLVLP *lp) { return lp != nullptr && usable_basis(lp) ? 1 : 0; }

double mipbb_incumbent_objective(const MipSearchState *state) {
  const MipIncumbentStore *s = state != nullptr ? state->incumbent : nullptr;
  return store_has_solution(s) ? s->record->solution.objective : 1e75;
}

double mipbb_cutoff_locked(ZLVENV *env, MipSearchState *state) {
  MipIncumbentStore *s = state != nullptr ? state->incumbent : nullptr;
  // Taken before the lock, since there is no store or record to read from.
  if (s == nullptr || s->record == nullptr) return 1e75;
  if (s->lock != nullptr) mip_rwlock_rdlock_timed(env, s->lock);
  // Without incumbent pruning (populate's enumeration) only the initial
  // cutoff bounds the search: a node no better than the incumbent can
  // still hold further solutions for the pool.
  const double c = s->incumbent_prunes != 0 ? s->record->cutoff : s->record->initial_cutoff;
  if (s->lock != nullptr) zlvlock_rw_unlock(s->lock);
  return c;
}

int mipbb_evalnodelp(ZLVENV *env, MipSearchState *state, ZLVLP *lp, MipWorkerContext *w, void *runctx, int cleanup,
                     double cutoff, const char *ctype, const SosData *sos, const void *indicators,
                     int32_t *outcome) {
  // Without a set given, the node LP's own indicator constraints count.
  const IndicatorSet *ind = indicators != nullptr ? static_cast<const IndicatorSet *>(indicators) : lp->lpdata->indset;
  // An empty set is treated as none, so the later calls need to test the pointer alone.
  if (ind != nullptr && ind->count == 0) ind = nullptr;
  // Without a tracker the bound is -1e75, which cannot reach a finite cutoff and so closes nothing
  // below.
  const double bestbound = state != nullptr && state->tracker != nullptr ? mipzbest_get_bound(state->tracker) : -1e75;
  if (mip_lp_is_infeasible(lp)) {
    *outcome = kEvalInfeasible;
    return 0;
  }
  // A tree bound at the cutoff closes this node too, even when its own objective still lies below.
  if (at_objlimit(lp) || w->node_obj >= cutoff || bestbound >= cutoff) {
    *outcome = kEvalCutoff;
    return 0;
  }
  if (!usable_basis(lp)) {
    *outcome = kEvalNoSolution;
    // One infeasibility is recorded although no point was read, so that the worker does not pass
    // for integral.
    w->node_ninf = 1;
    return 0;
  }
  const LpData *d = lp->lpdata;
  int st = solution_getx(env, lp, w->x, 0, d->cols - 1);
  if (st != 0) return st;
  // The array now holds the LP's own values. Branching relies on this flag: while it is set, the
  // ratio tests and the strong-branching trials are skipped.
  w->x_off_lp = 0;
  mipbb_collect_intinfeas(env, lp, w, ctype, sos, ind, 0);
  if (w->node_ninf > 0) {
    *outcome = kEvalBranch;
    return 0;
  }
  uint64_t work = 0;
  int32_t out = kEvalIntegral;
  int32_t strict = 0;
  // The point is integral within the worker's usual tolerance here. The recount uses the second
  // tolerance, int_tol2, and can still find violations that the first count let through.
  if (w->recount_infeas != 0) {
    // The recount reads the point of the worker evaluated here.
    MipRunContext run{};
    run.worker = w;
    run.state = state;
    run.env = env;
    run.lp = lp;
    mipbb_count_intinfeas(env, lp, &run, ctype, sos, ind, w->int_tol2, 0, &strict);
  }
  if (strict > 0) {
    for (int32_t j = 0; ctype != nullptr && j < d->cols; ++j) {
      work += 2;
      // A column that may still move lets a branch tighten the point, so the node is divided
      // rather than accepted. A range of 1e-10 or less counts as fixed.
      if (ctype[j] != 'C' && d->ub[j] - d->lb[j] > 1e-10) {
        w->node_suminf = 1.0;
        out = kEvalBranch;
        break;
      }
    }
    // Sets are looked at when no integer column can be branched on; the loop ends with the first
    // set whose bounds still allow a violation.
    for (int32_t k = 0; out == kEvalIntegral && sos != nullptr && k < sos->count; ++k) {
      work += 1;
      if (sos_violated_by_bounds(sos, k, d)) {
        w->node_suminf = 1.0;
        out = kEvalBranch;
      }
    }
    // Nothing is left to branch on, so the remaining violation sits in columns that are already
    // fixed.
    if (out == kEvalIntegral && cleanup) {
      // Fixed basic integer columns are pivoted out and the LP re-solved.
      MipData pair{};
      pair.search = state;
      pair.worker = w;
      NodeLpOutcome trouble{0, -1};
      int resolved = 0;
      double obj = w->node_obj;
      st = mipbb_resolve_fixedbasic(env, state, lp, runctx, &pair, &trouble, ctype, sos, &resolved, &obj, w->x);
      if (st != 0) {
        // The work done so far is charged and the outcome is set on this path too, although the
        // caller gets an error status.
        detmt_charge(env, work);
        *outcome = out;
        return st;
      }
      // The re-solve may have changed both status and objective, so the node is tested again for
      // infeasibility and against the cutoff with the new value.
      if (resolved) w->node_obj = obj;
      if (mip_lp_is_infeasible(lp))
        out = kEvalInfeasible;
      else if (at_objlimit(lp) || w->node_obj >= cutoff)
        out = kEvalCutoff;
    }
  }
  detmt_charge(env, work);
  *outcome = out;
  return 0;
}

int mipbb_rootlpeval(ZLVENV *env, MipSearchState *state, ZLVLP *lp, MipData *md, void *runctx, int cleanup,
                     const char *ctype, const SosData *sos, const void *indicators, int32_t *outcome) {
  // The worker is needed for the point and the objective, so its absence is an error and not an
  // outcome.
  if (md == nullptr || md->worker == nullptr) return 1004;
  MipWorkerContext *w = md->worker;
  const double c = mipbb_cutoff_locked(env, state);
  int st = mipbb_evalnodelp(env, state, lp, w, runctx, cleanup, c, ctype, sos, indicators, outcome);
  if (st == 0 && (*outcome == kEvalInfeasible || *outcome == kEvalCutoff)) {
    // A closed root has no open bound left: the objective and the tracker's own bound go to 1e75,
    // and root_obj below takes the same value.
    w->node_obj = 1e75;
    if (state != nullptr && state->tracker != nullptr) mipzbest_set_own(state->tracker, 1e75);
    st = state != nullptr && store_has_solution(state->incumbent) ? 101 : 103;
  }
  if (state != nullptr) state->root_obj = w->node_obj;
  return st;
}

int mipbb_bound_is_open(ZLVENV *env, MipSearchState *state, double b) {
  const MipIncumbentStore *s = state != nullptr ? state->incumbent : nullptr;
  // The store holds the search's copies of hidden 2113, 2115 and 2112.
  const int32_t pool = s != nullptr ? s->node_report_mode : simparam::int_or<2113>(env, 0);
  const int32_t relaxed = s != nullptr ? s->relaxed_cutoff_on : simparam::int_or<2115>(env, 0);
  const int32_t h2112 = s != nullptr ? s->incumbent_prunes : simparam::int_or<2112>(env, 1);
  const bool has = store_has_solution(s);
  // Without pool mode and relaxed cutoff a bound must pass the gap test and lie below the cutoff.
  if (pool == 0 && relaxed == 0) {
    if (has) {
      if (mipincum_gap_is_open(env, s, b) == 0 || b >= mipbb_cutoff_locked(env, state)) return 0;
    }
    // With parameter 2112 at 0 the locked read gives the initial cutoff, so the record's own
    // cutoff has to be tested separately.
    if (h2112 == 0 && has && b >= unlocked_cutoff(s)) return 0;
    if (b >= 1e75) return 0;
    return 1;
  }
  if (pool > 0 &&
      (simparam::dbl_or<ZLV_PARAM_SOLNPOOLGAP>(env, 1e75) < 1e75 ||
       simparam::dbl_or<ZLV_PARAM_SOLNPOOLAGAP>(env, 1e75) < 1e75) &&
      has) {
    // Relaxed cutoff: incumbent plus the smaller gap tolerance, capped by
    // the initial cutoff.
    const double inc = s->record->solution.objective;
    // With an incumbent of 100, an absolute gap of 5 and a relative gap of 0.1, the smaller of 5
    // and 10 counts: the limit is 105 plus 1e-8. A bound of 105 stays open, 106 is closed.
    const double ag = simparam::dbl_or<ZLV_PARAM_SOLNPOOLAGAP>(env, 1e75);
    const double rg = simparam::dbl_or<ZLV_PARAM_SOLNPOOLGAP>(env, 1e75) * std::fabs(inc);
    double rc = inc + std::min(ag, rg) + 1e-10 * std::max(1.0, std::fabs(inc));
    if (rc > s->record->initial_cutoff) rc = s->record->initial_cutoff;
    if (b > rc) return 0;
  }
  // In pool mode without a gap or an incumbent, every bound is reported open, even 1e75.
  return 1;
}

double mipbb_store_prune_locked(ZLVENV *env, MipSearchState *state) {
  MipIncumbentStore *s = state != nullptr ? state->incumbent : nullptr;
  if (s == nullptr || s->record == nullptr) return 1e75;
  if (s->lock != nullptr) mip_rwlock_rdlock_timed(env, s->lock);
  const double c = mipincum_get_prune_value(s);
  if (s->lock != nullptr) zlvlock_rw_unlock(s->lock);
  return c;
}

int mipbb_integral_divides(ZLVENV *env, MipSearchState *state, const ZLVLP *lp, const MipWorkerContext *w,
                           const char *ctype) {
  if (lp == nullptr || lp->lpdata == nullptr || w == nullptr || ctype == nullptr) return 0;
  if (simparam::int_or<2112>(env, 1) != 0 || simparam::int_or<2113>(env, 0) <= 0) return 0;
  if (!mipbb_bound_is_open(env, state, w->node_obj)) return 0;
  const LpData *d = lp->lpdata;
  for (int32_t j = 0; j < d->cols; ++j)
    if (ctype[j] != 'C' && d->ub[j] - d->lb[j] > 1e-10) return 1;
  return 0;
}

void mipbb_note_pruned(ZLVENV *env, MipSearchState *state, double b) {
  // The comparison is written negated so that a NaN bound is turned away as well. The kept bound
  // can only fall here.
  if (state == nullptr || !(b < state->info.gap_pruned_bound)) return;
  if (b < mipbb_cutoff_locked(env, state)) state->info.gap_pruned_bound = b;
}

void mipbb_pcost_observe(const MipPseudoCosts *table, int kind, char br, int32_t column, int32_t *column_out,
                         double *gain_out, double parent, double child, double value, double hint, double cutoff,
                         double *step_out, int32_t *cutoff_flag, int32_t *infeasible_flag,
                         int32_t *estimate_flag) {
  int32_t col = -1;
  double gain = -1.0, step = 0.0;
  int32_t cut = 0, inf = 0, est = 0;
  if (kind == 1) {
    // The child has no objective of its own; taking the parent's makes the measured gain 0 unless
    // the estimate below replaces it.
    inf = 1;
    child = parent;
  } else if (kind == 2) {
    cut = 1;
    // A cut-off child is worth at least the cutoff. With a cutoff of 50 and a child at 40 it is
    // moved to just above 50; a child already above keeps its value.
    if (cutoff >= child) child = cutoff + 1e-10 + 1e-10 * std::fabs(cutoff);
  }
  if ((br == 'D' || br == 'U' || br == 'L' || br == 'R') && (kind == 0 || kind == 1 || kind == 2 || kind == 4)) {
    double f = std::fabs(child - parent);
    if (f < 1e-10) f = 0.0;
    if (br == 'D' || br == 'U') {
      gain = f;
      col = column;
      // For a value of 2.3, h is -0.3: the down step is -0.3 and the up step 0.7. The 1e-10 limits
      // keep each step on its own side of zero, so a later division by it has a sign.
      const double h = std::floor(value + 1e-10) - value;
      if (br == 'U')
        step = hint >= 0 ? std::max(1e-10, hint) : std::max(1e-10, h + 1);
      else
        step = hint >= 0 ? std::min(-1e-10, -hint) : std::min(-1e-10, h);
    } else if (std::fabs(value) > 1e-10) {
      // The L and R branches report a gain without a column, and a value near zero leaves the gain
      // at -1, meaning nothing was learned.
      gain = f;
      step = br == 'L' ? -value : value;
    }
    if (inf && cutoff >= 1e75) {
      // With no cutoff to measure against, the gain comes from the average unit cost: a default of
      // 2 and a step of -0.3 give (0.6 + 0.1) * 20 = 14.
      est = 1;
      gain = step <= 0 ? (mipbbvar_pcost_downdefault(table) * -step + 0.1) * 20
                       : (mipbbvar_pcost_updefault(table) * step + 0.1) * 20;
    }
  }
  *column_out = col;
  *gain_out = gain;
  *step_out = step;
  *cutoff_flag = cut;
  *infeasible_flag = inf;
  *estimate_flag = est;
}

// ---- Child holder ---------------------------------------------------------------

void mipbb_holder_init(MipChildHolder *h, MipNode *node) {
  for (MipNode *&s : h->slots) s = nullptr;
  h->current = 0;
  h->slots[0] = node;
  h->count = node != nullptr ? 1 : 0;
}

void mipbb_holder_set(MipChildHolder *h, int32_t slot, MipNode *node) {
  if (slot < 0 || slot >= 6) return;
  // The old node is counted out before the new one is counted in, so count stays right for a
  // replacement, a fill and a clear alike. The replaced node is not released.
  if (h->slots[slot] != nullptr) --h->count;
  if (node != nullptr) ++h->count;
  h->slots[slot] = node;
}

void mipbb_holder_setcurrent(MipChildHolder *h, MipNode *node) { mipbb_holder_set(h, h->current, node); }

MipNode *mipbb_holder_current(const MipChildHolder *h) { return mipbb_holder_get(h, h->current); }

MipNode *mipbb_holder_get(const MipChildHolder *h, int32_t slot) {
  return slot >= 0 && slot < 6 ? h->slots[slot] : nullptr;
}

MipNode *mipbb_holder_partner(const MipChildHolder *h) {
  // Slots pair as 0 with 3, 1 with 2 and 4 with 5, so the partner of a partner is the slot itself.
  static constexpr int32_t partner[6] = {3, 2, 1, 0, 5, 4};
  return h->current >= 0 && h->current < 6 ? h->slots[partner[h->current]] : nullptr;
}

MipNode *mipbb_holder_pop(MipChildHolder *h) {
  MipNode *n = mipbb_holder_current(h);
  if (n != nullptr) mipbb_holder_set(h, h->current, nullptr);
  return n;
}

double mipbb_open_bound(const MipSearchState *state, const MipChildHolder *h) {
  double b = 1e75;
  const MipNodeStore *ns = state != nullptr ? state->nodestore : nullptr;
  // std::fmin passes over a NaN operand, so one undefined bound does not spoil the result.
  if (ns != nullptr) b = std::fmin(mipnodel_bestbound(ns->list), mipdisk_bestbound(ns, nullptr));
  for (int k = 0; h != nullptr && k < 6; ++k)
    if (h->slots[k] != nullptr) b = std::fmin(b, h->slots[k]->bound);
  if (state != nullptr) b = std::fmin(b, state->info.gap_pruned_bound);
  return b;
}

double mipbb_tree_bound(const MipSearchState *state, const MipChildHolder *h) {
  // The incumbent bounds the tree only while it prunes (hidden 2112 on):
  // otherwise nodes above it stay open and count.
  const MipIncumbentStore *store = state != nullptr ? state->incumbent : nullptr;
  const double b = store != nullptr && store_has_solution(store) ? mipincum_get_objval(store) : 1e75;
  return std::fmin(b, mipbb_open_bound(state, h));
}
