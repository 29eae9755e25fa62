// The conflict refiner on small models: the LP-based road and the general
// search in every test mode, the stored result and its queries, reuse,
// the feasible shortcut, the conflict file and the debug file names.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "analysis/conflict_fixture.h"
#include "support/failalloc.h"
#include "support/newfault.h"
#include "zelvo.h"
#include "zelvo/analysis/explain.h"

using namespace conflictfix;

namespace {

TEST(Conflict, SmallLpGivesTheMinimalConflict) {
  Env e;
  load_small_lp(e);
  int nr = -1, nc = -1;
  ASSERT_EQ(ZLVrefineconflict(e.env, e.lp, &nr, &nc), 0);
  EXPECT_EQ(ZLVgetstat(e.env, e.lp), 31);
  EXPECT_EQ(nr, 1);
  EXPECT_EQ(nc, 2);
  const Conflict c = read_conflict(e);
  EXPECT_EQ(c.stat, 31);
  ASSERT_EQ(c.rows.size(), 1u);
  EXPECT_EQ(c.rows[0], 0);
  EXPECT_EQ(c.rowstat[0], 3);
  ASSERT_EQ(c.cols.size(), 2u);
  EXPECT_EQ(c.colstat[0], 4);
  EXPECT_EQ(c.colstat[1], 4);
  EXPECT_EQ(ZLVgetconflictnumpasses(e.env, e.lp), 1);
  each_member_is_needed(e, c);
  written_conflict_is_infeasible(e, "conflict_small_lp.lp");
}

// Every test mode that decides ends with a conflict whose members are all
// needed; the LP-based modes answer in one pass.
TEST(Conflict, EveryModeOnTheLpAndTheMip) {
  struct Case {
    bool mip;
    int mode;
    int want;  // 31, or 0 for 31 or 32
  } cases[] = {{false, 0, 31}, {false, 1, 31}, {false, 2, 0}, {false, 3, 0}, {false, 4, 31},
               {false, 5, 0},  {false, 6, 31}, {true, 0, 0},  {true, 1, 0},  {true, 2, 0},
               {true, 3, 0},   {true, 4, 0},   {true, 5, 0},  {true, 6, 31}};
  for (const Case &k : cases) {
    SCOPED_TRACE(std::string(k.mip ? "mip" : "lp") + " mode " + std::to_string(k.mode));
    Env e;
    if (k.mip) load_small_mip(e);
    else load_small_lp(e);
    ZLVsetintparam(e.env, ZLV_PARAM_CONFLICTALG, k.mode);
    int nr = 0, nc = 0;
    const int s = ZLVrefineconflict(e.env, e.lp, &nr, &nc);
    const int stat = ZLVgetstat(e.env, e.lp);
    if (k.want == 31) {
      EXPECT_EQ(s, 0);
      EXPECT_EQ(stat, 31);
    } else {
      EXPECT_TRUE(s == 0 || s == 1720) << s;
      EXPECT_TRUE(stat == 31 || stat == 32) << stat;
    }
    const Conflict c = read_conflict(e);
    EXPECT_GT(c.rows.size() + c.cols.size(), 0u);
    if (stat == 31) each_member_is_needed(e, c);
    written_conflict_is_infeasible(e, "conflict_mode.lp");
  }
}

// The LP-based analysis asked for on a MIP proves nothing about the MIP:
// its members are reported as possible members; on the LP they are members.
TEST(Conflict, LpAnalysisOfAMipReportsPossibleMembers) {
  for (bool mip : {false, true}) {
    SCOPED_TRACE(mip ? "mip" : "lp");
    Env e;
    if (mip) load_small_mip(e);
    else load_small_lp(e);
    ZLVsetintparam(e.env, ZLV_PARAM_CONFLICTALG, 4);
    int nr = 0, nc = 0;
    ASSERT_EQ(ZLVrefineconflict(e.env, e.lp, &nr, &nc), 0);
    const Conflict c = read_conflict(e);
    ASSERT_GT(c.rows.size() + c.cols.size(), 0u);
    for (int v : c.rowstat) EXPECT_EQ(v, mip ? 0 : 3);
    for (int v : c.colstat) EXPECT_TRUE(mip ? v == 1 || v == 2 : v == 4 || v == 5) << v;
  }
}

TEST(Conflict, FeasibleProblemStoresNothing) {
  for (int advance : {1, 0}) {
    SCOPED_TRACE(advance);
    Env e;
    load_small_lp(e);
    const int r = 0;
    const double big = 10;
    ZLVchgrhs(e.env, e.lp, 1, &r, &big);
    ASSERT_EQ(ZLVlpopt(e.env, e.lp), 0);
    ASSERT_EQ(ZLVgetstat(e.env, e.lp), 1);
    ZLVsetintparam(e.env, ZLV_PARAM_ADVIND, advance);
    e.capture();
    int nr = 7, nc = 7;
    EXPECT_EQ(ZLVrefineconflict(e.env, e.lp, &nr, &nc), 0);
    EXPECT_EQ(ZLVgetstat(e.env, e.lp), 30);
    EXPECT_EQ(nr, 0);
    EXPECT_EQ(nc, 0);
    EXPECT_NE(e.out.find("Problem is feasible; no conflict available.\n"), std::string::npos);
    EXPECT_EQ(ZLVgetconflictnumgroups(e.env, e.lp), 0);
    EXPECT_EQ(ZLVgetconflict(e.env, e.lp, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                             nullptr),
              1719);
    EXPECT_EQ(ZLVclpwrite(e.env, e.lp, "never.lp"), 1719);
  }
}

TEST(Conflict, RepeatedRequestReusesTheMinimalResult) {
  Env e;
  load_small_lp(e);
  int nr = 0, nc = 0, nr2 = 0, nc2 = 0;
  ASSERT_EQ(ZLVrefineconflict(e.env, e.lp, &nr, &nc), 0);
  ASSERT_EQ(ZLVrefineconflict(e.env, e.lp, &nr2, &nc2), 0);
  EXPECT_EQ(nr, nr2);
  EXPECT_EQ(nc, nc2);
  EXPECT_EQ(ZLVgetstat(e.env, e.lp), 31);
  // A solve keeps the result but moves the problem's status; the reused
  // result is answered with its own.
  ASSERT_EQ(ZLVlpopt(e.env, e.lp), 0);
  ASSERT_EQ(ZLVgetstat(e.env, e.lp), 3);
  ASSERT_EQ(ZLVrefineconflict(e.env, e.lp, &nr2, &nc2), 0);
  EXPECT_EQ(nr * 10 + nc, nr2 * 10 + nc2);
  EXPECT_EQ(read_conflict(e).stat, 31);
  // A change drops the result.
  const int r = 1;
  const double v = 6;
  ZLVchgrhs(e.env, e.lp, 1, &r, &v);
  EXPECT_EQ(ZLVgetconflictnumgroups(e.env, e.lp), 0);
}

TEST(Conflict, SummaryAndLogLines) {
  Env e;
  load_small_mip(e);
  ZLVsetintparam(e.env, ZLV_PARAM_CONFLICTALG, 6);
  e.capture();
  ASSERT_EQ(ZLVrefineconflict(e.env, e.lp, nullptr, nullptr), 0);
  EXPECT_NE(e.out.find("\nRefine conflict on "), std::string::npos) << e.out;
  EXPECT_NE(e.out.find(" Iteration  Max Members  Min Members\n"), std::string::npos);
  EXPECT_NE(e.out.find("\nMinimal conflict:    2 linear constraint(s)\n"), std::string::npos)
      << e.out;
  EXPECT_NE(e.out.find("                    0 lower bound(s)\n"), std::string::npos) << e.out;
  EXPECT_NE(e.out.find("Conflict computation time = "), std::string::npos);
  // Display 0 prints the summary only.
  Env q;
  load_small_mip(q);
  ZLVsetintparam(q.env, ZLV_PARAM_CONFLICTALG, 6);
  ZLVsetintparam(q.env, ZLV_PARAM_CONFLICTDISPLAY, 0);
  q.capture();
  ASSERT_EQ(ZLVrefineconflict(q.env, q.lp, nullptr, nullptr), 0);
  EXPECT_EQ(q.out.find("Refine conflict on"), std::string::npos);
}

// Groups of several members: statuses walk each group's own run of
// members, and the group queries copy ranges with any space.
TEST(Conflict, MultiMemberGroupsAndTheGroupQuery) {
  Env e;
  load_small_lp(e);
  // g0 = {row 1, row 2} (not needed), g1 = {row 0}, g2 = {lb x, lb y}.
  const double pref[] = {1, 1, 1};
  const ZLVNNZ beg[] = {0, 2, 3};
  const int ind[] = {1, 2, 0, 0, 1};
  const char type[] = {3, 3, 3, 1, 1};
  ZLVsetintparam(e.env, ZLV_PARAM_CONFLICTALG, 6);
  ASSERT_EQ(ZLVrefineconflictext(e.env, e.lp, 3, 5, pref, beg, ind, type), 0);
  EXPECT_EQ(ZLVgetstat(e.env, e.lp), 31);
  int gs[3] = {9, 9, 9};
  ASSERT_EQ(ZLVgetconflictext(e.env, e.lp, gs, 0, 2), 0);
  EXPECT_EQ(gs[0], -1);
  EXPECT_EQ(gs[1], 3);
  EXPECT_EQ(gs[2], 3);
  const Conflict c = read_conflict(e);
  EXPECT_EQ(c.rows, std::vector<int>({0}));
  EXPECT_EQ(c.cols, std::vector<int>({0, 1}));
  EXPECT_EQ(c.colstat, std::vector<int>({4, 4}));
  EXPECT_EQ(ZLVgetconflictext(e.env, e.lp, gs, 2, 1), 0);
  EXPECT_EQ(ZLVgetconflictext(e.env, e.lp, gs, 0, 3), 1200);

  struct Space {
    ZLVNNZ space;
    int status;
    ZLVNNZ count, surplus;
  } spaces[] = {{0, 1207, 0, -3}, {2, 1207, 2, -1}, {5, 0, 3, 2}};
  for (const Space &k : spaces) {
    SCOPED_TRACE(k.space);
    ZLVNNZ count = -1, surplus = 99, b[2] = {7, 7};
    double p[2] = {0, 0};
    int mi[5] = {}, dummy = 0;
    char mt[5] = {};
    const int s = ZLVgetconflictgroups(e.env, e.lp, &count, p, b, k.space ? mi : &dummy,
                                       k.space ? mt : nullptr, k.space, &surplus, 0, 1);
    EXPECT_EQ(s, k.status);
    EXPECT_EQ(surplus, k.surplus);
    EXPECT_EQ(b[0], 0);
    if (k.space > 0) {
      EXPECT_EQ(count, k.count);
      EXPECT_EQ(b[1], 2);
      EXPECT_EQ(mi[0], 1);
      EXPECT_EQ(mt[0], 3);
    } else {
      EXPECT_EQ(b[1], 0);
    }
  }
  // Without a surplus wanted, a short array still answers 1207.
  {
    ZLVNNZ count = -1, b[2] = {7, 7};
    double p[2] = {0, 0};
    int mi[2] = {};
    char mt[2] = {};
    EXPECT_EQ(ZLVgetconflictgroups(e.env, e.lp, &count, p, b, mi, mt, 2, nullptr, 0, 1), 1207);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(ZLVgetconflictgroups(e.env, e.lp, &count, p, b, mi, mt, 2, nullptr, 0, 0), 0);
  }
  written_conflict_is_infeasible(e, "conflict_groups.lp");
}

// An empty group range with room given reads no members in either width
// (the 32-bit width once refused it for want of a begin array).
TEST(Conflict, EmptyGroupRangeReadsNothingInEveryWidth) {
  Env e;
  load_small_lp(e);
  ASSERT_EQ(ZLVrefineconflict(e.env, e.lp, nullptr, nullptr), 0);
  ZLVNNZ count = -1, surplus = 0, b[1] = {7};
  double p[1] = {0};
  int mi[4] = {};
  char mt[4] = {};
  EXPECT_EQ(ZLVgetconflictgroups(e.env, e.lp, &count, p, b, mi, mt, 4, &surplus, 1, 0), 0);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(surplus, 4);
  ZLVLNNZ lcount = -1, lsurplus = 0, lb[1] = {7};
  EXPECT_EQ(ZLVLgetconflictgroups(e.env, e.lp, &lcount, p, lb, mi, mt, 4, &lsurplus, 1, 0), 0);
  EXPECT_EQ(lcount, 0);
  EXPECT_EQ(lsurplus, 4);
}

// A range whose groups hold no member copies nothing, not even the
// preferences and begins.
TEST(Conflict, GroupRangeWithoutMembersCopiesNothing) {
  Env e;
  load_small_lp(e);
  const double pref[] = {4, 5};
  const int64_t beg[] = {0, 0};
  const int32_t ind[] = {0}, stat[] = {3, 3};
  const char kind[] = {3};
  ConflictResult *r = explain_make_result(e.env, 31, 6, 1, 2, 1, pref, beg, ind, kind, stat, false);
  ASSERT_NE(r, nullptr);
  ASSERT_EQ(explain_store_result(e.env, e.lp, r), 0);
  int64_t count = -1, surplus = 0, b[2] = {7, 7};
  double p[2] = {9, 9};
  int mi[4] = {};
  char mt[4] = {};
  ASSERT_EQ(explain_getconflictgroups(e.env, e.lp, &count, p, b, mi, mt, 4, &surplus, 0, 0), 0);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(surplus, 4);
  EXPECT_EQ(p[0], 9);
  EXPECT_EQ(b[0], 7);
  ASSERT_EQ(explain_getconflictgroups(e.env, e.lp, &count, p, b, mi, mt, 4, &surplus, 0, 1), 0);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(p[0], 4);
  EXPECT_EQ(p[1], 5);
  EXPECT_EQ(b[0], 0);
  EXPECT_EQ(b[1], 0);
}

TEST(Conflict, BadRequests) {
  Env e;
  load_small_lp(e);
  const double pref[] = {1};
  const ZLVNNZ beg[] = {0};
  const int bad[] = {5};
  const char type[] = {3};
  EXPECT_EQ(ZLVrefineconflictext(e.env, e.lp, 1, 1, pref, beg, bad, type), 1200);
  EXPECT_EQ(ZLVrefineconflictext(e.env, e.lp, 1, 1, pref, beg, bad, nullptr), 1004);
  const char badkind[] = {12};
  const int ok[] = {0};
  EXPECT_EQ(ZLVrefineconflictext(e.env, e.lp, 1, 1, pref, beg, ok, badkind), 1200);
  // Settings are back after an error.
  double cutup = 0;
  ZLVgetdblparam(e.env, ZLV_PARAM_CUTUP, &cutup);
  EXPECT_EQ(cutup, 1e75);
  ZLVsetdblparam(e.env, ZLV_PARAM_CUTUP, 123.0);
  ZLVrefineconflictext(e.env, e.lp, 1, 1, pref, beg, bad, type);
  ZLVgetdblparam(e.env, ZLV_PARAM_CUTUP, &cutup);
  EXPECT_EQ(cutup, 123.0);
}

// With the data check the groups get the argument checks' own codes; a
// failure leaves the lazy constraints on the problem.
TEST(Conflict, DataCheckCodes) {
  const double nan = std::nan(""), inf = 1e300 * 1e300;
  struct Case {
    const char *what;
    double pref0;
    ZLVNNZ beg1;
    int ind1;
    char type1;
    int want;
  } cases[] = {{"valid", 1, 1, 1, 3, 0},
               {"nan preference", nan, 1, 1, 3, 1225},
               {"infinite preference", inf, 1, 1, 3, 1233},
               {"begins descend", 1, -1, 1, 3, 1226},
               {"kind code", 1, 1, 1, 10, 1212},
               {"index of its kind", 1, 1, 2, 1, 1200},
               {"listed twice", 1, 1, 0, 3, 1222}};
  for (const Case &k : cases) {
    SCOPED_TRACE(k.what);
    Env e;
    load_small_lp(e);
    ZLVsetintparam(e.env, ZLV_PARAM_DATACHECK, 1);
    const int lrow[] = {0};
    const double lval[] = {1}, lrhs[] = {100};
    const char lsense[] = {'L'};
    const ZLVNNZ lbeg[] = {0};
    ASSERT_EQ(ZLVaddlazyconstraints(e.env, e.lp, 1, 1, lrhs, lsense, lbeg, lrow, lval, nullptr), 0);
    const double pref[] = {k.pref0, 1};
    const ZLVNNZ beg[] = {0, k.beg1};
    const int ind[] = {0, k.ind1};
    const char type[] = {3, k.type1};
    const int s = ZLVrefineconflictext(e.env, e.lp, 2, 2, pref, beg, ind, type);
    EXPECT_EQ(s, k.want);
    EXPECT_EQ(ZLVgetnumlazyconstraints(e.env, e.lp), 1);
  }
}

// Without the data check a NaN preference is refused all the same: taken
// as it sorts (neither above nor below zero) its group would be fixed and
// forced into the conflict.
TEST(Conflict, NanPreferenceRefusedWithoutDataCheck) {
  Env e;
  load_small_lp(e);
  const double pref[] = {std::nan(""), 1};
  const ZLVNNZ beg[] = {0, 1};
  const int ind[] = {0, 1};
  const char type[] = {3, 3};
  EXPECT_EQ(ZLVrefineconflictext(e.env, e.lp, 2, 2, pref, beg, ind, type), 1225);
  const double fine[] = {2, 1};
  EXPECT_EQ(ZLVrefineconflictext(e.env, e.lp, 2, 2, fine, beg, ind, type), 0);
}

// The refiner, its LP conflict and the conflict problem take their work
// memory from the environment's allocator: the standard library's
// allocations failing anywhere leave no exception escaping, and the
// refinement gives its conflict.
TEST(Conflict, NoStandardAllocationsInTheRefiner) {
  for (int form = 0; form < 3; ++form) {
    SCOPED_TRACE(form);
    Env e;
    load_small_lp(e);
    const double pref[] = {1, 1, -1};
    const ZLVNNZ beg[] = {0, 1, 2};
    const int ind[] = {0, 1, 2};
    const char type[] = {3, 3, 3};
    auto run = [&] {
      int s = 0;
      if (form == 0) s = ZLVrefineconflict(e.env, e.lp, nullptr, nullptr);
      if (form == 1) s = ZLVrefineconflictext(e.env, e.lp, 3, 3, pref, beg, ind, type);
      if (form == 2) {
        s = ZLVrefineconflict(e.env, e.lp, nullptr, nullptr);
        if (s == 0) s = ZLVclpwrite(e.env, e.lp, "/dev/null");
      }
      return s;
    };
    newfault::arm(1L << 40);
    const int s = run();
    const long counted = newfault::counted();
    newfault::disarm();
    ASSERT_EQ(s, 0);
    for (long at = 0; at < counted; ++at) {
      int rc = 0;
      bool thrown = false;
      try {
        rc = newfault::armed_call(at, run);
      } catch (const std::bad_alloc &) {
        thrown = true;
      }
      EXPECT_FALSE(thrown) << "at " << at;
      (void)rc;
    }
    int rows = 0, cols = 0;
    ASSERT_EQ(ZLVrefineconflict(e.env, e.lp, &rows, &cols), 0);
    EXPECT_GT(rows + cols, 0);
  }
}

// A refinement that cannot get its memory puts back what it set aside and
// ends with a nonzero status; with all its memory it gives the conflict.
TEST(Conflict, AllocationFailuresPutTheSetAsideItemsBack) {
  for (int plain = 1; plain >= 0; --plain) {
    SCOPED_TRACE(plain ? "plain" : "extended");
    int64_t used = 0;
    for (int64_t k = 1;; ++k) {
      zelvo_test::FailAllocator fa;
      Env holder("oom", reinterpret_cast<ZLVALLOCATOR *>(fa.get()));
      ASSERT_NE(holder.lp, nullptr);
      load_small_lp(holder);
      const int lrow[] = {0};
      const double lval[] = {1}, lrhs[] = {100};
      const char lsense[] = {'L'};
      const ZLVNNZ lbeg[] = {0};
      ASSERT_EQ(ZLVaddlazyconstraints(holder.env, holder.lp, 1, 1, lrhs, lsense, lbeg, lrow, lval,
                                      nullptr),
                0);
      ZLVsetintparam(holder.env, ZLV_PARAM_BENDERSSTRATEGY, 1);
      ZLVsetintparam(holder.env, ZLV_PARAM_SOLNPOOLCAPACITY, 7);
      const int64_t before = fa.requests();
      fa.set_fail_at(before + k);
      int nr = 0, nc = 0;
      const int s = plain ? ZLVrefineconflict(holder.env, holder.lp, &nr, &nc)
                          : ZLVrefineconflictext(holder.env, holder.lp, 0, 0, nullptr, nullptr,
                                                 nullptr, nullptr);
      const bool failed = fa.failures() > 0;
      fa.set_fail_at(0);
      EXPECT_EQ(ZLVgetnumlazyconstraints(holder.env, holder.lp), 1) << k;
      int benders = 0, pool = 0;
      ZLVgetintparam(holder.env, ZLV_PARAM_BENDERSSTRATEGY, &benders);
      ZLVgetintparam(holder.env, ZLV_PARAM_SOLNPOOLCAPACITY, &pool);
      EXPECT_EQ(benders, 1) << k;
      EXPECT_EQ(pool, 7) << k;
      if (!failed) {
        EXPECT_EQ(s, 0);
        if (plain) {
          EXPECT_EQ(nr, 1);
          EXPECT_EQ(nc, 2);
        }
        EXPECT_EQ(ZLVgetstat(holder.env, holder.lp), 31);
        used = fa.requests() - before;
        break;
      }
      // A failure the engine gets round still ends with the conflict.
      if (s == 0) {
        EXPECT_EQ(ZLVgetstat(holder.env, holder.lp), 31) << k;
        if (plain) {
          EXPECT_EQ(nr * 10 + nc, 12) << k;
        }
      }
      ASSERT_LT(k, 100000);
    }
    EXPECT_GT(used, 3);
  }
}

TEST(Conflict, BlockLimits) {
  const int64_t cases[][2] = {{1, 10}, {99, 10}, {100, 30}, {999, 30}, {1000, 50},
                              {9999, 50}, {10000, 10}, {25000, 25}};
  for (const auto &k : cases) EXPECT_EQ(explain_block_limit(k[0]), k[1]) << k[0];
}

// The MIP data other than the starts survive a refinement; the starts go
// unless the problem was found feasible.
TEST(Conflict, MipDataAfterARefinement) {
  Env e;
  load_small_mip(e);
  const int cols[] = {0, 1};
  const int prio[] = {5, 3};
  ASSERT_EQ(ZLVcopyorder(e.env, e.lp, 2, cols, prio, nullptr), 0);
  const ZLVNNZ beg = 0;
  const int idx[] = {0, 1};
  const double val[] = {1, 1};
  const int effort = 0;
  ASSERT_EQ(ZLVaddmipstarts(e.env, e.lp, 1, 2, &beg, idx, val, &effort, nullptr), 0);
  ASSERT_EQ(ZLVrefineconflict(e.env, e.lp, nullptr, nullptr) == 0 ||
                ZLVgetstat(e.env, e.lp) == 32,
            true);
  int cnt = 0, space = 0, ind[3] = {}, pr[3] = {}, dir[3] = {};
  ASSERT_EQ(ZLVgetorder(e.env, e.lp, &cnt, ind, pr, dir, 3, &space), 0);
  EXPECT_EQ(cnt, 2);
  EXPECT_EQ(pr[0], 5);
  EXPECT_EQ(ZLVgetnummipstarts(e.env, e.lp), 0);

  // A full-solve refinement that ends "conflict feasible" hands the
  // subproblem's starts back (as its solve left them), without the slack
  // columns the subproblem appends.
  Env f;
  load_small_mip(f);
  const int r = 0;
  const double zero = 0;
  ASSERT_EQ(ZLVchgrhs(f.env, f.lp, 1, &r, &zero), 0);
  ASSERT_EQ(ZLVaddmipstarts(f.env, f.lp, 1, 2, &beg, idx, val, &effort, nullptr), 0);
  ZLVsetintparam(f.env, ZLV_PARAM_CONFLICTALG, 6);
  ASSERT_EQ(ZLVrefineconflict(f.env, f.lp, nullptr, nullptr), 0);
  ASSERT_EQ(ZLVgetstat(f.env, f.lp), 30);
  ASSERT_EQ(ZLVgetnummipstarts(f.env, f.lp), 1);
  ZLVNNZ nz = 0, sb = 0, surplus = 0;
  int si[8] = {}, se = -1;
  double sv[8] = {};
  ASSERT_EQ(ZLVgetmipstarts(f.env, f.lp, &nz, &sb, si, sv, &se, 8, &surplus, 0, 0), 0);
  EXPECT_GE(nz, 2);
  for (ZLVNNZ k = 0; k < nz; ++k) EXPECT_LT(si[k], 3) << k;
}

TEST(Conflict, DebugFileTemplates) {
  struct Case {
    const char *tmpl;
    bool ok;
    const char *name;
  } cases[] = {{".lp", false, ""},        {"c%d.lp", true, "c7.lp"}, {"%s.lp", false, ""},
               {"%n%d", false, ""},       {"c%03d.lp", true, "c007.lp"},
               {"c%d%d.lp", false, ""},   {"c%%%d.lp", true, "c%7.lp"}, {"noext", true, "noext"}};
  for (const Case &k : cases) {
    SCOPED_TRACE(k.tmpl);
    char buf[536];
    EXPECT_EQ(explain_debug_name(k.tmpl, 7, buf, sizeof buf), k.ok);
    if (k.ok) {
      EXPECT_STREQ(buf, k.name);
    }
  }
  std::string longname(600, 'a');
  longname += "%d.lp";
  char buf[536];
  EXPECT_FALSE(explain_debug_name(longname.c_str(), 1, buf, sizeof buf));
}

}  // namespace

