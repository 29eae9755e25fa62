// The sifting optimiser's run on the presolved problem: a problem presolve
// settles whole, presolve verdicts and the presolved dual's swapped verdicts,
// a stopped run finished by the primal simplex on the problem itself, and
// small netlib models solved through presolve with a basis after postsolve.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/support.h"
#include "zelvo.h"

namespace {

void collect(void *handle, const char *text) { static_cast<std::string *>(handle)->append(text); }

double known_optimum(const std::string &model) {
  std::ifstream in(zelvo_test::data_path("netlib/optimal.tsv"));
  std::string line, name;
  std::getline(in, line);
  while (std::getline(in, line)) {
    std::istringstream ls(line);
    double z = 0;
    if (ls >> name >> z && name == model) return z;
  }
  ADD_FAILURE() << "no optimum for " << model;
  return 0;
}

struct Env {
  ZLVENVptr env = nullptr;
  ZLVLPptr lp = nullptr;
  ZLVCHANNELptr results = nullptr;
  std::string log;
  Env() {
    int st = 0;
    env = ZLVopenZELVO(&st);
    EXPECT_EQ(st, 0);
    EXPECT_EQ(ZLVgetchannels(env, &results, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(ZLVaddfuncdest(env, results, &log, collect), 0);
  }
  ~Env() {
    if (lp) ZLVfreeprob(env, &lp);
    ZLVdelfuncdest(env, results, &log, collect);
    ZLVcloseZELVO(&env);
  }
  void read(const std::string &model) {
    int st = 0;
    lp = ZLVcreateprob(env, &st, model.c_str());
    ASSERT_EQ(ZLVreadcopyprob(env, lp, zelvo_test::data_path("netlib/" + model + ".mps.gz").c_str(), nullptr), 0);
  }
  // min obj'x over rows given densely (sense, rhs), 0 <= x <= ub.
  void build(const std::vector<double> &obj, const std::vector<std::vector<double>> &rows,
             const std::vector<char> &sense, const std::vector<double> &rhs, double ub) {
    int st = 0;
    lp = ZLVcreateprob(env, &st, "small");
    const int n = int(obj.size()), m = int(rows.size());
    std::vector<double> lb(size_t(n), 0.0), u(size_t(n), ub);
    ASSERT_EQ(ZLVnewcols(env, lp, n, obj.data(), lb.data(), u.data(), nullptr, nullptr), 0);
    std::vector<int> beg, ind;
    std::vector<double> val;
    for (int i = 0; i < m; ++i) {
      beg.push_back(int(ind.size()));
      for (int j = 0; j < n; ++j)
        if (rows[size_t(i)][size_t(j)] != 0.0) {
          ind.push_back(j);
          val.push_back(rows[size_t(i)][size_t(j)]);
        }
    }
    ASSERT_EQ(ZLVaddrows(env, lp, 0, m, int(ind.size()), rhs.data(), sense.data(), beg.data(), ind.data(),
                         val.data(), nullptr, nullptr),
              0);
  }
  int count(const std::string &what) const {
    int k = 0;
    for (size_t p = log.find(what); p != std::string::npos; p = log.find(what, p + 1)) ++k;
    return k;
  }
};

bool has_basis(ZLVENVptr env, ZLVLPptr lp) {
  std::vector<int> c(size_t(ZLVgetnumcols(env, lp))), r(size_t(ZLVgetnumrows(env, lp)));
  return ZLVgetbase(env, lp, c.data(), r.data()) == 0;
}

// Presolve removes every row and column: postsolve alone gives the
// optimal basis, and the run on the problem starts from it (no bounded
// objective column, one pass).
TEST(SiftPresolve, PresolveSettlesTheWholeProblem) {
  Env e;
  // x0 + x1 >= 2 with x1 fixed by x1 <= 0 ... presolve settles all.
  e.build({1.0, 2.0, 3.0}, {{1, 1, 0}, {0, 1, 0}, {0, 0, 1}}, {'G', 'L', 'G'}, {2, 0, 1}, 10.0);
  ASSERT_EQ(ZLVsiftopt(e.env, e.lp), 0);
  EXPECT_NE(e.log.find("All rows and columns eliminated."), std::string::npos) << e.log;
  EXPECT_EQ(e.count("Iteration log"), 1) << e.log;
  EXPECT_EQ(ZLVgetstat(e.env, e.lp), 1);
  double z = 0;
  ASSERT_EQ(ZLVgetobjval(e.env, e.lp, &z), 0);
  EXPECT_NEAR(z, 5.0, 1e-9);
  double x[3] = {0, 0, 0};
  ASSERT_EQ(ZLVgetx(e.env, e.lp, x, 0, 2), 0);
  EXPECT_NEAR(x[0], 2.0, 1e-9);
  EXPECT_NEAR(x[1], 0.0, 1e-9);
  EXPECT_NEAR(x[2], 1.0, 1e-9);
  EXPECT_TRUE(has_basis(e.env, e.lp));
}

// Verdicts: presolve's own (the presolve-outcome step maps them), and
// those reached through a presolved dual (its unbounded and infeasible
// statuses swapped back, then the run on the problem itself).
TEST(SiftPresolve, VerdictsReachTheProblem) {
  struct Case {
    const char *name;
    int predual;
    std::vector<double> obj;
    std::vector<std::vector<double>> rows;
    std::vector<char> sense;
    std::vector<double> rhs;
    double ub;
    int stat;
  };
  const Case cases[] = {
      // x0 >= 3 against x0 <= 2 by its bound: presolve finds it.
      {"presolve infeasible", 0, {1, 1}, {{1, 0}, {1, 1}}, {'G', 'L'}, {3, 5}, 2.0, 3},
      // An empty column improving without end: infeasible or unbounded.
      {"presolve unbounded", 0, {-1, 1}, {{0, 1}}, {'G'}, {1}, 1e20, 4},
      // x0 + 2x1 >= 4, 2x0 + x1 >= 4 force x0 + x1 >= 8/3 > 2: the
      // presolved dual is unbounded and the problem infeasible.
      {"dual form infeasible", 1, {1, 1}, {{1, 2}, {2, 1}, {1, 1}}, {'G', 'G', 'L'}, {4, 4, 2}, 1e20, 3},
      // max x0 + x1 + x2 with rows of mixed signs that (1, 1, 1) never
      // leaves: the presolved dual is infeasible and the problem unbounded.
      {"dual form unbounded", 1, {-1, -1, -1}, {{1, -2, 1}, {-2, 1, 1}, {1, 1, -3}}, {'L', 'L', 'L'},
       {1, 1, 2}, 1e20, 2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Env e;
    ASSERT_EQ(ZLVsetintparam(e.env, ZLV_PARAM_PREDUAL, c.predual), 0);
    e.build(c.obj, c.rows, c.sense, c.rhs, c.ub);
    EXPECT_EQ(ZLVsiftopt(e.env, e.lp), 0) << e.log;
    const int stat = ZLVgetstat(e.env, e.lp);
    EXPECT_EQ(stat, c.stat) << e.log;
    // A presolved dual is sifted; presolve itself did not decide.
    if (c.predual == 1) {
      EXPECT_NE(e.log.find("Sifting iteration"), std::string::npos) << e.log;
    }
    // The same verdict without presolve.
    ZLVLPptr q = ZLVcloneprob(e.env, e.lp, nullptr);
    ASSERT_NE(q, nullptr);
    ASSERT_EQ(ZLVsetintparam(e.env, ZLV_PARAM_PREIND, 0), 0);
    EXPECT_EQ(ZLVsiftopt(e.env, q), 0);
    const int plain = ZLVgetstat(e.env, q);
    EXPECT_EQ(plain, c.stat == 4 ? 2 : c.stat);
    ZLVfreeprob(e.env, &q);
  }
}

// A presolved run stopped by the sifting iteration limit is not sifted
// again: the primal simplex finishes on the problem from the postsolved
// basis, and the problem keeps the status of the stopped run.
TEST(SiftPresolve, StoppedRunFinishesThroughThePrimal) {
  Env e;
  e.read("fit1d");
  ASSERT_EQ(ZLVsetintparam(e.env, ZLV_PARAM_SIFTALG, 2), 0);
  ASSERT_EQ(ZLVsetlongparam(e.env, ZLV_PARAM_SIFTITLIM, 1), 0);
  ASSERT_EQ(ZLVsiftopt(e.env, e.lp), 0) << e.log;
  const int stat = ZLVgetstat(e.env, e.lp);
  // The presolved run stopped with the iteration limit; the primal's
  // finish leaves the optimal values under that status.
  EXPECT_EQ(stat, 10);
  EXPECT_EQ(e.count("Sifting iteration"), 1) << e.log;
  EXPECT_EQ(ZLVgetsiftitcnt(e.env, e.lp), 1);
  EXPECT_GT(ZLVgetitcnt(e.env, e.lp), 0);
  double z = 0;
  ASSERT_EQ(ZLVgetobjval(e.env, e.lp, &z), 0);
  const double want = known_optimum("fit1d");
  EXPECT_LE(std::fabs(z - want), 1e-6 * std::fabs(want)) << z;
  EXPECT_TRUE(has_basis(e.env, e.lp));
  // The finish leaves an optimal basis: the dual simplex accepts
  // it without an iteration.
  ASSERT_EQ(ZLVsetlongparam(e.env, ZLV_PARAM_SIFTITLIM, 9223372036800000000LL), 0);
  ASSERT_EQ(ZLVsetintparam(e.env, ZLV_PARAM_SIMDISPLAY, 0), 0);
  ASSERT_EQ(ZLVdualopt(e.env, e.lp), 0);
  EXPECT_EQ(ZLVgetstat(e.env, e.lp), 1);
  EXPECT_EQ(ZLVgetitcnt(e.env, e.lp), 0);
}

// A run stopped by the sifting iteration limit whose values are not shown
// optimal reports the iteration limit (10), never optimal, with the values
// as they are: the barrier's point (primal feasible) with or without
// presolve, and the installed basis evaluated by the primal or the dual
// simplex without presolve (flags as that evaluation leaves them). The dual
// simplex then still has work to do to reach the optimum.
TEST(SiftPresolve, StoppedRunWithoutProofReportsTheIterationLimit) {
  struct Case {
    int alg, preind, pfeas;
  };
  for (const Case &c : {Case{4, 1, 1}, Case{4, 0, 1}, Case{1, 0, 1}, Case{2, 0, 0}}) {
    SCOPED_TRACE("work method " + std::to_string(c.alg) + ", presolve " + std::to_string(c.preind));
    Env e;
    e.read("fit1d");
    ASSERT_EQ(ZLVsetintparam(e.env, ZLV_PARAM_SIFTALG, c.alg), 0);
    ASSERT_EQ(ZLVsetintparam(e.env, ZLV_PARAM_PREIND, c.preind), 0);
    ASSERT_EQ(ZLVsetlongparam(e.env, ZLV_PARAM_SIFTITLIM, 1), 0);
    ASSERT_EQ(ZLVsiftopt(e.env, e.lp), 0) << e.log;
    EXPECT_EQ(ZLVgetstat(e.env, e.lp), 10);
    EXPECT_EQ(ZLVgetsiftitcnt(e.env, e.lp), 1);
    int type = 0, pfeas = -1, dfeas = -1;
    ASSERT_EQ(ZLVsolninfo(e.env, e.lp, nullptr, &type, &pfeas, &dfeas), 0);
    EXPECT_NE(type, 0);
    EXPECT_EQ(pfeas, c.pfeas);
    EXPECT_EQ(dfeas, 0);
    double z = 0;
    EXPECT_EQ(ZLVgetobjval(e.env, e.lp, &z), 0);
    ASSERT_EQ(ZLVsetlongparam(e.env, ZLV_PARAM_SIFTITLIM, 9223372036800000000LL), 0);
    ASSERT_EQ(ZLVsetintparam(e.env, ZLV_PARAM_SIMDISPLAY, 0), 0);
    ASSERT_EQ(ZLVdualopt(e.env, e.lp), 0);
    EXPECT_EQ(ZLVgetstat(e.env, e.lp), 1);
    EXPECT_GT(ZLVgetitcnt(e.env, e.lp), 0);
    ASSERT_EQ(ZLVgetobjval(e.env, e.lp, &z), 0);
    const double want = known_optimum("fit1d");
    EXPECT_LE(std::fabs(z - want), 1e-6 * std::fabs(want)) << z;
  }
}

// Small netlib models through presolve: the known optimum, a basis after
// postsolve that the dual simplex takes as optimal, and the caller's
// advanced-start setting unchanged.
TEST(SiftPresolve, SmallModelsReachTheirOptimum) {
  for (const char *model : {"afiro", "adlittle", "sc50a", "share2b", "kb2"}) {
    SCOPED_TRACE(model);
    Env e;
    e.read(model);
    ASSERT_EQ(ZLVsetintparam(e.env, ZLV_PARAM_ADVIND, 1), 0);
    ASSERT_EQ(ZLVsiftopt(e.env, e.lp), 0) << e.log;
    EXPECT_NE(e.log.find("Presolve time"), std::string::npos);
    EXPECT_EQ(ZLVgetstat(e.env, e.lp), 1);
    double z = 0;
    ASSERT_EQ(ZLVgetobjval(e.env, e.lp, &z), 0);
    const double want = known_optimum(model);
    EXPECT_LE(std::fabs(z - want), 1e-6 * std::max(1.0, std::fabs(want))) << z << " vs " << want;
    EXPECT_TRUE(has_basis(e.env, e.lp));
    int adv = -1;
    ZLVgetintparam(e.env, ZLV_PARAM_ADVIND, &adv);
    EXPECT_EQ(adv, 1);
    ASSERT_EQ(ZLVsetintparam(e.env, ZLV_PARAM_SIMDISPLAY, 0), 0);
    ASSERT_EQ(ZLVdualopt(e.env, e.lp), 0);
    EXPECT_EQ(ZLVgetitcnt(e.env, e.lp), 0);
  }
}

// The problem's large arrays held compressed while the presolved problem
// is sifted (hidden 1066: 1 always, 0 under memory emphasis, -1 never):
// the same optimum, and the model reads as it was afterwards.
TEST(SiftPresolve, CompressedWhileThePresolvedProblemIsSifted) {
  struct Case {
    int h1066, emphasis;
    bool compressed;
  };
  const Case cases[] = {{1, 0, true}, {0, 1, true}, {0, 0, false}, {-1, 1, false}};
  for (const Case &c : cases) {
    for (const char *model : {"sc50b", "share2b"}) {
      SCOPED_TRACE(testing::Message() << model << " " << c.h1066 << " " << c.emphasis);
      Env e;
      e.read(model);
      const int n = ZLVgetnumcols(e.env, e.lp);
      std::vector<double> lb0(static_cast<size_t>(n)), ub0 = lb0, obj0 = lb0, lb1 = lb0, ub1 = lb0, obj1 = lb0;
      ASSERT_EQ(ZLVgetlb(e.env, e.lp, lb0.data(), 0, n - 1), 0);
      ASSERT_EQ(ZLVgetub(e.env, e.lp, ub0.data(), 0, n - 1), 0);
      ASSERT_EQ(ZLVgetobj(e.env, e.lp, obj0.data(), 0, n - 1), 0);
      ASSERT_EQ(ZLVsetintparam(e.env, 1066, c.h1066), 0);
      ASSERT_EQ(ZLVsetintparam(e.env, ZLV_PARAM_MEMORYEMPHASIS, c.emphasis), 0);
      ASSERT_EQ(ZLVsiftopt(e.env, e.lp), 0);
      EXPECT_EQ(e.log.find("Compression reduced") != std::string::npos, c.compressed) << e.log;
      EXPECT_EQ(ZLVgetstat(e.env, e.lp), 1);
      double z = 0;
      ASSERT_EQ(ZLVgetobjval(e.env, e.lp, &z), 0);
      const double want = known_optimum(model);
      EXPECT_LE(std::fabs(z - want), 1e-6 * std::max(1.0, std::fabs(want))) << z;
      ASSERT_EQ(ZLVgetlb(e.env, e.lp, lb1.data(), 0, n - 1), 0);
      ASSERT_EQ(ZLVgetub(e.env, e.lp, ub1.data(), 0, n - 1), 0);
      ASSERT_EQ(ZLVgetobj(e.env, e.lp, obj1.data(), 0, n - 1), 0);
      EXPECT_EQ(lb1, lb0);
      EXPECT_EQ(ub1, ub0);
      EXPECT_EQ(obj1, obj0);
    }
  }
}

}  // namespace
