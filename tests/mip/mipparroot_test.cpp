// The root processing sequence seen through whole solves: its end drops
// the duplicate table of the search state's global cut list when MIR cuts
// are off and covers are off or at the root only; under pseudo-cost or
// strong branching it selects a branching at the root before the tree.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "miptest.h"
#include "support/support.h"
#include "zelvo.h"
#include "zelvo/api/apiframe.h"
#include "zelvo/env/callback.h"
#include "zelvo/mip/mipcutlist.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipparroot.h"
#include "zelvo/mip/mipopt_link.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mipext/zlvbenders.h"
#include "zelvo/model/ouris.h"

namespace {

// Zero-half cuts after the first restart: off when the last pass's bound b
// is no better than this root's first bound z0, when the root cuts moved
// the bound z1 by 1e-4 or less, or by at most a tenth of the gap to b.
TEST(MipParRoot, ZeroHalfBoundProgressAfterTheFirstRestart) {
  const struct {
    double b, z0, z1;
    bool off;
  } cases[] = {
      {10.0, 10.0, 10.0, true},      // no gap to close
      {10.0, 9.99995, 10.0, true},   // gap within 1e-4
      {-1e75, 5.0, 6.0, true},       // no bound carried
      {20.0, 10.0, 10.00005, true},  // cuts did not move the bound
      {20.0, 10.0, 11.0, true},      // a tenth of the gap
      {20.0, 10.0, 11.5, false},     // more than a tenth
      {20.0, 10.0, 20.0, false},     // the whole gap
      {20.0, 1e75, 1e75, true},      // no root reading
  };
  for (const auto &c : cases)
    EXPECT_EQ(mipparroot_zerohalf_stalled(c.b, c.z0, c.z1), c.off) << c.b << " " << c.z0 << " " << c.z1;
}

// The symmetry, component and orbital steps of the root read hidden 2200,
// or hidden 1506 with the basic reductions added when the problem has a
// usable Benders partition (which then skips joins, symmetric aggregation
// and orbital probing, bits 7, 10 and 11).
class ReductionMaskTest : public MipTest {};
TEST_F(ReductionMaskTest, BendersPartitionReadsItsOwnMask) {
  load(2, "BB", {}, {1.0, 1.0});
  ASSERT_EQ(ZLVsetlongparam(handle, 2200, 0x20), 0);
  ASSERT_EQ(ZLVsetlongparam(handle, 1506, 0), 0);
  EXPECT_EQ(mipparroot_reduction_mask(env, lp), uint64_t(0x20));
  // Bit 5 skips the independent components at the root.
  EXPECT_FALSE(mipopt_link->mipcomp_root_wanted(env, nullptr, lp));
  ASSERT_EQ(zlvbenders_new_partition(env, &lp->benders), 0);
  const uint64_t m = mipparroot_reduction_mask(env, lp);
  EXPECT_TRUE(mipopt_link->mipcomp_root_wanted(env, nullptr, lp));
  EXPECT_EQ(m & 0x20, 0u);
  EXPECT_NE(m & 0x80, 0u);
  EXPECT_NE(m & 0x400, 0u);
  EXPECT_NE(m & 0x800, 0u);
  zlvbenders_free_partition(env, &lp->benders);
}

// The restart test over 1000 columns: fixed columns plus the extra count
// beyond a quarter of the columns, or with the early flag beyond
// 0.01 n + 3. With the symmetry flag, a large extra count against few
// fixed and aggregated columns also switches orbital probing off.
class RestartTest : public MipTest {};
TEST_F(RestartTest, FixedAndExtraCounts) {
  load(1000, std::string(1000, 'B'), {}, std::vector<double>(1000, 1.0));
  ASSERT_EQ(mip_resetmipdata(env, lp), 0);
  ASSERT_EQ(mipsoln_setupsearch(env, lp, 0, 1, nullptr), 0);
  MipSearchState *s = lp->mipdata->search;
  // The global bounds of the test, handed back before the state is freed.
  ASSERT_EQ(s->glb, nullptr);
  std::vector<double> glb(1000), gub(1000);
  s->glb = glb.data();
  s->gub = gub.data();
  const struct {
    int fixed;
    int64_t extra;
    int early, symmetry, want, orbital;
  } cases[] = {
      {240, 11, 0, 0, 1, 0},  {240, 10, 0, 0, 0, 0}, {240, 10, 1, 0, 1, 0},  {0, 10, 1, 0, 0, 0},
      {0, 14, 1, 0, 1, 0},    {50, 450, 0, 1, 1, -1}, {50, 450, 0, 0, 1, 0}, {150, 300, 0, 1, 1, 0},
  };
  for (const auto &c : cases) {
    for (int j = 0; j < 1000; ++j) {
      s->glb[j] = 0;
      s->gub[j] = j < c.fixed ? 0.0 : 1.0;
    }
    s->orbital = 0;
    EXPECT_EQ(mipopt_restart_test(env, lp, s, c.early, c.extra, c.symmetry, nullptr), c.want)
        << c.fixed << " " << c.extra << " " << c.early;
    EXPECT_EQ(s->orbital, c.orbital) << c.fixed << " " << c.extra;
  }
  s->glb = s->gub = nullptr;
}

// The cut switch-off on a big-M structure: a binary y with a tight row
// 1000 y - x <= 0 and a tight row x >= 0.5 led by the linked column x
// (bound 1000), among more than 1002 continuous columns, with 501
// fractional binaries recorded for the root. The automatic families go to
// -1; the search takes its levels and the root's level snapshot again, so
// covers and MIR at -1 give the cover/MIR coupling -1. A family set by the
// caller keeps its level, and one the search already switched off stays
// off.
TEST(MipRootCuts, SwitchOffTakesTheLevelsAgain) {
  int st = 0;
  ZLVENVptr handle = ZLVopenZELVO(&st);
  ASSERT_NE(handle, nullptr);
  ZLVENV *env = api_inner_env(handle);
  ZLVLPptr lp = ZLVcreateprob(handle, &st, "bigm");
  const int n = 1005;  // y, x, then free continuous columns
  std::vector<double> obj(n, 0.0), lb(n, 0.0), ub(n, 1000.0);
  ub[0] = 1;
  std::vector<int> beg(n, 0), cnt(n, 0), ind = {0, 0, 1};
  std::vector<double> val = {1000, -1, 1};
  cnt[0] = 1;
  cnt[1] = 2;
  for (int j = 1; j < n; ++j) beg[size_t(j)] = j == 1 ? 1 : 3;
  const double rhs[] = {0, 0.5};
  ASSERT_EQ(ZLVcopylp(handle, lp, n, 2, 1, obj.data(), rhs, "LG", beg.data(), cnt.data(), ind.data(), val.data(),
                      lb.data(), ub.data(), nullptr),
            0);
  ASSERT_EQ(ZLVcopyctype(handle, lp, ("BC" + std::string(size_t(n - 2), 'C')).c_str()), 0);
  // x and one free column basic, both row slacks nonbasic (tight rows).
  std::vector<int> cstat(n, 0), rstat = {0, 0};
  cstat[1] = cstat[2] = 1;
  ASSERT_EQ(ZLVcopybase(handle, lp, cstat.data(), rstat.data()), 0);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_MCFCUTS, 1), 0);
  ASSERT_EQ(mip_resetmipdata(env, lp), 0);
  ASSERT_EQ(mipsoln_setupsearch(env, lp, 0, 1, nullptr), 0);
  MipSearchState *s = lp->mipdata->search;
  s->root_ninf = 501;
  s->nbin = 1;
  s->nint = 0;
  s->cuts.mcf = -1;  // no networks found
  ASSERT_EQ(s->cuts.cover_mir, 0);
  ASSERT_EQ(mipparroot_cut_switchoff_test(env, lp, lp, s), 0);
  int covers = 0, mcf = 0;
  ASSERT_EQ(ZLVgetintparam(handle, ZLV_PARAM_COVERS, &covers), 0);
  ASSERT_EQ(ZLVgetintparam(handle, ZLV_PARAM_MCFCUTS, &mcf), 0);
  EXPECT_EQ(covers, -1);
  EXPECT_EQ(mcf, 1);
  EXPECT_EQ(s->cuts.covers, -1);
  EXPECT_EQ(s->cuts.mircuts, -1);
  EXPECT_EQ(s->cuts.cover_mir, -1);
  EXPECT_EQ(s->cuts.mcf, -1);
  EXPECT_EQ(s->info.cut_levels[0], -1);   // cliques
  EXPECT_EQ(s->info.cut_levels[7], -1);   // MIR
  EXPECT_EQ(s->info.cut_levels[13], 1);   // multi-commodity flow, the caller's
  ZLVfreeprob(handle, &lp);
  ZLVcloseZELVO(&handle);
}

