// The recording wrappers of the MIP, barrier, indicator, network, QP,
// quadratic-constraint and extension groups: every filled slot is wrapped,
// the family names, and one representative call per way a group's wrapper
// departs from the plain rule, its rows written out by hand.
#include <cstring>
#include <functional>
#include <string>

#include "rectest.h"
#include "zelvo.h"
#include "zelvo/record/zlvr.h"

namespace {

// The slots of the group at position g of the table set, in every width.
size_t group_slots(int g) {
  static const size_t sizes[8] = {sizeof(ApiTable_ext_0), sizeof(ApiTable_bar_0), sizeof(ApiTable_base_0),
                                  sizeof(ApiTable_ind_0), sizeof(ApiTable_mip_0), sizeof(ApiTable_net_0),
                                  sizeof(ApiTable_qp_0),  sizeof(ApiTable_qc_0)};
  return sizes[g] / sizeof(void *);
}

TEST(RecordGroups, EveryFilledNormalSlotHasItsWrapperAndEmptySlotsStayEmpty) {
  const auto *normal = reinterpret_cast<const void *const *>(&api_normal_set);
  const auto *rec = reinterpret_cast<const void *const *>(&zlvrecord_recording_set);
  int filled = 0;
  for (int t = 0; t < 24; ++t) {
    const auto *n = static_cast<const void *const *>(normal[t]);
    const auto *r = static_cast<const void *const *>(rec[t]);
    ASSERT_NE(r, n) << "table " << t << " forwards unrecorded";
    for (size_t s = 0; s < group_slots(t % 8); ++s) {
      if (n[s] == nullptr) {
        EXPECT_EQ(r[s], nullptr) << "table " << t << " slot " << s;
      } else {
        ++filled;
        EXPECT_NE(r[s], nullptr) << "table " << t << " slot " << s;
        EXPECT_NE(r[s], n[s]) << "table " << t << " slot " << s;
      }
    }
  }
  EXPECT_GT(filled, 3 * 500);
}

// A recording environment with a problem of 2 rows and 3 columns.
class Groups : public ::testing::Test {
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
    names = {{addr(env), "ENV"}, {addr(lp), "LP"}};
  }
  void TearDown() override {
    EXPECT_EQ(ZLVfreeprob(env, &lp), 0);
    EXPECT_EQ(ZLVcloseZELVO(&env), 0);
    EXPECT_EQ(zlvrecord_depth(), 0);
  }
  std::string last() { return RecDb(file).last_call(names); }
  int64_t calls() { return RecDb(file).count("SELECT COUNT(*) FROM calls"); }
  int64_t calls_of(const std::string &name) {
    return RecDb(file).count("SELECT COUNT(*) FROM calls c JOIN functions f ON f.id = c.func_id WHERE f.name = '" +
                             name + "'");
  }

 public:
  TempCwd cwd;
  std::string file;
  ZLVENVptr env = nullptr;
  ZLVLPptr lp = nullptr;
  std::map<int64_t, std::string> names;
};

// One operation of each group in the three widths: recorded under the
// width's prefix followed by the stem.
TEST_F(Groups, WrappersRecordUnderTheirFamilyNames) {
#define THREE(stem, ...)            \
  (void)ZLV##stem(__VA_ARGS__);     \
  (void)ZLVS##stem(__VA_ARGS__);    \
  (void)ZLVL##stem(__VA_ARGS__);
  THREE(Egetnumprios, env, lp)
  THREE(baropt, env, nullptr)
  THREE(addindconstr, env, nullptr, 0, 0, 0, 0.0, 'L', nullptr, nullptr, nullptr)
  THREE(getnummipstarts, env, lp)
  THREE(NETgetnumarcs, env, nullptr)
  THREE(getnumquad, env, lp)
  THREE(getnumqconstrs, env, lp)
#undef THREE
  for (const char *stem : {"Egetnumprios", "baropt", "addindconstr", "getnummipstarts", "NETgetnumarcs",
                           "getnumquad", "getnumqconstrs"})
    for (const char *prefix : {"ZLV", "ZLVS", "ZLVL"}) EXPECT_EQ(calls_of(std::string(prefix) + stem), 1) << prefix << stem;
}

