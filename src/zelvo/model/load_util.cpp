// Whole-problem utilities: random permutation and perturbation, network
// copy, clean-up of tiny entries, problem type and structure class, the
// refactorisation interval, discarding advanced starts and name sets.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "zelvo/env/zlvcheck.h"
#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/constraints_ind.h"
#include "zelvo/model/freezer.h"
#include "zelvo/model/load.h"
#include "zelvo/model/load_link.h"
#include "zelvo/model/ouris.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/hash32.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/nameset32.h"
#include "zelvo/runtime/util.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

// The status of the read is not passed on; v starts at 0 in case the call writes nothing.
int32_t param_int(ZLVENV *env, int id) {
  int32_t v = 0;
  zlvparams_get_int(env, id, &v);
  return v;
}

}  // namespace

// Shifts right-hand sides, objective and matrix entries by a relative amount near rounding level.
// The draws follow a fixed order, so the same seed and data give the same perturbation; reordering
// the loops would change it.
void load_perturb_data(ZLVENV *env, ZLVLP *lp) {
  if (!ouris_is_problem(lp)) return;
  LpData *d = lp->lpdata;
  uint64_t saved = 0;
  // The generator's seed is saved and put back at the end, so that other users of the random
  // sequence do not notice this call.
  util_rand_get_seed(env, &saved);
  util_rand_set_seed(env, static_cast<uint64_t>(param_int(env, 1108)));
  auto perturb = [&](double &v) {
    // A value of 999 moves by 1e-12 times the draw. Values below 1e-13 in magnitude, zeros among
    // them, stay put and use up no draw.
    if (std::fabs(v) >= 1e-13) v = v + (std::fabs(v) + 1.0) * 1e-15 * util_rand_uniform(env);
  };
  for (int32_t i = 0; i < d->rows; ++i) perturb(d->rhs[i]);
  for (int32_t j = 0; j < d->cols; ++j) {
    perturb(d->obj[j]);
    for (int64_t k = d->matbeg[j]; k < d->matbeg[j] + d->matcnt[j]; ++k) perturb(d->matval[k]);
  }
  util_rand_set_seed(env, saved);
}

// Derives the type from what the problem holds at the moment. Quadratic constraints outrank a
// quadratic objective, so a model with both is a QCP or MIQCP.
void load_update_probtype(ZLVLP *lp) {
  if (lp == nullptr || lp->lpdata == nullptr) return;
  const LpData *d = lp->lpdata;
  const ChangeCache *c = d->cache;
  // Column types still waiting in the change cache count too, so the type is right before the
  // cache is synced.
  const bool mip = d->ctype != nullptr || (c != nullptr && c->ctype != nullptr && c->ncols > 0);
  if (mip)
    lp->probtype = lp->qcdata != nullptr ? ZLV_PROB_MIQCP
                   : lp->qpdata != nullptr ? ZLV_PROB_MIQP
                                           : ZLV_PROB_MILP;
  else
    lp->probtype = lp->qcdata != nullptr ? ZLV_PROB_QCP
                   : lp->qpdata != nullptr ? ZLV_PROB_QP
                                           : ZLV_PROB_LP;
}

// Classifies the matrix by its pattern and caches the result; -1 means not yet computed. After a
// change to the data the cached class stays until load_reset_structure_class is called.
void load_structure_class(ZLVLP *lp) {
  if (lp == nullptr || lp->lpdata == nullptr) return;
  LpData *d = lp->lpdata;
  if (d->structure_class != -1) return;
  // Stored before the early return, so the excluded kinds of problem keep class 0 and are not
  // examined again.
  d->structure_class = 0;
  if (d->ctype != nullptr || lp->clone_link != nullptr || lp->qpdata != nullptr ||
      lp->qcdata != nullptr || d->scale_mode >= 0)
    return;
  bool rows_ok = true, any_zero = false;
  int32_t unit_rhs = 0;
  // Passes only if all rows are equalities with right-hand side 0, 1 or -1. unit_rhs counts the
  // rows with 1 or -1.
  for (int32_t i = 0; i < d->rows && rows_ok; ++i) {
    if (d->sense[i] != 'E') rows_ok = false;
    else if (d->rhs[i] == 0.0) any_zero = true;
    else if (d->rhs[i] == 1.0 || d->rhs[i] == -1.0) ++unit_rhs;
    else rows_ok = false;
  }
  bool vals_ok = true, has4 = false, common_ok = true;
  int32_t common = -1;   // common count of the columns without 4 entries
  int32_t maxcount = 0;
  for (int32_t j = 0; j < d->cols; ++j) {
    const int32_t c = d->matcnt[j];
    if (c > maxcount) maxcount = c;
    // A wrong value ends only the value checks; the outer loop goes on because the fallback needs
    // maxcount over all columns.
    for (int64_t k = d->matbeg[j]; k < d->matbeg[j] + c && vals_ok; ++k)
      if (d->matval[k] != 1.0 && d->matval[k] != -1.0) vals_ok = false;
    if (c == 4) {
      has4 = true;
    } else if (common == -1) {
      common = c;
    } else if (common != c) {
      common_ok = false;
    }
  }
  if (rows_ok && vals_ok) {
    if (d->rows == 0 && d->cols == 0) {
      d->structure_class = 1;
    } else if (!any_zero) {
      d->structure_class = 1;
    } else if (d->cols == 0) {
      d->structure_class = unit_rhs > 0 ? 2 : 3;
    } else if (has4) {
      // Class 6 needs the columns without four entries to share one count that equals unit_rhs. If
      // they all have two entries, two rows with right-hand side 1 or -1 give class 6 and three
      // give class 2.
      if (unit_rhs == 0)
        d->structure_class = 3;
      else if (common_ok && common != -1 && unit_rhs == common)
        d->structure_class = 6;
      else
        d->structure_class = 2;
    } else {
      d->structure_class = unit_rhs > 0 ? 2 : 3;
    }
    return;
  }
  // When the rows or values do not fit, only the longest column decides: up to two entries give 4,
  // three give 5, more give 0.
  d->structure_class = maxcount > 3 ? 0 : maxcount == 3 ? 5 : 4;
}

