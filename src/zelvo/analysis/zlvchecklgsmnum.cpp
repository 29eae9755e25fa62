/*
 * Reports numbers that can harm accuracy: coefficients, bounds and right-hand sides outside a
 * range, badly conditioned bases, and gap tolerances that let a solution pass too easily. The
 * range check walks the model part by part and sends the values through zlvcheck_classify_value,
 * with a pair of codes for each part; piecewise-linear slopes have their own test. The condition
 * and tolerance checks read results of an earlier optimisation and return 0 without a report where
 * they do not apply. A nonzero status from the report function stops the check that called it.
 */
#include "zelvo/analysis/zlvchecklgsmnum.h"

#include <algorithm>
#include <cmath>

#include "zelvo/analysis/quality.h"
#include "zelvo/analysis/zlvmultiobj.h"
#include "zelvo/analysis/zlvmodelasst.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/mipkappa.h"
#include "zelvo/mip/miplazy.h"
#include "zelvo/mip/mipquery.h"
#include "zelvo/mip/mipucut.h"
#include "zelvo/model/constraints.h"
#include "zelvo/model/constraints_ind.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/query.h"
#include "zelvo/model/solution.h"
#include "zelvo/qp/qcon.h"
#include "zelvo/qp/qpqrychg.h"

namespace {

constexpr double kLarge = 1e20;
constexpr double kSmall = 1e-13;

// The status of the read is dropped; v starts at 0 so that the result is defined even if nothing
// is stored.
double dbl_param(ZLVENV *env, int id) {
  double v = 0.0;
  zlvparams_get_dbl(env, id, &v);
  return v;
}

// The condition-number estimate of the problem's current basis.
int basis_kappa(ZLVENV *env, ZLVLP *lp, double *kappa) { return quality_get_kappa(env, lp, kappa); }

// The best bound of the problem's mixed-integer search, in the sense of
// the objective.
int best_bound(ZLVENV *env, ZLVLP *lp, double *b) { return mipquery_getbestobjval(env, lp, b); }

}  // namespace

int zlvcheck_classify_value(ZLVENV *env, int32_t a, int32_t b, int32_t c, int32_t large_code,
                            int32_t small_code, double value, double tolerance, double large,
                            double small, int32_t tolerance_code, int32_t *reported) {
  const double v = std::fabs(value);
  // The exception below holds for the exact value and the matching sign only: a lower bound of
  // -1e20 is passed over, while an upper bound of -1e20 still counts as large.
  bool is_large = v >= large;
  // Infinite bounds are not large numbers.
  if ((large_code == 1005 && value == kLarge) || (large_code == 1003 && value == -kLarge))
    is_large = false;
  const bool is_small = v != 0.0 && v <= small;
  int any = 0;
  if (is_large || is_small) {
    const ModelIssueValue d{a, b, c, is_large ? large : small, value};
    const int s = zlvmodelasst_report(env, is_large ? large_code : small_code, &d);
    if (s != 0) return s;
    any = 1;
  }
  // Separate from the range test, so one value can be reported twice: 5e-14 with a small threshold
  // of 1e-13 and a tolerance of 1e-6 gives small_code and then tolerance_code.
  if (tolerance_code != -1 && v != 0.0 && v <= tolerance) {
    const ModelIssueValue d{a, b, c, tolerance, value};
    const int s = zlvmodelasst_report(env, tolerance_code, &d);
    if (s != 0) return s;
    any = 1;
  }
  if (reported != nullptr) *reported = any;
  return 0;
}

