// Basis files and restart files.
#include "zelvo/fileio/mbaserw.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/fileio/mpsutil.h"
#include "zelvo/fileio/rwutil.h"
#include "zelvo/lu/simputil.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/query.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/error.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/nameset32.h"
#include "zelvo/runtime/zlvicu.h"
#include "zelvo/runtime/zlvio.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/runtime/zlvutility.h"
#include "zelvo/simplex/oddutil.h"

namespace {

// Warnings beyond this number are still counted, and the surplus is given as one total at the end
// of the read.
constexpr int kWarnLimit = 20;

DetClock *env_clock(ZLVENV *env) { return detmt_state_clock(env != nullptr ? env->det : nullptr); }

// An error code without a format prints nothing. The format is copied into a local buffer first,
// cut to its capacity if need be, and the arguments are then applied to that copy.
void print_error(ZLVENV *env, int code, ...) {
  const char *f = error_format(env, code);
  if (f == nullptr) return;
  char format[ERROR_TEXT_CAPACITY];
  std::snprintf(format, sizeof format, "%s", f);
  va_list ap;
  va_start(ap, code);
  message_vprintf(env, env_error_channel(env), format, ap);
  va_end(ap);
}

// The table is consulted for ASCII bytes only, so bytes of a multi-byte UTF-8 character are not
// taken as blanks.
bool is_space(unsigned char c) { return c < 128 && ZLVisspacelookup[c] != 0; }

// Case-insensitive prefix test.
bool has_prefix(const char *text, const char *keyword) {
  // Only the text is folded to upper case, so keyword must be given in upper case. A text shorter
  // than the keyword fails at its end byte.
  for (; *keyword != 0; ++text, ++keyword)
    if (*text == 0 || mbaserw_toupper(static_cast<unsigned char>(*text)) != *keyword) return false;
  return true;
}

// The pointer array of one kind of names: the problem's own, or the
// default names x1 ... / c1 ... made here.
struct NameArray {
  // The array in names is owned here in both cases. Its strings belong to the problem's name set,
  // or lie behind made and store, so this object must outlive any use of them.
  Allocator *a = nullptr;
  const char **names = nullptr;
  char **made = nullptr;
  char *store = nullptr;
  bool generated = false;
  ~NameArray() {
    zlvsys_free(a, &names);
    zlvsys_free(a, &made);
    zlvsys_free(a, &store);
  }
  int fill(ZLVENV *env, const NameSet *set, int32_t count, char prefix) {
    a = env->allocator;
    // A set that covers fewer than count names is not used at all; the whole kind then gets
    // default names, so the two sorts are not mixed.
    if (set != nullptr && nameset_count(set) >= count) {
      names = static_cast<const char **>(
          zlvsys_malloc(a, static_cast<size_t>(count > 0 ? count : 1) * sizeof(char *)));
      if (names == nullptr) return 1001;
      for (int32_t i = 0; i < count; ++i) {
        const char *s = nameset_getname(set, i);
        // A gap in the set becomes an empty string, so later code can read each entry without a
        // null test.
        names[i] = s != nullptr ? s : "";
      }
      return 0;
    }
    generated = true;
    int64_t size = 0, counter = 0;
    const int s = oddutil_default_names(a, 0, count, &made, count > 0 ? count : 1, &store, &size,
                                        prefix, nullptr, &counter);
    if (s != 0) return s;
    names = static_cast<const char **>(
        zlvsys_malloc(a, static_cast<size_t>(count > 0 ? count : 1) * sizeof(char *)));
    if (names == nullptr) return 1001;
    // The pointers are copied so that callers find the names in the same member whichever way they
    // came about.
    for (int32_t i = 0; i < count; ++i) names[i] = made[i];
    return 0;
  }
};

// Buffers of one read, freed on every path.
struct ReadBuffers {
  Allocator *a;
  char *line = nullptr;
  unsigned char *table = nullptr;
  int32_t *col_idx = nullptr;
  int32_t *row_idx = nullptr;
  double *x = nullptr;
  double *r = nullptr;
  explicit ReadBuffers(Allocator *al) : a(al) {}
  ~ReadBuffers() {
    zlvsys_free(a, &line);
    zlvsys_free(a, &table);
    zlvsys_free(a, &col_idx);
    zlvsys_free(a, &row_idx);
    zlvsys_free(a, &x);
    zlvsys_free(a, &r);
  }
};

// A restart header token that begins with a decimal integer: 0, 1553
// without digits, 1012 outside 32 bits.
int header_int(const char *tok, int32_t *out) {
  const char *p = tok;
  bool neg = false;
  if (*p == '+' || *p == '-') neg = *p++ == '-';
  if (*p < '0' || *p > '9') return 1553;
  int64_t v = 0;
  // Reading stops at the first byte that is not a digit, so 12abc gives 12. The limit is tested
  // after each digit, long before 64 bits could overflow, and 2147483648 is let through because it
  // is valid behind a minus sign.
  for (; *p >= '0' && *p <= '9'; ++p) {
    v = v * 10 + (*p - '0');
    if (v > 2147483648LL) return 1012;
  }
  if (neg) v = -v;
  // With the sign known, 2147483648 is refused and -2147483648 is accepted.
  if (v > 2147483647LL || v < -2147483647LL - 1) return 1012;
  *out = static_cast<int32_t>(v);
  return 0;
}

// Tokens 6 and 8 of the restart header line.
int read_header_counts(const char *line, int32_t *rows, int32_t *cols) {
  // Tokens are counted by position, so the problem name must be exactly one token. In NAME m
  // Iterations 7 Rows 3 Cols 4, token 6 is the 3 and token 8 is the 4.
  char tok[64];
  int index = 0;
  const char *p = line;
  int status = 1553;
  bool have_rows = false;
  while (*p != 0) {
    while (*p != 0 && is_space(static_cast<unsigned char>(*p))) ++p;
    if (*p == 0) break;
    int n = 0;
    while (*p != 0 && !is_space(static_cast<unsigned char>(*p))) {
      // An overlong token is cut to 63 bytes but read to its end, so the rest is not counted as
      // another token.
      if (n < static_cast<int>(sizeof tok) - 1) tok[n++] = *p;
      ++p;
    }
    tok[n] = 0;
    ++index;
    if (index == 6) {
      const int s = header_int(tok, rows);
      if (s != 0) return s;
      have_rows = true;
    } else if (index == 8) {
      const int s = header_int(tok, cols);
      if (s != 0) return s;
      return have_rows ? 0 : status;
    }
  }
  // A header with fewer than eight tokens ends here with 1553.
  return status;
}

}  // namespace

