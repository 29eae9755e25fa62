// The primal simplex from an optimal basis with many columns at their
// upper bound: the batched push priced such a column with its reduced cost
// negated twice, moved it to its lower bound as if that improved, moved it
// back in the next batch, and so on until a limit, while the objective it
// tracked fell without end. From an optimal basis it must stop at once.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/support.h"
#include "zelvo.h"

namespace {

// n singleton rows x_i <= 10 with 0 <= x_i <= 1; even columns cost -1 and
// sit at their upper bound, odd ones cost +1 and sit at their lower bound.
// Enough rows and candidates for the batched push to run. Statuses: 0 at
// lower, 1 basic, 2 at upper.
TEST(PrimalPushBounds, OptimalBasisWithColumnsAtBothBoundsTakesNoIteration) {
  const int n = 600;
  int st = 0;
  ZLVENVptr env = ZLVopenZELVO(&st);
  ASSERT_EQ(st, 0);
  ZLVsetintparam(env, ZLV_PARAM_SCRIND, 0);
  ZLVsetintparam(env, ZLV_PARAM_ITLIM, 20000);
  ZLVsetdblparam(env, ZLV_PARAM_TILIM, 20);
  ZLVLPptr lp = ZLVcreateprob(env, &st, "bounds");
  ASSERT_EQ(st, 0);
  std::vector<double> obj(n), lb(n, 0.0), ub(n, 1.0), rhs(n, 10.0), val(n, 1.0);
  std::vector<ZLVNNZ> beg(n);
  std::vector<int> cnt(n, 1), ind(n), cstat(n), rstat(n, 1);
  std::vector<char> sense(n, 'L');
  for (int j = 0; j < n; ++j) {
    obj[j] = j % 2 == 0 ? -1.0 : 1.0;
    beg[j] = j;
    ind[j] = j;
    cstat[j] = j % 2 == 0 ? 2 : 0;
  }
  ASSERT_EQ(ZLVcopylp(env, lp, n, n, 1, obj.data(), rhs.data(), sense.data(), beg.data(), cnt.data(),
                      ind.data(), val.data(), lb.data(), ub.data(), nullptr),
            0);
  ASSERT_EQ(ZLVcopybase(env, lp, cstat.data(), rstat.data()), 0);
  ASSERT_EQ(ZLVprimopt(env, lp), 0);
  EXPECT_EQ(ZLVgetstat(env, lp), 1);
  EXPECT_EQ(ZLVgetitcnt(env, lp), 0);
  double z = 0.0;
  ASSERT_EQ(ZLVgetobjval(env, lp, &z), 0);
  EXPECT_DOUBLE_EQ(z, -300.0);
  std::vector<double> x(n);
  ASSERT_EQ(ZLVgetx(env, lp, x.data(), 0, n - 1), 0);
  for (int j = 0; j < n; ++j) ASSERT_EQ(x[j], j % 2 == 0 ? 1.0 : 0.0) << j;
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
}

// fit2p (3000 rows, 13525 boxed columns): the primal crossover after the
// barrier ran 19.5 million pushes to the time limit, and so did the primal
// simplex from the optimal basis. Both end optimal, the crossover in a few
// hundred iterations and the simplex from the basis in none.
TEST(PrimalPushBounds, Fit2pCrossoverAndPrimalFromItsBasisEndOptimal) {
  const double want = 6.8464293294e+04;
  const std::string file = zelvo_test::data_path("netlib/fit2p.mps.gz");
  int st = 0;
  ZLVENVptr env = ZLVopenZELVO(&st);
  ASSERT_EQ(st, 0);
  ZLVsetintparam(env, ZLV_PARAM_SCRIND, 0);
  ZLVsetdblparam(env, ZLV_PARAM_TILIM, 10);
  ZLVLPptr lp = ZLVcreateprob(env, &st, "fit2p");
  ASSERT_EQ(ZLVreadcopyprob(env, lp, file.c_str(), nullptr), 0);
  ASSERT_EQ(ZLVhybbaropt(env, lp, 'p'), 0);
  EXPECT_EQ(ZLVgetstat(env, lp), 1);
  EXPECT_LE(ZLVgetitcnt(env, lp), 1000);
  double z = 0.0;
  ASSERT_EQ(ZLVgetobjval(env, lp, &z), 0);
  EXPECT_LE(std::fabs(z - want), 1e-6 * want);
  const int n = ZLVgetnumcols(env, lp), m = ZLVgetnumrows(env, lp);
  std::vector<int> cstat(static_cast<size_t>(n)), rstat(static_cast<size_t>(m));
  ASSERT_EQ(ZLVgetbase(env, lp, cstat.data(), rstat.data()), 0);
  ZLVLPptr again = ZLVcreateprob(env, &st, "again");
  ASSERT_EQ(ZLVreadcopyprob(env, again, file.c_str(), nullptr), 0);
  ASSERT_EQ(ZLVcopybase(env, again, cstat.data(), rstat.data()), 0);
  ASSERT_EQ(ZLVprimopt(env, again), 0);
  EXPECT_EQ(ZLVgetstat(env, again), 1);
  EXPECT_EQ(ZLVgetitcnt(env, again), 0);
  ASSERT_EQ(ZLVgetobjval(env, again, &z), 0);
  EXPECT_LE(std::fabs(z - want), 1e-6 * want);
  ZLVfreeprob(env, &again);
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
}

}  // namespace
