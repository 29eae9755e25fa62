/*
 * Reads and writes two line-based text formats of a mixed integer problem: priority orders and
 * solution-pool filters. For each, the entry points for a named file, a memory block or a device
 * check their arguments and share one parser and one writer. Both parsers sort the column names
 * once, look up the name on each entry line, and keep one position per column to find repeated
 * entries. A parsed order is installed through mipload_copyorder; parsed filters are collected in
 * full before they replace those of the pool.
 */
#include "zelvo/fileio/mipordrw.h"

#include "zelvo/fileio/rwutil.h"

#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/fileio/mpsutil.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipquery.h"
#include "zelvo/mip/solpool.h"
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

// Lies below 2147483647, so a priority that passes this limit fits an int32_t when it is
// converted.
constexpr double kPriorityLimit = 2100000000.0;
constexpr int kPrintedWarnings = 20;

// Prints the error line of code with its arguments; returns -code.
int print_error(ZLVENV *env, int code, ...) {
  // A code without a text prints nothing, but the caller still gets its failure.
  const char *f = error_format(env, code);
  if (f != nullptr) {
    char format[ERROR_TEXT_CAPACITY];
    std::snprintf(format, sizeof format, "%s", f);
    va_list ap;
    va_start(ap, code);
    message_vprintf(env, env_error_channel(env), format, ap);
    va_end(ap);
  }
  // 1441 comes back as -1441, for example. Failures that do not pass through here are returned by
  // this code as positive numbers, without a line printed for them.
  return -code;
}

