// Column-oriented model file writer.
#include "zelvo/simplex/stubs_link.h"
#include "zelvo/fileio/mpswrite.h"
#include "zelvo/fileio/rwutil.h"

#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/fileio/lptext.h"
#include "zelvo/fileio/mpsutil.h"
#include "zelvo/fileio/rwutil_link.h"
#include "zelvo/mip/miplazy.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mipext/mipbblin.h"
#include "zelvo/mipext/mipivar.h"
#include "zelvo/model/constraints.h"
#include "zelvo/model/constraints_ind.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/query.h"
#include "zelvo/presolve/preind.h"
#include "zelvo/qp/qcon.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/error.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/nameset32.h"
#include "zelvo/runtime/zlvio.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

constexpr double kInf = 1e20;
// Bytes a name field holds.
constexpr int kNameMax = 255;

// One list of names to write: pointers into one store.
struct NameList {
  char **names = nullptr;
  char *store = nullptr;
  int32_t count = 0;      // names of the problem's own list, 0 for generated ones
  bool suffixed = false;  // every name carries "#" and its position
  bool blanks = false;    // some name holds a blank
};

// Bytes no name field of the file can carry: the reader ends a line, a
// field or a record at them.
bool unwritable_byte(unsigned char c) { return c < 32 || c == 127; }

// A name the reader would not take for a name: a field beginning with '$'
// starts a comment, and a row field beginning with 'MARKER' in a COLUMNS
// line makes the line a marker line.
bool misread_name(const char *name, bool row) {
  return name[0] == '$' || (row && std::strncmp(name, "'MARKER'", 8) == 0);
}

// The indicator constraints to write: their names and their linear parts
// turned column-wise (row index = constraint index).
struct IndicatorOut {
  int32_t count = 0;
  bool section = false;  // write INDICATORS (also for an empty block)
  NameList names;
  int64_t *cbeg = nullptr;
  int32_t *ccnt = nullptr;
  int32_t *crow = nullptr;
  double *cval = nullptr;
};

int32_t int_param(ZLVENV *env, int id) {
  int32_t v = 0;
  zlvparams_get_int(env, id, &v);
  return v;
}

// Digits of |v| rounded to `digits` significant ones, trailing zeros
// dropped; the decimal exponent p such that |v| = 0.ddd x 10^p.
int significant(double v, int digits, char *out, int *p) {
  char sci[64];
  const auto r = std::to_chars(sci, sci + sizeof sci, v, std::chars_format::scientific, digits - 1);
  *r.ptr = 0;
  int n = 0;
  const char *q = sci;
  for (; *q != 'e'; ++q)
    if (*q != '.') out[n++] = *q;
  while (n > 1 && out[n - 1] == '0') --n;
  out[n] = 0;
  *p = std::atoi(q + 1) + 1;
  return n;
}

// The short form: at most 12 characters.
void format_short(double value, char *dest) {
  if (value == 0.0) {
    std::strcpy(dest, "0");
    return;
  }
  // Rounded to the field's digits, magnitudes near the largest double
  // would read back as overflow: they are written as 1.7976E+308.
  const double v = std::fabs(value) > 1.7976e308 ? std::copysign(1.7976e308, value) : value;
  int digits = 11;
  if ((v > -1e-99 && v < 0) || v <= -1e100)
    digits = 5;
  else if (v >= 1e100 || (v > -1e-9 && v < 1e-99) || v <= -1e10)
    digits = 6;
  else if (v >= 1e11 || (v > -0.01 && v < 1e-9))
    digits = 7;
  else if (v > -0.1 && v < 0.01)
    digits = 8;
  else if (v > -1 && v < 0.1)
    digits = 9;
  else if (v < 1)
    digits = 10;
  char d[32];
  int p = 0;
  const int nd = significant(std::fabs(v), digits, d, &p);
  int n = 0;
  if (v < 0) dest[n++] = '-';
  const int pmax = v < 0 ? 10 : 11;
  if (p >= -2 && p <= pmax) {
    if (p <= 0) {
      dest[n++] = '0';
      dest[n++] = '.';
      for (int k = 0; k < -p; ++k) dest[n++] = '0';
      for (int k = 0; k < nd; ++k) dest[n++] = d[k];
    } else {
      for (int k = 0; k < p; ++k) dest[n++] = k < nd ? d[k] : '0';
      if (nd > p) {
        dest[n++] = '.';
        for (int k = p; k < nd; ++k) dest[n++] = d[k];
      }
    }
    dest[n] = 0;
    return;
  }
  dest[n++] = d[0];
  if (nd > 1) {
    dest[n++] = '.';
    for (int k = 1; k < nd; ++k) dest[n++] = d[k];
  }
  const int e = p - 1;
  n += std::snprintf(dest + n, 16, "E%c%d", e < 0 ? '-' : '+', e < 0 ? -e : e);
  dest[n] = 0;
}


// What the preparation gathers before the stream is opened.
struct Prep {
  ZLVENV *env = nullptr;
  Allocator *a = nullptr;
  int width = 8;
  bool classic = false;
  bool invalid = false;  // a list was repaired for bytes the file cannot carry
  std::vector<NameList *> own;  // the lists of the problem's own names
  // Kinds that get generated names, announced once the file is open.
  struct Notice {
    const char *word;
    char letter;
  };
  Notice notices[9] = {};
  int nnotices = 0;
};

// Announces the generated names of every kind, in the order they were made.
void print_notices(const Prep &w) {
  for (int k = 0; k < w.nnotices; ++k) {
    const Prep::Notice &n = w.notices[k];
    if (n.letter == 'o')
      message_printf(w.env, env_warning_channel(w.env),
                     "Default %-6s names obj1, obj2 ... being created.\n", n.word);
    else
      message_printf(w.env, env_warning_channel(w.env),
                     "Default %-6s names %c1, %c2 ... being created.\n", n.word, n.letter, n.letter);
  }
}

void add_notice(Prep &w, const char *word, char letter) {
  if (w.nnotices < 9) w.notices[w.nnotices++] = Prep::Notice{word, letter};
}

// Length of name cut to at most `limit` bytes, backing up to the start
// of a UTF-8 character when the cut falls inside one.
int cut_length(const char *name, int limit) {
  int n = 0;
  while (n < limit && name[n] != 0) ++n;
  if (n == limit && (static_cast<unsigned char>(name[n]) & 0xC0) == 0x80)
    while (n > 0 && (static_cast<unsigned char>(name[n]) & 0xC0) == 0x80) --n;
  return n;
}

// Appends "#" and position i to name, cutting the name so that the whole
// stays within a name field; the new length.
int add_position_suffix(char *name, int32_t i) {
  char suffix[16];
  const int k = std::snprintf(suffix, sizeof suffix, "#%d", i);
  const int n = cut_length(name, kNameMax - k);
  std::memcpy(name + n, suffix, static_cast<size_t>(k) + 1);
  return n + k;
}

