// Shared QPs through the cone barrier, two ways.
//
// Padded: one harmless quadratic constraint x0^2 <= 1e8 is added, so that
// ZLVbaropt takes the cone barrier (presolve on and off): the constraint is
// inactive at the optimum. `values` has an indefinite Q; with a quadratic
// constraint the problem is a nonconvex QCP, which the barrier refuses with
// 5002.
//
// Cone models: a QP with a diagonal Q rewritten by hand as a problem in cone
// form (the epigraph of the quadratic part in a second-order cone), which the
// cone barrier solves as it is given.
//
// Either way a run ends at the model's known optimum (relative 1e-6,
// absolute for the models whose optimum is at 0) at a point that meets the
// rows, bounds and cones within 1e-6, or, on the models listed with the
// cause, with status 6 at a point that really falls short: it misses a row
// or bound by more than 1e-6 or its objective is off by more than 1e-6.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/support.h"
#include "zelvo.h"

namespace {

constexpr double kFeasTol = 1e-6;

// Largest violation of a linear row or a column bound by the solution's x,
// with the rows' activities computed from x (not from the slacks).
double max_violation(ZLVENV *env, ZLVLP *lp) {
  const int n = ZLVgetnumcols(env, lp), m = ZLVgetnumrows(env, lp);
  std::vector<double> x(static_cast<size_t>(n)), lb(x.size()), ub(x.size()), ax(static_cast<size_t>(m), 0.0);
  std::vector<double> rhs(ax.size()), rng(ax.size());
  std::vector<char> sense(ax.size());
  if (ZLVgetx(env, lp, x.data(), 0, n - 1) != 0 || ZLVgetlb(env, lp, lb.data(), 0, n - 1) != 0 ||
      ZLVgetub(env, lp, ub.data(), 0, n - 1) != 0)
    return INFINITY;
  double v = 0.0;
  for (size_t j = 0; j < x.size(); ++j) v = std::max({v, lb[j] - x[j], x[j] - ub[j]});
  if (m == 0) return v;
  if (ZLVgetrhs(env, lp, rhs.data(), 0, m - 1) != 0 || ZLVgetsense(env, lp, sense.data(), 0, m - 1) != 0 ||
      ZLVgetrngval(env, lp, rng.data(), 0, m - 1) != 0)
    return INFINITY;
  const ZLVNNZ nnz = ZLVgetnumnz(env, lp);
  std::vector<ZLVNNZ> beg(static_cast<size_t>(n) + 1);
  std::vector<int> ind(static_cast<size_t>(std::max<ZLVNNZ>(nnz, 1)));
  std::vector<double> val(ind.size());
  ZLVNNZ got = 0, surplus = 0;
  if (ZLVgetcols(env, lp, &got, beg.data(), ind.data(), val.data(), ZLVNNZ(ind.size()), &surplus, 0, n - 1) != 0)
    return INFINITY;
  beg[static_cast<size_t>(n)] = got;
  for (int j = 0; j < n; ++j)
    for (ZLVNNZ p = beg[static_cast<size_t>(j)]; p < beg[static_cast<size_t>(j) + 1]; ++p)
      ax[static_cast<size_t>(ind[static_cast<size_t>(p)])] += val[static_cast<size_t>(p)] * x[static_cast<size_t>(j)];
  for (size_t i = 0; i < ax.size(); ++i) {
    double lo = rhs[i], hi = rhs[i];
    if (sense[i] == 'L') lo = -INFINITY;
    if (sense[i] == 'G') hi = INFINITY;
    if (sense[i] == 'R') {
      lo = std::min(rhs[i], rhs[i] + rng[i]);
      hi = std::max(rhs[i], rhs[i] + rng[i]);
    }
    v = std::max({v, lo - ax[i], ax[i] - hi});
  }
  return v;
}

double objective_tolerance(const std::string &name, double z) {
  static const std::set<std::string> absolute = {"hs51", "s268", "tame"};
  return absolute.count(name) ? 1e-6 : 1e-6 * std::max(1.0, std::fabs(z));
}

// The duals of a solved lp against the problem's own data, each relative
// to the largest entry (at least 1) of the objective's gradient c + Qx:
// stationarity, the largest residual of gradient - A'pi - the quadratic
// constraints' dual vectors - dj over the columns; unbounded, the largest
// reduced cost or row dual pointing at an infinite bound or row end; and
// (relative to 1 + |objective|) the complementarity gap, the sum of |dj|
// times the distance to the bound it points at and |pi| times the distance
// to the row end it points at. Reduced costs and duals within 1e-6 of the
// scale count as 0. `has` is false when the solution holds no duals.
struct Kkt {
  bool has = false;
  double stationarity = INFINITY, unbounded = INFINITY, gap = INFINITY;
};

Kkt kkt_of(ZLVENV *env, ZLVLP *lp) {
  Kkt k;
  const int n = ZLVgetnumcols(env, lp), m = ZLVgetnumrows(env, lp);
  const size_t N = static_cast<size_t>(n), M = static_cast<size_t>(std::max(m, 1));
  std::vector<double> x(N), dj(N), g(N), lb(N), ub(N), pi(M), rhs(M), rng(M, 0.0), ax(M, 0.0);
  std::vector<char> sense(M);
  int stat = 0;
  double obj = 0;
  if (ZLVsolution(env, lp, &stat, &obj, x.data(), pi.data(), nullptr, dj.data()) != 0 ||
      ZLVgetobj(env, lp, g.data(), 0, n - 1) != 0 || ZLVgetlb(env, lp, lb.data(), 0, n - 1) != 0 ||
      ZLVgetub(env, lp, ub.data(), 0, n - 1) != 0)
    return k;
  if (m > 0 && (ZLVgetrhs(env, lp, rhs.data(), 0, m - 1) != 0 || ZLVgetsense(env, lp, sense.data(), 0, m - 1) != 0 ||
                ZLVgetrngval(env, lp, rng.data(), 0, m - 1) != 0))
    return k;
  ZLVNNZ nz = 0, surplus = 0;
  std::vector<ZLVNNZ> qbeg(N + 1);
  ZLVgetquad(env, lp, &nz, qbeg.data(), nullptr, nullptr, 0, &surplus, 0, n - 1);
  if (surplus < 0) {
    std::vector<int> qind(static_cast<size_t>(-surplus));
    std::vector<double> qval(qind.size());
    if (ZLVgetquad(env, lp, &nz, qbeg.data(), qind.data(), qval.data(), -surplus, &surplus, 0, n - 1) != 0) return k;
    qbeg[N] = nz;
    for (size_t j = 0; j < N; ++j)
      for (ZLVNNZ p = qbeg[j]; p < qbeg[j + 1]; ++p)
        g[static_cast<size_t>(qind[static_cast<size_t>(p)])] += qval[static_cast<size_t>(p)] * x[j];
  }
  double scale = 1.0;
  for (double v : g) scale = std::max(scale, std::fabs(v));
  std::vector<double> r(g);
  const ZLVNNZ nnz = ZLVgetnumnz(env, lp);
  std::vector<ZLVNNZ> beg(N + 1);
  std::vector<int> ind(static_cast<size_t>(std::max<ZLVNNZ>(nnz, 1)));
  std::vector<double> val(ind.size());
  ZLVNNZ got = 0;
  if (n > 0 && ZLVgetcols(env, lp, &got, beg.data(), ind.data(), val.data(), ZLVNNZ(ind.size()), &surplus, 0, n - 1) != 0)
    return k;
  beg[N] = got;
  for (size_t j = 0; j < N; ++j) {
    r[j] -= dj[j];
    for (ZLVNNZ p = beg[j]; p < beg[j + 1]; ++p) {
      const size_t i = static_cast<size_t>(ind[static_cast<size_t>(p)]);
      r[j] -= pi[i] * val[static_cast<size_t>(p)];
      ax[i] += val[static_cast<size_t>(p)] * x[j];
    }
  }
  for (int q = 0; q < ZLVgetnumqconstrs(env, lp); ++q) {
    int cnt = 0, left = 0;
    std::vector<int> qi(N);
    std::vector<double> qv(N);
    if (ZLVgetqconstrdslack(env, lp, q, &cnt, qi.data(), qv.data(), n, &left) != 0) return k;
    for (int t = 0; t < cnt; ++t) r[static_cast<size_t>(qi[static_cast<size_t>(t)])] -= qv[static_cast<size_t>(t)];
  }
  const double sen = ZLVgetobjsen(env, lp) < 0 ? -1.0 : 1.0, tiny = 1e-6 * scale;
  k.has = true;
  k.stationarity = k.unbounded = k.gap = 0.0;
  for (double v : r) k.stationarity = std::max(k.stationarity, std::fabs(v) / scale);
  // One bound or row end: the distance to it, or |d| as unbounded.
  auto point = [&](double d, double dist) {
    if (std::fabs(d) <= tiny) return;
    if (dist >= 1e19) k.unbounded = std::max(k.unbounded, std::fabs(d) / scale);
    else k.gap += std::fabs(d) * std::max(dist, 0.0);
  };
  for (size_t j = 0; j < N; ++j) {
    const double d = dj[j] * sen;
    point(d, d > 0 ? (lb[j] <= -1e20 ? 1e20 : x[j] - lb[j]) : (ub[j] >= 1e20 ? 1e20 : ub[j] - x[j]));
  }
  for (size_t i = 0; i < static_cast<size_t>(m); ++i) {
    double lo = rhs[i], hi = rhs[i];
    if (sense[i] == 'L') lo = -1e20;
    if (sense[i] == 'G') hi = 1e20;
    if (sense[i] == 'R') {
      lo = std::min(rhs[i], rhs[i] + rng[i]);
      hi = std::max(rhs[i], rhs[i] + rng[i]);
    }
    const double p = pi[i] * sen;
    point(p, p > 0 ? (lo <= -1e20 ? 1e20 : ax[i] - lo) : (hi >= 1e20 ? 1e20 : hi - ax[i]));
  }
  k.gap /= 1.0 + std::fabs(obj);
  return k;
}

// The duals of an optimal run that stores duals meet the conditions of
// optimality. Before the objective's fixed columns turned the duals off,
// qbore3d, qforplan and qpcstair stored reduced costs without their share
// of Qx (qbore3d's column 66: 88.07 against 269.2 by its gradient).
void expect_kkt(ZLVENV *env, ZLVLP *lp) {
  if (ZLVgetstat(env, lp) != ZLV_STAT_OPTIMAL) return;
  const Kkt k = kkt_of(env, lp);
  if (!k.has) return;
  EXPECT_LE(k.stationarity, 1e-3);
  EXPECT_LE(k.unbounded, 1e-4);
  EXPECT_LE(k.gap, 1e-5);
}

// The verdict of a run on a model whose optimum is z, with `viol` the
// largest violation of its point: an optimum is at z and meets the model;
// a status 6, allowed where `may_end_short`, has a point that falls short.
void expect_honest_verdict(ZLVENV *env, ZLVLP *lp, const std::string &name, double z, double viol,
                           bool may_end_short) {
  const int stat = ZLVgetstat(env, lp);
  double obj = NAN;
  ASSERT_EQ(ZLVgetobjval(env, lp, &obj), 0) << "status " << stat << " without a solution";
  const double tol = objective_tolerance(name, z);
  const std::string seen = "status " + std::to_string(stat) + ", objective " + std::to_string(obj) +
                           ", violation " + std::to_string(viol) + ", iterations " +
                           std::to_string(ZLVgetbaritcnt(env, lp));
  if (stat == ZLV_STAT_OPTIMAL) {
    EXPECT_LE(viol, kFeasTol) << "optimal off the model: " << seen;
    EXPECT_NEAR(obj, z, tol) << "optimal off the optimum: " << seen;
    return;
  }
  ASSERT_TRUE(may_end_short) << seen;
  ASSERT_EQ(stat, ZLV_STAT_NON_OPTIMAL) << seen;
  EXPECT_TRUE(viol > kFeasTol || std::fabs(obj - z) > tol) << "a point within tolerance called non-optimal: " << seen;
}

// Models left out: cvxqp1_l's cone form factors at about 1e11 operations an
// iteration, minutes for a run (the QP barrier and the QP simplex take it).
const std::set<std::string> &too_slow() {
  static const std::set<std::string> s = {"cvxqp1_l"};
  return s;
}

struct PaddedCase {
  std::string model;
  bool presolve = true;
};

std::vector<PaddedCase> padded_cases() {
  std::vector<PaddedCase> v;
  for (const bool presolve : {true, false})
    for (const auto &e : zelvo_test::known_optima("qp"))
      if (too_slow().count(e.first) == 0) v.push_back({e.first, presolve});
  return v;
}

// Padded models whose cone barrier run ends short with status 6, by
// presolve setting, with the cause found.
//   liswet10, yao: the cone form's solution has a large norm, so tau ends
//     near 1e-5 to 1e-7 and the residuals of x / tau stall at 3e-6 while
//     the homogeneous point's measures pass; the refined run stops when
//     they no longer fall. Their second-difference rows make the optimum
//     that sensitive: rows relaxed by 2e-7 give liswet10 a QP optimum of
//     25.0 (49.49 exact) and yao, relaxed by 1e-7, 182.9 (197.7), so no
//     point within the row tolerance but far below it gives the optimum.
//   qgfrdxpn: the objective is near 1e11; tau falls to 1e-9 and the pivot
//     ratio passes 1e25: a row with terms of 1.4e5 is missed by 9e-6, the
//     objective within 1e-7 of the optimum.
//   qpilotno: the run stalls with rows missed by 0.6.
// With presolve off the presolve pass still runs once and the same models
// end short; the others reach their optimum.
bool padded_may_end_short(const PaddedCase &c) {
  static const std::set<std::string> both = {"liswet10", "yao", "qgfrdxpn", "qpilotno"};
  return both.count(c.model) != 0;
}

class QcpPaddedLong : public ::testing::TestWithParam<PaddedCase> {};

TEST_P(QcpPaddedLong, ConeBarrierEndsAtTheQpOptimumOrShortOfIt) {
  const PaddedCase &c = GetParam();
  const double z = zelvo_test::known_optimum("qp", c.model);
  ASSERT_FALSE(std::isnan(z));
  int st = 0;
  ZLVENV *env = ZLVopenZELVO(&st);
  ASSERT_NE(env, nullptr);
  ZLVsetintparam(env, ZLV_PARAM_BARDISPLAY, 0);
  ZLVsetintparam(env, ZLV_PARAM_PREIND, c.presolve ? 1 : 0);
  ZLVLP *lp = ZLVcreateprob(env, &st, c.model.c_str());
  ASSERT_EQ(ZLVreadcopyprob(env, lp, zelvo_test::data_path("qp/" + c.model + ".qps.gz").c_str(), nullptr), 0);
  const int qrow = 0, qcol = 0;
  const double qval = 1.0;
  ASSERT_EQ(ZLVaddqconstr(env, lp, 0, 1, 1e8, 'L', nullptr, nullptr, &qrow, &qcol, &qval, "pad"), 0);
  const int rc = ZLVbaropt(env, lp);
  if (c.model == "values") {
    EXPECT_EQ(rc, 5002);
  } else {
    ASSERT_EQ(rc, 0);
    expect_honest_verdict(env, lp, c.model, z, max_violation(env, lp), padded_may_end_short(c));
    expect_kkt(env, lp);
  }
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
}

INSTANTIATE_TEST_SUITE_P(QpSet, QcpPaddedLong, ::testing::ValuesIn(padded_cases()),
                         [](const ::testing::TestParamInfo<PaddedCase> &info) {
                           return zelvo_test::test_name(info.param.model) +
                                  (info.param.presolve ? "_presolve" : "_nopresolve");
                         });

// The QP in `path`, whose Q must be diagonal, as a problem in cone form:
// every column free, its bounds as rows; v_j = sqrt(q_jj / 2) x_j for each
// nonzero q_jj; a head h >= 0 and a free w with h - w = 1 and
// h^2 >= w^2 + sum v_j^2, so that h + w >= x'Qx / 2 stands for the
// quadratic part in the objective. Returns the head's index, -1 on failure.
int cone_model_of(ZLVENV *env, ZLVLP *lp, const std::string &path) {
  if (ZLVreadcopyprob(env, lp, path.c_str(), nullptr) != 0) return -1;
  const int n = ZLVgetnumcols(env, lp);
  std::vector<double> lb(static_cast<size_t>(n)), ub(lb.size()), q(lb.size(), 0.0);
  if (ZLVgetlb(env, lp, lb.data(), 0, n - 1) != 0 || ZLVgetub(env, lp, ub.data(), 0, n - 1) != 0) return -1;
  ZLVNNZ nz = 0, surplus = 0;
  std::vector<ZLVNNZ> qbeg(static_cast<size_t>(n) + 1);
  ZLVgetquad(env, lp, &nz, qbeg.data(), nullptr, nullptr, 0, &surplus, 0, n - 1);
  std::vector<int> qind(static_cast<size_t>(-surplus) + 1);
  std::vector<double> qval(qind.size());
  if (ZLVgetquad(env, lp, &nz, qbeg.data(), qind.data(), qval.data(), -surplus, &surplus, 0, n - 1) != 0) return -1;
  qbeg[static_cast<size_t>(n)] = nz;
  for (int j = 0; j < n; ++j)
    for (ZLVNNZ p = qbeg[static_cast<size_t>(j)]; p < qbeg[static_cast<size_t>(j) + 1]; ++p) {
      if (qind[static_cast<size_t>(p)] != j) return -1;
      q[static_cast<size_t>(j)] = qval[static_cast<size_t>(p)];
    }
  for (int j = 0; j < n; ++j)
    if (q[static_cast<size_t>(j)] != 0.0 && ZLVchgqpcoef(env, lp, j, j, 0.0) != 0) return -1;
  const ZLVNNZ zero = 0;
  const double one = 1.0, inf = 1e20, minf = -1e20, nought = 0.0;
  for (int j = 0; j < n; ++j) {
    const char lo = 'L', up = 'U', ge = 'G', le = 'L';
    if (ZLVchgbds(env, lp, 1, &j, &lo, &minf) != 0 || ZLVchgbds(env, lp, 1, &j, &up, &inf) != 0) return -1;
    const double l = lb[static_cast<size_t>(j)], u = ub[static_cast<size_t>(j)];
    if (l > -1e20 && ZLVaddrows(env, lp, 0, 1, 1, &l, &ge, &zero, &j, &one, nullptr, nullptr) != 0) return -1;
    if (u < 1e20 && ZLVaddrows(env, lp, 0, 1, 1, &u, &le, &zero, &j, &one, nullptr, nullptr) != 0) return -1;
  }
  const int h = n, w = n + 1;
  if (ZLVnewcols(env, lp, 1, &one, &nought, &inf, nullptr, nullptr) != 0 ||
      ZLVnewcols(env, lp, 1, &one, &minf, &inf, nullptr, nullptr) != 0)
    return -1;
  const int hw[2] = {h, w};
  const double hwval[2] = {1.0, -1.0};
  const char eq = 'E';
  if (ZLVaddrows(env, lp, 0, 1, 2, &one, &eq, &zero, hw, hwval, nullptr, nullptr) != 0) return -1;
  std::vector<int> cone = {h, w};
  std::vector<double> coef = {-1.0, 1.0};
  for (int j = 0; j < n; ++j) {
    if (q[static_cast<size_t>(j)] == 0.0) continue;
    if (ZLVnewcols(env, lp, 1, &nought, &minf, &inf, nullptr, nullptr) != 0) return -1;
    const int v = ZLVgetnumcols(env, lp) - 1;
    const int ind[2] = {v, j};
    const double val[2] = {1.0, -std::sqrt(q[static_cast<size_t>(j)] / 2.0)};
    if (ZLVaddrows(env, lp, 0, 1, 2, &nought, &eq, &zero, ind, val, nullptr, nullptr) != 0) return -1;
    cone.push_back(v);
    coef.push_back(1.0);
  }
  if (ZLVaddqconstr(env, lp, 0, int(cone.size()), 0.0, 'L', nullptr, nullptr, cone.data(), cone.data(),
                    coef.data(), "epigraph") != 0)
    return -1;
  return h;
}

// Cone models whose run ends short with status 6, with the cause found:
// liswet10 meets the rows within 1e-7 at an objective of 25.0, its
// complementarity gap 3e-3 of it (its sensitivity, above).
bool cone_may_end_short(const std::string &name) { return name == "liswet10"; }

class QcpConeModelLong : public ::testing::TestWithParam<std::string> {};

// The model as read is the cone model: its own rows and its cone are what
// an optimum must meet. Before the refined run and the check in the
// model's terms, qpcstair ended optimal missing a row by 6e-5, yao optimal
// 4e-5 off its optimum, cont-101 7e-6 off and liswet10 optimal at 25.0.
// qpcstair's head is 3e6: on the cone, its function sits at the rounding
// of terms near 1e13, which the check measures in the units of x.
TEST_P(QcpConeModelLong, OptimumMeetsTheModelAsGiven) {
  const std::string &name = GetParam();
  const double z = zelvo_test::known_optimum("qp", name);
  ASSERT_FALSE(std::isnan(z));
  int st = 0;
  ZLVENV *env = ZLVopenZELVO(&st);
  ASSERT_NE(env, nullptr);
  ZLVsetintparam(env, ZLV_PARAM_BARDISPLAY, 0);
  ZLVLP *lp = ZLVcreateprob(env, &st, name.c_str());
  const int h = cone_model_of(env, lp, zelvo_test::data_path("qp/" + name + ".qps.gz"));
  ASSERT_GE(h, 0);
  ASSERT_EQ(ZLVbaropt(env, lp), 0);
  // The cone's violation, sqrt(w^2 + sum v^2) - h, relative to max(1, h).
  const int n = ZLVgetnumcols(env, lp);
  std::vector<double> x(static_cast<size_t>(n));
  double viol = max_violation(env, lp);
  if (ZLVgetx(env, lp, x.data(), 0, n - 1) == 0) {
    double tails = 0.0;
    for (int j = h + 1; j < n; ++j) tails += x[static_cast<size_t>(j)] * x[static_cast<size_t>(j)];
    const double head = x[static_cast<size_t>(h)];
    viol = std::max(viol, (std::sqrt(tails) - head) / std::max(1.0, std::fabs(head)));
  }
  expect_honest_verdict(env, lp, name, z, viol, cone_may_end_short(name));
  expect_kkt(env, lp);
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
}

INSTANTIATE_TEST_SUITE_P(DiagonalQps, QcpConeModelLong,
                         ::testing::Values("yao", "qpcstair", "liswet10", "aug3dqp", "primal4", "stadat2",
                                           "cont-101"),
                         [](const ::testing::TestParamInfo<std::string> &info) {
                           return zelvo_test::test_name(info.param);
                         });

}  // namespace
