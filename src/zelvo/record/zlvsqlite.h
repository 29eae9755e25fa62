// Recorders: the rows that describe one argument, one array or the return
// value of a recorded call. Each returns 0 when all its rows were written,
// 1 on any database failure, or (text recorders) the code of a failed
// conversion from the API encoding, having written nothing.
#pragma once

#include <cstdint>

#include "zelvo.h"

struct sqlite3;

// Value kinds of the arg_types table.
constexpr int REC_ARG_CHR = 1;
constexpr int REC_ARG_INT = 2;
constexpr int REC_ARG_DBL = 3;
constexpr int REC_ARG_TXT = 4;
constexpr int REC_ARG_NULL = 5;

// Directions of the param_types table.
constexpr int REC_IN = 1;
constexpr int REC_OUT = 2;

int zlvrecord_arg_int(ZLVENV *env, sqlite3 *db, int64_t call, int number, int index, int type,
                      int direction, int64_t value);
int zlvrecord_arg_dbl(ZLVENV *env, sqlite3 *db, int64_t call, int number, int index, int type,
                      int direction, double value);
int zlvrecord_arg_chr(ZLVENV *env, sqlite3 *db, int64_t call, int number, int index, int type,
                      int direction, int value);
// length -1: up to the NUL. With env null the text is stored unconverted.
int zlvrecord_arg_txt(ZLVENV *env, sqlite3 *db, int64_t call, int number, int index, int type,
                      int direction, const char *text, int64_t length);
int zlvrecord_arg_null(ZLVENV *env, sqlite3 *db, int64_t call, int number, int type, int direction);

int zlvrecord_arg_int_array(ZLVENV *env, sqlite3 *db, int64_t call, int number, int type,
                            int direction, const int32_t *a, int64_t count);
int zlvrecord_arg_long_array(ZLVENV *env, sqlite3 *db, int64_t call, int number, int type,
                             int direction, const int64_t *a, int64_t count);
int zlvrecord_arg_dbl_array(ZLVENV *env, sqlite3 *db, int64_t call, int number, int type,
                            int direction, const double *a, int64_t count);
int zlvrecord_arg_chr_array(ZLVENV *env, sqlite3 *db, int64_t call, int number, int type,
                            int direction, const char *a, int64_t count);
int zlvrecord_arg_str_array(ZLVENV *env, sqlite3 *db, int64_t call, int number, int type,
                            int direction, const char *const *a, int64_t count);
int zlvrecord_arg_byte_array(ZLVENV *env, sqlite3 *db, int64_t call, int number, int type,
                             int direction, const unsigned char *a, int64_t count);
int zlvrecord_arg_paramset_array(ZLVENV *env, sqlite3 *db, int64_t call, int number, int type,
                                 int direction, const void *const *a, int64_t count);

int zlvrecord_return_int(ZLVENV *env, sqlite3 *db, int64_t call, int type, int64_t value);
int zlvrecord_return_dbl(ZLVENV *env, sqlite3 *db, int64_t call, int type, double value);
int zlvrecord_return_txt(ZLVENV *env, sqlite3 *db, int64_t call, int type, const char *text);

// Single-row writers of the array recorders (no text conversion).
int zlvrecord_row_int(sqlite3 *db, int64_t call, int number, int index, int type, int direction,
                      int64_t value);
int zlvrecord_row_dbl(sqlite3 *db, int64_t call, int number, int index, int type, int direction,
                      double value);
int zlvrecord_row_txt(sqlite3 *db, int64_t call, int number, int index, int type, int direction,
                      const char *text, int64_t length);