// Names of one kind: the problem's when every one is present, else
// generated ones with a notice. Names are cut to the 255 bytes a name
// field holds first; when two of the cut names agree, every name of the
// list becomes its cut name, "#" and its position, still within 255 bytes.
int make_names(Prep &w, const NameSet *set, int32_t count, char letter, const char *word,
               bool generic, NameList *list, bool *repaired) {
  if (count <= 0) return 0;
  bool own = !generic && set != nullptr && nameset_count(set) >= count;
  for (int32_t i = 0; own && i < count; ++i) {
    const char *s = nameset_getname(set, i);
    if (s == nullptr || s[0] == 0) own = false;
  }
  if (!own) add_notice(w, word, letter);
  int64_t bytes = 0;
  // Each name keeps 14 bytes of room past its text; a default name's text is
  // its letter and the decimal digits of its number.
  for (int32_t i = 0; i < count; ++i) {
    int len = 1;
    if (own) {
      len = cut_length(nameset_getname(set, i), kNameMax);
    } else {
      for (int32_t v = i + 1; v > 0; v /= 10) ++len;
    }
    bytes += len + 14;
  }
  list->names = static_cast<char **>(zlvsys_malloc(w.a, static_cast<size_t>(count) * sizeof(char *)));
  list->store = static_cast<char *>(zlvsys_malloc(w.a, static_cast<size_t>(bytes)));
  if (list->names == nullptr || list->store == nullptr) return 1001;
  char *at = list->store;
  for (int32_t i = 0; i < count; ++i) {
    list->names[i] = at;
    int n = 0;
    if (!own) {
      n = std::sprintf(at, "%c%d", letter, i + 1);
    } else {
      const char *name = nameset_getname(set, i);
      n = cut_length(name, kNameMax);
      std::memcpy(at, name, static_cast<size_t>(n));
      at[n] = 0;
    }
    at += n + 14;
  }
  bool dups = false, invalid = false;
  // Rows and columns are the names of COLUMNS lines (set names keep '$').
  const bool rows = letter == 'c' || letter == 'u' || letter == 'l';
  const bool checked = rows || letter == 'x';
  for (int32_t i = 0; own && i < count && !invalid; ++i) {
    invalid = checked && misread_name(list->names[i], rows);
    for (const char *c = list->names[i]; *c != 0 && !invalid; ++c)
      invalid = unwritable_byte(static_cast<unsigned char>(*c));
  }
  if (invalid) {
    // Such bytes become '_', and so does the first byte of a name the
    // reader would misread; the position suffix below keeps the names
    // distinct.
    for (int32_t i = 0; i < count; ++i) {
      if (checked && misread_name(list->names[i], rows)) list->names[i][0] = '_';
      for (char *c = list->names[i]; *c != 0; ++c)
        if (unwritable_byte(static_cast<unsigned char>(*c))) *c = '_';
    }
    dups = true;
    w.invalid = true;
  }
  if (own && !dups) {
    int32_t *idx = static_cast<int32_t *>(zlvsys_malloc(w.a, static_cast<size_t>(count) * sizeof(int32_t)));
    if (idx == nullptr) return 1001;
    for (int32_t i = 0; i < count; ++i) idx[i] = i;
    mpsutil_sort_names(count, list->names, idx, nullptr);
    for (int32_t i = 1; i < count && !dups; ++i)
      dups = std::strcmp(list->names[idx[i]], list->names[idx[i - 1]]) == 0;
    zlvsys_free(w.a, &idx);
  }
  for (int32_t i = 0; i < count; ++i) {
    char *name = list->names[i];
    const int n = dups ? add_position_suffix(name, i) : static_cast<int>(std::strlen(name));
    if (n > w.width) w.width = n;
    if (std::strchr(name, ' ') != nullptr) list->blanks = w.classic = true;
  }
  if (dups) *repaired = true;
  if (own) {
    list->count = count;
    list->suffixed = dups;
    w.own.push_back(list);
  }
  return 0;
}

// Names with blanks are read back only from the fixed columns, which hold 8
// characters: in a wider file every list holding one gets '_' for its
// blanks and the position suffix.
void repair_blanks(Prep &w) {
  for (NameList *list : w.own) {
    if (!list->blanks) continue;
    for (int32_t i = 0; i < list->count; ++i) {
      char *name = list->names[i];
      for (char *c = name; *c != 0; ++c)
        if (*c == ' ') *c = '_';
      const int n = list->suffixed ? static_cast<int>(std::strlen(name))
                                   : add_position_suffix(name, i);
      if (n > w.width) w.width = n;
    }
    list->suffixed = true;
    list->blanks = false;
  }
  w.invalid = true;
  w.classic = false;
}

void free_names(Prep &w, NameList *l) {
  zlvsys_free(w.a, &l->names);
  zlvsys_free(w.a, &l->store);
}

// Formatted output to the stream; the first failure stays in *status.
void put(ZLVENV *env, ZLVFILE *out, int *status, const char *format, ...)
    __attribute__((format(printf, 4, 5)));
void put(ZLVENV *env, ZLVFILE *out, int *status, const char *format, ...) {
  if (*status != 0) return;
  va_list ap;
  va_start(ap, format);
  const int s = zlvio_vprintf(env->allocator, out, format, ap);
  va_end(ap);
  if (s != 0) *status = s;
}

void fill(const MpsFields *f, int k, const char *name) {
  mpsutil_pad_name(name != nullptr ? name : "", f->width, f->buf[k], nullptr);
}

// Formats value into dest (64 bytes); false, with the status set, when it
// cannot be.
bool value_text(ZLVENV *env, int long_form, const MpsFields *f, int *status, double value,
                char *dest) {
  if (*status != 0) return false;
  // The classic field takes the shortest exact text when it fits; texts of
  // magnitudes below 1e-307 need the long form's exponent rule.
  if (f->exact && std::isfinite(value) && (value == 0.0 || std::fabs(value) >= 1e-307)) {
    char text[32];
    const auto r = std::to_chars(text, text + sizeof text, value);
    if (r.ec == std::errc() && r.ptr - text <= 12) {
      *r.ptr = 0;
      std::snprintf(dest, 64, "%12s", text);
      return true;
    }
  }
  const int s = mpswrite_format_value(env, dest, long_form, f->datacheck, value);
  if (s != 0) {
    *status = s;
    return false;
  }
  return true;
}

bool two_per_line(int long_form, const MpsFields *f) {
  return 3 * f->width + 2 * (long_form ? 46 : 24) + 6 <= 80;
}

// One (first name, second name, value) entry in the entry layout.
void entry(ZLVENV *env, ZLVFILE *out, int long_form, MpsFields *f, int *status,
           const char *first, const char *second, double value, int *pairing) {
  char num[64];
  if (!value_text(env, long_form, f, status, value, num)) return;
  fill(f, 0, first);
  fill(f, 1, second);
  if (!two_per_line(long_form, f)) {
    put(env, out, status, "    %.255s  %.255s  %s\n", f->buf[0], f->buf[1], num);
  } else if (*pairing == 0) {
    put(env, out, status, "    %.255s  %.255s  %s", f->buf[0], f->buf[1], num);
    *pairing = 1;
  } else {
    put(env, out, status, "   %.255s  %s\n", f->buf[1], num);
    *pairing = 0;
  }
}

// An infinite right-hand side, range or semi-continuous bound as the
// infinity threshold, which the reader takes as infinite.
double finite_or_threshold(double v) {
  return std::isinf(v) ? (v < 0 ? -kInf : kInf) : v;
}

double factor(const double *scale, int32_t k) { return scale != nullptr ? scale[k] : 1.0; }

}  // namespace

