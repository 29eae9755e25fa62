// Memory of barrier runs on a random covering LP whose normal-equations
// factor fills in, measured by the library's own allocator: with memory
// emphasis and a small working memory the factor lives out of core and
// the run holds no more than the working memory beside what an in-memory
// run of the same model needs apart from its factor.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "zelvo.h"
#include "zelvo/runtime/zlvallocator.h"

namespace {

// Counts the bytes of the live blocks and their peak; each block carries
// its size in a header of one alignment unit.
class PeakAllocator {
 public:
  PeakAllocator() {
    rec_.head = Allocator{};
    rec_.head.self = &rec_.head;
    rec_.head.malloc = op_malloc;
    rec_.head.calloc = op_calloc;
    rec_.head.memalign = op_memalign;
    rec_.head.realloc = op_realloc;
    rec_.head.free = op_free;
  }
  ZLVALLOCATOR *get() { return reinterpret_cast<ZLVALLOCATOR *>(&rec_.head); }
  int64_t live() const { return rec_.live.load(); }
  int64_t peak() const { return rec_.peak.load(); }
  void reset_peak() { rec_.peak.store(rec_.live.load()); }

 private:
  struct Rec {
    Allocator head;
    std::atomic<int64_t> live{0}, peak{0};
  };
  // The header: the block's size and the offset back to the system block.
  struct Head {
    size_t size, offset;
  };
  Rec rec_;

