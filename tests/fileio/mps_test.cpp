// Column-oriented model files: reading netlib models and small fixtures,
// refusing malformed files without touching the problem, and writing
// models that read back exactly.
#include <gtest/gtest.h>

#include <limits>

#include <cfloat>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <unistd.h>
#include <string>
#include <vector>

#include "fileiofixture.h"
#include "mpsmodel.h"
#include "support/failalloc.h"
#include "support/support.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/fileio/mpsread.h"
#include "zelvo/fileio/mpswrite.h"
#include "zelvo/fileio/readmat.h"
#include "zelvo/fileio/rwutil.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvio.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/model/load.h"
#include "zelvo/simplex/superbas.h"
#include "zelvo/runtime/nameset32.h"
#include "zelvo/analysis/zlvmultiobj.h"

namespace {

// The dispatch links the readers weakly; a static link pulls them in only
// when something names them.
[[gnu::used]] ReaderFunction const kReader = &mpsread_read;
// The attribute keeps the pointer in the object file although no code reads it. Without it the
// compiler may drop an unused constant of internal linkage, and with it the reference that pulls
// the writer into a static link.
[[gnu::used]] int (*const kWriter)(ZLVENV *, ZLVLP *, const char *) = &mpswrite_write_file;

// Offers two views of a read. read_text goes through the public call and loads the result into lp,
// where snapshot makes it comparable; read_output stops at the reader's own output, for details
// that loading would hide, such as vector names, capacities and null arrays.
class MpsTest : public FileTest {
 protected:
  // The file type argument is null, so the ending of the name has to tell the format. The length
  // goes along with the bytes, which lets a text with zero bytes inside reach the reader whole.
  int read_text(const std::string &text, const char *name = "fixture.mps") {
    return ZLVEreadcopyprob(handle, lp, name, reinterpret_cast<const ZLVBYTE *>(text.data()),
                            static_cast<ZLVLONG>(text.size()), nullptr);
  }
  Model snapshot() { return take_snapshot(handle, lp); }
  // Runs the reader alone on the text; the caller frees the output.
  int read_output(const std::string &text, ReaderOutput *o) {
    ZLVFILE *stream = nullptr;
    EXPECT_EQ(zlvio_open_stream(env->allocator, env, nullptr, text.data(), nullptr, nullptr,
                                nullptr, "rb", nullptr, text.size(), nullptr, "ISO-8859-1",
                                ZLVIO_COMPRESS_DETECT, &stream),
              0);
    // The output is initialised before the read, so that its fields are defined whatever the
    // reader gets to fill. The stream is closed on success and failure alike, and only then is the
    // status returned.
    rwutil_init_output(env, o);
    const int s = mpsread_read(env, "fixture.mps", stream, o);
    zlvio_close_stream(env->allocator, 0, &stream);
    return s;
  }
};

// One model with an entry for many rules at once: a free row besides the objective, an integer
// column between markers, an objective constant in the RHS section, ranges on an L and an E row,
// and upper bounds with no lower bound given. Later tests load it as the known good problem.
const char *kSmall =
    "NAME          SMALL\n"
    "ROWS\n"
    " N  cost\n"
    " L  lim1\n"
    " G  lim2\n"
    " E  myeqn\n"
    " N  extra\n"
    "COLUMNS\n"
    "    x1        cost         1.0   lim1         1.0\n"
    "    x1        lim2         1.0   extra        9.0\n"
    "    MARKER                 'MARKER'                 'INTORG'\n"
    "    y.odd#1   cost         2.0   lim1         1.0\n"
    "    y.odd#1   myeqn       -1.0\n"
    "    MARKER                 'MARKER'                 'INTEND'\n"
    "    z         cost        -1.0   myeqn        1.0\n"
    "    w         lim2         3e0\n"
    "RHS\n"
    "    RHS       cost       -12.5   lim1         4.0\n"
    "    RHS       lim2         1.0   myeqn        7.0\n"
    "    RHS       extra        5.0\n"
    "RANGES\n"
    "    RNG       lim1         2.5   myeqn       -4.0\n"
    "BOUNDS\n"
    " UP BND       x1           4.0\n"
    " UP BND       z           -5.0\n"
    " MI BND       w\n"
    "ENDATA\n";

TEST_F(MpsTest, SmallModelReadsAsTheFileSays) {
  ASSERT_EQ(read_text(kSmall), 0) << errors;
  const Model m = snapshot();
  ASSERT_EQ(m.rows, 3);  // the free row "extra" is dropped
  ASSERT_EQ(m.cols, 4);
  // The file has ten entries. Three belong to the objective row cost and one to the dropped row
  // extra, which leaves six in the matrix.
  EXPECT_EQ(m.nz, 6);
  EXPECT_EQ(m.row_names, (std::vector<std::string>{"lim1", "lim2", "myeqn"}));
  EXPECT_EQ(m.col_names, (std::vector<std::string>{"x1", "y.odd#1", "z", "w"}));
  // The two rows with a RANGES entry, lim1 (L) and myeqn (E), both turn into ranged rows of sense
  // R; lim2 has none and stays G.
  EXPECT_EQ(m.sense, "RGR");
  EXPECT_EQ(m.rhs, (std::vector<double>{4.0, 1.0, 7.0}));
  // A ranged row runs between rhs and rhs plus range. The L row lim1 with rhs 4 and range 2.5
  // covers 1.5 to 4, stored as -2.5. The E row myeqn with rhs 7 takes the sign of its entry: -4
  // gives 3 to 7.
  EXPECT_EQ(m.range, (std::vector<double>{-2.5, 0.0, -4.0}));
  EXPECT_EQ(m.obj, (std::vector<double>{1.0, 2.0, -1.0, 0.0}));
  // A right-hand side on the objective row is the negated constant, so the entry -12.5 becomes an
  // offset of 12.5.
  EXPECT_EQ(m.offset, 12.5);
  // z has only an upper bound of -5. Keeping the default lower bound 0 would make the column
  // infeasible, so it moves to minus infinity, with the warning checked below. For w the MI record
  // does the same openly.
  EXPECT_EQ(m.lb, (std::vector<double>{0.0, 0.0, -1e20, -1e20}));
  EXPECT_EQ(m.ub, (std::vector<double>{4.0, 1.0, -5.0, 1e20}));
  // y.odd#1 is an integer column without a bound record, which defaults to 0 and 1 and therefore
  // loads as binary.
  EXPECT_EQ(m.ctype, "CBCC");
  EXPECT_NE(warnings.find("changed to minus infinity"), std::string::npos);
  EXPECT_NE(warnings.find("Column 'w' in bound 'BND' is Free"), std::string::npos);
}

// Each bound warning is printed for 20 columns of a vector, then counted in
// one summary line; a second vector is checked and warned about but leaves
// the model's bounds alone.
TEST_F(MpsTest, BoundWarningsStopAtTwentyPerVector) {
  std::string text = "NAME t\nROWS\n N obj\n L r\nCOLUMNS\n";
  // Two columns more than the limit of twenty: vector A then gives twenty printed warnings and a
  // summary that counts the other two.
  for (int j = 0; j < 22; ++j) text += "    c" + std::to_string(j) + " r 1\n";
  text += "RHS\n    RHS r 1\nBOUNDS\n";
  for (int j = 0; j < 22; ++j) text += " UP A c" + std::to_string(j) + " -1\n";
  // Neither record of vector B may reach the model. If they did, c0 would get the upper bound -5
  // and c1 the lower bound 3, and the two uniform vectors compared below would differ.
  text += " UP B c0 -5\n LO B c1 3\nENDATA\n";
  ASSERT_EQ(read_text(text), 0) << errors;
  const Model m = snapshot();
  EXPECT_EQ(m.lb, std::vector<double>(22, -1e20));
  EXPECT_EQ(m.ub, std::vector<double>(22, -1.0));
  auto count = [&](const std::string &what) {
    size_t n = 0;
    // The search resumes one character after each hit, so it counts every occurrence and ends at
    // npos.
    for (size_t at = warnings.find(what); at != std::string::npos; at = warnings.find(what, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("' in bound 'A'\n          changed to minus infinity.\n"), 20u) << warnings;
  EXPECT_EQ(count("2 Minus-infinity warnings not printed.\n"), 1u) << warnings;
  // The count of printed warnings starts again with each vector: c0 in B is still reported
  // although A has used up its twenty.
  EXPECT_EQ(count("Lower bound on column 'c0' in bound 'B'\n"), 1u) << warnings;
  EXPECT_EQ(count("Warning:  More than one bound set specified. Only the first set is used.\n"), 1u)
      << warnings;
}

// Thousands of rows and columns: the name lookups keep finding every name
// while the stores and their lookup tables grow during the read, from the
// default start capacities and from start capacities of 1.
TEST_F(MpsTest, ManyNamesAreFoundWhileTheNameStoresGrow) {
  const int n = 4000;
  std::string text = "NAME          MANY\nROWS\n N  cost\n";
  for (int i = 0; i < n; ++i) text += " L  r" + std::to_string(i) + "\n";
  text += "COLUMNS\n";
  // Column j gets its entries on two lines: j + 1 in row j and -1 in row (7j + 3) mod 4000. The
  // two rows never coincide, because 6j + 3 is odd and so no multiple of 4000; a shared row would
  // be refused as a repeated entry.
  for (int j = 0; j < n; ++j) {
    const std::string c = "    c" + std::to_string(j);
    text += c + "  cost  1  r" + std::to_string(j) + "  " + std::to_string(j + 1) + "\n";
    text += c + "  r" + std::to_string((7 * j + 3) % n) + "  -1\n";
  }
  text += "RHS\n";
  for (int i = 0; i < n; ++i) text += "    RHS  r" + std::to_string(i) + "  " + std::to_string(i) + "\n";
  text += "BOUNDS\n";
  for (int j = 0; j < n; j += 97) text += " UP BND  c" + std::to_string(j) + "  " + std::to_string(j) + "\n";
  text += "ENDATA\n";
  // The order matters: the first pass runs with the default capacities, and the second sets the
  // three limits to 1, which then stay set. With a capacity of 1 nearly every new name, column and
  // entry lies beyond the room reserved at the start.
  for (const int start : {0, 1}) {
    SCOPED_TRACE(start);
    if (start == 1) {
      ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_ROWREADLIM, 1), 0);
      ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_COLREADLIM, 1), 0);
      ASSERT_EQ(ZLVsetlongparam(handle, ZLV_PARAM_NZREADLIM, 1), 0);
    }
    ASSERT_EQ(read_text(text), 0) << errors;
    const Model m = snapshot();
    ASSERT_EQ(m.rows, n);
    ASSERT_EQ(m.cols, n);
    // Each column also has an objective entry, but that goes to the objective vector, so two
    // matrix entries per column remain.
    ASSERT_EQ(m.nz, 2LL * n);
    for (int i = 0; i < n; ++i) ASSERT_EQ(m.rhs[i], double(i)) << i;
    for (int j = 0; j < n; ++j) {
      // The order of a column's two entries is not assumed: b is the position that holds row j.
      // The other position is 2 * beg + 1 - b, so with beg = 10 and b = 11 it is 10.
      const long long b = m.beg[j] + (m.ind[m.beg[j]] == j ? 0 : 1);
      ASSERT_EQ(m.ind[b], j) << j;
      ASSERT_EQ(m.val[b], double(j + 1)) << j;
      ASSERT_EQ(m.ind[m.beg[j] + m.beg[j] + 1 - b], (7 * j + 3) % n) << j;
      ASSERT_EQ(m.ub[j], j % 97 == 0 ? double(j) : 1e20) << j;
    }
    int index = -1;
    ASSERT_EQ(ZLVgetrowindex(handle, lp, "r3999", &index), 0);
    EXPECT_EQ(index, n - 1);
    ASSERT_EQ(ZLVgetcolindex(handle, lp, "c2918", &index), 0);
    EXPECT_EQ(index, 2918);
  }
}

TEST_F(MpsTest, ObjectiveSenseObjectiveNameAndIntegerBounds) {
  const std::string text =
      "NAME x\n"
      "OBJSENSE\n"
      "    MAXIMIZE\n"
      "OBJNAME\n"
      "    second\n"
      "ROWS\n"
      " N  first\n"
      " N  second\n"
      " L  r\n"
      "COLUMNS\n"
      "    MARKER                 'MARKER'                 'INTORG'\n"
      "    a  first 1  second 3\n"
      "    a  r 1\n"
      "    b  r 1\n"
      "    c  r 1\n"
      "    d  r 1\n"
      "    MARKER                 'MARKER'                 'INTEND'\n"
      "    e  r 1\n"
      "RHS\n"
      "    RHS  r 1\n"
      "BOUNDS\n"
      " UP BND  b  5\n"
      " lo BND  c  0\n"
      " UP BND  d  1.5\n"
      " UI BND  e  1\n"
      "ENDATA\n";
  ASSERT_EQ(read_text(text), 0) << errors;
  const Model m = snapshot();
  EXPECT_EQ(m.objsen, -1);
  EXPECT_EQ(m.obj[0], 3.0);  // the named objective wins
  EXPECT_EQ(m.rows, 1);
  // Column by column: a has no bound record and becomes binary; b has the upper bound 5; c gets a
  // lower bound, which already switches off the default upper bound of 1; d keeps 1.5 with a
  // warning; e lies outside the markers, but UI makes it integer, and its range from 0 to 1 makes
  // it binary. The lower-case lo is accepted as LO.
  EXPECT_EQ(m.ctype, "BIIIB");
  EXPECT_EQ(m.ub, (std::vector<double>{1.0, 5.0, 1e20, 1.5, 1.0}));
  EXPECT_NE(warnings.find("Non-integral bound value 1.5"), std::string::npos);
  // Integral bounds draw no warning.
  EXPECT_EQ(warnings.find("Non-integral bound value 1 "), std::string::npos) << warnings;
  EXPECT_EQ(warnings.find("Non-integral bound value 5 "), std::string::npos) << warnings;
}

