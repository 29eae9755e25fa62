// MIP starts through files: the XML MIP-start document written and read
// back, the columns a write level leaves out, and the SAV element.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fileiofixture.h"

namespace {

class MipStartFileTest : public FileTest {
 protected:
  // The base SetUp runs first because the load below already uses handle and lp. Each test then
  // starts from the same loaded problem, which has no MIP start yet.
  void SetUp() override {
    FileTest::SetUp();
    // min x0 + x1 + x2 + y subject to x0 + x1 + x2 + y >= 1, three integer
    // columns and a continuous one.
    const double obj[4] = {1, 1, 1, 1}, rhs[1] = {1}, lb[4] = {0, 0, 0, 0}, ub[4] = {5, 5, 5, 5};
    const char sense[1] = {'G'};
    // Column k owns the one entry at position k, and all four entries lie in row 0, so the matrix
    // is a single row of ones.
    const int beg[4] = {0, 1, 2, 3}, cnt[4] = {1, 1, 1, 1}, ind[4] = {0, 0, 0, 0};
    const double val[4] = {1, 1, 1, 1};
    const char *cn[4] = {"a", "b", "c", "y"};
    const char *rn[1] = {"r"};
    ASSERT_EQ(ZLVcopylpwnames(handle, lp, 4, 1, 1, obj, rhs, sense, beg, cnt, ind, val, lb, ub, nullptr,
                              const_cast<char **>(cn), const_cast<char **>(rn)),
              0);
    // One letter per column makes the problem a MIP. Without the types a write of starts is
    // answered with 3003, as WriteAndReadErrors shows for a plain problem.
    ASSERT_EQ(ZLVcopyctype(handle, lp, "IIIC"), 0);
  }
  // The process id keeps test programs that run at the same time apart. The path is recorded
  // before its file exists, so TearDown also cleans up after a test that stopped at a failed
  // ASSERT.
  std::string path(const std::string &name) {
    std::string p = ::testing::TempDir() + "zlv_mst_" + std::to_string(getpid()) + "_" + name;
    made.push_back(p);
    return p;
  }
  void TearDown() override {
    // A recorded path may have no file behind it, as when a write was refused; remove then fails
    // and its result is ignored.
    for (const std::string &p : made) std::remove(p.c_str());
    FileTest::TearDown();
  }
  // Adds a single start, so beg is one offset of 0 and the entry count is the size of ind. The
  // vectors come by value, which gives data() the writable pointers passed on.
  int add(std::vector<int> ind, std::vector<double> val, int effort, const char *name) {
    int beg = 0;
    char *nm = const_cast<char *>(name);
    // Without a name the array pointer itself is null, not an array holding a null; the library
    // then names the start by its position, such as m2 for the second.
    return ZLVaddmipstarts(handle, lp, 1, int(ind.size()), &beg, ind.data(), val.data(), &effort,
                           name != nullptr ? &nm : nullptr);
  }
  struct Start {
    std::vector<int> ind;
    std::vector<double> val;
    // Differs from every effort the tests add (0 to 4), so an effort that the query left unset
    // would show up in a comparison.
    int effort = -7;
  };
  // Reads start k alone, as the range k to k. The room of 4 is the column count; the vectors are
  // then cut to the entry count returned. EXPECT is used because ASSERT cannot stand in a function
  // that returns a value.
  Start get(int k) {
    Start s;
    int nz = 0, surplus = 0, beg = 0;
    s.ind.assign(4, -1);
    s.val.assign(4, 0);
    EXPECT_EQ(ZLVgetmipstarts(handle, lp, &nz, &beg, s.ind.data(), s.val.data(), &s.effort, 4, &surplus, k, k),
              0);
    s.ind.resize(size_t(nz));
    s.val.resize(size_t(nz));
    return s;
  }
  std::string name(int k) {
    char *p = nullptr;
    char buf[64];
    int surplus = 0;
    // The returned string copies the characters before buf goes out of scope. A failed query gives
    // "?", which matches no name a test expects.
    return ZLVgetmipstartname(handle, lp, &p, buf, sizeof buf, &surplus, k, k) == 0 ? p : "?";
  }
  // A file that cannot be opened gives an empty string, so a search for expected text fails
  // instead of crashing.
  static std::string slurp(const std::string &p) {
    std::ifstream in(p);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  std::vector<std::string> made;
};

TEST_F(MipStartFileTest, WrittenStartsReadBackWithNamesAndEfforts) {
  ASSERT_EQ(add({0, 1, 3}, {1, 0, 2.5}, 1, "first"), 0);
  ASSERT_EQ(add({2}, {3}, 4, nullptr), 0);
  // Level 1 brings the continuous column y into the file, which level 2 in the next test leaves
  // out.
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_WRITELEVEL, 1), 0);
  const std::string f = path("a.mst");
  ASSERT_EQ(ZLVwritemipstarts(handle, lp, f.c_str(), 0, 1), 0) << errors;
  const std::string text = slurp(f);
  EXPECT_NE(text.find("<ZELVOSolutions version=\"1.2\">"), std::string::npos) << text;
  EXPECT_NE(text.find("solutionName=\"first\""), std::string::npos);
  EXPECT_NE(text.find("solutionName=\"m2\""), std::string::npos);
  EXPECT_NE(text.find("MIPStartEffortLevel=\"4\""), std::string::npos);
  EXPECT_NE(text.find("<variable name=\"y\" index=\"3\" value=\"2.5\"/>"), std::string::npos) << text;
  // Reading replaces every start.
  ASSERT_EQ(add({0}, {0}, 2, "extra"), 0);
  // Three starts exist before this read. Two afterwards prove replacement, since appending would
  // give five.
  ASSERT_EQ(ZLVreadcopymipstarts(handle, lp, f.c_str()), 0) << errors;
  ASSERT_EQ(ZLVgetnummipstarts(handle, lp), 2);
  Start s = get(0);
  EXPECT_EQ(s.ind, (std::vector<int>{0, 1, 3}));
  EXPECT_EQ(s.val, (std::vector<double>{1, 0, 2.5}));
  EXPECT_EQ(s.effort, 1);
  EXPECT_EQ(name(0), "first");
  EXPECT_EQ(get(1).effort, 4);
  EXPECT_EQ(name(1), "m2");
  // The start-information read of a MIP takes the starts too.
  ASSERT_EQ(ZLVreadcopystartinfo(handle, lp, f.c_str()), 0) << errors;
  EXPECT_EQ(ZLVgetnummipstarts(handle, lp), 2);
  // The same document from a memory block.
  ASSERT_EQ(ZLVdelmipstarts(handle, lp, 0, 1), 0);
  const auto *bytes = reinterpret_cast<const ZLVBYTE *>(text.data());
  ASSERT_EQ(ZLVEreadcopymipstarts(handle, lp, "mem.mst", bytes, ZLVLONG(text.size())), 0) << errors;
  EXPECT_EQ(ZLVgetnummipstarts(handle, lp), 2);
  EXPECT_EQ(name(0), "first");
  // The bytes are the ones just accepted; the null name alone causes the refusal.
  EXPECT_EQ(ZLVEreadcopymipstarts(handle, lp, nullptr, bytes, ZLVLONG(text.size())), 1004);
}

