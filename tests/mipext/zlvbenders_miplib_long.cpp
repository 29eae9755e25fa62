// MIPLIB 3 models solved through ZLVmipopt by automatic Benders
// decomposition under a deterministic time limit: optima where the run
// ends, sound bounds and incumbents where it stops (the small models run
// in zlvbenders_miplib_test.cpp); models without continuous columns have
// no decomposition.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "mip/miplib3_check.h"
#include "support/support.h"
#include "zelvo.h"

namespace {

// The fixture holds no state of its own; each instance gets one model name with its deterministic
// time limit as the parameter.
class BendersMiplib : public ::testing::TestWithParam<miplib3::Case> {};

TEST_P(BendersMiplib, AutomaticDecomposition) {
  const miplib3::Case &c = GetParam();
  miplib3::solve_and_check(c.name, c.dettilim, 0, -1, {{ZLV_PARAM_BENDERSSTRATEGY, 3}});
}

INSTANTIATE_TEST_SUITE_P(Mixed, BendersMiplib,
                         ::testing::Values(miplib3::Case{"vpm2", 3000}, miplib3::Case{"bell5", 3000},
                                           miplib3::Case{"khb05250", 3000},
                                           miplib3::Case{"dcmulti", 3000}, miplib3::Case{"fixnet6", 3000},
                                           miplib3::Case{"gesa2", 3000}, miplib3::Case{"blend2", 3000},
                                           miplib3::Case{"qnet1", 3000}, miplib3::Case{"misc03", 3000}),
                         miplib3::case_name);

// A model of integer columns only.
TEST(BendersMiplibPure, NoContinuousColumns) {
  int st = 0;
  ZLVENVptr env = ZLVopenZELVO(&st);
  ASSERT_NE(env, nullptr);
  ZLVsetintparam(env, ZLV_PARAM_SCRIND, 0);
  std::string warnings;
  ZLVCHANNELptr results = nullptr, warning = nullptr, error = nullptr, log = nullptr;
  // The warning channel must have its destination before the solve, since the test reads the
  // warning text afterwards.
  ASSERT_EQ(ZLVgetchannels(env, &results, &warning, &error, &log), 0);
  ASSERT_EQ(ZLVaddfuncdest(env, warning, &warnings, miplib3::collect_text), 0);
  ZLVLPptr lp = ZLVcreateprob(env, &st, "p0033");
  ASSERT_EQ(ZLVreadcopyprob(env, lp, zelvo_test::data_path("miplib3/p0033.mps.gz").c_str(), nullptr), 0);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_BENDERSSTRATEGY, 3), 0);
  // Automatic decomposition needs continuous columns, so the solve itself must return an error
  // along with the warning rather than fall back to a plain search.
  EXPECT_EQ(ZLVmipopt(env, lp), 2000);
  EXPECT_NE(warnings.find("BENDERS WARNING: no continuous variables\n"), std::string::npos);
  // The destination refers to the local string, so it is removed with the same handle and function
  // while that string is still alive.
  ZLVdelfuncdest(env, warning, &warnings, miplib3::collect_text);
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
}

}  // namespace

