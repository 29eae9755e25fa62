// Composite phase 1 of the primal simplex, its phase decision, the
// nonbasic right-hand side, the phase objective, the basis-tool queries
// and the iteration log lines.
#include <gtest/gtest.h>

#include <string>

#include "sxfixture.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/message.h"
#include "zelvo/simplex/pprice.h"
#include "zelvo/simplex/price_core.h"
#include "zelvo/simplex/primopt.h"
#include "zelvo/simplex/superbas.h"

using namespace sxtest;

namespace {

std::string pad(const std::string &s, size_t w) { return std::string(w - s.size(), ' ') + s; }

void collect(void *handle, const char *text) { static_cast<std::string *>(handle)->append(text); }

// 3 rows (L, G, R), 2 columns: working columns x1 x2, the range column of
// row 2 (index 2), slacks of rows 0 and 1 (3, 4).
struct PhaseLp : Lp {
  std::string out;
  PhaseLp() : Lp(3, 2, {1, 1, 2, 0, 0, 3}, "LGR", {1, 1, 1}, {2, 3}, {}, {}, 1, &rng) {
    EXPECT_EQ(poptutil_init_work(env, lp), 0);
    primopt_setup_limits(env, lp, 0);
    for (int32_t j = 0; j < S(); ++j) {
      lp->primal->lower[j] = lp->lpdata->lb[j];
      lp->primal->upper[j] = lp->lpdata->ub[j];
    }
    for (int32_t i = 0; i < m; ++i) lp->primal->rhs[i] = lp->lpdata->rhs[i];
    EXPECT_EQ(message_addfuncdest(env, env_results_channel(env), &out, collect), 0);
  }
  ~PhaseLp() {
    message_delfuncdest(env, env_results_channel(env), &out, collect);
    poptutil_free_work(env, lp);
  }
  SolutionRecord *s() const { return lp->solution; }
  void basic(int32_t i, int32_t j, double x) {
    solution_head(s())[i] = j;
    solution_basicval(s())[i] = x;
  }
  static const std::vector<double> rng;
};
const std::vector<double> PhaseLp::rng = {0, 0, 2};

}  // namespace

TEST(PrimalPhase, Phase1RowsByKindAndTolerance) {
  PhaseLp t;
  ASSERT_EQ(t.lp->primal->work_feas_tol, 1e-6);
  const double *c = solution_basiccost(t.s());
  const double *lo = pricecore::basic_lower(t.s());
  const double *up = pricecore::basic_upper(t.s());
  const int32_t art = t.lp->lpdata->icols;  // first artificial index
  const struct {
    int32_t col;
    double x, cost, lower, upper;
  } cases[] = {
      {0, -1e-7, 0.0, 0.0, 10.0},    // within the tolerance: own bounds
      {0, -2e-6, -1.0, -1e20, 0.0},  // below: up to its lower bound
      {0, 10.5, 1.0, 10.0, 1e20},    // above: down to its upper bound
      {3, -1.0, -1.0, -1e20, 0.0},   // slack below 0
      {3, 2.0, 0.0, 0.0, 1e20},
      {art, 0.0, 1.0, 0.0, 1e20},    // artificial at 0
  };
  for (auto k : cases) {
    t.basic(0, k.col, k.x);
    poptutil_set_phase1_row(t.lp, 0);
    EXPECT_EQ(c[0], k.cost) << k.col << " " << k.x;
    EXPECT_EQ(lo[0], k.lower) << k.col << " " << k.x;
    EXPECT_EQ(up[0], k.upper) << k.col << " " << k.x;
  }
  // Phase 2: the artificial has cost 0 and bounds 0, 0; the structural its cost.
  t.basic(1, 1, 1.0);
  t.basic(2, 4, 1.0);
  poptutil_set_phase2_costs(t.lp, detmt_dummy_clock());
  EXPECT_EQ(c[0], 0.0);
  EXPECT_EQ(lo[0], 0.0);
  EXPECT_EQ(up[0], 0.0);
  EXPECT_EQ(c[1], 3.0);
  EXPECT_EQ(t.lp->primal->phase, 2);
}