unsigned char mbaserw_toupper(unsigned char c) {
  return c < 128 ? static_cast<unsigned char>(ZLVtoupperlookup[c]) : c;
}

// Reads the NAME line, then one record per line up to a line that starts with a nonblank byte.
// Positive codes are still to be reported by the caller, while the negative ones stand for errors
// whose message was printed here.
int mbaserw_read(ZLVENV *env, ZLVFILE *stream, int32_t ncols, int32_t nrows,
                 const char *const *col_names, const char *const *row_names, int32_t *cstat,
                 int32_t *rstat, double **col_values, double **row_values,
                 const char *row_senses, char mode) {
  if (!ouris_is_env(env)) return 1002;
  if (cstat == nullptr || rstat == nullptr) return 1004;
  if (col_names == nullptr || row_names == nullptr) return 1219;
  if (ncols < 0 || nrows < 0) return 1003;
  const bool restart = mode == MBASERW_RESTART;
  // Clearing the outputs early lets a caller release them after any later return, whether or not
  // values were handed out.
  if (col_values != nullptr) *col_values = nullptr;
  if (row_values != nullptr) *row_values = nullptr;
  ReadBuffers b(env->allocator);
  Allocator *a = env->allocator;
  b.line = static_cast<char *>(zlvsys_malloc(a, MPSUTIL_LINE_BUFFER));
  b.table = static_cast<unsigned char *>(zlvsys_malloc(a, 256));
  // One extra element keeps the request above zero bytes for a problem without columns or rows.
  b.col_idx = static_cast<int32_t *>(zlvsys_malloc(a, (static_cast<size_t>(ncols) + 1) * sizeof(int32_t)));
  b.row_idx = static_cast<int32_t *>(zlvsys_malloc(a, (static_cast<size_t>(nrows) + 1) * sizeof(int32_t)));
  b.x = static_cast<double *>(zlvsys_malloc(a, (static_cast<size_t>(ncols) + 1) * sizeof(double)));
  b.r = static_cast<double *>(zlvsys_malloc(a, (static_cast<size_t>(nrows) + 1) * sizeof(double)));
  if (b.line == nullptr || b.table == nullptr || b.col_idx == nullptr || b.row_idx == nullptr ||
      b.x == nullptr || b.r == nullptr)
    return 1001;
  mpsutil_init_class_table(b.table);
  for (int32_t j = 0; j < ncols; ++j) {
    // The start is a basis made of rows alone: columns get 0 and rows get 1. Records state only
    // what differs, which is why no record exists for a basic row without a value.
    cstat[j] = 0;
    b.x[j] = 0.0;
    b.col_idx[j] = j;
  }
  for (int32_t i = 0; i < nrows; ++i) {
    rstat[i] = 1;
    b.r[i] = 0.0;
    b.row_idx[i] = i;
  }
  DetClock *clock = env_clock(env);
  // The sorts reorder the index arrays, not the names. The later lookups by name work through
  // these arrays, so the sorts must come before the first record.
  mpsutil_sort_names(ncols, col_names, b.col_idx, clock);
  mpsutil_sort_names(nrows, row_names, b.row_idx, clock);

  int64_t line_no = 0, warnings = 0, superbasics = 0, basic_values = 0;
  int status = 0;
  // Superbasic records decide whether the value arrays are handed out, on
  // every path; the lines scanned are charged on every path too.
  auto finish = [&](int s) {
    detclock_charge(clock, static_cast<uint64_t>(line_no) + static_cast<uint64_t>(ncols) +
                               static_cast<uint64_t>(nrows));
    // Without a superbasic record the arrays stay here and are freed, so a null pointer tells the
    // caller that there are no values to install.
    if (superbasics > 0 && col_values != nullptr && row_values != nullptr) {
      *col_values = b.x;
      *row_values = b.r;
      // The caller owns the arrays from now on; clearing the members keeps the destructor from
      // freeing them.
      b.x = nullptr;
      b.r = nullptr;
    }
    return s;
  };
  auto warn = [&](const char *format, const char *name) {
    // The counter also goes up when nothing is printed, and the field readers share it, so the
    // limit covers their warnings too.
    if (warnings++ < kWarnLimit)
      message_printf(env, env_warning_channel(env), format, static_cast<long long>(line_no),
                     name);
  };
  auto warn_missing = [&]() {
    if (warnings++ < kWarnLimit)
      message_printf(env, env_warning_channel(env), "Line %lld: Missing basic value.\n",
                     static_cast<long long>(line_no));
  };

  if (mpsutil_read_line(env, stream, b.line, b.table, &line_no, &status) == 0 ||
      !has_prefix(b.line, "NAME")) {
    // A read error takes precedence. A stream that ends without one is treated like a wrong first
    // line and gives the printed error 1441.
    if (status != 0) return finish(status);
    print_error(env, 1441, static_cast<long long>(line_no));
    return finish(-1441);
  }
  if (restart) {
    int32_t hr = 0, hc = 0;
    const int s = read_header_counts(b.line, &hr, &hc);
    if (s == 1553) {
      print_error(env, 1553, static_cast<long long>(line_no));
      return finish(-1553);
    }
    if (s != 0) return finish(s);
    // A restart must fit this problem exactly, so a different number of rows or columns ends the
    // read before any record is looked at.
    if (hr != nrows || hc != ncols) return finish(9004);
  }

  char code[MPSUTIL_CODE_FIELD + 1], first[MPSUTIL_NAME_FIELD + 1], second[MPSUTIL_NAME_FIELD + 1];
  char value[MPSUTIL_SHORT_FIELD + 1];
  bool have_end_line = false;
  for (;;) {
    if (mpsutil_read_line(env, stream, b.line, b.table, &line_no, &status) == 0) break;
    // The line is left in the buffer, where the ENDATA test after the loop looks at it.
    if (!is_space(static_cast<unsigned char>(b.line[0]))) {
      have_end_line = true;
      break;
    }
    const char *p = mpsutil_read_code_field(env, b.line + 1, code, b.table, line_no, &warnings);
    p = mpsutil_read_name_field(env, p, first, b.table, line_no, &warnings);
    second[0] = 0;
    const bool one_name =
        std::strcmp(code, "SC") == 0 || std::strcmp(code, "BR") == 0 || std::strcmp(code, "SR") == 0;
    if (one_name) {
      // The sign of a row value can't be settled without the senses, so these records are refused
      // when the caller passes none.
      if (row_senses == nullptr) return finish(1554);
      p = mpsutil_read_short_field(env, p, value, b.table, line_no, &warnings);
    } else {
      p = mpsutil_read_name_field(env, p, second, b.table, line_no, &warnings);
      p = mpsutil_read_short_field(env, p, value, b.table, line_no, &warnings);
    }
    if (code[0] == 0 || first[0] == 0) {
      print_error(env, 1553, static_cast<long long>(line_no));
      return finish(-1553);
    }
    double v = 0.0;
    // This separates a missing value from a written zero: both leave v at 0, but only the written
    // one counts as a value.
    const bool given = value[0] != 0;
    if (given) {
      const int s = mpsutil_read_number(env, value, b.table, line_no, &v);
      if (s != 0) return finish(s);
    }
    code[0] = static_cast<char>(mbaserw_toupper(static_cast<unsigned char>(code[0])));
    code[1] = static_cast<char>(mbaserw_toupper(static_cast<unsigned char>(code[1])));
    const bool is_pair = code[0] == 'X' && (code[1] == 'U' || code[1] == 'L') && code[2] == 0;
    const bool col_only = (std::strcmp(code, "BS") == 0 || std::strcmp(code, "UL") == 0 ||
                           std::strcmp(code, "LL") == 0 || std::strcmp(code, "SC") == 0);
    const bool row_only = std::strcmp(code, "SR") == 0 || std::strcmp(code, "BR") == 0;
    if (!is_pair && !col_only && !row_only) {
      print_error(env, 1551, static_cast<long long>(line_no), code);
      return finish(-1551);
    }
    int32_t j = -1, i = -1;
    if (is_pair || col_only) {
      j = mpsutil_name_lookup(env, col_names, first, b.col_idx, ncols);
      if (j < 0 || j >= ncols) {
        j = -1;
        // A restart stops at an unknown name, while a plain basis read warns and goes on. The
        // index stays at -1, which keeps the record from touching that column or row.
        if (restart) return finish(9005);
        warn("Warning, line %lld: '%.255s' is not a variable.\n", first);
      }
    }
    if (is_pair || row_only) {
      // A pair names its row in the second field; the row records have only one name, in the
      // first.
      const char *rn = is_pair ? second : first;
      i = mpsutil_name_lookup(env, row_names, rn, b.row_idx, nrows);
      if (i < 0 || i >= nrows) {
        i = -1;
        if (restart) return finish(is_pair ? 9005 : 9006);
        warn("Warning, line %lld: '%.255s' is not a row.\n", rn);
      }
    }
    const bool g = i >= 0 && row_senses != nullptr && row_senses[i] == 'G';
    // A pair puts a column into the basis and takes a row out: XU with x1 and c2 sets cstat[0] to
    // 1 and rstat[1] to 2, where XL would set rstat[1] to 0. If one name is unknown, the other
    // half is still applied.
    if (is_pair) {
      if (j >= 0) {
        cstat[j] = 1;
        if (given) {
          // The value on a pair is optional and belongs to the column; it counts towards the basic
          // values needed once superbasics are present.
          b.x[j] = v;
          ++basic_values;
        }
      }
      if (i >= 0) rstat[i] = code[1] == 'U' ? 2 : 0;
    } else if (code[0] == 'B' && code[1] == 'S') {
      if (j >= 0) cstat[j] = 1;
    } else if (code[0] == 'U') {
      if (j >= 0) cstat[j] = 2;
    } else if (code[0] == 'L') {
      if (j >= 0) cstat[j] = 0;
    } else if (code[0] == 'S' && code[1] == 'C') {
      if (j >= 0 && !given) {
        warn_missing();
      } else if (j >= 0) {
        cstat[j] = 3;
        b.x[j] = v;
        ++superbasics;
      }
    } else if (i >= 0 && !given) {
      warn_missing();
    } else if (i >= 0) {
      // The value of a 'G' row is turned in sign. BasisWriter::row_value turns it when writing, so
      // a value that is written and read again keeps its sign.
      b.r[i] = g ? -v : v;
      if (code[0] == 'S') {
        // SR makes the row superbasic. BR leaves the status as it is and only adds to the basic
        // values.
        rstat[i] = 3;
        ++superbasics;
      } else {
        ++basic_values;
      }
    }
  }
  if (status != 0) return finish(status);
  // Superbasics are usable only with a value for at least as many basic variables as there are
  // rows; otherwise the read ends with 1550.
  if (superbasics > 0 && basic_values < nrows) return finish(1550);
  if (restart) {
    // Too few basic variables fail a restart. More than nrows pass, and a plain basis read does
    // not count them at all.
    int64_t basic = 0;
    for (int32_t j = 0; j < ncols; ++j) basic += cstat[j] == 1;
    for (int32_t i = 0; i < nrows; ++i) basic += rstat[i] == 1;
    if (basic < nrows) return finish(1550);
  }
  // The count of warnings not printed follows a read that got this far.
  if (warnings > kWarnLimit)
    message_printf(env, env_warning_channel(env), "%lld warnings not printed.\n",
                   static_cast<long long>(warnings - kWarnLimit));
  if (!have_end_line || !has_prefix(b.line, "ENDATA")) {
    // A missing end line may mean a file that was cut short, so a restart refuses it, while a
    // plain basis read only warns.
    if (restart) return finish(1552);
    message_printf(env, env_warning_channel(env), "Warning: 'ENDATA' missing.\n");
  }
  return finish(0);
}