// The named objective changes places with the first N row; the other
// objectives keep their file order.
TEST_F(MpsTest, NamedObjectiveChangesPlacesWithTheFirstObjectiveRow) {
  // In the first case c changes places with n1, so a and b keep their order behind it. In the
  // second a is itself the first N row and lands where c stood, giving c, b, a. The third shows
  // that the named row needs no attributes of its own.
  struct Case {
    const char *rows;
    std::vector<std::string> names;
  } cases[] = {
      {" N  n1\n N  a 1 1 0 0\n N  b 2 1 0 0\n N  c 3 1 0 0\n", {"c", "a", "b"}},
      {" N  a 1 1 0 0\n N  b 2 1 0 0\n N  c 3 1 0 0\n", {"c", "b", "a"}},
      {" N  a 1 1 0 0\n N  b 2 1 0 0\n N  c\n", {"c", "b", "a"}},
  };
  for (const Case &c : cases) {
    const std::string text = std::string("NAME m\nOBJNAME\n    c\nROWS\n") + c.rows +
                             " L  r\nCOLUMNS\n    x  a 1  b 2\n    x  c 3  r 1\nRHS\nENDATA\n";
    SCOPED_TRACE(text);
    ASSERT_EQ(read_text(text), 0) << errors;
    std::vector<std::string> names;
    // Only as many objectives are asked for as the case lists, so what became of n1 in the first
    // case is left open.
    for (int k = 0; k < static_cast<int>(c.names.size()); ++k) {
      char buffer[32] = {0};
      ZLVSIZE surplus = 0;
      ASSERT_EQ(ZLVmultiobjgetname(handle, lp, k, buffer, sizeof buffer, &surplus), 0) << errors;
      names.push_back(buffer);
    }
    EXPECT_EQ(names, c.names);
  }
}

TEST_F(MpsTest, AfiroAndE226AsCountedFromTheFiles) {
  ASSERT_EQ(ZLVreadcopyprob(handle, lp, zelvo_test::data_path("netlib/afiro.mps.gz").c_str(),
                            nullptr),
            0)
      << errors;
  Model m = snapshot();
  EXPECT_EQ(m.rows, 27);  // 8 E and 19 L rows; the N row is the objective
  EXPECT_EQ(m.cols, 32);
  EXPECT_EQ(m.nz, 83);
  EXPECT_EQ(std::count(m.sense.begin(), m.sense.end(), 'E'), 8);
  // The rows are looked up by name, which keeps these checks independent of the order in which the
  // reader stores rows.
  EXPECT_EQ(m.rhs[m.row("X50")], 310.0);
  EXPECT_EQ(m.rhs[m.row("R23")], 44.0);
  EXPECT_EQ(m.offset, 0.0);
  ASSERT_EQ(ZLVreadcopyprob(handle, lp, zelvo_test::data_path("netlib/e226.mps.gz").c_str(),
                            nullptr),
            0)
      << errors;
  m = snapshot();
  EXPECT_EQ(m.offset, 7.113);  // RHS entry -7.113 on the objective row
}

// Malformed files: the code, the message with its line number, and the
// problem left as it was.
// Binary bytes after a valid start: control bytes begin skipped lines.
const char kGarbage[] = "NAME t\nROWS\n N obj\n\x01\x02\xff\xfe garbage\0\0\n\x7f\x80\x81\n";

// Each case is read over a problem that is already loaded. The reader has to collect the whole
// file before anything is handed to the problem, otherwise an error in a late section such as
// BOUNDS or PWLCON would leave a half-replaced model behind.
TEST_F(MpsTest, MalformedFilesLeaveTheProblemUntouched) {
  ASSERT_EQ(read_text(kSmall, "good.mps"), 0) << errors;
  // The reference for every refused case below; it is compared as a whole model, not by single
  // fields.
  const Model before = snapshot();
  const std::string head = "NAME t\nROWS\n N obj\n L r1\nCOLUMNS\n";
  // The text is a std::string because one case contains zero bytes, at which a C string would end.
  // A code of 0 marks a text that must be accepted; otherwise message has to occur somewhere in
  // the collected errors, and an exact match is not required.
  struct Case {
    std::string text;
    int code;
    const char *message;
  } cases[] = {
      {"", 1441, "No NAME section"},
      {"ROWS\n N obj\n", 1441, "Line 1: No NAME section"},
      {"NAME t\nCOLUMNS\n", 1471, "Line 2: No ROWS section"},
      {"NAME t\nROWS\n N obj\n L r1\nRHS\n", 1472, "Line 5: No COLUMNS section"},
      {"NAME t\nROWS\n X obj\n", 1453, "Line 3: No row sense"},
      {"NAME t\nROWS\n L r1\nCOLUMNS\n", 1476, "No objective row found"},
      {"NAME t\nROWS\n N obj\n L r1\n L r1\nCOLUMNS\n", 1445, "Row 'r1' repeats"},
      {head + "    x r1 1.0q\n", 1434, "Line 6: Couldn't convert '1.0q' to a number"},
      {head + "    x r1 1e999\n", 1435, "Line 6"},
      {head + "    x nope 1\n", 1448, "Line 6: 'nope' is not a row name"},
      {head + "    x r1 1\n    x r1 2\nRHS\nENDATA\n", 1443, "Column 'x' has repeated row 'r1'"},
      {head + "    x r1 1\n    y r1 1\n    x obj 1\nRHS\nENDATA\n", 1446, "Column 'x' repeats"},
      // Repeated column names are found only after the whole file: the
      // errors of later sections and repeated entries come first.
      {head + "    x r1 1\n    x r1 2\n    y r1 1\n    x obj 1\nRHS\nENDATA\n", 1443,
       "Column 'x' has repeated row 'r1'"},
      {head + "    x r1 1\n    y r1 1\n    x obj 1\nBOGUS\n", 1473, "Line 9"},
      {head + "    x r1 1\n", 1473, "Unrecognized section marker"},
      {head + "    x r1 1\nRHS\n    RHS r1 1\n", 1473, "Line 8"},
      {head + "    x r1 1\nBOGUS\n", 1473, "Line 7"},
      {head + "    x r1 1\nRHS\n    A r1 1\n    B r1 1\n    A r1 2\nENDATA\n", 1447,
       "Line 10: RHS 'A' repeats"},
      {head + "    x r1 1\nRANGES\n    R r1 1\n    R r1 2\nENDATA\n", 1444,
       "RANGES 'R' has repeated row 'r1'"},
      {head + "    x r1 1\nBOUNDS\n UP B y 1\nENDATA\n", 1449, "Line 8: 'y' is not a column name"},
      {head + "    x r1 1\nBOUNDS\n LO B x 1\n FX B x 1\nENDATA\n", 1454, "Line 9: 'FX'"},
      {head + "    x r1 1\nBOUNDS\n FR B x\n FR B x\nENDATA\n", 1455, "Line 9: 'FR'"},
      {head + "    x r1 1\nBOUNDS\n UP B x 1\n SC B x 2\nENDATA\n", 1458, "Repeated upper"},
      {head + "    x r1 1\nBOUNDS\n XX B x 1\nENDATA\n", 1457, "Unrecognized bound type 'XX'"},
      {head + "    x r1 1\nBOUNDS\n UP B x 1\nRANGES\n", 1474, "'RANGES' section out of order"},
      {head + "    x r1 1\nRHS\nENDATA junk\nMORE\n", 0, ""},
      {head + "    x r1 1\nBOUNDS\n UP B x 1\nTRAILER\n", 1462, "Line 9"},
      {head + "    M 'MARKER' 'INTORG'\n    M 'MARKER' 'INTORG'\n", 1480, "Line 7"},
      // A marker line naming the column just read is an entry of it; its
      // value field is converted before the row is looked up.
      {head + "    x r1 1\n    x 'MARKER' 'INTORG'\n", 1434,
       "Line 7: Couldn't convert ''INTORG'' to a number"},
      {head + "    x r1 1\n    S1 x 'MARKER' 'SOSORG'\n", 1434,
       "Line 7: Couldn't convert ''SOSORG'' to a number"},
      {"NAME t\nROWS\n N obj\n L r1\n" + std::string(50000, 'x') + "\n", 1465, "Line 5"},
      {std::string(kGarbage, sizeof kGarbage - 1), 1472, "Line 5"},
      {head + "    x r1 1\nSOS\n S3 s\n    x 1\nENDATA\n", 1442, "Line 8: Unrecognized SOS type: S3"},
      {head + "    x r1 1\nSOS\n    x 1\nENDATA\n", 3301, "Line 8: Missing SOS type"},
      {head + "    x r1 1\nSOS\n S1 s\n x", 3301, "Line 9: Missing SOS type"},  // truncated
      {head + "    s1 'MARKER' 'SOSORG'\n    s2 'MARKER' 'SOSORG'\n", 1482, "Line 7"},
      {head + "    s1 'MARKER' 'SOSEND'\n", 1483, "Line 6"},
      {head + "    S3 s1 'MARKER' 'SOSORG'\n", 1442, "Line 6: Unrecognized SOS type: S3"},
      {"NAME t\nROWS\n N obj\nUSERCUTS\n N c1\nCOLUMNS\n", 1438,
       "Line 5: Illegal lazy constraint or user cut"},
      {"NAME t\nROWS\n N obj\n L r1\nLAZYCONS\n L z\nCOLUMNS\n    x r1 1 z 1\nRANGES\n"
       "    R z 1\nENDATA\n",
       1438, "Line 10: Illegal lazy constraint"},
      {head + "    x r1 1\nINDICATORS\n if r1 x 1\nENDATA\n", 1439, "Line 8: Illegal indicator"},
      {head + "    x r1 1\nPWLNAM\n p y x 1\nENDATA\n", 1213,
       "missing field in piecewise linear expression definition on line 8"},
      {head + "    x r1 1\n    y r1 1\nPWLNAM\n p y x 0 1\n p y x 0 1\nENDATA\n", 1445,
       "duplicate piecewise liner expression name p.\nZELVO Error  1445: Row 'p' repeats.\n"},
      {head + "    x r1 1\n    y r1 1\nPWLNAM\n p y x 0 1\nPWLCON\n q 1 2\nENDATA\n", 1210,
       "name q is not found in the PWLNAM section"},
      {head + "    x r1 1\n    y r1 1\nPWLNAM\n p y nox 0 1\nPWLCON\n p 1 2\nENDATA\n", 1210,
       "variable name nox in piecewise liner expression p is not found"},
      {head + "    x r1 1\nPWLCONSTRAINTS\n p 1 2\nENDATA\n", 1462, "Line 7"},
      {head + "    x r1 1\nINDICATORS\n IF r1 x 0.5\nENDATA\n", 1439, "Line 8"},
      {head + "    x r1 1\nINDICATORS\n IF obj x 1\nENDATA\n", 1439, "Line 8"},
      {head + "    x r1 1\nINDICATORS\n IF r1 x 1\n IF r1 x 0\nENDATA\n", 1445, "Row 'r1' repeats"},
      {head + "    x r1 1\nINDICATORS\n IF r1 q 1\nENDATA\n", 1449, "Line 8: 'q' is not a column"},
      {head + "    x r1 1\nINDICATORS\n IF nope x 1\nENDATA\n", 1448, "Line 8: 'nope' is not a row"},
      {head + "    x r1 1\nRHS\n    rhs r1 1\nQCMATRIX   r1\n    x x 1\nINDICATORS\n IF r1 x 1\nENDATA\n",
       1605, "Line 12: Illegal quadratic term in a constraint"},
      {"NAME t\nROWS\n N obj 1 2 3\n", 1488, "missing number"},
      {"NAME t\nROWS\n N obj 1 2 -1 0\n", 1488, "Line 3: Illegal attribute description for multi-objective: invalid AbsTol value"},
      {"NAME t\nROWS\n N obj 1 2 0 1.5\n", 1488, "invalid RelTol value"},
      {"NAME t\nROWS\n N obj 1.5 2 0 0\n", 1434, "Line 3: Couldn't convert '1.5'"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text.substr(0, 200));
    // Messages pile up in this string, so without clearing it a case could pass on the text of the
    // one before.
    errors.clear();
    const int status = read_text(c.text);
    if (c.code == 0) {
      EXPECT_EQ(status, 0) << errors;
      // The accepted text has replaced the problem. The good model is loaded again, so that the
      // following cases can still be compared with the snapshot taken at the start.
      ASSERT_EQ(read_text(kSmall, "good.mps"), 0);
      continue;
    }
    EXPECT_EQ(status, c.code) << errors;
    EXPECT_NE(errors.find(c.message), std::string::npos) << errors;
    EXPECT_EQ(snapshot(), before);
  }
}

