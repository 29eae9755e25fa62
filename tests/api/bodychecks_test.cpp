// Argument checks of default bodies that come before their engines: the
// codes a caller sees for bad counts and missing pointers whatever state
// the problem is in.
#include <gtest/gtest.h>

#include <string>

#include "apitest.h"
#include "zelvo/env/env.h"

namespace {

// Every test starts from a fresh linear problem with two columns bounded by 0 and 10, no rows, and
// no optimization run on it. Many expected codes rest on that state: 1217 where a solution is
// needed, 1103 where a presolved problem is, and 1200 for column index 2, the first one out of
// range.
class BodyChecks : public ApiTest {
 protected:
  void SetUp() override {
    // The base class opens the environment and attaches the error collector, so it has to run
    // before the problem can be created in that environment.
    ApiTest::SetUp();
    int s = 0;
    lp = ZLVcreateprob(env, &s, "checks");
    ASSERT_NE(lp, nullptr);
    const double obj[] = {1, 1}, lb[] = {0, 0}, ub[] = {10, 10};
    ASSERT_EQ(ZLVnewcols(env, lp, 2, obj, lb, ub, nullptr, nullptr), 0);
  }
  void TearDown() override {
    // The problem goes before the base class closes the environment it belongs to. The null test
    // covers a setup that stopped before ZLVcreateprob returned a problem.
    if (lp != nullptr) ZLVfreeprob(env, &lp);
    ApiTest::TearDown();
  }
  ZLVLPptr lp = nullptr;
};

// Uncrushing a form: a negative length, then each required pointer, are
// refused before the missing presolved problem is.
TEST_F(BodyChecks, UncrushFormCountAndPointersFirst) {
  int ind[] = {0}, plen = 0, pind[2];
  double val[] = {1}, off = 0, pval[2];
  // The flags of null_at drop, in order, ind, val, plen, off, pind and pval. The first row has
  // every pointer null as well as length -1, so its 1003 shows that the count is tested before the
  // pointers. The last row is complete and gets 1103, because no presolve has been run.
  struct Case {
    int len;
    bool null_at[6];
    int want;
  } cases[] = {
      {-1, {true, true, true, true, true, true}, 1003},
      {1, {true, false, false, false, false, false}, 1004},
      {1, {false, false, false, false, false, true}, 1004},
      {1, {false, false, true, false, false, false}, 1004},
      {1, {false, false, false, false, false, false}, 1103},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.want);
    EXPECT_EQ(ZLVuncrushform(env, lp, c.len, c.null_at[0] ? nullptr : ind,
                             c.null_at[1] ? nullptr : val, c.null_at[2] ? nullptr : &plen,
                             c.null_at[3] ? nullptr : &off, c.null_at[4] ? nullptr : pind,
                             c.null_at[5] ? nullptr : pval),
              c.want);
  }
}

// Inside an informational callback the conflict readers refuse the call
// (1804) before they look for a problem; the pool quality readers look for
// the problem first (1009).
TEST_F(BodyChecks, CallbackRefusalComesBeforeTheProblemInConflictReads) {
  // The mark returns the previous state, which is put back before the expectations and the
  // teardown run, so that a failed check cannot leave the environment looking as if it were still
  // inside a callback.
  const EnvInfoMark saved = env_mark_info_callback(env->inner);
  int cstat = 0, n = 0;
  ZLVNNZ sur = 0;
  double v = 0;
  // Each call breaks two rules at once, the callback state and the null problem, so the code
  // returned tells which check came first. A braced list is evaluated from left to right, so the
  // calls run in the order written.
  const int got[] = {
      ZLVgetconflict(env, nullptr, &cstat, nullptr, nullptr, &n, nullptr, nullptr, &n),
      ZLVgetconflictext(env, nullptr, &cstat, 0, 0),
      ZLVgetconflictgroups(env, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, &sur, 0,
                           0),
      ZLVgetsolnpooldblquality(env, nullptr, 0, &v, 1),
  };
  // The four calls above may have printed their own 1804 lines; without this clear, the search of
  // the text below could succeed on one of those.
  errors.lines.clear();
  // This routine returns a count, not a status, so 0 alone cannot show a refusal. The evidence is
  // the 1804 in the collected text, copied here before the mark is taken off.
  EXPECT_EQ(ZLVgetconflictnumpasses(env, nullptr), 0);
  const std::string passes = errors.all();
  env_unmark_info_callback(env->inner, saved);
  EXPECT_EQ(got[0], 1804);
  EXPECT_EQ(got[1], 1804);
  EXPECT_EQ(got[2], 1804);
  EXPECT_EQ(got[3], 1009);
  EXPECT_NE(passes.find("1804"), std::string::npos) << passes;
}