char *mpswrite_copy_name(ZLVENV *env, const char *name, int *status) {
  const size_t n = std::strlen(name);
  char *c = static_cast<char *>(zlvsys_malloc(env->allocator, n + 1));
  if (c == nullptr) {
    if (*status == 0) *status = 1001;
    return nullptr;
  }
  std::memcpy(c, name, n + 1);
  return c;
}

void mpswrite_objective_entry(ZLVENV *env, ZLVFILE *out, int long_form, MpsFields *f,
                              int *status, const char *col, const char *objname, double value,
                              int *pairing) {
  entry(env, out, long_form, f, status, col, objname, value, pairing);
}

void mpswrite_column_entries(ZLVENV *env, ZLVFILE *out, int long_form, MpsFields *f,
                             int *status, const char *col, int64_t beg, int64_t end,
                             const int32_t *ind, const double *val, const char *const *rownames,
                             int32_t nrows, const double *rowscale, double colfactor,
                             int *pairing, int64_t *first, double *sum) {
  if (first != nullptr) {
    // A row given twice in the column is written once with the sum of its
    // values, at its first position: the reader takes a row once per column.
    for (int64_t k = beg; k < end; ++k) {
      const int32_t i = ind[k];
      if (i < 0 || i >= nrows) continue;
      const int64_t p = first[i];
      if (p >= beg && p < k && ind[p] == i) {
        sum[i] += val[k];
      } else {
        first[i] = k;
        sum[i] = val[k];
      }
    }
    detmt_charge(env, uint64_t(end - beg));
  }
  for (int64_t k = beg; k < end && *status == 0; ++k) {
    const int32_t i = ind[k];
    if (i < 0 || i >= nrows) continue;
    if (first != nullptr && first[i] != k) continue;
    entry(env, out, long_form, f, status, col, rownames[i],
          (first != nullptr ? sum[i] : val[k]) * factor(rowscale, i) * colfactor, pairing);
  }
}

void mpswrite_rhs_entries(ZLVENV *env, ZLVFILE *out, int long_form, MpsFields *f, int *status,
                          const char *rhsname, int32_t count, const double *rhs,
                          const char *const *names, const double *rowscale, int *pairing) {
  for (int32_t i = 0; i < count && *status == 0; ++i)
    if (rhs[i] != 0.0)
      entry(env, out, long_form, f, status, rhsname, names[i],
            finite_or_threshold(rhs[i] * factor(rowscale, i)), pairing);
}

void mpswrite_end_entries(ZLVENV *env, ZLVFILE *out, int *status, int *pairing) {
  if (*pairing != 0) put(env, out, status, "\n");
  *pairing = 0;
}

void mpswrite_rows(ZLVENV *env, ZLVFILE *out, int, MpsFields *f, int *status,
                   const MpsModel *m) {
  put(env, out, status, "ROWS\n");
  if (!m->multi) {
    fill(f, 0, m->objnames[0]);
    put(env, out, status, " N  %.255s\n", f->buf[0]);
  }
  // Several objectives: priority, then weight and tolerances always in the
  // long form.
  for (int32_t k = 0; m->multi && k < m->nobj && *status == 0; ++k) {
    double offset = 0, weight = 1, abstol = 0, reltol = 0;
    int32_t priority = 0;
    rwutil_link->zlvmultiobj_get_fields(m->objset, k, &offset, &weight, &priority, &abstol, &reltol);
    char wt[48], at[48], rt[48];
    int st = mpswrite_format_value(env, wt, 1, f->datacheck, weight);
    if (st == 0) st = mpswrite_format_value(env, at, 1, f->datacheck, abstol);
    if (st == 0) st = mpswrite_format_value(env, rt, 1, f->datacheck, reltol);
    if (st != 0) {
      *status = st;
      break;
    }
    fill(f, 0, m->objnames[k]);
    put(env, out, status, " N  %.255s %d %s %s %s\n", f->buf[0], priority, wt, at, rt);
  }
  for (int32_t i = 0; i < m->rows && *status == 0; ++i) {
    fill(f, 0, m->rownames[i]);
    put(env, out, status, " %c  %.255s\n", m->senses[i], f->buf[0]);
  }
  for (int32_t i = 0; i < m->nextra && *status == 0; ++i) {
    fill(f, 0, m->extranames[i]);
    put(env, out, status, " %c  %.255s\n", m->extrasenses[i], f->buf[0]);
  }
}

void mpswrite_cut_rows(ZLVENV *env, ZLVFILE *out, MpsFields *f, int *status, const MpsModel *m, int which) {
  const MpsModel::CutRows &c = m->cuts[which];
  if (c.count <= 0) return;
  put(env, out, status, which == 0 ? "USERCUTS\n" : "LAZYCONS\n");
  for (int32_t i = 0; i < c.count && *status == 0; ++i) {
    fill(f, 0, c.names[i]);
    put(env, out, status, " %c  %.255s\n", c.senses[i], f->buf[0]);
  }
}

void mpswrite_columns(ZLVENV *env, ZLVFILE *out, int long_form, MpsFields *f, int *status,
                      const MpsModel *m) {
  put(env, out, status, "COLUMNS\n");
  const char *objname = m->objnames[0];
  // Cursor into each further objective's entries, which are sorted by column.
  std::vector<int32_t> cursor(static_cast<size_t>(m->nobj), 0);
  bool block = false;
  int marker = 0;
  int pairing = 0;
  // First position and sum of each row within the column being written.
  int32_t most = m->rows;
  if (m->nextra > most) most = m->nextra;
  for (const MpsModel::CutRows &c : m->cuts)
    if (c.count > most) most = c.count;
  std::vector<int64_t> first(static_cast<size_t>(most), -1);
  std::vector<double> sum(static_cast<size_t>(most), 0.0);
  // The reader takes a marker line named like the column before it for an
  // entry of that column, so such a number is passed over.
  auto mark = [&](const char *kind, int32_t prev) {
    char name[16];
    for (int pass = 0; pass < 2; ++pass) {
      if (marker >= 9999) marker = 0;
      std::snprintf(name, sizeof name, "MARK%04d", marker);
      if (prev < 0 || m->colnames[prev] == nullptr || std::strcmp(name, m->colnames[prev]) != 0) break;
      ++marker;
    }
    put(env, out, status, "    %s  'MARKER'                 '%s'\n", name, kind);
    ++marker;
  };
  for (int32_t j = 0; j < m->cols && *status == 0; ++j) {
    const char *col = m->colnames[j];
    if (m->ctype != nullptr) {
      const bool integral = m->ctype[j] != 'C' && m->ctype[j] != 'S';
      if (integral && !block) mpswrite_end_entries(env, out, status, &pairing), mark("INTORG", j - 1), block = true;
      if (!integral && block) mpswrite_end_entries(env, out, status, &pairing), mark("INTEND", j - 1), block = false;
    }
    const double cf = factor(m->colscale, j);
    const double c = m->obj[j] * m->objsen * cf;
    const int64_t beg = m->beg[j];
    const int64_t end = m->end != nullptr ? m->end[j] : beg + m->cnt[j];
    if (c != 0.0) mpswrite_objective_entry(env, out, long_form, f, status, col, objname, c, &pairing);
    bool any = c != 0.0;
    for (int32_t k = 1; k < m->nobj; ++k) {
      const ObjectiveRecord &r = m->objset->records[k];
      int32_t &t = cursor[static_cast<size_t>(k)];
      while (t < r.nzcnt && r.ind[t] < j) ++t;
      for (; t < r.nzcnt && r.ind[t] == j; ++t)
        if (r.val[t] != 0.0) {
          // A maximisation is written as a minimisation of every objective
          // negated, as for the first one.
          mpswrite_objective_entry(env, out, long_form, f, status, col, m->objnames[k],
                                   m->objsen * r.val[t], &pairing);
          any = true;
        }
    }
    if (!any && end == beg) {
      fill(f, 0, col);
      fill(f, 1, objname);
      put(env, out, status, "    %.255s  %.255s  0\n", f->buf[0], f->buf[1]);
    }
    mpswrite_column_entries(env, out, long_form, f, status, col, beg, end, m->ind, m->val,
                            m->rownames, m->rows, m->rowscale, cf, &pairing, first.data(), sum.data());
    mpswrite_end_entries(env, out, status, &pairing);
    if (m->nextra > 0 && m->xcnt[j] > 0) {
      // The extra rows hold the quadratic constraints' entries of the
      // column first, then the indicator constraints'; each kind is a block
      // of its own lines.
      const int64_t xb = m->xbeg[j], xe = xb + m->xcnt[j];
      int64_t split = xb;
      while (split < xe && m->xrow[split] < m->nqc) ++split;
      const int64_t parts[3] = {xb, split, xe};
      for (int p = 0; p < 2; ++p) {
        if (parts[p] == parts[p + 1]) continue;
        mpswrite_column_entries(env, out, long_form, f, status, col, parts[p], parts[p + 1],
                                m->xrow, m->xval, m->extranames, m->nextra, nullptr, 1.0,
                                &pairing, first.data(), sum.data());
        mpswrite_end_entries(env, out, status, &pairing);
      }
    }
    for (const MpsModel::CutRows &c : m->cuts)
      if (c.count > 0 && c.ccnt[j] > 0) {
        mpswrite_column_entries(env, out, long_form, f, status, col, c.cbeg[j], c.cbeg[j] + c.ccnt[j], c.crow,
                                c.cval, c.names, c.count, nullptr, 1.0, &pairing, first.data(), sum.data());
        mpswrite_end_entries(env, out, status, &pairing);
      }
  }
  if (block) mark("INTEND", m->cols - 1);
}

