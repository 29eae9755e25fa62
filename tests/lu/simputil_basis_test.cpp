// Simplex utilities that read a simplex solution: residual tolerances,
// degeneracy, the stored basis, fixed columns taken out and put back, and
// the final infeasibilities, and the condition estimate of the factored
// basis. One small LP with a hand-made basis:
//   min x0 + 2 x1 + 3 x2
//   r0: x0 + x1 <= 4      (slack column 3)
//   r1:      x1 + x2 = 3
//   0 <= x0 <= 10, 0 <= x1 <= 5, x2 = 2 (fixed)
// basis: slack of r0 at position 0 (value 3), x1 at position 1 (value 1).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../support/failalloc.h"
#include "zelvo.h"
#include "zelvo/api/apiframe.h"
#include "zelvo/lu/faclink.h"
#include "zelvo/lu/simputil.h"
#include "zelvo/lu/solve.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/load.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/simplex/dualopt.h"
#include "zelvo/simplex/primopt.h"

namespace {

struct SmallLp {
  ZLVENVptr handle = nullptr;
  ZLVLPptr lp = nullptr;
  ZLVENV *env = nullptr;
  ZLVLP *p = nullptr;
  bool ready = false;

  explicit SmallLp(Allocator *alloc = nullptr) {
    int status = -1;
    handle = alloc != nullptr ? ZLVEopenZELVOallocator(reinterpret_cast<ZLVALLOCATOR *>(alloc), &status)
                              : ZLVopenZELVO(&status);
    if (handle == nullptr) return;
    env = api_inner_env(handle);
    lp = ZLVcreateprob(handle, &status, "small");
    if (lp == nullptr) return;
    const double obj[3] = {1, 2, 3}, rhs[2] = {4, 3}, lb[3] = {0, 0, 2}, ub[3] = {10, 5, 2};
    const char sense[2] = {'L', 'E'};
    const int beg[3] = {0, 1, 3}, cnt[3] = {1, 2, 1}, ind[4] = {0, 0, 1, 1};
    const double val[4] = {1, 1, 1, 1};
    if (ZLVcopylp(handle, lp, 3, 2, 1, obj, rhs, sense, beg, cnt, ind, val, lb, ub, nullptr) != 0) return;
    p = reinterpret_cast<ZLVLP *>(lp);
    if (cache_sync_lp(env, p) != 0 || load_build_column_ends(env, p) != 0 ||
        load_build_slack_list(env, p) != 0 || load_set_solution(env, p, 1) != 0)
      return;
    SolutionRecord *s = p->solution;
    const int32_t stat[4] = {0, 1, 0, 1};
    for (int k = 0; k < 4; ++k) s->icol[k] = stat[k];
    s->irow[0] = 3;
    s->irow[1] = 1;
    s->drow[1][0] = 3;
    s->drow[1][1] = 1;
    s->drow[2][0] = 0;  // basic costs
    s->drow[2][1] = 2;
    s->drow[0][0] = 0;  // duals
    s->drow[0][1] = 2;
    for (int k = 0; k < 4; ++k) s->dcol[k] = 0;
    s->dcol[0] = 1;                                  // 1 - 0
    s->dcol[2] = 1;                                  // 3 - 2
    ready = p->lpdata->icols == 4 && p->lpdata->wcols == 3;
  }
  ~SmallLp() {
    if (lp != nullptr) ZLVfreeprob(handle, &lp);
    if (handle != nullptr) ZLVcloseZELVO(&handle);
  }
  SolutionRecord *sol() { return p->solution; }
};

#define NEED_LP(fx) ASSERT_TRUE((fx).ready) << "the small LP did not load"

TEST(SimpUtilBasis, ResidualTolerances) {
  SmallLp fx;
  NEED_LP(fx);
  DetClock *clock = detmt_dummy_clock();
  // Exact point: the tolerances stay.
  double t = 1e-7;
  ASSERT_EQ(simputil_residual_tol(fx.env, fx.p, &t, clock), 0);
  EXPECT_DOUBLE_EQ(t, 1e-7);
  t = 1e-7;
  ASSERT_EQ(simputil_dual_residual_tol(fx.env, fx.p, &t, clock), 0);
  EXPECT_DOUBLE_EQ(t, 1e-7);
  // x1 off by 1e-5: both rows have residual 1e-5, g = 2e-5; from below
  // 1e-6 the rise stops at 1e-6, from 1e-5 it takes g.
  fx.sol()->drow[1][1] = 1 + 1e-5;
  t = 1e-7;
  ASSERT_EQ(simputil_residual_tol(fx.env, fx.p, &t, clock), 0);
  EXPECT_DOUBLE_EQ(t, 1e-6);
  t = 1e-5;
  ASSERT_EQ(simputil_residual_tol(fx.env, fx.p, &t, clock), 0);
  EXPECT_NEAR(t, 2e-5, 1e-15);
  // The same in the dense work array of a factor of the basis.
  double markowitz = 0.01;
  fx.sol()->drow[1][1] = 1;
  ASSERT_EQ(factor_factorize(fx.env, fx.p, &markowitz, 1, nullptr, 1e-11), 0);
  fx.sol()->drow[1][1] = 1 + 1e-5;
  t = 1e-5;
  ASSERT_EQ(simputil_residual_tol(fx.env, fx.p, &t, clock), 0);
  EXPECT_NEAR(t, 2e-5, 1e-15);
  // Dual: y1 off by 3e-6, g = 6e-6, at most ten times t.
  fx.sol()->drow[0][1] = 2 + 3e-6;
  t = 3e-7;
  ASSERT_EQ(simputil_dual_residual_tol(fx.env, fx.p, &t, clock), 0);
  EXPECT_DOUBLE_EQ(t, 1e-6);
  t = 2e-6;
  ASSERT_EQ(simputil_dual_residual_tol(fx.env, fx.p, &t, clock), 0);
  EXPECT_NEAR(t, 6e-6, 1e-15);
  // No basic solution.
  load_free_solution_arrays(fx.env, fx.p);
  EXPECT_EQ(simputil_residual_tol(fx.env, fx.p, &t, clock), 1217);
  EXPECT_EQ(simputil_dual_residual_tol(fx.env, fx.p, &t, clock), 1217);
  EXPECT_EQ(simputil_primal_degeneracy(fx.env, fx.p), 0.0);
}

// With a simplex work record the residual is taken against its right-hand
// side (b less the nonbasic columns at their values as the iterations keep
// it), not against b and the bounds: a nonbasic value the record carries
// but the bounds do not show is part of the residual.
TEST(SimpUtilBasis, ResidualAgainstTheWorkRecord) {
  SmallLp fx;
  NEED_LP(fx);
  DetClock *clock = detmt_dummy_clock();
  ASSERT_EQ(load_set_simplex_data(fx.env, fx.p, 8, 0.0), 0);
  double *nb = fx.p->simplex->drow;
  nb[0] = 4;  // x0 at 0
  nb[1] = 1;  // 3 less x2 at 2
  double t = 1e-5;
  ASSERT_EQ(simputil_residual_tol(fx.env, fx.p, &t, clock), 0);
  EXPECT_DOUBLE_EQ(t, 1e-5);
  nb[1] = 1 + 1e-5;
  ASSERT_EQ(simputil_residual_tol(fx.env, fx.p, &t, clock), 0);
  EXPECT_NEAR(t, 2e-5, 1e-15);
}

// Under standard dual pricing (primal tolerance) and primal devex pricing
// (optimality tolerance) the first residual of a run sets the tolerance
// outright, even below the old value; later ones only raise it.
TEST(SimpUtilBasis, ResidualTolerancesSetOnceInMode1) {
  SmallLp fx;
  NEED_LP(fx);
  DetClock *clock = detmt_dummy_clock();
  ASSERT_EQ(dualopt_init_work(fx.env, fx.p), 0);
  ASSERT_EQ(poptutil_init_work(fx.env, fx.p), 0);
  struct Case {
    bool dual_side;  // primal residual under the dual record, else dual residual
    int32_t mode;
    double t0, first, second;
  };
  const Case cases[] = {
      {true, 1, 1e-7, 1e-10, 1e-7},
      {true, 5, 1e-7, 1e-7, 1e-7},
      {false, 1, 1e-7, 1e-10, 1e-7},
      {false, 4, 1e-7, 1e-7, 1e-7},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(::testing::Message() << (c.dual_side ? "primal residual" : "dual residual") << " mode " << c.mode);
    fx.p->dual->pricing = c.mode;
    fx.p->dual->word11 = 0;
    fx.p->primal->pricing_mode = c.mode;
    fx.p->primal->residual_tol_set = 0;
    auto run = [&](double t) {
      EXPECT_EQ(c.dual_side ? simputil_residual_tol(fx.env, fx.p, &t, clock)
                            : simputil_dual_residual_tol(fx.env, fx.p, &t, clock),
                0);
      return t;
    };
    EXPECT_DOUBLE_EQ(run(c.t0), c.first);
    EXPECT_DOUBLE_EQ(run(c.t0), c.second);
  }
  // Once set, a larger residual still raises it within the cap.
  fx.p->dual->pricing = 1;
  fx.sol()->drow[1][1] = 1 + 1e-5;
  double t = 1e-7;
  ASSERT_EQ(simputil_residual_tol(fx.env, fx.p, &t, clock), 0);
  EXPECT_DOUBLE_EQ(t, 1e-6);
  EXPECT_EQ(fx.p->dual->word11, 1);
}

TEST(SimpUtilBasis, Degeneracy) {
  SmallLp fx;
  NEED_LP(fx);
  EXPECT_EQ(simputil_primal_degeneracy(fx.env, fx.p), 0.0);
  fx.sol()->drow[1][1] = 5 - 1e-7;  // x1 at its upper bound within EPRHS
  EXPECT_EQ(simputil_primal_degeneracy(fx.env, fx.p), 0.5);
  // Reduced costs 0 at the two basic columns out of four.
  EXPECT_EQ(simputil_dual_degeneracy(fx.env, fx.p), 0.5);
}

TEST(SimpUtilBasis, StoredBasisMapsSlacksAndArtificials) {
  SmallLp fx;
  NEED_LP(fx);
  const double norms[2] = {2.5, 4.0};
  ASSERT_EQ(simputil_store_basis(fx.env, fx.p, norms), 0);
  const BasisRecord *b = fx.p->basis;
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(std::vector<int32_t>(b->cstat, b->cstat + 3), (std::vector<int32_t>{0, 1, 0}));
  EXPECT_EQ(std::vector<int32_t>(b->rstat, b->rstat + 2), (std::vector<int32_t>{1, 0}));
  EXPECT_EQ(b->last_word, 2);
  EXPECT_EQ(std::vector<int32_t>(b->rowint, b->rowint + 2), (std::vector<int32_t>{-1, 1}));
  EXPECT_EQ(std::vector<double>(b->dnorm, b->dnorm + 2), (std::vector<double>{2.5, 4.0}));
  EXPECT_EQ(b->x, nullptr);  // values only on request
  // An artificial of r1 basic in place of x1, values requested: the row is
  // basic and the head names the row.
  int32_t art = simputil_add_artificial(fx.p, 1);
  ASSERT_EQ(art, 4);
  EXPECT_EQ(fx.sol()->icol[art], 0);
  fx.sol()->icol[art] = 1;
  fx.sol()->icol[1] = 2;
  fx.sol()->irow[1] = art;
  fx.sol()->drow[1][1] = 0;
  ASSERT_EQ(ZLVsetintparam(fx.handle, 1085, 2), 0);
  ASSERT_EQ(simputil_store_basis(fx.env, fx.p, nullptr), 0);
  b = fx.p->basis;
  EXPECT_EQ(std::vector<int32_t>(b->rstat, b->rstat + 2), (std::vector<int32_t>{1, 1}));
  EXPECT_EQ(std::vector<int32_t>(b->rowint, b->rowint + 2), (std::vector<int32_t>{-1, -2}));
  EXPECT_EQ(std::vector<double>(b->dnorm, b->dnorm + 2), (std::vector<double>{1.0, 1.0}));
  ASSERT_NE(b->x, nullptr);
  EXPECT_EQ(std::vector<double>(b->x, b->x + 3), (std::vector<double>{0, 5, 2}));
  EXPECT_EQ(std::vector<double>(b->rowval, b->rowval + 2), (std::vector<double>{3, 0}));
  simputil_drop_artificials(fx.p);
  EXPECT_EQ(fx.p->lpdata->icols_art, 4);
  // Not a simplex solution: nothing stored.
  load_free_basis(fx.env, fx.p);
  fx.sol()->method = 0;
  EXPECT_EQ(simputil_store_basis(fx.env, fx.p, nullptr), 0);
  EXPECT_EQ(fx.p->basis, nullptr);
}

TEST(SimpUtilBasis, FixedColumnsOutAndBack) {
  SmallLp fx;
  NEED_LP(fx);
  LpData *d = fx.p->lpdata;
  std::vector<int32_t> marks(4, -1);
  SimpBoundsCounts counts{};
  ASSERT_EQ(simputil_check_bounds(fx.env, fx.p, marks.data(), &counts), 0);
  ASSERT_EQ(counts.fixed_cols, 1);
  ASSERT_EQ(marks[2], 2);
  SimpFixedColumns list;
  simputil_fixed_init(&list);
  ASSERT_EQ(simputil_save_bounds(fx.env, fx.p, &list, marks.data(), 1, d->lb, d->ub, d->rhs, 0.5), 0);
  EXPECT_EQ(d->lb[2], 0);
  EXPECT_EQ(d->ub[2], 0);
  EXPECT_EQ(d->rhs[0], 4);
  EXPECT_EQ(d->rhs[1], 1);
  EXPECT_EQ(list.offset, 0.5 + 3 * 2);
  // A second save changes nothing more.
  ASSERT_EQ(simputil_save_bounds(fx.env, fx.p, &list, marks.data(), 1, d->lb, d->ub, d->rhs, 0.5), 0);
  EXPECT_EQ(d->rhs[1], 1);
  // x2 basic: its lower bound returns into its basic value only when the
  // solution's values are kept, and a dual simplex solution's only when its
  // record's dual flag is set.
  struct Case {
    int32_t status, method, sol_method, dfeas;
    double want;
  } cases[] = {{1, 1, 1, 0, 7}, {2, 1, 1, 0, 5}, {2, 0, 1, 0, 7}, {3, 2, 1, 0, 5},
               {3, 2, 2, 1, 7}, {1, 1, 2, 1, 7}, {1, 1, 2, 0, 5}, {3, 2, 2, 0, 5}};
  for (const Case &c : cases) {
    fx.sol()->method = c.sol_method;
    fx.sol()->dfeas = c.dfeas;
    if (!list.saved) {
      ASSERT_EQ(simputil_save_bounds(fx.env, fx.p, &list, marks.data(), 1, d->lb, d->ub, d->rhs, 0.5), 0);
    }
    fx.sol()->icol[2] = 1;
    fx.sol()->irow[1] = 2;
    fx.sol()->drow[1][1] = 5;
    fx.p->solstat = c.status;
    simputil_restore_bounds(fx.env, fx.p, &list, c.method, detmt_dummy_clock());
    EXPECT_EQ(fx.sol()->drow[1][1], c.want) << c.status << " " << c.method << " " << c.sol_method << " " << c.dfeas;
    EXPECT_EQ(d->lb[2], 2);
    EXPECT_EQ(d->ub[2], 2);
    EXPECT_EQ(d->rhs[1], 3);
    EXPECT_EQ(list.offset, d->objoffset);
  }
  // The list is reallocated when the count drops far below its room.
  for (auto [f, cap] : {std::pair{500, 500}, {400, 500}, {250, 250}}) {
    ASSERT_EQ(simputil_save_bounds(fx.env, fx.p, &list, marks.data(), f, d->lb, d->ub, d->rhs, 0), 0);
    EXPECT_EQ(list.capacity, cap) << f;
    simputil_restore_bounds(fx.env, fx.p, &list, 0, detmt_dummy_clock());
  }
  simputil_fixed_free(fx.env, &list);
  EXPECT_EQ(list.index, nullptr);
}

TEST(SimpUtilBasis, FinalInfeasibilitiesDowngradeOptimal) {
  SmallLp fx;
  NEED_LP(fx);
  fx.p->solstat = 1;
  ASSERT_EQ(simputil_max_infeasibilities(fx.env, fx.p), 0);
  EXPECT_EQ(fx.p->solstat, 1);
  EXPECT_EQ(fx.sol()->dscalar[1], 0);
  // x1 basic above its upper bound by 0.5.
  fx.sol()->drow[1][1] = 5.5;
  ASSERT_EQ(simputil_max_infeasibilities(fx.env, fx.p), 0);
  EXPECT_EQ(fx.p->solstat, 5);
  EXPECT_EQ(fx.sol()->dscalar[1], 0.5);
  // A nonbasic column with an improving reduced cost: dual infeasible.
  fx.p->solstat = 1;
  fx.sol()->drow[1][1] = 1;
  fx.sol()->dcol[0] = -1e-3;
  ASSERT_EQ(simputil_max_infeasibilities(fx.env, fx.p), 0);
  EXPECT_EQ(fx.p->solstat, 5);
  EXPECT_EQ(fx.sol()->dscalar[3], 1e-3);
  // Other statuses are left alone.
  fx.p->solstat = 2;
  ASSERT_EQ(simputil_max_infeasibilities(fx.env, fx.p), 0);
  EXPECT_EQ(fx.p->solstat, 2);
}

// B = [slack of r0, x1] = [[1, 1], [0, 1]]: ||B|| = 2, ||B^-1|| = 2.
TEST(SimpUtilBasis, ConditionOfTheFactoredBasis) {
  SmallLp fx;
  NEED_LP(fx);
  double est = 0;
  EXPECT_EQ(solve_d_nnz_condition(fx.env, fx.p, &est, 1e37), 1258);
  EXPECT_EQ(est, -1);
  double markowitz = 0.01;
  ASSERT_EQ(factor_factorize(fx.env, fx.p, &markowitz, 1, nullptr, 1e-11), 0);
  ASSERT_NE(fx.p->factor, nullptr);
  auto cond = [&](double bound) {
    return lu_visit(fx.p->factor, [&]<class R, class I>() { return solve_condition<R, I>(fx.env, fx.p, &est, bound); });
  };
  // A lower estimate of kappa = 4 from one backward and one forward solve.
  EXPECT_EQ(cond(1e37), 0);
  EXPECT_LE(est, 4.0 + 1e-12);
  EXPECT_GE(est, 2.0);
  EXPECT_EQ(cond(0.5), 0);
  EXPECT_EQ(est, 1e75);
}

// An artificial column behind the first m logical slots is a unit column
// of its row like a slack: B = [artificial of r0, x1], as above.
TEST(SimpUtilBasis, ConditionWithALateArtificialBasic) {
  SmallLp fx;
  NEED_LP(fx);
  ASSERT_EQ(simputil_add_artificial(fx.p, 1), 4);
  ASSERT_EQ(simputil_add_artificial(fx.p, 0), 5);
  fx.sol()->icol[3] = 0;
  fx.sol()->icol[5] = 1;
  fx.sol()->irow[0] = 5;
  double markowitz = 0.01, est = 0;
  ASSERT_EQ(factor_factorize(fx.env, fx.p, &markowitz, 1, nullptr, 1e-11), 0);
  int st = lu_visit(fx.p->factor, [&]<class R, class I>() { return solve_condition<R, I>(fx.env, fx.p, &est, 1e37); });
  EXPECT_EQ(st, 0);
  EXPECT_LE(est, 4.0 + 1e-12);
  EXPECT_GE(est, 2.0);
}

// A range column in the basis is a matrix column of its own, and the unit
// column of its row.
TEST(SimpUtilBasis, ConditionWithARangeColumnBasic) {
  int status = -1;
  ZLVENVptr handle = ZLVopenZELVO(&status);
  ASSERT_NE(handle, nullptr);
  ZLVENV *env = api_inner_env(handle);
  ZLVLPptr lp = ZLVcreateprob(handle, &status, "ranged");
  const double obj[1] = {1}, rhs[1] = {1}, rng[1] = {2}, lb[1] = {0}, ub[1] = {10};
  const char sense[1] = {'R'};
  const int beg[1] = {0}, cnt[1] = {1}, ind[1] = {0};
  const double val[1] = {4};
  ZLVLP *p = reinterpret_cast<ZLVLP *>(lp);
  ASSERT_EQ(ZLVcopylp(handle, lp, 1, 1, 1, obj, rhs, sense, beg, cnt, ind, val, lb, ub, rng), 0);
  ASSERT_EQ(cache_sync_lp(env, p), 0);
  ASSERT_EQ(load_build_range_columns(env, p), 0);
  ASSERT_EQ(load_build_column_ends(env, p), 0);
  ASSERT_EQ(load_build_slack_list(env, p), 0);
  ASSERT_EQ(p->lpdata->wcols, 2);
  ASSERT_EQ(load_set_solution(env, p, 1), 0);
  // The ranged row's own column is its range column: no artificial.
  EXPECT_EQ(simputil_find_or_add_artificial(env, p, 0, detmt_dummy_clock()), 1);
  EXPECT_EQ(p->lpdata->icols_art, p->lpdata->icols);
  p->solution->icol[0] = 0;
  p->solution->icol[1] = 1;
  p->solution->irow[0] = 1;
  double markowitz = 0.01, est = 0;
  ASSERT_EQ(factor_factorize(env, p, &markowitz, 1, nullptr, 1e-11), 0);
  int st = lu_visit(p->factor, [&]<class R, class I>() { return solve_condition<R, I>(env, p, &est, 1e37); });
  EXPECT_EQ(st, 0);
  EXPECT_EQ(est, 1.0);
  ZLVfreeprob(handle, &lp);
  ZLVcloseZELVO(&handle);
}

// Store the basis with values, then install it again as the working
// solution: statuses, head, values, the fixed column at its bound, and the
// objective recomputed; a basic row without a slack gets an artificial.
TEST(SimpUtilBasis, ReloadStoredSolution) {
  SmallLp fx;
  NEED_LP(fx);
  EXPECT_EQ(simputil_reload_solution(fx.env, fx.p), 0);  // nothing stored: nothing changes
  EXPECT_EQ(fx.sol()->irow[0], 3);
  ASSERT_EQ(ZLVsetintparam(fx.handle, 1085, 2), 0);
  ASSERT_EQ(simputil_store_basis(fx.env, fx.p, nullptr), 0);
  fx.sol()->irow[0] = fx.sol()->irow[1] = 0;
  ASSERT_EQ(simputil_reload_solution(fx.env, fx.p), 0);
  SolutionRecord *s = fx.sol();
  ASSERT_NE(s->x, nullptr);
  EXPECT_EQ(std::vector<double>(s->x, s->x + 4), (std::vector<double>{0, 1, 2, 3}));
  EXPECT_EQ(std::vector<int32_t>(s->icol, s->icol + 4), (std::vector<int32_t>{0, 1, 0, 1}));
  EXPECT_EQ(std::vector<int32_t>(s->irow, s->irow + 2), (std::vector<int32_t>{3, 1}));
  EXPECT_EQ(std::vector<double>(s->drow[1], s->drow[1] + 2), (std::vector<double>{3, 1}));
  EXPECT_EQ(s->slack[0], 3);
  EXPECT_EQ(s->dscalar[0], 2.0 * 1 + 3.0 * 2);
  EXPECT_EQ(s->available, 1);
  EXPECT_EQ(fx.p->lpdata->icols_art, 4);
  // Row r1 (no slack) stored basic in place of x1.
  fx.p->basis->rowint[1] = -2;
  fx.p->basis->rstat[1] = 1;
  fx.p->basis->cstat[1] = 0;
  ASSERT_EQ(simputil_reload_solution(fx.env, fx.p), 0);
  s = fx.sol();
  EXPECT_EQ(fx.p->lpdata->icols_art, 5);
  EXPECT_EQ(s->irow[1], 4);
  EXPECT_EQ(s->icol[4], 1);
  EXPECT_EQ(s->icol[1], 0);
}

// A barrier solution of an LP with a ranged row: r0: x0 + x1 <= 4, r1:
// 1 <= x1 <= 3 (working column 2 is r1's range column). Values x, slacks,
// reduced costs and duals as given; the crossover's indicators when
// `indicators`.
struct BarrierLp {
  ZLVENVptr handle = nullptr;
  ZLVLPptr lp = nullptr;
  ZLVENV *env = nullptr;
  ZLVLP *p = nullptr;
  bool ready = false;
  explicit BarrierLp(bool indicators, Allocator *alloc = nullptr) {
    int status = -1;
    handle = alloc != nullptr ? ZLVEopenZELVOallocator(reinterpret_cast<ZLVALLOCATOR *>(alloc), &status)
                              : ZLVopenZELVO(&status);
    if (handle == nullptr) return;
    env = api_inner_env(handle);
    lp = ZLVcreateprob(handle, &status, "ranged");
    if (lp == nullptr) return;
    const double obj[2] = {1, 1}, rhs[2] = {4, 1}, lb[2] = {0, 0}, ub[2] = {10, 10}, rng[2] = {0, 2};
    const char sense[2] = {'L', 'R'};
    const ZLVNNZ beg[2] = {0, 1};
    const int cnt[2] = {1, 2}, ind[3] = {0, 0, 1};
    const double val[3] = {1, 1, 1};
    if (ZLVcopylp(handle, lp, 2, 2, 1, obj, rhs, sense, beg, cnt, ind, val, lb, ub, rng) != 0) return;
    p = reinterpret_cast<ZLVLP *>(lp);
    if (cache_sync_lp(env, p) != 0 || load_build_range_columns(env, p) != 0 ||
        load_set_solution(env, p, 4) != 0 || p->lpdata->wcols != 3)
      return;
    SolutionRecord *s = p->solution;
    Allocator *a = env->allocator != nullptr ? env->allocator : zlvallocator_default;
    auto *v = static_cast<double *>(zlvsys_calloc(a, 10, sizeof(double)));
    if (v == nullptr) return;
    s->owned = v;
    s->x = v;
    s->dcol = v + 3;
    s->slack = v + 6;
    s->drow[0] = v + 8;
    const double x[3] = {1, 2, 1}, dj[3] = {0.5, 0, 0}, sl[2] = {1, 0}, pi[2] = {0, 1};
    for (int k = 0; k < 3; ++k) {
      s->x[k] = x[k];
      s->dcol[k] = dj[k];
    }
    for (int k = 0; k < 2; ++k) {
      s->slack[k] = sl[k];
      s->drow[0][k] = pi[k];
    }
    if (indicators) {
      auto *ind3 = static_cast<double *>(zlvsys_malloc(a, 8 * sizeof(double)));
      if (ind3 == nullptr) return;
      s->barind_block = ind3;
      s->barind_col = ind3;
      s->barind_upper = ind3 + 3;
      s->barind_row = ind3 + 6;
      const double lo[3] = {0.125, 0.25, 0.375}, up[3] = {0.5, 0.625, 0.75}, row[2] = {0.875, -1};
      for (int k = 0; k < 3; ++k) {
        s->barind_col[k] = lo[k];
        s->barind_upper[k] = up[k];
      }
      for (int k = 0; k < 2; ++k) s->barind_row[k] = row[k];
      s->barind_filled = 1;
    }
    s->available = 1;
    ready = true;
  }
  ~BarrierLp() {
    if (lp != nullptr) ZLVfreeprob(handle, &lp);
    if (handle != nullptr) ZLVcloseZELVO(&handle);
  }
};

// The store of a barrier solution copies its values and, when the run wrote
// them, its indicators into the record's spare arrays: the structural
// columns' two and the rows' as they are, the range column's two summed at
// its row. Without indicators the spare arrays stay empty; a failed
// allocation leaves no record and nothing behind.
TEST(SimpUtilBasis, BarrierSolutionKeepsItsIndicators) {
  for (bool indicators : {false, true}) {
    BarrierLp fx(indicators);
    ASSERT_TRUE(fx.ready);
    ASSERT_EQ(simputil_store_basis(fx.env, fx.p, nullptr), 0);
    const BasisRecord *b = fx.p->basis;
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(std::vector<double>(b->x, b->x + 2), (std::vector<double>{1, 2}));
    EXPECT_EQ(std::vector<double>(b->pi, b->pi + 2), (std::vector<double>{0, 1}));
    if (!indicators) {
      for (void *q : b->aux) {
        EXPECT_EQ(q, nullptr);
      }
      continue;
    }
    const auto *lo = static_cast<const double *>(b->aux[0]);
    const auto *up = static_cast<const double *>(b->aux[1]);
    const auto *row = static_cast<const double *>(b->aux[2]);
    ASSERT_NE(lo, nullptr);
    ASSERT_NE(up, nullptr);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(std::vector<double>(lo, lo + 2), (std::vector<double>{0.125, 0.25}));
    EXPECT_EQ(std::vector<double>(up, up + 2), (std::vector<double>{0.5, 0.625}));
    EXPECT_EQ(std::vector<double>(row, row + 2), (std::vector<double>{0.875, 0.375 + 0.75}));
  }
  zelvo_test::FailAllocator fa;
  {
    BarrierLp fx(true, fa.get());
    ASSERT_TRUE(fx.ready);
    bool stored = false;
    for (int64_t k = 1; k <= 16 && !stored; ++k) {
      load_free_basis(fx.env, fx.p);
      fa.set_fail_at(fa.requests() + k);
      const int st = simputil_store_basis(fx.env, fx.p, nullptr);
      fa.set_fail_at(0);
      stored = st == 0;
      if (!stored) {
        EXPECT_EQ(st, 1001) << k;
        EXPECT_EQ(fx.p->basis, nullptr) << k;
      }
    }
    EXPECT_TRUE(stored);
    ASSERT_NE(fx.p->basis, nullptr);
    EXPECT_NE(fx.p->basis->aux[2], nullptr);
  }
  EXPECT_EQ(fa.live(), 0);
}

// Out of memory: the save leaves the bounds as they were and frees its
// list; the store leaves no basis record behind.
TEST(SimpUtilBasis, AllocationFailures) {
  zelvo_test::FailAllocator fa;
  {
    SmallLp fx(fa.get());
    NEED_LP(fx);
    LpData *d = fx.p->lpdata;
    std::vector<int32_t> marks = {0, 0, 2, 0};
    SimpFixedColumns list;
    simputil_fixed_init(&list);
    for (int64_t k = 1; k <= 4; ++k) {
      fa.set_fail_at(fa.requests() + k);
      int st = simputil_save_bounds(fx.env, fx.p, &list, marks.data(), 1, d->lb, d->ub, d->rhs, 0);
      fa.set_fail_at(0);
      if (st == 0) {
        simputil_restore_bounds(fx.env, fx.p, &list, 0, detmt_dummy_clock());
        break;
      }
      EXPECT_EQ(st, 1001) << k;
      EXPECT_EQ(list.index, nullptr);
      EXPECT_EQ(list.saved, 0);
      EXPECT_EQ(d->lb[2], 2);
      EXPECT_EQ(d->rhs[1], 3);
    }
    simputil_fixed_free(fx.env, &list);
    for (int64_t k = 1; k <= 8; ++k) {
      load_free_basis(fx.env, fx.p);
      fa.set_fail_at(fa.requests() + k);
      int st = simputil_store_basis(fx.env, fx.p, nullptr);
      fa.set_fail_at(0);
      if (st == 0) break;
      EXPECT_EQ(st, 1001) << k;
      EXPECT_EQ(fx.p->basis, nullptr) << k;
    }
  }
  EXPECT_EQ(fa.live(), 0);
}

void collect_text(void *handle, const char *text) { static_cast<std::string *>(handle)->append(text); }

// A failed basis-file write is reported on the error channel and returned:
// no stored basis for the recovery file, a name too long to open.
TEST(SimpUtilBasis, BasisFileWriterFailureIsReported) {
  SmallLp fx;
  NEED_LP(fx);
  std::string errors;
  ZLVCHANNELptr res, warn, err, log;
  ASSERT_EQ(ZLVgetchannels(fx.handle, &res, &warn, &err, &log), 0);
  ZLVaddfuncdest(fx.handle, err, &errors, collect_text);
  EXPECT_EQ(simputil_write_basis_file(fx.env, fx.p, 'X'), 1262);
  EXPECT_NE(errors.find("1262"), std::string::npos) << errors;
  std::string longname(400, 'a');
  longname += ".mps";
  char *old = fx.p->lpdata->name;
  fx.p->lpdata->name = longname.data();
  errors.clear();
  EXPECT_EQ(simputil_write_basis_file(fx.env, fx.p, 0), 1422);
  EXPECT_NE(errors.find("1422"), std::string::npos) << errors;
  fx.p->lpdata->name = old;
}

}  // namespace
