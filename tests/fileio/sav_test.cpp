// SAV model files: round trips through every form, the layout of small and
// large files, unscaled output of scaled problems, the basis, refused
// problem data, malformed files, extra data, the format selector, and the
// legacy binary format in both byte orders.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "fileiofixture.h"
#include "savcheck.h"
#include "support/support.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/fileio/asn1.h"
#include "zelvo/fileio/nameset32_sav.h"
#include "zelvo/fileio/savread.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/runtime/nameset32.h"
#include "zelvo/runtime/zlvicu.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

using Bytes = std::vector<unsigned char>;

class SavTest : public FileTest {
 protected:
  void SetUp() override {
    FileTest::SetUp();
    char tmpl[] = "/tmp/savtestXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
  }
  void TearDown() override {
    rmdir(dir.c_str());
    FileTest::TearDown();
  }
  void load(const char *model) {
    const std::string path = zelvo_test::data_path(std::string(model) + ".mps.gz");
    ASSERT_EQ(ZLVreadcopyprob(handle, lp, path.c_str(), nullptr), 0) << errors;
  }
  int read_bytes(const Bytes &b, const char *name = "t.sav") {
    return ZLVEreadcopyprob(handle, lp, name, reinterpret_cast<const ZLVBYTE *>(b.data()), static_cast<ZLVLONG>(b.size()), nullptr);
  }
  std::string dir;
};

// ---------------------------------------------------------------------------
// Writing and reading back

TEST_F(SavTest, ModelsRoundTripInEveryForm) {
  // Plain LP, a ranged LP, one with an objective constant, two MIPs.
  for (const char *m : {"netlib/afiro", "netlib/boeing2", "netlib/e226", "miplib3/p0033",
                        "miplib3/flugpl"}) {
    SCOPED_TRACE(m);
    load(m);
    check_sav_roundtrip(handle, lp, dir);
  }
}

TEST_F(SavTest, SmallFilesHaveDefiniteLengthsLargeOnesEndOfContents) {
  load("netlib/afiro");
  const std::string path = dir + "/a.sav";
  ASSERT_EQ(ZLVwriteprob(handle, lp, path.c_str(), nullptr), 0);
  std::vector<char> b = file_bytes(path);
  ASSERT_LT(b.size(), 8192u);
  ASSERT_EQ(static_cast<unsigned char>(b[0]), 0x61);
  const unsigned char l = static_cast<unsigned char>(b[1]);
  ASSERT_EQ(l, 0x82);
  EXPECT_EQ(((static_cast<unsigned char>(b[2]) << 8) | static_cast<unsigned char>(b[3])) + 4,
            static_cast<int>(b.size()));
  load("netlib/25fv47");
  ASSERT_EQ(ZLVwriteprob(handle, lp, path.c_str(), nullptr), 0);
  b = file_bytes(path);
  EXPECT_EQ(static_cast<unsigned char>(b[1]), 0x80);
  EXPECT_EQ(b[b.size() - 1], 0);
  EXPECT_EQ(b[b.size() - 2], 0);
  // Cut short, it still probes as a SAV file and runs out of data.
  b.resize(b.size() - 100);
  int status = 0;
  ZLVLPptr back = ZLVcreateprob(handle, &status, "back");
  EXPECT_EQ(ZLVEreadcopyprob(handle, back, "t.sav", b.data(), static_cast<ZLVLONG>(b.size()),
                             nullptr),
            1561);
  EXPECT_EQ(ZLVgetnumcols(handle, back), 0);
  ZLVfreeprob(handle, &back);
  std::remove(path.c_str());
}

TEST_F(SavTest, ScaledProblemWritesUnscaledValues) {
  load("netlib/e226");
  const Model before = take_snapshot(handle, lp);
  load_scale(env, lp, 1);
  ASSERT_NE(lp->lpdata->act_rowscale, nullptr);
  const std::string path = dir + "/s.sav";
  ASSERT_EQ(ZLVwriteprob(handle, lp, path.c_str(), nullptr), 0);
  int status = 0;
  ZLVLPptr back = ZLVcreateprob(handle, &status, "back");
  ASSERT_EQ(ZLVreadcopyprob(handle, back, path.c_str(), nullptr), 0);
  const Model after = take_snapshot(handle, back);
  ZLVfreeprob(handle, &back);
  std::remove(path.c_str());
  // Scale factors are powers of two: unscaling is exact.
  expect_same_model(after, before);
}

TEST_F(SavTest, EmptyProblemAndZeroOffsets) {
  // No columns and no rows; an offset of -0.0 writes the same file as 0,
  // a NaN offset is written and read back.
  const std::string path = dir + "/e.sav";
  std::vector<std::vector<char>> files;
  for (double offset : {0.0, -0.0, std::nan("")}) {
    ASSERT_EQ(ZLVchgobjoffset(handle, lp, offset), 0);
    ASSERT_EQ(ZLVwriteprob(handle, lp, path.c_str(), nullptr), 0) << errors;
    files.push_back(file_bytes(path));
    int status = 0;
    ZLVLPptr back = ZLVcreateprob(handle, &status, "back");
    ASSERT_EQ(ZLVreadcopyprob(handle, back, path.c_str(), nullptr), 0) << errors;
    EXPECT_EQ(ZLVgetnumcols(handle, back), 0);
    EXPECT_EQ(ZLVgetnumrows(handle, back), 0);
    double got = 1;
    ASSERT_EQ(ZLVgetobjoffset(handle, back, &got), 0);
    EXPECT_EQ(std::isnan(got), std::isnan(offset));
    if (!std::isnan(offset)) {
      EXPECT_EQ(got, 0.0);
    }
    ZLVfreeprob(handle, &back);
  }
  EXPECT_EQ(files[1], files[0]);
  EXPECT_NE(files[2], files[0]);
  std::remove(path.c_str());
}

TEST_F(SavTest, BasisTravelsInTheStartSection) {
  load("netlib/afiro");
  ASSERT_EQ(ZLVlpopt(handle, lp), 0);
  std::vector<int> cs(32), rs(27), cs2(32), rs2(27);
  ASSERT_EQ(ZLVgetbase(handle, lp, cs.data(), rs.data()), 0);
  const std::string path = dir + "/b.sav";
  ASSERT_EQ(ZLVwriteprob(handle, lp, path.c_str(), nullptr), 0);
  int status = 0;
  ZLVLPptr back = ZLVcreateprob(handle, &status, "back");
  warnings.clear();
  ASSERT_EQ(ZLVreadcopyprob(handle, back, path.c_str(), nullptr), 0);
  EXPECT_NE(warnings.find("Warning:  File contains basis.  Basis is loaded.\n"), std::string::npos)
      << warnings;
  ASSERT_EQ(ZLVgetbase(handle, back, cs2.data(), rs2.data()), 0);
  EXPECT_EQ(cs2, cs);
  EXPECT_EQ(rs2, rs);
  // Without the advanced start the file holds no basis.
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_ADVIND, 0), 0);
  ASSERT_EQ(ZLVwriteprob(handle, lp, path.c_str(), nullptr), 0);
  warnings.clear();
  ASSERT_EQ(ZLVreadcopyprob(handle, back, path.c_str(), nullptr), 0);
  EXPECT_EQ(warnings.find("basis"), std::string::npos) << warnings;
  ZLVfreeprob(handle, &back);
  std::remove(path.c_str());
}

