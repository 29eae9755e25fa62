#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "miptest.h"
#include "support/support.h"
#include "zelvo/heur/heurmgr.h"
#include "zelvo/heur/mipheur7.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipstart.h"
#include "zelvo/mip/solpool.h"
#include "zelvo/model/load.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/runtime/zeit.h"

namespace {

class MipStartTest : public MipTest {
 protected:
  // Start k of the problem: (column, value) pairs and the effort read back.
  struct Start {
    std::vector<int> ind;
    std::vector<double> val;
    int effort = -7;
  };
  Start get(int k) {
    Start s;
    int nz = 0, surplus = 0;
    // A size query: 1207 with the room needed, or 0 for an empty start.
    const int q = ZLVgetmipstarts(handle, lp, &nz, nullptr, nullptr, nullptr, &s.effort, 0, &surplus, k, k);
    EXPECT_EQ(q, surplus < 0 ? 1207 : 0);
    const int need = -surplus;
    s.ind.assign(size_t(need), -1);
    s.val.assign(size_t(need), 0);
    int beg = -1;
    EXPECT_EQ(ZLVgetmipstarts(handle, lp, &nz, &beg, s.ind.data(), s.val.data(), &s.effort, need,
                              &surplus, k, k),
              0)
        << errors;
    EXPECT_EQ(nz, need);
    return s;
  }
  int add(std::vector<int> ind, std::vector<double> val, const int *effort = nullptr,
          const char *name = nullptr) {
    int beg = 0;
    char *nm = const_cast<char *>(name);
    return ZLVaddmipstarts(handle, lp, 1, int(ind.size()), &beg, ind.data(), val.data(), effort,
                           name != nullptr ? &nm : nullptr);
  }
  std::string name(int k) {
    char *p = nullptr;
    char buf[64];
    int surplus = 0;
    const int s = ZLVgetmipstartname(handle, lp, &p, buf, sizeof buf, &surplus, k, k);
    return s == 0 ? std::string(p) : "<" + std::to_string(s) + ">";
  }
  // Optimises until the first solution, without the start-of-solve points
  // that would come before the starts; the count of sub-MIP runs.
  int64_t solve_to_first_solution() {
    EXPECT_EQ(ZLVsetlongparam(handle, ZLV_PARAM_INTSOLLIM, 1), 0);
    EXPECT_EQ(ZLVsetintparam(handle, 2148, 0), 0);
    mipheur7_reset_counters();
    EXPECT_EQ(ZLVmipopt(handle, lp), 0) << errors;
    MipSubmipCounters counts{};
    mipheur7_counters(&counts);
    return counts.runs;
  }
};

TEST_F(MipStartTest, EntriesMergeSortedAndKeepOldColumns) {
  load(10, "IIIIIIIIII");
  // Column 7 twice: the second value wins; entries come back sorted.
  ASSERT_EQ(add({7, 2, 7}, {1, 2, 3}), 0) << errors;
  Start s = get(0);
  EXPECT_EQ(s.ind, (std::vector<int>{2, 7}));
  EXPECT_EQ(s.val, (std::vector<double>{2, 3}));
  EXPECT_EQ(s.effort, 0);  // no effort array: level 0
  // A change merges new entries and keeps the other columns.
  const int which = 0, effort = 3;
  int beg = 0;
  const int ci[2] = {0, 7};
  const double cv[2] = {5, 9};
  ASSERT_EQ(ZLVchgmipstarts(handle, lp, 1, &which, 2, &beg, ci, cv, &effort), 0) << errors;
  s = get(0);
  EXPECT_EQ(s.ind, (std::vector<int>{0, 2, 7}));
  EXPECT_EQ(s.val, (std::vector<double>{5, 2, 9}));
  EXPECT_EQ(s.effort, 3);
  EXPECT_EQ(ZLVgetnummipstarts(handle, lp), 1);
}

// Errors found before anything changes (arguments, indices, entries) leave
// the starts and their names as they were.
TEST_F(MipStartTest, ErrorsBeforeAnyChangeLeaveTheStarts) {
  load(10, "IIIIIIIIII");
  const int past[1] = {2}, zero = 0;
  int beg = 0;
  const int ci[1] = {10};
  const int ok[1] = {3};
  const double cv[1] = {1};
  struct Case {
    const char *what;
    int status;
    std::function<int()> call;
  } cases[] = {
      {"column past the end", 1200, [&] { return add({10}, {1}); }},
      {"negative column", 1200, [&] { return add({-1}, {1}); }},
      {"add with entries but no begins", 1003,
       [&] { return ZLVaddmipstarts(handle, lp, 1, 1, nullptr, ok, cv, nullptr, nullptr); }},
      {"change of a start past the end", 1200,
       [&] { return ZLVchgmipstarts(handle, lp, 1, past, 1, &beg, ok, cv, nullptr); }},
      {"change with a bad column", 1200,
       [&] { return ZLVchgmipstarts(handle, lp, 1, &zero, 1, &beg, ci, cv, nullptr); }},
      {"change without entries or effort", 1003,
       [&] { return ZLVchgmipstarts(handle, lp, 1, &zero, 0, nullptr, nullptr, nullptr, nullptr); }},
      {"change with a null index list", 1003,
       [&] { return ZLVchgmipstarts(handle, lp, 1, nullptr, 1, &beg, ok, cv, nullptr); }},
  };
  ASSERT_EQ(add({1}, {1}, nullptr, "first"), 0);
  ASSERT_EQ(add({2}, {2}), 0);
  for (const Case &c : cases) {
    EXPECT_EQ(c.call(), c.status) << c.what;
    ASSERT_EQ(ZLVgetnummipstarts(handle, lp), 2) << c.what;
    EXPECT_EQ(get(0).ind, std::vector<int>{1}) << c.what;
    EXPECT_EQ(get(1).ind, std::vector<int>{2}) << c.what;
    int index = -1;
    EXPECT_EQ(ZLVgetmipstartindex(handle, lp, "first", &index), 0) << c.what;
    EXPECT_EQ(index, 0) << c.what;
  }
  // A negative count is refused before the starts are touched.
  EXPECT_EQ(ZLVaddmipstarts(handle, lp, -1, 0, &beg, ok, cv, nullptr, nullptr), 1003);
  EXPECT_EQ(ZLVgetnummipstarts(handle, lp), 2);
  // Under the data check the argument rule still comes first: entries
  // without begins are a bad argument even when the start index is bad too.
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_DATACHECK, 1), 0);
  EXPECT_EQ(ZLVchgmipstarts(handle, lp, 1, past, 1, nullptr, ok, cv, nullptr), 1003);
  EXPECT_EQ(ZLVchgmipstarts(handle, lp, 1, past, 1, &beg, ok, cv, nullptr), 1200);
  EXPECT_EQ(ZLVgetnummipstarts(handle, lp), 2);
}

TEST_F(MipStartTest, FailedReadsAndDeletesLeaveTheStarts) {
  load(10, "IIIIIIIIII");
  ASSERT_EQ(add({1}, {1}), 0);
  ASSERT_EQ(add({2}, {2}), 0);
  EXPECT_EQ(ZLVdelmipstarts(handle, lp, 1, 2), 1200);  // past the end
  EXPECT_EQ(ZLVdelmipstarts(handle, lp, 1, 0), 1200);  // reversed
  // Reading outside the range is an index error.
  int nz = 0, surplus = 0;
  EXPECT_EQ(ZLVgetmipstarts(handle, lp, &nz, nullptr, nullptr, nullptr, nullptr, 0, &surplus, 0, 2), 1200);
  EXPECT_EQ(ZLVgetmipstarts(handle, lp, &nz, nullptr, nullptr, nullptr, nullptr, 0, &surplus, -1, 0), 1200);
  ASSERT_EQ(ZLVgetnummipstarts(handle, lp), 2);
  EXPECT_EQ(get(0).ind, std::vector<int>{1});
  EXPECT_EQ(get(1).ind, std::vector<int>{2});
  // A short array reports the surplus and copies nothing.
  int b2[2];
  int ind[2] = {-5, -5};
  double val[2];
  EXPECT_EQ(ZLVgetmipstarts(handle, lp, &nz, b2, ind, val, nullptr, 1, &surplus, 0, 1), 1207);
  EXPECT_EQ(surplus, -1);
  EXPECT_EQ(ind[0], -5);
}

TEST_F(MipStartTest, ContinuousProblemsHaveNoStarts) {
  load(3);
  EXPECT_EQ(add({0}, {1}), 3003);
  EXPECT_EQ(ZLVgetnummipstarts(handle, lp), 0);
  EXPECT_EQ(ZLVdelmipstarts(handle, lp, 0, 0), 3003);
  int nz = 0, surplus = 0;
  EXPECT_EQ(ZLVgetmipstarts(handle, lp, &nz, nullptr, nullptr, nullptr, nullptr, 0, &surplus, 0, 0), 3003);
}