namespace {

std::string read_file(const std::string &path) {
  std::string text;
  if (FILE *f = std::fopen(path.c_str(), "r")) {
    char buf[4096];
    size_t k = 0;
    while ((k = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, k);
    std::fclose(f);
  }
  return text;
}

// A stored result over rows 0..9 of an unnamed problem in which only rows
// 3 and 8 are kept: x + y = 1 and -x + z = 2.
TEST(ConflictFile, KeptRowsNamesBoundsAndTheSumRow) {
  Env e;
  const double obj[] = {1, 1, 1, 1};
  const double lb[] = {0, 1, 0, -kInf};
  const double ub[] = {kInf, 1, 1, 7};
  const char type[] = {'C', 'B', 'S', 'C'};
  ASSERT_EQ(ZLVnewcols(e.env, e.lp, 4, obj, lb, ub, type, nullptr), 0);
  for (int i = 0; i < 10; ++i) {
    int ind[2] = {0, 1};
    double val[2] = {1, 1};
    char sense = 'L';
    double rhs = 5;
    if (i == 3) sense = 'E', rhs = 1;
    if (i == 8) sense = 'E', rhs = 2, ind[1] = 2, val[0] = -1;
    const ZLVNNZ beg = 0;
    ASSERT_EQ(ZLVaddrows(e.env, e.lp, 0, 1, 2, &rhs, &sense, &beg, ind, val, nullptr, nullptr), 0);
  }
  // Groups: every row, then the lower bound of y (excluded) and the upper
  // bound of x3 (excluded): x3 is then unused and dropped.
  std::vector<double> pref(12, 1.0);
  std::vector<int64_t> beg(12);
  std::vector<int32_t> ind(12), stat(12, -1);
  std::vector<char> kind(12, 3);
  for (int g = 0; g < 12; ++g) beg[size_t(g)] = g, ind[size_t(g)] = g;
  stat[3] = stat[8] = 3;
  ind[10] = 1, kind[10] = 1;
  ind[11] = 3, kind[11] = 2;
  ZLVgetconflictnumpasses(e.env, e.lp);  // brings the added rows in
  ConflictResult *r = explain_make_result(e.env, 31, 6, 5, 12, 12, pref.data(), beg.data(),
                                          ind.data(), kind.data(), stat.data(), false);
  ASSERT_NE(r, nullptr);
  ASSERT_EQ(explain_store_result(e.env, e.lp, r), 0);
  ASSERT_EQ(ZLVclpwrite(e.env, e.lp, "conflict_file.lp"), 0);
  const std::string text = read_file("conflict_file.lp");
  std::remove("conflict_file.lp");
  EXPECT_NE(text.find(" c4:"), std::string::npos) << text;
  EXPECT_NE(text.find(" c9:"), std::string::npos) << text;
  EXPECT_EQ(text.find(" c1:"), std::string::npos) << text;
  EXPECT_EQ(text.find("x4"), std::string::npos) << text;
  const size_t sum = text.find("\\Sum of equality rows in the conflict:\n");
  EXPECT_NE(sum, std::string::npos) << text;
  EXPECT_NE(text.find("sum_eq: x2 + x3  = 3", sum), std::string::npos) << text;
  // The binary fixed at 1 keeps both bounds although its lower bound group
  // was excluded.
  EXPECT_NE(text.find("x2 = 1"), std::string::npos) << text;

  // Equality rows that cancel in every column give no sum row.
  Env q;
  const double o2[] = {0};
  const double l2[] = {-kInf}, u2[] = {kInf};
  ASSERT_EQ(ZLVnewcols(q.env, q.lp, 1, o2, l2, u2, nullptr, nullptr), 0);
  for (int i = 0; i < 2; ++i) {
    const int j = 0;
    const double v = i == 0 ? 1 : -1, rhs = i == 0 ? 1 : 1;
    const char sense = 'E';
    const ZLVNNZ b = 0;
    ASSERT_EQ(ZLVaddrows(q.env, q.lp, 0, 1, 1, &rhs, &sense, &b, &j, &v, nullptr, nullptr), 0);
  }
  const double p2[] = {1, 1};
  const int64_t b2[] = {0, 1};
  const int32_t i2[] = {0, 1}, s2[] = {3, 3};
  const char k2[] = {3, 3};
  ZLVgetconflictnumpasses(q.env, q.lp);  // brings the added rows in
  ConflictResult *r2 = explain_make_result(q.env, 31, 4, 1, 2, 2, p2, b2, i2, k2, s2, false);
  ASSERT_EQ(explain_store_result(q.env, q.lp, r2), 0);
  ASSERT_EQ(ZLVclpwrite(q.env, q.lp, "conflict_cancel.lp"), 0);
  const std::string t2 = read_file("conflict_cancel.lp");
  std::remove("conflict_cancel.lp");
  EXPECT_EQ(t2.find("sum_eq"), std::string::npos) << t2;
  EXPECT_EQ(t2.find("\\Sum of equality"), std::string::npos) << t2;

  // The file name reaches the writer as the caller gave it: a missing name
  // is the writer's 1421, and a byte of the API encoding is not converted.
  EXPECT_EQ(ZLVclpwrite(q.env, q.lp, nullptr), 1421);
  const char latin1[] = "conflict_\xE9.lp";
  ASSERT_EQ(ZLVclpwrite(q.env, q.lp, latin1), 0);
  EXPECT_NE(read_file(latin1).find("Subject To"), std::string::npos);
  std::remove(latin1);
  std::remove("conflict_\xC3\xA9.lp");
}

}  // namespace

namespace {

// Degenerate models: nothing at all, a row without entries that cannot
// hold, and columns only whose bounds cross.
TEST(Conflict, DegenerateModels) {
  {
    Env e;
    int nr = 5, nc = 5;
    EXPECT_EQ(ZLVrefineconflict(e.env, e.lp, &nr, &nc), 0);
    EXPECT_EQ(ZLVgetstat(e.env, e.lp), 30);
    EXPECT_EQ(nr + nc, 0);
  }
  {
    Env e;
    const double rhs = -1;
    const char sense = 'L';
    ASSERT_EQ(ZLVnewrows(e.env, e.lp, 1, &rhs, &sense, nullptr, nullptr), 0);
    int nr = 0, nc = 0;
    EXPECT_EQ(ZLVrefineconflict(e.env, e.lp, &nr, &nc), 0);
    EXPECT_EQ(ZLVgetstat(e.env, e.lp), 31);
    EXPECT_EQ(nr, 1);
    EXPECT_EQ(nc, 0);
  }
  for (int mode : {0, 6}) {
    Env e;
    const double obj = 0, lb = 3, ub = 2;
    ASSERT_EQ(ZLVnewcols(e.env, e.lp, 1, &obj, &lb, &ub, nullptr, nullptr), 0);
    ZLVsetintparam(e.env, ZLV_PARAM_CONFLICTALG, mode);
    int nr = 0, nc = 0;
    const int s = ZLVrefineconflict(e.env, e.lp, &nr, &nc);
    EXPECT_TRUE(s == 0 || s == 1720) << mode << " " << s;
    EXPECT_EQ(nr, 0);
    EXPECT_EQ(nc, 1);
    const Conflict c = read_conflict(e);
    ASSERT_EQ(c.cols.size(), 1u);
    EXPECT_EQ(c.colstat[0], 3);
  }
}

}  // namespace

namespace {

// A problem with two objectives refines as a single-objective one.
TEST(Conflict, SeveralObjectives) {
  for (int mode : {0, 6}) {
    SCOPED_TRACE(mode);
    Env e;
    load_small_lp(e);
    ASSERT_EQ(ZLVsetnumobjs(e.env, e.lp, 2), 0);
    const int ind[] = {0};
    const double val[] = {3};
    ASSERT_EQ(ZLVmultiobjsetobj(e.env, e.lp, 1, 1, ind, val, 0.0, 1.0, 1, 0.0, 0.0, nullptr), 0);
    ZLVsetintparam(e.env, ZLV_PARAM_CONFLICTALG, mode);
    int nr = 0, nc = 0;
    EXPECT_EQ(ZLVrefineconflict(e.env, e.lp, &nr, &nc), 0);
    EXPECT_EQ(ZLVgetstat(e.env, e.lp), 31);
    EXPECT_EQ(nr, 1);
    EXPECT_EQ(nc, 2);
    EXPECT_EQ(ZLVgetnumobjs(e.env, e.lp), 2);
  }
}

}  // namespace

namespace {

// The full-solve mode on requests whose outcome is not a minimal
// conflict, and the basis the last subproblem solve leaves on the problem.
TEST(Conflict, FullSolveOutcomes) {
  struct Case {
    const char *name;
    double pref[3];  // r0, lb x, lb y
    int ret, stat;
    int gs[3];
  } cases[] = {
      // Fixed groups infeasible alone, no candidate: a conflict not
      // tested for minimality.
      {"all fixed", {0, 0, 0}, 0, 32, {0, 0, 0}},
      // Excluding a needed member leaves a feasible problem.
      {"needed one excluded", {1, -1, 1}, 0, 30, {9, 9, 9}},
      {"one fixed", {1, 0, 1}, 0, 31, {3, 0, 3}},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.name);
    Env e;
    load_small_lp(e);
    ZLVsetintparam(e.env, ZLV_PARAM_CONFLICTALG, 6);
    const ZLVNNZ beg[] = {0, 1, 2};
    const int ind[] = {0, 0, 1};
    const char type[] = {3, 1, 1};
    EXPECT_EQ(ZLVrefineconflictext(e.env, e.lp, 3, 3, k.pref, beg, ind, type), k.ret);
    EXPECT_EQ(ZLVgetstat(e.env, e.lp), k.stat);
    if (k.stat == 30) {
      EXPECT_EQ(ZLVgetconflictnumgroups(e.env, e.lp), 0);
      continue;
    }
    int gs[3] = {9, 9, 9};
    ASSERT_EQ(ZLVgetconflictext(e.env, e.lp, gs, 0, 2), 0);
    for (int g = 0; g < 3; ++g) EXPECT_EQ(gs[g], k.gs[g]) << g;
  }
  // The subproblem's last basis is installed: one basic variable per row,
  // and the problem solves from it.
  Env e;
  load_small_lp(e);
  ZLVsetintparam(e.env, ZLV_PARAM_CONFLICTALG, 6);
  ASSERT_EQ(ZLVrefineconflict(e.env, e.lp, nullptr, nullptr), 0);
  int cs[2] = {-1, -1}, rs[3] = {-1, -1, -1};
  ASSERT_EQ(ZLVgetbase(e.env, e.lp, cs, rs), 0);
  int basic = 0;
  for (int v : cs) basic += v == 1;
  for (int v : rs) basic += v == 1;
  EXPECT_EQ(basic, 3);
  EXPECT_EQ(ZLVlpopt(e.env, e.lp), 0);
  EXPECT_EQ(ZLVgetstat(e.env, e.lp), 3);
}

}  // namespace

