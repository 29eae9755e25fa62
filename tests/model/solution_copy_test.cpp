// Copying a solution record onto another problem: the values a query reads
// from the copy are those it reads from the original, for the barrier's
// result (values held in the record's own block) and the simplex's.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/support.h"
#include "zelvo.h"
#include "zelvo/env/env.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"

namespace {

struct Values {
  std::vector<double> x, pi, dj, slack;
  int stx = 0, stpi = 0, stdj = 0, stslack = 0;
};

Values read_values(ZLVENV *env, ZLVLP *lp) {
  Values v;
  const int n = ZLVgetnumcols(env, lp), m = ZLVgetnumrows(env, lp);
  v.x.assign(size_t(n), -7.0);
  v.dj.assign(size_t(n), -7.0);
  v.pi.assign(size_t(m), -7.0);
  v.slack.assign(size_t(m), -7.0);
  v.stx = ZLVgetx(env, lp, v.x.data(), 0, n - 1);
  v.stdj = ZLVgetdj(env, lp, v.dj.data(), 0, n - 1);
  v.stpi = ZLVgetpi(env, lp, v.pi.data(), 0, m - 1);
  v.stslack = ZLVgetslack(env, lp, v.slack.data(), 0, m - 1);
  return v;
}

struct CopyCase {
  const char *name;
  const char *model;
  int method;    // 4 barrier without crossover, 1 primal, 2 dual
  int presolve;  // ZLVPARAM_Preprocessing_Presolve
};

class SolutionCopy : public ::testing::TestWithParam<CopyCase> {};

TEST_P(SolutionCopy, CopyAnswersAsTheOriginal) {
  const CopyCase &c = GetParam();
  int st = 0;
  ZLVENV *env = ZLVopenZELVO(&st);
  ASSERT_NE(env, nullptr);
  ZLVsetintparam(env, ZLVPARAM_Barrier_Display, 0);
  ZLVsetintparam(env, ZLVPARAM_Simplex_Display, 0);
  ZLVsetintparam(env, ZLVPARAM_Preprocessing_Presolve, c.presolve);
  ZLVsetintparam(env, ZLV_PARAM_BARCROSSALG, -1);
  ZLVLP *lp = ZLVcreateprob(env, &st, c.model);
  ASSERT_EQ(st, 0);
  const std::string path = zelvo_test::data_path(std::string("netlib/") + c.model + ".mps.gz");
  ASSERT_EQ(ZLVreadcopyprob(env, lp, path.c_str(), nullptr), 0);
  st = c.method == 4 ? ZLVbaropt(env, lp) : c.method == 1 ? ZLVprimopt(env, lp) : ZLVdualopt(env, lp);
  ASSERT_EQ(st, 0);
  ASSERT_EQ(ZLVgetstat(env, lp), 1);
  ASSERT_NE(lp->solution, nullptr);
  if (c.method == 4) {
    ASSERT_TRUE(ouris_has_barrier_solution(lp));
  }
  const Values orig = read_values(env, lp);
  ASSERT_EQ(orig.stx, 0);
  ASSERT_EQ(orig.stpi, 0);

  ZLVLP *copy = ZLVcloneprob(env, lp, &st);
  ASSERT_EQ(st, 0);
  // The record holds values in the problem's internal form: the copy takes
  // the scaling with it, as the concurrent optimiser's hand-over does.
  ASSERT_EQ(load_copy_scaling(env, copy, lp), 0);
  ASSERT_EQ(load_copy_solution(env, copy, lp), 0);
  copy->solstat = lp->solstat;
  EXPECT_EQ(copy->solution->method, lp->solution->method);
  EXPECT_EQ(copy->solution->available, 1);
  const Values got = read_values(env, copy);
  EXPECT_EQ(got.stx, orig.stx);
  EXPECT_EQ(got.stpi, orig.stpi);
  EXPECT_EQ(got.stdj, orig.stdj);
  EXPECT_EQ(got.stslack, orig.stslack);
  EXPECT_EQ(got.x, orig.x);
  EXPECT_EQ(got.pi, orig.pi);
  EXPECT_EQ(got.dj, orig.dj);
  EXPECT_EQ(got.slack, orig.slack);
  double a = 0, b = 1;
  EXPECT_EQ(ZLVgetobjval(env, lp, &a), 0);
  EXPECT_EQ(ZLVgetobjval(env, copy, &b), 0);
  EXPECT_EQ(a, b);

  // The copy owns its values: freeing the original leaves them readable.
  ZLVfreeprob(env, &lp);
  const Values again = read_values(env, copy);
  EXPECT_EQ(again.x, orig.x);
  EXPECT_EQ(again.slack, orig.slack);
  ZLVfreeprob(env, &copy);
  ZLVcloseZELVO(&env);
}

INSTANTIATE_TEST_SUITE_P(
    Methods, SolutionCopy,
    ::testing::Values(CopyCase{"BarrierUnpresolved", "afiro", 4, 0},
                      CopyCase{"BarrierPresolved", "afiro", 4, 1},
                      CopyCase{"BarrierRanged", "boeing2", 4, 0},
                      CopyCase{"Primal", "afiro", 1, 0}, CopyCase{"Dual", "sc50a", 2, 1}),
    [](const ::testing::TestParamInfo<CopyCase> &i) { return std::string(i.param.name); });

}  // namespace
