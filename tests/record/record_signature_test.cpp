// One representative call per way a wrapper departs from the plain rule,
// its rows written out by hand.
#include <cstring>
#include <functional>
#include <string>

#include "rectest.h"
#include "zelvo.h"
#include "zelvo/record/zlvr.h"

namespace {

// A recording environment with a problem of 2 rows and 3 columns.
class Signatures : public ::testing::Test {
 protected:
  void SetUp() override {
    int st = -1;
    env = ZLVopenZELVO(&st);
    ASSERT_NE(env, nullptr);
    ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_RECORD, 1), 0);
    file = cwd.databases().at(0);
    lp = ZLVcreateprob(env, &st, "small");
    double obj[3] = {1, 2, 3}, rhs[2] = {4, 5}, val[4] = {1, 1, 1, 1};
    char sense[2] = {'L', 'G'};
    int beg[3] = {0, 2, 3}, cnt[3] = {2, 1, 1}, ind[4] = {0, 1, 0, 1};
    double lb[3] = {0, 0, 0}, ub[3] = {10, 10, 10};
    ASSERT_EQ(ZLVcopylp(env, lp, 3, 2, 1, obj, rhs, sense, beg, cnt, ind, val, lb, ub, nullptr), 0);
    ASSERT_EQ(ZLVcopyobjname(env, lp, "cost"), 0);
    names = {{addr(env), "ENV"}, {addr(lp), "LP"}};
  }
  void TearDown() override {
    EXPECT_EQ(ZLVfreeprob(env, &lp), 0);
    EXPECT_EQ(ZLVcloseZELVO(&env), 0);
  }
  std::string last() { return RecDb(file).last_call(names); }

 public:
  TempCwd cwd;
  std::string file;
  ZLVENVptr env = nullptr;
  ZLVLPptr lp = nullptr;
  std::map<int64_t, std::string> names;
};

struct Case {
  const char *what;
  std::function<void(Signatures *)> call;
  std::string rows;
};

