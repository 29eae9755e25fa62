// The LP presolve on tiny models: each reduction keeps the optimum (solved
// with and without presolve), the verdicts and their mapping by the
// reductions allowed, the presolve status queries and the log lines.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "presolve_fixture.h"
#include "zelvo.h"
#include "zelvo/env/callback.h"
#include "zelvo/env/limits.h"
#include "zelvo/presolve/presolve_lp.h"
#include "zelvo/presolve/presolve_parallel.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/presolve/unpreslv.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"

// The model tables leave the range and type members of their rows empty.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

using presolve_test::INF;
using presolve_test::Log;
using presolve_test::Model;

class PresolveLp : public presolve_test::LoggedFixture {
 protected:
  void SetUp() override {
    LoggedFixture::SetUp();
  }
  // Optimum of the model as loaded, by the dual simplex without presolve.
  double direct(const Model &m) {
    int s = 0;
    ZLVLP *q = ZLVcreateprob(env, &s, "direct");
    EXPECT_EQ(presolve_test::load(env, q, m), 0);
    EXPECT_EQ(ZLVdualopt(env, q), 0);
    EXPECT_EQ(ZLVgetstat(env, q), 1);
    double z = NAN;
    EXPECT_EQ(ZLVgetobjval(env, q, &z), 0);
    ZLVfreeprob(env, &q);
    return z;
  }
  // Presolves lp and returns the reduced optimum (with its offset), or the
  // offset alone when presolve removed everything.
  double reduced(int *prestat) {
    EXPECT_EQ(ZLVpresolve(env, lp, 2), 0);
    EXPECT_EQ(ZLVgetprestat(env, lp, prestat, nullptr, nullptr, nullptr, nullptr), 0);
    if (*prestat == 0) return direct_lp();
    ZLVCLPptr red = nullptr;
    EXPECT_EQ(ZLVgetredlp(env, lp, &red), 0);
    if (*prestat == 2) {
      EXPECT_EQ(red, nullptr);
      return lp->presolve->obj_offset;
    }
    int s = 0;
    ZLVLP *q = ZLVcloneprob(env, red, &s);
    EXPECT_EQ(ZLVdualopt(env, q), 0);
    EXPECT_EQ(ZLVgetstat(env, q), 1);
    double z = NAN;
    EXPECT_EQ(ZLVgetobjval(env, q, &z), 0);
    ZLVfreeprob(env, &q);
    return z;
  }
  double direct_lp() {
    EXPECT_EQ(ZLVdualopt(env, lp), 0);
    double z = NAN;
    EXPECT_EQ(ZLVgetobjval(env, lp, &z), 0);
    return z;
  }
};

struct Case {
  const char *what;
  Model m;
  int prestat;     // expected presolve status
  int reduce = 3;  // ZLV_PARAM_REDUCE
};

// Each model exercises one reduction; its optimum must survive presolve.
TEST_F(PresolveLp, ReductionsKeepTheOptimum) {
  const std::vector<Case> cases = {
      // Singleton rows: 2x <= 6 bounds x by 3, -y >= -6 bounds y by 6.
      {"singleton rows", {{0, 0}, {10, 10}, {-1, -1}, {{2, 0}, {0, -1}, {1, 1}}, "LGL", {6, -6, 8}},
       2},
      // An equality singleton fixes x at 7/3.
      {"equality singleton", {{0, 0}, {10, 10}, {1, 1}, {{3, 0}, {1, 1}}, "EG", {7, 4}}, 2},
      // x + y <= 2 over [0,1] is redundant; the rest is a small LP.
      {"redundant row",
       {{0, 0, 0}, {1, 1, 5}, {-1, -2, 1}, {{1, 1, 0}, {1, 1, 1}, {1, -1, 1}}, "LLG", {2, 6, 0.5}},
       1},
      // x + y <= 0 forces x = y = 0; x + y >= 2 forces both to 1.
      {"forcing at minimum",
       {{0, 0, 0}, {1, 1, 4}, {-1, -1, -1}, {{1, 1, 0}, {1, 0, 1}, {0, 1, 1}}, "LLL", {0, 3, 3}},
       2},
      {"forcing at maximum",
       {{0, 0, 0}, {1, 1, 4}, {1, 1, 1}, {{1, 1, 0}, {1, 0, 1}, {0, 1, 1}}, "GGG", {2, 2, 2}},
       2},
      // x - y = 0 with x in [0,1], y in [1,5] forces x = y = 1.
      {"forcing equality", {{0, 1, 0}, {1, 5, 3}, {2, 1, -1}, {{1, -1, 0}, {1, 1, 1}}, "EL", {0, 4}},
       2},
      // An empty column goes to the bound its cost prefers.
      {"empty columns",
       {{2, -INF, 0}, {5, 4, 3}, {3, -3, 1}, {{0, 0, 1}, {0, 0, 1}}, "GL", {1, 3}},
       2},
      // x in [0, inf) is implied free by x + y + z = 10 with y, z in [0, 4].
      {"implied free singleton",
       {{0, 0, 0}, {INF, 4, 4}, {1, -1, 2}, {{1, 1, 1}, {0, 1, -1}}, "EL", {10, 1}},
       1},
      // A free x pulled by its cost against x + 2y <= 10.
      {"free singleton in an inequality",
       {{-INF, 0, 0}, {INF, 3, 5}, {-1, -1, 1}, {{1, 2, 0}, {0, 1, 1}}, "LG", {10, 1}},
       2},
      // s in [1, 10] without cost is the slack of x + 2y + s = 4: fixed at 1,
      // the row becomes x + 2y <= 3; with s in [-10, -1] it becomes >= 5.
      {"slack singleton at its lower bound",
       {{0, 0, 1}, {2, 2, 10}, {-1, -1, 0}, {{1, 2, 1}, {1, -1, 0}}, "EG", {4, -1}},
       1},
      {"slack singleton at its upper bound",
       {{0, 0, -10}, {4, 4, -1}, {1, 1, 0}, {{1, 2, 1}, {1, -1, 0}}, "EG", {4, -1}},
       2},
      // Dual fixing: y's cost pulls it down and no row holds it there (y at
      // 0); z costs nothing and no row stops it going up (z at 3).
      {"dual fixing",
       {{0, 0, 0}, {5, 5, 3}, {-1, 1, 0}, {{1, 1, -1}, {2, -1, 0}}, "LG", {6, -3}},
       2},
      // x + z <= 3 and y + w <= 3 imply x, y <= 3, so x + y <= 10 goes.
      {"row redundant by implied bounds",
       {{0, 0, 0, 0}, {10, 10, 10, 10}, {-1, -1, -1, -1},
        {{1, 0, 1, 0}, {0, 1, 0, 1}, {1, 1, 0, 0}}, "LLL", {3, 3, 10}},
       1, 1},
      // With dual reductions the unique lock rows of z and w become
      // equalities and everything goes.
      {"lock rows made equalities",
       {{0, 0, 0, 0}, {10, 10, 10, 10}, {-1, -1, -1, -1},
        {{1, 0, 1, 0}, {0, 1, 0, 1}, {1, 1, 0, 0}}, "LLL", {3, 3, 10}},
       2},
      // y >= 0 with cost 3 bounds the dual of 0.2x + y >= 1 by 3, so x's
      // reduced cost stays in [0.4, 1] and x sits at 0.
      {"dual bounds", {{0, 0}, {INF, INF}, {1, 3}, {{0.2, 1}}, "G", {1}}, 2},
      // A singleton's cost of -1e30 gives a dual bound beyond the infinity:
      // no bound, not a contradiction with the row's free dual.
      {"dual bound beyond the infinity",
       {{0, 0}, {INF, INF}, {-1e30, 1}, {{1, 1}}, "E", {1}}, 2},
      // x >= 0 costs nothing and only relaxes -x + y <= 2 and x + z >= 1
      // by growing: x leaves with both rows.
      {"free column with its rows",
       {{0, 0, 0}, {INF, 5, 5}, {0, -1, 1}, {{-1, 1, 0}, {1, 0, 1}, {0, 1, 1}}, "LGL",
        {2, 1, 4}},
       2},
      // A ranged row: its range column stays, the row becomes an equality.
      {"ranged row",
       {{0, 0, 0}, {4, 4, 4}, {-1, -2, -1}, {{1, 1, 1}, {1, 2, 0}, {0, 1, 3}}, "RLL", {1, 6, 7},
        {2, 0, 0}},
       0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_REDUCE, c.reduce), 0);
    ASSERT_EQ(presolve_test::load(env, lp, c.m), 0);
    const double want = direct(c.m);
    int prestat = -9;
    log.text.clear();
    const double got = reduced(&prestat);
    EXPECT_EQ(prestat, c.prestat);
    if (c.prestat != 0) {
      EXPECT_NE(log.text.find("LP Presolve eliminated"), std::string::npos) << log.text;
    }
    EXPECT_NEAR(got, want, 1e-9 * (1 + std::fabs(want)));
    ASSERT_EQ(ZLVfreepresolve(env, lp), 0);
    // The same model as a maximisation of the negated objective.
    Model neg = c.m;
    for (double &v : neg.obj) v = -v;
    ASSERT_EQ(presolve_test::load(env, lp, neg), 0);
    ASSERT_EQ(ZLVchgobjsen(env, lp, -1), 0);
    const double got_max = reduced(&prestat);
    EXPECT_EQ(prestat, c.prestat) << "maximised";
    EXPECT_NEAR(got_max, -want, 1e-9 * (1 + std::fabs(want))) << "maximised";
    ASSERT_EQ(ZLVfreepresolve(env, lp), 0);
  }
}