// The MIP-data, MIP-start and indicator readers likewise refuse a call from an
// informational callback before they look for a problem.
TEST_F(BodyChecks, CallbackRefusalComesBeforeTheProblemInMipDataReads) {
  const EnvInfoMark saved = env_mark_info_callback(env->inner);
  char ct[1];
  int n = 0, k = 0, ind[1];
  ZLVNNZ nz = 0, sur = 0, beg[1];
  ZLVSIZE nsur = 0;
  double v[1];
  char buf[8], *names[1];
  // All these calls pass a null problem, so an 1804 shows that the callback test ran before the
  // handle test. The sizes are 0 and the arrays hold a single cell: the calls are expected to stop
  // before any result is stored.
  const int got[] = {
      ZLVgetctype(env, nullptr, ct, 0, 0),
      ZLVgetsos(env, nullptr, &nz, ct, beg, ind, v, 0, &sur, 0, 0),
      ZLVLgetsos(env, nullptr, nullptr, ct, nullptr, ind, v, 0, nullptr, 0, 0),
      ZLVgetsosname(env, nullptr, names, buf, 0, &nsur, 0, 0),
      ZLVgetsosinfeas(env, nullptr, nullptr, v, 0, 0),
      ZLVgetorder(env, nullptr, &n, ind, nullptr, nullptr, 0, &k),
      ZLVgetindconstr(env, nullptr, &n, &k, &n, v, ct, ind, v, 0, &k, 0),
      ZLVgetindconstraints(env, nullptr, nullptr, nullptr, nullptr, &nz, v, ct, beg, ind, v, 0,
                           &sur, 0, 0),
      ZLVgetindconstrname(env, nullptr, buf, 0, &nsur, 0),
      ZLVgetindconstrinfeas(env, nullptr, nullptr, v, 0, 0),
      ZLVgetindconstrslack(env, nullptr, v, 0, 0),
      ZLVgetmipstarts(env, nullptr, &nz, beg, ind, v, &k, 0, &sur, 0, 0),
      ZLVgetmipstartname(env, nullptr, names, buf, 0, &nsur, 0, 0),
      ZLVgetmipstartindex(env, nullptr, "s", &k),
      ZLVwritemipstarts(env, nullptr, "starts.mst", 0, 0),
  };
  env_unmark_info_callback(env->inner, saved);
  // The number printed on a failure is the zero-based position in the list above: 0 is
  // ZLVgetctype, 2 is ZLVLgetsos and 14 is ZLVwritemipstarts. A call inserted in the middle shifts
  // the numbers after it.
  for (size_t i = 0; i < sizeof got / sizeof got[0]; ++i) EXPECT_EQ(got[i], 1804) << i;
}

// Every other reader of the problem that holds the data refuses a call from
// an informational callback (1804) before it looks for the problem; only the
// pool quality readers look for the problem first (1009).
TEST_F(BodyChecks, CallbackRefusalComesBeforeTheProblemInEveryDataReader) {
  // The mark stays on for the whole list and for the pool call after it. All results are stored
  // first and compared only once the state has been restored.
  const EnvInfoMark saved = env_mark_info_callback(env->inner);
  int n = 0, k = 0, ind[1] = {0}, stat[1] = {0};
  ZLVNNZ nz = 0, sur = 0, beg[1];
  ZLVSIZE nsur = 0;
  ZLVLONG mask = 0, rows = 0, nnz = 0;
  double v[1] = {0}, w[1] = {0};
  char ch[1], buf[8];
  const double *rhs = nullptr;
  const char *sense = nullptr;
  const ZLVLONG *begs = nullptr;
  const int *idx = nullptr;
  const double *val = nullptr;
  ZLVcallbackfunction cb = nullptr;
  ZLVmodelasstfunction ma = nullptr;
  void *h = nullptr;
  const ZLVBYTE block[1] = {0};
  // A new reader of problem data belongs in this list if it answers 1804 here. The test creates
  // none of the named files and passes small dummy arrays, since the expected code has to come
  // before either is used. Routines that return a count instead of a status do not fit, as their 0
  // would say nothing.
  const int got[] = {
      ZLVwriteprob(env, nullptr, "p.lp", nullptr),
      ZLVreadcopybase(env, nullptr, "p.bas"),
      ZLVmbasewrite(env, nullptr, "p.bas"),
      ZLVreadcopysol(env, nullptr, "p.sol"),
      ZLVreadcopystartinfo(env, nullptr, "p.sol"),
      ZLVsolwrite(env, nullptr, "p.sol"),
      ZLVsolwritesolnpool(env, nullptr, 0, "p.sol"),
      ZLVsolwritesolnpoolall(env, nullptr, "p.sol"),
      ZLVdualwrite(env, nullptr, "p.mps", v),
      ZLVpperwrite(env, nullptr, "p.mps", 1e-6),
      ZLVdperwrite(env, nullptr, "p.mps", 1e-6),
      ZLVEreadcopybase(env, nullptr, "b", block, 1),
      ZLVEreadcopystartinfo(env, nullptr, "s", block, 1),
      ZLVclpwrite(env, nullptr, "c.lp"),
      ZLVboundsa(env, nullptr, 0, 0, v, v, v, v),
      ZLVobjsa(env, nullptr, 0, 0, v, w),
      ZLVrhssa(env, nullptr, 0, 0, v, w),
      ZLVErangesa(env, nullptr, 0, 0, v, v, v, v),
      ZLVbasicpresolve(env, nullptr, v, w, stat),
      ZLVtuneparam(env, nullptr, 0, nullptr, nullptr, 0, nullptr, nullptr, 0, nullptr, nullptr,
                   &k),
      ZLVgetquad(env, nullptr, &nz, beg, ind, v, 0, &sur, 0, 0),
      ZLVqpindefcertificate(env, nullptr, v),
      ZLVgetqconstrdslack(env, nullptr, 0, &n, ind, v, 0, &k),
      ZLVgetqconstr(env, nullptr, &n, &nz, v, ch, ind, v, 0, &k, ind, ind, v, 0, &sur, 0),
      ZLVgetqconstrslack(env, nullptr, v, 0, 0),
      ZLVgetqconstrinfeas(env, nullptr, nullptr, v, 0, 0),
      ZLVgetxqxax(env, nullptr, v, 0, 0),
      ZLVgetqconstrname(env, nullptr, buf, 0, &nsur, 0),
      ZLVcopybase(env, nullptr, stat, stat),
      ZLVcopystart(env, nullptr, stat, stat, nullptr, nullptr, nullptr, nullptr),
      ZLVcopybasednorms(env, nullptr, stat, stat, v),
      ZLVcopydnorms(env, nullptr, v, ind, 1),
      ZLVcopypnorms(env, nullptr, v, w, 1),
      ZLVbinvcol(env, nullptr, 0, v),
      ZLVbinvrow(env, nullptr, 0, v),
      ZLVbinvarow(env, nullptr, 0, v),
      ZLVbinvacol(env, nullptr, 0, v),
      ZLVftran(env, nullptr, v),
      ZLVbtran(env, nullptr, v),
      ZLVgetijrow(env, nullptr, 0, -1, &k),
      ZLVgetgrad(env, nullptr, 0, ind, v),
      ZLVmdleave(env, nullptr, ind, 1, v, w),
      ZLVdratio(env, nullptr, ind, 1, v, w, ind, ind, stat, stat),
      ZLVpratio(env, nullptr, ind, 1, v, w, ind, ind, stat, stat, stat, stat),
      ZLVpivot(env, nullptr, 0, 0, 0),
      ZLVsetphase2(env, nullptr),
      ZLVpivotin(env, nullptr, ind, 1),
      ZLVpivotout(env, nullptr, ind, 1),
      ZLVstrongbranch(env, nullptr, ind, 1, v, w, 10),
      ZLVcallbacksetfunc(env, nullptr, 0, nullptr, nullptr),
      ZLVcallbackgetfunc(env, nullptr, &mask, &cb, &h),
      ZLVmodelasstcallbacksetfunc(env, nullptr, nullptr, nullptr),
      ZLVmodelasstcallbackgetfunc(env, nullptr, &ma, &h),
      ZLVEgrabglobalinfo(env, nullptr, &n, ind, v, ch, 0, &k, &n, v, ch, 0, &k, &nz, beg, ind, v,
                         0, &sur),
      ZLVEgrabactivecuts(env, nullptr, &n, &nz, beg, ind, v, ch, v, 0, 0, &k, &sur),
      ZLVEgetlazyconstraints(env, nullptr, &k, &rows, &nnz, &rhs, &sense, &begs, &idx, &val),
      ZLVEgetusercuts(env, nullptr, &k, &rows, &nnz, &rhs, &sense, &begs, &idx, &val),
      ZLVgetbestobjval(env, nullptr, v),
  };
  // Kept out of the array because its expected code differs: it looks for the problem first and so
  // gives 1009. It still has to run before the unmark, or the order of the two checks would not be
  // tested.
  const int pool = ZLVgetsolnpoolintquality(env, nullptr, 0, &k, 1);
  env_unmark_info_callback(env->inner, saved);
  for (size_t i = 0; i < sizeof got / sizeof got[0]; ++i) EXPECT_EQ(got[i], 1804) << i;
  EXPECT_EQ(pool, 1009);
}

