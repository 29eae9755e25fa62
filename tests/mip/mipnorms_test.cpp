// Node warm-start records: float conversion, parts, copies, the node-file
// byte form and the adjustment after deletions.
#include <vector>

#include "mip/miptest.h"
#include "support/support.h"
#include "zelvo/model/ouris.h"
#include "zelvo/simplex/oddutil.h"
#include "zelvo/mip/mipnorms.h"

namespace {

using NormsTest = MipTest;

TEST_F(NormsTest, ByteRoundTrip) {
  EXPECT_EQ(mipnorms_to_float(1e39), 3.4028235e38f);
  EXPECT_EQ(mipnorms_to_float(-1e39), 3.4028235e38f);
  EXPECT_EQ(mipnorms_to_float(2.5), 2.5f);
  // Absent: three zero counts, read back as no record.
  uint8_t zero[12];
  ASSERT_EQ(mipnorms_size(nullptr), 12);
  ASSERT_EQ(mipnorms_write(nullptr, zero, nullptr), zero + 12);
  const uint8_t *cur = zero;
  int s = -1;
  EXPECT_EQ(mipnorms_read(env, &cur, 12, &s), nullptr);
  EXPECT_EQ(s, 0);
  EXPECT_EQ(cur, zero + 12);
  // Primal part only.
  MipNormsRecord *r = nullptr;
  const double cols[] = {1.5, 2, 1e39}, rows[] = {0.25, 4};
  ASSERT_EQ(mipnorms_set_primal(env, &r, 3, cols, 2, rows), 0);
  EXPECT_EQ(mipnorms_size(r), 12 + 4 * 5);
  std::vector<uint8_t> buf(size_t(mipnorms_size(r)));
  ASSERT_EQ(mipnorms_write(r, buf.data(), nullptr), buf.data() + buf.size());
  EXPECT_EQ(buf[4], 3);  // little-endian primal count
  cur = buf.data();
  MipNormsRecord *back = mipnorms_read(env, &cur, int64_t(buf.size()), &s);
  ASSERT_EQ(s, 0);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->ndual, 0);
  EXPECT_EQ(back->nprimal, 3);
  EXPECT_EQ(back->primal_cols[2], 3.4028235e38f);
  EXPECT_EQ(back->primal_rows[1], 4.0f);
  // Both parts, then a copy, round trip.
  const double dn[] = {3, 5};
  const int32_t heads[] = {-6, 2};
  ASSERT_EQ(mipnorms_set_dual(env, &back, 2, dn, heads), 0);
  MipNormsRecord *c = mipnorms_copy(env, back);
  ASSERT_NE(c, nullptr);
  buf.assign(size_t(mipnorms_size(c)), 0);
  EXPECT_EQ(buf.size(), 12u + 16 + 20);
  mipnorms_write(c, buf.data(), nullptr);
  cur = buf.data();
  MipNormsRecord *d = mipnorms_read(env, &cur, int64_t(buf.size()), &s);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->dual_heads[0], -6);
  EXPECT_EQ(d->dual_norms[1], 5.0f);
  // Truncated and negative counts are refused.
  cur = buf.data();
  EXPECT_EQ(mipnorms_read(env, &cur, int64_t(buf.size()) - 1, &s), nullptr);
  EXPECT_EQ(s, 1003);
  for (auto *x : {&r, &back, &c, &d}) mipnorms_free(env, x);
}

