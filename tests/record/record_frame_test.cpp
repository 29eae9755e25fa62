// The recording frame: which calls are recorded (depth), and what recording
// failures do to a call's result.
#include <sqlite3.h>

#include <atomic>
#include <string>
#include <thread>

#include "rectest.h"
#include "zelvo.h"
#include "zelvo/record/zlvr.h"

namespace {

const std::string kModel = std::string(ZELVO_SHARED_DATA) + "/netlib/afiro.mps.gz";

// An environment recording into a database of a private directory, with
// afiro read in (the setup calls are recorded too).
class Recorded : public ::testing::Test {
 protected:
  void SetUp() override {
    int st = -1;
    env = ZLVopenZELVO(&st);
    ASSERT_NE(env, nullptr);
    ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_RECORD, 1), 0);
    auto files = cwd.databases();
    ASSERT_EQ(files.size(), 1u);
    file = files[0];
    lp = ZLVcreateprob(env, &st, "afiro");
    ASSERT_NE(lp, nullptr);
    ASSERT_EQ(ZLVreadcopyprob(env, lp, kModel.c_str(), nullptr), 0);
  }
  void TearDown() override {
    if (lp != nullptr) {
      EXPECT_EQ(ZLVfreeprob(env, &lp), 0);
    }
    if (env != nullptr) {
      EXPECT_EQ(ZLVcloseZELVO(&env), 0);
    }
    EXPECT_EQ(zlvrecord_depth(), 0);
  }
  // Runs one SQL statement on a connection of the test's own.
  void sql(const char *text) {
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    char *err = nullptr;
    EXPECT_EQ(sqlite3_exec(db, text, nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "");
    sqlite3_free(err);
    sqlite3_close(db);
  }
  int64_t calls_of(const std::string &name) {
    RecDb db(file);
    return db.count("SELECT COUNT(*) FROM calls c JOIN functions f ON f.id = c.func_id WHERE f.name = '" +
                    name + "'");
  }
  TempCwd cwd;
  std::string file;
  ZLVENVptr env = nullptr;
  ZLVLPptr lp = nullptr;
};

struct CallbackLog {
  ZLVENVptr env;
  std::atomic<int> calls{0};
  std::atomic<int> depth_seen{-1};
  int cores_thread = -1;
};

int lp_callback(ZLVCENVptr env, void *, int, void *handle) {
  auto *log = static_cast<CallbackLog *>(handle);
  int n = 0;
  // An API call from inside the recorded optimisation ...
  (void)ZLVgetnumcores(env, &n);
  log->depth_seen = zlvrecord_depth();
  // ... and one from a second thread while it runs.
  if (log->calls++ == 0) {
    std::thread t([log] { (void)ZLVgetnumcores(log->env, &log->cores_thread); });
    t.join();
  }
  return 0;
}

TEST_F(Recorded, CallsFromCallbacksAndOtherThreadsDuringARecordedCallAreNotRecorded) {
  CallbackLog log;
  log.env = env;
  ASSERT_EQ(ZLVsetlpcallbackfunc(env, lp_callback, &log), 0);
  ASSERT_EQ(ZLVlpopt(env, lp), 0);
  ASSERT_GT(log.calls.load(), 0);
  EXPECT_EQ(log.depth_seen.load(), 1);  // the recorded call still runs
  EXPECT_GT(log.cores_thread, 0);       // the other thread's call was performed
  EXPECT_EQ(calls_of("ZLVgetnumcores"), 0);
  EXPECT_EQ(calls_of("ZLVlpopt"), 1);
  // Outside the recorded call the same query is recorded.
  int n = 0;
  EXPECT_EQ(ZLVgetnumcores(env, &n), 0);
  EXPECT_EQ(calls_of("ZLVgetnumcores"), 1);
  EXPECT_EQ(ZLVsetlpcallbackfunc(env, nullptr, nullptr), 0);
}