// The same structure read from a node LP without a basis (the barrier
// without crossover): columns strictly inside their bounds count as basic,
// rows within 10 times the feasibility tolerance of their right-hand side
// as tight. Binaries yk with tight rows 1000 yk - xk >= 0 (k < 3), the
// tight row x0 >= 0.5 led by the linked x0, two tight rows zi >= 0.5 and
// free continuous columns at 0; y0 is the only binary off its bounds.
TEST(MipRootCuts, SwitchOffWithoutABasis) {
  int st = 0;
  ZLVENVptr handle = ZLVopenZELVO(&st);
  ASSERT_NE(handle, nullptr);
  ZLVENV *env = api_inner_env(handle);
  const int n = 1008;  // y0..y2, x0..x2, z0, z1, then free continuous columns
  std::vector<double> obj(n, 0.0), lb(n, 0.0), ub(n, 1000.0);
  for (int j = 0; j < 8; ++j) obj[size_t(j)] = 1;
  ub[0] = ub[1] = ub[2] = 1;
  // Columns and their (row, value) entries.
  const std::vector<std::vector<std::pair<int, double>>> cols = {
      {{0, 1000}}, {{1, 1000}}, {{2, 1000}}, {{0, -1}, {3, 1}}, {{1, -1}}, {{2, -1}}, {{4, 1}}, {{5, 1}}};
  std::vector<int> beg, cnt, ind;
  std::vector<double> val;
  for (int j = 0; j < n; ++j) {
    beg.push_back(int(ind.size()));
    if (j < 8) {
      for (const auto &e : cols[size_t(j)]) {
        ind.push_back(e.first);
        val.push_back(e.second);
      }
    }
    cnt.push_back(int(ind.size()) - beg.back());
  }
  const double rhs[] = {0, 0, 0, 0.5, 0.5, 0.5};
  std::string ctype = "BBB" + std::string(size_t(n - 3), 'C');
  ZLVLPptr lp = ZLVcreateprob(handle, &st, "bigm");
  ZLVLPptr node = ZLVcreateprob(handle, &st, "node");
  for (ZLVLPptr p : {lp, node}) {
    ASSERT_EQ(ZLVcopylp(handle, p, n, 6, 1, obj.data(), rhs, "GGGGGG", beg.data(), cnt.data(), ind.data(), val.data(),
                        lb.data(), ub.data(), nullptr),
              0);
  }
  ASSERT_EQ(ZLVcopyctype(handle, lp, ctype.c_str()), 0);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_LPMETHOD, 4), 0);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_SOLUTIONTYPE, 2), 0);
  ASSERT_EQ(ZLVlpopt(handle, node), 0);
  ASSERT_EQ(ouris_has_basis(node), 0);
  std::vector<double> x(n);
  ASSERT_EQ(ZLVgetx(handle, node, x.data(), 0, n - 1), 0);
  ASSERT_GT(x[0], 1e-4);
  ASSERT_LT(x[1], 1e-6);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_MIRCUTS, 1), 0);
  ASSERT_EQ(mip_resetmipdata(env, lp), 0);
  ASSERT_EQ(mipsoln_setupsearch(env, lp, 0, 1, nullptr), 0);
  MipSearchState *s = lp->mipdata->search;
  s->root_ninf = 501;
  s->nbin = 3;
  int covers = 0, mir = 0;
  // A general-integer column keeps every family.
  s->nint = 1;
  ASSERT_EQ(mipparroot_cut_switchoff_test(env, lp, node, s), 0);
  ASSERT_EQ(ZLVgetintparam(handle, ZLV_PARAM_COVERS, &covers), 0);
  EXPECT_EQ(covers, 0);
  s->nint = 0;
  ASSERT_EQ(mipparroot_cut_switchoff_test(env, lp, node, s), 0);
  ASSERT_EQ(ZLVgetintparam(handle, ZLV_PARAM_COVERS, &covers), 0);
  ASSERT_EQ(ZLVgetintparam(handle, ZLV_PARAM_MIRCUTS, &mir), 0);
  EXPECT_EQ(covers, -1);
  EXPECT_EQ(mir, 1);
  ZLVfreeprob(handle, &node);
  ZLVfreeprob(handle, &lp);
  ZLVcloseZELVO(&handle);
}

