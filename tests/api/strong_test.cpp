// Strong branching through the export: estimates against full solves of
// the two bounded problems, the same answers on one and four threads, the
// checks before anything runs, and the problem left as it was.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "apitest.h"
#include "support/support.h"
#include "zelvo.h"

namespace {

constexpr int kMin = 1, kMax = -1;  // objective senses
constexpr int kBasic = 1;           // column status
constexpr int kStatInfeasible = 3;  // solution status
constexpr double kInfeasible = 1e75;
constexpr double kNotBranched = 1e20;

int generic_cb(ZLVCALLBACKCONTEXTptr, ZLVLONG, void *) { return 0; }

class StrongBranch : public ApiTest {
 protected:
  void TearDown() override {
    if (lp != nullptr) ZLVfreeprob(env, &lp);
    ApiTest::TearDown();
  }

  // max 5x0 + 4x1 - 0.5x2 (or min of its negation), 6x0 + 4x1 + x2 <= 24,
  // x0 + 2x1 <= 6, 0 <= x2 <= 1.5 (a range row), 0 <= x <= 10: optimum
  // (3, 1.5, 0) with x2 nonbasic.
  void small(int objsen) {
    int s = 0;
    lp = ZLVcreateprob(env, &s, "strong");
    ASSERT_EQ(s, 0);
    const double obj[] = {-5.0 * objsen, -4.0 * objsen, 0.5 * objsen};
    const double rhs[] = {24, 6, 0};
    const char sense[] = {'L', 'L', 'R'};
    const double rng[] = {0, 0, 1.5};
    const ZLVNNZ beg[] = {0, 2, 4};
    const int cnt[] = {2, 2, 2};
    const int ind[] = {0, 1, 0, 1, 0, 2};
    const double val[] = {6, 1, 4, 2, 1, 1};
    const double lb[] = {0, 0, 0}, ub[] = {10, 10, 10};
    ASSERT_EQ(ZLVcopylp(env, lp, 3, 3, objsen, obj, rhs, sense, beg, cnt, ind, val, lb, ub, rng),
              0);
  }

  void afiro() {
    int s = 0;
    lp = ZLVcreateprob(env, &s, "afiro");
    ASSERT_EQ(s, 0);
    ASSERT_EQ(ZLVreadcopyprob(env, lp, zelvo_test::data_path("netlib/afiro.mps.gz").c_str(),
                              nullptr),
              0);
  }

  // The optimum of the problem with column j's bounds set to [lo, hi],
  // solved fully on a clone; sigma * 1e75 when infeasible.
  double bounded(int j, double lo, double hi) {
    int s = 0;
    ZLVLPptr c = ZLVcloneprob(env, lp, &s);
    EXPECT_EQ(s, 0);
    const int idx[] = {j, j};
    const char lu[] = {'L', 'U'};
    const double bd[] = {lo, hi};
    EXPECT_EQ(ZLVchgbds(env, c, 2, idx, lu, bd), 0);
    EXPECT_EQ(ZLVdualopt(env, c), 0);
    const int stat = ZLVgetstat(env, c);
    double z = 0.0;
    if (stat == kStatInfeasible) z = ZLVgetobjsen(env, c) * kInfeasible;
    else EXPECT_EQ(ZLVgetobjval(env, c, &z), 0);
    ZLVfreeprob(env, &c);
    return z;
  }

  // Down and up references of every candidate: the bounded optima of the
  // basic columns, the not-branched value of nonbasic ones, and z for
  // the candidates after one whose both sides reach the cutoff.
  void references(const std::vector<int> &cand, std::vector<double> *down,
                  std::vector<double> *up) {
    const int n = ZLVgetnumcols(env, lp);
    std::vector<double> x(static_cast<size_t>(n)), lb(static_cast<size_t>(n)), ub(static_cast<size_t>(n));
    std::vector<int> cstat(static_cast<size_t>(n));
    ASSERT_EQ(ZLVgetx(env, lp, x.data(), 0, n - 1), 0);
    ASSERT_EQ(ZLVgetlb(env, lp, lb.data(), 0, n - 1), 0);
    ASSERT_EQ(ZLVgetub(env, lp, ub.data(), 0, n - 1), 0);
    ASSERT_EQ(ZLVgetbase(env, lp, cstat.data(), nullptr), 0);
    double z = 0.0;
    ASSERT_EQ(ZLVgetobjval(env, lp, &z), 0);
    const double sigma = ZLVgetobjsen(env, lp);
    double p = 1.0;
    while (std::fabs(z) > 1.0 && p < std::fabs(z)) p *= 10.0;
    const double cut = sigma * 1e5 * p;
    bool stopped = false;
    for (int j : cand) {
      double d = z, u = z;
      if (!stopped && cstat[size_t(j)] != kBasic) {
        d = u = -sigma * kNotBranched;
      } else if (!stopped) {
        const double f = std::floor(x[size_t(j)]);
        d = bounded(j, lb[size_t(j)], std::fmax(f, lb[size_t(j)]));
        u = bounded(j, std::fmin(f + 1, ub[size_t(j)]), ub[size_t(j)]);
        stopped = sigma * (d - cut) >= 0 && sigma * (u - cut) >= 0;
      }
      down->push_back(d);
      up->push_back(u);
    }
  }

