// Repeated seed runs: the report of runs on a small MILP, the refusals with
// their messages, the seed and prefix put back, the statistics with their
// accuracy rules, and a report whose runs include one not executed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "zelvo.h"
#include "zelvo/analysis/zlvrunseeds.h"

namespace {

struct Collected {
  std::string text;
  static void add(void *h, const char *t) { static_cast<Collected *>(h)->text += t; }
};

struct Env {
  ZLVENVptr env = nullptr;
  ZLVLPptr lp = nullptr;
  ZLVCHANNELptr results = nullptr, warning = nullptr, error = nullptr, log = nullptr;
  Collected out, err;
  Env() {
    int st = 0;
    env = ZLVopenZELVO(&st);
    ZLVsetintparam(env, ZLV_PARAM_SCRIND, 0);
    lp = ZLVcreateprob(env, &st, "seeds");
    ZLVgetchannels(env, &results, &warning, &error, &log);
    ZLVaddfuncdest(env, results, &out, Collected::add);
    ZLVaddfuncdest(env, error, &err, Collected::add);
  }
  ~Env() {
    ZLVdelfuncdest(env, results, &out, Collected::add);
    ZLVdelfuncdest(env, error, &err, Collected::add);
    ZLVfreeprob(env, &lp);
    ZLVcloseZELVO(&env);
  }
};

// max 5x + 4y + 3z  s.t. 2x + 3y + z <= 5, 4x + y + 2z <= 11, 3x + 4y + 2z <= 8;
// x, y, z integer in [0, 10]: optimum 13 at x = 2, y = 0, z = 1.
void load_milp(Env &e) {
  const double obj[3] = {5, 4, 3}, lb[3] = {0, 0, 0}, ub[3] = {10, 10, 10};
  ASSERT_EQ(ZLVnewcols(e.env, e.lp, 3, obj, lb, ub, "III", nullptr), 0);
  const double rhs[3] = {5, 11, 8};
  const int beg[3] = {0, 3, 6}, ind[9] = {0, 1, 2, 0, 1, 2, 0, 1, 2};
  const double val[9] = {2, 3, 1, 4, 1, 2, 3, 4, 2};
  ASSERT_EQ(ZLVaddrows(e.env, e.lp, 0, 3, 9, rhs, "LLL", beg, ind, val, nullptr, nullptr), 0);
  ASSERT_EQ(ZLVchgobjsen(e.env, e.lp, -1), 0);
}

TEST(Runseeds, ThreeRunsReport) {
  Env e;
  load_milp(e);
  ZLVsetintparam(e.env, ZLV_PARAM_RANDOMSEED, 2100000000);
  ZLVsetstrparam(e.env, ZLV_PARAM_INTSOLFILEPREFIX, "");
  ASSERT_EQ(ZLVErunseeds(e.env, e.lp, 3), 0);
  const std::string &t = e.out.text;
  for (const char *line : {"\n=== Starting variability optimization #1 ===\n\n",
                           "\n=== Starting variability optimization #3 ===\n\n",
                           "\n====== runseeds statistics of 3 runs\n\n\n",
                           "    exit  sol    objective     gap  iteration      node   runtime   dettime\n",
                           "run code stat        value     (%)      count     count   seconds     ticks\n",
                           "\nExit codes:\n      0 : No error\n",
                           "\nOptimization status codes:\n",
                           "   101 : integer optimal solution (3 times)\n",
                           "     average:           13    0.00"})
    EXPECT_NE(t.find(line), std::string::npos) << line << "\n---\n" << t;
  EXPECT_NE(t.find("  1    0  101           13    0.00"), std::string::npos) << t;
  // The seed is back, the problem has no solution of its own.
  int seed = 0;
  ZLVgetintparam(e.env, ZLV_PARAM_RANDOMSEED, &seed);
  EXPECT_EQ(seed, 2100000000);
  EXPECT_EQ(ZLVgetstat(e.env, e.lp), 0);
}

TEST(Runseeds, PrefixPutBack) {
  Env e;
  load_milp(e);
  ZLVsetstrparam(e.env, ZLV_PARAM_INTSOLFILEPREFIX, "x");
  ASSERT_EQ(ZLVErunseeds(e.env, e.lp, 2), 0);
  char prefix[600] = {0};
  ZLVgetstrparam(e.env, ZLV_PARAM_INTSOLFILEPREFIX, prefix);
  EXPECT_STREQ(prefix, "x");
  // Each run's integral root wrote its incumbent under its own prefix; a
  // run that improved on it wrote later files too, which go as well.
  EXPECT_EQ(std::remove("x-0-00001.sol"), 0);
  EXPECT_EQ(std::remove("x-1-00001.sol"), 0);
  for (int run = 0; run < 2; ++run) {
    for (int k = 2; k < 100; ++k) {
      char name[32];
      std::snprintf(name, sizeof name, "x-%d-%05d.sol", run, k);
      std::remove(name);
    }
  }
}

TEST(Runseeds, Refusals) {
  {
    Env e;
    const double obj = 1, lb = 0, ub = 1;
    ASSERT_EQ(ZLVnewcols(e.env, e.lp, 1, &obj, &lb, &ub, nullptr, nullptr), 0);
    EXPECT_EQ(ZLVErunseeds(e.env, e.lp, 3), 1811);
    EXPECT_EQ(e.err.text, "The RUNSEEDS command is available only for MILP, MIQP, and MIQCP instances.\n");
    EXPECT_EQ(e.out.text.find("variability"), std::string::npos);
    EXPECT_EQ(e.out.text, "\nAborting runseeds due to error condition.\n");
  }
  {
    Env e;
    load_milp(e);
    EXPECT_EQ(ZLVErunseeds(e.env, e.lp, 0), 1003);
    EXPECT_EQ(e.err.text, "runseeds count is not positive.\n");
    EXPECT_NE(e.out.text.find("\nAborting runseeds due to error condition.\n"), std::string::npos) << e.out.text;
  }
}

TEST(Runseeds, Statistics) {
  struct Case {
    std::vector<double> v;
    double avg, sd;
  } cases[] = {{{10, 10}, 10, 0}, {{1e9, 1e9 + 1e-4}, 1e9 + 5e-5, 0}, {{1, 2, 3}, 2, 1}, {{-4}, -4, 0}};
  for (Case &c : cases) {
    RunStats s{};
    std::vector<double> v = c.v;
    zlvrunseeds_stats(int32_t(v.size()), v.data(), &s);
    EXPECT_EQ(s.count, int32_t(c.v.size()));
    EXPECT_NEAR(s.avg, c.avg, 1e-6 * std::max(1.0, std::fabs(c.avg)));
    if (c.v.size() >= 2) {
      EXPECT_NEAR(s.stddev, c.sd, 1e-12);
    }
  }
}

TEST(Runseeds, RunNotExecutedBetweenExecutedOnes) {
  Env e;
  RunRecord done = {0, 101, 1, 7.0, 1, 7.0, 1, 0.0, 5, 1, 0.0, 0.1, 0.0, 2.0};
  RunRecord skipped = {0, 114, 0, 0.0, 0, 0.0, 0, 0.0, 0, 0, 0.0, 0.0, 0.0, 0.0};
  RunRecord rec[3] = {done, skipped, done};
  rec[2].objective = 9.0;
  double work[3];
  zlvrunseeds_report(reinterpret_cast<ZLVENV *>(e.env), rec, work, 3, 3);
  const std::string &t = e.out.text;
  EXPECT_NE(t.find("runseeds statistics of 2 runs\n====== 1 runs were not executed due to abort\n"), std::string::npos) << t;
  EXPECT_NE(t.find("   101 : integer optimal solution (2 times)\n"), std::string::npos) << t;
  EXPECT_NE(t.find("     average:            8"), std::string::npos) << t;
  EXPECT_EQ(t.find("  2    0"), std::string::npos) << t;
}

// Exit codes in the order of their first occurrence, each once, with their
// texts; runs that ended with an error show " --" and are counted under
// "--"; a group's head names how many runs have an objective and a gap, and
// a group with neither gets "; " alone.
TEST(Runseeds, ReportExitCodesAndGroupHeads) {
  Env e;
  const RunRecord err = {1001, -1, 0, 0.0, 0, 0.0, 0, 0.0, -1, -1, 0.0, 0.5, 0.0, 1.0};
  const RunRecord tl = {0, 107, 1, 4.0, 1, 2.0, 1, 0.5, 10, 3, 0.0, 1.0, 0.0, 3.0};
  RunRecord none = {0, 108, 0, 0.0, 0, 0.0, 0, 0.0, 5, 2, 0.0, 1.0, 0.0, 3.0};
  RunRecord rec[8] = {tl, err, tl, none, tl, err, none, tl};
  rec[2].has_gap = 0;
  rec[4].has_gap = 0;
  rec[4].has_objective = 0;
  rec[7].exitcode = 9876;
  rec[7].solstat = 131;
  double work[8];
  zlvrunseeds_report(reinterpret_cast<ZLVENV *>(e.env), rec, work, 8, 8);
  const std::string &t = e.out.text;
  const size_t codes = t.find("\nExit codes:\n      0 : No error\n   1001 : ZELVO Error  1001: ");
  EXPECT_NE(codes, std::string::npos) << t;
  EXPECT_NE(t.find(".\n\n   9876 : Undocumented exit code\n\nOptimization status codes:\n"), std::string::npos) << t;
  EXPECT_EQ(t.find("      0 : No error", codes + 20), std::string::npos) << t;
  EXPECT_NE(t.find("  2 1001   --          ---     ---        ---    ---   "), std::string::npos) << t;
  EXPECT_NE(t.find("     -- : No solution status due to error status (2 times)\n"), std::string::npos) << t;
  EXPECT_NE(t.find("   107 : time limit exceeded (3 times; 2 have objective value, 1 has a valid gap)\n"),
            std::string::npos)
      << t;
  EXPECT_NE(t.find(" (2 times; )\n"), std::string::npos) << t;
  EXPECT_NE(t.find("     std dev:          ---     ---          0         0"), std::string::npos) << t;
}

}  // namespace