int zlvcheck_large_small_numbers(ZLVENV *env, ZLVLP *lp) {
  CheckFrame frame(env);
  const double epopt = dbl_param(env, 1014), eprhs = dbl_param(env, 1016);
  const int32_t n = query_numcols(env, lp), m = query_numrows(env, lp);
  // One buffer serves the objectives, both bounds and the right-hand sides in turn, hence the
  // larger of the two dimensions.
  double *x = frame.alloc<double>(std::max(n, m));
  if (x == nullptr) return 1001;
  int s = 0;
  // a, b and c are index slots of the report, -1 where the part has no such index.
  auto classify = [&](int32_t a, int32_t b, int32_t c, int32_t large, int32_t small, double v,
                      double tol, int32_t tol_code) {
    return zlvcheck_classify_value(env, a, b, c, large, small, v, tol, kLarge, kSmall, tol_code,
                                   nullptr);
  };
  if (n > 0) {
    // With two or more objectives each is examined in turn, objective 0
    // included, under the multi-objective codes.
    const int32_t objectives = zlvmultiobj_count(env, lp);
    if (objectives >= 2) {
      for (int32_t k = 0; k < objectives; ++k) {
        if ((s = zlvmultiobj_getobj(env, lp, "ZLVmultiobjgetobj", k, x, 0, n - 1, nullptr,
                                    nullptr, nullptr, nullptr, nullptr)) != 0)
          return s;
        for (int32_t j = 0; j < n; ++j)
          if ((s = classify(-1, k, j, 1058, 1059, x[j], epopt, 1060)) != 0) return s;
      }
    } else {
      if ((s = query_getobj(env, lp, x, 0, n - 1)) != 0) return s;
      for (int32_t j = 0; j < n; ++j)
        if ((s = classify(-1, -1, j, 1001, 1002, x[j], epopt, 1044)) != 0) return s;
    }
    if ((s = query_getlb(env, lp, x, 0, n - 1)) != 0) return s;
    // Bounds have no tolerance test; -1 as its code switches it off.
    for (int32_t j = 0; j < n; ++j)
      if ((s = classify(-1, -1, j, 1003, 1004, x[j], 0.0, -1)) != 0) return s;
    if ((s = query_getub(env, lp, x, 0, n - 1)) != 0) return s;
    for (int32_t j = 0; j < n; ++j)
      if ((s = classify(-1, -1, j, 1005, 1006, x[j], 0.0, -1)) != 0) return s;
  }
  if (m > 0) {
    if ((s = query_getrhs(env, lp, x, 0, m - 1)) != 0) return s;
    for (int32_t i = 0; i < m; ++i)
      if ((s = classify(-1, i, -1, 1007, 1008, x[i], eprhs, 1043)) != 0) return s;
  }
  int32_t st = 0;
  const int64_t nz = query_getnumnz(env, lp, &st);
  if (st != 0) return st;
  if (nz > 0) {
    int64_t *beg = nullptr;
    int32_t *ind = nullptr;
    double *val = nullptr;
    if ((s = frame.rows(lp, &beg, &ind, &val)) != 0) return s;
    const double tol = std::max(eprhs, epopt);
    for (int32_t i = 0; i < m; ++i)
      for (int64_t k = beg[i]; k < beg[i + 1]; ++k)
        if ((s = classify(-1, i, ind[k], 1009, 1010, val[k], tol, 1045)) != 0) return s;
  }
  // The quadratic objective, column by column.
  int qst = 0;
  // A count that is not positive may also come with an error, which the else branch picks up from
  // qst.
  if (n > 0 && qpqrychg_getnumquad(env, lp, &qst) > 0) {
    const int64_t qnz = qpqrychg_getnumqpnz(env, lp, &qst);
    if (qst != 0) return qst;
    int64_t *qbeg = frame.alloc<int64_t>(n + 1);
    int32_t *qind = frame.alloc<int32_t>(std::max<int64_t>(qnz, 1));
    double *qval = frame.alloc<double>(std::max<int64_t>(qnz, 1));
    if (qbeg == nullptr || qind == nullptr || qval == nullptr) return 1001;
    int64_t got = 0, surplus = 0;
    if ((s = qpqrychg_getquad(env, lp, &got, qbeg, qind, qval, qnz, &surplus, 0, n - 1)) != 0) return s;
    // The query covers columns 0 to n - 1; the end of the last one is set here so that qbeg[j + 1]
    // is valid for j = n - 1.
    qbeg[n] = got;
    for (int32_t j = 0; j < n; ++j)
      for (int64_t k = qbeg[j]; k < qbeg[j + 1]; ++k)
        if ((s = classify(-1, j, qind[k], 1011, 1012, qval[k], epopt, 1046)) != 0) return s;
  } else if (qst != 0) {
    return qst;
  }
  // Quadratic constraints: the right-hand side, the linear terms, then the
  // quadratic terms (row variable, column variable), as stored.
  const QConstrBlock *qcb = lp->qcdata;
  for (int32_t q = 0; qcb != nullptr && q < qcb->count; ++q) {
    const QConstr *c = qcb->records[q];
    if ((s = classify(-1, q, -1, 1013, 1014, c->rhs, 0.0, -1)) != 0) return s;
    for (int32_t k = 0; k < c->lincnt; ++k)
      if ((s = classify(-1, q, c->linind[k], 1015, 1016, c->linval[k], 0.0, -1)) != 0) return s;
    for (int64_t k = 0; k < c->quadcnt; ++k)
      if ((s = classify(q, c->quadrow[k], c->quadcol[k], 1017, 1018, c->quadval[k], 0.0, -1)) != 0)
        return s;
  }
  // Indicator constraints: the right-hand side, then the linear terms.
  const int32_t nind = constraints_ind_count(lp);
  for (int32_t t = 0; t < nind; ++t) {
    IndConstrView v{};
    if (constraints_ind_view(lp, t, &v) == 0) continue;
    if ((s = classify(-1, t, -1, 1021, 1022, v.rhs, 0.0, -1)) != 0) return s;
    for (int32_t q = 0; q < v.nz; ++q)
      if ((s = classify(-1, t, v.ind[q], 1019, 1020, v.val[q], 0.0, -1)) != 0) return s;
  }
  // Lazy constraints, then user cuts: the right-hand sides of all rows,
  // then the terms row by row.
  for (int kind = 0; kind < 2; ++kind) {
    int32_t rows = 0;
    int64_t nnz = 0;
    const double *rhs = nullptr, *val = nullptr;
    const int64_t *beg = nullptr;
    const int32_t *ind = nullptr;
    // Both getters fill the same row-wise layout, so only the codes differ between the two rounds.
    s = kind == 0 ? miplazy_get(env, lp, &rows, &nnz, &rhs, nullptr, &beg, &ind, &val)
                  : mipucut_get(env, lp, &rows, &nnz, &rhs, nullptr, &beg, &ind, &val);
    if (s != 0) return s;
    const int32_t rhs_large = kind == 0 ? 1025 : 1029, rhs_small = kind == 0 ? 1026 : 1030;
    const int32_t nz_large = kind == 0 ? 1023 : 1027, nz_small = kind == 0 ? 1024 : 1028;
    for (int32_t r = 0; r < rows; ++r)
      if ((s = classify(-1, r, -1, rhs_large, rhs_small, rhs[r], 0.0, -1)) != 0) return s;
    for (int32_t r = 0; r < rows; ++r)
      for (int64_t k = beg[r]; k < beg[r + 1]; ++k)
        if ((s = classify(-1, r, ind[k], nz_large, nz_small, val[k], 0.0, -1)) != 0) return s;
  }
  // Piecewise-linear constraints: the first slope that crosses a threshold.
  // The breakpoint buffers are shared by all constraints and grow to the
  // largest one: the frame holds a bounded number of blocks.
  const int32_t npwl = constraints_numpwl(env, lp);
  double *bx = nullptr, *by = nullptr;
  int32_t room = 0;
  for (int32_t p = 0; p < npwl; ++p) {
    int32_t y = 0, xc = 0, count = 0, surplus = 0;
    double pre = 0.0, post = 0.0;
    // Size query: with no buffers and no room, status 1207 is an expected answer and surplus is
    // minus the number of points missing. A surplus of -5 asks for 5 points.
    s = constraints_getpwl(env, lp, p, &y, &xc, &pre, &post, &count, nullptr, nullptr, 0,
                           &surplus);
    if (s != 0 && s != 1207) return s;
    const int32_t points = s == 1207 ? -surplus : count;
    if (bx == nullptr || points > room) {
      // Asks for at least one element, so that a constraint without points still gets real
      // buffers.
      room = std::max(points, int32_t(1));
      if ((bx = frame.grow(bx, room)) == nullptr || (by = frame.grow(by, room)) == nullptr)
        return 1001;
    }
    if ((s = constraints_getpwl(env, lp, p, &y, &xc, &pre, &post, &count, bx, by, points,
                                &surplus)) != 0)
      return s;
    // True when the slope crosses a threshold; st holds the report's status.
    int st = 0;
    auto crosses = [&](double slope) {
      const double a = std::fabs(slope);
      ModelIssueValue d{-1, p, -1, 0.0, slope};
      if (a >= 1e6) {
        d.threshold = 1e6;
        st = zlvmodelasst_report(env, 1064, &d);
        return true;
      }
      if (slope != 0.0 && a <= 1e-6) {
        d.threshold = 1e-6;
        st = zlvmodelasst_report(env, 1065, &d);
        return true;
      }
      return false;
    };
    bool done = crosses(pre) || crosses(post);
    // A pair with equal bx is a jump; its slope would divide by zero. From (0, 0) to (2, 4e6) the
    // slope is 2e6, at least 1e6, so 1064 is reported and the loop ends.
    for (int32_t k = 0; !done && k + 1 < count; ++k)
      if (bx[k] != bx[k + 1]) done = crosses((by[k + 1] - by[k]) / (bx[k + 1] - bx[k]));
    if (st != 0) return st;
  }
  return 0;
}