TEST_F(MpsTest, TruncatedCompressedFileLeavesTheProblemUntouched) {
  ASSERT_EQ(read_text(kSmall, "good.mps"), 0) << errors;
  const Model before = snapshot();
  FILE *f = std::fopen(zelvo_test::data_path("netlib/afiro.mps.gz").c_str(), "rb");
  ASSERT_NE(f, nullptr);
  std::string gz(4096, '\0');
  // Cuts the buffer to the bytes really read, so that the cut positions below are fractions of
  // real data and not of padding.
  gz.resize(std::fread(gz.data(), 1, gz.size(), f));
  std::fclose(f);
  // Cut inside the compressed data and right after the gzip header.
  for (size_t cut : {gz.size() / 3, gz.size() / 2, size_t{12}}) {
    SCOPED_TRACE(cut);
    errors.clear();
    EXPECT_NE(read_text(gz.substr(0, cut), "cut.mps.gz"), 0);
    // A nonzero status is not enough: the failure also has to leave a message. Only the fact is
    // checked, since the cut position decides what the reader meets first.
    EXPECT_FALSE(errors.empty());
    EXPECT_EQ(snapshot(), before);
  }
}

// Every RHS, RANGES and BOUNDS line names its vector first; a missing
// value reads as 0. Only a line of the classic layout with nothing before
// column 15 and entry pairs alone has its vector name left blank.
TEST_F(MpsTest, VectorNamesAndMissingValues) {
  const std::string head = "NAME t\nROWS\n N obj\n L r1\n L r2\nCOLUMNS\n    x r1 1\n    y r2 1\n";
  // In the second case the RANGES entry for r2 has no value. It reads as 0 and is negated for an L
  // row, hence -0.0, which compares equal to 0.0. The UP record for x without a value gives the
  // upper bound 0; as 0 is not negative, the lower bound stays at 0.
  struct Case {
    std::string sections;
    std::vector<double> rhs, range, lb, ub;
    const char *rhs_name;
    bool empty_warning;
  } cases[] = {
      {"RHS\n    RHS r1\n    RHS r2 5 r1\nENDATA\n", {0, 5}, {0, 0}, {0, 0}, {1e20, 1e20}, "RHS",
       true},
      {"RHS\n    R1 r1 5\nRANGES\n    RNG r2\nBOUNDS\n UP BND x\n FR BND y\nENDATA\n", {5, 0},
       {0, -0.0}, {0, -1e20}, {0, 1e20}, "R1", true},
      {"RHS\n              r1 5 r2 6\nRANGES\n              r1 2\nENDATA\n", {5, 6}, {-2, 0},
       {0, 0}, {1e20, 1e20}, "rhs", false},
      // The blank vector comes first: a named one after it is another.
      {"RHS\n              r1 5\n              r2 6\n    A r2 7\nENDATA\n", {5, 6}, {0, 0},
       {0, 0}, {1e20, 1e20}, "rhs", false},
  };
  std::string results;
  // The selection messages go to the results channel, which this test collects in a local string
  // of its own.
  message_addfuncdest(env, env_results_channel(env), &results, capture);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.sections);
    warnings.clear();
    ASSERT_EQ(read_text(head + c.sections), 0) << errors;
    const Model m = snapshot();
    EXPECT_EQ(m.rhs, c.rhs);
    EXPECT_EQ(m.range, c.range);
    EXPECT_EQ(m.lb, c.lb);
    EXPECT_EQ(m.ub, c.ub);
    EXPECT_EQ(warnings.find("Empty numeric fields read as zeros") != std::string::npos,
              c.empty_warning)
        << warnings;
    // The name of the right-hand side vector is checked on the reader's own output, so the same
    // text is read a second time without loading it.
    ReaderOutput o;
    ASSERT_EQ(read_output(head + c.sections, &o), 0) << errors;
    EXPECT_STREQ(o.rhs_name, c.rhs_name);
    readmat_free_output(env, &o);
  }
  // One selection message per vector section.
  const std::string selected = "Selected RHS        name:  \n";
  EXPECT_NE(results.find(selected), std::string::npos) << results;
  // The last case has two lines of the blank vector. A message for each line would put the same
  // text twice in a row, which this search rules out.
  EXPECT_EQ(results.find(selected + selected), std::string::npos) << results;
  // The channel holds the address of the local string, so the destination is taken out again
  // before the function ends.
  message_delfuncdest(env, env_results_channel(env), &results, capture);
  // Indented like the blank-vector lines but with an odd field count: the
  // first field is the vector.
  ASSERT_EQ(read_text(head + "RHS\n              V r1 5\nENDATA\n"), 0) << errors;
  EXPECT_EQ(snapshot().rhs, (std::vector<double>{5, 0}));
}

// Row lines: the name is the field right after the type letter, also when
// the letter is written against it; fields after an E, L or G row's name
// are not read.
TEST_F(MpsTest, RowNamesStartRightAfterTheTypeLetter) {
  ReaderOutput o;
  // Traced by line: "Ncost" is the N row cost, and "No2 1 2 0 0" the further objective o2 with its
  // four attributes. "E  r1 5" is the E row r1 with the 5 unread, and "LE" is an L row with the
  // name E. The entry "E 2" in COLUMNS then has to find that last row.
  ASSERT_EQ(read_output("NAME afiro\nROWS\n Ncost\n No2 1 2 0 0\n E  r1 5\n LE\n"
                        "COLUMNS\n    x cost 1 o2 3\n    x r1 1 E 2\nRHS\n    RHS r1 4\n"
                        "ENDATA\n",
                        &o),
            0)
      << errors;
  EXPECT_STREQ(o.problem_name, "afiro");
  ASSERT_EQ(o.row_count, 2);
  EXPECT_STREQ(o.row_names[0], "r1");
  EXPECT_STREQ(o.row_names[1], "E");
  EXPECT_EQ(std::string(o.senses, 2), "EL");
  EXPECT_EQ(o.rhs[0], 4);
  ASSERT_NE(o.objectives, nullptr);
  // Both N rows count as objectives here, cost as the first and o2 as the second. Its attributes
  // come in the order priority, weight, absolute tolerance, relative tolerance, so the line gives
  // priority 1 and weight 2.
  ASSERT_EQ(o.objectives->count, 2);
  EXPECT_EQ(o.objectives->records[1].priority, 1);
  EXPECT_EQ(o.objectives->records[1].weight, 2);
  readmat_free_output(env, &o);
  // The problem name begins one character after the keyword.
  for (const char *line : {"NAME afiro", "NAME    afiro  x", "NAMEXafiro"}) {
    SCOPED_TRACE(line);
    // The three spellings show the rule: one character after NAME is skipped whatever it is, even
    // an X, then blanks are passed over, and the name ends at the next blank, so the trailing x of
    // the second line is no part of it.
    ASSERT_EQ(read_output(std::string(line) + "\nROWS\n N c\nCOLUMNS\n x c 1\nRHS\nENDATA\n", &o),
              0)
        << errors;
    EXPECT_STREQ(o.problem_name, "afiro");
    readmat_free_output(env, &o);
  }
}

// Entries of free rows stay in the matrix until the end of the file, so a
// repeated one is refused like any other; a RANGES entry for a further
// objective is ignored with a warning and the line goes on.
TEST_F(MpsTest, FreeRowsAndObjectivesInTheEntrySections) {
  // Row f is free and would not appear in the loaded model at all, yet its second entry in column
  // x is still an error.
  EXPECT_EQ(read_text("NAME t\nROWS\n N obj\n N f\n L r\nCOLUMNS\n    x f 1 r 1\n    x f 2\n"
                      "RHS\nENDATA\n"),
            1443);
  EXPECT_NE(errors.find("Column 'x' has repeated row 'f'"), std::string::npos) << errors;
  errors.clear();
  ASSERT_EQ(read_text("NAME t\nROWS\n N obj\n N o2 1 1 0 0\n N f\n L r1\n L r2\nCOLUMNS\n"
                      "    x obj 1 r1 1\n    x r2 1 f 1\nRHS\n    RHS r1 4 r2 5\nRANGES\n"
                      "    RNG o2 5 r1 2\n    RNG f 1 r2 3\nENDATA\n"),
            0)
      << errors;
  const Model m = snapshot();
  EXPECT_EQ(m.sense, "RL");
  // On the first line the entry for o2 is ignored and the reader goes on to r1, whose 2 is stored
  // as -2. On the second line the free row f ends the line, so the 3 for r2 is not applied and r2
  // remains an L row without a range.
  EXPECT_EQ(m.range, (std::vector<double>{-2, 0}));
  EXPECT_NE(warnings.find("Warning:  Objective coefficient in RANGES section ignored.\n"),
            std::string::npos)
      << warnings;
  EXPECT_NE(warnings.find("Warning:  RANGES 'RNG' value for free/objective row 'f' ignored.\n"),
            std::string::npos)
      << warnings;
}

// The lines scanned are charged to the environment's tick counter, by the
// number of characters.
TEST_F(MpsTest, ReadingChargesTheScannedCharacters) {
  DetClock *clock = detmt_state_clock(env->det);
  // The dummy clock would make the difference below meaningless, so the test first makes sure that
  // the environment has a counter of its own.
  ASSERT_NE(clock, detmt_dummy_clock());
  const uint64_t before = detclock_read(clock);
  ReaderOutput o;
  ASSERT_EQ(read_output(kSmall, &o), 0) << errors;
  readmat_free_output(env, &o);
  // The counter runs in units scaled by the clock's shift: with a shift of 3, ten characters would
  // count as at least 80. The check is a lower bound, because other work of the read may be
  // charged to the same clock.
  EXPECT_GE(detclock_read(clock) - before, uint64_t{std::strlen(kSmall)} << clock->shift);
}

// Every output array is cut to its count; empty ones are handed on as null,
// and such models load.
TEST_F(MpsTest, OutputArraysAreTrimmedAndEmptyOnesNull) {
  ReaderOutput o;
  // The objective is the only row of this text, so every row array ends up with length zero and
  // has to be null, while the single column keeps its arrays with a capacity of exactly 1.
  ASSERT_EQ(read_output("NAME t\nROWS\n N obj\nCOLUMNS\n    x obj 1\nRHS\nENDATA\n", &o), 0)
      << errors;
  EXPECT_EQ(o.row_count, 0);
  EXPECT_EQ(o.rhs, nullptr);
  EXPECT_EQ(o.senses, nullptr);
  EXPECT_EQ(o.row_names, nullptr);
  EXPECT_EQ(o.row_name_store, nullptr);
  EXPECT_EQ(o.row_indices, nullptr);
  EXPECT_EQ(o.row_capacity, 0);
  ASSERT_NE(o.obj_coefs, nullptr);
  EXPECT_EQ(o.obj_coefs[0], 1);
  EXPECT_EQ(o.col_capacity, 1);
  readmat_free_output(env, &o);
  // Loading has to cope with those null arrays. The texts give a model without rows, a model with
  // a row but no matrix entry, and a model without columns; the snapshot after the loop shows the
  // last of them.
  for (const char *text : {"NAME t\nROWS\n N obj\nCOLUMNS\n    x obj 1\nRHS\nENDATA\n",
                           "NAME t\nROWS\n N obj\n L r\nCOLUMNS\n    x obj 1\nRHS\nENDATA\n",
                           "NAME t\nROWS\n N obj\n L r\nCOLUMNS\nRHS\n    RHS r 1\nENDATA\n"}) {
    SCOPED_TRACE(text);
    ASSERT_EQ(read_text(text), 0) << errors;
  }
  const Model m = snapshot();
  EXPECT_EQ(m.rows, 1);
  EXPECT_EQ(m.cols, 0);
  EXPECT_EQ(m.rhs, (std::vector<double>{1}));
}

// A header line out of place is named whole in its warning.
TEST_F(MpsTest, MisplacedHeaderWarningNamesTheWholeLine) {
  // The header is 95 characters long, so a message with a short fixed field for it would cut it.
  // The line also ends in a carriage return, which must not show up between the name and the rest
  // of the warning.
  const std::string header = "STRAY" + std::string(90, 'x');
  ASSERT_EQ(read_text("NAME t\n" + header + "\r\nROWS\n N obj\nCOLUMNS\n    x obj 1\nRHS\nENDATA\n"),
            0)
      << errors;
  EXPECT_NE(warnings.find("Warning, line 2:  " + header + " section illegal or out of order.\n"),
            std::string::npos)
      << warnings;
}

