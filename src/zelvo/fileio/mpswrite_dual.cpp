// Dual problem writer: the dual of an LP, formed column-wise from the
// primal data and written in the column-oriented format.
#include "zelvo/fileio/mpswrite_dual.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/fileio/mpsutil.h"
#include "zelvo/fileio/mpswrite.h"
#include "zelvo/fileio/rwutil.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/query.h"
#include "zelvo/runtime/error.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/nameset32.h"
#include "zelvo/runtime/zlvio.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

constexpr double kInf = 1e20;

int digits(int64_t v) {
  int d = 1;
  while (v >= 10) v /= 10, ++d;
  return d;
}

// The text output of one dual, in the entry layout of the model writer.
struct DualOut {
  ZLVENV *env;
  Allocator *a;
  ZLVFILE *out;
  int status = 0;
  int width = 8;
  int long_form = 1;
  int32_t datacheck = 0;
  bool two_per_line = false;
  int pending = 0;
  std::vector<char> b0, b1;
  char num[64];

  void put(const char *format, ...) __attribute__((format(printf, 2, 3)));
  const char *pad(std::vector<char> &b, const char *name) {
    mpsutil_pad_name(name, width, b.data(), nullptr);
    return b.data();
  }
  void entry(const char *first, const char *second, double value) {
    if (status != 0) return;
    const int s = mpswrite_format_value(env, num, long_form, datacheck, value);
    if (s != 0) {
      status = s;
      return;
    }
    pad(b0, first);
    pad(b1, second);
    if (!two_per_line) {
      put("    %.255s  %.255s  %s\n", b0.data(), b1.data(), num);
    } else if (pending == 0) {
      put("    %.255s  %.255s  %s", b0.data(), b1.data(), num);
      pending = 1;
    } else {
      put("   %.255s  %s\n", b1.data(), num);
      pending = 0;
    }
  }
  void end_line() {
    if (pending != 0) put("\n");
    pending = 0;
  }
};

void DualOut::put(const char *format, ...) {
  if (status != 0) return;
  va_list ap;
  va_start(ap, format);
  const int s = zlvio_vprintf(a, out, format, ap);
  va_end(ap);
  if (s != 0) status = s;
}

// Names of one kind: the problem's own, or letter and index + 1.
struct Names {
  std::vector<std::string> text;
};

void own_or_default(const NameSet *set, int32_t count, bool own, char letter, Names *out) {
  out->text.resize(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    const char *s = own ? nameset_getname(set, i) : nullptr;
    out->text[static_cast<size_t>(i)] =
        s != nullptr ? std::string(s) : std::string(1, letter) + std::to_string(i + 1);
  }
}

}  // namespace

