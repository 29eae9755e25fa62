// The shared test models: every file reads with the counts the file gives
// (independently counted from the text), and writing and reading back
// reproduces every name, coefficient, bound and type bit for bit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "fileiofixture.h"
#include "mpsmodel.h"
#include "support/support.h"
#include "zelvo/fileio/mpsread.h"
#include "zelvo/fileio/mpswrite.h"
#include "zelvo/fileio/readmat.h"

namespace {

// Reads each model in a table through the public calls and checks its snapshot against the counts
// listed there, then writes each model out, reads it into a second problem and compares the two
// snapshots. Both tests walk the same table and reload one problem object, so each read must fully
// replace the model before it. The fixture supplies a temporary directory for the written files.
// The two pointers here tie the test to the reader and writer entry points: their types are
// checked at compile time, and the used attribute keeps the otherwise unreferenced constants in
// the object file.
[[gnu::used]] ReaderFunction const kReader = &mpsread_read;
[[gnu::used]] int (*const kWriter)(ZLVENV *, ZLVLP *, const char *) = &mpswrite_write_file;

// The table fills this by position, so the field order is the column order there. In each entry
// equal, less, greater and ranged add up to rows: boeing1 has 9 + 4 + 249 + 89 = 351.
struct Counts {
  const char *file;
  int rows, cols;
  long long nz;
  int integer;  // columns of a type other than 'C'
  int ranged;
  double offset;
  int equal, less, greater;  // rows that are not ranged
};

// Rows without the objective and free rows, columns, matrix entries,
// integer-like columns, ranged rows, the objective constant and the rows
// of each sense.
const Counts kCounts[] = {
    {"netlib/25fv47", 821, 1571, 10400, 0, 0, 0, 516, 305, 0},
    {"netlib/adlittle", 56, 97, 383, 0, 0, 0, 15, 40, 1},
    {"netlib/afiro", 27, 32, 83, 0, 0, 0, 8, 19, 0},
    {"netlib/agg", 488, 163, 2410, 0, 0, 0, 36, 405, 47},
    {"netlib/bandm", 305, 472, 2494, 0, 0, 0, 305, 0, 0},
    {"netlib/beaconfd", 173, 262, 3375, 0, 0, 0, 140, 33, 0},
    {"netlib/blend", 74, 83, 491, 0, 0, 0, 43, 31, 0},
    {"netlib/boeing1", 351, 384, 3485, 0, 89, 0, 9, 4, 249},
    {"netlib/boeing2", 166, 143, 1196, 0, 19, 0, 4, 1, 142},
    {"netlib/bore3d", 233, 315, 1429, 0, 0, 0, 214, 19, 0},
    {"netlib/brandy", 220, 249, 2148, 0, 0, 0, 166, 54, 0},
    {"netlib/capri", 271, 353, 1767, 0, 0, 0, 142, 75, 54},
    {"netlib/czprob", 929, 3523, 10669, 0, 0, 0, 890, 38, 1},
    {"netlib/degen2", 444, 534, 3978, 0, 0, 0, 221, 223, 0},
    {"netlib/degen3", 1503, 1818, 24646, 0, 0, 0, 717, 786, 0},
    {"netlib/e226", 223, 282, 2578, 0, 0, 7.113, 33, 185, 5},
    {"netlib/etamacro", 400, 688, 2409, 0, 0, 0, 272, 48, 80},
    {"netlib/finnis", 497, 614, 2310, 0, 0, 0, 47, 302, 148},
    {"netlib/fit1d", 24, 1026, 13404, 0, 0, 0, 1, 12, 11},
    {"netlib/forplan", 161, 421, 4563, 0, 1, 0, 90, 50, 20},
    {"netlib/ganges", 1309, 1681, 6912, 0, 0, 0, 1284, 25, 0},
    {"netlib/grow7", 140, 301, 2612, 0, 0, 0, 140, 0, 0},
    {"netlib/israel", 174, 142, 2269, 0, 0, 0, 0, 174, 0},
    {"netlib/kb2", 43, 41, 286, 0, 0, 0, 16, 12, 15},
    {"netlib/lotfi", 153, 308, 1078, 0, 0, 0, 95, 42, 16},
    {"netlib/nesm", 662, 2923, 13288, 0, 88, 0, 480, 94, 0},
    {"netlib/perold", 625, 1376, 6018, 0, 0, 0, 495, 40, 90},
    {"netlib/pilot4", 410, 1000, 5141, 0, 0, 0, 287, 26, 97},
    {"netlib/recipe", 91, 180, 663, 0, 0, 0, 67, 6, 18},
    {"netlib/sc105", 105, 103, 280, 0, 0, 0, 45, 60, 0},
    {"netlib/sc205", 205, 203, 551, 0, 0, 0, 91, 114, 0},
    {"netlib/sc50a", 50, 48, 130, 0, 0, 0, 20, 30, 0},
    {"netlib/sc50b", 50, 48, 118, 0, 0, 0, 20, 30, 0},
    {"netlib/scagr7", 129, 140, 420, 0, 0, 0, 84, 38, 7},
    {"netlib/scfxm1", 330, 457, 2589, 0, 0, 0, 187, 143, 0},
    {"netlib/scorpion", 388, 358, 1426, 0, 0, 0, 280, 48, 60},
    {"netlib/sctap1", 300, 480, 1692, 0, 0, 0, 120, 0, 180},
    {"netlib/share1b", 117, 225, 1151, 0, 0, 0, 89, 28, 0},
    {"netlib/share2b", 96, 79, 694, 0, 0, 0, 13, 83, 0},
    {"netlib/ship04s", 402, 1458, 4352, 0, 0, 0, 354, 40, 8},
    {"netlib/stair", 356, 467, 3856, 0, 0, 0, 209, 147, 0},
    {"netlib/standata", 359, 1075, 3031, 0, 0, 0, 160, 199, 0},
    {"netlib/standmps", 467, 1075, 3679, 0, 0, 0, 268, 199, 0},
    {"netlib/stocfor1", 117, 111, 447, 0, 0, 0, 63, 48, 6},
    {"netlib/tuff", 333, 587, 4520, 0, 0, 0, 292, 15, 26},
    {"netlib/vtpbase", 198, 203, 908, 0, 0, 0, 55, 133, 10},
    {"miplib3/bell3a", 123, 133, 347, 71, 0, 0, 0, 123, 0},
    {"miplib3/bell5", 91, 104, 266, 58, 0, 0, 0, 91, 0},
    {"miplib3/blend2", 274, 353, 1409, 264, 0, 0, 89, 182, 3},
    {"miplib3/dcmulti", 290, 548, 1315, 75, 0, 0, 78, 143, 69},
    {"miplib3/egout", 98, 141, 282, 55, 0, 0, 43, 55, 0},
    {"miplib3/enigma", 21, 100, 289, 100, 0, 0, 21, 0, 0},
    {"miplib3/fixnet6", 478, 878, 1756, 378, 0, 0, 100, 378, 0},
    {"miplib3/flugpl", 18, 18, 46, 11, 0, 0, 6, 6, 6},
    {"miplib3/gesa2", 1392, 1224, 5064, 408, 0, 0, 48, 504, 840},
    {"miplib3/gt2", 29, 188, 376, 188, 0, 0, 0, 17, 12},
    {"miplib3/khb05250", 101, 1350, 2700, 24, 0, 0, 77, 24, 0},
    {"miplib3/l152lav", 97, 1989, 9922, 1989, 0, 0, 96, 1, 0},
    {"miplib3/lseu", 28, 89, 309, 89, 0, 0, 0, 28, 0},
    {"miplib3/misc03", 96, 160, 2053, 159, 0, 0, 27, 38, 31},
    {"miplib3/mod008", 6, 319, 1243, 319, 0, 0, 0, 0, 6},
    {"miplib3/mod010", 146, 2655, 11203, 2655, 0, 0, 145, 1, 0},
    {"miplib3/p0033", 16, 33, 98, 33, 0, 0, 0, 16, 0},
    {"miplib3/p0201", 133, 201, 1923, 201, 0, 0, 0, 133, 0},
    {"miplib3/p0282", 241, 282, 1966, 282, 0, 0, 0, 241, 0},
    {"miplib3/p0548", 176, 548, 1711, 548, 0, 0, 0, 176, 0},
    {"miplib3/qnet1", 503, 1541, 4622, 1417, 0, 0, 332, 124, 47},
    {"miplib3/rgn", 24, 180, 460, 100, 0, 0, 20, 4, 0},
    {"miplib3/stein27", 118, 27, 378, 27, 0, 0, 0, 0, 118},
    {"miplib3/vpm1", 234, 378, 749, 168, 0, 0, 42, 24, 168},
    {"miplib3/vpm2", 234, 378, 917, 168, 0, 0, 42, 24, 168},
};

// Compares representations instead of values, so 0.0 and -0.0 differ while two NaNs with the same
// bits match. The size test comes first because memcmp reads a.size() elements from both vectors,
// and the empty test keeps a possibly null data() out of memcmp.
bool same_bits(const std::vector<double> &a, const std::vector<double> &b) {
  return a.size() == b.size() &&
         (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

class MpsDataTest : public FileTest {
 protected:
  void SetUp() override {
    FileTest::SetUp();
    // A writable array, because mkdtemp replaces the trailing X characters in place with the name
    // it creates.
    char tmpl[] = "/tmp/mpsdataXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
  }
  void TearDown() override {
    // rmdir removes only an empty directory, so a test has to delete what it wrote before it ends.
    rmdir(dir.c_str());
    FileTest::TearDown();
  }
  std::string dir;
};

TEST_F(MpsDataTest, EveryFileReadsWithItsCounts) {
  for (const Counts &c : kCounts) {
    SCOPED_TRACE(c.file);
    const std::string path = zelvo_test::data_path(std::string(c.file) + ".mps.gz");
    errors.clear();
    // A failed read ends the whole test at that file, since a snapshot would then say nothing
    // about it. The count checks below are EXPECTs, so one mismatch still lets the remaining
    // counts and files be checked.
    ASSERT_EQ(ZLVreadcopyprob(handle, lp, path.c_str(), nullptr), 0) << errors.substr(0, 400);
    const Model m = take_snapshot(handle, lp);
    // Reading names the problem after the full path it was given, not after a name inside the
    // file.
    EXPECT_EQ(m.name, path);
    EXPECT_EQ(m.rows, c.rows);
    EXPECT_EQ(m.cols, c.cols);
    EXPECT_EQ(m.nz, c.nz);
    // A problem without a type array is snapshotted as all 'C', so a purely continuous model
    // counts 0 here.
    EXPECT_EQ(std::count_if(m.ctype.begin(), m.ctype.end(), [](char t) { return t != 'C'; }),
              c.integer);
    EXPECT_EQ(std::count(m.sense.begin(), m.sense.end(), 'R'), c.ranged);
    // Exact comparison: the constant read for e226 must be the same double as the literal 7.113,
    // with no tolerance.
    EXPECT_EQ(m.offset, c.offset);
    EXPECT_EQ(std::count(m.sense.begin(), m.sense.end(), 'E'), c.equal);
    EXPECT_EQ(std::count(m.sense.begin(), m.sense.end(), 'L'), c.less);
    EXPECT_EQ(std::count(m.sense.begin(), m.sense.end(), 'G'), c.greater);
  }
}

TEST_F(MpsDataTest, EveryFileWrittenReadsBackBitForBit) {
  for (const Counts &c : kCounts) {
    SCOPED_TRACE(c.file);
    const std::string src = zelvo_test::data_path(std::string(c.file) + ".mps.gz");
    ASSERT_EQ(ZLVreadcopyprob(handle, lp, src.c_str(), nullptr), 0) << errors.substr(0, 400);
    Model before = take_snapshot(handle, lp);
    // Alternate plain and compressed output.
    const std::string out = dir + ((&c - kCounts) % 2 ? "/out.mps" : "/out.mps.gz");
    errors.clear();
    ASSERT_EQ(ZLVwriteprob(handle, lp, out.c_str(), nullptr), 0) << errors;
    int status = 0;
    ZLVLPptr back = ZLVcreateprob(handle, &status, "back");
    ASSERT_EQ(ZLVreadcopyprob(handle, back, out.c_str(), nullptr), 0) << errors.substr(0, 400);
    Model after = take_snapshot(handle, back);
    // The snapshot owns copies of everything, so the second problem and the file can go before the
    // comparisons, and a failed EXPECT leaves neither behind.
    ZLVfreeprob(handle, &back);
    std::remove(out.c_str());
    // Fields are compared one by one because the whole-model comparison would include the name,
    // which follows the path and so differs between source and output. It would also compare
    // doubles by value, not by bits. The nonzero count needs no line of its own: ind is sized from
    // it.
    EXPECT_EQ(after.row_names, before.row_names);
    EXPECT_EQ(after.col_names, before.col_names);
    EXPECT_EQ(after.sense, before.sense);
    EXPECT_EQ(after.ctype, before.ctype);
    EXPECT_EQ(after.beg, before.beg);
    EXPECT_EQ(after.ind, before.ind);
    // Pointers to members let one loop cover the six vectors of doubles, all of which must match
    // in length as well as in bits.
    for (auto field : {&Model::rhs, &Model::range, &Model::obj, &Model::lb, &Model::ub,
                       &Model::val})
      EXPECT_TRUE(same_bits(after.*field, before.*field));
    EXPECT_EQ(after.offset, before.offset);
    EXPECT_EQ(after.objsen, before.objsen);
  }
}

}  // namespace
