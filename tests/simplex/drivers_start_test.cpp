// Stored starts: installation through the exports, the internal form of
// the values, rejected starts, pricing norms and transfer between problems.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "support/failalloc.h"
#include "sxfixture.h"
#include "zelvo.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/load.h"
#include "zelvo/runtime/zlvallocator.h"
#include "zelvo/model/ouris.h"
#include "zelvo/simplex/oddutil.h"

namespace {

// 3 rows (L, G, E), 2 columns.
struct Model : sxtest::Lp {
  explicit Model(int objsen = 1)
      : sxtest::Lp(3, 2, {1, 2, 3, 1, 1, -1}, "LGE", {4, 1, 0}, {1, 2}, {0, 0}, {10, 10},
                   objsen) {
    // The 1253 for a status out of range, expected below, depends on this check being on.
    EXPECT_EQ(ZLVsetintparam(env, ZLV_PARAM_DATACHECK, 1), 0);
  }
  // Column statuses first, then row statuses: {1, 2, 0, 1, 1} is columns 1, 2 and rows 0, 1, 1.
  std::vector<int> base() {
    std::vector<int> c(2), r(3);
    EXPECT_EQ(ZLVgetbase(env, lp, c.data(), r.data()), 0);
    c.insert(c.end(), r.begin(), r.end());
    return c;
  }
};

TEST(DriversStart, CopybaseReadsBackAndRejectedStartsKeepIt) {
  Model p;
  // Status 1 is basic. One column and two rows make three basic variables, as many as the problem
  // has rows.
  const int cstat[] = {1, 2}, rstat[] = {0, 1, 1};
  const std::vector<int> want = {1, 2, 0, 1, 1};
  // The body serves every width.
  ASSERT_EQ(ZLVLcopybase(p.env, p.lp, cstat, rstat), 0);
  EXPECT_EQ(p.base(), want);
  ASSERT_EQ(ZLVScopybase(p.env, p.lp, cstat, rstat), 0);
  ASSERT_EQ(ZLVcopybase(p.env, p.lp, cstat, rstat), 0);
  EXPECT_EQ(p.base(), want);
  // Rejected starts: a bad status (data check), a NaN value, a missing
  // array.
  const int bad[] = {1, 4};
  EXPECT_EQ(ZLVcopybase(p.env, p.lp, bad, rstat), 1253);
  const double nan_x[] = {NAN, 0}, slack[] = {0, 0, 0}, x[] = {1, 1};
  EXPECT_EQ(ZLVcopystart(p.env, p.lp, nullptr, nullptr, nan_x, slack, nullptr, nullptr), 1225);
  EXPECT_EQ(ZLVcopybase(p.env, p.lp, cstat, nullptr), 1004);
  // Checked once after all three refusals: none of them may have touched the start stored before.
  EXPECT_EQ(p.base(), want);
  // A start of values alone replaces the statuses.
  ASSERT_EQ(ZLVcopystart(p.env, p.lp, nullptr, nullptr, x, slack, nullptr, nullptr), 0);
  // The record now holds values without statuses, so it counts as having arrays but no basis.
  EXPECT_FALSE(ouris_has_basis(p.lp));
  EXPECT_TRUE(ouris_has_basis_arrays(p.lp));
}

TEST(DriversStart, InternalFormOfValues) {
  // The objective sense enters the duals and reduced costs only: with -1, pi[2] is stored as -10
  // and dj[0] as -6, while x and the slacks are the same for both senses.
  for (int objsen : {1, -1}) {
    Model p(objsen);
    const double x[] = {1, 2}, s[] = {3, 4, 5}, dj[] = {6, 7}, pi[] = {8, 9, 10};
    ASSERT_EQ(oddutil_install_start(p.env, p.lp, nullptr, nullptr, x, s, dj, pi, 0), 0);
    const BasisRecord *b = p.lp->basis;
    EXPECT_EQ(b->cstat, nullptr);
    EXPECT_EQ(b->x[1], 2.0);
    EXPECT_EQ(b->rowval[0], 3.0);
    EXPECT_EQ(b->rowval[1], -4.0);  // 'G' row: negated slack
    EXPECT_EQ(b->rowval[2], 5.0);
    EXPECT_EQ(b->pi[2], objsen * 10.0);
    EXPECT_EQ(b->dj[0], objsen * 6.0);
  }
  // Reduced costs without duals and slacks without values are ignored.
  Model p;
  const int cstat[] = {0, 0}, rstat[] = {1, 1, 1};
  const double dj[] = {1, 1}, s[] = {0, 0, 0};
  // The statuses alone make this a valid start, so the unusable pieces are dropped without an
  // error.
  ASSERT_EQ(oddutil_install_start(p.env, p.lp, cstat, rstat, nullptr, s, dj, nullptr, 0), 0);
  EXPECT_EQ(p.lp->basis->dj, nullptr);
  EXPECT_EQ(p.lp->basis->rowval, nullptr);
  // The same two pieces without statuses: once they are ignored nothing is left to install, hence
  // the error.
  EXPECT_EQ(oddutil_install_start(p.env, p.lp, nullptr, nullptr, nullptr, s, dj, nullptr, 0),
            1004);
}

TEST(DriversStart, ScaledValuesReadBackThroughTheFactors) {
  Model p;
  LpData *d = p.lp->lpdata;
  // All factors are powers of two, so scaling and unscaling these values is exact.
  std::vector<double> r = {2, 4, 0.5}, c = {8, 0.25};
  // The factors are lent to the problem for the test only.
  struct Lend {
    LpData *d;
    // Runs before the vectors and the problem are destroyed, also when an ASSERT leaves the test
    // early. Otherwise the problem would be freed while it still points into the vectors.
    ~Lend() { d->act_rowscale = d->act_colscale = nullptr; }
  } lend{d};
  d->act_rowscale = r.data();
  d->act_colscale = c.data();
  const double x[] = {1, 2}, s[] = {3, 4, 5}, dj[] = {6, 7}, pi[] = {8, 9, 10};
  ASSERT_EQ(oddutil_install_start(p.env, p.lp, nullptr, nullptr, x, s, dj, pi, 0), 0);
  const BasisRecord *b = p.lp->basis;
  // Values are multiplied by the column factor and reduced costs divided by it: x[0] = 1 is stored
  // as 8 and dj[0] = 6 as 0.75.
  for (int j = 0; j < 2; ++j) {
    EXPECT_DOUBLE_EQ(b->x[j] / c[j], x[j]);
    EXPECT_DOUBLE_EQ(b->dj[j] * c[j], dj[j]);
  }
  // Rows go the other way round: slack 3 is stored as 3 / 2 = 1.5 and dual 8 as 8 * 2 = 16. Row 1
  // is the 'G' row, so its slack 4 is stored as -4 / 4 = -1.
  for (int i = 0; i < 3; ++i) {
    EXPECT_DOUBLE_EQ((i == 1 ? -1 : 1) * b->rowval[i] * r[i], s[i]);
    EXPECT_DOUBLE_EQ(b->pi[i] / r[i], pi[i]);
  }
  // Transfer to an unscaled copy and back gives the first stored values.
  Model q;
  // q has no factors, so the transfer has to take those of p out again: the stored 8 becomes 1 and
  // the stored dual 5 becomes 10.
  ASSERT_EQ(oddutil_transfer_basis(q.env, p.lp, q.lp), 0);
  EXPECT_DOUBLE_EQ(q.lp->basis->x[0], 1.0);
  EXPECT_DOUBLE_EQ(q.lp->basis->pi[2], 10.0);
  // Copied out because the next install replaces the values b refers to.
  std::vector<double> first(b->x, b->x + 2);
  // Puts 3 and 4 in place of x, so that the comparison below can only hold if the transfer back
  // really wrote the values.
  ASSERT_EQ(oddutil_install_start(p.env, p.lp, nullptr, nullptr, s, s, dj, pi, 0), 0);
  ASSERT_EQ(oddutil_transfer_basis(p.env, q.lp, p.lp), 0);
  EXPECT_DOUBLE_EQ(p.lp->basis->x[0], first[0]);
  EXPECT_DOUBLE_EQ(p.lp->basis->x[1], first[1]);
}

TEST(DriversStart, DualNormsWithTheirHeads) {
  Model p;
  const int cstat[] = {1, 0}, rstat[] = {0, 1, 1};
  const double dn[] = {2, 3, 4};
  ASSERT_EQ(ZLVcopybasednorms(p.env, p.lp, cstat, rstat, dn), 0);
  const BasisRecord *b = p.lp->basis;
  ASSERT_EQ(b->last_word, 3);
  // The heads name the basic variables, columns first: column j as j and row i as -i-1. Column 0
  // and rows 1 and 2 give 0, -2, -3, and the norms are in the same order, so 4 belongs to row 2.
  EXPECT_EQ(std::vector<int>(b->rowint, b->rowint + 3), (std::vector<int>{0, -2, -3}));
  EXPECT_EQ(b->dnorm[2], 4.0);
  // Missing norms: the statuses go in first, then the answer is 1004.
  {
    Model q;
    EXPECT_EQ(oddutil_copybasednorms(q.env, q.lp, cstat, rstat, nullptr), 1004);
    EXPECT_TRUE(ouris_has_basis(q.lp));
    EXPECT_FALSE(ouris_has_dnorms(q.lp));
    // A missing status array, unlike missing norms, is refused before anything is stored.
    Model r;
    EXPECT_EQ(oddutil_copybasednorms(r.env, r.lp, nullptr, rstat, dn), 1004);
    EXPECT_FALSE(ouris_has_basis(r.lp));
  }
  // One basic variable too many: the statuses are installed, no norms.
  const int many[] = {1, 1};
  EXPECT_EQ(ZLVcopybasednorms(p.env, p.lp, many, rstat, dn), 1262);
  EXPECT_TRUE(ouris_has_basis(p.lp));
  EXPECT_FALSE(ouris_has_dnorms(p.lp));
  // Norms added to the start stay; a new start discards them.
  const int head[] = {0, -2, -3};
  ASSERT_EQ(ZLVcopydnorms(p.env, p.lp, dn, head, 3), 0);
  EXPECT_TRUE(ouris_has_dnorms(p.lp));
  const double cn[] = {1, 1}, rn[] = {1, 1, 1};
  // The length counts the column norms, here both columns; the row norms have one entry for each
  // of the three rows. Pricing norms are kept beside the dual norms and do not replace them.
  ASSERT_EQ(ZLVcopypnorms(p.env, p.lp, cn, rn, 2), 0);
  EXPECT_TRUE(ouris_has_dnorms(p.lp));
  EXPECT_TRUE(ouris_has_pnorms(p.lp));
  ASSERT_EQ(ZLVcopybase(p.env, p.lp, cstat, rstat), 0);
  EXPECT_FALSE(ouris_has_dnorms(p.lp));
  EXPECT_FALSE(ouris_has_pnorms(p.lp));
  // Length 0 stores no norms at all.
  ASSERT_EQ(ZLVcopydnorms(p.env, p.lp, dn, head, 0), 0);
  EXPECT_FALSE(ouris_has_dnorms(p.lp));
}

TEST(DriversStart, NormArgumentErrors) {
  Model p;
  const double dn[] = {1, 1, 1, 1};
  const int head[] = {0, -1, -2, 1};
  EXPECT_EQ(ZLVcopydnorms(p.env, p.lp, dn, head, 3), 1262);  // no basis yet
  const int cstat[] = {1, 0}, rstat[] = {0, 1, 1};
  ASSERT_EQ(ZLVcopybase(p.env, p.lp, cstat, rstat), 0);
  struct Case {
    std::vector<int> head;
    int len;
    int code;
  } cases[] = {
      {{0, -1, 2}, 3, 1201},   // column index = numcols
      {{0, -4, 1}, 3, 1203},   // -numrows-1
      {{0, -1, -2, 1}, 4, 1208},
      {{0, -1}, -1, 1003},
  };
  for (const Case &c : cases)
    EXPECT_EQ(ZLVcopydnorms(p.env, p.lp, dn, c.head.data(), c.len), c.code) << c.len;
  EXPECT_EQ(ZLVcopydnorms(p.env, p.lp, nullptr, head, 1), 1004);
  const double inf[] = {INFINITY, 1, 1};
  EXPECT_EQ(ZLVcopypnorms(p.env, p.lp, inf, dn, 1), 1233);
  // Three column norms for a problem with two columns.
  EXPECT_EQ(ZLVcopypnorms(p.env, p.lp, dn, dn, 3), 1208);
  // After all the refused norms the statuses from ZLVcopybase are still in place.
  EXPECT_EQ(p.lp->basis->cstat[0], 1);
}

TEST(DriversStart, TransferCopiesExactlyTheSourcePieces) {
  Model p, q;
  const int cstat[] = {1, 0}, rstat[] = {0, 1, 1};
  const double x[] = {1, 2}, s[] = {3, 4, 5};
  // The destination starts with more than the source has, so the checks show that its old values
  // go away and are not mixed with the new statuses.
  ASSERT_EQ(oddutil_install_start(q.env, q.lp, cstat, rstat, x, s, nullptr, nullptr, 0), 0);
  ASSERT_EQ(ZLVcopybase(p.env, p.lp, cstat, rstat), 0);
  ASSERT_EQ(oddutil_transfer_basis(q.env, p.lp, q.lp), 0);
  EXPECT_TRUE(ouris_has_basis(q.lp));
  EXPECT_FALSE(ouris_has_basis_arrays(q.lp));
  // Different shapes: 9008, the destination's basis stays.
  sxtest::Lp other(3, 1, {1, 1, 1}, "LGE", {1, 1, 1});
  // This problem has a single column, so only cstat[0] counts; with rows 1 and 2 basic the start
  // is still complete.
  ASSERT_EQ(oddutil_install_start(other.env, other.lp, cstat, rstat, nullptr, nullptr, nullptr,
                                  nullptr, 0),
            0);
  EXPECT_EQ(oddutil_transfer_basis(other.env, p.lp, other.lp), 9008);
  EXPECT_TRUE(ouris_has_basis(other.lp));
  Model empty;
  // A source without a start and a null source have different answers.
  EXPECT_EQ(oddutil_transfer_basis(p.env, empty.lp, p.lp), 9007);
  EXPECT_EQ(oddutil_transfer_basis(p.env, nullptr, p.lp), 1009);
}

// Every allocation of an install made to fail in turn: the stored start
// stays as it was and nothing leaks; the first call with all its memory
// installs the new start.
TEST(DriversStart, AllocationFailuresKeepTheStoredStart) {
  zelvo_test::FailAllocator fa;
  int st = -1;
  ZLVENV *env = ZLVEopenZELVOallocator(reinterpret_cast<ZLVALLOCATOR *>(fa.get()), &st);
  ASSERT_EQ(st, 0);
  ZLVLP *lp = load_createprob(env, &st, "m");
  ASSERT_NE(lp, nullptr);
  const double obj[] = {1, 1}, lb[] = {0, 0}, ub[] = {1, 1}, rhs[] = {1, 1};
  const char sense[] = {'L', 'G'};
  ASSERT_EQ(ZLVnewcols(env, lp, 2, obj, lb, ub, nullptr, nullptr), 0);
  ASSERT_EQ(ZLVnewrows(env, lp, 2, rhs, sense, nullptr, nullptr), 0);
  ASSERT_EQ(cache_sync_lp(env, lp), 0);
  // The two starts are opposite in every status and differ in every value, so one entry is enough
  // to tell which of them is stored.
  const int32_t c1[] = {1, 0}, r1[] = {0, 1}, c2[] = {0, 1}, r2[] = {1, 0};
  const double x1[] = {1, 2}, s1[] = {3, 4}, x2[] = {5, 6}, s2[] = {7, 8};
  ASSERT_EQ(oddutil_install_start(env, lp, c1, r1, x1, s1, nullptr, nullptr, 0), 0);
  bool done = false;
  for (int64_t k = 1; k < 40 && !done; ++k) {
    // Taken before the failure is armed: a failed install must give back all it allocated on the
    // way.
    const int64_t live = fa.live();
    fa.set_fail_at(fa.requests() + k);
    const int r = oddutil_install_start(env, lp, c2, r2, x2, s2, nullptr, nullptr, 0);
    fa.set_fail_at(0);
    if (r == 0) {
      done = true;
      EXPECT_EQ(lp->basis->cstat[1], 1);
      EXPECT_EQ(lp->basis->x[0], 5.0);
      break;
    }
    ASSERT_EQ(r, 1001) << k;
    EXPECT_EQ(lp->basis->cstat[0], 1) << k;
    EXPECT_EQ(lp->basis->x[1], 2.0) << k;
    // The old slack 4 of the 'G' row in its stored, negated form.
    EXPECT_EQ(lp->basis->rowval[1], -4.0) << k;
    EXPECT_EQ(fa.live(), live) << k;
  }
  // Fails when no k below 40 got through, so the loop cannot end without having seen a complete
  // install.
  EXPECT_TRUE(done);
  load_freeprob(env, &lp);
  ZLVcloseZELVO(&env);
  // Checked after closing, so the blocks of the environment itself are counted too.
  EXPECT_EQ(fa.live(), 0);
}

// A transfer that runs out of memory leaves the destination its own start.
TEST(DriversStart, TransferOutOfMemoryKeepsTheDestinationsStart) {
  zelvo_test::FailAllocator fa;
  int st = -1;
  ZLVENV *env = ZLVEopenZELVOallocator(reinterpret_cast<ZLVALLOCATOR *>(fa.get()), &st);
  ASSERT_EQ(st, 0);
  ZLVLP *src = load_createprob(env, &st, "src");
  ZLVLP *dst = load_createprob(env, &st, "dst");
  ASSERT_NE(src, nullptr);
  ASSERT_NE(dst, nullptr);
  const double obj[] = {1, 1}, lb[] = {0, 0}, ub[] = {1, 1}, rhs[] = {1, 1};
  const char sense[] = {'L', 'G'};
  // Both problems get the same shape, since a transfer between different shapes is refused with
  // 9008.
  for (ZLVLP *p : {src, dst}) {
    ASSERT_EQ(ZLVnewcols(env, p, 2, obj, lb, ub, nullptr, nullptr), 0);
    ASSERT_EQ(ZLVnewrows(env, p, 2, rhs, sense, nullptr, nullptr), 0);
    ASSERT_EQ(cache_sync_lp(env, p), 0);
  }
  const int32_t c1[] = {1, 0}, r1[] = {0, 1}, c2[] = {0, 1}, r2[] = {1, 0};
  const double x1[] = {1, 2}, s1[] = {3, 4}, x2[] = {5, 6}, s2[] = {7, 8}, pi[] = {1, 2}, dj[] = {3, 4};
  // Only the source has duals and reduced costs. A dual array in the destination therefore proves
  // that the transfer took place, and its absence that the old start was kept.
  ASSERT_EQ(oddutil_install_start(env, src, c2, r2, x2, s2, pi, dj, 0), 0);
  ASSERT_EQ(oddutil_install_start(env, dst, c1, r1, x1, s1, nullptr, nullptr, 0), 0);
  bool done = false;
  for (int64_t k = 1; k < 40 && !done; ++k) {
    const int64_t live = fa.live();
    fa.set_fail_at(fa.requests() + k);
    const int r = oddutil_transfer_basis(env, src, dst);
    fa.set_fail_at(0);
    if (r == 0) {
      done = true;
      EXPECT_EQ(dst->basis->cstat[1], 1);
      EXPECT_EQ(dst->basis->x[0], 5.0);
      EXPECT_NE(dst->basis->pi, nullptr);
      break;
    }
    ASSERT_EQ(r, 1001) << k;
    EXPECT_EQ(dst->basis->cstat[0], 1) << k;
    EXPECT_EQ(dst->basis->x[1], 2.0) << k;
    EXPECT_EQ(dst->basis->pi, nullptr) << k;
    // Pieces copied before the failing allocation must have been released again.
    EXPECT_EQ(fa.live(), live) << k;
  }
  EXPECT_TRUE(done);
  load_freeprob(env, &src);
  load_freeprob(env, &dst);
  ZLVcloseZELVO(&env);
  EXPECT_EQ(fa.live(), 0);
}

}  // namespace
