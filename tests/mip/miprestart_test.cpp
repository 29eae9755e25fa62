// Restarts and represolves between the passes of the MIP driver, through
// the public interface: the log lines, the result on the model as read,
// the incumbent carried over a restart, determinism on a team, and the
// settings that switch them off.
#include "mip/miprestart.h"

namespace {

using miprestart::has;
using miprestart::Settings;

constexpr int kHorizon = 2116;

// The root fixes enough of lseu that the driver presolves again before the
// tree search; the optimum is reached on the composed presolve.
TEST(MipRestart, RepresolveAfterTheRoot) {
  const miplib3::Outcome out = miprestart::run("lseu", Settings{});
  EXPECT_EQ(out.stat, 101);
  EXPECT_TRUE(has(out.log, "\nRepeating presolve.\n")) << out.log;
  EXPECT_TRUE(has(out.log, "Represolve time = ")) << out.log;
  EXPECT_FALSE(has(out.log, "Performing restart")) << out.log;
}

// A low horizon makes the in-tree schedule restart misc03 after its root
// heuristics found the optimum: the pass after the restart finds nothing
// better, so the result is that incumbent, carried to the model and mapped
// back onto it. The nodes of both passes count.
TEST(MipRestart, TreeRestartKeepsTheIncumbent) {
  const miplib3::Outcome out = miprestart::run("misc03", Settings{{{kHorizon, 30}}});
  EXPECT_EQ(out.stat, 101);
  const size_t restart = out.log.find("\nPerforming restart 1\n");
  ASSERT_NE(restart, std::string::npos) << out.log;
  EXPECT_EQ(out.log.find("Performing restart 2"), std::string::npos);
  EXPECT_NE(out.log.find("Repeating presolve.\n", restart), std::string::npos);
  // An incumbent line before the restart.
  EXPECT_NE(out.log.rfind("\n*", restart), std::string::npos) << out.log;
  EXPECT_GT(out.nodes, 30);
  EXPECT_EQ(out.left, 0);
}

// Restarts switched off: the horizon -1, or repeated presolve off (a
// restart presolves again); the model is solved in one pass all the same.
TEST(MipRestart, SwitchedOff) {
  struct Case {
    const char *what;
    std::vector<std::pair<int, long long>> params;
  } cases[] = {
      {"horizon -1", {{kHorizon, -1}}},
      {"repeat presolve 0", {{kHorizon, 30}, {ZLV_PARAM_REPEATPRESOLVE, 0}}},
      {"traditional search", {{kHorizon, 30}, {ZLV_PARAM_MIPSEARCH, 1}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const miplib3::Outcome out = miprestart::run("misc03", Settings{c.params});
    EXPECT_EQ(out.stat, 101);
    EXPECT_FALSE(has(out.log, "Performing restart")) << out.log;
  }
  const miplib3::Outcome off = miprestart::run("lseu", Settings{{{ZLV_PARAM_REPEATPRESOLVE, 0}}});
  EXPECT_EQ(off.stat, 101);
  EXPECT_FALSE(has(off.log, "Repeating presolve")) << off.log;
}

// A restart on a deterministic team repeats itself: nodes, ticks and
// objective of two runs agree at 2 and 4 threads.
TEST(MipRestart, DeterministicTeamRepeats) {
  for (int threads : {2, 4}) {
    SCOPED_TRACE(threads);
    Settings set{{{kHorizon, 30}}, threads};
    const miplib3::Outcome a = miprestart::run("misc03", set);
    const miplib3::Outcome b = miprestart::run("misc03", set);
    EXPECT_TRUE(has(a.log, "Performing restart 1")) << a.log;
    EXPECT_EQ(a.stat, b.stat);
    EXPECT_EQ(a.nodes, b.nodes);
    EXPECT_DOUBLE_EQ(a.ticks, b.ticks);
    EXPECT_DOUBLE_EQ(a.obj, b.obj);
  }
}

}  // namespace
