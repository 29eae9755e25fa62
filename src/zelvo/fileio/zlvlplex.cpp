// Scanner of the grammar LP reader.
#include "zelvo/fileio/zlvlplex.h"

#include <charconv>
#include <cstring>
#include <initializer_list>
#include <system_error>

#include "zelvo/fileio/zlvlpind.h"
#include "zelvo/fileio/zlvlpmem.h"
#include "zelvo/fileio/zlvlpterm.h"
#include "zelvo/runtime/zlvio.h"

namespace {

// Cuts the LP text into tokens for the parser. ZLVPLPlex drops the previous token, skips blanks
// and comments, tries the patterns that fit the next byte and keeps the longest match. Pattern
// helpers work with offsets from the token start and return the offset just past their match, or
// -1 when a required part is absent; offsets stay valid when fill moves or enlarges the buffer.
// make_value then builds the token's value, taking strings and records from the scratch allocator.
// Errors are left in the parse state.
constexpr int64_t kFirstBuffer = 16384;
constexpr int64_t kReadChunk = 8192;
constexpr int64_t kMinRoom = 16;  // room kept free before a read
constexpr int kSyntaxError = 1427;

// SOSPWL starts after an SOS or PWL token and lasts to the end of the input. It trades the TERM
// pattern for SOS members and points, so 2 x then gives a number and a name.
enum : int32_t { kInitial = 0, SOSPWL = 1 };

// Byte classes.
enum : unsigned char { kNameStart = 1, kNameCont = 2, kDigit = 4, kBlank = 8 };

struct ClassTable {
  unsigned char c[256];
  constexpr ClassTable() : c() {
    for (int b = 'A'; b <= 'Z'; ++b) c[b] = kNameStart | kNameCont;
    for (int b = 'a'; b <= 'z'; ++b) c[b] = kNameStart | kNameCont;
    for (const char *p = "@!\"#$%&'(),;?_`{}~"; *p != 0; ++p)
      c[static_cast<unsigned char>(*p)] = kNameStart | kNameCont;
    // Digits and '.' may continue a name but not begin one: x.1 is one name, while .1 is a number.
    for (int b = '0'; b <= '9'; ++b) c[b] = kNameCont | kDigit;
    c[static_cast<unsigned char>('.')] = kNameCont;
    c[static_cast<unsigned char>(' ')] = kBlank;
    c[static_cast<unsigned char>('\t')] = kBlank;
    c[static_cast<unsigned char>('\r')] = kBlank;
    c[static_cast<unsigned char>('\f')] = kBlank;
  }
};
constexpr ClassTable kClass;

// The test for b >= 0 matters because peek returns -1 at the end of the input, which must not
// index the table.
bool has(int b, unsigned char cls) { return b >= 0 && (kClass.c[b] & cls) != 0; }

int lower(int b) { return b >= 'A' && b <= 'Z' ? b - 'A' + 'a' : b; }

}  // namespace

struct LpScanner {
  LpParseState *state;
  Allocator *alloc;
  char *buf;  // [cap]; bytes [0, len) read, the token starts at pos
  int64_t cap;
  int64_t len;
  int64_t pos;
  // Starts at 1 and counts the line ends inside the tokens taken so far, the current one included.
  int64_t line;
  int32_t mode;  // kInitial or SOSPWL
  int32_t eof;
  int32_t failed;  // a buffer could not grow
  const char *failure;
  int64_t tok_len;  // length of the current token (from pos)
  char *text;       // terminated copy of the current token, made on demand
  int64_t text_cap;
  // Cleared by each ZLVPLPlex call, because the copy belongs to one token only.
  int32_t text_valid;
};

