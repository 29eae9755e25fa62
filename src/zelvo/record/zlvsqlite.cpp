/*
 * Writes the arguments and return values of recorded calls as database rows. An argument becomes
 * one parameters row, which describes it, and arguments rows that hold its values: one for a
 * scalar, a null or an empty array, otherwise one per element. The public functions wrap their
 * input in a Value and pass it to single_row, array_rows or return_row, which prepare, bind, step
 * and finalize. Text in the API encoding is converted first, and a copy made for that is freed
 * after the row is written. No function here begins or commits a transaction.
 */
#include "zelvo/record/zlvsqlite.h"

#include <cstring>

#include "zelvo/env/env.h"
#include "zelvo/record/zlvrdb.h"
#include "zelvo/record/zlvsqlbind.h"
#include "zelvo/runtime/zlvicu.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

// The id is left out: an INTEGER primary key is SQLite's row id, so SQLite assigns it and
// param_row reads it back.
const char kParamSql[] =
    "INSERT INTO parameters (number, data_type, param_type, arg_type) VALUES (?, ?, ?, ?);";
// Placeholders 1 to 3 are the key and 4 to 7 the value columns chr, dbl, int and txt, the
// positions bind_value uses. One left unbound is stored as NULL.
const char kArgSql[] =
    "insert into arguments (call_id, param_id, param_index, chr_value, dbl_value, int_value, "
    "txt_value) values (?, ?, ?, ?, ?, ?, ?);";
const char kReturnSql[] =
    "insert into return_values (call_id, data_type, arg_type,                            "
    "dbl_value, int_value, txt_value)  values (?, ?, ?, ?, ?, ?);";

// Writes the parameters row; *id receives its row id. 0 or 1.
int param_row(sqlite3 *db, int number, int type, int direction, int arg_type, int64_t *id) {
  sqlite3_stmt *st = nullptr;
  int rc = zlvrecord_sql_prepare(db, &st, kParamSql, int(sizeof kParamSql - 1));
  if (rc == 0) rc = zlvrecord_sql_bind_int64(db, st, 1, number);
  if (rc == 0) rc = zlvrecord_sql_bind_int64(db, st, 2, type);
  if (rc == 0) rc = zlvrecord_sql_bind_int64(db, st, 3, direction);
  if (rc == 0) rc = zlvrecord_sql_bind_int64(db, st, 4, arg_type);
  if (rc == 0) rc = zlvrecord_sql_step(db, st);
  // The last row id belongs to the connection, so it is taken here, before another insert on it
  // can replace the value.
  if (rc == 0) *id = zlvsql_last_insert_rowid(db);
  int fr = zlvrecord_sql_finalize(db, st);
  return rc == 0 && fr == 0 ? 0 : 1;
}

// A prepared arguments statement with call id, parameter id and first index bound.
int arg_stmt(sqlite3 *db, int64_t call, int64_t pid, int index, sqlite3_stmt **st) {
  // On failure *st may still hold a statement, so callers finalize it whatever this returns.
  int rc = zlvrecord_sql_prepare(db, st, kArgSql, int(sizeof kArgSql - 1));
  if (rc == 0) rc = zlvrecord_sql_bind_int64(db, *st, 1, call);
  if (rc == 0) rc = zlvrecord_sql_bind_int64(db, *st, 2, pid);
  if (rc == 0) rc = zlvrecord_sql_bind_int64(db, *st, 3, index);
  return rc;
}

// The arg type decides which field is read: i for chr and int, d for dbl, t with len for text. A
// len of -1 means the text runs to its NUL.
struct Value {
  int64_t i = 0;
  double d = 0.0;
  const char *t = nullptr;
  int64_t len = -1;
};

