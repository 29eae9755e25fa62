// Network basis files: the written lines, the read back, and the refusals.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "netfixture.h"

using nettest::NetTest;

namespace {

std::string temp(const std::string &name) { return ::testing::TempDir() + "zlvnetbas_" + name; }

std::string slurp(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

bool exists(const std::string &path) { return std::ifstream(path).good(); }

}  // namespace

TEST_F(NetTest, BasisFileOfAnUnnamedSolvedNetwork) {
  int status = 0;
  ZLVNETptr plain = ZLVNETcreateprob(env, &status, nullptr);
  ASSERT_NE(plain, nullptr);
  // 3 nodes, 2 arcs: 0 -> 1 -> 2, the second arc capacitated at the flow.
  const double supply[3] = {5, 0, -5};
  const int t[2] = {0, 1}, h[2] = {1, 2};
  const double lb[2] = {0, 0}, ub[2] = {ZLV_INFBOUND, 5}, obj[2] = {1, -1};
  ASSERT_EQ(ZLVNETcopynet(env, plain, 1, 3, supply, nullptr, 2, t, h, lb, ub, obj, nullptr), 0);
  ASSERT_EQ(ZLVNETprimopt(env, plain), 0);
  ASSERT_EQ(ZLVNETgetstat(env, plain), 1);
  const long long iterations = ZLVNETgetitcnt(env, plain);
  std::vector<int> astat(2), nstat(3);
  ASSERT_EQ(ZLVNETgetbase(env, plain, astat.data(), nstat.data()), 0);

  warnings.lines.clear();
  const std::string path = temp("plain.bas");
  ASSERT_EQ(ZLVNETbasewrite(env, plain, path.c_str()), 0);
  EXPECT_TRUE(warnings.has("Default arc  names a1, a2 ... being created.\n"));
  EXPECT_TRUE(warnings.has("Default node names n1, n2 ... being created.\n"));
  // The default names were removed again.
  char *name = nullptr;
  char store[16];
  ZLVSIZE surplus = 0;
  EXPECT_NE(ZLVNETgetarcname(env, plain, &name, store, sizeof store, &surplus, 0, 0), 0);

  const std::string text = slurp(path);
  std::istringstream lines(text);
  std::string line;
  std::getline(lines, line);
  EXPECT_EQ(line.rfind("* ENCODING=", 0), 0u) << text;
  std::getline(lines, line);
  EXPECT_EQ(line, "NAME          netbasis  Iterations " + std::to_string(iterations) +
                      "  Rows 3  Cols 2")
      << text;
  EXPECT_NE(text.find("ENDATA\n"), std::string::npos);
  // Every nonbasic node is paired with a basic arc; an arc at its upper
  // bound is listed.
  int xl = 0, ul = 0;
  while (std::getline(lines, line)) {
    if (line.rfind(" XL ", 0) == 0) ++xl;
    if (line.rfind(" UL ", 0) == 0) ++ul;
  }
  int basic_arcs = 0, upper_arcs = 0;
  for (int s : astat) basic_arcs += s == 1, upper_arcs += s == 2;
  EXPECT_EQ(xl, basic_arcs);
  EXPECT_EQ(ul, upper_arcs);

  // Read back into a fresh copy: the same statuses, and the start is optimal.
  ZLVNETptr copy = ZLVNETcreateprob(env, &status, nullptr);
  ASSERT_EQ(ZLVNETcopynet(env, copy, 1, 3, supply, nullptr, 2, t, h, lb, ub, obj, nullptr), 0);
  ASSERT_EQ(ZLVNETreadcopybase(env, copy, path.c_str()), 0);
  ASSERT_EQ(ZLVNETprimopt(env, copy), 0);
  EXPECT_EQ(ZLVNETgetitcnt(env, copy), 0);
  std::vector<int> astat2(2), nstat2(3);
  ASSERT_EQ(ZLVNETgetbase(env, copy, astat2.data(), nstat2.data()), 0);
  EXPECT_EQ(astat2, astat);
  EXPECT_EQ(nstat2, nstat);
  // The ".bas" suffix is tried when the name does not open.
  const std::string stem = path.substr(0, path.size() - 4);
  EXPECT_EQ(ZLVNETreadcopybase(env, copy, stem.c_str()), 0);
  // And from memory.
  EXPECT_EQ(ZLVENETreadcopybase(env, copy, "x", text.data(), ZLVLONG(text.size())), 0);
  EXPECT_EQ(ZLVENETreadcopybase(env, copy, nullptr, text.data(), ZLVLONG(text.size())), 1004);
  ZLVNETfreeprob(env, &copy);
  ZLVNETfreeprob(env, &plain);
  std::remove(path.c_str());
}

TEST_F(NetTest, BasisFileRefusals) {
  const double supply[2] = {3, -3};
  const int t[1] = {0}, h[1] = {1};
  ASSERT_EQ(ZLVNETcopynet(env, net, 1, 2, supply, nullptr, 1, t, h, nullptr, nullptr, nullptr,
                          nullptr),
            0);
  const std::string path = temp("none.bas");
  std::remove(path.c_str());
  // No basis yet: 1262 and no file.
  EXPECT_EQ(ZLVNETbasewrite(env, net, path.c_str()), 1262);
  EXPECT_FALSE(exists(path));
  ASSERT_EQ(ZLVNETprimopt(env, net), 0);
  // An empty name is refused before anything is opened.
  EXPECT_EQ(ZLVNETbasewrite(env, net, ""), 1421);
  EXPECT_EQ(ZLVNETbasewrite(env, net, nullptr), 1421);
  errors.lines.clear();
  EXPECT_EQ(ZLVNETbasewrite(env, net, "/nonexistent-dir/x.bas"), 1422);
  EXPECT_TRUE(errors.has("/nonexistent-dir/x.bas")) << errors.all();
  // A failed read leaves the statuses as they were.
  std::vector<int> before(1), nbefore(2), after(1), nafter(2);
  ASSERT_EQ(ZLVNETgetbase(env, net, before.data(), nbefore.data()), 0);
  const std::string bad = "NAME x\n XL nosuch  n1\n ZZ a1\nENDATA\n";
  EXPECT_NE(ZLVENETreadcopybase(env, net, "x", bad.data(), ZLVLONG(bad.size())), 0);
  ASSERT_EQ(ZLVNETgetbase(env, net, after.data(), nafter.data()), 0);
  EXPECT_EQ(after, before);
  EXPECT_EQ(nafter, nbefore);
  EXPECT_EQ(ZLVNETreadcopybase(env, net, temp("missing").c_str()), 1423);
}