// Every allocation of the reader can fail: the read answers 1001 and
// leaves nothing behind, through the classic layout, sets, cuts,
// indicators, piecewise-linear sections and the trimmed hand-over.
TEST_F(MpsTest, EveryFailedAllocationIsReportedAndFreed) {
  // The names with blanks force the fixed column positions, so this text takes the reader through
  // its classic layout, while the one below uses free fields and the optional sections.
  const std::string classic =
      "NAME          CLASSIC\nROWS\n N  COST\n E  LIM 1\n L  LIM 2\n N  FREE\nCOLUMNS\n"
      "    X 1       COST                1.   LIM 1               2.\n"
      "    X 1       LIM 2               3.   FREE                1.\n"
      "RHS\n    RHS 1     LIM 1               4.\nRANGES\n    RNG 1     LIM 2               2.\n"
      "BOUNDS\n UP BND 1     X 1                 7.\nENDATA\n";
  const std::string extended =
      "NAME t\nROWS\n N obj\n N o2 1 2 0 0\n L r1\n G r2\n E r3\nUSERCUTS\n L u1\nLAZYCONS\n G z1\n"
      "COLUMNS\n    S2 m 'MARKER' 'SOSORG'\n    x r1 1 u1 2\n    x z1 3 o2 4\n    m 'MARKER' 'SOSEND'\n"
      "    y r3 5 r2 6\n    y obj 1\nRHS\n    RHS r2 10 o2 1\nBOUNDS\n UP B x 5\n"
      "SOS\n S1 s\n    x 1\n    y 2\nINDICATORS\n IF r2 y 1\nPWLNAM\n p y x 0 1\nPWLCON\n p 1 2\n"
      "ENDATA\n";
  // Small start capacities make the stores grow during these short texts, so the allocations made
  // for growth are among those that fail in turn.
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_ROWREADLIM, 2), 0);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_COLREADLIM, 1), 0);
  ASSERT_EQ(ZLVsetlongparam(handle, ZLV_PARAM_NZREADLIM, 1), 0);
  for (const std::string &t : {classic, extended}) {
    SCOPED_TRACE(t.substr(0, 20));
    const int64_t runs = reader_sweep(mpsread_read, "x.mps", t);
    // Guards the test itself: a sweep that ended after a few runs would otherwise pass without
    // having reached most of the reader.
    EXPECT_GT(runs, 20);
  }
}

TEST_F(MpsTest, MissingEndataAfterBoundsIsAWarning) {
  // The end of the file is forgiven after BOUNDS; the same end after an RHS section is refused
  // with 1473 in MalformedFilesLeaveTheProblemUntouched. As this text has no RHS section, the
  // vector has no name and gets the default one.
  ASSERT_EQ(read_text("NAME t\nROWS\n N obj\n L r1\nCOLUMNS\n    x r1 1\nBOUNDS\n UP B x 2\n"),
            0)
      << errors;
  EXPECT_NE(warnings.find("Warning, line 8:  'ENDATA' missing."), std::string::npos);
  EXPECT_NE(warnings.find("Blank RHS name changed to 'rhs'"), std::string::npos);
}

// Null when the problem has no sets. The data belongs to the problem, so it has to be fetched
// again after a read replaces the model, as the test below does.
const SosData *sets_of(ZLVLPptr lp) { return lp->lpdata->sos; }

// The array begins holds one offset more than there are sets: set k covers the weights from
// begins[k] up to but not including begins[k + 1], and k must lie below count.
std::vector<double> weights_of(const SosData *r, int k) {
  return std::vector<double>(r->weights + r->begins[k], r->weights + r->begins[k + 1]);
}

TEST_F(MpsTest, SpecialOrderedSetsFromMarkersAndTheSection) {
  // Uses both ways to give a set. The marker lines enclose a and b, whose weights come from the
  // row named under REFROW; the SOS section lists its members with weights, names an unknown
  // column zz, and ends with a set that has neither name nor weights.
  const std::string text =
      "NAME sets\n"
      "REFROW\n"
      "    ref\n"
      "ROWS\n"
      " N  obj\n"
      " L  ref\n"
      "COLUMNS\n"
      "    S2 m1 'MARKER' 'SOSORG'\n"
      "    a  ref 3  obj 1\n"
      "    b  ref 5\n"
      "    m1 'MARKER' 'SOSEND'\n"
      "    c  ref 1\n"
      "    d  obj 1\n"
      "BOUNDS\n"
      " UP B c 4\n"
      "SOS\n"
      " S1 named\n"
      "    c 2\n"
      "    d 1\n"
      "    zz 4\n"
      " S2\n"
      "    a\n"
      "    b\n"
      "ENDATA\n";
  ASSERT_EQ(read_text(text), 0) << errors;
  const SosData *r = sets_of(lp);
  ASSERT_NE(r, nullptr);
  ASSERT_EQ(r->count, 3);
  // The set from the markers comes first, then those of the section in file order: S2 m1, S1 named
  // and the unnamed S2.
  EXPECT_EQ(std::string(r->types, 3), "212");
  EXPECT_EQ(weights_of(r, 0), (std::vector<double>{3, 5}));  // from the reference row
  // The file lists c with weight 2 before d with weight 1. The set is ordered by weight, so d
  // comes first.
  EXPECT_EQ(weights_of(r, 1), (std::vector<double>{1, 2}));  // stored by weight
  EXPECT_EQ(weights_of(r, 2), (std::vector<double>{1, 2}));  // all zero: 1, 2, ...
  ASSERT_NE(r->names, nullptr);
  EXPECT_STREQ(nameset_getname(r->names, 0), "m1");
  EXPECT_STREQ(nameset_getname(r->names, 1), "named");
  // The unnamed set gets a generated name. Only its first letter is checked, which leaves the rest
  // of the name open.
  EXPECT_EQ(nameset_getname(r->names, 2)[0], 's');
  EXPECT_NE(warnings.find("Warning, line 20: 'zz' is not a variable."), std::string::npos);
  EXPECT_NE(warnings.find("Default weights 1, 2,... generated for set"), std::string::npos);
  EXPECT_EQ(ZLVgetnumsos(handle, lp), 3);
  // A section that names no member leaves the model without sets.
  ASSERT_EQ(read_text("NAME t\nROWS\n N obj\n L r\nCOLUMNS\n    x r 1\nSOS\n S1 s\nENDATA\n"), 0)
      << errors;
  EXPECT_EQ(sets_of(lp), nullptr);
}

TEST_F(MpsTest, CutsAndIndicatorsAreReadIntoRowSets) {
  // Each column mixes entries for ordinary rows, cuts and rows that become indicator constraints
  // only in a later section. The reader therefore has to separate the entries after the whole file
  // is known, and each target set must get its own right-hand sides as well.
  const std::string text =
      "NAME t\nROWS\n N obj\n L r1\n G r2\n E r3\nUSERCUTS\n L u1\nLAZYCONS\n G z1\n E z2\n"
      "COLUMNS\n    x r1 1 u1 2\n    x z1 3 r2 4\n    y r3 5 z2 6\n    y u1 7 obj 1\n"
      "RHS\n    RHS u1 8 z2 9\n    RHS r2 10\nBOUNDS\n UP B x 5\n"
      "INDICATORS\n IF r2 y 1\n OI r3 y 0\nENDATA\n";
  ZLVFILE *stream = nullptr;
  ASSERT_EQ(zlvio_open_stream(env->allocator, env, nullptr, text.data(), nullptr, nullptr, nullptr,
                              "rb", nullptr, text.size(), nullptr, "ISO-8859-1",
                              ZLVIO_COMPRESS_DETECT, &stream),
            0);
  ReaderOutput o;
  rwutil_init_output(env, &o);
  ASSERT_EQ(mpsread_read(env, "cuts.mps", stream, &o), 0) << errors;
  // The stream can go before the checks, since the output is used after it and freed on its own at
  // the end.
  zlvio_close_stream(env->allocator, 0, &stream);
  EXPECT_EQ(o.row_count, 1);  // r1 alone stays a row
  EXPECT_STREQ(o.row_names[0], "r1");
  // The offset after the last column is the size of the remaining matrix: of all entries only x in
  // r1 is left, and y has none.
  EXPECT_EQ(o.col_starts[2], 1);
  struct Row {
    char sense;
    double rhs;
    std::vector<int> cols;
    std::vector<double> vals;
  };
  // Copies a row set into plain vectors, one per row, so that it can be compared with a literal. A
  // null set gives an empty list, which lets an unexpected null fail a comparison instead of
  // crashing.
  auto rows_of = [](const ReaderRowSet *set) {
    std::vector<Row> v;
    for (int i = 0; set != nullptr && i < set->row_count; ++i) {
      Row r{set->senses[i], set->rhs[i], {}, {}};
      for (int64_t k = set->row_starts[i]; k < set->row_starts[i + 1]; ++k) {
        r.cols.push_back(set->col_indices[k]);
        r.vals.push_back(set->values[k]);
      }
      v.push_back(r);
    }
    return v;
  };
  // The values are compared exactly and in order, which is sound here because the file holds small
  // whole numbers that a double represents exactly.
  auto same = [](const std::vector<Row> &a, const std::vector<Row> &b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
      if (a[i].sense != b[i].sense || a[i].rhs != b[i].rhs || a[i].cols != b[i].cols ||
          a[i].vals != b[i].vals)
        return false;
    return true;
  };
  EXPECT_TRUE(same(rows_of(o.user_cuts), {{'L', 8, {0, 1}, {2, 7}}}));
  EXPECT_TRUE(same(rows_of(o.lazy_constraints), {{'G', 0, {0}, {3}}, {'E', 9, {1}, {6}}}));
  // r2 and r3 have left the linear rows with everything they own: r2 keeps G, its right-hand side
  // 10 and the 4 of x, and r3 keeps E, the default right-hand side 0 and the 5 of y.
  EXPECT_TRUE(same(rows_of(o.indicators), {{'G', 10, {0}, {4}}, {'E', 0, {1}, {5}}}));
  ASSERT_NE(o.indicators, nullptr);
  EXPECT_EQ(o.indicators->ind_columns[0], 1);
  EXPECT_EQ(o.indicators->ind_codes[0], 1);
  // One code carries both the record type and the value: IF with 1 gives 1, and OI with 0 gives
  // -2.
  EXPECT_EQ(o.indicators->ind_codes[1], -2);
  EXPECT_STREQ(nameset_getname(o.lazy_constraints->names, 1), "z2");
  EXPECT_EQ(o.col_types[1], 'B');  // the indicator column becomes binary
  // y has no bound record and lies outside any marker, so without the indicator it would be
  // continuous and unbounded above.
  EXPECT_EQ(o.upper_bounds[1], 1.0);
  readmat_free_output(env, &o);
}

// Each quadratic constraint takes its row's sense, right-hand side and
// entries (in column order); the rows leave the linear rows.
TEST_F(MpsTest, QuadraticConstraintsTakeTheirRows) {
  // The QCMATRIX sections name q2 before q1, although the rows come in the other order. The
  // records follow the sections, so a mix-up with row numbers would show in the names, senses and
  // entries below.
  const std::string text =
      "NAME t\nROWS\n N obj\n L q1\n G r\n E q2\nCOLUMNS\n    x q1 1 r 2\n    y q2 4 q1 3\n"
      "    z q2 5 r 6\n    z obj 1\nRHS\n    RHS q1 5 q2 7\n    RHS r 1\n"
      "QCMATRIX q2\n    y y 2\nQCMATRIX q1\n    x x 1\nENDATA\n";
  ReaderOutput o;
  ASSERT_EQ(read_output(text, &o), 0) << errors;
  ASSERT_EQ(o.row_count, 1);
  EXPECT_STREQ(o.row_names[0], "r");
  EXPECT_EQ(o.col_lengths[1], 0);  // y has entries in the constraints' rows only
  ASSERT_NE(o.quad_constraints, nullptr);
  ASSERT_EQ(o.quad_constraints->count, 2);
  const struct {
    const char *name;
    char sense;
    double rhs;
    std::vector<int> cols;
    // For q1 the entries are x with 1 and y with 3, for q2 they are y with 4 and z with 5. In the
    // file y lists q2 before q1, so each entry has to be assigned by its row and not by its place
    // on the line.
    std::vector<double> vals;
  } want[] = {{"q2", 'E', 7, {1, 2}, {4, 5}}, {"q1", 'L', 5, {0, 1}, {1, 3}}};
  for (int q = 0; q < 2; ++q) {
    const QConstr *c = o.quad_constraints->records[q];
    EXPECT_STREQ(nameset_getname(o.quad_constraints->names, q), want[q].name);
    EXPECT_EQ(c->sense, want[q].sense);
    EXPECT_EQ(c->rhs, want[q].rhs);
    EXPECT_EQ(std::vector<int>(c->linind, c->linind + c->lincnt), want[q].cols) << q;
    EXPECT_EQ(std::vector<double>(c->linval, c->linval + c->lincnt), want[q].vals) << q;
  }
  readmat_free_output(env, &o);
}

TEST_F(MpsTest, PiecewiseLinearBreakpointsAreSortedByX) {
  // The points of the two constraints alternate, and those of first are out of order: x = 3, 1, 3.
  // Sorting has to work within each constraint and leave the order of the constraints alone.
  const std::string text =
      "NAME t\nROWS\n N obj\n L r\nCOLUMNS\n    x r 1\n    y r 1\nRHS\n"
      "PWLNAM\n second y x -1 2\n first x y 0 0.5\n"
      "PWLCON\n first 3 1\n second 0 0\n first 1 0\n first 3 2\nENDATA\n";
  ZLVFILE *stream = nullptr;
  ASSERT_EQ(zlvio_open_stream(env->allocator, env, nullptr, text.data(), nullptr, nullptr, nullptr,
                              "rb", nullptr, text.size(), nullptr, "ISO-8859-1",
                              ZLVIO_COMPRESS_DETECT, &stream),
            0);
  ReaderOutput o;
  rwutil_init_output(env, &o);
  ASSERT_EQ(mpsread_read(env, "pwl.mps", stream, &o), 0) << errors;
  zlvio_close_stream(env->allocator, 0, &stream);
  ASSERT_EQ(o.pwl_count, 2);
  const PwlRecord &a = o.pwl_records[0], &b = o.pwl_records[1];
  EXPECT_STREQ(a.name, "second");  // file order
  EXPECT_STREQ(a.y_col_name, "y");
  EXPECT_STREQ(a.x_col_name, "x");
  EXPECT_EQ(a.slope_before, -1);
  EXPECT_EQ(a.slope_after, 2);
  EXPECT_EQ(a.point_count, 1);
  ASSERT_EQ(b.point_count, 3);
  EXPECT_EQ(std::vector<double>(b.x_points, b.x_points + 3), (std::vector<double>{1, 3, 3}));
  // The two points at x = 3 form a jump. They keep their file order, y = 1 before y = 2, since
  // exchanging them would describe a different function.
  EXPECT_EQ(std::vector<double>(b.y_points, b.y_points + 3), (std::vector<double>{0, 1, 2}));
  readmat_free_output(env, &o);
}

