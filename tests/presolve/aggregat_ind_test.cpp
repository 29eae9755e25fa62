// Indicator items under substitution: the rewrite onto the kept column,
// with and without the per-column item lists, the state's item appends,
// and the rewrite inside the aggregator and the forest substitution.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "presolve_fixture.h"
#include "zelvo/mip/mipdbagg.h"
#include "zelvo/mipext/mipivar.h"
#include "zelvo/presolve/aggregat.h"
#include "zelvo/presolve/predbagg.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/runtime/zlvsys.h"

using namespace presolve_test;

namespace {

struct Item {
  int32_t z, x, act;
  char sense;
  double rhs;
};

class Items : public EnvFixture {
 protected:
  void TearDown() override {
    aggregat_free_indicator_index(inner(), &index);
    mipivar_free(inner(), &set);
    EnvFixture::TearDown();
  }
  void make(const std::vector<Item> &items) {
    mipivar_free(inner(), &set);
    ASSERT_EQ(mipivar_create(inner(), int32_t(items.size()), &set), 0);
    for (const Item &t : items) {
      const int32_t i = set->count++;
      set->indcol[i] = t.z;
      set->lincol[i] = t.x;
      set->state[i] = t.act;
      set->sense[i] = t.sense;
      set->rhs[i] = t.rhs;
      set->bigmrow[i] = -1;
    }
  }
  Item at(int32_t i) const {
    return {set->indcol[i], set->lincol[i], set->state[i], set->sense[i], set->rhs[i]};
  }
  IndicatorSet *set = nullptr;
  AggIndicatorIndex *index = nullptr;
};

TEST_F(Items, RewriteOntoTheKeptColumn) {
  struct Case {
    const char *name;
    std::string types;  // columns 0..3
    int32_t p, k;
    double ap, ak, b;
    Item before, after;
    int32_t flags;  // on k
  };
  const Case cases[] = {
      // x + y = 2 without x: z = 1 implies x <= 5 becomes y >= -3.
      {"bound", "CCBC", 0, 1, 1, 1, 2, {2, 0, 1, 'L', 5}, {2, 1, 1, 'G', -3}, 0x5000},
      // y integer, x <= 2.5: y >= -0.5 rounds up to 0.
      {"integer", "CIBC", 0, 1, 1, 1, 2, {2, 0, 1, 'L', 2.5}, {2, 1, 1, 'G', 0}, 0x5000},
      // 2 x - y = 0 keeps the direction: x >= 1 becomes y >= 2.
      {"same direction", "CCBC", 0, 1, 2, -1, 0, {2, 0, -1, 'G', 1}, {2, 1, -1, 'G', 2}, 0x5000},
      // z + w = 1: the binary hands its items to w with the activation flipped.
      {"binary", "BCCC", 0, 1, 1, 1, 1, {0, 2, 1, 'E', 4}, {1, 2, -1, 'E', 4}, 0x5000},
      // z - w = 0: same direction, activation kept.
      {"binary kept", "BCCC", 0, 1, 1, -1, 0, {0, 2, 1, 'L', 4}, {1, 2, 1, 'L', 4}, 0x3000},
  };
  for (const bool with_index : {false, true}) {
    for (const Case &c : cases) {
      make({c.before, {3, 3, 1, 'L', 7}});
      std::string types = c.types;
      std::vector<int32_t> flags(4, 0);
      aggregat_free_indicator_index(inner(), &index);
      aggregat_substitute_indicators(inner(), set, 4, flags.data(), types.data(), c.p, c.ap, c.ak,
                                     c.b, c.k, with_index ? &index : nullptr);
      const Item got = at(0);
      EXPECT_EQ(got.z, c.after.z) << c.name;
      EXPECT_EQ(got.x, c.after.x) << c.name;
      EXPECT_EQ(got.act, c.after.act) << c.name;
      EXPECT_EQ(got.sense, c.after.sense) << c.name;
      EXPECT_DOUBLE_EQ(got.rhs, c.after.rhs) << c.name;
      EXPECT_EQ(flags[size_t(c.k)], c.flags) << c.name;
      // The item on other columns is untouched; a binary p makes k binary.
      EXPECT_EQ(at(1).x, 3) << c.name;
      EXPECT_EQ(at(1).rhs, 7) << c.name;
      if (c.types[size_t(c.p)] == 'B') {
        EXPECT_EQ(types[size_t(c.k)], 'B') << c.name;
      }
    }
  }
}

TEST_F(Items, IndexFollowsTheRewrittenItems) {
  // Items on x0 (two) and x2; x0 goes onto x1, then x1 onto x3: the index
  // finds the moved items under x1.
  make({{5, 0, 1, 'L', 1}, {5, 2, 1, 'L', 2}, {5, 0, 1, 'G', 3}});
  std::string types = "CCCCCB";
  aggregat_substitute_indicators(inner(), set, 6, nullptr, types.data(), 0, 1, -1, 0, 1, &index);
  ASSERT_NE(index, nullptr);
  aggregat_substitute_indicators(inner(), set, 6, nullptr, types.data(), 1, 1, -1, 1, 3, &index);
  EXPECT_EQ(at(0).x, 3);
  EXPECT_EQ(at(0).rhs, 0);  // x0 = x1 = x3 + 1
  EXPECT_EQ(at(2).x, 3);
  EXPECT_EQ(at(2).rhs, 2);
  EXPECT_EQ(at(1).x, 2);
}

TEST_F(Items, NoItemsOnlyPassTheBinaryType) {
  make({});
  std::string types = "BC";
  aggregat_substitute_indicators(inner(), set, 2, nullptr, types.data(), 0, 1, 1, 1, 1, &index);
  EXPECT_EQ(types, "BB");
  EXPECT_EQ(index, nullptr);
}

// ---- The state's items ------------------------------------------------------------

class StateItems : public EnvFixture {
 protected:
  // x0 in [0, 10], x1 in [0, 3], z binary; x0 + x1 = 2.
  void build() {
    Model m{{0, 0, 0}, {10, 3, 1}, {1, 1, 0}, {{1, 1, 0}}, "E", {2}, {}, "CCB"};
    ASSERT_EQ(load(env, lp, m), 0);
    ASSERT_EQ(preutil_create_presolve(inner(), lp, nullptr, -1, 0, 0), 0);
    ps = lp->presolve;
    // Lock flags as the indicator layer leaves them; freed with the state.
    if (ps->col_lock == nullptr)
      ps->col_lock = static_cast<int32_t *>(
          zlvsys_calloc(inner()->allocator, size_t(ps->col_capacity), sizeof(int32_t)));
    ASSERT_NE(ps->col_lock, nullptr);
  }
  IndicatorSet *items() { return static_cast<IndicatorSet *>(ps->ind_copy); }
  PresolveState *ps = nullptr;
};

// Both continuous letters count as continuous in a row's integer count.
TEST_F(StateItems, CompactionCountsEitherContinuousLetterAsContinuous) {
  Model m{{0, 0, 0}, {10, 3, 1}, {1, 1, 0}, {{1, 1, 1}}, "L", {2}, {}, "CCB"};
  ASSERT_EQ(load(env, lp, m), 0);
  ASSERT_EQ(preutil_create_presolve(inner(), lp, nullptr, -1, 0, 0), 0);
  ps = lp->presolve;
  ASSERT_NE(ps->row_int_count, nullptr);
  ps->ctype[0] = 'c';
  ASSERT_EQ(preutil_compact_rows(inner(), ps), 0);
  EXPECT_EQ(ps->row_int_count[0], 1);
}

TEST_F(StateItems, AppendCreatesAndGrowsTheCopy) {
  build();
  ASSERT_EQ(ps->ind_copy, nullptr);
  ASSERT_EQ(preutil_append_indicators(inner(), ps, 2, 'L', 2, 5.0), 0);
  ASSERT_NE(items(), nullptr);
  ASSERT_EQ(preutil_append_indicators(inner(), ps, 3, 'G', 2, -1.0), 0);
  const IndicatorSet *s = items();
  ASSERT_EQ(s->count, 5);
  EXPECT_GE(s->capacity, 5);
  for (int32_t t = 0; t < 5; ++t) {
    EXPECT_EQ(s->sense[t], t < 2 ? 'L' : 'G');
    EXPECT_EQ(s->rhs[t], t < 2 ? 5.0 : -1.0);
    EXPECT_EQ(s->indcol[t], 2);
    EXPECT_EQ(s->bigmrow[t], -1);
  }
  EXPECT_EQ(preutil_append_indicators(inner(), ps, 2100000000, 'L', 2, 0), 1810);
  EXPECT_EQ(items()->count, 5);
}

TEST_F(StateItems, AggregatorMovesItemsOntoTheKeptColumn) {
  build();
  ASSERT_EQ(preutil_append_indicators(inner(), ps, 1, 'L', 2, 5.0), 0);
  items()->lincol[0] = 0;
  ps->col_lock[0] |= 0x3000;
  ASSERT_EQ(aggregat_aggregate(inner(), lp, nullptr, 0), 0);
  ASSERT_EQ(ps->agg_substitutions, 1);
  ASSERT_EQ(ps->col_count0[0], -1);
  const IndicatorSet *s = items();
  EXPECT_EQ(s->lincol[0], 1);
  EXPECT_EQ(s->sense[0], 'G');
  EXPECT_EQ(s->rhs[0], -3);
  EXPECT_EQ(ps->col_lock[1] & 0x5000, 0x5000);
  // Both item indexes were rebuilt for the state's columns.
  EXPECT_NE(s->byind_beg, nullptr);
  EXPECT_NE(s->bylin_beg, nullptr);
}

TEST_F(StateItems, ForestSubstitutionMovesItems) {
  build();
  ASSERT_EQ(predbagg_init_forest(inner(), ps, nullptr), 0);
  ASSERT_EQ(preutil_append_indicators(inner(), ps, 1, 'G', 2, 4.0), 0);
  items()->lincol[0] = 0;
  AggForest *f = ps->agg_forest;
  f->parent[0] = 1;  // x0 = 2 x1 + 1
  f->scale[0] = 2;
  f->shift[0] = 1;
  ++f->links;
  int64_t n = 0;
  ASSERT_EQ(predbagg_bound_aggregation(inner(), lp, ps, 1, 1, &n), 0);
  ASSERT_EQ(n, 1);
  EXPECT_EQ(items()->lincol[0], 1);
  EXPECT_EQ(items()->sense[0], 'G');
  EXPECT_DOUBLE_EQ(items()->rhs[0], 1.5);
}

}  // namespace