TEST_F(MipStartFileTest, WriteLevelsAndTheColumnsTheyLeaveOut) {
  ASSERT_EQ(add({0, 1, 3}, {2, 0, 1.5}, 0, nullptr), 0);
  // Level 0 writes a MIP start at level 2: the discrete columns only.
  const std::string f2 = path("l2.mst");
  ASSERT_EQ(ZLVwritemipstarts(handle, lp, f2.c_str(), 0, 0), 0);
  std::string text = slurp(f2);
  EXPECT_NE(text.find("writeLevel=\"2\""), std::string::npos) << text;
  EXPECT_NE(text.find("MIPStartEffortLevel=\"0\""), std::string::npos);
  EXPECT_EQ(text.find("name=\"y\""), std::string::npos);
  EXPECT_NE(text.find("name=\"b\""), std::string::npos);
  // Level 4: nonzero discrete values; read back, the other integer
  // columns are given explicit zeros.
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_WRITELEVEL, 4), 0);
  const std::string f4 = path("l4.mst");
  ASSERT_EQ(ZLVwritemipstarts(handle, lp, f4.c_str(), 0, 0), 0);
  text = slurp(f4);
  EXPECT_EQ(text.find("name=\"b\""), std::string::npos) << text;
  ASSERT_EQ(ZLVreadcopymipstarts(handle, lp, f4.c_str()), 0) << errors;
  Start s = get(0);
  // The file holds a = 2 only. Columns b and c come back as explicit zeros, while the continuous y
  // with its 1.5 is absent.
  EXPECT_EQ(s.ind, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(s.val, (std::vector<double>{2, 0, 0}));
  // An empty range writes a document without starts; reading it removes
  // every start with a warning.
  const std::string fe = path("empty.mst");
  // A range whose end lies before its begin counts as empty and is accepted, unlike a range that
  // names a start outside the existing ones.
  ASSERT_EQ(ZLVwritemipstarts(handle, lp, fe.c_str(), 1, 0), 0);
  EXPECT_NE(slurp(fe).find("<ZELVOSolutions version=\"1.2\">\n</ZELVOSolutions>"), std::string::npos)
      << slurp(fe);
  ASSERT_EQ(ZLVreadcopymipstarts(handle, lp, fe.c_str()), 0);
  EXPECT_EQ(ZLVgetnummipstarts(handle, lp), 0);
  EXPECT_NE(warnings.find("Warning: no MIP start values read, no MIP start loaded.\n"), std::string::npos);
}

