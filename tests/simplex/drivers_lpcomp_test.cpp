// Compression of a problem's arrays during a presolved solve: the round trip
// restores every array (gaps zeroed, column ends rebuilt) and the summary
// lines follow the display parameter.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "support/support.h"
#include "zelvo.h"
#include "zelvo/env/env.h"
#include "zelvo/model/load.h"
#include "zelvo/runtime/message.h"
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
    LpCompression rec;
    lpcomp_init(&rec);
    lpcomp_compress(env, lp, &rec);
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

}  // namespace
