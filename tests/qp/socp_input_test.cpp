// Normalisation and classification of quadratic entries for the cone form:
// kinds and counts, fixed columns substituted out, the objective entry, the
// refusal of entries that are not convex, and binary entries made convex.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "qp_envlp.h"
#include "support/failalloc.h"
#include "zelvo.h"
#include "zelvo/model/load.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/qp/qcon.h"
#include "zelvo/qp/socpfact.h"
#include "zelvo/qp/socppre.h"

namespace {

constexpr double kInf = 1e20;

struct Quad {
  std::vector<int> li;
  std::vector<double> lv;
  std::vector<int> qr, qc;
  std::vector<double> qv;
  char sense;
  double rhs;
};

class SocpInput : public QpEnvLpTest {
 protected:
  SocpInput() : QpEnvLpTest("input") {}
  void SetUp() override {
    QpEnvLpTest::SetUp();
    ZLVCHANNELptr res, warn, log;
    ASSERT_EQ(ZLVgetchannels(env, &res, &warn, &err_, &log), 0);
    ASSERT_EQ(ZLVaddfuncdest(env, err_, &errors, sink), 0);
  }
  void TearDown() override {
    socppre_freeinput(env, &ci);
    ZLVdelfuncdest(env, err_, &errors, sink);
    QpEnvLpTest::TearDown();
  }
  void cols(const std::vector<double> &lb, const std::vector<double> &ub, const char *ctype = nullptr) {
    std::vector<double> obj(lb.size(), 0.0);
    ASSERT_EQ(ZLVnewcols(env, lp, int(lb.size()), obj.data(), lb.data(), ub.data(), ctype, nullptr), 0);
  }
  void add(const Quad &q, const char *name = nullptr) {
    ASSERT_EQ(ZLVaddqconstr(env, lp, int(q.li.size()), ZLVNNZ(q.qv.size()), q.rhs, q.sense,
                            q.li.data(), q.lv.data(), q.qr.data(), q.qc.data(), q.qv.data(), name),
              0);
  }
  // Normalise and classify; the classification's status.
  int run(int primal = 0, int binconv = 0) {
    socppre_freeinput(env, &ci);
    load_prepare_for_change(env, lp);
    const int32_t nq = lp->qcdata != nullptr ? lp->qcdata->count : 0;
    const int objq = socppre_has_qobj(lp) ? 1 : 0;
    int s = socppre_copyqconstrs(env, lp, objq, nq, lp->lpdata->cols, &ci, primal, nullptr, nullptr,
                                 nullptr);
    if (s != 0) return s;
    errors.clear();
    return socppre_classify(env, lp, nullptr, nullptr, binconv, ci, nullptr, &objcone);
  }
  ConeInput *ci = nullptr;
  int objcone = -1;
  std::string errors;

