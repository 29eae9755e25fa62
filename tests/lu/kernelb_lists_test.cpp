// Kernel B list preparation: a long basis list is thinned by variable
// weight, entries keeping their order in both lists.
#include <gtest/gtest.h>

#include <vector>

#include "kbmodel.h"
#include "zelvo/lu/kernelb.h"

using namespace zelvo_test;

TEST(KernelBLists, ThinsLongBasisListsByWeight) {
  // m = 5, so lists up to 6 entries stay as they are.
  struct Case {
    const char *what;
    std::vector<int32_t> basis;
    std::vector<double> w;  // weight of variable v at w[v]
    int32_t wide;
    std::vector<int32_t> kept, held;
  };
  const std::vector<Case> cases = {
      {"at the limit", {0, 1, 2, 3, 4, 5}, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, 0,
       {0, 1, 2, 3, 4, 5}, {}},
      {"smallest weights leave",
       {0, 1, 2, 3, 4, 5, 6, 7}, {5, 1, 4, 1, 3, 2, 6, 7, 1, 1, 1}, 0,
       {0, 2, 4, 5, 6, 7}, {1, 3}},
      {"equal weights: the back of the list leaves", {0, 1, 2, 3, 4, 5, 6, 7},
       {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, 0, {0, 1, 2, 3, 4, 5}, {6, 7}},
      {"equal smallest weights: the later ones leave first", {0, 1, 2, 3, 4, 5, 6, 7, 8},
       {2, 1, 2, 1, 2, 1, 2, 1, 1, 1, 1}, 0, {0, 1, 2, 3, 4, 6}, {5, 7, 8}},
      {"below the floor", {0, 1, 2, 3, 4, 5, 6, 7}, {1, -1, 1, -2, 1, 1, -1, 1, 1, 1, 1}, 0,
       {0, 2, 4, 5, 7}, {1, 3, 6}},
      {"too few above the floor: largest weights come back",
       {0, 1, 2, 3, 4, 5, 6, 7}, {1, -3, 1, -1, -5, -2, 1, 1, 1, 1, 1}, 0,
       {0, 2, 3, 6, 7}, {1, 4, 5}},
      {"wide mode untouched", {0, 1, 2, 3, 4, 5, 6, 7}, {1, -3, 1, -1, -5, -2, 1, 1, 1, 1, 1}, 1,
       {0, 1, 2, 3, 4, 5, 6, 7}, {}},
  };
  Model M(rank_three(), "LLLLL");
  for (const Case &c : cases) {
    std::vector<int32_t> basis(c.basis), held(c.basis.size(), -1);
    int32_t nb = int32_t(basis.size()), nh = 0;
    ASSERT_EQ(factor_b_prepare_lists(M.env, M.lp, &nb, basis.data(), &nh, held.data(), 0.0,
                                     c.w.data(), c.wide, nullptr),
              0)
        << c.what;
    basis.resize(size_t(nb));
    held.resize(size_t(nh));
    EXPECT_EQ(basis, c.kept) << c.what;
    EXPECT_EQ(held, c.held) << c.what;
  }
}
