// Mixed-integer problems with a quadratic objective solved by the search
// against enumeration of their integer columns.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "miqpgen.h"
#include "zelvo.h"
#include "zelvo/env/callback.h"
#include "zelvo/model/load.h"
#include "zelvo/presolve/preutil.h"

namespace {

class MiqpSearch : public miqpgen::QuietEnvTest {
 protected:
  struct Outcome {
    int status = -1;
    int stat = 0;
    double obj = 0, bound = 0;
    std::vector<double> x;
  };
  Outcome solve(const miqpgen::Problem &p) {
    Outcome o;
    int st = 0;
    ZLVLPptr lp = ZLVcreateprob(env, &st, "miqp");
    EXPECT_EQ(miqpgen::load(env, lp, p), 0);
    o.status = ZLVmipopt(env, lp);
    o.stat = ZLVgetstat(env, lp);
    o.x.assign(size_t(p.cols()), 0.0);
    ZLVgetobjval(env, lp, &o.obj);
    ZLVgetbestobjval(env, lp, &o.bound);
    ZLVgetx(env, lp, o.x.data(), 0, p.cols() - 1);
    ZLVfreeprob(env, &lp);
    return o;
  }
  // strict: the search must prove the optimum (101), not end on the gap.
  void check(const miqpgen::Problem &p, const std::string &what, bool strict = false) {
    const miqpgen::Result want = miqpgen::enumerate(env, p);
    const Outcome got = solve(p);
    ASSERT_EQ(got.status, 0) << what;
    if (!want.feasible) {
      EXPECT_EQ(got.stat, 103) << what << " objective " << got.obj << " violation " << miqpgen::violation(p, got.x);
      return;
    }
    ASSERT_TRUE(got.stat == 101 || (!strict && got.stat == 102)) << what << " stat " << got.stat;
    EXPECT_NEAR(got.obj, want.objective, 1e-5 * (1 + std::fabs(want.objective))) << what;
    // Integral within the integrality tolerance, rows within 1e-6.
    EXPECT_LE(miqpgen::violation(p, got.x, 1e-5), 1e-6) << what;
    EXPECT_NEAR(miqpgen::objective(p, got.x), got.obj, 1e-5 * (1 + std::fabs(got.obj))) << what;
    EXPECT_LE(got.bound, got.obj + 1e-5 * (1 + std::fabs(got.obj))) << what;
  }
};

TEST_F(MiqpSearch, ConvexMatchesEnumeration) {
  struct Case {
    miqpgen::Shape shape;
    int seeds;
  };
  const Case cases[] = {
      {{6, 0, true, true, 2, 0}, 5},  {{8, 2, true, true, 3, 0}, 3},  {{3, 2, false, true, 2, 0}, 4},
      {{12, 0, true, true, 3, 0}, 2}, {{5, 0, false, true, 3, 0}, 4},
  };
  for (const Case &c : cases)
    for (int s = 1; s <= c.seeds; ++s) {
      const miqpgen::Problem p = miqpgen::generate(uint64_t(s) * 31 + uint64_t(c.shape.nint), c.shape);
      check(p, "int " + std::to_string(c.shape.nint) + " cont " + std::to_string(c.shape.ncont) + " seed " +
                   std::to_string(s));
    }
}

// Products linearised, kept, or left to the automatic choice: the same
// optimum on binary problems.
TEST_F(MiqpSearch, LinearisationSettingsAgree) {
  for (int seed = 1; seed <= 3; ++seed) {
    const miqpgen::Problem p = miqpgen::generate(uint64_t(seed) * 101, {8, 0, true, true, 3, 0});
    const miqpgen::Result want = miqpgen::enumerate(env, p);
    ASSERT_TRUE(want.feasible);
    for (int lin : {0, 1, -1}) {
      ASSERT_EQ(ZLVsetintparam(env, ZLVPARAM_Preprocessing_QToLin, lin), 0);
      const Outcome got = solve(p);
      EXPECT_EQ(got.status, 0);
      EXPECT_EQ(got.stat, 101) << "seed " << seed << " QToLin " << lin;
      EXPECT_NEAR(got.obj, want.objective, 1e-6 * (1 + std::fabs(want.objective)))
          << "seed " << seed << " QToLin " << lin;
    }
  }
}

struct Collected {
  std::string text;
  static void add(void *h, const char *t) { static_cast<Collected *>(h)->text += t; }
};

// The automatic choice is logged at display 2: a convex objective keeps
// its products, a nonconvex one has them linearised.
TEST_F(MiqpSearch, AutomaticChoiceLogged) {
  ZLVCHANNELptr results = nullptr, warning = nullptr, error = nullptr, log = nullptr;
  ASSERT_EQ(ZLVgetchannels(env, &results, &warning, &error, &log), 0);
  Collected out;
  ASSERT_EQ(ZLVaddfuncdest(env, results, &out, Collected::add), 0);
  ZLVsetintparam(env, ZLVPARAM_MIP_Display, 2);
  for (bool convex : {true, false}) {
    out.text.clear();
    const miqpgen::Problem p = miqpgen::generate(7, {6, 0, true, convex, 2, 0});
    const Outcome got = solve(p);
    EXPECT_EQ(got.stat, 101);
    const std::string line = convex ? "Classifier predicts products in MIQP should not be linearized.\n"
                                    : "Classifier predicts products in MIQP should be linearized.\n";
    EXPECT_NE(out.text.find(line), std::string::npos) << convex;
  }
  ZLVdelfuncdest(env, results, &out, Collected::add);
}

// The automatic choice is made on the presolved problem and is obeyed: a
// convex objective is presolved again with its binary products kept in
// the presolved Q (which stays with the problem after the run), a
// nonconvex one keeps the linearised presolve and leaves no state on the
// problem (its search ran on the linearised copy). The user's automatic
// setting is back after the run; a setting of 0 or 1 asks no classifier.
TEST_F(MiqpSearch, AutomaticChoiceObeyedAfterPresolve) {
  ZLVCHANNELptr results = nullptr, warning = nullptr, error = nullptr, log = nullptr;
  ASSERT_EQ(ZLVgetchannels(env, &results, &warning, &error, &log), 0);
  Collected out;
  ASSERT_EQ(ZLVaddfuncdest(env, results, &out, Collected::add), 0);
  ZLVsetintparam(env, ZLVPARAM_MIP_Display, 2);
  struct Case {
    bool convex;
    int qtolin;
    const char *line;  // nullptr: no classifier line
    bool q_kept;
  };
  const Case cases[] = {
      {true, -1, "Classifier predicts products in MIQP should not be linearized.\nRepresolve...\n\n", true},
      {false, -1, "Classifier predicts products in MIQP should be linearized.\n", false},
      {true, 0, nullptr, true},
      {true, 1, nullptr, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.convex ? "convex" : "nonconvex") + " QToLin " + std::to_string(c.qtolin));
    out.text.clear();
    ASSERT_EQ(ZLVsetintparam(env, ZLVPARAM_Preprocessing_QToLin, c.qtolin), 0);
    const miqpgen::Problem p = miqpgen::generate(7, {6, 0, true, c.convex, 2, 0});
    const miqpgen::Result want = miqpgen::enumerate(env, p);
    int st = 0;
    ZLVLPptr lp = ZLVcreateprob(env, &st, "choice");
    ASSERT_EQ(miqpgen::load(env, lp, p), 0);
    ASSERT_EQ(ZLVmipopt(env, lp), 0);
    EXPECT_EQ(ZLVgetstat(env, lp), 101);
    double obj = 0;
    ASSERT_EQ(ZLVgetobjval(env, lp, &obj), 0);
    EXPECT_NEAR(obj, want.objective, 1e-6 * (1 + std::fabs(want.objective)));
    if (c.line != nullptr) {
      EXPECT_NE(out.text.find(c.line), std::string::npos) << out.text;
    } else {
      EXPECT_EQ(out.text.find("Classifier"), std::string::npos) << out.text;
    }
    // Products kept: the presolved problem still holds off-diagonal terms.
    const ZLVLP *pre = lp->presolve != nullptr ? lp->presolve->presolved : nullptr;
    const bool kept = pre != nullptr && pre->qpdata != nullptr && pre->qpdata->q != nullptr &&
                      pre->qpdata->q->offdiag > 0;
    EXPECT_EQ(kept, c.q_kept);
    int qtolin = 7;
    ASSERT_EQ(ZLVgetintparam(env, ZLVPARAM_Preprocessing_QToLin, &qtolin), 0);
    EXPECT_EQ(qtolin, c.qtolin);
    ZLVfreeprob(env, &lp);
  }
  ZLVsetintparam(env, ZLVPARAM_Preprocessing_QToLin, -1);
  ZLVdelfuncdest(env, results, &out, Collected::add);
}

