// Basis files: writing a solved problem's basis, reading it into a fresh
// copy, the reader's errors and warnings, and restart files.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fileiofixture.h"
#include "zelvo/fileio/mbaserw.h"
#include "zelvo/model/load.h"
#include "zelvo/runtime/zlvio.h"

namespace {

// Binary mode keeps the bytes as they are on disk, so the layout checks can compare whole texts. A
// file that cannot be opened gives an empty string, which lets the restart test use a non-empty
// result as proof that the file exists.
std::string slurp(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Adds to the base fixture a list of files to delete, a three-row problem and a reader that takes
// its text from memory. Tests hand out names through file() or push them into made themselves, so
// a test that stops at a failed ASSERT still has its files removed.
class BasisFileTest : public FileTest {
 protected:
  // The process id keeps two test processes running at once from using the same files.
  std::string tmp(const std::string &name) {
    return "/tmp/zlvbas_" + std::to_string(getpid()) + "_" + name;
  }
  void TearDown() override {
    // The result of remove is ignored because some names are registered for files that the test
    // expects not to be created.
    for (const std::string &f : made) std::remove(f.c_str());
    FileTest::TearDown();
  }
  std::string file(const std::string &name) {
    // Registers the name before anything is written, and creates no file itself.
    made.push_back(tmp(name));
    return made.back();
  }
  // min -x1 - 2 x2 subject to c1: x1 + x2 + x3 <= 4, c2: x1 + 3 x2 - x3 >= 2,
  // c3: x1 + x3 = 1; x2 <= 5, x3 <= 10.
  void small_lp(ZLVLPptr p) {
    // The optimum is x1 = 1, x2 = 3, x3 = 0 with objective -7: c3 fixes x1 + x3 at 1, so c1 leaves
    // at most 3 for x2. Row c2 then has activity 10, well above its 2.
    const double obj[] = {-1, -2, 0};
    const double lb[] = {0, 0, 0}, ub[] = {ZLV_INFBOUND, 5, 10};
    const char *cn[] = {"x1", "x2", "x3"};
    ASSERT_EQ(ZLVnewcols(handle, p, 3, obj, lb, ub, nullptr, const_cast<char **>(cn)), 0);
    const double rhs[] = {4, 2, 1};
    const char sense[] = {'L', 'G', 'E'};
    // The rows are stored one after another: c1 takes entries 0 to 2, c2 entries 3 to 5, and c3
    // the last two, which name columns 0 and 2.
    const int beg[] = {0, 3, 6};
    const int ind[] = {0, 1, 2, 0, 1, 2, 0, 2};
    const double val[] = {1, 1, 1, 1, 3, -1, 1, 1};
    const char *rn[] = {"c1", "c2", "c3"};
    ASSERT_EQ(ZLVaddrows(handle, p, 0, 3, 8, rhs, sense, beg, ind, val, nullptr,
                         const_cast<char **>(rn)),
              0);
  }
  // Reads text as a basis file; with cs and rs the installed statuses are
  // fetched.
  int read_text(const std::string &text, std::vector<int> *cs = nullptr,
                std::vector<int> *rs = nullptr) {
    // The text is passed as a buffer with its length, so no file "b.bas" has to exist.
    const int s = ZLVEreadcopybase(handle, lp, "b.bas",
                                   reinterpret_cast<const ZLVBYTE *>(text.data()),
                                   static_cast<ZLVLONG>(text.size()));
    // A failed read returns its own status before the vectors are touched, so they keep what an
    // earlier call left in them. A caller that passes cs must pass rs too.
    if (s != 0 || cs == nullptr) return s;
    // Three entries fit small_lp, which has three columns and three rows. The -1 is none of the
    // statuses expected here, so an entry left unset shows up in a comparison.
    cs->assign(3, -1);
    rs->assign(3, -1);
    return ZLVgetbase(handle, lp, cs->data(), rs->data());
  }
  std::vector<std::string> made;
};

TEST_F(BasisFileTest, SolvedBasisWrittenAndReadBackResolvesWithoutIterations) {
  small_lp(lp);
  ASSERT_EQ(ZLVlpopt(handle, lp), 0);
  for (const char *suffix : {".bas", ".bas.gz", ".bas.bz2"}) {
    SCOPED_TRACE(suffix);
    const std::string f = file(std::string("small") + suffix);
    ASSERT_EQ(ZLVmbasewrite(handle, lp, f.c_str()), 0) << errors;
    int status = 0;
    ZLVLPptr copy = ZLVcloneprob(handle, lp, &status);
    ASSERT_EQ(status, 0);
    ASSERT_EQ(ZLVreadcopybase(handle, copy, f.c_str()), 0) << errors;
    // Set before the re-solve so that it starts from the basis just read. Zero iterations then
    // show that the file described the optimal basis in full.
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_ADVIND, 1), 0);
    ASSERT_EQ(ZLVlpopt(handle, copy), 0);
    EXPECT_EQ(ZLVgetitcnt(handle, copy), 0);
    double a = 0, b = 0;
    ZLVgetobjval(handle, lp, &a);
    ZLVgetobjval(handle, copy, &b);
    EXPECT_DOUBLE_EQ(a, b);
    ZLVfreeprob(handle, &copy);
  }
  // The plain file of the first pass is still there, since files are removed in TearDown. It is
  // the one whose text can be checked without unpacking.
  const std::string text = slurp(tmp("small.bas"));
  // rfind with position 0 is a test for a prefix. The comparison stops before the iteration count,
  // which depends on the solve.
  EXPECT_EQ(text.rfind("* ENCODING=ISO-8859-1\nNAME          before  Iterations ", 0), 0u) << text;
  EXPECT_NE(text.find("  Rows 3  Cols 3\n"), std::string::npos) << text;
  EXPECT_EQ(text.substr(text.size() - 7), "ENDATA\n");
}

