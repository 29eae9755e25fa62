// Superbases from stored values and the candidate factorisation: primal
// and dual starts taken from solved netlib models (exact and perturbed),
// the condition control on an ill-conditioned chain, solves started from
// ZLVcopystart, and allocation failures that keep the stored start.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "support/failalloc.h"
#include "support/support.h"
#include "sxfixture.h"
#include "zelvo.h"
#include "zelvo/analysis/quality.h"
#include "zelvo/lu/faclink.h"
#include "zelvo/lu/lu.h"
#include "zelvo/lu/simputil.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/solution.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/simplex/build.h"
#include "zelvo/simplex/build_core.h"
#include "zelvo/simplex/doptutil.h"
#include "zelvo/simplex/dualopt.h"

namespace {

int32_t *stat_of(ZLVLP *lp) { return solution_colstat(lp->solution); }
int32_t *head_of(ZLVLP *lp) { return solution_head(lp->solution); }

// Working columns, solution and simplex records as a simplex run has them
// when it asks for its start.
void prepare(ZLVENV *env, ZLVLP *lp, int32_t method) {
  ASSERT_EQ(load_build_range_columns(env, lp), 0);
  ASSERT_EQ(load_build_column_ends(env, lp), 0);
  ASSERT_EQ(load_build_slack_list(env, lp), 0);
  ASSERT_EQ(load_set_solution(env, lp, method), 0);
  ASSERT_EQ(load_set_simplex_data(env, lp, 8, 0.01), 0);
  ASSERT_EQ(simputil_check_bounds(env, lp, lp->simplex->icol, nullptr), 0);
  lp->simplex->markowitz = 0.01;
  lp->simplex->tol1 = 1e-8;
}

// m distinct head columns, exactly the basic ones, and a valid factor.
void expect_basis(ZLVLP *lp, const std::string &what) {
  const LpData *d = lp->lpdata;
  const int32_t m = d->rows;
  std::set<int32_t> in(head_of(lp), head_of(lp) + m);
  ASSERT_EQ(int32_t(in.size()), m) << what;
  for (int32_t j = 0; j < d->icols_art; ++j)
    EXPECT_EQ(stat_of(lp)[j] == 1, in.count(j) == 1) << what << " col " << j;
  ASSERT_NE(lp->factor, nullptr) << what;
  EXPECT_TRUE(lp->factor->valid) << what;
}

// Structural values of the built start: basic values, bounds, listed
// superbasic values.
std::vector<double> point_of(ZLVLP *lp) {
  const LpData *d = lp->lpdata;
  const SolutionRecord *s = lp->solution;
  std::vector<double> x(size_t(d->cols), 0.0);
  for (int32_t j = 0; j < d->cols; ++j) {
    const int32_t st = stat_of(lp)[j];
    if (st == 0) x[size_t(j)] = d->lb[j];
    if (st == 2) x[size_t(j)] = d->ub[j];
  }
  for (int32_t k = 0; k < s->plist.count; ++k)
    if (s->plist.index[k] < d->cols) x[size_t(s->plist.index[k])] = s->plist.value[k];
  for (int32_t p = 0; p < d->rows; ++p)
    if (head_of(lp)[p] < d->cols) x[size_t(head_of(lp)[p])] = solution_basicval(s)[p];
  return x;
}

struct Solved {
  std::vector<double> x, slack, pi, dj;
  double obj = 0.0;
  int64_t iters = 0;
};

std::string model_path(const std::string &name) {
  return zelvo_test::data_path("netlib/" + name + ".mps.gz");
}

struct Problem {
  ZLVENV *env = nullptr;
  ZLVLP *lp = nullptr;
  explicit Problem(const std::string &name) {
    int st = -1;
    env = env_openzelvo(&st);
    ZLVsetintparam(env, ZLV_PARAM_PREIND, 0);  // the engine on the model as given
    lp = ZLVcreateprob(env, &st, name.c_str());
    EXPECT_EQ(ZLVreadcopyprob(env, lp, model_path(name).c_str(), nullptr), 0);
  }
  ~Problem() {
    ZLVfreeprob(env, &lp);
    ZLVcloseZELVO(&env);
  }
  int m() const { return ZLVgetnumrows(env, lp); }
  int n() const { return ZLVgetnumcols(env, lp); }
};

// The reference point is the vertex of the unscaled solve: the perturbation
// below moves its columns without a feasibility check, and on israel the
// scaled solve's vertex gives a moved point the builder does not keep.
Solved solve(const std::string &name) {
  Problem p(name);
  Solved r;
  EXPECT_EQ(ZLVsetintparam(p.env, ZLV_PARAM_SCAIND, -1), 0);
  EXPECT_EQ(ZLVdualopt(p.env, p.lp), 0);
  EXPECT_EQ(ZLVgetstat(p.env, p.lp), 1) << name;
  r.x.resize(size_t(p.n()));
  r.dj.resize(size_t(p.n()));
  r.slack.resize(size_t(p.m()));
  r.pi.resize(size_t(p.m()));
  EXPECT_EQ(ZLVgetx(p.env, p.lp, r.x.data(), 0, p.n() - 1), 0);
  EXPECT_EQ(ZLVgetdj(p.env, p.lp, r.dj.data(), 0, p.n() - 1), 0);
  EXPECT_EQ(ZLVgetslack(p.env, p.lp, r.slack.data(), 0, p.m() - 1), 0);
  EXPECT_EQ(ZLVgetpi(p.env, p.lp, r.pi.data(), 0, p.m() - 1), 0);
  EXPECT_EQ(ZLVgetobjval(p.env, p.lp, &r.obj), 0);
  return r;
}

// Moves a share of the columns sitting on a bound into their interior and
// recomputes the slacks, so the rows stay satisfied.
void perturb(Problem &p, Solved &s) {
  const LpData *d = p.lp->lpdata;
  for (int32_t j = 0; j < d->cols; j += 3) {
    const double l = d->lb[j], u = d->ub[j];
    if (u - l < 1e-6) continue;
    const double x = s.x[size_t(j)];
    if (std::fabs(x - l) < 1e-9) s.x[size_t(j)] = l + std::min(0.25, 0.5 * (u - l));
    else if (std::fabs(x - u) < 1e-9) s.x[size_t(j)] = u - std::min(0.25, 0.5 * (u - l));
  }
  std::vector<double> act(size_t(d->rows), 0.0);
  for (int32_t j = 0; j < d->cols; ++j)
    for (int64_t k = d->matbeg[j]; k < d->matbeg[j] + d->matcnt[j]; ++k)
      act[size_t(d->matind[k])] += d->matval[k] * s.x[size_t(j)];
  for (int32_t i = 0; i < d->rows; ++i)
    s.slack[size_t(i)] = d->sense[i] == 'R' ? act[size_t(i)] - d->rhs[i] : d->rhs[i] - act[size_t(i)];
}

class SuperbNetlib : public ::testing::TestWithParam<const char *> {};

// A primal start builds a factorised superbasis that reproduces the given
// point: the exact optimum, and a perturbed point whose moved columns stay
// superbasic at their values. The moved israel point is far from feasible
// on the candidate basis, and no threshold on the slack basis does better:
// the start is the slack basis with no superbasic column.
TEST_P(SuperbNetlib, PrimalSuperbasisReproducesThePoint) {
  const std::string name = GetParam();
  const Solved opt = solve(name);
  for (bool moved : {false, true}) {
    Problem p(name);
    Solved s = opt;
    if (moved) perturb(p, s);
    ASSERT_EQ(ZLVcopystart(p.env, p.lp, nullptr, nullptr, s.x.data(), s.slack.data(), nullptr,
                           nullptr),
              0);
    prepare(p.env, p.lp, 1);
    const std::string what = name + (moved ? " perturbed" : " exact");
    ASSERT_EQ(build_primal_superbasis(p.env, p.lp, stat_of(p.lp), head_of(p.lp)), 0) << what;
    expect_basis(p.lp, what);
    if (moved && name == "israel") {
      EXPECT_EQ(p.lp->solution->plist.count, 0) << what;
      for (int32_t i = 0; i < p.m(); ++i) EXPECT_GE(head_of(p.lp)[i], p.lp->lpdata->wcols) << what;
      continue;
    }
    const std::vector<double> x = point_of(p.lp);
    double worst = 0.0;
    for (int32_t j = 0; j < p.n(); ++j)
      if (stat_of(p.lp)[j] != 1)
        worst = std::max(worst, std::fabs(x[size_t(j)] - s.x[size_t(j)]));
    EXPECT_LT(worst, 1e-4) << what;
    if (moved) {
      EXPECT_GT(p.lp->solution->plist.count, 0) << what;
    }
  }
}

// A dual start builds a dual superbasis whose duals reproduce the given
// ones where the basis has no superbasic position.
TEST_P(SuperbNetlib, DualSuperbasisFromDuals) {
  const std::string name = GetParam();
  const Solved opt = solve(name);
  for (bool with_x : {false, true}) {
    Problem p(name);
    ASSERT_EQ(ZLVcopystart(p.env, p.lp, nullptr, nullptr, with_x ? opt.x.data() : nullptr,
                           with_x ? opt.slack.data() : nullptr, opt.dj.data(), opt.pi.data()),
              0);
    prepare(p.env, p.lp, 2);
    const std::string what = name + (with_x ? " with x" : " duals only");
    ASSERT_EQ(build_dual_superbasis(p.env, p.lp, stat_of(p.lp), head_of(p.lp)), 0) << what;
    expect_basis(p.lp, what);
    // With every basic position that keeps a reduced cost listed, the duals
    // of the built basis are the given ones: dual feasible.
    int32_t feas = 0;
    double infeas = -1.0;
    std::vector<double> V(size_t(p.lp->lpdata->icols + p.m() + 1), 0.0);
    std::vector<double> dv(V.size(), 0.0);
    build_clipped_reduced_costs(p.lp, dv.data(), detmt_dummy_clock());
    ASSERT_EQ(build_classify_dual(p.env, p.lp, &feas, &infeas, V.data(), dv.data(), 1e75, 'n'), 0);
    EXPECT_LT(infeas, 1e-5) << what;
  }
}

INSTANTIATE_TEST_SUITE_P(Models, SuperbNetlib,
                         ::testing::Values("afiro", "sc50a", "adlittle", "blend", "share2b",
                                           "israel"));

// An optimal x and pi installed by ZLVcopystart bring the primal simplex
// to the optimum in few iterations, also from the perturbed point.
TEST(SuperbSolve, PrimalFromCopystartEndsInFewIterations) {
  for (const char *name : {"afiro", "adlittle", "sc50a"}) {
    const Solved opt = solve(name);
    for (bool moved : {false, true}) {
      Problem p(name);
      Solved s = opt;
      if (moved) perturb(p, s);
      ASSERT_EQ(ZLVcopystart(p.env, p.lp, nullptr, nullptr, s.x.data(), s.slack.data(),
                             s.dj.data(), s.pi.data()),
                0);
      ASSERT_EQ(ZLVprimopt(p.env, p.lp), 0) << name;
      EXPECT_EQ(ZLVgetstat(p.env, p.lp), 1) << name;
      double obj = 0.0;
      ASSERT_EQ(ZLVgetobjval(p.env, p.lp, &obj), 0);
      EXPECT_NEAR(obj, opt.obj, 1e-6 * (1.0 + std::fabs(opt.obj))) << name;
      if (!moved) {
        EXPECT_LE(ZLVgetitcnt(p.env, p.lp), 5) << name;
      }
      EXPECT_EQ(p.lp->solution->plist.count, 0) << name;
    }
  }
}

// The classification of nonbasic columns by their stored values at the
// threshold -1e75: every column further than the feasibility tolerance
// from its nearest finite bound is superbasic; values beyond 1e17 are
// never stored.
TEST(SuperbClassify, NonbasicStatusesAndListedValues) {
  constexpr double I = 1e20;
  struct Col {
    double lb, ub, x;
    int32_t stat;
    bool listed;
    double value;
  } cols[] = {
      {0, 10, 5, 3, true, 5},        {0, 10, 0, 0, false, 0},      {0, 10, 10, 2, false, 0},
      {-I, I, 0, 3, false, 0},       {-I, I, 3, 3, true, 3},       {0, I, 1e18, 0, false, 0},
      {-I, 0, -1e18, 2, false, 0},   {-I, I, 1e18, 3, true, 0},    {2, 2, 2, 0, false, 0},
      {0, 10, 1e-9, 0, false, 0},    {-I, 4, 1, 3, true, 1},       {-I, 4, 4, 2, false, 0},
  };
  const int n = int(std::size(cols));
  std::vector<double> lb, ub, x;
  for (const Col &c : cols) {
    lb.push_back(c.lb);
    ub.push_back(c.ub);
    x.push_back(c.x);
  }
  sxtest::Lp p(1, n, std::vector<double>(size_t(n), 1.0), "L", {1}, {}, lb, ub);
  const double slack[] = {0.0};
  ASSERT_EQ(ZLVcopystart(p.env, p.lp, nullptr, nullptr, x.data(), slack, nullptr, nullptr), 0);
  p.lp->simplex->valid = 0;  // the column classes come from the bounds
  prepare(p.env, p.lp, 1);
  ASSERT_EQ(build_slack_basis(p.env, p.lp, stat_of(p.lp), head_of(p.lp)), 0);
  std::vector<double> V(size_t(n + 2), 1.0);
  int32_t feas = 0;
  double infeas = -1.0;
  ASSERT_EQ(build_classify_primal(p.env, p.lp, &feas, &infeas, V.data(), -1e75), 0);
  const IndexValueList &l = p.lp->solution->plist;
  for (int j = 0; j < n; ++j) {
    EXPECT_EQ(stat_of(p.lp)[j], cols[j].stat) << j;
    int32_t at = -1;
    for (int32_t k = 0; k < l.count; ++k)
      if (l.index[k] == j) at = k;
    EXPECT_EQ(at >= 0, cols[j].listed) << j;
    if (at >= 0) {
      EXPECT_EQ(l.value[at], cols[j].value) << j;
    }
  }
  EXPECT_EQ(stat_of(p.lp)[n], 1);  // the row's slack stays basic
}

// Held scaled, a column's bound distance is divided by its column scale
// factor, the free column's 1e20 included; a logical's is multiplied by its
// row's factor.
TEST(SuperbClassify, ScaledBoundDistances) {
  constexpr double I = 1e20;
  sxtest::Lp p(1, 3, {1, 1, 1}, "L", {10}, {}, {-I, 0, 2}, {I, 10, 2});
  const double x[] = {3, 4, 2}, slack[] = {1.5};
  ASSERT_EQ(ZLVcopystart(p.env, p.lp, nullptr, nullptr, x, slack, nullptr, nullptr), 0);
  p.lp->simplex->valid = 0;
  prepare(p.env, p.lp, 1);
  LpData *d = p.lp->lpdata;
  double cs[] = {4, 2, 8}, rs[] = {0.5};
  double *keep_c = d->act_colscale, *keep_r = d->act_rowscale;
  d->act_colscale = cs;
  d->act_rowscale = rs;
  const struct {
    int32_t j;
    double plain, scaled;
  } cases[] = {{0, I, I / 4}, {1, 4, 2}, {2, 0, 0}, {3, 1.5, 0.75}};
  for (const auto &c : cases) {
    EXPECT_DOUBLE_EQ(buildcore_distance(p.lp, c.j, false), c.plain) << c.j;
    EXPECT_DOUBLE_EQ(buildcore_distance(p.lp, c.j, true), c.scaled) << c.j;
  }
  d->act_colscale = keep_c;
  d->act_rowscale = keep_r;
}

// Without dual values the threshold search tries 1e-4 and 1e-5 only.
// x0 + 10000 x1 = 10.01 at x = (9.99, 2e-6): x0 is basic, and x1 stays
// superbasic only under a threshold below its distance 2e-6; at 1e-4 and
// 1e-5 it rests at its lower bound and x0 takes 10.01, and no threshold
// near 1e-6 is tried.
TEST(SuperbClassify, PrimalSearchStopsAboveOneMillionth) {
  sxtest::Lp p(1, 2, {1.0, 10000.0}, "E", {10.01}, {}, {0.0, 0.0}, {10.0, 1.0});
  const double x[] = {9.99, 2e-6}, slack[] = {0.0};
  ASSERT_EQ(ZLVcopystart(p.env, p.lp, nullptr, nullptr, x, slack, nullptr, nullptr), 0);
  p.lp->simplex->valid = 0;
  prepare(p.env, p.lp, 1);
  ASSERT_EQ(build_primal_superbasis(p.env, p.lp, stat_of(p.lp), head_of(p.lp)), 0);
  expect_basis(p.lp, "search");
  EXPECT_EQ(head_of(p.lp)[0], 0);
  EXPECT_EQ(stat_of(p.lp)[1], 0);
  EXPECT_EQ(p.lp->solution->plist.count, 0);
  EXPECT_NEAR(solution_basicval(p.lp->solution)[0], 10.01, 1e-9);
}

// The dual classification over a slack basis: the slack's reduced cost
// -y joins the dual superbasic list only above 1e-8, and the duals then
// reproduce y; boxed columns take their bound by the sign of the stored
// reduced cost, or by the nearer bound when it is zero.
TEST(SuperbClassify, DualListAndNonbasicStatuses) {
  constexpr double I = 1e20;
  const std::vector<double> lb = {0, 0, 0, 0, 0, -I}, ub = {10, 10, 10, 10, I, I};
  const std::vector<double> x = {0, 10, 8, 2, 0, 0};
  for (double y : {-2.0, -1e-8, -2e-8}) {
    std::vector<double> obj = {-1, -3, -2, -2, -3, -2}, dj(6);
    for (int j = 0; j < 6; ++j) {
      obj[size_t(j)] *= -y / 2.0;
      dj[size_t(j)] = obj[size_t(j)] - y;
    }
    sxtest::Lp p(1, 6, std::vector<double>(6, 1.0), "L", {1}, obj, lb, ub);
    const double slack[] = {0.0}, pi[] = {y};
    ASSERT_EQ(ZLVcopystart(p.env, p.lp, nullptr, nullptr, x.data(), slack, dj.data(), pi), 0);
    p.lp->simplex->valid = 0;
    prepare(p.env, p.lp, 2);
    ASSERT_EQ(build_slack_basis(p.env, p.lp, stat_of(p.lp), head_of(p.lp)), 0);
    std::vector<double> V(8, 0.0), dv(8, 0.0);
    build_clipped_reduced_costs(p.lp, dv.data(), detmt_dummy_clock());
    int32_t feas = 0;
    double infeas = -1.0;
    ASSERT_EQ(build_classify_dual(p.env, p.lp, &feas, &infeas, V.data(), dv.data(), 1e75, 'n'), 0);
    const bool listed = -y > 1e-8;
    EXPECT_EQ(p.lp->solution->dlist.count, listed ? 1 : 0) << y;
    EXPECT_NEAR(solution_duals(p.lp->solution)[0], listed ? y : 0.0, 1e-15) << y;
    if (y != -2.0) continue;
    const int32_t want[] = {0, 2, 2, 0, 0, 3};
    for (int j = 0; j < 6; ++j) EXPECT_EQ(stat_of(p.lp)[j], want[j]) << j;
    EXPECT_DOUBLE_EQ(solution_redcost(p.lp->solution)[1], 1.0);  // negated at its upper bound
    // The column with only a lower bound keeps its true reduced cost -1:
    // the one dual infeasibility.
    EXPECT_EQ(feas, 1);
    EXPECT_DOUBLE_EQ(infeas, 1.0);
  }
}

// An artificial basic on an equality row keeps its unclipped reduced cost
// -y and, with primal values, joins the dual list once the threshold
// passes 1e-13 / |y|: from then on the row keeps its given dual instead of
// the artificial's zero cost.
TEST(SuperbClassify, ArtificialOnAnEqualityRowKeepsItsDual) {
  struct Case {
    double y, T;
    bool listed;
  } cases[] = {{2.0, 1e-14, false}, {2.0, 1e-13, true}, {2.0, 0.01, true},
               {-3.0, 1e-14, false}, {-3.0, 0.01, true}};
  for (const Case &c : cases) {
    sxtest::Lp p(1, 2, {1, 1}, "E", {4}, {3, 1}, {0, 0}, {10, 10});
    const double x[] = {2, 2}, slack[] = {0}, pi[] = {c.y};
    const double dj[] = {3 - c.y, 1 - c.y};
    ASSERT_EQ(ZLVcopystart(p.env, p.lp, nullptr, nullptr, x, slack, dj, pi), 0);
    p.lp->simplex->valid = 0;
    prepare(p.env, p.lp, 2);
    ASSERT_EQ(build_slack_basis(p.env, p.lp, stat_of(p.lp), head_of(p.lp)), 0);
    const int32_t art = head_of(p.lp)[0];
    ASSERT_GE(art, p.lp->lpdata->icols);
    const int32_t W = p.lp->lpdata->icols_art + 1;
    std::vector<double> V(size_t(W), 0.0), dv(size_t(W), 0.0);
    build_primal_dual_ratios(p.lp, V.data(), detmt_dummy_clock());
    build_clipped_reduced_costs(p.lp, dv.data(), detmt_dummy_clock());
    EXPECT_DOUBLE_EQ(dv[size_t(art)], -c.y);
    int32_t feas = 0;
    double infeas = -1.0;
    ASSERT_EQ(build_classify_dual(p.env, p.lp, &feas, &infeas, V.data(), dv.data(), c.T, 'n'), 0);
    EXPECT_EQ(p.lp->solution->dlist.count, c.listed ? 1 : 0) << c.y << " " << c.T;
    EXPECT_NEAR(solution_duals(p.lp->solution)[0], c.listed ? c.y : 0.0, 1e-15) << c.y << " " << c.T;
  }
}

// The basic costs of the dual classification are the dual work record's
// working costs when the record exists (a perturbed cost moves the dual),
// times the objective sense; without the record, the objective.
TEST(SuperbClassify, DualBasicCostsFromTheWorkingCosts) {
  struct Case {
    int objsen;
    bool work;
    double want;
  } cases[] = {{1, false, 1.5}, {1, true, 1.75}, {-1, false, -1.5}, {-1, true, -1.75}};
  for (const Case &c : cases) {
    sxtest::Lp p(1, 2, {2, 1}, "E", {4}, {3, 1}, {0, 0}, {10, 10}, c.objsen);
    const double x[] = {2, 0}, slack[] = {0}, dj[] = {0, 0}, pi[] = {0};
    ASSERT_EQ(ZLVcopystart(p.env, p.lp, nullptr, nullptr, x, slack, dj, pi), 0);
    p.lp->simplex->valid = 0;
    prepare(p.env, p.lp, 2);
    if (c.work) {
      ASSERT_EQ(dualopt_init_work(p.env, p.lp), 0);
      p.lp->dual->cost[0] = 3.5;
    }
    int32_t *stat = stat_of(p.lp), *head = head_of(p.lp);
    for (int32_t j = 0; j < p.lp->lpdata->icols_art; ++j) stat[j] = 0;
    head[0] = 0;
    stat[0] = 1;
    double t = 0.01;
    ASSERT_EQ(buildcore_factorize(p.env, p.lp, &t, nullptr, 1e-8), 0);
    std::vector<double> V(4, 0.0), dv(4, 0.0);
    int32_t feas = 0;
    double infeas = -1.0;
    ASSERT_EQ(build_classify_dual(p.env, p.lp, &feas, &infeas, V.data(), dv.data(), -1e75, 'n'),
              0);
    EXPECT_EQ(p.lp->solution->dlist.count, 0);
    EXPECT_DOUBLE_EQ(solution_duals(p.lp->solution)[0], c.want) << c.objsen << c.work;
  }
}

// Feasible duals and structural columns that all keep a reduced cost of
// their own, half of them large and half small. Without primal values the
// row and column preferences are all zero, so the basis factorisation's
// search of the whole problem finds no column whose weight passes its
// row's, and every row keeps its slack: the list holds the 400 slack
// positions with their equal reduced costs, the bisection of the threshold
// has nothing to shorten, and the duals stay feasible.
TEST(SuperbClassify, DualSearchShortensALongList) {
  constexpr int m = 400;
  std::vector<double> a(size_t(m) * m, 0.0);
  std::vector<double> pi(size_t(m), 10.0), obj(size_t(m), 0.0), dj(size_t(m), 0.0);
  for (int j = 0; j < m; ++j) {
    a[size_t(j) * m + j] = 1.0;
    if (j + 1 < m) a[size_t(j + 1) * m + j] = 0.5;
    dj[size_t(j)] = j % 2 == 0 ? 100.0 : 0.01;
    obj[size_t(j)] = dj[size_t(j)] + pi[size_t(j)] + (j + 1 < m ? 0.5 * pi[size_t(j + 1)] : 0.0);
  }
  sxtest::Lp p(m, m, a, std::string(size_t(m), 'G').c_str(), std::vector<double>(size_t(m), 10.0),
               obj, std::vector<double>(size_t(m), 0.0), std::vector<double>(size_t(m), 1e20));
  ASSERT_EQ(ZLVcopystart(p.env, p.lp, nullptr, nullptr, nullptr, nullptr, dj.data(), pi.data()), 0);
  p.lp->simplex->valid = 0;
  prepare(p.env, p.lp, 2);
  double Rd = -1.0, Vd = -1.0;
  build_dual_residuals(p.lp, &Rd, &Vd, detmt_dummy_clock());
  EXPECT_LT(Rd, 1e-9);
  EXPECT_EQ(Vd, 0.0);
  ASSERT_EQ(build_dual_superbasis(p.env, p.lp, stat_of(p.lp), head_of(p.lp)), 0);
  expect_basis(p.lp, "long list");
  for (int i = 0; i < m; ++i) ASSERT_GE(head_of(p.lp)[i], m) << i;
  int32_t len1 = 0, plain = 0, shortened = 0;
  ASSERT_EQ(build_dual_superbasis_search(p.env, p.lp, stat_of(p.lp), head_of(p.lp), &len1, &plain,
                                         Rd, Vd, 0),
            0);
  EXPECT_EQ(len1, m);
  EXPECT_EQ(plain, m);
  ASSERT_EQ(build_dual_superbasis_search(p.env, p.lp, stat_of(p.lp), head_of(p.lp), &len1,
                                         &shortened, Rd, Vd, 1),
            0);
  EXPECT_EQ(shortened, m);
  EXPECT_EQ(p.lp->solution->dlist.count, m);
  EXPECT_TRUE(doptutil_is_dual_feasible(p.lp, detmt_dummy_clock(), 1e-9));
  // Over the factorised basis of the structural columns the list of 400
  // positions is shortened to the large reduced costs by the bisection of
  // the threshold, and the duals stay feasible.
  for (int32_t j = 0; j < p.lp->lpdata->icols_art; ++j) stat_of(p.lp)[j] = j < m ? 1 : 0;
  for (int i = 0; i < m; ++i) head_of(p.lp)[i] = i;
  ASSERT_EQ(factor_factorize(p.env, p.lp, &p.lp->simplex->markowitz, 1, nullptr, 1e-11), 0);
  ASSERT_EQ(build_dual_superbasis_search(p.env, p.lp, stat_of(p.lp), head_of(p.lp), &len1, &plain,
                                         Rd, Vd, 0),
            0);
  EXPECT_EQ(plain, m);
  ASSERT_EQ(build_dual_superbasis_search(p.env, p.lp, stat_of(p.lp), head_of(p.lp), &len1,
                                         &shortened, Rd, Vd, 1),
            0);
  EXPECT_EQ(shortened, m / 2);
  EXPECT_EQ(p.lp->solution->dlist.count, m / 2);
  EXPECT_TRUE(doptutil_is_dual_feasible(p.lp, detmt_dummy_clock(), 1e-9));
}

// Upper bidiagonal chain with -2 off the diagonal: every pivot is 1 but
// the condition grows like 2^k.
struct Chain : sxtest::Lp {
  static std::vector<double> dense(int k) {
    std::vector<double> a(size_t(k) * k, 0.0);
    for (int j = 0; j < k; ++j) {
      a[size_t(j) * k + j] = 1.0;
      if (j > 0) a[size_t(j - 1) * k + j] = -2.0;
    }
    return a;
  }
  explicit Chain(int k)
      : sxtest::Lp(k, k, dense(k), std::string(size_t(k), 'L').c_str(),
                   std::vector<double>(size_t(k), 1.0)) {}
};

TEST(SuperbCandidates, ConditionControlDropsStructuralColumns) {
  constexpr int k = 40;
  struct Case {
    double tol;       // limit max(1e8, 1e10 / tol)
    bool extra;       // the chain as extra candidates (list B), else as the head
    bool all_kept;
  } cases[] = {{1e-6, false, true}, {100.0, false, false}, {100.0, true, false}};
  for (const Case &c : cases) {
    Chain p(k);
    prepare(p.env, p.lp, 1);
    const int32_t N = p.lp->lpdata->icols, m = k;
    std::vector<int32_t> a(size_t(N + m + 1)), b(size_t(N + m + 1));
    for (int j = 0; j < k; ++j) (c.extra ? b : a)[size_t(j)] = j;
    int32_t na = c.extra ? 0 : k;
    const int32_t nb = c.extra ? k : 0;
    std::vector<double> rowp(size_t(m), 0.0), colp(size_t(N + m), 1.0);
    for (int32_t j = 0; j < p.lp->lpdata->icols_art; ++j) stat_of(p.lp)[j] = 0;
    ASSERT_EQ(build_factor_candidates(p.env, p.lp, &na, a.data(), nb, b.data(), c.tol,
                                      rowp.data(), colp.data()),
              0);
    int32_t S = 0;
    for (int32_t i = 0; i < m; ++i) S += head_of(p.lp)[i] < k;
    double kappa = 0.0;
    ASSERT_EQ(quality_kappa_capped(p.env, p.lp, &kappa, 1e16), 0);
    const double climit = std::max(1e8, 1e10 / std::max(c.tol, 1e-6));
    EXPECT_LE(kappa, climit) << c.tol;
    if (c.all_kept) {
      EXPECT_EQ(S, k);
      EXPECT_DOUBLE_EQ(p.lp->simplex->markowitz, 0.01);
    } else {
      EXPECT_LT(S, k);
      EXPECT_GT(S, 0);
      EXPECT_GT(p.lp->simplex->markowitz, 0.01);  // tightened per rejected attempt
    }
  }
  // No candidates at all: the first factorisation stands.
  Chain p(5);
  prepare(p.env, p.lp, 1);
  std::vector<int32_t> a(32), b(32);
  std::vector<double> rowp(5, 0.0), colp(32, 0.0);
  int32_t na = 0;
  ASSERT_EQ(build_factor_candidates(p.env, p.lp, &na, a.data(), 0, b.data(), 100.0, rowp.data(),
                                    colp.data()),
            0);
  for (int32_t i = 0; i < 5; ++i) EXPECT_GE(head_of(p.lp)[i], 5);
}

// The dispatcher takes the superbases for a primal run with primal values
// and a dual run with dual values; with the advanced indicator 0 it does
// not.
TEST(SuperbDispatch, ValuesStartsReachTheSuperbases) {
  const Solved opt = solve("afiro");
  for (int32_t method : {1, 2}) {
    for (int32_t adv : {1, 0}) {
      Problem p("afiro");
      Solved s = opt;
      perturb(p, s);
      if (method == 1)
        ASSERT_EQ(ZLVcopystart(p.env, p.lp, nullptr, nullptr, s.x.data(), s.slack.data(),
                               nullptr, nullptr),
                  0);
      else
        ASSERT_EQ(ZLVcopystart(p.env, p.lp, nullptr, nullptr, nullptr, nullptr, s.dj.data(),
                               s.pi.data()),
                  0);
      prepare(p.env, p.lp, method);
      build_advanced_basis(p.env, p.lp, stat_of(p.lp), head_of(p.lp), adv);
      expect_basis(p.lp, "dispatch");
      if (method == 1) {
        EXPECT_EQ(p.lp->solution->plist.count > 0, adv != 0) << adv;
      }
      // A start used or not, the stored start stays for the next run.
      EXPECT_TRUE(ouris_has_basis_record(p.lp));
    }
  }
}

// The adaptive switch a construction clears is the record's singleton
// order, which kernel A reads: cleared, the next factorisation takes row
// singletons first; the saved value comes back on restore.
TEST(SuperbAdaptive, SwitchIsTheSingletonOrder) {
  const Solved opt = solve("afiro");
  Problem p("afiro");
  Solved s = opt;
  ASSERT_EQ(ZLVcopystart(p.env, p.lp, nullptr, nullptr, s.x.data(), s.slack.data(), s.dj.data(),
                         s.pi.data()),
            0);
  prepare(p.env, p.lp, 1);
  ASSERT_EQ(lu_ensure_factor(p.env, p.lp), 0);
  ASSERT_EQ(p.lp->factor->growth_mode, 1);
  const int32_t saved = buildcore_adaptive_off(p.env, p.lp);
  EXPECT_EQ(saved, 1);
  EXPECT_EQ(p.lp->factor->growth_mode, 0);
  buildcore_adaptive_restore(p.lp, saved);
  EXPECT_EQ(p.lp->factor->growth_mode, 1);
}

// Every allocation of a superbasis construction made to fail in turn: the
// failure is 1001, the stored start is dropped and the list is empty;
// nothing leaks. First without a factor record, whose creation failing is
// a failure like any later one.
TEST(SuperbAlloc, AllocationFailuresDropTheStoredStart) {
  const Solved opt = solve("afiro");
  for (int32_t method : {1, 2}) {
    zelvo_test::FailAllocator fa;
    int st = -1;
    ZLVENV *env = ZLVEopenZELVOallocator(reinterpret_cast<ZLVALLOCATOR *>(fa.get()), &st);
    ASSERT_EQ(st, 0);
    ZLVLP *lp = ZLVcreateprob(env, &st, "afiro");
    ASSERT_EQ(ZLVreadcopyprob(env, lp, model_path("afiro").c_str(), nullptr), 0);
    Solved s = opt;
    ASSERT_EQ(ZLVcopystart(env, lp, nullptr, nullptr, s.x.data(), s.slack.data(), s.dj.data(),
                           s.pi.data()),
              0);
    prepare(env, lp, method);
    ASSERT_EQ(lp->factor, nullptr);
    fa.set_fail_at(fa.requests() + 1);
    const int r0 = method == 1 ? build_primal_superbasis(env, lp, stat_of(lp), head_of(lp))
                               : build_dual_superbasis(env, lp, stat_of(lp), head_of(lp));
    fa.set_fail_at(0);
    EXPECT_EQ(r0, 1001) << method;
    EXPECT_FALSE(ouris_has_basis_values(lp)) << method;
    EXPECT_EQ(lp->solution->plist.count + lp->solution->dlist.count, 0) << method;
    ASSERT_EQ(ZLVcopystart(env, lp, nullptr, nullptr, s.x.data(), s.slack.data(), s.dj.data(),
                           s.pi.data()),
              0);
    prepare(env, lp, method);
    ASSERT_EQ(lu_ensure_factor(env, lp), 0);
    bool done = false;
    for (int64_t k = 1; k < 2000 && !done; ++k) {
      if (!ouris_has_basis_arrays(lp)) {
        ASSERT_EQ(ZLVcopystart(env, lp, nullptr, nullptr, s.x.data(), s.slack.data(), s.dj.data(),
                               s.pi.data()),
                  0);
        prepare(env, lp, method);
        ASSERT_EQ(lu_ensure_factor(env, lp), 0);
      }
      const int64_t failed = fa.failures();
      fa.set_fail_at(fa.requests() + k);
      const int r = method == 1 ? build_primal_superbasis(env, lp, stat_of(lp), head_of(lp))
                                : build_dual_superbasis(env, lp, stat_of(lp), head_of(lp));
      fa.set_fail_at(0);
      if (fa.failures() == failed) {
        EXPECT_EQ(r, 0) << k;
        done = true;
        break;
      }
      // The factorisation may recover from a failed request by itself.
      if (r == 0) continue;
      EXPECT_EQ(r, 1001) << method << " " << k;
      EXPECT_FALSE(ouris_has_basis_arrays(lp)) << k;
      EXPECT_FALSE(ouris_has_basis_values(lp)) << k;
      EXPECT_EQ(lp->solution->plist.count + lp->solution->dlist.count, 0) << k;
    }
    EXPECT_TRUE(done) << method;
    ZLVfreeprob(env, &lp);
    ZLVcloseZELVO(&env);
    EXPECT_EQ(fa.live(), 0);
  }
}

}  // namespace

