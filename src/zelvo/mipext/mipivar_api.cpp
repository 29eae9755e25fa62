// Engine operations behind the indicator queries and deletion of the
// callable interface, and the small name and statistics helpers. The
// constraints are read through the model's indicator view, which finds them
// in the general-constraint block or, for a presolved problem, in its
// indicator set.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mipext/mipbblin.h"
#include "zelvo/mipext/mipivar.h"
#include "zelvo/model/annotate.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/constraints_ind.h"
#include "zelvo/model/freezer.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/query.h"
#include "zelvo/model/solution.h"
#include "zelvo/runtime/nameset32.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/runtime/zlvutility.h"

namespace {

// The point to evaluate at: the caller's, or the current primal solution
// over all columns in a buffer the caller frees.
int point_of(ZLVENV *env, ZLVLP *lp, const double *x, const double **out, double **owned) {
  *owned = nullptr;
  *out = x;
  // The caller's point is borrowed and owned stays null, so it is never freed here. It must cover
  // each column the constraints refer to.
  if (x != nullptr) return 0;
  const int32_t n = lp->lpdata->cols;
  *owned = static_cast<double *>(zlvsys_malloc(env->allocator, sizeof(double) * size_t(n > 0 ? n : 1)));
  if (*owned == nullptr) return 1001;
  int s = n > 0 ? solution_getx(env, lp, *owned, 0, n - 1) : 0;
  // The buffer is released here on failure because the callers return at once on a nonzero status.
  if (s != 0) zlvsys_free(env->allocator, owned);
  *out = *owned;
  return s;
}

// Value of the linear part at x; the view's column indices address x directly.
double lin_sum(const IndConstrView &v, const double *x) {
  double s = 0.0;
  for (int32_t k = 0; k < v.nz; ++k) s += v.val[k] * x[v.ind[k]];
  return s;
}

// A view without an indicator column reads as 0, which makes an ordinary constraint inactive and a
// complemented one active.
double ind_value(const IndConstrView &v, const double *x) {
  return v.indcol >= 0 ? x[v.indcol] : 0.0;
}

}  // namespace

int mipivar_numindconstrs(ZLVENV *, ZLVLP *lp) { return constraints_ind_count(lp); }

int mipivar_getindconstr(ZLVENV *env, ZLVLP *lp, int32_t *indvar, int32_t *complemented,
                         int32_t *nzcnt, double *rhs, char *sense, int32_t *linind,
                         double *linval, int32_t space, int32_t *surplus, int32_t index) {
  // Cleared first, so the early error returns leave a defined surplus.
  if (surplus != nullptr) *surplus = 0;
  if (!ouris_is_problem(lp)) return 1009;
  if (!ouris_is_single_problem(lp)) return 1023;
  if (index < 0 || index >= constraints_ind_count(lp)) return 1200;
  return constraints_getindconstr(env, lp, index, indvar, complemented, sense, rhs, nullptr,
                                  nullptr, nzcnt, linind, linval, space, surplus);
}

int mipivar_getindconstraints(ZLVENV *env, ZLVLP *lp, int32_t *type, int32_t *indvar,
                              int32_t *complemented, int64_t *nzcnt, double *rhs, char *sense,
                              int64_t *linbeg, int32_t *linind, double *linval, int64_t space,
                              int64_t *surplus, double *tolerance, int32_t begin, int32_t end) {
  if (surplus != nullptr) *surplus = 0;
  if (!ouris_is_problem(lp)) return 1009;
  if (!ouris_is_single_problem(lp)) return 1023;
  int s = cache_sync_lp(env, lp);
  if (s != 0) return s;
  const int32_t count = constraints_ind_count(lp);
  // An empty range is not an error even when its bounds lie outside the existing constraints.
  if (begin < 0 || end >= count) return end < begin ? 0 : 1200;
  int64_t total = 0;
  for (int32_t i = begin; i <= end; ++i) {
    IndConstrView v{};
    if (!constraints_ind_view(lp, i, &v)) return 1200;
    const int32_t at = i - begin;
    if (type != nullptr) type[at] = v.type;
    if (indvar != nullptr) indvar[at] = v.indcol;
    if (complemented != nullptr) complemented[at] = v.complemented;
    if (rhs != nullptr) rhs[at] = v.rhs;
    if (sense != nullptr) sense[at] = v.sense;
    if (tolerance != nullptr) tolerance[at] = v.extra;
    // Without linbeg the linear parts are counted but not copied.
    if (linbeg != nullptr) {
      linbeg[at] = total;
      // Copying stops when space is used up, while total keeps growing so that the shortage can be
      // reported. With space 3 and two constraints of 2 entries each, linbeg is 0, 2, three
      // entries are written, surplus is -1 and the result is 1207. The per-constraint arrays are
      // filled all the same.
      for (int32_t k = 0; k < v.nz && total + k < space; ++k) {
        if (linind != nullptr) linind[total + k] = v.ind[k];
        if (linval != nullptr) linval[total + k] = v.val[k];
      }
    }
    total += v.nz;
  }
  if (nzcnt != nullptr) *nzcnt = total;
  if (surplus != nullptr) *surplus = space - total;
  return space - total < 0 ? 1207 : 0;
}