void load_reset_structure_class(ZLVLP *lp) {
  if (lp != nullptr && lp->lpdata != nullptr) lp->lpdata->structure_class = -1;
}

// A parameter of 0 means automatic and yields 10000; otherwise the interval is one less than the
// parameter, so 100 gives 99. Only automatic may be null.
void load_get_refactor_interval(ZLVENV *env, int32_t *interval, int32_t *automatic) {
  const int32_t v = param_int(env, ZLV_PARAM_REINV);
  if (v == 0) {
    *interval = 10000;
    if (automatic != nullptr) *automatic = 1;
  } else {
    *interval = v - 1;
    if (automatic != nullptr) *automatic = 0;
  }
}

// Clears earlier MIP solve data as the advanced-start parameter asks: 0 keeps just the priority
// order, 2 on a MIP keeps the MIP starts as well, and other cases leave everything alone.
void stubs_discard_advanced_start(ZLVENV *env, ZLVLP *lp) {
  const int32_t adv = param_int(env, ZLV_PARAM_ADVIND);
  int flags = 0;
  if (adv == 0)
    flags = 1;
  else if (adv == 2 && ouris_is_mip(lp))
    flags = 3;
  if (flags == 0) return;
  const int entered = detmt_env_uncosted_enter(env);
  freezer_invalidate(env, lp, 67);
  // Flag 1 keeps the priority order, flag 2 the MIP starts; the search
  // state of an earlier MIP solve always goes.
  if (const LoadMipSlot *o = load_link_slot<LoadMipSlot>(); o != nullptr) o->free_keep(env, lp, flags);
  // Leaves the uncosted section only if the enter call returned 0, so one already open around this
  // call is not closed early.
  if (entered == 0) detmt_env_uncosted_leave(env);
}

namespace {

// Makes the name set hold exactly want names, creating it first if the slot is empty. Names
// already there are kept up to that count.
int names_set(ZLVENV *env, NameSet **slot, int32_t cap, int32_t prefix, int32_t want) {
  Allocator *a = env->allocator;
  int r = 0;
  if (*slot == nullptr) {
    uint64_t bytes = 0;
    if (!zlvsys_size_sum(&bytes, 1, 8, cap)) return 1001;
    *slot = nameset_create(a, cap, static_cast<int64_t>(bytes), prefix, 0, &r);
    if (*slot == nullptr) return r != 0 ? r : 1001;
  }
  const int32_t have = nameset_count(*slot);
  if (have < want) return nameset_add(a, *slot, want - have, nullptr);
  // Trims from the end: with five names and three wanted, indices 3 to 4 go.
  if (have > want) nameset_delrange(a, *slot, want, have - 1);
  return 0;
}

}  // namespace

// Column names get the prefix x, row names below the prefix c; an invalid problem gives 1009.
int load_colnames_set(ZLVENV *env, ZLVLP *lp) {
  if (!ouris_is_problem(lp)) return 1009;
  return names_set(env, &lp->lpdata->colnames, lp->lpdata->colcap, 'x', lp->lpdata->cols);
}

int load_rownames_set(ZLVENV *env, ZLVLP *lp) {
  if (!ouris_is_problem(lp)) return 1009;
  return names_set(env, &lp->lpdata->rownames, lp->lpdata->rowcap, 'c', lp->lpdata->rows);
}

