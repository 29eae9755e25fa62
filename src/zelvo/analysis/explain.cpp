// Conflict refiner engine: the neutralised settings, the routing to the
// LP-based analysis, and the general search over the ordered groups on a
// working copy of the problem (the conflict subproblem): initial check,
// bisection, one-by-one filter and the verification with full solves.
#include "zelvo/analysis/explain.h"
#include "zelvo/analysis/zlvmultiobj.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "zelvo/analysis/explain_sub.h"
#include "zelvo/analysis/newiis.h"
#include "zelvo/env/env.h"
#include "zelvo/env/limits.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/mipstart.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/query.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/presolve/propagate.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/zlvallocator.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

// The settings a refinement neutralises and restores.
struct Saved {
  char prefix0 = 0;
  int32_t disp[5] = {};
  double cutup = 0, cutlo = 0, objulim = 0, objllim = 0;
  int32_t intsollim = 0;
};
constexpr int kDisplay[5] = {ZLV_PARAM_SIMDISPLAY, 1043, ZLV_PARAM_SIFTDISPLAY,
                             ZLV_PARAM_BARDISPLAY, ZLV_PARAM_MIPDISPLAY};

void neutralise(ZLVENV *env, Saved *sv) {
  auto *prefix = static_cast<char *>(zlvparams_value_ptr(env, ZLV_PARAM_INTSOLFILEPREFIX));
  if (prefix != nullptr) sv->prefix0 = prefix[0], prefix[0] = 0;
  for (int k = 0; k < 5; ++k) zlvparams_get_int(env, kDisplay[k], &sv->disp[k]);
  zlvparams_get_dbl(env, ZLV_PARAM_CUTUP, &sv->cutup);
  zlvparams_get_dbl(env, ZLV_PARAM_CUTLO, &sv->cutlo);
  zlvparams_get_dbl(env, ZLV_PARAM_OBJULIM, &sv->objulim);
  zlvparams_get_dbl(env, ZLV_PARAM_OBJLLIM, &sv->objllim);
  zlvparams_get_int(env, ZLV_PARAM_INTSOLLIM, &sv->intsollim);
  zlvparams_set_dbl(env, ZLV_PARAM_CUTUP, 1e75);
  zlvparams_set_dbl(env, ZLV_PARAM_CUTLO, -1e75);
  zlvparams_set_dbl(env, ZLV_PARAM_OBJULIM, 1e75);
  zlvparams_set_dbl(env, ZLV_PARAM_OBJLLIM, -1e75);
  zlvparams_set_int(env, ZLV_PARAM_INTSOLLIM, 1);
  if (zlvparams_int_or(env, ZLV_PARAM_CONFLICTDISPLAY, 1) <= 1)
    for (int k = 0; k < 5; ++k) {
      auto *v = static_cast<int32_t *>(zlvparams_value_ptr(env, kDisplay[k]));
      if (v != nullptr) *v = 0;
    }
}

void restore(ZLVENV *env, const Saved &sv) {
  auto *prefix = static_cast<char *>(zlvparams_value_ptr(env, ZLV_PARAM_INTSOLFILEPREFIX));
  if (prefix != nullptr) prefix[0] = sv.prefix0;
  for (int k = 0; k < 5; ++k) {
    auto *v = static_cast<int32_t *>(zlvparams_value_ptr(env, kDisplay[k]));
    if (v != nullptr) *v = sv.disp[k];
  }
  zlvparams_set_dbl(env, ZLV_PARAM_CUTUP, sv.cutup);
  zlvparams_set_dbl(env, ZLV_PARAM_CUTLO, sv.cutlo);
  zlvparams_set_dbl(env, ZLV_PARAM_OBJULIM, sv.objulim);
  zlvparams_set_dbl(env, ZLV_PARAM_OBJLLIM, sv.objllim);
  zlvparams_set_int(env, ZLV_PARAM_INTSOLLIM, sv.intsollim);
}

bool is_mip_type(int32_t t) { return t == 1 || t == 7 || t == 11; }
bool has_qconstr_type(int32_t t) { return t == 10 || t == 11 || t == 12 || t == 13; }

// ---- Log and stop mapping ------------------------------------------------------

