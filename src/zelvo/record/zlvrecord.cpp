/*
 * Creates the database file that receives an environment's recorded calls, and defines the shared
 * control record and the id tables stored in it. zlvrecord_create_db makes a uniquely named file,
 * opens it, lets fill_schema write tables, version row and enum rows in one transaction, and
 * closes it, so that only the file and its path remain. The enum rows give names to the ids that
 * the parameters and return_values tables refer to.
 */
#include "zelvo/record/zlvrecord.h"

#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "zelvo/api/apitables.h"
#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/record/zlvr.h"
#include "zelvo/record/zlvrdb.h"
#include "zelvo/runtime/utildisk.h"

// Constant-initialised, mutex included, so it is ready before any start-up function runs.
// Environments that record point at this one object.
RecordDb zlvrecord_db = {&zlvrecord_recording_set, &api_normal_set, 0, PTHREAD_MUTEX_INITIALIZER};

const RecordEnumRow zlvrecord_arg_types[6] = {
    {1, "ARG_TYPE_CHR"}, {2, "ARG_TYPE_INT"},  {3, "ARG_TYPE_DBL"},
    {4, "ARG_TYPE_TXT"}, {5, "ARG_TYPE_NULL"}, {6, "ARG_TYPE_VOID"},
};

const RecordEnumRow zlvrecord_param_types[2] = {{1, "PARAM_TYPE_INPUT"}, {2, "PARAM_TYPE_OUTPUT"}};

// Each id must equal the RecordDataType enumerator of the same type, which counts up from 1:
// DT_DBL is the 24th enumerator and row 24 is DATA_TYPE_DBL. A new type goes at the end of both,
// and the array bounds and the count passed in fill_schema change with it.
const RecordEnumRow zlvrecord_data_types[54] = {
    {1, "DATA_TYPE_ZLVENV_PTR"},
    {2, "DATA_TYPE_INT"},
    {3, "DATA_TYPE_ZLVINT"},
    {4, "DATA_TYPE_INT_PTR"},
    {5, "DATA_TYPE_CHR_CONST_PTR"},
    {6, "DATA_TYPE_ZLVLP_PTR"},
    {7, "DATA_TYPE_ZLVDIM"},
    {8, "DATA_TYPE_DBL_CONST_PTR"},
    {9, "DATA_TYPE_CHR_CONST_PTR_CONST_PTR"},
    {10, "DATA_TYPE_CHR_PTR_PTR"},
    {11, "DATA_TYPE_ZLVNNZ"},
    {12, "DATA_TYPE_ZLVNNZ_CONST_PTR"},
    {13, "DATA_TYPE_ZLVDIM_CONST_PTR"},
    {14, "DATA_TYPE_DBL_PTR"},
    {15, "DATA_TYPE_INT_CONST_PTR"},
    {16, "DATA_TYPE_ZLVLP_PTR_PTR"},
    {17, "DATA_TYPE_ZLVENV_PTR_PTR"},
    {18, "DATA_TYPE_ZLVCHNL_PTR"},
    {19, "DATA_TYPE_ZLVFILE_PTR"},
    {20, "DATA_TYPE_VOID_PTR"},
    {21, "DATA_TYPE_VOID_PTR_PTR"},
    {22, "DATA_TYPE_FUNC_PTR"},
    {23, "DATA_TYPE_FUNC_PTR_PTR"},
    {24, "DATA_TYPE_DBL"},
    {25, "DATA_TYPE_ZLVNET_PTR"},
    {26, "DATA_TYPE_ZLVNET_CONST_PTR"},
    {27, "DATA_TYPE_ZLVCHNL_PTR_PTR"},
    {28, "DATA_TYPE_CHR_PTR"},
    {29, "DATA_TYPE_ZLVSIZE"},
    {30, "DATA_TYPE_ZLVSIZE_PTR"},
    {31, "DATA_TYPE_ZLVINT_PTR"},
    {32, "DATA_TYPE_ZLVFILE_PTR_PTR"},
    {33, "DATA_TYPE_ZLVLONG"},
    {34, "DATA_TYPE_ZLVLONG_PTR"},
    {35, "DATA_TYPE_ZLVLONG_CONST_PTR"},
    {36, "DATA_TYPE_ELLIPSIS"},
    {37, "DATA_TYPE_INT_VOL_PTR"},
    {38, "DATA_TYPE_ZLVNET_PTR_PTR"},
    {39, "DATA_TYPE_ZLVDIM_PTR"},
    {40, "DATA_TYPE_ZLVNNZ_PTR"},
    {41, "DATA_TYPE_ZLVIODEV_PTR"},
    {42, "DATA_TYPE_ZLVBYTE_CONST_PTR"},
    {43, "DATA_TYPE_ZLVENV_CONST_PTR"},
    {44, "DATA_TYPE_ZLVLP_CONST_PTR"},
    {45, "DATA_TYPE_ZLVLP_CONST_PTR_PTR"},
    {46, "DATA_TYPE_ZLVCNT"},
    {47, "DATA_TYPE_ZLVCNT_PTR"},
    {48, "DATA_TYPE_ZLVCNT_CONST_PTR"},
    {49, "DATA_TYPE_ZLVSIZE_CONST_PTR"},
    {50, "DATA_TYPE_ZLVINT_CONST_PTR"},
    {51, "DATA_TYPE_ZLVPARAMSET_PTR"},
    {52, "DATA_TYPE_ZLVPARAMSET_CONST_PTR"},
    {53, "DATA_TYPE_ZLVPARAMSET_PTR_PTR"},
    {54, "DATA_TYPE_ZLVPARAMSET_CONST_PTR_CONST_PTR"},
};