  void expect_near(const std::vector<double> &got, const std::vector<double> &want) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t k = 0; k < got.size(); ++k)
      EXPECT_NEAR(got[k], want[k], 1e-6 * (1.0 + std::fabs(want[k]))) << "candidate " << k;
  }

  ZLVLPptr lp = nullptr;
};

// Estimates with a large iteration limit are the optima of the bounded
// problems, in both senses and for every column of afiro.
TEST_F(StrongBranch, LargeLimitGivesTheBoundedOptima) {
  for (int objsen : {kMin, kMax}) {
    small(objsen);
    ASSERT_EQ(ZLVdualopt(env, lp), 0);
    const std::vector<int> cand = {1, 0, 2, 1};  // x2 nonbasic; x1 twice
    std::vector<double> want_d, want_u;
    references(cand, &want_d, &want_u);
    std::vector<double> d(cand.size()), u(cand.size());
    ASSERT_EQ(ZLVstrongbranch(env, lp, cand.data(), int(cand.size()), d.data(), u.data(), 1000),
              0);
    expect_near(d, want_d);
    expect_near(u, want_u);
    ZLVfreeprob(env, &lp);
  }
  afiro();
  ASSERT_EQ(ZLVdualopt(env, lp), 0);
  std::vector<int> cand;
  for (int j = 0; j < ZLVgetnumcols(env, lp); ++j) cand.push_back(j);
  std::vector<double> want_d, want_u;
  references(cand, &want_d, &want_u);
  std::vector<double> d(cand.size()), u(cand.size());
  ASSERT_EQ(ZLVstrongbranch(env, lp, cand.data(), int(cand.size()), d.data(), u.data(), 100000),
            0);
  expect_near(d, want_d);
  expect_near(u, want_u);
}

// Four threads give exactly the answers of one; the problem's solution,
// basis and statuses are those of before the call.
TEST_F(StrongBranch, ThreadsAgreeAndTheProblemIsLeftAsItWas) {
  afiro();
  ASSERT_EQ(ZLVdualopt(env, lp), 0);
  const int n = ZLVgetnumcols(env, lp), m = ZLVgetnumrows(env, lp);
  std::vector<double> x0(static_cast<size_t>(n)), pi0(static_cast<size_t>(m));
  std::vector<int> c0(static_cast<size_t>(n)), r0(static_cast<size_t>(m));
  double z0 = 0.0;
  ASSERT_EQ(ZLVsolution(env, lp, nullptr, &z0, x0.data(), pi0.data(), nullptr, nullptr), 0);
  ASSERT_EQ(ZLVgetbase(env, lp, c0.data(), r0.data()), 0);
  const int stat0 = ZLVgetstat(env, lp);

  std::vector<int> cand;
  for (int j = 0; j < n; ++j) cand.push_back(j);
  std::vector<double> d[2], u[2];
  const int threads[2] = {1, 4};
  for (int t = 0; t < 2; ++t) {
    ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_THREADS, threads[t]), 0);
    d[t].assign(size_t(n), 0.0);
    u[t].assign(size_t(n), 0.0);
    ASSERT_EQ(ZLVstrongbranch(env, lp, cand.data(), n, d[t].data(), u[t].data(), 5), 0);
  }
  EXPECT_EQ(d[0], d[1]);
  EXPECT_EQ(u[0], u[1]);

  std::vector<double> x1(static_cast<size_t>(n)), pi1(static_cast<size_t>(m));
  std::vector<int> c1(static_cast<size_t>(n)), r1(static_cast<size_t>(m));
  double z1 = 0.0;
  ASSERT_EQ(ZLVsolution(env, lp, nullptr, &z1, x1.data(), pi1.data(), nullptr, nullptr), 0);
  ASSERT_EQ(ZLVgetbase(env, lp, c1.data(), r1.data()), 0);
  EXPECT_EQ(ZLVgetstat(env, lp), stat0);
  EXPECT_EQ(z1, z0);
  EXPECT_EQ(x1, x0);
  EXPECT_EQ(pi1, pi0);
  EXPECT_EQ(c1, c0);
  EXPECT_EQ(r1, r0);
  // Parameters the call changes are back.
  int v = -1;
  ASSERT_EQ(ZLVgetintparam(env, ZLV_PARAM_ADVIND, &v), 0);
  EXPECT_EQ(v, 1);
  ASSERT_EQ(ZLVgetintparam(env, ZLV_PARAM_DPRIIND, &v), 0);
  EXPECT_EQ(v, 0);
  ASSERT_EQ(ZLVgetintparam(env, ZLV_PARAM_REINV, &v), 0);
  EXPECT_EQ(v, 0);
  ZLVLONG it = -1;
  ASSERT_EQ(ZLVgetlongparam(env, ZLV_PARAM_ITLIM, &it), 0);
  EXPECT_EQ(it, 9223372036800000000LL);
}