TEST_F(MpsTest, ClassicColumnLayoutWithBlanksInNames) {
  // Names with blanks are read at the classic column positions, detected
  // from a row line or from an entry line that only that layout reads.
  const std::string rows_first =
      "NAME          CLASSIC\n"
      "ROWS\n"
      " N  COST\n"
      " E  LIM 1\n"
      " L  LIM 2\n"
      "COLUMNS\n"
      "    X 1       COST                1.   LIM 1               2.\n"
      "    X 1       LIM 2               3.\n"
      "    Y         LIM 2              -1.\n"
      "RHS\n"
      "    RHS 1     LIM 1               4.   LIM 2               5.\n"
      "RANGES\n"
      "    RNG 1     LIM 2               2.\n"
      "BOUNDS\n"
      " UP BND 1     X 1                 7.\n"
      "ENDATA\n";
  ASSERT_EQ(read_text(rows_first), 0) << errors;
  Model m = snapshot();
  EXPECT_EQ(m.row_names, (std::vector<std::string>{"LIM 1", "LIM 2"}));
  EXPECT_EQ(m.col_names, (std::vector<std::string>{"X 1", "Y"}));
  EXPECT_EQ(m.obj, (std::vector<double>{1, 0}));
  EXPECT_EQ(m.val, (std::vector<double>{2, 3, -1, 0}));
  EXPECT_EQ(m.rhs, (std::vector<double>{4, 5}));
  // LIM 1 is an E row without a range. LIM 2 is an L row, so its range 2 is stored as -2 and the
  // row covers 3 to 5.
  EXPECT_EQ(m.range, (std::vector<double>{0, -2}));
  EXPECT_EQ(m.ub, (std::vector<double>{7, 1e20}));
  // No name in the ROWS section has a blank, and the line of column A also reads as free fields.
  // The line of "X 1" is the first that only fits the column positions, so the reader has to
  // change layout there and keep what it has read for A.
  const std::string columns_only =
      "NAME\nROWS\n N  COST\n E  R1\nCOLUMNS\n"
      "    A         R1                  1.\n"
      "    X 1       R1                  2.   COST                3.\n"
      "RHS\n    RHS       R1                  1.\nENDATA\n";
  ASSERT_EQ(read_text(columns_only), 0) << errors;
  m = snapshot();
  EXPECT_EQ(m.col_names, (std::vector<std::string>{"A", "X 1"}));
  EXPECT_EQ(m.obj, (std::vector<double>{0, 3}));
}

TEST_F(MpsTest, RepeatMessagesBeyondTwentyAreCounted) {
  std::string rows = "NAME P\nROWS\n N obj\n L r0\n";
  // The row is declared once before the loop, so all 25 lines here are repeats: twenty are printed
  // and five are counted.
  for (int k = 0; k < 25; ++k) rows += " L r0\n";
  EXPECT_EQ(read_text(rows + "COLUMNS\n x obj 1 r0 1\nRHS\nENDATA\n"), 1445);
  EXPECT_NE(errors.find("Error  1477: 5 Row repeats messages not printed."), std::string::npos) << errors;
  std::string cols = "NAME P\nROWS\n N obj\n L r0\nCOLUMNS\n";
  for (int k = 0; k < 25; ++k) cols += " x" + std::to_string(k) + " r0 1\n";
  // The y columns stand between the two groups of x lines. Each x column is thus resumed after
  // others were read, which makes it a repeated column and not simply one column continued.
  for (int k = 0; k < 25; ++k) cols += " y" + std::to_string(k) + " r0 1\n";
  for (int k = 0; k < 25; ++k) cols += " x" + std::to_string(k) + " obj 1\n";
  errors.clear();
  EXPECT_EQ(read_text(cols + "RHS\nENDATA\n"), 1446);
  EXPECT_NE(errors.find("Column 'x19' repeats."), std::string::npos) << errors;
  // The quotes belong to the search text, so 'x20' cannot match by accident inside another name.
  // The printed repeats are x0 to x19, and x20 to x24 go into the count.
  EXPECT_EQ(errors.find("Column 'x20' repeats."), std::string::npos) << errors;
  EXPECT_NE(errors.find("Error  1478: 5 Column repeats messages not printed."), std::string::npos) << errors;
}

TEST_F(MpsTest, ObjectiveChoiceAndFreeRowsAreReported) {
  std::string results;
  message_addfuncdest(env, env_results_channel(env), &results, capture);
  // r0 exists but is an E row, and only an N row can serve as the objective. The read warns and
  // goes on with the N row obj.
  EXPECT_EQ(read_text("NAME P\nOBJNAME\n r0\nROWS\n N obj\n E r0\nCOLUMNS\n x obj 1 r0 1\nRHS\nENDATA\n"), 0);
  EXPECT_NE(warnings.find("Warning:  Specified objective 'r0' not found.\n"), std::string::npos) << warnings;
  results.clear();
  EXPECT_EQ(read_text("NAME P\nROWS\n N obj\n L r0\n N f1\n N f2\nCOLUMNS\n x obj 1 r0 1\nRHS\nENDATA\n"), 0);
  // Deleted free rows are reported by number in the same message. obj is not among them, as it was
  // chosen as the objective, which leaves f1 and f2.
  EXPECT_NE(results.find("Selected objective  name:  obj  [2 free rows deleted]\n"), std::string::npos) << results;
  EXPECT_EQ(take_snapshot(handle, lp).rows, 1);
  // Hidden parameter 1117 off: no sense, objective or free-row messages.
  ASSERT_EQ(zlvparams_set_int(env, 1117, 0), 0);
  results.clear();
  EXPECT_EQ(read_text("NAME P\nOBJSENSE\n MAX\nROWS\n N obj\n L r0\n N f1\nCOLUMNS\n x obj 1 r0 1\nRHS\nENDATA\n"), 0);
  EXPECT_EQ(results, "") << results;
  // Removes the destination while the local string it points to still exists.
  message_delfuncdest(env, env_results_channel(env), &results, capture);
}

}  // namespace

