// A netlib model solved through the exports by the LP, primal and dual
// optimisers: status, objective, values, duals, slacks, reduced costs,
// basis and iteration count are read back through the queries and checked
// against the model as read from the file (primal and dual feasibility,
// complementary slackness, objective = c x), and the optimal basis handed
// to a fresh copy of the model through ZLVcopybase solves again without an
// iteration.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "support/support.h"
#include "zelvo.h"

namespace framecheck {

// The known optimum of a model from the data folder's table.
inline double optimum(const std::string &model) {
  std::ifstream in(zelvo_test::data_path("netlib/optimal.tsv"));
  std::string name;
  double value = 0.0;
  std::getline(in, name);  // header
  while (in >> name >> value)
    if (name == model) return value;
  return NAN;
}

// The model as the user sees it, column-wise.
struct UserModel {
  int m = 0, n = 0, objsen = 1;
  double offset = 0.0;
  std::vector<double> obj, lb, ub, rhs, rng;
  std::vector<char> sense;
  std::vector<ZLVNNZ> beg;
  std::vector<int> ind;
  std::vector<double> val;

  void read(ZLVENVptr env, ZLVLPptr lp) {
    m = ZLVgetnumrows(env, lp);
    n = ZLVgetnumcols(env, lp);
    objsen = ZLVgetobjsen(env, lp);
    obj.resize(size_t(n));
    lb.resize(size_t(n));
    ub.resize(size_t(n));
    rhs.resize(size_t(m));
    rng.resize(size_t(m));
    sense.resize(size_t(m));
    ASSERT_EQ(ZLVgetobj(env, lp, obj.data(), 0, n - 1), 0);
    ASSERT_EQ(ZLVgetlb(env, lp, lb.data(), 0, n - 1), 0);
    ASSERT_EQ(ZLVgetub(env, lp, ub.data(), 0, n - 1), 0);
    ASSERT_EQ(ZLVgetrhs(env, lp, rhs.data(), 0, m - 1), 0);
    ASSERT_EQ(ZLVgetsense(env, lp, sense.data(), 0, m - 1), 0);
    ASSERT_EQ(ZLVgetrngval(env, lp, rng.data(), 0, m - 1), 0);
    ASSERT_EQ(ZLVgetobjoffset(env, lp, &offset), 0);
    const ZLVNNZ nz = ZLVgetnumnz(env, lp);
    beg.resize(size_t(n) + 1);
    ind.resize(size_t(nz > 0 ? nz : 1));
    val.resize(size_t(nz > 0 ? nz : 1));
    ZLVNNZ got = 0, surplus = 0;
    ASSERT_EQ(ZLVgetcols(env, lp, &got, beg.data(), ind.data(), val.data(), nz, &surplus, 0, n - 1),
              0);
    ASSERT_EQ(got, nz);
    beg[size_t(n)] = nz;
  }
};

// Everything the queries answer about an optimal solution, checked on the
// user's model. Returns the iteration count.
inline long long expect_optimal(ZLVENVptr env, ZLVLPptr lp, const UserModel &u, double want) {
  const int m = u.m, n = u.n;
  const double sg = u.objsen;  // 1 minimise, -1 maximise
  EXPECT_EQ(ZLVgetstat(env, lp), 1);
  double obj = 0.0;
  EXPECT_EQ(ZLVgetobjval(env, lp, &obj), 0);
  EXPECT_NEAR(obj, want, 1e-6 * std::fmax(1.0, std::fabs(want)));
  std::vector<double> x(static_cast<size_t>(n)), dj(x), pi(static_cast<size_t>(m)), slack(pi);
  std::vector<int> cstat(static_cast<size_t>(n)), rstat(static_cast<size_t>(m));
  EXPECT_EQ(ZLVgetx(env, lp, x.data(), 0, n - 1), 0);
  EXPECT_EQ(ZLVgetdj(env, lp, dj.data(), 0, n - 1), 0);
  EXPECT_EQ(ZLVgetpi(env, lp, pi.data(), 0, m - 1), 0);
  EXPECT_EQ(ZLVgetslack(env, lp, slack.data(), 0, m - 1), 0);
  EXPECT_EQ(ZLVgetbase(env, lp, cstat.data(), rstat.data()), 0);
  const long long iters = ZLVgetitcnt(env, lp);
  EXPECT_GE(iters, 0);
  // The whole solution at once and the solution kind agree with the single
  // queries; row activities agree with the slacks.
  {
    int lpstat = 0, method = 0, soltype = 0, pfeas = 0, dfeas = 0;
    double objall = 0.0;
    std::vector<double> xa(x.size()), pia(pi.size()), sa(slack.size()), da(dj.size()), ax(pi.size());
    EXPECT_EQ(ZLVsolution(env, lp, &lpstat, &objall, xa.data(), pia.data(), sa.data(), da.data()), 0);
    EXPECT_EQ(lpstat, 1);
    EXPECT_EQ(objall, obj);
    EXPECT_EQ(xa, x);
    EXPECT_EQ(pia, pi);
    EXPECT_EQ(sa, slack);
    EXPECT_EQ(da, dj);
    EXPECT_EQ(ZLVsolninfo(env, lp, &method, &soltype, &pfeas, &dfeas), 0);
    EXPECT_EQ(method, ZLVgetmethod(env, lp));
    EXPECT_TRUE(method == 1 || method == 2) << method;
    EXPECT_EQ(pfeas, 1);
    EXPECT_EQ(dfeas, 1);
    EXPECT_EQ(ZLVgetax(env, lp, ax.data(), 0, m - 1), 0);
    for (int i = 0; i < m; ++i) {
      const double b = u.rhs[size_t(i)], s = slack[size_t(i)];
      EXPECT_NEAR(ax[size_t(i)], u.sense[size_t(i)] == 'R' ? b + s : b - s, 1e-9 * (1.0 + std::fabs(b) + std::fabs(s)))
          << "row " << i;
    }
  }

  // Row activities and the sizes that scale each row's and column's
  // tolerance.
  std::vector<double> ax(size_t(m), 0.0), axmag(size_t(m), 0.0), atpi(size_t(n), 0.0),
      atmag(size_t(n), 0.0);
  for (int j = 0; j < n; ++j)
    for (ZLVNNZ k = u.beg[size_t(j)]; k < u.beg[size_t(j) + 1]; ++k) {
      const int i = u.ind[size_t(k)];
      const double a = u.val[size_t(k)];
      ax[size_t(i)] += a * x[size_t(j)];
      axmag[size_t(i)] += std::fabs(a * x[size_t(j)]);
      atpi[size_t(j)] += a * pi[size_t(i)];
      atmag[size_t(j)] += std::fabs(a * pi[size_t(i)]);
    }
  constexpr double kFeas = 1e-6, kOpt = 1e-6;
  int bad_primal = 0, bad_dual = 0, bad_compl = 0, bad_consistent = 0;
  // First offender of each kind: column j, or row i as -i-1.
  int first_primal = 0, first_dual = 0, first_compl = 0, first_consistent = 0;
  auto count = [](int &bad, int &first, int who) {
    if (bad++ == 0) first = who;
  };
  double cx = u.offset;
  int basic = 0;
  for (int j = 0; j < n; ++j) {
    const double xj = x[size_t(j)], l = u.lb[size_t(j)], h = u.ub[size_t(j)], d = dj[size_t(j)];
    cx += u.obj[size_t(j)] * xj;
    const double ptol = kFeas * (1.0 + std::fabs(xj));
    const double dtol = kOpt * (1.0 + std::fabs(u.obj[size_t(j)]) + atmag[size_t(j)]);
    if (xj < l - ptol || xj > h + ptol) count(bad_primal, first_primal, j);
    // Reduced costs belong to the duals.
    const double dj_want = u.obj[size_t(j)] - atpi[size_t(j)];
    if (std::fabs(d - dj_want) > 1e-7 * (1.0 + std::fabs(u.obj[size_t(j)]) + atmag[size_t(j)])) {
      if (bad_consistent == 0)
        ADD_FAILURE() << "column " << j << ": reduced cost " << d << ", c - A^T pi " << dj_want
                      << ", status " << cstat[size_t(j)] << ", bounds [" << l << ", " << h
                      << "], value " << xj;
      count(bad_consistent, first_consistent, j);
    }
    const bool at_l = l > -1e20 && std::fabs(xj - l) <= ptol;
    const bool at_u = h < 1e20 && std::fabs(xj - h) <= ptol;
    // Improving directions are blocked by an active bound.
    if ((sg * d < -dtol && !at_u) || (sg * d > dtol && !at_l)) count(bad_dual, first_dual, j);
    switch (cstat[size_t(j)]) {
      case 1:
        ++basic;
        if (std::fabs(d) > dtol) count(bad_compl, first_compl, j);
        break;
      case 0:
        if (!at_l) count(bad_compl, first_compl, j);
        break;
      case 2:
        if (!at_u) count(bad_compl, first_compl, j);
        break;
      default:
        break;
    }
  }
  for (int i = 0; i < m; ++i) {
    const double s = slack[size_t(i)], p = pi[size_t(i)];
    const double ptol = kFeas * (1.0 + std::fabs(u.rhs[size_t(i)]) + axmag[size_t(i)]);
    const double dtol = kOpt * (1.0 + std::fabs(p));
    // A ranged row's slack is its range column's value: activity - rhs.
    const double slack_want = u.sense[size_t(i)] == 'R' ? ax[size_t(i)] - u.rhs[size_t(i)]
                                                        : u.rhs[size_t(i)] - ax[size_t(i)];
    // An equality row has no slack column: its slack reads 0, and b - A x
    // is its residual, held to the feasibility tolerance of the scaled solve.
    const double ctol = u.sense[size_t(i)] == 'E' ? ptol : 1e-9 * (1.0 + std::fabs(u.rhs[size_t(i)]) + axmag[size_t(i)]);
    if (std::fabs(s - slack_want) > ctol) {
      if (bad_consistent == 0)
        ADD_FAILURE() << "row " << i << ": slack " << s << ", b - A x " << slack_want << ", sense " << u.sense[size_t(i)] << ", range " << u.rng[size_t(i)]
                      << ", status " << rstat[size_t(i)];
      count(bad_consistent, first_consistent, -i - 1);
    }
    // Row activity range [lo, hi] and which ends are active.
    double lo = -1e30, hi = 1e30;
    const double b = u.rhs[size_t(i)], r = u.rng[size_t(i)];
    switch (u.sense[size_t(i)]) {
      case 'L': hi = b; break;
      case 'G': lo = b; break;
      case 'E': lo = hi = b; break;
      case 'R': lo = r >= 0 ? b : b + r; hi = r >= 0 ? b + r : b; break;
    }
    const double a = ax[size_t(i)];
    if (a < lo - ptol || a > hi + ptol) count(bad_primal, first_primal, -i - 1);
    const bool at_lo = lo > -1e30 && std::fabs(a - lo) <= ptol;
    const bool at_hi = hi < 1e30 && std::fabs(a - hi) <= ptol;
    // A positive dual (minimising) pushes the row up: it must sit at its
    // lower end; a negative one at its upper end.
    if ((sg * p > dtol && !at_lo) || (sg * p < -dtol && !at_hi)) count(bad_dual, first_dual, -i - 1);
    if (rstat[size_t(i)] == 1) ++basic;
  }
  EXPECT_EQ(bad_primal, 0) << "primal infeasibilities, first " << first_primal;
  EXPECT_EQ(bad_dual, 0) << "dual infeasibilities or complementarity violations, first "
                         << first_dual;
  EXPECT_EQ(bad_compl, 0) << "basis statuses that disagree with the values, first " << first_compl;
  EXPECT_EQ(bad_consistent, 0) << "slacks or reduced costs inconsistent with x and pi, first "
                               << first_consistent;
  EXPECT_EQ(basic, m) << "basic variables";
  // The basis header names exactly the basic variables, structural ones
  // with their values.
  std::vector<int> head(static_cast<size_t>(m));
  std::vector<double> hval(static_cast<size_t>(m));
  EXPECT_EQ(ZLVgetbhead(env, lp, head.data(), hval.data()), 0);
  int head_bad = 0;
  std::vector<char> seen(size_t(n + m), 0);
  for (int k = 0; k < m; ++k) {
    const int h = head[size_t(k)];
    const bool ok = h >= 0 ? h < n && cstat[size_t(h)] == 1 : -h - 1 < m && rstat[size_t(-h - 1)] == 1;
    const size_t slot = h >= 0 ? size_t(h) : size_t(n - h - 1);
    if (!ok || seen[slot]++ != 0 ||
        (h >= 0 && std::fabs(hval[size_t(k)] - x[size_t(h)]) > 1e-9 * (1.0 + std::fabs(x[size_t(h)]))))
      ++head_bad;
  }
  EXPECT_EQ(head_bad, 0) << "basis header entries that disagree with the statuses or values";
  EXPECT_NEAR(cx, obj, 1e-6 * std::fmax(1.0, std::fabs(obj)));
  return iters;
}

struct Optimiser {
  const char *name;
  int (*run)(ZLVCENVptr, ZLVLPptr);
};

inline const Optimiser kOptimisers[] = {
    {"ZLVlpopt", ZLVlpopt}, {"ZLVprimopt", ZLVprimopt}, {"ZLVdualopt", ZLVdualopt}};

// Environment and problems freed on every path out of a test.
struct Env {
  ZLVENVptr env = nullptr;
  Env() {
    int st = 0;
    env = ZLVopenZELVO(&st);
  }
  ~Env() { ZLVcloseZELVO(&env); }
};

struct Problem {
  ZLVENVptr env;
  ZLVLPptr lp = nullptr;
  Problem(ZLVENVptr e, const std::string &model, const std::string &path) : env(e) {
    int st = 0;
    lp = ZLVcreateprob(env, &st, model.c_str());
    if (lp != nullptr && ZLVreadcopyprob(env, lp, path.c_str(), nullptr) != 0) ZLVfreeprob(env, &lp);
  }
  ~Problem() { ZLVfreeprob(env, &lp); }
};

// The model through each optimiser, then a warm start from its optimal
// basis on a fresh copy.
inline void solve_and_check(const std::string &model) {
  const double want = optimum(model);
  ASSERT_FALSE(std::isnan(want)) << model;
  const std::string path = zelvo_test::data_path("netlib/" + model + ".mps.gz");
  Env e;
  ASSERT_NE(e.env, nullptr);
  ZLVsetintparam(e.env, ZLV_PARAM_SIMDISPLAY, 0);
  for (const Optimiser &o : kOptimisers) {
    SCOPED_TRACE(std::string(model) + " " + o.name);
    UserModel u;
    std::vector<int> cstat, rstat;
    {
      Problem p(e.env, model, path);
      ASSERT_NE(p.lp, nullptr);
      u.read(e.env, p.lp);
      ASSERT_EQ(o.run(e.env, p.lp), 0);
      expect_optimal(e.env, p.lp, u, want);
      cstat.resize(size_t(u.n));
      rstat.resize(size_t(u.m));
      ASSERT_EQ(ZLVgetbase(e.env, p.lp, cstat.data(), rstat.data()), 0);
    }
    SCOPED_TRACE("warm start");
    Problem warm(e.env, model, path);
    ASSERT_NE(warm.lp, nullptr);
    ASSERT_EQ(ZLVcopybase(e.env, warm.lp, cstat.data(), rstat.data()), 0);
    ASSERT_EQ(o.run(e.env, warm.lp), 0);
    EXPECT_EQ(expect_optimal(e.env, warm.lp, u, want), 0);
  }
}

}  // namespace framecheck
