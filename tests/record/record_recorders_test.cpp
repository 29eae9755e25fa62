// The recorders and the access layer, on a database of the library's own
// making.
#include <sqlite3.h>

#include <string>

#include "rectest.h"
#include "zelvo.h"
#include "zelvo/record/zlvr.h"
#include "zelvo/runtime/zlvtlsallocator.h"

namespace {

TEST(RecordAccess, SqliteCodesMapToLibraryStatuses) {
  const int cases[][2] = {{0, 0},       {-5, -1808}, {5, 1808},   {7, 1001},  {8, 1803},
                          {13, 1803},   {10, 1426},  {11, 1424},  {26, 1424}, {14, 1801},
                          {17, 1811},   {18, 1208},  {21, 1003},  {19, 1813}, {101, 1813},
                          {1424, 1424}, {-1424, -1424}};
  for (const auto &c : cases) EXPECT_EQ(zlvrecord_map_sqlite_error(c[0]), c[1]) << c[0];
}

class Recorders : public ::testing::Test {
 protected:
  void SetUp() override {
    int st = -1;
    env = ZLVopenZELVO(&st);
    ASSERT_NE(env, nullptr);
    ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_RECORD, 1), 0);
    file = cwd.databases().at(0);
    ASSERT_EQ(zlvrecord_open_db(file.c_str(), &db), 0);
    ASSERT_EQ(zlvrecord_begin(db), 0);
    ASSERT_EQ(zlvrecord_call_begin(db, "ZLVtest", &call), 0);
  }
  void TearDown() override {
    if (db != nullptr) zlvrecord_close_db(db);
    EXPECT_EQ(ZLVcloseZELVO(&env), 0);
  }
  std::string rows() {
    EXPECT_EQ(zlvrecord_commit(db), 0);
    EXPECT_EQ(zlvrecord_close_db(db), 0);
    db = nullptr;
    return RecDb(file).last_call();
  }
  TempCwd cwd;
  std::string file;
  ZLVENVptr env = nullptr;
  sqlite3 *db = nullptr;
  int64_t call = 0;
};

TEST_F(Recorders, ElementKindsNullsAndCounts) {
  ZLVENV *in = env_inner(env);
  const char bytes[2] = {char(0x80), 0x7f};
  const char chars[1] = {char(0xE9)};
  const char *strs[3] = {"a", nullptr, "c"};
  const int32_t ints[2] = {-1, 7};
  const int64_t longs[1] = {int64_t(1) << 40};
  EXPECT_EQ(zlvrecord_arg_byte_array(in, db, call, 0, DT_ZLVBYTE_CONST_PTR, REC_IN,
                                     reinterpret_cast<const unsigned char *>(bytes), 2), 0);
  EXPECT_EQ(zlvrecord_arg_chr_array(in, db, call, 1, DT_CHR_CONST_PTR, REC_IN, chars, 1), 0);
  EXPECT_EQ(zlvrecord_arg_str_array(in, db, call, 2, DT_CHR_PTR_PTR, REC_IN, strs, 3), 0);
  EXPECT_EQ(zlvrecord_arg_int_array(in, db, call, 3, DT_INT_CONST_PTR, REC_IN, nullptr, 3), 0);
  EXPECT_EQ(zlvrecord_arg_int_array(in, db, call, 4, DT_INT_CONST_PTR, REC_IN, ints, 0), 0);
  EXPECT_EQ(zlvrecord_arg_str_array(in, db, call, 5, DT_CHR_PTR_PTR, REC_IN, strs, 0), 0);
  EXPECT_EQ(zlvrecord_arg_int_array(in, db, call, 6, DT_INT_CONST_PTR, REC_IN, ints, -2), 0);
  EXPECT_EQ(zlvrecord_arg_txt(in, db, call, 7, -1, DT_CHR_CONST_PTR, REC_IN, nullptr, -1), 0);
  EXPECT_EQ(zlvrecord_arg_chr(in, db, call, 8, -1, DT_INT, REC_IN, 255), 0);
  EXPECT_EQ(zlvrecord_arg_long_array(in, db, call, 9, DT_ZLVLONG_CONST_PTR, REC_IN, longs, 1), 0);
  EXPECT_EQ(zlvrecord_arg_int_array(in, db, call, 10, DT_INT_PTR, REC_OUT, ints, 2), 0);
  EXPECT_EQ(zlvrecord_arg_txt(in, db, call, 11, -1, DT_CHR_CONST_PTR, REC_IN, "abcdef", 3), 0);
  EXPECT_EQ(zlvrecord_return_dbl(in, db, call, DT_DBL, 0.5), 0);
  EXPECT_EQ(rows(),
            "ZLVtest\n"
            "p0 ZLVBYTE_CONST_PTR in INT [-128,127]\n"
            "p1 CHR_CONST_PTR in CHR [-23]\n"
            "p2 CHR_PTR_PTR in TXT [\"a\",NULL,\"c\"]\n"
            "p3 INT_CONST_PTR in NULL\n"
            "p4 INT_CONST_PTR in INT [0]\n"
            "p5 CHR_PTR_PTR in TXT [\"0\"]\n"
            "p7 CHR_CONST_PTR in TXT NULL\n"
            "p8 INT in CHR -1\n"
            "p9 ZLVLONG_CONST_PTR in INT [1099511627776]\n"
            "p11 CHR_CONST_PTR in TXT \"abc\"\n"
            "ret DBL 0.5\n"
            "p10 INT_PTR out INT [-1,7]\n");
  RecDb r(file);
  // The negative count left a parameters row without elements.
  EXPECT_EQ(r.count("SELECT COUNT(*) FROM parameters WHERE number = 6 AND arg_type = 2 AND id NOT IN "
                    "(SELECT param_id FROM arguments)"),
            1);
}