// Verdicts of the reductions and their mapping by ZLV_PARAM_REDUCE.
TEST_F(PresolveLp, Verdicts) {
  struct V {
    const char *what;
    Model m;
    int reduce;
    int want;
  };
  const std::vector<V> cases = {
      // x + y <= -1 over [0,1]: no point meets it.
      {"infeasible row", {{0, 0}, {1, 1}, {1, 1}, {{1, 1}, {1, -1}}, "LL", {-1, 1}}, 3, 1117},
      // 3x = 7 on an integer column is not met (continuous here: x in [0,2]).
      {"equality outside bounds", {{0, 0}, {2, 2}, {1, 1}, {{3, 0}, {1, 1}}, "EL", {7, 3}}, 3, 1117},
      // An empty column with cost -1 and no upper bound.
      {"dual infeasible column", {{0, 0}, {1, INF}, {1, -1}, {{1, 0}, {1, 0}}, "LG", {1, 0}}, 3, 1101},
      {"dual only", {{0, 0}, {1, INF}, {1, -1}, {{1, 0}, {1, 0}}, "LG", {1, 0}}, 2, 1118},
      // A right-hand side of 1e20 on x + y >= b: infeasible or unbounded,
      // reported infeasible when only primal reductions run.
      {"infinite right-hand side", {{0, 0}, {1, 1}, {1, 1}, {{1, 1}}, "G", {1e20}}, 3, 1101},
      {"primal only", {{0, 0}, {1, 1}, {1, 1}, {{1, 1}}, "G", {1e20}}, 1, 1117},
      // The same implied bounds make x + y >= 7 unsatisfiable.
      {"row infeasible by implied bounds",
       {{0, 0, 0, 0}, {10, 10, 10, 10}, {-1, -1, -1, -1},
        {{1, 0, 1, 0}, {0, 1, 0, 1}, {1, 1, 0, 0}}, "LLG", {3, 3, 7}},
       3, 1117},
      // Empty row 0 <= -1e-5.
      {"empty row", {{0}, {1}, {1}, {{0}, {1}}, "LL", {-1e-5, 1}}, 3, 1117},
  };
  for (const V &c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_REDUCE, c.reduce), 0);
    ASSERT_EQ(presolve_test::load(env, lp, c.m), 0);
    EXPECT_EQ(ZLVpresolve(env, lp, 2), c.want);
    int prestat = -9;
    ASSERT_EQ(ZLVgetprestat(env, lp, &prestat, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(prestat, 0) << "a failed presolve keeps no state";
  }
  EXPECT_NE(log.text.find("Row 'c1' infeasible, all entries at implied bounds.\n"),
            std::string::npos)
      << log.text;
  EXPECT_NE(log.text.find("Dual infeasible due to empty column 'x2'.\n"), std::string::npos);
  EXPECT_NE(log.text.find("Infeasibility row 'c1':  0 <= -1e-05.\n"), std::string::npos);
  EXPECT_NE(log.text.find("Implied bounds make row 'c3' infeasible.\n"), std::string::npos);
}

// A column left unbounded with no live entries: the empty-column text only
// for a column with no entries in the model; otherwise the message names the
// last of its rows presolve removed and the reduction that removed it. The
// status stays 4 (unbounded or infeasible) for every LP optimiser.
TEST_F(PresolveLp, UnboundedColumnNamesTheReduction) {
  struct V {
    const char *what;
    Model m;
    const char *line;
  };
  const char *lead = "Dual infeasible: column 'x2' is unbounded in its improving direction "
                     "once presolve removed the rows it was in; the last, ";
  const std::vector<V> cases = {
      {"empty in the model", {{0, 0}, {INF, INF}, {-1, -1}, {{1, 0}}, "L", {3}},
       "Dual infeasible due to empty column 'x2'.\n"},
      // x1 + x2 >= -1 holds at any nonnegative point.
      {"redundant row", {{0, 0}, {INF, INF}, {1, -1}, {{1, 1}, {1, 0}}, "GL", {-1, 3}},
       "row 'c1', was removed by redundant row removal.\n"},
      {"singleton row", {{0, 0}, {INF, INF}, {1, -1}, {{0, 1}, {1, 0}}, "GL", {1, 3}},
       "row 'c1', was removed by a singleton row reduction.\n"},
      {"free row", {{0, 0}, {INF, INF}, {1, -1}, {{1, 1}, {1, 0}}, "GL", {-1e30, 3}},
       "row 'c1', was removed by free row removal.\n"},
      // c1 goes as redundant, then x1 is a free column singleton of c2, which
      // is substituted out with its row.
      {"free column singleton", {{0, 0}, {INF, INF}, {-1, -1}, {{1, 1}, {1, -1}}, "GL", {-1, 3}},
       "row 'c2', was removed by a free column singleton substitution.\n"},
  };
  int (*const opts[])(ZLVCENVptr, ZLVLPptr) = {ZLVlpopt, ZLVprimopt, ZLVdualopt};
  for (const V &c : cases) {
    for (auto *opt : opts) {
      SCOPED_TRACE(c.what);
      log.text.clear();
      ASSERT_EQ(presolve_test::load(env, lp, c.m), 0);
      ASSERT_EQ(opt(env, lp), 0);
      EXPECT_EQ(ZLVgetstat(env, lp), 4);
      const bool empty = std::string(c.line).find("empty column") != std::string::npos;
      const std::string want = empty ? std::string(c.line) : lead + std::string(c.line);
      EXPECT_NE(log.text.find(want), std::string::npos) << log.text;
      if (!empty) {
        EXPECT_EQ(log.text.find("empty column"), std::string::npos) << log.text;
      }
    }
  }
}

TEST_F(PresolveLp, MessagesOnlyUnderTheLogSwitch) {
  const Model m{{0, 0}, {1, 1}, {1, 1}, {{1, 1}, {1, -1}}, "LL", {-1, 1}};
  ASSERT_EQ(presolve_test::load(env, lp, m), 0);
  ASSERT_EQ(ZLVsetintparam(env, 1043, 0), 0);
  EXPECT_EQ(ZLVpresolve(env, lp, 2), 1117);
  EXPECT_EQ(log.text.find("infeasible, all entries"), std::string::npos);
  EXPECT_EQ(log.text.find("Presolve time = "), std::string::npos);
}

// After the passes (none here: no pass is allowed), the bounds the rows
// imply are computed for folding: x - y >= 5 and x + y <= 3 with y in
// [0, 1] give the free x the bounds [5, 3], which ends presolve with 1117;
// with folding off that step does not run and presolve ends without verdict.
TEST_F(PresolveLp, ImpliedBoundsAfterThePassesProveACrossedColumn) {
  const Model m{{-INF, 0}, {INF, 1}, {1, 0}, {{1, -1}, {1, 1}}, "GL", {5, 3}};
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_PREPASS, 0), 0);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_PREDUAL, -1), 0);
  for (const int folding : {-1, 0}) {
    SCOPED_TRACE(folding);
    log.text.clear();
    ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_FOLDING, folding), 0);
    ASSERT_EQ(presolve_test::load(env, lp, m), 0);
    EXPECT_EQ(ZLVpresolve(env, lp, 2), folding == 0 ? 0 : 1117);
    EXPECT_EQ(log.text.find("Bound infeasibility column 'x1'.\n") != std::string::npos, folding != 0)
        << log.text;
  }
}

// The driver charges its own loops over the columns: the bound
// strengthening looks at every column twice (the crossing test and the
// strengthening), so switching it on costs its implied bounds and 2 ticks
// per column more.
TEST_F(PresolveLp, BoundStrengtheningChargesItsColumnLoops) {
  const Model m{{0, 0, 0}, {INF, INF, INF}, {1, 2, 1}, {{1, 1, 1}, {2, 1, 3}}, "LL", {4, 6}};
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_PREPASS, 0), 0);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_PREDUAL, -1), 0);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_FOLDING, 0), 0);
  auto ticks = [&](int strengthen) {
    EXPECT_EQ(ZLVsetintparam(env, ZLV_PARAM_BNDSTRENIND, strengthen), 0);
    EXPECT_EQ(presolve_test::load(env, lp, m), 0);
    DetClock *clk = detmt_env_clock(inner());
    const uint64_t t0 = detclock_read(clk);
    EXPECT_EQ(ZLVpresolve(env, lp, 1), 0);
    const uint64_t t = detclock_read(clk) - t0;
    EXPECT_EQ(ZLVfreepresolve(env, lp), 0);
    return t;
  };
  const uint64_t on = ticks(1), off = ticks(0);
  // The implied bounds and what follows from the strengthened bounds come
  // to 243 on this model; the two loops over its 3 columns add 6.
  EXPECT_EQ(on - off, 249u);
}