// The terminating zero counts as blank too, so a short line simply has blank fields. Where an
// empty line must be told from an indented one, the caller tests for zero itself.
bool blank(char c) { return c == 0 || c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

char upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

// Warnings of the reader: the first 20 are printed, the rest counted.
struct Warnings {
  ZLVENV *env;
  int64_t count = 0;
  // The format must take the line number as a long long first and the name as a string second.
  void note(const char *format, long long line, const char *name) {
    // The count before the increment is compared, so warnings 0 to 19 are printed. The parsers
    // report the rest in one line: 23 warnings give 3 not printed.
    if (count++ < kPrintedWarnings)
      message_printf(env, env_warning_channel(env), format, line, name);
  }
};

// Working storage of read_entries, freed by the destructor on each of its many returns.
struct ReadBuffers {
  Allocator *a;
  char *line = nullptr;
  int32_t *sorted = nullptr;
  // Index of the column's entry in the output arrays, or -1 while it has none.
  int32_t *position = nullptr;
  ~ReadBuffers() {
    zlvsys_free(a, &line);
    zlvsys_free(a, &sorted);
    zlvsys_free(a, &position);
  }
};

// Expects a NAME line, then indented entries, then ENDATA. An entry has its direction at offsets 1
// and 2, the name from offset 4 and then the priority. A column gets at most one entry, so output
// arrays of ncols elements suffice. On failure they may be partly filled, but count is not set.
int read_entries(ZLVENV *env, ZLVFILE *stream, int32_t ncols, const char *const *colnames,
                 int32_t *count, int32_t *indices, int32_t *priorities, int32_t *directions) {
  ReadBuffers b{env->allocator};
  b.line = static_cast<char *>(zlvsys_malloc(b.a, size_t(MPSUTIL_LINE_BUFFER)));
  b.sorted = load_alloc<int32_t>(b.a, ncols);
  b.position = load_alloc<int32_t>(b.a, ncols);
  if (b.line == nullptr || b.sorted == nullptr || b.position == nullptr) return 1001;
  unsigned char table[256];
  mpsutil_init_class_table(table);
  for (int32_t j = 0; j < ncols; ++j) {
    // The sort arranges column indices and leaves the names in place, so it starts from the
    // identity. The lookups below need the sorted index.
    b.sorted[j] = j;
    b.position[j] = -1;
  }
  mpsutil_sort_names(ncols, colnames, b.sorted, detmt_env_clock(env));
  char name[MPSUTIL_NAME_FIELD + 1];
  char number[MPSUTIL_SHORT_FIELD + 1];
  int64_t lineno = 0, truncations = 0;
  int status = 0;
  // A false return with status 0 means that the input ended, here before any NAME line.
  if (!mpsutil_read_line(env, stream, b.line, table, &lineno, &status)) {
    if (status != 0) return status;
    return print_error(env, 1441, static_cast<long long>(lineno));
  }
  if (!util_keyword_prefix_nocase("NAME", b.line))
    return print_error(env, 1441, static_cast<long long>(lineno));
  Warnings warn{env};
  int32_t n = 0;
  bool have = false;
  // have records how the loop ended: true if a line stopped it, false if the input ran out.
  while ((have = mpsutil_read_line(env, stream, b.line, table, &lineno, &status)) != 0) {
    char *line = b.line;
    // Entries are indented, so an empty line or one starting with any other character ends them.
    // Whether that line is ENDATA is checked after the loop.
    if (!blank(line[0]) || line[0] == 0) break;
    size_t len = std::strlen(line);
    while (len > 0 && (line[len - 1] == '\n' || line[len - 1] == '\r')) --len;
    // The clamp keeps rest inside a line shorter than four characters; the name then stays empty.
    const char *rest = line + (len < 4 ? len : 4);
    name[0] = 0;
    if (len > 4)
      rest = mpsutil_read_name_field(env, line + 4, name, table, lineno, &truncations);
    const int32_t j = mpsutil_name_lookup(env, colnames, name, b.sorted, ncols);
    // An unknown name is skipped with a warning and its priority is not parsed, so the rest of the
    // file is still used.
    if (j < 0) {
      warn.note("Warning, line %lld: '%.255s' is not a variable.\n", lineno, name);
      continue;
    }
    int32_t dir = 0;
    // The direction counts only if both characters are there; otherwise it is 0. line[2] is looked
    // at only once line[1] is known not to be the terminator. "up" gives 1 and "Dn" gives -1.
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
    // refused too.
    if (!(std::fabs(v) <= kPriorityLimit))
      return print_error(env, 1463, static_cast<long long>(lineno), int(kPriorityLimit));
    // A fraction is cut off: 7.9 becomes 7.
    const int32_t p = static_cast<int32_t>(v);
    // A repeated column overwrites its earlier entry in place, so the last values win but the
    // position stays. Lines for x1 with 5, x2 with 3 and x1 with 9 give two entries, x1 with 9 and
    // then x2 with 3.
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
  if (warn.count > kPrintedWarnings)
    message_printf(env, env_warning_channel(env), "%lld warnings not printed.\n",
                   static_cast<long long>(warn.count - kPrintedWarnings));
  // A missing ENDATA is only warned about; the entries read so far count as a complete order.
  if (!have || !util_keyword_prefix_nocase("ENDATA", b.line))
    message_printf(env, env_warning_channel(env), "Warning: 'ENDATA' missing.\n");
  *count = n;
  return 0;
}

// Bytes of a name that fit the reader's 255-byte name field, cut before a
// character rather than inside one.
int name_length(const char *name) {
  size_t n = std::strlen(name);
  if (n <= size_t(MPSUTIL_NAME_FIELD)) return int(n);
  // Bytes of the form 10xxxxxx continue a UTF-8 character, so the cut moves back to a byte that
  // starts one. If a three-byte character fills bytes 254 to 256, the cut goes from 255 to 254 and
  // the whole character is dropped.
  n = size_t(MPSUTIL_NAME_FIELD);
  while (n > 0 && (static_cast<unsigned char>(name[n]) & 0xC0) == 0x80) --n;
  return int(n);
}

// Each text is two characters wide, which keeps the name at offset 4 where read_entries looks for
// it. The two blanks for 0 read back as no direction.
const char *direction_text(int32_t d) {
  switch (d) {
    case 1: return "UP";
    case -1: return "DN";
    case 0: return "  ";
    default: return "??";
  }
}

// Writes the problem's stored order or, if it has none, one generated according to
// ZLV_PARAM_MIPORDTYPE. The stored order is borrowed; the arrays of a generated one belong to this
// function.
int write_order(ZLVENV *env, ZLVLP *lp, const char *filename, ZLVIODEV *device) {
  if (!ouris_is_problem(lp)) return 1009;
  int s = cache_sync_lp(env, lp);
  if (s != 0) return s;
  if (!ouris_is_mip(lp)) return 3003;
  Allocator *a = env->allocator;
  const PriorityOrder *o = lp->mipdata != nullptr ? lp->mipdata->order : nullptr;
  // Zeroed, so the frees at the end receive null pointers when the stored order is used.
  PriorityOrder gen = {};
  if (o == nullptr) {
    int32_t type = 0;
    zlvparams_get_int(env, ZLV_PARAM_MIPORDTYPE, &type);
    // With no stored order and no generation type set there is nothing to write.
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
  // Kept as a status instead of returned, so that a generated order is still freed below.
  if (filename == nullptr || filename[0] == 0) s = 1421;
  if (s == 0) {
    char encoding[PARAM_STR_SIZE];
    rwutil_file_encoding(env, encoding);
    int compression = ZLVIO_COMPRESS_DETECT;
    // For a device the name opens nothing; only its ending matters, as it selects the compression.
    // An ending that selects none means uncompressed output.
    if (device != nullptr) {
      uint64_t length = 0, suffix = 0;
      const int kind = zlvio_compression_from_name(filename, &length, &suffix);
      compression = kind > 0 ? kind : ZLVIO_COMPRESS_NONE;
    }
    s = zlvio_open_stream(a, env, device != nullptr ? nullptr : filename, nullptr, nullptr,
                          nullptr, device, "w", nullptr, 0, nullptr, encoding, compression, &out);
    // The status becomes -1422 here, with the file name in the printed line.
    if (s == 1422) s = print_error(env, 1422, filename);
  }
  if (s == 0) {
    const char *enc = zlvio_stream_encoding_name(out);
    s = zlvio_printf(a, out, "* ENCODING=%s\n", enc != nullptr && enc[0] != 0 ? enc : "no_encoding");
    if (s == 0)
      s = zlvio_printf(a, out, "NAME          %.255s   Priority Order\n",
                       d->name != nullptr ? d->name : "");
    // Holds a default name: the letter, up to ten digits and the terminator.
    char buffer[16];
    for (int32_t k = 0; s == 0 && k < o->count; ++k) {
      const int32_t j = o->indices[k];
      const char *nm = nameset_name_or_default(d->colnames, 'x', j, buffer);
      // Produces the layout read_entries expects: a blank, two characters of direction, a blank,
      // the name and the priority. An order without directions or priorities is written with
      // blanks or zeros in their place.
      s = zlvio_printf(a, out, " %s %.*s %12lld\n",
                       direction_text(o->direction != nullptr ? o->direction[k] : 0),
                       name_length(nm), nm,
                       static_cast<long long>(o->priority != nullptr ? o->priority[k] : 0));
    }
    if (s == 0) s = zlvio_printf(a, out, "ENDATA\n");
    // The stream is closed after a failed write as well. The status passes through the close, and
    // what the close returns is the result.
    s = zlvio_close_stream(a, s, &out);
  }
  zlvsys_free(a, &gen.indices);
  zlvsys_free(a, &gen.priority);
  zlvsys_free(a, &gen.direction);
  return s;
}

}  // namespace

// Clears the count before the remaining checks and sets it only after a complete read, so a caller
// never sees the count of a partial one. Each output array needs room for ncols entries.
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
  // The close can fail after a good read, when the count is already set, so it is cleared again
  // here.
  if (s != 0 && count != nullptr) *count = 0;
  return s;
}

// Parses a memory block as if it were a file. The name must not be null but is not used beyond
// that test.
int mipordrw_ordread_memory(ZLVENV *env, const char *name, const void *buffer, int64_t size,
                            int32_t ncols, const char *const *colnames, int32_t *count,
                            int32_t *indices, int32_t *priorities, int32_t *directions) {
  if (!ouris_is_env(env)) return 1002;
  if (name == nullptr) return 1004;
  // A null buffer or a negative size is treated as an empty file; the negative value would
  // otherwise turn huge in the conversion to uint64_t.
  if (size < 0 || buffer == nullptr) size = 0;
  char encoding[PARAM_STR_SIZE];
  rwutil_file_encoding(env, encoding);
  // Gives the open call a valid address when the buffer is null, since all its other sources are
  // null here.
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

// Reads an order from the named file, or from the memory block when one is
// given, and installs it.
static int readcopyorder_from(ZLVENV *env, ZLVLP *lp, const char *filename, bool memory,
                              const void *buffer, int64_t size) {
  if (!ouris_is_problem(lp)) return 1009;
  if (filename == nullptr) return 1004;
  int s = cache_sync_lp(env, lp);
  if (s != 0) return s;
  Allocator *a = env->allocator;
  const int32_t n = lp->lpdata->cols;
  // Without column names the reader refuses the file (1219).
  const NameSet *cn = lp->lpdata->colnames;
  // The reader needs a name for each of the n columns, so a shorter name set is treated like none.
  const char *const *names = cn != nullptr && nameset_count(cn) >= n ? nameset_names(cn) : nullptr;
  // An order has at most one entry per column, so n elements are enough for each array.
  int32_t *idx = load_alloc<int32_t>(a, n);
  int32_t *prio = load_alloc<int32_t>(a, n);
  int32_t *dir = load_alloc<int32_t>(a, n);
  if (s == 0 && (idx == nullptr || prio == nullptr || dir == nullptr)) s = 1001;
  int32_t count = 0;
  if (s == 0)
    s = memory ? mipordrw_ordread_memory(env, filename, buffer, size, n, names, &count, idx, prio, dir)
               : mipordrw_ordread(env, filename, n, names, &count, idx, prio, dir);
  // An order without entries is installed like any other; the warning below then tells the user.
  if (s == 0) s = mipload_copyorder(env, lp, count, idx, prio, dir);
  if (s == 0 && count == 0)
    message_printf(env, env_warning_channel(env),
                   "Warning:  No priority order values read or loaded.\n");
  zlvsys_free(a, &idx);
  zlvsys_free(a, &prio);
  zlvsys_free(a, &dir);
  return s;
}

int rwutil_readcopyorder(ZLVENV *env, ZLVLP *lp, const char *filename) {
  return readcopyorder_from(env, lp, filename, false, nullptr, 0);
}

int mipordrw_readcopyorder_memory(ZLVENV *env, ZLVLP *lp, const char *name, const void *buffer,
                                  int64_t size) {
  return readcopyorder_from(env, lp, name, true, buffer, size);
}

int mipordrw_ordwrite(ZLVENV *env, ZLVLP *lp, const char *filename) {
  return write_order(env, lp, filename, nullptr);
}

// The output goes to the device. The name must still be non-empty, because write_order picks the
// compression from its ending.
int mipordrw_ordwrite_dev(ZLVENV *env, ZLVLP *lp, const char *name, ZLVIODEV *device) {
  if (device == nullptr) return 1004;
  return write_order(env, lp, name, device);
}

// ---- Solution-pool filter files ---------------------------------------------------------

namespace {

// One filter read from a file: its entries are [start, next start).
struct FltFilter {
  // 1 for a DIVFILTER line, 2 for a RNGFILTER line.
  int32_t type;
  double lower, upper;
  int64_t start;
  int32_t name;  // index into the file's filter names
};

// Everything gathered from one filter file. The entries of all filters share the parallel arrays
// col, v1 and v2, in which each filter marks where its own begin. The destructor frees the lot, so
// parse_filters can return at any point.
struct FltRead {
  Allocator *a;
  char *line = nullptr;
  int32_t *sorted = nullptr;
  int64_t *position = nullptr;  // entry of the column in the current filter, -1 none
  FltFilter *filters = nullptr;
  int64_t nfilters = 0, fcap = 0;
  int32_t *col = nullptr;
  double *v1 = nullptr, *v2 = nullptr;
  int64_t nentries = 0, ecap = 0;
  NameSet *names = nullptr;
  ~FltRead() {
    zlvsys_free(a, &line);
    zlvsys_free(a, &sorted);
    zlvsys_free(a, &position);
    zlvsys_free(a, &filters);
    zlvsys_free(a, &col);
    zlvsys_free(a, &v1);
    zlvsys_free(a, &v2);
    nameset_free(a, &names);
  }
};

// Resizes the array to n elements, or allocates it if it is still null. On failure the pointer is
// left as it was, so its owner can still free it.
template <class T>
bool grow_to(Allocator *a, T **p, int64_t n) {
  void *q = *p != nullptr ? zlvsys_realloc(a, *p, size_t(n) * sizeof(T)) : zlvsys_malloc(a, size_t(n) * sizeof(T));
  if (q == nullptr) return false;
  *p = static_cast<T *>(q);
  return true;
}

// A limit field: "-INF" (-1e20), "+INF" or "INF" (1e20), any case, or a
// number. Either word is taken in either field: the writer writes "-inf" and
// "inf" for any limit at or beyond 1e20, a lower limit of 1e20 or an upper of
// -1e20 included, and what it writes must read back.
int read_limit(ZLVENV *env, const char *field, const unsigned char *table, int64_t lineno, double *v) {
  // At most six characters are copied into eight zeroed bytes, so the text stays terminated. That
  // is enough to tell longer words apart: "-infinity" becomes "-INFIN", matches nothing and goes
  // to the number reader.
  char u[8] = {};
  for (int i = 0; i < 6 && field[i] != 0; ++i) u[i] = upper(field[i]);
  if (std::strcmp(u, "-INF") == 0) {
    *v = -1e20;
    return 0;
  }
  if (std::strcmp(u, "+INF") == 0 || std::strcmp(u, "INF") == 0) {
    *v = 1e20;
    return 0;
  }
  return mpsutil_read_number(env, field, table, lineno, v);
}

// A DIVFILTER or RNGFILTER line opens a filter with its name and two limits; the lines after it
// are its entries, a column with one value, or two for a diversity filter. The results are left in
// b and the pool is not touched.
int parse_filters(ZLVENV *env, ZLVFILE *stream, int32_t ncols, const char *const *colnames, FltRead &b) {
  Allocator *a = b.a;
  b.line = static_cast<char *>(zlvsys_malloc(a, size_t(MPSUTIL_LINE_BUFFER)));
  b.sorted = load_alloc<int32_t>(a, ncols);
  b.position = load_alloc<int64_t>(a, ncols);
  int st = 0;
  b.names = nameset_create(a, 1, 19, 'f', 1, &st);
  if (b.line == nullptr || b.sorted == nullptr || b.position == nullptr || st != 0) return 1001;
  unsigned char table[256];
  mpsutil_init_class_table(table);
  for (int32_t j = 0; j < ncols; ++j) {
    b.sorted[j] = j;
    b.position[j] = -1;
  }
  mpsutil_sort_names(ncols, colnames, b.sorted, detmt_env_clock(env));
  char name[MPSUTIL_NAME_FIELD + 1];
  char number[MPSUTIL_SHORT_FIELD + 1];
  int64_t lineno = 0, truncations = 0;
  if (!mpsutil_read_line(env, stream, b.line, table, &lineno, &st)) {
    if (st != 0) return st;
    return print_error(env, 1441, static_cast<long long>(lineno));
  }
  if (!util_keyword_prefix_nocase("NAME", b.line)) return print_error(env, 1441, static_cast<long long>(lineno));
  Warnings warn{env};
  bool empty_field = false, have = false;
  while ((have = mpsutil_read_line(env, stream, b.line, table, &lineno, &st)) != 0) {
    char *line = b.line;
    // Unlike in an order file, indentation is not tested: a line that starts with none of the
    // three keywords is taken as an entry.
    const bool div = util_keyword_prefix_nocase("DIVFILTER", line) != 0;
    const bool rng = !div && util_keyword_prefix_nocase("RNGFILTER", line) != 0;
    if (div || rng) {
      if (b.nfilters >= b.fcap) {
        // The capacity grows 10, 30, 70 and so on, up to the largest int32_t, since the name index
        // of a filter has that type. Once that limit is full, no larger capacity is possible and
        // 1012 is reported.
        const int64_t cap = std::min<int64_t>(2 * b.fcap + 10, 2147483647);
        if (cap <= b.nfilters) return print_error(env, 1012);
        if (!grow_to(a, &b.filters, cap)) return 1001;
        b.fcap = cap;
      }
      // Clears the marks of the previous filter's columns alone, so the cost follows its entries
      // and not ncols. Without this, a column used by two filters would count as repeated and
      // change the earlier one.
      if (b.nfilters > 0)
        for (int64_t k = b.filters[b.nfilters - 1].start; k < b.nentries; ++k) b.position[b.col[k]] = -1;
      // The reference is taken after the array has grown, as growing may move it.
      FltFilter &f = b.filters[b.nfilters];
      f.type = div ? 1 : 2;
      f.start = b.nentries;
      // Both keywords have nine letters; the minimum keeps rest inside a shorter line.
      const char *rest = line + std::min<size_t>(std::strlen(line), 9);
      name[0] = 0;
      rest = mpsutil_read_name_field(env, rest, name, table, lineno, &truncations);
      if (name[0] == 0) return print_error(env, 1617, static_cast<long long>(lineno), "");
      const char *nm = name;
      if ((st = nameset_add(a, b.names, 1, &nm)) != 0) return st;
      // One name is added per filter, in step with the filters, so the two numbers agree.
      f.name = int32_t(b.nfilters);
      number[0] = 0;
      rest = mpsutil_read_short_field(env, rest, number, table, lineno, &truncations);
      // A limit must be present, whereas an empty value on an entry line is read as zero.
      if (number[0] == 0) return print_error(env, 1553, static_cast<long long>(lineno));
      if ((st = read_limit(env, number, table, lineno, &f.lower)) != 0) return st;
      number[0] = 0;
      rest = mpsutil_read_short_field(env, rest, number, table, lineno, &truncations);
      if (number[0] == 0) return print_error(env, 1553, static_cast<long long>(lineno));
      if ((st = read_limit(env, number, table, lineno, &f.upper)) != 0) return st;
      ++b.nfilters;
      continue;
    }
    if (util_keyword_prefix_nocase("ENDATA", line)) break;
    // An entry belongs to the filter above it; before the first filter
    // line there is none to give it to.
    if (b.nfilters == 0) return print_error(env, 1553, static_cast<long long>(lineno));
    const FltFilter &f = b.filters[b.nfilters - 1];
    name[0] = 0;
    const char *rest = mpsutil_read_name_field(env, line, name, table, lineno, &truncations);
    const int32_t j = mpsutil_name_lookup(env, colnames, name, b.sorted, ncols);
    if (j < 0) {
      warn.note("Warning, line %lld: '%.255s' is not a variable.\n", lineno, name);
      continue;
    }
    double x1 = 0, x2 = 0;
    number[0] = 0;
    rest = mpsutil_read_short_field(env, rest, number, table, lineno, &truncations);
    // An empty field leaves the value at 0 and is noted here, so that a single warning after the
    // loop covers all such fields.
    if (number[0] == 0) empty_field = true;
    else if ((st = mpsutil_read_number(env, number, table, lineno, &x1)) != 0) return st;
    // Range filters have no second value; for them x2 stays 0 and is not used when the filter is
    // loaded.
    if (f.type == 1) {
      number[0] = 0;
      rest = mpsutil_read_short_field(env, rest, number, table, lineno, &truncations);
      if (number[0] == 0) empty_field = true;
      else if ((st = mpsutil_read_number(env, number, table, lineno, &x2)) != 0) return st;
    }
    // Within one filter the last values for a column win, and the entry keeps its place.
    if (b.position[j] >= 0) {
      warn.note("Warning, line %lld: repeated entry for '%.255s'.\n", lineno, name);
      b.v1[b.position[j]] = x1;
      b.v2[b.position[j]] = x2;
      continue;
    }
    if (b.nentries >= b.ecap) {
      // Grows by a fifth plus ten: 10, 22, 36 and so on. The computation is done in double and
      // clamped before the conversion, so it cannot overflow int64_t.
      const double want = 1.2 * double(b.ecap) + 10;
      const int64_t cap = want >= 9.2e18 ? INT64_MAX : int64_t(want);
      // Below this bound the byte size of an array of eight-byte values stays under 2 to the power
      // 63.
      if (cap >= 1152921504599999999LL) return print_error(env, 1012);
      // ecap is raised only when all three arrays have grown, so it never exceeds the length of
      // any of them.
      if (!grow_to(a, &b.col, cap) || !grow_to(a, &b.v1, cap) || !grow_to(a, &b.v2, cap)) return 1001;
      b.ecap = cap;
    }
    b.position[j] = b.nentries;
    b.col[b.nentries] = j;
    b.v1[b.nentries] = x1;
    b.v2[b.nentries] = x2;
    ++b.nentries;
  }
  if (st != 0) return st;
  if (empty_field) message_printf(env, env_warning_channel(env), "Warning:  Empty numeric fields read as zeros.\n");
  if (warn.count > kPrintedWarnings)
    message_printf(env, env_warning_channel(env), "%lld warnings not printed.\n",
                   static_cast<long long>(warn.count - kPrintedWarnings));
  if (!have || !util_keyword_prefix_nocase("ENDATA", b.line))
    message_printf(env, env_warning_channel(env), "Warning: 'ENDATA' missing.\n");
  return 0;
}

}  // namespace

// The whole file is parsed before the pool is touched, so a syntax error in it leaves the existing
// filters in place.
int mipordrw_readfilters(ZLVENV *env, ZLVLP *lp, ZLVFILE *stream) {
  int s = cache_sync_lp(env, lp);
  if (s != 0) return s;
  const LpData *d = lp->lpdata;
  if (d->cols < 0) return 1003;
  if (d->colnames == nullptr || nameset_count(d->colnames) < d->cols) return 1219;
  FltRead b{env->allocator};
  s = parse_filters(env, stream, d->cols, nameset_names(d->colnames), b);
  if (s != 0) return s;
  // The pool's filters go first; the file's are then added in order and the
  // first that fails to load ends the loading, keeping those added before.
  PoolFilterSet *F = nullptr;
  if ((s = solpool_filters_create(&F, env, lp, 0)) != 0) return s;
  if (F == nullptr) return 3024;
  PoolFilterSet old{};
  solpool_filters_detach(env, F, &old);
  solpool_filters_discard(env, F, &old);
  for (int64_t k = 0; s == 0 && k < b.nfilters; ++k) {
    const FltFilter &f = b.filters[k];
    // A filter ends where the next one starts, and the last ends with the entries: starts 0 and 3
    // with 5 entries in all give 3 and 2.
    const int64_t end = k + 1 < b.nfilters ? b.filters[k + 1].start : b.nentries;
    const int32_t n = int32_t(end - f.start);
    const char *nm = nameset_getname(b.names, f.name);
    // A file without any entry leaves the entry arrays null. Empty filters are given these
    // dummies, so the add functions get valid pointers along with the count 0.
    static const int32_t none_i = 0;
    static const double none_d = 0;
    const int32_t *ind = n > 0 ? b.col + f.start : &none_i;
    const double *v1 = n > 0 ? b.v1 + f.start : &none_d, *v2 = n > 0 ? b.v2 + f.start : &none_d;
    s = f.type == 1 ? solpool_add_div_filter(env, lp, f.lower, f.upper, n, ind, v1, v2, nm)
                    : solpool_add_rng_filter(env, lp, f.lower, f.upper, n, ind, v1, nm);
  }
  return s;
}

namespace {

// Reads from the file if a name is given and from the memory block otherwise. A caller that wants
// the block must therefore pass a null filename, even if it has a name for it.
int read_filter_stream(ZLVENV *env, ZLVLP *lp, const char *filename, const void *buffer, int64_t size) {
  char encoding[PARAM_STR_SIZE];
  rwutil_file_encoding(env, encoding);
  static const char empty = 0;
  ZLVFILE *stream = nullptr;
  int s = filename != nullptr
              ? zlvio_open_stream(env->allocator, env, filename, nullptr, nullptr, nullptr, nullptr, "rb", ".flt", 0,
                                  nullptr, encoding, ZLVIO_COMPRESS_DETECT, &stream)
              : zlvio_open_stream(env->allocator, env, nullptr, buffer != nullptr ? buffer : &empty, nullptr, nullptr,
                                  nullptr, "rb", nullptr, static_cast<uint64_t>(size), nullptr, encoding,
                                  ZLVIO_COMPRESS_DETECT, &stream);
  if (s != 0) return s;
  s = mipordrw_readfilters(env, lp, stream);
  return zlvio_close_stream(env->allocator, s, &stream);
}

// Shortest text that reads back as the same double; "-inf" and "inf" for
// the infinite limits. Limits and entry values are both written this way
// rather than in "g" form: six significant digits would change a filter
// between writing it and reading it back.
void limit_text(double v, char *out) {
  if (v <= -1e20) {
    std::strcpy(out, "-inf");
    return;
  }
  if (v >= 1e20) {
    std::strcpy(out, "inf");
    return;
  }
  // to_chars writes no terminator, so the caller's buffer needs 32 bytes. The shortest form of a
  // double takes at most 24 characters, which fits; 0.1 is written as "0.1".
  const auto r = std::to_chars(out, out + 31, v);
  *r.ptr = 0;
}

// Writes every filter of the pool in the form parse_filters reads. Each is fetched into arrays
// sized by the number of columns and printed before the next is fetched.
int write_filters(ZLVENV *env, ZLVLP *lp, const char *filename, ZLVIODEV *device) {
  if (!ouris_is_problem(lp)) return 1009;
  int s = cache_sync_lp(env, lp);
  if (s != 0) return s;
  if (!ouris_is_mip(lp)) return 3003;
  const LpData *d = lp->lpdata;
  const int32_t nf = solpool_num_filters(env, lp);
  if (d->colnames == nullptr)
    message_printf(env, env_warning_channel(env), "Default variable names x1, x2 ... to be created.\n");
  if (nf > 0 && !solpool_has_filter_names(lp))
    message_printf(env, env_warning_channel(env), "Default filter names f1, f2 ... to be created.\n");
  // Nothing has been allocated yet, so returning directly is enough here.
  if (filename == nullptr || filename[0] == 0) return 1421;
  Allocator *a = env->allocator;
  const int32_t n = d->cols;
  // The extra element keeps the request above zero for a problem without columns, and the wider
  // type keeps n + 1 from overflowing.
  int32_t *ind = load_alloc<int32_t>(a, int64_t(n) + 1);
  double *v1 = load_alloc<double>(a, int64_t(n) + 1), *v2 = load_alloc<double>(a, int64_t(n) + 1);
  if (ind == nullptr || v1 == nullptr || v2 == nullptr) s = 1001;
  ZLVFILE *out = nullptr;
  if (s == 0) {
    char encoding[PARAM_STR_SIZE];
    rwutil_file_encoding(env, encoding);
    int compression = ZLVIO_COMPRESS_DETECT;
    if (device != nullptr) {
      uint64_t length = 0, suffix = 0;
      const int kind = zlvio_compression_from_name(filename, &length, &suffix);
      compression = kind > 0 ? kind : ZLVIO_COMPRESS_NONE;
    }
    s = zlvio_open_stream(a, env, device != nullptr ? nullptr : filename, nullptr, nullptr, nullptr, device, "w",
                          nullptr, 0, nullptr, encoding, compression, &out);
    if (s == 1422) s = print_error(env, 1422, filename);
  }
  if (s == 0) {
    const char *enc = zlvio_stream_encoding_name(out);
    s = zlvio_printf(a, out, "* ENCODING=%s\n", enc != nullptr && enc[0] != 0 ? enc : "no_encoding");
    if (s == 0) s = zlvio_printf(a, out, "NAME          %.255s   Filters\n", d->name != nullptr ? d->name : "");
    char fname[16], lo[32], up[32], x1[32], x2[32], cbuf[16];
    char stored[MPSUTIL_NAME_FIELD + 1];
    // Holds a name too long for stored; null means that the current name is in stored.
    char *longname = nullptr;
    for (int32_t k = 0; s == 0 && k < nf; ++k) {
      int32_t type = 0, nz = 0, sur = 0;
      double lower = 0, upper_limit = 0;
      s = solpool_get_filter(env, lp, &type, &lower, &upper_limit, &nz, ind, v1, v2, n, &sur, k);
      if (s != 0) break;
      limit_text(lower, lo);
      limit_text(upper_limit, up);
      // A null nm means that the pool has names of its own, and the name of filter k is then
      // fetched below.
      const char *nm = solpool_has_filter_names(lp) ? nullptr : solpool_filter_name_or_default(lp, k, fname);
      if (nm == nullptr) {
        int32_t ns = 0;
        s = solpool_get_filter_name(env, lp, stored, int32_t(sizeof stored), &ns, k);
        // A name longer than the reader keeps is still written whole.
        if (s == 1207 && ns < 0) {
          // ns is the room left over, negative when the name did not fit. With a buffer of 256
          // bytes and ns = -44 the name needs 300.
          const int32_t need = int32_t(sizeof stored) - ns;
          zlvsys_free(a, &longname);
          longname = static_cast<char *>(zlvsys_malloc(a, size_t(need)));
          s = longname != nullptr ? solpool_get_filter_name(env, lp, longname, need, &ns, k) : 1001;
        } else {
          // Drops the long name of an earlier filter, so that the choice below falls on stored.
          zlvsys_free(a, &longname);
        }
        if (s != 0) break;
        nm = longname != nullptr ? longname : stored;
      }
      s = zlvio_printf(a, out, type == 1 ? "DIVFILTER  %s  %s  %s\n" : "RNGFILTER  %s  %s  %s\n", nm, lo, up);
      for (int32_t e = 0; s == 0 && e < nz; ++e) {
        const char *cn = nameset_name_or_default(d->colnames, 'x', ind[e], cbuf);
        // The shortest exact form is used for the values too, and the terminator again has to be
        // added by hand.
        auto r = std::to_chars(x1, x1 + 31, v1[e]);
        *r.ptr = 0;
        // A diversity entry's second value is written whatever its size:
        // left out, it would read back as 0.
        if (type == 1) {
          r = std::to_chars(x2, x2 + 31, v2[e]);
          *r.ptr = 0;
          s = zlvio_printf(a, out, " %.*s %s  %s\n", name_length(cn), cn, x1, x2);
        } else {
          s = zlvio_printf(a, out, " %.*s %s\n", name_length(cn), cn, x1);
        }
      }
    }
    // Done after the loop, which also covers the breaks out of it.
    zlvsys_free(a, &longname);
    if (s == 0) s = zlvio_printf(a, out, "ENDATA\n");
    s = zlvio_close_stream(a, s, &out);
  }
  zlvsys_free(a, &ind);
  zlvsys_free(a, &v1);
  zlvsys_free(a, &v2);
  return s;
}

}  // namespace

int mipordrw_readcopyfilters(ZLVENV *env, ZLVLP *lp, const char *filename) {
  if (!ouris_is_problem(lp)) return 1009;
  if (filename == nullptr) return 1004;
  return read_filter_stream(env, lp, filename, nullptr, 0);
}

// The name is only tested for null. It is not passed on, because a non-null filename would make
// read_filter_stream open a file instead of reading the block.
int mipordrw_readcopyfilters_memory(ZLVENV *env, ZLVLP *lp, const char *name, const void *buffer, int64_t size) {
  if (!ouris_is_problem(lp)) return 1009;
  if (name == nullptr) return 1004;
  if (size < 0 || buffer == nullptr) size = 0;
  return read_filter_stream(env, lp, nullptr, buffer, size);
}

int mipordrw_fltwrite(ZLVENV *env, ZLVLP *lp, const char *filename) { return write_filters(env, lp, filename, nullptr); }

int mipordrw_fltwrite_dev(ZLVENV *env, ZLVLP *lp, const char *name, ZLVIODEV *device) {
  if (device == nullptr) return 1004;
  return write_filters(env, lp, name, device);
}
