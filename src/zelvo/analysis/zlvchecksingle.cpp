/*
 * Scans a model for numbers whose fractional part sits at the float rounding of a small fraction,
 * such as 0.3333333433 for 1/3. The fractions come from a table that the first caller builds and
 * later callers share read-only; a bisection finds the table neighbours of a value and tests them.
 * The model scan passes objective, bound, matrix, right-hand side, indicator and quadratic values
 * through that test one by one. A hit is reported as issue 1036, and a nonzero status from a
 * report or a checked query ends the scan and is returned.
 */
#include "zelvo/analysis/zlvchecksingle.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <mutex>
#include <vector>

#include "zelvo/analysis/zlvmultiobj.h"
#include "zelvo/analysis/zlvmodelasst.h"
#include "zelvo/model/constraints_ind.h"
#include "zelvo/model/load.h"
#include "zelvo/qp/qcon.h"
#include "zelvo/qp/qpqrychg.h"

namespace {

// Every reduced p/q (1 <= p < q <= 100) whose single-precision value is off
// by more than 1e-11, ascending. Built once, at first use.
const std::vector<SingleFraction> &table() {
  static std::vector<SingleFraction> t;
  // Threads that arrive during the first build wait here until it ends. The vector is not changed
  // afterwards, so pointers into it stay valid.
  static std::once_flag once;
  std::call_once(once, [] {
    for (int q = 2; q <= 100; ++q)
      for (int p = 1; p < q; ++p) {
        // Unreduced pairs would repeat a value: 2/4 is already there as 1/2.
        if (std::gcd(p, q) != 1) continue;
        const double v = static_cast<double>(p) / q;
        const float f = static_cast<float>(v);
        // A denominator that is a power of two, as in 3/8, is exact in float, so its difference is
        // 0 and it stays out.
        if (std::fabs(static_cast<double>(f) - v) > 1e-11) t.push_back({v, f, p, q});
      }
    std::sort(t.begin(), t.end(), [](const SingleFraction &a, const SingleFraction &b) {
      // Cross-multiplying compares the fractions in exact integers, with no rounding.
      return int64_t{a.numerator} * b.denominator < int64_t{b.numerator} * a.denominator;
    });
  });
  return t;
}

}  // namespace

const SingleFraction *zlvcheck_single_fractions(int32_t *count) {
  const auto &t = table();
  if (count != nullptr) *count = static_cast<int32_t>(t.size());
  return t.data();
}

// Sign and whole part are dropped first, so -2.3333333433 is tested as about 0.3333333433.
const SingleFraction *zlvcheck_single_precision_match(double x) {
  if (x == 0.0) return nullptr;
  const double a = std::fabs(x);
  const double f = a - std::floor(a);
  // Near-integers leave here. The negated test also turns away NaN, which is what an infinite x
  // gives after the subtraction.
  if (!(f > 1e-11 && f < 0.99999999999)) return nullptr;
  const auto &t = table();
  int32_t lo = 0, hi = static_cast<int32_t>(t.size()) - 1;
  int32_t candidates[2] = {-1, -1};
  bool exact = false;
  // The loop ends with lo and hi adjacent. Distinct fractions with denominators up to 100 are at
  // least 1/9900 apart, far more than 1e-7, so only these two neighbours can match.
  while (lo + 1 < hi) {
    const int32_t mid = (lo + hi + 1) / 2;
    if (f > t[mid].value) {
      lo = mid;
    } else {
      hi = mid;
      if (f == t[mid].value) {
        candidates[0] = mid;
        exact = true;
        break;
      }
    }
  }
  if (!exact) {
    candidates[0] = lo;
    candidates[1] = hi;
  }
  for (int32_t k : candidates) {
    if (k < 0) continue;
    const SingleFraction &e = t[k];
    // Both tests are needed. 0.33333334 lies about 3e-9 from the float of 1/3 and 7e-9 from 1/3
    // itself, so it matches; 0.3333333333333 is within 1e-11 of 1/3 and does not.
    if (std::fabs(f - static_cast<double>(e.single_value)) < 1e-7 && std::fabs(f - e.value) > 1e-11)
      return &e;
  }
  return nullptr;
}