namespace {

// Adds a private directory for written files and the round trip, which most tests here share:
// write lp, read the file into a second problem, and compare the two snapshots. The inherited
// read_text supplies models to start from.
class MpsWriteTest : public MpsTest {
 protected:
  void SetUp() override {
    MpsTest::SetUp();
    // A writable array and not a pointer to a literal, because mkdtemp replaces the X characters
    // in place with the name it created.
    char tmpl[] = "/tmp/mpswriteXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
  }
  void TearDown() override {
    // The files go first, since rmdir removes only an empty directory. A path that was handed out
    // but never written makes remove fail, which does no harm.
    for (const std::string &f : files) std::remove(f.c_str());
    rmdir(dir.c_str());
    MpsTest::TearDown();
  }
  std::string path(const std::string &name) {
    files.push_back(dir + "/" + name);
    // The string is returned as a copy, so it stays valid when a later call makes the vector grow.
    return files.back();
  }
  // Writes the problem, reads it into a second problem and returns that
  // problem's data.
  Model round_trip(const std::string &name, std::string *text = nullptr) {
    const std::string file = path(name);
    EXPECT_EQ(ZLVwriteprob(handle, lp, file.c_str(), nullptr), 0) << errors;
    int status = 0;
    ZLVLPptr back = ZLVcreateprob(handle, &status, "back");
    EXPECT_EQ(ZLVreadcopyprob(handle, back, file.c_str(), nullptr), 0) << errors;
    Model m = take_snapshot(handle, back);
    // The snapshot holds its own data, so the second problem can be freed before the comparison.
    ZLVfreeprob(handle, &back);
    // The file's text is appended to what the caller's string already holds. A test that uses one
    // string for two files therefore clears it in between wherever it checks that something is
    // absent.
    if (text != nullptr) {
      FILE *f = std::fopen(file.c_str(), "rb");
      char buf[4096];
      size_t n = 0;
      while (f != nullptr && (n = std::fread(buf, 1, sizeof buf, f)) > 0) text->append(buf, n);
      if (f != nullptr) std::fclose(f);
    }
    return m;
  }
  std::string dir;
  std::vector<std::string> files;
};

TEST_F(MpsWriteTest, BoundsAndTypesReadBackAsStored) {
  // Each line is one combination of type and bounds. The interesting ones are those where the
  // reader's defaults would change the model: an integer column without bounds would become
  // binary, and a negative upper bound would pull the lower one to minus infinity.
  struct Col {
    const char *name;
    char type;
    double lb, ub;
  } cols[] = {
      {"cont", 'C', 0, 1e20},     {"free", 'C', -1e20, 1e20}, {"mi", 'C', -1e20, 5},
      {"fx", 'C', 2, 2},          {"negup", 'C', 0, -1},      {"lo", 'C', 3, 1e20},
      {"range", 'C', -4, 7},      {"int", 'I', 0, 1e20},      {"int5", 'I', 0, 5},
      {"intneg", 'I', -3, 1e20},  {"bin", 'B', 0, 1},         {"semi", 'S', 0, 10},
      {"semimi", 'S', -1e20, 10}, {"semilo", 'S', 2, 10},     {"semiint", 'N', 0, 10},
      {"semiintmi", 'N', -1e20, 4},
  };
  const int n = static_cast<int>(std::size(cols));
  std::vector<double> obj(n, 1.0), lb, ub;
  std::string types;
  std::vector<char *> names;
  for (const Col &c : cols) {
    lb.push_back(c.lb);
    ub.push_back(c.ub);
    types += c.type;
    names.push_back(const_cast<char *>(c.name));
  }
  ASSERT_EQ(ZLVnewcols(handle, lp, n, obj.data(), lb.data(), ub.data(), types.data(),
                       names.data()),
            0)
      << errors;
  const Model before = snapshot();
  ASSERT_EQ(before.ctype, types);
  std::string text;
  Model after = round_trip("bounds.mps", &text);
  EXPECT_EQ(after.lb, before.lb) << text;
  EXPECT_EQ(after.ub, before.ub) << text;
  EXPECT_EQ(after.ctype, before.ctype) << text;
  EXPECT_EQ(text.find("* ENCODING=ISO-8859-1\nNAME"), 0u) << text;
  // One record set per rule: a zero lower bound is kept where the upper
  // bound alone would read back otherwise (negative upper bound, after SC),
  // and after SC an infinite lower bound is MI alone (FR would be refused).
  auto num = [](const char *v) { return std::string(23 - std::strlen(v), ' ') + v; };
  // The records follow the column order. The column cont has default bounds and gets no record at
  // all. The column int needs "LI 0", because without any record it would read back with upper
  // bound 1. For intneg the LO record alone is enough, since a given lower bound leaves the upper
  // one infinite.
  const std::string bounds =
      std::string("BOUNDS\n") +
      " FR bnd        free     \n"
      " MI bnd        mi       \n"
      " UP bnd        mi       " + "  " + num("5") + "\n" +
      " FX bnd        fx       " + "  " + num("2") + "\n" +
      " LO bnd        negup    " + "  " + num("0") + "\n" +
      " UP bnd        negup    " + "  " + num("-1") + "\n" +
      " LO bnd        lo       " + "  " + num("3") + "\n" +
      " LO bnd        range    " + "  " + num("-4") + "\n" +
      " UP bnd        range    " + "  " + num("7") + "\n" +
      " LI bnd        int        0\n" +
      " UP bnd        int5     " + "  " + num("5") + "\n" +
      " LO bnd        intneg   " + "  " + num("-3") + "\n" +
      " BV bnd        bin      \n" +
      " SC bnd        semi     " + "  " + num("10") + "\n" +
      " LO bnd        semi     " + "  " + num("0") + "\n" +
      " SC bnd        semimi   " + "  " + num("10") + "\n" +
      " MI bnd        semimi   \n" +
      " SC bnd        semilo   " + "  " + num("10") + "\n" +
      " LO bnd        semilo   " + "  " + num("2") + "\n" +
      " SC bnd        semiint  " + "  " + num("10") + "\n" +
      " LO bnd        semiint  " + "  " + num("0") + "\n" +
      " SC bnd        semiintmi" + "  " + num("4") + "\n" +
      " MI bnd        semiintmi\n" + "ENDATA\n";
  // BOUNDS is the last section of this model, so everything from its header to the end of the file
  // is compared.
  EXPECT_EQ(text.substr(text.find("BOUNDS\n")), bounds);
}

// Unnamed rows and columns get default names x1, x2, ... and c1, c2, ...,
// whose room must hold every digit (numbers up to five digits here).
TEST_F(MpsWriteTest, DefaultNamesOfAnUnnamedProblemReadBack) {
  // More than 9999 columns, so the generated names reach five digits; a buffer sized for four
  // would cut or overrun them.
  const int n = 12000;
  std::vector<double> obj(n, 1.0), rhs(3, 1.0);
  ASSERT_EQ(ZLVnewcols(handle, lp, n, obj.data(), nullptr, nullptr, nullptr, nullptr), 0) << errors;
  ASSERT_EQ(ZLVnewrows(handle, lp, 3, rhs.data(), "GGL", nullptr, nullptr), 0) << errors;
  const Model before = snapshot();
  std::string text;
  const Model after = round_trip("unnamed.mps", &text);
  EXPECT_EQ(after.obj, before.obj);
  EXPECT_EQ(after.rhs, before.rhs);
  // The blanks on both sides make this a complete field, so a shortened or lengthened name would
  // not match.
  EXPECT_NE(text.find(" x12000 "), std::string::npos);
}

// Generated names: one notice per kind with members, in the order columns,
// rows, objectives; the NAME line keeps the problem's own name.
TEST_F(MpsWriteTest, GeneratedNamesAreAnnouncedPerKind) {
  ASSERT_EQ(read_text(kSmall), 0) << errors;
  const std::string file = path("generic.mps");
  // Reading the small model has already produced bound warnings, which would spoil the exact
  // comparison below.
  warnings.clear();
  // The type "RMP" asks for generated names, whereas "MPS" further down writes the same problem
  // with its own.
  ASSERT_EQ(ZLVwriteprob(handle, lp, file.c_str(), "RMP"), 0) << errors;
  EXPECT_EQ(warnings,
            "Default column names x1, x2 ... being created.\n"
            "Default row    names c1, c2 ... being created.\n"
            "Default objective names obj1, obj2 ... being created.\n");
  std::string text;
  FILE *f = std::fopen(file.c_str(), "rb");
  char buf[4096];
  size_t n = 0;
  while (f != nullptr && (n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
  if (f != nullptr) std::fclose(f);
  // The NAME line carries the name under which the text was read, fixture.mps, and not the SMALL
  // written inside it.
  EXPECT_NE(text.find("NAME          fixture.mps\nROWS\n N  obj1    \n L  c1      \n"), std::string::npos)
      << text;
  EXPECT_NE(text.find("    x1        obj1    "), std::string::npos) << text;
  // With its own names the problem's objective keeps its name, unannounced.
  warnings.clear();
  ASSERT_EQ(ZLVwriteprob(handle, lp, file.c_str(), "MPS"), 0) << errors;
  EXPECT_EQ(warnings, "");
}

TEST_F(MpsWriteTest, FixedBinaryKeepsItsBounds) {
  // Binary columns fixed at 0 or 1 have no binary form in the file; they
  // come back as integer columns with the same bounds.
  double obj[2] = {1, 1}, lb[2] = {0, 1}, ub[2] = {0, 1};
  char type[] = "BB";
  ASSERT_EQ(ZLVnewcols(handle, lp, 2, obj, lb, ub, type, nullptr), 0) << errors;
  // A binary record would read back with the bounds 0 and 1 and lose the fixing, so the bounds are
  // kept at the cost of the type.
  const Model after = round_trip("fixedbin.mps");
  EXPECT_EQ(after.lb, (std::vector<double>{0, 1}));
  EXPECT_EQ(after.ub, (std::vector<double>{0, 1}));
  EXPECT_EQ(after.ctype, "II");
}

TEST_F(MpsWriteTest, MaximisationIsWrittenAsNegatedMinimisation) {
  ASSERT_EQ(read_text(kSmall), 0) << errors;
  ASSERT_EQ(ZLVchgobjsen(handle, lp, -1), 0);
  const Model before = snapshot();
  const Model after = round_trip("max.mps");
  EXPECT_EQ(after.objsen, 1);
  // The file has no objective sense, so the coefficients change sign instead: the 1 of x1 is
  // written as -1. Rows, ranges and bounds do not depend on the sense and stay as they are.
  for (int j = 0; j < before.cols; ++j) EXPECT_EQ(after.obj[j], -before.obj[j]);
  EXPECT_EQ(after.offset, -before.offset);  // max f + k == -min (-f - k)
  EXPECT_EQ(after.range, before.range);
  EXPECT_EQ(after.sense, before.sense);
}

// Range values stay with the problem when no row is ranged any more: the
// file then holds an empty RANGES section, which reads back as no ranges.
TEST_F(MpsWriteTest, RangeValuesWithoutRangedRowsGiveAnEmptySection) {
  ASSERT_EQ(read_text(kSmall), 0) << errors;
  const int m = ZLVgetnumrows(handle, lp);
  std::vector<int> idx(m);
  for (int i = 0; i < m; ++i) idx[i] = i;
  // Turns the ranged rows lim1 and myeqn, and with them the G row lim2, into plain L rows.
  const std::string senses(static_cast<size_t>(m), 'L');
  ASSERT_EQ(ZLVchgsense(handle, lp, m, idx.data(), senses.data()), 0) << errors;
  const Model before = snapshot();
  std::string text;
  const Model after = round_trip("noranges.mps", &text);
  EXPECT_NE(text.find("\nRANGES\nBOUNDS\n"), std::string::npos) << text;
  EXPECT_EQ(after.sense, before.sense);
  // Ranges are not compared. The problem still holds range values that no longer apply to any row,
  // and the file does not carry them.
  EXPECT_EQ(after.rhs, before.rhs);
}

TEST_F(MpsWriteTest, NumberForms) {
  // The short form has twelve characters. A number that fits is written in full, such as
  // 1234567.5, while the last case needs rounding: "-1.23457E+11" fills all twelve, sign included.
  // Exponents carry no leading zeros, as in 1E-4.
  struct Case {
    double value;
    const char *shortform;
  } cases[] = {{1234567.5, "1234567.5"}, {0.001, "0.001"}, {0.0001, "1E-4"},
               {1e11, "1E+11"},          {1e100, "1E+100"}, {-0.5, "-0.5"},
               {0, "0"},                 {-123456789012.0, "-1.23457E+11"}};
  char text[64];
  for (const Case &c : cases) {
    ASSERT_EQ(mpswrite_format_value(env, text, 0, 0, c.value), 0);
    EXPECT_EQ(std::string(text), std::string(12 - std::strlen(c.shortform), ' ') + c.shortform);
  }
  ASSERT_EQ(mpswrite_format_value(env, text, 1, 0, -2.5), 0);
  // The long form is 23 characters wide, so the four characters of -2.5 follow nineteen blanks.
  EXPECT_EQ(std::string(text), std::string(19, ' ') + "-2.5");
  // NaN has no form that could be read back, so the call reports an error instead of writing one.
  EXPECT_EQ(mpswrite_format_value(env, text, 1, 1, NAN), 1650);
}

TEST_F(MpsWriteTest, ShortNumbersGiveTheClassicTwoEntryLayout) {
  ASSERT_EQ(read_text(kSmall), 0) << errors;
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_MPSLONGNUM, 0), 0);
  const Model before = snapshot();
  std::string text;
  const Model after = round_trip("short.mps", &text);
  // Both entries of x1 share one line, each number right-aligned in twelve characters. The long
  // form, with 23 per number, is not used here.
  EXPECT_NE(text.find("    x1        cost                 1   lim1                 1\n"),
            std::string::npos)
      << text;
  EXPECT_EQ(after.rhs, before.rhs);
  EXPECT_EQ(after.range, before.range);
}

TEST_F(MpsWriteTest, ExtremeNumbersAndInfiniteRightHandSidesReadBack) {
  // Infinite right-hand sides and ranges are written as the infinity
  // threshold; every finite number reads back to the same double, in the
  // long and the short form (which keeps DBL_MAX finite).
  const double inf = std::numeric_limits<double>::infinity();
  // The extremes of the format: the largest finite double, the smallest positive one, and another
  // value below DBL_MIN. The upper bound 0.1 + 0.2 below is the usual sum that needs 17 digits to
  // come back unchanged.
  const double obj[] = {DBL_MAX, 5e-324, -DBL_MIN / 3};
  const double lb[] = {-DBL_MAX, 0, 0}, ub[] = {1e20, 0.1 + 0.2, 1e20};
  ASSERT_EQ(ZLVnewcols(handle, lp, 3, obj, lb, ub, nullptr, nullptr), 0);
  const double rhs[] = {inf, -inf, 1.7976931348623157e308, 2.5};
  const char sense[] = {'L', 'G', 'E', 'R'};
  const ZLVNNZ beg[] = {0, 1, 2, 3};
  const int ind[] = {0, 1, 2, 0};
  // The third coefficient also lies below the normal range of a double, so the matrix entries are
  // tested like the objective.
  const double val[] = {1, -1, 1e-310, 3};
  ASSERT_EQ(ZLVaddrows(handle, lp, 0, 4, 4, rhs, sense, beg, ind, val, nullptr, nullptr), 0);
  const int ranged = 3;
  const double range = inf;
  ASSERT_EQ(ZLVchgrngval(handle, lp, 1, &ranged, &range), 0);
  const Model before = snapshot();
  std::string text;
  const Model after = round_trip("extreme.mps", &text);
  EXPECT_EQ(after.obj, before.obj) << text;
  EXPECT_EQ(after.lb, before.lb) << text;
  EXPECT_EQ(after.ub, before.ub) << text;
  EXPECT_EQ(after.val, before.val) << text;
  // Infinite sides come back as plus or minus 1e20, while the third, close to DBL_MAX, is finite
  // and must not be cut to that threshold although it is far larger.
  EXPECT_EQ(after.rhs, (std::vector<double>{1e20, -1e20, 1.7976931348623157e308, 2.5})) << text;
  EXPECT_EQ(after.range[3], 1e20) << text;
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_MPSLONGNUM, 0), 0);
  const Model shorter = round_trip("extreme_short.mps", &text);
  // With so few digits DBL_MAX cannot be exact. Rounding it upwards would pass the largest double
  // and read back as infinity, so the value only has to be finite and within a relative 1e-4.
  EXPECT_TRUE(std::isfinite(shorter.obj[0])) << text;
  EXPECT_NEAR(shorter.obj[0], DBL_MAX, DBL_MAX * 1e-4) << text;
  // A coefficient no reader can take back stops the write.
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_MPSLONGNUM, 1), 0);
  ASSERT_EQ(ZLVchgcoef(handle, lp, 0, 0, inf), 0);
  // Unlike a right-hand side, an infinite coefficient has no threshold value to stand for it, so
  // the whole write is refused.
  EXPECT_EQ(ZLVwriteprob(handle, lp, path("inf.mps").c_str(), nullptr), 1650);
}

TEST_F(MpsWriteTest, NamesAlikeInTheirFirst255BytesAreRepairedWithinThem) {
  // Two names that differ only after byte 255 would collide once cut: they
  // are cut first, then made unique, and read back as distinct names.
  const std::string base(260, 'n');
  std::string a = base + "a", b = base + "b";
  char *names[] = {a.data(), b.data()};
  const double obj[] = {1, 2}, lb[] = {0, 0}, ub[] = {1, 2};
  ASSERT_EQ(ZLVnewcols(handle, lp, 2, obj, lb, ub, nullptr, names), 0);
  const Model after = round_trip("long.mps");
  ASSERT_EQ(after.col_names.size(), 2u) << errors;
  EXPECT_NE(after.col_names[0], after.col_names[1]);
  for (const std::string &n : after.col_names) EXPECT_LE(n.size(), 255u) << n;
  // The cut leaves room for the ending that makes the name unique: 253 letters and the two
  // characters "#0" make exactly 255. Adding the ending after a cut at 255 would pass the limit
  // again.
  EXPECT_EQ(after.col_names[0], std::string(253, 'n') + "#0");
  EXPECT_EQ(after.ub, (std::vector<double>{1, 2}));
  EXPECT_NE(warnings.find("Output names have been modified"), std::string::npos) << warnings;
}

TEST_F(MpsWriteTest, WriteErrors) {
  EXPECT_EQ(ZLVwriteprob(handle, lp, "", nullptr), 1421);
  EXPECT_NE(ZLVwriteprob(handle, lp, "/nonexistent-dir/x.mps", nullptr), 0);
  EXPECT_NE(errors.find("/nonexistent-dir/x.mps"), std::string::npos) << errors;
  lp->probtype = 3;  // stands for its fixed form
  // The writer is called directly here, which returns its own code for this problem type.
  EXPECT_EQ(mpswrite_write_file(env, lp, path("fixed.mps").c_str()), 1023);
  // Puts back the type of a continuous problem, so that the teardown meets the problem as it was
  // created.
  lp->probtype = 0;
}

