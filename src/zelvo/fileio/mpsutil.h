// Scanning and naming toolkit of the line-oriented text formats: character
// classes, the line reader, field readers with length limits, number and
// integer conversion with line-numbered errors, name padding and widths,
// and the normalisation of indicator columns. The sorted name index
// (mpsutil_sort_names, mpsutil_name_lookup) lives with the name sets.
#pragma once

#include <cstdint>

#include "zelvo.h"
#include "zelvo/runtime/nameset32.h"

struct DetClock;

// Character classes.
enum : unsigned char {
  MPSUTIL_EXPONENT = 0x01,  // D d E e
  MPSUTIL_DIGIT = 0x02,
  MPSUTIL_SKIPLINE = 0x04,  // '*' and control bytes that are not white space
  MPSUTIL_FIELD = 0x08,     // printable ASCII but the blank, and bytes >= 128
  MPSUTIL_ROWTYPE = 0x10,   // E G L N in either case
};

constexpr int64_t MPSUTIL_LINE_BUFFER = 40040;  // at most 40,039 bytes of a line
constexpr int MPSUTIL_CODE_FIELD = 2;
constexpr int MPSUTIL_NAME_FIELD = 255;
constexpr int MPSUTIL_SHORT_FIELD = 25;

void mpsutil_init_class_table(unsigned char *table);

// 1 when a line with a field is in the buffer (comment and blank lines are
// skipped); 0 at the end of data or on an error, the buffer then empty and
// *status set (-1465, already reported, for a line that is too long).
int mpsutil_read_line(ZLVENV *env, ZLVFILE *stream, char *buffer, const unsigned char *table,
                      int64_t *line_counter, int *status);

// Field readers: skip white space, copy at most 2, 255 or 25 field bytes and
// a NUL; a longer field is cut (warned for the first 20 cuts of a file, as
// counted in *truncations) and skipped. Return the position after the field.
const char *mpsutil_read_code_field(ZLVENV *env, const char *text, char *dest,
                                    const unsigned char *table, int64_t line,
                                    int64_t *truncations);
const char *mpsutil_read_name_field(ZLVENV *env, const char *text, char *dest,
                                    const unsigned char *table, int64_t line,
                                    int64_t *truncations);
const char *mpsutil_read_short_field(ZLVENV *env, const char *text, char *dest,
                                     const unsigned char *table, int64_t line,
                                     int64_t *truncations);

// 1 and the upper-case letter with the position after it when the next
// non-blank byte is a row-type letter, else 0.
int mpsutil_read_row_type(const char *text, const unsigned char *table, char *letter,
                          const char **position);

// Text to double: 0 or -1434 / -1435 (printed with the line number). The
// value is always stored.
int mpsutil_read_number(ZLVENV *env, const char *text, const unsigned char *table, int64_t line,
                        double *value);
// Text to int32: 0 or -1434 / -1435. With allow_real the text may be any
// number, truncated toward zero.
int mpsutil_read_int(ZLVENV *env, const char *text, const unsigned char *table, int64_t line,
                     int allow_real, int32_t *value);

// Prints one of 1448, 1449 (with the name), 1454, 1455, 1456, 1458, 1459
// with the line number; returns the negated code.
int mpsutil_line_error(ZLVENV *env, int code, const char *name, int64_t line);

// Sorts int32 keys ascending, moving the values with them.
void mpsutil_sort_int_double(int32_t count, int32_t *keys, double *values, DetClock *clock);

// Writes exactly width bytes (the text, cut at a character boundary, then
// blanks) and a NUL.
void mpsutil_pad_name(const char *text, int width, char *dest, DetClock *clock);
// Longest name, at least 8; without names 8 or the digits of count plus one.
int mpsutil_name_width(int32_t count, const char *const *names, DetClock *clock);
void mpsutil_name_widths(ZLVENV *env, ZLVLP *lp, int *col_width, int *row_width);

// Makes the columns that serve as indicators binary, mending and warning
// about their bounds. 0 or 1001.
int mpsutil_check_indicator_columns(ZLVENV *env, const char *const *col_names,
                                    const int32_t *ind_columns, int32_t count, char *col_types,
                                    double *lower, double *upper);
