// Reader of XML solution files.
#include "zelvo/fileio/xmlread.h"

#include "zelvo/fileio/zlvxmlbind.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "zelvo/env/env.h"
#include "zelvo/fileio/mpsutil.h"
#include "zelvo/model/ouris.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/error.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/nameset32.h"
#include "zelvo/runtime/zlvio.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/runtime/zlvtlsallocator.h"

namespace {

// Warnings printed per read. Later ones are counted without being printed, and the surplus is
// reported in one line at the end.
constexpr int kWarnLimit = 20;
// Bytes requested per read. The value is cast to int for the parser's buffer calls, so it must
// stay within int range.
constexpr size_t kBlock = 10000;

// Entries of one kind (columns or rows) as read.
struct XmlEntryTable {
  int32_t n = 0;
  const char *const *names = nullptr;
  // Positions 0..n-1 ordered by name for the lookup; stays null when the caller gave no names, and
  // entries are then found by index.
  int32_t *sorted = nullptr;
  int32_t *status = nullptr;
  double *primary = nullptr;
  double *secondary = nullptr;
  // -1 until an entry for the position is stored, then 1; used to detect repeated entries.
  int32_t *seen = nullptr;
  // Attributes of each kind that were read. xmlread_read_solution hands an array to the caller
  // when its count is above zero, which tells "all values were 0" from "the file had no such
  // values".
  int64_t statuses_read = 0, primaries_read = 0, secondaries_read = 0;
};

struct SolutionReadState {
  ZLVENV *env;
  XML_Parser parser;
  // First element failure, 0 while there is none. Parsing continues after it and feed returns it
  // at the end of the stream.
  int status = 0;
  unsigned char table[256];
  XmlEntryTable cols, rows;
  int64_t warnings = 0;
  bool in_variables = false, in_constraints = false, in_first = false;
  int solutions = 0;
};

// Allocates one item more than asked, so n = 0 does not request zero bytes and a null result can
// be read as out of memory by the callers.
template <class T>
T *alloc(Allocator *a, int32_t n) {
  return static_cast<T *>(zlvsys_malloc(a, (static_cast<size_t>(n) + 1) * sizeof(T)));
}

// On 1001 the blocks already obtained stay in the table; the caller runs free_entry_table on
// success and failure alike.
int xmlread_new_entry_table(ZLVENV *env, int32_t n, const char *const *names, XmlEntryTable *t) {
  Allocator *a = env->allocator;
  t->n = n;
  t->names = names;
  t->status = alloc<int32_t>(a, n);
  t->primary = alloc<double>(a, n);
  t->secondary = alloc<double>(a, n);
  t->seen = alloc<int32_t>(a, n);
  if (names != nullptr) t->sorted = alloc<int32_t>(a, n);
  if (t->status == nullptr || t->primary == nullptr || t->secondary == nullptr ||
      t->seen == nullptr || (names != nullptr && t->sorted == nullptr))
    return 1001;
  // These defaults are what the caller sees for a position the file does not mention: status 0 and
  // both values 0.0.
  for (int32_t i = 0; i < n; ++i) {
    t->status[i] = 0;
    t->primary[i] = 0.0;
    t->secondary[i] = 0.0;
    t->seen[i] = -1;
    if (t->sorted != nullptr) t->sorted[i] = i;
  }
  // The identity permutation is sorted once here because read_entry passes it to
  // mpsutil_name_lookup for every named entry.
  if (t->sorted != nullptr)
    mpsutil_sort_names(n, names, t->sorted, detmt_state_clock(env->det));
  return 0;
}

void free_entry_table(Allocator *a, XmlEntryTable *t) {
  zlvsys_free(a, &t->sorted);
  zlvsys_free(a, &t->status);
  zlvsys_free(a, &t->primary);
  zlvsys_free(a, &t->secondary);
  zlvsys_free(a, &t->seen);
}

long long current_line(const SolutionReadState *st) {
  return static_cast<long long>(zlvxml_GetCurrentLineNumber(st->parser));
}

void warn(SolutionReadState *st, const char *format, ...) {
  // The counter rises even when nothing is printed. The 20th warning finds 19 and is printed; the
  // 21st finds 20 and is just counted.
  if (st->warnings++ >= kWarnLimit) return;
  va_list ap;
  va_start(ap, format);
  message_vprintf(st->env, env_warning_channel(st->env), format, ap);
  va_end(ap);
}

// A failed element is dropped and reading goes on, so that the messages of
// later elements are printed too. The first failure is kept and fails the
// read: a later element must not clear it and turn a refused file into a
// success.
void fail(SolutionReadState *st, int status) {
  if (st->status == 0) st->status = status;
}

// One "variable" or "constraint" entry.
void read_entry(SolutionReadState *st, XmlEntryTable *t, const XML_Char **attrs, bool variable) {
  const char *name = nullptr, *index = nullptr, *status = nullptr, *primary = nullptr,
             *secondary = nullptr;
  // The parser passes attributes as alternating name and value pointers ended by a null, hence the
  // step of two. Unknown attributes are ignored.
  for (int k = 0; attrs[k] != nullptr && attrs[k + 1] != nullptr; k += 2) {
    const char *a = attrs[k], *v = attrs[k + 1];
    if (std::strcmp(a, "name") == 0) name = v;
    else if (std::strcmp(a, "index") == 0) index = v;
    else if (std::strcmp(a, "status") == 0) status = v;
    else if (std::strcmp(a, variable ? "value" : "slack") == 0) primary = v;
    else if (std::strcmp(a, variable ? "reducedCost" : "dual") == 0) secondary = v;
  }
  const long long line = current_line(st);
  int32_t pos = -1;
  bool by_name = false;
  // A name wins over an index, but counts only when the caller supplied names. A file with both
  // attributes can therefore still be read by index for an unnamed problem.
  if (name != nullptr && t->names != nullptr) {
    pos = mpsutil_name_lookup(st->env, t->names, name, t->sorted, t->n);
    if (pos < 0 || pos >= t->n) {
      warn(st, variable ? "Warning, line %lld: '%.255s' is not a variable.\n"
                        : "Warning, line %lld: '%.255s' is not a constraint.\n",
           line, name);
      // An unknown name costs a warning, not the read. Returning here also skips the entry's
      // numbers, so they are neither checked nor counted.
      return;
    }
    by_name = true;
  } else if (index != nullptr) {
    int32_t v = 0;
    const int s = mpsutil_read_int(st->env, index, st->table, line, 0, &v);
    if (s != 0) return fail(st, s);
    if (v < 0 || v >= t->n) {
      warn(st, variable ? "Warning, line %lld: Variable index '%lld' out of range.\n"
                        : "Warning, line %lld: Constraint index '%lld' out of range.\n",
           line, static_cast<long long>(v));
      return;
    }
    pos = v;
  }
  // An attribute that is absent leaves 0.0 here, and that 0.0 is stored below like a value that
  // was read.
  double p = 0.0, q = 0.0;
  if (primary != nullptr) {
    const int s = mpsutil_read_number(st->env, primary, st->table, line, &p);
    if (s != 0) return fail(st, s);
    ++t->primaries_read;
  }
  if (secondary != nullptr) {
    const int s = mpsutil_read_number(st->env, secondary, st->table, line, &q);
    if (s != 0) return fail(st, s);
    ++t->secondaries_read;
  }
  // -1 marks an entry without a status attribute, distinct from the 0 of a position that has no
  // entry at all.
  int32_t code = -1;
  if (status != nullptr) {
    ++t->statuses_read;
    // The position in this list is the stored code: LL gives 0, BS 1, UL 2 and SB 3. Reordering
    // the list would change the statuses handed to the caller.
    static const char *const kCodes[] = {"LL", "BS", "UL", "SB"};
    for (int c = 0; c < 4; ++c)
      if (std::strcmp(status, kCodes[c]) == 0) code = c;
    if (code < 0) {
      const char *f = error_format(st->env, 1551);
      if (f != nullptr) {
        char format[ERROR_TEXT_CAPACITY];
        std::snprintf(format, sizeof format, "%s", f);
        message_printf(st->env, env_error_channel(st->env), format, line, status);
      }
      // Negated because the message has been printed here already.
      return fail(st, -1551);
    }
  }
  // An entry with neither a usable name nor an index is dropped at this late point, so a malformed
  // number or status in it still fails the read.
  if (pos < 0) return;
  // A repeated entry is reported and then replaces the earlier one as a whole. If the first gave
  // value="3" and the second gives just reducedCost="1", the position ends with value 0.0, reduced
  // cost 1 and status -1.
  if (t->seen[pos] != -1) {
    if (by_name)
      warn(st, "Warning, line %lld: repeated entry for '%.255s'.\n", line, name);
    else
      warn(st, "Warning, line %lld: repeated entry for index %lld.\n", line,
           static_cast<long long>(pos));
  }
  t->seen[pos] = 1;
  t->status[pos] = code;
  t->primary[pos] = p;
  t->secondary[pos] = q;
}

// For columns, primary holds "value" and secondary "reducedCost"; for rows they hold "slack" and
// "dual".
void xmlread_variable_entry(SolutionReadState *st, const XML_Char **attrs) { read_entry(st, &st->cols, attrs, true); }

void xmlread_constraint_entry(SolutionReadState *st, const XML_Char **attrs) {
  read_entry(st, &st->rows, attrs, false);
}

// Parser callback for opening tags. Entries count only inside their own list element of the first
// ZELVOSolution; the flags set here are cleared by xmlread_solution_end.
void XMLCALL xmlread_solution_start(void *data, const XML_Char *el, const XML_Char **attrs) {
  auto *st = static_cast<SolutionReadState *>(static_cast<void *>(data));
  if (std::strcmp(el, "ZELVOSolution") == 0) {
    // Later solutions are counted for the closing warning but do not set in_first, so their
    // contents are skipped while the parser still checks their syntax.
    if (st->solutions++ == 0) st->in_first = true;
    return;
  }
  if (!st->in_first) return;
  if (std::strcmp(el, "variables") == 0) st->in_variables = true;
  else if (std::strcmp(el, "linearConstraints") == 0) st->in_constraints = true;
  else if (std::strcmp(el, "variable") == 0 && st->in_variables) xmlread_variable_entry(st, attrs);
  else if (std::strcmp(el, "constraint") == 0 && st->in_constraints) xmlread_constraint_entry(st, attrs);
}

void XMLCALL xmlread_solution_end(void *data, const XML_Char *el) {
  auto *st = static_cast<SolutionReadState *>(data);
  if (std::strcmp(el, "ZELVOSolution") == 0) st->in_first = false;
  else if (std::strcmp(el, "variables") == 0) st->in_variables = false;
  else if (std::strcmp(el, "linearConstraints") == 0) st->in_constraints = false;
}

// The parser's memory callbacks receive no user pointer, so they reach the environment's allocator
// through zlvtlsallocator. It has to be set before the parser is created and stay set until the
// parser is freed.
void *xml_malloc(size_t n) { return zlvtlsallocator_malloc(n); }
void *xml_realloc(void *p, size_t n) { return zlvtlsallocator_realloc(p, n); }
void xml_free(void *p) { zlvtlsallocator_free(p); }

// Feeds the stream to the parser in blocks.
int feed(ZLVENV *env, ZLVFILE *stream, XML_Parser parser, SolutionReadState *st) {
  for (;;) {
    // The buffer belongs to the parser and is filled in place; it must be fetched anew for each
    // block and is not freed here.
    void *buf = zlvxml_GetBuffer(parser, static_cast<int>(kBlock));
    if (buf == nullptr) return 1001;
    const size_t got = zlvio_read(buf, 1, kBlock, stream);
    int flag = 0;
    int s = zlvio_check_error(stream, &flag);
    if (s != 0) return s;
    int eof = 0;
    s = zlvio_at_eof(stream, &eof);
    if (s != 0) return s;
    // An empty read counts as the end even if the stream does not say so, otherwise the loop could
    // go on without progress.
    if (got == 0) eof = 1;
    // The last argument marks the final block. With it the parser also reports a document that
    // ends too early, such as one with an unclosed element.
    if (zlvxml_ParseBuffer(parser, static_cast<int>(got), eof) == XML_STATUS_ERROR) {
      const char *f = error_format(env, 1425);
      if (f != nullptr) {
        char format[ERROR_TEXT_CAPACITY];
        std::snprintf(format, sizeof format, "%s", f);
        message_printf(env, env_error_channel(env), format,
                       static_cast<long long>(zlvxml_GetCurrentLineNumber(parser)),
                       zlvxml_ErrorString(zlvxml_GetErrorCode(parser)));
      }
      // A syntax error is returned at once and takes precedence over an element failure kept in
      // st->status.
      return -1425;
    }
    // An element failure surfaces here, after the whole stream has been parsed and all messages
    // had their chance to be printed.
    if (eof) return st->status;
  }
}

}  // namespace

