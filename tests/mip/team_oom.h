// Multi-threaded MIP solves whose standard-library allocations throw in
// turn (support/newfault.h): the fixtures and the sweep over the
// allocations of a solve.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "support/newfault.h"
#include "support/support.h"
#include "zelvo.h"

namespace team_oom {

// The environment's allocator for the sweep: every block carries a header
// that links it into a list, so that a block a throw path would still lose
// (on paths the sweeps have not shown free, in any thread) is freed after
// the environment closes. It takes nothing from operator new, whose
// allocations the sweep counts.
class TrackingAllocator {
 public:
  TrackingAllocator() {
    rec_.owner = this;
    ZLVALLOCATOR &r = rec_.base;
    r.self = &r;
    r.malloc = [](ZLVALLOCATOR *a, size_t n) { return of(a)->take(n); };
    r.calloc = nullptr;
    r.memalign = nullptr;
    r.realloc = [](ZLVALLOCATOR *a, void *p, size_t n) { return of(a)->resize(p, n); };
    r.free = [](ZLVALLOCATOR *a, void *p) { of(a)->give(p); };
  }
  TrackingAllocator(const TrackingAllocator &) = delete;
  TrackingAllocator &operator=(const TrackingAllocator &) = delete;
  ~TrackingAllocator() { release_all(); }
  ZLVALLOCATOR *record() { return &rec_.base; }
  // Frees every block still held; returns their count.
  long release_all() {
    std::lock_guard<std::mutex> g(mu_);
    long n = 0;
    for (Header *h = head_.next; h != &head_;) {
      Header *next = h->next;
      std::free(h);
      h = next;
      ++n;
    }
    head_.next = head_.prev = &head_;
    return n;
  }

 private:
  struct alignas(16) Header {
    Header *prev, *next;
  };
  // The library calls through the record's first member.
  struct Record {
    ZLVALLOCATOR base;
    TrackingAllocator *owner;
  };
  static TrackingAllocator *of(ZLVALLOCATOR *a) { return reinterpret_cast<Record *>(a)->owner; }
  void link(Header *h) {
    h->next = head_.next;
    h->prev = &head_;
    head_.next->prev = h;
    head_.next = h;
  }
  static void unlink(Header *h) {
    h->prev->next = h->next;
    h->next->prev = h->prev;
  }
  void *take(size_t n) {
    auto *h = static_cast<Header *>(std::malloc(sizeof(Header) + n));
    if (h == nullptr) return nullptr;
    std::lock_guard<std::mutex> g(mu_);
    link(h);
    return h + 1;
  }
  void give(void *p) {
    if (p == nullptr) return;
    Header *h = static_cast<Header *>(p) - 1;
    {
      std::lock_guard<std::mutex> g(mu_);
      unlink(h);
    }
    std::free(h);
  }
  void *resize(void *p, size_t n) {
    if (p == nullptr) return take(n);
    Header *h = static_cast<Header *>(p) - 1;
    std::lock_guard<std::mutex> g(mu_);
    unlink(h);
    auto *m = static_cast<Header *>(std::realloc(h, sizeof(Header) + n));
    if (m == nullptr) {
      link(h);
      return nullptr;
    }
    link(m);
    return m + 1;
  }

