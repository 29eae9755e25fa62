/*
 * Wraps the SQLite calls of the recorder and turns their results into status codes. Functions that
 * work on a caller's statement translate codes through zlvrecord_map_sqlite_error, while one_shot
 * and query_int64 own their statement from prepare to finalize and report a failure as 1813. Both
 * kinds step through step_raw, which waits for a busy database. A recording opens, begins, gets
 * its id from zlvrecord_call_begin, adds rows, commits and closes.
 */
#include "zelvo/record/zlvrdb.h"

#include <pthread.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "zelvo/record/zlvsqlbind.h"
#include "zelvo/runtime/zlvtlsallocator.h"

namespace {

pthread_mutex_t rdb_callid_lock = PTHREAD_MUTEX_INITIALIZER;
thread_local int last_busy_retries = 0;

constexpr int kBusyRetries = 100;

// Steps with the busy retry; the raw SQLite result.
int step_raw(sqlite3_stmt *stmt) {
  int rc = zlvsql_step(stmt);
  int k = 0;
  while (rc == SQLITE_BUSY && k < kBusyRetries) {
    ++k;
    // The wait grows by 1 ms per retry. The 100 sleeps add up to 1 + 2 + ... + 100 = 5050 ms, with
    // 100 steps tried in all before SQLITE_BUSY is handed back.
    usleep(useconds_t(1000 * k));
    if (k == kBusyRetries) break;  // the 100th sleep ends the retries
    rc = zlvsql_step(stmt);
  }
  last_busy_retries = k;
  return rc;
}

}  // namespace

RecordAllocSlot zlvrecord_nothing_saved() { return &zlvtlsallocator_none; }

void zlvrecord_push_allocator(RecordAllocSlot *slot, Allocator *a) { zlvtlsallocator_save(slot, a); }

void zlvrecord_pop_allocator(RecordAllocSlot *slot) { zlvtlsallocator_restore_saved(slot); }

int zlvrecord_last_busy_retries() { return last_busy_retries; }

int zlvrecord_map_sqlite_error(int code) {
  if (code == 0) return 0;
  int a = code < 0 ? -code : code;
  // Magnitudes from 1000 up pass through, so a code already translated survives a second pass. The
  // sign is kept: 5 gives 1808 and -5 gives -1808, while an unlisted 19 gives 1813.
  if (a >= 1000) return code;
  int s;
  switch (a) {
    case 5: s = 1808; break;
    case 7: s = 1001; break;
    case 8: case 13: s = 1803; break;
    case 10: s = 1426; break;
    case 11: case 16: case 24: case 26: s = 1424; break;
    case 14: s = 1801; break;
    case 17: s = 1811; break;
    case 18: s = 1208; break;
    case 20: case 21: s = 1003; break;
    default: s = 1813; break;
  }
  return code < 0 ? -s : s;
}

int zlvrecord_open_db(const char *path, sqlite3 **db) {
  *db = nullptr;
  // SQLite can hand back a connection even when the open fails, so *db must be closed in that case
  // too.
  int rc = zlvsql_open_v2(path, db, 0x10006, nullptr);
  if (rc == SQLITE_OK) rc = zlvsql_busy_timeout(*db, 1);
  return zlvrecord_map_sqlite_error(rc);
}

int zlvrecord_close_db(sqlite3 *db) {
  if (db == nullptr) return 0;
  return zlvrecord_map_sqlite_error(zlvsql_close(db));
}

int zlvrecord_sql_prepare(sqlite3 *db, sqlite3_stmt **stmt, const char *sql, int length) {
  return zlvrecord_map_sqlite_error(zlvsql_prepare_v2(db, sql, length, stmt, nullptr));
}

int zlvrecord_sql_step(sqlite3 *, sqlite3_stmt *stmt) {
  int rc = step_raw(stmt);
  // Only SQLITE_DONE counts as success. A statement that yields a row comes back as 1813, so this
  // suits inserts and not queries.
  return rc == SQLITE_DONE ? 0 : zlvrecord_map_sqlite_error(rc);
}

int zlvrecord_sql_reset(sqlite3 *, sqlite3_stmt *stmt) {
  return zlvrecord_map_sqlite_error(zlvsql_reset(stmt));
}

int zlvrecord_sql_finalize(sqlite3 *, sqlite3_stmt *stmt) {
  if (stmt == nullptr) return 0;
  return zlvrecord_map_sqlite_error(zlvsql_finalize(stmt));
}

int zlvrecord_sql_bind_int64(sqlite3 *, sqlite3_stmt *stmt, int index, int64_t value) {
  return zlvrecord_map_sqlite_error(zlvsql_bind_int64(stmt, index, value));
}

int zlvrecord_sql_bind_dbl(sqlite3 *, sqlite3_stmt *stmt, int index, double value) {
  return zlvrecord_map_sqlite_error(zlvsql_bind_double(stmt, index, value));
}

int zlvrecord_sql_bind_text(sqlite3 *, sqlite3_stmt *stmt, int index, const char *text,
                            int64_t length) {
  // SQLite takes this length as an int, so 2^31 bytes or more are refused. A negative length means
  // up to the first NUL.
  if (length >= (int64_t(1) << 31)) return 1810;
  return zlvrecord_map_sqlite_error(
      zlvsql_bind_text(stmt, index, text, int(length < 0 ? -1 : length), SQLITE_STATIC));
}