TEST_F(MipStartFileTest, WriteAndReadErrors) {
  const std::string f = path("none.mst");
  {
    // A problem that is not mixed-integer has no starts to write.
    int st = 0;
    ZLVLPptr plain = ZLVcreateprob(handle, &st, "plain");
    const double obj = 1.0;
    ASSERT_EQ(ZLVnewcols(handle, plain, 1, &obj, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(ZLVwritemipstarts(handle, plain, f.c_str(), 0, 0), 3003);
    ZLVfreeprob(handle, &plain);
  }
  // The problem is a MIP here but has no start yet. The refusal comes before the file is created,
  // which the access check confirms.
  EXPECT_EQ(ZLVwritemipstarts(handle, lp, f.c_str(), 0, 0), 3020);
  EXPECT_NE(access(f.c_str(), F_OK), 0);
  ASSERT_EQ(add({0}, {1}, 1, nullptr), 0);
  EXPECT_EQ(ZLVwritemipstarts(handle, lp, f.c_str(), 0, 1), 1200);
  EXPECT_EQ(ZLVwritemipstarts(handle, lp, f.c_str(), -1, 0), 1200);
  // A column past the end is skipped with a warning; the file's start
  // (now without entries) replaces the problem's.
  const std::string bad = path("bad.mst");
  {
    std::ofstream out(bad);
    out << "<?xml version=\"1.0\"?>\n<ZELVOSolutions version=\"1.2\">\n<ZELVOSolution version=\"1.2\">\n"
           "<header solutionName=\"x\" MIPStartEffortLevel=\"1\" writeLevel=\"1\"/>\n<variables>\n"
           "<variable index=\"9\" value=\"1\"/>\n</variables>\n</ZELVOSolution>\n</ZELVOSolutions>\n";
  }
  EXPECT_EQ(ZLVreadcopymipstarts(handle, lp, bad.c_str()), 0);
  EXPECT_NE(warnings.find("Variable index '9' out of range."), std::string::npos) << warnings;
  EXPECT_NE(warnings.find("Warning: no MIP start values read, no MIP start loaded.\n"), std::string::npos);
  ASSERT_EQ(ZLVgetnummipstarts(handle, lp), 1);
  EXPECT_TRUE(get(0).ind.empty());
  EXPECT_EQ(get(0).effort, 1);
  // A malformed document leaves the starts as they were.
  const std::string broken = path("broken.mst");
  {
    std::ofstream out(broken);
    out << "<ZELVOSolutions><ZELVOSolution>";
  }
  EXPECT_NE(ZLVreadcopymipstarts(handle, lp, broken.c_str()), 0);
  EXPECT_EQ(ZLVgetnummipstarts(handle, lp), 1);
  // Continuous problems take no MIP-start file.
  ASSERT_EQ(ZLVchgprobtype(handle, lp, 0), 0);
  // This same file was accepted above, so the refusal comes from the problem type and not from the
  // contents.
  EXPECT_EQ(ZLVreadcopymipstarts(handle, lp, bad.c_str()), 3003);
}

TEST_F(MipStartFileTest, SavFileCarriesTheStarts) {
  ASSERT_EQ(add({0, 3}, {1, 0.5}, 3, "s1"), 0);
  ASSERT_EQ(add({1}, {2}, 0, nullptr), 0);
  const std::string f = path("m.sav");
  ASSERT_EQ(ZLVwriteprob(handle, lp, f.c_str(), nullptr), 0) << errors;
  int status = 0;
  ZLVLPptr other = ZLVcreateprob(handle, &status, "other");
  ASSERT_EQ(status, 0);
  ASSERT_EQ(ZLVreadcopyprob(handle, other, f.c_str(), nullptr), 0) << errors;
  // The helpers get and name work on the member lp, so the problem that was read takes its place
  // for the checks. The second swap puts the first problem back for TearDown and leaves the read
  // one to be freed here.
  std::swap(lp, other);
  ASSERT_EQ(ZLVgetnummipstarts(handle, lp), 2);
  Start s = get(0);
  EXPECT_EQ(s.ind, (std::vector<int>{0, 3}));
  EXPECT_EQ(s.val, (std::vector<double>{1, 0.5}));
  EXPECT_EQ(s.effort, 3);
  EXPECT_EQ(name(0), "s1");
  EXPECT_EQ(name(1), "m2");
  EXPECT_EQ(get(1).effort, 0);
  std::swap(lp, other);
  ZLVfreeprob(handle, &other);
}

}  // namespace
