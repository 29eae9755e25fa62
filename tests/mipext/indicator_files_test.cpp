// Indicator constraints in files: a hand-written LP file and an MPS file
// load, and a model round trips LP -> MPS -> SAV -> LP unchanged; the SAV
// section of an indicator set, and one naming a column out of range.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "zelvo.h"
#include "zelvo/api/apiframe.h"
#include "zelvo/env/env.h"
#include "zelvo/mipext/mipivar.h"
#include "zelvo/model/load.h"
#include "zelvo/runtime/message.h"

namespace {

class IndFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    int status = 0;
    handle = ZLVopenZELVO(&status);
    ASSERT_EQ(status, 0);
    env = api_inner_env(handle);
    message_addfuncdest(env, env_error_channel(env), &errors, capture);
    char tmpl[] = "/tmp/zelvo_indfile_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
  }
  void TearDown() override {
    for (ZLVLPptr &p : probs)
      if (p != nullptr) ZLVfreeprob(handle, &p);
    message_delfuncdest(env, env_error_channel(env), &errors, capture);
    ZLVcloseZELVO(&handle);
    std::system(("rm -rf " + dir).c_str());
  }
  static void capture(void *h, const char *text) { *static_cast<std::string *>(h) += text; }
  std::string path(const std::string &name) const { return dir + "/" + name; }
  void put(const std::string &name, const std::string &text) {
    std::ofstream(path(name)) << text;
  }
  std::string get(const std::string &name) {
    std::ifstream in(path(name));
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  ZLVLPptr read(const std::string &name) {
    int status = 0;
    ZLVLPptr p = ZLVcreateprob(handle, &status, "p");
    probs.push_back(p);
    EXPECT_EQ(ZLVreadcopyprob(handle, p, path(name).c_str(), nullptr), 0) << errors;
    return p;
  }
  ZLVENVptr handle = nullptr;
  ZLVENV *env = nullptr;
  std::string errors, dir;
  std::vector<ZLVLPptr> probs;
};

const char *kLp =
    "Minimize\n"
    " obj: x + y + z\n"
    "Subject To\n"
    " c1: x + y >= 1\n"
    " first: b = 1 -> x + 2 y <= 4\n"
    " b = 0 -> x - y >= -2\n"
    " both: c = 1 <-> x + y + z = 3\n"
    "Bounds\n"
    " x <= 10\n"
    " y <= 10\n"
    " z <= 10\n"
    "Binaries\n"
    " b c\n"
    "End\n";

TEST_F(IndFileTest, HandWrittenLpFileLoadsAndRoundTripsThroughMpsAndSav) {
  put("in.lp", kLp);
  ZLVLPptr a = read("in.lp");
  ASSERT_EQ(ZLVgetnumindconstrs(handle, a), 3);
  int iv = -1, cp = -1, nz = 0, sur = 0, ind[3];
  double rhs = 0, val[3];
  char sense = 0;
  ASSERT_EQ(ZLVgetindconstr(handle, a, &iv, &cp, &nz, &rhs, &sense, ind, val, 3, &sur, 1), 0);
  EXPECT_EQ(cp, 1);
  EXPECT_EQ(sense, 'G');
  EXPECT_EQ(rhs, -2);
  EXPECT_EQ(nz, 2);
  int types[3];
  ZLVNNZ total = 0, beg[3], s2 = 0;
  int ivs[3], cps[3];
  double rr[3];
  char ss[3];
  ASSERT_EQ(ZLVgetindconstraints(handle, a, types, ivs, cps, &total, rr, ss, beg, ind, val, 0,
                                 &s2, 0, 2),
            1207);
  EXPECT_EQ(s2, -7);
  ASSERT_EQ(ZLVgetindconstraints(handle, a, types, ivs, cps, &total, rr, ss, nullptr, nullptr,
                                 nullptr, 0, &s2, 0, 2),
            1207);
  EXPECT_EQ(types[2], 3);
  // Without a surplus pointer the call answers the same.
  ASSERT_EQ(ZLVgetindconstraints(handle, a, types, ivs, cps, &total, rr, ss, beg, ind, val, 0,
                                 nullptr, 0, 2),
            1207);

  ASSERT_EQ(ZLVwriteprob(handle, a, path("a.lp").c_str(), nullptr), 0) << errors;
  const std::string lp1 = get("a.lp");
  EXPECT_NE(lp1.find(" first: b = 1 -> x + 2 y =< 4\n"), std::string::npos) << lp1;
  EXPECT_NE(lp1.find(" i2:    b = 0 -> x - y => -2\n"), std::string::npos) << lp1;
  EXPECT_NE(lp1.find(" both:  c = 1 <-> x + y + z  = 3\n"), std::string::npos) << lp1;

  ASSERT_EQ(ZLVwriteprob(handle, a, path("b.mps").c_str(), nullptr), 0) << errors;
  const std::string mps = get("b.mps");
  EXPECT_NE(mps.find("INDICATORS\n"), std::string::npos) << mps;
  ZLVLPptr b = read("b.mps");
  ASSERT_EQ(ZLVwriteprob(handle, b, path("c.sav").c_str(), nullptr), 0) << errors;
  ZLVLPptr c = read("c.sav");
  ASSERT_EQ(ZLVwriteprob(handle, c, path("d.lp").c_str(), nullptr), 0) << errors;
  // The model part is unchanged (the file names the problem after the file
  // it was read from, and SAV files keep no objective name).
  const auto model = [](const std::string &t) { return t.substr(t.find("Subject To")); };
  EXPECT_EQ(model(get("d.lp")), model(lp1));
}