TEST_F(SavTest, SpecialOrderedSetsRoundTrip) {
  load("miplib3/p0033");
  const ZLVNNZ beg[] = {0, 2};
  const int ind[] = {0, 1, 5, 3, 4};
  const double wt[] = {1, 2, 0.5, 1.5, 2.5};
  const char type[] = {'1', '2'};
  char a[] = "first", b[] = "second";
  char *names[] = {a, b};
  ASSERT_EQ(ZLVaddsos(handle, lp, 2, 5, type, beg, ind, wt, names), 0);
  const std::string path = dir + "/sos.sav";
  ASSERT_EQ(ZLVwriteprob(handle, lp, path.c_str(), nullptr), 0) << errors;
  int status = 0;
  ZLVLPptr back = ZLVcreateprob(handle, &status, "back");
  ASSERT_EQ(ZLVreadcopyprob(handle, back, path.c_str(), nullptr), 0) << errors;
  ASSERT_EQ(ZLVgetnumsos(handle, back), 2);
  for (ZLVLPptr p : {lp, back}) {
    SCOPED_TRACE(p == lp ? "written" : "read back");
    char t[2] = {};
    ZLVNNZ nz = 0, b2[2] = {}, surplus = 0;
    int m[5] = {};
    double w[5] = {};
    ASSERT_EQ(ZLVgetsos(handle, p, &nz, t, b2, m, w, 5, &surplus, 0, 1), 0);
    EXPECT_EQ(nz, 5);
    EXPECT_EQ(std::string(t, 2), "12");
    EXPECT_EQ(b2[1], 2);
    EXPECT_EQ(std::vector<int>(m, m + 5), (std::vector<int>{0, 1, 5, 3, 4}));
    EXPECT_EQ(std::vector<double>(w, w + 5), (std::vector<double>{1, 2, 0.5, 1.5, 2.5}));
    int index = -1;
    ASSERT_EQ(ZLVgetsosindex(handle, p, "second", &index), 0);
    EXPECT_EQ(index, 1);
  }
  ZLVfreeprob(handle, &back);
  std::remove(path.c_str());
}

TEST_F(SavTest, ObjectiveSetsAndObjectiveNamesRoundTrip) {
  load("netlib/afiro");
  const int n = ZLVgetnumcols(handle, lp);
  // One named objective with default attributes: only the name section.
  ASSERT_EQ(ZLVmultiobjchgattribs(handle, lp, 0, 0, 1, 0, 0, 0, "cost"), 0);
  const std::string path = dir + "/obj.sav";
  auto name_of = [&](ZLVLPptr p, int k) {
    char buf[64] = {};
    ZLVSIZE surplus = 0;
    EXPECT_EQ(ZLVmultiobjgetname(handle, p, k, buf, sizeof buf, &surplus), 0);
    return std::string(buf);
  };
  int status = 0;
  ZLVLPptr back = ZLVcreateprob(handle, &status, "back");
  ASSERT_EQ(ZLVwriteprob(handle, lp, path.c_str(), nullptr), 0) << errors;
  ASSERT_EQ(ZLVreadcopyprob(handle, back, path.c_str(), nullptr), 0) << errors;
  EXPECT_EQ(ZLVgetnumobjs(handle, back), 1);
  EXPECT_EQ(name_of(back, 0), "cost");

  // Three objectives with attributes, coefficients and names.
  ASSERT_EQ(ZLVsetnumobjs(handle, lp, 3), 0);
  const int ind[3] = {n - 1, 0, 5};
  const double val[3] = {2.5, -1, 0.125};
  ASSERT_EQ(ZLVmultiobjsetobj(handle, lp, 1, 3, ind, val, 1.5, 2, 3, 0.1, 0.01, "second"), 0);
  ASSERT_EQ(ZLVmultiobjsetobj(handle, lp, 2, 1, ind + 1, val + 1, 0, 0.5, -1, 0, 0, nullptr), 0);
  ASSERT_EQ(ZLVwriteprob(handle, lp, path.c_str(), nullptr), 0) << errors;
  ASSERT_EQ(ZLVreadcopyprob(handle, back, path.c_str(), nullptr), 0) << errors;
  ASSERT_EQ(ZLVgetnumobjs(handle, back), 3);
  EXPECT_EQ(name_of(back, 0), "cost");
  EXPECT_EQ(name_of(back, 1), "second");
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    std::vector<double> a(n), b(n);
    double oa[5], ob[5];
    int pa = 0, pb = 0;
    ASSERT_EQ(ZLVmultiobjgetobj(handle, lp, k, a.data(), 0, n - 1, &oa[0], &oa[1], &pa, &oa[2],
                                &oa[3]),
              0);
    ASSERT_EQ(ZLVmultiobjgetobj(handle, back, k, b.data(), 0, n - 1, &ob[0], &ob[1], &pb, &ob[2],
                                &ob[3]),
              0);
    EXPECT_EQ(a, b);
    for (int q = 0; q < 4; ++q) EXPECT_EQ(oa[q], ob[q]) << q;
    EXPECT_EQ(pa, pb);
  }
  // A multi-objective problem is not solved by the LP optimisers.
  EXPECT_EQ(ZLVlpopt(handle, back), 1070);
  // Deleting columns renumbers the secondary objectives.
  ASSERT_EQ(ZLVdelcols(handle, back, 0, 0), 0);
  std::vector<double> c(n - 1);
  ASSERT_EQ(ZLVmultiobjgetobj(handle, back, 1, c.data(), 0, n - 2, nullptr, nullptr, nullptr,
                              nullptr, nullptr),
            0);
  EXPECT_EQ(c[n - 2], 2.5);
  EXPECT_EQ(c[4], 0.125);
  ZLVfreeprob(handle, &back);
  std::remove(path.c_str());
}

