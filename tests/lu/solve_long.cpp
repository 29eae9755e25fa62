// Long runs of the solve checks: many random bases, larger orders and long
// update sequences, every solve kind against dense Gaussian elimination
// with the search on and off, and the pricing pair solve.
#include <gtest/gtest.h>

#include <vector>

#include "solvefixture.h"

using namespace zelvo_test;
using namespace zelvo_solve_test;

namespace {

template <class T>
class SolvesLong : public ::testing::Test {};
TYPED_TEST_SUITE(SolvesLong, Variants);

TYPED_TEST(SolvesLong, RandomBasesAndUpdateSequences) {
  using R = typename TypeParam::Real;
  using I = typename TypeParam::Index;
  for (uint64_t seed = 1; seed <= 6; ++seed)
    for (int32_t m : {40, 120, 300})
      for (int32_t k : {0, 25, 80}) {
        Fixture<R, I> fx(m, seed % 2 == 0 ? 1 : 3, seed * 1000 + uint64_t(m));
        if (k > 0) fx.update(k, seed + uint64_t(m));
        SCOPED_TRACE(::testing::Message() << "seed=" << seed << " m=" << m << " updates=" << fx.f->updates);
        check_all_solves(fx, seed * 31 + uint64_t(k));
        fx.f->hypersparse_off = 1;
        check_all_solves(fx, seed * 37 + uint64_t(k));
        fx.f->hypersparse_off = 0;
        // Pair solve: row of the inverse and B^-T alpha.
        std::mt19937_64 gen(seed);
        std::uniform_int_distribution<int32_t> pick(0, m - 1);
        std::vector<double> av(size_t(m), 0.0);
        std::vector<int32_t> ai(static_cast<size_t>(m));
        DenseIndexedVec alpha{m, 0, ai.data(), av.data()};
        for (int e = 0; e < 12; ++e) {
          int32_t j = pick(gen);
          if (av[size_t(j)] != 0) continue;
          av[size_t(j)] = 1.0 + 0.25 * e;
          ai[size_t(alpha.nnz++)] = j;
        }
        const int32_t r = pick(gen);
        std::vector<double> row = dense_row_of_inverse(fx.b, r), wt = dense_solve(fx.b, av, true);
        std::vector<int32_t> oi(static_cast<size_t>(m));
        std::vector<double> ov(static_cast<size_t>(m)), w(static_cast<size_t>(m));
        SparseVec out{0, oi.data(), ov.data()};
        solve_btran_pair(fx.f, &out, r, w.data(), &alpha, fx.clock);
        EXPECT_LT(max_abs_diff(densify(out, m), row), 1e-9 * m * scale_of(row));
        EXPECT_LT(max_abs_diff(w, wt), 1e-8 * m * scale_of(wt));
        EXPECT_TRUE(fx.work_is_zero());
      }
}

}  // namespace
