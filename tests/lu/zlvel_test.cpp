// Eta file: growth targets of the reserve, identity etas, the first-eta
// map and the skipping list kernel.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <vector>

#include "zelvo/lu/zlvel.h"
#include "zelvo/runtime/detmt.h"

namespace {

template <class R, class I>
struct V {
  using Real = R;
  using Index = I;
};
template <class T>
class EtaFile : public ::testing::Test {};
using Variants = ::testing::Types<V<double, int32_t>, V<double, int64_t>, V<long double, int64_t>,
                                  V<long double, int32_t>>;
TYPED_TEST_SUITE(EtaFile, Variants);

template <class R>
struct Row {
  std::vector<int32_t> idx;
  std::vector<R> val;
  SparseVec v{};
  Row(std::vector<int32_t> i, std::vector<R> x) : idx(std::move(i)), val(std::move(x)) {
    v = SparseVec{int32_t(idx.size()), idx.data(), reinterpret_cast<double *>(val.data())};
  }
};

TYPED_TEST(EtaFile, ReserveTargets) {
  using R = typename TypeParam::Real;
  using I = typename TypeParam::Index;
  EtaFileT<R, I> e;
  zlvel_eta_init(&e);
  ASSERT_EQ(zlvel_eta_alloc(nullptr, &e, 50, 1, 10), 0);
  // Fewer than 5 etas: exactly needed + n + 1.
  ASSERT_EQ(zlvel_eta_reserve(nullptr, &e, 7), 0);
  EXPECT_EQ(int64_t(e.entry_capacity), 7 + 7 + 1);
  // Nine etas, automatic, needed 1000: trunc(1.2 * 1000 / 10 * 100).
  e.count = 9;
  for (int32_t k = 0; k <= 9; ++k) e.start[k] = I(k * 100);
  ASSERT_EQ(zlvel_eta_reserve(nullptr, &e, 100), 0);
  EXPECT_EQ(int64_t(e.entry_capacity), 12000);
  EXPECT_EQ(e.count, 9);
  // Beyond the maximum: refused without growing.
  e.entry_max = e.entry_capacity;
  EXPECT_EQ(zlvel_eta_reserve(nullptr, &e, 20000), 1);
  EXPECT_EQ(int64_t(e.entry_capacity), 12000);
  zlvel_eta_free(nullptr, &e);
  EXPECT_EQ(e.capacity, -1);
}

TYPED_TEST(EtaFile, AppendIdentityMapAndKernels) {
  using R = typename TypeParam::Real;
  using I = typename TypeParam::Index;
  const int32_t m = 6;
  DetClock *clock = detmt_dummy_clock();
  EtaFileT<R, I> e;
  zlvel_eta_init(&e);
  ASSERT_EQ(zlvel_eta_alloc(nullptr, &e, 10, 1, m), 0);
  ASSERT_EQ(zlvel_eta_resize_entries(nullptr, &e, 32), 0);
  // Stale map entries from an earlier use are reset by the first append.
  for (int32_t s = 0; s < m; ++s) e.first_eta[s] = 0;
  Row<R> r0({2, 4}, {R(1), R(-3)});
  zlvel_eta_append(&e, 2, &r0.v, 2.0, clock);
  EXPECT_EQ(e.count, 1);
  EXPECT_EQ(e.first_eta[2], 0);
  EXPECT_EQ(e.first_eta[4], 0);
  EXPECT_EQ(e.first_eta[0], kEtaNoEta);
  // An identity (p, x) with pivot x is stored uncounted and cannot be hidden.
  Row<R> id({5}, {R(4)});
  zlvel_eta_append(&e, 5, &id.v, 4.0, clock);
  EXPECT_EQ(e.count, 1);
  SparseVec view{};
  zlvel_eta_last(&e, &view);
  ASSERT_EQ(view.count, 1);
  EXPECT_EQ(view.indices[0], 5);
  EXPECT_EQ(double(reinterpret_cast<R *>(view.values)[0]), 1.0);
  zlvel_eta_hide_last(&e);
  EXPECT_EQ(e.count, 1);
  // Second counted eta; forward: w[p] = sum v * w[s].
  Row<R> r1({1, 4}, {R(2), R(1)});
  zlvel_eta_append(&e, 1, &r1.v, 1.0, clock);
  EXPECT_EQ(e.count, 2);
  EXPECT_EQ(e.first_eta[1], 1);
  EXPECT_EQ(e.first_eta[4], 0);
  std::vector<R> w = {0, 1, 1, 0, 2, 0};
  zlvel_eta_apply_dense(&e, w.data(), clock);
  EXPECT_EQ(double(w[2]), 0.5 * 1 - 1.5 * 2);  // (1, -3) / 2
  EXPECT_EQ(double(w[1]), 2 * 1 + 2);
  // List form on an empty list applies nothing.
  std::vector<R> z(m, R(0));
  std::vector<int32_t> marks(m, 0), list(m);
  int32_t len = 0;
  zlvel_eta_apply_list(&e, z.data(), marks.data(), list.data(), &len, clock);
  EXPECT_EQ(len, 0);
  // Only slot 1 listed: the first eta is skipped, the second lists nothing new.
  z[1] = R(3);
  marks[1] = 1;
  list[len++] = 1;
  zlvel_eta_apply_list(&e, z.data(), marks.data(), list.data(), &len, clock);
  EXPECT_EQ(double(z[1]), 6.0);
  EXPECT_EQ(len, 1);
  // Transposed: newest first; w[p] moves onto the entries.
  std::vector<R> t(m, R(0));
  t[1] = R(1);
  zlvel_eta_apply_transposed_dense(&e, t.data(), clock);
  EXPECT_EQ(double(t[1]), 2.0);
  EXPECT_EQ(double(t[4]), 1.0 - 1.5 * 0);  // eta 0 has pivot 2, t[2] = 0: untouched
  // Copy reproduces the entries.
  EtaFileT<R, I> c;
  zlvel_eta_init(&c);
  ASSERT_EQ(zlvel_eta_copy(nullptr, &c, &e), 0);
  EXPECT_EQ(c.count, 2);
  EXPECT_EQ(int64_t(c.start[2]), 4);
  EXPECT_EQ(c.pivot[1], 1);
  zlvel_eta_reset(&c);
  EXPECT_EQ(c.count, 0);
  zlvel_eta_free(nullptr, &c);
  zlvel_eta_free(nullptr, &e);
}

// Three etas: (2: 0.5 s2, -1.5 s4), (1: 2 s1, 1 s4), (5: 1 s5, 2 s3).
template <class R, class I>
void three_etas(EtaFileT<R, I> *e, DetClock *clock) {
  zlvel_eta_init(e);
  ASSERT_EQ(zlvel_eta_alloc(nullptr, e, 10, 1, 6), 0);
  ASSERT_EQ(zlvel_eta_resize_entries(nullptr, e, 32), 0);
  Row<R> r0({2, 4}, {R(1), R(-3)}), r1({1, 4}, {R(2), R(1)}), r2({5, 3}, {R(1), R(2)});
  zlvel_eta_append(e, 2, &r0.v, 2.0, clock);
  zlvel_eta_append(e, 1, &r1.v, 1.0, clock);
  zlvel_eta_append(e, 5, &r2.v, 1.0, clock);
}

// The two-vector kernels list by their own rule (the second vector only, or
// either with skipping); the transposed list form lists every slot it writes;
// NaN counts as nonzero in listing and in the transposed skip.
TYPED_TEST(EtaFile, PairTransposedListAndNaN) {
  using R = typename TypeParam::Real;
  using I = typename TypeParam::Index;
  const int32_t m = 6;
  DetClock *clock = detmt_dummy_clock();
  EtaFileT<R, I> e;
  three_etas(&e, clock);
  ASSERT_EQ(e.count, 3);
  auto fresh = [&](std::vector<R> &w1, std::vector<R> &w2, std::vector<int32_t> &mk,
                   std::vector<int32_t> &list, int32_t &len) {
    w1.assign(m, R(0));
    w2.assign(m, R(0));
    mk.assign(m, 0);
    list.assign(m, 0);
    w1[3] = R(1);
    w2[1] = R(1);
    mk[1] = mk[3] = 1;
    list[0] = 1;
    list[1] = 3;
    len = 2;
  };
  std::vector<R> w1, w2;
  std::vector<int32_t> mk, list;
  int32_t len = 0;
  // Pair list: eta 2 makes w1[5] = 2 but w2[5] = 0, so slot 5 is not listed.
  fresh(w1, w2, mk, list, len);
  EXPECT_EQ(zlvel_eta_apply_pair_list(&e, w1.data(), w2.data(), mk.data(), list.data(), &len, clock),
            6);
  EXPECT_EQ(double(w1[5]), 2.0);
  EXPECT_EQ(double(w2[1]), 2.0);
  EXPECT_EQ(len, 2);
  // Pair skip: slots 1 and 3 reach no eta before eta 1; slot 5 is listed.
  fresh(w1, w2, mk, list, len);
  EXPECT_EQ(zlvel_eta_apply_pair_skip(&e, w1.data(), w2.data(), mk.data(), list.data(), &len, clock),
            4);
  ASSERT_EQ(len, 3);
  EXPECT_EQ(list[2], 5);
  EXPECT_EQ(double(w1[5]), 2.0);
  // Transposed list: only eta 2 has a nonzero pivot value; slot 3 is listed.
  std::vector<R> t(m, R(0));
  t[5] = R(1);
  mk.assign(m, 0);
  mk[5] = 1;
  list[0] = 5;
  len = 1;
  EXPECT_EQ(zlvel_eta_apply_transposed_list_counted(&e, t.data(), mk.data(), list.data(), &len, clock),
            2);
  ASSERT_EQ(len, 2);
  EXPECT_EQ(list[1], 3);
  EXPECT_EQ(double(t[3]), 2.0);
  EXPECT_EQ(double(t[5]), 1.0);
  // NaN in a listed slot lists every pivot whose product it reaches.
  std::vector<R> z(m, R(0));
  z[4] = std::numeric_limits<R>::quiet_NaN();
  mk.assign(m, 0);
  mk[4] = 1;
  list[0] = 4;
  len = 1;
  zlvel_eta_apply_list(&e, z.data(), mk.data(), list.data(), &len, clock);
  EXPECT_EQ(len, 3);  // slots 2 and 1; eta 2 stays zero
  // A NaN pivot value stops the transposed dense skip and is pushed on.
  std::fill(t.begin(), t.end(), R(0));
  t[2] = std::numeric_limits<R>::quiet_NaN();
  EXPECT_EQ(zlvel_eta_apply_transposed_dense_counted(&e, t.data(), clock), 2);
  EXPECT_TRUE(t[4] != t[4]);
  // Copying a file without per-eta arrays empties the target's.
  EtaFileT<R, I> none;
  zlvel_eta_init(&none);
  ASSERT_EQ(zlvel_eta_copy(nullptr, &e, &none), 0);
  EXPECT_EQ(e.capacity, -1);
  EXPECT_EQ(e.count, 0);
  EXPECT_EQ(e.pivot, nullptr);
  zlvel_eta_free(nullptr, &e);
}

}  // namespace