int mipivar_getindconstrindex(ZLVENV *env, ZLVLP *lp, const char *name, int32_t *index) {
  if (!ouris_is_problem(lp)) return 1009;
  if (!ouris_is_single_problem(lp)) return 1023;
  int s = cache_sync_lp(env, lp);
  if (s != 0) return s;
  // General constraints take precedence; the indicator set is searched when the model has no such
  // block.
  if (lp->lpdata->gconstr != nullptr) return mipbblin_gc_index_by_name(env, lp, GC_KIND_INDICATOR, name, index);
  const IndicatorSet *set = lp->lpdata->indset;
  if (set == nullptr || set->names == nullptr) return 1210;
  const int32_t k = nameset_find(set->names, name);
  // An unknown name gives the same 1210 as a set without names, and index is left untouched.
  if (k < 0) return 1210;
  *index = k;
  return 0;
}

int mipivar_getindconstrnames(ZLVENV *env, ZLVLP *lp, char **names, char *store, int64_t size,
                              int64_t *surplus, int32_t begin, int32_t end) {
  if (surplus != nullptr) *surplus = 0;
  if (!ouris_is_env(env)) return 1002;
  if (!ouris_is_problem(lp)) return 1009;
  int s = cache_sync_lp(env, lp);
  if (s != 0) return s;
  NameSet *ns = constraints_ind_names(lp);
  // Missing names are reported before the range is checked, so a model without names gives 1219
  // even for a bad range.
  if (ns == nullptr) return 1219;
  if (!api_check_range(env, "ZLVPgetindconstrnames", begin, end, 0, constraints_ind_count(lp)))
    return 1200;
  return nameset_getnames(ns, names, store, size, surplus, begin, end);
}

int mipivar_getindconstrname(ZLVENV *env, ZLVLP *lp, char *buf, int64_t size,
                             int64_t *surplus, int32_t index) {
  if (surplus != nullptr) *surplus = 0;
  if (!ouris_is_problem(lp)) return 1009;
  int s = cache_sync_lp(env, lp);
  if (s != 0) return s;
  // Here the index is tested first, the reverse of mipivar_getindconstrnames: a bad index gives
  // 1200 whether or not names exist.
  if (index < 0 || index >= constraints_ind_count(lp)) return 1200;
  NameSet *ns = constraints_ind_names(lp);
  if (ns == nullptr) return 1219;
  return nameset_copyname(ns, buf, size, surplus, index);
}

// Common core of the two slack queries; routine is the name handed to the range check. Results are
// stored from out[0], whatever begin is.
static int slacks(ZLVENV *env, ZLVLP *lp, const double *x, double *out, int32_t begin,
                  int32_t end, const char *routine) {
  if (out == nullptr) return 1004;
  if (!ouris_is_problem(lp)) return 1009;
  int s = cache_sync_lp(env, lp);
  if (s != 0) return s;
  if (!api_check_range(env, routine, begin, end, 0, constraints_ind_count(lp))) return 1200;
  if (end < begin) return 0;
  const double *p = nullptr;
  double *owned = nullptr;
  s = point_of(env, lp, x, &p, &owned);
  if (s != 0) return s;
  const double e = zlvparams_dbl_or(env, ZLV_PARAM_EPINT, 1e-5);
  for (int32_t i = begin; i <= end; ++i) {
    IndConstrView v{};
    constraints_ind_view(lp, i, &v);
    const double z = ind_value(v, p);
    // An indicator is inactive when it lies within e of its inactive value. A fractional 0.3 is
    // therefore not inactive, and the linear slack is computed for it.
    const bool inactive = v.complemented ? z > 1.0 - e : z < e;
    // 1e20 stands for an unlimited slack when the linear part is not enforced. Otherwise the sign
    // follows right-hand side minus activity: 10 against 12 gives -2, a violation for 'L' but not
    // for 'G'.
    out[i - begin] = inactive ? 1e20 : v.rhs - lin_sum(v, p);
  }
  zlvsys_free(env->allocator, &owned);
  return 0;
}

