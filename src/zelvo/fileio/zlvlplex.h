// Scanner of the grammar LP reader: a longest-match scanner over the input
// stream that turns LP text into tokens with values. Keywords are tokens
// wherever they stand; blanks, line ends and comments after some tokens
// (their tail) are part of that token's text. All memory, the buffer and
// every token value, comes from the reader's auto-clean allocator.
#pragma once

#include <cstdint>

struct LpParseState;
struct LpTermValue;
struct LpTermPair;
struct LpIndicatorHead;
struct LpSenseValue;

// Token numbers; 0 is the end of input. The order is the terminal order of
// the parser tables (zlvlpgram_gen.py).
enum LpToken : int32_t {
  LPGTOK_END_OF_INPUT = 0,
  LPGTOK_OBJSENSE,
  LPGTOK_END,
  LPGTOK_SUBJECT_TO,
  LPGTOK_LAZY_CONSTRAINTS,
  LPGTOK_USER_CUTS,
  LPGTOK_BOUNDS,
  LPGTOK_GENERALS,
  LPGTOK_BINARIES,
  LPGTOK_SEMI_CONTINUOUS,
  LPGTOK_SOS,
  LPGTOK_SOS1,
  LPGTOK_SOS2,
  LPGTOK_FREE,
  LPGTOK_INF,
  LPGTOK_MINUS_INF,
  LPGTOK_NUMBER,
  LPGTOK_TERM,
  LPGTOK_SOS_MEMBER,
  LPGTOK_PWL,
  LPGTOK_POINT,
  LPGTOK_LABEL,
  LPGTOK_INDICATOR,
  LPGTOK_NAME,
  LPGTOK_EQ,
  LPGTOK_MINUS,
  LPGTOK_PLUS,
  LPGTOK_TIMES,
  LPGTOK_LBRACKET,
  LPGTOK_RBRACKET,
  LPGTOK_RBRACKET_HALF,
  LPGTOK_SQUARE,
  LPGTOK_LE,
  LPGTOK_GE,
  LPGTOK_NEWLINE,
  LPGTOK_OTHER,
  LPGTOK_COUNT
};

// The value of a token or of a grammar symbol; which member is live
// depends on the symbol.
struct LpSemValue {
  int32_t integer;        // OBJSENSE
  char letter;            // sign ('+', '-') or sense ('L', 'G', 'E')
  double number;          // NUMBER, bound values, slopes; POINT x
  double number2;         // POINT y
  char *text;             // NAME, LABEL, x_name
  LpTermValue *term;      // TERM, SOS_MEMBER, term
  LpTermPair *pair;       // quad_term
  LpIndicatorHead *head;  // INDICATOR
  LpSenseValue *rhs;      // rhs
  int64_t line;           // line on which the symbol begins
};

struct LpScanner;

// New scanner reading the parse state's stream; null with *status 1001.
LpScanner *zlvlplex_create(LpParseState *state, int *status);
void zlvlplex_destroy(LpScanner **scanner);

// The next token (0 at the end of input, -1 after a fatal scanner error)
// with its value in *value.
int ZLVPLPlex(LpSemValue *value, LpScanner *scanner);

// Line the scanner stands on: 1 plus the line ends read so far.
int64_t zlvlplex_line(const LpScanner *scanner);
// Text of the current token, tail included, terminated; the pointer lives
// until the next call of ZLVPLPlex.
const char *zlvlplex_text(LpScanner *scanner);
