// Priority-order files: written and read back identically, the writer's
// refusals, and malformed files, which give their errors and change
// nothing.
#include <cstdio>
#include <fstream>
#include <sstream>

#include "mip/miptest.h"

namespace {

// Reads in binary mode so that comparisons see the exact bytes, line ends included. A file that
// can't be opened yields an empty string, which then fails the caller's comparison.
std::string slurp(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Replaces any earlier content. The stream closes on return, so the text is on file before a
// reader opens it.
void spit(const std::string &path, const std::string &text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// Adds temporary files and whole-order comparisons to the MIP fixture. Files listed in made are
// deleted after each test, whether it passed or not.
class OrdFileTest : public MipTest {
 protected:
  // Only builds a name; the caller has to list the file in made if it gets written. The process id
  // keeps test processes running at the same time apart.
  std::string path(const std::string &name) {
    return testing::TempDir() + "mipdata_" + std::to_string(getpid()) + "_" + name;
  }
  void TearDown() override {
    // A name may be listed twice, or its file may not exist; remove then just fails and the result
    // is ignored.
    for (const auto &p : made) std::remove(p.c_str());
    MipTest::TearDown();
  }
  std::string file(const std::string &name, const std::string &text) {
    std::string p = path(name);
    spit(p, text);
    made.push_back(p);
    return p;
  }
  struct Order {
    std::vector<int> idx, prio, dir;
    bool operator==(const Order &o) const {
      return idx == o.idx && prio == o.prio && dir == o.dir;
    }
  };
  // A problem without an order (3016) and one with no entries both come back as an empty Order.
  // Otherwise surplus holds minus the entry count, which sizes the arrays for the second call.
  Order order() {
    Order o;
    int cnt = 0, surplus = 0;
    int s = ZLVgetorder(handle, lp, &cnt, nullptr, nullptr, nullptr, 0, &surplus);
    if (s == 3016 || surplus == 0) return o;
    const int n = -surplus;
    o.idx.resize(size_t(n));
    o.prio.resize(size_t(n));
    o.dir.resize(size_t(n));
    EXPECT_EQ(ZLVgetorder(handle, lp, &cnt, o.idx.data(), o.prio.data(), o.dir.data(), n,
                          &surplus),
              0);
    return o;
  }
  // A failed assertion here leaves only this helper; the calling test is marked failed but runs
  // on.
  void set_order(const Order &o) {
    ASSERT_EQ(ZLVcopyorder(handle, lp, int(o.idx.size()), o.idx.data(), o.prio.data(),
                           o.dir.data()),
              0);
  }
  std::vector<std::string> made;
};

// Builds the line the writer must produce, with the priority right-aligned in 12 places. Direction
// 0 is passed as two blanks, which keeps the fields in their columns.
std::string entry(const char *dir, const char *name, long long prio) {
  char line[300];
  std::snprintf(line, sizeof line, " %s %s %12lld\n", dir, name, prio);
  return line;
}

TEST_F(OrdFileTest, WritesAndReadsBackIdentically) {
  load(4, "IBIC");
  // The columns are out of index order, so the comparison also shows that the entry sequence
  // survives. 2100000000 is the largest priority the reader takes; one more gives 1463 in
  // MalformedAndUnusualFiles.
  const Order o{{2, 0, 1}, {7, 0, 2100000000}, {1, -1, 0}};
  set_order(o);
  const std::string first = path("first.ord"), second = path("second.ord");
  // Listed before writing, so the files are removed even if an assertion ends the test early.
  made = {first, second};
  ASSERT_EQ(ZLVordwrite(handle, lp, first.c_str()), 0) << errors;
  const std::string text = slurp(first);
  const std::string body = "NAME          mip   Priority Order\n" + entry("UP", "x3", 7) +
                           entry("DN", "x1", 0) + entry("  ", "x2", 2100000000) + "ENDATA\n";
  EXPECT_EQ(text.rfind("* ENCODING=", 0), 0u) << text;
  // Only the start of the encoding line is fixed; from the second line on the text must match
  // exactly.
  EXPECT_EQ(text.substr(text.find('\n') + 1), body);
  // Removes the order first, so that what is read back can only come from the file.
  ASSERT_EQ(ZLVcopyorder(handle, lp, 0, o.idx.data(), nullptr, nullptr), 0);
  // The default extension is tried when the name has none.
  const std::string stem = first.substr(0, first.size() - 4);
  ASSERT_EQ(ZLVreadcopyorder(handle, lp, stem.c_str()), 0) << errors;
  EXPECT_EQ(order(), o);
  ASSERT_EQ(ZLVordwrite(handle, lp, second.c_str()), 0);
  EXPECT_EQ(slurp(second), text);
  EXPECT_TRUE(warnings.empty()) << warnings;
}

// Reads without a problem: the position of a name in the array becomes the column index. "UP b 4"
// gives index 1, priority 4, direction 1. The unknown zz takes no slot, so "DN a 2" is the second
// entry and cnt is 2.
TEST_F(OrdFileTest, ReadsAgainstGivenNames) {
  const std::string p =
      file("given.ord", "NAME x\n UP b 4\n    zz 1\n DN a 2\nENDATA\n");
  char a[] = "a", b[] = "b", c[] = "c";
  char *names[] = {a, b, c};
  int cnt = -1, idx[3], prio[3], dir[3];
  ASSERT_EQ(ZLVordread(handle, p.c_str(), 3, names, &cnt, idx, prio, dir), 0) << errors;
  ASSERT_EQ(cnt, 2);
  EXPECT_EQ(idx[0], 1);
  EXPECT_EQ(prio[0], 4);
  EXPECT_EQ(dir[0], 1);
  EXPECT_EQ(idx[1], 0);
  EXPECT_EQ(dir[1], -1);
  EXPECT_NE(warnings.find("'zz' is not a variable"), std::string::npos) << warnings;
  const char *const cnames[] = {"a", "b", "c"};
  EXPECT_EQ(ZLVLordread(handle, p.c_str(), 3, cnames, &cnt, idx, prio, dir), 0);
  EXPECT_EQ(ZLVordread(handle, nullptr, 3, names, &cnt, idx, prio, dir), 1004);
  EXPECT_EQ(ZLVordread(handle, p.c_str(), -1, names, &cnt, idx, prio, dir), 1003);
  EXPECT_EQ(ZLVordread(handle, p.c_str(), 3, nullptr, &cnt, idx, prio, dir), 1219);
  EXPECT_EQ(ZLVordread(handle, p.c_str(), 3, names, nullptr, idx, prio, dir), 1004);
  const std::string bad = file("bad.ord", "NAME x\n    a -4\nENDATA\n");
  // Set to -1 so that the 0 checked below must have been written by the failing call.
  cnt = -1;
  EXPECT_EQ(ZLVordread(handle, bad.c_str(), 3, names, &cnt, idx, prio, dir), 3006);
  EXPECT_EQ(cnt, 0);
}

// The same reader fed from bytes and an explicit length; the first string argument is required
// even though no file is opened.
TEST_F(OrdFileTest, ReadsFromAMemoryBlock) {
  const std::string text = "NAME x\n UP b 4\n DN a 2\nENDATA\n";
  const auto *block = reinterpret_cast<const ZLVBYTE *>(text.data());
  char a[] = "a", b[] = "b", c[] = "c";
  char *names[] = {a, b, c};
  int cnt = -1, idx[3], prio[3], dir[3];
  ASSERT_EQ(ZLVEordread(handle, "mem", block, ZLVLONG(text.size()), 3, names, &cnt, idx, prio, dir),
            0)
      << errors;
  ASSERT_EQ(cnt, 2);
  EXPECT_EQ(idx[0], 1);
  EXPECT_EQ(prio[1], 2);
  const char *const cnames[] = {"a", "b", "c"};
  EXPECT_EQ(ZLVSEordread(handle, "mem", block, ZLVLONG(text.size()), 3, cnames, &cnt, idx, prio,
                         dir),
            0);
  EXPECT_EQ(ZLVEordread(handle, nullptr, block, 4, 3, names, &cnt, idx, prio, dir), 1004);
  // A negative size reads an empty block: no order.
  const int st = ZLVEordread(handle, "mem", block, -3, 3, names, &cnt, idx, prio, dir);
  EXPECT_NE(st, 0);
  EXPECT_EQ(cnt, 0);
}

TEST_F(OrdFileTest, DefaultNamesWhenTheProblemHasNone) {
  double obj[2] = {1, 1};
  ASSERT_EQ(ZLVnewcols(handle, lp, 2, obj, nullptr, nullptr, "II", nullptr), 0);
  const Order o{{1}, {3}, {0}};
  set_order(o);
  const std::string p = path("noname.ord");
  made = {p};
  ASSERT_EQ(ZLVordwrite(handle, lp, p.c_str()), 0) << errors;
  EXPECT_NE(warnings.find("Default variable names x1, x2 ... to be created.\n"),
            std::string::npos);
  // Column 1 carries the default name x2, since the names count from 1 and the indices from 0.
  EXPECT_NE(slurp(p).find(entry("  ", "x2", 3)), std::string::npos) << slurp(p);
  // Reading needs the problem's own names: without them the file is
  // refused and the order stays as it was.
  EXPECT_EQ(ZLVreadcopyorder(handle, lp, p.c_str()), 1219);
  EXPECT_EQ(order(), o);
}

// The refusals build on each other: each step supplies what the one before lacked, first column
// types, then an order, then a usable file name.
TEST_F(OrdFileTest, WriterRefusals) {
  load(2);
  EXPECT_EQ(ZLVordwrite(handle, lp, path("x.ord").c_str()), 3003);
  ASSERT_EQ(ZLVcopyctype(handle, lp, "IC"), 0);
  EXPECT_EQ(ZLVordwrite(handle, lp, path("x.ord").c_str()), 3016);
  set_order({{0}, {1}, {0}});
  EXPECT_EQ(ZLVordwrite(handle, lp, nullptr), 1421);
  EXPECT_EQ(ZLVordwrite(handle, lp, ""), 1421);
  errors.clear();
  EXPECT_EQ(ZLVordwrite(handle, lp, "/nonexistent-dir/x.ord"), 1422);
  EXPECT_NE(errors.find("Could not open file '/nonexistent-dir/x.ord' for writing"),
            std::string::npos)
      << errors;
  EXPECT_EQ(ZLVordwrite(handle, nullptr, "x.ord"), 1009);
  EXPECT_EQ(ZLVreadcopyorder(handle, lp, nullptr), 1004);
  EXPECT_NE(ZLVreadcopyorder(handle, lp, path("missing.ord").c_str()), 0);
  EXPECT_EQ(order(), (Order{{0}, {1}, {0}}));
}

TEST_F(OrdFileTest, DirectionTheReaderRejects) {
  load(2, "II");
  set_order({{0, 1}, {1, 2}, {2, 1}});
  const std::string p = path("dir.ord");
  made = {p};
  ASSERT_EQ(ZLVordwrite(handle, lp, p.c_str()), 0);
  EXPECT_NE(slurp(p).find(entry("??", "x1", 1)), std::string::npos);
  errors.clear();
  EXPECT_EQ(ZLVreadcopyorder(handle, lp, p.c_str()), 3012);
  // The literal is split because two question marks followed by an apostrophe form a trigraph,
  // which some language modes would replace.
  EXPECT_NE(errors.find("Line 3: Unrecognized direction '?" "?'"), std::string::npos) << errors;
  EXPECT_EQ(order(), (Order{{0, 1}, {1, 2}, {2, 1}}));
}

TEST_F(OrdFileTest, MalformedAndUnusualFiles) {
  const std::string head = "* comment\nNAME  t\n";
  std::string unknown;
  for (int k = 0; k < 25; ++k) unknown += "    zz" + std::to_string(k) + " 1\n";
  const Order kept{{2}, {9}, {0}};
  // A failing file must leave kept in place, while a file that reads with status 0 replaces it,
  // even by an empty order when it has no entries. Status -1 stands for any nonzero code. The
  // results also pin down that 3.9 is cut to 3, that the last of two entries for a name wins, and
  // that the entry number in the negative priority message counts from 0.
  struct Case {
    const char *what;
    std::string text;
    int status;
    const char *errors;    // expected on the error channel
    const char *warnings;  // expected on the warning channel
    Order result;          // the order afterwards
  } cases[] = {
      {"no NAME", "ROWS\n", 1441, "Line 1: No NAME section", "", kept},
      {"bad direction", head + " UX x1 3\nENDATA\n", 3012,
       "Line 3: Unrecognized direction 'UX'", "", kept},
      {"lower-case bad direction", head + " ux x1 3\nENDATA\n", 3012, "direction 'UX'", "",
       kept},
      {"negative priority", head + "    x2 4\n    x1 -1\nENDATA\n", 3006,
       "Negative priority entry 1", "", kept},
      {"priority too large", head + "    x1 2100000001\nENDATA\n", 1463,
       "Line 3: Magnitude exceeds integer limit 2100000000", "", kept},
      {"not a number", head + "    x1 abc\nENDATA\n", -1, "", "", kept},
      {"lower-case direction", head + " up x1 3.9\n dn x3 2100000000\nENDATA\n", 0, "", "",
       {{0, 2}, {3, 2100000000}, {1, -1}}},
      {"no ENDATA", head + "    x2 1\n", 0, "", "Warning: 'ENDATA' missing.\n",
       {{1}, {1}, {0}}},
      {"repeated entry", head + "    x2 1\n UP x2 5\nENDATA\n", 0, "",
       "Warning, line 4: repeated entry for 'x2'.\n", {{1}, {5}, {1}}},
      {"no entries", head + "ENDATA\n", 0, "",
       "Warning:  No priority order values read or loaded.\n", Order{}},
      {"unknown names", head + unknown + "    x1 1\nENDATA\n", 0, "",
       "Warning, line 22: 'zz19' is not a variable.\n5 warnings not printed.\n",
       {{0}, {1}, {0}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    load(3, "III");
    set_order(kept);
    // Cleared after the setup, so the texts searched below come from the read alone.
    errors.clear();
    warnings.clear();
    const int s = ZLVreadcopyorder(handle, lp, file("case.ord", c.text).c_str());
    if (c.status < 0) EXPECT_NE(s, 0);
    else EXPECT_EQ(s, c.status);
    // An empty expected text matches anything, so such a case doesn't require the channel to be
    // silent.
    EXPECT_NE(errors.find(c.errors), std::string::npos) << errors;
    EXPECT_NE(warnings.find(c.warnings), std::string::npos) << warnings;
    EXPECT_EQ(order(), c.result);
  }
  // Exactly 20 of the 25 unknown-name warnings are printed.
  size_t printed = 0;
  // This counts in the warnings left by the last case of the loop, so the unknown names case has
  // to stay at the end of the table.
  for (size_t at = warnings.find("is not a variable"); at != std::string::npos;
       at = warnings.find("is not a variable", at + 1))
    ++printed;
  EXPECT_EQ(printed, 20u);
}

}  // namespace
