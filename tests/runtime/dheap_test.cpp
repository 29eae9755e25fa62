#include "zelvo/runtime/dheap.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Fixture {
  std::vector<char> block;
  std::vector<double> weight;
  double *wp;
  CandidateHeap h{};
  explicit Fixture(int32_t n) : block(dheap_bytes(n)), weight(n, 1.0) {
    wp = weight.data();
    dheap_attach(&h, block.data(), n, &wp);
  }
};

TEST(CandidateHeap, ScanPicksLowestIndexOfEqualMinimaAndResetsOnNone) {
  Fixture f(6);
  f.weight[3] = 2.0;
  std::vector<double> v = {1, -2, 0, -1, -2, 5};  // scores 1 -2 0 -2 -2 5
  EXPECT_EQ(dheap_select(nullptr, &f.h, v.data()), 1);
  EXPECT_EQ(f.h.calls, 1);
  EXPECT_EQ(f.h.total, 6);  // the fresh flag adds n once
  std::vector<double> pos = {0, 1, 2, 3, 4, 5};
  EXPECT_EQ(dheap_select(nullptr, &f.h, pos.data()), -1);
  EXPECT_EQ(f.h.calls, 0);
  EXPECT_EQ(f.h.total, 0);
  EXPECT_EQ(f.h.mode, 1);
  EXPECT_EQ(f.h.fresh, 1);
  // Scaled: value / divisor x weight.
  std::vector<double> div = {1, 4, 1, 1, 1, 1};
  EXPECT_EQ(dheap_select_scaled(nullptr, &f.h, v.data(), div.data()), 3);
}

// Selection then refresh with `changes` changed candidates, repeatedly;
// returns the refresh number at which the heap mode is first chosen (0:
// never within `rounds`).
int heap_mode_round(int32_t n, int32_t changes, int rounds) {
  Fixture f(n);
  std::vector<double> v(n, -1.0);
  std::vector<int32_t> changed(changes);
  for (int32_t k = 0; k < changes; ++k) changed[k] = k;
  for (int r = 1; r <= rounds; ++r) {
    int32_t mode_before = f.h.mode;
    EXPECT_GE(dheap_select(nullptr, &f.h, v.data()), 0);
    dheap_refresh(nullptr, &f.h, v.data(), changes, changed.data());
    if (r < 10) {
      EXPECT_EQ(f.h.mode, mode_before) << r;
    }
    if (f.h.mode == 0) return r;
  }
  return 0;
}

TEST(CandidateHeap, ModeSwitchFollowsAverageChanges) {
  EXPECT_EQ(heap_mode_round(1000, 1, 60), 21);
  EXPECT_EQ(heap_mode_round(1000, 150, 300), 0);
}

TEST(CandidateHeap, HeapModeTracksChangedCandidates) {
  const int32_t n = 100;
  Fixture f(n);
  std::vector<double> v(n, 1.0);
  v[50] = -3;
  v[60] = -5;
  f.h.mode = 0;
  f.h.calls = 20;  // past the warm-up
  f.h.total = 20;
  EXPECT_EQ(dheap_select(nullptr, &f.h, v.data()), 60);  // builds the heap
  EXPECT_EQ(dheap_count(&f.h), 2);
  v[60] = 2;  // leaves
  v[7] = -4;  // enters
  int32_t changed[] = {60, 7};
  dheap_refresh(nullptr, &f.h, v.data(), 2, changed);
  EXPECT_EQ(f.h.mode, 0);
  EXPECT_EQ(f.h.positions[60], -1);
  EXPECT_EQ(dheap_select(nullptr, &f.h, v.data()), 7);
  v[50] = -9;
  int32_t ch2[] = {50};
  dheap_refresh(nullptr, &f.h, v.data(), 1, ch2);
  EXPECT_EQ(dheap_select(nullptr, &f.h, v.data()), 50);
  dheap_invalidate(&f.h);
  EXPECT_EQ(dheap_count(&f.h), n);
  EXPECT_EQ(f.h.mode, 0);
  f.h.mode = 2;  // reset on the next refresh
  dheap_refresh(nullptr, &f.h, v.data(), 1, ch2);
  EXPECT_EQ(f.h.mode, 1);
}

TEST(CandidateHeap, BoundedVariantEligibilityAndLexTies) {
  const int32_t n = 6;
  Fixture f(n);
  std::vector<double> v = {-2, -2, -5, -2, -0.05, -7};
  std::vector<int32_t> flags = {1, 1, 0, 1, 1, 1};
  std::vector<double> lo = {0, 0, 0, 0, 0, 0}, up = {1, 1, 1, 1, 1, 1e20};
  // 2 unflagged, 4 within tolerance, 5 unbounded above.
  EXPECT_EQ(dheap_select_bounded(nullptr, &f.h, v.data(), flags.data(), lo.data(), up.data(), 0.1), 0);
  f.h.mode = 0;
  EXPECT_EQ(dheap_select_bounded(nullptr, &f.h, v.data(), flags.data(), lo.data(), up.data(), 0.1), 0);
  EXPECT_EQ(f.h.fresh, 0);
  EXPECT_EQ(f.h.heap.count, 3);
  v[0] = 1;  // leaves: 1 and 3 tie, the lower candidate wins
  f.h.calls = 0;
  int32_t changed[] = {0, 99};  // out of range candidates are skipped
  dheap_refresh_bounded(nullptr, &f.h, v.data(), 2, changed, flags.data(), 0.1, lo.data(), up.data());
  EXPECT_EQ(dheap_select_bounded(nullptr, &f.h, v.data(), flags.data(), lo.data(), up.data(), 0.1), 1);
  std::vector<double> none(n, 0.0);
  dheap_invalidate(&f.h);
  EXPECT_EQ(dheap_select_bounded(nullptr, &f.h, none.data(), flags.data(), lo.data(), up.data(), 0.1), -1);
  EXPECT_EQ(f.h.mode, 0);  // the bounded variant does not reset on -1
}

}  // namespace
