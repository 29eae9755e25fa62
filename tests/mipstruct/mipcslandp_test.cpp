// Lift-and-project separator: support selection and bounds, the use of
// support LP results, the switching-off rule of the state record, and the
// validity of its cuts on generated binary problems.
#include "zelvo/mipstruct/mipcslandp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "bruteforce.h"
#include "relaxcut_fixture.h"
#include "zelvo.h"
#include "zelvo/env/env.h"
#include "zelvo/mip/mipclone.h"
#include "zelvo/mip/mipcutlist.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipqload.h"
#include "zelvo/mip/mipcpool.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/model/load.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/mipext/mipqload.h"
#include "zelvo/mipext/mipsocp.h"
#include "zelvo/mipstruct/mipcck.h"

namespace {

class LandpSeparator : public RelaxCutTest {
 protected:
  void reset() override {
    // The context goes first, then the state, then the problem.
    mipcck_context_free(in(), &ctx);
    mipcslandp_state_free(in(), &state);
    RelaxCutTest::reset();
  }

  // Solves the relaxation of mip, loads a context over its rows and makes
  // a separator state with the given call limit.
  bool prepare(const bruteforce::Mip &mip, int64_t call_limit = 10) {
    if (!prepare_relaxation(mip, "l")) return false;
    EXPECT_EQ(mipcslandp_state_new(in(), &state, call_limit), 0);
    return true;
  }

  int run(int root, int32_t *cuts, const std::vector<int32_t> *handover = nullptr) {
    int64_t nz = 0;
    return mipcslandp_separate_lp(in(), lp, lp, nullptr, nullptr, ctx, 100, 100000, list, root, cuts, &nz, state,
                                  handover != nullptr ? handover->data() : nullptr,
                                  handover != nullptr ? int32_t(handover->size()) : 0);
  }