TEST_F(SavTest, PresolvedProblemWrittenAndSolvedToTheSameOptimum) {
  load("netlib/afiro");
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_REDUCE, 1), 0);
  const std::string path = dir + "/pre.sav";
  double objoff = 5;
  // Presolved afresh: the state is dropped again afterwards.
  ASSERT_EQ(ZLVpreslvwrite(handle, lp, path.c_str(), &objoff), 0) << errors;
  ZLVCLPptr red = nullptr;
  ASSERT_EQ(ZLVgetredlp(handle, lp, &red), 0);
  EXPECT_EQ(red, nullptr);
  int reduce = 0;
  ASSERT_EQ(ZLVgetintparam(handle, ZLV_PARAM_REDUCE, &reduce), 0);
  EXPECT_EQ(reduce, 1);
  // The written problem is smaller and, with the constant, has afiro's optimum.
  int status = 0;
  ZLVLPptr back = ZLVcreateprob(handle, &status, "back");
  ASSERT_EQ(ZLVreadcopyprob(handle, back, path.c_str(), nullptr), 0) << errors;
  EXPECT_LT(ZLVgetnumrows(handle, back), ZLVgetnumrows(handle, lp));
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_PREIND, 0), 0);
  ASSERT_EQ(ZLVlpopt(handle, back), 0);
  double obj = 0;
  ASSERT_EQ(ZLVgetobjval(handle, back, &obj), 0);
  EXPECT_NEAR(obj, -464.753142857, 1e-6);
  (void)objoff;  // the constant is already in the written problem's offset
  ZLVfreeprob(handle, &back);
  std::remove(path.c_str());

  // After ZLVpresolve the current presolved problem is written and kept.
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_PREIND, 1), 0);
  ASSERT_EQ(ZLVpresolve(handle, lp, 0), 0);
  ASSERT_EQ(ZLVgetredlp(handle, lp, &red), 0);
  ASSERT_NE(red, nullptr);
  for (int k = 0; k < 2; ++k) {
    ASSERT_EQ(ZLVpreslvwrite(handle, lp, path.c_str(), &objoff), 0) << errors;
    ZLVCLPptr again = nullptr;
    ASSERT_EQ(ZLVgetredlp(handle, lp, &again), 0);
    EXPECT_EQ(again, red);
  }
  // A presolved problem made under other settings is not current: the
  // write presolves afresh and drops the state again.
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_REDUCE, 3), 0);
  ASSERT_EQ(ZLVpresolve(handle, lp, 2), 0);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_REDUCE, 1), 0);
  ASSERT_EQ(ZLVpreslvwrite(handle, lp, path.c_str(), &objoff), 0) << errors;
  ZLVCLPptr stale = nullptr;
  ASSERT_EQ(ZLVgetredlp(handle, lp, &stale), 0);
  EXPECT_EQ(stale, nullptr);
  std::remove(path.c_str());
  EXPECT_EQ(ZLVpreslvwrite(handle, lp, path.c_str(), nullptr), 1004);
}

TEST_F(SavTest, PresolvedWriteLeavesAScaledProblemScaled) {
  // Both ends of a fresh presolve: a problem that is written, and one that
  // presolve removes whole (1103).
  for (const bool removed : {false, true}) {
    if (removed) {
      // Badly scaled coefficients, so that scaling changes the data.
      const double obj[2] = {-1, -1}, rhs[1] = {4000}, val[2] = {1000, 0.001}, lb[2] = {0, 0},
                   ub[2] = {1, 1};
      const char sense[1] = {'L'};
      const ZLVNNZ beg[2] = {0, 1};
      const int cnt[2] = {1, 1}, ind[2] = {0, 0};
      ASSERT_EQ(ZLVcopylp(handle, lp, 2, 1, 1, obj, rhs, sense, beg, cnt, ind, val, lb, ub, nullptr), 0);
    } else {
      load("netlib/afiro");
    }
    const Model before = take_snapshot(handle, lp);
    load_scale(env, lp, 1);
    ASSERT_NE(ouris_is_scaled(lp), 0) << removed;
    const double *rowscale = lp->lpdata->rowscale, *colscale = lp->lpdata->colscale;
    const double scaled_first = lp->lpdata->matval[0];
    const std::string path = dir + "/scaled.sav";
    double objoff = 5;
    EXPECT_EQ(ZLVpreslvwrite(handle, lp, path.c_str(), &objoff), removed ? 1103 : 0) << errors;
    std::remove(path.c_str());
    EXPECT_NE(ouris_is_scaled(lp), 0) << removed;
    EXPECT_EQ(lp->lpdata->rowscale, rowscale) << removed;
    EXPECT_EQ(lp->lpdata->colscale, colscale) << removed;
    EXPECT_EQ(lp->lpdata->matval[0], scaled_first) << removed;
    expect_same_model(take_snapshot(handle, lp), before);
  }
}

TEST_F(SavTest, NothingPresolvedWritesNothing) {
  // x1 + x2 <= 4 with bounds [0, 1]: presolve removes everything.
  const double obj[2] = {-1, -1}, rhs[1] = {4}, val[2] = {1, 1}, lb[2] = {0, 0}, ub[2] = {1, 1};
  const char sense[1] = {'L'};
  const ZLVNNZ beg[2] = {0, 1};
  const int cnt[2] = {1, 1}, ind[2] = {0, 0};
  ASSERT_EQ(ZLVcopylp(handle, lp, 2, 1, 1, obj, rhs, sense, beg, cnt, ind, val, lb, ub,
                      nullptr),
            0);
  const std::string path = dir + "/none.sav";
  double objoff = 5;
  EXPECT_EQ(ZLVpreslvwrite(handle, lp, path.c_str(), &objoff), 1103);
  EXPECT_EQ(objoff, 0);
  EXPECT_NE(access(path.c_str(), F_OK), 0);
}

// ---------------------------------------------------------------------------
// Files built octet by octet

struct Sink {
  Bytes bytes;
};
void sink_write(const void *d, size_t, size_t n, void *arg, int *) {
  auto *s = static_cast<Sink *>(arg);
  s->bytes.insert(s->bytes.end(), static_cast<const unsigned char *>(d),
                  static_cast<const unsigned char *>(d) + n);
}
int sink_flush(void *) { return 0; }

// A SAV file of a 2-column, 1-row problem, with knobs for the faults.
struct Tiny {
  int32_t version = 1;
  const char *text = "ZELVO binary SAV file";
  int64_t nc = 2;
  int32_t nr = 1, c = 2, rl = 1, row1 = 0, colnames = 2, objsen = 1;
  int64_t e = 2, beg1 = 1;
  char sense = 'L';
  char ctype = 0;  // nonzero: a column-type element with this type for both columns
  bool extra_lp = false, extra_top = false, mip_section = false, short_objective = false;
  bool extra_gc = false;  // an empty general-constraint section with a value left over
  bool late_mip = false;  // an empty MIP section after the starting information
  int32_t basis_cols = 0;  // nonzero: a basis with that many column statuses
  size_t cut = 0;          // octets dropped from the end
};

