#include "zelvo/mip/mipbbeval.h"

#include <cmath>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipload.h"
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

namespace {

bool store_has_solution(const MipIncumbentStore *s) {
  return s != nullptr && s->record != nullptr && s->record->solution.objective < 1e75;
}

double unlocked_cutoff(const MipIncumbentStore *s) {
  return s != nullptr && s->record != nullptr ? s->record->cutoff : 1e75;
}

bool at_objlimit(const ZLVLP *lp) { return ouris_status_is_objlimit(lp) != 0; }

bool usable_basis(const ZLVLP *lp) {
  const int s = lp->solstat;
  return ouris_has_basis(lp) != 0 && (s == 1 || s == 5);
}

// A set violated by the LP bounds: type 1 with more than one member whose
// bounds allow a nonzero, type 2 with more than two or two not adjacent.
bool sos_violated_by_bounds(const SosRecord *r, int32_t k, const LpData *d) {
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

bool gap_closed(ZLVENV *env, double incumbent, double b) {
  const double abs_gap = zlvparams_dbl_or(env, ZLV_PARAM_EPAGAP, 1e-6);
  const double rel_gap = zlvparams_dbl_or(env, ZLV_PARAM_EPGAP, 1e-4);
  const double g = incumbent - b;
  if (g <= abs_gap * (1 + 1e-13)) return true;
  if (g <= rel_gap * (std::fabs(incumbent) + 1e-10)) return true;
  const double pa = zlvparams_dbl_or(env, ZLV_PARAM_POLISHAFTEREPAGAP, 0);
  const double pr = zlvparams_dbl_or(env, ZLV_PARAM_POLISHAFTEREPGAP, 0);
  if (pa > 0 && g <= pa * (1 + 1e-13)) return true;
  if (pr > 0 && g <= pr * (std::fabs(incumbent) + 1e-10)) return true;
  return false;
}

}  // namespace

double mipbb_incumbent_objective(const MipSearchState *state) {
  const MipIncumbentStore *s = state != nullptr ? state->incumbent : nullptr;
  return store_has_solution(s) ? s->record->solution.objective : 1e75;
}

double mipbb_cutoff_locked(ZLVENV *env, MipSearchState *state) {
  MipIncumbentStore *s = state != nullptr ? state->incumbent : nullptr;
  if (s == nullptr || s->record == nullptr) return 1e75;
  if (s->lock != nullptr) mip_rwlock_rdlock_timed(env, s->lock);
  const double c = s->record->cutoff;
  if (s->lock != nullptr) zlvlock_rw_unlock(s->lock);
  return c;
}

int32_t mipbb_node_intinfeas(const ZLVLP *lp, const char *ctype, const SosRecord *sos, const double *x,
                             double tol, double *sum) {
  int32_t n = 0;
  double total = 0.0;
  const int32_t cols = lp->lpdata->cols;
  for (int32_t j = 0; ctype != nullptr && j < cols; ++j) {
    const char t = ctype[j];
    double f = 0.0;
    if (t == 'B' || t == 'I') {
      f = std::fabs(x[j] - std::floor(x[j] + 0.5));
    } else if (t == 'S' || t == 'N') {
      const double lb = lp->lpdata->lb[j];
      const double v = x[j];
      if (v > tol && v < lb - tol) f = std::min(v, lb - v);
      if (t == 'N' && f <= tol) {
        const double r = std::fabs(v - std::floor(v + 0.5));
        if (r > f) f = r;
      }
    }
    if (f > tol) {
      ++n;
      total += f;
    }
  }
  for (int32_t k = 0; sos != nullptr && k < sos->count; ++k) {
    int64_t cnt = 0, first = -1, last = -1;
    double mass = 0.0;
    for (int64_t i = sos->begins[k]; i < sos->begins[k + 1]; ++i) {
      const double v = std::fabs(x[sos->members[i]]);
      if (v > tol) {
        if (cnt == 0) first = i;
        last = i;
        ++cnt;
        mass += v;
      }
    }
    const bool bad = sos->types[k] != '2' ? cnt > 1 : (cnt > 2 || (cnt == 2 && last != first + 1));
    if (bad) {
      ++n;
      total += mass;
    }
  }
  if (sum != nullptr) *sum = total;
  return n;
}

int mipbb_evalnodelp(ZLVENV *env, MipSearchState *state, ZLVLP *lp, MipWorkerContext *w, void *runctx, int cleanup,
                     double cutoff, const char *ctype, const SosRecord *sos, const void *indicators,
                     int32_t *outcome) {
  if (indicators != nullptr) return 1811;
  const double bestbound = state != nullptr && state->tracker != nullptr ? mipzbest_get_bound(state->tracker) : -1e75;
  if (mip_lp_is_infeasible(lp)) {
    *outcome = kEvalInfeasible;
    return 0;
  }
  if (at_objlimit(lp) || w->node_obj >= cutoff || bestbound >= cutoff) {
    *outcome = kEvalCutoff;
    return 0;
  }
  if (!usable_basis(lp)) {
    *outcome = kEvalNoSolution;
    w->node_ninf = 1;
    return 0;
  }
  const LpData *d = lp->lpdata;
  int st = solution_getx(env, lp, w->x, 0, d->cols - 1);
  if (st != 0) return st;
  uint64_t work = 0;
  w->node_ninf = mipbb_node_intinfeas(lp, ctype, sos, w->x, w->int_tol, &w->node_suminf);
  work += 2 * uint64_t(d->cols);
  if (w->node_ninf > 0) {
    *outcome = kEvalBranch;
    detmt_charge(env, work);
    return 0;
  }
  int32_t out = kEvalIntegral;
  if (w->int_tol2 < w->int_tol && mipbb_node_intinfeas(lp, ctype, sos, w->x, w->int_tol2, nullptr) > 0) {
    for (int32_t j = 0; ctype != nullptr && j < d->cols; ++j) {
      work += 2;
      if (ctype[j] != 'C' && d->ub[j] - d->lb[j] > 1e-10) {
        w->node_suminf = 1.0;
        out = kEvalBranch;
        break;
      }
    }
    for (int32_t k = 0; out == kEvalIntegral && sos != nullptr && k < sos->count; ++k) {
      work += 1;
      if (sos_violated_by_bounds(sos, k, d)) {
        w->node_suminf = 1.0;
        out = kEvalBranch;
      }
    }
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
        detmt_charge(env, work);
        *outcome = out;
        return st;
      }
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
                     const char *ctype, const SosRecord *sos, const void *indicators, int32_t *outcome) {
  if (md == nullptr || md->worker == nullptr) return 1004;
  MipWorkerContext *w = md->worker;
  const double c = mipbb_cutoff_locked(env, state);
  int st = mipbb_evalnodelp(env, state, lp, w, runctx, cleanup, c, ctype, sos, indicators, outcome);
  if (st == 0 && (*outcome == kEvalInfeasible || *outcome == kEvalCutoff)) {
    w->node_obj = 1e75;
    if (state != nullptr && state->tracker != nullptr) mipzbest_set_own(state->tracker, 1e75);
    st = state != nullptr && store_has_solution(state->incumbent) ? 101 : 103;
  }
  if (state != nullptr) state->root_obj = w->node_obj;
  return st;
}

int mipbb_bound_is_open(ZLVENV *env, MipSearchState *state, double b) {
  const int32_t pool = zlvparams_int_or(env, 2113, 0);
  const int32_t relaxed = zlvparams_int_or(env, 2115, 0);
  const int32_t h2112 = zlvparams_int_or(env, 2112, 1);
  const MipIncumbentStore *s = state != nullptr ? state->incumbent : nullptr;
  const bool has = store_has_solution(s);
  if (pool == 0 && relaxed == 0) {
    if (has) {
      const double inc = s->record->solution.objective;
      if (gap_closed(env, inc, b) || b >= mipbb_cutoff_locked(env, state)) return 0;
    }
    if (h2112 == 0 && has && b >= unlocked_cutoff(s)) return 0;
    if (b >= 1e75) return 0;
    return 1;
  }
  if (pool > 0 &&
      (zlvparams_dbl_or(env, ZLV_PARAM_SOLNPOOLGAP, 1e75) < 1e75 ||
       zlvparams_dbl_or(env, ZLV_PARAM_SOLNPOOLAGAP, 1e75) < 1e75) &&
      has) {
    // Relaxed cutoff: incumbent plus the smaller gap tolerance, capped by
    // the initial cutoff.
    const double inc = s->record->solution.objective;
    const double ag = zlvparams_dbl_or(env, ZLV_PARAM_SOLNPOOLAGAP, 1e75);
    const double rg = zlvparams_dbl_or(env, ZLV_PARAM_SOLNPOOLGAP, 1e75) * std::fabs(inc);
    double rc = inc + std::min(ag, rg) + 1e-10 * std::max(1.0, std::fabs(inc));
    if (rc > s->record->initial_cutoff) rc = s->record->initial_cutoff;
    if (b > rc) return 0;
  }
  return 1;
}

void mipbb_pcost_observe(double avg_down, double avg_up, int kind, char br, int32_t column, double parent,
                         double child, double value, double hint, double cutoff, PcostObservation *o) {
  *o = {-1, -1.0, 0.0, 0, 0, 0};
  if (kind == 1) {
    o->infeasible_flag = 1;
    child = parent;
  } else if (kind == 2) {
    o->cutoff_flag = 1;
    if (cutoff >= child) child = cutoff + 1e-10 + 1e-10 * std::fabs(cutoff);
  }
  if (!(br == 'D' || br == 'U' || br == 'L' || br == 'R')) return;
  if (!(kind == 0 || kind == 1 || kind == 2 || kind == 4)) return;
  double f = std::fabs(child - parent);
  if (f < 1e-10) f = 0.0;
  if (br == 'D' || br == 'U') {
    o->gain = f;
    o->column = column;
    const double h = std::floor(value + 1e-10) - value;
    if (br == 'U')
      o->step = hint >= 0 ? std::max(1e-10, hint) : std::max(1e-10, h + 1);
    else
      o->step = hint >= 0 ? std::min(-1e-10, -hint) : std::min(-1e-10, h);
  } else if (std::fabs(value) > 1e-10) {
    o->gain = f;
    o->step = br == 'L' ? -value : value;
  }
  if (o->infeasible_flag && cutoff >= 1e75) {
    o->estimate_flag = 1;
    o->gain = o->step <= 0 ? (avg_down * -o->step + 0.1) * 20 : (avg_up * o->step + 0.1) * 20;
  }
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
  static constexpr int32_t partner[6] = {3, 2, 1, 0, 5, 4};
  return h->current >= 0 && h->current < 6 ? h->slots[partner[h->current]] : nullptr;
}

MipNode *mipbb_holder_pop(MipChildHolder *h) {
  MipNode *n = mipbb_holder_current(h);
  if (n != nullptr) mipbb_holder_set(h, h->current, nullptr);
  return n;
}

double mipbb_tree_bound(const MipSearchState *state, const MipChildHolder *h, double store_bound,
                        double (*node_bound)(const MipNode *)) {
  double b = mipbb_incumbent_objective(state);
  if (store_bound < b) b = store_bound;
  for (int k = 0; h != nullptr && node_bound != nullptr && k < 6; ++k)
    if (h->slots[k] != nullptr) b = std::min(b, node_bound(h->slots[k]));
  return b;
}