void mpswrite_rhs(ZLVENV *env, ZLVFILE *out, int long_form, MpsFields *f, int *status,
                  const MpsModel *m) {
  put(env, out, status, "RHS\n");
  int pairing = 0;
  // The objective constant k of a minimisation is the entry -k; a
  // maximisation is written as the minimisation of the negated objective,
  // so its constant is negated twice.
  if (m->objoffset != 0.0)
    mpswrite_objective_entry(env, out, long_form, f, status, m->rhsname, m->objnames[0],
                             -m->objsen * m->objoffset, &pairing);
  for (int32_t k = 1; k < m->nobj; ++k)
    if (m->objset->records[k].offset != 0.0)
      mpswrite_objective_entry(env, out, long_form, f, status, m->rhsname, m->objnames[k],
                               -m->objsen * m->objset->records[k].offset, &pairing);
  mpswrite_rhs_entries(env, out, long_form, f, status, m->rhsname, m->rows, m->rhs, m->rownames,
                       m->rowscale, &pairing);
  mpswrite_rhs_entries(env, out, long_form, f, status, m->rhsname, m->nextra, m->extrarhs,
                       m->extranames, nullptr, &pairing);
  for (const MpsModel::CutRows &c : m->cuts)
    if (c.count > 0)
      mpswrite_rhs_entries(env, out, long_form, f, status, m->rhsname, c.count, c.rhs, c.names, nullptr, &pairing);
  mpswrite_end_entries(env, out, status, &pairing);
}

void mpswrite_bound_records(ZLVENV *env, ZLVFILE *out, int long_form, MpsFields *f,
                            int *status, const char *bnd, const char *col, double lo, double up,
                            bool after_sc) {
  fill(f, 2, bnd);
  fill(f, 3, col);
  const char *b = f->buf[2], *x = f->buf[3];
  char num[64];
  if (lo <= -kInf) {
    // After SC the upper bound is given, and FR would be refused on
    // reading: MI alone keeps it.
    if (up >= kInf && !after_sc) {
      put(env, out, status, " FR %.255s  %.255s\n", b, x);
    } else {
      put(env, out, status, " MI %.255s  %.255s\n", b, x);
      if (up < kInf && value_text(env, long_form, f, status, up, num))
        put(env, out, status, " UP %.255s  %.255s  %s\n", b, x, num);
    }
    return;
  }
  if (up < kInf && up - lo == 0.0) {
    if (value_text(env, long_form, f, status, lo, num))
      put(env, out, status, " FX %.255s  %.255s  %s\n", b, x, num);
    return;
  }
  // A lower bound of 0 is written too when the upper bound alone would
  // read back differently (negative upper bound: lower bound -infinity;
  // no upper bound at all).
  if (lo != 0.0 || up < 0.0 || up >= kInf) {
    if (value_text(env, long_form, f, status, lo, num))
      put(env, out, status, " LO %.255s  %.255s  %s\n", b, x, num);
  }
  if (up < kInf && value_text(env, long_form, f, status, up, num))
    put(env, out, status, " UP %.255s  %.255s  %s\n", b, x, num);
}

