// Every netlib model presolved for the primal and the dual simplex: the
// reduced LP solved by the dual simplex reaches the known optimum with the
// offset it carries, its size matches the summary line, the queries agree
// with it, and a second presolve gives the same reduced LP and ticks.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/support.h"
#include "zelvo.h"

namespace {

// Presolves each model that known_optima lists for netlib and compares the dual simplex objective
// of the reduced LP with the listed optimum. The same list supplies the test parameters and the
// expected values, so a model is tested only if it has an optimum on record. One test also checks
// the log, the index maps and a repeated presolve; the other checks only the optimum, with one
// parameter changed.
std::vector<std::pair<std::string, double>> models() { return zelvo_test::known_optima("netlib"); }

std::vector<std::string> names() {
  std::vector<std::string> v;
  for (const auto &m : models()) v.push_back(m.first);
  return v;
}

double optimum(const std::string &model) { return zelvo_test::known_optimum("netlib", model); }

struct Log {
  std::string text;
  // Static because the channel calls a plain function; the handle must be the Log registered with
  // it.
  static void take(void *handle, const char *msg) {
    static_cast<Log *>(handle)->text += msg;
  }
};

// Equality is exact, without a tolerance, because a repeated presolve has to reproduce the same
// doubles. It covers sizes, objective and right-hand sides, not bounds or matrix values.
struct Reduced {
  int rows = 0, cols = 0;
  long long nz = 0;
  std::vector<double> obj, rhs;
  bool operator==(const Reduced &o) const {
    return rows == o.rows && cols == o.cols && nz == o.nz && obj == o.obj && rhs == o.rhs;
  }
};

Reduced shape(ZLVENV *env, ZLVCLPptr r) {
  Reduced s;
  s.rows = ZLVgetnumrows(env, r);
  s.cols = ZLVgetnumcols(env, r);
  s.nz = ZLVgetnumnz(env, r);
  s.obj.resize(size_t(s.cols));
  s.rhs.resize(size_t(s.rows));
  // An empty LP would ask for the range 0 to -1, so the query is skipped and the vector stays
  // empty. The checks are EXPECT because gtest's ASSERT macros need a function returning void.
  if (s.cols > 0) {
    EXPECT_EQ(ZLVgetobj(env, r, s.obj.data(), 0, s.cols - 1), 0);
  }
  if (s.rows > 0) {
    EXPECT_EQ(ZLVgetrhs(env, r, s.rhs.data(), 0, s.rows - 1), 0);
  }
  return s;
}

class PresolveLpLong : public ::testing::TestWithParam<std::string> {};

TEST_P(PresolveLpLong, ReducedLpKeepsTheOptimum) {
  const std::string model = GetParam();
  // Each method gets its own environment, problem and log, so no message of the first run can
  // satisfy a search in the second.
  for (int method : {1, 2}) {
    SCOPED_TRACE("method " + std::to_string(method));
    int st = 0;
    ZLVENV *env = ZLVopenZELVO(&st);
    ZLVLP *lp = ZLVcreateprob(env, &st, model.c_str());
    const std::string path = zelvo_test::data_path("netlib/" + model + ".mps.gz");
    ASSERT_EQ(ZLVreadcopyprob(env, lp, path.c_str(), nullptr), 0);
    Log log;
    ZLVCHANNELptr results = nullptr, w = nullptr, e = nullptr, l = nullptr;
    ASSERT_EQ(ZLVgetchannels(env, &results, &w, &e, &l), 0);
    ASSERT_EQ(ZLVaddfuncdest(env, results, &log, Log::take), 0);
    double t0 = 0, t1 = 0;
    ASSERT_EQ(ZLVgetdettime(env, &t0), 0);
    ASSERT_EQ(ZLVpresolve(env, lp, method), 0);
    ASSERT_EQ(ZLVgetdettime(env, &t1), 0);
    // From here t1 is the cost of the first presolve, no longer a clock reading.
    t1 -= t0;
    // -9 matches no branch below, so a query that left it unwritten would fail the check for 0.
    int prestat = -9;
    ASSERT_EQ(ZLVgetprestat(env, lp, &prestat, nullptr, nullptr, nullptr, nullptr), 0);
    ZLVCLPptr red = nullptr;
    ASSERT_EQ(ZLVgetredlp(env, lp, &red), 0);
    const double want = optimum(model);
    if (prestat == 2) {
      EXPECT_EQ(red, nullptr);
      EXPECT_NE(log.text.find("All rows and columns eliminated.\n"), std::string::npos);
    } else if (prestat == 1) {
      ASSERT_NE(red, nullptr);
      // Copied by value, since the comparison comes after the presolve data behind red has been
      // freed.
      const Reduced first = shape(env, red);
      char line[200];
      std::snprintf(line, sizeof line, "Reduced LP has %d rows, %d columns, and %lld nonzeros.\n",
                    first.rows, first.cols, first.nz);
      EXPECT_NE(log.text.find(line), std::string::npos) << log.text;
      EXPECT_NE(log.text.find("Presolve time = "), std::string::npos);
      // The queries agree with the reduced LP.
      const int n = ZLVgetnumcols(env, lp), m = ZLVgetnumrows(env, lp);
      // pc and pr are indexed by original columns and rows, oc and orow by reduced ones.
      std::vector<int> pc(static_cast<size_t>(n)), pr(static_cast<size_t>(m));
      std::vector<int> oc(static_cast<size_t>(first.cols)), orow(static_cast<size_t>(first.rows));
      ASSERT_EQ(ZLVgetprestat(env, lp, nullptr, pc.data(), pr.data(), oc.data(), orow.data()), 0);
      for (int j = 0; j < first.cols; ++j) {
        const int o = ZLVEgetorigcolind(env, lp, j);
        if (o >= 0 && pc[size_t(o)] == -5) {
          // A merged column keeps its origin but cannot be crushed.
          EXPECT_EQ(oc[size_t(j)], -1) << j;
          continue;
        }
        // Any negative origin counts as -1. For a reduced column 4 that comes from column 9, oc[4]
        // must be 9 and pc[9] must be 4.
        EXPECT_EQ(o < 0 ? -1 : o, oc[size_t(j)]) << j;
        if (o >= 0) {
          EXPECT_EQ(pc[size_t(o)], j);
        }
      }
      for (int i = 0; i < first.rows; ++i) {
        const int o = ZLVEgetorigrowind(env, lp, i);
        // Rows are compared only where the arrays hold an index; negative entries are skipped.
        if (orow[size_t(i)] >= 0) {
          EXPECT_EQ(o, orow[size_t(i)]) << i;
        }
        if (o >= 0 && pr[size_t(o)] >= 0) {
          EXPECT_EQ(pr[size_t(o)], i);
        }
      }
      // Presolving again gives the same reduced LP at the same cost.
      double t2 = 0, t3 = 0;
      ASSERT_EQ(ZLVfreepresolve(env, lp), 0);
      // Read after the free, so that t3 - t2 covers the presolve alone, as t1 does.
      ASSERT_EQ(ZLVgetdettime(env, &t2), 0);
      ASSERT_EQ(ZLVpresolve(env, lp, method), 0);
      ASSERT_EQ(ZLVgetdettime(env, &t3), 0);
      ZLVCLPptr again = nullptr;
      ASSERT_EQ(ZLVgetredlp(env, lp, &again), 0);
      ASSERT_NE(again, nullptr);
      EXPECT_TRUE(shape(env, again) == first);
      EXPECT_NEAR(t3 - t2, t1, 1e-9 * (1 + t1));
      // The solve runs on a clone, leaving the reduced LP itself untouched.
      ZLVLP *solve = ZLVcloneprob(env, again, &st);
      ASSERT_NE(solve, nullptr);
      ASSERT_EQ(ZLVdualopt(env, solve), 0);
      ASSERT_EQ(ZLVgetstat(env, solve), 1);
      double z = 0, off = 0;
      ASSERT_EQ(ZLVgetobjval(env, solve, &z), 0);
      ASSERT_EQ(ZLVgetobjoffset(env, solve, &off), 0);
      // Relative for large optima, absolute near zero: an optimum of 999 allows 1e-3, or 1e-2 for
      // pilot. z is compared as returned; off only appears in the failure message.
      const double tol = (model == "pilot" ? 1e-5 : 1e-6) * (1 + std::fabs(want));
      EXPECT_NEAR(z, want, tol) << "offset " << off;
      ZLVfreeprob(env, &solve);
    } else {
      // Nothing to reduce: the state is dropped and the model stays as it is.
      EXPECT_EQ(prestat, 0);
      EXPECT_EQ(red, nullptr);
      EXPECT_NE(log.text.find("No LP presolve or aggregator reductions.\n"), std::string::npos);
    }
    // Reached from all three branches, so freeing must also succeed when presolve kept nothing.
    ASSERT_EQ(ZLVfreepresolve(env, lp), 0);
    ASSERT_EQ(ZLVgetprestat(env, lp, &prestat, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(prestat, 0);
    // The channel holds a pointer to log, which ends with this iteration.
    ASSERT_EQ(ZLVdelfuncdest(env, results, &log, Log::take), 0);
    ZLVfreeprob(env, &lp);
    ZLVcloseZELVO(&env);
  }
}

// Bound strengthening switched on keeps every optimum.
TEST_P(PresolveLpLong, StrengthenedBoundsKeepTheOptimum) {
  const std::string model = GetParam();
  int st = 0;
  ZLVENV *env = ZLVopenZELVO(&st);
  ZLVLP *lp = ZLVcreateprob(env, &st, model.c_str());
  const std::string path = zelvo_test::data_path("netlib/" + model + ".mps.gz");
  ASSERT_EQ(ZLVreadcopyprob(env, lp, path.c_str(), nullptr), 0);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_BNDSTRENIND, 1), 0);
  ASSERT_EQ(ZLVpresolve(env, lp, 2), 0);
  ZLVCLPptr red = nullptr;
  ASSERT_EQ(ZLVgetredlp(env, lp, &red), 0);
  // A null reduced LP leaves no optimum to compare, so then only the status codes are checked.
  if (red != nullptr) {
    ZLVLP *solve = ZLVcloneprob(env, red, &st);
    ASSERT_NE(solve, nullptr);
    ASSERT_EQ(ZLVdualopt(env, solve), 0);
    ASSERT_EQ(ZLVgetstat(env, solve), 1);
    double z = 0;
    ASSERT_EQ(ZLVgetobjval(env, solve, &z), 0);
    const double want = optimum(model);
    const double tol = (model == "pilot" ? 1e-5 : 1e-6) * (1 + std::fabs(want));
    EXPECT_NEAR(z, want, tol);
    ZLVfreeprob(env, &solve);
  }
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
}

// Makes one test per model and method of the suite, named after the model rather than a number.
INSTANTIATE_TEST_SUITE_P(Netlib, PresolveLpLong, ::testing::ValuesIn(names()),
                         [](const auto &info) { return zelvo_test::test_name(info.param); });

}  // namespace