// Binds at most one of the value columns. A null text and the types without a value bind nothing
// and still succeed, so on a fresh statement these columns stay NULL.
int bind_value(sqlite3 *db, sqlite3_stmt *st, int arg_type, const Value &v) {
  switch (arg_type) {
    case REC_ARG_CHR: return zlvrecord_sql_bind_chr(db, st, 4, int(v.i));
    case REC_ARG_DBL: return zlvrecord_sql_bind_dbl(db, st, 5, v.d);
    case REC_ARG_INT: return zlvrecord_sql_bind_int64(db, st, 6, v.i);
    case REC_ARG_TXT:
      return v.t != nullptr ? zlvrecord_sql_bind_text(db, st, 7, v.t, v.len) : 0;
    default: return 0;
  }
}

// One parameters row and one arguments row.
int single_row(sqlite3 *db, int64_t call, int number, int index, int type, int direction,
               int arg_type, const Value &v) {
  int64_t pid = 0;
  // The parameters row comes first because the arguments row needs its id. If the second insert
  // fails, the first is not undone here.
  if (param_row(db, number, type, direction, arg_type, &pid) != 0) return 1;
  sqlite3_stmt *st = nullptr;
  // A null argument gets index -1 whatever index was passed, so it cannot be taken for element 0.
  int rc = arg_stmt(db, call, pid, arg_type == REC_ARG_NULL ? -1 : index, &st);
  if (rc == 0) rc = bind_value(db, st, arg_type, v);
  if (rc == 0) rc = zlvrecord_sql_step(db, st);
  int fr = zlvrecord_sql_finalize(db, st);
  return rc == 0 && fr == 0 ? 0 : 1;
}

// Converts text from the API encoding; *use is the text to bind, *owned
// the copy to free (null when none was made).
int convert(ZLVENV *env, const char *text, const char **use, char **owned) {
  *use = text;
  *owned = nullptr;
  // Without an environment or a text the input is passed on as it is, and *owned stays null.
  if (env == nullptr || text == nullptr) return 0;
  return zlvicu_to_internal(env, text, use, owned);
}

// convert makes no copy when env is null, so env is dereferenced only when there is one.
void release(ZLVENV *env, char **owned) {
  if (*owned != nullptr) zlvsys_free(env->allocator, owned);
}

// Shared array procedure. elem(i, &v) fills the value of element i.
template <typename Elem>
int array_rows(ZLVENV *env, sqlite3 *db, int64_t call, int number, int type, int direction,
               int arg_type, const void *a, int64_t count, Elem elem) {
  // A null array is recorded as a null argument, even with a count above 0; the arg type passed in
  // is then not used.
  if (a == nullptr) return single_row(db, call, number, -1, type, direction, REC_ARG_NULL, Value{});
  // An empty array still gets a row, at index 0 with a zero value: count 0 of an int array gives
  // param_index 0 and int_value 0, and a string array gives the text "0".
  if (count == 0) {
    Value z;
    char *owned = nullptr;
    if (arg_type == REC_ARG_TXT) {
      if (convert(env, "0", &z.t, &owned) != 0) return 1;
    }
    int rc = single_row(db, call, number, 0, type, direction, arg_type, z);
    release(env, &owned);
    return rc;
  }
  int64_t pid = 0;
  if (param_row(db, number, type, direction, arg_type, &pid) != 0) return 1;
  sqlite3_stmt *st = nullptr;
  // One statement serves all elements. For the int array {7, 9} passed as parameter 3 there is one
  // parameters row with number 3, then arguments rows with index 0 and value 7, and index 1 and
  // value 9. A negative count writes the parameters row alone.
  int rc = arg_stmt(db, call, pid, 0, &st);
  for (int64_t i = 0; rc == 0 && i < count; ++i) {
    Value v;
    elem(i, &v);
    rc = zlvrecord_sql_bind_int64(db, st, 3, i);
    if (rc == 0) {
      // Bindings outlive a reset, and bind_value skips a null text, so NULL has to be bound
      // explicitly. For {"ab", null} the second row would otherwise repeat "ab".
      if (arg_type == REC_ARG_TXT && v.t == nullptr)
        rc = zlvrecord_sql_bind_null(db, st, 7);
      else
        rc = bind_value(db, st, arg_type, v);
    }
    if (rc == 0) rc = zlvrecord_sql_step(db, st);
    // SQLite refuses new bindings on a stepped statement until it is reset. The call id and
    // parameter id stay bound for the next element.
    if (rc == 0) rc = zlvrecord_sql_reset(db, st);
  }
  int fr = zlvrecord_sql_finalize(db, st);
  return rc == 0 && fr == 0 ? 0 : 1;
}