namespace {

// A capacitated facility-location MILP decomposed automatically: 1, 2 and
// 4 deterministic threads, twice each, repeat objective, ticks and cuts.
TEST(BendersDeterminism, RepeatsAtEachThreadCount) {
  const int F = 16, C = 70;
  // A fixed seed makes every run build the same instance.
  uint64_t seed = 5;
  auto uniform = [&]() {
    // The unsigned product wraps modulo 2^64, which is well defined. The shift keeps the top 53
    // bits, and dividing by 2^53 gives a value in [0, 1).
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    return double(seed >> 11) / 9007199254740992.0;
  };
  std::vector<double> obj, lb, ub, rhs, val, d(C);
  std::string ctype;
  std::vector<char> sense;
  std::vector<ZLVNNZ> beg;
  std::vector<int> ind;
  std::vector<double> fx(F), fy(F), cx(C), cy(C);
  double total = 0;
  for (int f = 0; f < F; ++f) fx[f] = uniform(), fy[f] = uniform();
  // Demands are whole numbers from 1 to 9, as the floor yields 0 to 8.
  for (int c = 0; c < C; ++c) cx[c] = uniform(), cy[c] = uniform(), d[c] = 1 + std::floor(9 * uniform()), total += d[c];
  for (int f = 0; f < F; ++f) obj.push_back(std::round(20 + 30 * uniform())), ctype.push_back('B');
  // The flow cost is distance times demand on a grid of 0.1: distance 0.5 and demand 3 give
  // round(150) / 10 = 15.
  for (int f = 0; f < F; ++f)
    for (int c = 0; c < C; ++c)
      obj.push_back(std::round(100 * std::hypot(fx[f] - cx[c], fy[f] - cy[c]) * d[c]) / 10), ctype.push_back('C');
  lb.assign(obj.size(), 0.0);
  ub.assign(obj.size(), 1.0);
  // Flow columns follow the F open columns, facility by facility, in the order their costs were
  // pushed: x(2, 5) = 16 + 2 * 70 + 5 = 161.
  auto x = [&](int f, int c) { return F + f * C + c; };
  for (int c = 0; c < C; ++c) {
    // The row's start is taken before its entries are appended, so it is the index of its first
    // entry.
    beg.push_back(ZLVNNZ(ind.size())), rhs.push_back(1), sense.push_back('E');
    for (int f = 0; f < F; ++f) ind.push_back(x(f, c)), val.push_back(1);
  }
  // Total capacity is at least 1.6 times total demand, so opening every facility is feasible. A
  // total of 355 gives 568 / 16 = 35.5, rounded up to 36.
  const double cap = std::ceil(1.6 * total / F);
  for (int f = 0; f < F; ++f) {
    beg.push_back(ZLVNNZ(ind.size())), rhs.push_back(0), sense.push_back('L');
    for (int c = 0; c < C; ++c) ind.push_back(x(f, c)), val.push_back(d[c]);
    // With the open column at 0 the row forces the facility's flows to 0, because demands are
    // positive and flows nonnegative.
    ind.push_back(f), val.push_back(-cap);
  }
  int st = 0;
  ZLVENVptr env = ZLVopenZELVO(&st);
  ASSERT_NE(env, nullptr);
  ZLVsetintparam(env, ZLV_PARAM_SCRIND, 0);
  ZLVsetintparam(env, ZLV_PARAM_PARALLELMODE, 1);
  ZLVsetintparam(env, ZLV_PARAM_BENDERSSTRATEGY, 3);
  for (int threads : {1, 2, 4}) {
    SCOPED_TRACE(threads);
    ZLVsetintparam(env, ZLV_PARAM_THREADS, threads);
    // The reference values start afresh for each thread count, so results are compared within a
    // count and not across counts.
    double first[3] = {0, 0, 0};
    for (int rep = 0; rep < 2; ++rep) {
      // Each repetition builds a new problem, so the second solve cannot start from the first
      // one's solution.
      ZLVLPptr lp = ZLVcreateprob(env, &st, "cfl");
      ASSERT_EQ(ZLVnewcols(env, lp, int(obj.size()), obj.data(), lb.data(), ub.data(), ctype.c_str(), nullptr), 0);
      ASSERT_EQ(ZLVaddrows(env, lp, 0, int(rhs.size()), ZLVNNZ(ind.size()), rhs.data(), sense.data(), beg.data(),
                           ind.data(), val.data(), nullptr, nullptr),
                0);
      double t0 = 0, t1 = 0, v = 0;
      int cuts = 0;
      // The environment is shared by all the runs, so a run's ticks are the difference of two
      // clock readings.
      ZLVgetdettime(env, &t0);
      ASSERT_EQ(ZLVbendersopt(env, lp), 0);
      ZLVgetdettime(env, &t1);
      ASSERT_EQ(ZLVgetobjval(env, lp, &v), 0);
      ASSERT_EQ(ZLVgetnumcuts(env, lp, 21, &cuts), 0);
      const double now[3] = {v, t1 - t0, double(cuts)};
      if (rep == 0) std::copy(now, now + 3, first);
      else
        for (int k = 0; k < 3; ++k) EXPECT_EQ(first[k], now[k]) << k;
      ZLVfreeprob(env, &lp);
    }
  }
  ZLVcloseZELVO(&env);
}

// The Benders candidate check solves subproblems inside the search's
// callback, which threads of the search call under the callback mutex; the
// subproblems' solves call the information callback, which runs on under
// that mutex instead of waiting for itself.
int quiet_info(ZLVCENVptr, void *, int, void *) { return 0; }

TEST(BendersMiplibInfo, InformationCallbackInsideTheCandidateCheck) {
  int st = 0;
  ZLVENVptr env = ZLVopenZELVO(&st);
  ASSERT_NE(env, nullptr);
  ZLVsetintparam(env, ZLV_PARAM_SCRIND, 0);
  ZLVLPptr lp = ZLVcreateprob(env, &st, "dcmulti");
  ASSERT_EQ(ZLVreadcopyprob(env, lp, zelvo_test::data_path("miplib3/dcmulti.mps.gz").c_str(), nullptr), 0);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_BENDERSSTRATEGY, 3), 0);
  // Two threads let the search call the callback from more than one thread.
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_THREADS, 2), 0);
  ASSERT_EQ(ZLVsetdblparam(env, ZLV_PARAM_DETTILIM, 3000), 0);
  ASSERT_EQ(ZLVsetinfocallbackfunc(env, quiet_info, nullptr), 0);
  ASSERT_EQ(ZLVmipopt(env, lp), 0);
  double obj = 0, bound = 0;
  ASSERT_EQ(ZLVgetobjval(env, lp, &obj), 0);
  ASSERT_EQ(ZLVgetbestobjval(env, lp, &bound), 0);
  // For this minimisation the bound may not exceed the optimum 188182 and the incumbent may not
  // fall below it, each within about 0.19. Both hold whether the run ends or stops at the time
  // limit.
  EXPECT_LE(bound, 188182 + 1e-6 * 188182);
  EXPECT_GE(obj, 188182 - 1e-6 * 188182);
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
}

}  // namespace