int zlvcheck_condition_numbers(ZLVENV *env, ZLVLP *lp) {
  CheckFrame frame(env);
  if (ouris_is_mip(lp)) {
    // The search's condition statistics: every class with bases in it.
    KappaStats *k = mipkappa_stats_of(lp);
    if (k == nullptr || mipkappa_count_sampled(env, k) <= 0) return 0;
    const struct {
      int64_t (*count)(ZLVENV *, KappaStats *);
      int32_t code;
      double threshold;
    } classes[] = {{mipkappa_count_suspicious, 1033, 1e7},
                   {mipkappa_count_unstable, 1034, 1e10},
                   {mipkappa_count_illposed, 1035, 1e14}};
    // Each class is judged by itself, so one search can give up to three reports, unlike the
    // single-basis branch below, which names only the worst class.
    for (const auto &c : classes) {
      const int64_t n = c.count(env, k);
      int64_t total = mipkappa_count_sampled(env, k);
      if (n <= 0) continue;
      // Keeps the reported total from being 0 next to a positive count.
      if (total == 0) total = 1;
      const ModelIssueKappa d{n, total, c.threshold};
      const int s = zlvmodelasst_report(env, c.code, &d);
      if (s != 0) return s;
    }
    return 0;
  }
  double kappa = 0.0;
  // A failed estimate ends the check silently instead of being returned as an error.
  if (basis_kappa(env, lp, &kappa) != 0) return 0;
  int32_t code = 0;
  double threshold = 0.0;
  // Tested from the top down so that the highest threshold exceeded wins: 5e11 gives 1034 with
  // 1e10.
  if (kappa > 1e14) {
    code = 1035;
    threshold = 1e14;
  } else if (kappa > 1e10) {
    code = 1034;
    threshold = 1e10;
  } else if (kappa > 1e7) {
    code = 1033;
    threshold = 1e7;
  }
  if (code == 0) return 0;
  const ModelIssueKappa d{1, 1, threshold};
  return zlvmodelasst_report(env, code, &d);
}