// Checks before any work: a non-positive limit is refused before the
// parameter listing, a negative count after it; an empty list warns.
TEST_F(StrongBranch, RefusalsComeBeforeAnyWork) {
  small(kMin);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_PARAMDISPLAY, 1), 0);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_SIMDISPLAY, 0), 0);
  Lines out, warn;
  ASSERT_EQ(ZLVaddfuncdest(env, results, &out, Lines::collect), 0);
  ASSERT_EQ(ZLVaddfuncdest(env, warning, &warn, Lines::collect), 0);
  const int cand[] = {0};
  double d[1] = {7}, u[1] = {7};
  for (ZLVCNT itlim : {0, -3}) {
    EXPECT_EQ(ZLVstrongbranch(env, lp, cand, 1, d, u, itlim), ZLVERR_BAD_ARGUMENT);
    EXPECT_EQ(ZLVSstrongbranch(env, lp, cand, 1, d, u, itlim), ZLVERR_BAD_ARGUMENT);
    EXPECT_EQ(ZLVLstrongbranch(env, lp, cand, 1, d, u, itlim), ZLVERR_BAD_ARGUMENT);
  }
  EXPECT_TRUE(out.lines.empty()) << out.all();
  EXPECT_EQ(d[0], 7);
  // Without a problem the problem check comes first.
  EXPECT_EQ(ZLVstrongbranch(env, nullptr, cand, 1, d, u, 0), ZLVERR_NO_PROBLEM);

  EXPECT_EQ(ZLVstrongbranch(env, lp, cand, -1, d, u, 10), ZLVERR_BAD_ARGUMENT);
  EXPECT_NE(out.all().find("Version identifier"), std::string::npos);
  EXPECT_EQ(ZLVstrongbranch(env, lp, cand, 0, d, u, 10), 0);
  EXPECT_EQ(warn.all(), "Warning:  Variable list empty.\n");
  EXPECT_EQ(ZLVgetstat(env, lp), 0);  // no solve
  EXPECT_EQ(d[0], 7);
  EXPECT_EQ(ZLVstrongbranch(env, lp, nullptr, 1, d, u, 10), ZLVERR_NULL_POINTER);
  // A generic callback registered on the problem is refused at the top level.
  ASSERT_EQ(ZLVcallbacksetfunc(env, lp, 0x2, generic_cb, nullptr), 0);
  EXPECT_EQ(ZLVstrongbranch(env, lp, cand, 1, d, u, 10), 1811);
  EXPECT_EQ(d[0], 7);
  // The wide widths carry a limit beyond 32 bits.
  ASSERT_EQ(ZLVcallbacksetfunc(env, lp, 0, nullptr, nullptr), 0);
  const int x1[] = {1};
  EXPECT_EQ(ZLVLstrongbranch(env, lp, x1, 1, d, u, ZLVLCNT(1) << 40), 0);
  EXPECT_NEAR(d[0], -(5.0 * 20.0 / 6.0 + 4.0), 1e-9);  // x1 <= 1: x0 = 20/6
  EXPECT_NEAR(u[0], -18.0, 1e-9);                      // x1 >= 2: x0 = 2
  ZLVdelfuncdest(env, results, &out, Lines::collect);
  ZLVdelfuncdest(env, warning, &warn, Lines::collect);
}