TEST(PrimalPhase, PhaseDecisionAndObjective) {
  PhaseLp t;
  t.basic(0, 3, 1.0);
  t.basic(1, 4, 1.0);
  t.basic(2, 1, 0.5);
  for (int32_t j = 0; j < t.N(); ++j) t.stat()[j] = 0;
  t.stat()[1] = t.stat()[3] = t.stat()[4] = 1;
  t.stat()[0] = 2;  // x1 at its upper bound 10: objective 2 * 10 + 3 * 0.5
  poptutil_set_phase(1e-6, t.lp, 1, detmt_dummy_clock());
  EXPECT_EQ(t.lp->primal->phase, 2);
  EXPECT_DOUBLE_EQ(t.s()->dscalar[0], 21.5);
  // A slack below zero: phase 1 with its violation as the objective.
  t.basic(0, 3, -0.25);
  poptutil_set_phase(1e-6, t.lp, 0, detmt_dummy_clock());
  EXPECT_EQ(t.lp->primal->phase, 1);
  EXPECT_DOUBLE_EQ(t.s()->dscalar[0], 0.25);
  EXPECT_EQ(t.lp->primal->recompute_request, kPrimalNotSet);
  // Feasibility lost in phase 2 outside a refactorisation tightens the tolerance.
  poptutil_set_phase(1e-6, t.lp, 1, detmt_dummy_clock());
  t.lp->primal->phase = 2;
  const double before = t.lp->primal->base_feas_tol;
  poptutil_set_phase(1e-6, t.lp, 0, detmt_dummy_clock());
  EXPECT_LT(t.lp->primal->base_feas_tol, before);
  EXPECT_EQ(t.lp->primal->work_feas_tol, t.lp->primal->base_feas_tol);
}

TEST(PrimalPhase, TrySwitchToPhase2) {
  // Row 0's slack at -t/2 is feasible within t only: the switch installs
  // the phase-2 costs and objective; at -2t nothing changes.
  const double t_ = 1e-6;
  for (double x : {-0.5e-6, -2e-6}) {
    SCOPED_TRACE(x);
    PhaseLp t;
    t.basic(0, 3, x);
    t.basic(1, 4, 1.0);
    t.basic(2, 1, 0.5);
    for (int32_t j = 0; j < t.N(); ++j) t.stat()[j] = 0;
    t.stat()[1] = t.stat()[3] = t.stat()[4] = 1;
    poptutil_set_phase(0.1 * t_, t.lp, 1, detmt_dummy_clock());
    ASSERT_EQ(t.lp->primal->phase, 1);
    t.lp->primal->recompute_request = 0;
    const double *c = solution_basiccost(t.s());
    const double before = t.s()->dscalar[0], c0 = c[0];
    const bool feasible = x >= -t_;
    EXPECT_EQ(poptutil_try_phase2(t.lp, 1, detmt_dummy_clock(), t_), feasible ? 1 : 0);
    EXPECT_EQ(t.lp->primal->phase, feasible ? 2 : 1);
    if (feasible) {
      EXPECT_EQ(c[2], 3.0);
      EXPECT_DOUBLE_EQ(t.s()->dscalar[0], 1.5);
      EXPECT_EQ(t.lp->primal->recompute_request, kPrimalNotSet);
    } else {
      EXPECT_EQ(c[0], c0);
      EXPECT_EQ(t.s()->dscalar[0], before);
      EXPECT_EQ(t.lp->primal->recompute_request, 0);
    }
  }
}