int mbaserw_read_statuses(ZLVENV *env, ZLVFILE *stream, int32_t ncols, int32_t nrows,
                          const char *const *col_names, const char *const *row_names,
                          int32_t *cstat, int32_t *rstat) {
  const int check = api_check_env_lp(env, nullptr);
  if (check != 0) return check;
  // The reader may hand out value arrays, which are dropped below, as this caller wants statuses
  // only. The null senses make an SC, BR or SR record fail with 1554.
  double *x = nullptr, *r = nullptr;
  const int s = mbaserw_read(env, stream, ncols, nrows, col_names, row_names, cstat, rstat, &x,
                             &r, nullptr, MBASERW_BASIS);
  zlvsys_free(env->allocator, &x);
  zlvsys_free(env->allocator, &r);
  return s;
}

int mbaserw_read_report(ZLVENV *env, ZLVFILE *stream, int32_t ncols, int32_t nrows,
                        const char *const *col_names, const char *const *row_names,
                        int32_t *cstat, int32_t *rstat, double **col_values,
                        double **row_values, const char *row_senses) {
  int s = mbaserw_read(env, stream, ncols, nrows, col_names, row_names, cstat, rstat, col_values,
                       row_values, row_senses, MBASERW_BASIS);
  if (s != 0) error_report(env, &s);
  return s;
}