TEST_F(MipStartTest, NamesAndTheirDefaults) {
  load(4, "IIII");
  for (int k = 0; k < 3; ++k) ASSERT_EQ(add({k}, {1}), 0);
  EXPECT_EQ(name(0), "<1219>");  // no names yet
  ASSERT_EQ(add({3}, {1}, nullptr, "mine"), 0);
  EXPECT_EQ(name(0), "m1");
  EXPECT_EQ(name(2), "m3");
  EXPECT_EQ(name(3), "mine");
  int index = -1;
  EXPECT_EQ(ZLVgetmipstartindex(handle, lp, "mine", &index), 0);
  EXPECT_EQ(index, 3);
  errors.clear();
  EXPECT_EQ(ZLVgetmipstartindex(handle, lp, "other", &index), 1210);
  // A start name not found is reported.
  EXPECT_NE(errors.find("1210"), std::string::npos) << errors;
  // Deleting a range takes the names along.
  ASSERT_EQ(ZLVdelmipstarts(handle, lp, 0, 1), 0);
  EXPECT_EQ(name(1), "mine");
  EXPECT_EQ(name(2), "<1200>");
  // Deleting all names of the problem takes the starts' names too; the
  // starts stay.
  ASSERT_EQ(ZLVdelnames(handle, lp), 0) << errors;
  EXPECT_EQ(name(1), "<1219>");
  EXPECT_EQ(ZLVgetnummipstarts(handle, lp), 2);
  EXPECT_EQ(ZLVgetmipstartindex(handle, lp, "mine", &index), 1219);
}

TEST_F(MipStartTest, DeletingAllStartsByFlagsRemovesTheSet) {
  load(4, "IIII");
  ASSERT_EQ(add({0}, {1}), 0);
  ASSERT_EQ(add({1}, {1}), 0);
  ASSERT_EQ(add({2}, {1}), 0);
  int flags[3] = {0, 1, 0};
  ASSERT_EQ(ZLVdelsetmipstarts(handle, lp, flags), 0);
  EXPECT_EQ(flags[0], 0);
  EXPECT_EQ(flags[1], -1);
  EXPECT_EQ(flags[2], 1);
  EXPECT_EQ(get(1).ind, std::vector<int>{2});
  // By range: an empty set stays.
  ASSERT_EQ(ZLVdelmipstarts(handle, lp, 0, 1), 0);
  EXPECT_EQ(ZLVgetnummipstarts(handle, lp), 0);
  int nz = 0, surplus = 0;
  EXPECT_EQ(ZLVgetmipstarts(handle, lp, &nz, nullptr, nullptr, nullptr, nullptr, 0, &surplus, 0, -1), 0);
  ASSERT_EQ(add({0}, {1}), 0);
  int all[1] = {1};
  ASSERT_EQ(ZLVdelsetmipstarts(handle, lp, all), 0);
  // By flags: the set itself goes.
  EXPECT_EQ(ZLVgetmipstarts(handle, lp, &nz, nullptr, nullptr, nullptr, nullptr, 0, &surplus, 0, -1), 3020);
  const int zero = 0;
  EXPECT_EQ(ZLVchgmipstarts(handle, lp, 1, &zero, 0, nullptr, nullptr, nullptr, &zero), 3020);
}

TEST_F(MipStartTest, ColumnDeletionRenumbersTheEntries) {
  load(10, "IIIIIIIIII");
  ASSERT_EQ(add({3, 6, 9}, {3, 6, 9}), 0);
  ASSERT_EQ(ZLVdelcols(handle, lp, 2, 4), 0) << errors;
  Start s = get(0);
  EXPECT_EQ(s.ind, (std::vector<int>{3, 6}));
  EXPECT_EQ(s.val, (std::vector<double>{6, 9}));
  // By flags: column 0 goes, the others move down by one.
  std::vector<int> flags(7, 0);
  flags[0] = 1;
  flags[3] = 1;
  ASSERT_EQ(ZLVdelsetcols(handle, lp, flags.data()), 0) << errors;
  s = get(0);
  EXPECT_EQ(s.ind, (std::vector<int>{4}));
  EXPECT_EQ(s.val, (std::vector<double>{9}));
}

// max 5a + 4b + 3c subject to 2a + 3b + c <= 5, 4a + b + 2c <= 11,
// 3a + 4b + 2c <= 8, with integer a, b, c in [0, 5] and a continuous
// slack-like column y = a + b (its own equality row).
class MipStartSolveTest : public MipStartTest {
 protected:
  void build() {
    const double obj[4] = {5, 4, 3, 0};
    const double rhs[4] = {5, 11, 8, 0};
    const char sense[4] = {'L', 'L', 'L', 'E'};
    const int beg[4] = {0, 4, 8, 11};
    const int cnt[4] = {4, 4, 3, 1};
    const int ind[12] = {0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3};
    const double val[12] = {2, 4, 3, 1, 3, 1, 4, 1, 1, 2, 2, -1};
    const double lb[4] = {0, 0, 0, -100}, ub[4] = {5, 5, 5, 100};
    ASSERT_EQ(ZLVcopylp(handle, lp, 4, 4, -1, obj, rhs, sense, beg, cnt, ind, val, lb, ub, nullptr), 0) << errors;
    ASSERT_EQ(ZLVcopyctype(handle, lp, "IIIC"), 0);
  }
};

TEST_F(MipStartSolveTest, CompleteStartsAreCheckedOrTakenUnchecked) {
  build();
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_MIPDISPLAY, 3), 0);
  // a=2, b=0, c=1 (y = 2) is feasible with objective 13; a=3 violates row 0.
  const int check = 1;
  ASSERT_EQ(add({0, 1, 2, 3}, {2, 0, 1, 2}, &check, "good"), 0);
  ASSERT_EQ(add({0, 1, 2, 3}, {3, 0, 0, 3}, &check, "bad"), 0);
  ASSERT_EQ(ZLVmipopt(handle, lp), 0) << errors;
  EXPECT_NE(results.find("Processing 2 MIP starts.\n"), std::string::npos) << results;
  EXPECT_NE(results.find("MIP start 'good' defined solution with objective 13.0000.\n"), std::string::npos)
      << results;
  EXPECT_NE(results.find("MIP start 'bad' defined no solution.\n"), std::string::npos) << results;
  EXPECT_NE(results.find("1 of 2 MIP starts provided solutions.\n"), std::string::npos) << results;
  EXPECT_NE(results.find("MIP start 'good' defined initial solution with objective 13.0000.\n"),
            std::string::npos);
  EXPECT_EQ(ZLVgetstat(handle, lp), 101);
  // After the solve the starts are the solutions it left: the incumbent
  // first, named m1, effort 0.
  ASSERT_GE(ZLVgetnummipstarts(handle, lp), 1);
  Start s = get(0);
  EXPECT_EQ(s.ind.size(), 4u);
  EXPECT_EQ(s.effort, 0);
  EXPECT_EQ(name(0), "m1");
}

// Checked starts reach the store through the heuristic manager as
// solutions of source 5, and the stop test runs after one is taken: at a
// solution limit of one the solve ends there.
TEST_F(MipStartSolveTest, CheckedStartGoesThroughTheHeuristicManager) {
  build();
  std::vector<int> sources;
  HeurTestHooks hooks{&sources,
                      [](void *h, ZLVENV *, MipSearchState *, ZLVLP *, int source) {
                        static_cast<std::vector<int> *>(h)->push_back(source);
                      },
                      nullptr, nullptr};
  heurmgr_set_test_hooks(&hooks);
  const int check = 1;
  ASSERT_EQ(add({0, 1, 2, 3}, {2, 0, 1, 2}, &check, "good"), 0);
  ASSERT_EQ(ZLVsetlongparam(handle, ZLV_PARAM_INTSOLLIM, 1), 0);
  ASSERT_EQ(ZLVsetintparam(handle, 2148, 0), 0);  // no start-of-solve points first
  const int st = ZLVmipopt(handle, lp);
  heurmgr_set_test_hooks(nullptr);
  ASSERT_EQ(st, 0) << errors;
  ASSERT_FALSE(sources.empty());
  EXPECT_EQ(sources[0], 5);
  EXPECT_EQ(ZLVgetstat(handle, lp), 104);
  EXPECT_EQ(ZLVgetnodecnt(handle, lp), 0);
  double z = 0;
  ASSERT_EQ(ZLVgetobjval(handle, lp, &z), 0);
  EXPECT_NEAR(z, 13.0, 1e-9);
}

