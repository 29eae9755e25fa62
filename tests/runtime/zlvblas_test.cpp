// The stand-in loops of the BLAS routines agree with the BLAS library in
// every storage order, transposition, triangle, diagonal kind and stride;
// calls from several threads at once are safe where the library says so.
#include <gtest/gtest.h>

#include <dirent.h>
#include <dlfcn.h>

#include <cmath>
#include <cstdint>
#include <thread>
#include <vector>

#include "zelvo/runtime/zlvblas.h"

namespace {

std::vector<double> values(int n, unsigned seed) {
  std::vector<double> v(static_cast<size_t>(n));
  for (double &x : v) {
    seed = seed * 1103515245u + 12345u;
    x = static_cast<double>((seed >> 8) % 2001) / 1000.0 - 1.0;
  }
  return v;
}

void expect_near(const std::vector<double> &a, const std::vector<double> &b) {
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) EXPECT_NEAR(a[i], b[i], 1e-9 * (1 + std::fabs(b[i]))) << i;
}

// Blocks large enough for the library call.
TEST(ZlvBlas, PlainLoopsAgreeWithTheLibrary) {
  const int m = 211, n = 197, lda = 223;
  for (CBLAS_ORDER order : {CblasColMajor, CblasRowMajor})
    for (CBLAS_TRANSPOSE trans : {CblasNoTrans, CblasTrans})
      for (int inc : {1, 2, -1}) {
        SCOPED_TRACE(testing::Message() << order << " " << trans << " inc " << inc);
        const std::vector<double> a = values(lda * 223, 3);
        const std::vector<double> x = values(3 * 223, 5);
        std::vector<double> y1 = values(3 * 223, 7), y2 = y1;
        cblas_dgemv(order, trans, m, n, -1.5, a.data(), lda, x.data(), inc, 0.5, y1.data(), inc);
        zlvblas_plain_dgemv(order, trans, m, n, -1.5, a.data(), lda, x.data(), inc, 0.5, y2.data(),
                            inc);
        expect_near(y2, y1);
        for (CBLAS_UPLO uplo : {CblasLower, CblasUpper})
          for (CBLAS_DIAG diag : {CblasUnit, CblasNonUnit}) {
            // Small off-diagonal entries keep the unit-diagonal solves bounded.
            std::vector<double> t = a;
            for (double &v : t) v *= 0.01;
            for (int k = 0; k < n; ++k) t[static_cast<size_t>(k) * lda + k] = 300.0 + k;  // dominant
            std::vector<double> b1 = values(3 * 223, 11), b2 = b1;
            cblas_dtrsv(order, uplo, trans, diag, n, t.data(), lda, b1.data(), inc);
            zlvblas_plain_dtrsv(order, uplo, trans, diag, n, t.data(), lda, b2.data(), inc);
            expect_near(b2, b1);
          }
      }
}

}  // namespace

namespace {

// Matrix products and multiple-right-hand-side solves, in both storage
// orders and every side, triangle, transposition and diagonal kind.
TEST(ZlvBlas, PlainMatrixRoutinesAgreeWithTheLibrary) {
  const int m = 41, n = 37, k = 29, ld = 53;
  for (CBLAS_ORDER order : {CblasColMajor, CblasRowMajor}) {
    for (CBLAS_TRANSPOSE ta : {CblasNoTrans, CblasTrans})
      for (CBLAS_TRANSPOSE tb : {CblasNoTrans, CblasTrans}) {
        SCOPED_TRACE(testing::Message() << order << " " << ta << " " << tb);
        const std::vector<double> a = values(ld * ld, 13), b = values(ld * ld, 17);
        std::vector<double> c1 = values(ld * ld, 19), c2 = c1;
        cblas_dgemm(order, ta, tb, m, n, k, 0.75, a.data(), ld, b.data(), ld, -0.5, c1.data(), ld);
        zlvblas_plain_dgemm(order, ta, tb, m, n, k, 0.75, a.data(), ld, b.data(), ld, -0.5, c2.data(), ld);
        expect_near(c2, c1);
      }
    for (CBLAS_SIDE side : {CblasLeft, CblasRight})
      for (CBLAS_UPLO uplo : {CblasLower, CblasUpper})
        for (CBLAS_TRANSPOSE trans : {CblasNoTrans, CblasTrans})
          for (CBLAS_DIAG diag : {CblasUnit, CblasNonUnit}) {
            SCOPED_TRACE(testing::Message() << order << " " << side << " " << uplo << " " << trans << " "
                                            << diag);
            std::vector<double> t = values(ld * ld, 23);
            for (double &v : t) v *= 0.01;
            for (int i = 0; i < ld; ++i) t[static_cast<size_t>(i) * ld + i] = 50.0 + i;
            std::vector<double> b1 = values(ld * ld, 29), b2 = b1;
            cblas_dtrsm(order, side, uplo, trans, diag, m, n, 2.0, t.data(), ld, b1.data(), ld);
            zlvblas_plain_dtrsm(order, side, uplo, trans, diag, m, n, 2.0, t.data(), ld, b2.data(), ld);
            expect_near(b2, b1);
          }
  }
}

}  // namespace