// Products of binaries are linearised (automatic mode and 1): nonconvex
// binary objectives are solved at the enumerated optimum. Kept as they are
// (0), and without the diagonal repair of binary columns, an indefinite Q
// has no convex node relaxation and is refused rather than answering a
// local optimum.
TEST_F(MiqpSearch, NonconvexBinaryLinearisedOtherwiseRefused) {
  for (int seed = 1; seed <= 4; ++seed) {
    const miqpgen::Problem p = miqpgen::generate(uint64_t(seed) * 53, {6 + 2 * (seed % 3), 0, true, false, 3, 0});
    for (int lin : {-1, 1}) {
      ASSERT_EQ(ZLVsetintparam(env, ZLVPARAM_Preprocessing_QToLin, lin), 0);
      check(p, "nonconvex seed " + std::to_string(seed) + " QToLin " + std::to_string(lin), true);
    }
  }
  for (const char *types : {"II", "BB"}) {
    miqpgen::Problem p;
    // The objective floor over the bounds stays below the optimum, so
    // that only a search could decide the problem.
    p.obj = {1, 1};
    p.lb = {-2, -2};
    p.ub = {3, 3};
    if (types[0] == 'B') p.obj = {0.5, 0.5}, p.lb = {0, 0}, p.ub = {1, 1};
    p.ctype = types;
    p.q = {0, -1, -1, 0};  // -x1 x2
    ASSERT_EQ(ZLVsetintparam(env, ZLVPARAM_Preprocessing_QToLin, 0), 0);
    ASSERT_EQ(ZLVsetintparam(env, ZLVPARAM_Preprocessing_QPMakePSD, 0), 0);
    int st = 0;
    ZLVLPptr lp = ZLVcreateprob(env, &st, "indef");
    ASSERT_EQ(miqpgen::load(env, lp, p), 0);
    EXPECT_EQ(ZLVmipopt(env, lp), 5002) << types;
    ZLVfreeprob(env, &lp);
  }
}