TEST(MipRootEnd, CoverMirCouplingSwitchesDuplicateDetectionOff) {
  struct Case {
    int mircuts, covers;
    int32_t mode;  // duplicate mode of the global cut list after the solve
  } cases[] = {
      {-1, 1, kCutDupNone},
      {-1, -1, kCutDupNone},
      {-1, 2, kCutDupParallel},
      {-1, 0, kCutDupParallel},
      {0, 1, kCutDupParallel},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "mircuts " << c.mircuts << " covers " << c.covers);
    int st = 0;
    ZLVENVptr env = ZLVopenZELVO(&st);
    ASSERT_NE(env, nullptr);
    ZLVsetintparam(env, ZLV_PARAM_SCRIND, 0);
    ZLVsetintparam(env, ZLV_PARAM_THREADS, 1);
    // The search runs on the model itself, so its state stays readable.
    ZLVsetintparam(env, ZLV_PARAM_PREIND, 0);
    ZLVsetintparam(env, ZLV_PARAM_MIRCUTS, c.mircuts);
    ZLVsetintparam(env, ZLV_PARAM_COVERS, c.covers);
    ZLVLPptr lp = ZLVcreateprob(env, &st, "p0033");
    ASSERT_EQ(ZLVreadcopyprob(env, lp, zelvo_test::data_path("miplib3/p0033.mps.gz").c_str(), nullptr), 0);
    ASSERT_EQ(ZLVmipopt(env, lp), 0);
    EXPECT_EQ(ZLVgetstat(env, lp), 101);
    double obj = 0;
    ASSERT_EQ(ZLVgetobjval(env, lp, &obj), 0);
    EXPECT_NEAR(obj, zelvo_test::known_optimum("miplib3", "p0033"), 1e-6);
    ASSERT_NE(lp->mipdata, nullptr);
    const MipSearchState *s = lp->mipdata->search;
    ASSERT_NE(s, nullptr);
    const CutList *global = s->cutlists[0];
    ASSERT_NE(global, nullptr);
    EXPECT_EQ(global->mode, c.mode);
    EXPECT_EQ(global->dup == nullptr, c.mode == kCutDupNone);
    ZLVfreeprob(env, &lp);
    ZLVcloseZELVO(&env);
  }
}

