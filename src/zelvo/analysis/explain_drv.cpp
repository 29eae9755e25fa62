// Conflict refiner drivers: the plain refinement over every row and
// finite bound, the extended refinement over the caller's groups (or the
// extended default groups), reuse of a stored result, refining again from
// it, and the summary printed after each refinement.
#include <cmath>
#include <cstring>
#include <vector>

#include "zelvo/analysis/explain.h"
#include "zelvo/analysis/explain_sub.h"
#include "zelvo/env/env.h"
#include "zelvo/env/limits.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mipext/mipbblin.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/load.h"
#include "zelvo/model/load_link.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/query.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/zeit.h"

namespace {

constexpr double kInf = 1e20;

bool feasible_status(int32_t s) {
  switch (s) {
    case 1: case 5: case 6: case 23: case 30: case 101: case 102: case 104: case 105: case 107:
    case 109: case 111: case 113: case 116: case 127: case 131: case 203: return true;
    default: return false;
  }
}

// What a refinement sets aside on the problem and the environment.
struct Aside {
  ZLVLP *lp = nullptr;
  RowTable *lazy = nullptr, *cuts = nullptr;
  int32_t pool = 0;
  int32_t benders = 0;
  bool active = false;
};

void benders_off(ZLVENV *env, ZLVLP *lp, Aside *a) {
  zlvparams_get_int(env, ZLV_PARAM_BENDERSSTRATEGY, &a->benders);
  zlvparams_set_int(env, ZLV_PARAM_BENDERSSTRATEGY, -1);
  load_link_benders_free(env, lp);
}

void set_aside(ZLVENV *env, ZLVLP *lp, Aside *a) {
  a->lp = lp;
  LpData *d = lp->lpdata;
  if (d != nullptr) {
    a->lazy = d->lazycons, a->cuts = d->usercuts;
    d->lazycons = nullptr, d->usercuts = nullptr;
  }
  zlvparams_get_int(env, ZLV_PARAM_SOLNPOOLCAPACITY, &a->pool);
  a->active = true;
}

void warn_and_pool(ZLVENV *env, Aside *a) {
  ZLVCHNL *w = env_warning_channel(env);
  if (a->lazy != nullptr)
    message_printf(env, w, "Warning:  Lazy constraints ignored during conflict refinement.\n");
  if (a->cuts != nullptr)
    message_printf(env, w, "Warning:  User cuts ignored during conflict refinement.\n");
  const ParamBlock2 *b2 = zlvparams_block2(env);
  if (b2 != nullptr && (b2->lazyconstraint_callback.func != nullptr ||
                        b2->usercut_callback.func != nullptr))
    message_printf(env, w, "Warning:  Cut callbacks ignored during conflict refinement.\n");
  if (a->pool > 0) zlvparams_set_int(env, ZLV_PARAM_SOLNPOOLCAPACITY, 0);
}

void put_back(ZLVENV *env, Aside *a) {
  if (!a->active) return;
  LpData *d = a->lp->lpdata;
  if (d != nullptr) d->lazycons = a->lazy, d->usercuts = a->cuts;
  zlvparams_set_int(env, ZLV_PARAM_SOLNPOOLCAPACITY, a->pool);
  a->active = false;
}

bool is_mip(const ZLVLP *lp) { return ouris_is_mip(lp) != 0; }

// The time and tick limits bound the whole refinement.
void push_limits(ZLVENV *env, LimitFrame *frame) {
  callback_limits_push(env, frame, zlvparams_dbl_or(env, ZLV_PARAM_TILIM, 1e75),
                       zlvparams_dbl_or(env, ZLV_PARAM_DETTILIM, 1e75));
}
struct RefineLimits {
  ZLVENV *env;
  LimitFrame frame{};
  explicit RefineLimits(ZLVENV *e) : env(e) { push_limits(env, &frame); }
  ~RefineLimits() { callback_limits_pop(env); }
  RefineLimits(const RefineLimits &) = delete;
  RefineLimits &operator=(const RefineLimits &) = delete;
};

int64_t gend(const ConflictResult *r, int64_t g) {
  return g + 1 < r->ngroups ? r->grpbeg[g + 1] : r->nmembers;
}

// Counts rows and distinct columns of the stored result (groups walk their
// own members).
int count_result(ZLVENV *env, ZLVLP *lp, int32_t *rows, int32_t *cols) {
  *rows = *cols = 0;
  const ConflictResult *r = explain_result(lp);
  if (r == nullptr) return 0;
  const int32_t n = query_numcols(env, lp);
  std::vector<char> mark(size_t(n > 0 ? n : 1), 0);
  for (int64_t g = 0; g < r->ngroups; ++g) {
    if (r->grpstat[g] == -1) continue;
    for (int64_t k = r->grpbeg[g]; k < gend(r, g); ++k) {
      const int32_t i = r->grpind[k];
      if (r->grptype[k] == 3) ++*rows;
      if ((r->grptype[k] == 1 || r->grptype[k] == 2) && i >= 0 && i < n && !mark[size_t(i)])
        mark[size_t(i)] = 1, ++*cols;
    }
  }
  detclock_charge(detmt_env_clock(env), uint64_t(r->nmembers + n));
  return 0;
}

// A request with groups of one member each (the default builders).
struct Request {
  std::vector<double> pref;
  std::vector<int64_t> beg;
  std::vector<int32_t> ind;
  std::vector<char> type;
  void add(char t, int32_t i, double p) {
    beg.push_back(int64_t(ind.size()));
    pref.push_back(p);
    ind.push_back(i);
    type.push_back(t);
  }
  int64_t size() const { return int64_t(pref.size()); }
};

// Reuse or refine again when the stored result answers the same request.
int reuse(ZLVENV *env, ZLVLP *lp, const Request &q, int32_t *grpstat, bool *done) {
  *done = false;
  const ConflictResult *r = explain_result(lp);
  if (r == nullptr || zlvparams_int_or(env, ZLV_PARAM_ADVIND, 1) == 0) return 0;
  if (!explain_same_request(env, lp, q.size(), q.size(), q.pref.data(), q.beg.data(),
                            q.ind.data(), q.type.data()))
    return 0;
  *done = true;
  if (r->status == 31) {
    lp->solstat = 31;
    return 0;
  }
  return explain_refine_again(env, lp, q.size(), q.size(), q.pref.data(), q.beg.data(),
                              q.ind.data(), q.type.data(), grpstat);
}

}  // namespace