TEST_F(BasisFileTest, WriterRefusals) {
  small_lp(lp);
  const std::string f = file("none.bas");
  // Nothing has been solved or copied in yet, so there is no basis to write, and the refusal must
  // not leave an empty file behind.
  EXPECT_EQ(ZLVmbasewrite(handle, lp, f.c_str()), 1262);
  EXPECT_NE(access(f.c_str(), F_OK), 0);
  ASSERT_EQ(ZLVlpopt(handle, lp), 0);
  EXPECT_EQ(ZLVmbasewrite(handle, lp, nullptr), 1421);
  EXPECT_EQ(ZLVmbasewrite(handle, lp, ""), 1421);
  EXPECT_EQ(ZLVmbasewrite(handle, lp, "/nonexistent-dir/x.bas"), 1422);
  EXPECT_NE(errors.find("/nonexistent-dir/x.bas"), std::string::npos);
  // A name with a blank, then two columns of one name: 1220, no file, the
  // problem's names unchanged.
  for (const char *bad : {"x 2", "x1"}) {
    SCOPED_TRACE(bad);
    const char *names[] = {bad};
    const int idx[] = {1};
    // Index 1 is x2. The first pass puts a blank in its name, the second gives it the name that
    // column 0 already has.
    ASSERT_EQ(ZLVchgcolname(handle, lp, 1, idx, const_cast<char **>(names)), 0);
    // Solving again after the rename makes sure a basis is present, so the refusal below is about
    // the names.
    ASSERT_EQ(ZLVlpopt(handle, lp), 0);
    EXPECT_EQ(ZLVmbasewrite(handle, lp, f.c_str()), 1220);
    EXPECT_NE(access(f.c_str(), F_OK), 0);
    char buf[16];
    char *ptr[1];
    int surplus = 0;
    ASSERT_EQ(ZLVgetcolname(handle, lp, ptr, buf, sizeof buf, &surplus, 1, 1), 0);
    EXPECT_STREQ(ptr[0], bad);
  }
}

