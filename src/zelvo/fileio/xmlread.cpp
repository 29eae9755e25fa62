// Reader of XML solution files.
#include "zelvo/fileio/xmlread.h"

#include <expat.h>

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

constexpr int kWarnLimit = 20;
constexpr size_t kBlock = 10000;

// Entries of one kind (columns or rows) as read.
struct XmlEntryTable {
  int32_t n = 0;
  const char *const *names = nullptr;
  int32_t *sorted = nullptr;
  int32_t *status = nullptr;
  double *primary = nullptr;
  double *secondary = nullptr;
  int32_t *seen = nullptr;
  int64_t statuses_read = 0, primaries_read = 0, secondaries_read = 0;
};

struct SolutionReadState {
  ZLVENV *env;
  XML_Parser parser;
  int status = 0;
  unsigned char table[256];
  XmlEntryTable cols, rows;
  int64_t warnings = 0;
  bool in_variables = false, in_constraints = false, in_first = false;
  int solutions = 0;
};

template <class T>
T *alloc(Allocator *a, int32_t n) {
  return static_cast<T *>(zlvsys_malloc(a, (static_cast<size_t>(n) + 1) * sizeof(T)));
}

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
  for (int32_t i = 0; i < n; ++i) {
    t->status[i] = 0;
    t->primary[i] = 0.0;
    t->secondary[i] = 0.0;
    t->seen[i] = -1;
    if (t->sorted != nullptr) t->sorted[i] = i;
  }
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
  return static_cast<long long>(XML_GetCurrentLineNumber(st->parser));
}

void warn(SolutionReadState *st, const char *format, ...) {
  if (st->warnings++ >= kWarnLimit) return;
  va_list ap;
  va_start(ap, format);
  message_vprintf(st->env, env_warning_channel(st->env), format, ap);
  va_end(ap);
}

// The first failure of an element ends the parse and fails the read.
void fail(SolutionReadState *st, int status) {
  if (st->status == 0) st->status = status;
  XML_StopParser(st->parser, XML_FALSE);
}

// One "variable" or "constraint" entry.
void read_entry(SolutionReadState *st, XmlEntryTable *t, const XML_Char **attrs, bool variable) {
  const char *name = nullptr, *index = nullptr, *status = nullptr, *primary = nullptr,
             *secondary = nullptr;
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
  if (name != nullptr && t->names != nullptr) {
    pos = mpsutil_name_lookup(st->env, t->names, name, t->sorted, t->n);
    if (pos < 0 || pos >= t->n) {
      warn(st, variable ? "Warning, line %lld: '%.255s' is not a variable.\n"
                        : "Warning, line %lld: '%.255s' is not a constraint.\n",
           line, name);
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
  int32_t code = -1;
  if (status != nullptr) {
    ++t->statuses_read;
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
      return fail(st, -1551);
    }
  }
  if (pos < 0) return;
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

void XMLCALL xmlread_solution_start(void *data, const XML_Char *el, const XML_Char **attrs) {
  auto *st = static_cast<SolutionReadState *>(static_cast<void *>(data));
  if (std::strcmp(el, "ZELVOSolution") == 0) {
    if (st->solutions++ == 0) st->in_first = true;
    return;
  }
  if (!st->in_first) return;
  if (std::strcmp(el, "variables") == 0) st->in_variables = true;
  else if (std::strcmp(el, "linearConstraints") == 0) st->in_constraints = true;
  else if (std::strcmp(el, "variable") == 0 && st->in_variables) read_entry(st, &st->cols, attrs, true);
  else if (std::strcmp(el, "constraint") == 0 && st->in_constraints)
    read_entry(st, &st->rows, attrs, false);
}

void XMLCALL xmlread_solution_end(void *data, const XML_Char *el) {
  auto *st = static_cast<SolutionReadState *>(data);
  if (std::strcmp(el, "ZELVOSolution") == 0) st->in_first = false;
  else if (std::strcmp(el, "variables") == 0) st->in_variables = false;
  else if (std::strcmp(el, "linearConstraints") == 0) st->in_constraints = false;
}

void *xml_malloc(size_t n) { return zlvtlsallocator_malloc(n); }
void *xml_realloc(void *p, size_t n) { return zlvtlsallocator_realloc(p, n); }
void xml_free(void *p) { zlvtlsallocator_free(p); }

// Feeds the stream to the parser in blocks.
int feed(ZLVENV *env, ZLVFILE *stream, XML_Parser parser, SolutionReadState *st) {
  for (;;) {
    void *buf = XML_GetBuffer(parser, static_cast<int>(kBlock));
    if (buf == nullptr) return 1001;
    const size_t got = zlvio_read(buf, 1, kBlock, stream);
    int flag = 0;
    int s = zlvio_check_error(stream, &flag);
    if (s != 0) return s;
    int eof = 0;
    s = zlvio_at_eof(stream, &eof);
    if (s != 0) return s;
    if (got == 0) eof = 1;
    if (XML_ParseBuffer(parser, static_cast<int>(got), eof) == XML_STATUS_ERROR) {
      if (st->status != 0) return st->status;
      const char *f = error_format(env, 1425);
      if (f != nullptr) {
        char format[ERROR_TEXT_CAPACITY];
        std::snprintf(format, sizeof format, "%s", f);
        message_printf(env, env_error_channel(env), format,
                       static_cast<long long>(XML_GetCurrentLineNumber(parser)),
                       XML_ErrorString(XML_GetErrorCode(parser)));
      }
      return -1425;
    }
    if (st->status != 0) return st->status;
    if (eof) return 0;
  }
}

}  // namespace

int xmlread_read_solution(ZLVENV *env, ZLVFILE *stream, int32_t ncols, int32_t nrows,
                          const char *const *colnames, const char *const *rownames,
                          int32_t **cstat, int32_t **rstat, double **x, double **slack,
                          double **dj, double **pi) {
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
  zlvtlsallocator_save(&saved, a);
  XML_Parser parser = nullptr;
  if (s == 0) {
    const XML_Memory_Handling_Suite suite = {xml_malloc, xml_realloc, xml_free};
    parser = XML_ParserCreate_MM(nullptr, &suite, nullptr);
    if (parser == nullptr) s = 1001;
  }
  if (s == 0) {
    st.parser = parser;
    XML_SetUserData(parser, &st);
    XML_SetElementHandler(parser, xmlread_solution_start, xmlread_solution_end);
    s = feed(env, stream, parser, &st);
  }
  if (parser != nullptr) XML_ParserFree(parser);
  zlvtlsallocator_restore_saved(&saved);
  if (st.warnings > kWarnLimit)
    message_printf(env, env_warning_channel(env), "%lld warnings not printed.\n",
                   static_cast<long long>(st.warnings - kWarnLimit));
  if (s == 0 && st.solutions > 1)
    message_printf(env, env_warning_channel(env),
                   "Warning: more than one solution read, only first one processed.\n");
  if (s == 0) {
    auto hand = [](double **out, double *&arr, int64_t read) {
      if (read > 0) {
        *out = arr;
        arr = nullptr;
      }
    };
    hand(x, st.cols.primary, st.cols.primaries_read);
    hand(dj, st.cols.secondary, st.cols.secondaries_read);
    hand(slack, st.rows.primary, st.rows.primaries_read);
    hand(pi, st.rows.secondary, st.rows.secondaries_read);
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
