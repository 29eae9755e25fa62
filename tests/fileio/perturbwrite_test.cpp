// Perturbed-problem writers: the problem and the environment's random
// numbers are as before the call, a missing name changes nothing, and the
// same call writes the same file.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fileiofixture.h"
#include "zelvo/model/load.h"
#include "zelvo/runtime/util.h"

namespace {

std::string slurp(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class PerturbWriteTest : public FileTest {
 protected:
  void SetUp() override {
    FileTest::SetUp();
    // x1 in [0, 1e20), x2 fixed at 5, x3 free, x4 in [1, 3].
    const double obj[] = {1, -2, 3, 4};
    const double lb[] = {0, 5, -ZLV_INFBOUND, 1}, ub[] = {ZLV_INFBOUND, 5, ZLV_INFBOUND, 3};
    ASSERT_EQ(ZLVnewcols(handle, lp, 4, obj, lb, ub, nullptr, nullptr), 0);
    const double rhs[] = {10, 2};
    const char sense[] = {'L', 'G'};
    const int beg[] = {0, 4};
    const int ind[] = {0, 1, 2, 3, 0, 3};
    const double val[] = {1, 2, 3, 4, 1, -1};
    ASSERT_EQ(ZLVaddrows(handle, lp, 0, 2, 6, rhs, sense, beg, ind, val, nullptr, nullptr), 0);
  }
  void TearDown() override {
    for (const std::string &f : files) std::remove(f.c_str());
    FileTest::TearDown();
  }
  std::vector<double> data() {
    std::vector<double> v(4 + 4 + 4 + 2);
    ZLVgetobj(handle, lp, v.data(), 0, 3);
    ZLVgetlb(handle, lp, v.data() + 4, 0, 3);
    ZLVgetub(handle, lp, v.data() + 8, 0, 3);
    ZLVgetrhs(handle, lp, v.data() + 12, 0, 1);
    return v;
  }
  std::string file(int k) {
    files.push_back("/tmp/zlvper_" + std::to_string(getpid()) + "_" + std::to_string(k) + ".sav");
    return files.back();
  }
  std::vector<std::string> files;
};

TEST_F(PerturbWriteTest, ProblemAndRandomNumbersUnchanged) {
  using Writer = int (*)(ZLVCENVptr, ZLVLPptr, const char *, double);
  const Writer writers[] = {ZLVpperwrite, ZLVdperwrite};
  for (Writer write : writers) {
    const std::vector<double> before = data();
    // A draw moves the generator away from its seed first.
    util_rand_uniform(env);
    uint64_t state = 0, after = 0;
    util_rand_get_seed(env, &state);
    EXPECT_EQ(write(handle, lp, nullptr, 0.5), 1421);
    EXPECT_EQ(write(handle, lp, "", 0.5), 1421);
    const std::string a = file(1), b = file(2);
    const int s1 = write(handle, lp, a.c_str(), 0.5);
    const int s2 = write(handle, lp, b.c_str(), 0.5);
    EXPECT_EQ(s1, s2);
    util_rand_get_seed(env, &after);
    EXPECT_EQ(after, state);
    EXPECT_EQ(data(), before);
    // The binary model writer comes with its own module; once it is there
    // the two files agree byte for byte.
    if (s1 == 0)
      EXPECT_EQ(slurp(a), slurp(b));
    else
      EXPECT_EQ(s1, 1811);
  }
}

// The dual perturbation draws, in this order: two per structural column
// from its finite bounds, two per range column from its own bounds, one per
// column of the internal lists; the costs move by the column draws and by
// the row shifts those give.
TEST_F(PerturbWriteTest, DualDrawsCoverRangeColumns) {
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_SCAIND, -1), 0);
  int st = 0;
  ZLVLPptr p = ZLVcreateprob(handle, &st, "ranged");
  ASSERT_EQ(st, 0);
  const double obj[] = {1, 2}, lb[] = {0, 0}, ub[] = {10, 10};
  ASSERT_EQ(ZLVnewcols(handle, p, 2, obj, lb, ub, nullptr, nullptr), 0);
  const double rhs[] = {1, 2};
  const char sense[] = {'R', 'L'};
  const int beg[] = {0, 2}, ind[] = {0, 1, 0, 1};
  const double val[] = {1, 1, 1, -1}, rng[] = {3};
  const int r0[] = {0};
  ASSERT_EQ(ZLVaddrows(handle, p, 0, 2, 4, rhs, sense, beg, ind, val, nullptr, nullptr), 0);
  ASSERT_EQ(ZLVchgrngval(handle, p, 1, r0, rng), 0);
  ASSERT_EQ(ZLVlpopt(handle, p), 0);
  const LpData *d = p->lpdata;
  ASSERT_EQ(d->wcols, 3);  // the range column of row 0
  const std::string f = file(3);
  const double eps = 0.5;
  ASSERT_EQ(ZLVdperwrite(handle, p, f.c_str(), eps), 0) << errors;
  // The same draws, by the rule.
  util_rand_reset(env);
  std::vector<double> c(obj, obj + 2), y(2, 0.0);
  for (int j = 0; j < 2; ++j) {
    const double a = util_rand_uniform(env) * eps, b = util_rand_uniform(env) * eps;
    c[size_t(j)] += a - b;
  }
  {
    const int64_t k = d->matbeg[2];
    const double a = d->lb[2] > -1e20 ? util_rand_uniform(env) * eps : 0.0;
    const double b = d->ub[2] < 1e20 ? util_rand_uniform(env) * eps : 0.0;
    y[size_t(d->matind[k])] = d->matval[k] * (a - b);
  }
  for (int32_t k = d->wcols; k < d->icols_art; ++k) {
    const int32_t t = k - d->wcols;
    y[size_t(d->slack_rows[t])] = util_rand_uniform(env) * eps * d->slack_coef[t];
  }
  c[0] -= y[0] + y[1];
  c[1] -= y[0] - y[1];
  ZLVLPptr q = ZLVcreateprob(handle, &st, "back");
  ASSERT_EQ(ZLVreadcopyprob(handle, q, f.c_str(), nullptr), 0) << errors;
  double got[2] = {};
  ASSERT_EQ(ZLVgetobj(handle, q, got, 0, 1), 0);
  EXPECT_NEAR(got[0], c[0], 1e-12);
  EXPECT_NEAR(got[1], c[1], 1e-12);
  ZLVfreeprob(handle, &q);
  ZLVfreeprob(handle, &p);
}

