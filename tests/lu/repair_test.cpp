// Singular-basis repair called directly with the kernel's pivot flags:
// where dropped columns go, the fixing marks and messages past the fixing
// threshold, released rejection marks, and the basis position map after a
// repair or a header sort.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/lu/faclink.h"
#include "zelvo/lu/simputil.h"
#include "zelvo/model/load.h"
#include "zelvo/model/solution.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/nameset32.h"
#include "zelvo/simplex/build.h"
#include "zelvo/simplex/dualopt.h"
#include "zelvo/simplex/pprice.h"
#include "zelvo/simplex/sdsprice.h"
#include "zelvo/simplex/dprice.h"
#include "zelvo/simplex/primopt.h"
#include "zelvo/simplex/superbas.h"

namespace {

void collect(void *handle, const char *text) { static_cast<std::string *>(handle)->append(text); }

// Four rows, columns 0..3, bounds 0 and 10. With senses "LLLG" the slacks
// are 4..7 (rows 0..3); with "LLRG" column 4 is row 2's range column and
// the slacks are 5 (row 0), 6 (row 1), 7 (row 3).
struct RepairProblem {
  ZLVENV *env = nullptr;
  ZLVLP *lp = nullptr;
  std::string warn;
  explicit RepairProblem(const char *sense) {
    int st = -1;
    env = env_openzelvo(&st);
    EXPECT_EQ(st, 0);
    lp = ZLVcreateprob(env, &st, "r");
    EXPECT_EQ(st, 0);
    const double a[4][4] = {{2, 1, 0, 2}, {0, 3, 1, 0}, {1, 0, 4, 1}, {0, 1, 0, 0}};
    std::vector<ZLVNNZ> beg;
    std::vector<int> cnt, ind;
    std::vector<double> val, obj(4, 0.0), lb(4, 0.0), ub(4, 10.0), rhs = {1, 2, 3, 4};
    for (int j = 0; j < 4; ++j) {
      beg.push_back(ZLVNNZ(ind.size()));
      for (int i = 0; i < 4; ++i)
        if (a[i][j] != 0.0) {
          ind.push_back(i);
          val.push_back(a[i][j]);
        }
      cnt.push_back(int(ind.size() - size_t(beg.back())));
    }
    const double rng[4] = {0, 0, 2, 0};
    EXPECT_EQ(ZLVcopylp(env, lp, 4, 4, 1, obj.data(), rhs.data(), sense, beg.data(), cnt.data(),
                        ind.data(), val.data(), lb.data(), ub.data(), rng),
              0);
    EXPECT_EQ(load_build_range_columns(env, lp), 0);
    EXPECT_EQ(load_build_slack_list(env, lp), 0);
    EXPECT_EQ(load_set_solution(env, lp, 2), 0);
    EXPECT_EQ(load_set_simplex_data(env, lp, lp->lpdata->icols, 0.0), 0);
    // The marks as a simplex set-up leaves them: none.
    std::memset(lp->simplex->icol, 0, sizeof(int32_t) * size_t(lp->lpdata->icols));
    EXPECT_EQ(message_addfuncdest(env, env_warning_channel(env), &warn, collect), 0);
  }
  ~RepairProblem() {
    message_delfuncdest(env, env_warning_channel(env), &warn, collect);
    if (lp->primal != nullptr) poptutil_free_work(env, lp);
    if (lp->dual != nullptr) dualopt_free_work(env, lp);
    ZLVfreeprob(env, &lp);
    ZLVcloseZELVO(&env);
  }
  int32_t *head() { return solution_head(lp->solution); }
  int32_t *stat() { return solution_colstat(lp->solution); }
  double *bv() { return solution_basicval(lp->solution); }
  void set_head(const int32_t (&h)[4]) {
    for (int32_t v = 0; v < lp->lpdata->icols; ++v) stat()[v] = 0;
    for (int p = 0; p < 4; ++p) {
      head()[p] = h[p];
      stat()[h[p]] = 1;
    }
  }
  void primal_work(double wl, double wu) {
    ASSERT_EQ(poptutil_init_work(env, lp), 0);
    for (int j = 0; j < lp->lpdata->wcols; ++j) {
      lp->primal->lower[j] = wl;
      lp->primal->upper[j] = wu;
    }
  }
  std::string name(bool col, int32_t i) {
    char buf[16];
    const LpData *d = lp->lpdata;
    return nameset_name_or_default(col ? d->colnames : d->rownames, col ? 'x' : 'c', i, buf);
  }
};

// Column 3 at position 3 is dependent and row 3 has no pivot: the slack of
// row 3 enters at position 3.
TEST(SingularRepair, DroppedStructuralColumnPlacement) {
  struct Case {
    const char *what;
    bool primal;
    int32_t mode;
    double wl, wu, x;
    int32_t status;
    bool superbasic;
    double lb = 0, ub = 10;  // the column's own bounds
  } cases[] = {
      {"inside the working bounds", true, 1, 0, 10, 4, 3, true},
      {"at its lower bound", true, 1, 0, 10, 0, 0, false},
      {"at the working upper bound", true, 1, 0, 3, 3, 2, false},  // the problem's bounds give 0
      {"inside, repair mode 0", true, 0, 0, 10, 4, 0, false},
      {"inside, |x| too large", true, 1, -1e12, 1e12, 2e10, 2, false},
      {"inside, no primal work", false, 1, 0, 10, 4, 0, false},
      // Without primal work the column's own bounds decide.
      {"[-5, 3], mode 0: the larger magnitude", false, 0, 0, 0, 2, 2, false, -5, 3},
      {"[-5, 3], mode 1, nearer the upper", false, 1, 0, 0, 2, 2, false, -5, 3},
      {"[-5, 3], mode 1, nearer the lower", false, 1, 0, 0, -4, 0, false, -5, 3},
      {"free, no primal work", false, 1, 0, 0, 4, 3, false, -1e20, 1e20},
  };
  for (const Case &c : cases) {
    RepairProblem pb("LLLG");
    pb.set_head({0, 1, 2, 3});
    pb.lp->lpdata->lb[3] = c.lb;
    pb.lp->lpdata->ub[3] = c.ub;
    if (c.primal) pb.primal_work(c.wl, c.wu);
    if (c.x > 10) pb.lp->lpdata->ub[3] = 1e12;  // the problem's bounds leave room too
    pb.bv()[3] = c.x;
    const int32_t rows[4] = {1, 1, 1, 0}, pos[4] = {1, 1, 1, 0};
    ASSERT_EQ(factor_repair_singular(pb.env, pb.lp, rows, pos, c.mode), 0) << c.what;
    EXPECT_EQ(pb.head()[3], 7) << c.what;
    EXPECT_EQ(pb.stat()[7], 1) << c.what;
    EXPECT_EQ(pb.bv()[3], 0.0) << c.what;
    EXPECT_EQ(pb.stat()[3], c.status) << c.what;
    const int32_t at = superbas_list_find(&pb.lp->solution->plist, 3);
    EXPECT_EQ(at >= 0, c.superbasic) << c.what;
    if (c.superbasic) {
      EXPECT_EQ(pb.lp->solution->plist.value[at], c.x);
    }
    EXPECT_EQ(pb.warn, c.superbasic ? "Added to 1 columns superbasic list.\n" : "") << c.what;
  }
}

// A superbasic dropped column joins the free-column list of devex pricing
// once; every reference weight is 1 after the repair.
TEST(SingularRepair, SuperbasicColumnJoinsTheFreeList) {
  RepairProblem pb("LLLG");
  pb.set_head({0, 1, 2, 3});
  pb.primal_work(0, 10);
  ASSERT_EQ(spdprice_setup(pb.env, pb.lp), 0);
  PrimalDevexPricing *dx = pb.lp->primal->devex_pricing;
  ASSERT_NE(dx, nullptr);
  dx->weight[3] = 7.0;
  const int32_t count0 = dx->free_count;
  pb.bv()[3] = 4;
  const int32_t rows[4] = {1, 1, 1, 0}, pos[4] = {1, 1, 1, 0};
  ASSERT_EQ(factor_repair_singular(pb.env, pb.lp, rows, pos, 1), 0);
  ASSERT_EQ(dx->free_count, count0 + 1);
  EXPECT_EQ(dx->free_list[count0], 3);
  for (int32_t j = 0; j < dx->heap.n; ++j) EXPECT_EQ(dx->weight[j], 1.0);
}

// Past the fixing threshold a dropped structural column is marked 32 and
// reported, a dropped range column reported by its row, and each row that
// gets a new unit column reported with its position marked 32; not past it,
// nothing is marked or reported. With display off nothing is written.
TEST(SingularRepair, FixingThresholdMarksAndMessages) {
  for (int32_t count : {1, 2})
    for (int32_t display : {1, 0}) {
      RepairProblem pb("LLRG");
      ASSERT_EQ(zlvparams_set_int(pb.env, ZLV_PARAM_SIMDISPLAY, display), 0);
      // Column 3 (position 1) and range column 4 (position 2) drop; rows
      // 2 and 3 have no pivot.
      pb.set_head({0, 3, 4, 1});
      pb.primal_work(0, 10);
      ASSERT_EQ(dualopt_init_work(pb.env, pb.lp), 0);
      SimplexWork *sw = pb.lp->simplex;
      sw->repair_passes = 1;
      sw->repair_count = count;
      const int32_t rows[4] = {1, 1, 0, 0}, pos[4] = {1, 0, 0, 1};
      ASSERT_EQ(factor_repair_singular(pb.env, pb.lp, rows, pos, 1), 0);
      const bool fixing = count > 1;
      // Kept: 0 and 1; then row 2 takes its range column back, row 3 its slack.
      const int32_t want[4] = {0, 1, 4, 7};
      for (int p = 0; p < 4; ++p) EXPECT_EQ(pb.head()[p], want[p]);
      EXPECT_EQ(sw->icol[3], fixing ? 32 : 0);
      EXPECT_EQ(sw->icol[4], 0);
      EXPECT_EQ(pb.lp->dual->row_marks[2], fixing ? 32 : 0);
      EXPECT_EQ(pb.lp->dual->row_marks[3], fixing ? 32 : 0);
      std::string text;
      if (fixing && display) {
        text = "Variable '" + pb.name(true, 3) + "' fixed because of singularity.\n" +
               "Variable 'range " + pb.name(false, 2) + "' caused singularity.\n" + "Dual '" +
               pb.name(false, 2) + "' fixed because of singularity.\n" + "Dual '" + pb.name(false, 3) +
               "' fixed because of singularity.\n";
      }
      EXPECT_EQ(pb.warn, text) << count << " " << display;
    }
}

// A dependent slack leaves at its lower bound with a message, and comes back
// at a new position when its own row has no pivot.
TEST(SingularRepair, DependentSlack) {
  RepairProblem pb("LLLG");
  pb.set_head({5, 0, 1, 2});  // slack of row 1 first
  const int32_t rows[4] = {1, 0, 1, 1}, pos[4] = {0, 1, 1, 1};
  ASSERT_EQ(factor_repair_singular(pb.env, pb.lp, rows, pos, 0), 0);
  const int32_t want[4] = {0, 1, 2, 5};
  for (int p = 0; p < 4; ++p) EXPECT_EQ(pb.head()[p], want[p]);
  EXPECT_EQ(pb.stat()[5], 1);
  EXPECT_EQ(pb.warn, "Slack removed by singularity.\n");
  // Its row covered by another column: the slack stays out.
  RepairProblem q("LLLG");
  q.set_head({5, 0, 1, 2});
  const int32_t rows2[4] = {1, 1, 1, 0};
  ASSERT_EQ(factor_repair_singular(q.env, q.lp, rows2, pos, 0), 0);
  EXPECT_EQ(q.stat()[5], 0);
  EXPECT_EQ(q.head()[3], 7);
}

// An entering column that the primal iteration rejected loses its mark and
// leaves the rejected count; other rejected columns keep theirs.
TEST(SingularRepair, EnteringRejectedColumnIsReleased) {
  RepairProblem pb("LLRG");
  pb.set_head({0, 1, 3, 7});
  pb.primal_work(0, 10);
  SimplexWork *sw = pb.lp->simplex;
  sw->icol[4] = 33;  // range column of row 2
  sw->icol[2] = 33;
  pb.lp->primal->rejected_count = 2;
  const int32_t rows[4] = {1, 1, 0, 1}, pos[4] = {1, 1, 0, 1};
  ASSERT_EQ(factor_repair_singular(pb.env, pb.lp, rows, pos, 1), 0);
  EXPECT_EQ(pb.head()[3], 4);
  EXPECT_EQ(sw->icol[4], 0);
  EXPECT_EQ(sw->icol[2], 33);
  EXPECT_EQ(pb.lp->primal->rejected_count, 1);
}

// A row's own slack that enters for it keeps a rejection mark, and the
// rejected count with it.
TEST(SingularRepair, EnteringSlackKeepsItsRejectionMark) {
  RepairProblem pb("LLRG");
  pb.set_head({0, 1, 3, 7});
  pb.primal_work(0, 10);
  SimplexWork *sw = pb.lp->simplex;
  sw->icol[6] = 33;  // slack of row 1
  pb.lp->primal->rejected_count = 1;
  const int32_t rows[4] = {1, 0, 1, 1}, pos[4] = {1, 1, 0, 1};
  ASSERT_EQ(factor_repair_singular(pb.env, pb.lp, rows, pos, 1), 0);
  EXPECT_EQ(pb.head()[3], 6);
  EXPECT_EQ(pb.stat()[6], 1);
  EXPECT_EQ(sw->icol[6], 33);
  EXPECT_EQ(pb.lp->primal->rejected_count, 1);
}

// The dual simplex's position marks move with the kept columns; a position
// that takes a new column starts unmarked below the fixing threshold, even
// where the column there before was marked.
TEST(SingularRepair, DualPositionMarksFollowTheColumns) {
  RepairProblem pb("LLLG");
  pb.set_head({3, 0, 1, 2});  // column 3 (position 0) drops; row 3 has no pivot
  ASSERT_EQ(dualopt_init_work(pb.env, pb.lp), 0);
  pb.lp->simplex->repair_passes = 1;
  pb.lp->simplex->repair_count = 0;
  int32_t *marks = pb.lp->dual->row_marks;
  ASSERT_NE(marks, nullptr);
  const int32_t before[4] = {32, 0, 0, 32};  // column 3 and column 2 marked
  std::memcpy(marks, before, sizeof before);
  const int32_t rows[4] = {1, 1, 1, 0}, pos[4] = {0, 1, 1, 1};
  ASSERT_EQ(factor_repair_singular(pb.env, pb.lp, rows, pos, 0), 0);
  const int32_t head[4] = {0, 1, 2, 7}, want[4] = {0, 0, 32, 0};
  for (int p = 0; p < 4; ++p) {
    EXPECT_EQ(pb.head()[p], head[p]);
    EXPECT_EQ(marks[p], want[p]) << p;
  }
}

// Where the solution record keeps a basis position map, it equals a fresh
// one after a repair (artificial columns renumbered included) and after a
// header sort.
TEST(SingularRepair, PositionMapFollowsRepairAndSort) {
  auto fresh_equal = [](RepairProblem &pb) {
    const int32_t T = pb.lp->lpdata->icols_art;
    const int32_t *map = build_position_map(pb.lp);
    ASSERT_NE(map, nullptr);
    std::vector<int32_t> kept(map, map + T);
    build_free_basis_position_map(pb.env, pb.lp);
    ASSERT_EQ(build_basis_position_map(pb.env, pb.lp), 0);
    map = build_position_map(pb.lp);
    EXPECT_EQ(kept, std::vector<int32_t>(map, map + T));
  };
  RepairProblem pb("LLEG");  // row 2 has no slack: an artificial covers it
  LpData *d = pb.lp->lpdata;
  const int32_t a1 = simputil_add_artificial(pb.lp, 1);
  const int32_t a2 = simputil_add_artificial(pb.lp, 2);
  ASSERT_GE(a1, 0);
  ASSERT_GE(a2, 0);
  pb.set_head({6, 0, a2, 3});  // 6: slack of row 3; row 1 gets its slack 5
  ASSERT_EQ(build_basis_position_map(pb.env, pb.lp), 0);
  const int32_t rows[4] = {1, 0, 1, 1}, pos[4] = {1, 1, 1, 0};
  ASSERT_EQ(factor_repair_singular(pb.env, pb.lp, rows, pos, 0), 0);
  EXPECT_EQ(d->icols_art - d->icols, 1);  // a2 rebuilt at the first artificial index
  EXPECT_EQ(pb.head()[2], d->icols);
  EXPECT_EQ(pb.stat()[d->icols], 1);  // basic, not the new column's cleared status
  fresh_equal(pb);
  pb.lp->solution->lscalar[0] = 0;
  ASSERT_EQ(factor_sort_basis_header(pb.env, pb.lp, detmt_dummy_clock()), 0);
  for (int p = 1; p < 4; ++p) EXPECT_LT(pb.head()[p - 1], pb.head()[p]);
  fresh_equal(pb);
}

}  // namespace