int zlvcheck_optimality_tolerance(ZLVENV *env, ZLVLP *lp) {
  CheckFrame frame(env);
  const double g = dbl_param(env, 2009), ga = dbl_param(env, 2008);
  // Applies to one solution status, a single objective and gap tolerances that equal their
  // defaults; a tolerance the user changed is not questioned.
  if (!ouris_is_mip(lp) || lp->solstat != 102 || zlvmultiobj_is_multiobj(lp) ||
      !zlvparams_is_default_dbl(env, 2009, g) ||
      !zlvparams_is_default_dbl(env, 2008, ga))
    return 0;
  double z = 0.0, b = 0.0;
  int s = solution_getobjval(env, lp, &z);
  if (s == 0) s = best_bound(env, lp, &b);
  if (s != 0) return s;
  const double o = lp->lpdata->objoffset;
  const double d = std::fabs(z - b);
  // A gap within ga, with a hair of margin, satisfies the absolute tolerance; past this line only
  // the relative test can account for the gap.
  if (1.0000000000001 * ga > d) return 0;
  if (g * (std::fabs(z) + 1e-10) <= d) return 0;
  const double d_o = std::fabs((z - o) - (b - o));
  const ModelIssueTolerance data{g, ga, o};
  // The gap passed relative to z; here it is measured again without the offset. With z = 1000010,
  // b = 1000009, o = 1000000 and g = 1e-4, the limit falls from about 100 to 0.001, below the gap
  // of 1, so 1037 is reported.
  if (g * (std::fabs(z - o) + 1e-10) <= d_o) return zlvmodelasst_report(env, 1037, &data);
  if (0.1 * g <= 1e-10) return 0;
  // Leaves only gaps in the upper nine tenths of the allowance. With g = 1e-4, z = 1000 and no
  // offset the allowance is 0.1: a gap of 0.05 gives 1038, one of 0.005 nothing.
  if (0.1 * g * (std::fabs(z) + 1e-10) > d) return 0;
  return zlvmodelasst_report(env, 1038, &data);
}