// Status queries: the ranged row made an equality, its range column, the
// origin of every presolved line and the summary lines.
TEST_F(PresolveLp, StatusQueriesAndSummary) {
  int prestat = -9;
  ASSERT_EQ(ZLVgetprestat(env, lp, &prestat, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(prestat, 0);
  EXPECT_EQ(ZLVgetprestat(env, lp, nullptr, nullptr, nullptr, nullptr, nullptr), 1004);
  // Row 0 is ranged, row 1 a singleton, row 2 and 3 stay; x3 is empty.
  const Model m{{0, 0, 0, 0},
                {4, 4, 4, 2},
                {-1, -2, -1, 1},
                {{1, 1, 1, 0}, {0, 2, 0, 0}, {1, 2, 0, 0}, {0, 1, 3, 0}},
                "RLLL",
                {1, 6, 6, 7},
                {2, 0, 0, 0}};
  ASSERT_EQ(presolve_test::load(env, lp, m), 0);
  const double want = direct(m);
  ASSERT_EQ(ZLVpresolve(env, lp, 2), 0);
  ASSERT_EQ(ZLVgetprestat(env, lp, &prestat, nullptr, nullptr, nullptr, nullptr), 0);
  ASSERT_EQ(prestat, 1);
  ZLVCLPptr red = nullptr;
  ASSERT_EQ(ZLVgetredlp(env, lp, &red), 0);
  ASSERT_NE(red, nullptr);
  const int rr = ZLVgetnumrows(env, red), rc = ZLVgetnumcols(env, red);
  std::vector<int> pc(4), pr(4), oc(static_cast<size_t>(rc)), orow(static_cast<size_t>(rr));
  ASSERT_EQ(ZLVgetprestat(env, lp, nullptr, pc.data(), pr.data(), oc.data(), orow.data()), 0);
  EXPECT_EQ(pr[0], -3) << "a ranged row made an equality";
  EXPECT_EQ(pr[1], -1) << "the singleton row is gone";
  EXPECT_EQ(pc[3], -1) << "the empty column sits at its lower bound";
  int range_cols = 0;
  for (int j = 0; j < rc; ++j) {
    const int o = ZLVEgetorigcolind(env, lp, j);
    if (o < 0) {
      EXPECT_EQ(o, -1) << "the first range column";
      ++range_cols;
      EXPECT_EQ(oc[size_t(j)], -1);
    } else {
      EXPECT_EQ(oc[size_t(j)], o);
      EXPECT_EQ(pc[size_t(o)], j);
    }
  }
  EXPECT_EQ(range_cols, 1);
  for (int i = 0; i < rr; ++i) {
    const int o = ZLVEgetorigrowind(env, lp, i);
    ASSERT_GE(o, 0);
    EXPECT_EQ(orow[size_t(i)], pr[size_t(o)] == -3 ? -1 : o);
  }
  // Outside the presolved lines there is no origin.
  EXPECT_EQ(ZLVEgetorigcolind(env, lp, -1), -1);
  EXPECT_EQ(ZLVEgetorigcolind(env, lp, 1000000), -1);
  EXPECT_EQ(ZLVEgetorigrowind(env, lp, -1), -1);
  EXPECT_EQ(ZLVEgetorigrowind(env, lp, rr), -1);
  EXPECT_NE(log.text.find("Tried aggregator 1 time.\n"), std::string::npos) << log.text;
  EXPECT_NE(log.text.find("LP Presolve eliminated 1 rows and 1 columns.\n"), std::string::npos)
      << log.text;
  const std::string size = "Reduced LP has " + std::to_string(rr) + " rows, " +
                           std::to_string(rc) + " columns, and " +
                           std::to_string(ZLVgetnumnz(env, red)) + " nonzeros.\n";
  EXPECT_NE(log.text.find(size), std::string::npos) << log.text;
  int s = 0;
  ZLVLP *q = ZLVcloneprob(env, red, &s);
  ASSERT_EQ(ZLVdualopt(env, q), 0);
  double z = 0;
  ASSERT_EQ(ZLVgetobjval(env, q, &z), 0);
  EXPECT_NEAR(z, want, 1e-9);
  ZLVfreeprob(env, &q);
  ASSERT_EQ(ZLVfreepresolve(env, lp), 0);
  ASSERT_EQ(ZLVgetprestat(env, lp, &prestat, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(prestat, 0);
}

TEST_F(PresolveLp, EverythingEliminated) {
  const Model m{{0, 0}, {10, 10}, {-1, -1}, {{2, 0}, {0, 1}}, "LL", {6, 2}};
  ASSERT_EQ(presolve_test::load(env, lp, m), 0);
  ASSERT_EQ(ZLVpresolve(env, lp, 1), 0);
  int prestat = -9;
  std::vector<int> pr(2, 7);
  ASSERT_EQ(ZLVgetprestat(env, lp, &prestat, nullptr, pr.data(), nullptr, nullptr), 0);
  EXPECT_EQ(prestat, 2);
  EXPECT_EQ(pr[0], 7) << "no row status without a presolved problem";
  EXPECT_NE(log.text.find("All rows and columns eliminated.\n"), std::string::npos);
  EXPECT_NE(log.text.find("Presolve time = "), std::string::npos);
  EXPECT_DOUBLE_EQ(lp->presolve->obj_offset, -5.0);
  ZLVCLPptr red = lp;
  ASSERT_EQ(ZLVgetredlp(env, lp, &red), 0);
  EXPECT_EQ(red, nullptr);
}

// With a lazy-constraint callback registered an eliminated problem still
// gets its (empty) presolved problem, for the callback to act on; the
// presolved problem takes the problem's mode word.
TEST_F(PresolveLp, EverythingEliminatedKeepsAPresolvedProblemForACallback) {
  const Model m{{0, 0}, {10, 10}, {-1, -1}, {{2, 0}, {0, 1}}, "LL", {6, 2}};
  ASSERT_EQ(presolve_test::load(env, lp, m), 0);
  auto cut = [](ZLVCENVptr, void *, int, void *, int *) { return 0; };
  ASSERT_EQ(ZLVsetlazyconstraintcallbackfunc(env, cut, nullptr), 0);
  lp->mode_word = 4;
  ASSERT_EQ(ZLVpresolve(env, lp, 1), 0);
  EXPECT_EQ(log.text.find("All rows and columns eliminated.\n"), std::string::npos) << log.text;
  EXPECT_NE(log.text.find("Reduced LP has 0 rows, 0 columns, and 0 nonzeros.\n"), std::string::npos)
      << log.text;
  ZLVCLPptr red = nullptr;
  ASSERT_EQ(ZLVgetredlp(env, lp, &red), 0);
  ASSERT_NE(red, nullptr);
  EXPECT_EQ(red->mode_word, 4);
  ASSERT_EQ(ZLVsetlazyconstraintcallbackfunc(env, nullptr, nullptr), 0);
}

// The size lines of a reduced mixed-integer problem count its column
// types, sets and indicators.
TEST_F(PresolveLp, ReducedMipSizeLinesCountTypes) {
  const Model m{{0, 0, 0, 0, 0},
                {1, 5, 10, 1, 7},
                {-3, -2, -1, -4, -1},
                {{3, 2, 1, 5, 2}, {2, 3, 4, 1, 1}, {1, 1, 1, 1, 1}, {0, 0, 1, 0, 0}},
                "LLLL",
                {17.5, 19.5, 9.5, 20}};
  ASSERT_EQ(presolve_test::load(env, lp, m), 0);
  const int idx[5] = {0, 1, 2, 3, 4};
  const char types[5] = {'B', 'I', 'C', 'B', 'I'};
  ASSERT_EQ(ZLVchgctype(env, lp, 5, idx, types), 0);
  ASSERT_EQ(ZLVpresolve(env, lp, 1), 0);
  ZLVCLPptr red = nullptr;
  ASSERT_EQ(ZLVgetredlp(env, lp, &red), 0);
  ASSERT_NE(red, nullptr) << log.text;
  const std::string line = "Reduced MIP has " + std::to_string(ZLVgetnumbin(env, red)) + " binaries, " +
                           std::to_string(ZLVgetnumint(env, red)) + " generals, 0 SOSs, and 0 indicators.\n";
  EXPECT_NE(log.text.find(line), std::string::npos) << log.text;
}

TEST_F(PresolveLp, NothingToReduce) {
  const Model m{{0, 0}, {INF, INF}, {-1, -1}, {{1, 2}, {3, 1}}, "LL", {4, 6}};
  ASSERT_EQ(presolve_test::load(env, lp, m), 0);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_AGGIND, 0), 0);
  ASSERT_EQ(ZLVpresolve(env, lp, 2), 0);
  int prestat = -9;
  ASSERT_EQ(ZLVgetprestat(env, lp, &prestat, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(prestat, 0);
  EXPECT_NE(log.text.find("Tried aggregator 0 times.\n"), std::string::npos) << log.text;
  EXPECT_NE(log.text.find("No LP presolve or aggregator reductions.\n"), std::string::npos);
  // The queries answer for the problem itself.
  EXPECT_EQ(ZLVEgetorigcolind(env, lp, 1), 1);
  EXPECT_EQ(ZLVEgetorigrowind(env, lp, 1), 1);
}

// Removing a free column with its rows (its record kind 2) needs both
// reformulation bits.
TEST_F(PresolveLp, FreeColumnNeedsReformulations) {
  const Model m{{0, 0, 0}, {INF, 5, 5}, {0, -1, 1}, {{-1, 1, 0}, {1, 0, 1}, {0, 1, 1}}, "LGL",
                {2, 1, 4}};
  ASSERT_EQ(presolve_test::load(env, lp, m), 0);
  for (int reform : {3, 1}) {
    SCOPED_TRACE(reform);
    ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_PREREFORM, reform), 0);
    ASSERT_EQ(ZLVpresolve(env, lp, 2), 0);
    ASSERT_NE(lp->presolve, nullptr);
    int freed = 0;
    for (const ReductionRecord *r = lp->presolve->reduction_top; r != nullptr; r = r->prev)
      freed += r->kind == 2 && r->index == 0;
    EXPECT_EQ(freed, reform == 3 ? 1 : 0);
  }
}

// In a mixed-integer problem a free column goes with its rows through an
// auxiliary record: uncrushing rounds the largest (upward) or smallest
// (downward) value its removed rows ask of it. Upward: x - y1 >= 2.5 and
// x + y2 >= 1 at y = (5, 0) give ceil(max(0, 7.5, 1)) = 8. Downward:
// x + y1 <= 2.5 and 2x + y2 <= 3 at y = (1, 0) give floor(min(10, 1.5, 1.5)).
TEST_F(PresolveLp, FreeIntegerColumnLeavesWithItsRows) {
  struct FreeCase {
    const char *what;
    Model m;
    int marker;
    std::vector<double> y;
    double x;
  };
  const FreeCase cases[] = {
      {"upward", {{0, 0, 0}, {INF, 5, 5}, {0, -1, 1}, {{1, -1, 0}, {1, 0, 1}}, "GG", {2.5, 1}, {}, "ICC"},
       -1, {5, 0}, 8},
      {"downward", {{-INF, 0, 0}, {10, 5, 5}, {0, -1, 1}, {{1, 1, 0}, {2, 0, 1}}, "LL", {2.5, 3}, {}, "ICC"},
       -2, {1, 0}, 1},
  };
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_PREREFORM, 3), 0);
  for (const FreeCase &c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(presolve_test::load(env, lp, c.m), 0);
    ZLVENV *e = inner();
    ASSERT_EQ(preutil_create_presolve(e, lp, nullptr, 2, 0, 0), 0);
    PresolveState *ps = lp->presolve;
    ASSERT_NE(ps->is_mip, 0);
    preutil_row_activities(ps, detmt_dummy_clock());
    ASSERT_EQ(presolve_dual_columns(e, ps), 0);
    EXPECT_EQ(ps->col_count0[0], -1);
    EXPECT_EQ(ps->col_code[0], -5);
    EXPECT_EQ(ps->row_code[0], -3);
    EXPECT_EQ(ps->row_code[1], -3);
    EXPECT_EQ(ps->reduction_top, nullptr);
    const AuxReductionRecord *r = ps->aux_reduction_top;
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->column, 0);
    ASSERT_EQ(r->count, 5);
    EXPECT_EQ(r->indices[0], c.marker);
    double x[3] = {0, c.y[0], c.y[1]};
    unpreslv_apply_aux(r, x, 3);
    EXPECT_EQ(x[0], c.x);
    for (size_t i = 0; i < c.m.rows.size(); ++i) {
      double act = 0;
      for (int j = 0; j < 3; ++j) act += c.m.rows[i][size_t(j)] * x[j];
      EXPECT_TRUE(c.m.sense[i] == 'G' ? act >= c.m.rhs[i] : act <= c.m.rhs[i]) << "row " << i;
    }
    preutil_free_presolve(e, lp);
  }
}

// LP bound strengthening: x >= 0 in x + y <= 10 with y in [0, 5] gets the
// upper bound 10 relaxed by feas_tol * 10000; off by default for small LPs.
TEST_F(PresolveLp, BoundStrengthening) {
  const Model m{{0, 0}, {INF, 5}, {-1, -2}, {{1, 1}, {1, 1}}, "LG", {10, 2}};
  ASSERT_EQ(presolve_test::load(env, lp, m), 0);
  const double want = direct(m);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_REDUCE, 1), 0);
  ASSERT_EQ(ZLVpresolve(env, lp, 2), 0);
  int prestat = -9;
  ASSERT_EQ(ZLVgetprestat(env, lp, &prestat, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(prestat, 0) << "automatic strengthening needs more than 10000 columns";
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_BNDSTRENIND, 1), 0);
  ASSERT_EQ(ZLVpresolve(env, lp, 2), 0);
  ASSERT_EQ(ZLVgetprestat(env, lp, &prestat, nullptr, nullptr, nullptr, nullptr), 0);
  ASSERT_EQ(prestat, 1);
  ASSERT_NE(lp->presolve->strengthened, nullptr);
  EXPECT_EQ(lp->presolve->strengthened[0], 1);
  EXPECT_EQ(lp->presolve->strengthened[1], 0);
  ZLVCLPptr red = nullptr;
  ASSERT_EQ(ZLVgetredlp(env, lp, &red), 0);
  double ub = 0;
  ASSERT_EQ(ZLVgetub(env, red, &ub, 0, 0), 0);
  EXPECT_NEAR(ub, 10.01, 1e-12);
  int s = 0;
  ZLVLP *q = ZLVcloneprob(env, red, &s);
  ASSERT_EQ(ZLVdualopt(env, q), 0);
  double z = 0;
  ASSERT_EQ(ZLVgetobjval(env, q, &z), 0);
  EXPECT_NEAR(z, want, 1e-9);
  ZLVfreeprob(env, &q);
}

