// Column-oriented model file writer.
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

#include "zelvo/analysis/zlvmultiobj.h"
#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/fileio/lptext.h"
#include "zelvo/fileio/mpsutil.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mipext/mipbblin.h"
#include "zelvo/mipext/mipivar.h"
#include "zelvo/model/constraints.h"
#include "zelvo/model/constraints_ind.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/query.h"
#include "zelvo/presolve/preind.h"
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
};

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

struct Writer {
  ZLVENV *env = nullptr;
  Allocator *a = nullptr;
  ZLVFILE *out = nullptr;
  int status = 0;
  int long_form = 1;
  int32_t datacheck = 0;
  int width = 8;
  bool two_per_line = false;
  // Names hold blanks: the classic column layout, with the shortest exact
  // text of each number when it fits the 12-character field.
  bool classic = false;
  char *b[5] = {nullptr, nullptr, nullptr, nullptr, nullptr};
  char num[64];
  int pending = 0;  // entries on the current line in the two-per-line layout
};

int32_t int_param(ZLVENV *env, int id) {
  int32_t v = 0;
  zlvparams_get_int(env, id, &v);
  return v;
}

void put(Writer &w, const char *format, ...) __attribute__((format(printf, 2, 3)));
void put(Writer &w, const char *format, ...) {
  if (w.status != 0) return;
  va_list ap;
  va_start(ap, format);
  const int s = zlvio_vprintf(w.a, w.out, format, ap);
  va_end(ap);
  if (s != 0) w.status = s;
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

void copy_padded(Writer &w, int k, const char *name) {
  mpsutil_pad_name(name != nullptr ? name : "", w.width, w.b[k], nullptr);
}

// Formats value into w.num; false (with the status set) when it cannot be.
bool value_text(Writer &w, double value) {
  if (w.status != 0) return false;
  // The classic field takes the shortest exact text when it fits; texts of
  // magnitudes below 1e-307 need the long form's exponent rule.
  if (w.classic && std::isfinite(value) && (value == 0.0 || std::fabs(value) >= 1e-307)) {
    char text[32];
    const auto r = std::to_chars(text, text + sizeof text, value);
    if (r.ec == std::errc() && r.ptr - text <= 12) {
      *r.ptr = 0;
      std::snprintf(w.num, sizeof w.num, "%12s", text);
      return true;
    }
  }
  const int s = mpswrite_format_value(w.env, w.num, w.long_form, w.datacheck, value);
  if (s != 0) {
    w.status = s;
    return false;
  }
  return true;
}

// One (first name, second name, value) entry in the entry layout.
void entry(Writer &w, const char *first, const char *second, double value) {
  if (!value_text(w, value)) return;
  copy_padded(w, 0, first);
  copy_padded(w, 1, second);
  if (!w.two_per_line) {
    put(w, "    %.255s  %.255s  %s\n", w.b[0], w.b[1], w.num);
  } else if (w.pending == 0) {
    put(w, "    %.255s  %.255s  %s", w.b[0], w.b[1], w.num);
    w.pending = 1;
  } else {
    put(w, "   %.255s  %s\n", w.b[1], w.num);
    w.pending = 0;
  }
}

// An infinite right-hand side, range or semi-continuous bound as the
// infinity threshold, which the reader takes as infinite.
double finite_or_threshold(double v) {
  return std::isinf(v) ? (v < 0 ? -kInf : kInf) : v;
}

void end_line(Writer &w) {
  if (w.pending != 0) put(w, "\n");
  w.pending = 0;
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

// Names of one kind: the problem's when every one is present, else
// generated ones with a notice. Names are cut to the 255 bytes a name
// field holds first; when two of the cut names agree, every name of the
// list becomes its cut name, "#" and its position, still within 255 bytes.
int make_names(Writer &w, const NameSet *set, int32_t count, char letter, const char *word,
               bool generic, NameList *list, bool *repaired) {
  if (count <= 0) return 0;
  bool own = !generic && set != nullptr && nameset_count(set) >= count;
  for (int32_t i = 0; own && i < count; ++i) {
    const char *s = nameset_getname(set, i);
    if (s == nullptr || s[0] == 0) own = false;
  }
  if (!own)
    message_printf(w.env, env_warning_channel(w.env), "Default %-6s names %c1, %c2 ... being created.\n",
                   word, letter, letter);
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
  bool dups = false;
  if (own) {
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
    int n = static_cast<int>(std::strlen(name));
    if (dups) {
      char suffix[16];
      const int k = std::snprintf(suffix, sizeof suffix, "#%d", i);
      n = cut_length(name, kNameMax - k);
      std::memcpy(name + n, suffix, static_cast<size_t>(k) + 1);
      n += k;
    }
    if (n > w.width) w.width = n;
    if (std::strpbrk(name, " \t") != nullptr) w.classic = true;
  }
  if (dups) *repaired = true;
  return 0;
}

void free_names(Writer &w, NameList *l) {
  zlvsys_free(w.a, &l->names);
  zlvsys_free(w.a, &l->store);
}

double col_factor(const LpData *d, int32_t j) {
  return d->act_colscale != nullptr ? d->act_colscale[j] : 1.0;
}
double row_factor(const LpData *d, int32_t i) {
  return d->act_rowscale != nullptr ? d->act_rowscale[i] : 1.0;
}

// The bound records of one column; lower and upper as they are to be
// read back, `after_sc` when an SC record already gave the upper bound.
void mpswrite_bound_records(Writer &w, const char *col, double lo, double up, bool after_sc) {
  copy_padded(w, 2, "bnd ");
  copy_padded(w, 3, col);
  const char *b = w.b[2], *x = w.b[3];
  if (lo <= -kInf) {
    // After SC the upper bound is given: MI alone keeps it.
    if (up >= kInf && !after_sc) {
      put(w, " FR %.255s  %.255s\n", b, x);
    } else {
      put(w, " MI %.255s  %.255s\n", b, x);
      if (up < kInf && value_text(w, up)) put(w, " UP %.255s  %.255s  %s\n", b, x, w.num);
    }
    return;
  }
  if (up < kInf && up - lo == 0.0) {
    if (value_text(w, lo)) put(w, " FX %.255s  %.255s  %s\n", b, x, w.num);
    return;
  }
  // A lower bound of 0 is written too when the upper bound alone would
  // read back differently (negative upper bound: lower bound -infinity;
  // no upper bound at all).
  if (lo != 0.0 || up < 0.0 || up >= kInf) {
    if (value_text(w, lo)) put(w, " LO %.255s  %.255s  %s\n", b, x, w.num);
  }
  if (up < kInf && value_text(w, up)) put(w, " UP %.255s  %.255s  %s\n", b, x, w.num);
}

int write_body(Writer &w, ZLVLP *lp, const NameList &cols, const NameList &rows,
               const NameList &sets, const char *const *objnames, const char *senses,
               const IndicatorOut &ind) {
  const char *objname = objnames[0];
  const ObjectiveSet *objset = lp->lpdata->objset;
  const int32_t nobj = zlvmultiobj_count(w.env, lp);
  const bool multi = zlvmultiobj_is_multiobj(lp) != 0;
  LpData *d = lp->lpdata;
  const int32_t m = d->rows, n = d->cols;
  const char *ctype = d->ctype;
  const double sense = d->objsen < 0 ? -1.0 : 1.0;
  const char *enc = zlvio_stream_encoding_name(w.out);
  put(w, "* ENCODING=%s\n", enc != nullptr && enc[0] != 0 ? enc : "no_encoding");
  put(w, "NAME          %.255s\n", d->name != nullptr ? d->name : "");
  put(w, "ROWS\n");
  if (!multi) {
    copy_padded(w, 0, objname);
    put(w, " N  %.255s\n", w.b[0]);
  }
  for (int32_t k = 0; multi && k < nobj && w.status == 0; ++k) {
    double offset = 0, weight = 1, abstol = 0, reltol = 0;
    int32_t priority = 0;
    zlvmultiobj_get_fields(objset, k, &offset, &weight, &priority, &abstol, &reltol);
    char wt[48], at[48], rt[48];
    int st = mpswrite_format_value(w.env, wt, 1, w.datacheck, weight);
    if (st == 0) st = mpswrite_format_value(w.env, at, 1, w.datacheck, abstol);
    if (st == 0) st = mpswrite_format_value(w.env, rt, 1, w.datacheck, reltol);
    if (st != 0) {
      w.status = st;
      break;
    }
    copy_padded(w, 0, objnames[k]);
    put(w, " N  %.255s %d %s %s %s\n", w.b[0], priority, wt, at, rt);
  }
  // Cursor into each further objective's entries, which are sorted by column.
  std::vector<int32_t> cursor(static_cast<size_t>(nobj), 0);
  for (int32_t i = 0; i < m; ++i) {
    copy_padded(w, 0, rows.names[i]);
    put(w, " %c  %.255s\n", senses[i], w.b[0]);
  }
  for (int32_t i = 0; i < ind.count; ++i) {
    copy_padded(w, 0, ind.names.names[i]);
    put(w, " %c  %.255s\n", constraints_ind_sense(lp, i), w.b[0]);
  }
  put(w, "COLUMNS\n");
  bool block = false;
  int marker = 0;
  auto mark = [&](const char *kind) {
    if (marker >= 9999) marker = 0;
    put(w, "    MARK%04d  'MARKER'                 '%s'\n", marker, kind);
    ++marker;
  };
  for (int32_t j = 0; j < n && w.status == 0; ++j) {
    if (ctype != nullptr) {
      const bool integral = ctype[j] != 'C' && ctype[j] != 'S';
      if (integral && !block) end_line(w), mark("INTORG"), block = true;
      if (!integral && block) end_line(w), mark("INTEND"), block = false;
    }
    const double c = d->obj[j] * sense * col_factor(d, j);
    const int64_t beg = d->matbeg[j];
    const int64_t end = d->matend != nullptr ? d->matend[j] : beg + d->matcnt[j];
    if (c != 0.0) entry(w, cols.names[j], objname, c);
    bool any = c != 0.0;
    for (int32_t k = 1; k < nobj; ++k) {
      const ObjectiveRecord &r = objset->records[k];
      int32_t &t = cursor[static_cast<size_t>(k)];
      while (t < r.nzcnt && r.ind[t] < j) ++t;
      for (; t < r.nzcnt && r.ind[t] == j; ++t)
        if (r.val[t] != 0.0) {
          // A maximisation is written as a minimisation of every objective
          // negated, as for the first one.
          entry(w, cols.names[j], objnames[k], sense * r.val[t]);
          any = true;
        }
    }
    if (!any && end == beg) {
      copy_padded(w, 0, cols.names[j]);
      copy_padded(w, 1, objname);
      put(w, "    %.255s  %.255s  0\n", w.b[0], w.b[1]);
    }
    for (int64_t k = beg; k < end; ++k) {
      const int32_t i = d->matind[k];
      if (i < 0 || i >= m) continue;
      entry(w, cols.names[j], rows.names[i], d->matval[k] * row_factor(d, i) * col_factor(d, j));
    }
    end_line(w);
    if (ind.count > 0 && ind.ccnt[j] > 0) {
      for (int64_t k = ind.cbeg[j]; k < ind.cbeg[j] + ind.ccnt[j]; ++k)
        entry(w, cols.names[j], ind.names.names[ind.crow[k]], ind.cval[k]);
      end_line(w);
    }
  }
  if (block) mark("INTEND");
  put(w, "RHS\n");
  // The objective constant k of a minimisation is the entry -k; a
  // maximisation is written as the minimisation of the negated objective.
  if (d->objoffset != 0.0) entry(w, "rhs ", objname, -sense * d->objoffset);
  for (int32_t k = 1; k < nobj; ++k)
    if (objset->records[k].offset != 0.0)
      entry(w, "rhs ", objnames[k], -sense * objset->records[k].offset);
  for (int32_t i = 0; i < m; ++i)
    if (d->rhs[i] != 0.0) entry(w, "rhs ", rows.names[i], finite_or_threshold(d->rhs[i] * row_factor(d, i)));
  for (int32_t i = 0; i < ind.count; ++i) {
    IndConstrView v{};
    constraints_ind_view(lp, i, &v);
    if (v.rhs != 0.0) entry(w, "rhs ", ind.names.names[i], finite_or_threshold(v.rhs));
  }
  end_line(w);
  bool ranged = false;
  for (int32_t i = 0; d->rngval != nullptr && i < m; ++i) ranged |= d->sense[i] == 'R';
  if (ranged) {
    put(w, "RANGES\n");
    for (int32_t i = 0; i < m; ++i)
      if (d->sense[i] == 'R') entry(w, "rng ", rows.names[i], finite_or_threshold(std::fabs(d->rngval[i])));
    end_line(w);
  }
  // A primal superbasic list is kept with the bounds it was built for.
  bool bounds = n < d->wcols || (lp->solution != nullptr && lp->solution->plist.count > 0);
  for (int32_t j = 0; j < n && !bounds; ++j) {
    bounds = d->lb[j] != 0.0 || d->ub[j] < kInf;
    if (ctype != nullptr) bounds |= ctype[j] == 'I' || ctype[j] == 'S' || ctype[j] == 'N';
  }
  if (bounds) {
    put(w, "BOUNDS\n");
    for (int32_t j = 0; j < n && w.status == 0; ++j) {
      const char t = ctype != nullptr ? ctype[j] : 'C';
      double lo = 0, up = 0;
      query_unscaled_bounds(d, j, &lo, &up);
      copy_padded(w, 2, "bnd ");
      copy_padded(w, 3, cols.names[j]);
      if (t == 'B' && lo == 0.0 && up == 1.0) {
        put(w, " BV %.255s  %.255s\n", w.b[2], w.b[3]);
        continue;
      }
      if (lo == 0.0 && up >= kInf && t != 'S' && t != 'N') {
        if (t == 'I' || t == 'B') put(w, " LI %.255s  %.255s  %s\n", w.b[2], w.b[3], "0");
        continue;
      }
      bool after_sc = false;
      if (t == 'S' || t == 'N') {
        if (!value_text(w, finite_or_threshold(up))) break;
        put(w, " SC %.255s  %.255s  %s\n", w.b[2], w.b[3], w.num);
        up = kInf;
        after_sc = true;
      }
      mpswrite_bound_records(w, cols.names[j], lo, up, after_sc);
    }
  }
  const SosRecord *sos = d->sos;
  if (sos != nullptr && sos->count > 0) {
    put(w, "SOS\n");
    for (int32_t k = 0; k < sos->count && w.status == 0; ++k) {
      put(w, " S%c %s\n", sos->types[k], sets.names[k]);
      for (int64_t i = sos->begins[k]; i < sos->begins[k + 1] && w.status == 0; ++i) {
        const int32_t j = sos->members[i];
        if (j < 0 || j >= n || !value_text(w, sos->weights[i])) continue;
        copy_padded(w, 0, cols.names[j]);
        put(w, "    %.255s  %s\n", w.b[0], w.num);
      }
    }
  }
  if (ind.section) {
    put(w, "INDICATORS\n");
    for (int32_t i = 0; i < ind.count && w.status == 0; ++i) {
      IndConstrView v{};
      constraints_ind_view(lp, i, &v);
      const char *type = v.type == 1 ? "IF" : v.type == 2 ? "OI" : v.type == 3 ? "FF" : "??";
      copy_padded(w, 0, ind.names.names[i]);
      copy_padded(w, 1, v.indcol >= 0 ? cols.names[v.indcol] : "");
      put(w, " %s %.255s  %.255s  %s\n", type, w.b[0], w.b[1], v.complemented ? "0" : "1");
    }
  }
  const int32_t npwl = mipbblin_gc_count(w.env, lp, GC_KIND_PWL);
  if (npwl > 0 && w.status == 0) {
    // y = f(x): name, y, x and the end slopes, then the breakpoints; names
    // unpadded, numbers always in the long form.
    char def[16], a[48], b[48];
    auto number = [&](char *dest, double v) {
      if (w.status == 0) w.status = mpswrite_format_value(w.env, dest, 1, w.datacheck, v);
      return w.status == 0;
    };
    put(w, "PWLNAM\n");
    for (int32_t k = 0; k < npwl && w.status == 0; ++k) {
      GcPwlInfo info{};
      w.status = constraints_pwl_getinfo(w.env, lp, k, &info);
      if (w.status != 0 || info.y >= n || info.x >= n) {
        if (w.status == 0) w.status = 1200;
        break;
      }
      if (!number(a, info.preslope) || !number(b, info.postslope)) break;
      put(w, " %.255s %.255s %.255s %s %s\n", constraints_pwl_default_name(lp, k, def),
          info.y >= 0 ? cols.names[info.y] : "", info.x >= 0 ? cols.names[info.x] : "", a, b);
    }
    put(w, "PWLCON\n");
    for (int32_t k = 0; k < npwl && w.status == 0; ++k) {
      GcPwlInfo info{};
      w.status = constraints_pwl_getinfo(w.env, lp, k, &info);
      const char *name = constraints_pwl_default_name(lp, k, def);
      for (int32_t i = 0; i < info.npoints && w.status == 0; ++i) {
        if (!number(a, info.xs[i]) || !number(b, info.ys[i])) break;
        put(w, " %.255s %s %s\n", name, a, b);
      }
    }
  }
  put(w, "ENDATA\n");
  return w.status;
}

// Kinds of model data this library does not handle.
int unsupported(ZLVENV *env, const ZLVLP *lp) {
  const LpData *d = lp->lpdata;
  const char *what = nullptr;
  if (d->usercuts != nullptr) what = "user cuts";
  if (d->lazycons != nullptr) what = "lazy constraints";
  if (what == nullptr) return 0;
  message_printf(env, env_error_channel(env),
                 "Error:  the problem holds %s, which this library does not handle.\n", what);
  return 1811;
}

}  // namespace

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

namespace {
int write_linearised(ZLVENV *env, ZLVLP *lp, const char *file_name, ZLVIODEV *device, int generic);
}  // namespace

int mpswrite_write(ZLVENV *env, ZLVLP *lp, const char *file_name, ZLVIODEV *device, int generic) {
  if (!ouris_is_problem(lp)) return 1009;
  ZLVLP *copy = nullptr;
  int s = mipbblin_linearized_copy(env, lp, &copy);
  if (s != 0) return s;
  // The copy also holds the rows that stand for min and max constraints.
  s = unsupported(env, copy);
  if (s == 0) s = write_linearised(env, copy, file_name, device, generic);
  mipbblin_free_linearized_copy(env, lp, &copy);
  return s;
}

namespace {

int write_linearised(ZLVENV *env, ZLVLP *lp, const char *file_name, ZLVIODEV *device, int generic) {
  LpData *d = lp->lpdata;
  int s = 0;
  Writer w;
  w.env = env;
  w.a = env->allocator;
  w.long_form = int_param(env, ZLV_PARAM_MPSLONGNUM) != 0;
  w.datacheck = int_param(env, ZLV_PARAM_DATACHECK);
  NameList cols, rows, sets;
  bool repaired = false;
  s = make_names(w, d->colnames, d->cols, 'x', "column", generic != 0, &cols, &repaired);
  if (s == 0) s = make_names(w, d->rownames, d->rows, 'c', "row", generic != 0, &rows, &repaired);
  if (s == 0 && d->sos != nullptr)
    s = make_names(w, d->sos->names, d->sos->count, 's', "SOS", generic != 0, &sets, &repaired);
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
  if (s == 0 && repaired)
    message_printf(env, env_warning_channel(env),
                   "Warning:  Output names have been modified due to duplicate names.\n");
  char *senses = nullptr;
  if (s == 0 && (file_name == nullptr || file_name[0] == 0)) s = 1421;
  if (s == 0) {
    senses = static_cast<char *>(zlvsys_malloc(w.a, static_cast<size_t>(d->rows) + 1));
    if (senses == nullptr) s = 1001;
    for (int32_t i = 0; s == 0 && i < d->rows; ++i) {
      char c = d->sense[i];
      if (c == 'R' && d->rngval != nullptr) c = d->rngval[i] < 0 ? 'L' : 'G';
      senses[i] = c;
    }
  }
  // Objective names: their own, or obj1, obj2, ... not clashing with a row
  // name.
  const int32_t nobj = zlvmultiobj_count(env, lp);
  std::vector<std::string> objnames(static_cast<size_t>(nobj));
  for (int32_t k = 0; s == 0 && k < nobj; ++k) {
    const char *own = generic != 0 ? nullptr : zlvmultiobj_name(d->objset, k);
    std::string nm;
    if (own != nullptr && own[0] != 0) {
      nm = own;
    } else {
      nm = "obj" + std::to_string(k + 1);
      const std::string base = nm;
      for (int t = 1;; ++t) {
        bool clash = false;
        for (int32_t i = 0; i < d->rows && !clash; ++i) clash = rows.names[i] == nm;
        if (!clash) break;
        nm = base + "_" + std::to_string(t);
      }
    }
    if (int(nm.size()) > w.width) w.width = int(nm.size());
    objnames[static_cast<size_t>(k)] = nm;
  }
  std::vector<const char *> objptrs;
  for (const std::string &nm : objnames) objptrs.push_back(nm.c_str());
  w.width = w.width < 8 ? 8 : w.width;
  for (int k = 0; s == 0 && k < 5; ++k) {
    w.b[k] = static_cast<char *>(zlvsys_malloc(w.a, static_cast<size_t>(w.width) + 1));
    if (w.b[k] == nullptr) s = 1001;
  }
  if (w.classic && w.width > 8) {
    // Names with blanks need the column positions, which hold 8 characters.
    message_printf(env, env_warning_channel(env),
                   "Warning:  Names with blanks are longer than 8 characters; the file cannot "
                   "be read back as written.\n");
    w.classic = false;
  }
  if (w.classic) w.long_form = 0;
  w.two_per_line = 3 * w.width + 2 * (w.long_form ? 46 : 24) + 6 <= 80;
  if (s == 0) {
    char encoding[PARAM_STR_SIZE];
    rwutil_file_encoding(env, encoding);
    int compression = ZLVIO_COMPRESS_DETECT;
    if (device != nullptr) {
      uint64_t length = 0, suffix = 0;
      const int kind = zlvio_compression_from_name(file_name, &length, &suffix);
      compression = kind > 0 ? kind : ZLVIO_COMPRESS_NONE;
    }
    s = zlvio_open_stream(w.a, env, device != nullptr ? nullptr : file_name, nullptr, nullptr,
                          nullptr, device, "w", nullptr, 0, nullptr, encoding, compression, &w.out);
    if (s == 1422) {
      const char *f = error_format(env, 1422);
      if (f != nullptr) {
        char format[ERROR_TEXT_CAPACITY];
        std::snprintf(format, sizeof format, "%s", f);
        message_printf(env, env_error_channel(env), format, file_name);
      }
      s = -1422;
    }
  }
  if (s == 0) {
    s = write_body(w, lp, cols, rows, sets, objptrs.data(), senses, ind);
    s = zlvio_close_stream(w.a, s, &w.out);
  }
  for (char *&p : w.b) zlvsys_free(w.a, &p);
  zlvsys_free(w.a, &senses);
  free_names(w, &cols);
  free_names(w, &rows);
  free_names(w, &sets);
  free_names(w, &ind.names);
  zlvsys_free(w.a, &ind.cbeg);
  zlvsys_free(w.a, &ind.ccnt);
  zlvsys_free(w.a, &ind.crow);
  zlvsys_free(w.a, &ind.cval);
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
