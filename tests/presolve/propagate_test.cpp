// Bound propagation: the basic presolve's results on small models in both
// arithmetic modes, the engine's bound rounding and round limit, the SOS
// propagators, and the directed-rounding kernels against exact values.
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <string>
#include <vector>

#include "presolve_fixture.h"
#include "support/failalloc.h"
#include "zelvo/mipext/mipivar.h"
#include "zelvo/presolve/propagate.h"
#include "zelvo/presolve/zlvproprnd.h"
#include "zelvo/runtime/detmt.h"

using namespace presolve_test;

namespace {

struct BasicCase {
  const char *what;
  Model model;
  int status;
  std::vector<double> lb, ub;
  std::vector<int> flags;
};

class BasicPresolve : public EnvFixture, public ::testing::WithParamInterface<int> {};

// Expected bounds hold to 1e-9 (factor mode moves them by a relative
// 3e-14 outward); a derived bound is never tighter than the exact one.
TEST_P(BasicPresolve, ModelsOfTheBasicPresolve) {
  zlvparams_set_int(inner(), 1155, GetParam());
  const std::vector<BasicCase> cases = {
      {"x + y <= 4", {{0, 3}, {10, 10}, {}, {{1, 1}}, "L", {4}, {}, ""}, 0, {0, 3}, {1, 4}, {0}},
      {"x + y <= 30 redundant", {{0, 0}, {10, 10}, {}, {{1, 1}}, "L", {30}, {}, ""}, 0, {0, 0},
       {10, 10}, {1}},
      {"binary x >= 0.4", {{0}, {1}, {}, {{1}}, "G", {0.4}, {}, "B"}, 0, {1}, {1}, {1}},
      {"x0+x1+x2 <= 4", {{0, 0, 0}, {10, 10, 10}, {}, {{1, 1, 1}}, "L", {4}, {}, ""}, 0,
       {0, 0, 0}, {4, 4, 4}, {0}},
      {"x0 - x1 <= 4", {{0, 0}, {10, 3}, {}, {{1, -1}}, "L", {4}, {}, ""}, 0, {0, 0}, {7, 3}, {0}},
      {"x0 + x1 >= 15", {{0, 0}, {10, 10}, {}, {{1, 1}}, "G", {15}, {}, ""}, 0, {5, 5}, {10, 10},
       {0}},
      {"one infinite contribution", {{-INF, 0}, {10, 10}, {}, {{1, 1}}, "L", {4}, {}, ""}, 0,
       {-INF, 0}, {4, 10}, {0}},
      {"x0 - 2x1 >= 8", {{0, -INF}, {10, 2}, {}, {{1, -2}}, "G", {8}, {}, ""}, 0, {0, -INF},
       {10, 1}, {0}},
      {"ranged row", {{0, 0}, {10, 10}, {}, {{1, 1}}, "R", {2}, {3}, ""}, 0, {0, 0}, {5, 5}, {0}},
      {"no rows, binary clamped", {{-1, 0}, {5, 7}, {}, {}, "", {}, {}, "BC"}, 0, {0, 0}, {1, 7},
       {}},
  };
  for (const BasicCase &c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(load(env, lp, c.model), 0);
    const size_t n = c.model.lb.size();
    std::vector<double> lb(n, -7), ub(n, -7);
    std::vector<int> flags(c.model.rows.size() + 1, -7);
    EXPECT_EQ(ZLVbasicpresolve(env, lp, lb.data(), ub.data(), flags.data()), c.status);
    for (size_t j = 0; j < n; ++j) {
      EXPECT_NEAR(lb[j], c.lb[j], 1e-9 * (1 + std::fabs(c.lb[j]))) << j;
      EXPECT_NEAR(ub[j], c.ub[j], 1e-9 * (1 + std::fabs(c.ub[j]))) << j;
      if (c.model.ctype.empty()) {  // never tighter than the exact bound
        EXPECT_LE(lb[j], c.lb[j]) << j;
        EXPECT_GE(ub[j], c.ub[j]) << j;
      }
    }
    for (size_t i = 0; i < c.flags.size(); ++i) EXPECT_EQ(flags[i], c.flags[i]) << i;
  }
}

TEST_P(BasicPresolve, InfeasibleRowsWriteTheCrossingPair) {
  zlvparams_set_int(inner(), 1155, GetParam());
  ASSERT_EQ(load(env, lp, {{0}, {10}, {}, {{1}, {1}}, "GL", {3, 1}, {}, ""}), 0);
  double lb = 0, ub = 0;
  int flags[2] = {-1, -1};
  EXPECT_EQ(ZLVbasicpresolve(env, lp, &lb, &ub, flags), 1117);
  EXPECT_NEAR(lb, 3, 1e-9);
  EXPECT_NEAR(ub, 1, 1e-9);
  // A binary pushed above 1 reports the huge crossing as 2.1e9.
  ASSERT_EQ(load(env, lp, {{0}, {1}, {}, {{1}}, "G", {1.2}, {}, "B"}), 0);
  EXPECT_EQ(ZLVbasicpresolve(env, lp, &lb, &ub, nullptr), 1117);
  EXPECT_EQ(lb, 2.1e9);
  EXPECT_EQ(ub, 2099999999.0 - 1e-6);  // still crossing, by more than the tolerance
  EXPECT_EQ(presolve_basicpresolve(inner(), lp, nullptr, nullptr, nullptr, &ub, nullptr), 1117);
}

INSTANTIATE_TEST_SUITE_P(Modes, BasicPresolve, ::testing::Values(1, 0),
                         [](const auto &info) { return info.param ? "Directed" : "Factor"; });

class Engine : public EnvFixture {};

TEST_F(Engine, StartingBoundsAreIntersectedAndKept) {
  ASSERT_EQ(load(env, lp, {{0, 0}, {10, 10}, {}, {{1, 1}}, "L", {12}, {}, ""}), 0);
  const double slb[] = {1, 2}, sub[] = {8, 20};
  double lb[2], ub[2];
  // In-place starting arrays are allowed.
  double io_lb[] = {1, 2}, io_ub[] = {8, 20};
  ASSERT_EQ(presolve_basicpresolve(inner(), lp, slb, sub, lb, ub, nullptr), 0);
  EXPECT_EQ(lb[0], 1);
  EXPECT_EQ(lb[1], 2);
  EXPECT_EQ(ub[0], 8);
  EXPECT_EQ(ub[1], 10);
  ASSERT_EQ(presolve_basicpresolve(inner(), lp, io_lb, io_ub, io_lb, io_ub, nullptr), 0);
  EXPECT_EQ(io_ub[1], 10);
}

// Rows added but not yet brought into the data count and propagate.
TEST_F(Engine, PendingRowsAreLoaded) {
  ASSERT_EQ(load(env, lp, {{0, 0}, {10, 10}, {}, {{1, 1}}, "L", {30}, {}, ""}), 0);
  const ZLVNNZ beg[] = {0};
  const int ind[] = {0, 1};
  const double val[] = {1, 1}, rhs[] = {4};
  ASSERT_EQ(ZLVaddrows(env, lp, 0, 1, 2, rhs, "L", beg, ind, val, nullptr, nullptr), 0);
  ASSERT_EQ(lp->lpdata->rows, 1);  // the new row is still pending
  double lb[2], ub[2];
  int flags[3] = {-7, -7, -7};
  ASSERT_EQ(presolve_basicpresolve(inner(), lp, nullptr, nullptr, lb, ub, flags), 0);
  EXPECT_EQ(ub[0], 4);
  EXPECT_EQ(ub[1], 4);
  EXPECT_EQ(flags[0], 1);
  EXPECT_EQ(flags[1], 0);
  EXPECT_EQ(flags[2], -7);
}

// An indicator constraint of a presolved problem whose condition crosses
// the propagated bounds makes the call infeasible; a met one bounds y.
TEST_F(Engine, IndicatorSetOfAPresolvedProblem) {
  for (const double ylb : {0.0, 5.0}) {
    SCOPED_TRACE(ylb);
    ASSERT_EQ(load(env, lp, {{0, ylb}, {1, 10}, {}, {{1, 0}}, "G", {1}, {}, "BC"}), 0);
    IndicatorSet *set = nullptr;
    ASSERT_EQ(mipivar_create(inner(), 1, &set), 0);
    lp->lpdata->indset = set;
    ASSERT_EQ(mipivar_add(inner(), set, 0, 1, 0, 'L', 2, -1, nullptr), 0);  // z = 1 -> y <= 2
    double lb[2], ub[2];
    EXPECT_EQ(presolve_basicpresolve(inner(), lp, nullptr, nullptr, lb, ub, nullptr),
              ylb > 2 ? 1117 : 0);
    EXPECT_EQ(lb[0], 1);
    EXPECT_EQ(ub[1], 2);
  }
}

TEST_F(Engine, RoundingByTypeAndMinimumChange) {
  int st = 0;
  PropagationContext *ctx = propagate_create(inner(), 6, 1, &st);
  ASSERT_NE(ctx, nullptr);
  const double lb[] = {0, 0, 0, 0, 0, 0}, ub[] = {1, 1, 10, 10, 10, 10};
  propagate_load_columns(ctx, 6, nullptr, nullptr, lb, ub, "BBIISC");
  ctx->int_tol = 1e-5;
  ctx->init_lb[4] = 3;  // semi-continuous threshold
  propagate_round_lower(ctx, 0, 0.3);
  EXPECT_EQ(ctx->lb[0], 1.0);
  propagate_round_lower(ctx, 1, 1.2);
  EXPECT_EQ(ctx->lb[1], 1e20);
  propagate_round_upper(ctx, 2, 4.999999);
  EXPECT_EQ(ctx->ub[2], 5.0);
  propagate_round_upper(ctx, 3, 4.9);
  EXPECT_EQ(ctx->ub[3], 4.0);
  propagate_round_lower(ctx, 4, 0.5);
  EXPECT_EQ(ctx->lb[4], 3.0);
  propagate_round_lower(ctx, 5, 1e-7);
  EXPECT_EQ(ctx->lb[5], 0.0);
  propagate_round_lower(ctx, 5, 2e-6);
  EXPECT_EQ(ctx->lb[5], 2e-6);
  propagate_free(inner(), &ctx);
  EXPECT_EQ(ctx, nullptr);
}

TEST_F(Engine, SpecialOrderedSets) {
  // SOS1 {x, y, z} with x in [1, 5]; SOS2 {x1..x5} with x2 nonzero.
  Model m{{1, -2, -3, 0, 1, 0, 0, 0}, {5, 4, 4, 9, 9, 9, 9, 9}, {}, {}, "", {}, {}, "CCCCCCCC"};
  ASSERT_EQ(load(env, lp, m), 0);
  const ZLVNNZ beg[] = {0, 3};
  const int ind[] = {0, 1, 2, 3, 4, 5, 6, 7};
  const double wt[] = {1, 2, 3, 1, 2, 3, 4, 5};
  ASSERT_EQ(ZLVcopysos(env, lp, 2, 8, "12", beg, ind, wt, nullptr), 0);
  std::vector<double> lb(8), ub(8);
  ASSERT_EQ(ZLVbasicpresolve(env, lp, lb.data(), ub.data(), nullptr), 0);
  EXPECT_EQ(lb[0], 1);
  for (int j : {1, 2}) {
    EXPECT_EQ(ub[j], 0) << j;
    EXPECT_EQ(lb[j], 0) << j;
  }
  EXPECT_EQ(ub[3], 9);
  EXPECT_EQ(ub[5], 9);
  EXPECT_EQ(ub[6], 0);
  EXPECT_EQ(ub[7], 0);
}

TEST_F(Engine, QuadraticConstraints) {
  // x^2 + y^2 <= 4 bounds both free columns by 2; 9 - z^2 - w >= 0 with w
  // in [0, 5] bounds z by 3; x^2 + y^2 <= -1 cannot hold.
  Model m{{-1e20, -1e20, -1e20, 0}, {1e20, 1e20, 1e20, 5}, {}, {}, "", {}, {}, "CCCC"};
  ASSERT_EQ(load(env, lp, m), 0);
  const int q1[2] = {0, 1}, l2[1] = {3}, q2[1] = {2};
  const double v1[2] = {1, 1}, a2[1] = {-1}, v2[1] = {-1};
  ASSERT_EQ(ZLVaddqconstr(env, lp, 0, 2, 4.0, 'L', nullptr, nullptr, q1, q1, v1, nullptr), 0);
  ASSERT_EQ(ZLVaddqconstr(env, lp, 1, 1, -9.0, 'G', l2, a2, q2, q2, v2, nullptr), 0);
  std::vector<double> lb(4), ub(4);
  ASSERT_EQ(ZLVbasicpresolve(env, lp, lb.data(), ub.data(), nullptr), 0);
  for (int j : {0, 1}) {
    EXPECT_NEAR(lb[j], -2.0, 1e-6) << j;
    EXPECT_NEAR(ub[j], 2.0, 1e-6) << j;
  }
  EXPECT_NEAR(lb[2], -3.0, 1e-6);
  EXPECT_NEAR(ub[2], 3.0, 1e-6);
  ASSERT_EQ(ZLVaddqconstr(env, lp, 0, 2, -1.0, 'L', nullptr, nullptr, q1, q1, v1, nullptr), 0);
  EXPECT_EQ(ZLVbasicpresolve(env, lp, lb.data(), ub.data(), nullptr), 1117);
}

TEST_F(Engine, RoundLimitStopsAChainOfFiniteTightenings) {
  // x_{k+1} <= x_k - 1 over 60 columns: each round tightens one more bound;
  // after round 33 a round that makes no infinite bound finite ends it.
  const int n = 60;
  Model m;
  m.lb.assign(n, -100);
  m.ub.assign(n, 100);
  for (int k = 0; k + 1 < n; ++k) {
    std::vector<double> r(n, 0);
    r[k + 1] = 1;
    r[k] = -1;
    m.rows.push_back(r);
    m.sense += 'L';
    m.rhs.push_back(-1);
  }
  ASSERT_EQ(load(env, lp, m), 0);
  std::vector<double> lb(n), ub(n);
  ASSERT_EQ(ZLVbasicpresolve(env, lp, lb.data(), ub.data(), nullptr), 0);
  int tightened = 0;
  for (int j = 0; j < n; ++j) tightened += ub[j] < 100 ? 1 : 0;
  EXPECT_GE(tightened, 32);
  EXPECT_LT(tightened, n - 1);
}

// A propagator set aside by an earlier run is not started again: the other
// rows still propagate, and the set-aside row's check at the end of the run
// reports the crossing it sees.
TEST_F(Engine, SetAsidePropagatorWaitsForTheEndOfTheRun) {
  // 10 x0 <= 100 and x1 <= 3 over [0, 10].
  ASSERT_EQ(load(env, lp, {{0, 0}, {10, 10}, {}, {{10, 0}, {0, 1}}, "LL", {100, 3}, {}, ""}), 0);
  int st = 0;
  PropagationContext *ctx = propagate_create(inner(), 2, 2, &st);
  ASSERT_NE(ctx, nullptr);
  ASSERT_EQ(propagate_load_problem(inner(), ctx, lp, nullptr, nullptr), 0);
  // x0 crosses by half the tolerance: the column passes, 10 x0 does not.
  const int32_t col = 0;
  const double above = 10 + 5e-7;
  propagate_set_initial_lower(ctx, 1, &col, &above, detmt_dummy_clock());
  propagate_reset(ctx, detmt_dummy_clock());
  EXPECT_EQ(propagate_mark(ctx, 0), 1);
  EXPECT_EQ(propagate_mark(ctx, 0), 0);
  EXPECT_EQ(propagate_run(ctx, detmt_dummy_clock()), 1117);
  EXPECT_EQ(ctx->ub[1], 3);
  propagate_free(inner(), &ctx);
}

// After a failed request for the quadratic work arrays a later request makes
// the missing ones instead of handing out a partial set.
TEST_F(Engine, QuadraticWorkArraysAfterAFailedRequest) {
  ZLVENV *e = inner();
  zelvo_test::FailAllocator fa;
  struct Swap {  // the environment's own allocator comes back on every exit
    ZLVENV *e;
    Allocator *own;
    ~Swap() { e->allocator = own; }
  } swap{e, e->allocator};
  e->allocator = fa.get();
  int st = 0;
  PropagationContext *ctx = propagate_create(e, 3, 1, &st);
  ASSERT_NE(ctx, nullptr);
  fa.set_fail_at(fa.requests() + 4);  // the fourth of the six arrays
  EXPECT_EQ(propagate_qwork_arrays(ctx, &st), nullptr);
  EXPECT_EQ(st, 1001);
  fa.set_fail_at(0);
  double **w = propagate_qwork_arrays(ctx, &st);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(st, 0);
  for (int k = 0; k < 6; ++k) {
    ASSERT_NE(w[k], nullptr) << k;
    for (int j = 0; j < 3; ++j) EXPECT_EQ(w[k][j], 0.0) << k;
  }
  propagate_free(e, &ctx);
  EXPECT_EQ(fa.live(), 0);
}

// ---- Kernels against exact values --------------------------------------------

using Exact = __float128;

struct KernelCtx : EnvFixture {
  PropagationContext *make(int32_t n, const std::vector<double> &lb, const std::vector<double> &ub,
                           bool directed) {
    int st = 0;
    PropagationContext *ctx = propagate_create(inner(), n, 4, &st);
    EXPECT_NE(ctx, nullptr);
    propagate_load_columns(ctx, n, nullptr, nullptr, lb.data(), ub.data(), nullptr);
    ctx->strict_inf = directed ? 1 : 0;
    return ctx;
  }
  LinearRowRecord row(std::vector<WatchEntry> &e, double lo, double up) {
    LinearRowRecord r = {};
    r.head.ops = proprnd_row_ops();
    r.head.kind = PROP_KIND_ROW;
    r.lower = lo;
    r.upper = up;
    r.count = int32_t(e.size());
    r.entries = e.data();
    return r;
  }
};

TEST_F(KernelCtx, RowActivityBoundsEncloseTheExactValues) {
  // Directed: 0.1 x0 - 0.3 x1 + 0.7 x2.
  PropagationContext *ctx = make(3, {0.3, 0.2, 0.1}, {0.9, 0.6, 0.5}, true);
  std::vector<WatchEntry> e = {{nullptr, 0, 0.1, 0}, {nullptr, 0, -0.3, 1}, {nullptr, 0, 0.7, 2}};
  LinearRowRecord r = row(e, -INF, INF);
  const int mode = std::fegetround();
  ASSERT_EQ(proprnd_row_activity(&r.head, ctx, detmt_dummy_clock()), 0);
  EXPECT_EQ(std::fegetround(), mode);
  const Exact mn = Exact(0.1) * Exact(0.3) + Exact(-0.3) * Exact(0.6) + Exact(0.7) * Exact(0.1);
  const Exact mx = Exact(0.1) * Exact(0.9) + Exact(-0.3) * Exact(0.2) + Exact(0.7) * Exact(0.5);
  EXPECT_LE(Exact(r.min_act), mn);
  EXPECT_GE(Exact(r.max_act), mx);
  EXPECT_NEAR(r.min_act, double(mn), 1e-15);
  EXPECT_NEAR(r.max_act, double(mx), 1e-15);
  propagate_free(inner(), &ctx);
  // Factor mode: 2 x0 - 3 x1 over [1, 5] x [-2, 4].
  ctx = make(2, {1, -2}, {5, 4}, false);
  std::vector<WatchEntry> f = {{nullptr, 0, 2, 0}, {nullptr, 0, -3, 1}};
  r = row(f, -INF, INF);
  ASSERT_EQ(proprnd_row_activity(&r.head, ctx, detmt_dummy_clock()), 0);
  EXPECT_DOUBLE_EQ(r.min_act, 2 * (1 - 3e-14) + -12 * (1 + 3e-14));
  EXPECT_DOUBLE_EQ(r.max_act, 10 * (1 + 3e-14) + 6 * (1 + 3e-14));
  // Limits crossed: 1117; columns crossed with consistent limits: 1.
  r = row(f, 5, 4);
  EXPECT_EQ(proprnd_row_activity(&r.head, ctx, detmt_dummy_clock()), 1117);
  ctx->lb[0] = 6;
  ctx->ub[0] = 1;
  ctx->lb[1] = 4;
  ctx->ub[1] = -2;
  r = row(f, -INF, INF);
  EXPECT_EQ(proprnd_row_activity(&r.head, ctx, detmt_dummy_clock()), 1);
  propagate_free(inner(), &ctx);
}

TEST_F(KernelCtx, FactorModeSkipsASideWithinTheMinimumChange) {
  PropagationContext *ctx = make(2, {0, 0}, {10, 10}, false);
  ctx->min_change = 100;
  std::vector<WatchEntry> e = {{nullptr, 0, 1, 0}, {nullptr, 0, 1, 1}};
  LinearRowRecord r = row(e, -INF, 9.5);
  ctx->props[0] = &r.head;
  ctx->nprops = 1;
  ASSERT_EQ(proprnd_row_activity(&r.head, ctx, detmt_dummy_clock()), 0);
  proprnd_row_propagate(&r.head, ctx, 0, detmt_dummy_clock());
  EXPECT_EQ(ctx->ub[0], 10);
  // Directed mode offers 9.5 (stored once it beats the reference bound).
  ctx->strict_inf = 1;
  ctx->min_change = 1e-6;
  ASSERT_EQ(proprnd_row_activity(&r.head, ctx, detmt_dummy_clock()), 0);
  proprnd_row_propagate(&r.head, ctx, 0, detmt_dummy_clock());
  EXPECT_EQ(ctx->ub[0], 9.5);
  EXPECT_EQ(ctx->ub[1], 9.5);
  EXPECT_EQ(r.swing, 9.5);
  ctx->props[0] = nullptr;
  ctx->nprops = 0;
  propagate_free(inner(), &ctx);
}

struct RowCase {
  const char *what;
  std::vector<double> a;
  double lo, up;
  std::vector<double> lb, ub;    // column bounds before
  std::vector<double> elb, eub;  // bounds after
  bool marking;                  // marking switch of the context
  bool marked;                   // row set aside afterwards
};

// The row propagator in both arithmetic modes: bounds offered from each
// side, the single infinite contribution, the set-aside rules, and the
// early return of a row with two infinite contributions on each side.
TEST_F(KernelCtx, RowPropagationOffersAndSetsAside) {
  const std::vector<RowCase> cases = {
      {"x0 + x1 + x2 <= 4", {1, 1, 1}, -INF, 4, {0, 0, 0}, {10, 10, 10}, {0, 0, 0}, {4, 4, 4},
       false, false},
      {"x0 - x1 <= 4", {1, -1}, -INF, 4, {0, 0}, {10, 3}, {0, 0}, {7, 3}, false, false},
      {"x0 + x1 >= 15", {1, 1}, 15, INF, {0, 0}, {10, 10}, {5, 5}, {10, 10}, false, false},
      {"one infinite minimum", {1, 1}, -INF, 4, {-INF, 0}, {10, 10}, {-INF, 0}, {4, 10}, false,
       false},
      {"x0 - 2 x1 >= 8", {1, -2}, 8, INF, {0, -INF}, {10, 2}, {0, -INF}, {10, 1}, false, false},
      {"redundant", {1, 1}, -INF, 30, {0, 0}, {10, 10}, {0, 0}, {10, 10}, false, true},
      {"two infinities each side", {1, 1}, -INF, INF, {-INF, -INF}, {INF, INF}, {-INF, -INF},
       {INF, INF}, false, false},
      {"fixed activity, switch off", {1, 1}, 2, 2, {1, 1}, {1, 1}, {1, 1}, {1, 1}, false, false},
      {"fixed activity, switch on", {1, 1}, 2, 2, {1, 1}, {1, 1}, {1, 1}, {1, 1}, true, true},
  };
  for (const bool directed : {true, false}) {
    for (const RowCase &c : cases) {
      SCOPED_TRACE(std::string(c.what) + (directed ? " directed" : " factor"));
      const int32_t n = int32_t(c.a.size());
      PropagationContext *ctx = make(n, c.lb, c.ub, directed);
      ctx->fixed_marking = c.marking ? 1 : 0;
      std::vector<WatchEntry> e;
      for (int32_t j = 0; j < n; ++j) e.push_back({nullptr, 0, c.a[j], j});
      LinearRowRecord r = row(e, c.lo, c.up);
      ctx->props[0] = &r.head;
      ctx->nprops = 1;
      ASSERT_EQ(proprnd_row_activity(&r.head, ctx, detmt_dummy_clock()), 0);
      const int mode = std::fegetround();
      DetClock clock{};
      EXPECT_EQ(proprnd_row_propagate(&r.head, ctx, 0, &clock), 0);
      EXPECT_EQ(std::fegetround(), mode);
      for (int32_t j = 0; j < n; ++j) {
        EXPECT_NEAR(ctx->lb[j], c.elb[j], 1e-9) << j;
        EXPECT_NEAR(ctx->ub[j], c.eub[j], 1e-9) << j;
        // Never tighter than the exact bound.
        EXPECT_LE(ctx->lb[j], c.elb[j]) << j;
        EXPECT_GE(ctx->ub[j], c.eub[j]) << j;
      }
      EXPECT_EQ(r.head.marked != 0, c.marked);
      // The scans charge three units per entry, also the scan for the
      // single infinite contribution (which stops at the first entry here).
      if (r.min_inf == 1 || r.max_inf == 1) {
        EXPECT_GE(detclock_read(&clock), 3u);
      }
      ctx->props[0] = nullptr;
      ctx->nprops = 0;
      propagate_free(inner(), &ctx);
    }
  }
}

TEST_F(KernelCtx, ColumnChangeFoldsIntoTheActivity) {
  PropagationContext *ctx = make(2, {-INF, 0}, {10, 1}, true);
  std::vector<WatchEntry> e = {{nullptr, 0, 2, 0}, {nullptr, 0, 1, 1}};
  LinearRowRecord r = row(e, -INF, INF);
  ctx->props[0] = &r.head;
  ctx->nprops = 1;
  r.head.ops->attach(ctx, &r.head);
  ASSERT_EQ(proprnd_row_activity(&r.head, ctx, detmt_dummy_clock()), 0);
  EXPECT_EQ(r.min_inf, 1);
  const double before = r.min_act;
  ctx->lb[0] = -5;
  ASSERT_EQ(proprnd_column_changed(ctx, 0, detmt_dummy_clock()), 0);
  EXPECT_EQ(r.min_inf, 0);
  EXPECT_EQ(r.min_act, before - 10);
  EXPECT_EQ(ctx->ref_lb[0], -5);
  ctx->props[0] = nullptr;
  ctx->nprops = 0;
  propagate_free(inner(), &ctx);
}

// A column in one row tightened on both sides against its bounds when
// propagation started, one side at a time, sets the row aside; a column
// whose other side still sits at its starting bound does not.
TEST_F(KernelCtx, ImpliedFreeSingletonAgainstTheStartingBounds) {
  for (const bool directed : {true, false}) {
    SCOPED_TRACE(directed ? "directed" : "factor");
    PropagationContext *ctx = make(2, {0, 0}, {10, 10}, directed);
    ctx->fixed_marking = 1;
    std::vector<WatchEntry> e = {{nullptr, 0, 1, 0}, {nullptr, 0, 1, 1}};
    LinearRowRecord r = row(e, -INF, 12);
    ctx->props[0] = &r.head;
    ctx->nprops = 1;
    r.head.ops->attach(ctx, &r.head);
    ASSERT_EQ(proprnd_row_activity(&r.head, ctx, detmt_dummy_clock()), 0);
    ctx->lb[0] = 2;
    ASSERT_EQ(proprnd_column_changed(ctx, 0, detmt_dummy_clock()), 0);
    EXPECT_EQ(r.head.marked, 0);
    ctx->ub[0] = 8;
    ASSERT_EQ(proprnd_column_changed(ctx, 0, detmt_dummy_clock()), 0);
    EXPECT_NE(r.head.marked, 0);
    ctx->props[0] = nullptr;
    ctx->nprops = 0;
    propagate_free(inner(), &ctx);
  }
}

// A record of another kind watching the column counts as a second record
// (no implied-free singleton), and a failing walk of the upper side keeps
// the lower side already folded.
TEST_F(KernelCtx, ColumnChangeBesideAnotherRecordKind) {
  static int fail_upper = 0;
  static const GcPropagatorOps other_ops = {
      nullptr, nullptr,
      [](Propagator *, PropagationContext *, WatchEntry *, int32_t, double, double) { return 0; },
      [](Propagator *, PropagationContext *, WatchEntry *, int32_t, double, double) {
        return fail_upper ? 1117 : 0;
      },
      nullptr};
  PropagationContext *ctx = make(2, {0, 0}, {10, 10}, true);
  ctx->fixed_marking = 1;
  std::vector<WatchEntry> e = {{nullptr, 0, 1, 0}, {nullptr, 0, 1, 1}};
  LinearRowRecord r = row(e, -INF, 12);
  Propagator other = {&other_ops, 7, 0, 0};
  WatchEntry oe = {nullptr, 1, 0, 0};
  ctx->props[0] = &r.head;
  ctx->props[1] = &other;
  ctx->nprops = 2;
  r.head.ops->attach(ctx, &r.head);
  propagate_watch(ctx, &oe);
  ASSERT_EQ(proprnd_row_activity(&r.head, ctx, detmt_dummy_clock()), 0);
  ctx->lb[0] = 2;
  ASSERT_EQ(proprnd_column_changed(ctx, 0, detmt_dummy_clock()), 0);
  ctx->ub[0] = 8;
  ASSERT_EQ(proprnd_column_changed(ctx, 0, detmt_dummy_clock()), 0);
  EXPECT_EQ(r.head.marked, 0);
  const double min_before = r.min_act;
  fail_upper = 1;
  ctx->lb[0] = 3;
  ctx->ub[0] = 7;
  EXPECT_EQ(proprnd_column_changed(ctx, 0, detmt_dummy_clock()), 1117);
  fail_upper = 0;
  EXPECT_EQ(r.min_act, min_before + 1);
  EXPECT_EQ(ctx->ref_lb[0], 3);
  EXPECT_EQ(ctx->ref_ub[0], 8);
  ctx->props[0] = ctx->props[1] = nullptr;
  ctx->nprops = 0;
  propagate_free(inner(), &ctx);
}

// Factor mode counts a bound within the outward factor of 1e20 as
// infinite; the scans of one infinite contribution and the folding of a
// change treat it the same way.
TEST_F(KernelCtx, FactorModeInfinityNearTheLimit) {
  const double near = -9.999999999999999e19;  // near * (1 + 3e-14) <= -1e20
  PropagationContext *ctx = make(2, {near, 0}, {10, 10}, false);
  std::vector<WatchEntry> e = {{nullptr, 0, 1, 0}, {nullptr, 0, 1, 1}};
  LinearRowRecord r = row(e, -INF, 4);
  ctx->props[0] = &r.head;
  ctx->nprops = 1;
  r.head.ops->attach(ctx, &r.head);
  ASSERT_EQ(proprnd_row_activity(&r.head, ctx, detmt_dummy_clock()), 0);
  ASSERT_EQ(r.min_inf, 1);
  proprnd_row_propagate(&r.head, ctx, 0, detmt_dummy_clock());
  EXPECT_NEAR(ctx->ub[0], 4, 1e-9);
  EXPECT_EQ(ctx->ub[1], 10);
  // Raising that bound to a finite value drops the count and adds the
  // new contribution alone.
  ctx->lb[0] = -5;
  ASSERT_EQ(proprnd_column_changed(ctx, 0, detmt_dummy_clock()), 0);
  EXPECT_EQ(r.min_inf, 0);
  EXPECT_NEAR(r.min_act, -5, 1e-9);
  ctx->props[0] = nullptr;
  ctx->nprops = 0;
  propagate_free(inner(), &ctx);
}

struct QCase {
  const char *what;
  char sense;
  std::vector<int> li;
  std::vector<double> lv;
  double rhs;
  std::vector<int> q1, q2;
  std::vector<double> qv;
  std::vector<double> lb, ub;      // column bounds before
  std::vector<double> elb, eub;    // exact bounds after
};

TEST_F(KernelCtx, ConstraintPropagationOffersBoundsNoTighterThanExact) {
  const std::vector<QCase> cases = {
      {"2x + 3y <= 12", 'L', {0, 1}, {2, 3}, 12, {}, {}, {}, {0, 0}, {10, 10}, {0, 0}, {6, 4}},
      {"x + y >= 15", 'G', {0, 1}, {1, 1}, 15, {}, {}, {}, {0, 0}, {10, 10}, {5, 5}, {10, 10}},
      {"x^2 <= 4", 'L', {}, {}, 4, {0}, {0}, {1}, {-10}, {10}, {-2}, {2}},
      {"x^2 + 2x <= 3", 'L', {0}, {2}, 3, {0}, {0}, {1}, {-10}, {10}, {-3}, {1}},
      {"-x^2 >= -9", 'G', {}, {}, -9, {0}, {0}, {-1}, {-10}, {10}, {-3}, {3}},
      {"x^2 + y <= 5", 'L', {1}, {1}, 5, {0}, {0}, {1}, {-10, 1}, {10, 10}, {-2, 1}, {2, 5}},
      {"xy <= 6", 'L', {}, {}, 6, {0}, {1}, {1}, {1, 2}, {10, 10}, {1, 2}, {3, 6}},
      {"xy <= 6, x free below", 'L', {}, {}, 6, {0}, {1}, {1}, {-INF, 2}, {10, 10}, {-INF, 2},
       {10, 10}},
      {"xy + x <= 10", 'L', {0}, {1}, 10, {0}, {1}, {1}, {0, 1}, {10, 5}, {0, 1}, {5, 5}},
      {"0xy + x <= 10, y free above", 'L', {0}, {1}, 10, {0}, {1}, {0}, {0, 1}, {20, INF},
       {0, 1}, {20, INF}},
      {"x^2 + xy <= 4", 'L', {}, {}, 4, {0, 0}, {0, 1}, {1, 1}, {-3, -3}, {3, 3}, {-3, -3}, {3, 3}},
      {"x^2 <= -1", 'L', {}, {}, -1, {0}, {0}, {1}, {-10}, {10}, {-10}, {-11}},
      {"negative square", 'L', {}, {}, 4, {0}, {0}, {-1}, {-10}, {10}, {-10}, {10}},
      {"crossed column", 'L', {0, 1}, {1, 1}, 1, {}, {}, {}, {5, 0}, {4, 10}, {5, 0}, {4, 10}},
      // The least 0.1xy, at x = -3 and y = 3, lies 2^-55 below the double
      // -0.9; a rounded-down 0.1 x 3 times -3 only reaches -0.9 itself and
      // would fix z at 0.
      {"0.1xy + z <= -0.9", 'L', {2}, {1}, -0.9, {1}, {0}, {0.1}, {-3, 0, 0}, {1, 3, 10},
       {-3, 0, 0}, {1, 3, 0x1p-55}},
  };
  for (bool directed : {true, false}) {
    for (const QCase &c : cases) {
      SCOPED_TRACE(std::string(c.what) + (directed ? " directed" : " factor"));
      const int32_t n = int32_t(c.lb.size());
      PropagationContext *ctx = make(n, c.lb, c.ub, directed);
      std::vector<WatchEntry> cols;
      for (int32_t j = 0; j < n; ++j) cols.push_back({nullptr, 0, 0, j});
      proprnd_constraint_propagate(ctx, n, cols.data(), c.sense, int32_t(c.li.size()), c.li.data(),
                                   c.rhs, c.lv.data(), int32_t(c.q1.size()), c.q1.data(),
                                   c.q2.data(), c.qv.data(), ctx->lb, ctx->ub,
                                   detmt_dummy_clock(), ctx);
      for (int32_t j = 0; j < n; ++j) {
        EXPECT_NEAR(ctx->lb[j], c.elb[j], 1e-9 * (1 + std::fabs(c.elb[j]))) << j;
        EXPECT_NEAR(ctx->ub[j], c.eub[j], 1e-9 * (1 + std::fabs(c.eub[j]))) << j;
        if (directed && c.elb[j] <= c.eub[j]) {
          EXPECT_LE(ctx->lb[j], c.elb[j]) << j;
          EXPECT_GE(ctx->ub[j], c.eub[j]) << j;
        }
      }
      // The scratch arrays are zero again.
      for (int k = 0; k < 6; ++k)
        for (int32_t j = 0; j < n; ++j) EXPECT_EQ(ctx->qwork[k][j], 0.0) << k << "," << j;
      propagate_free(inner(), &ctx);
    }
  }
}

}  // namespace
