// Error table and error reporting.
#ifndef ZELVO_RUNTIME_ERROR_H
#define ZELVO_RUNTIME_ERROR_H

#include <stdint.h>

#include "zelvo.h"

// One entry of the error table: the code and its text without the
// "ZELVO Error" prefix and the final ".\n"; the text may hold printf
// placeholders the caller fills.
struct ErrorRecord {
  int32_t code;
  const char *text;
};

// Size of the buffers that receive one error line (the environment's error
// text buffer and the caller buffer of error_getstring).
constexpr int ERROR_TEXT_CAPACITY = 1024;

// Comparison of the table search: key code minus record code.
int error_compare_code(const void *key, const void *record);

// The table sorted by ascending code, and its length.
const ErrorRecord *error_table(uint32_t *count);
// The record of a code, or null when the code is not in the table.
const ErrorRecord *error_lookup(int32_t code);

// Prints a positive status once on the environment's error channel; a
// status of 0 or below was reported before and only loses its sign.
void error_report(ZLVENV *env, int *status);
void error_report_to(ZLVENV *env, ZLVCHNL *channel, int *status);

// The error line of a code, usable as a printf format, in the environment's
// error text buffer.
const char *error_format(ZLVENV *env, int code);
// Prints the error line of code, filled with its arguments, on the
// environment's error channel; returns -code (a status already reported).
int error_print(ZLVENV *env, int code, ...);

// Writes the error line into the caller's buffer (ERROR_TEXT_CAPACITY
// bytes); returns the buffer, or null for a code not in the table.
char *error_getstring(int code, char *buffer);

// The value clamped to int32; prints error 1810 when it had to clamp.
int32_t error_check_int32(ZLVENV *env, int64_t value);

#endif  // ZELVO_RUNTIME_ERROR_H