void log_line(RefinerState *st) {
  ZLVENV *env = st->env;
  if (zlvparams_int_or(env, ZLV_PARAM_CONFLICTDISPLAY, 1) < 1) return;
  ZLVCHNL *ch = env_results_channel(env);
  if (st->iterations == 1) {
    message_printf(env, ch, "\nRefine conflict on %lld members...\n\n", (long long)st->nmembers);
    message_printf(env, ch, " Iteration  Max Members  Min Members\n");
  }
  const bool cheap = st->asked == 0 && st->mode != 6 && st->mode != 7;
  message_printf(env, ch, " %9lld %12lld %12lld\n", (long long)st->iterations,
                 (long long)st->active, cheap ? 0LL : (long long)st->found);
}

int map_stop(int solstat) {
  switch (solstat) {
    case 10: case 203: case 204: return 34;
    case 11: case 107: case 108: return 33;
    case 13: case 113: case 114: return 38;
    case 25: case 131: case 132: return 39;
    case 105: case 106: return 35;
    case 111: case 112: return 37;
    default: return 0;
  }
}

// True when the search must stop (pending error, conflict status, or a
// solution status that maps to one).
bool explain_check_stop(RefinerState *st) {
  if (st->pending != 0 || st->confstat != 0) return true;
  const int c = map_stop(st->lp->solstat);
  if (c != 0) st->confstat = c;
  return c != 0;
}

// One test: the termination poll, then the mode's test. 1 when the
// switched-on set was proven infeasible.
bool run_test(RefinerState *st) {
  if (st->pending != 0) return false;
  const int poll = callback_check_termination(st->env);
  if (poll >= 1000) {
    st->pending = poll;
    return false;
  }
  if (poll != 0) {
    st->lp->solstat = poll;
    return false;
  }
  DetClock *clock = detmt_env_clock(st->env);
  detclock_charge(clock, 16);
  if (st->mode == 2) {
    if (st->prop == nullptr) return false;
    const int r = propagate_run(st->prop, clock);
    if (r != 0 && r != 1117) st->pending = r;
    return r == 1117;
  }
  ConflictSubproblem *sub = st->sub;
  if (sub == nullptr) return false;
  explain_write_debug(st->env, st->lp, st->iterations);
  int pend = 0;
  bool inf = explain_test(sub, st->mode, &pend) == 0;
  ZLVLP *c = sub->clone;
  if (pend != 0) st->pending = pend;
  // A limit or abort of the clone's solve reaches the stop mapping at
  // once, not only when the clone is released: a test a limit stopped
  // proves nothing, and read as feasible it would put groups into the
  // conflict that the search never decided.
  const int32_t cs = c->solstat;
  if (!inf && (cs == 10 || cs == 11 || cs == 13 || cs == 25 || (cs >= 105 && cs <= 114) ||
               cs == 131 || cs == 132 || cs == 203 || cs == 204))
    st->lp->solstat = cs;
  return inf;
}

void mark_range(RefinerState *st, int64_t a, int64_t b, int32_t status) {
  if (b < a) return;
  for (int64_t p = a; p <= b; ++p) st->gstat[st->order[p]] = status;
  const int64_t len = b - a + 1;
  std::memmove(st->order + a, st->order + b + 1, size_t(st->ngroups - b - 1) * sizeof(int64_t));
  // The removed groups go to the end so the array keeps every group.
  st->ncand -= len;
  detclock_charge(detmt_env_clock(st->env), uint64_t(st->ngroups - a));
}

// Removes positions a..b from the candidate list, keeping the order array
// a permutation (removed groups are appended after the non-excluded tail).
void drop_range(RefinerState *st, int64_t a, int64_t b, int32_t status) {
  if (b < a) return;
  const int64_t len = b - a + 1;
  int64_t tmp[64];
  int64_t *keep = len <= 64 ? tmp
                            : static_cast<int64_t *>(zlvsys_malloc(
                                  explain_alloc(st->env), size_t(len) * sizeof(int64_t)));
  if (keep == nullptr) {
    st->pending = 1001;
    return;
  }
  std::memcpy(keep, st->order + a, size_t(len) * sizeof(int64_t));
  mark_range(st, a, b, status);
  std::memcpy(st->order + st->ngroups - len, keep, size_t(len) * sizeof(int64_t));
  if (keep != tmp) zlvsys_free_nonnull(explain_alloc(st->env), keep);
}

// Found members (status 1) and excluded groups (status -1) leave the
// candidate list.
void explain_mark_members(RefinerState *st, int64_t a, int64_t b) { drop_range(st, a, b, 1); }
void explain_mark_excluded(RefinerState *st, int64_t a, int64_t b) { drop_range(st, a, b, -1); }