// The extension bodies whose problem must be a single one run the frame's
// check first: inside an informational callback they refuse the call
// (1804) before they look for the problem.
TEST_F(BodyChecks, CallbackRefusalComesBeforeTheSingleProblemTest) {
  const EnvInfoMark saved = env_mark_info_callback(env->inner);
  double v = 0, w = 0;
  int ind = 0;
  // The problem is null in each call, so a routine that tested for a single problem before the
  // frame's own check would answer with a handle error instead of 1804. The counts of 0 and the
  // one-entry triple keep the other arguments plain.
  const int got[] = {
      ZLVEgetrootticks(env, nullptr, &v, &w),
      ZLVEwriteprobdev(env, nullptr, "p.lp", nullptr, "LP"),
      ZLVEcacheNewCols(env, nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr),
      ZLVEcacheNewRows(env, nullptr, 0, nullptr, nullptr, nullptr, nullptr),
      ZLVEcacheNewNZsByNZ(env, nullptr, 1, &ind, &ind, &v),
  };
  env_unmark_info_callback(env->inner, saved);
  for (size_t i = 0; i < sizeof got / sizeof got[0]; ++i) EXPECT_EQ(got[i], 1804) << i;
}

// Filter bodies: a range filter needs both arrays even without entries,
// and the filter name and index queries need a filter (1219), also once
// the last filter is deleted.
TEST_F(BodyChecks, PoolFilterBodiesNeedArraysAndFilters) {
  // The type string has one letter per column, so its two letters match the count of 2 and the two
  // indices passed to ZLVchgctype.
  const int cols[] = {0, 1};
  const char types[] = "II";
  ASSERT_EQ(ZLVchgctype(env, lp, 2, cols, types), 0);
  char buf[16];
  ZLVSIZE sur = 0;
  int which = -1;
  // No filter has been added yet, so the name query for index 0 and the lookup of "cap" both
  // answer 1219, not an index or name error.
  EXPECT_EQ(ZLVgetsolnpoolfiltername(env, lp, buf, sizeof buf, &sur, 0), 1219);
  EXPECT_EQ(ZLVgetsolnpoolfilterindex(env, lp, "cap", &which), 1219);
  const double coef[] = {1, 1};
  // The entry count is 0 in both calls, yet the arrays are required: the first call lacks both,
  // the second has the indices but not the coefficients, and each is refused with 1004.
  EXPECT_EQ(ZLVaddsolnpoolrngfilter(env, lp, 0, 5, 0, nullptr, nullptr, "cap"), 1004);
  EXPECT_EQ(ZLVaddsolnpoolrngfilter(env, lp, 0, 5, 0, cols, nullptr, "cap"), 1004);
  // Shows that the two refused calls left no half-made filter behind. The next call can therefore
  // expect its filter to get index 0.
  EXPECT_EQ(ZLVgetsolnpoolnumfilters(env, lp), 0);
  ASSERT_EQ(ZLVaddsolnpoolrngfilter(env, lp, 0, 5, 2, cols, coef, "cap"), 0);
  // Since which starts at -1, the 0 expected after this lookup must have been written by it; a
  // lookup that returned success without storing an index would be noticed.
  ASSERT_EQ(ZLVgetsolnpoolfilterindex(env, lp, "cap", &which), 0);
  EXPECT_EQ(which, 0);
  // Both ends of the range are included, so 0 to 0 deletes the one filter and brings back the
  // state in which lookups give 1219.
  ASSERT_EQ(ZLVdelsolnpoolfilters(env, lp, 0, 0), 0);
  // Drops the lines of the earlier refusals, which contain 1219 too, so that the search below sees
  // just the message of the lookup after the deletion.
  errors.lines.clear();
  EXPECT_EQ(ZLVgetsolnpoolfilterindex(env, lp, "cap", &which), 1219);
  EXPECT_NE(errors.all().find("1219"), std::string::npos) << errors.all();
}

