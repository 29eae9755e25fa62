// Conflicts that need quadratic, SOS, indicator or piecewise-linear
// constraints: the extended default groups name them, the general search
// switches them off and on in its subproblem, and the written conflict
// keeps them.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "analysis/conflict_fixture.h"
#include "zelvo.h"
#include "support/failalloc.h"
#include "zelvo/api/apiframe.h"
#include "zelvo/env/env.h"

using namespace conflictfix;

namespace {

using Member = std::pair<int, int>;  // kind, index

// x0, x1 in [0, 1] in an SOS1; r0: x0 + x1 >= 1.5 needs both;
// r1: x0 - x1 <= 5 is not needed.
void load_sos(Env &e) {
  const double obj[] = {1, 1};
  const double rhs[] = {1.5, 5};
  const char sense[] = {'G', 'L'};
  const ZLVNNZ beg[] = {0, 2};
  const int cnt[] = {2, 2};
  const int ind[] = {0, 1, 0, 1};
  const double val[] = {1, 1, 1, -1};
  const double lb[] = {0, 0}, ub[] = {1, 1};
  ASSERT_EQ(ZLVcopylp(e.env, e.lp, 2, 2, 1, obj, rhs, sense, beg, cnt, ind, val, lb, ub, nullptr),
            0);
  const char type = '1';
  const ZLVNNZ sbeg = 0;
  const int sind[] = {0, 1};
  const double swt[] = {1, 2};
  ASSERT_EQ(ZLVaddsos(e.env, e.lp, 1, 2, &type, &sbeg, sind, swt, nullptr), 0);
}

// z binary with lower bound 1, x in [0, 10]; z = 1 -> x <= 2;
// r0: x >= 5; r1: x + z <= 100 is not needed.
void load_indicator(Env &e) {
  const double obj[] = {1, 0};
  const double rhs[] = {5, 100};
  const char sense[] = {'G', 'L'};
  const ZLVNNZ beg[] = {0, 2};
  const int cnt[] = {2, 1};
  const int ind[] = {0, 1, 1};
  const double val[] = {1, 1, 1};
  const double lb[] = {0, 1}, ub[] = {10, 1};
  ASSERT_EQ(ZLVcopylp(e.env, e.lp, 2, 2, 1, obj, rhs, sense, beg, cnt, ind, val, lb, ub, nullptr),
            0);
  const char ctype[] = {'C', 'B'};
  ASSERT_EQ(ZLVcopyctype(e.env, e.lp, ctype), 0);
  const int li[] = {0};
  const double lv[] = {1};
  ASSERT_EQ(ZLVaddindconstr(e.env, e.lp, 1, 0, 1, 2.0, 'L', li, lv, "ind0"), 0);
}

// w binary, z in [0, 10]; r0: w >= 1, r1: z >= 3; w = 1 -> z <= 2. The
// indicator is only active once r0 has fixed w.
void load_indicator_rows(Env &e) {
  const double obj[] = {0, 1};
  const double rhs[] = {1, 3};
  const char sense[] = {'G', 'G'};
  const ZLVNNZ beg[] = {0, 1};
  const int cnt[] = {1, 1};
  const int ind[] = {0, 1};
  const double val[] = {1, 1};
  const double lb[] = {0, 0}, ub[] = {1, 10};
  ASSERT_EQ(ZLVcopylp(e.env, e.lp, 2, 2, 1, obj, rhs, sense, beg, cnt, ind, val, lb, ub, nullptr),
            0);
  const char ctype[] = {'B', 'C'};
  ASSERT_EQ(ZLVcopyctype(e.env, e.lp, ctype), 0);
  const int li[] = {1};
  const double lv[] = {1};
  ASSERT_EQ(ZLVaddindconstr(e.env, e.lp, 0, 0, 1, 2.0, 'L', li, lv, "ind0"), 0);
}

// y = f(x), f the identity on [0, 10] and flat beyond; x, y free;
// r0: y >= 20; r1: x <= 50 is not needed.
void load_pwl(Env &e) {
  const double obj[] = {0, 0};
  const double rhs[] = {20, 50};
  const char sense[] = {'G', 'L'};
  const ZLVNNZ beg[] = {0, 1};
  const int cnt[] = {1, 1};
  const int ind[] = {1, 0};
  const double val[] = {1, 1};
  const double lb[] = {-kInf, -kInf}, ub[] = {kInf, kInf};
  ASSERT_EQ(ZLVcopylp(e.env, e.lp, 2, 2, 1, obj, rhs, sense, beg, cnt, ind, val, lb, ub, nullptr),
            0);
  const double bx[] = {0, 10}, by[] = {0, 10};
  ASSERT_EQ(ZLVaddpwl(e.env, e.lp, 1, 0, 0.0, 0.0, 2, bx, by, "f"), 0);
}

// The members of the stored groups with status 3 (or any status but -1).
std::set<Member> members_in_conflict(const Env &e, bool possible = false) {
  const ZLVNNZ ng = ZLVgetconflictnumgroups(e.env, e.lp);
  std::vector<int> gs(static_cast<size_t>(ng));
  EXPECT_EQ(ZLVgetconflictext(e.env, e.lp, gs.data(), 0, int(ng) - 1), 0);
  ZLVNNZ count = 0, surplus = 0;
  std::vector<double> pref(static_cast<size_t>(ng));
  std::vector<ZLVNNZ> beg(static_cast<size_t>(ng));
  std::vector<int> ind(size_t(ng) * 4 + 4);
  std::vector<char> type(ind.size());
  EXPECT_EQ(ZLVgetconflictgroups(e.env, e.lp, &count, pref.data(), beg.data(), ind.data(),
                                 type.data(), ZLVNNZ(ind.size()), &surplus, 0, int(ng) - 1),
            0);
  std::set<Member> in;
  for (ZLVNNZ g = 0; g < ng; ++g) {
    const ZLVNNZ end = g + 1 < ng ? beg[size_t(g) + 1] : count;
    if (gs[size_t(g)] == 3 || (possible && gs[size_t(g)] != -1))
      for (ZLVNNZ k = beg[size_t(g)]; k < end; ++k) in.insert({type[size_t(k)], ind[size_t(k)]});
  }
  return in;
}

TEST(ConflictConstraints, DefaultGroupsFindTheConstraintsNeeded) {
  struct Case {
    const char *name;
    void (*load)(Env &);
    std::set<Member> want;
  } cases[] = {
      {"sos", load_sos, {{3, 0}, {5, 0}, {2, 0}, {2, 1}}},
      {"indicator", load_indicator, {{3, 0}, {6, 0}, {1, 1}}},
      {"indicator on rows", load_indicator_rows, {{3, 0}, {3, 1}, {6, 0}}},
      {"pwl", load_pwl, {{3, 0}, {7, 0}}},
  };
  for (const Case &k : cases) {
    for (int mode : {0, 2, 3, 6}) {
      SCOPED_TRACE(std::string(k.name) + " mode " + std::to_string(mode));
      Env e;
      k.load(e);
      ZLVsetintparam(e.env, ZLV_PARAM_CONFLICTALG, mode);
      const int s = ZLVrefineconflictext(e.env, e.lp, 0, 0, nullptr, nullptr, nullptr, nullptr);
      const int stat = ZLVgetstat(e.env, e.lp);
      if (mode == 6) {
        ASSERT_EQ(s, 0);
        ASSERT_EQ(stat, 31);
        EXPECT_EQ(members_in_conflict(e), k.want);
      } else {
        // Propagation and presolve cannot prove feasibility: the members
        // they keep are possible members; the automatic choice verifies.
        ASSERT_TRUE(s == 0 || s == 1720) << s;
        ASSERT_TRUE(stat == 31 || stat == 32) << stat;
        const std::set<Member> got = members_in_conflict(e, mode != 0);
        EXPECT_TRUE(std::includes(got.begin(), got.end(), k.want.begin(), k.want.end()));
        if (mode == 0) {
          EXPECT_EQ(got, k.want);
        }
      }
      // The model is unchanged by the refinement.
      EXPECT_EQ(ZLVgetnumrows(e.env, e.lp), 2);
      EXPECT_EQ(ZLVgetnumcols(e.env, e.lp), 2);
      EXPECT_EQ(ZLVgetnumsos(e.env, e.lp), k.load == load_sos ? 1 : 0);
      EXPECT_EQ(ZLVgetnumindconstrs(e.env, e.lp), k.load == load_indicator || k.load == load_indicator_rows ? 1 : 0);
      // The written conflict keeps the constraints it needs.
      const std::string file = std::string("conflict_gc_") + k.name + ".lp";
      ASSERT_EQ(ZLVclpwrite(e.env, e.lp, file.c_str()), 0);
      int st = 0;
      ZLVLPptr q = ZLVcreateprob(e.env, &st, "back");
      ASSERT_EQ(ZLVreadcopyprob(e.env, q, file.c_str(), nullptr), 0);
      EXPECT_EQ(ZLVgetnumsos(e.env, q), k.load == load_sos ? 1 : 0);
      EXPECT_EQ(ZLVgetnumindconstrs(e.env, q), k.load == load_indicator || k.load == load_indicator_rows ? 1 : 0);
      EXPECT_EQ(ZLVmipopt(e.env, q), 0);
      EXPECT_EQ(ZLVgetstat(e.env, q), 103);
      ZLVfreeprob(e.env, &q);
      std::remove(file.c_str());
    }
  }
}

// Dropping the constraint that makes the problem infeasible leaves it
// feasible: a group list without it gives "conflict feasible".
TEST(ConflictConstraints, ExcludedConstraintGivesNoConflict) {
  Env e;
  load_sos(e);
  ZLVsetintparam(e.env, ZLV_PARAM_CONFLICTALG, 6);
  const double pref[] = {1, -1};
  const ZLVNNZ beg[] = {0, 1};
  const int ind[] = {0, 0};
  const char type[] = {3, 5};
  EXPECT_EQ(ZLVrefineconflictext(e.env, e.lp, 2, 2, pref, beg, ind, type), 0);
  EXPECT_EQ(ZLVgetstat(e.env, e.lp), 30);
  EXPECT_EQ(ZLVgetnumsos(e.env, e.lp), 1);
}

// x, y in [-10, 10]; q0: x^2 + y^2 <= 1; r0: x + y >= 2 needs q0; r1:
// x - y <= 5 is not needed.
void load_ball(Env &e) {
  const double obj[] = {1, 1};
  const double rhs[] = {2, 5};
  const char sense[] = {'G', 'L'};
  const ZLVNNZ beg[] = {0, 2};
  const int cnt[] = {2, 2};
  const int ind[] = {0, 1, 0, 1};
  const double val[] = {1, 1, 1, -1};
  const double lb[] = {-10, -10}, ub[] = {10, 10};
  ASSERT_EQ(ZLVcopylp(e.env, e.lp, 2, 2, 1, obj, rhs, sense, beg, cnt, ind, val, lb, ub, nullptr),
            0);
  const int qi[] = {0, 1};
  const double qv[] = {1, 1};
  ASSERT_EQ(ZLVaddqconstr(e.env, e.lp, 0, 2, 1.0, 'L', nullptr, nullptr, qi, qi, qv, "ball"), 0);
}

TEST(ConflictConstraints, QuadraticallyConstrainedModelIsRefined) {
  for (int mode : {0, 6}) {
    SCOPED_TRACE(mode);
    {
      // Plain groups: rows and bounds, the quadratic constraint stays on.
      Env e;
      load_ball(e);
      ZLVsetintparam(e.env, ZLV_PARAM_CONFLICTALG, mode);
      int rows = -1, cols = -1;
      ASSERT_EQ(ZLVrefineconflict(e.env, e.lp, &rows, &cols), 0);
      EXPECT_EQ(ZLVgetstat(e.env, e.lp), 31);
      EXPECT_EQ(rows, 1);
      EXPECT_EQ(cols, 0);
    }
    Env e;
    load_ball(e);
    ZLVsetintparam(e.env, ZLV_PARAM_CONFLICTALG, mode);
    ASSERT_EQ(ZLVrefineconflictext(e.env, e.lp, 0, 0, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(ZLVgetstat(e.env, e.lp), 31);
    EXPECT_EQ(members_in_conflict(e), (std::set<Member>{{3, 0}, {4, 0}}));
    EXPECT_EQ(ZLVgetnumqconstrs(e.env, e.lp), 1);
    // The written conflict holds the quadratic constraint and is infeasible.
    const std::string file = "conflict_gc_ball.lp";
    ASSERT_EQ(ZLVclpwrite(e.env, e.lp, file.c_str()), 0);
    int st = 0;
    ZLVLPptr q = ZLVcreateprob(e.env, &st, "back");
    ASSERT_EQ(ZLVreadcopyprob(e.env, q, file.c_str(), nullptr), 0);
    EXPECT_EQ(ZLVgetnumqconstrs(e.env, q), 1);
    EXPECT_EQ(ZLVgetnumrows(e.env, q), 1);
    EXPECT_EQ(ZLVbaropt(e.env, q), 0);
    EXPECT_EQ(ZLVgetstat(e.env, q), 3);
    ZLVfreeprob(e.env, &q);
    std::remove(file.c_str());
  }
}

}  // namespace

namespace {

// x in [2, 10], y in [-10, 10]; q0: x^2 + y^2 <= 1 needs the lower bound
// of x; r0: x + y <= 5 and the other bounds are not needed.
void load_disc(Env &e) {
  const double obj[] = {1, 1};
  const double rhs[] = {5};
  const char sense[] = {'L'};
  const ZLVNNZ beg[] = {0, 1};
  const int cnt[] = {1, 1};
  const int ind[] = {0, 0};
  const double val[] = {1, 1};
  const double lb[] = {2, -10}, ub[] = {10, 10};
  ASSERT_EQ(ZLVcopylp(e.env, e.lp, 2, 1, 1, obj, rhs, sense, beg, cnt, ind, val, lb, ub, nullptr),
            0);
  const int qi[] = {0, 1};
  const double qv[] = {1, 1};
  ASSERT_EQ(ZLVaddqconstr(e.env, e.lp, 0, 2, 1.0, 'L', nullptr, nullptr, qi, qi, qv, "disc"), 0);
}

// Propagation, presolve and full solves each find the quadratic row and
// the bound, with x continuous and with x integer.
TEST(ConflictConstraints, QuadraticRowAndBoundInEveryMode) {
  const std::set<Member> want{{1, 0}, {4, 0}};
  for (const bool integer : {false, true}) {
    for (int mode : {0, 2, 3, 6}) {
      SCOPED_TRACE(std::string(integer ? "miqcp" : "qcp") + " mode " + std::to_string(mode));
      Env e;
      load_disc(e);
      if (integer) {
        const char ctype[] = {'I', 'C'};
        ASSERT_EQ(ZLVcopyctype(e.env, e.lp, ctype), 0);
      }
      ZLVsetintparam(e.env, ZLV_PARAM_CONFLICTALG, mode);
      const int s = ZLVrefineconflictext(e.env, e.lp, 0, 0, nullptr, nullptr, nullptr, nullptr);
      ASSERT_EQ(s, 0);
      EXPECT_EQ(ZLVgetstat(e.env, e.lp), 31);
      EXPECT_EQ(members_in_conflict(e, mode == 2 || mode == 3), want);
      // The model is unchanged: its quadratic constraint and the bound.
      EXPECT_EQ(ZLVgetnumqconstrs(e.env, e.lp), 1);
      double lb = 0;
      ASSERT_EQ(ZLVgetlb(e.env, e.lp, &lb, 0, 0), 0);
      EXPECT_EQ(lb, 2.0);
      // The written conflict is the disc with x >= 2: infeasible.
      const std::string file = "conflict_gc_disc.lp";
      ASSERT_EQ(ZLVclpwrite(e.env, e.lp, file.c_str()), 0);
      int st = 0;
      ZLVLPptr q = ZLVcreateprob(e.env, &st, "back");
      ASSERT_EQ(ZLVreadcopyprob(e.env, q, file.c_str(), nullptr), 0);
      EXPECT_EQ(ZLVgetnumqconstrs(e.env, q), 1);
      EXPECT_EQ(ZLVgetnumrows(e.env, q), 0);
      if (integer) {
        EXPECT_EQ(ZLVmipopt(e.env, q), 0);
        EXPECT_EQ(ZLVgetstat(e.env, q), 103);
      } else {
        EXPECT_EQ(ZLVbaropt(e.env, q), 0);
        EXPECT_EQ(ZLVgetstat(e.env, q), 3);
      }
      ZLVfreeprob(e.env, &q);
      std::remove(file.c_str());
    }
  }
}

// An error inside the search (an allocation failing, at points spread over
// the refinement of the piecewise-linear model in mode 3) leaves every
// neutralised setting as the caller had it.
TEST(ConflictConstraints, SettingsReadTheSameAfterAnEngineError) {
  const struct {
    int id;
    double v;
  } dbl[] = {{ZLV_PARAM_CUTUP, 50}, {ZLV_PARAM_CUTLO, -50}, {ZLV_PARAM_OBJULIM, 1e6},
             {ZLV_PARAM_OBJLLIM, -1e6}};
  const struct {
    int id, v;
  } ints[] = {{ZLV_PARAM_INTSOLLIM, 7},  {ZLV_PARAM_SIMDISPLAY, 2}, {ZLV_PARAM_SIFTDISPLAY, 2},
              {ZLV_PARAM_BARDISPLAY, 2}, {ZLV_PARAM_MIPDISPLAY, 3}};
  int failed = 0;
  for (int64_t k = 1; k < 100000; k += 37) {
    SCOPED_TRACE(k);
    Env e;
    load_pwl(e);
    ZLVsetintparam(e.env, ZLV_PARAM_CONFLICTALG, 3);
    for (const auto &d : dbl) ASSERT_EQ(ZLVsetdblparam(e.env, d.id, d.v), 0);
    for (const auto &d : ints) ASSERT_EQ(ZLVsetintparam(e.env, d.id, d.v), 0);
    ASSERT_EQ(ZLVsetstrparam(e.env, ZLV_PARAM_INTSOLFILEPREFIX, "inc"), 0);
    ZLVENV *in = api_inner_env(e.env);
    Allocator *own = in->allocator;
    zelvo_test::FailAllocator fa(k);
    in->allocator = fa.get();
    const int s = ZLVrefineconflictext(e.env, e.lp, 0, 0, nullptr, nullptr, nullptr, nullptr);
    in->allocator = own;
    if (fa.failures() == 0) break;
    // Some allocations serve optional steps the refinement gets over.
    EXPECT_TRUE(s == 0 || s == 1001) << s;
    failed += s != 0;
    for (const auto &d : dbl) {
      double v = 0;
      ZLVgetdblparam(e.env, d.id, &v);
      EXPECT_EQ(v, d.v) << d.id;
    }
    for (const auto &d : ints) {
      int v = 0;
      ZLVgetintparam(e.env, d.id, &v);
      EXPECT_EQ(v, d.v) << d.id;
    }
    char prefix[600] = {};
    ZLVgetstrparam(e.env, ZLV_PARAM_INTSOLFILEPREFIX, prefix);
    EXPECT_STREQ(prefix, "inc");
  }
  EXPECT_GT(failed, 10);
}

}  // namespace
