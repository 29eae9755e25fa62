// Convexity tests of Q and the certificate of indefiniteness.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "zelvo.h"
#include "zelvo/barrier/barinit.h"
#include "zelvo/model/load.h"
#include "zelvo/qp/qpfactor.h"
#include "zelvo/qp/qppsd.h"
#include "zelvo/runtime/par.h"

namespace {

class QpFactor : public ::testing::Test {
 protected:
  void SetUp() override {
    int status = -1;
    env = ZLVopenZELVO(&status);
    ASSERT_NE(env, nullptr);
  }
  void TearDown() override {
    ZLVfreeprob(env, &lp);
    ZLVcloseZELVO(&env);
  }
  // A problem of n free columns, no rows, with the dense symmetric Q given
  // row by row and objective sense objsen.
  void make(int n, const std::vector<double> &q, int objsen = 1) {
    ZLVfreeprob(env, &lp);
    int status = 0;
    lp = ZLVcreateprob(env, &status, "q");
    ASSERT_NE(lp, nullptr);
    std::vector<double> obj(n, 0.0), lb(n, -1e20), ub(n, 1e20);
    std::vector<int> beg(n, 0), cnt(n, 0);
    ASSERT_EQ(ZLVcopylp(env, lp, n, 0, objsen, obj.data(), nullptr, nullptr, beg.data(),
                        cnt.data(), nullptr, nullptr, lb.data(), ub.data(), nullptr),
              0);
    std::vector<int> qb(n), qc(n), qi;
    std::vector<double> qv;
    for (int j = 0; j < n; ++j) {
      qb[j] = int(qi.size());
      for (int i = 0; i < n; ++i)
        if (q[size_t(i * n + j)] != 0.0) {
          qi.push_back(i);
          qv.push_back(q[size_t(i * n + j)]);
        }
      qc[j] = int(qi.size()) - qb[j];
    }
    qi.push_back(0);
    qv.push_back(0);
    ASSERT_EQ(ZLVcopyquad(env, lp, qb.data(), qc.data(), qi.data(), qv.data()), 0);
  }
  // x'(s·Q)x for the dense Q.
  static double form(const std::vector<double> &q, const std::vector<double> &x, int s) {
    const size_t n = x.size();
    double v = 0;
    for (size_t i = 0; i < n; ++i)
      for (size_t j = 0; j < n; ++j) v += x[i] * q[i * n + j] * x[j];
    return s * v;
  }
  ZLVENVptr env = nullptr;
  ZLVLPptr lp = nullptr;
};

// The documented examples: the certificate is the vector given, of unit
// length, with x'(s·Q)x < 0.
TEST_F(QpFactor, CertificateExamples) {
  const double r5 = std::sqrt(5.0), r2 = std::sqrt(2.0);
  struct Case {
    const char *what;
    int n, objsen;
    std::vector<double> q, want;
  } cases[] = {
      {"maximising, positive diagonal", 3, -1, {-1, 0, 0, 0, 2, 0, 0, 0, 3}, {0, 1, 0}},
      {"2x2 minor, positive diagonal", 2, 1, {1, 2, 2, 1}, {2 / r5, -1 / r5}},
      {"2x2 minor, zero diagonal", 2, 1, {0, 1, 1, 0}, {-1 / r2, 1 / r2}},
  };
  for (const Case &c : cases) {
    make(c.n, c.q, c.objsen);
    std::vector<double> x(size_t(c.n), 9.0);
    ASSERT_EQ(ZLVqpindefcertificate(env, lp, x.data()), 0) << c.what;
    for (int j = 0; j < c.n; ++j) EXPECT_NEAR(x[size_t(j)], c.want[size_t(j)], 1e-15) << c.what;
    EXPECT_LT(form(c.q, x, c.objsen), 0.0) << c.what;
  }
}

// Indefiniteness that neither the diagonal nor any 2x2 minor shows is found
// through the factor; convex matrices, a semi-definite one with vanishing
// pivots among them, have no certificate (5014).
TEST_F(QpFactor, CertificateFromTheFactor) {
  // Every 2x2 principal minor is 0.19, yet (1, -1, -1) gives -2.4: the
  // last pivot is negative in any order.
  const std::vector<double> q3 = {1, 0.9, 0.9, 0.9, 1, -0.9, 0.9, -0.9, 1};
  make(3, q3);
  std::vector<double> x(3, 0.0);
  ASSERT_EQ(ZLVqpindefcertificate(env, lp, x.data()), 0);
  EXPECT_NEAR(x[0] * x[0] + x[1] * x[1] + x[2] * x[2], 1.0, 1e-12);
  EXPECT_LT(form(q3, x, 1), -1e-6);
  EXPECT_EQ(qpfactor_diag_convex(lp, 1, nullptr), 0);  // the factor is kept

  struct Case {
    const char *what;
    int n, objsen;
    std::vector<double> q;
  } convex[] = {
      {"definite", 2, 1, {2, 1, 1, 2}},
      {"semi-definite, vanishing pivot", 2, 1, {1, 1, 1, 1}},
      {"maximising a concave Q", 2, -1, {-2, 1, 1, -2}},
      {"diagonal", 2, 1, {1, 0, 0, 0}},
  };
  for (const Case &c : convex) {
    make(c.n, c.q, c.objsen);
    std::vector<double> y(size_t(c.n), 0.0);
    EXPECT_EQ(ZLVqpindefcertificate(env, lp, y.data()), 5014) << c.what;
  }
}

// A column-wise Q left without entries has no quadratic column: its factor
// is of order 0 and there is no certificate.
TEST_F(QpFactor, EmptyColumnwiseQ) {
  make(2, {0, 1, 1, 0});
  ASSERT_EQ(ZLVchgqpcoef(env, lp, 0, 1, 0.0), 0);
  ASSERT_EQ(lp->qpdata->q->diagonal, 0);
  ASSERT_EQ(lp->qpdata->q->nquad, 0);
  std::vector<double> x(2, 1.0);
  EXPECT_EQ(ZLVqpindefcertificate(env, lp, x.data()), 5014);
  ASSERT_NE(lp->qpdata->factor, nullptr);
  EXPECT_EQ(lp->qpdata->factor->order, 0);
  EXPECT_EQ(lp->qpdata->factor->nsig, 0);
  EXPECT_EQ(qpfactor_diag_convex(lp, 1, nullptr), 1);
}

// The convexity tests: tolerance 1e-10 strict, 1e-6 otherwise; the 2x2
// test of the quick test; the factor's verdict once one is kept.
TEST_F(QpFactor, ConvexityTests) {
  make(2, {-1e-8, 0, 0, 1});
  EXPECT_EQ(qpfactor_diag_convex(lp, 0, nullptr), 1);
  EXPECT_EQ(qpfactor_diag_convex(lp, 1, nullptr), 0);
  EXPECT_EQ(qppsd_quicktest(lp, 0, nullptr), 1);
  make(2, {1, 2, 2, 1});
  EXPECT_EQ(qppsd_quicktest(lp, 1, nullptr), 0);
  // No factor and no presolve state: a non-diagonal Q is not known convex.
  EXPECT_EQ(qpfactor_diag_convex(lp, 1, nullptr), 0);
  make(3, {1, 1, 0, 1, 1, 1, 0, 1, 1});  // eigenvalue 1 - sqrt(2)
  EXPECT_EQ(qppsd_quicktest(lp, 1, nullptr), 1);  // every minor passes
  ASSERT_EQ(qpfactor_compute(env, lp->qpdata, 1), 0);
  EXPECT_EQ(qppsd_quicktest(lp, 1, nullptr), 0);
  EXPECT_EQ(qpfactor_diag_convex(lp, 0, nullptr), 0);
  make(3, {4, 1, 0, 1, 4, 1, 0, 1, 4});
  ASSERT_EQ(qpfactor_compute(env, lp->qpdata, 1), 0);
  EXPECT_EQ(qpfactor_diag_convex(lp, 1, nullptr), 1);
  EXPECT_EQ(lp->qpdata->factor->order, 3);
  EXPECT_EQ(lp->qpdata->factor->nsig, 5);  // three pivots and the two entries below them
  // Changing Q drops the factor.
  ASSERT_EQ(ZLVchgqpcoef(env, lp, 0, 1, 2.0), 0);
  EXPECT_EQ(lp->qpdata->factor, nullptr);
}

}  // namespace