  Record rec_{};
  std::mutex mu_;
  Header head_{&head_, &head_};
};

struct Outcome {
  int rc = 0, stat = 0;
  double obj = 0;
  bool has_obj = false;
};

using Loader = std::function<void(ZLVENVptr, ZLVLPptr)>;

inline Loader from_file(const std::string &name) {
  return [name](ZLVENVptr env, ZLVLPptr lp) {
    ASSERT_EQ(ZLVreadcopyprob(env, lp, zelvo_test::data_path("miplib3/" + name + ".mps.gz").c_str(), nullptr), 0);
  };
}

// Two knapsack rows over 30 binaries with pseudo-random weights: a tree
// of some hundred nodes once cuts, heuristics and presolve are off.
inline void knapsack(ZLVENVptr env, ZLVLPptr lp) {
  const int n = 30;
  std::vector<double> obj(n), lb(n, 0), ub(n, 1), val;
  std::vector<int> ind;
  std::vector<ZLVNNZ> beg;
  std::string ctype(n, 'B');
  uint32_t x = 12345;
  auto next = [&] { return (x = x * 1103515245u + 12345u) >> 16 & 0x7fff; };
  for (double &c : obj) c = 10 + double(next() % 90);
  double rhs[2];
  for (int r = 0; r < 2; ++r) {
    beg.push_back(ZLVNNZ(val.size()));
    double total = 0;
    for (int j = 0; j < n; ++j) {
      const double w = 5 + double(next() % 60);
      ind.push_back(j);
      val.push_back(w);
      total += w;
    }
    rhs[r] = std::floor(total / 3);
  }
  const char sense[2] = {'L', 'L'};
  ASSERT_EQ(ZLVchgobjsen(env, lp, -1), 0);
  ASSERT_EQ(ZLVnewcols(env, lp, n, obj.data(), lb.data(), ub.data(), ctype.data(), nullptr), 0);
  ASSERT_EQ(ZLVaddrows(env, lp, 0, 2, ZLVNNZ(val.size()), rhs, sense, beg.data(), ind.data(), val.data(), nullptr,
                       nullptr),
            0);
}

inline Outcome solve(ZLVENVptr env, const Loader &load, long arm_at) {
  Outcome r;
  int st = 0;
  ZLVLPptr lp = ZLVcreateprob(env, &st, "oom");
  EXPECT_NE(lp, nullptr);
  if (lp == nullptr) return r;
  load(env, lp);
  r.rc = newfault::armed_call(arm_at, [&] { return ZLVmipopt(env, lp); });
  r.stat = ZLVgetstat(env, lp);
  r.has_obj = ZLVgetobjval(env, lp, &r.obj) == 0;
  ZLVfreeprob(env, &lp);
  return r;
}

struct Case {
  const char *what;
  Loader load;
  std::vector<std::pair<int, int>> params;
};

// The k-th library allocation of a 4-thread solve throws, for k densely
// at the solve's start (where the tasks set up) and then spread over the
// whole solve. Each run must fail with 1001 or end at the optimum of the
// run without a throw, and the environment must solve again afterwards.
inline void sweep(const Case &c, double known) {
  SCOPED_TRACE(c.what);
  int st = 0;
  TrackingAllocator blocks;
  ZLVENVptr env = ZLVEopenZELVOallocator(blocks.record(), &st);
  ASSERT_NE(env, nullptr);
  ZLVsetintparam(env, ZLV_PARAM_SCRIND, 0);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_THREADS, 4), 0);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_PARALLELMODE, 1), 0);
  for (const auto &p : c.params) ASSERT_EQ(ZLVsetintparam(env, p.first, p.second), 0);
  const Outcome clean = solve(env, c.load, LONG_MAX);
  const long total = newfault::counted();
  ASSERT_EQ(clean.rc, 0);
  ASSERT_TRUE(clean.stat == 101 || clean.stat == 102) << clean.stat;
  const double tol = 1e-6 * std::max(1.0, std::fabs(clean.obj));
  if (!std::isnan(known)) {
    ASSERT_NEAR(clean.obj, known, tol);
  }
  std::vector<long> ks;
  for (long k = 0; k < 16; ++k) ks.push_back(k);
  for (long i = 0; i < 100; ++i) ks.push_back(16 + i * std::max(1L, (total - 16) / 100));
  int failed = 0;
  for (long k : ks) {
    SCOPED_TRACE("library allocation " + std::to_string(k) + " of " + std::to_string(total));
    const Outcome r = solve(env, c.load, k);
    if (!newfault::fired()) continue;
    if (r.rc == 1001) {
      ++failed;
      continue;
    }
    EXPECT_EQ(r.rc, 0);
    EXPECT_TRUE(r.stat == 101 || r.stat == 102) << "status " << r.stat;
    EXPECT_TRUE(r.has_obj);
    EXPECT_NEAR(r.obj, clean.obj, tol);
  }
  EXPECT_GT(failed, 20);
  const Outcome again = solve(env, c.load, -1);
  EXPECT_EQ(again.rc, 0);
  EXPECT_TRUE(again.stat == 101 || again.stat == 102) << again.stat;
  EXPECT_NEAR(again.obj, clean.obj, tol);
  ZLVcloseZELVO(&env);
  // What the throw paths lost of the environment's blocks goes here.
  blocks.release_all();
}

}  // namespace team_oom