namespace {

int64_t thread_count() {
  int64_t n = 0;
  if (DIR *d = opendir("/proc/self/task")) {
    while (const dirent *e = readdir(d))
      if (e->d_name[0] != '.') ++n;
    closedir(d);
  }
  return n;
}

// A library that is safe for calls at once gives every thread the same
// products as one thread alone, and keeps no pool of helper threads of its
// own (the callers are the threads).
TEST(ZlvBlas, CallsAtOnceMatchOneThreadAndLeaveNoPool) {
  // A thread started and joined before the count: a sanitizer's runtime
  // starts a helper thread of its own with the process's first thread
  // (here the BLAS library's pool), which is not the library's.
  std::thread([] {}).join();
  const int64_t before = thread_count();
  const bool concurrent = zlvblas_concurrent_calls();
  EXPECT_EQ(thread_count(), before);
  if (!concurrent) GTEST_SKIP() << "the BLAS library is not safe for calls at once";
  constexpr int kThreads = 4, kRounds = 8, n = 160;
  std::vector<std::vector<double>> a(kThreads), b(kThreads), want(kThreads), got(kThreads);
  for (int t = 0; t < kThreads; ++t) {
    a[t] = values(n * n, 17u + unsigned(t));
    b[t] = values(n * n, 91u + unsigned(t));
    want[t].assign(size_t(n) * n, 0.0);
    for (int r = 0; r < kRounds; ++r)
      cblas_dgemm(CblasColMajor, CblasTrans, CblasNoTrans, n, n, n, 1.0, a[t].data(), n, b[t].data(), n, 1.0,
                  want[t].data(), n);
  }
  std::vector<std::thread> pool;
  for (int t = 0; t < kThreads; ++t)
    pool.emplace_back([&, t] {
      got[t].assign(size_t(n) * n, 0.0);
      for (int r = 0; r < kRounds; ++r)
        cblas_dgemm(CblasColMajor, CblasTrans, CblasNoTrans, n, n, n, 1.0, a[t].data(), n, b[t].data(), n,
                    1.0, got[t].data(), n);
    });
  for (std::thread &th : pool) th.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(got[t], want[t]) << t;
}

// A threaded BLAS the program loaded for its own use keeps the thread count
// the program gave it; the library does not call it from several threads.
TEST(ZlvBlas, LibraryTheProgramLoadedKeepsItsThreadCount) {
  const char *path = "/usr/lib/x86_64-linux-gnu/openblas-pthread/libopenblas.so.0";
  void *h = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (h == nullptr) GTEST_SKIP() << "no threaded OpenBLAS here";
  using SetFn = void (*)(int);
  using GetFn = int (*)();
  const auto set = reinterpret_cast<SetFn>(dlsym(h, "openblas_set_num_threads"));
  const auto get = reinterpret_cast<GetFn>(dlsym(h, "openblas_get_num_threads"));
  ASSERT_NE(set, nullptr);
  ASSERT_NE(get, nullptr);
  set(3);
  EXPECT_FALSE(zlvblas_concurrent_calls());
  EXPECT_EQ(get(), 3);
  dlclose(h);
}

}  // namespace
