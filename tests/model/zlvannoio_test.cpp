// The annotation XML file: the writer's exact text, round trips (escapes,
// 17-digit doubles, compression), the reader's number and name rules, its
// messages, and that a failed read keeps the problem's annotations.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "chgfixture.h"
#include "zelvo/model/annotate.h"

namespace {

// Checks annotation calls on the problem ChgTest sets up. Tests store annotations or build XML
// text, pass it through a file or through read_text's memory buffer, then compare slurp's bytes,
// dbl's value ranges or status codes. One number selects the kind of object in calls and XML
// alike: 0 the objective, 1 columns, 2 rows, 4 indicator constraints, 5 quadratic constraints.
// SetUp gives path a value before the test body and TearDown use it.
class AnnoFileTest : public ChgTest {
 protected:
  void SetUp() override {
    ChgTest::SetUp();
    // The test's own name is in the file name, so different tests do not share a file.
    path = ::testing::TempDir() + "anno_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".xml";
  }
  void TearDown() override {
    std::remove(path.c_str());
    std::remove((path + ".gz").c_str());
    ChgTest::TearDown();
  }
  // Binary mode keeps line ends and compressed bytes as they are. A file that cannot be opened
  // gives an empty string, so the result does not tell a missing file from an empty one.
  static std::string slurp(const std::string &p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  // Passes the bytes and their count in place of a path, and returns the status unchecked so that
  // callers can expect an error code.
  int read_text(const std::string &xml) {
    return ZLVEreadcopyannotations(handle, lp, nullptr,
                                   reinterpret_cast<const ZLVBYTE *>(xml.data()),
                                   ZLVLONG(xml.size()));
  }
  // Both ends are included, hence the plus one: 0 to 3 gives four values. The -99 fill exposes
  // entries the call leaves unwritten. ASSERT cannot be used here because it returns without a
  // value.
  std::vector<double> dbl(int a, int kind, int begin, int end) {
    std::vector<double> v(size_t(end - begin + 1), -99);
    EXPECT_EQ(ZLVgetdblannotations(handle, lp, a, kind, v.data(), begin, end), 0);
    return v;
  }
  std::string dblname(int a) {
    char buf[64] = {};
    ZLVSIZE sur = 0;
    EXPECT_EQ(ZLVgetdblannotationname(handle, lp, a, buf, sizeof buf, &sur), 0);
    return buf;
  }
  std::string path;
};

constexpr const char *kHead = "<?xml version='1.0' encoding='utf-8'?>\n";

TEST_F(AnnoFileTest, ProblemWithoutAnnotationsWritesTheRootOnly) {
  ASSERT_EQ(ZLVwriteannotations(handle, lp, path.c_str()), 0);
  EXPECT_EQ(slurp(path), std::string(kHead) + "<ZELVOAnnotations>\n</ZELVOAnnotations>\n");
}

TEST_F(AnnoFileTest, WriterTextAndRoundTrip) {
  // The name holds four characters that are written as entities. 0.1 has no exact binary form, so
  // the 17 digits of its default show.
  ASSERT_EQ(ZLVnewdblannotation(handle, lp, "<&'\"", 0.1), 0);
  ASSERT_EQ(ZLVnewlongannotation(handle, lp, "p", 0), 0);
  const int cols[] = {0, 2};
  const double dv[] = {2.5, 0.1};  // the second equals the default: not written
  ASSERT_EQ(ZLVsetdblannotations(handle, lp, 0, 1, 2, cols, dv), 0);
  const int rows[] = {1};
  const ZLVLONG lv[] = {-7};
  ASSERT_EQ(ZLVsetlongannotations(handle, lp, 0, 2, 1, rows, lv), 0);
  const int obj[] = {0};
  const ZLVLONG zero[] = {0};
  // Setting the objective to the default still creates its object element, which stays empty in
  // the expected text. It is set after the rows yet written before them, so elements follow the
  // kind number, not the order of calls.
  ASSERT_EQ(ZLVsetlongannotations(handle, lp, 0, 0, 1, obj, zero), 0);
  ASSERT_EQ(ZLVwriteannotations(handle, lp, path.c_str()), 0);
  EXPECT_EQ(slurp(path),
            std::string(kHead) +
                "<ZELVOAnnotations>\n"
                "<ZELVOAnnotation name='&lt;&amp;&apos;&quot;' type='double' "
                "default='0.10000000000000001'>\n"
                "<object type='1'>\n"
                "<anno name='x0' index='0' value='2.5'/>\n"
                "</object>\n"
                "</ZELVOAnnotation>\n"
                "<ZELVOAnnotation name='p' type='long' default='0'>\n"
                "<object type='0'>\n"
                "</object>\n"
                "<object type='2'>\n"
                "<anno name='r1' index='1' value='-7'/>\n"
                "</object>\n"
                "</ZELVOAnnotation>\n"
                "</ZELVOAnnotations>\n");

  // Reading replaces what the problem holds.
  ASSERT_EQ(ZLVnewdblannotation(handle, lp, "extra", 1), 0);
  ASSERT_EQ(ZLVreadcopyannotations(handle, lp, path.c_str()), 0);
  ASSERT_EQ(ZLVgetnumdblannotations(handle, lp), 1);
  ASSERT_EQ(ZLVgetnumlongannotations(handle, lp), 1);
  EXPECT_EQ(dblname(0), "<&'\"");
  double def = 0;
  ASSERT_EQ(ZLVgetdblannotationdefval(handle, lp, 0, &def), 0);
  EXPECT_EQ(def, 0.1);
  // Column 2 was left out of the file and gets 0.1 back through the default, like columns 1 and 3,
  // which were not set.
  EXPECT_EQ(dbl(0, 1, 0, 3), (std::vector<double>{2.5, 0.1, 0.1, 0.1}));
  ZLVLONG out[4];
  ASSERT_EQ(ZLVgetlongannotations(handle, lp, 0, 2, out, 0, 3), 0);
  EXPECT_EQ(std::vector<ZLVLONG>(out, out + 4), (std::vector<ZLVLONG>{0, -7, 0, 0}));

  // The same through a compressed file.
  const std::string gz = path + ".gz";
  ASSERT_EQ(ZLVwriteannotations(handle, lp, gz.c_str()), 0);
  // 0x1f is the first byte of a gzip file; the .gz suffix alone selected compression.
  EXPECT_EQ(static_cast<unsigned char>(slurp(gz)[0]), 0x1f);
  // With the double annotation deleted, the values checked below can only come from the compressed
  // file.
  ASSERT_EQ(ZLVdeldblannotation(handle, lp, 0), 0);
  ASSERT_EQ(ZLVreadcopyannotations(handle, lp, gz.c_str()), 0);
  EXPECT_EQ(dbl(0, 1, 0, 1), (std::vector<double>{2.5, 0.1}));
}

TEST_F(AnnoFileTest, QuadraticConstraintsAreNamed) {
  ASSERT_EQ(ZLVnewcols(handle, lp, 1, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
  const int q[] = {0};
  const double v[] = {1};
  // Both constraints have one quadratic term, column 0 times itself, and no linear part. ball
  // becomes item 0 and disc item 1.
  ASSERT_EQ(ZLVaddqconstr(handle, lp, 0, 1, 1, 'L', nullptr, nullptr, q, q, v, "ball"), 0);
  ASSERT_EQ(ZLVaddqconstr(handle, lp, 0, 1, 2, 'L', nullptr, nullptr, q, q, v, "disc"), 0);
  ASSERT_EQ(ZLVnewdblannotation(handle, lp, "a", 0), 0);
  const int which[] = {1};
  const double dv[] = {4};
  ASSERT_EQ(ZLVsetdblannotations(handle, lp, 0, 5, 1, which, dv), 0);
  ASSERT_EQ(ZLVwriteannotations(handle, lp, path.c_str()), 0);
  EXPECT_NE(slurp(path).find("<anno name='disc' index='1' value='4'/>"), std::string::npos)
      << slurp(path);
  // Read back by name: the name wins over a wrong index.
  const std::string xml =
      "<ZELVOAnnotations><ZELVOAnnotation name='b' type='double' default='0'>"
      "<object type='5'><anno name='ball' index='1' value='3'/></object>"
      "</ZELVOAnnotation></ZELVOAnnotations>";
  ASSERT_EQ(read_text(xml), 0);
  // The 3 went to ball at 0 although its index said 1. Item 1 has the new default 0; the earlier 4
  // is gone.
  EXPECT_EQ(dbl(0, 5, 0, 1), (std::vector<double>{3, 0}));
}

TEST_F(AnnoFileTest, IndicesNamesAndPrefix) {
  // The fixture's four columns plus 16 make indices 0 to 19 valid, which index 16 and the range
  // read below need.
  ASSERT_EQ(ZLVnewcols(handle, lp, 16, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
  // Indices follow C number prefixes: 010 is octal and means column 8, not 10, and 0x10 means
  // column 16. The root's prefix is accepted although no xmlns declares it.
  const std::string xml =
      "<zelvo:ZELVOAnnotations><ZELVOAnnotation name='a' type='double' default='0'>"
      "<object type='1'>"
      "<anno index='010' value='8'/><anno index='0x10' value='16'/>"
      "<anno name='x1' index='3' value='1'/>"    // a known name wins over the index
      "<anno name='nope' index='5' value='5'/>"  // an unknown one falls back to it
      "</object></ZELVOAnnotation></zelvo:ZELVOAnnotations>";
  ASSERT_EQ(read_text(xml), 0);
  const std::vector<double> v = dbl(0, 1, 0, 19);
  EXPECT_EQ(v[8], 8);
  EXPECT_EQ(v[16], 16);
  EXPECT_EQ(v[1], 1);
  EXPECT_EQ(v[3], 0);
  EXPECT_EQ(v[5], 5);
}

TEST_F(AnnoFileTest, ReaderMessagesLeaveTheOldAnnotations) {
  const std::string A = "<ZELVOAnnotations><ZELVOAnnotation name='a' type='long' default='0'>";
  const std::string Z = "</ZELVOAnnotation></ZELVOAnnotations>";
  struct Case {
    // text is the start of the reason that follows the line number in the message; each xml is a
    // single line, so that number stays 1. Type names are case-sensitive, so Long fails. Object
    // type 6 is past the accepted 5, and index 4 is past the four columns 0 to 3. zz fails because
    // it has no index to fall back on.
    std::string xml, text;
  } cases[] = {
      {"<other/>", "unknown tag"},
      {"<ZELVOAnnotations><ZELVOAnnotations/></ZELVOAnnotations>",
       "unexpected <ZELVOAnnotations> tag"},
      {"<ZELVOAnnotation name='a' type='long' default='0'/>", "unexpected <ZELVOAnnotation> tag"},
      {"<ZELVOAnnotations><ZELVOAnnotation type='long' default='0'/></ZELVOAnnotations>",
       "missing name attribute"},
      {"<ZELVOAnnotations><ZELVOAnnotation name='a' default='0'/></ZELVOAnnotations>",
       "missing type attribute"},
      {"<ZELVOAnnotations><ZELVOAnnotation name='a' type='long'/></ZELVOAnnotations>",
       "missing default attribute"},
      {"<ZELVOAnnotations><ZELVOAnnotation name='a' type='Long' default='0'/></ZELVOAnnotations>",
       "invalid type attribute"},
      {"<ZELVOAnnotations><ZELVOAnnotation name='a' type='long' default='1.5'/>"
       "</ZELVOAnnotations>",
       "invalid default attribute"},
      {"<ZELVOAnnotations><object type='1'/></ZELVOAnnotations>", "unexpected <object> tag"},
      {A + "<object/>" + Z, "missing type attribute"},
      {A + "<object type='6'/>" + Z, "invalid type attribute"},
      {A + "<anno index='0' value='1'/>" + Z, "unexpected <anno> tag"},
      {A + "<object type='1'><anno index='0'/></object>" + Z, "missing value attribute"},
      {A + "<object type='1'><anno value='1'/></object>" + Z, "missing name or index attribute"},
      {A + "<object type='1'><anno index='4' value='1'/></object>" + Z,
       "invalid name or index attribute"},
      {A + "<object type='1'><anno name='zz' value='1'/></object>" + Z,
       "invalid name or index attribute"},
      {A + "<object type='1'><anno index='0' value='x'/></object>" + Z,
       "invalid value attribute"},
      {"<ZELVOAnnotations>", "parse error"},
  };
  // The kept annotation is a double and no case declares a valid double one. A long count above 0
  // would therefore reveal a partly stored read.
  ASSERT_EQ(ZLVnewdblannotation(handle, lp, "kept", 3), 0);
  for (const Case &c : cases) {
    errors.lines.clear();
    EXPECT_EQ(read_text(c.xml), 1425) << c.xml;
    EXPECT_NE(errors.all().find("XML parsing error at line 1: " + c.text), std::string::npos)
        << c.xml << " -> " << errors.all();
    // A handler's stop is reported by the parsing layer as well.
    EXPECT_EQ(errors.lines.size(), c.text == "parse error" ? 1u : 2u) << c.xml;
    EXPECT_EQ(errors.lines.back(), "ZELVO Error  1425: XML parsing error at line 1: parse error.\n")
        << c.xml;
    EXPECT_EQ(ZLVgetnumdblannotations(handle, lp), 1) << c.xml;
    EXPECT_EQ(ZLVgetnumlongannotations(handle, lp), 0) << c.xml;
  }
  // Fewer than four bytes cannot start a document.
  EXPECT_EQ(read_text(""), 1426);
  EXPECT_EQ(ZLVgetnumdblannotations(handle, lp), 1);
  EXPECT_EQ(dblname(0), "kept");

  // Duplicate names under the data check, an empty path and a missing file
  // fail without touching the problem's annotations either.
  datacheck(1);
  // The text closes the first annotation and opens a second one also named a; each is valid alone
  // and only the pair is refused.
  EXPECT_EQ(read_text(A + "</ZELVOAnnotation><ZELVOAnnotation name='a' type='long' default='1'>" +
                      Z),
            1222);
  EXPECT_EQ(ZLVreadcopyannotations(handle, lp, ""), 1003);
  EXPECT_EQ(ZLVreadcopyannotations(handle, lp, (path + ".missing").c_str()), 1423);
  // A null path has its own code, and is refused here although the buffer call in read_text takes
  // null in that place.
  EXPECT_EQ(ZLVreadcopyannotations(handle, lp, nullptr), 1004);
  EXPECT_EQ(ZLVgetnumdblannotations(handle, lp), 1);
  EXPECT_EQ(ZLVgetnumlongannotations(handle, lp), 0);
  EXPECT_EQ(dblname(0), "kept");
}

TEST_F(AnnoFileTest, ObjectiveNameIdentifiesTheObjective) {
  ASSERT_EQ(ZLVcopyobjname(handle, lp, "cost"), 0);
  ASSERT_EQ(ZLVnewlongannotation(handle, lp, "o", 0), 0);
  const int zero[] = {0};
  const ZLVLONG one[] = {1};
  ASSERT_EQ(ZLVsetlongannotations(handle, lp, 0, 0, 1, zero, one), 0);
  ASSERT_EQ(ZLVwriteannotations(handle, lp, path.c_str()), 0);
  EXPECT_NE(slurp(path).find("<anno name='cost' index='0' value='1'/>"), std::string::npos);
  // Index 1 disagrees with the name, and the name decides. The 5 differs from both the default 0
  // and the 1 stored before, so it must come from this text.
  ASSERT_EQ(read_text("<ZELVOAnnotations><ZELVOAnnotation name='o' type='long' default='0'>"
                      "<object type='0'><anno name='cost' index='1' value='5'/></object>"
                      "</ZELVOAnnotation></ZELVOAnnotations>"),
            0);
  ZLVLONG v = 0;
  ASSERT_EQ(ZLVgetlongannotations(handle, lp, 0, 0, &v, 0, 0), 0);
  EXPECT_EQ(v, 5);
}

// Indicator constraints are written with their names and found by them.
TEST_F(AnnoFileTest, IndicatorConstraintNamesIdentifyTheirObjects) {
  const int ind[] = {1, 2};
  const double val[] = {1, 1};
  ASSERT_EQ(ZLVaddindconstr(handle, lp, 0, 0, 2, 1.0, 'L', ind, val, "ic0"), 0);
  ASSERT_EQ(ZLVaddindconstr(handle, lp, 0, 0, 2, 2.0, 'L', ind, val, "ic1"), 0);
  ASSERT_EQ(ZLVnewdblannotation(handle, lp, "w", 0), 0);
  const int one[] = {1};
  const double v[] = {2.5};
  ASSERT_EQ(ZLVsetdblannotations(handle, lp, 0, 4, 1, one, v), 0);
  ASSERT_EQ(ZLVwriteannotations(handle, lp, path.c_str()), 0);
  EXPECT_NE(slurp(path).find("<object type='4'>\n<anno name='ic1' index='1' value='2.5'/>"),
            std::string::npos)
      << slurp(path);
  ASSERT_EQ(read_text("<ZELVOAnnotations><ZELVOAnnotation name='w' type='double' default='0'>"
                      "<object type='4'><anno name='ic0' index='1' value='7'/>"
                      "<anno name='none' index='1' value='8'/></object>"
                      "</ZELVOAnnotation></ZELVOAnnotations>"),
            0);
  // The name ic0 overrides index 1 and puts 7 at 0, while the unknown name none falls back to
  // index 1. Had the index won, item 0 would be 0.
  EXPECT_EQ(dbl(0, 4, 0, 1), (std::vector<double>{7, 8}));
}

TEST_F(AnnoFileTest, VariablesExpandInAttributes) {
  setenv("ZELVO_ANNO_TEST_NAME", "fromenv", 1);
  // Clears a value inherited from the environment, since the expected name relies on this variable
  // being unset.
  unsetenv("ZELVO_ANNO_TEST_UNSET");
  // The set variable gives fromenv, the doubled dollar sign gives a single one, and the unset
  // variable gives nothing.
  ASSERT_EQ(read_text("<ZELVOAnnotations><ZELVOAnnotation name='$(ZELVO_ANNO_TEST_NAME)$$"
                      "$(ZELVO_ANNO_TEST_UNSET)' type='double' default='2'/></ZELVOAnnotations>"),
            0);
  EXPECT_EQ(dblname(0), "fromenv$");
}

TEST_F(AnnoFileTest, BendersPartitionOfAnIncompatibleProblem) {
  // The writer sets the problem's own annotations aside; a problem with a
  // ranged row has no decomposition, and nothing is written.
  ASSERT_EQ(ZLVnewlongannotation(handle, lp, "zlvBendersPartition", 0), 0);
  EXPECT_EQ(ZLVwritebendersannotation(handle, lp, nullptr), 1004);
  EXPECT_EQ(ZLVwritebendersannotation(handle, lp, path.c_str()), 2004);
  // Still one: the annotation created above is in place after the failed write.
  EXPECT_EQ(ZLVgetnumlongannotations(handle, lp), 1);
  EXPECT_EQ(slurp(path), "");
}

}  // namespace