// A SubMip start's solution reaches the store through the heuristic
// manager as a solution of the sub-solve source, and the stop test runs
// after it: at a solution limit of one the solve ends there. The start is
// solved by the manager's one sub-MIP run also with a lazy row (which the
// sub-MIP enforces), a legacy lazy-constraint callback or a generic
// candidate callback (both shown the point before it is taken).
TEST_F(MipStartSolveTest, SubSolvedStartGoesThroughTheHeuristicManager) {
  enum Kind { kPlain, kLazyRow, kLazyCallback, kGenericCallback };
  struct Case {
    Kind kind;
    double objective;  // best with a = 1 fixed
  };
  for (const Case c : {Case{kPlain, 11.0}, Case{kLazyRow, 9.0}, Case{kLazyCallback, 11.0},
                       Case{kGenericCallback, 11.0}}) {
    SCOPED_TRACE(c.kind);
    build();
    if (c.kind == kLazyRow) {
      // c <= 1 cuts off the sub-solve's optimum b = 0, c = 2.
      const double rhs[1] = {1};
      const char sense[1] = {'L'};
      const int beg[1] = {0}, ind[1] = {2};
      const double val[1] = {1};
      ASSERT_EQ(ZLVaddlazyconstraints(handle, lp, 1, 1, rhs, sense, beg, ind, val, nullptr), 0);
    }
    int calls = 0;
    if (c.kind == kLazyCallback) {
      ASSERT_EQ(ZLVsetlazyconstraintcallbackfunc(
                    handle,
                    [](ZLVCENVptr, void *, int, void *h, int *action) {
                      ++*static_cast<int *>(h);
                      *action = 0;
                      return 0;
                    },
                    &calls),
                0);
    }
    if (c.kind == kGenericCallback) {
      ASSERT_EQ(ZLVcallbacksetfunc(
                    handle, lp, 0x20,
                    [](ZLVCALLBACKCONTEXTptr, ZLVLONG, void *h) {
                      ++*static_cast<int *>(h);
                      return 0;
                    },
                    &calls),
                0);
    }
    std::vector<int> sources;
    HeurTestHooks hooks{&sources,
                        [](void *h, ZLVENV *, MipSearchState *, ZLVLP *, int source) {
                          static_cast<std::vector<int> *>(h)->push_back(source);
                        },
                        nullptr, nullptr};
    const int submip = 3;
    // The starts the last case's solve left behind go first.
    if (ZLVgetnummipstarts(handle, lp) > 0) {
      ASSERT_EQ(ZLVdelmipstarts(handle, lp, 0, ZLVgetnummipstarts(handle, lp) - 1), 0);
    }
    ASSERT_EQ(add({0}, {1}, &submip, "sub"), 0);
    ASSERT_EQ(ZLVsetlongparam(handle, ZLV_PARAM_INTSOLLIM, 1), 0);
    ASSERT_EQ(ZLVsetintparam(handle, 2148, 0), 0);  // no start-of-solve points first
    heurmgr_set_test_hooks(&hooks);
    mipheur7_reset_counters();
    const int st = ZLVmipopt(handle, lp);
    heurmgr_set_test_hooks(nullptr);
    ZLVsetlazyconstraintcallbackfunc(handle, nullptr, nullptr);
    ZLVcallbacksetfunc(handle, lp, 0, nullptr, nullptr);
    ASSERT_EQ(st, 0) << errors;
    EXPECT_NE(std::find(sources.begin(), sources.end(), 119), sources.end());
    // Nothing but the start's sub-solve runs before the stop.
    MipSubmipCounters counts{};
    mipheur7_counters(&counts);
    EXPECT_EQ(counts.runs, 1);
    if (c.kind == kLazyCallback || c.kind == kGenericCallback) {
      EXPECT_GE(calls, 1);
    }
    EXPECT_EQ(ZLVgetstat(handle, lp), 104);
    EXPECT_EQ(ZLVgetnodecnt(handle, lp), 0);
    double z = 0;
    ASSERT_EQ(ZLVgetobjval(handle, lp, &z), 0);
    EXPECT_NEAR(z, c.objective, 1e-9);
  }
}

// A legacy lazy-constraint callback that rejects the sub-solve's point
// (c <= 1 against b = 0, c = 2) keeps it out of the store: the start gives
// no solution, and the solve's first incumbent holds the callback's row.
TEST_F(MipStartSolveTest, SubSolvedPointRejectedByTheLazyCallback) {
  build();
  ASSERT_EQ(ZLVsetlazyconstraintcallbackfunc(
                handle,
                [](ZLVCENVptr e, void *cbdata, int where, void *, int *action) {
                  *action = 0;
                  double x[4] = {0, 0, 0, 0};
                  if (ZLVgetcallbacknodex(e, cbdata, where, x, 0, 3) != 0) return 1;
                  if (x[2] <= 1 + 1e-6) return 0;
                  const int ci[1] = {2};
                  const double cv[1] = {1};
                  if (ZLVcutcallbackadd(e, cbdata, where, 1, 1.0, 'L', ci, cv, 0) != 0) return 1;
                  *action = 2;
                  return 0;
                },
                nullptr),
            0);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_MIPDISPLAY, 3), 0);
  // The callback reads the problem's own columns in the search too.
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_MIPCBREDLP, 0), 0);
  const int submip = 3;
  ASSERT_EQ(add({0}, {1}, &submip, "sub"), 0);
  ASSERT_EQ(ZLVsetlongparam(handle, ZLV_PARAM_INTSOLLIM, 1), 0);
  const int st = ZLVmipopt(handle, lp);
  ZLVsetlazyconstraintcallbackfunc(handle, nullptr, nullptr);
  ASSERT_EQ(st, 0) << errors;
  EXPECT_NE(results.find("MIP start 'sub' defined no solution.\n"), std::string::npos) << results;
  double x[4] = {0, 0, 0, 0};
  ASSERT_EQ(ZLVgetx(handle, lp, x, 0, 3), 0);
  EXPECT_LE(x[2], 1 + 1e-6);
}

// An unchecked complete start under a legacy lazy-constraint callback is
// shown to the callback as the candidate: a start it cuts off (c <= 1
// against c = 2) gives no solution, one it keeps is taken as it is.
TEST_F(MipStartSolveTest, UncheckedStartIsJudgedByTheLazyCallback) {
  build();
  int shown = 0;
  ASSERT_EQ(ZLVsetlazyconstraintcallbackfunc(
                handle,
                [](ZLVCENVptr e, void *cbdata, int where, void *h, int *action) {
                  ++*static_cast<int *>(h);
                  *action = 0;
                  double x[4] = {0, 0, 0, 0};
                  if (ZLVgetcallbacknodex(e, cbdata, where, x, 0, 3) != 0) return 1;
                  if (x[2] <= 1 + 1e-6) return 0;
                  const int ci[1] = {2};
                  const double cv[1] = {1};
                  if (ZLVcutcallbackadd(e, cbdata, where, 1, 1.0, 'L', ci, cv, 0) != 0) return 1;
                  *action = 2;
                  return 0;
                },
                &shown),
            0);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_MIPDISPLAY, 3), 0);
  const int nocheck = 5;
  ASSERT_EQ(add({0, 1, 2, 3}, {0, 1, 2, 1}, &nocheck, "cut"), 0);   // 3b + c = 5 within the rows
  ASSERT_EQ(add({0, 1, 2, 3}, {2, 0, 1, 2}, &nocheck, "kept"), 0);  // 2a + c
  ASSERT_EQ(ZLVsetlongparam(handle, ZLV_PARAM_INTSOLLIM, 1), 0);
  const int st = ZLVmipopt(handle, lp);
  ZLVsetlazyconstraintcallbackfunc(handle, nullptr, nullptr);
  ASSERT_EQ(st, 0) << errors;
  EXPECT_GE(shown, 2);
  EXPECT_NE(results.find("MIP start 'cut' defined no solution.\n"), std::string::npos) << results;
  EXPECT_NE(results.find("MIP start 'kept' defined solution with objective 13.0000.\n"), std::string::npos)
      << results;
  double x[4] = {0, 0, 0, 0};
  ASSERT_EQ(ZLVgetx(handle, lp, x, 0, 3), 0);
  EXPECT_LE(x[2], 1 + 1e-6);
}

// A quadratic objective goes with the sub-MIP and the hand-back's re-solve:
// min x0^2 + x1^2 + y^2 - 3 x0 - 2 x1 - y over x0 + x1 + y <= 3 with
// integer x0, x1 in [0, 3] and y in [0, 3]; the start x0 = 1 leaves
// x1 = 1, y = 0.5 with objective -3.25 to the manager's sub-MIP run.
TEST_F(MipStartTest, SubSolvedStartOfAQuadraticProblem) {
  const double obj[3] = {-3, -2, -1}, rhs[1] = {3}, lb[3] = {0, 0, 0}, ub[3] = {3, 3, 3};
  const char sense[1] = {'L'};
  const int beg[3] = {0, 1, 2}, cnt[3] = {1, 1, 1}, ind[3] = {0, 0, 0};
  const double val[3] = {1, 1, 1};
  ASSERT_EQ(ZLVcopylp(handle, lp, 3, 1, 1, obj, rhs, sense, beg, cnt, ind, val, lb, ub, nullptr), 0) << errors;
  ASSERT_EQ(ZLVcopyctype(handle, lp, "IIC"), 0);
  for (int j = 0; j < 3; ++j) ASSERT_EQ(ZLVchgqpcoef(handle, lp, j, j, 2.0), 0) << errors;
  const int submip = 3;
  ASSERT_EQ(add({0}, {1}, &submip, "sub"), 0);
  EXPECT_EQ(solve_to_first_solution(), 1);
  EXPECT_EQ(ZLVgetstat(handle, lp), 104);
  double z = 0, x[3] = {0, 0, 0};
  ASSERT_EQ(ZLVgetobjval(handle, lp, &z), 0);
  ASSERT_EQ(ZLVgetx(handle, lp, x, 0, 2), 0);
  EXPECT_NEAR(z, -3.25, 1e-6);
  EXPECT_NEAR(x[2], 0.5, 1e-5);
}

// A semi-continuous column goes through the linearised working copy:
// max 3a + 2s over a + s <= 4.5 with integer a in [0, 5] and s = 0 or
// 2 <= s <= 5. The start a = 3 leaves s <= 1.5, so s = 0 and objective 9
// (s = 1.5 would break its domain), found by one sub-MIP run.
TEST_F(MipStartTest, SubSolvedStartOfASemiContinuousProblem) {
  const double obj[2] = {3, 2}, rhs[1] = {4.5}, lb[2] = {0, 2}, ub[2] = {5, 5};
  const char sense[1] = {'L'};
  const int beg[2] = {0, 1}, cnt[2] = {1, 1}, ind[2] = {0, 0};
  const double val[2] = {1, 1};
  ASSERT_EQ(ZLVcopylp(handle, lp, 2, 1, -1, obj, rhs, sense, beg, cnt, ind, val, lb, ub, nullptr), 0) << errors;
  ASSERT_EQ(ZLVcopyctype(handle, lp, "IS"), 0) << errors;
  const int submip = 3;
  ASSERT_EQ(add({0}, {3}, &submip, "sub"), 0);
  EXPECT_EQ(solve_to_first_solution(), 1);
  EXPECT_EQ(ZLVgetstat(handle, lp), 104);
  double z = 0, x[2] = {0, 0};
  ASSERT_EQ(ZLVgetobjval(handle, lp, &z), 0);
  ASSERT_EQ(ZLVgetx(handle, lp, x, 0, 1), 0);
  EXPECT_NEAR(z, 9, 1e-6);
  EXPECT_NEAR(x[0], 3, 1e-9);
  EXPECT_NEAR(x[1], 0, 1e-9);
  // Solved to the end the problem reaches a = 4, s = 0.
  ASSERT_EQ(ZLVsetlongparam(handle, ZLV_PARAM_INTSOLLIM, 9223372036800000000LL), 0);
  ASSERT_EQ(ZLVmipopt(handle, lp), 0) << errors;
  ASSERT_EQ(ZLVgetobjval(handle, lp, &z), 0);
  EXPECT_NEAR(z, 12, 1e-6);
}

