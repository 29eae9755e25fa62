// Checks of the row-pair and subset-row reductions on tiny mixed-integer
// models: the original optimum by enumeration, the reduced problem of a
// presolve state solved by the MIP optimiser, and the reduced optimum
// mapped back through the auxiliary records and checked on the original.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "presolve_fixture.h"
#include "zelvo.h"
#include "zelvo/presolve/preutil.h"

namespace pair_check {

using presolve_test::INF;
using presolve_test::Model;

// Rows of m at x within tol (ranged rows: rhs <= ax <= rhs + range for a
// nonnegative range), bounds and integrality.
inline bool feasible(const Model &m, const std::vector<double> &x, double tol = 1e-6) {
  const size_t n = m.lb.size();
  for (size_t j = 0; j < n; ++j) {
    if (x[j] < m.lb[j] - tol || x[j] > m.ub[j] + tol) return false;
    if (!m.ctype.empty() && m.ctype[j] != 'C' && std::fabs(x[j] - std::round(x[j])) > tol)
      return false;
  }
  for (size_t i = 0; i < m.rows.size(); ++i) {
    double ax = 0;
    for (size_t j = 0; j < n; ++j) ax += m.rows[i][j] * x[j];
    const double b = m.rhs[i];
    switch (m.sense[i]) {
      case 'L':
        if (ax > b + tol) return false;
        break;
      case 'G':
        if (ax < b - tol) return false;
        break;
      case 'E':
        if (std::fabs(ax - b) > tol) return false;
        break;
      default: {
        const double r = m.rng.empty() ? 0.0 : m.rng[i];
        const double lo = r >= 0 ? b : b + r, hi = r >= 0 ? b + r : b;
        if (ax < lo - tol || ax > hi + tol) return false;
      }
    }
  }
  return true;
}

inline double objective(const Model &m, const std::vector<double> &x) {
  double z = 0;
  for (size_t j = 0; j < m.lb.size(); ++j) z += m.obj[j] * x[j];
  return z;
}

// Smallest objective over every integer point of the box (all columns
// integral with small finite domains); NAN when no point is feasible.
inline double enumerate(const Model &m) {
  const size_t n = m.lb.size();
  std::vector<double> x(m.lb);
  double best = NAN;
  while (true) {
    if (feasible(m, x, 1e-9)) {
      const double z = objective(m, x);
      if (std::isnan(best) || z < best) best = z;
    }
    size_t j = 0;
    while (j < n && x[j] + 1 > m.ub[j] + 1e-9) {
      x[j] = m.lb[j];
      ++j;
    }
    if (j == n) break;
    x[j] += 1;
  }
  return best;
}

// Environment with a problem and the services the checks use.
class PairFixture : public presolve_test::EnvFixture {
 protected:
  // The MIP presolve state of m, with row integer counts and activities.
  PresolveState *state(const Model &m) {
    if (lp != nullptr) ZLVfreeprob(env, &lp);
    int s = 0;
    lp = ZLVcreateprob(env, &s, "p");
    EXPECT_EQ(presolve_test::load(env, lp, m), 0);
    EXPECT_EQ(preutil_create_presolve(inner(), lp, nullptr, 2, 0, 0), 0);
    PresolveState *ps = lp->presolve;
    if (ps != nullptr) {
      EXPECT_EQ(preutil_compact_rows(inner(), ps), 0);
    }
    return ps;
  }

  // The live part of the state as a model; at[j] is the model column of
  // state column j (-1 when removed). Empty rows that are violated make
  // *empty_violated true.
  static Model reduced(const PresolveState *ps, std::vector<int> *at, bool *empty_violated) {
    Model r;
    at->assign(size_t(ps->ncols), -1);
    *empty_violated = false;
    for (int32_t j = 0; j < ps->ncols; ++j) {
      if (ps->col_count0[j] < 0) continue;
      (*at)[size_t(j)] = int(r.lb.size());
      r.lb.push_back(ps->lb[j]);
      r.ub.push_back(ps->ub[j]);
      r.obj.push_back(ps->obj[j]);
      r.ctype.push_back(ps->ctype != nullptr ? ps->ctype[j] : 'C');
    }
    for (int32_t i = 0; i < ps->nrows; ++i) {
      if (ps->row_count[i] < 0) continue;
      std::vector<double> row(r.lb.size(), 0.0);
      int live = 0;
      for (int64_t k = ps->row_start[i]; k < ps->row_end[i]; ++k) {
        const int32_t c = ps->row_colidx[k];
        if (ps->col_count0[c] > 0) {
          row[size_t((*at)[size_t(c)])] += ps->row_value[k];
          ++live;
        }
      }
      if (live == 0) {
        const double b = ps->rhs[i], tol = 1e-6;
        const char s = ps->sense[i];
        if ((s == 'L' && b < -tol) || (s == 'G' && b > tol) || (s == 'E' && std::fabs(b) > tol))
          *empty_violated = true;
        continue;
      }
      r.rows.push_back(row);
      r.sense.push_back(ps->sense[i]);
      r.rhs.push_back(ps->rhs[i]);
    }
    return r;
  }

