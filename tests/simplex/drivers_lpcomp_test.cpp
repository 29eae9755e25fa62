// Compression of a problem's arrays during a presolved solve: the round trip
// restores every array (gaps zeroed, column ends rebuilt) and the summary
// lines follow the display parameter.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "support/failalloc.h"
#include "support/support.h"
#include "zelvo.h"
#include "zelvo/env/env.h"
#include "zelvo/model/load.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/nameset32.h"
#include "zelvo/runtime/zlvallocator.h"
#include "zelvo/simplex/lpcomp.h"

namespace {

void collect(void *handle, const char *text) { static_cast<std::string *>(handle)->append(text); }

template <class T>
std::vector<T> copy(const T *p, int64_t n) {
  return std::vector<T>(p, p + n);
}

TEST(DriversLpComp, RoundTripRestoresEveryArray) {
  for (int display : {0, 1}) {
    int st = -1;
    ZLVENV *env = env_openzelvo(&st);
    ZLVLP *lp = ZLVcreateprob(env, &st, "afiro");
    const std::string path = zelvo_test::data_path("netlib/afiro.mps.gz");
    ASSERT_EQ(ZLVreadcopyprob(env, lp, path.c_str(), nullptr), 0);
    ASSERT_EQ(load_build_column_ends(env, lp), 0);
    ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_SIMDISPLAY, display), 0);
    std::string out;
    ASSERT_EQ(message_addfuncdest(env, env_results_channel(env), &out, collect), 0);
    LpData *d = lp->lpdata;
    const int32_t n = d->wcols, m = d->rows;
    // A gap between the first two columns must come back as zeros.
    ASSERT_GT(n, 1);
    d->matcnt[0] -= 1;
    d->matend[0] -= 1;
    const int64_t gap = d->matend[0];
    int64_t nz = 0;
    for (int32_t j = 0; j < n; ++j) nz = std::max(nz, d->matbeg[j] + d->matcnt[j]);
    const auto lb = copy(d->lb, n), ub = copy(d->ub, n), obj = copy(d->obj, n);
    const auto rhs = copy(d->rhs, m);
    const auto beg = copy(d->matbeg, n);
    const auto cnt = copy(d->matcnt, n);
    auto ind = copy(d->matind, nz);
    auto val = copy(d->matval, nz);
    ind[size_t(gap)] = 0;
    val[size_t(gap)] = 0.0;
    // Offered: both name stores (bytes in use), the eight LP arrays, and
    // the column ends that are freed.
    ASSERT_NE(d->colnames, nullptr);
    ASSERT_NE(d->rownames, nullptr);
    const double offered = double(d->colnames->used + d->rownames->used) + 8.0 * 4 * n + 8.0 * m +
                           4.0 * n + 12.0 * double(nz) + 8.0 * double(d->colcap);
    LpCompression rec;
    lpcomp_init(&rec);
    lpcomp_compress(env, lp, &rec);
    EXPECT_EQ(rec.bytes_before, offered);
    EXPECT_GT(rec.count, 0);
    EXPECT_LE(rec.count, 8);
    EXPECT_LT(rec.bytes_now, rec.bytes_before);
    EXPECT_EQ(d->matend, nullptr);
    if (display) {
      EXPECT_NE(out.find("Compression time = "), std::string::npos);
      EXPECT_NE(out.find("Compression reduced "), std::string::npos);
    } else {
      EXPECT_EQ(out, "");
    }
    ASSERT_EQ(lpcomp_decompress(env, lp, &rec), 0);
    EXPECT_EQ(rec.count, 0);
    EXPECT_EQ(rec.placeholder, nullptr);
    EXPECT_EQ(copy(d->lb, n), lb);
    EXPECT_EQ(copy(d->ub, n), ub);
    EXPECT_EQ(copy(d->obj, n), obj);
    EXPECT_EQ(copy(d->rhs, m), rhs);
    EXPECT_EQ(copy(d->matbeg, n), beg);
    EXPECT_EQ(copy(d->matcnt, n), cnt);
    EXPECT_EQ(copy(d->matind, nz), ind);
    EXPECT_EQ(copy(d->matval, nz), val);
    for (int32_t j = 0; j < n; ++j) EXPECT_EQ(d->matend[j], beg[size_t(j)] + cnt[size_t(j)]);
    message_delfuncdest(env, env_results_channel(env), &out, collect);
    ZLVfreeprob(env, &lp);
    ZLVcloseZELVO(&env);
  }
}

