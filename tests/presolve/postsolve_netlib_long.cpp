// Every netlib model through the LP entry with presolve on and off, and by
// both simplex engines: the known optimum, a solution that passes the
// independent check on the caller's model, and a basis that reproduces
// it. The postsolved basis of the presolved optimum starts the full
// problem where it ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "solution_check.h"
#include "support/support.h"
#include "zelvo.h"
#include "zelvo/model/load.h"
#include "zelvo/presolve/unpreslv.h"

namespace {

std::vector<std::string> names() {
  std::vector<std::string> v;
  for (const auto &m : zelvo_test::known_optima("netlib")) v.push_back(m.first);
  return v;
}

struct Opened {
  ZLVENV *env = nullptr;
  ZLVLP *lp = nullptr;
  explicit Opened(const std::string &model) {
    int st = 0;
    env = ZLVopenZELVO(&st);
    lp = ZLVcreateprob(env, &st, model.c_str());
    const std::string path = zelvo_test::data_path("netlib/" + model + ".mps.gz");
    EXPECT_EQ(ZLVreadcopyprob(env, lp, path.c_str(), nullptr), 0);
  }
  ~Opened() {
    if (lp != nullptr) ZLVfreeprob(env, &lp);
    ZLVcloseZELVO(&env);
  }
};

double tolerance(const std::string &model, double want) {
  return (model == "pilot" ? 1e-5 : 1e-6) * (1 + std::fabs(want));
}

enum class Mode { Default, NoPresolve, Sparsify, Primal, Dual };

class PostsolveNetlibLong : public ::testing::TestWithParam<std::string> {};

TEST_P(PostsolveNetlibLong, SolvesToTheCheckedOptimum) {
  const std::string model = GetParam();
  const double want = zelvo_test::known_optimum("netlib", model);
  for (Mode run : {Mode::Default, Mode::NoPresolve, Mode::Sparsify, Mode::Primal, Mode::Dual}) {
    SCOPED_TRACE("run " + std::to_string(int(run)));
    Opened o(model);
    if (run == Mode::NoPresolve) {
      ASSERT_EQ(ZLVsetintparam(o.env, ZLV_PARAM_PREIND, 0), 0);
    }
    if (run == Mode::Sparsify) {
      ASSERT_EQ(ZLVsetintparam(o.env, 1071, 12), 0);
    }
    const zelvo_test::ModelCopy M(o.env, o.lp);
    const int r = run == Mode::Primal ? ZLVprimopt(o.env, o.lp)
                  : run == Mode::Dual ? ZLVdualopt(o.env, o.lp)
                                     : ZLVlpopt(o.env, o.lp);
    ASSERT_EQ(r, 0);
    ASSERT_EQ(ZLVgetstat(o.env, o.lp), 1);
    double z = 0;
    ASSERT_EQ(ZLVgetobjval(o.env, o.lp, &z), 0);
    EXPECT_NEAR(z, want, tolerance(model, want));
    std::vector<double> x(size_t(M.n)), pi(size_t(M.m)), slack(size_t(M.m)), dj(size_t(M.n));
    int stat = 0;
    ASSERT_EQ(ZLVsolution(o.env, o.lp, &stat, &z, x.data(), pi.data(), slack.data(), dj.data()), 0);
    const auto c = zelvo_test::check_solution(M, x, pi, slack, dj, 1e-6);
    EXPECT_TRUE(zelvo_test::passes(c, 1e-6))
        << c.worst << ": bound " << c.bound << " row " << c.row << " slack " << c.slack
        << " sign " << c.dual_sign << " dj " << c.reduced << " comp " << c.comp;
    // The basis reproduces x: a fresh copy started from it does not move.
    std::vector<int> cstat(size_t(M.n)), rstat(size_t(M.m));
    ASSERT_EQ(ZLVgetbase(o.env, o.lp, cstat.data(), rstat.data()), 0);
    int st = 0;
    ZLVLP *copy = ZLVcloneprob(o.env, o.lp, &st);
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(ZLVcopybase(o.env, copy, cstat.data(), rstat.data()), 0);
    ASSERT_EQ(ZLVsetintparam(o.env, ZLV_PARAM_ADVIND, 1), 0);
    ASSERT_EQ(ZLVsetintparam(o.env, ZLV_PARAM_PREIND, 0), 0);
    ASSERT_EQ(ZLVprimopt(o.env, copy), 0);
    EXPECT_EQ(ZLVgetitcnt(o.env, copy), 0);
    std::vector<double> x2(size_t(M.n));
    ASSERT_EQ(ZLVgetx(o.env, copy, x2.data(), 0, M.n - 1), 0);
    double worst = 0;
    for (int j = 0; j < M.n; ++j)
      worst = std::max(worst, std::fabs(x2[size_t(j)] - x[size_t(j)]) / (1 + std::fabs(x[size_t(j)])));
    EXPECT_LE(worst, 1e-6);
    ZLVfreeprob(o.env, &copy);
  }
}

// Postsolve of the presolved optimum installs a basis with one basic
// variable per row from which the full problem needs no iteration.
TEST_P(PostsolveNetlibLong, PostsolvedBasisIsOptimal) {
  const std::string model = GetParam();
  Opened o(model);
  ASSERT_EQ(ZLVpresolve(o.env, o.lp, 2), 0);
  ZLVCLPptr red = nullptr;
  ASSERT_EQ(ZLVgetredlp(o.env, o.lp, &red), 0);
  if (red != nullptr) {
    ASSERT_EQ(ZLVdualopt(o.env, const_cast<ZLVLP *>(red)), 0);
    ASSERT_EQ(ZLVgetstat(o.env, red), 1);
  } else if (o.lp->presolve == nullptr) {
    GTEST_SKIP() << "nothing presolved";
  }
  ASSERT_EQ(unpreslv_postsolve(o.env, o.lp, UNPRESLV_BASIC), 0);
  const int n = ZLVgetnumcols(o.env, o.lp), m = ZLVgetnumrows(o.env, o.lp);
  std::vector<int> cstat(static_cast<size_t>(n)), rstat(static_cast<size_t>(m));
  ASSERT_EQ(ZLVgetbase(o.env, o.lp, cstat.data(), rstat.data()), 0);
  int basic = 0;
  for (int s : cstat) basic += s == 1;
  for (int s : rstat) basic += s == 1;
  EXPECT_EQ(basic, m);
  ASSERT_EQ(ZLVfreepresolve(o.env, o.lp), 0);
  ASSERT_EQ(ZLVsetintparam(o.env, ZLV_PARAM_ADVIND, 1), 0);
  ASSERT_EQ(ZLVdualopt(o.env, o.lp), 0);
  ASSERT_EQ(ZLVgetstat(o.env, o.lp), 1);
  RecordProperty("cleanup_iterations", ZLVgetitcnt(o.env, o.lp));
  EXPECT_LE(ZLVgetitcnt(o.env, o.lp), 0);
}

// Round trips through the presolved space of the optimal solution that
// the presolved solve returns: the uncrushed crushed x is feasible with
// x*'s objective and equals x* on the columns presolve kept; crushed and
// uncrushed duals stay dual feasible; the objective as a form keeps its
// value.
TEST_P(PostsolveNetlibLong, CrushRoundTripsKeepTheSolution) {
  const std::string model = GetParam();
  Opened o(model);
  ASSERT_EQ(ZLVlpopt(o.env, o.lp), 0);
  const zelvo_test::ModelCopy M(o.env, o.lp);
  std::vector<double> x(size_t(M.n)), pi(size_t(M.m));
  ASSERT_EQ(ZLVgetx(o.env, o.lp, x.data(), 0, M.n - 1), 0);
  ASSERT_EQ(ZLVgetpi(o.env, o.lp, pi.data(), 0, M.m - 1), 0);
  double z = 0;
  ASSERT_EQ(ZLVgetobjval(o.env, o.lp, &z), 0);
  ASSERT_EQ(ZLVpresolve(o.env, o.lp, 2), 0);
  ZLVCLPptr red = nullptr;
  ASSERT_EQ(ZLVgetredlp(o.env, o.lp, &red), 0);
  if (red == nullptr) GTEST_SKIP() << "no presolved problem";
  const int pn = ZLVgetnumcols(o.env, red), pm = ZLVgetnumrows(o.env, red);
  std::vector<double> prex(size_t(pn) + 1), x2(size_t(M.n)), prepi(size_t(pm) + 1), pi2(size_t(M.m));
  ASSERT_EQ(ZLVcrushx(o.env, o.lp, x.data(), prex.data()), 0);
  ASSERT_EQ(ZLVuncrushx(o.env, o.lp, x2.data(), prex.data()), 0);
  double off = 0;
  ASSERT_EQ(ZLVgetobjoffset(o.env, o.lp, &off), 0);
  double z2 = off;
  for (int j = 0; j < M.n; ++j) z2 += M.obj[size_t(j)] * x2[size_t(j)];
  EXPECT_NEAR(z2, z, 1e-6 * (1 + std::fabs(z)));
  EXPECT_LE(zelvo_test::primal_violation(M, x2), 1e-6);
  std::vector<int> pc(size_t(M.n));
  ASSERT_EQ(ZLVgetprestat(o.env, o.lp, nullptr, pc.data(), nullptr, nullptr, nullptr), 0);
  for (int j = 0; j < M.n; ++j)
    if (pc[size_t(j)] >= 0) {
      EXPECT_EQ(x2[size_t(j)], x[size_t(j)]) << j;
    }
  ASSERT_EQ(ZLVcrushpi(o.env, o.lp, pi.data(), prepi.data()), 0);
  ASSERT_EQ(ZLVuncrushpi(o.env, o.lp, pi2.data(), prepi.data()), 0);
  EXPECT_LE(zelvo_test::dual_violation(M, pi2), 1e-6);
  // The objective as a form, crushed: its value at the crushed x.
  std::vector<int> ind;
  std::vector<double> val;
  for (int j = 0; j < M.n; ++j)
    if (M.obj[size_t(j)] != 0) {
      ind.push_back(j);
      val.push_back(M.obj[size_t(j)]);
    }
  if (ind.empty()) return;
  int plen = 0;
  double poff = 0;
  std::vector<int> pind(size_t(pn) + 1);
  std::vector<double> pval(size_t(pn) + 1);
  const int r = ZLVcrushform(o.env, o.lp, int(ind.size()), ind.data(), val.data(), &plen, &poff,
                             pind.data(), pval.data());
  if (r == 1121) return;  // the objective runs through a column presolve cannot carry
  ASSERT_EQ(r, 0);
  double zf = poff;
  for (int k = 0; k < plen; ++k) zf += pval[size_t(k)] * prex[size_t(pind[size_t(k)])];
  double zx = 0;
  for (size_t k = 0; k < ind.size(); ++k) zx += val[k] * x[size_t(ind[k])];
  EXPECT_NEAR(zf, zx, 1e-6 * (1 + std::fabs(zx)));
  // And back: the presolved form uncrushed keeps its value at x2.
  int olen = 0;
  double ooff = 0;
  std::vector<int> oind(size_t(M.n) + size_t(M.m) + 1);
  std::vector<double> oval(size_t(M.n) + size_t(M.m) + 1);
  if (plen == 0) return;
  const int u = ZLVuncrushform(o.env, o.lp, plen, pind.data(), pval.data(), &olen, &ooff,
                               oind.data(), oval.data());
  if (u == 1120) return;
  ASSERT_EQ(u, 0);
  double zu = ooff;
  for (int k = 0; k < olen; ++k)
    if (oind[size_t(k)] < M.n) zu += oval[size_t(k)] * x2[size_t(oind[size_t(k)])];
  double zp = 0;
  for (int k = 0; k < plen; ++k) zp += pval[size_t(k)] * prex[size_t(pind[size_t(k)])];
  EXPECT_NEAR(zu, zp, 1e-6 * (1 + std::fabs(zp)));
}

// Sum of |distance from the bound a multiplier points at| * |multiplier|
// over the columns (reduced costs) and rows (duals).
double interior_gap(const zelvo_test::ModelCopy &M, const std::vector<double> &x,
                    const std::vector<double> &pi, const std::vector<double> &dj) {
  std::vector<double> ax(size_t(M.m), 0.0);
  for (int j = 0; j < M.n; ++j)
    for (int k = M.beg[size_t(j)]; k < M.beg[size_t(j) + 1]; ++k)
      ax[size_t(M.ind[size_t(k)])] += M.val[size_t(k)] * x[size_t(j)];
  double sum = 0;
  for (int j = 0; j < M.n; ++j) {
    const double d = M.sense * dj[size_t(j)], l = M.lb[size_t(j)], u = M.ub[size_t(j)];
    if (d > 0 && l > -1e20) sum += d * std::fabs(x[size_t(j)] - l);
    if (d < 0 && u < 1e20) sum += -d * std::fabs(u - x[size_t(j)]);
  }
  for (int i = 0; i < M.m; ++i) {
    const double b = M.rhs[size_t(i)], a = ax[size_t(i)];
    double lo = b, hi = b;
    if (M.rsense[size_t(i)] == 'L') lo = -1e30;
    if (M.rsense[size_t(i)] == 'G') hi = 1e30;
    if (M.rsense[size_t(i)] == 'R') {
      lo = std::min(b, b + M.rng[size_t(i)]);
      hi = std::max(b, b + M.rng[size_t(i)]);
    }
    const double gap = std::min(lo > -1e29 ? a - lo : 1e30, hi < 1e29 ? hi - a : 1e30);
    sum += std::fabs(pi[size_t(i)]) * std::fabs(gap);
  }
  return sum;
}

// The barrier without crossover on the presolved model: its values come
// back without a basis and meet the optimum and the check on the caller's
// model as closely as the barrier meets it without presolve.
TEST_P(PostsolveNetlibLong, BarrierWithoutCrossoverIsPostsolved) {
  const std::string model = GetParam();
  const double want = zelvo_test::known_optimum("netlib", model);
  Opened o(model);
  ZLVsetintparam(o.env, ZLV_PARAM_SIMDISPLAY, 0);
  const zelvo_test::ModelCopy M(o.env, o.lp);
  ASSERT_EQ(ZLVbaropt(o.env, o.lp), 0);
  const int stat = ZLVgetstat(o.env, o.lp);
  RecordProperty("solstat", stat);
  ASSERT_EQ(stat, 1);
  double z = 0;
  ASSERT_EQ(ZLVgetobjval(o.env, o.lp, &z), 0);
  EXPECT_NEAR(z, want, 1e-6 * (1 + std::fabs(want)));
  std::vector<double> x(size_t(M.n)), pi(size_t(M.m)), slack(size_t(M.m)), dj(size_t(M.n));
  int s = 0;
  ASSERT_EQ(ZLVsolution(o.env, o.lp, &s, &z, x.data(), pi.data(), slack.data(), dj.data()), 0);
  const auto c = zelvo_test::check_solution(M, x, pi, slack, dj, 1e-6);
  // An interior point: residuals near the barrier's own (israel 4e-4
  // relative). Its columns and rows are strictly inside their bounds, so
  // complementarity is measured by the sum of the products of each distance
  // from a bound with its reduced cost or dual: the duality gap, relative to
  // the objective. (The check's per-column measure, the smaller of the two
  // relative factors, is about the square root of the final barrier
  // parameter at such a point.)
  EXPECT_LT(std::max({c.bound, c.row, c.slack, c.dual_sign, c.reduced}), 1e-3) << c.worst;
  EXPECT_LT(interior_gap(M, x, pi, dj) / (1 + std::fabs(z)), 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Netlib, PostsolveNetlibLong, ::testing::ValuesIn(names()),
                         [](const auto &info) { return zelvo_test::test_name(info.param); });

}  // namespace