// ---- writers ------------------------------------------------------------------

namespace {

// One open basis file with its padded-name buffers. Names are padded only
// in the records that carry a value (pairs, BR, SR, SC); BS and UL lines
// hold the bare name.
struct BasisWriter {
  ZLVENV *env = nullptr;
  Allocator *a = nullptr;
  ZLVLP *lp = nullptr;
  ZLVFILE *out = nullptr;
  NameArray cols, rows;
  int w1 = 8, w2 = 8;
  char *pad1 = nullptr;  // W1 + 1 bytes
  char *pad2 = nullptr;  // W1 + W2 + 3 bytes
  char *pad3 = nullptr;  // W2 + 1 bytes
  // The first failure sticks: put and value do nothing once this is set. The writers can therefore
  // issue record after record and look at the status once, at the end.
  int status = 0;
  bool scaled = false;
  ~BasisWriter() {
    zlvsys_free(a, &pad1);
    zlvsys_free(a, &pad2);
    zlvsys_free(a, &pad3);
  }

  void put(const char *format, ...) __attribute__((format(printf, 2, 3)));
  void value(double v) {
    if (status != 0) return;
    const int s = zlvio_write_real(env, out, "23.15e", v);
    if (s != 0) status = s;
  }
  const char *col_name(int32_t j, int width, char *buf) {
    mpsutil_pad_name(cols.names[j], width, buf, nullptr);
    return buf;
  }
  const char *row_name(int32_t i, int width, char *buf) {
    mpsutil_pad_name(rows.names[i], width, buf, nullptr);
    return buf;
  }
  double col_value(int32_t j, double v) const {
    const LpData *d = lp->lpdata;
    // Division brings a column value back to the user's units: 6 with a factor of 2 gives 3.
    return scaled ? v / d->act_colscale[j] : v;
  }
  double row_value(int32_t i, double v) const {
    const LpData *d = lp->lpdata;
    // Rows scale the other way from columns, so the factor is multiplied in: 6 with a factor of 2
    // gives 12, and -12 on a 'G' row.
    if (scaled) v *= d->act_rowscale[i];
    return d->sense[i] == 'G' ? -v : v;
  }
  void pair(int32_t j, int32_t i, bool upper, const double *v) {
    // Both names are alive in the same call, so they need separate buffers.
    put(" X%c %.255s  %.255s", upper ? 'U' : 'L', col_name(j, w1, pad1), row_name(i, w2, pad3));
    if (v != nullptr) {
      put("  ");
      value(col_value(j, *v));
    }
    put("\n");
  }
  void row_record(const char *code, int32_t i, double v) {
    // The one name is padded to the space of two names and the gap between them, so that values
    // line up with those on pair lines: widths 8 and 8 give 18.
    put(" %s %.255s  ", code, row_name(i, w1 + 2 + w2, pad2));
    value(row_value(i, v));
    put("\n");
  }
  void col_record(int32_t j, double v) {
    put(" SC %.255s  ", col_name(j, w1 + 2 + w2, pad2));
    value(col_value(j, v));
    put("\n");
  }
};

void BasisWriter::put(const char *format, ...) {
  if (status != 0) return;
  va_list ap;
  va_start(ap, format);
  const int s = zlvio_vprintf(a, out, format, ap);
  // The argument list is closed before the status is looked at, so each path ends it.
  va_end(ap);
  if (s != 0) status = s;
}

// Opening common to both writers: 1421, -1422 (printed), the opener's
// status, 1001.
int open_writer(ZLVENV *env, ZLVLP *lp, const char *filename, BasisWriter *w) {
  if (filename == nullptr || filename[0] == 0) return 1421;
  w->env = env;
  w->a = env->allocator;
  w->lp = lp;
  const LpData *d = lp->lpdata;
  // Names are prepared before the stream is opened, so a failure here leaves no file behind.
  int s = w->cols.fill(env, d->colnames, d->cols, 'x');
  if (s == 0) s = w->rows.fill(env, d->rownames, d->rows, 'c');
  if (s != 0) return s;
  char encoding[PARAM_STR_SIZE];
  rwutil_file_encoding(env, encoding);
  s = zlvio_open_stream(w->a, env, filename, nullptr, nullptr, nullptr, nullptr, "w", nullptr, 0,
                        nullptr, encoding, ZLVIO_COMPRESS_DETECT, &w->out);
  if (s == 1422) {
    // The message needs the file name, which is at hand here. The negative code tells the caller
    // that it has been printed.
    print_error(env, 1422, filename);
    return -1422;
  }
  if (s != 0) return s;
  DetClock *clock = env_clock(env);
  // The widths must be known before the buffers are allocated; the middle buffer holds both
  // widths, the gap of two and the end byte.
  w->w1 = mpsutil_name_width(d->cols, w->cols.names, clock);
  w->w2 = mpsutil_name_width(d->rows, w->rows.names, clock);
  w->pad1 = static_cast<char *>(zlvsys_malloc(w->a, static_cast<size_t>(w->w1) + 1));
  w->pad2 = static_cast<char *>(zlvsys_malloc(w->a, static_cast<size_t>(w->w1 + w->w2) + 3));
  w->pad3 = static_cast<char *>(zlvsys_malloc(w->a, static_cast<size_t>(w->w2) + 1));
  if (w->pad1 == nullptr || w->pad2 == nullptr || w->pad3 == nullptr) return 1001;
  w->scaled = ouris_is_scaled(lp) != 0;
  const char *enc = zlvio_stream_encoding_name(w->out);
  w->put("* ENCODING=%s\n", enc != nullptr ? enc : "");
  return w->status;
}

const char *problem_name(const ZLVLP *lp) {
  return lp->lpdata->name != nullptr ? lp->lpdata->name : "";
}

// The counts must stay at tokens 6 and 8, where read_header_counts looks for them. Without a
// solution the iteration count is written as 0.
void long_header(BasisWriter &w) {
  const LpData *d = w.lp->lpdata;
  const SolutionRecord *s = w.lp->solution;
  const long long iterations = s != nullptr ? static_cast<long long>(s->lscalar[QUERY_CNT_SIMPLEX]) : 0;
  w.put("NAME          %.255s  Iterations %lld  Rows %lld  Cols %lld\n", problem_name(w.lp),
        iterations, static_cast<long long>(d->rows), static_cast<long long>(d->cols));
}

// Row of a slack, range or artificial column; -1 for a structural column.
int32_t column_row_of(const LpData *d, int32_t k) {
  // Columns lie in the order structural, range, then slack and artificial. A range column takes
  // its row from its first matrix entry, the later ones from slack_rows: with wcols 5, column 6
  // looks up entry 1. A negative index also gives -1.
  if (k < d->cols || k >= d->icols_art) return -1;
  if (k < d->wcols) return d->matcnt[k] > 0 ? d->matind[d->matbeg[k]] : -1;
  const int32_t t = k - d->wcols;
  if (d->slack_rows == nullptr || t >= d->rowcap) return -1;
  const int32_t r = d->slack_rows[t];
  return r >= 0 && r < d->rows ? r : -1;
}

int write_solution_body(BasisWriter &w) {
  ZLVLP *lp = w.lp;
  const LpData *d = lp->lpdata;
  const SolutionRecord *s = lp->solution;
  const int32_t m = d->rows;
  if (s == nullptr || s->icol == nullptr || s->irow == nullptr || s->drow[1] == nullptr) return 1262;
  int32_t *rs = static_cast<int32_t *>(zlvsys_malloc(w.a, (static_cast<size_t>(m) + 1) * sizeof(int32_t)));
  if (rs == nullptr) return 1001;
  long_header(w);
  for (int32_t i = 0; i < m; ++i) rs[i] = 0;
  for (int32_t p = 0; p < m; ++p) {
    const int32_t k = s->irow[p];
    // Basic artificials are handled first. Their row is marked 1, so the slack and range statuses
    // copied in the next loop can't replace it.
    if (k >= d->icols && k < d->icols_art) {
      const int32_t r = column_row_of(d, k);
      if (r >= 0) rs[r] = 1;
    }
  }
  for (int32_t k = d->cols; k < d->icols; ++k) {
    const int32_t r = column_row_of(d, k);
    if (r >= 0 && rs[r] == 0) rs[r] = s->icol[k];
  }
  const IndexValueList &pl = s->plist;
  // Basic values are written only when the solution lists superbasic values; otherwise the file
  // holds statuses alone.
  const bool values = pl.count > 0 && pl.index != nullptr && pl.value != nullptr;
  int32_t r = 0;
  for (int32_t p = 0; p < m; ++p) {
    const int32_t k = s->irow[p];
    // Only structural columns form pairs; basic slacks, ranges and artificials are already covered
    // by their row's status in rs.
    if (k < 0 || k >= d->cols) continue;
    while (r < m && rs[r] == 1) ++r;
    if (r >= m) {
      // More basic columns than nonbasic rows: the column is still basic.
      w.put(" BS %.255s\n", w.cols.names[k]);
      continue;
    }
    // Each basic column is matched with the next row that is not basic. Which row it gets has no
    // meaning of its own, since the reader sets the two statuses separately. A 'G' row is written
    // as XU whatever its status.
    w.pair(k, r, d->sense[r] == 'G' || rs[r] == 2, values ? &s->drow[1][p] : nullptr);
    ++r;
  }
  // Columns at status 0 need no line, as the reader starts all columns there.
  for (int32_t j = 0; j < d->cols; ++j)
    if (s->icol[j] == 2) w.put(" UL %.255s\n", w.cols.names[j]);
  if (values) {
    for (int32_t p = 0; p < m; ++p) {
      const int32_t k = s->irow[p];
      const int32_t row = column_row_of(d, k);
      // Basic structural columns give -1 and are passed over, because their values went out on the
      // pair lines.
      if (row < 0) continue;
      double v = s->drow[1][p];
      // A range column carries its own column factor, and row_record multiplies by the row factor
      // afterwards, so that factor is divided out in advance. With v 12, column factor 2 and row
      // factor 3 this gives 2, and row_record makes it 6, which is 12 / 2.
      if (w.scaled && k < d->wcols) v = v / d->act_colscale[k] / d->act_rowscale[row];
      w.row_record("BR", row, v);
    }
    for (int32_t t = 0; t < pl.count; ++t) {
      const int32_t k = pl.index[t];
      if (k >= 0 && k < d->cols) {
        w.col_record(k, pl.value[t]);
      } else {
        const int32_t row = column_row_of(d, k);
        if (row < 0) continue;
        double v = pl.value[t];
        if (w.scaled && k < d->wcols) v = v / d->act_colscale[k] / d->act_rowscale[row];
        w.row_record("SR", row, v);
      }
    }
  }
  w.put("ENDATA\n");
  zlvsys_free(w.a, &rs);
  return w.status;
}

bool quadratic_type(int32_t t) {
  return t == ZLV_PROB_QP || t == ZLV_PROB_MIQP || t == ZLV_PROB_FIXEDMIQP || t == ZLV_PROB_NODEQP;
}

int write_basis_body(BasisWriter &w) {
  ZLVLP *lp = w.lp;
  const LpData *d = lp->lpdata;
  const BasisRecord *b = lp->basis;
  if (b == nullptr || b->cstat == nullptr || b->rstat == nullptr) return 1262;
  const int32_t n = d->cols, m = d->rows;
  int64_t basic = 0;
  for (int32_t j = 0; j < n; ++j) basic += b->cstat[j] == 1;
  for (int32_t i = 0; i < m; ++i) basic += b->rstat[i] == 1;
  // Too few basic variables are refused for each problem type, extra ones only outside the
  // quadratic types. The message gets the difference as a positive number: 3 basics for 5 rows
  // reports 2, too few.
  if (basic < m || (basic > m && !quadratic_type(lp->probtype))) {
    print_error(w.env, 1555, static_cast<long long>(basic < m ? m - basic : basic - m),
                basic < m ? "too few" : "extra");
    return -1555;
  }
  // Without a solution the short header has no row and column counts.
  if (lp->solution != nullptr)
    long_header(w);
  else
    w.put("NAME          %.255s\n", problem_name(lp));
  const bool values = b->x != nullptr && b->rowval != nullptr;
  // Since there are at least m basics, the basic columns are enough for all nonbasic rows. With
  // row statuses 1, 0, 2 and column statuses 1, 0, 1 the lines are XL for x1 with c2 and XU for x3
  // with c3, as long as c2 is not a 'G' row.
  int32_t j = 0;
  for (int32_t i = 0; i < m; ++i) {
    if (b->rstat[i] == 1) continue;
    while (j < n && b->cstat[j] != 1) ++j;
    if (j >= n) break;
    const bool upper = d->sense[i] == 'G' || b->rstat[i] == 2;
    w.pair(j, i, upper, values ? &b->x[j] : nullptr);
    ++j;
  }
  // The scan goes on from where pairing stopped, so these are the basic columns left over once
  // each nonbasic row has its partner.
  for (; j < n; ++j)
    if (b->cstat[j] == 1) w.put(" BS %.255s\n", w.cols.names[j]);
  for (int32_t k = 0; k < n; ++k)
    if (b->cstat[k] == 2) w.put(" UL %.255s\n", w.cols.names[k]);
  if (values) {
    // When values are present each row gets a value record, and each nonbasic column an SC record.
    // These come after the UL lines, so the reader's last word on such a column is status 3.
    for (int32_t i = 0; i < m; ++i) w.row_record(b->rstat[i] == 1 ? "BR" : "SR", i, b->rowval[i]);
    for (int32_t k = 0; k < n; ++k)
      if (b->cstat[k] != 1) w.col_record(k, b->x[k]);
  }
  w.put("ENDATA\n");
  return w.status;
}

int write_with(ZLVENV *env, ZLVLP *lp, const char *filename, int (*body)(BasisWriter &)) {
  if (!ouris_is_problem(lp)) return 1009;
  // Without the basis to write no file is created.
  const SolutionRecord *sol = lp->solution;
  // The body decides which data must exist: the solution writer needs the basis arrays of the
  // solution, the other a stored basis. When they are lacking, a missing file name is still named
  // first, with 1421 before 1262.
  if (body == write_solution_body
          ? sol == nullptr || sol->icol == nullptr || sol->irow == nullptr || sol->drow[1] == nullptr
          : !ouris_has_basis(lp))
    return filename == nullptr || filename[0] == 0 ? 1421 : 1262;
  BasisWriter w;
  int s = open_writer(env, lp, filename, &w);
  if (s == 0) s = body(w);
  // The stream is closed after a failure too. The status so far is passed in, and the result of
  // the close is what the caller gets.
  if (w.out != nullptr) s = zlvio_close_stream(w.a, s, &w.out);
  return s;
}

// The current solution is a simplex solution the solution writer can use.
bool has_simplex_solution(const ZLVLP *lp) {
  const SolutionRecord *s = lp->solution;
  // Quadratic problems are turned away here and so go through the stored basis, whose writer
  // accepts more basics than rows.
  if (s == nullptr || s->available == 0 || quadratic_type(lp->probtype)) return false;
  const int32_t m = s->method;
  if (m != 1 && m != 2 && m != 8 && m != 9 && m != 10) return false;
  return s->icol != nullptr && s->irow != nullptr && s->drow[1] != nullptr;
}

// 0 when every name reads back as written: present, made of field bytes
// only (no blank or control byte), representable in the file's encoding
// and distinct; else 1220 (or 1235, 1001). The LP format's own name rules
// (operator characters, a first character like a number's) are not
// applied: a basis file carries such names, and refusing them would refuse
// the basis of models whose rows are named ".01" and the like.
int check_names(ZLVENV *env, UConverter *converter, const NameSet *set, int32_t count) {
  if (count <= 0) return 0;
  // A set with too few names can't be completed from default names here, unlike in
  // NameArray::fill.
  if (set == nullptr || nameset_count(set) < count) return 1220;
  Allocator *a = env->allocator;
  const char **names =
      static_cast<const char **>(zlvsys_malloc(a, static_cast<size_t>(count) * sizeof(char *)));
  int32_t *idx = static_cast<int32_t *>(zlvsys_malloc(a, static_cast<size_t>(count) * sizeof(int32_t)));
  int s = names == nullptr || idx == nullptr ? 1001 : 0;
  // The test on s keeps the loop from running when an allocation failed, so neither array is
  // written through a null pointer.
  for (int32_t i = 0; s == 0 && i < count; ++i) {
    const char *name = nameset_getname(set, i);
    names[i] = name;
    idx[i] = i;
    if (name == nullptr || name[0] == 0) {
      s = 1220;
      break;
    }
    const int64_t len = static_cast<int64_t>(std::strlen(name));
    for (int64_t k = 0; s == 0 && k < len;) {
      const auto c = static_cast<unsigned char>(name[k]);
      if (c < 128) {
        // Fields are separated by blanks, so a name with a blank inside would be read back as two.
        if (c <= 32 || c == 127) s = 1220;
        ++k;
        continue;
      }
      // Without a converter the bytes above ASCII are accepted unchecked, one at a time.
      if (converter == nullptr) {
        ++k;
        continue;
      }
      char scratch[32];
      int used = 0, unmappable = 0;
      if (zlvicu_char_to_user(converter, name + k, len - k, scratch, &used, &unmappable) != 0 ||
          used <= 0)
        s = 1235;
      else if (unmappable)
        s = 1220;
      // The step is the number of bytes the converter took, so the next round starts at a
      // character boundary.
      k += used > 0 ? used : 1;
    }
  }
  if (s == 0) {
    // Sorting brings equal names together, so comparing neighbours is enough: a, b, a becomes a,
    // a, b, and the first comparison finds the duplicate.
    mpsutil_sort_names(count, names, idx, env_clock(env));
    for (int32_t i = 1; s == 0 && i < count; ++i)
      if (std::strcmp(names[idx[i]], names[idx[i - 1]]) == 0) s = 1220;
  }
  zlvsys_free(a, &names);
  zlvsys_free(a, &idx);
  return s;
}

}  // namespace