// Failure injection: what a broken database does to status and value
// operations, and that the depth is back at 0 after each.
TEST_F(Recorded, FailuresOfTheDatabaseChangeResultsAsTheFrameSays) {
  ASSERT_EQ(ZLVgetobjsen(env, lp), 1);
  // Phase 1 fails: without the arguments table the recorder fails (1), a
  // status operation and a value operation of any width return that code
  // unperformed.
  sql("DROP TABLE arguments;");
  EXPECT_EQ(ZLVchgobjsen(env, lp, -1), 1);
  EXPECT_EQ(zlvrecord_depth(), 0);
  EXPECT_EQ(ZLVgetnumcols(env, lp), 1);
  EXPECT_EQ(ZLVSgetnumcols(env, lp), 1);
  sql("CREATE TABLE arguments ( call_id INTEGER NOT NULL, param_id INTEGER NOT NULL, param_index "
      "INTEGER NOT NULL CHECK (param_index >= -1), chr_value INTEGER, dbl_value REAL, int_value "
      "INTEGER, txt_value TEXT, PRIMARY KEY(call_id,param_id,param_index));");
  EXPECT_EQ(ZLVgetobjsen(env, lp), 1);  // the change was not made
  EXPECT_EQ(calls_of("ZLVchgobjsen"), 0);

  // Phase 2 fails: without the return table the operation has run, and
  // the failure is the only report of it: a status operation and a value
  // operation of any width return the code, a create operation keeps its
  // object and stores the code.
  sql("DROP TABLE return_values;");
  const int rows = 27;
  double rhs = 1.0;
  char sense = 'L';
  EXPECT_EQ(ZLVaddrows(env, lp, 0, 1, 0, &rhs, &sense, nullptr, nullptr, nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(zlvrecord_depth(), 0);
  EXPECT_EQ(ZLVgetnumrows(env, lp), 1);
  EXPECT_EQ(ZLVLgetnumrows(env, lp), 1);
  EXPECT_EQ(calls_of("ZLVaddrows"), 1);  // its inputs stay
  int made = -1;
  ZLVLPptr q = ZLVcreateprob(env, &made, "q");
  EXPECT_NE(q, nullptr);
  EXPECT_EQ(made, 1);
  EXPECT_EQ(ZLVfreeprob(env, &q), 1);
  EXPECT_EQ(q, nullptr);
  sql("CREATE TABLE return_values ( call_id INTEGER NOT NULL, data_type INTEGER NOT NULL, arg_type "
      "INTEGER NOT NULL, dbl_value REAL, int_value INTEGER, txt_value TEXT, PRIMARY KEY(call_id));");
  EXPECT_EQ(ZLVLgetnumrows(env, lp), rows + 1);  // the row was added

  // A text that cannot be converted (an environment without its API
  // converter takes only ASCII): phase 1 fails with 1235, unperformed.
  char before[512] = "", after[512] = "";
  int surplus = 0;
  ASSERT_EQ(ZLVgetprobname(env, lp, before, sizeof before, &surplus), 0);
  ZLVENV *inner = env_inner(env);
  UConverter *conv = inner->api_converter;
  inner->api_converter = nullptr;
  EXPECT_EQ(ZLVchgprobname(env, lp, "caf\xe9"), 1235);
  inner->api_converter = conv;
  EXPECT_EQ(zlvrecord_depth(), 0);
  EXPECT_EQ(ZLVgetprobname(env, lp, after, sizeof after, &surplus), 0);
  EXPECT_STREQ(after, before);

  // A create operation whose phase 1 fails: null and the code.
  sql("DROP TABLE parameters;");
  int st = -1;
  EXPECT_EQ(ZLVcreateprob(env, &st, "q"), nullptr);
  EXPECT_EQ(st, 1);
  EXPECT_EQ(zlvrecord_depth(), 0);
  sql("CREATE TABLE parameters ( id INTEGER NOT NULL, number INTEGER NOT NULL, data_type INTEGER NOT "
      "NULL, param_type INTEGER NOT NULL, arg_type INTEGER NOT NULL, PRIMARY KEY(id));");
}

// The barrier iteration count of every width returns the code of a failed
// recording in place of the count, before the call and after it.
TEST_F(Recorded, BarrierIterationCountsOfEveryWidthReturnTheFailure) {
  ASSERT_EQ(ZLVgetbaritcnt(env, lp), 0);
  ASSERT_EQ(ZLVSgetbaritcnt(env, lp), 0);
  ASSERT_EQ(ZLVLgetbaritcnt(env, lp), 0);
  for (const char *table : {"arguments", "return_values"}) {
    SCOPED_TRACE(table);
    sql(("ALTER TABLE " + std::string(table) + " RENAME TO kept;").c_str());
    EXPECT_EQ(ZLVgetbaritcnt(env, lp), 1);
    EXPECT_EQ(ZLVSgetbaritcnt(env, lp), 1);
    EXPECT_EQ(ZLVLgetbaritcnt(env, lp), 1);
    EXPECT_EQ(zlvrecord_depth(), 0);
    sql(("ALTER TABLE kept RENAME TO " + std::string(table) + ";").c_str());
  }
  EXPECT_EQ(ZLVLgetbaritcnt(env, lp), 0);
}

// The counting queries from ZLVgetconflictnumgroups to ZLVgetnumrows
// return a failed recording's code in place of their value in every
// width, whether the first phase fails (unperformed) or the second.
TEST_F(Recorded, CountQueriesOfEveryWidthReturnTheFailure) {
  using Query = int64_t (*)(ZLVCENVptr, ZLVCLPptr);
#define ZLV_Q3(name)                                                      \
  Query(+[](ZLVCENVptr e, ZLVCLPptr p) { return int64_t(ZLV##name(e, p)); }),  \
      Query(+[](ZLVCENVptr e, ZLVCLPptr p) { return int64_t(ZLVS##name(e, p)); }), \
      Query(+[](ZLVCENVptr e, ZLVCLPptr p) { return int64_t(ZLVL##name(e, p)); })
  const Query queries[] = {
      ZLV_Q3(getconflictnumgroups), ZLV_Q3(getconflictnumpasses), ZLV_Q3(getcrossdexchcnt),
      ZLV_Q3(getcrossdpushcnt),     ZLV_Q3(getcrosspexchcnt),     ZLV_Q3(getcrossppushcnt),
      ZLV_Q3(getdsbcnt),            ZLV_Q3(getitcnt),             ZLV_Q3(getmethod),
      ZLV_Q3(getnumcols),           ZLV_Q3(getnumdblannotations), ZLV_Q3(getnumlongannotations),
      ZLV_Q3(getnumnz),             ZLV_Q3(getnumobjs),           ZLV_Q3(getnumpwl),
      ZLV_Q3(getnumrows)};
#undef ZLV_Q3
  for (const char *table : {"arguments", "return_values"}) {
    SCOPED_TRACE(table);
    sql(("ALTER TABLE " + std::string(table) + " RENAME TO kept;").c_str());
    for (size_t k = 0; k < sizeof queries / sizeof queries[0]; ++k) {
      SCOPED_TRACE(k);
      EXPECT_EQ(queries[k](env, lp), 1);
      EXPECT_EQ(zlvrecord_depth(), 0);
    }
    sql(("ALTER TABLE kept RENAME TO " + std::string(table) + ";").c_str());
  }
  EXPECT_EQ(ZLVLgetnumrows(env, lp), ZLVgetnumrows(env, lp));
  EXPECT_GT(ZLVSgetnumcols(env, lp), 0);
}

// The normal set's close, counted: the recording wrapper reaches the
// operation through this slot.
int closes = 0;
int counted_close(ZLVENVptr *envp) {
  ++closes;
  return api_normal_set.base0->closeZELVO(envp);
}

// A database that takes no more writes (here its calls table is gone):
// every call fails in its first phase unperformed, but closing the
// environment still closes it, the failure in its result.
TEST_F(Recorded, CloseStillClosesWhenTheDatabaseTakesNoWrites) {
  sql("DROP TABLE calls;");
  EXPECT_EQ(ZLVchgobjsen(env, lp, -1), 1813);
  EXPECT_EQ(ZLVfreeprob(env, &lp), 1813);
  EXPECT_NE(lp, nullptr);

  ApiTableSet set = *zlvrecord_db.normal;
  ApiTable_base_0 base = *set.base0;
  base.closeZELVO = counted_close;
  set.base0 = &base;
  const ApiTableSet *saved = zlvrecord_db.normal;
  zlvrecord_db.normal = &set;
  closes = 0;
  const int s = ZLVcloseZELVO(&env);
  zlvrecord_db.normal = saved;
  EXPECT_EQ(s, 1813);
  EXPECT_EQ(closes, 1);
  EXPECT_EQ(env, nullptr);
  lp = nullptr;  // freed with its environment
}

// Sizing queries meet null arrays: the operation reports its own error.
TEST_F(Recorded, NullArraysToSizingQueriesGiveTheOperationsOwnError) {
  // Arrays of the given sizes: the recording reads them before the call.
  double x = 0.0, v[2] = {0.0, 0.0};
  int ind = 0;
  double w = 0.0;
  EXPECT_EQ(ZLVcopylp(env, lp, 2, 2, 1, v, v, "LL", nullptr, nullptr, &ind, &x, v, v, v), 1004);
  // The weight query checks its pricing rule before its arrays.
  EXPECT_EQ(ZLVgetweight(env, lp, 1, nullptr, &ind, &x, &w, 0), 1257);
  EXPECT_EQ(calls_of("ZLVcopylp"), 1);
  EXPECT_EQ(calls_of("ZLVgetweight"), 1);
}

// The maps of a network extraction are recorded with one entry per arc and
// per node of the network made, the entries the call writes.
TEST_F(Recorded, NetworkExtractionRecordsItsMapsByTheNetworksSize) {
  int st = -1;
  ZLVLPptr g = ZLVcreateprob(env, &st, "g");
  double obj[2] = {1, 1}, rhs[3] = {1, 0, -1}, val[4] = {1, -1, 1, -1};
  char sense[3] = {'E', 'E', 'E'};
  int beg[2] = {0, 2}, cnt[2] = {2, 2}, ind[4] = {0, 1, 1, 2};
  double lb[2] = {0, 0}, ub[2] = {5, 5};
  ASSERT_EQ(ZLVcopylp(env, g, 2, 3, 1, obj, rhs, sense, beg, cnt, ind, val, lb, ub, nullptr), 0);
  ZLVNETptr net = ZLVNETcreateprob(env, &st, "net");
  ASSERT_NE(net, nullptr);
  int colmap[8], rowmap[8];
  ASSERT_EQ(ZLVNETextract(env, net, g, colmap, rowmap), 0);
  int arcs = ZLVNETgetnumarcs(env, net), nodes = ZLVNETgetnumnodes(env, net);
  EXPECT_GT(arcs, 0);
  {
    RecDb db(file);
    const std::string last = "(SELECT MAX(id) FROM calls c WHERE c.func_id = (SELECT id FROM functions "
                             "WHERE name = 'ZLVNETextract'))";
    const std::string of = "SELECT COUNT(*) FROM arguments a JOIN parameters p ON p.id = a.param_id WHERE "
                           "a.call_id = " + last + " AND p.param_type = 2 AND p.number = ";
    EXPECT_EQ(db.count(of + "3"), arcs);
    EXPECT_EQ(db.count(of + "4"), nodes);
  }
  EXPECT_EQ(ZLVNETfreeprob(env, &net), 0);
  EXPECT_EQ(ZLVfreeprob(env, &g), 0);
}

}  // namespace