bool explain_has_conflict(ZLVENV *env, ZLVLP *lp) {
  if (!ouris_is_env(env)) {
    int e = 1002;
    env_report_error(env, e);
    return false;
  }
  return explain_result(lp) != nullptr;
}

bool explain_same_request(ZLVENV *env, ZLVLP *lp, int64_t ngroups, int64_t nmembers,
                          const double *grppref, const int64_t *grpbeg, const int32_t *grpind,
                          const char *grptype) {
  const ConflictResult *r = explain_result(lp);
  if (r == nullptr || r->ngroups != ngroups || r->nmembers != nmembers) return false;
  detclock_charge(detmt_env_clock(env), uint64_t(ngroups + nmembers));
  for (int64_t g = 0; g < ngroups; ++g) {
    if (std::fabs(r->grppref[g] - grppref[g]) > 1e-10) return false;
    if (r->grpbeg[g] != (grpbeg != nullptr ? grpbeg[g] : g)) return false;
  }
  for (int64_t k = 0; k < nmembers; ++k)
    if (r->grpind[k] != grpind[k] || r->grptype[k] != (grptype != nullptr ? grptype[k] : 3))
      return false;
  return true;
}

int explain_refine_again(ZLVENV *env, ZLVLP *lp, int64_t ngroups, int64_t nmembers,
                         const double *grppref, const int64_t *grpbeg, const int32_t *grpind,
                         const char *grptype, int32_t *grpstat) {
  ConflictResult *old = explain_detach_result(lp);
  std::vector<double> pref(static_cast<size_t>(ngroups));
  int64_t proven = 0;
  for (int64_t g = 0; g < ngroups; ++g) {
    const int32_t s = old != nullptr ? old->grpstat[g] : 0;
    if (s >= 3) pref[size_t(g)] = 0.0, ++proven;
    else if (s == -1) pref[size_t(g)] = -1.0;
    else pref[size_t(g)] = grppref[g];
  }
  int32_t mode = zlvparams_int_or(env, ZLV_PARAM_CONFLICTALG, 0);
  if (mode == 0 && old != nullptr && old->mode == 6) mode = 6;
  const int s = explain_refine(env, lp, ngroups, nmembers, pref.data(), grpbeg, grpind, grptype,
                               grpstat, mode, proven);
  if (s == 0) {
    ConflictResult *now = explain_result(lp);
    if (now != nullptr && old != nullptr) {
      for (int64_t g = 0; g < ngroups; ++g) {
        const int32_t v = old->grpstat[g];
        if (v >= 3 || v == -1) now->grpstat[g] = v;
      }
    } else if (now == nullptr && old != nullptr) {
      explain_store_result(env, lp, old);
      old = nullptr;
    }
  }
  explain_free_conflict(env, &old);
  return s;
}