TEST_F(NormsTest, DeleteAdjustment) {
  MipNormsRecord *r = nullptr;
  // Heads: slack of row 5, slack of row 2, slack of row 3, column 4, column 1.
  const double dn[] = {1, 2, 3, 4, 5};
  const int32_t heads[] = {-6, -3, -4, 4, 1};
  ASSERT_EQ(mipnorms_set_dual(env, &r, 5, dn, heads), 0);
  const double cols[] = {1, 2, 3, 4, 5}, rows[] = {1, 2, 3, 4, 5, 6};
  ASSERT_EQ(mipnorms_set_primal(env, &r, 5, cols, 6, rows), 0);
  mipnorms_delete(r, 2, 3, -1, -1, nullptr);
  ASSERT_EQ(r->ndual, 3);
  EXPECT_EQ(r->dual_heads[0], -4);  // row 5 became row 3
  EXPECT_EQ(r->dual_heads[1], 4);
  EXPECT_EQ(r->dual_norms[1], 4.0f);
  EXPECT_EQ(r->nrows, 4);
  EXPECT_EQ(r->primal_rows[2], 5.0f);
  mipnorms_delete(r, 0, -1, 2, 3, nullptr);  // column 4 moves down to 2
  ASSERT_EQ(r->ndual, 3);
  EXPECT_EQ(r->dual_heads[0], -4);
  EXPECT_EQ(r->dual_heads[1], 2);
  EXPECT_EQ(r->dual_heads[2], 1);
  EXPECT_EQ(r->nprimal, 3);
  EXPECT_EQ(r->primal_cols[2], 5.0f);
  mipnorms_delete(r, 0, -1, 1, 9, nullptr);  // runs past the end
  EXPECT_EQ(r->nprimal, 1);
  mipnorms_delete(r, 3, 9, -1, -1, nullptr);  // rows past the end as well
  EXPECT_EQ(r->nrows, 3);
  EXPECT_EQ(r->primal_rows[2], 5.0f);
  mipnorms_free(env, &r);
  EXPECT_EQ(r, nullptr);
}

// Saves from one unchanged basis share one record, freed with its last
// owner; a save after the basis changed makes a new one and lets the
// last-saved share go.
TEST_F(NormsTest, SavesOfOneBasisShareOneRecord) {
  ASSERT_EQ(ZLVreadcopyprob(handle, lp, zelvo_test::data_path("miplib3/p0033.mps.gz").c_str(), nullptr), 0);
  ASSERT_EQ(ZLVchgprobtype(handle, lp, 0), 0);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_PREIND, 0), 0);
  ASSERT_EQ(ZLVdualopt(handle, lp), 0);
  ZLVLP *inner = lp;
  const int m = ZLVgetnumrows(handle, lp);
  std::vector<double> norms(static_cast<size_t>(m), 2.0);
  std::vector<int32_t> hd(static_cast<size_t>(m));
  for (int i = 0; i < m; ++i) hd[size_t(i)] = -i - 1;
  ASSERT_EQ(oddutil_copydnorms(env, inner, norms.data(), hd.data(), m), 0);
  ASSERT_TRUE(ouris_has_dnorms(inner));
  MipNormsRecord *last = nullptr, *a = nullptr, *b = nullptr, *c = nullptr;
  ASSERT_EQ(mipnorms_save_shared(env, inner, 1, &a, &last), 0);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(last, a);
  EXPECT_EQ(mipnorms_owners(a), 2);
  ASSERT_EQ(mipnorms_save_shared(env, inner, 1, &b, &last), 0);
  EXPECT_EQ(b, a);
  EXPECT_EQ(mipnorms_owners(a), 3);
  // Counted once by the node figures.
  EXPECT_FALSE(mipnorms_mark_counted(a));
  EXPECT_TRUE(mipnorms_mark_counted(b));
  mipnorms_free(env, &b);
  EXPECT_EQ(b, nullptr);
  EXPECT_EQ(mipnorms_owners(a), 2);
  // Other norms make a new record; the last-saved share moves to it.
  norms[0] = 3.0;
  ASSERT_EQ(oddutil_copydnorms(env, inner, norms.data(), hd.data(), m), 0);
  ASSERT_EQ(mipnorms_save_shared(env, inner, 1, &c, &last), 0);
  ASSERT_NE(c, nullptr);
  EXPECT_NE(c, a);
  EXPECT_EQ(last, c);
  EXPECT_EQ(mipnorms_owners(a), 1);
  EXPECT_EQ(mipnorms_owners(c), 2);
  EXPECT_EQ(c->dual_norms[0], 3.0f);
  // A plain copy is its own record.
  MipNormsRecord *d = mipnorms_copy(env, a);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(mipnorms_owners(d), 1);
  for (auto *x : {&a, &c, &d, &last}) mipnorms_free(env, x);
}

}  // namespace