namespace {

// Reads more input behind len; false at the end of the input or when the
// buffer cannot grow.
bool fill(LpScanner *s) {
  if (s->eof || s->failed) return false;
  // Bytes before pos are finished with, so the open token is moved to the front first. With cap
  // 16384, len 16370 and pos 16000, only 370 bytes move and 16014 become free.
  if (s->cap - s->len < kMinRoom && s->pos > 0) {
    std::memmove(s->buf, s->buf + s->pos, static_cast<size_t>(s->len - s->pos));
    s->len -= s->pos;
    s->pos = 0;
  }
  // Still short of room means that the open token itself fills the buffer, so the capacity is
  // doubled.
  if (s->cap - s->len < kMinRoom) {
    if (s->cap > INT64_MAX / 4) {
      s->failed = 1;
      s->failure = "fatal error - scanner input buffer overflow";
      return false;
    }
    void *p = zlvlpmem_realloc(s->alloc, s->buf, static_cast<size_t>(2 * s->cap));
    if (p == nullptr) {
      s->failed = 1;
      s->failure = "out of dynamic memory in yy_get_next_buffer()";
      return false;
    }
    s->buf = static_cast<char *>(p);
    s->cap *= 2;
  }
  const int64_t room = s->cap - s->len;
  int64_t got = 0;
  const int r = zlvio_gets_ex(s->buf + s->len, room < kReadChunk + 1 ? room : kReadChunk + 1, &got,
                              s->state->stream, -1);
  if (r != 0) {
    // A read error ends the input like a normal end; the code stays in the state unless an earlier
    // error is already there.
    if (s->state->error == 0) s->state->error = r;
    s->eof = 1;
    return false;
  }
  if (got <= 0) {
    s->eof = 1;
    return false;
  }
  s->len += got;
  return true;
}

int peek_more(LpScanner *s, int64_t i) {
  // Repeats because one read may bring fewer bytes than offset i needs.
  while (s->pos + i >= s->len)
    if (!fill(s)) return -1;
  return static_cast<unsigned char>(s->buf[s->pos + i]);
}

// Byte at offset i of the current token, or -1 past the end of the input.
inline int peek(LpScanner *s, int64_t i) {
  if (s->pos + i < s->len) [[likely]]
    return static_cast<unsigned char>(s->buf[s->pos + i]);
  return peek_more(s, i);
}

// End of a case-insensitive literal at o, or -1.
int64_t literal(LpScanner *s, int64_t o, const char *word) {
  // Only the input is folded to lower case, so the words must be written in lower case. The end of
  // the input gives -1, which matches no letter.
  for (; *word != 0; ++word, ++o)
    if (lower(peek(s, o)) != *word) return -1;
  return o;
}

// Longest of the literals at o, or -1.
int64_t literals(LpScanner *s, int64_t o, std::initializer_list<const char *> words) {
  // For the text minimize, min ends at 3 and minimize at 8, so 8 is returned whatever the order of
  // the words.
  int64_t best = -1;
  for (const char *w : words) {
    const int64_t e = literal(s, o, w);
    if (e > best) best = e;
  }
  return best;
}

int64_t spaces(LpScanner *s, int64_t o) {
  while (peek(s, o) == ' ') ++o;
  return o;
}

// Blanks, line ends and comments.
int64_t tail(LpScanner *s, int64_t o) {
  for (;;) {
    const int b = peek(s, o);
    if (b == '\n' || has(b, kBlank)) {
      ++o;
    } else if (b == '\\') {
      ++o;
      // Stops on the line end without taking it; the outer loop then consumes it as blank text.
      for (int c = peek(s, o); c >= 0 && c != '\n'; c = peek(s, ++o)) {
      }
    } else {
      return o;
    }
  }
}

// Making the tail part of the token keeps a line end after a keyword from reaching the parser as a
// NEWLINE token.
int64_t with_tail(LpScanner *s, int64_t e) { return e < 0 ? -1 : tail(s, e); }

int64_t digits(LpScanner *s, int64_t o) {
  while (has(peek(s, o), kDigit)) ++o;
  return o;
}

// End of the longest number at o, or -1; *mantissa receives the end of
// its part before the exponent.
int64_t number(LpScanner *s, int64_t o, int64_t *mantissa = nullptr) {
  int64_t e = digits(s, o);
  if (e > o) {
    if (peek(s, e) == '.') e = digits(s, e + 1);
  } else {
    // A digit is needed on at least one side of the point: 12. and .5 are numbers, a lone '.' is
    // not.
    if (peek(s, o) != '.') return -1;
    e = digits(s, o + 1);
    if (e == o + 1) return -1;
  }
  if (mantissa != nullptr) *mantissa = e;
  const int x = peek(s, e);
  if (x == 'e' || x == 'E') {
    int64_t k = e + 1;
    const int sg = peek(s, k);
    if (sg == '+' || sg == '-') ++k;
    const int64_t d = digits(s, k);
    // An exponent counts only with a digit: 1.5e+3 ends at 6 with its mantissa ending at 3, while
    // 2e ends at 1 and leaves the e.
    if (d > k) e = d;
  }
  return e;
}

int64_t name(LpScanner *s, int64_t o) {
  if (!has(peek(s, o), kNameStart)) return -1;
  ++o;
  while (has(peek(s, o), kNameCont)) ++o;
  return o;
}

// A number must be followed by a name, with only spaces between them. In 2e3 x the number ends at
// 3 and the name at 5, giving 2000 times x. Bare 2e3 also matches, as 2 and the name e3, but it
// ties with NUMBER at 3 and NUMBER is offered first.
int64_t term(LpScanner *s, int64_t o) {
  int64_t mant = -1;
  const int64_t e = number(s, o, &mant);
  if (e < 0) return -1;
  int64_t best = name(s, spaces(s, e));
  // The exponent letter may begin the name instead (2ex is 2 times ex).
  const int x = peek(s, mant);
  if (x == 'e' || x == 'E') {
    const int64_t m = name(s, mant);
    if (m > best) best = m;
  }
  return best;
}

// Unlike the keywords this is case-sensitive: only a capital S matches. S1:: ends at 4 and so
// beats the label S1:, which ends at 3.
int64_t sos_type(LpScanner *s, int64_t o, char digit) {
  if (peek(s, o) != 'S' || peek(s, o + 1) != digit) return -1;
  const int64_t k = spaces(s, o + 2);
  return peek(s, k) == ':' && peek(s, k + 1) == ':' ? k + 2 : -1;
}

int64_t inf(LpScanner *s, int64_t o) { return literals(s, o, {"inf", "infinity"}); }

// The patterns that begin with a name take the end k of that name.
int64_t sos_member(LpScanner *s, int64_t k) {
  k = spaces(s, k);
  if (peek(s, k) != ':') return -1;
  k = spaces(s, k + 1);
  if (peek(s, k) == '-') ++k;
  return with_tail(s, number(s, k));
}

int64_t point(LpScanner *s, int64_t o) {
  if (peek(s, o) != '(') return -1;
  int64_t k = number(s, spaces(s, o + 1));
  if (k < 0) return -1;
  k = spaces(s, k);
  if (peek(s, k) != ',') return -1;
  k = number(s, spaces(s, k + 1));
  if (k < 0) return -1;
  k = spaces(s, k);
  return peek(s, k) == ')' ? tail(s, k + 1) : -1;
}

// Being longer than the bare word, a label wins over a keyword of the same spelling: st: is a
// label, not the start of the constraints.
int64_t label(LpScanner *s, int64_t k) {
  k = spaces(s, k);
  return peek(s, k) == ':' ? tail(s, k + 1) : -1;
}

int64_t indicator(LpScanner *s, int64_t k, int32_t *kind) {
  k = spaces(s, k);
  if (peek(s, k) != '=') return -1;
  k = spaces(s, k + 1);
  if (peek(s, k) == '0' || peek(s, k) == '1') ++k;
  k = spaces(s, k);
  const int a = peek(s, k), b = peek(s, k + 1), c = peek(s, k + 2);
  if (a == '-' && b == '>') return *kind = 1, tail(s, k + 2);
  // Tested before the two-character arrow, because <-> also begins with <- and would otherwise be
  // cut short.
  if (a == '<' && b == '-' && c == '>') return *kind = 3, tail(s, k + 3);
  if (a == '<' && b == '-') return *kind = 2, tail(s, k + 2);
  return -1;
}

// Decimal conversion of text [from, to) of the buffer; false on a range
// error. *end receives the end of the accepted prefix. Correctly rounded,
// as the column-file reader converts: digits accumulated in extended
// precision can miss the nearest double, and the writers' shortest
// round-trip digits would then read back changed.
bool convert(LpScanner *s, int64_t from, int64_t to, double *value, int64_t *end = nullptr) {
  const char *b = s->buf + s->pos + from, *e = s->buf + s->pos + to;
  double v = 0.0;
  // from_chars accepts neither leading spaces nor a '+', so the range must begin at a digit, a '.'
  // or a '-'.
  const auto r = std::from_chars(b, e, v, std::chars_format::general);
  if (end != nullptr) *end = r.ec == std::errc::invalid_argument ? from : from + (r.ptr - b);
  *value = r.ec == std::errc() ? v : 0.0;
  // Values too large and too small for a double both count as range errors; the stored value is
  // then 0.
  return r.ec != std::errc::result_out_of_range;
}

// Position of the first space, or of `stop`, in [from, to).
int64_t name_end(LpScanner *s, int64_t from, int64_t to, char stop) {
  int64_t k = from;
  while (k < to && s->buf[s->pos + k] != ' ' && s->buf[s->pos + k] != stop) ++k;
  return k;
}

void range_error(LpScanner *s) {
  // The first error is kept, since later ones may only follow from it.
  if (s->state->error == 0) s->state->error = kSyntaxError;
}

// Forms the value of token t of length n at pos; false when memory ran out.
bool make_value(LpScanner *s, int t, int64_t n, int32_t aux, LpSemValue *v) {
  Allocator *a = s->alloc;
  // This pointer stays good although number and spaces are called below: they look only at bytes
  // already read while the token was matched, so no refill moves the buffer.
  const char *text = s->buf + s->pos;
  switch (t) {
    case LPGTOK_OBJSENSE:
      // The second letter tells the two groups apart: min, minimum and minimize give 1, max,
      // maximum and maximize give -1.
      v->integer = lower(text[1]) == 'i' ? 1 : -1;
      return true;
    case LPGTOK_NUMBER:
      if (!convert(s, 0, n, &v->number)) range_error(s);
      return true;
    case LPGTOK_TERM: {
      double c = 0.0;
      int64_t e = 0;
      // A zero followed by x is a coefficient and a name, not a hexadecimal prefix: 0x1 gives
      // coefficient 0 and the name x1.
      if (n >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        e = 1;
      } else if (!convert(s, 0, n, &c, &e)) {
        range_error(s);
        // A range error is already recorded in the state; true is returned because false is
        // reserved for memory running out.
        v->term = nullptr;
        return true;
      }
      while (e < n && text[e] == ' ') ++e;
      v->term = zlvlpterm_create(a, text + e, n - e, c);
      return v->term != nullptr;
    }
    case LPGTOK_SOS_MEMBER: {
      // The match guarantees a ':' and names cannot contain one, so the search finds the
      // separator. For x1 : -2 the colon is at 3, the name ends at 2 and the weight is read from 5
      // to 7.
      const int64_t colon = static_cast<const char *>(std::memchr(text, ':', n)) - text;
      const int64_t ne = name_end(s, 0, colon, ':');
      int64_t k = colon + 1;
      while (text[k] == ' ') ++k;
      int64_t e = k + (text[k] == '-' ? 1 : 0);
      e = number(s, e);
      double w = 0.0;
      if (!convert(s, k, e, &w)) {
        range_error(s);
        v->term = nullptr;
        return true;
      }
      v->term = zlvlpterm_create(a, text, ne, w);
      return v->term != nullptr;
    }
    case LPGTOK_POINT: {
      int64_t k = spaces(s, 1);
      int64_t e = number(s, k);
      bool ok = convert(s, k, e, &v->number);
      // Steps over the comma: in (1, 2) the first number ends at 2, the comma is there, and the
      // second number starts at 4.
      k = spaces(s, spaces(s, e) + 1);
      e = number(s, k);
      ok = convert(s, k, e, &v->number2) && ok;
      if (!ok) range_error(s);
      return true;
    }
    case LPGTOK_LABEL:
      // The copy stops before the colon and any spaces in front of it, so the label carries only
      // the name.
      v->text = zlvlpmem_strndup(a, text, static_cast<size_t>(name_end(s, 0, n, ':')));
      return v->text != nullptr;
    case LPGTOK_INDICATOR: {
      const int64_t ne = name_end(s, 0, n, '=');
      int64_t k = static_cast<const char *>(std::memchr(text, '=', n)) - text + 1;
      while (text[k] == ' ') ++k;
      // b = 1 -> gives 0 and b = 0 -> gives 1, the complemented form; the arrow kind was found
      // during matching and comes in as aux.
      const int32_t complemented = text[k] == '1' ? 0 : 1;
      v->head = zlvlpind_create(a, text, ne, complemented, aux);
      return v->head != nullptr;
    }
    case LPGTOK_NAME:
      v->text = zlvlpmem_strndup(a, text, static_cast<size_t>(n));
      return v->text != nullptr;
    default:
      return true;
  }
}

}  // namespace