int mipivar_slackfromx(ZLVENV *env, ZLVLP *lp, const double *x, double *out) {
  // Checked here although slacks repeats it for lp, because the constraint count is taken from lp
  // before slacks is entered.
  if (out == nullptr) return 1004;
  if (!ouris_is_problem(lp)) return 1009;
  return slacks(env, lp, x, out, 0, constraints_ind_count(lp) - 1, "ZLVgetindconstrslack");
}

int mipivar_getindconstrslack(ZLVENV *env, ZLVLP *lp, const double *x, double *out,
                              int32_t begin, int32_t end) {
  return slacks(env, lp, x, out, begin, end, "ZLVgetindconstrslack");
}

// Computes a signed violation for each constraint, 0 when it holds. Type 1 asks that the linear
// part hold when the indicator is on, type 2 that the indicator be on when the linear part holds,
// and type 3 both.
int mipivar_getindconstrinfeas(ZLVENV *env, ZLVLP *lp, const double *x, double *infeas,
                               int32_t begin, int32_t end) {
  if (infeas == nullptr) return 1004;
  if (!ouris_is_problem(lp)) return 1009;
  int s = cache_sync_lp(env, lp);
  if (s != 0) return s;
  if (!api_check_range(env, "ZLVgetindconstrinfeas", begin, end, 0, constraints_ind_count(lp)))
    return 1200;
  if (end < begin) return 0;
  const double *p = nullptr;
  double *owned = nullptr;
  s = point_of(env, lp, x, &p, &owned);
  if (s != 0) return s;
  const double e = zlvparams_dbl_or(env, ZLV_PARAM_EPINT, 1e-5);
  const double eplin = zlvparams_dbl_or(env, ZLV_PARAM_EPLIN, 1e-3);
  for (int32_t i = begin; i <= end; ++i) {
    IndConstrView v{};
    constraints_ind_view(lp, i, &v);
    const double z = ind_value(v, p);
    const bool inactive = v.complemented ? z > 1.0 - e : z < e;
    // Not the opposite of inactive: a value between e and 1 - e is neither, so type 1 and type 2
    // constraints are both tested there.
    const bool active = v.complemented ? z < e : z > 1.0 - e;
    const double sl = v.rhs - lin_sum(v, p);
    // A positive tolerance stored with the constraint overrides the parameter.
    const double tol = v.extra > 0 ? v.extra : eplin;
    double r = 0.0;
    // Type 3 takes one direction per point: the forward test unless the indicator is inactive,
    // otherwise the reverse one.
    const bool fwd = v.type == 1 || (v.type == 3 && !inactive);
    if (fwd) {
      if (!inactive) {
        // This direction compares without a tolerance. For 'L' with right-hand side 10 and
        // activity 12, sl is -2 and the result 2; for 'G' with activity 7 the result is -3.
        // Positive thus means too high and negative too low.
        const bool holds = v.sense == 'L' ? sl >= 0 : v.sense == 'G' ? sl <= 0 : sl == 0;
        if (!holds) r = -sl;
      }
    } else if (v.type == 2 || v.type == 3) {
      // With the indicator not on, the linear part has to fail by at least tol, so a point just on
      // its boundary still counts as a violation.
      if (!active) {
        if (v.sense == 'L') {
          // The result is the activity minus the value it would have to reach, right-hand side
          // plus tol. With 10, activity 8 and tol 0.001 it is -2.001. The negated comparison also
          // sends a NaN slack into this branch instead of reporting 0.
          if (!(sl <= -tol)) r = -(sl + tol);
        } else if (v.sense == 'G') {
          // Mirror case: the activity must fall to the right-hand side minus tol or below.
          if (!(sl >= tol)) r = tol - sl;
        } else if (!(std::fabs(sl) > tol)) {
          r = std::fmin(-(sl + tol), tol - sl);
        }
      }
    }
    infeas[i - begin] = r;
  }
  zlvsys_free(env->allocator, &owned);
  return 0;
}