// Counts of data no problem of this library holds answer 0: silently on a
// valid problem, after reporting 1009 on a missing one.
TEST_F(BodyChecks, CountsOfAbsentDataAreZero) {
  // The routines return integers of different widths. A lambda without captures wraps each one,
  // widens the result to long long and converts to a plain function pointer, so one loop can serve
  // them all.
  struct Case {
    const char *what;
    long long (*count)(ZLVCENVptr, ZLVCLPptr);
  } cases[] = {
      {"conflict groups", [](ZLVCENVptr e, ZLVCLPptr p) -> long long {
         return ZLVgetconflictnumgroups(e, p);
       }},
      {"conflict groups, 64-bit", [](ZLVCENVptr e, ZLVCLPptr p) -> long long {
         return ZLVLgetconflictnumgroups(e, p);
       }},
      {"lazy constraints", [](ZLVCENVptr e, ZLVCLPptr p) -> long long {
         return ZLVgetnumlazyconstraints(e, p);
       }},
      {"user cuts",
       [](ZLVCENVptr e, ZLVCLPptr p) -> long long { return ZLVgetnumusercuts(e, p); }},
      {"quadratic nonzeros",
       [](ZLVCENVptr e, ZLVCLPptr p) -> long long { return ZLVgetnumqpnz(e, p); }},
      {"quadratic columns",
       [](ZLVCENVptr e, ZLVCLPptr p) -> long long { return ZLVgetnumquad(e, p); }},
      {"quadratic constraints",
       [](ZLVCENVptr e, ZLVCLPptr p) -> long long { return ZLVgetnumqconstrs(e, p); }},
  };
  // Both calls return 0, so the returned value cannot tell an empty problem from a missing one.
  // The error channel can: no line for the valid problem, then exactly one for the null problem.
  // The clear at the top keeps the cases apart.
  for (const Case &c : cases) {
    errors.lines.clear();
    EXPECT_EQ(c.count(env, lp), 0) << c.what;
    EXPECT_TRUE(errors.lines.empty()) << c.what << ": " << errors.all();
    EXPECT_EQ(c.count(env, nullptr), 0) << c.what;
    ASSERT_EQ(errors.lines.size(), 1u) << c.what;
    // Searching backwards from position 0 can match only at the start of the line, so this is a
    // prefix test. A 1009 later in the line would not satisfy it.
    EXPECT_EQ(errors.lines[0].rfind("ZELVO Error  1009:", 0), 0u) << c.what;
  }
  // Without a conflict the pass count reports it; starts need a MIP.
  struct Reported {
    const char *what;
    long long (*count)(ZLVCENVptr, ZLVCLPptr);
    const char *code;
  } reported[] = {
      {"passes", [](ZLVCENVptr e, ZLVCLPptr p) -> long long {
         return ZLVgetconflictnumpasses(e, p);
       }, "1719"},
      {"passes, 64-bit", [](ZLVCENVptr e, ZLVCLPptr p) -> long long {
         return ZLVSgetconflictnumpasses(e, p);
       }, "1719"},
      {"starts of an LP",
       [](ZLVCENVptr e, ZLVCLPptr p) -> long long { return ZLVgetnummipstarts(e, p); }, "3003"},
  };
  // These counts also return 0, but on a valid problem they print one line with the reason: 1719
  // when there is no conflict, 3003 when starts are asked of a linear problem.
  for (const Reported &c : reported) {
    errors.lines.clear();
    EXPECT_EQ(c.count(env, lp), 0) << c.what;
    ASSERT_EQ(errors.lines.size(), 1u) << c.what;
    EXPECT_NE(errors.lines[0].find(c.code), std::string::npos) << c.what << ": " << errors.all();
  }
  // Reading a conflict reports once that there is none.
  int cstat = 0, n = 0;
  // The problem is valid here, so these readers get past the handle check and stop at the absent
  // conflict. Both index widths of the ext reader are included, and each call must return 1719.
  const int reads[] = {
      ZLVgetconflict(env, lp, &cstat, nullptr, nullptr, &n, nullptr, nullptr, &n),
      ZLVgetconflictext(env, lp, &cstat, 0, 0),
      ZLVLgetconflictext(env, lp, &cstat, 0, 0),
      ZLVgetconflictgroups(env, lp, nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr, 0,
                           0),
  };
  for (int r : reads) EXPECT_EQ(r, 1719);
  // The pair fixes the order of two checks: with a problem but no conflict the answer is 1719, and
  // with a null problem the same call gives 1009 before a conflict is looked for.
  EXPECT_EQ(ZLVclpwrite(env, lp, "conflict.clp"), 1719);
  EXPECT_EQ(ZLVclpwrite(env, nullptr, "conflict.clp"), 1009);
  // Repeated runs are refused only after the handle checks.
  EXPECT_EQ(ZLVErunseeds(env, nullptr, 3), 1009);
  // With valid handles the call is refused with 1811. The 1009 just above for a null problem shows
  // that the handle test comes earlier.
  EXPECT_EQ(ZLVErunseeds(env, lp, 3), 1811);
  EXPECT_EQ(ZLVgetconflict(env, nullptr, &cstat, nullptr, nullptr, &n, nullptr, nullptr, &n),
            1009);
  // Type 1 turns the problem into a MIP. The count of starts, which printed 3003 for the same
  // problem a moment ago, is now a plain 0 with nothing on the error channel.
  ASSERT_EQ(ZLVchgprobtype(env, lp, 1), 0);
  errors.lines.clear();
  EXPECT_EQ(ZLVgetnummipstarts(env, lp), 0);
  EXPECT_TRUE(errors.lines.empty()) << errors.all();
}

