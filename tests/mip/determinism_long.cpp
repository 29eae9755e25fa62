// Deterministic parallel mode: at 1, 2 and 4 threads each run repeats its
// node count, ticks, objective and solution bit for bit, and every thread
// count reaches the same optimum with no open node left. The gap
// tolerances are 0 so that the search has to exhaust its tree.
#include <cstring>

#include "mip/miplib3_check.h"

namespace {

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

class Determinism : public ::testing::TestWithParam<miplib3::Case> {};

TEST_P(Determinism, RepeatsAtEveryThreadCount) {
  const miplib3::Case c = GetParam();
  std::vector<miplib3::Outcome> first;
  for (int threads : {1, 2, 4}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    const miplib3::Outcome a = miplib3::solve_and_check(c.name, c.dettilim, threads, 0.0);
    const miplib3::Outcome b = miplib3::solve_and_check(c.name, c.dettilim, threads, 0.0);
    EXPECT_EQ(a.stat, 101);
    // More than one thread searches the tree; else nothing here is parallel.
    if (threads > 1) {
      EXPECT_NE(a.log.find("Parallel b&c, "), std::string::npos) << a.log.substr(a.log.rfind("Root node processing"));
    }
    EXPECT_EQ(a.left, 0);
    EXPECT_EQ(a.stat, b.stat);
    EXPECT_EQ(a.nodes, b.nodes);
    EXPECT_TRUE(same_bits(a.ticks, b.ticks)) << a.ticks << " vs " << b.ticks;
    EXPECT_TRUE(same_bits(a.obj, b.obj)) << a.obj << " vs " << b.obj;
    EXPECT_TRUE(same_bits(a.bound, b.bound)) << a.bound << " vs " << b.bound;
    ASSERT_EQ(a.x.size(), b.x.size());
    EXPECT_TRUE(a.x.empty() || std::memcmp(a.x.data(), b.x.data(), a.x.size() * sizeof(double)) == 0)
        << "solution differs between two runs";
    first.push_back(a);
  }
  // Each thread count proved the same optimum.
  for (const miplib3::Outcome &o : first) EXPECT_NEAR(o.obj, first[0].obj, 1e-6 * std::max(1.0, std::fabs(first[0].obj)));
}

const miplib3::Case kModels[] = {{"p0033", 20000}, {"flugpl", 20000}, {"mod008", 20000}};

INSTANTIATE_TEST_SUITE_P(Models, Determinism, ::testing::ValuesIn(kModels), miplib3::case_name);

// nw04 at two threads probes its restarted roots with two workers whose
// merges propagate learned clauses: four runs repeat their ticks and
// solution bit for bit (the merge's clause work once landed on the other
// worker's counter or was lost, by thread timing).
TEST(Determinism, ParallelProbingRepeatsItsTicks) {
  const miplib3::Outcome a = miplib3::solve_and_check("nw04", 8000, 2);
  EXPECT_EQ(a.stat, 101);
  for (int run = 1; run < 4; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    const miplib3::Outcome b = miplib3::solve_and_check("nw04", 8000, 2);
    EXPECT_EQ(a.nodes, b.nodes);
    EXPECT_TRUE(same_bits(a.ticks, b.ticks)) << std::hexfloat << a.ticks << " vs " << b.ticks;
    EXPECT_TRUE(same_bits(a.obj, b.obj)) << a.obj << " vs " << b.obj;
    ASSERT_EQ(a.x.size(), b.x.size());
    EXPECT_TRUE(a.x.empty() || std::memcmp(a.x.data(), b.x.data(), a.x.size() * sizeof(double)) == 0);
  }
}

}  // namespace