  static Rec *rec(Allocator *a) { return reinterpret_cast<Rec *>(a); }
  static void *place(Allocator *a, void *raw, size_t align, size_t size) {
    if (raw == nullptr) return nullptr;
    auto *user = static_cast<char *>(raw) + align;
    auto *h = reinterpret_cast<Head *>(user - sizeof(Head));
    h->size = size;
    h->offset = align;
    Rec *r = rec(a);
    const int64_t now = r->live.fetch_add(int64_t(size)) + int64_t(size);
    int64_t p = r->peak.load();
    while (now > p && !r->peak.compare_exchange_weak(p, now)) {
    }
    return user;
  }
  static Head *head_of(void *p) { return reinterpret_cast<Head *>(static_cast<char *>(p) - sizeof(Head)); }
  static void *op_memalign(Allocator *a, size_t alignment, size_t size) {
    const size_t align = alignment < 16 ? 16 : alignment;
    void *raw = nullptr;
    if (posix_memalign(&raw, align, size + align) != 0) return nullptr;
    return place(a, raw, align, size);
  }
  static void *op_malloc(Allocator *a, size_t size) { return op_memalign(a, 16, size); }
  static void *op_calloc(Allocator *a, size_t count, size_t size) {
    if (size != 0 && count > SIZE_MAX / size) return nullptr;
    void *p = op_malloc(a, count * size);
    if (p != nullptr) std::memset(p, 0, count * size);
    return p;
  }
  static void op_free(Allocator *a, void *p) {
    if (p == nullptr) return;
    Head *h = head_of(p);
    rec(a)->live.fetch_sub(int64_t(h->size));
    std::free(static_cast<char *>(p) - h->offset);
  }
  static void *op_realloc(Allocator *a, void *p, size_t size) {
    if (p == nullptr) return op_malloc(a, size);
    const size_t old = head_of(p)->size;
    void *q = op_malloc(a, size);
    if (q == nullptr) return nullptr;
    std::memcpy(q, p, old < size ? old : size);
    op_free(a, p);
    return q;
  }
};

// A random covering LP: min c'x, Ax >= 1, x >= 0 with n columns over n/2
// rows, each column in 2 to 6 distinct rows; its A·A' is a random sparse
// graph whose factor fills in under every ordering.
int load_cover(ZLVENV *env, ZLVLP *lp, int n) {
  const int m = n / 2;
  unsigned long long s = 271828;
  auto next = [&s]() {
    s = s * 6364136223846793005ULL + 1442695040888963407ULL;
    return s >> 33;
  };
  const size_t cols = size_t(n), rows = size_t(m);
  std::vector<double> obj(cols), rhs(rows, 1.0), lb(cols, 0.0), ub(cols, 1e20), val;
  std::vector<char> sense(rows, 'G');
  std::vector<ZLVNNZ> beg(cols);
  std::vector<int> cnt(cols), ind;
  for (int j = 0; j < n; ++j) {
    beg[size_t(j)] = ZLVNNZ(ind.size());
    obj[size_t(j)] = 1.0 + double(next() % 9900) / 100.0;
    const int k = 2 + int(next() % 5);
    const size_t first = ind.size();
    while (ind.size() < first + size_t(k)) {
      const int i = ind.size() == first ? j % m : int(next() % unsigned(m));
      bool dup = false;
      for (size_t q = first; q < ind.size(); ++q) dup = dup || ind[q] == i;
      if (!dup) ind.push_back(i);
    }
    cnt[size_t(j)] = k;
  }
  val.assign(ind.size(), 1.0);
  return ZLVcopylp(env, lp, n, m, 1, obj.data(), rhs.data(), sense.data(), beg.data(), cnt.data(),
                   ind.data(), val.data(), lb.data(), ub.data(), nullptr);
}

struct Outcome {
  int status = -1, stat = 0;
  double obj = 0.0;
  int64_t peak = 0;  // bytes above the memory held before the run
  double lnz = 0.0;  // nonzeros of the factor, from the factor statistics
  bool ooc = false;  // the log announced the out-of-core files
  double ticks = 0.0;     // ticks of the whole run
  double afterooc = 0.0;  // ticks from the out-of-core announcement on
  long long iters = 0;
};

// The results channel's text, and the ticks when the out-of-core
// announcement (printed at the factor's set-up) came.
struct Log {
  std::string text;
  ZLVENV *env = nullptr;
  double at = -1.0;
};

void collect(void *handle, const char *text) {
  auto *log = static_cast<Log *>(handle);
  log->text += text;
  if (log->at < 0.0 && std::strstr(text, "for Barrier out-of-core files") != nullptr)
    ZLVgetdettime(log->env, &log->at);
}

// `ticklimit` > 0 sets the run's deterministic time limit.
Outcome run_cover(int n, int emphasis, double workmem, double ticklimit = 0.0) {
  Outcome o;
  PeakAllocator pa;
  int st = 0;
  ZLVENV *env = ZLVEopenZELVOallocator(pa.get(), &st);
  if (env == nullptr) return o;
  ZLVsetintparam(env, ZLV_PARAM_SCRIND, 0);
  ZLVsetintparam(env, ZLVPARAM_Barrier_Display, 1);
  ZLVsetintparam(env, ZLVPARAM_Threads, 1);
  Log text;
  text.env = env;
  if (ticklimit > 0.0) ZLVsetdblparam(env, ZLV_PARAM_DETTILIM, ticklimit);
  ZLVCHANNELptr results = nullptr, warning = nullptr, error = nullptr, log = nullptr;
  ZLVgetchannels(env, &results, &warning, &error, &log);
  ZLVaddfuncdest(env, results, &text, collect);
  ZLVsetintparam(env, ZLV_PARAM_MEMORYEMPHASIS, emphasis);
  ZLVsetdblparam(env, ZLV_PARAM_WORKMEM, workmem);
  ZLVLP *lp = ZLVcreateprob(env, &st, "cover");
  if (lp != nullptr && load_cover(env, lp, n) == 0) {
    const int64_t before = pa.live();
    pa.reset_peak();
    double t0 = 0.0, t1 = 0.0;
    ZLVgetdettime(env, &t0);
    o.status = ZLVbaropt(env, lp);
    ZLVgetdettime(env, &t1);
    o.peak = pa.peak() - before;
    o.stat = ZLVgetstat(env, lp);
    ZLVgetobjval(env, lp, &o.obj);
    o.ticks = t1 - t0;
    if (text.at >= 0.0) o.afterooc = t1 - text.at;
    o.iters = ZLVgetbaritcnt(env, lp);
  }
  ZLVdelfuncdest(env, results, &text, collect);
  const size_t at = text.text.find("Total non-zeros in factor = ");
  if (at != std::string::npos) o.lnz = std::atof(text.text.c_str() + at + 28);
  o.ooc = text.text.find("for Barrier out-of-core files") != std::string::npos;
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
  return o;
}

// The working storage of an out-of-core factor is the working-memory
// limit (twice the largest panel block when that is more); the rest of
// the run's memory is what an in-memory run needs beside its factor.
TEST(BarMemory, OutOfCoreRunStaysWithinWorkingMemory) {
  // About 30000 nonzeros: a factor of about 14 MB.
  const int n = 7500;
  const Outcome inmem = run_cover(n, 0, 4.0);
  ASSERT_EQ(inmem.status, 0);
  ASSERT_EQ(inmem.stat, ZLV_STAT_OPTIMAL);
  EXPECT_FALSE(inmem.ooc);
  const int64_t factor = int64_t(8.0 * inmem.lnz);
  ASSERT_GT(factor, int64_t(8) << 20);
  ASSERT_GE(inmem.peak, factor);
  const int64_t beside = inmem.peak - factor;
  for (double mb : {4.0, 8.0}) {
    SCOPED_TRACE(mb);
    const Outcome ooc = run_cover(n, 1, mb);
    ASSERT_EQ(ooc.status, 0);
    EXPECT_TRUE(ooc.ooc);
    EXPECT_EQ(ooc.stat, ZLV_STAT_OPTIMAL);
    EXPECT_EQ(ooc.lnz, inmem.lnz);
    EXPECT_NEAR(ooc.obj, inmem.obj, 1e-6 * std::abs(inmem.obj));
    EXPECT_LE(ooc.peak, int64_t(mb * 1048576.0) + beside) << "in memory: " << inmem.peak;
  }
}

// A tick limit that runs out inside an out-of-core factorisation ends the
// run there, with the tick-limit status, rather than after the whole
// factorisation.
TEST(BarMemory, OutOfCoreFactorStopsAtItsTickLimit) {
  const int n = 7500;
  const Outcome full = run_cover(n, 1, 4.0);
  ASSERT_EQ(full.status, 0);
  ASSERT_TRUE(full.ooc);
  ASSERT_EQ(full.stat, ZLV_STAT_OPTIMAL);
  ASSERT_GT(full.iters, 0);
  // Each iteration factors once, and the factorisation is most of its
  // ticks: a limit half an iteration after the set-up falls inside one.
  // The run then stops within a panel or so (the in-memory factor's
  // granularity), not at the end of the factorisation.
  const double periter = full.afterooc / double(full.iters);
  const double limit = (full.ticks - full.afterooc) + 0.5 * periter;
  const Outcome stopped = run_cover(n, 1, 4.0, limit);
  ASSERT_TRUE(stopped.ooc);
  EXPECT_EQ(stopped.stat, ZLV_STAT_DETTIME_LIMIT);
  EXPECT_LT(stopped.ticks, limit + 0.25 * periter) << "an iteration takes " << periter << " ticks";
}

}  // namespace
