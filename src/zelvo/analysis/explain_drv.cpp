// Conflict refiner drivers: the plain refinement over every row and
// finite bound, the extended refinement over the caller's groups (or the
// extended default groups), reuse of a stored result, refining again from
// it, and the summary printed after each refinement.
#include <cmath>
#include <new>

#include "zelvo/analysis/explain.h"
#include "zelvo/analysis/explain_sub.h"
#include "zelvo/analysis/zlvcheckgroups.h"
#include "zelvo/env/env.h"
#include "zelvo/env/limits.h"
#include "zelvo/env/zlvcheck.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/mipquery.h"
#include "zelvo/mipext/mipbblin.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/load.h"
#include "zelvo/model/load_link.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/query.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/zlvsys.h"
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
// own members). The column marks are a zeroed byte per column; without them
// the status is 1001 and the column count stays 0.
int count_result(ZLVENV *env, ZLVLP *lp, int32_t *rows, int32_t *cols) {
  *rows = *cols = 0;
  const ConflictResult *r = explain_result(lp);
  if (r == nullptr) return 0;
  const int32_t n = query_numcols(env, lp);
  Allocator *al = explain_alloc(env);
  char *mark = static_cast<char *>(zlvsys_calloc(al, size_t(n > 0 ? n : 1), 1));
  for (int64_t g = 0; g < r->ngroups; ++g) {
    if (r->grpstat[g] == -1) continue;
    for (int64_t k = r->grpbeg[g]; k < gend(r, g); ++k) {
      const int32_t i = r->grpind[k];
      if (r->grptype[k] == 3) ++*rows;
      if (mark != nullptr && (r->grptype[k] == 1 || r->grptype[k] == 2) && i >= 0 && i < n &&
          !mark[i])
        mark[i] = 1, ++*cols;
    }
  }
  detclock_charge(detmt_env_clock(env), uint64_t(r->nmembers + n));
  if (mark == nullptr) return 1001;
  zlvsys_free(al, &mark);
  return 0;
}

constexpr uint64_t round16(uint64_t v) { return (v + 15) & ~uint64_t(15); }

// A request of groups with one member each (the default builders): its
// arrays, and with `with_stat` the group status output, carved from one
// block of the environment's allocator.
struct Request {
  Allocator *al = nullptr;
  void *mem = nullptr;
  double *pref = nullptr;
  int64_t *beg = nullptr;
  int32_t *ind = nullptr;
  char *type = nullptr;
  int32_t *stat = nullptr;
  int64_t count = 0, capacity = 0;
  explicit Request(ZLVENV *env) : al(explain_alloc(env)) {}
  ~Request() { zlvsys_free(al, &mem); }
  Request(const Request &) = delete;
  Request &operator=(const Request &) = delete;
  // 0, or 1001 when the block cannot be had (its size overflowing included).
  int alloc(int64_t n, bool with_stat) {
    uint64_t bytes = 0;
    if (!zlvsys_size_sum(&bytes, 5, sizeof(double), n, sizeof(int64_t), n, sizeof(int32_t), n,
                         sizeof(char), n, sizeof(int32_t), with_stat ? n : 0))
      return 1001;
    mem = zlvsys_malloc(al, size_t(bytes > 0 ? bytes : 16));
    if (mem == nullptr) return 1001;
    char *at = static_cast<char *>(mem);
    const uint64_t un = uint64_t(n);
    pref = reinterpret_cast<double *>(at), at += round16(un * sizeof(double));
    beg = reinterpret_cast<int64_t *>(at), at += round16(un * sizeof(int64_t));
    ind = reinterpret_cast<int32_t *>(at), at += round16(un * sizeof(int32_t));
    type = at, at += round16(un);
    if (with_stat) stat = reinterpret_cast<int32_t *>(at);
    capacity = n;
    return 0;
  }
  void add(char t, int32_t i, double p) {
    if (count >= capacity) return;
    beg[count] = count, pref[count] = p, ind[count] = i, type[count] = t;
    ++count;
  }
};