// ---- Search stages ---------------------------------------------------------------

void explain_filter_one_by_one(RefinerState *st) {
  for (int64_t p = st->ncand - 1; p >= 0; --p) {
    ++st->iterations;
    explain_deactivate(st, p, p, detmt_env_clock(st->env));
    const bool inf = run_test(st);
    if (explain_check_stop(st)) return;
    if (inf) {
      explain_mark_excluded(st, p, p);
    } else {
      ++st->found;
      explain_activate(st, p, p, detmt_env_clock(st->env));
      explain_mark_members(st, p, p);
    }
    log_line(st);
  }
}

void explain_verify(RefinerState *st, int64_t f) {
  // Every position off, whatever the active count says: after the search
  // has moved groups out of the candidate list the excluded groups no
  // longer sit at the end of the order array, and a subproblem rebuilt
  // for the verification may still have some of them on.
  st->active = st->ngroups;
  explain_deactivate(st, 0, st->ngroups - 1, detmt_env_clock(st->env));
  st->active = 0;
  // Fixed groups and found members on, in group order; found members are
  // the new candidates.
  int64_t nc = 0;
  for (int64_t g = 0; g < st->ngroups; ++g)
    if (st->gstat[g] == 1) st->order[nc++] = g;
  int64_t q = nc;
  for (int64_t g = 0; g < st->ngroups; ++g)
    if (st->gstat[g] == 0) st->order[q++] = g;
  for (int64_t g = 0; g < st->ngroups; ++g)
    if (st->gstat[g] < 0) st->order[q++] = g;
  // Fixed groups and found members: every group whose status is not
  // negative (found members count before their status is reset).
  int64_t nonneg = 0;
  for (int64_t g = 0; g < st->ngroups; ++g) nonneg += st->gstat[g] >= 0;
  for (int64_t p = 0; p < nc; ++p) st->gstat[st->order[p]] = 0;
  st->ncand = nc;
  explain_activate(st, 0, nonneg - 1, detmt_env_clock(st->env));
  st->found = f;
  st->active = f + nc;
  if (nc == 0) return;
  const bool inf = run_test(st);
  if (explain_check_stop(st)) return;
  if (inf) {
    explain_filter_one_by_one(st);
    if (st->pending == 0 && st->confstat == 0) st->confstat = 31;
  } else {
    st->confstat = 32;
  }
}

int explain_initial_check(RefinerState *st, const double *pref, const int64_t *beg,
                          const int32_t *ind, const char *type, int32_t *grpstat) {
  // Bound propagation does not cover piecewise-linear, min and max
  // constraints: with them the cheap sequence starts at presolve, and an
  // explicit propagation mode becomes presolve.
  const bool general = st->counts[7] + st->counts[8] + st->counts[9] > 0;
  if (general && st->mode == 2) {
    const int s = explain_subproblem_setup(st->env, st, 3);
    if (s != 0) return s;
  }
  if (st->mode == 0 || st->mode == 1) {
    const int seq[4] = {2, 3, 4, 5};
    for (int k = general ? 1 : 0; k < 4; ++k) {
      if (seq[k] == 4) {
        explain_subproblem_release(st->env, st);
        int32_t cs = 0;
        const int s = explain_lp_conflict(st->env, st->lp, 0, st->ngroups, st->nmembers, pref,
                                          beg, ind, type, grpstat, &cs);
        if (s != 0) {
          st->mode = 4;
          return s;
        }
        if (cs == 31) {
          st->mode = 4;
          st->confstat = 31;
          return 0;
        }
        if (explain_check_stop(st)) break;
        continue;
      }
      const int s = explain_subproblem_setup(st->env, st, seq[k]);
      if (s != 0) return s;
      ++st->tests;
      if (run_test(st)) {
        st->known_infeasible = 1;
        break;
      }
      if (explain_check_stop(st)) break;
    }
    if (!st->known_infeasible && st->pending == 0 && st->confstat == 0) st->confstat = 30;
  } else {
    if (!st->known_infeasible) {
      ++st->tests;
      if (run_test(st)) st->known_infeasible = 1;
      else if (!explain_check_stop(st)) st->confstat = 30;
    }
  }
  if (st->pending != 0) return st->pending;
  explain_check_stop(st);
  return 0;
}