// Branching selections (profile event 18) before branch and cut starts
// (event 12).
struct Selections {
  int before_tree = 0;
  bool tree = false;
};

// p0201 solved quietly at one thread without presolve, the profile
// callback counting into seen; settings applies the case's parameters and
// stat receives the solution status.
template <class Seen, class Settings>
void solve_p0201(int (*count)(ZLVENV *, int, void *), Seen *seen, Settings settings, int *stat) {
  int st = 0;
  ZLVENVptr env = ZLVopenZELVO(&st);
  ASSERT_NE(env, nullptr);
  ZLVsetintparam(env, ZLV_PARAM_SCRIND, 0);
  ZLVsetintparam(env, ZLV_PARAM_THREADS, 1);
  ZLVsetintparam(env, ZLV_PARAM_PREIND, 0);
  settings(env);
  ASSERT_EQ(callback_setprofcallbackfunc(api_inner_env(env), count, seen), 0);
  ZLVLPptr lp = ZLVcreateprob(env, &st, "p0201");
  ASSERT_EQ(ZLVreadcopyprob(env, lp, zelvo_test::data_path("miplib3/p0201.mps.gz").c_str(), nullptr), 0);
  EXPECT_EQ(ZLVmipopt(env, lp), 0);
  *stat = ZLVgetstat(env, lp);
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
}