// Reuse or refine again when the stored result answers the same request.
int reuse(ZLVENV *env, ZLVLP *lp, const Request &q, int32_t *grpstat, bool *done) {
  *done = false;
  const ConflictResult *r = explain_result(lp);
  if (r == nullptr || zlvparams_int_or(env, ZLV_PARAM_ADVIND, 1) == 0) return 0;
  if (!explain_same_request(env, lp, q.count, q.count, q.pref, q.beg, q.ind, q.type)) return 0;
  *done = true;
  if (r->status == 31) {
    // The kept result is answered with its own status: the problem's may
    // have moved since (a solve does not drop the result), and the
    // conflict query reports the problem's status as the conflict's.
    lp->solstat = 31;
    return 0;
  }
  return explain_refine_again(env, lp, q.count, q.count, q.pref, q.beg, q.ind, q.type, grpstat);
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
  Allocator *al = explain_alloc(env);
  double *pref = static_cast<double *>(
      zlvsys_calloc(al, size_t(ngroups > 0 ? ngroups : 1), sizeof(double)));
  if (pref == nullptr) {
    explain_free_conflict(env, &old);
    return 1001;
  }
  int64_t proven = 0;
  for (int64_t g = 0; g < ngroups; ++g) {
    const int32_t s = old != nullptr ? old->grpstat[g] : 0;
    if (s >= 3) pref[g] = 0.0, ++proven;
    else if (s == -1) pref[g] = -1.0;
    else pref[g] = grppref[g];
  }
  int32_t mode = zlvparams_int_or(env, ZLV_PARAM_CONFLICTALG, 0);
  if (mode == 0 && old != nullptr && old->mode == 6) mode = 6;
  const int s = explain_refine(env, lp, ngroups, nmembers, pref, grpbeg, grpind, grptype, grpstat,
                               mode, proven);
  zlvsys_free(al, &pref);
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

namespace {

int refine_conflict_plain(ZLVENV *env, ZLVLP *lp, int32_t *confnumrows, int32_t *confnumcols) {
  TimerRecord timer;
  zeit_timer_start(env, &timer);
  Aside a;
  benders_off(env, lp, &a);
  int32_t rows = 0, cols = 0;
  LimitFrame frame{};
  push_limits(env, &frame);
  Request q(env);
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
      s = q.alloc(int64_t(m) + 2 * int64_t(n), true);
      for (int32_t i = 0; i < m && s == 0; ++i) q.add(3, i, 1.0);
      // The bounds come through the queries: a problem held scaled keeps
      // scaled bounds in its data, and the tests below are on the model's.
      double *lb = nullptr;
      if (s == 0 && n > 0) {
        lb = static_cast<double *>(zlvsys_calloc(q.al, 2 * size_t(n), sizeof(double)));
        if (lb == nullptr) s = 1001;
      }
      double *ub = lb != nullptr ? lb + n : nullptr;
      if (s == 0 && n > 0) {
        s = query_getlb(env, lp, lb, 0, n - 1);
        if (s == 0) s = query_getub(env, lp, ub, 0, n - 1);
      }
      const char *ct = d != nullptr ? d->ctype : nullptr;
      for (int32_t j = 0; j < n && s == 0; ++j) {
        const bool bin = ct != nullptr && ct[j] == 'B';
        if (bin ? lb[j] >= 0.5 : lb[j] > -kInf) q.add(1, j, 2.0);
      }
      for (int32_t j = 0; j < n && s == 0; ++j) {
        const bool bin = ct != nullptr && ct[j] == 'B';
        if (bin ? ub[j] <= 0.5 : ub[j] < kInf) q.add(2, j, 2.0);
      }
      zlvsys_free(q.al, &lb);
      detclock_charge(detmt_env_clock(env), uint64_t(m) + 2 * uint64_t(n));
      bool done = false;
      if (s == 0 && adv && alg != 7) {
        const ConflictResult *r = explain_result(lp);
        if (r != nullptr && r->mode != 7) s = reuse(env, lp, q, q.stat, &done);
      }
      // A reused or refined-again result is counted whatever the solution
      // status; a fresh refinement that found the problem feasible is not.
      if (s == 0 && !done) {
        s = explain_refine(env, lp, q.count, q.count, q.pref, q.beg, q.ind, q.type, q.stat, alg,
                           0);
        done = s == 0 && lp->solstat != 30;
      }
      if (s == 0 && done) s = count_result(env, lp, &rows, &cols);
    }
  }
  if (confnumrows != nullptr) *confnumrows = rows;
  if (confnumcols != nullptr) *confnumcols = cols;
  put_back(env, &a);
  zlvsys_free(q.al, &q.mem);
  callback_limits_pop(env);
  zlvparams_set_int(env, ZLV_PARAM_BENDERSSTRATEGY, a.benders);
  zeit_timer_stop(env, &timer);
  explain_conflict_summary(env, lp, &timer, s);
  return s;
}

}  // namespace

