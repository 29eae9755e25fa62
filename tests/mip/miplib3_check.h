// End-to-end check of ZLVmipopt on a MIPLIB 3 model through the public
// interface only: the model is read, solved with default parameters and a
// deterministic time limit, and the outcome is judged against the known
// optimum and against the model data read back through the queries.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "support/support.h"
#include "zelvo.h"

namespace miplib3 {

// What one run produced, for comparisons between runs.
struct Outcome {
  int rc = -1, stat = 0, nodes = 0, left = 0;
  double obj = NAN, bound = NAN, ticks = 0;
  std::vector<double> x;
  std::string log;  // the results channel of the run
};

inline void collect_text(void *handle, const char *text) { *static_cast<std::string *>(handle) += text; }

// Largest violation of bounds, rows and integrality of x on the model held
// by lp, measured from the model data alone. Row violations are relative to
// max(1, |rhs|) so that rows with large coefficients are judged fairly.
struct Violation {
  double bound = 0, row = 0, integrality = 0, objective_error = 0;
  int worst_row = -1, worst_col = -1;
};

inline Violation measure(ZLVENVptr env, ZLVLPptr lp, const std::vector<double> &x, double objval) {
  Violation v;
  const int n = ZLVgetnumcols(env, lp), m = ZLVgetnumrows(env, lp);
  const size_t N = size_t(n), M = size_t(m);
  std::vector<double> lb(N), ub(N), c(N), rhs(M), rng(M);
  std::vector<char> ctype(N), sense(M);
  EXPECT_EQ(ZLVgetlb(env, lp, lb.data(), 0, n - 1), 0);
  EXPECT_EQ(ZLVgetub(env, lp, ub.data(), 0, n - 1), 0);
  EXPECT_EQ(ZLVgetobj(env, lp, c.data(), 0, n - 1), 0);
  EXPECT_EQ(ZLVgetctype(env, lp, ctype.data(), 0, n - 1), 0);
  if (m > 0) {
    EXPECT_EQ(ZLVgetrhs(env, lp, rhs.data(), 0, m - 1), 0);
    EXPECT_EQ(ZLVgetsense(env, lp, sense.data(), 0, m - 1), 0);
    EXPECT_EQ(ZLVgetrngval(env, lp, rng.data(), 0, m - 1), 0);
  }
  const int nz = ZLVgetnumnz(env, lp);
  std::vector<ZLVNNZ> beg(M + 1);
  std::vector<int> ind(size_t(std::max(nz, 1)));
  std::vector<double> val(size_t(std::max(nz, 1)));
  ZLVNNZ got = 0, surplus = 0;
  if (m > 0) {
    EXPECT_EQ(ZLVgetrows(env, lp, &got, beg.data(), ind.data(), val.data(), nz, &surplus, 0, m - 1), 0);
    EXPECT_EQ(got, nz);
  }
  beg[M] = got;
  double offset = 0;
  EXPECT_EQ(ZLVgetobjoffset(env, lp, &offset), 0);
  double z = offset;
  for (size_t j = 0; j < N; ++j) {
    z += c[j] * x[j];
    const double b = std::max(lb[j] - x[j], x[j] - ub[j]);
    if (b > v.bound) {
      v.bound = b;
      v.worst_col = int(j);
    }
    if (ctype[j] == 'B' || ctype[j] == 'I') {
      const double f = std::fabs(x[j] - std::round(x[j]));
      if (f > v.integrality) {
        v.integrality = f;
        v.worst_col = int(j);
      }
    }
  }
  for (size_t i = 0; i < M; ++i) {
    double a = 0;
    for (ZLVNNZ k = beg[i]; k < beg[i + 1]; ++k) a += val[size_t(k)] * x[size_t(ind[size_t(k)])];
    double lo = -INFINITY, hi = INFINITY;
    switch (sense[i]) {
      case 'L': hi = rhs[i]; break;
      case 'G': lo = rhs[i]; break;
      case 'E': lo = hi = rhs[i]; break;
      default:  // ranged: rhs to rhs + range
        lo = std::min(rhs[i], rhs[i] + rng[i]);
        hi = std::max(rhs[i], rhs[i] + rng[i]);
    }
    const double r = std::max(lo - a, a - hi) / std::max(1.0, std::fabs(rhs[i]));
    if (r > v.row) {
      v.row = r;
      v.worst_row = int(i);
    }
  }
  v.objective_error = std::fabs(z - objval) / std::max(1.0, std::fabs(objval));
  return v;
}

// Reads the model, solves it with the given limit in ticks (and thread
// settings when threads > 0; both gap tolerances set to gap when it is not
// negative; the integer parameters given set before the solve) and checks
// the outcome against the optimum.
inline Outcome solve_and_check(const std::string &name, double dettilim, int threads = 0, double gap = -1,
                               const std::vector<std::pair<int, int>> &intparams = {}) {
  SCOPED_TRACE(name);
  Outcome out;
  const double optimum = zelvo_test::known_optimum("miplib3", name);
  EXPECT_FALSE(std::isnan(optimum)) << "no known optimum";
  int st = 0;
  ZLVENVptr env = ZLVopenZELVO(&st);
  EXPECT_NE(env, nullptr);
  if (env == nullptr) return out;
  ZLVsetintparam(env, ZLV_PARAM_SCRIND, 0);
  ZLVCHANNELptr results = nullptr, warning = nullptr, error = nullptr, log = nullptr;
  EXPECT_EQ(ZLVgetchannels(env, &results, &warning, &error, &log), 0);
  EXPECT_EQ(ZLVaddfuncdest(env, results, &out.log, collect_text), 0);
  EXPECT_EQ(ZLVsetdblparam(env, ZLV_PARAM_DETTILIM, dettilim), 0);
  if (threads > 0) {
    EXPECT_EQ(ZLVsetintparam(env, ZLV_PARAM_THREADS, threads), 0);
    EXPECT_EQ(ZLVsetintparam(env, ZLV_PARAM_PARALLELMODE, 1), 0);
  }
  for (const auto &p : intparams) EXPECT_EQ(ZLVsetintparam(env, p.first, p.second), 0);
  if (gap >= 0) {
    EXPECT_EQ(ZLVsetdblparam(env, ZLV_PARAM_EPGAP, gap), 0);
    EXPECT_EQ(ZLVsetdblparam(env, ZLV_PARAM_EPAGAP, gap), 0);
  }
  ZLVLPptr lp = ZLVcreateprob(env, &st, name.c_str());
  const std::string src = zelvo_test::data_path("miplib3/" + name + ".mps.gz");
  EXPECT_EQ(ZLVreadcopyprob(env, lp, src.c_str(), nullptr), 0);
  double epgap = 0, epagap = 0;
  ZLVgetdblparam(env, ZLV_PARAM_EPGAP, &epgap);
  ZLVgetdblparam(env, ZLV_PARAM_EPAGAP, &epagap);

  double t0 = 0, t1 = 0;
  ZLVgetdettime(env, &t0);
  out.rc = ZLVmipopt(env, lp);
  ZLVgetdettime(env, &t1);
  out.ticks = t1 - t0;
  out.stat = ZLVgetstat(env, lp);
  out.nodes = ZLVgetnodecnt(env, lp);
  out.left = ZLVgetnodeleftcnt(env, lp);
  const double sense = ZLVgetobjsen(env, lp);
  const bool has_bound = ZLVgetbestobjval(env, lp, &out.bound) == 0;
  const bool has_incumbent = ZLVgetobjval(env, lp, &out.obj) == 0;
  // Slack for the digits optimal.tsv gives (rgn's 82.1999 is 82.19999...)
  // and the LP tolerances in a bound.
  const double slack = 1e-5 * std::max(1.0, std::fabs(optimum));

  EXPECT_EQ(out.rc, 0) << "status " << out.stat;
  const bool optimal = out.stat == 101 || out.stat == 102;
  const bool limit = out.stat == 131 || out.stat == 132;
  EXPECT_TRUE(optimal || limit) << "status " << out.stat;
  EXPECT_TRUE(has_bound) << "status " << out.stat;
  if (has_bound) {
    EXPECT_LE(sense * out.bound, sense * optimum + slack) << "best bound past the optimum";
  }
  if (optimal) {
    EXPECT_TRUE(has_incumbent);
    const double tol = std::max(epagap, epgap * std::fabs(out.obj)) + slack;
    EXPECT_NEAR(out.obj, optimum, tol) << "wrong optimal objective";
    // The optimal status is earned by the bound: the gap is closed to the
    // tolerances.
    if (has_bound && has_incumbent) {
      EXPECT_LE(sense * (out.obj - out.bound), std::max(epagap, epgap * std::fabs(out.obj)) + 1e-9 * std::fabs(out.obj))
          << "optimal status with the gap open: objective " << out.obj << ", bound " << out.bound;
    }
    if (out.stat == 101) {
      EXPECT_EQ(out.left, 0) << "open nodes left at a proven optimum";
    }
  }
  if (out.stat == 132) {
    EXPECT_FALSE(has_incumbent);
  }
  if (out.stat == 131) {
    EXPECT_TRUE(has_incumbent);
  }
  if (has_incumbent) {
    EXPECT_GE(sense * out.obj, sense * optimum - slack) << "incumbent better than the optimum";
  }
  if (has_incumbent) {
    const int n = ZLVgetnumcols(env, lp);
    out.x.assign(size_t(n), 0.0);
    EXPECT_EQ(ZLVgetx(env, lp, out.x.data(), 0, n - 1), 0);
    const Violation v = measure(env, lp, out.x, out.obj);
    EXPECT_LE(v.bound, 1e-6) << "column " << v.worst_col;
    EXPECT_LE(v.integrality, 1e-6) << "column " << v.worst_col;
    EXPECT_LE(v.row, 1e-6) << "row " << v.worst_row;
    EXPECT_LE(v.objective_error, 1e-6) << "objective of x differs from ZLVgetobjval";
  }
  ZLVdelfuncdest(env, results, &out.log, collect_text);
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
  return out;
}

// A root-only run (node limit 0, 2000 ticks) of a model with the integer
// parameters given set first: the best bound, ZLVgetnumcuts of each cut
// type asked for (-1 where the query fails), the results channel and, when
// lp_bound is not null, the objective of the LP relaxation solved after.
struct RootRun {
  double bound = 0;
  std::vector<int> cuts;
  std::string log;
};

inline RootRun root_run(const std::string &name, const std::vector<std::pair<int, int>> &intparams,
                        const std::vector<int> &cut_types, double *lp_bound = nullptr) {
  RootRun out;
  out.cuts.assign(cut_types.size(), -1);
  int st = 0;
  ZLVENVptr env = ZLVopenZELVO(&st);
  EXPECT_NE(env, nullptr);
  if (env == nullptr) return out;
  ZLVsetintparam(env, ZLV_PARAM_SCRIND, 0);
  ZLVCHANNELptr results = nullptr, warning = nullptr, error = nullptr, log = nullptr;
  EXPECT_EQ(ZLVgetchannels(env, &results, &warning, &error, &log), 0);
  EXPECT_EQ(ZLVaddfuncdest(env, results, &out.log, collect_text), 0);
  EXPECT_EQ(ZLVsetlongparam(env, ZLV_PARAM_NODELIM, 0), 0);
  for (const auto &p : intparams) EXPECT_EQ(ZLVsetintparam(env, p.first, p.second), 0);
  EXPECT_EQ(ZLVsetdblparam(env, ZLV_PARAM_DETTILIM, 2000), 0);
  ZLVLPptr lp = ZLVcreateprob(env, &st, name.c_str());
  EXPECT_EQ(ZLVreadcopyprob(env, lp, zelvo_test::data_path("miplib3/" + name + ".mps.gz").c_str(), nullptr), 0);
  EXPECT_EQ(ZLVmipopt(env, lp), 0);
  EXPECT_EQ(ZLVgetbestobjval(env, lp, &out.bound), 0);
  for (size_t k = 0; k < cut_types.size(); ++k) EXPECT_EQ(ZLVgetnumcuts(env, lp, cut_types[k], &out.cuts[k]), 0);
  if (lp_bound != nullptr) {
    EXPECT_EQ(ZLVchgprobtype(env, lp, 0), 0);
    EXPECT_EQ(ZLVlpopt(env, lp), 0);
    EXPECT_EQ(ZLVgetobjval(env, lp, lp_bound), 0);
  }
  ZLVdelfuncdest(env, results, &out.log, collect_text);
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
  return out;
}

// One model of the suite and its limit in ticks.
struct Case {
  const char *name;
  double dettilim;
};

inline void PrintTo(const Case &c, std::ostream *os) { *os << c.name << " at " << c.dettilim << " ticks"; }

inline std::string case_name(const ::testing::TestParamInfo<Case> &info) { return zelvo_test::test_name(info.param.name); }

}  // namespace miplib3