// Limits and a terminate flag end the call with strong branching's own
// codes; the problem keeps its solution.
TEST_F(StrongBranch, LimitsAndAbortStopTheCall) {
  afiro();
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_SIMDISPLAY, 0), 0);
  ASSERT_EQ(ZLVdualopt(env, lp), 0);
  double z0 = 0.0;
  ASSERT_EQ(ZLVgetobjval(env, lp, &z0), 0);
  std::vector<int> cand;
  for (int j = 0; j < ZLVgetnumcols(env, lp); ++j) cand.push_back(j);
  std::vector<double> d(cand.size()), u(cand.size());
  volatile int flag = 1;
  struct Case {
    int kind;  // 0 time limit, 1 tick limit, 2 terminate flag
    int want;
  };
  for (const Case c : {Case{0, 1266}, Case{1, 1270}, Case{2, 1263}}) {
    if (c.kind == 0) {
      ASSERT_EQ(ZLVsetdblparam(env, ZLV_PARAM_TILIM, 0.0), 0);
    }
    if (c.kind == 1) {
      ASSERT_EQ(ZLVsetdblparam(env, ZLV_PARAM_DETTILIM, 0.0), 0);
    }
    if (c.kind == 2) {
      ASSERT_EQ(ZLVsetterminate(env, &flag), 0);
    }
    EXPECT_EQ(ZLVstrongbranch(env, lp, cand.data(), int(cand.size()), d.data(), u.data(), 50),
              c.want)
        << c.kind;
    ASSERT_EQ(ZLVsetdblparam(env, ZLV_PARAM_TILIM, 1e75), 0);
    ASSERT_EQ(ZLVsetdblparam(env, ZLV_PARAM_DETTILIM, 1e75), 0);
    ASSERT_EQ(ZLVsetterminate(env, nullptr), 0);
  }
  ASSERT_EQ(ZLVdualopt(env, lp), 0);
  double z1 = 0.0;
  ASSERT_EQ(ZLVgetobjval(env, lp, &z1), 0);
  EXPECT_NEAR(z1, z0, 1e-9);
}

// A column index outside the problem stops the pass with 1201 after the
// message; estimates of earlier candidates stay. A mixed-integer problem
// is refused.
TEST_F(StrongBranch, IndicesOutOfRangeAndProblemTypes) {
  small(kMax);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_SIMDISPLAY, 0), 0);
  std::vector<double> want_d, want_u;
  ASSERT_EQ(ZLVdualopt(env, lp), 0);
  references({1}, &want_d, &want_u);
  // On one thread the candidates before the bad one are evaluated; a team
  // refuses the list before its workers start.
  for (int threads : {1, 4}) {
    ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_THREADS, threads), 0);
    for (int bad : {-1, 3}) {
      errors.lines.clear();
      const int cand[] = {1, bad, 0};
      double d[3] = {0, 0, 0}, u[3] = {0, 0, 0};
      EXPECT_EQ(ZLVstrongbranch(env, lp, cand, 3, d, u, 1000), ZLVERR_COL_INDEX_RANGE);
      if (threads == 1) {
        EXPECT_NEAR(d[0], want_d[0], 1e-6);
        EXPECT_NEAR(u[0], want_u[0], 1e-6);
      }
      ASSERT_EQ(errors.lines.size(), 1u) << errors.all();
      EXPECT_NE(errors.lines[0].find("Column index " + std::to_string(bad) + " out of range"),
                std::string::npos)
          << errors.all();
    }
  }
  const int idx[] = {0};
  const char ctype[] = {'I'};
  ASSERT_EQ(ZLVchgctype(env, lp, 1, idx, ctype), 0);
  const int cand[] = {0};
  double d[1], u[1];
  EXPECT_EQ(ZLVstrongbranch(env, lp, cand, 1, d, u, 10), ZLVERR_NOT_FOR_MIP);
}

}  // namespace