// Nonconvex objectives over general integers (squares and products, with
// binaries and bounded continuous columns beside them) are linearised
// through binary digits of the integers and reach the enumerated optimum.
TEST_F(MiqpSearch, NonconvexGeneralIntegersLinearised) {
  for (int seed = 1; seed <= 4; ++seed) {
    // All-integer: pure enumeration; concave squares in the random Q.
    miqpgen::Problem p = miqpgen::generate(uint64_t(seed) * 71, {3 + seed % 3, 0, false, false, 2, 0});
    for (int lin : {-1, 1}) {
      ASSERT_EQ(ZLVsetintparam(env, ZLVPARAM_Preprocessing_QToLin, lin), 0);
      check(p, "integers seed " + std::to_string(seed) + " QToLin " + std::to_string(lin), true);
    }
  }
  // Integer ranges that are not a power of two less one, a negative
  // lower bound and a fractional bound: -x1 x2 - x1^2 + x1 x3 with x3
  // continuous, a row x1 + x2 + x3 <= 6.
  miqpgen::Problem p;
  p.obj = {1, -1, 0.5};
  p.lb = {-2.5, 0, -1};
  p.ub = {4, 5, 2};
  p.ctype = "IIC";
  p.q = {-2, -1, 1, -1, 0, 0, 1, 0, 0};
  p.a = {{1, 1, 1}};
  p.sense = "L";
  p.rhs = {6};
  // Enumerate x1, x2; x3 sits at a bound (its objective is linear).
  double best = 1e30;
  for (int a = -2; a <= 4; ++a)
    for (int b = 0; b <= 5; ++b)
      for (double c : {-1.0, 2.0, double(6 - a - b)}) {
        const std::vector<double> x = {double(a), double(b), c};
        if (miqpgen::violation(p, x) > 1e-9) continue;
        best = std::min(best, miqpgen::objective(p, x));
      }
  ASSERT_EQ(ZLVsetintparam(env, ZLVPARAM_Preprocessing_QToLin, -1), 0);
  const Outcome got = solve(p);
  ASSERT_EQ(got.stat, 101);
  EXPECT_NEAR(got.obj, best, 1e-6 * (1 + std::fabs(best)));
  EXPECT_LE(miqpgen::violation(p, got.x, 1e-5), 1e-6);
}

// The relaxation duals a callback asks for in a MIQP search are those of
// the node's continuous QP.
struct PiProbe {
  int n = 0, m = 0, calls = 0, rc = -1;
  std::vector<double> lb, ub, pi;
};

int pi_cb(ZLVCALLBACKCONTEXTptr ctx, ZLVLONG id, void *h) {
  auto *p = static_cast<PiProbe *>(h);
  if (id != ZLVCB_CTX_RELAXATION || p->calls++ > 0) return 0;
  p->lb.assign(size_t(p->n), 0.0);
  p->ub.assign(size_t(p->n), 0.0);
  p->pi.assign(size_t(p->m), 0.0);
  ZLVcallbackgetlocallb(ctx, p->lb.data(), 0, p->n - 1);
  ZLVcallbackgetlocalub(ctx, p->ub.data(), 0, p->n - 1);
  double tol = 0;
  p->rc = ZLVcallbackgetrelaxationpi(ctx, p->pi.data(), 0, p->m - 1, nullptr, nullptr, 0, -1, &tol);
  return 0;
}

