#include <gtest/gtest.h>

#include <vector>

#include "lutestutil.h"

using namespace zelvo_test;

namespace {

template <class R, class I>
struct V {
  using Real = R;
  using Index = I;
};

template <class T>
class KernelA : public ::testing::Test {};
using Variants = ::testing::Types<V<double, int32_t>, V<double, int64_t>, V<long double, int64_t>,
                                  V<long double, int32_t>>;
TYPED_TEST_SUITE(KernelA, Variants);

TYPED_TEST(KernelA, RandomSparseBasesSolveLikeDense) {
  using R = typename TypeParam::Real;
  using I = typename TypeParam::Index;
  for (uint64_t seed = 1; seed <= 6; ++seed) {
    int32_t m = int32_t(5 + seed * 9);
    DenseMatrix b = random_sparse_basis(m, 3, seed);
    LuFactorT<R, I> *f = nullptr;
    int st = fill_factor_from_dense<R, I>(nullptr, &f, b);
    ASSERT_EQ(st, 0) << seed;
    EXPECT_EQ(f->valid, 1);
    EXPECT_LT(factor_residual(f, b), 1e-9) << seed;
    std::vector<double> rhs(static_cast<size_t>(m));
    for (int32_t i = 0; i < m; ++i) rhs[size_t(i)] = double(i % 7) - 3.0;
    EXPECT_LT(max_abs_diff(ref_ftran(f, rhs), dense_solve(b, rhs, false)), 1e-9);
    EXPECT_LT(max_abs_diff(ref_btran(f, rhs), dense_solve(b, rhs, true)), 1e-9);
    lu_record_free(nullptr, &f);
  }
}

}  // namespace