// The dual-bound step runs only with bound strengthening on.
TEST_F(PresolveLp, DualBoundsFollowBoundStrengthening) {
  const Model m{{0, 0}, {INF, INF}, {1, 3}, {{0.2, 1}}, "G", {1}};
  ASSERT_EQ(presolve_test::load(env, lp, m), 0);
  // The two columns are parallel; the duplicate-column step stays off here.
  ASSERT_EQ(ZLVsetlongparam(env, 1145, 0x10), 0);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_BNDSTRENIND, 0), 0);
  ASSERT_EQ(ZLVpresolve(env, lp, 2), 0);
  int prestat = -9;
  ASSERT_EQ(ZLVgetprestat(env, lp, &prestat, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(prestat, 0);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_BNDSTRENIND, -1), 0);
  ASSERT_EQ(ZLVpresolve(env, lp, 2), 0);
  ASSERT_EQ(ZLVgetprestat(env, lp, &prestat, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(prestat, 2);
}

TEST_F(PresolveLp, RefusedProblems) {
  const Model m{{0, 0}, {1, 1}, {1, 1}, {{1, 1}}, "L", {1}, {}, "IC"};
  ASSERT_EQ(presolve_test::load(env, lp, m), 0);
  // A MIP goes to the mixed-integer presolve.
  EXPECT_EQ(ZLVpresolve(env, lp, 2), 0);
  EXPECT_EQ(ZLVpresolve(env, nullptr, 2), 1009);
  lp->probtype = ZLV_PROB_FIXEDMILP;
  EXPECT_EQ(ZLVpresolve(env, lp, 2), 1023);
  lp->probtype = ZLV_PROB_LP;
  const Model c{{0, 0}, {1, 1}, {1, 1}, {{1, 1}}, "L", {1}, {}, ""};
  ASSERT_EQ(presolve_test::load(env, lp, c), 0);
  ASSERT_EQ(ZLVsetnumobjs(env, lp, 2), 0);
  EXPECT_EQ(ZLVpresolve(env, lp, 2), 1070);
  EXPECT_EQ(lp->presolve, nullptr);
}

// Limits seen by the progress line end presolve with their own codes (the
// optimisers run presolve inside their limit frame).
TEST_F(PresolveLp, LimitsEndPresolve) {
  const Model m{{0, 0, 0}, {1, 1, 4}, {-1, -1, -1}, {{1, 1, 0}, {1, 0, 1}, {0, 1, 1}}, "LLL",
                {0, 3, 3}};
  ASSERT_EQ(presolve_test::load(env, lp, m), 0);
  ZLVENV *e = inner();
  for (const auto &limit : {std::pair<double, double>{0.0, 1e75}, {1e75, 0.0}}) {
    LimitFrame frame{};
    callback_limits_push(e, &frame, limit.first, limit.second);
    EXPECT_EQ(presolve_lp(e, lp, 2), limit.first == 0.0 ? 1123 : 1124);
    callback_limits_pop(e);
    EXPECT_EQ(lp->presolve, nullptr);
  }
}

// Hidden parameter 1085: a verdict of the first run is not returned; the
// second run stops before the step that found it (here before any step,
// since the first run counted none) and leaves the verdict to the
// optimiser.
TEST_F(PresolveLp, RetryUnderHiddenParameter) {
  const Model m{{0, 0}, {1, 1}, {1, 1}, {{1, 1}, {1, -1}}, "LL", {-1, 1}};
  ASSERT_EQ(presolve_test::load(env, lp, m), 0);
  ASSERT_EQ(ZLVsetintparam(env, 1085, 1), 0);
  EXPECT_EQ(ZLVpresolve(env, lp, 2), 0);
  int prestat = -9;
  ASSERT_EQ(ZLVgetprestat(env, lp, &prestat, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(prestat, 0);
  EXPECT_NE(log.text.find("infeasible, all entries at implied bounds"), std::string::npos);
  EXPECT_NE(log.text.find("No LP presolve or aggregator reductions.\n"), std::string::npos);
  ASSERT_EQ(ZLVdualopt(env, lp), 0);
  EXPECT_EQ(ZLVgetstat(env, lp), 3) << "the optimiser finds the infeasibility";
}

// Dual fixing in a QP: min x0^2 + c0 x0 + x1^2 - 10 x1 over x0 in [1, 3],
// x1, x2 in [0, 10] with x0 + x1 + x2 <= 8. The row only stops the columns
// from rising. x0's gradient 2 x0 + c0 is nonnegative over [1, 3] for
// c0 = -1, so x0 goes to its lower bound; for c0 = -3 it changes sign there
// and x0 stays, as x1 does (2 x1 - 10 changes sign over [0, 10]; with x0
// fixed the row leaves x1 alone and later steps take it). The linear x2 of
// cost 0 goes to its lower bound. The postsolved optimum is the one without
// presolve.
TEST_F(PresolveLp, DualFixingInAQpFollowsTheObjectiveGradient) {
  struct Q {
    double c0;
    bool fixed;
  };
  for (const Q &c : {Q{-1, true}, Q{-3, false}}) {
    SCOPED_TRACE(c.c0);
    const Model m{{1, 0, 0}, {3, 10, 10}, {c.c0, -10, 0}, {{1, 1, 1}}, "L", {8}};
    ASSERT_EQ(presolve_test::load(env, lp, m), 0);
    const ZLVNNZ qb[] = {0, 1, 2};
    const int qc[] = {1, 1, 0}, qi[] = {0, 1};
    const double qv[] = {2, 2};
    ASSERT_EQ(ZLVcopyquad(env, lp, qb, qc, qi, qv), 0);
    ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_PREIND, 0), 0);
    ASSERT_EQ(ZLVqpopt(env, lp), 0);
    double want = 0;
    ASSERT_EQ(ZLVgetobjval(env, lp, &want), 0);
    ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_PREIND, 1), 0);
    ZLVENV *e = inner();
    ASSERT_EQ(presolve_qp_entry(e, lp, 2), 0);
    ASSERT_NE(lp->presolve, nullptr);
    ASSERT_NE(lp->presolve->col_code, nullptr);
    EXPECT_EQ(lp->presolve->col_code[0] < 0, c.fixed);
    if (!c.fixed) {
      EXPECT_GE(lp->presolve->col_code[1], 0);
    }
    EXPECT_LT(lp->presolve->col_code[2], 0);
    preutil_free_presolve(e, lp);
    ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_QPMETHOD, 2), 0);
    ASSERT_EQ(ZLVqpopt(env, lp), 0);
    double z = 0;
    ASSERT_EQ(ZLVgetobjval(env, lp, &z), 0);
    EXPECT_NEAR(z, want, 1e-7);
  }
}

// A forcing row fixes quadratic columns as any other: x0 + x1 <= 0 over
// x0, x1 in [0, 5] holds both at 0 in min x0^2 - x0 + x1^2 - 4 x1 (the
// gradients change sign over the box, so no dual step takes them first).
// The postsolved point is the optimum with row dual at most -1 (the only
// dual-feasible values) and nonnegative reduced costs.
TEST_F(PresolveLp, ForcingRowFixesQuadraticColumns) {
  const Model m{{0, 0}, {5, 5}, {-1, -4}, {{1, 1}}, "L", {0}};
  ASSERT_EQ(presolve_test::load(env, lp, m), 0);
  const ZLVNNZ qb[] = {0, 1};
  const int qc[] = {1, 1}, qi[] = {0, 1};
  const double qv[] = {2, 2};
  ASSERT_EQ(ZLVcopyquad(env, lp, qb, qc, qi, qv), 0);
  ZLVENV *e = inner();
  ASSERT_EQ(presolve_qp_entry(e, lp, 2), 0);
  ASSERT_NE(lp->presolve, nullptr);
  ASSERT_NE(lp->presolve->col_code, nullptr);
  EXPECT_LT(lp->presolve->col_code[0], 0);
  EXPECT_LT(lp->presolve->col_code[1], 0);
  preutil_free_presolve(e, lp);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_QPMETHOD, 2), 0);
  ASSERT_EQ(ZLVqpopt(env, lp), 0);
  EXPECT_EQ(ZLVgetstat(env, lp), 1);
  double z = 1, pi = 0, dj[2] = {-1, -1};
  ASSERT_EQ(ZLVgetobjval(env, lp, &z), 0);
  EXPECT_NEAR(z, 0.0, 1e-9);
  ASSERT_EQ(ZLVgetpi(env, lp, &pi, 0, 0), 0);
  ASSERT_EQ(ZLVgetdj(env, lp, dj, 0, 1), 0);
  EXPECT_LE(pi, -1 + 1e-9);
  EXPECT_GE(dj[0], -1e-9);
  EXPECT_GE(dj[1], -1e-9);
}

// With QCP duals a forcing row's record has its companion right after it:
// the row's columns in order, those going to a lower bound of 0 as -1-j.
// Row 0 (x0 + x1 - x2 <= -2) is forced at its minimum: x0 to 0, x1 to 1,
// x2 to its upper bound; row 1 (-x3 + x4 >= 2) at its maximum: x3 to 0,
// x4 to its upper bound. Without QCP duals no companion is pushed.
TEST_F(PresolveLp, ForcingRowCompanionMarksColumnsAtAZeroLowerBound) {
  const Model m{{0, 1, 0, 0, 0}, {5, 5, 3, 4, 2}, {1, 1, 1, 1, 1},
                {{1, 1, -1, 0, 0}, {0, 0, 0, -1, 1}}, "LG", {-2, 2}};
  for (const int duals : {0, 1}) {
    SCOPED_TRACE(duals);
    ASSERT_EQ(presolve_test::load(env, lp, m), 0);
    ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_CALCQCPDUALS, duals), 0);
    ZLVENV *e = inner();
    ASSERT_EQ(preutil_create_presolve(e, lp, nullptr, 2, 0, 0), 0);
    PresolveState *ps = lp->presolve;
    ASSERT_EQ(ps->qcp_duals, duals);
    preutil_row_activities(ps, detmt_dummy_clock());
    ASSERT_EQ(presolve_forcing_rows(e, ps), 0);
    EXPECT_EQ(ps->row_count[0], -1);
    EXPECT_EQ(ps->row_count[1], -1);
    // Oldest first: per row its record, the companion, the column records.
    std::vector<const ReductionRecord *> recs;
    for (const ReductionRecord *r = ps->reduction_top; r != nullptr; r = r->prev) recs.insert(recs.begin(), r);
    const std::vector<int> kinds = duals ? std::vector<int>{9, 31, 4, 4, 5, 10, 31, 4, 5}
                                         : std::vector<int>{9, 4, 4, 5, 10, 4, 5};
    ASSERT_EQ(recs.size(), kinds.size());
    for (size_t k = 0; k < kinds.size(); ++k) EXPECT_EQ(recs[k]->kind, kinds[k]) << k;
    if (duals) {
      EXPECT_EQ(recs[1]->index, 0);
      ASSERT_EQ(recs[1]->count, 3);
      EXPECT_EQ(std::vector<int>(recs[1]->indices, recs[1]->indices + 3), (std::vector<int>{-1, 1, 2}));
      EXPECT_EQ(recs[6]->index, 1);
      ASSERT_EQ(recs[6]->count, 2);
      EXPECT_EQ(std::vector<int>(recs[6]->indices, recs[6]->indices + 2), (std::vector<int>{-4, 4}));
    }
    preutil_free_presolve(e, lp);
  }
}