int mbaserw_write_solution(ZLVENV *env, ZLVLP *lp, const char *filename) {
  return write_with(env, lp, filename, write_solution_body);
}
int mbaserw_write_solution_restart(ZLVENV *env, ZLVLP *lp, const char *filename) {
  return write_with(env, lp, filename, write_solution_body);
}
int mbaserw_write_basis(ZLVENV *env, ZLVLP *lp, const char *filename) {
  return write_with(env, lp, filename, write_basis_body);
}
int mbaserw_write_basis_restart(ZLVENV *env, ZLVLP *lp, const char *filename) {
  return write_with(env, lp, filename, write_basis_body);
}

int mbaserw_mbasewrite(ZLVENV *env, ZLVLP *lp, const char *filename) {
  if (!ouris_is_problem(lp)) return 1009;
  // Pending changes are flushed first, so the solution, basis and name tests below see the current
  // problem.
  int s = cache_sync_lp(env, lp);
  if (s != 0) return s;
  // A usable simplex solution is preferred; the stored basis is the fallback, and with neither the
  // call ends with 1262.
  const bool solution = has_simplex_solution(lp);
  if (!solution && !ouris_has_basis(lp)) return 1262;
  LpData *d = lp->lpdata;
  // Names are required only for a kind that has members. The problem must hold them itself, as
  // default names are not accepted here.
  if ((d->cols > 0 && !ouris_has_colnames(lp)) || (d->rows > 0 && !ouris_has_rownames(lp)))
    return 1220;
  char encoding[PARAM_STR_SIZE];
  rwutil_file_encoding(env, encoding);
  UConverter *converter = nullptr;
  // The setting no_encoding leaves the converter null, which makes check_names skip the test for
  // characters the encoding lacks.
  if (std::strncmp(encoding, "no_encoding", 11) != 0 &&
      (zlvicu_open_for_api(encoding, &converter) != 0 || converter == nullptr)) {
    zlvicu_close(converter);
    return 1235;
  }
  // Both kinds of names are checked before the writer opens the file, so a bad name does not leave
  // a partial one.
  s = check_names(env, converter, d->colnames, d->cols);
  if (s == 0) s = check_names(env, converter, d->rownames, d->rows);
  if (s == 0)
    s = solution ? mbaserw_write_solution(env, lp, filename) : mbaserw_write_basis(env, lp, filename);
  zlvicu_close(converter);
  return s;
}