  // MIP optimum of m without presolve and its point; NAN when not optimal.
  double solve(const Model &m, std::vector<double> *x) {
    x->assign(m.lb.size(), 0.0);
    if (m.lb.empty()) {
      for (size_t i = 0; i < m.rows.size(); ++i) {
        const double b = m.rhs[i];
        if ((m.sense[i] == 'L' && b < 0) || (m.sense[i] == 'G' && b > 0) ||
            (m.sense[i] == 'E' && b != 0))
          return NAN;
      }
      return 0.0;
    }
    int s = 0;
    ZLVLP *q = ZLVcreateprob(env, &s, "reduced");
    EXPECT_EQ(presolve_test::load(env, q, m), 0);
    EXPECT_EQ(ZLVsetintparam(env, ZLV_PARAM_PREIND, 0), 0);
    EXPECT_EQ(ZLVmipopt(env, q), 0);
    EXPECT_EQ(ZLVsetintparam(env, ZLV_PARAM_PREIND, 1), 0);
    const int stat = ZLVgetstat(env, q);
    double z = NAN;
    if (stat == 101 || stat == 102) {
      ZLVgetobjval(env, q, &z);
      ZLVgetx(env, q, x->data(), 0, int(m.lb.size()) - 1);
    }
    ZLVfreeprob(env, &q);
    return z;
  }

  // Values of every state column from the values of the live ones:
  // columns fixed at a bound of the loaded problem take it, the auxiliary
  // records are replayed newest first.
  static std::vector<double> postsolve(const PresolveState *ps, const std::vector<int> &at,
                                       const std::vector<double> &xr) {
    std::vector<double> x(size_t(ps->ncols), 0.0);
    for (int32_t j = 0; j < ps->ncols; ++j) {
      if (at[size_t(j)] >= 0) x[size_t(j)] = xr[size_t(at[size_t(j)])];
      else if (ps->col_code[j] == -1) x[size_t(j)] = ps->orig_lb[j];
      else if (ps->col_code[j] == -2) x[size_t(j)] = ps->orig_ub[j];
    }
    for (const AuxReductionRecord *r = ps->aux_reduction_top; r != nullptr; r = r->next) {
      double v = r->value;
      for (int32_t k = 0; k < r->count; ++k) v += r->values[k] * x[size_t(r->indices[k])];
      x[size_t(r->column)] = v;
    }
    return x;
  }

  // Runs pass on the state of m and checks that the optimum is kept and
  // that the reduced optimum maps back to a point of the original with
  // that objective. Returns the pass's status.
  int check_kept(const Model &m, const std::function<int(PresolveState *)> &pass) {
    const double want = enumerate(m);
    PresolveState *ps = state(m);
    if (ps == nullptr) return -1;
    const int status = pass(ps);
    if (status == 1117) {
      EXPECT_TRUE(std::isnan(want)) << "feasible model proven infeasible";
      return status;
    }
    EXPECT_EQ(status, 0);
    EXPECT_EQ(ps->reduction_top, nullptr);
    std::vector<int> at;
    bool violated = false;
    const Model r = reduced(ps, &at, &violated);
    if (violated) {
      EXPECT_TRUE(std::isnan(want)) << "feasible model left with a violated empty row";
      return status;
    }
    std::vector<double> xr;
    const double got = solve(r, &xr);
    if (std::isnan(want)) {
      EXPECT_TRUE(std::isnan(got)) << "infeasible model became feasible";
      return status;
    }
    EXPECT_NEAR(got + ps->obj_offset, want, 1e-6);
    if (std::isnan(got)) return status;
    std::vector<double> x = postsolve(ps, at, xr);
    x.resize(m.lb.size());
    EXPECT_TRUE(feasible(m, x, 1e-6)) << "postsolved optimum infeasible";
    EXPECT_NEAR(objective(m, x), want, 1e-6);
    return status;
  }
};

// Live entries of row i of the state as (column, value) pairs.
inline std::vector<std::pair<int32_t, double>> row_of(const PresolveState *ps, int32_t i) {
  std::vector<std::pair<int32_t, double>> e;
  if (ps->row_count[i] <= 0) return e;
  for (int64_t k = ps->row_start[i]; k < ps->row_end[i]; ++k)
    if (ps->col_count0[ps->row_colidx[k]] > 0) e.push_back({ps->row_colidx[k], ps->row_value[k]});
  return e;
}

}  // namespace pair_check