// The forcing test's edges over x, y in [0, 1] with a tolerance of 1e-6:
// x + y <= -1e-7 is inside the forcing window (not infeasible), so both go
// to 0; a coefficient of 1e-8 is too small to force the row; a singleton
// row whose first stored entry's column is gone has its live entry moved
// first and is forced on it.
TEST_F(PresolveLp, ForcingRowWindowGuardAndSingleton) {
  struct Case {
    const char *what;
    std::vector<double> row;
    double rhs;
    bool fix_first;  // remove x at its lower bound before the step
    bool forced;
  };
  const Case cases[] = {
      {"inside the window", {1, 1}, -1e-7, false, true},
      {"coefficient below the guard", {1e-8, 1}, 0, false, false},
      {"singleton behind a removed entry", {1, 1}, 0, true, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const Model m{{0, 0}, {1, 1}, {1, 1}, {c.row}, "L", {c.rhs}};
    ASSERT_EQ(presolve_test::load(env, lp, m), 0);
    ZLVENV *e = inner();
    ASSERT_EQ(preutil_create_presolve(e, lp, nullptr, 2, 0, 0), 0);
    PresolveState *ps = lp->presolve;
    ps->feas_tol = 1e-6;
    preutil_row_activities(ps, detmt_dummy_clock());
    if (c.fix_first) {
      ASSERT_EQ(presolve_fix_column_at_bound(e, ps, 0, 0), 0);
      ASSERT_EQ(ps->row_count[0], 1);
    }
    EXPECT_EQ(presolve_forcing_rows(e, ps), 0);
    EXPECT_EQ(ps->row_count[0] < 0, c.forced);
    EXPECT_EQ(ps->col_count0[1] < 0, c.forced);
    if (c.fix_first) {
      EXPECT_EQ(ps->row_colidx[ps->row_start[0]], 1);
      EXPECT_EQ(ps->row_end[0], ps->row_start[0] + 1);
    }
    preutil_free_presolve(e, lp);
  }
}

// Primitive: fixing a column at its upper bound moves the activity, the
// right-hand side and the offset.
TEST_F(PresolveLp, FixingAtABound) {
  const Model m{{-INF, 0}, {5, 1}, {3, 1}, {{-2, 1}}, "L", {4}};
  ASSERT_EQ(presolve_test::load(env, lp, m), 0);
  ZLVENV *e = inner();
  ASSERT_EQ(preutil_create_presolve(e, lp, nullptr, 2, 0, 0), 0);
  PresolveState *ps = lp->presolve;
  preutil_row_activities(ps, detmt_dummy_clock());
  const RowActivity before = ps->activity[0];
  ASSERT_EQ(presolve_fix_column_at_bound(e, ps, 0, 1), 0);
  EXPECT_EQ(ps->activity[0].max_inf, before.max_inf - 1);
  EXPECT_NEAR(ps->activity[0].min, before.min + 10, 1e-12);
  EXPECT_DOUBLE_EQ(ps->rhs[0], 14.0);
  EXPECT_DOUBLE_EQ(ps->obj_offset, 15.0);
  EXPECT_EQ(ps->col_count0[0], -1);
  EXPECT_EQ(ps->row_count[0], 1);
  EXPECT_EQ(ps->cols_removed, 1);
  // An infinite value is refused.
  EXPECT_EQ(presolve_fix_column_at_bound(e, ps, 1, 2), 0);
  ps->lb[1] = -INF;
  ps->col_count0[1] = 0;
  EXPECT_EQ(presolve_fix_column_at_bound(e, ps, 1, 0), 1101);
  preutil_free_presolve(e, lp);
}

// Dropping rows through the row-wise copy: x0 (cost -1, no upper bound)
// lives only in row 0, so emptying it with the column check on ends in the
// unbounded verdict at once, with row 0 still counted live; without the
// check the drop goes through, an emptied column is not counted down
// again, and a removed row is dropped once.
TEST_F(PresolveLp, DroppingRowsSettlesTheColumnCounts) {
  const Model m{{0, 0, 0}, {INF, 10, 10}, {-1, 1, 1}, {{1, 1, 0}, {0, 1, 1}}, "LG", {4, 1}};
  ASSERT_EQ(presolve_test::load(env, lp, m), 0);
  ZLVENV *e = inner();
  ASSERT_EQ(preutil_create_presolve(e, lp, nullptr, 2, 0, 0), 0);
  PresolveState *ps = lp->presolve;
  ASSERT_EQ(ps->col_count0[0], 1);
  ASSERT_EQ(ps->col_count0[1], 2);
  const int32_t removed = ps->rows_removed;
  auto drop = [&](int32_t i, int check) {
    return presolve_drop_vector(e, ps, ps->row_start, ps->row_end, ps->row_colidx, ps->row_count,
                                ps->col_count0, i, check, 1);
  };
  EXPECT_EQ(drop(0, 1), 1101);
  EXPECT_EQ(ps->rows_removed, removed + 1);
  EXPECT_EQ(ps->row_count[0], 2);
  EXPECT_EQ(ps->col_count0[0], 0);
  EXPECT_EQ(ps->col_count0[1], 2);  // the walk stopped at the verdict
  EXPECT_EQ(drop(0, 0), 0);
  EXPECT_EQ(ps->row_count[0], -1);
  EXPECT_EQ(ps->col_count0[0], 0);
  EXPECT_EQ(ps->col_count0[1], 1);
  EXPECT_EQ(ps->rows_removed, removed + 2);
  EXPECT_EQ(drop(0, 1), 0);
  EXPECT_EQ(ps->rows_removed, removed + 2);
  EXPECT_EQ(ps->col_count0[2], 1);
  preutil_free_presolve(e, lp);
}

// An upper bound of -1e20 is a finite term of the row's maximum, as the
// activities sum it: fixing the column at zero takes it out of the sum and
// leaves the count of infinite contributions alone.
TEST_F(PresolveLp, FixingAtZeroKeepsTheInfiniteCountsOfTheActivity) {
  const Model m{{0, 0}, {5, 1}, {0, 0}, {{1, 1}}, "L", {4}};
  ASSERT_EQ(presolve_test::load(env, lp, m), 0);
  ZLVENV *e = inner();
  ASSERT_EQ(preutil_create_presolve(e, lp, nullptr, 2, 0, 0), 0);
  PresolveState *ps = lp->presolve;
  ps->lb[1] = ps->ub[1] = -INF;
  preutil_row_activities(ps, detmt_dummy_clock());
  const RowActivity before = ps->activity[0];
  ASSERT_EQ(presolve_fix_column_at_bound(e, ps, 1, 2), 0);
  EXPECT_EQ(ps->activity[0].max_inf, before.max_inf);
  EXPECT_EQ(ps->activity[0].min_inf, before.min_inf - 1);
  EXPECT_GT(ps->activity[0].max, before.max);
  preutil_free_presolve(e, lp);
}

// Dual fixing of a column with a bound of 1e15 takes its contribution out
// of the row activities by subtraction, which leaves only rounding noise of
// the small terms: the activities are recomputed, so the row's maximum is
// the fixed column's 0.1 again.
TEST_F(PresolveLp, DualFixingOfAHugeBoundRecomputesActivities) {
  const Model m{{0, 0.1}, {1e15, 0.1}, {1, 0}, {{1, 1}}, "L", {5}};
  ASSERT_EQ(presolve_test::load(env, lp, m), 0);
  ZLVENV *e = inner();
  ASSERT_EQ(preutil_create_presolve(e, lp, nullptr, 2, 0, 0), 0);
  PresolveState *ps = lp->presolve;
  preutil_row_activities(ps, detmt_dummy_clock());
  ASSERT_EQ(presolve_dual_columns(e, ps), 0);
  ASSERT_EQ(ps->col_count0[0], -1);
  EXPECT_EQ(ps->activity[0].max_inf, 0);
  EXPECT_NEAR(ps->activity[0].max, 0.1, 1e-9);
  preutil_free_presolve(e, lp);
}

// A column without cost and with one up-lock row but two down-lock rows:
// its only up-lock row becomes an equality when its upper bound is implied
// (x <= 4 from x + y <= 4 against ub 10), and the bound is dropped.
TEST_F(PresolveLp, DualFixingZeroCostUniqueLockRowBecomesEquality) {
  const Model m{{0, 0, 0, 0}, {10, 5, 5, 5}, {0, 1, 1, 1},
                {{1, 1, 0, 0}, {1, 0, 1, 0}, {1, 0, 0, 1}}, "LGG", {4, 1, 2}};
  ASSERT_EQ(presolve_test::load(env, lp, m), 0);
  ZLVENV *e = inner();
  ASSERT_EQ(preutil_create_presolve(e, lp, nullptr, 2, 0, 0), 0);
  PresolveState *ps = lp->presolve;
  preutil_row_activities(ps, detmt_dummy_clock());
  ASSERT_EQ(presolve_dual_columns(e, ps), 0);
  EXPECT_EQ(ps->sense[0], 'E');
  EXPECT_GE(ps->ub[0], INF);
  preutil_free_presolve(e, lp);
}

// A row the pass makes an equality keeps locking in its old direction for
// the later columns of the same pass: x0 (cost -1) makes x0 + x1 <= 5 an
// equality (its bound 10 is implied by 5), and x1 (cost 1, held only from
// rising by that row) is then fixed at its lower bound in the same pass.
TEST_F(PresolveLp, DualFixingReadsTheSensesAsThePassFoundThem) {
  const Model m{{0, 0}, {10, 3}, {-1, 1}, {{1, 1}}, "L", {5}};
  ASSERT_EQ(presolve_test::load(env, lp, m), 0);
  ZLVENV *e = inner();
  ASSERT_EQ(preutil_create_presolve(e, lp, nullptr, 2, 0, 0), 0);
  PresolveState *ps = lp->presolve;
  preutil_row_activities(ps, detmt_dummy_clock());
  ASSERT_EQ(presolve_dual_columns(e, ps), 0);
  EXPECT_EQ(ps->sense[0], 'E');
  EXPECT_EQ(ps->col_count0[1], -1);
  EXPECT_EQ(ps->lb[1], 0.0);
  preutil_free_presolve(e, lp);
}

// The same under change tracking with a short list (row 0 changed: x0 and
// x1 visited), where only the listed columns' rows are copied: x1 still
// reads row 0 as it was. Padding columns x2..x10 (cost 1, each alone in a
// row x <= 1) are fixed only when every column is visited.
TEST_F(PresolveLp, DualFixingOfAShortListReadsTheSensesAsThePassFoundThem) {
  constexpr int n = 12, rows = 10;
  Model m{std::vector<double>(n, 0.0), std::vector<double>(n, 1.0), std::vector<double>(n, 1.0),
          std::vector<std::vector<double>>(rows, std::vector<double>(n, 0.0)), std::string(rows, 'L'),
          std::vector<double>(rows, 1.0)};
  m.ub[0] = 10;
  m.ub[1] = 3;
  m.obj[0] = -1;
  m.rows[0][0] = m.rows[0][1] = 1;
  m.rhs[0] = 5;
  for (int i = 1; i < rows; ++i) m.rows[i][i + 1] = 1;
  for (const bool tracked : {true, false}) {
    SCOPED_TRACE(tracked ? "tracked" : "untracked");
    ASSERT_EQ(presolve_test::load(env, lp, m), 0);
    ZLVENV *e = inner();
    ASSERT_EQ(preutil_create_presolve(e, lp, nullptr, 2, 0, 0), 0);
    PresolveState *ps = lp->presolve;
    preutil_row_activities(ps, detmt_dummy_clock());
    if (tracked) {
      ASSERT_EQ(presolve_start_tracking(e, ps), 0);
      PresolveChangeLists &c = ps->changes;
      c.track_mode = 2;
      c.rows2_list[0] = 0;
      c.rows2_pass_len = c.rows2_count = 1;
      c.cols2_pass_len = c.cols2_count = 0;
    }
    ASSERT_EQ(presolve_dual_columns(e, ps), 0);
    EXPECT_EQ(ps->sense[0], 'E');
    EXPECT_EQ(ps->col_count0[1], -1);
    EXPECT_EQ(ps->lb[1], 0.0);
    EXPECT_EQ(ps->col_count0[2] < 0, !tracked);
    preutil_free_presolve(e, lp);
  }
}

// An integer column of cost 0 held once from each side: the shorter row
// x0 + 0.5 x1 <= 3 is not an integral multiple of x0's coefficient, so the
// other one, x0 + x2 + x3 >= 1, becomes the equality. A continuous x0
// (either continuous type) takes the shorter row without the test.
TEST_F(PresolveLp, DualFixingIntegerColumnTriesTheOtherLockRow) {
  const Model m{{-INF, 0, 0, 0}, {INF, 5, 5, 5}, {0, 0, 0, 0}, {{1, 0.5, 0, 0}, {1, 0, 1, 1}}, "LG", {3, 1},
                {}, "IIII"};
  for (const char type : {'I', 'C', 'c'}) {
    SCOPED_TRACE(type);
    ASSERT_EQ(presolve_test::load(env, lp, m), 0);
    ZLVENV *e = inner();
    ASSERT_EQ(preutil_create_presolve(e, lp, nullptr, 2, 0, 0), 0);
    PresolveState *ps = lp->presolve;
    ASSERT_NE(ps->is_mip, 0);
    ps->ctype[0] = type;
    preutil_row_activities(ps, detmt_dummy_clock());
    ASSERT_EQ(presolve_dual_columns(e, ps), 0);
    EXPECT_EQ(ps->sense[0], type == 'I' ? 'L' : 'E');
    EXPECT_EQ(ps->sense[1], type == 'I' ? 'E' : 'G');
    preutil_free_presolve(e, lp);
  }
}

// Candidates of the dual column pass for the mixed-integer presolve: the
// binary x0 (cost 1) held down only by x0 - x1 >= 0 pairs with x1; x2
// (cost 1, no down-lock, l = 0) lists its one equality row x2 + x3 = 4.
// With candidates requested x0's lock row is not made an equality; without
// them it is.
TEST_F(PresolveLp, DualColumnCandidatesListPairsAndEqualityRows) {
  const Model m{{0, 0, 0, 0}, {1, 3, 10, 10}, {1, 0, 1, -1}, {{1, -1, 0, 0}, {0, 0, 1, 1}, {0, 1, 1, 0}},
                "GEL", {0, 4, 5}, {}, "BICC"};
  for (bool with : {true, false}) {
    SCOPED_TRACE(with);
    ASSERT_EQ(presolve_test::load(env, lp, m), 0);
    ZLVENV *e = inner();
    ASSERT_EQ(preutil_create_presolve(e, lp, nullptr, 2, 0, 0), 0);
    PresolveState *ps = lp->presolve;
    preutil_row_activities(ps, detmt_dummy_clock());
    DualPassCandidates c{};
    c.pair_count = c.eq_count = 7;  // reset by the pass
    ASSERT_EQ(presolve_dual_columns_entry(e, ps, with ? &c : nullptr), 0);
    EXPECT_EQ(ps->sense[0], with ? 'G' : 'E');
    if (with) {
      ASSERT_EQ(c.pair_count, 1);
      EXPECT_EQ(c.pairs[0].column, 0);
      EXPECT_EQ(c.pairs[0].partner, 1);
      EXPECT_EQ(c.pairs[0].row, 0);
      ASSERT_EQ(c.eq_count, 1);
      EXPECT_EQ(c.eq[0].column, 2);
      EXPECT_EQ(c.eq[0].rows, 1);
      ASSERT_EQ(c.row_count, 1);
      EXPECT_EQ(c.rows[c.eq[0].first], 1);
      EXPECT_EQ(c.coefs[c.eq[0].first], 1.0);
    }
    presolve_free_dual_candidates(e, &c);
    preutil_free_presolve(e, lp);
  }
}

// A cost-free column that can run up without upsetting its row
// (x0 + x1 >= 2, x0 in [0, inf)) leaves with that row, unless its flags
// forbid it: membership of a special ordered set, or a bit that forbids
// moving it up (the column is then left alone). A bit that forbids moving
// it down does not stop the upward removal.
TEST_F(PresolveLp, FreeColumnRemovalFollowsTheColumnFlags) {
  const Model m{{0, 0}, {INF, 5}, {0, 1}, {{1, 1}}, "G", {2}};
  const struct {
    const char *what;
    int32_t flags;
    bool removed;
  } cases[] = {{"no flags", 0, true},
               {"set member", 0x200, false},
               {"up forbidden", 0x10000, false},
               {"down forbidden", 0x20000, true}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(presolve_test::load(env, lp, m), 0);
    ZLVENV *e = inner();
    ASSERT_EQ(preutil_create_presolve(e, lp, nullptr, 2, 0, 0), 0);
    PresolveState *ps = lp->presolve;
    ps->reduce = 3;
    ps->linear = 1;
    ps->reformulations = 3;
    if (ps->col_lock == nullptr) {
      ps->col_lock = static_cast<int32_t *>(zlvsys_malloc(e->allocator, 2 * sizeof(int32_t)));
      ASSERT_NE(ps->col_lock, nullptr);
    }
    ps->col_lock[0] = c.flags;
    ps->col_lock[1] = 0;
    preutil_row_activities(ps, detmt_dummy_clock());
    ASSERT_EQ(presolve_dual_columns(e, ps), 0);
    int freed = 0;
    for (const ReductionRecord *r = ps->reduction_top; r != nullptr; r = r->prev)
      freed += r->kind == 2 && r->index == 0;
    EXPECT_EQ(freed, c.removed ? 1 : 0);
    EXPECT_EQ(ps->col_count0[0] < 0, c.removed);
    EXPECT_EQ(ps->row_count[0] < 0, c.removed);
    preutil_free_presolve(e, lp);
  }
}

// A free column narrows the dual intervals of its rows from both sides:
// with rows s1 + o >= 1 (interval [0, 3] from s1 of cost 3) and -s2 + o <= 1
// ([-2, 0] from s2 of cost 2), o of cost 1 has reduced costs in [-2, 3];
// its upper side moves nothing, its lower side raises the first row's lower
// dual bound to 1, and that row becomes an equality.
TEST_F(PresolveLp, DualBoundsFreeColumnNarrowsBothSides) {
  const Model m{{0, 0, -INF}, {INF, INF, INF}, {3, 2, 1}, {{1, 0, 1}, {0, -1, 1}}, "GL", {1, 1}};
  ASSERT_EQ(presolve_test::load(env, lp, m), 0);
  ZLVENV *e = inner();
  ASSERT_EQ(preutil_create_presolve(e, lp, nullptr, 2, 0, 0), 0);
  PresolveState *ps = lp->presolve;
  ASSERT_EQ(presolve_dual_bounds(e, ps), 0);
  EXPECT_EQ(ps->sense[0], 'E');
  EXPECT_EQ(ps->sense[1], 'L');
  preutil_free_presolve(e, lp);
}

// A slack singleton: s of cost 0 in x + 2y + s = 4 with s in [1, 10] is
// fixed at 1 and the row becomes x + 2y <= 3; under change tracking the
// row's other columns (each also in a second row) are queued for the next
// pass.
TEST_F(PresolveLp, SlackSingletonMakesAnInequalityAndQueuesTheRowsColumns) {
  const Model m{{0, 0, 1}, {10, 10, 10}, {1, 1, 0}, {{1, 2, 1}, {1, 1, 0}}, "EL", {4, 10}};
  ASSERT_EQ(presolve_test::load(env, lp, m), 0);
  ZLVENV *e = inner();
  ASSERT_EQ(preutil_create_presolve(e, lp, nullptr, 2, 0, 0), 0);
  PresolveState *ps = lp->presolve;
  preutil_row_activities(ps, detmt_dummy_clock());
  ASSERT_EQ(presolve_start_tracking(e, ps), 0);
  ASSERT_EQ(presolve_slack_singletons(e, ps), 0);
  EXPECT_EQ(ps->col_count0[2], -1);
  EXPECT_EQ(ps->sense[0], 'L');
  EXPECT_DOUBLE_EQ(ps->rhs[0], 3.0);
  EXPECT_EQ(ps->changes.cols1_flag[0], 2);
  EXPECT_EQ(ps->changes.cols1_flag[1], 2);
  presolve_stop_tracking(e, ps);
  preutil_free_presolve(e, lp);
}

// Slack singletons on the row x + 2y + s = 4 (x, y in [0, 10] of cost 1):
// the side, the value, the new sense and right-hand side, and the cost
// moved through the row when it is allowed.
TEST_F(PresolveLp, SlackSingletonCases) {
  struct SlackCase {
    const char *what;
    double sl, su, sc;
    int hidden_1042;
    int kind;  // 0: left alone
    char sense;
    double rhs, cx, cy, offset;
  };
  const SlackCase cases[] = {
      {"value 0 is too small a slack", 0, 10, 0, 0, 0, 'E', 4, 1, 1, 0},
      {"at its lower bound", 1, 10, 0, 0, 13, 'L', 3, 1, 1, 0},
      {"at its upper bound", -INF, -1, 0, 0, 14, 'G', 5, 1, 1, 0},
      {"a cost is not moved by default", 1, 10, 5, 0, 0, 'E', 4, 1, 1, 0},
      {"a cost moves onto the row", 1, 10, 5, 2, 13, 'L', 3, -4, -9, 20},
  };
  for (const SlackCase &t : cases) {
    SCOPED_TRACE(t.what);
    const Model m{{0, 0, t.sl}, {10, 10, t.su}, {1, 1, t.sc}, {{1, 2, 1}}, "E", {4}};
    ASSERT_EQ(presolve_test::load(env, lp, m), 0);
    ZLVENV *e = inner();
    ASSERT_EQ(preutil_create_presolve(e, lp, nullptr, 2, 0, 0), 0);
    PresolveState *ps = lp->presolve;
    ps->hidden_1042 = t.hidden_1042;
    preutil_row_activities(ps, detmt_dummy_clock());
    ASSERT_EQ(presolve_slack_singletons(e, ps), 0);
    EXPECT_EQ(ps->col_count0[2] < 0, t.kind != 0);
    EXPECT_EQ(ps->sense[0], t.sense);
    EXPECT_DOUBLE_EQ(ps->rhs[0], t.rhs);
    EXPECT_DOUBLE_EQ(ps->obj[0], t.cx);
    EXPECT_DOUBLE_EQ(ps->obj[1], t.cy);
    EXPECT_DOUBLE_EQ(ps->obj_offset, t.offset);
    if (t.kind != 0) {
      ASSERT_NE(ps->reduction_top, nullptr);
      EXPECT_EQ(ps->reduction_top->kind, t.kind);
    }
    preutil_free_presolve(e, lp);
  }
}

// A free integer singleton z is substituted out of its row only when hidden
// parameter 1042 allows integer columns and the row divided by z's
// coefficient keeps integer data on integer columns.
TEST_F(PresolveLp, FreeIntegerSingletonNeedsAnIntegralRow) {
  struct IntCase {
    const char *what;
    int hidden_1042;
    double ax, b;
    const char *ctype;
    bool substituted;
  };
  const IntCase cases[] = {
      {"integer columns forbidden", 0, 4, 8, "II", false},
      {"integral row", 1, 4, 8, "II", true},
      {"7/2 is not integral", 1, 3, 7, "II", false},
      {"a continuous column in the row", 1, 4, 8, "IC", false},
  };
  for (const IntCase &t : cases) {
    SCOPED_TRACE(t.what);
    const Model m{{-INF, 0}, {INF, 10}, {0, 0}, {{2, t.ax}}, "E", {t.b}, {}, t.ctype};
    ASSERT_EQ(presolve_test::load(env, lp, m), 0);
    ZLVENV *e = inner();
    ASSERT_EQ(preutil_create_presolve(e, lp, nullptr, 2, 0, 0), 0);
    PresolveState *ps = lp->presolve;
    ASSERT_NE(ps->is_mip, 0);
    ps->hidden_1042 = t.hidden_1042;
    preutil_row_activities(ps, detmt_dummy_clock());
    ASSERT_EQ(presolve_free_column_singletons(e, ps), 0);
    EXPECT_EQ(ps->col_count0[0] < 0, t.substituted);
    EXPECT_EQ(ps->row_count[0] < 0, t.substituted);
    preutil_free_presolve(e, lp);
  }
}

// A singleton x (cost 0) of x + y + z = 10: with bounds [0, 1e20] and y, z
// in [0, 4] the row keeps x at 2 or more and x goes with its row; with y, z
// in [0, 6] it stays. In x + y <= 5 a positive cost pulls x off the row.
TEST_F(PresolveLp, FreeSingletonNeedsImpliedFreeBounds) {
  struct Case {
    const char *what;
    Model m;
    bool substituted;
  };
  const Case cases[] = {
      {"lower bound implied", {{0, 0, 0}, {INF, 4, 4}, {0, 1, 1}, {{1, 1, 1}}, "E", {10}}, true},
      {"lower bound binds", {{0, 0, 0}, {INF, 6, 6}, {0, 1, 1}, {{1, 1, 1}}, "E", {10}}, false},
      {"cost against the row", {{-INF, 0}, {INF, 4}, {1, 1}, {{1, 1}}, "L", {5}}, false},
  };
  for (const Case &t : cases) {
    SCOPED_TRACE(t.what);
    ASSERT_EQ(presolve_test::load(env, lp, t.m), 0);
    ZLVENV *e = inner();
    ASSERT_EQ(preutil_create_presolve(e, lp, nullptr, 2, 0, 0), 0);
    PresolveState *ps = lp->presolve;
    preutil_row_activities(ps, detmt_dummy_clock());
    ASSERT_EQ(presolve_free_column_singletons(e, ps), 0);
    EXPECT_EQ(ps->col_count0[0] < 0, t.substituted);
    EXPECT_EQ(ps->row_count[0] < 0, t.substituted);
    preutil_free_presolve(e, lp);
  }
}

// Substituting x out of x + y + z = 10 moves cost onto y and z: whichever
// change list is being filled, they are listed as changed columns for the
// next singleton pass (the mode-1 list, flag 2).
TEST_F(PresolveLp, FreeSingletonListsTheRowsColumnsForTheSingletonPasses) {
  const Model m{{-INF, 0, 0}, {INF, 4, 4}, {1, 1, 1}, {{1, 1, 1}, {0, 1, 1}}, "EL", {10, 8}};
  ASSERT_EQ(presolve_test::load(env, lp, m), 0);
  ZLVENV *e = inner();
  ASSERT_EQ(preutil_create_presolve(e, lp, nullptr, 2, 0, 0), 0);
  PresolveState *ps = lp->presolve;
  preutil_row_activities(ps, detmt_dummy_clock());
  ASSERT_EQ(presolve_start_tracking(e, ps), 0);
  PresolveChangeLists &c = ps->changes;
  c.track_mode = 2;
  for (int32_t j = 0; j < 3; ++j) c.cols1_flag[j] = 0;
  c.cols1_list[0] = 0;
  c.cols1_flag[0] = 1;
  c.cols1_count = 1;
  c.rows1_count = 0;
  ASSERT_EQ(presolve_free_column_singletons(e, ps), 0);
  ASSERT_LT(ps->col_count0[0], 0);
  ASSERT_EQ(c.cols1_count, 3);
  EXPECT_EQ(std::vector<int32_t>(c.cols1_list, c.cols1_list + 3), (std::vector<int32_t>{0, 1, 2}));
  EXPECT_EQ(c.cols1_flag[1], 2);
  EXPECT_EQ(c.cols1_flag[2], 2);
  presolve_stop_tracking(e, ps);
  preutil_free_presolve(e, lp);
}

// Under change tracking with a short change list the slack step visits the
// listed singletons only: of the two slacks s0 and s1 (each in its own row
// x + 2y + s = 4), listing s0 removes s0 alone; without tracking both go.
TEST_F(PresolveLp, SlackSingletonsVisitTheChangedColumnsOnly) {
  const Model m{{0, 0, 1, 0, 0, 1}, {10, 10, 10, 10, 10, 10}, {1, 1, 0, 1, 1, 0},
                {{1, 2, 1, 0, 0, 0}, {0, 0, 0, 1, 2, 1}}, "EE", {4, 4}};
  for (const bool tracked : {true, false}) {
    SCOPED_TRACE(tracked ? "tracked" : "untracked");
    ASSERT_EQ(presolve_test::load(env, lp, m), 0);
    ZLVENV *e = inner();
    ASSERT_EQ(preutil_create_presolve(e, lp, nullptr, 2, 0, 0), 0);
    PresolveState *ps = lp->presolve;
    preutil_row_activities(ps, detmt_dummy_clock());
    if (tracked) {
      ASSERT_EQ(presolve_start_tracking(e, ps), 0);
      PresolveChangeLists &c = ps->changes;
      c.cols1_list[0] = 2;
      c.cols1_count = 1;
      c.rows1_count = 0;
    }
    ASSERT_EQ(presolve_slack_singletons(e, ps), 0);
    EXPECT_LT(ps->col_count0[2], 0);
    EXPECT_EQ(ps->col_count0[5] < 0, !tracked);
    EXPECT_EQ(ps->sense[1], tracked ? 'E' : 'L');
    if (tracked) presolve_stop_tracking(e, ps);
    preutil_free_presolve(e, lp);
  }
}

// A free singleton x1 of cost 2 in the row x1 + x2 <= 1 asks the row's dual
// to be 2 where 'L' allows only [-1e20, 0]: the problem is unbounded and
// the line names x1. An integer x1 does not narrow the interval.
TEST_F(PresolveLp, DualBoundsCrossingIntervalIsPrimalUnbounded) {
  for (const char *ctype : {"", "IC"}) {
    SCOPED_TRACE(ctype);
    const Model m{{-INF, 0}, {INF, 1}, {2, 0}, {{1, 1}}, "L", {1}, {}, ctype};
    ASSERT_EQ(presolve_test::load(env, lp, m), 0);
    ZLVENV *e = inner();
    ASSERT_EQ(preutil_create_presolve(e, lp, nullptr, 2, 0, 0), 0);
    PresolveState *ps = lp->presolve;
    log.text.clear();
    const bool mip = *ctype != '\0';
    EXPECT_EQ(presolve_dual_bounds(e, ps), mip ? 0 : 1101);
    EXPECT_EQ(log.text.find("Primal unbounded due to dual bounds, variable 'x1'.\n") != std::string::npos,
              !mip)
        << log.text;
    EXPECT_EQ(ps->col_count0[0], 1);
    preutil_free_presolve(e, lp);
  }
}

// A row whose dual interval comes to exclude zero becomes an equality and,
// under change tracking, is queued for the next pass. Row 0 (s + o >= 1)
// gets [0, 3] from its singleton s of cost 3; the free-below column o of
// cost 2 has reduced costs in [-2, 2], which raises the row's lower dual
// bound to 1.
TEST_F(PresolveLp, DualBoundEqualityIsQueuedForTheNextPass) {
  const Model m{{0, 0, -INF}, {INF, INF, 10}, {3, 1, 2}, {{1, 0, 1}, {0, 1, 1}}, "GG", {1, 1}};
  ASSERT_EQ(presolve_test::load(env, lp, m), 0);
  ZLVENV *e = inner();
  ASSERT_EQ(preutil_create_presolve(e, lp, nullptr, 2, 0, 0), 0);
  PresolveState *ps = lp->presolve;
  ASSERT_EQ(presolve_start_tracking(e, ps), 0);
  ps->changes.track_mode = 2;
  ASSERT_EQ(presolve_dual_bounds(e, ps), 0);
  EXPECT_EQ(ps->sense[0], 'E');
  EXPECT_EQ(ps->changes.rows2_flag[0], 3);
  preutil_free_presolve(e, lp);
}

// Under change tracking the pass visits the pass portion of the mode-2
// column list only, setting a row up when a listed column first meets it,
// and gives the flag bytes back as it found them. Rows 0.2x + y >= 1 and
// 0.2z + w >= 1 with y, w of cost 3 give both rows the interval [0, 3]; x
// and z of cost 1 have reduced costs in [0.4, 1] and sit at 0. Listing x
// alone fixes x and leaves z; without tracking both are fixed.
TEST_F(PresolveLp, DualBoundsVisitTheTrackedColumnsOnly) {
  const Model m{{0, 0, 0, 0}, {INF, INF, INF, INF}, {1, 3, 1, 3},
                {{0.2, 1, 0, 0}, {0, 0, 0.2, 1}}, "GG", {1, 1}};
  for (const bool tracked : {true, false}) {
    SCOPED_TRACE(tracked ? "tracked" : "untracked");
    ASSERT_EQ(presolve_test::load(env, lp, m), 0);
    ZLVENV *e = inner();
    ASSERT_EQ(preutil_create_presolve(e, lp, nullptr, 2, 0, 0), 0);
    PresolveState *ps = lp->presolve;
    PresolveChangeLists &c = ps->changes;
    if (tracked) {
      ASSERT_EQ(presolve_start_tracking(e, ps), 0);
      c.track_mode = 2;
      c.cols2_list[0] = 0;
      c.cols2_pass_len = c.cols2_count = 1;
      for (int j = 1; j < 4; ++j) c.cols2_flag[j] = 0;
    }
    ASSERT_EQ(presolve_dual_bounds(e, ps), 0);
    EXPECT_LT(ps->col_count0[0], 0);
    EXPECT_EQ(ps->col_count0[2] < 0, !tracked);
    EXPECT_EQ(ps->col_count0[1], 1);
    if (tracked) {
      const int8_t want[4] = {2, 0, 0, 0};
      for (int j = 0; j < 4; ++j) EXPECT_EQ(c.cols2_flag[j], want[j]) << j;
      EXPECT_EQ(c.cols2_count, 1);
      presolve_stop_tracking(e, ps);
    }
    preutil_free_presolve(e, lp);
  }
}

struct Progress {
  int calls = 0, origin = 0, rows = -1, cols = -1, subs = -1, bad = 0, abort_at = 0;
  long long subs64 = -1;
  void *problem = nullptr;
};

int progress_cb(const ZLVENV *env, void *cbdata, int wherefrom, void *handle) {
  auto *p = static_cast<Progress *>(handle);
  ++p->calls;
  p->origin = wherefrom;
  ZLVgetcallbackinfo(env, cbdata, wherefrom, 13, &p->rows);
  ZLVgetcallbackinfo(env, cbdata, wherefrom, 14, &p->cols);
  ZLVgetcallbackinfo(env, cbdata, wherefrom, 15, &p->subs);
  ZLVgetcallbackinfo(env, cbdata, wherefrom, 25, &p->subs64);
  ZLVgetcallbackinfo(env, cbdata, wherefrom, 17, &p->problem);
  double unused = 0;
  p->bad = ZLVgetcallbackinfo(env, cbdata, wherefrom, 1, &unused);
  return p->abort_at != 0 && p->calls >= p->abort_at ? 1 : 0;
}

// The legacy informational callback (installed directly: its exported
// setter comes with the MIP callbacks) sees the presolve origin and its
// counters; a nonzero answer aborts presolve.
TEST_F(PresolveLp, ProgressCallback) {
  const Model m{{0, 0, 0}, {1, 1, 4}, {-1, -1, -1}, {{1, 1, 0}, {1, 0, 1}, {0, 1, 1}}, "LLL",
                {0, 3, 3}};
  ASSERT_EQ(presolve_test::load(env, lp, m), 0);
  Progress p;
  ASSERT_EQ(callback_setinfocallbackfunc(inner(), progress_cb, &p), 0);
  ASSERT_EQ(ZLVpresolve(env, lp, 2), 0);
  EXPECT_GT(p.calls, 0);
  EXPECT_EQ(p.origin, 7);
  EXPECT_GE(p.rows, 1) << "the last call follows the reductions";
  EXPECT_GE(p.cols, 2);
  EXPECT_EQ(p.subs, 0);
  EXPECT_EQ(p.subs64, 0);
  EXPECT_EQ(p.problem, lp);
  EXPECT_EQ(p.bad, 1003);
  ASSERT_EQ(ZLVfreepresolve(env, lp), 0);
  Progress stop;
  stop.abort_at = 1;
  ASSERT_EQ(callback_setinfocallbackfunc(inner(), progress_cb, &stop), 0);
  EXPECT_EQ(ZLVpresolve(env, lp, 2), 1106);
  EXPECT_EQ(lp->presolve, nullptr);
  ASSERT_EQ(callback_setinfocallbackfunc(inner(), nullptr, nullptr), 0);
}

}  // namespace