TEST_F(Signatures, RepresentativeCallsRecordTheirRows) {
  static char store[4];
  static int surplus;
  static char errtext[512];
  static ZLVCHANNELptr ch[4];
  static int st;
  static double x[3];
  const Case cases[] = {
      {"arrays sized by count queries",
       [](Signatures *t) {
         int cstat[3] = {1, 0, 1}, rstat[2] = {1, 1};
         EXPECT_EQ(ZLVcopybase(t->env, t->lp, cstat, rstat), 0);
       },
       "ZLVcopybase\np0 ZLVENV_CONST_PTR in INT ENV\np1 ZLVLP_PTR in INT LP\n"
       "p2 INT_CONST_PTR in INT [1,0,1]\np3 INT_CONST_PTR in INT [1,1]\nret INT 0\n"},
      {"a surplus output after a failure",
       [](Signatures *t) { EXPECT_NE(ZLVgetobjname(t->env, t->lp, store, sizeof store, &surplus), 0); },
       ""},
      {"a text result",
       [](Signatures *t) { EXPECT_NE(ZLVgeterrorstring(t->env, 1001, errtext), nullptr); },
       "ZLVgeterrorstring\np0 ZLVENV_CONST_PTR in INT ENV\np1 INT in INT 1001\n"
       "ret CHR_CONST_PTR \"" + std::string("ERRTEXT") + "\"\np2 CHR_PTR out TXT \"ERRTEXT\"\n"},
      {"an object result with its status output",
       [](Signatures *t) {
         ZLVLPptr c = ZLVcloneprob(t->env, t->lp, &st);
         t->names[addr(c)] = "CLONE";
         EXPECT_NE(c, nullptr);
         ZLVLPptr keep = c;
         // Free the clone unrecorded so that the clone's call stays last.
         zlvrecord_enter();
         EXPECT_EQ(ZLVfreeprob(t->env, &keep), 0);
         zlvrecord_leave();
       },
       "ZLVcloneprob\np0 ZLVENV_CONST_PTR in INT ENV\np1 ZLVLP_CONST_PTR in INT LP\n"
       "ret ZLVLP_PTR CLONE\np2 INT_PTR out INT 0\n"},
      {"outputs recorded by their own addresses",
       [](Signatures *t) {
         EXPECT_EQ(ZLVgetchannels(t->env, &ch[0], &ch[1], &ch[2], &ch[3]), 0);
         for (int i = 0; i < 4; ++i) t->names[addr(&ch[i])] = "CH" + std::to_string(i);
       },
       "ZLVgetchannels\np0 ZLVENV_CONST_PTR in INT ENV\nret INT 0\np1 ZLVCHNL_PTR_PTR out INT CH0\n"
       "p2 ZLVCHNL_PTR_PTR out INT CH1\np3 ZLVCHNL_PTR_PTR out INT CH2\np4 ZLVCHNL_PTR_PTR out INT CH3\n"},
      {"the S width's own name and data types",
       [](Signatures *t) {
         double o = 0, l = 0, u = 1;
         ZLVSNNZ b = 0;
         int i = 0;
         double v = 2;
         EXPECT_EQ(ZLVSaddcols(t->env, t->lp, 1, 1, &o, &b, &i, &v, &l, &u, nullptr), 0);
       },
       "ZLVSaddcols\np0 ZLVENV_CONST_PTR in INT ENV\np1 ZLVLP_PTR in INT LP\np2 ZLVINT in INT 1\n"
       "p3 ZLVINT in INT 1\np4 DBL_CONST_PTR in DBL [0]\np5 ZLVINT_CONST_PTR in INT [0]\n"
       "p6 ZLVINT_CONST_PTR in INT [0]\np7 DBL_CONST_PTR in DBL [2]\np8 DBL_CONST_PTR in DBL [0]\n"
       "p9 DBL_CONST_PTR in DBL [1]\np10 CHR_CONST_PTR_CONST_PTR in NULL\nret INT 0\n"},
      {"the L width's 64-bit nonzero counts and begins",
       [](Signatures *t) {
         double o = 0, l = 0, u = 1;
         ZLVLNNZ b = 0;
         int i = 1;
         double v = 3;
         const char *nm[1] = {"c"};
         EXPECT_EQ(ZLVLaddcols(t->env, t->lp, 1, 1, &o, &b, &i, &v, &l, &u, nm), 0);
       },
       "ZLVLaddcols\np0 ZLVENV_CONST_PTR in INT ENV\np1 ZLVLP_PTR in INT LP\np2 ZLVINT in INT 1\n"
       "p3 ZLVLONG in INT 1\np4 DBL_CONST_PTR in DBL [0]\np5 ZLVLONG_CONST_PTR in INT [0]\n"
       "p6 ZLVINT_CONST_PTR in INT [1]\np7 DBL_CONST_PTR in DBL [3]\np8 DBL_CONST_PTR in DBL [0]\n"
       "p9 DBL_CONST_PTR in DBL [1]\np10 CHR_CONST_PTR_CONST_PTR in TXT [\"c\"]\nret INT 0\n"},
      {"the L width's 64-bit constraint count of a relaxation by groups",
       [](Signatures *t) {
         const double pref[1] = {1};
         const ZLVLNNZ beg[1] = {0};
         const int ind[1] = {0};
         const char type[1] = {'x'};  // refused: only the rows matter
         EXPECT_EQ(ZLVLfeasoptext(t->env, t->lp, 1, 1, pref, beg, ind, type), 1212);
       },
       "ZLVLfeasoptext\np0 ZLVENV_CONST_PTR in INT ENV\np1 ZLVLP_PTR in INT LP\np2 ZLVINT in INT 1\n"
       "p3 ZLVLONG in INT 1\np4 DBL_CONST_PTR in DBL [1]\np5 ZLVLONG_CONST_PTR in INT [0]\n"
       "p6 ZLVINT_CONST_PTR in INT [0]\np7 CHR_CONST_PTR in CHR [120]\nret INT 1212\n"},
      {"a value operation of the L width",
       [](Signatures *t) { EXPECT_EQ(ZLVLgetnumnz(t->env, t->lp), 6); },
       "ZLVLgetnumnz\np0 ZLVENV_CONST_PTR in INT ENV\np1 ZLVLP_CONST_PTR in INT LP\nret ZLVLONG 6\n"},
      {"a range whose outputs follow a failure",
       [](Signatures *t) { EXPECT_NE(ZLVgetx(t->env, t->lp, x, 0, 2), 0); },
       ""},
      {"a dimension pointer of the S width",
       [](Signatures *t) { st = ZLVScheckdfeas(t->env, t->lp, &surplus); },
       ""},
      {"a copy whose last begin plus count passes the int range",
       [](Signatures *t) {
         double o = 0, r = 0, v = 1, l = 0, u = 1;
         char sense = 'L';
         int beg = 2147483647, cnt = 1, ind = 0;
         // Without a problem the copy reads nothing; the count wraps to a
         // negative one: the matrix arrays are recorded as none, not read
         // two billion entries far.
         EXPECT_EQ(ZLVcopylp(t->env, nullptr, 1, 1, 1, &o, &r, &sense, &beg, &cnt, &ind, &v, &l, &u, nullptr), 1009);
       },
       "ZLVcopylp\np0 ZLVENV_CONST_PTR in INT ENV\np1 ZLVLP_PTR in INT 0\np2 INT in INT 1\np3 INT in INT 1\n"
       "p4 INT in INT 1\np5 DBL_CONST_PTR in DBL [0]\np6 DBL_CONST_PTR in DBL [0]\np7 CHR_CONST_PTR in CHR [76]\n"
       "p8 INT_CONST_PTR in INT [2147483647]\np9 INT_CONST_PTR in INT [1]\np12 DBL_CONST_PTR in DBL [0]\n"
       "p13 DBL_CONST_PTR in DBL [1]\np14 DBL_CONST_PTR in NULL\nret INT 1009\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    c.call(this);
    std::string rows = c.rows;
    if (std::string(c.what) == "a surplus output after a failure") {
      // The buffer is too short: the text is a null row, the surplus is
      // recorded with the value the call left.
      rows = "ZLVgetobjname\np0 ZLVENV_CONST_PTR in INT ENV\np1 ZLVLP_CONST_PTR in INT LP\n"
             "p3 INT in INT 4\nret INT 1207\np2 CHR_PTR out NULL\np4 INT_PTR out INT " +
             std::to_string(surplus) + "\n";
      EXPECT_LT(surplus, 0);
    }
    if (std::string(c.what) == "a text result") {
      for (size_t p; (p = rows.find("ERRTEXT")) != std::string::npos;) rows.replace(p, 7, errtext);
    }
    if (std::string(c.what) == "a range whose outputs follow a failure") {
      int code = 0;
      {
        RecDb db(file);
        code = int(db.count("SELECT int_value FROM return_values ORDER BY call_id DESC LIMIT 1"));
      }
      EXPECT_NE(code, 0);
      rows = "ZLVgetx\np0 ZLVENV_CONST_PTR in INT ENV\np1 ZLVLP_CONST_PTR in INT LP\np3 INT in INT 0\n"
             "p4 INT in INT 2\nret INT " + std::to_string(code) + "\np2 DBL_PTR out NULL\n";
    }
    if (std::string(c.what) == "a dimension pointer of the S width") {
      // An index-width count output: ZLVINT_PTR in the wide widths.
      rows = "ZLVScheckdfeas\np0 ZLVENV_CONST_PTR in INT ENV\np1 ZLVLP_PTR in INT LP\nret INT " +
             std::to_string(st) + "\np2 ZLVINT_PTR out " +
             (st == 0 ? "INT " + std::to_string(surplus) : std::string("NULL")) + "\n";
    }
    EXPECT_EQ(last(), rows);
  }
}

// Index-width outputs of the wide widths record ZLVINT_PTR (a status output
// stays INT_PTR), whatever the call returned.
TEST_F(Signatures, WideDimensionOutputsRecordTheirWidthsType) {
  int stat = 0, pc[3], pr[2], oc[3], orr[2];
  (void)ZLVLgetprestat(env, lp, &stat, pc, pr, oc, orr);
  RecDb db(file);
  const std::string last = "(SELECT MAX(id) FROM calls)";
  EXPECT_EQ(db.count("SELECT COUNT(*) FROM arguments a JOIN parameters p ON a.param_id = p.id WHERE a.call_id = " +
                     last + " AND p.number BETWEEN 3 AND 6 AND p.data_type = 31 AND (a.param_index = 0 OR a.param_index = -1)"),
            4);
  EXPECT_EQ(db.count("SELECT COUNT(*) FROM arguments a JOIN parameters p ON a.param_id = p.id WHERE a.call_id = " +
                     last + " AND p.number = 2 AND p.data_type = 4"),
            1);
}

TEST_F(Signatures, ConflictQueryWithoutConflictReturnsEarlyWithoutACallRow) {
  int64_t before = RecDb(file).count("SELECT COUNT(*) FROM calls");
  int stat = 0, rows[2], cols[3], nr = 0, nc = 0, rs[2], cs[3];
  EXPECT_EQ(ZLVgetconflict(env, lp, &stat, rows, rs, &nr, cols, cs, &nc), 1719);
  EXPECT_EQ(RecDb(file).count("SELECT COUNT(*) FROM calls"), before);
  EXPECT_EQ(zlvrecord_depth(), 0);
  // The sizing runs on a nested call too and ends it the same way.
  zlvrecord_enter();
  EXPECT_EQ(ZLVgetconflict(env, lp, &stat, rows, rs, &nr, cols, cs, &nc), 1719);
  EXPECT_EQ(zlvrecord_depth(), 1);
  zlvrecord_leave();
}

TEST_F(Signatures, NullEnvironmentTouchesNothingAndClearsCallbackOutputs) {
  int64_t before = RecDb(file).count("SELECT COUNT(*) FROM calls");
  ZLVlpcallbackfunction f = reinterpret_cast<ZLVlpcallbackfunction>(1);
  void *h = &f;
  EXPECT_EQ(ZLVgetlpcallbackfunc(nullptr, &f, &h), 1002);
  EXPECT_EQ(f, nullptr);
  EXPECT_EQ(h, nullptr);
  int st = 0;
  EXPECT_EQ(ZLVcreateprob(nullptr, &st, "x"), nullptr);
  EXPECT_EQ(st, 1002);
  EXPECT_EQ(ZLVgetnumcols(nullptr, lp), 0);
  EXPECT_EQ(RecDb(file).count("SELECT COUNT(*) FROM calls"), before);
}

}  // namespace