Bytes tiny_sav(const Tiny &t) {
  Sink s;
  BerWriter *b = ber_writer_open(&s, sink_write, sink_flush);
  SavWriter w{};
  w.ber = b;
  w.format_version = 1;
  asn1_begin_element(&w, 1);
  asn1_begin_element(&w, 2);
  asn1_write_int(&w, t.version);
  asn1_write_string(&w, t.text);
  asn1_write_string(&w, "test");
  asn1_end_element(&w, 2);
  asn1_begin_element(&w, 3);
  asn1_write_string(&w, nullptr);
  asn1_end_element(&w, 3);
  asn1_begin_element(&w, 4);
  asn1_write_int64(&w, t.nc);
  asn1_write_int(&w, t.nr);
  asn1_write_int(&w, t.objsen);
  asn1_write_int(&w, t.c);
  asn1_write_int(&w, t.rl);
  asn1_write_int64(&w, t.e);
  const double obj[] = {1, 2}, rhs[] = {4}, lb[] = {0, 0}, ub[] = {10, 10}, val[] = {1, 3};
  const int32_t ind[] = {0, t.row1}, cnt[] = {1, 1};
  const int64_t beg[] = {0, t.beg1};
  asn1_write_double_array(&w, t.short_objective ? 1 : 2, obj, -1);
  asn1_write_double_array(&w, 1, rhs, -1);
  asn1_write_double_array(&w, 2, lb, -1);
  asn1_write_double_array(&w, 2, ub, -1);
  asn1_write_double_array(&w, 2, val, -1);
  asn1_write_int_array(&w, 2, ind);
  asn1_write_int64_array(&w, 2, beg);
  asn1_write_int_array(&w, 2, cnt);
  asn1_write_chars(&w, 1, &t.sense, -1);
  if (t.ctype != 0) {
    const char types[] = {t.ctype, t.ctype};
    asn1_write_chars(&w, 2, types, 15);
  }
  char x[] = "x", y[] = "y", z[] = "z";
  char *cn[] = {x, y, z};
  nameset_write_names(&w, t.colnames, cn, 6, nullptr, 23);
  if (t.extra_lp) asn1_write_int(&w, 99);
  asn1_end_element(&w, 4);
  if (t.mip_section) {
    // A MIP section whose user-cut element holds no rows.
    asn1_begin_element(&w, 5);
    asn1_begin_element(&w, 13);
    asn1_end_element(&w, 13);
    asn1_end_element(&w, 5);
  }
  asn1_begin_element(&w, 25);
  if (t.basis_cols != 0) {
    const int32_t cs[] = {1, 0, 0}, rs[] = {0};
    asn1_write_basis(&w, t.basis_cols, cs, 1, rs);
  }
  asn1_end_element(&w, 25);
  if (t.late_mip) {
    asn1_begin_element(&w, 5);
    asn1_end_element(&w, 5);
  }
  if (t.extra_gc) {
    asn1_begin_element(&w, 30);
    asn1_write_int(&w, 0);
    asn1_write_int(&w, 99);
    asn1_end_element(&w, 30);
  }
  if (t.extra_top) {
    asn1_begin_element(&w, 40);
    asn1_write_int(&w, 1);
    asn1_end_element(&w, 40);
  }
  asn1_end_element(&w, 1);
  ber_writer_close(b);
  s.bytes.resize(s.bytes.size() - t.cut);
  return s.bytes;
}

TEST_F(SavTest, TinyFileReadsAndVersionTwoIsAccepted) {
  Tiny t;
  t.version = 2;
  ASSERT_EQ(read_bytes(tiny_sav(t)), 0) << errors;
  const Model m = take_snapshot(handle, lp);
  EXPECT_EQ(m.cols, 2);
  EXPECT_EQ(m.rows, 1);
  EXPECT_EQ((std::vector<std::string>{"x", "y"}), m.col_names);
  EXPECT_EQ(m.val, (std::vector<double>{1, 3, 0}));
  EXPECT_TRUE(warnings.empty()) << warnings;
}

TEST_F(SavTest, MalformedFilesLeaveTheProblemUntouched) {
  const struct {
    const char *what;
    std::function<void(Tiny &)> change;
    int code;
  } cases[] = {
      {"format version 0", [](Tiny &t) { t.version = 0; }, 1560},
      {"header text with a blank", [](Tiny &t) { t.text = "ZELVO binary SAV file "; }, 1560},
      {"no header text", [](Tiny &t) { t.text = nullptr; }, 1560},
      {"negative column count", [](Tiny &t) { t.nc = -1; }, 1561},
      {"column count beyond 32 bits", [](Tiny &t) { t.nc = int64_t{1} << 40; }, 1564},
      {"stored columns fewer than columns", [](Tiny &t) { t.c = 1; }, 1561},
      {"row arrays of another length", [](Tiny &t) { t.rl = 2; }, 1561},
      {"entries in a section without rows",
       [](Tiny &t) {
         t.nr = 0;
         t.rl = 0;
       },
       1561},
      {"column past the matrix", [](Tiny &t) { t.beg1 = 2; }, 1561},
      {"negative extent", [](Tiny &t) { t.e = -1; }, 1561},
      {"extent the section cannot hold", [](Tiny &t) { t.e = int64_t{1} << 40; }, 1561},
      {"array shorter than its count", [](Tiny &t) { t.short_objective = true; }, 1561},
      {"names of another count", [](Tiny &t) { t.colnames = 3; }, 1561},
      {"unknown objective sense", [](Tiny &t) { t.objsen = 2; }, 1564},
      // Row indices, row senses and column types are refused by the loader
      // with its codes.
      {"row index out of range", [](Tiny &t) { t.row1 = 1; }, 1203},
      {"negative row index", [](Tiny &t) { t.row1 = -1; }, 1203},
      {"unknown row sense", [](Tiny &t) { t.sense = 'Q'; }, 1215},
      {"unknown column type", [](Tiny &t) { t.ctype = 'X'; }, 3021},
      // The outer element runs past the input: the probe takes it for a
      // legacy file.
      {"truncated", [](Tiny &t) { t.cut = 20; }, 1560},
      {"empty user-cut element in the MIP section", [](Tiny &t) { t.mip_section = true; }, 1561},
  };
  load("netlib/afiro");
  const Model before = take_snapshot(handle, lp);
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    Tiny t;
    c.change(t);
    EXPECT_EQ(read_bytes(tiny_sav(t)), c.code);
    expect_same_model(take_snapshot(handle, lp), before);
  }
  // An empty stream is no SAV file and too short for the legacy reader.
  EXPECT_EQ(read_bytes(Bytes{}), 1561);
  expect_same_model(take_snapshot(handle, lp), before);
}

TEST_F(SavTest, ExtraDataIsSkippedWithWarnings) {
  const struct {
    std::function<void(Tiny &)> change;
    const char *warned;
  } cases[] = {
      {[](Tiny &t) { t.extra_top = true; }, "Warning: Additional data in SAV file ignored.\n"},
      {[](Tiny &t) { t.extra_lp = true; },
       "Warning: Additional data in SAV file ignored.\nWarning: - additional LP data ignored.\n"},
      // Data left in the general-constraint section: the general line only.
      {[](Tiny &t) { t.extra_gc = true; }, "Warning: Additional data in SAV file ignored.\n"},
      // An optional section out of its place is left to the outer element.
      {[](Tiny &t) { t.late_mip = true; }, "Warning: Additional data in SAV file ignored.\n"},
  };
  for (const auto &c : cases) {
    Tiny t;
    c.change(t);
    warnings.clear();
    EXPECT_EQ(read_bytes(tiny_sav(t)), 0) << errors;
    EXPECT_EQ(warnings, c.warned);
    EXPECT_EQ(ZLVgetnumcols(handle, lp), 2);
  }
  // A basis of other dimensions is not offered to the problem.
  Tiny t;
  t.basis_cols = 3;
  warnings.clear();
  EXPECT_EQ(read_bytes(tiny_sav(t)), 0);
  EXPECT_EQ(warnings, "Warning:  File contains basis.  Basis not loaded.\n");
  // A basis that fits is loaded also without the advanced start, which is
  // then pointed out.
  t.basis_cols = 2;
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_ADVIND, 0), 0);
  warnings.clear();
  EXPECT_EQ(read_bytes(tiny_sav(t)), 0);
  EXPECT_EQ(warnings,
            "Warning:  File contains basis.  Basis is loaded.\n"
            "Warning:  Advanced indicator is not set.\n");
  int cs[2] = {}, rs[1] = {};
  ASSERT_EQ(ZLVgetbase(handle, lp, cs, rs), 0);
  EXPECT_EQ(cs[0], 1);
  EXPECT_EQ(rs[0], 0);
}