namespace {

// A limit that stops a full-solve test is a stop of the refinement, read
// from that test: an infeasible model whose tests cannot finish is not
// reported "conflict feasible" (30) but as stopped at the limit.
TEST(Conflict, LimitOfATestSolveStopsTheRefinement) {
  Env e;
  load_small_lp(e);
  ZLVsetintparam(e.env, ZLV_PARAM_CONFLICTALG, 6);
  ASSERT_EQ(ZLVsetintparam(e.env, ZLV_PARAM_PREIND, 0), 0);
  ASSERT_EQ(ZLVsetintparam(e.env, ZLV_PARAM_ITLIM, 0), 0);
  const int s = ZLVrefineconflict(e.env, e.lp, nullptr, nullptr);
  EXPECT_TRUE(s == 0 || s == 1720) << s;
  EXPECT_EQ(ZLVgetstat(e.env, e.lp), 34);
}

}  // namespace

namespace {

// A lazy-constraint callback that cuts off every point satisfying all three
// rows of the model (x0 + x1 + x2 <= 0 against x0 + x1 >= 1) until it first
// meets a point that violates a row (a test with rows switched off): the
// first full solve finds the problem infeasible, the later ones cannot
// reproduce it.
int cut_until_relaxed(ZLVCENVptr env, void *cbdata, int wherefrom, void *handle, int *useraction) {
  int *relaxed = static_cast<int *>(handle);
  *useraction = 0;
  double x[3] = {0, 0, 0};
  if (ZLVgetcallbacknodex(env, cbdata, wherefrom, x, 0, 2) != 0) return 1;
  const bool rows_hold =
      x[0] + x[1] >= 1 - 1e-6 && x[1] + x[2] >= 1 - 1e-6 && x[0] + x[2] >= 1 - 1e-6;
  if (!rows_hold) *relaxed = 1;
  if (!rows_hold || *relaxed != 0) return 0;
  const int ind[] = {0, 1, 2};
  const double val[] = {1, 1, 1};
  return ZLVcutcallbackadd(env, cbdata, wherefrom, 3, 0.0, 'L', ind, val, 0) != 0 ? 1 : 0;
}

TEST(Conflict, FullSolvesThatCannotReproduceTheInfeasibility) {
  Env e;
  // Vertex cover of a triangle over binaries: feasible.
  const double obj[] = {1, 1, 1};
  const double rhs[] = {1, 1, 1};
  const char sense[] = {'G', 'G', 'G'};
  const ZLVNNZ beg[] = {0, 2, 4};
  const int cnt[] = {2, 2, 2};
  const int ind[] = {0, 2, 0, 1, 1, 2};
  const double val[] = {1, 1, 1, 1, 1, 1};
  const double lb[] = {0, 0, 0}, ub[] = {1, 1, 1};
  ASSERT_EQ(ZLVcopylp(e.env, e.lp, 3, 3, 1, obj, rhs, sense, beg, cnt, ind, val, lb, ub, nullptr),
            0);
  const char ctype[] = {'B', 'B', 'B'};
  ASSERT_EQ(ZLVcopyctype(e.env, e.lp, ctype), 0);
  int relaxed = 0;
  ASSERT_EQ(ZLVsetlazyconstraintcallbackfunc(e.env, cut_until_relaxed, &relaxed), 0);
  ZLVsetintparam(e.env, ZLV_PARAM_CONFLICTALG, 6);
  int nr = -1, nc = -1;
  EXPECT_EQ(ZLVrefineconflict(e.env, e.lp, &nr, &nc), 1720);
  EXPECT_EQ(relaxed, 1);
  EXPECT_EQ(ZLVgetstat(e.env, e.lp), 32);
  // The result is stored: a conflict not tested for minimality.
  const Conflict c = read_conflict(e);
  EXPECT_EQ(c.stat, 32);
  EXPECT_EQ(ZLVgetconflictnumgroups(e.env, e.lp), 3);
}

}  // namespace

// A refinement that an error ends leaves the problem with the status it had
// when the error came (the refinement's own 0 here), not the one from
// before the call.
TEST(Conflict, ErrorLeavesTheStatusOfTheFailedRefinement) {
  zelvo_test::FailAllocator fa;
  Env e("errstat", reinterpret_cast<ZLVALLOCATOR *>(fa.get()));
  load_small_mip(e);
  ASSERT_EQ(ZLVmipopt(e.env, e.lp), 0);
  const int before_stat = ZLVgetstat(e.env, e.lp);
  ASSERT_NE(before_stat, 0);
  const double pref[] = {1, 1, 1};
  const int64_t beg[] = {0, 1, 2};
  const int32_t ind[] = {0, 1, 2};
  const char type[] = {3, 3, 3};
  int32_t stat[3] = {7, 7, 7};
  fa.set_fail_at(fa.requests() + 1);
  const int s = explain_refine(e.env, e.lp, 3, 3, pref, beg, ind, type, stat, 6, 0);
  fa.set_fail_at(0);
  ASSERT_GT(fa.failures(), 0);
  EXPECT_EQ(s, 1001);
  EXPECT_EQ(ZLVgetstat(e.env, e.lp), 0);
}
