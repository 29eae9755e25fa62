// The file readers and writers on the smallest inputs their fuzz targets
// found faults with (filters, bases, annotations, parameters, MPS names),
// and the write-and-read-again step those targets check.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fileiofixture.h"

namespace {

class SideFileTest : public FileTest {
 protected:
  // Three rows and four named columns, x3 general integer and x4 binary.
  void SetUp() override {
    FileTest::SetUp();
    if (HasFatalFailure()) return;
    ZLVfreeprob(handle, &lp);
    lp = make();
    ASSERT_NE(lp, nullptr);
  }
  ZLVLPptr make() {
    int status = 0;
    ZLVLPptr p = ZLVcreateprob(handle, &status, "side");
    if (p == nullptr) return nullptr;
    const double obj[4] = {1, 2, -1, 3}, lb[4] = {0, -1, 0, 0}, ub[4] = {4, 5, 10, 1};
    const char *cname[4] = {"x1", "x2", "x3", "x4"};
    const char *rname[3] = {"r1", "r2", "r3"};
    const double rhs[3] = {4, 1, 2}, val[6] = {1, 1, 1, -1, 2, 1};
    const ZLVNNZ beg[3] = {0, 2, 4};
    const int ind[6] = {0, 1, 1, 2, 2, 3};
    EXPECT_EQ(ZLVnewcols(handle, p, 4, obj, lb, ub, "CCIB", const_cast<char **>(cname)), 0);
    EXPECT_EQ(ZLVaddrows(handle, p, 0, 3, 6, rhs, "LGE", beg, ind, val, nullptr,
                         const_cast<char **>(rname)),
              0);
    return p;
  }
  std::string scratch(const char *ext) {
    return ::testing::TempDir() + "sidefile_" + std::to_string(long(getpid())) + ext;
  }
  int read_filters(ZLVLPptr p, const std::string &text) {
    return ZLVEreadcopysolnpoolfilters(handle, p, "t.flt",
                                       reinterpret_cast<const ZLVBYTE *>(text.data()),
                                       ZLVLONG(text.size()));
  }
  void range_limits(ZLVLPptr p, int which, double *lower, double *upper) {
    int nz = 0, surplus = 0, ind[4];
    double v[4];
    ASSERT_EQ(ZLVgetsolnpoolrngfilter(handle, p, lower, upper, &nz, ind, v, 4, &surplus, which), 0);
  }
};

// A limit at or beyond 1e20 is written "inf" or "-inf" whichever field it
// is in; both words read in both fields, so the written file reads back.
TEST_F(SideFileTest, FilterInfiniteLimitsReadInEitherField) {
  struct Case {
    const char *text;
    double lower, upper;
  } cases[] = {
      {"NAME\nRNGFILTER  f  inf  inf\n x3 1\nENDATA\n", 1e20, 1e20},
      {"NAME\nRNGFILTER  f  -inf  -INF\n x3 1\nENDATA\n", -1e20, -1e20},
      {"NAME\nRNGFILTER  f  +Inf  -inf\n x3 1\nENDATA\n", 1e20, -1e20},
      {"NAME\nRNGFILTER  f  -inf  2\n x3 1\nENDATA\n", -1e20, 2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    ZLVLPptr p = make();
    ASSERT_EQ(read_filters(p, c.text), 0) << errors;
    double lower = 0, upper = 0;
    range_limits(p, 0, &lower, &upper);
    EXPECT_EQ(lower, c.lower);
    EXPECT_EQ(upper, c.upper);
    ZLVfreeprob(handle, &p);
  }
  EXPECT_EQ(read_filters(lp, "NAME\nRNGFILTER  f  in  2\n x3 1\nENDATA\n"), 1434);
}

TEST_F(SideFileTest, FilterWithLimitsBeyondInfinityReadsBack) {
  // The fuzz target's input: a lower limit of 2.1e24, past 1e20.
  ASSERT_EQ(read_filters(lp, "NAME\nDIVFILTER d 2111111111111111111111111 1e24\n x4 1 1\nENDATA\n"),
            0);
  const int ind[1] = {2};
  const double v[1] = {1};
  ASSERT_EQ(ZLVaddsolnpoolrngfilter(handle, lp, 3, -1e25, 1, ind, v, "r"), 0);
  const std::string path = scratch(".flt");
  ASSERT_EQ(ZLVfltwrite(handle, lp, path.c_str()), 0);
  ZLVLPptr again = make();
  EXPECT_EQ(ZLVreadcopysolnpoolfilters(handle, again, path.c_str()), 0) << errors;
  ASSERT_EQ(ZLVgetsolnpoolnumfilters(handle, again), 2);
  double lower = 0, upper = 0;
  range_limits(again, 1, &lower, &upper);
  EXPECT_EQ(lower, 3);
  EXPECT_EQ(upper, -1e20);
  ZLVfreeprob(handle, &again);
  std::remove(path.c_str());
}

// A diversity entry's second value past 1e20 is written, not left out to
// read back as 0.
TEST_F(SideFileTest, DivFilterLargeSecondValueReadsBack) {
  const int ind[1] = {3};
  const double weight[1] = {2}, refval[1] = {1e25};
  ASSERT_EQ(ZLVaddsolnpooldivfilter(handle, lp, 0, 2, 1, ind, weight, refval, "d"), 0);
  const std::string path = scratch(".flt");
  ASSERT_EQ(ZLVfltwrite(handle, lp, path.c_str()), 0);
  ZLVLPptr again = make();
  ASSERT_EQ(ZLVreadcopysolnpoolfilters(handle, again, path.c_str()), 0) << errors;
  double lower = 0, upper = 0, w[4] = {}, r[4] = {};
  int nz = 0, got[4] = {}, surplus = 0;
  ASSERT_EQ(ZLVgetsolnpooldivfilter(handle, again, &lower, &upper, &nz, got, w, r, 4, &surplus, 0),
            0);
  ASSERT_EQ(nz, 1);
  EXPECT_EQ(got[0], 3);
  EXPECT_EQ(w[0], 2);
  EXPECT_EQ(r[0], 1e25);
  ZLVfreeprob(handle, &again);
  std::remove(path.c_str());
}

// Limits and values with more digits than a "g" conversion keeps read back
// as the same doubles.
TEST_F(SideFileTest, FilterValuesReadBackExactly) {
  const int binary[1] = {3}, general[1] = {2};
  const double weight[1] = {0.1234567891}, refval[1] = {1};
  const double val[1] = {-7.000000123};
  ASSERT_EQ(ZLVaddsolnpooldivfilter(handle, lp, 0.3333333333333333, 2.718281828459045, 1, binary, weight,
                                    refval, "d"),
            0);
  ASSERT_EQ(ZLVaddsolnpoolrngfilter(handle, lp, -123456.789, 1e19, 1, general, val, "r"), 0);
  const std::string path = scratch(".flt");
  ASSERT_EQ(ZLVfltwrite(handle, lp, path.c_str()), 0);
  ZLVLPptr again = make();
  ASSERT_EQ(ZLVreadcopysolnpoolfilters(handle, again, path.c_str()), 0) << errors;
  double lower = 0, upper = 0, w[4] = {}, r[4] = {};
  int nz = 0, got[4] = {}, surplus = 0;
  ASSERT_EQ(ZLVgetsolnpooldivfilter(handle, again, &lower, &upper, &nz, got, w, r, 4, &surplus, 0),
            0);
  EXPECT_EQ(lower, 0.3333333333333333);
  EXPECT_EQ(upper, 2.718281828459045);
  ASSERT_EQ(nz, 1);
  EXPECT_EQ(w[0], 0.1234567891);
  ASSERT_EQ(ZLVgetsolnpoolrngfilter(handle, again, &lower, &upper, &nz, got, w, 4, &surplus, 1), 0);
  EXPECT_EQ(lower, -123456.789);
  EXPECT_EQ(upper, 1e19);
  ASSERT_EQ(nz, 1);
  EXPECT_EQ(w[0], -7.000000123);
  ZLVfreeprob(handle, &again);
  std::remove(path.c_str());
}

// The reader's warnings: a column repeated in one filter keeps its last
// values (and may appear again in the next filter), a missing second value
// reads as 0, an unknown column is skipped, a missing ENDATA is noted.
TEST_F(SideFileTest, FilterReaderWarnings) {
  struct Case {
    const char *text, *warnings;
    int filters;
    double first[2], second[2];  // per filter: its one entry's values
  } cases[] = {
      {"NAME\nRNGFILTER  a  0  5\n x3 1\n x3 2\nRNGFILTER  b  0  5\n x3 4\nENDATA\n",
       "Warning, line 4: repeated entry for 'x3'.\n", 2, {2, 4}, {0, 0}},
      {"NAME\nDIVFILTER  d  0  1\n x4 3\nENDATA\n", "Warning:  Empty numeric fields read as zeros.\n", 1,
       {3, 0}, {0, 0}},
      {"NAME\nDIVFILTER  d  0  1\n x4 3 1\n x4 5 0\n",
       "Warning, line 4: repeated entry for 'x4'.\nWarning: 'ENDATA' missing.\n", 1, {5, 0}, {0, 0}},
      {"NAME\nRNGFILTER  r  0  1\n zz 1\n x3 2\nENDATA\n", "Warning, line 3: 'zz' is not a variable.\n", 1,
       {2, 0}, {0, 0}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    ZLVLPptr p = make();
    warnings.clear();
    ASSERT_EQ(read_filters(p, c.text), 0) << errors;
    EXPECT_EQ(warnings, c.warnings);
    ASSERT_EQ(ZLVgetsolnpoolnumfilters(handle, p), c.filters);
    for (int k = 0; k < c.filters; ++k) {
      int type = 0, nz = 0, ind[4] = {}, surplus = 0;
      double lower = 0, upper = 0, v[4] = {}, r[4] = {};
      ASSERT_EQ(ZLVEgetsolnpoolfilter(handle, p, &type, &lower, &upper, &nz, ind, v, r, 4, &surplus, k), 0);
      ASSERT_EQ(nz, 1);
      EXPECT_EQ(v[0], c.first[k]);
      if (type == 1) {
        EXPECT_EQ(r[0], c.second[k]);
      }
    }
    ZLVfreeprob(handle, &p);
  }
}

// A filter name longer than the reader keeps is still written, whole.
TEST_F(SideFileTest, FilterWithLongNameIsWritten) {
  const std::string name(300, 'n');
  const int ind[1] = {2};
  const double val[1] = {1};
  ASSERT_EQ(ZLVaddsolnpoolrngfilter(handle, lp, 0, 1, 1, ind, val, name.c_str()), 0);
  const std::string path = scratch(".flt");
  ASSERT_EQ(ZLVfltwrite(handle, lp, path.c_str()), 0) << errors;
  std::ifstream in(path, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("RNGFILTER  " + name + "  0  1\n"), std::string::npos) << text;
  std::remove(path.c_str());
}

// A superbasic 'G' row's value reads and writes with the same sign, and
// so does a dollar sign in an annotation's name.
TEST_F(SideFileTest, BasisRowValueAndAnnotationNameWriteAsRead) {
  auto slurp = [](const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  // r2 is a 'G' row; r1 an 'L' row.
  const std::string basis = "NAME\n XL x1 r1 2\n XU x2 r2 0\n XL x4 r3 0\n SR r2 -4\n SR r1 1.5\nENDATA\n";
  ASSERT_EQ(ZLVEreadcopybase(handle, lp, "t.bas", reinterpret_cast<const ZLVBYTE *>(basis.data()),
                             ZLVLONG(basis.size())),
            0)
      << errors;
  const std::string path = scratch(".bas");
  ASSERT_EQ(ZLVmbasewrite(handle, lp, path.c_str()), 0);
  const std::string text = slurp(path);
  EXPECT_NE(text.find(" SR r2                   -4.000000000000000e+00\n"), std::string::npos)
      << text;
  EXPECT_NE(text.find(" SR r1                    1.500000000000000e+00\n"), std::string::npos)
      << text;
  std::remove(path.c_str());

  ASSERT_EQ(ZLVnewlongannotation(handle, lp, "a$$b$(HOME)c", 0), 0);
  const std::string ann = scratch(".ann");
  ASSERT_EQ(ZLVwriteannotations(handle, lp, ann.c_str()), 0);
  ZLVLPptr again = make();
  ASSERT_EQ(ZLVreadcopyannotations(handle, again, ann.c_str()), 0) << errors;
  char name[64] = {};
  ZLVSIZE surplus = 0;
  ASSERT_EQ(ZLVgetlongannotationname(handle, again, 0, name, sizeof name, &surplus), 0);
  EXPECT_STREQ(name, "a$$b$(HOME)c");
  ZLVfreeprob(handle, &again);
  std::remove(ann.c_str());
}

// A basis written, read into a fresh problem and written again keeps its
// statuses. Without values the file is the same; with values every nonbasic
// row also gets an SR record, which makes it superbasic on reading, so a
// row once at its upper bound is paired XU in the first file and XL in the
// second.
TEST_F(SideFileTest, BasisWrittenReadAndWrittenAgainIsTheSame) {
  auto slurp = [](const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  // r1 'L', r2 'G', r3 'E'.
  const struct {
    const char *what, *records;
    int r1, r3;         // row statuses of the first read
    const char *pair;   // with values: the pair of the row at its upper bound
  } cases[] = {
      {"'L' row at upper, with values", " XU x1 r1 2\n XU x2 r2 0\n BR r3 0\n SR r2 -4\n", 2, 1,
       "x1        r1"},
      {"'E' row at upper, with values", " XU x1 r3 2\n XU x2 r2 0\n BR r1 0\n SR r2 -4\n", 1, 2,
       "x2        r3"},
      {"'L' and 'E' rows at upper, no values", " XU x1 r1\n XU x2 r3\n", 2, 2, nullptr},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    ZLVLPptr first = make();
    const std::string basis = std::string("NAME\n") + c.records + "ENDATA\n";
    ASSERT_EQ(ZLVEreadcopybase(handle, first, "t.bas", reinterpret_cast<const ZLVBYTE *>(basis.data()),
                               ZLVLONG(basis.size())),
              0)
        << errors;
    int cstat[4], rstat[3];
    ASSERT_EQ(ZLVgetbase(handle, first, cstat, rstat), 0);
    EXPECT_EQ(rstat[0], c.r1);
    EXPECT_EQ(rstat[2], c.r3);
    const std::string a = scratch("a.bas"), b = scratch("b.bas");
    ASSERT_EQ(ZLVmbasewrite(handle, first, a.c_str()), 0) << errors;
    ZLVLPptr again = make();
    ASSERT_EQ(ZLVreadcopybase(handle, again, a.c_str()), 0) << errors;
    ASSERT_EQ(ZLVmbasewrite(handle, again, b.c_str()), 0) << errors;
    const std::string ta = slurp(a), tb = slurp(b);
    if (c.pair == nullptr) {
      EXPECT_EQ(tb, ta);
    } else {
      EXPECT_NE(ta.find(std::string(" XU ") + c.pair), std::string::npos) << ta;
      EXPECT_NE(tb.find(std::string(" XL ") + c.pair), std::string::npos) << tb;
      ZLVLPptr third = make();
      ASSERT_EQ(ZLVreadcopybase(handle, third, b.c_str()), 0) << errors;
      int c2[4], r2[3], c3[4], r3[3];
      ASSERT_EQ(ZLVgetbase(handle, again, c2, r2), 0);
      ASSERT_EQ(ZLVgetbase(handle, third, c3, r3), 0);
      EXPECT_EQ(std::vector<int>(c2, c2 + 4), std::vector<int>(c3, c3 + 4));
      EXPECT_EQ(std::vector<int>(r2, r2 + 3), std::vector<int>(r3, r3 + 3));
      ZLVfreeprob(handle, &third);
    }
    ZLVfreeprob(handle, &first);
    ZLVfreeprob(handle, &again);
    std::remove(a.c_str());
    std::remove(b.c_str());
  }
}

// Row and objective names that begin with 'MARKER', and row and column names
// that begin with '$', are written changed, not as text the MPS reader takes
// for marker lines or comments (which dropped entries).
TEST_F(SideFileTest, MpsRowNamesLikeMarkersReadBack) {
  const std::string text =
      "Minimize\n 'MARKER'obj: x + $y\nSubject To\n 'MARKER'c: x + $y >= 1\n $c2: x - $y <= 3\n"
      "End\n";
  ZLVLPptr p = nullptr;
  int status = 0;
  p = ZLVcreateprob(handle, &status, "m");
  ASSERT_EQ(ZLVEreadcopyprob(handle, p, "t.lp", reinterpret_cast<const ZLVBYTE *>(text.data()),
                             ZLVLONG(text.size()), "LP"),
            0)
      << errors;
  const std::string path = scratch(".mps");
  ASSERT_EQ(ZLVwriteprob(handle, p, path.c_str(), "MPS"), 0);
  EXPECT_NE(warnings.find("Output names have been modified"), std::string::npos);
  ZLVLPptr back = ZLVcreateprob(handle, &status, "b");
  ASSERT_EQ(ZLVreadcopyprob(handle, back, path.c_str(), "MPS"), 0) << errors;
  EXPECT_EQ(ZLVgetnumrows(handle, back), 2);
  EXPECT_EQ(ZLVgetnumcols(handle, back), 2);
  EXPECT_EQ(ZLVgetnumnz(handle, back), 4);
  EXPECT_EQ(warnings.find("MARKER found"), std::string::npos) << warnings;
  ZLVfreeprob(handle, &back);
  ZLVfreeprob(handle, &p);
  std::remove(path.c_str());
}

// An objective named like a row is written under another name, so that the
// file does not name two rows alike (1445 on reading it back).
TEST_F(SideFileTest, MpsObjectiveNamedLikeRowReadsBack) {
  const std::string text = "Minimize\n obj: x + y\nSubject To\n obj: x + y >= 1\nEnd\n";
  int status = 0;
  ZLVLPptr p = ZLVcreateprob(handle, &status, "m");
  ASSERT_EQ(ZLVEreadcopyprob(handle, p, "t.lp", reinterpret_cast<const ZLVBYTE *>(text.data()),
                             ZLVLONG(text.size()), "LP"),
            0)
      << errors;
  const std::string path = scratch(".mps");
  ASSERT_EQ(ZLVwriteprob(handle, p, path.c_str(), "MPS"), 0);
  ZLVLPptr back = ZLVcreateprob(handle, &status, "b");
  EXPECT_EQ(ZLVreadcopyprob(handle, back, path.c_str(), "MPS"), 0) << errors;
  EXPECT_EQ(ZLVgetnumrows(handle, back), ZLVgetnumrows(handle, p));
  EXPECT_EQ(ZLVgetnumnz(handle, back), ZLVgetnumnz(handle, p));
  ZLVfreeprob(handle, &back);
  ZLVfreeprob(handle, &p);
  std::remove(path.c_str());
}

// A parameter number at the ends of the int range is an unknown parameter
// (1013), found without overflow, and leaves the settings as they were.
TEST_F(SideFileTest, ParameterNumbersAtIntLimits) {
  const std::string header = "ZELVO Parameter File Version 22.1.0.0\n";
  const std::string cases[] = {
      std::string("-2147482649\x92"),  // the fuzz target's input
      header + "-2147483648 1\n",
      header + "2147483647 1\n",
      header + "ZLVPARAM_Threads 3\n-2147483648 1\n",
  };
  for (const std::string &text : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(ZLVEreadcopyparam(handle, "t.prm", text.data(), int(text.size())), 1013);
    int threads = -1;
    ASSERT_EQ(ZLVgetintparam(handle, ZLV_PARAM_THREADS, &threads), 0);
    EXPECT_EQ(threads, 0);
  }
}

}  // namespace
