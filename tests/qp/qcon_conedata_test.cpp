// The cone-data record on the quadratic-constraint block: deep copies on
// clone and copy, release with the block, the counts and source lookup.
#include <gtest/gtest.h>

#include <vector>

#include "qp_envlp.h"
#include "support/failalloc.h"
#include "zelvo.h"
#include "zelvo/env/env.h"
#include "zelvo/mipext/mipsocp_conedata.h"
#include "zelvo/model/load.h"
#include "zelvo/qp/qcon.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

template <class T>
T *make(ZLVENV *env, const std::vector<T> &v) {
  auto *p = static_cast<T *>(zlvsys_malloc(env->allocator, v.size() * sizeof(T)));
  for (size_t i = 0; i < v.size(); ++i) p[i] = v[i];
  return p;
}

// An installed record: two added columns (4 squares column 1, 5 none), one
// kept cone over columns 0, 1, 2 and one separable row at row 3.
ConeData *installed_record(ZLVENV *env) {
  auto *r = static_cast<ConeData *>(zlvsys_calloc(env->allocator, 1, sizeof(ConeData)));
  r->nsquares = 1;
  r->firstcol = 4;
  r->ncols = 2;
  r->ncons = 2;
  r->sources = make<int32_t>(env, {1, -1});
  r->nkept = 1;
  r->begin = make<int64_t>(env, {0, 3});
  r->members = make<int32_t>(env, {0, 1, 2});
  r->heads = make<int32_t>(env, {0, 3});
  r->partners = make<int32_t>(env, {-2, 5});
  r->kinds = make<int32_t>(env, {2, 3});
  r->rows = make<int32_t>(env, {0, 3});
  r->firstrow = 3;
  r->rowend = 4;
  return r;
}

void expect_same(const ConeData *a, const ConeData *b) {
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, b);
  EXPECT_EQ(a->nsquares, b->nsquares);
  EXPECT_EQ(a->firstcol, b->firstcol);
  EXPECT_EQ(a->ncols, b->ncols);
  EXPECT_EQ(a->ncons, b->ncons);
  EXPECT_EQ(a->nkept, b->nkept);
  EXPECT_EQ(a->firstrow, b->firstrow);
  EXPECT_EQ(a->rowend, b->rowend);
  EXPECT_NE(a->members, b->members);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(a->sources[i], b->sources[i]);
    EXPECT_EQ(a->begin[i], b->begin[i]);
    EXPECT_EQ(a->heads[i], b->heads[i]);
    EXPECT_EQ(a->partners[i], b->partners[i]);
    EXPECT_EQ(a->kinds[i], b->kinds[i]);
    EXPECT_EQ(a->rows[i], b->rows[i]);
  }
  for (int i = 0; i < 3; ++i) EXPECT_EQ(a->members[i], b->members[i]);
  // Arrays absent after installation stay absent.
  EXPECT_EQ(b->coefs, nullptr);
  EXPECT_EQ(b->constants, nullptr);
}

class QconConeData : public QpEnvLpTest {
 protected:
  QconConeData() : QpEnvLpTest("cd") {}
  void SetUp() override {
    QpEnvLpTest::SetUp();
    const double obj[3] = {0, 0, 0}, lb[3] = {0, -1e20, -1e20}, ub[3] = {1e20, 1e20, 1e20};
    ASSERT_EQ(ZLVnewcols(env, lp, 3, obj, lb, ub, nullptr, nullptr), 0);
    // Two cones x1^2 + x2^2 - x0^2 <= 0.
    const int qr[3] = {1, 2, 0}, qc[3] = {1, 2, 0};
    const double qv[3] = {1, 1, -1};
    for (int k = 0; k < 2; ++k)
      ASSERT_EQ(ZLVaddqconstr(env, lp, 0, 3, 0.0, 'L', nullptr, nullptr, qr, qc, qv, nullptr), 0);
    lp->qcdata->cones = installed_record(env);
  }
};

TEST_F(QconConeData, ClonesCopyTheRecordOnlyWhenAsked) {
  int status = 0;
  ZLVLP *c = ZLVcloneprob(env, lp, &status);
  ASSERT_EQ(status, 0);
  ASSERT_NE(c, nullptr);
  ASSERT_NE(c->qcdata, nullptr);
  expect_same(lp->qcdata->cones, c->qcdata->cones);
  EXPECT_TRUE(mipsocp_has_conedata(c));
  EXPECT_EQ(mipsocp_conedata_numcons(c), 2);
  EXPECT_EQ(mipsocp_conedata_numcols(c), 2);

  // A node clone (flag 0) carries the constraints without the record, and
  // replaces the record the target held.
  ASSERT_EQ(socpload_cloneqconstrs(env, c, lp, 0), 0);
  EXPECT_EQ(c->qcdata->count, 2);
  EXPECT_FALSE(mipsocp_has_conedata(c));
  ZLVfreeprob(env, &c);

  QConstrBlock *copy = nullptr;
  ASSERT_EQ(qcon_copyarray(env, &copy, lp->qcdata, 1), 0);
  expect_same(lp->qcdata->cones, copy->cones);
  socpload_freeqconstrlist(env, &copy);
}