// Sensitivity analysis: the handle and the required arrays are checked
// before the problem's solution (none here: 1217).
TEST_F(BodyChecks, SensitivityChecksBeforeTheAnalysis) {
  // Two cells each are enough for the column range 0 to 1 used below. Nothing is read back from
  // them, as no call in the table is expected to succeed.
  double a[2], b[2], c[2], d[2];
  // The calls run while the table is being built, so got already holds the result when the loop
  // starts. The right-hand side rows ask for row 0 although the problem has no rows; their 1217
  // shows that the absent solution is noticed before the row range is.
  struct Case {
    const char *what;
    int got, want;
  } cases[] = {
      {"boundsa, no handle", ZLVboundsa(env, nullptr, 0, 1, a, b, c, d), 1009},
      {"boundsa, no arrays", ZLVboundsa(env, lp, 0, 1, nullptr, nullptr, nullptr, nullptr), 1004},
      {"objsa, no handle", ZLVobjsa(env, nullptr, 0, 1, a, b), 1009},
      {"objsa, no lower", ZLVobjsa(env, lp, 0, 1, nullptr, b), 1004},
      {"objsa, no upper", ZLVSobjsa(env, lp, 0, 1, a, nullptr), 1004},
      {"objsa", ZLVobjsa(env, lp, 0, 1, a, b), 1217},
      {"rhssa, no lower", ZLVLrhssa(env, lp, 0, 0, nullptr, b), 1004},
      {"rhssa", ZLVrhssa(env, lp, 0, 0, a, b), 1217},
      {"rangesa, no handle", ZLVErangesa(env, nullptr, 0, 1, a, b, c, d), 1009},
      {"rangesa, one array missing", ZLVErangesa(env, lp, 0, 1, a, b, nullptr, d), 1004},
      {"rangesa", ZLVErangesa(env, lp, 0, 1, a, b, c, d), 1217},
  };
  // The label identifies the failing call, which matters here because several rows share a code
  // and differ only in the argument left out.
  for (const Case &k : cases) EXPECT_EQ(k.got, k.want) << k.what;
}

// Uncrushing duals needs both vectors.
TEST_F(BodyChecks, UncrushPiNeedsBothVectors) {
  // Each vector is left out in turn while the other is supplied. The fixture has run no presolve,
  // yet the expected code is 1004, so the pointers are tested before that state matters.
  double pi[1] = {0}, prepi[1] = {0};
  EXPECT_EQ(ZLVuncrushpi(env, lp, nullptr, prepi), 1004);
  EXPECT_EQ(ZLVuncrushpi(env, lp, pi, nullptr), 1004);
}

// Quadratic objective and quadratic constraints: the arguments are checked
// as for every body; a constraint added and deleted again leaves the empty
// state, whose queries find no constraint.
TEST_F(BodyChecks, QuadraticBodiesCheckThenAnswerTheEmptyState) {
  // The cells start with values no empty answer would give: -1, 7, -5 and 9. The zeros expected at
  // the end must therefore have been stored by the calls in the table.
  int one[1] = {0}, nz = -1, beg[2] = {7, 7}, sur = -5, ls = -5, idx = 0;
  ZLVNNZ qs = -5;
  double val[1] = {1}, coef = 9, out[1];
  char name[8];
  // Row order matters, because the calls run in sequence as the table is built. "q" is added once,
  // deleted once, and the queries after that see the emptied state; moving a row across the add or
  // the delete changes its expected code. The lines field is the number of messages a call prints:
  // 2 where a range message precedes the 1200, as for ZLVgetxqxax.
  struct Case {
    const char *what;
    int got, want;
    size_t lines;
  } cases[] = {
      {"chgqpcoef, row = column count", ZLVchgqpcoef(env, lp, 2, 0, 1.0), 1200, 1},
      {"copyqpsep, no array", ZLVcopyqpsep(env, lp, nullptr), 1004, 1},
      {"copyquad, no array", ZLVcopyquad(env, lp, nullptr, one, one, val), 1004, 1},
      // The engine checks the indices: 1200 alone, no range message.
      {"getqpcoef, column out of range", ZLVgetqpcoef(env, lp, 0, 2, &coef), 1200, 1},
      {"getqpcoef, row below 0", ZLVgetqpcoef(env, lp, -1, 0, &coef), 1200, 1},
      {"getqpcoef, no value cell", ZLVgetqpcoef(env, lp, 1, 0, nullptr), 0, 0},
      {"getqpcoef", ZLVgetqpcoef(env, lp, 1, 0, &coef), 0, 0},
      {"getquad", ZLVgetquad(env, lp, &nz, beg, nullptr, nullptr, 0, &sur, 0, 1), 0, 0},
      {"qpindefcertificate", ZLVqpindefcertificate(env, lp, nullptr), 5004, 1},
      {"addqconstr, quadratic arrays missing",
       ZLVaddqconstr(env, lp, 0, 0, 1.0, 'L', nullptr, nullptr, nullptr, nullptr, nullptr,
                     nullptr),
       1004, 1},
      {"addqconstr, negative count",
       ZLVaddqconstr(env, lp, -1, 0, 1.0, 'L', nullptr, nullptr, one, one, val, nullptr), 1003,
       1},
      {"addqconstr, control character in the name",
       ZLVaddqconstr(env, lp, 0, 1, 1.0, 'L', nullptr, nullptr, one, one, val, "q\t"), 1236, 1},
      {"addqconstr", ZLVaddqconstr(env, lp, 0, 1, 1.0, 'L', nullptr, nullptr, one, one, val, "q"),
       0, 0},
      {"delqconstrs, empty range", ZLVdelqconstrs(env, lp, 1, 0), 1200, 1},
      {"delqconstrs", ZLVdelqconstrs(env, lp, 0, 0), 0, 0},
      {"delqconstrs, none left", ZLVdelqconstrs(env, lp, 0, 0), 1200, 1},
      {"getqconstr", ZLVgetqconstr(env, lp, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                   0, &ls, nullptr, nullptr, nullptr, 0, &qs, 0),
       1200, 2},
      {"getqconstrindex", ZLVgetqconstrindex(env, lp, "q", &idx), 1219, 1},
      {"getqconstrslack, empty range", ZLVgetqconstrslack(env, lp, out, 0, -1), 0, 0},
      {"getqconstrinfeas, no result array",
       ZLVgetqconstrinfeas(env, lp, nullptr, nullptr, 0, -1), 1004, 1},
      {"getxqxax", ZLVgetxqxax(env, lp, out, 0, 0), 1200, 2},
      {"getqconstrname", ZLVSgetqconstrname(env, lp, name, 8, nullptr, 0), 1200, 2},
      {"qconstrslackfromx", ZLVqconstrslackfromx(env, lp, nullptr, nullptr), 0, 0},
      {"getqconstr, no problem",
       ZLVgetqconstr(env, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0,
                     nullptr, nullptr, nullptr, nullptr, 0, nullptr, 0),
       1009, 1},
  };
  for (const Case &c : cases) EXPECT_EQ(c.got, c.want) << c.what;
  // Reading entry (1, 0) of an objective without quadratic terms succeeds and stores 0, replacing
  // the 9. The call with a null value cell succeeds as well but has nowhere to store.
  EXPECT_EQ(coef, 0.0);
  EXPECT_EQ(nz, 0);
  // ZLVgetquad was asked for columns 0 to 1, so it writes one start per column. With no entries at
  // all, both starts are 0 and the 7s are gone.
  EXPECT_EQ(beg[0], 0);
  EXPECT_EQ(beg[1], 0);
  EXPECT_EQ(sur, 0);
  // ls and qs were handed only to the ZLVgetqconstr call that ended in 1200. They changed from -5
  // to 0, so the surplus cells are cleared even when the index is refused.
  EXPECT_EQ(ls, 0);
  EXPECT_EQ(qs, 0);
  size_t lines = 0;
  // All the calls have finished before the loops begin, so messages cannot be matched to single
  // rows. The per-row numbers are added up instead, 20 in all, and compared with everything
  // collected. This works because nothing clears the collector in this test and the setup calls
  // print no errors.
  for (const Case &c : cases) lines += c.lines;
  EXPECT_EQ(errors.lines.size(), lines) << errors.all();
}

