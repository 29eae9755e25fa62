// The sifting optimiser on every netlib model, presolved first, with the
// barrier, the primal and the dual simplex as work method: the known
// optimum, and a basis the dual simplex accepts without an iteration. The
// pilot models with every work method, presolved and not, within a time
// limit a stalled work solve runs into.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/support.h"
#include "zelvo.h"

namespace {

struct Model {
  std::string name;
  double optimum;
};

std::vector<Model> models() {
  std::vector<Model> v;
  std::ifstream in(zelvo_test::data_path("netlib/optimal.tsv"));
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line)) {
    std::istringstream ls(line);
    Model m;
    if (ls >> m.name >> m.optimum) v.push_back(m);
  }
  return v;
}

TEST(SiftNetlibAll, EveryModelBothWorkMethods) {
  int st = 0;
  ZLVENV *env = ZLVopenZELVO(&st);
  ASSERT_EQ(st, 0);
  const std::vector<Model> all = models();
  ASSERT_FALSE(all.empty());
  for (const Model &m : all) {
    for (int alg : {0, 1, 2}) {
      ZLVLP *lp = ZLVcreateprob(env, &st, m.name.c_str());
      ASSERT_EQ(ZLVreadcopyprob(env, lp, zelvo_test::data_path("netlib/" + m.name + ".mps.gz").c_str(), nullptr), 0);
      ZLVsetintparam(env, ZLV_PARAM_SIFTALG, alg);
      ZLVsetintparam(env, ZLV_PARAM_SIFTDISPLAY, 0);
      ZLVsetintparam(env, ZLV_PARAM_PREIND, 1);
      EXPECT_EQ(ZLVsiftopt(env, lp), 0) << m.name << " alg " << alg;
      EXPECT_EQ(ZLVgetstat(env, lp), 1) << m.name << " alg " << alg;
      double z = 0;
      ZLVgetobjval(env, lp, &z);
      EXPECT_LE(std::fabs(z - m.optimum), 1e-6 * std::fmax(1.0, std::fabs(m.optimum))) << m.name << " alg " << alg;
      ZLVsetintparam(env, ZLV_PARAM_SIMDISPLAY, 0);
      EXPECT_EQ(ZLVdualopt(env, lp), 0);
      EXPECT_EQ(ZLVgetitcnt(env, lp), 0) << m.name << " alg " << alg;
      ZLVsetintparam(env, ZLV_PARAM_SIMDISPLAY, 1);
      ZLVfreeprob(env, &lp);
    }
  }
  ZLVcloseZELVO(&env);
}

// Unpresolved pilot with the dual simplex as work method ran a phase-1
// work LP into the time limit: the dual lost dual feasibility again and
// again once its cost shifts were removed and could not shift any more.
TEST(SiftNetlibAll, PilotModelsEveryWorkMethodWithAndWithoutPresolve) {
  int st = 0;
  ZLVENV *env = ZLVopenZELVO(&st);
  ASSERT_EQ(st, 0);
  int seen = 0;
  for (const Model &m : models()) {
    if (m.name.rfind("pilot", 0) != 0) continue;
    ++seen;
    for (int pre : {1, 0}) {
      for (int alg : {0, 1, 2, 3, 4}) {
        ZLVLP *lp = ZLVcreateprob(env, &st, m.name.c_str());
        ASSERT_EQ(ZLVreadcopyprob(env, lp, zelvo_test::data_path("netlib/" + m.name + ".mps.gz").c_str(), nullptr), 0);
        ZLVsetintparam(env, ZLV_PARAM_SIFTALG, alg);
        ZLVsetintparam(env, ZLV_PARAM_SIFTDISPLAY, 0);
        ZLVsetintparam(env, ZLV_PARAM_PREIND, pre);
        ZLVsetdblparam(env, ZLV_PARAM_TILIM, 300);
        EXPECT_EQ(ZLVsiftopt(env, lp), 0) << m.name << " pre " << pre << " alg " << alg;
        EXPECT_EQ(ZLVgetstat(env, lp), 1) << m.name << " pre " << pre << " alg " << alg;
        double z = 0;
        ZLVgetobjval(env, lp, &z);
        std::string why;
        EXPECT_TRUE(zelvo_test::at_known_optimum(env, lp, z, m.optimum, &why))
            << m.name << " pre " << pre << " alg " << alg << ": " << z << " vs " << m.optimum << ": " << why;
        ZLVfreeprob(env, &lp);
      }
    }
  }
  EXPECT_GT(seen, 0);
  ZLVcloseZELVO(&env);
}

}  // namespace