TEST_F(MiqpSearch, RelaxationDualsInCallback) {
  const miqpgen::Problem p = miqpgen::generate(5, {6, 2, false, true, 3, 0});
  int st = 0;
  ZLVLPptr lp = ZLVcreateprob(env, &st, "cb");
  ASSERT_EQ(miqpgen::load(env, lp, p), 0);
  PiProbe probe;
  probe.n = p.cols();
  probe.m = int(p.a.size());
  ASSERT_EQ(ZLVcallbacksetfunc(env, lp, ZLVCB_CTX_RELAXATION, pi_cb, &probe), 0);
  ASSERT_EQ(ZLVmipopt(env, lp), 0);
  ZLVfreeprob(env, &lp);
  ASSERT_GT(probe.calls, 0);
  ASSERT_EQ(probe.rc, 0);
  // The same node by a fresh continuous solve.
  miqpgen::Problem c = p;
  for (char &t : c.ctype) t = 'C';
  c.lb = probe.lb;
  c.ub = probe.ub;
  lp = ZLVcreateprob(env, &st, "node");
  ASSERT_EQ(miqpgen::load(env, lp, c), 0);
  ASSERT_EQ(ZLVchgprobtype(env, lp, 5), 0);
  ASSERT_EQ(ZLVqpopt(env, lp), 0);
  std::vector<double> pi(size_t(probe.m));
  ASSERT_EQ(ZLVgetpi(env, lp, pi.data(), 0, probe.m - 1), 0);
  for (int i = 0; i < probe.m; ++i) EXPECT_NEAR(probe.pi[size_t(i)], pi[size_t(i)], 1e-6) << "row " << i;
  ZLVfreeprob(env, &lp);
}

// Convex quadratic rows beside integer columns: the continuous relaxation
// at every node is a QCP.
TEST_F(MiqpSearch, QuadraticRowsMatchEnumeration) {
  struct Case {
    miqpgen::Shape shape;
    int seeds;
  };
  const Case cases[] = {
      {{4, 0, true, true, 2, 1}, 3},
      {{4, 2, true, true, 2, 1}, 2},
      {{3, 2, false, true, 2, 2}, 2},
      {{6, 1, true, true, 3, 2}, 1},
  };
  for (const Case &c : cases)
    for (int s = 1; s <= c.seeds; ++s) {
      const miqpgen::Problem p = miqpgen::generate(uint64_t(s) * 17 + uint64_t(c.shape.nint), c.shape);
      // No gap tolerance: an early incumbent must not end the proof.
      ZLVsetdblparam(env, ZLV_PARAM_EPGAP, 0.0);
      check(p,
            "qc int " + std::to_string(c.shape.nint) + " cont " + std::to_string(c.shape.ncont) + " seed " +
                std::to_string(s),
            true);
    }
}

// Second-order cone rows ||x_S|| <= h over integer members, the head
// continuous: min h + c'x under linear rows.
TEST_F(MiqpSearch, ConeRowsMatchEnumeration) {
  for (int seed = 1; seed <= 4; ++seed) {
    miqpgen::Lcg r(uint64_t(seed) * 7919);
    const int nint = 3 + seed % 2;
    miqpgen::Problem p;
    const int n = nint + 1;  // the head last
    for (int j = 0; j < nint; ++j) {
      p.obj.push_back(0.1 * r.range(-5, 5));
      p.lb.push_back(-1);
      p.ub.push_back(2);
      p.ctype += (seed % 2 == 0 && j == 0) ? 'B' : 'I';
      if (p.ctype.back() == 'B') p.lb.back() = 0, p.ub.back() = 1;
    }
    p.obj.push_back(1.0);
    p.lb.push_back(0);
    p.ub.push_back(20);
    p.ctype += 'C';
    p.q.assign(size_t(n * n), 0.0);
    std::vector<double> a(size_t(n), 0.0);
    for (int j = 0; j < nint; ++j) a[size_t(j)] = r.range(1, 3);
    p.a.push_back(a);
    p.sense += 'G';
    p.rhs.push_back(2.5 + r.range(0, 3));
    miqpgen::QRow cone;
    for (int j = 0; j < nint; ++j) {
      cone.qi.push_back(j);
      cone.qj.push_back(j);
      cone.qv.push_back(1.0);
    }
    cone.qi.push_back(nint);
    cone.qj.push_back(nint);
    cone.qv.push_back(-1.0);
    p.qrows.push_back(cone);
    // No gap tolerance: an early incumbent must not end the proof.
    ZLVsetdblparam(env, ZLV_PARAM_EPGAP, 0.0);
    ZLVsetdblparam(env, ZLV_PARAM_EPAGAP, 0.0);
    check(p, "cone seed " + std::to_string(seed), true);
  }
}