TEST_F(SavTest, FailedFinalWriteOutIsReported) {
  // The file fits the codec's buffer: nothing reaches the device before the
  // close, whose write-out or flush fails.
  load("netlib/afiro");
  EXPECT_EQ(ZLVwriteprob(handle, lp, "/dev/full", "SAV"), 1562);
}

TEST(SavVersion, SelectorFromTheEnvironment) {
  const struct {
    const char *value;
    int version;
  } cases[] = {{nullptr, 1}, {"0", 0}, {"", 0}, {" 3", 3}, {"-1", 1}, {"2x", 1}, {"abc", 1},
               {"4294967297", 1}};
  for (const auto &c : cases) {
    if (c.value == nullptr)
      unsetenv("ZELVO_SAVFILE_VERSION");
    else
      setenv("ZELVO_SAVFILE_VERSION", c.value, 1);
    EXPECT_EQ(asn1_savfile_version(), c.version) << (c.value ? c.value : "unset");
  }
  unsetenv("ZELVO_SAVFILE_VERSION");
}

TEST_F(SavTest, VersionZeroSendsEveryBinaryFileToTheLegacyReader) {
  setenv("ZELVO_SAVFILE_VERSION", "0", 1);
  errors.clear();
  EXPECT_EQ(read_bytes(tiny_sav(Tiny{})), 1560);
  EXPECT_NE(errors.find("is not a SAV file"), std::string::npos) << errors;
  unsetenv("ZELVO_SAVFILE_VERSION");
  EXPECT_EQ(read_bytes(tiny_sav(Tiny{})), 0);
}

// ---------------------------------------------------------------------------
// Legacy binary files

// A legacy file written record by record in either byte order.
struct Legacy {
  bool big;
  Bytes b;
  void raw(const void *p, size_t n, bool order) {
    const unsigned char *c = static_cast<const unsigned char *>(p);
    for (size_t i = 0; i < n; ++i) b.push_back(c[order && big ? n - 1 - i : i]);
  }
  void i32(int32_t v) { raw(&v, 4, true); }
  void f64(double v) { raw(&v, 8, true); }
  void bytes(const char *p, size_t n) { raw(p, n, false); }
  void str(const char *s) {
    if (s == nullptr) {
      b.push_back(0);
      return;
    }
    b.push_back(static_cast<unsigned char>(std::strlen(s) + 1));
    bytes(s, std::strlen(s) + 1);
  }
};

struct LegacyOpts {
  const char *header = "ZELVO";
  int32_t objsen = 1;
  bool old_sos = false;  // header "ZELVOMIP 2.0" with three old-layout sets
  size_t cut = 0;
  const char *colname0 = "x";
  const int32_t *cstat = nullptr;  // with rstat: a basis after the names
  const int32_t *rstat = nullptr;
  bool sections = false;  // empty MIP, quadratic, cut, quadratic-constraint and extension sections
  const char *objname = nullptr;
  bool row_names = true;  // without: the flag is 0, the row-name store stays
  bool col_names = true;  // as row_names, for the column names
  int32_t qsep = 0;       // with sections: that many separable quadratic values of 2
  bool indicators = false;  // with sections and the extension: two indicator rows with a gap
  bool qcon = false;  // with sections: one quadratic constraint, terms as a writer may leave them
};

Bytes legacy_file(bool big, const LegacyOpts &o) {
  Legacy f{big, {}};
  f.str(o.old_sos ? "ZELVOMIP 2.0" : o.header);
  f.str("prob");
  f.str(o.objname);
  f.str("rhs");
  f.str(nullptr);
  f.str("bnd");
  const int32_t basis = o.cstat != nullptr && o.rstat != nullptr ? 1 : 0;
  for (int32_t v : {basis, 0, o.col_names ? 1 : 0, o.row_names ? 1 : 0, 0, 2, 1, 0, o.objsen, 2, 1, 2, 0, 0})
    f.i32(v);
  const uint32_t cstore = static_cast<uint32_t>(std::strlen(o.colname0) + 3);
  for (uint32_t v : {cstore, 2u, 0u}) f.i32(static_cast<int32_t>(v));
  for (double v : {1.0, -2.0}) f.f64(v);  // objective
  f.f64(4.0);                              // right-hand side
  for (double v : {0.0, 0.0, 10.0, 1e20}) f.f64(v);
  for (double v : {1.5, 3.0}) f.f64(v);  // matrix
  f.bytes("G", 1);
  for (int32_t v : {0, 1, 1, 1, 0, 0}) f.i32(v);  // begins, counts, row indices
  if (o.col_names) {
    f.i32(0);
    f.i32(static_cast<int32_t>(std::strlen(o.colname0) + 1));
  }
  f.bytes(o.colname0, std::strlen(o.colname0) + 1);
  f.bytes("y", 2);
  if (o.row_names) f.i32(0);
  f.bytes("r", 2);
  if (basis != 0) {
    for (int k = 0; k < 2; ++k) f.i32(o.cstat[k]);
    f.i32(o.rstat[0]);
  }
  if (o.old_sos) {
    for (int32_t v : {1, 3, 6}) f.i32(v);
    f.bytes("IC", 2);
    f.bytes("112", 3);
    for (int32_t v : {0, 2, 4, 7, 8, 9}) f.i32(v);
  }
  if (o.sections) {
    for (int32_t v : {1, 0, 0, 0}) f.i32(v);  // column types, no sets
    f.bytes("IC", 2);
    f.i32(o.qsep);  // quadratic entries: none, or separable values only
    f.i32(0);
    for (int32_t k = 0; k < o.qsep; ++k) f.f64(2.0);
    for (int32_t v : {0, 0, 0, 0, 0, 0}) f.i32(v);  // no cuts, no lazy rows
    if (o.qcon) {
      // x + 2 x + x y + x y <= 3: a repeated linear column, products above
      // the diagonal given twice; no names.
      for (int32_t v : {1, 1, 1, 2, 2}) f.i32(v);  // present, keep, count, linear, quadratic
      f.f64(3.0);
      f.i32('L');
      for (int32_t v : {0, 0}) f.i32(v);
      for (double v : {1.0, 2.0}) f.f64(v);
      for (int32_t v : {0, 0, 1, 1}) f.i32(v);  // rows, columns
      for (double v : {1.0, 1.0}) f.f64(v);
      f.i32(0);
    } else {
      f.i32(0);  // no quadratic constraints
    }
    if (std::atoi(o.header + std::strlen(o.header) - 6) >= 920) {
      for (int32_t v : {0, 0}) f.i32(v);  // names of the absent rowsets
      if (o.indicators) {
        // Rows at [0, 2) and [5, 7) of seven entries; the gap holds column 9.
        for (int32_t v : {1, 2, 7, 0, 1, 1, -1}) f.i32(v);  // count, entries, columns, codes
        for (double v : {1.0, 2.0}) f.f64(v);
        f.bytes("LG", 2);
        for (int32_t v : {0, 5, 2, 7, 0, 1, 9, 9, 9, 1, 0}) f.i32(v);  // begins, ends, columns
        for (double v : {1.0, 2.0, 99.0, 99.0, 99.0, 3.0, 4.0}) f.f64(v);
      }
      f.i32(0);  // no indicator names, or no indicators
      f.i32(0);  // no set names
    }
  }
  f.b.resize(f.b.size() - o.cut);
  return f.b;
}