TEST(PrimalPhase, PivotCostChangesOfTheMovedPositions) {
  // Positions 0 and 1 hold slacks, 2 holds x2; all feasible with phase-1
  // cost 0. The step moved positions 1 (below 0 now) and 2 (unchanged
  // class) and the entering column sits at position 0 at 0.5: only
  // position 1's change is listed; position 0 counts but is not listed.
  PhaseLp t;
  t.basic(0, 3, 1.0);
  t.basic(1, 4, 1.0);
  t.basic(2, 1, 0.5);
  for (int32_t i = 0; i < 3; ++i) poptutil_set_phase1_row(t.lp, i);
  double *c = solution_basiccost(t.s());
  ASSERT_EQ(c[1], 0.0);
  t.lp->primal->phase = 1;
  // Position 0 now holds a column whose own cost was installed (phase-2
  // form) by the basis exchange.
  t.basic(0, 0, 0.5);
  c[0] = 2.0;
  solution_basicval(t.s())[1] = -0.5;
  solution_basicval(t.s())[2] = 0.25;
  DVec alpha(t.env, 3);
  for (int32_t i : {0, 1, 2}) sparse_dvec_set(&alpha.v, i, 1.0);
  int32_t idx[3];
  double val[3];
  SparseVec changes{7, idx, val};
  poptutil_phase1_update_costs(t.lp, 0, &alpha.v, &changes, detmt_dummy_clock());
  EXPECT_EQ(c[0], 0.0);
  EXPECT_EQ(c[1], -1.0);
  EXPECT_EQ(c[2], 0.0);
  ASSERT_EQ(changes.count, 1);
  EXPECT_EQ(idx[0], 1);
  EXPECT_EQ(val[0], -1.0);
  EXPECT_EQ(t.lp->primal->phase1_changed, 2);
  // A bound flip (no position) lists every changed position.
  solution_basicval(t.s())[1] = 1.0;
  poptutil_phase1_update_costs(t.lp, -1, &alpha.v, &changes, detmt_dummy_clock());
  ASSERT_EQ(changes.count, 1);
  EXPECT_EQ(idx[0], 1);
  EXPECT_EQ(val[0], 1.0);
  EXPECT_EQ(t.lp->primal->phase1_changed, 1);
}

TEST(PrimalPhase, InfeasibilitySumsAndObjectiveTerms) {
  PhaseLp t;
  const int32_t art = t.lp->lpdata->icols;
  // Only violation: an artificial at -3 on row 2.
  t.basic(0, 3, 1.0);
  t.basic(1, 4, 1.0);
  t.basic(2, art, -3.0);
  t.lp->lpdata->slack_rows[art - t.S()] = 2;
  EXPECT_EQ(poptutil_primal_infeasibility(t.lp, 1, 1, detmt_dummy_clock()), 3.0);
  double rs[3] = {1, 1, 2}, cs[3] = {1, 1, 1};
  t.lp->lpdata->act_rowscale = rs;
  t.lp->lpdata->act_colscale = cs;
  EXPECT_EQ(poptutil_primal_infeasibility(t.lp, 0, 1, detmt_dummy_clock()), 6.0);
  EXPECT_EQ(poptutil_primal_infeasibility(t.lp, 1, 1, detmt_dummy_clock()), 3.0);
  t.lp->lpdata->act_rowscale = nullptr;
  t.lp->lpdata->act_colscale = nullptr;
  // Phase 2: a nonbasic at lower bound 0 and one at an infinite upper bound add nothing.
  t.basic(2, 4, 1.0);
  t.basic(1, 3, 1.0);
  t.basic(0, t.S() - 1, 0.0);
  t.stat()[0] = 0;
  t.stat()[1] = 2;
  t.lp->primal->upper[1] = 1e20;
  t.lp->lpdata->ub[1] = 1e20;
  EXPECT_EQ(poptutil_primal_infeasibility(t.lp, 1, 2, detmt_dummy_clock()), 0.0);
  // A superbasic x2 at 0.5 adds 3 * 0.5.
  t.stat()[1] = 3;
  ASSERT_EQ(superbas_list_set(t.env, &t.s()->plist, 1, 0.5), 0);
  EXPECT_EQ(poptutil_primal_infeasibility(t.lp, 1, 2, detmt_dummy_clock()), 1.5);
}