int zlvcheck_single_precision(ZLVENV *env, ZLVLP *lp) {
  CheckFrame frame(env);
  const LpData *d = lp->lpdata;
  auto check = [&](double v, int32_t kind, int32_t variable, int32_t constraint, int32_t second = -1) {
    const SingleFraction *e = zlvcheck_single_precision_match(v);
    if (e == nullptr) return 0;
    const ModelIssueSingle data{static_cast<double>(e->single_value),
                                e->value,
                                e->numerator,
                                e->denominator,
                                variable,
                                constraint,
                                second,
                                kind};
    return zlvmodelasst_report(env, 1036, &data);
  };
  int s = 0;
  for (int32_t j = 0; j < d->cols; ++j) {
    // For objective entries the constraint slot carries the objective number: 0 here, k for the
    // further objectives below.
    if ((s = check(d->obj[j], 1, j, 0)) != 0) return s;
    if ((s = check(d->lb[j], 2, j, -1)) != 0) return s;
    if ((s = check(d->ub[j], 3, j, -1)) != 0) return s;
    const int64_t b = d->matbeg[j];
    for (int64_t k = b; k < b + d->matcnt[j]; ++k)
      if ((s = check(d->matval[k], 4, j, d->matind[k])) != 0) return s;
  }
  const int32_t objectives = zlvmultiobj_count(env, lp);
  if (objectives >= 2 && d->cols > 0) {
    double *c = frame.alloc<double>(d->cols);
    if (c == nullptr) return 1001;
    for (int32_t k = 1; k < objectives; ++k) {
      if ((s = zlvmultiobj_getobj(env, lp, "ZLVmultiobjgetobj", k, c, 0, d->cols - 1, nullptr,
                                  nullptr, nullptr, nullptr, nullptr)) != 0)
        return s;
      for (int32_t j = 0; j < d->cols; ++j)
        if ((s = check(c[j], 12, j, k)) != 0) return s;
    }
  }
  for (int32_t i = 0; i < d->rows; ++i)
    if ((s = check(d->rhs[i], 5, -1, i)) != 0) return s;
  const int32_t nind = constraints_ind_count(lp);
  for (int32_t t = 0; t < nind; ++t) {
    IndConstrView v{};
    if (constraints_ind_view(lp, t, &v) == 0) continue;
    if ((s = check(v.rhs, 9, -1, t)) != 0) return s;
    for (int32_t q = 0; q < v.nz; ++q)
      if ((s = check(v.val[q], 10, v.ind[q], t)) != 0) return s;
  }
  // Quadratic constraints: the right-hand side, the linear terms, the
  // quadratic terms (row variable, with the column variable second).
  const QConstrBlock *qcb = lp->qcdata;
  for (int32_t q = 0; qcb != nullptr && q < qcb->count; ++q) {
    const QConstr *c = qcb->records[q];
    if ((s = check(c->rhs, 6, -1, q)) != 0) return s;
    for (int32_t k = 0; k < c->lincnt; ++k)
      if ((s = check(c->linval[k], 7, c->linind[k], q)) != 0) return s;
    for (int64_t k = 0; k < c->quadcnt; ++k)
      if ((s = check(c->quadval[k], 8, c->quadrow[k], q, c->quadcol[k])) != 0) return s;
  }
  // The quadratic objective, column by column (a diagonal gives its entries (j, j)).
  int qst = 0;
  if (d->cols > 0 && qpqrychg_getnumquad(env, lp, &qst) > 0) {
    const int64_t qnz = qpqrychg_getnumqpnz(env, lp, &qst);
    if (qst != 0) return qst;
    int64_t *qbeg = frame.alloc<int64_t>(int64_t(d->cols) + 1);
    int32_t *qind = frame.alloc<int32_t>(qnz > 0 ? qnz : 1);
    double *qval = frame.alloc<double>(qnz > 0 ? qnz : 1);
    if (qbeg == nullptr || qind == nullptr || qval == nullptr) return 1001;
    int64_t got = 0, surplus = 0;
    if ((s = qpqrychg_getquad(env, lp, &got, qbeg, qind, qval, qnz, &surplus, 0, d->cols - 1)) != 0) return s;
    // The closing entry gives the last column an end, so the loop can read qbeg[j + 1] for every
    // j.
    qbeg[d->cols] = got;
    for (int32_t j = 0; j < d->cols; ++j)
      for (int64_t k = qbeg[j]; k < qbeg[j + 1]; ++k)
        if ((s = check(qval[k], 11, j, -1, qind[k])) != 0) return s;
  } else if (qst != 0) {
    return qst;
  }
  return 0;
}
