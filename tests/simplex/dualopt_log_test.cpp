// Iteration log lines of the dual simplex, captured from the results
// channel.
#include <gtest/gtest.h>

#include <string>

#include "sxfixture.h"
#include "zelvo/runtime/message.h"
#include "zelvo/simplex/dualopt.h"

using namespace sxtest;

namespace {

// s right-aligned in a field of w characters.
std::string pad(const std::string &s, size_t w) { return std::string(w - s.size(), ' ') + s; }

void collect(void *handle, const char *text) { static_cast<std::string *>(handle)->append(text); }

// 3 rows (L, G, R) and 2 columns: working columns x1 x2, the range column
// of row 2 (index 2), slacks of rows 0 and 1 (3, 4).
struct LogLp : Lp {
  std::string out;
  LogLp() : Lp(3, 2, {1, 1, 2, 0, 0, 3}, "LGR", {1, 1, 1}, {}, {}, {}, 1, &rng) {
    EXPECT_EQ(dualopt_init_work(env, lp), 0);
    EXPECT_EQ(message_addfuncdest(env, env_results_channel(env), &out, collect), 0);
  }
  ~LogLp() { message_delfuncdest(env, env_results_channel(env), &out, collect); }
  void at(int64_t it, int32_t phase, double value, int32_t q, int32_t g, int32_t r) {
    lp->solution->lscalar[0] = it;
    lp->solution->dscalar[0] = value;
    lp->dual->phase = phase;
    lp->simplex->last_enter = q;
    lp->simplex->last_leave_col = g;
    lp->simplex->last_leave_row = r;
    out.clear();
  }
  static const std::vector<double> rng;
};
const std::vector<double> LogLp::rng = {0, 0, 2};

}  // namespace

TEST(DualLog, OneLineReport) {
  LogLp t;
  ASSERT_EQ(t.N(), 5);
  t.at(1, 2, 12.5, 0, 3, 0);
  dualopt_log_line(t.env, t.lp);
  EXPECT_EQ(t.out, "\nIteration log . . .\nIteration:     1   Dual objective     =            12.500000\n");
  t.at(2, 1, 0.25, 0, 3, 0);
  dualopt_log_line(t.env, t.lp);
  EXPECT_EQ(t.out, "Iteration:     2   Dual infeasibility =             0.250000\n");
}

TEST(DualLog, VerboseTable) {
  LogLp t;
  // Structural column enters, the slack of row 1 (c2) leaves.
  t.at(0, 2, 1.5e11, 1, 4, 1);
  dualopt_log_verbose(t.env, t.lp);
  const std::string head = "\nIteration      Dual Objective            In Variable           Out Variable\n";
  const std::string line = "     0   " + pad("1.500000e+11", 20) + pad("x2", 23) + pad("c2", 17) + " slack\n";
  EXPECT_EQ(t.out, head + line);
  EXPECT_EQ(line.size(), 76u);
  // The range column enters, fixed-form value; no header from iteration 2.
  t.at(2, 2, 99999999999.0, 2, 0, 0);
  dualopt_log_verbose(t.env, t.lp);
  EXPECT_EQ(t.out, "     2   " + pad("99999999999.000000", 20) + pad("c3", 17) + " range" + pad("x1", 23) + "\n");
  // A bound flip of a structural column at its lower bound.
  t.stat()[0] = 0;
  t.at(3, 1, 0.5, 0, -1, -1);
  dualopt_log_verbose(t.env, t.lp);
  EXPECT_EQ(t.out, "     3  I" + pad("0.500000", 20) + pad("x1", 23) + "    goes to lower bound\n");
}
