// The primal simplex from an optimal basis with many columns at their
// upper bound: the batched push priced such a column with its reduced cost
// negated twice, moved it to its lower bound as if that improved, moved it
// back in the next batch, and so on until a limit, while the objective it
// tracked fell without end. From an optimal basis it must stop at once.
#include <gtest/gtest.h>

#include <vector>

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

}  // namespace
