// The SQLite routines of the call recorder, bound to the SQLite library at
// the first recording rather than when the library is loaded.
//
// SQLite is built to bind all of its own symbols at load time, which
// costs every process that links this library some 1,600 symbol lookups
// before main, also the many that never record a call. Each routine here
// has the signature and result codes of its SQLite namesake; while the
// SQLite library cannot be opened, zlvsql_open_v2 answers SQLITE_CANTOPEN
// and leaves no connection, so nothing else is ever reached.
#pragma once

#include <sqlite3.h>

#include <cstdint>

int zlvsql_open_v2(const char *path, sqlite3 **db, int flags, const char *vfs);
int zlvsql_busy_timeout(sqlite3 *db, int ms);
int zlvsql_close(sqlite3 *db);
int zlvsql_prepare_v2(sqlite3 *db, const char *sql, int length, sqlite3_stmt **stmt, const char **tail);
int zlvsql_step(sqlite3_stmt *stmt);
int zlvsql_reset(sqlite3_stmt *stmt);
int zlvsql_finalize(sqlite3_stmt *stmt);
int zlvsql_bind_int64(sqlite3_stmt *stmt, int index, sqlite3_int64 value);
int zlvsql_bind_double(sqlite3_stmt *stmt, int index, double value);
int zlvsql_bind_text(sqlite3_stmt *stmt, int index, const char *text, int length, void (*destructor)(void *));
int zlvsql_bind_null(sqlite3_stmt *stmt, int index);
sqlite3_int64 zlvsql_column_int64(sqlite3_stmt *stmt, int column);
sqlite3_int64 zlvsql_last_insert_rowid(sqlite3 *db);
