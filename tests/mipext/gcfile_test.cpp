// General constraints in model files: a hand-written LP file with
// piecewise-linear and min constraints loads; LP -> MPS -> SAV -> LP keeps
// the piecewise-linear constraints and writes min linearised; a missing
// column of a piecewise-linear constraint in an MPS file ends the read
// with 1210.
#include <cstdio>
#include <fstream>
#include <sstream>

#include "gcfixture.h"
#include "zelvo/fileio/mipbblin_display.h"

namespace {

std::string temp(const char *name) { return ::testing::TempDir() + name; }

void write_text(const std::string &path, const char *text) {
  std::ofstream f(path);
  f << text;
}

std::string read_text(const std::string &path) {
  std::ifstream f(path);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

class GcFile : public GcTest {
 protected:
  ZLVLPptr read(const std::string &path, int expect = 0) {
    int st = 0;
    ZLVLPptr q = ZLVcreateprob(handle, &st, "r");
    EXPECT_NE(q, nullptr);
    EXPECT_EQ(ZLVreadcopyprob(handle, q, path.c_str(), nullptr), expect) << errors;
    return q;
  }
  struct Pwl {
    int y, x;
    double pre, post;
    std::vector<double> xs, ys;
    bool operator==(const Pwl &) const = default;
  };
  Pwl pwl(ZLVLPptr q, int i) {
    Pwl p{};
    int cnt = 0, surplus = 0;
    EXPECT_EQ(ZLVgetpwl(handle, q, i, &p.y, &p.x, &p.pre, &p.post, &cnt, nullptr, nullptr, 0, &surplus), 1207);
    p.xs.resize(size_t(-surplus));
    p.ys.resize(size_t(-surplus));
    EXPECT_EQ(ZLVgetpwl(handle, q, i, &p.y, &p.x, &p.pre, &p.post, &cnt, p.xs.data(), p.ys.data(),
                        -surplus, &surplus),
              0);
    return p;
  }
};

const char *kModel =
    "\\ general constraints\n"
    "Minimize\n obj: x + y + w\n"
    "Subject To\n c1: x + z >= 1\n c2: w >= 0\n"
    "Bounds\n -10 <= x <= 10\n -100 <= y <= 100\n z <= 5\n w <= 50\n"
    "Pwl\n f: y = x -1 (0, 0) (1, 1) (1, 2) (2, 0) 0.5\n"
    " g: w = z 0 (0, 1) (2, 3) 2\n"
    "End\n";

TEST_F(GcFile, HandWrittenLpLoadsAndRoundTrips) {
  const std::string lp0 = temp("gc0.lp");
  write_text(lp0, kModel);
  ZLVLPptr q = read(lp0);
  ASSERT_EQ(ZLVgetnumpwl(handle, q), 2);
  const Pwl f = pwl(q, 0);
  EXPECT_EQ(f.y, 1);
  EXPECT_EQ(f.x, 0);
  EXPECT_EQ(f.pre, -1.0);
  EXPECT_EQ(f.post, 0.5);
  EXPECT_EQ(f.xs, (std::vector<double>{0, 1, 1, 2}));
  EXPECT_EQ(f.ys, (std::vector<double>{0, 1, 2, 0}));
  int idx = -1;
  EXPECT_EQ(ZLVgetpwlindex(handle, q, "g", &idx), 0);
  EXPECT_EQ(idx, 1);
  const Pwl g = pwl(q, 1);

  // LP -> MPS -> SAV -> LP.
  const std::string mps = temp("gc1.mps"), sav = temp("gc2.sav"), lp3 = temp("gc3.lp");
  ASSERT_EQ(ZLVwriteprob(handle, q, mps.c_str(), nullptr), 0) << errors;
  ZLVLPptr q1 = read(mps);
  ASSERT_EQ(ZLVwriteprob(handle, q1, sav.c_str(), nullptr), 0) << errors;
  ZLVLPptr q2 = read(sav);
  ASSERT_EQ(ZLVwriteprob(handle, q2, lp3.c_str(), nullptr), 0) << errors;
  ZLVLPptr q3 = read(lp3);
  for (ZLVLPptr r : {q1, q2, q3}) {
    ASSERT_EQ(ZLVgetnumpwl(handle, r), 2);
    EXPECT_TRUE(pwl(r, 0) == f);
    EXPECT_TRUE(pwl(r, 1) == g);
    EXPECT_EQ(ZLVgetnumcols(handle, r), 4);
    EXPECT_EQ(ZLVgetnumrows(handle, r), 2);
  }
  // The written LP files agree from the constraints on (the problem name
  // is the file's, and objective names do not pass through SAV).
  const std::string lp4 = temp("gc4.lp");
  ASSERT_EQ(ZLVwriteprob(handle, q, lp4.c_str(), nullptr), 0);
  const std::string a = read_text(lp4), b = read_text(lp3);
  ASSERT_NE(a.find("Pwl\n"), std::string::npos);
  EXPECT_EQ(a.substr(a.find("Subject To")), b.substr(b.find("Subject To")));
  for (ZLVLPptr *r : {&q, &q1, &q2, &q3}) ZLVfreeprob(handle, r);
}

TEST_F(GcFile, MinIsWrittenLinearised) {
  // w = min(x0 + x2, 3) with w limited from below only: the one-sided form
  // applies and the file holds only rows.
  const int beg[] = {0};
  const int32_t ind[] = {0, 2};
  const double val[] = {1, 1};
  const int rb = 0, wc = 3;
  const double one = 1, rhs = 0;
  ASSERT_EQ(ZLVaddrows(handle, lp, 0, 1, 1, &rhs, "G", &rb, &wc, &one, nullptr, nullptr), 0);
  ASSERT_EQ(ZLVEaddminexpr(handle, lp, 3, 3.0, 1, 2, beg, ind, val, "m"), 0);
  ASSERT_EQ(ZLVEgetnumgconstrs(handle, lp, 8), 1);
  // Every file kind takes the same linearised copy.
  for (const char *name : {"gcmin.lp", "gcmin.mps", "gcmin.sav"}) {
    const std::string path = temp(name);
    ASSERT_EQ(ZLVwriteprob(handle, lp, path.c_str(), nullptr), 0) << name << errors;
    // The problem itself is unchanged.
    EXPECT_EQ(ZLVEgetnumgconstrs(handle, lp, 8), 1);
    EXPECT_EQ(ZLVgetnumrows(handle, lp), 1);
    ZLVLPptr q = read(path);
    EXPECT_EQ(ZLVEgetnumgconstrs(handle, q, 8), 0) << name;
    EXPECT_EQ(ZLVgetnumcols(handle, q), 10) << name;
    EXPECT_EQ(ZLVgetnumrows(handle, q), 3) << name;  // w >= 0, w <= 3, x0 + x2 - w >= 0
    ZLVfreeprob(handle, &q);
  }
}

TEST_F(GcFile, MinWithSelectorsIsWrittenWithItsIndicators) {
  // y limited both ways keeps the selectors: the file holds them as
  // binaries with indicator constraints, and the problem is unchanged.
  const int beg[] = {0};
  const int32_t ind[] = {0, 2};
  const double val[] = {1, 1};
  const int rb[] = {0, 1}, wc[] = {3, 3};
  const double one[] = {1, 1}, rhs[] = {0, 5};
  ASSERT_EQ(ZLVaddrows(handle, lp, 0, 2, 2, rhs, "GL", rb, wc, one, nullptr, nullptr), 0);
  ASSERT_EQ(ZLVEaddminexpr(handle, lp, 3, 3.0, 1, 2, beg, ind, val, nullptr), 0);
  for (const char *name : {"gcsel.lp", "gcsel.sav"}) {
    const std::string path = temp(name);
    ASSERT_EQ(ZLVwriteprob(handle, lp, path.c_str(), nullptr), 0) << name << errors;
    EXPECT_EQ(ZLVEgetnumgconstrs(handle, lp, 8), 1);
    EXPECT_EQ(ZLVgetnumindconstrs(handle, lp), 0);
    ZLVLPptr q = read(path);
    EXPECT_EQ(ZLVEgetnumgconstrs(handle, q, 8), 0) << name;
    EXPECT_GT(ZLVgetnumindconstrs(handle, q), 0) << name;
    EXPECT_GT(ZLVgetnumbin(handle, q), 0) << name;
    ZLVfreeprob(handle, &q);
  }
}

TEST_F(GcFile, MissingPwlColumnsEndWith1210) {
  struct Case {
    const char *pwl;
    const char *message;
  } cases[] = {
      {"    f  y  nox  1  1\n",
       "Error: variable name nox in piecewise liner expression f is not found.\n"},
      {"    f  noy  x  1  1\n",
       "Error: variable name noy in piecewise linear expression f is not found.\n"},
  };
  for (const Case &c : cases) {
    errors.clear();
    const std::string path = temp("gcbad.mps");
    const std::string text = std::string(
                                 "NAME t\nROWS\n N obj\n G c\nCOLUMNS\n    x  obj  1  c  1\n"
                                 "    y  obj  1  c  1\nRHS\n    rhs  c  1\nPWLNAM\n") +
                             c.pwl + "PWLCON\n    f  0  0\nENDATA\n";
    write_text(path, text.c_str());
    ZLVLPptr q = read(path, 1210);
    EXPECT_NE(errors.find(c.message), std::string::npos) << errors;
    ZLVfreeprob(handle, &q);
  }
}

}  // namespace

namespace {

class GcDisplay : public GcTest {
 protected:
  void SetUp() override {
    GcTest::SetUp();
    ZLVCHANNELptr res, warn, err, log;
    ASSERT_EQ(ZLVgetchannels(handle, &res, &warn, &err, &log), 0);
    ZLVaddfuncdest(handle, res, &out, collect);
  }
  std::string out;
};

TEST_F(GcDisplay, PiecewiseLinesAndEmptyKinds) {
  ZLVCHNL *c = env_results_channel(env);
  // No block: nothing at all.
  EXPECT_EQ(mipbblin_display_pwl(env, lp, c, "Pwl", 0, 0, nullptr, nullptr), 0);
  EXPECT_EQ(mipbblin_display_indicators(env, lp, c, 0, 0, nullptr), 0);
  EXPECT_EQ(out, "");
  // Only a min constraint: both kinds say they have none.
  const int64_t beg[] = {0};
  const int32_t ind[] = {2};
  const double v[] = {1};
  ASSERT_EQ(constraints_minexpr_add(env, lp, 1, 1, 1, beg, 1e20, ind, v, nullptr), 0);
  EXPECT_EQ(mipbblin_display_indicators(env, lp, c, 0, 0, nullptr), 0);
  EXPECT_EQ(mipbblin_display_pwl(env, lp, c, nullptr, 0, 0, nullptr, nullptr), 0);
  EXPECT_EQ(out, "There are no indicator constraints.\nThere are no piecewise linear constraints.\n");
  out.clear();
  const double xs[] = {0, 2}, ys[] = {1, 3};
  ASSERT_EQ(constraints_addpwl(env, lp, 1, 0, 2, xs, -1.0, 0.5, ys, "f"), 0);
  ASSERT_EQ(constraints_addabs(env, lp, 3, 2, nullptr), 0);
  EXPECT_EQ(mipbblin_display_pwl(env, lp, c, "Pwl", 0, 1, nullptr, nullptr), 0);
  const std::string first = "Pwl\n f:  x2 = x1 -1 (0, 1) (2, 3) 0.5\n";
  EXPECT_EQ(out.substr(0, first.size()), first) << out;
  out.clear();
  // A pattern selects by name; no match says so.
  EXPECT_EQ(mipbblin_display_pwl(env, lp, c, nullptr, 0, 1, nullptr, "zz*"), 0);
  EXPECT_EQ(out, "No piecewise linear constraints match 'zz*'.\n");
  out.clear();
  EXPECT_EQ(mipbblin_display_pwl(env, lp, c, nullptr, 0, 1, nullptr, "f"), 0);
  // The label width follows the longest selected name.
  EXPECT_EQ(out, " f: x2 = x1 -1 (0, 1) (2, 3) 0.5\n");
}

}  // namespace
