// A recording database locked by another connection: phase 1 fails and
// the call is not performed.
#include <sqlite3.h>

#include <string>

#include "rectest.h"
#include "zelvo.h"
#include "zelvo/record/zlvr.h"

namespace {

TEST(RecordLock, ALockedDatabaseFailsPhaseOneUnperformed) {
  TempCwd cwd;
  int st = -1;
  ZLVENVptr env = ZLVopenZELVO(&st);
  ASSERT_NE(env, nullptr);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_RECORD, 1), 0);
  std::string file = cwd.databases().at(0);
  ZLVLPptr lp = ZLVcreateprob(env, &st, "p");
  ASSERT_NE(lp, nullptr);
  ASSERT_EQ(ZLVgetobjsen(env, lp), 1);

  sqlite3 *other = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE TRANSACTION;", nullptr, nullptr, nullptr), SQLITE_OK);
  EXPECT_EQ(ZLVchgobjsen(env, lp, -1), 1813);
  EXPECT_EQ(ZLVgetobjsen(env, lp), 1813);  // a value recorded as INT takes the code
  EXPECT_EQ(zlvrecord_depth(), 0);
  ASSERT_EQ(sqlite3_exec(other, "COMMIT;", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(other);

  EXPECT_EQ(ZLVgetobjsen(env, lp), 1);  // the change was not made
  EXPECT_EQ(ZLVfreeprob(env, &lp), 0);
  EXPECT_EQ(ZLVcloseZELVO(&env), 0);
}

}  // namespace
