#include <gtest/gtest.h>

#include <vector>

#include "zelvo/lu/intscan.h"

namespace {

// Every length up to past two compare rounds, the value at every offset,
// absent, and repeated (the first one counts).
TEST(IntScan, FirstOccurrenceAtEveryOffsetAndLength) {
  for (int32_t n = 0; n <= 70; ++n) {
    std::vector<int32_t> a(size_t(n) + 1);
    for (int32_t t = 0; t < n; ++t) a[size_t(t)] = 3 * t + 1;
    a[size_t(n)] = -7;  // beyond the end: never found
    EXPECT_EQ(intscan_find(a.data(), n, -7), n) << n;
    EXPECT_EQ(intscan_find(a.data(), n, 2), n) << n;
    for (int32_t t = 0; t < n; ++t) {
      EXPECT_EQ(intscan_find(a.data(), n, 3 * t + 1), t) << n << " " << t;
      if (t + 1 < n) {
        std::vector<int32_t> b = a;
        for (int32_t u = t + 1; u < n; u += 5) b[size_t(u)] = 3 * t + 1;
        EXPECT_EQ(intscan_find(b.data(), n, 3 * t + 1), t) << n << " " << t;
      }
    }
  }
  const int32_t empty[1] = {-1};
  EXPECT_EQ(intscan_find(empty, 1, -1), 0);
}

}  // namespace