int zlvrecord_sql_bind_chr(sqlite3 *, sqlite3_stmt *stmt, int index, int value) {
  // Going through signed char gives the same number whether plain char is signed or not: 200 is
  // stored as -56.
  return zlvrecord_map_sqlite_error(zlvsql_bind_int64(stmt, index, int64_t(static_cast<signed char>(value))));
}

int zlvrecord_sql_bind_null(sqlite3 *, sqlite3_stmt *stmt, int index) {
  return zlvrecord_map_sqlite_error(zlvsql_bind_null(stmt, index));
}

namespace {

// One-shot statement: prepare, optional bind, step, finalize. 0 or 1813.
enum class Bind { none, int64, text };

int one_shot(sqlite3 *db, const char *sql, Bind bind, int64_t v, const char *text) {
  sqlite3_stmt *st = nullptr;
  int rc = zlvsql_prepare_v2(db, sql, int(std::strlen(sql)), &st, nullptr);
  if (rc == SQLITE_OK) {
    if (bind == Bind::int64) rc = zlvsql_bind_int64(st, 1, v);
    if (bind == Bind::text) rc = zlvsql_bind_text(st, 1, text, -1, SQLITE_STATIC);
    if (rc == SQLITE_OK) {
      rc = step_raw(st);
      if (rc == SQLITE_DONE) rc = SQLITE_OK;
    }
  }
  int fr = st != nullptr ? zlvsql_finalize(st) : SQLITE_OK;
  return rc == SQLITE_OK && fr == SQLITE_OK ? 0 : 1813;
}

// Runs a one-parameter text query and reads column 0 of its rows (the last
// row wins). *value is left alone on failure.
int query_int64(sqlite3 *db, const char *sql, const char *text, int64_t *value) {
  sqlite3_stmt *st = nullptr;
  // Stays 0 when the query has no rows, which still counts as success.
  int64_t v = 0;
  int rc = zlvsql_prepare_v2(db, sql, int(std::strlen(sql)), &st, nullptr);
  if (rc == SQLITE_OK) rc = zlvsql_bind_text(st, 1, text, -1, SQLITE_STATIC);
  if (rc == SQLITE_OK) {
    rc = step_raw(st);
    while (rc == SQLITE_ROW) {
      v = zlvsql_column_int64(st, 0);
      rc = step_raw(st);
    }
    if (rc == SQLITE_DONE) rc = SQLITE_OK;
  }
  int fr = st != nullptr ? zlvsql_finalize(st) : SQLITE_OK;
  if (rc != SQLITE_OK || fr != SQLITE_OK) return 1813;
  *value = v;
  return 0;
}

}  // namespace

int zlvrecord_sql_exec(sqlite3 *db, const char *sql) { return one_shot(db, sql, Bind::none, 0, nullptr); }

int zlvrecord_sql_exec_int64(sqlite3 *db, const char *sql, int64_t value) {
  return one_shot(db, sql, Bind::int64, value, nullptr);
}

int zlvrecord_sql_exec_text(sqlite3 *db, const char *sql, const char *text) {
  return one_shot(db, sql, Bind::text, 0, text);
}

// A deferred transaction takes no database lock until its first read or write, so a busy database
// shows up in a later statement.
int zlvrecord_begin(sqlite3 *db) { return zlvrecord_sql_exec(db, "BEGIN DEFERRED TRANSACTION;"); }

int zlvrecord_commit(sqlite3 *db) { return zlvrecord_sql_exec(db, "COMMIT TRANSACTION;"); }

// An id of 0 means not found; zlvrecord_call_begin adds the name when it sees it.
int zlvrecord_sql_query_id_by_text(sqlite3 *db, const char *sql, const char *text, int64_t *id) {
  *id = 0;
  return query_int64(db, sql, text, id);
}

int zlvrecord_sql_table_exists(sqlite3 *db, const char *table, int *exists) {
  int64_t n = 0;
  int rc = query_int64(db, "SELECT COUNT(name) FROM sqlite_master WHERE type='table' AND name=?1;",
                       table, &n);
  if (rc == 0) *exists = n != 0 ? 1 : 0;
  return rc;
}

// The lock spans the lookup, the inserts and the id read, so threads of this process take turns.
// For a new name the first select leaves fid at 0, the insert adds it, and the second select reads
// its id, say 7, for the calls row.
int zlvrecord_call_begin(sqlite3 *db, const char *name, int64_t *call_id) {
  static const char *kSelect = "SELECT id FROM functions WHERE name = ?;";
  pthread_mutex_lock(&rdb_callid_lock);
  int64_t fid = 0;
  int rc = zlvrecord_sql_query_id_by_text(db, kSelect, name, &fid);
  if (rc == 0 && fid == 0) {
    rc = zlvrecord_sql_exec_text(db, "INSERT INTO functions (name) VALUES (?);", name);
    if (rc == 0) rc = zlvrecord_sql_query_id_by_text(db, kSelect, name, &fid);
  }
  if (rc == 0) rc = zlvrecord_sql_exec_int64(db, "insert into calls (func_id) values (?)", fid);
  // Must come right after the calls insert: the connection reports its latest insert, which before
  // that could be the functions row.
  if (rc == 0) *call_id = zlvsql_last_insert_rowid(db);
  pthread_mutex_unlock(&rdb_callid_lock);
  return rc;
}