// Gives the field itself, not a copy: zlvrecord_create_db writes and clears the file name through
// this pointer.
char *zlvrecord_path(ZLVENV *env) { return zlvparams_block1(env)->record_path; }

namespace {

const char kTemplate[] = "zelvo.db.XXXXXX";

const char *const kSchemaHead[] = {
    "PRAGMA foreign_keys=ON;",
    "CREATE TABLE `db_info` (  name TEXT NOT NULL,  version INTEGER NOT NULL,  sqlite_version "
    "TEXT NOT NULL,  platform TEXT NOT NULL DEFAULT 'UNKNOWN',  zelvo_version TEXT NOT NULL "
    "DEFAULT 'UNKNOWN');",
};
const char *const kSchemaCalls[] = {
    "CREATE TABLE functions (  id INTEGER NOT NULL,  name TEXT NOT NULL UNIQUE,  PRIMARY KEY(id) );",
    "CREATE TABLE calls (  id INTEGER NOT NULL,  func_id INTEGER NOT NULL,  PRIMARY KEY(id),  "
    "FOREIGN KEY(func_id) REFERENCES functions ( id ) );",
};
const char kEnumTemplate[] =
    "CREATE TABLE %s (  id INTEGER NOT NULL,  name TEXT NOT NULL UNIQUE,  PRIMARY KEY(id) );";
const char kParameters[] =
    "CREATE TABLE parameters ( id INTEGER NOT NULL, number INTEGER NOT NULL CHECK (number >= 0), "
    "data_type INTEGER NOT NULL, param_type INTEGER NOT NULL, arg_type INTEGER NOT NULL, "
    "PRIMARY KEY(id), FOREIGN KEY(data_type) REFERENCES data_types (id), FOREIGN "
    "KEY(param_type) REFERENCES param_types (id), FOREIGN KEY(arg_type) REFERENCES arg_types "
    "(id));";
// Joined into one statement by fill_schema. param_index is an element's position, with -1 for a
// null argument, hence the CHECK bound. The value columns may be NULL because a row fills at most
// the one that fits its arg_type.
const char *const kArgumentsParts[] = {
    "CREATE TABLE arguments ( ",
    "call_id INTEGER NOT NULL, ",
    "param_id INTEGER NOT NULL, ",
    "param_index INTEGER NOT NULL CHECK (param_index >= -1), ",
    "chr_value INTEGER, ",
    "dbl_value REAL, ",
    "int_value INTEGER, ",
    "txt_value TEXT, ",
    "PRIMARY KEY(call_id,param_id,param_index), ",
    "FOREIGN KEY(call_id) REFERENCES calls (id), ",
    "FOREIGN KEY(param_id) REFERENCES parameters (id));",
};
const char kReturnValues[] =
    "CREATE TABLE return_values (  call_id INTEGER NOT NULL,  data_type INTEGER NOT NULL,  "
    "arg_type INTEGER NOT NULL,  dbl_value REAL,  int_value INTEGER,  txt_value TEXT,  "
    "PRIMARY KEY(call_id),  FOREIGN KEY(`call_id`) REFERENCES calls ( id ),  "
    "FOREIGN KEY(`data_type`) REFERENCES data_types ( id ),  FOREIGN KEY(`arg_type`) "
    "REFERENCES arg_types ( id ) );";
const char kDbInfo[] =
    "INSERT INTO db_info (name, version, sqlite_version, platform, zelvo_version) VALUES "
    "('zlvrecording', ?, sqlite_version(), ?, ?);";

// Binds 4 as the version, then the platform and the library's version; SQLite supplies its own
// through sqlite_version(). The statement is finalized whatever failed before, and any failure
// becomes 1.
int db_info_row(sqlite3 *db) {
  sqlite3_stmt *st = nullptr;
  int rc = zlvrecord_sql_prepare(db, &st, kDbInfo, int(sizeof kDbInfo - 1));
  if (rc == 0) rc = zlvrecord_sql_bind_int64(db, st, 1, 4);
  if (rc == 0) rc = zlvrecord_sql_bind_text(db, st, 2, "x86-64_linux", -1);
  if (rc == 0) rc = zlvrecord_sql_bind_text(db, st, 3, env_version_string(), -1);
  if (rc == 0) rc = zlvrecord_sql_step(db, st);
  int fr = zlvrecord_sql_finalize(db, st);
  return rc == 0 && fr == 0 ? 0 : 1;
}

// One statement per row; a row that fails is left out and the rest go on.
void enum_rows(sqlite3 *db, const char *table, const RecordEnumRow *rows, int n) {
  char sql[96];
  std::snprintf(sql, sizeof sql, "INSERT INTO %s (id, name) VALUES (?, ?);", table);
  for (int i = 0; i < n; ++i) {
    sqlite3_stmt *st = nullptr;
    int rc = zlvrecord_sql_prepare(db, &st, sql, -1);
    if (rc == 0) rc = zlvrecord_sql_bind_int64(db, st, 1, rows[i].id);
    if (rc == 0) rc = zlvrecord_sql_bind_text(db, st, 2, rows[i].name, -1);
    if (rc == 0) (void)zlvrecord_sql_step(db, st);
    (void)zlvrecord_sql_finalize(db, st);
  }
}

// Once a step sets rc, the later ones are skipped and the commit is not reached. There is no
// rollback here: the caller closes the connection, which discards an open transaction, and deletes
// the file.
int fill_schema(sqlite3 *db) {
  int rc = zlvrecord_begin(db);
  for (const char *s : kSchemaHead)
    if (rc == 0) rc = zlvrecord_sql_exec(db, s);
  if (rc == 0) rc = db_info_row(db);
  for (const char *s : kSchemaCalls)
    if (rc == 0) rc = zlvrecord_sql_exec(db, s);
  const char *enums[] = {"arg_types", "data_types", "param_types"};
  for (const char *t : enums) {
    char sql[160];
    std::snprintf(sql, sizeof sql, kEnumTemplate, t);
    if (rc == 0) rc = zlvrecord_sql_exec(db, sql);
  }
  if (rc == 0) {
    enum_rows(db, "arg_types", zlvrecord_arg_types, 6);
    enum_rows(db, "data_types", zlvrecord_data_types, 54);
    enum_rows(db, "param_types", zlvrecord_param_types, 2);
  }
  if (rc == 0) rc = zlvrecord_sql_exec(db, kParameters);
  // strncat gets the room left less one byte for its NUL, so a statement grown past 640 bytes
  // would be cut short and not overrun the buffer.
  char args[640] = "";
  for (const char *p : kArgumentsParts) std::strncat(args, p, sizeof args - std::strlen(args) - 1);
  if (rc == 0) rc = zlvrecord_sql_exec(db, args);
  if (rc == 0) rc = zlvrecord_sql_exec(db, kReturnValues);
  if (rc == 0) rc = zlvrecord_commit(db);
  return rc;
}

}  // namespace