 private:
  static void sink(void *h, const char *s) { *static_cast<std::string *>(h) += s; }
  ZLVCHANNELptr err_ = nullptr;
};

// Kinds, sizes and the columns, rows and nonzeros the cone form will add.
TEST_F(SocpInput, KindsAndCounts) {
  struct Case {
    const char *what;
    std::vector<double> lb;
    Quad q;
    int kind;
    int64_t size;
    int32_t newcols, newrows;
    int64_t nz;
  } cases[] = {
      {"pure cone written with G", {-kInf, -kInf, 0}, {{}, {}, {0, 1, 2}, {0, 1, 2}, {-1, -1, 1}, 'G', 0},
       CONEIN_PURE, 3, 0, 0, 0},
      {"ellipse: a scaled copy of y", {-kInf, -kInf}, {{}, {}, {0, 1}, {0, 1}, {1, 4}, 'L', 1},
       CONEIN_SCALED, 2, 1, 1, 2},
      {"ball with a linear part", {-kInf, -kInf, -kInf}, {{2}, {1}, {0, 1}, {0, 1}, {1, 1}, 'L', 1},
       CONEIN_SCALED, 4, 2, 2, 4},
      {"coefficient not one", {-kInf, 0}, {{}, {}, {0, 1}, {0, 1}, {1, -0.5}, 'L', 0},
       CONEIN_SCALED, 2, 1, 1, 2},
      {"semidefinite with a product", {-kInf, -kInf}, {{}, {}, {0, 1, 1}, {0, 0, 1}, {1, 1, 1}, 'L', 1},
       CONEIN_FACTORED, 2, 2, 2, 5},
      {"rotated cone x^2 <= y z", {-kInf, 0, 0}, {{}, {}, {0, 2}, {0, 1}, {1, -1}, 'L', 0},
       CONEIN_FACTORED, 3, 3, 3, 8},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ZLVfreeprob(env, &lp);
    lp = ZLVcreateprob(env, nullptr, "k");
    cols(c.lb, std::vector<double>(c.lb.size(), kInf));
    add(c.q);
    ASSERT_EQ(run(), 0) << errors;
    ASSERT_EQ(ci->nentries, 1);
    EXPECT_EQ(ci->entries[0]->sense, 'L');
    EXPECT_EQ(ci->kind[0], c.kind);
    EXPECT_EQ(ci->size[0], c.size);
    EXPECT_EQ(ci->newcols, c.newcols);
    EXPECT_EQ(ci->newrows, c.newrows);
    EXPECT_EQ(ci->nzest, c.nz);
    EXPECT_EQ(objcone, 0);
  }
}

// A column used directly by an earlier cone needs a copy in the next one.
TEST_F(SocpInput, SharedColumnOfTwoPureCones) {
  cols({-kInf, 0, 0}, {kInf, kInf, kInf});
  add({{}, {}, {0, 1}, {0, 1}, {1, -1}, 'L', 0});
  add({{}, {}, {0, 2}, {0, 2}, {1, -1}, 'L', 0});
  ASSERT_EQ(run(), 0) << errors;
  EXPECT_EQ(ci->kind[0], CONEIN_PURE);
  EXPECT_EQ(ci->kind[1], CONEIN_PURE);
  EXPECT_EQ(ci->newcols, 1);
  EXPECT_EQ(ci->colcount[0], 1u);
  EXPECT_EQ(ci->colcount[2], 0u);
}

TEST_F(SocpInput, EntriesThatAreNotConvexAreRefusedByName) {
  const Quad cases[] = {
      {{}, {}, {0, 1, 2}, {0, 1, 2}, {-1, -1, 1}, 'G', 0},  // head z free
      {{}, {}, {0, 1}, {0, 1}, {1, -1}, 'L', 1},            // hyperboloid
      {{2}, {1}, {0, 1}, {0, 1}, {1, -1}, 'L', 0},          // head beside a linear part
      {{}, {}, {1}, {0}, {1}, 'L', 1},                      // x y <= 1
      {{}, {}, {0, 1, 1}, {0, 0, 1}, {1, 3, 1}, 'L', 1},    // indefinite product part
  };
  for (const Quad &q : cases) {
    ZLVfreeprob(env, &lp);
    lp = ZLVcreateprob(env, nullptr, "nc");
    cols({-kInf, 0, -kInf}, {kInf, kInf, kInf});
    add(q, "bent");
    EXPECT_EQ(run(), -5002);
    // The error line alone, once.
    EXPECT_EQ(errors, "ZELVO Error  5002: 'bent' is not convex.\n");
  }
  // Without a name the default one is given.
  ZLVfreeprob(env, &lp);
  lp = ZLVcreateprob(env, nullptr, "nc");
  cols({-kInf, -kInf}, {kInf, kInf});
  add({{}, {}, {0}, {0}, {1}, 'L', 1});
  add({{}, {}, {1}, {0}, {1}, 'L', 1});
  EXPECT_EQ(run(), -5002);
  EXPECT_NE(errors.find("'q2' is not convex"), std::string::npos) << errors;
}

// y^2 <= 2 a b is a cone only with both a and b at lower bounds >= 0: a
// free partner is refused whichever column of the pair the factor puts first.
TEST_F(SocpInput, RotatedConeNeedsBothPartnersNonnegative) {
  struct Case {
    double la, lb;
    int status;
  } cases[] = {{0, 0, 0}, {-kInf, 0, -5002}, {0, -kInf, -5002}, {-1, 0, -5002}, {0, -1, -5002}};
  for (const Case &c : cases) {
    ZLVfreeprob(env, &lp);
    lp = ZLVcreateprob(env, nullptr, "rot");
    cols({-kInf, c.la, c.lb}, {kInf, kInf, kInf});
    add({{}, {}, {0, 2}, {0, 1}, {1, -2}, 'L', 0}, "rot");
    EXPECT_EQ(run(), c.status) << c.la << " " << c.lb;
  }
}

// An equality is classified like any entry: one that keeps quadratic terms
// is refused by name as not convex, one whose quadratic terms a fixed
// column turns linear stays an equality (its row is 'E'), and 0 = b holds
// only for b within the tolerance.
TEST_F(SocpInput, EqualitiesAreClassified) {
  cols({-kInf, -kInf, 2}, {kInf, kInf, 2});
  add({{1}, {1}, {0}, {0}, {-1}, 'E', 0}, "def");  // y = x^2
  EXPECT_EQ(run(1), -5002);
  EXPECT_NE(errors.find("'def' is not convex"), std::string::npos) << errors;
  ZLVfreeprob(env, &lp);
  lp = ZLVcreateprob(env, nullptr, "eq");
  cols({-kInf, -kInf, 2}, {kInf, kInf, 2});
  add({{1}, {1}, {2}, {2}, {1}, 'E', 5});           // z^2 + y = 5, z fixed at 2
  add({{}, {}, {2}, {2}, {1}, 'E', 4});             // z^2 = 4
  ASSERT_EQ(run(1), 0) << errors;
  EXPECT_EQ(ci->kind[0], CONEIN_LINEAR);
  EXPECT_EQ(ci->entries[0]->sense, 'E');
  EXPECT_DOUBLE_EQ(ci->entries[0]->rhs, 1.0);
  EXPECT_EQ(ci->kind[1], CONEIN_REDUNDANT);
  add({{}, {}, {2}, {2}, {1}, 'E', 3});             // z^2 = 3: 0 = -1
  EXPECT_EQ(run(1), 1117);
}

// With primal reductions fixed columns leave the entry: a quadratic part
// over fixed columns becomes a constant, a product with a fixed column a
// linear term.
TEST_F(SocpInput, FixedColumnsAreSubstituted) {
  cols({1, 1, -kInf, 2}, {1, 1, kInf, 2});
  add({{}, {}, {0, 1}, {0, 1}, {1, 1}, 'L', 4});        // 2 <= 4: redundant
  add({{2}, {1}, {0, 1}, {0, 1}, {1, 1}, 'L', 4});      // z <= 2: linear
  add({{}, {}, {2, 3, 3}, {2, 2, 3}, {1, 1, 1}, 'L', 5});  // z^2 + 2z <= 1
  ASSERT_EQ(run(1), 0) << errors;
  EXPECT_EQ(ci->kind[0], CONEIN_REDUNDANT);
  EXPECT_EQ(ci->kind[1], CONEIN_LINEAR);
  EXPECT_DOUBLE_EQ(ci->entries[1]->rhs, 2.0);
  EXPECT_EQ(ci->nlinear, 2);
  const QConstr *e = ci->entries[2];
  EXPECT_EQ(ci->kind[2], CONEIN_SCALED);
  ASSERT_EQ(e->quadcnt, 1);
  ASSERT_EQ(e->lincnt, 1);
  EXPECT_EQ(e->linind[0], 2);
  EXPECT_DOUBLE_EQ(e->linval[0], 2.0);
  EXPECT_DOUBLE_EQ(e->rhs, 1.0);
  // Without primal reductions every term stays.
  ASSERT_EQ(run(0), 0);
  EXPECT_EQ(ci->kind[0], CONEIN_SCALED);
  EXPECT_EQ(ci->kind[2], CONEIN_FACTORED);
  EXPECT_EQ(ci->entries[2]->quadcnt, 3);
  // Infeasible once substituted: 2 <= 1.
  add({{}, {}, {0, 1}, {0, 1}, {1, 1}, 'L', 1});
  EXPECT_EQ(run(1), 1117);
}

// Fixed columns are kept when duals are forced; they are dropped otherwise
// and the no-duals flag is raised.
TEST_F(SocpInput, ForcedDualsKeepFixedColumns) {
  cols({1, -kInf}, {1, kInf});
  add({{}, {}, {0, 1}, {0, 1}, {1, 1}, 'L', 4});
  for (int keep : {1, 2}) {
    PresolveState ps{};
    ps.qcp_duals = keep;
    ps.no_qcp_duals = 0;
    load_prepare_for_change(env, lp);
    ASSERT_EQ(socppre_copyqconstrs(env, lp, 0, 1, 2, &ci, 1, nullptr, nullptr, &ps), 0);
    EXPECT_EQ(ci->entries[0]->quadcnt, keep == 2 ? 2 : 1);
    EXPECT_EQ(ps.no_qcp_duals, keep == 2 ? 0 : 1);
    socppre_freeinput(env, &ci);
  }
}

// Terms dropped as too small neither protect columns from substitution nor
// turn the duals off when they lie on fixed columns.
TEST_F(SocpInput, DroppedTermsTakeNoPart) {
  cols({2, -kInf, -kInf}, {2, kInf, kInf});
  // y^2 + 2 x y + 1e-14 y z <= 10 with x = 2: one product is left, so no
  // column is protected and x y becomes the linear term 4 y.
  add({{}, {}, {1, 0, 1}, {1, 1, 2}, {1, 2, 1e-14}, 'L', 10});
  PresolveState ps{};
  ps.qcp_duals = 1;
  load_prepare_for_change(env, lp);
  ASSERT_EQ(socppre_copyqconstrs(env, lp, 0, 1, 3, &ci, 1, nullptr, nullptr, &ps), 0);
  const QConstr *e = ci->entries[0];
  EXPECT_EQ(e->quadcnt, 1);
  ASSERT_EQ(e->lincnt, 1);
  EXPECT_EQ(e->linind[0], 1);
  EXPECT_DOUBLE_EQ(e->linval[0], 4.0);
  EXPECT_EQ(ps.no_qcp_duals, 1);
  socppre_freeinput(env, &ci);
  // The objective's 1e-13 x^2 is no term at all: no constant, duals kept.
  ZLVfreeprob(env, &lp);
  lp = ZLVcreateprob(env, nullptr, "tiny");
  cols({3, -kInf}, {3, kInf});
  copy_dense_q({{1e-13, 0}, {0, 2}});
  ps.qcp_duals = 1;
  ps.no_qcp_duals = 0;
  load_prepare_for_change(env, lp);
  ASSERT_EQ(socppre_copyqconstrs(env, lp, 1, 0, 2, &ci, 1, nullptr, nullptr, &ps), 0);
  EXPECT_EQ(ci->objentry, 0);
  EXPECT_EQ(ci->objconst, 0.0);
  EXPECT_EQ(ps.no_qcp_duals, 0);
}

TEST_F(SocpInput, ObjectiveEntry) {
  cols({-kInf, -kInf}, {kInf, kInf});
  // max -x^2 - 2 y^2: the entry x^2 + 2 y^2 of the minimisation form.
  ASSERT_EQ(ZLVchgobjsen(env, lp, -1), 0);
  copy_dense_q({{-2, 0}, {0, -4}});
  ASSERT_EQ(run(), 0) << errors;
  ASSERT_EQ(ci->objentry, 0);
  EXPECT_EQ(ci->kind[0], CONEIN_SCALED);
  EXPECT_DOUBLE_EQ(ci->entries[0]->quadval[0], 1.0);
  EXPECT_DOUBLE_EQ(ci->entries[0]->quadval[1], 2.0);
  EXPECT_EQ(objcone, 1);
  EXPECT_EQ(ci->size[0], 4);
  // An indefinite Q is refused as "objective".
  ASSERT_EQ(ZLVchgobjsen(env, lp, 1), 0);
  copy_dense_q({{1, 2}, {2, 1}});
  EXPECT_EQ(run(), -5002);
  EXPECT_NE(errors.find("objective is not convex"), std::string::npos) << errors;
}

TEST_F(SocpInput, ObjectiveOverFixedColumnsIsAConstant) {
  cols({3, -kInf}, {3, kInf});
  copy_dense_q({{2, 1}, {1, 0}});  // x^2 + x y with x = 3
  ASSERT_EQ(run(1), 0);
  EXPECT_EQ(ci->objentry, -1);
  EXPECT_EQ(ci->nentries, 0);
  EXPECT_DOUBLE_EQ(ci->objconst, 9.0);
  EXPECT_DOUBLE_EQ(ci->objadd[1], 3.0);
  EXPECT_EQ(objcone, 0);
}

TEST_F(SocpInput, BinaryEntriesAreMadeConvex) {
  cols({0, 0, 0}, {1, 1, 2}, "BBI");
  // 3 x^2 + 2 y^2 <= 4 becomes 3 x + 2 y <= 4.
  add({{}, {}, {0, 1}, {0, 1}, {3, 2}, 'L', 4});
  // x y <= 0.5: not convex, shifted on its diagonal.
  add({{}, {}, {1}, {0}, {1}, 'L', 0.5});
  ASSERT_EQ(run(1, 1), 0) << errors;
  const QConstr *e = ci->entries[0];
  EXPECT_EQ(ci->kind[0], CONEIN_LINEAR);
  ASSERT_EQ(e->lincnt, 2);
  EXPECT_DOUBLE_EQ(e->linval[0], 3.0);
  EXPECT_DOUBLE_EQ(e->linval[1], 2.0);
  EXPECT_DOUBLE_EQ(e->rhs, 4.0);
  e = ci->entries[1];
  EXPECT_NE(ci->kind[1], CONEIN_LINEAR);
  // d_x x^2 + d_y y^2 + x y - d_x x - d_y y agrees with x y on {0, 1}^2.
  auto value = [&](double x, double y) {
    const double v[3] = {x, y, 0};
    double s = 0;
    for (int64_t t = 0; t < e->quadcnt; ++t) s += e->quadval[t] * v[e->quadrow[t]] * v[e->quadcol[t]];
    for (int32_t t = 0; t < e->lincnt; ++t) s += e->linval[t] * v[e->linind[t]];
    return s;
  };
  for (double x : {0.0, 1.0})
    for (double y : {0.0, 1.0}) EXPECT_NEAR(value(x, y), x * y, 1e-12);
  // An equality of squares keeps its sense: x^2 + y^2 = 1 is x + y = 1.
  add({{}, {}, {0, 1}, {0, 1}, {1, 1}, 'E', 1});
  ASSERT_EQ(run(1, 1), 0) << errors;
  EXPECT_EQ(ci->kind[2], CONEIN_LINEAR);
  EXPECT_EQ(ci->entries[2]->sense, 'E');
  EXPECT_EQ(ci->entries[2]->lincnt, 2);
  ASSERT_EQ(ZLVdelqconstrs(env, lp, 2, 2), 0);
  ASSERT_EQ(run(1, 1), 0) << errors;
  e = ci->entries[1];
  int32_t colmap[3];
  int64_t count[3] = {0, 0, 0};
  int convex = 0;
  ASSERT_EQ(socppre_isconvex(env, ci->entries[1], 3, colmap, count, 0, &convex), 0);
  EXPECT_EQ(convex, 1);
  // A general integer column with bounds [0, 2] is no binary: refused.
  add({{}, {}, {2}, {0}, {1}, 'L', 1});
  EXPECT_EQ(run(1, 1), -5002);
  // Without convexification the product is refused too.
  ZLVfreeprob(env, &lp);
  lp = ZLVcreateprob(env, nullptr, "b");
  cols({0, 0}, {1, 1}, "BB");
  add({{}, {}, {1}, {0}, {1}, 'L', 0.5});
  EXPECT_EQ(run(1, 0), -5002);
}

// A mixed-integer problem whose quadratic part over binaries is not convex
// (and is not linearised) is made convex when its presolve state is made,
// with the parameter and primal reductions on, and solved.
TEST_F(SocpInput, PresolveMakesBinaryEntriesConvex) {
  int qtolin = 0;
  ASSERT_EQ(ZLVgetintparam(env, ZLV_PARAM_QTOLININD, &qtolin), 0);
  struct Case {
    int makepsd, status;
    double obj;
  } cases[] = {{1, 0, 1.0}, {0, 5002, 0.0}};
  for (const Case &c : cases) {
    ZLVfreeprob(env, &lp);
    lp = ZLVcreateprob(env, nullptr, "bin");
    cols({0, 0}, {1, 1}, "BB");
    const int ind[2] = {0, 1};
    const double one[2] = {1, 1};
    ASSERT_EQ(ZLVchgobj(env, lp, 2, ind, one), 0);
    ASSERT_EQ(ZLVchgobjsen(env, lp, -1), 0);
    add({{}, {}, {1}, {0}, {1}, 'L', 0.5});  // x y <= 0.5
    ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_QPMAKEPSDIND, c.makepsd), 0);
    ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_QTOLININD, 0), 0);
    EXPECT_EQ(ZLVmipopt(env, lp), c.status) << c.makepsd;
    if (c.status == 0) {
      double v = 0;
      ASSERT_EQ(ZLVgetobjval(env, lp, &v), 0);
      EXPECT_NEAR(v, c.obj, 1e-6);
    }
  }
  ZLVsetintparam(env, ZLV_PARAM_QPMAKEPSDIND, 1);
  ZLVsetintparam(env, ZLV_PARAM_QTOLININD, qtolin);
}

