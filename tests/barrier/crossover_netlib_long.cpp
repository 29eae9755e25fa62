// Barrier and crossover on every netlib model: ZLVhybbaropt with the primal
// and the dual crossover and ZLVlpopt at LP method 4 end optimal at the
// known objective with a simplex basis of m basic entries, the crossover
// starting from a superbasis built from the barrier point.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/support.h"
#include "zelvo.h"

namespace {

struct Text {
  std::string s;
  static void collect(void *h, const char *t) { static_cast<Text *>(h)->s += t; }
};

}  // namespace

TEST(CrossoverNetlibLong, BarrierThenCrossoverEndsWithAnOptimalBasis) {
  std::ifstream in(zelvo_test::data_path("netlib/optimal.tsv"));
  std::string line;
  std::getline(in, line);
  int models = 0;
  while (std::getline(in, line)) {
    std::istringstream ls(line);
    std::string model;
    double z = 0;
    if (!(ls >> model >> z)) continue;
    ++models;
    for (int how : {int('p'), int('d'), 4}) {
      SCOPED_TRACE(model + " " + std::to_string(how));
      int st = 0;
      ZLVENVptr env = ZLVopenZELVO(&st);
      ZLVLPptr lp = ZLVcreateprob(env, &st, model.c_str());
      ASSERT_EQ(ZLVreadcopyprob(env, lp, zelvo_test::data_path("netlib/" + model + ".mps.gz").c_str(), nullptr), 0);
      ZLVCHANNELptr results = nullptr, warning = nullptr, error = nullptr, log = nullptr;
      ASSERT_EQ(ZLVgetchannels(env, &results, &warning, &error, &log), 0);
      Text warned;
      ASSERT_EQ(ZLVaddfuncdest(env, warning, &warned, Text::collect), 0);
      if (how == 4) {
        ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_LPMETHOD, 4), 0);
        EXPECT_EQ(ZLVlpopt(env, lp), 0);
      } else {
        EXPECT_EQ(ZLVhybbaropt(env, lp, how), 0);
      }
      ZLVdelfuncdest(env, warning, &warned, Text::collect);
      // The crossover starts from the barrier point: neither builder may
      // print the warning that says it dropped that point.
      EXPECT_EQ(warned.s.find("superbasis not built"), std::string::npos) << warned.s;
      EXPECT_EQ(ZLVgetstat(env, lp), 1);
      double obj = 0;
      ZLVgetobjval(env, lp, &obj);
      EXPECT_LE(std::fabs(obj - z), 1e-6 * std::fmax(1.0, std::fabs(z)));
      const int n = ZLVgetnumcols(env, lp), m = ZLVgetnumrows(env, lp);
      std::vector<int> cstat(static_cast<size_t>(n)), rstat(static_cast<size_t>(m));
      EXPECT_EQ(ZLVgetbase(env, lp, cstat.data(), rstat.data()), 0);
      int basic = 0;
      for (int v : cstat) basic += v == 1;
      for (int v : rstat) basic += v == 1;
      EXPECT_EQ(basic, m);
      EXPECT_GT(ZLVgetbaritcnt(env, lp), 0);
      std::printf("%-10s %c iterations %8lld  objective %.10g\n", model.c_str(), how == 4 ? 'a' : char(how),
                  static_cast<long long>(ZLVgetitcnt(env, lp)), obj);
      ZLVfreeprob(env, &lp);
      ZLVcloseZELVO(&env);
    }
  }
  EXPECT_GT(models, 0);
}
