// The environment's MIP event hook: the search announces every new
// incumbent (101) and every finished root cut round (102), the hook sees
// the search's state, and a removed hook is called no more.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "support/support.h"
#include "zelvo.h"
#include "zelvo/env/callback.h"
#include "zelvo/env/env.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipsoln.h"

namespace {

struct Announced {
  const void *store;
  double value;
  int64_t installs;  // the store's update count at the announcement
};

struct Events {
  std::vector<Announced> incumbents;  // at each 101
  int rounds = 0;
  int without_incumbent = 0;  // 101 from no store, or one holding no solution
};

int record(ZLVENV *, MipSearchState *, const void *store, int32_t code, void *handle) {
  auto *e = static_cast<Events *>(handle);
  const auto *s = static_cast<const MipIncumbentStore *>(store);
  if (code == 101) {
    if (s == nullptr || mipincum_has_solution(s) == 0)
      ++e->without_incumbent;
    else
      e->incumbents.push_back({store, mipincum_get_sol_objective(s), mipincum_get_update_count(s)});
  } else if (code == 102) {
    ++e->rounds;
  }
  return 0;
}

TEST(MipEventHook, AnnouncesIncumbentsAndRootRoundsUntilRemoved) {
  int s = 0;
  ZLVENVptr env = ZLVopenZELVO(&s);
  ASSERT_NE(env, nullptr);
  ZLVLPptr lp = ZLVcreateprob(env, &s, "p0033");
  ZLVsetintparam(env, ZLV_PARAM_SCRIND, 0);
  ZLVsetintparam(env, ZLV_PARAM_THREADS, 1);
  ASSERT_EQ(ZLVreadcopyprob(env, lp, zelvo_test::data_path("miplib3/p0033.mps.gz").c_str(), nullptr), 0);
  Events e;
  callback_set_mip_event_hook(env, record, &e);
  ASSERT_EQ(ZLVmipopt(env, lp), 0);
  EXPECT_EQ(ZLVgetstat(env, lp), 101);
  double z = 0;
  ASSERT_EQ(ZLVgetobjval(env, lp, &z), 0);
  EXPECT_NEAR(z, 3089, 1e-6);
  EXPECT_EQ(e.without_incumbent, 0);
  ASSERT_FALSE(e.incumbents.empty());
  // Every store announces strictly better incumbents; the last announced
  // is the optimum. A store freed during the solve may leave its address
  // to a later one, whose count of installations starts again: only
  // announcements of one store with a growing count are compared.
  for (size_t k = 0; k < e.incumbents.size(); ++k)
    for (size_t i = 0; i < k; ++i)
      if (e.incumbents[i].store == e.incumbents[k].store && e.incumbents[i].installs < e.incumbents[k].installs) {
        EXPECT_LT(e.incumbents[k].value, e.incumbents[i].value);
      }
  EXPECT_NEAR(e.incumbents.back().value, 3089, 1e-6);
  EXPECT_GE(e.rounds, 1);

  const Events first = e;
  callback_set_mip_event_hook(env, nullptr, &e);
  ASSERT_EQ(ZLVmipopt(env, lp), 0);
  EXPECT_EQ(e.incumbents.size(), first.incumbents.size());
  EXPECT_EQ(e.rounds, first.rounds);
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
}

}  // namespace
