// The MIPLIB 3 models on a team: at 1, 2 and 4 threads and at the
// automatic count no outcome is wrong (optimum or a valid bound under a
// tick limit), and in deterministic mode each run repeats its status,
// node count, ticks and objective bit for bit.
#include <cstring>
#include <string>

#include "mip/miplib3_check.h"

namespace {

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

class TeamMiplib3 : public ::testing::TestWithParam<miplib3::Case> {};

TEST_P(TeamMiplib3, NoneWrongAndRunsRepeat) {
  const miplib3::Case c = GetParam();
  // 0 leaves the thread count automatic.
  for (int threads : {1, 2, 4, 0}) {
    SCOPED_TRACE(threads == 0 ? std::string("automatic threads") : std::to_string(threads) + " threads");
    const miplib3::Outcome a = miplib3::solve_and_check(c.name, c.dettilim, threads);
    const miplib3::Outcome b = miplib3::solve_and_check(c.name, c.dettilim, threads);
    EXPECT_EQ(a.rc, 0);
    EXPECT_EQ(a.stat, b.stat);
    EXPECT_EQ(a.nodes, b.nodes);
    EXPECT_TRUE(same_bits(a.ticks, b.ticks)) << a.ticks << " vs " << b.ticks;
    EXPECT_TRUE(same_bits(a.obj, b.obj)) << a.obj << " vs " << b.obj;
  }
}

const miplib3::Case kModels[] = {
    {"bell3a", 5000}, {"bell5", 5000},   {"blend2", 5000},   {"dcmulti", 5000}, {"egout", 5000},
    {"enigma", 5000}, {"fixnet6", 5000}, {"flugpl", 5000},   {"gesa2", 5000},   {"gt2", 5000},
    {"khb05250", 5000}, {"l152lav", 5000}, {"lseu", 5000},   {"misc03", 5000},  {"mod008", 5000},
    {"mod010", 5000}, {"p0033", 5000},   {"p0201", 5000},    {"p0282", 5000},   {"p0548", 5000},
    {"qnet1", 5000},  {"rgn", 5000},     {"stein27", 5000},  {"vpm1", 5000},    {"vpm2", 5000},
};

INSTANTIATE_TEST_SUITE_P(Models, TeamMiplib3, ::testing::ValuesIn(kModels), miplib3::case_name);

}  // namespace