TEST_F(SavTest, LegacyFilesInBothByteOrders) {
  for (int reverse : {0, 1}) {
    ASSERT_EQ(zlvparams_set_int(env, 1032, reverse), 0);
    for (bool big : {false, true}) {
      SCOPED_TRACE(std::string(big ? "big" : "little") + " endian, reverse flag " +
                   std::to_string(reverse));
      errors.clear();
      ASSERT_EQ(read_bytes(legacy_file(big, LegacyOpts{})), 0) << errors;
      const Model m = take_snapshot(handle, lp);
      EXPECT_EQ(m.cols, 2);
      EXPECT_EQ(m.rows, 1);
      EXPECT_EQ(m.objsen, 1);
      EXPECT_EQ(m.obj, (std::vector<double>{1, -2}));
      EXPECT_EQ(m.ub, (std::vector<double>{10, 1e20}));
      EXPECT_EQ(m.val, (std::vector<double>{1.5, 3, 0}));
      EXPECT_EQ(m.sense, "G");
      EXPECT_EQ((std::vector<std::string>{"x", "y"}), m.col_names);
      EXPECT_EQ((std::vector<std::string>{"r"}), m.row_names);
    }
  }
  ASSERT_EQ(zlvparams_set_int(env, 1032, 0), 0);
  // Without set names the set-name count is not used: -1 reads too.
  Bytes b = legacy_file(false, LegacyOpts{});
  const size_t set_names = 25 + 7 * 4;  // header and five strings, then seven words
  for (size_t k = 0; k < 4; ++k) b[set_names + k] = 0xFF;
  ASSERT_EQ(read_bytes(b), 0) << errors;
  EXPECT_EQ(ZLVgetnumcols(handle, lp), 2);
}

// Forwards to an allocator and refuses every request above a size.
struct CappedAllocator {
  Allocator head{};
  Allocator *inner = nullptr;
  size_t cap = 0;
  bool refused = false;
  static CappedAllocator *of(Allocator *a) { return reinterpret_cast<CappedAllocator *>(a); }
  static bool over(Allocator *a, size_t n) {
    if (n <= of(a)->cap) return false;
    of(a)->refused = true;
    return true;
  }
  static void *op_malloc(Allocator *a, size_t n) {
    return over(a, n) ? nullptr : of(a)->inner->malloc(of(a)->inner, n);
  }
  static void *op_calloc(Allocator *a, size_t k, size_t n) {
    return over(a, k * n) ? nullptr : of(a)->inner->calloc(of(a)->inner, k, n);
  }
  static void *op_memalign(Allocator *a, size_t al, size_t n) {
    return over(a, n) ? nullptr : of(a)->inner->memalign(of(a)->inner, al, n);
  }
  static void *op_realloc(Allocator *a, void *p, size_t n) {
    return over(a, n) ? nullptr : of(a)->inner->realloc(of(a)->inner, p, n);
  }
  static void op_free(Allocator *a, void *p) { of(a)->inner->free(of(a)->inner, p); }
  CappedAllocator(Allocator *in, size_t limit) : inner(in), cap(limit) {
    head = {&head, op_malloc, op_calloc, op_memalign, op_realloc, op_free, 0, nullptr, nullptr};
  }
};

// A file whose header words pass the checks in both byte orders (objective
// sense -1, every flag 0): read in the wrong order, the column capacity 2
// becomes 2^25 and the objective read runs out of memory before it runs
// out of input. That failure too turns to the other byte order.
TEST_F(SavTest, LegacyObjectiveReadOutOfMemoryTriesTheOtherByteOrder) {
  LegacyOpts o;
  o.objsen = -1;
  o.col_names = false;
  o.row_names = false;
  const Bytes b = legacy_file(true, o);
  Allocator *own = env->allocator;
  CappedAllocator capped(own, size_t{16} << 20);
  env->allocator = &capped.head;
  errors.clear();
  const int st = read_bytes(b);
  env->allocator = own;
  EXPECT_TRUE(capped.refused);
  ASSERT_EQ(st, 0) << errors;
  EXPECT_EQ(ZLVgetnumcols(handle, lp), 2);
  EXPECT_EQ(ZLVgetobjsen(handle, lp), -1);
  double obj[2] = {};
  ASSERT_EQ(ZLVgetobj(handle, lp, obj, 0, 1), 0);
  EXPECT_EQ(obj[0], 1.0);
  EXPECT_EQ(obj[1], -2.0);
}

// The objective name record names the problem's objective.
TEST_F(SavTest, LegacyObjectiveNameNamesTheObjective) {
  LegacyOpts o;
  o.objname = "cost";
  ASSERT_EQ(read_bytes(legacy_file(true, o)), 0) << errors;
  char buf[32] = {};
  ZLVSIZE surplus = 0;
  ASSERT_EQ(ZLVgetobjname(handle, lp, buf, sizeof buf, &surplus), 0);
  EXPECT_STREQ(buf, "cost");
  EXPECT_TRUE(warnings.empty()) << warnings;
}