// A ranged row gives the problem a range column beyond its own: the start
// is sub-solved on the presolved work problem and its point comes back
// through that presolve. max 3a + 2b + c over 2 <= a + b + c <= 6 (ranged)
// and b - c <= 1 with integer a, b, c in [0, 5]; the start a = 4 leaves
// b + c <= 2 with b - c <= 1, whose best is b = c = 1 (objective 15).
TEST_F(MipStartTest, SubSolvedStartOfAProblemWithARangedRow) {
  const double obj[3] = {3, 2, 1}, rhs[2] = {2, 1}, rng[2] = {4, 0}, lb[3] = {0, 0, 0}, ub[3] = {5, 5, 5};
  const char sense[2] = {'R', 'L'};
  const int beg[3] = {0, 1, 3}, cnt[3] = {1, 2, 2}, ind[5] = {0, 0, 1, 0, 1};
  const double val[5] = {1, 1, 1, 1, -1};
  ASSERT_EQ(ZLVcopylp(handle, lp, 3, 2, -1, obj, rhs, sense, beg, cnt, ind, val, lb, ub, rng), 0) << errors;
  ASSERT_EQ(ZLVcopyctype(handle, lp, "III"), 0) << errors;
  const int submip = 3;
  ASSERT_EQ(add({0}, {4}, &submip, "sub"), 0);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_MIPDISPLAY, 3), 0);
  EXPECT_EQ(solve_to_first_solution(), 1);
  EXPECT_NE(results.find("MIP start 'sub' defined solution with objective 15.0000.\n"), std::string::npos) << results;
  EXPECT_EQ(ZLVgetstat(handle, lp), 104);
  double x[3] = {0, 0, 0};
  ASSERT_EQ(ZLVgetx(handle, lp, x, 0, 2), 0);
  EXPECT_NEAR(x[0], 4, 1e-9);
  EXPECT_NEAR(x[1] + x[2], 2, 1e-9);
  // The processing's presolve is gone again: solved to the end the
  // problem reaches its optimum a = 5, b = 1 (17) through its own presolve.
  ASSERT_EQ(ZLVsetlongparam(handle, ZLV_PARAM_INTSOLLIM, 9223372036800000000LL), 0);
  ASSERT_EQ(ZLVmipopt(handle, lp), 0) << errors;
  double z = 0;
  ASSERT_EQ(ZLVgetobjval(handle, lp, &z), 0);
  EXPECT_NEAR(z, 17, 1e-6);
}

// A lazy row goes with the presolved work problem: max 3a + 2s over
// a + s <= 4.5 with integer a in [0, 5], s = 0 or 2 <= s <= 5 and the lazy
// row s <= 2.2. The start a = 2 leaves s <= 2.5, which the lazy row lowers
// to 2.2: objective 10.4, found by one sub-MIP run on the work problem.
TEST_F(MipStartTest, SubSolvedStartOfASemiContinuousProblemWithALazyRow) {
  const double obj[2] = {3, 2}, rhs[1] = {4.5}, lb[2] = {0, 2}, ub[2] = {5, 5};
  const char sense[1] = {'L'};
  const int beg[2] = {0, 1}, cnt[2] = {1, 1}, ind[2] = {0, 0};
  const double val[2] = {1, 1};
  ASSERT_EQ(ZLVcopylp(handle, lp, 2, 1, -1, obj, rhs, sense, beg, cnt, ind, val, lb, ub, nullptr), 0) << errors;
  ASSERT_EQ(ZLVcopyctype(handle, lp, "IS"), 0) << errors;
  const double lrhs = 2.2, lval = 1;
  const char lsense = 'L';
  const int lbeg = 0, lind = 1;
  ASSERT_EQ(ZLVaddlazyconstraints(handle, lp, 1, 1, &lrhs, &lsense, &lbeg, &lind, &lval, nullptr), 0) << errors;
  const int submip = 3;
  ASSERT_EQ(add({0}, {2}, &submip, "sub"), 0);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_MIPDISPLAY, 3), 0);
  EXPECT_EQ(solve_to_first_solution(), 1);
  EXPECT_NE(results.find("MIP start 'sub' defined solution with objective 10.4000.\n"), std::string::npos) << results;
  EXPECT_EQ(ZLVgetstat(handle, lp), 104);
  double x[2] = {0, 0};
  ASSERT_EQ(ZLVgetx(handle, lp, x, 0, 1), 0);
  EXPECT_NEAR(x[0], 2, 1e-9);
  EXPECT_NEAR(x[1], 2.2, 1e-6);
}

// A general constraint too: max a + y over a + x <= 5 with integer a in
// [0, 5], x in [0, 5], y in [0, 10] and y = f(x) piecewise linear through
// (0, 0), (2, 4), (5, 4). The start a = 4 leaves x <= 1, so y = 2 and
// objective 6 (without f, y = 10).
TEST_F(MipStartTest, SubSolvedStartOfAProblemWithAGeneralConstraint) {
  const double obj[3] = {1, 0, 1}, rhs[1] = {5}, lb[3] = {0, 0, 0}, ub[3] = {5, 5, 10};
  const char sense[1] = {'L'};
  const int beg[3] = {0, 1, 2}, cnt[3] = {1, 1, 0}, ind[2] = {0, 0};
  const double val[2] = {1, 1};
  ASSERT_EQ(ZLVcopylp(handle, lp, 3, 1, -1, obj, rhs, sense, beg, cnt, ind, val, lb, ub, nullptr), 0) << errors;
  ASSERT_EQ(ZLVcopyctype(handle, lp, "ICC"), 0) << errors;
  const double bx[3] = {0, 2, 5}, by[3] = {0, 4, 4};
  ASSERT_EQ(ZLVaddpwl(handle, lp, 2, 1, 0.0, 0.0, 3, bx, by, nullptr), 0) << errors;
  const int submip = 3;
  ASSERT_EQ(add({0}, {4}, &submip, "sub"), 0);
  EXPECT_EQ(solve_to_first_solution(), 1);
  EXPECT_EQ(ZLVgetstat(handle, lp), 104);
  double z = 0;
  ASSERT_EQ(ZLVgetobjval(handle, lp, &z), 0);
  EXPECT_NEAR(z, 6, 1e-6);
}

// A quadratic row goes with the sub-MIP and the hand-back's re-solve, on
// the problem itself or, with a semi-continuous column, on the presolved
// work problem: min -x0 - x1 - y over x0^2 + x1^2 + y^2 <= 3 with integer
// x0, x1 in [0, 2]. With y in [0, 2] the start x0 = 0 leaves x1 = 1,
// y = sqrt(2) (-2.4142), the optimum is x0 = x1 = y = 1 (-3); with y = 0
// or 1.6 <= y <= 2 it leaves x1 = 0, y = sqrt(3) (-1.7321), the optimum is
// x0 = x1 = 1, y = 0 (-2). One sub-MIP run completes the start, its point
// (whose y comes from the barrier, without a basis) offered under the
// sub-solve source; solved to the end the problem keeps its optimum.
// That run solves its fixed problem to the end (it has no solution limit).
// With the semi-continuous y the search's first root round tightens
// bounds without a cut, so the root goes on to a second round, whose stop
// test ends the search at the start's solution before any other sub-MIP:
// again one run.
TEST_F(MipStartTest, SubSolvedStartOfAQuadraticallyConstrainedProblem) {
  struct Case {
    const char *ctype;
    double ylb;
    const char *line;
    double start_obj, opt;
    int64_t runs;
  };
  for (const Case c : {Case{"IIC", 0.0, "-2.4142", -1 - std::sqrt(2.0), -3.0, 1},
                       Case{"IIS", 1.6, "-1.7321", -std::sqrt(3.0), -2.0, 1}}) {
    SCOPED_TRACE(c.ctype);
    ASSERT_EQ(ZLVfreeprob(handle, &lp), 0);
    int st = 0;
    lp = ZLVcreateprob(handle, &st, "qc");
    ASSERT_NE(lp, nullptr);
    results.clear();
    const double obj[3] = {-1, -1, -1}, lb[3] = {0, 0, c.ylb}, ub[3] = {2, 2, 2};
    ASSERT_EQ(ZLVnewcols(handle, lp, 3, obj, lb, ub, c.ctype, nullptr), 0) << errors;
    const int qi[3] = {0, 1, 2};
    const double qv[3] = {1, 1, 1};
    ASSERT_EQ(ZLVaddqconstr(handle, lp, 0, 3, 3.0, 'L', nullptr, nullptr, qi, qi, qv, nullptr), 0) << errors;
    const int submip = 3;
    ASSERT_EQ(add({0}, {0}, &submip, "sub"), 0);
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_MIPDISPLAY, 3), 0);
    std::vector<int> sources;
    HeurTestHooks hooks{&sources,
                        [](void *h, ZLVENV *, MipSearchState *, ZLVLP *, int source) {
                          static_cast<std::vector<int> *>(h)->push_back(source);
                        },
                        nullptr, nullptr};
    heurmgr_set_test_hooks(&hooks);
    const int64_t runs = solve_to_first_solution();
    heurmgr_set_test_hooks(nullptr);
    EXPECT_EQ(runs, c.runs) << results;
    EXPECT_NE(std::find(sources.begin(), sources.end(), 119), sources.end());
    EXPECT_NE(results.find(std::string("MIP start 'sub' defined solution with objective ") + c.line + ".\n"),
              std::string::npos)
        << results;
    EXPECT_EQ(ZLVgetstat(handle, lp), 104);
    double z = 0, x[3] = {0, 0, 0};
    ASSERT_EQ(ZLVgetobjval(handle, lp, &z), 0);
    ASSERT_EQ(ZLVgetx(handle, lp, x, 0, 2), 0);
    EXPECT_NEAR(z, c.start_obj, 1e-5);
    EXPECT_NEAR(x[0], 0, 1e-9);
    EXPECT_LE(x[0] * x[0] + x[1] * x[1] + x[2] * x[2], 3 + 1e-6);
    ASSERT_EQ(ZLVsetlongparam(handle, ZLV_PARAM_INTSOLLIM, 9223372036800000000LL), 0);
    ASSERT_EQ(ZLVmipopt(handle, lp), 0) << errors;
    ASSERT_EQ(ZLVgetobjval(handle, lp, &z), 0);
    EXPECT_NEAR(z, c.opt, 1e-5);
  }
}

