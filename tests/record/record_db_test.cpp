// The recording database: the file the Record parameter makes, its schema
// and fixed rows, and the creation's failures.
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <string>

#include "rectest.h"
#include "zelvo.h"

namespace {

// The ten statements of a new recording database, as the file must hold
// them (SQLite keeps the CREATE text without the closing semicolon).
const char *const kTables[][2] = {
    {"db_info",
     "CREATE TABLE `db_info` (  name TEXT NOT NULL,  version INTEGER NOT NULL,  sqlite_version TEXT "
     "NOT NULL,  platform TEXT NOT NULL DEFAULT 'UNKNOWN',  zelvo_version TEXT NOT NULL DEFAULT "
     "'UNKNOWN')"},
    {"functions", "CREATE TABLE functions (  id INTEGER NOT NULL,  name TEXT NOT NULL UNIQUE,  PRIMARY KEY(id) )"},
    {"calls",
     "CREATE TABLE calls (  id INTEGER NOT NULL,  func_id INTEGER NOT NULL,  PRIMARY KEY(id),  FOREIGN "
     "KEY(func_id) REFERENCES functions ( id ) )"},
    {"arg_types", "CREATE TABLE arg_types (  id INTEGER NOT NULL,  name TEXT NOT NULL UNIQUE,  PRIMARY KEY(id) )"},
    {"data_types", "CREATE TABLE data_types (  id INTEGER NOT NULL,  name TEXT NOT NULL UNIQUE,  PRIMARY KEY(id) )"},
    {"param_types", "CREATE TABLE param_types (  id INTEGER NOT NULL,  name TEXT NOT NULL UNIQUE,  PRIMARY KEY(id) )"},
    {"parameters",
     "CREATE TABLE parameters ( id INTEGER NOT NULL, number INTEGER NOT NULL CHECK (number >= 0), "
     "data_type INTEGER NOT NULL, param_type INTEGER NOT NULL, arg_type INTEGER NOT NULL, PRIMARY "
     "KEY(id), FOREIGN KEY(data_type) REFERENCES data_types (id), FOREIGN KEY(param_type) REFERENCES "
     "param_types (id), FOREIGN KEY(arg_type) REFERENCES arg_types (id))"},
    {"arguments",
     "CREATE TABLE arguments ( call_id INTEGER NOT NULL, param_id INTEGER NOT NULL, param_index "
     "INTEGER NOT NULL CHECK (param_index >= -1), chr_value INTEGER, dbl_value REAL, int_value "
     "INTEGER, txt_value TEXT, PRIMARY KEY(call_id,param_id,param_index), FOREIGN KEY(call_id) "
     "REFERENCES calls (id), FOREIGN KEY(param_id) REFERENCES parameters (id))"},
    {"return_values",
     "CREATE TABLE return_values (  call_id INTEGER NOT NULL,  data_type INTEGER NOT NULL,  arg_type "
     "INTEGER NOT NULL,  dbl_value REAL,  int_value INTEGER,  txt_value TEXT,  PRIMARY KEY(call_id),  "
     "FOREIGN KEY(`call_id`) REFERENCES calls ( id ),  FOREIGN KEY(`data_type`) REFERENCES data_types "
     "( id ),  FOREIGN KEY(`arg_type`) REFERENCES arg_types ( id ) )"},
};

TEST(RecordDb, RecordOneMakesOneDatabaseWithSchemaAndFixedRows) {
  TempCwd cwd;
  int status = -1;
  ZLVENVptr env = ZLVopenZELVO(&status);
  ASSERT_NE(env, nullptr);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_RECORD, 1), 0);
  auto files = cwd.databases();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].size(), std::string("zelvo.db.XXXXXX").size());
  {
    RecDb db(files[0]);
    EXPECT_EQ(db.count("SELECT COUNT(*) FROM sqlite_master WHERE type='table'"), 9);
    for (const auto &t : kTables)
      EXPECT_EQ(db.text(std::string("SELECT sql FROM sqlite_master WHERE name='") + t[0] + "'"), t[1]) << t[0];
    EXPECT_EQ(db.count("SELECT COUNT(*) FROM db_info"), 1);
    EXPECT_EQ(db.count("SELECT COUNT(*) FROM db_info WHERE name='zlvrecording' AND version=4 AND "
                       "sqlite_version=sqlite_version() AND platform='x86-64_linux'"),
              1);
    std::string version = db.text("SELECT zelvo_version FROM db_info");
    EXPECT_FALSE(version.empty());
    EXPECT_NE(version, "UNKNOWN");
    EXPECT_EQ(db.count("SELECT COUNT(*) FROM arg_types"), 6);
    EXPECT_EQ(db.count("SELECT COUNT(*) FROM data_types"), 54);
    EXPECT_EQ(db.count("SELECT COUNT(*) FROM param_types"), 2);
    EXPECT_EQ(db.text("SELECT name FROM data_types WHERE id=43"), "DATA_TYPE_ZLVENV_CONST_PTR");
    EXPECT_EQ(db.text("SELECT name FROM data_types WHERE id=54"), "DATA_TYPE_ZLVPARAMSET_CONST_PTR_CONST_PTR");
    EXPECT_EQ(db.text("SELECT name FROM arg_types WHERE id=6"), "ARG_TYPE_VOID");
    // The switching call itself is not recorded.
    EXPECT_EQ(db.count("SELECT COUNT(*) FROM calls"), 0);
  }
  // A second nonzero value and a zero make no second file; recording goes on.
  EXPECT_EQ(ZLVsetintparam(env, ZLV_PARAM_RECORD, 1), 0);
  EXPECT_EQ(ZLVsetintparam(env, ZLV_PARAM_RECORD, 0), 0);
  EXPECT_EQ(ZLVgetnumcols(env, nullptr), 0);
  EXPECT_EQ(cwd.databases().size(), 1u);
  {
    RecDb db(files[0]);
    EXPECT_EQ(db.count("SELECT COUNT(*) FROM calls"), 3);
    EXPECT_EQ(db.text("SELECT name FROM functions ORDER BY id"), "ZLVsetintparam");
  }
  ASSERT_EQ(ZLVcloseZELVO(&env), 0);
}