// The refiner's work memory comes from the allocator; a standard
// allocation failing below it still ends the call with 1001 instead of
// leaving through the library's boundary.
int explain_refine_conflict(ZLVENV *env, ZLVLP *lp, int32_t *confnumrows, int32_t *confnumcols) {
  try {
    return refine_conflict_plain(env, lp, confnumrows, confnumcols);
  } catch (const std::bad_alloc &) {
    return 1001;
  }
}

int explain_refine_default_groups(ZLVENV *env, ZLVLP *lp) {
  const int32_t n = query_numcols(env, lp), m = query_numrows(env, lp);
  Allocator *al = explain_alloc(env);
  uint64_t bytes = 0;
  if (!zlvsys_size_sum(&bytes, 3, sizeof(double), n, sizeof(double), n, sizeof(char), n))
    return 1001;
  void *mem = n > 0 ? zlvsys_malloc(al, size_t(bytes)) : nullptr;
  if (n > 0 && mem == nullptr) return 1001;
  double *lb = static_cast<double *>(mem);
  double *ub = n > 0 ? lb + round16(uint64_t(n) * sizeof(double)) / sizeof(double) : nullptr;
  char *ct = n > 0 ? reinterpret_cast<char *>(ub + round16(uint64_t(n) * sizeof(double)) /
                                                        sizeof(double))
                   : nullptr;
  bool mip = false;
  int s = 0;
  if (n > 0) {
    s = query_getlb(env, lp, lb, 0, n - 1);
    if (s == 0) s = query_getub(env, lp, ub, 0, n - 1);
    if (s == 0 && is_mip(lp)) s = mipquery_getctype(env, lp, ct, 0, n - 1), mip = true;
  }
  const int32_t nq = mipbblin_gc_count(env, lp, 4), ns = mipbblin_gc_count(env, lp, 5),
                np = mipbblin_gc_count(env, lp, 7), ni = mipbblin_gc_count(env, lp, 6);
  Request q(env);
  if (s == 0)
    s = q.alloc(int64_t(m) + 2 * int64_t(n) + int64_t(nq) + ns + np + ni, false);
  if (s == 0) {
    for (int32_t i = 0; i < m; ++i) q.add(3, i, 2.0);
    for (int32_t i = 0; i < nq; ++i) q.add(4, i, 2.0);
    for (int32_t i = 0; i < ns; ++i) q.add(5, i, 1.0);
    for (int32_t i = 0; i < np; ++i) q.add(7, i, 1.0);
    for (int32_t i = 0; i < ni; ++i) q.add(6, i, 1.0);
    for (int32_t j = 0; j < n; ++j) {
      const bool bin = mip && ct[j] == 'B';
      if (bin ? lb[j] >= 0.5 : lb[j] > -kInf) q.add(1, j, 4.0);
    }
    for (int32_t j = 0; j < n; ++j) {
      const bool bin = mip && ct[j] == 'B';
      if (bin ? ub[j] <= 0.5 : ub[j] < kInf) q.add(2, j, 4.0);
    }
    detclock_charge(detmt_env_clock(env), uint64_t(q.capacity));
  }
  zlvsys_free(al, &mem);
  if (s != 0) return s;
  return explain_refine_groups(env, lp, q.count, q.count, q.pref, q.beg, q.ind, q.type);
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
  int32_t *stat = nullptr;
  Allocator *al = explain_alloc(env);
  if (s == 0) {
    set_aside(env, lp, &a);
    const int32_t n = query_numcols(env, lp), m = query_numrows(env, lp);
    int64_t counts[10] = {0, n, n, m};
    for (int k = 4; k <= 9; ++k) counts[k] = mipbblin_gc_count(env, lp, k);
    if (zlvparams_int_or(env, ZLV_PARAM_DATACHECK, 0) != 0) {
      // A printed failure comes back negative; the API frame makes it
      // positive without reporting it again.
      s = zlvcheck_finite(env, ngroups, grppref);
      if (s == 0)
        s = zlvcheck_feasopt_groups(env, lp, ngroups, nmembers, grpbeg, grpind, grptype);
    }
    // Without the data check a NaN preference is still refused: it is
    // neither above nor below zero, so the ordering would take its group
    // as fixed and force it into every conflict.
    for (int64_t g = 0; g < ngroups && s == 0; ++g) {
      if (std::isnan(grppref[g])) s = 1225;
    }
    // Without the data check the groups are still range-checked: every
    // index the caller gives is checked before use.
    for (int64_t g = 0; g < ngroups && s == 0; ++g) {
      const int64_t b = grpbeg[g], e = g + 1 < ngroups ? grpbeg[g + 1] : nmembers;
      if (b < 0 || e > nmembers || e < b) s = 1200;
    }
    for (int64_t k = 0; k < nmembers && s == 0; ++k) {
      const int kind = grptype[k];
      if (kind < 1 || kind > 9 || grpind[k] < 0 || grpind[k] >= counts[kind]) s = 1200;
    }
    if (s == 0) {
      stat = static_cast<int32_t *>(
          zlvsys_calloc(al, size_t(ngroups > 0 ? ngroups : 1), sizeof(int32_t)));
      if (stat == nullptr) s = 1001;
    }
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
      // Answered with the kept result's own status, as in the plain form.
      if (explain_result(lp)->status == 31) lp->solstat = 31;
      else
        s = explain_refine_again(env, lp, ngroups, nmembers, grppref, grpbeg, grpind, grptype,
                                 stat);
    }
    if (s == 0 && !done && alg != 7 && zlvparams_int_or(env, ZLV_PARAM_ADVIND, 1) != 0 &&
        feasible_status(lp->solstat)) {
      lp->solstat = 30;
      done = true;
    }
    if (s == 0 && !done) {
      warn_and_pool(env, &a);
      s = explain_refine(env, lp, ngroups, nmembers, grppref, grpbeg, grpind, grptype, stat, alg,
                         0);
    }
  }
  put_back(env, &a);
  zlvsys_free(al, &stat);
  zlvparams_set_int(env, ZLV_PARAM_BENDERSSTRATEGY, a.benders);
  return s;
}

int explain_print_conflict(ZLVENV *env, ZLVLP *lp, int64_t ngroups, int64_t nmembers,
                           const double *grppref, const int64_t *grpbeg, const int32_t *grpind,
                           const char *grptype) {
  TimerRecord timer;
  zeit_timer_start(env, &timer);
  int s = 0;
  try {
    s = explain_refine_groups(env, lp, ngroups, nmembers, grppref, grpbeg, grpind, grptype);
  } catch (const std::bad_alloc &) {
    s = 1001;
  }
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