// Names of quadratic constraints, lazy constraints and user cuts: none are
// held, so every index is out of range once the checks have passed.
TEST_F(BodyChecks, NamesOfAbsentConstraints) {
  // The surplus cells start at -5, a value the name queries are not expected to leave in place.
  int ind[1] = {0}, sur = -5;
  ZLVSSIZE wide = -5;
  // Names are passed as char **, so the literals need a cast. Writing through these pointers would
  // be undefined behaviour, so they may go only to routines that read the names.
  char *names[1] = {const_cast<char *>("q")};
  char *tabbed[1] = {const_cast<char *>("q\t")};
  char buf[8];
  // The rename rows show the order of the checks. Index 0 is out of range in all of them, yet null
  // names give 1004 and a tab gives 1236, both ahead of the 1200 that a clean name receives. With
  // a count of 0 there is no index to look at and the call succeeds.
  struct Case {
    const char *what;
    int got, want;
  } cases[] = {
      {"chgqcname, no names", ZLVEchgqcname(env, lp, 1, ind, nullptr), 1004},
      {"chgqcname, control character", ZLVEchgqcname(env, lp, 1, ind, tabbed), 1236},
      {"chgqcname, nothing to name", ZLVEchgqcname(env, lp, 0, ind, names), 0},
      {"chgqcname", ZLVEchgqcname(env, lp, 1, ind, names), 1200},
      {"lazy constraint name", ZLVEgetlazyconstraintname(env, lp, buf, 8, &sur, 0), 1200},
      {"user cut name", ZLVSEgetusercutname(env, lp, buf, 8, &wide, 0), 1200},
      {"user cut name, no problem", ZLVEgetusercutname(env, nullptr, buf, 8, &sur, 0), 1009},
  };
  for (const Case &c : cases) EXPECT_EQ(c.got, c.want) << c.what;
  EXPECT_EQ(sur, 0);
  // wide goes to a single call, ZLVSEgetusercutname, so the 0 shows that a query refused with 1200
  // still clears its surplus.
  EXPECT_EQ(wide, 0);
}

}  // namespace

namespace {

// Runs one call with the environment marked as inside an informational
// callback and returns what the error channel received.
template <class F>
std::string inside_info_callback(ZLVENV *env, Lines &errors, F call) {
  // Clearing first makes the returned text belong to this call alone. The call's own result is
  // ignored, so routines that return counts and routines that return status codes can be tested
  // alike, by what they print.
  errors.lines.clear();
  const EnvInfoMark saved = env_mark_info_callback(env->inner);
  call();
  // Restores the saved state instead of just clearing it, so the helper leaves the environment as
  // it found it and the following case starts from the same point.
  env_unmark_info_callback(env->inner, saved);
  return errors.all();
}

}  // namespace