int mipivar_delindconstrs(ZLVENV *env, ZLVLP *lp, int32_t begin, int32_t end) {
  if (!ouris_is_problem(lp)) return 1009;
  int s = cache_sync_lp(env, lp);
  // Unlike the queries, deletion rejects an empty range. Errors are carried in s instead of
  // returned, so the problem type is still updated at the end.
  if (s == 0 && (begin < 0 || begin > end || end >= constraints_ind_count(lp))) s = 1200;
  if (s == 0) {
    s = mipbblin_gc_delete(env, lp, GC_KIND_INDICATOR, begin, end);
    // The dependent data is adjusted for the same range once the constraints are really gone;
    // after a failed delete it stays as it was.
    if (s == 0) {
      annotate_problem_delete_entries(lp, 4, begin, end);
      freezer_invalidate(env, lp, 24);
    }
  }
  load_update_probtype(lp);
  return s;
}

int mipivar_has_indnames(const ZLVLP *lp) {
  // The problem check must come first, since the names are looked up through lp.
  return ouris_is_problem(lp) && constraints_ind_names(lp) != nullptr ? 1 : 0;
}

const char *mipivar_indname(const ZLVLP *lp, int32_t index, char *buffer) {
  const NameSet *ns = constraints_ind_names(lp);
  // An index beyond the stored names falls through to the generated form instead of failing.
  if (ns != nullptr && index >= 0 && index < nameset_count(ns)) return nameset_getname(ns, index);
  // "i" and at most ten digits fit the 12 bytes the caller provides.
  buffer[0] = 'i';
  // Widened before adding 1, so the largest index gives 2147483648 without overflow. Index 0
  // becomes "i1". The digits end before buffer[11], which leaves room for the terminator.
  char *end = std::to_chars(buffer + 1, buffer + 11, int64_t(index) + 1).ptr;
  *end = 0;
  return buffer;
}

int64_t mipivar_namemaxlen(const ZLVLP *lp, int32_t begin, int32_t end) {
  const NameSet *ns = constraints_ind_names(lp);
  // A model without names reports 0, not the length of the generated ones.
  return ns != nullptr ? nameset_maxlen(ns, begin, end) : 0;
}

int mipivar_coefstats(ZLVENV *, ZLVLP *lp, double *mincoef, int32_t *mincoef_at,
                      double *maxcoef, int32_t *maxcoef_at, double *minrhs, int32_t *minrhs_at,
                      double *maxrhs, int32_t *maxrhs_at) {
  // These starting values double as the answer when no nonzero is found, with position -1 to tell
  // the case apart.
  double cmin = 1e75, cmax = 0, rmin = 1e75, rmax = 0;
  int32_t icmin = -1, icmax = -1, irmin = -1, irmax = -1;
  const int32_t n = constraints_ind_count(lp);
  for (int32_t i = 0; i < n; ++i) {
    IndConstrView v{};
    constraints_ind_view(lp, i, &v);
    for (int32_t k = 0; k < v.nz; ++k) {
      const double a = std::fabs(v.val[k]);
      // Zeros are skipped, or the smallest magnitude would be 0 as soon as one occurs.
      if (a == 0) continue;
      // Positions are constraint indexes, not columns, and the strict comparisons keep the first
      // on a tie. Right-hand sides 0, -5, 5 give a minimum and a maximum of 5, both at constraint
      // 1.
      if (a < cmin) cmin = a, icmin = i;
      if (a > cmax) cmax = a, icmax = i;
    }
    const double b = std::fabs(v.rhs);
    if (b != 0) {
      if (b < rmin) rmin = b, irmin = i;
      if (b > rmax) rmax = b, irmax = i;
    }
  }
  if (mincoef != nullptr) *mincoef = cmin;
  if (mincoef_at != nullptr) *mincoef_at = icmin;
  if (maxcoef != nullptr) *maxcoef = cmax;
  if (maxcoef_at != nullptr) *maxcoef_at = icmax;
  if (minrhs != nullptr) *minrhs = rmin;
  if (minrhs_at != nullptr) *minrhs_at = irmin;
  if (maxrhs != nullptr) *maxrhs = rmax;
  if (maxrhs_at != nullptr) *maxrhs_at = irmax;
  return 0;
}