// Wrappers that size their arrays by the problem's dimensions before the
// call, and wrappers whose outputs follow a failure as null rows.
TEST_F(Signatures, SizedAndFailingOutputsOfPresolveCrushAndSensitivityCalls) {
  auto elements = [this](int param) {
    return RecDb(file).count(
        "SELECT COUNT(*) FROM arguments a JOIN parameters p ON a.param_id = p.id WHERE a.call_id = "
        "(SELECT MAX(id) FROM calls) AND p.number = " + std::to_string(param));
  };
  double pi[2] = {0.5, 0.25}, x[3] = {1, 2, 3}, out[3] = {}, lo[2] = {}, up[2] = {};
  // Without a presolved problem the presolved duals have no element; the
  // columns are three.
  const int uncrush = ZLVqpuncrushpi(env, lp, out, pi, x);
  EXPECT_NE(uncrush, 0);
  EXPECT_EQ(last(), "ZLVqpuncrushpi\np0 ZLVENV_CONST_PTR in INT ENV\np1 ZLVLP_CONST_PTR in INT LP\n"
                    "p3 DBL_CONST_PTR in DBL [0]\np4 DBL_CONST_PTR in DBL [1,2,3]\nret INT " +
                        std::to_string(uncrush) + "\np2 DBL_PTR out NULL\n");
  EXPECT_EQ(elements(3), 1);  // an array of no element is one zero row
  // A handle that is no problem: each size query yields 0, and the call
  // fails as usual.
  EXPECT_EQ(ZLVqpdjfrompi(env, nullptr, pi, x, out), 1009);
  EXPECT_EQ(last(), "ZLVqpdjfrompi\np0 ZLVENV_CONST_PTR in INT ENV\np1 ZLVLP_CONST_PTR in INT 0\n"
                    "p2 DBL_CONST_PTR in DBL [0]\np3 DBL_CONST_PTR in DBL [0]\nret INT 1009\np4 DBL_PTR out NULL\n");
  EXPECT_EQ(elements(3), 1);
  // Ranging: null rows after a failure, p4's first; p3 - p2 + 1 elements after
  // a success.
  EXPECT_EQ(ZLVrhssa(env, lp, 0, 1, lo, up), 1217);
  const std::string head = "ZLVrhssa\np0 ZLVENV_CONST_PTR in INT ENV\np1 ZLVLP_CONST_PTR in INT LP\n"
                           "p2 INT in INT 0\np3 INT in INT 1\n";
  EXPECT_EQ(last(), head + "ret INT 1217\np4 DBL_PTR out NULL\np5 DBL_PTR out NULL\n");
  ASSERT_EQ(ZLVlpopt(env, lp), 0);
  ASSERT_EQ(ZLVrhssa(env, lp, 0, 1, lo, up), 0);
  EXPECT_EQ(lo[1], 4);
  EXPECT_EQ(up[1], 14);
  EXPECT_EQ(last(), head + "ret INT 0\np4 DBL_PTR out DBL [0,4]\np5 DBL_PTR out DBL [5,14]\n");
  // A refiner that fails: null rows for both counts, in order.
  int cr = -1, cc = -1;
  EXPECT_EQ(ZLVrefineconflict(env, nullptr, &cr, &cc), 1009);
  EXPECT_EQ(last(), "ZLVrefineconflict\np0 ZLVENV_CONST_PTR in INT ENV\np1 ZLVLP_PTR in INT 0\nret INT 1009\n"
                    "p2 INT_PTR out NULL\np3 INT_PTR out NULL\n");
  // The L width: a 64-bit count and begins; the indices and values carry
  // the count's elements.
  const ZLVLNNZ beg[2] = {0, 2};
  const int ind[3] = {2, 0, 1};
  const double val[3] = {1, 2, 3}, rhs[2] = {7, 8};
  const char *nm[2] = {"r", "s"};
  (void)ZLVLpreaddrows(env, lp, 2, 3, rhs, "LG", beg, ind, val, nm);
  EXPECT_EQ(last().substr(0, last().find("ret ")),
            "ZLVLpreaddrows\np0 ZLVENV_CONST_PTR in INT ENV\np1 ZLVLP_PTR in INT LP\np2 ZLVINT in INT 2\n"
            "p3 ZLVLONG in INT 3\np4 DBL_CONST_PTR in DBL [7,8]\np5 CHR_CONST_PTR in CHR [76,71]\n"
            "p6 ZLVLONG_CONST_PTR in INT [0,2]\np7 ZLVINT_CONST_PTR in INT [2,0,1]\np8 DBL_CONST_PTR in DBL [1,2,3]\n"
            "p9 CHR_CONST_PTR_CONST_PTR in TXT [\"r\",\"s\"]\n");
  // File names and the file type are the caller's bytes under a converting
  // encoding.
  ASSERT_EQ(ZLVsetstrparam(env, ZLV_PARAM_APIENCODING, "ISO-8859-1"), 0);
  const int read = ZLVreadcopyprob(env, lp, "n\xe9.lp", "L\xe9");
  EXPECT_NE(read, 0);
  EXPECT_EQ(last(), "ZLVreadcopyprob\np0 ZLVENV_CONST_PTR in INT ENV\np1 ZLVLP_PTR in INT LP\n"
                    "p2 CHR_CONST_PTR in TXT \"n\xe9.lp\"\np3 CHR_CONST_PTR in TXT \"L\xe9\"\nret INT " +
                        std::to_string(read) + "\n");
}