TEST(PrimalPhase, NonbasicRightHandSide) {
  PhaseLp t;
  // x1 at its upper bound 10 (column (1, 2, 0)), x2 superbasic at 0.5
  // (column (1, 0, 3)).
  t.stat()[0] = 2;
  t.stat()[1] = 3;
  ASSERT_EQ(superbas_list_set(t.env, &t.s()->plist, 1, 0.5), 0);
  double out[3];
  poptutil_nonbasic_rhs(t.lp, out, detmt_dummy_clock());
  EXPECT_EQ(out[0], 1.0 - 10.0 - 0.5);
  EXPECT_EQ(out[1], 1.0 - 20.0);
  EXPECT_EQ(out[2], 1.0 - 1.5);
}

TEST(PrimalPhase, DirectionRangeAndSampling) {
  PhaseLp t;
  double *d = solution_redcost(t.s());
  int32_t dir = 0;
  double v = 0.0, range = 0.0;
  const struct {
    int32_t stat;
    double d;
    int32_t dir;
    double v;
  } cases[] = {{0, 2.0, 'I', 2.0}, {2, 2.0, 'D', 2.0}, {3, 2.0, 'D', -2.0}, {3, -2.0, 'I', -2.0}};
  for (auto c : cases) {
    t.stat()[0] = c.stat;
    d[0] = c.d;
    primopt_column_direction(t.lp, 0, &dir, &v);
    EXPECT_EQ(dir, c.dir);
    EXPECT_EQ(v, c.v);
  }
  t.stat()[0] = 0;
  primopt_column_range(t.lp, 0, 'I', &range);
  EXPECT_EQ(range, 10.0);
  primopt_column_range(t.lp, 3, 'I', &range);  // slack: [0, inf)
  EXPECT_EQ(range, 1e75);
  t.stat()[0] = 3;
  ASSERT_EQ(superbas_list_set(t.env, &t.s()->plist, 0, 4.0), 0);
  primopt_column_range(t.lp, 0, 'I', &range);
  EXPECT_EQ(range, 6.0);
  primopt_column_range(t.lp, 0, 'D', &range);
  EXPECT_EQ(range, 4.0);
  // Sampling: iteration 0 is a multiple of 23 under steepest edge.
  EXPECT_EQ(poptutil_sample_ftran(t.lp), 0);
  t.stat()[0] = 0;
  superbas_list_clear(&t.s()->plist, detmt_dummy_clock());
  ASSERT_EQ(primopt_setup_cleanup(t.env, t.lp, 2), 0);
  t.s()->lscalar[0] = 0;
  EXPECT_EQ(poptutil_sample_ftran(t.lp), 1);
  t.s()->lscalar[0] = 24;
  EXPECT_EQ(poptutil_sample_ftran(t.lp), 0);
  t.lp->primal->stats_disabled = 1;
  t.s()->lscalar[0] = 23;
  EXPECT_EQ(poptutil_sample_ftran(t.lp), 0);
}

TEST(PrimalLog, OneLineReport) {
  PhaseLp t;
  t.s()->lscalar[0] = 1;
  t.s()->dscalar[0] = 12.5;
  t.lp->primal->phase = 2;
  primopt_log_line(t.env, t.lp);
  EXPECT_EQ(t.out, "\nIteration log . . .\nIteration:     1    Objective     =            12.500000\n");
  t.out.clear();
  t.s()->lscalar[0] = 2;
  t.s()->dscalar[0] = 0.25;
  t.lp->primal->phase = 1;
  primopt_log_line(t.env, t.lp);
  EXPECT_EQ(t.out, "Iteration:     2    Infeasibility =             0.250000\n");
}

