// Indefinite objectives of binary problems: the diagonal repair on the
// presolved problem, and a Q over fixed columns taken as linear.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "miqpgen.h"
#include "zelvo.h"

namespace {

struct Collected {
  std::string text;
  static void add(void *h, const char *t) { static_cast<Collected *>(h)->text += t; }
};

const char kRepair[] = "Repairing indefinite Q in the objective.\n";

class MiqpMakePsd : public miqpgen::QuietEnvTest {
 protected:
  void SetUp() override {
    miqpgen::QuietEnvTest::SetUp();
    ZLVCHANNELptr w = nullptr, l = nullptr;
    ASSERT_EQ(ZLVgetchannels(env, &results, &w, &errors, &l), 0);
    ASSERT_EQ(ZLVaddfuncdest(env, results, &out, Collected::add), 0);
    ASSERT_EQ(ZLVaddfuncdest(env, errors, &err, Collected::add), 0);
    // Products kept in Q, so that the search sees the objective as given;
    // the presolve log (and the repair line) at MIP display 2.
    ASSERT_EQ(ZLVsetintparam(env, ZLVPARAM_Preprocessing_QToLin, 0), 0);
    ASSERT_EQ(ZLVsetintparam(env, ZLVPARAM_MIP_Display, 2), 0);
  }
  void TearDown() override {
    ZLVdelfuncdest(env, results, &out, Collected::add);
    ZLVdelfuncdest(env, errors, &err, Collected::add);
    miqpgen::QuietEnvTest::TearDown();
  }
  // Solved at the optimum want, the point feasible and of that value.
  void expect_optimum(const miqpgen::Problem &p, const miqpgen::Result &want, const std::string &what) {
    ASSERT_TRUE(want.feasible) << what;
    const miqpgen::Outcome got = miqpgen::mipopt(env, p);
    ASSERT_EQ(got.status, 0) << what << "\n" << err.text;
    ASSERT_EQ(got.stat, 101) << what;
    EXPECT_NEAR(got.obj, want.objective, 1e-6 * (1 + std::fabs(want.objective))) << what;
    EXPECT_LE(miqpgen::violation(p, got.x, 1e-6), 1e-6) << what;
    EXPECT_NEAR(miqpgen::objective(p, got.x), got.obj, 1e-6 * (1 + std::fabs(got.obj))) << what;
  }
  void expect_optimum(const miqpgen::Problem &p, const std::string &what) {
    expect_optimum(p, miqpgen::enumerate(env, p), what);
  }
  ZLVCHANNELptr results = nullptr, errors = nullptr;
  Collected out, err;
};

// Four binaries, negative diagonal entries and off-diagonal couplings; the
// second row is redundant, so presolve makes a presolved problem.
miqpgen::Problem coupled(int objsen) {
  miqpgen::Problem p;
  p.objsen = objsen;
  p.obj = {1, -2, 0.5, -1};
  p.lb = {0, 0, 0, 0};
  p.ub = {1, 1, 1, 1};
  p.ctype = "BBBB";
  p.q = {-4, 2,  0, 1,   //
         2,  -1, 3, 0,   //
         0,  3,  2, -2,  //
         1,  0,  -2, -3};
  for (double &v : p.q) v *= objsen;  // indefinite for either sense
  p.a = {{1, 1, 1, 1}, {0, 0, 0, 1}};
  p.sense = "LL";
  p.rhs = {3, 5};
  return p;
}

// A generated nonconvex binary problem with a redundant row added.
miqpgen::Problem generated(uint64_t seed, int n) {
  miqpgen::Problem p = miqpgen::generate(seed, {n, 0, true, false, 3, 0});
  std::vector<double> row(size_t(n), 0.0);
  row[0] = 1;
  p.a.push_back(row);
  p.sense += 'L';
  p.rhs.push_back(4);
  return p;
}

// An added continuous column in no row whose cost keeps it at its lower
// bound 0: a dual reduction removes it when the row cannot be (REDUCE 2).
// The optimum is that of the problem without it.
miqpgen::Problem with_idle_column(miqpgen::Problem p) {
  const size_t n = p.obj.size();
  std::vector<double> q((n + 1) * (n + 1), 0.0);
  for (size_t j = 0; j < n; ++j)
    for (size_t i = 0; i < n; ++i) q[j * (n + 1) + i] = p.q[j * n + i];
  p.q = q;
  p.obj.push_back(p.objsen);
  p.lb.push_back(0);
  p.ub.push_back(10);
  p.ctype += 'C';
  for (std::vector<double> &row : p.a) row.push_back(0);
  return p;
}

// The general-form repair: the search on the repaired presolved problem
// reaches the optimum of the indefinite objective, with the repair logged,
// whenever dual reductions are allowed (REDUCE 2 or 3).
TEST_F(MiqpMakePsd, IndefiniteBinaryObjectiveRepaired) {
  struct Case {
    std::string what;
    miqpgen::Problem p;
    miqpgen::Result want;
    bool logged;  // the generated objectives may lose their indefinite part
                  // to the dual reductions before the repair is needed
  };
  std::vector<Case> cases;
  auto add = [&](const std::string &what, const miqpgen::Problem &p, bool logged) {
    cases.push_back({what, with_idle_column(p), miqpgen::enumerate(env, p), logged});
  };
  add("min", coupled(1), true);
  add("max", coupled(-1), true);
  for (int seed = 1; seed <= 4; ++seed)
    add("seed " + std::to_string(seed), generated(uint64_t(seed) * 53, 5 + seed), false);
  for (int reduce : {3, 2}) {
    ASSERT_EQ(ZLVsetintparam(env, ZLVPARAM_Preprocessing_Reduce, reduce), 0);
    for (const Case &c : cases) {
      out.text.clear();
      const std::string what = c.what + " reduce " + std::to_string(reduce);
      expect_optimum(c.p, c.want, what);
      if (c.logged) { EXPECT_NE(out.text.find(kRepair), std::string::npos) << what; }
    }
  }
}

// Without the repair (QPMAKEPSDIND 0, or no dual reductions) the same
// objective is refused with 5002 and nothing is logged as repaired.
TEST_F(MiqpMakePsd, WithoutRepairRefused) {
  struct Case {
    int makepsd, reduce;
  };
  for (const Case c : {Case{0, 3}, Case{0, 2}, Case{1, 1}}) {
    ASSERT_EQ(ZLVsetintparam(env, ZLVPARAM_Preprocessing_QPMakePSD, c.makepsd), 0);
    ASSERT_EQ(ZLVsetintparam(env, ZLVPARAM_Preprocessing_Reduce, c.reduce), 0);
    out.text.clear();
    const miqpgen::Outcome got = miqpgen::mipopt(env, coupled(1));
    EXPECT_EQ(got.status, 5002) << c.makepsd << " " << c.reduce;
    EXPECT_EQ(out.text.find(kRepair), std::string::npos);
  }
}

// A diagonal Q over binaries: a wrong-signed entry is moved to the sense
// and the linear term compensates (min -4 -> 1, max +2 -> -1), so the
// search solves the problem; with a wrong-signed continuous column nothing
// can be repaired and the objective is refused.
TEST_F(MiqpMakePsd, DiagonalObjective) {
  miqpgen::Problem p;
  p.obj = {3, -1, 2};
  p.lb = {0, 0, 0};
  p.ub = {1, 1, 1};
  p.ctype = "BBB";
  p.q = {-4, 0, 0, 0, -6, 0, 0, 0, 1};
  p.a = {{1, 1, 1}, {0, 0, 1}};
  p.sense = "GL";
  p.rhs = {1, 3};
  expect_optimum(p, "min");
  miqpgen::Problem m = p;
  m.objsen = -1;
  m.q = {2, 0, 0, 0, 5, 0, 0, 0, -1};
  m.sense = "LL";
  m.rhs = {2, 3};
  expect_optimum(m, "max");
  // Presolve off: its dual reductions fix the wrong-signed column at its
  // better bound here, and the model then solves.
  miqpgen::Problem c = p;
  c.ctype = "BBC";
  c.q[8] = -1;
  ASSERT_EQ(ZLVsetintparam(env, ZLVPARAM_Preprocessing_Presolve, 0), 0);
  EXPECT_EQ(miqpgen::mipopt(env, c).status, 5002);
}

// Every term of Q involves a column fixed at 5: Q is linear in the other
// columns, so the objective is taken although Q is indefinite, with
// presolve and without it. Widening that column's bounds makes the search
// without presolve refuse it up front.
TEST_F(MiqpMakePsd, QuadraticColumnsFixed) {
  miqpgen::Problem p;
  p.obj = {1, -2, 1, 0.5};
  p.lb = {5, 0, 0, 0};
  p.ub = {5, 1, 1, 1};
  p.ctype = "IBBB";
  // -3 x1^2 / 2 + x1 (x2 - x3): only x1 has a diagonal entry.
  p.q = {-3, 1, -1, 0,  //
         1,  0, 0,  0,  //
         -1, 0, 0,  0,  //
         0,  0, 0,  0};
  p.a = {{0, 1, 1, 1}};
  p.sense = "L";
  p.rhs = {2};
  for (int pre : {1, 0}) {
    ASSERT_EQ(ZLVsetintparam(env, ZLVPARAM_Preprocessing_Presolve, pre), 0);
    expect_optimum(p, "presolve " + std::to_string(pre));
  }
  miqpgen::Problem w = p;
  w.lb[0] = 4;
  err.text.clear();
  EXPECT_EQ(miqpgen::mipopt(env, w).status, 5002);
  EXPECT_NE(err.text.find("objective is not convex"), std::string::npos) << err.text;
}

}  // namespace

// A problem presolve cannot reduce is still repaired.
TEST_F(MiqpMakePsd, RepairedWithoutOtherReductions) {
  for (int objsen : {1, -1}) {
    miqpgen::Problem p = coupled(objsen);
    p.a.resize(1);
    p.sense.resize(1);
    p.rhs.resize(1);
    out.text.clear();
    expect_optimum(p, objsen > 0 ? "min" : "max");
    EXPECT_NE(out.text.find(kRepair), std::string::npos);
  }
}
