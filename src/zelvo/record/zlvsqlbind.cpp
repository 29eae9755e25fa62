/*
 * Loads SQLite at run time and forwards the recorder's calls to it through a table of function
 * pointers. The first zlvsql_open_v2 runs bind_sql exactly once, which fills g_sql and sets
 * g_bound only if every routine was found. The other forwarders do not load anything: they test
 * g_bound and give a fixed answer while it is false, so a connection has to be opened first.
 */
#include "zelvo/record/zlvsqlbind.h"

#include "zelvo/runtime/zlvlibbind.h"

// The library's path as the build found it, when it found one.
#ifndef ZELVO_SQLITE_LIBRARY
#define ZELVO_SQLITE_LIBRARY nullptr
#endif

#include <pthread.h>

namespace {

// decltype takes each pointer type from sqlite3.h without using the function, so a signature
// mismatch fails to compile and no link-time reference to SQLite arises.
struct SqlTable {
  decltype(&sqlite3_open_v2) open_v2;
  decltype(&sqlite3_busy_timeout) busy_timeout;
  decltype(&sqlite3_close) close;
  decltype(&sqlite3_prepare_v2) prepare_v2;
  decltype(&sqlite3_step) step;
  decltype(&sqlite3_reset) reset;
  decltype(&sqlite3_finalize) finalize;
  decltype(&sqlite3_bind_int64) bind_int64;
  decltype(&sqlite3_bind_double) bind_double;
  decltype(&sqlite3_bind_text) bind_text;
  decltype(&sqlite3_bind_null) bind_null;
  decltype(&sqlite3_column_int64) column_int64;
  decltype(&sqlite3_last_insert_rowid) last_insert_rowid;
};

SqlTable g_sql{};
bool g_bound = false;
pthread_once_t g_once = PTHREAD_ONCE_INIT;

// Opens the SQLite library the build found (or the system's by its run-time
// name) and takes every routine; with one missing none is used.
void bind_sql() {
  void *h = zlvlib_open_first({ZELVO_SQLITE_LIBRARY, "libsqlite3.so.0"});
  if (h == nullptr) return;
  // Filled locally and copied to g_sql only when complete. The && chain stops at the first missing
  // routine, so a partly filled table is never published.
  SqlTable t{};
  const bool all = zlvlib_bind(h, "sqlite3_open_v2", &t.open_v2) &&
                   zlvlib_bind(h, "sqlite3_busy_timeout", &t.busy_timeout) &&
                   zlvlib_bind(h, "sqlite3_close", &t.close) &&
                   zlvlib_bind(h, "sqlite3_prepare_v2", &t.prepare_v2) &&
                   zlvlib_bind(h, "sqlite3_step", &t.step) &&
                   zlvlib_bind(h, "sqlite3_reset", &t.reset) &&
                   zlvlib_bind(h, "sqlite3_finalize", &t.finalize) &&
                   zlvlib_bind(h, "sqlite3_bind_int64", &t.bind_int64) &&
                   zlvlib_bind(h, "sqlite3_bind_double", &t.bind_double) &&
                   zlvlib_bind(h, "sqlite3_bind_text", &t.bind_text) &&
                   zlvlib_bind(h, "sqlite3_bind_null", &t.bind_null) &&
                   zlvlib_bind(h, "sqlite3_column_int64", &t.column_int64) &&
                   zlvlib_bind(h, "sqlite3_last_insert_rowid", &t.last_insert_rowid);
  if (!all) {
    dlclose(h);
    return;
  }
  // The handle is deliberately not closed on this path: the pointers just stored are valid only
  // while the library stays loaded.
  g_sql = t;
  g_bound = true;
}

}  // namespace

int zlvsql_open_v2(const char *path, sqlite3 **db, int flags, const char *vfs) {
  // Threads that open at the same moment wait here until the binding has finished. The attempt is
  // not repeated, so if it fails, each later open in the process answers SQLITE_CANTOPEN as well.
  pthread_once(&g_once, bind_sql);
  if (!g_bound) {
    if (db != nullptr) *db = nullptr;
    return SQLITE_CANTOPEN;
  }
  return g_sql.open_v2(path, db, flags, vfs);
}

// The other routines work on a connection or a statement, which exist only
// after zlvsql_open_v2 succeeded and so bound the table.
int zlvsql_busy_timeout(sqlite3 *db, int ms) { return g_bound ? g_sql.busy_timeout(db, ms) : SQLITE_MISUSE; }
// With nothing bound there is nothing to close, so the answer is SQLITE_OK, as SQLite itself gives
// for a null connection. zlvsql_finalize does the same, which keeps clean-up after a failure from
// adding an error.
int zlvsql_close(sqlite3 *db) { return g_bound ? g_sql.close(db) : SQLITE_OK; }
int zlvsql_prepare_v2(sqlite3 *db, const char *sql, int length, sqlite3_stmt **stmt, const char **tail) {
  return g_bound ? g_sql.prepare_v2(db, sql, length, stmt, tail) : SQLITE_MISUSE;
}
int zlvsql_step(sqlite3_stmt *stmt) { return g_bound ? g_sql.step(stmt) : SQLITE_MISUSE; }
int zlvsql_reset(sqlite3_stmt *stmt) { return g_bound ? g_sql.reset(stmt) : SQLITE_MISUSE; }
int zlvsql_finalize(sqlite3_stmt *stmt) { return g_bound ? g_sql.finalize(stmt) : SQLITE_OK; }
int zlvsql_bind_int64(sqlite3_stmt *stmt, int index, sqlite3_int64 value) {
  return g_bound ? g_sql.bind_int64(stmt, index, value) : SQLITE_MISUSE;
}
int zlvsql_bind_double(sqlite3_stmt *stmt, int index, double value) {
  return g_bound ? g_sql.bind_double(stmt, index, value) : SQLITE_MISUSE;
}
int zlvsql_bind_text(sqlite3_stmt *stmt, int index, const char *text, int length, void (*destructor)(void *)) {
  return g_bound ? g_sql.bind_text(stmt, index, text, length, destructor) : SQLITE_MISUSE;
}
int zlvsql_bind_null(sqlite3_stmt *stmt, int index) { return g_bound ? g_sql.bind_null(stmt, index) : SQLITE_MISUSE; }
// This routine and zlvsql_last_insert_rowid return a value and no result code, so 0 stands in when
// unbound.
sqlite3_int64 zlvsql_column_int64(sqlite3_stmt *stmt, int column) {
  return g_bound ? g_sql.column_int64(stmt, column) : 0;
}
sqlite3_int64 zlvsql_last_insert_rowid(sqlite3 *db) { return g_bound ? g_sql.last_insert_rowid(db) : 0; }