int xmlread_read_solution(ZLVENV *env, ZLVFILE *stream, int32_t ncols, int32_t nrows,
                          const char *const *colnames, const char *const *rownames,
                          int32_t **cstat, int32_t **rstat, double **x, double **slack,
                          double **dj, double **pi) {
  // With 1002 and 1004 the output pointers are left untouched; from the checks after that on, they
  // are null unless the read succeeds and fills them.
  if (!ouris_is_env(env)) return 1002;
  if (cstat == nullptr || rstat == nullptr || x == nullptr || slack == nullptr || dj == nullptr ||
      pi == nullptr)
    return 1004;
  *cstat = *rstat = nullptr;
  *x = *slack = *dj = *pi = nullptr;
  if (ncols < 0 || nrows < 0) return 1003;
  Allocator *a = env->allocator;
  SolutionReadState st;
  st.env = env;
  mpsutil_init_class_table(st.table);
  int s = xmlread_new_entry_table(env, ncols, colnames, &st.cols);
  if (s == 0) s = xmlread_new_entry_table(env, nrows, rownames, &st.rows);
  const Allocator *saved = &zlvtlsallocator_none;
  // From here on there is no early return: a failure in s skips the later steps, but the allocator
  // is always restored and both tables are freed.
  zlvtlsallocator_save(&saved, a);
  XML_Parser parser = nullptr;
  if (s == 0) {
    const XML_Memory_Handling_Suite suite = {xml_malloc, xml_realloc, xml_free};
    parser = zlvxml_ParserCreate_MM(nullptr, &suite, nullptr);
    // A null parser has two causes: with the XML library bound it is lack of memory (1001),
    // otherwise the library is not available (1426).
    if (parser == nullptr) s = zlvxml_bound() ? 1001 : 1426;
  }
  if (s == 0) {
    st.parser = parser;
    zlvxml_SetUserData(parser, &st);
    zlvxml_SetElementHandler(parser, xmlread_solution_start, xmlread_solution_end);
    s = feed(env, stream, parser, &st);
  }
  // The parser must go before the allocator is restored, since freeing it calls xml_free, which
  // uses the allocator set above.
  if (parser != nullptr) zlvxml_ParserFree(parser);
  zlvtlsallocator_restore_saved(&saved);
  // With 23 warnings, 20 were printed and this line reports 3.
  if (st.warnings > kWarnLimit)
    message_printf(env, env_warning_channel(env), "%lld warnings not printed.\n",
                   static_cast<long long>(st.warnings - kWarnLimit));
  if (st.solutions > 1)
    message_printf(env, env_warning_channel(env),
                   "Warning: more than one solution read, only first one processed.\n");
  if (s == 0) {
    // Passes an array to the caller if at least one attribute of its kind was read; otherwise the
    // output stays null.
    auto hand = [](double **out, double *&arr, int64_t read) {
      if (read > 0) {
        *out = arr;
        // Ownership has moved, so the table forgets the block and free_entry_table does not
        // release what the caller now holds.
        arr = nullptr;
      }
    };
    hand(x, st.cols.primary, st.cols.primaries_read);
    hand(dj, st.cols.secondary, st.cols.secondaries_read);
    hand(slack, st.rows.primary, st.rows.primaries_read);
    hand(pi, st.rows.secondary, st.rows.secondaries_read);
    // Both status arrays are handed over together: a status on a single column is enough, and the
    // row array may then be all defaults. A problem with no columns and no rows gets both too, as
    // there is no entry that could carry a status.
    if (st.cols.statuses_read + st.rows.statuses_read > 0 || (ncols == 0 && nrows == 0)) {
      *cstat = st.cols.status;
      *rstat = st.rows.status;
      st.cols.status = nullptr;
      st.rows.status = nullptr;
    }
  }
  free_entry_table(a, &st.cols);
  free_entry_table(a, &st.rows);
  return s;
}