int explain_refine_conflict(ZLVENV *env, ZLVLP *lp, int32_t *confnumrows, int32_t *confnumcols) {
  TimerRecord timer;
  zeit_timer_start(env, &timer);
  Aside a;
  benders_off(env, lp, &a);
  int32_t rows = 0, cols = 0;
  LimitFrame frame{};
  push_limits(env, &frame);
  int s = cache_sync_lp(env, lp);
  if (s == 0) {
    set_aside(env, lp, &a);
    const int32_t alg = zlvparams_int_or(env, ZLV_PARAM_CONFLICTALG, 0);
    const bool adv = zlvparams_int_or(env, ZLV_PARAM_ADVIND, 1) != 0;
    // The feasible-status shortcut is for the problem itself: in the MIP-start
    // mode the problem's status (say optimal) says nothing about whether the
    // start can be completed, so the start is always tested.
    if (adv && alg != 7 && feasible_status(lp->solstat)) {
      lp->solstat = 30;
    } else {
      warn_and_pool(env, &a);
      // Plain default groups: rows (preference 1), then lower and upper
      // bounds (preference 2); the natural bounds of a binary are none.
      const int32_t n = query_numcols(env, lp), m = query_numrows(env, lp);
      const LpData *d = lp->lpdata;
      Request q;
      for (int32_t i = 0; i < m; ++i) q.add(3, i, 1.0);
      std::vector<double> lb(static_cast<size_t>(n)), ub(static_cast<size_t>(n));
      if (n > 0) {
        s = query_getlb(env, lp, lb.data(), 0, n - 1);
        if (s == 0) s = query_getub(env, lp, ub.data(), 0, n - 1);
      }
      const char *ct = d != nullptr ? d->ctype : nullptr;
      for (int32_t j = 0; j < n && s == 0; ++j) {
        const bool bin = ct != nullptr && ct[j] == 'B';
        if (bin ? lb[size_t(j)] >= 0.5 : lb[size_t(j)] > -kInf) q.add(1, j, 2.0);
      }
      for (int32_t j = 0; j < n && s == 0; ++j) {
        const bool bin = ct != nullptr && ct[j] == 'B';
        if (bin ? ub[size_t(j)] <= 0.5 : ub[size_t(j)] < kInf) q.add(2, j, 2.0);
      }
      detclock_charge(detmt_env_clock(env), uint64_t(m) + 2 * uint64_t(n));
      std::vector<int32_t> stat(size_t(q.size() > 0 ? q.size() : 1));
      bool done = false;
      if (s == 0 && alg != 7) {
        const ConflictResult *r = explain_result(lp);
        if (r != nullptr && r->mode != 7) s = reuse(env, lp, q, stat.data(), &done);
      }
      if (s == 0 && !done)
        s = explain_refine(env, lp, q.size(), q.size(), q.pref.data(), q.beg.data(),
                           q.ind.data(), q.type.data(), stat.data(), alg, 0);
      if (s == 0 && lp->solstat != 30) count_result(env, lp, &rows, &cols);
    }
  }
  if (confnumrows != nullptr) *confnumrows = rows;
  if (confnumcols != nullptr) *confnumcols = cols;
  put_back(env, &a);
  callback_limits_pop(env);
  zlvparams_set_int(env, ZLV_PARAM_BENDERSSTRATEGY, a.benders);
  zeit_timer_stop(env, &timer);
  explain_conflict_summary(env, lp, &timer, s);
  return s;
}