TEST_F(MpsWriteTest, SpecialOrderedSetsReadBack) {
  double obj[4] = {1, 2, 3, 4}, lb[4] = {0, 0, 0, 0}, ub[4] = {1, 1e20, 5, 1};
  char type[] = "CICB";
  ASSERT_EQ(ZLVnewcols(handle, lp, 4, obj, lb, ub, type, nullptr), 0);
  const char types[2] = {'1', '2'};
  // The first set holds entries 0 and 1, the second entries 2 to 4. Column 1 belongs to both,
  // which marker lines could not express, because a set opened inside another is refused with
  // 1482.
  const ZLVNNZ beg[2] = {0, 2};
  const int ind[5] = {0, 1, 1, 2, 3};
  const double wt[5] = {1.5, 2.25, 1, 2, 3};
  char *names[2] = {const_cast<char *>("first"), const_cast<char *>("second")};
  ASSERT_EQ(ZLVaddsos(handle, lp, 2, 5, types, beg, ind, wt, names), 0) << errors;
  std::string text;
  const Model after = round_trip("sets.mps", &text);
  EXPECT_NE(text.find("SOS\n S1 first\n"), std::string::npos) << text;
  EXPECT_EQ(after.ctype, "CICB");
  int status = 0;
  ZLVLPptr back = ZLVcreateprob(handle, &status, "back");
  // round_trip returns only a snapshot and frees its problem, so the file is read once more to
  // look at the sets. files.back() is still the path of that round trip, as no other path was
  // asked for since.
  ASSERT_EQ(ZLVreadcopyprob(handle, back, files.back().c_str(), nullptr), 0) << errors;
  const SosData *a = sets_of(lp), *b = sets_of(back);
  ASSERT_NE(b, nullptr);
  ASSERT_EQ(b->count, a->count);
  EXPECT_EQ(std::string(b->types, 2), std::string(a->types, 2));
  for (int k = 0; k < 2; ++k) EXPECT_EQ(weights_of(b, k), weights_of(a, k));
  EXPECT_TRUE(std::equal(a->members, a->members + 5, b->members));
  EXPECT_STREQ(nameset_getname(b->names, 1), "second");
  ZLVfreeprob(handle, &back);
}

TEST_F(MpsWriteTest, ObjectiveNameAvoidsTheRowNames) {
  // The default objective name obj1 and the first way out, obj1_1, are both taken by rows, so the
  // writer has to try on until obj1_2 is free.
  char *rows[2] = {const_cast<char *>("obj1"), const_cast<char *>("obj1_1")};
  const double rhs[2] = {1, 2};
  ASSERT_EQ(ZLVnewrows(handle, lp, 2, rhs, "LG", nullptr, rows), 0);
  double obj = 3;
  ASSERT_EQ(ZLVnewcols(handle, lp, 1, &obj, nullptr, nullptr, nullptr, nullptr), 0);
  const Model before = snapshot();
  std::string text;
  const Model after = round_trip("objname.mps", &text);
  EXPECT_NE(text.find(" N  obj1_2"), std::string::npos) << text;
  EXPECT_EQ(after.row_names, before.row_names);
  EXPECT_EQ(after.obj, before.obj);
}

TEST_F(MpsWriteTest, ARowGivenTwiceInAColumnIsWrittenOnceWithItsSum) {
  const double rhs[2] = {10, 10};
  ASSERT_EQ(ZLVnewrows(handle, lp, 2, rhs, "LL", nullptr, nullptr), 0);
  // The data check is off, so the column keeps row 0 twice, as the
  // optimisers then read it: 4 x0 <= 10 with x0 <= 3 binding at the optimum.
  const double obj = -1, lb = 0, ub = 3, val[] = {1, 2, 3};
  const ZLVNNZ beg = 0;
  const int ind[] = {0, 1, 0};
  // The column has the entries 1 in row 0, 2 in row 1 and 3 again in row 0. The reader refuses a
  // repeated row with 1443, so written as stored the file would not read back.
  ASSERT_EQ(ZLVaddcols(handle, lp, 1, 3, &obj, &beg, ind, val, &lb, &ub, nullptr), 0);
  std::string text;
  const Model after = round_trip("repeated.mps", &text);
  ASSERT_EQ(after.nz, 2) << text;
  // Row 0 has to hold 1 + 3 = 4. The order of the two entries is not assumed, so each is found by
  // its row number.
  EXPECT_EQ(after.val[static_cast<size_t>(after.ind[0] == 0 ? 0 : 1)], 4) << text;
  EXPECT_EQ(after.val[static_cast<size_t>(after.ind[0] == 0 ? 1 : 0)], 2) << text;
  ASSERT_EQ(ZLVlpopt(handle, lp), 0);
  double before_obj = 0;
  ASSERT_EQ(ZLVgetobjval(handle, lp, &before_obj), 0);
  // With 4 x0 <= 10 the optimum is x0 = 2.5, and the coefficient -1 gives -2.5. If the entries
  // were not added up, another limit would bind and the value would differ.
  EXPECT_EQ(before_obj, -2.5);
}

// The reader takes a marker line named like the column just read for an
// entry of that column: a marker number that would repeat the name of the
// column before it is passed over.
TEST_F(MpsWriteTest, ColumnsNamedLikeIntegerMarkersReadBack) {
  // Markers count on from 0, an opening and a closing one for each run of integer columns. In the
  // first case x is closed by number 1, so the marker opening y would be MARK0002, the name of the
  // column just before it. In the last case the name clashes only with the column that follows,
  // which does no harm.
  const struct {
    const char *what;
    const char *names[3];
    const char *types;
  } cases[] = {
      {"opening marker after the column", {"x", "MARK0002", "y"}, "ICI"},
      {"closing marker after the column", {"MARK0001", "c", "d"}, "ICI"},
      {"last closing marker", {"x", "y", "MARK0003"}, "ICI"},
      {"two markers passed over", {"MARK0001", "MARK0003", "z"}, "ICI"},
      {"passed-over number is the next column", {"MARK0001", "MARK0002", "z"}, "ICC"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    // Each case needs an empty problem, since adding columns to the old one would pile the cases
    // up.
    ZLVfreeprob(handle, &lp);
    int status = 0;
    lp = ZLVcreateprob(handle, &status, "marks");
    ASSERT_NE(lp, nullptr);
    const double rhs = 1, obj[3] = {1, 2, 3}, ub[3] = {5, 5, 5};
    ASSERT_EQ(ZLVnewrows(handle, lp, 1, &rhs, "G", nullptr, nullptr), 0);
    char *names[3];
    for (int j = 0; j < 3; ++j) names[j] = const_cast<char *>(c.names[j]);
    ASSERT_EQ(ZLVnewcols(handle, lp, 3, obj, nullptr, ub, c.types, names), 0);
    const int r[3] = {0, 0, 0}, j[3] = {0, 1, 2};
    const double v[3] = {1, 1, 1};
    // Gives every column an entry in the row. The entries matter because a marker mistaken for a
    // column would be read as one more entry.
    ASSERT_EQ(ZLVchgcoeflist(handle, lp, 3, r, j, v), 0);
    const Model before = snapshot();
    std::string text;
    const Model after = round_trip("marks.mps", &text);
    EXPECT_EQ(after.col_names, before.col_names) << text;
    EXPECT_EQ(after.ctype, before.ctype) << text;
    EXPECT_EQ(after.obj, before.obj) << text;
    EXPECT_EQ(after.ub, before.ub) << text;
    EXPECT_EQ(after.val, before.val) << text;
    // Names and types alone would not show an entry that moved to a neighbouring column, so the
    // matrix is compared as well.
    EXPECT_EQ(after.ind, before.ind) << text;
  }
}

// Names the API refuses (control characters) reach a problem from a SAV
// file; names with blanks are taken by the API. The written file reads
// back, with the names of such a list repaired and a warning printed.
TEST_F(MpsWriteTest, NamesTheReaderCannotTakeAreRepaired) {
  const std::string sav = path("names.sav");
  struct Case {
    const char *what;
    std::string col0, col1, row;  // the names given through the API
    char patch;                   // replaces each '@' after the SAV write (0: none)
  } cases[] = {
      {"carriage return", "colAAA@1", "colAAAA2", "rowBBBB1", '\r'},
      {"line feed", "colAAA@1", "colAAAA2", "rowBBBB1", '\n'},
      {"form feed in a row", "colAAAA1", "colAAAA2", "rowBBB@1", '\f'},
      {"start of heading", "@", "colAAAA2", "rowBBBB1", '\x01'},
      {"tab", "colAAA@1", "colAAA@2", "rowBBBB1", '\t'},
      {"delete", "colAAAA1", "colAAAA2", "@", '\x7f'},
      {"long names with blanks", "long name 1", "long name 2", "rowBBBB1", 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh problem per case, because rows and columns are added and a loaded SAV file replaces
    // only the patched cases.
    ZLVfreeprob(handle, &lp);
    int status = 0;
    lp = ZLVcreateprob(handle, &status, "names");
    ASSERT_NE(lp, nullptr);
    char *rows[1] = {const_cast<char *>(c.row.c_str())};
    const double rhs = 1;
    ASSERT_EQ(ZLVnewrows(handle, lp, 1, &rhs, "G", nullptr, rows), 0);
    const double obj[2] = {1, 2};
    char *cols[2] = {const_cast<char *>(c.col0.c_str()), const_cast<char *>(c.col1.c_str())};
    ASSERT_EQ(ZLVnewcols(handle, lp, 2, obj, nullptr, nullptr, nullptr, cols), 0);
    const int r[2] = {0, 0}, j[2] = {0, 1};
    const double v[2] = {1, 1};
    ASSERT_EQ(ZLVchgcoeflist(handle, lp, 2, r, j, v), 0);
    // The API accepts '@', so it stands in for the control character until the SAV file is
    // written. Replacing one byte by one byte keeps the length of the file and of every name, and
    // the patched file is then read back into the same problem.
    if (c.patch != 0) {
      ASSERT_EQ(ZLVwriteprob(handle, lp, sav.c_str(), "SAV"), 0) << errors;
      std::string bytes;
      FILE *f = std::fopen(sav.c_str(), "rb");
      ASSERT_NE(f, nullptr);
      char buf[4096];
      for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) bytes.append(buf, n);
      std::fclose(f);
      int patched = 0;
      for (char &b : bytes)
        if (b == '@') b = c.patch, ++patched;
      // Makes sure that the placeholder was really found in the file; otherwise the case would run
      // with valid names and test nothing.
      ASSERT_GE(patched, 1);
      f = std::fopen(sav.c_str(), "wb");
      ASSERT_NE(f, nullptr);
      std::fwrite(bytes.data(), 1, bytes.size(), f);
      std::fclose(f);
      ASSERT_EQ(ZLVreadcopyprob(handle, lp, sav.c_str(), "SAV"), 0) << errors;
    }
    const Model before = snapshot();
    // The warning looked for below has to come from this round trip and not from an earlier case.
    warnings.clear();
    std::string text;
    const Model after = round_trip("names.mps", &text);
    EXPECT_NE(warnings.find("Warning:  Output names have been modified due to duplicate names "
                            "or characters invalid in MPS format.\n"),
              std::string::npos)
        << warnings;
    EXPECT_EQ(after.rows, 1) << text;
    EXPECT_EQ(after.cols, 2) << text;
    EXPECT_EQ(after.obj, before.obj) << text;
    EXPECT_EQ(after.val, before.val) << text;
    EXPECT_EQ(after.rhs, before.rhs) << text;
    ASSERT_EQ(after.col_names.size(), 2u);
    // In the tab case both columns hold the same kind of character, and in the last case both
    // names have blanks, so the repair must not map two names to one.
    EXPECT_NE(after.col_names[0], after.col_names[1]);
    // Everything up to and including the blank (32) must be gone. The cast keeps bytes above 127
    // from counting as negative. The last case shows the limit for blanks: at eleven characters
    // its names do not fit a classic field of eight, whereas short names such as "X 1" are kept in
    // the test for classic columns.
    for (const auto *names : {&after.col_names, &after.row_names})
      for (const std::string &n : *names)
        for (char ch : n) EXPECT_GT(static_cast<unsigned char>(ch), 32) << n;
  }
}

// A gzip model cut short is a damaged file: its read fails as a read
// failure, never as the syntax error of a line read from compressed bytes.
TEST_F(MpsWriteTest, ATruncatedGzipModelIsAReadFailure) {
  std::string whole;
  {
    FILE *f = std::fopen(zelvo_test::data_path("netlib/greenbea.mps.gz").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) whole.append(buf, n);
    std::fclose(f);
  }
  // Guards the cut positions: the file must be large enough for 20000 bytes to be a small part of
  // it, well before the cut at half.
  ASSERT_GT(whole.size(), 100000u);
  // Cut inside the first block read at opening, and far beyond it.
  for (size_t keep : {size_t{20000}, whole.size() / 2, whole.size() - 10}) {
    SCOPED_TRACE(keep);
    // The number of bytes kept is part of the name, so each cut has its own file. The last cut
    // takes ten bytes off, which is the eight-byte gzip trailer and the last two bytes of
    // compressed data.
    const std::string file = path("cut" + std::to_string(keep) + ".mps.gz");
    FILE *f = std::fopen(file.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(whole.data(), 1, keep, f);
    std::fclose(f);
    errors.clear();
    EXPECT_EQ(ZLVreadcopyprob(handle, lp, file.c_str(), nullptr), 1426);
    EXPECT_NE(errors.find("ZELVO Error  1426: Low-level file I/O error.\n"), std::string::npos)
        << errors;
    // A syntax error would name a line of the model, so no message may contain one.
    EXPECT_EQ(errors.find("Line "), std::string::npos) << errors;
  }
}

TEST_F(MpsWriteTest, NamesWithBlanksAreWrittenInClassicColumns) {
  double obj[2] = {0.1, 1.0 / 3.0}, lb[2] = {0, -2}, ub[2] = {1e20, 2.5};
  char *names[2] = {const_cast<char *>("X 1"), const_cast<char *>("Y 22")};
  ASSERT_EQ(ZLVnewcols(handle, lp, 2, obj, lb, ub, nullptr, names), 0);
  const Model before = snapshot();
  std::string text;
  const Model after = round_trip("blanks.mps", &text);
  // The number field has twelve characters, nine blanks and "0.1", although the long number form
  // has not been switched off: the classic column positions leave no room for it.
  EXPECT_NE(text.find("    X 1       obj1      " + std::string(9, ' ') + "0.1\n"), std::string::npos)
      << text;
  EXPECT_EQ(after.col_names, before.col_names);
  EXPECT_EQ(after.lb, before.lb);
  EXPECT_EQ(after.ub, before.ub);
  // 1/3 needs more than 12 characters: the short form keeps 10 digits.
  EXPECT_EQ(after.obj[0], 0.1);
  EXPECT_NEAR(after.obj[1], 1.0 / 3.0, 1e-10);
}

}  // namespace

namespace {

TEST_F(MpsWriteTest, PiecewiseLinearSectionsUseTheLongNumberLayout) {
  const std::string text =
      "Minimize\n obj: x + y\nSubject To\n c1: x + y >= 1\nBounds\n -10 <= x <= 10\n"
      "Pwl\n f: y = x -1 (0, 0) (1, 1) 0.5\nEnd\n";
  // The ending of the name selects the LP format, which is a compact way to build a problem with a
  // piecewise-linear constraint.
  ASSERT_EQ(ZLVEreadcopyprob(handle, lp, "pwl.lp", reinterpret_cast<const ZLVBYTE *>(text.data()),
                             static_cast<ZLVLONG>(text.size()), nullptr),
            0)
      << errors;
  // Asks for short numbers, which the two PWL sections must disregard.
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_MPSLONGNUM, 0), 0);
  std::string written;
  round_trip("pwl.mps", &written);
  // Names filled to the name width (8); every number right-aligned in 23
  // characters whatever the number-width parameter says.
  EXPECT_NE(written.find("PWLNAM\n f        y        x                             -1                     0.5\n"
                         "PWLCON\n"
                         " f                              0                       0\n"
                         " f                              1                       1\nENDATA\n"),
            std::string::npos)
      << written;
}