// The primal perturbation, column by column: a column with a finite lower
// bound draws the shift d and moves its rows' right-hand sides by a_ij * d;
// a finite upper bound moves up by d and a second draw; fixed and free
// columns draw nothing. Lower bounds stay.
TEST_F(PerturbWriteTest, PrimalDrawsShiftRowsAndWidenBounds) {
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_SCAIND, -1), 0);
  const std::string f = file(4);
  const double eps = 0.25;
  ASSERT_EQ(ZLVpperwrite(handle, lp, f.c_str(), eps), 0) << errors;
  util_rand_reset(env);
  // x1 in [0, inf): one draw; x2 fixed, x3 free: none; x4 in [1, 3]: two.
  const double d1 = util_rand_uniform(env) * eps;
  const double d4 = util_rand_uniform(env) * eps;
  const double u4 = 3 + d4 + util_rand_uniform(env) * eps;
  const double rhs[] = {10 + 1 * d1 + 4 * d4, 2 + 1 * d1 - 1 * d4};
  int st = 0;
  ZLVLPptr q = ZLVcreateprob(handle, &st, "back");
  ASSERT_EQ(st, 0);
  ASSERT_EQ(ZLVreadcopyprob(handle, q, f.c_str(), nullptr), 0) << errors;
  double got_rhs[2] = {}, got_lb[4] = {}, got_ub[4] = {};
  ASSERT_EQ(ZLVgetrhs(handle, q, got_rhs, 0, 1), 0);
  ASSERT_EQ(ZLVgetlb(handle, q, got_lb, 0, 3), 0);
  ASSERT_EQ(ZLVgetub(handle, q, got_ub, 0, 3), 0);
  EXPECT_NEAR(got_rhs[0], rhs[0], 1e-12);
  EXPECT_NEAR(got_rhs[1], rhs[1], 1e-12);
  const double lb[] = {0, 5, -ZLV_INFBOUND, 1}, ub[] = {ZLV_INFBOUND, 5, ZLV_INFBOUND, u4};
  for (int j = 0; j < 4; ++j) {
    EXPECT_EQ(got_lb[j], lb[j]) << j;
    EXPECT_NEAR(got_ub[j], ub[j], 1e-12) << j;
  }
  ZLVfreeprob(handle, &q);
}

// The dual perturbation moves the costs by s * (r1 - r2): a maximisation
// problem moves them the other way from the same draws; epsilon 0 moves
// nothing.
TEST_F(PerturbWriteTest, DualCostsFollowTheSense) {
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_SCAIND, -1), 0);
  const double eps = 0.5;
  double moved[2][4] = {};
  const int senses[] = {ZLV_OBJSEN_MIN, ZLV_OBJSEN_MAX};
  for (int k = 0; k < 2; ++k) {
    ASSERT_EQ(ZLVchgobjsen(handle, lp, senses[k]), 0);
    const std::string f = file(5 + k);
    ASSERT_EQ(ZLVdperwrite(handle, lp, f.c_str(), eps), 0) << errors;
    int st = 0;
    ZLVLPptr q = ZLVcreateprob(handle, &st, "back");
    ASSERT_EQ(st, 0);
    ASSERT_EQ(ZLVreadcopyprob(handle, q, f.c_str(), nullptr), 0) << errors;
    ASSERT_EQ(ZLVgetobj(handle, q, moved[k], 0, 3), 0);
    ZLVfreeprob(handle, &q);
  }
  const double obj[] = {1, -2, 3, 4};
  for (int j = 0; j < 4; ++j) {
    EXPECT_NEAR(moved[0][j] - obj[j], -(moved[1][j] - obj[j]), 1e-12) << j;
  }
  // The fixed column x2 draws two numbers: its cost moves.
  EXPECT_NE(moved[0][1], obj[1]);
  const std::string f = file(7);
  ASSERT_EQ(ZLVdperwrite(handle, lp, f.c_str(), 0.0), 0) << errors;
  int st = 0;
  ZLVLPptr q = ZLVcreateprob(handle, &st, "back");
  ASSERT_EQ(ZLVreadcopyprob(handle, q, f.c_str(), nullptr), 0) << errors;
  double got[4] = {};
  ASSERT_EQ(ZLVgetobj(handle, q, got, 0, 3), 0);
  for (int j = 0; j < 4; ++j) {
    EXPECT_EQ(got[j], obj[j]) << j;
  }
  ZLVfreeprob(handle, &q);
}

}  // namespace