// A complete start of a quadratically constrained problem is the presolved
// search's incumbent: min -x0 - x1 - y over x0^2 + x1^2 + y^2 <= 2.5 with
// integer x0, x1 in [0, 2], its row a headless cone that presolve gives a
// head column. With heuristics off and one node the search finds nothing
// itself and stops with the start's solution as its own; so it does on the
// linearised copy of a semi-continuous y.
TEST_F(MipStartTest, StartOfAQuadraticallyConstrainedProblemIsTheSearchsIncumbent) {
  for (const char *ctype : {"IIC", "IIS"}) {
    SCOPED_TRACE(ctype);
    ASSERT_EQ(ZLVfreeprob(handle, &lp), 0);
    int st = 0;
    lp = ZLVcreateprob(handle, &st, "qc");
    ASSERT_NE(lp, nullptr);
    const double obj[3] = {-1, -1, -1}, lb[3] = {0, 0, ctype[2] == 'S' ? 1.1 : 0.0}, ub[3] = {2, 2, 2};
    ASSERT_EQ(ZLVnewcols(handle, lp, 3, obj, lb, ub, ctype, nullptr), 0) << errors;
    const int qi[3] = {0, 1, 2};
    const double qv[3] = {1, 1, 1};
    ASSERT_EQ(ZLVaddqconstr(handle, lp, 0, 3, 2.5, 'L', nullptr, nullptr, qi, qi, qv, nullptr), 0) << errors;
    const int check = 1;
    ASSERT_EQ(add({0, 1, 2}, {1, 0, 1.2}, &check, "full"), 0);
    ASSERT_EQ(ZLVsetlongparam(handle, ZLV_PARAM_NODELIM, 1), 0);
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_HEURFREQ, -1), 0);
    ASSERT_EQ(ZLVmipopt(handle, lp), 0) << errors;
    EXPECT_EQ(ZLVgetstat(handle, lp), 105);
    double z = 0;
    ASSERT_EQ(ZLVgetobjval(handle, lp, &z), 0);
    EXPECT_LE(z, -2.2 + 1e-9);
    if (ctype[2] == 'S') continue;  // the copy's search goes with the copy
    // The presolved problem keeps the search the node limit stopped with
    // its tree left.
    ZLVLP *p = lp->presolve != nullptr ? lp->presolve->presolved : nullptr;
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(p->mipdata != nullptr && p->mipdata->search != nullptr);
    const MipIncumbentStore *store = p->mipdata->search->incumbent;
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(mipincum_get_sol_valid(store), 1);
    EXPECT_LE(mipincum_get_sol_objective(store), -2.2 + 1e-9);
  }
}

// A solution record of a quadratically constrained problem reaches its
// presolved search: carried from the model's point down the presolve link
// (min -x0 - x1 - y over x0^2 + x1^2 + y^2 <= 2.5, the row a headless cone
// that presolve gives a head column), the crushed point holds on the
// presolved problem, quadratic rows included; verified from the model, the
// record keeps that point and its objective. A point off the quadratic row
// is carried but not taken as checked.
TEST_F(MipStartTest, RecordOfAQuadraticallyConstrainedProblemIsCarriedIntoItsSearch) {
  ASSERT_EQ(ZLVfreeprob(handle, &lp), 0);
  int st = 0;
  lp = ZLVcreateprob(handle, &st, "qc");
  ASSERT_NE(lp, nullptr);
  const double obj[3] = {-1, -1, -1}, lb[3] = {0, 0, 0}, ub[3] = {2, 2, 2};
  ASSERT_EQ(ZLVnewcols(handle, lp, 3, obj, lb, ub, "IIC", nullptr), 0) << errors;
  const int qi[3] = {0, 1, 2};
  const double qv[3] = {1, 1, 1};
  ASSERT_EQ(ZLVaddqconstr(handle, lp, 0, 3, 2.5, 'L', nullptr, nullptr, qi, qi, qv, nullptr), 0) << errors;
  // Stopped after one node with the start as incumbent, the presolved
  // problem keeps its search.
  const int check = 1;
  ASSERT_EQ(add({0, 1, 2}, {1, 0, 1.2}, &check, "full"), 0);
  ASSERT_EQ(ZLVsetlongparam(handle, ZLV_PARAM_NODELIM, 1), 0);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_HEURFREQ, -1), 0);
  ASSERT_EQ(ZLVmipopt(handle, lp), 0) << errors;
  ZLVLP *p = lp->presolve != nullptr ? lp->presolve->presolved : nullptr;
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(mipincum_root_original(p), lp);
  const int32_t pn = p->lpdata->cols;
  struct Case {
    std::vector<double> x;
    int feasible;
  };
  for (const Case &c : {Case{{1, 0, 1.2}, 1}, Case{{1, 1, 1.5}, 0}}) {
    SCOPED_TRACE(c.x[2]);
    // Carried from the model's point.
    MipSolution *sol = nullptr;
    ASSERT_EQ(mipincum_solution_build(env, nullptr, 0, 0, 0, 3, 0.0, c.x.data(), 3, c.x.data(), 0, &sol), 0);
    ASSERT_EQ(mipincum_solution_check(env, sol, nullptr, p), 0) << errors;
    ASSERT_EQ(sol->x_len, pn);
    int feasible = -1;
    ASSERT_EQ(mip_checkfeasibility(env, p, 3, p->lpdata->ctype, 0.0, sol->x, &feasible), 0);
    EXPECT_EQ(feasible, c.feasible);
    const std::vector<double> carried(sol->x, sol->x + pn);
    mipincum_solution_free(env, &sol);
    // Verified from the model into the presolved problem.
    ASSERT_EQ(mipincum_solution_build(env, nullptr, 0, 0, 0, 3, 0.0, c.x.data(), 3, c.x.data(), 0, &sol), 0);
    ASSERT_EQ(mipincum_solution_verify(env, sol, p, lp), 0) << errors;
    ASSERT_EQ(sol->x_len, pn);
    EXPECT_EQ(std::vector<double>(sol->x, sol->x + pn), carried);
    EXPECT_EQ(sol->unchecked, c.feasible ? 0 : 1);
    if (c.feasible) {
      EXPECT_NEAR(sol->objective, -(c.x[0] + c.x[1] + c.x[2]), 1e-9);
    }
    mipincum_solution_free(env, &sol);
  }
}

TEST_F(MipStartSolveTest, UncheckedStartIsOfferedAsItIs) {
  build();
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_MIPDISPLAY, 3), 0);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_NODELIM, 0), 0);
  const int unchecked = 5;
  ASSERT_EQ(add({0, 1, 2, 3}, {3, 0, 0, 3}, &unchecked, "bad"), 0);
  ZLVmipopt(handle, lp);
  EXPECT_NE(results.find("MIP start 'bad' defined solution with objective 15.0000.\n"), std::string::npos)
      << results;
}

TEST_F(MipStartSolveTest, PartialStartIsCompletedByPropagation) {
  build();
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_MIPDISPLAY, 3), 0);
  // The integer columns alone: y follows from its equality row.
  const int check = 1;
  ASSERT_EQ(add({0, 1, 2}, {2, 0, 1}, &check), 0);
  ASSERT_EQ(ZLVmipopt(handle, lp), 0) << errors;
  EXPECT_NE(results.find("MIP start 'm1' defined solution with objective 13.0000.\n"), std::string::npos)
      << results;
}

// A semi-continuous column the start fixes keeps its value in the
// completion: max a + s over a + s <= 6, y = a + s with a integer in
// [0, 5], s semi-continuous in {0} or [2, 5]; a = 1, s = 3 gives y = 4.
TEST_F(MipStartTest, PartialStartFixesItsSemiContinuousColumn) {
  const double obj[3] = {1, 1, 0}, rhs[2] = {6, 0}, lb[3] = {0, 2, -100}, ub[3] = {5, 5, 100};
  const char sense[2] = {'L', 'E'};
  const int beg[3] = {0, 2, 4}, cnt[3] = {2, 2, 1}, ind[5] = {0, 1, 0, 1, 1};
  const double val[5] = {1, -1, 1, -1, 1};
  ASSERT_EQ(ZLVcopylp(handle, lp, 3, 2, -1, obj, rhs, sense, beg, cnt, ind, val, lb, ub, nullptr), 0) << errors;
  ASSERT_EQ(ZLVcopyctype(handle, lp, "ISC"), 0) << errors;
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_MIPDISPLAY, 3), 0);
  const int check = 1;
  ASSERT_EQ(add({0, 1}, {1, 3}, &check, "partial"), 0);
  ASSERT_EQ(ZLVmipopt(handle, lp), 0) << errors;
  EXPECT_NE(results.find("MIP start 'partial' defined solution with objective 4.0000.\n"), std::string::npos)
      << results;
  double z = 0;
  ASSERT_EQ(ZLVgetobjval(handle, lp, &z), 0);
  EXPECT_NEAR(z, 6, 1e-9);
}