// In a MIQCP search the relaxation duals are those of the node's QCP, and
// every quadratic row away from the origin is marked.
struct QcProbe {
  int n = 0, m = 0, nq = 0, calls = 0, rc = -1;
  std::vector<double> lb, ub, pi, qcpi;
  std::vector<int> qcmark;
};

int qc_pi_cb(ZLVCALLBACKCONTEXTptr ctx, ZLVLONG id, void *h) {
  auto *p = static_cast<QcProbe *>(h);
  if (id != ZLVCB_CTX_RELAXATION || p->calls++ > 0) return 0;
  p->lb.assign(size_t(p->n), 0.0);
  p->ub.assign(size_t(p->n), 0.0);
  p->pi.assign(size_t(p->m), 0.0);
  p->qcpi.assign(size_t(p->nq), 1e75);
  p->qcmark.assign(size_t(p->nq), -1);
  ZLVcallbackgetlocallb(ctx, p->lb.data(), 0, p->n - 1);
  ZLVcallbackgetlocalub(ctx, p->ub.data(), 0, p->n - 1);
  double tol = 0;
  p->rc = ZLVcallbackgetrelaxationpi(ctx, p->pi.data(), 0, p->m - 1, p->qcpi.data(), p->qcmark.data(), 0,
                                     p->nq - 1, &tol);
  return 0;
}

TEST_F(MiqpSearch, QcpRelaxationDualsInCallback) {
  const miqpgen::Problem p = miqpgen::generate(23, {4, 2, true, true, 3, 1});
  int st = 0;
  ZLVLPptr lp = ZLVcreateprob(env, &st, "cb");
  ASSERT_EQ(miqpgen::load(env, lp, p), 0);
  QcProbe probe;
  probe.n = p.cols();
  probe.m = int(p.a.size());
  probe.nq = int(p.qrows.size());
  ASSERT_EQ(ZLVcallbacksetfunc(env, lp, ZLVCB_CTX_RELAXATION, qc_pi_cb, &probe), 0);
  ASSERT_EQ(ZLVmipopt(env, lp), 0);
  ZLVfreeprob(env, &lp);
  ASSERT_GT(probe.calls, 0);
  ASSERT_EQ(probe.rc, 0);
  miqpgen::Problem c = p;
  for (char &t : c.ctype) t = 'C';
  c.lb = probe.lb;
  c.ub = probe.ub;
  lp = ZLVcreateprob(env, &st, "node");
  ASSERT_EQ(miqpgen::load(env, lp, c), 0);
  ASSERT_EQ(ZLVchgprobtype(env, lp, 10), 0);
  // Duals forced: presolve's substitutions would leave none.
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_CALCQCPDUALS, 2), 0);
  ASSERT_EQ(ZLVbaropt(env, lp), 0);
  std::vector<double> pi(size_t(probe.m)), x(size_t(probe.n));
  ASSERT_EQ(ZLVgetpi(env, lp, pi.data(), 0, probe.m - 1), 0);
  ASSERT_EQ(ZLVgetx(env, lp, x.data(), 0, probe.n - 1), 0);
  for (int i = 0; i < probe.m; ++i) EXPECT_NEAR(probe.pi[size_t(i)], pi[size_t(i)], 1e-4) << "row " << i;
  for (int q = 0; q < probe.nq; ++q) {
    bool away = false;
    for (int j : p.qrows[size_t(q)].qi) away = away || std::fabs(x[size_t(j)]) > 1e-5;
    EXPECT_EQ(probe.qcmark[size_t(q)], away ? 1 : 0) << "quadratic row " << q;
    if (away) {
      EXPECT_LT(std::fabs(probe.qcpi[size_t(q)]), 1e20) << "quadratic row " << q;
    }
  }
  ZLVfreeprob(env, &lp);
}