TEST_F(IndFileTest, MpsFileWithIndicatorsLoads) {
  put("in.mps",
      "NAME          t\n"
      "ROWS\n"
      " N  obj\n"
      " L  r1\n"
      " E  ir\n"
      "COLUMNS\n"
      "    MARK0000  'MARKER'                 'INTORG'\n"
      "    z         obj       1\n"
      "    MARK0001  'MARKER'                 'INTEND'\n"
      "    x         r1        1   ir   2\n"
      "    y         ir        -1\n"
      "RHS\n"
      "    rhs       r1        5   ir   1\n"
      "BOUNDS\n"
      " UP bnd       z         1\n"
      "INDICATORS\n"
      " IF ir        z         0\n"
      "ENDATA\n");
  ZLVLPptr a = read("in.mps");
  EXPECT_EQ(ZLVgetnumrows(handle, a), 1);
  ASSERT_EQ(ZLVgetnumindconstrs(handle, a), 1);
  int iv = -1, cp = -1, nz = 0, sur = 0, ind[2];
  double rhs = 0, val[2];
  char sense = 0;
  ASSERT_EQ(ZLVgetindconstr(handle, a, &iv, &cp, &nz, &rhs, &sense, ind, val, 2, &sur, 0), 0);
  EXPECT_EQ(iv, 0);
  EXPECT_EQ(cp, 1);
  EXPECT_EQ(sense, 'E');
  EXPECT_EQ(rhs, 1);
  ASSERT_EQ(nz, 2);
  EXPECT_EQ(val[0], 2);
  EXPECT_EQ(val[1], -1);
  char name[16];
  ZLVSIZE ns = 0;
  ASSERT_EQ(ZLVgetindconstrname(handle, a, name, sizeof name, &ns, 0), 0);
  EXPECT_STREQ(name, "ir");
  // A size query estimates the room from the internal size: 0 − (3 + 9) − 1.
  ASSERT_EQ(ZLVgetindconstrname(handle, a, nullptr, 0, &ns, 0), 1207);
  EXPECT_EQ(ns, -13);
  // Space given without a buffer is refused, as by the other name getters.
  EXPECT_EQ(ZLVgetindconstrname(handle, a, nullptr, 16, &ns, 0), 1004);
}

// A presolved problem's indicator set writes one entry of coefficient 1 per
// constraint and no tolerances; it reads back as one-entry constraints of
// kind 1 in the block.
TEST_F(IndFileTest, IndicatorSetSectionReadsBackAsConstraints) {
  put("in.lp", "Minimize\n x + y\nSubject To\n c: x + y >= 1\nBinaries\n y\nEnd\n");
  ZLVLPptr a = read("in.lp");
  IndicatorSet *set = nullptr;
  ASSERT_EQ(mipivar_create(env, 2, &set), 0);
  ASSERT_EQ(mipivar_add(env, set, 1, 0, 1, 'L', 3.0, -1, nullptr), 0);
  ASSERT_EQ(mipivar_add(env, set, 1, 0, 0, 'G', 1.0, -1, nullptr), 0);
  a->lpdata->indset = set;
  ASSERT_EQ(ZLVwriteprob(handle, a, path("s.sav").c_str(), nullptr), 0) << errors;
  ZLVLPptr b = read("s.sav");
  ASSERT_EQ(ZLVgetnumindconstrs(handle, b), 2);
  EXPECT_EQ(b->lpdata->indset, nullptr);
  int iv = -1, cp = -1, nz = 0, sur = 0, ind[2];
  double rhs = 0, val[2];
  char sense = 0;
  ASSERT_EQ(ZLVgetindconstr(handle, b, &iv, &cp, &nz, &rhs, &sense, ind, val, 2, &sur, 0), 0);
  EXPECT_EQ(iv, 1);
  EXPECT_EQ(cp, 1);
  EXPECT_EQ(nz, 1);
  EXPECT_EQ(ind[0], 0);
  EXPECT_EQ(val[0], 1.0);
  EXPECT_EQ(rhs, 3.0);

  // The MPS and LP writers take the set's entries as one-entry constraints.
  for (const char *file : {"s.mps", "s.lp"}) {
    SCOPED_TRACE(file);
    ASSERT_EQ(ZLVwriteprob(handle, a, path(file).c_str(), nullptr), 0) << errors;
    ZLVLPptr m = read(file);
    ASSERT_EQ(ZLVgetnumindconstrs(handle, m), 2);
    ASSERT_EQ(ZLVgetindconstr(handle, m, &iv, &cp, &nz, &rhs, &sense, ind, val, 2, &sur, 1), 0);
    EXPECT_EQ(iv, 1);
    EXPECT_EQ(cp, 0);
    EXPECT_EQ(sense, 'G');
    EXPECT_EQ(rhs, 1.0);
    EXPECT_EQ(nz, 1);
  }

  // A file whose section names a column the problem does not have is
  // refused and leaves the problem as it was.
  set->lincol[1] = 7;
  ASSERT_EQ(ZLVwriteprob(handle, a, path("bad.sav").c_str(), nullptr), 0) << errors;
  EXPECT_EQ(ZLVreadcopyprob(handle, b, path("bad.sav").c_str(), nullptr), 1564);
  EXPECT_EQ(ZLVgetnumindconstrs(handle, b), 2);
}

}  // namespace
