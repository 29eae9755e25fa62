// A write that stays busy: the step is retried 100 times, sleeping 1 ms,
// 2 ms, ... (about five seconds), then the call fails unperformed.
#include <sqlite3.h>

#include <string>

#include "rectest.h"
#include "zelvo.h"
#include "zelvo/record/zlvr.h"

namespace {

TEST(RecordBusy, AWriteThatStaysBusyIsRetriedAHundredTimes) {
  TempCwd cwd;
  int st = -1;
  ZLVENVptr env = ZLVopenZELVO(&st);
  ASSERT_NE(env, nullptr);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_RECORD, 1), 0);
  std::string file = cwd.databases().at(0);
  sqlite3 *other = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
  // Readers may go on; the recorder's first insert cannot.
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE TRANSACTION;", nullptr, nullptr, nullptr), SQLITE_OK);
  int n = 0;
  EXPECT_EQ(ZLVgetnumcores(env, &n), 1813);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(zlvrecord_last_busy_retries(), 100);
  EXPECT_EQ(zlvrecord_depth(), 0);
  ASSERT_EQ(sqlite3_exec(other, "COMMIT;", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(other);
  EXPECT_EQ(ZLVgetnumcores(env, &n), 0);
  EXPECT_GT(n, 0);
  EXPECT_EQ(ZLVcloseZELVO(&env), 0);
}

// The same busy write stepped through the statement routine: 100 steps,
// then the busy result mapped to 1808.
TEST(RecordBusy, AStatementThatStaysBusyGivesTheLockCode) {
  TempCwd cwd;
  int st = -1;
  ZLVENVptr env = ZLVopenZELVO(&st);
  ASSERT_NE(env, nullptr);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_RECORD, 1), 0);
  std::string file = cwd.databases().at(0);
  sqlite3 *other = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE TRANSACTION;", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3 *db = nullptr;
  ASSERT_EQ(zlvrecord_open_db(file.c_str(), &db), 0);
  static const char kSql[] = "INSERT INTO functions (name) VALUES ('ZLVbusy');";
  sqlite3_stmt *stmt = nullptr;
  ASSERT_EQ(zlvrecord_sql_prepare(db, &stmt, kSql, int(sizeof kSql - 1)), 0);
  EXPECT_EQ(zlvrecord_sql_step(db, stmt), 1808);
  EXPECT_EQ(zlvrecord_last_busy_retries(), 100);
  (void)zlvrecord_sql_finalize(db, stmt);
  EXPECT_EQ(zlvrecord_close_db(db), 0);
  ASSERT_EQ(sqlite3_exec(other, "COMMIT;", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(other);
  EXPECT_EQ(ZLVcloseZELVO(&env), 0);
}

}  // namespace