// A format version of 920 or more marks the model with the extension flag;
// copies keep it and a model read from another file loses it.
TEST_F(SavTest, LegacyVersionSetsTheExtensionFlag) {
  for (const char *header : {"ZELVOMIPQCQ   920", "ZELVOMIPQCQ 10000", "ZELVOMIPQCQ   910"}) {
    SCOPED_TRACE(header);
    LegacyOpts o;
    o.header = header;
    o.sections = true;
    ASSERT_EQ(read_bytes(legacy_file(false, o)), 0) << errors;
    const bool ext = std::atoi(header + std::strlen(header) - 6) >= 920;
    EXPECT_EQ(lp->extension_flag, ext ? 1 : 0);
    EXPECT_EQ(take_snapshot(handle, lp).ctype, "IC");
    int status = 0;
    ZLVLPptr copy = ZLVcloneprob(handle, lp, &status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(copy->extension_flag, ext ? 1 : 0);
    ASSERT_EQ(ZLVfreeprob(handle, &copy), 0);
  }
  ASSERT_EQ(read_bytes(legacy_file(false, LegacyOpts{})), 0) << errors;
  EXPECT_EQ(lp->extension_flag, 0);
  // A separable objective with more values than columns reads them all;
  // the columns take theirs.
  LegacyOpts q;
  q.header = "ZELVOMIPQCQ   910";
  q.sections = true;
  q.qsep = 3;
  ASSERT_EQ(read_bytes(legacy_file(false, q)), 0) << errors;
  double coef = 0;
  ASSERT_EQ(ZLVgetqpcoef(handle, lp, 1, 1, &coef), 0);
  EXPECT_EQ(coef, 2.0);
}

// Quadratic constraints of a legacy file reach the problem in its form:
// one triangle, repeats added up.
TEST_F(SavTest, LegacyQuadraticConstraintsTakeTheProblemsForm) {
  LegacyOpts o;
  o.header = "ZELVOMIPQCQ   910";
  o.sections = true;
  o.qcon = true;
  ASSERT_EQ(read_bytes(legacy_file(false, o)), 0) << errors;
  ASSERT_EQ(ZLVgetnumqconstrs(handle, lp), 1);
  int lin = 0, quad = 0, ls = 0, qs = 0, li[4], qr[4], qc[4];
  double rhs = 0, lv[4], qv[4];
  char sense = 0;
  ASSERT_EQ(ZLVgetqconstr(handle, lp, &lin, &quad, &rhs, &sense, li, lv, 4, &ls, qr, qc, qv, 4,
                          &qs, 0), 0);
  ASSERT_EQ(lin, 1);
  EXPECT_EQ(li[0], 0);
  EXPECT_EQ(lv[0], 3.0);
  ASSERT_EQ(quad, 1);
  EXPECT_EQ(qr[0] + qc[0], 1);
  EXPECT_EQ(qv[0], 2.0);
  EXPECT_EQ(rhs, 3.0);
  EXPECT_EQ(sense, 'L');
}

// Indicator rows stored with a begin and an end each lose the gap between
// them; the user-cut and lazy records without rows still hold their counts.
TEST_F(SavTest, LegacyIndicatorRowsAreCompacted) {
  LegacyOpts o;
  o.header = "ZELVOMIPQCQ 10000";
  o.sections = true;
  o.indicators = true;
  ASSERT_EQ(read_bytes(legacy_file(false, o)), 0) << errors;
  ASSERT_EQ(ZLVgetnumindconstrs(handle, lp), 2);
  EXPECT_EQ(ZLVgetnumusercuts(handle, lp), 0);
  const struct {
    int indvar, complemented;
    double rhs;
    char sense;
    std::vector<int> ind;
    std::vector<double> val;
  } rows[] = {{0, 0, 1.0, 'L', {0, 1}, {1, 2}}, {1, 1, 2.0, 'G', {1, 0}, {3, 4}}};
  for (int i = 0; i < 2; ++i) {
    int indvar = -1, comp = -1, nz = 0, surplus = 0;
    double rhs = 0;
    char sense = 0;
    int ind[4] = {};
    double val[4] = {};
    ASSERT_EQ(ZLVgetindconstr(handle, lp, &indvar, &comp, &nz, &rhs, &sense, ind, val, 4, &surplus, i), 0);
    EXPECT_EQ(indvar, rows[i].indvar);
    EXPECT_EQ(comp, rows[i].complemented);
    EXPECT_EQ(rhs, rows[i].rhs);
    EXPECT_EQ(sense, rows[i].sense);
    ASSERT_EQ(nz, 2) << i;
    std::vector<std::pair<int, double>> got{{ind[0], val[0]}, {ind[1], val[1]}}, want;
    for (int k = 0; k < 2; ++k) want.emplace_back(rows[i].ind[k], rows[i].val[k]);
    std::sort(got.begin(), got.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want) << i;
  }
}

TEST_F(SavTest, LegacyNamesBecomeUtf8AndOldSetsAreDropped) {
  LegacyOpts o;
  o.colname0 = "caf\xE9";
  o.old_sos = true;
  warnings.clear();
  ASSERT_EQ(read_bytes(legacy_file(true, o)), 0) << errors;
  EXPECT_EQ(warnings, "File 't.sav' has old format SOS definitions.\nThey will be ignored.\n");
  const Model m = take_snapshot(handle, lp);
  // Stored as UTF-8; the query answers in the API's encoding.
  EXPECT_STREQ(nameset_getname(lp->lpdata->colnames, 0), "caf\xC3\xA9");
  EXPECT_EQ(m.col_names[0], "caf\xE9");
  EXPECT_EQ(m.ctype, "IC");
  EXPECT_EQ(ZLVgetnumsos(handle, lp), 0);
}

TEST_F(SavTest, ContentProbeFindsBothBinaryForms) {
  ASSERT_EQ(read_bytes(tiny_sav(Tiny{}), "model.bin"), 0) << errors;
  EXPECT_EQ(ZLVgetnumcols(handle, lp), 2);
  ASSERT_EQ(read_bytes(legacy_file(true, LegacyOpts{}), "model.bin"), 0) << errors;
  EXPECT_EQ(ZLVgetnumrows(handle, lp), 1);
}

// A legacy file's basis is installed when it can be; either way the read
// succeeds.
TEST_F(SavTest, LegacyBasisIsInstalled) {
  const int32_t good_c[] = {1, 0}, good_r[] = {0}, bad_c[] = {7, 0};
  const struct {
    const int32_t *cstat;
    int advind;
    const char *warned;
  } cases[] = {
      {good_c, 1, "Warning:  File contains basis.  Basis is loaded.\n"},
      {good_c, 0,
       "Warning:  File contains basis.  Basis is loaded.\nWarning:  Advanced indicator is not set.\n"},
      {bad_c, 1, "Warning:  File contains basis.  Basis not loaded.\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.warned);
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_ADVIND, c.advind), 0);
    // Under the data check a status of 7 is refused.
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_DATACHECK, 1), 0);
    LegacyOpts o;
    o.cstat = c.cstat;
    o.rstat = good_r;
    warnings.clear();
    ASSERT_EQ(read_bytes(legacy_file(false, o)), 0) << errors;
    EXPECT_EQ(warnings, c.warned);
    EXPECT_EQ(ZLVgetnumcols(handle, lp), 2);
    int cs[2] = {-1, -1}, rs[1] = {-1};
    if (c.cstat == good_c) {
      ASSERT_EQ(ZLVgetbase(handle, lp, cs, rs), 0);
      EXPECT_EQ(cs[0], 1);
      EXPECT_EQ(cs[1], 0);
      EXPECT_EQ(rs[0], 0);
    }
  }
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_ADVIND, 1), 0);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_DATACHECK, 0), 0);
  // A name store whose names are not flagged is read past: the basis after
  // it comes out right.
  LegacyOpts o;
  o.cstat = good_c;
  o.rstat = good_r;
  o.row_names = false;
  ASSERT_EQ(read_bytes(legacy_file(false, o)), 0) << errors;
  int cs[2] = {-1, -1}, rs[1] = {-1};
  ASSERT_EQ(ZLVgetbase(handle, lp, cs, rs), 0);
  EXPECT_EQ(cs[0], 1);
  EXPECT_EQ(cs[1], 0);
  EXPECT_EQ(rs[0], 0);
  EXPECT_TRUE(take_snapshot(handle, lp).row_names.empty());
}