// SolveFixed leaves the continuous members of a special ordered set free:
// max x1 + 2 x2 + y over x1 + x2 + y <= 3, SOS1 {x1, x2}, x in [0, 1], y
// binary. The start y = 1, x1 = 1, x2 = 0 fixes y only, and the sub-solve
// moves the set's nonzero to x2 (objective 3; with x2 fixed at 0, 2).
TEST_F(MipStartTest, SolveFixedLeavesContinuousSetMembersFree) {
  const double obj[3] = {1, 2, 1}, rhs[1] = {3}, lb[3] = {0, 0, 0}, ub[3] = {1, 1, 1};
  const char sense[1] = {'L'};
  const int beg[3] = {0, 1, 2}, cnt[3] = {1, 1, 1}, ind[3] = {0, 0, 0};
  const double val[3] = {1, 1, 1};
  ASSERT_EQ(ZLVcopylp(handle, lp, 3, 1, -1, obj, rhs, sense, beg, cnt, ind, val, lb, ub, nullptr), 0) << errors;
  ASSERT_EQ(ZLVcopyctype(handle, lp, "CCB"), 0) << errors;
  const ZLVNNZ sbeg[1] = {0};
  const int members[2] = {0, 1};
  const double weights[2] = {1, 2};
  ASSERT_EQ(ZLVaddsos(handle, lp, 1, 2, "1", sbeg, members, weights, nullptr), 0) << errors;
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_MIPDISPLAY, 3), 0);
  const int fixed = 2;
  ASSERT_EQ(add({0, 1, 2}, {1, 0, 1}, &fixed, "fixed"), 0);
  ASSERT_EQ(ZLVmipopt(handle, lp), 0) << errors;
  EXPECT_NE(results.find("MIP start 'fixed' defined solution with objective 3.0000.\n"), std::string::npos)
      << results;
  double z = 0;
  ASSERT_EQ(ZLVgetobjval(handle, lp, &z), 0);
  EXPECT_NEAR(z, 3, 1e-9);
}

TEST_F(MipStartSolveTest, SubSolveLevelsCompleteAStart) {
  build();
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_MIPDISPLAY, 3), 0);
  // The sub-solves run inside a solve with a team of workers.
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_THREADS, 3), 0);
  // Only a is given: SubMip solves over b, c and y with a fixed at 1.
  const int submip = 3, fixed = 2;
  ASSERT_EQ(add({0}, {1}, &submip, "sub"), 0);
  // SolveFixed needs every integer column: this one gives no solution.
  ASSERT_EQ(add({0}, {1}, &fixed, "fixed"), 0);
  ASSERT_EQ(ZLVmipopt(handle, lp), 0) << errors;
  EXPECT_NE(results.find("MIP start 'sub' defined solution with objective "), std::string::npos) << results;
  EXPECT_NE(results.find("MIP start 'fixed' defined no solution.\n"), std::string::npos) << results;
  EXPECT_EQ(ZLVgetstat(handle, lp), 101);
  double z = 0;
  ASSERT_EQ(ZLVgetobjval(handle, lp, &z), 0);
  EXPECT_NEAR(z, 13.0, 1e-9);
}

TEST_F(MipStartSolveTest, FailedRepairStartIsRetained) {
  build();
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_MIPDISPLAY, 1), 0);
  const int check = 1, repair = 4;
  ASSERT_EQ(add({0, 1, 2, 3}, {2, 0, 1, 2}, &check), 0);
  // Infeasible, and a start was settled already: no sub-solve, retained.
  ASSERT_EQ(add({0, 1, 2, 3}, {3, 0, 0, 3}, &repair), 0);
  ASSERT_EQ(ZLVmipopt(handle, lp), 0) << errors;
  EXPECT_NE(results.find("Retaining values of one MIP start for possible repair.\n"), std::string::npos)
      << results;
  EXPECT_EQ(results.find("defined no solution"), std::string::npos);  // display below 3
}

TEST_F(MipStartSolveTest, AutoLevelsAndLargeObjectives) {
  build();
  // Objectives of 1e7 and more print with an exponent.
  const int cols[3] = {0, 1, 2};
  const double big[3] = {5e6, 4e6, 3e6};
  ASSERT_EQ(ZLVchgobj(handle, lp, 3, cols, big), 0);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_MIPDISPLAY, 3), 0);
  // Start 0 at Auto is a Repair start: its check fails and the sub-solve
  // with its values fixed finds nothing, so its values are retained.
  // Start 1 at Auto is a CheckFeas start.
  ASSERT_EQ(add({0, 1, 2, 3}, {3, 0, 0, 3}), 0);
  ASSERT_EQ(add({0, 1, 2, 3}, {2, 0, 1, 2}), 0);
  ASSERT_EQ(ZLVmipopt(handle, lp), 0) << errors;
  EXPECT_NE(results.find("MIP start 'm1' defined no solution.\n"), std::string::npos) << results;
  EXPECT_NE(results.find("MIP start 'm2' defined solution with objective 1.3000e+07.\n"), std::string::npos)
      << results;
  EXPECT_NE(results.find("Retaining values of one MIP start for possible repair.\n"), std::string::npos);
}

TEST_F(MipStartSolveTest, EffortOutsideTheLevelsDefinesNoSolution) {
  build();
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_MIPDISPLAY, 3), 0);
  const int seven = 7;
  ASSERT_EQ(add({0, 1, 2, 3}, {2, 0, 1, 2}, &seven), 0);
  ASSERT_EQ(ZLVmipopt(handle, lp), 0) << errors;
  EXPECT_NE(results.find("MIP start 'm1' defined no solution.\n"), std::string::npos) << results;
  EXPECT_NE(warnings.find("Warning:  No solution found from 1 MIP starts.\n"), std::string::npos) << warnings;
  EXPECT_EQ(ZLVgetstat(handle, lp), 101);
}

TEST_F(MipStartSolveTest, ProcessingKeepsThePoolAndRestoresTheStoreSettings) {
  build();
  ASSERT_EQ(mip_resetmipdata(env, lp), 0);
  ASSERT_EQ(mipsoln_setupsearch(env, lp, 0, 1, nullptr), 0);
  MipSearchState *search = lp->mipdata->search;
  MipIncumbentStore *store = search->incumbent;
  ASSERT_NE(store, nullptr);
  mipincum_set_initial_cutoff_only(store, 7);
  mipincum_set_relaxed_cutoff_on(store, 8);
  auto *R = static_cast<SolutionPool *>(search->pool);
  ASSERT_NE(R, nullptr);
  const double x[4] = {0, 0, 0, 0};
  int out = 0;
  ASSERT_EQ(solpool_offer(env, lp, R, x, 0, 0, 0.0, &out), 0);
  R->run_active = 1;
  // One start that provides a solution and carries the unset effort, as
  // the starts rebuilt from an earlier solve do.
  const int check = 1;
  ASSERT_EQ(add({0, 1, 2, 3}, {2, 0, 1, 2}, &check), 0);
  lp->mipdata->starts->effort[0] = -1;
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_SOLNPOOLINTENSITY, 1), 0);
  TimerRecord timer;
  zeit_timer_start(env, &timer);
  ASSERT_EQ(mipstart_process(env, lp, &timer, 0, nullptr, 1, 1e-5), 0) << errors;
  EXPECT_TRUE(mipincum_has_solution(store));
  // The store's copies come back as they were; the pool keeps what it had,
  // is no longer marked as filled by a run, and the rebuilt start does not
  // count as newly found.
  EXPECT_EQ(store->initial_cutoff_only, 7);
  EXPECT_EQ(store->relaxed_cutoff_on, 8);
  EXPECT_GE(R->count, 1);
  EXPECT_EQ(R->run_active, 0);
  EXPECT_EQ(R->count + R->replaced + R->carried, R->count - 1);
}

TEST_F(MipStartSolveTest, SearchPoolIsEmptiedWhenTheSolveEnds) {
  build();
  const int check = 1;
  ASSERT_EQ(add({0, 1, 2, 3}, {2, 0, 1, 2}, &check), 0);
  for (int advance : {1, 0}) {
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_ADVIND, advance), 0);
    ASSERT_EQ(ZLVmipopt(handle, lp), 0) << errors;
    EXPECT_EQ(ZLVgetstat(handle, lp), 101) << advance;
    const MipSearchState *search = lp->mipdata != nullptr ? lp->mipdata->search : nullptr;
    const auto *R = search != nullptr ? static_cast<const SolutionPool *>(search->pool) : nullptr;
    ASSERT_NE(R, nullptr) << advance;
    EXPECT_EQ(R->count, 0) << advance;
    EXPECT_EQ(R->carried + R->replaced, 0) << advance;
    EXPECT_EQ(R->run_active, 0) << advance;
    // The solve's solutions are still the problem's MIP starts.
    EXPECT_GE(ZLVgetnummipstarts(handle, lp), 1) << advance;
  }
}

