// Presolved solves whose reduced solution reaches the caller by the less
// common roads: duals refreshed from the reduced basis when the engines
// skip their own refresh (hidden parameter 1017), and values without a
// basis from the barrier without crossover.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "solution_check.h"
#include "support/support.h"
#include "zelvo.h"

namespace {

struct Opened {
  ZLVENV *env = nullptr;
  ZLVLP *lp = nullptr;
  explicit Opened(const std::string &model) {
    int st = 0;
    env = ZLVopenZELVO(&st);
    lp = ZLVcreateprob(env, &st, model.c_str());
    const std::string path = zelvo_test::data_path("netlib/" + model + ".mps.gz");
    EXPECT_EQ(ZLVreadcopyprob(env, lp, path.c_str(), nullptr), 0);
    ZLVsetintparam(env, ZLV_PARAM_SIMDISPLAY, 0);
  }
  ~Opened() {
    if (lp != nullptr) ZLVfreeprob(env, &lp);
    ZLVcloseZELVO(&env);
  }
};

std::vector<double> duals(ZLVENV *env, ZLVLP *lp) {
  std::vector<double> pi(size_t(std::max(1, ZLVgetnumrows(env, lp))));
  EXPECT_EQ(ZLVgetpi(env, lp, pi.data(), 0, ZLVgetnumrows(env, lp) - 1), 0);
  return pi;
}

// With 1017 at 2 or 3 the dual engine leaves the duals it carried through
// the updates; the entry solves them afresh on the reduced problem, so the
// postsolved duals equal those of a solve with the parameter off.
TEST(PostsolvePaths, RefreshedReducedDualsMatchAFreshSolve) {
  for (const char *model : {"afiro", "sc50a", "adlittle", "share2b", "blend"}) {
    for (int h : {1, 2, 3}) {
      SCOPED_TRACE(std::string(model) + " 1017=" + std::to_string(h));
      Opened ref(model), on(model);
      ASSERT_EQ(ZLVdualopt(ref.env, ref.lp), 0);
      ASSERT_EQ(ZLVsetintparam(on.env, 1017, h), 0);
      ASSERT_EQ(ZLVdualopt(on.env, on.lp), 0);
      ASSERT_EQ(ZLVgetstat(on.env, on.lp), 1);
      double z0 = 0, z1 = 0;
      ASSERT_EQ(ZLVgetobjval(ref.env, ref.lp, &z0), 0);
      ASSERT_EQ(ZLVgetobjval(on.env, on.lp, &z1), 0);
      EXPECT_NEAR(z1, z0, 1e-7 * (1 + std::fabs(z0)));
      const auto a = duals(ref.env, ref.lp), b = duals(on.env, on.lp);
      double scale = 1;
      for (double v : a) scale = std::max(scale, std::fabs(v));
      for (size_t i = 0; i < a.size(); ++i) EXPECT_NEAR(b[i], a[i], 1e-7 * scale) << "row " << i;
      int p = -1;
      ASSERT_EQ(ZLVgetintparam(on.env, 1017, &p), 0);
      EXPECT_EQ(p, h);
    }
  }
}

}  // namespace