// A mixed-integer problem with a quadratic row: the LP driver carries the
// row into the state's cone form and the presolved problem keeps it with the
// column types. min -2x - y, x integer in [0, 3], x + y <= 2.8, z = 1 and
// x² + y² <= 5: optimum x = 2, y = 0.8, objective -4.8.
TEST_F(PresolveLp, MixedIntegerQuadraticRows) {
  const Model m{{0, 0, 0}, {3, 3, 10}, {-2, -1, 0}, {{1, 1, 0}, {0, 0, 1}}, "LE", {2.8, 1}, {}, "ICC"};
  ASSERT_EQ(presolve_test::load(env, lp, m), 0);
  const int qi[] = {0, 1};
  const double qv[] = {1, 1};
  ASSERT_EQ(ZLVaddqconstr(env, lp, 0, 2, 5.0, 'L', nullptr, nullptr, qi, qi, qv, "ball"), 0);
  ASSERT_EQ(ZLVgetprobtype(env, lp), ZLV_PROB_MIQCP);
  ASSERT_EQ(presolve_lp(inner(), lp, -1), 0);
  PresolveState *ps = lp->presolve;
  ASSERT_NE(ps, nullptr);
  EXPECT_EQ(ps->is_mip, 1);
  ASSERT_NE(ps->presolved, nullptr);
  ZLVLP *red = ps->presolved;
  EXPECT_EQ(ZLVgetprobtype(env, red), ZLV_PROB_MIQCP);
  EXPECT_GE(ZLVgetnumqconstrs(env, red), 1);
  char type = 0;
  ASSERT_EQ(ZLVgetctype(env, red, &type, 0, 0), 0);
  EXPECT_EQ(type, 'I');
  // The presolved problem keeps the optimum (its offset carries z's part).
  int s = 0;
  ZLVLP *q = ZLVcloneprob(env, red, &s);
  ASSERT_NE(q, nullptr);
  ZLVsetintparam(env, ZLV_PARAM_PREIND, 0);
  ASSERT_EQ(ZLVmipopt(env, q), 0);
  ASSERT_EQ(ZLVgetstat(env, q), 101);
  double z = 0;
  ASSERT_EQ(ZLVgetobjval(env, q, &z), 0);
  EXPECT_NEAR(z, -4.8, 1e-5);
  ZLVfreeprob(env, &q);
  ZLVsetintparam(env, ZLV_PARAM_PREIND, 1);
  // The original problem is solved as before.
  preutil_free_presolve(inner(), lp);
  ASSERT_EQ(ZLVmipopt(env, lp), 0);
  ASSERT_EQ(ZLVgetstat(env, lp), 101);
  ASSERT_EQ(ZLVgetobjval(env, lp, &z), 0);
  EXPECT_NEAR(z, -4.8, 1e-5);
}