// The message call records the channel's environment first; multi-objective
// queries that fail give null rows for every output but a surplus; empty
// growth arrays are one zero row each; a parameter-set array is sized by the
// priority levels.
TEST_F(Signatures, MessageMultiObjectiveAndGrowthRows) {
  ZLVCHANNELptr res = nullptr, warn = nullptr, err = nullptr, log = nullptr;
  ASSERT_EQ(ZLVgetchannels(env, &res, &warn, &err, &log), 0);
  names[addr(res)] = "CH";
  const int sent = ZLVmsgstr(res, "hello");
  EXPECT_EQ(last(), "ZLVmsgstr\np0 ZLVENV_PTR in INT ENV\np1 ZLVCHNL_PTR in INT CH\np2 CHR_CONST_PTR in TXT \"hello\"\n"
                    "ret INT " + std::to_string(sent) + "\n");
  // No priority level (the handle is no problem): the set array is one zero
  // row, though its element is a live set; with the one level of a plain
  // objective, the set's address.
  int st = 0;
  ZLVPARAMSETptr set = ZLVparamsetcreate(env, &st);
  ASSERT_NE(set, nullptr);
  ZLVCPARAMSETptr sets[1] = {set};
  EXPECT_EQ(ZLVmultiobjopt(env, nullptr, sets), 1009);
  EXPECT_EQ(last(), "ZLVmultiobjopt\np0 ZLVENV_CONST_PTR in INT ENV\np1 ZLVLP_PTR in INT 0\n"
                    "p2 ZLVPARAMSET_CONST_PTR_CONST_PTR in INT [0]\nret INT 1009\n");
  names[addr(set)] = "SET";
  const int opt = ZLVmultiobjopt(env, lp, sets);
  EXPECT_EQ(last(), "ZLVmultiobjopt\np0 ZLVENV_CONST_PTR in INT ENV\np1 ZLVLP_PTR in INT LP\n"
                    "p2 ZLVPARAMSET_CONST_PTR_CONST_PTR in INT [SET]\nret INT " + std::to_string(opt) + "\n");
  EXPECT_EQ(ZLVparamsetfree(env, &set), 0);
  ASSERT_EQ(ZLVmultiobjsetobj(env, lp, 0, 0, nullptr, nullptr, 0, 1, 0, 0, 0, "objective"), 0);
  char buf[3];
  ZLVSIZE surplus = 0;
  EXPECT_EQ(ZLVmultiobjgetname(env, lp, 0, buf, sizeof buf, &surplus), 1207);
  EXPECT_EQ(last(), "ZLVmultiobjgetname\np0 ZLVENV_CONST_PTR in INT ENV\np1 ZLVLP_CONST_PTR in INT LP\n"
                    "p2 INT in INT 0\np4 INT in INT 3\nret INT 1207\np3 CHR_PTR out NULL\np5 INT_PTR out INT " +
                        std::to_string(surplus) + "\n");
  EXPECT_LT(surplus, 0);
  double coef[3], off = 0, w = 0, at = 0, rt = 0;
  int pr = 0;
  EXPECT_EQ(ZLVmultiobjgetobj(env, lp, 5, coef, 0, 2, &off, &w, &pr, &at, &rt), 1200);
  EXPECT_EQ(last(), "ZLVmultiobjgetobj\np0 ZLVENV_CONST_PTR in INT ENV\np1 ZLVLP_CONST_PTR in INT LP\n"
                    "p2 INT in INT 5\np4 INT in INT 0\np5 INT in INT 2\nret INT 1200\np3 DBL_PTR out NULL\n"
                    "p6 DBL_PTR out NULL\np7 DBL_PTR out NULL\np8 INT_PTR out NULL\np9 DBL_PTR out NULL\n"
                    "p10 DBL_PTR out NULL\n");
  double d = 7;
  char t = 'C';
  char *nm = nullptr;
  const std::string grow = "ZLVnewcols\np0 ZLVENV_CONST_PTR in INT ENV\np1 ZLVLP_PTR in INT LP\np2 INT in INT 0\n";
  ASSERT_EQ(ZLVnewcols(env, lp, 0, &d, &d, &d, &t, &nm), 0);
  EXPECT_EQ(last(), grow + "p3 DBL_CONST_PTR in DBL [0]\np4 DBL_CONST_PTR in DBL [0]\np5 DBL_CONST_PTR in DBL [0]\n"
                           "p6 CHR_CONST_PTR in CHR [0]\np7 CHR_PTR_PTR in TXT [\"0\"]\nret INT 0\n");
  ASSERT_EQ(ZLVnewcols(env, lp, 0, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(last(), grow + "p3 DBL_CONST_PTR in NULL\np4 DBL_CONST_PTR in NULL\np5 DBL_CONST_PTR in NULL\n"
                           "p6 CHR_CONST_PTR in NULL\np7 CHR_PTR_PTR in NULL\nret INT 0\n");
  // A query of the wide widths only, under its own name.
  ZLVLONG cnt = 0;
  const int info = ZLVSmultiobjgetcntinfo(env, lp, 0, &cnt, 0);
  EXPECT_EQ(last().substr(0, last().find("ret ")),
            "ZLVSmultiobjgetcntinfo\np0 ZLVENV_CONST_PTR in INT ENV\np1 ZLVLP_CONST_PTR in INT LP\n"
            "p2 ZLVINT in INT 0\np4 INT in INT 0\n");
  EXPECT_NE(last().find("ret INT " + std::to_string(info) + "\np3 ZLVLONG_PTR out "), std::string::npos);
}

// Parameter-set identifiers: a surplus recorded also after a failure, a
// count-sized array of none without the count; a free records the handle it
// is given; a creation without an environment records nothing; ratios that
// fail give a null row per output, in order.
TEST_F(Signatures, ParameterSetAndRatioRows) {
  int st = 0;
  ZLVPARAMSETptr set = ZLVparamsetcreate(env, &st);
  ASSERT_NE(set, nullptr);
  names[addr(set)] = "SET";
  ASSERT_EQ(ZLVparamsetaddint(env, set, ZLV_PARAM_THREADS, 2), 0);
  ASSERT_EQ(ZLVparamsetaddint(env, set, ZLV_PARAM_SCRIND, 1), 0);
  int count = -1, ids[2] = {}, surplus = 0;
  const int small = ZLVparamsetgetids(env, set, &count, ids, 1, &surplus);
  EXPECT_NE(small, 0);
  EXPECT_LT(surplus, 0);
  EXPECT_EQ(last(), "ZLVparamsetgetids\np0 ZLVENV_CONST_PTR in INT ENV\np1 ZLVPARAMSET_CONST_PTR in INT SET\n"
                    "p4 INT in INT 1\nret INT " + std::to_string(small) +
                        "\np2 INT_PTR out NULL\np3 INT_PTR out NULL\np5 INT_PTR out INT " + std::to_string(surplus) +
                        "\n");
  ASSERT_EQ(ZLVparamsetgetids(env, set, nullptr, ids, 2, &surplus), 0);
  EXPECT_EQ(last(), "ZLVparamsetgetids\np0 ZLVENV_CONST_PTR in INT ENV\np1 ZLVPARAMSET_CONST_PTR in INT SET\n"
                    "p4 INT in INT 2\nret INT 0\np2 INT_PTR out NULL\np3 INT_PTR out INT [0]\np5 INT_PTR out INT 0\n");
  const int none = ZLVparamsetfree(env, nullptr);
  EXPECT_EQ(last(), "ZLVparamsetfree\np0 ZLVENV_CONST_PTR in INT ENV\np1 ZLVPARAMSET_PTR_PTR in INT 0\nret INT " +
                        std::to_string(none) + "\n");
  ASSERT_EQ(ZLVparamsetfree(env, &set), 0);
  EXPECT_EQ(last(), "ZLVparamsetfree\np0 ZLVENV_CONST_PTR in INT ENV\np1 ZLVPARAMSET_PTR_PTR in INT SET\nret INT 0\n");
  const int64_t calls = RecDb(file).count("SELECT COUNT(*) FROM calls");
  st = 0;
  EXPECT_EQ(ZLVparamsetcreate(nullptr, &st), nullptr);
  EXPECT_EQ(st, 1002);
  EXPECT_EQ(RecDb(file).count("SELECT COUNT(*) FROM calls"), calls);
  // Ratio tests need a basis: without one the call fails.
  int ind[1] = {0}, dl[1], ul[1], dls[1], uls[1], ds[1], us[1];
  double dr[1], ur[1];
  const int ratio = ZLVpratio(env, lp, ind, 1, dr, ur, dl, ul, dls, uls, ds, us);
  EXPECT_NE(ratio, 0);
  EXPECT_EQ(last(), "ZLVpratio\np0 ZLVENV_CONST_PTR in INT ENV\np1 ZLVLP_PTR in INT LP\np2 INT_PTR in INT [0]\n"
                    "p3 INT in INT 1\nret INT " + std::to_string(ratio) +
                        "\np4 DBL_PTR out NULL\np5 DBL_PTR out NULL\np6 INT_PTR out NULL\np7 INT_PTR out NULL\n"
                        "p8 INT_PTR out NULL\np9 INT_PTR out NULL\np10 INT_PTR out NULL\np11 INT_PTR out NULL\n");
}

namespace {

// Count queries of the normal set, counted: the wrappers size their arrays
// with them on every call, nested ones included.
int col_queries = 0, row_queries = 0;
int counted_cols(ZLVCENVptr env, ZLVCLPptr lp) {
  ++col_queries;
  return api_normal_set.base0->getnumcols(env, lp);
}
int counted_rows(ZLVCENVptr env, ZLVCLPptr lp) {
  ++row_queries;
  return api_normal_set.base0->getnumrows(env, lp);
}

// Change, copy, crush and delete wrappers: arrays sized by the problem's
// dimensions or by an output count, writable arrays recorded as passed in,
// a handle recorded through its pointer, a status output whatever the call
// returned.
TEST_F(Signatures, DimensionSizedInputsAndOutputsFromChangeToBaseQueries) {
  ApiTableSet set = *zlvrecord_db.normal;
  ApiTable_base_0 base = *set.base0;
  base.getnumcols = counted_cols;
  base.getnumrows = counted_rows;
  set.base0 = &base;
  const ApiTableSet *const saved = zlvrecord_db.normal;
  zlvrecord_db.normal = &set;
  const std::string head = "p0 ZLVENV_CONST_PTR in INT ENV\np1 ZLVLP_PTR in INT LP\n";
  const std::string chead = "p0 ZLVENV_CONST_PTR in INT ENV\np1 ZLVLP_CONST_PTR in INT LP\n";

  // Three columns and two rows: one norm per row.
  const int cstat[3] = {1, 0, 1}, rstat[2] = {1, 1};
  const double norms[2] = {1.5, 2.5};
  col_queries = row_queries = 0;
  const int r1 = ZLVcopybasednorms(env, lp, cstat, rstat, norms);
  EXPECT_EQ(col_queries, 1);
  EXPECT_EQ(row_queries, 1);
  EXPECT_EQ(last(), "ZLVcopybasednorms\n" + head + "p2 INT_CONST_PTR in INT [1,0,1]\np3 INT_CONST_PTR in INT [1,1]\n"
                    "p4 DBL_CONST_PTR in DBL [1.5,2.5]\nret INT " + std::to_string(r1) + "\n");

  // A nested call still asks for both counts first, and writes nothing.
  const int64_t calls = RecDb(file).count("SELECT COUNT(*) FROM calls");
  col_queries = row_queries = 0;
  ASSERT_TRUE(zlvrecord_enter());
  EXPECT_EQ(ZLVcopybase(env, lp, cstat, rstat), 0);
  zlvrecord_leave();
  EXPECT_EQ(col_queries, 1);
  EXPECT_EQ(row_queries, 1);
  EXPECT_EQ(RecDb(file).count("SELECT COUNT(*) FROM calls"), calls);

  // No presolved problem: one row query, and the presolved duals have no
  // element.
  const double pi[2] = {0.5, 0.25};
  double redpi[2] = {-1, -1};
  col_queries = row_queries = 0;
  const int r2 = ZLVcrushpi(env, lp, pi, redpi);
  EXPECT_EQ(col_queries, 0);
  EXPECT_EQ(row_queries, 1);
  EXPECT_EQ(last(), "ZLVcrushpi\n" + chead + "p2 DBL_CONST_PTR in DBL [0.5,0.25]\nret INT " + std::to_string(r2) +
                        (r2 == 0 ? "\np3 DBL_PTR out DBL [0]\n" : "\np3 DBL_PTR out NULL\n"));
  zlvrecord_db.normal = saved;

  // The marks and the vector as they are before the call; no output rows.
  int marks[2] = {1, 0};
  ASSERT_EQ(ZLVdelsetrows(env, lp, marks), 0);
  EXPECT_EQ(marks[0], -1);
  EXPECT_EQ(last(), "ZLVdelsetrows\n" + head + "p2 INT_PTR in INT [1,0]\nret INT 0\n");
  double v[1] = {3};
  const int r3 = ZLVftran(env, lp, v);
  EXPECT_EQ(last(), "ZLVftran\n" + chead + "p2 DBL_PTR in DBL [3]\nret INT " + std::to_string(r3) + "\n");

  // A problem pointer recorded through the caller's pointer: 0 for none.
  const int r4 = ZLVfreeprob(env, nullptr);
  EXPECT_EQ(last(), "ZLVfreeprob\np0 ZLVENV_CONST_PTR in INT ENV\np1 ZLVLP_PTR_PTR in INT 0\nret INT " +
                        std::to_string(r4) + "\n");

  // A clone without a status pointer: a null row for it.
  ZLVLPptr c = ZLVcloneprob(env, lp, nullptr);
  ASSERT_NE(c, nullptr);
  names[addr(c)] = "CLONE";
  EXPECT_EQ(last(), "ZLVcloneprob\n" + chead + "ret ZLVLP_PTR CLONE\np2 INT_PTR out NULL\n");
  ASSERT_EQ(ZLVfreeprob(env, &c), 0);
  EXPECT_EQ(last(), "ZLVfreeprob\np0 ZLVENV_CONST_PTR in INT ENV\np1 ZLVLP_PTR_PTR in INT CLONE\nret INT 0\n");
}

}  // namespace