int explain_refine_default_groups(ZLVENV *env, ZLVLP *lp) {
  const int32_t n = query_numcols(env, lp), m = query_numrows(env, lp);
  std::vector<double> lb(static_cast<size_t>(n)), ub(static_cast<size_t>(n));
  std::vector<char> ct;
  int s = 0;
  if (n > 0) {
    s = query_getlb(env, lp, lb.data(), 0, n - 1);
    if (s == 0) s = query_getub(env, lp, ub.data(), 0, n - 1);
    if (s == 0 && is_mip(lp) && lp->lpdata->ctype != nullptr)
      ct.assign(lp->lpdata->ctype, lp->lpdata->ctype + n);
  }
  if (s != 0) return s;
  Request q;
  for (int32_t i = 0; i < m; ++i) q.add(3, i, 2.0);
  const int32_t nq = mipbblin_gc_count(env, lp, 4), ns = mipbblin_gc_count(env, lp, 5),
                np = mipbblin_gc_count(env, lp, 7), ni = mipbblin_gc_count(env, lp, 6);
  for (int32_t i = 0; i < nq; ++i) q.add(4, i, 2.0);
  for (int32_t i = 0; i < ns; ++i) q.add(5, i, 1.0);
  for (int32_t i = 0; i < np; ++i) q.add(7, i, 1.0);
  for (int32_t i = 0; i < ni; ++i) q.add(6, i, 1.0);
  for (int32_t j = 0; j < n; ++j) {
    const bool bin = !ct.empty() && ct[size_t(j)] == 'B';
    if (bin ? lb[size_t(j)] >= 0.5 : lb[size_t(j)] > -kInf) q.add(1, j, 4.0);
  }
  for (int32_t j = 0; j < n; ++j) {
    const bool bin = !ct.empty() && ct[size_t(j)] == 'B';
    if (bin ? ub[size_t(j)] <= 0.5 : ub[size_t(j)] < kInf) q.add(2, j, 4.0);
  }
  return explain_refine_groups(env, lp, q.size(), q.size(), q.pref.data(), q.beg.data(),
                               q.ind.data(), q.type.data());
}

int explain_refine_groups(ZLVENV *env, ZLVLP *lp, int64_t ngroups, int64_t nmembers,
                          const double *grppref, const int64_t *grpbeg, const int32_t *grpind,
                          const char *grptype) {
  Aside a;
  benders_off(env, lp, &a);
  RefineLimits limits(env);
  int s = cache_sync_lp(env, lp);
  if (s == 0 && ngroups == 0 && nmembers == 0 && grppref == nullptr && grpbeg == nullptr &&
      grpind == nullptr && grptype == nullptr) {
    s = explain_refine_default_groups(env, lp);
    zlvparams_set_int(env, ZLV_PARAM_BENDERSSTRATEGY, a.benders);
    return s;
  }
  if (s == 0 && (ngroups < 0 || nmembers < 0)) s = 1003;
  if (s == 0 && (ngroups > 0 || nmembers > 0) &&
      (grppref == nullptr || grpbeg == nullptr || grpind == nullptr || grptype == nullptr))
    s = 1004;
  if (s == 0) {
    set_aside(env, lp, &a);
    // The groups are always checked: every index the caller gives is
    // range-checked before use.
    const int32_t n = query_numcols(env, lp), m = query_numrows(env, lp);
    int32_t counts[10] = {0, n, n, m};
    for (int k = 4; k <= 9; ++k) counts[k] = mipbblin_gc_count(env, lp, k);
    const bool datacheck = zlvparams_int_or(env, ZLV_PARAM_DATACHECK, 0) != 0;
    for (int64_t g = 0; g < ngroups && s == 0; ++g) {
      const double p = grppref[g];
      if (datacheck && (std::isnan(p) || std::isinf(p))) s = 1233;
      const int64_t b = grpbeg[g], e = g + 1 < ngroups ? grpbeg[g + 1] : nmembers;
      if (b < 0 || e > nmembers || e < b) s = 1200;
    }
    for (int64_t k = 0; k < nmembers && s == 0; ++k) {
      const int kind = grptype[k];
      if (kind < 1 || kind > 9 || grpind[k] < 0 || grpind[k] >= counts[kind]) s = 1200;
    }
    if (s == 0 && datacheck) {
      std::vector<std::vector<char>> seen(10);
      for (int k = 1; k <= 9; ++k) seen[size_t(k)].assign(size_t(counts[k] > 0 ? counts[k] : 1), 0);
      for (int64_t k = 0; k < nmembers && s == 0; ++k) {
        char &f = seen[size_t(grptype[k])][size_t(grpind[k])];
        if (f) s = 1222;
        f = 1;
      }
    }
    std::vector<int32_t> stat(static_cast<size_t>(ngroups > 0 ? ngroups : 1));
    bool done = false;
    const int32_t alg = zlvparams_int_or(env, ZLV_PARAM_CONFLICTALG, 0);
    // As in the plain refinement, a result is reused only outside the
    // MIP-start mode: a result of another start (or of the problem itself)
    // is no answer for this start.
    const ConflictResult *prev = explain_result(lp);
    if (s == 0 && prev != nullptr && alg != 7 && prev->mode != 7 &&
        zlvparams_int_or(env, ZLV_PARAM_ADVIND, 1) != 0 &&
        explain_same_request(env, lp, ngroups, nmembers, grppref, grpbeg, grpind, grptype)) {
      done = true;
      if (explain_result(lp)->status == 31) lp->solstat = 31;
      else
        s = explain_refine_again(env, lp, ngroups, nmembers, grppref, grpbeg, grpind, grptype,
                                 stat.data());
    }
    if (s == 0 && !done && alg != 7 && zlvparams_int_or(env, ZLV_PARAM_ADVIND, 1) != 0 &&
        feasible_status(lp->solstat)) {
      lp->solstat = 30;
      done = true;
    }
    if (s == 0 && !done) {
      warn_and_pool(env, &a);
      s = explain_refine(env, lp, ngroups, nmembers, grppref, grpbeg, grpind, grptype,
                         stat.data(), alg, 0);
    }
  }
  put_back(env, &a);
  zlvparams_set_int(env, ZLV_PARAM_BENDERSSTRATEGY, a.benders);
  return s;
}