namespace {

struct MipStartReadState {
  ZLVENV *env;
  Allocator *a;
  XML_Parser parser;
  int64_t warnings = 0;
  int status = 0;
  unsigned char table[256];
  int32_t ncols = 0;
  const char *const *names = nullptr;
  int32_t *sorted = nullptr;
  int64_t *position = nullptr;  // entry of each column in the current start, -1 none
  // Start k begins at entry begins[k] and runs to begins[k + 1], or to the entry count for the
  // last start.
  int64_t *begins = nullptr;
  int32_t *indices = nullptr;
  double *values = nullptr;
  int32_t *efforts = nullptr;
  int32_t *levels = nullptr;
  int32_t starts = 0;
  int64_t entries = 0;
  // Capacity of efforts, levels and name_at in starts; entry_cap is the same for indices and
  // values in entries. Each is raised only after all its arrays have grown.
  int32_t start_cap = 0;
  int64_t entry_cap = 0;
  // Start names: offsets into one growing store, -1 for an unnamed start.
  int64_t *name_at = nullptr;
  char *name_store = nullptr;
  int64_t name_bytes = 0, name_cap = 0;
  bool in_variables = false, in_solution = false;
  bool stopped = false;  // the parse was ended by a handler
  int header = 0;  // 0 waiting for the first header, 1 seen, 2 failed
};

// A failed element (a value that does not convert) is dropped and reading
// goes on; the first failure is kept and fails the read.
void mfail(MipStartReadState *st, int status) {
  if (st->status == 0) st->status = status;
}

// Failures that end the parse: a missing header, and a failed growth, after
// which the arrays have no room for what follows.
void mstop(MipStartReadState *st, int status) {
  mfail(st, status);
  st->stopped = true;
  // XML_FALSE makes the stop final. The parser then returns an error status from the running
  // ParseBuffer call, which the read loop tells from a syntax error by the stopped flag.
  zlvxml_StopParser(st->parser, XML_FALSE);
}

void mwarn(MipStartReadState *st, const char *format, ...) {
  if (st->warnings++ >= kWarnLimit) return;
  va_list ap;
  va_start(ap, format);
  message_vprintf(st->env, env_warning_channel(st->env), format, ap);
  va_end(ap);
}

template <class T>
bool grow(Allocator *a, T **p, int64_t n) {
  void *q = *p == nullptr ? zlvsys_malloc(a, static_cast<size_t>(n) * sizeof(T))
                          : zlvsys_realloc(a, *p, static_cast<size_t>(n) * sizeof(T));
  // On failure *p still points to the old block, which keeps its contents and its owner.
  if (q == nullptr) return false;
  *p = static_cast<T *>(q);
  return true;
}

void open_start(MipStartReadState *st) {
  // Clears the column positions of the previous start by walking its entries, so the cost follows
  // the size of that start and not the number of columns. Without it, a column used in two starts
  // would be taken for a repeated entry.
  if (st->starts > 0)
    for (int64_t e = st->begins[st->starts - 1]; e < st->entries; ++e)
      st->position[st->indices[e]] = -1;
  if (st->starts >= st->start_cap) {
    // The added 1 lets growth begin from zero: capacities run 0, 1, 3, 7.
    const int32_t cap = 2 * st->start_cap + 1;
    if (!grow(st->a, &st->begins, cap + 1) || !grow(st->a, &st->efforts, cap) ||
        !grow(st->a, &st->levels, cap) || !grow(st->a, &st->name_at, cap))
      return mstop(st, 1001);
    // Set last: if one of the growths above fails, the old capacity still holds for every array,
    // including those already enlarged.
    st->start_cap = cap;
  }
  st->begins[st->starts] = st->entries;
  // Defaults for a start whose header gives no effort level, write level or name.
  st->efforts[st->starts] = 0;
  st->levels[st->starts] = 1;
  st->name_at[st->starts] = -1;
  ++st->starts;
  st->in_solution = true;
}

void read_header(MipStartReadState *st, const XML_Char **attrs) {
  const long long line = static_cast<long long>(zlvxml_GetCurrentLineNumber(st->parser));
  // The start being read. The handler calls this inside an open solution, so there is at least one
  // start and k is not negative.
  const int32_t k = st->starts - 1;
  for (int i = 0; attrs[i] != nullptr && attrs[i + 1] != nullptr; i += 2) {
    const char *a = attrs[i], *v = attrs[i + 1];
    if (std::strcmp(a, "solutionName") == 0) {
      // Counts the terminating NUL, so each name in the store is a complete string.
      const int64_t len = static_cast<int64_t>(std::strlen(v)) + 1;
      if (st->name_bytes + len > st->name_cap) {
        // Doubling after adding the length makes room for any name: an empty store and a name of 5
        // characters give 2 * (0 + 6) = 12 bytes.
        const int64_t cap = 2 * (st->name_cap + len);
        if (!grow(st->a, &st->name_store, cap)) return mstop(st, 1001);
        st->name_cap = cap;
      }
      std::memcpy(st->name_store + st->name_bytes, v, static_cast<size_t>(len));
      // An offset rather than a pointer, because a later growth may move the store.
      st->name_at[k] = st->name_bytes;
      st->name_bytes += len;
    } else if (std::strcmp(a, "MIPStartEffortLevel") == 0 || std::strcmp(a, "writeLevel") == 0) {
      // Both attributes share this branch; the first letter, 'M' or not, then picks the efforts or
      // the levels array.
      int32_t x = 0;
      const int s = mpsutil_read_int(st->env, v, st->table, line, 0, &x);
      if (s != 0) return mfail(st, s);
      (a[0] == 'M' ? st->efforts : st->levels)[k] = x;
    }
  }
  st->header = 1;
}

void read_variable(MipStartReadState *st, const XML_Char **attrs) {
  const char *name = nullptr, *index = nullptr, *value = nullptr;
  for (int i = 0; attrs[i] != nullptr && attrs[i + 1] != nullptr; i += 2) {
    if (std::strcmp(attrs[i], "name") == 0) name = attrs[i + 1];
    else if (std::strcmp(attrs[i], "index") == 0) index = attrs[i + 1];
    else if (std::strcmp(attrs[i], "value") == 0) value = attrs[i + 1];
  }
  const long long line = static_cast<long long>(zlvxml_GetCurrentLineNumber(st->parser));
  int32_t col = -1;
  bool by_name = false;
  if (name != nullptr && st->names != nullptr) {
    col = mpsutil_name_lookup(st->env, st->names, name, st->sorted, st->ncols);
    if (col < 0 || col >= st->ncols)
      return mwarn(st, "Warning, line %lld: '%.255s' is not a variable.\n", line, name);
    by_name = true;
  } else if (index != nullptr) {
    const int s = mpsutil_read_int(st->env, index, st->table, line, 0, &col);
    if (s != 0) return mfail(st, s);
    if (col < 0 || col >= st->ncols)
      return mwarn(st, "Warning, line %lld: Variable index '%lld' out of range.\n", line,
                   static_cast<long long>(col));
  } else {
    // Without a usable name or an index the entry is ignored silently, before its value is looked
    // at.
    return;
  }
  // Stored as it is for an entry without a value attribute; the entry itself is kept.
  double v = 1e20;
  if (value != nullptr) {
    const int s = mpsutil_read_number(st->env, value, st->table, line, &v);
    if (s != 0) return mfail(st, s);
  }
  // A column appears at most once per start: a repeated entry overwrites the value at its first
  // place and adds nothing to the count.
  const int64_t at = st->position[col];
  if (at >= 0) {
    if (by_name)
      mwarn(st, "Warning, line %lld: repeated entry for '%.255s'.\n", line, name);
    else
      mwarn(st, "Warning, line %lld: repeated entry for variable index %lld.\n", line,
            static_cast<long long>(col));
    st->values[at] = v;
    return;
  }
  // Grows while one slot is still free. With capacity 10 the ninth entry fits as is, and the tenth
  // raises the capacity to 1.2 * 10 + 10 = 22; an initial capacity of 0 becomes 10.
  if (st->entry_cap - st->entries < 2) {
    const int64_t cap = static_cast<int64_t>(1.2 * static_cast<double>(st->entry_cap) + 10.0);
    if (!grow(st->a, &st->indices, cap) || !grow(st->a, &st->values, cap)) return mstop(st, 1001);
    st->entry_cap = cap;
  }
  st->indices[st->entries] = col;
  st->values[st->entries] = v;
  // The column remembers the slot just filled, then the count rises: the third entry overall gets
  // position 2.
  st->position[col] = st->entries++;
}

void XMLCALL xmlread_mipstart_start(void *data, const XML_Char *el, const XML_Char **attrs) {
  auto *st = static_cast<MipStartReadState *>(data);
  // After a missing header, nothing further is taken from the document.
  if (st->header == 2) return;
  // Outside a solution just the opening ZELVOSolution tag matters; it adds a start and gives later
  // elements a place to store into.
  if (!st->in_solution) {
    if (std::strcmp(el, "ZELVOSolution") == 0) open_start(st);
    return;
  }
  // The first element inside the first solution has to be the header. Once a header has been read,
  // this check no longer applies to later solutions.
  if (st->header == 0 && std::strcmp(el, "header") != 0) {
    st->header = 2;
    const char *f = error_format(st->env, 1425);
    if (f != nullptr) {
      char format[ERROR_TEXT_CAPACITY];
      std::snprintf(format, sizeof format, "%s", f);
      message_printf(st->env, env_error_channel(st->env), format,
                     static_cast<long long>(zlvxml_GetCurrentLineNumber(st->parser)),
                     "header section is missing");
    }
    return mstop(st, -1425);
  }
  if (std::strcmp(el, "header") == 0) read_header(st, attrs);
  else if (std::strcmp(el, "variables") == 0) st->in_variables = true;
  else if (std::strcmp(el, "variable") == 0 && st->in_variables) read_variable(st, attrs);
}

void XMLCALL xmlread_mipstart_end(void *data, const XML_Char *el) {
  auto *st = static_cast<MipStartReadState *>(data);
  // placeholder
  if (std::strcmp(el, "ZELVOSolution") == 0) st->in_solution = false;
  else if (std::strcmp(el, "variables") == 0) st->in_variables = false;
}

}  // namespace

