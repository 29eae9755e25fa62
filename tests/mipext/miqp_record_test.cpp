// The record of a linearised quadratic objective: life cycle and its copy
// into node problems.
#include <gtest/gtest.h>

#include <cstring>

#include "zelvo.h"
#include "zelvo/api/apiframe.h"
#include "zelvo/mipext/mipqload.h"
#include "zelvo/model/load.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

// Exercises the linearisation record that hangs off a problem: its creation, clearing and release,
// its copy into another problem, and the evaluation of a quadratic form along a direction. Each
// test starts from a fresh environment and a two-column source problem, and that width is what the
// hand-filled arrays and the 2x2 Q are sized for. Public calls go through the handle, while the
// internal calls and the allocator need the inner environment taken from it. The problem is freed
// before the environment that it was created in.
class MiqpRecord : public ::testing::Test {
 protected:
  void SetUp() override {
    int st = 0;
    handle = ZLVopenZELVO(&st);
    ASSERT_EQ(st, 0);
    env = api_inner_env(handle);
    lp = ZLVcreateprob(handle, &st, "src");
    const double obj[2] = {1, 1}, lb[2] = {0, 0}, ub[2] = {1, 1};
    ASSERT_EQ(ZLVnewcols(handle, lp, 2, obj, lb, ub, nullptr, nullptr), 0);
  }
  void TearDown() override {
    ZLVfreeprob(handle, &lp);
    ZLVcloseZELVO(&handle);
  }
  // Builds an array with the environment's allocator; the tests hand it to a record and do not
  // free it themselves.
  template <class T>
  T *make(std::initializer_list<T> v) {
    T *p = static_cast<T *>(zlvsys_malloc(env->allocator, sizeof(T) * v.size()));
    std::memcpy(p, v.begin(), sizeof(T) * v.size());
    return p;
  }
  ZLVENVptr handle = nullptr;
  ZLVENV *env = nullptr;
  ZLVLPptr lp = nullptr;
};

TEST_F(MiqpRecord, LifeCycle) {
  EXPECT_FALSE(mipqload_has_data(lp));
  // A problem with no record counts as neither empty nor filled; empty means that a record exists
  // but holds nothing.
  EXPECT_FALSE(mipqload_is_empty(lp));
  EXPECT_EQ(mipqload_kkt_problem(lp), nullptr);
  ASSERT_EQ(mipqload_new(env, lp), 0);
  EXPECT_TRUE(mipqload_is_empty(lp));
  EXPECT_FALSE(mipqload_has_data(lp));
  LinearisationRecord *r = lp->linearisation;
  r->ncols = 2;
  r->qbeg = make<int64_t>({0, 1, 2});
  EXPECT_TRUE(mipqload_has_data(lp));
  mipqload_clear(env, lp);
  EXPECT_TRUE(mipqload_is_empty(lp));
  // Clearing resets the record in place, so r can still be read here; only the free below detaches
  // it from the problem.
  EXPECT_EQ(r->ncols, 0);
  mipqload_free(env, lp);
  EXPECT_EQ(lp->linearisation, nullptr);
  mipqload_free(env, lp);  // none is accepted
}

TEST_F(MiqpRecord, CopyForNode) {
  int st = 0;
  ZLVLP *clone = load_createprob(env, &st, "clone");
  ASSERT_NE(clone, nullptr);
  // Without a quadratic reference problem the clone's record goes.
  ASSERT_EQ(mipqload_new(env, clone), 0);
  // The target comes first and the source second.
  ASSERT_EQ(mipqload_copy_for_node(env, clone, lp), 0);
  EXPECT_EQ(clone->linearisation, nullptr);
  // With one, the record and its KKT problem are copied.
  ASSERT_EQ(mipqload_new(env, lp), 0);
  LinearisationRecord *r = lp->linearisation;
  r->ncols = 2;
  r->nq = 2;
  r->nproducts = 1;
  r->qbeg = make<int64_t>({0, 1, 2});
  r->qcnt = make<int32_t>({1, 1});
  r->qrows = make<int32_t>({1, 0});
  r->qvals = make<double>({-1.5, -1.5});
  r->prodimages = make<int32_t>({-1, 2});
  r->kkt = load_createprob(env, &st, "kkt");
  const double obj[3] = {0, 1, 2}, lb[3] = {0, 0, 0}, ub[3] = {1, 1, 1};
  ASSERT_EQ(ZLVnewcols(handle, r->kkt, 3, obj, lb, ub, nullptr, nullptr), 0);
  // A problem without columns is enough, since its presence is what lets the copy go ahead.
  lp->indefqp = load_createprob(env, &st, "indefqp");
  ASSERT_EQ(mipqload_copy_for_node(env, clone, lp), 0);
  ASSERT_TRUE(mipqload_has_data(clone));
  const LinearisationRecord *c = clone->linearisation;
  EXPECT_EQ(c->nq, 2);
  EXPECT_EQ(c->nproducts, 1);
  EXPECT_EQ(c->prodimages[1], 2);
  EXPECT_EQ(c->qvals[0], -1.5);
  // Distinct pointers show a deep copy, so the clone can be freed while the source keeps its own
  // arrays.
  EXPECT_NE(c->qvals, r->qvals);
  ZLVLP *k = mipqload_kkt_problem(clone);
  ASSERT_NE(k, nullptr);
  EXPECT_NE(k, r->kkt);
  EXPECT_EQ(k->lpdata->cols, 3);
  EXPECT_EQ(k->lpdata->obj[2], 2.0);
  EXPECT_EQ(k->probtype, 4);
  load_freeprob(env, &clone);
}

// The quadratic form's sign along a direction, in both storage forms.
TEST_F(MiqpRecord, QuadraticFormAlongDirection) {
  const double r1[2] = {1, 1}, r2[2] = {1, -1};
  // Q = [[0, 1], [1, 0]]: r'Qr/2 = r1 r2.
  const ZLVNNZ qbeg[2] = {0, 1};
  const int qcnt[2] = {1, 1}, qind[2] = {1, 0};
  const double qval[2] = {1, 1};
  ASSERT_EQ(ZLVcopyquad(handle, lp, qbeg, qcnt, qind, qval), 0);
  ASSERT_EQ(ZLVchgprobtype(handle, lp, 5), 0);
  uint64_t work = 0;
  // One direction of each sign, 1*1 = 1 and 1*(-1) = -1, shows that this Q is indefinite.
  EXPECT_DOUBLE_EQ(mipqload_quad_form(lp, r1, &work), 1.0);
  EXPECT_DOUBLE_EQ(mipqload_quad_form(lp, r2, &work), -1.0);
  EXPECT_GT(work, 0u);
  const double d[2] = {2, -1};
  ASSERT_EQ(ZLVcopyqpsep(handle, lp, d), 0);
  // The values expected for the diagonal form are the plain sum of d_j r_j^2: 2 - 1 = 1 here and
  // -1*4 = -4 for r3. The work counter may be null.
  EXPECT_DOUBLE_EQ(mipqload_quad_form(lp, r1, nullptr), 1.0);
  const double r3[2] = {0, 2};
  EXPECT_DOUBLE_EQ(mipqload_quad_form(lp, r3, nullptr), -4.0);
}

}  // namespace