  LandpState *state = nullptr;
};

// Random binary problems: a few knapsack and covering rows, at most 12
// columns.
bruteforce::Mip random_binary(std::mt19937 &rng) { return relaxgen::random_binary(rng, {5, 12, 2, 5, 5, 0.45, 3}); }

// max x0 + 1.1 x1 over 2 x0 + 2 x1 <= 3 (binaries).
bruteforce::Mip two_binaries() {
  bruteforce::Mip m;
  m.objsen = -1;
  m.obj = {1, 1.1};
  m.lb = {0, 0};
  m.ub = {1, 1};
  m.ctype = "BB";
  m.rows.push_back({'L', 3, 0, {0, 1}, {2, 2}});
  return m;
}

TEST_F(LandpSeparator, CutsHoldOnGeneratedBinaryProblems) {
  std::mt19937 rng(20261229);
  int32_t total = 0;
  for (int k = 0; k < 60; ++k) {
    const bruteforce::Mip m = random_binary(rng);
    if (m.rows.empty() || !bruteforce::solve(m).feasible) continue;
    for (int root : {0, 1}) {
      reset();
      if (!prepare(m)) continue;
      int32_t cuts = 0;
      ASSERT_EQ(run(root, &cuts), 0);
      total += int32_t(list->count);
      expect_cuts_hold(m, root ? "root" : "node");
    }
  }
  // The family finds cuts on these problems.
  EXPECT_GT(total, 10);
}

// max x0 + x1 over 2 x0 + 2 x1 <= 3 (binaries): (1, 0.5) is cut off by
// x0 + x1 <= 1.
TEST_F(LandpSeparator, CutsOffTheFractionalVertex) {
  const bruteforce::Mip m = two_binaries();
  ASSERT_TRUE(prepare(m));
  int32_t cuts = 0;
  ASSERT_EQ(run(0, &cuts), 0);
  ASSERT_GT(cuts, 0);
  CutRecord *c = nullptr;
  ASSERT_EQ(mipcpool_getcut(list, 0, &c), 0);
  double act = 0;
  for (int32_t k = 0; k < c->nnz; ++k) act += c->values[k] * x[size_t(c->indices[k])];
  EXPECT_GT(act, c->rhs + 1e-6);
  expect_cuts_hold(m, "vertex");

  // A support LP cut short by a tiny tick limit is no failure; what it
  // gives still yields only valid cuts.
  reset();
  ASSERT_TRUE(prepare(m));
  state->calls = 1;
  state->tick_limit = 1e-9;
  ASSERT_EQ(run(0, &cuts), 0);
  expect_cuts_hold(m, "tick limit");
}

// A problem whose quadratic objective presolve turned into product columns
// gets no lift-and-project cuts; the call still counts.
TEST_F(LandpSeparator, ProductColumnsGiveNoCuts) {
  const bruteforce::Mip m = two_binaries();
  ASSERT_TRUE(prepare(m));
  ASSERT_EQ(mipqload_new(in(), lp), 0);
  lp->linearisation->ncols = 2;
  lp->linearisation->qbeg = static_cast<int64_t *>(zlvsys_calloc(in()->allocator, 3, sizeof(int64_t)));
  ASSERT_TRUE(mipqload_has_data(lp));
  int32_t cuts = -1;
  ASSERT_EQ(run(0, &cuts), 0);
  EXPECT_EQ(cuts, 0);
  EXPECT_EQ(list->count, 0);
  EXPECT_EQ(state->calls, 1);
}

TEST_F(LandpSeparator, StateSwitchesOffWhenItStopsPaying) {
  const bruteforce::Mip m = two_binaries();
  // A call limit of 0 lets the first call run, then disables.
  ASSERT_TRUE(prepare(m, 0));
  int32_t cuts = 0;
  ASSERT_EQ(run(0, &cuts), 0);
  EXPECT_GT(cuts, 0);
  EXPECT_EQ(state->disabled, 1);
  ASSERT_EQ(run(0, &cuts), 0);
  EXPECT_EQ(cuts, 0);
  EXPECT_EQ(state->calls, 2);

  // A hand-over list whose columns are 0.05 from an integer processes
  // nothing and keeps the separator on; so does an empty list.
  reset();
  bruteforce::Mip near = m;
  near.rows[0].rhs = 2.1;  // x1 = 0.05 at the optimum
  near.obj = {1.1, 1};
  ASSERT_TRUE(prepare(near, 5));
  ASSERT_NEAR(x[1], 0.05, 1e-9);
  const std::vector<int32_t> hand = {1};
  ASSERT_EQ(run(1, &cuts, &hand), 0);
  EXPECT_EQ(cuts, 0);
  EXPECT_EQ(state->disabled, 0);
  const std::vector<int32_t> none;
  ASSERT_EQ(mipcslandp_separate_lp(in(), lp, lp, nullptr, nullptr, ctx, 100, 100000, list, 1, &cuts, nullptr, state,
                                   none.data(), 0),
            0);
  EXPECT_EQ(state->calls, 2);
  EXPECT_EQ(state->disabled, 0);
}

// The support LP's tick limit follows the root LP's work, not the LP work
// the search has done since.
TEST_F(LandpSeparator, TickLimitFollowsTheRootLpWork) {
  ASSERT_TRUE(prepare(two_binaries()));
  MipSearchState search{};
  search.timing.root_lp_ticks = 500000000;
  search.stats.lp_ticks = 90000000000;
  const std::vector<int32_t> hand = {1};  // integral: built, nothing solved
  int32_t cuts = 0;
  int64_t nz = 0;
  ASSERT_EQ(mipcslandp_separate_lp(in(), lp, lp, &search, nullptr, ctx, 100, 100000, list, 0, &cuts, &nz, state,
                                   hand.data(), 1),
            0);
  EXPECT_EQ(state->tick_limit, detmt_count_to_ticks(500000000 / 50 + 5000000));
}

// x = (0.5, 1): x1 is held at its upper bound; x0 + x1 <= 3 keeps at most
// 1 <= 3 - 1 over x0 and leaves the support, 2 x0 + 2 x1 <= 3 stays with
// the rhs 3 - 2 x1.
TEST_F(LandpSeparator, SupportSelectionDropsRowsThatCannotBeViolated) {
  bruteforce::Mip m = two_binaries();
  m.rows.insert(m.rows.begin(), {'L', 3, 0, {0, 1}, {1, 1}});
  ASSERT_TRUE(prepare(m));
  ASSERT_NEAR(x[0], 0.5, 1e-9);
  ASSERT_NEAR(x[1], 1.0, 1e-9);
  const size_t n = size_t(ctx->n);
  std::vector<int32_t> csel(2), side(n), status(n), rsel(2);
  std::vector<char> kind(2);
  std::vector<double> held(2), rhs(2), slack(2);
  int32_t ncs = -1, nrs = -1;
  mipcslandp_select_support(ctx, 2, 1e-6, 0, csel.data(), kind.data(), side.data(), held.data(), status.data(),
                            rsel.data(), rhs.data(), slack.data(), &ncs, &nrs, nullptr);
  EXPECT_EQ(ncs, 1);
  EXPECT_EQ(nrs, 1);
  EXPECT_EQ(csel, (std::vector<int32_t>{0, -2}));
  EXPECT_EQ(kind[0], 'B');
  EXPECT_EQ(side[1], 2);
  EXPECT_EQ(status[1], 2);
  EXPECT_EQ(held[1], 1.0);
  EXPECT_EQ(rsel, (std::vector<int32_t>{-1, 0}));
  EXPECT_EQ(status[2], 1);
  EXPECT_DOUBLE_EQ(rhs[0], 2.0);
  EXPECT_DOUBLE_EQ(rhs[1], 1.0);
}

// 3 x0 + y over 2 x0 + y <= 7.5 (x0 integer, y continuous), stated as a
// minimisation and as its negated-objective maximisation twin: the LP puts
// x0 at 3.75 (objective 11.25); its up branch is infeasible and its down
// branch costs 0.75, more than the gap 0.65 to an incumbent of 10.6. At the
// root both senses take the same gap, so both bounds are fixed (two
// fixings counted as cuts) and no candidate is left.
TEST_F(LandpSeparator, RootTakesTheCutoffGapInEitherSense) {
  for (int objsen : {1, -1}) {
    SCOPED_TRACE(objsen);
    reset();
    bruteforce::Mip m;
    m.objsen = objsen;
    m.obj = {-3.0 * objsen, -1.0 * objsen};
    m.lb = {0, 0};
    m.ub = {10, 10};
    m.ctype = "IC";
    m.rows.push_back({'L', 7.5, 0, {0, 1}, {2, 1}});
    ASSERT_TRUE(prepare(m));
    ASSERT_NEAR(x[0], 3.75, 1e-9);
    MipIncumbentStore *store = nullptr;
    ASSERT_EQ(mipincum_store_setup(&store, in(), lp), 0);
    mipincum_set_initial_cutoff(in(), store, -10.6);  // minimisation form
    MipSearchState search{};
    search.incumbent = store;
    int32_t cuts = 0;
    int64_t nz = 0;
    EXPECT_EQ(mipcslandp_separate_lp(in(), lp, lp, &search, nullptr, ctx, 100, 100000, list, 1, &cuts, &nz, state,
                                     nullptr, 0),
              0);
    EXPECT_EQ(cuts, 2);
    EXPECT_EQ(ctx->lb[0], 4.0);
    EXPECT_EQ(ctx->ub[0], 3.0);
    EXPECT_EQ(list->count, 0);
    mipincum_store_free(in(), &store);
  }
}

// The conic variant's core on linear fixtures (its entry needs a
// quadratically constrained problem): its cuts hold, a fraction of 0.05 is
// processed, two unproductive calls switch it off and an exceeded work
// limit stops it in the middle of a call.
TEST_F(LandpSeparator, ConicVariantByHand) {
  auto conic = [&](int32_t *cuts, const std::vector<int32_t> *hand) {
    int64_t nz = 0;
    return mipcslandp_separate_conic(in(), lp, nullptr, nullptr, lp, ctx, 100, 100000, list, cuts, &nz, state,
                                     hand != nullptr ? hand->data() : nullptr,
                                     hand != nullptr ? int32_t(hand->size()) : 0);
  };
  std::mt19937 rng(77);
  int32_t total = 0;
  for (int k = 0; k < 30; ++k) {
    const bruteforce::Mip m = random_binary(rng);
    if (m.rows.empty() || !bruteforce::solve(m).feasible) continue;
    reset();
    if (!prepare(m)) continue;
    int32_t cuts = 0;
    ASSERT_EQ(conic(&cuts, nullptr), 0);
    total += int32_t(list->count);
    expect_cuts_hold(m, "conic");
    // The working members are released after every call.
    EXPECT_EQ(state->side_list[0], nullptr);
    EXPECT_EQ(state->row, nullptr);
  }
  EXPECT_GT(total, 0);

  bruteforce::Mip near;
  near.objsen = -1;
  near.obj = {1.1, 1};
  near.lb = {0, 0};
  near.ub = {1, 1};
  near.ctype = "BB";
  near.rows.push_back({'L', 2.1, 0, {0, 1}, {2, 2}});
  reset();
  ASSERT_TRUE(prepare(near, 10));
  const std::vector<int32_t> hand = {1};
  int32_t cuts = 0;
  ASSERT_EQ(conic(&cuts, &hand), 0);
  // Processed without an appended row or cone cut: one unproductive call.
  EXPECT_EQ(state->unproductive, 1);
  EXPECT_EQ(state->disabled, 0);
  ASSERT_EQ(conic(&cuts, &hand), 0);
  EXPECT_EQ(state->disabled, 1);

  reset();
  ASSERT_TRUE(prepare(near, 10));
  state->calls = 1;  // the limits of the first call are kept
  state->work_limit = 1;
  state->work_used = 2;
  ASSERT_EQ(conic(&cuts, &hand), 0);
  EXPECT_EQ(cuts, 0);
  EXPECT_EQ(state->disabled, 1);
}

// min h over integers y0, y1 in [0, 3] with y0 + y1 >= 2.5 and the cone
// ||(y0, y1)|| <= h, of which the node LP holds only h >= y0 and h >= y1.
// The point (1.25, 1.5, 1.8) satisfies those rows with slack and lies in
// the hull of both splits over them, but outside the cone. Optimum
// sqrt(5) at (1, 2) and (2, 1).
class LandpConic : public LandpSeparator {
 protected:
  void reset() override {
    LandpSeparator::reset();
    if (qmip != nullptr) ZLVfreeprob(env, &qmip);
  }
  static bruteforce::Mip linear_part() {
    bruteforce::Mip m;
    m.obj = {0, 0, 1};
    m.lb = {0, 0, 0};
    m.ub = {3, 3, 20};
    m.ctype = "IIC";
    m.rows.push_back({'G', 2.5, 0, {0, 1}, {1, 1}});
    m.rows.push_back({'L', 0, 0, {0, 2}, {1, -1}});
    m.rows.push_back({'L', 0, 0, {1, 2}, {1, -1}});
    return m;
  }
  // The problem with its quadratic row over the node LP's columns and rows.
  void make_qmip(const bruteforce::Mip &m, int nq, const int *qi, const double *qv, double rhs) {
    int s = 0;
    qmip = ZLVcreateprob(env, &s, "cone");
    ASSERT_NE(qmip, nullptr);
    ASSERT_EQ(bruteforce::load(env, qmip, m), 0);
    ASSERT_EQ(ZLVaddqconstr(env, qmip, 0, nq, rhs, 'L', nullptr, nullptr, qi, qi, qv, "q"), 0);
  }
  // The conic core on a root context at the point p for the candidates.
  int32_t run_conic(const bruteforce::Mip &m, const std::vector<double> &p, const std::vector<int32_t> &hand,
                    int all_rows, MipSearchState *search = nullptr) {
    zlvsys_free_raw(in(), &ctx->x);  // the point replaces the LP's
    EXPECT_EQ(mipcck_load_points(in(), ctx, nullptr, p.data()), 0);
    x = p;
    ctx->all_rows_flag = all_rows;
    int32_t cuts = 0;
    int64_t nz = 0;
    EXPECT_EQ(mipcslandp_separate_conic(in(), lp, search, nullptr, qmip, ctx, 100, 100000, list, &cuts, &nz, state,
                                        hand.data(), int32_t(hand.size())),
              0);
    EXPECT_EQ(ctx->nrows, int32_t(m.rows.size()));  // the tangent rows leave with the call
    return cuts;
  }
  void cone_setup() {
    reset();
    const bruteforce::Mip m = linear_part();
    ASSERT_TRUE(prepare(m, 10));
    const int qi[3] = {0, 1, 2};
    const double qv[3] = {1, 1, -1};
    make_qmip(m, 3, qi, qv, 0.0);
  }
  // Every cut holds at every point of the cone problem (integral y with
  // y0 + y1 >= 3, h from ||y|| to its bound); returns the largest
  // violation at the point p.
  double cone_cuts_hold(const char *what, const std::vector<double> &p) {
    double worst = 0;
    for (int32_t pos = 0; pos < list->count; ++pos) {
      CutRecord *c = nullptr;
      EXPECT_EQ(mipcpool_getcut(list, pos, &c), 0);
      const double sg = c->sense == 'G' ? -1.0 : 1.0;
      auto excess = [&](const double *q) {
        double act = 0;
        for (int32_t k = 0; k < c->nnz; ++k) act += c->values[k] * q[c->indices[k]];
        return sg * (act - c->rhs);
      };
      for (int32_t k = 0; k < c->nnz; ++k) EXPECT_LT(c->indices[k], 3);
      for (int a = 0; a <= 3; ++a)
        for (int b = 3 - a; b <= 3; ++b)
          for (double h : {std::sqrt(double(a * a + b * b)), 20.0}) {
            const double q[3] = {double(a), double(b), h};
            EXPECT_LE(excess(q), 1e-6) << what << " cut " << pos << " type " << c->type << " at " << a << "," << b
                                       << "," << h;
          }
      worst = std::max(worst, excess(p.data()));
    }
    return worst;
  }
  // The list holds one cone cut, valid on the cone problem, that cuts off p
  // by more than 0.1.
  void expect_one_cone_cut(const std::vector<double> &p) {
    ASSERT_EQ(list->count, 1);
    CutRecord *c = nullptr;
    ASSERT_EQ(mipcpool_getcut(list, 0, &c), 0);
    EXPECT_EQ(c->type, 28);
    EXPECT_GT(cone_cuts_hold("cone cut", p), 0.1);
  }
  ZLVLP *qmip = nullptr;
};

// At the root the support LP takes the cones' tangents at both sides'
// points: over the node LP's rows alone the point is in the hull of both
// splits; the tangents it violates enter with a term in the split column
// that keeps them at the node point, so the support LP keeps a solution
// and its duals. The membership row built on them is of no use, and the
// tangent it leant on that cuts off the point by more than 0.1 comes as a
// cone cut: the call is productive. (Without the term the support LP had
// no solution and the call gave nothing.) Points separable over the node
// LP's rows give cuts, and whatever is found holds. The same through the
// search state's cone record.
TEST_F(LandpConic, RefinementByTheConesSeparatesThePoint) {
  const std::vector<double> p = {1.25, 1.5, 1.8};
  const std::vector<int32_t> hand = {0, 1};
  cone_setup();
  EXPECT_EQ(run_conic(linear_part(), p, hand, 0), 0);
  EXPECT_EQ(list->count, 0);

  cone_setup();
  EXPECT_EQ(run_conic(linear_part(), p, hand, 1), 1);
  expect_one_cone_cut(p);
  EXPECT_EQ(state->unproductive, 0);
  EXPECT_EQ(state->disabled, 0);
  // Other points of the node LP off the cone, some of them separable over
  // its rows alone: whatever is found holds.
  const std::vector<double> others[] = {
      {0.7, 2.3, 2.3}, {2.4, 0.6, 2.4}, {1.5, 1.5, 1.6}, {1.2, 1.3, 1.3}, {0.5, 2.5, 2.5}};
  int32_t total = 0;
  for (const std::vector<double> &q : others) {
    cone_setup();
    run_conic(linear_part(), q, hand, 1);
    cone_cuts_hold("other point", q);
    total += list->count;
  }
  EXPECT_GT(total, 0);

  cone_setup();
  ASSERT_EQ(mip_resetmipdata(in(), qmip), 0);
  ASSERT_EQ(mipsoln_setupsearch(in(), qmip, 0, 0, nullptr), 0);
  MipConeRecord *rec = nullptr;
  ASSERT_EQ(mipsocp_build_record(in(), qmip, &rec), 0);
  ASSERT_EQ(mipsocp_numcones(rec), 1);
  MipSearchState *search = qmip->mipdata->search;
  mipsoln_set_conerec(in(), search, rec);
  EXPECT_EQ(run_conic(linear_part(), p, hand, 1, search), 1);
  expect_one_cone_cut(p);
  EXPECT_EQ(state->unproductive, 0);
}

// A cut on x_j alone that excludes a side of the split tightens x_j's
// bound and the candidate gives no cut: y0^2 <= 2.25 leaves y0 no room at 2.
TEST_F(LandpConic, CutOnTheCandidateAloneTightensItsBound) {
  bruteforce::Mip m;
  m.obj = {-1, -1};
  m.lb = {0, 0};
  m.ub = {3, 3};
  m.ctype = "IC";
  m.rows.push_back({'L', 4, 0, {0, 1}, {1, 1}});
  reset();
  ASSERT_TRUE(prepare(m, 10));
  const int qi[1] = {0};
  const double qv[1] = {1};
  make_qmip(m, 1, qi, qv, 2.25);
  EXPECT_EQ(run_conic(m, {1.6, 1.0}, {0}, 1), 0);
  EXPECT_EQ(list->count, 0);
  EXPECT_EQ(ctx->ub[0], 1.0);
}

// The entry through the separation round's call: the cone problem at the
// root point above gets its cone cut; once presolve has replaced part of a
// quadratic objective by product columns (a record with data on the
// problem) the variant does nothing, not even count the call.
TEST_F(LandpConic, EntryLeavesProblemsWithProductColumns) {
  const std::vector<double> p = {1.25, 1.5, 1.8};
  const std::vector<int32_t> hand = {0, 1};
  for (bool products : {false, true}) {
    SCOPED_TRACE(products ? "with product columns" : "plain");
    cone_setup();
    zlvsys_free_raw(in(), &ctx->x);
    ASSERT_EQ(mipcck_load_points(in(), ctx, nullptr, p.data()), 0);
    x = p;
    ctx->all_rows_flag = 1;
    if (products) {
      ASSERT_EQ(mipqload_new(in(), qmip), 0);
      qmip->linearisation->ncols = 3;
      qmip->linearisation->qbeg = static_cast<int64_t *>(zlvsys_calloc(in()->allocator, 4, sizeof(int64_t)));
      ASSERT_TRUE(mipqload_has_data(qmip));
    }
    CutPool *pool = nullptr;
    ASSERT_EQ(mipcpool_newpool(in(), 4, 0, &pool), 0);
    int32_t cuts = -1;
    int64_t nz = -1;
    EXPECT_EQ(mipcslandp_separate(in(), qmip, lp, nullptr, nullptr, ctx, 100, 100000, pool, 0, 1, &cuts, &nz, state,
                                  hand.data(), int32_t(hand.size())),
              0);
    EXPECT_EQ(cuts, products ? 0 : 1);
    EXPECT_EQ(mipcpool_liverows(mipcpool_cutlist(pool, 0)), products ? 0 : 1);
    EXPECT_EQ(state->calls, products ? 0 : 1);
    mipcpool_freepool(in(), &pool);
  }
}

// The cone problem above solved by the search with the quadratic row
// relaxed by cuts: the same optimum with lift-and-project off, at 2 and
// at 3 (its conic variant at the root). The root's cut-row budget is the
// capacity (four rows per linear row) less the node LP's rows other than
// its cone cuts, which stand for the quadratic row: the set-up's cone
// tangents alone would fill the capacity of the one-row model and keep the
// separator from being called; it runs with one linear row and with two
// more (slack at the optimum).
TEST(LandpConicSearch, ConeProblemOptimumAtEverySetting) {
  int st = 0;
  ZLVENVptr e = ZLVopenZELVO(&st);
  ASSERT_EQ(st, 0);
  ZLVsetintparam(e, ZLVPARAM_ScreenOutput, 0);
  ASSERT_EQ(ZLVsetintparam(e, ZLV_PARAM_MIQCPSTRAT, 2), 0);
  for (int extra_rows : {0, 2}) {
    for (int setting : {-1, 2, 3}) {
      SCOPED_TRACE(testing::Message() << "rows " << 1 + extra_rows << " setting " << setting);
      ZLVLPptr q = ZLVcreateprob(e, &st, "cone");
      const double obj[3] = {0, 0, 1}, lb[3] = {0, 0, 0}, ub[3] = {3, 3, 20};
      ASSERT_EQ(ZLVnewcols(e, q, 3, obj, lb, ub, "IIC", nullptr), 0);
      const double rhs[3] = {2.5, 6, 7}, val[6] = {1, 1, 1, 1, 1, 1.1};
      const int ind[6] = {0, 1, 0, 1, 0, 1};
      const ZLVNNZ beg[3] = {0, 2, 4};
      const char sense[3] = {'G', 'L', 'L'};
      ASSERT_EQ(ZLVaddrows(e, q, 0, 1 + extra_rows, 2 * (1 + extra_rows), rhs, sense, beg, ind, val, nullptr,
                           nullptr),
                0);
      const int qi[3] = {0, 1, 2};
      const double qv[3] = {1, 1, -1};
      ASSERT_EQ(ZLVaddqconstr(e, q, 0, 3, 0.0, 'L', nullptr, nullptr, qi, qi, qv, "cone"), 0);
      ASSERT_EQ(ZLVsetintparam(e, ZLV_PARAM_LANDPCUTS, setting), 0);
      mipcslandp_reset_counters();
      ASSERT_EQ(ZLVmipopt(e, q), 0);
      LandpCounters calls{};
      mipcslandp_counters(&calls);
      EXPECT_EQ(ZLVgetstat(e, q), 101);
      double z = 0;
      ASSERT_EQ(ZLVgetobjval(e, q, &z), 0);
      EXPECT_NEAR(z, std::sqrt(5.0), 1e-5);
      if (setting < 0)
        EXPECT_EQ(calls.calls, 0);
      else
        EXPECT_GT(calls.calls, 0);
      ZLVfreeprob(e, &q);
    }
  }
  ZLVcloseZELVO(&e);
}

TEST(LandpSupport, ColumnSelectionAndSupportBounds) {
  const double t = 1e-6;
  struct Sel {
    double lb, ub, x;
    int32_t sel;
    char kind;
    int32_t side;
    double held;
  } sels[] = {
      {0, 1, 0.5, 0, 'B', 1, 0},      {0, 1, 0, -1, 'F', 0, 0},       {0, 1, 1, -2, 'F', 2, 1},
      {2, 2, 2, -1, 'F', 1, 2},       {0, 1e20, 3, 0, 'L', 1, 0},     {-1e20, 4, 4, -2, 'F', 2, 4},
      {-1e20, 1e20, 7, 0, 'F', 1, 0}, {0, 1, -0.5, -1, 'F', 0, -0.5}, {-1e20, 4, 1, 0, 'U', 1, 0},
  };
  for (const Sel &c : sels) {
    char kind = '?';
    int32_t side = -9;
    double held = -9;
    EXPECT_EQ(mipcslandp_select_column(c.lb, c.ub, c.x, t, &kind, &side, &held), c.sel) << c.lb << " " << c.x;
    EXPECT_EQ(kind, c.kind) << c.lb << " " << c.x;
    if (c.sel != 0) {
      EXPECT_EQ(side, c.side) << c.lb << " " << c.x;
      EXPECT_EQ(held, c.held) << c.lb << " " << c.x;
    }
  }
  // y = f z (z on the up side) and x - y = (1 - f) w (w on the down side)
  // with both in the column's bounds.
  struct Bd {
    char kind;
    double lb, ub, x, f, lo, hi;
    bool lo_up, hi_up;
  } bds[] = {
      {'B', 0, 10, 3, 0.5, 0, 3, false, false},   // down side binds both
      {'B', 0, 4, 3.5, 0.5, 1.5, 2, true, true},  // up side binds both
      {'L', 1, 0, 3, 0.25, 0.25, 2.25, false, false},
      {'U', 0, 5, 2, 0.5, -0.5, 2.5, true, true},
  };
  for (const Bd &c : bds) {
    double lo = 0, hi = 0;
    bool lu = false, hu = false;
    mipcslandp_support_bounds(c.kind, c.lb, c.ub, c.x, c.f, t, &lo, &hi, &lu, &hu);
    EXPECT_DOUBLE_EQ(lo, c.lo) << c.kind << " " << c.x;
    EXPECT_DOUBLE_EQ(hi, c.hi) << c.kind << " " << c.x;
    EXPECT_EQ(lu, c.lo_up) << c.kind << " " << c.x;
    EXPECT_EQ(hu, c.hi_up) << c.kind << " " << c.x;
  }
  // A support LP stopped by its tick limit with a feasible point is used.
  EXPECT_TRUE(mipcslandp_result_usable(1, false));
  EXPECT_TRUE(mipcslandp_result_usable(5, false));
  EXPECT_TRUE(mipcslandp_result_usable(25, true));
  EXPECT_FALSE(mipcslandp_result_usable(25, false));
  EXPECT_FALSE(mipcslandp_result_usable(3, true));
}

}  // namespace