namespace {

// The per-position flags of steepest-edge pricing with a reference
// framework move with their columns in a header sort.
TEST(SingularRepair, HeaderSortMovesSteepestEdgePositionFlags) {
  RepairProblem pb("LLLG");
  pb.set_head({6, 1, 4, 2});
  pb.primal_work(0, 10);
  pb.lp->primal->pricing_mode = 3;
  ASSERT_EQ(spsprice_setup(pb.env, pb.lp), 0);
  PrimalEdgePricing *se = pb.lp->primal->steepest_pricing;
  ASSERT_NE(se, nullptr);
  ASSERT_NE(se->ref, nullptr);
  int32_t *flags = se->ref + se->room;
  for (int p = 0; p < 4; ++p) flags[p] = 100 + pb.head()[p];
  ASSERT_EQ(factor_sort_basis_header(pb.env, pb.lp, detmt_dummy_clock()), 0);
  const int32_t want[4] = {1, 2, 4, 6};
  for (int p = 0; p < 4; ++p) {
    EXPECT_EQ(pb.head()[p], want[p]);
    EXPECT_EQ(flags[p], 100 + want[p]);
  }
}


// In a header sort the dual weights move with their columns, the update
// vector is void (zero, marked so) and the rejected positions follow.
TEST(SingularRepair, HeaderSortMovesDualWeightsAndRejectedPositions) {
  RepairProblem pb("LLLG");
  pb.set_head({6, 1, 4, 2});
  ASSERT_EQ(dualopt_init_work(pb.env, pb.lp), 0);
  DualSimplexWork *w = pb.lp->dual;
  w->pricing = 2;
  ASSERT_EQ(sdsprice_setup(pb.env, pb.lp), 0);
  DualWeightedPricing *wp = w->weighted;
  ASSERT_NE(wp, nullptr);
  ASSERT_NE(wp->tau, nullptr);
  ASSERT_NE(w->rejected_list, nullptr);
  for (int p = 0; p < 4; ++p) {
    wp->norm[p] = 1.0 + pb.head()[p];
    wp->tau[p] = 0.5;
  }
  wp->tau_zero = 0;
  w->rejected_list[0] = 0;  // column 6
  w->rejected_list[1] = 2;  // column 4
  w->rejected_len = 2;
  ASSERT_EQ(factor_sort_basis_header(pb.env, pb.lp, detmt_dummy_clock()), 0);
  const int32_t want[4] = {1, 2, 4, 6};
  for (int p = 0; p < 4; ++p) {
    EXPECT_EQ(pb.head()[p], want[p]);
    EXPECT_EQ(wp->norm[p], 1.0 + want[p]) << p;
    EXPECT_EQ(wp->tau[p], 0.0) << p;
  }
  EXPECT_EQ(wp->tau_zero, 1);
  EXPECT_EQ(w->rejected_list[0], 3);
  EXPECT_EQ(w->rejected_list[1], 2);
}
}  // namespace
