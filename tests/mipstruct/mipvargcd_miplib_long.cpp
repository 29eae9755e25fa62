// The lattice passes on the MIPLIB 3 models: both passes run on an
// unreduced presolve state of each model; the lattices and bounds they find
// are then imposed on the model (x = o + s y with a new integer column y)
// and the restricted model must keep the known optimum.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/support.h"
#include "zelvo.h"
#include "zelvo/env/env.h"
#include "zelvo/mipstruct/mipvargcd.h"
#include "zelvo/model/load.h"
#include "zelvo/presolve/preutil.h"

namespace {

// Parameterised by model name and holds no state; the test body opens and closes its own
// environment.
class LatticeMiplib : public ::testing::TestWithParam<std::string> {};

TEST_P(LatticeMiplib, RestrictedModelKeepsTheOptimum) {
  const std::string name = GetParam();
  const double optimum = zelvo_test::known_optimum("miplib3", name);
  ASSERT_FALSE(std::isnan(optimum));
  int st = 0;
  ZLVENV *env = env_openzelvo(&st);
  ASSERT_NE(env, nullptr);
  // The presolve helpers and lattice passes take the inner environment when there is one, while
  // the ZLV calls keep using the outer handle.
  ZLVENV *in = env->inner != nullptr ? env->inner : env;
  ZLVsetintparam(env, ZLV_PARAM_SCRIND, 0);
  ZLVLP *lp = ZLVcreateprob(env, &st, name.c_str());
  ASSERT_EQ(ZLVreadcopyprob(env, lp, zelvo_test::data_path("miplib3/" + name + ".mps.gz").c_str(), nullptr), 0);
  const int n = ZLVgetnumcols(env, lp);

  ASSERT_EQ(preutil_create_presolve(in, lp, nullptr, 2, 0, 0), 0);
  PresolveState *ps = lp->presolve;
  ASSERT_NE(ps, nullptr);
  ASSERT_EQ(preutil_compact_rows(in, ps), 0);
  ASSERT_EQ(mipvargcd_detect(in, ps, 1), 0);
  ASSERT_EQ(mipvargcd_reduce(in, ps, 1), 0);
  std::vector<char> ctype(static_cast<size_t>(n));
  ASSERT_EQ(ZLVgetctype(env, lp, ctype.data(), 0, n - 1), 0);
  std::vector<int> idx;
  std::vector<char> lu;
  std::vector<double> bd;
  std::vector<int> cols;
  std::vector<double> sc, of, ylb, yub;
  // Bounds are recorded for plain columns too, so any tightening by the passes is tested along
  // with the lattices. Everything needed from the state is copied here because it is freed before
  // the model is changed.
  for (int j = 0; j < n && j < ps->ncols; ++j) {
    idx.insert(idx.end(), {j, j});
    lu.insert(lu.end(), {'L', 'U'});
    bd.insert(bd.end(), {ps->lb[j], ps->ub[j]});
    const double s = mipvargcd_get_scale(ps->var_lattice, j), o = mipvargcd_get_offset(ps->var_lattice, j);
    // Scale 0 means no lattice, and (1, 0) on a non-continuous column adds nothing to its
    // integrality. The same (1, 0) on a continuous column is a new restriction, so it does get a y
    // column.
    const bool plain = s == 0 || (s == 1 && o == 0 && ctype[j] != 'C');
    if (plain) continue;
    cols.push_back(j);
    sc.push_back(s);
    of.push_back(o);
    // Bounds on y follow from y = (x - o) / s, rounded inward. With s = 3, o = 1 and x in [0, 11],
    // y runs from ceil(-1/3) = 0 to floor(10/3) = 3, so x is 1, 4, 7 or 10. The 1e-6 keeps a
    // quotient such as 2.0000001 from being rounded up to 3.
    ylb.push_back(ps->lb[j] > -1e20 ? std::ceil((ps->lb[j] - o) / s - 1e-6) : -1e20);
    yub.push_back(ps->ub[j] < 1e20 ? std::floor((ps->ub[j] - o) / s + 1e-6) : 1e20);
  }
  preutil_free_presolve(in, lp);

  ASSERT_EQ(ZLVchgbds(env, lp, int(idx.size()), idx.data(), lu.data(), bd.data()), 0);
  const int k = int(cols.size());
  if (k > 0) {
    std::vector<double> zero(size_t(k), 0.0);
    std::string yt(size_t(k), 'I');
    ASSERT_EQ(ZLVnewcols(env, lp, k, zero.data(), ylb.data(), yub.data(), yt.c_str(), nullptr), 0);
    std::vector<ZLVNNZ> beg(static_cast<size_t>(k));
    std::vector<int> ind;
    std::vector<double> val;
    for (int t = 0; t < k; ++t) {
      beg[size_t(t)] = ZLVNNZ(ind.size());
      // Row t reads x - s y = o; its y has index n + t because the new columns are appended after
      // the original n.
      ind.insert(ind.end(), {cols[size_t(t)], n + t});
      val.insert(val.end(), {1.0, -sc[size_t(t)]});
    }
    std::string sense(size_t(k), 'E');
    ASSERT_EQ(ZLVaddrows(env, lp, 0, k, ZLVNNZ(ind.size()), of.data(), sense.c_str(), beg.data(), ind.data(),
                         val.data(), nullptr, nullptr),
              0);
  }
  ZLVsetdblparam(env, ZLV_PARAM_DETTILIM, 20000);
  ASSERT_EQ(ZLVmipopt(env, lp), 0);
  const int stat = ZLVgetstat(env, lp);
  const double slack = 1e-5 * std::max(1.0, std::fabs(optimum));
  double bound = NAN, obj = NAN;
  // This check also covers runs that stop early: a lower bound above the known optimum already
  // shows that the optimum was lost.
  if (ZLVgetbestobjval(env, lp, &bound) == 0) {
    EXPECT_LE(bound, optimum + slack) << "the lattices cut the optimum off";
  }
  // The objective is compared only for these two statuses; an optimum of 1000 allows a difference
  // of 0.1 + 0.01.
  if (stat == 101 || stat == 102) {
    ASSERT_EQ(ZLVgetobjval(env, lp, &obj), 0);
    EXPECT_NEAR(obj, optimum, 1e-4 * std::max(1.0, std::fabs(optimum)) + slack);
  } else {
    EXPECT_TRUE(stat == 131 || stat == 132) << stat;
  }
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
}

std::vector<std::string> models() {
  std::vector<std::string> v;
  for (const auto &m : zelvo_test::known_optima("miplib3")) v.push_back(m.first);
  return v;
}

INSTANTIATE_TEST_SUITE_P(Models, LatticeMiplib, ::testing::ValuesIn(models()),
                         [](const ::testing::TestParamInfo<std::string> &i) { return zelvo_test::test_name(i.param); });

}  // namespace
