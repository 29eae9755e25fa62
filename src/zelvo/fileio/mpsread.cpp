// Column-oriented model file reader.
#include "zelvo/model/uchange_link.h"
#include "zelvo/fileio/mpsread.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <initializer_list>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/fileio/mpsutil.h"
#include "zelvo/fileio/readmat.h"
#include "zelvo/fileio/rwutil_link.h"
#include "zelvo/qp/qcon.h"
#include "zelvo/fileio/qprw.h"
#include "zelvo/runtime/error.h"
#include "zelvo/mip/mipbbsos.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/nameset32.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/runtime/zlvutility.h"

namespace {

// Stands for an infinite bound. Magnitudes at or above it count as no bound at all in the checks
// of the BOUNDS section.
constexpr double kInf = 1e20;
// Growth steps of the row, column and nonzero arrays; next_capacity explains how they are applied.
constexpr int32_t kRowStep = 30000;
constexpr int32_t kColStep = 60000;
constexpr int64_t kNzStep = 250000;

// Row kinds while reading; N rows stay in the row list until the end.
enum : signed char { ROW_PLAIN = 0, ROW_OBJECTIVE = 1, ROW_FREE = 2 };

// The state of one read, shared by the section readers. A reader finds its own header in the line
// buffer and stops at the first line that is not data, which is the next section's header, so the
// calls must follow the order of the sections in the file. The arrays belong to this structure
// until hand_over moves them to the output; release frees what is left.
struct MpsReaderContext {
  ZLVENV *env = nullptr;
  Allocator *a = nullptr;
  ZLVFILE *stream = nullptr;
  char *line = nullptr;  // MPSUTIL_LINE_BUFFER bytes
  // Character classes by byte value. The table must be filled before the first line is read, since
  // even the test for a header line uses it.
  unsigned char table[256];
  int64_t lineno = 0;
  // Raised by the field readers when they cut a field; the number beyond 20 is reported once at
  // the end of the read.
  int64_t truncations = 0;
  int have_line = 0;  // 1: the buffer holds a line
  // Remembers that some empty field was taken as zero, so that one warning at the end covers the
  // whole file.
  bool empty_field = false;
  bool verbose = true;  // hidden parameter 1117
  DetClock *clock = nullptr;
  // Start capacities the caller handed in; the parameters can raise them.
  int32_t rows_in = 0, cols_in = 0;
  int64_t nz_in = 0;
  // Fields at the classic column positions: set only for files whose row
  // names, read as fields, repeat while their classic columns 5 to 12 hold
  // distinct names with blanks (see read_rows).
  bool fixed = false;
  // Scratch space for the fields of the current line. f[3] holds the vector name in RHS, RANGES
  // and BOUNDS, because read_pairs overwrites f[1] and f[2].
  char f[4][256];       // name fields
  char num[2][26];      // numeric fields
  char problem_name[256] = {0};
  char obj_name[256] = {0};
  char rhs_name[256] = {0};
  char range_name[256] = {0};
  char bound_name[256] = {0};
  char ref_row[256] = {0};

  // Rows.
  NameSet *rows = nullptr;
  // The sense letter of each row in the list. read_ranges changes it to 'R' when the row receives
  // a range, and later steps rely on that letter to refuse such rows.
  char *senses = nullptr;
  signed char *kinds = nullptr;
  int32_t row_count = 0, row_cap = 0;
  int32_t obj_row = -1;
  double *rhs = nullptr, *ranges = nullptr;
  // The index of each listed row in the finished model, or -1 for a row that leaves: N rows,
  // quadratic constraints, cuts, lazy constraints and indicator rows. The row list itself keeps
  // its numbering until hand_over compacts it.
  int32_t *row_map = nullptr;
  int32_t ranged = 0;
  double obj_offset = 0.0;
  int32_t obj_sense = 1;

  // Objectives: the attributes of the N rows that carry them, then the
  // objective set with each row's objective (-1 none) and the coefficient
  // capacity of each objective.
  struct ObjAttr {
    int32_t row, priority;
    double weight, abstol, reltol;
  };
  ObjAttr *attrs = nullptr;
  int32_t attr_count = 0, attr_cap = 0;
  ObjectiveSet *objset = nullptr;
  // Quadratic constraints of the QCMATRIX sections, completed from their
  // rows when the file is closed.
  QConstrBlock *qcons = nullptr;
  int32_t *obj_of_row = nullptr;
  int32_t *obj_caps = nullptr;

  // Columns.
  NameSet *cols = nullptr;
  double *obj = nullptr, *lb = nullptr, *ub = nullptr;
  // Holds col_cap + 1 entries: the slot after the last column closes it, so column j spans
  // starts[j] to starts[j + 1].
  int64_t *starts = nullptr;
  // Type letters: 'C' by default and 'B' inside an integer block. BOUNDS can turn them into 'I',
  // 'S', 'N' or 'B'.
  char *types = nullptr;
  int32_t col_count = 0, col_cap = 0;
  int32_t *ind = nullptr;
  double *val = nullptr;
  int64_t nz = 0, nz_cap = 0;
  int32_t col_repeats = 0;

  // Special ordered sets, from markers and from the SOS section.
  NameSet *sos_names = nullptr;
  char *sos_types = nullptr;
  int64_t *sos_starts = nullptr;  // [sos_cap + 1]
  int32_t *sos_members = nullptr;
  double *sos_weights = nullptr;
  int32_t sos_count = 0, sos_cap = 0;
  int64_t sos_nz = 0, sos_nz_cap = 0;
  // True between the SOSORG and SOSEND markers; a column created meanwhile joins the newest set.
  bool sos_open = false;

  // User cuts and lazy constraints: rows [uc_begin, uc_end) and
  // [lc_begin, lc_end) of the row list, after the rows of ROWS.
  int32_t uc_begin = 0, uc_end = 0, lc_begin = 0, lc_end = 0;
  // Indicators per row of the list: column (kNoIndicator when none, -1
  // without a column) and the signed kind.
  int32_t *ind_col = nullptr;
  int32_t *ind_code = nullptr;
  int32_t indicators = 0;

