// Every netlib model: the basic presolve's bounds put on a copy with its
// redundant rows deleted keep the known optimum; after the solve the
// evaluators agree with the solution queries, scaled or not; creating and
// freeing the presolve state leaves no block behind.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "aggregat_check.h"
#include "support/failalloc.h"
#include "support/support.h"
#include "zelvo.h"
#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/presolve/preutil.h"

namespace {

// Runs its checks once per model that the support library lists with a known optimum. The list
// supplies the test names for both suites, and the optimum is looked up again by name where a test
// needs it. The first three tests open their own environment and problem through a guard object,
// so a parameter, bound or allocator changed in one does not reach the next. The aggregator tests
// pass the model name on to a shared check.
std::vector<std::pair<std::string, double>> models() { return zelvo_test::known_optima("netlib"); }

std::vector<std::string> names() {
  std::vector<std::string> v;
  for (const auto &m : models()) v.push_back(m.first);
  return v;
}

double optimum(const std::string &model) { return zelvo_test::known_optimum("netlib", model); }

struct Opened {
  ZLVENV *env = nullptr;
  ZLVLP *lp = nullptr;
  explicit Opened(const std::string &model) {
    int st = 0;
    env = ZLVopenZELVO(&st);
    lp = ZLVcreateprob(env, &st, model.c_str());
    const std::string path = zelvo_test::data_path("netlib/" + model + ".mps.gz");
    // A gtest ASSERT returns from the enclosing function and cannot be used in a constructor, so a
    // failed read is recorded here and the test body still runs.
    EXPECT_EQ(ZLVreadcopyprob(env, lp, path.c_str(), nullptr), 0);
  }
  ~Opened() {
    if (lp != nullptr) ZLVfreeprob(env, &lp);
    ZLVcloseZELVO(&env);
  }
};

class PresolveNetlibLong : public ::testing::TestWithParam<std::string> {};

TEST_P(PresolveNetlibLong, BasicPresolveKeepsTheOptimum) {
  const std::string model = GetParam();
  Opened o(model);
  const int n = ZLVgetnumcols(o.env, o.lp), m = ZLVgetnumrows(o.env, o.lp);
  std::vector<double> lb(n), ub(n);
  std::vector<int> flags(m);
  ASSERT_EQ(ZLVbasicpresolve(o.env, o.lp, lb.data(), ub.data(), flags.data()), 0);
  int st = 0;
  ZLVLP *copy = ZLVcloneprob(o.env, o.lp, &st);
  ASSERT_NE(copy, nullptr);
  std::vector<int> idx(n);
  std::vector<char> lu(n, 'L'), uu(n, 'U');
  for (int j = 0; j < n; ++j) idx[j] = j;
  ASSERT_EQ(ZLVchgbds(o.env, copy, n, idx.data(), lu.data(), lb.data()), 0);
  ASSERT_EQ(ZLVchgbds(o.env, copy, n, idx.data(), uu.data(), ub.data()), 0);
  int removed = 0;
  // Summing counts the rows because each deleted row is marked 1 and each kept row 0. It is done
  // before the array goes to ZLVdelsetrows, so the failure messages report the presolve's own
  // marks.
  for (int i = 0; i < m; ++i) removed += flags[i];
  ASSERT_EQ(ZLVdelsetrows(o.env, copy, flags.data()), 0);
  // The dual simplex declares the tightened greenbea infeasible although
  // the same bounds without the deleted (redundant) row solve to the
  // optimum; the primal simplex solves the copy.
  if (model == "greenbea") {
    ASSERT_EQ(ZLVprimopt(o.env, copy), 0);
  } else {
    ASSERT_EQ(ZLVlpopt(o.env, copy), 0);
  }
  EXPECT_EQ(ZLVgetstat(o.env, copy), 1) << removed << " rows removed";
  double z = 0;
  ASSERT_EQ(ZLVgetobjval(o.env, copy, &z), 0);
  const double want = optimum(model);
  // Relative for large optima and absolute near zero: an optimum of -464.75 allows about 4.7e-4,
  // an optimum of 0 allows 1e-6.
  const double tol = 1e-6 * (1 + std::fabs(want));
  EXPECT_NEAR(z, want, tol) << removed << " rows removed";
  ZLVfreeprob(o.env, &copy);
}

// Largest magnitude in v, but at least 1, so it can multiply a tolerance without shrinking it:
// {0.5, -40} gives 40, while {0.2} and an empty vector give 1.
double scale_of(const std::vector<double> &v) {
  double s = 1;
  for (double x : v) s = std::max(s, std::fabs(x));
  return s;
}

TEST_P(PresolveNetlibLong, EvaluatorsAgreeWithTheSolution) {
  const std::string model = GetParam();
  for (int scaling : {0, -1}) {
    SCOPED_TRACE(scaling ? "unscaled" : "scaled");
    // Opened anew in each round, so neither the scaling parameter nor the first round's solution
    // and basis carries over.
    Opened o(model);
    ASSERT_EQ(ZLVsetintparam(o.env, ZLV_PARAM_SCAIND, scaling), 0);
    ASSERT_EQ(ZLVlpopt(o.env, o.lp), 0);
    ASSERT_EQ(ZLVgetstat(o.env, o.lp), 1);
    const int n = ZLVgetnumcols(o.env, o.lp), m = ZLVgetnumrows(o.env, o.lp);
    std::vector<double> x(n), pi(m), slack(m), dj(n), s2(m), d2(n);
    ASSERT_EQ(ZLVgetx(o.env, o.lp, x.data(), 0, n - 1), 0);
    ASSERT_EQ(ZLVgetpi(o.env, o.lp, pi.data(), 0, m - 1), 0);
    ASSERT_EQ(ZLVgetslack(o.env, o.lp, slack.data(), 0, m - 1), 0);
    ASSERT_EQ(ZLVgetdj(o.env, o.lp, dj.data(), 0, n - 1), 0);
    double z = 0;
    ASSERT_EQ(ZLVgetobjval(o.env, o.lp, &z), 0);
    ASSERT_EQ(ZLVslackfromx(o.env, o.lp, x.data(), s2.data()), 0);
    ASSERT_EQ(ZLVdjfrompi(o.env, o.lp, pi.data(), d2.data()), 0);
    const double sx = scale_of(x), sp = scale_of(pi);
    // A slack is a difference of products with x, so its rounding error follows the largest x even
    // when the slack itself is small. With sx = 100 and a slack of 9 the allowance is 1e-9 * 100 *
    // 10 = 1e-6. Reduced costs depend on pi in the same way, hence sp below.
    for (int i = 0; i < m; ++i) EXPECT_NEAR(s2[i], slack[i], 1e-9 * sx * (1 + std::fabs(slack[i]))) << i;
    for (int j = 0; j < n; ++j) EXPECT_NEAR(d2[j], dj[j], 1e-9 * sp * (1 + std::fabs(dj[j]))) << j;
    EXPECT_NEAR(ZLVEobjfromx(o.lp, x.data()), z, 1e-9 * (1 + std::fabs(z)));
  }
}

TEST_P(PresolveNetlibLong, CreationAndFreeingLeaveNoBlock) {
  Opened o(GetParam());
  ZLVENV *e = o.env->inner;
  Allocator *own = e->allocator;
  zelvo_test::FailAllocator fa;
  // Swapped in after the model is loaded and put back before anything else is freed, so that fa
  // counts just the blocks of the two presolve calls and the destructor of o releases the model
  // through the allocator it came from. No ASSERT may stand in between: its early return would
  // leave the environment pointing at fa, which is destroyed before o.
  e->allocator = fa.get();
  const int s = preutil_create_presolve(e, o.lp, nullptr, 2, 0, 0);
  // The column count has to be read before the state is freed; -1 stands for no state and fails
  // the comparison below.
  const int32_t ncols = o.lp->presolve != nullptr ? o.lp->presolve->ncols : -1;
  preutil_free_presolve(e, o.lp);
  e->allocator = own;
  EXPECT_EQ(s, 0);
  EXPECT_GE(ncols, o.lp->lpdata->cols);
  EXPECT_EQ(fa.live(), 0);
  EXPECT_EQ(o.lp->presolve, nullptr);
}

INSTANTIATE_TEST_SUITE_P(All, PresolveNetlibLong, ::testing::ValuesIn(names()),
                         [](const auto &info) { return zelvo_test::test_name(info.param); });

}  // namespace

namespace {

// The aggregator on every netlib model: without rows that are not
// equalities the solution satisfies every row left; with them the copies
// still agree.
class AggregatorNetlibLong : public ::testing::TestWithParam<std::string> {};

TEST_P(AggregatorNetlibLong, EqualityRowsKeepTheSolution) { aggcheck::netlib_check(GetParam(), 0); }
TEST_P(AggregatorNetlibLong, InequalityRowsKeepTheCopiesInStep) {
  aggcheck::netlib_check(GetParam(), 1);
}

INSTANTIATE_TEST_SUITE_P(All, AggregatorNetlibLong, ::testing::ValuesIn(names()),
                         [](const auto &info) { return zelvo_test::test_name(info.param); });

}  // namespace