int mpswrite_dualwrite(ZLVENV *env, ZLVLP *lp, ZLVFILE *stream, double *objshift) {
  if (!ouris_is_problem(lp)) return 1009;
  int s = cache_sync_lp(env, lp);
  if (s != 0) return s;
  if (ouris_is_mip(lp)) return 1017;
  if (ouris_is_qp(lp)) return 1018;
  if (ouris_has_qconstraints(lp)) return 1031;
  const LpData *d = lp->lpdata;
  const int32_t m = d->rows, n = d->wcols;
  const double sigma = d->objsen < 0 ? -1.0 : 1.0;
  const double sgn = sigma > 0 ? -1.0 : 1.0;
  auto cf = [&](int32_t j) { return d->act_colscale != nullptr ? d->act_colscale[j] : 1.0; };
  auto rf = [&](int32_t i) { return d->act_rowscale != nullptr ? d->act_rowscale[i] : 1.0; };
  try {
    // Columns: fixed ones move to the right-hand side, the others become
    // the dual rows.
    std::vector<int32_t> k_of(static_cast<size_t>(n), -1);
    std::vector<double> lo(static_cast<size_t>(n)), up(static_cast<size_t>(n));
    int32_t K = 0;
    int64_t lower_duals = 0, upper_duals = 0;
    for (int32_t j = 0; j < n; ++j) {
      query_unscaled_bounds(d, j, &lo[static_cast<size_t>(j)], &up[static_cast<size_t>(j)]);
      const double l = lo[static_cast<size_t>(j)], u = up[static_cast<size_t>(j)];
      if (l > -kInf && u < kInf && u - l == 0.0) continue;
      k_of[static_cast<size_t>(j)] = K++;
      if (l > -kInf && l != 0.0) ++lower_duals;
      if (u < kInf) ++upper_duals;
    }
    if (static_cast<int64_t>(m) + lower_duals + upper_duals > 2147483647LL) return 1012;
    std::vector<double> drhs(static_cast<size_t>(K));
    std::vector<char> dsense(static_cast<size_t>(K));
    std::vector<double> cost(static_cast<size_t>(m));
    for (int32_t i = 0; i < m; ++i) cost[static_cast<size_t>(i)] = d->rhs[i] * rf(i);
    double shift = 0.0;
    // Row-wise entries of the free-standing columns: a counting pass, then
    // a fill pass.
    std::vector<int64_t> rbeg(static_cast<size_t>(m) + 1, 0);
    auto col_range = [&](int32_t j, int64_t *b, int64_t *e) {
      *b = d->matbeg[j];
      *e = d->matend != nullptr ? d->matend[j] : *b + d->matcnt[j];
    };
    for (int32_t j = 0; j < n; ++j) {
      int64_t b = 0, e = 0;
      col_range(j, &b, &e);
      const double c = d->obj[j] * cf(j);
      if (k_of[static_cast<size_t>(j)] < 0) {
        const double l = lo[static_cast<size_t>(j)];
        shift += c * l;
        for (int64_t p = b; p < e; ++p) {
          const int32_t i = d->matind[p];
          if (i >= 0 && i < m) cost[static_cast<size_t>(i)] -= d->matval[p] * rf(i) * cf(j) * l;
        }
        continue;
      }
      const int32_t k = k_of[static_cast<size_t>(j)];
      drhs[static_cast<size_t>(k)] = sgn * c;
      dsense[static_cast<size_t>(k)] = lo[static_cast<size_t>(j)] == 0.0 ? 'G' : 'E';
      for (int64_t p = b; p < e; ++p) {
        const int32_t i = d->matind[p];
        if (i >= 0 && i < m) ++rbeg[static_cast<size_t>(i) + 1];
      }
    }
    for (int32_t i = 0; i < m; ++i) rbeg[static_cast<size_t>(i) + 1] += rbeg[static_cast<size_t>(i)];
    std::vector<int32_t> rind(static_cast<size_t>(rbeg[static_cast<size_t>(m)]));
    std::vector<double> rval(rind.size());
    std::vector<int64_t> fill(rbeg.begin(), rbeg.end() - 1);
    for (int32_t j = 0; j < n; ++j) {
      const int32_t k = k_of[static_cast<size_t>(j)];
      if (k < 0) continue;
      int64_t b = 0, e = 0;
      col_range(j, &b, &e);
      for (int64_t p = b; p < e; ++p) {
        const int32_t i = d->matind[p];
        if (i < 0 || i >= m) continue;
        const size_t at = static_cast<size_t>(fill[static_cast<size_t>(i)]++);
        rind[at] = k;
        rval[at] = d->matval[p] * rf(i) * cf(j);
      }
    }
    bool any_eq = false;
    for (int32_t i = 0; i < m; ++i) {
      const char sense = d->sense[i];
      any_eq |= sense == 'E' || sense == 'R';
      if (sense == 'G') {
        cost[static_cast<size_t>(i)] = -cost[static_cast<size_t>(i)];
        for (int64_t p = rbeg[static_cast<size_t>(i)]; p < rbeg[static_cast<size_t>(i) + 1]; ++p)
          rval[static_cast<size_t>(p)] = -rval[static_cast<size_t>(p)];
      }
    }
    shift *= sgn;
    *objshift = shift;

    // Names and the common width.
    const bool own_cols = d->colnames != nullptr && nameset_count(d->colnames) >= n && d->cols >= n;
    const bool own_rows = d->rownames != nullptr && nameset_count(d->rownames) >= m;
    if (!own_cols)
      message_printf(env, env_warning_channel(env), "Default row names x1, x2 ... being created.\n");
    if (!own_rows)
      message_printf(env, env_warning_channel(env),
                     "Default variable names c1, c2 ... being created.\n");
    Names cols, rows;
    own_or_default(d->colnames, n, own_cols, 'x', &cols);
    own_or_default(d->rownames, m, own_rows, 'c', &rows);
    const std::string objrow = "rhs", rhsname = "obj", bound = "BOUND";
    size_t width = 8;
    auto widen = [&](size_t w) { width = w > width ? w : width; };
    widen(objrow.size());
    widen(rhsname.size());
    for (const std::string &t : cols.text) widen(t.size());
    for (const std::string &t : rows.text) widen(t.size());
    if (lower_duals + upper_duals > 0) widen(1 + static_cast<size_t>(digits(n)));

    DualOut w;
    w.env = env;
    w.a = env->allocator;
    w.out = stream;
    w.width = static_cast<int>(width);
    w.long_form = zlvparams_int_or(env, ZLV_PARAM_MPSLONGNUM, 1) != 0;
    w.datacheck = zlvparams_int_or(env, ZLV_PARAM_DATACHECK, 0);
    w.two_per_line = 3 * w.width + 2 * (w.long_form ? 46 : 24) + 6 <= 80;
    w.b0.resize(width + 1);
    w.b1.resize(width + 1);
    const char *pname = d->name != nullptr ? d->name : "";
    if (shift == 0.0) {
      w.put("NAME          %s.dual\n", pname);
    } else {
      w.put("NAME          %s.dual (objshift = ", pname);
      if (w.status == 0) {
        const int r = zlvio_write_real(env, stream, "18.10e", shift);
        if (r != 0) w.status = r;
      }
      w.put(")\n");
    }
    w.put("ROWS\n");
    w.put(" N  %.255s\n", w.pad(w.b0, objrow.c_str()));
    for (int32_t j = 0; j < n; ++j) {
      const int32_t k = k_of[static_cast<size_t>(j)];
      if (k >= 0)
        w.put(" %c  %.255s\n", dsense[static_cast<size_t>(k)],
              w.pad(w.b0, cols.text[static_cast<size_t>(j)].c_str()));
    }
    // Dual row k's name: the name of the column it came from.
    std::vector<int32_t> col_of(static_cast<size_t>(K));
    for (int32_t j = 0; j < n; ++j)
      if (k_of[static_cast<size_t>(j)] >= 0) col_of[static_cast<size_t>(k_of[static_cast<size_t>(j)])] = j;
    auto row_name = [&](int32_t k) { return cols.text[static_cast<size_t>(col_of[static_cast<size_t>(k)])].c_str(); };
    w.put("COLUMNS\n");
    for (int32_t i = 0; i < m && w.status == 0; ++i) {
      const char *name = rows.text[static_cast<size_t>(i)].c_str();
      const double c = cost[static_cast<size_t>(i)];
      const int64_t b = rbeg[static_cast<size_t>(i)], e = rbeg[static_cast<size_t>(i) + 1];
      if (c != 0.0) w.entry(name, objrow.c_str(), c);
      if (c == 0.0 && b == e) {
        w.pad(w.b0, name);
        w.pad(w.b1, objrow.c_str());
        w.put("    %.255s  %.255s  0\n", w.b0.data(), w.b1.data());
      }
      for (int64_t p = b; p < e; ++p)
        w.entry(name, row_name(rind[static_cast<size_t>(p)]), rval[static_cast<size_t>(p)]);
      w.end_line();
    }
    for (int pass = 0; pass < 2 && w.status == 0; ++pass) {
      for (int32_t j = 0; j < n && w.status == 0; ++j) {
        const int32_t k = k_of[static_cast<size_t>(j)];
        if (k < 0) continue;
        const double l = lo[static_cast<size_t>(j)], u = up[static_cast<size_t>(j)];
        if (pass == 0 && !(l > -kInf && l != 0.0)) continue;
        if (pass == 1 && !(u < kInf)) continue;
        const std::string name = std::string(1, pass == 0 ? 'l' : 'u') + std::to_string(j + 1);
        const double c = pass == 0 ? -l : u;
        if (c != 0.0) w.entry(name.c_str(), objrow.c_str(), c);
        w.entry(name.c_str(), row_name(k), pass == 0 ? -1.0 : 1.0);
        w.end_line();
      }
    }
    w.put("RHS\n");
    for (int32_t k = 0; k < K; ++k)
      if (drhs[static_cast<size_t>(k)] != 0.0)
        w.entry(rhsname.c_str(), row_name(k), drhs[static_cast<size_t>(k)]);
    w.end_line();
    if (any_eq) {
      w.put("BOUNDS\n");
      for (int32_t i = 0; i < m; ++i) {
        const char sense = d->sense[i];
        if (sense != 'E' && sense != 'R') continue;
        if (cost[static_cast<size_t>(i)] == 0.0 && rbeg[static_cast<size_t>(i)] == rbeg[static_cast<size_t>(i) + 1])
          continue;
        w.pad(w.b0, bound.c_str());
        w.pad(w.b1, rows.text[static_cast<size_t>(i)].c_str());
        w.put(" FR %.255s  %.255s\n", w.b0.data(), w.b1.data());
      }
    }
    w.put("ENDATA\n");
    return w.status;
  } catch (...) {
    return 1001;
  }
}

int mpswrite_dualwrite_file(ZLVENV *env, ZLVLP *lp, const char *file_name, double *objshift) {
  if (!ouris_is_problem(lp)) return 1009;
  if (file_name == nullptr || file_name[0] == 0) return 1421;
  if (objshift == nullptr) return 1004;
  char encoding[PARAM_STR_SIZE];
  rwutil_file_encoding(env, encoding);
  ZLVFILE *out = nullptr;
  int s = zlvio_open_stream(env->allocator, env, file_name, nullptr, nullptr, nullptr, nullptr,
                            "w", nullptr, 0, nullptr, encoding, ZLVIO_COMPRESS_DETECT, &out);
  if (s == 1422) {
    const char *f = error_format(env, 1422);
    if (f != nullptr) {
      char format[ERROR_TEXT_CAPACITY];
      std::snprintf(format, sizeof format, "%s", f);
      message_printf(env, env_error_channel(env), format, file_name);
    }
    return -1422;
  }
  if (s != 0) return s;
  s = mpswrite_dualwrite(env, lp, out, objshift);
  return zlvio_close_stream(env->allocator, s, &out);
}