TEST_F(BasisFileTest, StoredBasisCountCheckAndLayout) {
  small_lp(lp);
  const std::string f = file("stored.bas");
  // A basis for three rows needs three basic variables. With all six statuses at 1 there are three
  // too many; the second start has only c1 basic and is two short.
  const int cs[] = {1, 1, 1}, rs[] = {1, 1, 1};
  ASSERT_EQ(ZLVcopybase(handle, lp, cs, rs), 0);
  errors.clear();
  EXPECT_EQ(ZLVmbasewrite(handle, lp, f.c_str()), 1555);
  EXPECT_NE(errors.find("3 extra basic variable(s)"), std::string::npos) << errors;
  const int cs2[] = {0, 0, 2}, rs2[] = {1, 0, 0};
  ASSERT_EQ(ZLVcopybase(handle, lp, cs2, rs2), 0);
  errors.clear();
  EXPECT_EQ(ZLVmbasewrite(handle, lp, f.c_str()), 1555);
  EXPECT_NE(errors.find("2 too few basic variable(s)"), std::string::npos) << errors;
  // x1 displaces c2 (a 'G' row: XU although its status is 0), x2 c3.
  const int cs3[] = {1, 1, 2}, rs3[] = {1, 0, 0};
  ASSERT_EQ(ZLVcopybase(handle, lp, cs3, rs3), 0);
  ASSERT_EQ(ZLVmbasewrite(handle, lp, f.c_str()), 0) << errors;
  // Basic columns are paired in order with the nonbasic rows: x1 with c2, x2 with c3. The basic
  // row c1 gets no record, and x3 at its upper bound becomes UL. The basis was copied in, not
  // solved for, so the NAME line has no iteration or size counts.
  EXPECT_EQ(slurp(f),
            "* ENCODING=ISO-8859-1\n"
            "NAME          before\n"
            " XU x1        c2      \n"
            " XL x2        c3      \n"
            " UL x3\n"
            "ENDATA\n");
  // With values too, a row at its upper bound pairs as XU.
  const int rs4[] = {1, 0, 2};
  const double x[] = {1, 2, 10}, r[] = {0, 0, 0};
  ASSERT_EQ(ZLVcopystart(handle, lp, cs3, rs4, x, r, nullptr, nullptr), 0);
  ASSERT_EQ(ZLVmbasewrite(handle, lp, f.c_str()), 0) << errors;
  const std::string text = slurp(f);
  // Only the start of each record is compared, because the values follow the names.
  EXPECT_NE(text.find(" XU x1        c2        "), std::string::npos) << text;
  EXPECT_NE(text.find(" XU x2        c3        "), std::string::npos) << text;
  EXPECT_NE(text.find(" SR c3"), std::string::npos) << text;
}