// The counts, index lookups, clocks and slack computations listed as
// callable from an informational callback run there; a body outside that
// list refuses the call with 1804.
TEST_F(BodyChecks, InformationalCallbackAllowsOnlyTheListedCalls) {
  // As a MIP the problem answers the count of starts silently outside a callback. When
  // getnummipstarts is refused below, the mark is therefore the reason and not the problem type.
  ASSERT_EQ(ZLVchgprobtype(env, lp, 1), 0);
  // One row with two entries, x1 + x2 <= 4 in terms of the two columns. It gives the slack
  // computation something to work on: for the point (1, 1) used below the activity is 2 and the
  // slack is 4 - 2 = 2.
  int rmatbeg[] = {0}, rmatind[] = {0, 1};
  double rmatval[] = {1, 1}, rhs[] = {4};
  char sense[] = "L";
  ASSERT_EQ(ZLVaddrows(env, lp, 0, 1, 2, rhs, sense, rmatbeg, rmatind, rmatval, nullptr,
                       nullptr),
            0);
  // Scratch space shared by all the cases: x has a cell per column and slack a cell for the one
  // row. The values left in them are not checked.
  double x[2] = {1, 1}, slack[1] = {0}, t = 0;
  int k = 0, r1 = 0, r2 = 0;
  // Function pointers cannot carry captures, so every lambda takes the same eight parameters and
  // leaves those it does not use unnamed. A case that needs another kind of argument means
  // changing this signature and the two loops that call it.
  struct Case {
    const char *what;
    void (*call)(ZLVENV *, ZLVLPptr, double *, double *, double *, int *, int *, int *);
  } allowed[] = {
      {"getcolindex", [](ZLVENV *e, ZLVLPptr p, double *, double *, double *, int *k, int *, int *) { ZLVgetcolindex(e, p, "x1", k); }},
      {"getrowindex", [](ZLVENV *e, ZLVLPptr p, double *, double *, double *, int *k, int *, int *) { ZLVgetrowindex(e, p, "c1", k); }},
      {"getconflictnumgroups", [](ZLVENV *e, ZLVLPptr p, double *, double *, double *, int *, int *, int *) { ZLVgetconflictnumgroups(e, p); }},
      {"getdettime", [](ZLVENV *e, ZLVLPptr, double *, double *, double *t, int *, int *, int *) { ZLVgetdettime(e, t); }},
      {"gettime", [](ZLVENV *e, ZLVLPptr, double *, double *, double *t, int *, int *, int *) { ZLVgettime(e, t); }},
      {"getnumcores", [](ZLVENV *e, ZLVLPptr, double *, double *, double *, int *k, int *, int *) { ZLVgetnumcores(e, k); }},
      {"getnumcols", [](ZLVENV *e, ZLVLPptr p, double *, double *, double *, int *, int *, int *) { ZLVgetnumcols(e, p); }},
      {"getnumrows", [](ZLVENV *e, ZLVLPptr p, double *, double *, double *, int *, int *, int *) { ZLVgetnumrows(e, p); }},
      {"getnumnz", [](ZLVENV *e, ZLVLPptr p, double *, double *, double *, int *, int *, int *) { ZLVgetnumnz(e, p); }},
      {"getnumdblannotations", [](ZLVENV *e, ZLVLPptr p, double *, double *, double *, int *, int *, int *) { ZLVgetnumdblannotations(e, p); }},
      {"getnumlongannotations", [](ZLVENV *e, ZLVLPptr p, double *, double *, double *, int *, int *, int *) { ZLVgetnumlongannotations(e, p); }},
      {"getnumobjs", [](ZLVENV *e, ZLVLPptr p, double *, double *, double *, int *, int *, int *) { ZLVgetnumobjs(e, p); }},
      {"getnumpwl", [](ZLVENV *e, ZLVLPptr p, double *, double *, double *, int *, int *, int *) { ZLVgetnumpwl(e, p); }},
      {"multiobjgetindex", [](ZLVENV *e, ZLVLPptr p, double *, double *, double *, int *k, int *, int *) { ZLVmultiobjgetindex(e, p, "obj", k); }},
      {"setnumobjs", [](ZLVENV *e, ZLVLPptr p, double *, double *, double *, int *, int *, int *) { ZLVsetnumobjs(e, p, 1); }},
      {"slackfromx", [](ZLVENV *e, ZLVLPptr p, double *x, double *s, double *, int *, int *, int *) { ZLVslackfromx(e, p, x, s); }},
      {"getnumqpnz", [](ZLVENV *e, ZLVLPptr p, double *, double *, double *, int *, int *, int *) { ZLVgetnumqpnz(e, p); }},
      {"getnumquad", [](ZLVENV *e, ZLVLPptr p, double *, double *, double *, int *, int *, int *) { ZLVgetnumquad(e, p); }},
      {"getnumqconstrs", [](ZLVENV *e, ZLVLPptr p, double *, double *, double *, int *, int *, int *) { ZLVgetnumqconstrs(e, p); }},
      {"getqconstrindex", [](ZLVENV *e, ZLVLPptr p, double *, double *, double *, int *k, int *, int *) { ZLVgetqconstrindex(e, p, "q1", k); }},
      {"qconstrslackfromx", [](ZLVENV *e, ZLVLPptr p, double *x, double *s, double *, int *, int *, int *) { ZLVqconstrslackfromx(e, p, x, s); }},
      {"getindconstrindex", [](ZLVENV *e, ZLVLPptr p, double *, double *, double *, int *k, int *, int *) { ZLVgetindconstrindex(e, p, "i1", k); }},
      {"indconstrslackfromx", [](ZLVENV *e, ZLVLPptr p, double *x, double *s, double *, int *, int *, int *) { ZLVindconstrslackfromx(e, p, x, s); }},
      {"getnumbin", [](ZLVENV *e, ZLVLPptr p, double *, double *, double *, int *, int *, int *) { ZLVgetnumbin(e, p); }},
      {"getnumint", [](ZLVENV *e, ZLVLPptr p, double *, double *, double *, int *, int *, int *) { ZLVgetnumint(e, p); }},
      {"getnumsemicont", [](ZLVENV *e, ZLVLPptr p, double *, double *, double *, int *, int *, int *) { ZLVgetnumsemicont(e, p); }},
      {"getnumsemiint", [](ZLVENV *e, ZLVLPptr p, double *, double *, double *, int *, int *, int *) { ZLVgetnumsemiint(e, p); }},
      {"getnumsos", [](ZLVENV *e, ZLVLPptr p, double *, double *, double *, int *, int *, int *) { ZLVgetnumsos(e, p); }},
      {"getnumindconstrs", [](ZLVENV *e, ZLVLPptr p, double *, double *, double *, int *, int *, int *) { ZLVgetnumindconstrs(e, p); }},
      {"getnumlazyconstraints", [](ZLVENV *e, ZLVLPptr p, double *, double *, double *, int *, int *, int *) { ZLVgetnumlazyconstraints(e, p); }},
      {"getnumusercuts", [](ZLVENV *e, ZLVLPptr p, double *, double *, double *, int *, int *, int *) { ZLVgetnumusercuts(e, p); }},
      {"refinemipstartconflict", [](ZLVENV *e, ZLVLPptr p, double *, double *, double *, int *, int *a, int *b) { ZLVrefinemipstartconflict(e, p, 0, a, b); }},
      {"refinemipstartconflictext", [](ZLVENV *e, ZLVLPptr p, double *, double *, double *, int *, int *, int *) { ZLVrefinemipstartconflictext(e, p, 0, 0, 0, nullptr, nullptr, nullptr, nullptr); }},
      {"Egetnumgconstrs", [](ZLVENV *e, ZLVLPptr p, double *, double *, double *, int *, int *, int *) { ZLVEgetnumgconstrs(e, p, 0); }},
      {"Egetnumprios", [](ZLVENV *e, ZLVLPptr p, double *, double *, double *, int *, int *, int *) { ZLVEgetnumprios(e, p); }},
      {"Egetnumrownz", [](ZLVENV *e, ZLVLPptr p, double *, double *, double *, int *, int *, int *) { ZLVEgetnumrownz(e, p, nullptr); }},
      {"Eismultiobj", [](ZLVENV *e, ZLVLPptr p, double *, double *, double *, int *, int *, int *) { ZLVEismultiobj(e, p); }},
  };
  // A case passes as long as 1804 is absent; other messages are allowed. The lookup of the
  // quadratic constraint "q1", for example, may report that no such constraint exists, which still
  // shows that the body ran. The cases share one problem, so changes made by one are seen by those
  // after it.
  for (const Case &c : allowed) {
    const std::string out = inside_info_callback(env, errors, [&] { c.call(env, lp, x, slack, &t, &k, &r1, &r2); });
    EXPECT_EQ(out.find("1804"), std::string::npos) << c.what << ": " << out;
  }
  // Merely reading does not put a routine on the allowed list: getprobtype and getnummipstarts
  // change nothing and are refused too. The chgobj case sets *k to 0 first, because earlier
  // lookups share that cell and column 0 is known to exist.
  const Case refused[] = {
      {"getobj", [](ZLVENV *e, ZLVLPptr p, double *x, double *, double *, int *, int *, int *) { ZLVgetobj(e, p, x, 0, 1); }},
      {"chgobj", [](ZLVENV *e, ZLVLPptr p, double *x, double *, double *, int *k, int *, int *) { *k = 0; ZLVchgobj(e, p, 1, k, x); }},
      {"getnummipstarts", [](ZLVENV *e, ZLVLPptr p, double *, double *, double *, int *, int *, int *) { ZLVgetnummipstarts(e, p); }},
      {"getprobtype", [](ZLVENV *e, ZLVLPptr p, double *, double *, double *, int *, int *, int *) { ZLVgetprobtype(e, p); }},
  };
  // The test is turned round here: 1804 must appear in the text. An empty text fails as well, so a
  // routine that silently went ahead would be caught.
  for (const Case &c : refused) {
    const std::string out = inside_info_callback(env, errors, [&] { c.call(env, lp, x, slack, &t, &k, &r1, &r2); });
    EXPECT_NE(out.find("1804"), std::string::npos) << c.what << ": " << out;
  }
}