LpScanner *zlvlplex_create(LpParseState *state, int *status) {
  Allocator *a = state->scratch;
  auto *s = static_cast<LpScanner *>(zlvlpmem_alloc(a, sizeof(LpScanner)));
  if (s != nullptr) {
    // Zeroing gives an empty buffer, no token and no text copy, so the first ZLVPLPlex call has
    // nothing to drop.
    std::memset(static_cast<void *>(s), 0, sizeof(*s));
    s->buf = static_cast<char *>(zlvlpmem_alloc(a, kFirstBuffer));
    if (s->buf == nullptr) zlvlpmem_free(a, s), s = nullptr;
  }
  if (s == nullptr) {
    *status = 1001;
    return nullptr;
  }
  s->state = state;
  s->alloc = a;
  s->cap = kFirstBuffer;
  s->line = 1;
  s->mode = kInitial;
  *status = 0;
  return s;
}

void zlvlplex_destroy(LpScanner **scanner) {
  if (scanner == nullptr || *scanner == nullptr) return;
  LpScanner *s = *scanner;
  // The scanner block goes last, because its allocator and buffers are read from it. The parse
  // state is not the scanner's to free.
  zlvlpmem_free(s->alloc, s->text);
  zlvlpmem_free(s->alloc, s->buf);
  zlvlpmem_free(s->alloc, s);
  *scanner = nullptr;
}

