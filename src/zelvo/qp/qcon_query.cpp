// Read side of the quadratic constraints: counts, data, names, slacks,
// infeasibilities, coefficient statistics and name changes.
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "zelvo/env/zlvcheck.h"
#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/freezer.h"
#include "zelvo/model/load.h"
#include "zelvo/model/zlvutility.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/solution.h"
#include "zelvo/qp/qcon.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/nameset32.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/runtime/zlvutility.h"

namespace {

// Gives null both for a null pointer and for a pointer that fails the ouris_is_problem test.
// Callers therefore treat a bad handle just like a problem without quadratic constraints, and
// raise no error for it here.
const QConstrBlock *block_of(const ZLVLP *lp) {
  return lp != nullptr && ouris_is_problem(lp) ? lp->qcdata : nullptr;
}

int32_t count_of(const ZLVLP *lp) {
  const QConstrBlock *b = block_of(lp);
  return b != nullptr ? b->count : 0;
}

// Activity at x: the linear sum first, then the quadratic terms as stored.
double activity(const QConstr *q, const double *x) {
  double a = 0.0;
  for (int32_t k = 0; k < q->lincnt; ++k) a += q->linval[k] * x[q->linind[k]];
  for (int64_t k = 0; k < q->quadcnt; ++k) a += q->quadval[k] * x[q->quadrow[k]] * x[q->quadcol[k]];
  return a;
}

// Deterministic work units for one activity: 4 linear and 2 quadratic terms cost 4*3 + 2*5 + 2 =
// 24. The counts are widened before multiplying, so a large lincnt cannot overflow 32 bits.
uint64_t eval_cost(const QConstr *q) { return uint64_t(q->lincnt) * 3 + uint64_t(q->quadcnt) * 5 + 2; }

// Writes rhs minus activity for begin..end, both inclusive, with out[0] belonging to constraint
// begin. The caller must pass a non-null block and a range within its records; neither is tested
// here. Work is summed and charged once after the loop.
void slacks_at(ZLVENV *env, const QConstrBlock *b, const double *x, double *out, int32_t begin,
               int32_t end) {
  uint64_t work = 0;
  for (int32_t i = begin; i <= end; ++i) {
    const QConstr *q = b->records[i];
    out[i - begin] = q->rhs - activity(q, x);
    work += eval_cost(q);
  }
  detmt_charge(env, work);
}

// The current primal values of all columns into a new array.
int current_x(ZLVENV *env, ZLVLP *lp, double **x) {
  const int32_t n = lp->lpdata->cols;
  *x = static_cast<double *>(zlvsys_malloc(env->allocator, size_t(n > 0 ? n : 1) * sizeof(double)));
  if (*x == nullptr) return 1001;
  // Asked also for no columns, so that a missing solution is reported.
  int s = solution_getx(env, lp, *x, 0, n - 1);
  if (s != 0) zlvsys_free(env->allocator, x);
  return s;
}

}  // namespace

bool socpqry_hasnames(const ZLVLP *lp) {
  const QConstrBlock *b = block_of(lp);
  return b != nullptr && b->names != nullptr;
}

int32_t socpqry_numqconstrs(ZLVENV *, const ZLVLP *lp) { return count_of(lp); }

int qcon_index(ZLVENV *, ZLVLP *lp, const char *name, int32_t *index) {
  const QConstrBlock *b = block_of(lp);
  if (b == nullptr || b->names == nullptr || name == nullptr) return 1210;
  const int32_t i = nameset_find(b->names, name);
  // An index outside the block's current count is reported as not found, so a caller can use
  // *index on records directly. *index is written only on success.
  if (i < 0 || i >= b->count) return 1210;
  *index = i;
  return 0;
}

