/*
 * Reads and writes priority orders as line-based text: a NAME line, one line per column with a
 * direction, a name and an integer priority, then ENDATA. The file and memory readers each open a
 * stream and pass it through mipordrw_readord to read_entries, which turns names into column
 * indices and fills the caller's arrays. mipordrw_readcopyorder adds the problem's own names and
 * loads the result into the problem. Both writers end in write_order, whose line layout has to
 * match the fixed positions that read_entries looks at. Functions return 0 on success, and errors
 * reported through print_error come back negated.
 */
#include "zelvo/mip/mipordrw.h"

#include "zelvo/fileio/rwutil.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/fileio/mpsutil.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipquery.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/error.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/nameset32.h"
#include "zelvo/runtime/zlvio.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/runtime/zlvutility.h"

namespace {

// Lies below 2147483647, the largest int32_t, so a priority that passes the check converts to an
// integer without overflow.
constexpr double kPriorityLimit = 2100000000.0;
constexpr int kPrintedWarnings = 20;

// Prints the error line of code with its arguments; returns -code.
int print_error(ZLVENV *env, int code, ...) {
  const char *f = error_format(env, code);
  // A code without a text prints nothing, yet the caller still gets the negated code.
  if (f != nullptr) {
    char format[ERROR_TEXT_CAPACITY];
    std::snprintf(format, sizeof format, "%s", f);
    va_list ap;
    va_start(ap, code);
    message_vprintf(env, env_error_channel(env), format, ap);
    va_end(ap);
  }
  return -code;
}

// The terminator counts as blank, so a test of line[1] before line[2] stops at the end of a short
// line.
bool blank(char c) { return c == 0 || c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

char upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

// Warnings of the reader: the first 20 are printed, the rest counted.
struct Warnings {
  ZLVENV *env;
  int64_t count = 0;
  void note(const char *format, long long line, const char *name) {
    // The test sees the count before the increment: values 0 to 19 print, and count still ends as
    // the total of all warnings.
    if (count++ < kPrintedWarnings)
      message_printf(env, env_warning_channel(env), format, line, name);
  }
};

// Work memory of read_entries. The destructor frees it on each of that function's many early
// returns.
struct ReadBuffers {
  Allocator *a;
  char *line = nullptr;
  int32_t *sorted = nullptr;
  int32_t *position = nullptr;
  ~ReadBuffers() {
    zlvsys_free(a, &line);
    zlvsys_free(a, &sorted);
    zlvsys_free(a, &position);
  }
};

// Parses one order from an open stream. The output arrays need room for ncols entries, since a
// column takes at most one slot however often it is repeated. On failure they may already be
// partly filled, but *count is set only at the very end.
int read_entries(ZLVENV *env, ZLVFILE *stream, int32_t ncols, const char *const *colnames,
                 int32_t *count, int32_t *indices, int32_t *priorities, int32_t *directions) {
  ReadBuffers b{env->allocator};
  b.line = static_cast<char *>(zlvsys_malloc(b.a, size_t(MPSUTIL_LINE_BUFFER)));
  b.sorted = load_alloc<int32_t>(b.a, ncols);
  b.position = load_alloc<int32_t>(b.a, ncols);
  if (b.line == nullptr || b.sorted == nullptr || b.position == nullptr) return 1001;
  unsigned char table[256];
  mpsutil_init_class_table(table);
  // sorted starts as the identity permutation and is then ordered by name for the lookups.
  // position is indexed by column and holds the output slot of that column, or -1 while it has
  // none.
  for (int32_t j = 0; j < ncols; ++j) {
    b.sorted[j] = j;
    b.position[j] = -1;
  }
  mpsutil_sort_names(ncols, colnames, b.sorted, detmt_env_clock(env));
  char name[MPSUTIL_NAME_FIELD + 1];
  char number[MPSUTIL_SHORT_FIELD + 1];
  int64_t lineno = 0, truncations = 0;
  int status = 0;
  // A false result means either a read failure, with status set, or the end of the input. An input
  // with no lines is reported like one that lacks the NAME line.
  if (!mpsutil_read_line(env, stream, b.line, table, &lineno, &status)) {
    if (status != 0) return status;
    return print_error(env, 1441, static_cast<long long>(lineno));
  }
  if (!util_keyword_prefix_nocase("NAME", b.line))
    return print_error(env, 1441, static_cast<long long>(lineno));
  Warnings warn{env};
  int32_t n = 0;
  bool have = false;
  while ((have = mpsutil_read_line(env, stream, b.line, table, &lineno, &status)) != 0) {
    char *line = b.line;
    // Entry lines begin with a blank, so text in the first position ends the entries. blank() also
    // accepts the terminator, hence the second test, which makes an empty line stop the loop too.
    // The stopping line stays in b.line for the ENDATA check.
    if (!blank(line[0]) || line[0] == 0) break;
    size_t len = std::strlen(line);
    while (len > 0 && (line[len - 1] == '\n' || line[len - 1] == '\r')) --len;
    // The name field starts at offset 4, after a blank, two direction characters and another
    // blank. A shorter line leaves rest at its end and name empty, so nothing past the text is
    // read.
    const char *rest = line + (len < 4 ? len : 4);
    name[0] = 0;
    if (len > 4)
      rest = mpsutil_read_name_field(env, line + 4, name, table, lineno, &truncations);
    const int32_t j = mpsutil_name_lookup(env, colnames, name, b.sorted, ncols);
    // An unknown name costs only a warning. The rest of the line is skipped, so its direction and
    // priority are not checked.
    if (j < 0) {
      warn.note("Warning, line %lld: '%.255s' is not a variable.\n", lineno, name);
      continue;
    }
    int32_t dir = 0;
    // A direction is read only if both positions hold text; otherwise it stays 0. Letters are
    // folded first, so "up" is taken as "UP", while any other pair ends the read with an error.
    if (!blank(line[1]) && !blank(line[2])) {
      line[1] = upper(line[1]);
      line[2] = upper(line[2]);
      if (line[1] == 'U' && line[2] == 'P') dir = 1;
      else if (line[1] == 'D' && line[2] == 'N') dir = -1;
      else return print_error(env, 3012, static_cast<long long>(lineno), line[1], line[2]);
    }
    mpsutil_read_short_field(env, rest, number, table, lineno, &truncations);
    double v = 0.0;
    int s = mpsutil_read_number(env, number, table, lineno, &v);
    if (s != 0) return s;
    if (v < 0) return print_error(env, 3006, static_cast<long long>(n));
    // Written as a negated comparison so that a NaN, for which every comparison is false, is
    // rejected as well.
    if (!(std::fabs(v) <= kPriorityLimit))
      return print_error(env, 1463, static_cast<long long>(lineno), int(kPriorityLimit));
    // The cast drops a fraction, so 7.9 becomes 7.
    const int32_t p = static_cast<int32_t>(v);
    // The first entry of a column fixes its slot and a later one overwrites the values there. With
    // columns x1, x2, x3 and the lines x3 5, x1 2, x3 9, indices become 2, 0 and priorities 9, 2.
    if (b.position[j] < 0) {
      b.position[j] = n;
      indices[n] = j;
      priorities[n] = p;
      directions[n] = dir;
      ++n;
    } else {
      warn.note("Warning, line %lld: repeated entry for '%.255s'.\n", lineno, name);
      priorities[b.position[j]] = p;
      directions[b.position[j]] = dir;
    }
  }
  if (status != 0) return status;
  // With 25 warnings, 20 were printed and this line reports the other 5.
  if (warn.count > kPrintedWarnings)
    message_printf(env, env_warning_channel(env), "%lld warnings not printed.\n",
                   static_cast<long long>(warn.count - kPrintedWarnings));
  // have is tested first because b.line holds no new line once the input has ended. A missing
  // ENDATA is only a warning, and the entries read so far are kept.
  if (!have || !util_keyword_prefix_nocase("ENDATA", b.line))
    message_printf(env, env_warning_channel(env), "Warning: 'ENDATA' missing.\n");
  *count = n;
  return 0;
}

// The problem's column names, or default names in *own_names / *own_store
// when it has none.
const char *const *column_names(ZLVENV *env, ZLVLP *lp, char ***own_names, char **own_store,
                                int *status) {
  // The problem's names are used only if they cover all columns. Otherwise the generated arrays
  // belong to the caller, who must free both, and a null result comes with a nonzero *status.
  const LpData *d = lp->lpdata;
  *status = 0;
  if (d->colnames != nullptr && nameset_count(d->colnames) >= d->cols)
    return nameset_names(d->colnames);
  int64_t size = 0, counter = 0;
  *status = oddutil_default_names(env->allocator, 0, d->cols, own_names, d->cols, own_store,
                                  &size, 'x', nullptr, &counter);
  return *status == 0 ? *own_names : nullptr;
}

// Bytes of a name that fit the reader's 255-byte name field, cut before a
// character rather than inside one.
int name_length(const char *name) {
  size_t n = std::strlen(name);
  // A byte of the form 10xxxxxx continues a UTF-8 character. If a two-byte character occupies
  // bytes 254 and 255, the cut moves back from 255 to 254 and drops the character whole.
  if (n <= size_t(MPSUTIL_NAME_FIELD)) return int(n);
  n = size_t(MPSUTIL_NAME_FIELD);
  while (n > 0 && (static_cast<unsigned char>(name[n]) & 0xC0) == 0x80) --n;
  return int(n);
}

const char *direction_text(int32_t d) {
  switch (d) {
    case 1: return "UP";
    case -1: return "DN";
    case 0: return "  ";
    default: return "??";
  }
}

// Shared by both writers: a null device means that filename is opened, otherwise output goes to
// the device and filename only helps to choose the compression.
int write_order(ZLVENV *env, ZLVLP *lp, const char *filename, ZLVIODEV *device) {
  if (!ouris_is_problem(lp)) return 1009;
  int s = cache_sync_lp(env, lp);
  if (s != 0) return s;
  if (!ouris_is_mip(lp)) return 3003;
  Allocator *a = env->allocator;
  // An order stored with the problem takes precedence. Without one, an order is generated from the
  // parameter, and a type of 0 or less means there is nothing to write.
  const PriorityOrder *o = lp->mipdata != nullptr ? lp->mipdata->order : nullptr;
  PriorityOrder gen = {};
  if (o == nullptr) {
    int32_t type = 0;
    zlvparams_get_int(env, ZLV_PARAM_MIPORDTYPE, &type);
    if (type <= 0) return 3016;
    s = mipquery_genorder(env, lp, type, &gen.count, &gen.indices, &gen.priority,
                          &gen.direction);
    if (s != 0) return s;
    o = &gen;
  }
  const LpData *d = lp->lpdata;
  if (d->colnames == nullptr)
    message_printf(env, env_warning_channel(env),
                   "Default variable names x1, x2 ... to be created.\n");
  ZLVFILE *out = nullptr;
  // Sets the status instead of returning, so that a generated order is still freed at the end.
  if (filename == nullptr || filename[0] == 0) s = 1421;
  if (s == 0) {
    char encoding[PARAM_STR_SIZE];
    rwutil_file_encoding(env, encoding);
    int compression = ZLVIO_COMPRESS_DETECT;
    // With a device the open call gets no file name, so the compression has to be worked out from
    // the name here.
    if (device != nullptr) {
      uint64_t length = 0, suffix = 0;
      const int kind = zlvio_compression_from_name(filename, &length, &suffix);
      compression = kind > 0 ? kind : ZLVIO_COMPRESS_NONE;
    }
    s = zlvio_open_stream(a, env, device != nullptr ? nullptr : filename, nullptr, nullptr,
                          nullptr, device, "w", nullptr, 0, nullptr, encoding, compression, &out);
    if (s == 1422) s = print_error(env, 1422, filename);
  }
  if (s == 0) {
    const char *enc = zlvio_stream_encoding_name(out);
    s = zlvio_printf(a, out, "* ENCODING=%s\n", enc != nullptr && enc[0] != 0 ? enc : "no_encoding");
    if (s == 0)
      s = zlvio_printf(a, out, "NAME          %.255s   Priority Order\n",
                       d->name != nullptr ? d->name : "");
    // An 'x', the ten digits of the largest int32_t and a terminator take 12 bytes, so a default
    // name fits.
    char buffer[16];
    for (int32_t k = 0; s == 0 && k < o->count; ++k) {
      const int32_t j = o->indices[k];
      const char *nm = nameset_name_or_default(d->colnames, 'x', j, buffer);
      // Direction UP, name x3 and priority 5 give " UP x3 " followed by the 5 right-aligned in 12
      // places. A missing direction or priority array is written as zeros.
      s = zlvio_printf(a, out, " %s %.*s %12lld\n",
                       direction_text(o->direction != nullptr ? o->direction[k] : 0),
                       name_length(nm), nm,
                       static_cast<long long>(o->priority != nullptr ? o->priority[k] : 0));
    }
    if (s == 0) s = zlvio_printf(a, out, "ENDATA\n");
    // The status so far is passed in and replaced by the result, so the stream is also closed
    // after a failed write.
    s = zlvio_close_stream(a, s, &out);
  }
  // These pointers stay null when the stored order was used, so the problem's own arrays are not
  // freed here.
  zlvsys_free(a, &gen.indices);
  zlvsys_free(a, &gen.priority);
  zlvsys_free(a, &gen.direction);
  return s;
}

}  // namespace

// Checks the arguments and reads from a stream that the caller opened and must close. *count is
// cleared before the remaining checks, so a failure after that point leaves it at 0.
int mipordrw_readord(ZLVENV *env, ZLVFILE *stream, int32_t ncols, const char *const *colnames,
                     int32_t *count, int32_t *indices, int32_t *priorities,
                     int32_t *directions) {
  if (count == nullptr || indices == nullptr || priorities == nullptr || directions == nullptr)
    return 1004;
  *count = 0;
  if (ncols < 0) return 1003;
  if (colnames == nullptr) return 1219;
  int32_t n = 0;
  const int s = read_entries(env, stream, ncols, colnames, &n, indices, priorities, directions);
  if (s == 0) *count = n;
  return s;
}

int mipordrw_ordread(ZLVENV *env, const char *filename, int32_t ncols,
                     const char *const *colnames, int32_t *count, int32_t *indices,
                     int32_t *priorities, int32_t *directions) {
  if (!ouris_is_env(env)) return 1002;
  if (filename == nullptr) return 1004;
  char encoding[PARAM_STR_SIZE];
  rwutil_file_encoding(env, encoding);
  ZLVFILE *stream = nullptr;
  int s = zlvio_open_stream(env->allocator, env, filename, nullptr, nullptr, nullptr, nullptr,
                            "rb", ".ord", 0, nullptr, encoding, ZLVIO_COMPRESS_DETECT, &stream);
  if (s != 0) return s;
  s = mipordrw_readord(env, stream, ncols, colnames, count, indices, priorities, directions);
  s = zlvio_close_stream(env->allocator, s, &stream);
  // Closing can fail after a successful read that has already set *count, so it is cleared again.
  if (s != 0 && count != nullptr) *count = 0;
  return s;
}

int mipordrw_ordread_memory(ZLVENV *env, const char *name, const void *buffer, int64_t size,
                            int32_t ncols, const char *const *colnames, int32_t *count,
                            int32_t *indices, int32_t *priorities, int32_t *directions) {
  if (!ouris_is_env(env)) return 1002;
  if (name == nullptr) return 1004;
  // A null buffer or a negative size is treated as empty input. The open call below then gets the
  // address of a static byte with length 0 in place of a null pointer.
  if (size < 0 || buffer == nullptr) size = 0;
  char encoding[PARAM_STR_SIZE];
  rwutil_file_encoding(env, encoding);
  static const char empty = 0;
  ZLVFILE *stream = nullptr;
  int s = zlvio_open_stream(env->allocator, env, nullptr, buffer != nullptr ? buffer : &empty,
                            nullptr, nullptr, nullptr, "rb", nullptr, static_cast<uint64_t>(size),
                            nullptr, encoding, ZLVIO_COMPRESS_DETECT, &stream);
  if (s != 0) return s;
  s = mipordrw_readord(env, stream, ncols, colnames, count, indices, priorities, directions);
  s = zlvio_close_stream(env->allocator, s, &stream);
  if (s != 0 && count != nullptr) *count = 0;
  return s;
}

// Reads an order file against the problem's own columns and installs it. Names and arrays are
// temporary and are released at the single exit, whichever step failed.
int mipordrw_readcopyorder(ZLVENV *env, ZLVLP *lp, const char *filename) {
  if (!ouris_is_problem(lp)) return 1009;
  if (filename == nullptr) return 1004;
  // Comes before the column count and names are taken from lpdata, so that they are read after the
  // sync.
  int s = cache_sync_lp(env, lp);
  if (s != 0) return s;
  Allocator *a = env->allocator;
  const int32_t n = lp->lpdata->cols;
  char **own_names = nullptr;
  char *own_store = nullptr;
  const char *const *names = column_names(env, lp, &own_names, &own_store, &s);
  int32_t *idx = load_alloc<int32_t>(a, n);
  int32_t *prio = load_alloc<int32_t>(a, n);
  int32_t *dir = load_alloc<int32_t>(a, n);
  if (s == 0 && (idx == nullptr || prio == nullptr || dir == nullptr)) s = 1001;
  int32_t count = 0;
  if (s == 0) s = mipordrw_ordread(env, filename, n, names, &count, idx, prio, dir);
  // Reached only after a complete read, so a bad file does not install a partial order.
  if (s == 0) s = mipload_copyorder(env, lp, count, idx, prio, dir);
  zlvsys_free(a, &idx);
  zlvsys_free(a, &prio);
  zlvsys_free(a, &dir);
  zlvsys_free(a, &own_names);
  zlvsys_free(a, &own_store);
  return s;
}

int mipordrw_ordwrite(ZLVENV *env, ZLVLP *lp, const char *filename) {
  return write_order(env, lp, filename, nullptr);
}

int mipordrw_ordwrite_dev(ZLVENV *env, ZLVLP *lp, const char *name, ZLVIODEV *device) {
  // write_order would take a null device as a request to open name as a file, so it is refused
  // here.
  if (device == nullptr) return 1004;
  return write_order(env, lp, name, device);
}