namespace {

// The factor's verdict figures, from one computation.
struct QFigures {
  int status = -1;
  int32_t workers = 0, negative = 0, unresolved = 0;
  int64_t significant = 0;
  double smallest = 0.0;
};

struct QJob {
  ZLVLP *lp;
  QFigures out;
};

int compute_figures(ZLVENV *env, ParallelCall *call) {
  QJob *job = static_cast<QJob *>(call->args);
  job->out.status = qpfactor_compute(env, job->lp->qpdata, 1);
  const QFactor *f = job->lp->qpdata->factor;
  if (job->out.status == 0 && f != nullptr && f->sparse != nullptr) {
    job->out.workers = f->sparse->nthreads;
    job->out.negative = f->sparse->npivneg;
    job->out.unresolved = f->sparse->npivunres;
    job->out.smallest = f->sparse->pivmin;
    job->out.significant = f->nsig;
  }
  return 0;
}

}  // namespace

// The factor takes as many workers as a parallel run would get, and on a
// team of 4 it factors with 4 of them: a 5-point grid of 60 x 60 columns
// (diagonal 3.99: a few negative pivots) and with diagonal 4.5 (definite)
// gives the same negative and unresolved pivot counts, significant entries
// and smallest pivot as the factor of one worker.
TEST_F(QpFactor, FactorOfSeveralWorkersGivesTheFiguresOfOne) {
  constexpr int side = 60, n = side * side;
  for (const double diagonal : {3.99, 4.5}) {
    SCOPED_TRACE(diagonal);
    ZLVfreeprob(env, &lp);
    int status = 0;
    lp = ZLVcreateprob(env, &status, "grid");
    std::vector<double> obj(n, 0.0), lb(n, -1e20), ub(n, 1e20);
    ASSERT_EQ(ZLVnewcols(env, lp, n, obj.data(), lb.data(), ub.data(), nullptr, nullptr), 0);
    std::vector<int> qb(n), qc(n), qi;
    std::vector<double> qv;
    for (int j = 0; j < n; ++j) {
      qb[j] = int(qi.size());
      const int c = j % side;
      for (const int i : {j - side, j - 1, j, j + 1, j + side}) {
        if (i < 0 || i >= n || (i == j - 1 && c == 0) || (i == j + 1 && c + 1 == side)) continue;
        qi.push_back(i);
        qv.push_back(i == j ? diagonal : -1.0);
      }
      qc[j] = int(qi.size()) - qb[j];
    }
    ASSERT_EQ(ZLVcopyquad(env, lp, qb.data(), qc.data(), qi.data(), qv.data()), 0);
    QJob one{lp, {}}, four{lp, {}};
    ParallelCall call1{nullptr, 0, &one}, call4{nullptr, 0, &four};
    ZLVsetintparam(env, ZLV_PARAM_THREADS, 1);
    compute_figures(env, &call1);
    ZLVsetintparam(env, ZLV_PARAM_THREADS, 4);
    ASSERT_EQ(par_run_parallel(env, &call4, compute_figures, 4, 1), 0);
    ZLVsetintparam(env, ZLV_PARAM_THREADS, 0);
    ASSERT_EQ(one.out.status, 0);
    ASSERT_EQ(four.out.status, 0);
    EXPECT_EQ(one.out.workers, 1);
    EXPECT_EQ(four.out.workers, 4);
    EXPECT_EQ(four.out.negative, one.out.negative);
    EXPECT_EQ(four.out.unresolved, one.out.unresolved);
    EXPECT_EQ(four.out.significant, one.out.significant);
    EXPECT_NEAR(four.out.smallest, one.out.smallest, 1e-9 * std::max(1.0, std::fabs(one.out.smallest)));
    if (diagonal < 4.0)
      EXPECT_GT(one.out.negative, 0);
    else
      EXPECT_EQ(one.out.negative, 0);
  }
}