// return_values has call_id as its key, so a second return row for the same call fails and gives
// 1. The table has no chr column; a null text leaves txt_value NULL.
int return_row(sqlite3 *db, int64_t call, int type, int arg_type, const Value &v) {
  sqlite3_stmt *st = nullptr;
  int rc = zlvrecord_sql_prepare(db, &st, kReturnSql, int(sizeof kReturnSql - 1));
  if (rc == 0) rc = zlvrecord_sql_bind_int64(db, st, 1, call);
  if (rc == 0) rc = zlvrecord_sql_bind_int64(db, st, 2, type);
  if (rc == 0) rc = zlvrecord_sql_bind_int64(db, st, 3, arg_type);
  if (rc == 0) {
    if (arg_type == REC_ARG_DBL) rc = zlvrecord_sql_bind_dbl(db, st, 4, v.d);
    if (arg_type == REC_ARG_INT) rc = zlvrecord_sql_bind_int64(db, st, 5, v.i);
    if (arg_type == REC_ARG_TXT && v.t != nullptr) rc = zlvrecord_sql_bind_text(db, st, 6, v.t, -1);
  }
  if (rc == 0) rc = zlvrecord_sql_step(db, st);
  int fr = zlvrecord_sql_finalize(db, st);
  return rc == 0 && fr == 0 ? 0 : 1;
}

}  // namespace

int zlvrecord_row_int(sqlite3 *db, int64_t call, int number, int index, int type, int direction,
                      int64_t value) {
  Value v;
  v.i = value;
  return single_row(db, call, number, index, type, direction, REC_ARG_INT, v);
}

int zlvrecord_row_dbl(sqlite3 *db, int64_t call, int number, int index, int type, int direction,
                      double value) {
  Value v;
  v.d = value;
  return single_row(db, call, number, index, type, direction, REC_ARG_DBL, v);
}

// Binds the text as given, so it must already be in the internal encoding; zlvrecord_arg_txt is
// the variant that converts. A negative length reads up to the NUL.
int zlvrecord_row_txt(sqlite3 *db, int64_t call, int number, int index, int type, int direction,
                      const char *text, int64_t length) {
  Value v;
  v.t = text;
  v.len = length;
  return single_row(db, call, number, index, type, direction, REC_ARG_TXT, v);
}

int zlvrecord_arg_int(ZLVENV *, sqlite3 *db, int64_t call, int number, int index, int type,
                      int direction, int64_t value) {
  return zlvrecord_row_int(db, call, number, index, type, direction, value);
}

int zlvrecord_arg_dbl(ZLVENV *, sqlite3 *db, int64_t call, int number, int index, int type,
                      int direction, double value) {
  return zlvrecord_row_dbl(db, call, number, index, type, direction, value);
}

int zlvrecord_arg_chr(ZLVENV *, sqlite3 *db, int64_t call, int number, int index, int type,
                      int direction, int value) {
  Value v;
  v.i = value;
  return single_row(db, call, number, index, type, direction, REC_ARG_CHR, v);
}

int zlvrecord_arg_txt(ZLVENV *env, sqlite3 *db, int64_t call, int number, int index, int type,
                      int direction, const char *text, int64_t length) {
  const char *use = nullptr;
  char *owned = nullptr;
  int rc = convert(env, text, &use, &owned);
  // Nothing has been written yet, and the conversion's own code is returned, not the 1 of the row
  // writers.
  if (rc != 0) return rc;
  // A converted copy ends at its first NUL: bind it whole rather than read
  // beyond it by the caller's length.
  int rc2 = zlvrecord_row_txt(db, call, number, index, type, direction, use,
                              owned != nullptr ? -1 : length);
  // Freed only now, because the bound text has to stay valid until the insert has run.
  release(env, &owned);
  return rc2;
}