TEST(PrimalLog, VerboseTable) {
  PhaseLp t;
  SimplexWork *sw = t.lp->simplex;
  t.lp->primal->phase = 2;
  // x2 enters, the slack of row 1 (c2) leaves.
  t.s()->lscalar[0] = 0;
  t.s()->dscalar[0] = 2e11;
  t.stat()[1] = 1;
  sw->last_enter = 1;
  sw->last_leave_col = 4;
  primopt_log_verbose(t.env, t.lp);
  const std::string head = "\nIteration           Objective            In Variable           Out Variable\n";
  const std::string line = "     0   " + pad("2.000000e+11", 20) + pad("x2", 23) + pad("c2", 17) + " slack\n";
  EXPECT_EQ(t.out, head + line);
  EXPECT_EQ(line.size(), 76u);
  // The range column leaves; no header from iteration 2.
  t.out.clear();
  t.s()->lscalar[0] = 2;
  t.s()->dscalar[0] = 99999999999.0;
  sw->last_leave_col = 2;
  primopt_log_verbose(t.env, t.lp);
  EXPECT_EQ(t.out, "     2   " + pad("99999999999.000000", 20) + pad("x2", 23) + pad("c3", 17) + " range\n");
  // A leaving artificial of row 0.
  t.out.clear();
  const int32_t art = t.lp->lpdata->icols;
  t.lp->lpdata->slack_rows[art - t.S()] = 0;
  t.lp->lpdata->icols_art = art + 1;
  sw->last_leave_col = art;
  primopt_log_verbose(t.env, t.lp);
  EXPECT_EQ(t.out, "     2   " + pad("99999999999.000000", 20) + pad("x2", 23) + pad("c1", 17) + " artif\n");
  t.lp->lpdata->icols_art = art;
  // A bound flip of x1 to its upper bound in phase 1.
  t.out.clear();
  t.lp->primal->phase = 1;
  t.s()->dscalar[0] = 0.5;
  t.stat()[0] = 2;
  sw->last_enter = 0;
  primopt_log_verbose(t.env, t.lp);
  EXPECT_EQ(t.out, "     2  I" + pad("0.500000", 20) + pad("x1", 23) + "    goes to upper bound\n");
}

TEST(PrimalPhase, ReducedCostsInFullAndForTheFixedColumns) {
  // min -3 x0 + x1 over x0 + x1 <= 4 from the slack basis: duals 0.
  Lp t(1, 2, {1, 1}, "L", {4}, {-3.0, 1.0});
  ASSERT_EQ(poptutil_init_work(t.env, t.lp), 0);
  primopt_setup_limits(t.env, t.lp, 0);
  PrimalSimplexWork *w = t.lp->primal;
  SolutionRecord *s = t.lp->solution;
  solution_head(s)[0] = 2;
  solution_duals(s)[0] = 0.0;
  solution_basiccost(s)[0] = 5.0;
  double *dj = solution_redcost(s);
  int32_t *stat = t.stat();
  const struct {
    int32_t phase, solstat, flag;
    double d0, d1, d2;  // x0 is marked 2 and starts at its lower bound
    int32_t stat0;
  } cases[] = {
      {2, 0, 0, 3.0, 1.0, 0.0, 2},    // full: the fixed column moves to its upper bound
      {1, 0, 0, 0.0, 0.0, -5.0, 0},   // phase 1 prices without the objective; basic: -cost
      {2, 1, 0, 3.0, 7.0, 0.0, 2},    // optimal: only the fixed column, by sign
      {2, 1, 1, 0.0, 7.0, 0.0, 0},    // its entry only cleared
  };
  for (const auto &c : cases) {
    w->phase = c.phase;
    t.lp->solstat = c.solstat;
    stat[0] = stat[1] = 0;
    t.lp->simplex->icol[0] = 2;
    dj[0] = dj[1] = dj[2] = 7.0;
    poptutil_reduced_costs(t.lp, dj, c.flag, detmt_dummy_clock());
    EXPECT_EQ(dj[0], c.d0) << c.solstat << c.flag;
    EXPECT_EQ(dj[1], c.d1) << c.solstat << c.flag;
    EXPECT_EQ(dj[2], c.d2) << c.solstat << c.flag;
    EXPECT_EQ(stat[0], c.stat0) << c.solstat << c.flag;
  }
  poptutil_free_work(t.env, t.lp);
}
