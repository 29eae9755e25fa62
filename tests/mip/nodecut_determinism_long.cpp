// Deterministic teams that separate cuts at nodes: two runs of the same
// model at the same thread count repeat nodes, ticks, objective, bound and
// cut counts, and end at the optimum or at the tick limit. Node cuts pass
// between workers only at the team's synchronisations, so arrival order
// must not matter.
#include <cstring>

#include "mip/miplib3_check.h"

namespace {

struct CutCase {
  const char *name;
  double dettilim;
  int fraccuts;  // ZLV_PARAM_FRACCUTS, or -3 to leave it at its default
  int threads;
};

void PrintTo(const CutCase &c, std::ostream *os) {
  *os << c.name << " at " << c.threads << " threads, " << c.dettilim << " ticks, Gomory " << c.fraccuts;
}

struct RunResult {
  int rc = -1, stat = 0, nodes = 0;
  double obj = NAN, bound = NAN, ticks = 0;
  std::vector<int> cuts;
};

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

RunResult solve(const CutCase &c) {
  RunResult out;
  int st = 0;
  ZLVENVptr env = ZLVopenZELVO(&st);
  EXPECT_NE(env, nullptr);
  if (env == nullptr) return out;
  ZLVsetintparam(env, ZLV_PARAM_SCRIND, 0);
  EXPECT_EQ(ZLVsetdblparam(env, ZLV_PARAM_DETTILIM, c.dettilim), 0);
  EXPECT_EQ(ZLVsetintparam(env, ZLV_PARAM_THREADS, c.threads), 0);
  EXPECT_EQ(ZLVsetintparam(env, ZLV_PARAM_PARALLELMODE, 1), 0);
  if (c.fraccuts != -3) {
    EXPECT_EQ(ZLVsetintparam(env, ZLV_PARAM_FRACCUTS, c.fraccuts), 0);
  }
  ZLVLPptr lp = ZLVcreateprob(env, &st, c.name);
  const std::string src = zelvo_test::data_path(std::string("miplib3/") + c.name + ".mps.gz");
  EXPECT_EQ(ZLVreadcopyprob(env, lp, src.c_str(), nullptr), 0);
  double t0 = 0, t1 = 0;
  ZLVgetdettime(env, &t0);
  out.rc = ZLVmipopt(env, lp);
  ZLVgetdettime(env, &t1);
  out.ticks = t1 - t0;
  out.stat = ZLVgetstat(env, lp);
  out.nodes = ZLVgetnodecnt(env, lp);
  ZLVgetbestobjval(env, lp, &out.bound);
  ZLVgetobjval(env, lp, &out.obj);
  for (int type = 0; type < 30; ++type) {
    int n = -1;
    if (ZLVgetnumcuts(env, lp, type, &n) != 0) n = -1;
    out.cuts.push_back(n);
  }
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
  return out;
}

class NodeCutDeterminism : public ::testing::TestWithParam<CutCase> {};

TEST_P(NodeCutDeterminism, TwoRunsRepeat) {
  const CutCase c = GetParam();
  const RunResult a = solve(c), b = solve(c);
  ASSERT_EQ(a.rc, 0);
  ASSERT_EQ(b.rc, 0);
  // The optimum, or the tick limit with or without an incumbent.
  EXPECT_TRUE(a.stat == 101 || a.stat == 102 || a.stat == 131 || a.stat == 132) << a.stat;
  const double optimum = zelvo_test::known_optimum("miplib3", c.name);
  if (a.stat == 101 || a.stat == 102) {
    EXPECT_NEAR(a.obj, optimum, 1e-4 * std::max(1.0, std::fabs(optimum)));
  }
  EXPECT_EQ(a.stat, b.stat);
  EXPECT_EQ(a.nodes, b.nodes);
  EXPECT_TRUE(same_bits(a.ticks, b.ticks)) << a.ticks << " vs " << b.ticks;
  EXPECT_TRUE(same_bits(a.obj, b.obj) || (std::isnan(a.obj) && std::isnan(b.obj))) << a.obj << " vs " << b.obj;
  EXPECT_TRUE(same_bits(a.bound, b.bound)) << a.bound << " vs " << b.bound;
  EXPECT_EQ(a.cuts, b.cuts);
}

// Each model at 2 and 4 threads; lseu and p0282 also with aggressive
// Gomory cuts, which separate at many nodes.
const CutCase kCases[] = {
    {"lseu", 6000, -3, 2},    {"lseu", 6000, -3, 4},    {"lseu", 6000, 2, 2},     {"lseu", 6000, 2, 4},
    {"p0282", 6000, -3, 2},   {"p0282", 6000, -3, 4},   {"p0282", 6000, 2, 2},    {"p0282", 6000, 2, 4},
    {"fixnet6", 6000, -3, 2}, {"fixnet6", 6000, -3, 4}, {"vpm2", 800, -3, 2},     {"vpm2", 800, -3, 4},
};

std::string cut_case_name(const ::testing::TestParamInfo<CutCase> &info) {
  const CutCase &c = info.param;
  return zelvo_test::test_name(std::string(c.name) + "_t" + std::to_string(c.threads) + (c.fraccuts == 2 ? "_gomory2" : ""));
}

INSTANTIATE_TEST_SUITE_P(Miplib3, NodeCutDeterminism, ::testing::ValuesIn(kCases), cut_case_name);

}  // namespace