// Activity updates over one column: rows 0-2 live, row 3 removed; the
// column holds coefficients 2, -1, 0.5 and one entry in the removed row.
TEST(RowActivityUpdates, EachOperationMovesTheRightSide) {
  const int32_t rows[] = {0, 1, 2, 3};
  const double vals[] = {2.0, -1.0, 0.5, 4.0};
  const int32_t row_count[] = {3, 2, 1, -1};
  const double down = 0.9999999999999997, up = 1.0000000000000002;
  auto fresh = [](std::vector<RowActivity> &a) { a.assign(4, RowActivity{10.0, 20.0, 1, 1}); };
  std::vector<RowActivity> a;
  DetClock clock{};

  fresh(a);  // the lower bound 3 was infinite
  EXPECT_EQ(activity_raise_lower(rows, vals, 4, row_count, a.data(), 3.0, 1, &clock), 3.0 * down);
  EXPECT_EQ(a[0].min, 10.0 + 2.0 * (3.0 * down));
  EXPECT_EQ(a[0].min_inf, 0);
  EXPECT_EQ(a[1].max, 20.0 - 3.0 * down);
  EXPECT_EQ(a[1].max_inf, 0);
  EXPECT_EQ(a[3].min, 10.0);  // removed rows keep their record
  EXPECT_EQ(clock.count, 16u);

  fresh(a);  // upper bound lowered by 2 from a finite one
  EXPECT_EQ(activity_lower_upper(rows, vals, 4, row_count, a.data(), 2.0, 0, &clock), 2.0 * down);
  EXPECT_EQ(a[0].max, 20.0 - 2.0 * (2.0 * down));
  EXPECT_EQ(a[1].min, 10.0 + 2.0 * down);
  EXPECT_EQ(a[0].max_inf, 1);
  EXPECT_EQ(activity_raise_lower(rows, vals, 1, row_count, a.data(), -1.0, 0, &clock), -up);

  fresh(a);  // bounds (-inf, 5]: coefficient -1 loses an infinite maximum, gains 5 in its minimum
  activity_remove_column(rows, vals, 4, row_count, a.data(), -1e20, 5.0, &clock);
  EXPECT_EQ(a[1].max_inf, 0);
  EXPECT_EQ(a[1].min, 15.0);
  EXPECT_EQ(a[0].min_inf, 0);
  EXPECT_EQ(a[0].max, 10.0);

  fresh(a);  // a finite lower bound 4 becomes infinite
  activity_bound_to_infinite(rows, vals, 4, row_count, a.data(), 4.0, 1, &clock);
  EXPECT_EQ(a[0].min_inf, 2);
  EXPECT_EQ(a[0].min, 2.0);
  EXPECT_EQ(a[1].max_inf, 2);
  EXPECT_EQ(a[1].max, 24.0);
  activity_bound_to_infinite(rows, vals, 4, row_count, a.data(), 6.0, -1, &clock);
  EXPECT_EQ(a[0].max_inf, 2);
  EXPECT_EQ(a[0].max, 8.0);
  activity_upper_to_infinite(rows, vals, 1, row_count, a.data(), 1.0, &clock);
  EXPECT_EQ(a[0].max_inf, 3);
  activity_upper_from_infinite(rows, vals, 1, row_count, a.data(), 1.0, &clock);
  activity_lower_from_infinite(rows, vals, 2, row_count, a.data(), 4.0, &clock);
  EXPECT_EQ(a[0].max_inf, 2);
  EXPECT_EQ(a[0].min_inf, 1);
  EXPECT_EQ(a[0].min, 10.0);
  EXPECT_EQ(a[1].max_inf, 1);
  EXPECT_EQ(a[1].max, 20.0);

  RowActivity r{0.0, 0.0, 0, 0};
  activity_add_interval(&r, 2.0, -3.0);
  EXPECT_EQ(r.min, 2.0 * down);
  EXPECT_EQ(r.max, -3.0 * down);
  activity_add_interval(&r, -1e20, 1e20);
  EXPECT_EQ(r.min_inf, 1);
  EXPECT_EQ(r.max_inf, 1);
}
