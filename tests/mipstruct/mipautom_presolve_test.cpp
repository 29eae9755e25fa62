// Symmetry services of presolve: ordering pairs from the stabiliser chain of
// interchangeable continuous columns, and the aggregation of orbit classes.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "structenv.h"
#include "zelvo/mip/mipdbagg.h"
#include "zelvo/mipstruct/mipautom.h"
#include "zelvo/mipstruct/mipsymm.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

class OrderPairs : public StructEnv {
 protected:
  // Pairs for generators (cycle notation) over n continuous columns with
  // bounds [0, 1].
  std::vector<std::pair<int32_t, int32_t>> pairs(int32_t n, const std::vector<std::vector<int64_t>> &gens,
                                                 std::string types = "") {
    int st = 0;
    GeneratorList *list = mipautom_new_generator_list(env, &st);
    EXPECT_EQ(mipautom_genlist_init(env, list, n, 0, int64_t(gens.size()) + 1), 0);
    for (const auto &g : gens) EXPECT_EQ(mipautom_genlist_add(env, list, int64_t(g.size()), g.data()), 0);
    if (types.empty()) types.assign(size_t(n), 'C');
    std::vector<double> lb(size_t(n), 0), ub(size_t(n), 1);
    int32_t count = -1;
    int32_t *out = nullptr;
    EXPECT_EQ(mipautom_continuous_order_pairs(env, types.c_str(), lb.data(), ub.data(), list, &count, &out), 0);
    std::vector<std::pair<int32_t, int32_t>> r;
    for (int32_t k = 0; k < count; ++k) r.push_back({out[2 * k], out[2 * k + 1]});
    EXPECT_EQ(count == 0, out == nullptr);
    if (out != nullptr) zlvsys_free(env->allocator, &out);
    mipautom_free_symmetry(env, &list);
    return r;
  }
  // The full symmetric group on n points: a transposition and an n-cycle.
  static std::vector<std::vector<int64_t>> symmetric(int32_t n) {
    std::vector<int64_t> cyc;
    for (int32_t k = 0; k < n; ++k) cyc.push_back(k);
    cyc.push_back(0);
    return {{0, 1, 0}, cyc};
  }
};

TEST_F(OrderPairs, GroupOrderAndColumnCountDecide) {
  // Six columns: order 720, below 1000.
  EXPECT_TRUE(pairs(6, symmetric(6)).empty());
  // Seven: order 5040 and 21 pairs, level by level.
  const auto p7 = pairs(7, symmetric(7));
  ASSERT_EQ(p7.size(), 21u);
  size_t k = 0;
  for (int32_t i = 0; i < 7; ++i)
    for (int32_t x = i + 1; x < 7; ++x, ++k) EXPECT_EQ(p7[k], std::make_pair(i, x));
  // A cyclic group of order 7 gives none.
  EXPECT_TRUE(pairs(7, {symmetric(7)[1]}).empty());
  // Five continuous columns of widest range give none, even in a larger
  // symmetric group whose other columns are integer.
  EXPECT_TRUE(pairs(7, symmetric(7), "CCCCCII").empty());
  // More than 100 generators give none.
  std::vector<std::vector<int64_t>> many(101, std::vector<int64_t>{0, 1, 0});
  many.push_back(symmetric(7)[1]);
  EXPECT_TRUE(pairs(7, many).empty());
}

TEST_F(OrderPairs, StabiliserChainHoldsTheBasicOrbits) {
  // S_3 x S_4 on points {0,1,2} and {3,...,6}: basic orbits of sizes
  // 3, 2, 1, 4, 3, 2, 1.
  const int32_t t = 7;
  const std::vector<std::vector<int64_t>> cycles = {{0, 1, 0}, {0, 1, 2, 0}, {3, 4, 3}, {3, 4, 5, 6, 3}};
  int32_t ng = int32_t(cycles.size());
  auto **gens = static_cast<int64_t **>(zlvsys_calloc(env->allocator, size_t(ng), sizeof(int64_t *)));
  for (int32_t g = 0; g < ng; ++g) {
    gens[g] = static_cast<int64_t *>(zlvsys_malloc(env->allocator, size_t(t) * sizeof(int64_t)));
    mipautom_cycles_to_perm(t, int64_t(cycles[size_t(g)].size()), cycles[size_t(g)].data(), gens[g], nullptr);
  }
  auto ***table = static_cast<int64_t ***>(zlvsys_calloc(env->allocator, size_t(t), sizeof(int64_t **)));
  for (int32_t i = 0; i < t; ++i)
    table[i] = static_cast<int64_t **>(zlvsys_calloc(env->allocator, size_t(t), sizeof(int64_t *)));
  ASSERT_EQ(mipautom_schreier_sims(env, t, &ng, &gens, table, detmt_env_clock(env)), 0);
  EXPECT_EQ(ng, 0);
  const int sizes[] = {3, 2, 1, 4, 3, 2, 1};
  for (int32_t i = 0; i < t; ++i) {
    int size = 0;
    for (int32_t x = 0; x < t; ++x) {
      if (table[i][x] == nullptr) continue;
      ++size;
      EXPECT_GE(x, i);
      EXPECT_EQ(table[i][x][i], x);  // maps the base point onto x
      for (int32_t b = 0; b < i; ++b) EXPECT_EQ(table[i][x][b], b);  // fixes the earlier base points
    }
    EXPECT_EQ(size, sizes[i]) << i;
  }
  mipautom_free_transversals(env, t, &table);
  EXPECT_EQ(table, nullptr);
}

// An orbit chain a -> b -> c -> a with a flagged records x_b = x_a and
// x_c = x_b; a column in no class stays a root.
TEST_F(OrderPairs, OrbitClassesBecomeEqualities) {
  int st = 0;
  OrbitClassRecord *orbits = mipsymm_orbits_new(env, 4, &st);
  ASSERT_EQ(st, 0);
  orbits->link[0] = 1;
  orbits->link[1] = 3;
  orbits->link[3] = 0;
  orbits->flags[0] = 1;
  orbits->count = 2;
  AggForest *f = nullptr;
  ASSERT_EQ(mipdbagg_create(env, &f, 0, 4, 4), 0);
  std::vector<double> lb(4, 0), ub(4, 5);
  mipautom_aggregate_orbits(env, orbits, f, "CCCC", lb.data(), ub.data());
  EXPECT_EQ(f->links, 2);
  double a = 1, b = 0;
  EXPECT_EQ(mipdbagg_find(env, f, 3, &a, &b), mipdbagg_find(env, f, 0, &a, &b));
  EXPECT_EQ(mipdbagg_find(env, f, 1, &a, &b), mipdbagg_find(env, f, 0, &a, &b));
  EXPECT_EQ(mipdbagg_find(env, f, 2, &a, &b), 2);
  mipdbagg_free(env, &f);
  zlvsys_free(env->allocator, &orbits);
}

}  // namespace