int count_branching(ZLVENV *, int phase, void *handle) {
  auto *s = static_cast<Selections *>(handle);
  if (phase == 12) s->tree = true;
  if (phase == 18 && !s->tree) ++s->before_tree;
  return 0;
}

// Without presolve no restart is possible, so the automatic rule stays
// pseudo-reduced-cost branching (2) and the root sequence selects a
// branching before the tree; strong branching (3) does too, the
// most-infeasible rule (-1) not.
TEST(MipRootEnd, RootBranchingUnderPseudoCostOrStrongBranching) {
  struct Case {
    int varsel;
    bool selects;
  } cases[] = {{0, true}, {3, true}, {-1, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "varsel " << c.varsel);
    Selections seen;
    int stat = 0;
    solve_p0201(
        count_branching, &seen, [&](ZLVENVptr env) { ZLVsetintparam(env, ZLV_PARAM_VARSEL, c.varsel); }, &stat);
    EXPECT_EQ(stat, 101);
    EXPECT_TRUE(seen.tree);
    EXPECT_EQ(seen.before_tree > 0, c.selects) << seen.before_tree;
  }
}

// Node heuristic schedules (profile event 6) before root node processing
// (event 14) or, when the root goes without it, branch and cut (event 12).
struct Schedules {
  int before_cuts = 0;
  bool past = false;
};

int count_schedules(ZLVENV *, int phase, void *handle) {
  auto *s = static_cast<Schedules *>(handle);
  if (phase == 14 || phase == 12) s->past = true;
  if (phase == 6 && !s->past) ++s->before_cuts;
  return 0;
}

// Hidden parameter 2123 runs the node schedule once on the root LP before
// the cut rounds, whatever the heuristic effort.
TEST(MipRootEnd, ScheduleBeforeTheCutRoundsUnderHidden2123) {
  struct Case {
    int h2123;
    double effort;
    int schedules;
  } cases[] = {{1, 0.0, 1}, {1, 1.0, 1}, {0, 1.0, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "2123 " << c.h2123 << " effort " << c.effort);
    Schedules seen;
    int stat = 0;
    solve_p0201(
        count_schedules, &seen,
        [&](ZLVENVptr env) {
          EXPECT_EQ(ZLVsetintparam(env, 2123, c.h2123), 0);
          EXPECT_EQ(ZLVsetdblparam(env, ZLV_PARAM_HEUREFFORT, c.effort), 0);
          EXPECT_EQ(ZLVsetlongparam(env, ZLV_PARAM_NODELIM, 0), 0);  // the root is enough
        },
        &stat);
    EXPECT_TRUE(seen.past);
    EXPECT_EQ(seen.before_cuts, c.schedules);
  }
}

}  // namespace