namespace {

// The barrier point a barrier run stores as start values is in the form of
// the problem it is stored on, also while the problem is held scaled: the
// values satisfy its rows and bounds, and the duals its reduced costs.
TEST(SuperbBarrierStart, StoredPointMatchesTheScaledProblem) {
  for (const char *name : {"israel", "boeing1"}) {
    Problem p(name);
    ASSERT_EQ(ZLVbaropt(p.env, p.lp), 0) << name;
    ASSERT_EQ(ZLVgetstat(p.env, p.lp), 1) << name;
    const LpData *d = p.lp->lpdata;
    ASSERT_TRUE(ouris_is_scaled(p.lp)) << name;
    bool nonunit = false;
    for (int32_t j = 0; j < d->cols; ++j) nonunit = nonunit || d->act_colscale[j] != 1.0;
    ASSERT_TRUE(nonunit) << name;
    ASSERT_TRUE(ouris_has_basis_arrays(p.lp)) << name;
    ASSERT_TRUE(ouris_has_basis_values(p.lp)) << name;
    double resid = -1.0, viol = -1.0;
    ASSERT_EQ(build_primal_residuals(p.env, p.lp, &resid, &viol), 0);
    EXPECT_LT(resid, 1e-4) << name;
    EXPECT_LT(viol, 1e-4) << name;
    double dresid = -1.0, dinfeas = -1.0;
    build_dual_residuals(p.lp, &dresid, &dinfeas, detmt_dummy_clock());
    EXPECT_LT(dresid, 1e-4) << name;
    // The stored x is the one the solution answers, in the caller's form.
    std::vector<double> x(size_t(p.n()));
    ASSERT_EQ(ZLVgetx(p.env, p.lp, x.data(), 0, p.n() - 1), 0);
    for (int32_t j = 0; j < d->cols; ++j)
      ASSERT_NEAR(p.lp->basis->x[j] / d->act_colscale[j], x[size_t(j)],
                  1e-9 * (1.0 + std::fabs(x[size_t(j)])))
          << name << " col " << j;
  }
}

}  // namespace