// Copies as much of one constraint as fits, handling the linear and quadratic parts independently.
// A surplus is room minus length: 5 linear terms with linspace 3 copy 3, set *lincnt to 3 and
// *linsurplus to -2, and return 1207. The caller must have checked which against the count.
int socpqry_getqconstr(ZLVENV *env, ZLVLP *lp, int32_t *lincnt, int64_t *quadcnt, double *rhs,
                       char *sense, int32_t *linind, double *linval, int32_t linspace,
                       int32_t *linsurplus, int32_t *quadrow, int32_t *quadcol, double *quadval,
                       int64_t quadspace, int64_t *quadsurplus, int32_t which) {
  if (lincnt != nullptr) *lincnt = 0;
  if (quadcnt != nullptr) *quadcnt = 0;
  if (linsurplus != nullptr) *linsurplus = 0;
  if (quadsurplus != nullptr) *quadsurplus = 0;
  int s = cache_sync_lp(env, lp);
  if (s != 0) return s;
  const QConstr *q = lp->qcdata->records[which];
  if (rhs != nullptr) *rhs = q->rhs;
  if (sense != nullptr) *sense = q->sense;
  s = 0;
  // Zero room is a size query: the count stays 0 and the surplus becomes minus the length, so 5
  // terms give -5 and 1207. Without a surplus pointer this part is skipped without an error. With
  // nonzero room all four pointers are required.
  if (linspace == 0) {
    if (linsurplus != nullptr) {
      *linsurplus = -q->lincnt;
      if (*linsurplus < 0) s = 1207;
    }
  } else if (lincnt == nullptr || linind == nullptr || linval == nullptr || linsurplus == nullptr) {
    return 1004;
  }
  if (quadspace == 0) {
    if (quadsurplus != nullptr) {
      *quadsurplus = -q->quadcnt;
      // Either part falling short is enough for 1207; a shortfall in the linear part does not stop
      // the quadratic part from being sized or copied.
      if (*quadsurplus < 0 && s == 0) s = 1207;
    }
  } else if (quadcnt == nullptr || quadrow == nullptr || quadcol == nullptr ||
             quadval == nullptr || quadsurplus == nullptr) {
    return 1004;
  }
  const int32_t nl = q->lincnt < linspace ? q->lincnt : linspace;
  if (nl > 0) {
    std::memcpy(linind, q->linind, size_t(nl) * sizeof(int32_t));
    std::memcpy(linval, q->linval, size_t(nl) * sizeof(double));
  }
  if (linspace != 0) {
    *linsurplus = linspace - q->lincnt;
    if (*linsurplus < 0) {
      *lincnt = linspace;
      s = 1207;
    } else {
      *lincnt = q->lincnt;
    }
  }
  const int64_t nq = q->quadcnt < quadspace ? q->quadcnt : quadspace;
  if (nq > 0) {
    std::memcpy(quadrow, q->quadrow, size_t(nq) * sizeof(int32_t));
    std::memcpy(quadcol, q->quadcol, size_t(nq) * sizeof(int32_t));
    std::memcpy(quadval, q->quadval, size_t(nq) * sizeof(double));
  }
  if (quadspace != 0) {
    *quadsurplus = quadspace - q->quadcnt;
    if (*quadsurplus < 0) {
      *quadcnt = quadspace;
      s = 1207;
    } else {
      *quadcnt = q->quadcnt;
    }
  }
  detmt_charge(env, uint64_t(nl > 0 ? nl : 0) * 3 + uint64_t(nq > 0 ? nq : 0) * 4 + 4);
  return s;
}

int ZLVPgetqconstrnames(ZLVENV *env, ZLVLP *lp, char **names, char *store, int64_t space,
                        int64_t *surplus, int32_t begin, int32_t end) {
  if (surplus != nullptr) *surplus = 0;
  // A fixed form reads the names of the problem that holds its data.
  ZLVLP *held = nullptr;
  int s = api_check_env_lp_exists(env, lp, &held);
  // 1804 is let through because held is then still usable; from here on the code reads held and
  // not lp.
  if (s != 0 && s != 1804) return s;
  s = cache_sync_lp(env, held);
  if (s != 0) return s;
  const QConstrBlock *b = held->qcdata;
  if (b == nullptr || b->names == nullptr) return 1219;
  if (!api_check_range(env, "ZLVPgetqconstrnames", begin, end, 0, b->count)) return 1200;
  // An empty range succeeds with surplus 0, but only after the missing-names and range checks have
  // passed.
  if (end < begin) return 0;
  return nameset_getnames(b->names, names, store, space, surplus, begin, end);
}

int qcon_getname(ZLVENV *env, ZLVLP *lp, char *buf, int64_t space, int64_t *surplus,
                 int32_t which) {
  if (surplus != nullptr) *surplus = 0;
  int s = cache_sync_lp(env, lp);
  if (s != 0) return s;
  const QConstrBlock *b = lp->qcdata;
  // count_of yields 0 for a null block, so every which is rejected here before b->names is read.
  if (which < 0 || which >= count_of(lp)) return 1200;
  if (b->names == nullptr) return 1219;
  return nameset_copyname(b->names, buf, space, surplus, which);
}

// Returns either the name set's own string, leaving buffer untouched, or a default name written to
// buffer, so the result may live only as long as buffer does. Adding 1 after widening keeps the
// largest index valid: 2147483647 becomes "q2147483648", which fits in 16 bytes.
const char *socpqry_qconstrname(const ZLVLP *lp, int32_t i, char *buffer) {
  const QConstrBlock *b = block_of(lp);
  if (b != nullptr && b->names != nullptr) return nameset_getname(b->names, i);
  std::snprintf(buffer, 16, "q%lld%c", static_cast<long long>(i) + 1, '\0');
  return buffer;
}