// Binaries times bounded continuous or integer columns, with nonconvex
// signs. Each binary assignment folds the products into the linear
// objective of a MILP, LP or convex QP that the library solves; the best
// of these is the optimum.
// With rest, the continuous block gets a convex Q of its own (B'B + I,
// sign by the objective sense), which stays a QP after the products go.
miqpgen::Problem binary_factor_problem(uint64_t seed, int nbin, int ncont, int nint, int objsen, bool rest) {
  miqpgen::Lcg r(seed);
  miqpgen::Problem p;
  const int n = nbin + ncont + nint;
  p.objsen = objsen;
  for (int j = 0; j < n; ++j) {
    const char t = j < nbin ? 'B' : j < nbin + ncont ? 'C' : 'I';
    p.ctype += t;
    // Partners below, across and above zero.
    const int lo = t == 'B' ? 0 : r.range(-3, 1);
    p.lb.push_back(lo);
    p.ub.push_back(t == 'B' ? 1 : lo + r.range(1, 4));
    p.obj.push_back(r.range(-5, 5));
  }
  p.q.assign(size_t(n) * size_t(n), 0.0);
  auto put = [&](int i, int j, double v) {
    p.q[size_t(j * n + i)] += v;
    if (i != j) p.q[size_t(i * n + j)] += v;
  };
  for (int i = 0; i < nbin; ++i) {
    if (r.next() % 2 == 0) put(i, i, r.range(-4, 4));
    for (int j = i + 1; j < n; ++j)
      if (r.next() % 2 == 0) put(i, j, r.range(-6, 6));
  }
  if (rest) {
    std::vector<double> b(size_t(ncont) * size_t(ncont));
    for (double &v : b) v = r.range(-1, 1);
    for (int i = 0; i < ncont; ++i)
      for (int j = 0; j < ncont; ++j) {
        double v = i == j ? 1.0 : 0.0;
        for (int t = 0; t < ncont; ++t) v += b[size_t(t * ncont + i)] * b[size_t(t * ncont + j)];
        p.q[size_t((nbin + j) * n + nbin + i)] = objsen * v;
      }
  }
  for (int k = 0; k < 3; ++k) {
    std::vector<double> a(static_cast<size_t>(n));
    double act = 0;
    for (int j = 0; j < n; ++j) {
      a[size_t(j)] = (r.next() % 2 == 0) ? r.range(-3, 4) : 0.0;
      act += std::fabs(a[size_t(j)]) * std::max(std::fabs(p.lb[size_t(j)]), std::fabs(p.ub[size_t(j)]));
    }
    p.a.push_back(a);
    p.sense += k == 2 ? 'G' : 'L';
    p.rhs.push_back(k == 2 ? -std::floor(act / 4) : std::floor(act / 4));
  }
  return p;
}

TEST_F(MiqpSearch, BinaryTimesBoundedColumnLinearised) {
  struct Case {
    int nbin, ncont, nint, objsen, seeds;
    bool rest;
  };
  const Case cases[] = {{4, 2, 0, 1, 4, false}, {6, 3, 0, -1, 3, false}, {5, 0, 2, 1, 3, false},
                        {8, 2, 1, 1, 2, false}, {4, 2, 0, 1, 3, true},   {6, 3, 0, -1, 2, true}};
  for (const Case &c : cases)
    for (int s = 1; s <= c.seeds; ++s) {
      const miqpgen::Problem p = binary_factor_problem(uint64_t(s) * 17 + uint64_t(c.nbin), c.nbin, c.ncont, c.nint,
                                                       c.objsen, c.rest);
      const int n = p.cols();
      // The enumerated optimum over the binaries.
      bool any = false;
      double best = 0;
      for (int mask = 0; mask < (1 << c.nbin); ++mask) {
        miqpgen::Problem f = p;
        // Only the continuous block stays quadratic.
        for (int j = 0; j < n; ++j)
          for (int i = 0; i < n; ++i)
            if (i < c.nbin || j < c.nbin || p.ctype[size_t(i)] != 'C' || p.ctype[size_t(j)] != 'C')
              f.q[size_t(j * n + i)] = 0.0;
        double constant = 0;
        for (int i = 0; i < c.nbin; ++i) f.lb[size_t(i)] = f.ub[size_t(i)] = (mask >> i) & 1;
        for (int i = 0; i < c.nbin; ++i) {
          if (((mask >> i) & 1) == 0) continue;
          for (int j = 0; j < n; ++j) {
            const double q = p.q[size_t(j * n + i)];
            if (j < c.nbin) constant += ((mask >> j) & 1) ? 0.5 * q : 0.0;
            else f.obj[size_t(j)] += q;  // both halves of the symmetric pair
          }
        }
        int st = 0;
        ZLVLPptr lp = ZLVcreateprob(env, &st, "fold");
        ASSERT_EQ(miqpgen::load(env, lp, f), 0);
        if (c.nint == 0) {
          ASSERT_EQ(ZLVchgprobtype(env, lp, c.rest ? 5 : 0), 0);
        }
        ASSERT_EQ(c.nint > 0 ? ZLVmipopt(env, lp) : c.rest ? ZLVqpopt(env, lp) : ZLVlpopt(env, lp), 0);
        const int stat = ZLVgetstat(env, lp);
        double z = 0;
        if (stat == 1 || stat == 101 || stat == 102) {
          ZLVgetobjval(env, lp, &z);
          z += constant;
          if (!any || c.objsen * z < c.objsen * best) best = z;
          any = true;
        }
        ZLVfreeprob(env, &lp);
      }
      for (int lin : {-1, 1}) {
        const std::string what = std::string(c.rest ? "rest " : "") + "bin " + std::to_string(c.nbin) + " cont " + std::to_string(c.ncont) + " int " +
                                 std::to_string(c.nint) + " seed " + std::to_string(s) + " QToLin " +
                                 std::to_string(lin);
        ASSERT_EQ(ZLVsetintparam(env, ZLVPARAM_Preprocessing_QToLin, lin), 0);
        const Outcome got = solve(p);
        ASSERT_EQ(got.status, 0) << what;
        if (!any) {
          EXPECT_EQ(got.stat, 103) << what;
          continue;
        }
        ASSERT_EQ(got.stat, 101) << what;
        EXPECT_NEAR(got.obj, best, 1e-6 * (1 + std::fabs(best))) << what;
        EXPECT_LE(miqpgen::violation(p, got.x, 1e-5), 1e-6) << what;
        EXPECT_NEAR(miqpgen::objective(p, got.x), got.obj, 1e-5 * (1 + std::fabs(got.obj))) << what;
        EXPECT_LE(c.objsen * (best - got.bound), 1e-5 * (1 + std::fabs(best))) << what;
      }
    }
}