void explain_refine_loop(RefinerState *st, int64_t fixed_at_entry) {
  if (st->mode == 4) {
    if (st->asked == 0 && st->lp->probtype != 0 && st->lp->probtype != 5) {
      if (explain_subproblem_setup(st->env, st, 6) != 0) return;
      for (int64_t g = 0; g < st->ngroups; ++g) {
        const int32_t v = st->grpstat_out[g];
        st->gstat[g] = v < 0 ? -1 : (v >= 3 ? 1 : 0);
      }
      st->confstat = 0;
      st->found = fixed_at_entry;
      ++st->iterations;
      log_line(st);
      explain_verify(st, fixed_at_entry);
    }
    return;
  }
  if (st->confstat == 0 && st->ncand > 0) {
    const int64_t B = explain_block_limit(st->ncand);
    int64_t T = 0, R = 0;
    explain_deactivate(st, 0, st->ncand - 1, detmt_env_clock(st->env));
    while (st->ncand > 0) {
      ++T;
      if (run_test(st)) {
        ++st->iterations;
        explain_mark_excluded(st, 0, st->ncand - 1);
        log_line(st);
        break;
      }
      if (explain_check_stop(st)) return;
      int64_t N = st->ncand, mid = (N - 1) / 2, lo = 0;
      explain_activate(st, 0, mid, detmt_env_clock(st->env));
      bool single = mid == lo;
      bool leave = false;
      for (;;) {
        ++T;
        const bool inf = run_test(st);
        if (explain_check_stop(st)) return;
        if (!inf) {
          if (mid == N - 1) {
            if (st->mode == 6 || st->mode == 7) {
              st->confstat = 32;
              return;
            }
          } else {
            lo = mid + 1;
            mid = (N + mid) / 2;
            explain_activate(st, lo, mid, detmt_env_clock(st->env));
            single = mid == lo;
            continue;
          }
        }
        ++st->iterations;
        R += N - 1 - mid;
        if (mid + 1 <= N - 1) explain_mark_excluded(st, mid + 1, N - 1);
        N = st->ncand;
        if (!single) {
          log_line(st);
          if (R > B && R < T) {
            explain_filter_one_by_one(st);
            leave = true;
            break;
          }
          const int64_t m2 = (lo + mid) / 2;
          explain_deactivate(st, m2 + 1, mid, detmt_env_clock(st->env));
          mid = m2;
          single = m2 == lo;
          continue;
        }
        ++R;
        ++st->found;
        if (st->mode == 6 || st->mode == 7 || st->asked != 0) log_line(st);
        else --st->iterations;
        explain_mark_members(st, mid, mid);
        if (R > B && R < T) {
          explain_filter_one_by_one(st);
          leave = true;
          break;
        }
        if (mid > 0) explain_deactivate(st, 0, mid - 1, detmt_env_clock(st->env));
        break;
      }
      if (leave || st->pending != 0 || st->confstat != 0) break;
    }
  }
  if (st->pending != 0 || st->confstat != 0) return;
  if (st->asked == 0 && st->mode != 6 && st->mode != 7) {
    if (explain_subproblem_setup(st->env, st, 6) != 0) return;
    explain_verify(st, 0);
  }
  if (st->pending == 0 && st->confstat == 0) st->confstat = 31;
}

