// The feasibility check of a candidate point covers quadratic rows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zelvo.h"
#include "zelvo/api/apiframe.h"
#include "zelvo/mip/mipclone.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipqprod.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipview.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/solution.h"

namespace {

TEST(MiqpCheck, QuadraticRowsAtCandidate) {
  int st = 0;
  ZLVENVptr handle = ZLVopenZELVO(&st);
  ASSERT_EQ(st, 0);
  ZLVENV *env = api_inner_env(handle);
  ZLVLPptr lp = ZLVcreateprob(handle, &st, "qc");
  const double obj[2] = {1, 1}, lb[2] = {-5, -5}, ub[2] = {5, 5};
  ASSERT_EQ(ZLVnewcols(handle, lp, 2, obj, lb, ub, "II", nullptr), 0);
  // x1^2 + x2^2 - x1 <= 3  and  x1 x2 >= -1
  const int qr[2] = {0, 1}, qc[2] = {0, 1}, li[1] = {0};
  const double qv[2] = {1, 1}, lv[1] = {-1};
  ASSERT_EQ(ZLVaddqconstr(handle, lp, 1, 2, 3.0, 'L', li, lv, qr, qc, qv, "disc"), 0);
  const int br[1] = {0}, bc[1] = {1};
  const double bv[1] = {1};
  ASSERT_EQ(ZLVaddqconstr(handle, lp, 0, 1, -1.0, 'G', nullptr, nullptr, br, bc, bv, "prod"), 0);
  struct Case {
    double x[2];
    int feasible;
  } cases[] = {{{1, 1}, 1}, {{2, 2}, 0}, {{2, -1}, 0}, {{-1, 1}, 1}, {{2, 0}, 1}};
  for (const Case &c : cases) {
    int feasible = -1;
    ASSERT_EQ(mip_checkfeasibility(env, lp, 2, "II", 0.0, c.x, &feasible), 0);
    EXPECT_EQ(feasible, c.feasible) << c.x[0] << " " << c.x[1];
  }
  ZLVfreeprob(handle, &lp);
  ZLVcloseZELVO(&handle);
}

// The problem view of a MIQP lends its Q record; without Q the view holds
// none and its flag says so.
TEST(MiqpCheck, ProblemViewLendsQ) {
  int st = 0;
  ZLVENVptr handle = ZLVopenZELVO(&st);
  ASSERT_EQ(st, 0);
  ZLVLPptr lp = ZLVcreateprob(handle, &st, "view");
  const double obj[3] = {1, 1, 1}, lb[3] = {0, 0, 0}, ub[3] = {1, 1, 1};
  ASSERT_EQ(ZLVnewcols(handle, lp, 3, obj, lb, ub, "BBB", nullptr), 0);
  MipProblemView v{};
  mipsoln_problemview(&v, lp, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(v.qflag, 1);
  EXPECT_EQ(v.q[3], nullptr);
  ASSERT_EQ(ZLVchgqpcoef(handle, lp, 0, 2, 1.5), 0);
  ASSERT_EQ(cache_sync_lp(api_inner_env(handle), lp), 0);
  v = MipProblemView{};
  mipsoln_problemview(&v, lp, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(v.qflag, 0);
  EXPECT_EQ(v.qint, 2);
  ASSERT_NE(v.q[3], nullptr);
  ZLVfreeprob(handle, &lp);
  ZLVcloseZELVO(&handle);
}

// The solution clone of a node QP carries its Q and solves to its optimum.
TEST(MiqpCheck, SolutionCloneOfNodeQp) {
  int st = 0;
  ZLVENVptr handle = ZLVopenZELVO(&st);
  ASSERT_EQ(st, 0);
  ZLVENV *env = api_inner_env(handle);
  ZLVLPptr lp = ZLVcreateprob(handle, &st, "qp");
  // min x1^2 + x1 x2 + x2^2 - x1 - 3 x2  s.t.  x1 + x2 <= 1, x >= 0: -2 at (0, 1)
  const double obj[2] = {-1, -3}, lb[2] = {0, 0}, ub[2] = {1e20, 1e20}, rhs[1] = {1};
  const char sense[1] = {'L'};
  const int beg[2] = {0, 1}, cnt[2] = {1, 1}, ind[2] = {0, 0};
  const double val[2] = {1, 1};
  ASSERT_EQ(ZLVcopylp(handle, lp, 2, 1, 1, obj, rhs, sense, beg, cnt, ind, val, lb, ub, nullptr), 0);
  const ZLVNNZ qbeg[2] = {0, 2};
  const int qcnt[2] = {2, 2}, qind[4] = {0, 1, 0, 1};
  const double qval[4] = {2, 1, 1, 2};
  ASSERT_EQ(ZLVcopyquad(handle, lp, qbeg, qcnt, qind, qval), 0);
  ZLVLP *clone = nullptr;
  ASSERT_EQ(mipclone_solclone(env, lp, &clone), 0);
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(clone->solstat, 1);
  double z = 0;
  EXPECT_EQ(solution_getobjval(env, clone, &z), 0);
  EXPECT_NEAR(z, -2.0, 1e-9);
  load_freeprob(env, &clone);
  ZLVfreeprob(handle, &lp);
  ZLVcloseZELVO(&handle);
}

// A solution clone of a problem held scaled carries the factors as its
// current scaling, so its solution reads in the source's units.
TEST(MiqpCheck, SolutionCloneOfScaledProblem) {
  int st = 0;
  ZLVENVptr handle = ZLVopenZELVO(&st);
  ASSERT_EQ(st, 0);
  ZLVENV *env = api_inner_env(handle);
  ZLVLPptr lp = ZLVcreateprob(handle, &st, "scaled");
  // min 3 x1 + 6 x2  s.t.  4 x1 + 100 x2 <= 8, 0.5 x1 + 2 x2 >= 1, x in [0, 10]:
  // optimum 6 at (2, 0); equilibration gives x1 the factor 0.25.
  const double obj[2] = {3, 6}, lb[2] = {0, 0}, ub[2] = {10, 10}, rhs[2] = {8, 1};
  const char sense[2] = {'L', 'G'};
  const int beg[2] = {0, 2}, cnt[2] = {2, 2}, ind[4] = {0, 1, 0, 1};
  const double val[4] = {4, 0.5, 100, 2};
  ASSERT_EQ(ZLVcopylp(handle, lp, 2, 2, 1, obj, rhs, sense, beg, cnt, ind, val, lb, ub, nullptr), 0);
  ASSERT_EQ(cache_sync_lp(env, lp), 0);
  load_scale(env, lp, 0);
  ASSERT_TRUE(ouris_is_scaled(lp));
  ASSERT_NE(lp->lpdata->colscale[0], 1.0);
  ZLVLP *clone = nullptr;
  ASSERT_EQ(mipclone_solclone(env, lp, &clone), 0);
  ASSERT_NE(clone, nullptr);
  double z = 0, x[2] = {0, 0};
  EXPECT_EQ(solution_getobjval(env, clone, &z), 0);
  EXPECT_NEAR(z, 6.0, 1e-9);
  EXPECT_EQ(solution_getx(env, clone, x, 0, 1), 0);
  EXPECT_NEAR(x[0], 2.0, 1e-9);
  EXPECT_NEAR(x[1], 0.0, 1e-9);
  load_freeprob(env, &clone);
  ZLVfreeprob(handle, &lp);
  ZLVcloseZELVO(&handle);
}

// The objective floor of a MIQP over the column bounds counts the
// quadratic terms, in diagonal and general form.
TEST(MiqpCheck, ObjectiveFloorWithProducts) {
  struct Case {
    const char *what;
    int sense;
    std::vector<double> lb, ub;
    std::vector<double> q;  // full 2x2, column-major
    bool diagonal;
    double want;
  } cases[] = {
      {"convex square at the bound nearest 0", 1, {1, 0}, {3, 0}, {2, 0, 0, 0}, true, 1},
      {"concave square at the farther bound", 1, {-1, 0}, {3, 0}, {-2, 0, 0, 0}, true, -9},
      {"concave square unbounded", 1, {-1, 0}, {1e20, 0}, {-2, 0, 0, 0}, true, -1e75},
      {"concave square maximised", -1, {1, 0}, {3, 0}, {-2, 0, 0, 0}, true, 1},
      {"product at its least bound product", 1, {-1, 0}, {2, 3}, {0, 1, 1, 0}, false, -3},
      {"product unbounded", 1, {-1, 0}, {2, 1e20}, {0, 1, 1, 0}, false, -1e75},
      {"product against a zero bound", 1, {0, 0}, {2, 1e20}, {0, 1, 1, 0}, false, 0},
  };
  int st = 0;
  ZLVENVptr handle = ZLVopenZELVO(&st);
  ASSERT_EQ(st, 0);
  ZLVENV *env = api_inner_env(handle);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ZLVLPptr lp = ZLVcreateprob(handle, &st, "floor");
    const double obj[2] = {0, 0};
    ASSERT_EQ(ZLVnewcols(handle, lp, 2, obj, c.lb.data(), c.ub.data(), "CC", nullptr), 0);
    ASSERT_EQ(ZLVchgobjsen(handle, lp, c.sense), 0);
    if (c.diagonal) {
      const double d[2] = {c.q[0], c.q[3]};
      ASSERT_EQ(ZLVcopyqpsep(handle, lp, d), 0);
    } else {
      const ZLVNNZ qbeg[2] = {0, 2};
      const int qcnt[2] = {2, 2}, qind[4] = {0, 1, 0, 1};
      ASSERT_EQ(ZLVcopyquad(handle, lp, qbeg, qcnt, qind, c.q.data()), 0);
    }
    ASSERT_EQ(cache_sync_lp(env, lp), 0);
    EXPECT_EQ(mipsoln_objective_floor(env, lp), c.want);
    ZLVfreeprob(handle, &lp);
  }
  ZLVcloseZELVO(&handle);
}


// The convexity certificate that keeps products in automatic mode: full
// symmetric Q over three binaries, by objective sense.
TEST(MiqpCheck, ConvexityOfTheObjective) {
  struct Case {
    std::vector<double> q;  // row-major 3 x 3
    int sense;
    bool convex;
  };
  const Case cases[] = {
      {{2, 1, 0, 1, 2, 1, 0, 1, 2}, 1, true},     // positive definite
      {{1, 1, 0, 1, 1, 0, 0, 0, 0}, 1, true},     // semidefinite, singular
      {{0, 1, 0, 1, 0, 0, 0, 0, 1}, 1, false},    // indefinite
      {{-2, 1, 0, 1, -2, 0, 0, 0, -1}, -1, true},  // concave, maximised
      {{-2, 1, 0, 1, -2, 0, 0, 0, -1}, 1, false},
  };
  int st = 0;
  ZLVENVptr handle = ZLVopenZELVO(&st);
  ASSERT_EQ(st, 0);
  ZLVENV *env = api_inner_env(handle);
  for (const Case &c : cases) {
    ZLVLPptr lp = ZLVcreateprob(handle, &st, "q");
    const double obj[3] = {0, 0, 0}, lb[3] = {0, 0, 0}, ub[3] = {1, 1, 1};
    ASSERT_EQ(ZLVcopylp(handle, lp, 3, 0, c.sense, obj, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, lb, ub,
                        nullptr),
              0);
    std::vector<ZLVNNZ> beg;
    std::vector<int> cnt, ind;
    std::vector<double> val;
    for (int j = 0; j < 3; ++j) {
      beg.push_back(ZLVNNZ(ind.size()));
      for (int i = 0; i < 3; ++i)
        if (c.q[size_t(3 * i + j)] != 0) ind.push_back(i), val.push_back(c.q[size_t(3 * i + j)]);
      cnt.push_back(int(ind.size() - size_t(beg.back())));
    }
    ASSERT_EQ(ZLVcopyquad(handle, lp, beg.data(), cnt.data(), ind.data(), val.data()), 0);
    EXPECT_EQ(mipqprod_convex(env, lp), c.convex) << c.q[0] << " sense " << c.sense;
    ZLVfreeprob(handle, &lp);
  }
  ZLVcloseZELVO(&handle);
}

// The solution clone of a problem with a quadratic row carries the row and
// is solved by the barrier: min -x1 - x2, x1^2 + x2^2 <= 2 gives -2.
TEST(MiqpCheck, SolutionCloneWithQuadraticRow) {
  int st = 0;
  ZLVENVptr handle = ZLVopenZELVO(&st);
  ASSERT_EQ(st, 0);
  ZLVENV *env = api_inner_env(handle);
  ZLVLPptr lp = ZLVcreateprob(handle, &st, "qcp");
  const double obj[2] = {-1, -1}, lb[2] = {-10, -10}, ub[2] = {10, 10};
  ASSERT_EQ(ZLVcopylp(handle, lp, 2, 0, 1, obj, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, lb, ub, nullptr),
            0);
  const int q[2] = {0, 1};
  const double v[2] = {1, 1};
  ASSERT_EQ(ZLVaddqconstr(handle, lp, 0, 2, 2.0, 'L', nullptr, nullptr, q, q, v, "disc"), 0);
  ZLVLP *clone = nullptr;
  ASSERT_EQ(mipclone_solclone(env, lp, &clone), 0);
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(clone->solstat, 1);
  double z = 0;
  EXPECT_EQ(solution_getobjval(env, clone, &z), 0);
  EXPECT_NEAR(z, -2.0, 1e-6);
  load_freeprob(env, &clone);
  ZLVfreeprob(handle, &lp);
  ZLVcloseZELVO(&handle);
}

}  // namespace