  // Quadratic objective of the QUADOBJ or QMATRIX section, column-wise.
  int64_t *q_beg = nullptr;
  int32_t *q_cnt = nullptr;
  int32_t *q_ind = nullptr;
  double *q_val = nullptr;
  int64_t q_read = 0;  // entries read by all sections
};

// Must differ from -1, which marks an indicator row that names no column.
constexpr int32_t kNoIndicator = -2100000000;

// ---- small helpers ----

char mpsread_upper_byte(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

int32_t int_param(ZLVENV *env, int id) {
  int32_t v = 0;
  zlvparams_get_int(env, id, &v);
  return v;
}

// The arguments have to match the placeholders in the message of this code, in number and type. A
// code without a message prints nothing.
void print_error(MpsReaderContext &r, int code, ...) {
  const char *f = error_format(r.env, code);
  if (f == nullptr) return;
  char format[ERROR_TEXT_CAPACITY];
  std::snprintf(format, sizeof format, "%s", f);
  va_list ap;
  va_start(ap, code);
  message_vprintf(r.env, env_error_channel(r.env), format, ap);
  va_end(ap);
}

// Prints the error with the current line number; returns the negated code.
int line_error(MpsReaderContext &r, int code) {
  // The sign carries information: a negated code tells the callers that the message is already
  // out, so they must pass it on as it is. The line number is widened to match the format of these
  // messages.
  print_error(r, code, static_cast<long long>(r.lineno));
  return -code;
}
int line_error_text(MpsReaderContext &r, int code, const char *text) {
  print_error(r, code, static_cast<long long>(r.lineno), text);
  return -code;
}

void warn(MpsReaderContext &r, const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  message_vprintf(r.env, env_warning_channel(r.env), format, ap);
  va_end(ap);
}

void results(MpsReaderContext &r, const char *format, ...) {
  if (!r.verbose) return;
  va_list ap;
  va_start(ap, format);
  message_vprintf(r.env, env_results_channel(r.env), format, ap);
  va_end(ap);
}

// The helper takes the keyword first, the reverse of this function's order. Letter case does not
// matter.
bool starts_with(const char *text, const char *keyword) {
  return util_keyword_prefix_nocase(keyword, text) != 0;
}

// A header has a field character in column 1; a data line starts with something else, usually a
// blank. No line at all counts as no data, which ends the section loops at the end of the file.
bool is_data_line(const MpsReaderContext &r) {
  return r.have_line && (r.table[static_cast<unsigned char>(r.line[0])] & MPSUTIL_FIELD) == 0;
}

// Reads the next line; 0 or the read status (negated when printed).
int next_line(MpsReaderContext &r) {
  int status = 0;
  r.have_line = mpsutil_read_line(r.env, r.stream, r.line, r.table, &r.lineno, &status);
  // Without a line the buffer is emptied, so that later looks at its text do not see the previous
  // line again.
  if (!r.have_line) r.line[0] = 0;
  // The characters scanned are the reader's work.
  detclock_charge_costed(r.clock, 1 + std::strlen(r.line));
  return status;
}

// The pointer changes on success alone. After a failure the old block is still valid and still
// owned by its holder, which frees it later. A count of 0 allocates one element, so a null result
// means a failed allocation.
template <class T>
bool resize(Allocator *a, T **p, int64_t count) {
  const size_t bytes = static_cast<size_t>(count > 0 ? count : 1) * sizeof(T);
  void *q = *p == nullptr ? zlvsys_malloc(a, bytes) : zlvsys_realloc(a, *p, bytes);
  if (q == nullptr) return false;
  *p = static_cast<T *>(q);
  return true;
}

// Doubling below the step, then growth by the step. 0 or 1012.
int next_capacity(int64_t n, int64_t step, int64_t limit, int64_t *out) {
  if (n >= limit) return 1012;
  // With a step of 30000, a capacity of 0 becomes 1, 100 becomes 201, 29999 becomes 59999 and
  // 30000 becomes 60000. Small files stay small and large ones grow by a fixed amount. As n is
  // below the limit here, the result is larger than n even after it is capped.
  int64_t m = n < step ? 2 * n + 1 : n + step;
  if (m > limit) m = limit;
  *out = m;
  return 0;
}

const char *name_field(MpsReaderContext &r, const char *p, char *dest) {
  return mpsutil_read_name_field(r.env, p, dest, r.table, r.lineno, &r.truncations);
}
const char *short_field(MpsReaderContext &r, const char *p, char *dest) {
  return mpsutil_read_short_field(r.env, p, dest, r.table, r.lineno, &r.truncations);
}

// Columns from..to (1-based, inclusive) of the current line with the
// surrounding white space removed.
void fixed_field(const MpsReaderContext &r, int from, int to, char *dest) {
  // Columns 5 to 12 are the bytes 4 to 11 of the line. A line that ends earlier gives a shorter or
  // empty field, and tabs inside the range become blanks. The target needs room for to - from + 2
  // bytes: the columns and the end mark.
  int n = 0;
  const int64_t end = static_cast<int64_t>(std::strcspn(r.line, "\r\n"));
  for (int64_t k = from - 1; k < to && k < end; ++k) dest[n++] = r.line[k] == '\t' ? ' ' : r.line[k];
  while (n > 0 && dest[n - 1] == ' ') --n;
  dest[n] = 0;
  int lead = 0;
  while (dest[lead] == ' ') ++lead;
  if (lead > 0) std::memmove(dest, dest + lead, static_cast<size_t>(n - lead) + 1);
}

// Length of the current line without its line end and trailing blanks.
int64_t text_length(const MpsReaderContext &r) {
  int64_t n = static_cast<int64_t>(std::strcspn(r.line, "\r\n"));
  while (n > 0 && (r.line[n - 1] == ' ' || r.line[n - 1] == '\t')) --n;
  return n;
}

// A row line of the classic layout whose name holds a blank: the type in
// column 2 or 3, the name in columns 5 to 12 and nothing after them.
bool fixed_row_line(const MpsReaderContext &r) {
  // Seven is the shortest possible length: a character in column 5, a blank and another character.
  // Trailing blanks are already cut off, so a blank found by the loop lies inside the name. The
  // line " E  MY ROW" has length 10 and its blank in column 7, so it qualifies.
  const int64_t n = text_length(r);
  if (n < 7 || n > 12 || r.line[3] != ' ') return false;
  if (r.line[1] == ' ' && r.line[2] == ' ') return false;
  if (r.line[4] == ' ' || r.line[4] == '\t') return false;
  for (int64_t k = 5; k < n; ++k)
    if (r.line[k] == ' ' || r.line[k] == '\t') return true;
  return false;
}

// Converts a numeric field; an empty one is 0 and noted.
int number(MpsReaderContext &r, const char *text, double *value) {
  if (text[0] == 0) {
    r.empty_field = true;
    *value = 0.0;
    return 0;
  }
  return mpsutil_read_number(r.env, text, r.table, r.lineno, value);
}

// ---- rows ----

int grow_rows(MpsReaderContext &r) {
  int64_t cap = 0;
  if (next_capacity(r.row_cap, kRowStep, 2147483647, &cap) != 0) return 1012;
  if (!resize(r.a, &r.senses, cap) || !resize(r.a, &r.kinds, cap)) return 1001;
  r.row_cap = static_cast<int32_t>(cap);
  return 0;
}

// One ROWS-style record: the type letter and the name field that starts
// right after it; *after is the position after the name. Repeated names
// are reported with the objective choice.
int add_row(MpsReaderContext &r, char *sense, const char **after) {
  const char *p = nullptr;
  if (!mpsutil_read_row_type(r.line, r.table, sense, &p)) return line_error(r, 1453);
  *after = name_field(r, p, r.f[0]);
  // The cut sections are the ones that arrive here with the classic layout on, because read_rows
  // settles the layout after its last row. The name then reaches from column 5 to the end of the
  // text, blanks included.
  if (r.fixed) fixed_field(r, 5, static_cast<int>(text_length(r)), r.f[0]);
  if (r.f[0][0] == 0) return line_error(r, 1486);
  if (r.row_count == r.row_cap) {
    const int s = grow_rows(r);
    if (s != 0) return s;
  }
  const char *name = r.f[0];
  r.kinds[r.row_count] = ROW_PLAIN;
  const int s = nameset_add(r.a, r.rows, 1, &name);
  if (s != 0) return s;
  r.senses[r.row_count] = *sense;
  // The count goes up last, once name and sense are both stored, so a failed addition is not
  // counted as a row.
  ++r.row_count;
  return 0;
}

// True when some row's name is also the name of another row.
bool names_repeat(const NameSet *set, int32_t count) {
  // A lookup returns one index per name, so of two rows with the same name at least one is not
  // found under its own index.
  for (int32_t i = 0; i < count; ++i)
    if (nameset_find(set, nameset_getname(set, i)) != i) return true;
  return false;
}

// Row lines of the classic layout whose columns 5 to 12 hold a name with a
// blank. Such names cannot be fields; they are taken, and the rest of the
// file is read at the classic positions, only when the names read as
// fields repeat (which would fail the read) and the classic names do not.
struct ClassicNames {
  // Row indices in the list, parallel to names: the name at position k is the replacement for row
  // rows[k].
  int32_t *rows = nullptr;
  int32_t count = 0, cap = 0;
  NameSet *names = nullptr;

  int add(MpsReaderContext &r, int32_t row) {
    char name[256];
    fixed_field(r, 5, static_cast<int>(text_length(r)), name);
    // A name that reads the same both ways needs no replacement and is not recorded.
    if (std::strcmp(name, r.f[0]) == 0) return 0;
    int status = 0;
    if (names == nullptr) names = nameset_create(r.a, 16, 256, 'c', 0, &status);
    if (status != 0) return status;
    if (count == cap) {
      const int32_t next = cap == 0 ? 16 : 2 * cap;
      if (!resize(r.a, &rows, next)) return 1001;
      cap = next;
    }
    const char *text = name;
    status = nameset_add(r.a, names, 1, &text);
    if (status != 0) return status;
    rows[count++] = row;
    return 0;
  }

  // Rows named "MY ROW" and "MY COL" both read as "MY" when split into fields, while the classic
  // columns tell them apart. The replacement is tried on a copy, so the names read as fields
  // survive when the classic names repeat as well.
  int apply(MpsReaderContext &r) {
    if (!names_repeat(r.rows, r.row_count)) return 0;
    int status = 0;
    NameSet *copy = nameset_copy(r.a, r.rows, r.row_count, &status);
    if (status == 0) status = nameset_chgnames(r.a, copy, count, rows, nameset_names(names));
    // The lookup table still reflects the old names after the exchange; names_repeat would give
    // wrong answers without rebuilding it.
    if (status == 0) status = nameset_rebuildhash(r.a, copy);
    if (status == 0 && !names_repeat(copy, r.row_count)) {
      nameset_setnamegrow(copy, kRowStep);
      nameset_setbytegrow(copy, 19 * int64_t{kRowStep});
      // After the swap the copy variable holds the old set, so the release below frees whichever
      // set is not wanted. From here on the rest of the file is read by column positions.
      std::swap(copy, r.rows);
      r.fixed = true;
    }
    nameset_free(r.a, &copy);
    return status;
  }

  void release(MpsReaderContext &r) {
  socpload_freeqconstrlist(r.env, &r.qcons);
    zlvsys_free(r.a, &rows);
    nameset_free(r.a, &names);
  }
};

int read_rows(MpsReaderContext &r, int32_t *first_n) {
  if (!r.have_line || !starts_with(r.line, "ROWS")) return line_error(r, 1471);
  int status = 0;
  int32_t cap = std::max({int_param(r.env, ZLV_PARAM_ROWREADLIM), r.rows_in, 1});
  // The store has room for the start capacity; the lookup table starts
  // empty and grows with the names read, so a small file pays for a small
  // table.
  r.rows = nameset_create(r.a, cap, 19 * int64_t{cap}, 'c', 0, &status);
  if (status == 0) status = nameset_rebuildhash(r.a, r.rows);
  if (status != 0) return status;
  nameset_setnamegrow(r.rows, kRowStep);
  nameset_setbytegrow(r.rows, 19 * int64_t{kRowStep});
  if (!resize(r.a, &r.senses, cap) || !resize(r.a, &r.kinds, cap)) return 1001;
  r.row_cap = cap;
  // Rows whose line has the classic layout with a blank inside the name
  // columns, and the names those columns hold.
  ClassicNames classic;
  for (;;) {
    status = next_line(r);
    if (status != 0) break;
    if (!is_data_line(r)) break;
    char sense = 0;
    const char *p = nullptr;
    status = add_row(r, &sense, &p);
    if (status != 0) break;
    const int32_t i = r.row_count - 1;
    if (fixed_row_line(r)) {
      status = classic.add(r, i);
      if (status != 0) break;
    }
    if (sense != 'N') continue;
    // The first N row is the objective unless OBJNAME selects another one. The caller passes in
    // -1, which stays when the section has no N row.
    if (*first_n < 0) *first_n = i;
    r.kinds[i] = ROW_FREE;
    // Multi-objective attributes: priority, weight, absolute and relative
    // tolerance.
    p = short_field(r, p, r.num[0]);
    // The attributes come as four numbers or not at all: "2 1.0 0 0.1" after the name means
    // priority 2, weight 1, absolute tolerance 0 and relative tolerance 0.1. A '$' starts a
    // comment, so the row then stays a plain free row.
    if (r.num[0][0] != 0 && r.num[0][0] != '$') {
      char attr[3][26];
      for (auto &t : attr) p = short_field(r, p, t);
      bool missing = false;
      for (auto &t : attr) missing |= t[0] == 0;
      if (missing) {
        status = line_error_text(r, 1488, "missing number");
        break;
      }
      int32_t priority = 0;
      double w = 0, abstol = 0, reltol = 0;
      status = mpsutil_read_int(r.env, r.num[0], r.table, r.lineno, 0, &priority);
      if (status == 0) status = mpsutil_read_number(r.env, attr[0], r.table, r.lineno, &w);
      if (status == 0) status = mpsutil_read_number(r.env, attr[1], r.table, r.lineno, &abstol);
      if (status == 0) status = mpsutil_read_number(r.env, attr[2], r.table, r.lineno, &reltol);
      if (status != 0) break;
      // Written as a negated range test so that a NaN, which fails both comparisons, is refused
      // too.
      if (!(abstol >= 0.0 && abstol <= 1e20)) {
        status = line_error_text(r, 1488, "invalid AbsTol value");
        break;
      }
      if (!(reltol >= 0.0 && reltol <= 1.0)) {
        status = line_error_text(r, 1488, "invalid RelTol value");
        break;
      }
      // A row with attributes is a further objective.
      if (r.attr_count == r.attr_cap) {
        const int32_t cap = r.attr_cap == 0 ? 8 : 2 * r.attr_cap;
        void *q = r.attrs != nullptr
                      ? zlvsys_realloc(r.a, r.attrs, size_t(cap) * sizeof(MpsReaderContext::ObjAttr))
                      : zlvsys_malloc(r.a, size_t(cap) * sizeof(MpsReaderContext::ObjAttr));
        if (q == nullptr) {
          status = 1001;
          break;
        }
        r.attrs = static_cast<MpsReaderContext::ObjAttr *>(q);
        r.attr_cap = cap;
      }
      r.attrs[r.attr_count++] = {i, priority, w, abstol, reltol};
      r.kinds[i] = ROW_OBJECTIVE;
    }
  }
  // The choice between the two layouts needs the complete list of names, since a repetition may
  // appear in the last row. The recorded classic names are dropped afterwards in either case.
  if (status == 0 && classic.count > 0) status = classic.apply(r);
  classic.release(r);
  return status;
}

// USERCUTS or LAZYCONS: rows like those of ROWS, without type N.
int mpsread_read_cut_rows(MpsReaderContext &r, const char *keyword, int32_t *begin, int32_t *end) {
  *begin = *end = r.row_count;
  // The range was set before this test, so a missing section leaves an empty range at the current
  // end of the list. read_indicators relies on that start value even when there are no cuts.
  if (!r.have_line || !starts_with(r.line, keyword)) return 0;
  for (;;) {
    int s = next_line(r);
    if (s != 0) return s;
    if (!is_data_line(r)) break;
    char sense = 0;
    const char *after = nullptr;
    s = add_row(r, &sense, &after);
    if (s != 0) return s;
    if (sense == 'N') return line_error(r, 1438);
  }
  *end = r.row_count;
  return 0;
}

// The ranges exclude their ends, so a section that was missing or empty matches no row.
bool is_cut_row(const MpsReaderContext &r, int32_t i) {
  return (i >= r.uc_begin && i < r.uc_end) || (i >= r.lc_begin && i < r.lc_end);
}

// The objective set: the chosen objective first, in the place of the first
// N row, which takes the chosen row's place; then the rows with attributes
// in that order. Every objective is named after its row.
int build_objectives(MpsReaderContext &r, int32_t objective, bool attributed) {
  // A chosen objective with attributes is already among the attribute records; otherwise it needs
  // a slot of its own.
  const int32_t count = r.attr_count + (attributed ? 0 : 1);
  int32_t *order = static_cast<int32_t *>(zlvsys_malloc(r.a, size_t(count) * sizeof(int32_t)));
  r.obj_of_row = static_cast<int32_t *>(
      zlvsys_malloc(r.a, size_t(r.row_count > 0 ? r.row_count : 1) * sizeof(int32_t)));
  r.obj_caps = static_cast<int32_t *>(zlvsys_calloc(r.a, size_t(count), sizeof(int32_t)));
  int s = order == nullptr || r.obj_of_row == nullptr || r.obj_caps == nullptr ? 1001 : 0;
  if (s == 0) s = rwutil_link->zlvmultiobj_new(r.env, &r.objset, count);
  if (s == 0) {
    // The N rows in file order with the chosen one swapped with the first;
    // of the others only those with attributes stay objectives.
    int32_t first = -1;
    for (int32_t i = 0; i < r.row_count && first < 0; ++i)
      if (r.senses[i] == 'N') first = i;
    int32_t n = 0;
    order[n++] = objective;
    for (int32_t i = 0; i < r.row_count; ++i) {
      if (r.senses[i] != 'N' || i == first) continue;
      // When the loop reaches the chosen row, the first N row is entered in its place. With N rows
      // 0, 3 and 5, all with attributes, and row 5 chosen, the order becomes 5, 3, 0. If the first
      // N row is the chosen one, it is skipped above and the others keep file order.
      const int32_t row = i == objective ? first : i;
      if (r.kinds[row] == ROW_OBJECTIVE) order[n++] = row;
    }
    for (int32_t i = 0; i < r.row_count; ++i) r.obj_of_row[i] = -1;
    for (int32_t c = 0; c < count; ++c) {
      // The chosen row gets number 0, so a test for a value above 0 finds the further objectives
      // and -1 means the row carries none.
      r.obj_of_row[order[c]] = c;
      for (int32_t k = 0; k < r.attr_count; ++k) {
        if (r.attrs[k].row != order[c]) continue;
        ObjectiveRecord &rec = r.objset->records[c];
        rec.priority = r.attrs[k].priority;
        rec.weight = r.attrs[k].weight;
        rec.abstol = r.attrs[k].abstol;
        rec.reltol = r.attrs[k].reltol;
        rec.file_row = order[c];
      }
    }
    for (int32_t c = 0; s == 0 && c < count; ++c) {
      const char *nm = nameset_getname(r.rows, order[c]);
      const int32_t idx[1] = {c};
      if (nm != nullptr && nm[0] != 0) s = uchange_link->zlvmultiobj_set_names(r.env, r.objset, 1, idx, &nm);
    }
  }
  zlvsys_free(r.a, &order);
  return s;
}

// Steps after ROWS and the cut sections: the objective, free rows and the
// row arrays.
int choose_objective(MpsReaderContext &r, int32_t first_n) {
  int32_t objective = first_n;
  int32_t with_attributes = 0;
  for (int32_t i = 0; i < r.row_count; ++i) with_attributes += r.kinds[i] == ROW_OBJECTIVE;
  // A name that is unknown, or that belongs to a row not of type N, causes a warning and leaves
  // the first N row selected.
  if (r.obj_name[0] != 0) {
    const int32_t i = nameset_find(r.rows, r.obj_name);
    if (i < 0 || r.senses[i] != 'N')
      warn(r, "Warning:  Specified objective '%.255s' not found.\n", r.obj_name);
    else
      objective = i;
  }
  if (objective < 0) return line_error(r, 1476);
  // Repeated row names fail the read once the steps below have run.
  int64_t repeats = 0;
  // Repetitions are printed here but returned at the very end, so the remaining messages about
  // objective and free rows still appear. The first 20 names are printed, then the number of the
  // others.
  for (int32_t i = 0; i < r.row_count; ++i) {
    const char *name = nameset_getname(r.rows, i);
    if (nameset_find(r.rows, name) == i) continue;
    if (repeats++ < 20) print_error(r, 1445, name);
  }
  if (repeats > 20) print_error(r, 1477, static_cast<long long>(repeats - 20));
  // Must be read before the next statement marks the row as an objective, because build_objectives
  // needs to know whether the row had attributes of its own.
  const bool attributed = r.kinds[objective] == ROW_OBJECTIVE;
  r.kinds[objective] = ROW_OBJECTIVE;
  r.obj_row = objective;
  int status = build_objectives(r, objective, attributed);
  if (status != 0) return status;
  int64_t free_rows = 0;
  // Free rows are N rows that are neither chosen nor given attributes. Their entries are still
  // read in COLUMNS and dropped in hand_over.
  for (int32_t i = 0; i < r.row_count; ++i) free_rows += r.kinds[i] == ROW_FREE;
  if (with_attributes == 0) {
    results(r, "Selected objective  name:  %.255s", nameset_getname(r.rows, objective));
    if (free_rows == 0) results(r, "\n");
  }
  if (free_rows == 1)
    results(r, "  [1 free row deleted]\n");
  else if (free_rows > 1)
    results(r, "  [%lld free rows deleted]\n", static_cast<long long>(free_rows));
  if (r.row_count > 2100000000) return 1431;
  // The row arrays keep the row capacity, but only the rows read are ever
  // addressed: those are zeroed, the rest of the pages stay untouched.
  const size_t row_bytes = (static_cast<size_t>(r.row_cap) + 1) * sizeof(double);
  const size_t used_bytes = (static_cast<size_t>(r.row_count) + 1) * sizeof(double);
  r.rhs = static_cast<double *>(zlvsys_malloc(r.a, row_bytes));
  r.ranges = static_cast<double *>(zlvsys_malloc(r.a, row_bytes));
  r.row_map = static_cast<int32_t *>(zlvsys_malloc(r.a, (static_cast<size_t>(r.row_count) + 1) * sizeof(int32_t)));
  if (r.rhs == nullptr || r.ranges == nullptr || r.row_map == nullptr) return 1001;
  std::memset(r.rhs, 0, used_bytes);
  std::memset(r.ranges, 0, used_bytes);
  int32_t k = 0;
  // Senses N, L, N, G give the map -1, 0, -1, 1. Later steps set further entries to -1 and close
  // the gaps again, so the kept rows stay numbered from 0 in file order.
  for (int32_t i = 0; i < r.row_count; ++i) r.row_map[i] = r.senses[i] == 'N' ? -1 : k++;
  return repeats > 0 ? -1445 : 0;
}

// ---- columns ----

int mpsread_grow_columns(MpsReaderContext &r) {
  int64_t cap = 0;
  if (next_capacity(r.col_cap, kColStep, 2147483646, &cap) != 0) return 1012;
  if (!resize(r.a, &r.obj, cap) || !resize(r.a, &r.lb, cap) || !resize(r.a, &r.ub, cap) ||
      !resize(r.a, &r.types, cap) || !resize(r.a, &r.starts, cap + 1))
    return 1001;
  r.col_cap = static_cast<int32_t>(cap);
  return 0;
}

int grow_nonzeros(MpsReaderContext &r) {
  int64_t cap = 0;
  if (next_capacity(r.nz_cap, kNzStep, INT64_MAX / 16, &cap) != 0) return 1012;
  if (!resize(r.a, &r.ind, cap) || !resize(r.a, &r.val, cap)) return 1001;
  r.nz_cap = cap;
  return 0;
}

int count_fields(const MpsReaderContext &r, const char *p) {
  int n = 0;
  const auto *q = reinterpret_cast<const unsigned char *>(p);
  while (*q != 0) {
    while (*q != 0 && (r.table[*q] & MPSUTIL_FIELD) == 0) ++q;
    if (*q == 0) break;
    if (*q == '$') break;  // the rest is a comment
    ++n;
    while ((r.table[*q] & MPSUTIL_FIELD) != 0) ++q;
  }
  return n;
}

// Reads up to two (row name, value) pairs after position p into f[1]/num[0]
// and f[2]/num[1]; returns the number of pairs, "$" ending the list.
int read_pairs(MpsReaderContext &r, const char *p) {
  // The four fields are read before anything is decided; missing ones come back empty. A line with
  // nothing after its first name still counts as one pair, with an empty row name that the caller
  // then looks up.
  p = name_field(r, p, r.f[1]);
  p = short_field(r, p, r.num[0]);
  p = name_field(r, p, r.f[2]);
  short_field(r, p, r.num[1]);
  if (r.f[1][0] == '$') return 0;
  if (r.f[2][0] == 0 || r.f[2][0] == '$') return 1;
  return 2;
}

// ---- special ordered sets ----

int create_sets(MpsReaderContext &r) {
  int status = 0;
  r.sos_names = nameset_create(r.a, 100, 1900, 's', 1, &status);
  if (status != 0) return status;
  int32_t cap = int_param(r.env, ZLV_PARAM_ROWREADLIM);
  if (cap < 1) cap = 1;
  // The member arrays start at the column capacity, so the column arrays must be allocated before
  // this call. add_member enlarges them when sets share columns and need more.
  const int64_t members = r.col_cap > 0 ? r.col_cap : 1;
  if (!resize(r.a, &r.sos_types, cap) || !resize(r.a, &r.sos_starts, int64_t{cap} + 1) ||
      !resize(r.a, &r.sos_members, members) || !resize(r.a, &r.sos_weights, members))
    return 1001;
  r.sos_cap = cap;
  r.sos_nz_cap = members;
  return 0;
}

// Opens set number sos_count with its name and type character.
int begin_set(MpsReaderContext &r, const char *name, char type) {
  if (r.sos_count == r.sos_cap) {
    int64_t cap = 0;
    if (next_capacity(r.sos_cap, kRowStep, 2147483646, &cap) != 0) return 1012;
    if (!resize(r.a, &r.sos_types, cap) || !resize(r.a, &r.sos_starts, cap + 1)) return 1001;
    r.sos_cap = static_cast<int32_t>(cap);
  }
  const int s = nameset_add(r.a, r.sos_names, 1, &name);
  if (s != 0) return s;
  r.sos_types[r.sos_count] = type;
  // A set stores its start alone. It ends where the next one starts, or at the closing slot that
  // COLUMNS and the SOS section write when they finish.
  r.sos_starts[r.sos_count] = r.sos_nz;
  ++r.sos_count;
  return 0;
}

int add_member(MpsReaderContext &r, int32_t column, double weight) {
  if (r.sos_nz == r.sos_nz_cap) {
    const int64_t cap = 2 * r.sos_nz_cap + 1;
    if (!resize(r.a, &r.sos_members, cap) || !resize(r.a, &r.sos_weights, cap)) return 1001;
    r.sos_nz_cap = cap;
  }
  r.sos_members[r.sos_nz] = column;
  r.sos_weights[r.sos_nz] = weight;
  ++r.sos_nz;
  return 0;
}

// Every set whose weights are all (nearly) zero gets 1, 2, 3, ...
void default_weights(MpsReaderContext &r) {
  mipbbsos_default_weights(r.env, r.sos_count, r.sos_starts, r.sos_weights, r.sos_names);
}

// A marker line of COLUMNS: INTORG, INTEND, SOSORG, SOSEND or another one.
int marker(MpsReaderContext &r, bool *integer_block, const char *name, const char *key, const char *type) {
  // The keys are compared with their quotes. Neither kind of block nests: opening an open one or
  // closing a closed one is an error with its own code. An unknown keyword is reported and
  // skipped.
  if (std::strncmp(key, "'INTORG'", 8) == 0) {
    if (*integer_block) return line_error(r, 1480);
    *integer_block = true;
  } else if (std::strncmp(key, "'INTEND'", 8) == 0) {
    if (!*integer_block) return line_error(r, 1481);
    *integer_block = false;
  } else if (std::strncmp(key, "'SOSORG'", 8) == 0) {
    if (r.sos_open) return line_error(r, 1482);
    char t = '1';
    // The type is the first field of the set form, "S1" or "S2", and its second character is what
    // gets stored. The plain marker form passes an empty type and yields a set of type 1.
    if (type[0] != 0) {
      if (type[1] != '1' && type[1] != '2') {
        print_error(r, 1442, static_cast<long long>(r.lineno), type[0], type[1]);
        return -1442;
      }
      t = type[1];
    }
    const int s = begin_set(r, name, t);
    if (s != 0) return s;
    r.sos_open = true;
  } else if (std::strncmp(key, "'SOSEND'", 8) == 0) {
    if (!r.sos_open) return line_error(r, 1483);
    r.sos_open = false;
  } else {
    warn(r, "Line %lld:  Unidentified MARKER found. Ignored.\n", static_cast<long long>(r.lineno));
  }
  return 0;
}

// The classic layout of an entry line: first name in columns 5-12, row
// names in 15-22 and 40-47, values in 25-36 and 50-61.
int fixed_pairs(MpsReaderContext &r, char *first) {
  fixed_field(r, 5, 12, first);
  fixed_field(r, 15, 22, r.f[1]);
  fixed_field(r, 25, 36, r.num[0]);
  fixed_field(r, 40, 47, r.f[2]);
  fixed_field(r, 50, 61, r.num[1]);
  if (r.f[1][0] == '$') return 0;
  if (r.f[2][0] == 0 || r.f[2][0] == '$') return 1;
  return 2;
}

// An entry line that only the classic layout reads: a blank inside the
// column name of columns 5-12 and a row name in columns 15-22. Asked only
// when the line's second field is not a row, which would fail the read;
// the writer puts column names with blanks into these columns.
bool fixed_entry_line(MpsReaderContext &r) {
  if (text_length(r) < 16 || r.line[12] != ' ' || r.line[13] != ' ') return false;
  for (int k = 0; k < 4; ++k)
    if (r.line[k] != ' ') return false;
  bool blank = false;
  // A blank counts when another character follows it, so the padding after a short name does not.
  // "MY COL" in columns 5 to 12 qualifies, "X1" followed by blanks does not.
  for (int k = 5; k < 12; ++k) blank |= r.line[k] == ' ' && r.line[k + 1] != ' ';
  if (!blank) return false;
  char row[256];
  fixed_field(r, 15, 22, row);
  return nameset_find(r.rows, row) >= 0;
}

int mpsread_read_columns(MpsReaderContext &r) {
  if (!r.have_line || !starts_with(r.line, "COLUMNS")) return line_error(r, 1472);
  const int32_t cap = std::max({int_param(r.env, ZLV_PARAM_COLREADLIM), r.cols_in, 1});
  int64_t nzcap = 0;
  zlvparams_get_long(r.env, ZLV_PARAM_NZREADLIM, &nzcap);
  nzcap = std::max({nzcap, r.nz_in, int64_t{1}});
  int status = 0;
  r.cols = nameset_create(r.a, cap, 19 * int64_t{cap}, 'c', 0, &status);
  if (status == 0) status = nameset_rebuildhash(r.a, r.cols);
  if (status != 0) return status;
  nameset_setnamegrow(r.cols, kColStep);
  nameset_setbytegrow(r.cols, 19 * int64_t{kColStep});
  r.col_cap = 0;
  r.nz_cap = 0;
  {
    int64_t c = cap;
    if (!resize(r.a, &r.obj, c) || !resize(r.a, &r.lb, c) || !resize(r.a, &r.ub, c) ||
        !resize(r.a, &r.types, c) || !resize(r.a, &r.starts, c + 1) ||
        !resize(r.a, &r.ind, nzcap) || !resize(r.a, &r.val, nzcap))
      return 1001;
    // The capacities are recorded after every array has been allocated at this size, so they do
    // not promise room that a failed allocation never gave.
    r.col_cap = cap;
    r.nz_cap = nzcap;
  }
  status = create_sets(r);
  if (status != 0) return status;
  bool integer_block = false;
  for (;;) {
    status = next_line(r);
    if (status != 0) return status;
    if (!is_data_line(r)) break;
    int pairs = 0;
    // Marker lines are split into fields even in the classic layout, because the code below
    // expects their parts in the field buffers.
    if (r.fixed && std::strstr(r.line, "'MARKER'") == nullptr) {
      pairs = fixed_pairs(r, r.f[0]);
    } else {
      const char *p = name_field(r, r.line, r.f[0]);
      pairs = read_pairs(r, p);
      // The first line that makes sense by column positions alone switches the layout for the rest
      // of the file, then is read again that way.
      if (!r.fixed && pairs > 0 && nameset_find(r.rows, r.f[1]) < 0 && fixed_entry_line(r)) {
        r.fixed = true;
        pairs = fixed_pairs(r, r.f[0]);
      }
    }
    // The entries of a column must be consecutive, as the name is compared with the last column
    // and no other. A name that returns later starts a second column, which check_repeated_columns
    // reports after the file is read.
    const char *last = r.col_count > 0 ? nameset_getname(r.cols, r.col_count - 1) : nullptr;
    bool same = last != nullptr && std::strcmp(r.f[0], last) == 0;
    // The set form: type, set name, 'MARKER', keyword.
    const bool set_marker = std::strlen(r.f[0]) == 2 && r.f[0][0] == 'S' &&
                            std::strncmp(r.num[0], "'MARKER'", 8) == 0;
    // The line "S1 SET1 'MARKER' 'SOSORG'" lands as f[0] = S1, f[1] = SET1, num[0] = 'MARKER' and
    // f[2] = 'SOSORG', which explains the order of the arguments passed on here.
    if (set_marker) {
      if (last == nullptr || std::strcmp(r.f[1], last) != 0) {
        status = marker(r, &integer_block, r.f[1], r.f[2], r.f[0]);
        if (status != 0) return status;
        continue;
      }
      // A set name repeating the last column's name: the shifted line is
      // an entry of that column for the row 'MARKER'.
      std::memcpy(r.f[0], r.f[1], sizeof r.f[0]);
      std::snprintf(r.f[1], sizeof r.f[1], "%s", r.num[0]);
      const size_t n = std::min(std::strlen(r.f[2]), sizeof r.num[0] - 1);
      std::memcpy(r.num[0], r.f[2], n);
      r.num[0][n] = 0;
      pairs = 1;
      same = true;
    }
    // The plain form "M1 'MARKER' 'INTORG'" has the keyword in num[0]. If its first field equals
    // the current column's name, the line is taken as an entry of that column instead.
    if (!same && std::strncmp(r.f[1], "'MARKER'", 8) == 0) {
      status = marker(r, &integer_block, r.f[0], r.num[0], "");
      if (status != 0) return status;
      continue;
    }
    if (!same) {
      if (r.col_count == r.col_cap) {
        status = mpsread_grow_columns(r);
        if (status != 0) return status;
      }
      const char *name = r.f[0];
      status = nameset_add(r.a, r.cols, 1, &name);
      if (status != 0) return status;
      const int32_t j = r.col_count++;
      r.obj[j] = 0.0;
      r.lb[j] = 0.0;
      r.ub[j] = kInf;
      r.starts[j] = r.nz;
      // Columns of an integer block start as binary with the upper bound still infinite;
      // mpsread_read_bounds lowers it to 1 or changes the type to 'I' according to the bounds
      // given.
      r.types[j] = integer_block ? 'B' : 'C';
      if (r.sos_open) {
        // The weight 0 is provisional. It is replaced by the column's entry in the reference row,
        // or by the position in the set when no reference row was named.
        status = add_member(r, j, 0.0);
        if (status != 0) return status;
      }
    }
    const int32_t j = r.col_count - 1;
    for (int k = 0; k < pairs; ++k) {
      double v = 0.0;
      status = number(r, r.num[k], &v);
      if (status != 0) return status;
      const int32_t i = nameset_find(r.rows, r.f[1 + k]);
      if (i < 0) return line_error_text(r, 1448, r.f[1 + k]);
      // Coefficients of the chosen objective go to their own array and not into the matrix, so a
      // second value for the same column replaces the first.
      if (i == r.obj_row) {
        r.obj[j] = v;
        continue;
      }
      // Further objectives collect their coefficients in their own records. Entries of plain free
      // rows, which have -1 here, go on into the matrix for the time being.
      if (r.obj_of_row != nullptr && r.obj_of_row[i] > 0) {
        const int32_t c = r.obj_of_row[i];
        status = rwutil_link->zlvmultiobj_append_coef(r.env, &r.objset->records[c], &r.obj_caps[c], j, v);
        if (status != 0) return status;
        continue;
      }
      // The entry gives the weight and still goes into the matrix below. The test on the last
      // member makes sure that the current column is the one that joined the set.
      if (r.sos_open && r.ref_row[0] != 0 && r.sos_nz > 0 &&
          r.sos_members[r.sos_nz - 1] == j && std::strcmp(r.f[1 + k], r.ref_row) == 0)
        r.sos_weights[r.sos_nz - 1] = v;
      if (r.nz == r.nz_cap) {
        status = grow_nonzeros(r);
        if (status != 0) return status;
      }
      r.ind[r.nz] = i;
      r.val[r.nz] = v;
      ++r.nz;
    }
  }
  // Closes the last column and, one line below, the last set. Both arrays keep one slot more than
  // their capacity for this.
  r.starts[r.col_count] = r.nz;
  r.sos_starts[r.sos_count] = r.sos_nz;
  // Without a reference row the weights are the positions: a set of three members gets 1, 2, 3,
  // whichever index its first member has in the shared array.
  if (r.ref_row[0] == 0)
    for (int32_t k = 0; k < r.sos_count; ++k)
      for (int64_t i = r.sos_starts[k]; i < r.sos_starts[k + 1]; ++i)
        r.sos_weights[i] = static_cast<double>(i - r.sos_starts[k] + 1);
  return 0;
}

// ---- RHS and RANGES ----

// A line of the classic layout whose vector name (columns 5 to 12) is left
// blank: nothing before column 15 and entry pairs alone (an even number of
// fields). Every other line names its vector first.
bool blank_vector_line(const MpsReaderContext &r) {
  int64_t k = 0;
  while (r.line[k] != 0 && (r.table[static_cast<unsigned char>(r.line[k])] & MPSUTIL_FIELD) == 0) ++k;
  // Index 14 is column 15. A line with "R1 10" starting there has two fields and belongs to the
  // unnamed vector; with three fields the first one is the vector's name.
  return k >= 14 && count_fields(r, r.line) % 2 == 0;
}

// Walks a vector section (RHS or RANGES); `apply` handles one entry of the
// first vector (first == true) or of a later one.
template <class Apply>
int read_vectors(MpsReaderContext &r, const char *section, const char *label, char *vector_name,
                 Apply apply) {
  int status = next_line(r);
  if (status != 0) return status;
  int32_t changes = 0;
  char current[256] = {0};
  bool first_line = true;
  while (is_data_line(r)) {
    const char *p = r.line;
    // A value of -1 says that the pairs are still to be read. The classic layout fetches the name
    // and the pairs in one call and sets the number at once.
    int pairs = -1;
    if (r.fixed)
      pairs = fixed_pairs(r, r.f[3]);
    else if (blank_vector_line(r))
      r.f[3][0] = 0;
    else
      p = name_field(r, r.line, r.f[3]);
    if (first_line) {
      first_line = false;
      std::memcpy(vector_name, r.f[3], 256);
      std::memcpy(current, r.f[3], 256);
      results(r, "Selected %-10s name:  %.255s\n", label, vector_name);
    } else if (std::strcmp(current, r.f[3]) != 0) {
      // The counter stays 0 as long as the first vector lasts, which is what the handler is told.
      // Vector names A, A, B, A fail with 1447 on the fourth line, because the selected vector may
      // not resume after another one.
      ++changes;
      if (std::strcmp(r.f[3], vector_name) == 0) {
        print_error(r, 1447, static_cast<long long>(r.lineno), section, r.f[3]);
        return -1447;
      }
      std::memcpy(current, r.f[3], 256);
    }
    if (pairs < 0) pairs = read_pairs(r, p);
    for (int k = 0; k < pairs; ++k) {
      double v = 0.0;
      status = number(r, r.num[k], &v);
      if (status != 0) return status;
      const int32_t i = nameset_find(r.rows, r.f[1 + k]);
      if (i < 0) return line_error_text(r, 1448, r.f[1 + k]);
      // A handler sets this to drop the second pair of the line as well, as read_ranges does for
      // free rows.
      bool skip_rest = false;
      status = apply(i, v, changes == 0, current, &skip_rest);
      if (status != 0) return status;
      if (skip_rest) break;
    }
    status = next_line(r);
    if (status != 0) return status;
  }
  return 0;
}

int read_rhs(MpsReaderContext &r) {
  // A missing section causes a warning and no error. The line stays in the buffer, so the
  // following readers can test it for their own headers.
  if (!r.have_line || !starts_with(r.line, "RHS")) {
    warn(r, "Warning, line %lld:  %s section missing or out of order.\n",
         static_cast<long long>(r.lineno), "RHS");
    return 0;
  }
  return read_vectors(r, "RHS", "RHS", r.rhs_name,
                      [&](int32_t i, double v, bool first, const char *, bool *) {
                        if (!first) return 0;
                        // The right-hand side of an objective row is the negated constant: a value
                        // of 5 gives an objective offset of -5. The further objectives below
                        // follow the same rule.
                        if (i == r.obj_row)
                          r.obj_offset = -v;
                        else if (r.obj_of_row != nullptr && r.obj_of_row[i] > 0)
                          r.objset->records[r.obj_of_row[i]].offset = -v;
                        else
                          r.rhs[i] = v;  // free rows drop out later
                        return 0;
                      });
}

int read_ranges(MpsReaderContext &r) {
  if (!r.have_line || !starts_with(r.line, "RANGES")) return 0;
  return read_vectors(r, "RANGES", "range", r.range_name,
                      [&](int32_t i, double v, bool first, const char *vector, bool *skip) {
                        // The objective map is asked before the sense, so the chosen objective and
                        // the further ones get this warning, while a plain free row reaches case
                        // 'N' below.
                        if (r.obj_of_row != nullptr && r.obj_of_row[i] >= 0) {
                          warn(r, "Warning:  Objective coefficient in %s section ignored.\n",
                               "RANGES");
                          return 0;
                        }
                        if (!first) return 0;
                        // Cuts carry no range value: a range there is refused.
                        if (is_cut_row(r, i)) return line_error(r, 1438);
                        // The stored value is the signed distance from the right-hand side to the
                        // other end of the row. With a right-hand side of 10 and a range of 4, a G
                        // row stores 4 for 10 to 14 and an L row stores -4 for 6 to 10. An E row
                        // keeps the sign from the file, which selects the side.
                        switch (r.senses[i]) {
                          case 'N':
                            warn(r,
                                 "Warning:  %s '%.255s' value for free/objective row '%.255s' "
                                 "ignored.\n",
                                 "RANGES", vector, nameset_getname(r.rows, i));
                            *skip = true;
                            return 0;
                          case 'R':
                            print_error(r, 1444, "RANGES", vector, nameset_getname(r.rows, i));
                            return -1444;
                          case 'G': r.ranges[i] = std::fabs(v); break;
                          case 'L': r.ranges[i] = -std::fabs(v); break;
                          default: r.ranges[i] = v; break;
                        }
                        // The new letter also marks the row as used: a second range for it ends in
                        // case 'R' with 1444.
                        r.senses[i] = 'R';
                        ++r.ranged;
                        return 0;
                      });
}

// The SOS section: set lines (type in columns 2-3, name from column 5) and
// member lines (column name from column 5, weight).
int read_sos_section(MpsReaderContext &r) {
  int64_t warnings = 0;  // member warnings and truncations of this section
  int s = next_line(r);
  while (s == 0 && is_data_line(r)) {
    const size_t len = std::strlen(r.line);
    if (len < 3) return line_error(r, 3301);
    const unsigned char c1 = static_cast<unsigned char>(r.line[1]);
    const unsigned char c2 = static_cast<unsigned char>(r.line[2]);
    // Columns 2 and 3 hold the type on a set line and are blank on a member line; a character in
    // either one is enough to expect a type.
    const bool set_line = (r.table[c1] & MPSUTIL_FIELD) != 0 || (r.table[c2] & MPSUTIL_FIELD) != 0;
    char name[256] = {0};
    const char *p = len >= 5 ? mpsutil_read_name_field(r.env, r.line + 4, name, r.table, r.lineno,
                                                       &warnings)
                             : r.line + len;
    if (set_line) {
      if (mpsread_upper_byte(static_cast<char>(c1)) != 'S' || (c2 != '1' && c2 != '2')) {
        print_error(r, 1442, static_cast<long long>(r.lineno), c1, c2);
        return -1442;
      }
      // A set without a name receives a run of '$' characters, the character that is handed to
      // nameset_mkdefault once the section is read.
      s = begin_set(r, name[0] != 0 ? name : "$$$$$$$$$$$", static_cast<char>(c2));
      if (s != 0) return s;
    } else {
      if (r.sos_count == 0) return line_error(r, 3301);  // a member without a set
      const int32_t j = nameset_find(r.cols, name);
      if (j < 0) {
        // An unknown column costs the member and a warning, and the read goes on. Truncated fields
        // of this section share the counter, so the limit of 20 applies to both together.
        if (warnings++ < 20)
          warn(r, "Warning, line %lld: '%.255s' is not a variable.\n",
               static_cast<long long>(r.lineno), name);
      } else {
        char text[26];
        mpsutil_read_short_field(r.env, p, text, r.table, r.lineno, &warnings);
        double w = 0.0;
        s = number(r, text, &w);
        if (s == 0) s = add_member(r, j, w);
        if (s != 0) return s;
      }
    }
    s = next_line(r);
  }
  if (s != 0) return s;
  // Sets from the COLUMNS markers come first in the same arrays, and the sets of this section are
  // appended to them. The closing slot written there was reused as the next start, so the end has
  // to be set again.
  r.sos_starts[r.sos_count] = r.sos_nz;
  if (r.sos_nz == 0) r.sos_count = 0;
  if (warnings > 20) warn(r, "%lld warnings not printed.\n", static_cast<long long>(warnings - 20));
  s = nameset_mkdefault(r.sos_names, '$', nullptr, r.a);
  if (s == 0) s = nameset_warndups(r.sos_names, "SOS", nullptr, r.env, nullptr);
  if (s != 0) return s;
  default_weights(r);
  return 0;
}

// INDICATORS: type, row, column and value per line.
int read_indicators(MpsReaderContext &r) {
  const size_t n = static_cast<size_t>(r.row_count) + 1;
  r.ind_col = static_cast<int32_t *>(zlvsys_malloc(r.a, n * sizeof(int32_t)));
  r.ind_code = static_cast<int32_t *>(zlvsys_calloc(r.a, n, sizeof(int32_t)));
  if (r.ind_col == nullptr || r.ind_code == nullptr) return 1001;
  for (int32_t i = 0; i < r.row_count; ++i) r.ind_col[i] = kNoIndicator;
  for (;;) {
    int s = next_line(r);
    if (s != 0) return s;
    if (!is_data_line(r)) return 0;
    char type[3];
    const char *p = mpsutil_read_code_field(r.env, r.line, type, r.table, r.lineno, &r.truncations);
    p = name_field(r, p, r.f[0]);
    int kind = 0;
    if (std::strcmp(type, "IF") == 0) kind = 1;
    else if (std::strcmp(type, "OI") == 0) kind = 2;
    else if (std::strcmp(type, "FF") == 0) kind = 3;
    else return line_error(r, 1439);
    // A quadratic constraint's row leaves the rows; it cannot be an indicator's too.
    if (r.qcons != nullptr && r.qcons->count > 0 && nameset_find(r.qcons->names, r.f[0]) >= 0)
      return line_error(r, 1605);
    const int32_t i = nameset_find(r.rows, r.f[0]);
    if (i < 0) return line_error_text(r, 1448, r.f[0]);
    // uc_begin equals the number of rows in ROWS even without a USERCUTS section, so this one
    // comparison excludes user cuts and lazy constraints together. Free rows and rows with a range
    // cannot carry an indicator either.
    if (r.senses[i] == 'N' || r.senses[i] == 'R' || i >= r.uc_begin) return line_error(r, 1439);
    if (r.ind_col[i] != kNoIndicator) {
      print_error(r, 1445, r.f[0]);
      return -1445;
    }
    p = name_field(r, p, r.f[1]);
    short_field(r, p, r.num[0]);
    // "IF R1 X 1" fills f[1] with X and num[0] with 1, whereas "IF R1 1" puts the 1 into f[1] and
    // leaves num[0] empty.
    if (r.num[0][0] == 0) {
      // Three fields: the third is the value and there is no column.
      std::snprintf(r.num[0], sizeof r.num[0], "%.25s", r.f[1]);
      r.f[1][0] = 0;
    }
    double v = 0.0;
    s = number(r, r.num[0], &v);
    if (s != 0) return s;
    int32_t code = 0;
    // The kind is stored with a sign for the value: IF with value 1 gives 1, IF with value 0 gives
    // -1, and OI with value 0 gives -2. Values other than 0 and 1, within 1e-10, are refused.
    if (std::fabs(v) < 1e-10) code = -kind;
    else if (std::fabs(v - 1.0) <= 1e-10) code = kind;
    else return line_error(r, 1439);
    int32_t j = -1;
    if (r.f[1][0] != 0) {
      j = nameset_find(r.cols, r.f[1]);
      if (j < 0) return line_error_text(r, 1449, r.f[1]);
    }
    r.ind_col[i] = j;
    r.ind_code[i] = code;
    ++r.indicators;
  }
}

// ---- PWLNAM and PWLCON ----

struct PwlBreakpoint {
  // Breakpoints of all expressions are gathered in one list, sorted, and then divided among the
  // records by this name.
  char name[256];
  double x, y;
  int32_t ordinal;
};

int pwl_missing_field(MpsReaderContext &r) {
  message_printf(r.env, env_error_channel(r.env),
                 "Error: missing field in piecewise linear expression definition on line %lld.\n",
                 static_cast<long long>(r.lineno));
  return 1213;
}

// Orders of the piecewise-linear records (by name, by file position) and of
// the breakpoints (by name, then x, then file position).
bool mpsread_cmp_pwl_name(const PwlRecord &a, const PwlRecord &b) {
  return std::strcmp(a.name, b.name) < 0;
}
bool mpsread_cmp_pwl_index(const PwlRecord &a, const PwlRecord &b) { return a.ordinal < b.ordinal; }
bool mpsread_cmp_breakpoint(const PwlBreakpoint &a, const PwlBreakpoint &b) {
  const int c = std::strcmp(a.name, b.name);
  if (c != 0) return c < 0;
  if (a.x != b.x) return a.x < b.x;
  // The file position makes the order complete. std::sort does not keep equal elements in order,
  // so two points with the same x could change places without it, and their order matters at a
  // jump.
  return a.ordinal < b.ordinal;
}

template <class T>
int grow_doubling(MpsReaderContext &r, T **array, int32_t *cap, int32_t used) {
  if (used < *cap) return 0;
  // Doubling a larger capacity would overflow the 32-bit count.
  if (*cap >= (1 << 30)) return 1001;
  const int32_t next = *cap * 2;
  if (!resize(r.a, array, next)) return 1001;
  *cap = next;
  return 0;
}

// Reads PWLNAM and the PWLCON section that follows it into the output's
// records; breakpoints are sorted by x, equal x keeping file order.
int mpsread_read_pwl(MpsReaderContext &r, ReaderOutput *out) {
  int32_t cap = 1024, count = 0;
  PwlRecord *rec = nullptr;
  if (!resize(r.a, &rec, cap)) return 1001;
  // The records belong to the output from the start, so the early returns below need no cleanup of
  // their own: mpsread_read frees the output when the read fails.
  out->pwl_records = rec;
  int s = 0;
  for (;;) {
    s = next_line(r);
    if (s != 0 || !is_data_line(r)) break;
    s = grow_doubling(r, &rec, &cap, count);
    // Growing may move the records. The output must follow before the status is tested, or its
    // pointer could refer to a block that no longer exists.
    out->pwl_records = rec;
    if (s != 0) break;
    PwlRecord &p = rec[count];
    // Clearing the record gives an expression without breakpoints null arrays and a count of 0.
    std::memset(static_cast<void *>(&p), 0, sizeof p);
    const char *q = name_field(r, r.line, p.name);
    q = name_field(r, q, p.y_col_name);
    q = name_field(r, q, p.x_col_name);
    char before[26], after[26];
    q = short_field(r, q, before);
    short_field(r, q, after);
    if (p.name[0] == 0 || p.y_col_name[0] == 0 || p.x_col_name[0] == 0 || before[0] == 0 ||
        after[0] == 0) {
      s = pwl_missing_field(r);
      break;
    }
    s = mpsutil_read_number(r.env, before, r.table, r.lineno, &p.slope_before);
    if (s == 0) s = mpsutil_read_number(r.env, after, r.table, r.lineno, &p.slope_after);
    if (s != 0) break;
    // The record is counted after all its fields have been read; one that breaks off half-way
    // stays outside the count.
    p.ordinal = count++;
    out->pwl_count = count;
  }
  if (s != 0) return s;
  // Sorting by name puts duplicates next to each other and makes the binary search for the
  // breakpoints possible. It lasts until the end of the function, where the file order is restored
  // from the ordinals.
  std::sort(rec, rec + count, mpsread_cmp_pwl_name);
  for (int32_t k = 1; k < count; ++k)
    if (std::strcmp(rec[k].name, rec[k - 1].name) == 0) {
      message_printf(r.env, env_error_channel(r.env),
                     "Error: duplicate piecewise liner expression name %s.\n", rec[k].name);
      // 1445's message takes the name: printed here, as a caller reporting
      // the bare code would print its "%s" unfilled.
      print_error(r, 1445, rec[k].name);
      return -1445;
    }
  if (r.have_line && starts_with(r.line, "PWLCON")) {
    int32_t bcap = 1024, n = 0;
    PwlBreakpoint *bp = nullptr;
    if (!resize(r.a, &bp, bcap)) return 1001;
    for (;;) {
      s = next_line(r);
      if (s != 0 || !is_data_line(r)) break;
      s = grow_doubling(r, &bp, &bcap, n);
      if (s != 0) break;
      PwlBreakpoint &b = bp[n];
      char x[26], y[26];
      const char *q = name_field(r, r.line, b.name);
      q = short_field(r, q, x);
      short_field(r, q, y);
      if (b.name[0] == 0 || x[0] == 0 || y[0] == 0) {
        s = pwl_missing_field(r);
        break;
      }
      s = mpsutil_read_number(r.env, x, r.table, r.lineno, &b.x);
      if (s == 0) s = mpsutil_read_number(r.env, y, r.table, r.lineno, &b.y);
      if (s != 0) break;
      b.ordinal = n++;
    }
    if (s == 0) {
      std::sort(bp, bp + n, mpsread_cmp_breakpoint);
      // Handles one run of equal names per pass: the sorted names a, a, b give the runs 0 to 2 and
      // 2 to 3, ends excluded. The run's length becomes the point count of the record found for
      // the name.
      for (int32_t k = 0; k < n && s == 0;) {
        int32_t e = k + 1;
        while (e < n && std::strcmp(bp[e].name, bp[k].name) == 0) ++e;
        // The name is the one member filled in, because the comparison used by the search reads
        // nothing else.
        PwlRecord key;
        std::memcpy(key.name, bp[k].name, sizeof key.name);
        PwlRecord *p = std::lower_bound(rec, rec + count, key, mpsread_cmp_pwl_name);
        if (p == rec + count || std::strcmp(p->name, bp[k].name) != 0) {
          message_printf(r.env, env_error_channel(r.env),
                         "Error: piecewise linear expression name %s is not found in the PWLNAM "
                         "section.\n",
                         bp[k].name);
          s = 1210;
          break;
        }
        p->point_count = e - k;
        p->x_points = static_cast<double *>(zlvsys_malloc(r.a, sizeof(double) * (e - k)));
        p->y_points = static_cast<double *>(zlvsys_malloc(r.a, sizeof(double) * (e - k)));
        if (p->x_points == nullptr || p->y_points == nullptr) s = 1001;
        for (int32_t i = k; i < e && s == 0; ++i) {
          p->x_points[i - k] = bp[i].x;
          p->y_points[i - k] = bp[i].y;
        }
        k = e;
      }
    }
    zlvsys_free(r.a, &bp);
    if (s != 0) return s;
  }
  std::sort(rec, rec + count, mpsread_cmp_pwl_index);
  return 0;
}

// One QUADOBJ or QMATRIX section; its entries replace those of an earlier
// one.
int read_objective_q(MpsReaderContext &r) {
  int empty = 0;
  const int s = qprw_mpsread_q(r.env, r.stream, r.col_count, r.col_count, r.cols, r.table,
                               r.fixed ? 1 : 0, &r.q_read, &r.q_beg, &r.q_cnt, &r.q_ind, &r.q_val, r.line,
                               &r.lineno, &empty);
  if (empty) r.empty_field = true;
  // The section reader works in this same line buffer and leaves the next header there. An empty
  // buffer means that the file has ended.
  r.have_line = r.line[0] != 0;
  return s;
}

// One QCMATRIX section: one more quadratic constraint, named by its row.
int read_qconstr_q(MpsReaderContext &r) {
  int empty = 0;
  // The number of rows that come before any cut. With 10 rows in ROWS and lazy constraints in rows
  // 10 to 12 it is 10, so the section reader can tell ordinary rows from cuts.
  const int32_t ordinary = r.uc_end > r.uc_begin   ? r.uc_begin
                           : r.lc_end > r.lc_begin ? r.lc_begin
                                                   : r.row_count;
  const int s = qprw_mpsread_qc(r.env, r.stream, r.col_count, r.cols, r.rows, ordinary, r.table,
                                r.fixed ? 1 : 0, &r.qcons, r.line, &r.lineno, &empty);
  if (empty) r.empty_field = true;
  r.have_line = r.line[0] != 0;
  return s;
}

// Each quadratic constraint takes its row's sense, right-hand side and
// entries (in column order) as its linear part; the row leaves the linear
// rows. A row that is not of sense E, G or L cannot carry one (1605).
// One pass counts the rows' entries, one more fills the linear parts.
int complete_qconstrs(MpsReaderContext &r) {
  QConstrBlock *b = r.qcons;
  if (b == nullptr || b->count == 0) return 0;
  const int32_t nq = b->count;
  // Constraints of each row, chained (a row may be named by several).
  int32_t *first = static_cast<int32_t *>(
      zlvsys_malloc(r.a, (static_cast<size_t>(r.row_count) + 1) * sizeof(int32_t)));
  int32_t *next = static_cast<int32_t *>(zlvsys_malloc(r.a, static_cast<size_t>(nq) * sizeof(int32_t)));
  int32_t *row_of = static_cast<int32_t *>(zlvsys_malloc(r.a, static_cast<size_t>(nq) * sizeof(int32_t)));
  int64_t *count = static_cast<int64_t *>(
      zlvsys_calloc(r.a, static_cast<size_t>(r.row_count) + 1, sizeof(int64_t)));
  int s = first != nullptr && next != nullptr && row_of != nullptr && count != nullptr ? 0 : 1001;
  if (s == 0) {
    for (int32_t i = 0; i < r.row_count; ++i) first[i] = -1;
    // Going backwards while inserting at the front leaves each chain in ascending order. If
    // constraints 0 and 2 name the same row, first is 0, next[0] is 2 and next[2] is -1.
    for (int32_t q = nq - 1; q >= 0 && s == 0; --q) {
      const int32_t i = nameset_find(r.rows, nameset_getname(b->names, q));
      // A row that received a range has the sense 'R' by now and is refused here along with the
      // free rows.
      if (i < 0 || (r.senses[i] != 'E' && r.senses[i] != 'G' && r.senses[i] != 'L')) {
        message_printf(r.env, env_error_channel(r.env), error_format(r.env, 1605),
                       static_cast<long long>(r.lineno));
        s = -1605;
        break;
      }
      row_of[q] = i;
      next[q] = first[i];
      first[i] = q;
    }
  }
  if (s == 0) {
    // Counts per row and not per constraint, since constraints that share a row each get a full
    // copy of its entries.
    for (int64_t e = 0; e < r.starts[r.col_count]; ++e)
      if (first[r.ind[e]] >= 0) ++count[r.ind[e]];
    for (int32_t q = 0; q < nq && s == 0; ++q) {
      QConstr *c = b->records[q];
      const int64_t n = count[row_of[q]];
      zlvsys_free(r.a, &c->linind);
      zlvsys_free(r.a, &c->linval);
      c->lincnt = 0;
      if (n > 0) {
        c->linind = static_cast<int32_t *>(zlvsys_malloc(r.a, size_t(n) * sizeof(int32_t)));
        c->linval = static_cast<double *>(zlvsys_malloc(r.a, size_t(n) * sizeof(double)));
        if (c->linind == nullptr || c->linval == nullptr) s = 1001;
      }
    }
  }
  if (s == 0) {
    // With the columns in the outer loop, each linear part is filled in ascending column order.
    // lincnt starts at 0 and serves as the write position, ending at the counted size.
    for (int32_t j = 0; j < r.col_count; ++j)
      for (int64_t e = r.starts[j]; e < r.starts[j + 1]; ++e)
        for (int32_t q = first[r.ind[e]]; q >= 0; q = next[q]) {
          QConstr *c = b->records[q];
          c->linind[c->lincnt] = j;
          c->linval[c->lincnt++] = r.val[e];
        }
    for (int32_t q = 0; q < nq; ++q) {
      const int32_t i = row_of[q];
      b->records[q]->sense = r.senses[i];
      // Taken from the row list by its original index, so this must happen before hand_over moves
      // the right-hand sides down.
      b->records[q]->rhs = r.rhs[i];
      r.row_map[i] = -1;
    }
    // Closes the gaps left by the rows just removed: a map of 0, -1, 2 becomes 0, -1, 1.
    int32_t k = 0;
    for (int32_t i = 0; i < r.row_count; ++i)
      if (r.row_map[i] >= 0) r.row_map[i] = k++;
  }
  zlvsys_free(r.a, &first);
  zlvsys_free(r.a, &next);
  zlvsys_free(r.a, &row_of);
  zlvsys_free(r.a, &count);
  return s;
}

bool after_ranges_ok(const MpsReaderContext &r) {
  static const char *const keys[] = {"BOUNDS", "QMATRIX", "QCMATRIX", "QUADOBJ", "PWLNAM",
                                     "PWLCONSTRAINTS", "SOS", "INDICATORS", "ENDATA"};
  if (!r.have_line) return false;
  for (const char *k : keys)
    if (starts_with(r.line, k)) return true;
  return false;
}

// ---- BOUNDS ----


bool near(double a, double b) { return std::fabs(a - b) <= 1e-10; }

bool non_integral(double v) {
  if (std::fabs(v) >= kInf) return false;
  // An integer is integral: the sum below rounds its distance of exactly
  // 1e-10 to just above 1e-10.
  if (v == std::floor(v)) return false;
  // The shift by 1e-10 before rounding down lets a value just below an integer pass as integral:
  // 2.99999999995 leaves about 5e-11, which is under the limit. 2.5 leaves 0.5 and is reported.
  const double d = v + 1e-10 - std::floor(v + 1e-10);
  return d > 1e-10 && d < 0.9999999999;
}

// Type and vector name of a BOUNDS line; the position of the column name.
const char *bound_head(MpsReaderContext &r, char *type) {
  // In the classic layout the returned position is not used, because the caller takes column name
  // and value from their fixed columns.
  if (r.fixed) {
    fixed_field(r, 2, 3, type);
    fixed_field(r, 5, 12, r.f[3]);
    return r.line;
  }
  const char *rest =
      mpsutil_read_code_field(r.env, r.line, type, r.table, r.lineno, &r.truncations);
  const char *after = name_field(r, rest, r.f[3]);
  // The classic layout may leave the bound name (columns 5 to 12) blank:
  // the field after the type is then a column, followed by the value or,
  // for a type without value, by nothing. Only lines that would otherwise
  // name no column are read so.
  char second[256], third[256];
  const char *p = name_field(r, after, second);
  name_field(r, p, third);
  const char t = mpsread_upper_byte(type[0]), u = mpsread_upper_byte(type[1]);
  const bool valueless = (t == 'F' && u == 'R') || (t == 'M' && u == 'I') ||
                         (t == 'P' && u == 'L') || (t == 'B' && u == 'V');
  // In " UP X1 4", where X1 is a column, nothing follows the 4 and 4 names no column, so X1 is the
  // column and the bound name is blank. In " UP BND X1 4" the first name is no column, which
  // settles it as the bound name. For a type without value it is enough that nothing follows the
  // column.
  const bool blank = nameset_find(r.cols, r.f[3]) >= 0 &&
                     (valueless ? second[0] == 0
                                : second[0] != 0 && third[0] == 0 && nameset_find(r.cols, second) < 0);
  if (blank) {
    r.f[3][0] = 0;
    return rest;
  }
  return after;
}

int mpsread_read_bounds(MpsReaderContext &r) {
  // Binary columns get their upper bound here for files without a BOUNDS section. With one, the
  // first vector overwrites both bound arrays and the closing rules set the 1 again.
  for (int32_t j = 0; j < r.col_count; ++j)
    if (r.types[j] == 'B') r.ub[j] = 1.0;
  if (!r.have_line || !starts_with(r.line, "BOUNDS")) {
    if (!r.have_line) return line_error(r, 1475);
    static const char *const keys[] = {"QMATRIX", "QCMATRIX", "QUADOBJ", "PWLNAM",
                                       "PWLCONSTRAINTS", "SOS", "INDICATORS", "ENDATA"};
    for (const char *k : keys)
      if (starts_with(r.line, k)) return 0;
    return line_error(r, 1475);
  }
  const size_t n = static_cast<size_t>(r.col_count) + 1;
  double *wl = static_cast<double *>(zlvsys_malloc(r.a, n * sizeof(double)));
  double *wu = static_cast<double *>(zlvsys_malloc(r.a, n * sizeof(double)));
  // Flags per column for the current vector: 1 when a lower bound was given, 2 when an upper one
  // was, 3 for both. They tell an explicit bound from a default of the same value.
  unsigned char *fl = static_cast<unsigned char *>(zlvsys_malloc(r.a, n));
  int status = (wl && wu && fl) ? next_line(r) : 1001;
  int32_t vectors = 0;
  char type[3] = {0};
  const char *rest = nullptr;
  // The head of a line is read one step ahead: the vector name must be known before the loop can
  // tell whether the line continues the current vector or opens a new one.
  if (status == 0 && is_data_line(r)) {
    rest = bound_head(r, type);
  }
  while (status == 0 && is_data_line(r)) {
    // Start of a vector.
    char current[256];
    std::memcpy(current, r.f[3], 256);
    const bool first = vectors == 0;
    if (!first && std::strcmp(current, r.bound_name) == 0) {
      print_error(r, 1447, static_cast<long long>(r.lineno), "BOUNDS", current);
      status = -1447;
      break;
    }
    if (first) {
      std::memcpy(r.bound_name, current, 256);
      results(r, "Selected %-10s name:  %.255s\n", "bound", current);
    }
    // Each vector starts from the default bounds 0 and infinity with no flags set, so later
    // vectors are checked by the same rules without mixing with the first.
    for (int32_t j = 0; j < r.col_count; ++j) wl[j] = 0.0, wu[j] = kInf, fl[j] = 0;
    for (;;) {
      if (r.fixed) {
        fixed_field(r, 15, 22, r.f[0]);
        fixed_field(r, 25, 36, r.num[0]);
      } else {
        const char *p = name_field(r, rest, r.f[0]);
        short_field(r, p, r.num[0]);
      }
      if (r.f[0][0] != '$') {
        double v = 0.0;
        const bool empty = r.num[0][0] == 0;
        status = empty ? 0 : mpsutil_read_number(r.env, r.num[0], r.table, r.lineno, &v);
        if (status != 0) break;
        if (type[0] == 0) {
          status = line_error(r, 1460);
          break;
        }
        const int32_t j = nameset_find(r.cols, r.f[0]);
        if (j < 0) {
          status = line_error_text(r, 1449, r.f[0]);
          break;
        }
        char t[3] = {mpsread_upper_byte(type[0]), mpsread_upper_byte(type[1]), 0};
        // A side may be given once. "UP X 4" followed by "UP X 5" fails with 1458, and FX, FR and
        // BV need both sides still open, while MI followed by UP is fine because they set
        // different sides.
        const bool lo = (fl[j] & 1) != 0, up = (fl[j] & 2) != 0;
        int refuse = 0;
        bool needs_value = true;
        char ctype = 0;
        if (std::strcmp(t, "UP") == 0) {
          if (up) refuse = 1458; else wu[j] = v, fl[j] |= 2;
        } else if (std::strcmp(t, "LO") == 0) {
          if (lo) refuse = 1459; else wl[j] = v, fl[j] |= 1;
        } else if (std::strcmp(t, "FX") == 0) {
          if (lo || up) refuse = 1454; else wl[j] = wu[j] = v, fl[j] = 3;
        } else if (std::strcmp(t, "FR") == 0) {
          needs_value = false;
          if (lo || up) refuse = 1455; else wl[j] = -kInf, wu[j] = kInf, fl[j] = 3;
        } else if (std::strcmp(t, "MI") == 0) {
          needs_value = false;
          if (lo) refuse = 1459; else wl[j] = -kInf, fl[j] |= 1;
        } else if (std::strcmp(t, "PL") == 0) {
          needs_value = false;
          if (up) refuse = 1458; else wu[j] = kInf, fl[j] |= 2;
        } else if (std::strcmp(t, "BV") == 0) {
          needs_value = false;
          if (lo || up) refuse = 1456; else wl[j] = 0.0, wu[j] = 1.0, fl[j] = 3, ctype = 'B';
        } else if (std::strcmp(t, "LI") == 0) {
          if (lo) refuse = 1459;
          else wl[j] = v, fl[j] |= 1, ctype = r.types[j] == 'S' ? 'N' : 'I';
        } else if (std::strcmp(t, "UI") == 0) {
          if (up) refuse = 1458; else wu[j] = v, fl[j] |= 2, ctype = 'I';
        } else if (std::strcmp(t, "SC") == 0) {
          // An upper bound that also makes the column semi-continuous. A column that is integer by
          // now, from a marker block or an earlier bound, becomes 'N' instead of 'S'; LI does the
          // same from the other side when it finds 'S'.
          if (up) refuse = 1458;
          else
            wu[j] = v, fl[j] |= 2,
            ctype = (r.types[j] == 'I' || r.types[j] == 'B') ? 'N' : 'S';
        } else {
          print_error(r, 1457, static_cast<long long>(r.lineno), t);
          status = -1457;
          break;
        }
        if (refuse != 0) {
          status = line_error(r, refuse);
          break;
        }
        if (needs_value && empty) r.empty_field = true;
        // Types change for the first vector alone, as they are written straight into the model and
        // not into the work arrays.
        if (first && ctype != 0) r.types[j] = ctype;
      }
      status = next_line(r);
      if (status != 0) break;
      if (!is_data_line(r)) break;
      // Loads type, vector name and position for the next pass. If the name differs, the inner
      // loop ends and the outer one finds the head of the new vector ready.
      rest = bound_head(r, type);
      if (std::strcmp(r.f[3], current) != 0) break;
    }
    if (status != 0) break;
    // End of a vector: the implied-bound rules.
    int64_t nfree = 0, nminus = 0, nfixed = 0, nsemi = 0, nint = 0;
    // These rules wait until the vector is complete, because a lower bound may follow the upper
    // one in the file. Applied line by line, they would change bounds that are given later.
    for (int32_t j = 0; j < r.col_count; ++j) {
      const char *cn = nameset_getname(r.cols, j);
      const bool lo = (fl[j] & 1) != 0, up = (fl[j] & 2) != 0;
      if (wl[j] <= -kInf && !up) {
        if (nfree++ < 20) warn(r, "Warning:  Column '%s' in bound '%s' is Free.\n", cn, current);
      }
      // An upper bound of -3 with no lower bound would contradict the default lower bound of 0, so
      // the lower side is opened. An upper bound of exactly 0 leaves the column fixed at 0, with a
      // warning.
      if (up && !lo && wu[j] < 0.0) {
        wl[j] = -kInf;
        if (nminus++ < 20)
          warn(r, "Warning:  Lower bound on column '%s' in bound '%s'\n"
                  "          changed to minus infinity.\n", cn, current);
      }
      if (up && !lo && wu[j] == 0.0) {
        if (nfixed++ < 20) warn(r, "Warning:  Column '%s' in bound '%s' is Fixed.\n", cn, current);
      }
      if (r.types[j] == 'S' && !lo && std::fabs(wu[j]) > 1e-10) {
        wl[j] = 1.0;
        if (nsemi++ < 20)
          warn(r, "Warning:  Lower bound of 1.0 assumed for semi-continuous column \n"
                  "          '%s' in bound '%s'\n", cn, current);
      }
    }
    if (nfree > 20) warn(r, "%lld Column-free warnings not printed.\n", static_cast<long long>(nfree - 20));
    if (nminus > 20) warn(r, "%lld Minus-infinity warnings not printed.\n", static_cast<long long>(nminus - 20));
    if (nfixed > 20) warn(r, "%lld Column-fixed warnings not printed.\n", static_cast<long long>(nfixed - 20));
    if (nsemi > 20) warn(r, "%lld semi-continuous bound warnings not printed.\n", static_cast<long long>(nsemi - 20));
    if (first) {
      std::memcpy(r.lb, wl, static_cast<size_t>(r.col_count) * sizeof(double));
      std::memcpy(r.ub, wu, static_cast<size_t>(r.col_count) * sizeof(double));
      for (int32_t j = 0; j < r.col_count; ++j) {
        char &t = r.types[j];
        if (t != 'I' && t != 'B' && t != 'N') continue;
        for (double b : {r.ub[j], r.lb[j]})
          if (non_integral(b) && nint++ < 20)
            warn(r, "Warning:  Non-integral bound value %g for integer column '%.255s'.\n", b,
                 nameset_getname(r.cols, j));
        if (t == 'N') continue;
        const bool lo = (fl[j] & 1) != 0, up = (fl[j] & 2) != 0;
        // Settles binary against general integer. In an integer block, a column with UP 5 becomes
        // 'I' from 0 to 5, one with LO 0 alone becomes 'I' without an upper limit, and one without
        // any bound stays 'B' and gets the upper bound 1. A column with UI 1 and lower bound 0
        // becomes 'B'.
        if (up && !near(r.ub[j], 1.0)) t = 'I';
        else if (up && r.lb[j] == 0.0) t = 'B';
        if (lo && (r.lb[j] != 0.0 || !near(r.ub[j], 1.0))) t = 'I';
        if (t == 'B') r.ub[j] = 1.0;
      }
      if (nint > 20)
        warn(r, "%lld Bound-integrality warnings not printed.\n", static_cast<long long>(nint - 20));
    } else {
      // Later vectors change nothing; their semi-continuous defaults are not
      // applied to the model either.
    }
    ++vectors;
  }
  zlvsys_free(r.a, &wl);
  zlvsys_free(r.a, &wu);
  zlvsys_free(r.a, &fl);
  if (status != 0) return status;
  if (vectors > 1)
    warn(r, "Warning:  More than one bound set specified. Only the first set is used.\n");
  // RANGES has to come before BOUNDS; the separate code names the wrong order instead of an
  // unknown section.
  if (r.have_line && starts_with(r.line, "RANGES")) return line_error(r, 1474);
  return 0;
}

// ---- closing steps ----

int check_repeated_entries(MpsReaderContext &r) {
  bool repeated = false;
  for (int32_t j = 0; j < r.col_count; ++j) {
    const int64_t b = r.starts[j], e = r.starts[j + 1];
    if (e - b < 2) continue;
    // Sorting by row puts repeated entries side by side, so comparing neighbours finds them. The
    // values move along with their indices.
    mpsutil_sort_int_double(static_cast<int32_t>(e - b), r.ind + b, r.val + b, nullptr);
    for (int64_t k = b + 1; k < e; ++k)
      if (r.ind[k] == r.ind[k - 1]) {
        print_error(r, 1443, nameset_getname(r.cols, j), nameset_getname(r.rows, r.ind[k]));
        repeated = true;
      }
  }
  return repeated ? -1443 : 0;
}

// A column whose name lookup finds another column repeats; the first 20
// are printed, the rest counted.
int check_repeated_columns(MpsReaderContext &r) {
  int64_t repeats = 0;
  for (int32_t j = 0; j < r.col_count; ++j) {
    const char *name = nameset_getname(r.cols, j);
    if (nameset_find(r.cols, name) != j && repeats++ < 20) print_error(r, 1446, name);
  }
  if (repeats > 20) print_error(r, 1478, static_cast<long long>(repeats - 20));
  return repeats > 0 ? -1446 : 0;
}

// Copies a name set into one pointer array and one packed store.
int mpsread_pack_names(MpsReaderContext &r, const NameSet *set, const int32_t *map, int32_t count,
                 int32_t kept, char ***names, char **store, int64_t *bytes) {
  // The names share one block: "X1" and "Y" take 3 + 2 = 5 bytes and start at offsets 0 and 3,
  // with the pointers leading into the block. With a map, names of rows that leave are skipped,
  // and kept must equal the number of map entries that are not negative.
  int64_t total = 0;
  for (int32_t i = 0; i < count; ++i)
    if (map == nullptr || map[i] >= 0) total += static_cast<int64_t>(std::strlen(nameset_getname(set, i))) + 1;
  *names = static_cast<char **>(zlvsys_malloc(r.a, (static_cast<size_t>(kept) + 1) * sizeof(char *)));
  *store = static_cast<char *>(zlvsys_malloc(r.a, static_cast<size_t>(total) + 1));
  if (*names == nullptr || *store == nullptr) return 1001;
  int64_t at = 0;
  for (int32_t i = 0; i < count; ++i) {
    if (map != nullptr && map[i] < 0) continue;
    const char *s = nameset_getname(set, i);
    const size_t len = std::strlen(s) + 1;
    std::memcpy(*store + at, s, len);
    (*names)[map != nullptr ? map[i] : i] = *store + at;
    at += static_cast<int64_t>(len);
  }
  *bytes = total;
  return 0;
}

char *mpsread_copy_string(MpsReaderContext &r, const char *text) {
  const size_t n = std::strlen(text) + 1;
  char *p = static_cast<char *>(zlvsys_malloc(r.a, n));
  if (p != nullptr) std::memcpy(p, text, n);
  return p;
}

// Moves the selected rows of the list (entries in column order) into a new
// row set and takes them out of the model's rows.
template <class Select>
int mpsread_extract_rows(MpsReaderContext &r, int32_t kind, Select selected, ReaderRowSet **out) {
  // With nothing selected the output pointer is left as it was. The selection goes by index in the
  // row list, which does not change here, so several extractions can follow one another.
  int32_t n = 0;
  for (int32_t i = 0; i < r.row_count; ++i) n += selected(i) ? 1 : 0;
  if (n == 0) return 0;
  int32_t *pos = static_cast<int32_t *>(zlvsys_malloc(r.a, (static_cast<size_t>(r.row_count) + 1) * sizeof(int32_t)));
  int64_t *count = static_cast<int64_t *>(zlvsys_calloc(r.a, static_cast<size_t>(n) + 1, sizeof(int64_t)));
  int status = pos != nullptr && count != nullptr ? 0 : 1001;
  ReaderRowSet *set = nullptr;
  if (status == 0) {
    int32_t k = 0;
    for (int32_t i = 0; i < r.row_count; ++i) pos[i] = selected(i) ? k++ : -1;
    for (int64_t e = 0; e < r.nz; ++e)
      if (pos[r.ind[e]] >= 0) ++count[pos[r.ind[e]]];
    int64_t total = 0;
    for (int32_t q = 0; q < n; ++q) total += count[q];
    set = readmat_create_rowset(r.env, n, total, '?', kind, &status);
  }
  if (status == 0) {
    set->row_starts[0] = 0;
    for (int32_t q = 0; q < n; ++q) set->row_starts[q + 1] = set->row_starts[q] + count[q];
    // The counts are reused as write positions: counts 2 and 1 give the starts 0, 2, 3 and the
    // positions 0 and 2. Walking the columns in order then fills each row in ascending column
    // order.
    for (int32_t q = 0; q < n; ++q) count[q] = set->row_starts[q];
    for (int32_t j = 0; j < r.col_count; ++j)
      for (int64_t e = r.starts[j]; e < r.starts[j + 1]; ++e) {
        const int32_t q = pos[r.ind[e]];
        if (q < 0) continue;
        set->col_indices[count[q]] = j;
        set->values[count[q]] = r.val[e];
        ++count[q];
      }
    for (int32_t i = 0; i < r.row_count && status == 0; ++i) {
      const int32_t q = pos[i];
      if (q < 0) continue;
      set->senses[q] = r.senses[i];
      set->rhs[q] = r.rhs[i];
      if (kind == READMAT_KIND_INDICATORS) {
        set->ind_columns[q] = r.ind_col[i];
        set->ind_codes[q] = r.ind_code[i];
      }
      const char *name = nameset_getname(r.rows, i);
      status = nameset_add(r.a, set->names, 1, &name);
      // Takes the row out of the model. Its entries stay in the matrix until hand_over drops them
      // by this mark.
      r.row_map[i] = -1;
    }
    set->row_count = n;
    set->nz_count = set->row_starts[n];
  }
  zlvsys_free(r.a, &pos);
  zlvsys_free(r.a, &count);
  if (status != 0) {
    // On failure the half-filled set is released here and the output pointer is not touched.
    readmat_free_rowset(r.env, &set);
    return status;
  }
  *out = set;
  int32_t k = 0;
  for (int32_t i = 0; i < r.row_count; ++i)
    if (r.row_map[i] >= 0) r.row_map[i] = k++;
  return 0;
}

// Shrinks an output array to count elements; an empty one is released and
// handed on as null. 0 or 1001.
template <class T>
int shrink(MpsReaderContext &r, T **array, int64_t count) {
  if (*array == nullptr) return 0;
  if (count <= 0) {
    zlvsys_free(r.a, array);
    return 0;
  }
  void *q = zlvsys_realloc(r.a, *array, static_cast<size_t>(count) * sizeof(T));
  if (q == nullptr) return 1001;
  *array = static_cast<T *>(q);
  return 0;
}

// Every output array trimmed to what its count needs.
int shrink_output(MpsReaderContext &r, ReaderOutput *o) {
  const int64_t n = o->col_count, m = o->row_count;
  const int64_t nz = o->col_starts != nullptr ? o->col_starts[n] : 0;
  int s = 0;
  // Keeps the first error while the later arrays are still processed, since the argument is
  // evaluated before the status is tested.
  auto step = [&](int status) {
    if (s == 0) s = status;
  };
  step(shrink(r, &o->obj_coefs, n));
  step(shrink(r, &o->lower_bounds, n));
  step(shrink(r, &o->upper_bounds, n));
  step(shrink(r, &o->col_types, n));
  step(shrink(r, &o->col_lengths, n));
  step(shrink(r, &o->col_starts, n + 1));
  // The loader asks for the entry arrays whenever there are rows and
  // columns, also when the matrix is empty: those keep one element.
  const int64_t entry_room = n > 0 && m > 0 && nz == 0 ? 1 : nz;
  step(shrink(r, &o->row_indices, entry_room));
  step(shrink(r, &o->values, entry_room));
  step(shrink(r, &o->rhs, m));
  step(shrink(r, &o->senses, m));
  step(shrink(r, &o->range_values, m));
  step(shrink(r, &o->col_names, n));
  step(shrink(r, &o->row_names, m));
  // The name stores are built at their size; only empty ones go.
  if (o->col_name_bytes == 0) zlvsys_free(r.a, &o->col_name_store);
  if (o->row_name_bytes == 0) zlvsys_free(r.a, &o->row_name_store);
  step(shrink(r, &o->sos_types, o->sos_count));
  step(shrink(r, &o->sos_starts, o->sos_count > 0 ? o->sos_count + 1 : 0));
  step(shrink(r, &o->sos_members, o->sos_nz));
  step(shrink(r, &o->sos_weights, o->sos_nz));
  step(shrink(r, &o->pwl_records, o->pwl_count));
  o->col_capacity = o->col_count;
  o->row_capacity = o->row_count;
  o->nz_capacity = nz;
  return s;
}

int hand_over(MpsReaderContext &r, ReaderOutput *out) {
  // Quadratic constraints, cuts and indicators copy their data out first, while senses, right-hand
  // sides and entries still use the row numbers of the file. The compaction further down destroys
  // that numbering.
  int s0 = complete_qconstrs(r);
  if (s0 != 0) return s0;
  s0 = mpsread_extract_rows(r, READMAT_KIND_ROWS,
                        [&](int32_t i) { return i >= r.uc_begin && i < r.uc_end; },
                        &out->user_cuts);
  if (s0 == 0)
    s0 = mpsread_extract_rows(r, READMAT_KIND_ROWS,
                      [&](int32_t i) { return i >= r.lc_begin && i < r.lc_end; },
                      &out->lazy_constraints);
  if (s0 == 0 && r.indicators > 0)
    s0 = mpsread_extract_rows(r, READMAT_KIND_INDICATORS,
                      [&](int32_t i) { return r.ind_col[i] != kNoIndicator; }, &out->indicators);
  if (s0 != 0) return s0;
  if (r.rhs_name[0] == 0) {
    if (nameset_find(r.cols, "rhs") < 0) {
      std::strcpy(r.rhs_name, "rhs");
      warn(r, "Warning:  Blank RHS name changed to 'rhs'.\n");
    } else {
      warn(r, "Warning:  Blank RHS name unchanged.  Column with name 'rhs' already exists.\n");
    }
  }
  s0 = check_repeated_columns(r);
  if (s0 != 0) return s0;
  if (r.col_count > 2100000000) return 1432;
  int32_t kept = 0;
  for (int32_t i = 0; i < r.row_count; ++i)
    if (r.row_map[i] >= 0) ++kept;
  // Matrix: drop entries of rows that do not stay and renumber the rest.
  int32_t *lengths = static_cast<int32_t *>(zlvsys_malloc(r.a, (static_cast<size_t>(r.col_count) + 1) * sizeof(int32_t)));
  if (lengths == nullptr) return 1001;
  int64_t at = 0;
  for (int32_t j = 0; j < r.col_count; ++j) {
    // Both limits are read before starts[j] is overwritten. The write position does not pass the
    // read position, so the matrix can be compacted in place. With the map -1, 0, 1, a column with
    // entries in rows 0 and 2 keeps one entry, now in row 1.
    const int64_t b = r.starts[j], e = r.starts[j + 1];
    r.starts[j] = at;
    for (int64_t k = b; k < e; ++k) {
      const int32_t m = r.row_map[r.ind[k]];
      if (m < 0) continue;
      r.ind[at] = m;
      r.val[at] = r.val[k];
      ++at;
    }
    lengths[j] = static_cast<int32_t>(at - r.starts[j]);
  }
  r.starts[r.col_count] = at;
  r.nz = at;
  // Rows.
  for (int32_t i = 0; i < r.row_count; ++i) {
    // A kept row's new index is at most its old one, so moving in ascending order does not
    // overwrite a row that is still to be read.
    const int32_t m = r.row_map[i];
    if (m < 0) continue;
    r.rhs[m] = r.rhs[i];
    r.senses[m] = r.senses[i];
    r.ranges[m] = r.ranges[i];
  }
  // From here the lengths belong to the output, so a failure below needs no release of its own.
  out->col_lengths = lengths;
  int s = mpsread_pack_names(r, r.rows, r.row_map, r.row_count, kept, &out->row_names,
                       &out->row_name_store, &out->row_name_bytes);
  if (s == 0)
    s = mpsread_pack_names(r, r.cols, nullptr, r.col_count, r.col_count, &out->col_names,
                     &out->col_name_store, &out->col_name_bytes);
  if (s != 0) return s;
  out->col_count = r.col_count;
  out->row_count = kept;
  out->obj_sense = r.obj_sense;
  out->obj_offset = r.obj_offset;
  if (r.objset != nullptr) {
    // read_rhs stores the constants of the further objectives in their records but keeps the
    // chosen one's apart, so record 0 receives it here.
    r.objset->records[0].offset = r.obj_offset;
    rwutil_link->zlvmultiobj_normalise(r.objset);
    out->objectives = r.objset, r.objset = nullptr;
  }
  out->nz_capacity = r.nz_cap;
  out->col_capacity = r.col_cap;
  out->row_capacity = r.row_cap;
  // Each pointer is cleared as it is handed on, so that release does not free memory which the
  // output now owns. An array added to the reader needs the same pairing.
  out->obj_coefs = r.obj, r.obj = nullptr;
  out->rhs = r.rhs, r.rhs = nullptr;
  out->senses = r.senses, r.senses = nullptr;
  out->col_starts = r.starts, r.starts = nullptr;
  out->row_indices = r.ind, r.ind = nullptr;
  out->values = r.val, r.val = nullptr;
  out->lower_bounds = r.lb, r.lb = nullptr;
  out->upper_bounds = r.ub, r.ub = nullptr;
  out->col_types = r.types, r.types = nullptr;
  out->quad_constraints = r.qcons, r.qcons = nullptr;
  // Range values are passed on if some row has a range; otherwise the array stays behind and
  // release frees it.
  if (r.ranged > 0)
    out->range_values = r.ranges, r.ranges = nullptr;
  if (r.sos_count > 0) {
    out->sos_count = r.sos_count;
    out->sos_nz = r.sos_nz;
    out->sos_types = r.sos_types, r.sos_types = nullptr;
    out->sos_starts = r.sos_starts, r.sos_starts = nullptr;
    out->sos_members = r.sos_members, r.sos_members = nullptr;
    out->sos_weights = r.sos_weights, r.sos_weights = nullptr;
    out->sos_names = r.sos_names, r.sos_names = nullptr;
  }
  out->q_nz = 0;
  if (r.q_beg != nullptr) {
    // Counted from the column lengths, not from q_read, which adds up the entries of all sections,
    // including those that a later section replaced.
    for (int32_t j = 0; j < r.col_count; ++j) out->q_nz += r.q_cnt[j];
    out->q_starts = r.q_beg, r.q_beg = nullptr;
    out->q_lengths = r.q_cnt, r.q_cnt = nullptr;
    out->q_indices = r.q_ind, r.q_ind = nullptr;
    out->q_values = r.q_val, r.q_val = nullptr;
  }
  out->problem_name = mpsread_copy_string(r, r.problem_name);
  out->rhs_name = mpsread_copy_string(r, r.rhs_name);
  out->range_name = mpsread_copy_string(r, r.range_name);
  out->bound_name = mpsread_copy_string(r, r.bound_name);
  if (!out->problem_name || !out->rhs_name || !out->range_name || !out->bound_name) return 1001;
  return shrink_output(r, out);
}

// Runs after success and failure alike and frees what the reader still owns. A new array in the
// context has to be added here as well.
void release(MpsReaderContext &r) {
  socpload_freeqconstrlist(r.env, &r.qcons);
  zlvsys_free(r.a, &r.q_beg);
  zlvsys_free(r.a, &r.q_cnt);
  zlvsys_free(r.a, &r.q_ind);
  zlvsys_free(r.a, &r.q_val);
  rwutil_link->zlvmultiobj_free(r.env, &r.objset);
  zlvsys_free(r.a, &r.attrs);
  zlvsys_free(r.a, &r.obj_of_row);
  zlvsys_free(r.a, &r.obj_caps);
  nameset_free(r.a, &r.rows);
  nameset_free(r.a, &r.cols);
  zlvsys_free(r.a, &r.senses);
  zlvsys_free(r.a, &r.kinds);
  zlvsys_free(r.a, &r.rhs);
  zlvsys_free(r.a, &r.ranges);
  zlvsys_free(r.a, &r.row_map);
  zlvsys_free(r.a, &r.obj);
  zlvsys_free(r.a, &r.lb);
  zlvsys_free(r.a, &r.ub);
  zlvsys_free(r.a, &r.starts);
  zlvsys_free(r.a, &r.types);
  zlvsys_free(r.a, &r.ind);
  zlvsys_free(r.a, &r.val);
  zlvsys_free(r.a, &r.line);
  nameset_free(r.a, &r.sos_names);
  zlvsys_free(r.a, &r.ind_col);
  zlvsys_free(r.a, &r.ind_code);
  zlvsys_free(r.a, &r.sos_types);
  zlvsys_free(r.a, &r.sos_starts);
  zlvsys_free(r.a, &r.sos_members);
  zlvsys_free(r.a, &r.sos_weights);
}

// Opening sections: NAME, OBJSENSE, OBJNAME, REFROW.
// Skips data lines and reports headers other than the given ones.
int walk_to(MpsReaderContext &r, const char *const *stops, int nstops) {
  for (;;) {
    // The end of the file is no error here; the reader of the next required section finds no line
    // and reports it with its own code.
    if (!r.have_line) return 0;
    if (!is_data_line(r)) {
      for (int k = 0; k < nstops; ++k)
        if (starts_with(r.line, stops[k])) return 0;
      const int n = static_cast<int>(std::strcspn(r.line, "\r\n"));
      warn(r, "Warning, line %lld:  %.*s section illegal or out of order.\n",
           static_cast<long long>(r.lineno), n, r.line);
    }
    const int s = next_line(r);
    if (s != 0) return s;
  }
}

int read_opening(MpsReaderContext &r) {
  int s = next_line(r);
  if (s != 0) return s;
  if (!r.have_line || !starts_with(r.line, "NAME")) return line_error(r, 1441);
  // The name starts one character after the keyword.
  const size_t len = std::strlen(r.line);
  // A line shorter than five characters gives its end mark as the position, and so an empty
  // problem name.
  name_field(r, r.line + (len < 5 ? len : 5), r.problem_name);
  s = next_line(r);
  if (s != 0) return s;
  static const char *const all[] = {"OBJSENSE", "OBJNAME", "REFROW", "ROWS"};
  s = walk_to(r, all, 4);
  if (s != 0) return s;
  bool sense_given = false;
  if (r.have_line && starts_with(r.line, "OBJSENSE")) {
    s = next_line(r);
    if (s != 0) return s;
    // An OBJSENSE header followed directly by another header gives no direction, and minimization
    // stays in force.
    if (is_data_line(r)) {
      const char *p = r.line;
      while (*p != 0 && (r.table[static_cast<unsigned char>(*p)] & MPSUTIL_FIELD) == 0) ++p;
      if (starts_with(p, "MAX")) {
        r.obj_sense = -1;
        results(r, "Specified objective sense: MAXIMIZE\n");
      } else if (starts_with(p, "MIN")) {
        r.obj_sense = 1;
        results(r, "Specified objective sense: MINIMIZE\n");
      } else {
        char text[256];
        name_field(r, p, text);
        return line_error_text(r, 1487, text);
      }
      sense_given = true;
      s = next_line(r);
      if (s != 0) return s;
      // Leaves out OBJSENSE from the headers looked for. Each opening section can thus be followed
      // only by the ones after it in the list, and an earlier header is reported as out of order
      // and skipped.
      s = walk_to(r, all + 1, 3);
      if (s != 0) return s;
    }
  }
  if (!sense_given) results(r, "Selected objective sense:  MINIMIZE\n");
  if (r.have_line && starts_with(r.line, "OBJNAME")) {
    s = next_line(r);
    if (s != 0) return s;
    if (is_data_line(r)) {
      name_field(r, r.line, r.obj_name);
      s = next_line(r);
      if (s != 0) return s;
      s = walk_to(r, all + 2, 2);
      if (s != 0) return s;
    }
  }
  if (r.have_line && starts_with(r.line, "REFROW")) {
    s = next_line(r);
    if (s != 0) return s;
    if (is_data_line(r)) {
      name_field(r, r.line, r.ref_row);
      s = next_line(r);
      // No search follows here: the line after the reference row's name must already be the ROWS
      // header, or read_rows fails with 1471.
      if (s != 0) return s;
    }
  }
  return 0;
}

// The sequence is fixed by what each step looks up: columns need the row names and the chosen
// objective, bounds and sets need the column names, and quadratic constraints and indicators need
// the final senses and the cut ranges.
int read_all(MpsReaderContext &r, ReaderOutput *out) {
  int s = read_opening(r);
  if (s != 0) return s;
  int32_t first_n = -1;
  s = read_rows(r, &first_n);
  if (s != 0) return s;
  s = mpsread_read_cut_rows(r, "USERCUTS", &r.uc_begin, &r.uc_end);
  if (s == 0) s = mpsread_read_cut_rows(r, "LAZYCONS", &r.lc_begin, &r.lc_end);
  if (s != 0) return s;
  s = choose_objective(r, first_n);
  if (s != 0) return s;
  s = mpsread_read_columns(r);
  if (s != 0) return s;
  s = read_rhs(r);
  if (s == 0) s = read_ranges(r);
  if (s != 0) return s;
  if (!after_ranges_ok(r)) return line_error(r, 1473);
  s = mpsread_read_bounds(r);
  if (s != 0) return s;
  if (r.have_line && starts_with(r.line, "SOS")) {
    s = read_sos_section(r);
    if (s != 0) return s;
  }
  // Drops sets opened by markers when none has a member. read_sos_section does so itself, but it
  // does not run for a file without that section.
  if (r.sos_nz == 0) r.sos_count = 0;
  // Sections for the objective and for constraints may repeat and alternate; each call leaves the
  // next header in the buffer for the test.
  while (s == 0 && r.have_line &&
         (starts_with(r.line, "QMATRIX") || starts_with(r.line, "QUADOBJ") ||
          starts_with(r.line, "QCMATRIX")))
    s = starts_with(r.line, "QCMATRIX") ? read_qconstr_q(r) : read_objective_q(r);
  if (s == 0 && r.have_line && starts_with(r.line, "INDICATORS")) s = read_indicators(r);
  if (s == 0 && r.have_line && starts_with(r.line, "PWLNAM")) s = mpsread_read_pwl(r, out);
  if (s != 0) return s;
  // A file that ends without ENDATA is accepted with a warning, while an unexpected section in its
  // place is an error.
  if (!r.have_line) {
    warn(r, "Warning, line %lld:  'ENDATA' missing.\n", static_cast<long long>(r.lineno));
  } else if (!starts_with(r.line, "ENDATA")) {
    return line_error(r, 1462);
  }
  // Must come before hand_over, because it prints row names by the numbering of the file, which
  // the compaction replaces.
  s = check_repeated_entries(r);
  if (s != 0) return s;
  s = hand_over(r, out);
  // Runs on the output, as types, bounds and column names have left the reader by then.
  if (s == 0 && out->indicators != nullptr)
    s = mpsutil_check_indicator_columns(r.env, out->col_names, out->indicators->ind_columns,
                                        out->indicators->row_count, out->col_types,
                                        out->lower_bounds, out->upper_bounds);
  if (s != 0) return s;
  if (r.empty_field) warn(r, "Warning:  Empty numeric fields read as zeros.\n");
  return 0;
}

}  // namespace

// Reads a whole file into the output. The capacities in the output are inputs, used as starting
// sizes for the arrays, so they must be set before the call. The result is 0, a code, or a negated
// code whose message is already printed.
int mpsread_read(ZLVENV *env, const char *file_name, ZLVFILE *stream, ReaderOutput *out) {
  if (env == nullptr) return 1002;
  if (file_name == nullptr || stream == nullptr || out == nullptr) return 1004;
  if (out->q_nz < 0) return 1003;
  MpsReaderContext r;
  r.env = env;
  r.a = env->allocator;
  r.stream = stream;
  r.verbose = int_param(env, 1117) != 0;
  r.clock = detmt_state_clock(env->det);
  r.rows_in = out->row_capacity;
  r.cols_in = out->col_capacity;
  r.nz_in = out->nz_capacity;
  r.line = static_cast<char *>(zlvsys_malloc(r.a, MPSUTIL_LINE_BUFFER));
  if (r.line == nullptr) return 1001;
  r.line[0] = 0;
  mpsutil_init_class_table(r.table);
  message_printf(env, env_log_channel(env), "\n");
  int s = read_all(r, out);
  if (r.truncations > 20)
    warn(r, "%lld truncation warning messages not printed.\n",
         static_cast<long long>(r.truncations - 20));
  // The reader's leftovers go first. Pointers that hand_over has moved are null here, so the
  // output stays intact.
  release(r);
  if (s != 0) {
    // A failed read may have filled the output in part, for example with piecewise-linear records,
    // so it is released as a whole and the caller does not get half a model.
    readmat_free_output(env, out);
    out->q_nz = 0;
  }
  return s;
}