struct Case {
  const char *what;
  std::function<void(Groups *)> call;
  std::function<std::string(Groups *)> rows;
};

TEST_F(Groups, RepresentativeCallsRecordTheirRows) {
  static ZLVNETptr net;
  static int st, cnt, beg[3], arcs[8], surplus, qbeg[3] = {0, 1, 2}, qcnt[3] = {1, 1, 1}, qind[3] = {0, 1, 2};
  static double qval[3] = {2, 3, 4}, lo, hi, w[10], ref[10], x[3] = {1, 1, 1}, objv;
  static int fcnt, find[10];
  static void *cache;
  const Case cases[] = {
      {"a network made: the handle returned, the status output always",
       [](Groups *t) {
         net = ZLVNETcreateprob(t->env, &st, "n");
         t->names[addr(net)] = "NET";
         EXPECT_NE(net, nullptr);
       },
       [](Groups *) {
         return std::string("ZLVNETcreateprob\np0 ZLVENV_PTR in INT ENV\np2 CHR_CONST_PTR in TXT \"n\"\n"
                            "ret ZLVNET_PTR NET\np1 INT_PTR out INT 0\n");
       }},
      {"a network solved",
       [](Groups *t) {
         double supply[3] = {2, 0, -2}, obj[3] = {1, 1, 5}, lb[3] = {0, 0, 0}, ub[3] = {9, 9, 9};
         int tail[3] = {0, 1, 0}, head[3] = {1, 2, 2};
         ASSERT_EQ(ZLVNETaddnodes(t->env, net, 3, supply, nullptr), 0);
         ASSERT_EQ(ZLVNETaddarcs(t->env, net, 3, tail, head, lb, ub, obj, nullptr), 0);
         EXPECT_EQ(ZLVNETprimopt(t->env, net), 0);
       },
       [](Groups *) {
         return std::string("ZLVNETprimopt\np0 ZLVENV_CONST_PTR in INT ENV\np1 ZLVNET_PTR in INT NET\nret INT 0\n");
       }},
      {"a network's solution: arrays sized by the arcs and nodes the record holds",
       [](Groups *t) {
         static int stat;
         static double obj, flow[3];
         EXPECT_EQ(ZLVNETsolution(t->env, net, &stat, &obj, flow, nullptr, nullptr, nullptr), 0);
       },
       [](Groups *) {
         // Two units along 0 -> 1 -> 2 at 1 + 1 beat the direct arc at 5.
         return std::string("ZLVNETsolution\np0 ZLVENV_CONST_PTR in INT ENV\np1 ZLVNET_CONST_PTR in INT NET\n"
                            "ret INT 0\np2 INT_PTR out INT 1\np3 DBL_PTR out DBL 4\n"
                            "p4 DBL_PTR out DBL [2,2,0]\np5 DBL_PTR out NULL\np6 DBL_PTR out NULL\n"
                            "p7 DBL_PTR out NULL\n");
       }},
      {"node arcs into too little room: null rows, then the shortfall",
       [](Groups *t) { EXPECT_EQ(ZLVNETgetnodearcs(t->env, net, &cnt, beg, arcs, 1, &surplus, 1, 1), 1207); },
       [](Groups *) {
         return std::string("ZLVNETgetnodearcs\np0 ZLVENV_CONST_PTR in INT ENV\np1 ZLVNET_CONST_PTR in INT NET\n"
                            "p5 INT in INT 1\np7 INT in INT 1\np8 INT in INT 1\nret INT 1207\n"
                            "p2 INT_PTR out NULL\np3 INT_PTR out NULL\np4 INT_PTR out NULL\np6 INT_PTR out INT -1\n");
       }},
      {"node arcs: the list recorded up to the room given, the surplus always",
       [](Groups *t) {
         // Nodes 1 and 2 meet arcs 0, 1 and 1, 2: four entries, room for 8.
         EXPECT_EQ(ZLVNETgetnodearcs(t->env, net, &cnt, beg, arcs, 8, &surplus, 1, 2), 0);
       },
       [](Groups *) {
         return std::string("ZLVNETgetnodearcs\np0 ZLVENV_CONST_PTR in INT ENV\np1 ZLVNET_CONST_PTR in INT NET\n"
                            "p5 INT in INT 8\np7 INT in INT 1\np8 INT in INT 2\nret INT 0\n"
                            "p2 INT_PTR out INT 4\np3 INT_PTR out INT [0,2]\np4 INT_PTR out INT [0,1,1,2]\n"
                            "p6 INT_PTR out INT 4\n");
       }},
      {"a network freed through its variable",
       [](Groups *t) { EXPECT_EQ(ZLVNETfreeprob(t->env, &net), 0); },
       [](Groups *) {
         return std::string("ZLVNETfreeprob\np0 ZLVENV_PTR in INT ENV\np1 ZLVNET_PTR_PTR in INT NET\nret INT 0\n");
       }},
      {"a quadratic matrix sized by its last column's begin and count",
       [](Groups *t) { EXPECT_EQ(ZLVcopyquad(t->env, t->lp, qbeg, qcnt, qind, qval), 0); },
       [](Groups *) {
         return std::string("ZLVcopyquad\np0 ZLVENV_CONST_PTR in INT ENV\np1 ZLVLP_PTR in INT LP\n"
                            "p2 INT_CONST_PTR in INT [0,1,2]\np3 INT_CONST_PTR in INT [1,1,1]\n"
                            "p4 INT_CONST_PTR in INT [0,1,2]\np5 DBL_CONST_PTR in DBL [2,3,4]\nret INT 0\n");
       }},
      {"a 64-bit count in the wide family: a ZLVLONG result row",
       [](Groups *t) { EXPECT_EQ(ZLVLgetnumqpnz(t->env, t->lp), 3); },
       [](Groups *) {
         return std::string("ZLVLgetnumqpnz\np0 ZLVENV_CONST_PTR in INT ENV\np1 ZLVLP_CONST_PTR in INT LP\n"
                            "ret ZLVLONG 3\n");
       }},
      {"a quadratic matrix without begins: no entries, neither array read",
       [](Groups *t) { EXPECT_NE(ZLVcopyquad(t->env, t->lp, nullptr, nullptr, qind, qval), 0); },
       [](Groups *) {
         return std::string("ZLVcopyquad\np0 ZLVENV_CONST_PTR in INT ENV\np1 ZLVLP_PTR in INT LP\n"
                            "p2 INT_CONST_PTR in NULL\np3 INT_CONST_PTR in NULL\n"
                            "p4 INT_CONST_PTR in INT [0]\np5 DBL_CONST_PTR in DBL [0]\nret INT 1004\n");
       }},
      {"the change cache: the problem's environment as p0",
       [](Groups *t) {
         cache = ZLVEgetCache(t->lp);
         t->names[addr(cache)] = "CACHE";
       },
       [](Groups *) {
         return std::string("ZLVEgetCache\np0 ZLVENV_PTR in INT ENV\np1 ZLVLP_PTR in INT LP\nret VOID_PTR ") +
                (cache != nullptr ? "CACHE" : "0") + "\n";
       }},
      {"an objective at a point: a double result",
       [](Groups *t) {
         // 1 + 2 + 3 and half of 2 + 3 + 4 from the diagonal copied above.
         objv = ZLVEobjfromx(t->lp, x);
         EXPECT_EQ(objv, 10.5);
         EXPECT_EQ(ZLVEobjfromx(nullptr, x), 0.0);
       },
       [](Groups *) {
         return std::string("ZLVEobjfromx\np0 ZLVENV_PTR in INT ENV\np1 ZLVLP_CONST_PTR in INT LP\n"
                            "p2 DBL_CONST_PTR in DBL [1,1,1]\nret DBL 10.5\n");
       }},
      {"a cut's sense given as an int: an INT row",
       [](Groups *t) {
         int ind[2] = {0, 2};
         double val[2] = {1, -1};
         EXPECT_NE(ZLVcutcallbackadd(t->env, nullptr, 106, 2, 1.5, 'L', ind, val, 0), 0);
       },
       [](Groups *) {
         return std::string("ZLVcutcallbackadd\np0 ZLVENV_CONST_PTR in INT ENV\np1 VOID_PTR in INT 0\n"
                            "p2 INT in INT 106\np3 INT in INT 2\np4 DBL in DBL 1.5\np5 INT in INT 76\n"
                            "p6 INT_CONST_PTR in INT [0,2]\np7 DBL_CONST_PTR in DBL [1,-1]\np8 INT in INT 0\n"
                            "ret INT 3003\n");
       }},
      {"a filter read back: arrays up to the element count, the surplus always",
       [](Groups *t) {
         int ind[3] = {0, 1, 2};
         double wt[3] = {1, 1, 1}, rv[3] = {0, 1, 0};
         ASSERT_EQ(ZLVcopyctype(t->env, t->lp, "BBB"), 0);
         ASSERT_EQ(ZLVaddsolnpooldivfilter(t->env, t->lp, 0.0, 2.0, 3, ind, wt, rv, "f"), 0);
         EXPECT_EQ(ZLVgetsolnpooldivfilter(t->env, t->lp, &lo, &hi, &fcnt, find, w, ref, 10, &surplus, 0), 0);
       },
       [](Groups *) {
         return std::string("ZLVgetsolnpooldivfilter\np0 ZLVENV_CONST_PTR in INT ENV\np1 ZLVLP_CONST_PTR in INT LP\n"
                            "p8 INT in INT 10\np10 INT in INT 0\nret INT 0\n"
                            "p2 DBL_PTR out DBL 0\np3 DBL_PTR out DBL 2\np4 INT_PTR out INT 3\n"
                            "p5 INT_PTR out INT [0,1,2]\np6 DBL_PTR out DBL [1,1,1]\np7 DBL_PTR out DBL [0,1,0]\n"
                            "p9 INT_PTR out INT 7\n");
       }},
      {"a filter read into too little room: null rows, then the surplus",
       [](Groups *t) {
         EXPECT_EQ(ZLVgetsolnpooldivfilter(t->env, t->lp, &lo, &hi, &fcnt, find, w, ref, 2, &surplus, 0), 1207);
       },
       [](Groups *) {
         return std::string("ZLVgetsolnpooldivfilter\np0 ZLVENV_CONST_PTR in INT ENV\np1 ZLVLP_CONST_PTR in INT LP\n"
                            "p8 INT in INT 2\np10 INT in INT 0\nret INT 1207\n"
                            "p2 DBL_PTR out NULL\np3 DBL_PTR out NULL\np4 INT_PTR out NULL\n"
                            "p5 INT_PTR out NULL\np6 DBL_PTR out NULL\np7 DBL_PTR out NULL\n"
                            "p9 INT_PTR out INT -1\n");
       }},
      {"a quadratic constraint's outputs after a failure: the surplus outputs kept in their places",
       [](Groups *t) {
         static int lin = -3, quad = -4, lsur = 11, qsur = 12, li[1], qr[1], qc[1];
         // No quadratic constraint 5: the call fails and clears both surpluses.
         static double rhs, lv[1], qv[1];
         static char sense;
         EXPECT_NE(ZLVgetqconstr(t->env, t->lp, &lin, &quad, &rhs, &sense, li, lv, 1, &lsur, qr, qc, qv, 1, &qsur, 5),
                   0);
       },
       [](Groups *) {
         return std::string("ZLVgetqconstr\np0 ZLVENV_CONST_PTR in INT ENV\np1 ZLVLP_CONST_PTR in INT LP\n"
                            "p8 INT in INT 1\np13 INT in INT 1\np15 INT in INT 5\nret INT 1200\n"
                            "p2 INT_PTR out NULL\np3 INT_PTR out NULL\np4 DBL_PTR out NULL\np5 CHR_PTR out NULL\n"
                            "p6 INT_PTR out NULL\np7 DBL_PTR out NULL\np9 INT_PTR out INT 0\n"
                            "p10 INT_PTR out NULL\np11 INT_PTR out NULL\np12 DBL_PTR out NULL\n"
                            "p14 INT_PTR out INT 0\n");
       }},
      {"a seed run of a problem with quadratic rows: its call and its status",
       [](Groups *t) {
         EXPECT_EQ(ZLVErunseeds(t->env, t->lp, 3), 0);
       },
       [](Groups *) {
         return std::string("ZLVErunseeds\np0 ZLVENV_CONST_PTR in INT ENV\np1 ZLVLP_CONST_PTR in INT LP\n"
                            "p2 INT in INT 3\nret INT 0\n");
       }},
      {"a failed node grab: a null row for every output, none for the room inputs",
       [](Groups *t) {
         static ZLVCNT n;
         static int i[4];
         static ZLVNNZ z[4];
         static double d[4];
         static char c[4];
         EXPECT_NE(ZLVEgrabnodes(t->env, t->lp, &n, d, i, i, i, d, c, 4, i, i, i, d, c, 4, i, z, z, i, d, 4, z, 4), 0);
       },
       [](Groups *) {
         std::string s = "ZLVEgrabnodes\np0 ZLVENV_CONST_PTR in INT ENV\np1 ZLVLP_PTR in INT LP\n"
                         "p9 INT in INT 4\np15 INT in INT 4\np21 INT in INT 4\np23 INT in INT 4\nret INT 3412\n";
         const char *types[] = {"INT_PTR", "DBL_PTR", "INT_PTR", "INT_PTR", "INT_PTR", "DBL_PTR", "CHR_PTR", "",
                                "INT_PTR", "INT_PTR", "INT_PTR", "DBL_PTR", "CHR_PTR", "",       "INT_PTR",
                                "INT_PTR", "INT_PTR", "INT_PTR", "DBL_PTR", "",        "INT_PTR"};
         for (int k = 2; k <= 22; ++k)
           if (*types[k - 2]) s += "p" + std::to_string(k) + " " + types[k - 2] + " out NULL\n";
         return s;
       }},
      {"a file written to a device: its name and type as passed",
       [](Groups *t) { EXPECT_NE(ZLVEwriteprobdev(t->env, t->lp, "m\xe9.lp", nullptr, "\xe9"), 0); },
       [](Groups *) {
         return std::string("ZLVEwriteprobdev\np0 ZLVENV_CONST_PTR in INT ENV\np1 ZLVLP_CONST_PTR in INT LP\n"
                            "p2 CHR_CONST_PTR in TXT \"m\xe9.lp\"\np3 ZLVIODEV_PTR in INT 0\n"
                            "p4 CHR_CONST_PTR in TXT \"\xe9\"\nret INT 1004\n");
       }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    c.call(this);
    EXPECT_EQ(last(), c.rows(this));
    EXPECT_EQ(zlvrecord_depth(), 0);
  }
}

}  // namespace