int zlvrecord_create_db(ZLVENV *env) {
  char *path = zlvrecord_path(env);
  RecordAllocSlot saved = zlvrecord_nothing_saved();
  // Every path below runs on to the single pop, so the allocator pushed here stays in place for
  // all the database work, closing included.
  zlvrecord_push_allocator(&saved, env->allocator);
  int rc = 0;
  int made = 0;
  // Copies all 16 bytes, the NUL included, into a field of RECORD_PATH_SIZE bytes. The X's are
  // then replaced in this copy, so the field ends up with the real file name.
  std::memcpy(path, kTemplate, sizeof kTemplate);
  utildisk_mkstemp(path, &rc);
  sqlite3 *db = nullptr;
  if (rc == 0) {
    made = 1;
    rc = zlvrecord_open_db(path, &db);
    // The new file is empty, which SQLite takes as a database without tables, so the schema gets
    // written. A file that already had db_info would be left as it is.
    int exists = 0;
    if (rc == 0) rc = zlvrecord_sql_table_exists(db, "db_info", &exists);
    if (rc == 0 && !exists) rc = fill_schema(db);
    // Closed on the failure paths too, since SQLite can hand back a connection even when opening
    // fails. An error from closing counts only if nothing failed earlier.
    int cr = zlvrecord_close_db(db);
    if (rc == 0) rc = cr;
  }
  zlvrecord_pop_allocator(&saved);
  // A failed creation leaves the environment unrecorded (see the recording
  // switch), so the file made for it would be written by nobody: removed.
  if (rc != 0) {
    if (made) (void)unlink(path);
    path[0] = '\0';
  }
  return rc;
}