namespace {

// RANGES: the absolute range of every 'R' row.
void write_ranges(ZLVENV *env, ZLVFILE *out, int long_form, MpsFields *f, int *status,
                  const LpData *d, const char *rngname, const char *const *rownames) {
  put(env, out, status, "RANGES\n");
  int pairing = 0;
  for (int32_t i = 0; i < d->rows && *status == 0; ++i)
    if (d->sense[i] == 'R')
      entry(env, out, long_form, f, status, rngname, rownames[i],
            finite_or_threshold(std::fabs(d->rngval[i])), &pairing);
  mpswrite_end_entries(env, out, status, &pairing);
}

// BOUNDS, when anything about the columns needs it.
void write_bounds(ZLVENV *env, ZLVFILE *out, int long_form, MpsFields *f, int *status,
                  const ZLVLP *lp, const char *bndname, const char *const *colnames) {
  const LpData *d = lp->lpdata;
  const int32_t n = d->cols;
  const char *ctype = d->ctype;
  // A primal superbasic list is kept with the bounds it was built for.
  bool bounds = n < d->wcols || (lp->solution != nullptr && lp->solution->plist.count > 0);
  for (int32_t j = 0; j < n && !bounds; ++j) {
    bounds = d->lb[j] != 0.0 || d->ub[j] < kInf;
    if (ctype != nullptr) bounds |= ctype[j] == 'I' || ctype[j] == 'S' || ctype[j] == 'N';
  }
  if (!bounds) return;
  put(env, out, status, "BOUNDS\n");
  char num[64];
  for (int32_t j = 0; j < n && *status == 0; ++j) {
    const char t = ctype != nullptr ? ctype[j] : 'C';
    double lo = 0, up = 0;
    query_unscaled_bounds(d, j, &lo, &up);
    fill(f, 2, bndname);
    fill(f, 3, colnames[j]);
    // A binary column whose bounds are not 0 and 1 keeps them through its
    // bound records; BV would read back as 0 and 1.
    if (t == 'B' && lo == 0.0 && up == 1.0) {
      put(env, out, status, " BV %.255s  %.255s\n", f->buf[2], f->buf[3]);
      continue;
    }
    if (lo == 0.0 && up >= kInf && t != 'S' && t != 'N') {
      if (t == 'I' || t == 'B')
        put(env, out, status, " LI %.255s  %.255s  %s\n", f->buf[2], f->buf[3], "0");
      continue;
    }
    bool after_sc = false;
    if (t == 'S' || t == 'N') {
      if (!value_text(env, long_form, f, status, finite_or_threshold(up), num)) break;
      put(env, out, status, " SC %.255s  %.255s  %s\n", f->buf[2], f->buf[3], num);
      up = kInf;
      after_sc = true;
    }
    mpswrite_bound_records(env, out, long_form, f, status, bndname, colnames[j], lo, up,
                           after_sc);
  }
}

// SOS: each set's type and name, then its members with their weights.
void write_sos(ZLVENV *env, ZLVFILE *out, int long_form, MpsFields *f, int *status,
               const LpData *d, const char *const *colnames, const char *const *setnames) {
  const SosData *sos = d->sos;
  put(env, out, status, "SOS\n");
  char num[64];
  for (int32_t k = 0; k < sos->count && *status == 0; ++k) {
    put(env, out, status, " S%c %s\n", sos->types[k], setnames[k]);
    for (int64_t i = sos->begins[k]; i < sos->begins[k + 1] && *status == 0; ++i) {
      const int32_t j = sos->members[i];
      if (j < 0 || j >= d->cols || !value_text(env, long_form, f, status, sos->weights[i], num))
        continue;
      fill(f, 0, colnames[j]);
      put(env, out, status, "    %.255s  %s\n", f->buf[0], num);
    }
  }
}

// INDICATORS: type, constraint, indicator column and the active value.
void write_indicators(ZLVENV *env, ZLVFILE *out, MpsFields *f, int *status, ZLVLP *lp,
                      int32_t count, const char *const *names, const char *const *colnames) {
  put(env, out, status, "INDICATORS\n");
  for (int32_t i = 0; i < count && *status == 0; ++i) {
    IndConstrView v{};
    constraints_ind_view(lp, i, &v);
    const char *type = v.type == 1 ? "IF" : v.type == 2 ? "OI" : v.type == 3 ? "FF" : "??";
    fill(f, 0, names[i]);
    fill(f, 1, v.indcol >= 0 ? colnames[v.indcol] : "");
    put(env, out, status, " %s %.255s  %.255s  %s\n", type, f->buf[0], f->buf[1],
        v.complemented ? "0" : "1");
  }
}

// PWLNAM and PWLCON: y = f(x) by name, y, x and the end slopes, then the
// breakpoints; names filled to the name width (a missing column is an
// empty text), numbers always in the long form.
void write_pwl(ZLVENV *env, ZLVFILE *out, MpsFields *f, int *status, ZLVLP *lp, int32_t npwl,
               const char *const *names, const char *const *colnames) {
  const int32_t n = lp->lpdata->cols;
  char a[48], b[48];
  auto number = [&](char *dest, double v) {
    if (*status == 0) *status = mpswrite_format_value(env, dest, 1, f->datacheck, v);
    return *status == 0;
  };
  put(env, out, status, "PWLNAM\n");
  for (int32_t k = 0; k < npwl && *status == 0; ++k) {
    GcPwlInfo info{};
    *status = constraints_pwl_getinfo(env, lp, k, &info);
    if (*status != 0 || info.y >= n || info.x >= n) {
      if (*status == 0) *status = 1200;
      break;
    }
    if (!number(a, info.preslope) || !number(b, info.postslope)) break;
    fill(f, 0, names[k]);
    fill(f, 1, info.y >= 0 ? colnames[info.y] : nullptr);
    fill(f, 2, info.x >= 0 ? colnames[info.x] : nullptr);
    put(env, out, status, " %.255s %.255s %.255s %s %s\n", f->buf[0], info.y >= 0 ? f->buf[1] : "",
        info.x >= 0 ? f->buf[2] : "", a, b);
  }
  put(env, out, status, "PWLCON\n");
  for (int32_t k = 0; k < npwl && *status == 0; ++k) {
    GcPwlInfo info{};
    *status = constraints_pwl_getinfo(env, lp, k, &info);
    fill(f, 0, names[k]);
    for (int32_t i = 0; i < info.npoints && *status == 0; ++i) {
      if (!number(a, info.xs[i]) || !number(b, info.ys[i])) break;
      put(env, out, status, " %.255s %s %s\n", f->buf[0], a, b);
    }
  }
}

// QMATRIX: every stored entry of Q (both triangles), in the user's scaling
// and, like the objective, times the sense the file is written in.
void mpswrite_qmatrix(ZLVENV *env, ZLVFILE *out, int long_form, MpsFields *f, int *status,
                      const ZLVLP *lp, const MpsModel *m) {
  const QMatrix *q = lp->qpdata->q;
  put(env, out, status, "QMATRIX\n");
  char num[64];
  for (int32_t k = 0; k < q->nquad && *status == 0; ++k) {
    const int32_t j = q->qlist[k];
    const double cj = factor(m->colscale, j);
    auto line = [&](int32_t i, double v) {
      if (!value_text(env, long_form, f, status, v * m->objsen * cj * factor(m->colscale, i), num))
        return;
      fill(f, 0, m->colnames[j]);
      fill(f, 1, m->colnames[i]);
      put(env, out, status, "    %.255s  %.255s  %s\n", f->buf[0], f->buf[1], num);
    };
    if (q->diagonal) {
      line(j, q->diag[j]);
      continue;
    }
    for (int64_t t = q->beg[j]; t < q->beg[j] + q->cnt[j] && *status == 0; ++t)
      line(q->rowind[t], q->val[t]);
  }
}

// QCMATRIX per quadratic constraint: its name, then its whole symmetric
// matrix column by column.
void write_qcmatrix(ZLVENV *env, ZLVFILE *out, int long_form, MpsFields *f, int *status,
                    const ZLVLP *lp, const MpsModel *m) {
  const QConstrBlock *b = lp->qcdata;
  QcSymmetric sym;
  char num[64];
  for (int32_t k = 0; k < m->nqc && *status == 0; ++k) {
    const QConstr *q = b->records[k];
    put(env, out, status, "QCMATRIX   %.255s\n", m->extranames[k]);
    mpswrite_qc_symmetric(m->cols, q->quadcnt, q->quadrow, q->quadcol, q->quadval, &sym);
    for (int32_t j = 0; j < m->cols && *status == 0; ++j)
      for (int64_t t = sym.beg[size_t(j)]; t < sym.beg[size_t(j) + 1] && *status == 0; ++t) {
        if (!value_text(env, long_form, f, status, sym.val[size_t(t)], num)) return;
        fill(f, 0, m->colnames[j]);
        fill(f, 1, m->colnames[sym.row[size_t(t)]]);
        put(env, out, status, "    %.255s  %.255s  %s\n", f->buf[0], f->buf[1], num);
      }
  }
}

// Everything after the stream is open, section by section.
int write_body(ZLVENV *env, ZLVFILE *out, int long_form, MpsFields *f, ZLVLP *lp,
               const MpsModel *m, const char *rngname, const char *const *setnames,
               bool indicators) {
  const LpData *d = lp->lpdata;
  int status = 0;
  const char *enc = zlvio_stream_encoding_name(out);
  put(env, out, &status, "* ENCODING=%s\n", enc != nullptr && enc[0] != 0 ? enc : "no_encoding");
  // The problem name runs to the line's end: bytes that would end it are written as '_'.
  std::string name = d->name != nullptr ? d->name : "";
  for (char &c : name)
    if (unwritable_byte(static_cast<unsigned char>(c))) c = '_';
  put(env, out, &status, "NAME          %.255s\n", name.c_str());
  mpswrite_rows(env, out, long_form, f, &status, m);
  mpswrite_cut_rows(env, out, f, &status, m, 0);
  mpswrite_cut_rows(env, out, f, &status, m, 1);
  mpswrite_columns(env, out, long_form, f, &status, m);
  mpswrite_rhs(env, out, long_form, f, &status, m);
  if (d->rngval != nullptr) write_ranges(env, out, long_form, f, &status, d, rngname, m->rownames);
  write_bounds(env, out, long_form, f, &status, lp, m->bndname, m->colnames);
  if (d->sos != nullptr && d->sos->count > 0)
    write_sos(env, out, long_form, f, &status, d, m->colnames, setnames);
  if (lp->qpdata != nullptr && lp->qpdata->q != nullptr && lp->qpdata->q->nquad > 0)
    mpswrite_qmatrix(env, out, long_form, f, &status, lp, m);
  if (m->nqc > 0) write_qcmatrix(env, out, long_form, f, &status, lp, m);
  if (indicators)
    write_indicators(env, out, f, &status, lp, m->nextra - m->nqc, m->extranames + m->nqc,
                     m->colnames);
  if (m->npwl > 0 && status == 0) write_pwl(env, out, f, &status, lp, m->npwl, m->pwlnames, m->colnames);
  put(env, out, &status, "ENDATA\n");
  return status;
}

int write_linearised(ZLVENV *env, ZLVLP *lp, const char *file_name, ZLVIODEV *device, int generic);

}  // namespace