TEST_F(BasisFileTest, ReaderRecordsAndWarnings) {
  small_lp(lp);
  std::vector<int> cs, rs;
  // With no records the defaults remain: columns at status 0 and rows basic.
  ASSERT_EQ(read_text("NAME\nENDATA\n", &cs, &rs), 0);
  EXPECT_EQ(cs, (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(rs, (std::vector<int>{1, 1, 1}));
  // Folded codes, a pair record without its row, UL; the missing ENDATA
  // only warns in basis mode.
  warnings.clear();
  ASSERT_EQ(read_text("* comment\nname whatever\n xu x1 c2\n XL x2\n UL x3\n", &cs, &rs), 0);
  // The first pair makes x1 basic and puts c2 at 2. The second makes x2 basic but has no row to
  // take out, so c1 and c3 stay basic. That leaves four basic variables for three rows, and the
  // read still succeeds.
  EXPECT_EQ(cs, (std::vector<int>{1, 1, 2}));
  EXPECT_EQ(rs, (std::vector<int>{1, 2, 1}));
  EXPECT_NE(warnings.find("Warning, line 4: '' is not a row.\n"), std::string::npos) << warnings;
  EXPECT_NE(warnings.find("Warning: 'ENDATA' missing.\n"), std::string::npos) << warnings;
  // 25 unknown names: 20 printed, then the count of the others.
  std::string many = "NAME\n";
  // The names run from nope0 to nope24, so nope19 is the twentieth and last one printed, and five
  // remain for the count.
  for (int k = 0; k < 25; ++k) many += " BS nope" + std::to_string(k) + "\n";
  many += "ENDATA\n";
  warnings.clear();
  ASSERT_EQ(read_text(many, &cs, &rs), 0);
  EXPECT_NE(warnings.find("'nope19' is not a variable"), std::string::npos);
  EXPECT_EQ(warnings.find("'nope20' is not a variable"), std::string::npos);
  EXPECT_NE(warnings.find("5 warnings not printed.\n"), std::string::npos) << warnings;
  // A read that fails after the records prints no count of the others.
  many.insert(many.size() - 7, " SC x1 1\n");
  // The SC record was inserted 7 characters from the end, the length of "ENDATA" and its newline,
  // so it follows all the unknown names and the failure comes after their warnings.
  warnings.clear();
  EXPECT_EQ(read_text(many), 1550);
  EXPECT_NE(warnings.find("'nope19' is not a variable"), std::string::npos);
  EXPECT_EQ(warnings.find("warnings not printed"), std::string::npos) << warnings;
}

TEST_F(BasisFileTest, ReaderErrors) {
  small_lp(lp);
  struct Case {
    const char *text;
    int status;
    const char *message;
  };
  const Case cases[] = {
      {"", 1441, "Line 0: No NAME section"},
      {"* only a comment\nROWS\n", 1441, "Line 2: No NAME section"},
      {"NAME\n ZZ x1 c1\nENDATA\n", 1551, "Line 2: Unrecognized basis marker 'ZZ'"},
      {"NAME\n xz x1 c1\nENDATA\n", 1551, "Line 2: Unrecognized basis marker 'XZ'"},
      {"NAME\n UL\nENDATA\n", 1553, "Line 2: Wrong number of entries"},
      {"NAME\n UL x1 c1 abc\nENDATA\n", 1434, "Line 2: Couldn't convert 'abc' to a number"},
      {"NAME\n SC x1 1.5\nENDATA\n", 1550, "Basis missing some basic variables"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    errors.clear();
    EXPECT_EQ(read_text(c.text), c.status);
    EXPECT_NE(errors.find(c.message), std::string::npos) << errors;
  }
  EXPECT_EQ(ZLVEreadcopybase(handle, lp, nullptr, nullptr, 0), 1004);
  EXPECT_EQ(ZLVreadcopybase(handle, lp, nullptr), 1004);
}

TEST_F(BasisFileTest, SuperbasicRecords) {
  small_lp(lp);
  // Lower-case sc takes the two-name layout: 1.5 is the second name.
  warnings.clear();
  ASSERT_EQ(read_text("NAME\n sc x3 1.5\nENDATA\n"), 0);
  EXPECT_NE(warnings.find("Line 2: Missing basic value.\n"), std::string::npos) << warnings;
  // XL makes x1 basic and puts c1 at its lower bound. SR and SC make c2 and x2 superbasic, status
  // 3. The later BR record for c2 does not turn it back into a basic row, as the check of rs[1]
  // shows.
  ASSERT_EQ(read_text("NAME\n XL x1 c1 2\n BR c3 0\n SR c2 2.5\n SC x2 1\n BR c2 7\nENDATA\n"), 0)
      << errors;
  int cs[3], rs[3];
  ASSERT_EQ(ZLVgetbase(handle, lp, cs, rs), 0);
  EXPECT_EQ(cs[0], 1);
  EXPECT_EQ(cs[1], 3);
  EXPECT_EQ(cs[2], 0);  // at its lower bound
  EXPECT_EQ(rs[0], 0);
  EXPECT_EQ(rs[1], 3);
}

TEST_F(BasisFileTest, RestartFileWrittenAndLoaded) {
  const std::string stem = tmp("model");
  made.push_back(stem + ".xxx");
  // The restart file takes its name from the problem name, with ".mps" replaced by ".xxx".
  ASSERT_EQ(ZLVchgprobname(handle, lp, (stem + ".mps").c_str()), 0);
  small_lp(lp);
  std::string results;
  // The results string is local to this test, so the same string and function are unregistered at
  // the end.
  message_addfuncdest(env, env_results_channel(env), &results, capture);
  ASSERT_EQ(ZLVsetlongparam(handle, 1004, 1), 0);
  // The restart file belongs to the full problem: presolve off.
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_PREIND, 0), 0);
  ASSERT_EQ(ZLVlpopt(handle, lp), 0);
  // Switched off again so that the setting covers the first solve and not that of the copy.
  ASSERT_EQ(ZLVsetlongparam(handle, 1004, 0), 0);
  EXPECT_NE(results.find("written to file '" + stem + ".xxx'."), std::string::npos) << results;
  EXPECT_FALSE(slurp(stem + ".xxx").empty());
  // A fresh copy of the same name starts from the restart file.
  int status = 0;
  ZLVLPptr copy = ZLVcloneprob(handle, lp, &status);
  ASSERT_EQ(status, 0);
  ASSERT_EQ(ZLVsetintparam(handle, 1041, 1), 0);
  // With this at 0, the zero iteration count below can be credited to the restart file and not to
  // a basis already held by the copy.
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_ADVIND, 0), 0);
  // Drops the messages of the first solve, so the load message found below must come from the
  // second.
  results.clear();
  ASSERT_EQ(ZLVlpopt(handle, copy), 0);
  ASSERT_EQ(ZLVsetintparam(handle, 1041, 0), 0);
  EXPECT_NE(results.find("Load of restart from file succeeded.\n"), std::string::npos) << results;
  EXPECT_EQ(ZLVgetitcnt(handle, copy), 0);
  ZLVfreeprob(handle, &copy);
  message_delfuncdest(env, env_results_channel(env), &results, capture);
}