TEST(RecordDb, UnwritableDirectoryFailsWithoutRecordingAndEnvironmentCloses) {
  TempCwd cwd;
  // A working directory that no longer exists takes no file, whoever runs.
  ASSERT_EQ(rmdir(cwd.path().c_str()), 0);
  int status = -1;
  ZLVENVptr env = ZLVopenZELVO(&status);
  ASSERT_NE(env, nullptr);
  EXPECT_EQ(ZLVsetintparam(env, ZLV_PARAM_RECORD, 1), 1422);
  int value = -1;
  EXPECT_EQ(ZLVgetintparam(env, ZLV_PARAM_RECORD, &value), 0);
  EXPECT_EQ(value, 0);  // the parameter keeps its old value
  ZLVLPptr lp = ZLVcreateprob(env, &status, "p");
  EXPECT_NE(lp, nullptr);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(ZLVfreeprob(env, &lp), 0);
  EXPECT_EQ(ZLVcloseZELVO(&env), 0);
}

// The long setter starts a recording as the int setter does: a database
// on success; on failure its code, the old value and no recording.
TEST(RecordDb, LongSetterStartsAndFailsARecordingLikeTheIntSetter) {
  for (bool writable : {true, false}) {
    SCOPED_TRACE(writable ? "writable directory" : "removed directory");
    TempCwd cwd;
    if (!writable) {
      ASSERT_EQ(rmdir(cwd.path().c_str()), 0);
    }
    int status = -1;
    ZLVENVptr env = ZLVopenZELVO(&status);
    ASSERT_NE(env, nullptr);
    EXPECT_EQ(ZLVsetlongparam(env, ZLV_PARAM_RECORD, 1), writable ? 0 : 1422);
    int value = -1;
    EXPECT_EQ(ZLVgetintparam(env, ZLV_PARAM_RECORD, &value), 0);
    EXPECT_EQ(value, writable ? 1 : 0);
    if (writable) {
      auto files = cwd.databases();
      ASSERT_EQ(files.size(), 1u);
      RecDb db(files[0]);
      // The switching call is not recorded; the query after it is.
      EXPECT_EQ(db.text("SELECT group_concat(name) FROM functions"), "ZLVgetintparam");
    }
    EXPECT_EQ(ZLVcloseZELVO(&env), 0);
  }
}

// A creation that fails after its file was made (the process may open one
// more file: the database, but not its journal) removes the file and leaves
// the environment unrecorded, the parameter at its old value.
TEST(RecordDb, CreationFailingAfterTheFileIsMadeRemovesIt) {
  TempCwd cwd;
  int status = -1;
  ZLVENVptr env = ZLVopenZELVO(&status);
  ASSERT_NE(env, nullptr);
  int free_fd[2] = {-1, -1};
  for (int fd = 0, n = 0; n < 2 && fd < 4096; ++fd)
    if (fcntl(fd, F_GETFD) == -1) free_fd[n++] = fd;
  ASSERT_GE(free_fd[1], 0);
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &old), 0);
  rlimit one_more = old;
  one_more.rlim_cur = rlim_t(free_fd[1]);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &one_more), 0);
  const int rc = ZLVsetintparam(env, ZLV_PARAM_RECORD, 1);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &old), 0);
  EXPECT_NE(rc, 0);
  EXPECT_TRUE(cwd.databases().empty());
  int value = -1;
  EXPECT_EQ(ZLVgetintparam(env, ZLV_PARAM_RECORD, &value), 0);
  EXPECT_EQ(value, 0);
  EXPECT_EQ(ZLVgetnumcols(env, nullptr), 0);
  EXPECT_TRUE(cwd.databases().empty());
  EXPECT_EQ(ZLVcloseZELVO(&env), 0);
}

TEST(RecordDb, TwoRecordingEnvironmentsWriteTwoFiles) {
  TempCwd cwd;
  int st = -1;
  ZLVENVptr a = ZLVopenZELVO(&st);
  ZLVENVptr b = ZLVopenZELVO(&st);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  ASSERT_EQ(ZLVsetintparam(a, ZLV_PARAM_RECORD, 1), 0);
  ASSERT_EQ(ZLVsetintparam(b, ZLV_PARAM_RECORD, 1), 0);
  int n = 0;
  EXPECT_EQ(ZLVgetnumcores(a, &n), 0);
  EXPECT_EQ(ZLVgetnumcores(b, &n), 0);
  EXPECT_EQ(ZLVgetnumcores(b, &n), 0);
  auto files = cwd.databases();
  ASSERT_EQ(files.size(), 2u);
  int64_t calls[2] = {RecDb(files[0]).count("SELECT COUNT(*) FROM calls"),
                      RecDb(files[1]).count("SELECT COUNT(*) FROM calls")};
  EXPECT_EQ(calls[0] + calls[1], 3);
  EXPECT_EQ(calls[0] * calls[1], 2);
  EXPECT_EQ(ZLVcloseZELVO(&a), 0);
  EXPECT_EQ(ZLVcloseZELVO(&b), 0);
}

}  // namespace