TEST_F(MipStartSolveTest, NoStartProcessingWithAdvanceOff) {
  build();
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_MIPDISPLAY, 3), 0);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_ADVIND, 0), 0);
  ASSERT_EQ(add({0, 1, 2, 3}, {2, 0, 1, 2}), 0);
  ASSERT_EQ(ZLVmipopt(handle, lp), 0) << errors;
  EXPECT_EQ(results.find("MIP start"), std::string::npos);
  int v = -1;
  ASSERT_EQ(ZLVgetintparam(handle, ZLV_PARAM_ADVIND, &v), 0);
  EXPECT_EQ(v, 0);
}

TEST_F(MipStartTest, P0033WithItsOptimumAsStart) {
  const std::string path = zelvo_test::data_path("miplib3/p0033.mps.gz");
  const double opt = zelvo_test::known_optimum("miplib3", "p0033");
  ASSERT_EQ(ZLVreadcopyprob(handle, lp, path.c_str(), nullptr), 0);
  // Node counts are compared without cuts, probing and heuristics: with
  // them both runs take about the same few nodes.
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_FRACCUTS, -1), 0);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_MIRCUTS, -1), 0);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_FLOWCOVERS, -1), 0);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_COVERS, -1), 0);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_PROBE, -1), 0);
  ASSERT_EQ(ZLVsetlongparam(handle, ZLV_PARAM_HEURFREQ, -1), 0);
  ASSERT_EQ(ZLVmipopt(handle, lp), 0) << errors;
  const long long plain_nodes = ZLVgetnodecnt(handle, lp);
  const int n = ZLVgetnumcols(handle, lp);
  std::vector<double> x(static_cast<size_t>(n));
  ASSERT_EQ(ZLVgetx(handle, lp, x.data(), 0, n - 1), 0);
  // A fresh copy of the model with the optimum as its start.
  ASSERT_EQ(ZLVreadcopyprob(handle, lp, path.c_str(), nullptr), 0);
  std::vector<int> ind(static_cast<size_t>(n));
  for (int j = 0; j < n; ++j) ind[size_t(j)] = j;
  const int check = 1;
  int beg = 0;
  ASSERT_EQ(ZLVaddmipstarts(handle, lp, 1, n, &beg, ind.data(), x.data(), &check, nullptr), 0);
  results.clear();
  ASSERT_EQ(ZLVmipopt(handle, lp), 0) << errors;
  EXPECT_NE(results.find("1 of 1 MIP starts provided solutions.\n"), std::string::npos) << results;
  EXPECT_EQ(ZLVgetstat(handle, lp), 101);
  double z = 0;
  ASSERT_EQ(ZLVgetobjval(handle, lp, &z), 0);
  EXPECT_NEAR(z, opt, 1e-6 * (1 + std::fabs(opt)));
  EXPECT_LT(ZLVgetnodecnt(handle, lp), plain_nodes);
}


// After a solve the starts are the solutions it left, dense over every
// column: the incumbent first, then the pool's solutions behind its first,
// each with effort 0 and a default name; solving again reads them back.
// Half of p0033's optimum as a SubMip start: the sub-solve over the other
// half finds the optimum, which the start reports.
TEST_F(MipStartTest, P0033HalfOptimumSolvedAsSubMip) {
  const std::string path = zelvo_test::data_path("miplib3/p0033.mps.gz");
  const double opt = zelvo_test::known_optimum("miplib3", "p0033");
  ASSERT_EQ(ZLVreadcopyprob(handle, lp, path.c_str(), nullptr), 0);
  ASSERT_EQ(ZLVmipopt(handle, lp), 0) << errors;
  const int n = ZLVgetnumcols(handle, lp);
  std::vector<double> x(static_cast<size_t>(n));
  ASSERT_EQ(ZLVgetx(handle, lp, x.data(), 0, n - 1), 0);
  ASSERT_EQ(ZLVreadcopyprob(handle, lp, path.c_str(), nullptr), 0);
  std::vector<int> ind(static_cast<size_t>(n / 2));
  for (int j = 0; j < n / 2; ++j) ind[size_t(j)] = j;
  const int submip = 3;
  int beg = 0;
  ASSERT_EQ(ZLVaddmipstarts(handle, lp, 1, n / 2, &beg, ind.data(), x.data(), &submip, nullptr), 0);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_MIPDISPLAY, 3), 0);
  results.clear();
  ASSERT_EQ(ZLVmipopt(handle, lp), 0) << errors;
  char line[96];
  std::snprintf(line, sizeof line, "MIP start 'm1' defined solution with objective %.4f.\n", opt);
  EXPECT_NE(results.find(line), std::string::npos) << results;
  EXPECT_EQ(ZLVgetstat(handle, lp), 101);
  double z = 0;
  ASSERT_EQ(ZLVgetobjval(handle, lp, &z), 0);
  EXPECT_NEAR(z, opt, 1e-6 * (1 + std::fabs(opt)));
}

// A SubMip start of p0282 with a lazy row (row 0 once more) is sub-solved
// by the sub-MIP run, which takes the lazy row as its own, and the whole
// solve reaches the optimum within a few hundred ticks.
TEST_F(MipStartTest, P0282SubSolveWithALazyRowReachesTheOptimum) {
  const std::string path = zelvo_test::data_path("miplib3/p0282.mps.gz");
  const double opt = zelvo_test::known_optimum("miplib3", "p0282");
  ASSERT_EQ(ZLVreadcopyprob(handle, lp, path.c_str(), nullptr), 0);
  ASSERT_EQ(ZLVmipopt(handle, lp), 0) << errors;
  const int n = ZLVgetnumcols(handle, lp);
  std::vector<double> x(static_cast<size_t>(n));
  ASSERT_EQ(ZLVgetx(handle, lp, x.data(), 0, n - 1), 0);
  ASSERT_EQ(ZLVreadcopyprob(handle, lp, path.c_str(), nullptr), 0);
  // Row 0 once more, as a lazy row.
  ZLVNNZ nz = 0, beg = 0, space = n, surplus = 0;
  std::vector<int> rind(static_cast<size_t>(n));
  std::vector<double> rval(static_cast<size_t>(n));
  ASSERT_EQ(ZLVgetrows(handle, lp, &nz, &beg, rind.data(), rval.data(), space, &surplus, 0, 0), 0);
  double rhs = 0;
  char sense = 'L';
  ASSERT_EQ(ZLVgetrhs(handle, lp, &rhs, 0, 0), 0);
  ASSERT_EQ(ZLVgetsense(handle, lp, &sense, 0, 0), 0);
  ASSERT_EQ(ZLVaddlazyconstraints(handle, lp, 1, nz, &rhs, &sense, &beg, rind.data(), rval.data(), nullptr), 0);
  // Every other integer column of the optimum as a SubMip start.
  std::vector<char> ctype(static_cast<size_t>(n));
  ASSERT_EQ(ZLVgetctype(handle, lp, ctype.data(), 0, n - 1), 0);
  std::vector<int> ind;
  std::vector<double> val;
  for (int j = 0; j < n; j += 2)
    if (ctype[size_t(j)] != 'C') ind.push_back(j), val.push_back(x[size_t(j)]);
  const int submip = 3;
  int sbeg = 0;
  ASSERT_EQ(ZLVaddmipstarts(handle, lp, 1, int(ind.size()), &sbeg, ind.data(), val.data(), &submip, nullptr), 0);
  ASSERT_EQ(ZLVsetdblparam(handle, ZLV_PARAM_DETTILIM, 1000), 0);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_THREADS, 1), 0);
  ASSERT_EQ(ZLVmipopt(handle, lp), 0) << errors;
  const int stat = ZLVgetstat(handle, lp);
  EXPECT_TRUE(stat == 101 || stat == 102) << stat;
  double z = 0;
  ASSERT_EQ(ZLVgetobjval(handle, lp, &z), 0);
  EXPECT_NEAR(z, opt, 1e-6 * (1 + std::fabs(opt)));
}

TEST_F(MipStartSolveTest, StartsFromTheSolutionsOfASolve) {
  build();
  ASSERT_EQ(ZLVmipopt(handle, lp), 0) << errors;
  const int n = ZLVgetnumcols(handle, lp);
  const int k = ZLVgetsolnpoolnumsolns(handle, lp);
  ASSERT_EQ(ZLVgetnummipstarts(handle, lp), std::max(k, 1));
  std::vector<double> inc(static_cast<size_t>(n));
  ASSERT_EQ(ZLVgetx(handle, lp, inc.data(), 0, n - 1), 0);
  std::vector<int> all(static_cast<size_t>(n));
  for (int j = 0; j < n; ++j) all[size_t(j)] = j;
  for (int q = 0; q < ZLVgetnummipstarts(handle, lp); ++q) {
    SCOPED_TRACE(q);
    const Start s = get(q);
    EXPECT_EQ(s.ind, all);
    EXPECT_EQ(s.effort, 0);
    EXPECT_EQ(name(q), "m" + std::to_string(q + 1));
    std::vector<double> want = inc;
    if (q > 0) {
      ASSERT_EQ(ZLVgetsolnpoolx(handle, lp, q, want.data(), 0, n - 1), 0);
    }
    EXPECT_EQ(s.val, want);
  }
  ASSERT_EQ(ZLVmipopt(handle, lp), 0) << errors;
  EXPECT_EQ(ZLVgetstat(handle, lp), 101);
}

}  // namespace