// A restart file written from a stored basis with values installs those
// values again, 'G' rows included; the dual refuses the superbasic values.
TEST_F(BasisFileTest, RestartValuesLoadBackAsWritten) {
  const std::string stem = tmp("values");
  const std::string name = stem + ".xxx";
  made.push_back(name);
  ASSERT_EQ(ZLVchgprobname(handle, lp, (stem + ".mps").c_str()), 0);
  small_lp(lp);
  // No file yet: the name and the name with ".bas" are both tried.
  errors.clear();
  EXPECT_NE(mbaserw_load_restart(env, lp, 1), 0);
  EXPECT_NE(errors.find("'" + name + "'"), std::string::npos) << errors;
  EXPECT_NE(errors.find("'" + name + ".bas'"), std::string::npos) << errors;
  const int cs[] = {1, 1, 1}, rs[] = {0, 0, 0};
  // The slacks are right-hand side minus row activity: c1 is 4 - 2 = 2, c2 is 2 - 3 = -1, c3 is 1
  // - 1 = 0. Rows c1 and c2 are thus nonbasic but away from their right-hand sides, which is what
  // calls for SR records.
  const double x[] = {0.5, 1, 0.5}, slack[] = {2, -1, 0};
  ASSERT_EQ(ZLVcopystart(handle, lp, cs, rs, x, slack, nullptr, nullptr), 0);
  ASSERT_EQ(mbaserw_write_basis_restart(env, lp, name.c_str()), 0) << errors;
  // Without a solution record the header has no counts; give it the counts
  // a recovery file written during a solve has.
  std::string text = slurp(name);
  const size_t from = text.find("NAME"), to = text.find('\n', from);
  ASSERT_NE(to, std::string::npos);
  // Restart mode checks the Rows and Cols counts against the problem, so they must be 3 and 3
  // here.
  text.replace(from, to - from, "NAME          m  Iterations 0  Rows 3  Cols 3");
  ASSERT_NE(text.find(" SR "), std::string::npos) << text;
  // The temporary stream is closed at the end of this statement, so the whole text is on disk
  // before the load opens it.
  std::ofstream(name, std::ios::binary) << text;
  ASSERT_NE(lp->basis, nullptr);
  // Copied out now because the later start and load replace the stored basis these pointers belong
  // to.
  const std::vector<double> rowval(lp->basis->rowval, lp->basis->rowval + 3);
  const std::vector<double> colval(lp->basis->x, lp->basis->x + 3);
  EXPECT_EQ(mbaserw_load_restart(env, lp, 2), 1554);
  // Installs the same statuses without values, so the values compared below must come from the
  // file.
  ASSERT_EQ(ZLVcopystart(handle, lp, cs, rs, nullptr, nullptr, nullptr, nullptr), 0);
  ASSERT_EQ(mbaserw_load_restart(env, lp, 1), 0) << errors;
  ASSERT_NE(lp->basis->rowval, nullptr);
  for (int i = 0; i < 3; ++i) {
    EXPECT_DOUBLE_EQ(lp->basis->rowval[i], rowval[i]) << "row " << i;
    EXPECT_DOUBLE_EQ(lp->basis->x[i], colval[i]) << "column " << i;
  }
}

