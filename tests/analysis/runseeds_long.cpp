// Repeated seed runs on a miplib3 model: three runs, each reaching the
// known optimum, and the report's fixed lines.
#include <gtest/gtest.h>

#include <string>

#include "support/support.h"
#include "zelvo.h"

namespace {

// Gathers what the library writes to its results channel during the seed runs into one string,
// then searches it for exact report fragments. The handle and callback registered before the runs
// are the pair passed again to unregister them, while the buffer is still alive.
struct Collected {
  std::string text;
  // Appending lets a searched fragment span several callback calls.
  static void add(void *h, const char *t) { static_cast<Collected *>(h)->text += t; }
};

TEST(RunseedsLong, ThreeRunsOnP0033) {
  int st = 0;
  ZLVENVptr env = ZLVopenZELVO(&st);
  ASSERT_NE(env, nullptr);
  ZLVsetintparam(env, ZLV_PARAM_SCRIND, 0);
  ZLVLPptr lp = ZLVcreateprob(env, &st, "p0033");
  ASSERT_EQ(ZLVreadcopyprob(env, lp, zelvo_test::data_path("miplib3/p0033.mps.gz").c_str(), nullptr), 0);
  ZLVCHANNELptr results = nullptr, warning = nullptr, error = nullptr, log = nullptr;
  ASSERT_EQ(ZLVgetchannels(env, &results, &warning, &error, &log), 0);
  Collected out;
  ASSERT_EQ(ZLVaddfuncdest(env, results, &out, Collected::add), 0);
  ASSERT_EQ(ZLVErunseeds(env, lp, 3), 0);
  ZLVdelfuncdest(env, results, &out, Collected::add);
  const std::string &t = out.text;
  for (const char *line : {"\n====== runseeds statistics of 3 runs\n\n\n", "\nExit codes:\n      0 : No error\n",
                           "   101 : integer optimal solution (3 times)\n", "     average:         3089    0.00",
                           "     std dev:            0    0.00"})
    EXPECT_NE(t.find(line), std::string::npos) << line << "\n---\n" << t;
  // Run number, exit code, status and objective; matching stops before the iteration, node and
  // time columns, which can vary by seed. Three objectives of 3089 give the average 3089 and
  // deviation 0 matched above.
  for (const char *run : {"  1    0  101         3089", "  2    0  101         3089", "  3    0  101         3089"})
    EXPECT_NE(t.find(run), std::string::npos) << run << "\n---\n" << t;
  // The runs must leave lp itself without a solution status.
  EXPECT_EQ(ZLVgetstat(env, lp), 0);
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
}

}  // namespace