int mbaserw_load_restart(ZLVENV *env, ZLVLP *lp, int method) {
  if (!ouris_is_env(env)) return 1002;
  if (!ouris_is_problem(lp)) return 1009;
  Allocator *a = env->allocator;
  const LpData *d = lp->lpdata;
  NameArray cols, rows;
  int s = cols.fill(env, d->colnames, d->cols, 'x');
  if (s == 0) s = rows.fill(env, d->rownames, d->rows, 'c');
  const char *pname = problem_name(lp);
  const size_t cap = std::strlen(pname) + 8;
  // The allocations run even if the names failed, but the test below looks at them only while s is
  // 0, so the first error is kept.
  char *file = static_cast<char *>(zlvsys_malloc(a, cap));
  int32_t *cstat = static_cast<int32_t *>(zlvsys_malloc(a, (static_cast<size_t>(d->cols) + 1) * sizeof(int32_t)));
  int32_t *rstat = static_cast<int32_t *>(zlvsys_malloc(a, (static_cast<size_t>(d->rows) + 1) * sizeof(int32_t)));
  if (s == 0 && (file == nullptr || cstat == nullptr || rstat == nullptr)) s = 1001;
  if (s == 0) s = simputil_basis_file_name(file, cap, pname);
  ZLVFILE *in = nullptr;
  double *x = nullptr, *r = nullptr;
  if (s == 0) {
    char encoding[PARAM_STR_SIZE];
    rwutil_file_encoding(env, encoding);
    s = zlvio_open_stream(a, env, file, nullptr, nullptr, nullptr, nullptr, "rb", ".bas", 0,
                          nullptr, encoding, ZLVIO_COMPRESS_DETECT, &in);
    if (s == 0) {
      // Passing the senses admits the value records. The arrays x and r stay null unless the file
      // has superbasics.
      s = mbaserw_read(env, in, d->cols, d->rows, cols.names, rows.names, cstat, rstat, &x, &r,
                       d->sense, MBASERW_RESTART);
      // A non-null x means that the file holds superbasics, which method 2 does not take.
      if (s == 0 && x != nullptr && method == 2) s = 1554;
      // The reader gives a 'G' row's value as the start holds it; the start
      // is installed from slacks, which turn that sign once more, so the
      // sign is turned here first (else every 'G' row value of the file is
      // installed negated).
      if (s == 0 && r != nullptr)
        for (int32_t i = 0; i < d->rows; ++i)
          if (d->sense[i] == 'G') r[i] = -r[i];
      if (s == 0) s = oddutil_copystart(env, lp, cstat, rstat, x, r, nullptr, nullptr);
      // The stream is closed whether or not the start was installed, and an earlier failure is
      // handed to the close.
      s = zlvio_close_stream(a, s, &in);
    }
  }
  zlvsys_free(a, &x);
  zlvsys_free(a, &r);
  zlvsys_free(a, &cstat);
  zlvsys_free(a, &rstat);
  zlvsys_free(a, &file);
  // This message follows each attempt that got past the two pointer checks, including one that
  // failed before a file was opened.
  message_printf(env, env_results_channel(env), s == 0 ? "Load of restart from file succeeded.\n"
                                                       : "Load of restart from file failed.\n");
  return s;
}