void mpswrite_qc_symmetric(int32_t ncols, int64_t nterms, const int32_t *rows,
                           const int32_t *cols, const double *vals, QcSymmetric *out) {
  out->beg.assign(size_t(ncols) + 1, 0);
  int64_t total = 0;
  for (int64_t t = 0; t < nterms; ++t) {
    ++out->beg[size_t(cols[t]) + 1];
    if (rows[t] != cols[t]) ++out->beg[size_t(rows[t]) + 1];
  }
  for (int32_t j = 0; j < ncols; ++j) out->beg[size_t(j) + 1] += out->beg[size_t(j)];
  total = out->beg[size_t(ncols)];
  if (out->row.size() < size_t(total)) {
    out->row.resize(size_t(total));
    out->val.resize(size_t(total));
  }
  std::vector<int64_t> at(out->beg.begin(), out->beg.end() - 1);
  for (int64_t t = 0; t < nterms; ++t) {
    const int32_t r = rows[t], c = cols[t];
    if (r == c) {
      out->row[size_t(at[size_t(c)])] = r;
      out->val[size_t(at[size_t(c)]++)] = vals[t];
      continue;
    }
    out->row[size_t(at[size_t(c)])] = r;
    out->val[size_t(at[size_t(c)]++)] = vals[t] / 2;
    out->row[size_t(at[size_t(r)])] = c;
    out->val[size_t(at[size_t(r)]++)] = vals[t] / 2;
  }
}

int mpswrite_format_value(ZLVENV *env, char *dest, int long_form, int32_t datacheck,
                          double value) {
  char text[48];
  int status = 0;
  if (long_form) {
    text[0] = '-';
    lpwrite_format_number(env != nullptr ? env->allocator : nullptr, text + 1, datacheck, &status,
                          value);
    std::snprintf(dest, 48, "%23s", value < 0 ? text : text + 1);
  } else {
    // As in the long form, a value no reader takes back stops the write
    // whatever the data check: the file would be written but not read.
    if (!std::isfinite(value)) {
      std::strcpy(text, "?");
      status = 1650;
    } else {
      format_short(value, text);
    }
    std::snprintf(dest, 48, "%12s", text);
  }
  return status;
}

int mpswrite_write(ZLVENV *env, ZLVLP *lp, const char *file_name, ZLVIODEV *device, int generic) {
  if (!ouris_is_problem(lp)) return 1009;
  // A problem that stands for its fixed form is not written.
  if (!ouris_is_single_problem(lp)) return 1023;
  ZLVLP *copy = nullptr;
  int s = mipbblin_linearized_copy(env, lp, &copy);
  if (s != 0) return s;
  // The copy also holds the rows that stand for min and max constraints.
  s = write_linearised(env, copy, file_name, device, generic);
  mipbblin_free_linearized_copy(env, lp, &copy);
  return s;
}