TEST_F(SocpInput, BinaryObjectiveSquaresBecomeLinear) {
  cols({0}, {1}, "B");
  copy_dense_q({{4}});
  ASSERT_EQ(run(1, 1), 0);
  EXPECT_EQ(ci->objentry, -1);
  EXPECT_DOUBLE_EQ(ci->objadd[0], 2.0);
  EXPECT_EQ(objcone, 0);
}

// A replacement entry that cannot be had gives 1001 with the old entry and
// the objective additions untouched: the squares are not counted twice.
TEST_F(SocpInput, BinaryConvexifyOutOfMemoryChangesNothing) {
  cols({0}, {1}, "B");
  copy_dense_q({{4}});
  load_prepare_for_change(env, lp);
  ASSERT_EQ(socppre_copyqconstrs(env, lp, 1, 0, 1, &ci, 1, nullptr, nullptr, nullptr), 0);
  ASSERT_EQ(ci->objentry, 0);
  const QConstr *old = ci->entries[0];
  int32_t colmap[1] = {0}, pos[1] = {-1};
  int64_t count[1] = {0};
  int changed = -1;
  zelvo_test::FailAllocator fail(1);
  Allocator *saved = env->allocator;
  env->allocator = fail.get();
  const int st = socppre_binconvexify(env, lp, nullptr, nullptr, ci, 0, 1, 1, colmap, count, pos, &changed);
  env->allocator = saved;
  EXPECT_EQ(st, 1001);
  EXPECT_EQ(fail.failures(), 1);
  EXPECT_EQ(fail.live(), 0);
  EXPECT_EQ(changed, 0);
  EXPECT_EQ(ci->entries[0], old);
  EXPECT_EQ(ci->entries[0]->quadcnt, 1);
  EXPECT_EQ(ci->objadd[0], 0.0);
  EXPECT_EQ(pos[0], -1);
}

}  // namespace
