// The default reader of algebraic LP model files: a line scanner that
// drops comments and recognises section keywords, a row parser for
// objectives and constraints (linear terms, quadratic brackets, senses,
// right-hand sides, indicator arrows, objective attributes), the bounds,
// type, special-ordered-set and piecewise-linear sections, and the
// conversion of everything read into a ReaderOutput.
#pragma once

#include <cstdint>

#include "zelvo.h"

struct ReaderOutput;
struct NameSet;

// Character classes of the LP language: one word of flags per byte value.
using LpCharClass = uint32_t[256];
enum : uint32_t {
  LPCLASS_NAME_START = 0x001,
  LPCLASS_RELATION = 0x002,  // < = >
  LPCLASS_NUMBER = 0x004,    // digits . + - e E
  LPCLASS_EXPONENT = 0x008,  // e E
  LPCLASS_LEGAL = 0x010,     // part of the language
  LPCLASS_END = 0x020,       // the useful part of a line ends here
  LPCLASS_DIGIT = 0x040,
  LPCLASS_SIGN = 0x080,
  LPCLASS_SPACE = 0x100,
  LPCLASS_SEPARATOR = 0x200, // ends a name
  LPCLASS_QUAD = 0x400,      // [ ] * / ^
  LPCLASS_ARROW = 0x800,     // < > -
};

// The scanner's token codes; the same numbers name the section a line is
// read in (which keywords it may hold).
enum LpLineToken : int {
  LPTOK_MIN = 1,
  LPTOK_MIN_MULTI = 2,
  LPTOK_MAX = 4,
  LPTOK_MAX_MULTI = 5,
  LPTOK_BOUNDS = 7,
  LPTOK_SOS = 8,
  LPTOK_PWL = 9,
  LPTOK_END = 16,
  LPTOK_LINE = 17,
  LPTOK_EOF = 18,
  LPTOK_FAIL = 19,
  LPTOK_ST = 32,
  LPTOK_USER_CUTS = 33,
  LPTOK_LAZY = 34,
  LPTOK_INTEGERS = 65,
  LPTOK_BINARIES = 66,
  LPTOK_GENERALS = 67,
  LPTOK_SEMI = 68,
};
constexpr int LPTOK_CONSTRAINT_FLAG = 0x20;  // 32, 33, 34
constexpr int LPTOK_TYPE_FLAG = 0x40;        // 65 .. 68

// The reader's line buffer; it grows by doubling and holds the cleaned
// text of the last line, NUL-terminated.
struct LpReadLine {
  char *data;
  int64_t size;
  bool open_line;  // the last line read ended without a line feed
};
constexpr int64_t LPREAD_LINE_START = 40040;

void lpread_build_classtab(LpCharClass table);
int lpread_create_linebuf(ZLVENV *env, LpReadLine *buffer);
void lpread_free_linebuf(ZLVENV *env, LpReadLine *buffer);

// Reads the next non-blank line and returns its token; the cleaned text is
// left in the buffer (spaces dropped, or with keep_spaces each one a blank).
// *status 0, 1001, or the negative of a code already printed.
int lpread_tokenize(ZLVENV *env, int state, ZLVFILE *stream, LpReadLine *buffer, int64_t *line,
                    const uint32_t *table, int keep_spaces, int *status);

// One number text without white space: 0 or the negative of the printed
// error (1434, 1435, 1618). The value is always stored (0 on failure).
int lpread_parse_number(ZLVENV *env, const char *text, int64_t line, const uint32_t *table,
                        double *value);

// Replaces the placeholder names (beginning with '*') of the set by default
// names of its letter, then warns about repeated names with the kind word.
int lpread_finish_names(ZLVENV *env, NameSet *names, const char *kind);

// Reads a whole LP file into `out`. 0, a positive code for the caller to
// report, or the negative of a code already printed. On failure `out`
// holds nothing and zero counts.
int lpread_read(ZLVENV *env, const char *file_name, ZLVFILE *stream, ReaderOutput *out);