// A partner without a finite bound cannot be linearised exactly: the
// indefinite objective is refused as before, not answered locally. With
// presolve on, the row bounds the partner (z <= 5) and the product is
// linearised in presolve: the optimum 0 at x = z = 0.
TEST_F(MiqpSearch, UnboundedPartnerStaysRefused) {
  miqpgen::Problem p;
  p.obj = {1, 1};
  p.lb = {0, 0};
  p.ub = {1, 1e30};
  p.ctype = "BC";
  p.q = {0, -1, -1, 0};  // -z x
  p.a = {{1, 1}};
  p.sense = "L";
  p.rhs = {5};
  ASSERT_EQ(ZLVsetintparam(env, ZLVPARAM_Preprocessing_QToLin, 1), 0);
  ASSERT_EQ(ZLVsetintparam(env, ZLVPARAM_Preprocessing_Presolve, 0), 0);
  int st = 0;
  ZLVLPptr lp = ZLVcreateprob(env, &st, "unbounded");
  ASSERT_EQ(miqpgen::load(env, lp, p), 0);
  EXPECT_EQ(ZLVmipopt(env, lp), 5002);
  ASSERT_EQ(ZLVsetintparam(env, ZLVPARAM_Preprocessing_Presolve, 1), 0);
  ASSERT_EQ(ZLVmipopt(env, lp), 0);
  EXPECT_EQ(ZLVgetstat(env, lp), 101);
  double z = -1;
  ASSERT_EQ(ZLVgetobjval(env, lp, &z), 0);
  EXPECT_NEAR(z, 0.0, 1e-9);
  ZLVfreeprob(env, &lp);
}