// Generated names cover piecewise-linear constraints too, announced after
// the other kinds; with their own names the constraints keep them.
TEST_F(MpsWriteTest, GeneratedNamesCoverPiecewiseLinearConstraints) {
  const std::string text =
      "Minimize\n obj: x + y\nSubject To\n c1: x + y >= 1\nBounds\n -10 <= x <= 10\n"
      "Pwl\n f: y = x -1 (0, 0) (1, 1) 0.5\nEnd\n";
  ASSERT_EQ(ZLVEreadcopyprob(handle, lp, "pwl.lp", reinterpret_cast<const ZLVBYTE *>(text.data()),
                             static_cast<ZLVLONG>(text.size()), nullptr),
            0)
      << errors;
  const std::string file = path("pwlgen.mps");
  warnings.clear();
  ASSERT_EQ(ZLVwriteprob(handle, lp, file.c_str(), "RMP"), 0) << errors;
  EXPECT_EQ(warnings,
            "Default column names x1, x2 ... being created.\n"
            "Default row    names c1, c2 ... being created.\n"
            "Default objective names obj1, obj2 ... being created.\n"
            "Default piecewise linear constraint names p1, p2 ... being created.\n");
  std::string written;
  FILE *f = std::fopen(file.c_str(), "rb");
  char buf[4096];
  size_t n = 0;
  while (f != nullptr && (n = std::fread(buf, 1, sizeof buf, f)) > 0) written.append(buf, n);
  if (f != nullptr) std::fclose(f);
  // The record names the constraint, then its y column, then its x column. Here x is the first
  // column and y the second, so the generated names appear as x2 before x1.
  EXPECT_NE(written.find("PWLNAM\n p1       x2       x1       "), std::string::npos) << written;
  // A leftover f would mean that one of the sections still used the constraint's own name.
  EXPECT_EQ(written.find(" f "), std::string::npos) << written;
  int status = 0;
  ZLVLPptr back = ZLVcreateprob(handle, &status, "back");
  // The PWLCON lines have to refer to the generated name as well; if they still used f, this read
  // would fail with an unknown name.
  EXPECT_EQ(ZLVreadcopyprob(handle, back, file.c_str(), nullptr), 0) << errors;
  ZLVfreeprob(handle, &back);
  // round_trip appends to the string, so the text of the generated file has to go before the file
  // with own names is searched.
  written.clear();
  round_trip("pwlown.mps", &written);
  EXPECT_NE(written.find("PWLNAM\n f        y        x        "), std::string::npos) << written;
}

// A blank in a piecewise-linear constraint's name would split its PWLNAM
// and PWLCON fields: it becomes '_' with the position, the rest of the
// file keeps its layout, and the file reads back.
TEST_F(MpsWriteTest, PiecewiseLinearNamesWithBlanksReadBack) {
  const double obj[] = {1, 1};
  ASSERT_EQ(ZLVnewcols(handle, lp, 2, obj, nullptr, nullptr, nullptr, nullptr), 0);
  const double xs[] = {0, 1}, ys[] = {0, 2};
  // Column 1 is the y variable and column 0 the x variable, which is why x2 stands before x1 in
  // the record. The points are (0, 0) and (1, 2).
  ASSERT_EQ(ZLVaddpwl(handle, lp, 1, 0, 0, 0, 2, xs, ys, "p 1"), 0) << errors;
  std::string written;
  round_trip("pwlblank.mps", &written);
  EXPECT_NE(written.find("PWLNAM\n p_1#0    x2       x1       "), std::string::npos) << written;
  EXPECT_NE(written.find(" p_1#0                          0                       0\n"),
            std::string::npos)
      << written;
  // A repaired name is a matter for a warning, so neither the write nor the read may leave an
  // error message.
  EXPECT_EQ(errors, "") << errors;
}

// Unnamed user cuts and lazy constraints are announced with their kinds'
// words, after the other kinds.
TEST_F(MpsWriteTest, GeneratedNamesOfCutsAreAnnounced) {
  const double obj[] = {1, 1};
  ASSERT_EQ(ZLVnewcols(handle, lp, 2, obj, nullptr, nullptr, nullptr, nullptr), 0);
  const ZLVNNZ beg = 0;
  const int ind[] = {0, 1};
  const double val[] = {1, 1}, rhs = 1;
  const char sense = 'G';
  // The cut and the lazy constraint below share the same data and have no names, so the two
  // sections differ in nothing but the generated names u1 and l1.
  ASSERT_EQ(ZLVaddusercuts(handle, lp, 1, 2, &rhs, &sense, &beg, ind, val, nullptr), 0) << errors;
  ASSERT_EQ(ZLVaddlazyconstraints(handle, lp, 1, 2, &rhs, &sense, &beg, ind, val, nullptr), 0)
      << errors;
  warnings.clear();
  std::string written;
  round_trip("cuts.mps", &written);
  EXPECT_NE(warnings.find("Default user cut names u1, u2 ... being created.\n"
                          "Default lazy constraints names l1, l2 ... being created.\n"),
            std::string::npos)
      << warnings;
  EXPECT_NE(written.find("USERCUTS\n G  u1      \nLAZYCONS\n G  l1      \n"), std::string::npos)
      << written;
}

// A quadratic objective without any entry writes no QMATRIX section.
TEST_F(MpsWriteTest, EmptyQuadraticObjectiveWritesNoSection) {
  const double obj[] = {1, 1};
  ASSERT_EQ(ZLVnewcols(handle, lp, 2, obj, nullptr, nullptr, nullptr, nullptr), 0);
  // Both columns have a count of 0, so the problem has a quadratic part but no entry. The single
  // elements of ind and val are there because an array cannot be empty; no count reaches them.
  const ZLVNNZ beg[] = {0, 0};
  const int cnt[] = {0, 0};
  const int ind[] = {0};
  const double val[] = {0};
  ASSERT_EQ(ZLVcopyquad(handle, lp, beg, cnt, ind, val), 0) << errors;
  std::string written;
  round_trip("emptyq.mps", &written);
  EXPECT_EQ(written.find("QMATRIX"), std::string::npos) << written;
  // The counterpart: one entry on the diagonal of the second column is enough to bring the section
  // back, which shows that its absence above came from the entry count.
  ASSERT_EQ(ZLVchgqpcoef(handle, lp, 1, 1, 4.0), 0) << errors;
  written.clear();
  round_trip("oneq.mps", &written);
  EXPECT_NE(written.find("QMATRIX\n    x2        x2      "), std::string::npos) << written;
}

TEST_F(MpsWriteTest, SuperbasicListKeepsTheBoundsSection) {
  const double obj[] = {1, 1};
  ASSERT_EQ(ZLVnewcols(handle, lp, 2, obj, nullptr, nullptr, nullptr, nullptr), 0);
  std::string written;
  // The baseline. All bounds are defaults and nothing has been solved, so the file has no BOUNDS
  // section.
  round_trip("plain.mps", &written);
  EXPECT_EQ(written.find("BOUNDS\n"), std::string::npos) << written;
  // The solve creates the solution record that holds the list; before it there is nothing to
  // attach the list to.
  ASSERT_EQ(ZLVlpopt(handle, lp), 0);
  ASSERT_NE(lp->solution, nullptr);
  ASSERT_EQ(superbas_list_set(env, &lp->solution->plist, 1, 0.0), 0);
  written.clear();
  round_trip("super.mps", &written);
  // The list alone brings the header back, directly followed by ENDATA, because no column has a
  // bound that needs a record.
  EXPECT_NE(written.find("RHS\nBOUNDS\nENDATA\n"), std::string::npos) << written;
}

// In the two-entry layout a column's entries in the quadratic constraints
// and in the indicator constraints are separate blocks: neither shares a
// line with the other.
TEST_F(MpsWriteTest, QuadraticAndIndicatorEntriesStartTheirOwnLines) {
  const double obj[] = {1, 1};
  char *names[] = {const_cast<char *>("x"), const_cast<char *>("y")};
  char types[] = "CB";
  ASSERT_EQ(ZLVnewcols(handle, lp, 2, obj, nullptr, nullptr, types, names), 0) << errors;
  // Only the short form puts two entries on a line, so the question of sharing a line arises only
  // with this setting.
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_MPSLONGNUM, 0), 0);
  const int lin[] = {0};
  const double linval[] = {2}, indval[] = {3};
  const int qr[] = {0}, qc[] = {0};
  const double qv[] = {1};
  // Column x gets one linear entry in each kind of constraint, 2 in q and 3 in ind. Together they
  // would just fill one two-entry line, which must not happen.
  ASSERT_EQ(ZLVaddqconstr(handle, lp, 1, 1, 4.0, 'L', lin, linval, qr, qc, qv, "q"), 0) << errors;
  ASSERT_EQ(ZLVaddindconstr(handle, lp, 1, 0, 1, 5.0, 'L', lin, indval, "ind"), 0) << errors;
  const std::string file = path("qcind.mps");
  ASSERT_EQ(ZLVwriteprob(handle, lp, file.c_str(), nullptr), 0) << errors;
  std::string text;
  FILE *f = std::fopen(file.c_str(), "rb");
  char buf[4096];
  size_t n = 0;
  while (f != nullptr && (n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
  if (f != nullptr) std::fclose(f);
  EXPECT_NE(text.find("    x         q                    2\n"
                      "    x         ind                  3\n"),
            std::string::npos)
      << text;
}

// The duplicate-name warning comes before the file is opened, the notices
// of generated names only after it opened: a write that fails on its file
// announces no names.
TEST_F(MpsWriteTest, GeneratedNamesAreAnnouncedOnlyForAnOpenFile) {
  const double obj[] = {1, 1}, rhs[] = {1, 2};
  ASSERT_EQ(ZLVnewcols(handle, lp, 2, obj, nullptr, nullptr, nullptr, nullptr), 0) << errors;
  // Two rows with the same name: a write with own names has to repair and report them, while a
  // write with generated names does not look at them.
  char *rownames[] = {const_cast<char *>("r"), const_cast<char *>("r")};
  ASSERT_EQ(ZLVnewrows(handle, lp, 2, rhs, "LL", nullptr, rownames), 0) << errors;
  const std::string dup = "Warning:  Output names have been modified due to duplicate names.\n";
  const std::string cols = "Default column names x1, x2 ... being created.\n";
  const std::string rows = "Default row    names c1, c2 ... being created.\n";
  const std::string objs = "Default objective names obj1, obj2 ... being created.\n";
  // The warned text is the complete output expected. With own names and a working file it has no
  // notice about rows, since the rows do have names, but one about the unnamed columns and one
  // about the objective. A null file stands for a path in the test directory.
  struct Case {
    int generic;
    const char *file;
    int status;
    std::string warned;
  } cases[] = {
      {1, "", 1421, ""},
      {1, "/nonexistent-dir/x.mps", -1422, ""},
      {0, "", 1421, dup},
      {0, "/nonexistent-dir/x.mps", -1422, dup},
      {0, nullptr, 0, dup + cols + objs},
      {1, nullptr, 0, cols + rows + objs},
  };
  for (const Case &c : cases) {
    warnings.clear();
    const std::string file = c.file != nullptr ? std::string(c.file) : path("notice.mps");
    // The writers are called directly, so the status is their own: -1422 for a file that cannot be
    // opened and 1421 for an empty name.
    const int s = c.generic ? mpswrite_write_generic(env, lp, file.c_str())
                            : mpswrite_write_file(env, lp, file.c_str());
    EXPECT_EQ(s, c.status) << file;
    EXPECT_EQ(warnings, c.warned) << file;
  }
}

}  // namespace
