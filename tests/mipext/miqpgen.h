// Tiny generated mixed-integer problems with a quadratic objective and
// optional quadratic constraints, and their optimum by enumeration: every
// assignment of the integer columns, the continuous rest solved on a copy.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "zelvo.h"

namespace miqpgen {

// An open environment with the screen output and the MIP display off.
class QuietEnvTest : public ::testing::Test {
 protected:
  void SetUp() override {
    int st = 0;
    env = ZLVopenZELVO(&st);
    ASSERT_EQ(st, 0);
    ZLVsetintparam(env, ZLVPARAM_ScreenOutput, 0);
    ZLVsetintparam(env, ZLVPARAM_MIP_Display, 0);
  }
  void TearDown() override { ZLVcloseZELVO(&env); }
  ZLVENVptr env = nullptr;
};

struct QRow {  // sum lin + sum qv x_qi x_qj <= rhs
  std::vector<int> lind;
  std::vector<double> lval;
  std::vector<int> qi, qj;
  std::vector<double> qv;
  double rhs = 0;
};

struct Problem {
  int objsen = 1;
  std::vector<double> obj, lb, ub;
  std::string ctype;  // 'B', 'I' or 'C'
  // Full symmetric Q, column-major n*n; the objective is c'x + x'Qx/2.
  std::vector<double> q;
  // Linear rows: dense coefficients, sense and rhs.
  std::vector<std::vector<double>> a;
  std::string sense;
  std::vector<double> rhs;
  std::vector<QRow> qrows;
  int cols() const { return int(obj.size()); }
};

struct Lcg {
  uint64_t s;
  explicit Lcg(uint64_t seed) : s(seed * 6364136223846793005ULL + 1442695040888963407ULL) {}
  uint32_t next() {
    s = s * 6364136223846793005ULL + 1442695040888963407ULL;
    return uint32_t(s >> 33);
  }
  int range(int lo, int hi) { return lo + int(next() % uint32_t(hi - lo + 1)); }
};

struct Shape {
  int nint = 4;        // integer columns
  int ncont = 0;       // continuous columns
  bool binary = true;  // binary, else general integers in [-2, 3]
  bool convex = true;  // Q = B'B + I, else random symmetric
  int rows = 2;
  int qrows = 0;  // convex quadratic rows sum (x_j - c_j)^2 <= r
};

Problem generate(uint64_t seed, const Shape &shape);

// Loads the problem (columns x1.., rows r1..) through the exports.
int load(ZLVCENVptr env, ZLVLPptr lp, const Problem &p);

double objective(const Problem &p, const std::vector<double> &x);
// Largest violation of rows, bounds, quadratic rows and integrality; an
// integer column's distance to the nearest integer counts beyond inttol.
double violation(const Problem &p, const std::vector<double> &x, double inttol = 0.0);

struct Result {
  bool feasible = false;
  double objective = 0;
  std::vector<double> x;
};

// The optimum by enumeration of the integer columns; the continuous part
// of each assignment is solved by the library's continuous solver on a
// copy (which must be convex in the continuous columns).
Result enumerate(ZLVCENVptr env, const Problem &p);

// ZLVmipopt of the problem loaded into a problem of its own, under the
// environment's parameters.
struct Outcome {
  int status = -1, stat = 0;
  double obj = 0, bound = 0;
  std::vector<double> x;
};
Outcome mipopt(ZLVENVptr env, const Problem &p);

// Solves p by ZLVmipopt under env's settings and expects the proven
// optimum at objective with a point feasible on the model as generated.
void expect_mipopt_optimum(ZLVENVptr env, const Problem &p, double objective);

// Expects lp, p as loaded and solved, at its proven optimum objective with
// a point feasible on p; what names the case in the messages.
void expect_solved_at(ZLVENVptr env, ZLVLPptr lp, const Problem &p, double objective, const std::string &what);

}  // namespace miqpgen