// Deleting some constraints keeps the record; deleting the last releases
// it with the block (a sanitizer build reports a record left behind).
TEST_F(QconConeData, RecordLivesAsLongAsTheBlock) {
  ASSERT_EQ(ZLVdelqconstrs(env, lp, 0, 0), 0);
  EXPECT_TRUE(mipsocp_has_conedata(lp));
  ASSERT_EQ(ZLVdelqconstrs(env, lp, 0, 0), 0);
  EXPECT_EQ(lp->qcdata, nullptr);
  EXPECT_FALSE(mipsocp_has_conedata(lp));
  EXPECT_EQ(mipsocp_conedata_numcons(lp), 0);
  EXPECT_EQ(mipsocp_conedata_numcols(lp), 0);
  EXPECT_FALSE(mipsocp_has_conedata(nullptr));
}

TEST_F(QconConeData, SourceOfAddedColumnsOnly) {
  const ConeData *r = lp->qcdata->cones;
  const struct { int col, source; } cases[] = {{3, -1}, {4, 1}, {5, -1}, {6, -1}, {-1, -1}};
  for (const auto &c : cases) EXPECT_EQ(mipsocp_conedata_source(r, c.col), c.source) << c.col;
  EXPECT_EQ(mipsocp_conedata_source(nullptr, 4), -1);
}

// The added rows go from a copy that is to carry the true constraints;
// a record without added columns, or rows the copy lacks, delete nothing.
TEST_F(QconConeData, DelrowsStripsTheAddedRowsOnly) {
  const double rhs[5] = {0, 1, 2, 3, 4};
  ASSERT_EQ(ZLVnewrows(env, lp, 5, rhs, nullptr, nullptr, nullptr), 0);
  int status = 0;
  ZLVLP *c = ZLVcloneprob(env, lp, &status);
  ASSERT_NE(c, nullptr);
  ConeData *r = lp->qcdata->cones;
  r->rowend = 6;
  EXPECT_EQ(mipsocp_conedata_delrows(env, lp, c), 1200);
  EXPECT_EQ(ZLVgetnumrows(env, c), 5);
  r->rowend = 4;
  r->ncols = 0;
  EXPECT_EQ(mipsocp_conedata_delrows(env, lp, c), 0);
  EXPECT_EQ(ZLVgetnumrows(env, c), 5);
  r->ncols = 2;
  ASSERT_EQ(mipsocp_conedata_delrows(env, lp, c), 0);
  ASSERT_EQ(ZLVgetnumrows(env, c), 4);
  double b[4];
  ASSERT_EQ(ZLVgetrhs(env, c, b, 0, 3), 0);
  EXPECT_EQ(b[3], 4);
  ZLVfreeprob(env, &c);
}

// Every failed allocation of a copy answers 1001 and leaves the target
// without a record.
TEST_F(QconConeData, FailedCopyLeavesTheTargetUnchanged) {
  Allocator *saved = env->allocator;
  const ConeData *src = lp->qcdata->cones;
  const int64_t runs = zelvo_test::failalloc_sweep([&](Allocator *a) {
    env->allocator = a;
    ConeData *dst = nullptr;
    const int st = mipsocp_conedata_copy(env, &dst, src);
    if (st != 0) {
      EXPECT_EQ(dst, nullptr);
    }
    mipsocp_conedata_free(env, &dst);
    env->allocator = saved;
    return st;
  });
  EXPECT_EQ(runs, 8);  // the record and its seven present arrays
}

// Attaching hands the record to the block, which frees the one it held; a
// problem without quadratic constraints gets an empty block to own it.
TEST_F(QconConeData, AttachReplacesTheRecordAndMakesItsBlock) {
  ConeData *r = installed_record(env);
  r->ncons = 1;
  ASSERT_EQ(mipsocp_attach_conedata(env, lp, &r), 0);
  EXPECT_EQ(r, nullptr);
  EXPECT_EQ(mipsocp_conedata_numcons(lp), 1);
  EXPECT_EQ(mipsocp_attach_conedata(env, lp, &r), 0);  // nothing to attach
  EXPECT_EQ(mipsocp_conedata_numcons(lp), 1);
  EXPECT_EQ(mipsocp_attach_conedata(env, nullptr, &r), 1004);
  EXPECT_EQ(mipsocp_attach_conedata(env, lp, nullptr), 1004);

  int status = 0;
  ZLVLP *q = ZLVcreateprob(env, &status, "linear");
  ASSERT_NE(q, nullptr);
  const double obj[6] = {}, lb[6] = {}, ub[6] = {1, 1, 1, 1, 1, 1};
  ASSERT_EQ(ZLVnewcols(env, q, 6, obj, lb, ub, nullptr, nullptr), 0);
  ConeData *s = installed_record(env);
  ASSERT_EQ(mipsocp_attach_conedata(env, q, &s), 0);
  ASSERT_NE(q->qcdata, nullptr);
  EXPECT_EQ(q->qcdata->count, 0);
  EXPECT_TRUE(mipsocp_has_conedata(q));
  EXPECT_EQ(mipsocp_conedata_numcols(q), 2);
  ZLVfreeprob(env, &q);
}

}  // namespace