int64_t zlvlplex_line(const LpScanner *s) { return s->line; }

// The copy is made at most once per token and its storage is reused, so a returned pointer should
// not be kept past the next token.
const char *zlvlplex_text(LpScanner *s) {
  if (!s->text_valid) {
    const int64_t n = s->tok_len;
    if (s->text == nullptr || s->text_cap < n + 1) {
      char *p =
          static_cast<char *>(zlvlpmem_realloc(s->alloc, s->text, static_cast<size_t>(n + 1)));
      // When memory runs out the caller gets an empty string and the old copy stays owned by the
      // scanner.
      if (p == nullptr) return "";
      s->text = p;
      s->text_cap = n + 1;
    }
    std::memcpy(s->text, s->buf + s->pos, static_cast<size_t>(n));
    s->text[n] = 0;
    s->text_valid = 1;
  }
  return s->text;
}

int ZLVPLPlex(LpSemValue *value, LpScanner *s) {
  std::memset(static_cast<void *>(value), 0, sizeof(*value));
  // The previous token is dropped only now, so its line and text stay available to error reports
  // between calls.
  s->pos += s->tok_len;
  s->tok_len = 0;
  s->text_valid = 0;
  int token = LPGTOK_END_OF_INPUT;
  // Failed patterns give -1 and best starts at 0, so neither a failure nor an empty match can win.
  int64_t best = 0;
  int32_t kind = 0;
  for (;;) {
    const int c = peek(s, 0);
    if (c < 0) break;
    if (c == '\\') {
      int64_t k = 1;
      // The line end is left in place, so a comment after a constraint still yields its NEWLINE
      // token and the line is counted.
      for (int b = peek(s, k); b >= 0 && b != '\n'; b = peek(s, ++k)) {
      }
      s->pos += k;
      continue;
    }
    if (has(c, kBlank)) {
      ++s->pos;
      continue;
    }
    // Candidates in rule order; the longest wins, the earlier on a tie.
    auto offer = [&](int t, int64_t end) {
      if (end > best) best = end, token = t;
    };
    const bool initial = s->mode == kInitial;
    if (has(c, kNameStart)) {
      // Keywords begin with one of these letters.
      const int first = lower(c);
      // A quick filter: a keyword with a new first letter must have that letter added here, or it
      // will be read as a name.
      if (first == 'm' || first == 'e' || first == 's' || first == 'l' || first == 'u' ||
          first == 'b' || first == 'g' || first == 'i' || first == 'f' || first == 'p') {
        offer(LPGTOK_OBJSENSE,
              with_tail(
                  s, literals(s, 0, {"min", "minimize", "minimum", "max", "maximize", "maximum"})));
        offer(LPGTOK_END, literal(s, 0, "end"));
        offer(LPGTOK_SUBJECT_TO,
              with_tail(s, literals(s, 0, {"subject to", "st", "s.t.", "such that"})));
        offer(LPGTOK_LAZY_CONSTRAINTS, with_tail(s, literal(s, 0, "lazy constraints")));
        offer(LPGTOK_USER_CUTS, with_tail(s, literal(s, 0, "user cuts")));
        offer(LPGTOK_BOUNDS, literals(s, 0, {"bound", "bounds"}));
        offer(LPGTOK_GENERALS,
              literals(s, 0, {"gen", "general", "generals", "int", "integer", "integers"}));
        offer(LPGTOK_BINARIES, literals(s, 0, {"bin", "binary", "binaries"}));
        offer(LPGTOK_SEMI_CONTINUOUS, literals(s, 0, {"semi", "semis", "semi-continuous"}));
        offer(LPGTOK_SOS, literal(s, 0, "sos"));
        offer(LPGTOK_SOS1, sos_type(s, 0, '1'));
        offer(LPGTOK_SOS2, sos_type(s, 0, '2'));
        offer(LPGTOK_FREE, literal(s, 0, "free"));
        offer(LPGTOK_INF, inf(s, 0));
        // PWL follows SOS_MEMBER in rule order, but no text matches both.
        offer(LPGTOK_PWL, literal(s, 0, "pwl"));
      }
      const int64_t ne = name(s, 0);
      if (!initial) offer(LPGTOK_SOS_MEMBER, sos_member(s, ne));
      // '(' is also a name character, so (1,2) matches as a name of length 5 too; POINT is offered
      // first and wins the tie.
      if (!initial && c == '(') offer(LPGTOK_POINT, point(s, 0));
      offer(LPGTOK_LABEL, label(s, ne));
      int32_t k = 0;
      const int64_t e = indicator(s, ne, &k);
      // Written out instead of using offer because the arrow kind must be kept together with the
      // winning match.
      if (e > best) best = e, token = LPGTOK_INDICATOR, kind = k;
      // Offered last, so a keyword wins a tie with the same word, while a longer name such as
      // bounds1 beats the keyword bounds.
      offer(LPGTOK_NAME, ne);
    } else if (c == '+') {
      offer(LPGTOK_INF, inf(s, 1));
      offer(LPGTOK_PLUS, 1);
    } else if (c == '-') {
      offer(LPGTOK_MINUS_INF, inf(s, 1));
      offer(LPGTOK_MINUS, 1);
    } else if (has(c, kDigit) || c == '.') {
      offer(LPGTOK_NUMBER, number(s, 0));
      if (initial) offer(LPGTOK_TERM, term(s, 0));
      // Catches a '.' without digits, so that each byte yields some token and the scan moves on.
      offer(LPGTOK_OTHER, 1);
    } else {
      switch (c) {
        case '=':
          offer(LPGTOK_EQ, 1);
          offer(LPGTOK_LE, peek(s, 1) == '<' ? 2 : -1);
          offer(LPGTOK_GE, peek(s, 1) == '>' ? 2 : -1);
          break;
        case '*':
          offer(LPGTOK_TIMES, 1);
          break;
        case '[':
          offer(LPGTOK_LBRACKET, tail(s, 1));
          break;
        case ']': {
          offer(LPGTOK_RBRACKET, tail(s, 1));
          int64_t k = spaces(s, 1);
          // With / 2 behind it the bracket match is longer, so ]/2 becomes one token of length 3
          // instead of ] alone.
          if (peek(s, k) == '/') {
            k = spaces(s, k + 1);
            if (peek(s, k) == '2') offer(LPGTOK_RBRACKET_HALF, tail(s, k + 1));
          }
          break;
        }
        case '^': {
          const int64_t k = spaces(s, 1);
          // ^2 and ^ 2 give SQUARE; another exponent leaves only the one-byte OTHER token.
          offer(LPGTOK_SQUARE, peek(s, k) == '2' ? k + 1 : -1);
          offer(LPGTOK_OTHER, 1);
          break;
        }
        case '<':
          offer(LPGTOK_LE, peek(s, 1) == '=' ? 2 : 1);
          break;
        case '>':
          offer(LPGTOK_GE, peek(s, 1) == '=' ? 2 : 1);
          break;
        case '\n':
          offer(LPGTOK_NEWLINE, 1);
          break;
        default:
          offer(LPGTOK_OTHER, 1);
          break;
      }
    }
    break;
  }
  // Checked before the token is used, because a match cut short by a failed buffer could look
  // complete. The message is copied with a forced terminator.
  if (s->failed) {
    LpParseState *st = s->state;
    st->fatal = 1;
    std::strncpy(st->fatal_message, s->failure, sizeof st->fatal_message - 1);
    st->fatal_message[sizeof st->fatal_message - 1] = 0;
    return -1;
  }
  if (token == LPGTOK_END_OF_INPUT) return 0;
  s->tok_len = best;
  // Taken before the loop below, so the value holds the line where the token begins even if its
  // tail crosses several lines.
  value->line = s->line;
  for (int64_t k = 0; k < best; ++k)
    if (s->buf[s->pos + k] == '\n') ++s->line;
  // The mode changes what is matched from the next token on.
  if (token == LPGTOK_SOS || token == LPGTOK_PWL) s->mode = SOSPWL;
  // Running out of memory here still returns the token; the failure shows only as error 1001 in
  // the state, unless an earlier error is kept.
  if (!make_value(s, token, best, kind, value)) {
    if (s->state->error == 0) s->state->error = 1001;
  }
  return token;
}
