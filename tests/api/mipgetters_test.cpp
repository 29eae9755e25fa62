// Getters of the MIP and pool families on a small solved MIP: names handed
// back in the caller's encoding (a piecewise-linear constraint's too), the
// answers of the search queries with and without an incumbent, the
// narrow-width hand-back of a short MIP-start
// query, and the surplus cleared by the conflict-group query.
#include <cstring>
#include <string>
#include <vector>

#include "apitest.h"

namespace {

class MipGetters : public ApiTest {
 protected:
  void SetUp() override {
    ApiTest::SetUp();
    int s = 0;
    lp = ZLVcreateprob(env, &s, "mip");
    ASSERT_NE(lp, nullptr);
  }
  void TearDown() override {
    if (lp != nullptr) ZLVfreeprob(env, &lp);
    ApiTest::TearDown();
  }
  // max x0 + x1 subject to x0 + x1 <= rhs, both integer in [lo, 3].
  void load(double rhs, double lo = 0) {
    const double obj[] = {1, 1}, lb[] = {lo, lo}, ub[] = {3, 3};
    const char types[] = "II";
    ASSERT_EQ(ZLVnewcols(env, lp, 2, obj, lb, ub, types, nullptr), 0) << errors.all();
    const ZLVNNZ beg = 0;
    const int ind[] = {0, 1};
    const double val[] = {1, 1};
    const char sense = 'L';
    ASSERT_EQ(ZLVaddrows(env, lp, 0, 1, 2, &rhs, &sense, &beg, ind, val, nullptr, nullptr), 0);
    ZLVchgobjsen(env, lp, -1);
  }
  void set_encoding(const char *e) { ASSERT_EQ(ZLVsetstrparam(env, 1130, e), 0) << e; }
  ZLVLPptr lp = nullptr;
};

// One name as the caller's encoding spells it, terminator included.
struct Spelled {
  const char *encoding;
  std::string bytes;
};

TEST_F(MipGetters, PoolNamesComeBackInTheApiEncoding) {
  load(4);
  // "f" and e-acute, given in ISO-8859-1: internally three bytes of UTF-8.
  const int ind[] = {0, 1};
  const double coef[] = {1, 0};
  ASSERT_EQ(ZLVaddsolnpoolrngfilter(env, lp, -1e20, 1e20, 2, ind, coef, "f\xE9"), 0) << errors.all();
  ASSERT_EQ(ZLVmipopt(env, lp), 0) << errors.all();
  const Spelled cases[] = {
      {"ISO-8859-1", std::string("f\xE9\0", 3)},
      {"UTF-16LE", std::string("f\0\xE9\0\0\0", 6)},
      {"UTF-32LE", std::string("f\0\0\0\xE9\0\0\0\0\0\0\0", 12)},
  };
  for (const Spelled &c : cases) {
    set_encoding(c.encoding);
    char buf[32];
    std::memset(buf, '#', sizeof buf);
    ZLVSIZE sur = 0;
    ASSERT_EQ(ZLVgetsolnpoolfiltername(env, lp, buf, sizeof buf, &sur, 0), 0) << c.encoding;
    EXPECT_EQ(std::string(buf, c.bytes.size()), c.bytes) << c.encoding;
    EXPECT_EQ(sur, ZLVSIZE(sizeof buf - c.bytes.size())) << c.encoding;
    ZLVSSIZE ssur = 0;
    ASSERT_EQ(ZLVSgetsolnpoolfiltername(env, lp, buf, ZLVSSIZE(c.bytes.size()), &ssur, 0), 0) << c.encoding;
    EXPECT_EQ(ssur, 0) << c.encoding;
    // One byte short of the converted name.
    EXPECT_EQ(ZLVgetsolnpoolfiltername(env, lp, buf, ZLVSIZE(c.bytes.size() - 1), &sur, 0), 1207);
    EXPECT_LT(sur, 0) << c.encoding;
  }
  // The incumbent's name in a two-byte encoding: 10 units of 2 bytes.
  set_encoding("UTF-16LE");
  char buf[32];
  ZLVSIZE sur = 0;
  ASSERT_EQ(ZLVgetsolnpoolsolnname(env, lp, buf, sizeof buf, &sur, -1), 0) << errors.all();
  EXPECT_EQ(std::string(buf, 4), std::string("i\0n\0", 4));
  EXPECT_EQ(sur, ZLVSIZE(sizeof buf) - 20);
  // A size query is silent and asks for room.
  errors.lines.clear();
  EXPECT_EQ(ZLVgetsolnpoolsolnname(env, lp, nullptr, 0, &sur, -1), 1207);
  EXPECT_LT(sur, -10);
  EXPECT_TRUE(errors.lines.empty());
}

TEST_F(MipGetters, PiecewiseLinearNameComesBackInTheApiEncoding) {
  load(4);
  const double xs[] = {0, 1}, ys[] = {0, 1};
  ASSERT_EQ(ZLVaddpwl(env, lp, 1, 0, 1.0, 1.0, 2, xs, ys, "f\xE9"), 0) << errors.all();
  set_encoding("UTF-16LE");
  char buf[32];
  std::memset(buf, '#', sizeof buf);
  ZLVSIZE sur = 0;
  ASSERT_EQ(ZLVgetpwlname(env, lp, buf, sizeof buf, &sur, 0), 0) << errors.all();
  EXPECT_EQ(std::string(buf, 6), std::string("f\0\xE9\0\0\0", 6));
  EXPECT_EQ(sur, ZLVSIZE(sizeof buf) - 6);
  // The surplus pointer is optional.
  EXPECT_EQ(ZLVgetpwlname(env, lp, buf, sizeof buf, nullptr, 0), 0);
  // A size query is silent and asks for room.
  errors.lines.clear();
  EXPECT_EQ(ZLVgetpwlname(env, lp, nullptr, 0, &sur, 0), 1207);
  EXPECT_LT(sur, -5);
  EXPECT_TRUE(errors.lines.empty());
}

TEST_F(MipGetters, CutoffAndIncumbentNode) {
  // x0 + x1 <= 1 with both columns at least 1: no integer point.
  load(1, 1);
  double v = 0;
  EXPECT_EQ(ZLVgetcutoff(env, lp, &v), 1217);  // no search yet
  EXPECT_EQ(ZLVgetnodeint(env, lp), -1);
  ASSERT_EQ(ZLVmipopt(env, lp), 0) << errors.all();
  ASSERT_EQ(ZLVgetstat(env, lp), 103);
  // With a search state the cutoff is the incumbent record's objective,
  // 1e75 until a solution is found, times the sense.
  EXPECT_EQ(ZLVgetcutoff(env, lp, &v), 0) << errors.all();
  EXPECT_EQ(v, -1e75);
  EXPECT_EQ(ZLVgetnodeint(env, lp), -1);
  EXPECT_EQ(ZLVLgetnodeint(env, lp), -1);
}

TEST_F(MipGetters, ShortMipStartQueryHandsBackItsCounts) {
  load(4);
  const ZLVNNZ beg[] = {0, 2};
  const int ind[] = {0, 1, 1};
  const double val[] = {1, 2, 3};
  ASSERT_EQ(ZLVaddmipstarts(env, lp, 2, 3, beg, ind, val, nullptr, nullptr), 0) << errors.all();
  // Seeded outputs: on 1207 the surplus, the count and the begins all come
  // back, the count and begins empty.
  ZLVNNZ nz = 99, b[2] = {99, 99}, sur = 0;
  int gi[3];
  double gv[3];
  errors.lines.clear();
  EXPECT_EQ(ZLVgetmipstarts(env, lp, &nz, b, gi, gv, nullptr, 0, &sur, 0, 1), 1207);
  EXPECT_EQ(sur, -3);
  EXPECT_EQ(nz, 0);
  EXPECT_EQ(b[0], 0);
  EXPECT_EQ(b[1], 0);
  EXPECT_TRUE(errors.lines.empty());
  EXPECT_EQ(ZLVgetmipstarts(env, lp, &nz, b, gi, gv, nullptr, 2, &sur, 0, 1), 1207);
  EXPECT_EQ(sur, -1);
  EXPECT_EQ(errors.lines.size(), 1u);
  ASSERT_EQ(ZLVgetmipstarts(env, lp, &nz, b, gi, gv, nullptr, 3, &sur, 0, 1), 0);
  EXPECT_EQ(nz, 3);
  EXPECT_EQ(b[1], 2);
  // Starts without names: 1219 from the lookup, before its pointers.
  EXPECT_EQ(ZLVgetmipstartindex(env, lp, nullptr, nullptr), 1219);
}

TEST_F(MipGetters, ConflictGroupSurplusIsClearedFirst) {
  load(4);
  ZLVNNZ sur = 77, n = 0;
  EXPECT_EQ(ZLVgetconflictgroups(env, lp, &n, nullptr, nullptr, nullptr, nullptr, 0, &sur, 0, 0), 1719);
  EXPECT_EQ(sur, 0);
  ZLVLNNZ lsur = 77, ln = 0;
  EXPECT_EQ(ZLVLgetconflictgroups(env, nullptr, &ln, nullptr, nullptr, nullptr, nullptr, 0, &lsur, 0, 0), 1009);
  EXPECT_EQ(lsur, 0);
}

}  // namespace