namespace {

int write_linearised(ZLVENV *env, ZLVLP *lp, const char *file_name, ZLVIODEV *device, int generic) {
  LpData *d = lp->lpdata;
  Allocator *a = env->allocator;
  int s = 0;
  Prep w;
  w.env = env;
  w.a = a;
  int long_form = int_param(env, ZLV_PARAM_MPSLONGNUM) != 0;
  NameList cols, rows, sets;
  bool repaired = false;
  s = make_names(w, d->colnames, d->cols, 'x', "column", generic != 0, &cols, &repaired);
  if (s == 0) s = make_names(w, d->rownames, d->rows, 'c', "row", generic != 0, &rows, &repaired);
  // Objectives without a name of their own are written as obj1, obj2, ...
  const int32_t nobj = rwutil_link->zlvmultiobj_count(env, lp);
  bool objdefault = false;
  for (int32_t k = 0; k < nobj && !objdefault; ++k) {
    const char *own = generic != 0 ? nullptr : rwutil_link->zlvmultiobj_name(d->objset, k);
    objdefault = own == nullptr || own[0] == 0;
  }
  if (s == 0 && objdefault) add_notice(w, "objective", 'o');
  if (s == 0 && d->sos != nullptr)
    s = make_names(w, d->sos->names, d->sos->count, 's', "SOS", generic != 0, &sets, &repaired);
  // Quadratic constraints: names (their linear parts are merged below).
  const QConstrBlock *qcb = lp->qcdata;
  const int32_t nqc = qcb != nullptr ? qcb->count : 0;
  NameList qcnames;
  if (s == 0 && nqc > 0)
    s = make_names(w, qcb->names, nqc, 'q', "quadratic constraint", generic != 0, &qcnames,
                   &repaired);
  IndicatorOut ind;
  ind.count = constraints_ind_count(lp);
  ind.section = d->gconstr != nullptr || ind.count > 0;
  if (s == 0 && ind.count > 0)
    s = make_names(w, constraints_ind_names(lp), ind.count, 'i', "indicator constraint",
                   generic != 0, &ind.names, &repaired);
  if (s == 0 && ind.count > 0) {
    if (d->gconstr != nullptr)
      s = preind_indicator_columns(env, d->gconstr, d->cols, &ind.cbeg, &ind.ccnt, &ind.crow,
                                   &ind.cval);
    else
      s = mipivar_linear_columns(env, d->indset, d->cols, &ind.cbeg, &ind.ccnt, &ind.crow,
                                 &ind.cval);
  }
  // Piecewise-linear constraints: their own names or p1, p2, ...
  const int32_t npwl = mipbblin_gc_count(env, lp, GC_KIND_PWL);
  NameList pwlnames;
  if (s == 0 && npwl > 0) {
    const bool classic = w.classic;
    s = make_names(w, constraints_has_pwl_names(lp) ? d->gconstr->kinds[GC_KIND_PWL].names : nullptr,
                   npwl, 'p', "piecewise linear constraint", generic != 0, &pwlnames, &repaired);
    // PWLNAM and PWLCON are read field by field in every layout: blanks in
    // these names become '_' with the position suffix, and leave the
    // layout as it was.
    if (s == 0 && pwlnames.blanks) {
      for (int32_t i = 0; i < pwlnames.count; ++i) {
        for (char *c = pwlnames.names[i]; *c != 0; ++c)
          if (*c == ' ') *c = '_';
        const int len = pwlnames.suffixed ? static_cast<int>(std::strlen(pwlnames.names[i]))
                                          : add_position_suffix(pwlnames.names[i], i);
        if (len > w.width) w.width = len;
      }
      pwlnames.suffixed = true;
      pwlnames.blanks = false;
      w.invalid = true;
      w.classic = classic;
    }
  }
  // User cuts and lazy constraints: names and their rows turned column-wise.
  const RowTable *tables[2] = {d->usercuts, d->lazycons};
  NameList cutnames[2];
  std::vector<int64_t> cbeg[2];
  std::vector<int32_t> ccnt[2], crow[2];
  std::vector<double> cval[2];
  for (int k = 0; k < 2 && s == 0; ++k) {
    const RowTable *t = tables[k];
    if (t == nullptr || t->count <= 0) continue;
    s = make_names(w, t->names, t->count, k == 0 ? 'u' : 'l', k == 0 ? "user cut" : "lazy constraints",
                   generic != 0, &cutnames[k], &repaired);
    const int64_t nz = t->begin[t->count];
    cbeg[k].assign(size_t(d->cols) + 1, 0);
    ccnt[k].assign(size_t(d->cols) + 1, 0);
    crow[k].assign(size_t(nz) + 1, 0);
    cval[k].assign(size_t(nz) + 1, 0.0);
    for (int64_t q = 0; q < nz; ++q)
      if (t->index[q] >= 0 && t->index[q] < d->cols) ++ccnt[k][size_t(t->index[q])];
    for (int32_t j = 1; j < d->cols; ++j) cbeg[k][size_t(j)] = cbeg[k][size_t(j) - 1] + ccnt[k][size_t(j) - 1];
    std::vector<int64_t> at(cbeg[k].begin(), cbeg[k].end());
    for (int32_t i = 0; i < t->count; ++i)
      for (int64_t q = t->begin[i]; q < t->begin[i + 1]; ++q) {
        const int32_t j = t->index[q];
        if (j < 0 || j >= d->cols) continue;
        crow[k][size_t(at[size_t(j)])] = i;
        cval[k][size_t(at[size_t(j)]++)] = t->value[q];
      }
  }
  char *senses = nullptr;
  if (s == 0) {
    senses = static_cast<char *>(zlvsys_malloc(a, static_cast<size_t>(d->rows) + 1));
    if (senses == nullptr) s = 1001;
    for (int32_t i = 0; s == 0 && i < d->rows; ++i) {
      char c = d->sense[i];
      if (c == 'R' && d->rngval != nullptr) c = d->rngval[i] < 0 ? 'L' : 'G';
      senses[i] = c;
    }
  }
  // The indicator constraints' senses and right-hand sides as rows.
  char *xsense = nullptr;
  double *xrhs = nullptr;
  if (s == 0 && ind.count > 0) {
    xsense = static_cast<char *>(zlvsys_malloc(a, static_cast<size_t>(ind.count)));
    xrhs = static_cast<double *>(zlvsys_malloc(a, static_cast<size_t>(ind.count) * sizeof(double)));
    if (xsense == nullptr || xrhs == nullptr) s = 1001;
    for (int32_t i = 0; s == 0 && i < ind.count; ++i) {
      IndConstrView v{};
      constraints_ind_view(lp, i, &v);
      xsense[i] = constraints_ind_sense(lp, i);
      xrhs[i] = v.rhs;
    }
  }
  // Objective names: their own, or obj1, obj2, ... either not clashing with
  // a row name (the file would otherwise name two rows alike, which does
  // not read back).
  std::vector<std::string> objnames(static_cast<size_t>(nobj));
  for (int32_t k = 0; s == 0 && k < nobj; ++k) {
    const char *own = generic != 0 ? nullptr : rwutil_link->zlvmultiobj_name(d->objset, k);
    const bool has_own = own != nullptr && own[0] != 0;
    std::string nm = has_own ? std::string(own) : "obj" + std::to_string(k + 1);
    const std::string base = nm;
    for (int t = 1;; ++t) {
      bool clash = false;
      for (int32_t i = 0; i < d->rows && !clash; ++i) clash = rows.names[i] == nm;
      if (!clash) break;
      nm = base + "_" + std::to_string(t);
      if (has_own) repaired = true;
    }
    for (char &c : nm)
      if (unwritable_byte(static_cast<unsigned char>(c))) c = '_', w.invalid = true;
    if (misread_name(nm.c_str(), true)) nm[0] = '_', w.invalid = true;
    if (nm.find(' ') != std::string::npos) w.classic = true;
    if (int(nm.size()) > w.width) w.width = int(nm.size());
    objnames[static_cast<size_t>(k)] = nm;
  }
  if (s == 0 && w.classic && w.width > 8) {
    repair_blanks(w);
    for (std::string &nm : objnames)
      for (char &c : nm)
        if (c == ' ') c = '_';
  }
  if (s == 0 && (repaired || w.invalid))
    message_printf(env, env_warning_channel(env),
                   w.invalid ? "Warning:  Output names have been modified due to duplicate names "
                               "or characters invalid in MPS format.\n"
                             : "Warning:  Output names have been modified due to duplicate names.\n");
  // The duplicate warning comes before the file is opened; the notices of
  // generated names only once it is open.
  if (s == 0 && (file_name == nullptr || file_name[0] == 0)) s = 1421;
  std::vector<const char *> objptrs;
  for (const std::string &nm : objnames) objptrs.push_back(nm.c_str());
  // The three vector names; their length never raises the width.
  char *vecnames[3] = {nullptr, nullptr, nullptr};
  const char *const vectors[3] = {"rhs ", "rng ", "bnd "};
  for (int k = 0; s == 0 && k < 3; ++k) vecnames[k] = mpswrite_copy_name(env, vectors[k], &s);
  MpsFields f{};
  f.width = w.width < 8 ? 8 : w.width;
  f.datacheck = int_param(env, ZLV_PARAM_DATACHECK);
  for (int k = 0; s == 0 && k < 5; ++k) {
    f.buf[k] = static_cast<char *>(zlvsys_malloc(a, static_cast<size_t>(f.width) + 1));
    if (f.buf[k] == nullptr) s = 1001;
  }
  f.exact = w.classic;
  if (w.classic) long_form = 0;
  ZLVFILE *out = nullptr;
  if (s == 0) {
    char encoding[PARAM_STR_SIZE];
    rwutil_file_encoding(env, encoding);
    int compression = ZLVIO_COMPRESS_DETECT;
    if (device != nullptr) {
      uint64_t length = 0, suffix = 0;
      const int kind = zlvio_compression_from_name(file_name, &length, &suffix);
      compression = kind > 0 ? kind : ZLVIO_COMPRESS_NONE;
    }
    s = zlvio_open_stream(a, env, device != nullptr ? nullptr : file_name, nullptr, nullptr,
                          nullptr, device, "w", nullptr, 0, nullptr, encoding, compression, &out);
    if (s == 1422) {
      const char *fm = error_format(env, 1422);
      if (fm != nullptr) {
        char format[ERROR_TEXT_CAPACITY];
        std::snprintf(format, sizeof format, "%s", fm);
        message_printf(env, env_error_channel(env), format, file_name);
      }
      s = -1422;
    }
  }
  if (s == 0) print_notices(w);
  if (s == 0) {
    MpsModel m{};
    m.rows = d->rows;
    m.cols = d->cols;
    m.rownames = rows.names;
    m.colnames = cols.names;
    m.senses = senses;
    m.rhs = d->rhs;
    m.obj = d->obj;
    m.objsen = d->objsen < 0 ? -1.0 : 1.0;
    m.objoffset = d->objoffset;
    m.beg = d->matbeg;
    m.end = d->matend;
    m.cnt = d->matcnt;
    m.ind = d->matind;
    m.val = d->matval;
    m.rowscale = d->act_rowscale;
    m.colscale = d->act_colscale;
    m.ctype = d->ctype;
    m.nobj = nobj;
    m.multi = stubs_link->zlvmultiobj_is_multiobj(lp) != 0;
    m.objnames = objptrs.data();
    m.objset = d->objset;
    m.nextra = ind.count;
    m.nqc = 0;
    m.extranames = ind.names.names;
    m.extrasenses = xsense;
    m.extrarhs = xrhs;
    m.xbeg = ind.cbeg;
    m.xcnt = ind.ccnt;
    m.xrow = ind.crow;
    m.xval = ind.cval;
    // With quadratic constraints the extra rows are theirs, then the
    // indicator constraints', with the column-wise parts merged.
    std::vector<const char *> xn;
    std::vector<char> xs;
    std::vector<double> xr, xv;
    std::vector<int64_t> xb;
    std::vector<int32_t> xc, xi;
    if (nqc > 0) {
      const int32_t n = d->cols, total = nqc + ind.count;
      xn.assign(qcnames.names, qcnames.names + nqc);
      for (int32_t i = 0; i < ind.count; ++i) xn.push_back(ind.names.names[i]);
      xs.resize(size_t(total));
      xr.resize(size_t(total));
      xc.assign(size_t(n) + 1, 0);
      for (int32_t i = 0; i < nqc; ++i) {
        const QConstr *q = qcb->records[i];
        xs[size_t(i)] = q->sense;
        xr[size_t(i)] = q->rhs;
        for (int32_t k = 0; k < q->lincnt; ++k) ++xc[size_t(q->linind[k])];
      }
      for (int32_t i = 0; i < ind.count; ++i) {
        xs[size_t(nqc + i)] = xsense[i];
        xr[size_t(nqc + i)] = xrhs[i];
      }
      for (int32_t j = 0; j < n && ind.count > 0; ++j) xc[size_t(j)] += ind.ccnt[j];
      xb.assign(size_t(n) + 1, 0);
      for (int32_t j = 0; j < n; ++j) xb[size_t(j) + 1] = xb[size_t(j)] + xc[size_t(j)];
      xi.resize(size_t(xb[size_t(n)]) + 1);
      xv.resize(size_t(xb[size_t(n)]) + 1);
      std::vector<int64_t> at(xb.begin(), xb.end());
      for (int32_t i = 0; i < nqc; ++i) {
        const QConstr *q = qcb->records[i];
        for (int32_t k = 0; k < q->lincnt; ++k) {
          const size_t j = size_t(q->linind[k]);
          xi[size_t(at[j])] = i;
          xv[size_t(at[j]++)] = q->linval[k];
        }
      }
      for (int32_t j = 0; j < n && ind.count > 0; ++j)
        for (int64_t e = ind.cbeg[j]; e < ind.cbeg[j] + ind.ccnt[j]; ++e) {
          xi[size_t(at[size_t(j)])] = nqc + ind.crow[e];
          xv[size_t(at[size_t(j)]++)] = ind.cval[e];
        }
      m.nextra = total;
      m.nqc = nqc;
      m.extranames = xn.data();
      m.extrasenses = xs.data();
      m.extrarhs = xr.data();
      m.xbeg = xb.data();
      m.xcnt = xc.data();
      m.xrow = xi.data();
      m.xval = xv.data();
    }
    m.npwl = npwl;
    m.pwlnames = pwlnames.names;
    m.rhsname = vecnames[0];
    m.bndname = vecnames[2];
    for (int k = 0; k < 2; ++k) {
      const RowTable *t = tables[k];
      if (t == nullptr || t->count <= 0) continue;
      m.cuts[k] = MpsModel::CutRows{t->count,         cutnames[k].names, t->sense,        t->rhs,
                                    cbeg[k].data(), ccnt[k].data(),   crow[k].data(), cval[k].data()};
    }
    s = write_body(env, out, long_form, &f, lp, &m, vecnames[1], sets.names, ind.section);
    s = zlvio_close_stream(a, s, &out);
  }
  for (char *&p : f.buf) zlvsys_free(a, &p);
  for (char *&p : vecnames) zlvsys_free(a, &p);
  zlvsys_free(a, &senses);
  zlvsys_free(a, &xsense);
  zlvsys_free(a, &xrhs);
  free_names(w, &cols);
  free_names(w, &rows);
  free_names(w, &sets);
  free_names(w, &ind.names);
  free_names(w, &qcnames);
  free_names(w, &pwlnames);
  for (NameList &c : cutnames) free_names(w, &c);
  zlvsys_free(a, &ind.cbeg);
  zlvsys_free(a, &ind.ccnt);
  zlvsys_free(a, &ind.crow);
  zlvsys_free(a, &ind.cval);
  return s;
}

}  // namespace

int mpswrite_write_file(ZLVENV *env, ZLVLP *lp, const char *file_name) {
  return mpswrite_write(env, lp, file_name, nullptr, 0);
}
int mpswrite_write_device(ZLVENV *env, ZLVLP *lp, const char *file_name, ZLVIODEV *device) {
  if (device == nullptr) return 1004;
  return mpswrite_write(env, lp, file_name, device, 0);
}
int mpswrite_write_generic(ZLVENV *env, ZLVLP *lp, const char *file_name) {
  return mpswrite_write(env, lp, file_name, nullptr, 1);
}
int mpswrite_write_generic_device(ZLVENV *env, ZLVLP *lp, const char *file_name,
                                  ZLVIODEV *device) {
  if (device == nullptr) return 1004;
  return mpswrite_write(env, lp, file_name, device, 1);
}
