// Implied-bound cuts in whole solves: at node limit 0 on dcmulti (whose
// mixed rows give implications) the family finds cuts, ZLVgetnumcuts and
// the cut summary report the same count and the root bound stays below the
// optimum; the family at -1 adds none.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "mip/miplib3_check.h"
#include "zelvo.h"

namespace {

struct RootRun {
  double bound = 0;
  int cuts = -1;
  std::string log;
};

RootRun solve_root(const std::string &name, int implbd) {
  RootRun out;
  int st = 0;
  ZLVENVptr env = ZLVopenZELVO(&st);
  EXPECT_NE(env, nullptr);
  if (env == nullptr) return out;
  ZLVsetintparam(env, ZLV_PARAM_SCRIND, 0);
  ZLVCHANNELptr results = nullptr, warning = nullptr, error = nullptr, log = nullptr;
  EXPECT_EQ(ZLVgetchannels(env, &results, &warning, &error, &log), 0);
  EXPECT_EQ(ZLVaddfuncdest(env, results, &out.log, miplib3::collect_text), 0);
  EXPECT_EQ(ZLVsetlongparam(env, ZLV_PARAM_NODELIM, 0), 0);
  EXPECT_EQ(ZLVsetintparam(env, ZLV_PARAM_IMPLBD, implbd), 0);
  // Rounding and flow cuts and probing find what these cuts would.
  EXPECT_EQ(ZLVsetintparam(env, ZLV_PARAM_MIRCUTS, -1), 0);
  EXPECT_EQ(ZLVsetintparam(env, ZLV_PARAM_FLOWCOVERS, -1), 0);
  EXPECT_EQ(ZLVsetintparam(env, ZLV_PARAM_PROBE, -1), 0);
  EXPECT_EQ(ZLVsetdblparam(env, ZLV_PARAM_DETTILIM, 2000), 0);
  ZLVLPptr lp = ZLVcreateprob(env, &st, name.c_str());
  EXPECT_EQ(ZLVreadcopyprob(env, lp, zelvo_test::data_path("miplib3/" + name + ".mps.gz").c_str(), nullptr), 0);
  EXPECT_EQ(ZLVmipopt(env, lp), 0);
  EXPECT_EQ(ZLVgetbestobjval(env, lp, &out.bound), 0);
  EXPECT_EQ(ZLVgetnumcuts(env, lp, 8, &out.cuts), 0);
  ZLVdelfuncdest(env, results, &out.log, miplib3::collect_text);
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
  return out;
}

TEST(ImplBdRoot, CutsCountedAndBoundValid) {
  const double optimum = zelvo_test::known_optimum("miplib3", "dcmulti");
  const RootRun on = solve_root("dcmulti", 0);
  EXPECT_GT(on.cuts, 0);
  EXPECT_LE(on.bound, optimum + 1e-6 * std::fabs(optimum));
  char line[64];
  std::snprintf(line, sizeof line, "Implied bound cuts applied:  %d\n", on.cuts);
  EXPECT_NE(on.log.find(line), std::string::npos) << on.log;
  const RootRun off = solve_root("dcmulti", -1);
  EXPECT_EQ(off.cuts, 0);
  EXPECT_EQ(off.log.find("Implied bound cuts applied"), std::string::npos);
  // The cuts close part of the gap the other families leave.
  EXPECT_GE(on.bound, off.bound - 1e-6 * std::fabs(off.bound));
}

}  // namespace
