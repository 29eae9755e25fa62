// Dense panel kernels against plain reference loops: every rectangle kernel
// choice and option set, contiguous and scattered maps, the triangle update
// around its tile threshold, and the triangular solve on both paths.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "zelvo/barrier/edkernel.h"
#include "zelvo/barrier/x86kern.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvblas.h"

namespace {

std::vector<double> rnd(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::vector<double> v(n);
  for (auto &x : v) x = u(rng);
  return v;
}

double maxdiff(const std::vector<double> &a, const std::vector<double> &b) {
  double d = 0;
  for (size_t k = 0; k < a.size(); ++k) d = std::max(d, std::fabs(a[k] - b[k]));
  return d;
}

// Increasing map of n entries into [0, span): contiguous from `first`, or
// with a gap after the first entry.
std::vector<int32_t> make_map(int32_t n, bool gap, int32_t first = 0) {
  std::vector<int32_t> m(static_cast<size_t>(n));
  for (int32_t k = 0; k < n; ++k) m[size_t(k)] = first + k + (gap && k > 0 ? 3 : 0);
  return m;
}

TEST(Kernels, RectangleUpdateEveryChoice) {
  DetClock clk{};
  std::vector<double> pack(28 * 28), prod(28 * 200);
  for (int32_t K : {1, 2, 3, 27, 28, 29, 40, 60})
    for (int32_t M : {5, 27, 28, 40})
      for (int32_t R : {0, 7, 30, 61})
        for (bool gap : {false, true}) {
          const int32_t ldw = K + (K >= 28 ? (4 - K % 4) % 4 : 0);
          const auto outer = rnd(size_t(R) * K + 1, 1), work = rnd(size_t(M) * ldw + 1, 2);
          const auto colmap = make_map(M, gap), rowmap = make_map(R, gap, 2);
          const int32_t t = M + 3;
          const int32_t rows = R + 6;
          std::vector<double> ref = rnd(size_t(rows) * t, 3);
          const std::vector<double> start = ref;
          for (int32_t i = 0; i < R; ++i)
            for (int32_t j = 0; j < M; ++j) {
              double s = 0;
              for (int32_t k = 0; k < K; ++k) s += outer[size_t(i) * K + k] * work[size_t(j) * ldw + k];
              ref[size_t(rowmap[size_t(i)]) * t + colmap[size_t(j)]] += s;
            }
          for (auto [choice, opts] : {std::pair{0, 0}, {0, 1}, {0, 2}, {0, 3}, {1, 3}, {2, 0}, {3, 1}, {3, 0}, {1224, 3}}) {
            SCOPED_TRACE(testing::Message() << "K " << K << " M " << M << " R " << R << " gap " << gap
                                            << " choice " << choice << " opts " << opts);
            std::vector<double> rect = start;
            edkernel_gemm_update(choice, R, M, K, outer.data(), work.data(), rect.data(), ldw, t,
                                 rowmap.data(), colmap.data(), pack.data(), prod.data(), opts, &clk);
            EXPECT_LT(maxdiff(rect, ref), 1e-12);
          }
        }
}

// Products small enough for the library's plain dgemm are computed by the
// kernel itself; the factor must not move, so every entry must equal the
// plain dgemm's bit for bit: zero outer entries skipped (a -0.0 in the
// target survives), each term multiplied and then added in order.
TEST(Kernels, SmallRectangleProductsMatchThePlainDgemmBitForBit) {
  DetClock clk{};
  std::vector<double> pack(28 * 28), prod(28 * 200);
  struct Case { int32_t K, M, R; bool gap; };
  for (const Case c : {Case{3, 5, 7, false}, Case{17, 13, 30, false}, Case{17, 13, 30, true},
                       Case{112, 8, 18, false}, Case{112, 3, 40, true}, Case{28, 28, 20, false},
                       Case{56, 9, 32, true}, Case{5, 100, 30, false}}) {
    SCOPED_TRACE(testing::Message() << "K " << c.K << " M " << c.M << " R " << c.R << " gap " << c.gap);
    const int32_t K = c.K, M = c.M, R = c.R;
    const int32_t ldw = K >= 28 ? (K + 3) & ~3 : K;
    auto outer = rnd(size_t(R) * K + 1, 4);
    for (size_t k = 0; k < outer.size(); k += 3) outer[k] = 0.0;
    for (int32_t k = 0; k < K; ++k) outer[size_t(K) + size_t(k)] = 0.0;  // a row of zeros
    const auto work = rnd(size_t(M) * ldw + 1, 5);
    const auto colmap = make_map(M, c.gap), rowmap = make_map(R, c.gap, 2);
    const int32_t t = M + 3 + (c.gap ? 3 : 0), rows = R + 9;
    std::vector<double> start = rnd(size_t(rows) * t, 6);
    for (size_t k = 0; k < start.size(); k += 5) start[k] = -0.0;
    std::vector<double> ref = start;
    // The path the update took before: whole or per tile of 28 rows, a
    // scattered tile summed from zero into scratch first.
    const bool colc = !c.gap;
    for (int32_t r0 = 0; r0 < R; r0 += 28) {
      const int32_t nb = std::min(28, R - r0);
      const double *A = outer.data() + size_t(r0) * K;
      if (colc) {
        zlvblas_plain_dgemm(CblasColMajor, CblasTrans, CblasNoTrans, M, nb, K, 1.0, work.data(), ldw, A, K,
                            1.0, ref.data() + size_t(rowmap[size_t(r0)]) * t + colmap[0], t);
        continue;
      }
      std::vector<double> tmp(size_t(nb) * M, 0.0);
      zlvblas_plain_dgemm(CblasColMajor, CblasTrans, CblasNoTrans, M, nb, K, 1.0, work.data(), ldw, A, K, 1.0,
                          tmp.data(), M);
      for (int32_t i = 0; i < nb; ++i)
        for (int32_t j = 0; j < M; ++j)
          ref[size_t(rowmap[size_t(r0 + i)]) * t + colmap[size_t(j)]] += tmp[size_t(i) * M + j];
    }
    ASSERT_LE(int64_t(M) * (colc ? R : std::min(R, 28)) * K, 16384);
    std::vector<double> rect = start;
    edkernel_gemm_update(2, R, M, K, outer.data(), work.data(), rect.data(), ldw, t, rowmap.data(),
                         colmap.data(), pack.data(), prod.data(), 2, &clk);
    EXPECT_EQ(std::memcmp(rect.data(), ref.data(), rect.size() * sizeof(double)), 0);
  }
}

TEST(Kernels, TriangleUpdateAroundTheTileThreshold) {
  DetClock clk{};
  std::vector<double> pack(28 * 28), prod(28 * 200);
  for (int32_t K : {1, 2, 3, 55, 56, 60})
    for (int32_t M : {1, 9, 30})
      for (bool gap : {false, true}) {
        SCOPED_TRACE(testing::Message() << "K " << K << " M " << M << " gap " << gap);
        const int32_t ldw = K + 1;
        const auto window = rnd(size_t(M) * K, 4), work = rnd(size_t(M) * ldw, 5);
        const auto colmap = make_map(M, gap);
        const int32_t t = colmap.back() + 1;
        std::vector<double> tri = rnd(size_t(t) * (t + 1) / 2, 6), ref = tri;
        const std::vector<double> start = tri;
        for (int32_t i = 0; i < M; ++i)
          for (int32_t j = 0; j <= i; ++j) {
            double s = 0;
            for (int32_t k = 0; k < K; ++k) s += window[size_t(i) * K + k] * work[size_t(j) * ldw + k];
            const int32_t r = colmap[size_t(i)], c = colmap[size_t(j)];
            ref[size_t(r) * (r + 1) / 2 + c] += s;
          }
        for (int32_t opts : {0, 1, 3}) {
          tri = start;
          edkernel_syrk_update(M, K, window.data(), work.data(), ldw, tri.data(), colmap.data(), pack.data(),
                               prod.data(), opts, &clk);
          EXPECT_LT(maxdiff(tri, ref), 1e-12) << opts;
        }
      }
}

// The blocked kernels vectorise over rows; every entry must still be summed
// exactly as the tile kernels sum it (the factor at several threads gives
// the same pivots as before, to the last bit). Reference: the tiles over
// row-major packs of each depth block.
TEST(Kernels, BlockedKernelsSumEachEntryAsTheTiles) {
  std::vector<double> pack(28 * 28), prod(28 * 200), refpack(28 * 28);
  auto tiles = [&](int paired, int32_t nb, int32_t n, int32_t K, const double *A, const double *B, int32_t ldb,
                   double *Y, int32_t ldy) {
    for (int32_t k0 = 0; k0 < K; k0 += kTile) {
      const int32_t kb = std::min(kTile, K - k0);
      for (int32_t i = 0; i < nb; ++i)
        for (int32_t k = 0; k < kb; ++k) refpack[size_t(i) * kb + k] = A[int64_t(i) * K + k0 + k];
      if (paired && K > kTile && kb % 2 == 0 && ldb % 2 == 0)
        x86kern_tile_paired(nb, n, kb, refpack.data(), B + k0, Y, kb, ldb, ldy);
      else
        x86kern_tile(nb, n, kb, refpack.data(), B + k0, Y, kb, ldb, ldy);
    }
  };
  for (int32_t K : {3, 28, 30, 56, 61})
    for (int32_t M : {1, 6, 28, 31})
      for (int32_t R : {1, 5, 28, 33})
        for (int paired : {0, 1}) {
          SCOPED_TRACE(testing::Message() << "K " << K << " M " << M << " R " << R << " paired " << paired);
          const int32_t ldw = K + (K % 2);
          const auto outer = rnd(size_t(R) * K, 7), work = rnd(size_t(M) * ldw, 8);
          const auto colmap = make_map(M, false), rowmap = make_map(R, false);
          std::vector<double> rect = rnd(size_t(R) * M, 9), ref = rect;
          x86kern_gemm_blocked(R, M, K, outer.data(), work.data(), rect.data(), ldw, M, rowmap.data(),
                               colmap.data(), pack.data(), prod.data(), paired);
          for (int32_t r0 = 0; r0 < R; r0 += kTile)
            tiles(paired, std::min(kTile, R - r0), M, K, outer.data() + size_t(r0) * K, work.data(), ldw,
                  ref.data() + size_t(r0) * M, M);
          EXPECT_EQ(rect, ref);
        }
  // The triangle: rows f.. of each tile of the window against columns 0..f+b.
  for (int32_t K : {56, 57, 84})
    for (int32_t M : {3, 29, 60})
      for (int paired : {0, 1}) {
        SCOPED_TRACE(testing::Message() << "triangle K " << K << " M " << M << " paired " << paired);
        const int32_t ldw = K + (K % 2);
        const auto window = rnd(size_t(M) * K, 10), work = rnd(size_t(M) * ldw, 11);
        const auto colmap = make_map(M, false);
        std::vector<double> tri = rnd(size_t(M) * (M + 1) / 2, 12), ref = tri;
        x86kern_syrk_blocked(M, K, window.data(), work.data(), tri.data(), ldw, colmap.data(), pack.data(),
                             prod.data(), paired, nullptr);
        for (int32_t f = 0; f < M; f += kTile) {
          const int32_t b = std::min(kTile, M - f);
          std::vector<double> y(size_t(b) * M, 0.0);
          tiles(paired, b, f + b, K, window.data() + size_t(f) * K, work.data(), ldw, y.data(), M);
          for (int32_t l = 0; l < b; ++l)
            for (int32_t j = 0; j <= f + l; ++j) ref[size_t(f + l) * (f + l + 1) / 2 + j] += y[size_t(l) * M + j];
        }
        EXPECT_EQ(tri, ref);
      }
}

TEST(Kernels, TriangularSolveBothPaths) {
  DetClock clk{};
  for (int32_t w : {1, 2, 3, 10, 40})
    for (int32_t R : {0, 1, 17}) {
      SCOPED_TRACE(testing::Message() << "w " << w << " R " << R);
      auto tri = rnd(size_t(w) * (w + 1) / 2, 7);
      for (int32_t i = 0; i < w; ++i) tri[size_t(i) * (i + 1) / 2 + i] = 1e6;  // pivots: never read
      auto ip = rnd(size_t(w), 8);
      ip[0] = 0.0;  // a dropped column turns into zeros
      const auto B0 = rnd(size_t(R) * w, 9);
      std::vector<double> ref = B0;
      for (int32_t r = 0; r < R; ++r) {
        std::vector<double> x(static_cast<size_t>(w));
        for (int32_t c = 0; c < w; ++c) {
          double s = B0[size_t(r) * w + c];
          for (int32_t k = 0; k < c; ++k) s -= tri[size_t(c) * (c + 1) / 2 + k] * x[size_t(k)];
          x[size_t(c)] = s;
          ref[size_t(r) * w + c] = s * ip[size_t(c)];
        }
      }
      std::vector<double> scratch(size_t(w) * w + 2 * size_t(w));
      for (int32_t opts : {0, 2}) {
        std::vector<double> B = B0;
        edkernel_trsm(R, w, B.data(), tri.data(), ip.data(), scratch.data(), opts, &clk);
        EXPECT_LT(maxdiff(B, ref), 1e-12) << opts;
        for (int32_t r = 0; r < R; ++r) EXPECT_EQ(B[size_t(r) * w], 0.0);
      }
    }
}

// The plain rectangle kernel sums each entry from zero in increasing k, one
// term at a time, then adds it to the target: the same bits as that loop,
// over odd and even row counts, depths off a multiple of four and scattered
// maps.
TEST(Kernels, PlainRectangleSumsEachEntryInIncreasingDepth) {
  DetClock clk{};
  std::vector<double> pack(28 * 28), prod(28 * 200);
  struct Case { int32_t K, M, R; bool gap; };
  for (const Case c : {Case{3, 5, 7, false}, Case{7, 6, 4, true}, Case{13, 9, 11, true}, Case{40, 27, 5, false},
                       Case{30, 28, 3, true}}) {
    SCOPED_TRACE(testing::Message() << "K " << c.K << " M " << c.M << " R " << c.R << " gap " << c.gap);
    const int32_t K = c.K, M = c.M, R = c.R, ldw = K + 1, t = M + 4;
    const auto outer = rnd(size_t(R) * K, 21), work = rnd(size_t(M) * ldw, 22);
    const auto colmap = make_map(M, c.gap), rowmap = make_map(R, c.gap, 1);
    const std::vector<double> start = rnd(size_t(R + 5) * t, 23);
    std::vector<double> ref = start;
    for (int32_t i = 0; i < R; ++i)
      for (int32_t j = 0; j < M; ++j) {
        double s = 0.0;
        for (int32_t k = 0; k < K; ++k) s += outer[size_t(i) * K + k] * work[size_t(j) * ldw + k];
        ref[size_t(rowmap[size_t(i)]) * t + colmap[size_t(j)]] += s;
      }
    for (auto [choice, opts] : {std::pair{1, 3}, {0, 1}}) {
      if (choice == 0 && M >= 28 && K >= 28) continue;  // the tile kernel's own sums
      std::vector<double> rect = start;
      edkernel_gemm_update(choice, R, M, K, outer.data(), work.data(), rect.data(), ldw, t, rowmap.data(),
                           colmap.data(), pack.data(), prod.data(), opts, &clk);
      EXPECT_EQ(std::memcmp(rect.data(), ref.data(), rect.size() * sizeof(double)), 0) << choice;
    }
  }
}

// The own substitution solves two rows and two columns at a time: x[c] is
// b[c] less the prefix sum, x[c+1] is b[c+1] less (x[c] L(c+1,c) + the prefix
// sum over k < c); an odd last row goes column by column. Each prefix sum
// runs from zero in increasing k. The stored pivots are never read.
TEST(Kernels, OwnTriangularSolveFormsEachColumnAsThePairedSubstitution) {
  DetClock clk{};
  for (int32_t w : {2, 3, 4, 5, 8, 13})
    for (int32_t R : {1, 2, 7}) {
      SCOPED_TRACE(testing::Message() << "w " << w << " R " << R);
      auto tri = rnd(size_t(w) * (w + 1) / 2, 24);
      for (int32_t i = 0; i < w; ++i) tri[size_t(i) * (i + 1) / 2 + i] = NAN;
      const auto ip = rnd(size_t(w), 25), B0 = rnd(size_t(R) * w, 26);
      auto L = [&](int32_t r, int32_t c) { return tri[size_t(r) * (r + 1) / 2 + c]; };
      std::vector<double> ref = B0;
      for (int32_t r = 0; r < R; ++r) {
        const bool paired = r + 1 < R || r % 2 == 1;
        std::vector<double> x(size_t(w), 0.0);
        auto prefix = [&](int32_t row, int32_t c) {
          double s = 0.0;
          for (int32_t k = 0; k < c; ++k) s += x[size_t(k)] * L(row, k);
          return s;
        };
        const double *b = B0.data() + size_t(r) * w;
        for (int32_t c = 0; c < w; ++c) {
          if (paired && c % 2 == 1)
            x[size_t(c)] = b[c] - (x[size_t(c - 1)] * L(c, c - 1) + prefix(c, c - 1));
          else
            x[size_t(c)] = b[c] - prefix(c, c);
          ref[size_t(r) * w + c] = x[size_t(c)] * ip[size_t(c)];
        }
      }
      std::vector<double> B = B0, scratch(2 * size_t(w));
      edkernel_trsm(R, w, B.data(), tri.data(), ip.data(), scratch.data(), 0, &clk);
      EXPECT_EQ(std::memcmp(B.data(), ref.data(), B.size() * sizeof(double)), 0);
    }
}

}  // namespace