// Checks the numbers before a solve and returns the first failing code. Objective and matrix
// values must be finite, while bounds and right-hand sides may be infinite but not NaN.
int load_check_solve_data(ZLVENV *env, ZLVLP *lp) {
  if (!ouris_is_problem(lp)) return 1009;
  // Pending changes must be merged first, or the checks would miss them.
  int s = cache_sync_lp(env, lp);
  if (s != 0) return s;
  const LpData *d = lp->lpdata;
  const int32_t n = d->cols, m = d->rows;
  if ((s = zlvcheck_finite(env, n, d->obj))) return s;
  // An infinite offset would make every objective value infinite.
  if ((s = zlvcheck_finite(env, 1, &d->objoffset))) return s;
  if ((s = zlvcheck_no_nan(env, n, d->lb))) return s;
  if ((s = zlvcheck_no_nan(env, n, d->ub))) return s;
  if ((s = zlvcheck_no_nan(env, m, d->rhs))) return s;
  // Range values count only for ranged rows.
  for (int32_t i = 0; d->rngval != nullptr && i < m; ++i)
    if (d->sense[i] == 'R' && (s = zlvcheck_no_nan(env, 1, d->rngval + i))) return s;
  // Stands for the objective, both bounds and the right-hand sides just read; each later loop adds
  // the entries it visits.
  uint64_t work = 3 * uint64_t(n) + uint64_t(m);
  for (int32_t j = 0; j < n && s == 0; ++j) {
    s = zlvcheck_finite(env, d->matcnt[j], d->matval + d->matbeg[j]);
    work += uint64_t(d->matcnt[j]);
  }
  // The quadratic objective, as stored: the diagonal, or each column's entries.
  const QMatrix *q = lp->qpdata != nullptr ? lp->qpdata->q : nullptr;
  // A diagonal matrix is read from diag alone; the beg, cnt and val arrays are used only in the
  // other form.
  if (s == 0 && q != nullptr && q->diagonal) {
    s = zlvcheck_finite(env, n, q->diag);
    work += uint64_t(n);
  } else if (s == 0 && q != nullptr && q->beg != nullptr && q->cnt != nullptr) {
    for (int32_t j = 0; j < n && s == 0; ++j) {
      s = zlvcheck_finite(env, q->cnt[j], q->val + q->beg[j]);
      work += uint64_t(q->cnt[j]) + 1;
    }
  }
  // Indicator constraints: terms as the matrix, right-hand sides as those of rows.
  const int32_t nind = constraints_ind_count(lp);
  for (int32_t i = 0; s == 0 && i < nind; ++i) {
    IndConstrView v{};
    // An index that yields no view is skipped and is not an error.
    if (constraints_ind_view(lp, i, &v) == 0) continue;
    if ((s = zlvcheck_finite(env, v.nz, v.val))) break;
    s = zlvcheck_no_nan(env, 1, &v.rhs);
    work += uint64_t(v.nz) + 1;
  }
  // Quadratic constraints: terms as the matrix, right-hand sides as those of rows.
  const QConstrBlock *b = lp->qcdata;
  for (int32_t i = 0; s == 0 && b != nullptr && i < b->count; ++i) {
    const QConstr *c = b->records[i];
    if ((s = zlvcheck_finite(env, c->lincnt, c->linval))) break;
    if ((s = zlvcheck_finite(env, c->quadcnt, c->quadval))) break;
    s = zlvcheck_no_nan(env, 1, &c->rhs);
    work += uint64_t(c->lincnt) + uint64_t(c->quadcnt) + 1;
  }
  // Reached also when a later check has failed, so the work done up to then is still charged.
  detmt_charge(env, work);
  return s;
}

// ---- The objective set, through the multi-objective layer's table ------------

const char *load_objective_name(const ObjectiveSet *set, int32_t i) {
  const LoadAnalysisSlot *o = load_link_slot<LoadAnalysisSlot>();
  return o != nullptr ? o->objective_name(set, i) : nullptr;
}

// Frees only the lookup table, with the allocator stored beside it in the set. A null set or
// missing table is accepted.
void load_drop_objective_name_table(ObjectiveSet *set) {
  if (set != nullptr && set->name_table != nullptr)
    hash_free(set->name_table_alloc, &set->name_table);
}

// Without a registered analysis slot the answer is 0, as for a single objective.
int load_is_multiobj(const ZLVLP *lp) {
  const LoadAnalysisSlot *o = load_link_slot<LoadAnalysisSlot>();
  return o != nullptr ? o->is_multiobj(lp) : 0;
}
