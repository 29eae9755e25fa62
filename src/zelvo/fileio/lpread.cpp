// The default LP-format reader.
#include "zelvo/fileio/lpread.h"
#include "zelvo/fileio/rwutil_link.h"
#include "zelvo/fileio/zlvlpread.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>
#include <initializer_list>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/fileio/mpsutil.h"
#include "zelvo/fileio/readmat.h"
#include "zelvo/qp/qcon.h"
#include "zelvo/fileio/zlvlpmem.h"
#include "zelvo/fileio/zlvpwlmat.h"
#include "zelvo/fileio/zlvquadinfo.h"
#include "zelvo/mip/mipbbsos.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/error.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/nameset32.h"
#include "zelvo/runtime/sort.h"
#include "zelvo/runtime/zlvio.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/runtime/zlvutility.h"

namespace {

constexpr const char *kPlaceholder = "***********";
constexpr int kTermNameMax = 254;   // variable in a term, multi-objective label
constexpr int kLabelMax = 255;      // constraint label, piecewise-linear names
constexpr int kNameWarnings = 20;

using uchar = unsigned char;

int lower(int c) { return c >= 0 && c < 128 ? ZLVtolowerlookup[c] : c; }

// Case-insensitive comparison of n bytes of text with an ASCII keyword.
bool same_nocase(const char *text, size_t n, const char *keyword) {
  if (std::strlen(keyword) != n) return false;
  for (size_t i = 0; i < n; ++i)
    if (lower(static_cast<uchar>(text[i])) != lower(static_cast<uchar>(keyword[i]))) return false;
  return true;
}

// text[0..n) is a case-insensitive prefix of keyword of at least min bytes.
bool prefix_nocase(const char *text, size_t n, const char *keyword, size_t min) {
  if (n < min || n > std::strlen(keyword)) return false;
  for (size_t i = 0; i < n; ++i)
    if (lower(static_cast<uchar>(text[i])) != lower(static_cast<uchar>(keyword[i]))) return false;
  return true;
}

void vprint(ZLVENV *env, ZLVCHNL *ch, const char *format, va_list ap) {
  message_vprintf(env, ch, format, ap);
}

// Prints an error of the table with its arguments; returns the negated code.
int print_error(ZLVENV *env, int code, ...) {
  const char *f = error_format(env, code);
  char format[ERROR_TEXT_CAPACITY];
  std::snprintf(format, sizeof format, "%s", f != nullptr ? f : "");
  va_list ap;
  va_start(ap, code);
  vprint(env, env_error_channel(env), format, ap);
  va_end(ap);
  return -code;
}

void warn(ZLVENV *env, const char *format, ...) __attribute__((format(printf, 2, 3)));
void warn(ZLVENV *env, const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  vprint(env, env_warning_channel(env), format, ap);
  va_end(ap);
}

// Length of the longest UTF-8-whole prefix of name[0..n) of at most max bytes.
int64_t cut_at_character(const char *name, int64_t n, int64_t max) {
  if (n <= max) return n;
  int64_t k = max;
  // Step back over continuation bytes so that the byte at k starts a character.
  while (k > 0 && (static_cast<uchar>(name[k]) & 0xC0) == 0x80) --k;
  return k > 0 ? k : max;  // bytes that are no UTF-8 are cut as bytes
}

}  // namespace

// ---------------------------------------------------------------------------
// Character classes, line buffer, scanner

void lpread_build_classtab(LpCharClass t) {
  for (int c = 0; c < 256; ++c) t[c] = LPCLASS_SPACE;  // control bytes: dropped
  for (int c : {0, 10, 12, 13}) t[c] = LPCLASS_SPACE | LPCLASS_END | LPCLASS_SEPARATOR;
  t['\t'] = LPCLASS_SPACE | LPCLASS_LEGAL;
  t[' '] = LPCLASS_SPACE | LPCLASS_LEGAL | LPCLASS_SEPARATOR;
  const uint32_t name = LPCLASS_NAME_START | LPCLASS_LEGAL;
  for (int c = 'a'; c <= 'z'; ++c) t[c] = name;
  for (int c = 'A'; c <= 'Z'; ++c) t[c] = name;
  for (int c = 128; c < 256; ++c) t[c] = name;
  for (const char *p = "!\"#$%&'(),;?@_`{}~"; *p != 0; ++p) t[static_cast<uchar>(*p)] = name;
  t['e'] = t['E'] = name | LPCLASS_NUMBER | LPCLASS_EXPONENT;
  for (int c = '0'; c <= '9'; ++c) t[c] = LPCLASS_NUMBER | LPCLASS_LEGAL | LPCLASS_DIGIT;
  t['.'] = LPCLASS_NUMBER | LPCLASS_LEGAL;
  t['+'] = LPCLASS_NUMBER | LPCLASS_LEGAL | LPCLASS_SIGN | LPCLASS_SEPARATOR;
  t['-'] = LPCLASS_NUMBER | LPCLASS_LEGAL | LPCLASS_SIGN | LPCLASS_SEPARATOR | LPCLASS_ARROW;
  for (int c : {'*', '/', '[', ']', '^'}) t[c] = LPCLASS_LEGAL | LPCLASS_SEPARATOR | LPCLASS_QUAD;
  t[':'] = t['|'] = LPCLASS_LEGAL | LPCLASS_SEPARATOR;
  t['<'] = t['>'] = LPCLASS_RELATION | LPCLASS_LEGAL | LPCLASS_SEPARATOR | LPCLASS_ARROW;
  t['='] = LPCLASS_RELATION | LPCLASS_LEGAL | LPCLASS_SEPARATOR;
  t['\\'] = LPCLASS_END | LPCLASS_SEPARATOR;
}

int lpread_create_linebuf(ZLVENV *env, LpReadLine *b) {
  b->data = static_cast<char *>(zlvsys_malloc(env->allocator, LPREAD_LINE_START));
  b->size = b->data != nullptr ? LPREAD_LINE_START : 0;
  b->open_line = false;
  if (b->data == nullptr) return 1001;
  b->data[0] = 0;
  return 0;
}

void lpread_free_linebuf(ZLVENV *env, LpReadLine *b) {
  zlvsys_free(env->allocator, &b->data);
  b->size = 0;
}

namespace {

// Reads one physical line into the buffer (line feed removed). 1 with a
// line, 0 at the end of the file, negative on a printed failure, 1001 when
// the buffer cannot grow. Every line feed counts a line, and so does the
// end of the file; a last line without a line feed is counted when it is
// read rather than at the end of the file, so that messages about that line
// quote its own number (the end of the file then adds nothing).
int read_physical(ZLVENV *env, ZLVFILE *stream, LpReadLine *b, int64_t *line) {
  int64_t total = 0;
  for (;;) {
    // The stream fills the room up to a character boundary, so a read that
    // ends near the end of the buffer may stop short of a full buffer.
    if (total >= b->size - 8) {
      if (b->size > INT64_MAX / 2) return 1001;
      void *p = zlvsys_realloc(env->allocator, b->data, static_cast<size_t>(b->size * 2));
      if (p == nullptr) return 1001;
      b->data = static_cast<char *>(p);
      b->size *= 2;
    }
    int64_t len = 0;
    const int r = zlvio_gets_ex(b->data + total, b->size - total, &len, stream, '\n');
    if (r != 0) {
      b->data[0] = 0;
      if (r < 0) return r;
      return print_error(env, r == 1235 ? 1235 : 1426);
    }
    total += len;
    if (len == 0) {
      b->data[total] = 0;
      if (total == 0) {
        if (!b->open_line) ++*line;
        b->open_line = false;
        return 0;
      }
      b->open_line = true;
      break;  // the last line, without a line feed
    }
    if (b->data[total - 1] == '\n') {
      b->data[total - 1] = 0;
      b->open_line = false;
      break;
    }
  }
  ++*line;
  return 1;
}

// Classifies the first word of a line by the section it is read in.
int classify(const char *w, size_t n, int state, bool *join) {
  *join = false;
  switch (state) {
    case 0:
    case 1:
      if (prefix_nocase(w, n, "minimize", 3)) return LPTOK_MIN;
      [[fallthrough]];
    case 4:
      if (prefix_nocase(w, n, "maximize", 3)) return LPTOK_MAX;
      [[fallthrough]];
    case 32:
    case 33:
    case 34:
      if (same_nocase(w, n, "ST") || same_nocase(w, n, "ST.") || same_nocase(w, n, "S.T") ||
          same_nocase(w, n, "S.T."))
        return LPTOK_ST;
      if (same_nocase(w, n, "SUCH") || same_nocase(w, n, "USER") || same_nocase(w, n, "LAZY") ||
          same_nocase(w, n, "SUBJECT")) {
        *join = true;
        return LPTOK_LINE;
      }
      [[fallthrough]];
    case 7:
      if (prefix_nocase(w, n, "bounds", 4)) return LPTOK_BOUNDS;
      [[fallthrough]];
    case 65:
    case 66:
    case 67:
    case 68: {
      static const struct {
        const char *word;
        int token;
      } types[] = {{"INT", 65},     {"INTS", 65},  {"INTEGER", 65},  {"INTEGERS", 65},
                   {"BIN", 66},     {"BINS", 66},  {"BINARY", 66},   {"BINARIES", 66},
                   {"GEN", 67},     {"GENS", 67},  {"GENERAL", 67},  {"GENERALS", 67},
                   {"SEMI", 68},    {"SEMIS", 68}, {"SEMI-CONTINUOUS", 68}};
      for (const auto &k : types)
        if (same_nocase(w, n, k.word)) return k.token;
    }
      [[fallthrough]];
    case 8:
      if (same_nocase(w, n, "SOS")) return LPTOK_SOS;
      [[fallthrough]];
    case 9:
      if (same_nocase(w, n, "PWL")) return LPTOK_PWL;
      [[fallthrough]];
    case 16:
      if (same_nocase(w, n, "END")) return LPTOK_END;
      return LPTOK_LINE;
    default:
      return LPTOK_LINE;
  }
}

void warn_illegal(ZLVENV *env, int64_t line, uchar c) {
  warn(env, "Warning, line %lld: Unexpected character code %d skipped.\n",
       static_cast<long long>(line), static_cast<int>(c));
}

}  // namespace