int zlvrecord_arg_null(ZLVENV *, sqlite3 *db, int64_t call, int number, int type, int direction) {
  return single_row(db, call, number, -1, type, direction, REC_ARG_NULL, Value{});
}

int zlvrecord_arg_int_array(ZLVENV *env, sqlite3 *db, int64_t call, int number, int type,
                            int direction, const int32_t *a, int64_t count) {
  return array_rows(env, db, call, number, type, direction, REC_ARG_INT, a, count,
                    [a](int64_t i, Value *v) { v->i = a[i]; });
}

int zlvrecord_arg_long_array(ZLVENV *env, sqlite3 *db, int64_t call, int number, int type,
                             int direction, const int64_t *a, int64_t count) {
  return array_rows(env, db, call, number, type, direction, REC_ARG_INT, a, count,
                    [a](int64_t i, Value *v) { v->i = a[i]; });
}

int zlvrecord_arg_dbl_array(ZLVENV *env, sqlite3 *db, int64_t call, int number, int type,
                            int direction, const double *a, int64_t count) {
  return array_rows(env, db, call, number, type, direction, REC_ARG_DBL, a, count,
                    [a](int64_t i, Value *v) { v->d = a[i]; });
}

int zlvrecord_arg_chr_array(ZLVENV *env, sqlite3 *db, int64_t call, int number, int type,
                            int direction, const char *a, int64_t count) {
  // The cast fixes the sign whatever the platform's char is: byte 0xE9 is stored as -23, not 233.
  return array_rows(env, db, call, number, type, direction, REC_ARG_CHR, a, count,
                    [a](int64_t i, Value *v) { v->i = static_cast<signed char>(a[i]); });
}

int zlvrecord_arg_str_array(ZLVENV *env, sqlite3 *db, int64_t call, int number, int type,
                            int direction, const char *const *a, int64_t count) {
  return array_rows(env, db, call, number, type, direction, REC_ARG_TXT, a, count,
                    [a](int64_t i, Value *v) { v->t = a[i]; });
}

int zlvrecord_arg_byte_array(ZLVENV *env, sqlite3 *db, int64_t call, int number, int type,
                             int direction, const unsigned char *a, int64_t count) {
  // Bytes go to int_value, read as signed: 200 is stored as -56.
  return array_rows(env, db, call, number, type, direction, REC_ARG_INT, a, count,
                    [a](int64_t i, Value *v) { v->i = static_cast<signed char>(a[i]); });
}

int zlvrecord_arg_paramset_array(ZLVENV *env, sqlite3 *db, int64_t call, int number, int type,
                                 int direction, const void *const *a, int64_t count) {
  // Stores the addresses as integers; the objects they point to are not read.
  return array_rows(env, db, call, number, type, direction, REC_ARG_INT, a, count,
                    [a](int64_t i, Value *v) { v->i = int64_t(reinterpret_cast<intptr_t>(a[i])); });
}

int zlvrecord_return_int(ZLVENV *, sqlite3 *db, int64_t call, int type, int64_t value) {
  Value v;
  v.i = value;
  return return_row(db, call, type, REC_ARG_INT, v);
}

int zlvrecord_return_dbl(ZLVENV *, sqlite3 *db, int64_t call, int type, double value) {
  Value v;
  v.d = value;
  return return_row(db, call, type, REC_ARG_DBL, v);
}

// A null text passes through convert unchanged and still gets a row of text type, with txt_value
// NULL.
int zlvrecord_return_txt(ZLVENV *env, sqlite3 *db, int64_t call, int type, const char *text) {
  Value v;
  char *owned = nullptr;
  int rc = convert(env, text, &v.t, &owned);
  if (rc != 0) return rc;
  rc = return_row(db, call, type, REC_ARG_TXT, v);
  release(env, &owned);
  return rc;
}