// A column stored behind the others (as after it outgrew its place) keeps
// the entries of the columns stored before it: only positions no column
// uses are zeroed.
TEST(DriversLpComp, ColumnsStoredOutOfOrderKeepTheirEntries) {
  int st = -1;
  ZLVENV *env = env_openzelvo(&st);
  ZLVLP *lp = ZLVcreateprob(env, &st, "afiro");
  const std::string path = zelvo_test::data_path("netlib/afiro.mps.gz");
  ASSERT_EQ(ZLVreadcopyprob(env, lp, path.c_str(), nullptr), 0);
  ASSERT_EQ(load_build_column_ends(env, lp), 0);
  LpData *d = lp->lpdata;
  const int32_t n = d->wcols;
  int64_t E = 0;
  for (int32_t j = 0; j < n; ++j) E = std::max(E, d->matbeg[j] + d->matcnt[j]);
  ASSERT_GT(d->matcnt[0], 0);
  ASSERT_LE(E + d->matcnt[0], d->nzcap);
  // Column 0 moves to the end of the storage; its old place is a gap.
  for (int32_t k = 0; k < d->matcnt[0]; ++k) {
    d->matind[E + k] = d->matind[d->matbeg[0] + k];
    d->matval[E + k] = d->matval[d->matbeg[0] + k];
  }
  d->matbeg[0] = E;
  d->matend[0] = E + d->matcnt[0];
  std::vector<std::vector<std::pair<int32_t, double>>> cols(static_cast<size_t>(n));
  for (int32_t j = 0; j < n; ++j)
    for (int64_t k = d->matbeg[j]; k < d->matbeg[j] + d->matcnt[j]; ++k)
      cols[size_t(j)].emplace_back(d->matind[k], d->matval[k]);
  LpCompression rec;
  lpcomp_init(&rec);
  lpcomp_compress(env, lp, &rec);
  ASSERT_EQ(lpcomp_decompress(env, lp, &rec), 0);
  for (int32_t j = 0; j < n; ++j) {
    std::vector<std::pair<int32_t, double>> got;
    for (int64_t k = d->matbeg[j]; k < d->matbeg[j] + d->matcnt[j]; ++k)
      got.emplace_back(d->matind[k], d->matval[k]);
    EXPECT_EQ(got, cols[size_t(j)]) << "column " << j;
  }
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
}

// Bytes that do not get smaller stay where they are and count at their
// full size in both totals.
TEST(DriversLpComp, IncompressibleBlockStaysInPlace) {
  int st = -1;
  ZLVENV *env = env_openzelvo(&st);
  ASSERT_EQ(st, 0);
  std::vector<uint8_t> bytes(4096);
  uint32_t x = 2463534242u;
  for (auto &b : bytes) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    b = uint8_t(x >> 24);
  }
  void *block = bytes.data();
  LpCompression rec;
  lpcomp_init(&rec);
  rec.bytes_before = rec.bytes_now = 0.0;
  EXPECT_EQ(lpcomp_add_block(env, &rec, &block, int64_t(bytes.size()), int64_t(bytes.size())), 0);
  EXPECT_EQ(rec.count, 0);
  EXPECT_EQ(block, static_cast<void *>(bytes.data()));
  EXPECT_EQ(rec.bytes_before, double(bytes.size()));
  EXPECT_EQ(rec.bytes_now, double(bytes.size()));
  // An empty slot is not offered at all.
  void *none = nullptr;
  EXPECT_EQ(lpcomp_add_block(env, &rec, &none, 64, 64), 0);
  EXPECT_EQ(rec.bytes_before, double(bytes.size()));
  ZLVcloseZELVO(&env);
}