// The optimum of a problem whose quadratic terms all have an integer
// factor (quadratic rows included), but for a convex block over the
// continuous columns in the objective: every integer assignment folds the
// terms into linear ones; the continuous rest is an LP or a convex QP.
// Returns false when no assignment is feasible.
bool folded_optimum(ZLVENVptr env, const miqpgen::Problem &p, double *best) {
  const int n = p.cols();
  std::vector<int> ints;
  for (int j = 0; j < n; ++j)
    if (p.ctype[size_t(j)] != 'C') ints.push_back(j);
  std::vector<double> v(size_t(n), 0.0);
  for (int j : ints) v[size_t(j)] = std::ceil(p.lb[size_t(j)]);
  bool any = false;
  for (;;) {
    miqpgen::Problem f = p;
    f.qrows.clear();
    for (int j : ints) f.lb[size_t(j)] = f.ub[size_t(j)] = v[size_t(j)], f.ctype[size_t(j)] = 'C';
    double constant = 0;
    bool quad = false;
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i) {
        const double q = p.q[size_t(j * n + i)];
        const bool fi = p.ctype[size_t(i)] != 'C', fj = p.ctype[size_t(j)] != 'C';
        if (q == 0 || (!fi && !fj)) {
          quad = quad || q != 0;
          continue;
        }
        f.q[size_t(j * n + i)] = 0;
        if (fi && fj) constant += 0.5 * q * v[size_t(i)] * v[size_t(j)];
        else if (fi) f.obj[size_t(j)] += 0.5 * q * v[size_t(i)];
        else f.obj[size_t(i)] += 0.5 * q * v[size_t(j)];
      }
    for (const miqpgen::QRow &r : p.qrows) {
      std::vector<double> a(size_t(n), 0.0);
      double rhs = r.rhs;
      for (size_t k = 0; k < r.lind.size(); ++k) a[size_t(r.lind[k])] += r.lval[k];
      for (size_t k = 0; k < r.qi.size(); ++k) {
        const int i = r.qi[k], j = r.qj[k];
        const bool fi = p.ctype[size_t(i)] != 'C', fj = p.ctype[size_t(j)] != 'C';
        if (fi && fj) rhs -= r.qv[k] * v[size_t(i)] * v[size_t(j)];
        else if (fi) a[size_t(j)] += r.qv[k] * v[size_t(i)];
        else a[size_t(i)] += r.qv[k] * v[size_t(j)];
      }
      f.a.push_back(a);
      f.sense += 'L';
      f.rhs.push_back(rhs);
    }
    int st = 0;
    ZLVLPptr lp = ZLVcreateprob(env, &st, "fold");
    EXPECT_EQ(miqpgen::load(env, lp, f), 0);
    EXPECT_EQ(ZLVchgprobtype(env, lp, quad ? 5 : 0), 0);
    EXPECT_EQ(quad ? ZLVqpopt(env, lp) : ZLVlpopt(env, lp), 0);
    if (ZLVgetstat(env, lp) == 1) {
      double z = 0;
      ZLVgetobjval(env, lp, &z);
      z += constant;
      if (!any || p.objsen * z < p.objsen * *best) *best = z;
      any = true;
    }
    ZLVfreeprob(env, &lp);
    size_t k = 0;
    for (; k < ints.size(); ++k) {
      const int j = ints[k];
      if (v[size_t(j)] + 1 <= p.ub[size_t(j)] + 1e-9) {
        v[size_t(j)] += 1;
        break;
      }
      v[size_t(j)] = std::ceil(p.lb[size_t(j)]);
    }
    if (k == ints.size()) break;
  }
  return any;
}

// Nonconvex quadratic rows whose terms have a binary or integer factor
// (bilinear rows of both signs, a concave integer square, an equality
// written as two rows) become linear rows of the working copy.
TEST_F(MiqpSearch, NonconvexQuadraticRowsLinearised) {
  for (int seed = 1; seed <= 8; ++seed) {
    miqpgen::Problem p = binary_factor_problem(uint64_t(seed) * 29, 3, 2, 1, seed % 2 ? 1 : -1, seed > 5);
    miqpgen::Lcg r(uint64_t(seed) + 5);
    // Columns z0 z1 z2 x0 x1 w.
    for (int k = 0; k < 2; ++k) {
      miqpgen::QRow q;
      // sum_i c_i z_i x_{k} + d w x_{1-k} - w^2 + linear <= rhs
      for (int i = 0; i < 3; ++i) q.qi.push_back(i), q.qj.push_back(3 + k), q.qv.push_back(r.range(-4, 4));
      q.qi.push_back(5), q.qj.push_back(4 - k), q.qv.push_back(r.range(-2, 2));
      q.qi.push_back(5), q.qj.push_back(5), q.qv.push_back(-1);
      q.lind = {3, 4};
      q.lval = {double(r.range(-2, 2)), double(r.range(-2, 2))};
      q.rhs = r.range(3, 8);
      p.qrows.push_back(q);
    }
    // x1 = z0 x0 as two rows.
    p.qrows.push_back({{4}, {1}, {0}, {3}, {-1}, 0});
    p.qrows.push_back({{4}, {-1}, {0}, {3}, {1}, 0});
    double best = 0;
    const bool feasible = folded_optimum(env, p, &best);
    for (int lin : {-1, 1}) {
      const std::string what = "seed " + std::to_string(seed) + " QToLin " + std::to_string(lin);
      ASSERT_EQ(ZLVsetintparam(env, ZLVPARAM_Preprocessing_QToLin, lin), 0);
      const Outcome got = solve(p);
      ASSERT_EQ(got.status, 0) << what;
      if (!feasible) {
        EXPECT_EQ(got.stat, 103) << what;
        continue;
      }
      ASSERT_EQ(got.stat, 101) << what;
      EXPECT_NEAR(got.obj, best, 1e-6 * (1 + std::fabs(best))) << what;
      EXPECT_LE(miqpgen::violation(p, got.x, 1e-5), 1e-6) << what;
      EXPECT_NEAR(miqpgen::objective(p, got.x), got.obj, 1e-5 * (1 + std::fabs(got.obj))) << what;
    }
  }
}

}  // namespace