int xmlread_read_mipstarts(ZLVENV *env, ZLVFILE *stream, int32_t ncols,
                           const char *const *colnames, int32_t *mcnt, int64_t *nzcnt,
                           int64_t **begins, int32_t **indices, double **values,
                           int32_t **efforts, int32_t **levels, char ***names, char **store,
                           int32_t *start_cap, int64_t *entry_cap) {
  if (!ouris_is_env(env)) return 1002;
  if (mcnt == nullptr || nzcnt == nullptr || begins == nullptr || indices == nullptr ||
      values == nullptr || efforts == nullptr || levels == nullptr || names == nullptr ||
      store == nullptr || start_cap == nullptr || entry_cap == nullptr || ncols < 0 ||
      *begins == nullptr) {
    const int s = ncols < 0 ? 1003 : 1004;
    if (mcnt != nullptr) *mcnt = 0;
    if (nzcnt != nullptr) *nzcnt = 0;
    for (void **p : {reinterpret_cast<void **>(begins), reinterpret_cast<void **>(indices),
                     reinterpret_cast<void **>(values), reinterpret_cast<void **>(efforts),
                     reinterpret_cast<void **>(levels), reinterpret_cast<void **>(names),
                     reinterpret_cast<void **>(store)})
      if (p != nullptr) *p = nullptr;
    return s;
  }
  Allocator *a = env->allocator;
  MipStartReadState st;
  st.env = env;
  st.a = a;
  mpsutil_init_class_table(st.table);
  st.ncols = ncols;
  st.names = colnames;
  st.begins = *begins;
  st.indices = *indices;
  st.values = *values;
  st.efforts = *efforts;
  st.levels = *levels;
  st.start_cap = *start_cap;
  st.entry_cap = *entry_cap;
  st.begins[0] = 0;
  *names = nullptr;
  *store = nullptr;
  int s = 0;
  st.position = static_cast<int64_t *>(zlvsys_malloc(a, (static_cast<size_t>(ncols) + 1) * sizeof(int64_t)));
  if (colnames != nullptr) st.sorted = alloc<int32_t>(a, ncols);
  st.name_at = alloc<int64_t>(a, st.start_cap);
  if (st.position == nullptr || st.name_at == nullptr ||
      (colnames != nullptr && st.sorted == nullptr))
    s = 1001;
  for (int32_t j = 0; s == 0 && j < ncols; ++j) {
    st.position[j] = -1;
    if (st.sorted != nullptr) st.sorted[j] = j;
  }
  if (s == 0 && st.sorted != nullptr)
    mpsutil_sort_names(ncols, colnames, st.sorted, detmt_state_clock(env->det));
  const Allocator *saved = &zlvtlsallocator_none;
  zlvtlsallocator_save(&saved, a);
  XML_Parser parser = nullptr;
  if (s == 0) {
    const XML_Memory_Handling_Suite suite = {xml_malloc, xml_realloc, xml_free};
    parser = zlvxml_ParserCreate_MM(nullptr, &suite, nullptr);
    if (parser == nullptr) s = zlvxml_bound() ? 1001 : 1426;
  }
  if (s == 0) {
    st.parser = parser;
    zlvxml_SetUserData(parser, &st);
    zlvxml_SetElementHandler(parser, xmlread_mipstart_start, xmlread_mipstart_end);
    for (;;) {
      void *buf = zlvxml_GetBuffer(parser, static_cast<int>(kBlock));
      if (buf == nullptr) {
        s = 1001;
        break;
      }
      const size_t got = zlvio_read(buf, 1, kBlock, stream);
      int flag = 0;
      s = zlvio_check_error(stream, &flag);
      if (s != 0) break;
      int eof = 0;
      s = zlvio_at_eof(stream, &eof);
      if (s != 0) break;
      if (got == 0) eof = 1;
      if (zlvxml_ParseBuffer(parser, static_cast<int>(got), eof) == XML_STATUS_ERROR) {
        if (st.stopped) {
          s = st.status;
          break;
        }
        const char *f = error_format(env, 1425);
        if (f != nullptr) {
          char format[ERROR_TEXT_CAPACITY];
          std::snprintf(format, sizeof format, "%s", f);
          message_printf(env, env_error_channel(env), format,
                         static_cast<long long>(zlvxml_GetCurrentLineNumber(parser)),
                         zlvxml_ErrorString(zlvxml_GetErrorCode(parser)));
        }
        s = -1425;
        break;
      }
      if (st.stopped || eof) {
        s = st.status;
        break;
      }
    }
  }
  if (parser != nullptr) zlvxml_ParserFree(parser);
  zlvtlsallocator_restore_saved(&saved);
  if (st.warnings > kWarnLimit)
    message_printf(env, env_warning_channel(env), "%lld warnings not printed.\n",
                   static_cast<long long>(st.warnings - kWarnLimit));
  // Start names: one pointer per start into the store handed over.
  if (s == 0 && st.starts > 0) {
    *names = static_cast<char **>(zlvsys_malloc(a, static_cast<size_t>(st.starts) * sizeof(char *)));
    if (*names == nullptr) {
      s = 1001;
    } else {
      for (int32_t k = 0; k < st.starts; ++k)
        (*names)[k] = st.name_at[k] >= 0 ? st.name_store + st.name_at[k] : nullptr;
      *store = st.name_store;
      st.name_store = nullptr;
    }
  }
  zlvsys_free(a, &st.name_store);
  zlvsys_free(a, &st.name_at);
  *begins = st.begins;
  *indices = st.indices;
  *values = st.values;
  *efforts = st.efforts;
  *levels = st.levels;
  *start_cap = st.start_cap;
  *entry_cap = st.entry_cap;
  *mcnt = st.starts;
  *nzcnt = st.entries;
  zlvsys_free(a, &st.position);
  zlvsys_free(a, &st.sorted);
  return s;
}