// The infeasibility readers test their range before the engine looks for a
// solution, and the range lines name the routine of the caller's width.
TEST_F(BodyChecks, InfeasibilityRangeNamesTheRoutineOfItsWidth) {
  // Adds the one row that the row readers need. With two columns and one row, the last valid
  // indices are 1 and 0, so the end values 2 and 1 in the table are each just one past the limit.
  const double rhs[] = {1};
  ASSERT_EQ(ZLVnewrows(env, lp, 1, rhs, nullptr, nullptr, nullptr), 0);
  // Four cells cover the widest range in the table, 0 to 2, should a reader ever fill it instead
  // of refusing it.
  double out[4] = {};
  using Reader = int (*)(ZLVCENVptr, ZLVCLPptr, const double *, double *, int, int);
  // The plain, S and L variants have the same parameter types, so one pointer type holds them all.
  // Each row then expects its own prefix in the message, which would fail if a variant passed on
  // the name of another.
  struct Case {
    Reader read;
    int begin, end;
    const char *line;
  } cases[] = {
      {ZLVgetcolinfeas, -1, 0, "ZLVgetcolinfeas: 'begin' value -1"},
      {ZLVSgetrowinfeas, 0, 1, "ZLVSgetrowinfeas: 'end' value 1"},
      {ZLVLgetcolinfeas, 0, 2, "ZLVLgetcolinfeas: 'end' value 2"},
      {ZLVLgetrowinfeas, -1, 0, "ZLVLgetrowinfeas: 'begin' value -1"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    errors.lines.clear();
    // No point is supplied, so the reader would need the problem's own solution, and there is
    // none. Getting 1200 and not 1217 shows that the range was tested first.
    EXPECT_EQ(c.read(env, lp, nullptr, out, c.begin, c.end), 1200);
    EXPECT_NE(errors.all().find(c.line), std::string::npos) << errors.all();
  }
  // An empty range is not checked; the engine then finds no solution.
  EXPECT_EQ(ZLVSgetcolinfeas(env, lp, nullptr, out, 5, 4), 1217);
}