struct FailSession {
  zelvo_test::FailAllocator fa;
  ZLVENV *env = nullptr;
  ZLVLP *lp = nullptr;
  std::string errors;
  FailSession() {
    int st = -1;
    env = ZLVEopenZELVOallocator(reinterpret_cast<ZLVALLOCATOR *>(fa.get()), &st);
    EXPECT_EQ(st, 0);
    EXPECT_EQ(message_addfuncdest(env, env_error_channel(env), &errors, collect), 0);
  }
  void load() {
    int st = -1;
    lp = ZLVcreateprob(env, &st, "afiro");
    const std::string path = zelvo_test::data_path("netlib/afiro.mps.gz");
    ASSERT_EQ(ZLVreadcopyprob(env, lp, path.c_str(), nullptr), 0);
    ASSERT_EQ(load_build_column_ends(env, lp), 0);
  }
  ~FailSession() {
    if (lp != nullptr) ZLVfreeprob(env, &lp);
    message_delfuncdest(env, env_error_channel(env), &errors, collect);
    ZLVcloseZELVO(&env);
  }
};

// Without the placeholder nothing is compressed and restoration has
// nothing to do.
TEST(DriversLpComp, NoPlaceholderLeavesTheProblemAlone) {
  FailSession s;
  s.load();
  LpData *d = s.lp->lpdata;
  const int32_t n = d->wcols;
  const auto lb = copy(d->lb, n);
  const int64_t *ends = d->matend;
  LpCompression rec;
  lpcomp_init(&rec);
  s.fa.set_fail_at(s.fa.requests() + 1, true);
  lpcomp_compress(s.env, s.lp, &rec);
  s.fa.set_fail_at(0);
  EXPECT_EQ(rec.placeholder, nullptr);
  EXPECT_EQ(rec.count, 0);
  EXPECT_EQ(d->matend, ends);
  EXPECT_EQ(lpcomp_decompress(s.env, s.lp, &rec), 0);
  EXPECT_EQ(copy(d->lb, n), lb);
  EXPECT_EQ(s.errors, "");
}

// A failed allocation while restoring reports 1001, answers 1027 and
// leaves the caller an empty problem named "error"; nothing leaks.
TEST(DriversLpComp, FailedRestorationSwapsInTheEmptyProblem) {
  bool restored = false;
  int failing = 0;
  for (int64_t k = 1; k < 40 && !restored; ++k) {
    SCOPED_TRACE(k);
    FailSession s;
    const int64_t live = s.fa.live();
    s.load();
    LpCompression rec;
    lpcomp_init(&rec);
    lpcomp_compress(s.env, s.lp, &rec);
    ASSERT_NE(rec.placeholder, nullptr);
    ASSERT_GT(rec.count, 0);
    s.fa.set_fail_at(s.fa.requests() + k);
    const int r = lpcomp_decompress(s.env, s.lp, &rec);
    s.fa.set_fail_at(0);
    EXPECT_EQ(rec.placeholder, nullptr);
    EXPECT_EQ(rec.count, 0);
    if (r == 0) {
      restored = true;
      EXPECT_EQ(ZLVgetnumcols(s.env, s.lp), 32);
      break;
    }
    ++failing;
    EXPECT_EQ(r, 1027);
    EXPECT_NE(s.errors.find("1001"), std::string::npos);
    EXPECT_EQ(ZLVgetnumcols(s.env, s.lp), 0);
    EXPECT_EQ(ZLVgetnumrows(s.env, s.lp), 0);
    char name[16] = {};
    ZLVSIZE surplus = 0;
    ASSERT_EQ(ZLVgetprobname(s.env, s.lp, name, sizeof name, &surplus), 0);
    EXPECT_STREQ(name, "error");
    ZLVfreeprob(s.env, &s.lp);
    EXPECT_EQ(s.fa.live(), live);
  }
  EXPECT_TRUE(restored);
  // Every restored array and the rebuilt column ends were made to fail.
  EXPECT_GE(failing, 9);
}

}  // namespace
