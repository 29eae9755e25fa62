// Starting bases: the crash toolkit on small fixtures, the slack basis, the
// basis from stored statuses, the dispatcher, and crash bases of netlib
// models checked for nonsingularity by a solve against the basis columns.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "factor_count.h"
#include "support/support.h"
#include "sxfixture.h"
#include "zelvo.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/lu/faclink.h"
#include "zelvo/lu/lu.h"
#include "zelvo/lu/simputil.h"
#include "zelvo/lu/solve.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/solution.h"
#include "zelvo/model/sparse.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/simplex/build.h"
#include "zelvo/simplex/build_core.h"
#include "zelvo/simplex/oddutil.h"
#include "zelvo/simplex/superbas.h"

namespace {

// A fixture problem made ready for the builders: kinds from the bounds,
// the Markowitz threshold of a run, the method code.
void prepare(ZLVENV *env, ZLVLP *lp, int32_t method) {
  ASSERT_EQ(load_set_solution(env, lp, method), 0);
  ASSERT_EQ(load_set_simplex_data(env, lp, 8, 0.01), 0);
  ASSERT_EQ(simputil_check_bounds(env, lp, lp->simplex->icol, nullptr), 0);
  lp->simplex->markowitz = 0.01;
  lp->simplex->tol1 = 1e-8;
}

int32_t *stat_of(ZLVLP *lp) { return solution_colstat(lp->solution); }
int32_t *head_of(ZLVLP *lp) { return solution_head(lp->solution); }

// The head holds m distinct columns, exactly those of status 1, and the
// factorised basis solves B x = B 1 to x = 1 (residual checked against the
// basis columns themselves).
void expect_sound_basis(ZLVENV *env, ZLVLP *lp, const std::string &what) {
  const LpData *d = lp->lpdata;
  const int32_t m = d->rows, A = d->icols_art;
  const int32_t *head = head_of(lp), *stat = stat_of(lp);
  std::set<int32_t> in(head, head + m);
  ASSERT_EQ(int32_t(in.size()), m) << what;
  for (int32_t j = 0; j < A; ++j) EXPECT_EQ(stat[j] == 1, in.count(j) == 1) << what << " col " << j;
  if (lp->factor == nullptr || !lp->factor->valid) {
    double t = 0.01;
    ASSERT_EQ(lu_ensure_factor(env, lp), 0);
    ASSERT_EQ(factor_factorize(env, lp, &t, 0, nullptr, 1e-8), 0) << what;
  }
  std::vector<double> b(size_t(m), 0.0), x(size_t(m), 0.0), r(size_t(m), 0.0);
  std::vector<std::vector<std::pair<int32_t, double>>> cols(static_cast<size_t>(m));
  for (int32_t p = 0; p < m; ++p) {
    SparseVec v;
    sparse_get_column(lp, head[p], &v);
    for (int32_t e = 0; e < v.count; ++e) {
      cols[size_t(p)].push_back({v.indices[e], v.values[e]});
      b[size_t(v.indices[e])] += v.values[e];
    }
  }
  lu_visit(lp->factor, [&]<class R, class I>() {
    solve_ftran<R, I>(lu_as<R, I>(lp->factor), x.data(), b.data(), detmt_dummy_clock());
  });
  double worst = 0.0;
  for (int32_t p = 0; p < m; ++p)
    for (auto [i, v] : cols[size_t(p)]) r[size_t(i)] += v * x[size_t(p)];
  for (int32_t i = 0; i < m; ++i) worst = std::max(worst, std::fabs(r[size_t(i)] - b[size_t(i)]));
  EXPECT_LT(worst, 1e-8) << what;
}

TEST(DriversBuild, NonbasicStatusRules) {
  sxtest::Lp p(1, 7, {1, 1, 1, 1, 1, 1, 1}, "L", {1}, {}, {-5, 0, 3, -1e20, 0, -1e20, 2},
               {5, 0, 0, 1e20, 1e20, 4, 10});
  const int32_t by_bounds[] = {2, 0, 2, 3, 0, 2, 0};
  std::vector<int32_t> st(7, -1);
  for (int32_t j = 0; j < 7; ++j) build_status_by_bounds(p.lp->lpdata, j, st.data());
  EXPECT_EQ(st, std::vector<int32_t>(by_bounds, by_bounds + 7));
  const double dj[] = {0, -1, 1, -1, -1, 1, -1e-30};
  const int32_t by_cost[] = {0, 2, 0, 3, 0, 2, 2};
  for (int32_t j = 0; j < 7; ++j) build_status_by_reduced_cost(p.lp->lpdata, j, st.data(), dj);
  EXPECT_EQ(st, std::vector<int32_t>(by_cost, by_cost + 7));
}

TEST(DriversBuild, TriangularCrashRules) {
  // Rows 0 and 1 are 'L'; c1 has only a 0.99 entry, c0 puts 1.0 into row 0.
  sxtest::Lp p(2, 2, {1, 0.99, 0.5, 0}, "LL", {1, 1});
  prepare(p.env, p.lp, 1);
  const int32_t E = p.S();
  std::vector<int32_t> st(size_t(p.N()), 0), head(2, -1);
  std::vector<CrashRowRecord> rows(2, CrashRowRecord{0.0, 0, 0});
  int32_t k = 0;
  const int32_t cand[] = {1, 0, E, E + 1};
  build_triangular_crash(p.lp, st.data(), head.data(), &k, cand, 4, rows.data(), nullptr, nullptr);
  // c1 by the second pass on row 0, c0 rejected by row 0's threshold, the
  // slack of row 0 skipped (row covered), the slack of row 1 placed.
  ASSERT_EQ(k, 2);
  EXPECT_EQ(head[0], 1);
  EXPECT_EQ(head[1], E + 1);
  EXPECT_DOUBLE_EQ(rows[0].threshold, 0.0099);
  EXPECT_EQ(st[0], 0);
  EXPECT_EQ(rows[1].count, 1);  // the slack only: c0 was rejected
}

TEST(DriversBuild, CompletionAfterACrash) {
  // Rows 0 and 1 ranged, 2 an equality, 3 and 4 'L'; nothing placed by a
  // crash.
  const std::vector<double> rng = {2, 2, 0, 0, 0};
  sxtest::Lp p(5, 1, {1, 1, 1, 1, 1}, "RRELL", {1, 1, 1, 1, 1}, {}, {}, {}, 1, &rng);
  prepare(p.env, p.lp, 1);
  LpData *d = p.lp->lpdata;
  const int32_t n = d->cols, E = d->wcols, L = d->icols;
  ASSERT_EQ(E, n + 2);
  ASSERT_EQ(L, E + 2);
  // The range column of row 0 has an entry outside [0.01, 100].
  d->matval[d->matbeg[n]] = 200.0;
  std::vector<int32_t> st(size_t(L) + 5, 0), head(5, -1);
  std::vector<CrashRowRecord> rows(5, CrashRowRecord{0.0, 0, 0});
  int32_t k = 0;
  const int32_t U = buildcore_complete(p.lp, st.data(), head.data(), &k, rows.data(), nullptr);
  // Row 1 by its range column; rows 0, 2 and 3 get artificial columns, and
  // then the unit columns number m, so row 4 stays open.
  ASSERT_EQ(k, 4);
  EXPECT_EQ(U, 5);
  EXPECT_EQ(head[0], n + 1);
  const int32_t art_rows[] = {0, 2, 3};
  for (int t = 0; t < 3; ++t) {
    EXPECT_EQ(head[t + 1], L + t);
    EXPECT_EQ(d->slack_rows[L + t - E], art_rows[t]);
  }
  EXPECT_EQ(rows[4].covered, 0);
  // With the unit columns numbering m nothing more is added.
  k = 0;
  EXPECT_EQ(buildcore_complete(p.lp, st.data(), head.data(), &k, rows.data(), nullptr), 5);
  EXPECT_EQ(k, 0);
}

TEST(DriversBuild, PrimalCrashOrderUnderCraind) {
  // Two columns compete for row 0; column 1's lower bound 0.001 puts it
  // behind column 0 unless the cost term (at most 0.01) turns the order.
  struct Case {
    int craind, objsen, first;
  };
  const Case cases[] = {{1, 1, 0}, {-1, 1, 1}, {0, 1, 0}, {1, -1, 1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "craind " << c.craind << " objsen " << c.objsen);
    sxtest::Lp p(2, 3, {1, 1, 0, 0, 0, 1}, "EE", {1, 1}, {1, 2, 3}, {0, 0.001, 0.5}, {1e20, 1e20, 1e20},
                 c.objsen);
    prepare(p.env, p.lp, 1);
    ASSERT_EQ(ZLVsetintparam(p.env, ZLV_PARAM_CRAIND, c.craind), 0);
    ASSERT_EQ(build_primal_crash_basis(p.env, p.lp, stat_of(p.lp), head_of(p.lp)), 0);
    EXPECT_EQ(head_of(p.lp)[0], c.first);
    EXPECT_EQ(head_of(p.lp)[1], 2);
    EXPECT_NE(stat_of(p.lp)[1 - c.first], 1);
  }
}

TEST(DriversBuild, PrimalCrashRetriesAfterALargePivotRatio) {
  // Column 0 pivots on 0.0009 in row 1 beside the slack of row 0: a pivot
  // ratio above 1000. The second attempt caps the slack row at 0.01, so
  // column 0 (0.5 there) stays out and row 1 gets an artificial column.
  sxtest::Lp p(3, 2, {0.5, 0, 0.0009, 0, 0, 1}, "LEE", {1, 1, 1}, {}, {}, {1e20, 1e20});
  prepare(p.env, p.lp, 1);
  const int32_t L = p.lp->lpdata->icols;
  ASSERT_EQ(build_primal_crash_basis(p.env, p.lp, stat_of(p.lp), head_of(p.lp)), 0);
  EXPECT_NE(stat_of(p.lp)[0], 1);
  EXPECT_EQ(stat_of(p.lp)[1], 1);
  const int32_t *head = head_of(p.lp);
  ASSERT_EQ(std::count_if(head, head + 3, [&](int32_t j) { return j >= L; }), 1);
  for (int32_t k = 0; k < 3; ++k) {
    if (head[k] >= L) {
      EXPECT_EQ(p.lp->lpdata->slack_rows[head[k] - p.lp->lpdata->wcols], 1);
    }
  }
  // Rows that are all inequalities keep the all-logical basis.
  sxtest::Lp q(2, 2, {1, 1, 1, -1}, "LG", {1, 0});
  prepare(q.env, q.lp, 1);
  ASSERT_EQ(build_primal_crash_basis(q.env, q.lp, stat_of(q.lp), head_of(q.lp)), 0);
  EXPECT_EQ(head_of(q.lp)[0], q.S());
  EXPECT_EQ(head_of(q.lp)[1], q.S() + 1);
}

TEST(DriversBuild, SlackBasisPerRowKind) {
  struct Case {
    const char *sense;
    int32_t artificials;
  } cases[] = {{"EEE", 3}, {"LGL", 0}, {"ELG", 1}};
  for (const Case &c : cases) {
    sxtest::Lp p(3, 2, {1, 2, 3, 1, 1, -1}, c.sense, {4, 1, 0});
    prepare(p.env, p.lp, 2);
    build_fallback_slack_basis(p.env, p.lp, stat_of(p.lp), head_of(p.lp));
    const LpData *d = p.lp->lpdata;
    EXPECT_EQ(d->icols_art - d->icols, c.artificials) << c.sense;
    expect_sound_basis(p.env, p.lp, c.sense);
    // Artificial columns left by an earlier build do not survive it.
    const int32_t a = simputil_add_artificial(p.lp, 0);
    ASSERT_GE(a, 0);
    stat_of(p.lp)[a] = 1;
    build_fallback_slack_basis(p.env, p.lp, stat_of(p.lp), head_of(p.lp));
    EXPECT_EQ(d->icols_art - d->icols, c.artificials) << c.sense;
    expect_sound_basis(p.env, p.lp, c.sense);
  }
}

TEST(DriversBuild, StoredStatusesWithOneBasicTooMany) {
  // 2 rows, 3 basic structural columns stored: the last in index order
  // becomes nonbasic; the work record's threshold is not overwritten.
  sxtest::Lp p(2, 3, {1, 0, 1, 0, 1, 1}, "LL", {4, 4});
  prepare(p.env, p.lp, 2);
  p.lp->simplex->markowitz = 0.02;
  const int cstat[] = {1, 1, 1}, rstat[] = {0, 0};
  ASSERT_EQ(ZLVcopybase(p.env, p.lp, cstat, rstat), 0);
  ASSERT_EQ(build_basis_from_stored(p.env, p.lp, stat_of(p.lp), head_of(p.lp)), 0);
  EXPECT_EQ(head_of(p.lp)[0], 0);
  EXPECT_EQ(head_of(p.lp)[1], 1);
  EXPECT_EQ(stat_of(p.lp)[2], 0);
  EXPECT_EQ(p.lp->simplex->markowitz, 0.02);
  expect_sound_basis(p.env, p.lp, "stored");
  // Every row basic, no structural: logicals plus artificial columns of the
  // basic equality rows.
  sxtest::Lp q(3, 2, {1, 2, 3, 1, 1, -1}, "LEE", {4, 1, 0});
  prepare(q.env, q.lp, 2);
  const int c2[] = {0, 0}, r2[] = {1, 1, 1};
  ASSERT_EQ(ZLVcopybase(q.env, q.lp, c2, r2), 0);
  ASSERT_EQ(build_basis_from_stored(q.env, q.lp, stat_of(q.lp), head_of(q.lp)), 0);
  EXPECT_EQ(q.lp->lpdata->icols_art - q.lp->lpdata->icols, 2);
  expect_sound_basis(q.env, q.lp, "all rows");
  // A singular stored basis of m columns is factorised with a repair.
  sxtest::Lp r(2, 2, {1, 1, 1, 1}, "LL", {4, 4});
  prepare(r.env, r.lp, 2);
  const int c3[] = {1, 1}, r3[] = {0, 0};
  ASSERT_EQ(ZLVcopybase(r.env, r.lp, c3, r3), 0);
  ASSERT_EQ(build_basis_from_stored(r.env, r.lp, stat_of(r.lp), head_of(r.lp)), 0);
  expect_sound_basis(r.env, r.lp, "singular");
}

TEST(DriversBuild, StoredValuesGiveSuperbasicColumnsToThePrimal) {
  // Column 2 is stored basic but finds no room: at 5 between 0 and 10 it
  // becomes superbasic with its value, at 1e-14 it rests at its lower bound.
  for (double v : {5.0, 1e-14}) {
    sxtest::Lp p(2, 3, {1, 0, 1, 0, 1, 1}, "LL", {4, 4});
    prepare(p.env, p.lp, 1);
    const int32_t cstat[] = {1, 1, 1}, rstat[] = {0, 0};
    const double x[] = {1, 1, v}, s[] = {0, 0};
    ASSERT_EQ(oddutil_install_start(p.env, p.lp, cstat, rstat, x, s, nullptr, nullptr, 0), 0);
    ASSERT_EQ(build_basis_from_stored(p.env, p.lp, stat_of(p.lp), head_of(p.lp)), 0);
    const IndexValueList &l = p.lp->solution->plist;
    if (v == 5.0) {
      EXPECT_EQ(stat_of(p.lp)[2], 3);
      ASSERT_EQ(l.count, 1);
      EXPECT_EQ(l.index[0], 2);
      EXPECT_EQ(l.value[0], 5.0);
    } else {
      EXPECT_EQ(stat_of(p.lp)[2], 0);
      EXPECT_EQ(l.count, 0);
    }
  }
  // Without stored values the list is still emptied: an entry left from an
  // earlier start would put a stale value on the column.
  sxtest::Lp q(2, 3, {1, 0, 1, 0, 1, 1}, "LL", {4, 4});
  prepare(q.env, q.lp, 1);
  const int cstat[] = {1, 1, 3}, rstat[] = {0, 0};
  ASSERT_EQ(ZLVcopybase(q.env, q.lp, cstat, rstat), 0);
  ASSERT_EQ(superbas_list_set(q.env, &q.lp->solution->plist, 2, 7.0), 0);
  stat_of(q.lp)[2] = 3;
  ASSERT_EQ(build_primal_superbasic_list(q.env, q.lp), 0);
  EXPECT_EQ(q.lp->solution->plist.count, 0);
}

TEST(DriversBuild, DispatcherChoices) {
  sxtest::Lp p(3, 2, {1, 2, 3, 1, 1, -1}, "LGE", {4, 1, 0});
  prepare(p.env, p.lp, 2);
  ASSERT_EQ(ZLVsetintparam(p.env, 1120, 1), 0);
  // A stored start with a structural column basic.
  const int cstat[] = {1, 0}, rstat[] = {1, 1, 0};
  ASSERT_EQ(ZLVcopybase(p.env, p.lp, cstat, rstat), 0);
  // Method 8 uses the stored statuses when the indicator allows.
  p.lp->solution->method = 8;
  build_advanced_basis(p.env, p.lp, stat_of(p.lp), head_of(p.lp), 1);
  EXPECT_EQ(stat_of(p.lp)[0], 1);
  int32_t v = 0;
  ASSERT_EQ(zlvparams_get_int(p.env, 1120, &v), 0);
  EXPECT_EQ(v, 1);
  // Indicator 0: the stored start is ignored; method 8 gets the slack basis.
  build_advanced_basis(p.env, p.lp, stat_of(p.lp), head_of(p.lp), 0);
  EXPECT_EQ(stat_of(p.lp)[0], 0);
  expect_sound_basis(p.env, p.lp, "slack");
  // A valid simplex solution with the indicator set is kept as it is.
  p.lp->solution->method = 2;
  p.lp->solution->available = 1;
  p.lp->solstat = 1;
  std::vector<int32_t> before(head_of(p.lp), head_of(p.lp) + 3);
  ASSERT_EQ(build_basis_position_map(p.env, p.lp), 0);
  build_advanced_basis(p.env, p.lp, stat_of(p.lp), head_of(p.lp), 1);
  EXPECT_EQ(std::vector<int32_t>(head_of(p.lp), head_of(p.lp) + 3), before);
  EXPECT_EQ(p.lp->solution->available, 0);
  EXPECT_EQ(build_position_map(p.lp), nullptr);
}

TEST(DriversBuild, PositionMapAgreesWithTheHead) {
  sxtest::Lp p(3, 2, {1, 2, 3, 1, 1, -1}, "LGE", {4, 1, 0});
  prepare(p.env, p.lp, 2);
  build_fallback_slack_basis(p.env, p.lp, stat_of(p.lp), head_of(p.lp));
  ASSERT_EQ(build_basis_position_map(p.env, p.lp), 0);
  const int32_t *map = build_position_map(p.lp);
  for (int32_t j = 0; j < p.N(); ++j) {
    const int32_t *at = std::find(head_of(p.lp), head_of(p.lp) + 3, j);
    EXPECT_EQ(map[j], at == head_of(p.lp) + 3 ? -1 : int32_t(at - head_of(p.lp))) << j;
  }
  // Refilled in place; freeing twice is harmless.
  std::swap(head_of(p.lp)[0], head_of(p.lp)[1]);
  ASSERT_EQ(build_basis_position_map(p.env, p.lp), 0);
  EXPECT_EQ(build_position_map(p.lp)[head_of(p.lp)[0]], 0);
  build_free_basis_position_map(p.env, p.lp);
  build_free_basis_position_map(p.env, p.lp);
  EXPECT_EQ(build_position_map(p.lp), nullptr);
}

TEST(DriversBuild, DualCrashOnUnitRows) {
  // x1 + x2 + x3 = 1 with bounds [0, 5] and costs 1, 2, 3: x1 basic with
  // dual value 1. x1 + x2 = 1 with bounds [0, 1] and costs 1, 2: x2 basic
  // with dual value 2 and x1 at its upper bound with reduced cost -1.
  {
    sxtest::Lp p(1, 3, {1, 1, 1}, "E", {1}, {1, 2, 3}, {0, 0, 0}, {5, 5, 5});
    prepare(p.env, p.lp, 2);
    ASSERT_EQ(build_dual_crash_basis(p.env, p.lp, stat_of(p.lp), head_of(p.lp)), 0);
    EXPECT_EQ(head_of(p.lp)[0], 0);
    const double *dj = solution_redcost(p.lp->solution);
    EXPECT_DOUBLE_EQ(dj[1], 1.0);
    EXPECT_DOUBLE_EQ(dj[2], 2.0);
    EXPECT_EQ(stat_of(p.lp)[1], 0);
    EXPECT_EQ(p.lp->simplex->crash_flag, 1);
  }
  {
    sxtest::Lp p(1, 2, {1, 1}, "E", {1}, {1, 2}, {0, 0}, {1, 1});
    prepare(p.env, p.lp, 2);
    ASSERT_EQ(build_dual_crash_basis(p.env, p.lp, stat_of(p.lp), head_of(p.lp)), 0);
    EXPECT_EQ(head_of(p.lp)[0], 1);
    EXPECT_EQ(stat_of(p.lp)[0], 2);
    EXPECT_DOUBLE_EQ(solution_redcost(p.lp->solution)[0], -1.0);
  }
}

// A free column seen while balancing a unit row still lets the final
// sweep run: x1 + x2 + x3 = 1.5 with x1 free and x2, x3 in [0, 1] at cost
// 0: the sweep moves x2 and x3 to their upper bounds and x3, where the
// activity crosses 1.5, becomes basic rather than the free column.
TEST(DriversBuild, DualCrashSweepsPastAFreeColumn) {
  sxtest::Lp p(1, 3, {1, 1, 1}, "E", {1.5}, {0, 0, 0}, {-1e20, 0, 0}, {1e20, 1, 1});
  prepare(p.env, p.lp, 2);
  ASSERT_EQ(build_dual_crash_basis(p.env, p.lp, stat_of(p.lp), head_of(p.lp)), 0);
  EXPECT_EQ(head_of(p.lp)[0], 2);
  EXPECT_EQ(stat_of(p.lp)[1], 2);
  EXPECT_EQ(stat_of(p.lp)[0], 3);
}

// Rows whose activity at the favoured bounds lies above the right-hand
// side are lowered. x1 + x2 = 1 in [0, 1] at costs -1, -2: the bisection
// moves x1 down, the sweep makes x2 basic (dual value -2, x1's reduced cost
// 1). With every bounded column at its lower bound already, the free
// column is basic; without one the row gets none (the costs 1e-9 keep the
// columns out of the crash, so an artificial column covers it).
TEST(DriversBuild, DualCrashLowersAUnitRow) {
  {
    sxtest::Lp p(1, 2, {1, 1}, "E", {1}, {-1, -2}, {0, 0}, {1, 1});
    prepare(p.env, p.lp, 2);
    ASSERT_EQ(build_dual_crash_basis(p.env, p.lp, stat_of(p.lp), head_of(p.lp)), 0);
    EXPECT_EQ(head_of(p.lp)[0], 1);
    EXPECT_EQ(stat_of(p.lp)[0], 0);
    EXPECT_DOUBLE_EQ(solution_redcost(p.lp->solution)[0], 1.0);
  }
  {
    sxtest::Lp p(1, 3, {1, 1, 1}, "E", {1}, {0, 0, 0}, {-1e20, 1, 1}, {1e20, 2, 2});
    prepare(p.env, p.lp, 2);
    ASSERT_EQ(build_dual_crash_basis(p.env, p.lp, stat_of(p.lp), head_of(p.lp)), 0);
    EXPECT_EQ(head_of(p.lp)[0], 0);
  }
  {
    sxtest::Lp p(1, 2, {1, 1}, "E", {1}, {1e-9, 1e-9}, {1, 1}, {2, 2});
    prepare(p.env, p.lp, 2);
    ASSERT_EQ(build_dual_crash_basis(p.env, p.lp, stat_of(p.lp), head_of(p.lp)), 0);
    EXPECT_GE(head_of(p.lp)[0], p.lp->lpdata->icols);
    EXPECT_EQ(stat_of(p.lp)[0], 0);
    EXPECT_EQ(stat_of(p.lp)[1], 0);
  }
}

// A row that no column and no artificial column can cover leaves the
// crash short of a basis: 9001, without factorising the head's unwritten
// positions.
TEST(DriversBuild, DualCrashShortOfABasisFactorisesNothing) {
  sxtest::Lp p(1, 2, {1, 1}, "E", {1}, {1e-9, 1e-9}, {1, 1}, {2, 2});
  prepare(p.env, p.lp, 2);
  LpData *d = p.lp->lpdata;
  double *coef = d->slack_coef;
  d->slack_coef = nullptr;  // no artificial column can be added
  head_of(p.lp)[0] = 12345;
  const long before = zelvo_test::factorisations();
  EXPECT_EQ(build_dual_crash_basis(p.env, p.lp, stat_of(p.lp), head_of(p.lp)), 9001);
  d->slack_coef = coef;
  EXPECT_EQ(zelvo_test::factorisations(), before);
  EXPECT_FALSE(ouris_has_factor(p.lp));
}

TEST(DriversBuild, DualCrashExclusions) {
  // Two unit rows sharing x1: the second is skipped once the first has its
  // basic column, so x2 keeps its cost as reduced cost.
  {
    sxtest::Lp p(2, 3, {1, 1, 0, 0, 1, 1}, "EE", {1, 1}, {1, 2, 3}, {0, 0, 0}, {5, 5, 5});
    prepare(p.env, p.lp, 2);
    ASSERT_EQ(build_dual_crash_basis(p.env, p.lp, stat_of(p.lp), head_of(p.lp)), 0);
    EXPECT_EQ(head_of(p.lp)[0], 0);
    EXPECT_DOUBLE_EQ(solution_redcost(p.lp->solution)[2], 3.0);
    EXPECT_GE(head_of(p.lp)[1], p.lp->lpdata->icols);  // an artificial column
  }
  // Costs of 1e-11 count as zero for the crash, 1e-9 do not.
  {
    sxtest::Lp p(2, 2, {2, 0, 0, 2}, "EE", {1, 1}, {1e-11, 1e-9});
    prepare(p.env, p.lp, 2);
    ASSERT_EQ(build_dual_crash_basis(p.env, p.lp, stat_of(p.lp), head_of(p.lp)), 0);
    EXPECT_EQ(stat_of(p.lp)[0], 1);
    EXPECT_NE(stat_of(p.lp)[1], 1);
  }
}

class DriversNetlibCrash : public ::testing::TestWithParam<const char *> {};

TEST_P(DriversNetlibCrash, CrashBasesAreNonsingular) {
  for (int32_t method : {1, 2}) {
    int st = -1;
    ZLVENV *env = env_openzelvo(&st);
    ZLVLP *lp = ZLVcreateprob(env, &st, GetParam());
    const std::string path = zelvo_test::data_path(std::string("netlib/") + GetParam() + ".mps.gz");
    ASSERT_EQ(ZLVreadcopyprob(env, lp, path.c_str(), nullptr), 0);
    ASSERT_EQ(load_build_range_columns(env, lp), 0);
    ASSERT_EQ(load_build_column_ends(env, lp), 0);
    ASSERT_EQ(load_build_slack_list(env, lp), 0);
    prepare(env, lp, method);
    const int s = method == 1 ? build_primal_crash_basis(env, lp, stat_of(lp), head_of(lp))
                              : build_dual_crash_basis(env, lp, stat_of(lp), head_of(lp));
    const std::string what = std::string(GetParam()) + (method == 1 ? " primal" : " dual");
    if (s == 0) {
      expect_sound_basis(env, lp, what);
    } else {
      // A rejected crash falls back to the slack basis.
      EXPECT_EQ(s, kBuildNoBasis) << what;
      build_advanced_basis(env, lp, stat_of(lp), head_of(lp), 0);
      expect_sound_basis(env, lp, what + " fallback");
    }
    ZLVfreeprob(env, &lp);
    ZLVcloseZELVO(&env);
  }
}

INSTANTIATE_TEST_SUITE_P(Models, DriversNetlibCrash,
                         ::testing::Values("afiro", "sc50a", "adlittle", "blend", "share2b",
                                           "recipe", "boeing2", "stocfor1", "israel", "kb2"));

}  // namespace