int lpread_tokenize(ZLVENV *env, int state, ZLVFILE *stream, LpReadLine *b, int64_t *line,
                    const uint32_t *t, int keep_spaces, int *status) {
  *status = 0;
  for (;;) {
    const int r = read_physical(env, stream, b, line);
    if (r == 0) return LPTOK_EOF;
    if (r != 1) {
      *status = r;
      return LPTOK_FAIL;
    }
    char *buf = b->data;
    const int64_t ln = *line;
    int64_t p = 0;
    auto cls = [&](int64_t i) { return t[static_cast<uchar>(buf[i])]; };
    // Leading white space; illegal bytes are dropped with a warning.
    while ((cls(p) & LPCLASS_SPACE) != 0 && (cls(p) & LPCLASS_END) == 0) {
      if ((cls(p) & LPCLASS_LEGAL) == 0) warn_illegal(env, ln, static_cast<uchar>(buf[p]));
      ++p;
    }
    if ((cls(p) & LPCLASS_END) != 0) continue;  // blank or comment line
    // The first word moves to the start of the buffer; it ends at white
    // space or the end of the line. Illegal bytes inside it are dropped
    // with their warning, as everywhere else on the line, rather than
    // ending the word unreported.
    int64_t w = 0;
    for (;;) {
      const uint32_t c = cls(p);
      if ((c & LPCLASS_END) != 0 || (c & (LPCLASS_SPACE | LPCLASS_LEGAL)) == (LPCLASS_SPACE | LPCLASS_LEGAL))
        break;
      if ((c & LPCLASS_LEGAL) == 0)
        warn_illegal(env, ln, static_cast<uchar>(buf[p]));
      else
        buf[w++] = buf[p];
      ++p;
    }
    const int64_t word_len = w;
    bool join = false;
    int token = classify(buf, static_cast<size_t>(word_len), state, &join);
    if (join) {
      // A two-word keyword: the second word joins the first.
      int64_t q = p;
      if ((cls(q) & LPCLASS_END) == 0) {
        ++q;
        while ((cls(q) & LPCLASS_SPACE) != 0 && (cls(q) & LPCLASS_END) == 0) {
          if ((cls(q) & LPCLASS_LEGAL) == 0) warn_illegal(env, ln, static_cast<uchar>(buf[q]));
          ++q;
        }
        for (; (cls(q) & LPCLASS_END) == 0 && buf[q] != ':'; ++q) {
          if ((cls(q) & LPCLASS_LEGAL) == 0)
            warn_illegal(env, ln, static_cast<uchar>(buf[q]));
          else if ((cls(q) & LPCLASS_SPACE) != 0)
            break;
          else
            buf[w++] = buf[q];
        }
        p = q;
      }
      const size_t n = static_cast<size_t>(w);
      if (same_nocase(buf, n, "SUCHTHAT") || same_nocase(buf, n, "SUBJECTTO"))
        token = LPTOK_ST;
      else if (same_nocase(buf, n, "USERCUTS"))
        token = LPTOK_USER_CUTS;
      else if (same_nocase(buf, n, "LAZYCONSTRAINTS"))
        token = LPTOK_LAZY;
      else
        token = LPTOK_LINE;
    } else if ((token == LPTOK_MIN || token == LPTOK_MAX) && (cls(p) & LPCLASS_END) == 0) {
      // "multi-objectives" right after the single character that ended the word.
      int64_t q = p + 1, e = q;
      while ((cls(e) & (LPCLASS_SPACE | LPCLASS_END)) == 0) ++e;
      if (same_nocase(buf + q, static_cast<size_t>(e - q), "multi-objectives")) {
        token = token == LPTOK_MIN ? LPTOK_MIN_MULTI : LPTOK_MAX_MULTI;
        p = e;
      }
    }
    // The rest of the line.
    const bool keyword_alone = token == LPTOK_BOUNDS || token == LPTOK_SOS ||
                               token == LPTOK_PWL || token == LPTOK_END ||
                               (token & LPTOK_TYPE_FLAG) != 0;
    if ((cls(p) & LPCLASS_END) != 0) {
      buf[token == LPTOK_LINE ? w : 0] = 0;
      return token;
    }
    const char terminator = buf[p++];
    const int64_t rest_at = token == LPTOK_LINE || keyword_alone ? w : 0;
    int64_t o = rest_at;
    if (rest_at > 0) {
      if (terminator == ':')
        buf[o++] = ':';
      else if (keep_spaces)
        buf[o++] = ' ';
    }
    bool content = false;
    for (; (cls(p) & LPCLASS_END) == 0; ++p) {
      const uint32_t c = cls(p);
      if ((c & LPCLASS_LEGAL) == 0) {
        warn_illegal(env, ln, static_cast<uchar>(buf[p]));
      } else if ((c & LPCLASS_SPACE) != 0) {
        if (keep_spaces) buf[o++] = ' ';
      } else {
        buf[o++] = buf[p];
        content = true;
      }
    }
    buf[o] = 0;
    if (keyword_alone) {
      if (content) return LPTOK_LINE;  // not a keyword line: word and rest stay
      buf[0] = 0;
    }
    return token;
  }
}

int lpread_parse_number(ZLVENV *env, const char *text, int64_t line, const uint32_t *t,
                        double *value) {
  *value = 0.0;
  if (text == nullptr || text[0] == 0) return 0;
  auto cls = [&](const char *p) { return t[static_cast<uchar>(*p)]; };
  const char *p = text;
  if ((cls(p) & LPCLASS_SIGN) != 0) ++p;
  if (*p == 0) {
    *value = text[0] == '-' ? -1.0 : 1.0;
    return 0;
  }
  const char *mantissa = p;
  while ((cls(p) & LPCLASS_DIGIT) != 0) ++p;
  if (*p == '.') {
    ++p;
    while ((cls(p) & LPCLASS_DIGIT) != 0) ++p;
  }
  if ((cls(p) & LPCLASS_EXPONENT) != 0) {
    if (p == mantissa) return print_error(env, 1618, static_cast<long long>(line), text, "started");
    if ((cls(p + 1) & LPCLASS_NUMBER) == 0)
      return print_error(env, 1618, static_cast<long long>(line), text, "ended");
    ++p;
    const bool negative = *p == '-';
    if ((cls(p) & LPCLASS_SIGN) != 0) ++p;
    int64_t n = 0;
    for (; (cls(p) & LPCLASS_DIGIT) != 0; ++p)
      if (n < 100000) n = 10 * n + (*p - '0');
    // The exponent's range is judged before anything that follows it.
    if (!negative && n > 308)
      return print_error(env, 1435, static_cast<long long>(line), text);
  }
  if (*p != 0) return print_error(env, 1434, static_cast<long long>(line), text);
  // The text is a well-formed decimal number: the shared converter rounds it
  // correctly and applies the exponent limits.
  static const struct NumberTable {
    unsigned char c[256];
    NumberTable() { mpsutil_init_class_table(c); }
  } numbers;
  const int s = mpsutil_read_number(env, text, numbers.c, line, value);
  if (s != 0) *value = 0.0;
  return s;
}

// ---------------------------------------------------------------------------
// Reader state

namespace {

// Bound statements and type entries in file order.
// The bound entries of the file in three parallel arrays.
struct LpBoundEntry {
  int32_t *cols;
  char *kinds;  // 'L', 'U', 'B'
  double *values;
  int64_t count;
  int64_t capacity;
};
// The type entries in two parallel arrays.
struct LpTypeEntry {
  int32_t *cols;
  char *letters;  // 'I', 'B', 'G', 'S'
  int32_t count;
  int32_t capacity;
};

// Parser memory that survives from one line to the next.
struct LpRowState {
  int state = 0;     // 0 new row, 2 sign, 3 number, 4 term, 5 sense, 6 done, 9 sense+sign,
                     // 10 label, 11 arrow
  int qstate = 0;    // 0 no bracket, 1 opened, 2 sign, 3 coefficient, 4 variable, 5 term,
                     // 6 '^', 8 '*', 9 ']', 10 '/'
  char sign = '+';   // pending sign
  char bsign = '+';  // sign before the bracket
  char qsign = '+';  // sign of the bracket term being read
  double pending = 0.0;
  double qcoef = 1.0;
  int32_t qvar = -1;
  int64_t sign_line = 0;
  int arrow = 0;
  bool labelled = false;
  bool started = false;  // the row holds a slot in its accumulator
  char sense = 0;
  ReaderRowSet *completed = nullptr;  // where the last row was completed
  // Where the row began, to take it back.
  int32_t mark_cols = 0;
  int32_t mark_names = 0;
  int64_t mark_nz = 0;
  int32_t mark_quad = 0;
};

struct Reader {
  ZLVENV *env = nullptr;
  Allocator *a = nullptr;
  ZLVFILE *stream = nullptr;
  LpReadLine buf{};
  LpCharClass cls;
  int64_t line = 0;
  int token = 0;
  NameSet *cols = nullptr;
  ReaderRowSet *rows = nullptr, *objs = nullptr, *cuts = nullptr, *lazy = nullptr;
  ReaderRowSet *inds = nullptr, *sos = nullptr;
  LpQuadInfo *qobj = nullptr, *qrow = nullptr;
  QConstrBlock *qcons = nullptr;  // rows completed with bracket terms
  LpPwlMat *pwl = nullptr;
  LpBoundEntry bounds{};
  LpTypeEntry types{};
  int32_t name_warnings = 0;
  int32_t obj_sense = 1;
  bool multi = false;
  char name[kLabelMax + 2];
  char *num = nullptr;  // scratch for number texts longer than the local buffer
  int64_t num_size = 0;