int64_t socpqry_qconstrnamemaxlen(const ZLVLP *lp, int32_t begin, int32_t end) {
  const QConstrBlock *b = block_of(lp);
  if (b == nullptr || b->names == nullptr) return 0;
  // Unlike the name getters, this clamps the range instead of rejecting it: with 4 constraints,
  // -3..10 is read as 0..3. A range that is empty after clamping gives 0.
  if (begin < 0) begin = 0;
  if (end >= b->count) end = b->count - 1;
  if (end < begin) return 0;
  return nameset_maxlen(b->names, begin, end);
}

// Needs no environment: the work goes to the clock passed in, or to a dummy clock when that is
// null.
int socpqry_qconstrslackat(const QConstr *q, const double *x, double *slack, DetClock *clock) {
  *slack = q->rhs - activity(q, x);
  detclock_charge(clock != nullptr ? clock : detmt_dummy_clock(), eval_cost(q));
  return 0;
}

int socpqry_getqconstrslack(ZLVENV *env, ZLVLP *lp, double *slack, int32_t begin, int32_t end) {
  int s = cache_sync_lp(env, lp);
  // An empty range returns before the solution is requested, so it succeeds even when no solution
  // exists.
  if (s != 0 || end < begin) return s;
  double *x = nullptr;
  s = current_x(env, lp, &x);
  if (s != 0) return s;
  slacks_at(env, lp->qcdata, x, slack, begin, end);
  zlvsys_free(env->allocator, &x);
  return 0;
}

// Evaluates all constraints at the caller's point without syncing the problem first. x must cover
// every column the constraints use, and slack needs one entry per constraint; with no constraints
// slack is left untouched.
int socpqry_qconstrslackfromx(ZLVENV *env, const ZLVLP *lp, const double *x, double *slack) {
  const QConstrBlock *b = block_of(lp);
  if (b != nullptr && b->count > 0) slacks_at(env, b, x, slack, 0, b->count - 1);
  return 0;
}

// Computes slacks into infeas and then converts them in place by sense. A null x means the current
// solution. The result is signed: positive for a violated 'L', negative for a violated 'G', and 0
// when satisfied.
int qcon_getinfeas(ZLVENV *env, ZLVLP *lp, const double *x, double *infeas, int32_t begin,
                   int32_t end) {
  int s = cache_sync_lp(env, lp);
  if (s != 0 || end < begin) return s;
  double *work = nullptr;
  // The caller's point is copied so that both branches leave an owned array in work, released by
  // the single free at the end.
  if (x != nullptr) {
    const int32_t n = lp->lpdata->cols;
    work = static_cast<double *>(zlvsys_malloc(env->allocator, size_t(n > 0 ? n : 1) * sizeof(double)));
    if (work == nullptr) return 1001;
    if (n > 0) std::memcpy(work, x, size_t(n) * sizeof(double));
    detmt_charge(env, uint64_t(n) * 2);
  } else if ((s = current_x(env, lp, &work)) != 0) {
    return s;
  }
  slacks_at(env, lp->qcdata, work, infeas, begin, end);
  for (int32_t i = begin; i <= end; ++i) {
    double &v = infeas[i - begin];
    const char sense = lp->qcdata->records[i]->sense;
    // For 'L' with rhs 4 and activity 6 the slack is -2 and the result 2. For 'G' with rhs 4 and
    // activity 1 the slack is 3 and the result -3. Any other sense keeps the plain slack.
    if (sense == 'L') v = v > 0.0 ? 0.0 : -v;
    else if (sense == 'G') v = v < 0.0 ? 0.0 : -v;
  }
  zlvsys_free(env->allocator, &work);
  return 0;
}

namespace {

// Scans |v| of every entry: the first strictly smallest and largest nonzero.
template <class Visit>
void extremes(const QConstrBlock *b, Visit visit, DetClock *clock) {
  uint64_t work = 0;
  for (int32_t i = 0; b != nullptr && i < b->count; ++i) work += visit(i, b->records[i]);
  detclock_charge(clock != nullptr ? clock : detmt_dummy_clock(), work * 2);
}

}  // namespace

int socpqry_qcoefrange(const ZLVLP *lp, double *minv, int32_t *minq, int32_t *minr,
                       int32_t *minc, double *maxv, int32_t *maxq, int32_t *maxr, int32_t *maxc,
                       DetClock *clock) {
  // These starting values are also the answer when there is no nonzero coefficient: minimum 1e75,
  // maximum 0 and every index -1. Callers can test an index for -1 to recognise that case.
  double lo = 1e75, hi = 0.0;
  int32_t lq = -1, lr = -1, lc = -1, hq = -1, hr = -1, hc = -1;
  extremes(block_of(lp), [&](int32_t i, const QConstr *q) {
    for (int64_t k = 0; k < q->quadcnt; ++k) {
      const double v = q->quadval[k] < 0 ? -q->quadval[k] : q->quadval[k];
      // Zeros are skipped, otherwise a stored 0 would become the minimum. Strict comparisons keep
      // the first of equal magnitudes: for -3, 0.5, 3 the maximum 3 is credited to the first
      // entry.
      if (v == 0.0) continue;
      if (v < lo) lo = v, lq = i, lr = q->quadrow[k], lc = q->quadcol[k];
      if (v > hi) hi = v, hq = i, hr = q->quadrow[k], hc = q->quadcol[k];
    }
    return uint64_t(q->quadcnt);
  }, clock);
  if (minv) *minv = lo;
  if (minq) *minq = lq;
  if (minr) *minr = lr;
  if (minc) *minc = lc;
  if (maxv) *maxv = hi;
  if (maxq) *maxq = hq;
  if (maxr) *maxr = hr;
  if (maxc) *maxc = hc;
  return 0;
}