// The general refinement on the state; the statuses written into grpstat
// and the result record. A refinement whose initial check proves the fixed
// groups infeasible with no candidate reports status 32 (a conflict not
// tested for minimality).
int general_refinement(ZLVENV *env, ZLVLP *lp, int64_t ngroups, int64_t nmembers,
                       const double *pref, const int64_t *beg, const int32_t *ind,
                       const char *type, int32_t *grpstat, int32_t mode, int64_t fixed,
                       ConflictResult **res) {
  RefinerState *st = nullptr;
  int s = explain_state_create(env, lp, ngroups, nmembers, pref, beg, ind, type, grpstat,
                                   mode, &st);
  if (s != 0) {
    const int32_t after = lp->solstat;
    explain_state_free(env, &st);
    lp->solstat = after;
    return s;
  }
  st->found = fixed;
  st->active += fixed;
  const int64_t ncand0 = st->ncand;
  s = explain_initial_check(st, pref, beg, ind, type, grpstat);
  if (s == 0) {
    explain_refine_loop(st, fixed);
    s = st->pending;
  }
  if (s == 0 && st->confstat == 32 && ncand0 > 0 && st->mode != 4) s = 1720;
  if (s == 0 && ncand0 == 0 && st->confstat == 31 && st->known_infeasible) st->confstat = 32;
  if ((s == 0 || s == 1720) && st->confstat != 30 && st->mode != 4) {
    for (int64_t g = 0; g < ngroups; ++g)
      grpstat[g] = st->gstat[g] < 0 ? -1 : st->gstat[g] == 0 ? 0 : 3;
  }
  if ((s == 0 || s == 1720) && st->confstat != 30) {
    const bool convert = !(st->mode == 6 || st->mode == 7 ||
                           (st->mode == 4 && (lp->probtype == 0 || lp->probtype == 5)));
    *res = explain_make_result(env, st->confstat, st->mode, st->iterations, ngroups, nmembers,
                               pref, beg, ind, type, grpstat, convert);
    if (*res == nullptr) s = 1001;
  }
  // The release hands the subproblem's last status to the problem; the
  // problem then gets back the conflict status, or after an error the
  // status it held when the error came.
  const int32_t after = s == 0 || s == 1720 ? st->confstat : lp->solstat;
  explain_state_free(env, &st);
  lp->solstat = after;
  return s;
}

}  // namespace

int64_t explain_block_limit(int64_t candidates) {
  if (candidates < 100) return 10;
  if (candidates < 1000) return 30;
  if (candidates < 10000) return 50;
  return candidates / 1000;
}

int explain_refine(ZLVENV *env, ZLVLP *lp, int64_t ngroups, int64_t nmembers,
                   const double *grppref, const int64_t *grpbeg, const int32_t *grpind,
                   const char *grptype, int32_t *grpstat, int32_t mode, int64_t fixed) {
  Saved sv;
  neutralise(env, &sv);
  if (zlvparams_int_or(env, ZLV_PARAM_REDUCE, 3) != 3) preutil_free_presolve(env, lp);
  explain_free_block_result(env, lp);
  const int32_t type = lp->probtype;
  const bool general =
      mode == 4 ? false : mode != 0 ? true : (is_mip_type(type) || has_qconstr_type(type));
  int s = 0;
  ConflictResult *res = nullptr;
  int32_t final_stat = lp->solstat;
  if (!general) {
    int32_t cs = 0;
    s = explain_lp_conflict(env, lp, 1, ngroups, nmembers, grppref, grpbeg, grpind, grptype,
                            grpstat, &cs);
    if (s == 0 && cs != 30) {
      // The analysis is exact only for an LP or a QP; on any other type
      // (the test mode asked for) its members are possible members.
      const bool convert = !(type == 0 || type == 5);
      res = explain_make_result(env, cs, 4, 1, ngroups, nmembers, grppref, grpbeg, grpind,
                                grptype, grpstat, convert);
      if (res == nullptr) s = 1001;
    }
    // After an error the problem keeps the status the analysis left.
    final_stat = s == 0 ? cs : lp->solstat;
  } else {
    lp->solstat = 0;
    // A problem's objective set is set aside for the refinement; the
    // problem holds a copy meanwhile.
    ObjectiveSet *aside = lp->lpdata != nullptr ? lp->lpdata->objset : nullptr;
    if (aside != nullptr) {
      ObjectiveSet *copy = nullptr;
      s = zlvmultiobj_clone(env, &copy, aside, -1);
      if (s == 0) lp->lpdata->objset = copy;
      else zlvmultiobj_free(env, &copy);
    }
    if (s == 0)
      s = general_refinement(env, lp, ngroups, nmembers, grppref, grpbeg, grpind, grptype,
                             grpstat, mode, fixed, &res);
    final_stat = lp->solstat;
    if (aside != nullptr && lp->lpdata->objset != aside) {
      zlvmultiobj_free(env, &lp->lpdata->objset);
      lp->lpdata->objset = aside;
    }
  }
  lp->solstat = final_stat;
  if (res != nullptr) {
    const int ss = explain_store_result(env, lp, res);
    if (s == 0) s = ss;
  }
  if (lp->solstat != 30 && lp->mipdata != nullptr) {
    int ns = 0;
    const int32_t k = mipstart_getnummipstarts(env, lp, &ns);
    if (ns == 0 && k > 0) mipstart_delmipstarts(env, lp, 0, k - 1);
  }
  restore(env, sv);
  return s;
}