namespace {

// The node-log line of the root's first solve.
std::string first_node_line(const std::string &log) {
  const size_t p = log.find("\n      0     ");
  if (p == std::string::npos) return std::string();
  return log.substr(p + 1, log.find('\n', p + 1) - p - 1);
}

// Problems searched on their linearised working copy: a complete start,
// checked on the problem, is used and the search ends at the optimum. A
// semi-continuous column: max 3a + 2s over a + s <= 4.5, a integer in
// [0, 5], s = 0 or 2 <= s <= 5; the start a = 2, s = 2.5 (objective 11) is
// the incumbent of the copy's search from its first node on; the optimum
// is a = 4, s = 0 (12). A general constraint: max a + y over a + x <= 5,
// y = f(x) through (0, 0), (2, 4), (5, 4); the start a = 4, x = 1, y = 2
// (6), the optimum a = 3, x = 2, y = 4 (7).
TEST_F(MipStartTest, CompleteStartsReachTheWorkingCopysSearch) {
  struct Case {
    const char *what;
    double start_obj, optimum;
  };
  for (const Case &c : {Case{"semi-continuous", 11, 12}, Case{"piecewise", 6, 7}}) {
    SCOPED_TRACE(c.what);
    ZLVfreeprob(handle, &lp);
    int status = 0;
    lp = ZLVcreateprob(handle, &status, "mip");
    ASSERT_NE(lp, nullptr);
    const bool semi = c.start_obj == 11;
    if (semi) {
      const double obj[2] = {3, 2}, rhs[1] = {4.5}, lb[2] = {0, 2}, ub[2] = {5, 5};
      const int beg[2] = {0, 1}, cnt[2] = {1, 1}, ind[2] = {0, 0};
      const double val[2] = {1, 1};
      ASSERT_EQ(ZLVcopylp(handle, lp, 2, 1, -1, obj, rhs, "L", beg, cnt, ind, val, lb, ub, nullptr), 0) << errors;
      ASSERT_EQ(ZLVcopyctype(handle, lp, "IS"), 0) << errors;
      const int effort = 1;
      ASSERT_EQ(add({0, 1}, {2, 2.5}, &effort, "full"), 0);
    } else {
      const double obj[3] = {1, 0, 1}, rhs[1] = {5}, lb[3] = {0, 0, 0}, ub[3] = {5, 5, 10};
      const int beg[3] = {0, 1, 2}, cnt[3] = {1, 1, 0}, ind[2] = {0, 0};
      const double val[2] = {1, 1};
      ASSERT_EQ(ZLVcopylp(handle, lp, 3, 1, -1, obj, rhs, "L", beg, cnt, ind, val, lb, ub, nullptr), 0) << errors;
      ASSERT_EQ(ZLVcopyctype(handle, lp, "ICC"), 0) << errors;
      const double bx[3] = {0, 2, 5}, by[3] = {0, 4, 4};
      ASSERT_EQ(ZLVaddpwl(handle, lp, 2, 1, 0.0, 0.0, 3, bx, by, nullptr), 0) << errors;
      const int effort = 1;
      ASSERT_EQ(add({0, 1, 2}, {4, 1, 2}, &effort, "full"), 0);
    }
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_MIPDISPLAY, 3), 0);
    ASSERT_EQ(ZLVsetlongparam(handle, ZLV_PARAM_HEURFREQ, -1), 0);
    ASSERT_EQ(ZLVsetintparam(handle, 2148, 0), 0);  // no start-of-solve points first
    results.clear();
    ASSERT_EQ(ZLVmipopt(handle, lp), 0) << errors;
    char line[96];
    std::snprintf(line, sizeof line, "MIP start 'full' defined solution with objective %.4f.\n", c.start_obj);
    EXPECT_NE(results.find(line), std::string::npos) << results;
    if (semi) {
      // The copy's root is fractional: its first line shows the start.
      std::snprintf(line, sizeof line, "%.4f", c.start_obj);
      EXPECT_NE(first_node_line(results).find(line), std::string::npos) << results;
    }
    EXPECT_EQ(ZLVgetstat(handle, lp), 101);
    double z = 0;
    ASSERT_EQ(ZLVgetobjval(handle, lp, &z), 0);
    EXPECT_NEAR(z, c.optimum, 1e-6);
  }
}

// A Repair start that gives no solution on a problem searched on its
// working copy is retained and reaches the copy's root as a delayed start:
// the semi-continuous problem above with the start a = 5, s = 0 (a + s
// breaks its row; fixing a = 5 leaves nothing).
TEST_F(MipStartTest, RetainedStartReachesTheWorkingCopysRoot) {
  const double obj[2] = {3, 2}, rhs[1] = {4.5}, lb[2] = {0, 2}, ub[2] = {5, 5};
  const int beg[2] = {0, 1}, cnt[2] = {1, 1}, ind[2] = {0, 0};
  const double val[2] = {1, 1};
  ASSERT_EQ(ZLVcopylp(handle, lp, 2, 1, -1, obj, rhs, "L", beg, cnt, ind, val, lb, ub, nullptr), 0) << errors;
  ASSERT_EQ(ZLVcopyctype(handle, lp, "IS"), 0) << errors;
  const int repair = 4;
  ASSERT_EQ(add({0, 1}, {5, 0}, &repair, "far"), 0);
  ASSERT_EQ(ZLVsetintparam(handle, 2148, 0), 0);  // no start-of-solve points first
  ASSERT_EQ(ZLVmipopt(handle, lp), 0) << errors;
  EXPECT_NE(results.find("Retaining values of one MIP start for possible repair.\n"), std::string::npos) << results;
  EXPECT_NE(results.find("Delayed MIP starts "), std::string::npos) << results;
  EXPECT_EQ(ZLVgetstat(handle, lp), 101);
  double z = 0;
  ASSERT_EQ(ZLVgetobjval(handle, lp, &z), 0);
  EXPECT_NEAR(z, 12, 1e-6);
}

// A product of a binary and an integer column is linearised on a working
// copy (binary digits of the integer, product columns): a complete start
// reaches the copy's search with those columns decided by propagation.
// min -4a - 5b - 3c + 2ac over 3a + 4b + 2c <= 6.5, a, b binary, c integer
// in [0, 3]: the start a = 1, b = 0, c = 1 (objective -5) is the
// incumbent at the copy's fractional root; the optimum is a = b = 0,
// c = 3 (-9).
TEST_F(MipStartTest, CompleteStartReachesTheLinearisedProductsSearch) {
  const double obj[3] = {-4, -5, -3}, rhs[1] = {6.5}, lb[3] = {0, 0, 0}, ub[3] = {1, 1, 3};
  const int beg[3] = {0, 1, 2}, cnt[3] = {1, 1, 1}, ind[3] = {0, 0, 0};
  const double val[3] = {3, 4, 2};
  ASSERT_EQ(ZLVcopylp(handle, lp, 3, 1, 1, obj, rhs, "L", beg, cnt, ind, val, lb, ub, nullptr), 0) << errors;
  ASSERT_EQ(ZLVcopyctype(handle, lp, "BBI"), 0) << errors;
  ASSERT_EQ(ZLVchgqpcoef(handle, lp, 0, 2, 2.0), 0) << errors;
  const int effort = 1;
  ASSERT_EQ(add({0, 1, 2}, {1, 0, 1}, &effort, "full"), 0);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_MIPDISPLAY, 3), 0);
  ASSERT_EQ(ZLVsetlongparam(handle, ZLV_PARAM_HEURFREQ, -1), 0);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_PREIND, 0), 0);
  ASSERT_EQ(ZLVsetlongparam(handle, ZLV_PARAM_CUTPASS, -1), 0);
  ASSERT_EQ(ZLVsetintparam(handle, 2148, 0), 0);  // no start-of-solve points first
  ASSERT_EQ(ZLVmipopt(handle, lp), 0) << errors;
  EXPECT_NE(results.find("MIP start 'full' defined solution with objective -5.0000.\n"), std::string::npos)
      << results;
  EXPECT_NE(first_node_line(results).find("-5.0000"), std::string::npos) << results;
  EXPECT_EQ(ZLVgetstat(handle, lp), 101);
  double z = 0;
  ASSERT_EQ(ZLVgetobjval(handle, lp, &z), 0);
  EXPECT_NEAR(z, -9, 1e-6);
}

// A complete start of a problem with a quadratic row is checked and used:
// min -x0 - x1 - y over x0^2 + x1^2 + y^2 <= 3, integer x0, x1 in [0, 2],
// y in [0, 2]; the start (1, 0, 0) has objective -1, the optimum is
// x0 = x1 = 1, y = 1 (-3).
TEST_F(MipStartTest, CompleteStartOfAQuadraticallyConstrainedProblem) {
  const double obj[3] = {-1, -1, -1}, lb[3] = {0, 0, 0}, ub[3] = {2, 2, 2};
  ASSERT_EQ(ZLVnewcols(handle, lp, 3, obj, lb, ub, "IIC", nullptr), 0) << errors;
  const int qi[3] = {0, 1, 2};
  const double qv[3] = {1, 1, 1};
  ASSERT_EQ(ZLVaddqconstr(handle, lp, 0, 3, 3.0, 'L', nullptr, nullptr, qi, qi, qv, nullptr), 0) << errors;
  const int effort = 1;
  ASSERT_EQ(add({0, 1, 2}, {1, 0, 0}, &effort, "full"), 0);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_MIPDISPLAY, 3), 0);
  ASSERT_EQ(ZLVmipopt(handle, lp), 0) << errors;
  EXPECT_NE(results.find("MIP start 'full' defined solution with objective -1.0000.\n"), std::string::npos)
      << results;
  EXPECT_TRUE(ZLVgetstat(handle, lp) == 101 || ZLVgetstat(handle, lp) == 102);
  double z = 0;
  ASSERT_EQ(ZLVgetobjval(handle, lp, &z), 0);
  EXPECT_NEAR(z, -3, 1e-5);
}

}  // namespace