TEST_F(SavTest, LegacyFailures) {
  load("netlib/afiro");
  const Model before = take_snapshot(handle, lp);
  LegacyOpts bad;
  bad.header = "ZELVX";
  errors.clear();
  EXPECT_EQ(read_bytes(legacy_file(false, bad)), 1560);
  EXPECT_NE(errors.find("File 't.sav' is not a SAV file"), std::string::npos) << errors;
  // Cut inside the objective: neither byte order reads it.
  LegacyOpts cut;
  cut.cut = 107;  // 115 octets follow the objective's first
  errors.clear();
  EXPECT_EQ(read_bytes(legacy_file(false, cut)), 1563);
  EXPECT_NE(errors.find("has an incompatible format. Try setting reverse flag"), std::string::npos)
      << errors;
  // Cut inside the header words: not enough data.
  cut.cut = 115 + 40;
  EXPECT_EQ(read_bytes(legacy_file(false, cut)), 1561);
  // A name offset outside its store.
  Bytes b = legacy_file(false, LegacyOpts{});
  const size_t offsets = b.size() - 18;  // column-name offsets, store, row names
  b[offsets + 4] = 0x40;
  EXPECT_EQ(read_bytes(b), 1564);
  expect_same_model(take_snapshot(handle, lp), before);
}

// The legacy primitives on a memory stream: byte orders, widening, absent
// and empty strings, empty and oversized arrays, and name conversion.
class LegacyPrimitives : public FileTest {
 protected:
  void TearDown() override {
    if (lr.stream != nullptr) zlvio_close_stream(env->allocator, 0, &lr.stream);
    if (lr.converter != nullptr) zlvicu_close(lr.converter);
    FileTest::TearDown();
  }
  // Reads from these bytes next, in the given byte order.
  void from(const std::string &bytes, int swap) {
    if (lr.stream != nullptr) zlvio_close_stream(env->allocator, 0, &lr.stream);
    data = bytes;
    ASSERT_EQ(zlvio_open_stream(env->allocator, env, nullptr, data.data(), nullptr, nullptr,
                                nullptr, "rb", nullptr, data.size(), nullptr, "no_encoding",
                                ZLVIO_COMPRESS_NONE, &lr.stream),
              0);
    lr.swap = swap;
  }
  // The next byte of the stream, or -1 at its end.
  int next_byte() {
    char c = 0;
    return savread_read_byte(&lr, &c) == 0 ? static_cast<unsigned char>(c) : -1;
  }
  std::string data;
  LegacySavReader lr{nullptr, 0, nullptr};
};

TEST_F(LegacyPrimitives, NumbersStringsAndArrays) {
  int32_t i = 0;
  double d = 0;
  from(std::string("\x00\x00\x01\x02\x3f\xf0\x00\x00\x00\x00\x00\x00", 12), 1);
  ASSERT_EQ(savread_read_int32(&lr, &i), 0);
  EXPECT_EQ(i, 258);
  ASSERT_EQ(savread_read_double(&lr, &d), 0);
  EXPECT_EQ(d, 1.0);
  from(std::string("\x02\x01\x00\x00", 4), 0);
  ASSERT_EQ(savread_read_int32(&lr, &i), 0);
  EXPECT_EQ(i, 258);
  for (int swap : {0, 1}) {
    int64_t l = 0;
    uint64_t u = 0;
    from("\xff\xff\xff\xff\xff\xff\xff\xff", swap);
    ASSERT_EQ(savread_read_int32_as_long(&lr, &l), 0);
    ASSERT_EQ(savread_read_uint32_as_size(&lr, &u), 0);
    EXPECT_EQ(l, -1);
    EXPECT_EQ(u, 4294967295u);
    EXPECT_EQ(savread_read_int32(&lr, &i), 1561);
  }
  // Length 0: no string; length 1 with its NUL: the empty string.
  char *t = reinterpret_cast<char *>(1);
  from(std::string("\x00\x01\x00\x07", 4), 0);
  ASSERT_EQ(savread_read_string(env, &lr, &t), 0);
  EXPECT_EQ(t, nullptr);
  ASSERT_EQ(savread_read_string(env, &lr, &t), 0);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t[0], 0);
  zlvsys_free(env->allocator, &t);
  // Empty arrays consume nothing; the minimum decides between no block and
  // a one-byte block.
  int32_t *a = reinterpret_cast<int32_t *>(1);
  ASSERT_EQ(savread_read_int32_array(env, &lr, 0, &a, 0), 0);
  EXPECT_EQ(a, nullptr);
  int64_t *w = nullptr;
  ASSERT_EQ(savread_read_int32_array_as_long(env, &lr, 0, &w, 1), 0);
  EXPECT_NE(w, nullptr);
  zlvsys_free(env->allocator, &w);
  EXPECT_EQ(next_byte(), 7);
  // A count whose 8-byte block passes the allocator's limit fails before
  // reading, though its 4-byte elements would not.
  from(std::string("\x05\x00\x00\x00", 4), 0);
  w = reinterpret_cast<int64_t *>(1);
  EXPECT_EQ(savread_read_int32_array_as_long(env, &lr, (int64_t{1} << 61) + 1, &w, 1), 1001);
  EXPECT_EQ(w, nullptr);
  EXPECT_EQ(next_byte(), 5);
}

TEST_F(LegacyPrimitives, NamesBecomeUtf8InIndexOrder) {
  ASSERT_EQ(zlvicu_open("ISO-8859-1", &lr.converter), 0);
  char *text = nullptr;
  from(std::string("\x03\xe9x\x00", 4), 0);
  ASSERT_EQ(savread_read_string(env, &lr, &text), 0);
  ASSERT_EQ(savread_convert_string(env, &lr, &text), 0);
  EXPECT_STREQ(text, "\xc3\xa9x");
  zlvsys_free(env->allocator, &text);
  // Stored out of order, with an empty name: the new store holds them in
  // index order, each with its NUL.
  const std::string old("b\xe9\0\0a", 6);
  uint64_t size = old.size();
  char *store = static_cast<char *>(zlvsys_malloc(env->allocator, size));
  std::memcpy(store, old.data(), size);
  int32_t offsets[] = {4, 3, 0};
  char *names[3] = {};
  ASSERT_EQ(savread_convert_names(env, &lr, 3, names, &size, &store, offsets), 0);
  EXPECT_EQ(std::string(store, size), std::string("a\0\0b\xc3\xa9\0", 7));
  EXPECT_EQ(std::vector<int32_t>(offsets, offsets + 3), (std::vector<int32_t>{0, 2, 3}));
  EXPECT_STREQ(names[2], "b\xc3\xa9");
  EXPECT_EQ(names[1], store + 2);
  zlvsys_free(env->allocator, &store);
  // No names: a new one-byte store of size 0.
  store = static_cast<char *>(zlvsys_malloc(env->allocator, 4));
  char *const old_store = store;
  size = 4;
  ASSERT_EQ(savread_convert_names(env, &lr, 0, names, &size, &store, offsets), 0);
  EXPECT_EQ(size, 0u);
  EXPECT_NE(store, nullptr);
  EXPECT_NE(store, old_store);
  zlvsys_free(env->allocator, &store);
}

}  // namespace
