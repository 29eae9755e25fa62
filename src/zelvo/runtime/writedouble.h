// Double formatting and parsing: correctly rounded digits, laid out with the
// library's own rules, independent of the process locale.
#ifndef ZELVO_RUNTIME_WRITEDOUBLE_H
#define ZELVO_RUNTIME_WRITEDOUBLE_H

#include <stddef.h>
#include <stdint.h>

struct Allocator;

// Room that is always enough for one formatted double without padding
// (digit counts above 1,000 are taken as 1,000); wider fields need width + 1 bytes.
constexpr size_t NUMFMT_BUFFER_SIZE = 2048;

// Writes the text of `value` and a NUL into `buffer`; 0, 1650 (infinity or
// NaN in strict mode; the text is still written) or 1001.
int numfmt_format_double(Allocator *alloc, char *buffer, int fixed, int exponential,
                         char exponent_letter, int short_exponent, double value,
                         int left_justify, int width, int digits, int upper_limit,
                         int lower_limit, int sign, int question_mark, int strict,
                         int64_t *length);

// Formats with a printf-like conversion ("-.17g", "10.3f", "e", ...); as
// numfmt_format_double, or -1 for a format it does not understand (buffer
// untouched).
int numfmt_write_double(Allocator *alloc, char *buffer, const char *format, int strict,
                        int64_t *length, double value);

// 1 when a number was read from the start of the text, 0 when the text does
// not start with a number (value 0), -1 when memory ran out.
int numfmt_strtod(Allocator *alloc, const char *text, double *value);

#endif  // ZELVO_RUNTIME_WRITEDOUBLE_H