TEST_F(Recorders, OneFunctionRowPerNameAndAscendingCalls) {
  int64_t second = 0, third = 0;
  ASSERT_EQ(zlvrecord_call_begin(db, "ZLVtest", &second), 0);
  ASSERT_EQ(zlvrecord_call_begin(db, "ZLVother", &third), 0);
  EXPECT_LT(call, second);
  EXPECT_LT(second, third);
  rows();
  RecDb r(file);
  EXPECT_EQ(r.count("SELECT COUNT(*) FROM functions WHERE name = 'ZLVtest'"), 1);
  EXPECT_EQ(r.count("SELECT COUNT(*) FROM calls"), 3);
}

// The query routines read column 0 of every row, the last one winning, and
// leave 0 when there is none; the table test answers through its flag only
// when the query ran.
TEST_F(Recorders, QueriesTakeTheLastRowAndTheTableTestItsCount) {
  ASSERT_EQ(zlvrecord_sql_exec(db, "CREATE TABLE ids (id INTEGER, tag TEXT);"), 0);
  ASSERT_EQ(zlvrecord_sql_exec(db, "INSERT INTO ids VALUES (3, 'a'), (9, 'a'), (5, 'a'), (7, 'b');"), 0);
  int64_t id = -1;
  EXPECT_EQ(zlvrecord_sql_query_id_by_text(db, "SELECT id FROM ids WHERE tag = ? ORDER BY rowid;", "a", &id), 0);
  EXPECT_EQ(id, 5);
  EXPECT_EQ(zlvrecord_sql_query_id_by_text(db, "SELECT id FROM ids WHERE tag = ?;", "none", &id), 0);
  EXPECT_EQ(id, 0);
  id = -1;
  EXPECT_EQ(zlvrecord_sql_query_id_by_text(db, "SELECT id FROM no_such_table WHERE tag = ?;", "a", &id), 1813);
  EXPECT_EQ(id, 0);
  int exists = -1;
  EXPECT_EQ(zlvrecord_sql_table_exists(db, "ids", &exists), 0);
  EXPECT_EQ(exists, 1);
  EXPECT_EQ(zlvrecord_sql_table_exists(db, "nothing", &exists), 0);
  EXPECT_EQ(exists, 0);
  EXPECT_EQ(zlvrecord_sql_exec(db, "NOT SQL;"), 1813);
}

// A text of 2^31 bytes or more is refused before the statement is touched.
TEST(RecordAccess, TextTooLongToBindIsRefused) {
  EXPECT_EQ(zlvrecord_sql_bind_text(nullptr, nullptr, 1, "x", int64_t(1) << 31), 1810);
  EXPECT_EQ(zlvrecord_sql_bind_text(nullptr, nullptr, 1, "x", int64_t(1) << 40), 1810);
}

// Push and pop around another allocator than the current one: the pop
// brings the one before back, a second pop changes nothing.
TEST(RecordAccess, PopRestoresTheAllocatorCurrentBeforeThePush) {
  Allocator own = *zlvallocator_default;
  Allocator *const before = zlvtlsallocator_swap(zlvallocator_default);
  RecordAllocSlot slot = zlvrecord_nothing_saved();
  zlvrecord_push_allocator(&slot, &own);
  EXPECT_EQ(zlvtlsallocator_get(), &own);
  zlvrecord_pop_allocator(&slot);
  EXPECT_EQ(zlvtlsallocator_get(), zlvallocator_default);
  zlvtlsallocator_swap(&own);
  zlvrecord_pop_allocator(&slot);
  EXPECT_EQ(zlvtlsallocator_get(), &own);
  zlvtlsallocator_swap(before);
}

TEST(RecordAccess, AllocatorPushAndPopPairUpAndRepeatSafely) {
  Allocator *before = zlvtlsallocator_get();
  RecordAllocSlot slot = zlvrecord_nothing_saved();
  zlvrecord_push_allocator(&slot, zlvallocator_default);
  EXPECT_EQ(zlvtlsallocator_get(), zlvallocator_default);
  zlvrecord_pop_allocator(&slot);
  zlvrecord_pop_allocator(&slot);
  EXPECT_EQ(zlvtlsallocator_get(), before);
  EXPECT_EQ(slot, zlvrecord_nothing_saved());
}

}  // namespace