int socpqry_lincoefrange(const ZLVLP *lp, double *minv, int32_t *minq, int32_t *minc,
                         double *maxv, int32_t *maxq, int32_t *maxc, DetClock *clock) {
  double lo = 1e75, hi = 0.0;
  int32_t lq = -1, lc = -1, hq = -1, hc = -1;
  extremes(block_of(lp), [&](int32_t i, const QConstr *q) {
    for (int32_t k = 0; k < q->lincnt; ++k) {
      const double v = q->linval[k] < 0 ? -q->linval[k] : q->linval[k];
      if (v == 0.0) continue;
      if (v < lo) lo = v, lq = i, lc = q->linind[k];
      if (v > hi) hi = v, hq = i, hc = q->linind[k];
    }
    return uint64_t(q->lincnt);
  }, clock);
  if (minv) *minv = lo;
  if (minq) *minq = lq;
  if (minc) *minc = lc;
  if (maxv) *maxv = hi;
  if (maxq) *maxq = hq;
  if (maxc) *maxc = hc;
  return 0;
}

// Looks at one value per constraint, ignoring zero right-hand sides. The largest magnitude is also
// the return value, so it is available with maxv null; 0 means no nonzero right-hand side.
double socpqry_rhsrange(const ZLVLP *lp, double *minv, int32_t *minq, double *maxv,
                        int32_t *maxq, DetClock *clock) {
  double lo = 1e75, hi = 0.0;
  int32_t lq = -1, hq = -1;
  extremes(block_of(lp), [&](int32_t i, const QConstr *q) {
    const double v = q->rhs < 0 ? -q->rhs : q->rhs;
    if (v != 0.0) {
      if (v < lo) lo = v, lq = i;
      if (v > hi) hi = v, hq = i;
    }
    return uint64_t(1);
  }, clock);
  if (minv) *minv = lo;
  if (minq) *minq = lq;
  if (maxv) *maxv = hi;
  if (maxq) *maxq = hq;
  return hi;
}

int qcon_chgnames(ZLVENV *env, ZLVLP *lp, int32_t n, const int32_t *indices,
                  const char *const *names) {
  const int32_t count = count_of(lp);
  // Indices are verified only when the data-check parameter is on; otherwise the caller answers
  // for their range. The check comes before the invalidation, so a rejected list changes nothing.
  if (zlvparams_int_or(env, ZLV_PARAM_DATACHECK, 0) != 0) {
    const int s = zlvcheck_index_list(env, 'r', count, n, indices);
    if (s != 0) return s;
  }
  freezer_invalidate(env, lp, 25);
  QConstrBlock *b = lp->qcdata;
  if (b == nullptr) return 0;
  Allocator *a = env->allocator;
  // A block without names first gets a default name for every constraint, so those not listed in
  // indices still have one after the change.
  if (b->names == nullptr) {
    int s = 0;
    const int32_t room = count > 0 ? count : 1;
    NameSet *set = nameset_create(a, room, 19 * int64_t(room), 'q', 1, &s);
    if (set == nullptr) return s != 0 ? s : 1001;
    if ((s = qcon_add_default_names(a, set, 0, count)) != 0) {
      nameset_free(a, &set);
      return s;
    }
    // The set is attached only once it is completely filled; a failure above frees it and leaves
    // the block unnamed.
    b->names = set;
  }
  return nameset_chgnames(a, b->names, n, indices, names);
}

// Checks its handles itself, in the order environment, problem, single problem. Having no names to
// delete counts as success.
int qcon_delnames(ZLVENV *env, ZLVLP *lp) {
  if (!ouris_is_env(env)) return 1002;
  if (!ouris_is_problem(lp)) return 1009;
  if (!ouris_is_single_problem(lp)) return 1023;
  int s = cache_sync_lp(env, lp);
  if (s != 0) return s;
  if (lp->qcdata != nullptr && lp->qcdata->names != nullptr)
    nameset_free(env->allocator, &lp->qcdata->names);
  return 0;
}