namespace {

// The branch-constraint query checks its callback data before anything
// else: refused, it records nothing, touches no output and returns what
// the operation itself returns.
TEST_F(Groups, BranchConstraintQueryRefusedBeforeRecordingReturnsTheOperationsCode) {
  struct Ask {
    const char *what;
    int context;
    int branch;
  };
  for (const Ask &a : {Ask{"not a branch context", 101, 0}, Ask{"no search behind the data", 102, 0}}) {
    SCOPED_TRACE(a.what);
    int rows = 7, nz = 8, ind[2] = {5, 5}, beg[2] = {6, 6}, surplus = 9;
    double rhs[2] = {1, 1}, val[2] = {2, 2};
    char sense[2] = {'x', 'x'};
    const int64_t before = calls();
    // The operation itself, called unrecorded, may set its outputs.
    const int own = zlvrecord_db.normal->mip0->getcallbackbranchconstraints(
        env, nullptr, a.context, a.branch, &rows, &nz, rhs, sense, beg, ind, val, 2, &surplus);
    ASSERT_NE(own, 0);
    rows = 7, nz = 8, surplus = 9;
    EXPECT_EQ(ZLVgetcallbackbranchconstraints(env, nullptr, a.context, a.branch, &rows, &nz, rhs, sense, beg, ind,
                                              val, 2, &surplus),
              own);
    EXPECT_EQ(calls(), before);
    EXPECT_EQ(zlvrecord_depth(), 0);
    EXPECT_EQ(rows, 7);
    EXPECT_EQ(nz, 8);
    EXPECT_EQ(surplus, 9);
    EXPECT_EQ(sense[0], 'x');
  }
}

// A name store is recorded as its p4 bytes as the caller's buffer holds
// them, also where the API encoding has to be converted: the converted copy
// would cover the first name only.
TEST_F(Groups, NameStoresAreRecordedWholeAndUnconvertedUnderAConvertingEncoding) {
  ASSERT_EQ(ZLVsetstrparam(env, ZLV_PARAM_APIENCODING, "ISO-8859-1"), 0);
  int beg[2] = {0, 2}, ind[4] = {0, 1, 1, 2};
  double wt[4] = {1, 2, 1, 2};
  char n0[] = "s\xe9", n1[] = "t";
  char *sosnames[2] = {n0, n1};
  ASSERT_EQ(ZLVaddsos(env, lp, 2, 4, "12", beg, ind, wt, sosnames), 0);
  char store[12] = {};
  char *got[2] = {};
  ZLVSIZE surplus = -1;
  ASSERT_EQ(ZLVgetsosname(env, lp, got, store, sizeof store, &surplus, 0, 1), 0);
  ASSERT_STREQ(got[0], "s\xe9");
  const std::string bytes("s\xe9\0t\0\0\0\0\0\0\0\0", 12);
  EXPECT_EQ(last(), "ZLVgetsosname\np0 ZLVENV_CONST_PTR in INT ENV\np1 ZLVLP_CONST_PTR in INT LP\n"
                    "p4 INT in INT 12\np6 INT in INT 0\np7 INT in INT 1\nret INT 0\n"
                    "p2 CHR_PTR_PTR out TXT [\"s\xe9\",\"t\"]\np3 CHR_PTR out TXT \"" + bytes + "\"\n"
                    "p5 INT_PTR out INT 7\n");
  // A single text row is converted: the Latin-1 byte arrives as UTF-8.
  int index = -1;
  ASSERT_EQ(ZLVgetsosindex(env, lp, "s\xe9", &index), 0);
  EXPECT_EQ(last(), "ZLVgetsosindex\np0 ZLVENV_CONST_PTR in INT ENV\np1 ZLVLP_CONST_PTR in INT LP\n"
                    "p2 CHR_CONST_PTR in TXT \"s\xc3\xa9\"\nret INT 0\np3 INT_PTR out INT 0\n");
}

// A network made with a status output: nothing recorded without an
// environment, the code and no network when its first phase fails.
TEST_F(Groups, NetworkCreationReportsThroughItsStatusOutput) {
  int st = -1;
  const int64_t before = calls();
  EXPECT_EQ(ZLVNETcreateprob(nullptr, &st, "n"), nullptr);
  EXPECT_EQ(st, 1002);
  EXPECT_EQ(calls(), before);
  {
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "DROP TABLE parameters;", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
  }
  st = -1;
  EXPECT_EQ(ZLVNETcreateprob(env, &st, "n"), nullptr);
  EXPECT_EQ(st, 1813);
  EXPECT_EQ(zlvrecord_depth(), 0);
  sqlite3 *db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(db,
                         "CREATE TABLE parameters ( id INTEGER NOT NULL, number INTEGER NOT NULL, data_type "
                         "INTEGER NOT NULL, param_type INTEGER NOT NULL, arg_type INTEGER NOT NULL, PRIMARY "
                         "KEY(id));",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
}

}  // namespace
