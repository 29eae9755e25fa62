// The node log of a branch-and-cut team: the workers' node lines and
// incumbent marks reach the caller's results channel, in one order that
// deterministic time fixes.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/support.h"
#include "zelvo.h"

namespace {

// The log of one 4-thread solve of bell5 with every node printed, in one
// pass.
std::string solve_log(double *objective) {
  int status = 0;
  ZLVENVptr env = ZLVopenZELVO(&status);
  EXPECT_EQ(status, 0);
  std::string out;
  ZLVCHANNELptr res = nullptr, warn = nullptr, err = nullptr, log = nullptr;
  EXPECT_EQ(ZLVgetchannels(env, &res, &warn, &err, &log), 0);
  auto keep = [](void *h, const char *m) { *static_cast<std::string *>(h) += m; };
  EXPECT_EQ(ZLVaddfuncdest(env, res, &out, keep), 0);
  EXPECT_EQ(ZLVsetintparam(env, ZLV_PARAM_THREADS, 4), 0);
  EXPECT_EQ(ZLVsetlongparam(env, ZLV_PARAM_MIPINTERVAL, 1), 0);
  // One pass: the second root of a represolve starts from the first
  // root's cuts and finds bell5's optimum itself, leaving the tree no
  // incumbent to mark.
  EXPECT_EQ(ZLVsetintparam(env, ZLV_PARAM_REPEATPRESOLVE, 0), 0);
  ZLVLPptr lp = ZLVcreateprob(env, &status, "bell5");
  EXPECT_EQ(ZLVreadcopyprob(env, lp, zelvo_test::data_path("miplib3/bell5.mps.gz").c_str(), nullptr), 0);
  EXPECT_EQ(ZLVmipopt(env, lp), 0);
  *objective = 0;
  EXPECT_EQ(ZLVgetobjval(env, lp, objective), 0);
  ZLVdelfuncdest(env, res, &out, keep);
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
  return out;
}

// The node lines of the log (those that start with a mark and a node
// number), without lines that carry seconds.
std::vector<std::string> node_lines(const std::string &text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) {
    if (l.size() < 8 || (l[0] != ' ' && l[0] != '*')) continue;
    const std::string number = l.substr(1, 6);
    if (number.find_first_not_of(' ') == std::string::npos) continue;
    if (number.find_first_not_of(" 0123456789") != std::string::npos) continue;
    lines.push_back(l);
  }
  return lines;
}

TEST(MipNodeLogTeam, FourThreadsPrintNodeLinesAndIncumbentMarks) {
  double z1 = 0, z2 = 0;
  const std::string a = solve_log(&z1);
  const std::string b = solve_log(&z2);
  const double optimum = zelvo_test::known_optimum("miplib3", "bell5");
  EXPECT_NEAR(z1, optimum, 1e-4 * optimum);
  EXPECT_DOUBLE_EQ(z1, z2);
  ASSERT_NE(a.find("Parallel b&c, 4 threads"), std::string::npos) << a;

  const std::vector<std::string> la = node_lines(a);
  int64_t last = -1, past_root = 0, marked = 0;
  for (const std::string &l : la) {
    const int64_t n = std::stoll(l.substr(1, 6));
    EXPECT_GE(n, last) << l;  // node numbers never go back
    last = n;
    if (n > 0) ++past_root;
    if (l[0] == '*' && n > 0) ++marked;
  }
  // Every node is printed at interval 1: far more lines than the root's.
  EXPECT_GT(past_root, 20) << a;
  EXPECT_GT(marked, 0) << a;  // a new incumbent found in the tree
  // The same text at every run: the order depends on ticks only.
  EXPECT_EQ(la, node_lines(b));
}

}  // namespace
