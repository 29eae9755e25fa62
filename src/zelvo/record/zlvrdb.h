// Access layer between the call recorder and SQLite: one connection per
// recording phase, transactions, statements with a busy retry, the start of
// a recorded call and the translation of SQLite result codes into library
// status codes. Nothing here keeps state between calls but the lock that
// serialises function and call rows.
#pragma once

#include <cstdint>

#include "zelvo/runtime/zlvallocator.h"

struct sqlite3;
struct sqlite3_stmt;

// Saved-allocator slot of one phase; starts as zlvrecord_nothing_saved().
using RecordAllocSlot = const Allocator *;
RecordAllocSlot zlvrecord_nothing_saved();
// *slot := the thread's current allocator, which becomes a.
void zlvrecord_push_allocator(RecordAllocSlot *slot, Allocator *a);
// Reinstates the saved allocator unless nothing is saved; safe to repeat.
void zlvrecord_pop_allocator(RecordAllocSlot *slot);

int zlvrecord_map_sqlite_error(int code);

int zlvrecord_open_db(const char *path, sqlite3 **db);
int zlvrecord_close_db(sqlite3 *db);
int zlvrecord_begin(sqlite3 *db);
int zlvrecord_commit(sqlite3 *db);

int zlvrecord_sql_exec(sqlite3 *db, const char *sql);
int zlvrecord_sql_exec_int64(sqlite3 *db, const char *sql, int64_t value);
int zlvrecord_sql_exec_text(sqlite3 *db, const char *sql, const char *text);
int zlvrecord_sql_query_id_by_text(sqlite3 *db, const char *sql, const char *text, int64_t *id);
int zlvrecord_sql_table_exists(sqlite3 *db, const char *table, int *exists);

int zlvrecord_sql_prepare(sqlite3 *db, sqlite3_stmt **stmt, const char *sql, int length);
int zlvrecord_sql_step(sqlite3 *db, sqlite3_stmt *stmt);
int zlvrecord_sql_reset(sqlite3 *db, sqlite3_stmt *stmt);
int zlvrecord_sql_finalize(sqlite3 *db, sqlite3_stmt *stmt);
int zlvrecord_sql_bind_int64(sqlite3 *db, sqlite3_stmt *stmt, int index, int64_t value);
int zlvrecord_sql_bind_dbl(sqlite3 *db, sqlite3_stmt *stmt, int index, double value);
// The text is not copied: it must stay valid until the statement is stepped.
int zlvrecord_sql_bind_text(sqlite3 *db, sqlite3_stmt *stmt, int index, const char *text,
                            int64_t length);
int zlvrecord_sql_bind_chr(sqlite3 *db, sqlite3_stmt *stmt, int index, int value);
int zlvrecord_sql_bind_null(sqlite3 *db, sqlite3_stmt *stmt, int index);

// Looks the operation's name up (adding it when new), inserts the calls row
// and gives its id. 0 or 1813.
int zlvrecord_call_begin(sqlite3 *db, const char *name, int64_t *call_id);

// Test hook: the number of busy retries of the last zlvrecord_sql_step on
// this thread.
int zlvrecord_last_busy_retries();