  uint32_t c(const char *p) const { return cls[static_cast<uchar>(*p)]; }
};

int err(Reader &r, int code) { return print_error(r.env, code, static_cast<long long>(r.line)); }
// The end of the text is reported as an empty character, never as a NUL
// inside the message.
int err_c(Reader &r, int code, char ch) {
  if (ch != 0) return print_error(r.env, code, static_cast<long long>(r.line), ch);
  const char *f = error_format(r.env, code);
  char format[ERROR_TEXT_CAPACITY];
  std::snprintf(format, sizeof format, "%s", f != nullptr ? f : "");
  if (char *c = std::strstr(format, "%c")) c[1] = 's';
  message_printf(r.env, env_error_channel(r.env), format, static_cast<long long>(r.line), "");
  return -code;
}
int err_s(Reader &r, int code, const char *text) {
  return print_error(r.env, code, static_cast<long long>(r.line), text);
}
int err_2(Reader &r, int code, int64_t previous) {
  return print_error(r.env, code, static_cast<long long>(previous),
                     static_cast<long long>(r.line));
}

void warn_truncated(Reader &r, const char *name) {
  warn(r.env, "Warning, line %lld: '%s' truncated.\n", static_cast<long long>(r.line), name);
}

// Converts text[0..n) as a number.
int convert(Reader &r, const char *text, int64_t n, double *value) {
  char local[128];
  char *b = local;
  if (n + 1 > static_cast<int64_t>(sizeof local)) {
    if (n + 1 > r.num_size) {
      void *p = r.num != nullptr ? zlvsys_realloc(r.a, r.num, static_cast<size_t>(n + 1))
                                 : zlvsys_malloc(r.a, static_cast<size_t>(n + 1));
      if (p == nullptr) return 1001;
      r.num = static_cast<char *>(p);
      r.num_size = n + 1;
    }
    b = r.num;
  }
  std::memcpy(b, text, static_cast<size_t>(n));
  b[n] = 0;
  return lpread_parse_number(r.env, b, r.line, r.cls, value);
}

// Length of a number run that stops before a sign not following e or E.
int64_t value_run(const Reader &r, const char *p) {
  int64_t n = 0;
  if ((r.c(p) & LPCLASS_NUMBER) == 0) return 0;
  for (n = 1; (r.c(p + n) & LPCLASS_NUMBER) != 0; ++n)
    if ((r.c(p + n) & LPCLASS_SIGN) != 0 && (r.c(p + n - 1) & LPCLASS_EXPONENT) == 0) break;
  return n;
}

bool is_e_name(const char *name, int64_t n) {
  if (n < 1 || (name[0] != 'e' && name[0] != 'E')) return false;
  return n == 1 || (name[1] >= '0' && name[1] <= '9');
}

// Copies a name of n bytes into r.name, cut to max bytes with the warning.
void take_name(Reader &r, const char *p, int64_t n, int64_t max) {
  const int64_t keep = cut_at_character(p, n, max);
  std::memcpy(r.name, p, static_cast<size_t>(keep));
  r.name[keep] = 0;
  if (keep < n) warn_truncated(r, r.name);
}

int64_t name_length(const Reader &r, const char *p) {
  int64_t n = 0;
  while ((r.c(p + n) & LPCLASS_SEPARATOR) == 0) ++n;
  return n;
}

// A variable name at p (term rules): its column, p moved behind it.
int lpread_parse_varname(Reader &r, const char *&p, int32_t *col) {
  const int64_t n = (r.c(p) & LPCLASS_NAME_START) != 0 ? name_length(r, p) : 0;
  if (n == 0) return err_c(r, 1616, *p);
  take_name(r, p, n, kTermNameMax);
  p += n;
  if (is_e_name(r.name, static_cast<int64_t>(std::strlen(r.name)))) return err_s(r, 1617, r.name);
  int s = 0;
  *col = nameset_find_or_add(r.a, r.cols, r.name, &s);
  if (s != 0) return s;
  return *col < 0 ? 1001 : 0;
}

// One linear term at p: coefficient and column, or a constant (*col -1).
int lpread_parse_term(Reader &r, const char *&p, double *coef, int32_t *col) {
  *coef = 1.0;
  *col = -1;
  if ((r.c(p) & LPCLASS_NAME_START) != 0) return lpread_parse_varname(r, p, col);
  if ((r.c(p) & LPCLASS_NUMBER) == 0) return err_c(r, 1615, *p);
  int64_t n = 0;
  while ((r.c(p + n) & LPCLASS_NUMBER) != 0) ++n;
  if (n > 0 && (r.c(p + n - 1) & LPCLASS_EXPONENT) != 0 && p[n] != 0) --n;
  int s = convert(r, p, n, coef);
  if (s != 0) return s;
  p += n;
  if ((r.c(p) & LPCLASS_NAME_START) != 0) return lpread_parse_varname(r, p, col);
  if (*p == 0) return 0;
  return err_c(r, 1616, *p);
}

int add_entry(Reader &r, ReaderRowSet *set, int32_t col, double value) {
  if (set->nz_count >= set->nz_capacity) {
    int s = 0;
    readmat_grow_entries(r.env, set, nullptr, nullptr, &s);
    if (s != 0) return s;
  }
  set->col_indices[set->nz_count] = col;
  set->values[set->nz_count] = value;
  ++set->nz_count;
  return 0;
}

// Quadratic term lists of the objective and of the row being read.
LpQuadInfo *lpread_create_termlist(ZLVENV *env, int *status) {
  return zlvquadinfo_create(env, 20, status);
}
void lpread_free_termlist(ZLVENV *env, LpQuadInfo **list) { zlvquadinfo_free(env, list); }

int add_quad(Reader &r, LpQuadInfo *q, int32_t i, int32_t j, double v) {
  if (v == 0.0) return 0;
  if (q->count >= q->capacity) {
    // The term list doubles, by at least 128 terms.
    const int64_t n = q->capacity;
    int64_t next = n + 128 > 2 * n ? n + 128 : 2 * n;
    if (next > INT32_MAX) next = INT32_MAX;
    if (next <= n) return 1012;
    const int s = zlvlpmem_resize_all(r.env, n, next, 0, &q->first, &q->second, &q->values);
    if (s != 0) return s;
    q->capacity = static_cast<int32_t>(next);
  }
  q->first[q->count] = i;
  q->second[q->count] = j;
  q->values[q->count] = v;
  ++q->count;
  return 0;
}

int add_name(Reader &r, NameSet *names, const char *name) {
  return nameset_add(r.a, names, 1, &name);
}

// Makes room for the row that begins now and remembers where it began.
int begin_row(Reader &r, LpRowState &w, ReaderRowSet *set) {
  if (set->row_count >= set->row_capacity) {
    int s = 0;
    readmat_grow_rows(r.env, set, &s);
    if (s != 0) return s;
  }
  set->row_starts[set->row_count] = set->nz_count;
  w.started = true;
  w.labelled = false;
  w.mark_cols = nameset_count(r.cols);
  w.mark_names = nameset_count(set->names);
  w.mark_nz = set->nz_count;
  w.mark_quad = r.qrow != nullptr ? r.qrow->count : 0;
  return 0;
}

// Takes the row being read back out of its accumulator, with every column
// first met in it.
void drop_row(Reader &r, LpRowState &w, ReaderRowSet *set) {
  if (!w.started) return;
  set->nz_count = w.mark_nz;
  nameset_truncate(set->names, w.mark_names);
  nameset_truncate(r.cols, w.mark_cols);
  if (r.qrow != nullptr) r.qrow->count = w.mark_quad;
  w.started = false;
}

int complete_row(Reader &r, LpRowState &w, ReaderRowSet *set, double rhs) {
  const int32_t i = set->row_count;
  set->senses[i] = w.sense;
  set->rhs[i] = rhs;
  set->row_starts[i + 1] = set->nz_count;
  set->row_count = i + 1;
  w.started = false;
  w.state = 6;
  w.completed = set;
  if (!w.labelled) return add_name(r, set->names, kPlaceholder);
  return 0;
}

// ---------------------------------------------------------------------------
// Row parser

struct RowCall {
  ReaderRowSet *set;
  LpQuadInfo *quad;  // terms of the open bracket
  bool objective;    // objective rows: no senses, a final constant
  bool regular;      // subject-to rows: brackets and indicator arrows
};

int expected_sign(Reader &r, const RowCall &k, char found) {
  return err_c(r, k.objective ? 1607 : 1608, found);
}

// A name and a colon at p: the name's length, else 0.
int64_t label_at(const Reader &r, const char *p) {
  if ((r.c(p) & LPCLASS_NAME_START) == 0) return 0;
  const int64_t n = name_length(r, p);
  return p[n] == ':' ? n : 0;
}

int open_bracket(Reader &r, LpRowState &w, const RowCall &k, char sign) {
  if (!k.objective && !k.regular) return err(r, 1605);
  if (k.objective && r.multi) return print_error(r.env, 1022);
  w.bsign = sign;
  w.qstate = 1;
  return 0;
}

int lpread_parse_objattrs(Reader &r, ReaderRowSet *set, const char *p);

// The right-hand side run at p completes the row; what may follow it.
int finish_rhs(Reader &r, LpRowState &w, const RowCall &k, const char *&p, int64_t n, char sign) {
  double v = 0.0;
  int s = convert(r, p, n, &v);
  if (s != 0) return s;
  p += n;
  s = complete_row(r, w, k.set, sign == '-' ? -v : v);
  if (s != 0) return s;
  if (k.regular) {
    int kind = 0, len = 0;
    if (std::strncmp(p, "<->", 3) == 0)
      kind = 3, len = 3;
    else if (std::strncmp(p, "<-", 2) == 0)
      kind = 2, len = 2;
    else if (std::strncmp(p, "->", 2) == 0)
      kind = 1, len = 2;
    if (kind != 0) {
      w.arrow = kind;
      w.state = 11;
      p += len;
      return 0;
    }
  }
  if (*p != 0)
    warn(r.env, "Warning, line %lld: Characters after %s value are ignored.\n",
         static_cast<long long>(r.line), "RHS");
  p += std::strlen(p);
  return 0;
}

// A relation character at p: the sense and what follows it on the line.
int read_sense(Reader &r, LpRowState &w, const RowCall &k, const char *&p) {
  if (k.objective) return err(r, 1603);
  if (p[0] == '=' && p[1] == '<')
    w.sense = 'L', p += 2;
  else if (p[0] == '=' && p[1] == '>')
    w.sense = 'G', p += 2;
  else if (p[0] == '<')
    w.sense = 'L', p += p[1] == '=' ? 2 : 1;
  else if (p[0] == '>')
    w.sense = 'G', p += p[1] == '=' ? 2 : 1;
  else
    w.sense = 'E', p += 1;
  if (*p == 0) {
    w.state = 5;
    return 0;
  }
  if ((r.c(p) & LPCLASS_SIGN) != 0 && p[1] == 0) {
    w.state = 9;
    w.sign = *p;
    w.sign_line = r.line;
    ++p;
    return 0;
  }
  if ((r.c(p) & LPCLASS_NUMBER) == 0) return err_c(r, 1615, *p);
  const int64_t n = value_run(r, p);
  if (n == 1 && (r.c(p) & LPCLASS_SIGN) != 0) return err_c(r, 1615, p[1]);
  return finish_rhs(r, w, k, p, n, '+');
}

// After a term: end of text, a sign, a sense or an error.
int after_term(Reader &r, LpRowState &w, const RowCall &k, const char *&p, bool *more) {
  *more = false;
  if (*p == 0) {
    w.state = 4;
    return 0;
  }
  if ((r.c(p) & LPCLASS_SIGN) != 0) {
    if (p[1] == 0) {
      w.state = 2;
      w.sign = *p;
      w.sign_line = r.line;
      ++p;
      return 0;
    }
    *more = true;
    return 0;
  }
  if ((r.c(p) & LPCLASS_RELATION) != 0) return read_sense(r, w, k, p);
  return expected_sign(r, k, *p);
}

// Stores a term (a zero coefficient is not stored).
int store_term(Reader &r, const RowCall &k, int32_t col, double coef) {
  return coef != 0.0 ? add_entry(r, k.set, col, coef) : 0;
}

// Terms until the text ends, a bracket opens or the sense is read.
int term_loop(Reader &r, LpRowState &w, const RowCall &k, const char *&p) {
  while (*p != 0) {
    if ((r.c(p) & LPCLASS_SIGN) != 0 && p[1] == '[') {
      const char sign = *p;
      p += 2;
      return open_bracket(r, w, k, sign);
    }
    double coef = 0.0;
    int32_t col = -1;
    int s = lpread_parse_term(r, p, &coef, &col);
    if (s != 0) return s;
    if (col < 0) {
      w.state = 3;
      w.pending = coef;
      return 0;
    }
    s = store_term(r, k, col, coef);
    if (s != 0) return s;
    bool more = false;
    s = after_term(r, w, k, p, &more);
    if (s != 0 || !more) return s;
  }
  w.state = 4;
  return 0;
}

// After a label, or at the start of a row without one. A lone sign is the
// sign of the next term in both places (taken as the constant 1 or -1, a row
// begun "-" with "3 x" on the next line would fail without its label).
int row_body(Reader &r, LpRowState &w, const RowCall &k, const char *&p) {
  if (*p == 0) return 0;
  if ((r.c(p) & LPCLASS_SIGN) != 0 && p[1] == 0) {
    w.state = 2;
    w.sign = *p++;
    w.sign_line = r.line;
    return 0;
  }
  if (*p == '[') {
    ++p;
    return open_bracket(r, w, k, '+');
  }
  if ((r.c(p) & LPCLASS_RELATION) != 0) return read_sense(r, w, k, p);
  return term_loop(r, w, k, p);
}

int new_row(Reader &r, LpRowState &w, const RowCall &k, const char *&p) {
  int s = begin_row(r, w, k.set);
  if (s != 0) return s;
  if (k.objective && r.multi) {
    // Each objective of the list begins with its label and attributes.
    const int32_t i = k.set->row_count;
    k.set->obj_priorities[i] = 0;
    k.set->obj_weights[i] = 1.0;
    k.set->obj_abstols[i] = 0.0;
    k.set->obj_reltols[i] = 0.0;
    k.set->obj_offsets[i] = 0.0;
    const int64_t n = label_at(r, p);
    if (n == 0) return err(r, 1489);
    take_name(r, p, n, kTermNameMax);
    s = add_name(r, k.set->names, r.name);
    if (s != 0) return s;
    w.labelled = true;
    w.state = 10;
    p += n + 1;
    s = lpread_parse_objattrs(r, k.set, p);
    p += std::strlen(p);
    return s;
  }
  const int64_t n = label_at(r, p);
  if (n > 0) {
    take_name(r, p, n, kLabelMax);
    s = add_name(r, k.set->names, r.name);
    if (s != 0) return s;
    w.labelled = true;
    w.state = 10;
    p += n + 1;
  } else if (*p == ':') {
    ++p;
  }
  return row_body(r, w, k, p);
}

// Continues the row in its state with the text at p (no bracket open).
int lpread_parse_row(Reader &r, LpRowState &w, const RowCall &k, const char *&p) {
  switch (w.state) {
    case 0:
      return new_row(r, w, k, p);
    case 2: {
      if ((r.c(p) & LPCLASS_SIGN) != 0) return err_2(r, 1602, w.sign_line);
      if ((r.c(p) & LPCLASS_RELATION) != 0)
        return k.objective ? err(r, 1603) : err_2(r, 1604, w.sign_line);
      if (*p == '[') {
        ++p;
        return open_bracket(r, w, k, w.sign);
      }
      if ((r.c(p) & LPCLASS_QUAD) != 0) return err_2(r, 1606, w.sign_line);
      double coef = 0.0;
      int32_t col = -1;
      int s = lpread_parse_term(r, p, &coef, &col);
      if (s != 0) return s;
      if (w.sign == '-') coef = -coef;
      if (col < 0) {
        w.state = 3;
        w.pending = coef;
        return 0;
      }
      s = store_term(r, k, col, coef);
      if (s != 0) return s;
      bool more = false;
      s = after_term(r, w, k, p, &more);
      if (s != 0 || !more) return s;
      return term_loop(r, w, k, p);
    }
    case 3: {
      if ((r.c(p) & LPCLASS_NAME_START) == 0) return err(r, 1609);
      int32_t col = -1;
      int s = lpread_parse_varname(r, p, &col);
      if (s == 0) s = store_term(r, k, col, w.pending);
      if (s != 0) return s;
      bool more = false;
      s = after_term(r, w, k, p, &more);
      if (s != 0 || !more) return s;
      return term_loop(r, w, k, p);
    }
    case 4: {
      if ((r.c(p) & LPCLASS_SIGN) != 0 && p[1] == 0) {
        w.state = 2;
        w.sign = *p++;
        w.sign_line = r.line;
        return 0;
      }
      if ((r.c(p) & LPCLASS_RELATION) != 0) return read_sense(r, w, k, p);
      if ((r.c(p) & LPCLASS_SIGN) != 0) return term_loop(r, w, k, p);
      return expected_sign(r, k, *p);
    }
    case 10:
      return row_body(r, w, k, p);
    case 5: {
      if ((r.c(p) & LPCLASS_SIGN) != 0 && p[1] == 0) {
        w.state = 9;
        w.sign = *p++;
        w.sign_line = r.line;
        return 0;
      }
      if ((r.c(p) & LPCLASS_NUMBER) == 0) return err(r, 1610);
      return finish_rhs(r, w, k, p, static_cast<int64_t>(std::strlen(p)), '+');
    }
    case 9: {
      if ((r.c(p) & LPCLASS_SIGN) != 0) return err_2(r, 1602, w.sign_line);
      if ((r.c(p) & LPCLASS_NUMBER) == 0) return err(r, 1611);
      return finish_rhs(r, w, k, p, static_cast<int64_t>(std::strlen(p)), w.sign);
    }
    case 6: {
      int len = std::strncmp(p, "<->", 3) == 0 ? 3
                : (std::strncmp(p, "<-", 2) == 0 || std::strncmp(p, "->", 2) == 0) ? 2
                                                                                    : 0;
      if (len > 0) {
        w.arrow = len == 3 ? 3 : p[0] == '<' ? 2 : 1;
        w.state = 11;
        p += len;
        return 0;
      }
      w.state = 0;
      return new_row(r, w, k, p);
    }
    default:
      return 0;
  }
}

// A variable inside a bracket (term name rules).
int quad_var(Reader &r, const char *&p, int32_t *col) {
  if ((r.c(p) & LPCLASS_NAME_START) == 0) return err_c(r, 1616, *p);
  return lpread_parse_varname(r, p, col);
}

// The coefficient and first variable of a bracket term at p.
int quad_head(Reader &r, LpRowState &w, const char *&p) {
  w.qcoef = 1.0;
  if ((r.c(p) & LPCLASS_NAME_START) == 0) {
    if ((r.c(p) & LPCLASS_NUMBER) == 0) return err_c(r, 1615, *p);
    int64_t n = 0;
    while ((r.c(p + n) & LPCLASS_NUMBER) != 0) ++n;
    if (n > 0 && (r.c(p + n - 1) & LPCLASS_EXPONENT) != 0 && p[n] != 0) --n;
    int s = convert(r, p, n, &w.qcoef);
    if (s != 0) return s;
    p += n;
    if (*p == 0) {
      w.qstate = 3;
      return 0;
    }
    if ((r.c(p) & LPCLASS_NAME_START) == 0) return err_c(r, 1616, *p);
  }
  w.qstate = 4;
  return lpread_parse_varname(r, p, &w.qvar);
}

int quad_store(Reader &r, LpRowState &w, const RowCall &k, int32_t second) {
  double v = w.qcoef;
  if (w.qsign == '-') v = -v;
  if (w.bsign == '-') v = -v;
  w.qstate = 5;
  return add_quad(r, k.quad, w.qvar, second, v);
}

// Continues the open bracket with the text at p. When it closes, the row
// goes on in state 4 and p points behind the bracket.
int lpread_parse_quad(Reader &r, LpRowState &w, const RowCall &k, const char *&p) {
  int s = 0;
  while (s == 0) {
    switch (w.qstate) {
      case 1:  // just opened, or a sign started the next term
        if (*p == 0) return 0;
        w.qsign = '+';
        if ((r.c(p) & LPCLASS_SIGN) != 0) {
          w.qsign = *p++;
          if (*p == 0) {
            w.qstate = 2;
            w.sign_line = r.line;
            return 0;
          }
        }
        s = quad_head(r, w, p);
        break;
      case 2:  // a sign ended the previous line
        if ((r.c(p) & LPCLASS_SIGN) != 0) return err_2(r, 1602, w.sign_line);
        if ((r.c(p) & LPCLASS_RELATION) != 0) return err(r, 1603);
        if ((r.c(p) & LPCLASS_QUAD) != 0) return err_2(r, 1606, w.sign_line);
        s = quad_head(r, w, p);
        break;
      case 3:  // a coefficient ended the previous line
        if ((r.c(p) & LPCLASS_NAME_START) == 0) return err(r, 1609);
        w.qstate = 4;
        s = lpread_parse_varname(r, p, &w.qvar);
        break;
      case 4:  // after the first variable
        if (*p == 0) return 0;
        if (*p == '^') {
          w.qstate = 6;
          ++p;
        } else if (*p == '*') {
          w.qstate = 8;
          ++p;
        } else {
          return err(r, 1614);
        }
        break;
      case 6: {  // the exponent
        if (*p == 0) return 0;
        const char *q = p;
        if (*q == '+') ++q;
        int64_t e = 0, digits = 0;
        while ((r.c(q) & LPCLASS_DIGIT) != 0) {
          if (e < 1000) e = e * 10 + (*q - '0');
          ++q, ++digits;
        }
        if (digits == 0) return err(r, 1612);
        if (e != 2) return err(r, 1613);
        p = q;
        s = quad_store(r, w, k, w.qvar);
        break;
      }
      case 8: {  // the second variable
        if (*p == 0) return 0;
        int32_t second = -1;
        s = quad_var(r, p, &second);
        if (s == 0) s = quad_store(r, w, k, second);
        break;
      }
      case 5:  // after a term
        if (*p == 0) return 0;
        if ((r.c(p) & LPCLASS_SIGN) != 0) {
          if (p[1] == 0) {
            w.qstate = 2;
            w.qsign = *p++;
            w.sign_line = r.line;
            return 0;
          }
          w.qsign = *p++;
          s = quad_head(r, w, p);
          break;
        }
        if (*p != ']') return err_c(r, 1607, *p);
        ++p;
        if (!k.objective) {
          w.qstate = 0;
          w.state = 4;
          return 0;
        }
        w.qstate = 9;
        break;
      case 9:  // the divisor of an objective bracket
        if (*p == 0) return 0;
        if (*p != '/') {
          warn(r.env, "Warning, line %lld: Deprecated format, expecting '] / 2'.\n",
               static_cast<long long>(r.line));
          w.qstate = 0;
          w.state = 4;
          return 0;
        }
        ++p;
        w.qstate = 10;
        break;
      case 10: {
        if (*p == 0) return 0;
        const int64_t n = value_run(r, p);
        if (n == 0) return err_c(r, 1615, *p);
        double d = 0.0;  // a lone sign reads as 1 or -1, a wrong divisor
        s = convert(r, p, n, &d);
        if (s != 0) return s;
        if (std::fabs(d - 2.0) > 1e-10) return err(r, 1619);
        p += n;
        w.qstate = 0;
        w.state = 4;
        return 0;
      }
      default:
        return 0;
    }
  }
  return s;
}

// One line of row text: the row parser and the bracket parser take turns.
int parse_text(Reader &r, LpRowState &w, const RowCall &k, const char *&p) {
  for (;;) {
    int s = 0;
    if (w.qstate != 0) {
      s = lpread_parse_quad(r, w, k, p);
      if (s != 0 || w.qstate != 0 || *p == 0) return s;
    }
    s = lpread_parse_row(r, w, k, p);
    if (s != 0 || w.qstate == 0 || w.state == 11) return s;
  }
}

// Attributes of a multi-objective label line.
int lpread_parse_objattrs(Reader &r, ReaderRowSet *set, const char *p) {
  const int32_t i = set->row_count;
  while (*p != 0) {
    if (util_keyword_prefix_nocase("priority=", p)) {
      p += 9;
      const char *q = p;
      bool negative = false;
      if ((r.c(q) & LPCLASS_SIGN) != 0) negative = *q++ == '-';
      int64_t v = 0;
      if ((r.c(q) & LPCLASS_DIGIT) == 0) return err_c(r, 1615, *q);
      while ((r.c(q) & LPCLASS_DIGIT) != 0) {
        v = v * 10 + (*q++ - '0');
        if (v > 2147483647) return print_error(r.env, 1810);
      }
      set->obj_priorities[i] = static_cast<int32_t>(negative ? -v : v);
      p = q;
      continue;
    }
    static const char *const keys[] = {"weight=", "abstol=", "reltol="};
    int which = -1;
    for (int j = 0; j < 3 && which < 0; ++j)
      if (util_keyword_prefix_nocase(keys[j], p)) which = j;
    if (which < 0) return err_s(r, 1488, p);
    p += 7;
    const int64_t n = value_run(r, p);
    if (n == 0) return err_c(r, 1615, *p);
    double v = 0.0;
    int s = convert(r, p, n, &v);
    if (s != 0) return s;
    p += n;
    if (which == 0) {
      set->obj_weights[i] = v;
    } else {
      // A tolerance lies within the range of the matching MIP gap parameter.
      const bool abs = which == 1;
      double def = 0.0, lo = 0.0, hi = abs ? 1e20 : 1.0;
      zlvparams_info_dbl(r.env, abs ? ZLV_PARAM_EPAGAP : ZLV_PARAM_EPGAP, &def, &lo, &hi);
      if (!(v >= lo && v <= hi))
        return err_s(r, 1488, abs ? "invalid AbsTol value" : "invalid RelTol value");
      (abs ? set->obj_abstols : set->obj_reltols)[i] = v;
    }
  }
  return 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// Objective and constraint sections

namespace {

int next_line(Reader &r, int state, int keep_spaces, int *status) {
  r.token = lpread_tokenize(r.env, state, r.stream, &r.buf, &r.line, r.cls, keep_spaces, status);
  return r.token;
}

void close_objective(Reader &r, LpRowState &w) {
  ReaderRowSet *set = r.objs;
  const int32_t i = set->row_count;
  set->obj_offsets[i] = w.state == 3 ? w.pending : 0.0;
  set->senses[i] = 'E';
  set->rhs[i] = 0.0;
  set->row_starts[i + 1] = set->nz_count;
  set->row_count = i + 1;
  w.started = false;
}

// Reads the objective section from the text behind the keyword; returns
// the token that ended it (LPTOK_FAIL with *status set).
int objective_section(Reader &r, int *status) {
  LpRowState w;
  const RowCall k{r.objs, r.qobj, true, false};
  *status = 0;
  const char *p = r.buf.data;
  for (;;) {
    if (*p != 0) {
      const int s = parse_text(r, w, k, p);
      if (s != 0) {
        *status = s;
        return LPTOK_FAIL;
      }
    }
    const int tok = next_line(r, LPTOK_ST, 0, status);
    if (tok == LPTOK_FAIL) return tok;
    if (tok != LPTOK_LINE) break;
    p = r.buf.data;
    const bool after_item = w.qstate == 0 && (w.state == 3 || w.state == 4 || w.state == 10);
    if (after_item && label_at(r, p) > 0) {
      if (!r.multi) {
        *status = err_c(r, 1607, *p);
        return LPTOK_FAIL;
      }
      close_objective(r, w);
      w = LpRowState{};
    }
  }
  if (w.qstate == 9) {
    warn(r.env, "Warning, line %lld: Deprecated format, expecting '] / 2'.\n",
         static_cast<long long>(r.line));
  } else if (w.qstate != 0 ||
             !(w.state == 0 || w.state == 3 || w.state == 4 || w.state == 10)) {
    warn(r.env, "Warning, line %lld: Objective ended unexpectedly.\n",
         static_cast<long long>(r.line));
  }
  // The last objective is closed as it stands, an unfinished one included.
  if (w.started) {
    close_objective(r, w);
  } else if (r.objs->row_count == 0) {
    // A list without objectives reads as one plain empty objective.
    r.multi = false;
    const int s = begin_row(r, w, r.objs);
    if (s != 0) {
      *status = s;
      return LPTOK_FAIL;
    }
    close_objective(r, w);
  }
  return r.token;
}

ReaderRowSet *section_rows(Reader &r, int tok) {
  return tok == LPTOK_USER_CUTS ? r.cuts : tok == LPTOK_LAZY ? r.lazy : r.rows;
}

// The row just completed with bracket terms leaves its accumulator as a
// quadratic constraint: its entries, sense, right-hand side and label, the
// terms as written. An unlabelled one keeps the placeholder, so that its
// default name, made once the file is read, does not clash with a name the
// file gives another quadratic constraint.
int take_qconstr(Reader &r, ReaderRowSet *rows) {
  if (r.qcons == nullptr && (r.qcons = qcon_newblock(r.env)) == nullptr) return 1001;
  const int32_t i = rows->row_count - 1;
  const int64_t b = rows->row_starts[i], e = rows->row_starts[i + 1];
  const char *label = nameset_getname(rows->names, i);
  const LpQuadInfo *q = r.qrow;
  int s = qcon_create(r.env, r.qcons, 0, int32_t(e - b), q->count, rows->senses[i], rows->rhs[i],
                      rows->col_indices + b, rows->values + b, q->first, q->second, q->values,
                      label);
  if (s != 0) return s;
  nameset_truncate(rows->names, i);
  rows->nz_count = b;
  rows->row_count = i;
  r.qrow->count = 0;
  return 0;
}

// The row just completed in `last` becomes the condition of an indicator;
// the rest of the row goes into the indicator set.
int start_indicator(Reader &r, LpRowState &w, bool regular) {
  ReaderRowSet *rows = r.rows;
  if (!regular || w.completed != rows || rows->row_count < 1) return err(r, 1439);
  const int32_t i = rows->row_count - 1;
  const int64_t b = rows->row_starts[i], e = rows->row_starts[i + 1];
  const double rhs = rows->rhs[i];
  const bool zero = std::fabs(rhs) <= 1e-10, one = std::fabs(rhs - 1.0) <= 1e-10;
  // Bracket terms make the condition more than its one entry.
  if (e - b != 1 || r.qrow->count > 0 || std::fabs(rows->values[b] - 1.0) > 1e-10 ||
      rows->senses[i] != 'E' || !(zero || one))
    return err(r, 1439);
  const int32_t col = rows->col_indices[b];
  const int32_t mark_cols = w.mark_cols;
  int s = begin_row(r, w, r.inds);
  if (s != 0) return s;
  w.mark_cols = mark_cols;
  ReaderRowSet *ind = r.inds;
  const int32_t j = ind->row_count;
  ind->ind_columns[j] = col;
  ind->ind_codes[j] = zero ? -w.arrow : w.arrow;
  ind->ind_values[j] = 0.0;
  s = add_name(r, ind->names, nameset_getname(rows->names, i));
  if (s != 0) return s;
  w.mark_names = nameset_count(ind->names) - 1;
  nameset_truncate(rows->names, i);
  rows->nz_count = b;
  rows->row_count = i;
  w.labelled = true;
  w.state = 10;
  return 0;
}

void discard_unfinished(Reader &r, LpRowState &w, ReaderRowSet *set) {
  if (!w.started) return;
  drop_row(r, w, set);
  warn(r.env, "Warning, line %lld: Unfinished constraint is discarded.\n",
       static_cast<long long>(r.line));
}

// Reads constraint rows of the sections 32, 33 and 34 until a later
// section or the end of the file; returns that token.
int lpread_constraints_section(Reader &r, int tok, int *status) {
  LpRowState w;
  ReaderRowSet *set = section_rows(r, tok);
  bool regular = tok == LPTOK_ST;
  ReaderRowSet *row_set = set;  // the indicator set while an indicator body is read
  const char *p = r.buf.data;
  *status = 0;
  for (;;) {
    while (*p != 0) {
      const RowCall k{row_set, r.qrow, false, regular && row_set == set};
      int s = parse_text(r, w, k, p);
      if (s == 0 && w.state == 11) {
        s = start_indicator(r, w, regular);
        row_set = r.inds;
      } else if (s == 0 && w.state == 6) {
        row_set = set;
        if (r.qrow->count > 0) s = take_qconstr(r, w.completed);
      }
      if (s != 0) {
        *status = s;
        return LPTOK_FAIL;
      }
    }
    tok = next_line(r, LPTOK_ST, 0, status);
    if (tok == LPTOK_FAIL) return tok;
    p = r.buf.data;
    if (tok == LPTOK_LINE) continue;
    if (w.state != 6) discard_unfinished(r, w, row_set);
    if ((tok & LPTOK_CONSTRAINT_FLAG) == 0) return tok;
    set = row_set = section_rows(r, tok);
    regular = tok == LPTOK_ST;
    w = LpRowState{};
  }
}

// ---------------------------------------------------------------------------
// Bounds, types, special ordered sets, piecewise-linear constraints

// Column of a name of a later section, or -1 after the counted warning.
// number_rule: the name also looks like a number when it starts with a
// number character (type and set sections).
int32_t lookup(Reader &r, const char *name, bool number_rule) {
  const int32_t j = nameset_find(r.cols, name);
  if (j >= 0) return j;
  if (r.name_warnings++ < kNameWarnings) {
    const int64_t n = static_cast<int64_t>(std::strlen(name));
    const bool number = is_e_name(name, n) || (number_rule && (r.c(name) & LPCLASS_NUMBER) != 0);
    if (number)
      warn(r.env, "Warning, line %lld: '%s' not valid identifier.\n",
           static_cast<long long>(r.line), name);
    else
      warn(r.env, "Warning, line %lld: Name '%s' does not exist.\n",
           static_cast<long long>(r.line), name);
  }
  return -1;
}

// lookup() of text[0..n) of the (writable) line buffer.
int32_t lookup_span(Reader &r, char *text, int64_t n, bool number_rule) {
  const char saved = text[n];
  text[n] = 0;
  const int32_t j = lookup(r, text, number_rule);
  text[n] = saved;
  return j;
}

// Grows the bound list (1012 once it holds the most entries it may).
int lpread_grow_bounds(Reader &r) {
  constexpr int64_t kBoundLimit = 1152921504599999999;
  LpBoundEntry &b = r.bounds;
  int64_t next = 0;
  int s = zlvlpmem_next_capacity(b.capacity, kBoundLimit, &next);
  if (s == 0) s = zlvlpmem_resize_all(r.env, b.capacity, next, 0, &b.cols, &b.kinds, &b.values);
  if (s == 0) b.capacity = next;
  return s;
}

int add_bound(Reader &r, int32_t col, char kind, double value) {
  LpBoundEntry &b = r.bounds;
  if (b.count >= b.capacity) {
    const int s = lpread_grow_bounds(r);
    if (s != 0) return s;
  }
  b.cols[b.count] = col;
  b.kinds[b.count] = kind;
  b.values[b.count] = value;
  ++b.count;
  return 0;
}

// A bound value: a number, or INF / INFINITY with an optional sign.
int bound_value(Reader &r, const char *p, int64_t n, double *value) {
  if (n == 0) return err(r, 1623);
  const int64_t k = (r.c(p) & LPCLASS_SIGN) != 0 ? 1 : 0;
  if (same_nocase(p + k, static_cast<size_t>(n - k), "INF") ||
      same_nocase(p + k, static_cast<size_t>(n - k), "INFINITY")) {
    *value = p[0] == '-' ? -1e20 : 1e20;
    return 0;
  }
  return convert(r, p, n, value);
}

char sense_at(const char *&p) {
  char s = 'E';
  if (p[0] == '=' && (p[1] == '<' || p[1] == '>')) {
    s = p[1] == '<' ? 'L' : 'G';
    p += 2;
  } else if (p[0] == '<' || p[0] == '>') {
    s = p[0] == '<' ? 'L' : 'G';
    p += p[1] == '=' ? 2 : 1;
  } else {
    p += 1;
  }
  return s;
}

int64_t find_relation(const Reader &r, const char *p) {
  int64_t i = 0;
  while (p[i] != 0 && (r.c(p + i) & LPCLASS_RELATION) == 0) ++i;
  return i;
}

int lpread_parse_bound(Reader &r, char *text) {
  const char *p = text;
  if ((r.c(p) & LPCLASS_NAME_START) != 0) {
    const int64_t rel = find_relation(r, p);
    if (p[rel] == 0) {
      if (rel >= 4 && same_nocase(p + rel - 4, 4, "FREE")) {
        const int32_t j = lookup_span(r, text, rel - 4, false);
        if (j < 0) return 0;
        int s = add_bound(r, j, 'L', -1e20);
        return s != 0 ? s : add_bound(r, j, 'U', 1e20);
      }
      return err(r, 1621);
    }
    const int32_t j = lookup_span(r, text, rel, false);
    p += rel;
    const char sense = sense_at(p);
    double v = 0.0;
    const int s = bound_value(r, p, static_cast<int64_t>(std::strlen(p)), &v);
    if (s != 0 || j < 0) return s;
    return add_bound(r, j, sense == 'L' ? 'U' : sense == 'G' ? 'L' : 'B', v);
  }
  if ((r.c(p) & LPCLASS_NUMBER) == 0) return err(r, 1623);
  const int64_t rel = find_relation(r, p);
  if (p[rel] == 0) return err(r, 1622);
  double v1 = 0.0, v2 = 0.0;
  int s = bound_value(r, p, rel, &v1);
  if (s != 0) return s;
  p += rel;
  const char s1 = sense_at(p);
  const int64_t n = find_relation(r, p);
  const int32_t j = lookup_span(r, text + (p - text), n, false);
  p += n;
  const char first = s1 == 'L' ? 'L' : s1 == 'G' ? 'U' : 'B';
  if (*p == 0) return j >= 0 ? add_bound(r, j, first, v1) : 0;
  const char s2 = sense_at(p);
  if (s2 != s1)
    warn(r.env, "Warning, line %lld: Possible sense conflict.\n", static_cast<long long>(r.line));
  s = bound_value(r, p, static_cast<int64_t>(std::strlen(p)), &v2);
  if (s != 0 || j < 0) return s;
  s = add_bound(r, j, first, v1);
  return s != 0 ? s : add_bound(r, j, s2 == 'L' ? 'U' : s2 == 'G' ? 'L' : 'B', v2);
}

int lpread_bounds_section(Reader &r, int *status) {
  for (;;) {
    const int tok = next_line(r, LPTOK_INTEGERS, 0, status);
    if (tok != LPTOK_LINE) return tok;
    const int s = lpread_parse_bound(r, r.buf.data);
    if (s != 0) {
      *status = s;
      return LPTOK_FAIL;
    }
  }
}

int add_type(Reader &r, int32_t col, char letter) {
  LpTypeEntry &t = r.types;
  if (t.count >= t.capacity) {
    const int s = zlvlpmem_grow_all(r.env, &t.capacity, 0, &t.cols, &t.letters);
    if (s != 0) return s;
  }
  t.cols[t.count] = col;
  t.letters[t.count] = letter;
  ++t.count;
  return 0;
}

int lpread_types_section(Reader &r, int tok, int *status) {
  static const char letters[] = {'I', 'B', 'G', 'S'};
  char letter = letters[tok - LPTOK_INTEGERS];
  for (;;) {
    tok = next_line(r, LPTOK_INTEGERS, 1, status);
    if ((tok & LPTOK_TYPE_FLAG) != 0) {
      letter = letters[tok - LPTOK_INTEGERS];
      continue;
    }
    if (tok != LPTOK_LINE) return tok;
    char *p = r.buf.data;
    while (*p != 0) {
      while (*p == ' ') ++p;
      int64_t n = 0;
      while (p[n] != 0 && p[n] != ' ') ++n;
      if (n == 0) break;
      const int32_t j = lookup_span(r, p, n, true);
      if (j >= 0) {
        const int s = add_type(r, j, letter);
        if (s != 0) {
          *status = s;
          return LPTOK_FAIL;
        }
      }
      p += n;
    }
  }
}

// Items of a set line.
enum SosItem { SOS_END, SOS_COLON, SOS_DCOLON, SOS_KEY, SOS_WORD };

// The next item at p (moved behind it); text and length of a word.
SosItem lpread_sos_token(const Reader &r, char *&p, char **text, int64_t *n) {
  while (*p == ' ') ++p;
  *text = p;
  *n = 0;
  if (*p == 0) return SOS_END;
  if (*p == ':') {
    *n = p[1] == ':' ? 2 : 1;
    p += *n;
    return *n == 2 ? SOS_DCOLON : SOS_COLON;
  }
  if ((r.c(p) & LPCLASS_SIGN) != 0 && p[1] == ' ') {
    // A sign before white space joins the next item.
    char *q = p + 1;
    while (*q == ' ') ++q;
    if (*q != 0) {
      q[-1] = *p;
      *p = ' ';
      p = q - 1;
      *text = p;
    }
  }
  if ((p[0] == 'S' || p[0] == 's') && (p[1] == '1' || p[1] == '2') &&
      (r.c(p + 2) & LPCLASS_SEPARATOR) != 0) {
    *n = 2;
    p += 2;
    return SOS_KEY;
  }
  int64_t k = 0;
  if ((r.c(p) & (LPCLASS_DIGIT | LPCLASS_SIGN)) != 0 || *p == '.') {
    // The number run keeps its signs (1e-3 is one item); the item then
    // goes on to the next separator like any word, so "3x" is one item.
    while ((r.c(p + k) & LPCLASS_NUMBER) != 0) ++k;
    while (p[k] != 0 && (r.c(p + k) & LPCLASS_SEPARATOR) == 0) ++k;
  } else if ((r.c(p) & LPCLASS_SEPARATOR) != 0) {
    k = 1;
  } else {
    while ((r.c(p + k) & LPCLASS_SEPARATOR) == 0) ++k;
  }
  *n = k;
  p += k;
  return SOS_WORD;
}

void close_set(Reader &r, bool *open) {
  if (!*open) return;
  ReaderRowSet *s = r.sos;
  s->row_starts[s->row_count + 1] = s->nz_count;
  ++s->row_count;
  *open = false;
}

int open_set(Reader &r, bool *open, char type, char *name, int64_t n) {
  close_set(r, open);
  LpRowState w;
  int s = begin_row(r, w, r.sos);
  if (s != 0) return s;
  r.sos->sos_types[r.sos->row_count] = type;
  if (name != nullptr) {
    const char saved = name[n];
    name[n] = 0;
    s = add_name(r, r.sos->names, name);
    name[n] = saved;
  } else {
    s = add_name(r, r.sos->names, kPlaceholder);
  }
  *open = s == 0;
  return s;
}

int sos_line(Reader &r, bool *open) {
  char *p = r.buf.data;
  char *t1 = nullptr, *t2 = nullptr, *t3 = nullptr, *t4 = nullptr;
  int64_t n1 = 0, n2 = 0, n3 = 0, n4 = 0;
  char *q = p;
  const SosItem a = lpread_sos_token(r, q, &t1, &n1);
  const SosItem b = a == SOS_WORD || a == SOS_KEY ? lpread_sos_token(r, q, &t2, &n2) : SOS_END;
  if (a == SOS_KEY && b == SOS_DCOLON) {
    int s = open_set(r, open, t1[1], nullptr, 0);
    if (s != 0) return s;
    p = q;
  } else if (b == SOS_COLON) {
    const SosItem c = lpread_sos_token(r, q, &t3, &n3);
    const SosItem d = c == SOS_KEY ? lpread_sos_token(r, q, &t4, &n4) : SOS_END;
    if (d == SOS_DCOLON) {
      int s = open_set(r, open, t3[1], t1, n1);
      if (s != 0) return s;
      p = q;
    }
  }
  // Members: name, or name ':' weight.
  bool skip = true;
  for (;;) {
    char *text = nullptr;
    int64_t n = 0;
    const SosItem it = lpread_sos_token(r, p, &text, &n);
    if (it == SOS_END) return 0;
    if (it == SOS_COLON) {
      char *wt = nullptr;
      int64_t wn = 0;
      lpread_sos_token(r, p, &wt, &wn);
      // A weight missing at the end of the line converts as empty text: 0.
      const bool lone = wn == 1 && (r.c(wt) & (LPCLASS_SIGN | LPCLASS_RELATION)) != 0;
      if (lone) {
        const char saved = wt[wn];
        wt[wn] = 0;
        const int e = err_s(r, 1434, wt);
        wt[wn] = saved;
        return e;
      }
      double v = 0.0;
      const int s = convert(r, wt, wn, &v);
      if (s != 0) return s;
      if (!skip) r.sos->values[r.sos->nz_count - 1] = v;
      skip = true;
      continue;
    }
    if ((r.c(text) & LPCLASS_NAME_START) == 0) return err_c(r, 1616, *text);
    if (!*open) {
      // Members need a set header before them.
      const int e = print_error(r.env, 1537);
      warn(r.env, "      line %lld: Set member before any set header.\n",
           static_cast<long long>(r.line));
      return e;
    }
    const int32_t j = lookup_span(r, text, n, true);
    skip = j < 0;
    if (j >= 0) {
      const int s = add_entry(r, r.sos, j, 0.0);
      if (s != 0) return s;
    }
  }
}

int lpread_sos_section(Reader &r, int *status) {
  int s = 0;
  if (r.sos == nullptr) {
    const int32_t cols = nameset_count(r.cols);
    const int32_t sets = cols / 5 > 100 ? cols / 5 : 100;
    r.sos = readmat_create_rowset(r.env, sets, 10 * int64_t{sets}, 's', READMAT_KIND_SOS, &s);
    if (s != 0) {
      *status = s;
      return LPTOK_FAIL;
    }
  }
  bool open = false;
  for (;;) {
    const int tok = next_line(r, LPTOK_PWL, 1, status);
    if (tok != LPTOK_LINE) {
      close_set(r, &open);
      return tok;
    }
    s = sos_line(r, &open);
    if (s != 0) {
      *status = s;
      return LPTOK_FAIL;
    }
  }
}

// Piecewise-linear definitions run freely over lines.
struct PwlCursor {
  char *p;
  bool begun;  // inside a definition
};

// Skips white space, reading lines as needed; false at a keyword or the end
// of the file (*status 1213 inside a definition) or on a failure.
bool pwl_more(Reader &r, PwlCursor &c, int *status) {
  for (;;) {
    while (*c.p == ' ') ++c.p;
    if (*c.p != 0) return true;
    const int tok = next_line(r, LPTOK_END, 1, status);
    if (tok == LPTOK_FAIL) return false;
    if (tok != LPTOK_LINE) {
      if (c.begun) *status = 1213;
      return false;
    }
    c.p = r.buf.data;
  }
}

// A name of a definition into r.name.
int lpread_pwl_word(Reader &r, PwlCursor &c) {
  if ((r.c(c.p) & LPCLASS_NAME_START) == 0) return err_c(r, 1616, *c.p);
  const int64_t n = name_length(r, c.p);
  take_name(r, c.p, n, kLabelMax);
  c.p += n;
  return 0;
}

int pwl_column(Reader &r, PwlCursor &c, int32_t *col, int *status) {
  if (!pwl_more(r, c, status)) return *status;
  int s = lpread_pwl_word(r, c);
  if (s != 0) return s;
  *col = nameset_find(r.cols, r.name);
  if (*col >= 0) return 0;
  message_printf(r.env, env_error_channel(r.env), "Error %i: Line %lld: '%s' not found\n", 1210,
                 static_cast<long long>(r.line), r.name);
  return -1210;
}

int pwl_number(Reader &r, PwlCursor &c, double *value, int *status) {
  if (!pwl_more(r, c, status)) return *status;
  int64_t n = 0;
  while ((r.c(c.p + n) & LPCLASS_NUMBER) != 0) ++n;
  if (n > 0 && (r.c(c.p + n - 1) & LPCLASS_EXPONENT) != 0 && c.p[n] != 0) --n;
  if (n == 0) return err_s(r, 1434, c.p);
  const int s = convert(r, c.p, n, value);
  c.p += n;
  return s;
}

int pwl_char(Reader &r, PwlCursor &c, char ch, int *status) {
  if (!pwl_more(r, c, status)) return *status;
  if (*c.p != ch) return 1213;
  ++c.p;
  return 0;
}

int add_point(Reader &r, double x, double y) {
  LpPwlMat *m = r.pwl;
  int s = 0;
  while (s == 0 && m->point_count >= m->point_capacity) zlvpwlmat_grow_points(r.env, m, &s);
  if (s != 0) return s;
  m->x_points[m->point_count] = x;
  m->y_points[m->point_count] = y;
  ++m->point_count;
  return 0;
}

int pwl_definition(Reader &r, PwlCursor &c, int *status) {
  LpPwlMat *m = r.pwl;
  const int64_t first_line = r.line;
  int s = lpread_pwl_word(r, c);
  if (s != 0) return s;
  c.begun = true;
  char label[kLabelMax + 2];
  std::strcpy(label, kPlaceholder);
  int32_t y = -1, x = -1;
  if (!pwl_more(r, c, status)) return *status;
  if (*c.p == ':') {
    std::strcpy(label, r.name);
    ++c.p;
    s = pwl_column(r, c, &y, status);
  } else {
    y = nameset_find(r.cols, r.name);
    if (y < 0) {
      message_printf(r.env, env_error_channel(r.env), "Error %i: Line %lld: '%s' not found\n",
                     1210, static_cast<long long>(r.line), r.name);
      s = -1210;
    }
  }
  if (s == 0) s = pwl_char(r, c, '=', status);
  if (s == 0) s = pwl_column(r, c, &x, status);
  double before = 0.0, after = 0.0;
  if (s == 0) s = pwl_number(r, c, &before, status);
  int32_t points = 0;
  while (s == 0) {
    if (!pwl_more(r, c, status)) return *status;
    if (*c.p != '(') break;
    ++c.p;
    double px = 0.0, py = 0.0;
    s = pwl_number(r, c, &px, status);
    if (s == 0) s = pwl_char(r, c, ',', status);
    if (s == 0) s = pwl_number(r, c, &py, status);
    if (s == 0) s = pwl_char(r, c, ')', status);
    if (s == 0) s = add_point(r, px, py);
    ++points;
  }
  if (s == 0 && points == 0) s = 1213;
  if (s == 0) s = pwl_number(r, c, &after, status);
  if (s != 0) return s;
  while (*c.p == ' ') ++c.p;
  if (*c.p != 0) {
    const int e = print_error(r.env, 1537);
    warn(r.env,
         "      line %lld: Unexpected character after the definition\n"
         "                 of a piecewise linear constraint.\n",
         static_cast<long long>(r.line));
    return e;
  }
  while (s == 0 && m->count >= m->capacity) zlvpwlmat_grow_constraints(r.env, m, &s);
  if (s == 0) s = add_name(r, m->names, label);
  if (s != 0) return s;
  const int32_t i = m->count;
  m->x_cols[i] = x;
  m->y_cols[i] = y;
  m->slope_before[i] = before;
  m->slope_after[i] = after;
  m->lines[i] = first_line;
  m->starts[i + 1] = m->point_count;
  m->count = i + 1;
  c.begun = false;
  return 0;
}

int lpread_pwl_section(Reader &r, int *status) {
  int s = 0;
  if (r.pwl == nullptr) {
    r.pwl = zlvpwlmat_create(r.env, 100, 1000, &s);
    if (s != 0) {
      *status = s;
      return LPTOK_FAIL;
    }
  }
  PwlCursor c{r.buf.data, false};
  for (;;) {
    *status = 0;
    if (!pwl_more(r, c, status)) return *status != 0 ? LPTOK_FAIL : r.token;
    s = pwl_definition(r, c, status);
    if (s != 0) {
      *status = s;
      return LPTOK_FAIL;
    }
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Names and output

int lpread_finish_names(ZLVENV *env, NameSet *names, const char *kind) {
  if (names == nullptr) return 0;
  int s = nameset_mkdefault(names, '*', nullptr, env->allocator);
  if (s == 0) s = nameset_warndups(names, kind, nullptr, env, nullptr);
  return s;
}

namespace {

// Hands the names over as count + extra pointers into a packed store of
// their total plus *bytes bytes (*bytes receives that size); frees the set.
int lpread_export_names(ZLVENV *env, NameSet **set, int64_t extra, char ***pointers, char **store,
                 int64_t *bytes) {
  Allocator *a = env->allocator;
  const int32_t n = nameset_count(*set);
  int64_t total = 0;
  for (int32_t i = 0; i < n; ++i) total += static_cast<int64_t>(std::strlen(nameset_getname(*set, i))) + 1;
  const int64_t size = total + (*bytes > 0 ? *bytes : 0);
  *pointers = nullptr;
  *store = nullptr;
  *bytes = 0;
  int s = 0;
  if (size > 0 && n > 0) {
    uint64_t b1 = 0, b2 = 0;
    if (!zlvsys_size_sum(&b1, 1, sizeof(char *), int64_t{n} + extra) ||
        !zlvsys_size_sum(&b2, 1, 1, size)) {
      s = 1012;
    } else {
      *pointers = static_cast<char **>(zlvsys_calloc(a, static_cast<size_t>(n + extra), sizeof(char *)));
      *store = static_cast<char *>(zlvsys_malloc(a, static_cast<size_t>(size)));
      if (*pointers == nullptr || *store == nullptr) {
        s = 1001;
      } else {
        int64_t surplus = 0;
        s = nameset_getnames(*set, *pointers, *store, total, &surplus, 0, n - 1);
        *bytes = size;
      }
    }
    if (s != 0) {
      zlvsys_free(a, pointers);
      zlvsys_free(a, store);
      *bytes = 0;
    }
  }
  nameset_free(a, set);
  return s;
}

template <class T>
T *new_array(Allocator *a, int64_t n) {
  uint64_t bytes = 0;
  if (!zlvsys_size_sum(&bytes, 1, sizeof(T), n > 0 ? n : 1)) return nullptr;
  return static_cast<T *>(zlvsys_calloc(a, static_cast<size_t>(n > 0 ? n : 1), sizeof(T)));
}

int apply_types(Reader &r, ReaderOutput *out, int32_t ncols) {
  Allocator *a = r.a;
  char *has_bounds = new_array<char>(a, ncols);
  if (has_bounds == nullptr) return 1001;
  for (int64_t k = 0; k < r.bounds.count; ++k) has_bounds[r.bounds.cols[k]] = 1;
  bool odd_binary = false;
  char *t = out->col_types;
  double *lb = out->lower_bounds, *ub = out->upper_bounds;
  for (int32_t k = 0; k < r.types.count; ++k) {
    const int32_t j = r.types.cols[k];
    const bool bounded = has_bounds[j] != 0;
    switch (r.types.letters[k]) {
      case 'G':
        t[j] = t[j] == 'S' ? 'N' : 'I';
        break;
      case 'I':
        if (bounded && t[j] == 'C') {
          t[j] = lb[j] == 0.0 && ub[j] == 1.0 ? 'B' : 'I';
        } else {
          t[j] = 'B';
          ub[j] = 1.0;
        }
        break;
      case 'B':
        t[j] = 'B';
        if (!bounded) {
          lb[j] = 0.0;
          ub[j] = 1.0;
        } else if (std::fabs(lb[j] - ub[j]) <= 1e-10) {
          if (lb[j] != 0.0 && lb[j] != 1.0) odd_binary = true;
        } else if (lb[j] != 0.0 || ub[j] != 1.0) {
          odd_binary = true;
        }
        break;
      default:  // 'S'
        t[j] = t[j] == 'I' ? 'N' : 'S';
        break;
    }
  }
  if (odd_binary) warn(r.env, "Warning:  Binary variables declared with bounds other than 0 and 1.\n");
  zlvsys_free(a, &has_bounds);
  return 0;
}

// Set names and default weights, once the section has been read.
int finish_sos(Reader &r) {
  ReaderRowSet *s = r.sos;
  if (s == nullptr || s->row_count == 0) return 0;
  const int st = lpread_finish_names(r.env, s->names, "SOS");
  if (st != 0) return st;
  // Sets without weights are weighted 1, 2, 3, ... in member order.
  mipbbsos_default_weights(r.env, s->row_count, s->row_starts, s->values, s->names);
  return 0;
}

// Constraint names and the records, once the section has been read.
int finish_pwl(Reader &r, ReaderOutput *out) {
  if (r.pwl == nullptr || r.pwl->count <= 0) return 0;
  int s = lpread_finish_names(r.env, r.pwl->names, "PWL");
  if (s == 0) zlvpwlmat_to_records(r.env, r.pwl, r.cols, &out->pwl_count, &out->pwl_records, &s);
  return s;
}

int hand_over_sos(Reader &r, ReaderOutput *out) {
  ReaderRowSet *s = r.sos;
  if (s == nullptr || s->row_count == 0) return 0;
  out->sos_count = s->row_count;
  out->sos_nz = s->nz_count;
  readmat_release_rowset(r.env, &r.sos, nullptr, nullptr, &out->sos_starts, &out->sos_members,
                         &out->sos_weights, nullptr, nullptr, nullptr, nullptr, nullptr,
                         &out->sos_types, &out->sos_names, nullptr, nullptr);
  return 0;
}

// The objective's bracket terms as a column-wise symmetric matrix: c x^2
// gives (x, x, c), c x*y gives (x, y, c/2) and (y, x, c/2); repeated
// positions are summed.
int hand_over_q(Reader &r, ReaderOutput *out, int32_t ncols) {
  const LpQuadInfo *q = r.qobj;
  if (q->count == 0) return 0;
  Allocator *a = r.a;
  int64_t nt = 0;
  for (int32_t k = 0; k < q->count; ++k) nt += q->first[k] == q->second[k] ? 1 : 2;
  out->q_starts = new_array<int64_t>(a, int64_t{out->col_capacity} + 1);
  out->q_lengths = new_array<int32_t>(a, out->col_capacity);
  out->q_indices = new_array<int32_t>(a, nt);
  out->q_values = new_array<double>(a, nt);
  int64_t *fill = new_array<int64_t>(a, ncols);
  if (!out->q_starts || !out->q_lengths || !out->q_indices || !out->q_values || !fill) {
    zlvsys_free(a, &fill);
    return 1001;
  }
  for (int32_t k = 0; k < q->count; ++k) {
    ++out->q_lengths[q->first[k]];
    if (q->first[k] != q->second[k]) ++out->q_lengths[q->second[k]];
  }
  int64_t at = 0;
  for (int32_t j = 0; j < ncols; ++j) {
    out->q_starts[j] = fill[j] = at;
    at += out->q_lengths[j];
  }
  for (int32_t j = ncols; j <= out->col_capacity; ++j) out->q_starts[j] = at;
  auto put = [&](int32_t col, int32_t row, double v) {
    const int64_t k = fill[col]++;
    out->q_indices[k] = row;
    out->q_values[k] = v;
  };
  for (int32_t k = 0; k < q->count; ++k) {
    const int32_t i = q->first[k], j = q->second[k];
    if (i == j) {
      put(i, i, q->values[k]);
    } else {
      put(i, j, q->values[k] / 2);
      put(j, i, q->values[k] / 2);
    }
  }
  // Rows ascending within each column, repeated positions summed.
  int64_t w = 0;
  for (int32_t j = 0; j < ncols; ++j) {
    const int64_t b = out->q_starts[j], e = fill[j];
    sort_int_dbl_asc(e - b, out->q_indices + b, out->q_values + b, detmt_state_clock(r.env->det));
    out->q_starts[j] = w;
    for (int64_t k = b; k < e; ++k) {
      if (w > out->q_starts[j] && out->q_indices[w - 1] == out->q_indices[k]) {
        out->q_values[w - 1] += out->q_values[k];
        continue;
      }
      out->q_indices[w] = out->q_indices[k];
      out->q_values[w] = out->q_values[k];
      ++w;
    }
    out->q_lengths[j] = static_cast<int32_t>(w - out->q_starts[j]);
  }
  for (int32_t j = ncols; j <= out->col_capacity; ++j) out->q_starts[j] = w;
  out->q_nz = w;
  zlvsys_free(a, &fill);
  return 0;
}

int hand_over_rowset(Reader &r, ReaderRowSet **set, ReaderRowSet **dest, const char *kind,
                     int32_t ncols) {
  if (*set == nullptr || (*set)->row_count == 0) return 0;
  int s = readmat_merge_duplicates(r.env, *set, ncols);
  if (s == 0) s = lpread_finish_names(r.env, (*set)->names, kind);
  if (s != 0) return s;
  *dest = *set;
  *set = nullptr;
  return 0;
}

struct Incoming {
  int32_t cols, rows;
  int64_t nz, col_bytes, row_bytes;
};

int assemble(Reader &r, ReaderOutput *out, const Incoming &in) {
  Allocator *a = r.a;
  const int32_t ncols = nameset_count(r.cols);
  const int32_t nrows = r.rows->row_count;
  int s = readmat_merge_duplicates(r.env, r.rows, ncols);
  if (s != 0) return s;
  const int64_t nz = r.rows->nz_count;
  if (int64_t{ncols} + in.cols > INT32_MAX || int64_t{nrows} + in.rows > INT32_MAX ||
      nz > INT64_MAX - in.nz)
    return 1012;
  if (ncols > 2100000000) return 1432;
  if (nrows > 2100000000) return 1431;
  if (nz >= 9223372036800000001LL) return 1433;
  int64_t qnz = 0;
  for (int32_t k = 0; k < r.qobj->count; ++k) qnz += r.qobj->first[k] == r.qobj->second[k] ? 1 : 2;
  if (qnz >= 9223372036800000001LL) return 1433;
  out->col_count = ncols;
  out->row_count = nrows;
  out->obj_sense = r.obj_sense;
  out->col_capacity = ncols + in.cols > 0 ? ncols + in.cols : 1;
  out->row_capacity = nrows + in.rows > 0 ? nrows + in.rows : 1;
  out->nz_capacity = nz + in.nz > 0 ? nz + in.nz : 1;
  // Objective: the first objective row.
  out->obj_coefs = new_array<double>(a, out->col_capacity);
  if (out->obj_coefs == nullptr) return 1001;
  const ReaderRowSet *o = r.objs;
  for (int64_t k = o->row_starts[0]; k < o->row_starts[1]; ++k)
    out->obj_coefs[o->col_indices[k]] += o->values[k];
  out->obj_offset = o->obj_offsets[0];
  out->rhs = new_array<double>(a, out->row_capacity);
  out->senses = new_array<char>(a, out->row_capacity);
  if (out->rhs == nullptr || out->senses == nullptr) return 1001;
  if (nrows > 0) {
    std::memcpy(out->rhs, r.rows->rhs, static_cast<size_t>(nrows) * sizeof(double));
    std::memcpy(out->senses, r.rows->senses, static_cast<size_t>(nrows));
  }
  s = zlvlpread_rows_to_columns(r.env, r.rows, ncols, out->col_capacity, out->nz_capacity,
                                &out->col_starts, &out->col_lengths, &out->row_indices,
                                &out->values);
  if (s != 0) return s;
  // Row names.
  out->row_name_bytes = in.row_bytes;
  if (nrows > 0) {
    s = lpread_finish_names(r.env, r.rows->names, "Row");
    if (s == 0)
      s = lpread_export_names(r.env, &r.rows->names, out->row_capacity - nrows, &out->row_names,
                       &out->row_name_store, &out->row_name_bytes);
    if (s != 0) return s;
  } else {
    out->row_name_bytes = 0;
  }
  s = hand_over_rowset(r, &r.cuts, &out->user_cuts, "User Cut", ncols);
  if (s == 0) s = hand_over_rowset(r, &r.lazy, &out->lazy_constraints, "Lazy Constraint", ncols);
  if (s == 0) s = hand_over_rowset(r, &r.inds, &out->indicators, "Indicator", ncols);
  if (s != 0) return s;
  // Bounds and types.
  out->lower_bounds = new_array<double>(a, out->col_capacity);
  out->upper_bounds = new_array<double>(a, out->col_capacity);
  out->col_types = new_array<char>(a, out->col_capacity);
  if (!out->lower_bounds || !out->upper_bounds || !out->col_types) return 1001;
  for (int32_t j = 0; j < out->col_capacity; ++j) {
    out->upper_bounds[j] = 1e20;
    out->col_types[j] = 'C';
  }
  for (int64_t k = 0; k < r.bounds.count; ++k) {
    const int32_t j = r.bounds.cols[k];
    const char kind = r.bounds.kinds[k];
    if (kind != 'U') out->lower_bounds[j] = r.bounds.values[k];
    if (kind != 'L') out->upper_bounds[j] = r.bounds.values[k];
  }
  s = apply_types(r, out, ncols);
  if (s == 0) s = hand_over_sos(r, out);
  if (s == 0) s = hand_over_q(r, out, ncols);
  if (s != 0) return s;
  out->col_name_bytes = in.col_bytes;
  s = lpread_export_names(r.env, &r.cols, out->col_capacity - ncols, &out->col_names,
                   &out->col_name_store, &out->col_name_bytes);
  if (s != 0) return s;
  if (out->indicators != nullptr) {
    s = mpsutil_check_indicator_columns(r.env, out->col_names, out->indicators->ind_columns,
                                        out->indicators->row_count, out->col_types,
                                        out->lower_bounds, out->upper_bounds);
    if (s != 0) return s;
  }
  if (r.qcons != nullptr && r.qcons->count > 0) {
    s = lpread_finish_names(r.env, r.qcons->names, "Quadratic constraint");
    if (s != 0) return s;
  }
  out->quad_constraints = r.qcons;
  r.qcons = nullptr;
  out->rhs_name = new_array<char>(a, 256);
  if (out->rhs_name == nullptr) return 1001;
  std::strcpy(out->rhs_name, "rhs");
  return 0;
}

// The objective set: every objective of a multi-objective section with its
// attributes and label, or the label of a single objective. An unlabelled
// single objective gets the default objective name ("obj1"), so the problem
// read from the file always has a named objective.
int hand_over_objectives(Reader &r, ReaderOutput *out) {
  ReaderRowSet *o = r.objs;
  const int32_t count = o->row_count;
  if (count <= 0) return 0;
  if (!r.multi && nameset_count(o->names) <= 0) {
    static const char *const placeholder[] = {"*"};
    int s = nameset_add(r.a, o->names, 1, placeholder);
    if (s == 0) s = nameset_mkdefault(o->names, '*', nullptr, r.a);
    if (s != 0) return s;
  }
  const int32_t named = nameset_count(o->names);
  const int32_t n = r.multi ? count : 1;
  std::vector<const char *> names(static_cast<size_t>(n), nullptr);
  for (int32_t i = 0; i < n && i < named; ++i) names[static_cast<size_t>(i)] = nameset_getname(o->names, i);
  if (!r.multi)
    return rwutil_link->zlvmultiobj_build(r.env, &out->objectives, 1, nullptr, nullptr, nullptr, nullptr,
                             nullptr, nullptr, nullptr, nullptr, names.data());
  return rwutil_link->zlvmultiobj_build(r.env, &out->objectives, n, o->row_starts, o->col_indices, o->values,
                           o->obj_offsets, o->obj_weights, o->obj_priorities, o->obj_abstols,
                           o->obj_reltols, names.data());
}

int read_sections(Reader &r, ReaderOutput *out, int64_t *multi_line) {
  int status = 0;
  int tok = LPTOK_LINE;
  while (tok == LPTOK_LINE) tok = next_line(r, 0, 0, &status);
  if (tok == LPTOK_FAIL) return status;
  if (tok != LPTOK_MIN && tok != LPTOK_MIN_MULTI && tok != LPTOK_MAX && tok != LPTOK_MAX_MULTI)
    return 1436;
  r.multi = tok == LPTOK_MIN_MULTI || tok == LPTOK_MAX_MULTI;
  r.obj_sense = tok <= LPTOK_MIN_MULTI ? 1 : -1;
  *multi_line = r.line;
  tok = objective_section(r, &status);
  if (tok != LPTOK_FAIL && (tok & LPTOK_CONSTRAINT_FLAG) != 0)
    tok = lpread_constraints_section(r, tok, &status);
  if (tok == LPTOK_BOUNDS) tok = lpread_bounds_section(r, &status);
  if (tok != LPTOK_FAIL && (tok & LPTOK_TYPE_FLAG) != 0) tok = lpread_types_section(r, tok, &status);
  if (tok == LPTOK_SOS) {
    tok = lpread_sos_section(r, &status);
    if (tok != LPTOK_FAIL) {
      const int s = finish_sos(r);
      if (s != 0) return s;
    }
  }
  if (tok == LPTOK_PWL) {
    tok = lpread_pwl_section(r, &status);
    if (tok != LPTOK_FAIL) {
      const int s = finish_pwl(r, out);
      if (s != 0) return s;
    }
  }
  if (tok == LPTOK_FAIL) return status != 0 ? status : 1426;
  if (tok != LPTOK_END) warn(r.env, "Warning: 'End' missing.\n");
  return 0;
}

int64_t long_param(ZLVENV *env, int id, int64_t fallback) {
  int64_t v = 0;
  return zlvparams_get_long(env, id, &v) == 0 ? v : fallback;
}
int32_t int_param(ZLVENV *env, int id, int32_t fallback) {
  int32_t v = 0;
  return zlvparams_get_int(env, id, &v) == 0 ? v : fallback;
}

int create_objects(Reader &r) {
  int32_t k = int_param(r.env, ZLV_PARAM_COLREADLIM, 60000);
  int32_t rr = int_param(r.env, ZLV_PARAM_ROWREADLIM, 30000);
  int64_t z = long_param(r.env, ZLV_PARAM_NZREADLIM, 250000);
  const int64_t qz = long_param(r.env, ZLV_PARAM_QPNZREADLIM, 5000);
  if (k < 2) k = 1;
  if (rr < 2) rr = 1;
  if (z < 2) z = 1;
  if (k >= (1 << 30) || z > 1152921504599999999LL || qz > 1152921504599999999LL) return 1012;
  int s = lpread_create_linebuf(r.env, &r.buf);
  if (s != 0) return s;
  lpread_build_classtab(r.cls);
  // Room for the start capacity of names; the lookup table grows with the
  // names read.
  r.cols = nameset_create(r.a, k, 19 * int64_t{k}, 'x', 0, &s);
  if (r.cols == nullptr) return 1001;
  s = nameset_rebuildhash(r.a, r.cols);
  if (s != 0) return s;
  nameset_setgrowmode(r.cols, 1);
  nameset_setnamegrow(r.cols, 60000);
  nameset_setbytegrow(r.cols, 19 * 60000);
  struct {
    ReaderRowSet **set;
    int32_t rows;
    int64_t nz;
    int32_t letter, kind;
  } sets[] = {{&r.rows, rr, z, 'c', READMAT_KIND_ROWS},
              {&r.objs, 10, 1000, 'o', READMAT_KIND_ROWS},
              {&r.cuts, 100, 1000, 'u', READMAT_KIND_ROWS},
              {&r.lazy, 100, 1000, 'l', READMAT_KIND_ROWS},
              {&r.inds, 100, 1000, 'i', READMAT_KIND_INDICATORS}};
  for (auto &e : sets) {
    *e.set = readmat_create_rowset(r.env, e.rows, e.nz, e.letter, e.kind, &s);
    if (s != 0) return s;
  }
  r.qobj = lpread_create_termlist(r.env, &s);
  if (s == 0) r.qrow = lpread_create_termlist(r.env, &s);
  if (s != 0) return s;
  r.bounds.capacity = r.types.capacity = 0;
  s = lpread_grow_bounds(r);
  if (s == 0) s = zlvlpmem_grow_all(r.env, &r.types.capacity, 0, &r.types.cols, &r.types.letters);
  return s;
}

void release(Reader &r) {
  lpread_free_linebuf(r.env, &r.buf);
  nameset_free(r.a, &r.cols);
  for (ReaderRowSet **s : {&r.rows, &r.objs, &r.cuts, &r.lazy, &r.inds, &r.sos})
    readmat_free_rowset(r.env, s);
  lpread_free_termlist(r.env, &r.qobj);
  lpread_free_termlist(r.env, &r.qrow);
  socpload_freeqconstrlist(r.env, &r.qcons);
  zlvpwlmat_free(r.env, &r.pwl);
  zlvsys_free(r.a, &r.bounds.cols);
  zlvsys_free(r.a, &r.bounds.kinds);
  zlvsys_free(r.a, &r.bounds.values);
  zlvsys_free(r.a, &r.types.cols);
  zlvsys_free(r.a, &r.types.letters);
  zlvsys_free(r.a, &r.num);
}

}  // namespace

int lpread_read(ZLVENV *env, const char *file_name, ZLVFILE *stream, ReaderOutput *out) {
  if (env == nullptr) return 1002;
  if (stream == nullptr || out == nullptr) return 1004;
  (void)file_name;
  const Incoming in{out->col_capacity > 0 ? out->col_capacity : 0,
                    out->row_capacity > 0 ? out->row_capacity : 0,
                    out->nz_capacity > 0 ? out->nz_capacity : 0,
                    out->col_name_bytes > 0 ? out->col_name_bytes : 0,
                    out->row_name_bytes > 0 ? out->row_name_bytes : 0};
  std::memset(static_cast<void *>(out), 0, sizeof(*out));
  Reader r;
  r.env = env;
  r.a = env->allocator;
  r.stream = stream;
  int s = create_objects(r);
  int64_t multi_line = 0;
  if (s == 0) s = read_sections(r, out, &multi_line);
  (void)multi_line;
  if (s == 0) s = assemble(r, out, in);
  if (s == 0) s = hand_over_objectives(r, out);
  if (r.name_warnings > kNameWarnings)
    warn(env, "%d name warnings not printed.\n", r.name_warnings - kNameWarnings);
  release(r);
  if (s != 0) readmat_free_output(env, out);
  return s;
}