// Calls the reader directly with its own names and arrays, for a problem of two columns and one
// row, so no problem object is needed.
TEST(BasisReader, RestartModeChecks) {
  int status = 0;
  ZLVENVptr h = ZLVopenZELVO(&status);
  ZLVENV *env = api_inner_env(h);
  const char *cols[] = {"x1", "x2"};
  const char *rows[] = {"c1"};
  const char senses[] = {'G'};
  struct Case {
    const char *text;
    int status;
  };
  // Restart mode is stricter than basis mode: unknown names and a missing ENDATA are errors here,
  // not warnings. Rows 2 disagrees with the one row passed in, and 99999999999 does not fit a
  // 32-bit int. Two basic columns for one row are accepted, but XL followed by UL on x1 leaves no
  // basic variable at all and gives 1550.
  const Case cases[] = {
      {"NAME m Iterations 3 Rows 1 Cols 2\n XL x1 c1\nENDATA\n", 0},
      {"NAME m Iterations 3 Rows 2 Cols 2\n XL x1 c1\nENDATA\n", 9004},
      {"NAME m Iterations 3 Rows x Cols 2\nENDATA\n", -1553},
      {"NAME m Iterations 3 Rows 99999999999 Cols 2\nENDATA\n", 1012},
      {"NAME m Iterations 3 Rows 1 Cols 2\n XL x9 c1\nENDATA\n", 9005},
      {"NAME m Iterations 3 Rows 1 Cols 2\n XL x1 c1\n BR c9 1\nENDATA\n", 9006},
      {"NAME m Iterations 3 Rows 1 Cols 2\n XL x1 c1\n", 1552},
      {"NAME m Iterations 3 Rows 1 Cols 2\n UL x1\nENDATA\n", 0},
      {"NAME m Iterations 3 Rows 1 Cols 2\n XL x1 c1\n XL x2 c1\nENDATA\n", 0},
      {"NAME m Iterations 3 Rows 1 Cols 2\n XL x1 c1\n UL x1\nENDATA\n", 1550},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    ZLVFILE *in = nullptr;
    // Opens the stream on the text in memory, with its length given and no compression.
    ASSERT_EQ(zlvio_open_stream(env->allocator, env, nullptr, c.text, nullptr, nullptr, nullptr,
                                "rb", nullptr, std::strlen(c.text), nullptr, "no_encoding",
                                ZLVIO_COMPRESS_NONE, &in),
              0);
    int cs[2], rs[1];
    double *x = nullptr, *r = nullptr;
    EXPECT_EQ(mbaserw_read(env, in, 2, 1, cols, rows, cs, rs, &x, &r, senses, MBASERW_RESTART),
              c.status);
    // None of the texts that read successfully carries a value, so no array of column values is
    // handed back.
    EXPECT_EQ(x, nullptr);
    zlvio_close_stream(env->allocator, 0, &in);
  }
  // Without senses the one-name records are refused.
  const char *sc = "NAME\n SC x1 1\nENDATA\n";
  ZLVFILE *in = nullptr;
  ASSERT_EQ(zlvio_open_stream(env->allocator, env, nullptr, sc, nullptr, nullptr, nullptr, "rb",
                              nullptr, std::strlen(sc), nullptr, "no_encoding",
                              ZLVIO_COMPRESS_NONE, &in),
            0);
  int cs[2], rs[1];
  // This entry point takes neither senses nor value arrays, so it has nowhere to put the value of
  // an SC record.
  EXPECT_EQ(mbaserw_read_statuses(env, in, 2, 1, cols, rows, cs, rs), 1554);
  zlvio_close_stream(env->allocator, 0, &in);
  // Closed last, because the streams above are released through this environment's allocator.
  ZLVcloseZELVO(&h);
}

}  // namespace