int explain_print_conflict(ZLVENV *env, ZLVLP *lp, int64_t ngroups, int64_t nmembers,
                           const double *grppref, const int64_t *grpbeg, const int32_t *grpind,
                           const char *grptype) {
  TimerRecord timer;
  zeit_timer_start(env, &timer);
  const int s = explain_refine_groups(env, lp, ngroups, nmembers, grppref, grpbeg, grpind, grptype);
  zeit_timer_stop(env, &timer);
  explain_conflict_summary(env, lp, &timer, s);
  return s;
}

namespace {

void summary_lines(ZLVENV *env, ZLVLP *lp, TimerRecord *timer, int status) {
  ZLVCHNL *ch = env_results_channel(env);
  if (lp->solstat == 30) {
    message_printf(env, ch, "Problem is feasible; no conflict available.\n");
    return;
  }
  const ConflictResult *r = explain_result(lp);
  if (status != 0 || r == nullptr) {
    message_printf(env, ch, "Failed to compute conflict.\n");
    return;
  }
  // Groups count by the kinds of their members (a group of several
  // members counts once per kind it holds).
  int64_t c[10] = {};
  for (int64_t g = 0; g < r->ngroups; ++g) {
    if (r->grpstat[g] == -1) continue;
    bool seen[10] = {};
    for (int64_t k = r->grpbeg[g]; k < gend(r, g); ++k) {
      const int kind = r->grptype[k];
      if (kind >= 1 && kind <= 9 && !seen[kind]) seen[kind] = true, ++c[kind];
    }
  }
  const bool minimal = r->status == 31;
  const char *pre = minimal ? "                 " : "                     ";
  message_printf(env, ch, minimal ? "\nMinimal conflict:" : "\nNon-minimal conflict:");
  message_printf(env, ch, " %4lld linear constraint(s)\n", (long long)c[3]);
  if (mipbblin_gc_count(env, lp, 4) > 0)
    message_printf(env, ch, "%s %4lld quadratic constraint(s)\n", pre, (long long)c[4]);
  if (mipbblin_gc_count(env, lp, 5) > 0)
    message_printf(env, ch, "%s %4lld SOS set(s)\n", pre, (long long)c[5]);
  if (mipbblin_gc_count(env, lp, 6) > 0)
    message_printf(env, ch, "%s %4lld indicator constraint(s)\n", pre, (long long)c[6]);
  if (mipbblin_gc_count(env, lp, 7) > 0)
    message_printf(env, ch, "%s %4lld pwl constraint(s)\n", pre, (long long)c[7]);
  message_printf(env, ch, "%s %4lld lower bound(s)\n", pre, (long long)c[1]);
  message_printf(env, ch, "%s %4lld upper bound(s)\n", pre, (long long)c[2]);
  message_printf(env, ch, "Conflict computation time = %7.2f sec.  Iterations = %lld\n",
                 timer->seconds, (long long)r->iterations);
  zeit_print_dettime(env, ch, timer);
}

}  // namespace

// Printing is not costed: the dummy counter is charged meanwhile (the
// timer was stopped before, so its ticks are read from its record).
void explain_conflict_summary(ZLVENV *env, ZLVLP *lp, TimerRecord *timer, int status) {
  DetState *ds = env->det;
  DetClock *saved = ds != nullptr ? ds->current : nullptr;
  if (ds != nullptr) ds->current = detmt_dummy_clock();
  summary_lines(env, lp, timer, status);
  if (ds != nullptr) ds->current = saved;
}
