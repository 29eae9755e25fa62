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

// Rounding and flow cuts, probing and the dives' proof cuts find what
// these cuts would.
RootRun solve_root(const std::string &name, int implbd) {
  const miplib3::RootRun r = miplib3::root_run(name,
                                               {{ZLV_PARAM_IMPLBD, implbd},
                                                {ZLV_PARAM_MIRCUTS, -1},
                                                {ZLV_PARAM_FLOWCOVERS, -1},
                                                {ZLV_PARAM_PROBE, -1},
                                                {ZLV_PARAM_HEURFREQ, -1}},
                                               {8});
  return {r.bound, r.cuts[0], r.log};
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
