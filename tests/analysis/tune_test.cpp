// The tuning tool through its two entries on small LPs and MILPs, the
// statuses it reports on limits and callbacks, the parameters it leaves,
// its refusals, and the comparison rules over hand-made result tables.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/support.h"
#include "zelvo.h"
#include "zelvo/analysis/tune.h"

namespace {

struct Collected {
  std::string text;
  static void add(void *h, const char *t) { static_cast<Collected *>(h)->text += t; }
};

int count_of(const std::string &text, const std::string &what) {
  int n = 0;
  for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

struct Env {
  ZLVENVptr env = nullptr;
  ZLVLPptr lp = nullptr;
  ZLVCHANNELptr results = nullptr, warning = nullptr, error = nullptr, log = nullptr;
  Collected out, warn, err;
  Env() {
    int st = 0;
    env = ZLVopenZELVO(&st);
    ZLVsetintparam(env, ZLV_PARAM_SCRIND, 0);
    lp = ZLVcreateprob(env, &st, "tune");
    ZLVgetchannels(env, &results, &warning, &error, &log);
    ZLVaddfuncdest(env, results, &out, Collected::add);
    ZLVaddfuncdest(env, warning, &warn, Collected::add);
    ZLVaddfuncdest(env, error, &err, Collected::add);
  }
  ~Env() {
    ZLVdelfuncdest(env, results, &out, Collected::add);
    ZLVdelfuncdest(env, warning, &warn, Collected::add);
    ZLVdelfuncdest(env, error, &err, Collected::add);
    ZLVfreeprob(env, &lp);
    ZLVcloseZELVO(&env);
  }
  void read(const std::string &rel) {
    ASSERT_EQ(ZLVreadcopyprob(env, lp, zelvo_test::data_path(rel).c_str(), nullptr), 0);
  }
  int ip(int id) {
    int v = -99;
    EXPECT_EQ(ZLVgetintparam(env, id, &v), 0);
    return v;
  }
};

std::string path(const std::string &rel) { return zelvo_test::data_path(rel); }

TEST(Tune, LpByTheProblemEntry) {
  Env e;
  e.read("netlib/afiro.mps.gz");
  // A changed parameter that is not fixed ends at its default; the fixed
  // one keeps its value.
  ASSERT_EQ(ZLVsetintparam(e.env, ZLV_PARAM_SIMDISPLAY, 2), 0);
  const int inum[1] = {ZLV_PARAM_DPRIIND}, ival[1] = {1};
  int tunestat = -1;
  ASSERT_EQ(ZLVtuneparam(e.env, e.lp, 1, inum, ival, 0, nullptr, nullptr, 0, nullptr, nullptr, &tunestat), 0)
      << e.err.text;
  EXPECT_EQ(tunestat, 0);
  EXPECT_EQ(e.ip(ZLV_PARAM_SIMDISPLAY), 1);
  EXPECT_EQ(e.ip(ZLV_PARAM_DPRIIND), 1);
  const std::string &t = e.out.text;
  EXPECT_NE(t.find("Tuning on problem"), std::string::npos) << t;
  for (const char *name : {"'dual'", "'primal'", "'barrier'", "'network'"})
    EXPECT_NE(t.find(std::string("Test ") + name), std::string::npos) << name;
  EXPECT_NE(t.find("Default test: Deterministic time"), std::string::npos) << t;
  EXPECT_NE(t.find("Best test: '"), std::string::npos) << t;
  // The model itself is left as it was.
  EXPECT_EQ(ZLVgetnumrows(e.env, e.lp), 27);
  EXPECT_EQ(ZLVgetnumcols(e.env, e.lp), 32);
}

}  // namespace