#include "../support/failalloc.h"
#include "zelvo/api/apiframe.h"

namespace {

// A growth that fails lowers the maximum to the current capacity: the next
// reserve beyond it answers 1 without trying to allocate, one that fits
// still succeeds; a failed resize of the entry arrays keeps the old ones.
TYPED_TEST(EtaFile, FailedGrowthLowersTheMaximum) {
  using R = typename TypeParam::Real;
  using I = typename TypeParam::Index;
  zelvo_test::FailAllocator fa;
  int st = 0;
  ZLVENVptr handle = ZLVEopenZELVOallocator(reinterpret_cast<ZLVALLOCATOR *>(fa.get()), &st);
  ASSERT_NE(handle, nullptr);
  ZLVENV *env = api_inner_env(handle);
  EtaFileT<R, I> e;
  zlvel_eta_init(&e);
  ASSERT_EQ(zlvel_eta_alloc(env, &e, 10, 1, 6), 0);
  ASSERT_EQ(zlvel_eta_resize_entries(env, &e, 8), 0);
  fa.set_fail_at(fa.requests() + 1, true);
  EXPECT_EQ(zlvel_eta_resize_entries(env, &e, 64), 1001);
  EXPECT_EQ(int64_t(e.entry_capacity), 8);
  EXPECT_NE(e.slot, nullptr);
  EXPECT_EQ(zlvel_eta_reserve(env, &e, 20), 1);
  EXPECT_EQ(int64_t(e.entry_capacity), 8);
  EXPECT_EQ(int64_t(e.entry_max), 8);
  fa.set_fail_at(0);
  const int64_t before = fa.requests();
  EXPECT_EQ(zlvel_eta_reserve(env, &e, 20), 1);
  EXPECT_EQ(fa.requests(), before);
  EXPECT_EQ(zlvel_eta_reserve(env, &e, 5), 0);
  // Per-eta arrays that cannot be allocated leave the file empty.
  EtaFileT<R, I> g;
  zlvel_eta_init(&g);
  fa.set_fail_at(fa.requests() + 1, true);
  EXPECT_EQ(zlvel_eta_resize_etas(env, &g, 10, 0), 1001);
  EXPECT_EQ(g.capacity, -1);
  EXPECT_EQ(g.count, 0);
  fa.set_fail_at(0);
  zlvel_eta_free(env, &g);
  zlvel_eta_free(env, &e);
  ZLVcloseZELVO(&handle);
  EXPECT_EQ(fa.live(), 0);
}

}  // namespace
